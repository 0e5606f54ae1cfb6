// The page's bitmap font: freeglut's 8x13 glyphs, as fontgen wrote them
// from the host's freeglut at build time.
#ifndef TAVOLIN_WEB_GLUTFONT_H
#define TAVOLIN_WEB_GLUTFONT_H

#ifdef __cplusplus
extern "C" {
#endif

// Glyph c is Glyphs[c * Stride]: its width in pixels (0: none), then
// Height rows of one byte each, bottom row first, most significant bit
// leftmost, as glBitmap takes them with an unpack alignment of 1.
struct GlutBitmapFont {
    const char* Name;  // freeglut's, an X font name
    int Height;
    float XOrig, YOrig;
    const unsigned char* Glyphs;
    int Stride;
};

extern const struct GlutBitmapFont GlutFont8x13;

#ifdef __cplusplus
}
#endif

#endif
