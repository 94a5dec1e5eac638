/*
 * Checks by table the functions that turn the hands' item types, the status word and an item's
 * class flags into weapon kinds, sounds, replacement models and step materials. Each loop feeds a
 * row's inputs to one function and compares the result with the values expected in the same row.
 * The expectations are non-fatal, so a wrong row does not hide those behind it, and the loops
 * stream the row's inputs into the message to tell which one failed.
 */
#include "zq/agentview/avcharequip.h"

#include <gtest/gtest.h>

namespace {

constexpr uint8_t NONE = CHAR_ITEM_TYPE_NONE;

TEST(CharEquip, WeaponKindAndSoundByTheHands) {
    // The first four columns are the arguments, the last two the result: type 6 in the main hand
    // gives kind 6, but kind 3 once has598 is set.
    struct {
        uint8_t main;
        uint8_t off;
        bool has598;
        uint8_t ownSound;
        uint8_t kind;
        uint8_t sound;
    } const cases[] = {
        { NONE, NONE, false, 0, 0, 0 },
        { 2, NONE, false, 0, 2, 2 },
        { 5, NONE, false, 0, 4, 1 },
        { 6, NONE, false, 0, 6, 0 },
        { 6, NONE, true, 0, 3, 0 },
        { 15, NONE, false, 0, 3, 3 },
        { 22, NONE, false, 12, 7, 12 },
        { 26, NONE, false, 13, 8, 13 },
        { 27, NONE, false, 0, 2, 7 },
        { 28, NONE, false, 0, 5, 0 },
        { 42, NONE, false, 0, 5, 0 },
        { 32, NONE, false, 0, 9, 4 },
        { 35, NONE, false, 0, 10, 5 },
        { 36, NONE, false, 0, 11, 6 },
        { 99, NONE, false, 9, 0, 0 },
        // The shield makes kind 1, except with 22 and 36; the sound stays.
        { 2, 24, false, 0, 1, 2 },
        { NONE, 24, false, 0, 1, 0 },
        { 22, 24, false, 12, 7, 12 },
        { 36, 24, false, 0, 11, 6 },
        { 2, 25, false, 0, 2, 2 },
    };
    for (const auto & c : cases) {
        const CharWeapon w = CharWeaponForItems(c.main, c.off, c.has598, c.ownSound);
        // The casts make the stream print numbers; a uint8_t would be written as a character.
        EXPECT_EQ(w.kind, c.kind) << (unsigned)c.main << " " << (unsigned)c.off;
        EXPECT_EQ(w.sound, c.sound) << (unsigned)c.main << " " << (unsigned)c.off;
    }
}

TEST(CharEquip, WeaponVisualsByTheStatusBits) {
    using A = CharVisualAction;
    // h goes in from bit 16 and t from bit 24, so status(1, 1) is 0x01010000 and all other bits
    // stay 0.
    auto status = [] (unsigned h, unsigned t) { return h << 16 | t << 24; };
    struct {
        uint32_t status;
        uint8_t main;
        uint8_t off;
        CharWeaponVisual expected;
    } const cases[] = {
        // Empty hands: only h = 5 shows.
        { status(1, 0), NONE, NONE, { A::NONE, 0, 0, 0, 0 } },
        { status(5, 0), NONE, NONE, { A::REPLACE, 2, 14392, 9, 0 } },
        // Type 6 keeps its models.
        { status(1, 0), 6, NONE, { A::RESTORE, 0, 0, 0, 0 } },
        { status(1, 0), 2, NONE, { A::REPLACE, 11, 369360, 9, 0 } },
        { status(2, 0), 2, NONE, { A::REPLACE, 1, 369359, 10, 369356 } },
        // h = 3 only for main types 2 and 27; else nothing changes.
        { status(3, 0), 2, NONE, { A::REPLACE, 1, 14392, 9, 0 } },
        { status(3, 0), 27, NONE, { A::REPLACE, 1, 14392, 9, 0 } },
        { status(3, 0), 15, NONE, { A::NONE, 0, 0, 0, 0 } },
        { status(4, 0), 15, 24, { A::REPLACE, 9, 14392, 8, 158394 } },
        { status(9, 0), 15, NONE, { A::REPLACE, 0, 0, 9, 0 } },
        // t replaces the off hand.
        { status(0, 1), 15, NONE, { A::REPLACE, 0, 0, 8, 175885 } },
        { status(1, 1), 15, NONE, { A::REPLACE, 11, 369360, 8, 175885 } },
        { status(0, 2), 2, NONE, { A::REPLACE, 9, 0, 8, 230701 } },
        { status(0, 2), 15, NONE, { A::REPLACE, 0, 0, 9, 0 } },
    };
    for (const auto & c : cases) {
        const CharWeaponVisual v = CharWeaponVisualsFor(c.status, c.main, c.off);
        // std::hex sticks to the stream, so std::dec is needed before the item type is printed.
        EXPECT_EQ(v.action, c.expected.action) << std::hex << c.status << " " << std::dec << (unsigned)c.main;
        EXPECT_EQ(v.kind, c.expected.kind) << std::hex << c.status;
        EXPECT_EQ(v.mainFile, c.expected.mainFile) << std::hex << c.status;
        EXPECT_EQ(v.offKind, c.expected.offKind) << std::hex << c.status;
        EXPECT_EQ(v.offFile, c.expected.offFile) << std::hex << c.status;
    }
}

TEST(CharEquip, MainHandVisualsAndSlotMaterials) {
    EXPECT_EQ(CharMainHandVisual(2).kind, 9u);
    EXPECT_EQ(CharMainHandVisual(2).file, 153621u);
    EXPECT_EQ(CharMainHandVisual(32).kind, 7u);
    EXPECT_EQ(CharMainHandVisual(36).file, 265608u);
    // Kind 0 means that no link object replaces the main hand's model: ApplyMainHandVisual then
    // attaches nothing.
    EXPECT_EQ(CharMainHandVisual(6).kind, 0u);
    EXPECT_EQ(CharMainHandVisual(NONE).kind, 0u);
    // One flag goes in per row. The default material 8 is expected both for no flags at all and
    // for flags without a material, so a caller cannot tell the two apart.
    struct {
        uint16_t flags;
        uint32_t material;
    } const cases[] = {
        { 0, 8 },
        { 0x1, 0x1 },
        { 0x10, 0x20 },
        { 0x8, 0x40 },
        { 0x80, 0x80 },
        { 0x100, 0x100 },
        { 1u << 10, 0x4 },
        { 1u << 11, 0x2 },
        { 1u << 13, 0x10 },
        { 1u << 14, 0x200 },
        // Flags that give nothing still read as the default.
        { 0x8000, 8 },
        { 0x1000, 8 },
    };
    for (const auto & c : cases)
        EXPECT_EQ(CharSlotMaterial(c.flags), c.material) << std::hex << c.flags;
}

} // namespace
