// Loaders for SGI .rgb image files: a mipmapped texture, a plain pixel
// buffer, or packed luma/chroma (yuvimage.h, which needs no GL and is
// part of the GL-free sgiimage library). Only the mipmap loaders need a
// current GL context; failures are reported on stderr and return null or
// false.
#ifndef TAVOLIN_READTEX_H
#define TAVOLIN_READTEX_H

#include <glad/gl.h>

#include "yuvimage.h"

// Both build the chain into the texture object bound to the target, and
// leave the pixel unpack state as the caller set it.
GLboolean LoadRGBMipmaps(const char* name, GLint internalFormat);
GLboolean LoadRGBMipmapsToTarget(const char* name, GLenum target, GLint internalFormat, GLint* width, GLint* height);

// The results are newly allocated and belong to the caller (free()). Rows
// come in file order, the bottom row of the picture first.
GLubyte* LoadRGBImage(const char* name, GLint* width, GLint* height, GLint* format);

#endif
