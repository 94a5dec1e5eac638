// The network client's game connection.
//
// GcConnectGameServer opens the game server's connection: the socket, the
// key exchange of the message layer, then the connect request and its
// answer on the session channel (net/PROTOCOL.md). The outcome, and later
// the end, of the connection reach the game context as network
// notifications: EVENT_MESSAGE posts whose code is the kind and whose
// bytes are the record below (its first word the kind again). Every
// connect ends in exactly one kind 30; a connection that was answered 0
// ends in exactly one kind 31.
//
// Everything here runs on the game context between GcStartup and
// GcShutdown.
#pragma once

#include "base/os/win32/exe/exeaddr.h"
#include "net/msg/msg.h"

#include <cstdint>

// Notification kinds.
constexpr uint32_t GC_NET_EVENT_HANDOVER = 29;
constexpr uint32_t GC_NET_EVENT_CONNECT = 30;
constexpr uint32_t GC_NET_EVENT_DISCONNECT = 31;
constexpr uint32_t GC_NET_EVENT_FRIEND_CHANGE = '&';
constexpr uint32_t GC_NET_EVENT_GUILD_CHANGE = ',';
constexpr uint32_t GC_NET_EVENT_WHISPER = '-';
constexpr uint32_t GC_NET_EVENT_NOTICE = '.';
constexpr uint32_t GC_NET_EVENT_FLAG = '/';
constexpr uint32_t GC_NET_EVENT_IDENTIFIER = '0';
constexpr uint32_t GC_NET_EVENT_NAMED_CODE = '1';
constexpr uint32_t GC_NET_EVENT_COUNT = '2';
constexpr uint32_t GC_NET_EVENT_FRIEND_ANSWER = 38;
constexpr uint32_t GC_NET_EVENT_FRIEND_RENAME = 39;
constexpr uint32_t GC_NET_EVENT_FRIEND_DETAIL = 40;
constexpr uint32_t GC_NET_EVENT_FRIEND_PRESENCE = 44;

// Results of a connect (kind 30). The server's own refusals pass through
// as it sends them (from GC_CONNECT_RESULT_SERVER_FIRST on).
constexpr uint32_t GC_CONNECT_RESULT_OK = 0;
constexpr uint32_t GC_CONNECT_RESULT_CANCELLED = 1; // GcTransCancel, GcGameDisconnect or a newer connect
constexpr uint32_t GC_CONNECT_RESULT_UNREACHABLE = 2; // refused, unreachable, or no usable address
constexpr uint32_t GC_CONNECT_RESULT_CLOSED = 3; // the server closed before it answered
constexpr uint32_t GC_CONNECT_RESULT_TIMEOUT = 4; // no answer within GC_CONNECT_TIMEOUT_SECONDS
constexpr uint32_t GC_CONNECT_RESULT_PROTOCOL = 5; // the exchange or the answer was malformed
constexpr uint32_t GC_CONNECT_RESULT_SERVER_FIRST = 16;

// Reasons of a disconnect (kind 31).
constexpr uint32_t GC_DISCONNECT_CLIENT = 1; // GcGameDisconnect, a newer connect, or shutdown
constexpr uint32_t GC_DISCONNECT_PROTOCOL = 2; // the server sent what the client could not take
constexpr uint32_t GC_DISCONNECT_LOST = 7; // lost with neither side ending it

// The longest a connect waits for the server's answer.
constexpr float GC_CONNECT_TIMEOUT_SECONDS = 20.0f;

// Transactions of GcTransCancel.
constexpr unsigned GC_TRANS_GAME_SERVER_REQUEST = 15;
constexpr unsigned GC_TRANS_GAME_SERVER_CONNECT = 16;

// The server block: the game server's address record.
constexpr unsigned GC_SERVER_BLOCK_BYTES = 24;
static_assert(sizeof(ExeAddr) == GC_SERVER_BLOCK_BYTES);

// Kind 29: the answer to a game-server request.
struct GcNetEventHandOver {
    uint32_t kind;
    uint32_t result;
    uint32_t serverKey;
    uint32_t missionId;
    uint32_t value; // shown to the interface
    uint8_t serverBlock[GC_SERVER_BLOCK_BYTES];
    uint32_t connectValue;
};
static_assert(sizeof(GcNetEventHandOver) == 48);

// Kind 30: the connect's outcome, with the server block it was for.
struct GcNetEventConnect {
    uint32_t kind;
    uint32_t result;
    uint32_t serverBlock[GC_SERVER_BLOCK_BYTES / 4];
};
static_assert(sizeof(GcNetEventConnect) == 32);

// Kind 31: the end of a connection that was answered 0.
struct GcNetEventDisconnect {
    uint32_t kind;
    uint32_t reason;
};
static_assert(sizeof(GcNetEventDisconnect) == 8);

// '&' and ',': the friend or guild list changed.
struct GcNetEventListChange {
    uint32_t kind;
};

// '-': an incoming whisper, followed by its zero-terminated text.
struct GcNetEventWhisper {
    uint32_t kind;
    uint32_t word1;
    uint32_t word2;
    uint32_t senderValue;
    wchar_t senderName[20];
    uint32_t reserved;
    // wchar_t text[]: to the end of the record
};
static_assert(sizeof(GcNetEventWhisper) == 60);

// '.': a notice with a name and a second text.
struct GcNetEventNotice {
    uint32_t kind;
    uint32_t code;
    uint32_t value;
    wchar_t name[512];
    wchar_t text[512]; // 1024 bytes after the name
};
static_assert(sizeof(GcNetEventNotice) == 12 + 2048);

// '/'.
struct GcNetEventFlag {
    uint32_t kind;
    uint32_t flag;
};

// '0'.
struct GcNetEventIdentifier {
    uint32_t kind;
    uint8_t identifier[16];
};

// '1': a code and a name 44 bytes after it.
struct GcNetEventNamedCode {
    uint32_t kind;
    uint32_t code;
    uint8_t reserved[40];
    wchar_t name[20];
};
static_assert(sizeof(GcNetEventNamedCode) == 88);

// '2'.
struct GcNetEventCount {
    uint32_t kind;
    uint32_t count;
};

// 38: the answer to a friend add or update.
struct GcNetEventFriendAnswer {
    uint32_t kind;
    uint32_t errorCode;
    uint32_t category;
    uint8_t guid[16];
    wchar_t characterName[20];
    wchar_t friendName[20];
};
static_assert(sizeof(GcNetEventFriendAnswer) == 108);

// 39: the answer to a friend rename.
struct GcNetEventFriendRename {
    uint32_t kind;
    uint32_t errorCode;
    uint8_t guid[16];
    wchar_t friendName[20];
};
static_assert(sizeof(GcNetEventFriendRename) == 64);

// 40: a friend's details.
struct GcNetEventFriendDetail {
    uint32_t kind;
    wchar_t friendName[20];
    const void * detail;
};
static_assert(sizeof(GcNetEventFriendDetail) == 48);

// 44: a friend's presence.
struct GcNetEventFriendPresence {
    uint32_t kind;
    uint8_t guid[16];
    wchar_t friendName[20];
    uint32_t status;
    wchar_t characterName[20];
};
static_assert(sizeof(GcNetEventFriendPresence) == 104);

// The session channel (protocol 0). The client's connect request and the
// server's answer; any result but 0 ends the connection.
constexpr uint32_t GC_MSG_CONNECT_REQUEST = 0x7ff0; // client to server
constexpr uint32_t GC_MSG_CONNECT_ANSWER = 0x7ff0; // server to client

struct GcMsgConnectRequest {
    uint32_t code;
    uint32_t serverKey;
    uint32_t missionId;
    uint32_t value;
    uint32_t guildValue;
    uint32_t value2;
};
static_assert(sizeof(GcMsgConnectRequest) == 24);

struct GcMsgConnectAnswer {
    uint32_t code;
    uint32_t result;
};
static_assert(sizeof(GcMsgConnectAnswer) == 8);

// The connection's ping: once connected, the client sends a ping with its
// millisecond clock every GC_PING_INTERVAL_SECONDS and the server echoes
// it; the round trips of the last GC_PING_SAMPLES echoes make the ping.
// An echo of a time not yet reached or older than GC_PING_MAX_MS is
// refused (logged).
constexpr uint32_t GC_MSG_PING = 0x7ff1; // client to server
constexpr uint32_t GC_MSG_PING_ECHO = 0x7ff1; // server to client
constexpr unsigned GC_PING_SAMPLES = 10;
constexpr float GC_PING_INTERVAL_SECONDS = 1.0f;
constexpr uint32_t GC_PING_MAX_MS = 60000;

struct GcMsgPing {
    uint32_t code;
    uint32_t sentMs;
};
static_assert(sizeof(GcMsgPing) == 8);

// The preference channel: the game server keeps the account's and the
// character's preferences, named by the account and the character. A load
// is answered with the location's records (result 0) or with none (result
// 1, nothing kept); a save replaces what the server keeps and is not
// answered. The records are the preferences module's own.
constexpr uint32_t GC_MSG_PREF_LOAD = 0x7f00; // client to server
constexpr uint32_t GC_MSG_PREF_SAVE = 0x7f01; // client to server
constexpr uint32_t GC_MSG_PREF_DATA = 0x7f00; // server to client
constexpr unsigned GC_PREF_ACCOUNT_CHARS = 64;
constexpr unsigned GC_PREF_CHARACTER_CHARS = 20;
constexpr unsigned GC_PREF_DATA_BYTES = 4096;
constexpr uint32_t GC_PREF_RESULT_OK = 0;
constexpr uint32_t GC_PREF_RESULT_NONE = 1;

struct GcMsgPrefLoad {
    uint32_t code;
    uint32_t location;
    wchar_t account[GC_PREF_ACCOUNT_CHARS];
    wchar_t character[GC_PREF_CHARACTER_CHARS];
};
static_assert(sizeof(GcMsgPrefLoad) == 8 + 2 * (GC_PREF_ACCOUNT_CHARS + GC_PREF_CHARACTER_CHARS));

struct GcMsgPrefSave {
    uint32_t code;
    uint32_t location;
    wchar_t account[GC_PREF_ACCOUNT_CHARS];
    wchar_t character[GC_PREF_CHARACTER_CHARS];
    uint32_t bytes;
    uint8_t data[GC_PREF_DATA_BYTES];
};
static_assert(sizeof(GcMsgPrefSave) == sizeof(GcMsgPrefLoad) + 4 + GC_PREF_DATA_BYTES);

struct GcMsgPrefData {
    uint32_t code;
    uint32_t location;
    uint32_t result;
    uint32_t bytes;
    uint8_t data[GC_PREF_DATA_BYTES];
};
static_assert(sizeof(GcMsgPrefData) == 16 + GC_PREF_DATA_BYTES);

// Where the preference channel's answers go (the record and its size);
// null drops them. GcStartup registers the channel and GcShutdown removes
// it; a server of the same protocol registers it with GcPrefRegister and
// removes it with MsgChannelUnregister.
using FGcPrefDataProc = void (*)(const GcMsgPrefData & data, unsigned bytes);
void GcPrefSetDataProc (FGcPrefDataProc proc);
void GcPrefRegister (void * owner);

// The session channel's tables, for a server of the same protocol; the
// client registers them in GcStartup. Answers go to handler.
void GcSessionRegister (FMsgHandler answerHandler, void * owner);
void GcSessionUnregister (void * owner);

// Starts and stops the network client on the game context. GcShutdown ends
// the game connection first.
void GcStartup ();
void GcShutdown ();

// Connects to the game server whose address record is the 24-byte server
// block. A connection that exists (or a connect under way) ends first, its
// notification before this connect's.
void GcConnectGameServer (uint32_t serverKey, uint32_t missionId, const void * serverBlock, uint32_t value, uint32_t guildValue, uint32_t value2);

// Ends the game connection (kind 31, GC_DISCONNECT_CLIENT), or cancels a
// connect under way (kind 30, GC_CONNECT_RESULT_CANCELLED).
void GcGameDisconnect ();
// The latest round trip and the average of the last GC_PING_SAMPLES, in
// milliseconds; both 0 without an echo on the current connection.
void GcGetPing (uint32_t * latest, uint32_t * average);

// The game connection modules send on; null until the server answered 0.
MsgConn * GcGetGameConn ();

// Cancels the pending transactions with the id: 16 the connect (answered
// with kind 30, GC_CONNECT_RESULT_CANCELLED), 15 the game-server request,
// and the authentication connection's 1 login, 12 delete, 17 play and 18
// summary (zq/net/cli/gclogin.h), each answered with result 1.
void GcTransCancel (unsigned transId);

void GcSetServerRatio (float ratio);
void GcGetServerRatio (float * ratio);
// Stored unless it is -3 (the default region itself).
void GcSetDefaultRegion (int region);
int GcGetDefaultRegion ();

// The flush interval of outgoing messages ("MsgQueueFlushMs").
void GcSetSendInterval (unsigned ms);

// The chat filter's built-in words: masks those of the level (1..3) in
// place with '-'; each level includes the words of the levels below it;
// level 0 does nothing.
void ChatFilterBuiltIn (wchar_t text[], unsigned level);
