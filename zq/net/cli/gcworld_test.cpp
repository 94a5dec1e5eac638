// The characters of the map over a real socket: the loopback server puts
// the player's character, another player's and a monster on the
// connection; the character client names them, the agent view gives them
// their views (the players' composites built by the model library from
// model files in the archive) and the camera's focus; the controlled one
// moves at once and the server hears of it, and moves the others; chat
// lines go out and come back as the chat log's and the speech bubbles'
// messages.
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charmission.h"
#include "zq/char/cli/charmove.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charworld.h"
#include "zq/comm/comm.h"
#include "zq/net/cli/gc.h"
#include "zq/netsrv/gcsrv.h"
#include "zq/netsrv/gcsrvlocal.h"

#include "zq/agentview/av.h"
#include "zq/agentview/avcharequip.h"
#include "zq/agentview/avcharview.h"
#include "zq/agentview/avmanager.h"
#include "zq/agentview/test/avmissiondouble.h"
#include "zq/agentview/test/avmodels.h"
#include "zq/composite/composite.h"
#include "zq/composite/data/cpsdata.h"
#include "zq/composite/test/cpsplayerdata.h"
#include "zq/item/cli/itemcli.h"

#include "base/os/win32/exe/exesocket.h"
#include "engine/agent/agent.h"
#include "engine/agent/agint.h"
#include "engine/agent/test/agmapdouble.h"
#include "engine/controls/ctlmarkup.h"
#include "engine/event/eventtest.h"
#include "engine/model/mdldata.h"
#include "engine/model/mdlmodel.h"
#include "engine/text/text.h"
#include "net/msg/msg.h"

#include <windows.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace evtest;

// The interface's messages the world posts, as the windows would get them.
extern "C" void __real__Z14FrameBroadcastjPvS_ (uint32_t msgId, void * msg, void * result);

namespace {

std::vector<uint32_t> s_connects;
struct Posted {
    uint32_t msgId;
    uint32_t channel;
    uint32_t playerId;
    std::wstring sender;
    std::wstring text; // coded
};
std::vector<Posted> s_posted;

} // namespace

extern "C" void __wrap__Z14FrameBroadcastjPvS_ (uint32_t msgId, void * msg, void * result) {
    if (msgId == UI_MSG_CHAT_PLAYER_MESSAGE) {
        auto * m = static_cast<const UiMsgChatPlayerMessage *>(msg);
        s_posted.push_back({ msgId, m->channel, m->playerId, {}, m->text });
    } else if (msgId == UI_MSG_CHAT_MESSAGE) {
        auto * m = static_cast<const UiMsgChatMessage *>(msg);
        s_posted.push_back({ msgId, m->channel, 0, m->sender ? m->sender : L"", m->text });
    }
    __real__Z14FrameBroadcastjPvS_(msgId, msg, result);
}

namespace {

testing::Environment * const s_models = testing::AddGlobalTestEnvironment(new avtest::ModelEnvironment);

// The mission client is not in this program: the test sends its word that
// the map's files are there (0x8f), after which a play key's stay enters.
constexpr uint32_t MANIFEST_DONE = 0x8f;
const uint32_t s_manifestDone[] = { MANIFEST_DONE };
const MsgSendFormat s_testSend[] = { { s_manifestDone, 1 } };
struct TestRegistration {
    TestRegistration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, s_testSend, 1, nullptr, 0); }
};
const TestRegistration s_testRegistration;

// The character's view in the agent view, or null. Game thread.
IAgentView::CCharData * View (uint32_t agent) {
    return CharViewFind(agent);
}

bool Viewed (uint32_t agent) {
    return View(agent) != nullptr;
}

// The composite's parts: the skeleton file and the face, hair and base
// parts of a profession 3, race 1 character of either sex, each a real
// model file; the monster's one grid.
constexpr FileId SKELETON_FILE = 1000;

// The vertices of a test model file's one grid.
unsigned GridVertices () {
    HModel model = avtest::ModelFileCreate();
    const unsigned count = IMdlGeosetView(avtest::ModelRecordOf(model)->m_geom, 0).vertexCount;
    HandleClose(model);
    return count;
}

// A second player's client in the test process: its own connection to the
// server, which keeps what it receives to itself (the agents' records of
// the program's world are the first client's).
MsgConn * s_second;
bool s_secondUp;
unsigned s_secondRecords;
// The agents the second client was told to move.
std::vector<uint32_t> s_secondMoved;
const MsgConnNotify s_secondNotify = {
    [] (MsgConn *, void *) { s_secondUp = true; },
    [] (MsgConn *, void *, unsigned) { s_secondUp = false; },
};

unsigned SecondReceives (void *, MsgConn *, const void * record, unsigned bytes) {
    ++s_secondRecords;
    uint32_t words[2] = {};
    std::memcpy(words, record, bytes < sizeof(words) ? bytes : sizeof(words));
    if (words[0] == AGENT_MSG_MOVE)
        s_secondMoved.push_back(words[1]);
    return 1;
}

void OnMessage (const EventHdr &, const void * data) {
    auto * msg = static_cast<const EventMessage *>(data);
    if (msg->code == GC_NET_EVENT_CONNECT)
        s_connects.push_back(reinterpret_cast<const GcNetEventConnect *>(msg + 1)->result);
}

void CreateHandler (const EventHdr &, const void *) {
    GcStartup();
    EventRegister(EVENT_MESSAGE, OnMessage, 0);
}

constexpr uint32_t ME = 12, MY_AGENT = 40;
constexpr uint32_t OTHER = 13, OTHER_AGENT = 41;
// Two faces of the same build.
const uint32_t MY_LOOK = cpstest::Word(3, 1, 0), OTHER_LOOK = cpstest::Word(3, 1, 0, 0, 1);
constexpr uint32_t MONSTER = 60, MONSTER_CLASS = 7, MONSTER_MODEL = 0x4321;

class GcWorld : public EventTest {
protected:
    EventContext * m_context = nullptr;
    GcSrv * m_srv = nullptr;
    GcSrv * m_auth = nullptr;
    ExeAddr m_addr = {};

    void SetUp () override {
        EventTest::SetUp();
        s_connects.clear();
        s_posted.clear();
        s_second = nullptr;
        s_secondUp = false;
        s_secondRecords = 0;
        s_secondMoved.clear();
        avtest::MissionDoubleReset();
        m_context = Create(EVENT_CTX_INTERACTIVE, CreateHandler);
        Idle(1000);
        m_srv = GcSrvStart(0, GC_SRV_ANSWER, 0);
        ASSERT_TRUE(m_srv);
        ExeAddr & addr = m_addr;
        ASSERT_TRUE(ExeAddrParse(&addr, L"127.0.0.1", GcSrvPort(m_srv)));
        In(m_context, [&] {
            ASSERT_TRUE(cpstest::WritePlayerFiles());
            ASSERT_TRUE(CompositeDataLoad(cpstest::PLAYER_DATA_FILE));
            avtest::TestModel skeleton;
            skeleton.extraBones = 2;
            avtest::ModelFileStoreAt(SKELETON_FILE, skeleton);
            for (unsigned part : { cpstest::FACE0, cpstest::FACE1, cpstest::HAIR0, cpstest::BASE3, cpstest::BASE4, cpstest::BASE5, cpstest::BASE6 })
                avtest::ModelFileStoreAt(cpstest::Geometry(part), {});
            avtest::ModelFileStoreAt(MONSTER_MODEL, {});
            CharCliWorldRegister();
            AvInitialize();
            const float rect[4] = { 0, 0, 10000, 10000 };
            AgentSetWorldRect(rect);
            GcConnectGameServer(1, 77, &addr, 0, 0, 0);
        });
        ASSERT_TRUE(Pump([] { return !s_connects.empty(); }));
        ASSERT_EQ(s_connects[0], GC_CONNECT_RESULT_OK);
        In(m_context, [] { AgentSetConnection(GcGetGameConn()); });
    }
    // A second connection of the account's character Rin Vale, by the play
    // key the authentication server gives it, into map 77, past its
    // manifest.
    // Enters map 77 by a play key the authentication server hands out for
    // the character (Rin Vale, unless given another's).
    void EnterByPlayKey (const GcSrvKey & character = { L"player@example.test", false, L"Rin Vale", 77, 0 }) {
        uint32_t key = 0;
        {
            CCritSectLock lock(&m_auth->lock);
            key = GcSrvAuthAddKey(m_auth, character);
        }
        In(m_context, [&] { GcConnectGameServer(key, 77, &m_addr, 0, 0, 0); });
        ASSERT_TRUE(Pump([] { return s_connects.size() == 2; }));
        ASSERT_EQ(s_connects[1], GC_CONNECT_RESULT_OK);
        In(m_context, [] {
            AgentSetConnection(GcGetGameConn());
            const uint32_t done[] = { MANIFEST_DONE };
            MsgConnSend(GcGetGameConn(), sizeof(done), done);
            MsgConnFlush(GcGetGameConn());
        });
    }
    void TearDown () override {
        In(m_context, [] {
            MsgConnClose(s_second);
            s_second = nullptr;
            AgentSetConnection(nullptr);
            AgentUpdate(true);
            AvShutdown();
            CharCliReset();
            CompositeReset();
            ItemCliRemoveAllData();
            CommCliReset();
            GcShutdown();
        });
        GcSrvStop(m_srv);
        if (m_auth)
            GcSrvStop(m_auth);
        EventTest::TearDown();
        EXPECT_EQ(avtest::ModelLiveCount(), 0u);
    }
    template <class T>
    bool Pump (T done) {
        const auto holds = [&] {
            bool is = false;
            In(m_context, [&] {
                // The notifications of the agents the server made arrive.
                AgentAdvanceTime(0);
                is = done();
            });
            return is;
        };
        return evtest::PumpRealTime([&] (unsigned) { Idle(F().ms); }, holds);
    }
    // The player's character at (1000, 1000), another player's at (2000,
    // 1000).
    void EnterWithTwo () {
        ASSERT_TRUE(GcSrvCharAddPlayer(m_srv, ME, MY_AGENT, L"Rin Vale", MY_LOOK, 1000, 1000, true));
        ASSERT_TRUE(GcSrvCharAddPlayer(m_srv, OTHER, OTHER_AGENT, L"Ode Vane", OTHER_LOOK, 2000, 1000, false));
        ASSERT_TRUE(Pump([] { return CharCliPlayerGetAgent(OTHER) == OTHER_AGENT && Viewed(OTHER_AGENT) && CharCliAgentGetControlled() == MY_AGENT; }));
    }
    // The server's messages with the code, oldest first.
    std::vector<std::vector<uint32_t>> Received (uint32_t code) {
        std::vector<std::vector<uint32_t>> out;
        for (unsigned i = 0, n = GcSrvMessages(m_srv); i < n; ++i) {
            std::vector<uint32_t> record(64);
            const unsigned bytes = GcSrvGetMessage(m_srv, i, record.data(), (unsigned)(record.size() * 4));
            record.resize(bytes / 4);
            if (!record.empty() && record[0] == code)
                out.push_back(record);
        }
        return out;
    }
    // The client's clock and the server's advance together.
    void Pass (uint32_t ms) {
        ASSERT_TRUE(GcSrvCharTick(m_srv, ms));
        const uint32_t target = [&] {
            uint32_t t = 0;
            In(m_context, [&] { t = AgentGetTime(); });
            return t + ms;
        }();
        ASSERT_TRUE(Pump([&] { return AgentGetTime() == target; }));
        In(m_context, [&] { AgentAdvanceTime((int)ms); });
    }
};

std::wstring Literal (const wchar_t plain[]) {
    return TextEncodeFormat(8, 7, plain, 0);
}

TEST_F(GcWorld, ThePlayersCharactersStandNamedWithTheirViews) {
    EnterWithTwo();
    In(m_context, [] {
        EXPECT_EQ(CharCliPlayerGetAgent(ME), MY_AGENT);
        EXPECT_STREQ(CharCliPlayerGetName(ME), L"Rin Vale");
        EXPECT_EQ(CharCliPlayerFindByName(L"Ode Vane"), OTHER);
        EXPECT_EQ(CharCliPlayerGetRecord(OTHER)->appearance, OTHER_LOOK);
        ASSERT_TRUE(CharCliAgentGetName(OTHER_AGENT));
        EXPECT_EQ(std::wstring(CharCliAgentGetName(OTHER_AGENT)), Literal(L"Ode Vane"));
        EXPECT_EQ(CharCliAgentGetPlayer(MY_AGENT), ME);
        EXPECT_TRUE(AgentIsValid(MY_AGENT));
    });
    // Each character's view is a player's composite of its appearance,
    // built at the frame's draw from the model files: the skeleton file's
    // model with the six parts' grids in one geoset; the own one takes the
    // camera; the other carries its name tag.
    In(m_context, [] {
        TArray<HGrModel> list;
        unsigned first = 0, count = 0;
        AvDraw(0, &list, &first, &count);
        EXPECT_EQ(ManagerGetFocusAgent(), MY_AGENT);
        for (uint32_t agent : { MY_AGENT, OTHER_AGENT }) {
            SCOPED_TRACE(agent);
            IAgentView::CCharData * view = View(agent);
            ASSERT_TRUE(view);
            ASSERT_TRUE(view->GetComposite());
            ASSERT_TRUE(view->GetModel());
            const IModel * model = avtest::ModelRecordOf(view->GetModel());
            EXPECT_EQ(model->m_geom->GeosetCount(), 1u);
            EXPECT_EQ(IMdlGeosetView(model->m_geom, 0).vertexCount, 6 * GridVertices());
        }
        AvTagInfo name = {}, title = {};
        View(OTHER_AGENT)->GetNameInfo(&name, &title);
        ASSERT_TRUE(name.text);
        // The name as its characters, never read as markup.
        EXPECT_EQ(std::wstring(name.text), Literal(CtlTextMl::QuotedRun(L"Ode Vane").c_str()));
    });
}

TEST_F(GcWorld, AMonsterOfAKnownClassAppearsAndGoes) {
    EnterWithTwo();
    ASSERT_TRUE(GcSrvCharAddMonster(m_srv, MONSTER, MONSTER_CLASS, MONSTER_MODEL, 1500, 1500));
    ASSERT_TRUE(Pump([] { return Viewed(MONSTER); }));
    In(m_context, [] {
        EXPECT_EQ(CharCliMonsterClassGet(MONSTER_CLASS).modelFileId, MONSTER_MODEL);
        EXPECT_EQ(CharCliAgentGetDefValue(MONSTER), CHAR_CLASS_MONSTER_BASE + MONSTER_CLASS);
        TArray<HGrModel> list;
        unsigned first = 0, count = 0;
        AvDraw(0, &list, &first, &count);
        // The monster's model is its file's one grid.
        ASSERT_TRUE(View(MONSTER)->GetModel());
        EXPECT_EQ(IMdlGeosetView(avtest::ModelRecordOf(View(MONSTER)->GetModel())->m_geom, 0).vertexCount, GridVertices());
    });
    ASSERT_TRUE(GcSrvCharRemove(m_srv, MONSTER));
    ASSERT_TRUE(Pump([] { return !Viewed(MONSTER) && !AgentIsValid(MONSTER); }));
    In(m_context, [] {
        EXPECT_EQ(CharCliAgentGetDefValue(MONSTER), 0u);
        EXPECT_TRUE(Viewed(OTHER_AGENT));
    });
}

TEST_F(GcWorld, RecordsThatNameNothingAreRefused) {
    EnterWithTwo();
    // A class naming no model file, a monster of an unknown class, a
    // player record for an agent that does not exist and one for another
    // player's agent: each refused, nothing shown.
    const uint32_t badClass[] = { CHAR_MSG_MONSTER_CLASS, 9, 0, 0 };
    ASSERT_TRUE(GcSrvSend(m_srv, sizeof(badClass), badClass));
    ASSERT_TRUE(GcSrvCharAddMonster(m_srv, MONSTER, 8, 0, 1500, 1500));
    CharMsgPlayer ghost = { CHAR_MSG_PLAYER, 99, 77, 0, L"Ghost" };
    ASSERT_TRUE(GcSrvSend(m_srv, sizeof(ghost), &ghost));
    CharMsgPlayer thief = { CHAR_MSG_PLAYER, 98, OTHER_AGENT, 0, L"Thief" };
    ASSERT_TRUE(GcSrvSend(m_srv, sizeof(thief), &thief));
    const uint32_t badHand[] = { CHAR_MSG_HAND_ITEM, 77, 0, 5 };
    ASSERT_TRUE(GcSrvSend(m_srv, sizeof(badHand), badHand));
    const uint32_t hand[] = { CHAR_MSG_HAND_ITEM, OTHER_AGENT, 1, 5 };
    ASSERT_TRUE(GcSrvSend(m_srv, sizeof(hand), hand));
    ASSERT_TRUE(Pump([] { return CharCliAgentGetHandItem(OTHER_AGENT, 1) == 5; }));
    In(m_context, [] {
        EXPECT_TRUE(AgentIsValid(MONSTER)) << "the agent stands, without a view";
        EXPECT_EQ(CharCliMonsterClassGet(9).modelFileId, 0u);
        EXPECT_EQ(CharCliPlayerGetRecord(99), nullptr);
        EXPECT_EQ(CharCliPlayerGetRecord(98), nullptr);
        EXPECT_EQ(CharCliAgentGetPlayer(OTHER_AGENT), OTHER);
        EXPECT_EQ(CharCliAgentGetHandItem(77, 0), 0u);
    });
    // The item (a shield) reaches the view's off hand at its next step.
    In(m_context, [] {
        ASSERT_TRUE(ItemCliSetData(5, { 1, CHAR_ITEM_TYPE_SHIELD, 0, 0, 0, 0 }));
        EXPECT_FALSE(Viewed(MONSTER));
        AvUpdate(0.01f);
        ASSERT_TRUE(View(OTHER_AGENT));
        EXPECT_EQ(View(OTHER_AGENT)->GetOffHand().item, 5u);
        EXPECT_EQ(View(OTHER_AGENT)->GetMainHand().item, 0u);
    });
}

TEST_F(GcWorld, OwnMovesActAtOnceAndReachTheServer) {
    EnterWithTwo();
    In(m_context, [] {
        CharCliMoveToPoint({ 1300, 1000, 0, 0 });
        CharCliMoveInDirection({ 0, 1 }, 200, 1, 0, true);
    });
    // The client world moves the character at once, without waiting for
    // the server.
    In(m_context, [] { AgentAdvanceTime(2000); });
    AgentPoint p = {};
    In(m_context, [&] { p = AgentGetPoint(MY_AGENT); });
    EXPECT_NEAR(p.x, 1000.0f, 1.0f);
    EXPECT_NEAR(p.y, 1200.0f, 1.0f);
    In(m_context, [] {
        CharCliSetTurn(0.5f);
        CharCliSetTurn(0);
        CharCliStopMoving();
        // A second stop at the same point is not sent again.
        CharCliStopMoving();
        MsgConnFlush(GcGetGameConn());
    });
    ASSERT_TRUE(Pump([&] { return Received(CHAR_MSG_STOP).size() == 1 && Received(CHAR_MSG_TURN).size() == 2; }));
    const auto moves = Received(CHAR_MSG_MOVE);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(std::bit_cast<float>(moves[0][1]), 1300.0f);
    EXPECT_EQ(moves[0][4], 1u) << "a point to walk to goes straight";
    EXPECT_NEAR(std::bit_cast<float>(moves[1][2]), 1200.0f, 1.0f);
    const auto stop = Received(CHAR_MSG_STOP)[0];
    EXPECT_NEAR(std::bit_cast<float>(stop[2]), 1200.0f, 1.0f);
    // The server has the character where its client stopped it; a player
    // it does not know has no place.
    float x = 0, y = 0;
    bool stopped = false;
    EXPECT_TRUE(Pump([&] { return GcSrvCharGetPlace(m_srv, ME, &x, &y, &stopped) && stopped; }));
    EXPECT_NEAR(x, 1000.0f, 1.0f);
    EXPECT_NEAR(y, 1200.0f, 1.0f);
    EXPECT_FALSE(GcSrvCharGetPlace(m_srv, 99, &x, &y, &stopped));
    // It counts the turn begun, not the turn's end.
    unsigned begun = 0;
    EXPECT_TRUE(GcSrvCharGetTurns(m_srv, ME, &begun));
    EXPECT_EQ(begun, 1u);
    EXPECT_FALSE(GcSrvCharGetTurns(m_srv, 99, &begun));
    const auto turns = Received(CHAR_MSG_TURN);
    EXPECT_EQ(std::bit_cast<float>(turns[0][1]), 0.5f);
    EXPECT_EQ(std::bit_cast<float>(turns[1][1]), 0.0f);
    Idle(F().ms);
    EXPECT_EQ(Received(CHAR_MSG_STOP).size(), 1u);
}

TEST_F(GcWorld, WalkingByClickAndByKeyGoesAroundAnObstacle) {
    EnterWithTwo();
    // A rock between the character and where it goes, by a click on the
    // far side and by the forward key held for the same distance; the
    // server's clock runs with the client's.
    struct Case {
        const char * what;
        bool click;
    };
    for (const Case c : { Case{ "click", true }, Case{ "key", false } }) {
        SCOPED_TRACE(c.what);
        AgentPoint start = {};
        In(m_context, [&] {
            AgentMapDoubleClear();
            AgentMapDoubleAddObstacle(1300, 1000, 60);
            start = AgentGetPoint(MY_AGENT);
            if (c.click)
                CharCliMoveToPoint({ start.x + 600, start.y, 0, 0 });
            else
                CharCliMoveInDirection({ 1, 0 }, 600, 1, 0, true);
        });
        float nearest = 1e9f;
        for (int step = 0; step < 30; ++step) {
            Pass(100);
            AgentPoint p = {};
            In(m_context, [&] { p = AgentGetPoint(MY_AGENT); });
            nearest = std::fmin(nearest, std::hypot(p.x - 1300, p.y - 1000));
        }
        AgentPoint end = {};
        In(m_context, [&] { end = AgentGetPoint(MY_AGENT); });
        EXPECT_GE(nearest, 60.0f) << "the character never stands in the rock";
        EXPECT_NEAR(end.x, start.x + 600, 2.0f);
        EXPECT_NEAR(end.y, start.y, 2.0f);
        // Back to the start for the next case.
        In(m_context, [&] {
            AgentMapDoubleClear();
            CharCliMoveToPoint({ start.x, start.y, 0, 0 });
        });
        for (int step = 0; step < 25; ++step)
            Pass(100);
        In(m_context, [] { MsgConnFlush(GcGetGameConn()); });
    }
    ASSERT_TRUE(Pump([&] { return Received(CHAR_MSG_MOVE).size() == 4; }));
    const auto moves = Received(CHAR_MSG_MOVE);
    EXPECT_EQ(std::bit_cast<float>(moves[0][1]), 1600.0f);
    EXPECT_NEAR(std::bit_cast<float>(moves[2][1]), 1600.0f, 2.0f) << "the key's move names the point ahead";
    EXPECT_EQ(moves[2][4], 1u);
}

TEST_F(GcWorld, AMoveOutsideTheWorldOrOfABlockedCharacterMovesNothing) {
    EnterWithTwo();
    In(m_context, [] {
        CharCliMoveToPoint({ 1e9f, 1000, 0, 0 });
        CharCliMoveInDirection({ std::nanf(""), 0 }, 100, 1, 0, true);
        CharCliControlledSetFlags(CHAR_RECORD_FLAG_BLOCKED);
        CharCliMoveToPoint({ 1200, 1000, 0, 0 });
        CharCliControlledSetFlags(0);
        AgentAdvanceTime(1000);
        const AgentPoint p = AgentGetPoint(MY_AGENT);
        EXPECT_EQ(p.x, 1000.0f);
        EXPECT_EQ(p.y, 1000.0f);
        MsgConnFlush(GcGetGameConn());
    });
    Idle(F().ms);
    EXPECT_TRUE(Received(CHAR_MSG_MOVE).empty());
}

TEST_F(GcWorld, AnotherPlayersCharacterWalksAsTheServerSays) {
    EnterWithTwo();
    ASSERT_TRUE(GcSrvCharWalk(m_srv, OTHER_AGENT, 2300, 1000));
    Pass(1000);
    AgentPoint p = {};
    In(m_context, [&] { p = AgentGetPoint(OTHER_AGENT); });
    EXPECT_NEAR(p.x, 2300.0f, 1.0f);
    EXPECT_EQ(p.y, 1000.0f);
}

TEST_F(GcWorld, ASecondClientsCharacterWalksAndSpeaksInTheFirstsWorld) {
    ASSERT_TRUE(GcSrvCharAddPlayer(m_srv, ME, MY_AGENT, L"Rin Vale", MY_LOOK, 1000, 1000, true));
    ASSERT_TRUE(Pump([] { return CharCliAgentGetControlled() == MY_AGENT; }));
    // The second client connects and plays the other character.
    In(m_context, [&] {
        s_second = MsgConnCreate(MSG_PROTOCOL_GAME, MSG_ROLE_CLIENT, 0, s_secondNotify, nullptr);
        MsgConnSetMirrorHandler(s_second, SecondReceives, nullptr);
        MsgConnConnectSocket(s_second, m_addr);
    });
    ASSERT_TRUE(Pump([&] { return s_secondUp && GcSrvAccepted(m_srv) == 2; }));
    ASSERT_TRUE(GcSrvCharAddPlayer(m_srv, OTHER, OTHER_AGENT, L"Ode Vane", OTHER_LOOK, 2000, 1000, true));
    ASSERT_TRUE(Pump([] { return Viewed(OTHER_AGENT) && s_secondRecords > 0; }));
    // Its move and its line reach the first client's world.
    In(m_context, [] {
        const uint32_t move[] = { CHAR_MSG_MOVE, std::bit_cast<uint32_t>(2000.0f), std::bit_cast<uint32_t>(1300.0f), 0, 1 };
        MsgConnSend(s_second, sizeof(move), move);
        CommMsgText line = { COMM_MSG_TEXT, 0, L"!Over here" };
        MsgConnSend(s_second, sizeof(line), &line);
        MsgConnFlush(s_second);
    });
    ASSERT_TRUE(Pump([] { return !s_posted.empty(); }));
    EXPECT_EQ(s_posted[0].msgId, UI_MSG_CHAT_PLAYER_MESSAGE);
    EXPECT_EQ(s_posted[0].playerId, OTHER);
    EXPECT_EQ(s_posted[0].text, Literal(L"Over here"));
    Pass(2000);
    AgentPoint p = {};
    In(m_context, [&] { p = AgentGetPoint(OTHER_AGENT); });
    EXPECT_EQ(p.x, 2000.0f);
    EXPECT_NEAR(p.y, 1300.0f, 1.0f);
    // The first client's own moves go to the second.
    In(m_context, [] {
        CharCliMoveToPoint({ 1000, 1200, 0, 0 });
        MsgConnFlush(GcGetGameConn());
    });
    ASSERT_TRUE(Pump([] { return std::find(s_secondMoved.begin(), s_secondMoved.end(), MY_AGENT) != s_secondMoved.end(); }));
    EXPECT_EQ(std::count(s_secondMoved.begin(), s_secondMoved.end(), OTHER_AGENT), 0) << "its own move is not sent back";
    // The second client leaves: its character leaves the first's world.
    In(m_context, [] {
        MsgConnClose(s_second);
        s_second = nullptr;
    });
    ASSERT_TRUE(Pump([] { return !Viewed(OTHER_AGENT) && !AgentIsValid(OTHER_AGENT); }));
}

TEST_F(GcWorld, AMoveAskedOfTheServerComesBack) {
    EnterWithTwo();
    In(m_context, [] {
        EXPECT_TRUE(CharCliSendMoveToPoint({ 1000, 1400, 0, 0 }));
        MsgConnFlush(GcGetGameConn());
    });
    ASSERT_TRUE(Pump([&] { return Received(CHAR_MSG_MOVE_TO_POINT).size() == 1; }));
    Pass(2000);
    AgentPoint p = {};
    In(m_context, [&] { p = AgentGetPoint(MY_AGENT); });
    EXPECT_NEAR(p.y, 1400.0f, 1.0f);
}

TEST_F(GcWorld, ChatLinesGoOutAndComeBack) {
    // The server tells of each line it hands on, by sender and channel.
    static std::vector<std::pair<std::wstring, uint32_t>> s_told;
    s_told.clear();
    GcSrvSetReport(m_srv, [] (const char what[], const wchar_t name[], uint32_t channel) {
        if (!strcmp(what, "chat line"))
            s_told.emplace_back(name, channel);
    });
    EnterWithTwo();
    In(m_context, [] {
        CommCliSendText(L"!Hello there", 0);
        MsgConnFlush(GcGetGameConn());
    });
    ASSERT_TRUE(Pump([] { return !s_posted.empty(); }));
    EXPECT_EQ(s_posted[0].msgId, UI_MSG_CHAT_PLAYER_MESSAGE);
    EXPECT_EQ(s_posted[0].channel, 3u);
    EXPECT_EQ(s_posted[0].playerId, ME);
    EXPECT_EQ(s_posted[0].text, Literal(L"Hello there"));
    EXPECT_EQ(s_told, (std::vector<std::pair<std::wstring, uint32_t>>{ { L"Rin Vale", 3 } }));
    GcSrvSetReport(m_srv, nullptr);
    // The other player speaks; a sender the client does not know comes by
    // name; characters of coded text's own structure show as spaces.
    ASSERT_TRUE(GcSrvCharSay(m_srv, OTHER, 11, L"All [hail]"));
    ASSERT_TRUE(GcSrvCharSay(m_srv, 500, 11, L"a\x01"
                                             L"b\x03"));
    ASSERT_TRUE(Pump([] { return s_posted.size() == 3; }));
    EXPECT_EQ(s_posted[1].playerId, OTHER);
    EXPECT_EQ(s_posted[1].channel, 11u);
    EXPECT_EQ(s_posted[2].msgId, UI_MSG_CHAT_MESSAGE);
    EXPECT_TRUE(TextValidateCoded(s_posted[2].text.c_str()));
    EXPECT_EQ(s_posted[2].text, Literal(L"a b "));
    // A channel past the last is refused.
    CommMsgChatLine bad = { COMM_MSG_CHAT_LINE, COMM_TYPES, OTHER, L"Ode Vane", L"no" };
    ASSERT_TRUE(GcSrvSend(m_srv, sizeof(bad), &bad));
    ASSERT_TRUE(GcSrvCharSay(m_srv, OTHER, 3, L"after"));
    ASSERT_TRUE(Pump([] { return s_posted.size() == 4; }));
    EXPECT_EQ(s_posted[3].text, Literal(L"after"));
}

TEST_F(GcWorld, TheWandererWalksAndSpeaks) {
    EnterWithTwo();
    const float from[2] = { 2000, 1000 }, to[2] = { 2000, 1600 };
    GcSrvCharSetWanderer(m_srv, OTHER, from, to, L"Well met", 1, L"Fine weather");
    ASSERT_TRUE(Pump([] { return !s_posted.empty(); }));
    EXPECT_EQ(s_posted[0].playerId, OTHER);
    EXPECT_EQ(s_posted[0].text, Literal(L"Fine weather"));
    // Its walks say the remark; the greeting is for connections entering.
    for (const auto & line : s_posted)
        EXPECT_NE(line.text, Literal(L"Well met"));
    // It heads for one spot or the other, whichever its last step named.
    Pass(3000);
    AgentPoint p = {};
    In(m_context, [&] { p = AgentGetPoint(OTHER_AGENT); });
    EXPECT_TRUE(std::fabs(p.y - 1000.0f) < 1 || std::fabs(p.y - 1600.0f) < 1) << p.y;
}

// A connection that enters the map by its play key after the server has
// made a player of its own is shown that player with its record.
TEST_F(GcWorld, AConnectionEnteringByItsPlayKeyIsShownTheServersOwnPlayer) {
    m_auth = GcSrvStartAuth(0, "account player@example.test secret\n");
    ASSERT_TRUE(m_auth);
    GcSrvSetGameServer(m_auth, m_srv);
    ASSERT_EQ(GcSrvSetMaps(m_srv, "77 500\n"), 1u);
    GcSrvCharAddServerPlayer(m_srv, OTHER, OTHER_AGENT, L"Ode Vane", OTHER_LOOK, 2000, 1000);
    ASSERT_NO_FATAL_FAILURE(EnterByPlayKey());
    ASSERT_TRUE(Pump([] { return CharCliAgentGetControlled() != 0 && CharCliPlayerGetAgent(OTHER) == OTHER_AGENT && Viewed(OTHER_AGENT); }));
    In(m_context, [] {
        EXPECT_STREQ(CharCliPlayerGetName(OTHER), L"Ode Vane");
        const AgentPoint p = AgentGetPoint(OTHER_AGENT);
        EXPECT_EQ(p.x, 2000.0f);
        EXPECT_EQ(p.y, 1000.0f);
    });
}

// The character may travel to the places of the maps the server serves:
// their travel bits come as it enters, and no other's.
TEST_F(GcWorld, TheMapsServedAreThePlacesTheCharacterMayTravelTo) {
    m_auth = GcSrvStartAuth(0, "account player@example.test secret\n");
    ASSERT_TRUE(m_auth);
    GcSrvSetGameServer(m_auth, m_srv);
    ASSERT_EQ(GcSrvSetMaps(m_srv, "77 500\n210 501\n"), 2u);
    In(m_context, [] { (void)CharCliSetTravelBits(0, nullptr); });
    ASSERT_NO_FATAL_FAILURE(EnterByPlayKey());
    ASSERT_TRUE(Pump([] { return CharCliTravelBitSet(210); }));
    In(m_context, [] {
        EXPECT_TRUE(CharCliTravelBitSet(77));
        for (unsigned other : { 0u, 76u, 78u, 209u, 211u, 2047u })
            EXPECT_FALSE(CharCliTravelBitSet(other)) << other;
        unsigned words = 0;
        (void)CharCliGetTravelBitArray(&words);
        EXPECT_EQ(words, 210u / 32 + 1);
        (void)CharCliSetTravelBits(0, nullptr);
    });
}

// A character enters the map with its things: the bag, its stones and
// staff, and its gold; the server keeps them for the character while it
// runs, and another character starts with its own.
TEST_F(GcWorld, ACharacterEntersWithItsBagAndGold) {
    m_auth = GcSrvStartAuth(0, "account player@example.test secret\n");
    ASSERT_TRUE(m_auth);
    GcSrvSetGameServer(m_auth, m_srv);
    ASSERT_EQ(GcSrvSetMaps(m_srv, "77 500\n"), 1u);
    {
        // What the character had from an earlier entry, and another's.
        CCritSectLock lock(&m_srv->lock);
        m_srv->merchant.carried = true;
        m_srv->merchant.owner = L"Someone Else";
        m_srv->merchant.gold = 7;
    }
    ASSERT_NO_FATAL_FAILURE(EnterByPlayKey());
    ASSERT_TRUE(Pump([] { return ItemCliGetGold() == 500 && ItemCliGetBagItemCount(0) == 2; }));
    In(m_context, [] {
        uint32_t items[20] = {};
        ASSERT_EQ(ItemCliGetBagSlotItems(0, items, 20), 20u);
        EXPECT_EQ(items[0], GC_SRV_MERCHANT_ITEM + 0);
        EXPECT_EQ(items[1], GC_SRV_MERCHANT_ITEM + 1);
        EXPECT_EQ(ItemCliGetQuantity(GC_SRV_MERCHANT_ITEM + 0), 5u);
    });
    CCritSectLock lock(&m_srv->lock);
    EXPECT_EQ(m_srv->merchant.owner, L"Rin Vale");
    EXPECT_EQ(m_srv->merchant.items.size(), 2u);
    EXPECT_FALSE(m_srv->merchant.open);
}

// A character handed over to another map keeps its level and profession:
// the play key of the next server carries them, as the first one did.
TEST_F(GcWorld, AHandOverKeepsTheCharactersLevelAndProfession) {
    m_auth = GcSrvStartAuth(0, "account player@example.test secret\n");
    ASSERT_TRUE(m_auth);
    GcSrvSetGameServer(m_auth, m_srv);
    ASSERT_EQ(GcSrvSetMaps(m_srv, "77 500\n210 501\n"), 2u);
    ASSERT_NO_FATAL_FAILURE(EnterByPlayKey({ L"player@example.test", false, L"Rin Vale", 77, 3, 20 }));
    ASSERT_TRUE(Pump([] { return CharCliAgentGetControlled() != 0; }));
    ASSERT_EQ(GcSrvHandOver(m_srv, 210), 1u);
    CCritSectLock lock(&m_auth->lock);
    ASSERT_EQ(m_auth->keys.size(), 1u);
    const GcSrvKey & next = m_auth->keys.begin()->second;
    EXPECT_EQ(next.character, L"Rin Vale");
    EXPECT_EQ(next.missionId, 210u);
    EXPECT_EQ(next.level, 20u);
    EXPECT_EQ(next.profession, 3u);
}

} // namespace

namespace {

// A flood of player records: the server sends 50,000 at once, six times
// over (each batch within what the loopback server holds to send), while
// the game context takes nothing. The connection reads no further than its
// bound past what the context has taken, and once the context runs every
// record is handled, in order: the last name stands, the connection holds,
// and the views are built once a frame however many records changed them.
TEST_F(GcWorld, AFloodOfPlayerRecordsWaitsInTheSocketAndIsHandledWhole) {
    EnterWithTwo();
    constexpr unsigned BATCH = 50000, BATCHES = 6;
    unsigned sent = 0;
    unsigned longestMs = 0, longestDrawMs = 0;
    for (unsigned batch = 0; batch < BATCHES; ++batch) {
        for (unsigned i = 0; i < BATCH; ++i, ++sent) {
            CharMsgPlayer record = { CHAR_MSG_PLAYER, OTHER, OTHER_AGENT, i % 2 ? OTHER_LOOK : MY_LOOK, {} };
            swprintf(record.name, CHAR_PLAYER_NAME_CHARS, L"Flood %06u", sent);
            ASSERT_TRUE(GcSrvSend(m_srv, sizeof(record), &record));
        }
        // The socket thread reads on while the context is held.
        for (unsigned wait = 0; wait < 20; ++wait) {
            Sleep(10);
            unsigned queued = 0;
            In(m_context, [&] { queued = MsgConnSocketQueued(GcGetGameConn()); });
            ASSERT_LE(queued, MSG_SOCKET_QUEUED_MAX + SOCKET_RECV_BUFFER_BYTES);
        }
        wchar_t last[CHAR_PLAYER_NAME_CHARS];
        swprintf(last, CHAR_PLAYER_NAME_CHARS, L"Flood %06u", sent - 1);
        const std::wstring expected = last;
        ASSERT_TRUE(evtest::PumpRealTime(
            [&] (unsigned) {
                LARGE_INTEGER t0, t1, t2, f;
                QueryPerformanceFrequency(&f);
                QueryPerformanceCounter(&t0);
                Idle(F().ms);
                QueryPerformanceCounter(&t1);
                In(m_context, [] {
                    TArray<HGrModel> list;
                    unsigned first = 0, count = 0;
                    AvDraw(0, &list, &first, &count);
                });
                QueryPerformanceCounter(&t2);
                longestMs = std::max<unsigned>(longestMs, (unsigned)((t1.QuadPart - t0.QuadPart) * 1000 / f.QuadPart));
                longestDrawMs = std::max<unsigned>(longestDrawMs, (unsigned)((t2.QuadPart - t1.QuadPart) * 1000 / f.QuadPart));
            },
            [&] {
                bool done = false;
                In(m_context, [&] {
                    const wchar_t * name = CharCliPlayerGetName(OTHER);
                    done = name && expected == name;
                });
                return done;
            }));
    }
    In(m_context, [] {
        EXPECT_FALSE(MsgConnIsEnded(GcGetGameConn()));
        EXPECT_EQ(MsgConnSocketQueued(GcGetGameConn()), 0u);
        EXPECT_EQ(CharCliPlayerGetRecord(OTHER)->appearance, OTHER_LOOK);
    });
    printf("%u player records; the longest dispatch of the game context took %u ms, the longest draw %u ms\n", sent, longestMs, longestDrawMs);
}

} // namespace
