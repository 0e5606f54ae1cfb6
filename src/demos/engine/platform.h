// The few things the demo does differently on each platform, one small
// file per platform (platform_linux.cpp, platform_windows.cpp) chosen by
// the build: where GL entry points come from, where the executable is,
// and the paths of this system.
#ifndef TAVOLIN_PLATFORM_H
#define TAVOLIN_PLATFORM_H

#include <stddef.h>

#include "glinc.h"

// The GL entry point of that name, for gladLoadGL, or null.
GLADapiproc GLEntryPoint(const char* name);

// The running executable's path as the system gives it, in path (of size
// bytes), or null: on Linux the kernel's, with every link resolved; on
// Windows the path it was loaded from, in UTF-8 with '/' between
// components.
const char* ExecutablePath(char* path, size_t size);

// How many leading bytes of path name its root, the separator that ends
// it included ("/", "C:/", "//server/share/"); 0 for a relative path.
size_t PathRootLength(const char* path);

#endif
