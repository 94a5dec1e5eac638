// The game server's player records: each player's agent, appearance and
// name, checked against the agent worlds.
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charlocal.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"
#include "zq/char/cli/charworld.h"

#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/agent/agent.h"
#include "engine/text/text.h"
#include "net/msg/msg.h"
#include "net/msg/msgrecord.h"

#include <cstring>
#include <iterator>

namespace {

// Shown as it stands: parameter 7 of string 8.
constexpr uint32_t CHAR_TEXT_LITERAL = 8;

// The agent's view hears that its display name changed (its name tag).
void Renamed (unsigned agentId) {
    const CharViewSink * sink = CharWorldSink();
    if (sink && sink->renamed && sink->exists(agentId))
        sink->renamed(agentId);
}

// The agent's display name: the player's name as a literal.
void NameAgent (unsigned agentId, const wchar_t name[]) {
    if (!agentId)
        return;
    if (!name || !name[0])
        (void)CharCliAgentSetName(agentId, nullptr);
    else if (!CharCliAgentSetName(agentId, TextEncodeFormat(CHAR_TEXT_LITERAL, 7, name, 0)))
        LogMsg(2, "Char: agent %u keeps no name", agentId);
    Renamed(agentId);
}

// Whether the player and its agent already carry the name.
bool NameKept (unsigned playerId, unsigned agentId, const wchar_t name[]) {
    const wchar_t * known = CharCliPlayerGetName(playerId);
    if (StrCmp(known ? known : L"", name, -1))
        return false;
    if (!agentId)
        return true;
    const wchar_t * shown = CharCliAgentGetName(agentId);
    if (!name[0])
        return !shown;
    return shown && !StrCmp(shown, TextEncodeFormat(CHAR_TEXT_LITERAL, 7, name, 0), -1);
}

unsigned OnPlayerGone (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes < 8)
        return 1;
    const uint32_t playerId = MsgRecordCopy<CharMsgPlayerGone>(record, bytes).playerId;
    // The player's name leaves its agent with it.
    const unsigned agentId = CharCliPlayerGetAgent(playerId);
    if (agentId && AgentIsValid(agentId))
        NameAgent(agentId, nullptr);
    CharCliPlayerRemoveRecord(playerId);
    return 1;
}

const uint32_t s_playerFields[] = { CHAR_MSG_PLAYER, 0x404, 0x404, 0x404, 0x17 | CHAR_PLAYER_NAME_CHARS << 8 };
const uint32_t s_goneFields[] = { CHAR_MSG_PLAYER_GONE, 0x404 };
const MsgRecvFormat s_recv[] = {
    { s_playerFields, (unsigned)std::size(s_playerFields), CharCliOnPlayerRecord },
    { s_goneFields, (unsigned)std::size(s_goneFields), OnPlayerGone },
};
struct Registration {
    Registration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, nullptr, 0, s_recv, (unsigned)std::size(s_recv)); }
};
const Registration s_registration;

} // namespace

void CharPlayerMsgLink () {
    (void)s_registration;
}

unsigned CharCliOnPlayerRecord (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes < sizeof(CharMsgPlayer)) {
        LogMsgCounted(2, __FILE__, __LINE__, "Char: player record of %u bytes refused", bytes);
        return 1;
    }
    CharMsgPlayer m;
    std::memcpy(&m, record, sizeof(m));
    m.name[CHAR_PLAYER_NAME_CHARS - 1] = 0;
    if (m.agentId && !AgentIsValid(m.agentId)) {
        LogMsgCounted(2, __FILE__, __LINE__, "Char: player record %u refused: no agent %u", m.playerId, m.agentId);
        return 1;
    }
    if (m.agentId && CharCliAgentGetDefValue(m.agentId) != m.playerId) {
        LogMsgCounted(2, __FILE__, __LINE__, "Char: player record %u refused: agent %u is no character of the player", m.playerId, m.agentId);
        return 1;
    }
    // A record that changes nothing does nothing: no rename, no new view.
    const CharPlayerRecord * known = CharCliPlayerGetRecord(m.playerId);
    const bool sameLook = known && known->appearance == m.appearance && CharCliPlayerGetAgent(m.playerId) == m.agentId;
    if (sameLook && NameKept(m.playerId, m.agentId, m.name))
        return 1;
    unsigned before = 0;
    if (!CharPlayerSetKnown(m.playerId, m.appearance, m.agentId, m.name, &before))
        return 1;
    // The agent the player had before is no longer its character.
    if (before && before != m.agentId)
        NameAgent(before, nullptr);
    NameAgent(m.agentId, m.name);
    // A new name alone leaves the look as it is.
    if (!sameLook)
        CharCliViewRefresh(m.agentId);
    return 1;
}
