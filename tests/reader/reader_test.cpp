// The SGI reader without a GL context: decodes of files written by other
// tools, the format's edge cases, every refusal of a broken file (message,
// null, nothing left allocated or open), and the luma/chroma conversion.
// The mipmap loaders' output rules are in mipmap_outputs_test.cpp.
#include "alloclog.h"
#include "rawimage.h"
#include "readlog.h"
#include "readtex.h"
#include "sgibytes.h"

#include <gtest/gtest.h>

#include <stdint.h>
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

SgiHeader Header(unsigned char storage, uint16_t x, uint16_t y, uint16_t z)
{
    SgiHeader h;
    h.storage = storage, h.sizeX = x, h.sizeY = y, h.sizeZ = z;
    return h;
}

// What a call of the reader wrote to stderr, what it allocated and what it
// left open.
struct Watched {
    std::string err;
    AllocationLog log;
    int filesLeftOpen = 0;
};

// Runs call() watched, the allocation log armed with failCall and failAbove.
template <typename Call>
Watched WatchCall(Call call, long failCall = 0, size_t failAbove = 0)
{
    Watched w;
    int before = OpenFileCount();
    testing::internal::CaptureStderr();
    ArmAllocationLog(failCall, failAbove);
    call();
    w.log = DisarmAllocationLog();
    w.err = testing::internal::GetCapturedStderr();
    w.filesLeftOpen = OpenFileCount() - before;
    return w;
}

// One call of LoadRGBImage, watched, and what it gave.
struct ImageLoad : Watched {
    GLubyte* pixels = nullptr;
    GLint width = -1, height = -1, format = -1;
    Bytes Pixels() const
    {
        size_t n = pixels == nullptr ? 0 : (size_t)width * height * (format == GL_RGBA ? 4 : 3);
        return pixels == nullptr ? Bytes() : Bytes(pixels, pixels + n);
    }
    ~ImageLoad() { free(pixels); }
};

void LoadWatched(ImageLoad& r, const std::string& path, long failCall = 0, size_t failAbove = 0)
{
    static_cast<Watched&>(r) =
        WatchCall([&] { r.pixels = LoadRGBImage(path.c_str(), &r.width, &r.height, &r.format); }, failCall, failAbove);
}

// ---- files written by ImageMagick and netpbm ----------------------------

// A binary PPM (P6) or PGM (P5) with MAXVAL 255 or 65535 (two bytes a
// sample, big-endian), as sgitopnm and convert write them; rows top first.
bool ReadNetpbm(const std::string& path, int* width, int* height, int* depth, Bytes* samples, int* bytes)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    char magic[3] = {0, 0, 0};
    int maxval = 0;
    bool ok = fscanf(f, "%2s %d %d %d", magic, width, height, &maxval) == 4 && fgetc(f) != EOF &&
              (maxval == 255 || maxval == 65535);
    *depth = strcmp(magic, "P6") == 0 ? 3 : (strcmp(magic, "P5") == 0 ? 1 : 0);
    *bytes = maxval == 65535 ? 2 : 1;
    ok = ok && *depth != 0;
    if (ok) {
        samples->resize((size_t)*width * *height * *depth * *bytes);
        ok = fread(samples->data(), 1, samples->size(), f) == samples->size();
    }
    fclose(f);
    return ok;
}

struct ForeignFixture {
    const char* name;  // fixtures/NAME.rgb, NAME.expect.ppm (and NAME.expect-alpha.pgm)
    int width, height, components;
    int bytes = 1;  // a sample
};

const ForeignFixture ForeignFixtures[] = {
    {"im-rgb-rle", 37, 23, 3},    {"im-rgb-plain", 37, 23, 3}, {"nb-rgb-rle", 37, 23, 3},
    {"nb-rgb-plain", 37, 23, 3},  {"im-wide-rle", 400, 3, 3},  {"im-wide-plain", 400, 3, 3},
    {"nb-wide-rle", 400, 3, 3},   {"nb-wide-plain", 400, 3, 3}, {"im-tiny-rle", 1, 1, 3},
    {"im-tiny-plain", 1, 1, 3},   {"nb-tiny-rle", 1, 1, 3},    {"nb-tiny-plain", 1, 1, 3},
    {"im-rgba-rle", 41, 17, 4},   {"im-rgba-plain", 41, 17, 4},
    // 16 bits a sample: pnmtosgi's run-length and plain files, convert's
    // plain ones (it writes no run-length file of 16-bit samples).
    {"nb-rgb16-rle", 37, 23, 3, 2}, {"nb-rgb16-plain", 37, 23, 3, 2}, {"im-rgb16-plain", 37, 23, 3, 2},
    {"im-rgba16-plain", 41, 17, 4, 2},
};

// The other tools' picture of a fixture, in the order our reader gives it:
// they give the top row first, the file the bottom row, and each sample
// comes whole (both bytes of a 16-bit one).
static void ForeignSamples(const ForeignFixture& c, Bytes* whole)
{
    std::string base = std::string(READER_FIXTURES) + "/" + c.name;
    int w, h, d, bytes;
    Bytes colour, alpha;
    ASSERT_TRUE(ReadNetpbm(base + ".expect.ppm", &w, &h, &d, &colour, &bytes));
    ASSERT_EQ(bytes, c.bytes);
    if (c.components == 4)
        ASSERT_TRUE(ReadNetpbm(base + ".expect-alpha.pgm", &w, &h, &d, &alpha, &bytes));
    ASSERT_EQ(w, c.width);
    ASSERT_EQ(h, c.height);
    const size_t b = (size_t)c.bytes;
    whole->clear();
    for (int y = c.height - 1; y >= 0; y--)
        for (size_t k = (size_t)y * c.width; k < (size_t)(y + 1) * c.width; k++)
            for (int z = 0; z < c.components; z++) {
                const unsigned char* sample = z < 3 ? &colour[(3 * k + z) * b] : &alpha[k * b];
                whole->insert(whole->end(), sample, sample + b);
            }
}

TEST(ForeignFiles, DecodeExactlyAsTheOtherToolDoes)
{
    for (const ForeignFixture& c : ForeignFixtures) {
        SCOPED_TRACE(c.name);
        std::string base = std::string(READER_FIXTURES) + "/" + c.name;
        Bytes wantWhole;
        ForeignSamples(c, &wantWhole);
        if (HasFatalFailure())
            return;

        ImageLoad r;
        LoadWatched(r, base + ".rgb");
        ASSERT_NE(r.pixels, nullptr) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
        EXPECT_EQ(r.format, c.components == 4 ? GL_RGBA : GL_RGB);

        // The loaders keep the high byte of a 16-bit sample; the
        // row-of-pixels read gives the samples whole.
        const size_t b = (size_t)c.bytes;
        Bytes want;
        for (size_t i = 0; i < wantWhole.size(); i += b)
            want.push_back(wantWhole[i]);
        EXPECT_EQ(r.Pixels(), want);
        EXPECT_EQ(r.log.live, 1) << "only the returned buffer may stay allocated";
        EXPECT_EQ(r.filesLeftOpen, 0);

        RawImage* raw = RawImageOpen((base + ".rgb").c_str());
        ASSERT_NE(raw, nullptr);
        EXPECT_EQ(RawImageBytesPerChannel(raw), c.bytes);
        size_t rowBytes = (size_t)c.width * c.components * b;
        Bytes got(rowBytes * c.height);
        for (int y = c.height - 1; y >= 0; y--)
            ASSERT_TRUE(RawImageGetPixelRow(raw, &got[(size_t)y * rowBytes], y));
        RawImageClose(raw);
        EXPECT_EQ(got, wantWhole);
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
    // 127 + 127 + 2: exactly the buffer's sizeX * 256 samples.
    {"a row of exactly sizeX * 256 samples", 1, {{0x7F, 0x05, 0x7F, 0x06, 0x02, 0x07, 0x00}}, {5}},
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

struct RowCase16 {
    const char* name;
    uint16_t sizeX;
    Bytes row;                  // the stored row of channel 0
    std::vector<uint16_t> want; // its samples
};

// With two bytes a sample, packets are 16-bit words: a count word whose low
// byte holds the count and the flag, then the words to copy or the one to
// repeat.
const RowCase16 RowCases16[] = {
    {"a run, then a literal",
     5,
     {0x00, 0x03, 0x12, 0x34, 0x00, 0x82, 0xAB, 0xCD, 0x00, 0x01, 0x00, 0x00},
     {0x1234, 0x1234, 0x1234, 0xABCD, 0x0001}},
    {"the count word's high byte is not read", 2, {0xFF, 0x02, 0x01, 0x02, 0x7F, 0x80}, {0x0102, 0x0102}},
    {"a short row is completed with zeros", 3, {0x00, 0x81, 0xFF, 0xEE, 0x00, 0x00}, {0xFFEE, 0, 0}},
    {"a row of exactly sizeX * 256 samples",
     1,
     {0, 0x7F, 0x77, 0x01, 0, 0x7F, 0x66, 0x02, 0, 0x02, 0x55, 0x03, 0, 0},
     {0x7701}},
};

TEST_F(EdgeCases, SixteenBitRunLengthRowsDecodeInWords)
{
    for (const RowCase16& c : RowCases16) {
        SCOPED_TRACE(c.name);
        SgiHeader h = Header(1, c.sizeX, 1, 4);
        h.bytesPerChannel = 2;
        // Channels 1 to 3: one literal packet of 0x1z11, 0x1z12, ...
        std::vector<Bytes> rows = {c.row};
        for (int z = 1; z < 4; z++) {
            Bytes row = {0x00, (unsigned char)(0x80 | c.sizeX)};
            for (int k = 0; k < c.sizeX; k++)
                row.insert(row.end(), {(unsigned char)(0x10 + z), (unsigned char)(0x11 + k)});
            row.insert(row.end(), {0x00, 0x00});
            rows.push_back(row);
        }
        std::string path = Write("rows16.rgb", RunLengthFile(h, rows));

        Bytes want, wantHigh;
        for (int k = 0; k < c.sizeX; k++) {
            want.insert(want.end(), {(unsigned char)(c.want[k] >> 8), (unsigned char)c.want[k]});
            wantHigh.push_back((unsigned char)(c.want[k] >> 8));
            for (int z = 1; z < 4; z++) {
                want.insert(want.end(), {(unsigned char)(0x10 + z), (unsigned char)(0x11 + k)});
                wantHigh.push_back((unsigned char)(0x10 + z));
            }
        }
        RawImage* raw = RawImageOpen(path.c_str());
        ASSERT_NE(raw, nullptr);
        Bytes got(want.size());
        ASSERT_TRUE(RawImageGetPixelRow(raw, got.data(), 0));
        EXPECT_EQ(got, want);
        RawImageClose(raw);

        ImageLoad r;
        LoadWatched(r, path);
        ASSERT_NE(r.pixels, nullptr) << r.err;
        EXPECT_EQ(r.format, GL_RGBA);
        EXPECT_EQ(r.Pixels(), wantHigh) << "the loaders keep the high byte";
    }
}

// The row-of-pixels read walks a picture top row first, bottom row first
// and in a scattered order, and gives what the samples were made of. Each
// channel fits one default window; ReadAheadWindowsFollowTheWalk lowers the
// window to walk several.
TEST_F(EdgeCases, RowsOfPixelsInAnyOrder)
{
    const uint16_t width = 700, height = 150;
    struct Case {
        const char* name;
        bool runLength;
        int bytes, channels;
    };
    const Case cases[] = {
        {"plain 8-bit RGB", false, 1, 3},   {"plain 16-bit RGBA", false, 2, 4},
        {"run-length 8-bit RGBA", true, 1, 4}, {"run-length 16-bit RGB", true, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sample = [&](int x, int y, int z) { return (uint16_t)((x * 7 + y * 13 + z * 101) * 0x0103 + (x >> 3)); };
        SgiHeader h = Header(c.runLength ? 1 : 0, width, height, (uint16_t)c.channels);
        h.bytesPerChannel = (unsigned char)c.bytes;
        Bytes planes;
        std::vector<Bytes> rows;
        for (int z = 0; z < c.channels; z++) {
            for (int y = 0; y < height; y++) {
                Bytes row;
                for (int x = 0; x < width; x++) {
                    uint16_t v = sample(x, y, z);
                    if (c.bytes == 2)
                        row.push_back((unsigned char)(v >> 8));
                    row.push_back((unsigned char)v);
                }
                planes.insert(planes.end(), row.begin(), row.end());
                if (c.bytes == 1) {
                    rows.push_back(LiteralRow(row));
                } else {
                    Bytes stored;
                    for (int x = 0; x < width; x += 100) {
                        stored.insert(stored.end(), {0x00, 0x80 | 100});
                        stored.insert(stored.end(), row.begin() + 2 * x, row.begin() + 2 * (x + 100));
                    }
                    stored.insert(stored.end(), {0x00, 0x00});
                    rows.push_back(stored);
                }
            }
        }
        std::string path = Write("walk.rgb", c.runLength ? RunLengthFile(h, rows) : PlainFile(h, planes));
        std::vector<int> order;
        for (int y = height - 1; y >= 0; y--)
            order.push_back(y);
        for (int y = 0; y < height; y++)
            order.push_back(y);
        for (int k = 0; k < height; k++)
            order.push_back((k * 61) % height);
        RawImage* raw = RawImageOpen(path.c_str());
        ASSERT_NE(raw, nullptr);
        Bytes got((size_t)width * c.channels * c.bytes);
        int wrong = 0;
        for (int y : order) {
            ASSERT_TRUE(RawImageGetPixelRow(raw, got.data(), y)) << y;
            const unsigned char* p = got.data();
            for (int x = 0; x < width; x++) {
                for (int z = 0; z < c.channels; z++, p += c.bytes) {
                    uint16_t v = c.bytes == 2 ? (uint16_t)(p[0] << 8 | p[1]) : p[0];
                    uint16_t w = c.bytes == 2 ? sample(x, y, z) : (uint16_t)(sample(x, y, z) & 0xFF);
                    wrong += v != w;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(RawImageGetPixelRow(raw, got.data(), height));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Row 150 is not in the image\n");
        RawImageClose(raw);
    }
}

// ---- the read-ahead windows ------------------------------------------------

// Stored bytes of one 300 by 120 picture, encoded here: a constant row as
// repeat packets, any other row as copy packets (of up to 127 samples,
// words for 16-bit samples), rows stored bottom row first or top row first.
struct WalkPicture {
    bool runLength;
    int bytes, channels;
    bool storedTopDown;
    int longEvery;  // 0: every row varies; k: only rows y % k == 0 vary, the rest are constant
};

const int WalkWidth = 300, WalkHeight = 120;

uint16_t WalkSample(const WalkPicture& p, int x, int y, int z)
{
    if (p.longEvery != 0 && y % p.longEvery != 0)
        x = 0;
    uint16_t v = (uint16_t)((x * 7 + y * 13 + z * 101) * 0x0103 + (x >> 3));
    return p.bytes == 2 ? v : (uint16_t)(v & 0xFF);
}

void PutSample(Bytes& out, int bytes, uint16_t v)
{
    if (bytes == 2)
        out.push_back((unsigned char)(v >> 8));
    out.push_back((unsigned char)v);
}

Bytes EncodeWalkRow(const WalkPicture& p, int y, int z)
{
    Bytes out;
    bool constant = p.longEvery != 0 && y % p.longEvery != 0;
    for (int x = 0; x < WalkWidth;) {
        int n = WalkWidth - x < 127 ? WalkWidth - x : 127;
        PutSample(out, p.bytes, (uint16_t)(constant ? n : 0x80 | n));
        for (int k = 0; k < (constant ? 1 : n); k++)
            PutSample(out, p.bytes, WalkSample(p, x + k, y, z));
        x += n;
    }
    PutSample(out, p.bytes, 0);
    return out;
}

Bytes WalkFile(const WalkPicture& p)
{
    SgiHeader h = Header(p.runLength ? 1 : 0, WalkWidth, WalkHeight, (uint16_t)p.channels);
    h.bytesPerChannel = (unsigned char)p.bytes;
    Bytes file = HeaderBytes(h);
    if (!p.runLength) {
        for (int z = 0; z < p.channels; z++)
            for (int y = 0; y < WalkHeight; y++)
                for (int x = 0; x < WalkWidth; x++)
                    PutSample(file, p.bytes, WalkSample(p, x, y, z));
        return file;
    }
    size_t entries = (size_t)WalkHeight * p.channels;
    std::vector<uint32_t> start(entries), size(entries);
    Bytes rows;
    size_t tablesEnd = 512 + 8 * entries;
    for (int z = 0; z < p.channels; z++) {
        for (int k = 0; k < WalkHeight; k++) {
            int y = p.storedTopDown ? WalkHeight - 1 - k : k;
            Bytes row = EncodeWalkRow(p, y, z);
            start[(size_t)y + (size_t)z * WalkHeight] = (uint32_t)(tablesEnd + rows.size());
            size[(size_t)y + (size_t)z * WalkHeight] = (uint32_t)row.size();
            rows.insert(rows.end(), row.begin(), row.end());
        }
    }
    for (const std::vector<uint32_t>* table : {&start, &size})
        for (uint32_t v : *table)
            file.insert(file.end(), {(unsigned char)(v >> 24), (unsigned char)(v >> 16), (unsigned char)(v >> 8),
                                     (unsigned char)v});
    file.insert(file.end(), rows.begin(), rows.end());
    return file;
}

// Each walk over the rows, one way or the other, must give the samples and
// go back to the file about once a window, not once a row. The bounds on
// the window fills of one channel are worked out by hand: a fill brings at
// least the window less the longest stored row of new bytes, at most the
// window; a stored row longer than the window is read alone, every time.
TEST_F(EdgeCases, ReadAheadWindowsFollowTheWalk)
{
    struct Case {
        const char* name;
        WalkPicture picture;
        unsigned window;
        long fewestFills, mostFills;  // of one channel, in one walk
    };
    const Case cases[] = {
        // Stored rows of 304 bytes, 36,480 a channel: ceil(36480 / 4096) = 9
        // fills at least, ceil(36480 / (4096 - 304)) + 1 (the first fill of a
        // channel is placed to end with its first row) = 11 at most.
        {"run-length 8-bit RGB, stored bottom row first", {true, 1, 3, false, 0}, 4096, 9, 11},
        // Rows of 608 bytes, 72,960 a channel: ceil(72960 / 8192) = 9 and
        // ceil(72960 / (8192 - 608)) + 1 = 11.
        {"run-length 16-bit RGBA, stored top row first", {true, 2, 4, true, 0}, 8192, 9, 11},
        // Rows of 300 bytes, 36,000 a channel: 9 and ceil(36000 / 3796) + 1 = 11.
        {"plain 8-bit RGB", {false, 1, 3, false, 0}, 4096, 9, 11},
        // Every row (600 and 304 bytes) is longer than the window: one read a row.
        {"plain 16-bit RGB, rows longer than the window", {false, 2, 3, false, 0}, 500, 120, 120},
        {"run-length 8-bit RGB, rows longer than the window", {true, 1, 3, false, 0}, 200, 120, 120},
        // Every fourth row is stored in 304 bytes and read alone (30 of them);
        // the 90 others in 7 bytes, in 30 runs of three between the long
        // ones, each run needing a fill (one more for the first run
        // visited): 30 at least, 30 + 30 + 1 = 61 at most.
        {"run-length 8-bit RGBA, long rows among short ones, stored top row first",
         {true, 1, 4, true, 4},
         256,
         30,
         61},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WalkPicture& p = c.picture;
        std::string path = Write("walk.rgb", WalkFile(p));
        Bytes want((size_t)WalkWidth * WalkHeight * p.channels * p.bytes);
        unsigned char* w = want.data();
        for (int y = 0; y < WalkHeight; y++)
            for (int x = 0; x < WalkWidth; x++)
                for (int z = 0; z < p.channels; z++, w += p.bytes) {
                    Bytes one;
                    PutSample(one, p.bytes, WalkSample(p, x, y, z));
                    memcpy(w, one.data(), one.size());
                }

        WindowBytesScope window(c.window);
        for (bool up : {true, false}) {
            SCOPED_TRACE(up ? "bottom row first" : "top row first");
            RawImage* raw = RawImageOpen(path.c_str());
            ASSERT_NE(raw, nullptr);
            size_t rowBytes = (size_t)WalkWidth * p.channels * p.bytes;
            Bytes got(want.size());
            ArmReadLog();
            for (int k = 0; k < WalkHeight; k++) {
                int y = up ? k : WalkHeight - 1 - k;
                ASSERT_TRUE(RawImageGetPixelRow(raw, &got[(size_t)y * rowBytes], y)) << y;
            }
            ReadLog reads = DisarmReadLog();
            RawImageClose(raw);
            EXPECT_TRUE(got == want);
            EXPECT_GE(reads.calls, c.fewestFills * p.channels);
            EXPECT_LE(reads.calls, c.mostFills * p.channels);
        }
    }
}

// Files of other tools, read through windows far smaller than their
// channels (and than the stored rows of the wide ones), either way up.
TEST(ForeignFiles, SmallWindowsGiveWhatTheOtherToolDoes)
{
    WindowBytesScope window(96);
    for (const ForeignFixture& c : ForeignFixtures) {
        SCOPED_TRACE(c.name);
        std::string base = std::string(READER_FIXTURES) + "/" + c.name;
        Bytes want;
        ForeignSamples(c, &want);
        if (HasFatalFailure())
            return;
        size_t rowBytes = (size_t)c.width * c.components * c.bytes;
        for (bool up : {true, false}) {
            RawImage* raw = RawImageOpen((base + ".rgb").c_str());
            ASSERT_NE(raw, nullptr);
            Bytes got(want.size());
            for (int k = 0; k < c.height; k++) {
                int y = up ? k : c.height - 1 - k;
                ASSERT_TRUE(RawImageGetPixelRow(raw, &got[(size_t)y * rowBytes], y)) << y;
            }
            RawImageClose(raw);
            EXPECT_TRUE(got == want) << (up ? "bottom row first" : "top row first");
        }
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

    // The exact open, rgbtool's, reads the file named or none: nothing is
    // left open or allocated when it refuses.
    RawImage* exact = nullptr;
    Watched opened = WatchCall([&] { exact = RawImageOpenExact("no-such-dir/deeper/here.rgb"); });
    EXPECT_EQ(opened.err, "no-such-dir/deeper/here.rgb: No such file or directory\n");
    EXPECT_EQ(exact, nullptr);
    EXPECT_EQ(opened.log.live, 0);
    EXPECT_EQ(opened.filesLeftOpen, 0);
    RawImage* named = RawImageOpenExact("here.rgb");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->sizeX, 2);
    RawImageClose(named);

    // A stream the caller opened, looked into and put back to its start:
    // the whole picture comes from it.
    FILE* file = fopen("here.rgb", "rb");
    ASSERT_NE(file, nullptr);
    unsigned char magic[2];
    ASSERT_EQ(fread(magic, 1, 2, file), 2u);
    ASSERT_EQ(fseek(file, 0, SEEK_SET), 0);
    RawImage* streamed = RawImageOpenStream(file);
    ASSERT_NE(streamed, nullptr);
    RGBImage* whole = RawImageReadAll(streamed);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(Bytes(whole->data, whole->data + 6), Bytes({10, 30, 50, 20, 40, 60}));
    free(whole->data);
    free(whole);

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
        unsigned short* yuv = nullptr;
        Watched loaded = WatchCall([&] { yuv = LoadYUVImage(path.c_str(), &w, &hh); });
        EXPECT_EQ(loaded.err, "Error in LoadYUVImage " + count + "-component images not implemented\n");
        EXPECT_EQ(yuv, nullptr);
        EXPECT_EQ(w, -1);
        EXPECT_EQ(hh, -1);
        EXPECT_EQ(loaded.log.live, 0);
    }
}

// ---- refusals of broken files ---------------------------------------------

struct Refusal {
    const char* name;
    Bytes file;
    std::string err;  // all of stderr
};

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

// The same with 16-bit samples: literal packets of words.
Bytes WithRow16(size_t i, const Bytes& row)
{
    SgiHeader h = Header(1, 2, 2, 3);
    h.bytesPerChannel = 2;
    std::vector<Bytes> rows;
    for (int k = 0; k < 6; k++)
        rows.push_back({0x00, 0x82, (unsigned char)k, 0x10, (unsigned char)k, 0x20, 0x00, 0x00});
    rows[i] = row;
    return RunLengthFile(h, rows);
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
    for (unsigned char bytes : {0, 3, 255}) {
        SgiHeader h = Header(0, 2, 1, 3);
        h.bytesPerChannel = bytes;
        r.push_back({"bytes per channel other than 1 and 2", PlainFile(h, Bytes(12, 1)),
                     "Image file has " + std::to_string(bytes) + " bytes per channel; only 1 and 2 can be read\n" +
                         notFound});
    }
    {
        // Every row-table entry points at one stored row of a zero count:
        // legal, 1.5 MB, and 12 GiB of pixels.
        r.push_back({"shared rows declaring 12 GiB of pixels", SharedRowsFile(Header(1, 65535, 65535, 3)),
                     "Image of 65535 by 65535 pixels in 3 channels needs 12884508675 bytes, more than the limit of "
                     "1073741824\n"});
    }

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
                 "Stored row 1 of channel 0 ends inside a repeat packet\n"});
    r.push_back({"literal packet past the stored bytes", WithRow(2, {0x85, 0x01, 0x02, 0x00}),
                 "Stored row 0 of channel 1 ends inside a copy packet\n"});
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
    // 4 * 127 + 5: one sample more than the buffer holds.
    r.push_back({"a row of one sample more than sizeX * 256",
                 WithRow(3, {0x7F, 1, 0x7F, 1, 0x7F, 1, 0x7F, 1, 0x05, 1, 0x00}),
                 "Stored row 1 of channel 1 decodes to more than 512 samples\n"});
    r.push_back({"16-bit count word cut in half", WithRow16(1, {0x00}),
                 "Stored row 1 of channel 0 ends inside a count word\n"});
    r.push_back({"16-bit run without all of its sample word", WithRow16(2, {0x00, 0x02, 0x12}),
                 "Stored row 0 of channel 1 ends inside a repeat packet\n"});
    r.push_back({"16-bit literal packet past the stored bytes", WithRow16(4, {0x00, 0x83, 0, 1, 0, 2, 0, 0}),
                 "Stored row 0 of channel 2 does not end with a zero count\n"});
    r.push_back({"16-bit row of one sample more than sizeX * 256",
                 WithRow16(3, {0, 0x7F, 0, 1, 0, 0x7F, 0, 1, 0, 0x7F, 0, 1, 0, 0x7F, 0, 1, 0, 0x05, 0, 1, 0, 0}),
                 "Stored row 1 of channel 1 decodes to more than 512 samples\n"});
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
        unsigned short* yuv = nullptr;
        Watched loaded = WatchCall([&] { yuv = LoadYUVImage(path.c_str(), &w, &h); });
        EXPECT_EQ(loaded.err, c.err);
        EXPECT_EQ(yuv, nullptr);
        EXPECT_EQ(loaded.log.live, 0);
        EXPECT_EQ(w, -1);

        // rgbtool's road: a stream it opened, handed to the reader, which
        // closes it on a refusal; the reader's lines are the same, without
        // the "File not found" of ReadRGBFile's open.
        std::string want = c.err;
        const std::string notFound = "File not found\n";
        if (want.size() >= notFound.size() && want.compare(want.size() - notFound.size(), notFound.size(), notFound) == 0)
            want.erase(want.size() - notFound.size());
        RGBImage* image = nullptr;
        Watched streamed = WatchCall([&] {
            FILE* file = fopen(path.c_str(), "rb");
            RawImage* raw = file != nullptr ? RawImageOpenStream(file) : nullptr;
            if (raw != nullptr)
                image = RawImageReadAll(raw);
        });
        EXPECT_EQ(streamed.err, want);
        EXPECT_EQ(image, nullptr);
        EXPECT_EQ(streamed.log.live, 0);
        EXPECT_EQ(streamed.filesLeftOpen, 0);
    }
}

// ---- packets that the stored end of a row cuts short ----------------------

struct CutPacket {
    const char* name;
    int bytes;       // a sample
    uint16_t sizeX;
    Bytes whole;     // the row with all its packet needs, then its zero count: decodes
    Bytes cut;       // the row stored one byte, or one sample, short of its last packet's need
    Bytes after;     // the file's bytes after the cut row: the rest of the packet and a zero
                     // count that would complete it; none when the cut row ends the file
    const char* err; // the refusal of the cut row, as row 1 of channel 2
    std::vector<uint16_t> want;  // the whole row's first sizeX samples
};

// Literal packets of 127 and 126 samples: 255 bytes stored, 253 samples.
Bytes TwoLongLiterals(int bytes)
{
    Bytes row;
    for (int n : {127, 126}) {
        if (bytes == 2)
            row.push_back(0);
        row.push_back((unsigned char)(0x80 | n));
        for (int k = 0; k < n; k++) {
            if (bytes == 2)
                row.push_back(0x40);
            row.push_back((unsigned char)(n + k));
        }
    }
    return row;
}

Bytes Joined(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each cut row lacks exactly one byte, or one whole sample, of what its last
// packet needs; with that byte (and the zero count) the row decodes. The
// bytes that follow the cut row in the file, or in the stored-row buffer
// from the row read before it, are those that would complete it, so a
// decoder that read past the stored end would give the whole row's picture
// instead of the refusal. A row of exactly its room (sizeX * 256 samples'
// bytes: 256 with one byte a sample, 512 with two) fills the stored-row
// buffer, so there a read past the end is AddressSanitizer's.
std::vector<CutPacket> CutPackets()
{
    const char* copy = "Stored row 1 of channel 2 ends inside a copy packet\n";
    const char* repeat = "Stored row 1 of channel 2 ends inside a repeat packet\n";
    const char* count = "Stored row 1 of channel 2 ends inside a count word\n";
    const Bytes room8 = TwoLongLiterals(1), room16 = TwoLongLiterals(2);
    return {
        // One byte a sample: one byte short is one sample short.
        {"8-bit copy packet one byte short", 1, 3, {0x83, 1, 2, 3, 0x00}, {0x83, 1, 2}, {3, 0x00}, copy, {1, 2, 3}},
        {"8-bit repeat packet without its sample", 1, 4, {0x81, 9, 0x03, 7, 0x00}, {0x81, 9, 0x03}, {7, 0x00},
         repeat, {9, 7, 7, 7}},
        {"16-bit copy packet one byte short", 2, 2, {0, 0x82, 0x12, 0x34, 0x56, 0x78, 0, 0},
         {0, 0x82, 0x12, 0x34, 0x56}, {0x78, 0, 0}, copy, {0x1234, 0x5678}},
        {"16-bit copy packet one sample short", 2, 2, {0, 0x82, 0x12, 0x34, 0x56, 0x78, 0, 0},
         {0, 0x82, 0x12, 0x34}, {0x56, 0x78, 0, 0}, copy, {0x1234, 0x5678}},
        {"16-bit repeat packet one byte short", 2, 3, {0, 0x03, 0xAB, 0xCD, 0, 0}, {0, 0x03, 0xAB}, {0xCD, 0, 0},
         repeat, {0xABCD, 0xABCD, 0xABCD}},
        {"16-bit repeat packet without its sample", 2, 3, {0, 0x03, 0xAB, 0xCD, 0, 0}, {0, 0x03},
         {0xAB, 0xCD, 0, 0}, repeat, {0xABCD, 0xABCD, 0xABCD}},
        {"16-bit count word one byte short", 2, 2, {0, 0x81, 0x11, 0x22, 0, 0x81, 0x33, 0x44, 0, 0},
         {0, 0x81, 0x11, 0x22, 0}, {0x81, 0x33, 0x44, 0, 0}, count, {0x1122, 0x3344}},
        // 255 bytes of packets, then 1 more: the zero count, or a repeat
        // count whose sample would be the 257th byte (3 samples: 256 in all,
        // so the room for samples is not what refuses it).
        {"8-bit row of exactly its room, its last packet cut", 1, 1, Joined(room8, {0x00}), Joined(room8, {0x03}),
         {0x07, 0x00}, repeat, {127}},
        {"16-bit row of exactly its room, its last packet cut", 2, 1, Joined(room16, {0, 0}),
         Joined(room16, {0, 0x03}), {0x07, 0x08, 0, 0}, repeat, {0x407F}},
        // The row is the last of the file, which ends where the packet is cut.
        {"8-bit copy packet cut by the end of the file", 1, 3, {0x83, 1, 2, 3, 0x00}, {0x83, 1, 2}, {}, copy,
         {1, 2, 3}},
        {"16-bit copy packet cut by the end of the file", 2, 2, {0, 0x82, 0x12, 0x34, 0x56, 0x78, 0, 0},
         {0, 0x82, 0x12, 0x34, 0x56}, {}, copy, {0x1234, 0x5678}},
        {"16-bit repeat packet cut by the end of the file", 2, 3, {0, 0x03, 0xAB, 0xCD, 0, 0}, {0, 0x03, 0xAB}, {},
         repeat, {0xABCD, 0xABCD, 0xABCD}},
    };
}

// A run-length file of sizeX by 2 pixels in 3 channels: channels 0 and 1
// are one repeat packet each, channel 2 holds the row under test in both
// rows (row 1 last in the file), and row 1 is stored as `stored` bytes of
// `bytes`.
Bytes CutPacketFile(const CutPacket& c, const Bytes& row1, size_t stored)
{
    SgiHeader h = Header(1, c.sizeX, 2, 3);
    h.bytesPerChannel = (unsigned char)c.bytes;
    std::vector<Bytes> rows;
    for (int z = 0; z < 2; z++) {
        for (int y = 0; y < 2; y++) {
            if (c.bytes == 1)
                rows.push_back({(unsigned char)c.sizeX, (unsigned char)(0x10 + z), 0});
            else
                rows.push_back({0, (unsigned char)c.sizeX, (unsigned char)(0x10 + z), 0x20, 0, 0});
        }
    }
    rows.push_back(c.whole);
    rows.push_back(row1);
    Bytes file = RunLengthFile(h, rows);
    SetRowSize(file, h, 5, (uint32_t)stored);
    return file;
}

TEST_F(Refusals_, PacketsCutShortByTheStoredEndOfTheirRow)
{
    for (const CutPacket& c : CutPackets()) {
        SCOPED_TRACE(c.name);
        const size_t b = (size_t)c.bytes;
        Bytes wantRow, wantPixels;
        for (int k = 0; k < c.sizeX; k++) {
            Bytes sample = {(unsigned char)(c.want[k] >> 8), (unsigned char)c.want[k]};
            wantRow.insert(wantRow.end(), sample.end() - b, sample.end());
            for (int z = 0; z < 2; z++) {
                if (b == 2)
                    wantPixels.insert(wantPixels.end(), {(unsigned char)(0x10 + z), 0x20});
                else
                    wantPixels.push_back((unsigned char)(0x10 + z));
            }
            wantPixels.insert(wantPixels.end(), sample.end() - b, sample.end());
        }
        const Bytes cutRow = Joined(c.cut, c.after);
        struct Side {
            const char* name;
            Bytes file;
            const char* err;  // null: row 1 decodes
        };
        const Side sides[] = {
            {"whole", CutPacketFile(c, c.whole, c.whole.size()), nullptr},
            {"cut", CutPacketFile(c, cutRow, c.cut.size()), c.err},
        };
        for (const Side& side : sides) {
            SCOPED_TRACE(side.name);
            std::string path = Write("cut.rgb", side.file);
            // Every case runs on when one fails, so a fault shows in each
            // fixture it touches.
            RawImage* raw = RawImageOpen(path.c_str());
            if (raw == nullptr) {
                ADD_FAILURE() << "the file was refused at opening";
                continue;
            }
            // Row 0 first, so that the stored-row buffer and the read-ahead
            // window hold the whole row's bytes where the cut row ends.
            EXPECT_TRUE(RawImageGetRow(raw, raw->rowB, 0, 2));
            EXPECT_EQ(Bytes(raw->rowB, raw->rowB + wantRow.size()), wantRow);
            testing::internal::CaptureStderr();
            bool decoded = RawImageGetRow(raw, raw->rowB, 1, 2);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), side.err ? side.err : "");
            EXPECT_EQ(decoded, side.err == nullptr);
            if (decoded)
                EXPECT_EQ(Bytes(raw->rowB, raw->rowB + wantRow.size()), wantRow);

            Bytes pixels(wantPixels.size());
            EXPECT_TRUE(RawImageGetPixelRow(raw, pixels.data(), 0));
            EXPECT_EQ(pixels, wantPixels);
            testing::internal::CaptureStderr();
            decoded = RawImageGetPixelRow(raw, pixels.data(), 1);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), side.err ? side.err : "");
            EXPECT_EQ(decoded, side.err == nullptr);
            if (decoded)
                EXPECT_EQ(pixels, wantPixels);
            RawImageClose(raw);

            // The whole-image load refuses it too, and gives everything back.
            ImageLoad r;
            LoadWatched(r, path);
            EXPECT_EQ(r.err, side.err ? side.err : "");
            EXPECT_EQ(r.pixels == nullptr, side.err != nullptr);
            EXPECT_EQ(r.log.live, side.err ? 0 : 1);
            EXPECT_EQ(r.filesLeftOpen, 0);
        }
    }
}

// A file of shared rows declares what it likes; the pixel buffer is bounded
// by the limit. 16384 by 16384 RGBA is exactly the limit and goes on to ask
// for its buffer (refused here, so nothing large is touched); one column
// more is refused before any large request. Sizes are worked out in 64 bits:
// 65535 by 65535 by 4 would be 0 in 32.
TEST_F(Refusals_, WholeImageLoadsAreBoundedBeforeAllocating)
{
    struct Case {
        uint16_t x, y, z;
        const char* err;
    };
    const Case cases[] = {
        {16384, 16384, 4, "Out of memory!\n"},
        {16385, 16384, 4,
         "Image of 16385 by 16384 pixels in 4 channels needs 1073807360 bytes, more than the limit of 1073741824\n"},
        {65535, 65535, 4,
         "Image of 65535 by 65535 pixels in 4 channels needs 17179344900 bytes, more than the limit of "
         "1073741824\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        ImageLoad r;
        LoadWatched(r, Write("shared.rgb", SharedRowsFile(Header(1, c.x, c.y, c.z))), 0, 256u << 20);
        EXPECT_EQ(r.pixels, nullptr);
        EXPECT_EQ(r.err, c.err);
        if (r.log.refused == 0)
            EXPECT_LE(r.log.largest, (size_t)c.x * 256) << "nothing larger than a row buffer";
        else
            EXPECT_EQ(r.log.largest, (size_t)(c.x + 1) * (c.y + 1) * 4) << "only the pixel buffer";
        EXPECT_EQ(r.log.live, 0);
        EXPECT_EQ(r.filesLeftOpen, 0);
    }
}

// Refusing each allocation in turn walks every out-of-memory path of the
// reader in order: the opening step (its message, then "File not found"),
// the image record and its pixels, then the loader's own result, which is
// the only one asked for after the outputs are stored. Each says
// "Out of memory!", the loaders' own result included.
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
        for (const char* loader : {"LoadRGBImage", "LoadYUVImage"}) {
            SCOPED_TRACE(loader);
            std::vector<std::string> messages;
            std::vector<bool> stored;
            for (long fail = 1;; fail++) {
                ASSERT_LT(fail, 50);
                void* result = nullptr;
                GLint width = -1, height = -1, format = -1;
                Watched w = WatchCall(
                    [&] {
                        if (strcmp(loader, "LoadRGBImage") == 0)
                            result = LoadRGBImage(path.c_str(), &width, &height, &format);
                        else
                            result = LoadYUVImage(path.c_str(), &width, &height);
                    },
                    fail, 0);
                EXPECT_EQ(w.filesLeftOpen, 0);
                if (w.log.refused == 0) {
                    EXPECT_NE(result, nullptr);
                    EXPECT_EQ(w.err, "");
                    EXPECT_EQ(w.log.live, 1);
                    free(result);
                    break;
                }
                EXPECT_EQ(result, nullptr);
                EXPECT_EQ(w.log.live, 0) << "after refusing request " << fail;
                messages.push_back(w.err);
                stored.push_back(width != -1);
            }
            // Some allocations of the opening step, two for the image, one for the result.
            ASSERT_GE(messages.size(), 4u);
            size_t opening = messages.size() - 3;
            for (size_t k = 0; k < opening; k++)
                EXPECT_EQ(messages[k], "Out of memory!\nFile not found\n") << k;
            for (size_t k = opening; k < messages.size(); k++)
                EXPECT_EQ(messages[k], "Out of memory!\n") << k;
            for (size_t k = 0; k + 1 < stored.size(); k++)
                EXPECT_FALSE(stored[k]) << "outputs stored after refusing request " << k + 1;
            EXPECT_TRUE(stored.back()) << "the result is asked for after the outputs are stored";
        }
    }
}

// A file that shrinks after it was opened (the open-time checks have
// passed) makes the row reads come up short. Rows are made longer than
// stdio's buffer so that row 1 is not already buffered.
// The opening step checks the row tables of the four channels the loaders
// and the pixel rows read; a fifth channel's entries are checked when a
// row of it is asked for, and until then cannot stop the picture loading.
TEST_F(Refusals_, AFifthChannelsTablesAreCheckedWhenItIsRead)
{
    SgiHeader h = Header(1, 2, 1, 5);
    std::vector<Bytes> rows;
    for (int z = 0; z < 5; z++)
        rows.push_back(LiteralRow({(unsigned char)(10 * z), (unsigned char)(10 * z + 1)}));
    Bytes file = RunLengthFile(h, rows);
    SetRowSize(file, h, 4, 513);  // sizeX * 256 is 512
    std::string path = Write("five.rgb", file);

    RGBImage* image = nullptr;
    Watched w = WatchCall([&] { image = ReadRGBFile(path.c_str()); });
    ASSERT_NE(image, nullptr) << w.err;
    EXPECT_EQ(image->components, 5);
    EXPECT_EQ(Bytes(image->data, image->data + 8), Bytes({0, 10, 20, 30, 1, 11, 21, 31}));
    free(image->data);
    free(image);

    RawImage* raw = RawImageOpen(path.c_str());
    ASSERT_NE(raw, nullptr);
    EXPECT_TRUE(RawImageGetRow(raw, raw->rowR, 0, 3));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(RawImageGetRow(raw, raw->rowR, 0, 4));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Stored row 0 of channel 4 is longer than 512 bytes\n");
    RawImageClose(raw);
}

// A plain file's rows are sought at a long's offsets. Where long has 32
// bits (Windows) a file whose channels end past one is refused at open,
// though the four channels the reader fills lie well inside; where it has
// 64 every such file opens, and a row past the file's end is refused
// when it is asked for, never taken for another row. Each channel of 256
// by 256 samples of two bytes is 131072 bytes; the file holds four.
TEST_F(Refusals_, PlainChannelsEndingPastWhatALongSeeksAreRefusedAtOpen)
{
    struct Case {
        uint16_t channels;
        const char* end;  // 512 + 131072 * channels, worked by hand
        bool fitsLong32;
    } cases[] = {
        {16383, "2147353088", true},
        {16384, "2147484160", false},
        {65535, "8589804032", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        SgiHeader h = Header(0, 256, 256, c.channels);
        h.bytesPerChannel = 2;
        std::string path = Write("many.rgb", PlainFile(h, Bytes(4 * 131072, 7)));
        testing::internal::CaptureStderr();
        RawImage* raw = RawImageOpen(path.c_str());
        std::string err = testing::internal::GetCapturedStderr();
        if (sizeof(long) == 4 && !c.fitsLong32) {
            EXPECT_EQ(raw, nullptr);
            EXPECT_EQ(err, std::string("Image file's ") + std::to_string(c.channels) + " channels would end at byte " +
                               c.end + ", past the 2147483647 this build can seek to\n");
            continue;
        }
        ASSERT_NE(raw, nullptr) << err;
        Bytes row((size_t)raw->sizeX * 256 * 2);
        EXPECT_TRUE(RawImageGetRow(raw, row.data(), 255, 3));
        EXPECT_EQ(row[0], 7);
        // The last channel's last row starts 131072 * channels - 512 bytes
        // in, past this file's end (and, from channel 32768 on, at a
        // multiple of 2^32 from a row of channel 0).
        testing::internal::CaptureStderr();
        EXPECT_FALSE(RawImageGetRow(raw, row.data(), 255, c.channels - 1));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Row 255 of channel " + std::to_string(c.channels - 1) + " is cut short\n");
        RawImageClose(raw);
    }
}

// The windows are asked for at the first row of pixels, not at open; a
// refused one is said, the row refused, and a later row may try again.
TEST_F(Refusals_, AReadAheadWindowNotObtainedRefusesTheRow)
{
    WindowBytesScope window(4096);
    SgiHeader h = Header(0, 2, 1, 3);
    std::string path = Write("w.rgb", PlainFile(h, {10, 20, 30, 40, 50, 60}));
    Bytes pixels(6);
    bool refused = false, read = false;
    // Opening a plain RGB file asks for the record and four row buffers;
    // the sixth request is the first channel's window.
    Watched w = WatchCall(
        [&] {
            RawImage* raw = RawImageOpen(path.c_str());
            if (raw == nullptr)
                return;
            refused = !RawImageGetPixelRow(raw, pixels.data(), 0);
            read = RawImageGetPixelRow(raw, pixels.data(), 0);
            RawImageClose(raw);
        },
        6);
    EXPECT_TRUE(refused);
    EXPECT_EQ(w.err, "Out of memory!\n");
    EXPECT_EQ(w.log.refused, 1);
    EXPECT_TRUE(read) << "a later row tries again";
    EXPECT_EQ(pixels, Bytes({10, 30, 50, 20, 40, 60}));
    EXPECT_EQ(w.log.calls, 5 + 1 + 3) << "the open's five, the refused window, then one window a channel";
    EXPECT_EQ(w.log.live, 0);
    EXPECT_EQ(w.filesLeftOpen, 0);
}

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
    // The row-of-pixels read finds the file as short through its window,
    // and through the read of a row longer than the window.
    const unsigned windows[] = {RawImageWindowBytes, 4096};
    for (const Case& c : cases) {
        for (unsigned window : windows) {
            SCOPED_TRACE(std::string(c.name) + ", window of " + std::to_string(window) + " bytes");
            WindowBytesScope scope(window);
            std::string path = Write("shrinks.rgb", c.file);
            int before = OpenFileCount();
            RawImage* raw = RawImageOpen(path.c_str());
            ASSERT_NE(raw, nullptr);
            ASSERT_EQ(truncate(path.c_str(), c.row1 + 5), 0);
            EXPECT_TRUE(RawImageGetRow(raw, raw->rowR, 0, 0));
            testing::internal::CaptureStderr();
            EXPECT_FALSE(RawImageGetRow(raw, raw->rowR, 1, 0));
            EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
            Bytes pixels((size_t)wide * 3);
            testing::internal::CaptureStderr();
            EXPECT_FALSE(RawImageGetPixelRow(raw, pixels.data(), 1));
            EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
            RawImageClose(raw);
            EXPECT_EQ(OpenFileCount(), before);
        }
    }
}

// ---- luma and chroma -------------------------------------------------------

struct YuvCase {
    const char* name;
    int width, height, channels, bytes;
    Bytes pixels;                   // interleaved, file order; high bytes when 16-bit
    std::vector<unsigned short> want;
    unsigned short mask;            // the bits of each value under test
};

// Luma and chroma from the worked figures: white is Y 235, U = V = 128;
// black Y 16, U = V = 128; red (255, 0, 0) Y 81, U 90, V 240; even columns
// carry U, odd ones V, counted from 0 on every row. Between integers values
// are truncated (each below sits well away from an integer, so
// single-precision noise cannot move it): grey 128 has Y = 128/255 * 219 +
// 16 = 125.93; blue in an odd column Y = 40.97, V = 128 - 18.214 = 109.79;
// yellow Y = 210.03.
const unsigned short White = 235 << 8 | 128, Black = 16 << 8 | 128, RedEven = 81 << 8 | 90,
                     RedOdd = 81 << 8 | 240;
const YuvCase YuvCases[] = {
    {"white in an even and an odd column", 2, 1, 3, 1, {255, 255, 255, 255, 255, 255}, {White, White}, 0xFFFF},
    {"black in an even and an odd column", 2, 1, 3, 1, {0, 0, 0, 0, 0, 0}, {Black, Black}, 0xFFFF},
    {"pure red: U in the even column, V in the odd one", 2, 1, 3, 1, {255, 0, 0, 255, 0, 0}, {RedEven, RedOdd},
     0xFFFF},
    // An odd width: a column count that ran on from row to row would swap
    // U and V on the second row.
    {"columns counted from 0 on every row",
     3,
     2,
     3,
     1,
     {255, 255, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 255, 255},
     {White, Black, RedEven, RedEven, RedOdd, White},
     0xFFFF},
    {"the fourth channel has no effect",
     3,
     2,
     4,
     1,
     {255, 255, 255, 0, 0, 0, 0, 77, 255, 0, 0, 255, 255, 0, 0, 3, 255, 0, 0, 128, 255, 255, 255, 9},
     {White, Black, RedEven, RedEven, RedOdd, White},
     0xFFFF},
    {"16-bit samples: the low byte has no effect", 2, 1, 3, 2, {255, 0, 0, 255, 0, 0}, {RedEven, RedOdd}, 0xFFFF},
    {"luma truncated: grey, then yellow", 2, 1, 3, 1, {128, 128, 128, 255, 255, 0}, {125 << 8, 210 << 8}, 0xFF00},
    {"luma and V truncated: blue in an odd column", 2, 1, 3, 1, {0, 0, 0, 0, 0, 255}, {Black, 40 << 8 | 109},
     0xFFFF},
};

TEST_F(EdgeCases, YUVValues)
{
    for (const YuvCase& c : YuvCases) {
        SCOPED_TRACE(c.name);
        SgiHeader h = Header(0, (uint16_t)c.width, (uint16_t)c.height, (uint16_t)c.channels);
        h.bytesPerChannel = (unsigned char)c.bytes;
        Bytes planes;
        size_t count = (size_t)c.width * c.height;
        for (int z = 0; z < c.channels; z++) {
            for (size_t k = 0; k < count; k++) {
                planes.push_back(c.pixels[k * c.channels + z]);
                if (c.bytes == 2)
                    planes.push_back((unsigned char)(0xA5 + 17 * k + z));
            }
        }
        GLint w = -1, hh = -1;
        unsigned short* yuv = LoadYUVImage(Write("yuv.rgb", PlainFile(h, planes)).c_str(), &w, &hh);
        ASSERT_NE(yuv, nullptr);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(hh, c.height);
        std::vector<unsigned short> got(yuv, yuv + count);
        for (unsigned short& v : got)
            v &= c.mask;
        EXPECT_EQ(got, c.want);
        free(yuv);
    }
}

}  // namespace
