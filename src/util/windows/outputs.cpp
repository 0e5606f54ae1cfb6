// outputs.h on Windows: a file on disk is replaced by MoveFileExW, through
// any symbolic links, and keeps its attributes, read-only among them; a
// character device (NUL, CON) or a named pipe is written into through the
// handle that found out what it is.
#include "outputs.h"
#include "links.h"
#include "wide.h"

#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

// A binary stream for writing on fd, which it then owns; the descriptor is
// closed, keeping _fdopen's errno, when no stream can be made.
static FILE* StreamOfDescriptor(int fd)
{
    FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) {
        int saved = errno;
        _close(fd);
        errno = saved;
    }
    return file;
}

static FILE* StreamOfHandle(HANDLE handle)
{
    int fd = _open_osfhandle((intptr_t)handle, _O_BINARY | _O_WRONLY);
    if (fd < 0) {
        CloseHandle(handle);
        errno = EMFILE;
        return nullptr;
    }
    return StreamOfDescriptor(fd);
}

FILE* OutputStandard()
{
    int fd = _dup(_fileno(stdout));
    if (fd < 0)
        return nullptr;
    // Text mode would turn every byte 10 into 13 10.
    _setmode(fd, _O_BINARY);
    return StreamOfDescriptor(fd);
}

static OutputKind Failed(DWORD error)
{
    errno = ErrnoFromWindows(error);
    return OutputFailed;
}

// The path of the file the handle has open, every link resolved (in the
// \\?\ form GetFinalPathNameByHandleW gives, which every wide call
// takes), in UTF-8; null when there is none.
static char* FinalPath(HANDLE handle)
{
    wchar_t path[WidePathRoom];
    DWORD length = GetFinalPathNameByHandleW(handle, path, WidePathRoom, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= (DWORD)WidePathRoom)
        return nullptr;
    return Utf8FromWide(path);
}

// The text of the symbolic link of that name, not followed: null (errno
// set) when it cannot be read or is no symbolic link.
static char* ReadLinkText(const wchar_t* link, bool* relative)
{
    HANDLE handle = CreateFileW(link, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = ErrnoFromWindows(GetLastError());
        return nullptr;
    }
    static unsigned char data[MAXIMUM_REPARSE_DATA_BUFFER_SIZE];
    DWORD got = 0;
    BOOL read = DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, data, sizeof data, &got, nullptr);
    DWORD error = GetLastError();
    CloseHandle(handle);
    if (!read) {
        errno = ErrnoFromWindows(error);
        return nullptr;
    }
    char* text = SymbolicLinkText(data, got, relative);
    if (text == nullptr)
        errno = EINVAL;
    return text;
}

// The file a symbolic link naming no existing file would create, as on
// POSIX: each link's text taken from the folder the link is in. A reparse
// point of another kind (a junction, a cloud file's) ends the chain, as
// any file does. Newly allocated; null with errno set when the chain does
// not end or a link in it cannot be read.
static char* DanglingLinkEnd(const char* name)
{
    char* path = strdup(name);
    for (int hops = 0; path != nullptr; hops++) {
        wchar_t wide[WidePathRoom];
        if (!WidePath(path, wide)) {
            free(path);
            return nullptr;
        }
        DWORD attributes = GetFileAttributesW(wide);
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
            return path;
        if (hops == 40) {
            free(path);
            errno = ELOOP;
            return nullptr;
        }
        bool relative = false;
        char* text = ReadLinkText(wide, &relative);
        if (text == nullptr && errno == EINVAL)
            return path;
        char* next = text == nullptr ? nullptr : LinkTarget(path, text, relative);
        if (text != nullptr && next == nullptr)
            errno = ENOMEM;
        free(text);
        free(path);
        path = next;
    }
    return nullptr;
}

OutputKind OutputOpen(const char* name, FILE** stream, char** target)
{
    *stream = nullptr;
    *target = nullptr;
    wchar_t wide[WidePathRoom];
    if (!WidePath(name, wide))
        return OutputFailed;
    DWORD attributes = GetFileAttributesW(wide);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return OutputDirectory;
    // Opening what is there, without truncating it, is the one way to
    // learn whether it is a file on disk; NUL answers to any folder.
    HANDLE handle = CreateFileW(wide, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD error = GetLastError();
    if (handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_DISK) {
        *stream = StreamOfHandle(handle);
        return *stream == nullptr ? OutputFailed : OutputStream;
    }
    if (handle == INVALID_HANDLE_VALUE && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND &&
        !(error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES))
        return Failed(error);
    // A file that is there (read-only ones refuse to be opened for
    // writing) is replaced where any links lead, as a POSIX rename of
    // the resolved path does: MoveFileExW would put the file in place of
    // the link itself.
    if (handle == INVALID_HANDLE_VALUE && attributes != INVALID_FILE_ATTRIBUTES)
        handle = CreateFileW(wide, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        *target = FinalPath(handle);
        CloseHandle(handle);
        if (*target != nullptr)
            return OutputFile;
    }
    // A link that names no file yet: the file is made where it points.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        *target = DanglingLinkEnd(name);
        return *target == nullptr ? OutputFailed : OutputFile;
    }
    // A new file, or one whose final path cannot be had: a missing folder
    // or a file that cannot be replaced is said when the temporary is
    // made or moved.
    *target = strdup(name);
    if (*target == nullptr) {
        errno = ENOMEM;
        return OutputFailed;
    }
    return OutputFile;
}

FILE* OutputCreateTemporary(const char* target, char** temporary)
{
    size_t length = strlen(target);
    char* name = (char*)malloc(length + 16);
    if (name == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    unsigned seed = (unsigned)GetCurrentProcessId() * 2654435761u ^ (unsigned)GetTickCount();
    for (int attempt = 0; attempt < 100; attempt++) {
        snprintf(name, length + 16, "%s.%06x", target, (seed + (unsigned)attempt * 40503u) & 0xFFFFFF);
        wchar_t wide[WidePathRoom];
        if (!WidePath(name, wide)) {
            int saved = errno;
            free(name);
            errno = saved;
            return nullptr;
        }
        HANDLE handle =
            CreateFileW(wide, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD error = GetLastError();
        if (handle != INVALID_HANDLE_VALUE) {
            FILE* file = StreamOfHandle(handle);
            if (file == nullptr) {
                int saved = errno;
                OutputRemove(name);
                free(name);
                errno = saved;
                return nullptr;
            }
            *temporary = name;
            return file;
        }
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            free(name);
            errno = ErrnoFromWindows(error);
            return nullptr;
        }
    }
    free(name);
    errno = EEXIST;
    return nullptr;
}

// What of a replaced file's attributes its successor takes, as a POSIX
// replacement takes the permission bits.
static const DWORD KeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The temporary takes the target's attributes before it takes its place,
// so what appears is whole in both. A read-only target refuses to be
// replaced, where a POSIX rename over it succeeds: it is made writable
// for the move, and read-only again when the move fails.
bool OutputReplace(const char* temporary, const char* target)
{
    wchar_t from[WidePathRoom];
    wchar_t to[WidePathRoom];
    if (!WidePath(temporary, from) || !WidePath(target, to))
        return false;
    DWORD old = GetFileAttributesW(to);
    bool readOnly = old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY) != 0;
    if (old != INVALID_FILE_ATTRIBUTES) {
        DWORD kept = old & KeptAttributes;
        if (!SetFileAttributesW(from, kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL) ||
            (readOnly && !SetFileAttributesW(to, old & ~FILE_ATTRIBUTE_READONLY))) {
            errno = ErrnoFromWindows(GetLastError());
            return false;
        }
    }
    if (MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING) != 0)
        return true;
    DWORD error = GetLastError();
    if (readOnly)
        SetFileAttributesW(to, old);
    errno = ErrnoFromWindows(error);
    return false;
}

// It may be read-only by now, which DeleteFileW refuses.
void OutputRemove(const char* temporary)
{
    wchar_t wide[WidePathRoom];
    if (!WidePath(temporary, wide))
        return;
    SetFileAttributesW(wide, FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(wide);
}
