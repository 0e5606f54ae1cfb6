// The tables of cases and their names; no GL here, so the program that
// prints them for the scripts needs no display.
#include "cases.h"

#include <stdio.h>

#include "app.h"

const char* const EngineIds[EngineCount] = { "v6", "inline4", "boxer6" };
const char* const StyleIds[RenderStyleCount] = { "shaded", "wireframe", "reflection" };
const char* const ModeIds[ModeCount] = { "immediate", "lists" };
const char* const ViewIds[ViewCount] = { "initial" };

// Two crank angles that are neither symmetric nor multiples of a throw
// spacing, so a part drawn at the wrong angle lands somewhere else.
const DemoCase FrameCases[] = {
    { "v6-shaded-20", 0, 0, false, false, 20.0f, 0, true },
    { "v6-shaded-245", 0, 0, false, false, 245.0f, 0, true },
    { "v6-wireframe-20", 0, 1, false, false, 20.0f, 0, true },
    { "v6-wireframe-245", 0, 1, false, false, 245.0f, 0, true },
    { "v6-reflection-20", 0, 2, false, false, 20.0f, 0, true },
    { "v6-reflection-245", 0, 2, false, false, 245.0f, 0, true },
    { "inline4-shaded-20", 1, 0, false, false, 20.0f, 0, true },
    { "inline4-shaded-245", 1, 0, false, false, 245.0f, 0, true },
    { "inline4-wireframe-20", 1, 1, false, false, 20.0f, 0, true },
    { "inline4-wireframe-245", 1, 1, false, false, 245.0f, 0, true },
    { "inline4-reflection-20", 1, 2, false, false, 20.0f, 0, true },
    { "inline4-reflection-245", 1, 2, false, false, 245.0f, 0, true },
    { "boxer6-shaded-20", 2, 0, false, false, 20.0f, 0, true },
    { "boxer6-shaded-245", 2, 0, false, false, 245.0f, 0, true },
    { "boxer6-wireframe-20", 2, 1, false, false, 20.0f, 0, true },
    { "boxer6-wireframe-245", 2, 1, false, false, 245.0f, 0, true },
    { "boxer6-reflection-20", 2, 2, false, false, 20.0f, 0, true },
    { "boxer6-reflection-245", 2, 2, false, false, 245.0f, 0, true },
    // The block: translucent, culled, without depth writes; in the
    // wireframe style its blending was already on.
    { "v6-shaded-block", 0, 0, true, false, 110.0f, 0, true },
    { "inline4-shaded-block", 1, 0, true, false, 110.0f, 0, true },
    { "boxer6-shaded-block", 2, 0, true, false, 110.0f, 0, true },
    { "v6-wireframe-block", 0, 1, true, false, 110.0f, 0, true },
    // The box: unlit lines and walls, in the wireframe style at its own
    // line width of 1.0, and behind a reflection-mapped engine in its block.
    { "v6-shaded-box", 0, 0, false, true, 70.0f, 0, true },
    { "inline4-wireframe-box", 1, 1, false, true, 70.0f, 0, true },
    { "boxer6-reflection-box-block", 2, 2, true, true, 70.0f, 0, true },
};
const int FrameCaseCount = (int)(sizeof FrameCases / sizeof FrameCases[0]);

const SweepCase SweepCases[] = {
    { 0, 0, false, 0 }, { 0, 0, true, 0 }, { 0, 1, false, 0 }, { 0, 2, false, 0 },
    { 0, 0, false, 1 }, { 0, 0, true, 1 }, { 0, 1, false, 1 }, { 0, 2, false, 1 },
    { 1, 0, false, 0 }, { 1, 0, true, 0 }, { 1, 1, false, 0 }, { 1, 2, false, 0 },
    { 1, 0, false, 1 }, { 1, 0, true, 1 }, { 1, 1, false, 1 }, { 1, 2, false, 1 },
    { 2, 0, false, 0 }, { 2, 0, true, 0 }, { 2, 1, false, 0 }, { 2, 2, false, 0 },
    { 2, 0, false, 1 }, { 2, 0, true, 1 }, { 2, 1, false, 1 }, { 2, 2, false, 1 },
};
const int SweepCaseCount = (int)(sizeof SweepCases / sizeof SweepCases[0]);

DemoCase StartUpCase()
{
    const AppStateRecord initial;
    return { "start-up", initial.EngineIndex, initial.RenderStyle, initial.ShowBlock, initial.ShowBox,
             initial.CrankAngle, 0, initial.ShowInfo };
}

DemoCase CaseOfSweep(const SweepCase& c)
{
    return { nullptr, c.EngineIndex, c.RenderStyle, c.ShowBlock, false, 0.0f, 0, true };
}

bool FormatCaseFields(char* text, int size, const DemoCase& c, int mode)
{
    int n = snprintf(text, (size_t)size,
                    "{\"case\": \"%s\", \"mode\": \"%s\", \"engine\": \"%s\", \"style\": \"%s\", "
                    "\"block\": %s, \"box\": %s, \"angle\": %g, \"view\": \"%s\", \"info\": %s, "
                    "\"width\": %d, \"height\": %d}",
                    c.Name ? c.Name : "", ModeIds[mode], EngineIds[c.EngineIndex], StyleIds[c.RenderStyle],
                    c.ShowBlock ? "true" : "false", c.ShowBox ? "true" : "false", (double)c.CrankAngle,
                    ViewIds[c.View], c.ShowInfo ? "true" : "false", CaseWidth, CaseHeight);
    return n > 0 && n < size;
}
