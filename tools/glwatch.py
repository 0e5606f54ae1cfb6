"""Reads the files glwatch (glwatch.c, preloaded into the demo) writes.

GLWATCH_REPORT, written at exit: "name value" lines (read_report).
GLWATCH_SWAPS, one live line rewritten in place: "SWAPS EVENTS
EVENTS_AT_SWAP WIDTH HEIGHT" (read_live).
GLWATCH_FRAME, one line rewritten when it changes: "EVENTS_AT_SWAP
LIGHTING TEXGEN LINES DEPTH_OFF CALL_LISTS|TEXT" (read_frame).
GLWATCH_HEAP, one line rewritten at each swap: "BYTES", the allocator's
bytes in use (read_heap).

The live lines are padded with spaces to a fixed length and written over
the one before, so a read may meet a line half written: they are read
until two reads agree. A file not there yet, or a line that does not
parse, reads as None.
"""
import sys
from typing import NamedTuple, Optional


class Live(NamedTuple):
    swaps: int
    events: int
    events_at_swap: int
    width: int
    height: int


class Frame(NamedTuple):
    events_at_swap: int
    lighting: int
    texgen: int
    lines: int
    depth_offs: int
    call_lists: int
    text: str  # what the frame drew with glutBitmapCharacter: the information line


def _read_line(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.readline()
    except OSError:
        return None


def _read_settled(path, tries=5):
    """The file's first line once two reads in a row agree (the last read after TRIES)."""
    line = _read_line(path)
    for _ in range(tries):
        again = _read_line(path)
        if again == line:
            break
        line = again
    return line


def parse_live(line) -> Optional[Live]:
    if line is None:
        return None
    fields = line.split()
    if len(fields) != 5:
        return None
    try:
        return Live(*(int(x) for x in fields))
    except ValueError:
        return None


def parse_frame(line) -> Optional[Frame]:
    if line is None or "|" not in line:
        return None
    facts, text = line.rstrip("\n").split("|", 1)
    fields = facts.split()
    if len(fields) != 6:
        return None
    try:
        numbers = [int(x) for x in fields]
    except ValueError:
        return None
    # The padding is spaces; the text's own ends with a glyph.
    return Frame(*numbers, text.rstrip(" "))


def read_live(path) -> Optional[Live]:
    return parse_live(_read_settled(path))


def read_frame(path) -> Optional[Frame]:
    return parse_frame(_read_settled(path))


def read_heap(path) -> Optional[int]:
    line = _read_settled(path)
    try:
        return int(line) if line is not None else None
    except ValueError:
        return None


def read_report(path):
    """The report's figures, name to integer; a line that is not "name integer" is left out."""
    figures = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.split()
            if len(fields) == 2:
                try:
                    figures[fields[0]] = int(fields[1])
                except ValueError:
                    pass
    return figures


def main(argv):
    """The shell's way in (scripts/drive.sh, tests/support/lib.sh): `live
    FILE`, `frame FILE`, `heap FILE` and `report NAME FILE` print what the
    readers above make of a file, so that ./run, the tests and the
    benchmark read glwatch's files one way."""
    if len(argv) == 3 and argv[1] == "live":
        got = read_live(argv[2])
        print(" ".join(str(x) for x in (got or Live(0, 0, 0, 0, 0))))
    elif len(argv) == 3 and argv[1] == "heap":
        got = read_heap(argv[2])
        print("" if got is None else got)
    elif len(argv) == 3 and argv[1] == "frame":
        got = read_frame(argv[2])
        if got is not None:
            print(" ".join(str(x) for x in got[:-1]) + "|" + got.text)
        else:
            print()
    elif len(argv) == 4 and argv[1] == "report":
        try:
            figures = read_report(argv[3])
        except OSError as e:
            print(f"glwatch.py: {argv[3]}: {e.strerror}", file=sys.stderr)
            return 1
        if argv[2] in figures:
            print(figures[argv[2]])
    else:
        print("usage: glwatch.py live FILE | frame FILE | heap FILE | report NAME FILE", file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
