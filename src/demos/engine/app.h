// The program-wide state and the GLUT callbacks of the demo. Handlers only
// change state and ask for a redisplay; DisplayHandler alone draws.
#ifndef TAVOLIN_APP_H
#define TAVOLIN_APP_H

#include <stdint.h>

#include "glinc.h"
#include "trackball.h"

// The rendering styles, the values of AppState.RenderStyle in the order
// NextRenderStyle steps through them.
enum RenderStyleKind { StyleShaded, StyleWireframe, StyleReflectionMapped, RenderStyleCount };

// What each style turns on over the common base that NextRenderStyle
// returns to first (unlit, untextured, filled, unblended, ambient 0.2).
struct RenderStyleRecord {
    bool Lit;  // lighting
    bool ReflectionMapped;  // the texture, sphere-mapped, and an ambient of 0.4
    bool Wireframe;  // polygons as smooth, blended lines 1.5 wide, coloured by the current colour
};
extern const RenderStyleRecord RenderStyles[RenderStyleCount];

// The drawing modes, and the words the information line names each by.
enum DrawingMode { ModeImmediate, ModeDisplayLists, ModeCount };
extern const char* const ModeTexts[ModeCount];

// The information line: the engine's name, the rate and the mode's words.
extern const char InfoLineFormat[];

struct AppStateRecord {
    int WindowWidth = 800;
    int WindowHeight = 500;
    int WindowId = 0;
    int RenderStyle = StyleShaded;  // a RenderStyleKind
    bool Animating = true;  // the idle handler is registered while this and WindowVisible are set
    bool WindowVisible = true;  // false while GLUT reports the window hidden or fully covered
    bool UseDisplayLists = false;
    bool ShowBox = false;
    bool ShowInfo = true;
    bool ShowBlock = false;
    Quaternion ViewQuat = { -0.194143f, 0.507848f, 0.115245f, 0.831335f };
    float ViewDistance = 12.0f;
    bool DragRotate = false;
    bool DragZoom = false;
    // Window pixels, y down: the pointer at the last drag event, where the
    // next motion's step starts. A press sets them; each motion of a
    // rotation moves them on, since it turns the view by the step since
    // the one before; a zoom's motions leave them at the press, its
    // distance counting from there. The start named is the step's, not
    // the drag's.
    int DragStartX = 0;
    int DragStartY = 0;
    float DragStartDistance = 0.0f;
    int EngineIndex = 0;
    float CrankAngle = 0.0f;  // degrees, not wrapped
    GLuint TextureId = 0;
    double InfoTime = -1.0;  // seconds; negative: no window opened yet
    int InfoFrames = 0;
    int InfoFps = 0;
    int ReportTime = 0;  // milliseconds
    int ReportFrames = 0;
};

extern AppStateRecord AppState;

// Where the information line's raster position goes, in window pixels from
// the bottom-left corner.
extern const int InfoX, InfoY;

// The parts a frame is made of, for a program that draws each of them in a
// flat colour of its own to tell them apart (the validation's part maps).
enum FramePart {
    PartBackground, PartCrankshaft, PartPiston, PartRod, PartBlock, PartBoxLines, PartBoxWalls, PartInfo,
    FramePartCount
};

// The one switch the demo carries, for the frame harness's part maps (the
// seventh hook of docs/architecture.md); null in the demo. Set, the
// display gives each part its colour from here in place of its material
// and colour, and the block pass leaves blending alone; the caller turns
// lighting, texturing and blending off around it.
extern const GLubyte (*FlatPartColours)[3];

// The reflection image's first place, the one the error line names.
extern const char* const ReflectionImagePath;

// Where the reflection image is looked for, in this order: the path above;
// the data directory of the prefix the demo was installed to (on Windows
// the executable's own folder), found from the executable's own directory
// (null: unknown, then the prefix it was configured for), so a tree
// installed to another prefix or packaged under /usr finds its own image;
// the current directory. A place that
// repeats an earlier one is left out.
static const int MaxImagePlaces = 3;
struct ImagePlaces {
    int Count;
    char Paths[MaxImagePlaces][4096];
};
void ListReflectionImagePlaces(const char* executable, ImagePlaces* places);

// Builds the texture from the first place that holds a file, and only from
// that one (a broken file does not hand over to the next place). The index
// of that place, or -1 after the places tried are named on stderr.
int LoadFirstImage(const ImagePlaces* places);

// Everything before glutMainLoop: window, loader, callbacks, menu, quadric,
// texture, fixed GL state and the defaults of AppState.
void StartUp(int* argc, char** argv);

void ReshapeHandler(int width, int height);
void IdleHandler();
void WindowStatusHandler(int state);
void DisplayHandler();

// Crank angle at an elapsed time (milliseconds, GLUT's count read unsigned).
float CrankAngleAt(uint32_t elapsed);

// The 41-character-at-most information line for the current state.
void FormatInfoLine(char* text, int size, int fps);

// Commands and pointer input.
struct Command {
    const char* Label;  // null: key only
    int Key;
    void (*Action)();
};
extern const Command CommandTable[];

void CreateCommandMenu();
void KeyboardHandler(unsigned char key, int x, int y);
void MenuHandler(int value);
void MouseHandler(int button, int state, int x, int y);
void MotionHandler(int x, int y);

void ToggleAnimation();
void NextEngine();
void ToggleBlock();
void ToggleInfo();
void ToggleBox();
void ExitProgram();
void StepCrankAngle();

// Rendering styles, the reflection texture and the display lists.
void InitReflectionTexture();
void NextRenderStyle();
void ToggleDisplayLists();

#endif
