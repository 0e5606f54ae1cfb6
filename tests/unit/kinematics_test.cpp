// The engine table and the slider-crank placement of every piston: the
// worked values of the three engines, the exact rounding of the steps the
// picture depends on, and angles past a full turn.
#include <gtest/gtest.h>
#include <math.h>

#include "engines.h"

TEST(Engines, TableHoldsTheThreeEngines)
{
    struct Row {
        const char* name;
        int pistons, cranks;
        float bank;
    } rows[] = { { "V-6", 6, 3, 90 }, { "Inline-4", 4, 4, 0 }, { "Boxer-6", 6, 3, 180 } };
    for (int i = 0; i < EngineCount; i++) {
        SCOPED_TRACE(rows[i].name);
        const Engine& e = Engines[i];
        EXPECT_STREQ(rows[i].name, e.Name);
        EXPECT_EQ(rows[i].pistons, e.Pistons);
        EXPECT_EQ(rows[i].cranks, e.Cranks);
        EXPECT_EQ(rows[i].bank, e.BankAngle);
        EXPECT_EQ(0.5f, e.PistonRadius);
        EXPECT_EQ(0.6f, e.PistonHeight);
        EXPECT_EQ(0.1f, e.WristPinRadius);
        EXPECT_EQ(0.5f, e.CrankThrow);
        EXPECT_EQ(0.2f, e.CrankArmThickness);
        EXPECT_EQ(0.25f, e.CrankPinRadius);
        EXPECT_EQ(0.3f, e.JournalRadius);
        EXPECT_EQ(0.4f, e.JournalLength);
        EXPECT_EQ(1.5f, e.RodLength);
        EXPECT_EQ(0.1f, e.RodThickness);
        EXPECT_EQ(0u, e.CrankList | e.RodList | e.PistonList | e.BlockList);
    }
}

TEST(Engines, ShaftPositionsLengthsAndSpacing)
{
    const float six[] = { 0.7f, 0.9f, 1.9f, 2.1f, 3.1f, 3.3f };
    const float four[] = { 0.8f, 2.0f, 3.2f, 4.4f };
    for (int e : { 0, 2 })
        for (int i = 0; i < 6; i++)
            EXPECT_NEAR(six[i], PistonShaftPosition(&Engines[e], i), 1e-6) << Engines[e].Name << " piston " << i;
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(four[i], PistonShaftPosition(&Engines[1], i), 1e-6) << "piston " << i;

    EXPECT_NEAR(4.0f, CrankshaftLength(&Engines[0]), 1e-6);
    EXPECT_NEAR(5.2f, CrankshaftLength(&Engines[1]), 1e-6);
    EXPECT_EQ(120.0f, ThrowSpacing(&Engines[0]));
    EXPECT_EQ(90.0f, ThrowSpacing(&Engines[1]));
}

TEST(Engines, ShaftPositionRoundsOnceFromDouble)
{
    // The pin centre is formed in double from the float fields and rounded
    // once; forming it in float would differ in the last bit for throw 2.
    const Engine* e = &Engines[1];
    for (int c = 0; c < 4; c++) {
        float s = e->JournalLength + e->CrankArmThickness;
        float want = (float)((1.5 * e->JournalLength + e->CrankArmThickness) + 2.0 * (double)s * c);
        EXPECT_EQ(want, PistonShaftPosition(e, c));
    }
}

TEST(Kinematics, WorkedTableOfTheV6AtZero)
{
    struct Row {
        int c, b;
        float z, theta, a, x, y, h, phi;
    } rows[] = {
        { 0, 0, 0.7f, 0, 0, 0.5f, 0, 1.414f, 19.471f },
        { 0, 1, 0.9f, 0, 90, 0.0f, 0.5f, 2.0f, 0.0f },
        { 1, 0, 1.9f, 120, 120, -0.25f, 0.433f, 1.912f, -9.594f },
        { 1, 1, 2.1f, 120, 210, -0.433f, -0.25f, 1.186f, -16.779f },
        { 2, 0, 3.1f, 240, 240, -0.25f, -0.433f, 1.046f, -9.594f },
        { 2, 1, 3.3f, 240, 330, 0.433f, -0.25f, 1.186f, 16.779f },
    };
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        PistonPlacement p = PlacePiston(&Engines[0], i, 0.0f);
        EXPECT_EQ(rows[i].c, p.c);
        EXPECT_EQ(rows[i].b, p.b);
        EXPECT_NEAR(rows[i].z, p.z, 1e-6);
        EXPECT_EQ(rows[i].theta, p.theta);
        EXPECT_EQ(rows[i].a, p.a);
        EXPECT_NEAR(rows[i].x, p.x, 5e-4);
        EXPECT_NEAR(rows[i].y, p.y, 5e-4);
        EXPECT_NEAR(rows[i].h, p.h, 5e-4);
        EXPECT_NEAR(rows[i].phi, p.phi, 5e-4);
    }
}

TEST(Kinematics, InlineAndBoxer)
{
    const float a[] = { 0, 90, 180, 270 };
    const float h[] = { 1.414f, 2.0f, 1.414f, 1.0f };
    for (int i = 0; i < 4; i++) {
        PistonPlacement p = PlacePiston(&Engines[1], i, 0.0f);
        EXPECT_EQ(i, p.c);
        EXPECT_EQ(0, p.b);
        EXPECT_EQ(a[i], p.a);
        EXPECT_NEAR(h[i], p.h, 5e-4) << i;
    }
    PistonPlacement boxer = PlacePiston(&Engines[2], 1, 0.0f);
    EXPECT_EQ(180.0f, boxer.a);
    EXPECT_NEAR(-0.5f, boxer.x, 1e-6);
    EXPECT_NEAR(1.414f, boxer.h, 5e-4);
    EXPECT_NEAR(-19.471f, boxer.phi, 5e-4);
}

TEST(Kinematics, ExtremesOfTheStroke)
{
    const Engine* e = &Engines[1];
    PistonPlacement top = PlacePiston(e, 0, 90.0f);
    EXPECT_LT(fabsf(top.x), 1e-7f);  // cos of 90 degrees in double: about 3e-17
    EXPECT_EQ(2.0f, top.h);          // exactly the rod plus the throw
    EXPECT_LT(fabsf(top.phi), 1e-5f);
    EXPECT_EQ(1.0f, PlacePiston(e, 0, 270.0f).h);

    // The largest lean, when the pin is level with the shaft.
    float most = (float)(atan(0.5 / sqrt(1.5 * 1.5 - 0.25)) * 180.0 / M_PI);
    EXPECT_NEAR(most, PlacePiston(e, 0, 0.0f).phi, 1e-5);
    EXPECT_NEAR(-most, PlacePiston(e, 0, 180.0f).phi, 1e-5);
    for (int angle = 0; angle < 360; angle += 7) {
        PistonPlacement p = PlacePiston(e, 0, (float)angle);
        EXPECT_GE(p.h, 1.0f);
        EXPECT_LE(p.h, 2.0f);
        EXPECT_LE(fabsf(p.phi), most + 1e-5f);
        // The rod stays rigid: from the crank pin to the wrist pin at (0, h).
        EXPECT_NEAR(1.5, hypot(p.x, p.h - p.y), 1e-5) << angle;
    }
}

TEST(Kinematics, AnglesPastAFullTurnAreNotReduced)
{
    const Engine* e = &Engines[0];
    PistonPlacement p = PlacePiston(e, 5, 400.0f);
    EXPECT_EQ(400.0f + 240.0f, p.theta);
    EXPECT_EQ(400.0f + 240.0f + 90.0f, p.a);
    PistonPlacement same = PlacePiston(e, 5, 40.0f);
    EXPECT_NEAR(same.h, p.h, 1e-5);
    EXPECT_NEAR(same.phi, p.phi, 1e-4);
}

TEST(Kinematics, StepsRoundAtTheirOwnPrecision)
{
    // Recomputed step by step as the motion is defined; any change of
    // precision in one step (a double sqrt where float is meant, or the
    // reverse) moves some of these by an ulp.
    const Engine* e = &Engines[0];
    for (int angle = 0; angle < 720; angle += 13) {
        for (int i = 0; i < e->Pistons; i++) {
            PistonPlacement p = PlacePiston(e, i, (float)angle);
            float theta = (float)(i / 2) * 120.0f + (float)angle;
            float a = (float)(i % 2) * 90.0f + theta;
            double r = (double)a * 3.141592653589793 / 180.0;
            float x = (float)(0.5 * cos(r));
            float y = (float)(0.5 * sin(r));
            float d = 1.5f * 1.5f - x * x;
            float h = (float)(sqrt((double)d) + (double)y);
            float phi = (float)(atan((double)(x / sqrtf(d))) * 180.0 / 3.141592653589793);
            ASSERT_EQ(x, p.x);
            ASSERT_EQ(y, p.y);
            ASSERT_EQ(h, p.h) << angle << " " << i;
            ASSERT_EQ(phi, p.phi) << angle << " " << i;
        }
    }
}

TEST(EnginesDeathTest, ShaftPositionChecksThePiston)
{
    EXPECT_DEATH(PistonShaftPosition(&Engines[1], 4), "piston < eng->Pistons");
}
