// Frames on the real GL: each part's colour where the kinematics put it,
// the background, the information line's white text, the reference box,
// and the translucent block over the parts.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "glinc.h"
#include "probes.h"

// Looking straight down the shaft of the "Inline-4" from behind its rear
// end: the last piston, its rod and the rear of the crankshaft are in front.
static void RearView(float angle)
{
    AppState.EngineIndex = 1;
    AppState.ViewQuat = { 0, 0, 0, 1 };
    AppState.CrankAngle = angle;
}

static const RGB PistonColour = Colour(1.0f, 0.5f, 0.5f);
static const RGB RodColour = Colour(0.7f, 1.0f, 0.7f);
static const RGB CrankColour = Colour(0.7f, 0.7f, 1.0f);

struct PartProbe {
    const char* what;
    float angle;
    double x, y, z;  // engine frame
    RGB colour;
};

// Piston 3 sits at 4.4 along the shaft: its skirt faces the eye at 4.9, its
// rod lies at 4.35 to 4.45, and the shaft ends at 5.2. At 0 degrees its pin
// points down (h = 1.0); at 90 it points along +x (h = 1.414, the rod leans).
static const PartProbe PartProbes[] = {
    { "piston at 0", 0, 0, 1.19, 4.9, PistonColour },
    { "rod at 0", 0, 0, 0.6, 4.45, RodColour },
    { "crankshaft at 0", 0, 0, 0, 5.2, CrankColour },
    { "piston at 90", 90, 0, 1.60, 4.9, PistonColour },
    { "rod at 90", 90, 0.25, 0.707, 4.45, RodColour },
    { "right of the rod at 90", 90, 0.75, 0.707, 4.45, Background },
    { "crankshaft at 90", 90, 0, 0, 5.2, CrankColour },
    { "piston top at 90", 90, 0, 1.96, 4.9, PistonColour },
    { "above the piston at 90", 90, 0, 2.15, 4.9, Background },
};

TEST_F(Stack, UnlitPartsShowTheirColoursWhereTheKinematicsPutThem)
{
    glDisable(GL_LIGHTING);  // flat colours: the current colour the display sets
    bool pass = true;
    for (const PartProbe& probe : PartProbes) {
        SCOPED_TRACE(probe.what);
        RearView(probe.angle);
        Picture p = DrawFrame();
        testing::AssertionResult r = ProbeAt(p, EngineToWindow(probe.x, probe.y, probe.z), probe.colour);
        EXPECT_TRUE(r);
        pass = pass && r;
        EXPECT_TRUE(ProbeRGB(p, 3, p.height - 3, Background));
        EXPECT_TRUE(ProbeRGB(p, p.width - 3, 200, Background));
    }
    glEnable(GL_LIGHTING);
    if (!pass) {
        RearView(90);
        SavePicture(DrawFrame(), "stack-rear-view.png");
    }
}

TEST_F(Stack, LitPartsKeepTheirHues)
{
    RearView(0);
    // turned a little, so no flat face mirrors the light into the eye
    AppState.ViewQuat = { 0.0f, (float)sin(M_PI / 12), 0.0f, (float)cos(M_PI / 12) };
    Picture p = DrawFrame();
    struct Hue {
        const char* what;
        double x, y, z;
        int strongest;  // channel
    } hues[] = { { "piston", 0, 1.19, 4.9, 0 }, { "rod", 0, 0.6, 4.45, 1 }, { "crankshaft", 0, 0, 5.2, 2 } };
    for (const Hue& h : hues) {
        std::array<double, 2> at = EngineToWindow(h.x, h.y, h.z);
        RGB c = p.At((int)at[0], (int)at[1]);
        for (int k = 0; k < 3; k++)
            if (k != h.strongest)
                EXPECT_GT(c[h.strongest], 1.25 * c[k]) << h.what << ": " << c[0] << " " << c[1] << " " << c[2];
        EXPECT_FALSE(IsBackground(c)) << h.what;
    }
}

TEST_F(Stack, InformationLineIsWhiteTextAtTheBottomLeft)
{
    Picture p = DrawFrame();
    // "V-6  0 FPS  Immediate mode": 26 glyphs of 8 by 13 from (10, 10)
    int white = 0, whiteOutside = 0;
    for (int y = 0; y < 60; y++)
        for (int x = 0; x < 300; x++) {
            bool isWhite = p.At(x, y) == RGB{ 255, 255, 255 };
            bool inside = x >= 10 && x < 10 + 26 * 8 && y >= 7 && y < 10 + 13;
            if (isWhite && inside)
                white++;
            if (isWhite && !inside)
                whiteOutside++;
        }
    EXPECT_GT(white, 150);
    EXPECT_EQ(0, whiteOutside);
    // the 'V' begins at the left edge of its cell
    int firstColumn = 1000;
    for (int y = 10; y < 23; y++)
        for (int x = 0; x < 20; x++)
            if (p.At(x, y) == RGB{ 255, 255, 255 })
                firstColumn = std::min(firstColumn, x);
    EXPECT_GE(firstColumn, 10);
    EXPECT_LE(firstColumn, 12);

    AppState.ShowInfo = false;
    Picture hidden = DrawFrame();
    EXPECT_EQ(0, CountNear(hidden, 100, 15, 12, { 255, 255, 255 }, 0));
}

TEST_F(Stack, ReferenceBoxRulesTheBackWall)
{
    RearView(0);
    AppState.ShowBox = true;
    Picture p = DrawFrame();
    // a vertical line of the back wall, and the wall colour between lines
    for (double x : { -2.5, -2.0, 2.5 }) {
        std::array<double, 2> at = SceneToWindow(x, 2.5, -4.0);
        EXPECT_GT(CountNear(p, (int)at[0], (int)at[1], 1, { 255, 255, 255 }, 30), 0) << x;
    }
    std::array<double, 2> between = SceneToWindow(-2.25, 2.25, -4.0);
    EXPECT_TRUE(ProbeAt(p, between, Colour(0.4f, 0.4f, 0.6f)));
    // the floor's lines run towards the viewer below the engine
    std::array<double, 2> floorLine = SceneToWindow(-2.0, -1.0, 3.0);
    EXPECT_GT(CountNear(p, (int)floorLine[0], (int)floorLine[1], 1, { 255, 255, 255 }, 30), 0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    float width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(1.0f, width);
}

TEST_F(Stack, BlockCoversThePartsAtThreeQuartersAndLeavesBlendingAsFound)
{
    glDisable(GL_LIGHTING);  // the block's colour then is its current colour
    RearView(0);
    AppState.ShowBlock = true;
    Picture p = DrawFrame();
    auto over = [](const RGB& behind) {
        RGB c;
        for (int k = 0; k < 3; k++)
            c[k] = (int)lround(0.75 * 0.8 * 255 + 0.25 * behind[k]);
        return c;
    };
    // the rear wall of the last section covers the piston's skirt, and the
    // background beside the bore; the rod below the block stays as it is
    EXPECT_TRUE(ProbeAt(p, EngineToWindow(0, 1.19, 4.9), over(PistonColour), 4));
    EXPECT_TRUE(ProbeAt(p, EngineToWindow(0.55, 1.2, 5.0), over(Background), 4));
    EXPECT_TRUE(ProbeAt(p, EngineToWindow(0, 0.6, 4.45), RodColour));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_TRUE(mask);

    glEnable(GL_BLEND);
    DrawFrame();
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
}

TEST_F(Stack, PartsStayVisibleThroughTheLitBlock)
{
    // The parts move behind the block: where the block covers them, the
    // picture still follows the crank.
    Picture bare = DrawFrame();
    AppState.ShowBlock = true;
    Picture first = DrawFrame();
    SavePicture(first, "block.png");
    AppState.CrankAngle = 60.0f;
    Picture later = DrawFrame();
    int covered = 0, moving = 0;
    for (int y = 30; y < bare.height; y++)
        for (int x = 0; x < bare.width; x++) {
            if (bare.At(x, y) == first.At(x, y))
                continue;  // not under the block
            covered++;
            RGB a = first.At(x, y), b = later.At(x, y);
            if (abs(a[0] - b[0]) + abs(a[1] - b[1]) + abs(a[2] - b[2]) > 12)
                moving++;
        }
    EXPECT_GT(covered, 20000);
    EXPECT_GT(moving, 2000) << "of " << covered << " covered pixels";
}

// The "V-6" at 0 degrees under the view the program starts with, the
// points placed from the figures alone: the literal view quaternion, the
// worked kinematics (piston 0 in bank 0 at h = 1.414 leaning 19.471
// degrees, piston 1 in bank 1 at h = 2.0, bank 1 turned 90 degrees from
// bank 0, so its axis is the engine's +x) and a piston body's middle 0.19
// above its wrist pin. The window then agrees with the description of the
// frame, not merely with the program's own matrices.
TEST_F(Stack, PartsLandWhereTheFiguresPutThemUnderTheInitialView)
{
    const Quaternion initialView = { -0.194143f, 0.507848f, 0.115245f, 0.831335f };
    struct Case {
        const char* what;
        double x, y, z;  // engine frame
        RGB colour;
    } cases[] = {
        { "body of piston 1", 2.19, 0, 0.9, PistonColour },
        { "crown of piston 1", 2.45, 0, 0.9, PistonColour },
        { "beside piston 1, towards +y", 2.19, 0.75, 0.9, Background },
        { "beside piston 1, towards -y", 2.19, -0.75, 0.9, Background },
        { "body of piston 0", 0, 1.604, 0.7, PistonColour },
        { "middle of rod 0", 0.25, 0.707, 0.7, RodColour },
        { "last main journal", 0, 0, 3.8, CrankColour },
    };
    glDisable(GL_LIGHTING);  // flat colours: the current colour the display sets
    Picture p = DrawFrame();
    glEnable(GL_LIGHTING);
    bool pass = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::AssertionResult r = ProbeAt(p, EngineToWindow(initialView, 12.0, 0, c.x, c.y, c.z), c.colour);
        EXPECT_TRUE(r);
        pass = pass && r;
    }
    if (!pass)
        SavePicture(p, "stack-initial-view.png");
}

// The same view to a fraction of a pixel and in depth: the real GL hands
// back, in feedback mode, the window position of every end point of the
// reference box's lines. Each one that no clipping moved must lie where
// the figures put one of the box's end points (a grid of 0.5 on the back
// wall z = -4, the floor y = -1 and the left wall x = -3).
TEST_F(Stack, BoxLinesLandWhereTheFiguresPutThemUnderTheInitialView)
{
    const Quaternion initialView = { -0.194143f, 0.507848f, 0.115245f, 0.831335f };
    std::vector<std::array<double, 3>> want;
    for (double a = -4; a <= 4; a += 0.5)
        for (double b = -4; b <= 4; b += 0.5) {
            if (a >= -3 && a <= 3 && b >= -1 && b <= 3)
                want.push_back(SceneToWindowDepth(initialView, 12.0, a, b, -4));
            if (a >= -3 && a <= 3)
                want.push_back(SceneToWindowDepth(initialView, 12.0, a, -1, b));
            if (a >= -1 && a <= 3)
                want.push_back(SceneToWindowDepth(initialView, 12.0, -3, a, b));
        }

    AppState.ShowBox = true;
    std::vector<GLfloat> buffer((size_t)1 << 22);
    glFeedbackBuffer((GLsizei)buffer.size(), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    DisplayHandler();
    GLint used = glRenderMode(GL_RENDER);
    if (used < 0)
        used = (GLint)buffer.size();  // overflowed after the box, which comes first

    int matched = 0, clipped = 0;
    double worstXY = 0, worstDepth = 0;
    for (GLint i = 0; i < used;) {
        GLfloat token = buffer[(size_t)i];
        if (token != GL_LINE_TOKEN && token != GL_LINE_RESET_TOKEN)
            break;  // the box's walls and the engine follow its lines
        for (int k = 0; k < 2; k++) {
            const GLfloat* v = &buffer[(size_t)i + 1 + 3 * k];
            bool onEdge = v[0] < 0.5 || v[1] < 0.5 || v[0] > AppState.WindowWidth - 0.5 ||
                          v[1] > AppState.WindowHeight - 0.5;
            if (onEdge) {  // clipped there, so no end point of the box
                clipped++;
                continue;
            }
            double best = 1e9, bestDepth = 0;
            for (const std::array<double, 3>& w : want) {
                double d = hypot(w[0] - v[0], w[1] - v[1]);
                if (d < best) {
                    best = d;
                    bestDepth = fabs(w[2] - v[2]);
                }
            }
            worstXY = std::max(worstXY, best);
            worstDepth = std::max(worstDepth, bestDepth);
            matched++;
        }
        i += 7;
    }
    EXPECT_GT(matched, 100) << clipped << " clipped";
    EXPECT_LT(worstXY, 0.02);
    EXPECT_LT(worstDepth, 1e-5);
}
