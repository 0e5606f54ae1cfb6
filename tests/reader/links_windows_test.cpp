// Windows: rgbtool's outputs through a symbolic link that names no file
// yet, followed as a POSIX rename through it goes: the file is made where
// the chain of links ends. Wine shows a program no link (a Unix link to
// nothing is nothing to it), so the links here are stand-ins: the binary
// is linked to wrap the import pointers of GetFileAttributesW, CreateFileW
// and DeviceIoControl (--wrap=__imp_...), whose stand-ins answer for the
// names of a drive S: that does not exist, with reparse data made by hand
// as Windows lays it out, and hand every other name to Windows.
#include <gtest/gtest.h>

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "links.h"
#include "outputs.h"

typedef std::vector<unsigned char> Bytes;

static void Put16(Bytes& b, size_t at, unsigned v)
{
    b[at] = (unsigned char)(v & 0xFF);
    b[at + 1] = (unsigned char)(v >> 8);
}

static void Put32(Bytes& b, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; k++)
        b[at + k] = (unsigned char)(v >> (8 * k));
}

// Reparse data of a symbolic link as Windows writes it
// (REPARSE_DATA_BUFFER): the tag, the data's length, the offsets and
// lengths in bytes of the substitute name and the print name, the flags
// (1: relative), then the substitute name followed by the print name.
static Bytes LinkData(const std::wstring& substitute, const std::wstring& print, bool relative,
                      uint32_t tag = 0xA000000Cu)
{
    size_t sub = substitute.size() * 2, pr = print.size() * 2;
    Bytes b(20 + sub + pr);
    Put32(b, 0, tag);
    Put16(b, 4, (unsigned)(12 + sub + pr));
    Put16(b, 8, 0);
    Put16(b, 10, (unsigned)sub);
    Put16(b, 12, (unsigned)sub);
    Put16(b, 14, (unsigned)pr);
    Put32(b, 16, relative ? 1 : 0);
    memcpy(b.data() + 20, substitute.data(), sub);
    memcpy(b.data() + 20 + sub, print.data(), pr);
    return b;
}

TEST(SymbolicLinksWindows, TheTextOfALinkComesFromItsReparseData)
{
    struct Case {
        const char* what;
        Bytes data;
        const char* text;  // null: refused
        bool relative;
    };
    Bytes cut = LinkData(L"..\\a.pam", L"..\\a.pam", true);
    cut.resize(cut.size() - 2);
    Bytes tooFar = LinkData(L"x", L"y", false);
    Put16(tooFar, 12, 40);  // the print name said to lie past the data
    const Case cases[] = {
        { "absolute, as mklink makes it", LinkData(L"\\??\\C:\\files\\b.pam", L"C:\\files\\b.pam", false),
          "C:\\files\\b.pam", false },
        { "relative", LinkData(L"..\\files\\b.pam", L"..\\files\\b.pam", true), "..\\files\\b.pam", true },
        { "no print name: the substitute, \\??\\ as \\\\?\\",
          LinkData(L"\\??\\D:\\Zo\u00eb\\b.pam", L"", false), "\\\\?\\D:\\Zo\xc3\xab\\b.pam", false },
        { "a junction's tag", LinkData(L"\\??\\C:\\dir", L"C:\\dir", false, 0xA0000003u), nullptr, false },
        { "cut short", cut, nullptr, false },
        { "a name past the data", tooFar, nullptr, false },
        { "shorter than its header", Bytes(12, 0), nullptr, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool relative = !c.relative;
        char* text = SymbolicLinkText(c.data.data(), c.data.size(), &relative);
        if (c.text == nullptr) {
            EXPECT_EQ(nullptr, text);
            continue;
        }
        ASSERT_NE(nullptr, text);
        EXPECT_STREQ(c.text, text);
        EXPECT_EQ(c.relative, relative);
        free(text);
    }
}

TEST(SymbolicLinksWindows, ARelativeTextIsTakenFromTheLinksFolder)
{
    struct Case {
        const char* link;
        const char* text;
        bool relative;
        const char* target;
    } cases[] = {
        { "C:\\links\\out.pam", "..\\files\\b.pam", true, "C:\\links\\..\\files\\b.pam" },
        { "C:/links/out.pam", "b.pam", true, "C:/links/b.pam" },
        { "out.pam", "b.pam", true, "b.pam" },
        { "C:\\links\\out.pam", "\\files\\b.pam", true, "C:\\files\\b.pam" },
        { "C:\\links\\out.pam", "D:\\files\\b.pam", false, "D:\\files\\b.pam" },
        { "\\\\server\\share\\out.pam", "b.pam", true, "\\\\server\\share\\b.pam" },
        // From the root of the link's own drive or share, whichever way it
        // is named; a link named from the current drive stays on it.
        { "\\\\server\\share\\links\\out.pam", "\\files\\b.pam", true, "\\\\server\\share\\files\\b.pam" },
        { "\\\\?\\C:\\links\\out.pam", "\\files\\b.pam", true, "\\\\?\\C:\\files\\b.pam" },
        { "\\\\?\\UNC\\server\\share\\out.pam", "\\b.pam", true, "\\\\?\\UNC\\server\\share\\b.pam" },
        { "\\\\?\\Volume{1234}\\links\\out.pam", "\\b.pam", true, "\\\\?\\Volume{1234}\\b.pam" },
        { "\\links\\out.pam", "\\files\\b.pam", true, "\\files\\b.pam" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.link) + " -> " + c.text);
        char* target = LinkTarget(c.link, c.text, c.relative);
        ASSERT_NE(nullptr, target);
        EXPECT_STREQ(c.target, target);
        free(target);
    }
}

// ---- the stand-in links ------------------------------------------------------

typedef DWORD(WINAPI* GetFileAttributesWProc)(LPCWSTR);
typedef HANDLE(WINAPI* CreateFileWProc)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
typedef BOOL(WINAPI* DeviceIoControlProc)(HANDLE, DWORD, LPVOID, DWORD, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
extern "C" GetFileAttributesWProc __real___imp_GetFileAttributesW;
extern "C" CreateFileWProc __real___imp_CreateFileW;
extern "C" DeviceIoControlProc __real___imp_DeviceIoControl;

// The links of drive S:, by name as the program spells it; every name on
// S: that is no link is no file either.
static std::map<std::wstring, Bytes> StandInLinks;
// The link a stand-in handle was opened on, by handle.
static std::map<HANDLE, std::wstring> OpenLinks;

static bool OnStandInDrive(LPCWSTR name)
{
    return name != nullptr && (name[0] == L'S' || name[0] == L's') && name[1] == L':';
}

static DWORD WINAPI StandInGetFileAttributesW(LPCWSTR name)
{
    if (!OnStandInDrive(name))
        return __real___imp_GetFileAttributesW(name);
    if (StandInLinks.count(name) != 0)
        return FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
}

// A link opened as itself (FILE_FLAG_OPEN_REPARSE_POINT) is a real handle,
// of NUL, standing for it; followed, each leads to no file.
static HANDLE WINAPI StandInCreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                        DWORD disposition, DWORD flags, HANDLE templateFile)
{
    if (!OnStandInDrive(name))
        return __real___imp_CreateFileW(name, access, share, security, disposition, flags, templateFile);
    if (StandInLinks.count(name) != 0 && (flags & FILE_FLAG_OPEN_REPARSE_POINT) != 0) {
        HANDLE handle = __real___imp_CreateFileW(L"NUL", 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                 OPEN_EXISTING, 0, nullptr);
        OpenLinks[handle] = name;
        return handle;
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
}

static BOOL WINAPI StandInDeviceIoControl(HANDLE handle, DWORD code, LPVOID in, DWORD inSize, LPVOID out,
                                          DWORD outSize, LPDWORD got, LPOVERLAPPED overlapped)
{
    auto open = OpenLinks.find(handle);
    if (open == OpenLinks.end() || code != FSCTL_GET_REPARSE_POINT)
        return __real___imp_DeviceIoControl(handle, code, in, inSize, out, outSize, got, overlapped);
    const Bytes& data = StandInLinks[open->second];
    OpenLinks.erase(open);
    if (data.size() > outSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    memcpy(out, data.data(), data.size());
    *got = (DWORD)data.size();
    return TRUE;
}

extern "C" {
GetFileAttributesWProc __wrap___imp_GetFileAttributesW = StandInGetFileAttributesW;
CreateFileWProc __wrap___imp_CreateFileW = StandInCreateFileW;
DeviceIoControlProc __wrap___imp_DeviceIoControl = StandInDeviceIoControl;
}

TEST(SymbolicLinksWindows, AnOutputThroughLinksToNoFileIsMadeWhereTheyEnd)
{
    StandInLinks.clear();
    // S:/links/out.pam -> ..\files\next (relative) -> S:\files\later.pam
    // (absolute), which is not there; S:/loop names itself.
    StandInLinks[L"S:/links/out.pam"] = LinkData(L"..\\files\\next", L"..\\files\\next", true);
    StandInLinks[L"S:/links/..\\files\\next"] = LinkData(L"\\??\\S:\\files\\later.pam", L"S:\\files\\later.pam", false);
    StandInLinks[L"S:/loop"] = LinkData(L"loop", L"loop", true);
    // A junction is no link to follow: the name is the file.
    StandInLinks[L"S:/junction"] = LinkData(L"\\??\\S:\\dir", L"S:\\dir", false, 0xA0000003u);

    FILE* stream = nullptr;
    char* target = nullptr;
    EXPECT_EQ(OutputFile, OutputOpen("S:/links/out.pam", &stream, &target));
    ASSERT_NE(nullptr, target);
    EXPECT_STREQ("S:\\files\\later.pam", target);
    EXPECT_EQ(nullptr, stream);
    free(target);

    errno = 0;
    EXPECT_EQ(OutputFailed, OutputOpen("S:/loop", &stream, &target));
    EXPECT_EQ(ELOOP, errno);
    EXPECT_EQ(nullptr, target);

    EXPECT_EQ(OutputFile, OutputOpen("S:/junction", &stream, &target));
    ASSERT_NE(nullptr, target);
    EXPECT_STREQ("S:/junction", target);
    free(target);

    // A name of S: that is no link is a new file there, as it was.
    EXPECT_EQ(OutputFile, OutputOpen("S:/new.pam", &stream, &target));
    ASSERT_NE(nullptr, target);
    EXPECT_STREQ("S:/new.pam", target);
    free(target);
    EXPECT_TRUE(OpenLinks.empty()) << "every link opened as itself was read";
    StandInLinks.clear();
}
