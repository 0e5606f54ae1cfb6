// SGI .rgb reader: the file's header and row tables, rows of one channel or
// of interleaved pixels, and the whole picture at once. Files come from
// outside, so every size, table entry and packet is checked against the
// file and the buffers before it is used; a refusal is one line on stderr,
// then null or false.
#include "rawimage.h"
#include "files.h"

#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const long HeaderBytes = 512;
static const uint32_t RowRoomFactor = 256;  // row buffers hold sizeX * 256 samples
// A few dozen rows of a large picture, small enough to stay in the cache.
uint32_t RawImageWindowBytes = 256 * 1024;

static uint16_t BigEndian16(const unsigned char* p)
{
    return (uint16_t)((p[0] << 8) | p[1]);
}

static uint32_t BigEndian32(const unsigned char* p)
{
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | (uint32_t)p[3];
}

static bool IsRunLength(const RawImage* raw)
{
    return (raw->type >> 8) == 1;
}

int RawImageBytesPerChannel(const RawImage* raw)
{
    return raw->type & 0xFF;
}

// Room of each row buffer, in bytes.
static uint32_t RowRoom(const RawImage* raw)
{
    return (uint32_t)raw->sizeX * RowRoomFactor * (uint32_t)RawImageBytesPerChannel(raw);
}

// Channels the reader fills: those the file has, but never more than four.
static int ChannelsRead(const RawImage* raw)
{
    return raw->sizeZ < 4 ? raw->sizeZ : 4;
}

// All rows of channel 0 first, then all rows of channel 1, and so on: the
// order of the row tables and of a plain file's planes.
static size_t RowIndex(const RawImage* raw, int y, int z)
{
    return (size_t)y + (size_t)z * raw->sizeY;
}

// A stored row longer than the row buffers could not be decoded from them.
static bool StoredRowFitsBuffers(const RawImage* raw, int y, int z)
{
    if (raw->rowSize[RowIndex(raw, y, z)] <= RowRoom(raw))
        return true;
    fprintf(stderr, "Stored row %d of channel %d is longer than %u bytes\n", y, z, RowRoom(raw));
    return false;
}

// Allocation sizes are worked out in 64 bits (sizeY * sizeZ * 4 alone can
// pass 2^32); null when the result would not fit a size_t.
static void* AllocateBytes(uint64_t bytes)
{
    if (bytes > (uint64_t)SIZE_MAX)
        return nullptr;
    return malloc(bytes == 0 ? 1 : (size_t)bytes);
}

// The names tried in turn: the one given and, when there is one, a
// second; a refusal names the first, as it was given.
static FILE* OpenImageFile(const char* name, const char* elsewhere)
{
    FILE* file = FileOpen(name, "rb");
    if (file == nullptr && elsewhere != nullptr)
        file = FileOpen(elsewhere, "rb");
    if (file == nullptr)
        perror(name);
    return file;
}

// Refuses, before anything large is allocated, a file too short for what
// its header declares: the planes of a plain file, the two row tables of a
// run-length one (whose rows may be shared or short, so only the tables
// bound it).
static bool FileHoldsDeclaredSize(const RawImage* raw, long length)
{
    uint64_t need;
    if (IsRunLength(raw))
        need = (uint64_t)HeaderBytes + 2u * 4u * (uint64_t)raw->sizeY * raw->sizeZ;
    else
        need = (uint64_t)HeaderBytes +
               (uint64_t)raw->sizeX * raw->sizeY * (uint64_t)ChannelsRead(raw) * RawImageBytesPerChannel(raw);
    if (need <= (uint64_t)length)
        return true;
    if (IsRunLength(raw))
        fprintf(stderr, "Image file of %ld bytes cannot hold the row tables of %u rows in %u channels\n",
                length, raw->sizeY, raw->sizeZ);
    else
        fprintf(stderr, "Image file of %ld bytes cannot hold %u by %u pixels in %u channels\n",
                length, raw->sizeX, raw->sizeY, (unsigned)ChannelsRead(raw));
    return false;
}

// A plain file's rows are sought by stdio at a long's offset, and the
// length check above bounds only the channels the reader fills: with a
// 32-bit long (Windows) the rows of a fifth channel and beyond can lie
// past what a long holds, and an offset cut to a long would be another
// row's. Such a file is refused whole; with a 64-bit long none is.
static bool PlainRowsCanBeSought(const RawImage* raw)
{
    if (IsRunLength(raw))
        return true;
    uint64_t end = (uint64_t)HeaderBytes +
                   (uint64_t)raw->sizeX * raw->sizeY * (uint64_t)raw->sizeZ * RawImageBytesPerChannel(raw);
    if (end <= (uint64_t)LONG_MAX)
        return true;
    fprintf(stderr, "Image file's %u channels would end at byte %llu, past the %ld this build can seek to\n",
            raw->sizeZ, (unsigned long long)end, (long)LONG_MAX);
    return false;
}

static bool ReadRowTable(RawImage* raw, uint32_t* table, uint64_t entries)
{
    unsigned char bytes[4096];
    uint64_t done = 0;
    while (done < entries) {
        uint64_t want = entries - done;
        if (want > sizeof bytes / 4)
            want = sizeof bytes / 4;
        if (fread(bytes, 4, (size_t)want, raw->file) != want) {
            fprintf(stderr, "Row tables of the image file are cut short\n");
            return false;
        }
        for (uint64_t k = 0; k < want; k++)
            table[done + k] = BigEndian32(bytes + 4 * k);
        done += want;
    }
    return true;
}

// Only the entries of the channels that the loaders and the pixel rows
// read are checked here; RawImageGetRow checks those of a fifth channel and
// beyond when it is asked for one. Every read after this trusts the lengths.
static bool RowTablesFitFile(const RawImage* raw, long length)
{
    for (int z = 0; z < ChannelsRead(raw); z++) {
        for (int y = 0; y < raw->sizeY; y++) {
            size_t i = RowIndex(raw, y, z);
            if (!StoredRowFitsBuffers(raw, y, z))
                return false;
            if ((uint64_t)raw->rowStart[i] + raw->rowSize[i] > (uint64_t)length) {
                fprintf(stderr, "Stored row %d of channel %d lies outside the image file\n", y, z);
                return false;
            }
        }
    }
    return true;
}

static RawImage* NewRawImage()
{
    RawImage* raw = (RawImage*)calloc(1, sizeof(RawImage));
    if (raw == nullptr) {
        fprintf(stderr, "Out of memory!\n");
        return nullptr;
    }
    raw->windowBytes = RawImageWindowBytes;
    return raw;
}

// The header and, for a run-length file, the row tables of raw->file,
// which stands at its start; every refusal closes the file and frees the
// record.
static RawImage* ReadHeaderAndTables(RawImage* raw)
{
    unsigned char header[12];
    if (fread(header, 1, sizeof header, raw->file) != sizeof header) {
        fprintf(stderr, "Image header is shorter than 12 bytes\n");
        RawImageClose(raw);
        return nullptr;
    }
    raw->magic = BigEndian16(header + 0);
    raw->type = BigEndian16(header + 2);
    raw->dimension = BigEndian16(header + 4);
    raw->sizeX = BigEndian16(header + 6);
    raw->sizeY = BigEndian16(header + 8);
    raw->sizeZ = BigEndian16(header + 10);

    // No channels is no samples too, and a file of none could otherwise
    // claim any size while its pixel buffer is still sized by sizeX, sizeY.
    if (raw->sizeX == 0 || raw->sizeY == 0 || raw->sizeZ == 0) {
        fprintf(stderr, "Image size %u by %u by %u has no samples\n", raw->sizeX, raw->sizeY, raw->sizeZ);
        RawImageClose(raw);
        return nullptr;
    }
    // Samples of any other size are not defined by the format; reading
    // them as bytes would give a wrong picture without a word.
    if (RawImageBytesPerChannel(raw) != 1 && RawImageBytesPerChannel(raw) != 2) {
        fprintf(stderr, "Image file has %d bytes per channel; only 1 and 2 can be read\n",
                RawImageBytesPerChannel(raw));
        RawImageClose(raw);
        return nullptr;
    }
    int64_t fullLength = FileLength(raw->file);
    if (fullLength < 0) {
        fprintf(stderr, "Cannot find the length of the image file\n");
        RawImageClose(raw);
        return nullptr;
    }
    // Only where long has 32 bits (Windows): the stdio seeks take a long.
    if (fullLength > LONG_MAX) {
        fprintf(stderr, "Image file of %lld bytes is longer than this build can seek in\n", (long long)fullLength);
        RawImageClose(raw);
        return nullptr;
    }
    long length = (long)fullLength;
    if (!FileHoldsDeclaredSize(raw, length) || !PlainRowsCanBeSought(raw)) {
        RawImageClose(raw);
        return nullptr;
    }

    uint64_t room = RowRoom(raw);
    raw->packedRow = (unsigned char*)AllocateBytes(room);
    raw->rowR = (unsigned char*)AllocateBytes(room);
    raw->rowG = (unsigned char*)AllocateBytes(room);
    raw->rowB = (unsigned char*)AllocateBytes(room);
    if (raw->sizeZ >= 4)
        raw->rowA = (unsigned char*)AllocateBytes(room);
    if (raw->packedRow == nullptr || raw->rowR == nullptr || raw->rowG == nullptr || raw->rowB == nullptr ||
        (raw->sizeZ >= 4 && raw->rowA == nullptr)) {
        fprintf(stderr, "Out of memory!\n");
        RawImageClose(raw);
        return nullptr;
    }

    if (IsRunLength(raw)) {
        uint64_t entries = (uint64_t)raw->sizeY * raw->sizeZ;
        raw->rowStart = (uint32_t*)AllocateBytes(entries * 4);
        raw->rowSize = (uint32_t*)AllocateBytes(entries * 4);
        if (raw->rowStart == nullptr || raw->rowSize == nullptr) {
            fprintf(stderr, "Out of memory!\n");
            RawImageClose(raw);
            return nullptr;
        }
        if (fseek(raw->file, HeaderBytes, SEEK_SET) != 0 || !ReadRowTable(raw, raw->rowStart, entries) ||
            !ReadRowTable(raw, raw->rowSize, entries) || !RowTablesFitFile(raw, length)) {
            RawImageClose(raw);
            return nullptr;
        }
    }
    return raw;
}

static RawImage* OpenNamedRawImage(const char* name, const char* elsewhere)
{
    RawImage* raw = NewRawImage();
    if (raw == nullptr)
        return nullptr;
    raw->file = OpenImageFile(name, elsewhere);
    if (raw->file == nullptr) {
        free(raw);
        return nullptr;
    }
    return ReadHeaderAndTables(raw);
}

RawImage* RawImageOpenExact(const char* name)
{
    return OpenNamedRawImage(name, nullptr);
}

// The demo's image may be named by a path whose directory is missing
// while a copy lies in the current directory; this fallback is the
// reader's contract, beneath the demo's own search of its places.
RawImage* RawImageOpen(const char* name)
{
    return OpenNamedRawImage(name, PathLastName(name));
}

RawImage* RawImageOpenStream(FILE* file)
{
    RawImage* raw = NewRawImage();
    if (raw == nullptr) {
        fclose(file);
        return nullptr;
    }
    raw->file = file;
    return ReadHeaderAndTables(raw);
}

// Every packet is bounded twice: by the stored bytes left and by the room
// left in the destination. A packet that the stored end cuts short is
// refused whole, before any of it is written: the bytes past the end are
// another row's, or stale, or not there at all. Samples past the decoded
// end of a short row are zero rather than left over from an earlier row.
// With two bytes a sample every packet is made of 16-bit words: a count
// word (count and flag in its low byte, the high byte unused), then n
// words to copy or the one word to repeat.
static bool DecodeStoredRow(const RawImage* raw, const unsigned char* in, unsigned char* dest, uint32_t stored, int y,
                            int z)
{
    const uint32_t bytes = (uint32_t)RawImageBytesPerChannel(raw);
    const uint32_t room = (uint32_t)raw->sizeX * RowRoomFactor;
    uint32_t at = 0;
    uint32_t written = 0;
    while (at < stored) {
        if (stored - at < bytes) {
            fprintf(stderr, "Stored row %d of channel %d ends inside a count word\n", y, z);
            return false;
        }
        unsigned c = in[at + bytes - 1];
        at += bytes;
        uint32_t n = c & 0x7F;
        if (n == 0) {
            if (written < raw->sizeX)
                memset(dest + (size_t)bytes * written, 0, (size_t)bytes * (raw->sizeX - written));
            return true;
        }
        if (n > room - written) {
            fprintf(stderr, "Stored row %d of channel %d decodes to more than %u samples\n", y, z, room);
            return false;
        }
        unsigned char* out = dest + (size_t)bytes * written;
        if (c & 0x80) {
            if (bytes * n > stored - at) {
                fprintf(stderr, "Stored row %d of channel %d ends inside a copy packet\n", y, z);
                return false;
            }
            memcpy(out, in + at, (size_t)bytes * n);
            at += bytes * n;
        } else {
            if (bytes > stored - at) {
                fprintf(stderr, "Stored row %d of channel %d ends inside a repeat packet\n", y, z);
                return false;
            }
            if (bytes == 1) {
                memset(out, in[at], n);
            } else {
                for (uint32_t k = 0; k < n; k++)
                    memcpy(out + 2 * k, in + at, 2);
            }
            at += bytes;
        }
        written += n;
    }
    fprintf(stderr, "Stored row %d of channel %d does not end with a zero count\n", y, z);
    return false;
}

// Rows are often stored in the order they are read; glibc's fseek makes a
// system call even then, ftell does not. The windows of the pixel rows are
// read with FileReadAt, which keeps the stream's position and buffer as
// stdio left them; each stdio read seeks first here and so never relies
// on where a positioned read has been.
static bool SeekTo(FILE* file, long offset)
{
    return ftell(file) == offset || fseek(file, offset, SEEK_SET) == 0;
}

// A stored row's start past a long (Windows' has 32 bits) lies past the
// file's end, which the open bounded by one; a 64-bit long holds them all.
static bool StartCanBeSought(uint32_t start)
{
#if LONG_MAX < UINT32_MAX
    return start <= (uint32_t)LONG_MAX;
#else
    (void)start;
    return true;
#endif
}

bool RawImageGetRow(RawImage* raw, unsigned char* dest, int y, int z)
{
    if (y < 0 || y >= raw->sizeY || z < 0 || z >= raw->sizeZ) {
        fprintf(stderr, "Row %d of channel %d is not in the image\n", y, z);
        return false;
    }
    size_t i = RowIndex(raw, y, z);
    if (IsRunLength(raw)) {
        uint32_t stored = raw->rowSize[i];
        if (z >= ChannelsRead(raw) && !StoredRowFitsBuffers(raw, y, z))
            return false;
        if (!StartCanBeSought(raw->rowStart[i]) || !SeekTo(raw->file, (long)raw->rowStart[i]) ||
            fread(raw->packedRow, 1, stored, raw->file) != stored) {
            fprintf(stderr, "Stored row %d of channel %d is cut short\n", y, z);
            return false;
        }
        return DecodeStoredRow(raw, raw->packedRow, dest, stored, y, z);
    }
    // Every plain row's offset fits a long: the open refuses a file whose
    // channels end past one (PlainRowsCanBeSought).
    size_t rowBytes = (size_t)raw->sizeX * RawImageBytesPerChannel(raw);
    long offset = HeaderBytes + (long)(i * rowBytes);
    if (!SeekTo(raw->file, offset) || fread(dest, 1, rowBytes, raw->file) != rowBytes) {
        fprintf(stderr, "Row %d of channel %d is cut short\n", y, z);
        return false;
    }
    return true;
}

void RawImageClose(RawImage* raw)
{
    if (raw == nullptr)
        return;
    if (raw->file != nullptr)
        fclose(raw->file);
    free(raw->packedRow);
    free(raw->rowR);
    free(raw->rowG);
    free(raw->rowB);
    free(raw->rowA);
    free(raw->rowStart);
    free(raw->rowSize);
    for (int z = 0; z < 4; z++)
        free(raw->window[z]);
    free(raw);
}

// ---- rows of interleaved pixels, read ahead ---------------------------------

// Where the stored bytes [offset, offset + length) of channel z are in
// memory: in that channel's window, read again when they lie outside it,
// or, longer than a window, in alone (a buffer of the row's room). Null
// when the file ends first. A plain row is used where it lies, so each
// channel needs an alone of its own: with one shared buffer the next
// channel's row would overwrite this one before they are interleaved.
// A window is placed to reach forward from the bytes when the walk goes
// forward, and to end with them when it goes back (top row first).
static const unsigned char* StoredBytes(RawImage* raw, int z, uint64_t offset, uint32_t length,
                                        unsigned char* alone)
{
    if (length > raw->windowBytes) {
        if (FileReadAt(raw->file, alone, length, offset) != (long)length)
            return nullptr;
        return alone;
    }
    uint64_t start = raw->windowStart[z];
    if (offset >= start && offset + length <= start + raw->windowLength[z])
        return raw->window[z] + (offset - start);
    uint64_t from;
    if (raw->windowLength[z] != 0 && offset >= start)
        from = offset;
    else
        from = offset + length > raw->windowBytes ? offset + length - raw->windowBytes : 0;
    long got = FileReadAt(raw->file, raw->window[z], raw->windowBytes, from);
    raw->windowStart[z] = from;
    raw->windowLength[z] = got < 0 ? 0 : (uint32_t)got;
    if (got < 0 || offset + length > from + (uint64_t)got)
        return nullptr;
    return raw->window[z] + (offset - from);
}

// Interleaves the channel rows into pixels, n of them: keep bytes of each
// sample, which lies step bytes after the one before. The pixel rows keep
// the whole sample (keep = step); the whole-picture read keeps the high
// byte of a 16-bit one, the first stored (keep = 1). The common shapes get
// loops of their own, since every pixel of a picture passes through here.
static void InterleavePixels(const unsigned char* const* rows, int channels, int step, int keep, int n,
                             unsigned char* out)
{
    const unsigned char* r = rows[0];
    const unsigned char* g = rows[1];
    const unsigned char* b = rows[2];
    const unsigned char* a = rows[3];
    if (keep == 1 && channels == 3) {
        for (int k = 0; k < n; k++, out += 3) {
            out[0] = r[k * step];
            out[1] = g[k * step];
            out[2] = b[k * step];
        }
    } else if (keep == 1 && channels == 4) {
        for (int k = 0; k < n; k++, out += 4) {
            out[0] = r[k * step];
            out[1] = g[k * step];
            out[2] = b[k * step];
            out[3] = a[k * step];
        }
    } else if (keep == 2 && step == 2 && channels == 3) {
        for (int k = 0; k < n; k++, out += 6) {
            memcpy(out, r + 2 * k, 2);
            memcpy(out + 2, g + 2 * k, 2);
            memcpy(out + 4, b + 2 * k, 2);
        }
    } else if (keep == 2 && step == 2 && channels == 4) {
        for (int k = 0; k < n; k++, out += 8) {
            memcpy(out, r + 2 * k, 2);
            memcpy(out + 2, g + 2 * k, 2);
            memcpy(out + 4, b + 2 * k, 2);
            memcpy(out + 6, a + 2 * k, 2);
        }
    } else {
        for (int k = 0; k < n; k++)
            for (int z = 0; z < channels; z++, out += keep)
                memcpy(out, rows[z] + (size_t)k * step, (size_t)keep);
    }
}

bool RawImageGetPixelRow(RawImage* raw, unsigned char* dest, int y)
{
    if (y < 0 || y >= raw->sizeY) {
        fprintf(stderr, "Row %d is not in the image\n", y);
        return false;
    }
    int channels = ChannelsRead(raw);
    for (int z = 0; z < channels; z++) {
        if (raw->window[z] == nullptr) {
            raw->window[z] = (unsigned char*)AllocateBytes(raw->windowBytes);
            if (raw->window[z] == nullptr) {
                fprintf(stderr, "Out of memory!\n");
                return false;
            }
        }
    }
    int bytes = RawImageBytesPerChannel(raw);
    unsigned char* scratch[4] = {raw->rowR, raw->rowG, raw->rowB, raw->rowA};
    const unsigned char* rows[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int z = 0; z < channels; z++) {
        size_t i = RowIndex(raw, y, z);
        if (IsRunLength(raw)) {
            uint32_t stored = raw->rowSize[i];
            const unsigned char* in = StoredBytes(raw, z, raw->rowStart[i], stored, raw->packedRow);
            if (in == nullptr) {
                fprintf(stderr, "Stored row %d of channel %d is cut short\n", y, z);
                return false;
            }
            if (!DecodeStoredRow(raw, in, scratch[z], stored, y, z))
                return false;
            rows[z] = scratch[z];
        } else {
            uint32_t rowBytes = (uint32_t)raw->sizeX * (uint32_t)bytes;
            rows[z] = StoredBytes(raw, z, (uint64_t)HeaderBytes + (uint64_t)i * rowBytes, rowBytes, scratch[z]);
            if (rows[z] == nullptr) {
                fprintf(stderr, "Row %d of channel %d is cut short\n", y, z);
                return false;
            }
        }
    }
    InterleavePixels(rows, channels, bytes, bytes, raw->sizeX, dest);
    return true;
}

RGBImage* ReadRGBFile(const char* name)
{
    RawImage* raw = RawImageOpen(name);
    if (raw == nullptr) {
        fprintf(stderr, "File not found\n");
        return nullptr;
    }
    return RawImageReadAll(raw);
}

RGBImage* RawImageReadAll(RawImage* raw)
{
    // Shared rows let a small file declare any size: the pixel buffer is
    // bounded by the limit, not by the file.
    uint64_t pixelBytes = (uint64_t)raw->sizeX * raw->sizeY * (uint64_t)ChannelsRead(raw);
    if (pixelBytes > WholeImageLimit) {
        fprintf(stderr, "Image of %u by %u pixels in %d channels needs %llu bytes, more than the limit of %llu\n",
                raw->sizeX, raw->sizeY, ChannelsRead(raw), (unsigned long long)pixelBytes,
                (unsigned long long)WholeImageLimit);
        RawImageClose(raw);
        return nullptr;
    }
    RGBImage* image = (RGBImage*)malloc(sizeof(RGBImage));
    if (image == nullptr) {
        fprintf(stderr, "Out of memory!\n");
        RawImageClose(raw);
        return nullptr;
    }
    image->width = raw->sizeX;
    image->height = raw->sizeY;
    image->components = raw->sizeZ;
    image->data = (unsigned char*)AllocateBytes(((uint64_t)raw->sizeX + 1) * ((uint64_t)raw->sizeY + 1) * 4);
    if (image->data == nullptr) {
        fprintf(stderr, "Out of memory!\n");
        RawImageClose(raw);
        free(image);
        return nullptr;
    }

    // A file with fewer than three channels gets only the ones it has; the
    // loaders then refuse its count.
    int channels = ChannelsRead(raw);
    unsigned char* rows[4] = {raw->rowR, raw->rowG, raw->rowB, raw->rowA};
    int step = RawImageBytesPerChannel(raw);
    size_t rowBytes = (size_t)raw->sizeX * channels;
    for (int y = 0; y < raw->sizeY; y++) {
        for (int z = 0; z < channels; z++) {
            if (!RawImageGetRow(raw, rows[z], y, z)) {
                RawImageClose(raw);
                free(image->data);
                free(image);
                return nullptr;
            }
        }
        InterleavePixels(rows, channels, step, 1, raw->sizeX, image->data + (size_t)y * rowBytes);
    }
    RawImageClose(raw);
    return image;
}
