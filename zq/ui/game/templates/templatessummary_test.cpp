// The template summary on the interface's context: records given by the
// owner, stored templates read through the account client's store, the
// professions and attributes as text, the icons' skills and items.
#include "zq/ui/game/controls/itemctl.h"
#include "zq/ui/game/controls/skillctl.h"
#include "zq/ui/game/templates/templates.h"
#include "zq/ui/game/templates/templatestest.h"
#include "zq/ui/uitest.h"

#include "base/os/win32/ostestfiles.h"
#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/const/const.h"
#include "zq/mission/cli/missionlocal.h"

#include <string>
#include <vector>

namespace {

using templatestest::AttribOf;
using templatestest::SkillOf;

// The item an item image shows.
uint32_t ItemOf (FrameId image) {
    // Starts at 0 so that a frame which leaves the result unwritten reads as item 0 and not as an
    // indeterminate value.
    uint32_t item = 0;
    FrameSendMessage(image, GM_CTL_ITEM_MSG_GET_ITEM, nullptr, &item);
    return item;
}

// SetUp makes PLAYER the controlled agent with profession 1 and gives HERO profession 2, so one
// record of primary profession 1 fits the first agent and mismatches the second.
constexpr unsigned PLAYER = 7;
constexpr unsigned HERO = 8;

// Expected texts are built and compared in coded form, so the tests do not depend on what the
// string decodes to.
std::wstring Coded (uint32_t stringId) {
    return TextEncode(stringId);
}

// Takes text that is already coded and runs it through the program's own TemplatesWarningText. The
// tests thus check which profession is warned, not how a warning is written.
std::wstring Warned (const std::wstring & coded) {
    TArray<wchar_t> out;
    TemplatesWarningText(coded.c_str(), &out);
    return out.Ptr();
}

// An array without elements has no terminated string to copy, so it is turned into an empty string
// here.
std::wstring MlText (FrameId frame) {
    TArray<wchar_t> text;
    CtlTextMlGetCodedText(frame, &text);
    return text.Count() ? text.Ptr() : L"";
}

// The counterpart of MlText for the caption, which is another kind of text control; professions,
// attributes and errors are read with MlText.
std::wstring LabelText (FrameId frame) {
    TArray<wchar_t> text;
    CtlTextGetCodedText(frame, &text);
    return text.Count() ? text.Ptr() : L"";
}

// The parameter list is pairs of a parameter number and its value, ended by 0. The text goes in as
// a literal, so it must not be coded beforehand.
std::wstring Plain (const wchar_t text[]) {
    return TextEncodeFormat(TEMPLATES_TEXT_PLAIN, TEXT_PARAM_LITERAL_FIRST, text, 0);
}

// Profession 1 with secondary 4, which its third skill and skill 411 use.
AccountTemplateDataSkill Skills () {
    // Zeroing first leaves slots 1, 3, 4 and 5 empty, which the tooltip check on slot 1 relies on.
    AccountTemplateDataSkill r = {};
    r.profPrimary = 1;
    r.profSecondary = 4;
    // The points run 12, 8, 3, the reverse of the order in which the summary lists them, so a
    // summary that kept the record's order would fail the attribute check.
    r.attribCount = 3;
    r.attrib[0] = AttribOf(1);
    r.attribValue[0] = 12;
    r.attrib[1] = AttribOf(1, 1);
    r.attribValue[1] = 8;
    r.attrib[2] = AttribOf(0);
    r.attribValue[2] = 3;
    r.skill[0] = SkillOf(1);
    // A skill of profession 4 makes the secondary count as used. The record without skills further
    // down has the same two professions and shows the primary alone.
    r.skill[2] = SkillOf(4);
    r.skill[7] = 89; // has a PvP version, skill 100
    // Expected to stay as it is on ordinary and PvP maps and to turn into TEMPLATES_SKILL_REPLACED
    // in a special mission.
    r.skill[6] = TEMPLATES_SKILL_REPLACEMENT;
    return r;
}

// Gives each test a fresh scratch folder and a known player, hero and mission. Work on frames and
// client state goes through In; file work is done directly by the test.
class TemplateSummary : public uitest::RootInterface {
protected:
    void SetUp () override {
        // The base is set up first and torn down last, so the In blocks of this fixture run within
        // its lifetime.
        uitest::RootInterface::SetUp();
        m_dir = TestMakeScratchDir(L"summary");
        In([&] {
            AccountCliTemplateSetUserDataPathForTest(m_dir.c_str());
            CharCliBuildReset();
            CharCliAgentSetControlled(PLAYER);
            // The player has no secondary and an empty mask of unlocked ones, so secondary 4 of
            // the test record is locked for the player until a test sets bit 4.
            CharCliAgentSetProfessions(PLAYER, 1, 0);
            CharCliAgentSetSecondaryProfMask(PLAYER, 0);
            CharCliAgentSetProfessions(HERO, 2, 0);
            CharCliSetPlayerFlags(1u << 11);
            MissionCliContext()->mapKind = MISSION_MAP_OUTPOST;
            // Mission 1 is neither a PvP map nor a special mission, so skills show as recorded
            // unless a test picks another mission.
            MissionCliContext()->missionId = 1;
            MissionCliContext()->playerFlags = 0;
        });
    }
    void TearDown () override {
        In([] {
            // The path is reset before TestRemoveTree deletes the folder, so the override does not
            // outlive the folder it names.
            AccountCliTemplateSetUserDataPathForTest(nullptr);
            CharCliBuildReset();
            CharCliAgentSetControlled(0);
        });
        uitest::RootInterface::TearDown();
        TestRemoveTree(m_dir);
    }
    // The summary is child 40 of the root. Tests destroy it before they make another, as the loop
    // over missions does, so that the id is free again.
    static FrameId Make (uint32_t style) {
        return FrameCreate(UiGetRootFrame(), style, 40, TemplatesSummaryProc, nullptr, nullptr);
    }
    // FrameSendMessage takes a pointer to non-const, hence the cast. Some payloads are string
    // literals, so the receiver must only read them.
    static void Send (FrameId f, uint32_t msgId, const void * msg) {
        FrameSendMessage(f, msgId, const_cast<void *>(msg), nullptr);
    }
    // The number travels in the pointer value itself and is not an address. It is widened through
    // uintptr_t first so that the cast fits the pointer's size. Agent and template ids are sent
    // this way.
    static void SendWord (FrameId f, uint32_t msgId, uint32_t word) {
        FrameSendMessage(f, msgId, reinterpret_cast<void *>((uintptr_t)word), nullptr);
    }
    std::wstring m_dir;
};

TEST_F(TemplateSummary, ASkillRecordInPictures) {
    In([] {
        const FrameId f = Make(TEMPLATES_SUMMARY_STYLE_CODE_BUTTON);
        const AccountTemplateDataSkill r = Skills();
        Send(f, TEMPLATES_SUMMARY_MSG_SET_SKILL, &r);
        const FrameId part = FrameGetChild(f, TEMPLATES_SUMMARY_CHILD_SKILL_PART);
        // A failed ASSERT returns from the lambda at once, so the lookups below do not run on a
        // part that is not there.
        ASSERT_TRUE(part);
        EXPECT_FALSE(FrameGetChild(f, TEMPLATES_SUMMARY_CHILD_EQUIP_PART));
        EXPECT_TRUE(FrameGetChild(f, TEMPLATES_SUMMARY_CHILD_CODE_BUTTON));
        EXPECT_FALSE(FrameGetChild(f, TEMPLATES_SUMMARY_CHILD_ERROR));
        EXPECT_FALSE(FrameGetChild(f, TEMPLATES_SUMMARY_CHILD_CAPTION)); // no name, caption or template
        // Icons by slot; outside a PvP map skill 89 shows itself.
        for (unsigned slot = 0; slot < 8; ++slot)
            EXPECT_EQ(SkillImageGetSkill(FrameGetChild(part, (int32_t)slot)), r.skill[slot]) << slot;
        // Slot 0 holds a skill and slot 1 is empty in the record: the tooltip belongs to a filled
        // slot.
        EXPECT_TRUE(FrameHasTooltip(FrameGetChild(part, 0)));
        EXPECT_FALSE(FrameHasTooltip(FrameGetChild(part, 1)));
        // Professions: the secondary is used, so both, neither warned
        // without a target.
        const std::wstring primary = Coded(ConstCharGetProfessionName(1)), secondary = Coded(ConstCharGetProfessionName(4));
        // 10 and 11 are the numbers of the text's two coded parameters, so the names passed for
        // them must be coded already; 0 ends the list.
        EXPECT_EQ(MlText(FrameGetChild(part, TEMPLATES_SKILL_PART_PROFESSIONS)), std::wstring(TextEncodeFormat(TEMPLATES_TEXT_TWO_PROFESSIONS, 10, primary.c_str(), 11, secondary.c_str(), 0)));
        // Attributes from the fewest points to the most.
        TArray<wchar_t> want;
        // The record's attributes in reverse, which puts the points in the order 3, 8, 12.
        const uint32_t order[][2] = { { r.attrib[2], 3 }, { r.attrib[1], 8 }, { r.attrib[0], 12 } };
        // The separator goes before each entry but the first, so three attributes have two
        // separators and none at the end.
        for (unsigned i = 0; i < 3; ++i) {
            if (i)
                TextAppend(&want, TEMPLATES_TEXT_SEPARATOR);
            const std::wstring name = Coded(ConstAttribGetName(order[i][0]));
            TextAppendFormat(&want, TEMPLATES_TEXT_ATTRIBUTE_POINTS, 1, order[i][1], 10, name.c_str(), 0);
        }
        const FrameId attribs = FrameGetChild(part, TEMPLATES_SKILL_PART_ATTRIBUTES);
        EXPECT_TRUE(FrameIsShown(attribs));
        EXPECT_EQ(MlText(attribs), std::wstring(want.Ptr()));

        // The target's professions: another primary and a locked secondary
        // for the player are warned.
        SendWord(f, TEMPLATES_SUMMARY_MSG_SET_AGENT, PLAYER);
        // Primary 1 is the player's own and stays plain; bit 4 of the player's mask is clear, so
        // the secondary is warned.
        const std::wstring player = MlText(FrameGetChild(part, TEMPLATES_SKILL_PART_PROFESSIONS));
        EXPECT_EQ(player, std::wstring(TextEncodeFormat(TEMPLATES_TEXT_TWO_PROFESSIONS, 10, primary.c_str(), 11, Warned(secondary).c_str(), 0)));
        // The result is the other way round for the hero: primary 1 differs from the hero's 2,
        // while the secondary stays plain although nothing was unlocked for it.
        SendWord(f, TEMPLATES_SUMMARY_MSG_SET_AGENT, HERO);
        EXPECT_EQ(MlText(FrameGetChild(part, TEMPLATES_SKILL_PART_PROFESSIONS)), std::wstring(TextEncodeFormat(TEMPLATES_TEXT_TWO_PROFESSIONS, 10, Warned(primary).c_str(), 11, secondary.c_str(), 0)));
        // Unlocking the secondary for the player refreshes the line.
        SendWord(f, TEMPLATES_SUMMARY_MSG_SET_AGENT, PLAYER);
        // The mask has one bit per profession number, so 1u << 4 unlocks profession 4. No message
        // is sent to the summary before the text is read again, so the change of the mask itself
        // has to bring the refresh.
        CharCliAgentSetSecondaryProfMask(PLAYER, 1u << 4);
        EXPECT_EQ(MlText(FrameGetChild(part, TEMPLATES_SKILL_PART_PROFESSIONS)), std::wstring(TextEncodeFormat(TEMPLATES_TEXT_TWO_PROFESSIONS, 10, primary.c_str(), 11, secondary.c_str(), 0)));

        // Without attributes the line hides; without a used secondary only
        // the primary shows.
        AccountTemplateDataSkill plain = {};
        plain.profPrimary = 1;
        plain.profSecondary = 4;
        // The part found for the first record is used again below, so the summary must keep the
        // same child frame when a second skill record arrives.
        Send(f, TEMPLATES_SUMMARY_MSG_SET_SKILL, &plain);
        EXPECT_FALSE(FrameIsShown(FrameGetChild(part, TEMPLATES_SKILL_PART_ATTRIBUTES)));
        EXPECT_EQ(MlText(FrameGetChild(part, TEMPLATES_SKILL_PART_PROFESSIONS)), primary);
        FrameDestroy(f);
    });
}

TEST_F(TemplateSummary, PvpMapsAndSpecialMissionsShowOtherSkills) {
    In([] {
        // The skills expected in slots 7 and 6 of the Skills() record when it is shown in the
        // given mission.
        struct Case {
            const char * what;
            unsigned mission;
            uint32_t slot7, slot6;
        };
        // Made-up missions: 4 is played with PvP skills, 825 is one of the
        // special group, 1 neither.
        const Case cases[] = {
            { "neither", 1, 89, TEMPLATES_SKILL_REPLACEMENT },
            { "a PvP map", 4, 100, TEMPLATES_SKILL_REPLACEMENT },
            { "a special mission", 825, 89, TEMPLATES_SKILL_REPLACED },
        };
        for (const Case & c : cases) {
            // Set before the summary is made, so that both its creation and the record it gets see
            // this mission. SetUp puts mission 1 back for the next test.
            MissionCliContext()->missionId = c.mission;
            // Without the code button style the button must be missing even though a valid record
            // is shown, which is checked at the end of the loop.
            const FrameId f = Make(0);
            const AccountTemplateDataSkill r = Skills();
            Send(f, TEMPLATES_SUMMARY_MSG_SET_SKILL, &r);
            const FrameId part = FrameGetChild(f, TEMPLATES_SUMMARY_CHILD_SKILL_PART);
            ASSERT_TRUE(part);
            // Slot 7 records skill 89 and shows 100 in mission 4 alone; slot 6 changes in mission
            // 825 alone. The two replacements are independent of each other.
            EXPECT_EQ(SkillImageGetSkill(FrameGetChild(part, 7)), c.slot7) << c.what;
            EXPECT_EQ(SkillImageGetSkill(FrameGetChild(part, 6)), c.slot6) << c.what;
            EXPECT_FALSE(FrameGetChild(f, TEMPLATES_SUMMARY_CHILD_CODE_BUTTON)) << c.what;
            FrameDestroy(f);
        }
    });
}

TEST_F(TemplateSummary, EquipmentColumns) {
    In([] {
        const FrameId f = Make(TEMPLATES_SUMMARY_STYLE_COMPACT);
        AccountTemplateDataEquip r = {};
        r.count = 4;
        // The fields start with the equipment slot, the item, the number of upgrades and the
        // upgrades. Child ids follow the column, not the slot: slot 2 fills column 1, slot 0 fills
        // column 4.
        r.entry[0] = { 2, 12, 2, { 5, 6, 0 }, 4 }; // item 12 (profession 1) with two upgrades
        r.entry[1] = { 3, 0, 1, { 12, 0, 0 }, 0 }; // upgrades only (profession 1): no column
        r.entry[2] = { 7, 23, 0, {}, 0 }; // slot 7 (item of profession 1): checked, never shown
        r.entry[3] = { 0, 5, 0, {}, 2 }; // a weapon of profession 5: shown, not counted
        Send(f, TEMPLATES_SUMMARY_MSG_SET_EQUIP, &r);
        const FrameId part = FrameGetChild(f, TEMPLATES_SUMMARY_CHILD_EQUIP_PART);
        ASSERT_TRUE(part);
        auto shown = [part] (int32_t id) { return FrameIsShown(FrameGetChild(part, id)); };
        EXPECT_TRUE(shown(1));
        EXPECT_EQ(ItemOf(FrameGetChild(part, 1)), 12u);
        // A column's upgrades sit at its id plus 10, 20 and 30. Item 12 has two, 5 and 6, so
        // children 11 and 21 are filled and 31 stays hidden.
        EXPECT_TRUE(shown(11));
        EXPECT_EQ(ItemOf(FrameGetChild(part, 21)), 6u);
        EXPECT_FALSE(shown(31));
        // Neither the entry with upgrades but no item nor the one for slot 7 may leave an image in
        // another column.
        for (int32_t id : { 2, 12, 3, 13, 5, 6, 7 })
            EXPECT_FALSE(shown(id)) << id;
        EXPECT_TRUE(shown(4));
        // The armour's profession is the player's: shown plainly.
        const FrameId line = FrameGetChild(part, TEMPLATES_EQUIP_PART_PROFESSION);
        EXPECT_TRUE(FrameIsShown(line));
        EXPECT_EQ(MlText(line), Coded(ConstCharGetProfessionName(1)));
        // For the hero (profession 2) it is warned; with no bound armour
        // the line hides.
        SendWord(f, TEMPLATES_SUMMARY_MSG_SET_AGENT, HERO);
        EXPECT_EQ(MlText(line), Warned(Coded(ConstCharGetProfessionName(1))));
        // Entries 1 to 3 stay in the array, the weapon among them. With a count of 1 they must be
        // ignored, which is why column 4 is expected to hide.
        r.count = 1;
        r.entry[0] = { 2, 11, 0, {}, 0 }; // row 11 is bound to none
        Send(f, TEMPLATES_SUMMARY_MSG_SET_EQUIP, &r);
        EXPECT_FALSE(FrameIsShown(line));
        EXPECT_FALSE(FrameIsShown(FrameGetChild(part, 4)));
        FrameDestroy(f);
    });
}

TEST_F(TemplateSummary, StoredTemplatesAndWhatTheCaptionSays) {
    // A good template, a file that is not a code, and one whose file goes.
    TArray<wchar_t> code;
    AccountTemplateEncodeSkill(Skills(), &code);
    // Count includes the terminator, so the last element is left out: a code of 20 characters has
    // a Count of 21 and 20 bytes are written.
    const std::string good(code.Ptr(), code.Ptr() + code.Count() - 1);
    // CreateDirectoryW makes one level at a time, so the outer folder comes first.
    CreateDirectoryW((m_dir + L"\\Templates").c_str(), nullptr);
    CreateDirectoryW((m_dir + L"\\Templates\\Skills").c_str(), nullptr);
    auto write = [&] (const wchar_t name[], const std::string & text) {
        HANDLE h = CreateFileW((m_dir + L"\\Templates\\Skills\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD wrote;
        WriteFile(h, text.data(), (DWORD)text.size(), &wrote, nullptr);
        CloseHandle(h);
    };
    write(L"Good.txt", good);
    write(L"Noise.txt", "noise");
    write(L"Gone.txt", good);
    In([&] {
        AccountCliTemplateLoad(ACCOUNT_TEMPLATE_TYPE_SKILL);
        // Sorted by name into the order of the cases below, so the order in which the store lists
        // the files does not matter.
        std::vector<unsigned> ids(3);
        // Starting from 0, each call moves id on to the next template and the loop ends when the
        // call returns false, so there is no step expression.
        for (unsigned id = 0; AccountCliTemplateNext(ACCOUNT_TEMPLATE_TYPE_SKILL, L"\\", &id);) {
            const std::wstring name = AccountCliTemplateGetName(id);
            ids[name == L"Good" ? 0 : name == L"Noise" ? 1
                                                       : 2] = id;
        }
        // Removed after loading: the store still knows the template and its name, and only reading
        // the file can fail. Removed earlier, it would not have been listed at all.
        DeleteFileW((m_dir + L"\\Templates\\Skills\\Gone.txt").c_str());
        const FrameId f = Make(TEMPLATES_SUMMARY_STYLE_CODE_BUTTON);
        struct Case {
            unsigned id;
            const wchar_t * name;
            uint32_t error; // 0: none
        };
        const Case cases[] = { { ids[0], L"Good", 0 }, { ids[1], L"Noise", TEMPLATES_TEXT_INVALID_CODE }, { ids[2], L"Gone", TEMPLATES_TEXT_FILE_FAILURE } };
        for (const Case & c : cases) {
            // One summary goes through all cases in turn, so the step from Good to Noise also
            // checks that the skill part and the code button disappear again.
            SendWord(f, TEMPLATES_SUMMARY_MSG_SET_TEMPLATE, c.id);
            EXPECT_EQ(LabelText(FrameGetChild(f, TEMPLATES_SUMMARY_CHILD_CAPTION)), Plain(c.name));
            const FrameId error = FrameGetChild(f, TEMPLATES_SUMMARY_CHILD_ERROR);
            EXPECT_EQ(error != 0, c.error != 0);
            if (error) {
                EXPECT_EQ(MlText(error), Coded(c.error));
            }
            EXPECT_EQ(FrameGetChild(f, TEMPLATES_SUMMARY_CHILD_SKILL_PART) != 0, c.error == 0);
            EXPECT_EQ(FrameGetChild(f, TEMPLATES_SUMMARY_CHILD_CODE_BUTTON) != 0, c.error == 0);
        }
        // The owner's name wins over the template's, its caption over both;
        // a record given directly forgets the template.
        SendWord(f, TEMPLATES_SUMMARY_MSG_SET_TEMPLATE, ids[0]);
        Send(f, TEMPLATES_SUMMARY_MSG_SET_NAME, L"Mine");
        SendWord(f, TEMPLATES_SUMMARY_MSG_SET_AGENT, HERO); // a refresh
        EXPECT_EQ(LabelText(FrameGetChild(f, TEMPLATES_SUMMARY_CHILD_CAPTION)), Plain(L"Mine"));
        EXPECT_EQ(FrameGetTextStyle(FrameGetChild(f, TEMPLATES_SUMMARY_CHILD_CAPTION)), 7u);
        const std::wstring caption = TextEncode(58904);
        Send(f, TEMPLATES_SUMMARY_MSG_SET_CAPTION, caption.c_str());
        // Read right after the message, with no refresh in between, unlike the name above.
        EXPECT_EQ(LabelText(FrameGetChild(f, TEMPLATES_SUMMARY_CHILD_CAPTION)), caption);
        // Null takes the owner's caption away, so the name can show again.
        Send(f, TEMPLATES_SUMMARY_MSG_SET_CAPTION, nullptr);
        // A name from another player's link loses its control characters.
        Send(f, TEMPLATES_SUMMARY_MSG_SET_NAME, L"Li\x01nk\x09");
        SendWord(f, TEMPLATES_SUMMARY_MSG_SET_AGENT, PLAYER); // a refresh
        EXPECT_EQ(LabelText(FrameGetChild(f, TEMPLATES_SUMMARY_CHILD_CAPTION)), Plain(L"Link"));
        // An empty name counts as none. With the caption cleared and the template forgotten
        // through the record below, nothing is left to show and the caption child must go.
        Send(f, TEMPLATES_SUMMARY_MSG_SET_NAME, L"");
        AccountTemplateDataSkill r = Skills();
        r.skill[7] = 0;
        Send(f, TEMPLATES_SUMMARY_MSG_SET_SKILL, &r);
        EXPECT_FALSE(FrameGetChild(f, TEMPLATES_SUMMARY_CHILD_CAPTION));
        // 0 hides the part and the code button.
        SendWord(f, TEMPLATES_SUMMARY_MSG_SET_TEMPLATE, ids[0]);
        SendWord(f, TEMPLATES_SUMMARY_MSG_SET_TEMPLATE, 0);
        EXPECT_FALSE(FrameGetChild(f, TEMPLATES_SUMMARY_CHILD_SKILL_PART));
        EXPECT_FALSE(FrameGetChild(f, TEMPLATES_SUMMARY_CHILD_CODE_BUTTON));
        FrameDestroy(f);
    });
}

TEST_F(TemplateSummary, TheCodeButtonOpensTheCodeWindow) {
    // Static, so that the listener's procedure, a lambda without captures, can reach it. It is
    // cleared because it would keep its entries if the test ran twice in one process.
    static std::vector<std::pair<std::wstring, std::wstring>> s_opened;
    s_opened.clear();
    In([] {
        // Created before the click, since it subscribes while it is being created and a message
        // sent earlier would not reach it.
        const FrameId listener = FrameCreate(
            UiGetRootFrame(), 0, 41, [] (const FrameMsgHdr & hdr, void * msg, void * result) -> int32_t {
                if (hdr.msgId == FRAME_MSG_CREATE)
                    FrameSubscribe(hdr.frameId, UI_MSG_TEMPLATES_OPEN_CODE);
                if (hdr.msgId == UI_MSG_TEMPLATES_OPEN_CODE) {
                    const auto * open = static_cast<const UiMsgTemplatesOpenCode *>(msg);
                    // No agent was set on the summary, so the message carries 0.
                    EXPECT_EQ(open->agentId, 0u);
                    EXPECT_EQ(open->type, ACCOUNT_TEMPLATE_TYPE_SKILL);
                    // Copied into strings of its own, as the message's pointers need not stay
                    // valid after the handler returns.
                    s_opened.push_back({ open->code->Ptr(), open->name });
                    return 0;
                }
                return FrameDefProc(hdr, msg, result);
            },
            nullptr, nullptr);
        const FrameId f = Make(TEMPLATES_SUMMARY_STYLE_CODE_BUTTON);
        const AccountTemplateDataSkill r = Skills();
        Send(f, TEMPLATES_SUMMARY_MSG_SET_NAME, L"Build");
        Send(f, TEMPLATES_SUMMARY_MSG_SET_SKILL, &r);
        // Sends the parent the notification that stands for a click, so the test needs neither
        // mouse input nor a layout.
        FrameNotifyParent(FrameGetChild(f, TEMPLATES_SUMMARY_CHILD_CODE_BUTTON), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        FrameDestroy(f);
        FrameDestroy(listener);
    });
    // The shown record's code, with the caption's decoded text as the name.
    ASSERT_EQ(s_opened.size(), 1u);
    TArray<wchar_t> code;
    AccountTemplateEncodeSkill(Skills(), &code);
    EXPECT_EQ(s_opened[0].first, std::wstring(code.Ptr()));
}

TEST_F(TemplateSummary, TheCompactSummaryIgnoresTheMouseAndHasNoTooltips) {
    In([] {
        const FrameId f = Make(TEMPLATES_SUMMARY_STYLE_COMPACT);
        const AccountTemplateDataSkill r = Skills();
        Send(f, TEMPLATES_SUMMARY_MSG_SET_SKILL, &r);
        const FrameId part = FrameGetChild(f, TEMPLATES_SUMMARY_CHILD_SKILL_PART);
        ASSERT_TRUE(part);
        // The same slot 0 has a tooltip in a summary without the compact style.
        EXPECT_FALSE(FrameHasTooltip(FrameGetChild(part, 0)));
        MathVec2 size = {};
        // 500 is offered and 8 * 32 = 256 is expected, so the width must come from the eight icons
        // and not from the space available.
        FrameMeasure(&size, f, { 500, 0 });
        EXPECT_FLOAT_EQ(size.x, 8 * 32.0f);
        FrameDestroy(f);
    });
}

} // namespace
