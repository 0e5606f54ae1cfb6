// The programs' console relay (src/util/windows/entry.cpp) at each way a
// program ends: the message a program writes just before it ends, naming a
// file in letters outside ASCII, must reach the console whole, and in its
// place between the lines of standard output around it. Its argument
// names the way: return (from the program's main), exit, abort, assert.
// An empty write on standard error comes first, which a relay must take
// for nothing rather than for the pipe's end.
#include "entry.h"

#include <assert.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

int ProgramMain(int argc, char** argv)
{
    const char* way = argc == 2 ? argv[1] : "";
    DWORD written;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), "", 0, &written, nullptr);
    printf("standard output, before the message\n");
    fprintf(stderr, "Zoë/%s.rgb: the last words\n", way);
    printf("standard output, after it\n");
    if (strcmp(way, "exit") == 0)
        exit(1);
    if (strcmp(way, "abort") == 0)
        abort();
    assert(strcmp(way, "assert") != 0);
    return strcmp(way, "return") == 0 ? 1 : 2;
}
