// The guild cape page: a guild member of sufficient rank designs the
// guild's cape with the three pickers, previewed on the character, and buys
// it for the vendor's price; a guildless player sees a note until joining.
#include "zq/ui/game/vendor/vendor.h"

#include "zq/ui/game/gmdoll.h"
#include "zq/ui/game/gmgold.h"

#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/char/cli/charagent.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/ui.h"
#include "zq/ui/uidialog.h"

#include <algorithm>
#include <iterator>

namespace {

// Runs in one of two layouts, recorded in m_mode: a help note with an exit button for a player
// without a guild, or the full designer. In the designer, a picker that changes writes into
// m_cape, which then goes to the doll and is compared with the guild's present cape to set the
// accept button. Guild messages tear one layout down and build the other; each has its own
// subscriptions, so frames, subscriptions and m_mode must change together. A purchase sets
// OUTSTANDING until the vendor answers: success asks the parent to close the page, failure shows a
// message and allows another try.
void * Word (uint32_t value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}

constexpr uint32_t TEXT_HELP_EMPTY = 1037;
constexpr uint32_t TEXT_HELP_FULL = 1027;
constexpr uint32_t TEXT_ACCEPT = 35;
constexpr uint32_t TEXT_RANDOM = 34;
constexpr uint32_t OUTSTANDING = 1;
constexpr uint32_t CAMERA_NORMAL = 1;
constexpr uint32_t CAMERA_ZOOMED = 6;

// What the full layout listens to. BuildFull subscribes from this table and the
// UI_MSG_GUILD_CHANGED case unsubscribes from it, so an entry added here is covered both ways but
// also needs a case in Private.
const uint32_t s_fullBroadcasts[] = {
    UI_MSG_VENDOR_TRANSACTION_FAILED,
    UI_MSG_VENDOR_TRANSACTION_DONE,
    UI_MSG_GOLD_CHARACTER_CHANGED,
    UI_MSG_GUILD_RANK_CHANGED,
    UI_MSG_GUILD_CHANGED,
};

class CGuildCapePage : public UiCtlInstance {
public:
    // Holds the OUTSTANDING bit while a purchase waits for its answer.
    uint32_t m_flags = 0;
    // Taken from the service message. It is shown in the gold frame, compared with the player's
    // gold and sent with the purchase, so all three agree.
    uint32_t m_price = 0;
    uint32_t m_mode = VN_CAPE_MODE_NONE;
    // The design on show, a copy of its own: the pickers write here and the guild's cape stays
    // untouched for Refresh to compare with.
    GuildCape m_cape = {};
    // Says what the next zoom click does, not what the camera shows now: true selects
    // CAMERA_ZOOMED, false CAMERA_NORMAL. It starts true because the page opens at CAMERA_NORMAL.
    bool m_zoomed = true;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    // The guild's cape, or null when it has none or a word of it is out of
    // range (logged).
    static const GuildCape * Current () {
        // Without a guild the cape is not even looked up, so callers get null both for no guild
        // and for no usable cape.
        const GuildCape * cape = GuildCliGetPlayerGuildId() ? GuildCliGetCape(0) : nullptr;
        if (cape && !VnTabardIsValid(*cape)) {
            LogMsg(2, "Vendor: the guild's cape has a word out of range, taken as no cape");
            return nullptr;
        }
        return cape;
    }

    void OnCreate (void * param) override {
        const auto * service = static_cast<const UiMsgVendorService *>(param);
        if (service && service->kind == CHAR_TRANSACTION_GUILD_TABARD)
            m_price = service->value;
        else
            LogMsg(2, "Vendor: the guild cape page was given another service, left empty");
        // The guild id at this moment picks the first layout; later changes arrive as broadcasts
        // and are handled in Private.
        if (GuildCliGetPlayerGuildId())
            BuildFull();
        else
            BuildEmpty();
    }

    // Removes the frames only. The subscriptions belong to the page's own frame and outlive this
    // call, so callers drop them separately.
    void DestroyChildren () { FrameDestroyChildren(m_frameId); }

    void BuildEmpty () {
        m_mode = VN_CAPE_MODE_EMPTY;
        // The one broadcast this layout needs: it tells the page to switch to the designer.
        FrameSubscribe(m_frameId, UI_MSG_GUILD_INFO);
        FrameCreate(m_frameId, 0, VN_CAPE_CHILD_HELP, CtlTextMlProc, const_cast<wchar_t *>(TextEncode(TEXT_HELP_EMPTY)), L"TxtHelp");
        FrameCreate(m_frameId, 0, VN_CAPE_CHILD_CANCEL, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(VN_TEXT_EXIT)), L"BtnCancel");
        FrameApplyForm(m_frameId, L"VnGuildTabard-Empty");
    }

    void BuildFull () {
        m_mode = VN_CAPE_MODE_FULL;
        for (uint32_t b : s_fullBroadcasts)
            FrameSubscribe(m_frameId, b);
        const GuildCape * current = Current();
        // The three pickers start from the same cape, or from null when there is none; the cast is
        // there because FrameCreate takes a non-const parameter.
        GuildCape * param = const_cast<GuildCape *>(current);
        const FrameId help = FrameCreate(m_frameId, 0, VN_CAPE_CHILD_HELP, CtlTextMlProc, const_cast<wchar_t *>(TextEncode(TEXT_HELP_FULL)), L"TxtHelp");
        FrameSetTextStyle(help, 8);
        const FrameId doll = FrameCreate(m_frameId, 0, VN_CAPE_CHILD_DOLL, GmAgentDollProc, nullptr, L"Doll");
        FrameSetLayer(doll, -1);
        FrameCreate(m_frameId, 0, VN_CAPE_CHILD_COLOR, VnGuildTabardColor, param, L"ColorPicker");
        FrameCreate(m_frameId, 0, VN_CAPE_CHILD_EMBLEM, VnGuildTabardEmblem, param, L"EmblemPicker");
        FrameCreate(m_frameId, 0, VN_CAPE_CHILD_PATTERN, VnGuldTabardPattern, param, L"PatternPicker");
        const FrameId zoom = FrameCreate(m_frameId, 0, VN_CAPE_CHILD_ZOOM, UiCtlBtnProc, nullptr, L"BtnZoom");
        FrameAddClass(zoom, VnTabardArrowProc, VN_ARROW_ZOOM);
        FrameCreate(m_frameId, 0, VN_CAPE_CHILD_ACCEPT, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_ACCEPT)), L"BtnAccept");
        FrameCreate(m_frameId, 0, VN_CAPE_CHILD_RANDOM, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_RANDOM)), L"BtnRandom");
        FrameCreate(m_frameId, 0, VN_CAPE_CHILD_CANCEL, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(VN_TEXT_EXIT)), L"BtnCancel");
        const FrameId gold = FrameCreate(m_frameId, GM_GOLD_STYLE_NO_DRAG, VN_CAPE_CHILD_GOLD, GmGoldProc, nullptr, L"Gold");
        FrameSendMessage(gold, GM_GOLD_MSG_SET_AMOUNT, Word(m_price), nullptr);
        FrameSendMessage(doll, VN_DOLL_MSG_SHOW_AGENT, Word(CharCliAgentGetControlled()), nullptr);
        SetCamera(CAMERA_NORMAL);
        // An existing cape is copied and shown as it is; otherwise the pickers are asked for a
        // random design. Both ways need the doll to exist, and the second the pickers too, so this
        // comes after the frames are created.
        if (current) {
            m_cape = *current;
            ShowCape();
        } else
            Randomize();
        // Has to follow the filling of m_cape, which it compares with the guild's cape. An
        // unchanged cape therefore opens with the accept button off.
        Refresh();
        FrameApplyForm(m_frameId, L"VnGuildTabard-Full");
    }

    void SetCamera (uint32_t preset) {
        uint32_t camera[2] = { preset, 0 };
        FrameSendMessage(Child(VN_CAPE_CHILD_DOLL), VN_DOLL_MSG_SET_CAMERA, camera, nullptr);
    }
    void ShowCape () {
        FrameSendMessage(Child(VN_CAPE_CHILD_DOLL), VN_DOLL_MSG_SHOW_CAPE, &m_cape, nullptr);
    }
    // Lets one picker write its choice into m_cape. The doll and the accept button do not follow
    // by themselves: callers go on to ShowCape and Refresh.
    void Collect (int32_t picker) {
        FrameSendMessage(Child(picker), VN_TABARD_MSG_WRITE, &m_cape, nullptr);
    }
    // Works in two passes, first having the pickers choose and then reading the results back, so
    // m_cape matches what they display. The doll is updated once, at the end; the accept button is
    // left to the caller.
    void Randomize () {
        for (int32_t picker : { VN_CAPE_CHILD_COLOR, VN_CAPE_CHILD_EMBLEM, VN_CAPE_CHILD_PATTERN })
            FrameSendMessage(Child(picker), VN_TABARD_MSG_RANDOMIZE, nullptr, nullptr);
        for (int32_t picker : { VN_CAPE_CHILD_COLOR, VN_CAPE_CHILD_EMBLEM, VN_CAPE_CHILD_PATTERN })
            Collect(picker);
        ShowCape();
    }

    void Refresh () {
        const FrameId accept = Child(VN_CAPE_CHILD_ACCEPT);
        // The empty layout has no accept button, so there is nothing to update.
        if (!accept)
            return;
        const GuildCape * current = Current();
        // With no valid cape any design counts as different. Otherwise one changed value is
        // enough, and changing it back turns the button off again.
        const bool differs = !current || !std::equal(std::begin(m_cape.values), std::end(m_cape.values), std::begin(current->values));
        // Gold equal to the price is enough: a price of 100 with 100 gold passes, with 99 it does
        // not. The OUTSTANDING test keeps the button off when gold or rank messages arrive during
        // a purchase.
        const bool enable = !(m_flags & OUTSTANDING) && GuildCliGetPlayerGuildId() && ItemCliGetGold() >= m_price && GuildCliGetPlayerRank() >= VN_CAPE_RANK_DESIGN && differs;
        FrameEnable(accept, enable ? 1 : 0);
    }

    void Accept () {
        // The enabled state stands for the gold, rank and difference checks made by the last
        // Refresh, which are not repeated here.
        if ((m_flags & OUTSTANDING) || !FrameIsEnabled(Child(VN_CAPE_CHILD_ACCEPT)))
            return;
        FrameEnable(Child(VN_CAPE_CHILD_ACCEPT), 0);
        // A false return means no answer is awaited, so OUTSTANDING stays clear and Refresh can
        // turn the button back on.
        if (!CharCliGuildSetCape(m_price, m_cape.values)) {
            Refresh();
            return;
        }
        m_flags |= OUTSTANDING;
    }

    void OnChildNotify (const FrameNotify & n) override {
        switch (n.childId) {
            case VN_CAPE_CHILD_COLOR:
            case VN_CAPE_CHILD_EMBLEM:
            case VN_CAPE_CHILD_PATTERN:
                if (n.notifyId != VN_TABARD_NOTIFY_CHANGED)
                    break;
                // Only the picker that changed is asked again. The doll and the accept button both
                // depend on m_cape, so they come after it.
                Collect(n.childId);
                ShowCape();
                Refresh();
                break;
            case VN_CAPE_CHILD_ZOOM:
                if (n.notifyId != CTL_BTN_NOTIFY_CLICK)
                    break;
                SetCamera(m_zoomed ? CAMERA_ZOOMED : CAMERA_NORMAL);
                m_zoomed = !m_zoomed;
                break;
            case VN_CAPE_CHILD_RANDOM:
                if (n.notifyId != CTL_BTN_NOTIFY_CLICK)
                    break;
                Randomize();
                Refresh();
                break;
            case VN_CAPE_CHILD_ACCEPT:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    Accept();
                break;
            case VN_CAPE_CHILD_CANCEL:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    FrameNotifyParent(m_frameId, VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
                break;
            default:
                break;
        }
    }

    // Returns true for the broadcasts it knows, even when the mode or the payload makes it ignore
    // them, and false for other messages.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * page = static_cast<CGuildCapePage *>(Ptr(hdr));
        switch (hdr.msgId) {
            case UI_MSG_GOLD_CHARACTER_CHANGED:
                page->Refresh();
                return true;
            case UI_MSG_GUILD_RANK_CHANGED:
                if (page->m_mode == VN_CAPE_MODE_FULL)
                    page->Refresh();
                return true;
            case UI_MSG_GUILD_INFO:
                // Only the empty layout reacts, so a repeated message does not build the designer
                // twice. The old frames go first because both layouts use the same ids for the
                // help text and the exit button.
                if (page->m_mode == VN_CAPE_MODE_EMPTY) {
                    page->DestroyChildren();
                    FrameUnsubscribe(page->m_frameId, UI_MSG_GUILD_INFO);
                    page->m_mode = VN_CAPE_MODE_NONE;
                    page->BuildFull();
                }
                return true;
            case UI_MSG_GUILD_CHANGED:
                if (page->m_mode == VN_CAPE_MODE_FULL) {
                    page->DestroyChildren();
                    for (uint32_t b : s_fullBroadcasts)
                        FrameUnsubscribe(page->m_frameId, b);
                    page->m_mode = VN_CAPE_MODE_NONE;
                    // Leaving the designer forgets a purchase in progress, so the next one does
                    // not start with its accept button held off.
                    page->m_flags = 0;
                    page->BuildEmpty();
                }
                return true;
            case UI_MSG_VENDOR_TRANSACTION_DONE:
            case UI_MSG_VENDOR_TRANSACTION_FAILED:
                // Both answers begin with the transaction kind. Answers for other kinds, or
                // arriving with no cape purchase outstanding, are ignored.
                if (!msg || *static_cast<const uint32_t *>(msg) != CHAR_TRANSACTION_GUILD_TABARD || !(page->m_flags & OUTSTANDING))
                    return true;
                page->m_flags &= ~OUTSTANDING;
                if (hdr.msgId == UI_MSG_VENDOR_TRANSACTION_DONE) {
                    FrameNotifyParent(page->m_frameId, VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
                    return true;
                }
                // Runs after OUTSTANDING is cleared; before that, Refresh would leave the button
                // off.
                page->Refresh();
                {
                    const auto * failed = static_cast<const UiMsgVendorFailed *>(msg);
                    // Removes the message of an earlier failure, so the child id is free for the
                    // new one.
                    if (const FrameId old = page->Child(VN_CAPE_CHILD_MESSAGE))
                        FrameDestroy(old);
                    UiCreateMessageFrame(page->m_frameId, VN_CAPE_CHILD_MESSAGE, TextEncode(VnGetTransactionErrorText(failed->error, failed->kind)));
                }
                return true;
            default:
                return false;
        }
    }
};

} // namespace

int32_t VnGuildCapePageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CGuildCapePage>(hdr, msg, result);
}
