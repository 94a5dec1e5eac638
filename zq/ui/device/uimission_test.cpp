// The mission windows on the device: a party and a tournament line side by
// side over the score box's stand-in, and a completion's notes and rewards.
#include "zq/ui/device/uidevwnd.h"

#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/char/cli/charquest.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gmmission.h"
#include "zq/ui/ui.h"

namespace {

using namespace uidevice;

class MissionOnDevice : public WindowsOnDevice {
protected:
    void Strings () {
        UseStrings(m_dir.Path(L"strings.dat"), {
                                                   { 1, L"" },
                                                   { 8, L"%str1%" },
                                                   { 1000, L"Waiting for the party" },
                                                   { 1002, L"Next match" },
                                                   { 1210, L"Enter" },
                                                   { 24, L"Party" },
                                                   { 31896, L"%str2%:%str3%" },
                                                   { 1501, L"Quest complete" },
                                                   { 1237, L"Reward: %num1% experience" },
                                               });
        StorePanelArt(UI_ART_TIP_BORDER, 0xe0101820, 0xffa0a0a0);
        StorePanelArt(UI_ART_TIP_BORDER_TINTED, 0xe0301010, 0xffc08080);
        for (FileId art : { UI_ART_BTN, UI_ART_BTN_DEFAULT, UI_ART_BTN_ACTIVE, UI_ART_BTN_DISABLED, UI_ART_BTN_HOVER })
            StorePanelArt(art, 0xff404860, 0xffc0c0c0);
    }
};

// The party line with its countdown left of the middle, the tinted
// tournament line with its button right of it, the score box hidden.
TEST_F(MissionOnDevice, TwoStatusLinesSideBySide) {
    FrameId window = 0;
    In([&] {
        Strings();
        HideRootChildren();
        window = FrameCreate(UiGetRootFrame(), 0, 300, GmMissionStatusProc, nullptr, nullptr);
        FrameSetPos(window, { 96, 236 });
        FrameSetSize(window, { 600, 300 });
        uintptr_t party[3] = { reinterpret_cast<uintptr_t>(TextEncode(1000)), 0, 45 };
        FrameBroadcast(UI_MSG_PARTY_STATUS_TEXT, party, nullptr);
        MissionMsgTournamentNotice t = { TextEncode(1002), 1, 5, 90 };
        FrameBroadcast(UI_MSG_TOURNAMENT_NOTICE, &t, nullptr);
    });
    const std::vector<uint32_t> pixels = Settled();
    CheckGolden("mission_status_lines", pixels);
    In([&] { FrameDestroy(window); });
}

// A quest's notes near the top and its reward near the bottom, over a box
// where the model stands.
TEST_F(MissionOnDevice, ACompletionOverABox) {
    FrameId window = 0;
    In([&] {
        Strings();
        HideRootChildren();
        const FrameId box = FrameCreate(UiGetRootFrame(), 0, 299, OutlineProc, nullptr, nullptr);
        FrameSetPos(box, { 346, 218 });
        FrameSetSize(box, { 100, 100 });
        window = FrameCreate(UiGetRootFrame(), 0x80, 8, GmQuestCompleteProc, nullptr, nullptr);
        const CharQuestReward reward = { CHAR_QUEST_REWARD_SIMPLE, { 500, 0, 0 }, {} };
        CharQuestComplete quest = { TextEncode(1501), 1, &reward };
        FrameSendMessage(window, UI_MSG_QUEST_COMPLETE_QUEST, &quest, nullptr);
        for (int32_t child : { GM_QUEST_COMPLETE_CHILD_NOTES, GM_QUEST_COMPLETE_CHILD_REWARDS })
            FrameSetOpacity(FrameGetChild(window, child), 1);
    });
    const std::vector<uint32_t> pixels = Settled();
    CheckGolden("quest_complete", pixels);
    In([&] {
        FrameDestroy(window);
        FrameDestroy(FrameGetChild(UiGetRootFrame(), 299));
    });
}

} // namespace
