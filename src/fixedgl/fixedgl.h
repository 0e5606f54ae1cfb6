// The fixed-function layer: the GL 1.1 this program calls (matrix stacks,
// per-vertex lighting, sphere maps, display lists, polygon mode, wide and
// smooth lines, bitmaps), drawn on OpenGL ES 2.0 or WebGL 1. A GLUT stands
// it under the program by answering glutGetProcAddress with
// FixedGLProcAddress; the program's sources stay as they are.
#ifndef TAVOLIN_FIXEDGL_H
#define TAVOLIN_FIXEDGL_H

typedef void (*FixedGLProc)(void);

// How the layer finds the ES 2.0 entry points it draws with: the GLUT's
// own way, e.g. eglGetProcAddress or a library's exports. Null for a name
// the GL does not have.
typedef FixedGLProc (*FixedGLLoader)(const char* name);

// Called once the ES 2.0 context is current, before any GL 1.1 call:
// loads the ES 2.0 calls, makes the shaders and buffers, and starts GL
// 1.1's state at its defaults for a window of width x height. false, with
// the reason in why (size bytes), when the GL cannot carry the layer.
bool FixedGLStart(FixedGLLoader load, int width, int height, char* why, int size);

// Deletes every GL object the layer made (display lists included), while
// the context is still current. FixedGLStart may follow again.
void FixedGLStop();

// The GL 1.1 entry point of that name (GL_ARB_window_pos's too), or null
// for one the layer does not provide. The addresses stay the same for the
// life of the program.
//
// Immediate mode's primitives are gathered and drawn at the next change of
// state (or glReadPixels, glFlush, glFinish): before it shows a frame, the
// GLUT calls the layer's glFlush, as a driver's swap flushes its commands.
FixedGLProc FixedGLProcAddress(const char* name);

#endif
