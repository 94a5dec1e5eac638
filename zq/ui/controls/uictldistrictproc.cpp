// The compact district chooser: one drop list of the current district and
// its neighbours, the counts asked for before it opens, a choice reported
// or, in travel mode, confirmed and asked of the game.
#include "zq/ui/controls/uictldistrict.h"

#include "zq/mission/cli/mcconst.h"
#include "zq/net/cli/gcdistrict.h"
#include "zq/net/cli/gclogin.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/ui.h"
#include "zq/ui/uidistrict.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/dialog/dlg.h"
#include "engine/text/text.h"

#include <vector>

namespace {

// Both districts of a new chooser start with this value, until the owner sends
// UI_CTL_DISTRICT_MSG_SET_CURRENT. Its language 18 lies past COUNT_LANGUAGES, so Count gives 0 for
// it without reading the table, and its instance -1 makes EntryOf build a region entry.
constexpr UiCtlDistrict NONE = { 877, 7, 18, -1 };
constexpr unsigned PREF_LAST_LANGUAGE = 5;
constexpr unsigned PREF_LAST_TERRITORY = 6;
constexpr unsigned COUNT_LANGUAGES = 11;

// One per chooser frame, made on FRAME_MSG_CREATE and freed on FRAME_MSG_DESTROY. m_current
// changes only when the owner sets it. m_shown is what the list displays as chosen and may differ
// from it while a dialog, a question or a travel request is pending; Show(c, c->m_current) brings
// the two together again.
struct Chooser {
    FrameId m_frame = 0;
    UiCtlDistrict m_current = NONE;
    UiCtlDistrict m_shown = NONE;
    // A set of UI_CTL_DISTRICT_WAIT_ bits, one for each answer still awaited. The list can be used
    // only while it is zero.
    uint32_t m_wait = 0;
};

// Works only between create and destroy: the frame's pointer is null outside that span and the
// assertion fails.
Chooser * Get (const FrameMsgHdr & hdr) {
    ASSERT(hdr.param && *hdr.param);
    return static_cast<Chooser *>(*hdr.param);
}

bool Same (const UiCtlDistrict & a, const UiCtlDistrict & b) {
    return a.mission == b.mission && a.territory == b.territory && a.language == b.language && a.instance == b.instance;
}

FrameId List (const Chooser * c) {
    return FrameGetChild(c->m_frame, UI_CTL_DISTRICT_CHILD_LIST);
}

// The list follows two conditions at once, so enabling the chooser during a wait does not enable
// its list. Both Wait and FRAME_MSG_ENABLE come here for that reason.
void UpdateEnabled (const Chooser * c) {
    if (const FrameId list = List(c))
        FrameEnable(list, FrameIsEnabled(c->m_frame) && !c->m_wait);
}

void Wait (Chooser * c, uint32_t bit, bool on) {
    const uint32_t wait = on ? c->m_wait | bit : c->m_wait & ~bit;
    // Only the step between no wait and some wait counts. With two bits set, clearing the first
    // leaves the list disabled and untouched; clearing the second enables it.
    const bool changed = !wait != !c->m_wait;
    c->m_wait = wait;
    if (changed)
        UpdateEnabled(c);
}

// Looser than the check in Opened, which accepts only DISTRICT_COUNTS_KNOWN: here any state other
// than unknown is enough to read the counts.
bool CountsKnown (const UiCtlDistrict & d) {
    return DistrictCountsGetState(d.mission, d.territory) != DISTRICT_COUNTS_UNKNOWN;
}

// Zero stands both for a count of none and for no usable count, so a caller that must tell them
// apart asks CountsKnown as well. The language is checked before the table is read because it can
// come from the server: 40, for instance, gives 0.
uint32_t Count (const UiCtlDistrict & d) {
    return CountsKnown(d) && d.language < COUNT_LANGUAGES ? DistrictCountsGetCount(d.mission, d.territory, d.language) : 0;
}

// Takes a snapshot of all that UiCtlDistrictFill decides from. It includes the list's present
// selection, so it has to be taken while the old rows are still there.
UiCtlDistrictFacts Facts (const Chooser * c, const FrameId list) {
    UiCtlDistrictFacts f = {};
    f.current = c->m_current;
    f.shown = c->m_shown;
    f.countsKnown = CountsKnown(c->m_current);
    f.count = Count(c->m_current);
    f.home = GcGetHomeTerritory();
    f.interfaceLanguage = UiGetLanguage(0);
    f.internationalBarred = ConstMissionGetClientData(c->m_current.mission).missionType == UI_CTL_DISTRICT_MISSION_TYPE_NO_REGIONS;
    // Territories are signed and can be negative, such as -2, hence the cast of the stored value.
    f.lastTerritory = (int32_t)PrefGetValue(PREF_LAST_TERRITORY);
    f.lastLanguage = PrefGetValue(PREF_LAST_LANGUAGE);
    const uint32_t selection = CtlDropListGetSelection(list);
    // selectedData is 0 without a selection, so hasSelection must be read first to know whether
    // that 0 means an entry.
    f.hasSelection = selection != CTL_DROPLIST_INDEX_NULL;
    f.selectedData = f.hasSelection ? CtlDropListGetItemData(list, selection) : 0;
    return f;
}

void Refill (Chooser * c) {
    const FrameId list = List(c);
    if (!list)
        return;
    // Must come before the clear below, which would lose the selection that the facts record.
    const UiCtlDistrictFacts facts = Facts(c, list);
    std::vector<uint32_t> entries;
    const int32_t index = UiCtlDistrictFill(facts, &entries);
    FrameSendMessage(list, CTL_DROPLIST_MSG_CLEAR, nullptr, nullptr);
    for (uint32_t data : entries) {
        // Every entry the fill gives has a name; one without keeps its place
        // with an empty plain text.
        if (const wchar_t * text = UiCtlDistrictEntryText(data))
            CtlDropListAddCodedItem(list, text, data);
        else
            CtlDropListAddTextItem(list, L" ", data);
    }
    // The index is a position in entries. It is also the row in the list because the loop adds
    // exactly one row per entry, with or without a name. A negative index leaves nothing selected
    // here.
    if (index >= 0)
        CtlDropListSetSelection(list, (uint32_t)index);
}

// Packs a district the way the list's rows are packed, so that the two compare as plain numbers.
// Instance 3 gives a district entry numbered 3; instance 0 or -1 gives the region entry with
// number 0.
uint32_t EntryOf (const UiCtlDistrict & d) {
    const uint32_t kind = d.instance > 0 ? UI_CTL_DISTRICT_ENTRY_DISTRICT : UI_CTL_DISTRICT_ENTRY_REGION;
    return UiCtlDistrictEntryData({ kind, d.territory, d.language, d.instance > 0 ? (uint32_t)d.instance : 0 });
}

// Shows d as chosen; a district the list does not offer (server data
// outside the tables) is logged and leaves the selection as it is.
void Show (Chooser * c, const UiCtlDistrict & d) {
    // A district already shown is neither filled in nor logged a second time.
    if (Same(d, c->m_shown))
        return;
    // Set before the refill, since Facts hands m_shown to the fill and the rows may depend on it.
    c->m_shown = d;
    Refill(c);
    const FrameId list = List(c);
    const uint32_t want = EntryOf(d);
    // Without a list the count is 0, so the loop is skipped and the district is logged as not
    // offered.
    const unsigned count = list ? CtlDropListGetCount(list) : 0;
    for (unsigned i = 0; i < count; ++i) {
        if (CtlDropListGetItemData(list, i) == want) {
            CtlDropListSetSelection(list, i);
            return;
        }
    }
    LogMsg(2, "District chooser: district (territory %d, language %u, number %d) is not offered", d.territory, d.language, d.instance);
}

// The district asked for: any district of the language when the counts
// report none of it.
UiCtlDistrict Asked (const UiCtlDistrict & d) {
    UiCtlDistrict out = d;
    // The count of 0 means something only when the counts are known; otherwise the number is kept.
    // With 3 districts of language 0 and none of language 2, district 3 of language 2 becomes
    // instance 0, while district 3 of language 0 stays.
    if (CountsKnown(d) && Count(d) == 0)
        out.instance = 0;
    return out;
}

// Asked is applied at this moment, so counts that arrived while a question was open are taken into
// account. The message lives on the stack: a receiver that wants to keep it must copy it. The wait
// lasts until one of the UI_MSG_DISTRICT_TRAVEL_END_ messages ends it.
void Travel (Chooser * c, const UiCtlDistrict & d) {
    const UiCtlDistrict asked = Asked(d);
    UiMsgDistrictTravel travel = { asked.mission, asked.territory, asked.language, asked.instance };
    FrameBroadcast(UI_MSG_DISTRICT_TRAVEL, &travel, nullptr);
    Wait(c, UI_CTL_DISTRICT_WAIT_TRAVEL, true);
}

// Asks yes or no about m_shown, which Show must have set beforehand. The answer comes back through
// ChildNotify: yes travels to m_shown, no shows m_current again.
void Confirm (Chooser * c) {
    const FrameId box = FrameCreate(c->m_frame, UI_CTL_DISTRICT_CONFIRM_STYLE, UI_CTL_DISTRICT_CHILD_CONFIRM, UiCtlDlgMsgProc, nullptr, L"Confirm");
    // Leaving before the wait is set keeps the list usable when there is no box to answer.
    if (!box)
        return;
    FrameAddClass(box, UiCtlDlgProc, 0);
    FrameSendMessage(box, DLG_MSG_MSG_SET_TEXT, const_cast<wchar_t *>(TextEncode(UI_TEXT_DISTRICT_CONFIRM)), nullptr);
    FrameSendMessage(box, DLG_MSG_MSG_SET_YES_TEXT, const_cast<wchar_t *>(TextEncode(UI_TEXT_YES)), nullptr);
    FrameSendMessage(box, DLG_MSG_MSG_SET_NO_TEXT, const_cast<wchar_t *>(TextEncode(UI_TEXT_NO)), nullptr);
    Wait(c, UI_CTL_DISTRICT_WAIT_CONFIRM, true);
}

// Handles a picked row. The entry is decoded first because Show refills the list, after which the
// index may name another row. Region and district entries carry their own territory and language;
// the mission is always the current one.
void Chosen (Chooser * c, uint32_t index) {
    const FrameId list = List(c);
    const UiCtlDistrictEntry e = UiCtlDistrictEntryOf(CtlDropListGetItemData(list, index));
    const UiCtlDistrict & cur = c->m_current;
    UiCtlDistrict d = cur;
    bool dialog = false;
    switch (e.kind) {
        case UI_CTL_DISTRICT_ENTRY_REGION:
        case UI_CTL_DISTRICT_ENTRY_REGION_DIALOG:
            d = { cur.mission, e.territory, e.language, 0 };
            dialog = e.kind == UI_CTL_DISTRICT_ENTRY_REGION_DIALOG;
            break;
        case UI_CTL_DISTRICT_ENTRY_MORE:
            // This entry names no district of its own, so the dialog starts from the current
            // territory and language with any district.
            d = { cur.mission, cur.territory, cur.language, 0 };
            dialog = true;
            break;
        case UI_CTL_DISTRICT_ENTRY_DISTRICT:
            d = { cur.mission, e.territory, e.language, (int32_t)e.number };
            break;
        default:
            LogMsg(2, "District chooser: entry %u is of no kind", index);
            return;
    }
    // Comes before the dialog and the question, as the yes branch of the question reads its
    // destination from m_shown.
    Show(c, d);
    if (dialog) {
        if (FrameGetChild(c->m_frame, UI_CTL_DISTRICT_CHILD_SELECTION_DIALOG))
            return;
        const uint32_t style = FrameTestStyles(c->m_frame, UI_CTL_DISTRICT_STYLE_TRAVEL) ? 0x1010 : 0x10;
        const FrameId box = FrameCreate(c->m_frame, style, UI_CTL_DISTRICT_CHILD_SELECTION_DIALOG, UiCtlDistrictDialogProc, nullptr, L"DistrictDialog");
        if (!box)
            return;
        FrameSendMessage(box, UI_CTL_DISTRICT_MSG_SET_CURRENT, &d, nullptr);
        // Set only once the dialog exists, since its OK or Cancel is what clears the bit. Nothing
        // is reported to the parent until then.
        Wait(c, UI_CTL_DISTRICT_WAIT_DIALOG, true);
        return;
    }
    // Outside travel mode the choice is only reported. m_current stays as it was until the owner
    // sends UI_CTL_DISTRICT_MSG_SET_CURRENT.
    if (!FrameTestStyles(c->m_frame, UI_CTL_DISTRICT_STYLE_TRAVEL)) {
        UiCtlDistrict asked = Asked(d);
        FrameNotifyParent(c->m_frame, UI_CTL_DISTRICT_NOTIFY_CHOSEN, 0, &asked);
        return;
    }
    // The current district is the map's own, which its owner sets.
    if (Same(d, cur) || FrameGetChild(c->m_frame, UI_CTL_DISTRICT_CHILD_CONFIRM))
        return;
    Confirm(c);
}

// Closes the list the user has just opened, so that it is seen only with entries made from fresh
// counts. With such counts it is refilled and dropped at once; otherwise they are requested, and
// the UI_MSG_DISTRICT_COUNTS handler does the refill and the drop later.
void Opened (Chooser * c) {
    const FrameId list = List(c);
    const UiCtlDistrict & cur = c->m_current;
    CtlDropListClose(list);
    if (DistrictCountsGetState(cur.mission, cur.territory) == DISTRICT_COUNTS_KNOWN) {
        Refill(c);
        CtlDropListDrop(list);
        return;
    }
    DistrictCountsRequest(cur.mission, cur.territory);
    Wait(c, UI_CTL_DISTRICT_WAIT_COUNTS, true);
}

void ChildNotify (Chooser * c, const FrameNotify & note) {
    if (note.childId == UI_CTL_DISTRICT_CHILD_LIST) {
        if (note.notifyId == CTL_DROPLIST_NOTIFY_OPENED)
            Opened(c);
        else if (note.notifyId == CTL_DROPLIST_NOTIFY_CHANGED)
            Chosen(c, note.value);
    } else if (note.childId == UI_CTL_DISTRICT_CHILD_SELECTION_DIALOG) {
        const UiCtlDistrict * d = static_cast<const UiCtlDistrict *>(note.param);
        if (note.notifyId == UI_CTL_DISTRICT_NOTIFY_OK && d) {
            // Copied first, so the steps below do not depend on the memory behind the sender's
            // pointer.
            const UiCtlDistrict chosen = *d;
            Wait(c, UI_CTL_DISTRICT_WAIT_DIALOG, false);
            if (FrameTestStyles(c->m_frame, UI_CTL_DISTRICT_STYLE_TRAVEL)) {
                // The dialog's OK travels directly; the yes or no question belongs only to choices
                // made in the list.
                Travel(c, chosen);
            } else {
                UiCtlDistrict asked = Asked(chosen);
                FrameNotifyParent(c->m_frame, UI_CTL_DISTRICT_NOTIFY_CHOSEN, 0, &asked);
            }
        } else if (note.notifyId == UI_CTL_DISTRICT_NOTIFY_CANCEL) {
            Wait(c, UI_CTL_DISTRICT_WAIT_DIALOG, false);
            Show(c, c->m_current);
        } else if (note.notifyId == UI_CTL_DISTRICT_NOTIFY_CHANGED && d) {
            // The dialog is still open and its wait bit stays set: this only previews the choice,
            // and Cancel takes it back.
            Show(c, *d);
        }
    } else if (note.childId == UI_CTL_DISTRICT_CHILD_CONFIRM) {
        if (note.notifyId == DLG_MSG_NOTIFY_YES) {
            Wait(c, UI_CTL_DISTRICT_WAIT_CONFIRM, false);
            Travel(c, c->m_shown);
        } else if (note.notifyId == DLG_MSG_NOTIFY_NO) {
            Wait(c, UI_CTL_DISTRICT_WAIT_CONFIRM, false);
            Show(c, c->m_current);
        }
    }
}

} // namespace

int32_t UiCtlDistrictProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(hdr.param && !*hdr.param);
            // Built by placement new in memory from ALLOCZERO, so the destroy case has to run the
            // destructor and FREE itself; delete would not match.
            Chooser * c = new (ALLOCZERO(sizeof(Chooser))) Chooser();
            c->m_frame = frameId;
            *hdr.param = c;
            FrameSetMouseFlags(frameId, 0, 0xffffffff);
            // The list takes its measured width: its entries' texts that
            // arrive later lay the chooser out again.
            const FrameId list = FrameCreate(frameId, FRAME_STYLE_PARENT_RELAYOUT, UI_CTL_DISTRICT_CHILD_LIST, UiCtlDropListProc, nullptr, L"District");
            CtlDropListSetListSize(list, UI_CTL_DISTRICT_LIST_SIZE);
            for (uint32_t id : { UI_MSG_DISTRICT_COUNTS, UI_MSG_DISTRICT_TRAVEL_END_A, UI_MSG_DISTRICT_TRAVEL_END_B, UI_MSG_DISTRICT_TRAVEL_END_C })
                FrameSubscribe(frameId, id);
            break;
        }
        case FRAME_MSG_DESTROY: {
            Chooser * c = Get(hdr);
            c->~Chooser();
            FREE(c);
            *hdr.param = nullptr;
            break;
        }
        case FRAME_MSG_ENABLE:
            UpdateEnabled(Get(hdr));
            break;
        case FRAME_MSG_LAYOUT: {
            const FrameMsgLayout & layout = *static_cast<const FrameMsgLayout *>(msg);
            if (const FrameId list = List(Get(hdr))) {
                MathVec2 size = {};
                FrameMeasure(&size, list, { layout.width, layout.height });
                // In a chooser 200 wide, a list measuring 120 gets 120 and one measuring 260 gets
                // 200. With the full width style both get 200.
                const float width = FrameTestStyles(frameId, UI_CTL_DISTRICT_STYLE_FULL_WIDTH) ? layout.width : MathMin(size.x, layout.width);
                FrameSetRect(list, { 0, 0 }, { width, size.y });
            }
            break;
        }
        // Takes all the width offered but only the list's height, or 0 without a list. The direct
        // return keeps FrameDefProc from handling the message after the size is written.
        case FRAME_MSG_MEASURE: {
            const FrameMsgMeasure & measure = *static_cast<const FrameMsgMeasure *>(msg);
            MathVec2 size = {};
            if (const FrameId list = List(Get(hdr)))
                FrameMeasure(&size, list, { measure.width, measure.height });
            *measure.size = { measure.width, size.y };
            return 0;
        }
        case FRAME_MSG_CHILD_NOTIFY:
            ChildNotify(Get(hdr), *static_cast<const FrameNotify *>(msg));
            break;
        case UI_CTL_DISTRICT_MSG_SET_CURRENT: {
            ASSERT(msg);
            Chooser * c = Get(hdr);
            const UiCtlDistrict & d = *static_cast<const UiCtlDistrict *>(msg);
            if (Same(d, c->m_current))
                return 0;
            c->m_current = d;
            const FrameId list = List(c);
            CtlDropListClose(list);
            Refill(c);
            // While a dialog, question or travel request is pending the list is disabled and
            // m_shown must stay: a yes to the question would otherwise travel to the wrong
            // district. Cancel, no or the end of the travel shows the new current district then.
            if (FrameIsEnabled(list))
                Show(c, c->m_current);
            return 0;
        }
        case UI_MSG_DISTRICT_COUNTS: {
            Chooser * c = Get(hdr);
            const UiMsgDistrictCounts * counts = static_cast<const UiMsgDistrictCounts *>(msg);
            // Counts are broadcast to every subscriber, so those of another mission or territory
            // are passed over. The wait bit is checked too: without it, counts nobody opened this
            // list for would make it drop open.
            if (!counts || counts->mission != c->m_current.mission || counts->territory != c->m_current.territory || !(c->m_wait & UI_CTL_DISTRICT_WAIT_COUNTS))
                break;
            // Cleared before the drop, so that this wait no longer keeps the list disabled when it
            // opens.
            Wait(c, UI_CTL_DISTRICT_WAIT_COUNTS, false);
            const FrameId list = List(c);
            CtlDropListClose(list);
            Refill(c);
            CtlDropListDrop(list);
            break;
        }
        case UI_MSG_DISTRICT_TRAVEL_END_A:
        case UI_MSG_DISTRICT_TRAVEL_END_B:
        case UI_MSG_DISTRICT_TRAVEL_END_C: {
            // The first two messages end the wait whatever they carry. This third one does so only
            // with a value of 0; a null pointer or a value such as 1 leaves the wait on.
            if (hdr.msgId == UI_MSG_DISTRICT_TRAVEL_END_C && (!msg || *static_cast<const uint32_t *>(msg) != 0))
                break;
            Chooser * c = Get(hdr);
            Wait(c, UI_CTL_DISTRICT_WAIT_TRAVEL, false);
            // Goes back to the current district however the travel ended. A new one appears only
            // when the owner sets it.
            Show(c, c->m_current);
            break;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
