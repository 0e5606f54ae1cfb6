// The demo at the edges of its inputs: rotation drags in windows of no
// width or height. Expected rotations come from a double-precision
// trackball written here.
#include <gtest/gtest.h>
#include <math.h>


#include "app.h"
#include "program.h"
#include "recorder.h"

using rec::R;

// ---- rotation drags ----

struct Quat {
    double x, y, z, w;
};

// The trackball's surface: a sphere of radius 0.8 out to 0.8/sqrt(2) from
// the centre, the sheet z = 0.32/d beyond.
static double Lift(double x, double y)
{
    double d = sqrt(x * x + y * y);
    return d < 0.8 / sqrt(2.0) ? sqrt(0.64 - d * d) : 0.32 / d;
}

// The rotation that turns the lifted p1 towards the lifted p2, by twice
// the arcsine of their distance over the diameter 1.6.
static Quat DragRotation(double p1x, double p1y, double p2x, double p2y)
{
    double a[3] = { p1x, p1y, Lift(p1x, p1y) };
    double b[3] = { p2x, p2y, Lift(p2x, p2y) };
    double axis[3] = { b[1] * a[2] - b[2] * a[1], b[2] * a[0] - b[0] * a[2], b[0] * a[1] - b[1] * a[0] };
    double length = sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    if (length == 0.0)
        return { 0, 0, 0, 1 };
    double dist = sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
    double half = asin(fmin(dist / 1.6, 1.0));
    double s = sin(half) / length;
    return { s * axis[0], s * axis[1], s * axis[2], cos(half) };
}

// Hamilton product l * r.
static Quat Product(const Quat& l, const Quat& r)
{
    return { l.w * r.x + r.w * l.x + (l.y * r.z - l.z * r.y), l.w * r.y + r.w * l.y + (l.z * r.x - l.x * r.z),
             l.w * r.z + r.w * l.z + (l.x * r.y - l.y * r.x), l.w * r.w - (l.x * r.x + l.y * r.y + l.z * r.z) };
}

struct DragCase {
    const char* name;
    int width, height;  // as the reshape handler receives them
    int x1, y1, x2, y2;  // button press, then one motion event
};

static const DragCase DragCases[] = {
    { "default window, small step", 800, 500, 400, 250, 440, 230 },
    { "full HD, corner to corner", 1920, 1080, 100, 900, 1800, 200 },
    { "odd sizes", 7, 3, 3, 1, 5, 2 },
    { "one pixel", 1, 1, 0, 0, 1, 1 },
    { "one pixel wide", 1, 500, 0, 100, 1, 400 },
    { "pointer beyond the edges", 640, 480, -50, 600, 700, -20 },
    { "no width or height", 0, 0, 0, 0, 1, 0 },
    { "no height", 640, 0, 300, 0, 320, 2 },
    { "no width", 0, 480, 0, 200, 3, 260 },
};

// What the drag should give, normalised with at least one pixel each way.
static Quat ExpectedView(const Quaternion& before, const DragCase& c)
{
    double w = c.width > 0 ? c.width : 1, h = c.height > 0 ? c.height : 1;
    Quat drag = DragRotation((2.0 * c.x1 - w) / w, (h - 2.0 * c.y1) / h, (2.0 * c.x2 - w) / w, (h - 2.0 * c.y2) / h);
    return Product({ before.x, before.y, before.z, before.w }, drag);
}

static void Drag(const DragCase& c)
{
    ReshapeHandler(c.width, c.height);
    MouseHandler(GLUT_LEFT_BUTTON, GLUT_DOWN, c.x1, c.y1);
    MotionHandler(c.x2, c.y2);
    MouseHandler(GLUT_LEFT_BUTTON, GLUT_UP, c.x2, c.y2);
}

TEST(EdgeDrag, EveryWindowSizeTurnsTheViewAsTheTrackballSays)
{
    for (const DragCase& c : DragCases) {
        SCOPED_TRACE(c.name);
        StartProgram();
        Quaternion before = AppState.ViewQuat;
        Quat want = ExpectedView(before, c);
        Drag(c);
        const Quaternion& q = AppState.ViewQuat;
        for (float v : { q.x, q.y, q.z, q.w })
            ASSERT_TRUE(std::isfinite(v));
        // The float chain (lift, cross product, arcsine, product) stays
        // within one float step at 1 of the double result (1.2e-7); two allowed.
        const double tolerance = 2.4e-7;
        EXPECT_NEAR(want.x, q.x, tolerance);
        EXPECT_NEAR(want.y, q.y, tolerance);
        EXPECT_NEAR(want.z, q.z, tolerance);
        EXPECT_NEAR(want.w, q.w, tolerance);
        EXPECT_NEAR(1.0, sqrt((double)q.x * q.x + (double)q.y * q.y + (double)q.z * q.z + (double)q.w * q.w), 1e-6);
    }
}

TEST(EdgeDrag, RealWindowSizesNormaliseBitForBitAsBefore)
{
    // In a window that has both sizes the pointer maps to (2p - W) / W and
    // (H - 2p) / H in double, then to float; the trackball given those four
    // floats must produce the drag exactly.
    for (const DragCase& c : DragCases) {
        if (c.width <= 0 || c.height <= 0)
            continue;
        SCOPED_TRACE(c.name);
        StartProgram();
        double w = c.width, h = c.height;
        Quaternion drag;
        TrackballRotation(drag, (float)((2.0 * c.x1 - w) / w), (float)((h - 2.0 * c.y1) / h),
                          (float)((2.0 * c.x2 - w) / w), (float)((h - 2.0 * c.y2) / h));
        Quaternion want = AppState.ViewQuat;
        ComposeQuats(drag, want, want);
        TrackballRenormCount = 0;
        Drag(c);
        EXPECT_EQ(want.x, AppState.ViewQuat.x);
        EXPECT_EQ(want.y, AppState.ViewQuat.y);
        EXPECT_EQ(want.z, AppState.ViewQuat.z);
        EXPECT_EQ(want.w, AppState.ViewQuat.w);
    }
}

TEST(EdgeDrag, ManyDragsInAWindowWithNoHeightKeepTheModel)
{
    // Past the trackball's renormalisation too: once a NaN is in, nothing
    // brings the view back.
    StartProgram();
    ReshapeHandler(640, 0);
    MouseHandler(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 0);
    for (int i = 1; i <= 300; i++)
        MotionHandler(100 + i, i % 3);
    const Quaternion& q = AppState.ViewQuat;
    for (float v : { q.x, q.y, q.z, q.w })
        ASSERT_TRUE(std::isfinite(v));
    EXPECT_NEAR(1.0, sqrt((double)q.x * q.x + (double)q.y * q.y + (double)q.z * q.z + (double)q.w * q.w), 1e-5);
}
