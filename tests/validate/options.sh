#!/usr/bin/env bash
# ./validate's own options: an option that takes a value and is given none
# (at the end, empty, or followed by the next option) is an error with the
# option named, before anything is built or drawn; --help prints the usage
# with every option.
# Usage: options.sh VALIDATE
set -uo pipefail
validate=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

failed=0
for option in --renderer --out --expected --build-dir --junit --simulate --cases --measures --cache; do
  for rest in "" "=" "--headless"; do
    case "$rest" in
      "") args=("$option") ;;
      "=") args=("$option" "") ;;
      *) args=("$option" "$rest") ;;
    esac
    "$validate" "${args[@]}" >"$out/log" 2>&1
    status=$?
    if [ "$status" -ne 2 ] || ! grep -qF -- "$option needs a value" "$out/log"; then
      echo "'${args[*]}': expected status 2 and \"$option needs a value\", got $status:"
      cat "$out/log"
      failed=1
    fi
  done
done
"$validate" --no-such-option >"$out/log" 2>&1
status=$?
if [ "$status" -ne 2 ] || ! grep -qF -- "unknown option --no-such-option" "$out/log"; then
  echo "an unknown option: expected status 2 and its name, got $status"
  failed=1
fi
if ! "$validate" --help >"$out/help" 2>&1; then
  echo "--help failed"
  failed=1
fi
for option in --renderer --headless --xvfb --out --expected --build-dir --keep-frames --frames-only --update-references --table \
  --junit --simulate --cases --measures --cache --help; do
  grep -qF -- "$option" "$out/help" || { echo "--help does not name $option"; failed=1; }
done
grep -q '^Usage: ' "$out/help" || { echo "--help prints no usage line"; failed=1; }
[ "$failed" -eq 0 ] && echo "every option without its value is refused, and --help names every option"
exit "$failed"
