// Packed luma/chroma from one whole-picture read.
#include "yuvimage.h"

#include <stdio.h>
#include <stdlib.h>

// BT.601 from R'G'B' in [0, 1] to 8-bit Y'CbCr, in single precision and
// summed in this order, so results agree bit for bit across builds.
static int YUVByte(float value)
{
    if (value < 0.0f)
        return 0;
    // The cast drops the fraction rather than rounding, and the cap keeps 255 from ever coming
    // out.
    return (int)(value > 254.0f ? 254.0f : value);
}

unsigned short* YUVFromRGBImage(const RGBImage* image)
{
    unsigned short* values = (unsigned short*)malloc((size_t)image->width * image->height * sizeof(unsigned short));
    if (values == nullptr) {
        fprintf(stderr, "Out of memory!\n");
        return nullptr;
    }
    const unsigned char* pixel = image->data;
    unsigned short* out = values;
    for (int y = 0; y < image->height; y++) {
        // The step is the component count, so a fourth component is skipped; rows must follow each
        // other without padding.
        for (int j = 0; j < image->width; j++, pixel += image->components) {
            float r = pixel[0] / 255.0f;
            float g = pixel[1] / 255.0f;
            float b = pixel[2] / 255.0f;
            float luma = ((r * 65.481f + g * 128.553f) + b * 24.966f) + 16.0f;
            float chroma;
            // Even columns carry Cb and odd ones Cr, each from its own pixel alone with no
            // averaging; a row of odd width ends with a Cb that has no Cr beside it. Luma goes in
            // the high byte: black gives 16 * 256 + 128 = 4224 in either column.
            if ((j & 1) == 0)
                chroma = ((r * -37.797f + g * -74.203f) + b * 112.0f) + 128.0f;
            else
                chroma = ((r * 112.0f + g * -93.786f) + b * -18.214f) + 128.0f;
            *out++ = (unsigned short)(YUVByte(luma) * 256 + YUVByte(chroma));
        }
    }
    return values;
}

static void FreeImage(RGBImage* image)
{
    free(image->data);
    free(image);
}

unsigned short* LoadYUVImage(const char* name, int* width, int* height)
{
    RGBImage* image = ReadRGBFile(name);
    if (image == nullptr)
        return nullptr;
    // Fewer than three components would make the conversion read beyond each pixel; width and
    // height stay unwritten on this path.
    if (image->components != 3 && image->components != 4) {
        fprintf(stderr, "Error in LoadYUVImage %d-component images not implemented\n", image->components);
        FreeImage(image);
        return nullptr;
    }
    *width = image->width;
    *height = image->height;
    // The image is freed whether or not this succeeds, and a null result still leaves width and
    // height set.
    unsigned short* values = YUVFromRGBImage(image);
    FreeImage(image);
    return values;
}
