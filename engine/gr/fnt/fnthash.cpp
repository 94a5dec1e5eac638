// The glyph table: glyph records by character code, chained per slot.
#include "engine/gr/fnt/fnt.h"

#include "base/rtl/err.h"
#include "base/rtl/math.h"

void FntGlyphTableInit (FntGlyphTable * table) {
    table->m_entries.ArraySetAlloc(0, 0);
    table->m_entries.m_growth = FNT_GLYPH_TABLE_CHUNK;
    table->m_mask = FNT_GLYPH_TABLE_MASK;
}

void FntGlyphTableSetSlots (FntGlyphTable * table, uint32_t n) {
    // Entries are placed by the mask: it is fixed before the first add.
    ASSERT(!table->m_entries.Count());
    if (MathIsPow2(n)) {
        table->m_mask = n - 1;
        return;
    }
    uint32_t slots = 1;
    while (slots <= n && slots < 0x80000000u)
        slots <<= 1;
    table->m_mask = slots - 1;
}

void FntGlyphTableAdd (FntGlyphTable * table, uint16_t code, const FntGlyph & glyph) {
    uint16_t ch = code;
    ASSERT(ch);
    TArray<FntGlyphEntry> & entries = table->m_entries;
    if (!entries.Count()) {
        entries.ArraySetCount(table->m_mask + 1);
        MemZero(entries.Ptr(), entries.Bytes());
    }
    uint32_t slot = code & table->m_mask;
    if (entries[slot].m_code) {
        FntGlyphEntry copy = entries[slot];
        uint32_t index = entries.ArrayAdd(copy);
        entries[slot].m_next = index;
    }
    entries[slot].m_glyph = glyph;
    entries[slot].m_code = code;
}

FntGlyphEntry * FntGlyphTableFind (FntGlyphTable * table, uint16_t code) {
    if (!code || !table->m_entries.Count())
        return nullptr;
    FntGlyphEntry * entries = table->m_entries.Ptr();
    uint32_t index = code & table->m_mask;
    for (;;) {
        FntGlyphEntry * entry = entries + index;
        if (entry->m_code == code)
            return entry;
        if (!entry->m_next)
            return nullptr;
        index = entry->m_next;
    }
}

FntGlyphEntry * FntGlyphTableNext (FntGlyphTable * table, FntGlyphEntry * entry, uint16_t * code) {
    FntGlyphEntry * next = entry ? entry + 1 : table->m_entries.Ptr();
    for (FntGlyphEntry * term = table->m_entries.Term(); next && next < term; ++next) {
        if (next->m_code) {
            *code = next->m_code;
            return next;
        }
    }
    return nullptr;
}
