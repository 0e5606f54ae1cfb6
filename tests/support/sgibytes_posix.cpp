// POSIX: the scratch directories and the count of open files behind
// sgibytes.h (sgibytes_windows.cpp is the other).
#include "sgibytes.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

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

void RemoveScratchDir(const std::string& dir)
{
    DIR* d = opendir(dir.c_str());
    if (d == nullptr)
        return;
    while (struct dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            unlink((dir + "/" + e->d_name).c_str());
    }
    closedir(d);
    rmdir(dir.c_str());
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
