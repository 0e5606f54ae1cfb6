// The mipmap loaders' contract with GLU and with their caller, checked
// against a stand-in gluBuild2DMipmaps defined here (the linker prefers it
// to libGLU's): what they hand GLU, when they store the size, what they
// return. The real chain under a real GL is in reader_gl_test.cpp.
#include "alloclog.h"
#include "readtex.h"
#include "sgibytes.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

struct GluCall {
    int calls = 0;
    GLenum target = 0;
    GLint internalFormat = 0;
    GLsizei width = 0, height = 0;
    GLenum format = 0, type = 0;
    Bytes firstPixels;
    GLint result = 0;  // what the stand-in returns
};

GluCall Glu;

// A fresh record whose pixel copy already has its room: where the C++
// runtime is linked statically (the Windows build), the copy's allocation
// would otherwise count among the loader's while the log is armed.
void ResetGlu()
{
    Glu = GluCall();
    Glu.firstPixels.reserve(16);
}

}  // namespace

extern "C" GLint GLAPIENTRY gluBuild2DMipmaps(GLenum target, GLint internalFormat, GLsizei width, GLsizei height,
                                              GLenum format, GLenum type, const void* data)
{
    Glu.calls++;
    Glu.target = target;
    Glu.internalFormat = internalFormat;
    Glu.width = width;
    Glu.height = height;
    Glu.format = format;
    Glu.type = type;
    const unsigned char* p = (const unsigned char*)data;
    size_t n = (size_t)width * height * (format == GL_RGBA ? 4 : 3);
    Glu.firstPixels.assign(p, p + n);
    return Glu.result;
}

namespace {

class MipmapOutputs : public testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeScratchDir();
        ResetGlu();
    }
    void TearDown() override { RemoveScratchDir(dir); }
    // 2 by 1 pixels in z channels; channel c holds 20c + 10, 20c + 20 (as
    // the high bytes of 16-bit samples whose low bytes differ, with bytes 2).
    std::string PlainRGB(uint16_t z, int bytes = 1)
    {
        SgiHeader h;
        h.sizeX = 2, h.sizeY = 1, h.sizeZ = z, h.bytesPerChannel = (unsigned char)bytes;
        Bytes planes;
        for (int c = 0; c < z; c++) {
            for (int k = 0; k < 2; k++) {
                planes.push_back((unsigned char)(20 * c + 10 * (k + 1)));
                if (bytes == 2)
                    planes.push_back((unsigned char)(0xF3 - 5 * c - k));
            }
        }
        return WriteFile(dir, "m" + std::to_string(z) + "-" + std::to_string(bytes) + ".rgb", PlainFile(h, planes));
    }
    // Every row-table entry points at one stored row: 16385 by 16384 RGBA
    // is just past the whole-image limit.
    std::string SharedRowsPastTheLimit()
    {
        SgiHeader h;
        h.storage = 1, h.sizeX = 16385, h.sizeY = 16384, h.sizeZ = 4;
        return WriteFile(dir, "shared.rgb", SharedRowsFile(h));
    }
    std::string dir;
};

TEST_F(MipmapOutputs, HandsGLUThePixelsWithTheFormatOfTheChannelCount)
{
    struct Case {
        uint16_t z;
        int bytes;
        GLenum format;
        Bytes pixels;
    };
    // Of 16-bit samples GLU gets the high bytes.
    const Case cases[] = {
        {3, 1, GL_RGB, {10, 30, 50, 20, 40, 60}},
        {4, 1, GL_RGBA, {10, 30, 50, 70, 20, 40, 60, 80}},
        {3, 2, GL_RGB, {10, 30, 50, 20, 40, 60}},
        {4, 2, GL_RGBA, {10, 30, 50, 70, 20, 40, 60, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.z) + " channels, bytes " + std::to_string(c.bytes));
        ResetGlu();
        GLint w = -1, h = -1;
        EXPECT_TRUE(LoadRGBMipmapsToTarget(PlainRGB(c.z, c.bytes).c_str(), GL_TEXTURE_1D, GL_RGB5, &w, &h));
        EXPECT_EQ(Glu.calls, 1);
        EXPECT_EQ(Glu.target, (GLenum)GL_TEXTURE_1D);
        EXPECT_EQ(Glu.internalFormat, GL_RGB5);
        EXPECT_EQ(Glu.width, 2);
        EXPECT_EQ(Glu.height, 1);
        EXPECT_EQ(Glu.format, c.format);
        EXPECT_EQ(Glu.type, (GLenum)GL_UNSIGNED_BYTE);
        EXPECT_EQ(Glu.firstPixels, c.pixels);
        EXPECT_EQ(w, 2);
        EXPECT_EQ(h, 1);
    }
}

TEST_F(MipmapOutputs, LoadRGBMipmapsBuildsTheTwoDimensionalTexture)
{
    EXPECT_TRUE(LoadRGBMipmaps(PlainRGB(3).c_str(), GL_RGB));
    EXPECT_EQ(Glu.target, (GLenum)GL_TEXTURE_2D);
    EXPECT_EQ(Glu.internalFormat, GL_RGB);

    Glu.result = GLU_INVALID_VALUE;
    EXPECT_FALSE(LoadRGBMipmaps(PlainRGB(3).c_str(), GL_RGB));
}

// GLU's verdict decides the result, but the size is stored either way; a
// file that cannot be read or has the wrong channel count leaves the
// outputs as they were and never reaches GLU.
TEST_F(MipmapOutputs, SizeIsStoredExactlyWhenGLUWasCalled)
{
    struct Case {
        const char* name;
        std::string path;
        GLint gluResult;
        GLboolean result;
        int gluCalls;
        GLint width;
        std::string err;
    };
    const std::string missing = dir + "/missing.rgb";
    const Case cases[] = {
        {"GLU succeeds", PlainRGB(3), 0, GL_TRUE, 1, 2, ""},
        {"GLU fails", PlainRGB(3), GLU_OUT_OF_MEMORY, GL_FALSE, 1, 2, ""},
        {"GLU returns any non-zero", PlainRGB(4), 1, GL_FALSE, 1, 2, ""},
        {"file missing", missing, 0, GL_FALSE, 0, -1, missing + ": No such file or directory\nFile not found\n"},
        {"five channels", PlainRGB(5), 0, GL_FALSE, 0, -1,
         "Error in LoadRGBMipmaps 5-component images not implemented\n"},
        {"one channel", PlainRGB(1), 0, GL_FALSE, 0, -1,
         "Error in LoadRGBMipmaps 1-component images not implemented\n"},
        {"past the whole-image limit", SharedRowsPastTheLimit(), 0, GL_FALSE, 0, -1,
         "Image of 16385 by 16384 pixels in 4 channels needs 1073807360 bytes, more than the limit of 1073741824\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetGlu();
        Glu.result = c.gluResult;
        GLint w = -1, h = -1;
        testing::internal::CaptureStderr();
        ArmAllocationLog(0, 0);
        GLboolean ok = LoadRGBMipmapsToTarget(c.path.c_str(), GL_TEXTURE_2D, GL_RGBA, &w, &h);
        AllocationLog log = DisarmAllocationLog();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
        EXPECT_EQ(ok, c.result);
        EXPECT_EQ(Glu.calls, c.gluCalls);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.width == -1 ? -1 : 1);
        EXPECT_EQ(log.live, 0) << "the image is freed on every path";
        EXPECT_LT(log.largest, (size_t)64 << 20) << "nothing of the picture's size is asked for";
    }
}

}  // namespace
