// The composite data tables: which files make up each composite id, and
// which composite ids each part type offers for a race row and profession.
// One data file (COMPOSITE_DATA_FILE of zq/composite/composite.h) fills
// them at start; nothing else writes them.
//
// File format (little-endian, fields back to back): one byte, the number of
// race rows; for each race row, profession 0..10 and type 0..19 a u16 count
// and that many u16 composite ids; then rows until the end, each a u32 flags
// word followed by one u32 file id per bit set among bits 0-10, lowest bit
// first. Up to three bytes after the last row are ignored.
#pragma once

#include "base/rtl/exe/file.h"

#include <cstdint>

constexpr unsigned COMPOSITE_FILES = 11;
constexpr unsigned COMPOSITE_TYPES = 20;
constexpr unsigned COMPOSITE_PROFESSIONS = 11;
// At most 255 race rows (one byte); the ids are 16-bit, so at most 65,536
// rows are ever looked up.
constexpr unsigned COMPOSITE_ROWS_MAX = 0x10000;

// Row flags.
constexpr uint32_t COMPOSITE_FLAG_FILES = 0x7ff; // bit n: file entry n present
constexpr uint32_t COMPOSITE_FLAG_DYE_LAYER0 = 0x800; // layer 0 takes the dye without its mask
constexpr uint32_t COMPOSITE_FLAG_OVERLAY = 0x4000;
constexpr uint32_t COMPOSITE_FLAG_DEV = 0x20000;
constexpr unsigned COMPOSITE_PROFESSION_SHIFT = 18; // 4 bits
constexpr unsigned COMPOSITE_CLASS_SHIFT = 22; // 10 bits
// Classes 14 and above are item parts; 20 is the class of the empty row.
constexpr unsigned COMPOSITE_CLASS_ITEM = 14;
constexpr unsigned COMPOSITE_CLASS_NONE = 20;

// File entries: 0 geometry and 1-4 textures for sex 0 (layer-1 base and
// mask, layer-0 base and mask), 5-9 the same for sex 1, 10 a complete
// model file standing for the item alone.
constexpr unsigned COMPOSITE_FILE_SEX1 = 5;
constexpr unsigned COMPOSITE_FILE_MODEL = 10;

struct CompositeDataItem {
    uint32_t flags;
    uint32_t file[COMPOSITE_FILES];
};
static_assert(sizeof(CompositeDataItem) == 48);

inline unsigned CompositeItemClass (const CompositeDataItem & row) {
    return row.flags >> COMPOSITE_CLASS_SHIFT;
}
inline unsigned CompositeItemProfession (const CompositeDataItem & row) {
    return (row.flags >> COMPOSITE_PROFESSION_SHIFT) & 15;
}

// Loads a composite data file. False, with the tables empty, when the file
// cannot be read or is corrupt; a corrupt file is also refused
// (FileRefuse: deleted from the default archive and fetched again, once a
// run), *again (optional) telling whether its new copy is on its way.
[[nodiscard]] bool CompositeDataLoad (FileId fileId, bool * again = nullptr);
// Empties the tables.
void CompositeDataClear ();

// The parser over a file image, with a callback per element. It checks the
// bounds before every read: false as soon as a count, a list or a file id
// would run past the end, a row past COMPOSITE_ROWS_MAX starts or a file id
// has no id path (past FILE_ID_PATH_MAX, or for a texture entry its
// half-size companion past it), true at a clean end.
struct CompositeDataParser {
    void (*onRaceCount)(void * context, unsigned count);
    void (*onList)(void * context, unsigned raceRow, unsigned profession, unsigned type, unsigned count, const uint8_t ids[]);
    void (*onItem)(void * context, uint32_t flags);
    void (*onFile)(void * context, uint32_t fileId, uint32_t bit);
};
[[nodiscard]] bool CompositeDataParse (const void * data, unsigned bytes, const CompositeDataParser & parser, void * context);

// The row of a composite id. Ids come from item records too: 0 or an id
// past the table reads an empty row of class COMPOSITE_CLASS_NONE (logged).
const CompositeDataItem & CompositeDataGetItem (unsigned compositeId);
// Whether the id names a row of the table (non-zero and below the count).
bool CompositeDataIsKnown (unsigned compositeId);
// All rows, row 0 included.
const CompositeDataItem * CompositeDataGetItems (unsigned * count);
unsigned CompositeDataGetRaceRows ();
// The composite ids of a list: null with count 0 for none. An empty list
// of the race row falls back to the row of the profession's chapter (row 0
// when that is past the table); a race row past the table, a profession
// from 11 or a type from 20 have none.
const uint16_t * CompositeDataGetList (unsigned type, unsigned raceRow, unsigned profession, unsigned * count);

// Whether file entry n (< 11) is a texture with a half-size companion at
// its id + 1.
bool CompositeDataFileHasHalfSize (unsigned fileIndex);
// No file is left out of download lists.
bool CompositeDataIsFileSkipped (FileId fileId);
// The id path of a file id; an empty string (logged) for 0 or an id past
// FILE_ID_PATH_MAX, which come from data.
void CompositeDataMakePath (FileId fileId, wchar_t out[FILE_ID_PATH_CHARS]);
