// The log-in connection: the network client's connection to the
// authentication server (net/PROTOCOL.md, "Authentication connection"),
// its log-in, account data and character transactions, as the screens and
// the game clients call them.
//
// Results reach the game context as application events (EVENT_MESSAGE
// posts whose code is the reply kind and whose bytes are its record), which
// the frame system hands to the frames subscribed to frame message 66.
// Everything here runs on the game context between GcStartup and
// GcShutdown.
#pragma once

#include "base/os/win32/exe/exeaddr.h"

#include <cstdint>

// Reply kinds.
constexpr uint32_t GC_REPLY_TERRITORY = 10; // {territory}
constexpr uint32_t GC_REPLY_LOGIN = 14; // GcLoginRecord
constexpr uint32_t GC_REPLY_EMAIL_STATUS = 15; // {status}
constexpr uint32_t GC_REPLY_ACCOUNT_CHANGED = 20; // {0}
constexpr uint32_t GC_REPLY_CHARACTERS_CHANGED = 26; // {0}
constexpr uint32_t GC_REPLY_DELETE = 33; // GcReplyCharacter
constexpr uint32_t GC_REPLY_PLAY = 35; // GcReplyCharacter
constexpr uint32_t GC_REPLY_SUMMARY = 36; // GcReplyCharacter
constexpr uint32_t GC_REPLY_LOGOUT = 43; // {0}
constexpr uint32_t GC_REPLY_SECOND_STEP = 205; // {word}
constexpr uint32_t GC_REPLY_CHOOSE_ACCOUNT = 204; // {0}: GcGetGameAccountList lists them
constexpr uint32_t GC_REPLY_MATRIX_CARD = 191; // {result}
constexpr uint32_t GC_REPLY_EMAIL_CHANGE = 16; // GcReplyEmailChange
constexpr uint32_t GC_REPLY_RESEND_MAIL = 17; // {result}
constexpr uint32_t GC_REPLY_RENAME = 37; // GcReplyRename
constexpr uint32_t GC_REPLY_RENAME_PAID = 203; // GcReplyRename

// Transaction kinds of GcTransCancel (zq/net/cli/gc.h).
constexpr unsigned GC_TRANS_LOGIN = 1;
constexpr unsigned GC_TRANS_DELETE = 12;
constexpr unsigned GC_TRANS_PLAY = 17;
constexpr unsigned GC_TRANS_SUMMARY = 18;
constexpr unsigned GC_TRANS_MATRIX_CARD = 38;
constexpr unsigned GC_TRANS_EMAIL_CHANGE = 2;
constexpr unsigned GC_TRANS_RESEND_MAIL = 3;
constexpr unsigned GC_TRANS_RENAME = 19;

// Results. The server's own codes pass through as it sends them.
constexpr uint32_t GC_RESULT_OK = 0;
constexpr uint32_t GC_RESULT_CANCELLED = 1;
constexpr uint32_t GC_RESULT_BAD_CREDENTIALS = 3; // unknown account or wrong password
constexpr uint32_t GC_RESULT_ACCOUNT_IN_USE = 8; // logged out at once
constexpr uint32_t GC_RESULT_NOT_FOUND = 9; // no such character
constexpr uint32_t GC_RESULT_NAME_TAKEN = 10; // the new address is another account's
constexpr uint32_t GC_RESULT_LOGIN_ELSEWHERE = 3039; // shown as code 247
constexpr uint32_t GC_RESULT_NOT_READY = 248; // no authentication server, or it went away

// Sizes.
constexpr unsigned GC_ACCOUNT_CHARS = 64; // the terminator included
constexpr unsigned GC_PASSWORD_CHARS = 101; // 100 and the terminator
constexpr unsigned GC_CHARACTER_CHARS = 20;
constexpr unsigned GC_SUMMARY_BYTES = 64;
// The most characters an account lists; the server's further ones are
// refused with a log line.
constexpr unsigned GC_CHARACTERS_MAX = 254;

// The data of reply kind 14.
struct GcLoginRecord {
    uint32_t result;
    wchar_t accountName[GC_ACCOUNT_CHARS];
    wchar_t securityName[GC_CHARACTER_CHARS];
    uint8_t licenceVersion;
    uint8_t reserved[3];
    uint32_t matrixCard; // non-zero: the challenge follows
    uint32_t matrixCells[3]; // cell positions 0..80
};
static_assert(sizeof(GcLoginRecord) == 4 + 2 * (GC_ACCOUNT_CHARS + GC_CHARACTER_CHARS) + 4 + 16);

// The data of reply kind 16: the account's address before and after.
struct GcReplyEmailChange {
    uint32_t result;
    wchar_t first[GC_ACCOUNT_CHARS];
    wchar_t second[GC_ACCOUNT_CHARS];
};

// The data of reply kind 37.
struct GcReplyRename {
    uint32_t result;
    wchar_t newCharacterName[GC_CHARACTER_CHARS];
    wchar_t oldCharacterName[GC_CHARACTER_CHARS];
};
static_assert(sizeof(GcReplyRename) == 84);

// The data of reply kinds 33, 35 and 36.
struct GcReplyCharacter {
    uint32_t result;
    wchar_t name[GC_CHARACTER_CHARS];
};

// One character of the account.
struct CharacterInfo {
    uint32_t deletionMarker; // non-zero while its deletion is under way
    uint32_t summaryBytes; // at most GC_SUMMARY_BYTES
    uint8_t id[16];
    wchar_t characterName[GC_CHARACTER_CHARS]; // terminated
    uint8_t summary[GC_SUMMARY_BYTES];
    uint32_t status; // 0 playable, 107 must be renamed, else an error code
};
static_assert(sizeof(CharacterInfo) == 132);

// The authentication server and its public key (the login encryption's
// RSA modulus, big-endian, exponent 65537). The key's default is the
// loopback server's. GcAuthConnect connects (again), retrying every
// GC_AUTH_RETRY_SECONDS while the server cannot be reached.
constexpr float GC_AUTH_RETRY_SECONDS = 5.0f;
// A login the server leaves unanswered this long after the client's last
// word to it fails with GC_RESULT_NOT_READY (logged), and the connection is
// made again: the server may have left a record cut off on it.
constexpr float GC_AUTH_LOGIN_TIMEOUT_SECONDS = 30.0f;
void GcAuthSetServerKey (unsigned bytes, const uint8_t modulus[]);
void GcAuthConnect (const ExeAddr & addr);
// Whether the connection is ready for a login.
bool GcAuthIsReady ();

// Log-in. Without a ready server the reply (kind 14, code 248) is posted at
// once. The password is encrypted for the server with its challenge and
// never kept; the caller zeroes its copy.
void GcLogout ();
bool GcIsOnline ();
void GcAcceptEula (uint8_t version);
// The answer to the login's matrix-card challenge: its first
// GC_MATRIX_ANSWER_CHARS characters are sent; the reply is kind 191.
constexpr unsigned GC_MATRIX_ANSWER_CHARS = 9;
constexpr uint32_t GC_MATRIX_CELLS = 81;
void GcSendMatrixCardAnswer (const wchar_t answer[]);
// The e-mail address (the account name): a change to a new address,
// proven by the password (reply kind 16), and the resend of the
// validation mail (kind 17). Neither the password nor a digest of it
// crosses in clear.
void GcChangeEmail (const wchar_t address[], const wchar_t password[]);
void GcResendValidationMail ();

// The account, from the login reply.
void GcGetAccountName (wchar_t buffer[], unsigned chars);
uint32_t GcGetAccountKind ();
// Feature 1: extra character slots; 89: renames bought. 0 when absent.
constexpr unsigned GC_FEATURE_EXTRA_SLOTS = 1;
constexpr unsigned GC_FEATURE_RENAMES = 89;
uint32_t GcGetAccountFeatureCount (unsigned feature);
uint32_t GcGetRenamesUsed ();
void GcAddRenameUsed ();
// -1 (territory -1) until the server reported the account's territory,
// then 0.
int GcQueryTerritory (int * territory);

// Characters. GcGetCharacter: false past the end, the record zeroed.
// GcGetCharacterByName: null names the current character; zeros when
// there is none. The transactions' replies are kinds 35 and 33.
bool GcGetCharacter (unsigned index, CharacterInfo * info);
void GcGetCharacterByName (const wchar_t name[], CharacterInfo * info);
void GcPlayCharacter (const wchar_t name[]);
void GcCharacterDelete (const wchar_t name[]);
// The forced rename of a character whose status is 107: reply kind 37; on
// success the character's record takes the new name and status 0.
void GcCharacterRename (const wchar_t oldName[], const wchar_t newName[]);
// The paid rename of any character of the account, one of the renames
// bought (feature 89): reply kind 203, as the forced rename's. One rename,
// forced or paid, is under way at a time; the caller counts a done paid
// rename (GcAddRenameUsed).
void GcCharacterRenamePaid (const wchar_t oldName[], const wchar_t newName[]);
// Stores the summary (at most GC_SUMMARY_BYTES) of a character of the
// account with the server; the reply is kind 36, and on success the
// character's record holds the new summary.
void GcCharacterUploadSummary (const wchar_t name[], unsigned bytes, const uint8_t summary[]);

// -1 until the log-in connection's downloaded data is usable, then 0.
int GcGetDataPending ();

// Its entry for a 16-byte identifier; true when it holds one. Only the
// name, 20 bytes into the record, is read by the chat.
struct GcGuidEntry {
    uint8_t head[20];
    wchar_t name[20];
};
bool GcFindByGuid (const uint8_t guid[16], GcGuidEntry * entry);

// Starts a login with the account name, password, character name (or
// null) and security name. Without an account name or a password it logs
// in by the game token the server granted the last login on this
// connection (once; GcLogout forgets it); with none held it answers 3 at
// once. A login while logged in drops the account first and keeps the
// connection.
void GcLogin (const wchar_t account[], const wchar_t password[], const wchar_t character[], const wchar_t extra[]);

// The game accounts of the portal account logging in, which the server
// lists before it asks for one (reply kind GC_REPLY_CHOOSE_ACCOUNT; the
// login stays pending): at most GC_GAME_ACCOUNTS_MAX, the server's further
// ones and names that do not end in their field refused with a log line.
// Valid until the next login or logout. GcLoginSelectAccount resumes the
// pending login with one (at most GC_ACCOUNT_CHARS - 1 characters); its
// result is the login's reply (kind 14).
constexpr unsigned GC_GAME_ACCOUNTS_MAX = 16;
struct GcGameAccountList {
    const wchar_t * const * names;
    unsigned count;
};
GcGameAccountList GcGetGameAccountList ();
void GcLoginSelectAccount (const wchar_t name[]);

// The second step: the server asks for a code (reply kind
// GC_REPLY_SECOND_STEP {reason}; the login stays pending).
// GcLoginSecondaryAuth answers with the code (its first
// GC_SECOND_STEP_CODE_CHARS characters) and the check box's state; the
// login's reply (kind 14) follows. The code is not kept.
constexpr unsigned GC_SECOND_STEP_CODE_CHARS = 16;
void GcLoginSecondaryAuth (const wchar_t code[], bool flag);

// Sends a chat text there; nothing when it is not ready.
void GcSendChatText (const wchar_t text[]);

// Friends: add by name (zero GUID), category code 0..3 (answer: type 38);
// rename by GUID, a new name of up to 19 characters (type 39); update by
// GUID, category code 0 removing the friend (type 38). The player's online
// status (0..GC_PLAYER_STATUS_MAX) goes to the server once logged in;
// before, nothing is sent.
constexpr unsigned GC_PLAYER_STATUS_MAX = 4;
void GcFriendAdd (const wchar_t characterName[], const wchar_t friendName[], unsigned categoryCode);
void GcFriendRename (const uint32_t guid[4], const wchar_t newName[]);
void GcFriendUpdate (const uint32_t guid[4], const wchar_t friendName[], unsigned categoryCode);
void GcSetPlayerStatus (unsigned status);

// Game servers: the default one, or one for a game type and mission; the
// log-in identity; the territories. A request asks the authentication
// server (transaction GC_TRANS_GAME_SERVER_REQUEST, one at a time: a newer
// request or GcTransCancel ends the older with GC_RESULT_CANCELLED) and is
// answered as network notification GC_NET_EVENT_HANDOVER: the server's
// answer, or GC_RESULT_NOT_READY without a logged-in connection or when it
// ends. The default game server is game type GC_GAME_TYPE_DEFAULT for the
// character played last (none before a play: a server for creating one).
constexpr unsigned GC_GAME_TYPE_DEFAULT = 11;
void GcRequestDefaultGameServer ();
void GcRequestGameServer (unsigned gameType, unsigned missionId, uint32_t value, int region, const wchar_t characterName[], const uint8_t characterKey[16], const uint8_t block[16], int extra);
void GcGetLoginGuid (uint8_t guid[16]);
int GcGetTerritory ();
int GcGetHomeTerritory ();
