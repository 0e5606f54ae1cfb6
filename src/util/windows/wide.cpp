// Conversions of wide.h.
#include "wide.h"

#include <errno.h>
#include <stdlib.h>
#include <windows.h>

bool WidePath(const char* text, wchar_t* out)
{
    // The length of -1 converts the terminator as well, so a name fits only when it takes at most
    // 32767 units before it.
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, out, WidePathRoom) > 0)
        return true;
    errno = GetLastError() == ERROR_INSUFFICIENT_BUFFER ? ENAMETOOLONG : EINVAL;
    return false;
}

char* Utf8FromWide(const wchar_t* text)
{
    // Measures first: the length counts the terminator, so "ab" gives 3 and the block needs no
    // byte added.
    int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        errno = EINVAL;
        return nullptr;
    }
    char* utf8 = (char*)malloc((size_t)length);
    if (utf8 == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, length, nullptr, nullptr);
    return utf8;
}

// DanglingLinkEnd in outputs.cpp takes EINVAL from ReadLinkText as the end of a link chain and
// other values as failures, so moving a code to or from EINVAL changes where a chain may end.
// Codes not listed become EIO.
int ErrnoFromWindows(unsigned long error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
        return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    default:
        return EIO;
    }
}
