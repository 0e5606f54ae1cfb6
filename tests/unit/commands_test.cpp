// Keys, the menu, the buttons and pointer motion against the recorder:
// the table and its dispatch, what each action does, and the drags'
// arithmetic.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app.h"
#include "engines.h"
#include "program.h"
#include "recorder.h"

using rec::R;

// Calls the key, menu, button and motion handlers directly and reads the results from the
// application state and the recorder. The fixture starts the program afresh and then zeroes the
// redisplay count, so the counts cover the test's own events and not start-up. Drags depend on
// order: a press stores the start point and distance, motion works from these, and a release ends
// that button's drag.
class Commands : public testing::Test {
protected:
    void SetUp() override
    {
        StartProgram();
        R.redisplays = 0;
    }
};

TEST_F(Commands, TableHasNineRowsThenTheTerminator)
{
    struct Row {
        const char* label;
        int key;
        void (*action)();
    } rows[] = {
        { "Animation", 'a', ToggleAnimation },     { "Change Engine", 'e', NextEngine },
        { "Rendering Style", 'm', NextRenderStyle }, { "Display Lists", 'd', ToggleDisplayLists },
        { "Show Block", 'b', ToggleBlock },        { "Show Info", 'i', ToggleInfo },
        { "Show Box", 'x', ToggleBox },            { "Exit", 27, ExitProgram },
        { nullptr, 'r', StepCrankAngle },
    };
    for (int i = 0; i < 9; i++) {
        SCOPED_TRACE(i);
        if (rows[i].label == nullptr)
            EXPECT_EQ(nullptr, CommandTable[i].Label);
        else
            EXPECT_STREQ(rows[i].label, CommandTable[i].Label);
        EXPECT_EQ(rows[i].key, CommandTable[i].Key);
        EXPECT_EQ((void*)rows[i].action, (void*)CommandTable[i].Action);
    }
    // The 'r' row has no label either, so a null label alone does not mark the end; the terminator
    // differs in its zero key and null action.
    EXPECT_EQ(nullptr, CommandTable[9].Label);
    EXPECT_EQ(0, CommandTable[9].Key);
    EXPECT_EQ(nullptr, CommandTable[9].Action);
}

// The value handed to the menu handler is the row's index in the command table. The unlabelled 'r'
// row gets no entry, which leaves eight of the nine.
TEST_F(Commands, MenuHasEightEntriesValuedByRow)
{
    std::vector<std::pair<std::string, int>> want = {
        { "Animation", 0 },  { "Change Engine", 1 }, { "Rendering Style", 2 }, { "Display Lists", 3 },
        { "Show Block", 4 }, { "Show Info", 5 },     { "Show Box", 6 },        { "Exit", 7 },
    };
    EXPECT_EQ(want, R.menuEntries);
    EXPECT_EQ(GLUT_RIGHT_BUTTON, R.menuButton);
    EXPECT_EQ((void*)MenuHandler, (void*)R.menu);
}

TEST_F(Commands, UnknownKeysChangeNothingAndAskForNoFrame)
{
    AppStateRecord before = AppState;
    // Capitals show that keys are matched by case. 0 is the terminator's own key: a search that
    // accepted it would call a null action.
    for (int key : { (int)'A', (int)'E', (int)'c', (int)'0', (int)'9', (int)' ', 0, 13, 127, 255 }) {
        KeyboardHandler((unsigned char)key, 5, 5);
        EXPECT_EQ(0, R.redisplays) << key;
    }
    EXPECT_TRUE(SameState(before, AppState));
}

TEST_F(Commands, EachKeyRunsItsRowOnceWithOneRedisplay)
{
    struct Case {
        unsigned char key;
        // Judges the state after one event from a fresh start. The 'd' case looks at engine 2's
        // list while engine 0 is shown, so building lists for the current engine alone would fail.
        std::function<bool()> changed;
    } cases[] = {
        { 'a', [] { return !AppState.Animating && R.idle == nullptr; } },
        { 'e', [] { return AppState.EngineIndex == 1; } },
        { 'm', [] { return AppState.RenderStyle == 1 && R.polygonModeFront == GL_LINE; } },
        { 'd', [] { return AppState.UseDisplayLists && Engines[2].BlockList != 0; } },
        { 'b', [] { return AppState.ShowBlock; } },
        { 'i', [] { return !AppState.ShowInfo; } },
        { 'x', [] { return AppState.ShowBox; } },
        { 'r', [] { return AppState.CrankAngle == 5.0f; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, (char)c.key));
        StartProgram();
        R.redisplays = 0;
        KeyboardHandler(c.key, 0, 0);
        EXPECT_TRUE(c.changed());
        EXPECT_EQ(1, R.redisplays);
    }
    // the menu runs the same rows by value
    for (int row = 0; row < 7; row++) {
        SCOPED_TRACE(row);
        StartProgram();
        R.redisplays = 0;
        MenuHandler(row);
        // Cases and table rows agree in order up to row 6: case 7 is 'r', while table row 7 is
        // Exit, which would end the test process.
        EXPECT_TRUE(cases[row].changed());
        EXPECT_EQ(1, R.redisplays);
    }
}

TEST_F(Commands, TogglesComeBackAndEnginesCycle)
{
    for (int i = 0; i < 2; i++) {
        KeyboardHandler('b', 0, 0);
        KeyboardHandler('i', 0, 0);
        KeyboardHandler('x', 0, 0);
    }
    EXPECT_FALSE(AppState.ShowBlock);
    EXPECT_TRUE(AppState.ShowInfo);
    EXPECT_FALSE(AppState.ShowBox);
    const int order[] = { 1, 2, 0, 1 };
    for (int want : order) {
        KeyboardHandler('e', 0, 0);
        EXPECT_EQ(want, AppState.EngineIndex);
    }
}

TEST_F(Commands, AnimationRemovesAndRestoresTheIdleCallback)
{
    // Start-up has registered the callback already, so the count is compared with this value:
    // switching off adds nothing, switching on again adds one.
    int registrations = R.idleRegistrations;
    KeyboardHandler('a', 0, 0);
    EXPECT_FALSE(AppState.Animating);
    EXPECT_EQ(nullptr, R.idle);
    KeyboardHandler('a', 0, 0);
    EXPECT_TRUE(AppState.Animating);
    EXPECT_EQ((void*)IdleHandler, (void*)R.idle);
    EXPECT_EQ(registrations + 1, R.idleRegistrations);
}

TEST_F(Commands, CrankStepsByHandAddUpPastAFullTurn)
{
    KeyboardHandler('a', 0, 0);
    AppState.CrankAngle = 17.0f;
    // 72 steps of 5 degrees add 360 to 17. The sum stays 377, so a step by hand does not wrap the
    // angle.
    for (int i = 0; i < 72; i++)
        KeyboardHandler('r', 0, 0);
    EXPECT_EQ(377.0f, AppState.CrankAngle);
    // with the animation on, the next idle call takes the clock's angle again
    KeyboardHandler('a', 0, 0);
    // At 0.6 degrees a millisecond, 1000 ms make 600 degrees, 240 past a whole turn; the 377 left
    // by hand has no part in it.
    R.elapsed = 1000;
    R.idle();
    EXPECT_EQ(240.0f, AppState.CrankAngle);
}

TEST(CommandsDeathTest, ExitAndEscapeDestroyTheWindowAndEndWithZero)
{
    // The recorder reports the destruction on stderr as it happens, so the
    // one line proves the window (id 7, the recorder's) went before the exit.
    for (int how = 0; how < 2; how++) {
        SCOPED_TRACE(how == 0 ? "Esc" : "menu entry 7");
        StartProgram();
        ASSERT_EQ(7, AppState.WindowId);
        // The statement runs in a child process. Should the handler return, the child prints a
        // further line and exits with 3, which fails both the status and the anchored pattern.
        EXPECT_EXIT(
            {
                if (how == 0)
                    KeyboardHandler(27, 0, 0);
                else
                    MenuHandler(7);
                fprintf(stderr, "returned\n");
                _exit(3);
            },
            testing::ExitedWithCode(0), "^glutDestroyWindow\\(7\\)\n$");
    }
}

TEST_F(Commands, MouseButtonsStartAndEndTheDrags)
{
    // The steps run in sequence on one state, a row giving what holds after its event. Both drags
    // share one start point, which a left or middle press moves; releases, the right button and
    // the wheel leave it.
    struct Step {
        int button, state, x, y;
        bool rotate, zoom;
        int startX, startY;
    } steps[] = {
        { GLUT_LEFT_BUTTON, GLUT_DOWN, 10, 20, true, false, 10, 20 },
        { GLUT_MIDDLE_BUTTON, GLUT_DOWN, 30, 40, true, true, 30, 40 },
        { GLUT_RIGHT_BUTTON, GLUT_DOWN, 50, 60, true, true, 30, 40 },
        { GLUT_LEFT_BUTTON, GLUT_UP, 70, 80, false, true, 30, 40 },
        { GLUT_MIDDLE_BUTTON, GLUT_UP, 90, 99, false, false, 30, 40 },
        { 3, GLUT_DOWN, 1, 1, false, false, 30, 40 },  // a wheel step
    };
    // Differs from the start-up distance, so the 9 found at the end must have been copied by a
    // press.
    AppState.ViewDistance = 9.0f;
    for (const Step& s : steps) {
        MouseHandler(s.button, s.state, s.x, s.y);
        EXPECT_EQ(s.rotate, AppState.DragRotate);
        EXPECT_EQ(s.zoom, AppState.DragZoom);
        EXPECT_EQ(s.startX, AppState.DragStartX);
        EXPECT_EQ(s.startY, AppState.DragStartY);
    }
    EXPECT_EQ(9.0f, AppState.DragStartDistance);
    EXPECT_EQ(0, R.redisplays);
}

TEST_F(Commands, RotationDragFollowsTheTrackballStepByStep)
{
    // 40 pixels right of the centre of 800 by 500 is the drag (0, 0) to
    // (0.1, 0): the turn (0, -0.0626229, 0, 0.9980373). The view becomes
    // view * drag, the Hamilton product formed here in double.
    ReshapeHandler(800, 500);
    MouseHandler(GLUT_LEFT_BUTTON, GLUT_DOWN, 400, 250);  // the centre
    // v is the start-up view and d the drag's turn. Their order matters, as quaternion products do
    // not commute.
    const double v[4] = { -0.194143, 0.507848, 0.115245, 0.831335 };
    const double d[4] = { 0, -0.0626229, 0, 0.9980373 };
    const double want[4] = {
        v[3] * d[0] + d[3] * v[0] + (v[1] * d[2] - v[2] * d[1]),
        v[3] * d[1] + d[3] * v[1] + (v[2] * d[0] - v[0] * d[2]),
        v[3] * d[2] + d[3] * v[2] + (v[0] * d[1] - v[1] * d[0]),
        v[3] * d[3] - (v[0] * d[0] + v[1] * d[1] + v[2] * d[2]),
    };
    MotionHandler(440, 250);
    EXPECT_NEAR(want[0], AppState.ViewQuat.x, 1e-6);
    EXPECT_NEAR(want[1], AppState.ViewQuat.y, 1e-6);
    EXPECT_NEAR(want[2], AppState.ViewQuat.z, 1e-6);
    EXPECT_NEAR(want[3], AppState.ViewQuat.w, 1e-6);
    // The start follows the pointer while rotating, so a motion event turns by the last step and
    // not by the whole way from the press.
    EXPECT_EQ(440, AppState.DragStartX);
    EXPECT_EQ(1, R.redisplays);

    // the same pixel again: an identity step, still counted and redrawn
    Quaternion before = AppState.ViewQuat;
    int count = TrackballRenormCount;
    MotionHandler(440, 250);
    EXPECT_EQ(count + 1, TrackballRenormCount);
    EXPECT_EQ(2, R.redisplays);
    EXPECT_EQ(before.x, AppState.ViewQuat.x);
    EXPECT_EQ(before.y, AppState.ViewQuat.y);
    EXPECT_EQ(before.z, AppState.ViewQuat.z);
    EXPECT_EQ(before.w, AppState.ViewQuat.w);
}

TEST_F(Commands, PointerNormalisationReachesTheEdges)
{
    // Each edge pixel maps to -1 or +1, seen in the turn the drag makes from
    // the identity: edge to edge across the middle is a clamped half turn
    // about -y (or about -x, top to bottom); the diagonal from (-0.5, 0.5)
    // to (0.5, -0.5) turns about (-1, -1, 0) with x = y = -0.625 and
    // w = sqrt(0.21875).
    ReshapeHandler(800, 500);
    // Pixels 0 and 800 give x = -1 and 1. Those points lie 2 apart, more than the trackball's
    // diameter of 1.6, so the ratio is held at 1, the half angle is 90 degrees and w is 0. On the
    // diagonal the distance is sqrt(2), and sqrt(2) / 1.6 shared equally between x and y gives
    // 0.625 each.
    struct Case {
        int x1, y1, x2, y2;
        double qx, qy, qz, qw;
    } cases[] = {
        { 0, 250, 800, 250, 0, -1, 0, 0 },
        { 400, 0, 400, 500, -1, 0, 0, 0 },
        { 200, 125, 600, 375, -0.625, -0.625, 0, sqrt(0.21875) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x1 << ", " << c.y1 << ") to (" << c.x2 << ", " << c.y2 << ")");
        MouseHandler(GLUT_LEFT_BUTTON, GLUT_DOWN, c.x1, c.y1);
        // Set between press and motion, so that the product with the identity is the drag's turn
        // itself.
        AppState.ViewQuat = { 0, 0, 0, 1 };
        MotionHandler(c.x2, c.y2);
        EXPECT_NEAR(c.qx, AppState.ViewQuat.x, 1e-6);
        EXPECT_NEAR(c.qy, AppState.ViewQuat.y, 1e-6);
        EXPECT_NEAR(c.qz, AppState.ViewQuat.z, 1e-6);
        EXPECT_NEAR(c.qw, AppState.ViewQuat.w, 1e-6);
        MouseHandler(GLUT_LEFT_BUTTON, GLUT_UP, c.x2, c.y2);
    }
}

TEST_F(Commands, ZoomCountsFromWhereTheButtonWentDown)
{
    // A hundred pixels down add one unit to the distance: y 100 to 300 gives 12 + 2 = 14, and the
    // stop at 250 adds nothing of its own. The second press saves 14, so y 50 gives 14 - 4 = 10
    // and y -1500 gives 14 - 19.5 = -5.5.
    MouseHandler(GLUT_MIDDLE_BUTTON, GLUT_DOWN, 100, 100);
    MotionHandler(500, 250);
    MotionHandler(100, 300);
    EXPECT_EQ(14.0f, AppState.ViewDistance);
    EXPECT_EQ(100, AppState.DragStartY);  // motion does not move the start
    MouseHandler(GLUT_MIDDLE_BUTTON, GLUT_UP, 100, 300);
    MouseHandler(GLUT_MIDDLE_BUTTON, GLUT_DOWN, 0, 450);
    MotionHandler(0, 50);
    EXPECT_EQ(10.0f, AppState.ViewDistance);
    MotionHandler(0, -1500);
    EXPECT_LT(AppState.ViewDistance, 0.0f);  // no bound: past the eye
    EXPECT_EQ(4, R.redisplays);
}

TEST_F(Commands, RotationTakesPrecedenceAndZoomResumesFromItsSavedDistance)
{
    ReshapeHandler(800, 500);
    MouseHandler(GLUT_LEFT_BUTTON, GLUT_DOWN, 400, 250);
    MouseHandler(GLUT_MIDDLE_BUTTON, GLUT_DOWN, 400, 250);
    Quaternion before = AppState.ViewQuat;
    MotionHandler(420, 300);
    EXPECT_EQ(12.0f, AppState.ViewDistance);
    EXPECT_NE(before.w, AppState.ViewQuat.w);
    MouseHandler(GLUT_LEFT_BUTTON, GLUT_UP, 420, 300);
    MotionHandler(420, 400);  // measured from the last point of the rotation
    // 12 + (400 - 300) / 100 = 13. The rotation moved the shared start from y 250 to 300; counted
    // from the press it would be 13.5.
    EXPECT_EQ(13.0f, AppState.ViewDistance);
}

TEST_F(Commands, MotionWithoutADragDoesNothing)
{
    AppStateRecord before = AppState;
    MotionHandler(10, 10);
    // A right press starts no drag, so the motion after it must be ignored as well.
    MouseHandler(GLUT_RIGHT_BUTTON, GLUT_DOWN, 10, 10);
    MotionHandler(300, 300);
    EXPECT_TRUE(SameState(before, AppState));
    EXPECT_EQ(0, R.redisplays);
}
