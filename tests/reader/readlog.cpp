// The wrapped pread behind readlog.h.
#include "readlog.h"

#include "rawimage.h"

#include <sys/types.h>
#include <unistd.h>

// Passes each pread through unchanged and, between arming and disarming, adds those that gave
// bytes to one shared tally.
extern "C" ssize_t __real_pread(int fd, void* buf, size_t count, off_t offset);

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

extern "C" ssize_t __wrap_pread(int fd, void* buf, size_t count, off_t offset)
{
    ssize_t got = __real_pread(fd, buf, count, offset);
    // A failed read returns -1, which the cast below would turn into a huge byte count.
    if (Armed && got > 0) {
        Log.calls++;
        Log.bytes += (size_t)got;
    }
    return got;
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
