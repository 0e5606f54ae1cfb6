// The demo's tables that need no GL: what each rendering style turns on,
// and the information line's words. Apart from the program, only the
// harness's democases reads them, to print them for the scripts and tests.
#include "app.h"

const RenderStyleRecord RenderStyles[RenderStyleCount] = {
    // lit, reflection-mapped, wireframe
    { true, false, false },  // shaded
    { false, false, true },  // wireframe: lighting stays off
    { true, true, false },  // reflection-mapped
};

const char* const ModeTexts[ModeCount] = { "Immediate mode", "Display Lists" };

const char InfoLineFormat[] = "%s  %d FPS  %s";
