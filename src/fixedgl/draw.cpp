// Primitives as ES 2.0 draws them: GL 1.1's quads, strips and polygons
// split as GL's reference rasterizers split them, each polygon outlined
// on its own edges in line polygon mode, lines wider than a pixel or
// smooth widened into quads in the vertex shader (ES lines are one pixel
// wide), and lighting and sphere maps by GL 1.1's equations per vertex in
// shaders made for each combination of the enables that reach them.
// Immediate mode gathers its primitives and draws them at the next change
// of state; a list's chunks are drawn from buffers made once.
#include "draw.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "lists.h"

// A vertex of a widened line: its own end, the other end, and which
// corner of the quad it is (side -1 or 1; end 0 for the first, 1 for the second).
struct WideVertex {
    Vertex Own;
    float Other[4];
    float Corner[2];
};

enum { LocPosition, LocNormal, LocColour, LocTex, LocOther, LocCorner, LocCount };

// What a shader is made for: bits of these.
enum {
    KeyLit = 1 << 0,
    KeyNormalize = 1 << 1,
    KeyLocalViewer = 1 << 2,
    KeySphereS = 1 << 3,
    KeySphereT = 1 << 4,
    KeyTexture = 1 << 5,
    KeyWide = 1 << 6,
    KeySmooth = 1 << 7,
    KeyPoints = 1 << 8,
    KeyFlatColour = 1 << 9,  // unlit, one colour for the whole draw: a uniform, never interpolated
    KeyLightShift = 10,  // then a bit for each light enabled
};

struct Program {
    unsigned Key;
    GLuint Name;
    unsigned Serial;  // State.Serial when its uniforms were last set
    GLint Mvp, Modelview, Normal, TexMatrix, Scene, Shininess, Viewport, LineWidth, Sampler, FlatColour;
    GLint LightAmbient, LightDiffuse, LightSpecular, LightPosition, LightSpotDirection, LightSpot, LightAttenuation;
    // The values last handed to each uniform: one the same as before is
    // not handed again (a list's parts change the matrices, seldom the rest).
    struct {
        float Mvp[16], Modelview[16], Normal[9], TexMatrix[16], Viewport[2], LineWidth[1], Scene[4], Shininess[1];
        float Ambient[MaxLights][4], Diffuse[MaxLights][4], Specular[MaxLights][4], Position[MaxLights][4];
        float Direction[MaxLights][3], Attenuation[MaxLights][3], Spot[MaxLights][2];
    } Sent;
};

// Whether v differs from what was sent (n floats), which it then becomes.
static bool Differs(float* sent, const float* v, int n)
{
    if (memcmp(sent, v, (size_t)n * sizeof(float)) == 0)
        return false;
    memcpy(sent, v, (size_t)n * sizeof(float));
    return true;
}

const int MaxPrograms = 64;
static Program Programs[MaxPrograms];
static int ProgramCount = 0;
static Program WindowProgram;  // glBitmap's fragments
static GLint WindowColour = -1, WindowViewport = -1;
static GLuint StreamBuffer = 0;
static int CurrentProgram = -2;  // index into Programs, -1 for WindowProgram

// What immediate mode has gathered: vertices of triangles, of segments
// (pairs) and of points, drawn together at the next change of state.
struct VertexArray {
    Vertex* Items;
    int Count, Capacity;
};
static VertexArray Triangles, Segments, Points;
static RunList Runs;

// The vertices just gathered into the array of kind, at the end of the runs.
static void AddRun(RunList* runs, int kind, int first, int count)
{
    if (runs->Count > 0 && runs->Items[runs->Count - 1].Kind == kind) {
        runs->Items[runs->Count - 1].Count += count;
        return;
    }
    if (runs->Count == runs->Capacity) {
        int capacity = runs->Capacity > 0 ? runs->Capacity * 2 : 8;
        DrawingRun* items = (DrawingRun*)realloc(runs->Items, (size_t)capacity * sizeof(DrawingRun));
        if (items == nullptr) {
            SetError(GL_OUT_OF_MEMORY);
            return;
        }
        runs->Items = items;
        runs->Capacity = capacity;
    }
    runs->Items[runs->Count++] = { kind, first, count };
}
static WideVertex* WideScratch = nullptr;
static int WideCapacity = 0;

static bool Grow(VertexArray* a, int more)
{
    if (a->Count + more <= a->Capacity)
        return true;
    int capacity = a->Capacity > 0 ? a->Capacity : 1024;
    while (capacity < a->Count + more)
        capacity *= 2;
    Vertex* items = (Vertex*)realloc(a->Items, (size_t)capacity * sizeof(Vertex));
    if (items == nullptr) {
        SetError(GL_OUT_OF_MEMORY);
        return false;
    }
    a->Items = items;
    a->Capacity = capacity;
    return true;
}

static void Push(VertexArray* a, const Vertex& v, RunList* runs, int kind)
{
    if (Grow(a, 1)) {
        AddRun(runs, kind, a->Count, 1);
        a->Items[a->Count++] = v;
    }
}

// ---------------------------------------------------------------------------
// Shaders

static const char* const VertexHead =
    "attribute vec4 aPosition;\n"
    "attribute vec3 aNormal;\n"
    "attribute vec4 aColour;\n"
    "attribute vec4 aTex;\n"
    "attribute vec4 aOther;\n"
    "attribute vec2 aCorner;\n"
    "uniform mat4 uMvp, uModelview, uTexMatrix;\n"
    "uniform mat3 uNormal;\n"
    "uniform vec4 uScene;\n"
    "uniform float uShininess, uLineWidth;\n"
    "uniform vec2 uViewport;\n"
    "uniform vec4 uLightAmbient[8], uLightDiffuse[8], uLightSpecular[8], uLightPosition[8];\n"
    "uniform vec3 uLightSpotDirection[8], uLightAttenuation[8];\n"
    "uniform vec2 uLightSpot[8];\n"
    "varying vec4 vColour;\n"
    "varying vec4 vTex;\n"
    "varying vec3 vLine;\n"
    "vec3 Light(int i, vec3 n, vec4 eye) {\n"
    "    vec4 p = uLightPosition[i];\n"
    "    vec3 vp = p.w != 0.0 ? p.xyz / p.w - eye.xyz / eye.w : p.xyz;\n"
    "    float d = length(vp);\n"
    "    vec3 l = d > 0.0 ? vp / d : vec3(0.0, 0.0, 1.0);\n"
    "    float att = 1.0;\n"
    "    if (p.w != 0.0) {\n"
    "        vec3 k = uLightAttenuation[i];\n"
    "        att = 1.0 / (k.x + k.y * d + k.z * d * d);\n"
    "    }\n"
    "    if (uLightSpot[i].y > -2.0) {\n"
    "        float s = dot(-l, normalize(uLightSpotDirection[i]));\n"
    "        att *= s < uLightSpot[i].y ? 0.0 : (s > 0.0 ? pow(s, uLightSpot[i].x) : 0.0);\n"
    "    }\n"
    "    float nl = dot(n, l);\n"
    "    vec3 c = uLightAmbient[i].rgb;\n"
    "    if (nl > 0.0) {\n"
    "        c += nl * uLightDiffuse[i].rgb;\n"
    "#ifdef LOCAL_VIEWER\n"
    "        vec3 h = normalize(l + normalize(-eye.xyz));\n"
    "#else\n"
    "        vec3 h = normalize(l + vec3(0.0, 0.0, 1.0));\n"
    "#endif\n"
    "        float nh = dot(n, h);\n"
    "        if (nh > 0.0)\n"
    "            c += (uShininess > 0.0 ? pow(nh, uShininess) : 1.0) * uLightSpecular[i].rgb;\n"
    "    }\n"
    "    return att * c;\n"
    "}\n";

static const char* const VertexBody =
    "void main() {\n"
    "    vec4 eye = uModelview * aPosition;\n"
    "    vec3 n = uNormal * aNormal;\n"
    "#ifdef NORMALIZE\n"
    "    n = normalize(n);\n"
    "#endif\n"
    "#ifdef LIT\n"
    "    vec3 c = uScene.rgb;\n"
    "    LIGHTS\n"
    "    vColour = vec4(clamp(c, 0.0, 1.0), uScene.a);\n"
    "#else\n"
    "    vColour = aColour;\n"
    "#endif\n"
    "    vec4 t = aTex;\n"
    "#if defined(SPHERE_S) || defined(SPHERE_T)\n"
    "    vec3 u = normalize(eye.xyz);\n"
    "    vec3 r = u - 2.0 * n * dot(n, u);\n"
    "    float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));\n"
    "#ifdef SPHERE_S\n"
    "    t.s = r.x / m + 0.5;\n"
    "#endif\n"
    "#ifdef SPHERE_T\n"
    "    t.t = r.y / m + 0.5;\n"
    "#endif\n"
    "#endif\n"
    "    vTex = uTexMatrix * t;\n"
    "    vec4 clip = uMvp * aPosition;\n"
    "#ifdef WIDE\n"
    "    vec4 other = uMvp * aOther;\n"
    // The segment clipped at the near and far planes before it is divided
    // by w (the ES clipper sees only the quad): an end beyond one is moved
    // along the segment to it, and a segment wholly beyond one is put out of
    // view. At the sides a widened line runs on out of the window and its
    // end there is cut by the window's edge, where GL's is cut by the clip
    // volume's: a pixel or two of the edge row may differ.
    "    bool gone = false;\n"
    "    vec4 own = clip;\n"
    "    for (int i = 4; i < 6; i++) {\n"
    "        vec4 plane = vec4(i == 0 ? 1.0 : (i == 1 ? -1.0 : 0.0), i == 2 ? 1.0 : (i == 3 ? -1.0 : 0.0),\n"
    "                          i == 4 ? 1.0 : (i == 5 ? -1.0 : 0.0), 1.0);\n"
    "        float da = dot(plane, own), db = dot(plane, other);\n"
    "        if (da < 0.0 && db < 0.0) gone = true;\n"
    "        else if (da < 0.0) own = mix(own, other, da / (da - db));\n"
    "        else if (db < 0.0) other = mix(other, own, db / (db - da));\n"
    "    }\n"
    "    clip = own;\n"
    "    vec2 a = clip.xy / clip.w * uViewport, b = other.xy / other.w * uViewport;\n"
    "    vec2 d = b - a;\n"
    "    float span = sqrt(dot(d, d));\n"
    "    vec2 dir = span > 0.0 ? d / span : vec2(1.0, 0.0);\n"
    "#ifdef SMOOTH\n"
    "    float halfWidth = uLineWidth * 0.5 + 0.5;\n"
    // dir runs from this end to the other, so the second end's sides are the first's turned round.
    "    float side = aCorner.y > 0.5 ? -aCorner.x : aCorner.x;\n"
    "    vec2 offset = vec2(-dir.y, dir.x) * side * halfWidth - dir * 0.5;\n"
    "    vLine = vec3(aCorner.x * halfWidth, aCorner.y > 0.5 ? span + 0.5 : -0.5, span);\n"
    "#else\n"
    "    float w = max(floor(uLineWidth + 0.5), 1.0) * 0.5;\n"
    // Across the major axis by the width, GL's wide aliased line; its ends
    // are the end points, where llvmpipe's exit rule may take a pixel
    // more or less.
    "    vec2 offset = abs(d.x) >= abs(d.y) ? vec2(0.0, aCorner.x * w) : vec2(aCorner.x * w, 0.0);\n"
    "    vLine = vec3(0.0);\n"
    "#endif\n"
    // Back in clip coordinates with this end's own w: the coverage is
    // interpolated across the quad with the ends' perspective, as llvmpipe
    // interpolates its smooth lines' (the same pixels to the level).
    "    gl_Position = gone ? vec4(0.0, 0.0, 2.0, 1.0) : vec4((a + offset) / uViewport * clip.w, clip.z, clip.w);\n"
    "#else\n"
    "    vLine = vec3(0.0);\n"
    "    gl_Position = clip;\n"
    "#endif\n"
    "#ifdef POINTS\n"
    "    gl_PointSize = 1.0;\n"
    "#endif\n"
    "}\n";

static const char* const FragmentSource =
    "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"
    "precision highp float;\n"
    "#else\n"
    "precision mediump float;\n"
    "#endif\n"
    "varying vec4 vColour;\n"
    "varying vec4 vTex;\n"
    "varying vec3 vLine;\n"
    "uniform sampler2D uSampler;\n"
    "uniform vec4 uFlatColour;\n"
    "uniform float uLineWidth;\n"
    "void main() {\n"
    "#ifdef FLAT_COLOUR\n"
    "    vec4 c = uFlatColour;\n"
    "#else\n"
    "    vec4 c = vColour;\n"
    "#endif\n"
    "#ifdef TEXTURE\n"
    "    c *= texture2DProj(uSampler, vec3(vTex.xy, vTex.w));\n"
    "#endif\n"
    "#ifdef SMOOTH\n"
    "    float across = clamp(uLineWidth * 0.5 + 0.5 - abs(vLine.x), 0.0, 1.0);\n"
    "    float along = clamp(min(vLine.y + 0.5, vLine.z + 0.5 - vLine.y), 0.0, 1.0);\n"
    // A pixel the line does not cover makes no fragment: it writes no depth.
    "    if (across * along <= 0.0)\n"
    "        discard;\n"
    "    c.a *= across * along;\n"
    "#endif\n"
    "    gl_FragColor = c;\n"
    "}\n";

static const char* const WindowVertexSource =
    "attribute vec4 aPosition;\n"
    "uniform vec4 uViewport;\n"  // x, y, width, height
    "void main() {\n"
    "    gl_Position = vec4((aPosition.xy - uViewport.xy) / uViewport.zw * 2.0 - 1.0, aPosition.z * 2.0 - 1.0, 1.0);\n"
    "    gl_PointSize = 1.0;\n"
    "}\n";

static const char* const WindowFragmentSource =
    "precision mediump float;\n"
    "uniform vec4 uColour;\n"
    "void main() { gl_FragColor = uColour; }\n";

static GLuint CompileShader(GLenum type, const char* const* sources, int count, char* why, int size)
{
    GLuint shader = Es.CreateShader(type);
    Es.ShaderSource(shader, count, sources, nullptr);
    Es.CompileShader(shader);
    GLint ok = 0;
    Es.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = "";
        Es.GetShaderInfoLog(shader, (GLsizei)sizeof log, nullptr, log);
        snprintf(why, (size_t)size, "a shader of the layer does not compile: %s", log);
        Es.DeleteShader(shader);
        return 0;
    }
    return shader;
}

static const char* const AttributeNames[LocCount] = { "aPosition", "aNormal", "aColour", "aTex", "aOther", "aCorner" };

static GLuint LinkProgram(const char* const* vertex, int vertexCount, const char* const* fragment, int fragmentCount,
                          char* why, int size)
{
    GLuint vs = CompileShader(GL_VERTEX_SHADER, vertex, vertexCount, why, size);
    if (vs == 0)
        return 0;
    GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragment, fragmentCount, why, size);
    if (fs == 0) {
        Es.DeleteShader(vs);
        return 0;
    }
    GLuint program = Es.CreateProgram();
    Es.AttachShader(program, vs);
    Es.AttachShader(program, fs);
    for (int i = 0; i < LocCount; i++)
        Es.BindAttribLocation(program, (GLuint)i, AttributeNames[i]);
    Es.LinkProgram(program);
    Es.DeleteShader(vs);
    Es.DeleteShader(fs);
    GLint ok = 0;
    Es.GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[512] = "";
        Es.GetProgramInfoLog(program, (GLsizei)sizeof log, nullptr, log);
        snprintf(why, (size_t)size, "a shader of the layer does not link: %s", log);
        Es.DeleteProgram(program);
        return 0;
    }
    return program;
}

static int FindProgram(unsigned key)
{
    for (int i = 0; i < ProgramCount; i++)
        if (Programs[i].Key == key)
            return i;
    if (ProgramCount == MaxPrograms) {
        // More combinations than any frame of this program uses: start over.
        for (int i = 0; i < ProgramCount; i++)
            Es.DeleteProgram(Programs[i].Name);
        ProgramCount = 0;
        CurrentProgram = -2;
    }
    char defines[512] = "";
    static const struct {
        unsigned Bit;
        const char* Name;
    } Defines[] = {
        { KeyLit, "LIT" }, { KeyNormalize, "NORMALIZE" }, { KeyLocalViewer, "LOCAL_VIEWER" },
        { KeySphereS, "SPHERE_S" }, { KeySphereT, "SPHERE_T" }, { KeyTexture, "TEXTURE" },
        { KeyWide, "WIDE" }, { KeySmooth, "SMOOTH" }, { KeyPoints, "POINTS" }, { KeyFlatColour, "FLAT_COLOUR" },
    };
    size_t n = 0;
    for (const auto& d : Defines)
        if ((key & d.Bit) != 0)
            n += (size_t)snprintf(defines + n, sizeof defines - n, "#define %s\n", d.Name);
    // The lights enabled, each a term of the sum.
    n += (size_t)snprintf(defines + n, sizeof defines - n, "#define LIGHTS ");
    for (int i = 0; i < MaxLights; i++)
        if ((key >> (KeyLightShift + i)) & 1)
            n += (size_t)snprintf(defines + n, sizeof defines - n, "c += Light(%d, n, eye);", i);
    snprintf(defines + n, sizeof defines - n, "\n");
    const char* vertex[] = { defines, VertexHead, VertexBody };
    const char* fragment[] = { defines, FragmentSource };
    char why[600];
    GLuint name = LinkProgram(vertex, 3, fragment, 2, why, (int)sizeof why);
    if (name == 0) {
        fprintf(stderr, "fixedgl: %s\n", why);
        return -1;
    }
    Program& p = Programs[ProgramCount];
    p.Key = key;
    p.Name = name;
    p.Serial = State.Serial - 1;
    memset(&p.Sent, 0xff, sizeof p.Sent);  // NaNs: nothing sent equals them
    Es.UseProgram(name);
    Es.Uniform1i(Es.GetUniformLocation(name, "uSampler"), 0);
    CurrentProgram = -2;
    p.Mvp = Es.GetUniformLocation(name, "uMvp");
    p.Modelview = Es.GetUniformLocation(name, "uModelview");
    p.Normal = Es.GetUniformLocation(name, "uNormal");
    p.TexMatrix = Es.GetUniformLocation(name, "uTexMatrix");
    p.Scene = Es.GetUniformLocation(name, "uScene");
    p.Shininess = Es.GetUniformLocation(name, "uShininess");
    p.Viewport = Es.GetUniformLocation(name, "uViewport");
    p.LineWidth = Es.GetUniformLocation(name, "uLineWidth");
    p.Sampler = Es.GetUniformLocation(name, "uSampler");
    p.FlatColour = Es.GetUniformLocation(name, "uFlatColour");
    p.LightAmbient = Es.GetUniformLocation(name, "uLightAmbient");
    p.LightDiffuse = Es.GetUniformLocation(name, "uLightDiffuse");
    p.LightSpecular = Es.GetUniformLocation(name, "uLightSpecular");
    p.LightPosition = Es.GetUniformLocation(name, "uLightPosition");
    p.LightSpotDirection = Es.GetUniformLocation(name, "uLightSpotDirection");
    p.LightSpot = Es.GetUniformLocation(name, "uLightSpot");
    p.LightAttenuation = Es.GetUniformLocation(name, "uLightAttenuation");
    return ProgramCount++;
}

// The shader for the enables of now, for primitives of this kind.
static unsigned ProgramKey(unsigned kind)
{
    unsigned key = kind;
    if (Enabled(CapLighting)) {
        key |= KeyLit;
        for (int i = 0; i < MaxLights; i++)
            if (Enabled(CapLight0 + i))
                key |= 1u << (KeyLightShift + i);
        if (State.Lighting.LocalViewer)
            key |= KeyLocalViewer;
    }
    if (Enabled(CapNormalize))
        key |= KeyNormalize;
    if (Enabled(CapTexture2D) && State.BoundTexture != 0) {
        key |= KeyTexture;
        if (Enabled(CapTexGenS) && State.TexGenMode[0] == GL_SPHERE_MAP)
            key |= KeySphereS;
        if (Enabled(CapTexGenT) && State.TexGenMode[1] == GL_SPHERE_MAP)
            key |= KeySphereT;
    }
    return key;
}

static void SetUniforms(Program& p)
{
    const Matrix& modelview = CurrentMatrix(StackModelview);
    if (Differs(p.Sent.Modelview, modelview.m, 16)) {
        Matrix mvp;
        MatrixMultiply(&mvp, CurrentMatrix(StackProjection), modelview);
        Es.UniformMatrix4fv(p.Modelview, 1, GL_FALSE, modelview.m);
        if (Differs(p.Sent.Mvp, mvp.m, 16))
            Es.UniformMatrix4fv(p.Mvp, 1, GL_FALSE, mvp.m);
        float normal[9];
        NormalMatrix(modelview, normal);
        if (Differs(p.Sent.Normal, normal, 9))
            Es.UniformMatrix3fv(p.Normal, 1, GL_FALSE, normal);
    } else {
        // The same modelview under another projection.
        Matrix mvp;
        MatrixMultiply(&mvp, CurrentMatrix(StackProjection), modelview);
        if (Differs(p.Sent.Mvp, mvp.m, 16))
            Es.UniformMatrix4fv(p.Mvp, 1, GL_FALSE, mvp.m);
    }
    if (Differs(p.Sent.TexMatrix, CurrentMatrix(StackTexture).m, 16))
        Es.UniformMatrix4fv(p.TexMatrix, 1, GL_FALSE, CurrentMatrix(StackTexture).m);
    const float viewport[2] = { (float)State.Viewport[2] * 0.5f, (float)State.Viewport[3] * 0.5f };
    if (Differs(p.Sent.Viewport, viewport, 2))
        Es.Uniform2f(p.Viewport, viewport[0], viewport[1]);
    if (Differs(p.Sent.LineWidth, &State.LineWidth, 1))
        Es.Uniform1f(p.LineWidth, State.LineWidth);
    if ((p.Key & KeyLit) == 0)
        return;
    // GL 1.1's lighting, the products of material and light worked here.
    const LightingState& l = State.Lighting;
    const Material& m = l.Materials[0];
    float scene[4];
    for (int c = 0; c < 3; c++)
        scene[c] = m.Emission[c] + m.Ambient[c] * l.ModelAmbient[c];
    scene[3] = m.Diffuse[3];
    if (Differs(p.Sent.Scene, scene, 4))
        Es.Uniform4fv(p.Scene, 1, scene);
    if (Differs(p.Sent.Shininess, &m.Shininess, 1))
        Es.Uniform1f(p.Shininess, m.Shininess);
    // The lights up to the last one enabled.
    int lights = 0;
    for (int i = 0; i < MaxLights; i++)
        if ((p.Key >> (KeyLightShift + i)) & 1)
            lights = i + 1;
    float ambient[MaxLights][4], diffuse[MaxLights][4], specular[MaxLights][4], position[MaxLights][4];
    float direction[MaxLights][3], attenuation[MaxLights][3], spot[MaxLights][2];
    for (int i = 0; i < lights; i++) {
        const Light& light = l.Lights[i];
        for (int c = 0; c < 4; c++) {
            ambient[i][c] = m.Ambient[c] * light.Ambient[c];
            diffuse[i][c] = m.Diffuse[c] * light.Diffuse[c];
            specular[i][c] = m.Specular[c] * light.Specular[c];
            position[i][c] = light.Position[c];
        }
        memcpy(direction[i], light.SpotDirection, sizeof direction[i]);
        memcpy(attenuation[i], light.Attenuation, sizeof attenuation[i]);
        spot[i][0] = light.SpotExponent;
        // A cutoff of 180 is no spot at all: -3 tells the shader so.
        spot[i][1] = light.SpotCutoff == 180.0f ? -3.0f : (float)cos(light.SpotCutoff * M_PI / 180.0);
    }
    if (lights == 0)
        return;
    if (Differs(&p.Sent.Ambient[0][0], &ambient[0][0], lights * 4))
        Es.Uniform4fv(p.LightAmbient, lights, &ambient[0][0]);
    if (Differs(&p.Sent.Diffuse[0][0], &diffuse[0][0], lights * 4))
        Es.Uniform4fv(p.LightDiffuse, lights, &diffuse[0][0]);
    if (Differs(&p.Sent.Specular[0][0], &specular[0][0], lights * 4))
        Es.Uniform4fv(p.LightSpecular, lights, &specular[0][0]);
    if (Differs(&p.Sent.Position[0][0], &position[0][0], lights * 4))
        Es.Uniform4fv(p.LightPosition, lights, &position[0][0]);
    if (Differs(&p.Sent.Direction[0][0], &direction[0][0], lights * 3))
        Es.Uniform3fv(p.LightSpotDirection, lights, &direction[0][0]);
    if (Differs(&p.Sent.Attenuation[0][0], &attenuation[0][0], lights * 3))
        Es.Uniform3fv(p.LightAttenuation, lights, &attenuation[0][0]);
    if (Differs(&p.Sent.Spot[0][0], &spot[0][0], lights * 2))
        Es.Uniform2fv(p.LightSpot, lights, &spot[0][0]);
}

// A colour the same at every vertex of an unlit draw is handed to the
// fragments whole, as GL's rasterizers keep a constant colour: interpolated
// from equal values it may come a rounding away, a level off.
static bool UseProgram(unsigned kind, const AttributeSource& source)
{
    bool flat = !source.Array[AttributeColour] && !Enabled(CapLighting);
    if (flat)
        kind |= KeyFlatColour;
    int index = FindProgram(ProgramKey(kind));
    if (index < 0)
        return false;
    Program& p = Programs[index];
    if (CurrentProgram != index) {
        Es.UseProgram(p.Name);
        CurrentProgram = index;
    }
    if (p.Serial != State.Serial) {
        SetUniforms(p);
        p.Serial = State.Serial;
    }
    if (flat)
        Es.Uniform4fv(p.FlatColour, 1, source.Value[AttributeColour]);
    return true;
}

// ---------------------------------------------------------------------------
// Vertex arrays

static void Attribute(int location, int components, size_t stride, const char* base, size_t offset, bool on)
{
    if (on) {
        Es.EnableVertexAttribArray((GLuint)location);
        // A buffer's offset is carried as an address; arithmetic on a null
        // base would be undefined, so the sum is made as an integer.
        Es.VertexAttribPointer((GLuint)location, components, GL_FLOAT, GL_FALSE, (GLsizei)stride,
                               (const void*)((uintptr_t)base + offset));
    } else {
        Es.DisableVertexAttribArray((GLuint)location);
    }
}

// The attributes from a buffer (or client memory with buffer 0 and base
// the data); the others one value for every vertex.
static void SetAttributes(const char* base, size_t stride, const AttributeSource& source, bool wide)
{
    const bool* baked = source.Array;
    Attribute(LocPosition, 4, stride, base, offsetof(Vertex, Position), true);
    Attribute(LocNormal, 3, stride, base, offsetof(Vertex, Normal), baked[AttributeNormal]);
    Attribute(LocColour, 4, stride, base, offsetof(Vertex, Colour), baked[AttributeColour]);
    Attribute(LocTex, 4, stride, base, offsetof(Vertex, Tex), baked[AttributeTex]);
    Attribute(LocOther, 4, stride, base, offsetof(WideVertex, Other), wide);
    Attribute(LocCorner, 2, stride, base, offsetof(WideVertex, Corner), wide);
    if (!baked[AttributeNormal]) {
        float n[4] = { source.Value[AttributeNormal][0], source.Value[AttributeNormal][1],
                       source.Value[AttributeNormal][2], 0.0f };
        Es.VertexAttrib4fv(LocNormal, n);
    }
    if (!baked[AttributeColour])
        Es.VertexAttrib4fv(LocColour, source.Value[AttributeColour]);
    if (!baked[AttributeTex])
        Es.VertexAttrib4fv(LocTex, source.Value[AttributeTex]);
}

static const float* AttributeOf(const Vertex& v, int attribute)
{
    return attribute == AttributeNormal ? v.Normal : (attribute == AttributeColour ? v.Colour : v.Tex);
}

// Each attribute an array where the vertices differ in it, else their one value.
static AttributeSource FindConstants(const Vertex* v, int count)
{
    AttributeSource s = {};
    for (int a = 0; a < AttributeCount; a++) {
        size_t bytes = (a == AttributeNormal ? 3 : 4) * sizeof(float);
        for (int i = 1; i < count && !s.Array[a]; i++)
            s.Array[a] = memcmp(AttributeOf(v[i], a), AttributeOf(v[0], a), bytes) != 0;
        if (count > 0)
            memcpy(s.Value[a], AttributeOf(v[0], a), bytes);
    }
    return s;
}

static bool WideLines()
{
    return State.LineWidth != 1.0f || Enabled(CapLineSmooth);
}

// Each segment (a pair of vertices) as two triangles of a quad about it,
// split on the diagonal llvmpipe splits its smooth lines' quads on (which,
// interpolated with perspective, decides where the coverage falls).
static int Widen(const Vertex* pairs, int count, WideVertex* out)
{
    static const float Corners[6][3] = {  // end, side
        { 0, -1 }, { 0, 1 }, { 1, -1 }, { 0, 1 }, { 1, 1 }, { 1, -1 },
    };
    int n = 0;
    for (int s = 0; s + 1 < count; s += 2) {
        for (const auto& c : Corners) {
            int end = (int)c[0];
            WideVertex& w = out[n++];
            w.Own = pairs[s + end];
            memcpy(w.Other, pairs[s + 1 - end].Position, sizeof w.Other);
            w.Corner[0] = c[1];
            w.Corner[1] = (float)end;
        }
    }
    return n;
}

// Segments first to first + count of the pairs in buffer, or of their
// quads in wideBuffer. Lines are not faces: no culling of the quads they
// are widened into.
static void DrawSegments(GLuint buffer, GLuint wideBuffer, int first, int count, const AttributeSource& baked)
{
    if (count == 0)
        return;
    bool culled = Enabled(CapCullFace);
    if (WideLines()) {
        unsigned kind = KeyWide | (Enabled(CapLineSmooth) ? KeySmooth : 0);
        if (!UseProgram(kind, baked))
            return;
        if (culled)
            Es.Disable(GL_CULL_FACE);
        Es.BindBuffer(GL_ARRAY_BUFFER, wideBuffer);
        SetAttributes(nullptr, sizeof(WideVertex), baked, true);
        Es.DrawArrays(GL_TRIANGLES, first / 2 * 6, count / 2 * 6);
    } else {
        if (!UseProgram(0, baked))
            return;
        Es.BindBuffer(GL_ARRAY_BUFFER, buffer);
        SetAttributes(nullptr, sizeof(Vertex), baked, false);
        Es.DrawArrays(GL_LINES, first, count);
    }
    if (culled)
        Es.Enable(GL_CULL_FACE);
}

static void DrawVertices(GLenum mode, unsigned kind, GLuint buffer, int first, int count,
                         const AttributeSource& baked)
{
    if (count == 0 || !UseProgram(kind, baked))
        return;
    Es.BindBuffer(GL_ARRAY_BUFFER, buffer);
    SetAttributes(nullptr, sizeof(Vertex), baked, false);
    Es.DrawArrays(mode, first, count);
}

// Client memory through the one stream buffer (WebGL draws from buffers only).
static GLuint Stream(const void* data, size_t bytes)
{
    Es.BindBuffer(GL_ARRAY_BUFFER, StreamBuffer);
    Es.BufferData(GL_ARRAY_BUFFER, (GLsizeiptr)bytes, data, GL_STREAM_DRAW);
    return StreamBuffer;
}

static bool GrowWide(int count)
{
    if (count <= WideCapacity)
        return true;
    WideVertex* w = (WideVertex*)realloc(WideScratch, (size_t)count * sizeof(WideVertex));
    if (w == nullptr) {
        SetError(GL_OUT_OF_MEMORY);
        return false;
    }
    WideScratch = w;
    WideCapacity = count;
    return true;
}

// The runs of a drawing in order, its arrays in buffers (or client memory
// in the stream buffer, widened there as needed).
static void DrawRuns(const RunList& runs, GLuint triangles, GLuint indices, GLuint segments, GLuint wide,
                     GLuint points, const AttributeSource& baked)
{
    for (int r = 0; r < runs.Count; r++) {
        const DrawingRun& run = runs.Items[r];
        switch (run.Kind) {
        case RunTriangles:
            if (indices != 0) {
                if (!UseProgram(0, baked))
                    break;
                Es.BindBuffer(GL_ARRAY_BUFFER, triangles);
                SetAttributes(nullptr, sizeof(Vertex), baked, false);
                Es.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
                Es.DrawElements(GL_TRIANGLES, run.Count, GL_UNSIGNED_SHORT,
                                (const void*)((size_t)run.First * sizeof(GLushort)));
                Es.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            } else {
                DrawVertices(GL_TRIANGLES, 0, triangles, run.First, run.Count, baked);
            }
            break;
        case RunSegments:
            DrawSegments(segments, wide, run.First, run.Count, baked);
            break;
        default:
            DrawVertices(GL_POINTS, KeyPoints, points, run.First, run.Count, baked);
            break;
        }
    }
}

void FlushBatch()
{
    if (Runs.Count == 0)
        return;
    GLuint triangles = 0, segments = 0, wide = 0, points = 0;
    // Each array in the stream buffer in turn, drawn while it is there.
    for (int r = 0; r < Runs.Count; r++) {
        const DrawingRun& run = Runs.Items[r];
        DrawingRun shifted = run;
        shifted.First = 0;
        RunList one = { &shifted, 1, 1 };
        if (run.Kind == RunTriangles) {
            triangles = Stream(Triangles.Items + run.First, (size_t)run.Count * sizeof(Vertex));
        } else if (run.Kind == RunPoints) {
            points = Stream(Points.Items + run.First, (size_t)run.Count * sizeof(Vertex));
        } else if (WideLines()) {
            int n = run.Count / 2 * 6;
            if (!GrowWide(n))
                continue;
            Widen(Segments.Items + run.First, run.Count, WideScratch);
            wide = Stream(WideScratch, (size_t)n * sizeof(WideVertex));
        } else {
            segments = Stream(Segments.Items + run.First, (size_t)run.Count * sizeof(Vertex));
        }
        const VertexArray& from =
            run.Kind == RunTriangles ? Triangles : (run.Kind == RunPoints ? Points : Segments);
        DrawRuns(one, triangles, 0, segments, wide, points, FindConstants(from.Items + run.First, run.Count));
    }
    Triangles.Count = Segments.Count = Points.Count = 0;
    Runs.Count = 0;
}

// ---------------------------------------------------------------------------
// Primitives

// The window-space signed area of a polygon, from its clip coordinates:
// positive when counter-clockwise. A vertex behind the eye makes the
// sign GL's own homogeneous test would give uncertain; it counts as front.
static bool FrontFacing(const Vertex* v, const int* index, int count, const Matrix& mvp)
{
    double area = 0.0;
    float first[2] = { 0, 0 }, previous[2] = { 0, 0 };
    for (int i = 0; i < count; i++) {
        float clip[4];
        MatrixTransform(mvp, v[index[i]].Position, clip);
        if (clip[3] <= 0.0f)
            return true;
        float p[2] = { clip[0] / clip[3] * (float)State.Viewport[2], clip[1] / clip[3] * (float)State.Viewport[3] };
        if (i == 0) {
            first[0] = p[0];
            first[1] = p[1];
        } else {
            area += (double)previous[0] * p[1] - (double)p[0] * previous[1];
        }
        previous[0] = p[0];
        previous[1] = p[1];
    }
    area += (double)previous[0] * first[1] - (double)first[0] * previous[1];
    return State.FrontFace == GL_CCW ? area >= 0.0 : area <= 0.0;
}

struct IndexArray {
    GLushort* Items;
    int Count, Capacity;
};

struct Assembly {
    VertexArray* Triangles;
    VertexArray* Segments;
    VertexArray* Points;
    RunList* Runs;
    // With indices: triangles as indices (Base + the vertex's own) into
    // the vertices as they are, not copies of them.
    IndexArray* Indices;
    int Base;
    // The polygon mode of each face, and whether faces are culled here (in
    // the gathering) or left to the GL's culling of triangles.
    GLenum Mode[2];
    bool Cull;
    GLenum CullFace;
    Matrix Mvp;
};

static void Triangle(const Assembly& a, const Vertex* v, int i0, int i1, int i2)
{
    if (a.Indices != nullptr) {
        IndexArray* x = a.Indices;
        if (x->Count + 3 > x->Capacity) {
            int capacity = x->Capacity > 0 ? x->Capacity * 2 : 1024;
            GLushort* items = (GLushort*)realloc(x->Items, (size_t)capacity * sizeof(GLushort));
            if (items == nullptr) {
                SetError(GL_OUT_OF_MEMORY);
                return;
            }
            x->Items = items;
            x->Capacity = capacity;
        }
        AddRun(a.Runs, RunTriangles, x->Count, 3);
        x->Items[x->Count++] = (GLushort)(a.Base + i0);
        x->Items[x->Count++] = (GLushort)(a.Base + i1);
        x->Items[x->Count++] = (GLushort)(a.Base + i2);
        return;
    }
    if (Grow(a.Triangles, 3)) {
        AddRun(a.Runs, RunTriangles, a.Triangles->Count, 3);
        a.Triangles->Items[a.Triangles->Count++] = v[i0];
        a.Triangles->Items[a.Triangles->Count++] = v[i1];
        a.Triangles->Items[a.Triangles->Count++] = v[i2];
    }
}

static void Segment(const Assembly& a, const Vertex& p, const Vertex& q)
{
    if (Grow(a.Segments, 2)) {
        AddRun(a.Runs, RunSegments, a.Segments->Count, 2);
        a.Segments->Items[a.Segments->Count++] = p;
        a.Segments->Items[a.Segments->Count++] = q;
    }
}

// One polygon of count vertices (index into v), in the order GL's
// reference rasterizers split it: a quad into (0, 1, 3) and (1, 2, 3), a
// polygon into a fan about its first vertex.
static void Polygon(const Assembly& a, const Vertex* v, const int* index, int count, bool quad)
{
    GLenum mode = a.Mode[0];
    bool needFacing = a.Mode[0] != a.Mode[1] || (a.Cull && a.Mode[0] != GL_FILL);
    if (needFacing) {
        bool front = FrontFacing(v, index, count, a.Mvp);
        if (a.Cull && (a.CullFace == GL_FRONT_AND_BACK || (a.CullFace == GL_FRONT) == front))
            return;
        mode = a.Mode[front ? 0 : 1];
    }
    if (mode == GL_FILL) {
        if (quad) {
            Triangle(a, v, index[0], index[1], index[3]);
            Triangle(a, v, index[1], index[2], index[3]);
        } else {
            for (int i = 1; i + 1 < count; i++)
                Triangle(a, v, index[i], index[i + 1], index[0]);
        }
    } else if (mode == GL_LINE) {
        // Where edges meet, the first drawn wins the depth test: in the
        // order llvmpipe draws them, a triangle's and a quad's closing edge
        // first, a polygon's from its first vertex.
        int start = count == 3 || quad ? count - 1 : 0;
        for (int k = 0; k < count; k++) {
            int i = (start + k) % count;
            Segment(a, v[index[i]], v[index[(i + 1) % count]]);
        }
    } else {
        for (int i = 0; i < count; i++)
            Push(a.Points, v[index[i]], a.Runs, RunPoints);
    }
}

static void Assemble(const Assembly& a, GLenum mode, const Vertex* v, int count)
{
    int index[4];
    switch (mode) {
    case GL_POINTS:
        for (int i = 0; i < count; i++)
            Push(a.Points, v[i], a.Runs, RunPoints);
        break;
    case GL_LINES:
        for (int i = 0; i + 1 < count; i += 2)
            Segment(a, v[i], v[i + 1]);
        break;
    case GL_LINE_STRIP:
    case GL_LINE_LOOP:
        for (int i = 0; i + 1 < count; i++)
            Segment(a, v[i], v[i + 1]);
        if (mode == GL_LINE_LOOP && count > 2)
            Segment(a, v[count - 1], v[0]);
        break;
    case GL_TRIANGLES:
        for (int i = 0; i + 2 < count; i += 3) {
            index[0] = i; index[1] = i + 1; index[2] = i + 2;
            Polygon(a, v, index, 3, false);
        }
        break;
    case GL_TRIANGLE_STRIP:
        for (int i = 0; i + 2 < count; i++) {
            // every other triangle turned back to the strip's winding
            index[0] = (i & 1) ? i + 1 : i; index[1] = (i & 1) ? i : i + 1; index[2] = i + 2;
            Polygon(a, v, index, 3, false);
        }
        break;
    case GL_TRIANGLE_FAN:
        for (int i = 1; i + 1 < count; i++) {
            index[0] = 0; index[1] = i; index[2] = i + 1;
            Polygon(a, v, index, 3, false);
        }
        break;
    case GL_QUADS:
        for (int i = 0; i + 3 < count; i += 4) {
            index[0] = i; index[1] = i + 1; index[2] = i + 2; index[3] = i + 3;
            Polygon(a, v, index, 4, true);
        }
        break;
    case GL_QUAD_STRIP:
        for (int i = 0; i + 3 < count; i += 2) {
            // the strip's quad in its own order; split on the diagonal from
            // its first vertex, as the reference rasterizers split it
            index[0] = i + 2; index[1] = i; index[2] = i + 1; index[3] = i + 3;
            Polygon(a, v, index, 4, true);
        }
        break;
    case GL_POLYGON: {
        if (count < 3)
            break;
        int* all = (int*)malloc((size_t)count * sizeof(int));
        if (all == nullptr) {
            SetError(GL_OUT_OF_MEMORY);
            break;
        }
        for (int i = 0; i < count; i++)
            all[i] = i;
        Polygon(a, v, all, count, false);
        free(all);
        break;
    }
    default:
        break;
    }
}

static Assembly StateAssembly(VertexArray* triangles, VertexArray* segments, VertexArray* points, RunList* runs)
{
    Assembly a;
    a.Triangles = triangles;
    a.Segments = segments;
    a.Points = points;
    a.Runs = runs;
    a.Indices = nullptr;
    a.Base = 0;
    a.Mode[0] = State.PolygonMode[0];
    a.Mode[1] = State.PolygonMode[1];
    a.Cull = Enabled(CapCullFace);
    a.CullFace = State.CullFace;
    if (a.Mode[0] != a.Mode[1] || (a.Cull && a.Mode[0] != GL_FILL))
        MatrixMultiply(&a.Mvp, CurrentMatrix(StackProjection), CurrentMatrix(StackModelview));
    else
        MatrixIdentity(&a.Mvp);
    return a;
}

void DrawPrimitive(GLenum mode, const Vertex* vertices, int count)
{
    Assembly a = StateAssembly(&Triangles, &Segments, &Points, &Runs);
    Assemble(a, mode, vertices, count);
}

// ---------------------------------------------------------------------------
// Chunks of display lists

static GLuint Upload(const void* data, size_t bytes)
{
    if (bytes == 0)
        return 0;
    GLuint buffer = 0;
    Es.GenBuffers(1, &buffer);
    Es.BindBuffer(GL_ARRAY_BUFFER, buffer);
    Es.BufferData(GL_ARRAY_BUFFER, (GLsizeiptr)bytes, data, GL_STATIC_DRAW);
    return buffer;
}

static void FreeDrawing(GpuDrawing* d)
{
    GLuint buffers[5] = { d->Triangles, d->Segments, d->Wide, d->Points, d->TriangleIndices };
    for (GLuint b : buffers)
        if (b != 0)
            Es.DeleteBuffers(1, &b);
    free(d->Runs.Items);
    memset(d, 0, sizeof *d);
}

static void BuildDrawing(Chunk* chunk, GpuDrawing* d, GLenum polygonMode)
{
    VertexArray t = {}, s = {}, p = {};
    IndexArray x = {};
    Assembly a;
    a.Triangles = &t;
    a.Segments = &s;
    a.Points = &p;
    a.Runs = &d->Runs;
    // 16-bit indices reach 65536 vertices: a larger chunk copies them.
    a.Indices = chunk->VertexCount <= 65536 ? &x : nullptr;
    a.Base = 0;
    a.Mode[0] = a.Mode[1] = polygonMode;
    a.Cull = false;
    a.CullFace = GL_BACK;
    MatrixIdentity(&a.Mvp);
    for (int i = 0; i < chunk->PrimitiveCount; i++) {
        const ChunkPrimitive& prim = chunk->Primitives[i];
        a.Base = prim.First;
        Assemble(a, prim.Mode, chunk->Vertices + prim.First, prim.Count);
    }
    if (a.Indices != nullptr && x.Count > 0) {
        d->Triangles = Upload(chunk->Vertices, (size_t)chunk->VertexCount * sizeof(Vertex));
        d->TriangleCount = chunk->VertexCount;
        if (x.Count > 0) {
            Es.GenBuffers(1, &d->TriangleIndices);
            Es.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, d->TriangleIndices);
            Es.BufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)((size_t)x.Count * sizeof(GLushort)), x.Items,
                          GL_STATIC_DRAW);
            Es.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        }
    } else {
        d->Triangles = Upload(t.Items, (size_t)t.Count * sizeof(Vertex));
        d->TriangleCount = t.Count;
    }
    free(x.Items);
    d->Segments = Upload(s.Items, (size_t)s.Count * sizeof(Vertex));
    d->SegmentCount = s.Count;
    int wide = s.Count / 2 * 6;
    if (wide > 0 && GrowWide(wide)) {
        Widen(s.Items, s.Count, WideScratch);
        d->Wide = Upload(WideScratch, (size_t)wide * sizeof(WideVertex));
        d->WideCount = wide;
    }
    d->Points = Upload(p.Items, (size_t)p.Count * sizeof(Vertex));
    d->PointCount = p.Count;
    d->Built = true;
    free(t.Items);
    free(s.Items);
    free(p.Items);
}

void DrawChunk(Chunk* chunk)
{
    FlushBatch();
    GpuDrawing* d = nullptr;
    GLenum front = State.PolygonMode[0], back = State.PolygonMode[1];
    if (front == GL_FILL && back == GL_FILL)
        d = &chunk->Filled;  // the GL culls the triangles itself
    else if (front == GL_LINE && back == GL_LINE && !Enabled(CapCullFace))
        d = &chunk->Outlined;
    if (d != nullptr) {
        if (!d->Built)
            BuildDrawing(chunk, d, front);
        if (!chunk->ConstantsFound) {
            chunk->Constants = FindConstants(chunk->Vertices, chunk->VertexCount);
            chunk->ConstantsFound = true;
        }
        // An attribute the list did not give is the current value here.
        AttributeSource source = chunk->Constants;
        for (int a = 0; a < AttributeCount; a++)
            if (!chunk->Baked[a])
                source.Array[a] = false;
        if (!chunk->Baked[AttributeNormal])
            memcpy(source.Value[AttributeNormal], State.Current.Normal, 3 * sizeof(float));
        if (!chunk->Baked[AttributeColour])
            memcpy(source.Value[AttributeColour], State.Current.Colour, 4 * sizeof(float));
        if (!chunk->Baked[AttributeTex])
            memcpy(source.Value[AttributeTex], State.Current.Tex, 4 * sizeof(float));
        DrawRuns(d->Runs, d->Triangles, d->TriangleIndices, d->Segments, d->Wide, d->Points, source);
    } else {
        // Faces decided one by one under this frame's matrices: through
        // immediate mode, with the current values where the list gave none.
        Vertex* v = (Vertex*)malloc((size_t)(chunk->VertexCount > 0 ? chunk->VertexCount : 1) * sizeof(Vertex));
        if (v == nullptr) {
            SetError(GL_OUT_OF_MEMORY);
            return;
        }
        for (int i = 0; i < chunk->VertexCount; i++) {
            v[i] = chunk->Vertices[i];
            if (!chunk->Baked[AttributeNormal])
                memcpy(v[i].Normal, State.Current.Normal, sizeof v[i].Normal);
            if (!chunk->Baked[AttributeColour])
                memcpy(v[i].Colour, State.Current.Colour, sizeof v[i].Colour);
            if (!chunk->Baked[AttributeTex])
                memcpy(v[i].Tex, State.Current.Tex, sizeof v[i].Tex);
        }
        for (int i = 0; i < chunk->PrimitiveCount; i++)
            DrawPrimitive(chunk->Primitives[i].Mode, v + chunk->Primitives[i].First, chunk->Primitives[i].Count);
        free(v);
        FlushBatch();
    }
    // The values the list gave are current after it, as after immediate mode.
    if (chunk->Baked[AttributeNormal])
        memcpy(State.Current.Normal, chunk->Last[AttributeNormal], sizeof State.Current.Normal);
    if (chunk->Baked[AttributeColour])
        memcpy(State.Current.Colour, chunk->Last[AttributeColour], sizeof State.Current.Colour);
    if (chunk->Baked[AttributeTex])
        memcpy(State.Current.Tex, chunk->Last[AttributeTex], sizeof State.Current.Tex);
}

void PrepareChunk(Chunk* chunk)
{
    if (!chunk->Filled.Built)
        BuildDrawing(chunk, &chunk->Filled, GL_FILL);
    if (!chunk->ConstantsFound) {
        chunk->Constants = FindConstants(chunk->Vertices, chunk->VertexCount);
        chunk->ConstantsFound = true;
    }
}

void FreeChunk(Chunk* chunk)
{
    FreeDrawing(&chunk->Filled);
    FreeDrawing(&chunk->Outlined);
    free(chunk->Vertices);
    free(chunk->Primitives);
    memset(chunk, 0, sizeof *chunk);
}

// ---------------------------------------------------------------------------
// Window points, clearing, and the ES state of GL 1.1's enables

void DrawWindowPoints(const float* xyz, int count, const float colour[4])
{
    FlushBatch();
    if (count == 0 || WindowProgram.Name == 0)
        return;
    if (CurrentProgram != -1) {
        Es.UseProgram(WindowProgram.Name);
        CurrentProgram = -1;
    }
    Es.Uniform4fv(WindowColour, 1, colour);
    float viewport[4] = { (float)State.Viewport[0], (float)State.Viewport[1], (float)State.Viewport[2],
                          (float)State.Viewport[3] };
    Es.Uniform4fv(WindowViewport, 1, viewport);
    Es.BindBuffer(GL_ARRAY_BUFFER, Stream(xyz, (size_t)count * 3 * sizeof(float)));
    Es.EnableVertexAttribArray(LocPosition);
    Es.VertexAttribPointer(LocPosition, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
    for (int i = 1; i < LocCount; i++)
        Es.DisableVertexAttribArray((GLuint)i);
    Es.DrawArrays(GL_POINTS, 0, count);
}

void ClearBuffers(GLbitfield mask)
{
    FlushBatch();
    Es.Clear(mask);
}

void ApplyCapability(int capability)
{
    static const struct {
        int Capability;
        GLenum Es;
    } Mapped[] = {
        { CapDepthTest, GL_DEPTH_TEST }, { CapBlend, GL_BLEND }, { CapCullFace, GL_CULL_FACE },
        { CapScissorTest, GL_SCISSOR_TEST }, { CapDither, GL_DITHER },
        { CapPolygonOffsetFill, GL_POLYGON_OFFSET_FILL },
    };
    for (const auto& m : Mapped)
        if (m.Capability == capability) {
            if (Enabled(capability))
                Es.Enable(m.Es);
            else
                Es.Disable(m.Es);
        }
}

bool StartDrawing(char* why, int size)
{
    const char* vertex[] = { WindowVertexSource };
    const char* fragment[] = { WindowFragmentSource };
    WindowProgram.Name = LinkProgram(vertex, 1, fragment, 1, why, size);
    if (WindowProgram.Name == 0)
        return false;
    WindowColour = Es.GetUniformLocation(WindowProgram.Name, "uColour");
    WindowViewport = Es.GetUniformLocation(WindowProgram.Name, "uViewport");
    Es.GenBuffers(1, &StreamBuffer);
    ProgramCount = 0;
    CurrentProgram = -2;
    // The first shader of all, so a GL that cannot build them says so now.
    if (FindProgram(KeyLit | KeyNormalize | (1u << KeyLightShift)) < 0) {
        snprintf(why, (size_t)size, "the lighting shader does not build on this GL");
        return false;
    }
    return true;
}

void StopDrawing()
{
    for (int i = 0; i < ProgramCount; i++)
        Es.DeleteProgram(Programs[i].Name);
    ProgramCount = 0;
    if (WindowProgram.Name != 0)
        Es.DeleteProgram(WindowProgram.Name);
    WindowProgram.Name = 0;
    if (StreamBuffer != 0)
        Es.DeleteBuffers(1, &StreamBuffer);
    StreamBuffer = 0;
    CurrentProgram = -2;
    VertexArray* arrays[] = { &Triangles, &Segments, &Points };
    for (VertexArray* a : arrays) {
        free(a->Items);
        memset(a, 0, sizeof *a);
    }
    free(Runs.Items);
    memset(&Runs, 0, sizeof Runs);
    free(WideScratch);
    WideScratch = nullptr;
    WideCapacity = 0;
}
