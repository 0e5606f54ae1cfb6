// Byte-level builders for SGI test files; kept apart from the reader so a
// mistake in one cannot hide a mistake in the other. Where a scratch
// directory is made differs between systems (sgibytes_posix.cpp,
// sgibytes_windows.cpp); writing into one and removing it do not.
#include "sgibytes.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// Builds SGI images in memory, with every multi-byte number stored high byte first whatever the
// host's order. A run-length file is the 512-byte header, a table of row starts, a table of row
// sizes, both with 4 bytes per entry, and then the row data. The setters patch those tables in
// place, so the tables must already exist. WriteFile puts the finished bytes on disk.
static void Put16(Bytes& b, size_t at, uint16_t v)
{
    b[at] = (unsigned char)(v >> 8);
    b[at + 1] = (unsigned char)v;
}

static void Put32(Bytes& b, size_t at, uint32_t v)
{
    b[at] = (unsigned char)(v >> 24);
    b[at + 1] = (unsigned char)(v >> 16);
    b[at + 2] = (unsigned char)(v >> 8);
    b[at + 3] = (unsigned char)v;
}

Bytes HeaderBytes(const SgiHeader& h)
{
    Bytes b(512, 0);
    Put16(b, 0, h.magic);
    b[2] = h.storage;
    b[3] = h.bytesPerChannel;
    Put16(b, 4, h.dimension);
    Put16(b, 6, h.sizeX);
    Put16(b, 8, h.sizeY);
    Put16(b, 10, h.sizeZ);
    // Bytes past 12 are never read; fill some so a reader that did would show it.
    memcpy(&b[24], "not read", 8);
    return b;
}

Bytes PlainFile(const SgiHeader& h, const Bytes& planes)
{
    // The length of planes is not compared with the header, so a test can pass too few bytes on
    // purpose.
    Bytes b = HeaderBytes(h);
    b.insert(b.end(), planes.begin(), planes.end());
    return b;
}

Bytes RunLengthFile(const SgiHeader& h, const std::vector<Bytes>& storedRows)
{
    Bytes b = HeaderBytes(h);
    size_t entries = storedRows.size();
    b.resize(512 + 8 * entries, 0);
    for (size_t i = 0; i < entries; i++) {
        // The size before the append is the row's offset. Rows of 3 and 5 bytes give starts 528
        // and 531, with their sizes stored at 520 and 524.
        Put32(b, 512 + 4 * i, (uint32_t)b.size());
        Put32(b, 512 + 4 * entries + 4 * i, (uint32_t)storedRows[i].size());
        b.insert(b.end(), storedRows[i].begin(), storedRows[i].end());
    }
    return b;
}

void SetRowStart(Bytes& file, size_t i, uint32_t value)
{
    Put32(file, 512 + 4 * i, value);
}

void SetRowSize(Bytes& file, const SgiHeader& h, size_t i, uint32_t value)
{
    // The size table begins after sizeY * sizeZ starts, so h must match the file's row count: 2
    // rows in 3 channels put it at 536.
    Put32(file, 512 + 4 * ((size_t)h.sizeY * h.sizeZ) + 4 * i, value);
}

Bytes SharedRowsFile(const SgiHeader& h)
{
    size_t entries = (size_t)h.sizeY * h.sizeZ;
    Bytes b = HeaderBytes(h);
    // The one extra byte, already zero, is the row that all entries share.
    b.resize(512 + 8 * entries + 1, 0);
    for (size_t i = 0; i < entries; i++) {
        SetRowStart(b, i, (uint32_t)(512 + 8 * entries));
        SetRowSize(b, h, i, 1);
    }
    return b;
}

Bytes LiteralRow(const Bytes& samples)
{
    Bytes row;
    for (size_t at = 0; at < samples.size();) {
        // 200 samples become packets of 127 and 73, with count bytes 0xFF and 0xC9; no samples
        // leave just the closing zero.
        size_t n = samples.size() - at < 127 ? samples.size() - at : 127;
        row.push_back((unsigned char)(0x80 | n));
        row.insert(row.end(), samples.begin() + at, samples.begin() + at + n);
        at += n;
    }
    row.push_back(0);
    return row;
}

void RemoveScratchDir(const std::string& dir)
{
    DIR* d = opendir(dir.c_str());
    if (d == nullptr)
        return;
    while (struct dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            unlink((dir + "/" + e->d_name).c_str());
    }
    closedir(d);
    rmdir(dir.c_str());
}

std::string WriteFile(const std::string& dir, const std::string& name, const Bytes& bytes)
{
    std::string path = dir + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    // fclose is checked too, since buffered bytes may fail to reach the disk only then.
    if (f == nullptr || (!bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) ||
        fclose(f) != 0) {
        perror(path.c_str());
        abort();
    }
    return path;
}
