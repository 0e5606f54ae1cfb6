// Draws the validation frames on whatever GL the display offers, or with
// no display at all (validateframes-headless, the same frames through the
// headless GLUT stand-in): the demo's own StartUp and DisplayHandler
// through the frame harness, each frame written as a binary PPM, top row
// first.
// Usage: validateframes OUTDIR [GLUT options]
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "app.h"
#include "engines.h"
#include "frameharness.h"

// One reference picture: which engine, style and toggles, at which crank
// angle. The info line is shown in every frame; its rate reads 0, as in
// the first second of a run, so the picture does not depend on the clock.
struct FrameCase {
    const char* Name;
    int EngineIndex;
    int RenderStyle;  // 0 shaded, 1 wireframe, 2 reflection-mapped
    float CrankAngle;  // degrees
    bool ShowBlock;
    bool ShowBox;
};

// Two crank angles that are neither symmetric nor multiples of a throw
// spacing, so a part drawn at the wrong angle lands somewhere else.
static const FrameCase FrameCases[] = {
    { "v6-shaded-20", 0, 0, 20.0f, false, false },
    { "v6-shaded-245", 0, 0, 245.0f, false, false },
    { "v6-wireframe-20", 0, 1, 20.0f, false, false },
    { "v6-wireframe-245", 0, 1, 245.0f, false, false },
    { "v6-reflection-20", 0, 2, 20.0f, false, false },
    { "v6-reflection-245", 0, 2, 245.0f, false, false },
    { "inline4-shaded-20", 1, 0, 20.0f, false, false },
    { "inline4-shaded-245", 1, 0, 245.0f, false, false },
    { "inline4-wireframe-20", 1, 1, 20.0f, false, false },
    { "inline4-wireframe-245", 1, 1, 245.0f, false, false },
    { "inline4-reflection-20", 1, 2, 20.0f, false, false },
    { "inline4-reflection-245", 1, 2, 245.0f, false, false },
    { "boxer6-shaded-20", 2, 0, 20.0f, false, false },
    { "boxer6-shaded-245", 2, 0, 245.0f, false, false },
    { "boxer6-wireframe-20", 2, 1, 20.0f, false, false },
    { "boxer6-wireframe-245", 2, 1, 245.0f, false, false },
    { "boxer6-reflection-20", 2, 2, 20.0f, false, false },
    { "boxer6-reflection-245", 2, 2, 245.0f, false, false },
    // The block: translucent, culled, without depth writes; in the
    // wireframe style its blending was already on.
    { "v6-shaded-block", 0, 0, 110.0f, true, false },
    { "inline4-shaded-block", 1, 0, 110.0f, true, false },
    { "boxer6-shaded-block", 2, 0, 110.0f, true, false },
    { "v6-wireframe-block", 0, 1, 110.0f, true, false },
    // The box: unlit lines and walls, in the wireframe style at its own
    // line width of 1.0, and behind a reflection-mapped engine in its block.
    { "v6-shaded-box", 0, 0, 70.0f, false, true },
    { "inline4-wireframe-box", 1, 1, 70.0f, false, true },
    { "boxer6-reflection-box-block", 2, 2, 70.0f, true, true },
};

static const int FrameWidth = 800, FrameHeight = 500;

// Enters the style with its own command, so each case gets the style's
// state as set on entry (the box's line width is not undone otherwise).
static void EnterStyle(int style)
{
    while (AppState.RenderStyle != (style + 2) % 3)
        NextRenderStyle();
    NextRenderStyle();
}

// The frame's fields, beside its picture, so that the comparer never has
// to recover them from the case's name.
static bool WriteFields(const char* path, const FrameCase& c, const char* mode)
{
    static const char* const EngineIds[] = { "v6", "inline4", "boxer6" };
    static const char* const StyleIds[] = { "shaded", "wireframe", "reflection" };
    FILE* f = fopen(path, "w");
    if (f == nullptr) {
        fprintf(stderr, "validateframes: %s: %s\n", path, strerror(errno));
        return false;
    }
    fprintf(f,
            "{\"case\": \"%s\", \"mode\": \"%s\", \"engine\": \"%s\", \"style\": \"%s\", "
            "\"block\": %s, \"box\": %s, \"angle\": %g, \"view\": \"initial\", \"info\": true, "
            "\"width\": %d, \"height\": %d}\n",
            c.Name, mode, EngineIds[c.EngineIndex], StyleIds[c.RenderStyle], c.ShowBlock ? "true" : "false",
            c.ShowBox ? "true" : "false", (double)c.CrankAngle, FrameWidth, FrameHeight);
    bool ok = fclose(f) == 0;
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
    ReshapeHandler(FrameWidth, FrameHeight);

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
    const AppStateRecord initial;
    bool ok = true;
    // The same pictures from the drawers and replayed from the lists.
    for (int lists = 0; lists < 2 && ok; lists++) {
        if (AppState.UseDisplayLists != (lists != 0))
            ToggleDisplayLists();
        for (const FrameCase& c : FrameCases) {
            AppState.EngineIndex = c.EngineIndex;
            EnterStyle(c.RenderStyle);
            AppState.CrankAngle = c.CrankAngle;
            AppState.ShowBlock = c.ShowBlock;
            AppState.ShowBox = c.ShowBox;
            AppState.ShowInfo = true;
            AppState.ViewQuat = initial.ViewQuat;
            AppState.ViewDistance = initial.ViewDistance;
            AppState.InfoTime = -1.0;  // the line shows a rate of 0
            AppState.InfoFrames = 0;
            AppState.ReportTime = glutGet(GLUT_ELAPSED_TIME);  // no console line in between
            AppState.ReportFrames = 0;
            memset(rgb, 0, (size_t)FrameWidth * FrameHeight * 3);
            if (!DrawAndReadFrame(rgb, FrameWidth, FrameHeight)) {
                fprintf(stderr, "validateframes: %s was drawn with no swap to read it at\n", c.Name);
                ok = false;
                break;
            }
            glutMainLoopEvent();

            const char* mode = lists ? "lists" : "immediate";
            char path[4096];
            snprintf(path, sizeof path, "%s/%s.%s.ppm", outDir, c.Name, mode);
            ok = WritePpm(path, rgb);
            snprintf(path, sizeof path, "%s/%s.%s.json", outDir, c.Name, mode);
            ok = ok && WriteFields(path, c, mode);
            if (ok) {
                printf("frame %s %s\n", c.Name, mode);
                fflush(stdout);
            }
        }
    }
    free(rgb);
    // A leak checker sees what is left of ours.
    StopFrameHarness();
    return ok ? 0 : 1;
}
