// gluBuild2DMipmaps for images of unsigned bytes: the image brought to a
// power of two no larger than the GL takes, then halved level by level, each
// level's texels rounded as libGLU rounds them (the stack tier reads both
// chains back), so that a texture through the layer holds the same bytes.
// The image is read under the caller's unpack state, which is left as found.
#include <GL/glu.h>

#include <limits.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// Components of a pixel of each format this GLU reads; 0 for the formats
// GL 1.1 names that it does not (colour indices, depth, stencil).
static int Components(GLenum format)
{
    switch (format) {
    case GL_RED:
    case GL_GREEN:
    case GL_BLUE:
    case GL_ALPHA:
    case GL_LUMINANCE:
        return 1;
    case GL_LUMINANCE_ALPHA:
        return 2;
    case GL_RGB:
        return 3;
    case GL_RGBA:
        return 4;
    default:
        return 0;
    }
}

static bool IsFormat(GLenum format)
{
    return Components(format) != 0 || format == GL_COLOR_INDEX || format == GL_STENCIL_INDEX ||
           format == GL_DEPTH_COMPONENT;
}

static bool IsType(GLenum type)
{
    switch (type) {
    case GL_BITMAP:
    case GL_UNSIGNED_BYTE:
    case GL_BYTE:
    case GL_UNSIGNED_SHORT:
    case GL_SHORT:
    case GL_UNSIGNED_INT:
    case GL_INT:
    case GL_FLOAT:
        return true;
    default:
        return false;
    }
}

// The power of two nearest n, the larger of two as near (and the smaller
// where the larger is past what a GLsizei holds).
static GLsizei NearestPowerOfTwo(GLsizei n)
{
    GLsizei p = 1;
    while (p <= n / 2)
        p *= 2;
    if (p > INT_MAX / 2)
        return p;
    return n - p >= 2 * p - n ? 2 * p : p;
}

// Bytes of w x h pixels of c components, or 0 if they would not fit.
static size_t ImageBytes(GLsizei w, GLsizei h, int c)
{
    uint64_t bytes = (uint64_t)w * (uint64_t)h * (uint64_t)c;
    return bytes > SIZE_MAX ? 0 : (size_t)bytes;
}

// One axis of a rescale: the source samples destination sample d covers,
// from first on, and how much of each (a box filter, whichever way the
// image is scaled).
static void AxisWeights(GLsizei from, GLsizei to, GLsizei d, GLsizei* first, GLsizei* count, double* weights)
{
    double lo = (double)d * from / to, hi = (double)(d + 1) * from / to;
    GLsizei i = (GLsizei)lo;
    *first = i;
    *count = 0;
    for (; i < from && i < hi; i++) {
        double a = lo > i ? lo : (double)i;
        double b = hi < i + 1 ? hi : (double)(i + 1);
        weights[(*count)++] = b - a;
    }
}

// Scales a packed image of c components from sw x sh to dw x dh.
static bool Scale(const GLubyte* src, GLsizei sw, GLsizei sh, GLubyte* dst, GLsizei dw, GLsizei dh, int c)
{
    // the most source samples one destination sample spans, on each axis
    GLsizei mostX = sw / dw + 2, mostY = sh / dh + 2;
    double* wx = (double*)malloc(sizeof(double) * (size_t)mostX);
    double* wy = (double*)malloc(sizeof(double) * (size_t)mostY);
    if (wx == nullptr || wy == nullptr) {
        free(wx);
        free(wy);
        return false;
    }
    for (GLsizei y = 0; y < dh; y++) {
        GLsizei y0, ny;
        AxisWeights(sh, dh, y, &y0, &ny, wy);
        for (GLsizei x = 0; x < dw; x++) {
            GLsizei x0, nx;
            AxisWeights(sw, dw, x, &x0, &nx, wx);
            for (int k = 0; k < c; k++) {
                double sum = 0.0, area = 0.0;
                for (GLsizei j = 0; j < ny; j++)
                    for (GLsizei i = 0; i < nx; i++) {
                        double w = wx[i] * wy[j];
                        sum += w * src[((size_t)(y0 + j) * sw + (size_t)(x0 + i)) * c + k];
                        area += w;
                    }
                dst[((size_t)y * dw + x) * c + k] = (GLubyte)(sum / area);
            }
        }
    }
    free(wx);
    free(wy);
    return true;
}

// The next level down: 2 x 2 texels averaged and rounded, or, once one
// side is 1 and the image a line, 2 texels averaged and truncated.
static void Halve(const GLubyte* src, GLsizei w, GLsizei h, GLubyte* dst, int c)
{
    GLsizei dw = w > 1 ? w / 2 : 1, dh = h > 1 ? h / 2 : 1;
    for (GLsizei y = 0; y < dh; y++)
        for (GLsizei x = 0; x < dw; x++)
            for (int k = 0; k < c; k++) {
                GLubyte* out = &dst[((size_t)y * dw + x) * c + k];
                if (w > 1 && h > 1) {
                    const GLubyte* p = &src[((size_t)(2 * y) * w + 2 * x) * c + k];
                    const GLubyte* q = p + (size_t)w * c;
                    *out = (GLubyte)((p[0] + p[c] + q[0] + q[c] + 2) / 4);
                } else {
                    const GLubyte* p = &src[((size_t)y * dw + x) * 2 * c + k];
                    *out = (GLubyte)((p[0] + p[c]) / 2);
                }
            }
}

// The unpack state the caller set, read and put back.
struct Unpack {
    GLint alignment, rowLength, skipRows, skipPixels;
};

// GL's own defaults stand for any the GL does not answer.
static Unpack GetUnpack()
{
    Unpack u = { 4, 0, 0, 0 };
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &u.alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &u.rowLength);
    glGetIntegerv(GL_UNPACK_SKIP_ROWS, &u.skipRows);
    glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &u.skipPixels);
    return u;
}

// Sets only what differs, so that a GL that keeps no row length or skips
// (GL ES 2.0 under the layer) is asked for none it does not have.
static void SetUnpack(const Unpack& u, const Unpack& from)
{
    if (u.alignment != from.alignment)
        glPixelStorei(GL_UNPACK_ALIGNMENT, u.alignment);
    if (u.rowLength != from.rowLength)
        glPixelStorei(GL_UNPACK_ROW_LENGTH, u.rowLength);
    if (u.skipRows != from.skipRows)
        glPixelStorei(GL_UNPACK_SKIP_ROWS, u.skipRows);
    if (u.skipPixels != from.skipPixels)
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, u.skipPixels);
}

// The caller's image, packed: rows of w pixels, bottom first, no padding.
static GLubyte* ReadImage(const GLubyte* data, GLsizei w, GLsizei h, int c, const Unpack& u)
{
    size_t bytes = ImageBytes(w, h, c);
    GLubyte* image = bytes == 0 ? nullptr : (GLubyte*)malloc(bytes);
    if (image == nullptr)
        return nullptr;
    size_t row = (size_t)(u.rowLength > 0 ? u.rowLength : w) * c;
    size_t a = u.alignment > 0 ? (size_t)u.alignment : 1;
    size_t stride = (row + a - 1) / a * a;
    const GLubyte* from = data + (size_t)u.skipRows * stride + (size_t)u.skipPixels * c;
    for (GLsizei y = 0; y < h; y++)
        memcpy(image + (size_t)y * w * c, from + (size_t)y * stride, (size_t)w * c);
    return image;
}

GLint GLAPIENTRY gluBuild2DMipmaps(GLenum target, GLint internalFormat, GLsizei width, GLsizei height,
                                   GLenum format, GLenum type, const void* data)
{
    if (!IsFormat(format) || !IsType(type))
        return GLU_INVALID_ENUM;
    if (width < 1 || height < 1 || data == nullptr)
        return GLU_INVALID_VALUE;
    int c = Components(format);
    // What the demo needs of the rest of GLU 1.3's pixels is bytes of colour.
    if (c == 0 || type != GL_UNSIGNED_BYTE)
        return GLU_INVALID_ENUM;

    GLint most = 1;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
    if (most < 1)
        most = 1;
    // A picture of powers of two larger than the GL takes loses its first
    // levels; any other is scaled straight to the size the GL takes.
    GLsizei w = NearestPowerOfTwo(width), h = NearestPowerOfTwo(height);
    if (w != width || h != height)
        while (w > most || h > most) {
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
        }
    Unpack caller = GetUnpack();
    GLubyte* image = ReadImage((const GLubyte*)data, width, height, c, caller);
    size_t bytes = ImageBytes(w, h, c);
    GLubyte* level = bytes == 0 ? nullptr : (GLubyte*)malloc(bytes);
    // the next level down is at most half the size
    GLubyte* next = (GLubyte*)malloc(bytes / 2 + (size_t)c);
    bool made = image != nullptr && level != nullptr && next != nullptr;
    if (made && w == width && h == height)
        memcpy(level, image, bytes);
    else if (made)
        made = Scale(image, width, height, level, w, h, c);
    free(image);
    if (!made) {
        free(level);
        free(next);
        return GLU_OUT_OF_MEMORY;
    }

    const Unpack packed = { 1, 0, 0, 0 };
    SetUnpack(packed, caller);
    for (GLint n = 0;;) {
        if ((w <= most && h <= most) || (w == 1 && h == 1))
            glTexImage2D(target, n++, internalFormat, w, h, 0, format, GL_UNSIGNED_BYTE, level);
        if (w == 1 && h == 1)
            break;
        Halve(level, w, h, next, c);
        GLubyte* t = level;
        level = next;
        next = t;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    SetUnpack(caller, packed);
    free(level);
    free(next);
    return 0;
}
