// The start menu's entries and the placement of its popup and icons.
#include "zq/ui/game/gmstartmenu.h"
#include "zq/ui/game/gmview.h"

#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "zq/char/cli/charscore.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/party/cli/partycli.h"
#include "zq/pref/pref.h"

#include <cmath>

namespace {

// Keeps the start menu's entries in one table and answers from it whether an entry is shown,
// enabled and available, which label, icon and key it has, and what running it does. An entry's
// flags are bits that Holds checks against the present mission state on each call. A key goes from
// GmViewRunStartMenuKey through the entries bound to it to the first available one, which
// GmViewRunStartMenuEntry broadcasts, hands to a view function or opens as a dialog. The popup and
// anchor functions are plain arithmetic, and the icon functions use window preferences.
constexpr uint32_t SHOWN_FLAG04 = 0x1;
constexpr uint32_t SHOWN_FLAG04_OR_GM = 0x2;
constexpr uint32_t ENABLED_NOT_TYPE4 = 0x4;
constexpr uint32_t ENABLED_NOT_CHAPTER5_GAME = 0x8;
constexpr uint32_t SHOWN_GAME_MAP = 0x10;
constexpr uint32_t ENABLED_NOT_OBSERVING = 0x40;
constexpr uint32_t SHOWN_NOT_OBSERVING = 0x80;
constexpr uint32_t SHOWN_OBSERVING = 0x100;
constexpr uint32_t SHOWN_OUTPOST = 0x200;
constexpr uint32_t ENABLED_OUTPOST = 0x400;
constexpr uint32_t ENABLED_GAME_MAP_FLAG = 0x800;
constexpr uint32_t ENABLED_NOT_FLAG80000 = 0x1000;
constexpr uint32_t ENABLED_SCORE = 0x2000;
// Splits the flags in two: bits in the mask decide whether an entry is shown, the rest whether it
// is enabled. A new shown bit left out here would act as an enabling one.
constexpr uint32_t SHOWN_MASK = SHOWN_FLAG04 | SHOWN_FLAG04_OR_GM | SHOWN_GAME_MAP | SHOWN_NOT_OBSERVING | SHOWN_OBSERVING | SHOWN_OUTPOST;
// Row numbers in ENTRIES; moving a row means changing these and DISPLAY_ORDER.
constexpr unsigned ENTRY_WORLD_MAP = 8;
constexpr unsigned ENTRY_CONFIRM = 11;
constexpr unsigned ENTRY_PARTY = 13;
constexpr unsigned ENTRY_PARTY_SEARCH = 14;
constexpr unsigned ENTRY_DECK_BUILDER = 2;

struct Entry {
    uint32_t commandKey;
    uint32_t flags;
    uint32_t label;
    unsigned icon;
    unsigned windowPref;
    uint32_t message; // an interface message it broadcasts, 0 none
};
// Flags of 0 put no condition on an entry. 0x480 is 0x80 plus 0x400: shown when not observing,
// enabled when the map kind is 0.
constexpr Entry ENTRIES[START_MENU_ITEMS] = {
    { 184, 0x48, 843, 2, 35, 0 },
    { 138, 0x48, 844, 0, 36, 0 },
    { 143, 0x40, 35893, 3, 37, 0 },
    { 135, 0, 846, 9, 38, 0x1000016c },
    { 185, 0, 847, 8, 39, 0 },
    { 186, 0, 848, 7, 40, 0 },
    { 228, 0, 69098, 17, 41, 0 },
    { 139, 0x48, 849, 1, 42, 0 },
    { 140, 0, 850, 6, 43, 0 },
    { 182, 0x4, 851, 12, 44, 0 },
    { 194, 0x480, 852, 14, 45, 0 },
    { 194, 0x100, 853, 15, 45, 0 },
    { 141, 0, 854, 11, 46, 0x1000016d },
    { 191, 0x10, 855, 13, 47, 0 },
    { 191, 0x1200, 47732, 13, 47, 0 },
    { 142, 0x40, 856, 5, 49, 0 },
    { 189, 0x2000, 1151, 10, 50, 0 },
};

// The value 17 matches none of the rows above, which run from 0 to 16, so users of the list must
// treat it apart.
constexpr unsigned DISPLAY_ORDER[START_MENU_DISPLAY] = { 3, 12, 6, 17, 16, 13, 14, 5, 4, 17, 10, 11, 9, 8, 17, 15, 2, 0, 7, 1 };

bool Known (unsigned entry) {
    if (entry < START_MENU_ITEMS)
        return true;
    LogMsg(1, L"Start menu: entry %u is past the table", entry);
    return false;
}

// Whether each condition of the flags holds.
bool Holds (uint32_t flags) {
    const unsigned mapKind = MissionCliGetMap();
    const bool observing = MissionCliIsObserver();
    const bool flag40000 = (MissionCliGetMissionFlags() & 0x40000) != 0;
    struct Condition {
        uint32_t bit;
        bool holds;
    };
    const Condition conditions[] = {
        { SHOWN_FLAG04, MissionCliIsFlag04Set() },
        { SHOWN_FLAG04_OR_GM, MissionCliIsFlag04Set() || MissionCliIsGameMaster() },
        { ENABLED_NOT_TYPE4, MissionCliGetMissionType() != 4 },
        { ENABLED_NOT_CHAPTER5_GAME, !(mapKind == 1 && MissionCliIsChapter5Mission()) },
        { SHOWN_GAME_MAP, mapKind == 1 },
        { ENABLED_NOT_OBSERVING, !observing },
        { SHOWN_NOT_OBSERVING, !observing },
        { SHOWN_OBSERVING, observing },
        { SHOWN_OUTPOST, mapKind == 0 },
        { ENABLED_OUTPOST, mapKind == 0 },
        { ENABLED_GAME_MAP_FLAG, mapKind == 1 && flag40000 },
        { ENABLED_NOT_FLAG80000, (MissionCliGetMissionFlags() & 0x80000) == 0 },
        { ENABLED_SCORE, (mapKind == 1 && flag40000) || CharCliScoreGet(nullptr) },
    };
    // A bit that is not set in flags is not tested, so flags of 0 hold in any state.
    for (const Condition & c : conditions)
        if ((flags & c.bit) && !c.holds)
            return false;
    return true;
}

} // namespace

uint32_t GmStartMenuGetLabel (unsigned entry) {
    if (!Known(entry))
        return 0;
    if (entry == ENTRY_DECK_BUILDER && MissionCliIsChapter5Mission())
        return 78943;
    return ENTRIES[entry].label;
}

bool GmStartMenuIsShown (unsigned entry) {
    return Known(entry) && Holds(ENTRIES[entry].flags & SHOWN_MASK);
}

bool GmStartMenuIsEnabled (unsigned entry) {
    return Known(entry) && Holds(ENTRIES[entry].flags & ~SHOWN_MASK);
}

bool GmStartMenuIsAvailable (unsigned entry) {
    if (!GmStartMenuIsShown(entry) || !GmStartMenuIsEnabled(entry))
        return false;
    // Party search needs a party id as well, which the flags cannot express.
    return entry != ENTRY_PARTY_SEARCH || PartyCliGetPlayerPartyId() != 0;
}

unsigned GmStartMenuGetIcon (unsigned entry) {
    return Known(entry) ? ENTRIES[entry].icon : 0;
}

unsigned GmStartMenuGetWindowPref (unsigned entry) {
    return Known(entry) ? ENTRIES[entry].windowPref : 0;
}

void GmStartMenuGetKey (unsigned entry, uint32_t * commandKey, uint32_t * osKey) {
    *commandKey = 0;
    *osKey = START_MENU_NO_OS_KEY;
    // Both outputs are set by now, so a caller gets defined values for an unknown entry.
    if (!Known(entry))
        return;
    *commandKey = ENTRIES[entry].commandKey;
    unsigned index = 0;
    uint32_t key = 0;
    if (FrameFindOsKey(*commandKey, &index, &key) && key < START_MENU_NO_OS_KEY)
        *osKey = key;
}

// *n is the number of matches to skip and goes up on a hit, so repeated calls walk the entries of
// a key: for 194, n 0 gives row 10, n 1 row 11, n 2 START_MENU_NONE. A miss leaves *n as it was.
unsigned GmStartMenuFindByKey (uint32_t commandKey, unsigned * n) {
    unsigned seen = 0;
    for (unsigned entry = 0; entry < START_MENU_ITEMS; ++entry) {
        if (ENTRIES[entry].commandKey != commandKey)
            continue;
        if (seen++ == *n) {
            ++*n;
            return entry;
        }
    }
    return START_MENU_NONE;
}

// Returns true if the key belongs to any entry, even when none could run. While observing, key 194
// passes over row 10 and runs row 11.
bool GmViewRunStartMenuKey (FrameId view, uint32_t commandKey) {
    unsigned n = 0;
    bool bound = false;
    for (unsigned entry; (entry = GmStartMenuFindByKey(commandKey, &n)) != START_MENU_NONE;) {
        bound = true;
        if (GmStartMenuIsAvailable(entry)) {
            GmViewRunStartMenuEntry(view, entry);
            break;
        }
    }
    return bound;
}

void GmViewRunStartMenuEntry (FrameId view, unsigned entry) {
    if (!Known(entry) || !GmStartMenuIsAvailable(entry))
        return;
    if (ENTRIES[entry].message) {
        FrameBroadcast(ENTRIES[entry].message, nullptr, nullptr);
        return;
    }
    if (entry == ENTRY_WORLD_MAP) {
        GmViewToggleWorldMap(view);
        return;
    }
    if (entry == ENTRY_PARTY) {
        // Shows the control if its hide byte is set and hides it otherwise, which makes a toggle.
        GmViewSetShown(view, CONTROL_PARTY_MAIN, GmViewGetHideByte(CONTROL_PARTY_MAIN) != 0, SHOW_TYPE_CONTROL);
        return;
    }
    if (entry == ENTRY_CONFIRM) {
        GmViewConfirmLeaveObserving(view);
        return;
    }
    // The remaining entries toggle the first dialog row that names them; with no such row nothing
    // happens.
    for (unsigned row = 0; row < GM_DIALOGS; ++row)
        if (GmViewGetDialogRow(row).startMenuIndex == entry) {
            GmViewToggleDialog(view, row, nullptr);
            return;
        }
}

const unsigned * GmStartMenuDisplayOrder () {
    return DISPLAY_ORDER;
}

StartMenuPopupPlace GmStartMenuPlacePopup (const MathRect & button, const MathVec2 & parent, const MathVec2 & popup) {
    const float width = button.x1 - button.x0;
    const float height = button.y1 - button.y0;
    StartMenuPopupPlace place;
    // The popup overlaps the button by 15. In a parent 800 high with a popup 300 high, a button at
    // 0 to 40 gives 0 + 40 - 15 = 25, and one at 760 to 800 gives 760 + 15 - 300 = 475.
    place.y0 = (button.y0 + height / 2.0f < parent.y / 2.0f) ? button.y0 + height - 15.0f : button.y0 + 15.0f - popup.y;
    place.x0 = (button.x0 + width / 2.0f < parent.x / 2.0f) ? button.x0 : button.x1 - popup.x;
    place.mirrorX = place.x0 + popup.x / 2.0f > parent.x / 2.0f;
    place.mirrorY = place.y0 + popup.y / 2.0f > parent.y / 2.0f;
    return place;
}

uint32_t GmStartMenuAnchor (const MathVec2 & drop, const MathVec2 & size, const MathVec2 & parent) {
    auto nearest = [] (float low, float high, float centre, uint32_t lowFlag, uint32_t highFlag) {
        const float a = std::fabs(low);
        const float b = std::fabs(high);
        const float edge = std::fmin(a, b);
        // No flag when the middle is closer than either edge. A 50 wide icon dropped at x 470 in a
        // parent of 1000 is 470 and 480 from the edges and 5 from the centre; at x 20 the low edge
        // wins.
        if (std::fabs(centre) < edge)
            return 0u;
        return a <= b ? lowFlag : highFlag;
    };
    return nearest(drop.x, drop.x + size.x - parent.x, drop.x + size.x / 2.0f - parent.x / 2.0f, START_MENU_ALIGN_LEFT, START_MENU_ALIGN_RIGHT) | nearest(drop.y, drop.y + size.y - parent.y, drop.y + size.y / 2.0f - parent.y / 2.0f, START_MENU_ALIGN_LOW, START_MENU_ALIGN_HIGH);
}

bool GmStartMenuIconIsPlaced (unsigned entry) {
    if (!Known(entry))
        return false;
    PrefWindow window = {};
    PrefGetWindow(ENTRIES[entry].windowPref, &window);
    // Flag 2 set means not placed, which is what GmStartMenuIconForget writes with its 3.
    return (window.flags & 2) == 0;
}

void GmStartMenuIconForget (unsigned entry) {
    if (!Known(entry))
        return;
    // Rows 10 and 11 share a window preference, as do 13 and 14, so forgetting one forgets the
    // other.
    PrefSetWindow(ENTRIES[entry].windowPref, PrefWindow{ 3, 0.0f, 0.0f, 0.0f, 0.0f });
}
