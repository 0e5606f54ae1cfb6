// freeglut's own 8x13 bitmap font, read from its library: the glyphs the
// headless GLUT stand-in draws, and the ones the frame grabber lays out to
// say which pixels the information line must cover.
#ifndef TAVOLIN_BITMAPFONT_H
#define TAVOLIN_BITMAPFONT_H

// The part of freeglut's font record that its bitmap fonts share: each
// character is its width in pixels, then Height rows of one byte each,
// bottom row first, most significant bit leftmost.
struct FreeglutFont {
    const char* Name;
    int Quantity;
    int Height;
    const unsigned char** Characters;
    float XOrig, YOrig;
};

// freeglut's fgFontFixed8x13, checked for the layout above. Null when
// freeglut cannot be opened or its font is laid out otherwise, with the
// reason in why (of size bytes). The library stays open until each
// opening is matched by a CloseFreeglutFont.
const FreeglutFont* OpenFreeglutFont(char* why, int size);
void CloseFreeglutFont();

// The platform's half (bitmapfont_shared.cpp opens the shared library,
// bitmapfont_static.cpp takes the record linked in): the font record,
// unchecked, or null with the reason in why; and its release.
const FreeglutFont* FindFreeglutFont(char* why, int size);
void ReleaseFreeglutFont();

// Marks with 255 the pixels of mask (width x height bytes, bottom row first
// as GL reads) that glBitmap sets for text drawn from the raster position
// (x, y) in window pixels, as glutBitmapCharacter draws each character;
// the rest stays as it was. Characters freeglut has no glyph for draw
// nothing and do not move the raster position.
void MarkText(unsigned char* mask, int width, int height, const FreeglutFont* font, int x, int y, const char* text);

#endif
