#!/usr/bin/env bash
# rgbtool.exe under Wine against the Linux rgbtool: on every fixture of
# the reader's, decode, yuv and info of each image and encode of each
# picture, into a file and to "-", must give the same bytes (info's text
# lines may end in CR LF); the images are named in the ways a Windows user
# names them: a folder with a blank and letters outside ASCII, a drive
# letter, backslashes, relative and absolute. Bad input (a missing file, a
# directory, a cut-short image or picture, an output folder that does not
# exist) gets the Linux tool's status and message, naming the file as it
# was given, and leaves nothing behind nor an old output damaged.
# Wine's processes here start with the kernel's address randomization
# off, as scripts/wine.sh runs them (the check below says why).
# The console's last words: a program of the same entry point
# (consoleends.exe) shows the message it writes just before it ends, by
# each way a program ends, between the lines it writes on standard output.
# usage: rgbtool.sh RGBTOOL_EXE LINUX_RGBTOOL FIXTURE_DIR CONSOLEENDS_EXE
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
[ $# -eq 4 ] || { echo "usage: $0 RGBTOOL_EXE LINUX_RGBTOOL FIXTURE_DIR CONSOLEENDS_EXE" >&2; exit 2; }
needs "$1" "$2" "$4"
exe=$(realpath "$1")
linux=$(realpath "$2")
fixtures=$(realpath "$3")
ends_exe=$(realpath "$4")

windows_start console

# Every Wine process starts with the kernel's address randomization off
# (scripts/wine-loader.sh), its heap just above the loader: randomized, it
# now and then lay on the page Wine maps Windows' shared user data to
# (0x7ffe0000, in the range Wine keeps from 0x7ff00000), and that run of
# rgbtool.exe ended at once with status 1, silently. The prefix's keeper
# is such a process.
keeper_heap() {
  grep -m 1 ' \[heap\]$' "/proc/$WINE_KEEPER/maps" 2>/dev/null
}
if [ "$WINE" != "$WINE_SCRIPTS/wine-loader.sh" ]; then
  echo "note Wine's loader runs randomized here (setarch -R was refused): a start may find the shared user data's page taken"
elif ! poll_until 30 keeper_heap >/dev/null; then
  fail "the prefix's keeper (process $WINE_KEEPER) has no heap to look at"
else
  personality=$(cat "/proc/$WINE_KEEPER/personality" 2>/dev/null)
  heap=$(keeper_heap)
  heap=${heap%% *}
  if ((16#${personality:-0} & 16#0040000)) && ((16#${heap#*-} <= 16#7ff00000)); then
    ok "Wine's processes start unrandomized (personality $personality), the heap at $heap, below Wine's 0x7ff00000"
  else
    fail "a Wine process's heap may lie on the shared user data's page: personality ${personality:-unknown}, heap at $heap"
  fi
fi

# Wine hands the program its arguments decoded from the locale's charset.
export LC_ALL=C.UTF-8

folder="$WORK/Bïlder x"
mkdir -p "$folder/in" "$folder/linux" "$folder/windows"
cp "$exe" "$folder/rgbtool.exe"
cp "$fixtures"/*.rgb "$fixtures"/*.ppm "$folder/in/"
cd "$folder" || exit 1

# name_as N PATH (relative to the folder): one of four spellings of it,
# by N: relative with '/', relative with '\', absolute on the drive Z:
# with '\', absolute as a Unix path (Wine's current drive is Z:).
name_as() {
  case $(($1 % 4)) in
    0) echo "$2" ;;
    1) echo "${2//\//\\}" ;;
    2) windows_path "$folder/$2" ;;
    3) echo "$folder/$2" ;;
  esac
}

# same WHAT FILE_A FILE_B [text]: the two outputs hold the same bytes
# ("text": once the Windows one's CRs before LF are dropped).
same() {
  local a=$2 b=$3
  if [ "${4:-}" = text ]; then
    sed 's/\r$//' "$b" >"$WORK/text"
    b=$WORK/text
  fi
  if cmp -s "$a" "$b"; then
    COMPARED=$((COMPARED + 1))
  else
    fail "$1: the Windows build gives other bytes ($(cmp "$a" "$b" 2>&1 | head -n 1))"
  fi
}
COMPARED=0

# ---- the same bytes, into a file and to "-" ----
n=0
for image in in/*.rgb; do
  name=$(basename "$image" .rgb)
  for call in decode yuv; do
    n=$((n + 1))
    if ! "$linux" "$call" "$image" "linux/$name.$call" 2>"linux/$name.$call.err"; then
      # A fixture the reader refuses (a fuzzer's seed) is refused alike.
      "$WINE" ./rgbtool.exe "$call" "$image" "windows/$name.$call" 2>"windows/$name.$call.err" &&
        fail "$call $name: the Windows build takes what the Linux one refuses"
      same "$call $name, refused" "linux/$name.$call.err" "windows/$name.$call.err" text
      [ -e "windows/$name.$call" ] && fail "$call $name, refused: an output was left"
      continue
    fi
    if "$WINE" ./rgbtool.exe "$call" "$(name_as "$n" "$image")" "$(name_as $((n + 1)) "windows/$name.$call")" \
      2>"$WORK/err"; then
      same "$call $name into a file" "linux/$name.$call" "windows/$name.$call"
    else
      fail "$call $name into a file: status $? ($(head -c 200 "$WORK/err"))"
    fi
    if "$WINE" ./rgbtool.exe "$call" "$(name_as $((n + 2)) "$image")" - >"windows/$name.$call.out" 2>"$WORK/err"; then
      same "$call $name to -" "linux/$name.$call" "windows/$name.$call.out"
    else
      fail "$call $name to -: status $? ($(head -c 200 "$WORK/err"))"
    fi
  done
  "$linux" info "$image" >"linux/$name.info" 2>&1
  "$WINE" ./rgbtool.exe info "$image" >"windows/$name.info" 2>&1
  same "info $name" "linux/$name.info" "windows/$name.info" text
done
for picture in in/*.ppm; do
  name=$(basename "$picture" .ppm)
  for mode in rle verbatim; do
    option=()
    [ "$mode" = verbatim ] && option=(--verbatim)
    "$linux" encode "$picture" "linux/$name.$mode.rgb" "${option[@]}" 2>/dev/null || continue
    n=$((n + 1))
    "$WINE" ./rgbtool.exe encode "$(name_as "$n" "$picture")" "$(name_as $((n + 3)) "windows/$name.$mode.rgb")" \
      "${option[@]}" 2>"$WORK/err" || fail "encode $name ($mode) into a file: status $? ($(head -c 200 "$WORK/err"))"
    same "encode $name ($mode) into a file" "linux/$name.$mode.rgb" "windows/$name.$mode.rgb"
    "$WINE" ./rgbtool.exe encode "$(name_as $((n + 1)) "$picture")" - "${option[@]}" >"windows/$name.$mode.out" \
      2>"$WORK/err" || fail "encode $name ($mode) to -: status $? ($(head -c 200 "$WORK/err"))"
    same "encode $name ($mode) to -" "linux/$name.$mode.rgb" "windows/$name.$mode.out"
  done
done
# An existing file is replaced whole.
printf 'an older and longer file than the picture it will hold: %01000d' 0 >windows/over.pam
"$WINE" ./rgbtool.exe decode "$(name_as 2 in/im-tiny-rle.rgb)" "$(name_as 2 windows/over.pam)" 2>"$WORK/err" ||
  fail "decode over an existing file: $(head -c 200 "$WORK/err")"
"$linux" decode in/im-tiny-rle.rgb linux/over.pam
same "decode over an existing file" linux/over.pam windows/over.pam
if [ "$COMPARED" -gt 0 ]; then
  ok "$COMPARED outputs of the Windows build are the Linux build's, byte for byte"
else
  fail "no output of the Windows build was compared with the Linux build's (no fixtures in $fixtures?)"
fi

# ---- replacing a file as the Linux tool does ----
# The same outputs made for each tool: a read-only file, and read-only
# files named through symbolic links (absolute, relative, and a chain of
# two). Each is replaced whole, stays read-only (under Wine, a file's
# read-only attribute is its lack of write bits: 444 on both sides), and
# the links stay links saying what they said, their files replaced: the
# two sides' listings, links' texts and files' bytes are the same. (A link
# to nothing is nothing at all to a program under Wine: not tried.)
make_outputs() {
  mkdir -p "$1/files" "$1/links"
  local name
  for name in readonly.pam files/a.pam files/r.pam files/c.pam; do
    printf 'old' >"$1/$name"
    chmod 444 "$1/$name"
  done
  ln -s "$1/files/a.pam" "$1/links/absolute"
  ln -s ../files/r.pam "$1/links/relative"
  ln -s ../files/c.pam "$1/links/to-c"
  ln -s to-c "$1/links/chain"
}
# outputs_listing DIR: each entry's name, kind, mode and link text,
# DIR itself written as DIR.
outputs_listing() {
  find "$1" -mindepth 1 -printf '%P %y %m %l\n' | sed "s|$1|DIR|g" | sort
}
replaced=("readonly.pam" "links/absolute" "links/relative" "links/chain")
make_outputs "$folder/replace-linux"
make_outputs "$folder/replace-windows"
echo "before: $(outputs_listing "$folder/replace-windows" | tr '\n' ',')"
n=0
for out in "${replaced[@]}"; do
  n=$((n + 1))
  "$linux" decode in/im-rgb-rle.rgb "replace-linux/$out" 2>"$WORK/err" ||
    fail "the Linux tool, decode over $out: $(cat "$WORK/err")"
  "$WINE" ./rgbtool.exe decode "$(name_as "$n" in/im-rgb-rle.rgb)" "$(name_as "$n" "replace-windows/$out")" \
    2>"$WORK/err" || fail "decode over $out: status $? ($(head -c 200 "$WORK/err"))"
done
linux_listing=$(outputs_listing "$folder/replace-linux")
windows_listing=$(outputs_listing "$folder/replace-windows")
if [ "$windows_listing" = "$linux_listing" ]; then
  ok "a read-only file and links to read-only files replaced as on Linux: $(tr '\n' ',' <<<"$windows_listing")"
else
  fail "replaced otherwise than on Linux: $(diff <(echo "$linux_listing") <(echo "$windows_listing") | tail -n +2 | tr '\n' ' ')"
fi
for name in readonly.pam files/a.pam files/r.pam files/c.pam; do
  same "decode over $name, read-only" "replace-linux/$name" "replace-windows/$name"
done

# ---- bad input: the same status and message, nothing left behind ----
mkdir -p bad/adir
cp in/im-rgb-rle.rgb bad/good.rgb
cp in/im-rgb-rle.expect.ppm bad/good.ppm
head -c 700 in/im-rgb-rle.rgb >bad/tables-cut.rgb
size=$(stat -c %s in/im-rgb-rle.rgb)
head -c $((size - 40)) in/im-rgb-rle.rgb >bad/rows-cut.rgb
head -c 40 in/im-rgb-rle.expect.ppm >bad/cut.ppm
printf 'keep' >bad/kept.pam
cd bad || exit 1
# Each call, in the words both tools are given: what it names is in bad/.
bad_calls=(
  "info missing.rgb"
  "decode missing.rgb out.pam"
  "info adir"
  "decode adir out.pam"
  "decode good.rgb adir"
  "encode adir out.rgb"
  "info tables-cut.rgb"
  "decode tables-cut.rgb out.pam"
  "decode rows-cut.rgb out.pam"
  "yuv rows-cut.rgb out.yuv"
  "decode rows-cut.rgb kept.pam"
  "encode cut.ppm out.rgb"
  "decode good.rgb no-such-folder/out.pam"
  "yuv good.rgb no-such-folder/out.yuv"
  "encode good.ppm no-such-folder/out.rgb"
)
listing() {
  find . -printf '%p %s\n' | sort
}
before=$(listing)
for call in "${bad_calls[@]}"; do
  read -r -a words <<<"$call"
  "$linux" "${words[@]}" >/dev/null 2>"$WORK/linux.err"
  linux_status=$?
  "$WINE" ../rgbtool.exe "${words[@]}" >/dev/null 2>"$WORK/windows.err"
  windows_status=$?
  sed -i 's/\r$//' "$WORK/windows.err"
  if [ "$linux_status" -eq 0 ]; then
    fail "$call: the Linux rgbtool takes it (status 0): not bad input"
  elif [ "$windows_status" -ne "$linux_status" ]; then
    fail "$call: status $windows_status under Windows, $linux_status under Linux"
  elif ! cmp -s "$WORK/linux.err" "$WORK/windows.err"; then
    fail "$call: under Windows '$(cat "$WORK/windows.err")', under Linux '$(cat "$WORK/linux.err")'"
  else
    ok "$call: status $windows_status, '$(tr '\n' ' ' <"$WORK/windows.err" | sed 's/ $//')'"
  fi
  [ "$(listing)" = "$before" ] || fail "$call: left the folder changed: $(diff <(echo "$before") <(listing) | tail -n +2)"
done
[ "$(cat kept.pam)" = keep ] || fail "a failed decode damaged the existing output"

# On a console (Wine's, over a pseudo-terminal that script records), a
# message naming a file in letters outside ASCII shows it as the Linux
# tool writes it, whatever the console's code page: the bytes the
# terminal got are UTF-8, and read as such they are that message.
if command -v script >/dev/null; then
  for call in "info Zoë/nowhere.rgb" "decode good.rgb Ünder/out.pam"; do
    read -r -a words <<<"$call"
    "$linux" "${words[@]}" >/dev/null 2>"$WORK/linux.err"
    script -qefc "$(printf '%q ' "$WINE" ../rgbtool.exe "${words[@]}")" /dev/null </dev/null >"$WORK/console.raw"
    if ! shown=$("$PYTHON" "$TOP/tests/windows/console.py" "$WORK/console.raw" 2>&1); then
      fail "$call on a console: the terminal got no UTF-8 ($shown)"
    elif [ "$shown" = "$(cat "$WORK/linux.err")" ]; then
      ok "$call on a console: '$shown'"
    else
      fail "$call on a console: '$shown', not '$(cat "$WORK/linux.err")'"
    fi
  done
  # A return from the program, exit, abort and a failed assertion (which
  # ends in abort, running no exit handlers): the last message each
  # writes is on the console, whole, between the lines of standard output
  # written before and after it.
  cp "$ends_exe" ../consoleends.exe
  for way in return exit abort assert; do
    script -qefc "$(printf '%q ' "$WINE" ../consoleends.exe "$way")" /dev/null </dev/null >"$WORK/console.raw"
    status=$?
    want="standard output, before the message"$'\n'"Zoë/$way.rgb: the last words"$'\n'"standard output, after it"
    if ! shown=$("$PYTHON" "$TOP/tests/windows/console.py" "$WORK/console.raw" 2>&1); then
      fail "the last words at $way, on a console: the terminal got no UTF-8 ($shown)"
    elif [ "$(head -n 3 <<<"$shown")" = "$want" ]; then
      ok "the last words at $way, on a console (status $status): $(tr '\n' '|' <<<"$shown")"
    else
      fail "the last words at $way, on a console (status $status): not in their place: '$(tr '\n' '|' <<<"$shown")'"
    fi
  done
  rm -f ../consoleends.exe
else
  skip "messages on a console: no script (util-linux) to give Wine a terminal"
fi

# Named with a drive letter and backslashes, the message names the file
# as it was given, in the Linux tool's words: each word that names a file
# of bad/ is given so, the one the message must name marked with @.
for call in "info @missing.rgb" "decode @adir out.pam" "decode good.rgb @no-such-folder/out.pam"; do
  read -r -a words <<<"$call"
  plain_words=() windows_words=() plain="" named=""
  for word in "${words[@]}"; do
    if [ "${word#@}" != "$word" ]; then
      word=${word#@}
      plain=$word
      named=$(windows_path "$PWD/$word")
    fi
    plain_words+=("$word")
    if [[ $word == *.* || -e $word ]]; then windows_words+=("$(windows_path "$PWD/$word")"); else windows_words+=("$word"); fi
  done
  "$linux" "${plain_words[@]}" >/dev/null 2>"$WORK/linux.err"
  "$WINE" ../rgbtool.exe "${windows_words[@]}" >/dev/null 2>"$WORK/windows.err"
  got=$(sed 's/\r$//' "$WORK/windows.err")
  want=$(cat "$WORK/linux.err")
  want=$named${want#"$plain"}
  if [ "$got" = "$want" ]; then
    ok "${plain_words[*]}, named $named: '$want'"
  else
    fail "${plain_words[*]}, named $named: '$got', not '$want'"
  fi
  [ "$(listing)" = "$before" ] || fail "${plain_words[*]}, named with a drive letter: left the folder changed"
done
finish
