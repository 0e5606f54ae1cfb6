// Virtual trackball on unit quaternions, and the quaternion-to-matrix
// conversion the view uses. Free of GL headers so any program can use it.
// Every step runs at the precision the figures in the tests rely on.
#ifndef TAVOLIN_TRACKBALL_H
#define TAVOLIN_TRACKBALL_H

// (x, y, z) = sin(angle/2) * unit axis, w = cos(angle/2); identity (0, 0, 0, 1).
struct Quaternion {
    float x, y, z, w;
};

// Compositions between two renormalisations of ComposeQuats' result.
const int TrackballRenormLimit = 97;

// Compositions since the last renormalisation, shared by every caller.
extern int TrackballRenormCount;

// Rotation for a drag from (p1x, p1y) to (p2x, p2y), both in normalised
// window coordinates (-1 .. 1, y up).
void TrackballRotation(Quaternion& q, float p1x, float p1y, float p2x, float p2y);

// Rotation by phi radians about the axis a (any non-zero length).
void AxisAngleToQuat(const float a[3], float phi, Quaternion& q);

// dest = q2 * q1 (Hamilton product, q2 on the left); dest may alias either.
void ComposeQuats(const Quaternion& q1, const Quaternion& q2, Quaternion& dest);

// Column-major array for glMultMatrixf: the transpose of q's usual
// rotation matrix, which the view applies as it stands.
void QuatToMatrix(float m[16], const Quaternion& q);

#endif
