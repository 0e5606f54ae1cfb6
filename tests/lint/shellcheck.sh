#!/usr/bin/env bash
# The linter over every shell script of the source tree, found where it
# lies rather than from a list kept by hand (and without git, which a
# tarball of the tree lacks): each file named *.sh, and each file whose
# first line runs sh, bash, dash or ksh. Build trees (a directory holding
# CMakeCache.txt) and .git are left out. Sourced files are followed from
# the scripts that source them. Any finding fails the test; a machine
# without the linter reports a skip.
# Usage: shellcheck.sh SOURCE_DIR
set -uo pipefail
SKIP_STATUS=77

top=${1:?usage: shellcheck.sh SOURCE_DIR}
if ! command -v shellcheck >/dev/null; then
  echo "SKIP shellcheck is not installed (Debian's shellcheck)"
  exit "$SKIP_STATUS"
fi
cd "$top" || { echo "FAIL cannot enter $top"; exit 1; }

is_script() {
  local first=""
  case $1 in
    *.sh) return 0 ;;
  esac
  IFS= read -r first <"$1" 2>/dev/null || [ -n "$first" ] || return 1
  [[ $first =~ ^#![[:space:]]*/(usr/)?bin/(env[[:space:]]+)?(ba|da|k)?sh([[:space:]]|$) ]]
}

scripts=()
while IFS= read -r -d '' file; do
  is_script "$file" && scripts+=("${file#./}")
done < <(find . \( -name .git -o -type d -exec test -e '{}/CMakeCache.txt' ';' \) -prune \
           -o -type f -print0 | sort -z)

# This script is one of them: finding none means the search is broken.
# grep reads all of the list (no -q): one that stopped at the match could
# end the printf before it has written the rest, failing the pipe.
if [ "${#scripts[@]}" -eq 0 ] || ! printf '%s\n' "${scripts[@]}" | grep -x 'tests/lint/shellcheck.sh' >/dev/null; then
  echo "FAIL the search found ${#scripts[@]} scripts, and not this one"
  exit 1
fi

echo "checking ${#scripts[@]} scripts with $(shellcheck --version | sed -n 's/^version: /shellcheck /p')"
# One run a script, side by side: each follows what its script sources.
if printf '%s\0' "${scripts[@]}" |
  xargs -0 -n 1 -P "$(nproc)" shellcheck --external-sources --source-path=SCRIPTDIR --format=gcc --; then
  printf 'clean: %s\n' "${scripts[@]}"
  exit 0
fi
echo "FAIL shellcheck has findings (above)"
exit 1
