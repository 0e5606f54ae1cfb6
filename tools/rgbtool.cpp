// rgbtool: look into, decode and write SGI .rgb files from the shell, with
// the project's own reader and writer. It reads exactly the file it is
// named (the reader's fallback to the current directory is the demo's).
// Outputs are written under a temporary name and renamed, so a failed run
// leaves no OUT behind.
#include "rawimage.h"
#include "readtex.h"
#include "rgbwrite.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static const int ExitUnreadable = 1;
static const int ExitWrongCall = 2;

static const char Usage[] =
    "usage: rgbtool info FILE\n"
    "       rgbtool decode FILE OUT.pam\n"
    "       rgbtool encode IN.ppm|IN.pam OUT.rgb [--verbatim]\n"
    "       rgbtool yuv FILE OUT\n"
    "       rgbtool --help\n"
    "decode writes the top row first, 16-bit samples with MAXVAL 65535; yuv\n"
    "writes little-endian 16-bit words, rows in file order (bottom row first).\n";

// ---- output under a temporary name ----------------------------------------

static const size_t OutputBufferBytes = 1 << 20;

struct Output {
    char* temporary;
    FILE* file;
    char* buffer;  // the stream's, given back after it is closed
};

static bool OpenOutput(Output* out, const char* name)
{
    size_t length = strlen(name);
    out->file = nullptr;
    out->buffer = nullptr;
    out->temporary = (char*)malloc(length + 8);
    if (out->temporary == nullptr) {
        fprintf(stderr, "Out of memory!\n");
        return false;
    }
    memcpy(out->temporary, name, length);
    memcpy(out->temporary + length, ".XXXXXX", 8);
    int fd = mkstemp(out->temporary);
    if (fd < 0) {
        perror(name);
        free(out->temporary);
        out->temporary = nullptr;
        return false;
    }
    // mkstemp makes the file private; give it the mode a plain fopen would.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    out->file = fdopen(fd, "wb");
    if (out->file == nullptr) {
        perror(name);
        close(fd);
        unlink(out->temporary);
        free(out->temporary);
        out->temporary = nullptr;
        return false;
    }
    // Rows go out a few kilobytes at a time; a larger buffer turns them
    // into a few large writes. (glibc ignores the size unless it is given
    // the buffer too.)
    out->buffer = (char*)malloc(OutputBufferBytes);
    if (out->buffer != nullptr)
        setvbuf(out->file, out->buffer, _IOFBF, OutputBufferBytes);
    return true;
}

// Keeps the output only when everything was written (written is false
// after a failure the caller has reported); otherwise removes it.
static bool CloseOutput(Output* out, const char* name, bool written)
{
    bool ok = written;
    if (out->file != nullptr) {
        if (ferror(out->file))
            ok = false;
        if (fclose(out->file) != 0)
            ok = false;
        out->file = nullptr;
    }
    free(out->buffer);
    out->buffer = nullptr;
    if (ok && rename(out->temporary, name) != 0)
        ok = false;
    if (written && !ok)
        perror(name);
    if (!ok)
        unlink(out->temporary);
    free(out->temporary);
    out->temporary = nullptr;
    return ok;
}

// ---- commands ---------------------------------------------------------------

static int Info(const char* name)
{
    RawImage* raw = RawImageOpenExact(name);
    if (raw == nullptr)
        return ExitUnreadable;
    int storage = raw->type >> 8;
    printf("magic: %u\n", raw->magic);
    printf("storage: %d\n", storage);
    printf("bytes per channel: %u\n", (unsigned)(raw->type & 0xFF));
    printf("dimension: %u\n", raw->dimension);
    printf("size: %u x %u x %u\n", raw->sizeX, raw->sizeY, raw->sizeZ);
    printf("run-length encoded: %s\n", storage == 1 ? "yes" : "no");
    RawImageClose(raw);
    return 0;
}

// Rows go from the reader straight into a chunk of the output, top row
// first, so memory holds the row tables and a chunk whatever the height.
static const size_t DecodeChunkBytes = 1 << 20;

// Chunks go to the file descriptor itself: stdio would copy most of each
// one into its buffer first.
static bool WriteAll(FILE* file, const unsigned char* bytes, size_t count)
{
    int fd = fileno(file);
    while (count > 0) {
        ssize_t done = write(fd, bytes, count);
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return false;
        bytes += done;
        count -= (size_t)done;
    }
    return true;
}

static int Decode(const char* name, const char* outName)
{
    RawImage* raw = RawImageOpenExact(name);
    if (raw == nullptr)
        return ExitUnreadable;
    if (raw->sizeZ != 3 && raw->sizeZ != 4) {
        fprintf(stderr, "%s: only images of 3 or 4 channels can be decoded, not %u\n", name, raw->sizeZ);
        RawImageClose(raw);
        return ExitUnreadable;
    }
    int depth = raw->sizeZ;
    int bytes = RawImageBytesPerChannel(raw);
    size_t rowBytes = (size_t)raw->sizeX * depth * bytes;
    size_t chunkBytes = rowBytes > DecodeChunkBytes ? rowBytes : DecodeChunkBytes;
    unsigned char* chunk = (unsigned char*)malloc(chunkBytes);
    if (chunk == nullptr) {
        fprintf(stderr, "Out of memory!\n");
        RawImageClose(raw);
        return ExitUnreadable;
    }
    Output out;
    if (!OpenOutput(&out, outName)) {
        free(chunk);
        RawImageClose(raw);
        return ExitUnreadable;
    }
    size_t used = (size_t)snprintf((char*)chunk, chunkBytes,
                                   "P7\nWIDTH %u\nHEIGHT %u\nDEPTH %d\nMAXVAL %d\nTUPLTYPE %s\nENDHDR\n", raw->sizeX,
                                   raw->sizeY, depth, bytes == 2 ? 65535 : 255, depth == 4 ? "RGB_ALPHA" : "RGB");
    // The file keeps the bottom row first; viewers want the top row first.
    bool decoded = true;
    bool ok = true;
    for (int y = raw->sizeY - 1; ok && decoded && y >= 0; y--) {
        if (chunkBytes - used < rowBytes) {
            ok = WriteAll(out.file, chunk, used);
            used = 0;
        }
        if (ok)
            decoded = RawImageGetPixelRow(raw, chunk + used, y);
        used += rowBytes;
    }
    if (ok && decoded)
        ok = WriteAll(out.file, chunk, used);
    if (!ok)
        perror(outName);
    free(chunk);
    RawImageClose(raw);
    return CloseOutput(&out, outName, ok && decoded) ? 0 : ExitUnreadable;
}

static int Yuv(const char* name, const char* outName)
{
    // The loader would fall back to the current directory; a file that
    // is not where it is named is refused here first.
    RawImage* named = RawImageOpenExact(name);
    if (named == nullptr)
        return ExitUnreadable;
    RawImageClose(named);
    GLint width, height;
    unsigned short* values = LoadYUVImage(name, &width, &height);
    if (values == nullptr)
        return ExitUnreadable;
    Output out;
    if (!OpenOutput(&out, outName)) {
        free(values);
        return ExitUnreadable;
    }
    size_t count = (size_t)width * height;
    bool ok = true;
    for (size_t i = 0; ok && i < count; i++) {
        unsigned char word[2] = {(unsigned char)(values[i] & 0xFF), (unsigned char)(values[i] >> 8)};
        ok = fwrite(word, 1, 2, out.file) == 2;
    }
    if (!ok)
        perror(outName);
    free(values);
    return CloseOutput(&out, outName, ok) ? 0 : ExitUnreadable;
}

// ---- reading PPM and PAM ----------------------------------------------------

struct Picture {
    int width;
    int height;
    int depth;
    unsigned char* pixels;  // top row first, as the file has it
};

static void SkipSpaceAndComments(FILE* file)
{
    int c = getc(file);
    for (;;) {
        if (c == '#') {
            while (c != '\n' && c != EOF)
                c = getc(file);
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            c = getc(file);
        } else {
            break;
        }
    }
    if (c != EOF)
        ungetc(c, file);
}

static bool ReadNumber(FILE* file, int* value)
{
    SkipSpaceAndComments(file);
    return fscanf(file, "%9d", value) == 1;
}

static bool ReadPpmHeader(FILE* file, Picture* picture)
{
    int maxval;
    if (!ReadNumber(file, &picture->width) || !ReadNumber(file, &picture->height) || !ReadNumber(file, &maxval))
        return false;
    int c = getc(file);  // the one whitespace byte before the samples
    if (maxval != 255 || (c != ' ' && c != '\t' && c != '\n' && c != '\r')) {
        fprintf(stderr, "Only PPM files with MAXVAL 255 can be encoded\n");
        return false;
    }
    picture->depth = 3;
    return true;
}

static bool ReadPamHeader(FILE* file, Picture* picture)
{
    int maxval = 0;
    char tupleType[32] = "";
    picture->width = picture->height = picture->depth = 0;
    char line[256];
    for (;;) {
        if (fgets(line, sizeof line, file) == nullptr)
            return false;
        char key[32];
        char word[32];
        if (line[0] == '#' || sscanf(line, "%31s", key) != 1)
            continue;
        if (strcmp(key, "ENDHDR") == 0)
            break;
        if (sscanf(line, "%31s %31s", key, word) != 2)
            return false;
        if (strcmp(key, "WIDTH") == 0)
            picture->width = atoi(word);
        else if (strcmp(key, "HEIGHT") == 0)
            picture->height = atoi(word);
        else if (strcmp(key, "DEPTH") == 0)
            picture->depth = atoi(word);
        else if (strcmp(key, "MAXVAL") == 0)
            maxval = atoi(word);
        else if (strcmp(key, "TUPLTYPE") == 0)
            memcpy(tupleType, word, sizeof tupleType);
    }
    bool rgb = picture->depth == 3 && strcmp(tupleType, "RGB") == 0;
    bool rgba = picture->depth == 4 && strcmp(tupleType, "RGB_ALPHA") == 0;
    if (maxval != 255 || !(rgb || rgba)) {
        fprintf(stderr, "Only PAM files of TUPLTYPE RGB or RGB_ALPHA with MAXVAL 255 can be encoded\n");
        return false;
    }
    return true;
}

static bool ReadPicture(const char* name, Picture* picture)
{
    FILE* file = fopen(name, "rb");
    if (file == nullptr) {
        perror(name);
        return false;
    }
    char magic[3] = {0, 0, 0};
    bool ok = fread(magic, 1, 2, file) == 2;
    if (ok && strcmp(magic, "P6") == 0)
        ok = ReadPpmHeader(file, picture);
    else if (ok && strcmp(magic, "P7") == 0)
        ok = getc(file) == '\n' && ReadPamHeader(file, picture);
    else
        ok = false;
    if (ok && (picture->width < 1 || picture->width > 65535 || picture->height < 1 || picture->height > 65535))
        ok = false;
    picture->pixels = nullptr;
    if (ok) {
        size_t bytes = (size_t)picture->width * picture->height * picture->depth;
        picture->pixels = (unsigned char*)malloc(bytes);
        if (picture->pixels == nullptr) {
            fprintf(stderr, "Out of memory!\n");
            fclose(file);
            return false;
        }
        if (fread(picture->pixels, 1, bytes, file) != bytes) {
            free(picture->pixels);
            picture->pixels = nullptr;
            ok = false;
        }
    }
    fclose(file);
    if (!ok)
        fprintf(stderr, "%s: not a PPM (P6) or PAM (P7) picture that can be encoded\n", name);
    return ok;
}

static int Encode(const char* inName, const char* outName, bool runLength)
{
    Picture picture;
    if (!ReadPicture(inName, &picture))
        return ExitUnreadable;
    // The SGI file keeps the bottom row first.
    size_t rowBytes = (size_t)picture.width * picture.depth;
    unsigned char* flipped = (unsigned char*)malloc(rowBytes * picture.height);
    if (flipped == nullptr) {
        fprintf(stderr, "Out of memory!\n");
        free(picture.pixels);
        return ExitUnreadable;
    }
    for (int y = 0; y < picture.height; y++)
        memcpy(flipped + (size_t)y * rowBytes, picture.pixels + (size_t)(picture.height - 1 - y) * rowBytes, rowBytes);
    free(picture.pixels);

    // The writer opens by name, so the temporary is closed and reopened.
    Output out;
    if (!OpenOutput(&out, outName)) {
        free(flipped);
        return ExitUnreadable;
    }
    fclose(out.file);
    out.file = nullptr;
    bool ok = WriteRGBFile(out.temporary, flipped, picture.width, picture.height, picture.depth, runLength);
    free(flipped);
    return CloseOutput(&out, outName, ok) ? 0 : ExitUnreadable;
}

int main(int argc, char** argv)
{
    if (argc == 2 && strcmp(argv[1], "--help") == 0) {
        fputs(Usage, stdout);
        return 0;
    }
    if (argc == 3 && strcmp(argv[1], "info") == 0)
        return Info(argv[2]);
    if (argc == 4 && strcmp(argv[1], "decode") == 0)
        return Decode(argv[2], argv[3]);
    if (argc == 4 && strcmp(argv[1], "yuv") == 0)
        return Yuv(argv[2], argv[3]);
    if (argc == 4 && strcmp(argv[1], "encode") == 0)
        return Encode(argv[2], argv[3], true);
    if (argc == 5 && strcmp(argv[1], "encode") == 0 && strcmp(argv[4], "--verbatim") == 0)
        return Encode(argv[2], argv[3], false);
    fputs(Usage, stderr);
    return ExitWrongCall;
}
