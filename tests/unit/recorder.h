// A recording GL, GLU and GLUT for the unit tier. It models the state the
// program relies on (matrix stacks, enables, colours, materials, display
// lists, the raster position, GLUT callbacks and time) instead of logging
// calls only, so tests assert what would be drawn: the modelview in force
// for each primitive, emitted vertices and normals, the text and its place.
// Compiled display lists store the calls and replay them on glCallList.
#ifndef TAVOLIN_RECORDER_H
#define TAVOLIN_RECORDER_H

#include "glinc.h"

#include <stddef.h>
#include <stdint.h>

#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The recording quadric: just the settings its surfaces are drawn with.
class GLUquadric {
public:
    GLenum normals = GLU_SMOOTH;
    GLenum orientation = GLU_OUTSIDE;
};

namespace rec {

typedef std::array<double, 16> Mat;  // column-major, as GL stores it
Mat Identity();
Mat Multiply(const Mat& a, const Mat& b);
Mat Translation(double x, double y, double z);
Mat Rotation(double degrees, double x, double y, double z);
std::array<double, 3> Apply(const Mat& m, const std::array<double, 3>& p);       // point
std::array<double, 3> ApplyNormal(const Mat& m, const std::array<double, 3>& n);  // inverse transpose, unit

struct Vertex {
    std::array<double, 3> obj;     // as given
    std::array<double, 3> eye;     // modelview applied
    std::array<double, 3> normal;  // current normal as given
    std::array<double, 3> eyeNormal;
};

struct Primitive {
    GLenum mode;
    std::vector<Vertex> v;
    Mat modelview;
    std::array<float, 4> material;  // front ambient-and-diffuse
    std::array<float, 4> colour;
    bool fromList;  // replayed by glCallList
    std::map<GLenum, bool> enabled;  // at glBegin
    bool depthMask;
    float lineWidth;
};

struct QuadricCall {
    enum Kind { Cylinder, Disk } kind;
    double a, b, c;  // cylinder: base, top, height; disk: inner, outer, 0
    int slices, stacks;
    GLenum orientation;
    GLenum normals;
    Mat modelview;
    std::array<float, 4> material;
    std::array<float, 4> colour;
    bool fromList;
    std::map<GLenum, bool> enabled;
    bool depthMask;
};

struct TextRun {
    double x, y;  // window position of the raster when the run began
    bool valid;
    std::array<float, 4> colour;  // raster colour
    bool lit;  // lighting was on when the raster position was set
    std::string text;
    void* font;
};

struct State {
    // call names in the order they arrived (compiled calls too, once)
    std::vector<std::string> log;

    std::map<GLenum, bool> enabled;
    GLenum matrixMode = GL_MODELVIEW;
    std::vector<Mat> modelview{ Identity() }, projection{ Identity() }, texture{ Identity() };
    size_t maxModelviewDepth = 1;
    std::array<float, 4> colour{ { 1, 1, 1, 1 } };
    std::array<double, 3> normal{ { 0, 0, 1 } };
    std::array<float, 4> material{ { 0.2f, 0.2f, 0.2f, 1.0f } };
    std::array<float, 4> specular{ { 0, 0, 0, 1 } };
    float shininess = 0;
    std::array<float, 4> light0Diffuse{ { 1, 1, 1, 1 } };
    std::array<float, 4> lightModelAmbient{ { 0.2f, 0.2f, 0.2f, 1.0f } };
    std::array<float, 4> clearColour{ { 0, 0, 0, 0 } };
    float lineWidth = 1.0f;
    GLenum polygonModeFront = GL_FILL, polygonModeBack = GL_FILL;
    GLenum blendSrc = GL_ONE, blendDst = GL_ZERO;
    bool depthMask = true;
    std::array<int, 4> viewport{ { 0, 0, 0, 0 } };
    int clears = 0;

    // geometry
    bool inBegin = false;
    Primitive current{};
    std::vector<Primitive> prims;
    std::vector<QuadricCall> quadrics;
    int replaying = 0;

    // raster and text
    std::vector<TextRun> text;

    // display lists
    std::map<GLuint, std::vector<std::function<void()>>> lists;
    GLuint nextList = 1;
    int listsBeforeFailure = -1;  // glGenLists gives 0 once this many names are out
    bool compiling = false;
    GLuint compilingName = 0;
    GLenum compilingMode = 0;
    int listCalls = 0;
    int recordedIntoZero = 0;

    // textures
    std::set<GLuint> textures;
    GLuint nextTexture = 1;
    GLuint boundTexture = 0;
    std::map<GLenum, GLint> texParams;
    std::map<GLenum, GLint> texGenMode;
    int mipmapBuilds = 0;
    std::vector<int> mipmapArgs;  // target, internal, width, height, format, type of the last build

    // the driver as glGetString describes it
    std::string version = "2.1 Recording";
    std::string extensions = "GL_ARB_window_pos";
    bool noContext = false;  // glGetString gives null: the loader fails

    // quadrics
    int quadricsMade = 0;

    // GLUT
    int elapsed = 0;
    int initWidth = 0, initHeight = 0;
    unsigned displayMode = 0;
    std::string title;
    int windowId = 7;
    int destroyedWindow = 0;
    int redisplays = 0;
    int swaps = 0;
    bool mainLoop = false;
    void (*reshape)(int, int) = nullptr;
    void (*display)() = nullptr;
    void (*idle)() = nullptr;
    void (*windowStatus)(int) = nullptr;
    void (*keyboard)(unsigned char, int, int) = nullptr;
    void (*mouse)(int, int, int, int) = nullptr;
    void (*motion)(int, int) = nullptr;
    void (*menu)(int) = nullptr;
    std::vector<std::pair<std::string, int>> menuEntries;
    int menuButton = -1;
    int idleRegistrations = 0;
    // What glutGetProcAddress answers for a name instead of its recorder
    // or none, as a driver's loader may (1, 2, 3 or -1 for a function it
    // lacks, on Windows).
    std::map<std::string, intptr_t> procAnswers;
};

extern State R;

// Fresh state, glad's pointers aimed at the recorders (through the fake
// glutGetProcAddress, as the program loads them), and the program's own
// state back to its static defaults.
void Reset();
// Points glad at the recorders without touching the recorder state.
void LoadPointers();

// Primitives and quadrics emitted since the last call, then forgets them.
void ClearGeometry();

const Mat& Modelview();

// Whether a capability is on in a snapshot (absent means never enabled).
bool On(const std::map<GLenum, bool>& enabled, GLenum cap);
// The capabilities that are on.
std::set<GLenum> OnSet(const std::map<GLenum, bool>& enabled);

}  // namespace rec

#endif
