// The tournament window's parties page on the device: one instance of a
// running tournament, its parties paired with their opponents under the
// column header, and a party whose opponent is missing standing alone.
#include "zq/ui/device/uidevice.h"
#include "zq/ui/device/uidevwnd.h"

#include "engine/frame/frlocal.h"
#include "zq/mission/cli/mcwire.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/autotourn/atn.h"
#include "zq/ui/game/gm.h"
#include "zq/ui/ui.h"

#include <cstring>
#include <string>

namespace {

using namespace uidevice;

// The window's own labels, and plain formats for the rows' values.
const std::map<uint32_t, std::wstring> s_strings = {
    { 4, L"%num1%" },
    { 8, L"%str1%" },
    { 27, L"Back" },
    { 40, L"Close" },
    { 2654, L"%str1% [%str2%]" },
    { 59849, L"Party" },
    { 59850, L"Party" },
    { 59851, L"#" },
    { 59852, L"Record" },
    { 59853, L"Score" },
    { 59855, L"%num1% / %str1%" },
    { 59857, L"%num1%-%num2%-%num3%" },
    { 61754, L"Status" },
    { 61757, L"%str1% (%num1%)" },
    { 61760, L"Playing" },
    { 61761, L"Waiting" },
    { 63059, L"Instance %num1%" },
    { 63060, L"Instance %num1% (yours)" },
    { 63120, L"Tournaments" },
    { 63455, L"-" },
    { 64051, L"Paired" },
    { 64053, L"Plain" },
    { 64873, L"%str1%" },
    { 73505, L"%str1%" },
    { 73500, L"Round %num2% of %num1%" },
    { 73507, L"Round in play" },
    { 73508, L"Out" },
    { 73509, L"Out" },
    { 1005, L"Spring Cup" },
};

// A party of the instance: its name, the index it faces (-1 none) and the
// a-side numbers (wins, losses, draws, byes, score digits, points),
// seed, position and status; all still in.
struct Party {
    const wchar_t * name;
    int32_t opponent;
    uint32_t a[6];
    uint32_t seed, position, status;
};

TEST_F(WindowsOnDevice, ThePairedPartiesOfATournament) {
    const Party parties[] = {
        { L"Northwind", 1, { 3, 1, 0, 0, 42, 9 }, 1, 1, 1 },
        { L"Iron Oath", 0, { 2, 2, 0, 0, 7, 6 }, 0, 2, 1 },
        { L"Ember Vale", 3, { 2, 1, 1, 0, 130, 7 }, 3, 3, 2 },
        { L"Tidecallers", 2, { 1, 3, 0, 0, 5, 3 }, 0, 4, 2 },
        { L"Lone Pike", 9, { 0, 4, 0, 0, 0, 0 }, 0, 5, 1 },
    };
    FrameId window = 0;
    In([&] {
        UseStrings(m_dir.Path(L"strings.dat"), s_strings);
        // The skins and the group header's form the program's data holds.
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
        if (!GmContextExists())
            GmContextCreate();
        // Round 2 of 5 of a knockout (period 3).
        McMsgTournament t = {};
        t.code = MS_MSG_TOURN_ADD;
        t.fields[0] = 5;
        t.fields[1] = 1;
        t.fields[2] = 1005;
        t.fields[3] = 100298;
        t.fields[8] = 1;
        t.fields[10] = 5;
        t.fields[11] = 2;
        t.fields[12] = 2;
        t.fields[22] = 3;
        (void)MissionCliOnTournAdd(nullptr, nullptr, &t, sizeof(t));
        ASSERT_TRUE(MissionCliGetTournament(5));
        for (unsigned i = 0; i < std::size(parties); ++i) {
            const Party & p = parties[i];
            McMsgMatch m = {};
            m.code = MS_MSG_MATCH_ADD;
            m.field1 = i;
            std::wcscpy(m.name, p.name);
            m.field4 = p.opponent < 0 ? 0xffff : (uint32_t)p.opponent;
            for (unsigned k = 0; k < 6; ++k)
                m.fields[k] = m.fields[6 + k] = p.a[k];
            m.fields[12] = p.seed;
            m.fields[13] = 1; // still in the tournament
            m.fields[14] = p.position;
            m.fields[15] = p.status;
            (void)MissionCliOnMatchAdd(nullptr, nullptr, &m, sizeof(m));
        }
        const McMsgValue3 attach = { MS_MSG_MATCH_ATTACH, 5, 1, 1 };
        (void)MissionCliOnMatchAttach(nullptr, nullptr, &attach, sizeof(attach));
        ASSERT_EQ(MissionCliGetMatchCount(5, 1), std::size(parties));
        PrefSetValue(PREF_VALUE_TOURN_PARTY_VIEW, 0);
        HideRootChildren();
        window = FrameCreate(UiGetRootFrame(), 0, 0x7d43, AutoTournProc, nullptr, nullptr);
        FrameAddClass(window, UiCtlBackgroundProc, 0);
        FrameSetRect(window, { 96, 68 }, { 600, 400 });
        FrameSendMessage(window, ATN_MSG_OPEN, reinterpret_cast<void *>((uintptr_t)5), nullptr);
        ASSERT_EQ(AutoTournGetMode(window), ATN_MODE_PARTIES);
    });
    CheckGolden("autotourn_parties", Settled());
    In([&] {
        if (window)
            FrameDestroy(window);
        MissionTournamentReset(MissionCliContext());
        GmContextDestroy();
    });
}

} // namespace
