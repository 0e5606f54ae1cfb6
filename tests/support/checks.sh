# shellcheck shell=bash
# The checks of a test script and its end, one meaning each, sourced by
# the libraries of the scripts that run the real demo (lib.sh) and of
# those that run the Windows build (tests/windows/lib.sh). Every check
# runs and reports, as "ok" or "FAIL"; `finish` ends the script: status 1
# when a check failed, 77 (a skip) when a case could not be run here and
# none failed, else 0.

FAILURES=0
SKIPPED=""
# The exit status that tells CTest a script could not run its case
# (SKIP_RETURN_CODE in the CMakeLists).
SKIP_STATUS=77

ok() {
  echo "ok   $*"
}

fail() {
  echo "FAIL $*"
  FAILURES=$((FAILURES + 1))
}

# skip WHY: the case cannot be run here; the script goes on, and ends as
# skipped unless a check has failed.
skip() {
  echo "SKIP $*"
  SKIPPED="${SKIPPED}${SKIPPED:+; }$*"
}

# skip_script WHY: nothing more of the script can run here: it ends now,
# as skipped (or as failed, when a check has failed already).
skip_script() {
  skip "$@"
  finish
}

# check_eq WHAT EXPECTED OBSERVED: string equality.
check_eq() {
  if [ "$2" = "$3" ]; then ok "$1"; else fail "$1: expected '$2', observed '$3'"; fi
}

# check_cmp WHAT OBSERVED OP BOUND, OP one of the test(1) integer
# operators without its dash (eq ne lt le gt ge). An OP outside them, or a
# figure that is not an integer, fails the check rather than passing it.
check_cmp() {
  local holds
  case $3 in
    eq) [ "$2" -eq "$4" ] ;;
    ne) [ "$2" -ne "$4" ] ;;
    lt) [ "$2" -lt "$4" ] ;;
    le) [ "$2" -le "$4" ] ;;
    gt) [ "$2" -gt "$4" ] ;;
    ge) [ "$2" -ge "$4" ] ;;
    *) false ;;
  esac 2>/dev/null
  holds=$?
  if [ "$holds" -eq 0 ]; then ok "$1 ($2 $3 $4)"; else fail "$1: expected $3 $4, observed $2"; fi
}

# finish: the script's end, as above. A library whose scripts leave
# something to look at afterwards defines keep_outputs, which runs first.
finish() {
  if declare -F keep_outputs >/dev/null; then
    keep_outputs
  fi
  if [ "$FAILURES" -gt 0 ]; then
    echo "$FAILURES check(s) failed"
    exit 1
  fi
  if [ -n "$SKIPPED" ]; then
    echo "skipped: $SKIPPED"
    exit "$SKIP_STATUS"
  fi
  echo "all checks passed"
  exit 0
}
