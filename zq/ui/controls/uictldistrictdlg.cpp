// The district selection dialog: region, language and district number
// lists with OK and Cancel.
#include "zq/ui/controls/uictldistrict.h"

#include "zq/lang/lang.h"
#include "zq/net/cli/gcdistrict.h"
#include "zq/net/cli/gclogin.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/uidistrict.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"

#include <algorithm>
#include <vector>

namespace {

// Runs a dialog of three dependent drop lists, where the region decides the languages and both
// decide the district numbers. Its state is a Dialog held in the frame's param slot from create to
// destroy; the choice itself lives in the lists and is read back from them when needed. Lists must
// be filled in the order region, language, district, because each fill reads the selection of the
// ones before it. Opening the district list may ask for counts, and the dialog then waits with its
// lists disabled until the matching broadcast arrives. Choices go to the parent as notifications.
constexpr uint32_t MISSION_NONE = 877;
constexpr int32_t TERRITORY_NONE = DISTRICT_TERRITORIES;
constexpr uint32_t LANGUAGE_NONE = DISTRICT_LANGUAGES;
constexpr uint32_t POPUP = 0x20;
constexpr uint32_t OK_STYLE = 0x24300;
constexpr uint32_t CANCEL_STYLE = 0x22300;
constexpr uint32_t TEXT_PARAM_NUMBER = 1;
// Counts are asked for only with a language below this; for others FillDistricts falls back to one
// district.
constexpr unsigned COUNT_LANGUAGES = 11;
// The order the regions are offered in.
constexpr unsigned REGION_ORDER[] = { 0, 4, 3, 1, 2, 5 };
// The order matters where territories share a region: FillRegions takes the first match, so region
// 3 is named after territory 4.
constexpr int32_t TERRITORY_WALK[] = { 6, 5, 4, 3, 2, 1, 0, DISTRICT_TERRITORY_INTERNATIONAL };

struct Dialog {
    FrameId m_frame = 0;
    // Widest sizes measured so far. The measure message raises them and the layout message reads
    // them, indexed in the same list order.
    float m_widths[3] = {}; // district, language, region
    // Stays at none until a current district is set, and until then Whole refuses every selection.
    uint32_t m_mission = MISSION_NONE;
    // True from the counts request until the broadcast that answers it; the lists are disabled
    // meanwhile.
    bool m_waitingForDistrictCountUpdate = false;
};

// Valid only between create, which fills the slot, and destroy, which clears it.
Dialog * Get (const FrameMsgHdr & hdr) {
    ASSERT(hdr.param && *hdr.param);
    return static_cast<Dialog *>(*hdr.param);
}

FrameId Child (const Dialog * d, int32_t id) {
    return FrameGetChild(d->m_frame, id);
}

// A missing list and a list without a selection both give the caller's none value, so callers need
// no separate test.
uint32_t Selected (FrameId list, uint32_t none) {
    const uint32_t index = list ? CtlDropListGetSelection(list) : CTL_DROPLIST_INDEX_NULL;
    return index == CTL_DROPLIST_INDEX_NULL ? none : CtlDropListGetItemData(list, index);
}

// Matches on item data, not position, so a choice can be found again after a refill. When nothing
// matches, the selection is left alone.
bool Select (FrameId list, uint32_t data) {
    const unsigned count = CtlDropListGetCount(list);
    for (unsigned i = 0; i < count; ++i)
        if (CtlDropListGetItemData(list, i) == data) {
            CtlDropListSetSelection(list, i);
            return true;
        }
    return false;
}

unsigned SelectedRegion (const Dialog * d) {
    return Selected(Child(d, UI_CTL_DISTRICT_DIALOG_CHILD_REGION), UI_CTL_DISTRICT_REGIONS);
}

// Only region 3 needs the language: with 6 selected it gives territory 3, and with no language it
// gives none. The other regions map to one territory each.
int32_t SelectedTerritory (const Dialog * d) {
    return UiCtlDistrictTerritoryOf(SelectedRegion(d), Selected(Child(d, UI_CTL_DISTRICT_DIALOG_CHILD_LANGUAGE), LANGUAGE_NONE));
}

// The district's own language of the selection: the shown one where the
// territory offers it, else 0.
uint32_t SelectedLanguage (const Dialog * d) {
    const int32_t territory = SelectedTerritory(d);
    const uint32_t shown = Selected(Child(d, UI_CTL_DISTRICT_DIALOG_CHILD_LANGUAGE), LANGUAGE_NONE);
    // Stops before the lookup, so it never gets a none value for territory or language.
    if (territory == TERRITORY_NONE || shown == LANGUAGE_NONE)
        return LANGUAGE_NONE;
    return DistrictGetLanguage(territory, shown);
}

UiCtlDistrict Selection (const Dialog * d) {
    // With no selection 0xffffffff becomes -1 in the instance, which Whole rejects. A selected 0
    // is a real choice, any district.
    const uint32_t number = Selected(Child(d, UI_CTL_DISTRICT_DIALOG_CHILD_DISTRICT), 0xffffffff);
    return { d->m_mission, SelectedTerritory(d), SelectedLanguage(d), (int32_t)number };
}

bool Whole (const UiCtlDistrict & s) {
    return s.mission != MISSION_NONE && s.territory != TERRITORY_NONE && s.language != LANGUAGE_NONE && s.instance != -1;
}

// A list with fewer than two items leaves nothing to choose, so it is disabled. Call this after a
// refill or a change of the waiting flag, since both decide the result.
void UpdateEnabled (const Dialog * d) {
    for (int32_t id : { UI_CTL_DISTRICT_DIALOG_CHILD_DISTRICT, UI_CTL_DISTRICT_DIALOG_CHILD_LANGUAGE, UI_CTL_DISTRICT_DIALOG_CHILD_REGION })
        if (const FrameId list = Child(d, id))
            FrameEnable(list, !d->m_waitingForDistrictCountUpdate && CtlDropListGetCount(list) >= 2);
}

void FillRegions (Dialog * d, int32_t territory) {
    const FrameId list = Child(d, UI_CTL_DISTRICT_DIALOG_CHILD_REGION);
    // Read before the clear below, which empties the list the selection is read from.
    const uint32_t previous = Selected(list, UI_CTL_DISTRICT_REGIONS);
    unsigned regions[UI_CTL_DISTRICT_REGIONS];
    const unsigned count = UiCtlDistrictDialogRegions(GcGetHomeTerritory(), regions);
    FrameSendMessage(list, CTL_DROPLIST_MSG_CLEAR, nullptr, nullptr);
    // Adds one item per offered region, named after the first territory in the walk that belongs
    // to it. For region 3 that is territory 4, so the name shows language 8.
    for (unsigned i = 0; i < count; ++i)
        for (int32_t t : TERRITORY_WALK)
            if (UiCtlDistrictRegion(t) == regions[i]) {
                if (const wchar_t * name = UiCtlDistrictRegionText(t, UiCtlDistrictShownLanguage(t, 0)))
                    CtlDropListAddCodedItem(list, name, regions[i]);
                // Without this, region 3 would be added three times, for territories 4, 3 and 1.
                break;
            }
    if (!Select(list, previous) && !Select(list, UiCtlDistrictRegion(territory)))
        LogMsg(2, "District dialog: territory %d's region is not offered", territory);
}

// Passing LANGUAGE_NONE as the wanted language matches no item, since listed languages are below
// 18, so the earlier choice is kept where the new region offers it.
void FillLanguages (Dialog * d, uint32_t want) {
    const FrameId list = Child(d, UI_CTL_DISTRICT_DIALOG_CHILD_LANGUAGE);
    const uint32_t previous = Selected(list, LANGUAGE_NONE);
    const unsigned region = SelectedRegion(d);
    uint32_t languages[UI_CTL_DISTRICT_NO_LANGUAGE];
    const unsigned count = UiCtlDistrictDialogLanguages(region, GcGetHomeTerritory(), languages);
    FrameSendMessage(list, CTL_DROPLIST_MSG_CLEAR, nullptr, nullptr);
    for (unsigned i = 0; i < count; ++i) {
        const wchar_t * name = region == UI_CTL_DISTRICT_REGION_INTERNATIONAL ? TextEncode(UI_TEXT_DISTRICT_INTERNATIONAL_LANGUAGE) : TextEncode(LangGetNameTextId(languages[i]));
        CtlDropListAddCodedItem(list, name, languages[i]);
    }
    // Tries the wanted language, then the previous one, then the first item. An empty list is left
    // without a selection.
    if (!Select(list, want) && !Select(list, previous) && CtlDropListGetCount(list))
        CtlDropListSetSelection(list, 0);
}

// An instance of -1 asks to keep the number selected before. The region and language must already
// be selected, because they decide which count is read.
void FillDistricts (Dialog * d, int32_t instance) {
    const FrameId list = Child(d, UI_CTL_DISTRICT_DIALOG_CHILD_DISTRICT);
    const uint32_t previous = Selected(list, 0xffffffff);
    const int32_t territory = SelectedTerritory(d);
    const uint32_t language = SelectedLanguage(d);
    FrameSendMessage(list, CTL_DROPLIST_MSG_CLEAR, nullptr, nullptr);
    // Leaves the list empty, so the selection reads back as number -1 and Raise refuses it.
    if (territory == TERRITORY_NONE || language == LANGUAGE_NONE)
        return;
    CtlDropListAddCodedItem(list, TextEncode(UI_TEXT_DISTRICT_ANY), 0);
    uint32_t n = 0;
    // A count is used in any state but unknown, whereas DistrictsOpened asks again unless the
    // state is known.
    if (DistrictCountsGetState(d->m_mission, territory) != DISTRICT_COUNTS_UNKNOWN && language < COUNT_LANGUAGES)
        n = DistrictCountsGetCount(d->m_mission, territory, language);
    // At least district 1 is offered and at most 4095: a count of 0 gives 1, and 5000000 gives
    // 4095.
    n = std::min(std::max(n, 1u), UI_CTL_DISTRICT_MAX_NUMBER);
    for (uint32_t i = 1; i <= n; ++i)
        CtlDropListAddCodedItem(list, TextEncodeFormat(UI_TEXT_DISTRICT_NUMBER, TEXT_PARAM_NUMBER, i, 0), i);
    // Keeps a district past the count selectable: with a count of 3 and instance 7 the items are
    // any, 1, 2, 3, 7. Since n is at least 1, the instance is positive here and the casts keep its
    // value; -1 never gets in.
    if (instance > (int32_t)n && (uint32_t)instance <= UI_CTL_DISTRICT_MAX_NUMBER)
        CtlDropListAddCodedItem(list, TextEncodeFormat(UI_TEXT_DISTRICT_NUMBER, TEXT_PARAM_NUMBER, (uint32_t)instance, 0), (uint32_t)instance);
    // Falls back from the wanted number to the previous one and then to the first item, "any
    // district". A previous number can be gone when the new count is smaller.
    if (!Select(list, instance >= 0 ? (uint32_t)instance : previous) && !Select(list, previous))
        CtlDropListSetSelection(list, 0);
}

void ShowLanguages (const Dialog * d) {
    // The international region has a single language item, so its list is hidden rather than shown
    // with nothing to choose.
    if (const FrameId list = Child(d, UI_CTL_DISTRICT_DIALOG_CHILD_LANGUAGE))
        FrameShow(list, SelectedRegion(d) != UI_CTL_DISTRICT_REGION_INTERNATIONAL);
    // The layout skips a hidden list and gives its width to the regions, so it has to run again
    // after the change.
    FrameInvalidateLayout(d->m_frame);
}

// Raises a notification with the selection; an incomplete one (server
// data outside the tables) is logged and raises nothing.
bool Raise (const Dialog * d, uint32_t notifyId) {
    UiCtlDistrict s = Selection(d);
    // Cancel passes even with an incomplete selection; otherwise bad data would keep the dialog
    // from closing.
    if (notifyId != UI_CTL_DISTRICT_NOTIFY_CANCEL && !Whole(s)) {
        LogMsg(2, "District dialog: no whole selection (territory %d, language %u, number %d)", s.territory, s.language, s.instance);
        return false;
    }
    // The parent gets the address of a local, valid only during this call, so it must copy what it
    // wants to keep.
    FrameNotifyParent(d->m_frame, notifyId, 0, &s);
    return true;
}

void Changed (Dialog * d) {
    UpdateEnabled(d);
    Raise(d, UI_CTL_DISTRICT_NOTIFY_CHANGED);
}

// Closes the list the user opened so that its items can be brought up to date first, and drops it
// again once they are: at once when the counts are known, else when the broadcast arrives.
void DistrictsOpened (Dialog * d) {
    const FrameId list = Child(d, UI_CTL_DISTRICT_DIALOG_CHILD_DISTRICT);
    CtlDropListClose(list);
    // Opening again during the wait only closes the list and sends no second request.
    if (d->m_waitingForDistrictCountUpdate)
        return;
    const int32_t territory = SelectedTerritory(d);
    if (DistrictCountsGetState(d->m_mission, territory) == DISTRICT_COUNTS_KNOWN) {
        // -1 keeps the number that was selected, if the refreshed list still has it.
        FillDistricts(d, -1);
        UpdateEnabled(d);
        CtlDropListDrop(list);
        return;
    }
    DistrictCountsRequest(d->m_mission, territory);
    d->m_waitingForDistrictCountUpdate = true;
    UpdateEnabled(d);
}

FrameId MakeList (FrameId parent, int32_t id, const wchar_t name[]) {
    const FrameId list = FrameCreate(parent, 0, id, UiCtlDropListProc, nullptr, name);
    // Lists start disabled because they are empty; UpdateEnabled turns them on once they hold two
    // items or more.
    if (list)
        FrameEnable(list, 0);
    return list;
}

// A missing or hidden child measures as zero, so it adds nothing to the sums in measure and
// layout.
MathVec2 Measure (FrameId id, float width, float height) {
    MathVec2 size = {};
    if (id && FrameIsShown(id))
        FrameMeasure(&size, id, { width, height });
    return size;
}

} // namespace

unsigned UiCtlDistrictDialogRegions (int32_t home, unsigned out[UI_CTL_DISTRICT_REGIONS]) {
    // The extra slot takes UI_CTL_DISTRICT_REGIONS, the result for a territory without a region,
    // so the index stays in bounds. REGION_ORDER doesn't contain it, so it is never offered.
    bool offered[UI_CTL_DISTRICT_REGIONS + 1] = {};
    for (int32_t t : TERRITORY_WALK)
        if (DistrictTerritoryMatches(home, t))
            offered[UiCtlDistrictRegion(t)] = true;
    unsigned count = 0;
    // Each region appears once in the order, so at most six are written and the caller's array is
    // large enough.
    for (unsigned region : REGION_ORDER)
        if (offered[region])
            out[count++] = region;
    return count;
}

unsigned UiCtlDistrictDialogLanguages (unsigned region, int32_t home, uint32_t out[UI_CTL_DISTRICT_NO_LANGUAGE]) {
    // Covers the value SelectedRegion gives when nothing is selected, and the language list then
    // stays empty.
    if (region >= UI_CTL_DISTRICT_REGIONS)
        return 0;
    unsigned count = 0;
    const uint32_t * languages = nullptr;
    if (region == UI_CTL_DISTRICT_REGION_INTERNATIONAL) {
        languages = DistrictGetLanguages(DISTRICT_TERRITORY_INTERNATIONAL, &count);
        if (!count)
            return 0;
        out[0] = languages[0];
        return 1;
    }
    // One flag per language removes duplicates and puts the result in increasing order:
    // territories 4, 3 and 1 set flags 8, 6 and 1, which come out as 1, 6, 8.
    bool shown[UI_CTL_DISTRICT_NO_LANGUAGE] = {};
    for (int32_t t : TERRITORY_WALK) {
        if (UiCtlDistrictRegion(t) != region || !DistrictTerritoryMatches(home, t))
            continue;
        languages = DistrictGetLanguages(t, &count);
        for (unsigned i = 0; i < count; ++i) {
            // For territories with a fixed name language, each language they offer collapses into
            // that one, so territory 6 adds only 7.
            const uint32_t l = UiCtlDistrictShownLanguage(t, languages[i]);
            // Keeps the index inside the flags, and leaves out the value for no language, 18.
            if (l < UI_CTL_DISTRICT_NO_LANGUAGE)
                shown[l] = true;
        }
    }
    unsigned n = 0;
    for (uint32_t l = 0; l < UI_CTL_DISTRICT_NO_LANGUAGE; ++l)
        if (shown[l])
            out[n++] = l;
    return n;
}

// The reverse of the territory table in uictldistrict.cpp. A change to that table's regions or
// languages must be repeated here, or a selection would lead to the wrong territory.
int32_t UiCtlDistrictTerritoryOf (unsigned region, uint32_t shownLanguage) {
    switch (region) {
        case 0:
            return 0;
        case 1:
            return 6;
        case 2:
            return 5;
        // Three territories share this region, so the shown language picks one; a language other
        // than 1, 6 or 8 gives none.
        case 3:
            return shownLanguage == 1 ? 1 : shownLanguage == 6 ? 3
                : shownLanguage == 8                           ? 4
                                                               : TERRITORY_NONE;
        case 4:
            return 2;
        case 5:
            return DISTRICT_TERRITORY_INTERNATIONAL;
        default:
            return TERRITORY_NONE;
    }
}

// Cases that break go on to FrameDefProc, while those that return 0 end the handling here.
int32_t UiCtlDistrictDialogProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY: {
            FrameClassQuery & query = *static_cast<FrameClassQuery *>(msg);
            *query.baseProc = UiCtlDlgProc;
            *query.style |= POPUP;
            break;
        }
        case FRAME_MSG_CREATE: {
            // The slot must be empty, or an earlier Dialog would be lost when the new one is
            // stored.
            ASSERT(hdr.param && !*hdr.param);
            // Constructed in memory from ALLOCZERO, so the destroy case must call the destructor
            // itself and then FREE, not delete.
            Dialog * d = new (ALLOCZERO(sizeof(Dialog))) Dialog();
            d->m_frame = frameId;
            *hdr.param = d;
            const uint32_t okText = FrameTestStyles(frameId, UI_CTL_DISTRICT_DIALOG_STYLE_TRAVEL) ? UI_TEXT_DISTRICT_TRAVEL : UI_TEXT_OK;
            const FrameId ok = FrameCreate(frameId, OK_STYLE, UI_CTL_DISTRICT_DIALOG_CHILD_OK, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(okText)), L"Ok");
            const FrameId cancel = FrameCreate(frameId, CANCEL_STYLE, UI_CTL_DISTRICT_DIALOG_CHILD_CANCEL, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(UI_TEXT_CANCEL)), L"Cancel");
            for (FrameId button : { ok, cancel })
                if (button)
                    FrameSetClassFlags(button, UiCtlBtnProc, UI_CTL_BTN_MIN_WIDTH_100, 0);
            if (const FrameId districts = MakeList(frameId, UI_CTL_DISTRICT_DIALOG_CHILD_DISTRICT, L"District"))
                CtlDropListSetListSize(districts, UI_CTL_DISTRICT_LIST_SIZE);
            MakeList(frameId, UI_CTL_DISTRICT_DIALOG_CHILD_LANGUAGE, L"Language");
            MakeList(frameId, UI_CTL_DISTRICT_DIALOG_CHILD_REGION, L"Region");
            // Needed for the counts broadcast to arrive; without it a wait started by
            // DistrictsOpened would not end.
            FrameSubscribe(frameId, UI_MSG_DISTRICT_COUNTS);
            break;
        }
        case FRAME_MSG_DESTROY: {
            Dialog * d = Get(hdr);
            d->~Dialog();
            FREE(d);
            *hdr.param = nullptr;
            break;
        }
        case UI_CTL_DISTRICT_MSG_SET_CURRENT: {
            ASSERT(msg);
            Dialog * d = Get(hdr);
            const UiCtlDistrict & c = *static_cast<const UiCtlDistrict *>(msg);
            d->m_mission = c.mission;
            FillRegions(d, c.territory);
            // The list holds shown languages, so the district's own is converted first: territory
            // 3 with language 0 selects 6.
            FillLanguages(d, UiCtlDistrictShownLanguage(c.territory, c.language));
            FillDistricts(d, c.instance);
            ShowLanguages(d);
            UpdateEnabled(d);
            return 0;
        }
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify & note = *static_cast<const FrameNotify *>(msg);
            Dialog * d = Get(hdr);
            switch (note.childId) {
                case UI_CTL_DISTRICT_DIALOG_CHILD_OK:
                case UI_CTL_DISTRICT_DIALOG_CHILD_CANCEL:
                    if (note.notifyId != CTL_BTN_NOTIFY_CLICK)
                        break;
                    // The parent may destroy the dialog while handling the notification, so the
                    // frame is checked before it is destroyed here. An OK with an incomplete
                    // selection leaves the dialog open.
                    if (Raise(d, note.childId == UI_CTL_DISTRICT_DIALOG_CHILD_OK ? UI_CTL_DISTRICT_NOTIFY_OK : UI_CTL_DISTRICT_NOTIFY_CANCEL) && FrameIsValid(frameId)) {
                        FrameDestroy(frameId);
                        // The frame and its Dialog are gone by now, so the message is not passed
                        // on to FrameDefProc.
                        return 0;
                    }
                    break;
                case UI_CTL_DISTRICT_DIALOG_CHILD_DISTRICT:
                    if (note.notifyId == CTL_DROPLIST_NOTIFY_CHANGED)
                        Raise(d, UI_CTL_DISTRICT_NOTIFY_CHANGED);
                    else if (note.notifyId == CTL_DROPLIST_NOTIFY_OPENED)
                        DistrictsOpened(d);
                    break;
                case UI_CTL_DISTRICT_DIALOG_CHILD_LANGUAGE:
                    if (note.notifyId == CTL_DROPLIST_NOTIFY_CHANGED) {
                        // Another language can mean another territory and another count, so the
                        // numbers are refilled before the parent is told.
                        FillDistricts(d, -1);
                        Changed(d);
                    }
                    break;
                case UI_CTL_DISTRICT_DIALOG_CHILD_REGION:
                    if (note.notifyId == CTL_DROPLIST_NOTIFY_CHANGED) {
                        // Languages before districts: the district fill reads the language
                        // selected here.
                        FillLanguages(d, LANGUAGE_NONE);
                        FillDistricts(d, -1);
                        ShowLanguages(d);
                        Changed(d);
                    }
                    break;
                default:
                    break;
            }
            break;
        }
        case UI_MSG_DISTRICT_COUNTS: {
            Dialog * d = Get(hdr);
            const UiMsgDistrictCounts * counts = static_cast<const UiMsgDistrictCounts *>(msg);
            // The broadcast can concern another mission or territory, or come when nothing was
            // asked; only the answer for the present selection ends the wait.
            if (!counts || !d->m_waitingForDistrictCountUpdate || counts->mission != d->m_mission || counts->territory != SelectedTerritory(d))
                break;
            d->m_waitingForDistrictCountUpdate = false;
            FillDistricts(d, 0);
            UpdateEnabled(d);
            // Reopens the list that DistrictsOpened closed when the user first opened it.
            CtlDropListDrop(Child(d, UI_CTL_DISTRICT_DIALOG_CHILD_DISTRICT));
            break;
        }
        case FRAME_MSG_LAYOUT: {
            const FrameMsgLayout & layout = *static_cast<const FrameMsgLayout *>(msg);
            Dialog * d = Get(hdr);
            // Cancel and OK at the bottom right, the lists along the top:
            // districts right, languages left of them, regions filling the
            // rest.
            float x = layout.width, row = 0;
            // x starts at the right edge and moves left by each button's width: in a width of 400
            // with two buttons of 100, Cancel lands at 300 and OK at 200.
            for (int32_t id : { UI_CTL_DISTRICT_DIALOG_CHILD_CANCEL, UI_CTL_DISTRICT_DIALOG_CHILD_OK }) {
                const FrameId button = Child(d, id);
                const MathVec2 size = Measure(button, layout.width, layout.height);
                x -= size.x;
                if (button)
                    FrameSetRect(button, { x, 0 }, size);
                row = std::max(row, size.y);
            }
            x = layout.width;
            const int32_t lists[3] = { UI_CTL_DISTRICT_DIALOG_CHILD_DISTRICT, UI_CTL_DISTRICT_DIALOG_CHILD_LANGUAGE, UI_CTL_DISTRICT_DIALOG_CHILD_REGION };
            // Uses the widths kept by the measure message. In a width of 400 with widths 100 and
            // 120, districts start at 300, languages at 180, and regions take 0 to 180. With the
            // language list hidden, regions take 0 to 300.
            for (unsigned i = 0; i < 3; ++i) {
                const FrameId list = Child(d, lists[i]);
                if (!list || !FrameIsShown(list))
                    continue;
                const MathVec2 size = Measure(list, layout.width, layout.height - row);
                // A frame narrower than the other lists would leave a negative rest, so the
                // regions' width stops at zero.
                const float width = i == 2 ? std::max(x, 0.0f) : d->m_widths[i];
                x -= width;
                FrameSetRect(list, { std::max(x, 0.0f), layout.height - size.y }, { width, size.y });
            }
            break;
        }
        case FRAME_MSG_MEASURE: {
            const FrameMsgMeasure & measure = *static_cast<const FrameMsgMeasure *>(msg);
            Dialog * d = Get(hdr);
            float lists = 0, tallest = 0, buttons = 0, row = 0;
            const int32_t ids[3] = { UI_CTL_DISTRICT_DIALOG_CHILD_DISTRICT, UI_CTL_DISTRICT_DIALOG_CHILD_LANGUAGE, UI_CTL_DISTRICT_DIALOG_CHILD_REGION };
            // Widths only grow, so a list doesn't shrink when its items change, and a hidden one
            // still counts with its last width. The height takes just the tallest list.
            for (unsigned i = 0; i < 3; ++i) {
                const MathVec2 size = Measure(Child(d, ids[i]), measure.width, measure.height);
                d->m_widths[i] = std::max(d->m_widths[i], size.x);
                lists += d->m_widths[i];
                tallest = std::max(tallest, size.y);
            }
            for (int32_t id : { UI_CTL_DISTRICT_DIALOG_CHILD_OK, UI_CTL_DISTRICT_DIALOG_CHILD_CANCEL }) {
                const MathVec2 size = Measure(Child(d, id), measure.width, measure.height);
                buttons += size.x;
                row = std::max(row, size.y);
            }
            *measure.size = { std::max(lists, buttons), tallest + row };
            // The size asked for is the wider of the two rows and the sum of their heights: lists
            // of 370 over buttons of 200 give 370.
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
