// Windows: the reader's positioned reads are ReadFile calls at an offset
// (src/util/windows). A call into a DLL goes through its import pointer,
// __imp_ReadFile, so that pointer is what the binary is linked to wrap
// (--wrap=__imp_ReadFile): this one points at the counting read. Stdio's
// own reads happen inside the C runtime's DLL and are not seen.
#include "readlog.h"

#include <windows.h>

typedef BOOL(WINAPI* ReadFileProc)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
extern "C" ReadFileProc __real___imp_ReadFile;

static BOOL WINAPI CountedReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD got, LPOVERLAPPED at)
{
    BOOL ok = __real___imp_ReadFile(file, buffer, count, got, at);
    LogRead(ok && got != nullptr ? (long)*got : -1);
    return ok;
}

extern "C" {
ReadFileProc __wrap___imp_ReadFile = CountedReadFile;
}
