// entry.h on Windows: wmain (linked with -municode), its wide arguments in
// UTF-8; and standard error, when it is a console, relayed to it in UTF-16,
// with standard output when that is the console too.
#include "entry.h"
#include "wide.h"

#include <fcntl.h>
#include <io.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

// ---- messages to a console --------------------------------------------------

// The messages are UTF-8, and names in them may hold any letter. A console
// shows the bytes written to it in its own code page; Wine's C runtime
// reads a text stream's bytes in the locale's; and MinGW's printf writes
// an unbuffered stream (stderr) a byte at a time, so that even a console
// set to UTF-8 gets each letter of two bytes cut in two. Instead, a
// console's standard error becomes a pipe, from which a thread hands
// whole letters on to the console as UTF-16 (WriteConsoleW), whatever
// its code page; the console's own settings are left as they were. A
// file or a pipe as standard error takes the bytes as they are. Standard
// output on the console goes through the same pipe, unbuffered as
// standard error is: written straight to the console it would overtake
// the messages still in the pipe, and cut into their lines.
static const DWORD RelayBytes = 4096;
static HANDLE RelayConsole = INVALID_HANDLE_VALUE;
static HANDLE RelayReader = INVALID_HANDLE_VALUE;
static HANDLE RelayThread = nullptr;
static int ErrorConsoleDescriptor = -1;   // the console, for descriptor 2 at the end
static int OutputConsoleDescriptor = -1;  // and for descriptor 1, when it was the console

// How many of the bytes end with a whole letter: a letter's first bytes
// at the end wait for the rest.
static DWORD WholeLetters(const char* bytes, DWORD count)
{
    for (DWORD back = 1; back <= 3 && back <= count; back++) {
        unsigned char c = (unsigned char)bytes[count - back];
        if ((c & 0xC0) == 0x80)
            continue;  // a continuation byte: its lead is further back
        DWORD need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return need > back ? count - back : count;
    }
    return count;
}

static void ToConsole(const char* bytes, DWORD count)
{
    static wchar_t wide[RelayBytes + 4];
    if (count == 0)
        return;
    // Bytes that are no UTF-8 become U+FFFD rather than nothing.
    int length = MultiByteToWideChar(CP_UTF8, 0, bytes, (int)count, wide, (int)(sizeof wide / sizeof wide[0]));
    DWORD written;
    if (length > 0)
        WriteConsoleW(RelayConsole, wide, (DWORD)length, &written, nullptr);
}

static DWORD WINAPI RelayToConsole(void*)
{
    static char bytes[RelayBytes + 4];
    DWORD kept = 0;
    for (;;) {
        // A read of nothing is a writer's empty write, not the end: that
        // comes as a failure once every writer has closed the pipe.
        DWORD got = 0;
        if (!ReadFile(RelayReader, bytes + kept, RelayBytes, &got, nullptr))
            break;
        DWORD count = kept + got;
        DWORD whole = WholeLetters(bytes, count);
        ToConsole(bytes, whole);
        kept = count - whole;
        memmove(bytes, bytes + whole, kept);
    }
    ToConsole(bytes, kept);
    return 0;
}

// At exit: descriptors 1 and 2 go back to the console, which closes the
// pipe's last writers; the thread writes what is left and ends. Once only:
// abort may come while exit's handlers run.
static void EndRelay()
{
    if (ErrorConsoleDescriptor < 0)
        return;
    fflush(stdout);
    fflush(stderr);
    if (OutputConsoleDescriptor >= 0) {
        _dup2(OutputConsoleDescriptor, 1);
        _close(OutputConsoleDescriptor);
        OutputConsoleDescriptor = -1;
    }
    _dup2(ErrorConsoleDescriptor, 2);
    WaitForSingleObject(RelayThread, 5000);
    CloseHandle(RelayThread);
    CloseHandle(RelayReader);
    _close(ErrorConsoleDescriptor);
    ErrorConsoleDescriptor = -1;
}

// abort, a failed assertion's end among them, runs no exit handlers: its
// message would die in the pipe with the thread. The C runtime runs this
// on the thread that aborts, before the process ends.
static void EndRelayOnAbort(int)
{
    EndRelay();
}

static void RelayConsoleStreams()
{
    DWORD mode;
    HANDLE error = (HANDLE)_get_osfhandle(2);
    if (error == INVALID_HANDLE_VALUE || !GetConsoleMode(error, &mode))
        return;
    HANDLE writer;
    if (!CreatePipe(&RelayReader, &writer, nullptr, 0))
        return;
    ErrorConsoleDescriptor = _dup(2);
    int pipe = _open_osfhandle((intptr_t)writer, _O_WRONLY | _O_TEXT);
    if (ErrorConsoleDescriptor < 0 || pipe < 0) {
        if (pipe < 0)
            CloseHandle(writer);
        else
            _close(pipe);
        if (ErrorConsoleDescriptor >= 0)
            _close(ErrorConsoleDescriptor);
        ErrorConsoleDescriptor = -1;
        CloseHandle(RelayReader);
        return;
    }
    RelayConsole = (HANDLE)_get_osfhandle(ErrorConsoleDescriptor);
    RelayThread = CreateThread(nullptr, 0, RelayToConsole, nullptr, 0, nullptr);
    if (RelayThread == nullptr || _dup2(pipe, 2) != 0) {
        _close(pipe);
        if (RelayThread != nullptr) {
            WaitForSingleObject(RelayThread, 5000);
            CloseHandle(RelayThread);
        }
        CloseHandle(RelayReader);
        _close(ErrorConsoleDescriptor);
        ErrorConsoleDescriptor = -1;
        return;
    }
    HANDLE output = (HANDLE)_get_osfhandle(1);
    if (output != INVALID_HANDLE_VALUE && GetConsoleMode(output, &mode)) {
        OutputConsoleDescriptor = _dup(1);
        if (OutputConsoleDescriptor >= 0 && _dup2(pipe, 1) == 0) {
            setvbuf(stdout, nullptr, _IONBF, 0);
        } else if (OutputConsoleDescriptor >= 0) {
            _close(OutputConsoleDescriptor);
            OutputConsoleDescriptor = -1;
        }
    }
    _close(pipe);
    atexit(EndRelay);
    signal(SIGABRT, EndRelayOnAbort);
}

// ---- the wide command line --------------------------------------------------

int wmain(int argc, wchar_t** wide)
{
    RelayConsoleStreams();
    // The program may reorder its argv (glutInit takes GLUT's options out);
    // the second half keeps each string to be freed.
    char** argv = (char**)calloc(2 * ((size_t)argc + 1), sizeof(char*));
    if (argv == nullptr) {
        fprintf(stderr, "Out of memory!\n");
        return 1;
    }
    char** owned = argv + argc + 1;
    int status = 0;
    for (int i = 0; i < argc; i++) {
        argv[i] = owned[i] = Utf8FromWide(wide[i]);
        if (argv[i] == nullptr) {
            fprintf(stderr, "Out of memory!\n");
            status = 1;
            break;
        }
    }
    if (status == 0)
        status = ProgramMain(argc, argv);
    for (int i = 0; i < argc; i++)
        free(owned[i]);
    free(argv);
    return status;
}
