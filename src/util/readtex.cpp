// The loaders on the SGI reader that speak GL: a mipmapped texture and a
// plain pixel buffer with its GL format, each from one whole-picture read.
// (The luma/chroma loader, which needs no GL, is yuvimage.cpp.)
#include "readtex.h"
#include "rawimage.h"

#include <GL/glu.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <type_traits>

// LoadYUVImage is declared with int for GLint, so that it needs no GL header.
static_assert(std::is_same<GLint, int>::value, "GLint is int");

// Frees the pixels before the record, since the pointer to them is kept in the record; image must
// not be null.
static void FreeImage(RGBImage* image)
{
    free(image->data);
    free(image);
}

// Needs a current GL context, and fills the texture bound to target. Width and height stay
// unwritten when the file is refused, but are stored even if the mipmap build then fails.
GLboolean LoadRGBMipmapsToTarget(const char* name, GLenum target, GLint internalFormat, GLint* width, GLint* height)
{
    RGBImage* image = ReadRGBFile(name);
    if (image == nullptr)
        return GL_FALSE;
    GLenum format;
    // The count is the file's own, not capped at four: a five-channel file has four bytes a pixel
    // in data but still says 5, and is refused below.
    if (image->components == 3) {
        format = GL_RGB;
    } else if (image->components == 4) {
        format = GL_RGBA;
    } else {
        fprintf(stderr, "Error in LoadRGBMipmaps %d-component images not implemented\n", image->components);
        FreeImage(image);
        return GL_FALSE;
    }
    // GLU may scale the picture to sizes GL accepts, so the width and height reported are the
    // file's, not necessarily the texture's. Zero means success.
    GLint error = gluBuild2DMipmaps(target, internalFormat, image->width, image->height, format, GL_UNSIGNED_BYTE,
                                    image->data);
    *width = image->width;
    *height = image->height;
    FreeImage(image);
    return error == 0 ? GL_TRUE : GL_FALSE;
}

GLboolean LoadRGBMipmaps(const char* name, GLint internalFormat)
{
    GLint width, height;
    return LoadRGBMipmapsToTarget(name, GL_TEXTURE_2D, internalFormat, &width, &height);
}

// The caller releases the result with free.
GLubyte* LoadRGBImage(const char* name, GLint* width, GLint* height, GLint* format)
{
    RGBImage* image = ReadRGBFile(name);
    if (image == nullptr)
        return nullptr;
    GLubyte* result = nullptr;
    if (image->components == 3 || image->components == 4) {
        *format = image->components == 3 ? GL_RGB : GL_RGBA;
        *width = image->width;
        *height = image->height;
        // Only the packed pixels are copied, not the reader's spare room: a 3 by 2 RGB picture
        // takes 18 bytes out of a 48-byte buffer.
        size_t bytes = (size_t)image->components * image->width * image->height;
        result = (GLubyte*)malloc(bytes);
        // Said as every other allocation the reader is refused; the
        // outputs are stored all the same.
        if (result != nullptr)
            memcpy(result, image->data, bytes);
        else
            fprintf(stderr, "Out of memory!\n");
    } else {
        fprintf(stderr, "Error in LoadRGBImage %d-component images not implemented\n", image->components);
    }
    FreeImage(image);
    return result;
}
