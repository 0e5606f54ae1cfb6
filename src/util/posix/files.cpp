// files.h on POSIX systems: names are bytes, given to the system as they
// are.
#include "files.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

FILE* FileOpen(const char* name, const char* mode)
{
    return fopen(name, mode);
}

int64_t FileLength(FILE* file)
{
    if (fseek(file, 0, SEEK_END) != 0)
        return -1;
    return ftell(file);
}

// pread and the stdio reads of the same stream share one descriptor
// safely: pread leaves the descriptor's offset where stdio put it and
// never sees stdio's buffer, and the reader opens its files read-only, so
// no written bytes wait in that buffer.
long FileReadAt(FILE* file, unsigned char* dest, size_t count, uint64_t offset)
{
    int fd = fileno(file);
    size_t done = 0;
    while (done < count) {
        ssize_t got = pread(fd, dest + done, count - done, (off_t)(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += (size_t)got;
    }
    return (long)done;
}

bool FileWriteAll(FILE* file, const unsigned char* bytes, size_t count)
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

const char* PathLastName(const char* name)
{
    const char* slash = strrchr(name, '/');
    return slash == nullptr ? nullptr : slash + 1;
}

int PathIsDirectory(const char* name)
{
    struct stat st;
    if (stat(name, &st) != 0)
        return -1;
    return S_ISDIR(st.st_mode) ? 1 : 0;
}
