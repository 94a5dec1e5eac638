// The character cards on the card carousel, on the recording back end:
// without render targets the cards keep their plain art; with them each
// visible card's preview is drawn into the next of the eight targets.
#include "zq/ui/char/uichselect.h"

#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/char/uichtest.h"
#include "zq/ui/ui.h"
#include "zq/ui/uicardselect.h"
#include "zq/ui/uicardselecttest.h"
#include "zq/ui/uitest.h"

#include "engine/frame/frlocal.h"
#include "engine/gr/grddi.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grtest/grrecord.h"
#include "net/msg/msg.h"

#include <set>
#include <vector>

namespace {

using uichtest::Character;

struct Choice {
    std::wstring name;
    uint32_t doubleClick;
    int32_t slot;
};
std::vector<Choice> & Choices () {
    static std::vector<Choice> s_choices;
    return s_choices;
}
int32_t ParentProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const auto * n = static_cast<const FrameNotify *>(msg);
        if (n->notifyId == UICH_SELECTOR_NOTIFY_CHOICE) {
            const auto * c = static_cast<const UiChSelectorChoice *>(n->param);
            Choices().push_back({ c->name ? c->name : L"(empty)", c->doubleClick, c->slot });
        }
    }
    return FrameDefProc(hdr, msg, result);
}

class CharSelector : public uitest::Interface {
protected:
    FrameId m_selector = 0;

    void SetUp () override {
        uitest::Interface::SetUp();
        Choices().clear();
        In([&] {
            const FrameId parent = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 900, ParentProc, nullptr, nullptr);
            m_selector = FrameCreate(parent, FRAME_STYLE_FILL_PARENT, 0, UiChSelectorProc, nullptr, L"Selector");
        });
    }
    void Add (const CharacterInfo * info) {
        In([&] {
            UiChSlotPair pair = { info, nullptr };
            FrameSendMessage(m_selector, UICH_SELECTOR_MSG_ADD, &pair, nullptr);
        });
    }
    int32_t Index () {
        int32_t index = -2;
        In([&] { FrameSendMessage(m_selector, UICH_SELECTOR_MSG_GET_INDEX, nullptr, &index); });
        return index;
    }
    void Select (const wchar_t name[]) {
        In([&] { FrameSendMessage(m_selector, UICH_SELECTOR_MSG_SELECT, const_cast<wchar_t *>(name), nullptr); });
    }
};

TEST(CharSelectorArt, TheBackgroundFollowsTheRegionOfTheLastMap) {
    const struct {
        unsigned region;
        uint32_t file;
    } files[] = { { 0, 164400 }, { 7, 164404 }, { 12, 256676 }, { 21, 293931 }, { 22, 256674 }, { 26, 164400 }, { 27, 164404 }, { 1000, 164404 } };
    for (const auto & f : files)
        EXPECT_EQ(UiChSelectorBackgroundFile(f.region), f.file) << f.region;

    // A map of the table gives its region; no map, a map past the table
    // or an undecodable summary give region 7.
    unsigned mapId = 0;
    while (mapId < MISSIONS && ConstMissionGetClientData(mapId).region == 7)
        ++mapId;
    ASSERT_LT(mapId, MISSIONS);
    const unsigned region = ConstMissionGetClientData(mapId).region;
    EXPECT_EQ(UiChSelectorRegion(Character(L"Ann", mapId)), region < 27 ? region : 7u);
    EXPECT_EQ(UiChSelectorRegion(Character(L"Ann", MISSIONS)), 7u);
    CharacterInfo broken = Character(L"Ann", mapId);
    broken.summaryBytes = 3;
    broken.summary[0] = 0xff;
    broken.summary[1] = 0xff;
    broken.summary[2] = 0xff;
    EXPECT_EQ(UiChSelectorRegion(broken), 7u);
    broken.summaryBytes = GC_SUMMARY_BYTES + 1;
    EXPECT_EQ(UiChSelectorRegion(broken), 7u);
}

TEST_F(CharSelector, NamesPickCardsAndARemovedCardKeepsItsPlace) {
    const CharacterInfo ann = Character(L"Ann", 0), bob = Character(L"Bob", 1);
    Add(&ann);
    Add(nullptr);
    Add(&bob);
    FrameId carousel = 0;
    In([&] { carousel = FrameGetChild(m_selector, UICH_SELECTOR_CHILD_CAROUSEL); });
    ASSERT_TRUE(carousel);
    EXPECT_EQ(Index(), -1);
    Select(L"Bob");
    EXPECT_EQ(Index(), 2);
    Select(L"Nobody");
    EXPECT_EQ(Index(), 2);
    Select(nullptr);
    EXPECT_EQ(Index(), -1);

    // Removed, Ann's card stays first: Bob is still third, and a choice of
    // the first slot is an empty one.
    In([&] { FrameSendMessage(m_selector, UICH_SELECTOR_MSG_REMOVE, const_cast<wchar_t *>(L"Ann"), nullptr); });
    Select(L"Ann");
    EXPECT_EQ(Index(), -1);
    Select(L"Bob");
    EXPECT_EQ(Index(), 2);
    In([&] {
        EXPECT_EQ(UiCardSelectGetFlags(carousel, 2) & UI_CARD_SELECTED, UI_CARD_SELECTED);
        EXPECT_EQ(UiCardSelectGetFlags(carousel, 0) & UI_CARD_ENABLED, UI_CARD_ENABLED);
    });

    // A rename: the new name finds the card, the old one nothing.
    In([&] {
        UiChRenameNames names = {};
        StrCopy(names.oldName, L"Bob", GC_CHARACTER_CHARS);
        StrCopy(names.newName, L"Robert", GC_CHARACTER_CHARS);
        FrameSendMessage(m_selector, UICH_SELECTOR_MSG_RENAME, &names, nullptr);
    });
    Select(nullptr);
    Select(L"Bob");
    EXPECT_EQ(Index(), -1);
    Select(L"Robert");
    EXPECT_EQ(Index(), 2);

    // The carousel's choices reach the parent with the card's name.
    In([&] {
        UiCardSelectNote note = { 1, 2 };
        FrameNotifyParent(carousel, UI_CARDSELECT_NOTIFY_SELECT, 1, &note);
        note = { 0, 0 };
        FrameNotifyParent(carousel, UI_CARDSELECT_NOTIFY_SELECT, 0, &note);
    });
    ASSERT_EQ(Choices().size(), 2u);
    EXPECT_EQ(Choices()[0].name, L"Robert");
    EXPECT_EQ(Choices()[0].doubleClick, 1u);
    EXPECT_EQ(Choices()[0].slot, 2);
    EXPECT_EQ(Choices()[1].name, L"(empty)");
    EXPECT_EQ(Choices()[1].slot, 0);

    // Cleared, nothing is left to pick.
    In([&] { FrameSendMessage(m_selector, UICH_SELECTOR_MSG_CLEAR, nullptr, nullptr); });
    Select(L"Robert");
    EXPECT_EQ(Index(), -1);
}

// A device that draws into textures: eight targets, taken in turn by the
// visible cards with a character (a removed card's slot draws nothing),
// the turn going on from frame to frame.
class CharSelectorTargets : public uitest::Interface {
protected:
    FrameId m_selector = 0;

    void SetUp () override {
        uitest::Interface::SetUp();
        In([&] {
            GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, 792);
            GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, 536);
            GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, 19, 0x80000);
            GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
            (void)GrDeviceValidate(m_device);
            m_selector = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 900, UiChSelectorProc, nullptr, L"Selector");
        });
    }
    // The targets drawn into by one pre-draw, in order (the back buffer's
    // restores, id 0 or -1, left out).
    std::vector<uint32_t> Frame () {
        std::vector<uint32_t> targets;
        In([&] {
            GrRecordClearCalls();
            FrameMsgPreDraw preDraw = { 0.016f };
            CMsg::Broadcast(FRAME_MSG_PRE_DRAW, &preDraw, nullptr);
            (void)GrDeviceFlush(m_device);
            for (const GrRecordedCmd & cmd : GrRecordCommands())
                if (cmd.type == DDI_CMD_SET_RENDER_TARGET && !cmd.payload.empty() && cmd.payload[0] && cmd.payload[0] != 0xffffffff)
                    targets.push_back(cmd.payload[0]);
        });
        return targets;
    }
};

TEST_F(CharSelectorTargets, VisibleCardsTakeTheTargetsInTurn) {
    // Ten slots, eight visible (1 to 8); slot 4 without a character.
    std::vector<CharacterInfo> infos;
    for (unsigned i = 0; i < 10; ++i)
        infos.push_back(Character((L"C" + std::to_wstring(i)).c_str(), 0));
    In([&] {
        for (unsigned i = 0; i < 10; ++i) {
            UiChSlotPair pair = { i == 4 ? nullptr : &infos[i], nullptr };
            FrameSendMessage(m_selector, UICH_SELECTOR_MSG_ADD, &pair, nullptr);
        }
    });
    const std::vector<uint32_t> first = Frame();
    ASSERT_EQ(first.size(), 7u);
    EXPECT_EQ(std::set<uint32_t>(first.begin(), first.end()).size(), 7u) << "a target each";
    // The next frame goes on with the eighth target, then the first ones.
    const std::vector<uint32_t> second = Frame();
    ASSERT_EQ(second.size(), 7u);
    std::set<uint32_t> all(first.begin(), first.end());
    all.insert(second.begin(), second.end());
    EXPECT_EQ(all.size(), 8u) << "eight targets";
    EXPECT_EQ(std::set<uint32_t>(first.begin(), first.end()).count(second[0]), 0u) << "the unused one comes next";
    EXPECT_EQ(second[1], first[0]);
}

} // namespace
