// For the guild window's tests: the interface with the loopback game
// server, which takes the guild requests and sends the guild client's
// messages as the server would.
#pragma once

#include "zq/ui/game/guild/guild.h"
#include "zq/ui/uitest.h"

#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "engine/text/text.h"
#include "zq/comm/comm.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/guild/cli/guildwire.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/net/cli/gc.h"
#include "zq/netsrv/gcsrv.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace guildtest {

// Runs the guild client against a game server on the loopback address, so a test can play the
// server and look at the resulting window. SetUp starts the server, connects the client and waits
// until both ends have seen each other. A test then feeds records through Send and its wrappers,
// each returning once the client has read the record, and acts on the window with the frame
// helpers. What the client sent back is read from the server's message list by Requests and
// SentOf, while Listened collects chat lines and hall broadcasts.
constexpr unsigned OWN = 3;
constexpr unsigned OTHER = 4;
constexpr unsigned THIRD = 5;
constexpr int32_t WINDOW = 43;

// The text comes back still coded, so it is compared with other coded text and not with readable
// words. An empty array gives an empty string.
inline std::wstring TextOf (FrameId text) {
    TArray<wchar_t> coded;
    CtlTextGetCodedText(text, &coded);
    return coded.Count() ? coded.Ptr() : L"";
}
inline std::wstring MlTextOf (FrameId text) {
    TArray<wchar_t> coded;
    FrameSendMessage(text, CTL_TEXTML_MSG_GET_CODED_TEXT, nullptr, &coded);
    return coded.Count() ? coded.Ptr() : L"";
}
// Null becomes an empty string, as in TextOf, so the two results can be compared directly.
inline std::wstring Coded (const wchar_t * text) {
    return text ? text : L"";
}
// Notifies the parent directly, without any mouse input, so only the parent's handling of the
// click is tried.
inline void Click (FrameId button) {
    FrameNotifyParent(button, CTL_BTN_NOTIFY_CLICK, 0, nullptr);
}
// The first mission whose row passes the test, MISSIONS for none.
template <class F>
unsigned MissionWhere (F test) {
    // Id 0 is not tried, and MISSIONS is one past the last id, so a caller has to compare the
    // result with it before using it as a mission.
    for (unsigned id = 1; id < MISSIONS; ++id)
        if (test(ConstMissionGetClientData(id)))
            return id;
    return MISSIONS;
}

// Chat lines, message dialogs and broadcasts a test listens for.
struct Heard {
    std::vector<std::wstring> chat;
    // Only the message ids, in order of arrival; the guild key that comes with a travel broadcast
    // is not kept.
    std::vector<uint32_t> broadcasts;
};
// One object for the whole program, because ListenerProc is a plain function with no fixture to
// write to. It outlives a test, so SetUp empties it.
inline Heard & Listened () {
    static Heard s_heard;
    return s_heard;
}
inline int32_t ListenerProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            FrameSubscribe(hdr.frameId, UI_MSG_CHAT_TEXT);
            FrameSubscribe(hdr.frameId, UI_MSG_GUILD_HALL_TRAVEL);
            FrameSubscribe(hdr.frameId, UI_MSG_GUILD_HALL_LEAVE);
            break;
        case UI_MSG_CHAT_TEXT:
            // The message is read as an array of pointers whose second entry is the text.
            if (msg)
                Listened().chat.push_back(static_cast<const wchar_t * const *>(msg)[1]);
            return 0;
        case UI_MSG_GUILD_HALL_TRAVEL:
        case UI_MSG_GUILD_HALL_LEAVE:
            Listened().broadcasts.push_back(hdr.msgId);
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

class Guild : public uitest::RootInterface {
protected:
    Guild() { m_noFrameLimit = true; }
    void SetUp () override {
        uitest::RootInterface::SetUp();
        Listened() = {};
        In([] {
            // The same name that InGuild gives its member record, so that record is the player's
            // own.
            MissionCliSetCharacterName(L"Me");
            GcStartup();
            FrameCreate(UiGetRootFrame(), 0, 0x4754, ListenerProc, nullptr, nullptr);
        });
        m_srv = GcSrvStart(0, GC_SRV_ANSWER, 0);
        ASSERT_TRUE(m_srv);
        ExeAddr addr;
        ASSERT_TRUE(ExeAddrParse(&addr, L"127.0.0.1", GcSrvPort(m_srv)));
        In([&] { GcConnectGameServer(1, 77, &addr, 0, 0, 0); });
        // Both conditions are needed: the first shows that the server has received something, the
        // second that the client holds a game connection. Without this wait a test could send
        // before there is a connection.
        ASSERT_TRUE(Pump([this] { return GcSrvRequests(m_srv) > 0 && GcGetGameConn() != nullptr; }));
    }
    // The window goes first, while the guild client and the connection still exist, and the server
    // stops last. TearDown also runs when an assertion in SetUp failed, hence the check of m_srv.
    void TearDown () override {
        In([] {
            if (const FrameId w = FrameGetChild(UiGetRootFrame(), WINDOW))
                FrameDestroy(w);
            GuildCliReset();
            GcShutdown();
        });
        if (m_srv)
            GcSrvStop(m_srv);
        uitest::RootInterface::TearDown();
    }
    // The condition is evaluated again and again, so it must be repeatable; the collectors below
    // clear their output at the start for that reason.
    template <class T>
    bool Pump (T done) {
        return evtest::PumpRealTime([&] (unsigned ms) { Pass(ms); }, done);
    }

    // A server message, delivered before the call returns.
    // A growing transfer value sent after it tells when the client has
    // read it.
    template <class T>
    void Send (const T & record) {
        // A failed assertion leaves only this helper. The calling test goes on with the failure
        // recorded.
        ASSERT_TRUE(GcSrvSend(m_srv, sizeof(record), &record));
        // The mark is raised before each use, so the first is 1 and the next 2, and an older value
        // cannot end the wait. It also means that after Send the client's transfer value is the
        // mark, whatever the record itself had set.
        const GsMsgValue mark = { GS_MSG_TRANSFER_VALUE, ++m_mark };
        ASSERT_TRUE(GcSrvSend(m_srv, sizeof(mark), &mark));
        uint32_t seen = 0;
        ASSERT_TRUE(Pump([&] {
            In([&] { seen = GuildCliGetTransferValue(); });
            return seen == m_mark;
        }));
    }
    // A wait without a condition, for tests that expect nothing to happen and so have no event to
    // wait for.
    void Settle (unsigned rounds) {
        for (unsigned i = 0; i < rounds; ++i) {
            Pass(5);
            Sleep(2);
        }
    }
    // The same number gives the same guid, which ties a guild's record, join and invitations
    // together. For 3, byte 0 is 3, byte 15 is 0x5a and the rest are 0. Only the low byte counts,
    // so 3 and 259 would collide.
    static void Guid (uint8_t guid[16], unsigned n) {
        std::memset(guid, 0, 16);
        guid[0] = (uint8_t)n;
        guid[15] = 0x5a;
    }
    void GuildRecord (unsigned index, const wchar_t name[], const wchar_t tag[], uint32_t level, uint32_t faction = GUILD_FACTION_NONE, uint32_t factionPoints = 0, uint32_t flags = 0) {
        GsMsgGuildFull m = {};
        m.code = GS_MSG_GUILD_FULL;
        m.guildIndex = index;
        Guid(m.guid, index);
        StrCopy(m.name, name, 32);
        StrCopy(m.tag, tag, 6);
        m.dataLevel = level;
        m.faction = faction;
        m.factionPoints = factionPoints;
        m.flags = flags;
        m.territory = GUILD_TERRITORY_NONE;
        Send(m);
    }
    void Join (unsigned index, uint32_t rank) {
        GsMsgJoin m = { GS_MSG_JOIN, index, {}, rank };
        Guid(m.guid, index);
        Send(m);
    }
    void Rank (uint32_t rank) {
        Send(GsMsgValue{ GS_MSG_PLAYER_RANK, rank });
    }
    void Ready () {
        Send(GsMsgValue{ GS_MSG_DATA_READY, 0 });
    }
    // Name and display name are set alike, so a test using this cannot tell which of the two a
    // page shows.
    void Member (const wchar_t name[], uint32_t rank, uint32_t status, uint32_t offlineMinutes = 0) {
        GsMsgMember m = {};
        m.code = GS_MSG_MEMBER;
        StrCopy(m.name, name, 20);
        StrCopy(m.displayName, name, 20);
        m.rank = rank;
        m.status = status;
        m.offlineMinutes = offlineMinutes;
        Send(m);
    }
    void Invite (unsigned guild, const wchar_t name[], uint32_t kind, uint32_t ageMinutes = 0) {
        GsMsgInviteAdd m = {};
        m.code = GS_MSG_INVITE_ADD;
        Guid(m.guid, guild);
        StrCopy(m.guildName, name, 32);
        StrCopy(m.tag, L"TG", 6);
        StrCopy(m.inviter, L"Inviter", 20);
        m.kind = kind;
        m.ageMinutes = ageMinutes;
        Send(m);
    }
    // The id has to be that of an open transaction, or the reply is ignored. A result of 0 is
    // success, anything else a failure.
    void Reply (uint32_t id, uint32_t result) {
        Send(GsMsgTwo{ GS_MSG_TRANSACTION_RESULT, id, result });
    }
    // A guild of the player's at the rank, its data complete.
    void InGuild (uint32_t rank, uint32_t level = 40) {
        // The guild's record goes before the join that refers to it, and Ready comes last because
        // the window stays empty until the data is complete.
        GuildRecord(OWN, L"Own Guild", L"OWN", level);
        Join(OWN, rank);
        Member(L"Me", rank, 1);
        Ready();
    }
    FrameId Open () {
        FrameId w = 0;
        In([&] { w = FrameCreate(UiGetRootFrame(), 0, WINDOW, GuildWindowProc, nullptr, L"Guild"); });
        return w;
    }
    static FrameId Window () {
        return FrameGetChild(UiGetRootFrame(), WINDOW);
    }
    // Looked up anew on each call, since the window destroys and recreates its content when the
    // guild changes; a kept id would go stale.
    static FrameId Content () {
        return FrameGetChild(Window(), GUILD_CHILD_CONTENT);
    }
    static FrameId Page (int32_t code) {
        return CtlPageGetItemFrame(FrameGetChild(Content(), GUILD_NAV_CHILD_PAGES), code);
    }
    // The page's tab clicked.
    static void ShowPage (int32_t code) {
        // A tab's child id is the complement of its page code: page 0 has tab -1, page 2 has tab
        // -3.
        FrameNotifyParent(FrameGetChild(FrameGetChild(Content(), GUILD_NAV_CHILD_PAGES), ~code), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
    }
    // The guild requests the server received, waiting until there are
    // expect of them (a short while for none).
    std::vector<std::vector<uint32_t>> Requests (unsigned expect) {
        In([] {
            if (MsgConn * conn = GcGetGameConn())
                MsgConnFlush(conn);
        });
        std::vector<std::vector<uint32_t>> out;
        auto collect = [&] {
            // The list is read from its beginning each time, so expect is a total for the test so
            // far and not a number of new requests.
            out.clear();
            for (unsigned i = 0; i < GcSrvMessages(m_srv); ++i) {
                std::vector<uint32_t> r(160);
                const unsigned bytes = GcSrvGetMessage(m_srv, i, r.data(), (unsigned)(r.size() * 4));
                // Bytes are rounded up to whole words: 10 bytes give 3 words, 0 bytes give an
                // empty record that the next check drops.
                r.resize((bytes + 3) / 4);
                // Relies on the guild request codes lying together between these two.
                if (!r.empty() && r[0] >= GC_MSG_LEADER_ACTION && r[0] <= GC_MSG_INVITE_CANCEL)
                    out.push_back(r);
            }
            // More than expect may come back, so a test that wants an exact number checks the size
            // too.
            return expect && out.size() >= expect;
        };
        if (expect)
            EXPECT_TRUE(Pump(collect));
        else {
            Settle(20);
            collect();
        }
        return out;
    }
    unsigned Messages () { return GcSrvMessages(m_srv); }
    // The client messages of one code the server received, in order,
    // waiting until there are expect of them (a short while for none).
    std::vector<std::vector<uint32_t>> SentOf (uint32_t code, unsigned expect) {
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
                if (!r.empty() && r[0] == code)
                    out.push_back(r);
            }
            return expect && out.size() >= expect;
        };
        if (expect)
            EXPECT_TRUE(Pump(collect));
        else {
            Settle(40);
            collect();
        }
        return out;
    }

    GcSrv * m_srv = nullptr;
    uint32_t m_mark = 0;
};

} // namespace guildtest
