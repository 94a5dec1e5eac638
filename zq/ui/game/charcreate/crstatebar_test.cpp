// The creation state bar: a click jumps to its state, other buttons do
// nothing, and each state's camera framing.
#include "zq/ui/game/charcreate/crtest.h"

#include "engine/frame/frlocal.h"
#include "zq/ui/uipregame.h"

#include <vector>

namespace {

std::vector<uint32_t> s_modes;

int32_t SceneProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == UI_PREGAME_MSG_SET_CAMERA_MODE) {
        s_modes.push_back((uint32_t) reinterpret_cast<uintptr_t>(msg));
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

class StateBar : public crtest::CreationPage {
protected:
    FrameId m_scene = 0;
    void SetUp () override {
        crtest::CreationPage::SetUp();
        s_modes.clear();
        In([&] { m_scene = FrameCreate(UiGetRootFrame(), 0, 401, SceneProc, nullptr, nullptr); });
        Open(CR_STATE_CHAPTER, m_scene);
    }
    void TearDown () override {
        In([&] {
            FrameDestroy(m_frame);
            m_frame = 0;
            FrameDestroy(m_scene);
        });
        crtest::CreationPage::TearDown();
    }
    // A press of a mouse button on the bar's button of a state, as the
    // frame system tells the bar.
    void Press (unsigned state, uint32_t button) {
        In([&] {
            const FrameId bar = FrameGetChild(m_frame, CR_CHILD_STATE);
            const FrameId b = FrameGetChild(bar, (int32_t)state);
            ASSERT_TRUE(b);
            uint32_t mouse[4] = { button, 0, 0, 0 };
            FrameNotify n = { b, (int32_t)state, FRAME_NOTIFY_MOUSE_DOWN, 0, mouse };
            IFrameLookup(bar)->msg.Send(FRAME_MSG_CHILD_NOTIFY, &n, nullptr);
        });
    }
};

TEST_F(StateBar, ClicksJumpAndEachStateHasItsCamera) {
    struct Step {
        unsigned state;
        uint32_t mode;
    } steps[] = {
        { CR_STATE_SEX, 0 }, // jumps past the profession
        { CR_STATE_PROFESSION, 0 },
        { CR_STATE_APPEARANCE, 2 },
        { CR_STATE_BODY, 1 },
        { CR_STATE_NAME, 3 },
        { CR_STATE_CHAPTER, 3 }, // the early states keep the wide framing now
    };
    for (const Step & s : steps) {
        s_modes.clear();
        Press(s.state, 0);
        EXPECT_EQ(m_ctx->GetState(), s.state);
        ASSERT_FALSE(s_modes.empty()) << s.state;
        EXPECT_EQ(s_modes.back(), s.mode) << s.state;
    }
    // Another mouse button does nothing.
    Press(CR_STATE_NAME, 2);
    EXPECT_EQ(m_ctx->GetState(), CR_STATE_CHAPTER);
}

} // namespace
