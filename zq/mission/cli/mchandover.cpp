// Hand-over between game servers and the reconnect record.
#include "zq/mission/cli/missionlocal.h"

#include "zq/mission/cli/mcextern.h"
#include "zq/mission/cli/mcwire.h"
#include "zq/net/cli/gc.h"

#include "base/rtl/crc.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "base/rtl/time.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"

#include <cstring>

namespace {

// Well below the age at which a record expires, so a running timer keeps the stored minute fresh.
constexpr float RECONNECT_TIMER_SECONDS = 60.0f;

// Decides the flag a mission is connected with. It matters later: a connection whose flag is 0
// keeps no reconnect record.
bool FlagOfMission (unsigned missionId) {
    unsigned type = ConstMissionGetClientData(missionId).missionType;
    return type == 2 || type == 14 || type == 18;
}

// Sets itself again after each write, which makes the repetition. Once the state flag is clear it
// returns without a new timer and the chain ends.
void OnReconnectTimer (const EventHdr &, const void *) {
    MissionContext * context = MissionCliContext();
    if (!(context->stateFlags & MISSION_STATE_RECONNECT_TIMER))
        return;
    MissionCliWriteReconnectRecord(context);
    EventSetTimer(RECONNECT_TIMER_SECONDS, OnReconnectTimer, 0);
}

// Zeroes the whole request, so a field that the caller's kind does not set reads as 0 afterwards.
// Callers must fill in the request after this call, not before.
void StartRequest (MissionContext * context) {
    context->stateFlags |= MISSION_STATE_REQUEST_PENDING;
    context->request = {};
}

// Reads file 11 into record; false when there is no valid record.
bool ReadRecord (MissionReconnectRecord * record) {
    HFile file = FileOpenById(MISSION_FILE_RECONNECT, FILE_OPEN_READ, nullptr);
    if (!file)
        return false;
    unsigned bytes = 0;
    const void * data = FileLock(file, &bytes);
    // The check demands the exact record size, so the copy below cannot read past the locked
    // bytes. The caller's record is left untouched when the check fails.
    bool valid = data && MissionCliIsReconnectValid(data, bytes, TimeGetMinutes());
    if (valid)
        std::memcpy(record, data, sizeof(*record));
    // Unlock and close run for valid and invalid records alike; an early return above them would
    // leave the file open.
    if (data)
        FileUnlock(file, data);
    HandleClose(file);
    return valid;
}

// The parameters may lie in the context's deferred slot: the connect writes to the separate
// connect slot, so source and target do not overlap. The stored guild value is not passed on, as
// the connect asks for a current one.
void StartConnect (MissionContext * context, const ConnectParams & p, uint32_t notify) {
    MissionCliConnectGame(p.serverKey, p.connectMission, p.connectFlag, p.serverBlock, p.connectValue, p.connectValue2, notify);
    (void)context;
}

} // namespace

// Takes the time as an argument, which lets a test choose it. The size is compared first because
// the copy reads a full record from the bytes.
bool MissionCliIsReconnectValid (const void * bytes, unsigned count, unsigned nowMinutes) {
    if (count != MISSION_RECONNECT_BYTES)
        return false;
    MissionReconnectRecord r;
    std::memcpy(&r, bytes, sizeof(r));
    if (r.version != MISSION_RECONNECT_VERSION || r.buildId != AppGetBuildId())
        return false;
    // The checksum covers the bytes in front of its own field, so that field must stay the last
    // one in the record.
    if (Crc32(0, &r, offsetof(MissionReconnectRecord, crc)) != r.crc)
        return false;
    // The first comparison keeps the unsigned subtraction from wrapping. A record of minute 100
    // passes at 100 and 110, fails at 111 for its age and at 99 because it would lie in the
    // future.
    return nowMinutes >= r.minutes && nowMinutes - r.minutes <= MISSION_RECONNECT_MINUTES;
}

// Looks only at whether the pointer is null, never at what it points to. The resulting 0 or 1 is
// kept in the request and becomes the second connect value when the answer arrives.
void MissionCliRequestDefaultMap (const void * flag) {
    MissionContext * context = MissionCliContext();
    StartRequest(context);
    context->request.requestKind = 1;
    context->request.requestFlag = flag ? 1 : 0;
    GcRequestDefaultGameServer();
}

void MissionCliRequestByBlock (unsigned gameType, const uint8_t block[16]) {
    MissionContext * context = MissionCliContext();
    StartRequest(context);
    HandOverRequest & r = context->request;
    // The mission stays 0 for this kind, which is why the handler of the answer tests for kind 2
    // separately from a non-zero mission.
    r.requestKind = 2;
    r.gameType = gameType;
    std::memcpy(r.requestBlock, block, sizeof(r.requestBlock));
    r.requestRegion = -3;
    r.requestExtra = -1;
    GcRequestGameServer(gameType, 0, 0, -3, context->characterName, context->characterKey, r.requestBlock, -1);
}

// Asks for a server for a given mission; mission 0 is used by the fallback in
// MissionCliOnNetEvent. The parameters are stored as given so that a retry can repeat the call.
void RedirectMission (unsigned gameType, unsigned missionId, int region, uint32_t value, int extra) {
    // Just the low five bits are held against the limit, while the full value is stored and sent.
    // With 0x21, for instance, the check sees 1 and the request carries 0x21.
    if ((gameType & 0x1f) >= GAME_TYPES) {
        LogMsg(2, "RedirectMission: %d %08x", missionId, gameType);
        FATAL("gameType < GAME_TYPES");
    }
    MissionContext * context = MissionCliContext();
    StartRequest(context);
    HandOverRequest & r = context->request;
    r.requestKind = 3;
    r.gameType = gameType;
    r.requestMission = missionId;
    r.requestRegion = region;
    r.requestValue = value;
    r.requestExtra = extra;
    // A request by mission has no block to name, so sixteen zero bytes take its place.
    const uint8_t zero[16] = {};
    GcRequestGameServer(gameType, missionId, value, region, context->characterName, context->characterKey, zero, extra);
}

// Repeats the last request by its kind. With no request stored the kind is 0 and nothing is sent.
void MissionCliRetryRequest () {
    MissionContext * context = MissionCliContext();
    // A copy is needed: the functions called below zero the context's request before they read
    // their arguments, and the block is passed by pointer. Without it a retry by block would send
    // zeros.
    HandOverRequest r = context->request;
    switch (r.requestKind) {
        case 1:
            MissionCliRequestDefaultMap(r.requestFlag ? &r : nullptr);
            break;
        case 2:
            MissionCliRequestByBlock(r.gameType, r.requestBlock);
            break;
        case 3:
            RedirectMission(r.gameType, r.requestMission, r.requestRegion, r.requestValue, r.requestExtra);
            break;
        default:
            break;
    }
}

// The one place where a connect starts, whether from an answer, an order, a deferred order or the
// reconnect record. It tells the interface first, then stores the parameters and starts the
// connect from the stored copy. The block must hold as many bytes as the stored one, since its
// length is not passed.
void MissionCliConnectGame (uint32_t serverKey, unsigned missionId, uint32_t flag, const void * serverBlock, uint32_t value, uint32_t value2, uint32_t notify) {
    MissionContext * context = MissionCliContext();
    // 1 when the client already stands in the outpost it is about to connect to, with a flag of
    // exactly 1. The same mission on another kind of map, or with no map created, gives 0.
    uint32_t sameMap = (MapIsCreated() && missionId == context->missionId && context->mapKind == MISSION_MAP_OUTPOST && flag == 1) ? 1 : 0;
    uint32_t payload[3] = { missionId, sameMap, notify };
    MissionCliPost(UI_MSG_MISSION_CONNECTING, payload);
    context->stateFlags |= MISSION_STATE_CONNECTING;
    ConnectParams & c = context->connect;
    c.serverKey = serverKey;
    c.connectMission = missionId;
    c.connectFlag = flag;
    std::memcpy(c.serverBlock, serverBlock, sizeof(c.serverBlock));
    c.connectValue = value;
    // Asked for at this moment, so a connect that had to wait carries the guild value current when
    // it starts.
    c.guildValue = GuildCliGetTransferValue();
    c.connectValue2 = value2;
    EventContextSetMapId(missionId);
    GcConnectGameServer(c.serverKey, c.connectMission, c.serverBlock, c.connectValue, c.guildValue, c.connectValue2);
}

// Returns false, with nothing changed, when no valid record exists. The last argument 0 goes out
// in the connecting message as its notify word.
bool MissionCliReconnect () {
    MissionReconnectRecord r;
    if (!ReadRecord(&r))
        return false;
    // Comes before the connect, which reads the guild's transfer value while it runs.
    GuildCliClearGuilds();
    MissionCliConnectGame(r.serverKey, r.connectMission, r.connectFlag, r.serverBlock, r.connectValue, r.connectValue2, 0);
    return true;
}

// The cancelled flag lets the transaction be cancelled once per connect; it is cleared when the
// connect answer arrives. The disconnect below is sent on each call, even with no connect under
// way.
void MissionCliCancelConnect () {
    MissionContext * context = MissionCliContext();
    if ((context->stateFlags & MISSION_STATE_CONNECTING) && !(context->stateFlags & MISSION_STATE_CONNECT_CANCELLED)) {
        context->stateFlags |= MISSION_STATE_CONNECT_CANCELLED;
        GcTransCancel(GC_TRANS_GAME_SERVER_CONNECT);
    }
    GcGameDisconnect();
}

// Handles the request and the connect independently, as both can be pending at once. Unlike
// MissionCliCancelConnect it does not disconnect from the game server.
void MissionCliCancelAll () {
    MissionContext * context = MissionCliContext();
    if ((context->stateFlags & MISSION_STATE_REQUEST_PENDING) && !(context->stateFlags & MISSION_STATE_REQUEST_CANCELLED)) {
        context->stateFlags |= MISSION_STATE_REQUEST_CANCELLED;
        GcTransCancel(GC_TRANS_GAME_SERVER_REQUEST);
    }
    if ((context->stateFlags & MISSION_STATE_CONNECTING) && !(context->stateFlags & MISSION_STATE_CONNECT_CANCELLED)) {
        context->stateFlags |= MISSION_STATE_CONNECT_CANCELLED;
        GcTransCancel(GC_TRANS_GAME_SERVER_CONNECT);
    }
}

bool MissionCliHasReconnectRecord (const uint8_t characterKey[MISSION_CHARACTER_KEY_BYTES]) {
    MissionReconnectRecord r;
    // The order of the operands matters: the record is filled only when the read succeeds, so the
    // key may be compared only after it.
    return ReadRecord(&r) && !std::memcmp(r.characterKey, characterKey, MISSION_CHARACTER_KEY_BYTES);
}

// The output is written in both cases; a block of zeros tells the caller that there was no valid
// record.
void MissionCliGetReconnectBlock (uint8_t out[MISSION_SERVER_BLOCK_BYTES]) {
    MissionReconnectRecord r;
    if (ReadRecord(&r))
        std::memcpy(out, r.serverBlock, MISSION_SERVER_BLOCK_BYTES);
    else
        std::memset(out, 0, MISSION_SERVER_BLOCK_BYTES);
}

void MissionCliDeleteReconnectRecord () {
    (void)ArchiveDeleteFile(nullptr, MISSION_FILE_RECONNECT);
}

void MissionCliGetLoadingInfo (uint8_t out[MISSION_SERVER_BLOCK_BYTES]) {
    // The block of the connect started last, so a deferred order shows here once it has begun, not
    // while it waits.
    std::memcpy(out, MissionCliContext()->connect.serverBlock, MISSION_SERVER_BLOCK_BYTES);
}

void MissionCliWriteReconnectRecord (MissionContext * context) {
    const ConnectParams & c = context->connect;
    // A stay that may not be returned to must not leave an older record behind, so this case
    // deletes the file instead of leaving it alone.
    if (!c.connectFlag || (context->stateFlags & MISSION_STATE_READY_90)) {
        MissionCliDeleteReconnectRecord();
        return;
    }
    // The guild value is not part of the record; a reconnect asks for it anew.
    MissionReconnectRecord r = {};
    r.version = MISSION_RECONNECT_VERSION;
    r.buildId = AppGetBuildId();
    r.serverKey = c.serverKey;
    r.connectMission = c.connectMission;
    r.connectFlag = c.connectFlag;
    std::memcpy(r.serverBlock, c.serverBlock, sizeof(r.serverBlock));
    r.connectValue = c.connectValue;
    r.connectValue2 = c.connectValue2;
    std::memcpy(r.characterKey, context->characterKey, sizeof(r.characterKey));
    r.minutes = TimeGetMinutes();
    // Must follow the last assignment to a field, because a later change would make the record
    // fail its own check.
    r.crc = Crc32(0, &r, offsetof(MissionReconnectRecord, crc));
    HFile file = FileOpenById(MISSION_FILE_RECONNECT, FILE_OPEN_WRITE, nullptr);
    if (!file) {
        LogMsg(2, "Mission: the reconnect record cannot be written");
        return;
    }
    const bool written = FileWrite(file, &r, sizeof(r));
    // The close stands first so that it runs even after a failed write; with the operands swapped,
    // a failed write would skip it. Either failure is logged and the client goes on without the
    // record.
    if (!FileClose(file) || !written)
        LogMsg(2, "Mission: the reconnect record cannot be written");
}

void MissionCliStopReconnectTimer (MissionContext * context) {
    if (!(context->stateFlags & MISSION_STATE_RECONNECT_TIMER))
        return;
    // Both steps belong together: the flag tells the disconnect handler whether a record may be
    // kept, and killing the timer stops the rewriting.
    context->stateFlags &= ~MISSION_STATE_RECONNECT_TIMER;
    EventKillTimer(OnReconnectTimer, 0);
}

void MissionCliOnOutpostsReady (MissionContext * context) {
    context->stateFlags |= MISSION_STATE_RECONNECT_TIMER;
    MissionCliWriteReconnectRecord(context);
    // The outposts message can arrive more than once in a stay. Killing the old timer first keeps
    // a single one running, counted anew from this message.
    EventKillTimer(OnReconnectTimer, 0);
    EventSetTimer(RECONNECT_TIMER_SECONDS, OnReconnectTimer, 0);
}

// Finds the game type for the mission the server names and asks for a server of that type.
// GAME_TYPES as the answer means there is none: the message is then logged and dropped, with no
// request sent.
unsigned OnErrorRedirect (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes < sizeof(McMsgValue))
        return 1;
    unsigned missionId = static_cast<const McMsgValue *>(record)->value;
    unsigned flag = FlagOfMission(missionId) ? 1 : 0;
    unsigned gameType = MissionCliGetGameType(missionId, flag);
    if (gameType == GAME_TYPES) {
        LogMsg(2, "OnErrorRedirect: ms%d mp%d", missionId, flag);
        return 1;
    }
    RedirectMission(gameType, missionId, -3, 0, -1);
    return 1;
}

unsigned MissionCliOnConnectOrder (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes < sizeof(McMsgConnectOrder))
        return 1;
    auto * m = static_cast<const McMsgConnectOrder *>(record);
    // The region travels as an unsigned byte and is read as a signed one: 0xfd becomes -3, which
    // leaves the default region alone, and 5 stays 5 and is set.
    int region = (int8_t)(uint8_t)m->region;
    if (region != -3)
        GcSetDefaultRegion(region);
    MissionContext * context = MissionCliContext();
    // Only one connect runs at a time. An order that comes meanwhile is stored until the answer to
    // the running one, and a further order overwrites it, so the latest wins. The region above has
    // been applied by then even though the connect waits.
    if (context->stateFlags & MISSION_STATE_CONNECTING) {
        ConnectParams & d = context->deferred;
        d = {};
        d.serverKey = m->serverKey;
        d.connectMission = m->missionId;
        d.connectFlag = m->flag;
        std::memcpy(d.serverBlock, m->serverBlock, sizeof(d.serverBlock));
        d.connectValue = m->value;
        d.connectValue2 = 0;
        context->stateFlags |= MISSION_STATE_DEFERRED_CONNECT;
        return 1;
    }
    MissionCliConnectGame(m->serverKey, m->missionId, m->flag, m->serverBlock, m->value, 0, 1);
    return 1;
}

unsigned MissionCliOnOutposts (void *, MsgConn *, const void *, unsigned) {
    MissionContext * context = MissionCliContext();
    // The cache is loaded and the queue continued just for a player in an outpost who is not an
    // observer. The reconnect record and its timer are started below in any case.
    if (context->mapKind == MISSION_MAP_OUTPOST && !(context->playerFlags & PLAYER_FLAG_OBSERVER)) {
        MissionCliLoadCache();
        MissionCliContinueQueue(context);
    }
    MissionCliOnOutpostsReady(context);
    return 1;
}

void MissionCliOnNetEvent (const EventHdr & hdr, const void * data) {
    // Two length checks guard the reading: the event must hold the message header, and the body
    // length given there must fit into the rest. Each case then checks the body against its own
    // record.
    if (hdr.bytes < sizeof(EventMessage))
        return;
    auto * msg = static_cast<const EventMessage *>(data);
    const void * body = msg + 1;
    unsigned bytes = msg->bytes;
    if (sizeof(EventMessage) + bytes > hdr.bytes)
        return;
    MissionContext * context = MissionCliContext();
    switch (msg->code) {
        case GC_NET_EVENT_HANDOVER: {
            if (bytes < sizeof(GcNetEventHandOver))
                return;
            GcNetEventHandOver e;
            // Copied out of the event instead of read in place, so the body need not be aligned
            // for the record.
            std::memcpy(&e, body, sizeof(e));
            // Cleared before the result is looked at, because the branches below may start a new
            // request that sets the pending flag again.
            context->stateFlags &= ~(MISSION_STATE_REQUEST_PENDING | MISSION_STATE_REQUEST_CANCELLED);
            if (e.result == 0) {
                // The flag is worked out from the mission in the answer, not from the request. The
                // stored request flag goes along as the second connect value, so a default map
                // request with its flag set sends 1.
                MissionCliConnectGame(e.serverKey, e.missionId, FlagOfMission(e.missionId) ? 1 : 0, e.serverBlock, e.connectValue, context->request.requestFlag, 1);
                return;
            }
            if (e.result == 1)
                return;
            // Falls back to a request with game type 1 and no mission. That request is of kind 3
            // with mission 0, so the same result for it fails this condition and is reported,
            // which keeps the fallback from repeating for ever.
            if (e.result == 20 && (context->request.requestKind == 2 || context->request.requestMission)) {
                RedirectMission(1, 0, -3, 0, -1);
                return;
            }
            MissionMsgConnectResult payload = {};
            payload.result = e.result;
            std::memcpy(payload.block, e.serverBlock, sizeof(payload.block));
            payload.value = e.value;
            MissionCliPost(UI_MSG_MISSION_CONNECT_RESULT, &payload);
            return;
        }
        case GC_NET_EVENT_CONNECT: {
            if (bytes < sizeof(GcNetEventConnect))
                return;
            GcNetEventConnect e;
            std::memcpy(&e, body, sizeof(e));
            // Must come before a deferred connect is started below, which sets the connecting flag
            // for itself.
            context->stateFlags &= ~(MISSION_STATE_CONNECTING | MISSION_STATE_CONNECT_CANCELLED);
            if (e.result == 0) {
                if (context->playerFlags & PLAYER_FLAG_CONNECTED) {
                    // A second answer for one stay: the stay's state is
                    // kept as it is.
                    LogMsg(2, "Mission: connect answer while connected");
                } else {
                    context->playerFlags |= PLAYER_FLAG_CONNECTED;
                    GuildCliClearPlayerGuild();
                    MissionCliCollectSkillFiles();
                }
            }
            MissionMsgConnectResult payload = {};
            payload.result = e.result;
            std::memcpy(payload.block, e.serverBlock, sizeof(payload.block));
            MissionCliPost(UI_MSG_MISSION_CONNECT_RESULT, &payload);
            // Starts the waiting order whatever the result of this answer was. It returns before
            // the answered flag and the ready message, since those belong to the server the client
            // is now leaving.
            if (context->stateFlags & MISSION_STATE_DEFERRED_CONNECT) {
                context->stateFlags &= ~MISSION_STATE_DEFERRED_CONNECT;
                StartConnect(context, context->deferred, 1);
                return;
            }
            context->stateFlags |= MISSION_STATE_CONNECT_ANSWERED;
            MissionCliSendReady(context);
            return;
        }
        case GC_NET_EVENT_DISCONNECT: {
            if (bytes < sizeof(GcNetEventDisconnect))
                return;
            GcNetEventDisconnect e;
            std::memcpy(&e, body, sizeof(e));
            context->stateFlags |= MISSION_STATE_CONNECT_ANSWERED;
            // Read before the timer is stopped, as stopping it clears the flag.
            bool timer = context->stateFlags & MISSION_STATE_RECONNECT_TIMER;
            // A lost connection with the timer running renews the record, so its ten minutes count
            // from the loss. Other endings delete it. The write can still delete the file itself,
            // when the connect flag is 0 or the ready flag is set.
            if (e.reason == GC_DISCONNECT_LOST && timer)
                MissionCliWriteReconnectRecord(context);
            else
                MissionCliDeleteReconnectRecord();
            MissionCliStopReconnectTimer(context);
            uint32_t payload[1] = { e.reason };
            MissionCliPost(UI_MSG_MISSION_DISCONNECTED, payload);
            // Without a stay there is nothing to tear down, as after a failed connect or a second
            // disconnect. The message above is posted either way.
            if (context->playerFlags & PLAYER_FLAG_CONNECTED)
                MissionCliTearDown(context);
            return;
        }
        default:
            return;
    }
}
