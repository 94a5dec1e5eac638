// Token tables: keywords mapped to ids without regard to ASCII case.
#pragma once

#include "base/rtl/array.h"

#include <cstdint>

struct TokenRow {
    const wchar_t * text; // static text, not copied
    int32_t id;
};

struct TokenSlot {
    const wchar_t * text; // null for an empty slot
    int32_t id;
    uint32_t hash;
    uint32_t length;
};

struct TokenTable {
    // Only the first m_hashLength characters (the shortest token's length)
    // are hashed.
    uint32_t m_hashLength = 0;
    uint32_t m_slotMask = 0;
    TArray<TokenSlot> m_slots;
};

// Builds the table of count (at least 1) rows; no token may be empty.
void TokenTableInit (TokenTable * table, unsigned count, const TokenRow rows[]);
// Whether the whole text is a token; *id is its id, or -1.
bool TokenTableFind (const TokenTable & table, const wchar_t text[], int32_t * id);
// Whether the text at *cursor begins with a token; on success the cursor
// moves past it. Among several such tokens the first met in the probe
// order wins, not the longest. *id is the token's id, or -1.
bool TokenTableMatch (const TokenTable & table, const wchar_t ** cursor, int32_t * id);
