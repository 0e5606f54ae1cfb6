// Builds SGI .rgb files byte by byte for the tests, including the broken
// ones the reader must refuse, and writes them into a scratch directory
// that each test gets fresh.
#ifndef TAVOLIN_TEST_SGIBYTES_H
#define TAVOLIN_TEST_SGIBYTES_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

typedef std::vector<unsigned char> Bytes;

struct SgiHeader {
    uint16_t magic = 474;
    unsigned char storage = 0;  // 1: run-length encoded
    unsigned char bytesPerChannel = 1;
    uint16_t dimension = 3;
    uint16_t sizeX = 0;
    uint16_t sizeY = 0;
    uint16_t sizeZ = 0;
};

// The 512-byte header.
Bytes HeaderBytes(const SgiHeader& h);

// A plain file: the header, then the planes as given (channel after
// channel, row 0 first).
Bytes PlainFile(const SgiHeader& h, const Bytes& planes);

// A run-length file whose stored rows (in table order: all rows of channel
// 0, then channel 1, ...) follow the tables one after the other.
Bytes RunLengthFile(const SgiHeader& h, const std::vector<Bytes>& storedRows);

// Replaces table entry i of a run-length file made above.
void SetRowStart(Bytes& file, size_t i, uint32_t value);
void SetRowSize(Bytes& file, const SgiHeader& h, size_t i, uint32_t value);

// A run-length file whose row tables all point at one stored row of a
// zero count: legal, small, and as large a picture as the header declares.
Bytes SharedRowsFile(const SgiHeader& h);

// A run-length row that stores the samples literally, in packets of up to
// 127, ended by a zero count.
Bytes LiteralRow(const Bytes& samples);

// A fresh scratch directory named for its user, in the system's place for
// temporary files ($TMPDIR or /tmp; the user's temporary folder on
// Windows), removed with everything in it.
std::string MakeScratchDir(const char* name = "reader-test");
void RemoveScratchDir(const std::string& dir);
std::string WriteFile(const std::string& dir, const std::string& name, const Bytes& bytes);

// Open file descriptors of this process, to show that a load closed its file.
int OpenFileCount();

#endif
