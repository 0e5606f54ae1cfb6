// Drawers for the moving parts and the block. Each draws in its own local
// frame, sets no colour, material or enable, and leaves the matrix stack as
// it found it, so the same calls serve immediate mode and display-list
// compilation. All of them draw their cylinders and disks with Q.
#ifndef TAVOLIN_PARTS_H
#define TAVOLIN_PARTS_H

#include "glinc.h"
#include "engines.h"

// The one quadric of the program: smooth normals, orientation GLU_OUTSIDE
// whenever no drawer runs.
extern GLUquadric* Q;

// Crankshaft frame: the shaft axis is z, from z = 0 to CrankshaftLength.
void DrawCrankshaft(const Engine* eng);

// A plate with two rounded ends in the xy plane, |z| <= thickness/2: the
// first end centred at the origin, the second at (0, length). Each end is
// 1.2 times its bearing radius.
void DrawLink(float length, float thickness, float radius1, float radius2);

// Piston frame: the wrist-pin axis at the origin along y, +z to the crown.
void DrawPiston(const Engine* eng);

// The whole block, in the engine frame.
void DrawEngineBlock(const Engine* eng);

// One block section in its own frame: |x| <= w, |y| <= w, 0 <= z <= d, with
// a bore of radius rb; end walls only for the first and last throw.
void DrawBlockWithHole(float w, float d, float rb, int index, int count);

// The square |x|, |y| <= w less the disk of radius r, in z = 0, facing +z.
void SquareWithHole(float w, float r);

#endif
