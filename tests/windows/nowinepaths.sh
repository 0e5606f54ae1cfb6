#!/usr/bin/env bash
# tests/windows/nowine.sh's reading of build rules: the Windows tree's
# rules, copied as they would be in a checkout whose folder is named wine
# (the source's and the build's paths in them replaced), hold; the same
# with one rule more that runs a Wine program, in each way a rule can
# name it, fail, naming that line.
# usage: nowinepaths.sh WINDOWS_BUILD_DIR
set -uo pipefail
[ $# -eq 1 ] || { echo "usage: $0 WINDOWS_BUILD_DIR" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
[ -f "$1/CMakeCache.txt" ] || { echo "SKIP no Windows build here: $1/CMakeCache.txt is missing"; exit 77; }
build=$(cd "$1" && pwd -P) || exit 1
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
[ -n "$source_dir" ] || { echo "FAIL $build/CMakeCache.txt names no source directory"; exit 1; }
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
checkout=$work/wine
copy=$checkout/build-windows

# The tree's cache and rules, their paths moved: the build's first, as it
# may lie inside the source.
(cd "$build" && find . \( -name build.make -o -name build.ninja -o -name CMakeCache.txt \) -not -path "./freeglut/*" \
  -not -path "./host-tools/*") >"$work/files" || exit 1
while IFS= read -r file; do
  mkdir -p "$copy/$(dirname "$file")" || exit 1
  OLD_BUILD=$build OLD_SOURCE=$source_dir NEW_BUILD=$copy NEW_SOURCE=$checkout \
    perl -pe 's/\Q$ENV{OLD_BUILD}\E/$ENV{NEW_BUILD}/g; s/\Q$ENV{OLD_SOURCE}\E/$ENV{NEW_SOURCE}/g' \
    "$build/$file" >"$copy/$file" || exit 1
done <"$work/files"
rule=$(grep -m 1 -x './tools/CMakeFiles/[^/]*/build.make' "$work/files")
[ -n "$rule" ] || { echo "FAIL no rules of tools/ in $build"; exit 1; }

failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}
# The moved tree's rules name the folder wine throughout: in the
# directories their commands run in, and alone at a line's end, where a
# word "wine" ends (each file's CMAKE_SOURCE_DIR), as a command's would.
names=$(grep -c -F "$checkout" "$copy/$rule")
grep -q -F "cd $copy" "$copy/$rule" || fail "the moved rules run nothing in $copy: their paths are named otherwise"
grep -q -x -F "CMAKE_SOURCE_DIR = $checkout" "$copy/$rule" || fail "the moved rules name no CMAKE_SOURCE_DIR $checkout"
if output=$("$here/nowine.sh" "$copy"); then
  echo "ok   the rules of a checkout named wine ($names of its paths in $rule alone): $output"
else
  fail "the rules of a checkout named wine: $output"
fi

# case: a rule's command line (a recipe's, after its tab) that runs Wine.
tab=$'\t'
cases=(
  "cd $copy/tools && $checkout/cmake/wine-run.sh $copy/tools/mkreflect.exe $copy/reflect.rgb"
  "cd $copy/tools && /usr/bin/wine64 mkreflect.exe reflect.rgb"
  "wine mkreflect.exe reflect.rgb"
  "@cd \"$checkout/a folder\" && \"$checkout/a folder/cmake/wine-run.sh\" mkreflect.exe"
  "cd $copy && env WINEDEBUG=-all WINEPREFIX=$checkout/prefix wineboot -i"
  "cd $copy && /usr/bin/cmake -E env WINEPREFIX=$checkout/prefix /usr/lib/wine/wineserver -k"
  "cd $copy && \$(CMAKE_COMMAND) -E echo made ; wine64 mkreflect.exe"
)
for entry in "${cases[@]}"; do
  cp "$copy/$rule" "$work/rule.saved" || exit 1
  printf '%s\n' "" "reflect.rgb: mkreflect.exe" "$tab$entry" >>"$copy/$rule"
  if output=$("$here/nowine.sh" "$copy"); then
    fail "a rule that runs Wine passes: '$entry': $output"
  elif ! grep -q -F -- "$entry" <<<"$output"; then
    fail "a rule that runs Wine fails, but its line is not named: '$entry': $output"
  else
    echo "ok   found: $entry"
  fi
  cp "$work/rule.saved" "$copy/$rule" || exit 1
done
# The same line as a Ninja rule's command.
printf '%s\n' "build reflect.rgb: CUSTOM_COMMAND mkreflect.exe" \
  "  COMMAND = cd $copy/tools && $checkout/cmake/wine-run.sh $copy/tools/mkreflect.exe" >"$copy/build.ninja"
if output=$("$here/nowine.sh" "$copy"); then
  fail "a Ninja rule that runs Wine passes: $output"
else
  echo "ok   found in build.ninja: $(tail -n 1 <<<"$output" | sed 's/.*COMMAND = //')"
fi

# A file of rules that cannot be read is no answer either.
rm "$copy/build.ninja" && mkdir "$copy/build.ninja" || exit 1
if output=$("$here/nowine.sh" "$copy" 2>&1); then
  fail "rules that cannot be read pass: $output"
elif grep -q "^FAIL the build rules could not be read" <<<"$output"; then
  echo "ok   rules that cannot be read: $(grep -m 1 '^FAIL' <<<"$output" | sed 's/^FAIL //')"
else
  fail "rules that cannot be read fail otherwise: $output"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
