// The game connection: connect, session answer, notifications and end.
#include "zq/net/cli/gc.h"
#include "zq/net/cli/gclocal.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/time.h"
#include "engine/event/event.h"

#include <cstddef>
#include <iterator>

namespace {

// Keeps at most one game-server connection, in s_game, and reports what becomes of it as events
// posted to the active context. GcConnectGameServer stores the request and starts the socket,
// OnEstablished sends the request, and OnAnswer marks the connection as connected and starts the
// pings. Before that answer, an end goes through FailConnect as a connect result; after it, the
// end is posted as a disconnect. Drop clears the shared state in both cases, and the ticket keeps
// timers of an earlier connect from touching a later one. GcStartup has to run before a connect.
const uint32_t s_connectRequest[] = { GC_MSG_CONNECT_REQUEST, 0x404, 0x404, 0x404, 0x404, 0x404 };
const uint32_t s_connectAnswer[] = { GC_MSG_CONNECT_ANSWER, 0x404 };
const uint32_t s_ping[] = { GC_MSG_PING, 0x404 };
const uint32_t s_pingEcho[] = { GC_MSG_PING_ECHO, 0x404 };
const MsgSendFormat s_sessionSend[] = { { s_connectRequest, 6 }, { s_ping, std::size(s_ping) } };

// The preference channel.
constexpr uint32_t PREF_ACCOUNT = MsgField(MSG_FIELD_STRING, 1, GC_PREF_ACCOUNT_CHARS);
constexpr uint32_t PREF_CHARACTER = MsgField(MSG_FIELD_STRING, 1, GC_PREF_CHARACTER_CHARS);
constexpr uint32_t PREF_COUNT = MsgField(MSG_FIELD_COUNT, 0, GC_PREF_DATA_BYTES);
constexpr uint32_t PREF_DATA = MsgField(MSG_FIELD_VARBLOCK, 0, GC_PREF_DATA_BYTES);
const uint32_t s_prefLoad[] = { GC_MSG_PREF_LOAD, 0x404, PREF_ACCOUNT, PREF_CHARACTER };
const uint32_t s_prefSave[] = { GC_MSG_PREF_SAVE, 0x404, PREF_ACCOUNT, PREF_CHARACTER, PREF_COUNT, PREF_DATA };
const uint32_t s_prefData[] = { GC_MSG_PREF_DATA, 0x404, 0x404, PREF_COUNT, PREF_DATA };
const MsgSendFormat s_prefSend[] = { { s_prefLoad, std::size(s_prefLoad) }, { s_prefSave, std::size(s_prefSave) } };

// Null means that arriving preference data is accepted and dropped. The variable's address also
// serves as the owner of the preference registration, which lets GcShutdown remove it apart from
// the session's.
FGcPrefDataProc s_prefDataProc;

unsigned OnPrefData (void *, MsgConn *, const void * record, unsigned bytes) {
    // The fixed part must be there, but the data may be empty: a record that ends exactly where
    // data begins passes. Returning 0 refuses the record.
    if (bytes < offsetof(GcMsgPrefData, data))
        return 0;
    if (s_prefDataProc)
        s_prefDataProc(*static_cast<const GcMsgPrefData *>(record), bytes);
    return 1;
}

const MsgRecvFormat s_prefRecv[] = { { s_prefData, std::size(s_prefData), OnPrefData } };

// Drop clears conn, connected and pingCount. The request, block, ticket, server ratio and default
// region outlive a connection.
struct GameConn {
    bool started;
    MsgConn * conn; // connecting or connected
    bool connected; // the server answered 0
    unsigned ticket; // tells a connect's timer from a later connect's
    GcMsgConnectRequest request;
    ExeAddr block;
    float serverRatio;
    int defaultRegion;
    uint32_t pings[GC_PING_SAMPLES]; // the last round trips, oldest first
    unsigned pingCount;
};
GameConn s_game;

// The event kind is taken from the record's first four bytes, so a record posted here must begin
// with its kind. A post that fails is logged and not repeated.
void Post (const void * record, unsigned bytes) {
    uint32_t kind;
    MemCopy(&kind, record, 4);
    if (!EventPost(EventContextGetActive(), 0, kind, record, bytes))
        LogMsg(1, "Gc: notification %u not delivered", kind);
}

void PostConnect (uint32_t result) {
    GcNetEventConnect e;
    e.kind = GC_NET_EVENT_CONNECT;
    e.result = result;
    // The block tells the receiver which server the result is about. It is still that of the
    // failed connect, since Drop leaves it alone.
    MemCopy(e.serverBlock, &s_game.block, sizeof(e.serverBlock));
    Post(&e, sizeof(e));
}

void PostDisconnect (uint32_t reason) {
    GcNetEventDisconnect e = { GC_NET_EVENT_DISCONNECT, reason };
    Post(&e, sizeof(e));
}

void OnTimeout (const EventHdr &, const void * data);
void OnPingTimer (const EventHdr &, const void * data);

// Forgets the connection (closing it), its timers and its pings.
void Drop () {
    MsgConn * conn = s_game.conn;
    // The connection is forgotten before it is closed, so an OnEnded for it from here on fails the
    // comparison with s_game.conn and posts no second notification.
    s_game.conn = nullptr;
    s_game.connected = false;
    s_game.pingCount = 0;
    EventKillTimer(OnTimeout, s_game.ticket);
    EventKillTimer(OnPingTimer, s_game.ticket);
    MsgConnClose(conn);
}

// The time sent comes back in the echo, so no list of open pings is needed. The flush keeps
// queueing time out of the measured trip, and each ping arms the timer for the next.
void SendPing () {
    const GcMsgPing ping = { GC_MSG_PING, TimeGetMs() };
    MsgConnSend(s_game.conn, sizeof(ping), &ping);
    MsgConnFlush(s_game.conn);
    EventSetTimer(GC_PING_INTERVAL_SECONDS, OnPingTimer, s_game.ticket);
}

void OnPingTimer (const EventHdr &, const void * data) {
    auto * timer = static_cast<const EventTimerData *>(data);
    if (s_game.connected && timer->param == s_game.ticket)
        SendPing();
}

unsigned OnPingEcho (void *, MsgConn * conn, const void * record, unsigned bytes) {
    if (bytes < sizeof(GcMsgPing))
        return 0;
    // An echo that outlived its connection counts for nothing.
    if (conn != s_game.conn || !s_game.connected)
        return 1;
    GcMsgPing echo;
    MemCopy(&echo, record, sizeof(echo));
    // Unsigned subtraction stays right when the clock wraps: sent at 0xFFFFFFF0 and echoed at 0x10
    // gives 32 ms. A stamp 5 ms ahead of the clock gives 4294967291, for the limit below to judge.
    const uint32_t trip = TimeGetMs() - echo.sentMs;
    if (trip > GC_PING_MAX_MS) {
        LogMsg(1, "Gc: a ping echo of %u ms ago refused", trip);
        return 1;
    }
    // When the window is full the oldest trip is shifted out, which keeps the newest at pingCount
    // - 1, where GcGetPing reads it.
    if (s_game.pingCount == GC_PING_SAMPLES) {
        MemMove(s_game.pings, s_game.pings + 1, sizeof(s_game.pings[0]) * (GC_PING_SAMPLES - 1));
        --s_game.pingCount;
    }
    s_game.pings[s_game.pingCount++] = trip;
    return 1;
}

// Ends a connect under way with its one answer.
void FailConnect (uint32_t result) {
    LogMsg(1, "Gc: game server connect failed (result %u)", result);
    Drop();
    PostConnect(result);
}

void OnTimeout (const EventHdr &, const void * data) {
    auto * timer = static_cast<const EventTimerData *>(data);
    // The timeout counts only while the answer is still awaited and the ticket is the current one;
    // an event left over from an earlier connect changes nothing.
    if (s_game.conn && !s_game.connected && timer->param == s_game.ticket)
        FailConnect(GC_CONNECT_RESULT_TIMEOUT);
}

// An open socket is not yet a connected game: connected stays false until OnAnswer accepts the
// server's reply, and the timeout keeps running.
void OnEstablished (MsgConn * conn, void *) {
    if (conn != s_game.conn)
        return;
    MsgConnSend(conn, sizeof(s_game.request), &s_game.request);
    MsgConnFlush(conn);
}

void OnEnded (MsgConn * conn, void *, unsigned reason) {
    if (conn != s_game.conn)
        return;
    if (!s_game.connected) {
        // Without an answer, the end is the connect's result. Reasons other than a failed connect
        // or a protocol error count as closed.
        uint32_t result = reason == MSG_END_CONNECT_FAILED ? GC_CONNECT_RESULT_UNREACHABLE
            : reason == MSG_END_PROTOCOL                   ? GC_CONNECT_RESULT_PROTOCOL
                                                           : GC_CONNECT_RESULT_CLOSED;
        FailConnect(result);
        return;
    }
    uint32_t why = reason == MSG_END_PROTOCOL ? GC_DISCONNECT_PROTOCOL : reason == MSG_END_LOST ? GC_DISCONNECT_LOST
                                                                                                : GC_DISCONNECT_CLIENT;
    LogMsg(1, "Gc: game server connection ended (reason %u)", why);
    Drop();
    PostDisconnect(why);
}

unsigned OnAnswer (void *, MsgConn * conn, const void * record, unsigned) {
    // An answer to a connection that has one already is a protocol error.
    if (conn != s_game.conn || s_game.connected)
        return 0;
    auto * answer = static_cast<const GcMsgConnectAnswer *>(record);
    // The server's own code is passed on unchanged. A refusal is still a well-formed record, hence
    // the return of 1.
    if (answer->result != GC_CONNECT_RESULT_OK) {
        FailConnect(answer->result);
        return 1;
    }
    s_game.connected = true;
    EventKillTimer(OnTimeout, s_game.ticket);
    PostConnect(GC_CONNECT_RESULT_OK);
    // Checked again after the post, so that no ping is sent if the connection was dropped or
    // replaced meanwhile.
    if (s_game.conn == conn && s_game.connected)
        SendPing();
    return 1;
}

bool IsUsable (const ExeAddr & addr) {
    return addr.family == EXE_ADDR_FAMILY_IPV4 && addr.address && addr.port;
}

const MsgConnNotify s_notify = { OnEstablished, OnEnded };

} // namespace

void GcPrefSetDataProc (FGcPrefDataProc proc) {
    s_prefDataProc = proc;
}

void GcPrefRegister (void * owner) {
    MsgChannelRegister(MSG_PROTOCOL_GAME, owner, s_prefSend, std::size(s_prefSend), s_prefRecv, std::size(s_prefRecv));
}

// The answer handler is the caller's choice, but echoes go to OnPingEcho for any owner; those of a
// connection other than s_game.conn are ignored there.
void GcSessionRegister (FMsgHandler answerHandler, void * owner) {
    const MsgRecvFormat recv[] = { { s_connectAnswer, std::size(s_connectAnswer), answerHandler }, { s_pingEcho, std::size(s_pingEcho), OnPingEcho } };
    MsgChannelRegister(MSG_PROTOCOL_GAME, owner, s_sessionSend, std::size(s_sessionSend), recv, std::size(recv));
}

void GcSessionUnregister (void * owner) {
    MsgChannelUnregister(MSG_PROTOCOL_GAME, owner);
}

void GcStartup () {
    if (s_game.started)
        return;
    s_game.started = true;
    MsgStartup();
    GcSessionRegister(OnAnswer, &s_game);
    GcPrefRegister(&s_prefDataProc);
    GcAuthStartup();
}

void GcShutdown () {
    if (!s_game.started)
        return;
    // Disconnecting comes first, while the message layer can still flush queued records; the
    // registrations go next and the layer itself last, the reverse of GcStartup.
    GcGameDisconnect();
    GcAuthShutdown();
    GcSessionUnregister(&s_game);
    MsgChannelUnregister(MSG_PROTOCOL_GAME, &s_prefDataProc);
    MsgShutdown();
    s_game.started = false;
}

void GcConnectGameServer (uint32_t serverKey, uint32_t missionId, const void * serverBlock, uint32_t value, uint32_t guildValue, uint32_t value2) {
    ASSERT(s_game.started);
    ASSERT(serverBlock);
    // The old connection must end before the request, block and ticket are overwritten: its
    // notification carries the old block, and Drop kills its timers by the old ticket.
    GcGameDisconnect();
    s_game.request = { GC_MSG_CONNECT_REQUEST, serverKey, missionId, value, guildValue, value2 };
    MemCopy(&s_game.block, serverBlock, sizeof(s_game.block));
    ++s_game.ticket;
    // The block comes from a server: one that names no address fails
    // like an unreachable server.
    if (!IsUsable(s_game.block)) {
        LogMsg(2, "Gc: the game server's block holds no usable address");
        PostConnect(GC_CONNECT_RESULT_UNREACHABLE);
        return;
    }
    s_game.conn = MsgConnCreate(MSG_PROTOCOL_GAME, MSG_ROLE_CLIENT, 0, s_notify, nullptr);
    EventSetTimer(GC_CONNECT_TIMEOUT_SECONDS, OnTimeout, s_game.ticket);
    // Started last, because OnEstablished and OnEnded ignore a connection that s_game.conn does
    // not hold yet.
    MsgConnConnectSocket(s_game.conn, s_game.block);
}

// Without a connection nothing is posted. One still under way ends with a cancelled connect
// result, not with a disconnect.
void GcGameDisconnect () {
    if (!s_game.conn)
        return;
    if (s_game.connected) {
        // What the client queued before it ends the connection goes out.
        MsgConnFlush(s_game.conn);
        Drop();
        PostDisconnect(GC_DISCONNECT_CLIENT);
    } else
        FailConnect(GC_CONNECT_RESULT_CANCELLED);
}

// Trips of 40, 50 and 63 ms give a latest of 63 and an average of 51. Both are 0 until the first
// echo is counted.
void GcGetPing (uint32_t * latest, uint32_t * average) {
    ASSERT(latest);
    ASSERT(average);
    *latest = *average = 0;
    if (!s_game.pingCount)
        return;
    uint64_t sum = 0;
    for (unsigned i = 0; i < s_game.pingCount; ++i)
        sum += s_game.pings[i];
    *latest = s_game.pings[s_game.pingCount - 1];
    *average = (uint32_t)(sum / s_game.pingCount);
}

// Null while the connect is still under way, so callers cannot send before the server has accepted
// the session.
MsgConn * GcGetGameConn () {
    return s_game.connected ? s_game.conn : nullptr;
}

void GcTransCancel (unsigned transId) {
    // The game-server request (15) is the authentication connection's.
    if (transId == GC_TRANS_GAME_SERVER_CONNECT && s_game.conn && !s_game.connected)
        FailConnect(GC_CONNECT_RESULT_CANCELLED);
    GcAuthTransCancel(transId);
}

void GcSetServerRatio (float ratio) {
    s_game.serverRatio = ratio;
}

void GcGetServerRatio (float * ratio) {
    ASSERT(ratio);
    *ratio = s_game.serverRatio;
}

// A region of -3 leaves the earlier choice standing.
void GcSetDefaultRegion (int region) {
    if (region != -3)
        s_game.defaultRegion = region;
}

int GcGetDefaultRegion () {
    return s_game.defaultRegion;
}

void GcSetSendInterval (unsigned ms) {
    MsgQueueSetFlushMs(ms);
}
