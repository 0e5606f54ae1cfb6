// Draws the validation frames on whatever GL the display offers, or with
// no display at all (validateframes-headless, the same frames through the
// headless GLUT stand-in): the demo's own StartUp and DisplayHandler
// through the frame harness, each frame of the demo's table of cases
// (harness/cases.cpp) written as a binary PPM, top row first, with its
// fields beside it as JSON.
// Usage: validateframes OUTDIR [GLUT options]
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "app.h"
#include "cases.h"
#include "frameharness.h"

static const int FrameWidth = CaseWidth, FrameHeight = CaseHeight;

// The frame's fields, beside its picture, so that the comparer never has
// to recover them from the case's name.
static bool WriteFields(const char* path, const DemoCase& c, int mode)
{
    char fields[512];
    if (!FormatCaseFields(fields, sizeof fields, c, mode)) {
        fprintf(stderr, "validateframes: the fields of %s do not fit\n", c.Name);
        return false;
    }
    FILE* f = fopen(path, "w");
    if (f == nullptr) {
        fprintf(stderr, "validateframes: %s: %s\n", path, strerror(errno));
        return false;
    }
    bool ok = fprintf(f, "%s\n", fields) > 0;
    if (fclose(f) != 0)
        ok = false;
    if (!ok)
        fprintf(stderr, "validateframes: could not write %s\n", path);
    return ok;
}

static bool WritePpm(const char* path, const unsigned char* rgb)
{
    FILE* f = fopen(path, "wb");
    if (f == nullptr) {
        fprintf(stderr, "validateframes: %s: %s\n", path, strerror(errno));
        return false;
    }
    fprintf(f, "P6\n%d %d\n255\n", FrameWidth, FrameHeight);
    size_t row = (size_t)FrameWidth * 3;
    bool ok = true;
    for (int y = FrameHeight - 1; y >= 0 && ok; y--)  // GL reads bottom row first
        ok = fwrite(rgb + (size_t)y * row, 1, row, f) == row;
    if (fclose(f) != 0)
        ok = false;
    if (!ok)
        fprintf(stderr, "validateframes: could not write %s\n", path);
    return ok;
}

int main(int argc, char** argv)
{
    // Ten seconds by the wall clock for the window, however slowly a
    // loaded machine maps it.
    if (!StartFrameHarness(&argc, argv, FrameWidth, FrameHeight, 10.0))
        return 1;
    if (argc != 2) {
        fprintf(stderr, "usage: validateframes OUTDIR [GLUT options]\n");
        StopFrameHarness();
        return 2;
    }
    const char* outDir = argv[1];
    if (mkdir(outDir, 0777) != 0 && errno != EEXIST) {
        fprintf(stderr, "validateframes: %s: %s\n", outDir, strerror(errno));
        StopFrameHarness();
        return 1;
    }
    printf("renderer: %s\n", (const char*)glGetString(GL_RENDERER));
    printf("version: %s\n", (const char*)glGetString(GL_VERSION));
    printf("vendor: %s\n", (const char*)glGetString(GL_VENDOR));
    fflush(stdout);

    unsigned char* rgb = (unsigned char*)malloc((size_t)FrameWidth * FrameHeight * 3);
    if (rgb == nullptr) {
        fprintf(stderr, "validateframes: out of memory\n");
        StopFrameHarness();
        return 1;
    }
    bool ok = true;
    // The same pictures from the drawers and replayed from the lists.
    for (int mode = 0; mode < ModeCount && ok; mode++) {
        for (int i = 0; i < FrameCaseCount; i++) {
            const DemoCase& c = FrameCases[i];
            EnterCase(c, mode);
            memset(rgb, 0, (size_t)FrameWidth * FrameHeight * 3);
            if (!DrawAndReadFrame(rgb, FrameWidth, FrameHeight)) {
                fprintf(stderr, "validateframes: %s was drawn with no swap to read it at\n", c.Name);
                ok = false;
                break;
            }
            glutMainLoopEvent();

            char path[4096];
            snprintf(path, sizeof path, "%s/%s.%s.ppm", outDir, c.Name, ModeIds[mode]);
            ok = WritePpm(path, rgb);
            snprintf(path, sizeof path, "%s/%s.%s.json", outDir, c.Name, ModeIds[mode]);
            ok = ok && WriteFields(path, c, mode);
            if (!ok)
                break;
            printf("frame %s %s\n", c.Name, ModeIds[mode]);
            fflush(stdout);
        }
    }
    free(rgb);
    // A leak checker sees what is left of ours.
    StopFrameHarness();
    return ok ? 0 : 1;
}
