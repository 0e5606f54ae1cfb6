/* The information line's text faults: its glyphs mirrored, moved right,
 * or replaced by another character's. freeglut's glutBitmapCharacter hands
 * glBitmap a pointer into its 8x13 font, so the font's own table says
 * which character a glyph is, and gives the glyphs drawn in its place. */
#include "glsim.h"

#include <string.h>

/* Read in place through the pointer dlsym gives, so the order and types of these fields must match
   freeglut's own record. */
struct FreeglutFont {
    const char* name;
    int quantity;
    int height;
    /* Each entry points at a glyph's width byte, with its rows following; a null entry is skipped
       by the code below. */
    const GLubyte** characters;
    float xorig, yorig;
};
static void* FontLibrary;
static const struct FreeglutFont* Font;

static const struct FreeglutFont* OpenFont(void)
{
    if (Font != NULL)
        return Font;
    static const char* const Libraries[] = { "libglut.so.3.12", "libglut.so.3" };
    for (size_t i = 0; i < sizeof Libraries / sizeof Libraries[0] && FontLibrary == NULL; i++)
        FontLibrary = dlopen(Libraries[i], RTLD_NOW | RTLD_LOCAL);
    if (FontLibrary != NULL)
        Font = (const struct FreeglutFont*)dlsym(FontLibrary, "fgFontFixed8x13");
    /* The 256 entries are what let CharacterOf and Glyph index the table by any unsigned char
       without a bounds check. */
    if (Font == NULL || Font->quantity != 256 || Font->characters == NULL) {
        fprintf(stderr, "glsim: the text faults need freeglut's fgFontFixed8x13\n");
        exit(2);
    }
    return Font;
}

__attribute__((destructor)) static void CloseFont(void)
{
    if (FontLibrary != NULL)
        dlclose(FontLibrary);
    /* Cleared so that a later OpenFont would load the library again instead of following pointers
       into an unloaded one. */
    FontLibrary = NULL;
    Font = NULL;
}

static int CharacterOf(const GLubyte* bitmap)
{
    const struct FreeglutFont* font = OpenFont();
    /* Matches by address, not by content: the bitmap passed is one byte past the width. Starting
       at 1 leaves 0 free to mean no character. */
    for (int c = 1; c < 256; c++)
        if (font->characters[c] != NULL && font->characters[c] + 1 == bitmap)
            return c;
    return 0;
}

typedef void (*BitmapProc)(GLsizei, GLsizei, GLfloat, GLfloat, GLfloat, GLfloat, const GLubyte*);

static void Glyph(int c, GLfloat xorig, GLfloat yorig)
{
    const GLubyte* glyph = OpenFont()->characters[c];
    /* Goes straight to the real glBitmap, so a substituted glyph is never itself mirrored or
       replaced. It advances by its own width, so several in a row form a word. */
    if (glyph != NULL)
        REAL(Bitmap, BitmapProc)(glyph[0], OpenFont()->height, xorig, yorig, (GLfloat)glyph[0], 0.0f, glyph + 1);
}

void glBitmap(GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig, GLfloat xmove, GLfloat ymove,
              const GLubyte* bitmap)
{
    /* Glyphs of "Display Lists" still to leave out after "Immediate mode"
     * was drawn in their place. */
    static int skipping;
    Parse();
    /* The font is opened only for the faults that must recognise a character; mirroring works from
       the bitmap alone. */
    int c = (On(S_FaultFps) || On(S_FaultModeName)) && bitmap != NULL ? CharacterOf(bitmap) : 0;
    if (skipping > 0) {
        skipping--;
        return;
    }
    if (On(S_FaultModeName) && c == 'D') {
        for (const char* name = "Immediate mode"; *name != '\0'; name++)
            Glyph((unsigned char)*name, xorig, yorig);
        /* The D was replaced in this call, so the next 12 calls are dropped, whatever they would
           draw. */
        skipping = (int)strlen("isplay Lists");
        Changed[S_FaultModeName]++;
        return;
    }
    if (On(S_FaultFps) && (c == 'F' || c == 'P' || c == 'S')) {
        /* For example 'F' becomes 70 - 65 + 97 = 102, 'f'. */
        Glyph(c - 'A' + 'a', xorig, yorig);
        Changed[S_FaultFps]++;
        return;
    }
    /* A width up to 8 keeps each row in one byte, and 64 rows is all the buffer holds. */
    if (On(S_FaultMirror) && width > 0 && width <= 8 && height > 0 && height <= 64 && bitmap != NULL) {
        /* One byte a row, as freeglut's glyphs come (unpack alignment 1). */
        GLubyte mirrored[64];
        for (GLsizei row = 0; row < height; row++) {
            GLubyte m = 0;
            /* Reverses within the width, not the byte: at width 5, bit 0 (0x80) lands on 0x08,
               keeping the glyph at its left edge. */
            for (int bit = 0; bit < width; bit++)
                if (bitmap[row] & (0x80 >> bit))
                    m |= (GLubyte)(0x80 >> (width - 1 - bit));
            mirrored[row] = m;
        }
        REAL(Bitmap, BitmapProc)(width, height, xorig, yorig, xmove, ymove, mirrored);
        Changed[S_FaultMirror]++;
        return;
    }
    REAL(Bitmap, BitmapProc)(width, height, xorig, yorig, xmove, ymove, bitmap);
}

void glWindowPos2i(GLint x, GLint y)
{
    Parse();
    if (Given[S_FaultTextRight].n) {
        x += Given[S_FaultTextRight].n;
        Changed[S_FaultTextRight]++;
    }
    REAL(WindowPos2i, void (*)(GLint, GLint))(x, y);
}

/* Shifts as glWindowPos2i does, but passes on to the ARB entry point, so text is moved once under
   either name. */
void glWindowPos2iARB(GLint x, GLint y)
{
    Parse();
    if (Given[S_FaultTextRight].n) {
        x += Given[S_FaultTextRight].n;
        Changed[S_FaultTextRight]++;
    }
    REAL(WindowPos2iARB, void (*)(GLint, GLint))(x, y);
}

