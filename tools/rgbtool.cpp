// rgbtool: look into, decode and write SGI .rgb files from the shell, with
// the project's own reader and writer, which need no GL. It reads exactly
// the file it is named, opened once (RawImageOpenStream): the reader's
// fallback to the current directory (RawImageOpen) is the demo's.
// An output that is a file is written under a temporary name beside it and
// put in its place once complete, so a failed run leaves no OUT behind and
// an old OUT is replaced only by a whole new one. Anything else (standard
// output as "-", a pipe, a device, a socket, Windows' NUL) is written into
// as it stands: it cannot be replaced without destroying it. What differs
// between systems is in files.h, outputs.h and entry.h.
#include "entry.h"
#include "files.h"
#include "outputs.h"
#include "rawimage.h"
#include "rgbwrite.h"
#include "yuvimage.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// The exit statuses: a call made rightly that fails (an input that cannot
// be read or is not a picture the command takes, an output that cannot be
// written, memory that runs out), and a call made wrongly.
static const int ExitFailed = 1;
static const int ExitWrongCall = 2;

static const char Usage[] =
    "usage: rgbtool info FILE\n"
    "       rgbtool decode FILE OUT.pam\n"
    "       rgbtool encode IN.ppm|IN.pam OUT.rgb [--verbatim]\n"
    "       rgbtool yuv FILE OUT\n"
    "       rgbtool -h|--help\n"
    "       rgbtool --version\n"
    "decode writes the top row first, with MAXVAL 255 for 8-bit samples and\n"
    "65535 for 16-bit ones; yuv writes little-endian 16-bit words, rows in file\n"
    "order (bottom row first).\n"
    "OUT may be - for standard output, a pipe or a device, which are written\n"
    "into; a file is replaced only once the new one is complete.\n";

// The magic number every SGI image file starts with.
static const unsigned SgiMagic = 474;

// ---- outputs ----------------------------------------------------------------

static const size_t OutputBufferBytes = 1 << 20;

struct Output {
    const char* name;  // as given: every message names it
    char* target;      // the file the temporary replaces; null when written straight
    char* temporary;
    FILE* file;
    char* buffer;  // the stream's, given back after it is closed
};

static bool OpenOutput(Output* out, const char* name)
{
    out->name = name;
    out->target = nullptr;
    out->temporary = nullptr;
    out->file = nullptr;
    out->buffer = nullptr;
    if (strcmp(name, "-") == 0) {
        out->file = OutputStandard();
    } else {
        switch (OutputOpen(name, &out->file, &out->target)) {
        case OutputDirectory:
            fprintf(stderr, "%s: Is a directory\n", name);
            return false;
        case OutputFile:
            out->file = OutputCreateTemporary(out->target, &out->temporary);
            break;
        case OutputStream:
        case OutputFailed:
            break;
        }
    }
    if (out->file == nullptr) {
        perror(name);
        free(out->target);
        out->target = nullptr;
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
// after a failure the caller has reported); otherwise removes the
// temporary. What went straight into a stream stays there either way.
static bool CloseOutput(Output* out, bool written)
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
    if (out->temporary != nullptr) {
        if (ok && !OutputReplace(out->temporary, out->target))
            ok = false;
        if (written && !ok)
            perror(out->name);
        if (!ok)
            OutputRemove(out->temporary);
        free(out->temporary);
        out->temporary = nullptr;
    } else if (written && !ok) {
        perror(out->name);
    }
    free(out->target);
    out->target = nullptr;
    return ok;
}

// ---- inputs -----------------------------------------------------------------

// The reader's own lines say what is wrong but not with which file.
static void ReaderRefused(const char* name)
{
    fprintf(stderr, "%s: cannot be read as an SGI image\n", name);
}

// The reader takes any file it can open and trusts its magic number. A
// directory is named for what it is, and a file that does not start like
// an SGI image is read all the same, with a warning that shows what it
// starts with instead (a PNG file shows 0x8950, "\x89P"). The warning
// comes from the stream the reader then reads, put back to its start; one
// that cannot seek (a pipe) gets none, since its first bytes are the
// reader's.
static RawImage* OpenImage(const char* name)
{
    if (PathIsDirectory(name) == 1) {
        fprintf(stderr, "%s: Is a directory\n", name);
        return nullptr;
    }
    FILE* file = FileOpen(name, "rb");
    if (file == nullptr) {
        perror(name);
        return nullptr;
    }
    unsigned char magic[2];
    if (fseek(file, 0, SEEK_SET) == 0) {
        if (fread(magic, 1, 2, file) == 2) {
            unsigned value = (unsigned)magic[0] << 8 | magic[1];
            if (value != SgiMagic)
                fprintf(stderr, "%s: warning: magic number %u (0x%04x), not %u; read all the same\n", name,
                        value, value, SgiMagic);
        }
        if (fseek(file, 0, SEEK_SET) != 0) {
            perror(name);
            fclose(file);
            return nullptr;
        }
    }
    RawImage* raw = RawImageOpenStream(file);
    if (raw == nullptr)
        ReaderRefused(name);
    return raw;
}

// Decode and yuv take pictures of colour, with or without alpha.
static bool TakesChannels(const RawImage* raw, const char* name, const char* done)
{
    if (raw->sizeZ == 3 || raw->sizeZ == 4)
        return true;
    fprintf(stderr, "%s: only images of 3 or 4 channels can be %s, not %u\n", name, done, raw->sizeZ);
    return false;
}

// ---- commands ---------------------------------------------------------------

static int Info(const char* name)
{
    RawImage* raw = OpenImage(name);
    if (raw == nullptr)
        return ExitFailed;
    // The storage byte as stored, and what the reader makes of it: 1 is
    // run-length encoded, every other value plain.
    int storage = raw->type >> 8;
    printf("magic: %u\n", raw->magic);
    printf("storage: %d (%s)\n", storage, storage == 1 ? "run-length encoded" : "plain");
    printf("bytes per channel: %u\n", (unsigned)(raw->type & 0xFF));
    printf("dimension: %u\n", raw->dimension);
    printf("size: %u x %u x %u\n", raw->sizeX, raw->sizeY, raw->sizeZ);
    RawImageClose(raw);
    return 0;
}

// Rows go from the reader straight into a chunk of the output, top row
// first, so memory holds the row tables and a chunk whatever the height.
// Chunks go to the file itself (FileWriteAll): stdio would copy most of
// each one into its buffer first.
static const size_t DecodeChunkBytes = 1 << 20;

static int Decode(const char* name, const char* outName)
{
    RawImage* raw = OpenImage(name);
    if (raw == nullptr)
        return ExitFailed;
    if (!TakesChannels(raw, name, "decoded")) {
        RawImageClose(raw);
        return ExitFailed;
    }
    int depth = raw->sizeZ;
    int bytes = RawImageBytesPerChannel(raw);
    size_t rowBytes = (size_t)raw->sizeX * depth * bytes;
    size_t chunkBytes = rowBytes > DecodeChunkBytes ? rowBytes : DecodeChunkBytes;
    unsigned char* chunk = (unsigned char*)malloc(chunkBytes);
    if (chunk == nullptr) {
        fprintf(stderr, "Out of memory!\n");
        RawImageClose(raw);
        return ExitFailed;
    }
    Output out;
    if (!OpenOutput(&out, outName)) {
        free(chunk);
        RawImageClose(raw);
        return ExitFailed;
    }
    size_t used = (size_t)snprintf((char*)chunk, chunkBytes,
                                   "P7\nWIDTH %u\nHEIGHT %u\nDEPTH %d\nMAXVAL %d\nTUPLTYPE %s\nENDHDR\n", raw->sizeX,
                                   raw->sizeY, depth, bytes == 2 ? 65535 : 255, depth == 4 ? "RGB_ALPHA" : "RGB");
    // The file keeps the bottom row first; viewers want the top row first.
    bool decoded = true;
    bool ok = true;
    for (int y = raw->sizeY - 1; ok && decoded && y >= 0; y--) {
        if (chunkBytes - used < rowBytes) {
            ok = FileWriteAll(out.file, chunk, used);
            used = 0;
        }
        if (ok)
            decoded = RawImageGetPixelRow(raw, chunk + used, y);
        used += rowBytes;
    }
    if (ok && decoded)
        ok = FileWriteAll(out.file, chunk, used);
    if (!ok)
        perror(outName);
    if (!decoded)
        ReaderRefused(name);
    free(chunk);
    RawImageClose(raw);
    return CloseOutput(&out, ok && decoded) ? 0 : ExitFailed;
}

static int Yuv(const char* name, const char* outName)
{
    RawImage* raw = OpenImage(name);
    if (raw == nullptr)
        return ExitFailed;
    if (!TakesChannels(raw, name, "converted")) {
        RawImageClose(raw);
        return ExitFailed;
    }
    RGBImage* image = RawImageReadAll(raw);
    if (image == nullptr) {
        ReaderRefused(name);
        return ExitFailed;
    }
    unsigned short* values = YUVFromRGBImage(image);
    size_t count = (size_t)image->width * image->height;
    free(image->data);
    free(image);
    if (values == nullptr)
        return ExitFailed;
    Output out;
    if (!OpenOutput(&out, outName)) {
        free(values);
        return ExitFailed;
    }
    bool ok = true;
    for (size_t i = 0; ok && i < count; i++) {
        unsigned char word[2] = {(unsigned char)(values[i] & 0xFF), (unsigned char)(values[i] >> 8)};
        ok = fwrite(word, 1, 2, out.file) == 2;
    }
    if (!ok)
        perror(outName);
    free(values);
    return CloseOutput(&out, ok) ? 0 : ExitFailed;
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
    if (PathIsDirectory(name) == 1) {
        fprintf(stderr, "%s: Is a directory\n", name);
        return false;
    }
    FILE* file = FileOpen(name, "rb");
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
        return ExitFailed;
    // The SGI file keeps the bottom row first.
    size_t rowBytes = (size_t)picture.width * picture.depth;
    unsigned char* flipped = (unsigned char*)malloc(rowBytes * picture.height);
    if (flipped == nullptr) {
        fprintf(stderr, "Out of memory!\n");
        free(picture.pixels);
        return ExitFailed;
    }
    for (int y = 0; y < picture.height; y++)
        memcpy(flipped + (size_t)y * rowBytes, picture.pixels + (size_t)(picture.height - 1 - y) * rowBytes, rowBytes);
    free(picture.pixels);

    Output out;
    if (!OpenOutput(&out, outName)) {
        free(flipped);
        return ExitFailed;
    }
    bool ok = WriteRGBStream(out.file, outName, flipped, picture.width, picture.height, picture.depth, runLength);
    free(flipped);
    return CloseOutput(&out, ok) ? 0 : ExitFailed;
}

static const char* const CommandNames[] = { "info", "decode", "encode", "yuv" };

static int WrongCall(const char* what, const char* detail)
{
    fprintf(stderr, "rgbtool: %s%s\n", what, detail);
    fputs(Usage, stderr);
    return ExitWrongCall;
}

int ProgramMain(int argc, char** argv)
{
    if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
        fputs(Usage, stdout);
        return 0;
    }
    if (argc == 2 && strcmp(argv[1], "--version") == 0) {
        printf("rgbtool %s\n", RGBTOOL_VERSION);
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
    if (argc < 2)
        return WrongCall("no command given", "");
    for (const char* command : CommandNames) {
        if (strcmp(argv[1], command) == 0) {
            if (strcmp(argv[1], "encode") == 0 && argc == 5)
                return WrongCall("unknown option to encode: ", argv[4]);
            return WrongCall("wrong number of arguments to ", argv[1]);
        }
    }
    return WrongCall("unknown command: ", argv[1]);
}
