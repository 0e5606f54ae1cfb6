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

TEST(Trackball, SmallDragsTurnAboutTheExpectedAxes)
{
    struct Case {
        float x2, y2;
        float qx, qy, qz, qw;
    } cases[] = { { 0.1f, 0.0f, 0, -0.0626229f, 0, 0.9980373f }, { 0.0f, 0.1f, 0.0626229f, 0, 0, 0.9980373f } };
    for (const Case& c : cases) {
        Quaternion q;
        TrackballRotation(q, 0, 0, c.x2, c.y2);
        EXPECT_NEAR(c.qx, q.x, 5e-8);
        EXPECT_NEAR(c.qy, q.y, 5e-8);
        EXPECT_NEAR(c.qz, q.z, 5e-8);
        EXPECT_NEAR(c.qw, q.w, 5e-8);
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

    // diagonals through double: 1 - 2 * sum rounds once
    Quaternion v = { -0.194143f, 0.507848f, 0.115245f, 0.831335f };
    QuatToMatrix(m, v);
    EXPECT_EQ((float)(1.0 - 2.0 * (double)(v.y * v.y + v.z * v.z)), m[0]);
    EXPECT_EQ(2.0f * (v.x * v.y - v.z * v.w), m[1]);
    EXPECT_EQ(0.0f, m[3]);
    EXPECT_EQ(1.0f, m[15]);
}
