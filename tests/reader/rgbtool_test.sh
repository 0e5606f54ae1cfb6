#!/bin/sh
# rgbtool from the outside: exit statuses, no output left after a failure,
# and its files checked by independent readers and writers (netpbm's
# sgitopnm, pamtopnm, pamchannel; ImageMagick's convert).
# usage: rgbtool_test.sh RGBTOOL FIXTURE_DIR REFLECT_IMAGE
set -u
# shellcheck source=../../scripts/python.sh
. "$(dirname "$0")/../../scripts/python.sh"
tool=$1
fixtures=$2
reflect=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# expect STATUS DESCRIPTION COMMAND...: runs the command, checks its status.
expect() {
    want=$1
    what=$2
    shift 2
    "$@" >"$work/out" 2>"$work/err"
    got=$?
    [ "$got" -eq "$want" ] || fail "$what: exit status $got, not $want ($(head -c 300 "$work/err"))"
}

# ---- calls ----
expect 0 "--help" "$tool" --help
grep -q '^usage: rgbtool' "$work/out" || fail "--help prints no usage on stdout"
expect 2 "no arguments" "$tool"
grep -q '^usage: rgbtool' "$work/err" || fail "a wrong call prints no usage on stderr"
expect 2 "decode without OUT" "$tool" decode "$fixtures/im-rgb-rle.rgb"
expect 2 "encode with an unknown option" "$tool" encode a b --fast
expect 2 "info with two files" "$tool" info a b

# An unknown command says so before the usage; -h is --help; --version
# prints the version the package's changelog gives.
expect 2 "unknown command" "$tool" frobnicate x
[ "$(head -n 1 "$work/err")" = "rgbtool: unknown command: frobnicate" ] ||
    fail "an unknown command is not named first: $(head -n 1 "$work/err")"
sed -n 2p "$work/err" | grep -q '^usage: rgbtool' || fail "the usage does not follow the unknown command"
expect 0 "-h" "$tool" -h
cp "$work/out" "$work/short-help"
"$tool" --help >"$work/long-help" 2>/dev/null
if [ ! -s "$work/short-help" ] || ! cmp -s "$work/short-help" "$work/long-help"; then
    fail "-h does not print what --help does"
fi
changelog=$(dirname "$0")/../../debian/changelog
version=$(sed -n '1s/^[^ ]* (\([^)-]*\).*/\1/p' "$changelog")
expect 0 "--version" "$tool" --version
if [ -z "$version" ] || [ "$(cat "$work/out")" != "rgbtool $version" ]; then
    fail "--version prints '$(cat "$work/out")', the changelog says $version"
fi

# ---- messages name their file ----
mkdir "$work/adir"
for call in info decode yuv; do
    out=
    [ "$call" = info ] || out=$work/from-dir.out
    # shellcheck disable=SC2086
    expect 1 "$call of a directory" "$tool" $call "$work/adir" $out
    [ "$(cat "$work/err")" = "$work/adir: Is a directory" ] || fail "$call of a directory says: $(cat "$work/err")"
done
expect 1 "encode of a directory" "$tool" encode "$work/adir" "$work/from-dir.rgb"
[ "$(cat "$work/err")" = "$work/adir: Is a directory" ] || fail "encode of a directory says: $(cat "$work/err")"
expect 1 "decode into a directory" "$tool" decode "$fixtures/im-rgb-rle.rgb" "$work/adir"
[ "$(cat "$work/err")" = "$work/adir: Is a directory" ] || fail "decode into a directory says: $(cat "$work/err")"
[ -z "$(ls -A "$work/adir")" ] || fail "decode into a directory left $(ls -A "$work/adir") in it"
for left in "$work"/adir.*; do
    [ -e "$left" ] && fail "decode into a directory left $left beside it"
done
# A PNG file renamed: its signature \211 P N G ... makes a header of 6666 by
# 0 pixels; the warning shows its first two bytes, 0x89 0x50 = 35152.
printf '\211PNG\r\n\032\n\000\000\000\rIHDR\000\000\000\020\000\000\000\020\010\002\000\000\000' >"$work/photo.rgb"
expect 1 "info of a PNG file" "$tool" info "$work/photo.rgb"
grep -qx "$work/photo.rgb: warning: magic number 35152 (0x8950), not 474; read all the same" "$work/err" ||
    fail "info of a PNG file gives no warning naming it: $(cat "$work/err")"
[ "$(tail -n 1 "$work/err")" = "$work/photo.rgb: cannot be read as an SGI image" ] ||
    fail "info of a PNG file does not end naming it: $(cat "$work/err")"
# A wrong magic number alone: read all the same, with the warning.
cp "$fixtures/im-rgb-rle.rgb" "$work/odd-magic.rgb"
printf '\022\064' | dd of="$work/odd-magic.rgb" bs=1 conv=notrunc 2>/dev/null
for call in info decode yuv; do
    out=
    [ "$call" = info ] || out=$work/odd-magic.$call
    # shellcheck disable=SC2086
    expect 0 "$call of a file with magic number 0x1234" "$tool" $call "$work/odd-magic.rgb" $out
    [ "$(cat "$work/err")" = "$work/odd-magic.rgb: warning: magic number 4660 (0x1234), not 474; read all the same" ] ||
        fail "$call of a file with magic number 0x1234 says: $(cat "$work/err")"
done
"$tool" info "$work/odd-magic.rgb" 2>/dev/null | grep -qx 'magic: 4660' || fail "info does not show magic 4660"
pamtopnm <"$work/odd-magic.decode" 2>/dev/null | cmp -s - "$fixtures/im-rgb-rle.expect.ppm" ||
    fail "decode of a file with another magic number differs from the other tool's"
# The reader's own line says what is wrong; the last line says with what.
printf 'short' >"$work/tiny.rgb"
for call in info decode yuv; do
    out=
    [ "$call" = info ] || out=$work/tiny.$call
    # shellcheck disable=SC2086
    expect 1 "$call of a 5-byte file" "$tool" $call "$work/tiny.rgb" $out
    [ "$(tail -n 1 "$work/err")" = "$work/tiny.rgb: cannot be read as an SGI image" ] ||
        fail "$call of a 5-byte file does not end naming it: $(cat "$work/err")"
done

# ---- the manual page's examples are what the tool does ----
# Each literal block of rgbtool(1) that holds the text looked for.
page=$(dirname "$0")/../../data/rgbtool.1
example() {
    awk -v want="$1" '/^\.Bd -literal/ { inside = 1; block = ""; next }
        /^\.Ed/ { if (inside && index(block, want)) printf "%s", block; inside = 0; next }
        inside { block = block $0 "\n" }' "$page"
}
example 'magic: 474' >"$work/page-info"
[ -s "$work/page-info" ] || fail "rgbtool(1) shows no info example"
"$tool" info "$reflect" >"$work/info-reflect" 2>&1
cmp -s "$work/page-info" "$work/info-reflect" ||
    fail "info of reflect.rgb differs from the manual page's example: $(cat "$work/info-reflect")"
example 'cannot be read as an SGI image' >"$work/page-refusal"
[ -s "$work/page-refusal" ] || fail "rgbtool(1) shows no refusal"
mkdir "$work/page"
cp "$fixtures/im-rgb-plain.rgb" "$work/page/photo.rgb"
printf '\141' | dd of="$work/page/photo.rgb" bs=1 seek=3 conv=notrunc 2>/dev/null  # 97 bytes a sample
(cd "$work/page" && "$tool" info photo.rgb) >/dev/null 2>"$work/refusal"
cmp -s "$work/page-refusal" "$work/refusal" ||
    fail "the refusal differs from the manual page's example: $(cat "$work/refusal")"

expect 0 "info" "$tool" info "$fixtures/im-rgb-rle.rgb"
printf 'magic: 474\nstorage: 1 (run-length encoded)\nbytes per channel: 1\ndimension: 3\nsize: 37 x 23 x 3\n' \
    >"$work/info.want"
cmp -s "$work/out" "$work/info.want" || fail "info of im-rgb-rle.rgb: $(cat "$work/out")"
expect 0 "info of a plain file" "$tool" info "$fixtures/nb-wide-plain.rgb"
grep -qx 'storage: 0 (plain)' "$work/out" || fail "info calls a plain file run-length encoded"
expect 1 "info of a missing file" "$tool" info "$work/missing.rgb"
# A file of the same last name in the current directory is not the file
# named: each command that reads one refuses, naming the path it was given.
mkdir "$work/here"
cp "$fixtures/im-rgb-rle.rgb" "$work/here/foo.rgb"
started_in=$(pwd)
cd "$work/here" || exit 1
for call in "info /no/such/dir/foo.rgb" "decode /no/such/dir/foo.rgb out.pam" "yuv /no/such/dir/foo.rgb out.yuv"; do
    # shellcheck disable=SC2086
    expect 1 "$call beside ./foo.rgb" "$tool" $call
    [ -s "$work/out" ] && fail "$call beside ./foo.rgb printed: $(head -c 200 "$work/out")"
    grep -qx '/no/such/dir/foo.rgb: No such file or directory' "$work/err" ||
        fail "$call beside ./foo.rgb: $(cat "$work/err")"
done
cd "$started_in" || exit 1
[ "$(ls "$work/here")" = foo.rgb ] || fail "refused calls left files behind: $(ls "$work/here")"
expect 0 "info of a 16-bit file" "$tool" info "$fixtures/nb-rgb16-rle.rgb"
grep -qx 'bytes per channel: 2' "$work/out" || fail "info of a 16-bit file: $(cat "$work/out")"

# ---- decode: netpbm reads our PAM back as the other tool decoded the file ----
for name in im-rgb-rle nb-rgb-plain im-wide-rle nb-tiny-rle; do
    expect 0 "decode $name" "$tool" decode "$fixtures/$name.rgb" "$work/$name.pam"
    grep -aqx 'MAXVAL 255' "$work/$name.pam" || fail "decode of the 8-bit $name is not MAXVAL 255"
    pamtopnm <"$work/$name.pam" >"$work/$name.ppm" 2>/dev/null || fail "pamtopnm cannot read decode of $name"
    cmp -s "$work/$name.ppm" "$fixtures/$name.expect.ppm" || fail "decode of $name differs from the other tool's"
done
# 16-bit samples come out as MAXVAL 65535, compared whole.
for name in nb-rgb16-rle nb-rgb16-plain im-rgb16-plain; do
    expect 0 "decode $name" "$tool" decode "$fixtures/$name.rgb" "$work/$name.pam"
    grep -aqx 'MAXVAL 65535' "$work/$name.pam" || fail "decode of $name is not MAXVAL 65535"
    pamtopnm <"$work/$name.pam" >"$work/$name.ppm" 2>/dev/null || fail "pamtopnm cannot read decode of $name"
    cmp -s "$work/$name.ppm" "$fixtures/$name.expect.ppm" || fail "decode of $name differs from the other tool's"
done
for name in im-rgba-rle im-rgba-plain im-rgba16-plain; do
    expect 0 "decode $name" "$tool" decode "$fixtures/$name.rgb" "$work/$name.pam"
    grep -aq '^TUPLTYPE RGB_ALPHA$' "$work/$name.pam" || fail "decode of $name is not RGB_ALPHA"
    pamchannel -tupletype=RGB 0 1 2 <"$work/$name.pam" 2>/dev/null | pamtopnm >"$work/$name.ppm" 2>/dev/null
    cmp -s "$work/$name.ppm" "$fixtures/$name.expect.ppm" || fail "colour of decode of $name differs"
    pamchannel -tupletype=GRAYSCALE 3 <"$work/$name.pam" 2>/dev/null | pamtopnm >"$work/$name.pgm" 2>/dev/null
    cmp -s "$work/$name.pgm" "$fixtures/$name.expect-alpha.pgm" || fail "alpha of decode of $name differs"
done

# ---- failures leave no output behind ----
printf 'short' >"$work/broken.rgb"
expect 1 "decode of a broken file" "$tool" decode "$work/broken.rgb" "$work/broken.pam"
grep -q 'Image header is shorter than 12 bytes' "$work/err" || fail "decode of a broken file: no reader message"
expect 1 "decode of a missing file" "$tool" decode "$work/missing.rgb" "$work/missing.pam"
expect 1 "decode into a missing directory" "$tool" decode "$fixtures/im-rgb-rle.rgb" "$work/no/dir.pam"
expect 1 "yuv of a broken file" "$tool" yuv "$work/broken.rgb" "$work/broken.yuv"
expect 1 "encode of a non-picture" "$tool" encode "$work/broken.rgb" "$work/enc.rgb"
printf 'P6\n4 4\n255\nabc' >"$work/cut.ppm"
expect 1 "encode of a cut-short PPM" "$tool" encode "$work/cut.ppm" "$work/cut.rgb"
printf 'P6\n1 1\n65535\nabcdef' >"$work/deep.ppm"
expect 1 "encode of a 16-bit PPM" "$tool" encode "$work/deep.ppm" "$work/deep.rgb"
# A sample size the format does not define is refused, not guessed at.
cp "$fixtures/im-rgb-plain.rgb" "$work/three.rgb"
printf '\003' | dd of="$work/three.rgb" bs=1 seek=3 conv=notrunc 2>/dev/null
expect 1 "decode of 3 bytes per channel" "$tool" decode "$work/three.rgb" "$work/three.pam"
grep -q '^Image file has 3 bytes per channel; only 1 and 2 can be read$' "$work/err" ||
    fail "decode of 3 bytes per channel: $(cat "$work/err")"
leftovers=$(find "$work" -maxdepth 1 -regextype posix-extended \
    -regex '.*/(broken\.pam|missing\.pam|broken\.yuv|enc\.rgb|cut\.rgb|deep\.rgb|three\.pam).*' -printf '%f ')
[ -z "$leftovers" ] || fail "failed runs left files behind: $leftovers"

# An existing OUT is replaced only by a complete new one.
printf 'keep' >"$work/kept.pam"
expect 1 "decode over an existing file" "$tool" decode "$work/broken.rgb" "$work/kept.pam"
[ "$(cat "$work/kept.pam")" = keep ] || fail "a failed decode damaged an existing OUT"

# ---- decode streams: memory does not grow with the height ----
# One stored row shared by every row-table entry: files of 65535 by 128 and
# by 512 RGB (0.1 and 0.4 MB), 24 and 96 MiB decoded. rgbtool's peak
# resident memory may differ between the two by the row tables alone (and
# the allocator's rounding), and stays far below either picture. Outputs are
# read in pieces, so this script's own peak (which a child inherits when it
# starts) stays small.
"$PYTHON" - "$tool" "$work" <<'EOF' || fail "streaming decode of shared rows"
import os, resource, struct, subprocess, sys
tool, work = sys.argv[1:3]
x, z = 65535, 3
row = b"\x7f\x40" * (x // 127) + bytes([x % 127, 0x40]) + b"\x00"
peaks = {}
for y in (128, 512):
    n = y * z
    first = 512 + 8 * n
    header = struct.pack(">HBBHHHH", 474, 1, 1, 3, x, y, z).ljust(512, b"\0")
    path = os.path.join(work, f"shared{y}.rgb")
    with open(path, "wb") as f:
        f.write(header + struct.pack(">%dI" % n, *[first] * n) + struct.pack(">%dI" % n, *[len(row)] * n) + row)
    proc = subprocess.Popen([tool, "decode", path, os.path.join(work, f"shared{y}.pam")])
    _, status, usage = os.wait4(proc.pid, 0)
    if status != 0:
        sys.exit(f"decode of {y} rows failed")
    peaks[y] = usage.ru_maxrss * 1024
for y in (128, 512):
    head = b"P7\nWIDTH 65535\nHEIGHT %d\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n" % y
    with open(os.path.join(work, f"shared{y}.pam"), "rb") as f:
        ok = f.read(len(head)) == head
        count = 0
        while ok:
            piece = f.read(1 << 20)
            if not piece:
                break
            ok = piece.count(b"\x40") == len(piece)
            count += len(piece)
    if not ok or count != x * y * z:
        sys.exit(f"decode of {y} shared rows has the wrong content")
    print(f"{y} rows: peak resident memory {peaks[y] / 2**20:.1f} MiB for {x * y * z / 2**20:.0f} MiB decoded")
if peaks[512] - peaks[128] > (2 << 20) or peaks[512] > x * 512 * z / 4:
    sys.exit("peak resident memory grows with the height")
EOF

# ---- encode: netpbm and ImageMagick read what our writer wrote ----
src=$fixtures/im-rgb-rle.expect.ppm
for mode in rle verbatim; do
    opt=
    [ $mode = verbatim ] && opt=--verbatim
    expect 0 "encode $mode" "$tool" encode "$src" "$work/enc-$mode.rgb" $opt
    sgitopnm -quiet "$work/enc-$mode.rgb" >"$work/enc-$mode.ppm" 2>/dev/null
    cmp -s "$work/enc-$mode.ppm" "$src" || fail "sgitopnm reads our $mode file differently"
    convert "sgi:$work/enc-$mode.rgb" -depth 8 "ppm:$work/enc-$mode.im.ppm" 2>/dev/null
    cmp -s "$work/enc-$mode.im.ppm" "$src" || fail "convert reads our $mode file differently"
done
"$tool" info "$work/enc-verbatim.rgb" | grep -qx 'storage: 0 (plain)' || fail "--verbatim wrote a run-length file"
"$tool" info "$work/enc-rle.rgb" | grep -qx 'storage: 1 (run-length encoded)' || fail "encode did not run-length encode"
# RGBA from a PAM, through our writer, back out through sgitopnm.
expect 0 "encode RGB_ALPHA" "$tool" encode "$work/im-rgba-rle.pam" "$work/enc-rgba.rgb"
sgitopnm -quiet -channel 3 "$work/enc-rgba.rgb" >"$work/enc-rgba.pgm" 2>/dev/null
cmp -s "$work/enc-rgba.pgm" "$fixtures/im-rgba-rle.expect-alpha.pgm" || fail "alpha lost through encode"
expect 0 "decode of our RGBA file" "$tool" decode "$work/enc-rgba.rgb" "$work/enc-rgba.pam"
cmp -s "$work/enc-rgba.pam" "$work/im-rgba-rle.pam" || fail "RGBA decode, encode, decode changed the picture"

# ---- yuv: white then red, one row; little-endian words ----
printf 'P6\n2 1\n255\n\377\377\377\377\000\000' >"$work/wr.ppm"
"$tool" encode "$work/wr.ppm" "$work/wr.rgb" >/dev/null 2>&1
expect 0 "yuv" "$tool" yuv "$work/wr.rgb" "$work/wr.yuv"
# white, even column: Y 235, U 128; red, odd column: Y 81, V 240.
[ "$(od -An -tu1 "$work/wr.yuv" | tr -s ' ')" = " 128 235 240 81" ] ||
    fail "yuv words: $(od -An -tu1 "$work/wr.yuv")"

# ---- the reflection image ----
expect 0 "info of reflect.rgb" "$tool" info "$reflect"
grep -qx 'size: 256 x 256 x 3' "$work/out" || fail "reflect.rgb is not 256 by 256 RGB"
grep -qx 'storage: 1 (run-length encoded)' "$work/out" || fail "reflect.rgb is not run-length encoded"
expect 0 "decode of reflect.rgb" "$tool" decode "$reflect" "$work/reflect.pam"
pamtopnm <"$work/reflect.pam" >"$work/reflect.ppm" 2>/dev/null
sgitopnm -quiet "$reflect" >"$work/reflect.sgitopnm.ppm" 2>/dev/null
cmp -s "$work/reflect.ppm" "$work/reflect.sgitopnm.ppm" || fail "sgitopnm reads reflect.rgb differently"
# Sky above the horizon, floor below: luma at column 128, rows counted from
# the bottom as the file stores them.
"$tool" yuv "$reflect" "$work/reflect.yuv" >/dev/null 2>&1
luma() { od -An -tu1 -j $((($1 * 256 + 128) * 2 + 1)) -N 1 "$work/reflect.yuv" | tr -d ' '; }
[ "$(luma 200)" -gt "$(luma 56)" ] || fail "reflect.rgb: sky ($(luma 200)) not brighter than floor ($(luma 56))"

if [ "$failures" -ne 0 ]; then
    echo "$failures rgbtool check(s) failed"
    exit 1
fi
echo "all rgbtool checks passed"
