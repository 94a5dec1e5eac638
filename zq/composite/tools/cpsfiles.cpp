// Writes a small composite data file for a file server's folder:
//   cpsfiles FOLDER FACES0 FACES1 HAIR0 HAIR1
// The file offers, for every race row and profession, the given numbers of
// faces and hair styles of sex 0 and sex 1 (at most 64 each); their rows
// carry the part's class and no files. It is named by the data file's id
// in eight hexadecimal digits. Prints that id in hexadecimal; exits 2 on
// bad arguments and 1 when the file cannot be written.
#include "zq/composite/composite.h"
#include "zq/composite/writer/cpswriter.h"

#include <cstdio>
#include <cwchar>

namespace {

// The race rows of the file: the three races, and the chapters that bring
// faces.
constexpr unsigned CPSFILES_RACE_ROWS = 3;
constexpr unsigned CPSFILES_MAX_PARTS = 64;

} // namespace

int wmain (int argc, wchar_t ** argv) {
    if (argc != 6) {
        fwprintf(stderr, L"usage: cpsfiles FOLDER FACES0 FACES1 HAIR0 HAIR1\n");
        return 2;
    }
    const unsigned kinds[4] = { COMPOSITE_PART_FACE_SEX0, COMPOSITE_PART_FACE_SEX1, COMPOSITE_PART_HAIR_SEX0, COMPOSITE_PART_HAIR_SEX1 };
    unsigned counts[4] = {};
    for (unsigned i = 0; i < 4; ++i) {
        wchar_t * end = nullptr;
        const unsigned long value = wcstoul(argv[2 + i], &end, 10);
        if (end == argv[2 + i] || *end || value > CPSFILES_MAX_PARTS) {
            fwprintf(stderr, L"cpsfiles: \"%ls\" is not a number of parts up to %u\n", argv[2 + i], CPSFILES_MAX_PARTS);
            return 2;
        }
        counts[i] = (unsigned)value;
    }
    cpswriter::DataWriter writer(CPSFILES_RACE_ROWS);
    // Composite ids from 1, a block of them for each kind.
    uint16_t next = 1;
    for (unsigned i = 0; i < 4; ++i) {
        std::vector<uint16_t> ids;
        for (unsigned n = 0; n < counts[i]; ++n) {
            writer.Row(next, cpswriter::RowFlags(kinds[i], 0));
            ids.push_back(next++);
        }
        for (unsigned row = 0; row < CPSFILES_RACE_ROWS; ++row)
            for (unsigned profession = 0; profession < COMPOSITE_PROFESSIONS; ++profession)
                writer.List(row, profession, kinds[i], ids);
    }
    // Row 0 at least, so that the file has rows.
    writer.Row(0, 0);
    const std::vector<uint8_t> data = writer.Build();
    wchar_t path[1024];
    swprintf(path, 1024, L"%ls\\%08x", argv[1], COMPOSITE_DATA_FILE);
    FILE * f = _wfopen(path, L"wb");
    bool written = false;
    if (f) {
        written = fwrite(data.data(), 1, data.size(), f) == data.size();
        written = !fclose(f) && written;
    }
    if (!written) {
        fwprintf(stderr, L"cpsfiles: cannot write %ls\n", path);
        return 1;
    }
    wprintf(L"%x\n", COMPOSITE_DATA_FILE);
    return 0;
}
