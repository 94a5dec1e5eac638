// For the party window's tests: the interface with the loopback game
// server, which sends the party client's messages as the server would and
// records the party and hero requests.
#pragma once

#include "zq/ui/game/party/party.h"
#include "zq/ui/uitest.h"

#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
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
#include "zq/net/cli/gc.h"
#include "zq/netsrv/gcsrv.h"
#include "zq/party/cli/partycli.h"
#include "zq/party/cli/partywire.h"
#include "zq/ui/game/test/gmavdouble.h"

#include <windows.h>

#include <string>
#include <vector>

namespace pttest {

constexpr unsigned OWN_PARTY = 5;
constexpr unsigned ME = 10;

// The first mission whose row passes the test, MISSIONS for none.
template <class F>
unsigned MissionWhere (F test) {
    for (unsigned id = 1; id < MISSIONS; ++id)
        if (test(ConstMissionGetClientData(id)))
            return id;
    return MISSIONS;
}

// Broadcasts and notifications a test listens for: the message and the
// payload's first words.
struct Heard {
    uint32_t id;
    uint32_t words[4];
};
inline std::vector<Heard> & Listened () {
    static std::vector<Heard> s_heard;
    return s_heard;
}
inline std::vector<uint32_t> & ListenedIds () {
    static std::vector<uint32_t> s_ids;
    return s_ids;
}
// Records the messages of ListenedIds() it is subscribed to, and every
// notification of its children.
inline int32_t ListenerProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CREATE)
        for (uint32_t id : ListenedIds())
            FrameSubscribe(hdr.frameId, id);
    if (hdr.msgId >= FRAME_MSG_INTERFACE) {
        Heard h = { hdr.msgId, {} };
        if (msg)
            for (unsigned i = 0; i < 4; ++i)
                h.words[i] = static_cast<const uint32_t *>(msg)[i];
        Listened().push_back(h);
        return 0;
    }
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && msg) {
        const auto * n = static_cast<const FrameNotify *>(msg);
        Heard h = { n->notifyId, { n->value, 0, 0, 0 } };
        if (n->param)
            for (unsigned i = 0; i < 3; ++i)
                h.words[1 + i] = static_cast<const uint32_t *>(n->param)[i];
        Listened().push_back(h);
    }
    return FrameDefProc(hdr, msg, result);
}
inline std::vector<Heard> HeardOf (uint32_t id) {
    std::vector<Heard> out;
    for (const Heard & h : Listened())
        if (h.id == id)
            out.push_back(h);
    return out;
}

class Party : public uitest::RootInterface {
protected:
    Party() { m_noFrameLimit = true; }
    void SetUp () override {
        uitest::RootInterface::SetUp();
        Listened().clear();
        In([] {
            GcStartup();
            GmTestAgentClear();
            MissionCliContext()->playerId = ME;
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
            FrameDestroyChildren(UiGetRootFrame());
            PartyCliContextReset();
            CharCliHeroDataRemoveAll();
            CharCliHeroRemoveAll();
            CharCliPetRemoveAll();
            CharCliAgentRemoveAll();
            CharCliSetPartyModeOption(false);
            GmTestAgentClear();
            GcShutdown();
        });
        if (m_srv)
            GcSrvStop(m_srv);
        uitest::RootInterface::TearDown();
    }
    template <class T>
    bool Pump (T done) {
        return evtest::PumpRealTime([&] (unsigned ms) { Pass(ms); }, done);
    }
    // A server message, read by the client before the call returns: a
    // growing guild transfer value sent after it tells when.
    template <class T>
    void Send (const T & record) {
        ASSERT_TRUE(GcSrvSend(m_srv, sizeof(record), &record));
        const GsMsgValue mark = { GS_MSG_TRANSFER_VALUE, ++m_mark };
        ASSERT_TRUE(GcSrvSend(m_srv, sizeof(mark), &mark));
        uint32_t seen = 0;
        ASSERT_TRUE(Pump([&] {
            In([&] { seen = GuildCliGetTransferValue(); });
            return seen == m_mark;
        }));
    }
    void Send (uint32_t code, uint32_t a) { Send(PsMsgValue{ code, a }); }
    void Send (uint32_t code, uint32_t a, uint32_t b) { Send(PsMsgTwo{ code, a, b }); }
    void Send (uint32_t code, uint32_t a, uint32_t b, uint32_t c) { Send(PsMsgThree{ code, a, b, c }); }

    // The mission and map the client stands in.
    void Mission (unsigned missionId, unsigned mapKind = MISSION_MAP_OUTPOST) {
        In([&] {
            MissionCliContext()->missionId = missionId;
            MissionCliContext()->mapKind = mapKind;
        });
    }
    // Party OWN_PARTY of the players becomes the own party (forming when
    // enabled), with its heroes {owner, agent, number} and henchmen.
    void OwnParty (std::vector<uint32_t> players, uint32_t enabled = 1, std::vector<std::vector<uint32_t>> heroes = {}, std::vector<uint32_t> henchmen = {}) {
        Transfer(OWN_PARTY, players, heroes, henchmen);
        Send(PS_MSG_OWN_PARTY, OWN_PARTY, enabled);
    }
    void Transfer (unsigned partyId, std::vector<uint32_t> players, std::vector<std::vector<uint32_t>> heroes = {}, std::vector<uint32_t> henchmen = {}) {
        Send(PS_MSG_TRANSFER_BEGIN, partyId);
        for (uint32_t p : players)
            Send(PS_MSG_PLAYER_ADD, partyId, p, 0);
        for (const auto & h : heroes)
            Send(PsMsgHero{ PS_MSG_HERO_ADD, partyId, h[0], h[1], h.size() > 2 ? h[2] : 0, 0 });
        for (uint32_t a : henchmen)
            Send(PsMsgHenchman{ PS_MSG_HENCHMAN_ADD, partyId, a, L"Hench", 1, 2 });
        Send(PS_MSG_TRANSFER_END, partyId);
    }
    // The requests the server received with a code in [first, last],
    // waiting until there are expect of them (a short while for none).
    std::vector<std::vector<uint32_t>> Requests (unsigned expect, uint32_t first = 0xa0, uint32_t last = 0xba) {
        In([] {
            if (MsgConn * conn = GcGetGameConn())
                MsgConnFlush(conn);
        });
        std::vector<std::vector<uint32_t>> out;
        auto collect = [&] {
            out.clear();
            for (unsigned i = 0; i < GcSrvMessages(m_srv); ++i) {
                std::vector<uint32_t> r(64);
                const unsigned bytes = GcSrvGetMessage(m_srv, i, r.data(), (unsigned)(r.size() * 4));
                r.resize((bytes + 3) / 4);
                if (!r.empty() && r[0] >= first && r[0] <= last)
                    out.push_back(r);
            }
            return expect && out.size() >= expect;
        };
        if (expect)
            EXPECT_TRUE(Pump(collect));
        else {
            for (unsigned i = 0; i < 20; ++i) {
                Pass(5);
                Sleep(2);
            }
            collect();
        }
        return out;
    }
    // A listening frame on the root.
    FrameId Listener (std::vector<uint32_t> ids) {
        ListenedIds() = ids;
        FrameId f = 0;
        In([&] { f = FrameCreate(UiGetRootFrame(), 0, 0x7d01, ListenerProc, nullptr, nullptr); });
        return f;
    }

    GcSrv * m_srv = nullptr;
    uint32_t m_mark = 0;
};

} // namespace pttest
