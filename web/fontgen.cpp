// Writes freeglut's own 8x13 font as a C table for the browser build, which
// has no freeglut to read it from: a host program, run by the build, that
// takes the glyphs from the host's libglut (harness/bitmapfont), so the
// page draws the very bits the desktop demo draws.
// usage: fontgen OUTPUT.c
#include <stdio.h>

#include "bitmapfont.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s OUTPUT.c\n", argv[0]);
        return 2;
    }
    char why[256];
    const FreeglutFont* font = OpenFreeglutFont(why, (int)sizeof why);
    if (font == nullptr) {
        fprintf(stderr, "%s: %s\n", argv[0], why);
        return 1;
    }
    FILE* out = fopen(argv[1], "w");
    if (out == nullptr) {
        perror(argv[1]);
        CloseFreeglutFont();
        return 1;
    }
    fprintf(out, "/* freeglut's %s, as the host's libglut holds it (web/fontgen.cpp). */\n", font->Name);
    fprintf(out, "#include \"glutfont.h\"\n\n");
    // Each glyph is its width and then the rows, bottom first; a missing
    // one is width 0 and no rows, which draws nothing and does not move.
    fprintf(out, "static const unsigned char Glyphs[256][%d] = {\n", 1 + font->Height);
    for (int c = 0; c < 256; c++) {
        const unsigned char* glyph = font->Characters[c];
        fprintf(out, "    { %d,", glyph != nullptr ? glyph[0] : 0);
        for (int row = 0; row < font->Height; row++)
            fprintf(out, " 0x%02x%s", glyph != nullptr ? glyph[1 + row] : 0, row + 1 < font->Height ? "," : "");
        fprintf(out, " },\n");
    }
    fprintf(out, "};\n\n");
    fprintf(out, "const struct GlutBitmapFont GlutFont8x13 = { \"%s\", %d, %.9ef, %.9ef, Glyphs[0], %d };\n",
            font->Name, font->Height, (double)font->XOrig, (double)font->YOrig, 1 + font->Height);
    CloseFreeglutFont();
    if (fclose(out) != 0) {
        perror(argv[1]);
        return 1;
    }
    return 0;
}
