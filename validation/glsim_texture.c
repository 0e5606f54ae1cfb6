/* Textures: the reflection image's texels a few levels off, stored at 5
 * bits a channel, or sampled with a level-of-detail bias, as GLs of other
 * texture precision or mipmap choice would; and the image upside down, a
 * fault. The demo hands its image to gluBuild2DMipmaps, called by name. */
#include "glsim.h"

#include <string.h>

/* The texture's precision as the GL chose it for the image of 5 bits a
 * channel (texture-5bit). */
void glGetTexLevelParameteriv(GLenum target, GLint level, GLenum pname, GLint* v)
{
    REAL(GetTexLevelParameteriv, void (*)(GLenum, GLint, GLenum, GLint*))(target, level, pname, v);
    Parse();
    if (On(S_Texture5) && (pname == GL_TEXTURE_RED_SIZE || pname == GL_TEXTURE_GREEN_SIZE ||
                           pname == GL_TEXTURE_BLUE_SIZE || pname == GL_TEXTURE_ALPHA_SIZE) && *v > 5)
        *v = 5;
}

static void SetLodBias(void)
{
    if (!On(S_LodBias))
        return;
    REAL(TexEnvf, void (*)(GLenum, GLenum, GLfloat))(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS,
                                                     (GLfloat)Given[S_LodBias].a);
    Changed[S_LodBias]++;
}

GLint gluBuild2DMipmaps(GLenum target, GLint internalFormat, GLsizei width, GLsizei height, GLenum format,
                        GLenum type, const void* data)
{
    static GLint (*real)(GLenum, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*);
    if (real == NULL)
        real = (GLint(*)(GLenum, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*))dlsym(RTLD_NEXT,
                                                                                           "gluBuild2DMipmaps");
    Parse();
    int channels = format == GL_RGBA ? 4 : format == GL_RGB ? 3 : format == GL_LUMINANCE_ALPHA ? 2 : 1;
    if ((!On(S_FaultFlip) && !Given[S_Texels].n && !On(S_Texture5)) || type != GL_UNSIGNED_BYTE || width <= 0 ||
        height <= 0) {
        GLint status = real(target, internalFormat, width, height, format, type, data);
        SetLodBias();
        return status;
    }
    /* The reader hands rows packed at the default unpack alignment of 4. */
    size_t row = ((size_t)width * channels + 3) & ~(size_t)3;
    unsigned char* copy = malloc(row * height);
    if (copy == NULL)
        return GLU_OUT_OF_MEMORY;
    const unsigned char* in = data;
    for (GLsizei y = 0; y < height; y++) {
        const unsigned char* from = in + row * (On(S_FaultFlip) ? height - 1 - y : y);
        unsigned char* to = copy + row * y;
        memcpy(to, from, row);
        if (Given[S_Texels].n)
            for (GLsizei x = 0; x < width; x++)
                for (int c = 0; c < channels; c++) {
                    int v = to[x * channels + c] + ((x + y) % 2 ? Given[S_Texels].n : -Given[S_Texels].n);
                    to[x * channels + c] = (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : v);
                }
        if (On(S_Texture5))
            for (GLsizei x = 0; x < width * channels; x++)
                to[x] = Stored(to[x], 5, 0);
    }
    GLint status = real(target, internalFormat, width, height, format, type, copy);
    free(copy);
    if (On(S_FaultFlip))
        Changed[S_FaultFlip]++;
    if (Given[S_Texels].n)
        Changed[S_Texels]++;
    if (On(S_Texture5))
        Changed[S_Texture5]++;
    SetLodBias();
    return status;
}

