// Draws a fixed number of the demo's frames in each rendering style and
// drawing mode of the benchmark's sweep (the block's cases left out), for
// callgrind: the demo's own start-up and DisplayHandler
// through the frame harness, called directly with no main loop, so a case
// is exactly that many frames. Under callgrind each case is dumped on its own, named
// "ENGINE/STYLE/MODE"; run natively the client requests do nothing.
// Usage: framedriver [GLUT options] [--frames N] [--all-engines]
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <valgrind/callgrind.h>

#include "app.h"
#include "cases.h"
#include "frameharness.h"

int main(int argc, char** argv)
{
    // GLUT takes its own options out of argv; ten seconds by the wall
    // clock for the window to be shown.
    if (!StartFrameHarness(&argc, argv, CaseWidth, CaseHeight, 10.0))
        return 1;
    int frames = 20;
    int engines = 1;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--frames") == 0 && i + 1 < argc && atoi(argv[i + 1]) > 0) {
            frames = atoi(argv[++i]);
        } else if (strcmp(argv[i], "--all-engines") == 0) {
            engines = EngineCount;
        } else {
            fprintf(stderr, "framedriver: %s: usage: framedriver [GLUT options] [--frames N] [--all-engines]\n",
                    argv[i]);
            StopFrameHarness();
            return 2;
        }
    }

    CALLGRIND_START_INSTRUMENTATION;
    for (int k = 0; k < SweepCaseCount; k++) {
        const SweepCase& c = SweepCases[k];
        if (c.EngineIndex >= engines || c.ShowBlock)
            continue;
        EnterCase(CaseOfSweep(c), c.Mode);
        // The driver builds what a new state needs in the first frames.
        for (int i = 0; i < 3; i++)
            DisplayHandler();
        CALLGRIND_ZERO_STATS;
        for (int i = 0; i < frames; i++) {
            AppState.CrankAngle = (float)(i * 7 % 360);
            DisplayHandler();
        }
        char name[64];
        snprintf(name, sizeof name, "%s/%s/%s", Engines[c.EngineIndex].Name, StyleIds[c.RenderStyle],
                 ModeIds[c.Mode]);
        CALLGRIND_DUMP_STATS_AT(name);
        printf("%s: %d frames\n", name, frames);
    }
    fflush(stdout);
    StopFrameHarness();
    return 0;
}
