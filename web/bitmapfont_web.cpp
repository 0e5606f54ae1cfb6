// freeglut's font where there is no freeglut to read it from (the
// browser): the table fontgen wrote from the host's freeglut at build
// time, laid out as freeglut's record for harness/bitmapfont.cpp's checks.
#include "bitmapfont.h"
#include "glutfont.h"

static const unsigned char* Characters[256];
static FreeglutFont Font;

const FreeglutFont* FindFreeglutFont(char*, int)
{
    // A glyph of no width is one freeglut does not have.
    for (int c = 0; c < 256; c++) {
        const unsigned char* glyph = GlutFont8x13.Glyphs + c * GlutFont8x13.Stride;
        Characters[c] = glyph[0] != 0 ? glyph : nullptr;
    }
    Font = { GlutFont8x13.Name, 256, GlutFont8x13.Height, Characters,
             GlutFont8x13.XOrig, GlutFont8x13.YOrig };
    return &Font;
}

void ReleaseFreeglutFont()
{
}
