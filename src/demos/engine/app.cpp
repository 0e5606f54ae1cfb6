// Start-up, the reshape and idle handlers and the frame display. The
// display is the only code that draws; it reads AppState and never changes
// a toggle, and each pass that needs other GL state saves and restores the
// enables it touches, so the rendering style set by a command survives.
#include "app.h"

#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "engines.h"
#include "parts.h"
#include "platform.h"

AppStateRecord AppState;

const char* const ReflectionImagePath = "/usr/local/share/tavolin/reflect.rgb";

static const GLfloat CrankshaftColour[4] = { 0.7f, 0.7f, 1.0f, 1.0f };
static const GLfloat PistonColour[4] = { 1.0f, 0.5f, 0.5f, 1.0f };
static const GLfloat RodColour[4] = { 0.7f, 1.0f, 0.7f, 1.0f };
static const GLfloat BlockColour[4] = { 0.8f, 0.8f, 0.8f, 0.75f };  // alpha: 75 percent cover
static const GLfloat LightDiffuse[4] = { 0.7f, 0.7f, 0.7f, 1.0f };
static const GLfloat MaterialSpecular[4] = { 0.8f, 0.8f, 0.8f, 1.0f };

// The reference box: grids of 0.5 on the back wall, the floor and the left
// wall. Each batch rules lines between two end points whose coordinate
// `axis` runs from `from` to `to`.
struct RuleBatch {
    int axis;
    float from, to;
    float first[3], second[3];
};

static const RuleBatch BoxRules[] = {
    { 0, -3.0f, 3.0f, { 0.0f, -1.0f, -4.0f }, { 0.0f, 3.0f, -4.0f } },
    { 1, -1.0f, 3.0f, { -3.0f, 0.0f, -4.0f }, { 3.0f, 0.0f, -4.0f } },
    { 0, -3.0f, 3.0f, { 0.0f, -1.0f, -4.0f }, { 0.0f, -1.0f, 4.0f } },
    { 2, -4.0f, 4.0f, { -3.0f, -1.0f, 0.0f }, { 3.0f, -1.0f, 0.0f } },
    { 1, -1.0f, 3.0f, { -3.0f, 0.0f, -4.0f }, { -3.0f, 0.0f, 4.0f } },
    { 2, -4.0f, 4.0f, { -3.0f, -1.0f, 0.0f }, { -3.0f, 3.0f, 0.0f } },
};

// Just behind the grids, so the lines stay in front of the walls.
static const GLfloat BoxWalls[12][3] = {
    { -3.01f, -1.0f, -4.0f }, { -3.01f, 3.0f, -4.0f }, { -3.01f, 3.0f, 4.0f }, { -3.01f, -1.0f, 4.0f },
    { -3.0f, -1.01f, -4.0f }, { 3.0f, -1.01f, -4.0f }, { 3.0f, -1.01f, 4.0f }, { -3.0f, -1.01f, 4.0f },
    { -3.0f, -1.0f, -4.01f }, { 3.0f, -1.0f, -4.01f }, { 3.0f, 3.0f, -4.01f }, { -3.0f, 3.0f, -4.01f },
};

const int InfoX = 10, InfoY = 10;

const GLubyte (*FlatPartColours)[3] = nullptr;

static void SetPartColour(const GLfloat colour[4], FramePart part)
{
    if (FlatPartColours != nullptr) {
        glColor3ubv(FlatPartColours[part]);
        return;
    }
    // The material colours the lit styles, the current colour the unlit one.
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, colour);
    glColor4fv(colour);
}

// Drivers without GL_ARB_window_pos: the core entry point of GL 1.4 has the
// same meaning; glad does not look for it in a 1.1 loader.
static void FindWindowPos()
{
    if (glad_glWindowPos2iARB != nullptr)
        return;
    const char* version = (const char*)glGetString(GL_VERSION);
    int major = 0, minor = 0;
    if (version == nullptr || sscanf(version, "%d.%d", &major, &minor) != 2)
        return;
    if (major > 1 || (major == 1 && minor >= 4))
        glad_glWindowPos2iARB = (PFNGLWINDOWPOS2IARBPROC)GLEntryPoint("glWindowPos2i");
}

// Last resort without any window-position entry point: identity matrices
// make clip coordinates window coordinates up to the viewport scale. The
// quarter pixel keeps rounding from moving the text one pixel left or down.
static void PlaceRasterAt(int x, int y)
{
    int width = AppState.WindowWidth > 0 ? AppState.WindowWidth : 1;
    int height = AppState.WindowHeight > 0 ? AppState.WindowHeight : 1;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glRasterPos2f((float)(2.0 * (x + 0.25) / width - 1.0), (float)(2.0 * (y + 0.25) / height - 1.0));
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void StartUp(int* argc, char** argv)
{
    glutInitWindowSize(AppState.WindowWidth, AppState.WindowHeight);
    glutInit(argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    AppState.WindowId = glutCreateWindow("OpenGL Engine Demo");

    // Every GL call goes through these pointers: a crash at the first one would say nothing.
    if (gladLoadGL(GLEntryPoint) == 0) {
        fprintf(stderr, "Error: couldn't load the OpenGL entry points\n");
        exit(1);
    }
    FindWindowPos();

    glutReshapeFunc(ReshapeHandler);
    glutMouseFunc(MouseHandler);
    glutMotionFunc(MotionHandler);
    glutKeyboardFunc(KeyboardHandler);
    glutDisplayFunc(DisplayHandler);
    glutWindowStatusFunc(WindowStatusHandler);

    CreateCommandMenu();

    Q = gluNewQuadric();
    gluQuadricNormals(Q, GLU_SMOOTH);

    InitReflectionTexture();

    glClearColor(0.3f, 0.3f, 0.3f, 0.0f);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, LightDiffuse);
    glMaterialf(GL_FRONT, GL_SHININESS, 40.0f);
    glMaterialfv(GL_FRONT, GL_SPECULAR, MaterialSpecular);
    glEnable(GL_NORMALIZE);
    // Blending stays off: the block pass and the wireframe style turn it on.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // Every field starts as the record declares it, but for what start-up
    // has set above: the window's size asked for, its id and the texture.
    AppStateRecord start;
    start.WindowWidth = AppState.WindowWidth;
    start.WindowHeight = AppState.WindowHeight;
    start.WindowId = AppState.WindowId;
    start.TextureId = AppState.TextureId;
    AppState = start;

    glutIdleFunc(IdleHandler);
}

void ReshapeHandler(int width, int height)
{
    // A window shrunk to no height keeps a sound projection.
    float aspect = (float)width / (float)(height > 0 ? height : 1);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.5f * aspect, 0.5f * aspect, -0.5, 0.5, 2.0, 50.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    AppState.WindowWidth = width;
    AppState.WindowHeight = height;
}

// GLUT's int count wraps negative after 2^31 ms (24.8 days); read as
// unsigned it goes on for 2^32 ms, and differences of two readings taken
// less than that apart are right across either wrap. Every reader uses this.
static uint32_t ElapsedMilliseconds()
{
    return (uint32_t)glutGet(GLUT_ELAPSED_TIME);
}

static const double ClockWrapSeconds = 4294967.296;  // 2^32 ms, the unsigned count's period

float CrankAngleAt(uint32_t t)
{
    int64_t p = (int64_t)t * 100;
    int64_t a;
    if (p <= INT_MAX) {
        // 0.6 degrees per millisecond through a single-precision product,
        // whose rounding past 2^24 is part of the established motion.
        a = (int64_t)((float)p * 0.006f);
    } else {
        // Past six hours the float product would step by whole degrees and
        // overflow; exact integers keep the crank at 100 turns per minute.
        a = p * 6 / 1000;
    }
    return (float)(a % 360);
}

void IdleHandler()
{
    AppState.CrankAngle = CrankAngleAt(ElapsedMilliseconds());
    glutPostRedisplay();
}

// Both rate windows open afresh now, so the next figures cover only time
// spent drawing. The information line keeps showing its last rate.
static void RestartFrameRates()
{
    uint32_t now = ElapsedMilliseconds();
    AppState.InfoTime = now / 1000.0;
    AppState.InfoFrames = 0;
    AppState.ReportTime = (int)now;
    AppState.ReportFrames = 0;
}

// GLUT calls a registered idle callback without pause, drawn or not: a
// window nobody can see would keep a core busy and count the hidden time
// as drawing time. So the idle callback goes while the window is hidden
// and comes back, with fresh rate windows, when it can be seen again. The
// crank takes its angle from the clock, so it is where it would have been.
void WindowStatusHandler(int state)
{
    bool visible = state != GLUT_HIDDEN && state != GLUT_FULLY_COVERED;
    if (visible == AppState.WindowVisible)
        return;
    AppState.WindowVisible = visible;
    if (!AppState.Animating)
        return;  // stopped, it already rests, and its figures are its own
    if (visible) {
        RestartFrameRates();
        glutIdleFunc(IdleHandler);
    } else {
        glutIdleFunc(nullptr);
    }
}

static void DrawReferenceBox()
{
    GLboolean lit = glIsEnabled(GL_LIGHTING);
    GLboolean tex = glIsEnabled(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    // Not restored: the wireframe style's 1.5 is back only when it is chosen again.
    glLineWidth(1.0f);
    if (FlatPartColours != nullptr)
        glColor3ubv(FlatPartColours[PartBoxLines]);
    else
        glColor3f(1.0f, 1.0f, 1.0f);

    for (const RuleBatch& rule : BoxRules) {
        int lines = (int)((rule.to - rule.from) * 2.0f) + 1;
        glBegin(GL_LINES);
        for (int j = 0; j < lines; j++) {
            float v = rule.from + 0.5f * (float)j;
            float first[3] = { rule.first[0], rule.first[1], rule.first[2] };
            float second[3] = { rule.second[0], rule.second[1], rule.second[2] };
            first[rule.axis] = v;
            second[rule.axis] = v;
            glVertex3fv(first);
            glVertex3fv(second);
        }
        glEnd();
    }

    if (FlatPartColours != nullptr)
        glColor3ubv(FlatPartColours[PartBoxWalls]);
    else
        glColor3f(0.4f, 0.4f, 0.6f);
    glBegin(GL_QUADS);
    for (const GLfloat* corner : BoxWalls)
        glVertex3fv(corner);
    glEnd();

    if (lit)
        glEnable(GL_LIGHTING);
    if (tex)
        glEnable(GL_TEXTURE_2D);
}

// Pushes the engine level and leaves it for the block pass.
static void DrawEnginePass(const Engine* eng)
{
    float angle = AppState.CrankAngle;

    glPushMatrix();
    glRotatef((float)(eng->BankAngle * 0.5), 0.0f, 0.0f, 1.0f);  // banks symmetric about the vertical
    glTranslatef(0.0f, 0.0f, CrankshaftLength(eng) * -0.5f);

    SetPartColour(CrankshaftColour, PartCrankshaft);
    glPushMatrix();
        glRotatef(angle, 0.0f, 0.0f, 1.0f);
        if (eng->CrankList != 0)
            glCallList(eng->CrankList);
        else
            DrawCrankshaft(eng);
    glPopMatrix();

    for (int i = 0; i < eng->Pistons; i++) {
        PistonPlacement p = PlacePiston(eng, i, angle);
        glPushMatrix();
            glTranslatef(0.0f, 0.0f, p.z);
            glRotatef(-eng->BankAngle * (float)p.b, 0.0f, 0.0f, 1.0f);

            SetPartColour(PistonColour, PartPiston);
            glPushMatrix();
                glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
                glTranslatef(0.0f, 0.0f, p.h);
                if (eng->PistonList != 0)
                    glCallList(eng->PistonList);
                else
                    DrawPiston(eng);
            glPopMatrix();

            SetPartColour(RodColour, PartRod);
            glPushMatrix();
                glTranslatef(p.x, p.y, 0.0f);
                glRotatef(p.phi, 0.0f, 0.0f, 1.0f);
                if (eng->RodList != 0)
                    glCallList(eng->RodList);
                else
                    DrawLink(eng->RodLength, eng->RodThickness, eng->CrankPinRadius, eng->WristPinRadius);
            glPopMatrix();
        glPopMatrix();
    }
}

static void DrawBlockPass(const Engine* eng)
{
    // Last and without depth writes, so the moving parts show through it.
    GLboolean blend = glIsEnabled(GL_BLEND) || FlatPartColours != nullptr;
    glDepthMask(GL_FALSE);
    if (!blend)
        glEnable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    SetPartColour(BlockColour, PartBlock);
    if (eng->BlockList != 0)
        glCallList(eng->BlockList);
    else
        DrawEngineBlock(eng);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    if (!blend)
        glDisable(GL_BLEND);
}

// Rate of the information line: a window that closes on the first frame a
// second or more after it opened.
static int UpdateInfoRate()
{
    double t = ElapsedMilliseconds() / 1000.0;
    AppState.InfoFrames = AppState.InfoFrames + 1;
    if (AppState.InfoTime < 0.0) {
        AppState.InfoTime = t;
        AppState.InfoFps = 0;
        return AppState.InfoFps;
    }
    double span = t - AppState.InfoTime;
    if (span < 0.0)
        span = span + ClockWrapSeconds;  // the unsigned count wrapped within the window
    if (span >= 1.0) {
        AppState.InfoFps = (int)(AppState.InfoFrames / span + 0.5);
        AppState.InfoTime = t;
        AppState.InfoFrames = 0;
    }
    return AppState.InfoFps;
}

void FormatInfoLine(char* text, int size, int fps)
{
    const Engine* eng = &Engines[AppState.EngineIndex];
    snprintf(text, (size_t)size, InfoLineFormat, eng->Name, fps,
             ModeTexts[AppState.UseDisplayLists ? ModeDisplayLists : ModeImmediate]);
}

static void DrawInfoLine(int fps)
{
    GLboolean lit = glIsEnabled(GL_LIGHTING);
    GLboolean tex = glIsEnabled(GL_TEXTURE_2D);
    char text[64];
    FormatInfoLine(text, (int)sizeof text, fps);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    // Before the raster position, which takes it.
    if (FlatPartColours != nullptr)
        glColor3ubv(FlatPartColours[PartInfo]);
    else
        glColor3f(1.0f, 1.0f, 1.0f);
    if (glad_glWindowPos2iARB != nullptr)
        glWindowPos2iARB(InfoX, InfoY);
    else
        PlaceRasterAt(InfoX, InfoY);
    for (const char* c = text; *c != '\0'; c++)
        glutBitmapCharacter(GLUT_BITMAP_8_BY_13, *c);
    if (lit)
        glEnable(GL_LIGHTING);
    if (tex)
        glEnable(GL_TEXTURE_2D);
}

static void ReportFrameRate()
{
    uint32_t now = ElapsedMilliseconds();
    AppState.ReportFrames = AppState.ReportFrames + 1;
    uint32_t span = now - (uint32_t)AppState.ReportTime;
    if (span >= 5000) {
        float seconds = (float)(span / 1000.0);
        float fps = (float)AppState.ReportFrames / seconds;
        printf("%d frames in %6.3f seconds = %6.3f FPS\n", AppState.ReportFrames, seconds, fps);
        fflush(stdout);
        AppState.ReportTime = (int)now;
        AppState.ReportFrames = 0;
    }
}

void DisplayHandler()
{
    const Engine* eng = &Engines[AppState.EngineIndex];
    float view[16];

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
        glTranslatef(0.0f, 0.0f, -AppState.ViewDistance);
        QuatToMatrix(view, AppState.ViewQuat);
        glMultMatrixf(view);
        glPushMatrix();
            glTranslatef(0.0f, -0.75f, 0.0f);
            if (AppState.ShowBox)
                DrawReferenceBox();
            DrawEnginePass(eng);
            if (AppState.ShowBlock)
                DrawBlockPass(eng);
            glPopMatrix();  // the engine level that DrawEnginePass pushed
        glPopMatrix();
    glPopMatrix();

    int fps = UpdateInfoRate();
    if (AppState.ShowInfo)
        DrawInfoLine(fps);
    ReportFrameRate();
    glutSwapBuffers();
}
