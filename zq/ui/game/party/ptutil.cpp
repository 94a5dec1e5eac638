// The helpers every party window shares: sizes and limits, the search
// types' order and names, the party-composition messages, the hero key,
// the rows' style and the tests of the mission and the target.
#include "zq/ui/game/party/party.h"
#include "zq/ui/game/party/ptlocal.h"

#include "base/rtl/log.h"
#include "engine/text/text.h"
#include "zq/agentview/av.h"
#include "zq/char/cli/charplayer.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/net/cli/gclogin.h"
#include "zq/party/cli/partycli.h"

#include <iterator>

namespace {

// The index is the position in the list and the value is the type shown there: position 0 shows
// type 1 and position 2 shows type 0. A type left out of this table would have no position, and
// PtSearchTypeToIndex would answer -1 for it.
constexpr unsigned s_searchTypeOrder[PT_SEARCH_TYPES] = { 1, 2, 0, 4, 3 };
// This table is indexed by the type itself, not by the position. The first position holds type 1,
// so its text is 57784.
constexpr uint32_t s_searchTypeText[PT_SEARCH_TYPES] = { 57782, 57784, 57785, 57786, 57833 };
constexpr uint32_t TEXT_NONE = 100298;
constexpr uint32_t TEXT_TEAM_RATING = 2655;
constexpr uint32_t TEXT_LITERAL = 8;

// The test and the subscription both walk this one list, so a window that subscribes through
// PtSubscribePartyMessages can recognise what it receives with PtIsPartyMessage.
constexpr uint32_t s_partyMessages[] = {
    UI_MSG_PARTY_HENCHMAN_ADDED,
    UI_MSG_PARTY_HENCHMAN_REMOVED,
    UI_MSG_PARTY_HENCHMEN_CLEARED,
    UI_MSG_PARTY_MEMBER_ADDED,
    UI_MSG_PARTY_HERO_REMOVED,
    UI_MSG_PARTY_PLAYER_ADDED,
    UI_MSG_PARTY_PLAYER_REMOVED,
    UI_MSG_PARTY_EXTRA_COUNT,
};

constexpr uint32_t MISSION_FLAG_NO_INVITES = 0x80000;
constexpr uint32_t MISSION_FLAG_NO_PARTY = 0x1000000;
// One bit for each mission type: 0x9bf3 has bits 0, 1, 4 to 9, 11, 12 and 15 set, so type 9 passes
// and type 10 does not.
constexpr uint32_t PARTY_MISSION_TYPES = 0x9bf3;

const MissionClientData & Row () {
    return ConstMissionGetClientData(MissionCliGetMissionId());
}

} // namespace

unsigned PtSearchTypeFromIndex (unsigned position) {
    return position < PT_SEARCH_TYPES ? s_searchTypeOrder[position] : PT_SEARCH_TYPE_END;
}

int PtSearchTypeToIndex (unsigned type) {
    // The loop has no bound of its own. It ends because PtSearchTypeFromIndex answers
    // PT_SEARCH_TYPE_END at the first position past the table. That test stands before the match,
    // so asking for PT_SEARCH_TYPE_END itself gives -1.
    for (unsigned position = 0;; ++position) {
        const unsigned t = PtSearchTypeFromIndex(position);
        if (t == PT_SEARCH_TYPE_END)
            return -1;
        if (t == type)
            return (int)position;
    }
}

uint32_t PtSearchTypeGetText (unsigned type) {
    return type < PT_SEARCH_TYPES ? s_searchTypeText[type] : TEXT_NONE;
}

const wchar_t * PtGetLeaderName (unsigned partyId) {
    const PartyPlayer * leader = PartyCliGetPlayer(partyId, 0);
    if (!leader) {
        LogMsg(1, "Party: party %u has no leader yet", partyId);
        return nullptr;
    }
    return PtPlayerName(leader->playerId);
}

const wchar_t * PtPlayerName (unsigned playerId) {
    const wchar_t * plain = CharCliPlayerGetName(playerId);
    // The plain name is wrapped as a literal in coded text, so it can serve as a coded parameter.
    // A missing or empty name gives null, which callers must expect.
    return plain && plain[0] ? TextEncodeFormat(TEXT_LITERAL, TEXT_PARAM_LITERAL_FIRST, plain, 0) : nullptr;
}

unsigned PtGetPartySize (unsigned partyId) {
    return PtGetPartySizeNoHenchmen(partyId) + PartyCliGetHenchmanCount(partyId);
}

unsigned PtGetPartySizeNoHenchmen (unsigned partyId) {
    return PartyCliGetPlayerCount(partyId) + PartyCliGetHeroCount(partyId) + PartyCliGetPartyValue(partyId);
}

unsigned PtGetMaxPartySize () {
    return Row().words[MISSION_WORD_MAX_PARTY_SIZE];
}

unsigned PtGetMinPartySize () {
    return Row().words[MISSION_WORD_MIN_PARTY_SIZE];
}

unsigned PtGetMaxPlayerCount () {
    return Row().words[MISSION_WORD_MAX_PLAYERS];
}

bool PtIsSpecialOutpost () {
    const unsigned type = MissionCliGetMissionType();
    return (type == 4 || type == 15) && MissionCliGetMap() == MISSION_MAP_OUTPOST;
}

bool PtIsPartyMessage (uint32_t msgId) {
    for (uint32_t id : s_partyMessages)
        if (id == msgId)
            return true;
    return false;
}

void PtSubscribePartyMessages (FrameId frameId) {
    for (uint32_t id : s_partyMessages)
        FrameSubscribe(frameId, id);
}

// The player goes into the high 16 bits and the agent into the low 16: player 3 and agent 7 give
// 0x00030007.
uint32_t PtMakeHeroKey (unsigned playerId, unsigned heroAgentId) {
    // The ids come from the server: one that does not fit names no hero.
    if (playerId >= 0xFFFF || heroAgentId >= 0xFFFF) {
        LogMsg(2, "Party: hero %u of player %u has no key", heroAgentId, playerId);
        return PT_HERO_KEY_NONE;
    }
    return heroAgentId | playerId << 16;
}

// Either output may be null when the caller needs one half only. The key is split as it stands,
// without a test for PT_HERO_KEY_NONE.
void PtSplitHeroKey (uint32_t key, unsigned * playerId, unsigned * heroAgentId) {
    if (playerId)
        *playerId = key >> 16;
    if (heroAgentId)
        *heroAgentId = key & 0xFFFF;
}

uint32_t PtRowStyleFlags (FrameId parent) {
    // The parent's bits land in other places of the row's style: 0x1000 stays 0x1000, 0x2000
    // becomes 0x100000 and 0x4000 becomes 0x200000. A parent with 0x5000 gives 0x669000.
    uint32_t style = FrameTestStyles(parent, 0x1000) ? 0x469000 : 0x468000;
    if (FrameTestStyles(parent, 0x2000))
        style |= 0x100000;
    if (FrameTestStyles(parent, 0x4000))
        style |= 0x200000;
    return style;
}

bool PtMissionAllowsInvite () {
    return !(MissionCliGetMissionFlags() & MISSION_FLAG_NO_INVITES);
}

bool PtIsInvitable (unsigned agentId, unsigned * playerIdOut) {
    const unsigned playerId = AvGetPlayerId(agentId);
    // Written before the decision, so the caller gets the player id even when the answer is no. It
    // is 0 for an agent that is no player.
    if (playerIdOut)
        *playerIdOut = playerId;
    unsigned position;
    if (playerId)
        return !PartyCliFindPlayer(0, playerId, &position) && !PartyCliPlayerInAnyParty(playerId);
    return AvTestCharClassFlag(agentId) && !PartyCliFindHenchman(0, agentId, &position);
}

bool PtIsTerritoryTwo () {
    return GcGetTerritory() == 2;
}

bool PtIsPartyMissionType () {
    const unsigned type = MissionCliGetMissionType();
    // The range test must come first, since shifting a 32-bit value by 32 or more is undefined.
    return type < 32 && (PARTY_MISSION_TYPES >> type & 1) && !(MissionCliGetMissionFlags() & MISSION_FLAG_NO_PARTY);
}

const wchar_t * PtGetTeamDisplayName (unsigned partyId) {
    const wchar_t * name = MissionCliGetTeamName(partyId);
    const unsigned rating = MissionCliGetTeamRating(partyId);
    // Without a rating the name goes back unchanged, and a null name stays null. Otherwise both
    // are joined into one coded text.
    if (!rating || !name)
        return name;
    return TextEncodeFormat(TEXT_TEAM_RATING, TEXT_PARAM_NUMBER_FIRST, rating, TEXT_PARAM_CODED_FIRST, name, 0);
}
