// SGI .rgb image reader: mipmapped textures, plain pixel buffers and packed
// luma/chroma from one file. (Placeholder: the reader lands next.)
#ifndef TAVOLIN_READTEX_H
#define TAVOLIN_READTEX_H

#include <glad/gl.h>

GLboolean LoadRGBMipmaps(const char* name, GLint internalFormat);
GLboolean LoadRGBMipmapsToTarget(const char* name, GLenum target, GLint internalFormat, GLint* width, GLint* height);
GLubyte* LoadRGBImage(const char* name, GLint* width, GLint* height, GLint* format);
unsigned short* LoadYUVImage(const char* name, GLint* width, GLint* height);

#endif
