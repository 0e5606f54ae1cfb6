// The reflection texture, the three rendering styles and the display lists.
// Style state is set once when the style changes, never per frame; the
// lists hold geometry only, so a style applies to them at once.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "app.h"
#include "engines.h"
#include "parts.h"
#include "readtex.h"

static const GLfloat AmbientPlain[4] = { 0.2f, 0.2f, 0.2f, 1.0f };
static const GLfloat AmbientReflective[4] = { 0.4f, 0.4f, 0.4f, 1.0f };
static const GLfloat WireframeLineWidth = 1.5f;
static const int StyleCount = 3;

// The install layout, from the build configuration: the data directory as
// seen from the directory of the executables, and as configured.
#ifndef ENGINE_DATA_FROM_BIN
#define ENGINE_DATA_FROM_BIN "../share"
#endif
#ifndef ENGINE_DATA_DIR
#define ENGINE_DATA_DIR "/usr/local/share"
#endif
static const char ReflectionImageName[] = "tavolin/reflect.rgb";  // under the data directory

// Appends the components of path to out (of size bytes, holding an
// absolute path), dropping "." and taking out a component for each "..".
// Lexical, which is exact for the executable's directory: the kernel gives
// it with every link resolved.
static bool AppendComponents(char* out, size_t size, const char* path)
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
            while (length > 0 && out[length - 1] != '/')
                length--;
            if (length > 0)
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
    const char* slash = executable != nullptr && executable[0] == '/' ? strrchr(executable, '/') : nullptr;
    if (slash != nullptr && (size_t)(slash - executable) < sizeof path) {
        char dir[sizeof path];
        memcpy(dir, executable, (size_t)(slash - executable));
        dir[slash - executable] = '\0';
        made = AppendComponents(path, sizeof path, dir) && AppendComponents(path, sizeof path, ENGINE_DATA_FROM_BIN);
    } else {
        made = AppendComponents(path, sizeof path, ENGINE_DATA_DIR);
    }
    if (made && AppendComponents(path, sizeof path, ReflectionImageName))
        AddPlace(places, path);

    const char* name = strrchr(ReflectionImagePath, '/');
    snprintf(path, sizeof path, "./%s", name != nullptr ? name + 1 : ReflectionImagePath);
    AddPlace(places, path);
}

int LoadFirstImage(const ImagePlaces* places)
{
    int missing[MaxImagePlaces];
    for (int i = 0; i < places->Count; i++) {
        FILE* file = fopen(places->Paths[i], "rb");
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

// The executable as the kernel knows it, or null.
static const char* ExecutablePath(char* path, size_t size)
{
    ssize_t length = readlink("/proc/self/exe", path, size - 1);
    if (length <= 0 || (size_t)length >= size - 1)
        return nullptr;
    path[length] = '\0';
    return path;
}

void InitReflectionTexture()
{
    glGenTextures(1, &AppState.TextureId);
    glBindTexture(GL_TEXTURE_2D, AppState.TextureId);
    // All levels are built, but linear filtering samples the base level only.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Configured here, switched on by the reflection-mapped style.
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    char executable[4096];
    ImagePlaces places;
    ListReflectionImagePlaces(ExecutablePath(executable, sizeof executable), &places);
    if (LoadFirstImage(&places) < 0) {
        printf("Error: couldn't load texture image file %s\n", ReflectionImagePath);
        exit(1);
    }
}

void NextRenderStyle()
{
    AppState.RenderStyle = (unsigned)(AppState.RenderStyle + 1) < (unsigned)StyleCount ? AppState.RenderStyle + 1 : 0;

    // common base, then what the style adds to it
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, AmbientPlain);

    switch (AppState.RenderStyle) {
    case 0:  // shaded
        glEnable(GL_LIGHTING);
        break;
    case 1:  // wireframe: unlit, coloured by the current colour
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glEnable(GL_LINE_SMOOTH);
        glEnable(GL_BLEND);
        glLineWidth(WireframeLineWidth);
        break;
    case 2:  // reflection-mapped
        glEnable(GL_LIGHTING);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, AmbientReflective);
        break;
    }
}

static void DrawRod(const Engine* eng)
{
    DrawLink(eng->RodLength, eng->RodThickness, eng->CrankPinRadius, eng->WristPinRadius);
}

// The name goes into the record before its list is opened. A GL out of
// names gives 0, and list 0 must never be recorded into.
static bool CompileList(GLuint* name, void (*draw)(const Engine*), const Engine* eng)
{
    *name = glGenLists(1);
    if (*name == 0)
        return false;
    glNewList(*name, GL_COMPILE);
    draw(eng);
    glEndList();
    return true;
}

static bool BuildDisplayLists()
{
    for (Engine& eng : Engines) {
        if (!CompileList(&eng.CrankList, DrawCrankshaft, &eng) || !CompileList(&eng.RodList, DrawRod, &eng) ||
            !CompileList(&eng.PistonList, DrawPiston, &eng) || !CompileList(&eng.BlockList, DrawEngineBlock, &eng))
            return false;
    }
    return true;
}

static void DeleteList(GLuint* name)
{
    if (*name != 0)
        glDeleteLists(*name, 1);
    *name = 0;
}

static void DeleteDisplayLists()
{
    for (Engine& eng : Engines) {
        DeleteList(&eng.CrankList);
        DeleteList(&eng.RodList);
        DeleteList(&eng.PistonList);
        DeleteList(&eng.BlockList);
    }
}

void ToggleDisplayLists()
{
    bool wasOn = AppState.UseDisplayLists;
    AppState.UseDisplayLists = !AppState.UseDisplayLists;
    if (wasOn) {
        DeleteDisplayLists();
        return;
    }
    if (!BuildDisplayLists()) {
        // Half a set of lists would mix modes and misname the one shown.
        DeleteDisplayLists();
        AppState.UseDisplayLists = false;
        fprintf(stderr, "Display lists unavailable (glGenLists gave no name); staying in immediate mode\n");
    }
}
