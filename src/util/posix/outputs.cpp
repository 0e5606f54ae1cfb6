// outputs.h on POSIX systems: a regular file is replaced by rename, through
// any symbolic links; pipes, devices and stream sockets are written into.
#include "outputs.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

static FILE* StreamOf(int fd)
{
    FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        int saved = errno;
        close(fd);
        errno = saved;
    }
    return file;
}

FILE* OutputStandard()
{
    int fd = dup(STDOUT_FILENO);
    return fd < 0 ? nullptr : StreamOf(fd);
}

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

OutputKind OutputOpen(const char* name, FILE** stream, char** target)
{
    *stream = nullptr;
    *target = nullptr;
    struct stat st;
    if (stat(name, &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return OutputDirectory;
        if (S_ISREG(st.st_mode)) {
            // Through any links to the file itself, which is what is replaced.
            *target = realpath(name, nullptr);
            return *target == nullptr ? OutputFailed : OutputFile;
        }
        // Never truncated, removed or renamed over: written from its start.
        int fd = S_ISSOCK(st.st_mode) ? ConnectSocket(name) : open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return OutputFailed;
        *stream = StreamOf(fd);
        return *stream == nullptr ? OutputFailed : OutputStream;
    }
    if (errno != ENOENT)
        return OutputFailed;
    // A new file, or the one a link that points at nothing names.
    *target = DanglingLinkEnd(name);
    return *target == nullptr ? OutputFailed : OutputFile;
}

FILE* OutputCreateTemporary(const char* target, char** temporary)
{
    size_t length = strlen(target);
    char* name = (char*)malloc(length + 8);
    if (name == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    memcpy(name, target, length);
    memcpy(name + length, ".XXXXXX", 8);
    int fd = mkstemp(name);
    if (fd < 0) {
        int saved = errno;
        free(name);
        errno = saved;
        return nullptr;
    }
    struct stat replaced;
    mode_t mode;
    if (stat(target, &replaced) == 0) {
        mode = replaced.st_mode & 0777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    FILE* file = StreamOf(fd);
    if (file == nullptr) {
        int saved = errno;
        unlink(name);
        free(name);
        errno = saved;
        return nullptr;
    }
    *temporary = name;
    return file;
}

bool OutputReplace(const char* temporary, const char* target)
{
    return rename(temporary, target) == 0;
}

void OutputRemove(const char* temporary)
{
    unlink(temporary);
}
