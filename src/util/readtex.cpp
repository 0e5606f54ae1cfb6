// The loaders on the SGI reader: a mipmapped texture, a plain pixel buffer,
// or packed luma/chroma, each from one whole-picture read.
#include "readtex.h"
#include "rawimage.h"

#include <GL/glu.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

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

// BT.601 from R'G'B' in [0, 1] to 8-bit Y'CbCr, in single precision and
// summed in this order, so results agree bit for bit across builds.
static int YUVByte(float value)
{
    if (value < 0.0f)
        return 0;
    // The cast drops the fraction, so 90.203 gives 90, and 255 is never returned.
    return (int)(value > 254.0f ? 254.0f : value);
}

// Gives one 16-bit value a pixel, luma in the high byte, in a block the caller frees; a fourth
// channel is skipped.
unsigned short* LoadYUVImage(const char* name, GLint* width, GLint* height)
{
    RGBImage* image = ReadRGBFile(name);
    if (image == nullptr)
        return nullptr;
    if (image->components != 3 && image->components != 4) {
        fprintf(stderr, "Error in LoadYUVImage %d-component images not implemented\n", image->components);
        FreeImage(image);
        return nullptr;
    }
    *width = image->width;
    *height = image->height;
    unsigned short* values = (unsigned short*)malloc((size_t)image->width * image->height * sizeof(unsigned short));
    if (values == nullptr) {
        fprintf(stderr, "Out of memory!\n");
        FreeImage(image);
        return nullptr;
    }
    const unsigned char* pixel = image->data;
    unsigned short* out = values;
    for (int y = 0; y < image->height; y++) {
        for (int j = 0; j < image->width; j++, pixel += image->components) {
            float r = pixel[0] / 255.0f;
            float g = pixel[1] / 255.0f;
            float b = pixel[2] / 255.0f;
            float luma = ((r * 65.481f + g * 128.553f) + b * 24.966f) + 16.0f;
            float chroma;
            // Even columns carry Cb and odd ones Cr, each from its own pixel without averaging.
            // Pure red has luma 81, so it gives 81 * 256 + 90 = 20826 in an even column and 81 *
            // 256 + 240 = 20976 in an odd one.
            if ((j & 1) == 0)
                chroma = ((r * -37.797f + g * -74.203f) + b * 112.0f) + 128.0f;
            else
                chroma = ((r * 112.0f + g * -93.786f) + b * -18.214f) + 128.0f;
            *out++ = (unsigned short)(YUVByte(luma) * 256 + YUVByte(chroma));
        }
    }
    FreeImage(image);
    return values;
}
