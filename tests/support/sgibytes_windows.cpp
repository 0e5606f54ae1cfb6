// Windows: where scratch directories are made, and the count of open
// files, behind sgibytes.h (sgibytes_posix.cpp is the other). Scratch
// directories go under the user's temporary folder, which under Wine is
// inside the run's own prefix.
#include "sgibytes.h"

#include <direct.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

std::string MakeScratchDir(const char* name)
{
    char base[MAX_PATH + 1];
    DWORD length = GetTempPathA(sizeof base, base);
    if (length == 0 || length > MAX_PATH) {
        fprintf(stderr, "GetTempPath failed\n");
        abort();
    }
    for (unsigned attempt = 0; attempt < 1000; attempt++) {
        char dir[MAX_PATH + 64];
        snprintf(dir, sizeof dir, "%s%s-%lu-%u", base, name, GetCurrentProcessId(), attempt);
        if (_mkdir(dir) == 0)
            return dir;
    }
    perror("_mkdir");
    abort();
}

// The C runtime's open descriptors: a stream the reader left open holds one.
int OpenFileCount()
{
    int count = 0;
    for (int fd = 0; fd < 2048; fd++)
        if (_get_osfhandle(fd) != -1)
            count++;
    return count;
}
