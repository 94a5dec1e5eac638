// The template code window on the interface's context: codes typed or
// given, builds captured from agents, and what its buttons send.
#include "zq/ui/game/gmitemhelpers.h"
#include "zq/ui/game/templates/templates.h"
#include "zq/ui/game/templates/templatestest.h"
#include "zq/ui/uitest.h"

#include "base/os/win32/ostestfiles.h"
#include "base/rtl/array.h"
#include "engine/controls/ctl.h"
#include "engine/text/texttest.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/const/const.h"
#include "zq/item/cli/itemcli.h"
#include "zq/mission/cli/missionlocal.h"

#include <string>
#include <vector>

namespace {

using templatestest::AttribOf;
using templatestest::SkillOf;

// The controlled agent in these tests. HERO is a second agent with another profession, used where
// the window must treat the two differently.
constexpr unsigned PLAYER = 7;
constexpr unsigned HERO = 8;

// Expected codes are made with the encoder the window uses, so the tests compare texts without
// spelling out any code.
std::wstring Code (const AccountTemplateDataSkill & r) {
    TArray<wchar_t> code;
    AccountTemplateEncodeSkill(r, &code);
    return code.Ptr();
}

// A small build for the given profession. For profession 9 it adds a skill that normalising
// changes, which lets a test tell the saved ids from those in the chat link.
AccountTemplateDataSkill Skills (unsigned primary) {
    AccountTemplateDataSkill r = {};
    r.profPrimary = primary;
    r.skill[0] = SkillOf(primary);
    if (primary == 9)
        r.skill[1] = 97; // of profession 9; stands for 108
    return r;
}

// What the window broadcast.
struct Heard {
    // Held as copies, because the messages only carry pointers to the sender's data.
    std::vector<std::wstring> chat;
    std::vector<UiMsgTemplatesOpenSave> saves;
};
// The listening frame's procedure is a lambda without captures and can't reach the fixture, so the
// record is a static. SetUp empties it for each test.
Heard & H () {
    static Heard s_heard;
    return s_heard;
}

// Sets up two agents with inventories and a frame that records the window's broadcasts. The window
// runs against the real client state, and the helpers below open it and act on its children as a
// user would.
class TemplateCode : public uitest::RootInterface {
protected:
    void SetUp () override {
        uitest::RootInterface::SetUp();
        H() = {};
        In([] {
            CharCliBuildReset();
            CharCliAgentSetControlled(PLAYER);
            templatestest::GiveInventories(PLAYER, HERO);
            // The professions decide the Apply cases: a build for profession 9 fits the controlled
            // player, one for profession 2 does not.
            CharCliAgentSetProfessions(PLAYER, 9, 0);
            CharCliAgentSetProfessions(HERO, 2, 0);
            CharCliSetPlayerFlags(1u << 11);
            MissionCliContext()->mapKind = MISSION_MAP_OUTPOST;
            MissionCliContext()->missionId = 1;
            MissionCliContext()->playerFlags = 0;
            // A plain frame under id 41 that stands in for the receivers of the window's
            // broadcasts. It subscribes on creation, before any window is opened.
            FrameCreate(
                UiGetRootFrame(), 0, 41, [] (const FrameMsgHdr & hdr, void * msg, void * result) -> int32_t {
                    if (hdr.msgId == FRAME_MSG_CREATE) {
                        FrameSubscribe(hdr.frameId, UI_MSG_CHAT_INSERT_TEXT);
                        FrameSubscribe(hdr.frameId, UI_MSG_TEMPLATES_OPEN_SAVE);
                    }
                    if (hdr.msgId == UI_MSG_CHAT_INSERT_TEXT) {
                        H().chat.push_back(static_cast<const wchar_t *>(msg));
                        return 0;
                    }
                    if (hdr.msgId == UI_MSG_TEMPLATES_OPEN_SAVE) {
                        H().saves.push_back(*static_cast<const UiMsgTemplatesOpenSave *>(msg));
                        return 0;
                    }
                    return FrameDefProc(hdr, msg, result);
                },
                nullptr, nullptr);
        });
    }
    void TearDown () override {
        In([] {
            // The listener and the client state go before the base class takes down the interface
            // they live in.
            if (const FrameId f = FrameGetChild(UiGetRootFrame(), 41))
                FrameDestroy(f);
            CharCliBuildReset();
            CharCliAgentSetControlled(0);
            templatestest::TakeInventories();
        });
        uitest::RootInterface::TearDown();
    }
    // Opens the window under id 42, so a test destroys one before it opens the next through here.
    // The parameter is a local, which is enough because the window reads it only while it is being
    // created. A null code leaves the array empty, and the window then leaves its code box alone.
    static FrameId Open (uint32_t agent, uint32_t type, const wchar_t code[], const wchar_t name[]) {
        TArray<wchar_t> text;
        if (code)
            text.ArrayAssign(code, (unsigned)std::wcslen(code) + 1);
        UiMsgTemplatesOpenCode param = { agent, type, &text, name };
        return FrameCreate(UiGetRootFrame(), 0, 42, TemplatesCodeProc, &param, nullptr);
    }
    static bool Enabled (FrameId f, int32_t child) {
        return FrameIsEnabled(FrameGetChild(f, child));
    }
    static std::wstring Box (FrameId f, int32_t child) {
        wchar_t text[300];
        CtlEditGetText(FrameGetChild(f, child), 300, text);
        return text;
    }
    // Sets the text and then sends the change notification itself, which is what makes the window
    // read its boxes again.
    static void Type (FrameId f, int32_t child, const std::wstring & text) {
        const FrameId box = FrameGetChild(f, child);
        CtlEditSetText(box, text.c_str());
        FrameNotifyParent(box, CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
    }
    static void Click (FrameId f, int32_t child) {
        FrameNotifyParent(FrameGetChild(f, child), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
    }
};

// Runs a table of code and name pairs through fresh windows, then changes the boxes of a single
// window to see the buttons follow.
TEST_F(TemplateCode, TheButtonsFollowTheCodeAndTheName) {
    In([] {
        struct Case {
            const char * what;
            std::wstring code, name;
            bool apply, save, chat;
        };
        // The cases separate the three conditions. Noise fails to decode and turns everything off,
        // a build for profession 2 loses only Apply, and a missing name loses only Chat.
        const Case cases[] = {
            { "an empty box", L"", L"", false, false, false },
            { "noise", L"not a code", L"Name", false, false, false },
            { "the player's profession", Code(Skills(9)), L"Name", true, true, true },
            { "another profession", Code(Skills(2)), L"Name", false, true, true },
            { "no name", Code(Skills(9)), L"", true, true, false },
        };
        for (const Case & c : cases) {
            const FrameId f = Open(0, ACCOUNT_TEMPLATE_TYPE_SKILL, c.code.c_str(), c.name.c_str());
            ASSERT_TRUE(f) << c.what;
            EXPECT_EQ(Box(f, TEMPLATES_CODE_CHILD_CODE), c.code) << c.what;
            EXPECT_EQ(Box(f, TEMPLATES_CODE_CHILD_NAME), c.name) << c.what;
            EXPECT_EQ(Enabled(f, TEMPLATES_CODE_CHILD_APPLY), c.apply) << c.what;
            EXPECT_EQ(Enabled(f, TEMPLATES_CODE_CHILD_SAVE), c.save) << c.what;
            EXPECT_EQ(Enabled(f, TEMPLATES_CODE_CHILD_CHAT), c.chat) << c.what;
            // The summary shows the template only for a code that decodes.
            const FrameId summary = FrameGetChild(f, TEMPLATES_CODE_CHILD_SUMMARY);
            // Compared with the expected Save state, since both depend on nothing but the code
            // decoding.
            EXPECT_EQ(FrameGetChild(summary, TEMPLATES_SUMMARY_CHILD_SKILL_PART) != 0, c.save) << c.what;
            FrameDestroy(f);
        }
        // Typing a code in re-reads it; so does typing a name.
        const FrameId f = Open(0, ACCOUNT_TEMPLATE_TYPE_SKILL, nullptr, nullptr);
        EXPECT_FALSE(Enabled(f, TEMPLATES_CODE_CHILD_SAVE));
        Type(f, TEMPLATES_CODE_CHILD_CODE, Code(Skills(9)));
        EXPECT_TRUE(Enabled(f, TEMPLATES_CODE_CHILD_SAVE));
        // The code is good by now but the name box is still empty, so Chat has to wait for the
        // name typed next.
        EXPECT_FALSE(Enabled(f, TEMPLATES_CODE_CHILD_CHAT));
        Type(f, TEMPLATES_CODE_CHILD_NAME, L"Mine");
        EXPECT_TRUE(Enabled(f, TEMPLATES_CODE_CHILD_CHAT));
        // The name "Mine" is still in its box, so it is the code alone that turns Save off again.
        Type(f, TEMPLATES_CODE_CHILD_CODE, L"garbage");
        EXPECT_FALSE(Enabled(f, TEMPLATES_CODE_CHILD_SAVE));
        FrameDestroy(f);
    });
}

// Presses each button once on a window opened with a code and checks what comes out: a chat link,
// a save request, a build request and, last, the window's end.
TEST_F(TemplateCode, ChatLinksSaveAndApply) {
    In([] {
        const FrameId f = Open(0, ACCOUNT_TEMPLATE_TYPE_SKILL, Code(Skills(9)).c_str(), L"My;build]");
        Click(f, TEMPLATES_CODE_CHILD_CHAT);
        // The link carries the normalised skills (97 as 108) and a name
        // without ";" and "]".
        AccountTemplateDataSkill normalised = Skills(9);
        normalised.skill[1] = 108;
        ASSERT_EQ(H().chat.size(), 1u);
        EXPECT_EQ(H().chat[0], L"[Mybuild;" + Code(normalised) + L"]");
        Click(f, TEMPLATES_CODE_CHILD_SAVE);
        ASSERT_EQ(H().saves.size(), 1u);
        EXPECT_EQ(H().saves[0].type, ACCOUNT_TEMPLATE_TYPE_SKILL);
        EXPECT_EQ(H().saves[0].agentId, 0u);
        // Still 97: the normalising done for the chat link a few steps earlier worked on a copy
        // and left the window's record as it was.
        EXPECT_EQ(H().saves[0].skill.skill[1], 97u);
        Click(f, TEMPLATES_CODE_CHILD_APPLY);
        CharBuildRequest last = {};
        // Walks through all the requests, so that last ends up holding the final one, the one
        // Apply caused.
        for (unsigned cursor = 0; CharCliBuildRequestEnum(&cursor, &last);)
            ;
        EXPECT_EQ(last.kind, CHAR_REQUEST_SKILL_BAR);
        EXPECT_EQ(last.skills[0], SkillOf(9));
        Click(f, TEMPLATES_CODE_CHILD_CLOSE);
        EXPECT_FALSE(FrameGetChild(UiGetRootFrame(), 42));
    });
}

// Opens windows for agents in place of codes. Skills show up at once, while equipment has to wait
// for its template.
TEST_F(TemplateCode, ExportsCaptureTheAgentsBuild) {
    In([] {
        // The empty second slot must survive the capture: the third skill is expected at index 2
        // and not moved up to 1.
        const uint32_t bar[] = { SkillOf(2), 0, SkillOf(2, 1) };
        CharCliSkillBarSet(HERO, 3, bar);
        const FrameId f = Open(HERO, ACCOUNT_TEMPLATE_TYPE_SKILL, nullptr, nullptr);
        AccountTemplateDataSkill want = {};
        want.profPrimary = 2;
        want.skill[0] = bar[0];
        want.skill[2] = bar[2];
        EXPECT_EQ(Box(f, TEMPLATES_CODE_CHILD_CODE), Code(want));
        EXPECT_TRUE(Enabled(f, TEMPLATES_CODE_CHILD_SAVE));
        // A hero gets no proposed name.
        EXPECT_EQ(Box(f, TEMPLATES_CODE_CHILD_NAME), L"");
        FrameDestroy(f);

        // Equipment shows nothing until its inventory's template arrives;
        // another inventory's is ignored, slots 7 and 8 are left out.
        const FrameId e = Open(PLAYER, ACCOUNT_TEMPLATE_TYPE_EQUIP, nullptr, nullptr);
        EXPECT_EQ(Box(e, TEMPLATES_CODE_CHILD_CODE), L"");
        EXPECT_FALSE(Enabled(e, TEMPLATES_CODE_CHILD_SAVE));
        ItemEquipTemplate t = {};
        t.count = 3;
        // The entry for slot 7 sits between two that are kept. The result must have a count of 2,
        // with the entry for slot 3 moved up to index 1.
        t.entry[0] = { 2, 12, 1, { 5, 0, 0 }, 4 };
        t.entry[1] = { 7, 13, 0, {}, 0 };
        t.entry[2] = { 3, 14, 0, {}, 0 };
        // Stored under a different inventory than the player's, so the window has to ignore the
        // message and the code box stays empty.
        ASSERT_TRUE(ItemCliSetEquipTemplate(HERO, t));
        EXPECT_EQ(Box(e, TEMPLATES_CODE_CHILD_CODE), L"");
        ASSERT_TRUE(ItemCliSetEquipTemplate(GmItemGetAgentEquip(PLAYER), t));
        AccountTemplateDataEquip kept = {};
        kept.count = 2;
        kept.entry[0] = { 2, 12, 1, { 5, 0, 0 }, 4 };
        kept.entry[1] = { 3, 14, 0, {}, 0 };
        TArray<wchar_t> code;
        AccountTemplateEncodeEquip(kept, &code);
        EXPECT_EQ(Box(e, TEMPLATES_CODE_CHILD_CODE), std::wstring(code.Ptr()));
        EXPECT_TRUE(Enabled(e, TEMPLATES_CODE_CHILD_SAVE));
        FrameDestroy(e);
    });
}

// ACCOUNT_TEMPLATE_TYPES is the first value outside the valid range. The window still comes into
// being but creates no children, and destroying it has to work all the same.
TEST_F(TemplateCode, AWindowWithoutATypeShowsNothing) {
    In([] {
        const FrameId f = Open(0, ACCOUNT_TEMPLATE_TYPES, nullptr, nullptr);
        ASSERT_TRUE(f);
        EXPECT_FALSE(FrameGetChild(f, TEMPLATES_CODE_CHILD_CODE));
        FrameDestroy(f);
    });
}


// The player's own build proposes a name, which the text engine decodes
// from the string files and the window puts into its name box.
class TemplateCodeNamed : public TemplateCode {
protected:
    // Holds the string file for as long as the fixture lives, so it is there while the text engine
    // reads from it.
    CFileTestDir m_dir{ L"zq-tcode" };
    void SetUp () override {
        TemplateCode::SetUp();
        // One file holds every string up to the proposed names; only they
        // have text.
        constexpr uint32_t PROPOSED_SKILL = 44160, PROPOSED_EQUIP = 59955;
        std::string data;
        // A string is found by its position in the file, so each id below the wanted ones needs an
        // entry too, if only an empty one. That makes 59956 entries, ids 0 to 59955. The two ids
        // must match the window's TEXT_PROPOSED constants.
        for (uint32_t id = 0; id <= PROPOSED_EQUIP; ++id)
            data += TextWriterPlain(id == PROPOSED_SKILL ? L"Ann's build" : id == PROPOSED_EQUIP ? L"Ann's gear"
                                                                                                 : L"");
        const std::wstring path = m_dir.Path(L"strings.dat");
        ASSERT_TRUE(TestWriteFile(path, data));
        In([&] {
            TextSetDownloadFunc(nullptr, 65536);
            const wchar_t * paths[] = { path.c_str() };
            TextSetLanguageFiles(LANGUAGE_ENGLISH, 1, paths);
        });
    }
};

// Checks the round trip of the proposed name: the window asks for the text, the engine decodes it,
// and a later message fills the name box.
TEST_F(TemplateCodeNamed, TheProposedNameArrives) {
    FrameId skills = 0, equipment = 0, hero = 0;
    In([&] {
        skills = Open(PLAYER, ACCOUNT_TEMPLATE_TYPE_SKILL, nullptr, nullptr);
        // A hero's build proposes none.
        TArray<wchar_t> none;
        UiMsgTemplatesOpenCode param = { HERO, ACCOUNT_TEMPLATE_TYPE_SKILL, &none, nullptr };
        // Opened under id 43 without the helper, because the skill window still occupies 42 and
        // both have to be open together.
        hero = FrameCreate(UiGetRootFrame(), 0, 43, TemplatesCodeProc, &param, nullptr);
    });
    // The name is not there when the window opens. The interface has to run on for the decoded
    // text to arrive before the boxes are read.
    Settle();
    Pass(1);
    In([&] {
        EXPECT_EQ(Box(skills, TEMPLATES_CODE_CHILD_NAME), L"Ann's build");
        EXPECT_EQ(Box(hero, TEMPLATES_CODE_CHILD_NAME), L"");
        FrameDestroy(skills);
        FrameDestroy(hero);
        // Equipment proposes its name once the inventory's template came.
        equipment = Open(PLAYER, ACCOUNT_TEMPLATE_TYPE_EQUIP, nullptr, nullptr);
        ItemEquipTemplate t = {};
        t.count = 1;
        t.entry[0] = { 2, 12, 0, {}, 0 };
        // Only this makes the window's record valid, and only then does ShowCode ask for the name,
        // hence the second wait below.
        ASSERT_TRUE(ItemCliSetEquipTemplate(GmItemGetAgentEquip(PLAYER), t));
    });
    Settle();
    Pass(1);
    In([&] {
        EXPECT_EQ(Box(equipment, TEMPLATES_CODE_CHILD_NAME), L"Ann's gear");
        FrameDestroy(equipment);
    });
}

} // namespace
