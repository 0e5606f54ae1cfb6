// Windows: where the demo looks for its reflection image, for executables
// as GetModuleFileNameW names them (in UTF-8, '/' between components):
// the first place, the image beside the executable, the current directory.
// The expected paths are written out by hand.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app.h"
#include "program.h"
#include "recorder.h"

TEST(ImagePlacesWindows, TheImageBesideTheExecutableComesBetweenTheFirstPlaceAndTheCurrentDirectory)
{
    struct Case {
        const char* executable;
        const char* beside;
    };
    const Case cases[] = {
        { "C:/Program Files/Engine/engine.exe", "C:/Program Files/Engine/reflect.rgb" },
        { "D:/engine.exe", "D:/reflect.rgb" },
        { "c:/Users/Zoë/Démo folder/engine-windows-x86_64/engine.exe",
          "c:/Users/Zoë/Démo folder/engine-windows-x86_64/reflect.rgb" },
        { "C:/a/./b/../engine.exe", "C:/a/reflect.rgb" },
        { "//server/share/tools/engine.exe", "//server/share/tools/reflect.rgb" },
        { "//server/share/engine.exe", "//server/share/reflect.rgb" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executable);
        std::vector<std::string> want = { "/usr/local/share/tavolin/reflect.rgb", c.beside, "./reflect.rgb" };
        EXPECT_EQ(want, Listed(c.executable));
    }
}

TEST(ImagePlacesWindows, AnExecutableWithoutARootGivesNoPlaceBesideIt)
{
    // Relative, drive-relative and a share with no folder: none is what
    // GetModuleFileNameW gives, and none may be taken for a root.
    for (const char* executable : { "engine.exe", "C:engine.exe", "//server/engine.exe" }) {
        SCOPED_TRACE(executable);
        std::vector<std::string> listed = Listed(executable);
        ASSERT_EQ(3u, listed.size());
        EXPECT_EQ("/usr/local/share/tavolin/reflect.rgb", listed[0]);
        EXPECT_EQ(std::string::npos, listed[1].find("engine.exe")) << listed[1];
        EXPECT_EQ("./reflect.rgb", listed[2]);
    }
}

TEST(ImagePlacesWindowsDeathTest, StartUpNamesEveryPlaceItTriedBeforeItEnds)
{
    // This binary's folder, through the ANSI call (the demo asks the wide
    // one); the build tree's path is plain ASCII.
    char module[MAX_PATH + 1];
    DWORD length = GetModuleFileNameA(nullptr, module, sizeof module);
    ASSERT_GT(length, 0u);
    ASSERT_LT(length, (DWORD)sizeof module);
    std::string folder(module, length);
    for (char& ch : folder)
        if (ch == '\\')
            ch = '/';
    folder = folder.substr(0, folder.rfind('/'));

    rec::Reset();
    EnterScratchDirectory(false);
    std::string pattern;
    for (const std::string& place : { std::string("/usr/local/share/tavolin/reflect.rgb"), folder + "/reflect.rgb",
                                      std::string("./reflect.rgb") })
        pattern += RegexEscaped(place + ": No such file or directory\n");
    EXPECT_EXIT(RunStartUp(), testing::ExitedWithCode(1), pattern + "File not found");
}
