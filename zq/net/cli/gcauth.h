// The authentication connection's channel (protocol 3, net/PROTOCOL.md):
// the wire records, for the client and the loopback server that speaks it
// mirrored.
#pragma once

#include "net/msg/msg.h"
#include "net/services/pncencrypt/pncencrypt.h"
#include "zq/net/cli/gclogin.h"

#include <cstdint>

constexpr unsigned MSG_PROTOCOL_AUTH = 3;

constexpr unsigned GC_AUTH_CHALLENGE_BYTES = 16;
// The most bytes of an encrypted credential (a block of the key).
constexpr unsigned GC_AUTH_CREDENTIAL_BYTES = PNC_MODULUS_BYTES_MAX;

// Client to server.
constexpr uint32_t GC_AUTH_MSG_LOGIN = 0x01;
constexpr uint32_t GC_AUTH_MSG_LOGOUT = 0x02;
constexpr uint32_t GC_AUTH_MSG_ACCEPT_EULA = 0x03;
constexpr uint32_t GC_AUTH_MSG_TOKEN_LOGIN = 0x04;
constexpr uint32_t GC_AUTH_MSG_PLAY = 0x0A;
constexpr uint32_t GC_AUTH_MSG_DELETE = 0x0C;
constexpr uint32_t GC_AUTH_MSG_SUMMARY = 0x0D;
constexpr uint32_t GC_AUTH_MSG_MATRIX_ANSWER = 0x0E;
constexpr uint32_t GC_AUTH_MSG_RESEND_MAIL = 0x0F;
constexpr uint32_t GC_AUTH_MSG_CHANGE_EMAIL = 0x10;
constexpr uint32_t GC_AUTH_MSG_RENAME = 0x11;
constexpr uint32_t GC_AUTH_MSG_SELECT_ACCOUNT = 0x12;
constexpr uint32_t GC_AUTH_MSG_SECOND_STEP_CODE = 0x13;
constexpr uint32_t GC_AUTH_MSG_RENAME_PAID = 0x14;
constexpr uint32_t GC_AUTH_MSG_GAME_SERVER = 0x15;
constexpr uint32_t GC_AUTH_MSG_CHAT_TEXT = 0x30;
// The player's online status (0..4), a GcAuthMsgValue.
constexpr uint32_t GC_AUTH_MSG_PLAYER_STATUS = 0x31;
// Server to client.
constexpr uint32_t GC_AUTH_MSG_CHALLENGE = 0x01;
constexpr uint32_t GC_AUTH_MSG_LOGIN_REPLY = 0x02;
constexpr uint32_t GC_AUTH_MSG_CHARACTER = 0x03;
constexpr uint32_t GC_AUTH_MSG_PLAY_REPLY = 0x04;
constexpr uint32_t GC_AUTH_MSG_DELETE_REPLY = 0x05;
constexpr uint32_t GC_AUTH_MSG_TERRITORY = 0x06;
constexpr uint32_t GC_AUTH_MSG_ACCOUNT = 0x07;
constexpr uint32_t GC_AUTH_MSG_GAME_TOKEN = 0x08;
constexpr uint32_t GC_AUTH_MSG_SUMMARY_REPLY = 0x09;
constexpr uint32_t GC_AUTH_MSG_MATRIX_REPLY = 0x0A;
constexpr uint32_t GC_AUTH_MSG_RESEND_REPLY = 0x0B;
constexpr uint32_t GC_AUTH_MSG_EMAIL_REPLY = 0x0C;
constexpr uint32_t GC_AUTH_MSG_RENAME_REPLY = 0x0D;
constexpr uint32_t GC_AUTH_MSG_GAME_ACCOUNT = 0x0E;
constexpr uint32_t GC_AUTH_MSG_CHOOSE_ACCOUNT = 0x0F;
constexpr uint32_t GC_AUTH_MSG_SECOND_STEP = 0x10;
constexpr uint32_t GC_AUTH_MSG_GAME_SERVER_REPLY = 0x11;
constexpr uint32_t GC_AUTH_MSG_WHISPER = 0x30;
constexpr uint32_t GC_AUTH_MSG_CHAT_NOTICE = 0x32;

// A game token: what the server grants a logged-in connection to log in
// again without the password, once.
constexpr unsigned GC_AUTH_TOKEN_BYTES = 16;

// The credential's plain text: the challenge, then the login digest.
constexpr unsigned GC_AUTH_DIGEST_BYTES = 20;

struct GcAuthMsgChallenge {
    uint32_t code;
    uint8_t challenge[GC_AUTH_CHALLENGE_BYTES];
};

struct GcAuthMsgLogin {
    uint32_t code;
    uint32_t serial;
    wchar_t account[GC_ACCOUNT_CHARS];
    wchar_t character[GC_CHARACTER_CHARS];
    wchar_t security[GC_CHARACTER_CHARS];
    uint32_t credentialBytes;
    uint8_t credential[GC_AUTH_CREDENTIAL_BYTES];
};

// A login by game token; an account name, when given, must be the
// token's.
struct GcAuthMsgTokenLogin {
    uint32_t code;
    uint32_t serial;
    wchar_t account[GC_ACCOUNT_CHARS];
    wchar_t character[GC_CHARACTER_CHARS];
    wchar_t security[GC_CHARACTER_CHARS];
    uint8_t token[GC_AUTH_TOKEN_BYTES];
};

struct GcAuthMsgToken {
    uint32_t code;
    uint8_t token[GC_AUTH_TOKEN_BYTES];
};

// A character's summary to store.
struct GcAuthMsgSummary {
    uint32_t code;
    uint32_t serial;
    wchar_t name[GC_CHARACTER_CHARS];
    uint32_t summaryBytes;
    uint8_t summary[GC_SUMMARY_BYTES];
};

struct GcAuthMsgCode {
    uint32_t code;
};

struct GcAuthMsgValue {
    uint32_t code;
    uint32_t value;
};

// A chat text that goes over the log-in connection (a whisper,
// "\"NAME,TEXT"), and a whisper that comes over it: its sender's value
// and name, and the text. The text slot is the game connection's.
constexpr unsigned GC_AUTH_CHAT_CHARS = 138;
struct GcAuthMsgChatText {
    uint32_t code;
    wchar_t text[GC_AUTH_CHAT_CHARS];
};
struct GcAuthMsgWhisper {
    uint32_t code;
    uint32_t senderValue;
    wchar_t senderName[GC_CHARACTER_CHARS];
    wchar_t text[GC_AUTH_CHAT_CHARS];
};

// A chat notice: its code (the chat's notice table: 2 a whisper delivered,
// with the name it went to and its text; 36 the player is not online), a
// value, the name it is about and a text.
struct GcAuthMsgChatNotice {
    uint32_t code;
    uint32_t noticeCode;
    uint32_t value;
    wchar_t name[GC_CHARACTER_CHARS];
    wchar_t text[GC_AUTH_CHAT_CHARS];
};
constexpr uint32_t GC_CHAT_NOTICE_WHISPER_SENT = 2;
constexpr uint32_t GC_CHAT_NOTICE_NOT_ONLINE = 36;

struct GcAuthMsgName {
    uint32_t code;
    uint32_t serial;
    wchar_t name[GC_CHARACTER_CHARS];
};

struct GcAuthMsgLoginReply {
    uint32_t code;
    uint32_t serial;
    uint32_t result;
    uint32_t accountKind;
    uint32_t homeTerritory; // -1 none
    uint32_t territory; // -1 none
    uint32_t licenceVersion; // one byte on the wire
    uint32_t matrixCard;
    uint32_t matrixCells[3];
    uint32_t emailStatus;
    uint32_t extraSlots;
    uint32_t renames;
    wchar_t account[GC_ACCOUNT_CHARS];
};

struct GcAuthMsgCharacter {
    uint32_t code;
    wchar_t name[GC_CHARACTER_CHARS];
    uint8_t id[16];
    uint32_t status;
    uint32_t summaryBytes;
    uint8_t summary[GC_SUMMARY_BYTES];
};

struct GcAuthMsgReply {
    uint32_t code;
    uint32_t serial;
    uint32_t result;
    wchar_t name[GC_CHARACTER_CHARS];
};

// An address change: the proof (the challenge and the login digest of the
// current name) and the new name's login digest with the challenge, each
// sealed as a login's credential.
struct GcAuthMsgChangeEmail {
    uint32_t code;
    uint32_t serial;
    wchar_t address[GC_ACCOUNT_CHARS];
    uint32_t proofBytes;
    uint8_t proof[GC_AUTH_CREDENTIAL_BYTES];
    uint32_t digestBytes;
    uint8_t digest[GC_AUTH_CREDENTIAL_BYTES];
};

struct GcAuthMsgEmailReply {
    uint32_t code;
    uint32_t serial;
    uint32_t result;
    wchar_t first[GC_ACCOUNT_CHARS];
    wchar_t second[GC_ACCOUNT_CHARS];
};

// A forced rename: the old name, the new.
struct GcAuthMsgRename {
    uint32_t code;
    uint32_t serial;
    wchar_t oldName[GC_CHARACTER_CHARS];
    wchar_t newName[GC_CHARACTER_CHARS];
};

struct GcAuthMsgRenameReply {
    uint32_t code;
    uint32_t serial;
    uint32_t result;
    wchar_t newName[GC_CHARACTER_CHARS];
    wchar_t oldName[GC_CHARACTER_CHARS];
};

struct GcAuthMsgSerialResult {
    uint32_t code;
    uint32_t serial;
    uint32_t result;
};

// A game account of the portal account logging in, and the choice of one
// (the pending login's serial and the account's name).
struct GcAuthMsgGameAccount {
    uint32_t code;
    wchar_t name[GC_ACCOUNT_CHARS];
};

struct GcAuthMsgSelectAccount {
    uint32_t code;
    uint32_t serial;
    wchar_t name[GC_ACCOUNT_CHARS];
};

// The second step: the server asks (the login's serial, the reason); the
// client answers with the code and the check box's state.
struct GcAuthMsgSecondStep {
    uint32_t code;
    uint32_t serial;
    uint32_t reason;
};

struct GcAuthMsgSecondStepCode {
    uint32_t code;
    uint32_t serial;
    wchar_t text[GC_CHARACTER_CHARS];
    uint32_t flag;
};

// A game server asked for (GcRequestGameServer), and the answer: the
// server's key and its address as a server block.
struct GcAuthMsgGameServer {
    uint32_t code;
    uint32_t serial;
    uint32_t gameType;
    uint32_t missionId;
    uint32_t value;
    int32_t region;
    wchar_t name[GC_CHARACTER_CHARS];
    uint8_t characterKey[16];
    uint8_t block[16];
    int32_t extra;
};
struct GcAuthMsgGameServerReply {
    uint32_t code;
    uint32_t serial;
    uint32_t result;
    uint32_t serverKey;
    uint32_t missionId;
    uint32_t value;
    uint8_t serverBlock[24];
    uint32_t connectValue;
};

struct GcAuthMsgAccount {
    uint32_t code;
    uint32_t extraSlots;
    uint32_t renames;
};

static_assert(sizeof(GcAuthMsgChallenge) == 20);
static_assert(sizeof(GcAuthMsgLogin) == 732);
static_assert(sizeof(GcAuthMsgName) == 48);
static_assert(sizeof(GcAuthMsgLoginReply) == 184);
static_assert(sizeof(GcAuthMsgCharacter) == 132);
static_assert(sizeof(GcAuthMsgReply) == 52);
static_assert(sizeof(GcAuthMsgAccount) == 12);
static_assert(sizeof(GcAuthMsgTokenLogin) == 232);
static_assert(sizeof(GcAuthMsgToken) == 20);
static_assert(sizeof(GcAuthMsgSummary) == 116);
static_assert(sizeof(GcAuthMsgSerialResult) == 12);
static_assert(sizeof(GcAuthMsgChangeEmail) == 1168);
static_assert(sizeof(GcAuthMsgEmailReply) == 268);
static_assert(sizeof(GcAuthMsgRename) == 88);
static_assert(sizeof(GcAuthMsgRenameReply) == 92);
static_assert(sizeof(GcAuthMsgGameAccount) == 132);
static_assert(sizeof(GcAuthMsgSelectAccount) == 136);
static_assert(sizeof(GcAuthMsgSecondStep) == 12);
static_assert(sizeof(GcAuthMsgSecondStepCode) == 52);
static_assert(sizeof(GcAuthMsgGameServer) == 100);
static_assert(sizeof(GcAuthMsgGameServerReply) == 52);

// The channel's tables for a server of the protocol (mirrored); the client
// registers them in GcStartup.
void GcAuthRegister (void * owner, FMsgHandler handler);

// The login digest: SHA-1 of the lower-cased account name and then the
// password, each as UTF-16 little-endian without its terminator.
void GcAuthLoginDigest (const wchar_t account[], const wchar_t password[], uint8_t digest[GC_AUTH_DIGEST_BYTES]);

// The credential of a login: the challenge and the login digest, sealed
// for the server's key (RSA-OAEP with SHA-1, exponent 65537). False, with
// nothing written, for an unusable key or when no random seed is had.
[[nodiscard]] bool GcAuthSealCredential (const wchar_t account[], const wchar_t password[], const uint8_t challenge[GC_AUTH_CHALLENGE_BYTES], unsigned keyBytes, const uint8_t modulus[], uint8_t out[GC_AUTH_CREDENTIAL_BYTES], unsigned * outBytes);

// The loopback server's public key, the default of GcAuthSetServerKey.
extern const uint8_t GC_AUTH_DEFAULT_KEY[256];
