// rgbtool: look into, decode and write SGI .rgb files from the shell, with
// the project's own reader and writer. It reads exactly the file it is
// named (the reader's fallback to the current directory is the demo's).
// An output that is a file is written under a temporary name beside it and
// renamed over it, so a failed run leaves no OUT behind and an old OUT is
// replaced only by a whole new one. Anything else (standard output as "-",
// a pipe, a device, a socket) is written into as it stands: it cannot be
// replaced without destroying it.
#include "rawimage.h"
#include "readtex.h"
#include "rgbwrite.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

static const int ExitUnreadable = 1;
static const int ExitWrongCall = 2;

static const char Usage[] =
    "usage: rgbtool info FILE\n"
    "       rgbtool decode FILE OUT.pam\n"
    "       rgbtool encode IN.ppm|IN.pam OUT.rgb [--verbatim]\n"
    "       rgbtool yuv FILE OUT\n"
    "       rgbtool -h|--help\n"
    "       rgbtool --version\n"
    "decode writes the top row first, 16-bit samples with MAXVAL 65535; yuv\n"
    "writes little-endian 16-bit words, rows in file order (bottom row first).\n"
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

// A stream socket's peer reads what a connection brings.
static int ConnectSocket(const char* name)
{
    struct sockaddr_un address;
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (strlen(name) >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    strcpy(address.sun_path, name);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, (struct sockaddr*)&address, sizeof address) != 0) {
        int saved = errno;
        close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

// The file that a symbolic link naming no existing file would create:
// each link's text is taken from the directory the link is in. Newly
// allocated; null with errno set when the chain does not end.
static char* DanglingLinkEnd(const char* name)
{
    char* path = strdup(name);
    for (int hops = 0; path != nullptr; hops++) {
        struct stat link;
        if (lstat(path, &link) != 0 || !S_ISLNK(link.st_mode))
            return path;
        if (hops == 40) {
            free(path);
            errno = ELOOP;
            return nullptr;
        }
        char text[PATH_MAX];
        ssize_t length = readlink(path, text, sizeof text - 1);
        if (length < 0) {
            free(path);
            return nullptr;
        }
        text[length] = '\0';
        const char* slash = strrchr(path, '/');
        size_t keep = text[0] == '/' || slash == nullptr ? 0 : (size_t)(slash - path) + 1;
        char* next = (char*)malloc(keep + (size_t)length + 1);
        if (next != nullptr) {
            memcpy(next, path, keep);
            memcpy(next + keep, text, (size_t)length + 1);
        }
        free(path);
        path = next;
    }
    return nullptr;
}

static bool OpenStraight(Output* out, int fd)
{
    out->file = fdopen(fd, "wb");
    if (out->file == nullptr) {
        perror(out->name);
        close(fd);
        return false;
    }
    return true;
}

// A temporary beside the target, with the mode the replaced file had, or
// the one a plain fopen would give a new file.
static bool OpenTemporary(Output* out, const struct stat* replaced)
{
    size_t length = strlen(out->target);
    out->temporary = (char*)malloc(length + 8);
    if (out->temporary == nullptr) {
        fprintf(stderr, "Out of memory!\n");
        return false;
    }
    memcpy(out->temporary, out->target, length);
    memcpy(out->temporary + length, ".XXXXXX", 8);
    int fd = mkstemp(out->temporary);
    if (fd < 0) {
        perror(out->name);
        free(out->temporary);
        out->temporary = nullptr;
        return false;
    }
    mode_t mode;
    if (replaced != nullptr) {
        mode = replaced->st_mode & 0777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    if (!OpenStraight(out, fd)) {
        unlink(out->temporary);
        free(out->temporary);
        out->temporary = nullptr;
        return false;
    }
    return true;
}

static bool OpenOutput(Output* out, const char* name)
{
    out->name = name;
    out->target = nullptr;
    out->temporary = nullptr;
    out->file = nullptr;
    out->buffer = nullptr;
    bool opened;
    struct stat st;
    if (strcmp(name, "-") == 0) {
        // A stream of its own, so closing it leaves standard output open.
        int fd = dup(STDOUT_FILENO);
        if (fd < 0) {
            perror(name);
            return false;
        }
        opened = OpenStraight(out, fd);
    } else if (stat(name, &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            fprintf(stderr, "%s: Is a directory\n", name);
            return false;
        }
        if (S_ISREG(st.st_mode)) {
            // Through any links to the file itself, which is what is replaced.
            out->target = realpath(name, nullptr);
            if (out->target == nullptr) {
                perror(name);
                return false;
            }
            opened = OpenTemporary(out, &st);
        } else {
            // Never truncated, removed or renamed over: written from its start.
            int fd = S_ISSOCK(st.st_mode) ? ConnectSocket(name) : open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
            if (fd < 0) {
                perror(name);
                return false;
            }
            opened = OpenStraight(out, fd);
        }
    } else if (errno == ENOENT) {
        // A new file, or the one a link that points at nothing names.
        out->target = DanglingLinkEnd(name);
        if (out->target == nullptr) {
            perror(name);
            return false;
        }
        opened = OpenTemporary(out, nullptr);
    } else {
        perror(name);
        return false;
    }
    if (!opened) {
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
        if (ok && rename(out->temporary, out->target) != 0)
            ok = false;
        if (written && !ok)
            perror(out->name);
        if (!ok)
            unlink(out->temporary);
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
// starts with instead (a PNG file shows 0x8950, "\x89P").
static bool CheckInput(const char* name)
{
    struct stat st;
    if (stat(name, &st) != 0) {
        perror(name);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        fprintf(stderr, "%s: Is a directory\n", name);
        return false;
    }
    if (!S_ISREG(st.st_mode))
        return true;  // a second reader would take bytes the reader needs
    FILE* file = fopen(name, "rb");
    if (file == nullptr) {
        perror(name);
        return false;
    }
    unsigned char magic[2];
    if (fread(magic, 1, 2, file) == 2) {
        unsigned value = (unsigned)magic[0] << 8 | magic[1];
        if (value != SgiMagic)
            fprintf(stderr, "%s: warning: magic number %u (0x%04x), not %u; read all the same\n", name, value,
                    value, SgiMagic);
    }
    fclose(file);
    return true;
}

static RawImage* OpenImage(const char* name)
{
    if (!CheckInput(name))
        return nullptr;
    RawImage* raw = RawImageOpenExact(name);
    if (raw == nullptr)
        ReaderRefused(name);
    return raw;
}

// ---- commands ---------------------------------------------------------------

static int Info(const char* name)
{
    RawImage* raw = OpenImage(name);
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
    RawImage* raw = OpenImage(name);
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
    if (!decoded)
        ReaderRefused(name);
    free(chunk);
    RawImageClose(raw);
    return CloseOutput(&out, ok && decoded) ? 0 : ExitUnreadable;
}

static int Yuv(const char* name, const char* outName)
{
    // The loader would fall back to the current directory; a file that
    // is not where it is named is refused here first.
    RawImage* named = OpenImage(name);
    if (named == nullptr)
        return ExitUnreadable;
    RawImageClose(named);
    GLint width, height;
    unsigned short* values = LoadYUVImage(name, &width, &height);
    if (values == nullptr) {
        ReaderRefused(name);
        return ExitUnreadable;
    }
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
    return CloseOutput(&out, ok) ? 0 : ExitUnreadable;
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
    struct stat st;
    if (stat(name, &st) == 0 && S_ISDIR(st.st_mode)) {
        fprintf(stderr, "%s: Is a directory\n", name);
        return false;
    }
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

    Output out;
    if (!OpenOutput(&out, outName)) {
        free(flipped);
        return ExitUnreadable;
    }
    bool ok = WriteRGBStream(out.file, outName, flipped, picture.width, picture.height, picture.depth, runLength);
    free(flipped);
    return CloseOutput(&out, ok) ? 0 : ExitUnreadable;
}

static const char* const CommandNames[] = { "info", "decode", "encode", "yuv" };

static int WrongCall(const char* what, const char* detail)
{
    fprintf(stderr, "rgbtool: %s%s\n", what, detail);
    fputs(Usage, stderr);
    return ExitWrongCall;
}

int main(int argc, char** argv)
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
