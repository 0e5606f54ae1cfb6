// Pixel probes for the stack tier: the program started once per process in
// a real window through the frame harness, frames drawn by its own display
// handler, read back before the swap, and compared with a tolerance of 3
// in 8 bits.
#ifndef TAVOLIN_TEST_PROBES_H
#define TAVOLIN_TEST_PROBES_H

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app.h"
#include "engines.h"

typedef std::array<int, 3> RGB;

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;  // bottom row first, as GL reads
    RGB At(int x, int y) const;
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// Starts the program on first use, then puts it into the state its start-up
// leaves (style 0 entered anew, no lists, default view and toggles) for
// every test, the information line's rate at 0.
class Stack : public testing::Test {
protected:
    void SetUp() override;
};

// Draws one frame with the display handler and reads it back.
Picture DrawFrame();

// Window position of a point of the engine frame (the shaft from z = 0 at
// its front end) or of the scene frame, under a view quaternion and
// distance, or under the current AppState's. Composed in the test from the
// frame's description, with its own matrices and its own frustum.
std::array<double, 2> EngineToWindow(const Quaternion& view, double distance, int engine, double x, double y,
                                     double z);
std::array<double, 2> SceneToWindow(const Quaternion& view, double distance, double x, double y, double z);
// Window x, y and depth (0 near .. 1 far) of a point of the scene frame.
std::array<double, 3> SceneToWindowDepth(const Quaternion& view, double distance, double x, double y, double z);
std::array<double, 2> EngineToWindow(double x, double y, double z);
std::array<double, 2> SceneToWindow(double x, double y, double z);

RGB Colour(float r, float g, float b);
testing::AssertionResult ProbeRGB(const Picture& p, int x, int y, const RGB& want, int tolerance = 3);
// As ProbeRGB, at the pixel nearest a window position.
testing::AssertionResult ProbeAt(const Picture& p, const std::array<double, 2>& at, const RGB& want,
                                 int tolerance = 3);
// Pixels of p within the box of half-size r about (x, y) close to colour c.
int CountNear(const Picture& p, int x, int y, int r, const RGB& c, int tolerance = 6);
// Pixels that differ by more than tolerance in any channel.
int CountDifferent(const Picture& a, const Picture& b, int tolerance = 3);

// Saves a picture as PNG (through a PPM and ImageMagick).
void SavePicture(const Picture& p, const std::string& path);

extern const RGB Background;
// Within the probes' tolerance of the clear colour (drivers round 76.5 either way).
bool IsBackground(const RGB& c);

#endif
