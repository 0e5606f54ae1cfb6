// Runs the program its command line names (the rest of the line, as it
// stands), waits for it, and prints the exit code the program ended with
// on standard error: "exitcode: N". Under Wine the exit status a Unix
// process leaves is not the program's word: Wine's server kills a
// program's process soon after the program has ended, so one whose exit
// lingers on a loaded machine leaves 137 whatever code it ended with,
// while the server keeps the code the program gave, which this parent
// reads. A program whose process is killed while it runs gives no code,
// and Wine's server then tells 0: that, only the caller can tell (by when
// the program ended). Its own status is 0 once the line is written, 2 if
// it could not start the program or tell how it ended.
#include <stdio.h>
#include <wchar.h>
#include <windows.h>

// The command line past its first word, the parent's own name (quoted or
// not, as the C runtime reads it).
static wchar_t* RestOfCommandLine(wchar_t* line)
{
    if (*line == L'"') {
        line++;
        while (*line != L'\0' && *line != L'"')
            line++;
        if (*line == L'"')
            line++;
    } else {
        while (*line != L'\0' && *line != L' ' && *line != L'\t')
            line++;
    }
    while (*line == L' ' || *line == L'\t')
        line++;
    return line;
}

int main()
{
    wchar_t* command = RestOfCommandLine(GetCommandLineW());
    if (*command == L'\0') {
        fprintf(stderr, "usage: exitcode PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    // The program writes where this one does.
    STARTUPINFOW start = {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    const HANDLE handles[] = {start.hStdInput, start.hStdOutput, start.hStdError};
    for (HANDLE handle : handles)
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
            SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &process)) {
        fprintf(stderr, "exitcode: cannot start %ls (error %lu)\n", command, GetLastError());
        return 2;
    }
    CloseHandle(process.hThread);
    DWORD code = STILL_ACTIVE;
    bool ended = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                 GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    if (!ended)
        fprintf(stderr, "exitcode: cannot tell how the program ended (error %lu)\n", GetLastError());
    else
        fprintf(stderr, "exitcode: %lu\n", code);
    fflush(stderr);
    return ended ? 0 : 2;
}
