// The mission client's getters as a test sets them.
#include "zq/agentview/test/avmissiondouble.h"

#include "zq/char/cli/charplayer.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/party/cli/partycli.h"

#include <set>
#include <utility>
#include <vector>

namespace {

unsigned s_map = MISSION_MAPS;
unsigned s_player = 0;
unsigned s_flags = 0;
unsigned s_mission = 0;
unsigned s_missionType = 0;
unsigned s_playerAgent = 0;
bool s_observer = false;
bool s_specialClient = false;
// The rows a test's missions read: the mission id in the chapter word.
MissionClientData s_row = {};
// Pairs of kind and id, so the same id can be listed as a player and as a hero independently, and
// adding a pair twice changes nothing.
std::set<std::pair<unsigned, unsigned>> s_party;
struct Team {
    unsigned key;
    unsigned owner;
    unsigned color;
    std::vector<uint32_t> guild;
};
std::vector<Team> s_teams;

// Searches in the order the teams were added, so the first team with this owner answers for the
// party. The pointer is good only until s_teams changes.
const Team * FindOwner (unsigned partyId) {
    for (const Team & t : s_teams)
        if (t.owner == partyId)
            return &t;
    return nullptr;
}

bool Listed (unsigned partyId, unsigned kind, unsigned id) {
    // Party id 0 stands for the own party; any other id finds nobody, whatever was added.
    return partyId == 0 && s_party.count({ kind, id });
}

} // namespace

namespace avtest {

void MissionDoubleReset () {
    // Goes through the setter so that the previous player's record is also removed from the
    // character client; assigning 0 to s_player directly would leave that record behind for the
    // next test.
    MissionDoubleSet(MISSION_MAPS, 0, 0);
    s_mission = 0;
    s_missionType = 0;
    s_playerAgent = 0;
    s_observer = false;
    s_specialClient = false;
    s_party.clear();
    s_teams.clear();
}

void MissionDoubleSetMissionType (unsigned type) {
    s_missionType = type;
}

void MissionDoubleSetObserver (bool observer) {
    s_observer = observer;
}

void MissionDoubleSetSpecialClient (bool special) {
    s_specialClient = special;
}

void PartyDoubleAdd (unsigned kind, unsigned id) {
    s_party.insert({ kind, id });
}

void MissionDoubleSetPlayerAgent (unsigned agent) {
    s_playerAgent = agent;
    // With a player already set, its record is added again with the new agent. With none, the
    // agent is just kept and MissionDoubleSet uses it later, so a test may call the two in either
    // order.
    if (s_player)
        (void)CharCliPlayerAdd(s_player, s_playerAgent, nullptr);
}

void MissionDoubleSetTeam (unsigned teamKey, unsigned owner, unsigned color, const uint32_t * guild) {
    // Reads exactly seven words from a non-null guild and copies them, so the caller's array need
    // not outlive the call. Null is stored as an empty vector, which MissionCliGetTeamGuild turns
    // back into null.
    s_teams.push_back({ teamKey, owner, color, guild ? std::vector<uint32_t>(guild, guild + 7) : std::vector<uint32_t>() });
}

void MissionDoubleSetMission (unsigned missionId) {
    s_mission = missionId;
}

void MissionDoubleSet (unsigned mapKind, unsigned playerId, unsigned missionFlags) {
    s_map = mapKind;
    // The character client knows this client's player with its agent.
    if (s_player && s_player != playerId)
        CharCliPlayerRemoveRecord(s_player);
    // Assigned only after the removal above, which needs the old id. Going from player 3 to player
    // 5 removes 3 and adds 5; setting 3 again skips the removal and just repeats the add.
    s_player = playerId;
    if (s_player)
        (void)CharCliPlayerAdd(s_player, s_playerAgent, nullptr);
    s_flags = missionFlags;
}

} // namespace avtest

unsigned MissionCliGetTeamOwner (uint32_t teamKey, unsigned) {
    for (const Team & t : s_teams)
        if (t.key == teamKey)
            return t.owner;
    // An unknown key gives owner 0, the same number Listed takes for the own party.
    return 0;
}

unsigned MissionCliGetTeamColor (unsigned partyId) {
    const Team * t = FindOwner(partyId);
    return t ? t->color : 0;
}

const uint32_t * MissionCliGetTeamGuild (unsigned partyId) {
    const Team * t = FindOwner(partyId);
    // The words belong to the stored team, so the pointer must not be used after
    // MissionDoubleReset.
    return t && !t->guild.empty() ? t->guild.data() : nullptr;
}

const wchar_t * MissionCliGetCharacterName () {
    return L"";
}

bool MissionCliIsObserver () {
    return s_observer;
}

bool MissionCliIsSpecialClient () {
    return s_specialClient;
}

unsigned MissionCliGetMap () {
    return s_map;
}

unsigned MissionCliGetMissionType () {
    return s_missionType;
}

unsigned MissionCliGetMissionId () {
    return s_mission;
}

const MissionClientData & ConstMissionGetClientData (unsigned missionId) {
    // One row serves every call: asking for mission 7 and then 9 makes the first reference read 9
    // as well. Callers that compare two missions must copy what they need in between.
    s_row = {};
    s_row.chapter = missionId;
    return s_row;
}

unsigned MissionCliGetPlayerId () {
    return s_player;
}

unsigned MissionCliGetMissionFlags () {
    return s_flags;
}

bool PartyCliFindPlayer (unsigned partyId, unsigned playerId, unsigned * position) {
    *position = 0;
    // The position is 0 whether or not the player is listed, so only the returned flag tells the
    // two apart.
    return Listed(partyId, 0, playerId);
}

bool PartyCliFindHenchman (unsigned partyId, unsigned agentId, unsigned * position) {
    *position = 0;
    return Listed(partyId, 1, agentId);
}

bool PartyCliFindHero (unsigned partyId, unsigned heroAgentId, unsigned * owner) {
    *owner = 0;
    // Kind 2 keeps heroes apart from the henchmen of kind 1, though both are looked up by agent
    // id.
    return Listed(partyId, 2, heroAgentId);
}
