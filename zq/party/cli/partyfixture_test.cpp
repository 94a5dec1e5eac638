#include "zq/agentview/av.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/party/cli/partytest.h"

#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/net/cli/gc.h"
#include "zq/net/cli/gclogin.h"

#include <cstdarg>

namespace ptest {

Doubles & D () {
    static Doubles s_doubles;
    return s_doubles;
}

std::vector<Post> PostsOf (uint32_t id) {
    std::vector<Post> found;
    for (const Post & p : D().posts)
        if (p.id == id)
            found.push_back(p);
    return found;
}

std::vector<uint32_t> PostIds () {
    std::vector<uint32_t> ids;
    for (const Post & p : D().posts)
        ids.push_back(p.id);
    return ids;
}

namespace {

void Call (const std::string & text) {
    D().calls.push_back(text);
}

} // namespace

void PartyTest::SetUp() {
    D() = Doubles();
    GameServerTest::SetUp();
}

void PartyTest::Transfer(unsigned partyId, std::vector<uint32_t> players, std::vector<std::vector<uint32_t>> heroes, std::vector<uint32_t> henchmen) {
    Server(PS_MSG_TRANSFER_BEGIN, partyId);
    for (uint32_t p : players)
        Server(PS_MSG_PLAYER_ADD, partyId, p, 0);
    for (const auto & h : heroes) {
        PsMsgHero m = { PS_MSG_HERO_ADD, partyId, h[0], h[1], h.size() > 2 ? h[2] : 0, 0 };
        Server(m);
    }
    for (uint32_t a : henchmen) {
        PsMsgHenchman m = { PS_MSG_HENCHMAN_ADD, partyId, a, L"Hench", 1, 2 };
        Server(m);
    }
    Server(PS_MSG_TRANSFER_END, partyId);
}

void PartyTest::OwnParty(std::vector<uint32_t> players, uint32_t enabled) {
    Transfer(5, players);
    Server(PS_MSG_OWN_PARTY, 5, enabled);
}

} // namespace ptest

using namespace ptest;

// Stand-ins.
void FrameBroadcast (uint32_t msgId, void * msg, void *) {
    if (msgId == 0x1000007e) {
        D().chat.push_back(texttest::Show(static_cast<const wchar_t * const *>(msg)[1]));
        return;
    }
    Post p = { msgId, {} };
    std::memcpy(p.w, msg, sizeof(p.w));
    D().posts.push_back(p);
}
void GcSendChatText (const wchar_t[]) {
}
const wchar_t * CharCliPlayerGetName (unsigned) {
    return nullptr;
}
MsgConn * GcGetGameConn () {
    return gstest::GameServerTest::GameConn();
}
void AvCharRefresh (unsigned agentId) {
    Call("AvCharRefresh " + std::to_string(agentId));
}
void AvCharRefreshAll () {
    Call("AvCharRefreshAll");
}
unsigned CharCliPlayerGetAgent (unsigned) {
    return D().agentOfPlayer;
}
unsigned MissionCliGetMissionId () {
    return D().missionId;
}
const Tournament * MissionCliGetTournament (uint32_t id) {
    for (uint32_t t : D().tournaments)
        if (t == id)
            return reinterpret_cast<const Tournament *>(&D());
    return nullptr;
}
unsigned MissionCliGetEntryStatus (uint32_t) {
    return D().entryStatus;
}
void MissionCliUpdateTournamentNotice () {
    Call("MissionCliUpdateTournamentNotice");
}
const MissionClientData & ConstMissionGetClientData (unsigned missionId) {
    static MissionClientData s_row;
    uint32_t * words = reinterpret_cast<uint32_t *>(&s_row);
    for (unsigned i = 0; i < MISSION_CLIENT_DATA_WORDS; ++i)
        words[i] = 100 * missionId + i;
    return s_row;
}
