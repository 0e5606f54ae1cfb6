// The three matrix stacks and GL 1.1's matrix calls. Products and the
// rotation are worked in single precision in the order GL's reference
// implementations use, with the axis-aligned rotations exact, so vertices
// land where a desktop GL puts them.
#include <math.h>
#include <string.h>

#include "internal.h"
#include "lists.h"

// Keeps the matrix stacks in State and works GL's matrix calls on the top of the one
// State.MatrixMode selects. An entry point first offers its call to RecordCall, then asks Refused,
// and only then runs the Do* function; a replayed list calls the Do* functions directly. Matrices
// are column-major, with row r of column c at m[c * 4 + r], and a new transform is multiplied on
// the right. Depth counts the entries in use and must be at least 1 for there to be a top, so
// ResetMatrices has to run before the rest.
const int StackLimits[StackCount] = { 32, 32, 10 };  // as Mesa's: the GL asks for at least 32, 2 and 2

void MatrixIdentity(Matrix* m)
{
    memset(m->m, 0, sizeof m->m);
    m->m[0] = m->m[5] = m->m[10] = m->m[15] = 1.0f;
}

// Forms a times b in a local matrix and copies it last, so out may be a or b; MultiplyCurrent
// depends on that.
void MatrixMultiply(Matrix* out, const Matrix& a, const Matrix& b)
{
    Matrix p;
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            // Row i of a times column j of b. Index 12, for one, is row 0 of column 3, the x
            // translation.
            p.m[j * 4 + i] = a.m[0 * 4 + i] * b.m[j * 4 + 0] + a.m[1 * 4 + i] * b.m[j * 4 + 1] +
                             a.m[2 * 4 + i] * b.m[j * 4 + 2] + a.m[3 * 4 + i] * b.m[j * 4 + 3];
        }
    }
    *out = p;
}

// The result is gathered in r first, so in and out may be the same array.
void MatrixTransform(const Matrix& m, const float in[4], float out[4])
{
    float r[4];
    for (int i = 0; i < 4; i++)
        r[i] = m.m[0 * 4 + i] * in[0] + m.m[1 * 4 + i] * in[1] + m.m[2 * 4 + i] * in[2] + m.m[3 * 4 + i] * in[3];
    memcpy(out, r, sizeof r);
}

const Matrix& CurrentMatrix(int stack)
{
    return State.Stacks[stack][State.Depth[stack] - 1];
}

// The pointer is to the present top; after a push, a pop or a change of mode it must be asked for
// again.
static Matrix* Top()
{
    return &State.Stacks[State.MatrixMode][State.Depth[State.MatrixMode] - 1];
}

// Sets just the bottom entry of each stack; those above are filled by DoPushMatrix before they are
// read.
void ResetMatrices()
{
    for (int s = 0; s < StackCount; s++) {
        State.Depth[s] = 1;
        MatrixIdentity(&State.Stacks[s][0]);
    }
    State.MatrixMode = StackModelview;
}

// Gives the matrix that keeps normals perpendicular to surfaces under m; the translation plays no
// part. A uniform scale of 2 has cofactors of 4 and a determinant of 8, so the diagonal comes out
// as 0.5.
void NormalMatrix(const Matrix& m, float out[9])
{
    // The inverse of the upper 3x3 by cofactors, in double, then transposed.
    double a[3][3];
    for (int c = 0; c < 3; c++)
        for (int r = 0; r < 3; r++)
            a[r][c] = m.m[c * 4 + r];
    double cof[3][3];
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) {
            // Taking the next two rows and columns in a cycle builds the cofactor's sign in. For r
            // 0 and c 1 this gives a[1][2] * a[2][0] - a[1][0] * a[2][2], already negated.
            int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            cof[r][c] = a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1];
        }
    double det = a[0][0] * cof[0][0] + a[0][1] * cof[0][1] + a[0][2] * cof[0][2];
    if (det == 0.0)
        det = 1.0;  // a singular modelview: normals go where they may, as GL leaves them
    // (inverse)^T = cof / det; column-major out[c*3+r] = cof[r][c]/det
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            out[c * 3 + r] = (float)(cof[r][c] / det);
}

// Matrix changes that come between glBegin and glEnd are errors; inside
// a list being compiled they are recorded.
static bool Refused()
{
    if (State.Primitive >= 0) {
        SetError(GL_INVALID_OPERATION);
        return true;
    }
    // The flush must come before the matrix changes. Both steps belong to direct calls; Replay
    // does them itself for the calls that alter a matrix.
    FlushBatch();
    State.Serial++;
    return false;
}

// The top becomes top times by, so the newest transform is the first applied to a vertex.
static void MultiplyCurrent(const Matrix& by)
{
    Matrix* top = Top();
    MatrixMultiply(top, *top, by);
}

void DoMatrixMode(GLenum mode)
{
    switch (mode) {
    case GL_MODELVIEW: State.MatrixMode = StackModelview; break;
    case GL_PROJECTION: State.MatrixMode = StackProjection; break;
    case GL_TEXTURE: State.MatrixMode = StackTexture; break;
    default: SetError(GL_INVALID_ENUM); break;
    }
}

// Copies the top one place up, so the new top starts equal to the old. A full stack sets the error
// and stays as it was: the texture stack refuses at depth 10.
void DoPushMatrix()
{
    int s = State.MatrixMode;
    if (State.Depth[s] >= StackLimits[s]) {
        SetError(GL_STACK_OVERFLOW);
        return;
    }
    State.Stacks[s][State.Depth[s]] = State.Stacks[s][State.Depth[s] - 1];
    State.Depth[s]++;
}

void DoPopMatrix()
{
    int s = State.MatrixMode;
    // The bottom entry cannot be popped, which keeps Depth at 1 or more for Top and CurrentMatrix.
    if (State.Depth[s] <= 1) {
        SetError(GL_STACK_UNDERFLOW);
        return;
    }
    State.Depth[s]--;
}

void DoLoadIdentity()
{
    MatrixIdentity(Top());
}

void DoLoadMatrixf(const float* m)
{
    memcpy(Top()->m, m, sizeof Top()->m);
}

void DoMultMatrixf(const float* m)
{
    Matrix by;
    memcpy(by.m, m, sizeof by.m);
    MultiplyCurrent(by);
}

// Multiplying by a translation changes only the last column, so that is all that is worked, in
// place. The offset goes through the matrix already there: after a scale of 2, moving x by 1 adds
// 2 to m[12].
void DoTranslatef(float x, float y, float z)
{
    float* m = Top()->m;
    for (int i = 0; i < 4; i++)
        m[12 + i] = m[i] * x + m[4 + i] * y + m[8 + i] * z + m[12 + i];
}

// Scales the first three columns and leaves the fourth, so a translation made earlier keeps its
// size.
void DoScalef(float x, float y, float z)
{
    float* m = Top()->m;
    for (int i = 0; i < 4; i++) {
        m[i] *= x;
        m[4 + i] *= y;
        m[8 + i] *= z;
    }
}

// The angle is in degrees. A quarter turn about z puts 1 in m[1] and -1 in m[4], which takes the x
// axis to y.
void DoRotatef(float angle, float x, float y, float z)
{
    float s = (float)sin(angle * M_PI / 180.0);
    float c = (float)cos(angle * M_PI / 180.0);
    Matrix r;
    MatrixIdentity(&r);
    float* m = r.m;
    // About one axis the other entries stay exactly 0 and 1.
    if (x == 0.0f && y == 0.0f && z != 0.0f) {
        // Turning about the opposite axis is turning the other way, which changes the sine but not
        // the cosine. The axis length does not matter in these cases, so nothing is divided.
        if (z < 0.0f)
            s = -s;
        m[0] = c; m[5] = c; m[1] = s; m[4] = -s;
    } else if (x == 0.0f && z == 0.0f && y != 0.0f) {
        if (y < 0.0f)
            s = -s;
        m[0] = c; m[10] = c; m[8] = s; m[2] = -s;
    } else if (y == 0.0f && z == 0.0f && x != 0.0f) {
        if (x < 0.0f)
            s = -s;
        m[5] = c; m[10] = c; m[6] = s; m[9] = -s;
    } else {
        // A zero vector ends up here too, as each branch above wants one part that is not 0.
        float length = sqrtf(x * x + y * y + z * z);
        if (length <= 1.0e-4f)
            return;  // no axis: GL leaves the matrix as it is
        x /= length; y /= length; z /= length;
        float xx = x * x, yy = y * y, zz = z * z, xy = x * y, yz = y * z, zx = z * x;
        float xs = x * s, ys = y * s, zs = z * s, one = 1.0f - c;
        // For 120 degrees about (1, 1, 1), c is -0.5, one is 1.5 and each part of the axis about
        // 0.577: m[0] and m[2] come to 0 and m[1] to 1, so x goes to y.
        m[0] = one * xx + c; m[4] = one * xy - zs; m[8] = one * zx + ys;
        m[1] = one * xy + zs; m[5] = one * yy + c; m[9] = one * yz - xs;
        m[2] = one * zx - ys; m[6] = one * yz + xs; m[10] = one * zz + c;
    }
    MultiplyCurrent(r);
}

// Bad bounds set the error before the matrix is touched. For a list that happens when it is
// replayed, not when the call is recorded.
void DoFrustum(double left, double right, double bottom, double top, double nearZ, double farZ)
{
    if (nearZ <= 0.0 || farZ <= 0.0 || left == right || bottom == top || nearZ == farZ) {
        SetError(GL_INVALID_VALUE);
        return;
    }
    float l = (float)left, r = (float)right, b = (float)bottom, t = (float)top, n = (float)nearZ, f = (float)farZ;
    Matrix p;
    memset(p.m, 0, sizeof p.m);
    p.m[0] = (2.0f * n) / (r - l);
    p.m[5] = (2.0f * n) / (t - b);
    p.m[8] = (r + l) / (r - l);
    p.m[9] = (t + b) / (t - b);
    p.m[10] = -(f + n) / (f - n);
    // Puts -z into w, the divisor for perspective. With near 1 and far 3, m[10] is -2 and m[14] is
    // -3: z of -1 gives -1 / 1, and z of -3 gives 3 / 3, the two ends of the depth range.
    p.m[11] = -1.0f;
    p.m[14] = -(2.0f * f * n) / (f - n);
    MultiplyCurrent(p);
}

// Unlike DoFrustum, this takes near and far planes that are zero or negative. For left 0 and right
// 640, m[0] is 2 / 640 and m[12] is -1, so x runs from -1 to 1.
void DoOrtho(double left, double right, double bottom, double top, double nearZ, double farZ)
{
    if (left == right || bottom == top || nearZ == farZ) {
        SetError(GL_INVALID_VALUE);
        return;
    }
    float l = (float)left, r = (float)right, b = (float)bottom, t = (float)top, n = (float)nearZ, f = (float)farZ;
    Matrix p;
    MatrixIdentity(&p);
    p.m[0] = 2.0f / (r - l);
    p.m[5] = 2.0f / (t - b);
    p.m[10] = -2.0f / (f - n);
    p.m[12] = -(r + l) / (r - l);
    p.m[13] = -(t + b) / (t - b);
    p.m[14] = -(f + n) / (f - n);
    MultiplyCurrent(p);
}

// The entry points: recorded while a list is compiled, else done.
static void MatrixMode(GLenum mode)
{
    // The order matters, here and in the entry points below: under GL_COMPILE, RecordCall answers
    // true and Refused is not reached, so nothing is flushed and no error is set.
    if (RecordCall(ListCall::MatrixMode, { (float)mode }) || Refused())
        return;
    DoMatrixMode(mode);
}

static void PushMatrix()
{
    if (RecordCall(ListCall::PushMatrix, {}) || Refused())
        return;
    DoPushMatrix();
}

static void PopMatrix()
{
    if (RecordCall(ListCall::PopMatrix, {}) || Refused())
        return;
    DoPopMatrix();
}

static void LoadIdentity()
{
    if (RecordCall(ListCall::LoadIdentity, {}) || Refused())
        return;
    DoLoadIdentity();
}

static void LoadMatrixf(const GLfloat* m)
{
    // The 16 floats are copied into the op, so the caller's array need not outlive the call.
    if (RecordCall(ListCall::LoadMatrix, m, 16) || Refused())
        return;
    DoLoadMatrixf(m);
}

// Narrows to float and goes on through LoadMatrixf, so recording and refusal happen once, there.
static void LoadMatrixd(const GLdouble* m)
{
    float f[16];
    for (int i = 0; i < 16; i++)
        f[i] = (float)m[i];
    LoadMatrixf(f);
}

static void MultMatrixf(const GLfloat* m)
{
    if (RecordCall(ListCall::MultMatrix, m, 16) || Refused())
        return;
    DoMultMatrixf(m);
}

static void MultMatrixd(const GLdouble* m)
{
    float f[16];
    for (int i = 0; i < 16; i++)
        f[i] = (float)m[i];
    MultMatrixf(f);
}

static void Translatef(GLfloat x, GLfloat y, GLfloat z)
{
    if (RecordCall(ListCall::Translate, { x, y, z }) || Refused())
        return;
    DoTranslatef(x, y, z);
}

static void Translated(GLdouble x, GLdouble y, GLdouble z)
{
    Translatef((float)x, (float)y, (float)z);
}

static void Scalef(GLfloat x, GLfloat y, GLfloat z)
{
    if (RecordCall(ListCall::Scale, { x, y, z }) || Refused())
        return;
    DoScalef(x, y, z);
}

static void Scaled(GLdouble x, GLdouble y, GLdouble z)
{
    Scalef((float)x, (float)y, (float)z);
}

static void Rotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    if (RecordCall(ListCall::Rotate, { angle, x, y, z }) || Refused())
        return;
    DoRotatef(angle, x, y, z);
}

static void Rotated(GLdouble angle, GLdouble x, GLdouble y, GLdouble z)
{
    Rotatef((float)angle, (float)x, (float)y, (float)z);
}

static void Frustum(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f)
{
    if (RecordCall(ListCall::Frustum, { (float)l, (float)r, (float)b, (float)t, (float)n, (float)f }) ||
        Refused())
        return;
    DoFrustum(l, r, b, t, n, f);
}

static void Ortho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f)
{
    if (RecordCall(ListCall::Ortho, { (float)l, (float)r, (float)b, (float)t, (float)n, (float)f }) || Refused())
        return;
    DoOrtho(l, r, b, t, n, f);
}

// The double forms have rows of their own but end in the float functions, except glFrustum and
// glOrtho, which exist in double alone.
const Entry MatrixEntries[] = {
    FIXEDGL_ENTRY("glMatrixMode", MatrixMode),
    FIXEDGL_ENTRY("glPushMatrix", PushMatrix),
    FIXEDGL_ENTRY("glPopMatrix", PopMatrix),
    FIXEDGL_ENTRY("glLoadIdentity", LoadIdentity),
    FIXEDGL_ENTRY("glLoadMatrixf", LoadMatrixf),
    FIXEDGL_ENTRY("glLoadMatrixd", LoadMatrixd),
    FIXEDGL_ENTRY("glMultMatrixf", MultMatrixf),
    FIXEDGL_ENTRY("glMultMatrixd", MultMatrixd),
    FIXEDGL_ENTRY("glTranslatef", Translatef),
    FIXEDGL_ENTRY("glTranslated", Translated),
    FIXEDGL_ENTRY("glScalef", Scalef),
    FIXEDGL_ENTRY("glScaled", Scaled),
    FIXEDGL_ENTRY("glRotatef", Rotatef),
    FIXEDGL_ENTRY("glRotated", Rotated),
    FIXEDGL_ENTRY("glFrustum", Frustum),
    FIXEDGL_ENTRY("glOrtho", Ortho),
};
const int MatrixEntryCount = (int)(sizeof MatrixEntries / sizeof MatrixEntries[0]);
