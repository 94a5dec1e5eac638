// For the game clients' tests: a game context on the event system's test
// clock with a scripted game server paired with the client over the
// in-memory transport. The tests' GcGetGameConn stand-ins return
// GameServerTest::GameConn(), which is null while "disconnected".
#pragma once

#include "engine/event/eventtest.h"
#include "net/msg/msg.h"
#include "net/msg/msgtestwire.h"

#include "base/rtl/testmutate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace gstest {

// One client message as the server received it.
struct Sent {
    uint32_t code;
    std::vector<uint8_t> record;
    uint32_t Word (unsigned index) const {
        uint32_t value = 0;
        if (4 * index + 4 <= record.size())
            std::memcpy(&value, record.data() + 4 * index, 4);
        return value;
    }
};

// The channel registry is left empty at exit.
class ChannelEnvironment : public testing::Environment {
public:
    void TearDown () override { MsgChannelDestroyAll(); }
};
inline testing::Environment * const s_channelEnvironment = testing::AddGlobalTestEnvironment(new ChannelEnvironment);

using msgtest::Put16;
using msgtest::WireFields;
using msgtest::WireValue;

class GameServerTest : public evtest::EventTest {
public:
    static MsgConn *& GameConn () {
        static MsgConn * s_conn;
        return s_conn;
    }

protected:
    EventContext * m_context = nullptr;
    MsgConn * m_client = nullptr;
    MsgConn * m_server = nullptr;
    // The game context's flags: a test whose clients make graphics (the
    // agent view's models) runs in an interactive one, as the program does.
    virtual uint32_t ContextFlags () const { return 0; }

    void SetUp () override {
        EventTest::SetUp();
        Inbox().clear();
        m_context = Create(ContextFlags(), [] (const EventHdr &, const void *) {});
        Idle(1000);
        Pair();
        ASSERT_TRUE(MsgConnIsEstablished(m_client));
    }

    // A new pair of connections, the client's the game connection.
    void Pair () {
        static const MsgConnNotify s_notify = { [] (MsgConn *, void *) {}, [] (MsgConn *, void *, unsigned) {} };
        In([this] {
            m_client = MsgConnCreate(MSG_PROTOCOL_GAME, MSG_ROLE_CLIENT, MSG_CONN_FLUSH_EXPLICIT, s_notify, nullptr);
            m_server = MsgConnCreate(MSG_PROTOCOL_GAME, MSG_ROLE_SERVER, MSG_CONN_MIRRORED | MSG_CONN_FLUSH_EXPLICIT, s_notify, nullptr);
            MsgConnSetMirrorHandler(m_server, OnServerReceives, nullptr);
            MsgMemPair(m_client, m_server);
            MsgMemDeliver(m_server);
            MsgMemDeliver(m_client);
        });
        GameConn() = m_client;
    }

    // Sends every registered server message, its fields drawn at random (a
    // length or count past its bound now and then, strings of any
    // characters, bytes mutated afterwards), inputs messages in all. A
    // connection that the client ends as a protocol error is made anew. The
    // client may refuse anything, but no input may reach a check.
    void ServerMutations (uint32_t seed, unsigned inputs) {
        std::vector<uint32_t> codes;
        for (uint32_t code = 0; code < MSG_CODES; ++code) {
            unsigned count = 0;
            if (MsgRecvFormatFields(MSG_PROTOCOL_GAME, code, &count))
                codes.push_back(code);
        }
        ASSERT_FALSE(codes.empty());
        CTestMutator m(seed);
        unsigned refused = 0;
        ErrSetAssertReportProc(AssertCatchReport);
        for (unsigned i = 0; i < inputs; ++i) {
            const uint32_t code = codes[m.Below((uint32_t)codes.size())];
            TestBytes bytes;
            Put16(&bytes, code | 0x8000);
            unsigned count = 0;
            const uint32_t * fields = MsgRecvFormatFields(MSG_PROTOCOL_GAME, code, &count);
            WireFields(fields + 1, count - 1, m, &bytes);
            if (!m.Below(4))
                m.Mutate(&bytes);
            try {
                In([&] {
                    MsgConnSendRaw(m_server, (unsigned)bytes.size(), bytes.data());
                    MsgConnFlush(m_server);
                    MsgMemDeliver(m_client);
                });
            } catch (const AssertCaught & a) {
                ErrSetAssertReportProc(nullptr);
                ADD_FAILURE() << "message " << i << " of seed " << seed << " (code 0x" << std::hex << code << std::dec << ", " << bytes.size() << " bytes) reached the check \"" << a.expr << "\"";
                return;
            }
            if (MsgConnIsEnded(m_client)) {
                ++refused;
                In([this] {
                    MsgConnClose(m_client);
                    MsgConnClose(m_server);
                });
                Pair();
            }
        }
        ErrSetAssertReportProc(nullptr);
        EXPECT_LT(refused, inputs) << "every message ended the connection";
        printf("%u of %u messages ended the connection\n", refused, inputs);
    }

    void TearDown () override {
        In([this] {
            EXPECT_FALSE(MsgConnIsEnded(m_client)) << "the client ended the connection";
            MsgConnClose(m_client);
            MsgConnClose(m_server);
        });
        GameConn() = nullptr;
        EventTest::TearDown();
    }

    template <class T>
    void In (T f) {
        evtest::In(m_context, f);
    }

    // The server sends one message; the client parses it at once.
    void ServerBytes (const void * record, unsigned bytes) {
        In([&] {
            MsgConnSend(m_server, bytes, record);
            MsgConnFlush(m_server);
            MsgMemDeliver(m_client);
        });
    }
    template <class T>
    void Server (const T & record) {
        ServerBytes(&record, sizeof(record));
    }
    void ServerWords (const std::vector<uint32_t> & words) {
        ServerBytes(words.data(), (unsigned)words.size() * 4);
    }

    // The client messages the server received since the last call.
    std::vector<Sent> Received () {
        In([this] {
            MsgConnFlush(m_client);
            MsgMemDeliver(m_server);
        });
        std::vector<Sent> r = Inbox();
        Inbox().clear();
        return r;
    }
    std::vector<uint32_t> ReceivedCodes () {
        std::vector<uint32_t> codes;
        for (const Sent & s : Received())
            codes.push_back(s.code);
        return codes;
    }

private:
    static std::vector<Sent> & Inbox () {
        static std::vector<Sent> s_inbox;
        return s_inbox;
    }
    static unsigned OnServerReceives (void *, MsgConn *, const void * record, unsigned bytes) {
        const uint8_t * b = static_cast<const uint8_t *>(record);
        Inbox().push_back({ *static_cast<const uint32_t *>(record), std::vector<uint8_t>(b, b + bytes) });
        return 1;
    }
};

} // namespace gstest
