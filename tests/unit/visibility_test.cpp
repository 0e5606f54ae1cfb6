// The demo rests while its window cannot be seen: GLUT's window status
// takes the idle callback away and gives it back, the animation toggle
// respects it, and the rate windows opened at a show count drawing only.
#include <gtest/gtest.h>

#include <string>

#include "app.h"
#include "program.h"
#include "recorder.h"

using rec::R;

class Visibility : public testing::Test {
protected:
    void SetUp() override { StartProgram(); }
};

static bool IdleRegistered()
{
    return R.idle == (void (*)())IdleHandler;
}

TEST_F(Visibility, StartUpWatchesTheWindowStatus)
{
    EXPECT_EQ((void*)WindowStatusHandler, (void*)R.windowStatus);
    EXPECT_TRUE(AppState.WindowVisible);
    EXPECT_TRUE(IdleRegistered());
}

TEST_F(Visibility, EachStatusLeavesTheIdleCallbackWhereItBelongs)
{
    // A run of statuses as GLUT reports them, with the animation on
    // throughout: after each, whether the idle callback is registered and
    // how many registrations there have been since start-up.
    struct Step {
        int status;
        bool idle;
        int registrations;
    } steps[] = {
        { GLUT_FULLY_RETAINED, true, 0 },      // the first map: already drawing
        { GLUT_PARTIALLY_RETAINED, true, 0 },  // partly covered still shows frames
        { GLUT_HIDDEN, false, 0 },             // unmapped or iconified
        { GLUT_HIDDEN, false, 0 },
        { GLUT_FULLY_COVERED, false, 0 },      // still nothing to see
        { GLUT_FULLY_RETAINED, true, 1 },      // shown again
        { GLUT_FULLY_COVERED, false, 1 },      // another window on top
        { GLUT_PARTIALLY_RETAINED, true, 2 },
        { GLUT_FULLY_RETAINED, true, 2 },
    };
    int before = R.idleRegistrations;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "status " << s.status << " then registrations " << s.registrations);
        R.windowStatus(s.status);
        EXPECT_EQ(s.idle, IdleRegistered());
        EXPECT_EQ(s.idle, R.idle != nullptr);
        EXPECT_EQ(before + s.registrations, R.idleRegistrations);
        EXPECT_TRUE(AppState.Animating);
    }
}

TEST_F(Visibility, StoppedAnimationChangesNothing)
{
    KeyboardHandler('a', 0, 0);
    ASSERT_EQ(nullptr, R.idle);
    AppState.ReportTime = 1234;
    AppState.ReportFrames = 17;
    AppState.InfoTime = 2.5;
    AppState.InfoFrames = 9;
    int registrations = R.idleRegistrations;
    R.elapsed = 60000;
    for (int status : { GLUT_HIDDEN, GLUT_FULLY_RETAINED, GLUT_FULLY_COVERED, GLUT_PARTIALLY_RETAINED }) {
        SCOPED_TRACE(status);
        AppStateRecord before = AppState;
        R.windowStatus(status);
        EXPECT_EQ(nullptr, R.idle);
        EXPECT_EQ(registrations, R.idleRegistrations);
        EXPECT_FALSE(AppState.Animating);
        // the rate windows run on as they would without the status
        EXPECT_EQ(1234, AppState.ReportTime);
        EXPECT_EQ(17, AppState.ReportFrames);
        EXPECT_EQ(2.5, AppState.InfoTime);
        EXPECT_EQ(9, AppState.InfoFrames);
        before.WindowVisible = AppState.WindowVisible;
        EXPECT_TRUE(SameState(before, AppState));
    }
}

TEST_F(Visibility, TheAnimationToggleWaitsForTheWindow)
{
    // (status or a press of 'a', then: Animating, idle registered)
    const int Press = -1;
    struct Step {
        int event;
        bool animating;
        bool idle;
    } steps[] = {
        { GLUT_HIDDEN, true, false },
        { Press, false, false },        // stopped while hidden
        { Press, true, false },         // started while hidden: nothing to draw yet
        { GLUT_FULLY_RETAINED, true, true },
        { Press, false, false },
        { GLUT_FULLY_COVERED, false, false },
        { GLUT_FULLY_RETAINED, false, false },  // stopped: showing brings nothing back
        { Press, true, true },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.event);
        if (s.event == Press)
            KeyboardHandler('a', 0, 0);
        else
            R.windowStatus(s.event);
        EXPECT_EQ(s.animating, AppState.Animating);
        EXPECT_EQ(s.idle, IdleRegistered());
        EXPECT_EQ(s.idle, R.idle != nullptr);
    }
}

TEST_F(Visibility, RatesAfterAShowCountOnlyDrawing)
{
    // Frames every 20 ms for 3 s, hidden from 3 s to 20 s, shown at 20 s,
    // frames every 20 ms again. The console window reopens at the show:
    // 20.000 s to 25.000 s holds the 251 frames drawn at 20.000, 20.020,
    // ..., 25.000 s, 50.2 a second. (Counted from the last report, the
    // frame at 20 s alone would have closed a window of 20 seconds.)
    testing::internal::CaptureStdout();
    for (int ms = 0; ms <= 3000; ms += 20) {
        R.elapsed = ms;
        DisplayHandler();
    }
    std::string beforeHiding = testing::internal::GetCapturedStdout();
    EXPECT_EQ("", beforeHiding);
    R.elapsed = 3010;
    R.windowStatus(GLUT_HIDDEN);
    R.elapsed = 20000;
    R.windowStatus(GLUT_FULLY_RETAINED);

    // The information line keeps its last rate (50: 50 frames a second
    // since the first window closed) until the new window closes a second
    // after the show, over the 51 frames from 20.000 to 21.000 s.
    struct Shown {
        int ms;
        int fps;
    } shown[] = { { 20000, 50 }, { 20980, 50 }, { 21000, 51 }, { 22000, 50 } };
    testing::internal::CaptureStdout();
    int next = 0;
    for (int ms = 20000; ms <= 25000; ms += 20) {
        R.elapsed = ms;
        R.text.clear();
        DisplayHandler();
        if (next < (int)(sizeof shown / sizeof shown[0]) && shown[next].ms == ms) {
            SCOPED_TRACE(ms);
            ASSERT_EQ(1u, R.text.size());
            EXPECT_EQ("V-6  " + std::to_string(shown[next].fps) + " FPS  Immediate mode", R.text[0].text);
            next++;
        }
    }
    std::string afterShowing = testing::internal::GetCapturedStdout();
    EXPECT_EQ("251 frames in  5.000 seconds = 50.200 FPS\n", afterShowing);
    EXPECT_EQ(4, next);
}

TEST_F(Visibility, TheCrankTakesTheClockOnceShown)
{
    R.elapsed = 1000;
    R.idle();
    EXPECT_EQ(240.0f, AppState.CrankAngle);  // 600 degrees at 0.6 a millisecond
    R.windowStatus(GLUT_HIDDEN);
    R.elapsed = 61500;  // hidden for a minute: the crank stood still
    EXPECT_EQ(240.0f, AppState.CrankAngle);
    R.windowStatus(GLUT_FULLY_RETAINED);
    R.idle();
    EXPECT_EQ(180.0f, AppState.CrankAngle);  // 36900 degrees: 102 turns and 180
}
