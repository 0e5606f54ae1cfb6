// The reader's run-length decode loop on its own, with Google Benchmark:
// every row of a 1024 by 1024 RGB file, through RawImageGetRow (one
// channel row at a time, as the whole-image loaders read) and through
// RawImageGetPixelRow (interleaved pixels, as rgbtool decode streams).
// The files are made here and sit in the page cache, so what is timed is
// the packets' decode and the copies around it, not the disk and not a
// process start: a change to the loop shows here that bench-decode.py's
// whole-process times would hide. Run by hand: build/reader_decode_bench.
#include "rawimage.h"
#include "sgibytes.h"

#include <benchmark/benchmark.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

static const int Size = 1024;
static const int Channels = 3;

// How the samples of a row run, and so which packets store it.
enum Pattern { Noise, ShortRuns, LongRuns };

struct Picture {
    const char* name;
    Pattern pattern;
    int bytes;  // a sample
};

static const Picture Pictures[] = {
    {"noise-8", Noise, 1},          // copy packets of 127 samples
    {"short-runs-8", ShortRuns, 1}, // repeat packets of 4 samples
    {"long-runs-8", LongRuns, 1},   // repeat packets of 127 samples
    {"noise-16", Noise, 2},
    {"short-runs-16", ShortRuns, 2},
    {"long-runs-16", LongRuns, 2},
};

static std::string Dir;

static uint32_t Random(uint32_t* state)
{
    *state = *state * 1664525u + 1013904223u;
    return *state >> 8;
}

static void PutSample(Bytes* out, uint32_t v, int bytes)
{
    if (bytes == 2)
        out->push_back((unsigned char)(v >> 8));
    out->push_back((unsigned char)v);
}

// One stored row: the packets of the pattern, then the zero count.
static Bytes StoredRow(Pattern pattern, int bytes, uint32_t* seed)
{
    Bytes row;
    int run = pattern == ShortRuns ? 4 : 127;
    for (int x = 0; x < Size;) {
        int n = Size - x < run ? Size - x : run;
        if (pattern == Noise) {
            PutSample(&row, 0x80u | (uint32_t)n, bytes);
            for (int k = 0; k < n; k++)
                PutSample(&row, Random(seed), bytes);
        } else {
            PutSample(&row, (uint32_t)n, bytes);
            PutSample(&row, Random(seed), bytes);
        }
        x += n;
    }
    PutSample(&row, 0, bytes);
    return row;
}

static std::string PicturePath(const Picture& p)
{
    return Dir + "/" + p.name + ".rgb";
}

static bool WritePicture(const Picture& p)
{
    SgiHeader h;
    h.storage = 1;
    h.bytesPerChannel = (unsigned char)p.bytes;
    h.sizeX = Size, h.sizeY = Size, h.sizeZ = Channels;
    uint32_t seed = 12345u + (uint32_t)p.pattern;
    std::vector<Bytes> rows;
    for (int i = 0; i < Size * Channels; i++)
        rows.push_back(StoredRow(p.pattern, p.bytes, &seed));
    Bytes file = RunLengthFile(h, rows);
    FILE* f = fopen(PicturePath(p).c_str(), "wb");
    bool ok = f != nullptr && fwrite(file.data(), 1, file.size(), f) == file.size();
    if (f != nullptr && fclose(f) != 0)
        ok = false;
    return ok;
}

static void ChannelRows(benchmark::State& state, const Picture* p)
{
    RawImage* raw = RawImageOpen(PicturePath(*p).c_str());
    if (raw == nullptr) {
        state.SkipWithError("the picture could not be opened");
        return;
    }
    for (auto _ : state) {
        for (int z = 0; z < Channels; z++)
            for (int y = 0; y < Size; y++)
                if (!RawImageGetRow(raw, raw->rowR, y, z))
                    state.SkipWithError("a row was refused");
        benchmark::DoNotOptimize(raw->rowR[0]);
    }
    state.SetBytesProcessed(state.iterations() * Size * Size * Channels * p->bytes);
    RawImageClose(raw);
}

static void PixelRows(benchmark::State& state, const Picture* p)
{
    RawImage* raw = RawImageOpen(PicturePath(*p).c_str());
    if (raw == nullptr) {
        state.SkipWithError("the picture could not be opened");
        return;
    }
    std::vector<unsigned char> row((size_t)Size * Channels * p->bytes);
    for (auto _ : state) {
        // Top row first, as rgbtool decode walks.
        for (int y = Size - 1; y >= 0; y--)
            if (!RawImageGetPixelRow(raw, row.data(), y))
                state.SkipWithError("a row was refused");
        benchmark::DoNotOptimize(row[0]);
    }
    state.SetBytesProcessed(state.iterations() * Size * Size * Channels * p->bytes);
    RawImageClose(raw);
}

int main(int argc, char** argv)
{
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/reader-decode-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        perror("mkdtemp");
        return 1;
    }
    Dir = name.data();
    int status = 0;
    for (const Picture& p : Pictures) {
        if (!WritePicture(p)) {
            perror(PicturePath(p).c_str());
            status = 1;
        }
    }
    if (status == 0) {
        for (const Picture& p : Pictures) {
            benchmark::RegisterBenchmark((std::string("channel-rows/") + p.name).c_str(), ChannelRows, &p)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((std::string("pixel-rows/") + p.name).c_str(), PixelRows, &p)
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    for (const Picture& p : Pictures)
        unlink(PicturePath(p).c_str());
    rmdir(Dir.c_str());
    return status;
}
