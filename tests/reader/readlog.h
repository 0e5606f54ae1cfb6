// Watches the reader's positioned reads: the binary is linked with
// --wrap=pread (on Windows, of ReadFile's import), so while a log is armed
// every positioned read the reader makes is counted. The read-ahead windows are filled this way and nothing else is,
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

// Called by the wrapped read (readlog_posix.cpp, readlog_windows.cpp)
// with what each read gave.
void LogRead(long got);

// Lowers RawImageWindowBytes for one scope and puts it back after.
struct WindowBytesScope {
    explicit WindowBytesScope(unsigned bytes);
    ~WindowBytesScope();
    unsigned saved;
};

#endif
