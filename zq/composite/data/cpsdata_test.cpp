/*
 * Tests the composite data parser and the tables it fills. Parser tests run CompositeDataParse on
 * byte images with s_recorder, which notes in a Seen what was reported, even ahead of a failure.
 * Table tests go through Load, which writes an image to the archive under one file id and loads
 * it, then ask the getters. The tables are global, so each such test loads its own data first. The
 * last test feeds damaged images down both paths.
 */
#include "zq/composite/data/cpsdata.h"
#include "zq/composite/test/cpstestdata.h"

#include "base/rtl/testmutate.h"

#include <gtest/gtest.h>

using namespace cpstest;

namespace {

constexpr FileId TEST_DATA_FILE = 900001;

// A parser that records what it is given.
struct Seen {
    // Lists are only counted. Each file is kept as its id and the flag bit it came with, in the
    // order of the calls.
    unsigned raceRows = 0;
    unsigned lists = 0;
    std::vector<uint32_t> rows;
    std::vector<std::pair<uint32_t, uint32_t>> files;
};
// Lambdas without captures convert to the plain function pointers of CompositeDataParser, so the
// Seen has to travel through the context pointer.
const CompositeDataParser s_recorder = {
    [] (void * c, unsigned n) { static_cast<Seen *>(c)->raceRows = n; },
    [] (void * c, unsigned, unsigned, unsigned, unsigned, const uint8_t[]) { ++static_cast<Seen *>(c)->lists; },
    [] (void * c, uint32_t flags) { static_cast<Seen *>(c)->rows.push_back(flags); },
    [] (void * c, uint32_t id, uint32_t bit) { static_cast<Seen *>(c)->files.push_back({ id, bit }); },
};

// An image with empty lists and no rows, to which tests append raw rows. For one race row it is
// the count byte and 220 zero counts, 441 bytes.
std::vector<uint8_t> NoLists (unsigned raceRows) {
    return DataWriter(raceRows).Build();
}

// Uses EXPECT_TRUE because the fatal ASSERT macros can't be used in a function that returns a
// value.
bool Load (const std::vector<uint8_t> & data) {
    EXPECT_TRUE(WriteArchiveFile(TEST_DATA_FILE, data));
    return CompositeDataLoad(TEST_DATA_FILE);
}

} // namespace

TEST(CompositeData, ParsesTheEdgesOfTheFormat) {
    // For a failing image, rows and files are what was reported before the parser stopped.
    struct Case {
        const char * name;
        std::vector<uint8_t> data;
        bool ok;
        unsigned rows;
        unsigned files;
    };
    std::vector<uint8_t> oneRowTwoFiles = NoLists(1);
    DataWriter::Put32(&oneRowTwoFiles, 0x401); // entries 0 and 10
    DataWriter::Put32(&oneRowTwoFiles, 11);
    DataWriter::Put32(&oneRowTwoFiles, 22);
    std::vector<uint8_t> stray = oneRowTwoFiles;
    // Three bytes are one short of a flags word, so the row loop ends and the parse still
    // succeeds.
    stray.insert(stray.end(), { 1, 2, 3 });
    std::vector<uint8_t> noFiles = NoLists(1);
    // With no file bits set, no ids follow, and the very next word has to be read as the flags of
    // another row.
    DataWriter::Put32(&noFiles, RowFlags(3, 1)); // bits 0-10 clear
    DataWriter::Put32(&noFiles, 0x2); // the next row
    DataWriter::Put32(&noFiles, 7);
    std::vector<uint8_t> fileCut = oneRowTwoFiles;
    // Takes the last byte of id 22. Id 11 has been reported by then, hence one row and one file in
    // the failing case.
    fileCut.resize(fileCut.size() - 1);
    std::vector<uint8_t> listPastEnd = { 1 };
    // Three ids need six bytes and two are left, so the list is refused before onList runs.
    DataWriter::Put16(&listPastEnd, 3); // three ids, one given
    DataWriter::Put16(&listPastEnd, 9);
    std::vector<uint8_t> countCut = NoLists(1);
    // Leaves one byte of the count for profession 10, type 19: the earlier lists are reported,
    // then the parse fails before any row.
    countCut.resize(countCut.size() - 1);
    const Case cases[] = {
        { "one zero byte", { 0 }, true, 0, 0 },
        { "empty", {}, false, 0, 0 },
        { "a row with two files", oneRowTwoFiles, true, 1, 2 },
        { "three stray bytes", stray, true, 1, 2 },
        { "a row without files", noFiles, true, 2, 1 },
        { "a file id cut short", fileCut, false, 1, 1 },
        { "a list past the end", listPastEnd, false, 0, 0 },
        { "the last count cut short", countCut, false, 0, 0 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        EXPECT_EQ(CompositeDataParse(c.data.data(), (unsigned)c.data.size(), s_recorder, &seen), c.ok);
        EXPECT_EQ(seen.rows.size(), c.rows);
        EXPECT_EQ(seen.files.size(), c.files);
    }
    Seen seen;
    ASSERT_TRUE(CompositeDataParse(noFiles.data(), (unsigned)noFiles.size(), s_recorder, &seen));
    // 11 professions by 20 types for the one race row; empty lists are reported too.
    EXPECT_EQ(seen.lists, 220u);
    EXPECT_EQ(seen.rows[1], 0x2u);
    // Flags 0x2 mean entry 1, which is reported as the bit 1 << 1 = 2, not as the index.
    EXPECT_EQ(seen.files[0], std::make_pair(7u, 2u));
}

TEST(CompositeData, LoadsRowsAndFiles) {
    DataWriter w(1);
    w.Row(1, RowFlags(15, 3) | COMPOSITE_FLAG_OVERLAY, { { 0, 100 }, { 3, 102 }, { 10, 500 } });
    w.Row(2, RowFlags(11, 0), { { 5, 200 } });
    ASSERT_TRUE(Load(w.Build()));
    unsigned count = 0;
    ASSERT_TRUE(CompositeDataGetItems(&count));
    // Rows 1 and 2 were given, but ids index the table directly, so row 0 is there and counted as
    // well.
    EXPECT_EQ(count, 3u);
    const CompositeDataItem & row = CompositeDataGetItem(1);
    EXPECT_EQ(CompositeItemClass(row), 15u);
    EXPECT_EQ(CompositeItemProfession(row), 3u);
    EXPECT_TRUE(row.flags & COMPOSITE_FLAG_OVERLAY);
    EXPECT_EQ(row.file[0], 100u);
    EXPECT_EQ(row.file[3], 102u);
    EXPECT_EQ(row.file[10], 500u);
    // Entry 1 has no bit in the flags, so its id stays 0.
    EXPECT_EQ(row.file[1], 0u);
    EXPECT_EQ(CompositeDataGetItem(2).file[5], 200u);
}

TEST(CompositeData, WildIdsReadTheEmptyRowLoggedOnce) {
    DataWriter w(1);
    w.Row(1, RowFlags(15, 3), { { 0, 100 } });
    ASSERT_TRUE(Load(w.Build()));
    // Id 0 has a row but is never known, 2 is the first id past a table of two rows, and 65535 is
    // the largest 16-bit id.
    const unsigned ids[] = { 0, 2, 65535 };
    for (unsigned id : ids) {
        SCOPED_TRACE(id);
        std::vector<std::wstring> lines = LogLines([id] {
            // Three reads of the same id must leave a single log line.
            for (int i = 0; i < 3; ++i) {
                const CompositeDataItem & row = CompositeDataGetItem(id);
                EXPECT_EQ(CompositeItemClass(row), COMPOSITE_CLASS_NONE);
                for (uint32_t file : row.file)
                    EXPECT_EQ(file, 0u);
            }
        });
        EXPECT_EQ(CountLines(lines, L"not in the composite data"), 1u);
        EXPECT_FALSE(CompositeDataIsKnown(id));
    }
    EXPECT_TRUE(CompositeDataIsKnown(1));
}

TEST(CompositeData, ListsFallBackToTheChapterRow) {
    // Profession 7 comes with chapter 2 (race row 1), profession 9 with
    // chapter 3 (race row 2, past a table of two rows: row 0).
    DataWriter w(2);
    // The writer takes race row, profession, type, while CompositeDataGetList and the cases below
    // take type, race row, profession.
    w.List(0, 1, 3, { 10, 11 });
    w.List(1, 7, 11, { 20, 21, 22 });
    w.List(0, 9, 13, { 30 });
    w.List(1, 2, 9, { 40 });
    ASSERT_TRUE(Load(w.Build()));
    struct Case {
        unsigned type, raceRow, profession;
        std::vector<uint16_t> ids;
    };
    const Case cases[] = {
        { 3, 0, 1, { 10, 11 } }, // the row's own list
        { 11, 0, 7, { 20, 21, 22 } }, // empty in row 0: chapter 2's row 1
        { 13, 1, 9, { 30 } }, // chapter 3's row is past the table: row 0
        { 9, 0, 2, {} }, // chapter 1's row 0 is empty too
        { 9, 1, 2, { 40 } },
        { 3, 2, 1, {} }, // a race row past the table: no fallback
        { 3, 255, 1, {} },
        { 3, 0, 11, {} }, // professions and types past the tables
        { 20, 0, 1, {} },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.raceRow << " " << c.profession);
        // Starts at a value no case expects, so a getter that left the count alone would fail.
        unsigned count = 99;
        const uint16_t * ids = CompositeDataGetList(c.type, c.raceRow, c.profession, &count);
        // Fatal, because the comparison below reads count ids from the returned pointer.
        ASSERT_EQ(count, c.ids.size());
        if (c.ids.empty()) {
            EXPECT_FALSE(ids);
            continue;
        }
        EXPECT_EQ(std::vector<uint16_t>(ids, ids + count), c.ids);
    }
}

TEST(CompositeData, OneZeroByteHasNoLists) {
    // A single zero byte is a valid file without race rows. Race row 0 is then already past the
    // table, so the lookup ends before any fallback.
    ASSERT_TRUE(Load({ 0 }));
    EXPECT_EQ(CompositeDataGetRaceRows(), 0u);
    unsigned count = 9;
    EXPECT_FALSE(CompositeDataGetList(3, 0, 1, &count));
    EXPECT_EQ(count, 0u);
}

TEST(CompositeData, ListStartsPastSixteenBits) {
    // 65,535 + 10 ids come before the last list: a 16-bit start would
    // wrap to 9 and read the second list's ids.
    DataWriter w(1);
    // The largest count a list can have, so one more short list is enough to pass 16 bits.
    w.List(0, 0, 0, std::vector<uint16_t>(65535, 1));
    w.List(0, 0, 1, std::vector<uint16_t>(10, 2));
    w.List(0, 0, 2, { 7, 8, 9 });
    ASSERT_TRUE(Load(w.Build()));
    unsigned count = 0;
    const uint16_t * ids = CompositeDataGetList(2, 0, 0, &count);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(std::vector<uint16_t>(ids, ids + 3), (std::vector<uint16_t>{ 7, 8, 9 }));
}

TEST(CompositeData, CorruptFileIsDeletedAndRefused) {
    DataWriter w(1);
    w.Row(1, RowFlags(15, 3), { { 0, 100 } });
    // A good load comes first, so the empty tables checked below are the work of the failed load.
    ASSERT_TRUE(Load(w.Build()));
    std::vector<uint8_t> corrupt = { 1 };
    // Fifty ids need 100 bytes and none follow.
    DataWriter::Put16(&corrupt, 50); // a list past the end
    std::vector<std::wstring> lines = LogLines([&] { EXPECT_FALSE(Load(corrupt)); });
    EXPECT_EQ(CountLines(lines, L"Failed to parse composite data file"), 1u);
    EXPECT_FALSE(ArchiveFileExists(TEST_DATA_FILE));
    unsigned count = 9;
    EXPECT_FALSE(CompositeDataGetItems(&count));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(CompositeDataIsKnown(1));
    // The missing file is refused too.
    lines = LogLines([] { EXPECT_FALSE(CompositeDataLoad(TEST_DATA_FILE)); });
    EXPECT_EQ(CountLines(lines, L"Failed to open composite data file"), 1u);
}

TEST(CompositeData, HalfSizeCompanionsOfTextures) {
    const bool expected[COMPOSITE_FILES] = { false, true, true, true, true, false, true, true, true, true, false };
    for (unsigned k = 0; k < COMPOSITE_FILES; ++k)
        EXPECT_EQ(CompositeDataFileHasHalfSize(k), expected[k]) << k;
    // Entry 11 is the first index past the flag table and must answer false instead of reading
    // beyond it.
    EXPECT_FALSE(CompositeDataFileHasHalfSize(11));
    EXPECT_FALSE(CompositeDataIsFileSkipped(13290));
}

TEST(CompositeData, RowsPastTheBoundAreRefusedAsTheyAreRead) {
    // 4 bytes a row: the row after the last allowed one ends the parse at
    // once, before its table entry is made.
    std::vector<uint8_t> data = NoLists(0);
    // With no race rows the rows start right after the first byte, and flags without file bits
    // keep each one at four bytes. Exactly COMPOSITE_ROWS_MAX rows must still parse.
    for (unsigned i = 0; i < COMPOSITE_ROWS_MAX; ++i)
        DataWriter::Put32(&data, RowFlags(15, 0));
    Seen seen;
    EXPECT_TRUE(CompositeDataParse(data.data(), (unsigned)data.size(), s_recorder, &seen));
    EXPECT_EQ(seen.rows.size(), COMPOSITE_ROWS_MAX);
    for (unsigned i = 0; i < 1000; ++i)
        DataWriter::Put32(&data, RowFlags(15, 0));
    // The recorder appends, so the rows of the first parse have to go before the next count.
    seen = {};
    EXPECT_FALSE(CompositeDataParse(data.data(), (unsigned)data.size(), s_recorder, &seen));
    // A thousand rows too many, yet the count stops at the bound: the first extra row is refused
    // before onItem.
    EXPECT_EQ(seen.rows.size(), COMPOSITE_ROWS_MAX);
    // The file is deleted once, so the next start fetches it again.
    std::vector<std::wstring> lines = LogLines([&] { EXPECT_FALSE(Load(data)); });
    EXPECT_EQ(CountLines(lines, L"Failed to parse composite data file"), 1u);
    EXPECT_FALSE(ArchiveFileExists(TEST_DATA_FILE));
}

TEST(CompositeData, FileIdsWithoutIdPathsAreRefused) {
    struct Case {
        unsigned entry;
        uint32_t fileId;
        bool ok;
    };
    // Texture entries have a bound one lower than the others, since id + 1 must have a path too:
    // FILE_ID_PATH_MAX - 1 passes for entry 1 and FILE_ID_PATH_MAX doesn't.
    const Case cases[] = {
        { 0, FILE_ID_PATH_MAX, true }, // geometry: no companion
        { 0, FILE_ID_PATH_MAX + 1, false },
        { 1, FILE_ID_PATH_MAX - 1, true }, // a texture and its half-size companion
        { 1, FILE_ID_PATH_MAX, false },
        { 10, 0xFFFFFFFF, false },
        { 3, 0, true }, // no file
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.entry << " " << c.fileId);
        DataWriter w(1);
        w.Row(1, RowFlags(15, 0), { { c.entry, c.fileId } });
        const std::vector<uint8_t> data = w.Build();
        Seen seen;
        EXPECT_EQ(CompositeDataParse(data.data(), (unsigned)data.size(), s_recorder, &seen), c.ok);
    }
    const FileId wild[] = { 0, FILE_ID_PATH_MAX + 1, 0xFFFFFFFF };
    for (FileId id : wild) {
        // Filled beforehand, so the check sees whether the path was really emptied.
        wchar_t path[FILE_ID_PATH_CHARS] = { L'x', L'x', L'x', 0 };
        CompositeDataMakePath(id, path);
        EXPECT_EQ(path[0], 0) << id;
    }
    wchar_t path[FILE_ID_PATH_CHARS] = {};
    CompositeDataMakePath(FILE_ID_PATH_MAX, path);
    // The largest id must survive the round trip through its path.
    EXPECT_EQ(ExtractArchiveFileId(path, nullptr), FILE_ID_PATH_MAX);
}

TEST(CompositeDataMutation, DamagedFilesParseOrFailWithoutAssertions) {
    DataWriter w(2);
    w.List(0, 1, 2, { 1, 2, 3 });
    w.List(1, 10, 19, { 2 });
    w.Row(1, RowFlags(15, 3) | COMPOSITE_FLAG_OVERLAY, { { 0, 100 }, { 3, 102 }, { 10, 500 } });
    w.Row(3, RowFlags(11, 0), { { 5, 200 }, { 6, 201 } });
    // The result is dropped, since a damaged image may still be well formed. NoLists(0) adds the
    // one-byte file as a second starting point.
    TestGuardedMutations(0x43505344, { w.Build(), NoLists(0) }, TestMutationCount(3000), [] (const uint8_t * data, unsigned bytes) {
        Seen seen;
        (void)CompositeDataParse(data, bytes, s_recorder, &seen);
    });
    // Through the archive into the tables, fewer: each is a commit.
    TestMutations(0x43505345, { w.Build() }, TestMutationCount(3000) / 10, [] (const TestBytes & input) { (void)Load(input); });
}
