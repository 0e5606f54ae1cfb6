// The block as its drawers emit it: where each section sits for the three
// engines, which sections close the ends, the face with a hole, and that
// every face is wound counter-clockwise seen from outside the section.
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

// Draws the block into the recorder and checks the recorded geometry against values worked out by
// hand. The fixture resets the recorder first; a test that loops over engines clears the geometry
// before drawing the next one, then groups what was recorded into sections of three primitives and
// one quadric call. The sections point into the recorder's own lists, so they have to be read
// before the next clear or draw.
class Block : public testing::Test {
protected:
    void SetUp() override { rec::Reset(); }
};

// The recorded primitives of one section: quads, bottom, top.
struct Section {
    const rec::Primitive* walls;
    const rec::Primitive* bottom;
    const rec::Primitive* top;
    // The cylinder call that lines the hole.
    const rec::QuadricCall* bore;
};

static std::vector<Section> Sections()
{
    std::vector<Section> s;
    EXPECT_EQ(0u, R.prims.size() % 3);
    // Primitives 0 to 2 go with quadric 0, 3 to 5 with quadric 1. An incomplete last group is left
    // out here and reported by the expectation above.
    for (size_t i = 0; i + 2 < R.prims.size(); i += 3)
        s.push_back({ &R.prims[i], &R.prims[i + 1], &R.prims[i + 2], &R.quadrics[i / 3] });
    EXPECT_EQ(s.size(), R.quadrics.size());
    return s;
}

TEST_F(Block, SectionsSitOnTheirPistonsCylinders)
{
    struct Case {
        int engine;
        // Section centres along the shaft, 1.2 apart within a bank; in engines 0 and 2 the second
        // bank sits 0.2 further back.
        std::vector<double> z;
        std::vector<double> turn;  // of the section's bank, degrees
    } cases[] = {
        { 0, { 0.7, 0.9, 1.9, 2.1, 3.1, 3.3 }, { 0, -90, 0, -90, 0, -90 } },
        { 1, { 0.8, 2.0, 3.2, 4.4 }, { 0, 0, 0, 0 } },
        { 2, { 0.7, 0.9, 1.9, 2.1, 3.1, 3.3 }, { 0, -180, 0, -180, 0, -180 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Engines[c.engine].Name);
        rec::ClearGeometry();
        DrawEngineBlock(&Engines[c.engine]);
        std::vector<Section> sections = Sections();
        ASSERT_EQ(c.z.size(), sections.size());
        for (size_t i = 0; i < sections.size(); i++) {
            SCOPED_TRACE(i);
            const rec::Mat& m = sections[i].walls->modelview;
            // the bank's +y, turned by the bank's angle about the shaft
            double t = c.turn[i] * M_PI / 180;
            // A turn of 0 gives (0, 1), -90 gives (1, 0) and -180 gives (0, -1).
            Vec out = { -sin(t), cos(t), 0 };
            Vec origin = rec::Apply(m, { 0, 0, 0 });
            EXPECT_NEAR(1.0 * out[0], origin[0], 1e-6);
            EXPECT_NEAR(1.0 * out[1], origin[1], 1e-6);
            EXPECT_NEAR(c.z[i], origin[2], 1e-6);
            // Subtracting the moved origin cancels the translation and leaves the direction.
            Vec axis = Sub(rec::Apply(m, { 0, 0, 1 }), origin);
            EXPECT_NEAR(out[0], axis[0], 1e-6);
            EXPECT_NEAR(out[1], axis[1], 1e-6);
            Vec along = Sub(rec::Apply(m, { 0, 1, 0 }), origin);
            EXPECT_NEAR(-1.0, along[2], 1e-6);  // the section's +y points to the front

            const rec::QuadricCall& bore = *sections[i].bore;
            EXPECT_EQ(GLU_INSIDE, bore.orientation);
            EXPECT_NEAR(0.505, bore.a, 1e-6);
            EXPECT_NEAR(0.505, bore.b, 1e-6);
            EXPECT_NEAR(1.4, bore.c, 1e-6);
            EXPECT_EQ(30, bore.slices);
            EXPECT_EQ(4, bore.stacks);
        }
    }
    // The bores were drawn with the shared quadric turned to inside; it has to be back to outside
    // for whatever uses it next.
    EXPECT_EQ(GLU_OUTSIDE, Q->orientation);
}

TEST_F(Block, BanksReadAsOneBoxWithEndWallsOnlyAtTheEnds)
{
    struct Case {
        int engine;
        // 8 vertices are the two side walls; 12 add one end wall.
        std::vector<int> quads;  // vertices in each section's walls batch
        double bank0From, bank0To, bank1From, bank1To;
    } cases[] = {
        { 0, { 12, 12, 8, 8, 12, 12 }, 0.1, 3.7, 0.3, 3.9 },
        { 1, { 12, 8, 8, 12 }, 0.2, 5.0, 0.2, 5.0 },
        { 2, { 12, 12, 8, 8, 12, 12 }, 0.1, 3.7, 0.3, 3.9 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Engines[c.engine].Name);
        rec::ClearGeometry();
        DrawEngineBlock(&Engines[c.engine]);
        std::vector<Section> sections = Sections();
        // Sections alternate between banks, so i % k is the bank and i / k the throw. With one
        // bank k is 1 and both pairs of expectations read the same extent, as in engine 1's row.
        int k = Engines[c.engine].Pistons / Engines[c.engine].Cranks;
        double from[2] = { 1e9, 1e9 }, to[2] = { -1e9, -1e9 };
        for (size_t i = 0; i < sections.size(); i++) {
            EXPECT_EQ((size_t)c.quads[i], sections[i].walls->v.size()) << "section " << i;
            for (const rec::Primitive* p : { sections[i].walls, sections[i].bottom, sections[i].top })
                for (const rec::Vertex& v : p->v) {
                    from[i % k] = std::min(from[i % k], v.eye[2]);
                    to[i % k] = std::max(to[i % k], v.eye[2]);
                }
        }
        EXPECT_NEAR(c.bank0From, from[0], 1e-5);
        EXPECT_NEAR(c.bank0To, to[0], 1e-5);
        EXPECT_NEAR(c.bank1From, from[k - 1], 1e-5);
        EXPECT_NEAR(c.bank1To, to[k - 1], 1e-5);

        // The front wall faces the front of the shaft (engine -z), the rear +z.
        for (size_t i = 0; i < sections.size(); i++) {
            std::vector<std::vector<rec::Vertex>> faces = Faces(*sections[i].walls);
            // Faces 0 and 1 are the sides, so middle sections skip this loop.
            for (size_t f = 2; f < faces.size(); f++) {
                Vec n = FaceNormal(faces[f]);
                // An end section has a single end wall, face 2: on the first throw it has to look
                // to -z, on the last to +z.
                bool front = (int)i / k == 0 && f == 2;
                EXPECT_LT(0, (front ? -1 : 1) * n[2]) << "section " << i << " face " << f;
            }
        }
    }
}

TEST_F(Block, EveryFaceIsWoundCounterClockwiseFromOutside)
{
    for (int e = 0; e < EngineCount; e++) {
        SCOPED_TRACE(Engines[e].Name);
        rec::ClearGeometry();
        DrawEngineBlock(&Engines[e]);
        for (const Section& s : Sections()) {
            // Half way up the 1.4 high section and inside its convex box, so a face looks outward
            // when its normal points away from here.
            Vec centre = rec::Apply(s.walls->modelview, { 0, 0, 0.7 });
            for (const rec::Primitive* p : { s.walls, s.bottom, s.top }) {
                EXPECT_TRUE(WoundWithNormals(*p));
                for (const std::vector<rec::Vertex>& face : Faces(*p)) {
                    Vec mid = { 0, 0, 0 };
                    for (const rec::Vertex& v : face)
                        for (int i = 0; i < 3; i++)
                            mid[i] += v.eye[i] / face.size();
                    ASSERT_LT(0, Dot(FaceNormal(face), Sub(mid, centre)));
                }
            }
        }
    }
}

TEST_F(Block, SquareWithHole)
{
    const float w = 0.6f, r = 0.505f;
    SquareWithHole(w, r);
    ASSERT_EQ(1u, R.prims.size());
    const rec::Primitive& p = R.prims[0];
    ASSERT_EQ((GLenum)GL_QUAD_STRIP, p.mode);
    // 73 pairs of inner and outer vertex, one per 5 degrees from 0 to 360; the last repeats the
    // first to close the ring.
    ASSERT_EQ(146u, p.v.size());
    EXPECT_TRUE(WoundWithNormals(p));
    for (const rec::Vertex& v : p.v) {
        EXPECT_EQ(0.0, v.obj[2]);
        EXPECT_EQ((Vec{ 0, 0, 1 }), v.normal);
    }
    // outer vertices, by angle: the corners exactly, the mid-sides
    struct Outer {
        int degrees;
        double x, y;
        bool exact;
    } outer[] = {
        { 0, w, 0, true },     { 45, w, w, true },     { 90, 0, w, false },  { 135, -w, w, true },
        { 180, -w, 0, false }, { 225, -w, -w, true }, { 270, 0, -w, false }, { 315, w, -w, true },
    };
    for (const Outer& o : outer) {
        // Outer vertices have the odd indices: 45 degrees is pair 9, vertex 19.
        const rec::Vertex& v = p.v[(o.degrees / 5) * 2 + 1];
        if (o.exact) {
            EXPECT_EQ((float)o.x, (float)v.obj[0]) << o.degrees;
            EXPECT_EQ((float)o.y, (float)v.obj[1]) << o.degrees;
        } else {
            EXPECT_NEAR(o.x, v.obj[0], 1e-6) << o.degrees;
            EXPECT_NEAR(o.y, v.obj[1], 1e-6) << o.degrees;
        }
    }
    // every outer vertex on the square's boundary, every inner one on the circle
    for (size_t i = 0; i < p.v.size(); i += 2) {
        EXPECT_NEAR(r, hypot(p.v[i].obj[0], p.v[i].obj[1]), 1e-6);
        // On the square's edge the larger of |x| and |y| is w, whatever the angle.
        EXPECT_NEAR(w, std::max(fabs(p.v[i + 1].obj[0]), fabs(p.v[i + 1].obj[1])), 1e-6);
    }
    EXPECT_NEAR(0, p.v[145].obj[1], 1e-6);  // closes on the pair of 0 degrees
    EXPECT_NEAR(0.095, w - r, 1e-6);        // the wall left at the middle of a side
}

// Google Test runs suites named DeathTest ahead of the others, and an EXPECT_DEATH statement in a
// child process, so the failed assertion ends the child alone. Index 3 of 3 is one past the last
// throw; the second call has a valid index, leaving the null quadric as the cause.
TEST(BlockDeathTest, SectionChecksItsThrowAndTheQuadric)
{
    rec::Reset();
    EXPECT_DEATH(DrawBlockWithHole(0.6f, 1.4f, 0.505f, 3, 3), "index < count");
    Q = nullptr;
    EXPECT_DEATH(DrawBlockWithHole(0.6f, 1.4f, 0.505f, 0, 3), "Q");
}
