// The recharge clock on the device.
#include "zq/ui/device/uidevice.h"

#include "base/rtl/handle.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grtrans.h"
#include "zq/ui/game/gmclock.h"
#include "zq/ui/ui.h"

#include <algorithm>

namespace {

using uidevice::HEIGHT;
using uidevice::UiOnDevice;
using uidevice::WIDTH;

// A recharge clock a quarter through over a white square of 100: the
// three quarters still to run from three o'clock round to twelve are dark.
GmClock s_clock;
int32_t ClockProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_UPDATE_CONTENT) {
        const auto * m = static_cast<const FrameMsgUpdateContent *>(msg);
        const uint32_t white = 0xffffffff;
        HGrMaterial solid = GrMaterialCreateSolidEx(&white, 0x3e0, 0);
        FrameAddMaterialContent(hdr.frameId, { 0, 0, m->width, m->height }, solid, { 1, 1 }, { 0, 0 }, 0, nullptr);
        HandleClose(solid);
        if (HGrModel model = GmClockCreateModel(&s_clock, { 0, 0, m->width, m->height })) {
            FrameAddModelContent(hdr.frameId, 1, &model, 1);
            HandleClose(model);
        }
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

TEST_F(UiOnDevice, ARechargeClockAQuarterThrough) {
    FrameId frame = 0;
    In([&] {
        GmClockInit(&s_clock, 10);
        GmClockSetTimes(&s_clock, 2.5f, 10);
        uidevice::HideRootChildren();
        frame = FrameCreate(UiGetRootFrame(), 0, 15, ClockProc, nullptr, L"Clock");
        FrameSetPos(frame, { 346, 218 });
        FrameSetSize(frame, { 100, 100 });
    });
    const std::vector<uint32_t> pixels = Draw(0.016f);
    // The square's bounds on the screen (rows from the top), then its
    // quarters: the swept one (top right) white, the others darkened.
    unsigned x0 = WIDTH, y0 = HEIGHT, x1 = 0, y1 = 0;
    for (unsigned y = 0; y < HEIGHT; ++y)
        for (unsigned x = 0; x < WIDTH; ++x)
            if ((pixels[size_t(y) * WIDTH + x] & 0xff) > 0x40) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    ASSERT_LT(x0, x1);
    const auto at = [&] (float fx, float fy) { return pixels[size_t(y0 + fy * (y1 - y0)) * WIDTH + size_t(x0 + fx * (x1 - x0))] & 0xff; };
    EXPECT_EQ(at(0.75f, 0.25f), 0xffu) << "the swept quarter";
    EXPECT_LT(at(0.25f, 0.25f), 0x80u);
    EXPECT_LT(at(0.25f, 0.75f), 0x80u);
    EXPECT_LT(at(0.75f, 0.75f), 0x80u);
    uidevice::CheckGolden("clock", pixels);
    In([&] {
        FrameDestroy(frame);
        GmClockTerm(&s_clock);
    });
}

} // namespace
