// What a character's hands hold decides its weapon kind (the animations'
// weapon letters) and its weapon sound; the status word's weapon-visual
// bits replace the hands' models with link objects. These are the rules
// over item types; the record applies them (avcharview.h).
//
// Game thread only.
#pragma once

#include <cstdint>

constexpr uint8_t CHAR_ITEM_TYPE_NONE = 46;
// An off-hand item of this type makes the weapon kind 1, unless the main
// hand holds a type that keeps its own kind.
constexpr uint8_t CHAR_ITEM_TYPE_SHIELD = 24;
// Main-hand types whose weapon sound is the item's own.
constexpr uint8_t CHAR_ITEM_TYPE_OWN_SOUND_A = 22;
constexpr uint8_t CHAR_ITEM_TYPE_OWN_SOUND_B = 26;
// The main-hand type that keeps its models under the weapon visuals.
constexpr uint8_t CHAR_ITEM_TYPE_KEEPS_MODEL = 6;

// The status word's weapon-visual bits: h in bits 16..23, t in 24..30; and
// the main-hand visual bit.
constexpr uint32_t CHAR_STATUS_WEAPON_VISUALS = 0x7fff0000;
constexpr uint32_t CHAR_STATUS_MAIN_HAND_VISUAL = 0x8000;

// What a hand holds, as the item client describes the item.
struct CharHand {
    uint16_t item; // 0 none
    uint8_t type; // CHAR_ITEM_TYPE_NONE for none
    bool has598; // the item has modifier 598
    uint8_t ownSound; // the sound class of its modifier 587
};
constexpr CharHand CHAR_HAND_EMPTY = { 0, CHAR_ITEM_TYPE_NONE, false, 0 };

struct CharWeapon {
    uint8_t kind; // 0..11
    uint8_t sound;
};
// The main-hand item type's weapon kind and sound: has598 is whether the
// main item has modifier 598, ownSound the sound class of its modifier
// 587 (for types 22 and 26).
CharWeapon CharWeaponForItems (uint8_t mainType, uint8_t offType, bool has598, uint8_t ownSound);

enum class CharVisualAction : uint8_t {
    NONE, // the replacements are removed and nothing else changes
    RESTORE, // the hands' items go back into their composite slots
    REPLACE, // the models below stand in for the hands
};
struct CharWeaponVisual {
    CharVisualAction action;
    uint8_t kind; // the weapon kind that replaces the hands' one; 0 none
    uint32_t mainFile; // link kind 9 in the main hand; 0 the main item
    uint8_t offKind; // the off hand's link kind
    uint32_t offFile; // 0 the off-hand item
};
// The weapon visuals for a status word holding weapon-visual bits, with
// the hands' item types (CHAR_ITEM_TYPE_NONE for an empty hand).
CharWeaponVisual CharWeaponVisualsFor (uint32_t status, uint8_t mainType, uint8_t offType);

struct CharLinkChoice {
    uint8_t kind; // 0: nothing is attached
    uint32_t file;
};
// The main hand's replacement under the main-hand visual bit.
CharLinkChoice CharMainHandVisual (uint8_t mainType);

// An equipment slot's material for the sounds, from the slot's 16 item
// class flags; 8 when none applies.
uint32_t CharSlotMaterial (uint16_t flags);
