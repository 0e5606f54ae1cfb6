// libFuzzer target for the SGI reader: each input becomes the whole file
// (the reader opens by name, so it lives in a memfd reached through
// /proc/self/fd) and goes through both loaders that need no GL context,
// the row-of-pixels read that rgbtool decode streams through, and the
// stream rgbtool yuv hands the reader. Run it with -close_fd_mask=2: the
// reader's refusals come by the million.
#include "rawimage.h"
#include "readtex.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

static int InputFd = -1;
static char InputName[64];

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InputFd = memfd_create("sgi-input", 0);
    if (InputFd < 0) {
        perror("memfd_create");
        abort();
    }
    snprintf(InputName, sizeof InputName, "/proc/self/fd/%d", InputFd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (ftruncate(InputFd, 0) != 0 || pwrite(InputFd, data, size, 0) != (ssize_t)size)
        abort();
    GLint width, height, format;
    GLubyte* pixels = LoadRGBImage(InputName, &width, &height, &format);
    if (pixels != nullptr) {
        // Touch every byte the loader promised, so a short buffer shows.
        volatile unsigned sum = 0;
        size_t n = (size_t)width * height * (format == GL_RGBA ? 4 : 3);
        for (size_t i = 0; i < n; i++)
            sum += pixels[i];
        free(pixels);
    }
    unsigned short* yuv = LoadYUVImage(InputName, &width, &height);
    free(yuv);

    // Top row first, as rgbtool decode reads; shared rows can declare any
    // height, so the walk stops after a few megabytes.
    RawImage* raw = RawImageOpen(InputName);
    if (raw != nullptr) {
        int channels = raw->sizeZ < 4 ? raw->sizeZ : 4;
        size_t rowBytes = (size_t)raw->sizeX * channels * RawImageBytesPerChannel(raw);
        unsigned char* row = (unsigned char*)malloc(rowBytes);
        size_t budget = 4u << 20;
        for (int y = raw->sizeY - 1; row != nullptr && y >= 0 && budget >= rowBytes; y--, budget -= rowBytes) {
            if (!RawImageGetPixelRow(raw, row, y))
                break;
        }
        free(row);
        RawImageClose(raw);
    }

    // rgbtool yuv's road: a stream of its own handed to the reader, the
    // whole picture, then the conversion.
    FILE* file = fopen(InputName, "rb");
    RawImage* streamed = file != nullptr ? RawImageOpenStream(file) : nullptr;
    if (streamed != nullptr && streamed->sizeZ != 3 && streamed->sizeZ != 4) {
        RawImageClose(streamed);
    } else if (streamed != nullptr) {
        RGBImage* image = RawImageReadAll(streamed);
        if (image != nullptr) {
            free(YUVFromRGBImage(image));
            free(image->data);
            free(image);
        }
    }
    return 0;
}
