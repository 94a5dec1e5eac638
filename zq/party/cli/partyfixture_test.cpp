#include "zq/agentview/av.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/party/cli/partytest.h"

#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/net/cli/gc.h"
#include "zq/net/cli/gclogin.h"

#include <algorithm>
#include <cstdarg>
#include <iterator>

namespace ptest {

Doubles & D () {
    static Doubles s_doubles;
    return s_doubles;
}

// Keeps the order of posting, so a test can check sequences as well as contents.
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

// The mission client's answers: the doubles below.
const PartyCliMissionQuery s_missionQuery = { MissionCliGetMissionId, ConstMissionGetClientData, MissionCliGetTournament, MissionCliGetEntryStatus, MissionCliUpdateTournamentNotice };

} // namespace

void PartyTest::SetUp() {
    // Cleared before the installs and the base SetUp, so whatever those steps post or call lands
    // in the new record and is not wiped.
    D() = Doubles();
    // The mission client's answers are the doubles; the agent view is the
    // real one.
    PartyCliSetMissionQuery(&s_missionQuery);
    AvInstallPartyView();
    GameServerTest::SetUp();
}

// Sends a whole party between the begin and end messages: players, then heroes, then henchmen.
// Each heroes row needs at least two words and a third defaults to 0, so {7, 300} is sent as 7,
// 300, 0, 0.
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

// The party is sent under id 5 first, because the message that makes it the own party refers to it
// by that id.
void PartyTest::OwnParty(std::vector<uint32_t> players, uint32_t enabled) {
    Transfer(5, players);
    Server(PS_MSG_OWN_PARTY, 5, enabled);
}

} // namespace ptest

using namespace ptest;

// Stand-ins.
void FrameBroadcast (uint32_t msgId, void * msg, void *) {
    // For this message the second word of the record is a text pointer; the text goes to chat and
    // not to posts.
    if (msgId == 0x1000007e) {
        D().chat.push_back(texttest::Show(static_cast<const wchar_t * const *>(msg)[1]));
        return;
    }
    // The character client and the agent view linked with the party
    // client post their own messages (some with a value for a record):
    // only the party client's are recorded.
    static const uint32_t s_party[] = { UI_MSG_PARTY_RESET, UI_MSG_PARTY_CALLED_TARGET, UI_MSG_TOURNAMENT_LIST_CHANGED, UI_MSG_PARTY_LOCK_RESULT, UI_MSG_PARTY_LOCK_FLAG_CHANGED, UI_MSG_PARTY_STATUS, UI_MSG_PARTY_MODE_CHANGED, UI_MSG_PARTY_HENCHMAN_ADDED, UI_MSG_PARTY_HENCHMAN_REMOVED, UI_MSG_PARTY_HENCHMEN_CLEARED, UI_MSG_PARTY_MEMBER_ADDED, UI_MSG_PARTY_HERO_REMOVED, UI_MSG_PARTY_INVITE_RECEIVED, UI_MSG_PARTY_INVITE_SENT, UI_MSG_PARTY_FLAG_CHANGED, UI_MSG_PARTY_PLAYER_ADDED, UI_MSG_PARTY_PLAYER_FLAG0_SET, UI_MSG_PARTY_PLAYER_CLEAR4, UI_MSG_PARTY_PLAYER_FLAG0_CLEARED, UI_MSG_PARTY_PLAYER_SET4, UI_MSG_PARTY_PLAYER_REMOVED, UI_MSG_PARTY_PLAYER_FLAG1_CHANGED, UI_MSG_PARTY_LOCK_CHANGED, UI_MSG_PARTY_FLAG_100_SET, UI_MSG_PARTY_AB_RESULT, UI_MSG_PARTY_STATUS_TEXT, UI_MSG_PARTY_CHOICES_RECEIVED, UI_MSG_PARTY_REDIRECT, UI_MSG_PARTY_HOLD_CHANGED, UI_MSG_PARTY_INVITE_REMOVED, UI_MSG_PARTY_EXTRA_COUNT, UI_MSG_PARTY_SEARCH_ENTRY_ADDED, UI_MSG_PARTY_SEARCH_OWN_ID, UI_MSG_PARTY_SEARCH_ENTRY_REMOVED, UI_MSG_PARTY_SEARCH_ENTRY_UPDATED, UI_MSG_PARTY_SEARCH_REQUEST_RECEIVED, UI_MSG_PARTY_SEARCH_REQUEST_CLEARED, UI_MSG_PARTY_SEARCH_REQUEST_SENT, UI_MSG_PARTY_REQUEST_ANSWER, UI_MSG_PARTY_TEAM_AGENT_ADDED, UI_MSG_PARTY_TEAM_AGENT_REMOVED, UI_MSG_PARTY_NOTICE, UI_MSG_MISSION_PARTY_TEXT };
    // This test must stay ahead of the copy, which reads sizeof(p.w) bytes from msg and needs a
    // full record there. A party message absent from the list is dropped silently, so a new one
    // has to be added to it.
    if (std::find(std::begin(s_party), std::end(s_party), msgId) == std::end(s_party))
        return;
    Post p = { msgId, {} };
    std::memcpy(p.w, msg, sizeof(p.w));
    D().posts.push_back(p);
}
void GcSendChatText (const wchar_t[]) {
}
MsgConn * GcGetGameConn () {
    return gstest::GameServerTest::GameConn();
}
unsigned MissionCliGetMissionId () {
    return D().missionId;
}
// What the agent view reads of the mission client: the map kind the test
// sets, no player, mission flags, name or teams.
// This client plays the map, never only observes it.
bool MissionCliIsObserver () {
    return false;
}
bool MissionCliIsSpecialClient () {
    return false;
}
unsigned MissionCliGetMissionType () {
    return 0;
}
unsigned MissionCliGetMap () {
    return D().map;
}
unsigned MissionCliGetPlayerId () {
    return 0;
}
unsigned MissionCliGetMissionFlags () {
    return 0;
}
const wchar_t * MissionCliGetCharacterName () {
    return L"";
}
unsigned MissionCliGetTeamOwner (uint32_t, unsigned) {
    return 0;
}
unsigned MissionCliGetTeamColor (unsigned) {
    return 0;
}
const uint32_t * MissionCliGetTeamGuild (unsigned) {
    return nullptr;
}
// The address of the doubles serves as a non-null token for a listed id. It points at no
// Tournament, so code under test may compare it with null but not read through it.
const Tournament * MissionCliGetTournament (uint32_t id) {
    for (uint32_t t : D().tournaments)
        if (t == id)
            return reinterpret_cast<const Tournament *>(&D());
    return nullptr;
}
// One status answers for every tournament id.
unsigned MissionCliGetEntryStatus (uint32_t) {
    return D().entryStatus;
}
void MissionCliUpdateTournamentNotice () {
    Call("MissionCliUpdateTournamentNotice");
}
// Fills each word with 100 times the mission id plus its index, so word 2 of mission 3 is 302 and
// a test can tell which mission and word was read. There is a single static row: a call for
// another mission overwrites what an earlier reference shows.
const MissionClientData & ConstMissionGetClientData (unsigned missionId) {
    static MissionClientData s_row;
    uint32_t * words = reinterpret_cast<uint32_t *>(&s_row);
    for (unsigned i = 0; i < MISSION_CLIENT_DATA_WORDS; ++i)
        words[i] = 100 * missionId + i;
    return s_row;
}
