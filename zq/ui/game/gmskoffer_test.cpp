// The skill offer dialogs: capturing a boss's skill, placing a new skill
// on the bar, learning from a tome; their lists, buttons and answers.
#include "zq/ui/game/gmskoffer.h"
#include "zq/ui/uitest.h"

#include "base/rtl/array.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/account/cli/accountcli.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charskill.h"
#include "zq/const/const.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/game/controls/skilllist.h"
#include "zq/ui/ui.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The controlled character. The tome test uses ME + 1 as some other agent.
constexpr unsigned ME = 40;

// Fixture for the offer dialogs. Each test creates its dialogs itself, drives them with the
// notifications their lists and buttons would send, and reads the reply back through Answer or the
// last bag request. Owned skills, skill bars and unlocked skills are kept outside the fixture, so
// TearDown resets them for the next test.
class SkillOffer : public uitest::RootInterface {
protected:
    void SetUp () override {
        uitest::RootInterface::SetUp();
        In([] { CharCliAgentSetControlled(ME); });
    }
    void TearDown () override {
        In([] {
            CharCliSkillOwnedReset();
            CharCliAgentRemoveAll();
            CharCliBuildReset();
            AccountCliUnlockedSkillsReset();
            CharCliAgentSetControlled(0);
        });
        uitest::RootInterface::TearDown();
    }
    static FrameId List (FrameId dialog, int32_t child) { return FrameGetChild(dialog, child); }
    // The skill id travels in the pointer value. The count starts at 0, so a list that writes
    // nothing reads as holding no such skill.
    static uint32_t Count (FrameId list, uint32_t skill) {
        uint32_t n = 0;
        FrameSendMessage(list, GM_CTL_SKILL_LIST_MSG_COUNT, (void *)(uintptr_t)skill, &n);
        return n;
    }
    // Selects a skill and returns the entry the list then reports. The tests follow it with the
    // selection notification themselves, since the dialog updates its button on that.
    static SkillListEntry Select (FrameId list, uint32_t skill) {
        FrameSendMessage(list, GM_CTL_SKILL_LIST_MSG_SELECT, (void *)(uintptr_t)skill, nullptr);
        SkillListEntry e = {};
        FrameSendMessage(list, GM_CTL_SKILL_LIST_MSG_GET_SELECTED, nullptr, &e);
        return e;
    }
    static std::wstring CodedMl (FrameId text) {
        TArray<wchar_t> coded;
        CtlTextMlGetCodedText(text, &coded);
        // An empty array's pointer is not read. The text is copied into the returned string before
        // the array goes away.
        return coded.Count() ? coded.Ptr() : L"";
    }
    // Returns the latest answer only. Its count tells a new answer from an old one with the same
    // code, so tests compare it with a count taken earlier.
    static CharSkillOfferAnswer Answer () {
        CharSkillOfferAnswer a = {};
        CharCliGetLastSkillOfferAnswer(&a);
        return a;
    }
    // A press on a frame as the frame system tells its parent.
    static void Press (FrameId frame) {
        // The frame must exist, because the lookup result is used at once.
        FrameMsgMouse m = { 0, 0, 1, 1, 1, 1, 0 };
        IFrameLookup(frame)->msg.Notify(FRAME_NOTIFY_MOUSE_DOWN, 0, &m);
    }
    // Skills of a profession, elite or not.
    static std::vector<uint32_t> SkillsOf (unsigned profession, bool elite, unsigned count) {
        std::vector<uint32_t> out;
        // Ids start at 1 because 0 is no skill. The result can be shorter than count when the
        // table has too few matches.
        for (unsigned id = 1; id < SKILLS && out.size() < count; ++id) {
            const SkillData & row = ConstSkillGetData(id);
            if (row.Profession() == profession && row.IsElite() == elite)
                out.push_back(id);
        }
        return out;
    }
};

TEST_F(SkillOffer, CaptureMarksOwnedSkillsAndAnswers) {
    In([] {
        const std::vector<uint32_t> s = SkillsOf(1, false, 3);
        ASSERT_EQ(s.size(), 3u);
        const uint32_t boss = 77;
        struct Case {
            std::vector<uint32_t> offered;
            std::vector<uint32_t> owned;
            uint32_t summary;
        };
        // The summary text depends on what is left to capture: nothing offered, everything offered
        // already owned, or at least one new skill. In the last case s[1] is the new one, and the
        // two bad ids do not count.
        const Case cases[] = {
            { {}, {}, 867 },
            { { s[0], s[1] }, { s[0], s[1] }, 866 },
            { { s[0], s[1], SKILLS + 5, 0 }, { s[0] }, 865 }, // ids past the table skipped
        };
        for (const Case & c : cases) {
            // Drops the skills owned in the previous case, which would otherwise change this one's
            // summary.
            CharCliSkillOwnedReset();
            for (uint32_t o : c.owned)
                ASSERT_TRUE(CharCliSkillSetOwnedCopies(o, 1));
            // The parameter only points at the boss and skill arrays, so both must outlive the
            // create call. For the empty offer the count is 0 and the pointer may be null.
            GmSkillCaptureCreate create = { 1, &boss, (uint32_t)c.offered.size(), c.offered.data() };
            const FrameId d = FrameCreate(UiGetRootFrame(), 0, 801, GmSkillCaptureProc, &create, nullptr);
            EXPECT_EQ(CodedMl(FrameGetChild(d, GM_SKILL_CAPTURE_CHILD_SUMMARY)), std::wstring(TextEncode(c.summary)));
            EXPECT_EQ(FrameGetTextStyle(FrameGetChild(d, GM_SKILL_CAPTURE_CHILD_HEADING)), 8u);
            EXPECT_FALSE(FrameIsEnabled(FrameGetChild(d, GM_SKILL_CAPTURE_CHILD_CAPTURE)));
            EXPECT_EQ(Count(List(d, GM_SKILL_CAPTURE_CHILD_SKILLS), SKILLS + 5), 0u);
            FrameDestroy(d);
        }
        // An owned selection keeps capture off; a new one turns it on, and
        // learning it elsewhere marks it owned at once.
        CharCliSkillOwnedReset();
        ASSERT_TRUE(CharCliSkillSetOwnedCopies(s[0], 1));
        // One owned and one new skill, so both button states can be reached in the same dialog.
        const uint32_t offered[] = { s[0], s[2] };
        GmSkillCaptureCreate create = { 0, nullptr, 2, offered }; // no bosses: logged, shown empty
        FrameId d = FrameCreate(UiGetRootFrame(), 0, 801, GmSkillCaptureProc, &create, nullptr);
        const FrameId list = List(d, GM_SKILL_CAPTURE_CHILD_SKILLS);
        EXPECT_EQ(Select(list, s[0]).flags, GM_SKILL_OFFER_OWNED);
        FrameNotifyParent(list, GM_CTL_SKILL_LIST_NOTIFY_SELECTION, 0, nullptr);
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(d, GM_SKILL_CAPTURE_CHILD_CAPTURE)));
        EXPECT_EQ(Select(list, s[2]).flags, 0u);
        FrameNotifyParent(list, GM_CTL_SKILL_LIST_NOTIFY_SELECTION, 0, nullptr);
        EXPECT_TRUE(FrameIsEnabled(FrameGetChild(d, GM_SKILL_CAPTURE_CHILD_CAPTURE)));
        uint32_t learnt[2] = { s[2], 1 };
        // The owned copies of s[2] are never set here. The dialog has to learn of the new skill
        // from the broadcast itself.
        FrameBroadcast(UI_MSG_SKILL_INVENTORY_CHANGED, learnt, nullptr);
        // The entry is marked without adding a second one for the same skill.
        EXPECT_EQ(Count(list, s[2]), 1u);
        EXPECT_EQ(Select(list, s[2]).flags, GM_SKILL_OFFER_OWNED);
        // The test sends no selection notification after the broadcast, so the button must go off
        // without one.
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(d, GM_SKILL_CAPTURE_CHILD_CAPTURE)));
        // Closing by the frame refuses the offer.
        const unsigned before = Answer().count;
        FrameClose(d);
        EXPECT_FALSE(FrameIsValid(d));
        EXPECT_EQ(Answer().count, before + 1);
        EXPECT_EQ(Answer().code, CHAR_MSG_SKILL_CAPTURE_CANCEL);
        // The capture button sends the skill and closes.
        CharCliSkillOwnedReset();
        // The same offer again with nothing owned, so s[2] can be captured.
        d = FrameCreate(UiGetRootFrame(), 0, 801, GmSkillCaptureProc, &create, nullptr);
        Select(List(d, GM_SKILL_CAPTURE_CHILD_SKILLS), s[2]);
        FrameNotifyParent(List(d, GM_SKILL_CAPTURE_CHILD_SKILLS), GM_CTL_SKILL_LIST_NOTIFY_SELECTION, 0, nullptr);
        // The button's own notification to its parent stands for a click. It must come after the
        // selection notification, which is what enables capture and settles the skill to send.
        FrameNotifyParent(FrameGetChild(d, GM_SKILL_CAPTURE_CHILD_CAPTURE), FRAME_NOTIFY_EX, 0, nullptr);
        EXPECT_FALSE(FrameIsValid(d));
        EXPECT_EQ(Answer().code, CHAR_MSG_SKILL_CAPTURE);
        EXPECT_EQ(Answer().value, (int32_t)s[2]);
        // The offer withdrawn closes the dialog.
        d = FrameCreate(UiGetRootFrame(), 0, 801, GmSkillCaptureProc, &create, nullptr);
        FrameBroadcast(UI_MSG_SKILL_OFFER_ENDED, nullptr, nullptr);
        EXPECT_FALSE(FrameIsValid(d));
    });
}

// The gaps above the heading and above the skill list are the dialog's
// text height, whatever its style.
TEST_F(SkillOffer, CaptureSpacesItsTextsByTheTextHeight) {
    In([] {
        int32_t style = -1;
        // Looks for the first style whose height is not 16. With a 16-high style, a gap fixed at
        // 16 would pass unnoticed.
        for (int32_t i = 0; i < 32 && style < 0; ++i)
            if (const float h = FrameGetTextStyleHeight(i); h > 0 && h != 16)
                style = i;
        ASSERT_GE(style, 0) << "no text style of another height than 16";
        const uint32_t boss = 77, offered = SkillsOf(1, false, 1)[0];
        GmSkillCaptureCreate create = { 1, &boss, 1, &offered };
        const FrameId d = FrameCreate(UiGetRootFrame(), 0, 801, GmSkillCaptureProc, &create, nullptr);
        // The style changes after the dialog was created, so the layout must read the text height
        // anew, not keep the one from creation.
        FrameSetTextStyle(d, (uint32_t)style);
        FrameSetRect(d, { 100, 100 }, { 400, 500 });
        IFrameLayoutPass();
        auto span = [&] (int32_t child) {
            MathVec2 pos = {}, size = {};
            FrameGetRects(FrameGetChild(d, child), &pos, &size, nullptr, nullptr);
            return std::pair<float, float>(pos.y, pos.y + size.y);
        };
        // Gives the distance between two vertical spans whichever of them comes first. For (10,
        // 30) and (42, 60) the candidates are |10 - 60| = 50 and |42 - 30| = 12, so the gap is 12.
        auto gap = [] (std::pair<float, float> a, std::pair<float, float> b) {
            return std::min(std::fabs(a.first - b.second), std::fabs(b.first - a.second));
        };
        const float h = FrameGetTextHeight(d);
        EXPECT_NEAR(gap(span(GM_SKILL_CAPTURE_CHILD_SUMMARY), span(GM_SKILL_CAPTURE_CHILD_HEADING)), h, 0.01f);
        EXPECT_NEAR(gap(span(GM_SKILL_CAPTURE_CHILD_BOSSES), span(GM_SKILL_CAPTURE_CHILD_SKILLS)), h, 0.01f);
        FrameDestroy(d);
    });
}

TEST_F(SkillOffer, TomeListsItsKindAndClosesWhenItGoes) {
    In([] {
        const std::vector<uint32_t> normal = SkillsOf(2, false, 2), elite = SkillsOf(2, true, 2), other = SkillsOf(3, false, 1);
        ASSERT_EQ(normal.size(), 2u);
        ASSERT_EQ(elite.size(), 2u);
        ASSERT_EQ(other.size(), 1u);
        std::vector<uint32_t> words(ACCOUNT_UNLOCKED_SKILL_WORDS, 0);
        // Unlocked skills are a bit set in 32-bit words: id 37 is bit 5 of word 1. Both kinds and
        // a second profession are unlocked, so what the list leaves out is the dialog's own
        // filtering.
        for (uint32_t id : { normal[0], normal[1], elite[0], elite[1], other[0] })
            words[id / 32] |= 1u << (id % 32);
        ASSERT_TRUE(AccountCliSetUnlockedSkills((unsigned)words.size(), words.data()));
        ASSERT_TRUE(CharCliSkillSetOwnedCopies(elite[1], 1));
        ASSERT_TRUE(ItemCliSetData(900, {}));
        // Item 900 teaches elite skills of profession 2. The item's data was set just above, so
        // the dialog can find it.
        GmSkillTomeCreate create = { 900, 2, 1 };
        FrameId d = FrameCreate(UiGetRootFrame(), 0, 802, GmSkillTomeProc, &create, nullptr);
        FrameId list = List(d, GM_SKILL_TOME_CHILD_SKILLS);
        EXPECT_EQ(Count(list, elite[0]), 1u);
        // An owned skill is still listed, but marked, and selecting it leaves the learn button
        // off.
        EXPECT_EQ(Count(list, elite[1]), 1u);
        EXPECT_EQ(Count(list, normal[0]), 0u);
        EXPECT_EQ(Count(list, other[0]), 0u);
        EXPECT_EQ(Select(list, elite[1]).flags, GM_SKILL_OFFER_OWNED);
        FrameNotifyParent(list, GM_CTL_SKILL_LIST_NOTIFY_SELECTION, 0, nullptr);
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(d, GM_SKILL_TOME_CHILD_LEARN)));
        Select(list, elite[0]);
        FrameNotifyParent(list, GM_CTL_SKILL_LIST_NOTIFY_SELECTION, 0, nullptr);
        EXPECT_TRUE(FrameIsEnabled(FrameGetChild(d, GM_SKILL_TOME_CHILD_LEARN)));
        FrameNotifyParent(FrameGetChild(d, GM_SKILL_TOME_CHILD_LEARN), FRAME_NOTIFY_EX, 0, nullptr);
        EXPECT_FALSE(FrameIsValid(d));
        ItemMoveRequest r = {};
        ItemCliGetLastBagRequest(&r);
        EXPECT_EQ(r.code, 0x74u);
        // The request names the tome first and the chosen skill second.
        EXPECT_EQ(r.words[0], 900u);
        EXPECT_EQ(r.words[1], elite[0]);
        // A normal tome lists the others.
        create.elite = 0;
        d = FrameCreate(UiGetRootFrame(), 0, 802, GmSkillTomeProc, &create, nullptr);
        list = List(d, GM_SKILL_TOME_CHILD_SKILLS);
        EXPECT_EQ(Count(list, normal[1]), 1u);
        EXPECT_EQ(Count(list, elite[0]), 0u);
        // Leaving the tome's profession closes it; another agent's change does not.
        UiMsgAgentProfessions away = { ME + 1, 3, 4 };
        FrameBroadcast(UI_MSG_AGENT_PROFESSIONS_CHANGED, &away, nullptr);
        EXPECT_TRUE(FrameIsValid(d));
        // The tome's profession 2 is now in the second place and still counts, so the dialog stays
        // open. The pair 3 and 4 no longer holds it.
        UiMsgAgentProfessions kept = { ME, 3, 2 };
        FrameBroadcast(UI_MSG_AGENT_PROFESSIONS_CHANGED, &kept, nullptr);
        EXPECT_TRUE(FrameIsValid(d));
        // Only the agent differs from the message that was ignored above.
        away.agentId = ME;
        FrameBroadcast(UI_MSG_AGENT_PROFESSIONS_CHANGED, &away, nullptr);
        EXPECT_FALSE(FrameIsValid(d));
        // Using the tome up elsewhere closes it.
        d = FrameCreate(UiGetRootFrame(), 0, 802, GmSkillTomeProc, &create, nullptr);
        UiMsgItemBagChange gone = { 1, 901, 0, 0 };
        // Item 901 is not the open tome, so its removal changes nothing.
        FrameBroadcast(UI_MSG_ITEM_REMOVED_FROM_BAG, &gone, nullptr);
        EXPECT_TRUE(FrameIsValid(d));
        gone.itemId = 900;
        FrameBroadcast(UI_MSG_ITEM_REMOVED_FROM_BAG, &gone, nullptr);
        EXPECT_FALSE(FrameIsValid(d));
        // A profession past the table from the item's data is refused.
        GmSkillTomeCreate bad = { 900, CONST_PROFESSIONS, 0 };
        // CONST_PROFESSIONS is the first value past the table, so the dialog must already be gone
        // when the create call returns.
        d = FrameCreate(UiGetRootFrame(), 0, 802, GmSkillTomeProc, &bad, nullptr);
        EXPECT_FALSE(FrameIsValid(d));
    });
}

TEST_F(SkillOffer, PlacementPicksASlotOrDeclines) {
    In([] {
        const std::vector<uint32_t> s = SkillsOf(1, false, 2);
        // Slot 0 is taken and the other seven are empty. The presses below go to empty slots.
        const uint32_t bar[8] = { s[1], 0, 0, 0, 0, 0, 0, 0 };
        ASSERT_TRUE(CharCliSkillBarSet(ME, 8, bar));
        GmSkillPlaceCreate create = { s[0], 0, 1 };
        FrameId d = FrameCreate(UiGetRootFrame(), 0, 803, GmSkillPlaceProc, &create, nullptr);
        const FrameId equip = FrameGetChild(d, GM_SKILL_PLACE_CHILD_EQUIP);
        EXPECT_FALSE(FrameIsEnabled(equip));
        // The later button exists only when the parameter's owned field is set; the declining
        // cases below clear it and find no such child.
        EXPECT_TRUE(FrameGetChild(d, GM_SKILL_PLACE_CHILD_LATER));
        EXPECT_EQ(FrameGetTextStyle(FrameGetChild(d, GM_SKILL_PLACE_CHILD_TITLE)), 8u);
        EXPECT_EQ(GmSkillPlaceGetChosenSlot(d), -1);
        EXPECT_FALSE(FrameIsShown(FrameGetChild(d, GM_SKILL_PLACE_CHILD_NEW_ICON)));
        // Slots are numbered from their first child id, so child 9 + 2 = 11 is slot 2.
        Press(FrameGetChild(d, GM_SKILL_PLACE_CHILD_SLOT_FIRST + 2));
        EXPECT_EQ(GmSkillPlaceGetChosenSlot(d), 2);
        EXPECT_TRUE(FrameIsEnabled(equip));
        EXPECT_TRUE(FrameIsShown(FrameGetChild(d, GM_SKILL_PLACE_CHILD_NEW_ICON)));
        // A second press moves the choice, so slot 5 alone is sent and slot 2 is forgotten.
        Press(FrameGetChild(d, GM_SKILL_PLACE_CHILD_SLOT_FIRST + 5));
        EXPECT_EQ(GmSkillPlaceGetChosenSlot(d), 5);
        FrameNotifyParent(equip, FRAME_NOTIFY_EX, 0, nullptr);
        EXPECT_FALSE(FrameIsValid(d));
        EXPECT_EQ(Answer().code, CHAR_MSG_SKILL_PLACE);
        EXPECT_EQ(Answer().value, 5);
        // Declining, by the cancel button or the close box, sends -1.
        create.owned = 0;
        for (bool button : { true, false }) {
            d = FrameCreate(UiGetRootFrame(), 0, 803, GmSkillPlaceProc, &create, nullptr);
            EXPECT_FALSE(FrameGetChild(d, GM_SKILL_PLACE_CHILD_LATER));
            const unsigned before = Answer().count;
            if (button)
                FrameNotifyParent(FrameGetChild(d, GM_SKILL_PLACE_CHILD_CANCEL), FRAME_NOTIFY_EX, 0, nullptr);
            else
                FrameClose(d);
            EXPECT_FALSE(FrameIsValid(d));
            // Exactly one answer per dialog: the cancel button also closes the dialog, and that
            // close must not send a second refusal.
            EXPECT_EQ(Answer().count, before + 1);
            EXPECT_EQ(Answer().value, -1);
        }
    });
}

} // namespace
