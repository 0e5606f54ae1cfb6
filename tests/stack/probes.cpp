// The stack tier's window, frame capture and probes.
#include "probes.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "cases.h"
#include "frameharness.h"
#include "glinc.h"

const RGB Background = { 76, 76, 76 };  // the clear colour 0.3

bool IsBackground(const RGB& c)
{
    return abs(c[0] - 76) <= 3 && abs(c[1] - 76) <= 3 && abs(c[2] - 76) <= 3;
}

static void StartOnce()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    static char name[] = "engine";
    static char geometryFlag[] = "-geometry";
    static char geometry[] = "800x500+0+0";
    static char* argv[] = { name, geometryFlag, geometry, nullptr };
    int argc = 3;
    // Ten seconds by the wall clock for the window to be shown.
    bool drawable = StartFrameHarness(&argc, argv, CaseWidth, CaseHeight, 10.0);
    ASSERT_TRUE(drawable) << "the window was never shown at 800x500";
}

void Stack::SetUp()
{
    StartOnce();
    EnterCase(StartUpCase(), 0);
}

RGB Picture::At(int x, int y) const
{
    size_t i = ((size_t)y * (size_t)width + (size_t)x) * 3;
    return { rgb[i], rgb[i + 1], rgb[i + 2] };
}

// Read by the frame harness just before the swap, at the size the
// reshape handler last set.
Picture DrawFrame()
{
    Picture p;
    p.width = AppState.WindowWidth;
    p.height = AppState.WindowHeight;
    p.rgb.assign((size_t)p.width * (size_t)p.height * 3, 0);
    // A frame that never reached the swap is no picture, not a black one.
    if (!DrawAndReadFrame(p.rgb.data(), p.width, p.height))
        return Picture();
    return p;
}

// Where the frame puts a point, worked out here in double from the
// description of the frame rather than with the program's routines: the
// view quaternion taken as a turn by 2 atan2(|v|, w) about its axis v and
// applied the other way (the frame applies the transpose of its matrix),
// and the projection of the reshape handler for the current window.
typedef std::array<double, 16> Mat4;  // column-major, as GL stores it

static Mat4 Times(const Mat4& a, const Mat4& b)
{
    Mat4 m{};
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++)
            for (int k = 0; k < 4; k++)
                m[4 * c + r] += a[4 * k + r] * b[4 * c + k];
    return m;
}

static Mat4 Shift(double x, double y, double z)
{
    return { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1 };
}

// Rodrigues: cos I + sin [u]x + (1 - cos) u u^T about the unit axis u.
static Mat4 Turn(double degrees, double x, double y, double z)
{
    double n = sqrt(x * x + y * y + z * z);
    double u[3] = { x / n, y / n, z / n };
    double a = degrees * M_PI / 180.0, c = cos(a), s = sin(a), k = 1.0 - c;
    double r[3][3] = {
        { c + k * u[0] * u[0], k * u[0] * u[1] - s * u[2], k * u[0] * u[2] + s * u[1] },
        { k * u[1] * u[0] + s * u[2], c + k * u[1] * u[1], k * u[1] * u[2] - s * u[0] },
        { k * u[2] * u[0] - s * u[1], k * u[2] * u[1] + s * u[0], c + k * u[2] * u[2] },
    };
    Mat4 m = Shift(0, 0, 0);
    for (int row = 0; row < 3; row++)
        for (int col = 0; col < 3; col++)
            m[4 * col + row] = r[row][col];
    return m;
}

static Mat4 ViewTurn(const Quaternion& q)
{
    double n = sqrt((double)q.x * q.x + (double)q.y * q.y + (double)q.z * q.z);
    if (n == 0.0)
        return Shift(0, 0, 0);
    double degrees = 2.0 * atan2(n, (double)q.w) * 180.0 / M_PI;
    return Turn(-degrees, q.x, q.y, q.z);
}

static Mat4 SceneMatrix(const Quaternion& view, double distance)
{
    return Times(Times(Shift(0, 0, -distance), ViewTurn(view)), Shift(0, -0.75, 0));
}

// Frustum -0.5 aspect .. 0.5 aspect by -0.5 .. 0.5 at the near plane 2,
// far plane 50, and GL's default depth range: window x, y and depth.
static std::array<double, 3> ToWindowDepth(const Mat4& model, double x, double y, double z)
{
    double eye[3];
    for (int r = 0; r < 3; r++)
        eye[r] = model[r] * x + model[4 + r] * y + model[8 + r] * z + model[12 + r];
    const double n = 2.0, f = 50.0;
    double width = AppState.WindowWidth, height = AppState.WindowHeight;
    double aspect = width / height;
    double ndcX = (2.0 * n / aspect) * eye[0] / -eye[2];
    double ndcY = (2.0 * n / 1.0) * eye[1] / -eye[2];
    double ndcZ = (-(f + n) / (f - n) * eye[2] - 2.0 * f * n / (f - n)) / -eye[2];
    return { (ndcX + 1.0) * 0.5 * width, (ndcY + 1.0) * 0.5 * height, (ndcZ + 1.0) * 0.5 };
}

static std::array<double, 2> ToWindow(const Mat4& model, double x, double y, double z)
{
    std::array<double, 3> w = ToWindowDepth(model, x, y, z);
    return { w[0], w[1] };
}

std::array<double, 3> SceneToWindowDepth(const Quaternion& view, double distance, double x, double y, double z)
{
    return ToWindowDepth(SceneMatrix(view, distance), x, y, z);
}

std::array<double, 2> SceneToWindow(const Quaternion& view, double distance, double x, double y, double z)
{
    return ToWindow(SceneMatrix(view, distance), x, y, z);
}

std::array<double, 2> EngineToWindow(const Quaternion& view, double distance, int engine, double x, double y,
                                     double z)
{
    // half the bank angle and half the shaft length of each engine
    const double halfBank[EngineCount] = { 45.0, 0.0, 90.0 };
    const double halfLength[EngineCount] = { 2.0, 2.6, 2.0 };
    Mat4 m = Times(Times(SceneMatrix(view, distance), Turn(halfBank[engine], 0, 0, 1)),
                   Shift(0, 0, -halfLength[engine]));
    return ToWindow(m, x, y, z);
}

std::array<double, 2> SceneToWindow(double x, double y, double z)
{
    return SceneToWindow(AppState.ViewQuat, AppState.ViewDistance, x, y, z);
}

std::array<double, 2> EngineToWindow(double x, double y, double z)
{
    return EngineToWindow(AppState.ViewQuat, AppState.ViewDistance, AppState.EngineIndex, x, y, z);
}

RGB Colour(float r, float g, float b)
{
    return { (int)lround(r * 255), (int)lround(g * 255), (int)lround(b * 255) };
}

testing::AssertionResult ProbeRGB(const Picture& p, int x, int y, const RGB& want, int tolerance)
{
    if (!p.Inside(x, y))
        return testing::AssertionFailure() << "probe (" << x << ", " << y << ") lies outside the window";
    RGB got = p.At(x, y);
    for (int c = 0; c < 3; c++)
        if (abs(got[c] - want[c]) > tolerance)
            return testing::AssertionFailure() << "at (" << x << ", " << y << ") expected (" << want[0] << ", "
                                               << want[1] << ", " << want[2] << ") observed (" << got[0] << ", "
                                               << got[1] << ", " << got[2] << ")";
    return testing::AssertionSuccess();
}

testing::AssertionResult ProbeAt(const Picture& p, const std::array<double, 2>& at, const RGB& want, int tolerance)
{
    return ProbeRGB(p, (int)floor(at[0]), (int)floor(at[1]), want, tolerance);
}

int CountNear(const Picture& p, int x, int y, int r, const RGB& c, int tolerance)
{
    int n = 0;
    for (int j = y - r; j <= y + r; j++)
        for (int i = x - r; i <= x + r; i++) {
            if (!p.Inside(i, j))
                continue;
            RGB got = p.At(i, j);
            if (abs(got[0] - c[0]) <= tolerance && abs(got[1] - c[1]) <= tolerance && abs(got[2] - c[2]) <= tolerance)
                n++;
        }
    return n;
}

int CountDifferent(const Picture& a, const Picture& b, int tolerance)
{
    if (a.width != b.width || a.height != b.height)
        return a.width * a.height;
    int n = 0;
    for (size_t i = 0; i < a.rgb.size(); i += 3)
        for (int c = 0; c < 3; c++)
            if (abs(a.rgb[i + c] - b.rgb[i + c]) > tolerance) {
                n++;
                break;
            }
    return n;
}

void SavePicture(const Picture& p, const std::string& path)
{
    std::string ppm = path + ".ppm";
    FILE* f = fopen(ppm.c_str(), "wb");
    if (f == nullptr)
        return;
    fprintf(f, "P6\n%d %d\n255\n", p.width, p.height);
    for (int y = p.height - 1; y >= 0; y--)
        fwrite(&p.rgb[(size_t)y * (size_t)p.width * 3], 1, (size_t)p.width * 3, f);
    fclose(f);
    std::string command = "convert '" + ppm + "' '" + path + "' && rm -f '" + ppm + "'";
    if (system(command.c_str()) != 0)
        fprintf(stderr, "could not convert %s\n", ppm.c_str());
}
