// The SGI image reader underneath the loaders of readtex.h: the per-file
// reader state, row access, and the whole-file read into interleaved pixels.
// Everything here distrusts the file; each refusal is one line on stderr.
#ifndef TAVOLIN_RAWIMAGE_H
#define TAVOLIN_RAWIMAGE_H

#include <stdint.h>
#include <stdio.h>

// Reader state of one open file. Row buffers hold sizeX * 256 bytes each;
// rowA exists only when sizeZ is 4 or more, the tables only for a
// run-length file.
struct RawImage {
    uint16_t magic;
    uint16_t type;  // high byte 1: run-length encoded
    uint16_t dimension;
    uint16_t sizeX;
    uint16_t sizeY;
    uint16_t sizeZ;
    FILE* file;
    unsigned char* packedRow;
    unsigned char* rowR;
    unsigned char* rowG;
    unsigned char* rowB;
    unsigned char* rowA;
    uint32_t* rowStart;
    uint32_t* rowSize;
};

// Pixels interleaved, row 0 (the bottom row) first, min(sizeZ, 4) bytes a
// pixel; data has room for (width + 1) * (height + 1) * 4 bytes.
struct RGBImage {
    int width;
    int height;
    int components;
    unsigned char* data;
};

RawImage* RawImageOpen(const char* name);

// Fills dest (sizeX * 256 bytes of room) with row y of channel z. Returns
// false, with a message, when the row cannot be read or decoded.
bool RawImageGetRow(RawImage* raw, unsigned char* dest, int y, int z);

// Accepts a half-built record, or null.
void RawImageClose(RawImage* raw);

RGBImage* ReadRGBFile(const char* name);

#endif
