// The demo's tables that need no GL: what each rendering style turns on,
// and the information line's format with the modes' words in it. The other
// texts the demo shows stand with what they name: the engines' names in
// their table (engines.cpp), the menu's labels in CommandTable beside each
// command's key and action (commands.cpp), the window's title where the
// window is made (app.cpp). Apart from the program, only the harness's
// democases reads these, to print them for the scripts and tests.
#include "app.h"

const RenderStyleRecord RenderStyles[RenderStyleCount] = {
    // lit, reflection-mapped, wireframe
    { true, false, false },  // shaded
    { false, false, true },  // wireframe: lighting stays off
    { true, true, false },  // reflection-mapped
};

const char* const ModeTexts[ModeCount] = { "Immediate mode", "Display Lists" };

const char InfoLineFormat[] = "%s  %d FPS  %s";
