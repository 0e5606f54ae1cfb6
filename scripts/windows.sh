#!/usr/bin/env bash
# Builds the Windows package, build-windows/engine-windows-x86_64.zip:
# engine.exe and rgbtool.exe cross-built with MinGW-w64 on freeglut made
# from Debian's source package, the reflection image beside the demo, the
# guide for a Windows user (README-Windows.txt), the README and the
# licences. Each executable must import only Windows' own DLLs. Nothing
# of the build runs under Wine, so a machine without it makes the same
# zip. Then, where Wine is, the unzipped demo is started under it from
# another directory, on a private Xvfb, and must find its image and print
# its console line; without Wine that trial is skipped, saying so.
# Installs what it needs first (scripts/deps.sh cross, then windows for
# the trial).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
# shellcheck source=drive.sh
source "$top/scripts/drive.sh"
# shellcheck source=wine.sh
source "$top/scripts/wine.sh"

scripts/deps.sh cross
dir=build-windows
name=engine-windows-x86_64

# The test command's cross tree, the same directory, configured and built
# in the one place that does (its lock held while it builds).
scripts/windows-build.sh . "$dir" engine rgbtool reflect_image

# What any Windows has; a DLL outside this list would have to be shipped.
system_dlls=" advapi32.dll gdi32.dll glu32.dll kernel32.dll msvcrt.dll opengl32.dll shell32.dll user32.dll winmm.dll "
for exe in engine.exe rgbtool.exe; do
  mapfile -t imports < <(x86_64-w64-mingw32-objdump -p "$dir/$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' |
    tr '[:upper:]' '[:lower:]')
  for dll in "${imports[@]}"; do
    case "$system_dlls" in
      *" $dll "*) ;;
      *) echo "$0: $exe imports $dll, which is not one of Windows' own DLLs" >&2; exit 1 ;;
    esac
  done
  echo "$exe imports: ${imports[*]}"
done

stage=$dir/package/$name
rm -rf "$dir/package" "$dir/$name.zip"
mkdir -p "$stage"
cp "$dir/engine.exe" "$dir/rgbtool.exe" "$dir/reflect.rgb" "$stage/"
# With Windows' line ends, for any Notepad.
sed 's/$/\r/' data/README-Windows.txt >"$stage/README-Windows.txt"
cp README.md "$stage/README.md"
cp LICENSE "$stage/LICENSE"
cp "$dir/freeglut/install/COPYING" "$stage/COPYING.freeglut"
(cd "$dir/package" && zip -q -X -r "../$name.zip" "$name")
unzip -l "$dir/$name.zip"

# The trial: unzipped into a folder whose name has a space and a letter
# outside ASCII, started from another directory, where Wine can be had.
if ! scripts/deps.sh windows >"$dir/trial-deps.log" 2>&1; then
  cat "$dir/trial-deps.log"
  echo "$0: the trial run under Wine is skipped: what it needs is missing (above)"
  echo "made $dir/$name.zip"
  exit 0
fi
if ! find_wine 2>/dev/null; then
  echo "$0: the trial run under Wine is skipped: Wine is not installed here"
  echo "made $dir/$name.zip"
  exit 0
fi
work=$(mktemp -d)
run_pid=""
# shellcheck disable=SC2317  # run by the trap
end_trial() {
  end_child "$run_pid"
  rm -rf "$work"
}
trap end_trial EXIT
mkdir -p "$work/Démo folder" "$work/elsewhere"
unzip -q "$dir/$name.zip" -d "$work/Démo folder"
(cd "$work/elsewhere" && WINE_RUN_XVFB=1 exec "$top/cmake/wine-run.sh" "$work/Démo folder/$name/engine.exe" \
  -geometry 800x500+0+0 >"$work/out" 2>"$work/err") &
run_pid=$!
printed() { grep -q "frames in" "$work/out" 2>/dev/null; }
printed_or_ended() { printed || process_ended "$run_pid"; }
if ! poll_until 90 printed_or_ended || ! printed; then
  echo "$0: the unzipped demo printed no console line under Wine:" >&2
  cat "$work/out" "$work/err" >&2
  exit 1
fi
echo "under Wine, from another directory: $(grep -m 1 "frames in" "$work/out")"
echo "made $dir/$name.zip"
