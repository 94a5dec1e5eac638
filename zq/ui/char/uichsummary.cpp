// The character summary and the slot list.
#include "zq/ui/char/uichsummary.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/pref/pref.h"

#include <algorithm>
#include <cstring>

namespace {

// Turns character summaries between their byte form and a CharSummary, and builds and orders the
// slot list of the character selection. CharSlotListBuild must run first: it puts the characters
// in name order with the empty slots behind them, and the saved order depends on that layout
// because its k-th byte belongs to the k-th entry by name. CharSlotListOrder then leaves the list
// as it is, sorts it by kind, or gives slots from the preference text and sorts by slot. The kind
// order decodes summaries through CharSummaryDecode. Apart from that preference, state lives in
// the caller's objects.
constexpr unsigned PREF_STRING_SLOT_ORDER = 1;

void ResetLocation (CharSummary * s) {
    s->mapId = 0;
    s->locationCode = CharSummary::CHAR_SUMMARY_LOCATION_CODE;
    MemZero(s->locationId, sizeof(s->locationId));
}

// CharSlotListBuild refuses characters without a name, so in its lists an entry without a name is
// an empty slot.
bool HasName (const CharSlotEntry & e) {
    return e.info.characterName[0] != 0;
}

int CompareNames (const CharSlotEntry & a, const CharSlotEntry & b) {
    return StrCmp(a.info.characterName, b.info.characterName, GC_CHARACTER_CHARS);
}

// Sort key of the kind order. An unnamed entry has all three false, and pvp is set only together
// with valid, so characters with undecodable or outdated summaries are told apart by name alone.
struct KindKey {
    bool named;
    bool valid;
    bool pvp;
};

KindKey KeyOf (const CharSlotEntry & e) {
    KindKey key = { HasName(e), false, false };
    if (key.named) {
        CharSummary summary;
        bool outdated = false;
        key.valid = CharSummaryDecode(&summary, e.info.summaryBytes, e.info.summary, &outdated) && !outdated;
        key.pvp = key.valid && summary.isPvp;
    }
    return key;
}

} // namespace

void CharSummaryInit (CharSummary * s) {
    s->appearance = 0;
    s->chapter = 1;
    ResetLocation(s);
    s->items.ArraySetCount(0);
    s->level = 0;
    s->isPvp = 0;
    s->secondaryProfession = 0;
    s->extraFlag = 0;
}

// Order matters here: a length of 8 is taken as the bare appearance before anything is unpacked,
// whatever the bytes hold. Outdated data still decodes and returns true; only the flag tells the
// caller, who may pass null for it.
bool CharSummaryDecode (CharSummary * s, unsigned n, const uint8_t bytes[], bool * outdated) {
    ASSERT(s);
    if (outdated)
        *outdated = false;
    if (n == 8) {
        // Only the first four bytes are used, copied in memory order: 21 43 65 07 reads as
        // 0x07654321 on a little-endian machine.
        MemCopy(&s->appearance, bytes, 4);
        ResetLocation(s);
        return true;
    }
    if (n == 1 && bytes[0] == 0) {
        s->appearance = 0;
        ResetLocation(s);
        return true;
    }
    CharSummaryData data;
    bool old = false;
    // The length is tested first, so CharSummaryUnpack never gets more than CHAR_SUMMARY_BYTES_MAX
    // bytes.
    if (n > CHAR_SUMMARY_BYTES_MAX || !CharSummaryUnpack(&data, n, bytes, &old)) {
        if (n > CHAR_SUMMARY_BYTES_MAX)
            LogMsg(1, "Character summary of %u bytes is undecodable", n);
        s->appearance = 0;
        s->chapter = 1;
        s->level = 0;
        s->secondaryProfession = 0;
        ResetLocation(s);
        return false;
    }
    if (outdated)
        *outdated = old;
    s->appearance = data.appearance;
    s->chapter = data.chapter;
    MemCopy(s->locationId, data.locationId, sizeof(s->locationId));
    s->level = data.level;
    s->mapId = data.mapId;
    s->locationCode = data.locationCode;
    s->isPvp = data.isPvp;
    s->secondaryProfession = data.secondaryProfession;
    s->extraFlag = data.extraFlag;
    // The count is set before the loop because the items are written by index.
    s->items.ArraySetCount(data.itemCount);
    for (unsigned i = 0; i < data.itemCount; ++i)
        s->items[i] = { data.itemIds[i], data.itemColors[i], data.itemValues[i] };
    return true;
}

bool CharSummaryIsValid (unsigned n, const uint8_t bytes[]) {
    CharSummary s;
    bool outdated = false;
    return CharSummaryDecode(&s, n, bytes, &outdated) && !outdated;
}

unsigned CharSummaryEncode (const CharSummary & s, uint8_t out[CHAR_SUMMARY_BYTES_MAX]) {
    CharSummaryData data = {};
    data.appearance = s.appearance;
    data.chapter = s.chapter;
    MemCopy(data.locationId, s.locationId, sizeof(data.locationId));
    // Items past CHAR_SUMMARY_ITEMS_MAX are dropped without a message, which keeps the loop inside
    // the arrays of CharSummaryData.
    data.itemCount = s.items.Count() < CHAR_SUMMARY_ITEMS_MAX ? s.items.Count() : CHAR_SUMMARY_ITEMS_MAX;
    for (unsigned i = 0; i < data.itemCount; ++i) {
        data.itemIds[i] = s.items[i].compositeId;
        data.itemColors[i] = s.items[i].colour;
        data.itemValues[i] = s.items[i].value;
    }
    data.level = s.level;
    data.mapId = s.mapId;
    data.locationCode = s.locationCode;
    data.isPvp = s.isPvp;
    data.secondaryProfession = s.secondaryProfession;
    data.extraFlag = s.extraFlag;
    return CharSummaryPack(data, out, CHAR_SUMMARY_BYTES_MAX);
}

// Compares first and writes only after a difference is found, so a false return leaves the summary
// untouched.
bool CharSummaryUpdate (CharSummary * s, const CharSummaryInput & in) {
    ASSERT(in.itemCount <= CHAR_SUMMARY_ITEMS_MAX);
    // Normalised before the comparison: a PvP character of chapter 1 is stored as 0, and comparing
    // the raw 1 with that 0 would report a change on each call. A PvP character of chapter 2 keeps
    // 2.
    const uint32_t chapter = in.isPvp && in.chapter == 1 ? 0 : in.chapter;
    bool same = s->isPvp == in.isPvp && s->appearance == in.appearance && s->level == in.level && s->chapter == chapter && s->secondaryProfession == in.secondaryProfession;
    if (same && in.updateLocation)
        same = !std::memcmp(s->locationId, in.locationId, 16) && s->mapId == in.mapId && s->locationCode == in.locationCode;
    if (same)
        same = s->items.Count() == in.itemCount;
    // The counts are known to be equal once the loop runs, so one index fits both sides.
    for (unsigned i = 0; same && i < in.itemCount; ++i)
        same = s->items[i].compositeId == in.compositeIds[i] && s->items[i].colour == in.colours[i] && s->items[i].value == in.values[i];
    if (same)
        return false;
    // The id is checked before the lookup, so mission data is asked only for ids below CHAR_MAPS.
    // On a map with the flag the summary keeps the location it had.
    if (in.updateLocation && (in.mapId >= CHAR_MAPS || !(ConstMissionGetClientData(in.mapId).missionFlags & CHAR_MAP_FLAG_NO_LOCATION))) {
        MemCopy(s->locationId, in.locationId, 16);
        s->mapId = in.mapId;
        s->locationCode = in.locationCode;
    }
    s->appearance = in.appearance;
    s->level = in.level;
    s->secondaryProfession = in.secondaryProfession;
    s->chapter = chapter;
    s->isPvp = in.isPvp;
    s->extraFlag = in.extraFlag;
    s->items.ArraySetCount(in.itemCount);
    for (unsigned i = 0; i < in.itemCount; ++i)
        s->items[i] = { in.compositeIds[i], in.colours[i], in.values[i] };
    return true;
}

// Past the last item the outputs are set to 0 instead of being left alone. Only value may be null.
bool CharSummaryGetItem (const CharSummary & s, unsigned index, uint32_t * compositeId, uint32_t * colour, uint32_t * value) {
    ASSERT(compositeId && colour);
    const bool found = index < s.items.Count();
    *compositeId = found ? s.items[index].compositeId : 0;
    *colour = found ? s.items[index].colour : 0;
    if (value)
        *value = found ? s.items[index].value : 0;
    return found;
}

// The primary profession is packed inside the appearance; only the secondary one has a field of
// its own.
unsigned CharSummaryGetProfession (const CharSummary & s) {
    return CharCliAppearanceUnpack(CHAR_APPEARANCE_PROFESSION, s.appearance);
}

// Only the 16 id bytes count; mapId and locationCode are not looked at.
bool CharSummaryHasLocation (const CharSummary & s) {
    for (uint8_t b : s.locationId) {
        if (b)
            return true;
    }
    return false;
}

unsigned CharSlotCapacity (uint32_t extraSlots) {
    // Compared by subtraction because the sum could wrap: 2 + 0xffffffff is 1 in 32 bits. The
    // limit is 252, which gives exactly 254 slots without a message.
    if (extraSlots > CHAR_SLOTS_MAX - CHAR_SLOTS_BASE) {
        LogMsg(1, "Account of %u extra slots: %u slots shown", extraSlots, CHAR_SLOTS_MAX);
        return CHAR_SLOTS_MAX;
    }
    return CHAR_SLOTS_BASE + extraSlots;
}

unsigned CharSlotListBuild (const CharacterInfo characters[], unsigned count, unsigned capacity, TArray<CharSlotEntry> * list) {
    ASSERT(list);
    ASSERT(capacity <= CHAR_SLOTS_MAX);
    list->ArraySetCount(0);
    for (unsigned i = 0; i < count; ++i) {
        const CharacterInfo & c = characters[i];
        if (c.deletionMarker || !c.characterName[0])
            continue;
        // A name that fills its field without a terminator is refused.
        if (StrLen(c.characterName) >= GC_CHARACTER_CHARS && c.characterName[GC_CHARACTER_CHARS - 1]) {
            LogMsg(1, "Character without a terminated name refused");
            continue;
        }
        // Every character is listed, also past the slots the account has
        // now; the saved order keeps slot + 1 in a byte, so the list ends
        // at CHAR_SLOTS_MAX.
        if (list->Count() >= CHAR_SLOTS_MAX) {
            LogMsg(1, "More than %u characters: the rest are not listed", CHAR_SLOTS_MAX);
            break;
        }
        list->ArrayAdd({ -1, c });
    }
    // Counted and sorted before the empty entries are added. An empty name compares lower than any
    // other, so sorting later would bring the empty slots to the front.
    const unsigned listed = list->Count();
    std::sort(list->begin(), list->end(), [] (const CharSlotEntry & a, const CharSlotEntry & b) { return CompareNames(a, b) < 0; });
    CharSlotEntry empty = {};
    empty.index = -1;
    // Three characters with capacity 5 get two empty entries; with capacity 2 they get none and
    // the list stays at three.
    while (list->Count() < capacity)
        list->ArrayAdd(empty);
    return listed;
}

unsigned CharSlotListBuildFromClient (unsigned capacity, TArray<CharSlotEntry> * list) {
    TArray<CharacterInfo> characters{ 16 };
    CharacterInfo info;
    // Indices are asked from 0 upwards until the first refusal.
    for (unsigned n = 0; GcGetCharacter(n, &info); ++n)
        characters.ArrayAdd(info);
    return CharSlotListBuild(characters.Ptr(), characters.Count(), capacity, list);
}

void CharSlotListSortByKind (TArray<CharSlotEntry> * list) {
    struct Keyed {
        KindKey key;
        CharSlotEntry entry;
    };
    // Each key is computed once here, since KeyOf decodes a whole summary and the sort compares an
    // entry many times.
    TArray<Keyed> keyed{ 16 };
    for (const CharSlotEntry & e : *list)
        keyed.ArrayAdd({ KeyOf(e), e });
    std::stable_sort(keyed.begin(), keyed.end(), [] (const Keyed & a, const Keyed & b) {
        if (a.key.named != b.key.named)
            return a.key.named;
        // Two empty entries must compare as equal; true in both directions would break the strict
        // order std::stable_sort requires.
        if (!a.key.named)
            return false;
        if (a.key.valid != b.key.valid)
            return a.key.valid;
        if (a.key.pvp != b.key.pvp)
            return a.key.pvp;
        return CompareNames(a.entry, b.entry) < 0;
    });
    for (unsigned i = 0; i < keyed.Count(); ++i)
        (*list)[i] = keyed[i].entry;
}

// Works in two passes: the saved bytes give slots to the first entries, then entries still at -1
// take the lowest free slots. Each entry ends with its own slot below the count, even when the
// text is damaged or null. The list itself is not reordered.
bool CharSlotListApplySaved (TArray<CharSlotEntry> * list, const wchar_t saved[]) {
    ASSERT(list);
    const unsigned count = list->Count();
    ASSERT(count <= CHAR_SLOTS_MAX);
    bool given[CHAR_SLOTS_MAX] = {};
    bool valid = true;
    unsigned length = 0;
    // Even k is the low byte and odd k the high byte: the characters 0x0103, 0x0002 read as 3, 1,
    // 2.
    const auto byteAt = [saved] (unsigned k) -> unsigned {
        const wchar_t ch = saved[k / 2];
        return (k & 1) ? (ch >> 8) & 0xff : ch & 0xff;
    };
    if (saved) {
        // Bytes up to the first zero byte; the text itself ends at a zero
        // character, so a reader never passes its end.
        while (length < 2 * (PREF_STRING_CHARS - 1) && saved[length / 2] && byteAt(length))
            ++length;
    }
    for (CharSlotEntry & e : *list)
        e.index = -1;
    // Bytes beyond the list are ignored and do not make the order invalid. A text shorter than the
    // list is valid too.
    for (unsigned k = 0; k < length && k < count; ++k) {
        // The scan stopped at the first zero byte, so the subtraction cannot wrap. With four
        // entries, bytes 2, 2, 1 give slot 1, a refused repeat and slot 0; the second entry later
        // gets slot 2 and the fourth slot 3.
        const unsigned s = byteAt(k) - 1;
        if (s < count && !given[s]) {
            (*list)[k].index = (int32_t)s;
            given[s] = true;
        } else
            valid = false;
    }
    unsigned next = 0;
    for (CharSlotEntry & e : *list) {
        if (e.index != -1)
            continue;
        // next only moves forward, since slots behind it are already taken. There are as many
        // slots as entries, so a free one is left for each entry without a slot.
        while (next < count && given[next])
            ++next;
        ASSERT(next < count);
        e.index = (int32_t)next;
        given[next] = true;
    }
    return valid;
}

// Call it before the list is sorted by slot, as a byte's place stands for the entry's place by
// name.
void CharSlotListWriteSaved (const TArray<CharSlotEntry> & list, wchar_t out[]) {
    uint8_t bytes[CHAR_SLOTS_MAX + 4] = {};
    unsigned count = 0;
    for (const CharSlotEntry & e : list) {
        if (!HasName(e) || count >= CHAR_SLOTS_MAX)
            break;
        ASSERT(e.index >= 0 && e.index < (int32_t)CHAR_SLOTS_MAX);
        // Stored as slot + 1 because a zero byte ends the text; slot 253 becomes 254 and still
        // fits.
        bytes[count++] = (uint8_t)(e.index + 1);
    }
    // A zeroed buffer of count + (count & 1) + 2 bytes: the text always
    // ends in a zero character.
    const unsigned chars = (count + (count & 1) + 2) / 2;
    for (unsigned i = 0; i < chars; ++i)
        out[i] = (wchar_t)(bytes[2 * i] | (bytes[2 * i + 1] << 8));
}

// Any order other than name and kind is treated as the saved order.
void CharSlotListOrder (TArray<CharSlotEntry> * list, unsigned order) {
    switch (order) {
        case CHAR_ORDER_NAME:
            break;
        case CHAR_ORDER_KIND:
            CharSlotListSortByKind(list);
            break;
        default: {
            // A damaged text is replaced by the repaired order. This happens before the sort
            // below, while positions still follow the names.
            if (!CharSlotListApplySaved(list, PrefGetString(PREF_STRING_SLOT_ORDER))) {
                wchar_t text[CHAR_SLOTS_MAX / 2 + 2];
                CharSlotListWriteSaved(*list, text);
                PrefSetString(PREF_STRING_SLOT_ORDER, text);
            }
            std::stable_sort(list->begin(), list->end(), [] (const CharSlotEntry & a, const CharSlotEntry & b) { return a.index < b.index; });
            break;
        }
    }
}
