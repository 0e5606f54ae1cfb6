// Prints the cases as JSON for the scripts (bench/run, the reports), so
// that their names and order are written down once, in cases.cpp.
// Usage: democases
#include <stdio.h>
#include <string.h>

#include "cases.h"

int main(int argc, char** argv)
{
    if (argc != 1) {
        fprintf(stderr, "usage: %s (prints the demo's cases as JSON)\n", argv[0]);
        return 2;
    }
    printf("{\"width\": %d, \"height\": %d,\n \"engines\": [", CaseWidth, CaseHeight);
    for (int e = 0; e < EngineCount; e++)
        printf("%s{\"id\": \"%s\", \"name\": \"%s\"}", e ? ", " : "", EngineIds[e], Engines[e].Name);
    printf("],\n \"styles\": [");
    for (int s = 0; s < RenderStyleCount; s++)
        printf("%s\"%s\"", s ? ", " : "", StyleIds[s]);
    printf("],\n \"modes\": [");
    for (int m = 0; m < ModeCount; m++)
        printf("%s\"%s\"", m ? ", " : "", ModeIds[m]);
    printf("],\n \"frames\": [\n");
    // In the order the grabber draws them: every frame in one mode, then the next.
    for (int m = 0; m < ModeCount; m++)
        for (int i = 0; i < FrameCaseCount; i++) {
            char fields[512];
            if (!FormatCaseFields(fields, sizeof fields, FrameCases[i], m))
                return 1;
            printf("  %s%s\n", fields, m + 1 < ModeCount || i + 1 < FrameCaseCount ? "," : "");
        }
    printf(" ],\n \"sweep\": [\n");
    for (int i = 0; i < SweepCaseCount; i++) {
        const SweepCase& c = SweepCases[i];
        printf("  {\"engine\": \"%s\", \"style\": \"%s\", \"block\": \"%s\", \"mode\": \"%s\"}%s\n",
               Engines[c.EngineIndex].Name, StyleIds[c.RenderStyle], c.ShowBlock ? "on" : "off", ModeIds[c.Mode],
               i + 1 < SweepCaseCount ? "," : "");
    }
    printf(" ]}\n");
    return fflush(stdout) == 0 ? 0 : 1;
}
