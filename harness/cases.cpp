// The tables of cases and their names; no GL here, so the program that
// prints them for the scripts needs no display.
#include "cases.h"

#include <stdio.h>

// Constant tables indexed by the engine, style, mode and view numbers, with functions that build a
// case or print one. A DemoCase is a row of FrameCases, the result of StartUpCase, or a sweep row
// converted by CaseOfSweep. FormatCaseFields looks its numbers up in the id tables, and the mode
// travels beside the case because a DemoCase has no field for it. Nothing here changes at run
// time, so the functions can be called in any order.
const char* const EngineIds[EngineCount] = { "v6", "inline4", "boxer6" };
// The position is the RenderStyleKind value, so a reordering still compiles but mislabels cases.
// One name too many is a compile error; one too few leaves a null pointer at the end.
const char* const StyleIds[RenderStyleCount] = { "shaded", "wireframe", "reflection" };
// democases prints these unescaped and also uses them as JSON keys, so they must stay free of
// quotes and backslashes.
const char* const ModeIds[ModeCount] = { "immediate", "lists" };
// EnterCase restores the initial view without reading View, so a second view needs code there as
// well as a name here.
const char* const ViewIds[ViewCount] = { "initial" };

// Two crank angles that are neither symmetric nor multiples of a throw
// spacing, so a part drawn at the wrong angle lands somewhere else.
const DemoCase FrameCases[] = {
    { "v6-shaded-20", 0, StyleShaded, false, false, 20.0f, ViewInitial, true },
    { "v6-shaded-245", 0, StyleShaded, false, false, 245.0f, ViewInitial, true },
    { "v6-wireframe-20", 0, StyleWireframe, false, false, 20.0f, ViewInitial, true },
    { "v6-wireframe-245", 0, StyleWireframe, false, false, 245.0f, ViewInitial, true },
    { "v6-reflection-20", 0, StyleReflectionMapped, false, false, 20.0f, ViewInitial, true },
    { "v6-reflection-245", 0, StyleReflectionMapped, false, false, 245.0f, ViewInitial, true },
    { "inline4-shaded-20", 1, StyleShaded, false, false, 20.0f, ViewInitial, true },
    { "inline4-shaded-245", 1, StyleShaded, false, false, 245.0f, ViewInitial, true },
    { "inline4-wireframe-20", 1, StyleWireframe, false, false, 20.0f, ViewInitial, true },
    { "inline4-wireframe-245", 1, StyleWireframe, false, false, 245.0f, ViewInitial, true },
    { "inline4-reflection-20", 1, StyleReflectionMapped, false, false, 20.0f, ViewInitial, true },
    { "inline4-reflection-245", 1, StyleReflectionMapped, false, false, 245.0f, ViewInitial, true },
    { "boxer6-shaded-20", 2, StyleShaded, false, false, 20.0f, ViewInitial, true },
    { "boxer6-shaded-245", 2, StyleShaded, false, false, 245.0f, ViewInitial, true },
    { "boxer6-wireframe-20", 2, StyleWireframe, false, false, 20.0f, ViewInitial, true },
    { "boxer6-wireframe-245", 2, StyleWireframe, false, false, 245.0f, ViewInitial, true },
    { "boxer6-reflection-20", 2, StyleReflectionMapped, false, false, 20.0f, ViewInitial, true },
    { "boxer6-reflection-245", 2, StyleReflectionMapped, false, false, 245.0f, ViewInitial, true },
    // The block: translucent, culled, without depth writes; in the
    // wireframe style its blending was already on.
    { "v6-shaded-block", 0, StyleShaded, true, false, 110.0f, ViewInitial, true },
    { "inline4-shaded-block", 1, StyleShaded, true, false, 110.0f, ViewInitial, true },
    { "boxer6-shaded-block", 2, StyleShaded, true, false, 110.0f, ViewInitial, true },
    { "v6-wireframe-block", 0, StyleWireframe, true, false, 110.0f, ViewInitial, true },
    // The box: unlit lines and walls, in the wireframe style at its own
    // line width of 1.0, and behind a reflection-mapped engine in its block.
    { "v6-shaded-box", 0, StyleShaded, false, true, 70.0f, ViewInitial, true },
    { "inline4-wireframe-box", 1, StyleWireframe, false, true, 70.0f, ViewInitial, true },
    { "boxer6-reflection-box-block", 2, StyleReflectionMapped, true, true, 70.0f, ViewInitial, true },
};
// Computed here because the header declares the array without a bound, where sizeof cannot work.
const int FrameCaseCount = (int)(sizeof FrameCases / sizeof FrameCases[0]);

// Three engines by two modes by four looks make 24 rows. framerates runs the 8 of one engine;
// framedriver skips the block and by default keeps engine 0, which leaves 6.
const SweepCase SweepCases[] = {
    { 0, StyleShaded, false, ModeImmediate }, { 0, StyleShaded, true, ModeImmediate },
    { 0, StyleWireframe, false, ModeImmediate }, { 0, StyleReflectionMapped, false, ModeImmediate },
    { 0, StyleShaded, false, ModeDisplayLists }, { 0, StyleShaded, true, ModeDisplayLists },
    { 0, StyleWireframe, false, ModeDisplayLists }, { 0, StyleReflectionMapped, false, ModeDisplayLists },
    { 1, StyleShaded, false, ModeImmediate }, { 1, StyleShaded, true, ModeImmediate },
    { 1, StyleWireframe, false, ModeImmediate }, { 1, StyleReflectionMapped, false, ModeImmediate },
    { 1, StyleShaded, false, ModeDisplayLists }, { 1, StyleShaded, true, ModeDisplayLists },
    { 1, StyleWireframe, false, ModeDisplayLists }, { 1, StyleReflectionMapped, false, ModeDisplayLists },
    { 2, StyleShaded, false, ModeImmediate }, { 2, StyleShaded, true, ModeImmediate },
    { 2, StyleWireframe, false, ModeImmediate }, { 2, StyleReflectionMapped, false, ModeImmediate },
    { 2, StyleShaded, false, ModeDisplayLists }, { 2, StyleShaded, true, ModeDisplayLists },
    { 2, StyleWireframe, false, ModeDisplayLists }, { 2, StyleReflectionMapped, false, ModeDisplayLists },
};
const int SweepCaseCount = (int)(sizeof SweepCases / sizeof SweepCases[0]);

DemoCase StartUpCase()
{
    // A fresh record, not the live AppState, so the answer is the same after the demo has changed
    // state.
    const AppStateRecord initial;
    return { "start-up", initial.EngineIndex, initial.RenderStyle, initial.ShowBlock, initial.ShowBox,
             initial.CrankAngle, ViewInitial, initial.ShowInfo };
}

// The sweep row's Mode is dropped here, so callers hand c.Mode to EnterCase separately.
DemoCase CaseOfSweep(const SweepCase& c)
{
    // The angle is only a starting value: the benchmark loops overwrite it before each measured
    // frame, with frame 52 at 52 * 7 % 360 = 4 degrees.
    return { nullptr, c.EngineIndex, c.RenderStyle, c.ShowBlock, false, 0.0f, ViewInitial, true };
}

// The mode and the case's indexes must be within their tables, as they are used unchecked. On
// false, text may hold a cut-off object and should not be printed.
bool FormatCaseFields(char* text, int size, const DemoCase& c, int mode)
{
    // A sweep case has a null Name, which %s must not be given, so it prints as an empty string.
    // %g writes 20.0f as 20.
    int n = snprintf(text, (size_t)size,
                    "{\"case\": \"%s\", \"mode\": \"%s\", \"engine\": \"%s\", \"style\": \"%s\", "
                    "\"block\": %s, \"box\": %s, \"angle\": %g, \"view\": \"%s\", \"info\": %s, "
                    "\"width\": %d, \"height\": %d}",
                    c.Name ? c.Name : "", ModeIds[mode], EngineIds[c.EngineIndex], StyleIds[c.RenderStyle],
                    c.ShowBlock ? "true" : "false", c.ShowBox ? "true" : "false", (double)c.CrankAngle,
                    ViewIds[c.View], c.ShowInfo ? "true" : "false", CaseWidth, CaseHeight);
    // snprintf returns the full length without the terminator, so n equal to size already means a
    // lost character: a 512-byte buffer takes at most 511. A negative n is an encoding error.
    return n > 0 && n < size;
}
