// The loopback server's characters in the map: the players' characters and
// monsters it puts on its connections, the moves, stops, turns and chat
// lines of the connection that plays a character relayed to the others,
// and a character of its own that wanders and speaks now and then.
#include "zq/netsrv/gcsrv.h"
#include "zq/netsrv/gcsrvlocal.h"

#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charmove.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"
#include "zq/char/cli/charworld.h"
#include "zq/comm/comm.h"

#include "engine/agent/agwire.h"

#include "net/msg/msgrecord.h"

#include "base/rtl/mem.h"
#include "base/rtl/str.h"

#include <cmath>
#include <cstddef>
#include <cwchar>
#include <limits>
#include <map>
#include <string>
#include <vector>

struct GcSrvCharWorld {
    struct Player {
        uint32_t agent = 0;
        std::wstring name;
        uint32_t appearance = 0;
        uint32_t level = 1;
        float x = 0;
        float y = 0;
        bool server = false; // one of the server's own, shown to each entering connection
        bool stopped = false; // (x, y) where its client stopped it, not where it was going
        unsigned turns = 0; // the turns its client began (a turn at a rate other than 0)
    };
    std::map<uint32_t, Player> players; // by player id
    // The player a connection plays, and the texts it sent (their ring
    // slot).
    std::map<GcSrvClient *, uint32_t> playing;
    std::map<GcSrvClient *, uint32_t> textsSent;
    // The wanderer: its player (0 none), its two spots, its line and
    // the server's loops until its next step.
    uint32_t wanderer = 0;
    float spots[2][2] = {};
    unsigned nextSpot = 0;
    std::wstring line; // the greeting of each connection entering
    std::wstring remark; // said on its walks
    unsigned loops = 0;
    unsigned stepLoops = 0;
    unsigned steps = 0;
};

namespace {

// The server's loop runs every 20 ms at most: the wanderer steps every
// 150 loops (3 s or more) unless told otherwise.
constexpr unsigned WANDER_LOOPS = 150;

GcSrvCharWorld & World (GcSrv * srv) {
    if (!srv->chars)
        srv->chars = new GcSrvCharWorld;
    return *srv->chars;
}

bool Open (const GcSrvClient * c) {
    return !c->closed && c->conn && MsgConnIsEstablished(c->conn);
}

// Under the lock: to every open connection but the one given.
unsigned SendAll (GcSrv * srv, unsigned bytes, const void * record, const GcSrvClient * except = nullptr) {
    unsigned sent = 0;
    for (GcSrvClient * c : srv->clients)
        if (c != except && Open(c)) {
            MsgConnSend(c->conn, bytes, record);
            MsgConnFlush(c->conn);
            ++sent;
        }
    return sent;
}

template <class T>
unsigned SendAll (GcSrv * srv, const T & record, const GcSrvClient * except = nullptr) {
    return SendAll(srv, sizeof(record), &record, except);
}

// Under the lock: to every open connection in the map (playing a
// character) but the one given; the others (a creation connection, one
// still fetching its manifest) know none of the map's agents.
void SendInMap (GcSrv * srv, unsigned bytes, const void * record, const GcSrvClient * except = nullptr) {
    if (!srv->chars)
        return;
    for (const auto & [c, played] : srv->chars->playing)
        if (c != except && Open(c)) {
            MsgConnSend(c->conn, bytes, record);
            MsgConnFlush(c->conn);
        }
}

template <class T>
void SendInMap (GcSrv * srv, const T & record, const GcSrvClient * except = nullptr) {
    SendInMap(srv, sizeof(record), &record, except);
}

void SendTo (GcSrvClient * c, unsigned bytes, const void * record) {
    MsgConnSend(c->conn, bytes, record);
    MsgConnFlush(c->conn);
}

// A standing agent of definition 1 at (x, y), moving at 300 units a
// second: to one connection, or to every one.
void SendCreate (GcSrv * srv, uint32_t agent, uint32_t defValue, float x, float y, GcSrvClient * only = nullptr) {
    const AgentMsgCreateRec create = AgentMsgStandingRec(agent, ZQ_AGENTDEF_CHAR, defValue, x, y, 300);
    if (only)
        SendTo(only, sizeof(create), &create);
    else
        SendAll(srv, sizeof(create), &create);
}

// A character's level, then its energy and health, full: what its bars
// show. Health is 100 at level 1 and 20 more a level, energy 20 and 1 more
// every second level.
void SendStats (GcSrv * srv, const GcSrvCharWorld::Player & p, GcSrvClient * only) {
    const CharMsgFightLevel level = { CHAR_MSG_FIGHT_LEVEL, p.agent, p.level };
    const CharMsgFightStat energy = { CHAR_MSG_FIGHT_STAT, p.agent, CHAR_FIGHT_STAT_ENERGY, 20 + (p.level - 1) / 2, 1, 0 };
    const CharMsgFightStat health = { CHAR_MSG_FIGHT_STAT, p.agent, CHAR_FIGHT_STAT_HEALTH, 100 + 20 * (p.level - 1), 1, 0 };
    auto send = [&] (unsigned bytes, const void * record) {
        if (only)
            SendTo(only, bytes, record);
        else
            SendAll(srv, bytes, record);
    };
    send(sizeof(level), &level);
    send(sizeof(energy), &energy);
    send(sizeof(health), &health);
}

void SendPlayer (GcSrv * srv, uint32_t playerId, const GcSrvCharWorld::Player & p, GcSrvClient * only = nullptr) {
    CharMsgPlayer record = { CHAR_MSG_PLAYER, playerId, p.agent, p.appearance, {} };
    StrCopy(record.name, p.name.c_str(), CHAR_PLAYER_NAME_CHARS);
    if (only)
        SendTo(only, sizeof(record), &record);
    else
        SendAll(srv, sizeof(record), &record);
    if (p.agent)
        SendStats(srv, p, only);
}

// A chat line to every open connection (to those in the map with inMap),
// or to one.
void SendLine (GcSrv * srv, uint32_t channel, uint32_t playerId, const std::wstring & name, const wchar_t text[], GcSrvClient * only = nullptr, bool inMap = false) {
    auto * line = static_cast<CommMsgChatLine *>(MemAlloc(sizeof(CommMsgChatLine), MEM_FLAG_ZERO, __FILE__, __LINE__));
    *line = { COMM_MSG_CHAT_LINE, channel, playerId, {}, {} };
    StrCopy(line->sender, name.c_str(), COMM_SENDER_CHARS);
    StrCopy(line->text, text, COMM_TEXT_CHARS);
    if (only)
        SendTo(only, sizeof(*line), line);
    else if (inMap)
        SendInMap(srv, sizeof(*line), line);
    else
        SendAll(srv, sizeof(*line), line);
    MemFree(line);
}

// Under the lock: the agent the connection plays, 0 none.
uint32_t AgentOf (GcSrvCharWorld & w, GcSrvClient * client, uint32_t * playerId) {
    auto found = w.playing.find(client);
    if (found == w.playing.end())
        return 0;
    *playerId = found->second;
    return w.players[found->second].agent;
}

// Where a player's character is kept standing, from a move's or a stop's
// point (a point that is no number keeps the last one).
void Place (GcSrvCharWorld & w, uint32_t playerId, float x, float y, bool stopped) {
    auto found = w.players.find(playerId);
    if (found == w.players.end() || !std::isfinite(x) || !std::isfinite(y))
        return;
    found->second.x = x;
    found->second.y = y;
    found->second.stopped = stopped;
}

// The road into the map (gcsrvworld.cpp) hands each stay to the characters.

// The appearance word of the stay's character, from its account's summary
// (0 when the authentication server does not know it).
uint32_t StayAppearance (GcSrv * srv, const GcSrvStay & stay) {
    GcSrv * auth = srv->auth;
    if (!auth)
        return 0;
    CCritSectLock lock(&auth->lock);
    for (const GcSrvAccount & account : auth->accounts) {
        if (account.name != stay.account)
            continue;
        for (const GcAuthMsgCharacter & c : account.characters) {
            if (stay.character != std::wstring(c.name, wcsnlen(c.name, GC_CHARACTER_CHARS)))
                continue;
            CharSummaryData data;
            if (c.summaryBytes <= GC_SUMMARY_BYTES && CharSummaryUnpack(&data, c.summaryBytes, c.summary, nullptr))
                return data.appearance;
            return 0;
        }
    }
    return 0;
}

void OnStayEnter (GcSrvClient * client, MsgConn *) {
    const GcSrvStay & stay = client->stay;
    GcSrvCharEnter(client, stay.playerId, stay.agent, stay.character.c_str(), StayAppearance(client->srv, stay), stay.level, 0, 0);
}

struct Hooks {
    Hooks() { GcSrvWorldAddHooks(OnStayEnter, GcSrvCharOnMessage); }
};
const Hooks s_hooks;

} // namespace

bool GcSrvCharAddPlayer (GcSrv * srv, uint32_t playerId, uint32_t agent, const wchar_t name[], uint32_t appearance, float x, float y, bool own) {
    CCritSectLock lock(&srv->lock);
    GcSrvCharWorld & w = World(srv);
    GcSrvClient * newest = nullptr;
    for (GcSrvClient * c : srv->clients)
        if (Open(c))
            newest = c;
    if (!newest)
        return false;
    GcSrvCharWorld::Player & p = w.players[playerId];
    p = { .agent = agent, .name = name ? name : L"", .appearance = appearance, .x = x, .y = y };
    SendCreate(srv, agent, playerId, x, y);
    SendPlayer(srv, playerId, p);
    if (own) {
        w.playing[newest] = playerId;
        const CharMsgControlledAgent controlled = { CHAR_MSG_CONTROLLED_AGENT, agent };
        MsgConnSend(newest->conn, sizeof(controlled), &controlled);
        MsgConnFlush(newest->conn);
    }
    return true;
}

void GcSrvCharAddServerPlayer (GcSrv * srv, uint32_t playerId, uint32_t agent, const wchar_t name[], uint32_t appearance, float x, float y) {
    CCritSectLock lock(&srv->lock);
    GcSrvCharWorld::Player & p = World(srv).players[playerId];
    p = { .agent = agent, .name = name ? name : L"", .appearance = appearance, .x = x, .y = y, .server = true };
    if (srv->auth)
        GcSrvAuthSetWorldName(srv->auth, playerId, p.name);
}

void GcSrvCharTellAuth (GcSrv * game) {
    if (!game->auth || !game->chars)
        return;
    for (const auto & [id, p] : game->chars->players)
        if (p.server)
            GcSrvAuthSetWorldName(game->auth, id, p.name);
}

void GcSrvCharEnter (GcSrvClient * client, uint32_t playerId, uint32_t agent, const wchar_t name[], uint32_t appearance, uint32_t level, float x, float y) {
    GcSrv * srv = client->srv;
    GcSrvCharWorld & w = World(srv);
    if (!Open(client))
        return;
    // The characters already in the map come to the newcomer: the
    // server's own and the other connections' players.
    for (const auto & [id, p] : w.players) {
        bool shown = p.server;
        for (const auto & [c, played] : w.playing)
            shown = shown || (played == id && c != client && Open(c));
        if (!shown || !p.agent || id == playerId)
            continue;
        SendCreate(srv, p.agent, id, p.x, p.y, client);
        SendPlayer(srv, id, p, client);
    }
    // The newcomer's character comes to the others; its record to all.
    GcSrvCharWorld::Player & own = w.players[playerId];
    own = { .agent = agent, .name = name ? name : L"", .appearance = appearance, .level = level, .x = x, .y = y };
    w.playing[client] = playerId;
    for (GcSrvClient * c : srv->clients)
        if (c != client && Open(c) && w.playing.count(c))
            SendCreate(srv, agent, playerId, x, y, c);
    for (GcSrvClient * c : srv->clients)
        if (Open(c) && w.playing.count(c))
            SendPlayer(srv, playerId, own, c);
    // The wanderer greets the newcomer.
    auto wanderer = w.players.find(w.wanderer);
    if (wanderer != w.players.end() && !w.line.empty())
        SendLine(srv, 3, w.wanderer, wanderer->second.name, w.line.c_str(), client);
}

bool GcSrvCharAddMonster (GcSrv * srv, uint32_t agent, uint32_t classId, uint32_t modelFile, float x, float y) {
    CCritSectLock lock(&srv->lock);
    const CharMsgMonsterClass monsterClass = { CHAR_MSG_MONSTER_CLASS, classId, modelFile, 0 };
    if (!SendAll(srv, sizeof(monsterClass), &monsterClass))
        return false;
    SendCreate(srv, agent, CHAR_CLASS_MONSTER_BASE + classId, x, y);
    return true;
}

bool GcSrvCharRemove (GcSrv * srv, uint32_t agent) {
    CCritSectLock lock(&srv->lock);
    const AgentMsgAgentRec remove = { AGENT_MSG_REMOVE, agent };
    return SendAll(srv, remove) != 0;
}

bool GcSrvCharWalk (GcSrv * srv, uint32_t agent, float x, float y) {
    CCritSectLock lock(&srv->lock);
    const AgentMsgMoveRec move = { AGENT_MSG_MOVE, agent, x, y, 0, 0 };
    return SendAll(srv, move) != 0;
}

bool GcSrvCharSay (GcSrv * srv, uint32_t playerId, uint32_t channel, const wchar_t text[]) {
    CCritSectLock lock(&srv->lock);
    GcSrvCharWorld & w = World(srv);
    auto found = w.players.find(playerId);
    const std::wstring name = found != w.players.end() ? found->second.name : L"";
    unsigned before = 0;
    for (GcSrvClient * c : srv->clients)
        before += Open(c);
    SendLine(srv, channel, playerId, name, text);
    return before != 0;
}

bool GcSrvCharGetPlace (GcSrv * srv, uint32_t playerId, float * x, float * y, bool * stopped) {
    CCritSectLock lock(&srv->lock);
    const GcSrvCharWorld & w = World(srv);
    const auto found = w.players.find(playerId);
    if (found == w.players.end())
        return false;
    *x = found->second.x;
    *y = found->second.y;
    *stopped = found->second.stopped;
    return true;
}

bool GcSrvCharGetTurns (GcSrv * srv, uint32_t playerId, unsigned * turns) {
    CCritSectLock lock(&srv->lock);
    const GcSrvCharWorld & w = World(srv);
    const auto found = w.players.find(playerId);
    if (found == w.players.end())
        return false;
    *turns = found->second.turns;
    return true;
}

bool GcSrvCharTick (GcSrv * srv, uint32_t ms) {
    CCritSectLock lock(&srv->lock);
    const AgentMsgTimeRec time = { AGENT_MSG_TIME, ms };
    return SendAll(srv, time) != 0;
}

void GcSrvCharSetWanderer (GcSrv * srv, uint32_t playerId, const float from[2], const float to[2], const wchar_t greeting[], unsigned stepLoops, const wchar_t remark[]) {
    CCritSectLock lock(&srv->lock);
    GcSrvCharWorld & w = World(srv);
    w.wanderer = playerId;
    w.spots[0][0] = from[0];
    w.spots[0][1] = from[1];
    w.spots[1][0] = to[0];
    w.spots[1][1] = to[1];
    w.line = greeting ? greeting : L"";
    w.remark = remark ? remark : L"";
    w.loops = 0;
    w.steps = 0;
    w.stepLoops = stepLoops ? stepLoops : WANDER_LOOPS;
}

void GcSrvCharClientGone (GcSrvClient * client) {
    GcSrv * srv = client->srv;
    if (!srv->chars)
        return;
    GcSrvCharWorld & w = *srv->chars;
    w.textsSent.erase(client);
    auto it = w.playing.find(client);
    if (it == w.playing.end())
        return;
    const uint32_t playerId = it->second;
    w.playing.erase(it);
    auto found = w.players.find(playerId);
    if (found == w.players.end() || found->second.server)
        return;
    const AgentMsgAgentRec remove = { AGENT_MSG_REMOVE, found->second.agent };
    for (const auto & [c, played] : w.playing)
        if (Open(c))
            SendTo(c, sizeof(remove), &remove);
    w.players.erase(found);
}

void GcSrvCharUpdate (GcSrv * srv) {
    if (!srv->chars)
        return;
    GcSrvCharWorld & w = *srv->chars;
    // A connection that ended takes its character out of the others' maps.
    std::vector<GcSrvClient *> ended;
    for (const auto & [c, played] : w.playing)
        if (!Open(c))
            ended.push_back(c);
    for (GcSrvClient * c : ended)
        GcSrvCharClientGone(c);
    // A wanderer whose spots are one stands: it only greets.
    if (!w.wanderer || (w.spots[0][0] == w.spots[1][0] && w.spots[0][1] == w.spots[1][1]))
        return;
    if (++w.loops < w.stepLoops)
        return;
    w.loops = 0;
    auto found = w.players.find(w.wanderer);
    if (found == w.players.end() || !found->second.agent)
        return;
    const float * spot = w.spots[w.nextSpot];
    w.nextSpot ^= 1;
    found->second.x = spot[0];
    found->second.y = spot[1];
    // Only the connections in the map know its agent.
    const AgentMsgMoveRec move = { AGENT_MSG_MOVE, found->second.agent, spot[0], spot[1], 0, 0 };
    for (const auto & [c, played] : w.playing)
        if (Open(c))
            SendTo(c, sizeof(move), &move);
    if (w.steps++ % 2 == 0 && !w.remark.empty())
        SendLine(srv, 3, w.wanderer, found->second.name, w.remark.c_str(), nullptr, true);
}

void GcSrvCharDestroy (GcSrv * srv) {
    delete srv->chars;
    srv->chars = nullptr;
}

bool GcSrvCharOnMessage (GcSrvClient * client, MsgConn * conn, uint32_t code, const void * record, unsigned bytes) {
    GcSrv * srv = client->srv;
    GcSrvCharWorld & w = World(srv);
    uint32_t playerId = 0;
    const uint32_t agent = AgentOf(w, client, &playerId);
    switch (code) {
        case CHAR_MSG_MOVE:
        case CHAR_MSG_MOVE_TO_POINT: {
            if (!agent || bytes < 20)
                return false;
            // A move the client made itself goes to the others; one it
            // asks the server for comes back to it too. Both records have
            // the point's place.
            static_assert(offsetof(CharMsgMoveToPoint, point.plane) == offsetof(CharMsgMove, plane));
            const auto m = MsgRecordCopy<CharMsgMove>(record, bytes);
            const AgentMsgMoveRec move = { AGENT_MSG_MOVE, agent, m.x, m.y, m.plane & 0xffff, m.plane & 0xffff };
            SendInMap(srv, move, code == CHAR_MSG_MOVE ? client : nullptr);
            // A connection entering later sees it where it was going.
            Place(w, playerId, m.x, m.y, false);
            return true;
        }
        case CHAR_MSG_STOP: {
            if (!agent || bytes < 16)
                return false;
            const auto m = MsgRecordCopy<CharMsgStop>(record, bytes);
            const AgentMsgAgentRec stop = { AGENT_MSG_STOP, agent };
            const AgentMsgSetPointRec place = { AGENT_MSG_SET_POINT, agent, m.x, m.y, m.plane & 0xffff };
            SendInMap(srv, stop, client);
            SendInMap(srv, place, client);
            Place(w, playerId, m.x, m.y, true);
            return true;
        }
        case CHAR_MSG_TURN: {
            if (!agent || bytes < 16)
                return false;
            const auto m = MsgRecordCopy<CharMsgTurn>(record, bytes);
            const float rate = m.rate;
            if (rate != 0 && std::isfinite(rate)) {
                if (auto found = w.players.find(playerId); found != w.players.end())
                    ++found->second.turns;
                const float inf = std::numeric_limits<float>::infinity();
                const AgentMsgRotateRec rotate = { AGENT_MSG_ROTATE, agent, rate > 0 ? inf : -inf, std::fabs(rate) * CHAR_TURN_RADIANS_PER_SECOND };
                SendInMap(srv, rotate, client);
            } else {
                const AgentMsgAgentRec stop = { AGENT_MSG_STOP_ROTATION, agent };
                const AgentMsgSetDirectionRec direction = { AGENT_MSG_SET_DIRECTION, agent, m.facingX, m.facingY, 0 };
                SendInMap(srv, stop, client);
                SendInMap(srv, direction, client);
            }
            return true;
        }
        case COMM_MSG_TEXT: {
            if (bytes < sizeof(CommMsgText))
                return false;
            const auto * text = static_cast<const CommMsgText *>(record);
            const uint32_t slot = w.textsSent[client]++ % COMM_SENT_SLOTS;
            uint32_t channel = 0;
            if (text->text[0] == L'"') {
                // A whisper goes over the log-in connection: the client is
                // asked to send the slot's text there.
                const CommMsgForward forward = { COMM_MSG_FORWARD, slot };
                MsgConnSend(conn, sizeof(forward), &forward);
                MsgConnFlush(conn);
                return true;
            }
            if (!CommChannelOfDesignator(text->text[0], &channel) || !text->text[1])
                return false;
            auto found = w.players.find(playerId);
            const std::wstring name = found != w.players.end() ? found->second.name : L"";
            if (srv->report)
                srv->report("chat line", name.c_str(), channel);
            SendLine(srv, channel, playerId, name, text->text + 1, nullptr, true);
            return true;
        }
        default:
            return false;
    }
}
