// Helpers that read meaning out of recorded primitives: the faces a
// primitive makes (as GL assembles them), their winding against the normals
// given with them, and bounds.
#ifndef TAVOLIN_TEST_GEOMETRY_H
#define TAVOLIN_TEST_GEOMETRY_H

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "recorder.h"

typedef std::array<double, 3> Vec;

Vec Sub(const Vec& a, const Vec& b);
Vec Cross(const Vec& a, const Vec& b);
double Dot(const Vec& a, const Vec& b);
double Length(const Vec& a);

// The faces GL assembles from a primitive (quads, quad strips, polygons,
// triangles), each as its vertices in the order GL winds them.
std::vector<std::vector<rec::Vertex>> Faces(const rec::Primitive& p);

// Newell normal of a face in eye space (the winding's normal).
Vec FaceNormal(const std::vector<rec::Vertex>& face);

// Every face is wound counter-clockwise seen from the side its normals
// face: the winding normal agrees with the mean of the vertex normals.
testing::AssertionResult WoundWithNormals(const rec::Primitive& p);

// Matrices equal within tol, entry by entry.
testing::AssertionResult SameMatrix(const rec::Mat& want, const rec::Mat& got, double tol = 1e-5);

#endif
