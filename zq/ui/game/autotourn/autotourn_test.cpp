// The tournament window's reading of the mission client's records, its
// party list plan and texts, and the window against the loopback game
// server: instance memory, five-second polls, pages and the party list.
#include "zq/ui/game/autotourn/atn.h"

#include "base/rtl/time.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "engine/text/text.h"
#include "engine/text/textshowtest.h"
#include "zq/mission/cli/mcwire.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/net/cli/gc.h"
#include "zq/netsrv/gcsrv.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gm.h"
#include "zq/ui/uitest.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

using texttest::Show;

namespace {

testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new uitest::ChannelEnvironment);

// The fields the window reads from the record's fields as received.
TEST(AtnModel, TheTournamentFieldTableIsPinned) {
    struct Pin {
        const char * name;
        unsigned field;
    };
    const Pin pins[ATN_TOURN_FIELDS] = {
        { "end", 6 },
        { "next", 7 },
        { "instanceCount", 9 },
        { "kindParam1", 14 },
        { "kindParam2", 15 },
        { "requirement", 16 },
        { "ticketCount", 17 },
        { "ticketType", 18 },
    };
    Tournament t;
    for (unsigned i = 0; i < 23; ++i)
        t.fields[i] = 1000 + i + 1;
    t.startTime = 50;
    t.startDelay = 7;
    t.tournamentState = 4;
    t.displayNumber1 = 5;
    t.displayNumber2 = 2;
    t.roundFormat = 1;
    const AtnTourn a = AtnTournRead(t);
    for (unsigned i = 0; i < ATN_TOURN_FIELDS; ++i) {
        EXPECT_STREQ(g_atnTournFields[i].name, pins[i].name);
        EXPECT_EQ(g_atnTournFields[i].field, pins[i].field);
    }
    EXPECT_EQ(a.instanceCount, 1009u);
    EXPECT_EQ(a.ticketType, 1018u);
    EXPECT_EQ(a.end, 50u + 1006);
    EXPECT_EQ(a.start, 57u);
    EXPECT_EQ(a.period, 4u);
    EXPECT_EQ(a.roundTotal, 5u);
    EXPECT_EQ(a.currentRound, 2u);
}

TEST(AtnModel, StateRuleMonthsAndOrder) {
    struct StateCase {
        uint32_t period, current, total, state;
    };
    const StateCase states[] = { { 1, 3, 5, 0 }, { 2, 0, 5, 1 }, { 2, 5, 5, 3 }, { 4, 6, 5, 3 }, { 3, 2, 5, 2 } };
    for (const StateCase & c : states) {
        AtnTourn t = {};
        t.period = c.period;
        t.currentRound = c.current;
        t.roundTotal = c.total;
        EXPECT_EQ(AtnTournState(t), c.state) << c.period << " " << c.current;
    }
    const AtnMonthTexts march = AtnTournMonthTexts(3);
    EXPECT_EQ(march.a, 10660u);
    EXPECT_EQ(march.c, 10666u);
    EXPECT_EQ(march.s, 41564u);
    EXPECT_EQ(march.r, 39732u);
    EXPECT_EQ(march.p, 10690u);
    EXPECT_EQ(AtnTournMonthTexts(13).a, 10666u);
    EXPECT_EQ(AtnTournMonthTexts(0).p, 10666u);
    // By start, then by id.
    AtnTourn a = {}, b = {};
    a.start = b.start = 100;
    a.tournamentId = 5;
    b.tournamentId = 3;
    EXPECT_TRUE(AtnTournAfter(a, b));
    EXPECT_FALSE(AtnTournAfter(b, a));
    b.start = 200;
    EXPECT_FALSE(AtnTournAfter(a, b));
}

// A kind, period or ticket type that the tables lack is the server's: an
// empty line or the empty ticket name, never an assertion.
TEST(AtnModel, ServerValuesWithoutTextGiveEmptyLines) {
    AtnTourn t = {};
    TArray<wchar_t> text;
    t.type = 2;
    AtnTournFormatKind(t, &text);
    EXPECT_EQ(text.Count(), 0u);
    t.period = 6;
    AtnTournFormatSchedule(t, &text);
    EXPECT_EQ(text.Count(), 0u);
    t.type = 1;
    t.kindParam1 = 4;
    t.kindParam2 = 8;
    AtnTournFormatKind(t, &text);
    EXPECT_EQ(Show(text.Ptr()), L"61748(4|8)");
    t.period = 5;
    AtnTournFormatSchedule(t, &text);
    EXPECT_EQ(Show(text.Ptr()), L"62465(59879)");
    t.ticketType = 40;
    t.ticketCount = 2;
    AtnTournFormatTicket(t, &text);
    EXPECT_EQ(Show(text.Ptr()), L"69946(2|100298)");
}

AtnParty Party (int32_t opponent, uint32_t out = 1, uint32_t status = 1) {
    AtnParty p = {};
    p.name = L"P";
    p.tag = L"";
    p.opponent = opponent;
    p.out = out;
    p.status = status;
    return p;
}

std::vector<std::vector<uint32_t>> Plan (const std::vector<AtnParty> & parties, uint32_t state, uint32_t view) {
    TArray<AtnPartyRow> rows;
    AtnPartyListPlan(parties.data(), (unsigned)parties.size(), state, view, &rows);
    std::vector<std::vector<uint32_t>> out;
    for (const AtnPartyRow & r : rows)
        out.push_back({ r.category, r.kind, r.party });
    return out;
}

// Mutual opponents pair (kinds 0/1, then 2/3); a one-sided opponent, an
// index one past the list and two parties of status 5 stand alone after
// the pairs; category 1 leaves out parties that are not out.
TEST(AtnModel, PartiesPairOnlyWithAnOpponentThatFacesThem) {
    using R = std::vector<std::vector<uint32_t>>;
    const std::vector<AtnParty> parties = { Party(1), Party(0), Party(3), Party(2), Party(0), Party(6) };
    EXPECT_EQ(Plan(parties, 1, 0), (R{ { 1, 0, 0 }, { 1, 1, 1 }, { 1, 2, 2 }, { 1, 3, 3 }, { 1, 4, 4 }, { 1, 4, 5 } }));
    // Plain view, and state 0 (one category without a header).
    EXPECT_EQ(Plan({ Party(1), Party(0) }, 1, 1), (R{ { 1, 4, 0 }, { 1, 4, 1 } }));
    EXPECT_EQ(Plan({ Party(1), Party(0) }, 0, 0), (R{ { 0, 4, 0 }, { 0, 4, 1 } }));
    // State 2: category 1 paired (a party out brings its opponent), then
    // category 2 plain.
    EXPECT_EQ(Plan({ Party(1, 1), Party(0, 0) }, 2, 0), (R{ { 1, 0, 0 }, { 1, 1, 1 }, { 2, 4, 0 }, { 2, 4, 1 } }));
    EXPECT_EQ(Plan({ Party(-1, 1), Party(-1, 0) }, 1, 0), (R{ { 1, 4, 0 } }));
    // State 3: category 2 only, paired.
    EXPECT_EQ(Plan({ Party(1), Party(0) }, 3, 0), (R{ { 2, 0, 0 }, { 2, 1, 1 } }));
    // Both of status 5 are not paired.
    EXPECT_EQ(Plan({ Party(1, 1, 5), Party(0, 1, 5) }, 3, 0), (R{ { 2, 4, 0 }, { 2, 4, 1 } }));
    EXPECT_TRUE(Plan({}, 1, 0).empty());
}

TEST(AtnModel, PartyRowTexts) {
    AtnParty p = Party(-1);
    p.name = L"Red";
    p.tag = L"RD";
    p.a[0] = 3;
    p.a[1] = 1;
    p.a[2] = 2;
    p.a[3] = 4;
    p.a[4] = 5;
    p.a[5] = 9;
    p.b[4] = 42;
    p.position = 2;
    p.status = 13;
    AtnPartyTexts t;
    AtnPartyFormat(p, 2, 3, &t);
    EXPECT_EQ(Show(t.name.Ptr()), L"64873(2654(Red|RD))");
    EXPECT_EQ(Show(t.record.Ptr()), L"59857(7|1|2)");
    EXPECT_EQ(Show(t.score.Ptr()), L"59855(9|005)");
    EXPECT_EQ(Show(t.position.Ptr()), L"4(2)");
    EXPECT_EQ(t.status, 63247u);
    EXPECT_EQ(t.color, 0xfff0f0f0u);
    AtnPartyFormat(p, 1, 2, &t);
    EXPECT_EQ(Show(t.score.Ptr()), L"59855(0|042)"); // category 1 shows the second set
    AtnPartyFormat(p, 2, 2, &t);
    EXPECT_EQ(t.color, 0xffa0a0a0u);
    p.seed = 7;
    p.tag = L"";
    p.position = 0;
    AtnPartyFormat(p, 0, 0, &t);
    EXPECT_EQ(Show(t.name.Ptr()), L"61757(8(Red)|7)");
    EXPECT_FALSE(t.numbers);
    for (uint32_t status : { 0u, 11u, 14u })
        EXPECT_EQ(AtnPartyStatusText(status), 100298u) << status;
}

constexpr int32_t WINDOW = 0x7d43;

class AutoTourn : public uitest::RootInterface {
protected:
    AutoTourn() { m_noFrameLimit = true; }
    void SetUp () override {
        uitest::RootInterface::SetUp();
        In([] {
            GcStartup();
            if (!GmContextExists())
                GmContextCreate();
        });
        m_srv = GcSrvStart(0, GC_SRV_ANSWER, 0);
        ASSERT_TRUE(m_srv);
        ExeAddr addr;
        ASSERT_TRUE(ExeAddrParse(&addr, L"127.0.0.1", GcSrvPort(m_srv)));
        In([&] { GcConnectGameServer(1, 77, &addr, 0, 0, 0); });
        ASSERT_TRUE(Pump([this] { return GcSrvRequests(m_srv) > 0 && GcGetGameConn() != nullptr; }));
    }
    void TearDown () override {
        In([] {
            if (const FrameId w = FrameGetChild(UiGetRootFrame(), WINDOW))
                FrameDestroy(w);
            MissionTournamentReset(MissionCliContext());
            GmContextDestroy();
            GcShutdown();
        });
        if (m_srv)
            GcSrvStop(m_srv);
        uitest::RootInterface::TearDown();
    }
    template <class T>
    bool Pump (T done) {
        const auto holds = [&] {
            bool ok = false;
            In([&] { ok = done(); });
            return ok;
        };
        return evtest::PumpRealTime([&] (unsigned ms) { Pass(ms); }, holds);
    }
    // A tournament with the period, the instance count and a start.
    void AddTournament (uint32_t id, uint32_t period, uint32_t instances, uint32_t start = 0) {
        McMsgTournament m = {};
        m.code = MS_MSG_TOURN_ADD;
        m.fields[0] = id;
        m.fields[1] = 1;
        m.fields[2] = 1000 + id;
        m.fields[3] = 100298;
        m.fields[7] = start;
        m.fields[8] = instances;
        m.fields[10] = 3;
        m.fields[22] = period;
        ASSERT_TRUE(GcSrvSend(m_srv, sizeof(m), &m));
        ASSERT_TRUE(Pump([&] { return MissionCliGetTournament(id) && AtnTournRead(*MissionCliGetTournament(id)).instanceCount == instances; }));
    }
    void AddEntry (uint32_t id, uint32_t instance) {
        McMsgEntry e = {};
        e.code = MS_MSG_ENTRY_ADD;
        e.key = id;
        e.value = instance;
        e.status = 1;
        ASSERT_TRUE(GcSrvSend(m_srv, sizeof(e), &e));
        ASSERT_TRUE(Pump([&] { return MissionCliGetEntryValue(id) == instance; }));
    }
    // Parties of one instance, each facing the given index (-1 none).
    void AddParties (uint32_t id, uint32_t instance, const std::vector<int32_t> & opponents) {
        for (unsigned i = 0; i < opponents.size(); ++i) {
            McMsgMatch m = {};
            m.code = MS_MSG_MATCH_ADD;
            m.field1 = i;
            std::wcscpy(m.name, (L"Party" + std::to_wstring(i)).c_str());
            m.field4 = opponents[i] < 0 ? 0xffff : (uint32_t)opponents[i];
            m.fields[13] = 1;
            m.fields[15] = 1;
            ASSERT_TRUE(GcSrvSend(m_srv, sizeof(m), &m));
        }
        const McMsgValue3 attach = { MS_MSG_MATCH_ATTACH, id, instance, 1 };
        ASSERT_TRUE(GcSrvSend(m_srv, sizeof(attach), &attach));
        ASSERT_TRUE(Pump([&] { return MissionCliGetMatchCount(id, instance) == opponents.size(); }));
    }
    FrameId Open () {
        FrameId w = 0;
        In([&] {
            w = FrameCreate(UiGetRootFrame(), 0, WINDOW, AutoTournProc, nullptr, nullptr);
            FrameSetRect(w, { 0, 0 }, { 640, 480 });
            IFrameLayoutPass();
        });
        return w;
    }
    static FrameId Window () { return FrameGetChild(UiGetRootFrame(), WINDOW); }
    static FrameId Parties () { return FrameGetChild(Window(), ATN_CHILD_PARTIES); }
    static FrameId ListControl () { return FrameGetChild(FrameGetChild(Window(), ATN_CHILD_LIST_PAGE), ATN_LIST_PAGE_CHILD_LIST); }
    static FrameId TournList () { return CtlViewGetPage(FrameGetChild(ListControl(), ATN_LIST_CHILD_VIEW)); }
    // The round polls the server received.
    std::vector<std::vector<uint32_t>> Polls () {
        In([] {
            if (MsgConn * conn = GcGetGameConn())
                MsgConnFlush(conn);
        });
        Sleep(30);
        Pass(5);
        std::vector<std::vector<uint32_t>> out;
        for (unsigned i = 0; i < GcSrvMessages(m_srv); ++i) {
            std::vector<uint32_t> r(64);
            const unsigned bytes = GcSrvGetMessage(m_srv, i, r.data(), (unsigned)(r.size() * 4));
            r.resize((bytes + 3) / 4);
            if (!r.empty() && r[0] == MC_MSG_POLL_ROUND)
                out.push_back(r);
        }
        return out;
    }
    GcSrv * m_srv = nullptr;
};

// The window titles itself, answers the shown query and starts on the
// list; opening a tournament picks the player's instance, else 1, and
// remembers the last one until the interface context changes.
TEST_F(AutoTourn, InstancesAreRememberedUntilTheContextChanges) {
    AddTournament(5, 2, 3);
    AddTournament(6, 2, 2);
    AddEntry(6, 2);
    const FrameId w = Open();
    In([&] {
        uint32_t shown = 0;
        FrameBroadcast(UI_MSG_AUTOTOURN_SHOWN_QUERY, nullptr, &shown);
        EXPECT_EQ(shown, 1u);
        EXPECT_EQ(AutoTournGetMode(w), ATN_MODE_LIST);
        EXPECT_EQ(AutoTournChooseInstance(5, 0), 1u);
        EXPECT_EQ(AutoTournChooseInstance(6, 0), 2u);
        EXPECT_EQ(AutoTournChooseInstance(5, 3), 3u);
        EXPECT_EQ(AutoTournChooseInstance(5, 0), 3u); // the last one looked at
        AutoTournContextUpdate();
        EXPECT_EQ(AutoTournContextGetInstance(5), 0u);
        EXPECT_EQ(AutoTournChooseInstance(5, 0), 1u);
        AutoTournContextSetInstance(5, 9); // past the count
        EXPECT_EQ(AutoTournChooseInstance(5, 0), 1u);
        EXPECT_EQ(AutoTournChooseInstance(77, 0), 0u); // no such tournament
    });
}

// A tournament key the mission client lacks shows the list page.
TEST_F(AutoTourn, AnUnknownTournamentShowsTheList) {
    const FrameId w = Open();
    In([&] {
        FrameSendMessage(w, ATN_MSG_OPEN, reinterpret_cast<void *>((uintptr_t)42), nullptr);
        EXPECT_EQ(AutoTournGetMode(w), ATN_MODE_LIST);
    });
}

// In the parties page the window polls the shown instance every five
// seconds, a second ask within two seconds is dropped, and the list page
// sends nothing.
TEST_F(AutoTourn, PartiesArePolledEveryFiveSeconds) {
    AddTournament(5, 2, 2);
    AddParties(5, 1, { -1 });
    const FrameId w = Open();
    const size_t before = Polls().size();
    // The round arrived just now: two seconds later a poll goes out.
    In([&] {
        TimeAdvance(2500);
        FrameSendMessage(w, ATN_MSG_OPEN, reinterpret_cast<void *>((uintptr_t)5), nullptr);
        EXPECT_EQ(AutoTournGetMode(w), ATN_MODE_PARTIES);
    });
    std::vector<std::vector<uint32_t>> polls = Polls();
    ASSERT_EQ(polls.size(), before + 1);
    EXPECT_EQ(polls.back()[1], 5u);
    EXPECT_EQ(polls.back()[2], 1u);
    In([] { FrameNotifyParent(Parties(), ATN_PARTIES_NOTIFY_INSTANCE, 1, nullptr); });
    EXPECT_EQ(Polls().size(), before + 1);
    for (unsigned tick = 0; tick < 2; ++tick)
        In([] {
            TimeAdvance(5000);
            IFrameTimersUpdate(5.01f);
        });
    EXPECT_EQ(Polls().size(), before + 3);
    // Back on the list page the timer runs but sends nothing.
    In([&] {
        FrameNotifyParent(Parties(), ATN_PARTIES_NOTIFY_BACK, 0, nullptr);
        EXPECT_EQ(AutoTournGetMode(w), ATN_MODE_LIST);
        TimeAdvance(5000);
        IFrameTimersUpdate(5.01f);
    });
    EXPECT_EQ(Polls().size(), before + 3);
}

// The party list in the paired view: the pairs under one category, a
// party facing an index past the list alone after them.
TEST_F(AutoTourn, ThePartyListPairsOpponents) {
    AddTournament(5, 2, 1);
    AddParties(5, 1, { 1, 0, 9 });
    const FrameId w = Open();
    In([&] {
        PrefSetValue(PREF_VALUE_TOURN_PARTY_VIEW, 0);
        FrameSendMessage(w, ATN_MSG_OPEN, reinterpret_cast<void *>((uintptr_t)5), nullptr);
        const FrameId list = CtlViewGetPage(FrameGetChild(FrameGetChild(Parties(), ATN_PARTIES_CHILD_LIST), ATN_PARTY_LIST_CHILD_VIEW));
        // State 1 (no round yet): category 1 only.
        const FrameId category = CtlFrameListGetItemFrameId(list, 1);
        ASSERT_TRUE(category);
        EXPECT_FALSE(CtlFrameListGetItemFrameId(list, 2));
        const FrameId rows = FrameGetChild(category, ATN_CATEGORY_CHILD_ROWS);
        // Rows: the pair (kinds 0 and 1) and the single after it.
        std::vector<FrameId> items;
        for (FrameId c = FrameGetRelative(rows, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(rows, FRAME_REL_NEXT_CHILD, c))
            items.push_back(c);
        ASSERT_EQ(items.size(), 3u);
        TArray<wchar_t> name;
        CtlTextGetCodedText(FrameGetChild(items[2], ATN_PARTY_CHILD_NAME), &name);
        EXPECT_EQ(Show(name.Ptr()), L"64873(8(Party2))");
        // Collapsing the category keeps the flag.
        FrameNotifyParent(FrameGetChild(category, ATN_CATEGORY_CHILD_HEADER), UI_CTL_GROUP_HEADER_NOTIFY_TOGGLED, 0, nullptr);
        EXPECT_EQ(PrefGetFlag(PREF_FLAG_TOURN_CATEGORY1_COLLAPSED), 1u);
        FrameNotifyParent(FrameGetChild(category, ATN_CATEGORY_CHILD_HEADER), UI_CTL_GROUP_HEADER_NOTIFY_TOGGLED, 1, nullptr);
        EXPECT_EQ(PrefGetFlag(PREF_FLAG_TOURN_CATEGORY1_COLLAPSED), 0u);
        // The instance choice lists one instance.
        EXPECT_EQ(CtlDropListGetCount(FrameGetChild(Parties(), ATN_PARTIES_CHILD_INSTANCES)), 1u);
    });
}

// A server that sends only a tournament of id 0 opens an empty list; the
// first real tournament then gets its row selected and its detail shown.
TEST_F(AutoTourn, ATournamentOfIdZeroAloneLeavesTheListEmpty) {
    AddTournament(0, 2, 1);
    Open();
    In([&] { EXPECT_EQ(CtlFrameListGetItemFrameId(TournList(), 0), 0u); });
    AddTournament(7, 2, 1, 500);
    In([&] {
        FrameSendMessage(ListControl(), ATN_LIST_MSG_REBUILD, nullptr, nullptr);
        const FrameId row = CtlFrameListGetItemFrameId(TournList(), 7);
        ASSERT_TRUE(row);
        int32_t selected = 0;
        EXPECT_TRUE(CtlFrameListGetSelection(TournList(), &selected));
        EXPECT_EQ(selected, 7);
        TArray<wchar_t> title;
        CtlTextGetCodedText(FrameGetChild(FrameGetChild(ListControl(), ATN_LIST_CHILD_DETAIL), ATN_DETAIL_CHILD_TITLE), &title);
        EXPECT_NE(title.Count(), 0u);
    });
}

// A row: the highlight is child 0, the title child 1 in the one-line
// style with the selected colour; the detail's lines keep two units above
// and below.
TEST_F(AutoTourn, RowChildrenAndDetailMargins) {
    AddTournament(4, 2, 1);
    Open();
    In([&] {
        const FrameId row = CtlFrameListGetItemFrameId(TournList(), 4);
        ASSERT_TRUE(row);
        ASSERT_TRUE(FrameGetChild(row, 0));
        const FrameId title = FrameGetChild(row, 1);
        ASSERT_TRUE(title);
        TArray<wchar_t> text;
        CtlTextGetCodedText(title, &text);
        EXPECT_EQ(Show(text.Ptr()).substr(0, 6), L"61756(");
        EXPECT_EQ(IFrameLookup(title)->style & 0x20000u, 0x20000u);
        uint32_t color = 0;
        FrameSendMessage(title, CTLTEXT_MSG_GET_COLOR, nullptr, &color);
        EXPECT_EQ(color, 0xffffeab8u);
        const FrameId detail = FrameGetChild(ListControl(), ATN_LIST_CHILD_DETAIL);
        for (int32_t id = 0; id < 6; ++id) {
            MathRect m = {};
            FrameGetMargins(FrameGetChild(detail, id), &m);
            EXPECT_EQ(m.x0, 0.0f) << id;
            EXPECT_EQ(m.y0, 2.0f) << id;
            EXPECT_EQ(m.x1, 0.0f) << id;
            EXPECT_EQ(m.y1, 2.0f) << id;
        }
    });
}

// Opened from the list, the parties page shows its back button left of
// the close button along the bottom.
TEST_F(AutoTourn, TheBackButtonStandsBesideClose) {
    AddTournament(5, 2, 2);
    Open();
    In([&] {
        FrameNotifyParent(FrameGetChild(Window(), ATN_CHILD_LIST_PAGE), ATN_PAGE_NOTIFY_OPEN, 5, nullptr);
        ASSERT_EQ(AutoTournGetMode(Window()), ATN_MODE_PARTIES);
        IFrameLayoutPass();
        MathVec2 backPos, backSize, closePos, closeSize;
        FrameGetRects(FrameGetChild(Parties(), ATN_PARTIES_CHILD_BACK), &backPos, &backSize, nullptr, nullptr);
        FrameGetRects(FrameGetChild(Parties(), ATN_PARTIES_CHILD_CLOSE), &closePos, &closeSize, nullptr, nullptr);
        EXPECT_TRUE(FrameIsShown(FrameGetChild(Parties(), ATN_PARTIES_CHILD_BACK)));
        EXPECT_GT(backSize.x, 0.0f);
        EXPECT_EQ(backPos.x + backSize.x, closePos.x);
        EXPECT_EQ(backPos.y, closePos.y);
    });
}

} // namespace
