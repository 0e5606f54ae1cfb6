// links.h: the symbolic-link part of the reparse data, laid out as
// REPARSE_DATA_BUFFER (which only the driver kit's headers declare).
#include "links.h"
#include "wide.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

static const uint32_t SymbolicLinkTag = 0xA000000Cu;  // IO_REPARSE_TAG_SYMLINK
static const uint32_t RelativeFlag = 1;                // SYMLINK_FLAG_RELATIVE
// The tag, two lengths, then four name offsets and lengths and the flags
// before the names themselves.
static const size_t NamesStart = 8 + 12;

static uint16_t Little16(const unsigned char* p)
{
    return (uint16_t)(p[0] | p[1] << 8);
}

static uint32_t Little32(const unsigned char* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

char* SymbolicLinkText(const unsigned char* data, size_t size, bool* relative)
{
    if (size < NamesStart || Little32(data) != SymbolicLinkTag)
        return nullptr;
    size_t names = size - NamesStart;
    size_t offset = Little16(data + 12);  // the print name
    size_t length = Little16(data + 14);
    if (length == 0) {
        offset = Little16(data + 8);  // the substitute name
        length = Little16(data + 10);
    }
    if (length == 0 || length % 2 != 0 || offset > names || length > names - offset)
        return nullptr;
    *relative = (Little32(data + 16) & RelativeFlag) != 0;
    size_t count = length / 2;
    wchar_t* text = (wchar_t*)malloc((count + 1) * sizeof(wchar_t));
    if (text == nullptr)
        return nullptr;
    memcpy(text, data + NamesStart + offset, length);
    text[count] = L'\0';
    if (wcsncmp(text, L"\\??\\", 4) == 0)
        text[1] = L'\\';
    char* utf8 = Utf8FromWide(text);
    free(text);
    return utf8;
}

static bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

static bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The end of the path's component that starts at byte at: its next
// separator, or the end of the path.
static size_t ComponentEnd(const char* path, size_t at)
{
    while (path[at] != '\0' && !IsSeparator(path[at]))
        at++;
    return at;
}

// How many leading bytes of path name its drive, the separator after it
// left out: "C:", "\\server\share", "\\?\C:", "\\?\UNC\server\share",
// "\\?\Volume{...}"; 0 for a path with none (relative, or rooted on the
// current drive).
static size_t DriveLength(const char* path)
{
    if (IsLetter(path[0]) && path[1] == ':')
        return 2;
    if (!IsSeparator(path[0]) || !IsSeparator(path[1]))
        return 0;
    size_t at = 2;
    if ((path[2] == '?' || path[2] == '.') && IsSeparator(path[3])) {
        if (IsLetter(path[4]) && path[5] == ':')
            return 6;
        if (strncmp(path + 4, "UNC", 3) != 0 || !IsSeparator(path[7]))
            return ComponentEnd(path, 4);
        at = 8;
    }
    at = ComponentEnd(path, at);  // the server
    return path[at] == '\0' ? at : ComponentEnd(path, at + 1);
}

char* LinkTarget(const char* link, const char* text, bool relative)
{
    size_t keep = 0;
    if (relative && IsSeparator(text[0])) {
        keep = DriveLength(link);
    } else if (relative) {
        for (size_t k = 0; link[k] != '\0'; k++)
            if (IsSeparator(link[k]))
                keep = k + 1;
    }
    size_t length = strlen(text);
    char* path = (char*)malloc(keep + length + 1);
    if (path == nullptr)
        return nullptr;
    memcpy(path, link, keep);
    memcpy(path + keep, text, length + 1);
    return path;
}
