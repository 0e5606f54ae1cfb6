// The log behind readlog.h; the wrapped read that feeds it is
// readlog_posix.cpp (pread) or readlog_windows.cpp (ReadFile).
#include "readlog.h"

#include "rawimage.h"

static bool Armed = false;
static ReadLog Log;

void ArmReadLog()
{
    Log = ReadLog();
    Armed = true;
}

ReadLog DisarmReadLog()
{
    Armed = false;
    return Log;
}

void LogRead(long got)
{
    if (Armed && got > 0) {
        Log.calls++;
        Log.bytes += (size_t)got;
    }
}

// The old value is saved before the body overwrites it, so nested scopes unwind in order.
WindowBytesScope::WindowBytesScope(unsigned bytes) : saved(RawImageWindowBytes)
{
    RawImageWindowBytes = bytes;
}

WindowBytesScope::~WindowBytesScope()
{
    RawImageWindowBytes = saved;
}
