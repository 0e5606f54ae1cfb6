// Generates the reflection image: a 256 by 256 sphere map (the studio as a
// mirrored ball sees it) written as a run-length encoded SGI file. Texel
// (s, t) shows the direction that GL's sphere-map texgen maps to (s, t).
#include "rgbwrite.h"
#include "pi.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

static const int Size = 256;
static const int Samples = 4;  // per texel and axis, for soft edges

struct Colour {
    double r, g, b;
};

// A soft-edged rectangle of light, placed by the azimuth (0 faces the
// viewer, positive to the viewer's right) and elevation of its centre.
struct Panel {
    double azimuth, elevation;          // degrees
    double halfWidth, halfHeight;       // degrees
    double intensity;
    Colour colour;
};

static const Panel Panels[] = {
    {-40.0, 30.0, 22.0, 14.0, 1.0, {1.00, 0.98, 0.94}},  // key light
    {55.0, 12.0, 12.0, 24.0, 0.85, {0.92, 0.96, 1.00}},   // fill light
    {0.0, 72.0, 60.0, 4.0, 0.9, {1.00, 1.00, 1.00}},     // strip overhead
};

static const Colour Zenith = {0.32, 0.42, 0.62};
static const Colour SkyHorizon = {0.78, 0.81, 0.86};
static const Colour FloorHorizon = {0.34, 0.31, 0.28};
static const Colour Nadir = {0.07, 0.07, 0.08};

static Colour Mix(Colour a, Colour b, double w)
{
    return {a.r + (b.r - a.r) * w, a.g + (b.g - a.g) * w, a.b + (b.b - a.b) * w};
}

static double SmoothStep(double edge0, double edge1, double x)
{
    double u = (x - edge0) / (edge1 - edge0);
    u = u < 0.0 ? 0.0 : (u > 1.0 ? 1.0 : u);
    return u * u * (3.0 - 2.0 * u);
}

static double AngleBetween(double a, double b)
{
    double d = fmod(fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

// The studio seen along the eye-space direction (x, y, z), y up, +z towards
// the viewer.
static Colour Studio(double x, double y, double z)
{
    double elevation = asin(y < -1.0 ? -1.0 : (y > 1.0 ? 1.0 : y)) * 180.0 / Pi;
    double azimuth = atan2(x, z) * 180.0 / Pi;

    Colour sky = Mix(SkyHorizon, Zenith, pow(y > 0.0 ? y : 0.0, 0.6));
    Colour ground = Mix(FloorHorizon, Nadir, sqrt(y < 0.0 ? -y : 0.0));
    Colour c = Mix(ground, sky, SmoothStep(-0.05, 0.05, y));

    for (const Panel& p : Panels) {
        double u = AngleBetween(azimuth, p.azimuth) / p.halfWidth;
        double v = fabs(elevation - p.elevation) / p.halfHeight;
        double w = (1.0 - SmoothStep(0.75, 1.0, u)) * (1.0 - SmoothStep(0.75, 1.0, v));
        c = Mix(c, p.colour, w * p.intensity);
    }
    return c;
}

// Inverts sphere-map texgen: (s, t) is the point (2s - 1, 2t - 1) of the
// unit disk, whose normal reflects the view direction (0, 0, -1). Outside
// the disk the rim's direction is used, so the border blends in.
static Colour SphereMapTexel(double s, double t)
{
    double x = 2.0 * s - 1.0;
    double y = 2.0 * t - 1.0;
    double r2 = x * x + y * y;
    if (r2 > 1.0) {
        double r = sqrt(r2);
        x /= r;
        y /= r;
        r2 = 1.0;
    }
    double nz = sqrt(1.0 - r2);
    return Studio(2.0 * nz * x, 2.0 * nz * y, 2.0 * nz * nz - 1.0);
}

static unsigned char ToByte(double v)
{
    v = v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
    return (unsigned char)lround(v * 255.0);
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: mkreflect OUT.rgb\n");
        return 2;
    }
    unsigned char* pixels = (unsigned char*)malloc((size_t)Size * Size * 3);
    if (pixels == nullptr) {
        fprintf(stderr, "Out of memory!\n");
        return 1;
    }
    // Row 0 is the bottom row of an SGI file and t = 0 of a GL texture.
    for (int row = 0; row < Size; row++) {
        for (int col = 0; col < Size; col++) {
            Colour sum = {0.0, 0.0, 0.0};
            for (int j = 0; j < Samples; j++) {
                for (int i = 0; i < Samples; i++) {
                    double s = (col + (i + 0.5) / Samples) / Size;
                    double t = (row + (j + 0.5) / Samples) / Size;
                    Colour c = SphereMapTexel(s, t);
                    sum.r += c.r;
                    sum.g += c.g;
                    sum.b += c.b;
                }
            }
            unsigned char* p = pixels + ((size_t)row * Size + col) * 3;
            double n = Samples * Samples;
            p[0] = ToByte(sum.r / n);
            p[1] = ToByte(sum.g / n);
            p[2] = ToByte(sum.b / n);
        }
    }
    bool ok = WriteRGBFile(argv[1], pixels, Size, Size, 3, true);
    free(pixels);
    return ok ? 0 : 1;
}
