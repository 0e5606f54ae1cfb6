#!/usr/bin/python3
"""Reads the information line off a screenshot of the demo's window, glyph
by glyph, in freeglut's own 8x13 font (its fgFontFixed8x13, read from the
Linux libglut): the text whose glyphs cover exactly the white pixels of
each 8-pixel cell from the line's raster position, as glBitmap draws them,
up to four blank cells in a row. A cell that is no glyph reads "?". Prints the text, trailing blanks cut.
usage: infoline.py SCREENSHOT.png [X Y]   (the raster position, 10 10)"""
import ctypes
import sys

from PIL import Image


class Font(ctypes.Structure):
    # freeglut's SFG_Font, the part its bitmap fonts share.
    _fields_ = [("name", ctypes.c_char_p), ("quantity", ctypes.c_int), ("height", ctypes.c_int),
                ("characters", ctypes.POINTER(ctypes.POINTER(ctypes.c_ubyte))),
                ("xorig", ctypes.c_float), ("yorig", ctypes.c_float)]


def glyphs():
    """Each printable character's set pixels as a frozenset of (column,
    row from the bottom), and the font's height and origin."""
    library = None
    for name in ("libglut.so.3.12", "libglut.so.3"):
        try:
            library = ctypes.CDLL(name)
            break
        except OSError:
            pass
    if library is None:
        sys.exit("infoline.py: cannot open freeglut (libglut.so.3) for its 8x13 font")
    font = Font.in_dll(library, "fgFontFixed8x13")
    if font.quantity != 256 or b"-13-" not in (font.name or b""):
        sys.exit("infoline.py: freeglut's fgFontFixed8x13 is not the 8x13 font")
    table = {}
    for code in range(32, 127):
        glyph = font.characters[code]
        if not glyph:
            continue
        width = glyph[0]
        bits = frozenset((bit, row) for row in range(font.height) for bit in range(width)
                         if glyph[1 + row] & (0x80 >> bit))
        table.setdefault(bits, chr(code))
    return table, font.height, font.xorig, font.yorig


def main():
    path = sys.argv[1]
    x, y = (int(sys.argv[2]), int(sys.argv[3])) if len(sys.argv) > 3 else (10, 10)
    table, height, xorig, yorig = glyphs()
    picture = Image.open(path).convert("RGB")
    width, rows = picture.size
    pixels = picture.load()
    left0, bottom = int(x - xorig), int(y - yorig)
    text = []
    for cell in range((width - left0) // 8):
        left = left0 + 8 * cell
        bits = frozenset((bit, row) for row in range(height) for bit in range(8)
                         if 0 <= rows - 1 - (bottom + row) < rows
                         and min(pixels[left + bit, rows - 1 - (bottom + row)]) >= 250)
        text.append(table.get(bits, "?"))
        # The line's own blanks come two at a time; four end it.
        if "".join(text[-4:]) == "    ":
            break
    print("".join(text).rstrip(" "))


main()
