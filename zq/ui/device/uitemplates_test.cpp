// The template windows on the device: the load window over a folder with
// a sub-folder and templates, one selected with its skill summary; the
// code window; the save window; the manager.
#include "zq/ui/device/uidevice.h"
#include "zq/ui/device/uidevwnd.h"

#include "base/os/win32/ostestfiles.h"
#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/gr/grbuild.h"
#include "zq/account/cli/accountcli.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charequip.h"
#include "zq/char/cli/charhero.h"
#include "zq/const/const.h"
#include "zq/item/cli/itemcli.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/controls/skillctl.h"
#include "zq/ui/game/templates/templates.h"
#include "zq/ui/ui.h"

#include <windows.h>

#include <map>
#include <string>

namespace {

using namespace uidevice;

constexpr unsigned PLAYER = 7;
constexpr unsigned HERO = 8;
constexpr unsigned HERO_ID = 1;

// The n-th skill and attribute of a profession in the made-up tables.
uint32_t SkillOf (unsigned profession, unsigned n) {
    for (uint32_t id = 1; id < SKILLS; ++id)
        if (ConstSkillGetProfession(id) == profession && n-- == 0)
            return id;
    return 0;
}
uint32_t AttribOf (unsigned profession, unsigned n) {
    for (uint32_t a = 0; a < CHAR_ATTRIBS; ++a)
        if (ConstAttribGetProfession(a) == profession && n-- == 0)
            return a;
    return CHAR_ATTRIBS;
}

// A build of skills of the profession (the last slot of the secondary
// profession when there is one) and two of its attributes.
AccountTemplateDataSkill Build (unsigned profession, unsigned secondary) {
    AccountTemplateDataSkill r = {};
    r.profPrimary = profession;
    r.profSecondary = secondary;
    r.attribCount = 2;
    r.attrib[0] = AttribOf(profession, 0);
    r.attribValue[0] = 12;
    r.attrib[1] = AttribOf(profession, 1);
    r.attribValue[1] = 9;
    for (unsigned i = 0; i < ACCOUNT_TEMPLATE_SKILLS; ++i)
        r.skill[i] = SkillOf(profession, i);
    if (secondary)
        r.skill[ACCOUNT_TEMPLATE_SKILLS - 1] = SkillOf(secondary, 0);
    return r;
}

std::string Code (const AccountTemplateDataSkill & r) {
    TArray<wchar_t> code;
    AccountTemplateEncodeSkill(r, &code);
    return std::string(code.Ptr(), code.Ptr() + code.Count() - 1);
}

std::wstring Named (const wchar_t name[]) {
    return TextEncodeFormat(TEMPLATES_TEXT_PLAIN, TEXT_PARAM_LITERAL_FIRST, name, 0);
}

// The player Ann (professions 1 and 2) and her hero (profession 2) in an outpost;
// a user-data folder with Templates\Skills holding a sub-folder Team, the
// player's templates and one of another profession.
class TemplatesOnDevice : public WindowsOnDevice {
protected:
    std::wstring m_data;

    void SetUp () override {
        WindowsOnDevice::SetUp();
        if (!m_device)
            return;
        // A fixed folder: the lists show its path in the pictures.
        m_data = L"C:\\zq-tdev";
        TestRemoveTree(m_data);
        CreateDirectoryW(m_data.c_str(), nullptr);
        for (const wchar_t * d : { L"\\Templates", L"\\Templates\\Skills", L"\\Templates\\Skills\\Team", L"\\Templates\\Equipment" })
            CreateDirectoryW((m_data + d).c_str(), nullptr);
        Write(L"Fire line", Code(Build(1, 2)));
        Write(L"Ann's runner", Code(Build(1, 0)));
        Write(L"Healer", Code(Build(2, 0)));
        Write(L"Team\\Front", Code(Build(1, 3)));
        In([&] {
            std::map<uint32_t, std::wstring> strings = {
                { TEMPLATES_TEXT_PLAIN, L"%str1%" },
                { TEMPLATES_TEXT_NONE, L"-" },
                { TEMPLATES_TEXT_SEPARATOR, L", " },
                { TEMPLATES_TEXT_TWO_PROFESSIONS, L"%str1%/%str2%" },
                { TEMPLATES_TEXT_ATTRIBUTE_POINTS, L"%str1% %num1%" },
                { TEMPLATES_TEXT_CODE_BUTTON, L"Code" },
                { TEMPLATES_TEXT_OPEN_FOLDER, L"Open" },
                { TEMPLATES_TEXT_OPEN_PARENT, L"Up" },
                { 24, L"Close" },
                { 40, L"Done" },
                { 50491, L"Load" },
                { 50492, L"Save" },
                { 59046, L"Refresh" },
                { 50801, L"Name" },
                { 59954, L"Chat" },
                { 59956, L"Code" },
                { 54202, L"Delete" },
                { 54206, L"Skills" },
                { 54205, L"Equipment" },
                { 63266, L"Rename" },
                { 54246, L"Skills" },
                { 54245, L"Equipment" },
                { TEMPLATES_TEXT_CAPTION_SKILL, L"Build of %str1%" },
            };
            const wchar_t * professions[] = { L"", L"Ranger", L"Monk", L"Mesmer" };
            for (unsigned p = 1; p <= 3; ++p) {
                strings[ConstCharGetProfessionName(p)] = professions[p];
                for (unsigned n = 0; n < 2; ++n)
                    if (AttribOf(p, n) < CHAR_ATTRIBS)
                        strings[ConstAttribGetName(AttribOf(p, n))] = std::wstring(professions[p]) + (n ? L" skill" : L" craft");
            }
            UseStrings(m_dir.Path(L"strings.dat"), strings);
            // Panels, buttons, boxes, the manager's pages; the skill
            // icons' frame sheet (white, so the icon shows as it is), the
            // empty slot and each skill's icon in a colour by profession.
            StorePanelArt(UI_ART_BG, 0xe0181c24, 0xff607080);
            StorePanelArt(UI_ART_BG_INSET, 0xff0c1014, 0xff404850);
            for (FileId id : { UI_ART_BTN, UI_ART_BTN_DEFAULT })
                StorePanelArt(id, 0xff384858, 0xff8090a0);
            StorePanelArt(UI_ART_BTN_DISABLED, 0xff202830, 0xff404850);
            StorePanelArt(UI_ART_EDIT, 0xff101418, 0xff708090);
            StorePanelArt(UI_ART_EDIT_FOCUS, 0xff101418, 0xffc0d0e0);
            StorePanelArt(UI_ART_PAGE_PANEL, 0xff141a20, 0xff607080);
            StorePanelArt(UI_ART_PAGE_TAB, 0xff283038, 0xff607080);
            StorePanelArt(UI_ART_PAGE_TAB_SHOWN, 0xff485868, 0xffa0b0c0);
            StoreArt(SKILL_IMAGE_FRAMES_FILE, 256, 256, [] (unsigned, unsigned) { return 0u; });
            StorePanelArt(SKILL_IMAGE_EMPTY_FILE, 0xff303030, 0xff808080, 64, 64);
            const uint32_t tints[] = { 0, 0xff40a040, 0xff4060e0, 0xffc040c0 };
            for (unsigned p = 1; p <= 3; ++p)
                for (unsigned n = 0; n < ACCOUNT_TEMPLATE_SKILLS; ++n) {
                    const uint32_t tint = tints[p];
                    const FileId icon = UiGetSkillIconFileId(SkillOf(p, n));
                    // Skills of the made-up table without an icon show the
                    // empty slot's.
                    if (!icon)
                        continue;
                    StoreArt(icon, 64, 64, [=] (unsigned x, unsigned y) {
                        const bool mark = x >= 8 + 6 * n && x < 14 + 6 * n && y >= 24 && y < 40;
                        return mark ? 0xffffffffu : tint;
                    });
                }
            AccountCliTemplateSetUserDataPathForTest(m_data.c_str());
            CharCliBuildReset();
            CharCliAgentSetControlled(PLAYER);
            ItemCliSetInventory(PLAYER);
            (void)CharCliHeroSet({ HERO_ID, HERO, 0, 0 });
            (void)CharCliHeroSetInventory(HERO_ID, HERO);
            CharCliAgentSetProfessions(PLAYER, 1, 2);
            (void)CharCliAgentSetSecondaryProfMask(PLAYER, 1u << 2);
            CharCliAgentSetProfessions(HERO, 2, 0);
            CharCliAgentSetName(PLAYER, Named(L"Ann").c_str());
            CharCliAgentSetName(HERO, Named(L"Hero").c_str());
            MissionCliContext()->mapKind = MISSION_MAP_OUTPOST;
            MissionCliContext()->missionId = 1;
            MissionCliContext()->playerFlags = 0;
            HideRootChildren();
        });
    }
    void TearDown () override {
        if (m_device)
            In([] {
                for (unsigned type = 0; type < ACCOUNT_TEMPLATE_TYPES; ++type)
                    AccountCliTemplateUnload(type);
                AccountCliTemplateSetUserDataPathForTest(nullptr);
                CharCliBuildReset();
                CharCliAgentSetName(PLAYER, nullptr);
                CharCliAgentSetName(HERO, nullptr);
                ItemCliSetInventory(0);
                (void)CharCliHeroSetInventory(HERO_ID, 0);
                CharCliHeroRemoveAll();
                CharCliAgentSetControlled(0);
            });
        WindowsOnDevice::TearDown();
        if (!m_data.empty())
            TestRemoveTree(m_data);
    }
    void Write (const std::wstring & name, const std::string & text) {
        HANDLE h = CreateFileW((m_data + L"\\Templates\\Skills\\" + name + L".txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD wrote = 0;
        WriteFile(h, text.data(), (DWORD)text.size(), &wrote, nullptr);
        CloseHandle(h);
    }
    // A template of the root folder by its whole name, or 0.
    static unsigned IdOf (const wchar_t fullName[]) {
        for (unsigned id = 0; AccountCliTemplateNext(ACCOUNT_TEMPLATE_TYPE_SKILL, L"\\", &id);)
            if (std::wstring(AccountCliTemplateGetFullName(id)) == fullName)
                return id;
        return 0;
    }
    // A window on a dark panel of the same place and size.
    FrameId Place (FrameId window, MathVec2 pos, MathVec2 size) {
        const FrameId panel = FrameCreate(UiGetRootFrame(), 0, 40, UiCtlBackgroundProc, nullptr, nullptr);
        FrameSetPos(panel, pos);
        FrameSetSize(panel, size);
        FrameSetPos(window, pos);
        FrameSetSize(window, size);
        return panel;
    }
};

// The load window of 420 by 300 for the player: "..", the folder Team and
// three templates, the one of another profession greyed and last; "Fire
// line" selected, its summary of eight skills, professions and attributes.
TEST_F(TemplatesOnDevice, TheLoadWindowWithASkillSummary) {
    FrameId window = 0, panel = 0;
    In([&] {
        UiMsgTemplatesOpenLoad param = { ACCOUNT_TEMPLATE_TYPE_SKILL, PLAYER };
        window = FrameCreate(UiGetRootFrame(), 0, 42, TemplatesLoadProc, &param, L"Load");
        ASSERT_TRUE(window);
        panel = Place(window, { 186, 148 }, { 420, 300 });
    });
    In([&] { SettleText(); });
    In([&] {
        const TemplatesListSelection s = { IdOf(L"\\Fire line"), 1 };
        ASSERT_TRUE(s.id);
        FrameSendMessage(FrameGetChild(window, TEMPLATES_LOAD_CHILD_LIST), TEMPLATES_LIST_MSG_SELECT, const_cast<TemplatesListSelection *>(&s), nullptr);
    });
    const std::vector<uint32_t> pixels = Settled();
    In([&] { EXPECT_TRUE(FrameIsEnabled(FrameGetChild(window, TEMPLATES_LOAD_CHILD_LOAD))); });
    CheckGolden("templatesload", pixels);
    In([&] {
        FrameDestroy(window);
        FrameDestroy(panel);
    });
}

// The code window of 420 by 260 over a pasted code and its name: the
// code and name boxes, the summary of the build, Apply, Save and Chat.
TEST_F(TemplatesOnDevice, TheCodeWindowOfAPastedCode) {
    FrameId window = 0, panel = 0;
    In([&] {
        TArray<wchar_t> code;
        AccountTemplateEncodeSkill(Build(1, 2), &code);
        UiMsgTemplatesOpenCode param = { 0, ACCOUNT_TEMPLATE_TYPE_SKILL, &code, L"Pasted line" };
        window = FrameCreate(UiGetRootFrame(), 0, 42, TemplatesCodeProc, &param, L"Code");
        ASSERT_TRUE(window);
        panel = Place(window, { 186, 168 }, { 420, 260 });
    });
    const std::vector<uint32_t> pixels = Settled();
    In([&] {
        EXPECT_TRUE(FrameIsEnabled(FrameGetChild(window, TEMPLATES_CODE_CHILD_APPLY)));
        EXPECT_TRUE(FrameIsEnabled(FrameGetChild(window, TEMPLATES_CODE_CHILD_CHAT)));
    });
    CheckGolden("templatescode", pixels);
    In([&] {
        FrameDestroy(window);
        FrameDestroy(panel);
    });
}

// The save window of 420 by 300 for the player's build: the list of the
// folder, the name typed, and the summary of what is saved.
TEST_F(TemplatesOnDevice, TheSaveWindowWithANameTyped) {
    FrameId window = 0, panel = 0;
    In([&] {
        const AccountTemplateDataSkill build = Build(1, 0);
        (void)CharCliSkillBarSet(PLAYER, ACCOUNT_TEMPLATE_SKILLS, build.skill);
        UiMsgTemplatesOpenSave param = {};
        param.type = ACCOUNT_TEMPLATE_TYPE_SKILL;
        param.agentId = PLAYER;
        window = FrameCreate(UiGetRootFrame(), 0, 42, TemplatesSaveProc, &param, L"Save");
        ASSERT_TRUE(window);
        panel = Place(window, { 186, 148 }, { 420, 300 });
        const FrameId box = FrameGetChild(window, TEMPLATES_SAVE_CHILD_NAME);
        CtlEditSetText(box, L"Evening run");
        FrameNotifyParent(box, CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
    });
    const std::vector<uint32_t> pixels = Settled();
    In([&] { EXPECT_TRUE(FrameIsEnabled(FrameGetChild(window, TEMPLATES_SAVE_CHILD_SAVE))); });
    CheckGolden("templatessave", pixels);
    In([&] {
        FrameDestroy(window);
        FrameDestroy(panel);
    });
}

// The manager of 420 by 260 on its skills page inside the folder Team,
// with ".." and the template there selected.
TEST_F(TemplatesOnDevice, TheManagerInASubFolder) {
    FrameId window = 0, panel = 0;
    In([&] {
        uint32_t type = ACCOUNT_TEMPLATE_TYPE_SKILL;
        window = FrameCreate(UiGetRootFrame(), 0, 42, TemplatesManageProc, &type, L"Manage");
        ASSERT_TRUE(window);
        panel = Place(window, { 186, 168 }, { 420, 260 });
    });
    In([&] { SettleText(); });
    FrameId page = 0;
    In([&] {
        const FrameId pages = FrameGetChild(window, TEMPLATES_MANAGE_CHILD_PAGES);
        for (FrameId f = FrameGetRelative(pages, FRAME_REL_FIRST_CHILD, 0); f && !page; f = FrameGetRelative(pages, FRAME_REL_NEXT_CHILD, f))
            if (FrameIsShown(f) && FrameGetChild(f, TEMPLATES_MANAGE_PAGE_LIST))
                page = f;
        ASSERT_TRUE(page);
        const FrameId list = FrameGetChild(page, TEMPLATES_MANAGE_PAGE_LIST);
        unsigned team = 0;
        for (unsigned id = 0; AccountCliTemplateDirNext(ACCOUNT_TEMPLATE_TYPE_SKILL, L"\\", &id);)
            if (std::wstring(AccountCliTemplateDirGetName(id)) == L"\\Team")
                team = id;
        ASSERT_TRUE(team);
        const TemplatesListSelection folder = { team, 0 };
        FrameSendMessage(list, TEMPLATES_LIST_MSG_SELECT, const_cast<TemplatesListSelection *>(&folder), nullptr);
        FrameSendMessage(list, TEMPLATES_LIST_MSG_OPEN, nullptr, nullptr);
    });
    In([&] { SettleText(); });
    In([&] {
        const FrameId list = FrameGetChild(page, TEMPLATES_MANAGE_PAGE_LIST);
        unsigned front = 0;
        for (unsigned id = 0; AccountCliTemplateNext(ACCOUNT_TEMPLATE_TYPE_SKILL, L"\\Team\\", &id);)
            front = id;
        ASSERT_TRUE(front);
        const TemplatesListSelection s = { front, 1 };
        FrameSendMessage(list, TEMPLATES_LIST_MSG_SELECT, const_cast<TemplatesListSelection *>(&s), nullptr);
    });
    const std::vector<uint32_t> pixels = Settled();
    In([&] {
        EXPECT_TRUE(FrameIsEnabled(FrameGetChild(page, TEMPLATES_MANAGE_PAGE_DELETE)));
        EXPECT_TRUE(FrameIsEnabled(FrameGetChild(page, TEMPLATES_MANAGE_PAGE_RENAME)));
    });
    CheckGolden("templatesmanage", pixels);
    In([&] {
        FrameDestroy(window);
        FrameDestroy(panel);
    });
}

} // namespace
