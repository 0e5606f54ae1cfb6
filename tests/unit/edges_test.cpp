// The demo at the edges of its inputs: rotation drags in windows of no
// width or height, and the frame-rate windows across the wraps of GLUT's
// int millisecond count (negative after 2^31 ms, back to 0 after 2^32 ms
// when read unsigned). Expected rotations come from a double-precision
// trackball written here and from the trackball's symmetries; expected
// rates and lines are worked by hand.
#include <gtest/gtest.h>
#include <math.h>
#include <stdint.h>

#include <string>
#include <vector>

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

// A drag mirrored through the window's centre, pixel p to W - p and H - p,
// meets the trackball at the negated points, and the trackball is odd in x
// and y: its rotation keeps z and w and negates x and y. So from a view of
// no rotation, where composing gives the drag itself, the two views agree
// to the bit, negated in x and y. A pointer mapped about any other centre
// (a pixel off, or rounded unevenly) breaks the equality; so does one
// whose y is not flipped, in the horizontal and vertical drags through the
// centre, where one axis alone must turn.
TEST(EdgeDrag, DragsMirroredThroughTheCentreTurnTheViewMirrored)
{
    for (const DragCase& c : DragCases) {
        if (c.width <= 0 || c.height <= 0)
            continue;
        SCOPED_TRACE(c.name);
        const DragCase mirrored = { c.name, c.width, c.height, c.width - c.x1, c.height - c.y1, c.width - c.x2,
                                    c.height - c.y2 };
        Quaternion views[2];
        for (int k = 0; k < 2; k++) {
            StartProgram();
            AppState.ViewQuat = { 0.0f, 0.0f, 0.0f, 1.0f };
            Drag(k == 0 ? c : mirrored);
            views[k] = AppState.ViewQuat;
        }
        EXPECT_NE(0.0f, views[0].x + views[0].y) << "the drag turns the view";
        EXPECT_EQ(-views[0].x, views[1].x);
        EXPECT_EQ(-views[0].y, views[1].y);
        EXPECT_EQ(views[0].z, views[1].z);
        EXPECT_EQ(views[0].w, views[1].w);
    }

    // Through the centre of an 800 by 500 window: rightwards turns about y
    // alone, the axis pointing down (the trackball's axis is the end point
    // crossed with the start); upwards about x alone, the axis pointing right.
    struct Axis {
        const char* name;
        int x2, y2;
        float Quaternion::*turned;
        bool positive;
    };
    const Axis axes[] = {
        { "rightwards", 560, 250, &Quaternion::y, false },
        { "leftwards", 240, 250, &Quaternion::y, true },
        { "upwards", 400, 150, &Quaternion::x, true },
        { "downwards", 400, 350, &Quaternion::x, false },
    };
    for (const Axis& a : axes) {
        SCOPED_TRACE(a.name);
        StartProgram();
        AppState.ViewQuat = { 0.0f, 0.0f, 0.0f, 1.0f };
        Drag({ a.name, 800, 500, 400, 250, a.x2, a.y2 });
        const Quaternion& q = AppState.ViewQuat;
        EXPECT_EQ(0.0f, q.z);
        EXPECT_EQ(0.0f, a.turned == &Quaternion::y ? q.x : q.y);
        EXPECT_EQ(a.positive, q.*a.turned > 0.0f) << q.*a.turned;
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

// ---- the clock across its wraps ----

// GLUT's int reading at a time counted in a wider integer: it goes
// negative at 2^31 and, read unsigned, starts again at 0 after 2^32.
static int GlutClockAt(int64_t ms)
{
    int64_t low = ms % 4294967296LL;
    return (int)(low < 2147483648LL ? low : low - 4294967296LL);
}

static const int64_t Wraps[] = { 2147483648LL, 4294967296LL };

TEST(EdgeClock, InformationRateWindowsKeepClosingAcrossTheWraps)
{
    // (ms from the wrap, rate shown in that frame). Frames 300 ms apart,
    // then 110 ms apart: no window ends exactly on a second, so large times
    // in double seconds cannot move a close by one frame.
    struct Step {
        int ms;
        int shown;
    } steps[] = {
        { -1650, 0 },  // opens the first window
        { -1350, 0 }, { -1050, 0 }, { -750, 0 },
        { -450, 4 },  // 5 frames in 1.2 s
        { -150, 4 }, { 150, 4 }, { 450, 4 },
        { 750, 3 },  // 4 frames in 1.2 s, across the wrap
        { 860, 3 }, { 970, 3 }, { 1080, 3 }, { 1190, 3 }, { 1300, 3 }, { 1410, 3 }, { 1520, 3 }, { 1630, 3 },
        { 1740, 3 },  // 0.99 s: still open
        { 1850, 9 },  // 10 frames in 1.1 s
        { 2400, 9 },
        { 3000, 2 },  // 2 frames in 1.15 s
    };
    for (int64_t wrap : Wraps) {
        SCOPED_TRACE(wrap);
        StartProgram();
        testing::internal::CaptureStdout();  // the console line of the first frame
        for (const Step& s : steps) {
            R.elapsed = GlutClockAt(wrap + s.ms);
            R.text.clear();
            DisplayHandler();
            ASSERT_EQ(1u, R.text.size());
            EXPECT_EQ(std::string("V-6  ") + std::to_string(s.shown) + " FPS  Immediate mode", R.text[0].text)
                << "at " << s.ms << " ms from the wrap";
        }
        testing::internal::GetCapturedStdout();
    }
}

TEST(EdgeClock, ConsoleReportsKeepTheirWindowAndFormatAcrossTheWraps)
{
    for (int64_t wrap : Wraps) {
        SCOPED_TRACE(wrap);
        StartProgram();
        // The first frame closes the window opened at 0; only the windows
        // after it are of interest.
        int64_t start = wrap - 2000;
        R.elapsed = GlutClockAt(start);
        testing::internal::CaptureStdout();
        DisplayHandler();
        testing::internal::GetCapturedStdout();

        testing::internal::CaptureStdout();
        for (int64_t ms = start + 20; ms <= start + 5000; ms += 20) {
            R.elapsed = GlutClockAt(ms);
            DisplayHandler();
        }
        EXPECT_EQ("250 frames in  5.000 seconds = 50.000 FPS\n", testing::internal::GetCapturedStdout());

        testing::internal::CaptureStdout();
        for (int64_t ms = start + 5020; ms < start + 10012; ms += 1000) {
            R.elapsed = GlutClockAt(ms);
            DisplayHandler();
        }
        R.elapsed = GlutClockAt(start + 10012);
        DisplayHandler();
        R.elapsed = GlutClockAt(start + 10013);
        DisplayHandler();
        EXPECT_EQ("6 frames in  5.012 seconds =  1.197 FPS\n", testing::internal::GetCapturedStdout());
    }
}

TEST(EdgeClock, TheCrankTurnsOnAcrossTheFirstWrap)
{
    // 0.6 degrees a millisecond, in whole degrees: 2^31 - 100 ms is
    // 1,288,490,128.8 degrees, 88 past a whole turn; 200 ms later, 208.
    StartProgram();
    R.elapsed = GlutClockAt(2147483648LL - 100);
    IdleHandler();
    EXPECT_EQ(88.0f, AppState.CrankAngle);
    R.elapsed = GlutClockAt(2147483648LL + 100);
    IdleHandler();
    EXPECT_EQ(208.0f, AppState.CrankAngle);
}
