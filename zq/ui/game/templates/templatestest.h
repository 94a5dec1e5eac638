// For the template tests: skills and attributes of a profession in the
// made-up constant tables, and a scratch template folder with a player, a
// hero and the chat lines the windows post.
#pragma once

#include "zq/ui/game/templates/templates.h"
#include "zq/ui/uitest.h"

#include "base/os/win32/ostestfiles.h"
#include "base/rtl/array.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charequip.h"
#include "zq/char/cli/charhero.h"
#include "zq/comm/comm.h"
#include "zq/const/const.h"
#include "zq/item/cli/itemcli.h"
#include "zq/mission/cli/missionlocal.h"

#include <cstdint>
#include <string>
#include <vector>

namespace templatestest {

// The player's inventory and the hero's, each with the id of its agent;
// the hero is the account's hero 1.
constexpr unsigned TEST_HERO_ID = 1;
inline void GiveInventories (unsigned player, unsigned hero) {
    ItemCliSetInventory(player);
    (void)CharCliHeroSet({ TEST_HERO_ID, hero, 0, 0 });
    (void)CharCliHeroSetInventory(TEST_HERO_ID, hero);
}
inline void TakeInventories () {
    ItemCliSetInventory(0);
    (void)CharCliHeroSetInventory(TEST_HERO_ID, 0);
    CharCliHeroRemoveAll();
}

// The n-th skill of the profession (0: none), or 0.
inline uint32_t SkillOf (unsigned profession, unsigned n = 0) {
    for (uint32_t id = 1; id < SKILLS; ++id)
        if (ConstSkillGetProfession(id) == profession && n-- == 0)
            return id;
    return 0;
}

// The n-th attribute of the profession, or CHAR_ATTRIBS.
inline uint32_t AttribOf (unsigned profession, unsigned n = 0) {
    for (uint32_t a = 0; a < CHAR_ATTRIBS; ++a)
        if (ConstAttribGetProfession(a) == profession && n-- == 0)
            return a;
    return CHAR_ATTRIBS;
}

// The code of a skill template of the profession with its first skill.
inline std::string SkillCode (unsigned primary) {
    AccountTemplateDataSkill r = {};
    r.profPrimary = primary;
    r.skill[0] = SkillOf(primary);
    TArray<wchar_t> code;
    AccountTemplateEncodeSkill(r, &code);
    return std::string(code.Ptr(), code.Ptr() + code.Count() - 1);
}

// An agent's name as the server codes it.
inline std::wstring Named (const wchar_t name[]) {
    return TextEncodeFormat(TEMPLATES_TEXT_PLAIN, TEXT_PARAM_LITERAL_FIRST, name, 0);
}

inline std::vector<std::pair<uint32_t, std::wstring>> & Chat () {
    static std::vector<std::pair<uint32_t, std::wstring>> s_chat;
    return s_chat;
}

// A scratch user-data folder with Templates\Skills\Team and
// Templates\Equipment; the player Ann (profession 1) and the hero Hero
// (profession 2) in an outpost; chat lines collected in Chat(). The window
// under test is the root's child 42.
class TemplateWindow : public uitest::RootInterface {
protected:
    static constexpr unsigned PLAYER = 7;
    static constexpr unsigned HERO = 8;
    static constexpr int32_t WINDOW = 42;

    void SetUp () override {
        uitest::RootInterface::SetUp();
        Chat().clear();
        m_dir = TestMakeScratchDir(L"twnd");
        for (const wchar_t * d : { L"\\Templates", L"\\Templates\\Skills", L"\\Templates\\Skills\\Team", L"\\Templates\\Equipment" })
            CreateDirectoryW((m_dir + d).c_str(), nullptr);
        In([&] {
            AccountCliTemplateSetUserDataPathForTest(m_dir.c_str());
            CharCliBuildReset();
            CharCliAgentSetControlled(PLAYER);
            GiveInventories(PLAYER, HERO);
            CharCliAgentSetProfessions(PLAYER, 1, 0);
            CharCliAgentSetProfessions(HERO, 2, 0);
            CharCliAgentSetName(PLAYER, Named(L"Ann").c_str());
            CharCliAgentSetName(HERO, Named(L"Hero").c_str());
            MissionCliContext()->mapKind = MISSION_MAP_OUTPOST;
            MissionCliContext()->missionId = 1;
            MissionCliContext()->playerFlags = 0;
            FrameCreate(UiGetRootFrame(), 0, 41, ChatProc, nullptr, nullptr);
        });
    }
    void TearDown () override {
        In([] {
            for (int32_t id : { 41, WINDOW })
                if (const FrameId f = FrameGetChild(UiGetRootFrame(), id))
                    FrameDestroy(f);
            for (unsigned type = 0; type < ACCOUNT_TEMPLATE_TYPES; ++type)
                AccountCliTemplateUnload(type);
            AccountCliTemplateSetUserDataPathForTest(nullptr);
            CharCliBuildReset();
            CharCliSetPlayerFlags(0);
            CharCliAgentSetName(PLAYER, nullptr);
            CharCliAgentSetName(HERO, nullptr);
            TakeInventories();
            CharCliAgentSetControlled(0);
        });
        uitest::RootInterface::TearDown();
        TestRemoveTree(m_dir);
    }
    // Writes Templates\<folder>\<name>.txt.
    void Write (const std::wstring & name, const std::string & text, const wchar_t folder[] = L"Skills") {
        HANDLE h = CreateFileW(Path(name, folder).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD wrote;
        WriteFile(h, text.data(), (DWORD)text.size(), &wrote, nullptr);
        CloseHandle(h);
    }
    std::wstring Path (const std::wstring & name, const wchar_t folder[] = L"Skills") const {
        return m_dir + L"\\Templates\\" + folder + L"\\" + name + L".txt";
    }
    bool Exists (const std::wstring & name, const wchar_t folder[] = L"Skills") const {
        return GetFileAttributesW(Path(name, folder).c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    // A template of the type by its whole name, or 0.
    static unsigned IdOf (const wchar_t fullName[], unsigned type = ACCOUNT_TEMPLATE_TYPE_SKILL) {
        std::wstring folder(fullName);
        folder.resize(folder.rfind(L'\\') + 1);
        for (unsigned id = 0; AccountCliTemplateNext(type, folder.c_str(), &id);)
            if (std::wstring(AccountCliTemplateGetFullName(id)) == fullName)
                return id;
        return 0;
    }
    static unsigned TeamFolder () {
        for (unsigned id = 0; AccountCliTemplateDirNext(ACCOUNT_TEMPLATE_TYPE_SKILL, L"\\", &id);)
            if (std::wstring(AccountCliTemplateDirGetName(id)) == L"\\Team")
                return id;
        return 0;
    }
    static FrameId Window () {
        return FrameGetChild(UiGetRootFrame(), WINDOW);
    }
    static bool Shown (FrameId f, int32_t child) {
        return FrameIsShown(FrameGetChild(f, child));
    }
    static bool Enabled (FrameId f, int32_t child) {
        return FrameIsEnabled(FrameGetChild(f, child));
    }
    static void Click (FrameId f, int32_t child) {
        FrameNotifyParent(FrameGetChild(f, child), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
    }
    // The chat line of a result text with the type's name as parameter 10
    // and name as parameter 8.
    static std::wstring Line (uint32_t text, unsigned type, const wchar_t name[]) {
        const std::wstring typeName = TemplatesGetTypeName(ACCOUNT_TEMPLATE_STORE_LOCAL, type);
        return TextEncodeFormat(text, TEXT_PARAM_CODED_FIRST, typeName.c_str(), TEXT_PARAM_LITERAL_FIRST + 1, name, 0);
    }
    std::wstring m_dir;

private:
    static int32_t ChatProc (const FrameMsgHdr & hdr, void * msg, void * result) {
        if (hdr.msgId == FRAME_MSG_CREATE)
            FrameSubscribe(hdr.frameId, UI_MSG_CHAT_TEXT);
        if (hdr.msgId == UI_MSG_CHAT_TEXT) {
            const auto * t = static_cast<const UiMsgChatText *>(msg);
            Chat().push_back({ t->channel, t->text ? t->text : L"" });
            return 0;
        }
        return FrameDefProc(hdr, msg, result);
    }
};

} // namespace templatestest
