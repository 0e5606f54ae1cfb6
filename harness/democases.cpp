// Prints the cases, the styles and the information line's words as JSON
// for the scripts and the tests, so that each is written down once: the
// cases' names and order in cases.cpp, the demo's own in its engines.cpp
// (the engines' names) and tables.cpp (the styles, the modes' words, the
// line's format).
// Usage: democases
#include <stdio.h>
#include <string.h>

#include "cases.h"

static const char* Bool(bool b)
{
    return b ? "true" : "false";
}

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
    // What each style turns on, by which a script tells the style a frame was drawn in.
    printf("],\n \"style_states\": [");
    for (int s = 0; s < RenderStyleCount; s++)
        printf("%s{\"style\": \"%s\", \"lit\": %s, \"reflection_mapped\": %s, \"wireframe\": %s}", s ? ",\n   " : "",
               StyleIds[s], Bool(RenderStyles[s].Lit), Bool(RenderStyles[s].ReflectionMapped),
               Bool(RenderStyles[s].Wireframe));
    printf("],\n \"modes\": [");
    for (int m = 0; m < ModeCount; m++)
        printf("%s\"%s\"", m ? ", " : "", ModeIds[m]);
    // The information line as the demo formats it, and its words for each mode.
    printf("],\n \"info_line\": {\"format\": \"%s\"", InfoLineFormat);
    for (int m = 0; m < ModeCount; m++)
        printf(", \"%s\": \"%s\"", ModeIds[m], ModeTexts[m]);
    printf("},\n \"frames\": [\n");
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
