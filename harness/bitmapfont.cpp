// freeglut's 8x13 font, and where its glyphs land (bitmapfont.h).
#include "bitmapfont.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

// One finding of the font for every user of it: the headless stand-in and
// the grabber each open and close it.
static const FreeglutFont* Font = nullptr;
static int Users = 0;

const FreeglutFont* OpenFreeglutFont(char* why, int size)
{
    if (Users > 0) {
        Users++;
        return Font;
    }
    const FreeglutFont* font = FindFreeglutFont(why, size);
    if (font == nullptr)
        return nullptr;
    const char* wrong = nullptr;
    if (font->Name == nullptr || strstr(font->Name, "-fixed-") == nullptr || strstr(font->Name, "-13-") == nullptr)
        wrong = "its fgFontFixed8x13 is not named as a fixed 13-pixel font";
    else if (font->Quantity != 256)
        wrong = "its fgFontFixed8x13 does not hold 256 characters";
    else if (font->Height < 13 || font->Height > 16)
        wrong = "its fgFontFixed8x13 is not 13 to 16 rows high";
    else if (!(fabsf(font->XOrig) <= 8.0f && fabsf(font->YOrig) <= 8.0f))
        wrong = "its fgFontFixed8x13 has no sensible origin";
    else if (font->Characters == nullptr)
        wrong = "its fgFontFixed8x13 has no characters";
    for (int c = 1; c < 256 && wrong == nullptr; c++)
        if (font->Characters[c] != nullptr && font->Characters[c][0] > 8)
            wrong = "a character of its fgFontFixed8x13 is wider than 8 pixels";
    if (wrong != nullptr) {
        snprintf(why, (size_t)size, "freeglut's 8x13 font is not laid out as expected: %s", wrong);
        ReleaseFreeglutFont();
        return nullptr;
    }
    Font = font;
    Users = 1;
    return font;
}

void CloseFreeglutFont()
{
    if (Users == 0 || --Users > 0)
        return;
    ReleaseFreeglutFont();
    Font = nullptr;
}

void MarkText(unsigned char* mask, int width, int height, const FreeglutFont* font, int x, int y, const char* text)
{
    // A bitmap's lower-left corner is the raster position less its
    // origin, rounded down; the raster position moves on by the width.
    float rx = (float)x, ry = (float)y;
    for (const unsigned char* c = (const unsigned char*)text; *c != '\0'; c++) {
        const unsigned char* glyph = font->Characters[*c];
        if (glyph == nullptr)
            continue;
        int left = (int)floorf(rx - font->XOrig), bottom = (int)floorf(ry - font->YOrig);
        for (int row = 0; row < font->Height; row++)
            for (int bit = 0; bit < glyph[0]; bit++) {
                int px = left + bit, py = bottom + row;
                if ((glyph[1 + row] & (0x80 >> bit)) != 0 && px >= 0 && px < width && py >= 0 && py < height)
                    mask[(size_t)py * width + px] = 255;
            }
        rx += (float)glyph[0];
    }
}
