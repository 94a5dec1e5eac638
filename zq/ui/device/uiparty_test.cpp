// The party window on the device: the observer's panel with its team
// buttons in the frame tinted by the shown team, over generated art.
#include "zq/ui/device/uidevice.h"

#include "engine/event/event.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/mission/cli/teamscore.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/party/party.h"
#include "zq/ui/ui.h"

namespace {

using namespace uidevice;

uint32_t Tile (unsigned x, unsigned y, unsigned w, unsigned h, uint32_t fill, uint32_t edge) {
    return (x < 2 || y < 2 || x + 2 >= w || y + 2 >= h) ? edge : fill;
}

void StorePartyArt () {
    StoreArt(UI_ART_BG, 64, 64, [] (unsigned x, unsigned y) { return Tile(x, y, 64, 64, 0xff181c28u, 0xff384058u); });
    for (const uint32_t id : { UI_ART_BTN, UI_ART_BTN_DEFAULT, UI_ART_BTN_ACTIVE })
        StoreArt(id, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff306030u, 0xff80c080u); });
    StoreArt(UI_ART_BTN_DISABLED, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff303030u, 0xff606060u); });
    // The team buttons' frames: plain, checked, pushed, hovered; the
    // extra button.
    StoreArt(158269, 128, 64, [] (unsigned x, unsigned y) {
        const unsigned image = (y / 32) * 4 + x / 32;
        return Tile(x % 32, y % 32, 32, 32, 0x00000000u, image == 1 ? 0xffffe060u : image >= 4 ? 0xffa0a0ffu
                                                                                               : 0xff808080u);
    });
    StoreArt(ConstGuildEmblemGet(3), 64, 64, [] (unsigned x, unsigned y) { return RingTexel(x, y, 64, 0, 0.4f); });
    // The highlight under the pointer (twice the product with what lies
    // below): a bright ring on the neutral mid grey.
    StoreArt(152636, 32, 32, [] (unsigned x, unsigned y) { return RingTexel(x, y, 32, 0.3f, 0.45f) ? 0xffffffffu : 0xff808080u; });
}

// An observed game of three teams, team 8 a guild's with its emblem, and
// the "Party" frame over it.
FrameId ObservedGame () {
    MissionContext * m = MissionCliContext();
    m->mapKind = MISSION_MAP_GAME;
    m->playerFlags |= PLAYER_FLAG_OBSERVER;
    const uint32_t guild[TEAM_GUILD_BLOCK_WORDS] = { 0, 0, 0, 0, 0, 3, 0 };
    for (const auto & [party, color] : { std::pair{ 7u, 1u }, std::pair{ 8u, 2u }, std::pair{ 9u, 0u } })
        EXPECT_TRUE(TeamTableAdd(&m->teams, party, 1000 + party, party == 8 ? TEAM_PARTY_FLAG_GUILD | TEAM_PARTY_FLAG_GUILD_BLOCK : 0, color, 0, L"Team"));
    EXPECT_TRUE(TeamTableSetGuild(&m->teams, 8, 0, 0, guild, L"Guild", L"GLD"));
    HideRootChildren();
    const FrameId frame = FrameCreate(UiGetRootFrame(), 0x20, 89, PtFrameProc, nullptr, L"Party");
    FrameSetPos(frame, { 300, 100 });
    FrameSetSize(frame, { 220, 200 });
    return frame;
}

void EndObservedGame (FrameId frame) {
    FrameDestroy(frame);
    TeamTableReset(&MissionCliContext()->teams);
    MissionCliContext()->playerFlags = 0;
    MissionCliContext()->mapKind = MISSION_MAP_OUTPOST;
}

TEST_F(UiOnDevice, TheObservePanelWithTeamButtons) {
    StorePartyArt();
    FrameId frame = 0;
    In([&] { frame = ObservedGame(); });
    Draw(0.016f);
    CheckGolden("party_observe", Draw(0.1f));
    In([&] { EndObservedGame(frame); });
}

// The pointer over team 9's button: the highlight ring lies over its face.
TEST_F(UiOnDevice, ATeamButtonUnderThePointer) {
    StorePartyArt();
    FrameId frame = 0;
    MathVec2 centre = {};
    In([&] { frame = ObservedGame(); });
    Draw(0.016f);
    In([&] {
        const FrameId sw = FrameGetChild(FrameGetChild(frame, PT_FRAME_CHILD_OBSERVE), PT_OBSERVE_CHILD_SWITCH);
        const FrameId button = FrameGetChild(sw, 10);
        ASSERT_TRUE(button);
        MathVec2 size = {};
        FrameGetRects(button, nullptr, &size, nullptr, nullptr);
        FrameMapPoint(&centre, button, { size.x / 2, size.y / 2 }, 0);
        MathVec2 root = {};
        FrameGetRootSize(&root);
        const EventMouse move = { 0, 0, centre.x / root.x, centre.y / root.y, 0, 0 };
        EventRaise(m_context, EVENT_MOUSE_MOVE, sizeof(move), &move, true, false);
    });
    Draw(0.016f);
    In([&] { EXPECT_TRUE(FrameIsMouseOver(FrameGetChild(FrameGetChild(FrameGetChild(frame, PT_FRAME_CHILD_OBSERVE), PT_OBSERVE_CHILD_SWITCH), 10))); });
    CheckGolden("party_observe_hover", Draw(0.1f));
    In([&] { EndObservedGame(frame); });
}

} // namespace
