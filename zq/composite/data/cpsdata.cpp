// The composite data tables and their loader.
#include "zq/composite/data/cpsdata.h"

#include "zq/const/const.h"

#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "base/services/recread.h"

#include <cstring>

namespace {

// One per race row: the length of each (profession, type) list and where it
// starts in s_listIds. Starts are 32-bit: the file's lists may hold more
// than 65,535 ids in all.
struct CompositeTypeRow {
    // Counts keep the file's 16-bit width. One row takes 11 * 20 * (2 + 4) = 1,320 bytes, whatever
    // its lists hold.
    uint16_t count[COMPOSITE_PROFESSIONS][COMPOSITE_TYPES];
    uint32_t start[COMPOSITE_PROFESSIONS][COMPOSITE_TYPES];
};

TArray<CompositeDataItem> s_items(5);
TArray<CompositeTypeRow> s_type;
TArray<uint16_t> s_listIds(128);

// Stands in for ids the table doesn't know. Only the class is set, so bits 0-10 are clear and each
// file id is 0: a caller that walks the flags finds no files.
const CompositeDataItem s_emptyRow = { COMPOSITE_CLASS_NONE << COMPOSITE_CLASS_SHIFT, {} };

// Texture entries have a half-size companion; geometry and the model do not.
const uint8_t s_fileFlags[COMPOSITE_FILES] = { 0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0 };

// Has to run before the first CompositeDataOnList, which indexes s_type without a check of its
// own. A zero count marks an empty list, the case CompositeDataGetList falls back on.
void CompositeDataOnRaceCount (void *, unsigned count) {
    s_type.ArraySetCount(count);
    std::memset(s_type.Ptr(), 0, count * sizeof(CompositeTypeRow));
}

// Copies the ids out, since they point into the file image, which CompositeDataLoad unlocks after
// the parse. The list is remembered as an index, not a pointer, so it holds even if s_listIds
// moves as later lists make it grow.
void CompositeDataOnList (void *, unsigned raceRow, unsigned profession, unsigned type, unsigned count, const uint8_t ids[]) {
    const unsigned start = s_listIds.Count();
    s_listIds.ArraySetCount(start + count);
    // The parser hands over count words.
    RecordReader r = { ids, ids + 2 * (size_t)count };
    // The parser has already skipped over these bytes within its bounds, so each read succeeds.
    for (unsigned i = 0; i < count; ++i) {
        uint16_t id = 0;
        r.U16(&id);
        s_listIds[start + i] = id;
    }
    CompositeTypeRow & row = s_type[raceRow];
    row.start[profession][type] = start;
    row.count[profession][type] = (uint16_t)count;
}

// A row's place in s_items is its composite id, so rows must be added in file order. File ids
// start at 0, which is what entries without their flag bit keep.
void CompositeDataOnItem (void *, uint32_t flags) {
    CompositeDataItem item = {};
    item.flags = flags;
    s_items.ArrayAdd(item);
}

// Turns the bit back into an entry index: 0x8 gives k = 3. The id goes to the newest row, as the
// parser reports a row's files right after the row itself.
void CompositeDataOnFile (void *, uint32_t fileId, uint32_t bit) {
    unsigned k = 0;
    while (k < COMPOSITE_FILES && !(bit >> k & 1))
        ++k;
    if (k < COMPOSITE_FILES && s_items.Count())
        s_items[s_items.Count() - 1].file[k] = fileId;
}

const CompositeDataParser s_tableParser = { CompositeDataOnRaceCount, CompositeDataOnList, CompositeDataOnItem, CompositeDataOnFile };

} // namespace

// Callbacks run while the image is still being checked, so a false result can come after many
// elements were reported. The caller has to drop what it gathered by then.
bool CompositeDataParse (const void * data, unsigned bytes, const CompositeDataParser & parser, void * context) {
    const uint8_t * p = static_cast<const uint8_t *>(data);
    RecordReader in = { p, p + bytes };
    uint8_t raceRows;
    if (!in.U8(&raceRows))
        return false;
    parser.onRaceCount(context, raceRows);
    for (unsigned r = 0; r < raceRows; ++r)
        for (unsigned prof = 0; prof < COMPOSITE_PROFESSIONS; ++prof)
            for (unsigned t = 0; t < COMPOSITE_TYPES; ++t) {
                uint16_t count;
                if (!in.U16(&count))
                    return false;
                const uint8_t * ids = in.at;
                // The product is 64-bit, and the skip comes before onList, so the callback never
                // sees a list that runs past the end. A count of 65,535 skips 131,070 bytes.
                if (!in.Skip(2 * (uint64_t)count))
                    return false;
                parser.onList(context, r, prof, t, count, ids);
            }
    // Fewer than four bytes where a row would start end the file. The row
    // bound is checked as rows are read: a row takes 48 bytes of table for
    // as few as 4 bytes of file.
    unsigned rows = 0;
    uint32_t flags;
    while (in.U32(&flags)) {
        if (rows == COMPOSITE_ROWS_MAX)
            return false;
        ++rows;
        parser.onItem(context, flags);
        // Ids are stored only for set bits, so they must be read in bit order. Flags 0x401 are
        // followed by two ids, for entries 0 and 10.
        for (unsigned k = 0; k < COMPOSITE_FILES; ++k) {
            if (!(flags >> k & 1))
                continue;
            uint32_t fileId;
            if (!in.U32(&fileId))
                return false;
            // An id names a file by its id path; a texture's half-size
            // companion is the id after it.
            if (fileId > FILE_ID_PATH_MAX - (s_fileFlags[k] ? 1 : 0))
                return false;
            parser.onFile(context, fileId, 1u << k);
        }
    }
    return true;
}

// Rows and lists handed out by the getters point into these arrays, so none may be kept across a
// clear or a new load.
void CompositeDataClear () {
    s_items.ArraySetAlloc(0, 0);
    s_type.ArraySetAlloc(0, 0);
    s_listIds.ArraySetAlloc(0, 0);
}

bool CompositeDataLoad (FileId fileId, bool * again) {
    if (again)
        *again = false;
    // Cleared before the open, so a file that can't be opened doesn't leave the previous tables in
    // place.
    CompositeDataClear();
    int error = 0;
    HFile file = FileOpenById(fileId, FILE_OPEN_READ, &error);
    if (!file) {
        LogMsg(2, "Failed to open composite data file %u (error %d)", fileId, error);
        return false;
    }
    unsigned bytes = 0;
    const void * data = FileLock(file, &bytes);
    bool parsed = false;
    if (data) {
        parsed = CompositeDataParse(data, bytes, s_tableParser, nullptr);
        FileUnlock(file, data);
    }
    // From here on data is only compared with null; the bytes it pointed to are no longer read.
    HandleClose(file);
    if (!data) {
        LogMsg(2, "Failed to open composite data file %u: no data", fileId);
        return false;
    }
    if (!parsed) {
        // The parser may have filled part of the tables before it failed.
        CompositeDataClear();
        LogMsg(2, "Failed to parse composite data file %u (corrupt)", fileId);
        const bool fetching = FileRefuse(fileId, "corrupt composite data");
        if (again)
            *again = fetching;
        return false;
    }
    return true;
}

bool CompositeDataIsKnown (unsigned compositeId) {
    // Row 0 exists but counts as unknown: with three rows, only ids 1 and 2 are known.
    return compositeId && compositeId < s_items.Count();
}

const CompositeDataItem & CompositeDataGetItem (unsigned compositeId) {
    if (CompositeDataIsKnown(compositeId))
        return s_items[compositeId];
    LogMsgThrottled(2, __FILE__, __LINE__, "Composite id %u is not in the composite data (%u rows)", compositeId, s_items.Count());
    return s_emptyRow;
}

const CompositeDataItem * CompositeDataGetItems (unsigned * count) {
    *count = s_items.Count();
    return s_items.Count() ? s_items.Ptr() : nullptr;
}

unsigned CompositeDataGetRaceRows () {
    return s_type.Count();
}

const uint16_t * CompositeDataGetList (unsigned type, unsigned raceRow, unsigned profession, unsigned * count) {
    *count = 0;
    if (raceRow >= s_type.Count() || profession >= COMPOSITE_PROFESSIONS || type >= COMPOSITE_TYPES)
        return nullptr;
    unsigned row = raceRow;
    unsigned n = s_type[row].count[profession][type];
    if (!n) {
        const unsigned chapter = ConstCharGetProfessionChapter(profession);
        // Chapters count from 1 and race rows from 0, so chapter 2 gives row 1. Chapter 0 gives
        // row 0 instead of wrapping round.
        row = chapter ? chapter - 1 : 0;
        // Row 0 exists here, because raceRow passed the check against the same count.
        if (row >= s_type.Count())
            row = 0;
        n = s_type[row].count[profession][type];
    }
    if (!n)
        return nullptr;
    *count = n;
    return s_listIds.Ptr() + s_type[row].start[profession][type];
}

bool CompositeDataFileHasHalfSize (unsigned fileIndex) {
    return fileIndex < COMPOSITE_FILES && s_fileFlags[fileIndex];
}

bool CompositeDataIsFileSkipped (FileId) {
    return false;
}

void CompositeDataMakePath (FileId fileId, wchar_t out[FILE_ID_PATH_CHARS]) {
    // Both ends are checked before FileMakeIdPath, and out is terminated on this path too, so
    // callers can read it without a result to test.
    if (!fileId || fileId > FILE_ID_PATH_MAX) {
        LogMsgThrottled(2, __FILE__, __LINE__, "File id %u has no id path", fileId);
        out[0] = 0;
        return;
    }
    FileMakeIdPath(fileId, out);
}
