// The moving parts as the drawers emit them: where each piece of the
// crankshaft lies, the link outline and its winding, the piston's surfaces
// and which way they face, and what the drawers must leave alone.
#include <gtest/gtest.h>
#include <math.h>
#include <stddef.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engines.h"
#include "geometry.h"
#include "parts.h"
#include "recorder.h"

using rec::R;

// The reset before each test keeps one test's recorded calls out of the next one's counts, which
// are checked exactly.
class Parts : public testing::Test {
protected:
    void SetUp() override { rec::Reset(); }
};

// Where a recorded matrix puts its local origin, which for a cylinder or disk is the centre of its
// starting end.
static Vec Origin(const rec::Mat& m)
{
    return rec::Apply(m, { 0, 0, 0 });
}

static int CountVertices()
{
    int n = 0;
    for (const rec::Primitive& p : R.prims)
        n += (int)p.v.size();
    return n;
}

TEST_F(Parts, CrankshaftPiecesLieWhereTheKinematicsPutThePins)
{
    // The piece counts are 2 * cranks + 1 cylinders plus 2 * cranks links, so three cranks give 7
    // + 6 = 13. Lengths add up the same way: 7 * 0.4 + 6 * 0.2 = 4.0. The first pin's middle lies
    // past a journal, an arm and half a pin, 0.4 + 0.2 + 0.2 = 0.8, and each further pin is 1.2
    // on.
    struct Case {
        int engine, pieces;
        double length;
        std::vector<double> pinDegrees, pinMiddles;
    } cases[] = {
        { 0, 13, 4.0, { 0, 120, 240 }, { 0.8, 2.0, 3.2 } },
        { 1, 17, 5.2, { 0, 90, 180, 270 }, { 0.8, 2.0, 3.2, 4.4 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Engines[c.engine].Name);
        // Without this the second engine's counts would include the pieces recorded for the first.
        rec::ClearGeometry();
        DrawCrankshaft(&Engines[c.engine]);
        int cranks = Engines[c.engine].Cranks;
        // a link is three primitives (two faces and the band)
        ASSERT_EQ((size_t)(2 * cranks + 1), R.quadrics.size());
        ASSERT_EQ((size_t)(3 * 2 * cranks), R.prims.size());
        EXPECT_EQ(c.pieces, (int)R.quadrics.size() + (int)R.prims.size() / 3);

        double end = 0;
        int pin = 0;
        for (const rec::QuadricCall& q : R.quadrics) {
            ASSERT_EQ(rec::QuadricCall::Cylinder, q.kind);
            EXPECT_EQ(GLU_OUTSIDE, q.orientation);
            EXPECT_EQ(20, q.slices);
            EXPECT_EQ(2, q.stacks);
            EXPECT_NEAR(0.4, q.c, 1e-6);
            Vec o = Origin(q.modelview);
            // every cylinder runs along +z
            Vec axis = Sub(rec::Apply(q.modelview, { 0, 0, 1 }), o);
            EXPECT_NEAR(1.0, axis[2], 1e-6);
            // Journals and crank pins share one list and one length, so the radius is what tells
            // them apart: 0.3 for a journal, 0.25 for a pin.
            if (fabs(q.a - 0.3) < 1e-6) {  // main journal, on the axis
                EXPECT_NEAR(0, hypot(o[0], o[1]), 1e-6);
            } else {
                ASSERT_NEAR(0.25, q.a, 1e-6);
                // This has to stop the test before pin is used as an index into the expected
                // angles and middles. The check after the loop catches too few pins.
                ASSERT_LT(pin, cranks);
                double a = c.pinDegrees[pin] * M_PI / 180;
                EXPECT_NEAR(0.5 * cos(a), o[0], 1e-6) << "pin " << pin;
                EXPECT_NEAR(0.5 * sin(a), o[1], 1e-6) << "pin " << pin;
                // The recorded origin is the pin's near end, so half its 0.4 length is added to
                // reach the middle.
                EXPECT_NEAR(c.pinMiddles[pin], o[2] + 0.2, 1e-5) << "pin " << pin;
                pin++;
            }
            // Taking the furthest end seen makes the length check independent of the order in
            // which the cylinders are drawn.
            end = std::max(end, o[2] + q.c);
        }
        EXPECT_EQ(cranks, pin);
        EXPECT_NEAR(c.length, end, 1e-5);
        EXPECT_NEAR(c.length, CrankshaftLength(&Engines[c.engine]), 1e-6);

        // Each arm joins the shaft axis to its throw's pin.
        for (size_t i = 0; i < R.prims.size(); i += 3) {
            int arm = (int)i / 3;
            // Two arms in a row hold the same pin, so halving the arm number gives the throw: arms
            // 2 and 3 both belong to throw 1, at 120 degrees on the V-6.
            double a = c.pinDegrees[arm / 2] * M_PI / 180;
            const rec::Mat& m = R.prims[i].modelview;
            Vec first = Origin(m);
            // A link runs along its local y axis, so the point one crank throw (0.5) up from its
            // origin must land on the pin's centre line.
            Vec second = rec::Apply(m, { 0, 0.5, 0 });
            EXPECT_NEAR(0, hypot(first[0], first[1]), 1e-6);
            EXPECT_NEAR(0.5 * cos(a), second[0], 1e-6) << "arm " << arm;
            EXPECT_NEAR(0.5 * sin(a), second[1], 1e-6) << "arm " << arm;
        }
    }
}

TEST_F(Parts, LinkOutlineAndBand)
{
    // The expected points follow from end arcs of 1.2 times the given radii, in steps of 10
    // degrees. For the crank arm, points 0 to 18 go half round the far end at 1.2 * 0.25 = 0.3,
    // and points 19 to 35 run from 190 to 350 degrees round the near end at 1.2 * 0.3 = 0.36, so
    // point 19 has x = 0.36 * cos 190 = -0.35453.
    struct Case {
        const char* name;
        float l, t, r1, r2;
        double p0x, p0y, p18x, p19x, p19y, p35x;
    } cases[] = {
        { "crank arm", 0.5f, 0.2f, 0.3f, 0.25f, 0.3, 0.5, -0.3, -0.35453, -0.06251, 0.35453 },
        { "connecting rod", 1.5f, 0.1f, 0.25f, 0.1f, 0.12, 1.5, -0.12, -0.29544, -0.05209, 0.29544 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec::ClearGeometry();
        DrawLink(c.l, c.t, c.r1, c.r2);
        ASSERT_EQ(3u, R.prims.size());
        // Two faces of 36 vertices and a band of 74, which is 36 pairs plus the first pair
        // repeated to close it.
        EXPECT_EQ(146, CountVertices());
        const rec::Primitive& front = R.prims[0];
        const rec::Primitive& back = R.prims[1];
        const rec::Primitive& band = R.prims[2];
        ASSERT_EQ((GLenum)GL_POLYGON, front.mode);
        ASSERT_EQ((GLenum)GL_POLYGON, back.mode);
        ASSERT_EQ((GLenum)GL_QUAD_STRIP, band.mode);
        ASSERT_EQ(36u, front.v.size());
        ASSERT_EQ(74u, band.v.size());

        EXPECT_NEAR(c.p0x, front.v[0].obj[0], 1e-5);
        EXPECT_NEAR(c.p0y, front.v[0].obj[1], 1e-5);
        EXPECT_NEAR(c.p18x, front.v[18].obj[0], 1e-5);
        EXPECT_NEAR(c.l, front.v[18].obj[1], 1e-5);
        EXPECT_NEAR(c.p19x, front.v[19].obj[0], 1e-5);
        EXPECT_NEAR(c.p19y, front.v[19].obj[1], 1e-5);
        EXPECT_NEAR(c.p35x, front.v[35].obj[0], 1e-5);
        for (const rec::Vertex& v : front.v)
            EXPECT_EQ(c.t / 2, (float)v.obj[2]);
        // The back face is the same outline taken in reverse, which is what makes it
        // counter-clockwise when seen from the -z side.
        for (int i = 0; i < 36; i++) {
            EXPECT_EQ(front.v[i].obj[0], back.v[35 - i].obj[0]);
            EXPECT_EQ(-c.t / 2, (float)back.v[i].obj[2]);
        }
        EXPECT_TRUE(WoundWithNormals(front));
        EXPECT_TRUE(WoundWithNormals(back));
        EXPECT_TRUE(WoundWithNormals(band));

        // The band closes on its first pair exactly, normal (1, 0, 0).
        for (int k = 0; k < 2; k++) {
            // Equality is exact here because a closing pair worked out afresh at 360 degrees could
            // differ from the first by rounding and leave a hairline gap.
            EXPECT_EQ(band.v[k].obj, band.v[72 + k].obj);
            EXPECT_EQ(band.v[k].normal, band.v[72 + k].normal);
            EXPECT_EQ((Vec{ 1, 0, 0 }), band.v[72 + k].normal);
        }
    }
}

TEST_F(Parts, PistonSurfacesFaceAwayFromTheMaterial)
{
    DrawPiston(&Engines[0]);
    // The surfaces have to meet: the outer wall runs from -0.11 to -0.11 + 0.6 = 0.49, where the
    // crown lies, and the inner wall to -0.11 + 0.45 = 0.34, where the ceiling lies. A disk's
    // outside is its +z side, so GLU_INSIDE turns the rim and the ceiling to face down the axis,
    // and turns the inner wall's normals towards the cavity.
    struct Want {
        rec::QuadricCall::Kind kind;
        double a, b, c;
        int slices, stacks;
        GLenum orientation;
        double z;  // where the surface begins along the piston axis
    } want[] = {
        { rec::QuadricCall::Disk, 0.45, 0.5, 0, 30, 1, GLU_INSIDE, -0.11 },      // skirt rim
        { rec::QuadricCall::Cylinder, 0.45, 0.45, 0.45, 30, 4, GLU_INSIDE, -0.11 },  // inner wall
        { rec::QuadricCall::Disk, 0, 0.45, 0, 30, 4, GLU_INSIDE, 0.34 },          // cavity ceiling
        { rec::QuadricCall::Cylinder, 0.5, 0.5, 0.6, 30, 4, GLU_OUTSIDE, -0.11 },   // outer wall
        { rec::QuadricCall::Disk, 0, 0.5, 0, 30, 4, GLU_OUTSIDE, 0.49 },          // crown
    };
    // Stops the test on a wrong count, since the code below indexes the list up to 5 and relies on
    // the drawing order.
    ASSERT_EQ(6u, R.quadrics.size());
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        const rec::QuadricCall& q = R.quadrics[i];
        EXPECT_EQ(want[i].kind, q.kind);
        EXPECT_NEAR(want[i].a, q.a, 1e-6);
        EXPECT_NEAR(want[i].b, q.b, 1e-6);
        EXPECT_NEAR(want[i].c, q.c, 1e-6);
        EXPECT_EQ(want[i].slices, q.slices);
        EXPECT_EQ(want[i].stacks, q.stacks);
        EXPECT_EQ(want[i].orientation, q.orientation);
        Vec o = Origin(q.modelview);
        EXPECT_NEAR(0, hypot(o[0], o[1]), 1e-6);
        EXPECT_NEAR(want[i].z, o[2], 1e-6);
    }
    // The wrist pin: an open tube on the y axis from +0.45 down to -0.45.
    const rec::QuadricCall& pin = R.quadrics[5];
    EXPECT_EQ(rec::QuadricCall::Cylinder, pin.kind);
    EXPECT_NEAR(0.1, pin.a, 1e-6);
    EXPECT_NEAR(0.9, pin.c, 1e-6);
    EXPECT_EQ(GLU_OUTSIDE, pin.orientation);
    Vec start = Origin(pin.modelview);
    // The cylinder extends along its local z, so its length on that axis gives the far end. The
    // span of 0.9 equals the inner wall's diameter.
    Vec end = rec::Apply(pin.modelview, { 0, 0, pin.c });
    EXPECT_NEAR(0.45, start[1], 1e-6);
    EXPECT_NEAR(-0.45, end[1], 1e-6);
    EXPECT_NEAR(0, start[0], 1e-6);
    EXPECT_NEAR(0, start[2], 1e-6);

    // The drawers share this quadric, so an orientation left at GLU_INSIDE would turn the next
    // part's lighting inside out.
    EXPECT_EQ(GLU_OUTSIDE, Q->orientation);
}

TEST_F(Parts, CrankshaftAfterAPistonStillFacesOutwards)
{
    DrawPiston(&Engines[0]);
    // Drops the piston's own inward-facing surfaces, so the loop below judges the crankshaft
    // alone.
    rec::ClearGeometry();
    DrawCrankshaft(&Engines[0]);
    for (const rec::QuadricCall& q : R.quadrics)
        EXPECT_EQ(GLU_OUTSIDE, q.orientation);
}

// What every drawer leaves as it found it.
TEST_F(Parts, DrawersChangeNoStateAndRestoreTheStack)
{
    struct Drawer {
        const char* name;
        void (*draw)();
    } drawers[] = {
        { "crankshaft", [] { DrawCrankshaft(&Engines[0]); } },
        { "crankshaft of four", [] { DrawCrankshaft(&Engines[1]); } },
        { "link", [] { DrawLink(1.5f, 0.1f, 0.25f, 0.1f); } },
        { "piston", [] { DrawPiston(&Engines[0]); } },
        { "block V-6", [] { DrawEngineBlock(&Engines[0]); } },
        { "block Inline-4", [] { DrawEngineBlock(&Engines[1]); } },
        { "block Boxer-6", [] { DrawEngineBlock(&Engines[2]); } },
    };
    const char* forbidden[] = { "glEnable", "glDisable", "glColor3f", "glColor4fv", "glMaterialfv", "glMaterialf",
                                "glLineWidth", "glPolygonMode", "glBlendFunc", "glDepthMask", "glMatrixMode",
                                "glLoadIdentity", "glMultMatrixf", "stack underflow" };
    for (const Drawer& d : drawers) {
        SCOPED_TRACE(d.name);
        rec::Reset();
        rec::Mat before = rec::Translation(1, 2, 3);
        // A second entry under a matrix that is not the identity makes a surplus pop or a leftover
        // transform show. The zero tolerance below demands the very same entries, so undoing a
        // transform approximately is not enough.
        R.modelview = { rec::Identity(), before };
        d.draw();
        EXPECT_EQ(2u, R.modelview.size());
        EXPECT_TRUE(SameMatrix(before, rec::Modelview(), 0));
        EXPECT_EQ(1u, R.projection.size());
        for (const std::string& call : R.log)
            for (const char* f : forbidden)
                EXPECT_NE(call, f);
        EXPECT_EQ(GLU_OUTSIDE, Q->orientation);
        // A drawer that emitted nothing would pass the checks above, so some geometry is required
        // as well.
        EXPECT_FALSE(R.prims.empty() && R.quadrics.empty());
        EXPECT_FALSE(R.inBegin);
    }
}

TEST_F(Parts, GeometryDependsOnlyOnTheArguments)
{
    DrawCrankshaft(&Engines[2]);
    DrawPiston(&Engines[2]);
    // A copy is needed because clearing the geometry empties the recorded list before the second
    // drawing.
    std::vector<rec::Primitive> first = R.prims;
    size_t quadrics = R.quadrics.size();
    rec::ClearGeometry();
    DrawCrankshaft(&Engines[2]);
    DrawPiston(&Engines[2]);
    ASSERT_EQ(first.size(), R.prims.size());
    EXPECT_EQ(quadrics, R.quadrics.size());
    for (size_t i = 0; i < first.size(); i++)
        for (size_t k = 0; k < first[i].v.size(); k++)
            ASSERT_EQ(first[i].v[k].obj, R.prims[i].v[k].obj);
}

TEST(PartsDeathTest, PistonNeedsTheQuadric)
{
    rec::Reset();
    Q = nullptr;
    // The call runs in a child process, so its abort does not end the test run, and the pattern is
    // looked for in what the child writes to stderr.
    EXPECT_DEATH(DrawPiston(&Engines[0]), "Q");
}
