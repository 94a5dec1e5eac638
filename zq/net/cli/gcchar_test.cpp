// The controlled character's answers to dialogues reach the loopback game
// server over a real socket, as game messages 66 and 90 with the value;
// so do the compass's flag commands and drawings, the server answering a
// flag with its new place, and the server's flags, drawings and pings
// become the client's records.
#include "zq/char/cli/charaction.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charcompass.h"
#include "zq/char/cli/charequip.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charinteract.h"
#include "zq/char/cli/charmove.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/net/cli/gc.h"
#include "zq/netsrv/gcsrv.h"

#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/math.h"
#include "engine/event/eventtest.h"

#include <windows.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace evtest;

namespace {

std::vector<uint32_t> s_connectResults;

void OnMessage (const EventHdr &, const void * data) {
    auto * msg = static_cast<const EventMessage *>(data);
    if (msg->code == GC_NET_EVENT_CONNECT)
        s_connectResults.push_back(reinterpret_cast<const GcNetEventConnect *>(msg + 1)->result);
}

void CreateHandler (const EventHdr &, const void *) {
    GcStartup();
    EventRegister(EVENT_MESSAGE, OnMessage, 0);
}

class GcCharAnswers : public EventTest {
protected:
    EventContext * m_context = nullptr;
    GcSrv * m_srv = nullptr;

    void SetUp () override {
        EventTest::SetUp();
        s_connectResults.clear();
        m_context = Create(0, CreateHandler);
        Idle(1000);
    }
    void TearDown () override {
        In(m_context, [] {
            CharCliAgentSetControlled(0);
            CharCliHeroRemoveAll();
            CharCliFlagReset();
            GcShutdown();
        });
        GcSrvStop(m_srv);
        EventTest::TearDown();
    }
    template <class T>
    bool Pump (T done) {
        return evtest::PumpRealTime([&] (unsigned) { Idle(F().ms); }, done);
    }
    // Starts the server and connects to it, with no heroes or flags.
    void Connect () {
        m_srv = GcSrvStart(0, GC_SRV_ANSWER, 0);
        ASSERT_TRUE(m_srv);
        ExeAddr addr;
        ASSERT_TRUE(ExeAddrParse(&addr, L"127.0.0.1", GcSrvPort(m_srv)));
        In(m_context, [&] {
            CharCliHeroRemoveAll();
            CharCliFlagReset();
            GcConnectGameServer(1, 77, &addr, 0, 0, 0);
        });
        ASSERT_TRUE(Pump([] { return !s_connectResults.empty(); }));
        ASSERT_EQ(s_connectResults[0], GC_CONNECT_RESULT_OK);
    }
    std::vector<uint32_t> Message (unsigned index, unsigned words) {
        std::vector<uint32_t> record(words);
        EXPECT_EQ(GcSrvGetMessage(m_srv, index, record.data(), words * 4), words * 4) << index;
        return record;
    }
};

constexpr float INF = std::numeric_limits<float>::infinity();

TEST_F(GcCharAnswers, AnswersGoToTheServerUnlessTheCharacterIsBlocked) {
    m_srv = GcSrvStart(0, GC_SRV_ANSWER, 0);
    ASSERT_TRUE(m_srv);
    ExeAddr addr;
    ASSERT_TRUE(ExeAddrParse(&addr, L"127.0.0.1", GcSrvPort(m_srv)));
    In(m_context, [&] { GcConnectGameServer(1, 77, &addr, 0, 0, 0); });
    ASSERT_TRUE(Pump([] { return !s_connectResults.empty(); }));
    ASSERT_EQ(s_connectResults[0], GC_CONNECT_RESULT_OK);
    const unsigned before = GcSrvMessages(m_srv);
    In(m_context, [] {
        CharCliAgentSetControlled(8);
        CharCliSendInteract(3);
        CharCliControlledSetFlags(CHAR_RECORD_FLAG_BLOCKED);
        CharCliSendInteract(4);
        CharCliControlledSetFlags(0);
        CharCliSendGadgetInteract(128);
        MsgConnFlush(GcGetGameConn());
    });
    ASSERT_TRUE(Pump([&] { return GcSrvMessages(m_srv) >= before + 2; }));
    const uint32_t expected[2][2] = { { CHAR_MSG_INTERACT, 3 }, { CHAR_MSG_GADGET_INTERACT, 128 } };
    for (unsigned i = 0; i < 2; ++i) {
        uint32_t record[2] = {};
        EXPECT_EQ(GcSrvGetMessage(m_srv, before + i, record, sizeof(record)), 8u);
        EXPECT_EQ(record[0], expected[i][0]);
        EXPECT_EQ(record[1], expected[i][1]);
    }
    // The blocked answer never left.
    Idle(F().ms);
    EXPECT_EQ(GcSrvMessages(m_srv), before + 2);
}

TEST_F(GcCharAnswers, HeroRequestsGoToTheServer) {
    m_srv = GcSrvStart(0, GC_SRV_ANSWER, 0);
    ASSERT_TRUE(m_srv);
    ExeAddr addr;
    ASSERT_TRUE(ExeAddrParse(&addr, L"127.0.0.1", GcSrvPort(m_srv)));
    In(m_context, [&] {
        // Nothing is sent before the game connection exists.
        EXPECT_FALSE(CharCliAgentDropBundle(5));
        GcConnectGameServer(1, 77, &addr, 0, 0, 0);
    });
    ASSERT_TRUE(Pump([] { return !s_connectResults.empty(); }));
    const unsigned before = GcSrvMessages(m_srv);
    In(m_context, [] {
        EXPECT_TRUE(CharCliAgentSetBehaviour(5, 2));
        EXPECT_FALSE(CharCliAgentSetBehaviour(5, CHAR_AI_MODES));
        EXPECT_TRUE(CharCliAgentLockTarget(5, 9));
        EXPECT_TRUE(CharCliAgentDropBundle(5));
        EXPECT_TRUE(CharCliSendAgentAction(1, 5));
        MsgConnFlush(GcGetGameConn());
    });
    ASSERT_TRUE(Pump([&] { return GcSrvMessages(m_srv) >= before + 4; }));
    const std::vector<std::vector<uint32_t>> expected = { { CHAR_MSG_SET_BEHAVIOUR, 5, 2 }, { CHAR_MSG_LOCK_TARGET, 5, 9 }, { CHAR_MSG_DROP_BUNDLE, 5 }, { CHAR_MSG_AGENT_ACTION, 1, 5 } };
    for (unsigned i = 0; i < expected.size(); ++i) {
        std::vector<uint32_t> record(expected[i].size());
        EXPECT_EQ(GcSrvGetMessage(m_srv, before + i, record.data(), (unsigned)(record.size() * 4)), record.size() * 4);
        EXPECT_EQ(record, expected[i]) << i;
    }
}

// The actions on another agent: sent only for a controlled character that
// may act, each as its own code (none shares one with another request).
TEST_F(GcCharAnswers, ActionsOnAnAgentGoToTheServer) {
    m_srv = GcSrvStart(0, GC_SRV_ANSWER, 0);
    ASSERT_TRUE(m_srv);
    ExeAddr addr;
    ASSERT_TRUE(ExeAddrParse(&addr, L"127.0.0.1", GcSrvPort(m_srv)));
    In(m_context, [&] { GcConnectGameServer(1, 77, &addr, 0, 0, 0); });
    ASSERT_TRUE(Pump([] { return !s_connectResults.empty(); }));
    const unsigned before = GcSrvMessages(m_srv);
    In(m_context, [] {
        EXPECT_FALSE(CharCliAttackAgent(5, false)); // no controlled character
        CharCliAgentSetControlled(8);
        EXPECT_FALSE(CharCliUseGadget(0, false));
        CharCliControlledSetFlags(CHAR_RECORD_FLAG_BLOCKED);
        EXPECT_FALSE(CharCliTalkToAgent(5, false));
        CharCliControlledSetFlags(0);
        EXPECT_TRUE(CharCliAttackAgent(5, true));
        EXPECT_TRUE(CharCliGoToAgent(6));
        EXPECT_TRUE(CharCliTalkToAgent(7, false));
        EXPECT_TRUE(CharCliPickUpItem(9, true));
        EXPECT_TRUE(CharCliUseGadget(10, false));
        EXPECT_TRUE(CharCliSendMoveToPoint({ 1.5f, -2.0f, 3, 0 }));
        MsgConnFlush(GcGetGameConn());
    });
    ASSERT_TRUE(Pump([&] { return GcSrvMessages(m_srv) >= before + 6; }));
    uint32_t x, y;
    const float fx = 1.5f, fy = -2.0f;
    std::memcpy(&x, &fx, 4);
    std::memcpy(&y, &fy, 4);
    const std::vector<std::vector<uint32_t>> expected = {
        { 45, 5, 1 },
        { 58, 6 },
        { 64, 7, 0 },
        { 70, 9, 1 },
        { 88, 10, 0 },
        { CHAR_MSG_MOVE_TO_POINT, x, y, 3, 0 },
    };
    EXPECT_EQ(GcSrvMessages(m_srv), before + expected.size());
    for (unsigned i = 0; i < expected.size(); ++i) {
        std::vector<uint32_t> record(expected[i].size());
        EXPECT_EQ(GcSrvGetMessage(m_srv, before + i, record.data(), (unsigned)(record.size() * 4)), record.size() * 4) << i;
        EXPECT_EQ(record, expected[i]) << i;
    }
}

TEST_F(GcCharAnswers, BuildRequestsGoToTheServer) {
    m_srv = GcSrvStart(0, GC_SRV_ANSWER, 0);
    ASSERT_TRUE(m_srv);
    ExeAddr addr;
    ASSERT_TRUE(ExeAddrParse(&addr, L"127.0.0.1", GcSrvPort(m_srv)));
    In(m_context, [&] { GcConnectGameServer(1, 77, &addr, 0, 0, 0); });
    ASSERT_TRUE(Pump([] { return !s_connectResults.empty(); }));
    const unsigned before = GcSrvMessages(m_srv);
    const uint32_t attribs[2] = { 50, 3 }, points[2] = { 12, 0 }, tooWide[1] = { 256 };
    const uint32_t skills[8] = { 1, 0, 3432, 0, 0, 0, 0, 8 };
    In(m_context, [&] {
        CharCliAgentSetControlled(8);
        CharCliSendSecondaryProfChange(9, 4);
        CharCliAttribSendSet(9, 2, attribs, points);
        CharCliAttribSendSet(9, 1, tooWide, points); // refused: a byte on the wire
        CharCliSkillBarLoad(9, 8, skills);
        MsgConnFlush(GcGetGameConn());
    });
    ASSERT_TRUE(Pump([&] { return GcSrvMessages(m_srv) >= before + 3; }));
    // The server's record holds the entries sent, not the whole list.
    const std::vector<std::vector<uint32_t>> expected = {
        { CHAR_MSG_SECONDARY_PROF, 9, 4 },
        { CHAR_MSG_ATTRIBUTES, 9, 2, 50, 12, 3, 0 },
        { CHAR_MSG_SKILL_BAR, 9, 8, 1, 0, 3432, 0, 0, 0, 0, 8 },
    };
    for (unsigned i = 0; i < expected.size(); ++i) {
        std::vector<uint32_t> record(expected[i].size());
        EXPECT_EQ(GcSrvGetMessage(m_srv, before + i, record.data(), (unsigned)(record.size() * 4)), record.size() * 4) << i;
        EXPECT_EQ(record, expected[i]) << i;
    }
    In(m_context, [] { CharCliBuildReset(); });
}

TEST_F(GcCharAnswers, SkillUseAndEquipmentRequestsGoToTheServer) {
    m_srv = GcSrvStart(0, GC_SRV_ANSWER, 0);
    ASSERT_TRUE(m_srv);
    ExeAddr addr;
    ASSERT_TRUE(ExeAddrParse(&addr, L"127.0.0.1", GcSrvPort(m_srv)));
    In(m_context, [&] { GcConnectGameServer(1, 77, &addr, 0, 0, 0); });
    ASSERT_TRUE(Pump([] { return !s_connectResults.empty(); }));
    const unsigned before = GcSrvMessages(m_srv);
    In(m_context, [] {
        CharCliAgentSetControlled(8);
        const uint32_t bar[] = { 40, 40 };
        ASSERT_TRUE(CharCliSkillBarSet(8, 2, bar));
        EXPECT_EQ(CharCliSkillUseOn(8, 1, 12, true), CHAR_SKILL_USE_SENT);
        EXPECT_TRUE(CharCliEquipItem(300));
        EXPECT_TRUE(CharCliHeroEquipItem(9, 301));
        EXPECT_TRUE(CharCliUnequipItem(2, 0x77, 4));
        EXPECT_TRUE(CharCliHeroUnequipItem(9, 8, 0x78, 0));
        EXPECT_FALSE(CharCliHeroUnequipItem(9, CHAR_EQUIP_SLOTS, 0x78, 0));
        MsgConnFlush(GcGetGameConn());
    });
    ASSERT_TRUE(Pump([&] { return GcSrvMessages(m_srv) >= before + 5; }));
    const std::vector<std::vector<uint32_t>> expected = {
        { CHAR_MSG_SKILL_USE, 40, 1, 12, 1 },
        { CHAR_MSG_EQUIP_ITEM, 300 },
        { CHAR_MSG_HERO_EQUIP_ITEM, 9, 301 },
        { CHAR_MSG_UNEQUIP_ITEM, 2, 0x77, 4 },
        { CHAR_MSG_HERO_UNEQUIP_ITEM, 9, 8, 0x78, 0 },
    };
    for (unsigned i = 0; i < expected.size(); ++i) {
        std::vector<uint32_t> record(expected[i].size());
        EXPECT_EQ(GcSrvGetMessage(m_srv, before + i, record.data(), (unsigned)(record.size() * 4)), record.size() * 4);
        EXPECT_EQ(record, expected[i]) << i;
    }
    In(m_context, [] { CharCliBuildReset(); });
}

TEST_F(GcCharAnswers, FlagCommandsReachTheServerAndItsAnswersPlaceTheFlags) {
    Connect();
    const unsigned before = GcSrvMessages(m_srv);
    In(m_context, [] {
        ASSERT_TRUE(CharCliHeroSet({ 1, 101, 0, 0 }));
        EXPECT_TRUE(CharCliCommandPartyFlag({ 1.5f, -2, 3, 0 }));
        EXPECT_TRUE(CharCliCommandHeroFlag(101, { 40, 50, 0, 0 }));
        // Not a hero: refused before the wire.
        EXPECT_FALSE(CharCliCommandHeroFlag(5, { 1, 1, 0, 0 }));
        EXPECT_TRUE(CharCliCommandHeroFlag(101, { INF, INF, 0, 0 }));
        MsgConnFlush(GcGetGameConn());
    });
    ASSERT_TRUE(Pump([&] { return GcSrvMessages(m_srv) >= before + 3; }));
    EXPECT_EQ(Message(before, 5), (std::vector<uint32_t>{ CHAR_MSG_COMMAND_PARTY_FLAG, MathFloatBits(1.5f), MathFloatBits(-2), 3, 0 }));
    EXPECT_EQ(Message(before + 1, 6), (std::vector<uint32_t>{ CHAR_MSG_COMMAND_HERO_FLAG, 101, MathFloatBits(40), MathFloatBits(50), 0, 0 }));
    EXPECT_EQ(Message(before + 2, 6), (std::vector<uint32_t>{ CHAR_MSG_COMMAND_HERO_FLAG, 101, MathFloatBits(INF), MathFloatBits(INF), 0, 0 }));
    // The answers: the party flag placed, the hero's placed and taken away again.
    CharFlagPos party = {}, hero = { 0, 0, 0, 0 };
    ASSERT_TRUE(Pump([&] {
        In(m_context, [&] {
            CharCliGetPartyFlag(&party);
            CharCliHeroGetFlag(1, &hero);
        });
        return party.x == 1.5f && hero.x == INF;
    }));
    EXPECT_EQ(party.y, -2);
    EXPECT_EQ(party.plane, 3u);
}

TEST_F(GcCharAnswers, TheServersFlagsOfUnknownHeroesOrUnusablePlacesAreIgnored) {
    Connect();
    In(m_context, [] { ASSERT_TRUE(CharCliHeroSet({ 1, 101, 0, 0 })); });
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CLogCapture log;
    const uint32_t records[][6] = {
        { CHAR_MSG_HERO_FLAG, 999, MathFloatBits(1), MathFloatBits(2), 0, 0 },
        { CHAR_MSG_HERO_FLAG, 101, MathFloatBits(nan), MathFloatBits(2), 0, 0 },
        { CHAR_MSG_PARTY_FLAG, MathFloatBits(-INF), MathFloatBits(0), 0, 0 },
        { CHAR_MSG_PARTY_FLAG, MathFloatBits(7), MathFloatBits(8), 0, 0 },
    };
    ASSERT_TRUE(GcSrvSend(m_srv, 24, records[0]));
    ASSERT_TRUE(GcSrvSend(m_srv, 24, records[1]));
    ASSERT_TRUE(GcSrvSend(m_srv, 20, records[2]));
    ASSERT_TRUE(GcSrvSend(m_srv, 20, records[3]));
    CharFlagPos party = {}, hero = {};
    ASSERT_TRUE(Pump([&] {
        In(m_context, [&] { CharCliGetPartyFlag(&party); });
        return party.x == 7;
    }));
    In(m_context, [&] { CharCliHeroGetFlag(1, &hero); });
    EXPECT_FALSE(CharCliFlagIsPlaced(hero));
    EXPECT_TRUE(log.Contains("Char: flag of agent 999 ignored: no hero"));
    EXPECT_TRUE(log.Contains("Char: flag of agent 101 at an unusable position ignored"));
    EXPECT_TRUE(log.Contains("Char: party flag at an unusable position ignored"));
    // The connection stays.
    EXPECT_EQ(GcSrvOpen(m_srv), 1u);
}

TEST_F(GcCharAnswers, ADrawingGoesOutAndOtherPlayersDrawingsAndPingsComeIn) {
    Connect();
    const unsigned before = GcSrvMessages(m_srv);
    In(m_context, [] {
        const int32_t knots[] = { 3, -2, -1, 700 };
        EXPECT_TRUE(CharCliSendMinimapDraw(6, 2, knots));
        MsgConnFlush(GcGetGameConn());
    });
    ASSERT_TRUE(Pump([&] { return GcSrvMessages(m_srv) > before; }));
    // The server's record holds the knots sent, the rest of its words 0.
    std::vector<uint32_t> expected = { CHAR_MSG_MINIMAP_DRAW, 6, 2, 0xfffe0003u, (700u << 16) | 0xffffu };
    expected.resize(3 + CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT);
    EXPECT_EQ(Message(before, 3 + CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT), expected);
    // Another player's drawing and ping, as the server relays them, are
    // taken (the compass shows them, the interface's tests see that): the
    // party flag sent after them arrives on the same connection.
    uint32_t drawn[4 + CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT] = { CHAR_MSG_MINIMAP_DRAWN, 4, 9, 2, 0xfffe0003u, (700u << 16) | 0xffffu };
    ASSERT_TRUE(GcSrvSend(m_srv, sizeof(drawn), drawn));
    const uint32_t pinged[] = { CHAR_MSG_MINIMAP_PINGED, (uint32_t)-5, 12, 0xff00ff00u };
    ASSERT_TRUE(GcSrvSend(m_srv, sizeof(pinged), pinged));
    const uint32_t party[] = { CHAR_MSG_PARTY_FLAG, MathFloatBits(7), MathFloatBits(8), 0, 0 };
    ASSERT_TRUE(GcSrvSend(m_srv, sizeof(party), party));
    CharFlagPos pos = {};
    ASSERT_TRUE(Pump([&] {
        In(m_context, [&] { CharCliGetPartyFlag(&pos); });
        return pos.x == 7;
    }));
    EXPECT_EQ(GcSrvOpen(m_srv), 1u);
}

} // namespace

namespace {

// An observer's click on a map marker asks the server to focus on it:
// game message 74 with the marker id; nothing leaves without a connection.
TEST_F(GcCharAnswers, TheMarkerFocusRequestGoesToTheServer) {
    In(m_context, [] { EXPECT_FALSE(CharCliSendMarkerFocus(12)); });
    m_srv = GcSrvStart(0, GC_SRV_ANSWER, 0);
    ASSERT_TRUE(m_srv);
    ExeAddr addr;
    ASSERT_TRUE(ExeAddrParse(&addr, L"127.0.0.1", GcSrvPort(m_srv)));
    In(m_context, [&] { GcConnectGameServer(1, 77, &addr, 0, 0, 0); });
    ASSERT_TRUE(Pump([] { return !s_connectResults.empty(); }));
    const unsigned before = GcSrvMessages(m_srv);
    In(m_context, [] {
        EXPECT_TRUE(CharCliSendMarkerFocus(0xfffffff0u));
        MsgConnFlush(GcGetGameConn());
    });
    ASSERT_TRUE(Pump([&] { return GcSrvMessages(m_srv) >= before + 1; }));
    const std::vector<uint32_t> record = Message(before, 2);
    EXPECT_EQ(record[0], CHAR_MSG_MARKER_FOCUS);
    EXPECT_EQ(record[1], 0xfffffff0u);
}

TEST_F(GcCharAnswers, HeroRequestsReachTheServerWithTheirHeroId) {
    Connect();
    const unsigned before = GcSrvMessages(m_srv);
    In(m_context, [] {
        EXPECT_TRUE(CharCliHeroAdd(1));
        EXPECT_TRUE(CharCliHeroAdd(CHAR_HERO_ID_LAST - 1));
        EXPECT_FALSE(CharCliHeroAdd(CHAR_HERO_ID_LAST));
        EXPECT_TRUE(CharCliHeroKick(5));
        EXPECT_TRUE(CharCliHeroKick(CHAR_HERO_ID_LAST));
        EXPECT_FALSE(CharCliHeroKick(0));
        MsgConnFlush(GcGetGameConn());
    });
    ASSERT_TRUE(Pump([&] { return GcSrvMessages(m_srv) >= before + 4; }));
    const std::vector<uint32_t> expected[] = {
        { CHAR_MSG_HERO_ADD, 1 },
        { CHAR_MSG_HERO_ADD, CHAR_HERO_ID_LAST - 1 },
        { CHAR_MSG_HERO_KICK, 5 },
        { CHAR_MSG_HERO_KICK, CHAR_HERO_ID_LAST },
    };
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(Message(before + i, 2), expected[i]) << i;
}

} // namespace

namespace {

// The server's quest records cross the wire into the quest table, and a
// details request is answered with details.
TEST_F(GcCharAnswers, TheServersQuestsFillTheTableAndDetailsAreAnswered) {
    Connect();
    struct {
        uint32_t code, id, flags;
        wchar_t group[CHAR_QUEST_NAME_CHARS];
        wchar_t name[CHAR_QUEST_NAME_CHARS];
    } quest = { CHAR_MSG_QUEST_STORE, 31, CHAR_QUEST_FLAG_GUIDE, L"Group", L"Thirty-one" };
    ASSERT_TRUE(GcSrvSend(m_srv, sizeof(quest), &quest));
    const uint32_t marker[] = { CHAR_MSG_QUEST_MARKER, 31, MathFloatBits(4), MathFloatBits(-8) };
    ASSERT_TRUE(GcSrvSend(m_srv, sizeof(marker), marker));
    CharQuest q = {};
    ASSERT_TRUE(Pump([&] {
        bool have = false;
        In(m_context, [&] { have = CharCliQuestGet(31, &q) && (q.flags & CHAR_QUEST_FLAG_MARKER); });
        return have;
    }));
    EXPECT_EQ(std::wstring(q.name), L"Thirty-one");
    EXPECT_EQ(std::wstring(q.groupText), L"Group");
    In(m_context, [] {
        EXPECT_TRUE(CharCliQuestRequestDetails(31));
        MsgConnFlush(GcGetGameConn());
    });
    CharQuestDetails d = {};
    ASSERT_TRUE(Pump([&] {
        bool have = false;
        In(m_context, [&] { have = CharCliQuestGetDetails(31, &d); });
        return have;
    }));
    EXPECT_EQ(d.locationMission, CHAR_QUEST_MISSION_NONE);
    EXPECT_EQ(std::wstring(d.description), L"");
    EXPECT_EQ(GcSrvOpen(m_srv), 1u);
    In(m_context, [] { CharCliQuestReset(); });
}

} // namespace

namespace {

// A mercenary is made with the slot's hero kicked first in an outpost, and
// deleted with chatter 0; slots past 28..35 and chatter past 13 send
// nothing.
TEST_F(GcCharAnswers, MercenaryRequestsReachTheServerWithTheirChatterLine) {
    Connect();
    const unsigned before = GcSrvMessages(m_srv);
    In(m_context, [] {
        const CharMercenaryLook own = { 0x1234, { 7, 0, 0, 0, 0 }, { 9, 0, 0, 0, 0 } };
        EXPECT_TRUE(CharCliMercenaryCreate(CHAR_MERCENARY_HERO_FIRST, 13, own, true));
        ASSERT_TRUE(CharCliMercenaryGetLook(CHAR_MERCENARY_HERO_FIRST));
        EXPECT_EQ(CharCliMercenaryGetLook(CHAR_MERCENARY_HERO_FIRST)->appearance, 0x1234u);
        EXPECT_FALSE(CharCliMercenaryCreate(CHAR_MERCENARY_HERO_FIRST - 1, 0, own, false));
        EXPECT_FALSE(CharCliMercenaryCreate(CHAR_MERCENARY_HERO_LAST + 1, 0, own, false));
        EXPECT_FALSE(CharCliMercenaryCreate(CHAR_MERCENARY_HERO_LAST, CHAR_MERCENARY_CHATTER_LINES, own, false));
        EXPECT_EQ(CharCliMercenaryGetLook(CHAR_MERCENARY_HERO_LAST), nullptr);
        EXPECT_TRUE(CharCliMercenaryDelete(CHAR_MERCENARY_HERO_FIRST, false));
        EXPECT_EQ(CharCliMercenaryGetLook(CHAR_MERCENARY_HERO_FIRST), nullptr);
        MsgConnFlush(GcGetGameConn());
    });
    ASSERT_TRUE(Pump([&] { return GcSrvMessages(m_srv) >= before + 3; }));
    EXPECT_EQ(Message(before, 2), (std::vector<uint32_t>{ CHAR_MSG_HERO_KICK, CHAR_MERCENARY_HERO_FIRST }));
    EXPECT_EQ(Message(before + 1, 3), (std::vector<uint32_t>{ CHAR_MSG_MERCENARY, CHAR_MERCENARY_HERO_FIRST, 14 }));
    EXPECT_EQ(Message(before + 2, 3), (std::vector<uint32_t>{ CHAR_MSG_MERCENARY, CHAR_MERCENARY_HERO_FIRST, 0 }));
}

// Heroes' and pets' looks and characters' combo states the server sends
// become the character client's records; records out of their bounds are
// dropped.
TEST_F(GcCharAnswers, TheServersLooksAndComboStatesReachTheCharacterClient) {
    constexpr unsigned PET = 66, LAST = 69;
    Connect();
    In(m_context, [] {
        CharCliLooksRemoveAll();
        CharCliComboStatesRemoveAll();
    });
    const std::vector<std::vector<uint32_t>> sent = {
        { CHAR_MSG_HERO_LOOK, 4, 7001, 7002 },
        { CHAR_MSG_HERO_LOOK, CHAR_HERO_ID_LAST + 1, 1, 1 }, // past the heroes
        { CHAR_MSG_HERO_LOOK, 0xffffffff, 1, 1 },
        { CHAR_MSG_PET_LOOK, PET, 8001, 0 },
        { CHAR_MSG_PET_LOOK, 0, 1, 1 }, // no agent
        { CHAR_MSG_COMBO_STATE, PET, 2 },
        { CHAR_MSG_COMBO_STATE, PET, CHAR_COMBO_STATES }, // past the states
        { CHAR_MSG_COMBO_STATE, PET + 1, 0xffffffff },
        { CHAR_MSG_COMBO_STATE, 0, 1 },
        { CHAR_MSG_COMBO_STATE, LAST, 3 },
    };
    for (const auto & r : sent)
        ASSERT_TRUE(GcSrvSend(m_srv, (unsigned)(r.size() * 4), r.data()));
    // The records come in order: the last one means all have come.
    ASSERT_TRUE(Pump([&] {
        uint32_t state = 0;
        In(m_context, [&] { state = CharCliAgentGetComboState(LAST); });
        return state == 3;
    }));
    In(m_context, [&] {
        EXPECT_EQ(CharCliHeroGetLook(4).modelFileId, 7001u);
        EXPECT_EQ(CharCliHeroGetLook(4).skinFileId, 7002u);
        EXPECT_EQ(CharCliHeroGetLook(CHAR_HERO_ID_LAST).modelFileId, 0u);
        EXPECT_EQ(CharCliPetGetLook(PET).modelFileId, 8001u);
        EXPECT_EQ(CharCliPetGetLook(0).modelFileId, 0u);
        EXPECT_EQ(CharCliAgentGetComboState(PET), 2u);
        EXPECT_EQ(CharCliAgentGetComboState(PET + 1), 0u);
        EXPECT_EQ(CharCliAgentGetComboState(0), 0u);
    });
    In(m_context, [] {
        CharCliLooksRemoveAll();
        CharCliComboStatesRemoveAll();
    });
}

} // namespace
