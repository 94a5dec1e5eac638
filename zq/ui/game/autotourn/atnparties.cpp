// The parties page of the tournament window: the tournament's detail, a
// status line, the instance choice, the view-mode menu, the party list and
// the back and close buttons.
#include "zq/ui/game/autotourn/atn.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/controls/uitip.h"

#include <algorithm>

namespace {

constexpr uint32_t TEXT_BACK = 27;
constexpr uint32_t TEXT_CLOSE = 40;
constexpr uint32_t TEXT_NONE = 100298;
// Given to both buttons whatever their labels, so that OnLayout can place back exactly one width
// to the left of close.
constexpr float BUTTON_WIDTH = 120;
// AtnTournState returns 0 to 3, so this value differs from each real state and the first call to
// Changed sets up the menu and the instance choice.
constexpr uint32_t STATE_UNKNOWN = 4;

void Send (FrameId frame, uint32_t msgId, uintptr_t word = 0) {
    FrameSendMessage(frame, msgId, reinterpret_cast<void *>(word), nullptr);
}

// Shared by all frames of the icon class: made at FRAME_MSG_CLASS_INIT and closed at
// FRAME_MSG_CLASS_TERM.
HFrameImageList s_iconImageList;
HFrameImageList s_backgroundImageList;
HFrameImageList s_highlightImageList;
// The art of the three lists (data file ids).
constexpr uint32_t ART_ICONS = 0x20f3b;
constexpr uint32_t ART_BACKGROUND = 0x20f3c;
constexpr uint32_t ART_HIGHLIGHT = 0x20f3d;

// Shows one instance of one tournament. The owner drives it by messages, the tournament before the
// instance, and choices made on the page are only reported upward: they take effect when the owner
// sends the matching message back.
class CAtnViewParties : public UiCtlInstance {
public:
    uint32_t m_instanceCount = 0;
    // Counts from 1, with 0 for none chosen yet, while the drop list's indexes count from 0. Hence
    // the additions and subtractions of 1 in this class.
    uint32_t m_instanceId = 0;
    uint32_t m_state = STATE_UNKNOWN;
    uint32_t m_tournId = 0;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    bool BackShown () const { return FrameIsShown(Child(ATN_PARTIES_CHILD_BACK)) != 0; }
    // The way out when the tournament is gone: back to where the user came from if the back button
    // is shown, otherwise close. ATN_PARTIES_MSG_SHOW_BACK therefore decides more than the
    // button's visibility.
    void Leave () { FrameNotifyParent(m_frameId, BackShown() ? ATN_PARTIES_NOTIFY_BACK : ATN_PARTIES_NOTIFY_CLOSE, 0, nullptr); }

    void OnCreate (void *) override {
        const FrameId status = FrameCreate(m_frameId, 0x80100, ATN_PARTIES_CHILD_STATUS, CtlTextProc, nullptr, nullptr);
        FrameSetTextStyle(status, 8);
        FrameCreate(m_frameId, 0x100, ATN_PARTIES_CHILD_INSTANCES, UiCtlDropListProc, nullptr, nullptr);
        // Both the menu's button and its entries are drawn by AtnPartyIconProc.
        UiCtlDropMenuCreate menu = { AtnPartyIconProc, nullptr };
        FrameCreate(m_frameId, 0x100, ATN_PARTIES_CHILD_VIEW_MODE, UiCtlDropMenuProc, &menu, nullptr);
        FrameCreate(m_frameId, 0x20100, ATN_PARTIES_CHILD_BACK, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_BACK)), nullptr);
        FrameCreate(m_frameId, 0x20100, ATN_PARTIES_CHILD_CLOSE, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_CLOSE)), nullptr);
        FrameCreate(m_frameId, 0, ATN_PARTIES_CHILD_LIST, AtnPartyListProc, nullptr, nullptr);
        FrameCreate(m_frameId, 0x100, ATN_PARTIES_CHILD_DETAIL, AtnTournDetailProc, nullptr, nullptr);
    }

    // Refreshes the party list, the detail and the status line from the current record. The
    // instance choice and the menu belong to Changed.
    void Rebuild () {
        // Both a tournament and an instance are needed, so a message that comes before either is
        // set is ignored.
        if (!m_tournId || !m_instanceId)
            return;
        const Tournament * record = MissionCliGetTournament(m_tournId);
        if (!record) {
            Leave();
            return;
        }
        Send(Child(ATN_PARTIES_CHILD_LIST), ATN_PARTY_LIST_MSG_REFRESH);
        Send(Child(ATN_PARTIES_CHILD_DETAIL), ATN_DETAIL_MSG_REFRESH);
        const AtnTourn t = AtnTournRead(*record);
        TArray<wchar_t> text;
        // Periods 0 and 5 share one fixed text and period 1 has its own. All the rest show the
        // round, including periods this code does not know.
        if (t.period == 0 || t.period == 5) {
            TextEncodeTo(&text, 59860);
        } else if (t.period == 1) {
            TextEncodeTo(&text, 59858);
        } else {
            TArray<wchar_t> round;
            AtnTournFormatRound(t, &round);
            TextEncodeFormatTo(&text, 73505, 10, round.Ptr(), 0);
        }
        CtlTextSetCodedText(Child(ATN_PARTIES_CHILD_STATUS), text.Ptr());
    }
    void ShowInstance (uint32_t instance) {
        // Refused before the subtraction below, where 0 - 1 would wrap round to the largest
        // unsigned value.
        if (!instance) {
            LogMsg(1, "AutoTourn: instance 0 asked of the parties page");
            return;
        }
        m_instanceId = instance;
        const FrameId list = Child(ATN_PARTIES_CHILD_INSTANCES);
        // An instance beyond the current items is still passed to the party list, but no item is
        // selected for it. With three items, instance 3 selects index 2 and instance 4 selects
        // nothing.
        if (instance - 1 < CtlDropListGetCount(list))
            CtlDropListSetSelection(list, instance - 1);
        // Tournament and instance go together as two words, so m_tournId must already be right.
        // The array is local, so the receiver has to take the values during the call.
        const uint32_t set[2] = { m_tournId, instance };
        FrameSendMessage(Child(ATN_PARTIES_CHILD_LIST), ATN_PARTY_LIST_MSG_SET, const_cast<uint32_t *>(set), nullptr);
    }
    // Stores the mode as a preference, then brings the menu's button, its tooltip and the party
    // list in line with it.
    void SetViewMode (uint32_t mode) {
        PrefSetValue(PREF_VALUE_TOURN_PARTY_VIEW, mode);
        const FrameId menu = Child(ATN_PARTIES_CHILD_VIEW_MODE);
        Send(menu, UI_CTL_DROP_MENU_MSG_SET_BUTTON_VALUE, mode);
        FrameId button = 0;
        FrameSendMessage(menu, UI_CTL_DROP_MENU_MSG_GET_BUTTON, nullptr, &button);
        // Modes other than 0 and 1 have no tooltip text of their own.
        const uint32_t tip = mode == 0 ? 64052 : mode == 1 ? 64054
                                                           : TEXT_NONE;
        if (button) {
            TArray<wchar_t> coded;
            TextEncodeTo(&coded, tip);
            // The size is in bytes, so the number of characters is multiplied by the size of one.
            FrameSetTooltip(button, 0, UiTipProc, coded.Ptr(), coded.Count() * (unsigned)sizeof(wchar_t));
        }
        Send(Child(ATN_PARTIES_CHILD_LIST), ATN_PARTY_LIST_MSG_VIEW_MODE, mode);
    }
    // In state 0 the party list has only category 0, which AtnPartyListPlan does not pair in
    // either view mode, so the menu would have no effect there.
    void UpdateMenu () {
        FrameShow(Child(ATN_PARTIES_CHILD_VIEW_MODE), m_state != 0 && m_instanceCount != 0);
        FrameInvalidateLayout(m_frameId);
    }
    // Refills the instance choice from m_instanceCount, m_state and m_tournId, which the caller
    // must have brought up to date.
    void RebuildInstances () {
        const FrameId list = Child(ATN_PARTIES_CHILD_INSTANCES);
        Send(list, CTL_DROPLIST_MSG_CLEAR);
        FrameShow(list, m_instanceCount != 0);
        // The number of the instance the user is entered in, 0 if none. The loop starts at 1, so 0
        // marks no item as the user's own.
        const uint32_t own = MissionCliGetEntryValue(m_tournId);
        TArray<wchar_t> text;
        for (uint32_t i = 1; i <= m_instanceCount; ++i) {
            // In state 0 all instances have the same wording; after that the user's own instance
            // is set apart from the others.
            const uint32_t id = m_state == 0 ? 63454 : (i == own ? 63060 : 63059);
            TextEncodeFormatTo(&text, id, 1, i, 0);
            CtlDropListAddCodedItem(list, text.Ptr(), 0);
        }
        // Clearing the items also dropped the choice, so it is made again if the instance still
        // exists. With m_instanceId 2 and a count of 3, index 1 is selected.
        if (m_instanceId && m_instanceId - 1 < m_instanceCount)
            CtlDropListSetSelection(list, m_instanceId - 1);
    }
    // Takes up a changed record. The state is compared with the last one because the item texts
    // and the menu depend on it, and a refill is spared when nothing they show has changed.
    void Changed () {
        if (!m_tournId)
            return;
        const Tournament * record = MissionCliGetTournament(m_tournId);
        if (!record) {
            Leave();
            return;
        }
        Send(Child(ATN_PARTIES_CHILD_DETAIL), ATN_DETAIL_MSG_REFRESH);
        const AtnTourn t = AtnTournRead(*record);
        // Compared before the new count is stored, and stored before the calls below, which read
        // it from the member.
        const bool countChanged = t.instanceCount != m_instanceCount;
        m_instanceCount = t.instanceCount;
        const uint32_t state = AtnTournState(t);
        if (state != m_state) {
            m_state = state;
            UpdateMenu();
            RebuildInstances();
        } else if (countChanged) {
            RebuildInstances();
        }
    }
    // Switches the page to another tournament. No instance is chosen here, so the party list is
    // told nothing until ShowInstance runs.
    void ShowTournament (uint32_t tournament) {
        m_tournId = tournament;
        // Sent even before the record is known to exist; the detail only stores the id and reads
        // the record when it is refreshed.
        Send(Child(ATN_PARTIES_CHILD_DETAIL), ATN_DETAIL_MSG_SET, tournament);
        const Tournament * record = MissionCliGetTournament(tournament);
        if (!record) {
            // The server's key names no tournament: back to the list.
            LogMsg(1, "AutoTourn: the parties page was given unknown tournament %u", tournament);
            m_instanceCount = 0;
            Leave();
            return;
        }
        m_instanceCount = AtnTournRead(*record).instanceCount;
        RebuildInstances();
        UpdateMenu();
    }

    // Passes the user's choices to the owner without changing the page itself.
    void OnChildNotify (const FrameNotify & n) override {
        switch (n.childId) {
            case ATN_PARTIES_CHILD_BACK:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    FrameNotifyParent(m_frameId, ATN_PARTIES_NOTIFY_BACK, 0, nullptr);
                break;
            case ATN_PARTIES_CHILD_CLOSE:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    FrameNotifyParent(m_frameId, ATN_PARTIES_NOTIFY_CLOSE, 0, nullptr);
                break;
            case ATN_PARTIES_CHILD_INSTANCES:
                // The drop list also reports having no selection, which is not a choice of
                // instance. An index of 2 is reported as instance 3.
                if (n.notifyId == CTL_DROPLIST_NOTIFY_CHANGED && n.value != CTL_DROPLIST_INDEX_NULL)
                    FrameNotifyParent(m_frameId, ATN_PARTIES_NOTIFY_INSTANCE, n.value + 1, nullptr);
                break;
            case ATN_PARTIES_CHILD_VIEW_MODE:
                if (n.notifyId == UI_CTL_DROP_MENU_NOTIFY_FILL) {
                    // The entry's value is what comes back as n.value when it is chosen and
                    // becomes the view mode: 1 for the plain list, 0 for pairs. The icon parameter
                    // carries the same number so that the picture matches.
                    const UiCtlDropMenuEntryDef plain = { 1, nullptr, AtnPartyIconProc, reinterpret_cast<void *>((uintptr_t)1), TextEncode(64053) };
                    FrameSendMessage(n.frameId, UI_CTL_DROP_MENU_MSG_ADD_ENTRY, const_cast<UiCtlDropMenuEntryDef *>(&plain), nullptr);
                    const UiCtlDropMenuEntryDef paired = { 0, nullptr, AtnPartyIconProc, nullptr, TextEncode(64051) };
                    FrameSendMessage(n.frameId, UI_CTL_DROP_MENU_MSG_ADD_ENTRY, const_cast<UiCtlDropMenuEntryDef *>(&paired), nullptr);
                } else if (n.notifyId == UI_CTL_DROP_MENU_NOTIFY_CHOSEN) {
                    FrameNotifyParent(m_frameId, ATN_PARTIES_NOTIFY_VIEW_MODE, n.value, nullptr);
                }
                break;
            default:
                break;
        }
    }
    // y grows upward: the detail is at the top, below it the row with status, instances and menu,
    // then the party list, and the buttons at the bottom.
    void OnLayout (const FrameMsgLayout & m) override {
        const float line = FrameGetTextHeight(m_frameId);
        MathVec2 detail;
        FrameMeasure(&detail, Child(ATN_PARTIES_CHILD_DETAIL), { m.width, m.height });
        FrameSetRect(Child(ATN_PARTIES_CHILD_DETAIL), { 0, m.height - detail.y }, { m.width, detail.y });
        // With a height of 600, a detail of 100 and a text line of 16, this is 484. A row 24 high
        // then covers 460 to 484, and the list ends at 452, half a text line lower.
        float top = m.height - detail.y - line;
        const FrameId menu = Child(ATN_PARTIES_CHILD_VIEW_MODE), drop = Child(ATN_PARTIES_CHILD_INSTANCES), status = Child(ATN_PARTIES_CHILD_STATUS);
        MathVec2 ms = {}, ds = {}, ss = {};
        if (FrameIsShown(menu))
            FrameMeasure(&ms, menu, { m.width, top });
        FrameMeasure(&ds, drop, { m.width, top });
        FrameMeasure(&ss, status, { m.width, top });
        // The three controls share the height of the tallest, so they line up whatever each one
        // measures.
        const float row = std::max({ ms.y, ds.y, ss.y });
        float right = m.width;
        if (FrameIsShown(menu)) {
            FrameSetRect(menu, { right - ms.x, top - row }, { ms.x, row });
            right -= ms.x;
        }
        // The row fills from the right. In a width of 500, a menu of 40 goes to x 460 and a drop
        // list of 120 to x 340, which leaves 340 for the status; without the menu the drop list
        // moves to x 380.
        FrameSetRect(drop, { right - ds.x, top - row }, { ds.x, row });
        right -= ds.x;
        FrameSetRect(status, { 0, top - row }, { std::max(0.0f, right), row });
        top -= row + line / 2;
        MathVec2 bs;
        FrameMeasure(&bs, Child(ATN_PARTIES_CHILD_CLOSE), { BUTTON_WIDTH, m.height });
        FrameSetRect(Child(ATN_PARTIES_CHILD_CLOSE), { m.width - BUTTON_WIDTH, 0 }, { BUTTON_WIDTH, bs.y });
        // The back button stands left of the close button.
        if (BackShown())
            FrameSetRect(Child(ATN_PARTIES_CHILD_BACK), { m.width - 2 * BUTTON_WIDTH, 0 }, { BUTTON_WIDTH, bs.y });
        // With buttons 28 high and a text line of 16, the list begins at 44. If the parts above
        // and below leave no room, its height becomes 0, not negative.
        const float bottom = bs.y + line;
        FrameSetRect(Child(ATN_PARTIES_CHILD_LIST), { 0, bottom }, { m.width, std::max(0.0f, top - bottom) });
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * p = static_cast<CAtnViewParties *>(Ptr(hdr));
        // Most of these messages carry a number in the pointer itself, so it is cast and not
        // dereferenced.
        const uint32_t word = (uint32_t) reinterpret_cast<uintptr_t>(msg);
        switch (hdr.msgId) {
            case ATN_PARTIES_MSG_SHOW_BACK:
                FrameShow(p->Child(ATN_PARTIES_CHILD_BACK), word != 0);
                FrameInvalidateLayout(hdr.frameId);
                return true;
            case ATN_PARTIES_MSG_REBUILD:
                p->Rebuild();
                return true;
            case ATN_PARTIES_MSG_INSTANCE:
                p->ShowInstance(word);
                return true;
            case ATN_PARTIES_MSG_VIEW_MODE:
                p->SetViewMode(word);
                return true;
            case ATN_PARTIES_MSG_CHANGED:
                p->Changed();
                return true;
            case ATN_PARTIES_MSG_TOURNAMENT:
                p->ShowTournament(word);
                return true;
            default:
                return false;
        }
    }
};

} // namespace

int32_t AtnViewPartiesProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CAtnViewParties>(hdr, msg, result);
}

// Draws the view-mode button and entries on top of UiCtlMenuButtonProc. A branch that returns 0
// replaces what the base would do; one that breaks out goes on to FrameDefProc.
int32_t AtnPartyIconProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = UiCtlMenuButtonProc;
            break;
        case FRAME_MSG_CLASS_INIT:
            // The lists are created once for the class; creating them over existing ones would
            // lose the old handles.
            ASSERT(!s_iconImageList); // "!s_iconImageList"
            ASSERT(!s_backgroundImageList); // "!s_backgroundImageList"
            ASSERT(!s_highlightImageList); // "!s_highlightImageList"
            s_iconImageList = FrameImageListCreate(19, 7, 18, { 24, 24 }, { 128, 32 }, UiArtPath(ART_ICONS).chars, 4);
            s_backgroundImageList = FrameImageListCreate(19, 7, 18, { 24, 24 }, { 64, 64 }, UiArtPath(ART_BACKGROUND).chars, 3);
            s_highlightImageList = FrameImageListCreate(21, 14, 0x100000, { 32, 32 }, { 32, 32 }, UiArtPath(ART_HIGHLIGHT).chars, 1);
            break;
        case FRAME_MSG_CLASS_TERM:
            HandleCloseSafe(s_iconImageList);
            HandleCloseSafe(s_backgroundImageList);
            HandleCloseSafe(s_highlightImageList);
            // Reset so that the null tests while drawing hold, and so that the assertions pass if
            // the class is set up again.
            s_iconImageList = s_backgroundImageList = s_highlightImageList = nullptr;
            break;
        case FRAME_MSG_CREATE:
            // The entry's parameter: 1 the plain view, 0 the paired one.
            FrameSetUserData(hdr.frameId, (uint32_t) reinterpret_cast<uintptr_t>(msg ? *static_cast<void **>(msg) : nullptr));
            break;
        case FRAME_MSG_ADD_ELEMENT: {
            if (!msg)
                break;
            const FrameElement & e = *static_cast<const FrameElement *>(msg);
            const MathRect rect = { e.rect[0], e.rect[1], e.rect[2], e.rect[3] };
            // The parameter stored at creation, which picks the pair of icons below.
            const uint32_t param = FrameGetUserData(hdr.frameId);
            switch (e.kind) {
                case 1:
                // The null tests before drawing leave the element empty when an image list is not
                // there, and the base is still kept from adding its own picture.
                case 2:
                    if (s_backgroundImageList)
                        FrameAddImageContent(hdr.frameId, rect, s_backgroundImageList, e.kind == 1 ? 2 : 1, e.layer, e.model);
                    return 0;
                case 3:
                    if (s_highlightImageList)
                        FrameAddImageContent(hdr.frameId, rect, s_highlightImageList, 0, e.layer, e.model);
                    return 0;
                case 4:
                case 5:
                    // Two pictures for each view: parameter 1 uses images 0 and 1, parameter 0
                    // uses 2 and 3, and kind 4 takes the higher of the two. Parameter 0 with kind
                    // 4 gives 3, parameter 1 with kind 5 gives 0. A larger parameter draws no
                    // icon.
                    if (s_iconImageList && param <= 1)
                        FrameAddImageContent(hdr.frameId, rect, s_iconImageList, (param == 1 ? 0 : 2) + (e.kind == 4 ? 1 : 0), e.layer, e.model);
                    return 0;
                default:
                    break;
            }
            break;
        }
        case FRAME_MSG_MEASURE:
            // A fixed size, given whatever space is on offer. Without a place to write it, the
            // message goes on to the base.
            if (msg && static_cast<FrameMsgMeasure *>(msg)->size) {
                *static_cast<FrameMsgMeasure *>(msg)->size = { 24, 24 };
                return 0;
            }
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
