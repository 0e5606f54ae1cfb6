/* The framebuffer the frames are read from: its precision, a 16-bit
 * (5-6-5) one simulated on the frames read back and on the bits GL
 * reports, and its size, as a window manager may fit a window to a small
 * screen. */
#include "glsim.h"

#include <GL/freeglut.h>

/* A 16-bit framebuffer: each channel stored in 5 or 6 bits, rounded to
 * the nearest (or truncated, which GL's dithering rule allows), and read
 * back as a 16-bit visual gives its bits, repeated to fill the byte. */
static int Framebuffer565(void)
{
    Parse();
    return On(S_Rgb565) || On(S_Rgb565Truncated);
}

unsigned char Stored(unsigned char v, int bits, int truncated)
{
    int top = (1 << bits) - 1;
    int k = truncated ? v * top / 255 : (v * top + 127) / 255;
    return (unsigned char)((k << (8 - bits)) | (k >> (2 * bits - 8)));
}

void glGetIntegerv(GLenum pname, GLint* v)
{
    REAL(GetIntegerv, void (*)(GLenum, GLint*))(pname, v);
    if (!Framebuffer565())
        return;
    if (pname == GL_RED_BITS || pname == GL_BLUE_BITS)
        *v = 5;
    else if (pname == GL_GREEN_BITS)
        *v = 6;
    else if (pname == GL_ALPHA_BITS)
        *v = 0;
}

void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels)
{
    Parse();
    if (!ReadAveraged(x, y, width, height, format, type, pixels))
        REAL(ReadPixels, void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*))(x, y, width, height,
                                                                                        format, type, pixels);
    if (!Framebuffer565() || type != GL_UNSIGNED_BYTE || (format != GL_RGB && format != GL_RGBA) || width <= 0 ||
        height <= 0 || pixels == NULL)
        return;
    GLint alignment = 4, length = 0;
    REAL(GetIntegerv, void (*)(GLenum, GLint*))(GL_PACK_ALIGNMENT, &alignment);
    REAL(GetIntegerv, void (*)(GLenum, GLint*))(GL_PACK_ROW_LENGTH, &length);
    int channels = format == GL_RGBA ? 4 : 3;
    size_t row = (size_t)(length > 0 ? length : width) * channels;
    if (alignment > 1)
        row = (row + alignment - 1) / alignment * alignment;
    static const int Bits[4] = { 5, 6, 5, 8 };
    int truncated = On(S_Rgb565Truncated);
    for (GLsizei j = 0; j < height; j++) {
        unsigned char* p = (unsigned char*)pixels + row * j;
        for (GLsizei i = 0; i < width; i++)
            for (int c = 0; c < channels; c++)
                if (c < 3)
                    p[i * channels + c] = Stored(p[i * channels + c], Bits[c], truncated);
                else
                    p[i * channels + c] = 255;  /* no alpha bits: alpha reads as one */
    }
    Changed[truncated ? S_Rgb565Truncated : S_Rgb565]++;
}

/* freeglut, called by name; the headless stand-in is linked into its
 * program, where no preload reaches. */
int glutGet(GLenum what)
{
    static int (*real)(GLenum);
    if (real == NULL)
        real = (int (*)(GLenum))dlsym(RTLD_NEXT, "glutGet");
    Parse();
    if (On(S_SmallWindow) && (what == GLUT_WINDOW_WIDTH || what == GLUT_WINDOW_HEIGHT)) {
        Changed[S_SmallWindow]++;
        return (int)(what == GLUT_WINDOW_WIDTH ? Given[S_SmallWindow].a : Given[S_SmallWindow].b);
    }
    return real(what);
}

