// The mission selection dialog: the choice it reports for picked and
// random entries, double clicks, cancel, and requests it cannot honour.
#include "zq/ui/game/gmmission.h"
#include "zq/ui/uitest.h"

#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "zq/ui/ui.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<GmSelectMissionChoice> s_choices;

int32_t ParentProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && msg) {
        const auto * n = static_cast<const FrameNotify *>(msg);
        if (n->notifyId == GM_SELECT_MISSION_NOTIFY_CHOSEN && n->param)
            s_choices.push_back(*static_cast<const GmSelectMissionChoice *>(n->param));
    }
    return FrameDefProc(hdr, msg, result);
}

class SelectMission : public uitest::RootInterface {
protected:
    FrameId m_parent = 0;
    FrameId m_frame = 0;
    void SetUp () override {
        uitest::RootInterface::SetUp();
        s_choices.clear();
        In([&] {
            m_parent = FrameCreate(UiGetRootFrame(), 0, 0x7d31, ParentProc, nullptr, nullptr);
            FrameSetRect(m_parent, { 0, 0 }, { 800, 600 });
        });
    }
    void TearDown () override {
        In([&] {
            if (FrameIsValid(m_parent))
                FrameDestroy(m_parent);
        });
        uitest::RootInterface::TearDown();
    }
    void Open (std::initializer_list<uint32_t> missions, std::initializer_list<uint32_t> foeValues) {
        GmSelectMissionRequest request;
        for (uint32_t m : missions)
            request.missions.ArrayAdd(m);
        for (uint32_t v : foeValues)
            request.foes.ArrayAdd({ v, 0, 0 });
        const GmSelectMissionRequest * param = &request;
        m_frame = FrameCreate(m_parent, 0, 1, GmSelectMissionProc, &param, nullptr);
        ASSERT_TRUE(m_frame);
    }
    FrameId Items () const { return CtlViewGetPage(FrameGetChild(m_frame, GM_SELECT_MISSION_CHILD_LIST)); }
    FrameId FoeList () const { return FrameGetChild(FrameGetChild(m_frame, GM_SELECT_MISSION_CHILD_FOE), GM_SELECT_MISSION_FOE_CHILD_LIST); }
    // The list's codes among the candidates, the first item's code first.
    std::vector<int32_t> Codes (std::initializer_list<int32_t> candidates) const {
        std::vector<int32_t> codes;
        FrameId first = 0;
        int32_t code = -1;
        CtlFrameListGetItem(Items(), CTL_FRAMELIST_REL_FIRST, 0, &first, &code);
        if (!first)
            return codes;
        codes.push_back(code);
        for (int32_t c : candidates) {
            if (c != codes[0] && CtlFrameListGetItemFrameId(Items(), c))
                codes.push_back(c);
        }
        return codes;
    }
    void Click (int32_t child) { FrameSendMessage(FrameGetChild(m_frame, child), CTL_BTN_MSG_CLICK, nullptr, nullptr); }
    void Press (int32_t code, uint32_t doubleClick) {
        FrameMsgMouse mouse = {};
        mouse.doubleClick = doubleClick;
        IFrameLookup(CtlFrameListGetItemFrameId(Items(), code))->msg.Send(FRAME_MSG_MOUSE_DOWN, &mouse, nullptr);
    }
};

// The random entry comes first, then the missions in their order; the
// choice is the selected mission with the selected option's value, the
// random entry and the random option drawing from the lists.
TEST_F(SelectMission, ConfirmReportsTheChoice) {
    struct Case {
        int32_t mission; // list code pressed
        uint32_t foe; // drop list index
        uint32_t wantMission; // 0: one of the list
        uint32_t wantFoe; // 0: one of the options
    };
    const Case cases[] = {
        { 12, 2, 12, 200 },
        { 7, 1, 7, 100 },
        { 30, 3, 30, 300 },
        { GM_SELECT_MISSION_RANDOM, 1, 0, 100 },
        { 12, 0, 12, 0 },
        { GM_SELECT_MISSION_RANDOM, 0, 0, 0 },
    };
    const uint32_t missions[] = { 7, 12, 30 }, foes[] = { 100, 200, 300 };
    In([&] {
        for (const Case & c : cases) {
            for (int draw = 0; draw < 8; ++draw) {
                s_choices.clear();
                Open({ 7, 12, 30 }, { 100, 200, 300 });
                EXPECT_EQ(Codes({ 7, 12, 30 }), (std::vector<int32_t>{ 0, 7, 12, 30 }));
                Press(c.mission, 0);
                CtlDropListSetSelection(FoeList(), c.foe);
                Click(GM_SELECT_MISSION_CHILD_CONFIRM);
                EXPECT_FALSE(FrameIsValid(m_frame));
                ASSERT_EQ(s_choices.size(), 1u) << c.mission;
                const GmSelectMissionChoice got = s_choices[0];
                if (c.wantMission)
                    EXPECT_EQ(got.missionId, c.wantMission);
                else
                    EXPECT_NE(std::find(std::begin(missions), std::end(missions), got.missionId), std::end(missions)) << got.missionId;
                if (c.wantFoe)
                    EXPECT_EQ(got.foeValue, c.wantFoe);
                else
                    EXPECT_NE(std::find(std::begin(foes), std::end(foes), got.foeValue), std::end(foes)) << got.foeValue;
            }
        }
    });
}

// A double click confirms at once; a single press only selects; cancel
// closes without a word.
TEST_F(SelectMission, DoubleClickConfirmsCancelSaysNothing) {
    In([&] {
        Open({ 5, 9 }, { 1 });
        FrameSetRect(m_frame, { 10, 10 }, { 520, 480 });
        IFrameLayoutPass();
        IFrameLayoutPass();
        // The list, the foe panel and the buttons share the window.
        MathVec2 list = {}, foe = {}, confirm = {};
        FrameGetRects(FrameGetChild(m_frame, GM_SELECT_MISSION_CHILD_LIST), nullptr, &list, nullptr, nullptr);
        FrameGetRects(FrameGetChild(m_frame, GM_SELECT_MISSION_CHILD_FOE), nullptr, &foe, nullptr, nullptr);
        FrameGetRects(FrameGetChild(m_frame, GM_SELECT_MISSION_CHILD_CONFIRM), nullptr, &confirm, nullptr, nullptr);
        EXPECT_GT(list.y, 0);
        EXPECT_GT(foe.y, 0);
        EXPECT_GE(confirm.x, 100);
        Press(9, 0);
        EXPECT_TRUE(FrameIsValid(m_frame));
        EXPECT_TRUE(s_choices.empty());
        Press(5, 1);
        EXPECT_FALSE(FrameIsValid(m_frame));
        ASSERT_EQ(s_choices.size(), 1u);
        EXPECT_EQ(s_choices[0].missionId, 5u);

        s_choices.clear();
        Open({ 5, 9 }, { 1 });
        Press(9, 0);
        Click(GM_SELECT_MISSION_CHILD_CANCEL);
        EXPECT_FALSE(FrameIsValid(m_frame));
        EXPECT_TRUE(s_choices.empty());
    });
}

// Requests the dialog cannot honour as given: mission 0 (the random
// entry's code) and repeated ids are left out; without missions there is
// no random entry and confirm does nothing; without foe options the value
// is GM_SELECT_MISSION_NO_FOE.
TEST_F(SelectMission, RequestsItCannotHonour) {
    In([&] {
        Open({ 0, 4, 4, 6 }, {});
        EXPECT_EQ(Codes({ 4, 6 }), (std::vector<int32_t>{ 0, 4, 6 }));
        EXPECT_EQ(CtlDropListGetCount(FoeList()), 0u);
        Press(GM_SELECT_MISSION_RANDOM, 0);
        Click(GM_SELECT_MISSION_CHILD_CONFIRM);
        ASSERT_EQ(s_choices.size(), 1u);
        EXPECT_TRUE(s_choices[0].missionId == 4 || s_choices[0].missionId == 6);
        EXPECT_EQ(s_choices[0].foeValue, GM_SELECT_MISSION_NO_FOE);

        s_choices.clear();
        Open({}, { 3 });
        EXPECT_TRUE(Codes({ 3 }).empty());
        Click(GM_SELECT_MISSION_CHILD_CONFIRM);
        EXPECT_TRUE(FrameIsValid(m_frame));
        EXPECT_TRUE(s_choices.empty());
        FrameDestroy(m_frame);

        // A null request makes an empty dialog.
        m_frame = FrameCreate(m_parent, 0, 1, GmSelectMissionProc, nullptr, nullptr);
        ASSERT_TRUE(m_frame);
        EXPECT_TRUE(Codes({ 3 }).empty());
        FrameDestroy(m_frame);
    });
}

} // namespace
