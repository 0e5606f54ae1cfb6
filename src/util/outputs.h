// Where rgbtool's outputs go, in the system's own terms; one file of these
// per system (posix/, windows/), chosen by the build. A file is written
// under a temporary name beside it and put in its place once complete;
// anything that cannot be replaced without destroying it (a pipe, a
// device such as /dev/null or NUL, a socket) is written into as it stands.
#ifndef TAVOLIN_OUTPUTS_H
#define TAVOLIN_OUTPUTS_H

#include <stdio.h>

enum OutputKind {
    OutputFailed,     // errno says why
    OutputDirectory,  // refused: nothing is written into a directory
    OutputStream,     // *stream is open for writing into as it stands
    OutputFile,       // *target is the file to write and replace
};

// Standard output as a stream of its own, in binary mode, so closing it
// leaves standard output open. Null with errno set.
FILE* OutputStandard();

// What the output name stands for. For OutputFile, *target (newly
// allocated) is the file to be replaced or made: where symbolic links
// exist, the file they lead to, so the links stay.
OutputKind OutputOpen(const char* name, FILE** stream, char** target);

// A new, empty file beside target under a name of its own (newly
// allocated in *temporary), with the permissions target has, or those a
// new file would get (on Windows it takes target's attributes in
// OutputReplace). Null with errno set.
FILE* OutputCreateTemporary(const char* target, char** temporary);

// Puts the closed temporary in target's place in one step, a read-only
// target too, as a POSIX rename does. False with errno set.
bool OutputReplace(const char* temporary, const char* target);

void OutputRemove(const char* temporary);

#endif
