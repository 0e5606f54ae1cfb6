// The loader of packed luma/chroma values from SGI .rgb files, the one of
// the loaders of readtex.h that needs no GL: rgbtool's yuv command uses it
// without linking GL. readtex.h declares it among the others.
#ifndef TAVOLIN_YUVIMAGE_H
#define TAVOLIN_YUVIMAGE_H

#include "rawimage.h"

// Width by height 16-bit values, rows in file order, newly allocated (the
// caller frees it); null on failure, with a message. The sizes are GL
// integers (GLint, which is int).
unsigned short* LoadYUVImage(const char* name, int* width, int* height);

// The conversion alone, of an image of 3 or 4 components.
unsigned short* YUVFromRGBImage(const RGBImage* image);

#endif
