// The hands' weapon rules and the equipment slots' materials.
#include "zq/agentview/avcharequip.h"

namespace {

// Turns item types and status bits into weapon kinds, sounds, link models and slot materials by
// fixed tables and bit rules. It keeps no state: each function depends on its arguments alone, and
// a main-hand type that no rule or table names gives zeros.
struct TypeWeapon {
    uint8_t type;
    uint8_t kind;
    uint8_t sound;
};
// Types 6, 22 and 26 are decided apart.
constexpr TypeWeapon WEAPONS[] = {
    { 2, 2, 2 },
    { 5, 4, 1 },
    { 15, 3, 3 },
    { 27, 2, 7 },
    { 28, 5, 0 },
    { 42, 5, 0 },
    { 32, 9, 4 },
    { 35, 10, 5 },
    { 36, 11, 6 },
};
constexpr uint8_t KEEPS_KIND_A = 22;
constexpr uint8_t KEEPS_KIND_B = 36;

struct HandVisual {
    uint8_t kind;
    uint32_t mainFile;
    uint8_t offKind;
    uint32_t offFile;
};
// By h = 1..5.
constexpr HandVisual HAND_VISUALS[] = {
    { 11, 369360, 9, 0 },
    { 1, 369359, 10, 369356 },
    { 1, 14392, 9, 0 },
    { 9, 14392, 8, 158394 },
    { 2, 14392, 9, 0 },
};
constexpr unsigned H_NEEDS_MAIN_TYPE = 3;
constexpr unsigned H_ANY_HANDS = 5;

struct MainVisual {
    uint8_t type;
    uint8_t kind;
    uint32_t file;
};
constexpr MainVisual MAIN_VISUALS[] = {
    { 2, 9, 153621 },
    { 5, 8, 153624 },
    { 15, 8, 153627 },
    { 22, 9, 153630 },
    { 26, 9, 153633 },
    { 27, 9, 153636 },
    { 32, 7, 164529 },
    { 35, 8, 265607 },
    { 36, 9, 265608 },
};

} // namespace

CharWeapon CharWeaponForItems (uint8_t mainType, uint8_t offType, bool has598, uint8_t ownSound) {
    CharWeapon w = { 0, 0 };
    if (mainType == CHAR_ITEM_TYPE_KEEPS_MODEL)
        w = { (uint8_t)(has598 ? 3 : 6), 0 };
    else if (mainType == CHAR_ITEM_TYPE_OWN_SOUND_A)
        w = { 7, ownSound };
    else if (mainType == CHAR_ITEM_TYPE_OWN_SOUND_B)
        w = { 8, ownSound };
    else
        for (const TypeWeapon & t : WEAPONS)
            if (t.type == mainType)
                w = { t.kind, t.sound };
    // Replaces the kind but keeps the sound: main type 2 with a shield gives kind 1 and sound 2,
    // while type 36 stays at kind 11 and sound 6.
    if (offType == CHAR_ITEM_TYPE_SHIELD && mainType != KEEPS_KIND_A && mainType != KEEPS_KIND_B)
        w.kind = 1;
    return w;
}

CharWeaponVisual CharWeaponVisualsFor (uint32_t status, uint8_t mainType, uint8_t offType) {
    // Status 0x02010000 gives h = 1 and t = 2; the 0x7f leaves bit 31 out of t.
    const unsigned h = (status >> 16) & 0xff, t = (status >> 24) & 0x7f;
    const bool empty = mainType == CHAR_ITEM_TYPE_NONE && offType == CHAR_ITEM_TYPE_NONE;
    if (empty && h != H_ANY_HANDS)
        return { CharVisualAction::NONE, 0, 0, 0, 0 };
    if (mainType == CHAR_ITEM_TYPE_KEEPS_MODEL || (!h && !t))
        return { CharVisualAction::RESTORE, 0, 0, 0, 0 };
    if (h == H_NEEDS_MAIN_TYPE && mainType != 2 && mainType != 27)
        return { CharVisualAction::NONE, 0, 0, 0, 0 };
    // With h at 0 or above 5 only t counts: the kind and both files start at 0, which leaves the
    // hands' own items.
    HandVisual v = h >= 1 && h <= 5 ? HAND_VISUALS[h - 1] : HandVisual{ 0, 0, 9, 0 };
    if (t == 1) {
        v.offKind = 8;
        v.offFile = 175885;
    } else if (t == 2 && mainType == 2) {
        // For h = 1 this yields kind 9 over the table's 11, main file 369360 and off-hand file
        // 230701.
        v.kind = 9;
        v.offKind = 8;
        v.offFile = 230701;
    }
    return { CharVisualAction::REPLACE, v.kind, v.mainFile, v.offKind, v.offFile };
}

CharLinkChoice CharMainHandVisual (uint8_t mainType) {
    for (const MainVisual & m : MAIN_VISUALS)
        if (m.type == mainType)
            return { m.kind, m.file };
    return { 0, 0 };
}

uint32_t CharSlotMaterial (uint16_t f) {
    auto bit = [f] (unsigned n, uint32_t to) { return (f >> n & 1) ? to : 0u; };
    // Each flag used moves to its own material bit; the masks cut off higher flags that are
    // shifted along. Flags 4, 10 and 11 (0x0c10) give 0x20, 0x4 and 0x2, so 0x26. Other flags,
    // such as bit 1, add nothing, and no flag yields 8, which leaves that value free for none.
    const uint32_t m = ((uint32_t)f >> 4 << 5 & 0x3f) | (f & 1u) | ((uint32_t)f >> 3 << 6 & 0x7f) | (f & 0x80u) | bit(10, 0x4) | bit(11, 0x2) | (f & 0x100u) | bit(13, 0x10) | bit(14, 0x200);
    return m ? m : 8;
}
