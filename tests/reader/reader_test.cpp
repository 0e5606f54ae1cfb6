// The SGI reader without a GL context: decodes of files written by other
// tools, the format's edge cases, every refusal of a broken file (message,
// null, nothing left allocated or open), and the luma/chroma conversion.
// The mipmap loaders' output rules are in mipmap_outputs_test.cpp.
#include "alloclog.h"
#include "rawimage.h"
#include "readtex.h"
#include "sgibytes.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

class ScratchTest : public testing::Test {
protected:
    void SetUp() override { dir = MakeScratchDir(); }
    void TearDown() override { RemoveScratchDir(dir); }
    std::string Write(const std::string& name, const Bytes& bytes) { return WriteFile(dir, name, bytes); }
    std::string dir;
};

// One call of LoadRGBImage, watched: what it wrote to stderr, what it
// allocated and what it left open.
struct ImageLoad {
    GLubyte* pixels = nullptr;
    GLint width = -1, height = -1, format = -1;
    std::string err;
    AllocationLog log;
    int filesLeftOpen = 0;
    Bytes Pixels() const
    {
        size_t n = pixels == nullptr ? 0 : (size_t)width * height * (format == GL_RGBA ? 4 : 3);
        return pixels == nullptr ? Bytes() : Bytes(pixels, pixels + n);
    }
    ~ImageLoad() { free(pixels); }
};

void LoadWatched(ImageLoad& r, const std::string& path, long failCall = 0, size_t failAbove = 0)
{
    int before = OpenFileCount();
    testing::internal::CaptureStderr();
    ArmAllocationLog(failCall, failAbove);
    r.pixels = LoadRGBImage(path.c_str(), &r.width, &r.height, &r.format);
    r.log = DisarmAllocationLog();
    r.err = testing::internal::GetCapturedStderr();
    r.filesLeftOpen = OpenFileCount() - before;
}

// ---- files written by ImageMagick and netpbm ----------------------------

// A binary PPM (P6) or PGM (P5) with MAXVAL 255, as sgitopnm and convert
// write them; rows top first.
bool ReadNetpbm(const std::string& path, int* width, int* height, int* depth, Bytes* samples)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    char magic[3] = {0, 0, 0};
    int maxval = 0;
    bool ok = fscanf(f, "%2s %d %d %d", magic, width, height, &maxval) == 4 && fgetc(f) != EOF && maxval == 255;
    *depth = strcmp(magic, "P6") == 0 ? 3 : (strcmp(magic, "P5") == 0 ? 1 : 0);
    ok = ok && *depth != 0;
    if (ok) {
        samples->resize((size_t)*width * *height * *depth);
        ok = fread(samples->data(), 1, samples->size(), f) == samples->size();
    }
    fclose(f);
    return ok;
}

struct ForeignFixture {
    const char* name;  // fixtures/NAME.rgb, NAME.expect.ppm (and NAME.expect-alpha.pgm)
    int width, height, components;
};

const ForeignFixture ForeignFixtures[] = {
    {"im-rgb-rle", 37, 23, 3},    {"im-rgb-plain", 37, 23, 3}, {"nb-rgb-rle", 37, 23, 3},
    {"nb-rgb-plain", 37, 23, 3},  {"im-wide-rle", 400, 3, 3},  {"im-wide-plain", 400, 3, 3},
    {"nb-wide-rle", 400, 3, 3},   {"nb-wide-plain", 400, 3, 3}, {"im-tiny-rle", 1, 1, 3},
    {"im-tiny-plain", 1, 1, 3},   {"nb-tiny-rle", 1, 1, 3},    {"nb-tiny-plain", 1, 1, 3},
    {"im-rgba-rle", 41, 17, 4},   {"im-rgba-plain", 41, 17, 4},
};

TEST(ForeignFiles, DecodeExactlyAsTheOtherToolDoes)
{
    for (const ForeignFixture& c : ForeignFixtures) {
        SCOPED_TRACE(c.name);
        std::string base = std::string(READER_FIXTURES) + "/" + c.name;
        int w, h, d;
        Bytes colour, alpha;
        ASSERT_TRUE(ReadNetpbm(base + ".expect.ppm", &w, &h, &d, &colour));
        if (c.components == 4)
            ASSERT_TRUE(ReadNetpbm(base + ".expect-alpha.pgm", &w, &h, &d, &alpha));

        ImageLoad r;
        LoadWatched(r, base + ".rgb");
        ASSERT_NE(r.pixels, nullptr) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
        EXPECT_EQ(r.format, c.components == 4 ? GL_RGBA : GL_RGB);
        ASSERT_EQ(w, c.width);
        ASSERT_EQ(h, c.height);

        // The other tools give the top row first; the file and our reader,
        // the bottom row.
        Bytes want;
        for (int y = c.height - 1; y >= 0; y--) {
            for (int x = 0; x < c.width; x++) {
                size_t k = (size_t)y * c.width + x;
                want.insert(want.end(), &colour[3 * k], &colour[3 * k] + 3);
                if (c.components == 4)
                    want.push_back(alpha[k]);
            }
        }
        EXPECT_EQ(r.Pixels(), want);
        EXPECT_EQ(r.log.live, 1) << "only the returned buffer may stay allocated";
        EXPECT_EQ(r.filesLeftOpen, 0);
    }
}

// ---- the format's edge cases ----------------------------------------------

typedef ScratchTest EdgeCases;

TEST_F(EdgeCases, PlainPlanesInterleaveIntoPixels)
{
    SgiHeader h;
    h.sizeX = 2, h.sizeY = 1, h.sizeZ = 3;
    RGBImage* image = ReadRGBFile(Write("rgb.rgb", PlainFile(h, {10, 20, 30, 40, 50, 60})).c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->components, 3);
    EXPECT_EQ(Bytes(image->data, image->data + 6), Bytes({10, 30, 50, 20, 40, 60}));
    free(image->data);
    free(image);

    h.sizeZ = 4;
    ImageLoad r;
    LoadWatched(r, Write("rgba.rgb", PlainFile(h, {10, 20, 30, 40, 50, 60, 70, 80})));
    EXPECT_EQ(r.format, GL_RGBA);
    EXPECT_EQ(r.Pixels(), Bytes({10, 30, 50, 70, 20, 40, 60, 80}));
    EXPECT_EQ(r.log.last, 8u) << "the result holds exactly components * width * height bytes";
}

struct RowCase {
    const char* name;
    uint16_t sizeX;
    std::vector<Bytes> rows;  // channel 0 rows 0.., channel 1 ..., channel 2 ...
    Bytes channel0;           // channel 0 samples as decoded, row 0 first
};

// Each case stores its rows in channel 0; channels 1 and 2 repeat a plain
// literal row so only channel 0 is under test.
const RowCase RowCases[] = {
    {"runs and literals", 5, {{0x03, 0x07, 0x82, 0x01, 0x02, 0x00}}, {7, 7, 7, 1, 2}},
    {"0x80 ends a row like 0x00", 3, {{0x82, 0x05, 0x06, 0x01, 0x09, 0x80, 0x03, 0x44}}, {5, 6, 9}},
    {"a row longer than sizeX gives its first sizeX samples", 2, {{0x05, 0x03, 0x00}}, {3, 3}},
    {"a run longer than one packet", 200, {{0x7F, 0x11, 0x49, 0x11, 0x00}}, Bytes(200, 0x11)},
    {"a short row is completed with zeros, not the row before",
     4,
     {{0x04, 0x09, 0x00}, {0x81, 0x05, 0x00}},
     {9, 9, 9, 9, 5, 0, 0, 0}},
    {"an empty row of one zero count is all zeros", 3, {{0x00}}, {0, 0, 0}},
};

TEST_F(EdgeCases, RunLengthRowsDecode)
{
    for (const RowCase& c : RowCases) {
        SCOPED_TRACE(c.name);
        SgiHeader h;
        h.storage = 1;
        h.sizeX = c.sizeX;
        h.sizeY = (uint16_t)c.rows.size();
        h.sizeZ = 3;
        std::vector<Bytes> rows = c.rows;
        for (int z = 1; z < 3; z++)
            for (size_t y = 0; y < c.rows.size(); y++)
                rows.push_back(LiteralRow(Bytes(c.sizeX, (unsigned char)(100 * z + y))));
        ImageLoad r;
        LoadWatched(r, Write("rows.rgb", RunLengthFile(h, rows)));
        ASSERT_NE(r.pixels, nullptr) << r.err;
        Bytes red;
        for (size_t k = 0; k < r.Pixels().size(); k += 3)
            red.push_back(r.pixels[k]);
        EXPECT_EQ(red, c.channel0);
        EXPECT_EQ(r.pixels[1], 100) << "channel 1 untouched by channel 0's row";
        EXPECT_EQ(r.pixels[2], 200);
    }
}

TEST_F(EdgeCases, HeaderFieldsTheReaderDoesNotJudge)
{
    struct Case {
        const char* name;
        uint16_t magic;
        unsigned char storage, bytesPerChannel;
        uint16_t dimension;
    };
    const Case cases[] = {
        {"storage byte 2 is read as plain", 474, 2, 1, 3},
        {"storage byte 0xFF is read as plain", 474, 0xFF, 1, 3},
        {"a wrong magic number is read all the same", 0x1234, 0, 1, 3},
        {"the bytes-per-channel byte is not consulted", 474, 0, 2, 3},
        {"the dimension is not consulted", 474, 0, 1, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SgiHeader h;
        h.magic = c.magic, h.storage = c.storage, h.bytesPerChannel = c.bytesPerChannel;
        h.dimension = c.dimension, h.sizeX = 2, h.sizeY = 1, h.sizeZ = 3;
        ImageLoad r;
        LoadWatched(r, Write("h.rgb", PlainFile(h, {10, 20, 30, 40, 50, 60})));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.Pixels(), Bytes({10, 30, 50, 20, 40, 60}));
    }
}

TEST_F(EdgeCases, MissingDirectoryFallsBackToTheSameNameHere)
{
    SgiHeader h;
    h.sizeX = 2, h.sizeY = 1, h.sizeZ = 3;
    Write("here.rgb", PlainFile(h, {10, 20, 30, 40, 50, 60}));
    char* cwd = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir.c_str()), 0);

    ImageLoad found;
    LoadWatched(found, "no-such-dir/deeper/here.rgb");
    EXPECT_EQ(found.Pixels(), Bytes({10, 30, 50, 20, 40, 60}));

    ImageLoad missing;
    LoadWatched(missing, "no-such-dir/gone.rgb");
    EXPECT_EQ(missing.pixels, nullptr);
    EXPECT_EQ(missing.err, "no-such-dir/gone.rgb: No such file or directory\nFile not found\n");
    EXPECT_EQ(missing.log.live, 0);

    // Without a '/', there is nothing to fall back to.
    ImageLoad bare;
    LoadWatched(bare, "gone.rgb");
    EXPECT_EQ(bare.err, "gone.rgb: No such file or directory\nFile not found\n");

    ASSERT_EQ(chdir(cwd), 0);
    free(cwd);
}

// ---- channel counts the loaders refuse -----------------------------------

TEST_F(EdgeCases, ChannelCountsOtherThanThreeAndFourAreReadThenRefused)
{
    for (uint16_t z : {1, 2, 5}) {
        SCOPED_TRACE(z);
        SgiHeader h;
        h.sizeX = 2, h.sizeY = 1, h.sizeZ = z;
        Bytes planes;
        for (int c = 0; c < z; c++)
            planes.insert(planes.end(), {(unsigned char)(10 * c + 1), (unsigned char)(10 * c + 2)});
        // Only the planes the file has: a reader going past them fails.
        std::string path = Write("z.rgb", PlainFile(h, planes));

        RGBImage* image = ReadRGBFile(path.c_str());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->components, z);
        if (z == 5)
            EXPECT_EQ(Bytes(image->data, image->data + 8), Bytes({1, 11, 21, 31, 2, 12, 22, 32}));
        free(image->data);
        free(image);

        std::string count = std::to_string(z);
        ImageLoad r;
        LoadWatched(r, path);
        EXPECT_EQ(r.pixels, nullptr);
        EXPECT_EQ(r.err, "Error in LoadRGBImage " + count + "-component images not implemented\n");
        EXPECT_EQ(r.width, -1) << "outputs untouched";
        EXPECT_EQ(r.height, -1);
        EXPECT_EQ(r.format, -1);
        EXPECT_EQ(r.log.live, 0);

        GLint w = -1, hh = -1;
        testing::internal::CaptureStderr();
        ArmAllocationLog(0, 0);
        unsigned short* yuv = LoadYUVImage(path.c_str(), &w, &hh);
        AllocationLog log = DisarmAllocationLog();
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Error in LoadYUVImage " + count + "-component images not implemented\n");
        EXPECT_EQ(yuv, nullptr);
        EXPECT_EQ(w, -1);
        EXPECT_EQ(hh, -1);
        EXPECT_EQ(log.live, 0);
    }
}

// ---- refusals of broken files ---------------------------------------------

struct Refusal {
    const char* name;
    Bytes file;
    std::string err;  // all of stderr
};

SgiHeader Header(unsigned char storage, uint16_t x, uint16_t y, uint16_t z)
{
    SgiHeader h;
    h.storage = storage, h.sizeX = x, h.sizeY = y, h.sizeZ = z;
    return h;
}

// A 2 by 2 RGB run-length file of literal rows, for damaging.
std::vector<Bytes> GoodRows()
{
    std::vector<Bytes> rows;
    for (int i = 0; i < 6; i++)
        rows.push_back(LiteralRow({(unsigned char)i, (unsigned char)(i + 1)}));
    return rows;
}

Bytes WithRow(size_t i, const Bytes& row)
{
    std::vector<Bytes> rows = GoodRows();
    rows[i] = row;
    return RunLengthFile(Header(1, 2, 2, 3), rows);
}

Bytes Truncated(Bytes b, size_t drop)
{
    b.resize(b.size() - drop);
    return b;
}

std::vector<Refusal> Refusals()
{
    const std::string notFound = "File not found\n";
    const SgiHeader rle = Header(1, 2, 2, 3);
    std::vector<Refusal> r;

    r.push_back({"header shorter than 12 bytes", {0x01, 0xDA, 0x00, 0x01, 0x00},
                 "Image header is shorter than 12 bytes\n" + notFound});
    r.push_back({"empty file", {}, "Image header is shorter than 12 bytes\n" + notFound});
    r.push_back({"sizeX of 0", PlainFile(Header(0, 0, 4, 3), Bytes(100, 1)),
                 "Image size 0 by 4 by 3 has no samples\n" + notFound});
    r.push_back({"sizeY of 0", PlainFile(Header(1, 4, 0, 3), Bytes(100, 1)),
                 "Image size 4 by 0 by 3 has no samples\n" + notFound});
    r.push_back({"tiny file of no channels claiming 65535 by 65535", PlainFile(Header(0, 65535, 65535, 0), {}),
                 "Image size 65535 by 65535 by 0 has no samples\n" + notFound});

    r.push_back({"plain file one byte short of its last row", Truncated(PlainFile(Header(0, 2, 2, 3), Bytes(12, 7)), 1),
                 "Image file of 523 bytes cannot hold 2 by 2 pixels in 3 channels\n" + notFound});
    r.push_back({"tiny plain file claiming 65535 by 65535", PlainFile(Header(0, 65535, 65535, 3), Bytes(8, 0)),
                 "Image file of 520 bytes cannot hold 65535 by 65535 pixels in 3 channels\n" + notFound});
    r.push_back({"tiny run-length file claiming 65535 by 65535", PlainFile(Header(1, 65535, 65535, 3), Bytes(8, 0)),
                 "Image file of 520 bytes cannot hold the row tables of 65535 rows in 3 channels\n" + notFound});
    // 8 * 65535 * 8193 passes 2^32 by 458744: a 32-bit product would let
    // this 470 KB file through.
    r.push_back({"row tables whose size wraps 32 bits", PlainFile(Header(1, 4, 65535, 8193), Bytes(470000, 0)),
                 "Image file of 470512 bytes cannot hold the row tables of 65535 rows in 8193 channels\n" + notFound});
    r.push_back({"row size table cut short", Truncated(RunLengthFile(rle, {}), 0),
                 "Image file of 512 bytes cannot hold the row tables of 2 rows in 3 channels\n" + notFound});
    {
        // Tables complete but for the last entry.
        Bytes b = HeaderBytes(rle);
        b.resize(512 + 8 * 6 - 2, 0);
        r.push_back({"last table entry cut short", b,
                     "Image file of 558 bytes cannot hold the row tables of 2 rows in 3 channels\n" + notFound});
    }

    {
        Bytes b = RunLengthFile(rle, GoodRows());
        SetRowStart(b, 5, 1000000);
        r.push_back({"stored row starting outside the file", b,
                     "Stored row 1 of channel 2 lies outside the image file\n" + notFound});
    }
    {
        Bytes b = RunLengthFile(rle, GoodRows());
        SetRowSize(b, rle, 5, 5);  // one byte past the end
        r.push_back({"stored row running past the end of the file", b,
                     "Stored row 1 of channel 2 lies outside the image file\n" + notFound});
    }
    {
        Bytes b = RunLengthFile(rle, GoodRows());
        SetRowStart(b, 2, 0xFFFFFFF0u);
        r.push_back({"stored row offset near 2^32", b, "Stored row 0 of channel 1 lies outside the image file\n" + notFound});
    }
    {
        Bytes b = RunLengthFile(rle, GoodRows());
        SetRowSize(b, rle, 3, 513);  // sizeX * 256 is 512
        r.push_back({"stored length above sizeX * 256", b, "Stored row 1 of channel 1 is longer than 512 bytes\n" + notFound});
    }

    r.push_back({"run packet without its sample", WithRow(1, {0x02}),
                 "Stored row 1 of channel 0 does not end with a zero count\n"});
    r.push_back({"literal packet past the stored bytes", WithRow(2, {0x85, 0x01, 0x02, 0x00}),
                 "Stored row 0 of channel 1 does not end with a zero count\n"});
    r.push_back({"packets without a zero count", WithRow(4, {0x02, 0x07}),
                 "Stored row 0 of channel 2 does not end with a zero count\n"});
    r.push_back({"stored row of no bytes", WithRow(0, {}), "Stored row 0 of channel 0 does not end with a zero count\n"});
    {
        // Within the stored-length cap, runs can still decode to 127 samples
        // per two bytes: far past the 512-sample buffer.
        Bytes row;
        for (int k = 0; k < 5; k++)
            row.insert(row.end(), {0x7F, 0x01});
        row.push_back(0);
        r.push_back({"packets writing past the row buffer", WithRow(3, row),
                     "Stored row 1 of channel 1 decodes to more than 512 samples\n"});
    }
    return r;
}

typedef ScratchTest Refusals_;

TEST_F(Refusals_, BrokenFilesAreRefusedWithEverythingGivenBack)
{
    for (const Refusal& c : Refusals()) {
        SCOPED_TRACE(c.name);
        std::string path = Write("broken.rgb", c.file);
        ImageLoad r;
        // Any request above 64 MiB counts as a large allocation the checks
        // should have prevented.
        LoadWatched(r, path, 0, 64u << 20);
        EXPECT_EQ(r.pixels, nullptr);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.log.refused, 0) << "largest request " << r.log.largest;
        EXPECT_EQ(r.log.live, 0);
        EXPECT_EQ(r.filesLeftOpen, 0);
        EXPECT_EQ(r.width, -1);

        GLint w = -1, h = -1;
        testing::internal::CaptureStderr();
        ArmAllocationLog(0, 0);
        unsigned short* yuv = LoadYUVImage(path.c_str(), &w, &h);
        AllocationLog log = DisarmAllocationLog();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
        EXPECT_EQ(yuv, nullptr);
        EXPECT_EQ(log.live, 0);
        EXPECT_EQ(w, -1);
    }
}

// The pixel buffer of a 65535 by 65535 file is 2^34 bytes: the request must
// say so (a 32-bit product would ask for 0), and its refusal must give
// everything back.
TEST_F(Refusals_, PixelBufferSizeIsWorkedOutInSixtyFourBits)
{
    SgiHeader h = Header(1, 65535, 65535, 1);
    // One shared stored row of a single zero count serves every row.
    Bytes b = HeaderBytes(h);
    size_t entries = 65535;
    b.resize(512 + 8 * entries + 1, 0);
    for (size_t i = 0; i < entries; i++) {
        SetRowStart(b, i, (uint32_t)(512 + 8 * entries));
        SetRowSize(b, h, i, 1);
    }
    ImageLoad r;
    LoadWatched(r, Write("huge.rgb", b), 0, 1u << 30);
    EXPECT_EQ(r.pixels, nullptr);
    EXPECT_EQ(r.err, "Out of memory!\n");
    EXPECT_EQ(r.log.largest, (size_t)65536 * 65536 * 4);
    EXPECT_EQ(r.log.live, 0);
    EXPECT_EQ(r.filesLeftOpen, 0);
}

// Refusing each allocation in turn walks every out-of-memory path of the
// reader in order: the opening step (its message, then "File not found"),
// the image record and its pixels, then the loader's own result.
TEST_F(Refusals_, EachAllocationFailureIsReportedAndCleanedUp)
{
    struct Case {
        const char* name;
        Bytes file;
    };
    SgiHeader plain = Header(0, 2, 1, 4);
    const Case cases[] = {
        {"plain RGBA", PlainFile(plain, {1, 2, 3, 4, 5, 6, 7, 8})},
        {"run-length RGB", RunLengthFile(Header(1, 2, 2, 3), GoodRows())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Write("oom.rgb", c.file);
        std::vector<std::string> messages;
        for (long fail = 1;; fail++) {
            ImageLoad r;
            LoadWatched(r, path, fail, 0);
            ASSERT_LT(fail, 50);
            if (r.log.refused == 0) {
                EXPECT_NE(r.pixels, nullptr);
                EXPECT_EQ(r.log.live, 1);
                break;
            }
            EXPECT_EQ(r.pixels, nullptr);
            EXPECT_EQ(r.log.live, 0) << "after refusing request " << fail;
            EXPECT_EQ(r.filesLeftOpen, 0);
            // Only the last allocation, the loader's result, comes after the
            // outputs are stored.
            if (r.err.empty())
                EXPECT_NE(r.width, -1);
            else
                EXPECT_EQ(r.width, -1);
            messages.push_back(r.err);
        }
        // Some allocations of the opening step, two for the image, one for the result.
        ASSERT_GE(messages.size(), 4u);
        size_t opening = messages.size() - 3;
        for (size_t k = 0; k < opening; k++)
            EXPECT_EQ(messages[k], "Out of memory!\nFile not found\n") << k;
        EXPECT_EQ(messages[opening], "Out of memory!\n");
        EXPECT_EQ(messages[opening + 1], "Out of memory!\n");
        EXPECT_EQ(messages[opening + 2], "");
    }
}

// A file that shrinks after it was opened (the open-time checks have
// passed) makes the row reads come up short. Rows are made longer than
// stdio's buffer so that row 1 is not already buffered.
TEST_F(Refusals_, RowsCutShortAfterOpening)
{
    const uint16_t wide = 16384;
    std::vector<Bytes> rows;
    for (int i = 0; i < 6; i++)
        rows.push_back(LiteralRow(Bytes(wide, (unsigned char)i)));
    struct Case {
        const char* name;
        Bytes file;
        off_t row1;  // where row 1 of channel 0 starts
        const char* err;
    };
    const Case cases[] = {
        {"plain row", PlainFile(Header(0, wide, 2, 3), Bytes((size_t)wide * 6, 9)), 512 + wide,
         "Row 1 of channel 0 is cut short\n"},
        {"stored row", RunLengthFile(Header(1, wide, 2, 3), rows), (off_t)(512 + 48 + rows[0].size()),
         "Stored row 1 of channel 0 is cut short\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Write("shrinks.rgb", c.file);
        int before = OpenFileCount();
        RawImage* raw = RawImageOpen(path.c_str());
        ASSERT_NE(raw, nullptr);
        ASSERT_EQ(truncate(path.c_str(), c.row1 + 5), 0);
        EXPECT_TRUE(RawImageGetRow(raw, raw->rowR, 0, 0));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(RawImageGetRow(raw, raw->rowR, 1, 0));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
        RawImageClose(raw);
        EXPECT_EQ(OpenFileCount(), before);
    }
}

// ---- luma and chroma -------------------------------------------------------

TEST_F(EdgeCases, YUVValuesOfKnownColours)
{
    // Rows of 3 pixels: an odd width, so a column count that ran on from row
    // to row would swap Cb and Cr on the second row.
    // Row 0: white, black, red. Row 1: red, red, white.
    const Bytes r = {255, 0, 255, 255, 255, 255};
    const Bytes g = {255, 0, 0, 0, 0, 255};
    const Bytes b = {255, 0, 0, 0, 0, 255};
    const std::vector<unsigned short> want = {
        235 << 8 | 128, 16 << 8 | 128, 81 << 8 | 90,  // even, odd, even column
        81 << 8 | 90, 81 << 8 | 240, 235 << 8 | 128,
    };
    for (int z : {3, 4}) {
        SCOPED_TRACE(z);
        SgiHeader h = Header(0, 3, 2, (uint16_t)z);
        Bytes planes = r;
        planes.insert(planes.end(), g.begin(), g.end());
        planes.insert(planes.end(), b.begin(), b.end());
        if (z == 4)
            planes.insert(planes.end(), {0, 77, 255, 3, 128, 9});  // alpha must not matter
        GLint w = -1, hh = -1;
        unsigned short* yuv = LoadYUVImage(Write("yuv.rgb", PlainFile(h, planes)).c_str(), &w, &hh);
        ASSERT_NE(yuv, nullptr);
        EXPECT_EQ(w, 3);
        EXPECT_EQ(hh, 2);
        EXPECT_EQ(std::vector<unsigned short>(yuv, yuv + 6), want);
        free(yuv);
    }
}

// Values between integers are truncated, not rounded (each below sits
// well away from an integer, so single-precision noise cannot move it).
TEST_F(EdgeCases, YUVValuesAreTruncatedTowardZero)
{
    // Grey 128: Y = 128/255 * 219 + 16 = 125.93. Blue in an odd column:
    // Y = 40.97, V = 128 - 18.214 = 109.79. Yellow: Y = 210.03.
    SgiHeader h = Header(0, 3, 1, 3);
    Bytes planes = {128, 0, 255, 128, 0, 255, 128, 255, 0};
    GLint w, hh;
    unsigned short* yuv = LoadYUVImage(Write("grey.rgb", PlainFile(h, planes)).c_str(), &w, &hh);
    ASSERT_NE(yuv, nullptr);
    EXPECT_EQ(yuv[0] >> 8, 125);
    EXPECT_EQ(yuv[1] >> 8, 40);
    EXPECT_EQ(yuv[1] & 0xFF, 109);
    EXPECT_EQ(yuv[2] >> 8, 210);
    free(yuv);
}

}  // namespace
