// The command table that the keys and the pop-up menu share, the actions,
// and the pointer drags. Handlers never draw: they change AppState and ask
// for one redisplay.
#include <stdlib.h>

#include "app.h"
#include "engines.h"

const Command CommandTable[] = {
    { "Animation", 'a', ToggleAnimation },
    { "Change Engine", 'e', NextEngine },
    { "Rendering Style", 'm', NextRenderStyle },
    { "Display Lists", 'd', ToggleDisplayLists },
    { "Show Block", 'b', ToggleBlock },
    { "Show Info", 'i', ToggleInfo },
    { "Show Box", 'x', ToggleBox },
    { "Exit", 27, ExitProgram },
    { nullptr, 'r', StepCrankAngle },
    { nullptr, 0, nullptr },
};

static const double ZoomPerPixel = 0.01;  // scene units per pixel of drag
static const float CrankStep = 5.0f;  // degrees

void CreateCommandMenu()
{
    glutCreateMenu(MenuHandler);
    // The menu value is the row, so a menu choice and its key run the same row.
    for (int i = 0; CommandTable[i].Action != nullptr; i++) {
        if (CommandTable[i].Label != nullptr)
            glutAddMenuEntry(CommandTable[i].Label, i);
    }
    glutAttachMenu(GLUT_RIGHT_BUTTON);
}

void KeyboardHandler(unsigned char key, int, int)
{
    for (int i = 0; CommandTable[i].Action != nullptr; i++) {
        if (CommandTable[i].Key == key) {
            CommandTable[i].Action();
            glutPostRedisplay();
            return;
        }
    }
}

void MenuHandler(int value)
{
    CommandTable[value].Action();
    glutPostRedisplay();
}

void MouseHandler(int button, int state, int x, int y)
{
    if (button == GLUT_LEFT_BUTTON) {
        if (state == GLUT_DOWN) {
            AppState.DragStartX = x;
            AppState.DragStartY = y;
            AppState.DragRotate = true;
        } else if (state == GLUT_UP) {
            AppState.DragRotate = false;
        }
    } else if (button == GLUT_MIDDLE_BUTTON) {
        if (state == GLUT_DOWN) {
            AppState.DragStartX = x;
            AppState.DragStartY = y;
            AppState.DragStartDistance = AppState.ViewDistance;
            AppState.DragZoom = true;
        } else if (state == GLUT_UP) {
            AppState.DragZoom = false;
        }
    }
}

void MotionHandler(int x, int y)
{
    // A window with no width or height would turn the view into NaNs for
    // good; like the projection, normalise with at least one pixel.
    double width = AppState.WindowWidth > 0 ? AppState.WindowWidth : 1;
    double height = AppState.WindowHeight > 0 ? AppState.WindowHeight : 1;
    if (AppState.DragRotate) {
        // -1 .. 1 across the window, y up, as the trackball takes it.
        float p1x = (float)((2.0 * AppState.DragStartX - width) / width);
        float p1y = (float)((height - 2.0 * AppState.DragStartY) / height);
        float p2x = (float)((2.0 * x - width) / width);
        float p2y = (float)((height - 2.0 * y) / height);
        Quaternion dragQ;
        TrackballRotation(dragQ, p1x, p1y, p2x, p2y);
        AppState.DragStartX = x;
        AppState.DragStartY = y;
        ComposeQuats(dragQ, AppState.ViewQuat, AppState.ViewQuat);
        glutPostRedisplay();
    } else if (AppState.DragZoom) {
        // Measured from where the button went down, so a drag back undoes it.
        AppState.ViewDistance = AppState.DragStartDistance + (float)((double)(y - AppState.DragStartY) * ZoomPerPixel);
        glutPostRedisplay();
    }
}

void ToggleAnimation()
{
    AppState.Animating = !AppState.Animating;
    // A hidden window gets its idle callback back when it is shown.
    if (AppState.Animating && AppState.WindowVisible)
        glutIdleFunc(IdleHandler);
    else
        glutIdleFunc(nullptr);  // GLUT then sleeps in its event wait
}

void NextEngine()
{
    AppState.EngineIndex = (AppState.EngineIndex + 1) % EngineCount;
}

void ToggleBlock()
{
    AppState.ShowBlock = !AppState.ShowBlock;
}

void ToggleInfo()
{
    AppState.ShowInfo = !AppState.ShowInfo;
}

void ToggleBox()
{
    AppState.ShowBox = !AppState.ShowBox;
}

void ExitProgram()
{
    glutDestroyWindow(AppState.WindowId);
    exit(0);
}

void StepCrankAngle()
{
    AppState.CrankAngle = AppState.CrankAngle + CrankStep;
}
