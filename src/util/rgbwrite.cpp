// Writes SGI .rgb files. Run-length rows are written channel by channel in
// table order, after the two tables that say where each one lies.
#include "rgbwrite.h"
#include "files.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Turns interleaved 8-bit pixels into a planar image file: the size is checked, a fixed header
// goes out, then the rows of one channel after another, either as they are or packed. The packed
// path must know every row's offset and length before the first row is written, so it measures all
// rows and then emits them in the same order. Failures travel back as a WriteResult, and
// WriteRGBStream turns an I/O error into a single message.
static const int HeaderBytes = 512;
// A packet's count shares its byte with the literal flag 0x80, so seven bits are left for it.
static const int MaxPacket = 127;

// Shifts give the same byte order on any machine. Bits above the low 16 are dropped, which the
// callers' 65535 limit on sizes prevents.
static void PutBigEndian16(unsigned char* p, unsigned value)
{
    p[0] = (unsigned char)(value >> 8);
    p[1] = (unsigned char)value;
}

static void PutBigEndian32(unsigned char* p, uint32_t value)
{
    p[0] = (unsigned char)(value >> 24);
    p[1] = (unsigned char)(value >> 16);
    p[2] = (unsigned char)(value >> 8);
    p[3] = (unsigned char)value;
}

static bool WriteHeader(FILE* file, int width, int height, int components, bool runLength)
{
    unsigned char header[HeaderBytes];
    // Every header byte not set below goes into the file as zero.
    memset(header, 0, sizeof header);
    PutBigEndian16(header + 0, 474);
    header[2] = runLength ? 1 : 0;
    header[3] = 1;  // bytes per sample
    // A single channel is declared as a two-dimensional image, more channels as three-dimensional.
    PutBigEndian16(header + 4, components == 1 ? 2 : 3);
    PutBigEndian16(header + 6, (unsigned)width);
    PutBigEndian16(header + 8, (unsigned)height);
    PutBigEndian16(header + 10, (unsigned)components);
    PutBigEndian32(header + 12, 0);    // smallest sample
    PutBigEndian32(header + 16, 255);  // largest sample
    return fwrite(header, 1, sizeof header, file) == sizeof header;
}

// Samples of one channel of one row are stride bytes apart. Repeats of
// three or more become runs; anything shorter goes into literal packets,
// which costs at most one byte per 127 samples over the plain row.
static size_t EncodeRow(const unsigned char* src, int stride, int count, unsigned char* out)
{
    size_t used = 0;
    int i = 0;
    while (i < count) {
        int run = 1;
        // A longer repeat is split at 127: 300 equal samples give runs of 127, 127 and 46.
        while (i + run < count && run < MaxPacket && src[(i + run) * stride] == src[i * stride])
            run++;
        if (run >= 3) {
            out[used++] = (unsigned char)run;
            out[used++] = src[i * stride];
            i += run;
            continue;
        }
        int start = i;
        while (i < count && i - start < MaxPacket) {
            // Stops the literal where a run of three begins. The first sample can't stop it, since
            // the run test above would have taken it, so each packet holds at least one sample and
            // the loop advances.
            if (i + 2 < count && src[i * stride] == src[(i + 1) * stride] && src[i * stride] == src[(i + 2) * stride])
                break;
            i++;
        }
        out[used++] = (unsigned char)(0x80 | (i - start));
        for (int k = start; k < i; k++)
            out[used++] = src[k * stride];
    }
    // A zero count ends the row. The samples 5 5 5 7 8 become 3 5, 0x82 7 8, 0: six bytes.
    out[used++] = 0;
    return used;
}

// The writers below tell a failure they reported themselves from an I/O
// error, which the caller reports with the file's name.
enum WriteResult { Written, IoError, Reported };

// Every row is encoded twice: once to learn the tables, which come first
// in the file, and once to write it. The file is written front to back
// and never sought in, so it can go down a pipe.
static WriteResult WriteRunLength(FILE* file, const unsigned char* pixels, int width, int height, int components)
{
    size_t entries = (size_t)height * components;
    uint32_t* starts = (uint32_t*)malloc(entries * sizeof(uint32_t));
    uint32_t* sizes = (uint32_t*)malloc(entries * sizeof(uint32_t));
    // Worst case is all literals: 128 samples need two packet bytes and the terminator, 131 in
    // all, which is 128 + 1 + 2.
    unsigned char* packed = (unsigned char*)malloc((size_t)width + width / MaxPacket + 2);
    unsigned char* table = (unsigned char*)malloc(entries * 4);
    WriteResult result = Written;
    if (starts == nullptr || sizes == nullptr || packed == nullptr || table == nullptr) {
        fprintf(stderr, "Out of memory!\n");
        result = Reported;
    }

    // Rows start after the header and two tables of four bytes an entry. With height 2 and 3
    // channels there are 6 entries, so the first row lies at 512 + 48 = 560.
    uint64_t offset = (uint64_t)HeaderBytes + 8u * entries;
    size_t rowBytes = (size_t)width * components;
    for (int z = 0; result == Written && z < components; z++) {
        for (int y = 0; y < height; y++) {
            size_t used = EncodeRow(pixels + (size_t)y * rowBytes + z, components, width, packed);
            // The tables hold 32-bit values, so a larger offset could not be stored.
            if (offset + used > UINT32_MAX) {
                fprintf(stderr, "Run-length image would pass 4 GiB\n");
                result = Reported;
                // Leaves the row loop only; the channel loop ends on its own test of result.
                break;
            }
            // All rows of channel 0 come first, then those of channel 1: with height 2, row 1 of
            // channel 2 is entry 5.
            size_t i = (size_t)y + (size_t)z * height;
            starts[i] = (uint32_t)offset;
            sizes[i] = (uint32_t)used;
            offset += used;
        }
    }
    bool ok = result == Written;
    const uint32_t* tables[2] = {starts, sizes};
    // Both tables go through the one buffer, starts first, then sizes.
    for (int pass = 0; ok && pass < 2; pass++) {
        for (size_t i = 0; i < entries; i++)
            PutBigEndian32(table + 4 * i, tables[pass][i]);
        ok = fwrite(table, 4, entries, file) == entries;
    }
    // The loops must run in the order of the measuring pass, and EncodeRow must yield the same
    // bytes, or the offsets already written would be wrong.
    for (int z = 0; ok && z < components; z++) {
        for (int y = 0; ok && y < height; y++) {
            size_t used = EncodeRow(pixels + (size_t)y * rowBytes + z, components, width, packed);
            ok = fwrite(packed, 1, used, file) == used;
        }
    }
    // Also reached when an allocation failed; free accepts the null ones.
    free(starts);
    free(sizes);
    free(packed);
    free(table);
    if (!ok && result == Written)
        result = IoError;
    return result;
}

// Needs no tables, because every row takes exactly width bytes and its place follows from its
// channel and row number.
static WriteResult WritePlain(FILE* file, const unsigned char* pixels, int width, int height, int components)
{
    unsigned char* row = (unsigned char*)malloc((size_t)width);
    if (row == nullptr) {
        fprintf(stderr, "Out of memory!\n");
        return Reported;
    }
    bool ok = true;
    size_t rowBytes = (size_t)width * components;
    for (int z = 0; ok && z < components; z++) {
        for (int y = 0; ok && y < height; y++) {
            const unsigned char* src = pixels + (size_t)y * rowBytes + z;
            for (int k = 0; k < width; k++)
                row[k] = src[(size_t)k * components];
            ok = fwrite(row, 1, (size_t)width, file) == (size_t)width;
        }
    }
    free(row);
    return ok ? Written : IoError;
}

bool WriteRGBStream(FILE* file, const char* name, const unsigned char* pixels, int width, int height,
                    int components, bool runLength)
{
    // The header stores each size in 16 bits, hence 65535.
    if (width < 1 || width > 65535 || height < 1 || height > 65535 || components < 1 || components > 4) {
        fprintf(stderr, "%s: cannot write a %d by %d image of %d channels\n", name, width, height, components);
        return false;
    }
    WriteResult result = WriteHeader(file, width, height, components, runLength) ? Written : IoError;
    if (result == Written)
        result = runLength ? WriteRunLength(file, pixels, width, height, components)
                           : WritePlain(file, pixels, width, height, components);
    // Buffered bytes may fail only when they are pushed out, so success is not decided before the
    // flush.
    if (result == Written && fflush(file) != 0)
        result = IoError;
    if (ferror(file) && result == Written)
        result = IoError;
    if (result == IoError)
        perror(name);
    return result == Written;
}

bool WriteRGBFile(const char* name, const unsigned char* pixels, int width, int height, int components,
                  bool runLength)
{
    // Tested here as well, before the open, so that a refused size does not touch an existing file
    // of that name.
    if (width < 1 || width > 65535 || height < 1 || height > 65535 || components < 1 || components > 4) {
        fprintf(stderr, "%s: cannot write a %d by %d image of %d channels\n", name, width, height, components);
        return false;
    }
    FILE* file = FileOpen(name, "wb");
    if (file == nullptr) {
        perror(name);
        return false;
    }
    bool ok = WriteRGBStream(file, name, pixels, width, height, components, runLength);
    // The file is closed whatever the outcome, but a failing close is reported only if nothing was
    // reported before.
    if (fclose(file) != 0 && ok) {
        perror(name);
        ok = false;
    }
    return ok;
}
