#!/usr/bin/env bash
# scripts/drive.sh's end_child in an exit trap, as the scripts use it on
# the processes they started: a child still running is ended and waited
# for, and the script's exit status stays its own, in a script under
# set -e (scripts/windows.sh) as in one without; an empty PID is nothing.
# Usage: drive.sh SOURCE_DIR
# The script's source is in single quotes: it expands its own variables.
# shellcheck disable=SC2016
set -uo pipefail
drive=$1/scripts/drive.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for errexit in -e +e; do
  for status in 0 3; do
    rm -f "$work/child"
    bash -c 'set -u '"$errexit"'
source "$1"
sleep 300 &
child=$!
echo "$child" >"$2"
trap "end_child $child; end_child \"\"" EXIT
exit "$3"' script "$drive" "$work/child" "$status" >"$work/out" 2>&1
    got=$?
    child=$(cat "$work/child" 2>/dev/null)
    what="set $errexit, exit $status"
    if [ -z "$child" ]; then
      echo "FAIL $what: the script started no child: $(cat "$work/out")"
      failed=1
    elif kill -0 "$child" 2>/dev/null; then
      echo "FAIL $what: the child $child still runs"
      kill "$child"
      failed=1
    elif [ "$got" -ne "$status" ]; then
      echo "FAIL $what: the script's status is $got, not $status: $(cat "$work/out")"
      failed=1
    else
      echo "ok   $what: the child ended, the script's status $got"
    fi
  done
done
exit "$failed"
