// POSIX: the reader's positioned reads are preads (src/util/posix).
#include "readlog.h"

#include <sys/types.h>
#include <unistd.h>

extern "C" ssize_t __real_pread(int fd, void* buf, size_t count, off_t offset);

extern "C" ssize_t __wrap_pread(int fd, void* buf, size_t count, off_t offset)
{
    ssize_t got = __real_pread(fd, buf, count, offset);
    LogRead((long)got);
    return got;
}
