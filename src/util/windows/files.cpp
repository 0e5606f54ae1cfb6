// files.h on Windows: UTF-8 names become wide ones for the system's wide
// calls, and positioned reads go to the file's handle.
#include "files.h"
#include "wide.h"

#include <errno.h>
#include <io.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

FILE* FileOpen(const char* name, const char* mode)
{
    wchar_t wideName[WidePathRoom];
    wchar_t wideMode[8];
    if (!WidePath(name, wideName))
        return nullptr;
    int k = 0;
    for (; mode[k] != '\0' && k < 7; k++)
        wideMode[k] = (wchar_t)(unsigned char)mode[k];
    wideMode[k] = L'\0';
    return _wfopen(wideName, wideMode);
}

// long is 32 bits here; the 64-bit calls see files past 2 GiB.
int64_t FileLength(FILE* file)
{
    if (_fseeki64(file, 0, SEEK_END) != 0)
        return -1;
    return _ftelli64(file);
}

// ReadFile at an offset moves the handle's file pointer, on which the C
// runtime's own position (ftell, and its next buffer fill) rests; the
// pointer is put back where it was, so stdio's reads of the same stream
// never see these.
long FileReadAt(FILE* file, unsigned char* dest, size_t count, uint64_t offset)
{
    HANDLE handle = (HANDLE)_get_osfhandle(_fileno(file));
    if (handle == INVALID_HANDLE_VALUE)
        return -1;
    LARGE_INTEGER zero, saved;
    zero.QuadPart = 0;
    if (!SetFilePointerEx(handle, zero, &saved, FILE_CURRENT))
        return -1;
    size_t done = 0;
    bool failed = false;
    while (done < count) {
        uint64_t at = offset + done;
        OVERLAPPED where;
        memset(&where, 0, sizeof where);
        where.Offset = (DWORD)at;
        where.OffsetHigh = (DWORD)(at >> 32);
        size_t left = count - done;
        DWORD want = left > 0x40000000 ? 0x40000000 : (DWORD)left;
        DWORD got = 0;
        if (!ReadFile(handle, dest + done, want, &got, &where)) {
            failed = GetLastError() != ERROR_HANDLE_EOF;
            break;
        }
        if (got == 0)
            break;
        done += got;
    }
    if (!SetFilePointerEx(handle, saved, nullptr, FILE_BEGIN))
        failed = true;
    return failed ? -1 : (long)done;
}

bool FileWriteAll(FILE* file, const unsigned char* bytes, size_t count)
{
    int fd = _fileno(file);
    while (count > 0) {
        unsigned piece = count > 0x40000000 ? 0x40000000u : (unsigned)count;
        int done = _write(fd, bytes, piece);
        if (done < 0)
            return false;
        bytes += done;
        count -= (size_t)done;
    }
    return true;
}

const char* PathLastName(const char* name)
{
    const char* last = nullptr;
    for (const char* p = name; *p != '\0'; p++)
        if (*p == '/' || *p == '\\')
            last = p;
    return last == nullptr ? nullptr : last + 1;
}

int PathIsDirectory(const char* name)
{
    wchar_t wide[WidePathRoom];
    if (!WidePath(name, wide))
        return -1;
    DWORD attributes = GetFileAttributesW(wide);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        errno = ErrnoFromWindows(GetLastError());
        return -1;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 1 : 0;
}
