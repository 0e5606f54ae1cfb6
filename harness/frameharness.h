// One way to draw the demo's frames outside its main loop, for the
// validation's frame grabber, the stack tests and the callgrind driver:
// the demo's own StartUp, a wait until its window can be drawn, frames
// drawn by its DisplayHandler and read back before their swap, and an end
// that leaves nothing of ours behind. The GLUT underneath is chosen when
// linking: freeglut's window, or the headless stand-in (headlessglut.cpp).
#ifndef TAVOLIN_FRAMEHARNESS_H
#define TAVOLIN_FRAMEHARNESS_H

// Runs StartUp (GLUT takes its own options out of argv), then waits up to
// `seconds` by the wall clock for the window to be shown at width x height
// or larger. False, with the reason on standard error and the window
// destroyed again, when it is not.
bool StartFrameHarness(int* argc, char** argv, int width, int height, double seconds);

// Draws one frame with DisplayHandler and reads width x height RGB pixels,
// bottom row first as GL reads, from the buffer it drew into, just before
// the swap. False when the display handler never reached the swap.
bool DrawAndReadFrame(unsigned char* rgb, int width, int height);

// Draws the same frame again with each part of it in the flat colour
// colours[part] (FramePart in app.h), the background cleared to its own,
// with no lighting, texturing, blending or line smoothing, and reads it as
// DrawAndReadFrame does. The GL state and the information line's rate
// are as they were before. False when the swap was never reached.
bool DrawAndReadParts(unsigned char* rgb, int width, int height, const unsigned char (*colours)[3]);

// Deletes the display lists and destroys the window, which takes the
// driver's context and buffers with it; nothing when it was never started.
void StopFrameHarness();

#endif
