// The loopback game server's world: the maps it serves (the files
// folder's "maps.txt", or a list a test gives) and a play key's stay: the
// map information and the map's manifest, after the client's 0x8f the map
// entry with the clock and the player's controlled agent, and the agent
// clock every 100 ms while the client is in the map.
#include "zq/netsrv/gcsrv.h"
#include "zq/netsrv/gcsrvlocal.h"

#include "base/os/win32/exe/exeaddr.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charmission.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charstat.h"
#include "zq/char/cli/charvendor.h"
#include "zq/guild/cli/guildwire.h"
#include "zq/mission/cli/mcwire.h"
#include "zq/party/cli/partywire.h"

#include "engine/agent/agwire.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// The mission ids the client knows are below this.
constexpr uint32_t WORLD_MISSIONS = 877;
// Bounds of the list of maps.
constexpr size_t WORLD_MAPS_MAX = 64;
constexpr size_t WORLD_MAP_FILES_MAX = 4096;
// A file id has its top bit clear (set, it names a previous version).
constexpr uint32_t WORLD_FILE_ID_MAX = 0x7fffffff;
// The agent clock's period.
constexpr uint32_t WORLD_CLOCK_MS = 100;
// The stay's identity: an outpost of district 1 in region 0, the player
// standing at the map's origin on the ground, facing code 0.
constexpr uint32_t WORLD_MAP_KIND = 0;
constexpr uint32_t WORLD_DISTRICT = 1;
constexpr uint32_t WORLD_REGION = 0;
constexpr uint32_t WORLD_MANIFEST_VERSION = 1;
// A connect order's region: the client keeps its own.
constexpr uint32_t WORLD_REGION_KEPT = 0xfd;
// Players are numbered from 1, their agents from this.
constexpr uint32_t WORLD_AGENT_BASE = 100;

struct Hooks {
    FGcSrvWorldEnter enter;
    FGcSrvWorldMessage message;
};
std::vector<Hooks> & WorldHooks () {
    static std::vector<Hooks> s_hooks;
    return s_hooks;
}

// Reads one decimal number of a line; false when the word is none.
bool ReadNumber (const std::string & word, uint32_t * value) {
    if (word.empty() || word.size() > 10 || word.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long long v = strtoull(word.c_str(), nullptr, 10);
    if (v > 0xffffffffull)
        return false;
    *value = (uint32_t)v;
    return true;
}

// One line of maps.txt: the reason it is refused, or null.
const char * ReadMapLine (const std::string & line, const std::vector<GcSrvMap> & maps, GcSrvMap * out) {
    std::stringstream in(line);
    std::string word;
    std::vector<uint32_t> numbers;
    while (in >> word) {
        uint32_t v;
        if (!ReadNumber(word, &v))
            return "a word that is no decimal number";
        if (numbers.size() >= WORLD_MAP_FILES_MAX + 2)
            return "more files than a map may list";
        numbers.push_back(v);
    }
    if (numbers.size() < 2)
        return "no map file id";
    if (numbers[0] >= WORLD_MISSIONS)
        return "a mission id past the missions";
    for (size_t i = 1; i < numbers.size(); ++i)
        if (!numbers[i] || numbers[i] > WORLD_FILE_ID_MAX)
            return "a file id that names no file";
    for (const GcSrvMap & m : maps)
        if (m.missionId == numbers[0])
            return "a mission listed twice";
    out->missionId = numbers[0];
    out->mapFileId = numbers[1];
    out->files.assign(numbers.begin() + 2, numbers.end());
    return nullptr;
}

const GcSrvMap * FindMap (const GcSrv * srv, uint32_t missionId) {
    for (const GcSrvMap & m : srv->maps)
        if (m.missionId == missionId)
            return &m;
    return nullptr;
}

// The manifest's id list: the count, the first id, then each further id
// as its step from the one before (ascending, without repeats).
std::vector<uint8_t> EncodeIdList (std::vector<uint32_t> ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::vector<uint8_t> out;
    const auto put = [&out] (uint32_t v, unsigned bytes) {
        for (unsigned i = 0; i < bytes; ++i)
            out.push_back((uint8_t)(v >> (8 * i)));
    };
    put((uint32_t)ids.size(), 2);
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i == 0) {
            put(ids[0], 4);
            continue;
        }
        const uint32_t step = ids[i] - ids[i - 1];
        if (step <= 254)
            put(step - 1, 1);
        else if (step - 255 <= 0xffff) {
            put(254, 1);
            put(step - 255, 2);
        } else {
            put(255, 1);
            put(step, 4);
        }
    }
    return out;
}

void SendManifest (MsgConn * conn, const GcSrvMap & map) {
    std::vector<uint32_t> ids = map.files;
    ids.push_back(map.mapFileId);
    const std::vector<uint8_t> list = EncodeIdList(ids);
    const McMsgValue phase = { MS_MSG_MANIFEST_PHASE, 1 };
    GcSrvSendGame(conn, sizeof(phase), &phase);
    auto * data = new McMsgManifestData{};
    data->code = MS_MSG_MANIFEST_DATA;
    for (size_t at = 0; at < list.size(); at += sizeof(data->data)) {
        data->count = (uint32_t)std::min(list.size() - at, sizeof(data->data));
        MemCopy(data->data, list.data() + at, data->count);
        GcSrvSendGame(conn, sizeof(*data), data);
    }
    delete data;
    const McMsgValue3 manifest = { MS_MSG_MANIFEST, 0, map.missionId, WORLD_MANIFEST_VERSION };
    GcSrvSendGame(conn, sizeof(manifest), &manifest);
}

void PlaceCharacter (GcSrvClient * client, MsgConn * conn);

// The travel bits (CHAR_MSG_TRAVEL_BITS) of the maps' missions; a mission
// past the words the client keeps is left out.
void SendTravelBits (const std::vector<GcSrvMap> & maps, MsgConn * conn) {
    CharMsgTravelBits record = { CHAR_MSG_TRAVEL_BITS, 0, {} };
    for (const GcSrvMap & map : maps)
        if (map.missionId / 32 < CHAR_TRAVEL_WORDS_MAX) {
            record.words[map.missionId / 32] |= 1u << (map.missionId % 32);
            record.wordCount = std::max(record.wordCount, map.missionId / 32 + 1);
        }
    GcSrvSendGame(conn, sizeof(record), &record);
}

// After the manifest: the map entry, the clock, the controlled agent.
void EnterMap (GcSrvClient * client, MsgConn * conn) {
    GcSrvStay & stay = client->stay;
    auto * enter = new McMsgMapEnter{};
    enter->code = MS_MSG_MAP_ENTER;
    enter->playerId = stay.playerId;
    enter->missionId = stay.missionId;
    enter->mapKind = WORLD_MAP_KIND;
    enter->district = WORLD_DISTRICT;
    enter->region = WORLD_REGION;
    enter->mapFileId = stay.mapFileId;
    wcsncpy(enter->characterName, stay.character.c_str(), std::size(enter->characterName) - 1);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    MemCopy(enter->serverTime, &now, sizeof(enter->serverTime));
    GcSrvSendGame(conn, sizeof(*enter), enter);
    delete enter;
    const AgentMsgTimeRec base = { AGENT_MSG_TIME_BASE, stay.clockMs };
    GcSrvSendGame(conn, sizeof(base), &base);
    if (client->srv->holdPlacing) {
        stay.stage = GC_SRV_STAY_HELD;
        LogMsg(0, "Loopback server: %ls entered mission %u; the character waits to be placed", stay.character.c_str(), stay.missionId);
        return;
    }
    PlaceCharacter(client, conn);
}

// The character on the map: the controlled agent and what the client
// learns of it with it.
void PlaceCharacter (GcSrvClient * client, MsgConn * conn) {
    GcSrvStay & stay = client->stay;
    const CharMsgControlledAgent controlled = { CHAR_MSG_CONTROLLED_AGENT, stay.agent };
    GcSrvSendGame(conn, sizeof(controlled), &controlled);
    // A character standing at the origin, facing +x (its facing code 0),
    // at full speed; the player whose character it is is its value.
    AgentMsgCreateRec create = AgentMsgStandingRec(stay.agent, ZQ_AGENTDEF_CHAR, stay.playerId, 0, 0, 288);
    create.facing = 0;
    create.pointTime = stay.clockMs;
    GcSrvSendGame(conn, sizeof(create), &create);
    // The character's profession, as it was created (no second one).
    if (stay.profession) {
        const CharMsgAgentProfessions professions = { CHAR_MSG_AGENT_PROFESSIONS, stay.agent, stay.profession, 0 };
        GcSrvSendGame(conn, sizeof(professions), &professions);
    }
    // The controlled character's level and experience (at the start of
    // its level): the attributes window's and the experience bar's.
    const CharMsgStat experience = { CHAR_MSG_STAT, CHAR_STAT_EXPERIENCE, CharCliGetLevelStart(stay.level) };
    GcSrvSendGame(conn, sizeof(experience), &experience);
    const CharMsgStat level = { CHAR_MSG_STAT, CHAR_STAT_LEVEL, stay.level };
    GcSrvSendGame(conn, sizeof(level), &level);
    // The places the character may travel to, which its world map names:
    // those of the maps the server serves.
    SendTravelBits(client->srv->maps, conn);
    // The guild data of a player in no guild: none to send but its end.
    const uint32_t guildReady[] = { GS_MSG_DATA_READY };
    GcSrvSendGame(conn, sizeof(guildReady), guildReady);
    stay.stage = GC_SRV_STAY_IN_MAP;
    stay.lastTick = GetTickCount();
    LogMsg(0, "Loopback server: %ls entered mission %u (map file %u) as agent %u", stay.character.c_str(), stay.missionId, stay.mapFileId, stay.agent);
    for (const Hooks & h : WorldHooks())
        if (h.enter)
            h.enter(client, conn);
    // A party of its own, as every player has on entering (after its
    // player record, so that its row names it): an empty
    // transfer of the party (its id the player's), named the player's own,
    // then the player joining it.
    const uint32_t party = stay.playerId;
    const uint32_t partyBegin[] = { PS_MSG_TRANSFER_BEGIN, party };
    const uint32_t partyEnd[] = { PS_MSG_TRANSFER_END, party };
    const uint32_t ownParty[] = { PS_MSG_OWN_PARTY, party, 1 };
    const uint32_t partyPlayer[] = { PS_MSG_PLAYER_ADD, party, stay.playerId, 0 };
    GcSrvSendGame(conn, sizeof(partyBegin), partyBegin);
    GcSrvSendGame(conn, sizeof(partyEnd), partyEnd);
    GcSrvSendGame(conn, sizeof(ownParty), ownParty);
    GcSrvSendGame(conn, sizeof(partyPlayer), partyPlayer);
}

} // namespace

unsigned GcSrvSetMaps (GcSrv * srv, const char text[]) {
    std::vector<GcSrvMap> maps;
    std::stringstream in(text ? text : "");
    std::string line;
    unsigned number = 0;
    while (std::getline(in, line)) {
        ++number;
        const size_t comment = line.find('#');
        if (comment != std::string::npos)
            line.erase(comment);
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        GcSrvMap map;
        if (maps.size() >= WORLD_MAPS_MAX) {
            LogMsg(2, "Loopback server: maps.txt line %u refused: more than %u maps", number, (unsigned)WORLD_MAPS_MAX);
            continue;
        }
        if (const char * why = ReadMapLine(line, maps, &map)) {
            LogMsg(2, "Loopback server: maps.txt line %u refused: %s", number, why);
            continue;
        }
        maps.push_back(std::move(map));
    }
    CCritSectLock lock(&srv->lock);
    srv->maps = std::move(maps);
    return (unsigned)srv->maps.size();
}

unsigned GcSrvReadMaps (GcSrv * srv, const wchar_t folder[]) {
    const std::wstring path = std::wstring(folder) + L"\\maps.txt";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        LogMsg(1, "Loopback server: no maps.txt in %ls: no maps served", folder);
        return GcSrvSetMaps(srv, "");
    }
    // A list of 64 maps of 4096 ids each stays well below this.
    constexpr DWORD MAPS_TEXT_MAX = 4u << 20;
    std::string text;
    char buffer[4096];
    DWORD n = 0;
    bool whole = true;
    while (ReadFile(file, buffer, sizeof(buffer), &n, nullptr) && n) {
        if (text.size() + n > MAPS_TEXT_MAX) {
            whole = false;
            break;
        }
        text.append(buffer, n);
    }
    CloseHandle(file);
    if (!whole) {
        LogMsg(2, "Loopback server: maps.txt in %ls is past %u bytes: no maps served", folder, (unsigned)MAPS_TEXT_MAX);
        return GcSrvSetMaps(srv, "");
    }
    return GcSrvSetMaps(srv, text.c_str());
}

void GcSrvWorldAddHooks (FGcSrvWorldEnter enter, FGcSrvWorldMessage message) {
    WorldHooks().push_back({ enter, message });
}

void GcSrvWorldConnected (GcSrvClient * client, MsgConn * conn, uint32_t serverKey) {
    GcSrv * srv = client->srv;
    GcSrv * auth = srv->auth;
    if (!auth)
        return;
    GcSrvKey key;
    {
        CCritSectLock lock(&auth->lock);
        const auto found = auth->keys.find(serverKey);
        if (found == auth->keys.end() || found->second.create)
            return;
        key = found->second;
        // A play key is good for one connection.
        auth->keys.erase(found);
    }
    if (srv->maps.empty()) {
        LogMsg(2, "Loopback server: %ls asks for mission %u, but no maps are served", key.character.c_str(), key.missionId);
        return;
    }
    const GcSrvMap * map = key.missionId ? FindMap(srv, key.missionId) : &srv->maps[0];
    if (!map) {
        LogMsg(1, "Loopback server: mission %u is not served; %ls goes to the start map", key.missionId, key.character.c_str());
        map = &srv->maps[0];
    }
    // The character's other connections end: it is here now.
    for (GcSrvClient * other : srv->clients)
        if (other != client && !other->closed && other->stay.stage != GC_SRV_STAY_NONE && other->stay.account == key.account && other->stay.character == key.character)
            GcSrvCloseClient(other);
    GcSrvStay & stay = client->stay;
    stay = {};
    stay.account = key.account;
    stay.character = key.character;
    stay.profession = key.profession < CHAR_PROFESSIONS ? key.profession : 0;
    stay.level = key.level >= 1 && key.level <= CHAR_LEVELS ? key.level : 1;
    stay.missionId = map->missionId;
    stay.mapFileId = map->mapFileId;
    stay.playerId = ++srv->lastPlayer;
    stay.agent = WORLD_AGENT_BASE + stay.playerId;
    const McMsgMapInfo info = { MS_MSG_MAP_INFO, stay.playerId, stay.missionId, WORLD_MAP_KIND, WORLD_DISTRICT, WORLD_REGION, 0 };
    GcSrvSendGame(conn, sizeof(info), &info);
    SendManifest(conn, *map);
    stay.stage = GC_SRV_STAY_MANIFEST;
}

bool GcSrvWorldOnMessage (GcSrvClient * client, MsgConn * conn, uint32_t code, const void * record, unsigned bytes) {
    GcSrvStay & stay = client->stay;
    if (stay.stage == GC_SRV_STAY_NONE)
        return false;
    switch (code) {
        case MC_MSG_MANIFEST_DONE:
            if (stay.stage == GC_SRV_STAY_MANIFEST)
                EnterMap(client, conn);
            return true;
        case MC_MSG_MAP_REFUSED:
            // The client cannot load the map: the stay ends.
            LogMsg(1, "Loopback server: %ls refused map file %u of mission %u", stay.character.c_str(), stay.mapFileId, stay.missionId);
            stay.stage = GC_SRV_STAY_NONE;
            GcSrvCloseClient(client);
            return true;
        default:
            break;
    }
    if (stay.stage != GC_SRV_STAY_IN_MAP)
        return false;
    for (const Hooks & h : WorldHooks())
        if (h.message && h.message(client, conn, code, record, bytes))
            return true;
    return false;
}

unsigned GcSrvHoldPlacing (GcSrv * srv, bool hold) {
    CCritSectLock lock(&srv->lock);
    srv->holdPlacing = hold;
    if (hold)
        return 0;
    unsigned placed = 0;
    for (GcSrvClient * c : srv->clients) {
        if (c->closed || !c->conn || c->stay.stage != GC_SRV_STAY_HELD)
            continue;
        PlaceCharacter(c, c->conn);
        ++placed;
    }
    return placed;
}

unsigned GcSrvHandOver (GcSrv * srv, uint32_t missionId) {
    CCritSectLock lock(&srv->lock);
    GcSrv * auth = srv->auth;
    ExeAddr addr = {};
    if (!auth || !ExeAddrParse(&addr, L"127.0.0.1", srv->port))
        return 0;
    unsigned sent = 0;
    for (GcSrvClient * c : srv->clients) {
        const GcSrvStay & stay = c->stay;
        if (c->closed || !c->conn || stay.stage != GC_SRV_STAY_IN_MAP)
            continue;
        McMsgConnectOrder order = {};
        order.code = MS_MSG_CONNECT_ORDER;
        {
            CCritSectLock authLock(&auth->lock);
            order.serverKey = GcSrvAuthAddKey(auth, { stay.account, false, stay.character, missionId, stay.profession, stay.level });
        }
        static_assert(sizeof(addr) == sizeof(order.serverBlock));
        MemCopy(order.serverBlock, &addr, sizeof(addr));
        order.region = WORLD_REGION_KEPT;
        order.missionId = missionId;
        GcSrvSendGame(c->conn, sizeof(order), &order);
        LogMsg(0, "Loopback server: %ls is handed over to mission %u", stay.character.c_str(), missionId);
        ++sent;
    }
    return sent;
}

void GcSrvWorldTick (GcSrv * srv, uint32_t nowMs) {
    for (GcSrvClient * c : srv->clients) {
        GcSrvStay & stay = c->stay;
        if (c->closed || !c->conn || stay.stage != GC_SRV_STAY_IN_MAP)
            continue;
        const uint32_t elapsed = nowMs - stay.lastTick;
        if (elapsed < WORLD_CLOCK_MS)
            continue;
        stay.lastTick = nowMs;
        stay.clockMs += elapsed;
        const AgentMsgTimeRec time = { AGENT_MSG_TIME, elapsed };
        GcSrvSendGame(c->conn, sizeof(time), &time);
    }
}
