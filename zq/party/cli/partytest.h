// For the party client's tests: recording stand-ins of the modules it
// calls, a game context, and a scripted game server over the in-memory
// transport.
#pragma once

#include "engine/text/textshowtest.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/party/cli/partycli.h"
#include "zq/party/cli/partywire.h"

#include "zq/comm/gameservertest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace ptest {

struct Post {
    uint32_t id;
    uintptr_t w[12];
};

using gstest::Sent;

struct Doubles {
    std::vector<Post> posts;
    std::vector<std::wstring> chat;
    std::vector<std::string> calls;
    std::vector<uint32_t> tournaments; // known tournament ids
    unsigned entryStatus = 0;
    unsigned missionId = 0;
    unsigned map = MISSION_MAPS;
};
Doubles & D ();

std::vector<Post> PostsOf (uint32_t id);
std::vector<uint32_t> PostIds ();

class PartyTest : public gstest::GameServerTest {
protected:
    void SetUp () override;
    using GameServerTest::Server;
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

    // A party sent by transfer: players, then heroes {owner, agent, number}.
    void Transfer (unsigned partyId, std::vector<uint32_t> players, std::vector<std::vector<uint32_t>> heroes = {}, std::vector<uint32_t> henchmen = {});
    // Party 5 with the given players becomes the own party, actions on.
    void OwnParty (std::vector<uint32_t> players, uint32_t enabled = 1);
};

} // namespace ptest
