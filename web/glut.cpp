// The calls of the page's GLUT that live beside GL rather than beside the
// page (glut.js holds the rest): the window's start and end, which start
// and stop the fixed-function layer on the canvas's WebGL context; the
// entry points, which are the layer's; and the bitmap text, which draws
// freeglut's glyphs through the layer's glBitmap as freeglut does
// through GL's.
#include <stdio.h>
#include <stdlib.h>

#include <emscripten/html5_webgl.h>

#include <glad/gl.h>
#include <GL/freeglut.h>

#include "fixedgl.h"
#include "glutfont.h"

// glut.js: the canvas's context made current (0: none, said on stderr),
// and let go; the canvas's size in pixels; each character drawn, and the
// frame's end, for the frame's count and text.
extern "C" {
int glutOpenCanvas(const char* title);
void glutCloseCanvas();
int glutCanvasWidth();
int glutCanvasHeight();
void glutDrewCharacter(int character);
void glutFrameDone();
}

static int Window = 0;

static FixedGLProc WebGLProc(const char* name)
{
    return (FixedGLProc)emscripten_webgl1_get_proc_address(name);
}

// As freeglut, a window that cannot be made ends the program with a word.
int glutCreateWindow(const char* title)
{
    if (Window != 0 || glutOpenCanvas(title) == 0)
        exit(1);
    char why[256] = "";
    if (!FixedGLStart(WebGLProc, glutCanvasWidth(), glutCanvasHeight(), why, (int)sizeof why)) {
        fprintf(stderr, "freeglut (engine): this browser's WebGL cannot carry GL 1.1: %s\n", why);
        glutCloseCanvas();
        exit(1);
    }
    Window = 1;
    return Window;
}

// Here rather than in glut.js so that a program can wrap it at the link
// (the frame harness reads each frame at its swap).
void glutSwapBuffers()
{
    // The layer draws immediate mode's primitives at the next change of
    // state: what it has gathered goes into the frame before the page shows
    // it, as a driver's swap flushes its commands.
    if (Window != 0)
        ((void (*)())FixedGLProcAddress("glFlush"))();
    glutFrameDone();
}

void glutDestroyWindow(int window)
{
    if (window != Window || Window == 0)
        return;
    FixedGLStop();
    glutCloseCanvas();
    Window = 0;
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// The sanitized page's word to LeakSanitizer: Emscripten's WebGL keeps
// each string glGetString gave out in a table of its own, in JavaScript,
// where the leak checker cannot see that it is still held. Here, in a
// file every program on the page links, since nothing calls it.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:emscripten_glGetString\n";
}

// Its list of the suppressions used would bury the program's last line.
extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}
#endif
#endif

// The address the demo passes as GLUT_BITMAP_8_BY_13.
void* glutBitmap8By13 = nullptr;

GLUTproc glutGetProcAddress(const char* procName)
{
    return (GLUTproc)FixedGLProcAddress(procName);
}

static struct {
    bool Looked = false;
    PFNGLBITMAPPROC Bitmap = nullptr;
    PFNGLPIXELSTOREIPROC PixelStorei = nullptr;
    PFNGLGETINTEGERVPROC GetIntegerv = nullptr;
} Text;

static bool FindTextCalls()
{
    if (!Text.Looked) {
        Text.Looked = true;
        Text.Bitmap = (PFNGLBITMAPPROC)FixedGLProcAddress("glBitmap");
        Text.PixelStorei = (PFNGLPIXELSTOREIPROC)FixedGLProcAddress("glPixelStorei");
        Text.GetIntegerv = (PFNGLGETINTEGERVPROC)FixedGLProcAddress("glGetIntegerv");
        if (Text.Bitmap == nullptr || Text.PixelStorei == nullptr || Text.GetIntegerv == nullptr)
            fprintf(stderr, "GLUT: the GL layer has no glBitmap, glPixelStorei or glGetIntegerv: no bitmap text\n");
    }
    return Text.Bitmap != nullptr && Text.PixelStorei != nullptr && Text.GetIntegerv != nullptr;
}

// freeglut's rows are whole bytes, so the unpack alignment is 1 while a
// glyph is drawn, and the program's own is back after it.
void glutBitmapCharacter(void* font, int character)
{
    if (font != GLUT_BITMAP_8_BY_13) {
        static bool told = false;
        if (!told)
            fprintf(stderr, "GLUT: only GLUT_BITMAP_8_BY_13 is drawn on this page\n");
        told = true;
        return;
    }
    if (character < 1 || character > 255 || !FindTextCalls())
        return;
    const unsigned char* glyph = GlutFont8x13.Glyphs + character * GlutFont8x13.Stride;
    if (glyph[0] == 0)
        return;
    GLint alignment = 4;
    Text.GetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    Text.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    Text.Bitmap(glyph[0], GlutFont8x13.Height, GlutFont8x13.XOrig, GlutFont8x13.YOrig, (GLfloat)glyph[0], 0.0f,
                glyph + 1);
    Text.PixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glutDrewCharacter(character);
}

int glutBitmapWidth(void* font, int character)
{
    if (font != GLUT_BITMAP_8_BY_13 || character < 1 || character > 255)
        return 0;
    return GlutFont8x13.Glyphs[character * GlutFont8x13.Stride];
}
