// Between the UTF-8 names the programs use and the wide ones of Windows'
// calls, and from Windows' error codes to errno (so perror says what a
// POSIX system would).
#ifndef TAVOLIN_WIDE_H
#define TAVOLIN_WIDE_H

#include <wchar.h>

// Room for any Windows path, in UTF-16 units with its terminator.
const int WidePathRoom = 32768;

// Converts a UTF-8 name into out, of WidePathRoom units, without asking
// for memory: the reader's tests count every allocation it makes, and a
// name is converted at each open. False, with errno set, for text that is
// not UTF-8 or too long.
bool WidePath(const char* text, wchar_t* out);

// Newly allocated; null, with errno set, for text that is not UTF-16 (or
// no memory).
char* Utf8FromWide(const wchar_t* text);

int ErrnoFromWindows(unsigned long error);

#endif
