// Pixels: the raster position and glBitmap (each set bit a fragment at
// the raster position, through depth test and blending as GL's bitmaps
// are), glReadPixels repacked from ES's RGBA, the pixel-store state, and
// textures, whose images are handed on in the formats ES takes.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "draw.h"
#include "internal.h"
#include "lists.h"

// Guards the calls GL refuses between glBegin and glEnd. State.Primitive is -1 outside a primitive
// and holds the mode inside one, so GL_POINTS, which is 0, still counts as inside. A true result
// means the error is set already and the caller must return without touching state.
static bool InsidePrimitive()
{
    if (State.Primitive < 0)
        return false;
    SetError(GL_INVALID_OPERATION);
    return true;
}

// ---------------------------------------------------------------------------
// The raster position

void DoRasterPos(const float v[4])
{
    // The position goes through modelview, projection, the divide by w and the viewport, and is
    // kept in window coordinates. The matrices, viewport and depth range used are those in force
    // now, so changing them later does not move a stored position.
    FlushBatch();
    float eye[4], clip[4];
    MatrixTransform(CurrentMatrix(StackModelview), v, eye);
    MatrixTransform(CurrentMatrix(StackProjection), eye, clip);
    CurrentState& c = State.Current;
    // Outside the clip volume the position is invalid and bitmaps draw nothing.
    float w = clip[3];
    // Written as !(w > 0) so that a zero, negative or NaN w fails, which also keeps a zero out of
    // the divisions below. On failure the old position and colour stay as they were and just the
    // flag drops; DoBitmap then returns at once until a valid position is set.
    if (!(w > 0.0f) || fabsf(clip[0]) > w || fabsf(clip[1]) > w || fabsf(clip[2]) > w) {
        c.RasterValid = false;
        return;
    }
    const GLint* vp = State.Viewport;
    // Maps -1..1 onto the viewport rectangle. With a viewport of 0, 0, 640, 480 and clip
    // coordinates 0.5, 0, 0, 1, x is 1.5 * 0.5 * 640 = 480 and y is 1 * 0.5 * 480 = 240.
    c.RasterPosition[0] = (clip[0] / w + 1.0f) * 0.5f * (float)vp[2] + (float)vp[0];
    c.RasterPosition[1] = (clip[1] / w + 1.0f) * 0.5f * (float)vp[3] + (float)vp[1];
    // Depth goes from -1..1 to 0..1 and then between the two ends of the depth range: with a range
    // of 0.2 to 0.6, a z of 0.5 is stored as 0.4.
    float z = (clip[2] / w + 1.0f) * 0.5f;
    c.RasterPosition[2] = State.DepthRange[0] + z * (State.DepthRange[1] - State.DepthRange[0]);
    c.RasterPosition[3] = w;
    c.RasterValid = true;
    // Unlit, the raster colour is the current colour; lit, GL lights the
    // position: the layer takes the material's diffuse colour for it.
    memcpy(c.RasterColour, Enabled(CapLighting) ? State.Lighting.Materials[0].Diffuse : c.Colour, sizeof c.RasterColour);
}

// Sets the raster position straight in window coordinates, past the matrices and the clip test, so
// the result is valid whatever x and y are. The z still runs through the depth range, w is 1, and
// the colour is the current one even with lighting on.
void DoWindowPos(float x, float y, float z)
{
    FlushBatch();
    CurrentState& c = State.Current;
    c.RasterPosition[0] = x;
    c.RasterPosition[1] = y;
    c.RasterPosition[2] = State.DepthRange[0] + z * (State.DepthRange[1] - State.DepthRange[0]);
    c.RasterPosition[3] = 1.0f;
    c.RasterValid = true;
    memcpy(c.RasterColour, c.Colour, sizeof c.RasterColour);
}

static void RasterPos4(float x, float y, float z, float w)
{
    // Recording is tried before the primitive test, so a call that goes into a display list raises
    // no error here. The same order holds in the other recorded entry points; the Do functions
    // hold the work itself, apart from recording.
    if (RecordCall(ListCall::RasterPos, { x, y, z, w }) || InsidePrimitive())
        return;
    const float v[4] = { x, y, z, w };
    DoRasterPos(v);
}

static void RasterPos2f(GLfloat x, GLfloat y) { RasterPos4(x, y, 0.0f, 1.0f); }
// The shorter forms fill in z = 0 and w = 1, and integers and doubles are narrowed to float, so
// all five share the one recorded call.
static void RasterPos2i(GLint x, GLint y) { RasterPos4((float)x, (float)y, 0.0f, 1.0f); }
static void RasterPos2d(GLdouble x, GLdouble y) { RasterPos4((float)x, (float)y, 0.0f, 1.0f); }
static void RasterPos3f(GLfloat x, GLfloat y, GLfloat z) { RasterPos4(x, y, z, 1.0f); }
static void RasterPos4f(GLfloat x, GLfloat y, GLfloat z, GLfloat w) { RasterPos4(x, y, z, w); }

static void WindowPos3(float x, float y, float z)
{
    if (RecordCall(ListCall::WindowPos, { x, y, z }) || InsidePrimitive())
        return;
    DoWindowPos(x, y, z);
}

// The two-coordinate forms pass z = 0, which DoWindowPos turns into the first end of the depth
// range.
static void WindowPos2i(GLint x, GLint y) { WindowPos3((float)x, (float)y, 0.0f); }
static void WindowPos2f(GLfloat x, GLfloat y) { WindowPos3(x, y, 0.0f); }
static void WindowPos3f(GLfloat x, GLfloat y, GLfloat z) { WindowPos3(x, y, z); }

// ---------------------------------------------------------------------------
// Bitmaps

static float* BitmapPoints = nullptr;
// Counted in points of three floats, not in bytes. The buffer grows to the largest bitmap met, is
// reused by later calls, and goes back in StopTextures.
static int BitmapCapacity = 0;

// Bytes from one row of the bitmap to the next, as the unpack state reads it.
static int BitmapRowBytes(int width)
{
    // A row length of zero means that rows are as wide as the bitmap. Bits are rounded up to bytes
    // and bytes up to the alignment: a width of 10 with alignment 4 gives (10 + 7) / 8 = 2 bytes,
    // then (2 + 3) / 4 * 4 = 4.
    int length = State.UnpackRowLength > 0 ? State.UnpackRowLength : width;
    int bytes = (length + 7) / 8;
    int a = State.UnpackAlignment;
    return (bytes + a - 1) / a * a;
}

// Turns the set bits into window-space points, draws them in the raster colour and then advances
// the raster position. The bitmap pointer must already be past the skipped rows and pixels, and
// rowBytes is passed in because the rows need not be packed as the unpack state says now.
void DoBitmap(int width, int height, float xorig, float yorig, float xmove, float ymove, const GLubyte* bitmap,
              int rowBytes)
{
    CurrentState& c = State.Current;
    if (!c.RasterValid)
        return;
    // A null or empty bitmap is a plain move: nothing is drawn, but the raster position still
    // advances below. Programs use this to shift the position without a transform.
    if (bitmap != nullptr && width > 0 && height > 0) {
        // Room is made for the worst case, every bit set, so the loop below needs no capacity
        // test.
        int count = 0, most = width * height;
        if (most > BitmapCapacity) {
            // The result goes to a separate pointer first, because realloc leaves the old block
            // alive when it fails. BitmapPoints and its capacity then still agree, and the call
            // ends without moving the raster position.
            float* grown = (float*)realloc(BitmapPoints, (size_t)most * 3 * sizeof(float));
            if (grown == nullptr) {
                SetError(GL_OUT_OF_MEMORY);
                return;
            }
            BitmapPoints = grown;
            BitmapCapacity = most;
        }
        // The lower left corner, the raster position less the origin, rounded down.
        int left = (int)floorf(c.RasterPosition[0] - xorig), bottom = (int)floorf(c.RasterPosition[1] - yorig);
        for (int row = 0; row < height; row++) {
            // Row 0 is the bottom row of the bitmap, as GL has it, so rows climb in window y.
            const GLubyte* bits = bitmap + (size_t)row * (size_t)rowBytes;
            for (int i = 0; i < width; i++) {
                GLubyte byte = bits[i / 8];
                // The first pixel of a byte is its top bit unless UnpackLsbFirst is set. The byte
                // 0xA0 sets pixels 0 and 2 in the usual order, and pixels 5 and 7 with the lowest
                // bit first.
                bool set = State.UnpackLsbFirst ? (byte >> (i % 8)) & 1 : (byte >> (7 - i % 8)) & 1;
                if (!set)
                    continue;
                float* p = BitmapPoints + 3 * count++;
                // Half a pixel is added so that the point sits on the pixel's centre; on the edge
                // between two pixels, rounding could put it in either.
                p[0] = (float)(left + i) + 0.5f;
                p[1] = (float)(bottom + row) + 0.5f;
                p[2] = c.RasterPosition[2];
            }
        }
        DrawWindowPoints(BitmapPoints, count, c.RasterColour);
    }
    // The move comes after the points are placed, so it affects the next bitmap and not this one.
    // That is how a string of glyphs advances.
    c.RasterPosition[0] += xmove;
    c.RasterPosition[1] += ymove;
}

// Works out where the bitmap's first row starts from the unpack state, then either records the
// bits or draws them. Negative sizes are refused before recording, so such a call never enters a
// list.
static void Bitmap(GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig, GLfloat xmove, GLfloat ymove,
                   const GLubyte* bitmap)
{
    if (width < 0 || height < 0) {
        SetError(GL_INVALID_VALUE);
        return;
    }
    int rowBytes = BitmapRowBytes(width);
    const GLubyte* start = bitmap;
    // Whole skipped rows and whole skipped bytes are stepped over here. With rows of 4 bytes, 2
    // skipped rows and 16 skipped pixels, the start moves by 2 * 4 + 2 = 10 bytes. A null pointer
    // is left null, since it stands for a bitmap that just moves the position.
    if (start != nullptr)
        start += (size_t)State.UnpackSkipRows * (size_t)rowBytes + (size_t)(State.UnpackSkipPixels / 8);
    float args[6] = { (float)width, (float)height, xorig, yorig, xmove, ymove };
    if (start != nullptr && (State.UnpackSkipPixels % 8) != 0)
        start = bitmap;  // a skip within a byte: read from the first bit, the layer's one departure here
    // The byte count spans the full rows, padding included, so that the recorded copy can be
    // walked with the same rowBytes. A null bitmap counts zero bytes.
    if (RecordBitmap(args, start, start != nullptr ? rowBytes * height : 0) || InsidePrimitive())
        return;
    FlushBatch();
    DoBitmap(width, height, xorig, yorig, xmove, ymove, start, rowBytes);
}

// ---------------------------------------------------------------------------
// Reading pixels and the pixel-store state

static int Components(GLenum format)
{
    // Bytes per pixel at one byte a channel. Zero marks a format the layer does not take, and
    // ReadPixels and TexImage2D turn it into GL_INVALID_ENUM.
    switch (format) {
    case GL_RGB: return 3;
    case GL_RGBA: return 4;
    case GL_ALPHA: case GL_LUMINANCE: return 1;
    case GL_LUMINANCE_ALPHA: return 2;
    default: return 0;
    }
}

// Reads the rectangle into a temporary RGBA block and copies it out row by row in the caller's
// format and pack layout. GL_RGBA with unsigned bytes is the pair ES accepts for ordinary colour
// buffers, which is why the other formats are made here.
static void ReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid* pixels)
{
    if (InsidePrimitive())
        return;
    if (width < 0 || height < 0) {
        SetError(GL_INVALID_VALUE);
        return;
    }
    int n = Components(format);
    if (n == 0 || type != GL_UNSIGNED_BYTE) {
        SetError(GL_INVALID_ENUM);
        return;
    }
    if (width == 0 || height == 0)
        return;
    // What has been gathered but not yet drawn must reach the colour buffer first, or the pixels
    // read would lack it.
    FlushBatch();
    GLubyte* rgba = (GLubyte*)malloc((size_t)width * (size_t)height * 4);
    if (rgba == nullptr) {
        SetError(GL_OUT_OF_MEMORY);
        return;
    }
    // Rows of width * 4 bytes are multiples of 4 already, so ES adds no padding and the temporary
    // block is packed tight. The program's own pack alignment is applied in the copy below and not
    // passed to ES.
    Es.PixelStorei(GL_PACK_ALIGNMENT, 4);
    Es.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    int length = State.PackRowLength > 0 ? State.PackRowLength : width;
    // Rounds the row up to the pack alignment: 5 RGB pixels are 15 bytes, so with alignment 4 the
    // stride is 16. Skipping 2 rows and 1 pixel then starts the output at 2 * 16 + 3 = 35 bytes.
    size_t stride = ((size_t)length * (size_t)n + (size_t)State.PackAlignment - 1) / (size_t)State.PackAlignment *
                    (size_t)State.PackAlignment;
    GLubyte* out = (GLubyte*)pixels + (size_t)State.PackSkipRows * stride + (size_t)State.PackSkipPixels * (size_t)n;
    for (int row = 0; row < height; row++) {
        const GLubyte* in = rgba + (size_t)row * (size_t)width * 4;
        // Each row starts from the stride and not from where the last one ended, so padding and
        // any pixels past the width in the caller's memory are left untouched.
        GLubyte* o = out + (size_t)row * stride;
        for (int i = 0; i < width; i++) {
            const GLubyte* p = in + 4 * i;
            switch (format) {
            case GL_RGB: o[0] = p[0]; o[1] = p[1]; o[2] = p[2]; o += 3; break;
            case GL_RGBA: memcpy(o, p, 4); o += 4; break;
            case GL_ALPHA: *o++ = p[3]; break;
            case GL_LUMINANCE: *o++ = (GLubyte)(p[0] + p[1] + p[2] > 765 ? 255 : p[0] + p[1] + p[2]); break;
            default: o[0] = (GLubyte)(p[0] + p[1] + p[2] > 765 ? 255 : p[0] + p[1] + p[2]); o[1] = p[3]; o += 2; break;
            }
        }
    }
    free(rgba);
}

// Picks the field the name stands for, checks the value and stores it. The values stay in State:
// the layer repacks images itself, so ES is not told of them.
static void PixelStorei(GLenum name, GLint value)
{
    if (InsidePrimitive())
        return;
    GLint* field = nullptr;
    switch (name) {
    case GL_UNPACK_ALIGNMENT: case GL_PACK_ALIGNMENT:
        // The alignments have their own rule and pass the negative test below without effect.
        // Since they cannot become 0, the divisions by alignment elsewhere hold.
        if (value != 1 && value != 2 && value != 4 && value != 8) {
            SetError(GL_INVALID_VALUE);
            return;
        }
        field = name == GL_UNPACK_ALIGNMENT ? &State.UnpackAlignment : &State.PackAlignment;
        break;
    case GL_UNPACK_ROW_LENGTH: field = &State.UnpackRowLength; break;
    case GL_UNPACK_SKIP_ROWS: field = &State.UnpackSkipRows; break;
    case GL_UNPACK_SKIP_PIXELS: field = &State.UnpackSkipPixels; break;
    case GL_UNPACK_LSB_FIRST: field = &State.UnpackLsbFirst; break;
    case GL_UNPACK_SWAP_BYTES: field = &State.UnpackSwapBytes; break;
    case GL_PACK_ROW_LENGTH: field = &State.PackRowLength; break;
    case GL_PACK_SKIP_ROWS: field = &State.PackSkipRows; break;
    case GL_PACK_SKIP_PIXELS: field = &State.PackSkipPixels; break;
    case GL_PACK_SWAP_BYTES: case GL_PACK_LSB_FIRST: return;  // bytes are read whole
    default: SetError(GL_INVALID_ENUM); return;
    }
    if (value < 0) {
        SetError(GL_INVALID_VALUE);
        return;
    }
    *field = value;
}

static void PixelStoref(GLenum name, GLfloat value)
{
    // Rounds to the nearest integer, so a value such as 3.9999 becomes 4 and is accepted as an
    // alignment.
    PixelStorei(name, (GLint)lrintf(value));
}

// One level of the client stack. Values has the same order as PixelStore, so an entry is saved and
// restored by its index alone; a new pixel-store field needs the size 10 changed here, in
// PixelStore and in both loops.
struct ClientRecord {
    GLbitfield Mask;
    GLint Values[10];
};
const int MaxClientDepth = 16;
static ClientRecord ClientStack[MaxClientDepth];
static int ClientDepth = 0;

static GLint* const PixelStore[10] = {
    &State.UnpackAlignment, &State.PackAlignment, &State.UnpackRowLength, &State.UnpackSkipRows,
    &State.UnpackSkipPixels, &State.UnpackLsbFirst, &State.UnpackSwapBytes, &State.PackRowLength,
    &State.PackSkipRows, &State.PackSkipPixels,
};

static void PushClientAttrib(GLbitfield mask)
{
    if (ClientDepth >= MaxClientDepth) {
        SetError(GL_STACK_OVERFLOW);
        return;
    }
    ClientRecord& r = ClientStack[ClientDepth++];
    r.Mask = mask;
    // The values are saved whatever the mask says; the mask is looked at when the record is
    // popped.
    for (int i = 0; i < 10; i++)
        r.Values[i] = *PixelStore[i];
}

static void PopClientAttrib()
{
    if (ClientDepth == 0) {
        SetError(GL_STACK_UNDERFLOW);
        return;
    }
    // The record leaves the stack even if its mask lacks the pixel-store bit, so pushes and pops
    // stay in balance; the pixel store is then simply left alone.
    const ClientRecord& r = ClientStack[--ClientDepth];
    if (r.Mask & GL_CLIENT_PIXEL_STORE_BIT)
        for (int i = 0; i < 10; i++)
            *PixelStore[i] = r.Values[i];
}

// The one colour buffer a GLUT gives the layer stands for the front and back.
static void ReadOrDrawBuffer(GLenum buffer)
{
    if (InsidePrimitive())
        return;
    // The accepted names change nothing, as there is one buffer to read and draw. Other names are
    // still errors.
    switch (buffer) {
    case GL_FRONT: case GL_BACK: case GL_FRONT_AND_BACK: case GL_COLOR_ATTACHMENT0: case 0x0400: case 0x0401:
        return;  // GL_FRONT_LEFT, GL_BACK_LEFT
    default: SetError(GL_INVALID_ENUM); return;
    }
}

// ---------------------------------------------------------------------------
// Textures

static void GenTextures(GLsizei n, GLuint* names)
{
    if (InsidePrimitive())
        return;
    if (n < 0) {
        SetError(GL_INVALID_VALUE);
        return;
    }
    Es.GenTextures(n, names);
}

static void DeleteTextures(GLsizei n, const GLuint* names)
{
    if (InsidePrimitive())
        return;
    if (n < 0) {
        SetError(GL_INVALID_VALUE);
        return;
    }
    // Gathered vertices may still use one of these textures, so they are drawn before ES deletes
    // it.
    FlushBatch();
    for (int i = 0; i < n; i++) {
        // The record is zeroed because ES may hand the same name out again, and the new texture
        // must not inherit the old size and filters. Zero reads as unset in GetTexParameteriv.
        if (names[i] < (GLuint)MaxTextures)
            memset(&State.Textures[names[i]], 0, sizeof State.Textures[0]);
        // ES itself falls back to texture 0 when the bound one is deleted; this keeps the layer's
        // note of the binding in step.
        if (names[i] == State.BoundTexture)
            State.BoundTexture = 0;
    }
    Es.DeleteTextures(n, names);
    State.Serial++;
}

void DoBindTexture(GLenum target, GLuint name)
{
    if (target != GL_TEXTURE_2D) {
        SetError(target == GL_TEXTURE_1D ? GL_INVALID_OPERATION : GL_INVALID_ENUM);
        return;
    }
    // The flush must come before the binding changes, or vertices gathered under the old texture
    // would be drawn with the new one. The serial counts the change, as in Changing in state.cpp.
    FlushBatch();
    State.BoundTexture = name;
    State.Serial++;
    Es.BindTexture(GL_TEXTURE_2D, name);
}

static void BindTexture(GLenum target, GLuint name)
{
    // Both numbers travel as floats in the list, which hold whole numbers exactly up to 2^24.
    if (RecordCall(ListCall::BindTexture, { (float)target, (float)name }) || InsidePrimitive())
        return;
    DoBindTexture(target, name);
}

void DoTexParameter(GLenum target, GLenum name, GLint value)
{
    if (target != GL_TEXTURE_2D) {
        SetError(GL_INVALID_ENUM);
        return;
    }
    FlushBatch();
    // Names from MaxTextures up have no record. ES still gets the parameter, but nothing is noted,
    // and GetTexParameteriv answers with the defaults.
    TextureLevel0* t = State.BoundTexture < (GLuint)MaxTextures ? &State.Textures[State.BoundTexture] : nullptr;
    switch (name) {
    case GL_TEXTURE_MIN_FILTER: case GL_TEXTURE_MAG_FILTER:
        // The four mipmap filters have consecutive values, so a range test covers them. They are
        // accepted for the minifying filter and refused for the magnifying one.
        if (value != GL_NEAREST && value != GL_LINEAR &&
            (name == GL_TEXTURE_MAG_FILTER || value < GL_NEAREST_MIPMAP_NEAREST || value > GL_LINEAR_MIPMAP_LINEAR)) {
            SetError(GL_INVALID_ENUM);
            return;
        }
        Es.TexParameteri(GL_TEXTURE_2D, name, value);
        if (t != nullptr)
            (name == GL_TEXTURE_MIN_FILTER ? t->MinFilter : t->MagFilter) = value;
        return;
    case GL_TEXTURE_WRAP_S: case GL_TEXTURE_WRAP_T:
        if (value != GL_CLAMP && value != GL_REPEAT && value != GL_CLAMP_TO_EDGE && value != GL_MIRRORED_REPEAT) {
            SetError(GL_INVALID_ENUM);
            return;
        }
        // GL_CLAMP samples the border half a texel out; ES has the edge only.
        Es.TexParameteri(GL_TEXTURE_2D, name, value == GL_CLAMP ? GL_CLAMP_TO_EDGE : value);
        // The record keeps the value the program gave, so a query after setting GL_CLAMP returns
        // GL_CLAMP and not the GL_CLAMP_TO_EDGE that ES received.
        if (t != nullptr)
            (name == GL_TEXTURE_WRAP_S ? t->WrapS : t->WrapT) = value;
        return;
    case GL_TEXTURE_PRIORITY: case GL_TEXTURE_BORDER_COLOR:
        return;
    default:
        SetError(GL_INVALID_ENUM);
        return;
    }
}

static void TexParameteri(GLenum target, GLenum name, GLint value)
{
    if (RecordCall(ListCall::TexParameter, { (float)target, (float)name, (float)value }) || InsidePrimitive())
        return;
    DoTexParameter(target, name, value);
}

static void TexParameterf(GLenum target, GLenum name, GLfloat value)
{
    TexParameteri(target, name, (GLint)value);
}

static void GetTexParameteriv(GLenum target, GLenum name, GLint* out)
{
    if (InsidePrimitive())
        return;
    if (target != GL_TEXTURE_2D) {
        SetError(GL_INVALID_ENUM);
        return;
    }
    TextureLevel0 t = {};
    // Answers from the layer's record and not from ES. A zero field means the parameter was never
    // set, and GL's initial value is returned instead: repeat for the wraps, GL_LINEAR and
    // GL_NEAREST_MIPMAP_LINEAR for the filters.
    if (State.BoundTexture < (GLuint)MaxTextures)
        t = State.Textures[State.BoundTexture];
    switch (name) {
    case GL_TEXTURE_MIN_FILTER: *out = t.MinFilter != 0 ? t.MinFilter : GL_NEAREST_MIPMAP_LINEAR; break;
    case GL_TEXTURE_MAG_FILTER: *out = t.MagFilter != 0 ? t.MagFilter : GL_LINEAR; break;
    case GL_TEXTURE_WRAP_S: *out = t.WrapS != 0 ? t.WrapS : GL_REPEAT; break;
    case GL_TEXTURE_WRAP_T: *out = t.WrapT != 0 ? t.WrapT : GL_REPEAT; break;
    default: SetError(GL_INVALID_ENUM); break;
    }
}

static GLenum BaseFormat(GLint internal)
{
    // Reduces an internal format to the unsized one that ES stores. The plain numbers 1 to 4 are
    // GL 1.0's component counts, which GL 1.1 still takes. Zero means not supported.
    switch (internal) {
    case 3: case GL_RGB: case GL_RGB8: return GL_RGB;
    case 4: case GL_RGBA: case GL_RGBA8: return GL_RGBA;
    case 1: case GL_LUMINANCE: return GL_LUMINANCE;
    case 2: case GL_LUMINANCE_ALPHA: return GL_LUMINANCE_ALPHA;
    case GL_ALPHA: return GL_ALPHA;
    default: return 0;
    }
}

// Checks the arguments, repacks the pixels into a tight image in the base format, hands it to ES
// and notes the size of level 0 for the queries. The source layout comes from the unpack state,
// the target layout from internal.
static void TexImage2D(GLenum target, GLint level, GLint internal, GLsizei width, GLsizei height, GLint border,
                       GLenum format, GLenum type, const GLvoid* pixels)
{
    if (InsidePrimitive())
        return;
    GLenum base = BaseFormat(internal);
    int n = Components(format);
    if (target != GL_TEXTURE_2D || n == 0 || type != GL_UNSIGNED_BYTE || base == 0) {
        SetError(target != GL_TEXTURE_2D || n == 0 || type != GL_UNSIGNED_BYTE ? GL_INVALID_ENUM : GL_INVALID_VALUE);
        return;
    }
    if (level < 0 || width < 0 || height < 0 || border != 0) {
        SetError(GL_INVALID_VALUE);
        return;
    }
    FlushBatch();
    // ES takes the image in its own format, rows packed tight: repacked
    // here from the unpack state, each pixel turned to the stored format.
    int out = Components(base);
    GLubyte* image = nullptr;
    // With no pixels or an empty size, image stays null and ES just sets up the level without
    // contents.
    if (pixels != nullptr && width > 0 && height > 0) {
        image = (GLubyte*)malloc((size_t)width * (size_t)height * (size_t)out);
        if (image == nullptr) {
            SetError(GL_OUT_OF_MEMORY);
            return;
        }
        int length = State.UnpackRowLength > 0 ? State.UnpackRowLength : width;
        size_t a = (size_t)State.UnpackAlignment;
        // The stride counts source bytes, n a pixel, while the image below counts out bytes a
        // pixel. Three RGB pixels with alignment 4 take (9 + 3) / 4 * 4 = 12 bytes in the source.
        size_t stride = ((size_t)length * (size_t)n + a - 1) / a * a;
        const GLubyte* in = (const GLubyte*)pixels + (size_t)State.UnpackSkipRows * stride +
                            (size_t)State.UnpackSkipPixels * (size_t)n;
        for (int row = 0; row < height; row++) {
            for (int i = 0; i < width; i++) {
                const GLubyte* p = in + (size_t)row * stride + (size_t)i * (size_t)n;
                // Each pixel is widened to RGBA first, so any source format can go to any base
                // format. The starting value suits luminance: 200 becomes 200, 200, 200, 255. An
                // alpha of 90 becomes 0, 0, 0, 90.
                GLubyte rgba[4] = { p[0], p[0], p[0], 255 };
                if (format == GL_RGB || format == GL_RGBA) {
                    rgba[1] = p[1];
                    rgba[2] = p[2];
                    if (format == GL_RGBA)
                        rgba[3] = p[3];
                } else if (format == GL_ALPHA) {
                    rgba[0] = rgba[1] = rgba[2] = 0;
                    rgba[3] = p[0];
                } else if (format == GL_LUMINANCE_ALPHA) {
                    rgba[3] = p[1];
                }
                GLubyte* o = image + ((size_t)row * (size_t)width + (size_t)i) * (size_t)out;
                // Narrows to the stored channels. Luminance takes the red channel, not a weighted
                // sum, as GL defines it: the RGB pixel 10, 20, 30 is stored as 10.
                switch (base) {
                case GL_RGB: memcpy(o, rgba, 3); break;
                case GL_RGBA: memcpy(o, rgba, 4); break;
                case GL_ALPHA: o[0] = rgba[3]; break;
                case GL_LUMINANCE: o[0] = rgba[0]; break;
                default: o[0] = rgba[0]; o[1] = rgba[3]; break;
                }
            }
        }
    }
    // Internal format and format are both base, since ES wants an unsized pair to match. The tight
    // rows rely on the unpack alignment of 1 that FixedGLStart sets. ES has copied the image when
    // the call returns, so it can be freed.
    Es.TexImage2D(GL_TEXTURE_2D, level, (GLint)base, width, height, 0, base, GL_UNSIGNED_BYTE, image);
    free(image);
    if (level == 0 && State.BoundTexture < (GLuint)MaxTextures) {
        TextureLevel0& t = State.Textures[State.BoundTexture];
        t.InternalFormat = base;  // the parameters stay
        t.Width = width;
        t.Height = height;
    }
}

// ES keeps no record of a level's size and bits: the layer's own, of the
// base level, stored at 8 bits a channel as ES stores unsized formats.
static void GetTexLevelParameteriv(GLenum target, GLint level, GLenum name, GLint* out)
{
    if (InsidePrimitive())
        return;
    if (target != GL_TEXTURE_2D || level < 0) {
        SetError(target != GL_TEXTURE_2D ? GL_INVALID_ENUM : GL_INVALID_VALUE);
        return;
    }
    TextureLevel0 t = {};
    // Levels above 0 and names without a record leave t zeroed and so answer with size 0 and no
    // bits.
    if (level == 0 && State.BoundTexture < (GLuint)MaxTextures)
        t = State.Textures[State.BoundTexture];
    bool rgb = t.InternalFormat == GL_RGB || t.InternalFormat == GL_RGBA;
    switch (name) {
    case GL_TEXTURE_WIDTH: *out = t.Width; break;
    case GL_TEXTURE_HEIGHT: *out = t.Height; break;
    // An unset format is answered as 1, GL's initial value for a level without an image.
    case GL_TEXTURE_INTERNAL_FORMAT: *out = t.InternalFormat != 0 ? (GLint)t.InternalFormat : 1; break;
    case GL_TEXTURE_BORDER: *out = 0; break;
    case GL_TEXTURE_RED_SIZE: case GL_TEXTURE_GREEN_SIZE: case GL_TEXTURE_BLUE_SIZE: *out = rgb ? 8 : 0; break;
    case GL_TEXTURE_ALPHA_SIZE:
        *out = t.InternalFormat == GL_RGBA || t.InternalFormat == GL_ALPHA || t.InternalFormat == GL_LUMINANCE_ALPHA
                   ? 8
                   : 0;
        break;
    case GL_TEXTURE_LUMINANCE_SIZE:
        *out = t.InternalFormat == GL_LUMINANCE || t.InternalFormat == GL_LUMINANCE_ALPHA ? 8 : 0;
        break;
    case GL_TEXTURE_INTENSITY_SIZE: *out = 0; break;
    default: SetError(GL_INVALID_ENUM); break;
    }
}

static GLboolean IsTexture(GLuint name)
{
    // Answers from the layer's record: the name counts once a level 0 image has been given to it.
    return name != 0 && name < (GLuint)MaxTextures && State.Textures[name].InternalFormat != 0 ? GL_TRUE : GL_FALSE;
}

void DoTexEnv(GLenum target, GLenum name, float value)
{
    if (target != GL_TEXTURE_ENV || name != GL_TEXTURE_ENV_MODE) {
        SetError(GL_INVALID_ENUM);
        return;
    }
    // The mode arrives as a float because glTexEnvf and the list carry it so; enum values of this
    // size convert back exactly.
    GLenum mode = (GLenum)value;
    if (mode != GL_MODULATE && mode != GL_DECAL && mode != GL_BLEND && mode != GL_REPLACE) {
        SetError(GL_INVALID_ENUM);
        return;
    }
    FlushBatch();
    State.TexEnvMode = mode;
    State.Serial++;
}

static void TexEnvf(GLenum target, GLenum name, GLfloat value)
{
    if (RecordCall(ListCall::TexEnv, { (float)target, (float)name, value }) || InsidePrimitive())
        return;
    DoTexEnv(target, name, value);
}

static void TexEnvi(GLenum target, GLenum name, GLint value)
{
    TexEnvf(target, name, (float)value);
}

void DoTexGen(GLenum coord, GLenum name, GLenum mode)
{
    // The coordinates are consecutive from GL_S to GL_Q, so a range test is enough and coord -
    // GL_S indexes TexGenMode, from 0 to 3. Sphere mapping yields just s and t, so it is refused
    // for r and q.
    if (coord < GL_S || coord > GL_Q || name != GL_TEXTURE_GEN_MODE ||
        (mode != GL_SPHERE_MAP && mode != GL_EYE_LINEAR && mode != GL_OBJECT_LINEAR) ||
        (mode == GL_SPHERE_MAP && coord > GL_T)) {
        SetError(GL_INVALID_ENUM);
        return;
    }
    FlushBatch();
    State.TexGenMode[coord - GL_S] = mode;
    State.Serial++;
}

static void TexGeni(GLenum coord, GLenum name, GLint mode)
{
    if (RecordCall(ListCall::TexGen, { (float)coord, (float)name, (float)mode }) || InsidePrimitive())
        return;
    DoTexGen(coord, name, (GLenum)mode);
}

static void TexGenf(GLenum coord, GLenum name, GLfloat mode)
{
    TexGeni(coord, name, (GLint)mode);
}

static void GetTexGeniv(GLenum coord, GLenum name, GLint* out)
{
    if (InsidePrimitive())
        return;
    if (coord < GL_S || coord > GL_Q || name != GL_TEXTURE_GEN_MODE) {
        SetError(GL_INVALID_ENUM);
        return;
    }
    *out = (GLint)State.TexGenMode[coord - GL_S];
}

// Called from FixedGLStop. Pointer and capacity are reset together, so that a bitmap drawn after a
// new start allocates afresh, and client records left on the stack are dropped.
void StopTextures()
{
    free(BitmapPoints);
    BitmapPoints = nullptr;
    BitmapCapacity = 0;
    ClientDepth = 0;
}

const Entry PixelEntries[] = {
    FIXEDGL_ENTRY("glRasterPos2f", RasterPos2f),
    FIXEDGL_ENTRY("glRasterPos2i", RasterPos2i),
    FIXEDGL_ENTRY("glRasterPos2d", RasterPos2d),
    FIXEDGL_ENTRY("glRasterPos3f", RasterPos3f),
    FIXEDGL_ENTRY("glRasterPos4f", RasterPos4f),
    FIXEDGL_ENTRY("glWindowPos2iARB", WindowPos2i),
    FIXEDGL_ENTRY("glWindowPos2fARB", WindowPos2f),
    FIXEDGL_ENTRY("glWindowPos3fARB", WindowPos3f),
    FIXEDGL_ENTRY("glBitmap", Bitmap),
    FIXEDGL_ENTRY("glReadPixels", ReadPixels),
    FIXEDGL_ENTRY("glPixelStorei", PixelStorei),
    FIXEDGL_ENTRY("glPixelStoref", PixelStoref),
    FIXEDGL_ENTRY("glPushClientAttrib", PushClientAttrib),
    FIXEDGL_ENTRY("glPopClientAttrib", PopClientAttrib),
    FIXEDGL_ENTRY("glReadBuffer", ReadOrDrawBuffer),
    FIXEDGL_ENTRY("glDrawBuffer", ReadOrDrawBuffer),
    FIXEDGL_ENTRY("glGenTextures", GenTextures),
    FIXEDGL_ENTRY("glDeleteTextures", DeleteTextures),
    FIXEDGL_ENTRY("glBindTexture", BindTexture),
    FIXEDGL_ENTRY("glIsTexture", IsTexture),
    FIXEDGL_ENTRY("glTexParameteri", TexParameteri),
    FIXEDGL_ENTRY("glTexParameterf", TexParameterf),
    FIXEDGL_ENTRY("glGetTexParameteriv", GetTexParameteriv),
    FIXEDGL_ENTRY("glTexImage2D", TexImage2D),
    FIXEDGL_ENTRY("glGetTexLevelParameteriv", GetTexLevelParameteriv),
    FIXEDGL_ENTRY("glTexEnvf", TexEnvf),
    FIXEDGL_ENTRY("glTexEnvi", TexEnvi),
    FIXEDGL_ENTRY("glTexGeni", TexGeni),
    FIXEDGL_ENTRY("glTexGenf", TexGenf),
    FIXEDGL_ENTRY("glGetTexGeniv", GetTexGeniv),
};
// Taken from the table itself, so an added entry is found by FixedGLProcAddress without a second
// edit.
const int PixelEntryCount = (int)(sizeof PixelEntries / sizeof PixelEntries[0]);
