// The trackball's figures: lift heights, small drags, the clamped half
// turn, the identity for no drag, the composition and its periodic
// renormalisation, aliasing of the destination, and the view matrix.
#include <gtest/gtest.h>
#include <math.h>

#include "trackball.h"

static float Norm(const Quaternion& q)
{
    return sqrtf(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
}

TEST(Trackball, NoDragIsExactlyTheIdentity)
{
    for (float x : { 0.0f, 0.3f, -0.99f, 5.0f }) {
        Quaternion q = { 9, 9, 9, 9 };
        TrackballRotation(q, x, -x, x, -x);
        EXPECT_EQ(0.0f, q.x);
        EXPECT_EQ(0.0f, q.y);
        EXPECT_EQ(0.0f, q.z);
        EXPECT_EQ(1.0f, q.w);
    }
}

TEST(Trackball, DragsTurnAboutTheExpectedAxes)
{
    // From the centre by 0.1 (the figures (0, -0.0626229, 0, 0.9980373) and
    // (0.0626229, 0, 0, 0.9980373), here to the last bit); and a diagonal
    // drag between two points of the sheet, both lifted to the same height:
    // the axis is (-1, -1, 0) / sqrt 2 and t = sqrt 2 / 1.6, so x = y =
    // -t / sqrt 2 = -0.625 and w = sqrt(1 - t * t) = sqrt(0.21875).
    struct Case {
        float x1, y1, x2, y2;
        float qx, qy, qz, qw;
        double tolerance;
    } cases[] = { { 0, 0, 0.1f, 0.0f, 0, -0.0626229122f, 0, 0.998037279f, 0 },
                  { 0, 0, 0.0f, 0.1f, 0.0626229122f, 0, 0, 0.998037279f, 0 },
                  { -0.5f, 0.5f, 0.5f, -0.5f, -0.625f, -0.625f, 0, (float)sqrt(0.21875), 2e-7 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x1 << ", " << c.y1 << ") to (" << c.x2 << ", " << c.y2 << ")");
        Quaternion q;
        TrackballRotation(q, c.x1, c.y1, c.x2, c.y2);
        EXPECT_NEAR(c.qx, q.x, c.tolerance);
        EXPECT_NEAR(c.qy, q.y, c.tolerance);
        EXPECT_NEAR(c.qz, q.z, c.tolerance);
        EXPECT_NEAR(c.qw, q.w, c.tolerance);
        EXPECT_NEAR(1.0f, Norm(q), 1e-6);
    }
}

TEST(Trackball, LiftHeightsShowInTheAngle)
{
    // Dragging from a point straight towards the centre turns by the angle
    // between the two lifted points; from it the heights can be read back.
    struct Case {
        float x;
        double height;
    } cases[] = { { 0.5f, 0.6244998 }, { 1.0f, 0.32 } };
    for (const Case& c : cases) {
        Quaternion q;
        TrackballRotation(q, 0, 0, c.x, 0);
        double chord = hypot(c.x, 0.8 - c.height);
        double phi = 2 * asin(chord / 1.6);
        EXPECT_NEAR(cos(phi / 2), q.w, 2e-7) << c.x;
    }
}

TEST(Trackball, AWholeWindowDragIsAClampedHalfTurn)
{
    Quaternion q;
    TrackballRotation(q, -1, 0, 1, 0);
    EXPECT_NEAR(0, q.x, 1e-7);
    EXPECT_NEAR(-1, q.y, 1e-7);
    EXPECT_NEAR(0, q.z, 1e-7);
    EXPECT_LT(fabsf(q.w), 1e-7f);
}

TEST(Trackball, ZeroAxisGivesTheIdentity)
{
    const float zero[3] = { 0, 0, 0 };
    Quaternion q = { 5, 5, 5, 5 };
    AxisAngleToQuat(zero, 1.0f, q);
    EXPECT_EQ(0.0f, q.x);
    EXPECT_EQ(0.0f, q.y);
    EXPECT_EQ(0.0f, q.z);
    EXPECT_EQ(1.0f, q.w);

    const float axis[3] = { 0, 0, 2 };  // any length
    AxisAngleToQuat(axis, (float)M_PI / 2, q);
    EXPECT_NEAR(sin(M_PI / 4), q.z, 1e-7);
    EXPECT_NEAR(cos(M_PI / 4), q.w, 1e-7);
}

TEST(Trackball, ComposeIsTheHamiltonProductWithTheSecondOnTheLeft)
{
    TrackballRenormCount = 0;
    // 90 degrees about x, then 90 about y (q2 on the left): q2 * q1
    float s = (float)sqrt(0.5);
    Quaternion qx = { s, 0, 0, s }, qy = { 0, s, 0, s }, d;
    ComposeQuats(qx, qy, d);
    EXPECT_NEAR(0.5, d.x, 1e-7);
    EXPECT_NEAR(0.5, d.y, 1e-7);
    EXPECT_NEAR(-0.5, d.z, 1e-7);
    EXPECT_NEAR(0.5, d.w, 1e-7);

    Quaternion id = { 0, 0, 0, 1 }, q = { 0.1f, -0.2f, 0.3f, 0.927362f }, r;
    ComposeQuats(id, q, r);
    EXPECT_EQ(q.x, r.x);
    EXPECT_EQ(q.y, r.y);
    EXPECT_EQ(q.z, r.z);
    EXPECT_EQ(q.w, r.w);
    EXPECT_EQ(2, TrackballRenormCount);  // the identity counted like any other composition
}

TEST(Trackball, DestinationMayAliasEitherOperand)
{
    Quaternion a = { 0.1f, 0.2f, 0.3f, 0.9f }, b = { -0.4f, 0.1f, 0.2f, 0.8f };
    TrackballRenormCount = 0;
    Quaternion separate;
    ComposeQuats(a, b, separate);
    Quaternion a1 = a, b1 = b;
    ComposeQuats(a1, b, a1);
    ComposeQuats(a, b1, b1);
    for (const Quaternion& q : { a1, b1 }) {
        EXPECT_EQ(separate.x, q.x);
        EXPECT_EQ(separate.y, q.y);
        EXPECT_EQ(separate.z, q.z);
        EXPECT_EQ(separate.w, q.w);
    }
}

TEST(Trackball, RenormalisesOnTheNinetyEighthCompositionAndNotBefore)
{
    TrackballRenormCount = 0;
    Quaternion id = { 0, 0, 0, 1 };
    Quaternion q = { 0.2f, 0.4f, 0.4f, 1.2f };  // drifted: length sqrt(1.8)
    for (int call = 1; call <= 196; call++) {
        ComposeQuats(id, q, q);
        if (call == 97 || call == 195)
            EXPECT_NEAR(sqrtf(1.8f), Norm(q), 1e-6) << call;  // untouched so far
        if (call == 98 || call == 196) {
            EXPECT_NEAR(1.0f, Norm(q), 1e-6) << call;
            EXPECT_EQ(0, TrackballRenormCount);
            q = { 0.2f, 0.4f, 0.4f, 1.2f };
        }
        if (call == 97 || call == 195)
            EXPECT_EQ(97, TrackballRenormCount);
    }
}

// The usual rotation matrix of a turn by the angle about the unit axis u
// (Rodrigues: cos I + sin [u]x + (1 - cos) u u^T), in double, row-major.
static void AxisAngleMatrix(const double u[3], double angle, double r[3][3])
{
    double c = cos(angle), s = sin(angle), k = 1.0 - c;
    r[0][0] = c + k * u[0] * u[0];
    r[0][1] = k * u[0] * u[1] - s * u[2];
    r[0][2] = k * u[0] * u[2] + s * u[1];
    r[1][0] = k * u[1] * u[0] + s * u[2];
    r[1][1] = c + k * u[1] * u[1];
    r[1][2] = k * u[1] * u[2] - s * u[0];
    r[2][0] = k * u[2] * u[0] - s * u[1];
    r[2][1] = k * u[2] * u[1] + s * u[0];
    r[2][2] = c + k * u[2] * u[2];
}

TEST(Trackball, ViewMatrixIsTheTransposeOfTheRotation)
{
    // 90 degrees about z: the usual matrix maps x to y; the array, read by
    // GL column by column, maps x to -y.
    float s = (float)sqrt(0.5);
    Quaternion q = { 0, 0, s, s };
    float m[16];
    QuatToMatrix(m, q);
    const float want[16] = { 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(want[i], m[i], 1e-7) << i;

    // A turn whose quaternion has four distinct components, none zero, so
    // every entry of the matrix is distinct and a slip in any one shows.
    // The array holds the usual matrix row by row, m[4r + c] = R(r, c);
    // GL reads it column by column, so what it applies is the transpose.
    struct Turn {
        double axis[3];
        double degrees;
    } turns[] = { { { 1, -2, 3 }, 50 }, { { -0.7, 0.4, 0.2 }, 200 }, { { 0.3, 0.9, -0.5 }, 123 } };
    for (const Turn& t : turns) {
        SCOPED_TRACE(t.degrees);
        double n = sqrt(t.axis[0] * t.axis[0] + t.axis[1] * t.axis[1] + t.axis[2] * t.axis[2]);
        double u[3] = { t.axis[0] / n, t.axis[1] / n, t.axis[2] / n };
        double half = t.degrees * M_PI / 360.0;
        Quaternion turn = { (float)(sin(half) * u[0]), (float)(sin(half) * u[1]), (float)(sin(half) * u[2]),
                            (float)cos(half) };
        double r[3][3];
        AxisAngleMatrix(u, t.degrees * M_PI / 180.0, r);
        QuatToMatrix(m, turn);
        for (int row = 0; row < 3; row++) {
            for (int col = 0; col < 3; col++)
                EXPECT_NEAR(r[row][col], m[4 * row + col], 1e-6) << "m[" << 4 * row + col << "]";
            EXPECT_EQ(0.0f, m[4 * row + 3]);
            EXPECT_EQ(0.0f, m[12 + row]);
        }
        EXPECT_EQ(1.0f, m[15]);
    }

    // The initial view, to the last bit: products and sums in float, the
    // diagonal's 1 - 2 * sum in double (worked out by hand from the floats).
    Quaternion v = { -0.194143f, 0.507848f, 0.115245f, 0.831335f };
    const float view[16] = { 0.457617939f,  -0.388804674f, 0.799635649f, 0, -0.00557586551f, 0.898054183f,
                             0.439849645f,  0,             -0.889131665f, -0.205741853f,   0.408797741f, 0,
                             0,             0,             0,             1 };
    QuatToMatrix(m, v);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(view[i], m[i]) << i;
}
