#!/bin/sh
# rgbtool's messages on bad input, each case worked by hand: the tool's own
# line names the file it is about; when the reader refuses a file, the
# reader's line comes first, as it stands, and the tool's line naming the
# file follows (as rgbtool(1) says). No case leaves a file behind. Then
# names with spaces and letters outside ASCII, which must read and write
# as any other. The tool may be a command with arguments of its own (a
# Windows build under Wine); carriage returns before a newline, which a
# Windows console's text mode adds, are not counted.
# usage: rgbtool_messages.sh FIXTURE_DIR RGBTOOL [ARG...]
set -u
fixtures=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/c"
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
cd "$work/c" || exit 1

# The inputs, all from im-rgb-plain.rgb (37 by 23 pixels, 3 channels, plain:
# 512 + 37 * 23 * 3 = 3065 bytes) and im-rgb-rle.rgb (23 rows of 3
# channels: 512 + 2 * 4 * 69 = 1064 bytes of header and row tables).
mkdir adir
cp "$fixtures/im-rgb-plain.rgb" plain.rgb
head -c 2000 plain.rgb >cut.rgb
head -c 1000 "$fixtures/im-rgb-rle.rgb" >cut-tables.rgb
cp plain.rgb three.rgb
printf '\003' | dd of=three.rgb bs=1 seek=3 conv=notrunc 2>/dev/null
cp plain.rgb two.rgb
printf '\000\002' | dd of=two.rgb bs=1 seek=10 conv=notrunc 2>/dev/null
printf 'P6\n4 4\n255\nabc' >cut.ppm
ls -A >"$work/before"

# call|stderr, line by line ("\n" between lines); every call exits 1.
while IFS='|' read -r call want; do
    # shellcheck disable=SC2086
    "$@" $call >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -eq 1 ] || fail "$call: exit status $status, not 1"
    printf '%b\n' "$want" >"$work/want"
    tr -d '\r' <"$work/err" >"$work/err.lf"
    cmp -s "$work/err.lf" "$work/want" || fail "$call says: $(cat "$work/err.lf") -- not: $(cat "$work/want")"
    [ -s "$work/out" ] && fail "$call wrote on standard output: $(head -c 100 "$work/out")"
    ls -A >"$work/after"
    cmp -s "$work/before" "$work/after" ||
        fail "$call left behind: $(comm -13 "$work/before" "$work/after" | tr '\n' ' ')"
done <<'CASES'
info missing.rgb|missing.rgb: No such file or directory
decode missing.rgb o.pam|missing.rgb: No such file or directory
yuv missing.rgb o.yuv|missing.rgb: No such file or directory
encode missing.ppm o.rgb|missing.ppm: No such file or directory
info adir|adir: Is a directory
decode adir o.pam|adir: Is a directory
encode adir o.rgb|adir: Is a directory
decode plain.rgb adir|adir: Is a directory
decode plain.rgb nodir/o.pam|nodir/o.pam: No such file or directory
yuv plain.rgb nodir/o.yuv|nodir/o.yuv: No such file or directory
info cut.rgb|Image file of 2000 bytes cannot hold 37 by 23 pixels in 3 channels\ncut.rgb: cannot be read as an SGI image
decode cut.rgb o.pam|Image file of 2000 bytes cannot hold 37 by 23 pixels in 3 channels\ncut.rgb: cannot be read as an SGI image
yuv cut.rgb o.yuv|Image file of 2000 bytes cannot hold 37 by 23 pixels in 3 channels\ncut.rgb: cannot be read as an SGI image
decode cut-tables.rgb o.pam|Image file of 1000 bytes cannot hold the row tables of 23 rows in 3 channels\ncut-tables.rgb: cannot be read as an SGI image
decode three.rgb o.pam|Image file has 3 bytes per channel; only 1 and 2 can be read\nthree.rgb: cannot be read as an SGI image
decode two.rgb o.pam|two.rgb: only images of 3 or 4 channels can be decoded, not 2
yuv two.rgb o.yuv|two.rgb: only images of 3 or 4 channels can be converted, not 2
encode cut.ppm o.rgb|cut.ppm: not a PPM (P6) or PAM (P7) picture that can be encoded
CASES

# ---- names with spaces and letters outside ASCII ----
"$@" decode plain.rgb plain.pam >/dev/null 2>&1 || fail "decode plain.rgb"
mkdir "dir with spaces"
cp plain.rgb "dir with spaces/naïve ünïcode é 画像 ω.rgb"
"$@" decode "dir with spaces/naïve ünïcode é 画像 ω.rgb" "dir with spaces/décodé ß.pam" 2>"$work/err" ||
    fail "decode between names of spaces and accents: $(cat "$work/err")"
cmp -s "dir with spaces/décodé ß.pam" plain.pam || fail "decode from and to a name of accents differs"
"$@" encode "dir with spaces/décodé ß.pam" "dir with spaces/ençodé.rgb" 2>"$work/err" || fail "encode to a name of accents: $(cat "$work/err")"
"$@" decode "dir with spaces/ençodé.rgb" - >again.pam 2>"$work/err" || fail "decode of a name of accents to -: $(cat "$work/err")"
cmp -s again.pam plain.pam || fail "encode and decode through names of accents change the picture"
"$@" info "dir with spaces/nö such.rgb" >/dev/null 2>"$work/err"
[ "$(tr -d '\r' <"$work/err")" = "dir with spaces/nö such.rgb: No such file or directory" ] ||
    fail "a missing name of accents is said as: $(cat "$work/err")"

if [ "$failures" -ne 0 ]; then
    echo "$failures message check(s) failed"
    exit 1
fi
echo "all message checks passed"
