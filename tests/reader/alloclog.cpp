// The wrapped allocator behind alloclog.h. Only calls made by code linked
// into the test binary pass through here (the C library's own calls, as in
// fopen, do not), which is exactly the reader's share.
#include "alloclog.h"

#include <stdint.h>

extern "C" void* __real_malloc(size_t size);
extern "C" void* __real_calloc(size_t count, size_t size);
extern "C" void __real_free(void* p);

static bool Armed = false;
static AllocationLog Log;

void ArmAllocationLog(long failCall, size_t failAbove)
{
    Log = AllocationLog();
    Log.failCall = failCall;
    Log.failAbove = failAbove;
    Armed = true;
}

AllocationLog DisarmAllocationLog()
{
    Armed = false;
    return Log;
}

static bool Refuse(size_t bytes)
{
    Log.calls++;
    Log.last = bytes;
    if (bytes > Log.largest)
        Log.largest = bytes;
    if (Log.calls == Log.failCall || (Log.failAbove != 0 && bytes > Log.failAbove)) {
        Log.refused++;
        return true;
    }
    return false;
}

extern "C" void* __wrap_malloc(size_t size)
{
    if (!Armed)
        return __real_malloc(size);
    if (Refuse(size))
        return nullptr;
    void* p = __real_malloc(size);
    if (p != nullptr)
        Log.live++;
    return p;
}

extern "C" void* __wrap_calloc(size_t count, size_t size)
{
    if (!Armed)
        return __real_calloc(count, size);
    size_t bytes = size != 0 && count > SIZE_MAX / size ? SIZE_MAX : count * size;
    if (Refuse(bytes))
        return nullptr;
    void* p = __real_calloc(count, size);
    if (p != nullptr)
        Log.live++;
    return p;
}

extern "C" void __wrap_free(void* p)
{
    if (Armed && p != nullptr)
        Log.live--;
    __real_free(p);
}
