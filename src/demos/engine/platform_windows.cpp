// Windows: opengl32.dll exports GL 1.1's own functions, which
// wglGetProcAddress (behind glutGetProcAddress) is documented not to give;
// everything newer comes through GLUT. Paths come from the wide-character
// API and are kept in UTF-8 with '/' between components, so a folder named
// in letters outside the ANSI code page still works.
#include "platform.h"

#include <stdint.h>
#include <wchar.h>
#include <windows.h>

GLADapiproc GLEntryPoint(const char* name)
{
    // Loaded by the GL the program draws with; a program with no GL
    // loaded (the recording layer's tests) gets GLUT's answers alone.
    HMODULE gl = GetModuleHandleW(L"opengl32.dll");
    if (gl != nullptr) {
        FARPROC proc = GetProcAddress(gl, name);
        if (proc != nullptr)
            return (GLADapiproc)proc;
    }
    // Some drivers' wglGetProcAddress answers 1, 2, 3 or -1 for a function
    // they lack: as good as none, and a crash at its first call.
    GLADapiproc proc = (GLADapiproc)glutGetProcAddress(name);
    uintptr_t value = (uintptr_t)proc;
    if (value == 1 || value == 2 || value == 3 || value == UINTPTR_MAX)
        return nullptr;
    return proc;
}

static bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

size_t PathRootLength(const char* path)
{
    if (((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':' &&
        IsSeparator(path[2]))
        return 3;
    // A share: //server/share/ is the root.
    if (IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] != '\0' && !IsSeparator(path[2])) {
        size_t length = 2;
        for (int part = 0; part < 2; part++) {
            while (path[length] != '\0' && !IsSeparator(path[length]))
                length++;
            if (path[length] == '\0')
                return 0;
            length++;
        }
        return length;
    }
    return 0;
}

const char* ExecutablePath(char* path, size_t size)
{
    static wchar_t wide[32768];  // the longest path Windows has
    DWORD count = (DWORD)(sizeof wide / sizeof wide[0]);
    DWORD length = GetModuleFileNameW(nullptr, wide, count);
    if (length == 0 || length >= count)
        return nullptr;
    // A long-path name (\\?\C:\...) is the plain one behind its prefix.
    const wchar_t* plain = wide;
    if (wcsncmp(wide, L"\\\\?\\", 4) == 0 && wide[5] == L':')
        plain = wide + 4;
    int bytes = WideCharToMultiByte(CP_UTF8, 0, plain, -1, path, (int)size, nullptr, nullptr);
    if (bytes <= 0)
        return nullptr;
    for (char* c = path; *c != '\0'; c++)
        if (*c == '\\')
            *c = '/';
    return path;
}
