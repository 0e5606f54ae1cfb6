// Watches the C allocator for the reader under test: the binary is linked
// with --wrap=malloc,calloc,free, so while a log is armed every request is
// counted, the largest is remembered and chosen requests can be refused.
#ifndef TAVOLIN_TEST_ALLOCLOG_H
#define TAVOLIN_TEST_ALLOCLOG_H

#include <stddef.h>

struct AllocationLog {
    long calls;         // requests seen while armed
    long live;          // obtained minus given back while armed
    size_t largest;     // largest request
    size_t last;        // most recent request
    long failCall;      // refuse this request (1 = first); 0: none
    size_t failAbove;   // refuse every request larger than this
    long refused;       // requests refused so far
};

// Starts a fresh log; failCall and failAbove as above (0 for none).
void ArmAllocationLog(long failCall, size_t failAbove);
// Stops counting and returns what was seen.
AllocationLog DisarmAllocationLog();

#endif
