// Draws the validation frames on whatever GL the display offers, or with
// no display at all (validateframes-headless, the same frames through the
// headless GLUT stand-in): the demo's own StartUp and DisplayHandler
// through the frame harness, each frame of the demo's table of cases
// (harness/cases.cpp) written as a binary PPM, top row first, with its
// fields beside it as JSON: the case, the precision the GL drew it at, the
// information line it must show, and the colours of its part map. Beside
// them NAME.MODE.text.pgm, the pixels the line's glyphs must cover, and
// NAME.MODE.parts.ppm, the same frame with each part in a flat colour.
// Usage: validateframes OUTDIR [CASE.MODE...] [GLUT options]: the frames
// named (as "v6-shaded-20.lists"), or every frame.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <system_error>

#include "app.h"
#include "bitmapfont.h"
#include "cases.h"
#include "frameharness.h"

// GL 1.3's names, which a 1.1 loader does not define.
#ifndef GL_SAMPLE_BUFFERS
#define GL_SAMPLE_BUFFERS 0x80A8
#define GL_SAMPLES 0x80A9
#endif

static const int FrameWidth = CaseWidth, FrameHeight = CaseHeight;

// The part maps' colours, in the order of FramePart: the corners of the
// colour cube, which a framebuffer of any depth holds exactly.
static const GLubyte PartColours[FramePartCount][3] = {
    { 0, 0, 0 }, { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 },
    { 255, 255, 0 }, { 255, 0, 255 }, { 0, 255, 255 }, { 255, 255, 255 },
};
static const char* const PartIds[FramePartCount] = {
    "background", "crankshaft", "piston", "rod", "block", "box-lines", "box-walls", "info",
};

// How precisely the GL drew: the framebuffer's bits of each channel, its
// samples, and the bits it chose for each channel of the reflection
// texture's base level (an unsized GL_RGB may be stored at any).
struct Precision {
    GLint Colour[4];
    GLint SampleBuffers, Samples;
    GLint Texture[4];
};

static Precision ReadPrecision()
{
    Precision p = {};
    static const GLenum ColourBits[4] = { GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS, GL_ALPHA_BITS };
    static const GLenum TextureBits[4] = { GL_TEXTURE_RED_SIZE, GL_TEXTURE_GREEN_SIZE, GL_TEXTURE_BLUE_SIZE,
                                           GL_TEXTURE_ALPHA_SIZE };
    for (int i = 0; i < 4; i++)
        glGetIntegerv(ColourBits[i], &p.Colour[i]);
    glGetIntegerv(GL_SAMPLE_BUFFERS, &p.SampleBuffers);
    glGetIntegerv(GL_SAMPLES, &p.Samples);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, AppState.TextureId);
    for (int i = 0; i < 4; i++)
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, TextureBits[i], &p.Texture[i]);
    glBindTexture(GL_TEXTURE_2D, (GLuint)bound);
    // A GL without GL 1.3's sample counts refuses to name them, and they
    // read 0; its error is no concern of the frames that follow.
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; i++) {
    }
    return p;
}

// text as a JSON string, quotes included; false when it does not fit.
static bool QuoteJson(char* out, size_t size, const char* text)
{
    size_t n = 0;
    if (n + 1 >= size)
        return false;
    out[n++] = '"';
    for (const unsigned char* c = (const unsigned char*)text; *c != '\0'; c++) {
        char piece[8];
        if (*c == '"' || *c == '\\')
            snprintf(piece, sizeof piece, "\\%c", *c);
        else if (*c < 0x20)
            snprintf(piece, sizeof piece, "\\u%04x", *c);
        else
            snprintf(piece, sizeof piece, "%c", *c);
        size_t length = strlen(piece);
        if (n + length + 2 > size)
            return false;
        memcpy(out + n, piece, length);
        n += length;
    }
    out[n++] = '"';
    out[n] = '\0';
    return true;
}

// The frame's fields, beside its picture, so that the comparer never has
// to recover them from the case's name, followed by what this GL and this
// frame add to them.
static bool WriteFields(const char* path, const DemoCase& c, int mode, const Precision& p, const char* info)
{
    char fields[512], quoted[256], parts[512];
    bool fits = FormatCaseFields(fields, sizeof fields, c, mode) && QuoteJson(quoted, sizeof quoted, info);
    int n = 0;
    for (int i = 0; i < FramePartCount && fits; i++) {
        int k = snprintf(parts + n, sizeof parts - (size_t)n, "%s\"%s\": [%d, %d, %d]", i ? ", " : "", PartIds[i],
                         PartColours[i][0], PartColours[i][1], PartColours[i][2]);
        fits = k > 0 && (size_t)(n + k) < sizeof parts;
        n += k;
    }
    size_t length = strlen(fields);
    if (!fits || length == 0 || fields[length - 1] != '}') {
        fprintf(stderr, "validateframes: the fields of %s do not fit\n", c.Name);
        return false;
    }
    fields[length - 1] = '\0';
    FILE* f = fopen(path, "w");
    if (f == nullptr) {
        fprintf(stderr, "validateframes: %s: %s\n", path, strerror(errno));
        return false;
    }
    bool ok = fprintf(f,
                      "%s, \"colour_bits\": [%d, %d, %d, %d], \"sample_buffers\": %d, \"samples\": %d, "
                      "\"texture_bits\": [%d, %d, %d, %d], \"info_text\": %s, \"info_origin\": [%d, %d], "
                      "\"text_mask\": \"%s.%s.text.pgm\", \"parts_map\": \"%s.%s.parts.ppm\", \"parts\": {%s}}\n",
                      fields, p.Colour[0], p.Colour[1], p.Colour[2], p.Colour[3], p.SampleBuffers, p.Samples,
                      p.Texture[0], p.Texture[1], p.Texture[2], p.Texture[3], quoted, InfoX, InfoY, c.Name,
                      ModeIds[mode], c.Name, ModeIds[mode], parts) > 0;
    if (fclose(f) != 0)
        ok = false;
    if (!ok)
        fprintf(stderr, "validateframes: could not write %s\n", path);
    return ok;
}

// A binary PPM (3 channels) or PGM (1) of pixels read bottom row first.
static bool WritePicture(const char* path, const unsigned char* pixels, int channels)
{
    FILE* f = fopen(path, "wb");
    if (f == nullptr) {
        fprintf(stderr, "validateframes: %s: %s\n", path, strerror(errno));
        return false;
    }
    fprintf(f, "P%d\n%d %d\n255\n", channels == 3 ? 6 : 5, FrameWidth, FrameHeight);
    size_t row = (size_t)FrameWidth * channels;
    const unsigned char* rgb = pixels;
    bool ok = true;
    for (int y = FrameHeight - 1; y >= 0 && ok; y--)  // GL reads bottom row first
        ok = fwrite(rgb + (size_t)y * row, 1, row, f) == row;
    if (fclose(f) != 0)
        ok = false;
    if (!ok)
        fprintf(stderr, "validateframes: could not write %s\n", path);
    return ok;
}

// The most cases the frame table holds, for the frames asked for.
static const int MaxFrameCases = 64;

// Marks the frame named "CASE.MODE" in wanted; false when no frame has
// that name.
static bool MarkFrame(bool (*wanted)[MaxFrameCases], const char* id)
{
    const char* dot = strrchr(id, '.');
    if (dot == nullptr)
        return false;
    size_t caseLength = (size_t)(dot - id);
    for (int mode = 0; mode < ModeCount; mode++) {
        if (strcmp(dot + 1, ModeIds[mode]) != 0)
            continue;
        for (int i = 0; i < FrameCaseCount; i++) {
            if (strlen(FrameCases[i].Name) == caseLength && strncmp(FrameCases[i].Name, id, caseLength) == 0) {
                wanted[mode][i] = true;
                return true;
            }
        }
    }
    return false;
}

int main(int argc, char** argv)
{
    if (FrameCaseCount > MaxFrameCases) {
        fprintf(stderr, "validateframes: %d cases, more than the %d it can choose among\n", FrameCaseCount,
                MaxFrameCases);
        return 1;
    }
    // Ten seconds by the wall clock for the window, however slowly a
    // loaded machine maps it.
    if (!StartFrameHarness(&argc, argv, FrameWidth, FrameHeight, 10.0))
        return 1;
    if (argc < 2) {
        fprintf(stderr, "usage: validateframes OUTDIR [CASE.MODE...] [GLUT options]\n");
        StopFrameHarness();
        return 2;
    }
    const char* outDir = argv[1];
    // A run judged on a known set of frames draws those alone; a frame
    // named that is none of the table's is a caller's mistake, said before
    // anything is drawn.
    static bool wanted[ModeCount][MaxFrameCases];
    for (int mode = 0; mode < ModeCount; mode++)
        for (int i = 0; i < FrameCaseCount; i++)
            wanted[mode][i] = argc == 2;
    for (int a = 2; a < argc; a++) {
        if (!MarkFrame(wanted, argv[a])) {
            fprintf(stderr, "validateframes: no frame is named %s (CASE.MODE, MODE immediate or lists)\n", argv[a]);
            StopFrameHarness();
            return 2;
        }
    }
    // The one portable way to make a directory, for the Windows build too.
    std::error_code made;
    std::filesystem::create_directory(outDir, made);
    if (made) {
        fprintf(stderr, "validateframes: %s: %s\n", outDir, made.message().c_str());
        StopFrameHarness();
        return 1;
    }
    printf("renderer: %s\n", (const char*)glGetString(GL_RENDERER));
    printf("version: %s\n", (const char*)glGetString(GL_VERSION));
    printf("vendor: %s\n", (const char*)glGetString(GL_VENDOR));
    fflush(stdout);

    char why[300];
    const FreeglutFont* font = OpenFreeglutFont(why, (int)sizeof why);
    if (font == nullptr) {
        fprintf(stderr, "validateframes: %s\n", why);
        StopFrameHarness();
        return 1;
    }
    size_t pixels = (size_t)FrameWidth * FrameHeight;
    unsigned char* rgb = (unsigned char*)malloc(pixels * 3);
    unsigned char* parts = (unsigned char*)malloc(pixels * 3);
    unsigned char* text = (unsigned char*)malloc(pixels);
    if (rgb == nullptr || parts == nullptr || text == nullptr) {
        fprintf(stderr, "validateframes: out of memory\n");
        free(rgb);
        free(parts);
        free(text);
        CloseFreeglutFont();
        StopFrameHarness();
        return 1;
    }
    bool ok = true;
    // The same pictures from the drawers and replayed from the lists.
    for (int mode = 0; mode < ModeCount && ok; mode++) {
        for (int i = 0; i < FrameCaseCount; i++) {
            if (!wanted[mode][i])
                continue;
            const DemoCase& c = FrameCases[i];
            EnterCase(c, mode);
            memset(rgb, 0, pixels * 3);
            memset(parts, 0, pixels * 3);
            if (!DrawAndReadFrame(rgb, FrameWidth, FrameHeight) ||
                !DrawAndReadParts(parts, FrameWidth, FrameHeight, PartColours)) {
                fprintf(stderr, "validateframes: %s was drawn with no swap to read it at\n", c.Name);
                ok = false;
                break;
            }
            glutMainLoopEvent();
            Precision precision = ReadPrecision();
            // The line as the demo draws it in this case, at the rate of 0.
            char info[64] = "";
            if (c.ShowInfo)
                FormatInfoLine(info, (int)sizeof info, 0);
            memset(text, 0, pixels);
            MarkText(text, FrameWidth, FrameHeight, font, InfoX, InfoY, info);

            char path[4096];
            snprintf(path, sizeof path, "%s/%s.%s.ppm", outDir, c.Name, ModeIds[mode]);
            ok = WritePicture(path, rgb, 3);
            snprintf(path, sizeof path, "%s/%s.%s.parts.ppm", outDir, c.Name, ModeIds[mode]);
            ok = ok && WritePicture(path, parts, 3);
            snprintf(path, sizeof path, "%s/%s.%s.text.pgm", outDir, c.Name, ModeIds[mode]);
            ok = ok && WritePicture(path, text, 1);
            snprintf(path, sizeof path, "%s/%s.%s.json", outDir, c.Name, ModeIds[mode]);
            ok = ok && WriteFields(path, c, mode, precision, info);
            if (!ok)
                break;
            printf("frame %s %s\n", c.Name, ModeIds[mode]);
            fflush(stdout);
        }
    }
    free(rgb);
    free(parts);
    free(text);
    CloseFreeglutFont();
    // A leak checker sees what is left of ours.
    StopFrameHarness();
    // The last line: every frame is drawn and written, and the window and
    // GL let go; only the process's exit is left, which Wine's server
    // ends with SIGKILL when it lingers, as on a loaded machine.
    if (ok) {
        printf("done\n");
        fflush(stdout);
    }
    return ok ? 0 : 1;
}
