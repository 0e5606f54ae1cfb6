// Where the demo looks for its reflection image: the places listed for an
// executable in a given install prefix, and which one the start-up loads,
// seen through the recorder's mipmap builds. Expected places are joined
// here from the install layout the build was configured with; the real
// installed tree is run by tests/install.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app.h"
#include "program.h"
#include "recorder.h"

using rec::R;

static const std::string FirstPlace = "/usr/local/share/tavolin/reflect.rgb";
static const std::string HerePlace = "./reflect.rgb";

// The three places in order, each once.
static std::vector<std::string> Expected(const std::string& prefixPlace)
{
    std::vector<std::string> places = { FirstPlace };
    if (prefixPlace != FirstPlace)
        places.push_back(prefixPlace);
    places.push_back(HerePlace);
    return places;
}

TEST(ImagePlaces, TheInstallPrefixComesBetweenTheFirstPlaceAndTheCurrentDirectory)
{
    for (const char* prefix : { "/opt/tavolin", "/usr", "/home/someone/.local", "/usr/local", "/a/b/c/d" }) {
        SCOPED_TRACE(prefix);
        std::string executable = std::string(prefix) + "/" + INSTALL_BINDIR + "/engine";
        EXPECT_EQ(Expected(std::string(prefix) + "/" + INSTALL_DATADIR + "/tavolin/reflect.rgb"),
                  Listed(executable.c_str()));
    }
}

TEST(ImagePlaces, AnUnknownExecutableGivesTheConfiguredPrefix)
{
    std::vector<std::string> want = Expected(std::string(INSTALL_FULL_DATADIR) + "/tavolin/reflect.rgb");
    EXPECT_EQ(want, Listed(nullptr));
    EXPECT_EQ(want, Listed("engine"));  // not a path the kernel gives
}

// A plain RGB picture of width by 1 pixels, its width telling it apart.
static void WriteImage(const std::string& path, int width)
{
    unsigned char header[512] = { 0x01, 0xda, 0, 1, 0, 3, 0, (unsigned char)width, 0, 1, 0, 3 };
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(header, 1, sizeof header, f);
    for (int i = 0; i < 3 * width; i++)
        fputc(100 + i, f);
    fclose(f);
}

static std::string MakeDirectory(const std::string& path)
{
    mkdir(path.c_str(), 0755);
    return path;
}

TEST(ImagePlaces, TheFirstPlaceThatHoldsAFileIsLoadedAndOnlyThatOne)
{
    EnterScratchDirectory(false);
    char* cwd = getcwd(nullptr, 0);
    std::string top = std::string(cwd) + "/places";
    free(cwd);
    MakeDirectory(top);
    // When the first place holds no file its directory is gone too: the
    // reader alone would fall back from it to the current directory, past
    // the second place.
    std::string firstDir = top + "/first";
    std::string first = firstDir + "/reflect.rgb";
    std::string second = MakeDirectory(top + "/prefix") + "/reflect.rgb";
    const std::string paths[3] = { first, second, HerePlace };
    ImagePlaces places;
    places.Count = 3;
    for (int i = 0; i < 3; i++)
        snprintf(places.Paths[i], sizeof places.Paths[i], "%s", paths[i].c_str());

    enum { Absent, Good, Broken };
    struct Case {
        const char* name;
        int kind[3];
        int used;  // index, or -1
        // all of stderr, with {0} {1} {2} for the places: the reader's own
        // lines about a broken file, then each place tried, in order
        const char* err;
    };
    const Case cases[] = {
        { "all three hold one", { Good, Good, Good }, 0, "" },
        { "the first is missing", { Absent, Good, Good }, 1, "" },
        { "only the current directory holds one", { Absent, Absent, Good }, 2, "" },
        { "none holds one", { Absent, Absent, Absent }, -1,
          "{0}: No such file or directory\n{1}: No such file or directory\n{2}: No such file or directory\n"
          "File not found\n" },
        { "the first found is broken", { Absent, Broken, Good }, -1,
          "Image header is shorter than 12 bytes\nFile not found\n"
          "{0}: No such file or directory\n{1}: found, but not a reflection image that can be used\n" },
    };
    auto placed = [&paths](std::string text) {
        for (int i = 0; i < 3; i++) {
            std::string mark = "{" + std::to_string(i) + "}";
            for (size_t at; (at = text.find(mark)) != std::string::npos;)
                text.replace(at, mark.size(), paths[i]);
        }
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec::Reset();
        for (const std::string& path : paths)
            unlink(path.c_str());
        if (c.kind[0] == Absent)
            rmdir(firstDir.c_str());
        else
            MakeDirectory(firstDir);
        for (int i = 0; i < 3; i++) {
            if (c.kind[i] == Good)
                WriteImage(paths[i], 2 + i);
            if (c.kind[i] == Broken) {
                FILE* empty = fopen(paths[i].c_str(), "wb");
                ASSERT_NE(empty, nullptr);
                fclose(empty);
            }
        }

        testing::internal::CaptureStderr();
        int used = LoadFirstImage(&places);
        std::string err = testing::internal::GetCapturedStderr();

        EXPECT_EQ(c.used, used);
        if (c.used >= 0) {
            ASSERT_EQ(1, R.mipmapBuilds);
            EXPECT_EQ(2 + c.used, R.mipmapArgs[2]) << "width of the picture built";
        } else {
            EXPECT_EQ(0, R.mipmapBuilds);
        }
        EXPECT_EQ(placed(c.err), err);
    }
    for (const std::string& path : paths)
        unlink(path.c_str());
    rmdir(firstDir.c_str());
    rmdir((top + "/prefix").c_str());
    rmdir(top.c_str());
}

// The prefix the test binary would have if its directory were the bin
// directory of an install: as many components taken off as the layout's
// bin directory has.
static std::string PrefixOfThisExecutable()
{
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return "";
    std::string dir(path, (size_t)n);
    dir = dir.substr(0, dir.rfind('/'));
    for (const char* c = INSTALL_BINDIR; c != nullptr; c = strchr(c + 1, '/'))
        dir = dir.substr(0, dir.rfind('/'));
    return dir;
}

TEST(ImagePlacesDeathTest, StartUpNamesEveryPlaceItTriedBeforeItEnds)
{
    rec::Reset();
    EnterScratchDirectory(false);
    std::string prefixPlace = PrefixOfThisExecutable() + "/" + INSTALL_DATADIR + "/tavolin/reflect.rgb";
    std::string pattern;
    for (const std::string& place : Expected(prefixPlace))
        pattern += RegexEscaped(place + ": No such file or directory\n");
    EXPECT_EXIT(RunStartUp(), testing::ExitedWithCode(1), pattern + "File not found");
}
