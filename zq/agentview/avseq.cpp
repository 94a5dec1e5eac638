// The choice of a sequence among a model's variants and the table of
// sequence fallbacks.
#include "zq/agentview/avutil.h"

#include "engine/model/model.h"

#include "base/rtl/err.h"
#include "base/rtl/hash.h"
#include "base/rtl/rand.h"

#include <limits>

namespace {

// One row of the table. Fallbacks are tried from left to right and SEQ_NONE fills the unused
// places; a variantTarget of SEQ_NONE means that no letter variants are registered for the id.
struct SeqRow {
    uint32_t id;
    uint32_t fallback[SEQ_FALLBACKS];
    uint32_t variantTarget;
};

// The sequences that fall back to others, and the target of their letter
// variants.
const SeqRow s_rows[] = {
    { 0x337c96c1, { 0x3712868a, SEQ_NONE }, 0x9f04883f },
    { 0x34d2901f, { 0x337c96c1, 0x3712868a }, 0x9f04883f },
    { 0x33e47bf0, { SEQ_NONE, SEQ_NONE }, SEQ_NONE },
    { 0x365bd0e4, { 0x365bea51, 0x365be353 }, 0x9f04883f },
};
constexpr unsigned ROWS = sizeof(s_rows) / sizeof(s_rows[0]);
// Keeps empty slots in the hash: the search for a free slot when it is built can end, and so can
// the lookup of an id that has no row.
static_assert(ROWS + 1 < SEQ_HASH_SLOTS);

const char s_variantLetters[SEQ_VARIANT_LETTERS] = { 'b', 'h', 'w', 's', 'u', 't', 'p', 'd' };

// Open addressing with steps of one slot. SEQ_NONE marks an empty slot, so it cannot be a row's
// id, and the masks need SEQ_HASH_SLOTS to be a power of two.
SeqRow s_hash[SEQ_HASH_SLOTS];
bool s_hashBuilt;
bool s_variantsRegistered;

void BuildHash () {
    for (SeqRow & slot : s_hash)
        slot = { SEQ_NONE, { SEQ_NONE, SEQ_NONE }, SEQ_NONE };
    for (const SeqRow & row : s_rows) {
        unsigned slot = HashKeyDword(row.id) & (SEQ_HASH_SLOTS - 1);
        while (s_hash[slot].id != SEQ_NONE)
            slot = (slot + 1) & (SEQ_HASH_SLOTS - 1);
        s_hash[slot] = row;
    }
    s_hashBuilt = true;
}

// Builds the hash on first use, so a lookup works before SeqInitialize. The first empty slot ends
// the search, which holds because rows are never removed.
const SeqRow * FindRow (uint32_t id) {
    if (!s_hashBuilt)
        BuildHash();
    unsigned slot = HashKeyDword(id) & (SEQ_HASH_SLOTS - 1);
    for (unsigned probes = 0; probes < SEQ_HASH_SLOTS; ++probes) {
        const SeqRow & row = s_hash[slot];
        if (row.id == SEQ_NONE)
            return nullptr;
        if (row.id == id)
            return &row;
        slot = (slot + 1) & (SEQ_HASH_SLOTS - 1);
    }
    return nullptr;
}

// Maps a letter to 0 to 22. Three letters share a code with another: k has 9 like j, v has 15 like
// q, and z has 21 like x.
unsigned LetterCode (char letter) {
    unsigned code = (unsigned)(letter - 'a');
    code -= letter >= 'k';
    code -= letter >= 'v';
    code -= 4 * (letter == 'v');
    code -= letter >= 'z';
    code -= letter == 'z';
    return code;
}

} // namespace

uint32_t SeqExtendId (uint32_t id, char letter) {
    ASSERT(letter >= 'a' && letter <= 'z');
    // Appends the letter as a digit in base 23, wrapping at 32 bits. For one id the variants b and
    // h lie 6 apart, as their codes are 1 and 7.
    return id * 23 + LetterCode(letter) - 0x20000000u;
}

int SeqPick (HModel model, uint32_t id, unsigned variant) {
    unsigned count = 0, first = 0;
    ModelGetSequenceRange(model, id, &count, &first);
    if (!count)
        return -1;
    if (count == 1)
        return (int)first;
    // Variants count from 1 and wrap: with three sequences, variant 5 gives first + 1. Variant 0
    // asks for a random one.
    if (variant)
        return (int)(first + (variant - 1) % count);
    return (int)(first + RandomU32() % count);
}

float SeqGetDuration (HModel model, int index) {
    // Takes the -1 of SeqPick, so a missing sequence lasts one second.
    if (index < 0)
        return 1.0f;
    ModelSequenceInfo info = {};
    ModelQuerySequence(model, (unsigned)index, &info);
    return info.duration;
}

float SeqGetEventTime (HModel model, int index, uint32_t key) {
    if (index >= 0) {
        unsigned count = 0;
        const ModelSequenceEvent * events = ModelGetSequenceEvents(model, (unsigned)index, &count);
        for (unsigned i = 0; i < count; ++i)
            if (events[i].kind == key)
                return events[i].seconds;
    }
    // Infinity for a missing sequence or event, so a test whether its time has come stays false.
    return std::numeric_limits<float>::infinity();
}

uint32_t SeqGetFallback (uint32_t id, unsigned attempt) {
    ASSERT(attempt <= SEQ_FALLBACKS);
    // Attempt 0 is the id itself. For 0x34d2901f, attempt 1 gives 0x337c96c1 and attempt 2 gives
    // 0x3712868a.
    if (!attempt)
        return id;
    const SeqRow * row = FindRow(id);
    return row ? row->fallback[attempt - 1] : SEQ_NONE;
}

void SeqInitialize () {
    BuildHash();
    if (s_variantsRegistered)
        return;
    // Room for the case that each row has a target; rows without one are skipped, so count can be
    // smaller.
    ModelSequenceFallback pairs[ROWS * SEQ_VARIANT_LETTERS];
    unsigned count = 0;
    for (const SeqRow & row : s_rows) {
        if (row.variantTarget == SEQ_NONE)
            continue;
        for (char letter : s_variantLetters)
            pairs[count++] = { SeqExtendId(row.id, letter), row.variantTarget };
    }
    ModelSetSequenceFallbacks(count, pairs);
    s_variantsRegistered = true;
}
