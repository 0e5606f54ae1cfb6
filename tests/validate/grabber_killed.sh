#!/usr/bin/env bash
# A frame grabber that dies of a signal: ./validate names the signal and
# fails (status 1), and its output is the grabber's own words and its
# verdict, with nothing of the shell's (bash would print the source of the
# command that ran the grabber); one that exits with a status says that
# status. The grabber is a stand-in that says a line and then kills
# itself.
# Usage: grabber_killed.sh VALIDATE
set -uo pipefail
validate=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/build"
cat >"$work/build/validateframes-headless" <<'EOF_GRABBER'
#!/bin/sh
echo "stand-in grabber: ending by $GRABBER_END" >&2
case $GRABBER_END in
  SIG*) kill -s "${GRABBER_END#SIG}" $$ ;;
esac
exit "$GRABBER_END"
EOF_GRABBER
chmod +x "$work/build/validateframes-headless"
ulimit -c 0  # no core files of the stand-in

failed=0
while IFS='|' read -r end said; do
  env -u DISPLAY GRABBER_END="$end" "$validate" --headless --build-dir "$work/build" --out "$work/out" \
    >"$work/log" 2>&1
  status=$?
  expected=$(printf '%s\n' "stand-in grabber: ending by $end" "validate: $said")
  if [ "$status" -ne 1 ] || [ "$(cat "$work/log")" != "$expected" ]; then
    echo "FAIL $end: expected status 1, the grabber's line and 'validate: $said' alone; got status $status:"
    cat "$work/log"
    failed=1
  else
    echo "ok   $end: $(tail -n 1 "$work/log")"
  fi
done <<'EOF_CASES'
SIGKILL|the frame grabber was killed by SIGKILL (status 137)
SIGSEGV|the frame grabber was killed by SIGSEGV (status 139)
SIGABRT|the frame grabber was killed by SIGABRT (status 134)
SIGTERM|the frame grabber was killed by SIGTERM (status 143)
3|the frame grabber failed (status 3)
EOF_CASES
exit "$failed"
