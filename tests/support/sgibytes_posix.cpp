// POSIX: where scratch directories are made, and the count of open files,
// behind sgibytes.h (sgibytes_windows.cpp is the other).
#include "sgibytes.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>

std::string MakeScratchDir(const char* name)
{
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/" + name + "-XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr) {
        perror("mkdtemp");
        abort();
    }
    return pattern;
}

int OpenFileCount()
{
    DIR* d = opendir("/proc/self/fd");
    if (d == nullptr)
        return -1;
    int count = 0;
    while (readdir(d) != nullptr)
        count++;
    closedir(d);
    return count;
}
