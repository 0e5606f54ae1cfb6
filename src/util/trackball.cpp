// The virtual trackball: a sphere of radius 0.8 near the centre of the
// window blending into a hyperbolic sheet farther out, so drags far from
// the centre still turn the model smoothly. Single precision throughout,
// except the steps marked double, whose rounding the results depend on.
#include "trackball.h"

#include <math.h>

static const float TrackballRadius = 0.8f;
static const float TrackballRadiusSquared = TrackballRadius * TrackballRadius;
static const float TrackballSheetHeight = TrackballRadiusSquared / 2.0f;
static const double TrackballSphereLimit = TrackballRadius * 0.7071067811865476;
static const float TrackballDiameter = 1.6f;

int TrackballRenormCount = 0;

// Height of the point (x, y) on the sphere or, beyond its limit, on the sheet.
static float TrackballLift(float x, float y)
{
    float d = sqrtf(x * x + y * y);
    if ((double)d < TrackballSphereLimit)
        return sqrtf(TrackballRadiusSquared - d * d);
    return TrackballSheetHeight / d;
}

void TrackballRotation(Quaternion& q, float p1x, float p1y, float p2x, float p2y)
{
    if (p1x == p2x && p1y == p2y) {
        q.x = 0.0f;
        q.y = 0.0f;
        q.z = 0.0f;
        q.w = 1.0f;
        return;
    }
    float z1 = TrackballLift(p1x, p1y);
    float z2 = TrackballLift(p2x, p2y);

    float axis[3] = {
        p2y * z1 - z2 * p1y,
        z2 * p1x - p2x * z1,
        p2x * p1y - p2y * p1x,
    };

    float dx = p1x - p2x;
    float dy = p1y - p2y;
    float dz = z1 - z2;
    float t = sqrtf(dx * dx + dy * dy + dz * dz) / TrackballDiameter;
    if (t > 1.0f)
        t = 1.0f;
    float phi = (float)(2.0 * asin((double)t));
    AxisAngleToQuat(axis, phi, q);
}

void AxisAngleToQuat(const float a[3], float phi, Quaternion& q)
{
    float length = sqrtf(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    if (length == 0.0f) {
        // No axis, no rotation: better than a quaternion of NaNs.
        q.x = 0.0f;
        q.y = 0.0f;
        q.z = 0.0f;
        q.w = 1.0f;
        return;
    }
    double half = (double)phi * 0.5;
    float s = (float)sin(half);
    float n = 1.0f / length;
    q.x = s * (n * a[0]);
    q.y = s * (n * a[1]);
    q.z = s * (n * a[2]);
    q.w = (float)cos(half);
}

void ComposeQuats(const Quaternion& q1, const Quaternion& q2, Quaternion& dest)
{
    // Read everything first: dest may be q1 or q2.
    float x1 = q1.x, y1 = q1.y, z1 = q1.z, w1 = q1.w;
    float x2 = q2.x, y2 = q2.y, z2 = q2.z, w2 = q2.w;

    dest.x = (y2 * z1 - z2 * y1) + (x1 * w2 + x2 * w1);
    dest.y = (z2 * x1 - x2 * z1) + (y1 * w2 + y2 * w1);
    dest.z = (x2 * y1 - y2 * x1) + (z1 * w2 + z2 * w1);
    dest.w = w1 * w2 - (x1 * x2 + y1 * y2 + z1 * z2);

    // Rounding drifts the length away from 1 over many small drags.
    TrackballRenormCount = TrackballRenormCount + 1;
    if (TrackballRenormCount > TrackballRenormLimit) {
        TrackballRenormCount = 0;
        float length = sqrtf(dest.x * dest.x + dest.y * dest.y + dest.z * dest.z + dest.w * dest.w);
        dest.x = dest.x / length;
        dest.y = dest.y / length;
        dest.z = dest.z / length;
        dest.w = dest.w / length;
    }
}

void QuatToMatrix(float m[16], const Quaternion& q)
{
    float x = q.x, y = q.y, z = q.z, w = q.w;

    m[0] = (float)(1.0 - 2.0 * (double)(y * y + z * z));
    m[1] = 2.0f * (x * y - z * w);
    m[2] = 2.0f * (z * x + y * w);
    m[3] = 0.0f;

    m[4] = 2.0f * (x * y + z * w);
    m[5] = (float)(1.0 - 2.0 * (double)(z * z + x * x));
    m[6] = 2.0f * (y * z - x * w);
    m[7] = 0.0f;

    m[8] = 2.0f * (z * x - y * w);
    m[9] = 2.0f * (y * z + x * w);
    m[10] = (float)(1.0 - 2.0 * (double)(y * y + x * x));
    m[11] = 0.0f;

    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
}
