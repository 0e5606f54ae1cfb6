// A small SGI .rgb writer, one byte per sample, plain or run-length
// encoded; used by rgbtool and by the generator of the reflection image.
#ifndef TAVOLIN_RGBWRITE_H
#define TAVOLIN_RGBWRITE_H

#include <stdio.h>

// pixels: width * height pixels of components bytes each (1 to 4),
// interleaved, row 0 first; in this format row 0 is the bottom row of the
// picture. Returns false with a message on stderr.
bool WriteRGBFile(const char* name, const unsigned char* pixels, int width, int height, int components,
                  bool runLength);

// The same into a stream open for writing, front to back with no seek (a
// pipe will do), flushed but not closed; messages name the file `name`.
bool WriteRGBStream(FILE* file, const char* name, const unsigned char* pixels, int width, int height,
                    int components, bool runLength);

#endif
