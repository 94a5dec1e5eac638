// The PvP item creation window: the agent roster, the eight pages, the
// Create button and the box that equips the new item at once.
#include "zq/ui/game/pvpitem/pvpitem.h"

#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/dialog/dlg.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/account/cli/accountcli.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/const/const.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/game/gmagentstatus.h"
#include "zq/ui/game/gmitemhelpers.h"

#include <algorithm>

namespace {

// Builds a window that picks an agent, shows a page per item kind and sends the create request for
// what the selected page holds. CPvpCreate stores no choices: agent, kind and record are read from
// the child frames by message whenever they are needed. The pages are filled once both the
// account's unlocks (m_ready) and the agent's equip template are there, in either order.
// Notifications from the children then drive UpdateCheck and UpdateCreate, and a click on the
// button enters Create, which may stop at a dialog and be entered again from its answer.
constexpr uint32_t CONFIRM_STYLE = 0x254030;
constexpr uint32_t NOTICE_STYLE = 0x288030;
constexpr uint32_t TEXT_NO = 26;
constexpr uint32_t TEXT_OK = 23;
constexpr float BUTTON_MIN_WIDTH = 120;

// Packs a plain number into the message pointer itself. The receiver must cast it back and never
// dereference it.
void * AsMsg (uint32_t value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}

// OnCreate can leave the window without children, so OnChildNotify and OnLayout test Pages()
// before they touch anything else.
class CPvpCreate : public UiCtlInstance {
public:
    // Set once the account's unlocks are loaded and not cleared again. Until then a received
    // template fills no page and the Create button stays disabled.
    bool m_ready = false;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    FrameId Pages () const { return Child(PVP_CHILD_PAGES); }
    // Falls back to the controlled agent while the roster does not exist yet or reports no
    // selection, which lets OnCreate and the later updates share this one lookup.
    uint32_t Agent () const {
        uint32_t agent = 0;
        if (const FrameId roster = Child(PVP_CHILD_ROSTER))
            FrameSendMessage(roster, POSSE_MSG_GET_SELECTED, nullptr, &agent);
        return agent ? agent : CharCliAgentGetControlled();
    }
    unsigned Equipment () const { return GmItemGetAgentEquip(Agent()); }
    FrameId Page (unsigned kind) const { return CtlPageGetItemFrame(Pages(), (int32_t)kind); }
    // Gives the code of the selected tab, which equals the page kind because OnCreate adds each
    // tab with its kind as code. The result stays -1 if the control writes nothing, so callers
    // must check the sign before using it as an index.
    int32_t SelectedKind () const {
        int32_t code = -1;
        FrameSendMessage(Pages(), CTL_PAGE_MSG_GET_CODE, nullptr, &code);
        return code;
    }
    // Asks the selected page for its choices. With no page selected the record stays all zero,
    // which UpdateCheck reads as no item chosen.
    PvpPageRecord Record () const {
        PvpPageRecord r = {};
        const int32_t kind = SelectedKind();
        if (kind >= 0)
            FrameSendMessage(Page((unsigned)kind), PVP_PAGE_MSG_GET_RECORD, nullptr, &r);
        return r;
    }

    void OnCreate (void *) override {
        if (!CharCliIsFlag11Set())
            return;
        FrameSetLayer(FrameCreate(m_frameId, 0x300, PVP_CHILD_ROSTER, GmPosseRosterProc, nullptr, nullptr), 1);
        // Read after the roster is made, so a selection it already holds decides which agent the
        // pages start with.
        const uint32_t agent = Agent();
        ItemCliClearEquipTemplate(GmItemGetAgentEquip(agent));
        const FrameId pages = FrameCreate(m_frameId, 0x100, PVP_CHILD_PAGES, UiCtlPageProc, nullptr, nullptr);
        for (unsigned kind = 0; kind < PVP_PAGES; ++kind) {
            PvpPageCreate create = { agent, kind };
            CtlPageAdd(pages, TextEncode(PvpItemGetPageKind(kind).tabText), 0, (int32_t)kind, PvpItemPageProc, &create);
        }
        FrameEnable(FrameCreate(m_frameId, 0x20100, PVP_CHILD_CREATE, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(PVP_TEXT_CREATE)), nullptr), false);
        const FrameId check = FrameCreate(m_frameId, 0x8100, PVP_CHILD_CHECK, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(PVP_TEXT_EQUIP)), nullptr);
        CtlBtnSetChecked(check, true);
        FrameEnable(check, agent == CharCliAgentGetControlled());
        // Has to stay the last child made: OnChildNotify takes its presence as the sign that all
        // the others exist.
        FrameShow(FrameCreate(m_frameId, 0x100, PVP_CHILD_NO_EQUIP_TEXT, CtlTextProc, const_cast<wchar_t *>(TextEncode(PVP_TEXT_NO_EQUIP)), nullptr), false);
        FrameSubscribe(m_frameId, UI_MSG_ACCOUNT_UNLOCKS_LOADED);
        FrameSubscribe(m_frameId, UI_MSG_EQUIP_SPEC_RECEIVED);
        // Unlocks that are already loaded are handled here by a direct call, later ones through
        // the subscription above. The pages must exist by now, since UnlocksLoaded may refresh
        // them.
        if (AccountCliGetPvpUnlocks())
            UnlocksLoaded();
        SelectWeaponPage();
    }
    void RefreshPages () {
        for (unsigned kind = 0; kind < PVP_PAGES; ++kind)
            FrameSendMessage(Page(kind), PVP_PAGE_MSG_REFRESH, nullptr, nullptr);
    }
    void UnlocksLoaded () {
        m_ready = true;
        // Covers the case where the template came before the unlocks. If it is still on its way,
        // TemplateReceived does this work instead.
        if (ItemCliHasEquipTemplate(Equipment())) {
            RefreshPages();
            FrameEnable(Child(PVP_CHILD_CREATE), true);
        }
    }
    void TemplateReceived () {
        if (!m_ready)
            return;
        RefreshPages();
        FrameEnable(Child(PVP_CHILD_CREATE), true);
        UpdateCheck();
    }
    // Opens the page that fits what the agent holds: slot 0 is tried first, then slot 1. If slot 0
    // is empty and the item in slot 1 has a type that page 1 accepts, page 1 is opened. With both
    // slots empty, or a type that pages 0 to 2 do not list, page 3 is opened.
    void SelectWeaponPage () {
        const unsigned equipment = Equipment();
        unsigned weapon = ItemCliGetEquippedItem(equipment, 0, nullptr);
        if (!weapon)
            weapon = ItemCliGetEquippedItem(equipment, 1, nullptr);
        unsigned page = 3;
        if (weapon) {
            const unsigned type = ItemCliGetData(weapon).type;
            for (unsigned kind = 0; kind <= 2; ++kind)
                if (PvpItemPageHasType(kind, type)) {
                    page = kind;
                    break;
                }
        }
        FrameSendMessage(Pages(), CTL_PAGE_MSG_SELECT, AsMsg(page), nullptr);
    }
    // Shows either the check box or the text in its place, never both. The box needs the
    // controlled agent and a chosen item. Both share the bottom left corner and OnLayout places
    // just the visible one, so the layout must be redone after a swap.
    void UpdateCheck () {
        const bool shown = Agent() == CharCliAgentGetControlled() && Record().pvpItem != 0;
        FrameShow(Child(PVP_CHILD_CHECK), shown);
        FrameShow(Child(PVP_CHILD_NO_EQUIP_TEXT), !shown);
        FrameInvalidateLayout(m_frameId);
    }
    void UpdateCreate () { FrameEnable(Child(PVP_CHILD_CREATE), m_ready && ItemCliHasEquipTemplate(Equipment())); }
    // Passing 0 for no gives a box with a single OK button labelled with yes. A box that is still
    // open under the same child id is left as it is, so repeated clicks do not stack dialogs.
    void OpenDialog (int32_t child, uint32_t style, uint32_t text, uint32_t yes, uint32_t no) {
        if (Child(child))
            return;
        const FrameId box = FrameCreate(m_frameId, style, child, UiCtlDlgMsgProc, const_cast<wchar_t *>(TextEncode(text)), nullptr);
        if (!box)
            return;
        FrameAddClass(box, UiCtlDlgProc, 0);
        if (no) {
            FrameSendMessage(box, DLG_MSG_MSG_SET_YES_TEXT, const_cast<wchar_t *>(TextEncode(yes)), nullptr);
            FrameSendMessage(box, DLG_MSG_MSG_SET_NO_TEXT, const_cast<wchar_t *>(TextEncode(no)), nullptr);
        } else
            FrameSendMessage(box, DLG_MSG_MSG_SET_OK_TEXT, const_cast<wchar_t *>(TextEncode(yes)), nullptr);
    }
    // Sends the request for the selected page, or opens a dialog and sends nothing. OnChildNotify
    // passes false for a click and true after the confirm box was answered with yes; the page and
    // its record are read afresh on both passes.
    void Create (bool confirmed) {
        const int32_t kind = SelectedKind();
        if (kind < 0 || kind >= (int32_t)PVP_PAGES)
            return;
        const PvpPageRecord r = Record();
        const unsigned equipment = Equipment();
        const FrameId check = Child(PVP_CHILD_CHECK);
        unsigned slot = PVP_EQUIP_SLOT_NONE;
        unsigned flag = ITEM_PVP_KEEP_IN_BAG;
        // A hidden check box counts as ticked. Another agent, or a record without an item,
        // therefore takes the equip path, and the item goes to the bag just when the box is
        // visible and unticked.
        if (!FrameIsShown(check) || CtlBtnIsChecked(check)) {
            slot = PvpItemGetPageKind((unsigned)kind).equipSlot;
            if (!confirmed) {
                if (const unsigned worn = ItemCliGetEquippedItem(equipment, slot, nullptr)) {
                    const uint32_t flags = ItemCliGetData(worn).flags;
                    // Replacing a worn item that lacks the created flag needs a yes first. That
                    // answer calls back with confirmed set, which skips this whole block.
                    if (!(flags & PVP_ITEM_FLAG_CREATED)) {
                        OpenDialog(PVP_CHILD_CONFIRM, CONFIRM_STYLE, PVP_TEXT_CONFIRM, PVP_TEXT_CREATE, TEXT_NO);
                        return;
                    }
                    // A worn item with both flags blocks the creation of another one for the slot:
                    // the notice offers no way to go on. With pvpItem 0 the request passes, as no
                    // new item is chosen.
                    if ((flags & PVP_ITEM_FLAG_KEPT) && r.pvpItem) {
                        OpenDialog(PVP_CHILD_NOTICE, NOTICE_STYLE, PVP_TEXT_NOTICE, TEXT_OK, 0);
                        return;
                    }
                }
            }
            flag = ITEM_PVP_EQUIP_NOW;
        }
        uint32_t unlocks[3];
        unsigned count = 0;
        // Packs the nonzero upgrades to the front in this fixed order. With unlock5 = 0, unlock6 =
        // 40 and unlock3 = 7 the request carries { 40, 7 } and a count of 2.
        for (const uint32_t u : { r.unlock5, r.unlock6, r.unlock3 })
            if (u)
                unlocks[count++] = u;
        ItemCliCreatePvpItem(equipment, r.pvpItem, count, unlocks, r.color, slot, flag);
        // Keeps a second click from sending the same request again. A received template or a later
        // choice can enable the button again.
        FrameEnable(Child(PVP_CHILD_CREATE), false);
    }
    void OnChildNotify (const FrameNotify & n) override {
        // The roster speaks while the window is still being made.
        if (!Pages() || !Child(PVP_CHILD_NO_EQUIP_TEXT))
            return;
        switch (n.childId) {
            case PVP_CHILD_ROSTER:
                if (n.notifyId == POSSE_NOTIFY_SELECTED) {
                    // The old template is cleared before the pages switch agent, and UpdateCreate
                    // runs last so the button follows the template state of the new agent.
                    ItemCliClearEquipTemplate(GmItemGetAgentEquip(n.value));
                    for (unsigned kind = 0; kind < PVP_PAGES; ++kind)
                        FrameSendMessage(Page(kind), PVP_PAGE_MSG_SET_AGENT, AsMsg(n.value), nullptr);
                    FrameEnable(Child(PVP_CHILD_CHECK), n.value == CharCliAgentGetControlled());
                    UpdateCheck();
                    SelectWeaponPage();
                    UpdateCreate();
                }
                break;
            case PVP_CHILD_CREATE:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    Create(false);
                break;
            case PVP_CHILD_CHECK:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    UpdateCreate();
                break;
            case PVP_CHILD_PAGES:
                if (n.notifyId == CTL_PAGE_NOTIFY_PAGE && n.value) {
                    // Here the value carries a pointer to the page's own notification, which is
                    // why it was tested for zero first.
                    const auto & page = *reinterpret_cast<const CtlPageNotify *>((uintptr_t)n.value);
                    if (page.notifyId == PVP_PAGE_NOTIFY_COLOR) {
                        // Copies the colour to the other pages so that it stays the same across
                        // tabs. Ignoring pages that are not selected keeps a notification raised
                        // by such a copy from starting another round.
                        if (page.pageCode == SelectedKind())
                            for (unsigned kind = 0; kind < PVP_PAGES; ++kind)
                                if ((int32_t)kind != page.pageCode)
                                    FrameSendMessage(Page(kind), PVP_PAGE_MSG_SET_COLOR, AsMsg(page.value), nullptr);
                    } else if (page.notifyId == PVP_PAGE_NOTIFY_CHOICE) {
                        UpdateCheck();
                        UpdateCreate();
                    }
                } else if (n.notifyId == CTL_PAGE_NOTIFY_SELECT) {
                    UpdateCheck();
                    UpdateCreate();
                }
                break;
            case PVP_CHILD_NOTICE:
                if (n.notifyId == DLG_MSG_NOTIFY_OK)
                    UpdateCreate();
                break;
            case PVP_CHILD_CONFIRM:
                if (n.notifyId == DLG_MSG_NOTIFY_YES)
                    Create(true);
                break;
            default:
                break;
        }
    }
    // Rects are measured from the bottom left, and top is the height still free below what has
    // been placed. With H = 600, a roster 80 high and h = 16, the roster sits at y = 520 and top
    // becomes 512. A button 30 high then leaves the pages 482, starting at y = 30.
    void OnLayout (const FrameMsgLayout & layout) override {
        const float W = layout.width, H = layout.height;
        if (W <= 0 || H <= 0 || !Pages())
            return;
        const float h = FrameGetTextHeight(m_frameId);
        float top = H;
        MathVec2 size{};
        const FrameId roster = Child(PVP_CHILD_ROSTER);
        FrameMeasure(&size, roster, { W, H });
        FrameSetRect(roster, { 0, top - size.y }, { std::min(W, size.x), size.y });
        top -= size.y + h / 2;
        const FrameId bottomLeft = FrameIsShown(Child(PVP_CHILD_CHECK)) ? Child(PVP_CHILD_CHECK) : Child(PVP_CHILD_NO_EQUIP_TEXT);
        MathVec2 left{};
        FrameMeasure(&left, bottomLeft, { W, top });
        FrameSetRect(bottomLeft, { h / 2, h / 2 }, { std::min(W, left.x), left.y });
        MathVec2 button{};
        const FrameId create = Child(PVP_CHILD_CREATE);
        FrameMeasure(&button, create, { W, top });
        button.x = std::max(button.x, BUTTON_MIN_WIDTH);
        FrameSetRect(create, { W - button.x, 0 }, button);
        FrameSetRect(Pages(), { 0, button.y }, { W, std::max(0.0f, top - button.y) });
    }
    // Handles the two subscribed messages; returning false reports any other message as not
    // handled here.
    static bool Private (const FrameMsgHdr & hdr, void *, void *, int32_t * answer) {
        auto * w = static_cast<CPvpCreate *>(Ptr(hdr));
        if (hdr.msgId == UI_MSG_ACCOUNT_UNLOCKS_LOADED)
            w->UnlocksLoaded();
        else if (hdr.msgId == UI_MSG_EQUIP_SPEC_RECEIVED)
            w->TemplateReceived();
        else
            return false;
        *answer = 0;
        return true;
    }
};

} // namespace

int32_t PvpItemCreateProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CPvpCreate>(hdr, msg, result);
}
