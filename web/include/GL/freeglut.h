// The browser build's <GL/freeglut.h>: Emscripten's copy of freeglut's
// standard header, and the calls of freeglut's extensions that the demo
// and the frame harness make, which the page's GLUT (glut.js, glut.cpp)
// answers.
#ifndef TAVOLIN_WEB_FREEGLUT_H
#define TAVOLIN_WEB_FREEGLUT_H

#include <GL/freeglut_std.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*GLUTproc)(void);
GLUTproc glutGetProcAddress(const char* procName);
void glutMainLoopEvent(void);

#ifdef __cplusplus
}
#endif

#endif
