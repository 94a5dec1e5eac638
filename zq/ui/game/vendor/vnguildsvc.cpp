// The guild service page (services sold to the player's guild for gold)
// and the guild faction page (5000 of the player's faction points given
// to the guild's faction, confirmed by typing the player's name).
#include "zq/ui/game/vendor/vendor.h"

#include "zq/ui/game/controls/skillctl.h"
#include "zq/ui/game/gmgold.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charstat.h"
#include "zq/char/cli/charvendor.h"
#include "zq/chat/chat.h"
#include "zq/comm/comm.h"
#include "zq/const/const.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/item/cli/itemcli.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/controls/uitip.h"
#include "zq/ui/ui.h"
#include "zq/ui/uidialog.h"

#include <cstring>
#include <cwchar>
#include <iterator>

namespace {

// Numbers travel in the message's pointer argument itself, widened through uintptr_t so the cast
// fits a pointer of another size. A receiver must read such a message with WordOf and never
// dereference it.
void * Word (uint32_t value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}
// Undoes Word: only the low 32 bits come back, which is all that Word put in.
uint32_t WordOf (const void * msg) {
    return (uint32_t) reinterpret_cast<uintptr_t>(msg);
}
// Word 4 of a service description: an integer in the factor's place.
uint32_t Word4 (const UiMsgVendorService & service) {
    // The bytes are copied, not converted: a numeric cast of the factor would change the bit
    // pattern, and with it the service mask or faction number that the pages read here.
    uint32_t w;
    std::memcpy(&w, &service.factor, sizeof(w));
    return w;
}

constexpr uint32_t TEXT_OWNED = 981;
constexpr uint32_t TEXT_BUY = 982;
constexpr uint32_t TEXT_OWNED_TIP = 984;
constexpr uint32_t TEXT_GOLD_TIP = 983;
constexpr uint32_t TEXT_SERVICE_HELP = 985;
constexpr uint32_t TEXT_BOUGHT = 1834;
constexpr unsigned CHAT_CHANNEL_SYSTEM = 10;
constexpr uint32_t ART_SERVICE_ICONS = 0x2ac21;
// The count handed to FrameImageListCreate. The icon column of s_services uses 0 to 13, so a row
// with a higher icon needs this raised too.
constexpr unsigned SERVICE_ICONS = 14;

// The name and description are text ids for TextEncode; a negative icon means the service has no
// image.
struct ServiceRow {
    uint32_t name;
    uint32_t description;
    int32_t icon;
};
// Indexed by service number, so the order of the rows matters. Row 0 is a blank entry. The icon
// doesn't always follow the number: service 11 shows image 10, while service 12 has texts 79112
// and 79113 and image 13.
const ServiceRow s_services[CONST_GUILD_SERVICES] = {
    { VN_TEXT_NONE, VN_TEXT_NONE, -1 },
    { 986, 987, 0 },
    { 988, 989, 1 },
    { 990, 991, 2 },
    { 992, 993, 3 },
    { 994, 995, 4 },
    { 996, 997, 5 },
    { 998, 999, 6 },
    { 1000, 1001, 7 },
    { 1002, 1003, 8 },
    { 1004, 1005, 9 },
    { 1006, 1007, 10 },
    { 79112, 79113, 13 },
    { 79114, 79115, 11 },
    { 79116, 79117, 12 },
};
const ServiceRow s_noService = { VN_TEXT_NONE, VN_TEXT_NONE, -1 };

// Accepts any number: one past the table, including the "none" value CONST_GUILD_SERVICES, yields
// the blank row, so callers need no range check before reading the texts.
const ServiceRow & RowOf (uint32_t service) {
    return service < std::size(s_services) ? s_services[service] : s_noService;
}

// ---------------------------------------------------------------------------
// The service entry: a list row or, with VN_GUILD_SERVICE_STYLE_DETAIL, the
// page's detail.

HFrameImageList s_iconImageList;

// The icon: the image of the service shown (user word + 1; 0 none).
int32_t ServiceIconProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // The picture is drawn from the frame's user data when the frame builds its elements, which is
    // why SetService must invalidate the frame after changing that data.
    if (hdr.msgId == FRAME_MSG_ADD_ELEMENT) {
        const auto * e = static_cast<const FrameElement *>(msg);
        const uint32_t image = FrameGetUserData(hdr.frameId);
        // User data 0 means no picture, hence the offset of one: icon 0 is stored as 1 and drawn
        // as image 0. The list handle is tested as well, since it exists only between the class
        // init and term messages of VnGuildServiceProc.
        if (e && e->kind == 0 && image && s_iconImageList) {
            const MathRect rect = { e->rect[0], e->rect[1], e->rect[2], e->rect[3] };
            FrameAddImageContent(hdr.frameId, rect, s_iconImageList, image - 1, 0, nullptr);
        }
        return 0;
    }
    // The size is fixed at 32 by 32, whatever space is offered.
    if (hdr.msgId == FRAME_MSG_MEASURE && msg) {
        *static_cast<const FrameMsgMeasure *>(msg)->size = { 32, 32 };
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

// One class serves both looks, and the style bit decides which children exist: the detail has a
// description, the list row a selection mark. Code that addresses either of these must expect
// Child to find nothing. The page drives an entry by messages, and the entry reports clicks to its
// parent.
class CGuildServiceEntry : public UiCtlInstance {
public:
    // CONST_GUILD_SERVICES stands for "no service yet". The detail starts out this way because the
    // page creates it without a parameter.
    uint32_t m_service = CONST_GUILD_SERVICES;
    bool m_owned = false;

    bool IsDetail () const { return FrameTestStyles(m_frameId, VN_GUILD_SERVICE_STYLE_DETAIL); }
    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    void OnCreate (void * param) override {
        FrameCreate(m_frameId, 0, VN_GUILD_SERVICE_CHILD_ICON, ServiceIconProc, nullptr, L"Icon");
        // The "owned" text starts hidden and the price visible, matching m_owned = false, so an
        // entry created without a parameter is already consistent.
        const FrameId owned = FrameCreate(m_frameId, 0, VN_GUILD_SERVICE_CHILD_OWNED, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_OWNED)), L"TxtOwned");
        FrameSetTextStyle(owned, 4);
        FrameShow(owned, 0);
        FrameSetTextStyle(FrameCreate(m_frameId, 0, VN_GUILD_SERVICE_CHILD_NAME, CtlTextProc, nullptr, L"TxtName"), IsDetail() ? 7 : 64);
        if (IsDetail()) {
            // The multi-line text is the page inside a scrolling view. The child id therefore
            // names the view, and SetService has to go through CtlViewGetPage to reach the text.
            CtlViewFrameDef page = { 0, CtlTextMlProc, nullptr };
            FrameCreate(m_frameId, 0x20000, VN_GUILD_SERVICE_CHILD_DESCRIPTION, UiCtlViewProc, &page, L"Description");
        }
        FrameCreate(m_frameId, GM_GOLD_STYLE_NO_DRAG, VN_GUILD_SERVICE_CHILD_PRICE, GmGoldProc, nullptr, L"Gold");
        if (!IsDetail())
            FrameSetLayer(FrameCreate(m_frameId, 0, VN_GUILD_SERVICE_CHILD_SELECTION, GmCtlSelectionProc, nullptr, L"Selection"), -1);
        // This has to follow the creation of the children, because SetService and SetOwned write
        // straight into them. The parameter is optional; without it the entry waits for the
        // SET_SERVICE and SET_OWNED messages.
        if (const auto * create = static_cast<const VnGuildServiceCreate *>(param)) {
            SetService(create->service);
            SetOwned(create->owned != 0);
        }
        FrameApplyForm(m_frameId, IsDetail() ? L"VnGuildService-Detail" : L"VnGuildService");
    }

    // The "owned" text and the price exclude each other: exactly one of them is asked to show, so
    // a service already bought displays no price.
    void SetOwned (bool owned) {
        m_owned = owned;
        FrameShow(Child(VN_GUILD_SERVICE_CHILD_OWNED), owned ? 1 : 0);
        FrameShow(Child(VN_GUILD_SERVICE_CHILD_PRICE), owned ? 0 : 1);
    }

    void SetService (uint32_t service) {
        // Setting the same service again costs nothing. It also means the texts are not rebuilt
        // for an unchanged number.
        if (service == m_service)
            return;
        m_service = service;
        const ServiceRow & row = RowOf(service);
        const FrameId icon = Child(VN_GUILD_SERVICE_CHILD_ICON);
        // Stored one higher than the icon number, as ServiceIconProc expects; 0 leaves the picture
        // empty.
        FrameSetUserData(icon, row.icon >= 0 ? (uint32_t)row.icon + 1 : 0);
        FrameShow(icon, row.icon >= 0 ? 1 : 0);
        FrameInvalidate(icon);
        CtlTextSetCodedText(Child(VN_GUILD_SERVICE_CHILD_NAME), TextEncode(row.name));
        // The cost is looked up only for a number in range; anything else shows a price of 0
        // beside the blank row's texts.
        const uint32_t cost = service < CONST_GUILD_SERVICES ? ConstGuildGetServiceCost(service) : 0;
        FrameSendMessage(Child(VN_GUILD_SERVICE_CHILD_PRICE), GM_GOLD_MSG_SET_AMOUNT, Word(cost), nullptr);
        // Only the detail has this child, so a list row skips the step.
        if (const FrameId description = Child(VN_GUILD_SERVICE_CHILD_DESCRIPTION))
            CtlTextMlSetCodedText(CtlViewGetPage(description), TextEncode(row.description));
    }

    // Only the height is set here. The detail is always 150 high; a row takes its height from the
    // measured name.
    void OnMeasure (const FrameMsgMeasure & m) override {
        if (IsDetail()) {
            m.size->y = 150;
            return;
        }
        MathVec2 name = {};
        FrameMsgMeasure nameMeasure = { m.width, m.height, &name };
        FrameSendMessage(Child(VN_GUILD_SERVICE_CHILD_NAME), FRAME_MSG_MEASURE, &nameMeasure, nullptr);
        // Room for two lines of the name, at least 24, plus 4. A name 11 high gives 22, raised to
        // 24, so 28 in total; a name 15 high gives 30 and so 34.
        m.size->y = (2 * name.y > 24 ? 2 * name.y : 24) + 4;
    }

    // Only button 0 counts. The notification carries the service number, but the page acts on the
    // list's selection, not on this value.
    void OnMouseDown (const FrameMsgMouse & m) override {
        if (m.button == 0)
            FrameNotifyParent(m_frameId, m.doubleClick ? VN_ITEM_NOTIFY_DOUBLE_CLICK : VN_ITEM_NOTIFY_CLICK, m_service, nullptr);
    }

    // Returning true marks the message as handled. For the two SET messages msg is the number
    // itself, so it goes through WordOf.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * entry = static_cast<CGuildServiceEntry *>(Ptr(hdr));
        switch (hdr.msgId) {
            case VN_GUILD_SERVICE_MSG_SET_OWNED:
                entry->SetOwned(WordOf(msg) != 0);
                return true;
            case VN_GUILD_SERVICE_MSG_SET_SERVICE:
                entry->SetService(WordOf(msg));
                return true;
            case CTL_FRAMELIST_ITEM_MSG_SELECTED:
            case CTL_FRAMELIST_ITEM_MSG_DESELECTED:
                // The detail has no selection mark, so there the message is accepted without
                // effect.
                if (const FrameId selection = entry->Child(VN_GUILD_SERVICE_CHILD_SELECTION))
                    FrameSendMessage(selection, GM_CTL_SELECTION_MSG_SET_SELECTED, Word(hdr.msgId == CTL_FRAMELIST_ITEM_MSG_SELECTED ? 1 : 0), nullptr);
                (void)result;
                return true;
            default:
                return false;
        }
    }
};

// ---------------------------------------------------------------------------
// The guild service page.

class CGuildServicePage : public UiCtlInstance {
public:
    // One bit per owned service: 0x6 means that services 1 and 2 are owned. OnCreate masks it to
    // the known services, and Done adds the bit of a completed purchase.
    uint32_t m_owned = 0;
    // The service whose purchase awaits an answer; CONST_GUILD_SERVICES when there is none. At
    // most one purchase is open at a time, and the button stays disabled until the answer clears
    // this.
    uint32_t m_pendingService = CONST_GUILD_SERVICES;
    // Text of the buy button's tooltip, rebuilt by RefreshButton. As a member it outlives the call
    // that hands its pointer to FrameSetTooltip.
    std::wstring m_tip;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    FrameId List () const { return CtlViewGetPage(Child(VN_GUILD_SVC_CHILD_LIST)); }
    // The range test must come first: it gives false for the "none" value and keeps the shift
    // within the mask.
    bool Owns (uint32_t service) const { return service < CONST_GUILD_SERVICES && (m_owned >> service & 1); }

    // The list stores the service number as each item's code, so the code is the answer.
    // CONST_GUILD_SERVICES is returned when nothing is selected.
    uint32_t Selection () const {
        int32_t code = 0;
        return CtlFrameListGetSelection(List(), &code) ? (uint32_t)code : CONST_GUILD_SERVICES;
    }

    void OnCreate (void * param) override {
        const auto * service = static_cast<const UiMsgVendorService *>(param);
        uint32_t offered = 0;
        // For this kind of transaction word 4 is the mask of services on offer and count is the
        // mask of those already owned, not a quantity. With any other description both masks stay
        // 0 and the page still builds its controls, with an empty list.
        if (service && service->kind == CHAR_TRANSACTION_GUILD_ADD_SERVICE) {
            offered = Word4(*service);
            m_owned = service->count;
        } else
            LogMsg(2, "Vendor: the guild service page was given another service, left empty");
        // Bits past the services name none the client knows.
        const uint32_t known = (1u << CONST_GUILD_SERVICES) - 1;
        if ((offered | m_owned) & ~known)
            LogMsg(1, "Vendor: guild services past %u ignored (offered 0x%x, owned 0x%x)", CONST_GUILD_SERVICES - 1, offered, m_owned);
        // Masking here lets the rest of the page trust that a set bit names a service within
        // range.
        offered &= known;
        m_owned &= known;

        FrameCreate(m_frameId, 0, VN_GUILD_SVC_CHILD_HELP, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_SERVICE_HELP)), L"TxtHelp");
        const FrameId buy = FrameCreate(m_frameId, 0, VN_GUILD_SVC_CHILD_BUY, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_BUY)), L"BtnBuy");
        FrameSetTooltipPlacement(buy, 8, 1, { 0, 0 });
        FrameCreate(m_frameId, 0, VN_GUILD_SVC_CHILD_EXIT, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(VN_TEXT_EXIT)), L"BtnExit");
        CtlViewFrameDef listDef = { 0, CtlFrameListSelectProc, nullptr };
        const FrameId list = FrameCreate(m_frameId, 0x20000, VN_GUILD_SVC_CHILD_LIST, UiCtlViewProc, &listDef, L"ListServices");
        FrameAddClass(list, UiCtlBackgroundProc, 0);
        FrameCreate(m_frameId, VN_GUILD_SERVICE_STYLE_DETAIL, VN_GUILD_SVC_CHILD_DETAIL, VnGuildServiceProc, nullptr, L"Detail");
        // Visits the set bits from lowest to highest, each step clearing the lowest: 0x2A adds
        // services 1, 3 and 5. The list is filled after the button and the detail exist, because a
        // selection notification runs RefreshButton and RefreshDetail, which address both.
        for (uint32_t bits = offered; bits; bits &= bits - 1) {
            const uint32_t s = MathLowBitPos(bits);
            VnGuildServiceCreate create = { s, m_owned >> s & 1 };
            CtlFrameListAddItem(List(), 0, (int32_t)s, VnGuildServiceProc, &create);
        }
        // If a row is already selected, its notification takes care of both refreshes through
        // OnChildNotify. With no selection they are run here, which disables the button and hides
        // the detail.
        if (Selection() == CONST_GUILD_SERVICES) {
            RefreshButton();
            RefreshDetail();
        }
        FrameSubscribe(m_frameId, UI_MSG_VENDOR_TRANSACTION_FAILED);
        FrameSubscribe(m_frameId, UI_MSG_VENDOR_TRANSACTION_DONE);
        FrameSubscribe(m_frameId, UI_MSG_GOLD_CHARACTER_CHANGED);
        FrameApplyForm(m_frameId, L"VnGuildServices");
    }

    // Derives the button and its tooltip from the selection, the owned mask, the gold and the
    // pending purchase. It has to be called after any of these changes.
    void RefreshButton () {
        const FrameId buy = Child(VN_GUILD_SVC_CHILD_BUY);
        const uint32_t s = Selection();
        const uint32_t cost = s < CONST_GUILD_SERVICES ? ConstGuildGetServiceCost(s) : 0;
        m_tip = VnGuildServiceBuyTip(s, Owns(s), ItemCliGetGold(), cost);
        // With 1000 gold and a cost of 1000 the button is enabled; with 999 it is not, and the
        // tooltip says what is missing. A pending purchase disables it whatever is selected.
        const bool enable = m_pendingService == CONST_GUILD_SERVICES && s < CONST_GUILD_SERVICES && !Owns(s) && ItemCliGetGold() >= cost;
        FrameEnable(buy, enable ? 1 : 0);
        // While a purchase is pending the tooltip is removed, so that it doesn't give a reason
        // that isn't the one blocking the button.
        if (m_pendingService != CONST_GUILD_SERVICES || m_tip.empty())
            FrameClearTooltip(buy);
        else
            FrameSetTooltip(buy, 0, UiTipProc, m_tip.c_str(), (unsigned)((m_tip.size() + 1) * sizeof(wchar_t)));
    }

    void RefreshDetail () {
        const uint32_t s = Selection();
        const FrameId detail = Child(VN_GUILD_SVC_CHILD_DETAIL);
        FrameShow(detail, s < CONST_GUILD_SERVICES ? 1 : 0);
        if (s >= CONST_GUILD_SERVICES)
            return;
        // Both messages are needed: the entry keeps its owned state apart from its service, so a
        // new service alone would leave the previous one's mark in place.
        FrameSendMessage(detail, VN_GUILD_SERVICE_MSG_SET_SERVICE, Word(s), nullptr);
        FrameSendMessage(detail, VN_GUILD_SERVICE_MSG_SET_OWNED, Word(Owns(s) ? 1 : 0), nullptr);
    }

    // Tests the conditions again itself, so a click that arrives after the gold or the ownership
    // has changed sends nothing.
    void Buy () {
        const uint32_t s = Selection();
        if (m_pendingService != CONST_GUILD_SERVICES || s >= CONST_GUILD_SERVICES || Owns(s))
            return;
        const uint32_t cost = ConstGuildGetServiceCost(s);
        if (ItemCliGetGold() < cost)
            return;
        // The pending service is recorded before the request goes out. The answer handlers ignore
        // any result while nothing is pending, so the mark has to be in place before an answer can
        // arrive.
        m_pendingService = s;
        RefreshButton();
        // When the request could not be issued no answer will clear the mark, so it is taken back
        // here; otherwise the button would stay disabled.
        if (!CharCliGuildBuyService(s, cost, 0, nullptr)) {
            m_pendingService = CONST_GUILD_SERVICES;
            RefreshButton();
        }
    }

    void OnChildNotify (const FrameNotify & n) override {
        switch (n.childId) {
            case VN_GUILD_SVC_CHILD_LIST:
                if (n.notifyId == CTL_FRAMELIST_NOTIFY_SELECTED || n.notifyId == CTL_FRAMELIST_NOTIFY_DESELECTED) {
                    RefreshButton();
                    RefreshDetail();
                } else if (n.notifyId == CTL_FRAMELIST_NOTIFY_ITEM && n.value) {
                    // A notification from a row comes wrapped: the list's own notification carries
                    // the address of the row's FrameNotify in its value.
                    const auto * item = reinterpret_cast<const FrameNotify *>((uintptr_t)n.value);
                    // A double click is turned into a click on the buy button, and only while that
                    // button is enabled, so both ways of buying share the same path and
                    // conditions.
                    if (item->notifyId == VN_ITEM_NOTIFY_DOUBLE_CLICK && FrameIsEnabled(Child(VN_GUILD_SVC_CHILD_BUY)))
                        FrameSendMessage(Child(VN_GUILD_SVC_CHILD_BUY), CTL_BTN_MSG_CLICK, nullptr, nullptr);
                }
                break;
            case VN_GUILD_SVC_CHILD_BUY:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    Buy();
                break;
            case VN_GUILD_SVC_CHILD_EXIT:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    FrameNotifyParent(m_frameId, VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
                break;
            default:
                break;
        }
    }

    // Completes the pending purchase. The caller must have checked that one is pending, since the
    // "none" value would set a bit outside the known services.
    void Done () {
        const uint32_t s = m_pendingService;
        // Updates the row in the list; the detail is a separate entry and is refreshed below.
        if (const FrameId entry = CtlFrameListGetItemFrameId(List(), (int32_t)s))
            FrameSendMessage(entry, VN_GUILD_SERVICE_MSG_SET_OWNED, Word(1), nullptr);
        CommCliPostCodedText(CHAT_CHANNEL_SYSTEM, TextEncodeFormat(TEXT_BOUGHT, TEXT_PARAM_CODED_FIRST, TextEncode(RowOf(s).name), 0));
        // The owned bit is set and the pending mark cleared before the refreshes, because both of
        // them read these members.
        m_owned |= 1u << s;
        m_pendingService = CONST_GUILD_SERVICES;
        // The player may have selected another service while waiting; the detail then shows that
        // one and needs no change.
        if (Selection() == s)
            RefreshDetail();
        RefreshButton();
    }

    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * page = static_cast<CGuildServicePage *>(Ptr(hdr));
        switch (hdr.msgId) {
            case UI_MSG_GOLD_CHARACTER_CHANGED:
                page->RefreshButton();
                return true;
            case UI_MSG_VENDOR_TRANSACTION_DONE:
                // The first word of the message is the kind of transaction. Results of other
                // kinds, or ones that arrive while this page has nothing pending, are accepted but
                // change nothing.
                if (msg && *static_cast<const uint32_t *>(msg) == CHAR_TRANSACTION_GUILD_ADD_SERVICE && page->m_pendingService != CONST_GUILD_SERVICES)
                    page->Done();
                return true;
            case UI_MSG_VENDOR_TRANSACTION_FAILED:
                if (msg && *static_cast<const uint32_t *>(msg) == CHAR_TRANSACTION_GUILD_ADD_SERVICE && page->m_pendingService != CONST_GUILD_SERVICES) {
                    const auto * failed = static_cast<const UiMsgVendorFailed *>(msg);
                    page->m_pendingService = CONST_GUILD_SERVICES;
                    page->RefreshButton();
                    // The message frame uses a fixed child id, so one left from an earlier failure
                    // is removed before the new one takes its place.
                    if (const FrameId old = page->Child(VN_GUILD_SVC_CHILD_MESSAGE))
                        FrameDestroy(old);
                    UiCreateMessageFrame(page->m_frameId, VN_GUILD_SVC_CHILD_MESSAGE, TextEncode(VnGetTransactionErrorText(failed->error, failed->kind)));
                }
                return true;
            default:
                return false;
        }
    }
};

// ---------------------------------------------------------------------------
// The guild faction page.

struct FactionRow {
    // The stat that holds the player's points for this faction.
    unsigned pointsStat;
    // The points of the opposite faction. They are not part of the page's state; a change of this
    // stat only triggers a refresh.
    unsigned otherStat;
    uint32_t title;
    // Chosen by the VN_FACTION_INFO_ constants in VnGuildFactionInfoText, so the order here must
    // match them.
    uint32_t info[VN_FACTION_INFOS];
    uint32_t heading;
    uint32_t prompt;
};
// The index is the faction number. The second row mirrors the first, with the two point stats
// swapped.
const FactionRow s_factions[2] = {
    { CHAR_STAT_FACTION_0, CHAR_STAT_FACTION_1, 1012, { 1011, 1013, 1014, 1015, 1016, 1017 }, 1021, 1020 },
    { CHAR_STAT_FACTION_1, CHAR_STAT_FACTION_0, 1018, { 31190, 31191, 31192, 31193, 31194, 31195 }, 1022, 1019 },
};

constexpr uint32_t TEXT_ADJUST = 1010;
constexpr uint32_t TEXT_EDIT_PROMPT = 1009;
// The typed name equals the player's. The adjust button needs this flag set and the next one
// clear.
constexpr uint32_t FLAG_NAME_MATCHES = 1;
// Set from the moment the request is sent until its result arrives, or until sending fails.
constexpr uint32_t FLAG_TRANSACTION_ISSUED = 2;

// The guild the faction texts name: the alliance's leader, else the
// player's own; empty when unknown.
const wchar_t * FactionGuildName () {
    const unsigned leader = GuildCliGetAllianceLeader();
    const wchar_t * name = GuildCliGetName(leader ? leader : GuildCliGetPlayerGuildId());
    return name ? name : L"";
}

// The box compares the typed text with the player's name but keeps no copy of that name: it asks
// its parent for it at each change of the text. The outcome goes up as notifications, and the
// parent can also query it by message.
class CGuildFactionConfirm : public UiCtlInstance {
public:
    uint32_t m_faction = 0;
    // Last known result of the comparison; used to notify the parent only when it changes.
    bool m_canExecute = false;

    FrameId Edit () const { return FrameGetChild(m_frameId, VN_FACTION_CONFIRM_CHILD_EDIT); }

    void OnCreate (void * param) override {
        m_faction = param ? *static_cast<const uint32_t *>(param) : 0;
        // The mask keeps the index inside the two rows whatever number was passed.
        const FactionRow & row = s_factions[m_faction & 1];
        FrameSetTextStyle(FrameCreate(m_frameId, 0, VN_FACTION_CONFIRM_CHILD_HEADING, CtlTextProc, const_cast<wchar_t *>(TextEncode(row.heading)), L"TxtHeading"), 8);
        FrameCreate(m_frameId, 0, VN_FACTION_CONFIRM_CHILD_PROMPT, CtlTextMlProc, nullptr, L"TxtPrompt");
        const FrameId edit = FrameCreate(m_frameId, 0x2e0000, VN_FACTION_CONFIRM_CHILD_EDIT, GmCtlSkillEditProc, nullptr, L"EditName");
        FrameSendMessage(edit, CTL_EDIT_MSG_SET_MAX_CHARS, Word(VN_FACTION_NAME_CHARS), nullptr);
        FrameSendMessage(edit, CTL_EDIT_MSG_SET_PROMPT, const_cast<wchar_t *>(TextEncode(TEXT_EDIT_PROMPT)), nullptr);
        FrameApplyForm(m_frameId, L"VnGuildFactionConfirm");
    }

    // Compares exactly, including case: "abc" doesn't match "Abc". An empty or null name never
    // matches, so an empty edit field can't confirm anything while the player's name is still
    // unknown.
    bool Matches (const wchar_t name[]) const {
        wchar_t text[VN_FACTION_NAME_CHARS + 1] = {};
        CtlEditGetText(Edit(), VN_FACTION_NAME_CHARS + 1, text);
        return name && name[0] && std::wcsncmp(text, name, VN_FACTION_NAME_CHARS) == 0;
    }

    // The edit field takes input only while the box is shown; the page hides the box when the
    // player can't give points.
    void OnShow (bool shown) override { FrameEnable(Edit(), shown ? 1 : 0); }

    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId != VN_FACTION_CONFIRM_CHILD_EDIT)
            return;
        if (n.notifyId == CTL_EDIT_NOTIFY_CHANGED) {
            // The parent copies the name into this buffer while the notification runs, so it needs
            // room for VN_FACTION_NAME_CHARS characters and a terminator. It starts zeroed: if
            // nobody fills it, the name is empty and Matches is false.
            wchar_t name[VN_FACTION_NAME_CHARS + 1] = {};
            FrameNotifyParent(m_frameId, VN_FACTION_CONFIRM_NOTIFY_GET_NAME, 0, name);
            const bool can = Matches(name);
            if (can != m_canExecute) {
                m_canExecute = can;
                FrameNotifyParent(m_frameId, VN_FACTION_CONFIRM_NOTIFY_CAN_EXECUTE, can ? 1 : 0, nullptr);
            }
        } else if (n.notifyId == CTL_EDIT_NOTIFY_ENTER && m_canExecute)
            FrameNotifyParent(m_frameId, VN_FACTION_CONFIRM_NOTIFY_EXECUTE, 0, nullptr);
    }

    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * box = static_cast<CGuildFactionConfirm *>(Ptr(hdr));
        switch (hdr.msgId) {
            case VN_FACTION_CONFIRM_MSG_SET_NAME: {
                const auto * name = static_cast<const wchar_t *>(msg);
                const FactionRow & row = s_factions[box->m_faction & 1];
                CtlTextMlSetCodedText(FrameGetChild(box->m_frameId, VN_FACTION_CONFIRM_CHILD_PROMPT), TextEncodeFormat(row.prompt, TEXT_PARAM_LITERAL_FIRST, name ? name : L"", TEXT_PARAM_LITERAL_FIRST + 1, FactionGuildName(), 0));
                // The result is stored without a notification, so whoever sets the name has to ask
                // for it afterwards with CAN_EXECUTE, as the page's SetName does.
                box->m_canExecute = box->Matches(name);
                return true;
            }
            case VN_FACTION_CONFIRM_MSG_CAN_EXECUTE:
                if (result)
                    *static_cast<uint32_t *>(result) = box->m_canExecute ? 1 : 0;
                return true;
            default:
                return false;
        }
    }
};

// The page shows what the player's allegiance, guild and points allow, and offers the confirmation
// box and the button only when all conditions hold. Every refresh reads the game state anew
// through State; the page itself keeps just the faction, the player's name and two flags.
class CGuildFactionPage : public UiCtlInstance {
public:
    uint32_t m_faction = VN_FACTION_UNKNOWN;
    uint32_t m_flags = 0;
    // Empty until the name is known; a coded name arrives later, through OnDecodedText.
    wchar_t m_name[VN_FACTION_NAME_CHARS + 1] = {};

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    bool Valid () const { return m_faction < 2; }

    void OnCreate (void * param) override {
        const auto * service = static_cast<const UiMsgVendorService *>(param);
        if (service && service->kind == CHAR_TRANSACTION_GUILD_ADJUST_FACTION) {
            // Here word 4 is the faction number. One outside 0 and 1 is kept as it is, so that
            // Valid and the eligibility test fail and nothing is offered.
            m_faction = Word4(*service);
            if (!Valid())
                LogMsg(2, "Vendor: guild faction %u is no faction: no adjustment offered", m_faction);
        } else
            LogMsg(2, "Vendor: the guild faction page was given another service, left empty");
        // Masked only to have texts for the controls; an invalid faction still counts as invalid
        // everywhere else.
        const FactionRow & row = s_factions[m_faction & 1];
        FrameCreate(m_frameId, 0, VN_FACTION_CHILD_INFO, CtlTextMlProc, nullptr, L"TxtInfo");
        const FrameId title = FrameCreate(m_frameId, 0, VN_FACTION_CHILD_TITLE, CtlTextProc, const_cast<wchar_t *>(TextEncodeFormat(row.title, 1u, VN_FACTION_POINTS, 2u, VN_FACTION_POINTS, 0)), L"TxtTitle");
        FrameSetTextStyle(title, 3);
        const FrameId adjust = FrameCreate(m_frameId, 0, VN_FACTION_CHILD_ADJUST, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_ADJUST)), L"BtnAdjust");
        FrameEnable(adjust, 0);
        FrameCreate(m_frameId, 0, VN_FACTION_CHILD_EXIT, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(VN_TEXT_EXIT)), L"BtnExit");
        // A local is enough here, since the box copies the number in its own OnCreate. The box has
        // to exist before the name is handled below, because SetName sends it messages.
        uint32_t faction = m_faction & 1;
        const FrameId box = FrameCreate(m_frameId, 0, VN_FACTION_CHILD_CONFIRM, VnGuildFactionConfirmProc, &faction, L"Confirm");
        FrameAddClass(box, UiCtlBackgroundProc, 0);
        // A coded name is decoded first; a plain one is the name.
        if (const wchar_t * name = CharCliPlayerGetName(MissionCliGetPlayerId())) {
            // The decoded text comes back through OnDecodedText under the code
            // VN_FACTION_DECODE_NAME, which then calls SetName just as the plain case does.
            if (TextValidateCoded(name))
                FrameDecodeText(m_frameId, name, VN_FACTION_DECODE_NAME);
            else
                SetName(name);
        } else
            LogMsg(1, "Vendor: the player has no name to confirm the faction with");
        Refresh();
        FrameSubscribe(m_frameId, UI_MSG_CHAR_STAT_CHANGED);
        FrameSubscribe(m_frameId, UI_MSG_VENDOR_TRANSACTION_FAILED);
        FrameSubscribe(m_frameId, UI_MSG_VENDOR_TRANSACTION_DONE);
        FrameSubscribe(m_frameId, UI_MSG_GUILD_INFO);
        FrameSubscribe(m_frameId, UI_MSG_GUILD_CHANGED);
        FrameSubscribe(m_frameId, UI_MSG_GUILD_FACTION_CHANGED);
        FrameApplyForm(m_frameId, L"VnGuildFaction");
    }

    // Takes a snapshot for the two rule functions, VnGuildFactionEligible and
    // VnGuildFactionInfoText, so that texts and controls follow the same data. Without a guild the
    // faction stays GUILD_FACTION_NONE with 0 points; with an invalid page faction the player's
    // points are 0, which avoids indexing the table.
    VnFactionState State () const {
        uint32_t guildFaction = GUILD_FACTION_NONE, guildPoints = 0;
        const bool inGuild = GuildCliGetPlayerGuildId() != 0;
        if (inGuild)
            GuildCliGetFactionInfo(&guildFaction, &guildPoints);
        VnFactionState s = {};
        s.pageFaction = m_faction;
        s.inGuild = inGuild;
        s.allegiance = CharCliGetAllegiance();
        s.guildFaction = guildFaction;
        s.guildPoints = guildPoints;
        s.points = Valid() ? CharCliGetStat(s_factions[m_faction].pointsStat) : 0;
        return s;
    }

    void RefreshInfo () {
        const VnFactionState s = State();
        const uint32_t info = VnGuildFactionInfoText(s);
        const FrameId text = Child(VN_FACTION_CHILD_INFO);
        if (info == VN_TEXT_NONE) {
            CtlTextMlSetCodedText(text, TextEncode(VN_TEXT_NO_TITLE));
            return;
        }
        // Arguments 1 to 3 are numbers: the guild's points, the player's points and the amount
        // given. The two literals are the player's name and the guild's.
        CtlTextMlSetCodedText(text, TextEncodeFormat(info, 1u, s.guildPoints, 2u, s.points, 3u, VN_FACTION_POINTS, TEXT_PARAM_LITERAL_FIRST, m_name, TEXT_PARAM_LITERAL_FIRST + 1, FactionGuildName(), 0));
    }

    void RefreshControls () {
        const VnFactionState s = State();
        const bool full = VnGuildFactionEligible(s, true);
        const FrameId box = Child(VN_FACTION_CHILD_CONFIRM);
        FrameShow(box, full ? 1 : 0);
        // The box stays visible but disabled while a request is open, so the typed name remains in
        // view.
        FrameEnable(box, full && !(m_flags & FLAG_TRANSACTION_ISSUED) ? 1 : 0);
        const FrameId adjust = Child(VN_FACTION_CHILD_ADJUST);
        FrameShow(adjust, full ? 1 : 0);
        // Both flags are masked and must come out as the name flag alone: 1 enables the button,
        // while 0 (no match), 2 and 3 (request open) do not.
        FrameEnable(adjust, full && (m_flags & (FLAG_NAME_MATCHES | FLAG_TRANSACTION_ISSUED)) == FLAG_NAME_MATCHES ? 1 : 0);
    }

    void Refresh () {
        // The title needs everything except the points, so a player with too few still sees it
        // along with the info text, but gets no box and no button.
        FrameShow(Child(VN_FACTION_CHILD_TITLE), VnGuildFactionEligible(State(), false) ? 1 : 0);
        RefreshInfo();
        RefreshControls();
    }

    void OnDecodedText (const FrameMsgDecodedText & m) override {
        if (m.code == VN_FACTION_DECODE_NAME)
            SetName(m.text);
    }

    // The order matters: m_name is filled first, since the info text and the box both use it; then
    // the box compares, and only then is its result fetched, because it doesn't report a change
    // caused by SET_NAME.
    void SetName (const wchar_t name[]) {
        ChatExtractName(m_name, name ? name : L"", VN_FACTION_NAME_CHARS + 1);
        RefreshInfo();
        const FrameId box = Child(VN_FACTION_CHILD_CONFIRM);
        FrameSendMessage(box, VN_FACTION_CONFIRM_MSG_SET_NAME, m_name, nullptr);
        uint32_t can = 0;
        FrameSendMessage(box, VN_FACTION_CONFIRM_MSG_CAN_EXECUTE, nullptr, &can);
        m_flags = can ? m_flags | FLAG_NAME_MATCHES : m_flags & ~FLAG_NAME_MATCHES;
        RefreshControls();
    }

    // Checks only for an open request and a valid faction. The name and the points are enforced by
    // the button's state, which OnChildNotify tests before calling this.
    void Adjust () {
        if ((m_flags & FLAG_TRANSACTION_ISSUED) || !Valid())
            return;
        m_flags |= FLAG_TRANSACTION_ISSUED;
        RefreshControls();
        // As no result follows a request that was not issued, the flag is taken back at once so
        // that the player can try again.
        if (!CharCliGuildAdjustFaction(0, m_faction, VN_FACTION_POINTS)) {
            m_flags &= ~FLAG_TRANSACTION_ISSUED;
            RefreshControls();
        }
    }

    void OnChildNotify (const FrameNotify & n) override {
        switch (n.childId) {
            case VN_FACTION_CHILD_CONFIRM:
                if (n.notifyId == VN_FACTION_CONFIRM_NOTIFY_CAN_EXECUTE) {
                    m_flags = n.value ? m_flags | FLAG_NAME_MATCHES : m_flags & ~FLAG_NAME_MATCHES;
                    RefreshControls();
                } else if (n.notifyId == VN_FACTION_CONFIRM_NOTIFY_EXECUTE) {
                    // Enter in the edit field goes through the button, and so through the same
                    // conditions as a click.
                    if (FrameIsEnabled(Child(VN_FACTION_CHILD_ADJUST)))
                        FrameSendMessage(Child(VN_FACTION_CHILD_ADJUST), CTL_BTN_MSG_CLICK, nullptr, nullptr);
                } else if (n.notifyId == VN_FACTION_CONFIRM_NOTIFY_GET_NAME && n.param)
                    StrCopy(static_cast<wchar_t *>(n.param), m_name, VN_FACTION_NAME_CHARS + 1);
                break;
            case VN_FACTION_CHILD_ADJUST:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK && FrameIsEnabled(Child(VN_FACTION_CHILD_ADJUST)))
                    Adjust();
                break;
            case VN_FACTION_CHILD_EXIT:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    FrameNotifyParent(m_frameId, VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
                break;
            default:
                break;
        }
    }

    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * page = static_cast<CGuildFactionPage *>(Ptr(hdr));
        switch (hdr.msgId) {
            case UI_MSG_CHAR_STAT_CHANGED: {
                // The message is the stat's number itself, not a pointer to it. Stats unrelated to
                // the two factions are ignored.
                const uint32_t stat = WordOf(msg);
                if (page->Valid() && (stat == s_factions[page->m_faction].pointsStat || stat == s_factions[page->m_faction].otherStat || stat == CHAR_STAT_FACTION_0_TOTAL || stat == CHAR_STAT_FACTION_1_TOTAL))
                    page->Refresh();
                return true;
            }
            case UI_MSG_GUILD_INFO:
            case UI_MSG_GUILD_CHANGED:
            case UI_MSG_GUILD_FACTION_CHANGED:
                page->Refresh();
                return true;
            case UI_MSG_VENDOR_TRANSACTION_DONE:
            case UI_MSG_VENDOR_TRANSACTION_FAILED:
                // Only the result of this page's own open request gets past this point; the rest
                // is accepted without effect.
                if (!msg || *static_cast<const uint32_t *>(msg) != CHAR_TRANSACTION_GUILD_ADJUST_FACTION || !(page->m_flags & FLAG_TRANSACTION_ISSUED))
                    return true;
                // The flag is cleared for success and failure alike. Changed points don't need
                // handling here: they reach the page through the stat and guild faction messages,
                // which run the full Refresh.
                page->m_flags &= ~FLAG_TRANSACTION_ISSUED;
                page->RefreshControls();
                if (hdr.msgId == UI_MSG_VENDOR_TRANSACTION_FAILED) {
                    const auto * failed = static_cast<const UiMsgVendorFailed *>(msg);
                    if (const FrameId old = page->Child(VN_FACTION_CHILD_MESSAGE))
                        FrameDestroy(old);
                    UiCreateMessageFrame(page->m_frameId, VN_FACTION_CHILD_MESSAGE, TextEncode(VnGetTransactionErrorText(failed->error, failed->kind)));
                }
                return true;
            default:
                return false;
        }
    }
};

} // namespace

// Gives the reason a service can't be bought, or an empty string if there is none. Ownership is
// tested before gold, so an owned service never reports missing gold.
std::wstring VnGuildServiceBuyTip (uint32_t service, bool owned, uint32_t gold, uint32_t cost) {
    if (service >= CONST_GUILD_SERVICES)
        return {};
    const wchar_t * name = TextEncode(RowOf(service).name);
    if (owned)
        return TextEncodeFormat(TEXT_OWNED_TIP, TEXT_PARAM_CODED_FIRST, name, 0);
    // The comparison also keeps the unsigned subtraction from wrapping: 300 gold against a cost of
    // 1000 gives 700 missing, and equal amounts give no tip.
    if (gold < cost) {
        // The name is copied before the gold is formatted, so it no longer depends on the text
        // that TextEncode returned.
        const std::wstring nameCopy = name;
        const std::wstring missing = ItemCliFormatGold(cost - gold, 0);
        return TextEncodeFormat(TEXT_GOLD_TIP, TEXT_PARAM_CODED_FIRST, nameCopy.c_str(), TEXT_PARAM_CODED_FIRST + 1, missing.c_str(), 0);
    }
    return {};
}

uint32_t VnGuildServiceNameText (uint32_t service) {
    return RowOf(service).name;
}

// Decides whether the page's faction fits the player and the guild: the player must be neutral or
// of that faction, and the guild must belong to it. With full set, the player must also have the
// points to give.
bool VnGuildFactionEligible (const VnFactionState & s, bool full) {
    if (s.pageFaction >= 2 || !s.inGuild)
        return false;
    if (s.allegiance != CHAR_ALLEGIANCE_NEUTRAL && s.allegiance != s.pageFaction)
        return false;
    if (s.guildFaction != s.pageFaction)
        return false;
    // With 5000 points to give, 4999 is not enough and 5000 is.
    return !full || s.points > VN_FACTION_POINTS - 1;
}

// The first obstacle found decides the text, so the order of the tests is the order of priority: a
// player who leans to the other faction and has no guild reads about the leaning. VN_TEXT_NONE is
// returned only for an invalid page faction.
uint32_t VnGuildFactionInfoText (const VnFactionState & s) {
    if (s.pageFaction >= 2)
        return VN_TEXT_NONE;
    const FactionRow & row = s_factions[s.pageFaction];
    if (s.allegiance != CHAR_ALLEGIANCE_NEUTRAL && s.allegiance != s.pageFaction)
        return row.info[VN_FACTION_INFO_OTHER_LEANING];
    if (!s.inGuild)
        return row.info[VN_FACTION_INFO_NO_GUILD];
    if (s.guildFaction != s.pageFaction)
        return row.info[VN_FACTION_INFO_OTHER_FACTION];
    // The thresholds run from high to low. With 5000 to give, 5000 and up reads as enough, 2500 to
    // 4999 as half, and anything less as low.
    if (s.points > VN_FACTION_POINTS - 1)
        return row.info[VN_FACTION_INFO_ENOUGH];
    if (s.points >= VN_FACTION_POINTS / 2)
        return row.info[VN_FACTION_INFO_HALF];
    return row.info[VN_FACTION_INFO_LOW];
}

// The class messages manage the icon list shared by all entries; everything else goes to the entry
// instance.
int32_t VnGuildServiceProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_INIT) {
        // A second init without a term in between would overwrite the handle and lose the first
        // list.
        ASSERT(!s_iconImageList);
        s_iconImageList = FrameImageListCreate(0, 7, 18, { 64, 64 }, { 256, 256 }, UiArtPath(ART_SERVICE_ICONS).chars, SERVICE_ICONS);
        return 0;
    }
    if (hdr.msgId == FRAME_MSG_CLASS_TERM) {
        HandleCloseSafe(s_iconImageList);
        // The handle is reset so that the icons stop drawing from a closed list and a later class
        // init passes its assertion.
        s_iconImageList = {};
        return 0;
    }
    return UiCtlInstanceProc<CGuildServiceEntry>(hdr, msg, result);
}

int32_t VnGuildServicePageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CGuildServicePage>(hdr, msg, result);
}

int32_t VnGuildFactionConfirmProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CGuildFactionConfirm>(hdr, msg, result);
}

int32_t VnGuildFactionPageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CGuildFactionPage>(hdr, msg, result);
}
