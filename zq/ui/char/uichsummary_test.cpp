// The character summary and the slot list.
#include "zq/ui/char/uichsummary.h"

#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Tests the summary coding and the slot list against small hand-made characters. The helpers build
// a CharacterInfo with a good or a damaged summary, reduce a list to its names or slots, and pack
// bytes into the saved text form. The summary tests cover decoding, a round trip and change
// detection; the slot tests build a list in name order first and then apply the saved or the kind
// order to it.
CharacterInfo Character (const wchar_t name[], bool pvp = false, bool valid = true) {
    CharacterInfo c = {};
    // The structure is zeroed and one character less than the field is copied, so the name stays
    // terminated and CharSlotListBuild accepts it.
    wcsncpy(c.characterName, name, GC_CHARACTER_CHARS - 1);
    if (valid) {
        CharSummaryData d = {};
        d.chapter = 1;
        d.isPvp = pvp;
        c.summaryBytes = CharSummaryPack(d, c.summary, sizeof(c.summary));
    } else {
        // The damage is only in the summary: the character is still listed, but its kind key is
        // not valid.
        c.summaryBytes = 3;
        c.summary[0] = 0x7f; // no such version
    }
    return c;
}

// Empty slots appear as empty strings, so the expected lists show their number and place.
std::vector<std::wstring> Names (const TArray<CharSlotEntry> & list) {
    std::vector<std::wstring> names;
    for (const CharSlotEntry & e : list)
        names.push_back(e.info.characterName);
    return names;
}

std::vector<int> Slots (const TArray<CharSlotEntry> & list) {
    std::vector<int> slots;
    for (const CharSlotEntry & e : list)
        slots.push_back(e.index);
    return slots;
}

// The packed "SlotOrder" text of bytes.
std::wstring Saved (std::vector<uint8_t> bytes) {
    // Adds the ending zero byte, then pads to whole characters: 3, 1, 2 becomes 0x0103, 0x0002.
    // With an even number of bytes the last character is itself zero and part of the string.
    bytes.push_back(0);
    if (bytes.size() & 1)
        bytes.push_back(0);
    std::wstring text;
    for (size_t i = 0; i < bytes.size(); i += 2)
        text += (wchar_t)(bytes[i] | (bytes[i + 1] << 8));
    return text;
}

TEST(CharSummary, DecodesTheShortFormsAndRefusesDamage) {
    CharSummary s;
    // Set to a value other than the default so that the reset by the short form can be seen.
    s.mapId = 9;
    // The last four bytes are there only to make the length 8; they do not show in the appearance.
    const uint8_t eight[8] = { 0x21, 0x43, 0x65, 0x07, 1, 2, 3, 4 };
    ASSERT_TRUE(CharSummaryDecode(&s, 8, eight, nullptr));
    EXPECT_EQ(s.appearance, 0x07654321u);
    EXPECT_EQ(s.mapId, 0u);
    EXPECT_EQ(s.locationCode, CharSummary::CHAR_SUMMARY_LOCATION_CODE);
    const uint8_t zero = 0;
    EXPECT_TRUE(CharSummaryDecode(&s, 1, &zero, nullptr));
    EXPECT_EQ(s.appearance, 0u);
    // Undecodable data leaves chapter 1 and the initial location.
    s.chapter = 3;
    s.mapId = 4;
    const uint8_t bad[3] = { 0x7f, 0, 0 };
    EXPECT_FALSE(CharSummaryDecode(&s, 3, bad, nullptr));
    EXPECT_EQ(s.chapter, 1u);
    EXPECT_EQ(s.mapId, 0u);
    EXPECT_FALSE(CharSummaryIsValid(3, bad));
    // A count past the summary field is undecodable whatever follows.
    uint8_t big[CHAR_SUMMARY_BYTES_MAX + 1] = {};
    // The bytes are all zero, yet this is not the empty form, which must be exactly one byte long.
    EXPECT_FALSE(CharSummaryDecode(&s, sizeof(big), big, nullptr));
}

TEST(CharSummary, EncodesWhatItDecodes) {
    CharSummary s;
    s.appearance = 0x1234;
    s.chapter = 2;
    s.level = 20;
    s.mapId = 12;
    // One nonzero byte is enough for CharSummaryHasLocation further down.
    s.locationId[3] = 7;
    s.items.ArrayAdd({ 0x1000, 5, 1 });
    s.items.ArrayAdd({ 0x1001, 6, 2 });
    uint8_t bytes[CHAR_SUMMARY_BYTES_MAX];
    const unsigned n = CharSummaryEncode(s, bytes);
    ASSERT_GT(n, 0u);
    CharSummary back;
    // Starts as true so the check below proves that decoding clears it.
    bool outdated = true;
    ASSERT_TRUE(CharSummaryDecode(&back, n, bytes, &outdated));
    EXPECT_FALSE(outdated);
    EXPECT_EQ(back.appearance, 0x1234u);
    EXPECT_EQ(back.level, 20u);
    EXPECT_TRUE(CharSummaryHasLocation(back));
    uint32_t id, colour, value;
    ASSERT_TRUE(CharSummaryGetItem(back, 1, &id, &colour, &value));
    EXPECT_EQ(id, 0x1001u);
    // Two items were stored, so index 2 is the first one past the end. The id still holds 0x1001
    // from the call before, and the 0 shows that a miss overwrites it.
    EXPECT_FALSE(CharSummaryGetItem(back, 2, &id, &colour, &value));
    EXPECT_EQ(id, 0u);
}

TEST(CharSummary, UpdatesReportRealChangesOnly) {
    CharSummary s;
    const uint8_t location[16] = { 1 };
    const uint32_t ids[] = { 0x100 }, colours[] = { 2 }, values[] = { 3 };
    // Filled by position: PvP, with location, map 5, appearance 0x42, chapter 1, one item,
    // secondary profession 3, level 10.
    CharSummaryInput in = { 1, true, 5, 0x11, location, 0x42, 1, 1, ids, colours, values, 3, 10, 0 };
    EXPECT_TRUE(CharSummaryUpdate(&s, in));
    // A PvP character of chapter 1 is kept with chapter 0, and the same
    // input again is no change (no second upload).
    EXPECT_EQ(s.chapter, 0u);
    EXPECT_FALSE(CharSummaryUpdate(&s, in));
    EXPECT_EQ(s.mapId, 5u);
    in.level = 11;
    EXPECT_TRUE(CharSummaryUpdate(&s, in));
    // Without the location, a new map changes nothing.
    in.updateLocation = false;
    in.mapId = 6;
    EXPECT_FALSE(CharSummaryUpdate(&s, in));
    const uint32_t otherColours[] = { 9 };
    in.colours = otherColours;
    // The new colour forces a rewrite of the summary, but map 6 must not come along with it while
    // updateLocation is false.
    EXPECT_TRUE(CharSummaryUpdate(&s, in));
    EXPECT_EQ(s.mapId, 5u);
}

TEST(CharSlots, CapacityIsBounded) {
    EXPECT_EQ(CharSlotCapacity(0), 2u);
    EXPECT_EQ(CharSlotCapacity(10), 12u);
    // 252 extra slots reach the maximum exactly; the next line goes far beyond it, where a plain
    // sum would wrap.
    EXPECT_EQ(CharSlotCapacity(252), CHAR_SLOTS_MAX);
    EXPECT_EQ(CharSlotCapacity(0xffffffff), CHAR_SLOTS_MAX);
}

TEST(CharSlots, BuildsNameOrderWithEmptySlotsAndNoDeletedCharacters) {
    CharacterInfo chars[] = { Character(L"Zed"), Character(L"Amy"), Character(L"Gone"), Character(L"Bob") };
    chars[2].deletionMarker = 1;
    TArray<CharSlotEntry> list;
    // Returns 3, the characters listed, although the list has five entries with the two empty
    // slots.
    EXPECT_EQ(CharSlotListBuild(chars, 4, 5, &list), 3u);
    EXPECT_EQ(Names(list), (std::vector<std::wstring>{ L"Amy", L"Bob", L"Zed", L"", L"" }));
    // More characters than slots (an account that lost extra slots): every
    // character is still listed, with no empty slot.
    EXPECT_EQ(CharSlotListBuild(chars, 4, 2, &list), 3u);
    EXPECT_EQ(Names(list), (std::vector<std::wstring>{ L"Amy", L"Bob", L"Zed" }));
    // No characters: every slot is empty.
    EXPECT_EQ(CharSlotListBuild(chars, 0, 3, &list), 0u);
    EXPECT_EQ(Names(list), (std::vector<std::wstring>{ L"", L"", L"" }));
}

// One saved text and its expected result; bytes hold slot + 1, while slots hold the slot itself.
struct SavedCase {
    const char * what;
    std::vector<uint8_t> bytes;
    std::vector<int> slots; // per entry in name order
    bool valid;
};

TEST(CharSlots, TheSavedOrder) {
    // Each case runs on four entries, three names and one empty slot. For "past the list", 9 means
    // slot 8 and is refused, 1 gives slot 0 to Bob, and Amy then takes slot 1 as the lowest free
    // one. In the last case the fifth byte is never looked at, so its repeated 3 does no harm.
    const SavedCase cases[] = {
        { "empty", {}, { 0, 1, 2, 3 }, true },
        { "kept", { 3, 1, 2 }, { 2, 0, 1, 3 }, true },
        { "repeated", { 2, 2, 1 }, { 1, 2, 0, 3 }, false },
        { "past the list", { 9, 1 }, { 1, 0, 2, 3 }, false },
        { "longer than the list", { 1, 2, 3, 4, 3 }, { 0, 1, 2, 3 }, true },
    };
    CharacterInfo chars[] = { Character(L"Amy"), Character(L"Bob"), Character(L"Cat") };
    for (const SavedCase & c : cases) {
        SCOPED_TRACE(c.what);
        TArray<CharSlotEntry> list;
        CharSlotListBuild(chars, 3, 4, &list);
        const std::wstring saved = Saved(c.bytes);
        EXPECT_EQ(CharSlotListApplySaved(&list, saved.c_str()), c.valid);
        EXPECT_EQ(Slots(list), c.slots);
        // Written back, the order reads the same.
        wchar_t text[CHAR_SLOTS_MAX / 2 + 2];
        // Only the three named entries are written. The empty one gets its slot back on reading
        // because a single slot is left free.
        CharSlotListWriteSaved(list, text);
        TArray<CharSlotEntry> again;
        CharSlotListBuild(chars, 3, 4, &again);
        EXPECT_TRUE(CharSlotListApplySaved(&again, text));
        EXPECT_EQ(Slots(again), c.slots);
    }
}

TEST(CharSlots, TheSavedOrderOfTheLargestList) {
    std::vector<CharacterInfo> chars;
    // Numbers from 1000 to 1253 all have four digits, so name order is also the order of creation.
    for (unsigned i = 0; i < CHAR_SLOTS_MAX; ++i)
        chars.push_back(Character((L"C" + std::to_wstring(1000 + i)).c_str()));
    TArray<CharSlotEntry> list;
    ASSERT_EQ(CharSlotListBuild(chars.data(), (unsigned)chars.size(), CHAR_SLOTS_MAX, &list), CHAR_SLOTS_MAX);
    // Reversed: slot 253 first; every byte stays below 256.
    std::vector<uint8_t> bytes;
    // Runs from 254 down to 1, which are slots 253 to 0, so no byte is zero and ends the text
    // early.
    for (unsigned i = 0; i < CHAR_SLOTS_MAX; ++i)
        bytes.push_back((uint8_t)(CHAR_SLOTS_MAX - i));
    const std::wstring saved = Saved(bytes);
    ASSERT_TRUE(CharSlotListApplySaved(&list, saved.c_str()));
    EXPECT_EQ(list[0].index, (int)CHAR_SLOTS_MAX - 1);
    wchar_t text[CHAR_SLOTS_MAX / 2 + 2];
    CharSlotListWriteSaved(list, text);
    // Going through c_str() cuts the packed text at its first zero character. Its 254 bytes and
    // the ending fill 128 characters, the last of them zero, and that one would otherwise count in
    // the comparison.
    EXPECT_EQ(std::wstring(text), std::wstring(saved.c_str()));
}

TEST(CharSlots, TheKindOrderIsStrictBothWays) {
    // Two damaged, two PvP and one plain character; with capacity 7 two empty slots follow.
    CharacterInfo chars[] = { Character(L"Bad", false, false), Character(L"Pvp", true), Character(L"Amy"), Character(L"Ace", true), Character(L"Awful", false, false) };
    TArray<CharSlotEntry> list;
    CharSlotListBuild(chars, 5, 7, &list);
    CharSlotListSortByKind(&list);
    // Awful comes before Bad by name but after Amy, because a valid summary outranks the name.
    EXPECT_EQ(Names(list), (std::vector<std::wstring>{ L"Ace", L"Pvp", L"Amy", L"Awful", L"Bad", L"", L"" }));
    // Any starting order gives the same list.
    std::reverse(list.begin(), list.end());
    CharSlotListSortByKind(&list);
    EXPECT_EQ(Names(list), (std::vector<std::wstring>{ L"Ace", L"Pvp", L"Amy", L"Awful", L"Bad", L"", L"" }));
}

} // namespace
