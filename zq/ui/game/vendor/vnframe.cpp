// The vendor window: the service-page table, the window that gathers one
// page per service of an interaction, the failure texts and the game
// view's opening steps.
#include "zq/ui/game/vendor/vendor.h"

#include "zq/ui/game/gmlocal.h"
#include "zq/ui/game/gmnpcinteract.h"
#include "zq/ui/game/gmview.h"

#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"

#include <iterator>

namespace {

// Turns a vendor service into a page of a dialog. VnOpenService picks one of two dialog rows by
// the service's kind, reuses or replaces the window there, gives a new one its title and sends it
// the service. CVendorWindow then looks the kind up in the page table and adds a page to its page
// control. A page asks to close with a notification that comes back through the page control, and
// the whole window goes. Kinds and bag slots are checked against their tables in the getters, so a
// value out of range yields a null page or a default.
struct ServicePage {
    FrameProc proc;
    uint32_t title;
};
// Indexed by the service kind, so the rows must keep the order of the CHAR_TRANSACTION values. The
// null proc in row 7 makes both VnOpenService and AddService refuse that kind.
const ServicePage s_vnServicePages[CHAR_TRANSACTION_KINDS] = {
    { VnAccountNamePageProc, 58765 },
    { VnBuyPageProc, VN_TEXT_BUY },
    { VnCollectorPageProc, 968 },
    { VnCrafterPageProc, 972 },
    { VnCustomizePageProc, 977 },
    { VnGuildServicePageProc, 980 },
    { VnGuildFactionPageProc, 1008 },
    { nullptr, VN_TEXT_NONE },
    { VnGuildRegisterPageProc, 1023 },
    { VnGuildCapePageProc, 1036 },
    { VnSkillTrainerPageProc, 1038 },
    { VnSellPageProc, VN_TEXT_SELL },
    { VnTradeBuyPageProc, 1049 },
    { VnTradeSellPageProc, 1056 },
    { VnUnlockHeroPageProc, 36206 },
    { VnUnlockItemPageProc, 1071 },
    { VnUnlockSkillPageProc, 1077 },
};

struct ErrorText {
    uint32_t code;
    uint32_t text;
};
// Code 2 has no row because its text depends on the kind. Other gaps, such as 4 and 13, end in
// ERROR_TEXT_OTHER.
const ErrorText s_errorTexts[] = {
    { 1, 58771 },
    { 3, 1083 },
    { 5, 1085 },
    { 6, 1086 },
    { 7, 1088 },
    { 8, 1089 },
    { 9, 1087 },
    { 10, 1055 },
    { 11, 1064 },
    { 12, 1035 },
    { 14, 1034 },
    { 15, 1091 },
    { 17, 1090 },
    { 18, 1092 },
    { 19, 1093 },
};
constexpr uint32_t ERROR_TEXT_OTHER = 1084;

// Indexed by bag slot. The last entry breaks the run, so the preference cannot be computed as 61
// plus the slot.
const unsigned s_bagPrefs[] = { 61, 62, 63, 64, 79 };

class CVendorWindow : public UiCtlInstance {
public:
    // Serves as the code of the next page and as the bound of the loop over pages. It is never
    // lowered, so codes run from 0 without gaps.
    unsigned m_pageCount = 0;

    void OnCreate (void *) override { FrameCreate(m_frameId, VN_PAGES_STYLE, VN_CHILD_PAGES, UiCtlPageProc, nullptr, nullptr); }
    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId != VN_CHILD_PAGES)
            return;
        // Each page hears of a tab change, not just the selected one, so a page being left can
        // react too.
        if (n.notifyId == CTL_PAGE_NOTIFY_SELECT) {
            const FrameId pages = FrameGetChild(m_frameId, VN_CHILD_PAGES);
            for (unsigned code = 0; code < m_pageCount; ++code)
                if (const FrameId page = CtlPageGetItemFrame(pages, (int32_t)code))
                    FrameSendMessage(page, VN_PAGE_MSG_TAB_CHANGED, nullptr, nullptr);
        } else if (n.notifyId == CTL_PAGE_NOTIFY_PAGE) {
            // Two notifications are nested here: the outer one says that a page spoke, and its
            // value points to what the page said.
            const auto * page = reinterpret_cast<const CtlPageNotify *>((uintptr_t)n.value);
            // The window's own frame is destroyed here, so no member may be used afterwards.
            if (page && page->notifyId == VN_PAGE_NOTIFY_CLOSE)
                FrameDestroy(m_frameId);
        }
    }
    void OnMeasure (const FrameMsgMeasure & m) override {
        if (const FrameId pages = FrameGetChild(m_frameId, VN_CHILD_PAGES))
            FrameMeasure(m.size, pages, { m.width, m.height });
    }

    FrameId AddService (const UiMsgVendorService & service) {
        const FrameProc proc = VnGetServicePage(service.kind);
        if (!proc) {
            LogMsg(2, "Vendor: a service of kind %u has no page, dropped", service.kind);
            return 0;
        }
        // A server that never starts a new interaction cannot grow the
        // window without end.
        if (m_pageCount >= VN_PAGES_MAX) {
            LogMsg(2, "Vendor: a service of kind %u past the window's %u pages, dropped", service.kind, VN_PAGES_MAX);
            return 0;
        }
        // The page gets a pointer to the caller's message as its creation parameter, so it has to
        // take what it needs while it is being created.
        CtlPageItem item = { TextEncode(VnGetServiceTitle(service.kind)), 0, (int32_t)m_pageCount, proc, const_cast<UiMsgVendorService *>(&service) };
        const FrameId pages = FrameGetChild(m_frameId, VN_CHILD_PAGES);
        FrameId page = 0;
        FrameSendMessage(pages, CTL_PAGE_MSG_ADD, &item, &page);
        ++m_pageCount;
        FrameUpdateLayout(m_frameId);
        return page;
    }

    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        if (hdr.msgId != VN_MSG_ADD_SERVICE)
            return false;
        // A null message, like a refused service, reports page 0; the result pointer is optional.
        const FrameId page = msg ? static_cast<CVendorWindow *>(Ptr(hdr))->AddService(*static_cast<const UiMsgVendorService *>(msg)) : 0;
        if (result)
            *static_cast<FrameId *>(result) = page;
        return true;
    }
};

void ApplyBigForm (FrameId view, FrameId dialog) {
    // This mark lets VnOpenService see that the form is already large. The form is applied to the
    // view, while the mark and the class flag go on the dialog.
    FrameSetUserData(dialog, VN_USER_BIG);
    FrameApplyForm(view, L"GmView-Vendor-Big");
    FrameSetClassFlags(dialog, UiCtlDlgProc, VN_DIALOG_CLASS_FLAG_BIG, 0);
}

} // namespace

FrameProc VnGetServicePage (uint32_t kind) {
    return kind < std::size(s_vnServicePages) ? s_vnServicePages[kind].proc : nullptr;
}

uint32_t VnGetServiceTitle (uint32_t kind) {
    return kind < std::size(s_vnServicePages) ? s_vnServicePages[kind].title : VN_TEXT_NONE;
}

uint32_t VnGetTransactionErrorText (uint32_t errorCode, uint32_t kind) {
    // The one code whose text depends on the kind: setting an account name gives 58770,
    // registering a guild 1033, anything else 1084.
    if (errorCode == 2)
        return kind == CHAR_TRANSACTION_ACCT_NAME_SET ? 58770 : kind == CHAR_TRANSACTION_GUILD_REGISTER ? 1033
                                                                                                        : ERROR_TEXT_OTHER;
    for (const ErrorText & e : s_errorTexts)
        if (e.code == errorCode)
            return e.text;
    return ERROR_TEXT_OTHER;
}

unsigned VnBagSlotGetPref (unsigned bagSlot) {
    // Slots from 5 on answer PREF_FLAGS, which callers have to take as no preference.
    return bagSlot < std::size(s_bagPrefs) ? s_bagPrefs[bagSlot] : PREF_FLAGS;
}

int32_t VnFrameProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CVendorWindow>(hdr, msg, result);
}

FrameId VnOpenService (FrameId view, const UiMsgVendorService & service) {
    // Checked before anything is destroyed, so a refused service leaves an open window as it was.
    if (!VnGetServicePage(service.kind)) {
        LogMsg(2, "Vendor: a service of kind %u has no page, no window opened", service.kind);
        return 0;
    }
    const bool npc = service.kind == CHAR_TRANSACTION_GUILD_ADJUST_FACTION;
    const unsigned row = npc ? DLG_VENDOR_NPC : DLG_VENDOR;
    // Either kind makes an open normal window large when it joins. A later ordinary service does
    // not shrink it again.
    const bool big = service.kind == CHAR_TRANSACTION_GUILD_REGISTER || service.kind == CHAR_TRANSACTION_GUILD_TABARD;
    FrameId dialog = DialogGetFrame(view, row);
    if (dialog && service.newInteraction) {
        FrameDestroy(dialog);
        dialog = 0;
    }
    // Runs even if no dialog was open, since the vendor agent changes and the NPC dialogs must
    // end. The row is read again because closing them may have changed it.
    if (service.newInteraction) {
        GmViewSetVendorAgent(service.vendorAgent);
        GmViewCloseNpcDialogs(view);
        dialog = DialogGetFrame(view, row);
    }
    bool title = false;
    if (npc) {
        if (!dialog) {
            dialog = GmViewOpenDialog(view, DLG_VENDOR_NPC, true, nullptr);
            title = true;
        }
    } else if (!dialog) {
        dialog = GmViewOpenDialog(view, DLG_VENDOR, true, nullptr);
        if (!dialog)
            return 0;
        // An ordinary window is marked with 0, so that a guild service joining later finds it not
        // yet large.
        FrameSetUserData(dialog, big ? VN_USER_BIG : 0);
        if (big)
            ApplyBigForm(view, dialog);
        else {
            FrameApplyForm(view, L"GmView-Vendor");
            (void)GmViewPlaceFromPref(dialog, GM_VENDOR_WINDOW_PREF);
        }
        title = true;
    } else if (big && FrameGetUserData(dialog) != VN_USER_BIG)
        ApplyBigForm(view, dialog);
    if (!dialog)
        return 0;
    // Only a window opened by this call gets a title; a service that joins leaves it alone. A null
    // or empty name falls back to a fixed text.
    if (title) {
        const wchar_t * name = CharCliAgentGetName(service.vendorAgent);
        FrameSetTitle(dialog, name && *name ? name : TextEncode(VN_TEXT_NO_TITLE));
    }
    // No result is asked for, so the dialog is returned even when the window drops the service at
    // its page limit.
    FrameSendMessage(dialog, VN_MSG_ADD_SERVICE, const_cast<UiMsgVendorService *>(&service), nullptr);
    return dialog;
}

void VnSetRectFromTop (FrameId frameId, const MathVec2 & posFromTop, const MathVec2 & size, float parentHeight) {
    // Frame positions count from the bottom edge. In a parent 100 high, a frame 20 high placed 10
    // from the top gets y = 100 - 10 - 20 = 70.
    FrameSetRect(frameId, { posFromTop.x, parentHeight - posFromTop.y - size.y }, size);
}
