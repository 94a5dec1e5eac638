// The account storage window, its paged control and the paged control's
// icon tabs.
#include "zq/ui/game/inventory/invaccount.h"

#include "zq/ui/game/gmgold.h"
#include "zq/ui/game/gmgoldedit.h"
#include "zq/ui/game/gmgoldsplit.h"
#include "zq/ui/game/gmhud.h"
#include "zq/ui/game/inventory/inv.h"
#include "zq/ui/game/inventory/invelementbag.h"

#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/item/cli/itemcli.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/controls/uitip.h"

#include <algorithm>
#include <cwchar>
#include <tuple>

namespace {

constexpr uint32_t TEXT_DEPOSIT = 796;
constexpr uint32_t TEXT_DEPOSIT_OK = 797;
constexpr uint32_t TEXT_DEPOSIT_PROMPT = 798;
constexpr uint32_t TEXT_WITHDRAW = 799;
constexpr uint32_t TEXT_WITHDRAW_OK = 800;
constexpr uint32_t TEXT_WITHDRAW_PROMPT = 801;
constexpr uint32_t PAGES_STYLE = 0x22300;
constexpr uint32_t GOLD_STYLE = 0x10300;
constexpr uint32_t BUTTON_STYLE = 0x20300;
constexpr uint32_t PANE_STYLE_NO_TITLE = 0x1000;
constexpr unsigned PANES = ITEM_STORAGE_PANES_MAX;
// Page codes below this, plus one when the extra pane flag is set, are open for use: 0 to 12
// without the flag, 0 to 13 with it. OnCreate disables panes by this limit and the tab painting
// fades by it, so both have to keep using the same sum.
constexpr unsigned ENABLED_PANES = 13;
// Doubles as the icon index of the materials tab and as the mark by which painting exempts that
// tab from fading.
constexpr unsigned ICON_MATERIALS = 17;
constexpr unsigned ICONS = 18;
constexpr uint32_t SPLIT_MODIFIER = 0x4;
constexpr uint32_t ELEMENT_BAG_SLOT = 5;

// Carries a 32-bit number through a pointer-sized message or create parameter. The result is a
// number in disguise and must not be dereferenced; WordOf turns it back.
void * Word (uint32_t w) {
    return reinterpret_cast<void *>((uintptr_t)w);
}
uint32_t WordOf (const void * p) {
    return (uint32_t) reinterpret_cast<uintptr_t>(p);
}

// One image list shared by the tabs. s_iconUsers counts the class inits that have not yet been
// matched by a class term, and the list lives while that count is above zero.
HFrameImageList s_iconImageList;
unsigned s_iconUsers;

class CAccount : public UiCtlInstance {
public:
    // Kept as 0 or 1, because it is added to ENABLED_PANES as a number.
    uint32_t m_extra = 0;

    FrameId Child (int32_t id) const {
        return FrameGetChild(m_frameId, id);
    }

    void EnableButtons () {
        FrameEnable(Child(INV_ACCOUNT_CHILD_DEPOSIT), InvAccountCanDeposit());
        FrameEnable(Child(INV_ACCOUNT_CHILD_WITHDRAW), InvAccountCanWithdraw());
    }

    // Without the storage record the window stays without children. Later calls cope with that,
    // since Place and Click both skip a child that isn't there.
    void OnCreate (void * param) override {
        const auto * open = param ? static_cast<const UiMsgStorageOpen *>(param) : nullptr;
        if (!open) {
            LogMsg(1, "InvAccount: opened without the storage record");
            return;
        }
        const unsigned n = ItemCliGetStorageBagCount();
        m_extra = open->extraPane ? 1 : 0;
        const unsigned enabled = ENABLED_PANES + m_extra;
        const bool materials = open->materialPane != 0;
        // The panes go without a title as soon as there is more than one bag or a materials pane.
        // With a single bag and no materials pane the style is 0, and add gives each pane the "no
        // bag" text as its title.
        const uint32_t paneStyle = materials || n > 1 ? PANE_STYLE_NO_TITLE : 0;
        // Read before the pages exist, because a page selection reported during the setup writes
        // this same preference through OnChildNotify.
        const auto selected = (int32_t)PrefGetValue(INV_ACCOUNT_PREF_PAGE);
        // The flag travels as the parameter value itself, which InvAccountPageProc unpacks on
        // create and later hands to its tabs on request.
        const FrameId pages = FrameCreate(m_frameId, PAGES_STYLE, INV_ACCOUNT_CHILD_PAGES, InvAccountPageProc, Word(m_extra), L"Pages");
        TArray<wchar_t> noBag;
        TextEncodeTo(&noBag, INV_ACCOUNT_TEXT_NO_BAG);
        // The page code doubles as the key for disabling, for matching the remembered page and for
        // the tab's text and icon. Disabling comes before selecting, so a remembered page that is
        // now disabled is still sent a select after its disable.
        auto add = [&] (int32_t code, uint32_t bagSlot, bool disabled) {
            const FrameId page = CtlPageAdd(pages, nullptr, paneStyle, code, InvBagProc, Word(bagSlot));
            if (disabled)
                FrameSendMessage(pages, CTL_PAGE_MSG_DISABLE, Word((uint32_t)code), nullptr);
            if (!paneStyle && page)
                FrameSetTitle(page, noBag.Ptr());
            if (code == selected)
                FrameSendMessage(pages, CTL_PAGE_MSG_SELECT, Word((uint32_t)code), nullptr);
        };
        // A bag without slots gets no pane, but the later bags keep their own index as page code.
        // If bag 1 of 3 is empty, the codes are 0 and 2, and icons and the saved page still match.
        for (unsigned i = 0; i < n; ++i)
            if (ItemCliGetBagSlotCount(ITEM_STORAGE_BAG_SLOT_FIRST + i) != 0)
                add((int32_t)i, ITEM_STORAGE_BAG_SLOT_FIRST + i, i >= enabled);
        // Fills the codes from the bag count up to PANES with disabled panes on bag slot 0, so
        // their tabs still show. With n at or above PANES nothing is added.
        for (unsigned i = n; i < PANES; ++i)
            add((int32_t)i, 0, true);
        // Added apart from the lambda because it uses another frame procedure and has no disabled
        // state here.
        if (materials) {
            CtlPageAdd(pages, nullptr, PANE_STYLE_NO_TITLE, INV_ACCOUNT_PAGE_MATERIALS, InvElementBagProc, Word(ELEMENT_BAG_SLOT));
            if (selected == INV_ACCOUNT_PAGE_MATERIALS)
                FrameSendMessage(pages, CTL_PAGE_MSG_SELECT, Word((uint32_t)INV_ACCOUNT_PAGE_MATERIALS), nullptr);
        }
        if (const FrameId gold = FrameCreate(m_frameId, GOLD_STYLE, INV_ACCOUNT_CHILD_GOLD, GmGoldProc, nullptr, L"StorageGold"))
            FrameAddClass(gold, UiCtlBackgroundProc, 0);
        for (const auto & [id, text, name] : { std::tuple{ INV_ACCOUNT_CHILD_DEPOSIT, TEXT_DEPOSIT, L"Deposit" }, std::tuple{ INV_ACCOUNT_CHILD_WITHDRAW, TEXT_WITHDRAW, L"Withdraw" } }) {
            TArray<wchar_t> label;
            TextEncodeTo(&label, text);
            if (const FrameId b = FrameCreate(m_frameId, BUTTON_STYLE, id, UiCtlBtnProc, label.Ptr(), name))
                FrameSetClassFlags(b, UiCtlBtnProc, UI_CTL_BTN_CHECK_ART, 0);
        }
        FrameSetMouseFlags(m_frameId, 8, 0);
        // Both gold messages arrive in AccountDrop, which refreshes the buttons before passing
        // them on.
        FrameSubscribe(m_frameId, UI_MSG_GOLD_CHARACTER_CHANGED);
        FrameSubscribe(m_frameId, UI_MSG_GOLD_STORAGE_CHANGED);
        EnableButtons();
    }

    // Picks the shortest way to an amount: with a maximum of 0 nothing happens, with 1 the single
    // coin moves at once, and from 2 up a dialog asks. The dialog's answer comes back through
    // OnChildNotify to Move.
    void MoveOrAsk (bool deposit) {
        const uint32_t max = deposit ? GmGoldGetDepositMax() : GmGoldGetWithdrawMax();
        if (!max)
            return;
        if (max == 1) {
            Move(deposit, 1);
            return;
        }
        const int32_t id = deposit ? INV_ACCOUNT_CHILD_DEPOSIT_DIALOG : INV_ACCOUNT_CHILD_WITHDRAW_DIALOG;
        // One dialog per direction: a second click while it is open leaves the open one alone.
        if (Child(id))
            return;
        TArray<wchar_t> prompt, ok;
        TextEncodeTo(&prompt, deposit ? TEXT_DEPOSIT_PROMPT : TEXT_WITHDRAW_PROMPT);
        TextEncodeTo(&ok, deposit ? TEXT_DEPOSIT_OK : TEXT_WITHDRAW_OK);
        // The record points into prompt and ok, so both arrays have to stay alive across the
        // FrameCreate call.
        GmGoldSplitCreate create = { prompt.Ptr(), ok.Ptr() };
        if (const FrameId dialog = FrameCreate(m_frameId, deposit ? GM_GOLD_SPLIT_STYLE_DEPOSIT : GM_GOLD_SPLIT_STYLE_WITHDRAW, id, GmGoldSplitProc, &create, L"GmGoldSplit")) {
            FrameAddClass(dialog, UiCtlDlgProc, 0);
            // Over the panes, in the middle of the window (Place).
            FrameSetLayer(dialog, 1);
            // The dialog gets its position from Place, which runs on a layout pass, so one has to
            // be requested here.
            FrameInvalidateLayout(m_frameId);
        }
    }

    // Reads both balances and the limit afresh, since they may have changed while the dialog was
    // open. The new totals are sent as a pair with an unchanged sum: depositing 50 with 500
    // carried and 200 stored sends 450 and 250.
    static void Move (bool deposit, uint32_t amount) {
        const uint32_t carried = ItemCliGetGold(), stored = ItemCliGetStorageGold();
        const uint32_t max = deposit ? GmGoldGetDepositMax() : GmGoldGetWithdrawMax();
        // The unsigned subtractions below have no check of their own; they rely on this limit
        // being no larger than the gold on the giving side.
        if (!amount || amount > max) {
            LogMsg(1, "InvAccount: %s of %u gold refused (at most %u)", deposit ? "deposit" : "withdrawal", amount, max);
            return;
        }
        if (deposit)
            ItemCliMoveGold(carried - amount, stored + amount);
        else
            ItemCliMoveGold(carried + amount, stored - amount);
    }

    void OnChildNotify (const FrameNotify & n) override {
        switch (n.childId) {
            case INV_ACCOUNT_CHILD_PAGES:
                // A page code above the preference's range is stored as 0, so the next opening
                // looks for the first page.
                if (n.notifyId == CTL_PAGE_NOTIFY_SELECT)
                    PrefSetValue(INV_ACCOUNT_PREF_PAGE, n.value <= INV_ACCOUNT_PREF_PAGE_MAX ? n.value : 0);
                break;
            case INV_ACCOUNT_CHILD_GOLD:
                // A drag out of the stored gold that ends with accept set acts as a press of the
                // withdraw button, so it follows the same path to MoveOrAsk.
                if (const auto * d = static_cast<const FrameMsgDrag *>(n.param); n.notifyId == GM_GOLD_NOTIFY_DRAG_END && d && d->accept)
                    Click(INV_ACCOUNT_CHILD_WITHDRAW);
                break;
            case INV_ACCOUNT_CHILD_DEPOSIT:
            case INV_ACCOUNT_CHILD_WITHDRAW:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    MoveOrAsk(n.childId == INV_ACCOUNT_CHILD_DEPOSIT);
                break;
            case INV_ACCOUNT_CHILD_DEPOSIT_DIALOG:
            case INV_ACCOUNT_CHILD_WITHDRAW_DIALOG:
                if (n.notifyId == GM_GOLD_SPLIT_NOTIFY_DONE)
                    Move(n.childId == INV_ACCOUNT_CHILD_DEPOSIT_DIALOG, n.value);
                break;
            default:
                break;
        }
    }

    // Drags go through the real button, so a disabled button blocks them just as it blocks a
    // click.
    void Click (int32_t button) {
        const FrameId b = Child(button);
        if (b && FrameIsEnabled(b))
            FrameSendMessage(b, CTL_BTN_MSG_CLICK, nullptr, nullptr);
    }

    // Serves both measuring and placing, so the two can't drift apart. The rectangle m is passed
    // from step to step, which makes the order of the calls the layout: gold, half a text line,
    // the two buttons, a full line, then the pages.
    void Place (bool measure, float width, float height, MathVec2 * occupied) {
        const float h = FrameGetTextHeight(m_frameId);
        MathRect m = { 0, 0, width, height };
        auto place = [&] (FrameId child, uint32_t flags, FrameMarginsParams p) {
            if (!child)
                return;
            if (measure)
                FrameMarginsPlaceMeasure(child, flags, &m, occupied, &p);
            else
                FrameMarginsPlace(child, flags, &m, &p);
        };
        place(Child(INV_ACCOUNT_CHILD_GOLD), 0x112, { 0, 0, 24, 0, 0, 0, 0 });
        FrameMarginsConsume(h / 2, FRAME_MARGINS_TOP, &m);
        place(Child(INV_ACCOUNT_CHILD_DEPOSIT), 0x112, { 4, 120, 0, 0, 0, 0, 0 });
        place(Child(INV_ACCOUNT_CHILD_WITHDRAW), 0x112, { 4, 120, 0, 0, 0, 0, 0 });
        FrameMarginsConsume(h, FRAME_MARGINS_TOP, &m);
        place(Child(INV_ACCOUNT_CHILD_PAGES), 0x112, {});
        // Open dialogs lie over the panes and must not add to the window's measured size.
        if (measure)
            return;
        // An amount asked for stands in the middle of the window, at its
        // own size, never wider or taller than the window.
        for (const int32_t id : { INV_ACCOUNT_CHILD_DEPOSIT_DIALOG, INV_ACCOUNT_CHILD_WITHDRAW_DIALOG })
            if (const FrameId dialog = Child(id)) {
                MathVec2 size = {};
                FrameMeasure(&size, dialog, { width, height });
                // Clamping comes before centring so the offsets can't go negative. In a window 400
                // wide, a dialog of 300 starts at 50, and one of 500 is cut to 400 and starts at
                // 0.
                size = { std::min(size.x, width), std::min(size.y, height) };
                FrameSetRect(dialog, { (width - size.x) / 2, (height - size.y) / 2 }, size);
            }
    }

    void OnLayout (const FrameMsgLayout & layout) override {
        Place(false, layout.width, layout.height, nullptr);
    }

    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (!measure.size)
            return;
        MathVec2 occupied = { 0, 0 };
        Place(true, measure.width, measure.height, &occupied);
        *measure.size = occupied;
    }
};

// Stands in front of the instance procedure. Gold messages refresh the buttons and still go on to
// it, while drag messages end here. The instance pointer is null when no object is attached, and
// then everything is passed through.
int32_t AccountDrop (const FrameMsgHdr & hdr, void * msg, void * result) {
    auto * a = hdr.param && *hdr.param ? static_cast<CAccount *>(UiCtlInstance::Ptr(hdr)) : nullptr;
    if (a && (hdr.msgId == UI_MSG_GOLD_CHARACTER_CHANGED || hdr.msgId == UI_MSG_GOLD_STORAGE_CHANGED))
        a->EnableButtons();
    if (a && hdr.msgId == FRAME_MSG_DRAG_OVER) {
        // The comparison and the maximum together form the condition, so character gold is
        // accepted only while some of it can be deposited; any other drag gets 0.
        if (const auto * d = static_cast<const FrameMsgDrag *>(msg); d && d->accept)
            *static_cast<uint32_t *>(d->accept) = d->code == MOUSE_OP_DRAG_CHARACTER_GOLD && GmGoldGetDepositMax() != 0 ? INV_ACCOUNT_DROP_GOLD : 0;
        return 0;
    }
    if (a && hdr.msgId == FRAME_MSG_DRAG_DROP) {
        // The drop carries no amount of its own; the deposit button's click leads to MoveOrAsk,
        // which settles it.
        if (const auto * d = static_cast<const FrameMsgDrag *>(msg); d && d->code == MOUSE_OP_DRAG_CHARACTER_GOLD)
            a->Click(INV_ACCOUNT_CHILD_DEPOSIT);
        return 0;
    }
    return UiCtlInstanceProc<CAccount>(hdr, msg, result);
}

// The paged control's class: its create parameter is the extra pane flag.
struct Pages {
    uint32_t extra;
};

// The tabs.

int32_t TabPageCode (FrameId tab) {
    // The parent writes the answer into this local during the notification. If nobody answers, -1
    // remains, and InvAccountGetTab turns that into an empty entry.
    int32_t code = -1;
    FrameNotifyParent(tab, INV_ACCOUNT_TAB_NOTIFY_PAGE_CODE, 0, &code);
    return code;
}
uint32_t TabExtra (FrameId tab) {
    // Stays 0 without an answer, which gives the lower limit of enabled panes.
    uint32_t extra = 0;
    FrameNotifyParent(tab, INV_ACCOUNT_TAB_NOTIFY_EXTRA, 0, &extra);
    return extra;
}

void ClickTab (FrameId tab) {
    FrameSendMessage(tab, CTL_BTN_MSG_CLICK, nullptr, nullptr);
}

} // namespace

// The page code is the row number, and each row holds a text id and an icon index. Icons don't
// follow page order: code 4 gives text 87534 and icon 8. Reordering rows would therefore change
// what existing pages show.
InvAccountTab InvAccountGetTab (int32_t pageCode) {
    static const InvAccountTab s_tabs[INV_ACCOUNT_PAGES] = {
        { 47760, 0 },
        { 47761, 1 },
        { 47762, 2 },
        { 47763, 3 },
        { 87534, 8 },
        { 87535, 9 },
        { 87536, 10 },
        { 87537, 11 },
        { 87538, 4 },
        { 100282, 5 },
        { 100283, 6 },
        { 100284, 7 },
        { 100285, 12 },
        { 100279, 16 },
        { 18435, ICON_MATERIALS },
    };
    // A text of 0 marks an unknown page; the tab then gets neither tooltip nor icon.
    if (pageCode < 0 || pageCode >= (int32_t)INV_ACCOUNT_PAGES)
        return { 0, 0 };
    return s_tabs[pageCode];
}

// Asks just whether a deposit of at least one coin is possible; how much may move is decided by
// GmGoldGetDepositMax.
bool InvAccountCanDeposit () {
    return ItemCliGetGold() != 0 && ItemCliGetStorageGold() < ITEM_GOLD_STORAGE_MAX;
}

bool InvAccountCanWithdraw () {
    return ItemCliGetStorageGold() != 0 && ItemCliGetGold() < ITEM_GOLD_CHARACTER_MAX;
}

int32_t InvAccountProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return AccountDrop(hdr, msg, result);
}

// Extends the standard page control: it swaps in the icon tabs and answers their questions, which
// reach it as child notifications. Whatever it doesn't answer goes on to the base class.
int32_t InvAccountPageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY) {
        *static_cast<FrameClassQuery *>(msg)->baseProc = UiCtlPageProc;
        return FrameDefProc(hdr, msg, result);
    }
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    auto * p = static_cast<Pages *>(*hdr.param);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            // On create, msg points to the parameter, and the parameter is the flag itself, hence
            // the single dereference. The object belongs to this frame and is deleted on destroy.
            p = new Pages{ WordOf(msg ? *static_cast<void **>(msg) : nullptr) ? 1u : 0u };
            *hdr.param = p;
            break;
        // The slot is cleared before the base class sees the message, so a notification sent
        // during its teardown finds p null instead of a deleted object.
        case FRAME_MSG_DESTROY:
            delete p;
            *hdr.param = nullptr;
            return FrameDefProc(hdr, msg, result);
        case CTL_PAGE_MSG_GET_METRICS: {
            // The base class has to fill the metrics first; replacing the procedure beforehand
            // would be overwritten. A null btnProc is left null.
            const int32_t r = FrameDefProc(hdr, msg, result);
            if (auto * m = static_cast<CtlPageMetrics *>(result); m && m->btnProc)
                m->btnProc = InvAccountTabProc;
            return r;
        }
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * n = static_cast<const FrameNotify *>(msg);
            // Tabs and pages are both children here, so other senders are filtered out before the
            // button's id is translated into a page code.
            if (!n || !p || !CtlPageIsBtnCode(n->childId))
                break;
            const int32_t code = CtlPageGetPageCode(hdr.frameId, n->childId);
            if (n->notifyId == INV_ACCOUNT_TAB_NOTIFY_DROP) {
                // The tab knows just the item, so the drop is handed to the page behind the tab.
                // The parameter points to a local of the sending tab and is valid only during this
                // call.
                if (const FrameId page = CtlPageGetItemFrame(hdr.frameId, code); page && n->param)
                    FrameSendMessage(page, INV_BAG_MSG_DROP_ON_TAB, n->param, nullptr);
                return 0;
            }
            if (n->notifyId == INV_ACCOUNT_TAB_NOTIFY_PAGE_CODE) {
                if (n->param)
                    *static_cast<int32_t *>(n->param) = code;
                return 0;
            }
            if (n->notifyId == INV_ACCOUNT_TAB_NOTIFY_EXTRA) {
                if (n->param)
                    *static_cast<uint32_t *>(n->param) = p->extra;
                return 0;
            }
            break;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t InvAccountTabProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = UiCtlPageTabProc;
            return FrameDefProc(hdr, msg, result);
        case FRAME_MSG_CLASS_INIT:
            // The post-increment makes the test true for the first user alone. With two users the
            // count goes 0, 1, 2 and the list is created once; on the way back it is closed when
            // the count returns to 0.
            if (!s_iconUsers++)
                s_iconImageList = FrameImageListCreate(17, 7, 18, { 32, 32 }, { 256, 256 }, UiArtPath(INV_ACCOUNT_ART_ICONS).chars, ICONS);
            break;
        case FRAME_MSG_CLASS_TERM:
            if (s_iconUsers && !--s_iconUsers && s_iconImageList) {
                HandleClose(s_iconImageList);
                s_iconImageList = nullptr;
            }
            break;
        case FRAME_MSG_CREATE: {
            // The tab asks its parent while still being created, so the page control's own data
            // must already be attached by then.
            const InvAccountTab tab = InvAccountGetTab(TabPageCode(hdr.frameId));
            if (tab.text) {
                const wchar_t * text = TextEncode(tab.text);
                // The tooltip's size is in bytes and includes the terminator: five characters make
                // 12 bytes with a two-byte wchar_t.
                FrameSetTooltip(hdr.frameId, 0, UiTipProc, text, (unsigned)((wcslen(text) + 1) * sizeof(wchar_t)));
                FrameSetTooltipPlacement(hdr.frameId, 10, 5, { 0, 0 });
            }
            FrameSetMouseFlags(hdr.frameId, 8, 0);
            break;
        }
        case FRAME_MSG_UPDATE_CONTENT:
            if (const auto * u = static_cast<const FrameMsgUpdateContent *>(msg)) {
                const int32_t code = TabPageCode(hdr.frameId);
                const InvAccountTab tab = InvAccountGetTab(code);
                // The shorter side keeps the icon square. A rect of 43 by 32 gives side 32 and a
                // square from x 10 to 42 and y 4 to 36, which is 4 past the lower edge.
                const float side = u->rect.x1 - u->rect.x0 < u->rect.y1 - u->rect.y0 ? u->rect.x1 - u->rect.x0 : u->rect.y1 - u->rect.y0;
                const MathRect square = { u->rect.x0 + 10, u->rect.y1 + 4 - side, u->rect.x0 + 10 + side, u->rect.y1 + 4 };
                if (s_iconImageList && tab.text)
                    FrameAddImageContent(hdr.frameId, square, s_iconImageList, tab.icon, 5, nullptr);
                // With the extra flag off, code 13 is faded; with it on, it isn't. The materials
                // row has code 14, which is past the limit either way, so it needs the icon test
                // to stay bright.
                if (code >= (int32_t)(ENABLED_PANES + TabExtra(hdr.frameId)) && tab.icon != ICON_MATERIALS)
                    FrameFade(hdr.frameId, 0.5f, 0.5f, 0, FRAME_FADE_FROM_SOURCE);
            }
            break;
        case FRAME_MSG_GET_MARGINS:
            if (result)
                *static_cast<MathRect *>(result) = { 0, 0, 0, 0 };
            return 0;
        case FRAME_MSG_MEASURE:
            if (const auto * m = static_cast<const FrameMsgMeasure *>(msg); m && m->size)
                *m->size = { 43, 32 };
            return 0;
        case FRAME_MSG_DROP_TARGET:
            // A non-null msg starts the hover timer and a null one stops it. When it fires, the
            // tab is clicked, so holding a drag over a tab opens its page.
            if (msg)
                FrameSetTimer(hdr.frameId, INV_ACCOUNT_TAB_TIMER, INV_ACCOUNT_TAB_HOVER_SECONDS);
            else
                FrameKillTimer(hdr.frameId, INV_ACCOUNT_TAB_TIMER);
            return 0;
        case FRAME_MSG_TIMER:
            if (const auto * t = static_cast<const FrameMsgTimer *>(msg); t && t->code == INV_ACCOUNT_TAB_TIMER) {
                ClickTab(hdr.frameId);
                return 0;
            }
            break;
        case FRAME_MSG_DRAG_OVER:
            if (const auto * d = static_cast<const FrameMsgDrag *>(msg); d && d->accept) {
                const uint32_t item = WordOf(d->data);
                bool ok = d->code == MOUSE_OP_DRAG_ITEM;
                // Other pages accept any dragged item at this point; the materials page asks about
                // the particular item first.
                if (ok && TabPageCode(hdr.frameId) == INV_ACCOUNT_PAGE_MATERIALS)
                    ok = InvElementBagAccepts(item);
                *static_cast<uint32_t *>(d->accept) = ok ? INV_ACCOUNT_DROP_ITEM : 0;
            }
            return 0;
        case FRAME_MSG_DRAG_DROP:
            if (const auto * d = static_cast<const FrameMsgDrag *>(msg); d && d->code == MOUSE_OP_DRAG_ITEM) {
                const bool split = (d->modifiers & SPLIT_MODIFIER) != 0;
                // A split drop opens the page before the item is forwarded, so the page is already
                // selected when it handles the request.
                if (split)
                    ClickTab(hdr.frameId);
                // Passes the item along with 1 for a split or 0 for a plain drop. The parent
                // forwards it synchronously, so a local is enough.
                InvItemPair pair = { WordOf(d->data), split ? 1u : 0u };
                FrameNotifyParent(hdr.frameId, INV_ACCOUNT_TAB_NOTIFY_DROP, 0, &pair);
                // Without this, a hover timer still running after the drop could switch the page.
                FrameKillTimer(hdr.frameId, INV_ACCOUNT_TAB_TIMER);
            }
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
