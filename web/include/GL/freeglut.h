// The browser build's <GL/freeglut.h>: Emscripten's copy of freeglut's
// standard header, and the one call of freeglut's extensions the demo
// makes, which the page's GLUT (glut.js, glut.cpp) answers.
#ifndef TAVOLIN_WEB_FREEGLUT_H
#define TAVOLIN_WEB_FREEGLUT_H

#include <GL/freeglut_std.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*GLUTproc)(void);
GLUTproc glutGetProcAddress(const char* procName);

#ifdef __cplusplus
}
#endif

#endif
