// The vertex calls of a quadric, as libGLU makes them and as the layer's
// GLU makes them, recorded in one form on their way to the real GL: libGLU
// reaches the GL through the symbols this program exports in front of
// libGL's, the layer's GLU through glad's pointers, which are turned here.
#ifndef TAVOLIN_TEST_GLURECORD_H
#define TAVOLIN_TEST_GLURECORD_H

#include <vector>

// One call: 'B'egin (mode in v[0]), 'E'nd, 'V'ertex, 'N'ormal, 'T'excoord.
// Two-component forms are recorded with z = 0.
struct GluCall {
    char op;
    float v[3];
};

// Calls made while a recording is set go to it, then to the GL.
extern std::vector<GluCall>* GluRecording;

// Points glad's vertex pointers at the recorders, after gladLoadGL.
void RecordGladVertexCalls();

#endif
