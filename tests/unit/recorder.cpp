// The recording GL (through glad's pointers), GLU and GLUT (as link-time
// stand-ins for libGLU and libglut). Only what the program calls is here.
#include "recorder.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include "app.h"
#include "engines.h"
#include "parts.h"
#include "trackball.h"


namespace rec {

State R;

Mat Identity()
{
    Mat m{};
    m[0] = m[5] = m[10] = m[15] = 1.0;
    return m;
}

// Matrices are stored by columns, as GL stores them: row r of column c is at c * 4 + r. The
// product applies b to a point first and a second. Translations by 1 and by 2 in x give entry 12
// as 1 * 2 + 1 * 1 = 3.
Mat Multiply(const Mat& a, const Mat& b)
{
    Mat r{};
    for (int c = 0; c < 4; c++)
        for (int row = 0; row < 4; row++) {
            double s = 0;
            for (int k = 0; k < 4; k++)
                s += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = s;
        }
    return r;
}

Mat Translation(double x, double y, double z)
{
    Mat m = Identity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

// The axis is normalised first, as glRotatef does, and an axis of length zero gives the identity
// instead of a division by zero. By 90 degrees about z, entry 1 is 1 and entry 4 is -1, so (1, 0,
// 0) goes to (0, 1, 0).
Mat Rotation(double degrees, double x, double y, double z)
{
    double len = sqrt(x * x + y * y + z * z);
    if (len == 0)
        return Identity();
    x /= len;
    y /= len;
    z /= len;
    double a = degrees * M_PI / 180.0, c = cos(a), s = sin(a), t = 1 - c;
    Mat m = Identity();
    m[0] = x * x * t + c;
    m[1] = y * x * t + z * s;
    m[2] = x * z * t - y * s;
    m[4] = x * y * t - z * s;
    m[5] = y * y * t + c;
    m[6] = y * z * t + x * s;
    m[8] = x * z * t + y * s;
    m[9] = y * z * t - x * s;
    m[10] = z * z * t + c;
    return m;
}

std::array<double, 3> Apply(const Mat& m, const std::array<double, 3>& p)
{
    std::array<double, 3> r;
    // The bottom row gives w, which is 1 for any chain of translations and rotations; the division
    // matters only for a matrix that changes w.
    double w = m[3] * p[0] + m[7] * p[1] + m[11] * p[2] + m[15];
    for (int i = 0; i < 3; i++)
        r[i] = (m[i] * p[0] + m[4 + i] * p[1] + m[8 + i] * p[2] + m[12 + i]) / w;
    return r;
}

std::array<double, 3> ApplyNormal(const Mat& m, const std::array<double, 3>& n)
{
    // inverse transpose of the upper 3x3, by cofactors
    double a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6], i = m[10];
    // The cofactors are not divided by the determinant: a positive one only scales the result, and
    // the normalisation below takes that out. A scale of 2 in x alone gives A = 1 and E = I = 2,
    // so the normal (1, 1, 0) leans to (1, 2, 0) before it is normalised.
    double A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    double D = -(b * i - c * h), E = a * i - c * g, F = -(a * h - b * g);
    double G = b * f - c * e, H = -(a * f - c * d), I = a * e - b * d;
    std::array<double, 3> r = { A * n[0] + B * n[1] + C * n[2], D * n[0] + E * n[1] + F * n[2],
                                G * n[0] + H * n[1] + I * n[2] };
    double len = sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    // A zero normal stays zero and does not become NaN.
    if (len > 0)
        for (double& x : r)
            x /= len;
    return r;
}

const Mat& Modelview()
{
    return R.modelview.back();
}

// A capability that was never set has no entry and counts as off. The lookup uses find because []
// would have to add an entry to a const map.
bool On(const std::map<GLenum, bool>& enabled, GLenum cap)
{
    auto it = enabled.find(cap);
    return it != enabled.end() && it->second;
}

// Entries that are present but false are left out, so a capability switched on and off again
// compares equal to one never touched.
std::set<GLenum> OnSet(const std::map<GLenum, bool>& enabled)
{
    std::set<GLenum> on;
    for (const auto& e : enabled)
        if (e.second)
            on.insert(e.first);
    return on;
}

// Drops only the recorded shapes. The call log, the text runs, the matrices and the rest of the GL
// state stay as they are.
void ClearGeometry()
{
    R.prims.clear();
    R.quadrics.clear();
}

// The stack that matrix calls act on, chosen when the call runs. Any mode other than projection or
// texture falls to the modelview stack.
static std::vector<Mat>& Stack()
{
    if (R.matrixMode == GL_PROJECTION)
        return R.projection;
    if (R.matrixMode == GL_TEXTURE)
        return R.texture;
    return R.modelview;
}

// Runs a call now, or stores it in the list being compiled.
static void Run(const char* name, std::function<void()> f)
{
    // The name is logged when the call is issued, even if it only goes into a list. Replay runs
    // the stored functions directly, so replaying a list logs glCallList but not the calls inside
    // it.
    R.log.push_back(name);
    if (R.compiling) {
        // Zero is no valid list name; the count lets a test see that the program compiled into it,
        // as it might after glGenLists failed.
        if (R.compilingName == 0)
            R.recordedIntoZero++;
        R.lists[R.compilingName].push_back(f);
        if (R.compilingMode == GL_COMPILE_AND_EXECUTE)
            f();
    } else {
        f();
    }
}

// For calls that take effect at once even while a list is being compiled, such as queries and the
// making of names, and for GLUT's set-up calls.
static void Now(const char* name)
{
    R.log.push_back(name);
}

static void PutVertex(double x, double y, double z)
{
    Vertex v;
    v.obj = { x, y, z };
    // The matrix and normal are those current when the vertex runs, so one list replayed under two
    // matrices records two different sets of eye positions.
    v.eye = Apply(Modelview(), v.obj);
    v.normal = R.normal;
    v.eyeNormal = ApplyNormal(Modelview(), R.normal);
    R.current.v.push_back(v);
}

static void SetRaster(double x, double y, double z, bool window)
{
    TextRun run{};
    if (window) {
        run.x = x;
        run.y = y;
        run.valid = true;
    } else {
        // The projection is worked out by hand here and not through Apply, because the clip test
        // needs w before the division.
        std::array<double, 3> eye = Apply(Modelview(), { x, y, z });
        Mat p = R.projection.back();
        double cx = p[0] * eye[0] + p[4] * eye[1] + p[8] * eye[2] + p[12];
        double cy = p[1] * eye[0] + p[5] * eye[1] + p[9] * eye[2] + p[13];
        double cz = p[2] * eye[0] + p[6] * eye[1] + p[10] * eye[2] + p[14];
        double cw = p[3] * eye[0] + p[7] * eye[1] + p[11] * eye[2] + p[15];
        // The position is valid only inside the clip volume, as GL has it; comparing with cw
        // avoids dividing by a w that may be zero.
        run.valid = cw > 0 && fabs(cx) <= cw && fabs(cy) <= cw && fabs(cz) <= cw;
        // Maps -1..1 onto the viewport. With x = 0 and a width of 800, a cx / cw of -1 gives 0, 0
        // gives 400 and 1 gives 800.
        run.x = R.viewport[0] + (cx / cw + 1) * R.viewport[2] / 2;
        run.y = R.viewport[1] + (cy / cw + 1) * R.viewport[3] / 2;
    }
    // GL fixes the raster colour when the position is set, so a later colour call does not change
    // the text drawn from it.
    run.colour = R.colour;
    run.lit = R.enabled[GL_LIGHTING];
    R.text.push_back(run);
}

// ---- GL ----

static void GLAPIENTRY RecBegin(GLenum mode)
{
    // The drawing state is copied at glBegin, so a material or colour changed before glEnd does
    // not show in the primitive. Normals are the exception: PutVertex takes one for each vertex.
    Run("glBegin", [=] {
        R.inBegin = true;
        R.current = Primitive{};
        R.current.mode = mode;
        R.current.modelview = Modelview();
        R.current.material = R.material;
        R.current.colour = R.colour;
        // True only under glCallList. A call run while its list is compiled with
        // GL_COMPILE_AND_EXECUTE counts as drawn directly.
        R.current.fromList = R.replaying > 0;
        R.current.enabled = R.enabled;
        R.current.depthMask = R.depthMask;
        R.current.lineWidth = R.lineWidth;
    });
}
static void GLAPIENTRY RecEnd()
{
    Run("glEnd", [] {
        R.inBegin = false;
        // A primitive reaches the record only here, so one that is never ended is not seen by the
        // tests.
        R.prims.push_back(R.current);
    });
}
static void GLAPIENTRY RecVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    Run("glVertex3f", [=] { PutVertex(x, y, z); });
}
static void GLAPIENTRY RecVertex3fv(const GLfloat* v)
{
    // The values are read before Run, since the caller's array may have changed or gone by the
    // time a list replays.
    float x = v[0], y = v[1], z = v[2];
    Run("glVertex3fv", [=] { PutVertex(x, y, z); });
}
static void GLAPIENTRY RecVertex2f(GLfloat x, GLfloat y)
{
    Run("glVertex2f", [=] { PutVertex(x, y, 0); });
}
static void GLAPIENTRY RecNormal3f(GLfloat x, GLfloat y, GLfloat z)
{
    Run("glNormal3f", [=] { R.normal = { x, y, z }; });
}
static void GLAPIENTRY RecPushMatrix()
{
    Run("glPushMatrix", [] {
        Stack().push_back(Stack().back());
        // Only the modelview depth is tracked, whichever stack was pushed; Reset starts the
        // maximum afresh.
        if (R.modelview.size() > R.maxModelviewDepth)
            R.maxModelviewDepth = R.modelview.size();
    });
}
static void GLAPIENTRY RecPopMatrix()
{
    Run("glPopMatrix", [] {
        // The last matrix is never removed, because Modelview and Stack rely on back() having an
        // element. The extra pop is logged in its place.
        if (Stack().size() > 1)
            Stack().pop_back();
        else
            R.log.push_back("stack underflow");
    });
}
// The new matrix goes on the right, so the transformation given last reaches the vertices first,
// as in GL.
static void MultCurrent(const Mat& m)
{
    Stack().back() = Multiply(Stack().back(), m);
}
static void GLAPIENTRY RecTranslatef(GLfloat x, GLfloat y, GLfloat z)
{
    Run("glTranslatef", [=] { MultCurrent(Translation(x, y, z)); });
}
static void GLAPIENTRY RecRotatef(GLfloat a, GLfloat x, GLfloat y, GLfloat z)
{
    Run("glRotatef", [=] { MultCurrent(Rotation(a, x, y, z)); });
}
static void GLAPIENTRY RecMultMatrixf(const GLfloat* m)
{
    Mat mm;
    for (int i = 0; i < 16; i++)
        mm[i] = m[i];
    Run("glMultMatrixf", [=] { MultCurrent(mm); });
}
static void GLAPIENTRY RecLoadIdentity()
{
    Run("glLoadIdentity", [] { Stack().back() = Identity(); });
}
static void GLAPIENTRY RecMatrixMode(GLenum mode)
{
    Run("glMatrixMode", [=] { R.matrixMode = mode; });
}
static void GLAPIENTRY RecFrustum(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f)
{
    Run("glFrustum", [=] {
        // Entries not set stay zero, entry 15 among them, and -1 in entry 11 makes w the distance
        // in front of the eye. With n = 1 and f = 3, entries 10 and 14 are -2 and -3: z = -1 gives
        // -1 / 1 = -1, and z = -3 gives 3 / 3 = 1.
        Mat m{};
        m[0] = 2 * n / (r - l);
        m[5] = 2 * n / (t - b);
        m[8] = (r + l) / (r - l);
        m[9] = (t + b) / (t - b);
        m[10] = -(f + n) / (f - n);
        m[11] = -1;
        m[14] = -2 * f * n / (f - n);
        MultCurrent(m);
    });
}
static void GLAPIENTRY RecViewport(GLint x, GLint y, GLsizei w, GLsizei h)
{
    Run("glViewport", [=] { R.viewport = { x, y, w, h }; });
}
static void GLAPIENTRY RecEnable(GLenum cap)
{
    Run("glEnable", [=] { R.enabled[cap] = true; });
}
static void GLAPIENTRY RecDisable(GLenum cap)
{
    Run("glDisable", [=] { R.enabled[cap] = false; });
}
static GLboolean GLAPIENTRY RecIsEnabled(GLenum cap)
{
    // Answers from the state as it is now; a glEnable that was only compiled into a list does not
    // show until that list is called.
    Now("glIsEnabled");
    return R.enabled[cap] ? GL_TRUE : GL_FALSE;
}
static void GLAPIENTRY RecMaterialfv(GLenum face, GLenum pname, const GLfloat* p)
{
    std::array<float, 4> v = { p[0], p[1], p[2], p[3] };
    if (pname == GL_SHININESS)
        v = { p[0], 0, 0, 0 };
    Run("glMaterialfv", [=] {
        // A value for another face is still stored, with a mark in the log for a test to find.
        // RecMaterialf differs: it drops such a value.
        if (face != GL_FRONT)
            R.log.push_back("material not front");
        if (pname == GL_AMBIENT_AND_DIFFUSE)
            R.material = v;
        else if (pname == GL_SPECULAR)
            R.specular = v;
        else if (pname == GL_SHININESS)
            R.shininess = v[0];
    });
}
static void GLAPIENTRY RecMaterialf(GLenum face, GLenum pname, GLfloat p)
{
    Run("glMaterialf", [=] {
        if (face == GL_FRONT && pname == GL_SHININESS)
            R.shininess = p;
    });
}
static void GLAPIENTRY RecColor4fv(const GLfloat* c)
{
    std::array<float, 4> v = { c[0], c[1], c[2], c[3] };
    Run("glColor4fv", [=] { R.colour = v; });
}
static void GLAPIENTRY RecColor3f(GLfloat r, GLfloat g, GLfloat b)
{
    Run("glColor3f", [=] { R.colour = { r, g, b, 1.0f }; });
}
static void GLAPIENTRY RecLightfv(GLenum light, GLenum pname, const GLfloat* p)
{
    std::array<float, 4> v = { p[0], p[1], p[2], p[3] };
    Run("glLightfv", [=] {
        // Only the diffuse colour of light 0 is kept; other lights and properties leave just the
        // call's name in the log.
        if (light == GL_LIGHT0 && pname == GL_DIFFUSE)
            R.light0Diffuse = v;
    });
}
static void GLAPIENTRY RecLightModelfv(GLenum pname, const GLfloat* p)
{
    std::array<float, 4> v = { p[0], p[1], p[2], p[3] };
    Run("glLightModelfv", [=] {
        if (pname == GL_LIGHT_MODEL_AMBIENT)
            R.lightModelAmbient = v;
    });
}
static void GLAPIENTRY RecClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    Run("glClearColor", [=] { R.clearColour = { r, g, b, a }; });
}
static void GLAPIENTRY RecClear(GLbitfield)
{
    Run("glClear", [] { R.clears++; });
}
static void GLAPIENTRY RecBlendFunc(GLenum s, GLenum d)
{
    Run("glBlendFunc", [=] {
        R.blendSrc = s;
        R.blendDst = d;
    });
}
static void GLAPIENTRY RecDepthMask(GLboolean f)
{
    Run("glDepthMask", [=] { R.depthMask = f != GL_FALSE; });
}
static void GLAPIENTRY RecLineWidth(GLfloat w)
{
    Run("glLineWidth", [=] { R.lineWidth = w; });
}
static void GLAPIENTRY RecPolygonMode(GLenum face, GLenum mode)
{
    Run("glPolygonMode", [=] {
        if (face == GL_FRONT || face == GL_FRONT_AND_BACK)
            R.polygonModeFront = mode;
        if (face == GL_BACK || face == GL_FRONT_AND_BACK)
            R.polygonModeBack = mode;
    });
}
static void GLAPIENTRY RecCallList(GLuint list)
{
    Run("glCallList", [=] {
        R.listCalls++;
        auto it = R.lists.find(list);
        // Calling a list that does not exist does nothing, as in GL, but it has already been
        // counted in listCalls.
        if (it == R.lists.end())
            return;
        // A copy, so the loop can finish whatever happens to the entry in R.lists meanwhile.
        std::vector<std::function<void()>> calls = it->second;
        // A counter and not a flag: when a nested list ends, the calls left in the outer one still
        // count as replayed.
        R.replaying++;
        for (auto& call : calls)
            call();
        R.replaying--;
    });
}
static GLuint GLAPIENTRY RecGenLists(GLsizei range)
{
    Now("glGenLists");
    // Lets a test make list creation fail. At 2, two calls succeed and the third returns 0; a
    // negative value never runs out.
    if (R.listsBeforeFailure == 0)
        return 0;
    if (R.listsBeforeFailure > 0)
        R.listsBeforeFailure--;
    GLuint first = R.nextList;
    R.nextList += (GLuint)range;
    for (GLsizei i = 0; i < range; i++)
        R.lists[first + (GLuint)i];  // a name given is a (still empty) list
    return first;
}
static void GLAPIENTRY RecNewList(GLuint list, GLenum mode)
{
    // The old contents go at once, and calls are stored under this name until glEndList. Zero is
    // accepted here so that Run can count what is recorded into it.
    Now("glNewList");
    R.compiling = true;
    R.compilingName = list;
    R.compilingMode = mode;
    R.lists[list].clear();
}
static void GLAPIENTRY RecEndList()
{
    Now("glEndList");
    R.compiling = false;
}
static void GLAPIENTRY RecDeleteLists(GLuint list, GLsizei range)
{
    Now("glDeleteLists");
    for (GLsizei i = 0; i < range; i++)
        R.lists.erase(list + (GLuint)i);
}
static GLboolean GLAPIENTRY RecIsList(GLuint list)
{
    Now("glIsList");
    return R.lists.count(list) ? GL_TRUE : GL_FALSE;
}
static void GLAPIENTRY RecGenTextures(GLsizei n, GLuint* names)
{
    Now("glGenTextures");
    for (GLsizei i = 0; i < n; i++) {
        names[i] = R.nextTexture++;
        R.textures.insert(names[i]);
    }
}
static void GLAPIENTRY RecBindTexture(GLenum, GLuint name)
{
    Run("glBindTexture", [=] { R.boundTexture = name; });
}
static void GLAPIENTRY RecTexParameteri(GLenum, GLenum pname, GLint value)
{
    // The parameters are kept in one table for all targets and textures, so the last value set
    // wins whichever texture was bound.
    Run("glTexParameteri", [=] { R.texParams[pname] = value; });
}
static void GLAPIENTRY RecTexGeni(GLenum coord, GLenum pname, GLint value)
{
    Run("glTexGeni", [=] {
        if (pname == GL_TEXTURE_GEN_MODE)
            R.texGenMode[coord] = value;
    });
}
static const GLubyte* GLAPIENTRY RecGetString(GLenum name)
{
    Now("glGetString");
    // Without a current context GL gives null for any name, and so does this.
    if (R.noContext)
        return nullptr;
    if (name == GL_VERSION)
        return (const GLubyte*)R.version.c_str();
    if (name == GL_EXTENSIONS)
        return (const GLubyte*)R.extensions.c_str();
    if (name == GL_RENDERER)
        return (const GLubyte*)"recorder";
    return (const GLubyte*)"";
}
static void GLAPIENTRY RecWindowPos2i(GLint x, GLint y)
{
    // Both names of the call in Entries lead here, so the log shows glWindowPos2i even when the
    // program calls the ARB one.
    Run("glWindowPos2i", [=] { SetRaster(x, y, 0, true); });
}
static void GLAPIENTRY RecRasterPos2f(GLfloat x, GLfloat y)
{
    Run("glRasterPos2f", [=] { SetRaster(x, y, 0, false); });
}
static void GLAPIENTRY RecGetIntegerv(GLenum, GLint* v)
{
    Now("glGetIntegerv");
    *v = 0;
}

struct Entry {
    const char* name;
    GLADapiproc proc;
};
#define ENTRY(glname, fn) { glname, (GLADapiproc)fn }
static const Entry Entries[] = {
    ENTRY("glBegin", RecBegin),
    ENTRY("glEnd", RecEnd),
    ENTRY("glVertex3f", RecVertex3f),
    ENTRY("glVertex3fv", RecVertex3fv),
    ENTRY("glVertex2f", RecVertex2f),
    ENTRY("glNormal3f", RecNormal3f),
    ENTRY("glPushMatrix", RecPushMatrix),
    ENTRY("glPopMatrix", RecPopMatrix),
    ENTRY("glTranslatef", RecTranslatef),
    ENTRY("glRotatef", RecRotatef),
    ENTRY("glMultMatrixf", RecMultMatrixf),
    ENTRY("glLoadIdentity", RecLoadIdentity),
    ENTRY("glMatrixMode", RecMatrixMode),
    ENTRY("glFrustum", RecFrustum),
    ENTRY("glViewport", RecViewport),
    ENTRY("glEnable", RecEnable),
    ENTRY("glDisable", RecDisable),
    ENTRY("glIsEnabled", RecIsEnabled),
    ENTRY("glMaterialfv", RecMaterialfv),
    ENTRY("glMaterialf", RecMaterialf),
    ENTRY("glColor4fv", RecColor4fv),
    ENTRY("glColor3f", RecColor3f),
    ENTRY("glLightfv", RecLightfv),
    ENTRY("glLightModelfv", RecLightModelfv),
    ENTRY("glClearColor", RecClearColor),
    ENTRY("glClear", RecClear),
    ENTRY("glBlendFunc", RecBlendFunc),
    ENTRY("glDepthMask", RecDepthMask),
    ENTRY("glLineWidth", RecLineWidth),
    ENTRY("glPolygonMode", RecPolygonMode),
    ENTRY("glCallList", RecCallList),
    ENTRY("glGenLists", RecGenLists),
    ENTRY("glNewList", RecNewList),
    ENTRY("glEndList", RecEndList),
    ENTRY("glDeleteLists", RecDeleteLists),
    ENTRY("glIsList", RecIsList),
    ENTRY("glGenTextures", RecGenTextures),
    ENTRY("glBindTexture", RecBindTexture),
    ENTRY("glTexParameteri", RecTexParameteri),
    ENTRY("glTexGeni", RecTexGeni),
    ENTRY("glGetString", RecGetString),
    ENTRY("glGetIntegerv", RecGetIntegerv),
    ENTRY("glWindowPos2iARB", RecWindowPos2i),
    ENTRY("glWindowPos2i", RecWindowPos2i),
    ENTRY("glRasterPos2f", RecRasterPos2f),
};

// A GL entry point the program loads but the recorder lacks gets a stand-in
// that fails the test by the call's name, where a null pointer would end
// the whole tier at the call with no word. Each name keeps its slot across
// the many loads of a run; the stand-in returns 0 (of an integer or pointer
// result) so the test goes on to report. The slots outnumber the names
// glad looks up.
static const int MissingSlots = 512;
static std::string MissingNames[MissingSlots];
static int MissingCount = 0;

static intptr_t MissingCall(int slot)
{
    // ADD_FAILURE does not end the test, so the name also reaches the log and the caller goes on
    // with a 0.
    ADD_FAILURE() << "The program called " << MissingNames[slot]
                  << ", which the recording layer does not have: add it to Entries in recorder.cpp";
    R.log.push_back(MissingNames[slot]);
    return 0;
}

// A plain function pointer cannot carry a name, so each slot number gets a function of its own
// that passes the number on.
template <int Slot>
static intptr_t GLAPIENTRY Missing()
{
    return MissingCall(Slot);
}

template <int... Slot>
static std::array<GLADapiproc, sizeof...(Slot)> MissingProcs(std::integer_sequence<int, Slot...>)
{
    return { { (GLADapiproc)&Missing<Slot>... } };
}

static GLADapiproc MissingProc(const char* name)
{
    static const std::array<GLADapiproc, MissingSlots> procs =
        MissingProcs(std::make_integer_sequence<int, MissingSlots>());
    for (int i = 0; i < MissingCount; i++)
        if (MissingNames[i] == name)
            return procs[i];
    // With every slot taken the name gets a null pointer, so MissingSlots has to grow if glad ever
    // looks up more names than that.
    if (MissingCount == MissingSlots)
        return nullptr;
    MissingNames[MissingCount] = name;
    return procs[MissingCount++];
}

static GLADapiproc Lookup(const char* name)
{
    for (const Entry& e : Entries)
        if (strcmp(e.name, name) == 0)
            return e.proc;
    return MissingProc(name);
}

void LoadPointers()
{
    // glad takes its pointers once, through glutGetProcAddress, so a change to R.procAnswers has
    // no effect on them until the next load.
    gladLoadGL((GLADloadfunc)glutGetProcAddress);
}

void Reset()
{
    // The order matters: glad asks for the version while it loads, so R must be fresh by then, and
    // the log is cleared afterwards to drop the calls glad made.
    R = State();
    LoadPointers();
    R.log.clear();
    AppState = AppStateRecord();
    // The lists these names stood for went with the old R, so the names must go too.
    for (Engine& e : Engines)
        e.CrankList = e.RodList = e.PistonList = e.BlockList = 0;
    TrackballRenormCount = 0;
    // One static record, set back to its defaults each time, so Q points at a quadric even in a
    // test that never calls gluNewQuadric.
    static GLUquadric quadric;
    quadric = GLUquadric();
    Q = &quadric;
}

}  // namespace rec

using namespace rec;

// ---- GLU ----

// The program keeps its quadric for the whole run; the tests start it many
// times, so the recorder owns every quadric it hands out.
static std::vector<std::unique_ptr<GLUquadric>> Quadrics;

GLUquadric* gluNewQuadric()
{
    Now("gluNewQuadric");
    R.quadricsMade++;
    // Each quadric is allocated by itself, so its address holds while the vector grows.
    Quadrics.emplace_back(new GLUquadric());
    return Quadrics.back().get();
}
void gluQuadricNormals(GLUquadric* q, GLenum normal)
{
    Now("gluQuadricNormals");
    q->normals = normal;
}
void gluQuadricOrientation(GLUquadric* q, GLenum orientation)
{
    Now("gluQuadricOrientation");
    q->orientation = orientation;
}
static void PutQuadric(QuadricCall::Kind kind, GLUquadric* q, double a, double b, double c, int slices, int stacks)
{
    // Orientation and normals belong to the quadric, not to GL, so they are read now and fixed
    // into a list. The matrix, material and colour inside the function are read when it runs.
    GLenum orientation = q->orientation, normals = q->normals;
    Run(kind == QuadricCall::Cylinder ? "gluCylinder" : "gluDisk", [=] {
        QuadricCall call{ kind, a, b, c, slices, stacks, orientation, normals, Modelview(), R.material, R.colour,
                          R.replaying > 0, R.enabled, R.depthMask };
        R.quadrics.push_back(call);
    });
}
void gluCylinder(GLUquadric* q, GLdouble base, GLdouble top, GLdouble height, GLint slices, GLint stacks)
{
    PutQuadric(QuadricCall::Cylinder, q, base, top, height, slices, stacks);
}
void gluDisk(GLUquadric* q, GLdouble inner, GLdouble outer, GLint slices, GLint loops)
{
    // A disk has no height, so c is 0, and its loops are kept in the place of a cylinder's stacks.
    PutQuadric(QuadricCall::Disk, q, inner, outer, 0, slices, loops);
}
GLint gluBuild2DMipmaps(GLenum target, GLint internalFormat, GLsizei width, GLsizei height, GLenum format,
                        GLenum type, const void*)
{
    // The pixels are not looked at; the tests tell pictures apart by the recorded sizes, with the
    // width at index 2. Zero is GLU's answer for success.
    Now("gluBuild2DMipmaps");
    R.mipmapBuilds++;
    R.mipmapArgs = { (int)target, internalFormat, width, height, (int)format, (int)type };
    return 0;
}

// ---- GLUT ----

void* glutBitmap8By13 = &glutBitmap8By13;

void glutInitWindowSize(int width, int height)
{
    Now("glutInitWindowSize");
    R.initWidth = width;
    R.initHeight = height;
}
void glutInit(int*, char**)
{
    Now("glutInit");
}
void glutInitDisplayMode(unsigned int mode)
{
    Now("glutInitDisplayMode");
    R.displayMode = mode;
}
int glutCreateWindow(const char* title)
{
    Now("glutCreateWindow");
    R.title = title;
    return R.windowId;
}
void glutDestroyWindow(int window)
{
    Now("glutDestroyWindow");
    R.destroyedWindow = window;
    // Said at once: the exit that follows it ends the process, and with it
    // every record a death test's parent could have read.
    fprintf(stderr, "glutDestroyWindow(%d)\n", window);
}
GLUTproc glutGetProcAddress(const char* name)
{
    auto answer = R.procAnswers.find(name);
    // The test's answer is passed on untouched, even 0 or a value that is no address, so the
    // program's own check of it is what gets tested.
    if (answer != R.procAnswers.end())
        return (GLUTproc)answer->second;
    return (GLUTproc)Lookup(name);
}
void glutReshapeFunc(void (*f)(int, int))
{
    Now("glutReshapeFunc");
    R.reshape = f;
}
void glutDisplayFunc(void (*f)())
{
    Now("glutDisplayFunc");
    R.display = f;
}
void glutIdleFunc(void (*f)())
{
    Now("glutIdleFunc");
    R.idle = f;
    // A null function takes the idle handler away, so only real registrations are counted.
    if (f != nullptr)
        R.idleRegistrations++;
}
void glutWindowStatusFunc(void (*f)(int))
{
    Now("glutWindowStatusFunc");
    R.windowStatus = f;
}
void glutKeyboardFunc(void (*f)(unsigned char, int, int))
{
    Now("glutKeyboardFunc");
    R.keyboard = f;
}
void glutMouseFunc(void (*f)(int, int, int, int))
{
    Now("glutMouseFunc");
    R.mouse = f;
}
void glutMotionFunc(void (*f)(int, int))
{
    Now("glutMotionFunc");
    R.motion = f;
}
int glutCreateMenu(void (*f)(int))
{
    Now("glutCreateMenu");
    R.menu = f;
    return 1;
}
void glutAddMenuEntry(const char* label, int value)
{
    Now("glutAddMenuEntry");
    R.menuEntries.push_back({ label, value });
}
void glutAttachMenu(int button)
{
    Now("glutAttachMenu");
    R.menuButton = button;
}
int glutGet(GLenum query)
{
    // The clock stands still until a test sets R.elapsed, which makes timings repeatable.
    if (query == GLUT_ELAPSED_TIME)
        return R.elapsed;
    return 0;
}
void glutPostRedisplay()
{
    // Counted but not logged, so redisplay requests do not appear among the calls a test looks for
    // in R.log.
    R.redisplays++;
}
void glutSwapBuffers()
{
    Now("glutSwapBuffers");
    R.swaps++;
}
void glutMainLoop()
{
    Now("glutMainLoop");
    // Returns at once, where GLUT's own loop would keep control, so a test can go on to call the
    // handlers itself.
    R.mainLoop = true;
}
void glutBitmapCharacter(void* font, int c)
{
    Run("glutBitmapCharacter", [=] {
        // Characters join the run begun by the latest raster position. With none set yet, a
        // default run is added so that back() has something to refer to.
        if (R.text.empty())
            R.text.push_back(TextRun{});
        R.text.back().font = font;
        R.text.back().text.push_back((char)c);
    });
}
