#include "readtex.h"
GLboolean LoadRGBMipmaps(const char*, GLint) { return GL_FALSE; }
GLboolean LoadRGBMipmapsToTarget(const char*, GLenum, GLint, GLint*, GLint*) { return GL_FALSE; }
GLubyte* LoadRGBImage(const char*, GLint*, GLint*, GLint*) { return nullptr; }
unsigned short* LoadYUVImage(const char*, GLint*, GLint*) { return nullptr; }
