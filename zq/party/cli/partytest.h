// For the party client's tests: recording stand-ins of the modules it
// calls, a game context, and a scripted game server over the in-memory
// transport.
#pragma once

#include "zq/party/cli/partycli.h"
#include "zq/party/cli/partywire.h"

#include "engine/event/eventtest.h"
#include "net/msg/msg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace ptest {

struct Post {
    uint32_t id;
    uintptr_t w[12];
};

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

struct Doubles {
    MsgConn * gameConn = nullptr;
    std::vector<Post> posts;
    std::vector<std::wstring> chat;
    std::vector<std::string> calls;
    std::vector<uint32_t> tournaments; // known tournament ids
    unsigned entryStatus = 0;
    unsigned missionId = 0;
    unsigned agentOfPlayer = 0;
};
Doubles & D ();

std::vector<Post> PostsOf (uint32_t id);
std::vector<uint32_t> PostIds ();

class PartyTest : public evtest::EventTest {
protected:
    EventContext * m_context = nullptr;
    MsgConn * m_client = nullptr;
    MsgConn * m_server = nullptr;

    void SetUp () override;
    void TearDown () override;

    template <class T>
    void In (T f) {
        evtest::In(m_context, f);
    }
    template <class T>
    void Server (const T & record) {
        In([&] {
            MsgConnSend(m_server, sizeof(record), &record);
            MsgConnFlush(m_server);
            MsgMemDeliver(m_client);
        });
    }
    void Server (uint32_t code) {
        PsMsgCode m = { code };
        Server(m);
    }
    void Server (uint32_t code, uint32_t a) {
        PsMsgValue m = { code, a };
        Server(m);
    }
    void Server (uint32_t code, uint32_t a, uint32_t b) {
        PsMsgTwo m = { code, a, b };
        Server(m);
    }
    void Server (uint32_t code, uint32_t a, uint32_t b, uint32_t c) {
        PsMsgThree m = { code, a, b, c };
        Server(m);
    }
    std::vector<Sent> Received ();
    std::vector<uint32_t> ReceivedCodes ();

    // A party sent by transfer: players, then heroes {owner, agent, number}.
    void Transfer (unsigned partyId, std::vector<uint32_t> players, std::vector<std::vector<uint32_t>> heroes = {}, std::vector<uint32_t> henchmen = {});
    // Party 5 with the given players becomes the own party, actions on.
    void OwnParty (std::vector<uint32_t> players, uint32_t enabled = 1);
};

} // namespace ptest
