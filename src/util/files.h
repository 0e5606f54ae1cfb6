// The few file operations that differ between systems, for the SGI reader,
// its writer and rgbtool; one file of them per system (posix/, windows/),
// chosen by the build. Names are UTF-8 everywhere: on Windows they are
// turned into the wide names the system opens files by.
#ifndef TAVOLIN_FILES_H
#define TAVOLIN_FILES_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

// fopen of a UTF-8 name.
FILE* FileOpen(const char* name, const char* mode);

// The length of an open, seekable file; -1 (errno set) when it has none.
// Leaves the stream's position anywhere: the caller seeks before reading.
int64_t FileLength(FILE* file);

// Reads up to count bytes at offset: how many it got, or -1. The stream's
// position and buffer are left as they were, so stdio reads that seek
// first can share the file with these.
long FileReadAt(FILE* file, unsigned char* dest, size_t count, uint64_t offset);

// Writes all the bytes to the stream's file at once, past stdio's buffer
// (which must be empty). False with errno set.
bool FileWriteAll(FILE* file, const unsigned char* bytes, size_t count);

// The last name of a path: what follows its last directory separator
// ('/'; on Windows '\\' as well), or null when the path has none.
const char* PathLastName(const char* name);

// 1 for a directory, 0 for anything else that exists, -1 with errno set
// when there is nothing of that name (or it cannot be looked at).
int PathIsDirectory(const char* name);

#endif
