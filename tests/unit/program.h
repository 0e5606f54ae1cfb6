// Runs the program's start-up against the recorder, from a scratch
// directory that holds a tiny reflection image (the demo's search of its
// places, places.cpp, ends with ./reflect.rgb when the installed image is
// absent; the reader's own fallback to the current directory is never
// reached, since the search opens each place by itself first).
#ifndef TAVOLIN_TEST_PROGRAM_H
#define TAVOLIN_TEST_PROGRAM_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <tuple>
#include <vector>

#include "app.h"
#include "recorder.h"
#include "sgibytes.h"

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

// The scratch directory of this test process, and the process that made
// it, which removes it when it exits.
inline std::string& ScratchDir()
{
    static std::string dir;
    return dir;
}
inline long& ScratchDirMaker()
{
    static long maker = 0;
    return maker;
}

// A death test's child runs the same exit handlers: only the process that
// made the directory removes it, and it leaves it first, since Windows
// will not remove a directory a process stands in.
inline void LeaveScratchDirectory()
{
    if ((long)getpid() != ScratchDirMaker() || ScratchDir().empty())
        return;
    if (chdir("..") == 0)
        RemoveScratchDir(ScratchDir());
}

inline void EnterScratchDirectory(bool withImage)
{
    std::string& dir = ScratchDir();
    if (dir.empty()) {
        dir = MakeScratchDir("tavolin-unit");
        ScratchDirMaker() = (long)getpid();
        atexit(LeaveScratchDirectory);
    }
    if (chdir(dir.c_str()) != 0)
        return;
    if (withImage)
        WriteTinyImage("reflect.rgb");
    else
        unlink("reflect.rgb");
}

// The places the demo would try for its image, run as executable; the
// record is filled with junk first, so no place can pass for set.
inline std::vector<std::string> Listed(const char* executable)
{
    ImagePlaces places;
    memset(&places, 0x55, sizeof places);
    ListReflectionImagePlaces(executable, &places);
    return std::vector<std::string>(places.Paths, places.Paths + places.Count);
}

// text as a regular expression that matches it alone, for a death test's
// message: a backslash before each character that is special in POSIX
// extended expressions, GoogleTest's on Linux. Its simple ones on Windows
// take a backslash before any punctuation for the character itself.
inline std::string RegexEscaped(const std::string& text)
{
    std::string out;
    for (char ch : text) {
        if (strchr("\\^$.|?*+()[]{}", ch) != nullptr)
            out += '\\';
        out += ch;
    }
    return out;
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

// Every field of the program state, as a tuple to compare. The bindings
// name as many fields as AppStateRecord (and its Quaternion) has, so a
// field added to either stops the tests from compiling until it is named
// here too: none can go uncompared.
inline auto StateFields(const AppStateRecord& s)
{
    const auto& [windowWidth, windowHeight, windowId, renderStyle, animating, windowVisible, useDisplayLists, showBox,
                 showInfo, showBlock, viewQuat, viewDistance, dragRotate, dragZoom, dragStartX, dragStartY, dragStartDistance,
                 engineIndex, crankAngle, textureId, infoTime, infoFrames, infoFps, reportTime, reportFrames] = s;
    const auto& [quatX, quatY, quatZ, quatW] = viewQuat;
    return std::tie(windowWidth, windowHeight, windowId, renderStyle, animating, windowVisible, useDisplayLists, showBox,
                    showInfo, showBlock, quatX, quatY, quatZ, quatW, viewDistance, dragRotate, dragZoom, dragStartX, dragStartY,
                    dragStartDistance, engineIndex, crankAngle, textureId, infoTime, infoFrames, infoFps, reportTime,
                    reportFrames);
}

inline bool SameState(const AppStateRecord& a, const AppStateRecord& b)
{
    return StateFields(a) == StateFields(b);
}

#endif
