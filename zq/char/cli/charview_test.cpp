// A player's character appears in the agent view with its composite
// appearance built by the model library from model files in the archive
// (the model test writer's), as the scripted game server makes its agent
// and sends its record; a monster of a class with a model file appears too,
// and both go with their agents.
#include "base/rtl/array.h"
#include "base/rtl/str.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charlocal.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charworld.h"

#include "zq/agentview/av.h"
#include "zq/agentview/avcharview.h"
#include "zq/agentview/avmanager.h"
#include "zq/agentview/test/avmissiondouble.h"
#include "zq/agentview/test/avmodels.h"
#include "zq/comm/gameservertest.h"
#include "zq/composite/composite.h"
#include "zq/composite/data/cpsdata.h"
#include "zq/composite/test/cpsplayerdata.h"

#include "engine/agent/test/agmsgtest.h"
#include "engine/model/mdldata.h"
#include "engine/model/mdlmodel.h"
#include "engine/text/text.h"

#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

testing::Environment * const s_models = testing::AddGlobalTestEnvironment(new avtest::ModelEnvironment);

constexpr uint32_t PLAYER = 12, AGENT = 40, MONSTER = 41, MONSTER_CLASS = 7;
constexpr FileId SKELETON_FILE = 1000, MONSTER_FILE = 0x7100;

class CharWorldView : public gstest::GameServerTest {
protected:
    uint32_t ContextFlags () const override { return EVENT_CTX_INTERACTIVE; }
    void SetUp () override {
        avtest::MissionDoubleReset();
        GameServerTest::SetUp();
        AgentMsgLink();
        In([] {
            ASSERT_TRUE(cpstest::WritePlayerFiles());
            ASSERT_TRUE(CompositeDataLoad(cpstest::PLAYER_DATA_FILE));
            // The skeleton and the body parts of a profession 3, race 1
            // character, each a real model file.
            avtest::TestModel skeleton;
            skeleton.extraBones = 2;
            avtest::ModelFileStoreAt(SKELETON_FILE, skeleton);
            for (unsigned part : { cpstest::FACE0, cpstest::HAIR0, cpstest::BASE3, cpstest::BASE4, cpstest::BASE5, cpstest::BASE6 })
                avtest::ModelFileStoreAt(cpstest::Geometry(part), {});
            avtest::ModelFileStoreAt(MONSTER_FILE, {});
            AgentTestSetWorld();
            CharCliWorldRegister();
            AvInitialize();
        });
    }
    void TearDown () override {
        In([] {
            AgentUpdate(true);
            AvShutdown();
            CharCliReset();
            CompositeReset();
        });
        GameServerTest::TearDown();
        EXPECT_EQ(avtest::ModelLiveCount(), 0u);
    }
};

TEST_F(CharWorldView, APlayersCharacterAppearsWithItsCompositeOfModelFiles) {
    ServerWords(AgentTestCreateWords(AGENT, ZQ_AGENTDEF_CHAR, PLAYER, 1000, 1000));
    CharMsgPlayer record = { CHAR_MSG_PLAYER, PLAYER, AGENT, cpstest::Word(3, 1, 0), L"Rin Vale" };
    Server(record);
    const uint32_t monsterClass[] = { CHAR_MSG_MONSTER_CLASS, MONSTER_CLASS, MONSTER_FILE, 0 };
    Server(monsterClass);
    ServerWords(AgentTestCreateWords(MONSTER, ZQ_AGENTDEF_CHAR, CHAR_CLASS_MONSTER_BASE + MONSTER_CLASS, 1200, 1000));
    In([] {
        AgentAdvanceTime(0);
        // The frame's draw assembles the queued composites.
        TArray<HGrModel> list;
        unsigned first = 0, count = 0;
        AvDraw(0, &list, &first, &count);
        IAgentView::CCharData * view = CharViewFind(AGENT);
        ASSERT_TRUE(view);
        ASSERT_TRUE(view->GetModel());
        // The composite's model is the skeleton file's, its geometry the
        // six parts' grids combined (one geoset of one material); the
        // monster's model is its file's one grid.
        IAgentView::CCharData * monster = CharViewFind(MONSTER);
        ASSERT_TRUE(monster);
        ASSERT_TRUE(monster->GetModel());
        const ModelGeom * grid = avtest::ModelRecordOf(monster->GetModel())->m_geom;
        ASSERT_EQ(grid->GeosetCount(), 1u);
        const ModelGeom * geom = avtest::ModelRecordOf(view->GetModel())->m_geom;
        ASSERT_EQ(geom->GeosetCount(), 1u);
        EXPECT_EQ(IMdlGeosetView(geom, 0).vertexCount, 6 * IMdlGeosetView(grid, 0).vertexCount);
        EXPECT_TRUE(view->GetComposite());
        EXPECT_EQ(CharCliAgentGetPlayer(AGENT), PLAYER);
    });
    ServerWords(AgentTestRemoveWords(AGENT));
    ServerWords(AgentTestRemoveWords(MONSTER));
    In([] {
        AgentAdvanceTime(0);
        EXPECT_FALSE(CharViewFind(AGENT));
        EXPECT_FALSE(CharViewFind(MONSTER));
    });
}

// A player who leaves takes its name off its agent, which may stay a while.
TEST_F(CharWorldView, ALeavingPlayersNameLeavesItsAgent) {
    ServerWords(AgentTestCreateWords(AGENT, ZQ_AGENTDEF_CHAR, PLAYER, 1000, 1000));
    CharMsgPlayer record = { CHAR_MSG_PLAYER, PLAYER, AGENT, cpstest::Word(3, 1, 0), L"Rin Vale" };
    Server(record);
    In([] {
        ASSERT_NE(CharCliAgentGetName(AGENT), nullptr);
        EXPECT_STREQ(CharCliPlayerGetName(PLAYER), L"Rin Vale");
    });
    const uint32_t gone[] = { CHAR_MSG_PLAYER_GONE, PLAYER };
    Server(gone);
    In([] {
        EXPECT_TRUE(AgentIsValid(AGENT));
        EXPECT_EQ(CharCliAgentGetName(AGENT), nullptr);
        EXPECT_EQ(CharCliPlayerGetName(PLAYER), nullptr);
    });
}

// A sink that counts the views built again, standing in for the agent
// view's own once its view exists.
unsigned s_refreshes, s_renames;
const CharViewSink s_countingSink = {
    [] (uint32_t, uint32_t) {},
    [] (uint32_t, uint32_t, uint32_t) {},
    [] (uint32_t) {},
    [] (uint32_t, unsigned, uint16_t) {},
    [] (uint32_t) { ++s_refreshes; },
    [] (uint32_t) {},
    [] (uint32_t) { return true; },
    [] (uint32_t) { ++s_renames; },
    nullptr,
};

// Records that change nothing change nothing; many records for one agent
// between two frames build its view once, with the last name and look.
TEST_F(CharWorldView, RecordsThatChangeNothingDoNothingAndOthersMeetOnceAFrame) {
    ServerWords(AgentTestCreateWords(AGENT, ZQ_AGENTDEF_CHAR, PLAYER, 1000, 1000));
    CharMsgPlayer record = { CHAR_MSG_PLAYER, PLAYER, AGENT, cpstest::Word(3, 1, 0), L"Rin Vale" };
    Server(record);
    std::wstring name;
    const CharViewSink * view = nullptr;
    In([&] {
        CharCliViewFlush();
        view = CharWorldSink();
        CharCliSetViewSink(&s_countingSink);
        name = CharCliAgentGetName(AGENT);
    });
    s_refreshes = s_renames = 0;
    for (unsigned i = 0; i < 100; ++i)
        Server(record);
    In([&] {
        CharCliViewFlush();
        EXPECT_EQ(s_refreshes, 0u);
        EXPECT_EQ(CharCliAgentGetName(AGENT), name);
    });
    // A new name alone renames the agent, its view hearing it once (its
    // name tag), and leaves its look.
    EXPECT_EQ(s_renames, 0u);
    StrCopy(record.name, L"Rin Dale", CHAR_PLAYER_NAME_CHARS);
    Server(record);
    In([&] {
        CharCliViewFlush();
        EXPECT_EQ(s_renames, 1u);
        EXPECT_EQ(s_refreshes, 0u);
        EXPECT_STREQ(CharCliPlayerGetName(PLAYER), L"Rin Dale");
        EXPECT_NE(CharCliAgentGetName(AGENT), name);
    });
    for (unsigned i = 0; i < 50; ++i) {
        record.appearance = cpstest::Word(3, 1, i % 2);
        StrCopy(record.name, i % 2 ? L"Rin Vale" : L"Rin Dale", CHAR_PLAYER_NAME_CHARS);
        Server(record);
    }
    In([&] {
        CharCliViewFlush();
        EXPECT_EQ(s_refreshes, 1u);
        EXPECT_STREQ(CharCliPlayerGetName(PLAYER), L"Rin Vale");
        EXPECT_EQ(CharCliAgentGetName(AGENT), name);
        EXPECT_EQ(CharCliPlayerGetRecord(PLAYER)->appearance, cpstest::Word(3, 1, 1));
        CharCliViewFlush();
        EXPECT_EQ(s_refreshes, 1u);
        CharCliSetViewSink(view);
    });
    ServerWords(AgentTestRemoveWords(AGENT));
}

} // namespace

namespace {

// Every server message this program takes, its fields drawn at random and
// its bytes damaged, with characters in the map: refused or handled, never
// a failed check.
TEST_F(CharWorldView, RandomServerMessagesNeverReachACheck) {
    ServerWords(AgentTestCreateWords(AGENT, ZQ_AGENTDEF_CHAR, PLAYER, 1000, 1000));
    ServerWords(AgentTestCreateWords(MONSTER, ZQ_AGENTDEF_CHAR, CHAR_CLASS_MONSTER_BASE + MONSTER_CLASS, 1200, 1000));
    ServerMutations(71, TestMutationCount(2000));
    ServerWords(AgentTestRemoveWords(AGENT));
    ServerWords(AgentTestRemoveWords(MONSTER));
}

// The character records from a small generator: player records, their
// goings, monster classes and hand items, with ids on and past the tables'
// bounds, agents of a player, of a monster, of another player and of none,
// and names of any characters (markup, coded words, controls, none), while
// the pointer goes over the characters (their name tags are made from the
// names). No record reaches a check, the players stay within their table,
// and every name an agent shows is whole coded text.
TEST_F(CharWorldView, GeneratedCharacterRecordsNeverReachACheckAndStayInBounds) {
    ServerWords(AgentTestCreateWords(AGENT, ZQ_AGENTDEF_CHAR, PLAYER, 1000, 1000));
    ServerWords(AgentTestCreateWords(MONSTER, ZQ_AGENTDEF_CHAR, CHAR_CLASS_MONSTER_BASE + MONSTER_CLASS, 1200, 1000));
    CTestMutator m(29);
    const uint32_t players[] = { 0, 1, PLAYER, PLAYER + 1, CHAR_PLAYERS_MAX - 1, CHAR_PLAYERS_MAX, CHAR_PLAYERS_MAX + 1, 0xFFFFFFFF };
    const uint32_t agents[] = { 0, AGENT, MONSTER, 99, 0xFFFFFFFF };
    const wchar_t pieces[] = { L'a', L' ', L'<', L'>', L'=', L'#', L'%', 0x100, 0x7FFF, 0x8000, 0x8100, 0xFFFF, 0xD800, 1, 10 };
    const auto pick = [&m] (const auto & table) { return table[m.Below((uint32_t)std::size(table))]; };
    const unsigned inputs = TestMutationCount(3000);
    unsigned ended = 0, named = 0;
    ErrSetAssertReportProc(AssertCatchReport);
    for (unsigned i = 0; i < inputs; ++i) {
        const uint32_t kind = m.Below(5);
        try {
            if (kind <= 1) {
                CharMsgPlayer record = { CHAR_MSG_PLAYER, m.Below(4) ? pick(players) : m.Below(600), pick(agents), m.Next(), {} };
                // Up to the longest the field holds (the wire's longer
                // ones are the random messages' above).
                const unsigned length = m.Below(CHAR_PLAYER_NAME_CHARS);
                for (unsigned k = 0; k < length; ++k)
                    record.name[k] = m.Below(3) ? (wchar_t)(L'A' + m.Below(26)) : pick(pieces);
                Server(record);
            } else if (kind == 2) {
                ServerWords({ CHAR_MSG_PLAYER_GONE, m.Below(3) ? pick(players) : m.Next() });
            } else if (kind == 3) {
                ServerWords({ CHAR_MSG_MONSTER_CLASS, m.Below(2) ? MONSTER_CLASS : m.Below(5000), m.Below(2) ? MONSTER_FILE : m.Next(), m.Below(2) ? 0 : m.Next() });
            } else {
                ServerWords({ CHAR_MSG_HAND_ITEM, pick(agents), m.Below(4), m.Below(2) ? m.Below(70000) : 0 });
            }
            In([&] {
                AvSetHoverAgent(m.Below(2) ? AGENT : MONSTER);
                CharCliViewFlush();
                AgentAdvanceTime(0);
                for (uint32_t agent : { AGENT, MONSTER }) {
                    const wchar_t * name = CharCliAgentGetName(agent);
                    ASSERT_TRUE(!name || TextValidateCoded(name)) << "record " << i;
                }
                AvSetHoverAgent(0);
            });
        } catch (const AssertCaught & a) {
            ErrSetAssertReportProc(nullptr);
            FAIL() << "record " << i << " of kind " << kind << " reached the check \"" << a.expr << "\"";
        }
        if (HasFatalFailure())
            break;
        if (MsgConnIsEnded(m_client))
            ++ended;
        In([&] { named += CharCliAgentGetName(AGENT) ? 1 : 0; });
    }
    ErrSetAssertReportProc(nullptr);
    printf("%u of %u records ended the connection; the player's agent named after %u\n", ended, inputs, named);
    EXPECT_GT(named, 0u) << "the generator names the player's agent now and then";
    In([&] {
        unsigned known = 0;
        for (uint32_t player = 1; player < 700; ++player)
            known += CharCliPlayerGetRecord(player) ? 1 : 0;
        EXPECT_LE(known, CHAR_PLAYERS_MAX);
        EXPECT_EQ(CharCliPlayerGetRecord(0), nullptr);
    });
    ServerWords(AgentTestRemoveWords(AGENT));
    ServerWords(AgentTestRemoveWords(MONSTER));
}

} // namespace
