// The decoded character summary, and the slot list of the character
// selection: which characters are listed, the empty slots, and the three
// orders with the saved slot order ("SlotOrder").
#pragma once

#include "base/rtl/array.h"
#include "zq/char/cli/charappear.h"
#include "zq/net/cli/gclogin.h"

#include <cstdint>

struct CharSummaryItem {
    uint32_t compositeId;
    uint32_t colour;
    uint32_t value;
};

struct CharSummary {
    uint32_t appearance = 0;
    uint32_t chapter = 1;
    uint8_t locationId[16] = {};
    TArray<CharSummaryItem> items{ 21 };
    uint32_t level = 0;
    uint32_t mapId = 0;
    uint32_t locationCode = CHAR_SUMMARY_LOCATION_CODE;
    uint32_t isPvp = 0;
    uint32_t secondaryProfession = 0;
    uint32_t extraFlag = 0;

    static constexpr uint32_t CHAR_SUMMARY_LOCATION_CODE = 0x6E657762;
};

// The maps: ids below this are maps; a map whose mission data carries
// CHAR_MAP_FLAG_NO_LOCATION keeps no location.
constexpr uint32_t CHAR_MAPS = 877;
constexpr uint32_t CHAR_MAP_FLAG_NO_LOCATION = 0x400;

void CharSummaryInit (CharSummary * summary);
// Decodes n bytes: 8 bytes are the appearance alone, a single zero byte
// an empty summary (both with the location reset); others go through
// CharSummaryUnpack. More than CHAR_SUMMARY_BYTES_MAX bytes, or bytes that
// do not decode, leave the initial values (the appearance 0) and return
// false, logged.
bool CharSummaryDecode (CharSummary * summary, unsigned n, const uint8_t bytes[], bool * outdated);
// Whether the bytes decode and are not outdated.
bool CharSummaryIsValid (unsigned n, const uint8_t bytes[]);
// Encodes into out (CHAR_SUMMARY_BYTES_MAX bytes); the byte count, 0 when
// it does not fit.
unsigned CharSummaryEncode (const CharSummary & summary, uint8_t out[CHAR_SUMMARY_BYTES_MAX]);

struct CharSummaryInput {
    uint32_t isPvp;
    bool updateLocation;
    uint32_t mapId;
    uint32_t locationCode;
    const uint8_t * locationId; // 16 bytes
    uint32_t appearance;
    uint32_t chapter;
    unsigned itemCount; // at most CHAR_SUMMARY_ITEMS_MAX
    const uint32_t * compositeIds;
    const uint32_t * colours;
    const uint32_t * values;
    uint32_t secondaryProfession;
    uint32_t level;
    uint32_t extraFlag;
};
// Updates the summary from the played character; false when nothing
// changed. A PvP character of chapter 1 is kept with chapter 0, and the
// comparison is made after that, so the same input twice changes once.
bool CharSummaryUpdate (CharSummary * summary, const CharSummaryInput & input);

bool CharSummaryGetItem (const CharSummary & summary, unsigned index, uint32_t * compositeId, uint32_t * colour, uint32_t * value);
unsigned CharSummaryGetProfession (const CharSummary & summary);
bool CharSummaryHasLocation (const CharSummary & summary);

// The slot list.

// The most slots: the saved order keeps slot + 1 in a byte.
constexpr unsigned CHAR_SLOTS_MAX = 254;
// The base slots every account has, beside feature 1's.
constexpr unsigned CHAR_SLOTS_BASE = 2;

struct CharSlotEntry {
    int32_t index; // -1 until an order gives one
    CharacterInfo info; // all zero for an empty slot
};

// The slots of an account with extra feature-1 slots: CHAR_SLOTS_BASE more,
// at most CHAR_SLOTS_MAX (a larger count is logged).
unsigned CharSlotCapacity (uint32_t extraSlots);

// The characters whose deletion marker is 0, in name order, then empty
// entries up to the capacity. Characters past the capacity are listed all
// the same (no empty entry then), up to CHAR_SLOTS_MAX (the rest logged).
// Returns the characters listed.
unsigned CharSlotListBuild (const CharacterInfo characters[], unsigned count, unsigned capacity, TArray<CharSlotEntry> * list);
// The same from the network client's characters.
unsigned CharSlotListBuildFromClient (unsigned capacity, TArray<CharSlotEntry> * list);

// The orders.
constexpr unsigned CHAR_ORDER_SAVED = 0;
constexpr unsigned CHAR_ORDER_NAME = 1;
constexpr unsigned CHAR_ORDER_KIND = 2;

// The kind order: named entries first, among them valid summaries first,
// then PvP characters first, then by name; a strict order both ways.
void CharSlotListSortByKind (TArray<CharSlotEntry> * list);

// The saved order (a list in name order): slots from the bytes of saved
// (the packed "SlotOrder" text, two bytes a character, low byte first,
// ending at a zero byte), the rest the lowest free slots in list order,
// then sorted by slot. True when saved was valid (every byte a slot of the
// list not given before).
bool CharSlotListApplySaved (TArray<CharSlotEntry> * list, const wchar_t saved[]);
// Writes the order of a list in name order with its slots given: slot + 1
// a byte for each entry up to the first without a name, a zero byte,
// packed into out (at least CHAR_SLOTS_MAX / 2 + 2 characters).
void CharSlotListWriteSaved (const TArray<CharSlotEntry> & list, wchar_t out[]);

// CharSlotListOrder orders a list in name order by the order, reading and
// (when it is invalid) writing "SlotOrder".
void CharSlotListOrder (TArray<CharSlotEntry> * list, unsigned order);
