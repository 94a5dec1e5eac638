// The skill trainer's page: the trainer's skills in a skill list, the
// owned ones marked, the selected one's cost in a skill point and gold,
// and the purchase, confirmed by the skill's arrival in the character's
// skill inventory.
#include "zq/ui/game/vendor/vendor.h"

#include "zq/ui/game/controls/skilllist.h"

#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charinteract.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charstat.h"
#include "zq/const/const.h"
#include "zq/item/cli/itemcli.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/ui.h"
#include "zq/ui/uidialog.h"

#include <string>

namespace {

// Carries a 32-bit value in a message's pointer argument. Going through uintptr_t widens it to
// pointer size first.
void * Word (uint32_t value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}

constexpr uint32_t TEXT_ACCEPT = 1039;
constexpr uint32_t TEXT_COST = 1047;
constexpr uint32_t TEXT_HEADER_TWO = 58900;
constexpr uint32_t TEXT_HEADER_ONE = 58901;
constexpr uint32_t COLOR_COST = 0xfff0f0f0;
// As an unsigned number this is 0xfffffffd, every flag set except the one with value 2.
constexpr uint32_t LIST_FLAGS = (uint32_t)-3;
constexpr uint32_t LIST_PREF_TYPE = 3;
// Combined with a skill id in one word: skill 5 is sent as 0x0a000005. The ids must stay below
// these upper bits.
constexpr uint32_t INTERACT_LEARN_SKILL = 0x0a000000;
constexpr uint32_t MISSION_FLAG_VARIANTS = 0x40000;
constexpr unsigned MISSION_TYPE_GUILD_HALL = 4;
// A skill with this flag is not marked as owned when the offer is listed, even if the character
// knows it.
constexpr uint32_t SKILL_NEVER_OWNED = SKILLFLAG_TWICE_ON_BAR;
// A skill-inventory notice of this skill touches no entry.
constexpr uint32_t SKILL_NOT_LISTED = 3;

// The page allows one purchase at a time. Buy sends the request and notes its skill, and the
// accept button stays off until the skill inventory reports that skill or the server refuses.
// Selection, gold and skill points otherwise feed into Refresh, which alone decides whether the
// button is on.
class CTrainerPage : public UiCtlInstance {
public:
    bool m_variants = false;
    // The skill being bought, 0 when none is. It holds the id that was sent, which can differ from
    // the id the list shows.
    uint32_t m_transactionSkillId = 0;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    // The id the list shows for an offered skill: in the variant context
    // its linked skill, unless the row stands in for that one.
    uint32_t Shown (uint32_t skillId) const {
        // The id must already be inside the skill table. A linked id of SKILLS or more means there
        // is no link.
        const SkillData & row = ConstSkillGetData(skillId);
        if (m_variants && row.Linked() < SKILLS && !(row.Flags() & SKILLFLAG_LINKED_STANDS_IN))
            return row.Linked();
        return skillId;
    }

    // Builds the children first, then fills the list, and refreshes last, because AddOffer,
    // Refresh and SetHeader reach the children by id.
    void OnCreate (void * param) override {
        const auto * service = static_cast<const UiMsgVendorService *>(param);
        // Set before AddOffer, which uses it through Shown to choose the ids it lists.
        m_variants = (MissionCliGetMissionFlags() & MISSION_FLAG_VARIANTS) || MissionCliGetMissionType() == MISSION_TYPE_GUILD_HALL;
        FrameCreate(m_frameId, 0, VN_TRAINER_CHILD_ACCEPT, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_ACCEPT)), L"BtnAccept");
        FrameEnable(Child(VN_TRAINER_CHILD_ACCEPT), 0);
        FrameCreate(m_frameId, 0, VN_TRAINER_CHILD_CANCEL, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(VN_TEXT_EXIT)), L"BtnCancel");
        const FrameId list = FrameCreate(m_frameId, 0, VN_TRAINER_CHILD_LIST, GmCtlSkillListProc, nullptr, L"ListStock");
        FrameSendMessage(list, GM_CTL_SKILL_LIST_MSG_SET_FLAGS, Word(LIST_FLAGS), nullptr);
        FrameSendMessage(list, GM_CTL_SKILL_LIST_MSG_SET_AGENT, Word(CharCliAgentGetControlled()), nullptr);
        FrameSendMessage(list, GM_CTL_SKILL_LIST_MSG_SET_PREF_TYPE, Word(LIST_PREF_TYPE), nullptr);
        const FrameId cost = FrameCreate(m_frameId, 0, VN_TRAINER_CHILD_COST, CtlTextMlProc, nullptr, L"TxtCost");
        CtlTextMlSetTextColor(cost, COLOR_COST);
        // Without a service, or with one of another kind, the page still gets its controls but
        // lists no skills.
        if (service && service->kind == CHAR_TRANSACTION_LEARN_SKILL)
            AddOffer(*service);
        else
            LogMsg(2, "Vendor: the skill trainer page was given another service, left empty");
        Refresh();
        SetHeader();
        for (uint32_t id : { UI_MSG_AGENT_PROFESSIONS_CHANGED, UI_MSG_SKILL_INVENTORY_CHANGED, UI_MSG_CHAR_STAT_CHANGED, UI_MSG_VENDOR_TRANSACTION_FAILED, UI_MSG_GOLD_CHARACTER_CHANGED })
            FrameSubscribe(m_frameId, id);
        FrameApplyForm(m_frameId, L"VnLearnSkill");
    }

    // The offered {skill, flag} pairs, in order. A skill id outside the
    // skill table is dropped (logged).
    void AddOffer (const UiMsgVendorService & service) {
        // Counts pairs, not words: a count of 3 means six words are read from itemIds.
        unsigned count = service.count;
        // A count without an array is treated as an empty offer, so the loop never reads through
        // null.
        if (count && !service.itemIds)
            count = 0;
        if (count > CHAR_VENDOR_SERVICE_ITEMS_MAX) {
            LogMsg(2, "Vendor: a trainer's %u skills cut to %u", count, CHAR_VENDOR_SERVICE_ITEMS_MAX);
            count = CHAR_VENDOR_SERVICE_ITEMS_MAX;
        }
        const FrameId list = Child(VN_TRAINER_CHILD_LIST);
        for (unsigned i = 0; i < count; ++i) {
            const uint32_t skillId = service.itemIds[2 * i];
            // Id 0 is dropped as well, since 0 stands for no selection elsewhere on the page.
            if (!skillId || skillId >= SKILLS) {
                LogMsg(2, "Vendor: a trainer's skill %u is past the skill table, dropped", skillId);
                continue;
            }
            // The pair's second word becomes flag 4. Ownership adds 3 on top, and its lowest bit
            // is what keeps Refresh from enabling a purchase: an owned skill with the flag set is
            // listed with 7.
            SkillListEntry entry = { Shown(skillId), service.itemIds[2 * i + 1] ? 4u : 0u };
            // Ownership is looked up by the offered id, not by the one shown.
            if (!(ConstSkillGetData(skillId).Flags() & SKILL_NEVER_OWNED) && CharCliSkillIsKnown(skillId))
                entry.flags |= 3;
            FrameSendMessage(list, GM_CTL_SKILL_LIST_MSG_ADD, &entry, nullptr);
        }
    }

    // Names the controlled character's professions above the list, both or just the primary one.
    // It runs once, as the page closes when the professions change.
    void SetHeader () {
        const unsigned agent = CharCliAgentGetControlled();
        const unsigned primary = CharCliAgentGetPrimaryProf(agent);
        const unsigned secondary = CharCliAgentGetSecondaryProf(agent);
        const std::wstring primaryName = TextEncode(ConstCharGetProfessionName(primary));
        std::wstring header;
        // The second name is used only when it is a real entry of the profession table.
        if (secondary != CHAR_PROFESSION_NONE && secondary < CHAR_PROFESSIONS) {
            const std::wstring secondaryName = TextEncode(ConstCharGetProfessionName(secondary));
            header = TextEncodeFormat(TEXT_HEADER_TWO, TEXT_PARAM_CODED_FIRST, primaryName.c_str(), TEXT_PARAM_CODED_FIRST + 1, secondaryName.c_str(), 0);
        } else
            header = TextEncodeFormat(TEXT_HEADER_ONE, TEXT_PARAM_CODED_FIRST, primaryName.c_str(), 0);
        FrameSendMessage(Child(VN_TRAINER_CHILD_LIST), GM_CTL_SKILL_LIST_MSG_SET_STATUS, const_cast<wchar_t *>(header.c_str()), nullptr);
    }

    SkillListEntry Selection () const {
        // Starts zeroed, so with nothing selected the caller sees skill 0.
        SkillListEntry selection = {};
        FrameSendMessage(Child(VN_TRAINER_CHILD_LIST), GM_CTL_SKILL_LIST_MSG_GET_SELECTED, nullptr, &selection);
        return selection;
    }

    // Recomputes the accept button and the cost line from current values. Anything that changes
    // the selection, the gold, the skill points or the pending purchase must be followed by a call
    // to it.
    void Refresh () {
        const SkillListEntry selection = Selection();
        const uint32_t price = CharCliGetSkillPrice(CharCliGetSkillPriceIndex());
        // Gold equal to the price is enough, and at least one unspent skill point is needed. Flag
        // 1 marks an owned skill; flag 4 alone does not block the purchase.
        const bool enable = selection.skillId && !m_transactionSkillId && !(selection.flags & 1) && ItemCliGetGold() >= price && CharCliGetStat(CHAR_STAT_SKILL_POINTS) != 0;
        FrameEnable(Child(VN_TRAINER_CHILD_ACCEPT), enable ? 1 : 0);
        TArray<wchar_t> cost;
        VnAppendCostText(&cost, price, 1, true);
        CtlTextMlSetCodedText(Child(VN_TRAINER_CHILD_COST), TextEncodeFormat(TEXT_COST, TEXT_PARAM_CODED_FIRST, cost.Ptr(), 0));
    }

    void Buy () {
        const SkillListEntry selection = Selection();
        // A second click while a purchase is pending sends nothing.
        if (m_transactionSkillId || !selection.skillId)
            return;
        uint32_t skillId = selection.skillId;
        const SkillData & row = ConstSkillGetData(skillId);
        // A row that stands in for its linked skill is shown under its own id but bought under the
        // linked one. If row 50 stands in for skill 20, then 20 is sent and 20 is the arrival
        // waited for.
        if (row.Linked() < SKILLS && (row.Flags() & SKILLFLAG_LINKED_STANDS_IN))
            skillId = row.Linked();
        CharInteractAnswer before, after;
        // The count of interactions before and after tells whether the request really went out. If
        // it did not grow, no purchase is noted, since no answer would come to clear it and the
        // button would stay off.
        CharCliGetLastInteract(&before);
        CharCliSendInteract(skillId | INTERACT_LEARN_SKILL);
        CharCliGetLastInteract(&after);
        if (after.count == before.count)
            return;
        m_transactionSkillId = skillId;
        FrameEnable(Child(VN_TRAINER_CHILD_ACCEPT), 0);
    }

    // Does two separate things: it updates the skill's mark in the list, and it ends the pending
    // purchase if this is the skill waited for.
    void OnSkillInventory (const UiMsgSkillInventory & changed) {
        if (changed.skillId != SKILL_NOT_LISTED && changed.skillId < SKILLS) {
            const uint32_t shown = Shown(changed.skillId);
            const FrameId list = Child(VN_TRAINER_CHILD_LIST);
            uint32_t held = 0;
            // Skills the trainer does not offer give 0 here and are not added to the list.
            FrameSendMessage(list, GM_CTL_SKILL_LIST_MSG_COUNT, Word(shown), &held);
            if (held) {
                // The entry is removed and added again to change its flags.
                FrameSendMessage(list, GM_CTL_SKILL_LIST_MSG_REMOVE, Word(shown), nullptr);
                // A notice that the skill is gone leaves it unowned.
                SkillListEntry entry = { shown, changed.copies ? 3u : 0u };
                FrameSendMessage(list, GM_CTL_SKILL_LIST_MSG_ADD, &entry, nullptr);
            }
        }
        // Compared with the id as sent, not with the shown one, because that is the form in which
        // the skill arrives.
        if (m_transactionSkillId && changed.skillId == m_transactionSkillId) {
            // Cleared before Refresh, which keeps the button off while a purchase is pending.
            m_transactionSkillId = 0;
            UiPlaySound(UiArtPath(VN_SOUND_BUY).chars);
            Refresh();
        }
    }

    void OnChildNotify (const FrameNotify & n) override {
        switch (n.childId) {
            case VN_TRAINER_CHILD_LIST:
                if (n.notifyId == GM_CTL_SKILL_LIST_NOTIFY_SELECTION)
                    Refresh();
                break;
            case VN_TRAINER_CHILD_ACCEPT:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    Buy();
                break;
            case VN_TRAINER_CHILD_CANCEL:
                // The page asks its parent to close and does not destroy itself.
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    FrameNotifyParent(m_frameId, VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
                break;
            default:
                break;
        }
    }

    // Handles the broadcasts subscribed to in OnCreate. It returns true for these even when it
    // ignores their content, and false for any other message.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * page = static_cast<CTrainerPage *>(Ptr(hdr));
        switch (hdr.msgId) {
            case UI_MSG_SKILL_INVENTORY_CHANGED:
                if (msg)
                    page->OnSkillInventory(*static_cast<const UiMsgSkillInventory *>(msg));
                return true;
            case UI_MSG_AGENT_PROFESSIONS_CHANGED:
                // Other characters' changes are ignored. For the controlled one the page closes,
                // since its header was built for the old professions.
                if (msg && static_cast<const UiMsgAgentProfessions *>(msg)->agentId == CharCliAgentGetControlled())
                    FrameNotifyParent(page->m_frameId, VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
                return true;
            case UI_MSG_CHAR_STAT_CHANGED: {
                // The price follows the points earned as well as the
                // unspent ones.
                const uint32_t stat = (uint32_t) reinterpret_cast<uintptr_t>(msg);
                if (stat == CHAR_STAT_SKILL_POINTS || stat == CHAR_STAT_SKILL_POINTS_EARNED)
                    page->Refresh();
                return true;
            }
            case UI_MSG_GOLD_CHARACTER_CHANGED:
                // Gold may have crossed the price in either direction.
                page->Refresh();
                return true;
            case UI_MSG_VENDOR_TRANSACTION_FAILED: {
                const auto * failed = static_cast<const UiMsgVendorFailed *>(msg);
                // Refusals of other kinds of transaction belong to other pages.
                if (!failed || failed->kind != CHAR_TRANSACTION_LEARN_SKILL)
                    return true;
                // The purchase is over, so the player may try again if the conditions still hold.
                if (page->m_transactionSkillId) {
                    page->m_transactionSkillId = 0;
                    page->Refresh();
                }
                // The new message uses the same child id, so the old one is destroyed first and a
                // second refusal replaces the text.
                if (const FrameId old = page->Child(VN_TRAINER_CHILD_MESSAGE))
                    FrameDestroy(old);
                UiCreateMessageFrame(page->m_frameId, VN_TRAINER_CHILD_MESSAGE, TextEncode(VnGetTransactionErrorText(failed->error, failed->kind)));
                return true;
            }
            default:
                return false;
        }
    }
};

} // namespace

// The frame procedure that makes a CTrainerPage for its frame and passes messages on to it through
// the shared control code.
int32_t VnSkillTrainerPageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CTrainerPage>(hdr, msg, result);
}
