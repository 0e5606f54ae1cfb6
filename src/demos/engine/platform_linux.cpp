// Linux: GLUT's loader knows every entry point, and the kernel names the
// running executable with every link resolved.
#include "platform.h"

#include <unistd.h>

GLADapiproc GLEntryPoint(const char* name)
{
    return (GLADapiproc)glutGetProcAddress(name);
}

size_t PathRootLength(const char* path)
{
    return path[0] == '/' ? 1 : 0;
}

const char* ExecutablePath(char* path, size_t size)
{
    ssize_t length = readlink("/proc/self/exe", path, size - 1);
    if (length <= 0 || (size_t)length >= size - 1)
        return nullptr;
    path[length] = '\0';
    return path;
}
