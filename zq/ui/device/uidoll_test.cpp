// The character doll on the device: a box model lit by the doll's two
// lights over its background colour, framed by two presets.
#include "zq/ui/device/uidevice.h"

#include "base/rtl/handle.h"
#include "engine/model/mdlapi.h"
#include "zq/ui/game/gmdoll.h"
#include "zq/ui/game/test/gmboxmodel.h"
#include "zq/ui/ui.h"

namespace {

using namespace uidevice;

class DollOnDevice : public UiOnDevice {
protected:
    FrameId m_doll = 0;

    void Show (uint32_t preset) {
        ASSERT_TRUE(gmtest::StoreBoxModel(0x7301, 0x7302, 0xffd08040, 0xff4080d0, { 36543, 39456 }));
        In([&] {
            HideRootChildren();
            m_doll = FrameCreate(UiGetRootFrame(), DOLL_STYLE_BACKGROUND, 14, GmDollProc, nullptr, nullptr);
            FrameSetPos(m_doll, { 300, 120 });
            FrameSetSize(m_doll, { 160, 240 });
            uint32_t color[2] = { 0xff203040, 1 };
            FrameSendMessage(m_doll, GM_DOLL_MSG_SET_COLOR, color, nullptr);
            const MathVec3 at = {};
            HModel box = ModelCreate(gmtest::BoxIdPath(0x7301).c_str(), &at, MODEL_CREATE_SHOW_AT_ONCE, nullptr);
            const GmDollModel record = { nullptr, box };
            FrameSendMessage(m_doll, GM_DOLL_MSG_SET_MODEL, const_cast<GmDollModel *>(&record), nullptr);
            HandleClose(box);
            uint32_t framing[2] = { preset, 1 };
            FrameSendMessage(m_doll, GM_DOLL_MSG_SET_PRESET, framing, nullptr);
        });
        Draw(0.016f);
        for (int i = 0; i < 10; ++i) {
            Sleep(20);
            Draw(0.0f);
        }
    }
    void TearDown () override {
        In([&] {
            if (m_doll)
                FrameDestroy(m_doll);
        });
        ModelShutdown();
        UiOnDevice::TearDown();
    }
};

TEST_F(DollOnDevice, ABoxFramedWhole) {
    Show(DOLL_PRESET_WHOLE_BODY);
    CheckGolden("doll_whole", Draw(0.0f));
}

TEST_F(DollOnDevice, ABoxFramedAtItsHead) {
    Show(0);
    CheckGolden("doll_head", Draw(0.0f));
}

} // namespace
