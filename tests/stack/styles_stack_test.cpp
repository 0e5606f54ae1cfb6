// The rendering styles and display lists on the real GL: the state each
// style leaves (queried here, never by the program), what each style shows,
// list replay against immediate drawing, list lifetimes, and the mipmap
// chain of the reflection texture.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "glinc.h"
#include "probes.h"
#include "listnames.h"

// Steps the program through its three rendering styles, its engines and its display lists, then
// queries GL or compares frames pixel by pixel. The expected state of each style sits in one
// table, which a shared check compares with the live GL state. The fixture restores the start-up
// state before each test, so every test begins in style 0 with lists off and its steps and toggles
// count from there. Pixel loops that compare frames start at row 30, because rows run from the
// bottom up and the information line is down there.
struct StyleState {
    GLboolean lighting, texture, genS, genT, blend, smooth;
    GLint polygon;
    GLfloat ambient;
};

// Indexed by AppState.RenderStyle, with values in the order of the fields. The last row is the
// first with texturing, both generated coordinates and a stronger ambient light added.
static const StyleState StyleTable[3] = {
    { GL_TRUE, GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE, GL_FILL, 0.2f },
    { GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE, GL_TRUE, GL_LINE, 0.2f },
    { GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE, GL_FALSE, GL_FILL, 0.4f },
};

static void ExpectStyleState(int style)
{
    SCOPED_TRACE("style " + std::to_string(style));
    const StyleState& s = StyleTable[style];
    EXPECT_EQ(style, AppState.RenderStyle);
    EXPECT_EQ(s.lighting, glIsEnabled(GL_LIGHTING));
    EXPECT_EQ(s.texture, glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(s.genS, glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_EQ(s.genT, glIsEnabled(GL_TEXTURE_GEN_T));
    EXPECT_EQ(s.blend, glIsEnabled(GL_BLEND));
    EXPECT_EQ(s.smooth, glIsEnabled(GL_LINE_SMOOTH));
    // GL returns two values for the polygon mode, front and back, so the array needs both places.
    GLint modes[2] = { 0, 0 };
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(s.polygon, modes[0]);
    EXPECT_EQ(s.polygon, modes[1]);
    GLfloat ambient[4];
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
    for (int i = 0; i < 3; i++)
        EXPECT_FLOAT_EQ(s.ambient, ambient[i]);
    EXPECT_FLOAT_EQ(1.0f, ambient[3]);
    // what no style touches
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    // The blend function is expected in every style, even where blending is off: a style switches
    // blending on or off without changing its factors.
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(GL_SRC_ALPHA, src);
    EXPECT_EQ(GL_ONE_MINUS_SRC_ALPHA, dst);
    GLint texture = 0;
    // The texture stays bound in the untextured styles too.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    EXPECT_EQ((GLint)AppState.TextureId, texture);
}

static float LineWidth()
{
    float w = 0;
    glGetFloatv(GL_LINE_WIDTH, &w);
    return w;
}

TEST_F(Stack, EachStyleLeavesItsStateAndThreeStepsComeBack)
{
    ExpectStyleState(0);
    // Step 3 gives 3 % 3 = 0, so the first style is checked again after the other two. Line mode,
    // blending or the 0.4 ambient left behind by them would show here.
    for (int step = 1; step <= 3; step++) {
        NextRenderStyle();
        ExpectStyleState(step % 3);
        DrawFrame();  // a frame keeps the style
        ExpectStyleState(step % 3);
    }
}

TEST_F(Stack, WireframeLinesAreThinAfterTheBoxUntilTheStyleIsChosenAgain)
{
    NextRenderStyle();
    // Entering the wireframe style sets the width to 1.5.
    EXPECT_EQ(1.5f, LineWidth());
    AppState.ShowBox = true;
    DrawFrame();
    AppState.ShowBox = false;
    // This frame has no box, yet the width stays at the 1.0 left by the frame before: drawing does
    // not set the style's width again.
    DrawFrame();
    EXPECT_EQ(1.0f, LineWidth());
    // Three steps go from style 1 through 2 and 0 back to 1, which enters wireframe anew and
    // restores 1.5.
    NextRenderStyle();
    NextRenderStyle();
    NextRenderStyle();
    EXPECT_EQ(1.5f, LineWidth());
}

static double Luminance(const RGB& c)
{
    // The weights add up to 1, so the result stays within 0 to 255.
    return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2];
}

// Spread of the per-pixel luminance ratio between two pictures over the
// pixels the parts cover: a texture modulates unevenly, lighting alone
// would scale every pixel alike.
static double ModulationSpread(const Picture& plain, const Picture& textured)
{
    // These running sums give the standard deviation as the root of mean square minus squared
    // mean. Ratios of 0.8 and 1.2 in equal numbers give 0.2, while 0.8 everywhere gives 0. Both
    // pictures must have the same size, as the loop bounds come from plain alone.
    double sum = 0, squares = 0;
    int n = 0;
    for (int y = 30; y < plain.height; y++)
        for (int x = 0; x < plain.width; x++) {
            RGB a = plain.At(x, y), b = textured.At(x, y);
            // Dark pixels are left out because the ratio divides by their luminance: a difference
            // of 2 levels on a luminance of 10 would already move it by 0.2.
            if (IsBackground(a) || IsBackground(b) || Luminance(a) < 20)
                continue;
            double r = Luminance(b) / Luminance(a);
            sum += r;
            squares += r * r;
            n++;
        }
    // Too few shared pixels count as no spread, so a nearly empty frame fails the checks that ask
    // for more than 0.1.
    if (n < 1000)
        return 0;
    double mean = sum / n;
    // Rounding can bring the difference slightly below zero when all ratios are equal, and sqrt
    // would then return NaN.
    return sqrt(std::max(0.0, squares / n - mean * mean));
}

TEST_F(Stack, EachStyleShowsWhatItPromises)
{
    Picture shaded = DrawFrame();
    SavePicture(shaded, "style-0-shaded.png");
    NextRenderStyle();
    Picture wire = DrawFrame();
    SavePicture(wire, "style-1-wireframe.png");
    NextRenderStyle();
    Picture mapped = DrawFrame();
    SavePicture(mapped, "style-2-reflection.png");
    // The lists are switched on while style 2 is current, so this frame differs from the one
    // before only in how it is drawn.
    ToggleDisplayLists();
    Picture mappedListed = DrawFrame();

    // wireframe: inside the parts' area the fill is gone, outlines remain
    int area = 0, emptied = 0, outlines = 0, outside = 0;
    for (int y = 30; y < shaded.height; y++)
        for (int x = 0; x < shaded.width; x++) {
            // Each pixel of a part is either emptied or outlined, so those two counts add up to
            // area.
            bool part = !IsBackground(shaded.At(x, y));
            bool line = !IsBackground(wire.At(x, y));
            area += part;
            emptied += part && !line;
            outlines += part && line;
            outside += !part && line;
        }
    // A floor on the area keeps the proportions below from passing on an empty frame. With an area
    // of 40000 they ask for more than 2000 emptied, more than 20000 outlined and fewer than 4000
    // outside.
    EXPECT_GT(area, 20000);
    EXPECT_GT(emptied, area / 20);  // the tessellation is dense: gaps, not holes
    EXPECT_GT(outlines, area / 2);
    EXPECT_LT(outside, area / 10);  // smooth lines spill a pixel at most
    EXPECT_TRUE(ProbeRGB(wire, 3, 250, Background));

    // reflection-mapped: the texture modulates the parts unevenly, also
    // when they come from the lists
    EXPECT_GT(ModulationSpread(shaded, mapped), 0.1);
    EXPECT_GT(ModulationSpread(shaded, mappedListed), 0.1);
    // A picture against itself has a ratio of 1 at each pixel, which shows that the measure adds
    // no spread of its own.
    EXPECT_LT(ModulationSpread(shaded, shaded), 1e-9);
    EXPECT_TRUE(ProbeRGB(mapped, 3, 250, Background));
}

TEST_F(Stack, ListsDrawTheSamePictureInEveryStyle)
{
    for (int style = 0; style < 3; style++) {
        SCOPED_TRACE(style);
        // The block is shown in style 0 only, so one pass covers it and the other two compare the
        // parts without it.
        AppState.ShowBlock = style == 0;
        AppState.CrankAngle = 25.0f;
        Picture immediate = DrawFrame();
        ToggleDisplayLists();
        ASSERT_TRUE(AppState.UseDisplayLists);
        Picture listed = DrawFrame();
        // only the information line's mode name may differ
        int differ = 0;
        for (int y = 30; y < immediate.height; y++)
            for (int x = 0; x < immediate.width; x++) {
                RGB a = immediate.At(x, y), b = listed.At(x, y);
                if (abs(a[0] - b[0]) > 3 || abs(a[1] - b[1]) > 3 || abs(a[2] - b[2]) > 3)
                    differ++;
            }
        EXPECT_LT(differ, 50);
        // This count takes in the bottom rows as well. Some difference there proves that the
        // second frame really was drawn in list mode.
        EXPECT_GT(CountDifferent(immediate, listed, 3), 0);  // "Display Lists" in the line
        // Lists go off before the style changes, so the next pass again starts with an immediate
        // frame.
        ToggleDisplayLists();
        NextRenderStyle();
    }
}

TEST_F(Stack, ListsOnAndOffTwiceLeaveNoListBehind)
{
    std::vector<GLuint> given;
    // The second round shows that lists can be built again after they have been deleted.
    for (int round = 0; round < 2; round++) {
        ToggleDisplayLists();
        for (GLuint n : ListNames()) {
            EXPECT_NE(0u, n);
            EXPECT_TRUE(glIsList(n));
            given.push_back(n);
        }
        ToggleDisplayLists();
        for (GLuint n : ListNames())
            EXPECT_EQ(0u, n);
    }
    // Two rounds of 12 names each. GL may hand out a freed name again, so the entries need not be
    // distinct.
    EXPECT_EQ(24u, given.size());
    // A name set to 0 only shows that the program forgot the list; asking GL about the old name
    // shows that it was deleted.
    for (GLuint n : given)
        EXPECT_FALSE(glIsList(n)) << n;
}

TEST_F(Stack, ChangingEngineWithListsOnUsesTheNewEnginesLists)
{
    // The reference frame of engine 1 is drawn with lists off, before the index is put back to 0
    // for the switch under test.
    AppState.EngineIndex = 1;
    Picture inlineImmediate = DrawFrame();
    AppState.EngineIndex = 0;
    ToggleDisplayLists();
    Picture v6 = DrawFrame();
    NextEngine();
    Picture inlineListed = DrawFrame();
    // A large difference from the first engine rules out that its lists were simply replayed.
    EXPECT_GT(CountDifferent(v6, inlineListed), 5000);
    int differ = 0;
    for (int y = 30; y < v6.height; y++)
        for (int x = 0; x < v6.width; x++)
            if (inlineImmediate.At(x, y) != inlineListed.At(x, y))
                differ++;
    EXPECT_LT(differ, 50);
}

TEST_F(Stack, ReflectionTextureHasItsWholeMipmapChain)
{
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ((GLint)AppState.TextureId, bound);
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    EXPECT_EQ(256, width);
    EXPECT_EQ(256, height);
    int level = 0;
    // The sizes run 256, 128 and so on down to 1, which is levels 0 to 8, so level ends at 9.
    for (int size = 256; size >= 1; size /= 2, level++) {
        GLint w = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        EXPECT_EQ(size, w) << "level " << level;
    }
    EXPECT_EQ(9, level);
    GLint minFilter = 0, magFilter = 0, genS = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &genS);
    // GL_LINEAR minification samples level 0 alone, so a missing smaller level would not show in a
    // frame, only in the queries above.
    EXPECT_EQ(GL_LINEAR, minFilter);
    EXPECT_EQ(GL_LINEAR, magFilter);
    EXPECT_EQ(GL_SPHERE_MAP, genS);
}
