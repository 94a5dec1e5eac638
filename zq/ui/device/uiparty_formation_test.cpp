// The party window's formation panel on the device: the own party of two
// players with their heroes and two henchmen, a party invited by the
// player and one that invited the player's party, all sent by the loopback
// game server as a real server would send them.
#include "zq/ui/device/uidevice.h"
#include "zq/ui/device/uidevwnd.h"

#include "zq/agentview/av.h"
#include "zq/agentview/avagent.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charplayer.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/guild/cli/guildwire.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/net/cli/gc.h"
#include "zq/netsrv/gcsrv.h"
#include "zq/party/cli/partycli.h"
#include "zq/party/cli/partywire.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/party/party.h"
#include "zq/ui/game/test/gmavdouble.h"
#include "zq/ui/ui.h"

#include <windows.h>

#include <cwchar>
#include <vector>

namespace {

using namespace uidevice;

// The ids are made up but must agree with each other. ME is both the mission context's playerId
// and a member of OWN_PARTY, and each player's agent id is the player id plus 100, so player 10
// has agent 110.
constexpr unsigned OWN_PARTY = 5;
constexpr unsigned ME = 10;
constexpr unsigned OTHER = 11;

// The border is two texels wide on each side: with w = 32, columns 0, 1, 30 and 31 take the edge
// colour. The far side is tested as x + 2 >= w, so no unsigned subtraction can wrap for a tiny w.
uint32_t Tile (unsigned x, unsigned y, unsigned w, unsigned h, uint32_t fill, uint32_t edge) {
    return (x < 2 || y < 2 || x + 2 >= w || y + 2 >= h) ? edge : fill;
}

void StoreFormationArt () {
    StoreArt(UI_ART_BG, 64, 64, [] (unsigned x, unsigned y) { return Tile(x, y, 64, 64, 0xff181c28u, 0xff384058u); });
    for (const uint32_t id : { UI_ART_BTN, UI_ART_BTN_DEFAULT, UI_ART_BTN_ACTIVE })
        StoreArt(id, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff306030u, 0xff80c080u); });
    StoreArt(UI_ART_BTN_DISABLED, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff303030u, 0xff606060u); });
    // The party buttons' check look: plain, pressed, disabled.
    StorePanelArt(UI_ART_CHECK, 0xff304060u, 0xff8090c0u);
    StorePanelArt(UI_ART_CHECK_ACTIVE, 0xff405080u, 0xffc0d0ffu);
    StorePanelArt(UI_ART_CHECK_DISABLED, 0xff282830u, 0xff505058u);
    for (const uint32_t id : { UI_ART_DROPLIST, UI_ART_DROPLIST_DISABLED, UI_ART_DROPLIST_PANEL, UI_ART_EDIT, UI_ART_EDIT_FOCUS })
        StorePanelArt(id, 0xff202830u, 0xff708090u);
    // The invite button's and the status menu's icons: a yellow disc in
    // each 22 by 22 cell; the menu's background panels.
    StoreArt(301079, 256, 64, [] (unsigned x, unsigned y) {
        // The offsets run from -11 to 10 around the cell's centre. At x = 33 the remainder is 11
        // and dx is 0, in the middle of the second cell's disc; at x = 24 dx is -9, and 81 is over
        // the limit of 49, so the texel is transparent.
        const int dx = (int)(x % 22) - 11, dy = (int)(y % 22) - 11;
        return dx * dx + dy * dy < 49 ? 0xffe0c040u : 0x00000000u;
    });
    // Three 24-texel cells do not fit into 64, so the third one in each direction is cut off after
    // 16 texels and has no far edge.
    StoreArt(293022, 64, 64, [] (unsigned x, unsigned y) { return Tile(x % 24, y % 24, 24, 24, 0xff283040u, 0xff607090u); });
    // The health bars: a fill strip is filled left of its edge (texel 5)
    // and empty right of it; the fills red, the ghost's a faint white over
    // them, the empty part dark; the frame grey.
    for (uint32_t id = UI_ART_PROGRESS_STAT_FILL; id <= UI_ART_PROGRESS_STAT_FILL_LAST; ++id)
        StoreArt(id, 16, 16, [id] (unsigned x, unsigned) {
            // The ghost strip needs its own case because it is laid over another fill: it is
            // mostly transparent on the left and fully so on the right, where an opaque colour
            // would hide the bar below.
            if (id == UI_ART_PROGRESS_STAT_FILL + UI_CTL_PROGRESS_FILL_GHOST)
                return x < 5 ? 0x30ffffffu : 0x00000000u;
            return x < 5 ? 0xffc03030u : 0xff301818u;
        });
    // The frames are transparent inside their border, so the fill stays visible through them.
    for (const uint32_t id : { UI_ART_PROGRESS_STAT_FRAME, UI_ART_PROGRESS_STAT_FRAME_WIDE })
        StoreArt(id, 16, 16, [] (unsigned x, unsigned y) { return Tile(x, y, 16, 16, 0x00000000u, 0xffa0a0a0u); });
}

// Entry 8 passes its one parameter through unchanged, and the names made by Coded depend on it.
void UseFormationStrings (const std::wstring & path) {
    UseStrings(path, {
                         { 1, L"" },
                         { 8, L"%str1%" },
                         { 1207, L"Party" },
                         { 52068, L"Party %num1% of %num2%" },
                         { 1209, L"Kick" },
                         { 1212, L"Leave" },
                         { 57810, L"Party Search" },
                         { 31437, L"Enter Mission" },
                         { 31436, L"Enter Mission" },
                         { 68602, L"Invite" },
                         { 704, L"No target" },
                         { 1219, L"Accept" },
                         { 1220, L"Decline" },
                         { 1221, L"(%num1%)" },
                         { 1222, L"%str1%" },
                         { 50539, L"Add a hero" },
                     });
}

// A name as the character client keeps it (coded, literal).
const wchar_t * Coded (const wchar_t plain[]) {
    // The plain name becomes the literal parameter of string 8, so L"Koss" reads as "Koss" once
    // string 8 is loaded.
    return TextEncodeFormat(8, TEXT_PARAM_LITERAL_FIRST, plain, 0);
}

// Brings up a real client connection to a loopback server. Client state is touched inside In,
// while the server's own functions are called directly from the test.
class FormationOnDevice : public WindowsOnDevice {
protected:
    CFileTestDir m_strings{ L"zq-uiformation" };
    GcSrv * m_srv = nullptr;
    // Number of the last marker sent. It is raised before use, so the first marker is 1 and
    // differs from the 0 that Send starts comparing with.
    uint32_t m_mark = 0;

    // Clears the client's party, hero, agent and mission state, which is reached through global
    // calls and would otherwise show up in later tests. The client's network is shut down before
    // the server is stopped, and the base class comes last.
    void TearDown () override {
        In([] {
            PartyCliContextReset();
            CharCliHeroRemoveAll();
            CharCliHeroDataRemoveAll();
            CharCliHeroSetLimit(0);
            CharCliAgentRemoveAll();
            CharCliReset();
            GmTestAgentClear();
            GcShutdown();
            MissionCliContext()->missionId = 0;
            MissionCliContext()->playerId = 0;
        });
        // Null when the test ended before Connect started the server.
        if (m_srv)
            GcSrvStop(m_srv);
        WindowsOnDevice::TearDown();
    }
    template <class T>
    bool Pump (T done) {
        // Each round moves the test clock on by the elapsed milliseconds and runs the idle work
        // with that time, then done is asked. The predicate has to enter In itself when it reads
        // client state.
        return evtest::PumpRealTime(
            [] (unsigned ms) {
                evtest::F().ms += ms;
                EventIdleProc(evtest::F().ms, 1);
            },
            done);
    }
    void Connect () {
        In([] { GcStartup(); });
        // The port is read back from the running server, so the address can be built only after
        // the start.
        m_srv = GcSrvStart(0, GC_SRV_ANSWER, 0);
        ASSERT_TRUE(m_srv);
        ExeAddr addr;
        ASSERT_TRUE(ExeAddrParse(&addr, L"127.0.0.1", GcSrvPort(m_srv)));
        In([&] { GcConnectGameServer(1, 77, &addr, 0, 0, 0); });
        bool connected = false;
        // Waits for both ends: the client must hold a game connection and the server must have
        // seen at least one request. Only then are messages sent.
        ASSERT_TRUE(Pump([&] {
            In([&] { connected = GcGetGameConn() != nullptr; });
            return connected && GcSrvRequests(m_srv) > 0;
        }));
    }
    // A server message, read by the client before the call returns: a
    // growing guild transfer value sent after it tells when.
    template <class T>
    void Send (const T & record) {
        // The record goes out as its raw bytes, so T must be a plain wire structure without
        // pointers.
        ASSERT_TRUE(GcSrvSend(m_srv, sizeof(record), &record));
        // Relies on the client handling messages in the order sent: once it reports this value,
        // the record before it has been handled too. Every call waits for its own marker, so only
        // one is under way and a test for equality is enough.
        const GsMsgValue mark = { GS_MSG_TRANSFER_VALUE, ++m_mark };
        ASSERT_TRUE(GcSrvSend(m_srv, sizeof(mark), &mark));
        uint32_t seen = 0;
        ASSERT_TRUE(Pump([&] {
            In([&] { seen = GuildCliGetTransferValue(); });
            return seen == m_mark;
        }));
    }
    // Leaves the transfer open on purpose: the caller can add heroes and henchmen and must then
    // send PS_MSG_TRANSFER_END itself.
    void Transfer (unsigned partyId, std::vector<uint32_t> players) {
        Send(PsMsgValue{ PS_MSG_TRANSFER_BEGIN, partyId });
        for (uint32_t p : players)
            Send(PsMsgThree{ PS_MSG_PLAYER_ADD, partyId, p, PARTY_PLAYER_STATE1 });
    }
    // A character the agent view knows, at full health or a part of it.
    static void Character (unsigned agentId, float health, unsigned playerId = 0) {
        // All characters stand on the origin, since the panel needs their stats and not their
        // places. With playerId 0 the agent is not tied to a player, as for heroes and henchmen.
        const float at[3] = { 0, 0, 0 };
        GmTestAgentSet(agentId, at, 1);
        GmTestAgentSetKind(agentId, AV_TYPE_CHAR, 1, false);
        GmTestAgentSetStats(agentId, { 1, 100, 0, 1, 0 }, { health, 500, 0, health, 0 });
        if (playerId)
            GmTestAgentSetPlayer(agentId, playerId);
    }
};

// Client data comes first, then the server's messages, and the window last, so the picture shows a
// panel built from complete state and not one updated step by step.
TEST_F(FormationOnDevice, AFormationWithHeroesHenchmenAndInvitations) {
    StoreFormationArt();
    unsigned outpost = 0;
    // Takes the first match; 0 stands for none found, which is why the search starts at 1.
    for (unsigned id = 1; id < MISSIONS && !outpost; ++id) {
        const MissionClientData & r = ConstMissionGetClientData(id);
        // The own party has 2 players, 3 heroes and 2 henchmen, 7 members in all, so a limit of 8
        // holds it.
        if (r.missionType == 0 && !(r.missionFlags & MISSION_FLAG_RULE_MAP) && r.words[MISSION_WORD_MAX_PARTY_SIZE] >= 8)
            outpost = id;
    }
    ASSERT_NE(outpost, 0u);
    In([&] {
        UseFormationStrings(m_strings.Path(L"strings.dat"));
        MissionContext * m = MissionCliContext();
        m->missionId = outpost;
        m->mapKind = MISSION_MAP_OUTPOST;
        m->playerId = ME;
        // Players 131, 132 and 133 are not in the own party: the first is sent in party 31, the
        // other two in party 32.
        const struct {
            unsigned player, agent;
            const wchar_t * name;
        } players[] = { { ME, 110, L"Aldric Vane" }, { OTHER, 111, L"Brenna Thorn" }, { 131, 231, L"Cedric Moor" }, { 132, 232, L"Dara Quill" }, { 133, 233, L"Edwin Ashe" } };
        for (const auto & p : players) {
            CharCliPlayerAdd(p.player, p.agent, p.name);
            Character(p.agent, p.player == OTHER ? 0.6f : 1, p.player);
        }
        CharCliAgentSetControlled(110);
        // The hero pool: two heroes to add, one of them disabled.
        CharCliHeroSetLimit(8);
        CharHeroData hero = {};
        hero.level = 20;
        for (const auto & [id, primary] : { std::pair{ 5u, 1u }, std::pair{ 6u, 2u } }) {
            hero.heroId = id;
            hero.primary = primary;
            ASSERT_TRUE(CharCliHeroDataSet(hero));
        }
        // Follows the loop because hero 6 must have its data before it can be marked.
        ASSERT_TRUE(CharCliHeroDataSetDisabled(6, true));
        // The agents that the hero and henchman messages name below. Their names are given coded,
        // unlike the players' names above, and the differing health values give bars of different
        // lengths.
        const struct {
            unsigned agent;
            const wchar_t * name;
            float health;
        } others[] = { { 901, L"Koss", 1 }, { 902, L"Dunkoro", 0.8f }, { 903, L"Tahlkora", 0.5f }, { 601, L"Aidan", 1 }, { 602, L"Stefan", 0.3f } };
        for (const auto & a : others) {
            CharCliAgentSetName(a.agent, Coded(a.name));
            Character(a.agent, a.health);
        }
    });
    Connect();
    Transfer(OWN_PARTY, { ME, OTHER });
    // Two heroes belong to ME and one to OTHER. They are sent while the own party's transfer is
    // still open.
    for (const PsMsgHero & h : { PsMsgHero{ PS_MSG_HERO_ADD, OWN_PARTY, ME, 901, 1, 0 }, PsMsgHero{ PS_MSG_HERO_ADD, OWN_PARTY, ME, 902, 2, 0 }, PsMsgHero{ PS_MSG_HERO_ADD, OWN_PARTY, OTHER, 903, 1, 0 } })
        Send(h);
    for (const auto & [agent, name] : { std::pair{ 601u, L"Aidan" }, std::pair{ 602u, L"Stefan" } }) {
        // The empty braces zero the name buffer, so the bytes after the copied name and its
        // terminator are defined when the whole record is sent.
        PsMsgHenchman m = { PS_MSG_HENCHMAN_ADD, OWN_PARTY, agent, {}, 1, 2 };
        std::wcscpy(m.name, name);
        Send(m);
    }
    Send(PsMsgValue{ PS_MSG_TRANSFER_END, OWN_PARTY });
    // Sent after the transfer has ended, so the party named as the own one is already complete.
    Send(PsMsgTwo{ PS_MSG_OWN_PARTY, OWN_PARTY, 1 });
    // Each foreign party is transferred in full before the invitation message refers to it by id.
    Transfer(31, { 131 });
    Send(PsMsgValue{ PS_MSG_TRANSFER_END, 31 });
    Send(PsMsgValue{ PS_MSG_INVITE_SENT, 31 });
    Transfer(32, { 132, 133 });
    Send(PsMsgValue{ PS_MSG_TRANSFER_END, 32 });
    Send(PsMsgValue{ PS_MSG_INVITE_RECEIVED, 32 });
    FrameId frame = 0;
    In([&] {
        HideRootChildren();
        frame = FrameCreate(UiGetRootFrame(), 0x20, 89, PtFrameProc, nullptr, L"Party");
        FrameSetPos(frame, { 260, 20 });
        FrameSetSize(frame, { 280, 500 });
    });
    CheckGolden("party_formation", Settled());
    // The frame goes while the party and agents it shows still exist; TearDown clears them
    // afterwards.
    In([&] { FrameDestroy(frame); });
}

} // namespace
