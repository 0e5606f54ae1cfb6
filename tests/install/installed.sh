#!/usr/bin/env bash
# The project as a user installs it: `cmake --install` into a prefix of its
# own, chosen after configuring as `--prefix ~/.local` is. Every file is
# checked in its place, the manual pages are rendered by man with its
# warnings on, the desktop entry and the metainfo are validated, and the
# installed demo is run from another directory, where it must find its own
# reflection image; with that image gone it must name the places it tried.
# Usage: installed.sh BUILD_DIR GLWATCH BINDIR DATADIR MANDIR
# shellcheck source=../support/lib.sh
source "$(dirname "$0")/../support/lib.sh"
BUILD=$1
# shellcheck disable=SC2034  # read by lib.sh's watch_gl
GLWATCH=$2
BINDIR=$3
DATADIR=$4
MANDIR=$5
APP=org.tavolin.engine
ICON_SIZES="16 22 24 32 48 64 128 256"
# Installed files, relative to the prefix.
IMAGE=$DATADIR/tavolin/reflect.rgb
DESKTOP=$DATADIR/applications/$APP.desktop
METAINFO=$DATADIR/metainfo/$APP.metainfo.xml
icon() { echo "$DATADIR/icons/hicolor/${1}x$1/apps/$APP.png"; }

for tool in man desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { skip "$tool is not installed (scripts/deps.sh test installs it)"; finish; }
done

# The kernel names the executable with every link resolved, and so does
# the demo when it reports a place.
PREFIX=$(cd "$WORK" && pwd -P)/prefix
if ! cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.txt" 2>&1; then
  fail "cmake --install: $(tail -n 3 "$WORK/install.txt")"
  finish
fi

# ---- the files and their places ----
expected=("$BINDIR/engine" "$BINDIR/rgbtool" "$IMAGE"
  "$MANDIR/man1/engine.1" "$MANDIR/man1/rgbtool.1" "$DESKTOP" "$METAINFO")
for size in $ICON_SIZES; do
  expected+=("$(icon "$size")")
done
check_eq "installed files" "$(printf '%s\n' "${expected[@]}" | sort)" \
  "$(cd "$PREFIX" && find . -type f | sed 's|^\./||' | sort)"
for program in engine rgbtool; do
  [ -x "$PREFIX/$BINDIR/$program" ] || fail "$BINDIR/$program is not executable"
done
for size in $ICON_SIZES; do
  check_eq "icon of ${size}x$size" "$size $size" \
    "$(identify -format '%w %h' "$PREFIX/$(icon "$size")" 2>&1)"
done
"$PREFIX/$BINDIR/rgbtool" info "$PREFIX/$IMAGE" >"$WORK/info.txt" 2>&1
check_eq "rgbtool reads the installed image" "size: 256 x 256 x 3" "$(grep '^size:' "$WORK/info.txt")"

# ---- manual pages: found by name under the prefix, no warning ----
for page in "1 engine" "1 rgbtool"; do
  read -r section name <<<"$page"
  LC_ALL=C.UTF-8 MANWIDTH=80 MANPATH="$PREFIX/$MANDIR" man --warnings "$section" "$name" \
    >"$WORK/man-$name.txt" 2>"$WORK/man-$name.err"
  status=$?
  check_eq "man $section $name: exit status" 0 "$status"
  check_eq "man $section $name: warnings" "" "$(cat "$WORK/man-$name.err")"
  check_eq "man $section $name: the name under NAME" "$name" \
    "$(awk 'named { print $1; exit } /^NAME$/ { named = 1 }' "$WORK/man-$name.txt")"
done
for heading in SYNOPSIS DESCRIPTION KEYS "MOUSE AND MENU" FILES "EXIT STATUS" "SEE ALSO"; do
  grep -qx "$heading" "$WORK/man-engine.txt" || fail "engine(1) has no $heading section"
done

# ---- the desktop entry and the metainfo ----
desktop=$PREFIX/$DESKTOP
metainfo=$PREFIX/$METAINFO
check_eq "desktop-file-validate" "" "$(desktop-file-validate "$desktop" 2>&1)"
check_eq "desktop entry's categories" "Categories=Graphics;3DGraphics;" "$(grep '^Categories=' "$desktop")"
check_eq "desktop entry's icon" "Icon=$APP" "$(grep '^Icon=' "$desktop")"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$PREFIX/$BINDIR/$exec_name" ] || fail "the desktop entry runs '$exec_name', which is not installed"
# No network here: the screenshot's address is checked for its form only.
appstreamcli validate --no-net --pedantic "$metainfo" >"$WORK/appstream.txt" 2>&1
check_eq "appstreamcli validate: exit status" 0 "$?"
grep -q 'Validation was successful' "$WORK/appstream.txt" || fail "appstreamcli: $(cat "$WORK/appstream.txt")"
grep -q '<screenshot type="default">' "$metainfo" || fail "the metainfo has no default screenshot"
check_eq "metainfo's launchable" "$APP.desktop" "$(sed -n 's/.*<launchable type="desktop-id">\(.*\)<.*/\1/p' "$metainfo")"

# ---- the installed demo, run from elsewhere, finds its own image ----
if ! without_installed_image; then
  skip "$INSTALLED_IMAGE is installed and cannot be hidden here (needs root and unshare), so the demo would read it first"
  finish
fi
ENGINE=$PREFIX/$BINDIR/engine
elsewhere=$WORK/elsewhere
mkdir -p "$elsewhere"
watch_gl "$WORK/glwatch.txt"
ENGINE_ENV=("${WITHOUT_INSTALLED[@]}" "${ENGINE_ENV[@]}")
engine_start "$elsewhere"
keys a
shot shaded
keys m m
shot reflection
check_cmp "pixels the reflection-mapped style changes" "$(differ shaded reflection "$(model_region shaded)")" gt 1000
keys Escape
engine_wait_exit "$EXIT_WAIT"
check_eq "exit status after Esc" 0 "${ENGINE_STATUS:-still running}"
check_eq "standard error" "" "$(cat "$WORK/stderr.txt")"

# ---- and with that image gone, names each place it tried ----
rm "$PREFIX/$IMAGE"
(cd "$elsewhere" && exec "${WITHOUT_INSTALLED[@]}" env "$SANITIZER_OPTIONS" timeout 60 "$ENGINE" -geometry 800x500+0+0) \
  >"$WORK/stdout-gone.txt" 2>"$WORK/stderr-gone.txt"
check_eq "image gone: exit status" 1 "$?"
check_eq "image gone: the line on standard output" "Error: couldn't load texture image file $INSTALLED_IMAGE" \
  "$(cat "$WORK/stdout-gone.txt")"
check_eq "image gone: the places tried" \
  "$INSTALLED_IMAGE: No such file or directory
$PREFIX/$IMAGE: No such file or directory
./reflect.rgb: No such file or directory
File not found" "$(cat "$WORK/stderr-gone.txt")"
finish
