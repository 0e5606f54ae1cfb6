// Start-up, reshape, the clock and one frame, observed through the
// recorder: the order of start-up, the projection, the crank angle, the
// transform chain of every part with its colour, the reference box, the
// block pass's state, the information line and the console line.
#include <gtest/gtest.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app.h"
#include "engines.h"
#include "geometry.h"
#include "parts.h"
#include "program.h"
#include "recorder.h"

using rec::R;

static const std::array<float, 4> CrankColour = { 0.7f, 0.7f, 1.0f, 1.0f };
static const std::array<float, 4> PistonColour = { 1.0f, 0.5f, 0.5f, 1.0f };
static const std::array<float, 4> RodColour = { 0.7f, 1.0f, 0.7f, 1.0f };
static const std::array<float, 4> BlockColour = { 0.8f, 0.8f, 0.8f, 0.75f };

class Frame : public testing::Test {
protected:
    void SetUp() override { StartProgram(); }
};

static int IndexOf(const std::vector<std::string>& log, const std::string& name, int from = 0)
{
    auto it = std::find(log.begin() + from, log.end(), name);
    return it == log.end() ? -1 : (int)(it - log.begin());
}

TEST(StartUp, RunsItsStepsInOrder)
{
    rec::Reset();
    EnterScratchDirectory(true);
    RunStartUp();
    const char* order[] = { "glutInitWindowSize", "glutInit", "glutInitDisplayMode", "glutCreateWindow",
                            "glGetString", "glutReshapeFunc", "glutMouseFunc", "glutMotionFunc",
                            "glutKeyboardFunc", "glutDisplayFunc", "glutCreateMenu", "glutAttachMenu",
                            "gluNewQuadric", "gluQuadricNormals", "glGenTextures", "glBindTexture",
                            "gluBuild2DMipmaps", "glClearColor", "glEnable", "glLightfv", "glMaterialf",
                            "glMaterialfv", "glBlendFunc", "glutIdleFunc" };
    int at = 0;
    for (const char* step : order) {
        int found = IndexOf(R.log, step, at);
        ASSERT_GE(found, 0) << step << " missing or out of order";
        at = found + 1;
    }
    EXPECT_FALSE(R.mainLoop);  // main enters the loop, not StartUp

    EXPECT_EQ(800, R.initWidth);
    EXPECT_EQ(500, R.initHeight);
    EXPECT_EQ((unsigned)(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH), R.displayMode);
    EXPECT_EQ("OpenGL Engine Demo", R.title);
    EXPECT_EQ(R.windowId, AppState.WindowId);
    EXPECT_EQ((void*)IdleHandler, (void*)R.idle);
    EXPECT_EQ((void*)DisplayHandler, (void*)R.display);
    EXPECT_EQ((void*)ReshapeHandler, (void*)R.reshape);

    // the fixed GL state
    EXPECT_TRUE(rec::On(R.enabled, GL_DEPTH_TEST));
    EXPECT_TRUE(rec::On(R.enabled, GL_LIGHTING));
    EXPECT_TRUE(rec::On(R.enabled, GL_LIGHT0));
    EXPECT_TRUE(rec::On(R.enabled, GL_NORMALIZE));
    EXPECT_FALSE(rec::On(R.enabled, GL_BLEND));
    EXPECT_EQ((std::array<float, 4>{ 0.3f, 0.3f, 0.3f, 0.0f }), R.clearColour);
    EXPECT_EQ((std::array<float, 4>{ 0.7f, 0.7f, 0.7f, 1.0f }), R.light0Diffuse);
    EXPECT_EQ(40.0f, R.shininess);
    EXPECT_EQ((std::array<float, 4>{ 0.8f, 0.8f, 0.8f, 1.0f }), R.specular);
    EXPECT_EQ((GLenum)GL_SRC_ALPHA, R.blendSrc);
    EXPECT_EQ((GLenum)GL_ONE_MINUS_SRC_ALPHA, R.blendDst);
    EXPECT_EQ(GLU_SMOOTH, Q->normals);
    EXPECT_EQ(GLU_OUTSIDE, Q->orientation);

    // the state the main loop starts from
    EXPECT_EQ(0, AppState.RenderStyle);
    EXPECT_TRUE(AppState.Animating);
    EXPECT_TRUE(AppState.ShowInfo);
    EXPECT_FALSE(AppState.ShowBox || AppState.ShowBlock || AppState.UseDisplayLists);
    EXPECT_FALSE(AppState.DragRotate || AppState.DragZoom);
    EXPECT_EQ(12.0f, AppState.ViewDistance);
    EXPECT_EQ(0, AppState.EngineIndex);
    EXPECT_EQ(0.0f, AppState.CrankAngle);
    EXPECT_EQ(-0.194143f, AppState.ViewQuat.x);
    EXPECT_EQ(0.507848f, AppState.ViewQuat.y);
    EXPECT_EQ(0.115245f, AppState.ViewQuat.z);
    EXPECT_EQ(0.831335f, AppState.ViewQuat.w);
    EXPECT_EQ(-1.0, AppState.InfoTime);
}

TEST(StartUp, StartsEveryFieldAsTheRecordDeclaresButWhatItSetsItself)
{
    rec::Reset();
    EnterScratchDirectory(true);
    // A state no run starts from, each field away from its declared start.
    AppState.WindowWidth = 640;
    AppState.WindowHeight = 480;
    AppState.WindowId = 99;
    AppState.RenderStyle = StyleReflectionMapped;
    AppState.Animating = false;
    AppState.WindowVisible = false;
    AppState.UseDisplayLists = true;
    AppState.ShowBox = true;
    AppState.ShowInfo = false;
    AppState.ShowBlock = true;
    AppState.ViewQuat = { 0.0f, 0.0f, 0.0f, 1.0f };
    AppState.ViewDistance = 3.0f;
    AppState.DragRotate = true;
    AppState.DragZoom = true;
    AppState.DragStartX = 5;
    AppState.DragStartY = 6;
    AppState.DragStartDistance = 7.0f;
    AppState.EngineIndex = 2;
    AppState.CrankAngle = 90.0f;
    AppState.TextureId = 42;
    AppState.InfoTime = 8.0;
    AppState.InfoFrames = 9;
    AppState.InfoFps = 10;
    AppState.ReportTime = 11;
    AppState.ReportFrames = 12;
    RunStartUp();

    // The window was asked for at the size the state held, and keeps it
    // until GLUT reshapes it; the id and the texture are the ones made.
    EXPECT_EQ(640, R.initWidth);
    EXPECT_EQ(480, R.initHeight);
    AppStateRecord want;
    want.WindowWidth = 640;
    want.WindowHeight = 480;
    want.WindowId = R.windowId;
    ASSERT_EQ(1u, R.textures.size());
    want.TextureId = *R.textures.begin();
    EXPECT_NE(42u, want.TextureId);
    EXPECT_TRUE(SameState(want, AppState));
}

TEST(StartUpDeathTest, AFailedLoaderEndsWithStatusOne)
{
    rec::Reset();
    EnterScratchDirectory(true);
    R.noContext = true;
    EXPECT_EXIT(RunStartUp(), testing::ExitedWithCode(1), "couldn't load the OpenGL entry points");
}

TEST(Reshape, ProjectionKeepsTheVerticalViewWhateverTheShape)
{
    rec::Reset();
    ReshapeHandler(800, 500);
    EXPECT_EQ((std::array<int, 4>{ 0, 0, 800, 500 }), R.viewport);
    rec::Mat want{};
    want[0] = 2 * 2.0 / 1.6;
    want[5] = 2 * 2.0 / 1.0;
    want[10] = -52.0 / 48.0;
    want[11] = -1;
    want[14] = -200.0 / 48.0;
    EXPECT_TRUE(SameMatrix(want, R.projection.back(), 1e-6));
    EXPECT_TRUE(SameMatrix(rec::Identity(), rec::Modelview(), 0));
    EXPECT_EQ((GLenum)GL_MODELVIEW, R.matrixMode);
    EXPECT_EQ(800, AppState.WindowWidth);
    EXPECT_EQ(500, AppState.WindowHeight);

    // Pixels from the centre of a point one unit up and one unit right,
    // eight units in front of the eye.
    auto project = [](int w, int h) {
        ReshapeHandler(w, h);
        const rec::Mat& p = R.projection.back();
        double x = p[0] * 1 + p[8] * -8, y = p[5] * 1 + p[9] * -8, cw = 8;
        return std::make_pair(x / cw * w / 2, y / cw * h / 2);
    };
    auto base = project(800, 500);
    auto wide = project(1600, 500);
    auto tall = project(800, 1000);
    EXPECT_NEAR(base.first, wide.first, 1e-9);  // wider: same size, more sideways
    EXPECT_NEAR(base.second, wide.second, 1e-9);
    EXPECT_NEAR(2 * base.first, tall.first, 1e-9);  // taller: larger
    EXPECT_NEAR(2 * base.second, tall.second, 1e-9);
}

TEST(Reshape, ZeroHeightKeepsAFiniteProjection)
{
    rec::Reset();
    ReshapeHandler(640, 0);
    for (double v : R.projection.back())
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(0, AppState.WindowHeight);
    EXPECT_EQ(640, AppState.WindowWidth);
}

TEST(Clock, HundredTurnsAMinuteInWholeDegrees)
{
    struct Case {
        int ms;
        float angle;
    } cases[] = { { 0, 0 }, { 1, 0 }, { 2, 1 }, { 5, 3 }, { 599, 359 }, { 600, 0 }, { 1000, 240 }, { 60000, 0 } };
    for (const Case& c : cases)
        EXPECT_EQ(c.angle, CrankAngleAt(c.ms)) << c.ms;

    // Up to the 32-bit limit of t*100 the established float product holds,
    // rounding included: 1677721600 * 0.006f is 10066329.69, rounded to the
    // float 10066330, so 10 degrees where exact arithmetic gives 9; at
    // 21474836 ms the product 2147483600 rounds to 2^31 on its way to float,
    // and 2^31 * 0.006f rounds to 12884902: 142 where exact gives 141.
    struct Far {
        int ms;
        float angle;
    } farTimes[] = { { 16777216, 10 }, { 20000000, 120 }, { 21474836, 142 } };
    for (const Far& c : farTimes)
        EXPECT_EQ(c.angle, CrankAngleAt(c.ms)) << c.ms;
}

TEST(Clock, KeepsTurningPastTheLimitsOfThirtyTwoBits)
{
    // Past 21,474,837 ms t*100 no longer fits an int, and past 2^31 ms
    // GLUT's int elapsed time wraps negative.
    for (int64_t start : { (int64_t)21474837, (int64_t)2147483648LL - 300, (int64_t)4000000000LL }) {
        SCOPED_TRACE(start);
        float previous = CrankAngleAt((int)(uint32_t)start);
        int turned = 0;
        for (int64_t t = start + 1; t <= start + 6000; t++) {
            float angle = CrankAngleAt((int)(uint32_t)t);
            float step = fmodf(angle - previous + 360.0f, 360.0f);
            ASSERT_TRUE(step == 0.0f || step == 1.0f) << t << ": " << previous << " -> " << angle;
            ASSERT_EQ(angle, floorf(angle));
            turned += (int)step;
            previous = angle;
        }
        EXPECT_NEAR(3600, turned, 1);  // ten turns in six seconds
    }
}

TEST(Clock, IdleSetsTheAngleAndAsksForAFrame)
{
    rec::Reset();
    R.elapsed = 1000;
    IdleHandler();
    EXPECT_EQ(240.0f, AppState.CrankAngle);
    EXPECT_EQ(1, R.redisplays);
}

// The modelview of the view and scene levels under the initial view, built
// from its figures: 12 units in front of the eye, the view quaternion
// (-0.194143, 0.507848, 0.115245, 0.831335) taken as a turn by 2 atan2(|v|,
// w) about its axis v, applied transposed (the turn the other way), then
// lowered by 0.75.
static rec::Mat SceneMatrix()
{
    const double x = -0.194143, y = 0.507848, z = 0.115245, w = 0.831335;
    double n = sqrt(x * x + y * y + z * z);
    double degrees = 2.0 * atan2(n, w) * 180.0 / M_PI;
    return rec::Multiply(rec::Multiply(rec::Translation(0, 0, -12.0), rec::Rotation(-degrees, x, y, z)),
                         rec::Translation(0, -0.75, 0));
}

// Then the banks turned symmetric about the vertical and the shaft centred:
// half the bank angle and half the shaft length of each engine.
static rec::Mat EngineMatrix(int engine)
{
    const double halfBank[EngineCount] = { 45.0, 0.0, 90.0 };
    const double halfLength[EngineCount] = { 2.0, 2.6, 2.0 };
    return rec::Multiply(rec::Multiply(SceneMatrix(), rec::Rotation(halfBank[engine], 0, 0, 1)),
                         rec::Translation(0, 0, -halfLength[engine]));
}

template <class T>
static std::vector<const T*> WithColour(const std::vector<T>& all, const std::array<float, 4>& colour)
{
    std::vector<const T*> some;
    for (const T& x : all)
        if (x.material == colour && x.colour == colour)
            some.push_back(&x);
    return some;
}

TEST_F(Frame, EveryPartIsPlacedByTheKinematicsInItsColour)
{
    for (int e = 0; e < EngineCount; e++) {
        for (float angle : { 0.0f, 37.0f, 200.0f, 725.0f }) {
            SCOPED_TRACE(std::string(Engines[e].Name) + " at " + std::to_string(angle));
            AppState.EngineIndex = e;
            AppState.CrankAngle = angle;
            rec::ClearGeometry();
            DisplayHandler();
            const Engine* eng = &Engines[e];
            rec::Mat engine = EngineMatrix(e);

            // crankshaft: the first journal starts at the front end, turned by the angle
            std::vector<const rec::QuadricCall*> shaft = WithColour(R.quadrics, CrankColour);
            ASSERT_EQ((size_t)(2 * eng->Cranks + 1), shaft.size());
            EXPECT_TRUE(SameMatrix(rec::Multiply(engine, rec::Rotation(angle, 0, 0, 1)), shaft[0]->modelview));

            std::vector<const rec::QuadricCall*> pistons = WithColour(R.quadrics, PistonColour);
            std::vector<const rec::Primitive*> rods = WithColour(R.prims, RodColour);
            ASSERT_EQ((size_t)(6 * eng->Pistons), pistons.size());
            ASSERT_EQ((size_t)(3 * eng->Pistons), rods.size());
            for (int i = 0; i < eng->Pistons; i++) {
                SCOPED_TRACE(i);
                PistonPlacement p = PlacePiston(eng, i, angle);
                rec::Mat bank = rec::Multiply(rec::Multiply(engine, rec::Translation(0, 0, p.z)),
                                              rec::Rotation(-eng->BankAngle * p.b, 0, 0, 1));
                rec::Mat piston = rec::Multiply(rec::Multiply(bank, rec::Rotation(-90, 1, 0, 0)),
                                                rec::Translation(0, 0, p.h));
                rec::Mat rod = rec::Multiply(rec::Multiply(bank, rec::Translation(p.x, p.y, 0)),
                                             rec::Rotation(p.phi, 0, 0, 1));
                // the outer wall begins 0.11 below the wrist pin
                EXPECT_TRUE(SameMatrix(rec::Multiply(piston, rec::Translation(0, 0, -0.11)),
                                       pistons[6 * i + 3]->modelview));
                EXPECT_TRUE(SameMatrix(rod, rods[3 * i]->modelview));

                // The joints meet: the rod's small end is the wrist-pin centre,
                // its big end lies on the axis of its throw's crank pin.
                Vec wrist = rec::Apply(piston, { 0, 0, 0 });
                Vec small = rec::Apply(rods[3 * i]->modelview, { 0, eng->RodLength, 0 });
                EXPECT_LT(Length(Sub(wrist, small)), 1e-5);
                const rec::QuadricCall* pin = shaft[2 * p.c + 1];
                Vec pinStart = rec::Apply(pin->modelview, { 0, 0, 0 });
                Vec pinAxis = Sub(rec::Apply(pin->modelview, { 0, 0, 1 }), pinStart);
                Vec big = rec::Apply(rods[3 * i]->modelview, { 0, 0, 0 });
                Vec off = Sub(big, pinStart);
                EXPECT_LT(Length(Cross(off, pinAxis)), 1e-5);
            }
            EXPECT_EQ(1u, R.modelview.size());
        }
    }
}

TEST_F(Frame, StackAndStateAreBackAtTheEndOfEveryFrame)
{
    AppState.ShowBox = true;
    AppState.ShowBlock = true;
    std::map<GLenum, bool> before = R.enabled;
    before[GL_BLEND];
    before[GL_CULL_FACE];
    before[GL_TEXTURE_2D];
    for (int i = 0; i < 3; i++)
        DisplayHandler();
    EXPECT_EQ(1u, R.modelview.size());
    EXPECT_EQ(1u, R.projection.size());
    EXPECT_TRUE(SameMatrix(rec::Identity(), rec::Modelview(), 0));
    EXPECT_EQ(rec::OnSet(before), rec::OnSet(R.enabled));
    EXPECT_TRUE(R.depthMask);
    EXPECT_EQ(3, R.swaps);
    EXPECT_EQ(3, R.clears);
    EXPECT_EQ("glutSwapBuffers", R.log.back());
}

// The box's six batches of lines as the frame rules them: each line from
// its first end point to its second, the varying coordinate (marked V)
// running upwards in steps of 0.5 with both ends included; then the three
// walls just behind the grids, corner by corner.
static const double V = NAN;
struct RuleCase {
    int lines;
    Vec first, second;
    double from, to;
};
static const RuleCase BoxRuleCases[] = {
    { 13, { V, -1, -4 }, { V, 3, -4 }, -3, 3 },   // back wall, upright
    { 9, { -3, V, -4 }, { 3, V, -4 }, -1, 3 },    // back wall, across
    { 13, { V, -1, -4 }, { V, -1, 4 }, -3, 3 },   // floor, front to back
    { 17, { -3, -1, V }, { 3, -1, V }, -4, 4 },   // floor, across
    { 9, { -3, V, -4 }, { -3, V, 4 }, -1, 3 },    // left wall, front to back
    { 17, { -3, -1, V }, { -3, 3, V }, -4, 4 },   // left wall, upright
};
static const Vec BoxWallCorners[12] = {
    { -3.01f, -1, -4 }, { -3.01f, 3, -4 }, { -3.01f, 3, 4 }, { -3.01f, -1, 4 },  // left wall
    { -3, -1.01f, -4 }, { 3, -1.01f, -4 }, { 3, -1.01f, 4 }, { -3, -1.01f, 4 },  // floor
    { -3, -1, -4.01f }, { 3, -1, -4.01f }, { 3, 3, -4.01f }, { -3, 3, -4.01f },  // back wall
};

static Vec WithValue(const Vec& p, double value)
{
    Vec q = p;
    for (double& c : q)
        if (std::isnan(c))
            c = value;
    return q;
}

TEST_F(Frame, ReferenceBoxRulesThreeWallsUnlitAndKeepsItsLineWidth)
{
    AppState.ShowBox = true;
    R.lineWidth = 1.5f;
    DisplayHandler();
    std::vector<const rec::Primitive*> lines;
    const rec::Primitive* walls = nullptr;
    for (const rec::Primitive& p : R.prims) {
        if (p.mode == GL_LINES)
            lines.push_back(&p);
        if (p.mode == GL_QUADS && p.colour == (std::array<float, 4>{ 0.4f, 0.4f, 0.6f, 1.0f }))
            walls = &p;
    }
    ASSERT_EQ(6u, lines.size());
    for (int b = 0; b < 6; b++) {
        SCOPED_TRACE(testing::Message() << "batch " << b + 1);
        const RuleCase& rule = BoxRuleCases[b];
        const rec::Primitive& batch = *lines[b];
        ASSERT_EQ((size_t)(2 * rule.lines), batch.v.size());
        EXPECT_EQ(rule.to, rule.from + 0.5 * (rule.lines - 1));
        for (int j = 0; j < rule.lines; j++) {
            double value = rule.from + 0.5 * j;
            EXPECT_EQ(WithValue(rule.first, value), batch.v[2 * j].obj) << "line " << j;
            EXPECT_EQ(WithValue(rule.second, value), batch.v[2 * j + 1].obj) << "line " << j;
        }
        EXPECT_FALSE(rec::On(batch.enabled, GL_LIGHTING));
        EXPECT_EQ((std::array<float, 4>{ 1, 1, 1, 1 }), batch.colour);
        EXPECT_EQ(1.0f, batch.lineWidth);
        EXPECT_TRUE(SameMatrix(SceneMatrix(), batch.modelview));
    }
    ASSERT_NE(nullptr, walls);
    ASSERT_EQ(12u, walls->v.size());
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(BoxWallCorners[i], walls->v[i].obj) << "corner " << i;
    EXPECT_FALSE(rec::On(walls->enabled, GL_LIGHTING));

    // lighting back on for the parts; the width is not restored
    for (const rec::QuadricCall& q : R.quadrics)
        EXPECT_TRUE(rec::On(q.enabled, GL_LIGHTING));
    EXPECT_EQ(1.0f, R.lineWidth);
    AppState.ShowBox = false;
    DisplayHandler();
    EXPECT_EQ(1.0f, R.lineWidth);
}

TEST_F(Frame, ReferenceBoxRestoresTexturingItFound)
{
    AppState.ShowBox = true;
    R.enabled[GL_TEXTURE_2D] = true;
    R.enabled[GL_LIGHTING] = false;
    DisplayHandler();
    EXPECT_TRUE(rec::On(R.enabled, GL_TEXTURE_2D));
    EXPECT_FALSE(rec::On(R.enabled, GL_LIGHTING));
    EXPECT_FALSE(R.prims[0].enabled.at(GL_TEXTURE_2D));
}

TEST_F(Frame, BlockPassBlendsWithoutDepthWritesAndRestoresBlending)
{
    AppState.ShowBlock = true;
    for (bool blendBefore : { false, true }) {
        SCOPED_TRACE(blendBefore);
        R.enabled[GL_BLEND] = blendBefore;
        rec::ClearGeometry();
        DisplayHandler();
        std::vector<const rec::Primitive*> block = WithColour(R.prims, BlockColour);
        ASSERT_EQ((size_t)(3 * 6), block.size());
        for (const rec::Primitive* p : block) {
            EXPECT_TRUE(rec::On(p->enabled, GL_BLEND));
            EXPECT_TRUE(rec::On(p->enabled, GL_CULL_FACE));
            EXPECT_FALSE(p->depthMask);
        }
        // the block follows the parts and lies in the engine frame
        EXPECT_EQ(&R.prims.back(), block.back());
        rec::Mat section = rec::Multiply(rec::Multiply(EngineMatrix(0), rec::Translation(0, 0, 0.7)),
                                         rec::Multiply(rec::Rotation(-90, 1, 0, 0), rec::Translation(0, 0, 1)));
        EXPECT_TRUE(SameMatrix(section, block[0]->modelview));
        // moving parts write depth and are not culled
        for (const rec::QuadricCall& q : R.quadrics)
            if (q.material != BlockColour) {
                EXPECT_TRUE(q.depthMask);
                EXPECT_FALSE(rec::On(q.enabled, GL_CULL_FACE));
            }
        EXPECT_EQ(blendBefore, rec::On(R.enabled, GL_BLEND));
        EXPECT_FALSE(rec::On(R.enabled, GL_CULL_FACE));
        EXPECT_TRUE(R.depthMask);
    }
}

static const rec::TextRun* InfoRun()
{
    return R.text.empty() ? nullptr : &R.text.back();
}

TEST_F(Frame, InformationLineIsWhiteTextAtTenTen)
{
    struct Case {
        int engine;
        bool lists;
        const char* text;
    } cases[] = { { 0, false, "V-6  0 FPS  Immediate mode" },
                  { 1, true, "Inline-4  0 FPS  Display Lists" },
                  { 2, false, "Boxer-6  0 FPS  Immediate mode" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        R.text.clear();
        AppState.EngineIndex = c.engine;
        AppState.UseDisplayLists = c.lists;  // only the name here; the lists are the styles' tests
        DisplayHandler();
        ASSERT_EQ(1u, R.text.size());
        const rec::TextRun& run = *InfoRun();
        EXPECT_EQ(c.text, run.text);
        EXPECT_TRUE(run.valid);
        EXPECT_EQ(10.0, run.x);
        EXPECT_EQ(10.0, run.y);
        EXPECT_EQ((std::array<float, 4>{ 1, 1, 1, 1 }), run.colour);
        EXPECT_FALSE(run.lit);
        EXPECT_EQ(GLUT_BITMAP_8_BY_13, run.font);
        EXPECT_TRUE(rec::On(R.enabled, GL_LIGHTING));  // back on for the next frame
    }
    AppState.ShowInfo = false;
    R.text.clear();
    DisplayHandler();
    EXPECT_TRUE(R.text.empty());
}

TEST_F(Frame, LongestInformationLineFits)
{
    char text[64];
    AppState.EngineIndex = 1;
    AppState.UseDisplayLists = true;
    FormatInfoLine(text, (int)sizeof text, 2147483647);
    EXPECT_STREQ("Inline-4  2147483647 FPS  Display Lists", text);
    EXPECT_GE(41u, strlen(text));
}

TEST_F(Frame, InformationRateWindowsCloseAfterASecond)
{
    // One run of frames: (time of the frame in ms, rate shown in it, or
    // Hidden for a frame drawn with the line turned off). A window opens at
    // the first frame, closes at the first frame a second or more later,
    // counting that frame, and shows frames / seconds rounded half up.
    const int Hidden = -1;
    struct Step {
        int ms;
        int shown;
    } steps[] = {
        { 100, 0 }, { 400, 0 }, { 700, 0 }, { 1099, 0 },
        { 1100, 5 },  // 5 frames in 1.0 s (the opening one too)
        { 1600, 5 }, { 2099, 5 },
        { 2350, 2 },  // 3 in 1.25 s: 2.4
        { 9350, 0 },  // 1 in 7 s: 0.14
        { 9600, 0 }, { 9850, 0 }, { 10100, 0 }, { 10300, 0 },
        { 11350, 3 },  // 5 in 2.0 s: 2.5 goes up
        { 11550, 3 }, { 11750, 3 }, { 11950, Hidden }, { 12150, Hidden }, { 12250, 3 }, { 12300, 3 },
        { 12550, 6 },  // 7 in 1.2 s, two of them hidden: 5.83
        { 12650, Hidden }, { 12750, Hidden }, { 12850, Hidden }, { 12950, Hidden }, { 13050, Hidden },
        { 13150, Hidden }, { 13250, Hidden }, { 13350, Hidden }, { 13450, Hidden },
        { 13650, Hidden },  // 10 in 1.1 s, all hidden: 9.09
        { 13700, 9 },  // shown again, with the rate of that window
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "at " << s.ms << " ms");
        R.elapsed = s.ms;
        AppState.ShowInfo = s.shown != Hidden;
        R.text.clear();
        DisplayHandler();
        if (s.shown == Hidden) {
            EXPECT_TRUE(R.text.empty());
            continue;
        }
        ASSERT_EQ(1u, R.text.size());
        EXPECT_EQ(std::string("V-6  ") + std::to_string(s.shown) + " FPS  Immediate mode", InfoRun()->text);
    }
}

TEST_F(Frame, ConsoleLineEveryFiveSecondsInItsFormat)
{
    testing::internal::CaptureStdout();
    for (int ms = 0; ms <= 5000; ms += 20) {
        R.elapsed = ms;
        DisplayHandler();
    }
    std::string first = testing::internal::GetCapturedStdout();
    EXPECT_EQ("251 frames in  5.000 seconds = 50.200 FPS\n", first);

    testing::internal::CaptureStdout();
    for (int ms = 5020; ms < 10012; ms += 1000) {
        R.elapsed = ms;
        DisplayHandler();
    }
    R.elapsed = 10012;
    DisplayHandler();
    R.elapsed = 10013;
    DisplayHandler();
    std::string second = testing::internal::GetCapturedStdout();
    EXPECT_EQ("6 frames in  5.012 seconds =  1.197 FPS\n", second);
}

TEST(WindowPos, WithoutTheExtensionTheTextStillLandsAtTenTen)
{
    struct Case {
        const char* version;
        const char* extensions;
        bool core;  // the raster placed by the core entry point, not by matrices
    } cases[] = { { "1.4 Recording", "", true }, { "1.3 Recording", "", false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        rec::Reset();
        R.version = c.version;
        R.extensions = c.extensions;
        glad_glWindowPos2iARB = nullptr;  // as before the program's one load
        EnterScratchDirectory(true);
        RunStartUp();
        ReshapeHandler(800, 500);
        EXPECT_EQ(c.core, glad_glWindowPos2iARB != nullptr);
        R.log.clear();
        DisplayHandler();
        ASSERT_EQ(1u, R.text.size());
        EXPECT_EQ("V-6  0 FPS  Immediate mode", R.text[0].text);
        EXPECT_TRUE(R.text[0].valid);
        EXPECT_EQ(10.0, floor(R.text[0].x));
        EXPECT_EQ(10.0, floor(R.text[0].y));
        EXPECT_EQ((std::array<float, 4>{ 1, 1, 1, 1 }), R.text[0].colour);
        EXPECT_EQ(c.core ? 0 : 1, (int)std::count(R.log.begin(), R.log.end(), "glRasterPos2f"));
        // the projection changes only in the reshape handler
        EXPECT_EQ(1u, R.projection.size());
        EXPECT_EQ(1u, R.modelview.size());
        EXPECT_EQ((GLenum)GL_MODELVIEW, R.matrixMode);
    }
}
