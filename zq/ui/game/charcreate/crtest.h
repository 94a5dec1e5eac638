// The creation pages' test fixture: a creation frame under the Root frame
// in a state of its own, its profession preview answered.
#pragma once

#include "zq/ui/game/charcreate/charcreate.h"
#include "zq/ui/game/charcreate/crcontext.h"
#include "zq/ui/uitest.h"

namespace crtest {

class CreationPage : public uitest::Interface {
protected:
    FrameId m_frame = 0;
    CrContext * m_ctx = nullptr;

    // The frame in the state, with the scene given as the pre-game frame.
    void Open (unsigned state, FrameId scene = 0) {
        In([&] {
            CharCreateParam param = { 0, scene };
            m_frame = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 400, CharCreateProc, &param, nullptr);
            FrameSendMessage(m_frame, CHAR_CREATE_MSG_GET_CONTEXT, nullptr, &m_ctx);
            ASSERT_TRUE(m_ctx);
            m_ctx->SetProfession(1); // the chapter's preview came back
            m_ctx->SetState(state);
        });
    }
    void TearDown () override {
        In([&] {
            if (m_frame)
                FrameDestroy(m_frame);
        });
        uitest::Interface::TearDown();
    }
};

} // namespace crtest
