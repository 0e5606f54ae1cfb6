// Runs the program's start-up against the recorder, from a scratch
// directory that holds a tiny reflection image (the reader falls back to
// the current directory when the installed image is absent).
#ifndef TAVOLIN_TEST_PROGRAM_H
#define TAVOLIN_TEST_PROGRAM_H

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "app.h"
#include "recorder.h"

// A plain 2 by 1 RGB picture.
inline void WriteTinyImage(const char* path)
{
    unsigned char header[512] = { 0x01, 0xda, 0, 1, 0, 3, 0, 2, 0, 1, 0, 3 };
    const unsigned char pixels[6] = { 10, 20, 30, 40, 50, 60 };
    FILE* f = fopen(path, "wb");
    if (f == nullptr)
        return;
    fwrite(header, 1, sizeof header, f);
    fwrite(pixels, 1, sizeof pixels, f);
    fclose(f);
}

inline void EnterScratchDirectory(bool withImage)
{
    static std::string dir;
    if (dir.empty()) {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/tavolin-unit-XXXXXX";
        char* made = mkdtemp(&pattern[0]);
        if (made == nullptr)
            return;
        dir = made;
    }
    if (chdir(dir.c_str()) != 0)
        return;
    if (withImage)
        WriteTinyImage("reflect.rgb");
    else
        unlink("reflect.rgb");
}

// StartUp with the arguments main gets when the program is run bare.
inline void RunStartUp()
{
    static char name[] = "engine";
    static char* argv[] = { name, nullptr };
    int argc = 1;
    StartUp(&argc, argv);
}

// Start-up as main runs it, then the first reshape GLUT delivers.
inline void StartProgram(int width = 800, int height = 500)
{
    rec::Reset();
    EnterScratchDirectory(true);
    RunStartUp();
    ReshapeHandler(width, height);
    rec::R.log.clear();
    rec::ClearGeometry();
}

// Every field of the program state, compared one by one.
inline bool SameState(const AppStateRecord& a, const AppStateRecord& b)
{
    return a.WindowWidth == b.WindowWidth && a.WindowHeight == b.WindowHeight && a.WindowId == b.WindowId &&
           a.RenderStyle == b.RenderStyle && a.Animating == b.Animating && a.UseDisplayLists == b.UseDisplayLists &&
           a.ShowBox == b.ShowBox && a.ShowInfo == b.ShowInfo && a.ShowBlock == b.ShowBlock &&
           a.WindowVisible == b.WindowVisible &&
           a.ViewQuat.x == b.ViewQuat.x && a.ViewQuat.y == b.ViewQuat.y && a.ViewQuat.z == b.ViewQuat.z &&
           a.ViewQuat.w == b.ViewQuat.w && a.ViewDistance == b.ViewDistance && a.DragRotate == b.DragRotate &&
           a.DragZoom == b.DragZoom && a.DragStartX == b.DragStartX && a.DragStartY == b.DragStartY &&
           a.DragStartDistance == b.DragStartDistance && a.EngineIndex == b.EngineIndex &&
           a.CrankAngle == b.CrankAngle && a.TextureId == b.TextureId && a.InfoTime == b.InfoTime &&
           a.InfoFrames == b.InfoFrames && a.InfoFps == b.InfoFps && a.ReportTime == b.ReportTime &&
           a.ReportFrames == b.ReportFrames;
}

#endif
