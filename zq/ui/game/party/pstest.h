// For the party search window's tests: the interface with the loopback
// game server, which sends the party client's messages as the server
// would and records the party requests the client sends.
#pragma once

#include "zq/ui/game/party/pslocal.h"
#include "zq/ui/uitest.h"

#include "base/rtl/array.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/guild/cli/guildwire.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/mission/cli/teamscore.h"
#include "zq/net/cli/gc.h"
#include "zq/netsrv/gcsrv.h"
#include "zq/party/cli/partywire.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gm.h"

#include <windows.h>

#include <string>
#include <vector>

namespace pstest {

// Drives the party search window through a real connection to a game server on this machine. A
// test sends server messages with Send and the helpers built on it, opens the window, reads its
// frames back, and checks with Requests what the client sent. SetUp must have connected before any
// of that, and Send returns once the client has read the message, so a test can check the result
// straight away. The static frame helpers find the window by its child id under the root, so they
// need an open window.
constexpr int32_t WINDOW = 0x7d51;
constexpr uint32_t OWN_PARTY = 5;
constexpr uint32_t REGION = 3;

// SetUp installs Territory as the window's source, so a test changes territory by writing this
// variable.
inline int s_territory = 0;
inline int Territory () {
    return s_territory;
}

inline std::wstring TextOf (FrameId text) {
    TArray<wchar_t> coded;
    CtlTextGetCodedText(text, &coded);
    // An empty array may have no buffer, so the literal stands in for it.
    return coded.Count() ? coded.Ptr() : L"";
}
inline std::wstring Coded (const wchar_t * text) {
    return text ? text : L"";
}

// A posted party as the server sends it.
struct Party {
    // The defaults describe a party in the region and district that SetUp gives the client, so a
    // test names just the fields that differ.
    uint32_t id;
    uint32_t type = 1;
    uint32_t size = 1;
    uint32_t region = REGION;
    uint32_t sortKey = 0;
    const wchar_t * description = L"";
    uint32_t district = 1;
    uint32_t extra = 0;
    uint32_t flags = 0;
};

// The first mission whose row is of type 4 or not, with heroes allowed,
// and whose party and player limits are (or are not) 1; MISSIONS for none.
inline unsigned MissionWith (bool typeFour, bool limitOne = false) {
    for (unsigned id = 1; id < MISSIONS; ++id) {
        const MissionClientData & r = ConstMissionGetClientData(id);
        // Either limit being 1 is enough to count. MissionWith(false) therefore finds a mission
        // that is not of type 4 and has neither limit at 1.
        const bool one = r.words[MISSION_WORD_MAX_PARTY_SIZE] == 1 || r.words[MISSION_WORD_MAX_PLAYERS] == 1;
        if ((r.missionType == 4) == typeFour && one == limitOne && !(r.missionFlags & 0x4000000))
            return id;
    }
    return MISSIONS;
}

class PartySearchTest : public uitest::RootInterface {
protected:
    PartySearchTest() { m_noFrameLimit = true; }
    void SetUp () override {
        uitest::RootInterface::SetUp();
        // The variable outlives a test, so a territory set by the previous one is put back here.
        s_territory = 0;
        In([] {
            PsSetTerritoryProc(Territory);
            MissionCliSetCharacterName(L"Me");
            GcStartup();
            GmContextGet().partySearchTab = 0;
            PrefSetFlag(PS_PREF_DISTRICT_ALL, 0);
        });
        m_srv = GcSrvStart(0, GC_SRV_ANSWER, 0);
        ASSERT_TRUE(m_srv);
        ExeAddr addr;
        ASSERT_TRUE(ExeAddrParse(&addr, L"127.0.0.1", GcSrvPort(m_srv)));
        In([&] { GcConnectGameServer(1, 77, &addr, 0, 0, 0); });
        // Both ends must be up: the server has received something and the client holds a game
        // connection. Send and Requests depend on both.
        ASSERT_TRUE(Pump([this] { return GcSrvRequests(m_srv) > 0 && GcGetGameConn() != nullptr; }));
        m_mission = MissionWith(false);
        ASSERT_LT(m_mission, MISSIONS);
        In([&] {
            MissionCliContext()->missionId = m_mission;
            MissionCliContext()->districtNumber = 1;
            MissionCliContext()->districtRegion = REGION;
        });
    }
    void TearDown () override {
        In([] {
            // The window goes first, while the party, agent and hero data it shows are still
            // there.
            if (const FrameId w = Window())
                FrameDestroy(w);
            PartyCliContextReset();
            PartyCliContext()->search.ownId = 0;
            CharCliAgentRemoveAll();
            CharCliHeroDataRemoveAll();
            PsSetTerritoryProc(nullptr);
            GcShutdown();
        });
        // Null when SetUp stopped before the server started.
        if (m_srv)
            GcSrvStop(m_srv);
        uitest::RootInterface::TearDown();
    }
    template <class T>
    bool Pump (T done) {
        return evtest::PumpRealTime([&] (unsigned ms) { Pass(ms); }, done);
    }
    // For waits with no condition to watch, such as showing that nothing happens.
    void Settle (unsigned rounds) {
        for (unsigned i = 0; i < rounds; ++i) {
            Pass(5);
            Sleep(2);
        }
    }
    // A server message, read by the client before the call returns.
    template <class T>
    void Send (const T & record) {
        ASSERT_TRUE(GcSrvSend(m_srv, sizeof(record), &record));
        // Messages arrive in the order sent, so once the client shows this mark it has also read
        // the record before it. The mark goes up with each send, and the first is 1, which differs
        // from the 0 that seen starts with.
        const GsMsgValue mark = { GS_MSG_TRANSFER_VALUE, ++m_mark };
        ASSERT_TRUE(GcSrvSend(m_srv, sizeof(mark), &mark));
        uint32_t seen = 0;
        // A failed ASSERT_TRUE leaves only this function; the calling test goes on with the
        // failure recorded.
        ASSERT_TRUE(Pump([&] {
            In([&] { seen = GuildCliGetTransferValue(); });
            return seen == m_mark;
        }));
    }
    void Post (const Party & p) {
        PsMsgSearchEntry m = {};
        m.code = PS_MSG_SEARCH_ENTRY;
        m.id = p.id;
        m.value2 = p.district;
        m.value3 = p.region;
        m.value4 = p.size;
        m.value5 = p.extra;
        m.mode = p.type;
        m.value7 = p.flags;
        StrCopy(m.description, p.description, 32);
        StrCopy(m.name, L"Leader", 20);
        m.value10 = 1;
        m.value11 = 2;
        m.value12 = 20;
        m.value13 = p.sortKey;
        Send(m);
    }
    void Own (uint32_t id) { Send(PsMsgValue{ PS_MSG_SEARCH_OWN, id }); }
    void Remove (uint32_t id) { Send(PsMsgValue{ PS_MSG_SEARCH_REMOVE, id }); }
    void Relate (uint32_t a, uint32_t b) { Send(PsMsgTwo{ PS_MSG_SEARCH_RELATE, a, b }); }
    void Unrelate (uint32_t a, uint32_t b) { Send(PsMsgTwo{ PS_MSG_SEARCH_UNRELATE, a, b }); }
    void Mode (uint32_t id, uint32_t type, uint32_t flags = 0) { Send(PsMsgThree{ PS_MSG_SEARCH_MODE, id, type, flags }); }
    // The own party of the players, the party actions on or off.
    void OwnParty (std::vector<uint32_t> players, uint32_t actions = 1, std::vector<uint32_t> henchmen = {}) {
        // The members are sent between the begin and end messages, and the party is named as the
        // own one after that, when it is complete.
        Send(PsMsgValue{ PS_MSG_TRANSFER_BEGIN, OWN_PARTY });
        for (uint32_t p : players)
            Send(PsMsgThree{ PS_MSG_PLAYER_ADD, OWN_PARTY, p, 0 });
        for (uint32_t a : henchmen) {
            PsMsgHenchman m = { PS_MSG_HENCHMAN_ADD, OWN_PARTY, a, L"Hench", 1, 2 };
            Send(m);
        }
        Send(PsMsgValue{ PS_MSG_TRANSFER_END, OWN_PARTY });
        Send(PsMsgTwo{ PS_MSG_OWN_PARTY, OWN_PARTY, actions });
    }

    FrameId Open () {
        FrameId w = 0;
        // The frame id is written inside the call to In and returned after it.
        In([&] { w = FrameCreate(UiGetRootFrame(), 0, WINDOW, PartySearch, nullptr, L"PartySearch"); });
        return w;
    }
    static FrameId Window () { return FrameGetChild(UiGetRootFrame(), WINDOW); }
    static FrameId Child (int32_t id) { return FrameGetChild(Window(), id); }
    static FrameId Page (uint32_t code) { return CtlPageGetItemFrame(Child(PS_CHILD_TABS), (int32_t)code); }
    static FrameId Category (uint32_t type) { return PsPartiesCategory(Page(PS_LIST_PARTIES), type); }
    static bool CategoryShown (uint32_t type) {
        const FrameId c = Category(type);
        return c && FrameIsShown(c);
    }
    // The coded names the categories' headers are given from the call on.
    static void RecordHeaders () {
        // The recorder is added to the existing headers, so the window must be open. The refilter
        // message then has the names set again, now with the recorder in place.
        for (uint32_t t = 0; t < PS_SEARCH_TYPES; ++t)
            FrameAddClass(FrameGetChild(Category(t), PS_CAT_CHILD_HEADER), HeaderRecorderProc, 0);
        FrameSendMessage(Page(PS_LIST_PARTIES), PS_LIST_MSG_REFILTER, nullptr, nullptr);
    }
    static std::wstring HeaderText (uint32_t type) { return HeaderNames()[type]; }
    static std::wstring * HeaderNames () {
        // Kept for the whole run, so a name recorded by an earlier test remains until a header of
        // that type is named again.
        static std::wstring s_names[PS_SEARCH_TYPES];
        return s_names;
    }
    static int32_t HeaderRecorderProc (const FrameMsgHdr & hdr, void * msg, void * result) {
        if (hdr.msgId == UI_CTL_GROUP_HEADER_MSG_SET_NAME && msg) {
            // The header's parent is the category, whose child id is the party type; it is checked
            // against the array's range before use.
            const int32_t type = FrameGetChildId(FrameGetParent(hdr.frameId));
            if (type >= 0 && (uint32_t)type < PS_SEARCH_TYPES)
                HeaderNames()[type] = static_cast<const wchar_t *>(msg);
        }
        // Passed on whether recorded or not, so the header still gets its name.
        return FrameDefProc(hdr, msg, result);
    }
    // The shown entries of a category in list order.
    static std::vector<uint32_t> Shown (uint32_t type) {
        std::vector<uint32_t> ids;
        const FrameId list = FrameGetChild(Category(type), PS_CAT_CHILD_LIST);
        FrameId item = 0;
        int32_t code = 0;
        // This walk asks for shown items, so entries hidden by the filter are left out.
        CtlFrameListGetShownItem(list, CTL_FRAMELIST_REL_FIRST, 0, &item, &code);
        while (item) {
            ids.push_back((uint32_t)code);
            const int32_t current = code;
            CtlFrameListGetShownItem(list, CTL_FRAMELIST_REL_AFTER, current, &item, &code);
        }
        return ids;
    }
    // The list's page notification, as the tab control passes it on.
    static void ListNotify (uint32_t page, uint32_t notifyId, uint32_t value) {
        // The record lives on the stack and travels by address, so it is valid only during the
        // call.
        CtlPageNotify n = { (int32_t)page, notifyId, value };
        FrameNotifyParent(Child(PS_CHILD_TABS), CTL_PAGE_NOTIFY_PAGE, (uint32_t)(uintptr_t)&n, nullptr);
    }
    // Sends the button's notification without mouse input and without checking that the button is
    // shown or enabled; tests check that with Shows and Enabled.
    static void Click (int32_t child) { FrameNotifyParent(Child(child), CTL_BTN_NOTIFY_CLICK, 0, nullptr); }
    static bool Shows (int32_t child) { return FrameIsShown(Child(child)); }
    static bool Enabled (int32_t child) { return FrameIsEnabled(Child(child)); }

    // The party requests (0xaf to 0xb6) the server received after the
    // first skip of them, waiting until there are expect more (a short
    // while for none).
    std::vector<std::vector<uint32_t>> Requests (unsigned expect, size_t skip = 0) {
        // Requests still queued in the client's connection are pushed out before the server's list
        // is read.
        In([] {
            if (MsgConn * conn = GcGetGameConn())
                MsgConnFlush(conn);
        });
        std::vector<std::vector<uint32_t>> out;
        auto collect = [&] {
            // Pump may call this many times, so the result is rebuilt from the start each time.
            out.clear();
            for (unsigned i = 0; i < GcSrvMessages(m_srv); ++i) {
                std::vector<uint32_t> r(64);
                const unsigned bytes = GcSrvGetMessage(m_srv, i, r.data(), (unsigned)(r.size() * 4));
                // Bytes are rounded up to whole words: 10 bytes give (10 + 3) / 4 = 3 words. The
                // first word is the message code.
                r.resize((bytes + 3) / 4);
                if (!r.empty() && r[0] >= PC_MSG_REDIRECT && r[0] <= PC_MSG_SEARCH_B6)
                    out.push_back(r);
            }
            // Skipping more than has arrived leaves an empty result. With skip 2 and three
            // requests received, one is returned.
            if (skip)
                out.erase(out.begin(), out.begin() + (ptrdiff_t)std::min(skip, out.size()));
            // Stops at expect or more, so the result can be longer than expect and a test for an
            // exact number has to compare the size.
            return expect && out.size() >= expect;
        };
        if (expect)
            EXPECT_TRUE(Pump(collect));
        else {
            // Gives an unwanted request time to arrive, so that an empty result means something.
            Settle(20);
            collect();
        }
        return out;
    }

    GcSrv * m_srv = nullptr;
    uint32_t m_mark = 0;
    unsigned m_mission = 0;
};

} // namespace pstest
