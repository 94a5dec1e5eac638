// Token tables: open addressing with linear probing over a hash of each
// token's first m_hashLength characters.
#include "base/services/tokentable.h"

#include "base/rtl/err.h"
#include "base/rtl/str.h"

void TokenTableInit (TokenTable * table, unsigned count, const TokenRow rows[]) {
    ASSERT(count);
    unsigned shortest = STR_UNBOUNDED;
    for (unsigned i = 0; i < count; ++i) {
        unsigned length = StrLen(rows[i].text);
        if (length < shortest)
            shortest = length;
    }
    table->m_hashLength = shortest;
    ASSERT(table->m_hashLength);

    unsigned slots = 2;
    while (slots < 2 * count)
        slots *= 2;
    table->m_slotMask = slots - 1;
    table->m_slots.ArraySetCount(slots);
    for (TokenSlot & slot : table->m_slots)
        slot = TokenSlot{};

    for (unsigned i = 0; i < count; ++i) {
        uint32_t hash = StrHashI(rows[i].text, table->m_hashLength);
        unsigned index = hash & table->m_slotMask;
        while (table->m_slots[index].text)
            index = (index + 1) & table->m_slotMask;
        table->m_slots[index] = { rows[i].text, rows[i].id, hash, StrLen(rows[i].text) };
    }
}

// The first slot in the probe order whose token agrees with the text; for
// a prefix match only the token's own length is compared.
static const TokenSlot * Probe (const TokenTable & table, const wchar_t text[], bool prefix) {
    if (!table.m_slots.Count())
        return nullptr;
    uint32_t hash = StrHashI(text, table.m_hashLength);
    for (unsigned index = hash & table.m_slotMask;; index = (index + 1) & table.m_slotMask) {
        const TokenSlot & slot = table.m_slots[index];
        if (!slot.text)
            return nullptr;
        if (slot.hash == hash && !StrCmpI(slot.text, text, prefix ? slot.length : STR_UNBOUNDED))
            return &slot;
    }
}

bool TokenTableFind (const TokenTable & table, const wchar_t text[], int32_t * id) {
    const TokenSlot * slot = Probe(table, text, false);
    *id = slot ? slot->id : -1;
    return slot != nullptr;
}

bool TokenTableMatch (const TokenTable & table, const wchar_t ** cursor, int32_t * id) {
    const TokenSlot * slot = Probe(table, *cursor, true);
    if (!slot) {
        *id = -1;
        return false;
    }
    *id = slot->id;
    *cursor += slot->length;
    return true;
}
