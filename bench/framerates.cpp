// The demo's frame rate in each case of the benchmark's sweep for one
// engine, headless: its own start-up and DisplayHandler through the frame
// harness, each frame finished (glFinish) before the next is counted, for
// the seconds asked. Built twice: on desktop GL (framerates) and through
// the fixed-function layer on OpenGL ES 2.0 (framerates-gles), so
// bench/gles-rates can set the two side by side on the same rasterizer.
// Usage: framerates [--seconds S] [--engine N]
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>

#include "app.h"
#include "cases.h"
#include "frameharness.h"

static double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int main(int argc, char** argv)
{
    if (!StartFrameHarness(&argc, argv, CaseWidth, CaseHeight, 10.0))
        return 1;
    double seconds = 2.0;
    int engine = 0;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--seconds") == 0 && i + 1 < argc && atof(argv[i + 1]) > 0.0) {
            seconds = atof(argv[++i]);
        } else if (strcmp(argv[i], "--engine") == 0 && i + 1 < argc && atoi(argv[i + 1]) >= 0 &&
                   atoi(argv[i + 1]) < EngineCount) {
            engine = atoi(argv[++i]);
        } else {
            fprintf(stderr, "framerates: %s: usage: framerates [--seconds S] [--engine N]\n", argv[i]);
            StopFrameHarness();
            return 2;
        }
    }
    printf("renderer: %s\n", (const char*)glGetString(GL_RENDERER));
    for (int k = 0; k < SweepCaseCount; k++) {
        const SweepCase& c = SweepCases[k];
        if (c.EngineIndex != engine)
            continue;
        EnterCase(CaseOfSweep(c), c.Mode);
        // What a new state needs is made in the first frames.
        for (int i = 0; i < 3; i++)
            DisplayHandler();
        glFinish();
        int frames = 0;
        double start = Now(), end = start;
        while (end - start < seconds) {
            AppState.CrankAngle = (float)(frames * 7 % 360);
            DisplayHandler();
            glFinish();
            frames++;
            end = Now();
        }
        printf("%s %s%s %s %.1f\n", EngineIds[c.EngineIndex], StyleIds[c.RenderStyle], c.ShowBlock ? "+block" : "",
               ModeIds[c.Mode], frames / (end - start));
        fflush(stdout);
    }
    StopFrameHarness();
    return 0;
}
