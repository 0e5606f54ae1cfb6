// freeglut's font where freeglut is a shared library (Linux): read from
// the library itself, which needs no glutInit and no X connection.
#include <dlfcn.h>
#include <stdio.h>

#include "bitmapfont.h"

// freeglut's library names, newest first.
static const char* const FreeglutLibraries[] = { "libglut.so.3.12", "libglut.so.3" };

static void* FontLibrary = nullptr;

const FreeglutFont* FindFreeglutFont(char* why, int size)
{
    void* library = nullptr;
    for (const char* name : FreeglutLibraries)
        if ((library = dlopen(name, RTLD_NOW | RTLD_LOCAL)) != nullptr)
            break;
    if (library == nullptr) {
        snprintf(why, (size_t)size, "cannot open freeglut for its 8x13 font (%s)", dlerror());
        return nullptr;
    }
    const FreeglutFont* font = (const FreeglutFont*)dlsym(library, "fgFontFixed8x13");
    if (font == nullptr) {
        snprintf(why, (size_t)size, "freeglut's 8x13 font is not laid out as expected: it has no fgFontFixed8x13");
        dlclose(library);
        return nullptr;
    }
    FontLibrary = library;
    return font;
}

void ReleaseFreeglutFont()
{
    if (FontLibrary != nullptr)
        dlclose(FontLibrary);
    FontLibrary = nullptr;
}
