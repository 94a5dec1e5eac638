// The skill unlock page: a row of profession buttons, the chosen
// profession's offered skills in the skill list (those the account has
// unlocked greyed), the selected skill's price in reward points or a free
// unlock, and the unlock request with its outcome.
#include "zq/ui/game/vendor/vendor.h"

#include "zq/ui/game/controls/skilllist.h"

#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/account/cli/accountcli.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charstat.h"
#include "zq/const/const.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/ui.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace {

// Carries a plain number in the pointer-sized message argument. Going through uintptr_t widens it
// to pointer width first. The receiver must read it back as a number and never follow it as an
// address.
void * Word (uint32_t value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}

constexpr uint32_t TEXT_UNLOCK = 1078;
constexpr uint32_t TEXT_INTRO = 1079;
constexpr uint32_t TEXT_CAPTION = 58902;
constexpr uint32_t LIST_PREF_TYPE = 4;
constexpr uint32_t SUMMARY_BACKGROUND = 8;
constexpr float BUTTON_WIDTH = 100.0f;
// Height of the points line and of the price line. Half of it, 8 units, is also the gap under the
// intro text.
constexpr float LINE = 16.0f;

// The professions of the buttons, child VN_SKILL_CHILD_PROF_FIRST first.
const uint32_t s_professions[] = { 1, 2, 3, 4, 5, 6, 7, 8, 10, 9 };
// Ties the table to the range of button child ids. VnUnlockSkillButtonProfession indexes by child
// minus the first id, so adding a button without a table entry would read past the end.
static_assert(std::size(s_professions) == VN_SKILL_CHILD_PROF_LAST - VN_SKILL_CHILD_PROF_FIRST + 1);

// Looks the skill up without a range check, so the id must already have passed Known or come from
// a list row, which OnOffer and OnUnlockAdded fill only with ids below SKILLS.
bool IsElite (uint32_t skillId) {
    return ConstSkillGetData(skillId).words[SKILL_WORD_ELITE] == SKILL_ELITE;
}

// A skill id from the server that the skill table knows; others are
// logged.
bool Known (uint32_t skillId, const char what[]) {
    // Id 0 is refused too, because a zero skillId stands for "nothing selected" throughout the
    // page. The upper bound has to hold before VnUnlockSkillDisplayed looks the id up in the
    // table.
    if (skillId && skillId < SKILLS)
        return true;
    LogMsg(2, "Vendor: %s names skill %u, which the skill table does not hold: dropped", what, skillId);
    return false;
}

// The list control holds the rows and the selection, and the page asks it afresh each time instead
// of keeping a copy. ShowSelection must follow any change of rows or selection; Refresh is enough
// when only the points or the pending request changed.
class CSkillPage : public UiCtlInstance {
public:
    // True from a sent unlock request until a done or failed message of the same kind arrives.
    // While it is set, Refresh keeps the unlock button disabled and Unlock returns early.
    bool m_transactionPending = false;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    FrameId List () const { return Child(VN_SKILL_CHILD_LIST); }

    void OnCreate (void * param) override {
        const auto * service = static_cast<const UiMsgVendorService *>(param);
        // A missing or different service is only logged; the page is still built in full, since
        // nothing below reads the parameter.
        if (!service || service->kind != CHAR_TRANSACTION_UNLOCK_SKILL)
            LogMsg(2, "Vendor: the skill unlock page was given another service");
        const FrameId summary = FrameCreate(m_frameId, VN_FEATURES_SUMMARY_STYLE_INCLUDE_ALL | 0x100, VN_SKILL_CHILD_SUMMARY, VnAccountFeaturesSummaryProc, nullptr, L"Summary");
        if (FrameIsValid(summary))
            FrameAddClass(summary, UiCtlBackgroundProc, SUMMARY_BACKGROUND);
        FrameCreate(m_frameId, 0x20100, VN_SKILL_CHILD_UNLOCK, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_UNLOCK)), L"BtnUnlock");
        FrameCreate(m_frameId, 0x20100, VN_SKILL_CHILD_CLOSE, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(VN_TEXT_EXIT)), L"BtnClose");
        const FrameId list = FrameCreate(m_frameId, 0x100, VN_SKILL_CHILD_LIST, GmCtlSkillListProc, nullptr, L"ListSkills");
        FrameSendMessage(list, GM_CTL_SKILL_LIST_MSG_SET_AGENT, Word(CharCliAgentGetControlled()), nullptr);
        FrameSendMessage(list, GM_CTL_SKILL_LIST_MSG_SET_PREF_TYPE, Word(LIST_PREF_TYPE), nullptr);
        FrameCreate(m_frameId, VN_REWARD_POINTS_STYLE_SHOW_POINTS_AVAIL | 0x100, VN_SKILL_CHILD_POINTS, VnRewardPointsProc, nullptr, L"Points");
        const FrameId price = FrameCreate(m_frameId, VN_REWARD_POINTS_STYLE_WARN | 0x100, VN_SKILL_CHILD_PRICE, VnRewardPointsProc, nullptr, L"Price");
        FrameShow(price, false);
        const FrameId intro = FrameCreate(m_frameId, 0x100, VN_SKILL_CHILD_TEXT, CtlTextMlProc, nullptr, L"TxtIntro");
        CtlTextMlSetCodedText(intro, TextEncode(TEXT_INTRO));
        // The last button starts the radio group.
        for (int32_t child = VN_SKILL_CHILD_PROF_LAST; child >= VN_SKILL_CHILD_PROF_FIRST; --child) {
            // The loop counts down, so the child with the highest id is created first and is the
            // one that carries the group style.
            const uint32_t style = CTL_BTN_STYLE_RADIO | 0x100 | (child == VN_SKILL_CHILD_PROF_LAST ? CTL_BTN_STYLE_GROUP : 0);
            const FrameId button = FrameCreate(m_frameId, style, child, VnProfessionButtonProc, nullptr, nullptr);
            // Each button keeps its own profession as its value. OnChildNotify reads that value
            // back when the button is checked, so the table is consulted only while the page is
            // created.
            FrameSendMessage(button, VN_SELECTOR_MSG_SET_VALUE, Word(VnUnlockSkillButtonProfession(child)), nullptr);
        }
        const uint32_t primary = CharCliAgentGetPrimaryProf(CharCliAgentGetControlled());
        // A primary profession that no button has, such as 0, leaves every button unchecked and
        // sends no request; the list then stays empty until the player picks a profession.
        for (int32_t child = VN_SKILL_CHILD_PROF_FIRST; child <= VN_SKILL_CHILD_PROF_LAST; ++child)
            if (VnUnlockSkillButtonProfession(child) == primary) {
                CtlBtnSetChecked(Child(child), true);
                // Choose sends the request for the profession checked here. The page must ask once
                // on opening, and the button test counts exactly one interaction.
                Choose(primary);
                break;
            }
        // Runs even when no profession matched, so that the price, the summary and the unlock
        // button start in the state for an empty selection.
        ShowSelection();
        // Subscribing comes after the children are created, because the handlers for these
        // messages send to the list, the price and the button.
        for (uint32_t id : { UI_MSG_ACCOUNT_FEATURE_CHANGED, UI_MSG_CHAR_STAT_CHANGED, UI_MSG_VENDOR_TRANSACTION_FAILED, UI_MSG_VENDOR_UNLOCK_SKILL_OFFER, UI_MSG_VENDOR_TRANSACTION_DONE, UI_MSG_ACCOUNT_UNLOCK_ADDED })
            FrameSubscribe(m_frameId, id);
    }

    SkillListEntry Selection () const {
        // The entry starts zeroed, so if the list writes nothing the result reads as skill id 0,
        // which callers take as no selection.
        SkillListEntry selection = {};
        FrameSendMessage(List(), GM_CTL_SKILL_LIST_MSG_GET_SELECTED, nullptr, &selection);
        return selection;
    }
    // Counts rows by the id they are shown under. Callers must therefore pass the result of
    // VnUnlockSkillDisplayed and not the id the server sent.
    bool Holds (uint32_t skillId) const {
        uint32_t held = 0;
        FrameSendMessage(List(), GM_CTL_SKILL_LIST_MSG_COUNT, Word(skillId), &held);
        return held != 0;
    }
    // Does no checks of its own. Callers first make sure that the id is known and that no row
    // holds it, or remove the old row, as OnUnlockAdded does.
    void Add (uint32_t skillId, uint32_t flags) {
        const SkillListEntry entry = { skillId, flags };
        FrameSendMessage(List(), GM_CTL_SKILL_LIST_MSG_ADD, const_cast<SkillListEntry *>(&entry), nullptr);
    }

    // Asks for a profession's offer; the list waits empty for it.
    void Choose (uint32_t profession) {
        // Valid professions run from 1 to CHAR_PROFESSIONS - 1. Any other value returns before the
        // list is cleared, so the rows already shown stay.
        if (!profession || profession >= CHAR_PROFESSIONS) {
            LogMsg(2, "Vendor: no skill offer for profession %u", profession);
            return;
        }
        FrameSendMessage(List(), GM_CTL_SKILL_LIST_MSG_CLEAR, nullptr, nullptr);
        // With the list empty there is no selection, so this hides the price and disables the
        // unlock. The request that follows puts the profession in the low byte, adds the offer
        // flag and shifts both up by 16 bits: profession 3 with flag 0x1000 gives 0x10030000.
        ShowSelection();
        (void)VnUnlockSendInteract(((profession & 0xff) | VN_INTERACT_SKILL_OFFER) << 16);
        // The name is kept in a local string because the format call below takes a raw pointer
        // into it.
        const std::wstring name = TextEncode(ConstCharGetProfessionName(profession));
        const std::wstring caption = TextEncodeFormat(TEXT_CAPTION, TEXT_PARAM_CODED_FIRST, name.c_str(), 0);
        FrameSendMessage(List(), GM_CTL_SKILL_LIST_MSG_SET_STATUS, const_cast<wchar_t *>(caption.c_str()), nullptr);
    }

    // The price and the summary follow the selection.
    void ShowSelection () {
        const SkillListEntry selection = Selection();
        uint32_t kind = VN_COST_KIND_NONE;
        uint32_t price = 0;
        // Bit 0 of the flags marks a row as already unlocked. Such a row, like an empty selection,
        // keeps the kind at none: no price is shown and the unlock button stays disabled.
        if (selection.skillId && !(selection.flags & 1)) {
            const bool elite = IsElite(selection.skillId);
            kind = elite ? VN_COST_KIND_ELITE_SKILL : VN_COST_KIND_SKILL;
            price = elite ? VN_SKILL_PRICE_ELITE : VN_SKILL_PRICE;
        }
        FrameSendMessage(Child(VN_SKILL_CHILD_SUMMARY), VN_FEATURES_SUMMARY_MSG_SET_KIND, Word(kind), nullptr);
        const FrameId priceText = Child(VN_SKILL_CHILD_PRICE);
        FrameSendMessage(priceText, VN_REWARD_POINTS_MSG_SET_KIND, Word(kind), nullptr);
        // The price control gets a new price only for a real kind. Without one it keeps its old
        // number, which does not show because the next line hides the control.
        if (kind != VN_COST_KIND_NONE)
            FrameSendMessage(priceText, VN_REWARD_POINTS_MSG_SET_PRICE, Word(price), nullptr);
        FrameShow(priceText, kind != VN_COST_KIND_NONE);
        // Must come last: Refresh asks the price control whether the price can be met, and that
        // answer depends on the kind and price just sent.
        Refresh();
    }
    void Refresh () {
        const SkillListEntry selection = Selection();
        // Starts at 0, so without a lockable selection the button is disabled without asking.
        // Otherwise the price control decides, and it counts free unlocks as well as points: an
        // elite skill with 0 points and one free elite unlock is affordable.
        uint32_t affordable = 0;
        if (selection.skillId && !(selection.flags & 1))
            FrameSendMessage(Child(VN_SKILL_CHILD_PRICE), VN_REWARD_POINTS_MSG_CAN_AFFORD, nullptr, &affordable);
        const bool enable = !m_transactionPending && affordable;
        FrameEnable(Child(VN_SKILL_CHILD_UNLOCK), enable ? 1 : 0);
    }

    void OnOffer (const UiMsgVendorUnlockSkillOffer & offer) {
        // A count without its array is refused before the list is cleared, so a broken offer
        // leaves the rows of the last good one in place.
        if ((offer.unlockedCount && !offer.unlocked) || (offer.lockedCount && !offer.locked)) {
            LogMsg(2, "Vendor: a skill offer without its skills ignored");
            return;
        }
        FrameSendMessage(List(), GM_CTL_SKILL_LIST_MSG_CLEAR, nullptr, nullptr);
        // The unlocked skills go first on purpose. When two ids end up on the same row the first
        // one wins, so the row stays unlocked. With 89 unlocked and 100 locked, 89 is shown as
        // 100, and the later 100 is dropped.
        const struct {
            uint32_t count;
            const uint32_t * skills;
            uint32_t flags;
        } lists[] = { { offer.unlockedCount, offer.unlocked, VN_SKILL_ENTRY_UNLOCKED }, { offer.lockedCount, offer.locked, 0 } };
        for (const auto & l : lists)
            for (uint32_t i = 0; i < l.count; ++i) {
                if (!Known(l.skills[i], "a skill offer"))
                    continue;
                // Duplicates are looked for by displayed id, since two different ids from the
                // server can share one row.
                const uint32_t shown = VnUnlockSkillDisplayed(l.skills[i]);
                if (Holds(shown)) {
                    LogMsg(2, "Vendor: skill %u offered twice, the second dropped", shown);
                    continue;
                }
                Add(shown, l.flags);
            }
        // Clearing the list dropped the selection, so the price and the button have to be brought
        // in line with the new rows.
        ShowSelection();
    }
    void OnUnlockAdded (uint32_t unlockId) {
        if (!Known(unlockId, "an account unlock"))
            return;
        const uint32_t shown = VnUnlockSkillDisplayed(unlockId);
        // An unlock for a skill of another profession has no row here and must not add one.
        if (!Holds(shown))
            return;
        // The row keeps its selection as it turns unlocked.
        const bool selected = Selection().skillId == shown;
        // The row is changed by removing it and adding it again with the unlocked flag. The
        // selection has to be read before this, because it goes with the removed row.
        FrameSendMessage(List(), GM_CTL_SKILL_LIST_MSG_REMOVE, Word(shown), nullptr);
        Add(shown, VN_SKILL_ENTRY_UNLOCKED);
        if (selected)
            FrameSendMessage(List(), GM_CTL_SKILL_LIST_MSG_SELECT, Word(shown), nullptr);
        // If this row is the selected one, it now counts as unlocked, so its price disappears and
        // the unlock button is disabled.
        ShowSelection();
    }
    void Unlock () {
        const SkillListEntry selection = Selection();
        if (m_transactionPending || !selection.skillId)
            return;
        // The row's id is the displayed one, while the server wants the id to unlock. Row 97,
        // which stands in for 108, is requested as 108.
        const uint32_t skillId = VnUnlockSkillRequested(selection.skillId);
        // The skill id travels in the low 16 bits, added to the request code. If sending fails,
        // the pending flag stays clear and the player can press the button again.
        if (!VnUnlockSendInteract(VN_INTERACT_UNLOCK_SKILL + (skillId & 0xffff)))
            return;
        m_transactionPending = true;
        Refresh();
    }

    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId >= VN_SKILL_CHILD_PROF_FIRST && n.childId <= VN_SKILL_CHILD_PROF_LAST) {
            // Only the button that becomes checked asks for an offer. Other notifications from the
            // profession buttons are swallowed here and never reach the switch.
            if (n.notifyId == CTL_BTN_NOTIFY_CHECKED) {
                uint32_t profession = VN_PROFESSION_NONE;
                FrameSendMessage(Child(n.childId), VN_SELECTOR_MSG_GET_VALUE, nullptr, &profession);
                Choose(profession);
            }
            return;
        }
        switch (n.childId) {
            case VN_SKILL_CHILD_LIST:
                if (n.notifyId == GM_CTL_SKILL_LIST_NOTIFY_SELECTION)
                    ShowSelection();
                break;
            case VN_SKILL_CHILD_UNLOCK:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    Unlock();
                break;
            case VN_SKILL_CHILD_CLOSE:
                // The page does not close itself; it passes the wish to its parent frame.
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    FrameNotifyParent(m_frameId, VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
                break;
            default:
                break;
        }
    }

    // From the top: the text, the points and the profession buttons; from
    // the bottom: the buttons, the price and the summary, which gives way
    // when the list would keep less than VN_SKILL_LIST_MIN_HEIGHT; the
    // list fills what remains.
    void OnLayout (const FrameMsgLayout & layout) override {
        // Both values are distances from the upper edge and close in on each other as children are
        // placed. Frame rectangles count y upwards, so VnSetRectFromTop is given the page height
        // to convert them.
        float top = 0, bottom = layout.height;
        MathVec2 intro{};
        FrameMeasure(&intro, Child(VN_SKILL_CHILD_TEXT), { layout.width, layout.height });
        VnSetRectFromTop(Child(VN_SKILL_CHILD_TEXT), { 0, top }, { layout.width, intro.y }, layout.height);
        top += intro.y + LINE / 2;
        VnSetRectFromTop(Child(VN_SKILL_CHILD_POINTS), { 0, top }, { layout.width, LINE }, layout.height);
        top += LINE + 4;
        float left = 0, tallest = 0;
        for (int32_t child = VN_SKILL_CHILD_PROF_FIRST; child <= VN_SKILL_CHILD_PROF_LAST; ++child) {
            MathVec2 size{};
            FrameMeasure(&size, Child(child), { layout.width, layout.height });
            VnSetRectFromTop(Child(child), { left, top }, size, layout.height);
            left += size.x + 4;
            tallest = std::max(tallest, size.y);
        }
        top += tallest + 12;
        MathVec2 button{};
        FrameMeasure(&button, Child(VN_SKILL_CHILD_CLOSE), { BUTTON_WIDTH, layout.height });
        // On a very low page the buttons stop at the lower edge of the profession row instead of
        // climbing over it.
        const float buttonTop = std::max(top, bottom - button.y);
        VnSetRectFromTop(Child(VN_SKILL_CHILD_CLOSE), { std::max(0.0f, layout.width - BUTTON_WIDTH), buttonTop }, { BUTTON_WIDTH, button.y }, layout.height);
        VnSetRectFromTop(Child(VN_SKILL_CHILD_UNLOCK), { 0, buttonTop }, { BUTTON_WIDTH, button.y }, layout.height);
        bottom = buttonTop;
        // The price line keeps its room even while the price is hidden, so showing a price does
        // not move the list. With the buttons at 400, the price starts at 384 and the space above
        // it ends at 379.
        VnSetRectFromTop(Child(VN_SKILL_CHILD_PRICE), { 0, std::max(top, bottom - LINE) }, { layout.width, LINE }, layout.height);
        bottom = std::max(top, bottom - LINE - 5);
        const FrameId summary = Child(VN_SKILL_CHILD_SUMMARY);
        // Starts as depleted, so a summary that gives no answer is hidden.
        uint32_t depleted = 1;
        FrameSendMessage(summary, VN_FEATURES_SUMMARY_MSG_DEPLETED, nullptr, &depleted);
        bool shown = false;
        if (!depleted) {
            MathVec2 size{};
            FrameMeasure(&size, summary, { layout.width, layout.height });
            const float summaryTop = bottom - size.y - 2;
            // Tests the height the list would have left. With a top of 80, a bottom of 379 and a
            // minimum of 250, a summary 40 high leaves 257 and is shown; one 50 high leaves 247
            // and is hidden.
            if (summaryTop - top >= VN_SKILL_LIST_MIN_HEIGHT) {
                VnSetRectFromTop(summary, { 0, summaryTop + 2 }, { layout.width, size.y }, layout.height);
                bottom = summaryTop;
                shown = true;
            }
        }
        FrameShow(summary, shown);
        VnSetRectFromTop(List(), { 0, top }, { layout.width, std::max(0.0f, bottom - top) }, layout.height);
    }

    // Returns true for every message the page subscribes to, even when the content is ignored, and
    // false for all others.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * page = static_cast<CSkillPage *>(Ptr(hdr));
        switch (hdr.msgId) {
            case UI_MSG_VENDOR_UNLOCK_SKILL_OFFER: {
                const auto * offer = static_cast<const UiMsgVendorUnlockSkillOffer *>(msg);
                // The offer message also carries other kinds of transaction, and those must not
                // replace the rows here.
                if (offer && offer->kind == CHAR_TRANSACTION_UNLOCK_SKILL)
                    page->OnOffer(*offer);
                return true;
            }
            case UI_MSG_ACCOUNT_UNLOCK_ADDED:
                if (msg)
                    page->OnUnlockAdded(*static_cast<const uint32_t *>(msg));
                return true;
            case UI_MSG_ACCOUNT_FEATURE_CHANGED:
                // OnLayout asks the summary whether any free unlocks are left, so a changed
                // account feature needs a new layout to show or hide it.
                FrameInvalidateLayout(page->m_frameId);
                return true;
            case UI_MSG_CHAR_STAT_CHANGED:
                // Here the message pointer is itself the stat number, not an address. Only the
                // reward points affect the unlock button.
                if ((uint32_t) reinterpret_cast<uintptr_t>(msg) == VN_STAT_REWARD_POINTS)
                    page->Refresh();
                return true;
            case UI_MSG_VENDOR_TRANSACTION_DONE: {
                const auto * kind = static_cast<const uint32_t *>(msg);
                // A result counts only if this page is waiting for one, so a purchase made
                // elsewhere neither plays the sound nor touches the button.
                if (!kind || *kind != CHAR_TRANSACTION_UNLOCK_SKILL || !page->m_transactionPending)
                    return true;
                // Cleared before Refresh, which would otherwise leave the button disabled. The row
                // itself turns unlocked only when the account unlock message arrives.
                page->m_transactionPending = false;
                page->Refresh();
                UiPlaySound(UiArtPath(VN_SOUND_UNLOCK).chars);
                return true;
            }
            case UI_MSG_VENDOR_TRANSACTION_FAILED: {
                const auto * failed = static_cast<const UiMsgVendorFailed *>(msg);
                if (!failed || failed->kind != CHAR_TRANSACTION_UNLOCK_SKILL || !page->m_transactionPending)
                    return true;
                page->m_transactionPending = false;
                page->Refresh();
                VnUnlockShowFailure(page->m_frameId, VN_SKILL_CHILD_MESSAGE, *failed);
                return true;
            }
            default:
                return false;
        }
    }
};

} // namespace

uint32_t VnUnlockSkillButtonProfession (int32_t child) {
    // Ids outside the button range are answered with "none" instead of being used as an index.
    // Inside it, child 16 is the ninth button and gives profession 10.
    if (child < VN_SKILL_CHILD_PROF_FIRST || child > VN_SKILL_CHILD_PROF_LAST)
        return VN_PROFESSION_NONE;
    return s_professions[child - VN_SKILL_CHILD_PROF_FIRST];
}

uint32_t VnUnlockSkillDisplayed (uint32_t skillId) {
    const SkillData & row = ConstSkillGetData(skillId);
    // A link of 0 or past the table counts as no link. Skill 89 links to 100 without the flag and
    // is shown as 100; skill 97 links to 108 with the flag and is shown as itself. The id passed
    // in must lie inside the table.
    if (row.Linked() < SKILLS && row.Linked() && !(row.Flags() & SKILLFLAG_LINKED_STANDS_IN))
        return row.Linked();
    return skillId;
}

uint32_t VnUnlockSkillRequested (uint32_t skillId) {
    const SkillData & row = ConstSkillGetData(skillId);
    // The same test with the flag reversed, so for one row at most one of the two functions
    // follows the link. 97 is shown as 97 but requested as 108.
    if (row.Linked() < SKILLS && row.Linked() && (row.Flags() & SKILLFLAG_LINKED_STANDS_IN))
        return row.Linked();
    return skillId;
}

int32_t VnUnlockSkillPageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CSkillPage>(hdr, msg, result);
}
