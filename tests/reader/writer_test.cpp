// Our SGI writer, read back by our reader (netpbm and ImageMagick read its
// files in rgbtool_test.sh): every channel count, plain and run-length,
// with runs longer than a packet and rows that do not compress.
#include "rawimage.h"
#include "rgbwrite.h"
#include "sgibytes.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <string>

namespace {

Bytes Pixels(int width, int height, int z)
{
    Bytes p((size_t)width * height * z);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            for (int c = 0; c < z; c++) {
                // Left half flat (long runs), right half noise (literals),
                // with pairs and triples at the seam.
                unsigned v = x < width / 2 ? 40u * c + y : (x * 2654435761u + y * 40503u + c * 977u) >> 13;
                p[((size_t)y * width + x) * z + c] = (unsigned char)v;
            }
    return p;
}

TEST(Writer, FilesReadBackAsWritten)
{
    std::string dir = MakeScratchDir();
    for (int z = 1; z <= 4; z++) {
        for (bool runLength : {true, false}) {
            SCOPED_TRACE(std::to_string(z) + (runLength ? " run-length" : " plain"));
            const int width = 301, height = 5;
            Bytes pixels = Pixels(width, height, z);
            std::string path = dir + "/w.rgb";
            ASSERT_TRUE(WriteRGBFile(path.c_str(), pixels.data(), width, height, z, runLength));

            RGBImage* image = ReadRGBFile(path.c_str());
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->width, width);
            EXPECT_EQ(image->height, height);
            EXPECT_EQ(image->components, z);
            EXPECT_EQ(Bytes(image->data, image->data + pixels.size()), pixels);
            free(image->data);
            free(image);

            struct stat st;
            ASSERT_EQ(stat(path.c_str(), &st), 0);
            if (runLength)
                EXPECT_LT(st.st_size, 512 + (off_t)pixels.size()) << "half the picture is flat";
            else
                EXPECT_EQ(st.st_size, 512 + (off_t)pixels.size());
        }
    }
    RemoveScratchDir(dir);
}

TEST(Writer, RefusesSizesTheFormatCannotHold)
{
    unsigned char pixel[4] = {0, 0, 0, 0};
    const int sizes[][3] = {{0, 1, 3}, {1, 0, 3}, {65536, 1, 3}, {1, 1, 0}, {1, 1, 5}};
    for (const auto& s : sizes) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(WriteRGBFile("/nonexistent/never.rgb", pixel, s[0], s[1], s[2], true));
        EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    }
}

}  // namespace
