// The engine table and the slider-crank placement of every piston: the
// worked values of the three engines as exact floats, angles past a full
// turn, and the rod's rigidity over two turns of every engine.
#include <gtest/gtest.h>
#include <math.h>

#include <string>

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
    // Exact floats (nine digits name one float), worked out in double from
    // the float fields and rounded once; 0.9 and 3.1 are not the floats
    // nearest those decimals, so a position formed in float shows.
    const float six[] = { 0.699999988f, 0.900000036f, 1.89999998f, 2.0999999f, 3.10000014f, 3.29999995f };
    const float four[] = { 0.800000012f, 2.0f, 3.20000005f, 4.4000001f };
    for (int e : { 0, 2 })
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(six[i], PistonShaftPosition(&Engines[e], i)) << Engines[e].Name << " piston " << i;
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(four[i], PistonShaftPosition(&Engines[1], i)) << "piston " << i;

    // 9 * 0.4f + 8 * 0.2f, each product rounded: a little above 5.2f
    EXPECT_EQ(4.0f, CrankshaftLength(&Engines[0]));
    EXPECT_EQ(5.20000029f, CrankshaftLength(&Engines[1]));
    EXPECT_EQ(4.0f, CrankshaftLength(&Engines[2]));
    EXPECT_EQ(120.0f, ThrowSpacing(&Engines[0]));
    EXPECT_EQ(90.0f, ThrowSpacing(&Engines[1]));
    EXPECT_EQ(120.0f, ThrowSpacing(&Engines[2]));
}

// Each row: one piston of one engine at one crank angle, with every field
// of its placement as the exact float (nine significant digits). The
// values were worked out step by step in double, each step rounded to
// float where the motion rounds it; they agree with the worked figures to
// their three decimals (V-6, Inline-4 and Boxer-6 at 0). Any step taken
// at another precision moves some of them by an ulp: the angle in radians
// formed in float moves most rows; the rod angle's quotient taken in
// double moves the V-6 at 0; the travel summed in float moves pistons 2,
// 4 and 5 of the V-6; the rod angle scaled in float moves the rows at 37
// and 13.
struct PlacementRow {
    int engine, piston;
    float angle;
    int c, b;
    float z, theta, a, x, y, h, phi;
};

static const PlacementRow PlacementRows[] = {
    // V-6 at 0: the worked table
    { 0, 0, 0, 0, 0, 0.699999988f, 0, 0, 0.5f, 0, 1.41421354f, 19.47122f },
    { 0, 1, 0, 0, 1, 0.900000036f, 0, 90, 3.06161713e-17f, 0.5f, 2.0f, 1.16945159e-15f },
    { 0, 2, 0, 1, 0, 1.89999998f, 120, 120, -0.25f, 0.433012694f, 1.9120326f, -9.59406757f },
    { 0, 3, 0, 1, 1, 2.0999999f, 120, 210, -0.433012694f, -0.25f, 1.18614066f, -16.7786541f },
    { 0, 4, 0, 2, 0, 3.10000014f, 240, 240, -0.25f, -0.433012694f, 1.04600728f, -9.59406757f },
    { 0, 5, 0, 2, 1, 3.29999995f, 240, 330, 0.433012694f, -0.25f, 1.18614066f, 16.7786541f },
    // Inline-4 at 0: one throw each, all in bank 0, 90 degrees apart
    { 1, 0, 0, 0, 0, 0.800000012f, 0, 0, 0.5f, 0, 1.41421354f, 19.47122f },
    { 1, 1, 0, 1, 0, 2.0f, 90, 90, 3.06161713e-17f, 0.5f, 2.0f, 1.16945159e-15f },
    { 1, 2, 0, 2, 0, 3.20000005f, 180, 180, -0.5f, 6.12323426e-17f, 1.41421354f, -19.47122f },
    { 1, 3, 0, 3, 0, 4.4000001f, 270, 270, -9.18485073e-17f, -0.5f, 1.0f, -3.50835435e-15f },
    // Boxer-6: bank 1 faces the other way
    { 2, 1, 0, 0, 1, 0.900000036f, 0, 180, -0.5f, 6.12323426e-17f, 1.41421354f, -19.47122f },
    // the ends of the stroke: the rod plus the throw, the rod less the throw
    { 1, 0, 90, 0, 0, 0.800000012f, 90, 90, 3.06161713e-17f, 0.5f, 2.0f, 1.16945159e-15f },
    { 1, 0, 270, 0, 0, 0.800000012f, 270, 270, -9.18485073e-17f, -0.5f, 1.0f, -3.50835435e-15f },
    // past a full turn, unreduced
    { 0, 5, 400, 2, 1, 3.29999995f, 640, 730, 0.492403865f, 0.0868240893f, 1.50370038f, 19.1637611f },
    { 2, 5, 725, 2, 1, 3.29999995f, 965, 1145, 0.211309135f, 0.453153908f, 1.93819547f, 8.09835148f },
    // angles of no particular shape
    { 0, 3, 37, 1, 1, 2.0999999f, 157, 247, -0.195365563f, -0.460252434f, 1.02697062f, -7.483675f },
    { 1, 2, 13, 2, 0, 3.20000005f, 193, 193, -0.487185031f, -0.112475529f, 1.30620372f, -18.9528542f },
    { 0, 4, 299, 2, 0, 3.10000014f, 539, 539, -0.499923855f, 0.00872620288f, 1.4229666f, -19.4681358f },
};

TEST(Kinematics, PlacesEachPistonExactly)
{
    for (const PlacementRow& r : PlacementRows) {
        SCOPED_TRACE(std::string(Engines[r.engine].Name) + " piston " + std::to_string(r.piston) + " at " +
                     std::to_string(r.angle));
        PistonPlacement p = PlacePiston(&Engines[r.engine], r.piston, r.angle);
        EXPECT_EQ(r.c, p.c);
        EXPECT_EQ(r.b, p.b);
        EXPECT_EQ(r.z, p.z);
        EXPECT_EQ(r.theta, p.theta);
        EXPECT_EQ(r.a, p.a);
        EXPECT_EQ(r.x, p.x);
        EXPECT_EQ(r.y, p.y);
        EXPECT_EQ(r.h, p.h);
        EXPECT_EQ(r.phi, p.phi);
    }
}

TEST(Kinematics, TheRodStaysRigidAndWithinItsLean)
{
    // The largest lean, when the pin is level with the shaft: 19.471 degrees.
    const double most = atan(0.5 / sqrt(1.5 * 1.5 - 0.25)) * 180.0 / M_PI;
    EXPECT_NEAR(19.471, most, 5e-4);
    for (int e = 0; e < EngineCount; e++) {
        for (int angle = 0; angle < 720; angle += 7) {
            for (int i = 0; i < Engines[e].Pistons; i++) {
                PistonPlacement p = PlacePiston(&Engines[e], i, (float)angle);
                ASSERT_GE(p.h, 1.0f) << e << " " << i << " " << angle;
                ASSERT_LE(p.h, 2.0f) << e << " " << i << " " << angle;
                ASSERT_LE(fabs(p.phi), most + 1e-5) << e << " " << i << " " << angle;
                // from the crank pin to the wrist pin at (0, h), leaning by phi
                ASSERT_NEAR(1.5, hypot(p.x, p.h - p.y), 1e-5) << e << " " << i << " " << angle;
                ASSERT_NEAR(p.x / 1.5, sin(p.phi * M_PI / 180.0), 1e-5) << e << " " << i << " " << angle;
                // a turn more gives the same pose
                PistonPlacement later = PlacePiston(&Engines[e], i, (float)(angle + 360));
                ASSERT_NEAR(p.h, later.h, 1e-5);
                ASSERT_NEAR(p.phi, later.phi, 1e-4);
            }
        }
    }
}

TEST(EnginesDeathTest, ShaftPositionChecksThePiston)
{
    EXPECT_DEATH(PistonShaftPosition(&Engines[1], 4), "piston < eng->Pistons");
}
