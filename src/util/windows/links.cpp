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

char* LinkTarget(const char* link, const char* text, bool relative)
{
    size_t keep = 0;
    if (relative && IsSeparator(text[0])) {
        keep = link[0] != '\0' && link[1] == ':' ? 2 : 0;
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
