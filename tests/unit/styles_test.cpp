// The rendering styles' GL state, the reflection texture's set-up and
// failure, and the display lists: built for every engine in order, replayed
// by the frame, deleted to the last name, and refused cleanly when GL has
// no names left.
#include <gtest/gtest.h>
#include <stddef.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app.h"
#include "engines.h"
#include "geometry.h"
#include "parts.h"
#include "program.h"
#include "recorder.h"
#include "listnames.h"

using rec::R;

// Checks the rendering styles, the reflection texture and the display lists by driving the
// program's own functions and reading what the recorder kept in R. The fixture starts the program
// before each of its tests; the death test resets by hand, because its start-up is meant to end
// the process. Style tests step through NextRenderStyle and compare the GL state with one table.
// List tests switch the mode with ToggleDisplayLists, draw with DisplayHandler and compare the
// recorded geometry, calls and names.
class Styles : public testing::Test {
protected:
    void SetUp() override { StartProgram(); }
};

// The state that a style fixes whatever came before it. Line width is absent because it carries
// over from one style to the next.
struct StyleState {
    bool lighting, texture, gen, blend, smooth;
    GLenum polygon;
    float ambient;
};

// Indexed by AppState.RenderStyle: shaded, wireframe, then reflection. The order has to match the
// order in which NextRenderStyle steps.
static const StyleState StyleTable[3] = {
    { true, false, false, false, false, GL_FILL, 0.2f },
    { false, false, false, true, true, GL_LINE, 0.2f },
    { true, true, true, false, false, GL_FILL, 0.4f },
};

static void ExpectStyle(int style)
{
    // Names the style in each failure below, since the same checks run for all three.
    SCOPED_TRACE("style " + std::to_string(style));
    const StyleState& s = StyleTable[style];
    EXPECT_EQ(style, AppState.RenderStyle);
    EXPECT_EQ(s.lighting, rec::On(R.enabled, GL_LIGHTING));
    EXPECT_EQ(s.texture, rec::On(R.enabled, GL_TEXTURE_2D));
    EXPECT_EQ(s.gen, rec::On(R.enabled, GL_TEXTURE_GEN_S));
    EXPECT_EQ(s.gen, rec::On(R.enabled, GL_TEXTURE_GEN_T));
    EXPECT_EQ(s.blend, rec::On(R.enabled, GL_BLEND));
    EXPECT_EQ(s.smooth, rec::On(R.enabled, GL_LINE_SMOOTH));
    EXPECT_EQ(s.polygon, R.polygonModeFront);
    EXPECT_EQ(s.polygon, R.polygonModeBack);
    EXPECT_EQ((std::array<float, 4>{ s.ambient, s.ambient, s.ambient, 1.0f }), R.lightModelAmbient);
}

TEST_F(Styles, StartUpIsShadedAndEachStepSetsTheTable)
{
    ExpectStyle(0);
    EXPECT_EQ(1.0f, R.lineWidth);
    NextRenderStyle();
    ExpectStyle(1);
    EXPECT_EQ(1.5f, R.lineWidth);
    NextRenderStyle();
    ExpectStyle(2);
    EXPECT_EQ(1.5f, R.lineWidth);  // only the wireframe style sets it
    // The third step wraps from 2 back to 0.
    NextRenderStyle();
    ExpectStyle(0);
}

TEST_F(Styles, AStyleOutsideTheRangeStartsOver)
{
    // Simply adding one and taking the remainder would give -1 for -5 and 2 for 7, so expecting 0
    // both times shows that the range itself is checked.
    AppState.RenderStyle = -5;
    NextRenderStyle();
    ExpectStyle(0);
    AppState.RenderStyle = 7;
    NextRenderStyle();
    ExpectStyle(0);
}

TEST_F(Styles, StyleIsSetOnceNotPerFrame)
{
    NextRenderStyle();
    // Drops the calls made by the style change, so that the counts below cover the frame alone.
    R.log.clear();
    DisplayHandler();
    for (const char* call : { "glPolygonMode", "glLightModelfv", "glLineWidth" })
        EXPECT_EQ(0, (int)std::count(R.log.begin(), R.log.end(), call)) << call;
    ExpectStyle(1);
}

TEST_F(Styles, WireframeLinesTurnThinAfterTheBoxUntilTheStyleComesBack)
{
    NextRenderStyle();
    // The frame with the box is the one that leaves the width at 1.0; the frame after it, without
    // the box, still draws with that.
    AppState.ShowBox = true;
    DisplayHandler();
    AppState.ShowBox = false;
    // Makes R.prims[0] the first primitive of the second frame and not of the one with the box.
    rec::ClearGeometry();
    DisplayHandler();
    EXPECT_EQ(1.0f, R.prims[0].lineWidth);
    // Three steps go from 1 through 2 and 0 back to 1, where the wireframe style sets 1.5 again.
    NextRenderStyle();
    NextRenderStyle();
    NextRenderStyle();
    rec::ClearGeometry();
    DisplayHandler();
    EXPECT_EQ(1.5f, R.prims[0].lineWidth);
}

TEST_F(Styles, ReflectionTextureIsSetUpBeforeTheImageLoads)
{
    EXPECT_EQ(1u, R.textures.size());
    EXPECT_EQ(AppState.TextureId, R.boundTexture);
    EXPECT_NE(0u, AppState.TextureId);
    EXPECT_EQ(GL_LINEAR, R.texParams[GL_TEXTURE_MIN_FILTER]);
    EXPECT_EQ(GL_LINEAR, R.texParams[GL_TEXTURE_MAG_FILTER]);
    EXPECT_EQ(GL_SPHERE_MAP, R.texGenMode[GL_S]);
    EXPECT_EQ(GL_SPHERE_MAP, R.texGenMode[GL_T]);
    EXPECT_FALSE(rec::On(R.enabled, GL_TEXTURE_GEN_S));
    ASSERT_EQ(1, R.mipmapBuilds);
    EXPECT_EQ((std::vector<int>{ GL_TEXTURE_2D, GL_RGB, 2, 1, GL_RGB, GL_UNSIGNED_BYTE }), R.mipmapArgs);
}

TEST(StylesDeathTest, AMissingImageEndsTheStartWithStatusOne)
{
    rec::Reset();
    EnterScratchDirectory(false);
    // The start-up runs in a child process, so its exit does not end the test run; the text is
    // matched against the child's stderr.
    EXPECT_EXIT(RunStartUp(), testing::ExitedWithCode(1), "File not found");
}

TEST_F(Styles, ListsAreBuiltForEveryEngineAndDeletedToTheLastName)
{
    std::set<GLuint> given;
    // The second round shows that the mode can be switched on again after its lists were deleted.
    // The recorder never reuses a name, so two rounds of 12 lists give the 24 distinct names
    // expected at the end.
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        R.log.clear();
        ToggleDisplayLists();
        EXPECT_TRUE(AppState.UseDisplayLists);
        std::vector<GLuint> names = ListNames();
        for (GLuint n : names) {
            EXPECT_NE(0u, n);
            EXPECT_TRUE(glIsList(n));
            given.insert(n);
        }
        // nothing drawn while compiling
        EXPECT_TRUE(R.prims.empty() && R.quadrics.empty());
        EXPECT_EQ(12, (int)std::count(R.log.begin(), R.log.end(), "glNewList"));
        // each name is stored before its list opens, in table order
        for (size_t i = 1; i < names.size(); i++)
            EXPECT_LT(names[i - 1], names[i]);

        // Switching off must also set the stored names to 0, or a later frame could call a deleted
        // list.
        ToggleDisplayLists();
        EXPECT_FALSE(AppState.UseDisplayLists);
        for (GLuint n : ListNames())
            EXPECT_EQ(0u, n);
    }
    for (GLuint n : given)
        EXPECT_FALSE(glIsList(n)) << n;
    EXPECT_EQ(24u, given.size());
}

TEST_F(Styles, ListsHoldGeometryOnlyAndReplayTheSamePicture)
{
    AppState.ShowBlock = true;
    AppState.CrankAngle = 33;
    DisplayHandler();
    // A copy of the immediate frame, kept as the reference because ClearGeometry empties the
    // originals.
    std::vector<rec::Primitive> immediate = R.prims;
    std::vector<rec::QuadricCall> immediateQuadrics = R.quadrics;

    ToggleDisplayLists();
    // Without this the immediate primitives would still be in R.prims and the sizes would not
    // match.
    rec::ClearGeometry();
    R.log.clear();
    DisplayHandler();
    EXPECT_EQ(1 + 2 * 6 + 1, R.listCalls);  // the shaft, a piston and a rod each, the block
    // Asserted and not just expected, since the loop below uses one index for both vectors.
    ASSERT_EQ(immediate.size(), R.prims.size());
    ASSERT_EQ(immediateQuadrics.size(), R.quadrics.size());
    for (size_t i = 0; i < immediate.size(); i++) {
        ASSERT_TRUE(R.prims[i].fromList);
        EXPECT_EQ(immediate[i].material, R.prims[i].material);
        EXPECT_EQ(rec::OnSet(immediate[i].enabled), rec::OnSet(R.prims[i].enabled));
        ASSERT_EQ(immediate[i].v.size(), R.prims[i].v.size());
        for (size_t k = 0; k < immediate[i].v.size(); k++)
            for (int c = 0; c < 3; c++)
                ASSERT_NEAR(immediate[i].v[k].eye[c], R.prims[i].v[k].eye[c], 1e-6);
    }
    // the information line names the mode
    EXPECT_EQ("V-6  0 FPS  Display Lists", R.text.back().text);
}

TEST_F(Styles, ListsCarryNoRenderingState)
{
    ToggleDisplayLists();
    // replaying every list changes no enable, colour or material
    std::map<GLenum, bool> enabled = R.enabled;
    std::array<float, 4> colour = R.colour, material = R.material;
    R.log.clear();
    for (GLuint n : ListNames())
        glCallList(n);
    // Compared as sets of what is on, because the raw maps may differ by entries that are merely
    // false.
    EXPECT_EQ(rec::OnSet(enabled), rec::OnSet(R.enabled));
    EXPECT_EQ(colour, R.colour);
    EXPECT_EQ(material, R.material);
    // A depth of 1 means that every matrix a list pushed was popped again.
    EXPECT_EQ(1u, R.modelview.size());
    for (const char* call : { "glEnable", "glDisable", "glColor4fv", "glMaterialfv", "glBindTexture" })
        EXPECT_EQ(0, (int)std::count(R.log.begin(), R.log.end(), call)) << call;
}

TEST_F(Styles, ChangingEngineUsesItsListsAtOnce)
{
    ToggleDisplayLists();
    R.log.clear();
    for (int e = 0; e < EngineCount; e++) {
        AppState.EngineIndex = e;
        rec::ClearGeometry();
        DisplayHandler();
        for (const rec::QuadricCall& q : R.quadrics)
            EXPECT_TRUE(q.fromList);
        // Without geometry the loop above would check nothing and still pass.
        EXPECT_FALSE(R.quadrics.empty());
    }
    // The log was cleared after the lists were built, so an entry here would mean that a change of
    // engine compiled one again.
    EXPECT_EQ(0, (int)std::count(R.log.begin(), R.log.end(), "glNewList"));
}

TEST_F(Styles, NoListNamesLeftKeepsImmediateModeAndGivesBackWhatItGot)
{
    // How many glGenLists calls succeed before the failure: none, one, half of the twelve, and all
    // but the last. With 11, eleven names have to be given back.
    for (int before : { 0, 1, 6, 11 }) {
        SCOPED_TRACE(before);
        R.listsBeforeFailure = before;
        testing::internal::CaptureStderr();
        ToggleDisplayLists();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, err.find("Display lists unavailable"));
        // One line break means one message, not one for each list that failed.
        EXPECT_EQ(1, (int)std::count(err.begin(), err.end(), '\n'));
        EXPECT_FALSE(AppState.UseDisplayLists);
        // Nothing may be compiled under the name 0 that the failed call returned.
        EXPECT_EQ(0, R.recordedIntoZero);
        for (GLuint n : ListNames())
            EXPECT_EQ(0u, n);
        EXPECT_TRUE(R.lists.empty()) << R.lists.size() << " lists left";
        // A negative value lifts the limit, so the next round starts from a working GL.
        R.listsBeforeFailure = -1;

        // the next frame draws in immediate mode and says so
        rec::ClearGeometry();
        DisplayHandler();
        // Drawn directly and not by a list, which shows that the failed switch left the old mode
        // usable.
        EXPECT_FALSE(R.quadrics.front().fromList);
        EXPECT_EQ("V-6  0 FPS  Immediate mode", R.text.back().text);
    }
    // and once names are there again the mode switches on
    ToggleDisplayLists();
    EXPECT_TRUE(AppState.UseDisplayLists);
}
