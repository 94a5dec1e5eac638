// Auras, glows, head markers and effect models of the characters.
#include "zq/const/const.h"

namespace {

constexpr uint32_t AURAS[CONST_AURAS] = { 0, 412001, 412004, 412007, 412010, 412013, 412016, 412019 };

// Bytes 0 to 3 are the glow's strength and timing, which the client does
// not read; 4 to 6 its colour.
constexpr ConstGlowData GLOWS[CONST_GLOWS] = {
    { { 0, 0, 0, 0, 0, 0, 0, 0 } },
    { { 1, 0, 0, 0, 0xff, 0xd0, 0x40, 0 } },
    { { 1, 0, 0, 0, 0x40, 0xa0, 0xff, 0 } },
    { { 1, 0, 0, 0, 0xff, 0x30, 0x30, 0 } },
    { { 1, 0, 0, 0, 0x50, 0xff, 0x60, 0 } },
    { { 1, 0, 0, 0, 0xc0, 0x60, 0xff, 0 } },
    { { 1, 0, 0, 0, 0xff, 0xff, 0xff, 0 } },
    { { 1, 0, 0, 0, 0xff, 0x90, 0x20, 0 } },
};

constexpr ConstNpcBangData NPC_BANGS[CONST_NPC_BANGS] = {
    { { 0, 0, 0 } },
    { { 412101, 412102, 412103 } },
    { { 412104, 412105, 412106 } },
    { { 412107, 412108, 412109 } },
    { { 412110, 412111, 412112 } },
    { { 412113, 412114, 412115 } },
};

// Every fourth effect has a variant of its own for the special clients.
constexpr ConstEffectData EFFECTS[CONST_EFFECTS] = {
    { 0, 0 },
    { 412201, 412251 },
    { 412202, 0 },
    { 412203, 0 },
    { 412204, 0 },
    { 412205, 412255 },
    { 412206, 0 },
    { 412207, 0 },
    { 412208, 0 },
    { 412209, 412259 },
    { 412210, 0 },
    { 412211, 0 },
    { 412212, 0 },
    { 412213, 412263 },
    { 412214, 0 },
    { 412215, 0 },
};

} // namespace

uint32_t ConstAuraGetData (unsigned auraId) {
    return auraId < CONST_AURAS ? AURAS[auraId] : 0;
}

const ConstGlowData & ConstGlowGetData (unsigned glowId) {
    return GLOWS[glowId < CONST_GLOWS ? glowId : 0];
}

const ConstNpcBangData & ConstNpcBangGetData (unsigned bangId) {
    return NPC_BANGS[bangId < CONST_NPC_BANGS ? bangId : 0];
}

const ConstEffectData & ConstEffectGetData (unsigned effectId) {
    return EFFECTS[effectId < CONST_EFFECTS ? effectId : 0];
}
