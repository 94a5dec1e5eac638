// The score chart with three teams and the score boxes on the device.
#include "zq/ui/device/uidevice.h"
#include "zq/ui/device/uidevwnd.h"

#include "zq/char/cli/charscore.h"
#include "zq/const/const.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/mission/cli/teamscore.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/score/score.h"
#include "zq/ui/ui.h"

#include <string>
#include <vector>

namespace {

using namespace uidevice;

// Three teams rising, falling and steady over 200 slices.
TEST_F(UiOnDevice, TheScoreChartWithThreeTeams) {
    FrameId chart = 0;
    In([&] {
        // Bytes are ordered by slice, then team, then score type. All values fit a byte: the first
        // team runs from 0 to 199, the second from 220 down to 21, and the third switches between
        // 140 and 90 every 20 slices. Slice 25 holds 25, 195 and 90.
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
        // The history set here has no teams and no slices; the byte only gives the call a valid
        // pointer.
        uint8_t none = 0;
        (void)CharCliScoreSetHistory(0, 0, &none);
    });
}

// Four boxes of a match: a caption with a value and a blue-tinted icon on
// its panel, a value with a red icon, a stopped clock (75 s left) and a
// green icon alone. The icons are red discs the team colour turns.
TEST_F(WindowsOnDevice, TheScoreBoxesOfAMatch) {
    StoreArt(SCORE_BOX_ICON_ART, 512, 128, [] (unsigned x, unsigned y) {
        // Cells of 52 texels fill 468 by 104 of the sheet, and the rest stays transparent. Only
        // the first cell has a hole in its disc, which tells it from the others.
        if (x >= 9 * 52 || y >= 2 * 52)
            return 0u;
        return RingTexel(x % 52, y % 52, 52, x < 52 && y < 52 ? 0.25f : 0, 0.45f, 0xffff2020u);
    });
    StorePanelArt(UI_ART_TIP_BORDER, 0xe0182030, 0xffa0a0a0);
    FrameId list = 0;
    // The boxes point into these strings, so the vector is declared outside the lambda and
    // outlasts the draws and the final reset. The pointers are taken only after the last
    // push_back, since growth could move the strings.
    std::vector<std::wstring> texts;
    In([&] {
        UseStrings(m_dir.Path(L"strings.dat"), { { 8, L"%str1%" }, { CONST_TIME_TEXT_MINUTES, L"%str2%:%str3%" } });
        HideRootChildren();
        list = FrameCreate(UiGetRootFrame(), 0x300, 0x7d42, ScoreBoxListProc, nullptr, nullptr);
        FrameSetPos(list, { 163, 300 });
        FrameSetSize(list, { 466, 208 });
        for (const wchar_t * t : { L"Flags", L"3", L"12", L"Time" })
            texts.push_back(TextEncodeFormat(8, TEXT_PARAM_LITERAL_FIRST, t, 0));
        // One row for each box, spread over a ScoreEntry by the loop below: limit goes to value,
        // caption to text, value to text2, and the last three fields to more[0] to more[2].
        struct Box {
            unsigned id;
            uint32_t flags, limit;
            const wchar_t *caption, *value;
            uint32_t valueColor, icon, team;
        };
        const Box boxes[] = {
            { 0, SCORE_BOX_FLAG_PANEL, 0, texts[0].c_str(), texts[1].c_str(), 0xffffffff, 0, 1 },
            { 1, SCORE_BOX_FLAG_STYLE, 0, nullptr, texts[2].c_str(), 0xffffd040, 1, 2 },
            { 2, SCORE_BOX_FLAG_CLOCK, 90000, texts[3].c_str(), nullptr, 0xffffffff, SCORE_BOX_ICON_NONE, 1 },
            { 3, 0, 0, nullptr, nullptr, 0xffffffff, 2, 3 },
        };
        ScoreTable & table = MissionCliContext()->score;
        for (const Box & b : boxes) {
            ScoreEntry e = {};
            e.flags = b.flags;
            e.value = b.limit;
            e.text = b.caption;
            e.value2 = 0xffc0c0c0;
            e.text2 = b.value;
            e.more[0] = b.valueColor;
            e.more[1] = b.icon;
            e.more[2] = b.team;
            ScoreTableSet(&table, b.id, e);
            // The clock stops 15,000 ms into its limit of 90,000 ms, which leaves the 75 seconds.
            if (b.flags & SCORE_BOX_FLAG_CLOCK)
                ScoreTableStop(&table, b.id, 15000);
            // The message carries the id as a pointer-sized word and the table's own entry, looked
            // up after the stop so that it includes the stopped clock. The list already exists by
            // now and can receive the broadcast.
            const void * msg[2] = { reinterpret_cast<const void *>((uintptr_t)b.id), ScoreTableGet(table, b.id) };
            FrameBroadcast(UI_MSG_SCORE_BOX_SET, msg, nullptr);
        }
    });
    CheckGolden("score_boxes", Settled());
    // The list goes first, so it is never left showing entries of a table that has been reset.
    In([&] {
        FrameDestroy(list);
        ScoreTableReset(&MissionCliContext()->score);
    });
}

} // namespace
