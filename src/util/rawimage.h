// The SGI image reader underneath the loaders of readtex.h: the per-file
// reader state, row access, and the whole-file read into interleaved pixels
// (rawimage.cpp).
// Everything here distrusts the file; each refusal is one line on stderr.
#ifndef TAVOLIN_RAWIMAGE_H
#define TAVOLIN_RAWIMAGE_H

#include <stdint.h>
#include <stdio.h>

// Reader state of one open file. Row buffers hold sizeX * 256 samples
// each (of 1 or 2 bytes, the low byte of type); rowA exists only when sizeZ
// is 4 or more, the tables only for a run-length file. The windows belong
// to RawImageGetPixelRow and exist once it has been called.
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
    unsigned char* window[4];  // stored bytes of one channel, read ahead
    uint64_t windowStart[4];
    uint32_t windowLength[4];
    uint32_t windowBytes;  // size of each window: RawImageWindowBytes at open
};

// Pixels interleaved, row 0 (the bottom row) first, min(sizeZ, 4) bytes a
// pixel (the high byte of a 16-bit sample); data has room for
// (width + 1) * (height + 1) * 4 bytes.
struct RGBImage {
    int width;
    int height;
    int components;
    unsigned char* data;
};

// Whole-image loads (ReadRGBFile and the loaders on it) refuse a picture
// of more pixel bytes than this: it holds the largest RGBA texture of a GL
// whose size limit is 16384.
static const uint64_t WholeImageLimit = (uint64_t)1 << 30;

// Stored bytes read ahead per channel by RawImageGetPixelRow, taken by each
// file when it is opened. Tests lower it to walk many windows with a
// picture of a few hundred kilobytes.
extern uint32_t RawImageWindowBytes;

// Opens the file named and no other; a file that cannot be opened is the
// perror line for the name.
RawImage* RawImageOpenExact(const char* name);
// RawImageOpenExact, except that when the file named cannot be opened and
// the name has a directory part, the same last name in the current
// directory is opened instead (the perror line, when neither opens, names
// the name as given). The demo's image is loaded through this.
RawImage* RawImageOpen(const char* name);
// The same on a stream already open for reading ("rb") and standing at
// its start; the record takes the stream, which is closed on a refusal.
RawImage* RawImageOpenStream(FILE* file);

// Bytes of one sample: 1, or 2 for big-endian 16-bit samples.
int RawImageBytesPerChannel(const RawImage* raw);

// Fills dest (sizeX * 256 samples of room) with row y of channel z, each
// sample as the file stores it (16-bit ones big-endian). Returns false,
// with a message, when the row cannot be read or decoded.
bool RawImageGetRow(RawImage* raw, unsigned char* dest, int y, int z);

// Fills dest with row y of the picture, min(sizeZ, 4) samples a pixel,
// sizeX * min(sizeZ, 4) * RawImageBytesPerChannel bytes, samples as
// stored. Reads ahead a window of each channel's stored bytes, so a walk
// over the rows in either direction costs few reads; the channel rows are
// its scratch. Returns false, with a message, as RawImageGetRow does.
bool RawImageGetPixelRow(RawImage* raw, unsigned char* dest, int y);

// Accepts a half-built record, or null.
void RawImageClose(RawImage* raw);

// RawImageOpen, then RawImageReadAll; "File not found" follows every
// failure of the open.
RGBImage* ReadRGBFile(const char* name);
// Every row of an open file as one interleaved RGBImage (newly allocated,
// data too); raw is closed whatever the outcome.
RGBImage* RawImageReadAll(RawImage* raw);

#endif
