// Between the UTF-8 names the programs use and the wide ones of Windows'
// calls, and from Windows' error codes to errno (so perror says what a
// POSIX system would).
#ifndef TAVOLIN_WIDE_H
#define TAVOLIN_WIDE_H

#include <wchar.h>

// Newly allocated; null, with errno set, for text that is not UTF-8 (or no memory).
wchar_t* WideFromUtf8(const char* text);
char* Utf8FromWide(const wchar_t* text);

int ErrnoFromWindows(unsigned long error);

#endif
