// The district chooser's entries: a data word per drop-list entry and
// the list built from what is known of the current district, the counts
// and the player's home territory.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>
#include <vector>

struct UiCtlDistrict {
    uint32_t mission; // 877: none
    int32_t territory; // 0 to 6 or -2; 7: none
    uint32_t language; // 18: none
    int32_t instance; // 0: any district; -1: none
};

constexpr uint32_t UI_CTL_DISTRICT_ENTRY_REGION = 0;
constexpr uint32_t UI_CTL_DISTRICT_ENTRY_REGION_DIALOG = 1;
constexpr uint32_t UI_CTL_DISTRICT_ENTRY_MORE = 2;
constexpr uint32_t UI_CTL_DISTRICT_ENTRY_DISTRICT = 3;
constexpr uint32_t UI_CTL_DISTRICT_ENTRY_KINDS = 4;
// District numbers fill twelve bits of an entry: counts and numbers from
// the server are kept at most this.
constexpr uint32_t UI_CTL_DISTRICT_MAX_NUMBER = 4095;
constexpr uint32_t UI_CTL_DISTRICT_MORE_DATA = 0x07122000;
// Regions; 6: none.
constexpr unsigned UI_CTL_DISTRICT_REGIONS = 6;
constexpr unsigned UI_CTL_DISTRICT_REGION_INTERNATIONAL = 5;
constexpr uint32_t UI_CTL_DISTRICT_NO_LANGUAGE = 18;

// Texts of the entries.
constexpr uint32_t UI_TEXT_DISTRICT_ENTRY = 68159;
constexpr uint32_t UI_TEXT_DISTRICT_ANY = 68155;
constexpr uint32_t UI_TEXT_DISTRICT_NUMBER = 68157;
constexpr uint32_t UI_TEXT_DISTRICT_REGION_LANGUAGE = 68160;
constexpr uint32_t UI_TEXT_DISTRICT_MORE = 68165;

struct UiCtlDistrictEntry {
    uint32_t kind;
    int32_t territory;
    uint32_t language;
    uint32_t number;
};

// {bits 24-31 territory (signed), 16-23 language, 12-15 kind, 0-11 number};
// a number above the maximum is kept at the maximum.
uint32_t UiCtlDistrictEntryData (const UiCtlDistrictEntry & entry);
UiCtlDistrictEntry UiCtlDistrictEntryOf (uint32_t data);

// The region of a territory, UI_CTL_DISTRICT_REGIONS for one outside the
// table; the language its name shows (the district's own for territories
// 0 and 2), UI_CTL_DISTRICT_NO_LANGUAGE for none.
unsigned UiCtlDistrictRegion (int32_t territory);
uint32_t UiCtlDistrictShownLanguage (int32_t territory, uint32_t language);
// The coded name of a territory's region and language; null for a
// territory outside the table.
const wchar_t * UiCtlDistrictRegionText (int32_t territory, uint32_t language);
// The coded text of an entry; null for one of an unknown kind or region.
const wchar_t * UiCtlDistrictEntryText (uint32_t data);

// What the chooser's list is built from.
struct UiCtlDistrictFacts {
    UiCtlDistrict current;
    UiCtlDistrict shown;
    bool countsKnown; // for the current mission and territory
    uint32_t count; // of the current language, when known
    int32_t home; // the home territory
    uint32_t interfaceLanguage;
    bool internationalBarred; // a map of the type that offers no other region
    int32_t lastTerritory; // of the last non-international district visited
    uint32_t lastLanguage;
    bool hasSelection;
    uint32_t selectedData; // the entry selected before the refill
};

// The districts the list offers for the current one: the count when it is
// known and not 0, else 1, at most the maximum number.
uint32_t UiCtlDistrictCount (const UiCtlDistrictFacts & facts);
// The entries in order, and the index to select: the entry selected
// before when it is still there, else the current district's; -1 when
// neither is (the current district's territory is outside the table).
int32_t UiCtlDistrictFill (const UiCtlDistrictFacts & facts, std::vector<uint32_t> * entries);

// ---------------------------------------------------------------------------
// The compact chooser: a drop list (child 0) that shows the current
// district and offers its neighbours. With the travel style a choice is
// confirmed with a question box (child 2) and asked of the game
// (UI_MSG_DISTRICT_TRAVEL); without it, it is reported to the parent.

constexpr uint32_t UI_CTL_DISTRICT_STYLE_FULL_WIDTH = 0x1000;
constexpr uint32_t UI_CTL_DISTRICT_STYLE_TRAVEL = 0x2000;
constexpr uint32_t UI_CTL_DISTRICT_MSG_SET_CURRENT = 70; // msg: const UiCtlDistrict *
// param: const UiCtlDistrict * (the instance 0 when the counts report no
// district of that language).
constexpr uint32_t UI_CTL_DISTRICT_NOTIFY_CHOSEN = 6;
constexpr int32_t UI_CTL_DISTRICT_CHILD_LIST = 0;
constexpr int32_t UI_CTL_DISTRICT_CHILD_SELECTION_DIALOG = 1;
constexpr int32_t UI_CTL_DISTRICT_CHILD_CONFIRM = 2;
constexpr float UI_CTL_DISTRICT_LIST_SIZE = 150;
// What the chooser waits for, a bit each.
constexpr uint32_t UI_CTL_DISTRICT_WAIT_COUNTS = 0x1;
constexpr uint32_t UI_CTL_DISTRICT_WAIT_TRAVEL = 0x2;
constexpr uint32_t UI_CTL_DISTRICT_WAIT_DIALOG = 0x4;
constexpr uint32_t UI_CTL_DISTRICT_WAIT_CONFIRM = 0x8;
// Broadcasts that end a travel request (the last with a first word of 0).
constexpr uint32_t UI_MSG_DISTRICT_TRAVEL_END_A = 0x10000117;
constexpr uint32_t UI_MSG_DISTRICT_TRAVEL_END_B = 0x10000171;
constexpr uint32_t UI_MSG_DISTRICT_TRAVEL_END_C = 0x1000012e;
// The question box and its answers.
constexpr uint32_t UI_TEXT_DISTRICT_CONFIRM = 1144;
constexpr uint32_t UI_TEXT_YES = 25;
constexpr uint32_t UI_TEXT_NO = 26;
constexpr uint32_t UI_CTL_DISTRICT_CONFIRM_STYLE = 0x254000;
// Maps of this mission type offer no other region while the home may use
// the international one.
constexpr uint32_t UI_CTL_DISTRICT_MISSION_TYPE_NO_REGIONS = 19;

int32_t UiCtlDistrictProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The selection dialog: region (child 4), language (child 3) and district
// (child 2) lists with OK (child 0) and Cancel (child 1). It raises its
// notifications with the selected district (param: const UiCtlDistrict *)
// and destroys itself after OK and Cancel.
constexpr uint32_t UI_CTL_DISTRICT_DIALOG_STYLE_TRAVEL = 0x1000; // OK reads "travel"
constexpr uint32_t UI_CTL_DISTRICT_NOTIFY_OK = 70;
constexpr uint32_t UI_CTL_DISTRICT_NOTIFY_CANCEL = 71;
constexpr uint32_t UI_CTL_DISTRICT_NOTIFY_CHANGED = 72;
constexpr int32_t UI_CTL_DISTRICT_DIALOG_CHILD_OK = 0;
constexpr int32_t UI_CTL_DISTRICT_DIALOG_CHILD_CANCEL = 1;
constexpr int32_t UI_CTL_DISTRICT_DIALOG_CHILD_DISTRICT = 2;
constexpr int32_t UI_CTL_DISTRICT_DIALOG_CHILD_LANGUAGE = 3;
constexpr int32_t UI_CTL_DISTRICT_DIALOG_CHILD_REGION = 4;
constexpr uint32_t UI_TEXT_DISTRICT_TRAVEL = 687;
constexpr uint32_t UI_TEXT_OK = 35;
constexpr uint32_t UI_TEXT_CANCEL = 24;
constexpr uint32_t UI_TEXT_DISTRICT_INTERNATIONAL_LANGUAGE = 3;
// The territory of a region and language shown; 7 for none.
int32_t UiCtlDistrictTerritoryOf (unsigned region, uint32_t shownLanguage);
// The regions offered to a home territory, in the dialog's order.
unsigned UiCtlDistrictDialogRegions (int32_t home, unsigned out[UI_CTL_DISTRICT_REGIONS]);
// The languages shown for a region (in increasing order; the
// international region's first language alone), at most 18.
unsigned UiCtlDistrictDialogLanguages (unsigned region, int32_t home, uint32_t out[UI_CTL_DISTRICT_NO_LANGUAGE]);
int32_t UiCtlDistrictDialogProc (const FrameMsgHdr & hdr, void * msg, void * result);
