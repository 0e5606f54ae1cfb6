// Watches the reader's positioned reads: the binary is linked with
// --wrap=pread, so while a log is armed every pread the reader makes is
// counted. The read-ahead windows are filled this way and nothing else is,
// so the count tells how often a walk over the rows went back to the file.
#ifndef TAVOLIN_TEST_READLOG_H
#define TAVOLIN_TEST_READLOG_H

#include <stddef.h>

struct ReadLog {
    long calls;     // preads that gave bytes
    size_t bytes;   // bytes they gave
};

void ArmReadLog();
ReadLog DisarmReadLog();

// Lowers RawImageWindowBytes for one scope and puts it back after.
struct WindowBytesScope {
    explicit WindowBytesScope(unsigned bytes);
    ~WindowBytesScope();
    unsigned saved;
};

#endif
