// GL 1.1's state calls: errors, enables, lighting, the rasterization and
// fragment state, the attribute stack, the queries, glBegin and glEnd,
// and the lookup that hands every entry point out. GL's defaults are set
// in one place, ResetState.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "draw.h"
#include "internal.h"
#include "lists.h"

// The ES functions, filled in by LoadCalls. They are null until FixedGLStart has run, and the
// entry points call through them without a test.
EsCalls Es;
// The layer's single copy of GL's state. The setters write it, the queries read it, and ApplyAll
// sends the parts ES knows across. There is one for the whole program, not one a context or
// thread.
FixedGLState State;

// The first error stays until GetError collects it; later ones are dropped, as GL describes for a
// single error flag.
void SetError(GLenum error)
{
    if (State.Error == GL_NO_ERROR)
        State.Error = error;
}

bool Enabled(int capability)
{
    // Capabilities are bit numbers in one 64-bit mask, so CapCount must not pass 64.
    return (State.Enable.Enabled >> capability) & 1;
}

// A call GL 1.1 refuses between glBegin and glEnd: the error, and true.
static bool InsidePrimitive()
{
    // A mode of 0 is GL_POINTS, so the test is for a negative value and not for zero.
    if (State.Primitive < 0)
        return false;
    SetError(GL_INVALID_OPERATION);
    return true;
}

// A change of state: what immediate mode gathered is drawn under the old.
static void Changing()
{
    // The order matters for the callers too: they must call Changing before they write State or
    // call ES, or the gathered vertices would be drawn under the new state. The serial goes up
    // with each change so that a user of the state can tell that it moved.
    FlushBatch();
    State.Serial++;
}

// ---------------------------------------------------------------------------
// Defaults and the ES state they stand for

static void Set4(float* to, float a, float b, float c, float d)
{
    to[0] = a;
    to[1] = b;
    to[2] = c;
    to[3] = d;
}

static void ApplyAll()
{
    // Sends the whole of the ES-side state again without asking what differs. FixedGLStart uses it
    // to bring a fresh context in line with ResetState, and DoPopAttrib to bring ES in line with
    // what it restored. State without a call here, such as the line width or the lighting, lives
    // in State alone.
    for (int c = 0; c < CapCount; c++)
        ApplyCapability(c);
    Es.BlendFunc(State.BlendSrc, State.BlendDst);
    Es.DepthFunc(State.DepthFunc);
    Es.DepthMask(State.DepthMask ? GL_TRUE : GL_FALSE);
    Es.ColorMask(State.ColourMask[0], State.ColourMask[1], State.ColourMask[2], State.ColourMask[3]);
    Es.ClearColor(State.ClearColour[0], State.ClearColour[1], State.ClearColour[2], State.ClearColour[3]);
    Es.ClearDepthf(State.ClearDepth);
    Es.Viewport(State.Viewport[0], State.Viewport[1], State.Viewport[2], State.Viewport[3]);
    Es.Scissor(State.Scissor[0], State.Scissor[1], State.Scissor[2], State.Scissor[3]);
    Es.DepthRangef(State.DepthRange[0], State.DepthRange[1]);
    Es.CullFace(State.CullFace);
    Es.FrontFace(State.FrontFace);
    // The texture unit is selected first because a binding belongs to the active unit.
    Es.ActiveTexture(GL_TEXTURE0);
    Es.BindTexture(GL_TEXTURE_2D, State.BoundTexture);
}

// Zeroes the state and then writes the defaults that are not zero, so a new field starts at zero
// unless it is given a value here. It touches State alone; ApplyAll must follow before ES agrees.
// It also clears State.Started, which is why FixedGLStart sets that flag last.
static void ResetState(int width, int height)
{
    memset(&State, 0, sizeof State);
    State.Error = GL_NO_ERROR;
    ResetMatrices();
    State.Enable.Enabled = 1ull << CapDither;
    CurrentState& c = State.Current;
    Set4(c.Colour, 1, 1, 1, 1);
    c.Normal[2] = 1.0f;
    Set4(c.Tex, 0, 0, 0, 1);
    Set4(c.RasterPosition, 0, 0, 0, 1);
    Set4(c.RasterColour, 1, 1, 1, 1);
    c.RasterValid = true;
    LightingState& l = State.Lighting;
    for (int i = 0; i < MaxLights; i++) {
        Light& light = l.Lights[i];
        Set4(light.Ambient, 0, 0, 0, 1);
        // Light 0 starts with white diffuse and specular light and the others with black, so
        // enabling another light adds nothing to these two terms until its colours are set.
        float on = i == 0 ? 1.0f : 0.0f;
        Set4(light.Diffuse, on, on, on, 1);
        Set4(light.Specular, on, on, on, 1);
        // A w of 0 makes this a direction along positive z, not a point. It is stored directly in
        // eye coordinates, without the modelview transform that DoLight applies.
        Set4(light.Position, 0, 0, 1, 0);
        light.SpotDirection[2] = -1.0f;
        // 180 is the value that stands for no cone at all; DoLight accepts it beside the range 0
        // to 90.
        light.SpotCutoff = 180.0f;
        light.Attenuation[0] = 1.0f;
    }
    for (Material& m : l.Materials) {
        Set4(m.Ambient, 0.2f, 0.2f, 0.2f, 1);
        Set4(m.Diffuse, 0.8f, 0.8f, 0.8f, 1);
        Set4(m.Specular, 0, 0, 0, 1);
        Set4(m.Emission, 0, 0, 0, 1);
    }
    Set4(l.ModelAmbient, 0.2f, 0.2f, 0.2f, 1);
    l.ShadeModel = GL_SMOOTH;
    State.PolygonMode[0] = State.PolygonMode[1] = GL_FILL;
    State.CullFace = GL_BACK;
    State.FrontFace = GL_CCW;
    State.LineWidth = 1.0f;
    State.BlendSrc = GL_ONE;
    State.BlendDst = GL_ZERO;
    State.DepthFunc = GL_LESS;
    State.DepthMask = true;
    for (bool& m : State.ColourMask)
        m = true;
    State.ClearDepth = 1.0f;
    // Viewport and scissor box both start as the whole window; their x and y are 0 from the
    // memset.
    State.Viewport[2] = State.Scissor[2] = width;
    State.Viewport[3] = State.Scissor[3] = height;
    State.DepthRange[1] = 1.0f;
    for (GLenum& g : State.TexGenMode)
        g = GL_EYE_LINEAR;
    State.TexEnvMode = GL_MODULATE;
    State.UnpackAlignment = State.PackAlignment = 4;
    // Must be -1, since the 0 left by memset would mean an open GL_POINTS primitive and make the
    // guarded calls fail.
    State.Primitive = -1;
    State.WindowWidth = width;
    State.WindowHeight = height;
}

// ---------------------------------------------------------------------------
// Enables

static int CapabilityOf(GLenum cap)
{
    // Maps GL's names to the layer's bit numbers, with -1 for a name it does not know. Enabling,
    // glIsEnabled and the queries all go through it, so one new row serves the three. Some names
    // have no ES counterpart and so cannot be handed on as they are.
    static const struct {
        GLenum Name;
        int Capability;
    } Names[] = {
        { GL_LIGHTING, CapLighting }, { GL_NORMALIZE, CapNormalize }, { GL_DEPTH_TEST, CapDepthTest },
        { GL_BLEND, CapBlend }, { GL_CULL_FACE, CapCullFace }, { GL_TEXTURE_2D, CapTexture2D },
        { GL_TEXTURE_GEN_S, CapTexGenS }, { GL_TEXTURE_GEN_T, CapTexGenT }, { GL_TEXTURE_GEN_R, CapTexGenR },
        { GL_TEXTURE_GEN_Q, CapTexGenQ }, { GL_LINE_SMOOTH, CapLineSmooth }, { GL_SCISSOR_TEST, CapScissorTest },
        { GL_DITHER, CapDither }, { GL_COLOR_MATERIAL, CapColorMaterial },
        { GL_POLYGON_OFFSET_FILL, CapPolygonOffsetFill }, { GL_MULTISAMPLE, CapMultisample },
        { GL_POINT_SMOOTH, CapPointSmooth }, { GL_POLYGON_SMOOTH, CapPolygonSmooth },
        { GL_LINE_STIPPLE, CapLineStipple }, { GL_POLYGON_STIPPLE, CapPolygonStipple },
        { GL_ALPHA_TEST, CapAlphaTest }, { GL_FOG, CapFog }, { GL_TEXTURE_1D, CapTexture1D },
    };
    // The lights are numbered in sequence on both sides, so GL_LIGHT0 + 3 becomes CapLight0 + 3
    // without a table row.
    if (cap >= GL_LIGHT0 && cap < GL_LIGHT0 + MaxLights)
        return CapLight0 + (int)(cap - GL_LIGHT0);
    for (const auto& n : Names)
        if (n.Name == cap)
            return n.Capability;
    return -1;
}

void DoCapability(GLenum cap, bool on)
{
    int c = CapabilityOf(cap);
    if (c < 0) {
        SetError(GL_INVALID_ENUM);
        return;
    }
    // An unchanged capability returns before the flush, so repeated glEnable calls do not break up
    // the gathered vertices.
    if (Enabled(c) == on)
        return;
    Changing();
    // The shifted one is 64 bits wide; a plain int would lose the bits from 32 up. The bit is
    // written after Changing has flushed and before ApplyCapability, which is given the number and
    // not the new value.
    if (on)
        State.Enable.Enabled |= 1ull << c;
    else
        State.Enable.Enabled &= ~(1ull << c);
    ApplyCapability(c);
}

static void Enable(GLenum cap)
{
    // A true result from RecordCall ends the call here. Otherwise the call is carried out at once,
    // provided no primitive is open.
    if (RecordCall(ListCall::Enable, { (float)cap }) || InsidePrimitive())
        return;
    DoCapability(cap, true);
}

static void Disable(GLenum cap)
{
    if (RecordCall(ListCall::Disable, { (float)cap }) || InsidePrimitive())
        return;
    DoCapability(cap, false);
}

static GLboolean IsEnabled(GLenum cap)
{
    // Queries are not recorded; they answer straight away even while a list is being made.
    if (InsidePrimitive())
        return GL_FALSE;
    int c = CapabilityOf(cap);
    if (c < 0) {
        SetError(GL_INVALID_ENUM);
        return GL_FALSE;
    }
    return Enabled(c) ? GL_TRUE : GL_FALSE;
}

// ---------------------------------------------------------------------------
// Lighting

static int ComponentsOfLight(GLenum name)
{
    // How many floats a light parameter takes, and at the same time the test for a known name, by
    // 0. Lightfv copies by this count, Lightf insists on 1, and DoLight and GetLightfv refuse 0.
    switch (name) {
    case GL_AMBIENT: case GL_DIFFUSE: case GL_SPECULAR: case GL_POSITION: return 4;
    case GL_SPOT_DIRECTION: return 3;
    case GL_SPOT_EXPONENT: case GL_SPOT_CUTOFF: case GL_CONSTANT_ATTENUATION: case GL_LINEAR_ATTENUATION:
    case GL_QUADRATIC_ATTENUATION: return 1;
    default: return 0;
    }
}

// Stores one parameter of one light. The name is checked first, so the switch below sees known
// names alone and its default case can be nothing but one of the three attenuations.
void DoLight(GLenum which, GLenum name, const float* v)
{
    if (which < GL_LIGHT0 || which >= GL_LIGHT0 + MaxLights || ComponentsOfLight(name) == 0) {
        SetError(GL_INVALID_ENUM);
        return;
    }
    Changing();
    Light& light = State.Lighting.Lights[which - GL_LIGHT0];
    // The matrix at the time of the call is what counts, as GL defines it. A light set under the
    // camera transform stays fixed in eye space when the modelview changes afterwards, and a call
    // replayed from a list uses the matrix at the replay.
    const Matrix& modelview = CurrentMatrix(StackModelview);
    switch (name) {
    case GL_AMBIENT: memcpy(light.Ambient, v, 4 * sizeof(float)); break;
    case GL_DIFFUSE: memcpy(light.Diffuse, v, 4 * sizeof(float)); break;
    case GL_SPECULAR: memcpy(light.Specular, v, 4 * sizeof(float)); break;
    case GL_POSITION: MatrixTransform(modelview, v, light.Position); break;  // in eye coordinates from now on
    case GL_SPOT_DIRECTION: {
        // The w of 0 drops the matrix's translation, as a direction has no place. Under a
        // translation by 5, 0, 0 the position 1, 0, 0, 1 becomes 6, 0, 0, 1, but the direction 0,
        // 0, -1 stays as it is.
        float d[4] = { v[0], v[1], v[2], 0.0f }, e[4];
        MatrixTransform(modelview, d, e);
        memcpy(light.SpotDirection, e, 3 * sizeof(float));
        break;
    }
    case GL_SPOT_EXPONENT:
        // Values outside the range leave the old one in place and set the error; the same goes for
        // the cutoff and the attenuations below.
        if (v[0] < 0.0f || v[0] > 128.0f)
            SetError(GL_INVALID_VALUE);
        else
            light.SpotExponent = v[0];
        break;
    case GL_SPOT_CUTOFF:
        if ((v[0] < 0.0f || v[0] > 90.0f) && v[0] != 180.0f)
            SetError(GL_INVALID_VALUE);
        else
            light.SpotCutoff = v[0];
        break;
    default:
        // The three attenuation names are consecutive, so the difference gives 0 for constant, 1
        // for linear and 2 for quadratic.
        if (v[0] < 0.0f)
            SetError(GL_INVALID_VALUE);
        else
            light.Attenuation[name - GL_CONSTANT_ATTENUATION] = v[0];
        break;
    }
}

static void Lightfv(GLenum light, GLenum name, const GLfloat* v)
{
    // The list gets a fixed six numbers: light, name and up to four values, with zeros behind the
    // shorter ones.
    float args[6] = { (float)light, (float)name, 0, 0, 0, 0 };
    int n = ComponentsOfLight(name);
    // Copies as many floats as the name has, since the caller's array may be no longer than that.
    // For an unknown name nothing is read, and DoLight reports the error later.
    memcpy(args + 2, v, (size_t)(n > 0 ? n : 0) * sizeof(float));
    if (RecordCall(ListCall::Light, args, 6) || InsidePrimitive())
        return;
    DoLight(light, name, v);
}

static void Lightf(GLenum light, GLenum name, GLfloat v)
{
    // Names with several values are refused here, because Lightfv would read past the single float
    // whose address it is given.
    if (ComponentsOfLight(name) != 1) {
        SetError(GL_INVALID_ENUM);
        return;
    }
    Lightfv(light, name, &v);
}

static void Lighti(GLenum light, GLenum name, GLint v)
{
    Lightf(light, name, (float)v);
}

// Unlike most setters, this one flushes before the name is checked; an unknown name therefore
// costs a flush but changes nothing except the error and the serial.
void DoLightModel(GLenum name, const float* v)
{
    Changing();
    switch (name) {
    case GL_LIGHT_MODEL_AMBIENT: memcpy(State.Lighting.ModelAmbient, v, 4 * sizeof(float)); break;
    case GL_LIGHT_MODEL_LOCAL_VIEWER: State.Lighting.LocalViewer = v[0] != 0.0f; break;
    case GL_LIGHT_MODEL_TWO_SIDE: State.Lighting.TwoSide = v[0] != 0.0f; break;
    default: SetError(GL_INVALID_ENUM); break;
    }
}

static void LightModelfv(GLenum name, const GLfloat* v)
{
    // The first value is read for each name, the other three just for the ambient colour. A
    // two-side or local-viewer call may thus pass a single float.
    float args[5] = { (float)name, v[0], 0, 0, 0 };
    if (name == GL_LIGHT_MODEL_AMBIENT)
        memcpy(args + 1, v, 4 * sizeof(float));
    if (RecordCall(ListCall::LightModel, args, 5) || InsidePrimitive())
        return;
    DoLightModel(name, v);
}

static void LightModelf(GLenum name, GLfloat v)
{
    // The ambient colour needs four values, and there is just one here to point at.
    if (name == GL_LIGHT_MODEL_AMBIENT) {
        SetError(GL_INVALID_ENUM);
        return;
    }
    LightModelfv(name, &v);
}

static void LightModeli(GLenum name, GLint v)
{
    LightModelf(name, (float)v);
}

// Writes a material parameter to the front material at index 0, the back one at index 1, or both.
// With GL_FRONT_AND_BACK the loop body runs twice; a bad name or shininess returns in the first
// round, before either face is changed.
void DoMaterial(GLenum face, GLenum name, const float* v)
{
    if (face != GL_FRONT && face != GL_BACK && face != GL_FRONT_AND_BACK) {
        SetError(GL_INVALID_ENUM);
        return;
    }
    Changing();
    for (int f = 0; f < 2; f++) {
        if ((f == 0 && face == GL_BACK) || (f == 1 && face == GL_FRONT))
            continue;
        Material& m = State.Lighting.Materials[f];
        switch (name) {
        case GL_AMBIENT: memcpy(m.Ambient, v, 4 * sizeof(float)); break;
        case GL_DIFFUSE: memcpy(m.Diffuse, v, 4 * sizeof(float)); break;
        case GL_SPECULAR: memcpy(m.Specular, v, 4 * sizeof(float)); break;
        case GL_EMISSION: memcpy(m.Emission, v, 4 * sizeof(float)); break;
        // The one name that sets two colours, from the same four floats.
        case GL_AMBIENT_AND_DIFFUSE:
            memcpy(m.Ambient, v, 4 * sizeof(float));
            memcpy(m.Diffuse, v, 4 * sizeof(float));
            break;
        case GL_SHININESS:
            if (v[0] < 0.0f || v[0] > 128.0f) {
                SetError(GL_INVALID_VALUE);
                return;
            }
            m.Shininess = v[0];
            break;
        // Accepted and ignored: colour indexes belong to GL's indexed mode, and no index is kept
        // here.
        case GL_COLOR_INDEXES: break;
        default: SetError(GL_INVALID_ENUM); return;
        }
    }
}

// Allowed between glBegin and glEnd, where it changes the vertices that
// follow; the layer draws what came before under the old material.
static void Materialfv(GLenum face, GLenum name, const GLfloat* v)
{
    float args[6] = { (float)face, (float)name, v[0], 0, 0, 0 };
    if (name != GL_SHININESS)
        memcpy(args + 2, v, 4 * sizeof(float));
    // No call to InsidePrimitive follows, unlike in the neighbouring setters, since GL permits
    // material changes between vertices.
    if (RecordCall(ListCall::Material, args, 6))
        return;
    DoMaterial(face, name, v);
}

static void Materialf(GLenum face, GLenum name, GLfloat v)
{
    // Shininess is the one material parameter with a single value, so it is the one this form can
    // carry.
    if (name != GL_SHININESS) {
        SetError(GL_INVALID_ENUM);
        return;
    }
    Materialfv(face, name, &v);
}

static void Materiali(GLenum face, GLenum name, GLint v)
{
    Materialf(face, name, (float)v);
}

void DoShadeModel(GLenum model)
{
    // The model is checked before Changing, so a refused call neither flushes nor moves the
    // serial.
    if (model != GL_FLAT && model != GL_SMOOTH) {
        SetError(GL_INVALID_ENUM);
        return;
    }
    Changing();
    State.Lighting.ShadeModel = model;
}

static void ShadeModel(GLenum model)
{
    if (RecordCall(ListCall::ShadeModel, { (float)model }) || InsidePrimitive())
        return;
    DoShadeModel(model);
}

// ---------------------------------------------------------------------------
// Rasterization and fragments

void DoLineWidth(float width)
{
    // The negated form refuses NaN along with zero and negative widths. The width is kept in State
    // and not sent to ES from here.
    if (!(width > 0.0f)) {
        SetError(GL_INVALID_VALUE);
        return;
    }
    Changing();
    State.LineWidth = width;
}

static void LineWidth(GLfloat width)
{
    if (RecordCall(ListCall::LineWidth, { width }) || InsidePrimitive())
        return;
    DoLineWidth(width);
}

// Front is index 0 and back index 1. ES has no polygon mode, so the choice is stored and not
// handed on.
void DoPolygonMode(GLenum face, GLenum mode)
{
    if ((face != GL_FRONT && face != GL_BACK && face != GL_FRONT_AND_BACK) ||
        (mode != GL_POINT && mode != GL_LINE && mode != GL_FILL)) {
        SetError(GL_INVALID_ENUM);
        return;
    }
    Changing();
    // Not back means front or both, and not front means back or both, so GL_FRONT_AND_BACK passes
    // both tests.
    if (face != GL_BACK)
        State.PolygonMode[0] = mode;
    if (face != GL_FRONT)
        State.PolygonMode[1] = mode;
}

static void PolygonMode(GLenum face, GLenum mode)
{
    if (RecordCall(ListCall::PolygonMode, { (float)face, (float)mode }) || InsidePrimitive())
        return;
    DoPolygonMode(face, mode);
}

void DoCullFace(GLenum face)
{
    if (face != GL_FRONT && face != GL_BACK && face != GL_FRONT_AND_BACK) {
        SetError(GL_INVALID_ENUM);
        return;
    }
    // The three steps keep to one order: flush under the old value, store the new one for the
    // queries and ApplyAll, then tell ES. The setters below that have an ES call work the same
    // way.
    Changing();
    State.CullFace = face;
    Es.CullFace(face);
}

static void CullFace(GLenum face)
{
    if (RecordCall(ListCall::CullFace, { (float)face }) || InsidePrimitive())
        return;
    DoCullFace(face);
}

void DoFrontFace(GLenum face)
{
    if (face != GL_CW && face != GL_CCW) {
        SetError(GL_INVALID_ENUM);
        return;
    }
    Changing();
    State.FrontFace = face;
    Es.FrontFace(face);
}

static void FrontFace(GLenum face)
{
    if (RecordCall(ListCall::FrontFace, { (float)face }) || InsidePrimitive())
        return;
    DoFrontFace(face);
}

// Says whether a factor may stand in the given place under GL 1.1's rules. A blend factor taken
// from the destination colour is for the source, one from the source colour is for the
// destination. ES is looser here, so the check has to be made before the call.
static bool BlendFactor(GLenum f, bool source)
{
    switch (f) {
    case GL_ZERO: case GL_ONE: case GL_SRC_ALPHA: case GL_ONE_MINUS_SRC_ALPHA: case GL_DST_ALPHA:
    case GL_ONE_MINUS_DST_ALPHA: return true;
    case GL_DST_COLOR: case GL_ONE_MINUS_DST_COLOR: case GL_SRC_ALPHA_SATURATE: return source;
    case GL_SRC_COLOR: case GL_ONE_MINUS_SRC_COLOR: return !source;
    default: return false;
    }
}

void DoBlendFunc(GLenum src, GLenum dst)
{
    // Both factors are judged before anything is stored, so a bad pair leaves the old pair whole.
    if (!BlendFactor(src, true) || !BlendFactor(dst, false)) {
        SetError(GL_INVALID_ENUM);
        return;
    }
    Changing();
    State.BlendSrc = src;
    State.BlendDst = dst;
    Es.BlendFunc(src, dst);
}

static void BlendFunc(GLenum src, GLenum dst)
{
    if (RecordCall(ListCall::BlendFunc, { (float)src, (float)dst }) || InsidePrimitive())
        return;
    DoBlendFunc(src, dst);
}

void DoDepthMask(bool on)
{
    // No test of the value is needed, as the entry point has already turned any nonzero GLboolean
    // into true.
    Changing();
    State.DepthMask = on;
    Es.DepthMask(on ? GL_TRUE : GL_FALSE);
}

static void DepthMask(GLboolean on)
{
    if (RecordCall(ListCall::DepthMask, { (float)on }) || InsidePrimitive())
        return;
    DoDepthMask(on != GL_FALSE);
}

void DoDepthFunc(GLenum func)
{
    // The eight comparison functions run in sequence from GL_NEVER to GL_ALWAYS, so two
    // comparisons cover them.
    if (func < GL_NEVER || func > GL_ALWAYS) {
        SetError(GL_INVALID_ENUM);
        return;
    }
    Changing();
    State.DepthFunc = func;
    Es.DepthFunc(func);
}

static void DepthFunc(GLenum func)
{
    if (RecordCall(ListCall::DepthFunc, { (float)func }) || InsidePrimitive())
        return;
    DoDepthFunc(func);
}

// The four flags are replaced together, as GL has no call for a single channel. The entry point
// makes them plain bools first.
void DoColourMask(bool r, bool g, bool b, bool a)
{
    Changing();
    State.ColourMask[0] = r;
    State.ColourMask[1] = g;
    State.ColourMask[2] = b;
    State.ColourMask[3] = a;
    Es.ColorMask(r, g, b, a);
}

static void ColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a)
{
    if (RecordCall(ListCall::ColourMask, { (float)r, (float)g, (float)b, (float)a }) || InsidePrimitive())
        return;
    DoColourMask(r != 0, g != 0, b != 0, a != 0);
}

void DoClear(GLbitfield mask)
{
    // Bits outside the accepted set are an error and nothing is cleared. The bit 0x200 is let
    // through here but masked off on the next step, so a mask holding it clears the other buffers
    // it names without an error.
    if ((mask & ~(GLbitfield)(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | 0x200)) != 0) {
        SetError(GL_INVALID_VALUE);
        return;
    }
    ClearBuffers(mask & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
}

static void Clear(GLbitfield mask)
{
    if (RecordCall(ListCall::Clear, { (float)mask }) || InsidePrimitive())
        return;
    DoClear(mask);
}

static float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

void DoClearColour(const float c[4])
{
    // Clamped before storing, so a query returns what ES was given: 1.5 reads back as 1. There is
    // no call to Changing, because the colour matters to later clears and not to gathered
    // vertices.
    for (int i = 0; i < 4; i++)
        State.ClearColour[i] = Clamp01(c[i]);
    Es.ClearColor(State.ClearColour[0], State.ClearColour[1], State.ClearColour[2], State.ClearColour[3]);
}

static void ClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a)
{
    if (RecordCall(ListCall::ClearColour, { r, g, b, a }) || InsidePrimitive())
        return;
    const float c[4] = { r, g, b, a };
    DoClearColour(c);
}

void DoClearDepth(float d)
{
    State.ClearDepth = Clamp01(d);
    Es.ClearDepthf(State.ClearDepth);
}

static void ClearDepth(GLclampd d)
{
    // Narrowed to float on both paths, recorded or direct, so a replay gives the same depth.
    if (RecordCall(ListCall::ClearDepth, { (float)d }) || InsidePrimitive())
        return;
    DoClearDepth((float)d);
}

// The viewport and the scissor box are set alike: a rectangle that GL
// refuses with a negative size, kept for the queries and handed to ES.
static void SetRectangle(GLint* rectangle, PFNGLVIEWPORTPROC es, int x, int y, int w, int h)
{
    // Checked before the flush, so a refused rectangle changes nothing. Zero is a legal size, and
    // x and y may be negative.
    if (w < 0 || h < 0) {
        SetError(GL_INVALID_VALUE);
        return;
    }
    Changing();
    rectangle[0] = x;
    rectangle[1] = y;
    rectangle[2] = w;
    rectangle[3] = h;
    es(x, y, w, h);
}

void DoViewport(int x, int y, int w, int h)
{
    // Hands over both the array to fill and the ES function to call; DoScissor differs in these
    // two alone.
    SetRectangle(State.Viewport, Es.Viewport, x, y, w, h);
}

static void Viewport(GLint x, GLint y, GLsizei w, GLsizei h)
{
    if (RecordCall(ListCall::Viewport, { (float)x, (float)y, (float)w, (float)h }) || InsidePrimitive())
        return;
    DoViewport(x, y, w, h);
}

void DoScissor(int x, int y, int w, int h)
{
    SetRectangle(State.Scissor, Es.Scissor, x, y, w, h);
}

static void Scissor(GLint x, GLint y, GLsizei w, GLsizei h)
{
    if (RecordCall(ListCall::Scissor, { (float)x, (float)y, (float)w, (float)h }) || InsidePrimitive())
        return;
    DoScissor(x, y, w, h);
}

static void DepthRange(GLclampd n, GLclampd f)
{
    if (InsidePrimitive())
        return;
    Changing();
    // Each end is clamped to 0..1 by itself. The two are not compared, as GL permits a reversed
    // range with the near value above the far one.
    State.DepthRange[0] = Clamp01((float)n);
    State.DepthRange[1] = Clamp01((float)f);
    Es.DepthRangef(State.DepthRange[0], State.DepthRange[1]);
}

static void Hint(GLenum target, GLenum mode)
{
    if (InsidePrimitive())
        return;
    // The mode is checked although nothing is done with it, so a wrong value still shows up in
    // glGetError.
    if (mode != GL_FASTEST && mode != GL_NICEST && mode != GL_DONT_CARE)
        SetError(GL_INVALID_ENUM);
    (void)target;  // a hint: the layer draws one way only
}

static void Flush()
{
    if (InsidePrimitive())
        return;
    // The layer's own gathered vertices must go to ES first; ES cannot flush what it has not been
    // given.
    FlushBatch();
    Es.Flush();
}

static void Finish()
{
    if (InsidePrimitive())
        return;
    // As in Flush, but Es.Finish also waits until the drawing is done, so the vertices still held
    // by the layer have to be sent before it.
    FlushBatch();
    Es.Finish();
}

// ---------------------------------------------------------------------------
// The attribute stack, for the groups the program pushes and a few more

struct AttribRecord {
    // Tells DoPopAttrib which groups of the saved copy to put back.
    GLbitfield Mask;
    // A copy of the whole state, whatever the mask. That spares a list of fields at the push, at
    // the price of size; DoPopAttrib alone decides what counts.
    FixedGLState Saved;
};

const int MaxAttribDepth = 16;
static AttribRecord* AttribStack = nullptr;  // MaxAttribDepth records, made at the first push
// The number of records in use, so the top one is at AttribDepth - 1.
static int AttribDepth = 0;

// The enable bits each group saves beside its own state.
static unsigned long long EnableBitsOf(GLbitfield mask)
{
    // One capability may belong to several groups. GL_ENABLE_BIT covers them all and returns at
    // once; GL_DEPTH_BUFFER_BIT alone gives just the depth test. A new capability must be added to
    // its group here, or a pop of that group leaves it as it is.
    unsigned long long bits = 0;
    if (mask & GL_ENABLE_BIT)
        return ~0ull;
    if (mask & GL_LIGHTING_BIT) {
        bits |= 1ull << CapLighting | 1ull << CapColorMaterial;
        for (int i = 0; i < MaxLights; i++)
            bits |= 1ull << (CapLight0 + i);
    }
    if (mask & GL_COLOR_BUFFER_BIT)
        bits |= 1ull << CapBlend | 1ull << CapDither | 1ull << CapAlphaTest;
    if (mask & GL_DEPTH_BUFFER_BIT)
        bits |= 1ull << CapDepthTest;
    if (mask & GL_POLYGON_BIT)
        bits |= 1ull << CapCullFace | 1ull << CapPolygonOffsetFill | 1ull << CapPolygonSmooth |
                1ull << CapPolygonStipple;
    if (mask & GL_LINE_BIT)
        bits |= 1ull << CapLineSmooth | 1ull << CapLineStipple;
    if (mask & GL_TRANSFORM_BIT)
        bits |= 1ull << CapNormalize;
    if (mask & GL_SCISSOR_BIT)
        bits |= 1ull << CapScissorTest;
    if (mask & GL_TEXTURE_BIT)
        bits |= 1ull << CapTexture2D | 1ull << CapTexture1D | 1ull << CapTexGenS | 1ull << CapTexGenT |
                1ull << CapTexGenR | 1ull << CapTexGenQ;
    return bits;
}

// Saves the state and the mask on top of the stack. The stack is allocated once and kept until
// FixedGLStop, so later pushes cannot run out of memory. The depth goes up last, after the early
// returns, so a failed push leaves the stack as it was.
void DoPushAttrib(GLbitfield mask)
{
    if (AttribDepth >= MaxAttribDepth) {
        SetError(GL_STACK_OVERFLOW);
        return;
    }
    if (AttribStack == nullptr) {
        AttribStack = (AttribRecord*)calloc(MaxAttribDepth, sizeof(AttribRecord));
        if (AttribStack == nullptr) {
            SetError(GL_OUT_OF_MEMORY);
            return;
        }
    }
    FlushBatch();
    AttribStack[AttribDepth].Mask = mask;
    AttribStack[AttribDepth].Saved = State;
    AttribDepth++;
}

// Puts back the groups named in the mask of the matching push and leaves the rest of the state as
// it is now. What no group below names, such as the matrices, the pixel store and the pending
// error, is not rolled back, though the record holds a copy of it.
void DoPopAttrib()
{
    if (AttribDepth == 0) {
        SetError(GL_STACK_UNDERFLOW);
        return;
    }
    // First, while State still holds the values under which the gathered vertices were made.
    Changing();
    AttribDepth--;
    GLbitfield mask = AttribStack[AttribDepth].Mask;
    const FixedGLState& s = AttribStack[AttribDepth].Saved;
    unsigned long long bits = EnableBitsOf(mask);
    // Takes the bits of the pushed groups from the saved mask and the others from the present one.
    // With bits 0100, present 0011 and saved 0110, the result is 0011 | 0100 = 0111: the second
    // bit stays as it is now.
    State.Enable.Enabled = (State.Enable.Enabled & ~bits) | (s.Enable.Enabled & bits);
    // Colour, normal, texture coordinates and the raster position with its valid flag go back as
    // one.
    if (mask & GL_CURRENT_BIT)
        State.Current = s.Current;
    if (mask & GL_LIGHTING_BIT)
        State.Lighting = s.Lighting;
    if (mask & GL_POLYGON_BIT) {
        State.PolygonMode[0] = s.PolygonMode[0];
        State.PolygonMode[1] = s.PolygonMode[1];
        State.CullFace = s.CullFace;
        State.FrontFace = s.FrontFace;
    }
    if (mask & GL_LINE_BIT)
        State.LineWidth = s.LineWidth;
    if (mask & GL_COLOR_BUFFER_BIT) {
        State.BlendSrc = s.BlendSrc;
        State.BlendDst = s.BlendDst;
        memcpy(State.ColourMask, s.ColourMask, sizeof State.ColourMask);
        memcpy(State.ClearColour, s.ClearColour, sizeof State.ClearColour);
    }
    if (mask & GL_DEPTH_BUFFER_BIT) {
        State.DepthFunc = s.DepthFunc;
        State.DepthMask = s.DepthMask;
        State.ClearDepth = s.ClearDepth;
    }
    if (mask & GL_VIEWPORT_BIT) {
        memcpy(State.Viewport, s.Viewport, sizeof State.Viewport);
        memcpy(State.DepthRange, s.DepthRange, sizeof State.DepthRange);
    }
    if (mask & GL_SCISSOR_BIT)
        memcpy(State.Scissor, s.Scissor, sizeof State.Scissor);
    // Just the choice of stack comes back; the matrices have glPushMatrix and glPopMatrix of their
    // own.
    if (mask & GL_TRANSFORM_BIT)
        State.MatrixMode = s.MatrixMode;
    if (mask & GL_TEXTURE_BIT) {
        memcpy(State.TexGenMode, s.TexGenMode, sizeof State.TexGenMode);
        State.TexEnvMode = s.TexEnvMode;
        State.BoundTexture = s.BoundTexture;
    }
    // State was written directly above, past the setters, so ES still has the old values until
    // this call.
    ApplyAll();
}

static void PushAttrib(GLbitfield mask)
{
    // A float holds 24 bits exactly, so the mask is cut to its low 20 bits before it is recorded;
    // GL_ALL_ATTRIB_BITS with its upper bits set would otherwise be rounded. The direct call below
    // keeps the full mask.
    if (RecordCall(ListCall::PushAttrib, { (float)(mask & 0xFFFFFu) }) || InsidePrimitive())
        return;
    DoPushAttrib(mask);
}

static void PopAttrib()
{
    if (RecordCall(ListCall::PopAttrib, {}) || InsidePrimitive())
        return;
    DoPopAttrib();
}

// ---------------------------------------------------------------------------
// Queries

// The values of a query as floats, and how many; 0 for a name not known.
// colour: whether integer queries scale them as colours.
static int Query(GLenum name, float* v, bool* colour)
{
    *colour = false;
    // The enables are tried first, so any name glEnable takes can also be queried. The caller's
    // array must have room for 16 floats, the size of a matrix, which is the longest answer.
    int c = CapabilityOf(name);
    if (c >= 0) {
        v[0] = Enabled(c) ? 1.0f : 0.0f;
        return 1;
    }
    switch (name) {
    case GL_RED_BITS: case GL_GREEN_BITS: case GL_BLUE_BITS: case GL_ALPHA_BITS: case GL_DEPTH_BITS:
    case GL_STENCIL_BITS: case GL_SAMPLE_BUFFERS: case GL_SAMPLES: case GL_MAX_TEXTURE_SIZE: {
        // Starts at 0, so a name that this ES refuses is answered as 0 and not with whatever was
        // in memory.
        GLint i = 0;
        Es.GetIntegerv(name, &i);
        v[0] = (float)i;
        return 1;
    }
    case GL_MAX_VIEWPORT_DIMS: {
        GLint i[2] = { 0, 0 };
        Es.GetIntegerv(name, i);
        v[0] = (float)i[0];
        v[1] = (float)i[1];
        return 2;
    }
    case GL_DRAW_BUFFER: case GL_READ_BUFFER: v[0] = (float)GL_BACK; return 1;
    case GL_DOUBLEBUFFER: v[0] = 1.0f; return 1;
    case GL_INDEX_BITS: v[0] = 0.0f; return 1;
    case GL_RENDER_MODE: v[0] = (float)GL_RENDER; return 1;
    case GL_VIEWPORT: for (int i = 0; i < 4; i++) v[i] = (float)State.Viewport[i]; return 4;
    case GL_SCISSOR_BOX: for (int i = 0; i < 4; i++) v[i] = (float)State.Scissor[i]; return 4;
    case GL_DEPTH_RANGE: v[0] = State.DepthRange[0]; v[1] = State.DepthRange[1]; return 2;
    // The three matrix modes have consecutive values from GL_MODELVIEW, so the stack index is
    // added to it: 1 gives GL_PROJECTION. This relies on the stacks being numbered in the same
    // order.
    case GL_MATRIX_MODE: v[0] = (float)(GL_MODELVIEW + State.MatrixMode); return 1;
    case GL_MODELVIEW_STACK_DEPTH: v[0] = (float)State.Depth[StackModelview]; return 1;
    case GL_PROJECTION_STACK_DEPTH: v[0] = (float)State.Depth[StackProjection]; return 1;
    case GL_TEXTURE_STACK_DEPTH: v[0] = (float)State.Depth[StackTexture]; return 1;
    case GL_MAX_MODELVIEW_STACK_DEPTH: v[0] = (float)StackLimits[StackModelview]; return 1;
    case GL_MAX_PROJECTION_STACK_DEPTH: v[0] = (float)StackLimits[StackProjection]; return 1;
    case GL_MAX_TEXTURE_STACK_DEPTH: v[0] = (float)StackLimits[StackTexture]; return 1;
    case GL_MAX_ATTRIB_STACK_DEPTH: v[0] = (float)MaxAttribDepth; return 1;
    // The number of pushes not yet popped, against the limit given by the case above.
    case GL_ATTRIB_STACK_DEPTH: v[0] = (float)AttribDepth; return 1;
    case GL_MAX_LIGHTS: v[0] = (float)MaxLights; return 1;
    case GL_MAX_LIST_NESTING: v[0] = 64.0f; return 1;
    case GL_MODELVIEW_MATRIX: memcpy(v, CurrentMatrix(StackModelview).m, 16 * sizeof(float)); return 16;
    case GL_PROJECTION_MATRIX: memcpy(v, CurrentMatrix(StackProjection).m, 16 * sizeof(float)); return 16;
    case GL_TEXTURE_MATRIX: memcpy(v, CurrentMatrix(StackTexture).m, 16 * sizeof(float)); return 16;
    case GL_TEXTURE_BINDING_2D: v[0] = (float)State.BoundTexture; return 1;
    case GL_UNPACK_ALIGNMENT: v[0] = (float)State.UnpackAlignment; return 1;
    case GL_PACK_ALIGNMENT: v[0] = (float)State.PackAlignment; return 1;
    case GL_UNPACK_ROW_LENGTH: v[0] = (float)State.UnpackRowLength; return 1;
    case GL_UNPACK_SKIP_ROWS: v[0] = (float)State.UnpackSkipRows; return 1;
    case GL_UNPACK_SKIP_PIXELS: v[0] = (float)State.UnpackSkipPixels; return 1;
    case GL_UNPACK_LSB_FIRST: v[0] = (float)State.UnpackLsbFirst; return 1;
    case GL_UNPACK_SWAP_BYTES: v[0] = (float)State.UnpackSwapBytes; return 1;
    case GL_POLYGON_MODE: v[0] = (float)State.PolygonMode[0]; v[1] = (float)State.PolygonMode[1]; return 2;
    case GL_CULL_FACE_MODE: v[0] = (float)State.CullFace; return 1;
    case GL_FRONT_FACE: v[0] = (float)State.FrontFace; return 1;
    case GL_BLEND_SRC: v[0] = (float)State.BlendSrc; return 1;
    case GL_BLEND_DST: v[0] = (float)State.BlendDst; return 1;
    case GL_DEPTH_FUNC: v[0] = (float)State.DepthFunc; return 1;
    case GL_DEPTH_WRITEMASK: v[0] = State.DepthMask ? 1.0f : 0.0f; return 1;
    case GL_COLOR_WRITEMASK: for (int i = 0; i < 4; i++) v[i] = State.ColourMask[i] ? 1.0f : 0.0f; return 4;
    case GL_SHADE_MODEL: v[0] = (float)State.Lighting.ShadeModel; return 1;
    case GL_LINE_WIDTH: v[0] = State.LineWidth; return 1;
    case GL_LINE_WIDTH_RANGE: v[0] = 1.0f; v[1] = 255.0f; return 2;
    case GL_DEPTH_CLEAR_VALUE: v[0] = State.ClearDepth; return 1;
    // Colours set the flag so that GetIntegerv spreads them over the integer range instead of
    // rounding them to 0 or 1.
    case GL_COLOR_CLEAR_VALUE: *colour = true; memcpy(v, State.ClearColour, 4 * sizeof(float)); return 4;
    case GL_CURRENT_COLOR: *colour = true; memcpy(v, State.Current.Colour, 4 * sizeof(float)); return 4;
    case GL_CURRENT_RASTER_COLOR: *colour = true; memcpy(v, State.Current.RasterColour, 4 * sizeof(float)); return 4;
    case GL_CURRENT_NORMAL: memcpy(v, State.Current.Normal, 3 * sizeof(float)); return 3;
    case GL_CURRENT_TEXTURE_COORDS: memcpy(v, State.Current.Tex, 4 * sizeof(float)); return 4;
    case GL_CURRENT_RASTER_POSITION: memcpy(v, State.Current.RasterPosition, 4 * sizeof(float)); return 4;
    case GL_CURRENT_RASTER_POSITION_VALID: v[0] = State.Current.RasterValid ? 1.0f : 0.0f; return 1;
    case GL_LIGHT_MODEL_AMBIENT: *colour = true; memcpy(v, State.Lighting.ModelAmbient, 4 * sizeof(float)); return 4;
    case GL_LIGHT_MODEL_LOCAL_VIEWER: v[0] = State.Lighting.LocalViewer ? 1.0f : 0.0f; return 1;
    case GL_LIGHT_MODEL_TWO_SIDE: v[0] = State.Lighting.TwoSide ? 1.0f : 0.0f; return 1;
    // Zeros stand in here so that the names count as known; QueryAll lets the lists overwrite the
    // first two.
    case GL_LIST_INDEX: case GL_LIST_MODE: case GL_LIST_BASE: v[0] = 0.0f; return 1;
    default: return 0;
    }
}

// Lists answer GL_LIST_INDEX and GL_LIST_MODE themselves.
int QueryList(GLenum name, float* v);

static int QueryAll(GLenum name, float* v, bool* colour)
{
    // Query runs first, as it supplies the count and a fallback value; QueryList then replaces
    // v[0] for the two names the lists know better. The count of 1 fits both.
    int n = Query(name, v, colour);
    if (name == GL_LIST_INDEX || name == GL_LIST_MODE)
        QueryList(name, v);
    return n;
}

static void GetFloatv(GLenum name, GLfloat* out)
{
    if (InsidePrimitive())
        return;
    FlushBatch();
    float v[16];
    bool colour;
    int n = QueryAll(name, v, &colour);
    if (n == 0) {
        SetError(GL_INVALID_ENUM);
        return;
    }
    // Copies just the values the name has, since the caller's array may be no longer than that.
    memcpy(out, v, (size_t)n * sizeof(float));
}

static void GetDoublev(GLenum name, GLdouble* out)
{
    float v[16];
    bool colour;
    if (InsidePrimitive())
        return;
    // Goes through float like the other queries, so doubles carry no more precision than the state
    // has.
    int n = QueryAll(name, v, &colour);
    if (n == 0) {
        SetError(GL_INVALID_ENUM);
        return;
    }
    for (int i = 0; i < n; i++)
        out[i] = v[i];
}

static void GetIntegerv(GLenum name, GLint* out)
{
    if (InsidePrimitive())
        return;
    float v[16];
    bool colour;
    int n = QueryAll(name, v, &colour);
    if (n == 0) {
        SetError(GL_INVALID_ENUM);
        return;
    }
    for (int i = 0; i < n; i++)
        out[i] = colour ? (GLint)lrint((double)v[i] * 2147483647.0) : (GLint)lrintf(v[i]);
}

static void GetBooleanv(GLenum name, GLboolean* out)
{
    if (InsidePrimitive())
        return;
    float v[16];
    bool colour;
    int n = QueryAll(name, v, &colour);
    if (n == 0) {
        SetError(GL_INVALID_ENUM);
        return;
    }
    for (int i = 0; i < n; i++)
        out[i] = v[i] != 0.0f ? GL_TRUE : GL_FALSE;
}

static void GetLightfv(GLenum which, GLenum name, GLfloat* out)
{
    if (InsidePrimitive())
        return;
    if (which < GL_LIGHT0 || which >= GL_LIGHT0 + MaxLights || ComponentsOfLight(name) == 0) {
        SetError(GL_INVALID_ENUM);
        return;
    }
    // Position and spot direction come back in eye coordinates, as DoLight stored them, and not as
    // the program passed them.
    const Light& l = State.Lighting.Lights[which - GL_LIGHT0];
    switch (name) {
    case GL_AMBIENT: memcpy(out, l.Ambient, 4 * sizeof(float)); break;
    case GL_DIFFUSE: memcpy(out, l.Diffuse, 4 * sizeof(float)); break;
    case GL_SPECULAR: memcpy(out, l.Specular, 4 * sizeof(float)); break;
    case GL_POSITION: memcpy(out, l.Position, 4 * sizeof(float)); break;
    case GL_SPOT_DIRECTION: memcpy(out, l.SpotDirection, 3 * sizeof(float)); break;
    case GL_SPOT_EXPONENT: out[0] = l.SpotExponent; break;
    case GL_SPOT_CUTOFF: out[0] = l.SpotCutoff; break;
    default: out[0] = l.Attenuation[name - GL_CONSTANT_ATTENUATION]; break;
    }
}

static void GetMaterialfv(GLenum face, GLenum name, GLfloat* out)
{
    if (InsidePrimitive())
        return;
    // Front and back may differ, so a query must name one; GL_FRONT_AND_BACK, which DoMaterial
    // accepts, is refused here.
    if (face != GL_FRONT && face != GL_BACK) {
        SetError(GL_INVALID_ENUM);
        return;
    }
    const Material& m = State.Lighting.Materials[face == GL_FRONT ? 0 : 1];
    switch (name) {
    case GL_AMBIENT: memcpy(out, m.Ambient, 4 * sizeof(float)); break;
    case GL_DIFFUSE: memcpy(out, m.Diffuse, 4 * sizeof(float)); break;
    case GL_SPECULAR: memcpy(out, m.Specular, 4 * sizeof(float)); break;
    case GL_EMISSION: memcpy(out, m.Emission, 4 * sizeof(float)); break;
    case GL_SHININESS: out[0] = m.Shininess; break;
    default: SetError(GL_INVALID_ENUM); break;
    }
}

// The first error of the layer's own, else the first the ES side made.
static GLenum GetError()
{
    // Inside a primitive the call is itself an error. It returns no error now, and the one it sets
    // is found by the next glGetError after glEnd.
    if (State.Primitive >= 0) {
        SetError(GL_INVALID_OPERATION);
        return GL_NO_ERROR;
    }
    // ES is asked just when the layer has nothing to report. If the layer's own error is returned,
    // one waiting in ES stays there for the next call, so a loop until GL_NO_ERROR collects both.
    GLenum e = State.Error;
    if (e == GL_NO_ERROR)
        e = Es.GetError();
    State.Error = GL_NO_ERROR;
    return e;
}

// Filled by FixedGLStart. They are static because glGetString hands out pointers that the program
// may keep; longer texts are cut to 255 characters by snprintf.
static char Version[256], Renderer[256];

static const GLubyte* GetString(GLenum name)
{
    if (InsidePrimitive())
        return nullptr;
    switch (name) {
    case GL_VENDOR: return (const GLubyte*)"tavolin";
    case GL_RENDERER: return (const GLubyte*)Renderer;
    case GL_VERSION: return (const GLubyte*)Version;
    // The one extension named is the one behind the glWindowPos entries in pixels.cpp, whose names
    // end in ARB.
    case GL_EXTENSIONS: return (const GLubyte*)"GL_ARB_window_pos";
    default: SetError(GL_INVALID_ENUM); return nullptr;
    }
}

static GLint RenderMode(GLenum mode)
{
    if (InsidePrimitive())
        return 0;
    // The return value is 0 in each case: GL returns a count here just when it leaves feedback or
    // selection, and this layer enters neither.
    if (mode != GL_RENDER)
        SetError(GL_INVALID_ENUM);  // feedback and selection are not drawn by the layer
    return 0;
}

// ---------------------------------------------------------------------------
// glBegin, glEnd, the vertices and the current values

static Vertex* PrimitiveVertices = nullptr;
// Count is the number of vertices since glBegin, capacity the room in the array. The array is kept
// between primitives, so after a while glVertex allocates nothing.
static int PrimitiveCount = 0, PrimitiveCapacity = 0;

static bool KnownPrimitive(GLenum mode)
{
    // The modes run from GL_POINTS, 0, to GL_POLYGON, and GLenum is unsigned, so one comparison is
    // enough.
    return mode <= GL_POLYGON;
}

// Opens a primitive by storing its mode, which also makes InsidePrimitive refuse the guarded calls
// until DoEnd. A bad mode or a second glBegin leaves the open primitive and its vertices as they
// were.
void DoBegin(GLenum mode)
{
    if (!KnownPrimitive(mode)) {
        SetError(GL_INVALID_ENUM);
        return;
    }
    if (State.Primitive >= 0) {
        SetError(GL_INVALID_OPERATION);
        return;
    }
    State.Primitive = (int)mode;
    PrimitiveCount = 0;
}

// Hands the gathered vertices over for drawing and closes the primitive. The mode is read before
// it is set back to -1. With no vertices the count is 0, and the array may still be null.
void DoEnd()
{
    if (State.Primitive < 0) {
        SetError(GL_INVALID_OPERATION);
        return;
    }
    DrawPrimitive((GLenum)State.Primitive, PrimitiveVertices, PrimitiveCount);
    State.Primitive = -1;
    PrimitiveCount = 0;
}

// Appends a vertex with a copy of the current normal, colour and texture coordinates. An attribute
// set after a glVertex therefore affects the following vertices and not the ones before.
void DoVertex(const float v[4])
{
    if (State.Primitive < 0)
        return;  // outside glBegin and glEnd a vertex makes nothing
    if (PrimitiveCount == PrimitiveCapacity) {
        // Doubling keeps the copying small: 1024 vertices at first, then 2048, 4096 and so on.
        int capacity = PrimitiveCapacity > 0 ? PrimitiveCapacity * 2 : 1024;
        Vertex* grown = (Vertex*)realloc(PrimitiveVertices, (size_t)capacity * sizeof(Vertex));
        // On failure the old array is still valid and still in PrimitiveVertices, so this vertex
        // is dropped and the earlier ones are kept.
        if (grown == nullptr) {
            SetError(GL_OUT_OF_MEMORY);
            return;
        }
        PrimitiveVertices = grown;
        PrimitiveCapacity = capacity;
    }
    // The reference is taken after the array may have moved; one taken before the realloc could
    // point at freed memory.
    Vertex& out = PrimitiveVertices[PrimitiveCount++];
    memcpy(out.Position, v, sizeof out.Position);
    memcpy(out.Normal, State.Current.Normal, sizeof out.Normal);
    memcpy(out.Colour, State.Current.Colour, sizeof out.Colour);
    memcpy(out.Tex, State.Current.Tex, sizeof out.Tex);
}

static void Begin(GLenum mode)
{
    // Begin, End and the vertices have recording calls of their own instead of RecordCall. When
    // these return true, State.Primitive is not touched from here.
    if (RecordBegin(mode))
        return;
    DoBegin(mode);
}

static void End()
{
    if (RecordEnd())
        return;
    DoEnd();
}

// The one path for all forms of glVertex. They fill in z = 0 and w = 1 where these are not given
// and narrow to float, so the list and DoVertex see one layout of four floats.
static void Vertex4(float x, float y, float z, float w)
{
    const float v[4] = { x, y, z, w };
    if (RecordVertex(v))
        return;
    DoVertex(v);
}

static void Vertex2f(GLfloat x, GLfloat y) { Vertex4(x, y, 0.0f, 1.0f); }
static void Vertex2fv(const GLfloat* v) { Vertex4(v[0], v[1], 0.0f, 1.0f); }
static void Vertex2d(GLdouble x, GLdouble y) { Vertex4((float)x, (float)y, 0.0f, 1.0f); }
static void Vertex2i(GLint x, GLint y) { Vertex4((float)x, (float)y, 0.0f, 1.0f); }
static void Vertex3f(GLfloat x, GLfloat y, GLfloat z) { Vertex4(x, y, z, 1.0f); }
static void Vertex3fv(const GLfloat* v) { Vertex4(v[0], v[1], v[2], 1.0f); }
static void Vertex3d(GLdouble x, GLdouble y, GLdouble z) { Vertex4((float)x, (float)y, (float)z, 1.0f); }
static void Vertex3dv(const GLdouble* v) { Vertex4((float)v[0], (float)v[1], (float)v[2], 1.0f); }
static void Vertex3i(GLint x, GLint y, GLint z) { Vertex4((float)x, (float)y, (float)z, 1.0f); }
static void Vertex4f(GLfloat x, GLfloat y, GLfloat z, GLfloat w) { Vertex4(x, y, z, w); }
static void Vertex4fv(const GLfloat* v) { Vertex4(v[0], v[1], v[2], v[3]); }

// The one path for normals, colours and texture coordinates. It is allowed inside and outside a
// primitive, so there is no InsidePrimitive test. Nothing is flushed either: vertices already
// gathered hold their own copies of the old values.
static void SetCurrent(int attribute, float a, float b, float c, float d)
{
    const float v[4] = { a, b, c, d };
    if (RecordAttribute(attribute, v))
        return;
    switch (attribute) {
    case AttributeNormal: memcpy(State.Current.Normal, v, 3 * sizeof(float)); break;
    case AttributeColour: memcpy(State.Current.Colour, v, 4 * sizeof(float)); break;
    default: memcpy(State.Current.Tex, v, 4 * sizeof(float)); break;
    }
}

// Spreads 0..255 over 0..1, with both ends exact: 255 gives 1.0 and 51 gives 0.2.
static float Unsigned(GLubyte v) { return (float)v / 255.0f; }

static void Normal3f(GLfloat x, GLfloat y, GLfloat z) { SetCurrent(AttributeNormal, x, y, z, 0.0f); }
static void Normal3fv(const GLfloat* v) { SetCurrent(AttributeNormal, v[0], v[1], v[2], 0.0f); }
static void Normal3d(GLdouble x, GLdouble y, GLdouble z) { Normal3f((float)x, (float)y, (float)z); }
static void Normal3dv(const GLdouble* v) { Normal3f((float)v[0], (float)v[1], (float)v[2]); }
// Three-component colours set alpha to 1, as GL says, instead of keeping the alpha of the last
// four-component call.
static void Color3f(GLfloat r, GLfloat g, GLfloat b) { SetCurrent(AttributeColour, r, g, b, 1.0f); }
static void Color3fv(const GLfloat* v) { SetCurrent(AttributeColour, v[0], v[1], v[2], 1.0f); }
static void Color3d(GLdouble r, GLdouble g, GLdouble b) { Color3f((float)r, (float)g, (float)b); }
static void Color4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { SetCurrent(AttributeColour, r, g, b, a); }
static void Color4fv(const GLfloat* v) { SetCurrent(AttributeColour, v[0], v[1], v[2], v[3]); }
static void Color4d(GLdouble r, GLdouble g, GLdouble b, GLdouble a) { Color4f((float)r, (float)g, (float)b, (float)a); }
static void Color3ub(GLubyte r, GLubyte g, GLubyte b) { Color3f(Unsigned(r), Unsigned(g), Unsigned(b)); }
static void Color3ubv(const GLubyte* v) { Color3ub(v[0], v[1], v[2]); }
static void Color4ub(GLubyte r, GLubyte g, GLubyte b, GLubyte a)
{
    Color4f(Unsigned(r), Unsigned(g), Unsigned(b), Unsigned(a));
}
static void Color4ubv(const GLubyte* v) { Color4ub(v[0], v[1], v[2], v[3]); }
// Missing coordinates become t = 0, r = 0 and q = 1, so a q from an earlier glTexCoord4f does not
// linger.
static void TexCoord1f(GLfloat s) { SetCurrent(AttributeTex, s, 0.0f, 0.0f, 1.0f); }
static void TexCoord2f(GLfloat s, GLfloat t) { SetCurrent(AttributeTex, s, t, 0.0f, 1.0f); }
static void TexCoord2fv(const GLfloat* v) { SetCurrent(AttributeTex, v[0], v[1], 0.0f, 1.0f); }
static void TexCoord2d(GLdouble s, GLdouble t) { TexCoord2f((float)s, (float)t); }
static void TexCoord3f(GLfloat s, GLfloat t, GLfloat r) { SetCurrent(AttributeTex, s, t, r, 1.0f); }
static void TexCoord4f(GLfloat s, GLfloat t, GLfloat r, GLfloat q) { SetCurrent(AttributeTex, s, t, r, q); }

// ---------------------------------------------------------------------------
// Start, stop and the lookup

const Entry StateEntries[] = {
    FIXEDGL_ENTRY("glGetError", GetError),
    FIXEDGL_ENTRY("glGetString", GetString),
    FIXEDGL_ENTRY("glEnable", Enable),
    FIXEDGL_ENTRY("glDisable", Disable),
    FIXEDGL_ENTRY("glIsEnabled", IsEnabled),
    FIXEDGL_ENTRY("glGetIntegerv", GetIntegerv),
    FIXEDGL_ENTRY("glGetFloatv", GetFloatv),
    FIXEDGL_ENTRY("glGetDoublev", GetDoublev),
    FIXEDGL_ENTRY("glGetBooleanv", GetBooleanv),
    FIXEDGL_ENTRY("glGetLightfv", GetLightfv),
    FIXEDGL_ENTRY("glGetMaterialfv", GetMaterialfv),
    FIXEDGL_ENTRY("glLightfv", Lightfv),
    FIXEDGL_ENTRY("glLightf", Lightf),
    FIXEDGL_ENTRY("glLighti", Lighti),
    FIXEDGL_ENTRY("glLightModelfv", LightModelfv),
    FIXEDGL_ENTRY("glLightModelf", LightModelf),
    FIXEDGL_ENTRY("glLightModeli", LightModeli),
    FIXEDGL_ENTRY("glMaterialfv", Materialfv),
    FIXEDGL_ENTRY("glMaterialf", Materialf),
    FIXEDGL_ENTRY("glMateriali", Materiali),
    FIXEDGL_ENTRY("glShadeModel", ShadeModel),
    FIXEDGL_ENTRY("glLineWidth", LineWidth),
    FIXEDGL_ENTRY("glPolygonMode", PolygonMode),
    FIXEDGL_ENTRY("glCullFace", CullFace),
    FIXEDGL_ENTRY("glFrontFace", FrontFace),
    FIXEDGL_ENTRY("glBlendFunc", BlendFunc),
    FIXEDGL_ENTRY("glDepthMask", DepthMask),
    FIXEDGL_ENTRY("glDepthFunc", DepthFunc),
    FIXEDGL_ENTRY("glColorMask", ColorMask),
    FIXEDGL_ENTRY("glClear", Clear),
    FIXEDGL_ENTRY("glClearColor", ClearColor),
    FIXEDGL_ENTRY("glClearDepth", ClearDepth),
    FIXEDGL_ENTRY("glViewport", Viewport),
    FIXEDGL_ENTRY("glScissor", Scissor),
    FIXEDGL_ENTRY("glDepthRange", DepthRange),
    FIXEDGL_ENTRY("glHint", Hint),
    FIXEDGL_ENTRY("glFlush", Flush),
    FIXEDGL_ENTRY("glFinish", Finish),
    FIXEDGL_ENTRY("glPushAttrib", PushAttrib),
    FIXEDGL_ENTRY("glPopAttrib", PopAttrib),
    FIXEDGL_ENTRY("glRenderMode", RenderMode),
};
// Counted from the table, so an added row is in reach of the lookup at once.
const int StateEntryCount = (int)(sizeof StateEntries / sizeof StateEntries[0]);

const Entry DrawEntries[] = {
    FIXEDGL_ENTRY("glBegin", Begin),
    FIXEDGL_ENTRY("glEnd", End),
    FIXEDGL_ENTRY("glVertex2f", Vertex2f),
    FIXEDGL_ENTRY("glVertex2fv", Vertex2fv),
    FIXEDGL_ENTRY("glVertex2d", Vertex2d),
    FIXEDGL_ENTRY("glVertex2i", Vertex2i),
    FIXEDGL_ENTRY("glVertex3f", Vertex3f),
    FIXEDGL_ENTRY("glVertex3fv", Vertex3fv),
    FIXEDGL_ENTRY("glVertex3d", Vertex3d),
    FIXEDGL_ENTRY("glVertex3dv", Vertex3dv),
    FIXEDGL_ENTRY("glVertex3i", Vertex3i),
    FIXEDGL_ENTRY("glVertex4f", Vertex4f),
    FIXEDGL_ENTRY("glVertex4fv", Vertex4fv),
    FIXEDGL_ENTRY("glNormal3f", Normal3f),
    FIXEDGL_ENTRY("glNormal3fv", Normal3fv),
    FIXEDGL_ENTRY("glNormal3d", Normal3d),
    FIXEDGL_ENTRY("glNormal3dv", Normal3dv),
    FIXEDGL_ENTRY("glColor3f", Color3f),
    FIXEDGL_ENTRY("glColor3fv", Color3fv),
    FIXEDGL_ENTRY("glColor3d", Color3d),
    FIXEDGL_ENTRY("glColor4f", Color4f),
    FIXEDGL_ENTRY("glColor4fv", Color4fv),
    FIXEDGL_ENTRY("glColor4d", Color4d),
    FIXEDGL_ENTRY("glColor3ub", Color3ub),
    FIXEDGL_ENTRY("glColor3ubv", Color3ubv),
    FIXEDGL_ENTRY("glColor4ub", Color4ub),
    FIXEDGL_ENTRY("glColor4ubv", Color4ubv),
    FIXEDGL_ENTRY("glTexCoord1f", TexCoord1f),
    FIXEDGL_ENTRY("glTexCoord2f", TexCoord2f),
    FIXEDGL_ENTRY("glTexCoord2fv", TexCoord2fv),
    FIXEDGL_ENTRY("glTexCoord2d", TexCoord2d),
    FIXEDGL_ENTRY("glTexCoord3f", TexCoord3f),
    FIXEDGL_ENTRY("glTexCoord4f", TexCoord4f),
};
const int DrawEntryCount = (int)(sizeof DrawEntries / sizeof DrawEntries[0]);

// Used as the argument of FIXEDGL_ES_CALLS, which applies it to the ES calls. It leans on the
// names load, why and size of the function around it, and it returns from that function at the
// first call missing, with the name written to why.
#define FIXEDGL_LOAD_CALL(type, field, name)                                                                    \
    Es.field = (type)load(#name);                                                                               \
    if (Es.field == nullptr) {                                                                                  \
        snprintf(why, (size_t)size, "the GL has no %s", #name);                                                 \
        return false;                                                                                           \
    }

// After a failure Es may be filled in part. FixedGLStart then gives up before Started is set, and
// the next attempt writes the fields again.
static bool LoadCalls(FixedGLLoader load, char* why, int size)
{
    FIXEDGL_ES_CALLS(FIXEDGL_LOAD_CALL)
    return true;
}

// Brings the layer up on a context that must be current already, since ES is asked for its strings
// at once. The order is fixed: load the calls, check the version, reset State, start drawing, then
// send the state to ES. On failure it returns false with a reason in why.
bool FixedGLStart(FixedGLLoader load, int width, int height, char* why, int size)
{
    // A second start would wipe live state through ResetState and lose track of what is allocated,
    // so it is refused until FixedGLStop.
    if (State.Started) {
        snprintf(why, (size_t)size, "the layer is started already");
        return false;
    }
    if (!LoadCalls(load, why, size))
        return false;
    const char* version = (const char*)Es.GetString(GL_VERSION);
    // ES version strings begin with these nine characters, as in "OpenGL ES 3.0"; desktop GL's
    // begin with the version number. A null string is refused as well.
    if (version == nullptr || strncmp(version, "OpenGL ES", 9) != 0) {
        snprintf(why, (size_t)size, "the context is not OpenGL ES (%s)", version != nullptr ? version : "no version");
        return false;
    }
    const char* renderer = (const char*)Es.GetString(GL_RENDERER);
    // The text begins with 1.1 because programs parse the version number from the front of the
    // string; the real version follows for the reader.
    snprintf(Version, sizeof Version, "1.1 fixedgl on %s", version);
    snprintf(Renderer, sizeof Renderer, "fixedgl on %s", renderer != nullptr ? renderer : "an unnamed GL");
    ResetState(width, height);
    // Started is still false here, so FixedGLStop would do nothing; a start that fails midway is
    // therefore cleared up on the spot.
    if (!StartDrawing(why, size)) {
        StopDrawing();
        return false;
    }
    ApplyAll();
    Es.PixelStorei(GL_UNPACK_ALIGNMENT, 1);  // the layer repacks every image it hands on
    Es.PixelStorei(GL_PACK_ALIGNMENT, 4);
    // Set after ResetState, whose memset would clear it, and after the last step that can fail.
    State.Started = true;
    return true;
}

void StopTextures();

// Undoes FixedGLStart and frees what the calls since then allocated. It does nothing if the layer
// is not started, so it may be called twice. The pointers and counts are reset along with the
// memory, so that a later start begins with empty arrays.
void FixedGLStop()
{
    if (!State.Started)
        return;
    StopLists();
    StopTextures();
    StopDrawing();
    free(PrimitiveVertices);
    PrimitiveVertices = nullptr;
    PrimitiveCount = PrimitiveCapacity = 0;
    free(AttribStack);
    AttribStack = nullptr;
    AttribDepth = 0;
    State.Started = false;
}

// Looks a name up in the five tables and returns the layer's function, or null for a null or
// unknown name. Case counts. The search is a plain walk with strcmp, meant for lookups at start-up
// and not for each call. It works before FixedGLStart, though the functions themselves need the
// layer started.
FixedGLProc FixedGLProcAddress(const char* name)
{
    if (name == nullptr)
        return nullptr;
    struct Table {
        const Entry* Entries;
        // A pointer, because the counts of the other files' tables are not known when this one is
        // compiled, while their addresses are constants; the count is read at each lookup.
        const int* Count;
    };
    static const Table Tables[] = {
        { StateEntries, &StateEntryCount }, { MatrixEntries, &MatrixEntryCount }, { DrawEntries, &DrawEntryCount },
        { PixelEntries, &PixelEntryCount }, { ListEntries, &ListEntryCount },
    };
    for (const Table& t : Tables)
        for (int i = 0; i < *t.Count; i++)
            if (strcmp(t.Entries[i].Name, name) == 0)
                return t.Entries[i].Proc;
    return nullptr;
}
