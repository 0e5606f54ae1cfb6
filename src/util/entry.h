// Where the programs that take file names on their command line and name
// them in messages (rgbtool, the demo) begin: each defines ProgramMain,
// which the system's own entry point calls with the arguments in UTF-8,
// one file of it per system (posix/entry.cpp, windows/entry.cpp), chosen
// by the build. On Windows that is wmain, the wide command line, so every
// name arrives whole whatever the ANSI code page, and a console shows the
// programs' UTF-8 messages as they are meant.
#ifndef TAVOLIN_ENTRY_H
#define TAVOLIN_ENTRY_H

int ProgramMain(int argc, char** argv);

#endif
