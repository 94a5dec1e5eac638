// The score chart with three teams on the device.
#include "zq/ui/device/uidevice.h"

#include "zq/char/cli/charcli.h"
#include "zq/ui/game/score/score.h"
#include "zq/ui/ui.h"

#include <vector>

namespace {

using namespace uidevice;

// Three teams rising, falling and steady over 200 slices.
TEST_F(UiOnDevice, TheScoreChartWithThreeTeams) {
    FrameId chart = 0;
    In([&] {
        std::vector<uint8_t> values(3 * 200 * CHAR_SCORES_TEAM);
        for (unsigned k = 0; k < 200; ++k)
            for (unsigned t = 0; t < 3; ++t)
                for (unsigned type = 0; type < CHAR_SCORES_TEAM; ++type)
                    values[(k * 3 + t) * CHAR_SCORES_TEAM + type] = (uint8_t)(t == 0 ? k : t == 1 ? 220 - k
                                                                                                  : (k / 20 % 2 ? 90 : 140));
        ASSERT_TRUE(CharCliScoreSetHistory(3, 200, values.data()));
        HideRootChildren();
        chart = FrameCreate(UiGetRootFrame(), 0, 15, ScoreHistoryProc, reinterpret_cast<void *>((uintptr_t)2), L"History");
        FrameSetPos(chart, { 140, 140 });
        FrameSetSize(chart, { 512, 256 });
    });
    Draw(0.016f);
    CheckGolden("score_chart", Draw(0.016f));
    In([&] {
        FrameDestroy(chart);
        uint8_t none = 0;
        (void)CharCliScoreSetHistory(0, 0, &none);
    });
}

} // namespace
