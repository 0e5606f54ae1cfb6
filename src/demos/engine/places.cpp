// Where the reflection image is looked for and which place gives it: the
// places listed for the executable's install prefix, each once, and the
// load from the first that holds a file.
// This is the demo's search, ending with the current directory. The
// reader's own fallback to the current directory (RawImageOpen), its
// contract with any caller, lies beneath it and is never reached from
// here: each place is opened first, and only one that opens is loaded.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "app.h"
#include "files.h"
#include "platform.h"
#include "readtex.h"

// The install layout, from the build configuration: the directory the
// image is installed under (the data directory; on Windows the
// executables' own), as seen from the directory of the executables and as
// configured, and the image's path under it.
#ifndef ENGINE_IMAGE_BASE_FROM_BIN
#define ENGINE_IMAGE_BASE_FROM_BIN "../share"
#endif
#ifndef ENGINE_IMAGE_BASE
#define ENGINE_IMAGE_BASE "/usr/local/share"
#endif
#ifndef ENGINE_IMAGE_IN_BASE
#define ENGINE_IMAGE_IN_BASE "tavolin/reflect.rgb"
#endif
static const char ReflectionImageName[] = ENGINE_IMAGE_IN_BASE;

// Appends the components of path to out (of size bytes, holding an
// absolute path whose root takes its first root bytes, without the
// separator after them), dropping "." and taking out a component for each
// "..". Lexical, which is exact for the executable's directory: the
// system gives it with every link resolved.
static bool AppendComponents(char* out, size_t size, size_t root, const char* path)
{
    size_t length = strlen(out);
    while (*path != '\0') {
        while (*path == '/')
            path++;
        const char* end = path;
        while (*end != '\0' && *end != '/')
            end++;
        size_t n = (size_t)(end - path);
        if (n == 2 && path[0] == '.' && path[1] == '.') {
            while (length > root && out[length - 1] != '/')
                length--;
            if (length > root)
                length--;
        } else if (n > 0 && !(n == 1 && path[0] == '.')) {
            if (length + 1 + n >= size)
                return false;
            out[length++] = '/';
            memcpy(out + length, path, n);
            length += n;
        }
        out[length] = '\0';
        path = end;
    }
    return true;
}

static void AddPlace(ImagePlaces* places, const char* path)
{
    for (int i = 0; i < places->Count; i++)
        if (strcmp(places->Paths[i], path) == 0)
            return;
    snprintf(places->Paths[places->Count++], sizeof places->Paths[0], "%s", path);
}

void ListReflectionImagePlaces(const char* executable, ImagePlaces* places)
{
    places->Count = 0;
    AddPlace(places, ReflectionImagePath);

    char path[sizeof places->Paths[0]] = "";
    bool made;
    // The root ("/" or "C:/") stands in path without its separator, which
    // each component brings along.
    size_t root = executable != nullptr ? PathRootLength(executable) : 0;
    const char* slash = root > 0 ? strrchr(executable + root - 1, '/') : nullptr;
    if (slash != nullptr && (size_t)(slash - executable) < sizeof path) {
        char dir[sizeof path];
        memcpy(dir, executable + root - 1, (size_t)(slash - executable) - (root - 1));
        dir[(size_t)(slash - executable) - (root - 1)] = '\0';
        memcpy(path, executable, root - 1);
        path[root - 1] = '\0';
        made = AppendComponents(path, sizeof path, root - 1, dir) &&
               AppendComponents(path, sizeof path, root - 1, ENGINE_IMAGE_BASE_FROM_BIN);
    } else {
        made = AppendComponents(path, sizeof path, 0, ENGINE_IMAGE_BASE);
    }
    if (made && AppendComponents(path, sizeof path, root > 0 ? root - 1 : 0, ReflectionImageName))
        AddPlace(places, path);

    const char* name = strrchr(ReflectionImagePath, '/');
    snprintf(path, sizeof path, "./%s", name != nullptr ? name + 1 : ReflectionImagePath);
    AddPlace(places, path);
}

int LoadFirstImage(const ImagePlaces* places)
{
    int missing[MaxImagePlaces];
    for (int i = 0; i < places->Count; i++) {
        FILE* file = FileOpen(places->Paths[i], "rb");
        if (file == nullptr) {
            missing[i] = errno;
            continue;
        }
        fclose(file);
        if (LoadRGBMipmaps(places->Paths[i], GL_RGB))
            return i;
        for (int k = 0; k < i; k++)
            fprintf(stderr, "%s: %s\n", places->Paths[k], strerror(missing[k]));
        fprintf(stderr, "%s: found, but not a reflection image that can be used\n", places->Paths[i]);
        return -1;
    }
    for (int k = 0; k < places->Count; k++)
        fprintf(stderr, "%s: %s\n", places->Paths[k], strerror(missing[k]));
    fprintf(stderr, "File not found\n");
    return -1;
}
