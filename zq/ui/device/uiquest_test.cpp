// The quest log on the device: two groups, a selected quest with its two
// tasks (the second completed), its origin line and description, and the
// Abandon button of an outpost.
#include "zq/ui/device/uidevice.h"
#include "zq/ui/device/uidevwnd.h"

#include "engine/controls/ctl.h"
#include "zq/char/cli/charquest.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/quest/quest.h"
#include "zq/ui/ui.h"

#include <string>

namespace {

using namespace uidevice;

class QuestOnDevice : public WindowsOnDevice {
protected:
    CFileTestDir m_dir{ L"zq-uiquest" };

    void TearDown () override {
        if (m_device)
            In([] {
                CharCliQuestReset();
                MissionCliContext()->mapKind = MISSION_MAP_GAME;
            });
        WindowsOnDevice::TearDown();
    }
    static std::wstring Coded (const wchar_t plain[]) {
        return TextEncodeFormat(QUEST_TEXT_LITERAL, 7, plain, 0);
    }
};

// A window of 280 by 360 on a dark panel: "Quests" over the groups Hills
// (Hunt) and Road (Alarm, a guide, over "Escort (marked)", selected), "Details" with
// Abandon beside it, the tasks "Find the key.", greyed "Open the gate."
// and a long one wrapped onto a second line inside the page, the origin
// line and the description.
TEST_F(QuestOnDevice, TheLogWithASelectedQuest) {
    FrameId window = 0, panel = 0;
    In([&] {
        UseStrings(m_dir.Path(L"strings.dat"), {
                                                   { 1, L"" },
                                                   { QUEST_TEXT_LITERAL, L"%str1%" },
                                                   { QUEST_TEXT_ABANDON, L"Abandon" },
                                                   { QUEST_TEXT_LIST_TITLE, L"Quests" },
                                                   { QUEST_TEXT_MARKED_NAME, L"%str1% (marked)" },
                                                   { QUEST_TEXT_GROUP_3, L"%str1%" },
                                                   { QUEST_TEXT_ORIGIN, L"From %str1%" },
                                                   { QUEST_TEXT_DETAILS_TITLE, L"Details" },
                                               });
        StorePanelArt(UI_ART_BG, 0xff181c28u, 0xff384058u, 64, 64);
        for (const uint32_t id : { UI_ART_BTN, UI_ART_BTN_DEFAULT, UI_ART_BTN_ACTIVE })
            StorePanelArt(id, 0xff306030u, 0xff80c080u);
        RegisterForm(L"UiCtlGroupHeader", { 200, 20 }, { { 0, 2, 2, 16, 16, FRAME_FORM_L | FRAME_FORM_T, 0, 0 }, { 1, 22, 0, 178, 20, FRAME_FORM_L | FRAME_FORM_R | FRAME_FORM_T, 0, 0 } });
        StoreArt(UI_ART_EXPAND, 32, 32, [] (unsigned x, unsigned y) {
            const unsigned cx = x % 16, cy = y % 16;
            const bool bar = cy >= 7 && cy <= 8 && cx >= 3 && cx <= 12;
            const bool cross = cx >= 7 && cx <= 8 && cy >= 3 && cy <= 12 && x >= 16;
            return bar || cross ? 0xffe0d0a0u : 0u;
        });
        StorePanelArt(UI_ART_BULLET, 0xffc0a040u, 0xffc0a040u, 32, 16);
        HideRootChildren();
        CharCliQuestReset();
        MissionCliContext()->mapKind = MISSION_MAP_OUTPOST;
        MissionCliContext()->missionId = 1;
        ASSERT_TRUE(CharCliQuestStore(1, Coded(L"Road").c_str(), Coded(L"Escort").c_str(), 0));
        ASSERT_TRUE(CharCliQuestStore(2, Coded(L"Road").c_str(), Coded(L"Alarm").c_str(), CHAR_QUEST_FLAG_GUIDE));
        ASSERT_TRUE(CharCliQuestStore(3, Coded(L"Hills").c_str(), Coded(L"Hunt").c_str(), 0));
        ASSERT_TRUE(CharCliQuestStoreDetails(1, Coded(L"Take the caravan along the coast road.").c_str(), Coded(L"{s}Find the key.{sc}Open the gate.{s}Carry the lantern past the old mill and wait for the ferry at dusk.").c_str(), Coded(L"Elder").c_str(), CHAR_QUEST_MISSION_NONE));
        ASSERT_TRUE(CharCliQuestStoreMarker(1, 100, 100));
        CharCliQuestSetActive(1u);
        panel = FrameCreate(UiGetRootFrame(), 0, 40, UiCtlBackgroundProc, nullptr, nullptr);
        FrameSetPos(panel, { 200, 120 });
        FrameSetSize(panel, { 280, 360 });
        window = FrameCreate(UiGetRootFrame(), 0, 42, QuestLogProc, nullptr, L"Quest");
        ASSERT_TRUE(window);
        FrameSetPos(window, { 200, 120 });
        FrameSetSize(window, { 280, 360 });
    });
    const std::vector<uint32_t> pixels = Settled();
    In([&] {
        QuestTag shown = QUEST_TAG_NONE;
        FrameSendMessage(CtlViewGetPage(FrameGetChild(window, QUEST_LOG_CHILD_DETAILS)), QUEST_PAGE_MSG_GET_TAG, nullptr, &shown);
        EXPECT_EQ(shown, (QuestTag{ QUEST_TYPE_CHALLENGE, 1 }));
        EXPECT_TRUE(FrameIsEnabled(FrameGetChild(window, QUEST_LOG_CHILD_ABANDON)));
    });
    CheckGolden("questlog", pixels);
    In([&] {
        FrameDestroy(window);
        FrameDestroy(panel);
    });
}

} // namespace
