// The authentication connection: connect and retry, the login with its
// encrypted credential, the account data and the character transactions.
#include "zq/net/cli/gcauth.h"
#include "zq/net/cli/gc.h"
#include "zq/net/cli/gclocal.h"
#include "zq/net/cli/gcstore.h"

#include "base/crypt/crypt.h"
#include "base/os/win32/osrandom.h"
#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/event/event.h"

#include <cstddef>
#include <iterator>

namespace {

// The field descriptors shared by the message tables below. Their limits are the sizes of the
// arrays in the message structs, so a changed constant must change both sides together.
constexpr uint32_t STRING_ACCOUNT = MsgField(MSG_FIELD_STRING, 1, GC_ACCOUNT_CHARS);
constexpr uint32_t STRING_NAME = MsgField(MSG_FIELD_STRING, 1, GC_CHARACTER_CHARS);
constexpr uint32_t CHALLENGE = MsgField(MSG_FIELD_BLOCK, 0, GC_AUTH_CHALLENGE_BYTES);
// A block of varying length takes two descriptors, its count and then its bytes; the structs carry
// the same pair, such as credentialBytes before credential.
constexpr uint32_t CREDENTIAL_COUNT = MsgField(MSG_FIELD_COUNT, 0, GC_AUTH_CREDENTIAL_BYTES);
constexpr uint32_t CREDENTIAL = MsgField(MSG_FIELD_VARBLOCK, 0, GC_AUTH_CREDENTIAL_BYTES);
constexpr uint32_t ID = MsgField(MSG_FIELD_BLOCK, 0, 16);
constexpr uint32_t SUMMARY_COUNT = MsgField(MSG_FIELD_COUNT, 0, GC_SUMMARY_BYTES);
constexpr uint32_t SUMMARY = MsgField(MSG_FIELD_VARBLOCK, 0, GC_SUMMARY_BYTES);
constexpr uint32_t TOKEN = MsgField(MSG_FIELD_BLOCK, 0, GC_AUTH_TOKEN_BYTES);

// Each table opens with the message code and then describes the fields in the order the struct
// holds them. Here that is serial, account, character, security, credential length and credential,
// as GcLogin fills them.
const uint32_t s_login[] = { GC_AUTH_MSG_LOGIN, 0x404, STRING_ACCOUNT, STRING_NAME, STRING_NAME, CREDENTIAL_COUNT, CREDENTIAL };
const uint32_t s_logout[] = { GC_AUTH_MSG_LOGOUT };
const uint32_t s_acceptEula[] = { GC_AUTH_MSG_ACCEPT_EULA, 0x104 };
const uint32_t s_play[] = { GC_AUTH_MSG_PLAY, 0x404, STRING_NAME };
const uint32_t s_delete[] = { GC_AUTH_MSG_DELETE, 0x404, STRING_NAME };
const uint32_t s_tokenLogin[] = { GC_AUTH_MSG_TOKEN_LOGIN, 0x404, STRING_ACCOUNT, STRING_NAME, STRING_NAME, TOKEN };
const uint32_t s_summary[] = { GC_AUTH_MSG_SUMMARY, 0x404, STRING_NAME, SUMMARY_COUNT, SUMMARY };
const uint32_t s_matrixAnswer[] = { GC_AUTH_MSG_MATRIX_ANSWER, 0x404, STRING_NAME };
const uint32_t s_resendMail[] = { GC_AUTH_MSG_RESEND_MAIL, 0x404 };
const uint32_t s_rename[] = { GC_AUTH_MSG_RENAME, 0x404, STRING_NAME, STRING_NAME };
const uint32_t s_selectAccount[] = { GC_AUTH_MSG_SELECT_ACCOUNT, 0x404, STRING_ACCOUNT };
const uint32_t s_renamePaid[] = { GC_AUTH_MSG_RENAME_PAID, 0x404, STRING_NAME, STRING_NAME };
// The code travels in a field of name size, though GcLoginSecondaryAuth cuts it to
// GC_SECOND_STEP_CODE_CHARS characters.
const uint32_t s_secondStepCode[] = { GC_AUTH_MSG_SECOND_STEP_CODE, 0x404, STRING_NAME, 0x404 };
const uint32_t s_gameServer[] = { GC_AUTH_MSG_GAME_SERVER, 0x404, 0x404, 0x404, 0x404, 0x404, STRING_NAME, ID, ID, 0x404 };
const uint32_t s_chatText[] = { GC_AUTH_MSG_CHAT_TEXT, MsgField(MSG_FIELD_STRING, 1, GC_AUTH_CHAT_CHARS) };
const uint32_t s_playerStatus[] = { GC_AUTH_MSG_PLAYER_STATUS, 0x404 };
// Two sealed credentials follow the address, each with its own count: first the proof for the
// present account, then the digest for the new address.
const uint32_t s_changeEmail[] = { GC_AUTH_MSG_CHANGE_EMAIL, 0x404, STRING_ACCOUNT, CREDENTIAL_COUNT, CREDENTIAL, CREDENTIAL_COUNT, CREDENTIAL };
// The client's outgoing messages, handed to the channel by GcAuthRegister. A new message needs its
// table and a row here.
const MsgSendFormat s_send[] = {
    { s_login, std::size(s_login) },
    { s_logout, std::size(s_logout) },
    { s_acceptEula, std::size(s_acceptEula) },
    { s_play, std::size(s_play) },
    { s_delete, std::size(s_delete) },
    { s_tokenLogin, std::size(s_tokenLogin) },
    { s_summary, std::size(s_summary) },
    { s_matrixAnswer, std::size(s_matrixAnswer) },
    { s_resendMail, std::size(s_resendMail) },
    { s_changeEmail, std::size(s_changeEmail) },
    { s_rename, std::size(s_rename) },
    { s_selectAccount, std::size(s_selectAccount) },
    { s_secondStepCode, std::size(s_secondStepCode) },
    { s_renamePaid, std::size(s_renamePaid) },
    { s_gameServer, std::size(s_gameServer) },
    { s_chatText, std::size(s_chatText) },
    { s_playerStatus, std::size(s_playerStatus) },
};

// The incoming tables follow the same layout; s_recv pairs each with its handler.
const uint32_t s_challenge[] = { GC_AUTH_MSG_CHALLENGE, CHALLENGE };
const uint32_t s_loginReply[] = { GC_AUTH_MSG_LOGIN_REPLY, 0x404, 0x404, 0x404, 0x404, 0x404, 0x104, 0x404, 0x404, 0x404, 0x404, 0x404, 0x404, 0x404, STRING_ACCOUNT };
const uint32_t s_character[] = { GC_AUTH_MSG_CHARACTER, STRING_NAME, ID, 0x404, SUMMARY_COUNT, SUMMARY };
const uint32_t s_playReply[] = { GC_AUTH_MSG_PLAY_REPLY, 0x404, 0x404, STRING_NAME };
const uint32_t s_deleteReply[] = { GC_AUTH_MSG_DELETE_REPLY, 0x404, 0x404, STRING_NAME };
const uint32_t s_territory[] = { GC_AUTH_MSG_TERRITORY, 0x404 };
const uint32_t s_account[] = { GC_AUTH_MSG_ACCOUNT, 0x404, 0x404 };
const uint32_t s_gameToken[] = { GC_AUTH_MSG_GAME_TOKEN, TOKEN };
const uint32_t s_summaryReply[] = { GC_AUTH_MSG_SUMMARY_REPLY, 0x404, 0x404, STRING_NAME };
const uint32_t s_matrixReply[] = { GC_AUTH_MSG_MATRIX_REPLY, 0x404, 0x404 };
const uint32_t s_resendReply[] = { GC_AUTH_MSG_RESEND_REPLY, 0x404, 0x404 };
const uint32_t s_renameReply[] = { GC_AUTH_MSG_RENAME_REPLY, 0x404, 0x404, STRING_NAME, STRING_NAME };
const uint32_t s_emailReply[] = { GC_AUTH_MSG_EMAIL_REPLY, 0x404, 0x404, STRING_ACCOUNT, STRING_ACCOUNT };
const uint32_t s_gameAccount[] = { GC_AUTH_MSG_GAME_ACCOUNT, STRING_ACCOUNT };
const uint32_t s_chooseAccount[] = { GC_AUTH_MSG_CHOOSE_ACCOUNT, 0x404 };
const uint32_t s_secondStep[] = { GC_AUTH_MSG_SECOND_STEP, 0x404, 0x404 };
const uint32_t s_whisper[] = { GC_AUTH_MSG_WHISPER, 0x404, STRING_NAME, MsgField(MSG_FIELD_STRING, 1, GC_AUTH_CHAT_CHARS) };
const uint32_t s_chatNotice[] = { GC_AUTH_MSG_CHAT_NOTICE, 0x404, 0x404, STRING_NAME, MsgField(MSG_FIELD_STRING, 1, GC_AUTH_CHAT_CHARS) };
const uint32_t s_gameServerReply[] = { GC_AUTH_MSG_GAME_SERVER_REPLY, 0x404, 0x404, 0x404, 0x404, 0x404, MsgField(MSG_FIELD_BLOCK, 0, GC_SERVER_BLOCK_BYTES), 0x404 };

// A transaction on one character. The name is kept here because the server's reply is matched by
// serial, and the result is then applied and reported under this name.
struct PendingName {
    bool pending;
    uint32_t serial;
    wchar_t name[GC_CHARACTER_CHARS];
};

// All state of the one authentication connection. The flags form a ladder: started, haveServer,
// conn, ready, loggedIn; most requests need both ready and loggedIn. Each transaction has a
// pending flag and a serial, and a reply counts only while the flag is set and the serial agrees.
struct AuthConn {
    bool started = false;
    // Set once an address has been given; GcLogout reconnects only then.
    bool haveServer = false;
    ExeAddr addr = {};
    // Null while no connection is made, which includes the wait before a retry. Handlers compare
    // against it to drop what belongs to an earlier connection.
    MsgConn * conn = nullptr;
    bool ready = false; // the challenge came
    // Sealed into each credential, so it belongs to one connection and is wiped with it in Drop.
    uint8_t challenge[GC_AUTH_CHALLENGE_BYTES] = {};
    uint8_t key[PNC_MODULUS_BYTES_MAX] = {};
    // Zero until a key is accepted; GcAuthStartup then installs the default one. The key outlives
    // a shutdown.
    unsigned keyBytes = 0;
    // Numbers the connection attempts. A retry timer carries the number it was set under, so after
    // a newer attempt it does nothing.
    unsigned ticket = 0;
    // The last serial given out. The transactions share this counter, so a late reply to one
    // cannot match another of the same kind.
    uint32_t serial = 0;

    // The login under way, and the serial of the wait for its answer.
    bool loginPending = false;
    uint32_t loginSerial = 0;
    uint32_t loginWait = 0;
    // A change of the character list waits for the next frame: a flood of
    // records rebuilds the list once a frame.
    bool charactersChangePending = false;
    uint32_t charactersChangeWord = 0;
    // The security name passed to the login under way, handed back in the login record when it
    // succeeds.
    wchar_t security[GC_CHARACTER_CHARS] = {};
    // Characters that arrive during a login gather here, so the published list changes only when
    // the login succeeds.
    TArray<CharacterInfo> incoming{ 16 };
    // The game accounts the server listed for this login.
    wchar_t games[GC_GAME_ACCOUNTS_MAX][GC_ACCOUNT_CHARS] = {};
    // Points into games, in the form GcGetGameAccountList hands out; entries past gameCount are
    // null.
    const wchar_t * gameNames[GC_GAME_ACCOUNTS_MAX] = {};
    unsigned gameCount = 0;
    bool choosing = false; // the server waits for a game account
    bool secondStep = false; // the server waits for a second-step code

    // The account.
    bool loggedIn = false;
    wchar_t account[GC_ACCOUNT_CHARS] = {};
    uint32_t accountKind = 0;
    int homeTerritory = -1;
    // The value -1 means that no territory is known. A logout leaves it as it is; a shutdown
    // resets it.
    int territory = -1;
    uint32_t extraSlots = 0;
    uint32_t renames = 0;
    // Counted on the client by GcAddRenameUsed and set to zero at each login; the server's
    // allowance is in renames.
    uint32_t renamesUsed = 0;
    TArray<CharacterInfo> characters{ 16 };
    // The character being played. It is set by a successful play reply, not by the request.
    wchar_t current[GC_CHARACTER_CHARS] = {};

    PendingName play = {};
    PendingName remove = {};
    PendingName upload = {};
    // The uploaded summary is kept until the server accepts it, and only then copied into the
    // character list.
    uint32_t uploadBytes = 0;
    uint8_t uploadSummary[GC_SUMMARY_BYTES] = {};

    // The matrix-card answer, the resend and the address change under way.
    bool matrixPending = false;
    uint32_t matrixSerial = 0;
    bool resendPending = false;
    uint32_t resendSerial = 0;
    bool emailPending = false;
    uint32_t emailSerial = 0;
    bool renamePending = false;
    bool renamePaid = false; // the rename under way is a paid one
    uint32_t renameSerial = 0;
    wchar_t renameOld[GC_CHARACTER_CHARS] = {};
    wchar_t renameNew[GC_CHARACTER_CHARS] = {};

    // The game-server request under way.
    bool gameServerPending = false;
    uint32_t gameServerSerial = 0;

    // The game token the last login was granted.
    bool haveToken = false;
    uint8_t token[GC_AUTH_TOKEN_BYTES] = {};
};
AuthConn s_auth;

// Results reach the caller as events posted to the active context, not as return values. A post
// that fails is logged and the result is lost.
void Post (uint32_t kind, const void * record, unsigned bytes) {
    if (!EventPost(EventContextGetActive(), 0, kind, record, bytes))
        LogMsg(1, "Gc: reply %u not delivered", kind);
}

// For a login that ended without an account: everything but the result stays zero.
void PostLogin (uint32_t result) {
    GcLoginRecord record = {};
    record.result = result;
    Post(GC_REPLY_LOGIN, &record, sizeof(record));
}

void PostCharacter (uint32_t kind, uint32_t result, const wchar_t name[]) {
    GcReplyCharacter reply = {};
    reply.result = result;
    StrCopy(reply.name, name, GC_CHARACTER_CHARS);
    Post(kind, &reply, sizeof(reply));
}

void OnRetry (const EventHdr &, const void * data);
void LoseConnection ();

// Ends the rename under way with the names and the kind stored when it began. The flag falls
// before the event is posted, so a new rename may start from its handler.
void PostRename (uint32_t result) {
    s_auth.renamePending = false;
    GcReplyRename reply = {};
    reply.result = result;
    StrCopy(reply.newCharacterName, s_auth.renameNew, GC_CHARACTER_CHARS);
    StrCopy(reply.oldCharacterName, s_auth.renameOld, GC_CHARACTER_CHARS);
    Post(s_auth.renamePaid ? GC_REPLY_RENAME_PAID : GC_REPLY_RENAME, &reply, sizeof(reply));
}

// The game-server request ends with a result and no server.
void EndGameServer (uint32_t result) {
    if (!s_auth.gameServerPending)
        return;
    s_auth.gameServerPending = false;
    GcNetEventHandOver e = {};
    e.kind = GC_NET_EVENT_HANDOVER;
    e.result = result;
    Post(GC_NET_EVENT_HANDOVER, &e, sizeof(e));
}

// Ends every transaction under way with the result.
void FailPending (uint32_t result) {
    GcStoreFailAll();
    EndGameServer(result);
    if (s_auth.loginPending) {
        s_auth.loginPending = false;
        s_auth.choosing = false;
        s_auth.secondStep = false;
        // The characters gathered so far belong to the failed login; left here they would be mixed
        // into the next one.
        s_auth.incoming.ArraySetCount(0);
        PostLogin(result);
    }
    if (s_auth.play.pending) {
        s_auth.play.pending = false;
        PostCharacter(GC_REPLY_PLAY, result, s_auth.play.name);
    }
    if (s_auth.remove.pending) {
        s_auth.remove.pending = false;
        PostCharacter(GC_REPLY_DELETE, result, s_auth.remove.name);
    }
    if (s_auth.upload.pending) {
        s_auth.upload.pending = false;
        PostCharacter(GC_REPLY_SUMMARY, result, s_auth.upload.name);
    }
    if (s_auth.matrixPending) {
        s_auth.matrixPending = false;
        Post(GC_REPLY_MATRIX_CARD, &result, 4);
    }
    if (s_auth.resendPending) {
        s_auth.resendPending = false;
        Post(GC_REPLY_RESEND_MAIL, &result, 4);
    }
    if (s_auth.emailPending) {
        s_auth.emailPending = false;
        GcReplyEmailChange reply = {};
        reply.result = result;
        Post(GC_REPLY_EMAIL_CHANGE, &reply, sizeof(reply));
    }
    if (s_auth.renamePending)
        PostRename(result);
}

// The bytes are wiped along with the flag, so the token does not stay in memory after use.
void ForgetToken () {
    s_auth.haveToken = false;
    MemZero(s_auth.token, sizeof(s_auth.token));
}

// Lets go of the connection and its challenge but leaves transactions and account alone; callers
// settle those.
void Drop () {
    MsgConn * conn = s_auth.conn;
    // The pointer is cleared before the close, so a notification caused by the close finds another
    // value in s_auth.conn and does not start a retry.
    s_auth.conn = nullptr;
    s_auth.ready = false;
    MemZero(s_auth.challenge, sizeof(s_auth.challenge));
    MsgConnClose(conn);
}

// The connection is gone or no longer to be trusted: what is under way
// fails, and it is made again after the retry interval.
void LoseConnection () {
    // Dropping comes first: by the time the failures are posted, ready is false and a new request
    // is refused, not sent on the dead connection.
    Drop();
    FailPending(GC_RESULT_NOT_READY);
    // Only the flag falls. Account name, character list and game token stay, so the list can still
    // be read and a token login can follow the reconnect.
    s_auth.loggedIn = false;
    wchar_t where[32];
    ExeAddrToString(s_auth.addr, where, std::size(where), EXE_ADDR_FORMAT_ADDRESS_PORT);
    LogMsg(1, L"Retrying %s server connection", L"authentication");
    LogMsg(0, L"Gc: authentication server %s again in %u s", where, (unsigned)GC_AUTH_RETRY_SECONDS);
    // The timer carries the present ticket; a connect made in the meantime raises the ticket and
    // OnRetry ignores this one.
    EventSetTimer(GC_AUTH_RETRY_SECONDS, OnRetry, s_auth.ticket);
}

// The number in the timer must be that of the latest wait. If the login started wait 4 and a
// chosen game account started wait 5, the timer of wait 4 changes nothing.
void OnLoginTimeout (const EventHdr &, const void * data) {
    auto * timer = static_cast<const EventTimerData *>(data);
    // Waits for the player (a game account, a second-step code) and the
    // answers that came stop it.
    if (!s_auth.started || !s_auth.conn || !s_auth.loginPending || s_auth.choosing || s_auth.secondStep || timer->param != s_auth.loginWait)
        return;
    LogMsg(2, "Gc: the authentication server did not answer the login in %u s: the login fails", (unsigned)GC_AUTH_LOGIN_TIMEOUT_SECONDS);
    // A silent server costs the whole connection: the login fails with the other transactions and
    // the retry begins.
    LoseConnection();
}

// Starts the wait for the server's answer to the login's last message.
void WaitForLogin () {
    // Raising loginWait makes each earlier timer stale, so the server gets the full interval again
    // after every step of the login.
    EventSetTimer(GC_AUTH_LOGIN_TIMEOUT_SECONDS, OnLoginTimeout, ++s_auth.loginWait);
}

void OnCharactersChanged (const EventHdr &, const void *) {
    if (!s_auth.charactersChangePending)
        return;
    // Cleared before posting, so a change made from now on sets a new timer.
    s_auth.charactersChangePending = false;
    // A logout or a lost connection may come between the change and the frame; the list then no
    // longer belongs to a login and nothing is posted.
    if (s_auth.loggedIn)
        Post(GC_REPLY_CHARACTERS_CHANGED, &s_auth.charactersChangeWord, 4);
}

// GC_REPLY_CHARACTERS_CHANGED {word} at the next frame, once however many
// changes come before it (the last change's word).
void PostCharactersChanged (uint32_t word) {
    // The word is stored even when the timer is already set. Changes with words 2, 0 and 3 in one
    // frame give a single event with 3.
    s_auth.charactersChangeWord = word;
    if (s_auth.charactersChangePending)
        return;
    s_auth.charactersChangePending = true;
    EventSetTimer(0, OnCharactersChanged, 0);
}

// Needs s_auth.conn to be null; callers use Drop first. The connection is not usable for requests
// until OnChallenge sets ready.
void Connect () {
    ASSERT(!s_auth.conn);
    ++s_auth.ticket;
    static const MsgConnNotify notify = {
        nullptr,
        [] (MsgConn * conn, void *, unsigned reason) {
            // The end of a connection that has already been replaced or dropped must not take the
            // present one down.
            if (conn != s_auth.conn)
                return;
            LogMsg(1, "Gc: authentication connection ended (reason %u)", reason);
            LoseConnection();
        },
    };
    s_auth.conn = MsgConnCreate(MSG_PROTOCOL_AUTH, MSG_ROLE_CLIENT, 0, notify, nullptr);
    MsgConnConnectSocket(s_auth.conn, s_auth.addr);
}

// Three things may have changed while the timer ran: a shutdown, a connection made by other means,
// or a newer ticket. In each case the retry is void.
void OnRetry (const EventHdr &, const void * data) {
    auto * timer = static_cast<const EventTimerData *>(data);
    if (s_auth.started && !s_auth.conn && timer->param == s_auth.ticket)
        Connect();
}

// Completes the connect: from here on GcLogin can seal a credential. Like the other handlers that
// check the connection, it returns 0 for a record of another connection and 1 for one it has dealt
// with, even if it was ignored.
unsigned OnChallenge (void *, MsgConn * conn, const void * record, unsigned) {
    if (conn != s_auth.conn)
        return 0;
    MemCopy(s_auth.challenge, static_cast<const GcAuthMsgChallenge *>(record)->challenge, GC_AUTH_CHALLENGE_BYTES);
    s_auth.ready = true;
    return 1;
}

// Server text is cut at its slot's end whatever it holds.
void CopyName (wchar_t out[], const wchar_t in[], unsigned chars) {
    StrCopy(out, in, chars);
}

// Serves two phases: it fills incoming while a login is pending and edits the published list once
// logged in. With neither, the record is dropped.
unsigned OnCharacter (void *, MsgConn * conn, const void * record, unsigned) {
    if (conn != s_auth.conn)
        return 0;
    const auto * msg = static_cast<const GcAuthMsgCharacter *>(record);
    // The length bounds the copy into the fixed summary below, so it must be checked first; a
    // length of exactly GC_SUMMARY_BYTES passes.
    if (!msg->name[0] || msg->summaryBytes > GC_SUMMARY_BYTES) {
        LogMsg(1, "Gc: a character without a name refused");
        return 1;
    }
    CharacterInfo info = {};
    info.summaryBytes = msg->summaryBytes;
    MemCopy(info.id, msg->id, sizeof(info.id));
    CopyName(info.characterName, msg->name, GC_CHARACTER_CHARS);
    MemCopy(info.summary, msg->summary, msg->summaryBytes);
    info.status = msg->status;
    // During a login the list is gathered; afterwards a character is added
    // or replaced by name.
    TArray<CharacterInfo> & list = s_auth.loginPending ? s_auth.incoming : s_auth.characters;
    if (!s_auth.loginPending && !s_auth.loggedIn)
        return 1;
    // The name is the key of the list: a second record with the same name replaces the first and
    // keeps its position, so indexes do not shift.
    for (CharacterInfo & c : list) {
        if (!StrCmp(c.characterName, info.characterName)) {
            c = info;
            // A replacement reports the record's status as the word, an addition below reports 0.
            // During a login neither is posted, since GC_REPLY_LOGIN announces the whole list.
            if (!s_auth.loginPending)
                PostCharactersChanged(info.status);
            return 1;
        }
    }
    // Checked after the search, so a full list still accepts updates to its own characters.
    if (list.Count() >= GC_CHARACTERS_MAX) {
        LogMsg(1, "Gc: more than %u characters: the rest are refused", GC_CHARACTERS_MAX);
        return 1;
    }
    list.ArrayAdd(info);
    if (!s_auth.loginPending)
        PostCharactersChanged(0);
    return 1;
}

// Ends the login under way, whether granted or refused. On success it publishes the account fields
// and the gathered characters before it posts anything, so handlers of the events find the new
// state.
unsigned OnLoginReply (void *, MsgConn * conn, const void * record, unsigned) {
    if (conn != s_auth.conn)
        return 0;
    const auto * msg = static_cast<const GcAuthMsgLoginReply *>(record);
    // If login 7 is cancelled and login 8 started, the reply to 7 fails this test and cannot end
    // login 8.
    if (!s_auth.loginPending || msg->serial != s_auth.loginSerial)
        return 1; // a cancelled login's late reply
    s_auth.loginPending = false;
    s_auth.choosing = false;
    s_auth.secondStep = false;
    GcLoginRecord login = {};
    login.result = msg->result;
    // A challenge names cells of the card: others make the record unusable.
    if (msg->result == GC_RESULT_OK && msg->matrixCard && (msg->matrixCells[0] >= GC_MATRIX_CELLS || msg->matrixCells[1] >= GC_MATRIX_CELLS || msg->matrixCells[2] >= GC_MATRIX_CELLS)) {
        LogMsg(2, "Gc: a login whose matrix-card challenge names cells %u, %u, %u is refused", msg->matrixCells[0], msg->matrixCells[1], msg->matrixCells[2]);
        s_auth.incoming.ArraySetCount(0);
        ForgetToken();
        const GcAuthMsgCode logout = { GC_AUTH_MSG_LOGOUT };
        // The server has already logged the account in, so it is told to log out; on this side
        // loggedIn was never set.
        MsgConnSend(s_auth.conn, sizeof(logout), &logout);
        MsgConnFlush(s_auth.conn);
        PostLogin(GC_RESULT_NOT_READY);
        return 1;
    }
    if (msg->result == GC_RESULT_OK) {
        s_auth.loggedIn = true;
        CopyName(s_auth.account, msg->account, GC_ACCOUNT_CHARS);
        s_auth.accountKind = msg->accountKind;
        s_auth.homeTerritory = (int)msg->homeTerritory;
        s_auth.territory = (int)msg->territory;
        s_auth.extraSlots = msg->extraSlots;
        s_auth.renames = msg->renames;
        s_auth.renamesUsed = 0;
        // The gathered list replaces the former one as a whole, so characters of an earlier
        // account do not linger.
        s_auth.characters.ArrayAssign(s_auth.incoming.Ptr(), s_auth.incoming.Count());
        // A login selects no character; GcIsOnline stays false until a play request succeeds.
        s_auth.current[0] = 0;
        StrCopy(login.accountName, s_auth.account, GC_ACCOUNT_CHARS);
        StrCopy(login.securityName, s_auth.security, GC_CHARACTER_CHARS);
        login.licenceVersion = (uint8_t)msg->licenceVersion;
        login.matrixCard = msg->matrixCard;
        // Without a matrix-card challenge the cell numbers were not checked above, so they are
        // reported as zero.
        for (unsigned i = 0; i < 3; ++i)
            login.matrixCells[i] = msg->matrixCard ? msg->matrixCells[i] : 0;
        // Address status and territory are posted ahead of GC_REPLY_LOGIN, so a listener has both
        // when it learns of the login.
        Post(GC_REPLY_EMAIL_STATUS, &msg->emailStatus, 4);
        if (s_auth.territory != -1)
            Post(GC_REPLY_TERRITORY, &s_auth.territory, 4);
    } else
        LogMsg(0, "Gc: login refused (%u)", msg->result);
    s_auth.incoming.ArraySetCount(0);
    Post(GC_REPLY_LOGIN, &login, sizeof(login));
    return 1;
}

// Shared by play and delete, which differ in what success changes. The caller's event carries the
// name from the request, not one from the reply.
unsigned OnReply (PendingName & pending, uint32_t kind, MsgConn * conn, const void * record) {
    if (conn != s_auth.conn)
        return 0;
    const auto * msg = static_cast<const GcAuthMsgReply *>(record);
    if (!pending.pending || msg->serial != pending.serial)
        return 1;
    pending.pending = false;
    if (msg->result == GC_RESULT_OK) {
        for (CharacterInfo & c : s_auth.characters) {
            if (!StrCmp(c.characterName, pending.name)) {
                // Success is applied only to a character found in the list. A play makes it the
                // current one; a delete marks the entry and leaves it in place, so the count and
                // the indexes stay the same.
                if (kind == GC_REPLY_PLAY)
                    StrCopy(s_auth.current, pending.name, GC_CHARACTER_CHARS);
                else
                    c.deletionMarker = 1;
            }
        }
    }
    PostCharacter(kind, msg->result, pending.name);
    return 1;
}

unsigned OnPlayReply (void *, MsgConn * conn, const void * record, unsigned) {
    return OnReply(s_auth.play, GC_REPLY_PLAY, conn, record);
}

unsigned OnDeleteReply (void *, MsgConn * conn, const void * record, unsigned) {
    return OnReply(s_auth.remove, GC_REPLY_DELETE, conn, record);
}

// The server's reply holds only a result; the summary itself comes from the copy kept when the
// upload began.
unsigned OnSummaryReply (void *, MsgConn * conn, const void * record, unsigned) {
    if (conn != s_auth.conn)
        return 0;
    const auto * msg = static_cast<const GcAuthMsgReply *>(record);
    PendingName & pending = s_auth.upload;
    if (!pending.pending || msg->serial != pending.serial)
        return 1;
    pending.pending = false;
    if (msg->result == GC_RESULT_OK) {
        for (CharacterInfo & c : s_auth.characters) {
            if (!StrCmp(c.characterName, pending.name)) {
                c.summaryBytes = s_auth.uploadBytes;
                // Zeroing first keeps the tail of a longer former summary out: after 40 bytes, a
                // new one of 30 would otherwise leave 10 old bytes behind.
                MemZero(c.summary, sizeof(c.summary));
                MemCopy(c.summary, s_auth.uploadSummary, s_auth.uploadBytes);
            }
        }
    }
    PostCharacter(GC_REPLY_SUMMARY, msg->result, pending.name);
    return 1;
}

// The result is passed on as it came; the account state does not depend on it here.
unsigned OnMatrixReply (void *, MsgConn * conn, const void * record, unsigned) {
    if (conn != s_auth.conn)
        return 0;
    const auto * msg = static_cast<const GcAuthMsgSerialResult *>(record);
    if (!s_auth.matrixPending || msg->serial != s_auth.matrixSerial)
        return 1;
    s_auth.matrixPending = false;
    Post(GC_REPLY_MATRIX_CARD, &msg->result, 4);
    return 1;
}

unsigned OnResendReply (void *, MsgConn * conn, const void * record, unsigned) {
    if (conn != s_auth.conn)
        return 0;
    const auto * msg = static_cast<const GcAuthMsgSerialResult *>(record);
    if (!s_auth.resendPending || msg->serial != s_auth.resendSerial)
        return 1;
    s_auth.resendPending = false;
    Post(GC_REPLY_RESEND_MAIL, &msg->result, 4);
    return 1;
}

// Whether a server text ends inside its field.
bool Terminated (const wchar_t text[], unsigned chars) {
    for (unsigned i = 0; i < chars; ++i) {
        if (!text[i])
            return true;
    }
    return false;
}

// On success the second address becomes the account name, which later address changes are sealed
// with.
unsigned OnEmailReply (void *, MsgConn * conn, const void * record, unsigned) {
    if (conn != s_auth.conn)
        return 0;
    const auto * msg = static_cast<const GcAuthMsgEmailReply *>(record);
    if (!s_auth.emailPending || msg->serial != s_auth.emailSerial)
        return 1;
    s_auth.emailPending = false;
    GcReplyEmailChange reply = {};
    reply.result = msg->result;
    if (!Terminated(msg->first, GC_ACCOUNT_CHARS) || !Terminated(msg->second, GC_ACCOUNT_CHARS)) {
        LogMsg(2, "Gc: an address change reply with an unterminated address is refused");
        // A malformed reply still ends the transaction, with a failure and empty addresses, so the
        // caller is not left waiting.
        reply.result = GC_RESULT_NOT_READY;
    } else {
        MemCopy(reply.first, msg->first, sizeof(reply.first));
        MemCopy(reply.second, msg->second, sizeof(reply.second));
        if (msg->result == GC_RESULT_OK)
            StrCopy(s_auth.account, msg->second, GC_ACCOUNT_CHARS);
    }
    Post(GC_REPLY_EMAIL_CHANGE, &reply, sizeof(reply));
    return 1;
}

// On success the entry is renamed in place and its status cleared. The name reported and stored is
// the server's form of the new name.
unsigned OnRenameReply (void *, MsgConn * conn, const void * record, unsigned) {
    if (conn != s_auth.conn)
        return 0;
    const auto * msg = static_cast<const GcAuthMsgRenameReply *>(record);
    if (!s_auth.renamePending || msg->serial != s_auth.renameSerial)
        return 1;
    // The names must end in their fields and be the ones asked for.
    if (!Terminated(msg->newName, GC_CHARACTER_CHARS) || !Terminated(msg->oldName, GC_CHARACTER_CHARS) || StrCmp(msg->oldName, s_auth.renameOld)) {
        LogMsg(2, "Gc: a rename reply with names not asked for is refused");
        PostRename(GC_RESULT_NOT_READY);
        return 1;
    }
    if (msg->result == GC_RESULT_OK) {
        for (CharacterInfo & c : s_auth.characters) {
            if (!StrCmp(c.characterName, s_auth.renameOld)) {
                StrCopy(c.characterName, msg->newName, GC_CHARACTER_CHARS);
                c.status = 0;
            }
        }
        // PostRename takes its names from s_auth, so the server's new name must be stored before
        // the call.
        StrCopy(s_auth.renameNew, msg->newName, GC_CHARACTER_CHARS);
    }
    PostRename(msg->result);
    return 1;
}

// Kept until the next login uses it, GcLogout or shutdown; a grant with
// no login under way or done is dropped.
unsigned OnGameAccount (void *, MsgConn * conn, const void * record, unsigned) {
    if (conn != s_auth.conn)
        return 0;
    const auto * msg = static_cast<const GcAuthMsgGameAccount *>(record);
    // The list is offered only as part of a login; GcLogin empties it before each new one.
    if (!s_auth.loginPending)
        return 1;
    if (!Terminated(msg->name, GC_ACCOUNT_CHARS) || !msg->name[0]) {
        LogMsg(1, "Gc: a game account whose name does not end in its field is refused");
        return 1;
    }
    if (s_auth.gameCount >= GC_GAME_ACCOUNTS_MAX) {
        LogMsg(1, "Gc: game accounts past %u are refused", GC_GAME_ACCOUNTS_MAX);
        return 1;
    }
    StrCopy(s_auth.games[s_auth.gameCount], msg->name, GC_ACCOUNT_CHARS);
    // The pointer refers to the slot inside s_auth, not to the message, so it stays valid after
    // the handler returns.
    s_auth.gameNames[s_auth.gameCount] = s_auth.games[s_auth.gameCount];
    ++s_auth.gameCount;
    return 1;
}

// The record's value is the login's serial. While choosing is set the login timeout has no effect,
// so the player may take any time to answer.
unsigned OnChooseAccount (void *, MsgConn * conn, const void * record, unsigned) {
    if (conn != s_auth.conn)
        return 0;
    const auto * msg = static_cast<const GcAuthMsgValue *>(record);
    if (!s_auth.loginPending || msg->value != s_auth.loginSerial)
        return 1;
    s_auth.choosing = true;
    const uint32_t zero = 0;
    Post(GC_REPLY_CHOOSE_ACCOUNT, &zero, 4);
    return 1;
}

// Holds the login open in the same way until GcLoginSecondaryAuth sends the code; the server's
// reason goes out with the event.
unsigned OnSecondStep (void *, MsgConn * conn, const void * record, unsigned) {
    if (conn != s_auth.conn)
        return 0;
    const auto * msg = static_cast<const GcAuthMsgSecondStep *>(record);
    if (!s_auth.loginPending || msg->serial != s_auth.loginSerial)
        return 1;
    s_auth.secondStep = true;
    Post(GC_REPLY_SECOND_STEP, &msg->reason, 4);
    return 1;
}

// A newer grant overwrites the one held. GcLogin spends it when account or password is empty.
unsigned OnGameToken (void *, MsgConn * conn, const void * record, unsigned) {
    if (conn != s_auth.conn)
        return 0;
    if (!s_auth.loginPending && !s_auth.loggedIn)
        return 1;
    MemCopy(s_auth.token, static_cast<const GcAuthMsgToken *>(record)->token, GC_AUTH_TOKEN_BYTES);
    s_auth.haveToken = true;
    return 1;
}

// Accepted without a login, unlike the account record below, since the territory is not part of
// the account state.
unsigned OnTerritory (void *, MsgConn * conn, const void * record, unsigned) {
    if (conn != s_auth.conn)
        return 0;
    s_auth.territory = (int)static_cast<const GcAuthMsgValue *>(record)->value;
    Post(GC_REPLY_TERRITORY, &s_auth.territory, 4);
    return 1;
}

// Carries only the two counts that can change during a session. The event has no data of its own;
// listeners read the values through GcGetAccountFeatureCount.
unsigned OnAccount (void *, MsgConn * conn, const void * record, unsigned) {
    if (conn != s_auth.conn)
        return 0;
    if (!s_auth.loggedIn)
        return 1;
    const auto * msg = static_cast<const GcAuthMsgAccount *>(record);
    s_auth.extraSlots = msg->extraSlots;
    s_auth.renames = msg->renames;
    const uint32_t zero = 0;
    Post(GC_REPLY_ACCOUNT_CHANGED, &zero, 4);
    return 1;
}

// Passes the server's answer on as a hand-over event; the server block is copied as it stands.
// EndGameServer posts the same kind of event when no answer comes.
unsigned OnGameServerReply (void *, MsgConn * conn, const void * record, unsigned) {
    if (conn != s_auth.conn)
        return 0;
    const auto * msg = static_cast<const GcAuthMsgGameServerReply *>(record);
    if (!s_auth.gameServerPending || msg->serial != s_auth.gameServerSerial)
        return 1;
    s_auth.gameServerPending = false;
    GcNetEventHandOver e = {};
    e.kind = GC_NET_EVENT_HANDOVER;
    e.result = msg->result;
    e.serverKey = msg->serverKey;
    e.missionId = msg->missionId;
    e.value = msg->value;
    MemCopy(e.serverBlock, msg->serverBlock, sizeof(e.serverBlock));
    e.connectValue = msg->connectValue;
    Post(GC_NET_EVENT_HANDOVER, &e, sizeof(e));
    return 1;
}

// A whisper goes to the chat as a network event: its sender, then its
// text with the terminator.
unsigned OnWhisper (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes < sizeof(GcAuthMsgWhisper))
        return 0;
    const auto * msg = static_cast<const GcAuthMsgWhisper *>(record);
    const unsigned chars = StrLen(msg->text);
    // The text follows the struct and one character is added for the terminator: "hi" takes 3
    // characters, 6 bytes with the 2-byte wchar_t of Windows.
    const unsigned size = (unsigned)sizeof(GcNetEventWhisper) + (chars + 1) * (unsigned)sizeof(wchar_t);
    auto * e = static_cast<GcNetEventWhisper *>(MemAlloc(size, MEM_FLAG_ZERO, __FILE__, __LINE__));
    e->kind = GC_NET_EVENT_WHISPER;
    e->senderValue = msg->senderValue;
    MemCopy(e->senderName, msg->senderName, sizeof(e->senderName));
    e->senderName[GC_CHARACTER_CHARS - 1] = 0;
    // Only the characters are copied; the zeroed allocation supplies the terminator.
    MemCopy(e + 1, msg->text, chars * (unsigned)sizeof(wchar_t));
    Post(GC_NET_EVENT_WHISPER, e, size);
    MemFree(e);
    return 1;
}

// A chat notice goes to the chat as a network event: its code, value,
// name and text (the parser has terminated both strings).
unsigned OnChatNotice (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes < sizeof(GcAuthMsgChatNotice))
        return 0;
    const auto * msg = static_cast<const GcAuthMsgChatNotice *>(record);
    auto * e = static_cast<GcNetEventNotice *>(MemAlloc(sizeof(GcNetEventNotice), MEM_FLAG_ZERO, __FILE__, __LINE__));
    e->kind = GC_NET_EVENT_NOTICE;
    e->code = msg->noticeCode;
    e->value = msg->value;
    MemCopy(e->name, msg->name, sizeof(msg->name));
    e->name[GC_CHARACTER_CHARS - 1] = 0;
    MemCopy(e->text, msg->text, sizeof(msg->text));
    e->text[GC_AUTH_CHAT_CHARS - 1] = 0;
    Post(GC_NET_EVENT_NOTICE, e, sizeof(*e));
    MemFree(e);
    return 1;
}

// Which handler receives which message. GcAuthRegister may replace the handlers but uses the field
// tables as they are.
const MsgRecvFormat s_recv[] = {
    { s_challenge, std::size(s_challenge), OnChallenge },
    { s_loginReply, std::size(s_loginReply), OnLoginReply },
    { s_character, std::size(s_character), OnCharacter },
    { s_playReply, std::size(s_playReply), OnPlayReply },
    { s_deleteReply, std::size(s_deleteReply), OnDeleteReply },
    { s_territory, std::size(s_territory), OnTerritory },
    { s_account, std::size(s_account), OnAccount },
    { s_gameToken, std::size(s_gameToken), OnGameToken },
    { s_summaryReply, std::size(s_summaryReply), OnSummaryReply },
    { s_matrixReply, std::size(s_matrixReply), OnMatrixReply },
    { s_resendReply, std::size(s_resendReply), OnResendReply },
    { s_emailReply, std::size(s_emailReply), OnEmailReply },
    { s_renameReply, std::size(s_renameReply), OnRenameReply },
    { s_gameAccount, std::size(s_gameAccount), OnGameAccount },
    { s_chooseAccount, std::size(s_chooseAccount), OnChooseAccount },
    { s_secondStep, std::size(s_secondStep), OnSecondStep },
    { s_gameServerReply, std::size(s_gameServerReply), OnGameServerReply },
    { s_whisper, std::size(s_whisper), OnWhisper },
    { s_chatNotice, std::size(s_chatNotice), OnChatNotice },
};

// Resets what the server asked for during a login. The pointers in gameNames go together with the
// texts they point to.
void ClearGames () {
    MemZero(s_auth.games, sizeof(s_auth.games));
    MemZero(s_auth.gameNames, sizeof(s_auth.gameNames));
    s_auth.gameCount = 0;
    s_auth.choosing = false;
    s_auth.secondStep = false;
}

// Empties everything that belongs to the account. The connection, the game token and the territory
// are left to the callers.
void ClearAccount () {
    ClearGames();
    s_auth.loggedIn = false;
    GcStoreForgetAccount();
    s_auth.account[0] = 0;
    s_auth.security[0] = 0;
    s_auth.accountKind = 0;
    s_auth.homeTerritory = -1;
    s_auth.extraSlots = 0;
    s_auth.renames = 0;
    s_auth.renamesUsed = 0;
    // This gives the memory back, while ArraySetCount(0) elsewhere only empties the list.
    s_auth.characters.ArraySetAlloc(0, 0);
    s_auth.current[0] = 0;
}

// Starts a play or delete request. A refusal is posted like a server result, under the refused
// name, and leaves a request already under way untouched.
bool StartName (PendingName & pending, uint32_t kind, uint32_t code, const wchar_t name[]) {
    ASSERT(name);
    if (!s_auth.ready || !s_auth.loggedIn || pending.pending) {
        PostCharacter(kind, GC_RESULT_NOT_READY, name);
        return false;
    }
    pending.pending = true;
    // The message repeats this serial and the server's reply must return it.
    pending.serial = ++s_auth.serial;
    StrCopy(pending.name, name, GC_CHARACTER_CHARS);
    GcAuthMsgName msg = { code, pending.serial, {} };
    StrCopy(msg.name, name, GC_CHARACTER_CHARS);
    MsgConnSend(s_auth.conn, sizeof(msg), &msg);
    MsgConnFlush(s_auth.conn);
    return true;
}

} // namespace

void GcAuthRegister (void * owner, FMsgHandler handler) {
    // A mirrored server sends the client's receive formats; every entry
    // goes to its one handler.
    MsgRecvFormat recv[std::size(s_recv)];
    for (unsigned i = 0; i < std::size(s_recv); ++i)
        recv[i] = { s_recv[i].fields, s_recv[i].count, handler ? handler : s_recv[i].handler };
    MsgChannelRegister(MSG_PROTOCOL_AUTH, owner, s_send, std::size(s_send), recv, std::size(recv));
    // The store's messages are registered under the same owner and the same handler choice.
    GcStoreRegister(owner, handler);
}

void GcAuthStartup () {
    if (s_auth.started)
        return;
    s_auth.started = true;
    // A key set before the startup is kept; the default only fills an empty place.
    if (!s_auth.keyBytes)
        GcAuthSetServerKey(sizeof(GC_AUTH_DEFAULT_KEY), GC_AUTH_DEFAULT_KEY);
    GcAuthRegister(&s_auth, nullptr);
}

// Ends everything without posting results: the pending flags are cleared directly, not through
// FailPending. A second call returns at once.
void GcAuthShutdown () {
    if (!s_auth.started)
        return;
    // The raised ticket makes a retry that still fires void; the timer itself was set under the
    // number before, hence the minus one.
    ++s_auth.ticket;
    EventKillTimer(OnRetry, s_auth.ticket - 1);
    EventKillTimer(OnLoginTimeout, s_auth.loginWait);
    if (s_auth.charactersChangePending)
        EventKillTimer(OnCharactersChanged, 0);
    s_auth.charactersChangePending = false;
    GcStoreReset();
    s_auth.loginPending = s_auth.play.pending = s_auth.remove.pending = s_auth.upload.pending = s_auth.matrixPending = s_auth.resendPending = s_auth.emailPending = s_auth.renamePending = s_auth.gameServerPending = false;
    ForgetToken();
    s_auth.incoming.ArraySetAlloc(0, 0);
    // The connection is closed while its channel is still registered; the channel goes afterwards.
    Drop();
    ClearAccount();
    // The territory was the server's word: none until a server tells it
    // again.
    s_auth.territory = -1;
    s_auth.haveServer = false;
    MsgChannelUnregister(MSG_PROTOCOL_AUTH, &s_auth);
    s_auth.started = false;
    GcPortalUnload();
}

// Ends the caller's wait with GC_RESULT_CANCELLED. Nothing is sent to the authentication server
// here, so its reply may still come; with the flag cleared, or a newer serial in place, that reply
// is ignored. Without a transaction of that kind no result is posted.
void GcAuthTransCancel (unsigned kind) {
    switch (kind) {
        case GC_TRANS_LOGIN:
            // Called even when no login is pending, because the portal's work is not tracked by
            // loginPending.
            GcPortalCancel();
            if (s_auth.loginPending) {
                s_auth.loginPending = false;
                s_auth.choosing = false;
                s_auth.secondStep = false;
                s_auth.incoming.ArraySetCount(0);
                PostLogin(GC_RESULT_CANCELLED);
            }
            break;
        case GC_TRANS_DELETE:
            if (s_auth.remove.pending) {
                s_auth.remove.pending = false;
                PostCharacter(GC_REPLY_DELETE, GC_RESULT_CANCELLED, s_auth.remove.name);
            }
            break;
        case GC_TRANS_PLAY:
            if (s_auth.play.pending) {
                s_auth.play.pending = false;
                PostCharacter(GC_REPLY_PLAY, GC_RESULT_CANCELLED, s_auth.play.name);
            }
            break;
        case GC_TRANS_RESEND_MAIL:
            if (s_auth.resendPending) {
                s_auth.resendPending = false;
                const uint32_t cancelled = GC_RESULT_CANCELLED;
                Post(GC_REPLY_RESEND_MAIL, &cancelled, 4);
            }
            break;
        case GC_TRANS_EMAIL_CHANGE:
            if (s_auth.emailPending) {
                s_auth.emailPending = false;
                GcReplyEmailChange reply = {};
                reply.result = GC_RESULT_CANCELLED;
                Post(GC_REPLY_EMAIL_CHANGE, &reply, sizeof(reply));
            }
            break;
        case GC_TRANS_RENAME:
            if (s_auth.renamePending)
                PostRename(GC_RESULT_CANCELLED);
            break;
        case GC_TRANS_MATRIX_CARD:
            if (s_auth.matrixPending) {
                s_auth.matrixPending = false;
                const uint32_t cancelled = GC_RESULT_CANCELLED;
                Post(GC_REPLY_MATRIX_CARD, &cancelled, 4);
            }
            break;
        case GC_TRANS_GAME_SERVER_REQUEST:
            EndGameServer(GC_RESULT_CANCELLED);
            break;
        case GC_TRANS_SUMMARY:
            if (s_auth.upload.pending) {
                s_auth.upload.pending = false;
                PostCharacter(GC_REPLY_SUMMARY, GC_RESULT_CANCELLED, s_auth.upload.name);
            }
            break;
        default:
            break;
    }
}

// Takes the public part only, a modulus without an exponent. A key that gives no block size or is
// too long for the buffer is refused, and the former key stays in use. The bytes are copied, so
// the caller's array may go.
void GcAuthSetServerKey (unsigned bytes, const uint8_t modulus[]) {
    ASSERT(modulus || !bytes);
    const PncRsaKey key = { modulus, bytes, nullptr, 0 };
    if (!PncBlockBytes(key) || bytes > sizeof(s_auth.key)) {
        LogMsg(2, "Gc: the authentication server key of %u bytes is refused", bytes);
        return;
    }
    MemCopy(s_auth.key, modulus, bytes);
    s_auth.keyBytes = bytes;
}

// Switches to a server, also when one is already connected. What is under way is answered with a
// failure first, because its replies could only have come over the connection dropped next.
void GcAuthConnect (const ExeAddr & addr) {
    ASSERT(s_auth.started);
    FailPending(GC_RESULT_NOT_READY);
    Drop();
    s_auth.addr = addr;
    s_auth.haveServer = true;
    Connect();
}

// For code that sends over this connection itself: null unless the challenge has come and the
// login is done.
MsgConn * GcAuthLoggedInConn () {
    return s_auth.ready && s_auth.loggedIn ? s_auth.conn : nullptr;
}

bool GcAuthIsReady () {
    return s_auth.ready;
}

// Starts a login and returns at once; the outcome comes as GC_REPLY_LOGIN. With an empty account
// or password it uses the game token, otherwise it seals the password with the challenge. Null
// arguments count as empty. A login still pending is cancelled and gets its own result.
void GcLogin (const wchar_t account[], const wchar_t password[], const wchar_t character[], const wchar_t security[]) {
    const wchar_t empty[] = L"";
    account = account ? account : empty;
    password = password ? password : empty;
    character = character ? character : empty;
    security = security ? security : empty;
    if (!s_auth.ready) {
        LogMsg(1, "Gc: login without an authentication server");
        PostLogin(GC_RESULT_NOT_READY);
        return;
    }
    GcAuthTransCancel(GC_TRANS_LOGIN);
    ClearGames();
    // The account goes, the connection (and its challenge) stays.
    if (s_auth.loggedIn) {
        // Transactions of the old account are cancelled before ClearAccount removes the data they
        // refer to.
        FailPending(GC_RESULT_CANCELLED);
        ClearAccount();
        const GcAuthMsgCode logout = { GC_AUTH_MSG_LOGOUT };
        MsgConnSend(s_auth.conn, sizeof(logout), &logout);
    }
    if (!account[0] || !password[0]) {
        // The game token: it stands for the password of its account, once.
        if (!s_auth.haveToken) {
            LogMsg(1, "Gc: a login without a password and no game token");
            PostLogin(GC_RESULT_BAD_CREDENTIALS);
            return;
        }
        GcAuthMsgTokenLogin msg = {};
        msg.code = GC_AUTH_MSG_TOKEN_LOGIN;
        msg.serial = s_auth.loginSerial = ++s_auth.serial;
        StrCopy(msg.account, account, GC_ACCOUNT_CHARS);
        StrCopy(msg.character, character, GC_CHARACTER_CHARS);
        StrCopy(msg.security, security, GC_CHARACTER_CHARS);
        MemCopy(msg.token, s_auth.token, GC_AUTH_TOKEN_BYTES);
        // The token is forgotten before the message goes out, so a refused login cannot use it
        // again; the server must grant another.
        ForgetToken();
        s_auth.loginPending = true;
        s_auth.incoming.ArraySetCount(0);
        // Stored this late because ClearAccount above empties it.
        StrCopy(s_auth.security, security, GC_CHARACTER_CHARS);
        MsgConnSend(s_auth.conn, sizeof(msg), &msg);
        MsgConnFlush(s_auth.conn);
        WaitForLogin();
        MemZero(&msg, sizeof(msg));
        return;
    }
    // The credential: the challenge and the login digest, encrypted for
    // the server.
    auto * msg = static_cast<GcAuthMsgLogin *>(MemAlloc(sizeof(GcAuthMsgLogin), MEM_FLAG_ZERO, __FILE__, __LINE__));
    msg->code = GC_AUTH_MSG_LOGIN;
    msg->serial = s_auth.loginSerial = ++s_auth.serial;
    StrCopy(msg->account, account, GC_ACCOUNT_CHARS);
    StrCopy(msg->character, character, GC_CHARACTER_CHARS);
    StrCopy(msg->security, security, GC_CHARACTER_CHARS);
    unsigned bytes = 0;
    // Sealed with the account as it stands in the message, already cut to its field, so both sides
    // work with the same text.
    const uint32_t sealed = GcPortalSeal(msg->account, password, s_auth.challenge, s_auth.keyBytes, s_auth.key, msg->credential, &bytes);
    msg->credentialBytes = bytes;
    if (sealed != GC_RESULT_OK) {
        LogMsg(2, "Gc: the login credential cannot be encrypted");
        // The message is wiped before it is freed here and after sending, as it holds the
        // credential.
        MemZero(msg, sizeof(*msg));
        MemFree(msg);
        PostLogin(sealed);
        return;
    }
    // A password login also ends the token, but only once sealing has succeeded; if it fails, the
    // token is still there.
    ForgetToken();
    s_auth.loginPending = true;
    s_auth.incoming.ArraySetCount(0);
    StrCopy(s_auth.security, security, GC_CHARACTER_CHARS);
    MsgConnSend(s_auth.conn, sizeof(*msg), msg);
    MsgConnFlush(s_auth.conn);
    WaitForLogin();
    MemZero(msg, sizeof(*msg));
    MemFree(msg);
}

// The list points into the connection state: its names change with the next login and are emptied
// by a logout.
GcGameAccountList GcGetGameAccountList () {
    return { s_auth.gameNames, s_auth.gameCount };
}

void GcLoginSelectAccount (const wchar_t name[]) {
    ASSERT(name);
    if (!s_auth.ready || !s_auth.loginPending || !s_auth.choosing) {
        LogMsg(1, "Gc: a game account chosen without a login asking for one");
        return;
    }
    // Cleared at once, so a second choice is refused and the login timeout applies again.
    s_auth.choosing = false;
    // Continues the same login, so it carries the login's serial and takes no new one; the final
    // login reply is matched against that number.
    GcAuthMsgSelectAccount msg = { GC_AUTH_MSG_SELECT_ACCOUNT, s_auth.loginSerial, {} };
    StrCopy(msg.name, name, GC_ACCOUNT_CHARS);
    MsgConnSend(s_auth.conn, sizeof(msg), &msg);
    MsgConnFlush(s_auth.conn);
    WaitForLogin();
}

// Works like the choice of a game account: only while the server asks, once per request, and under
// the login's serial. After a wrong code the server may ask again, which sets secondStep anew.
void GcLoginSecondaryAuth (const wchar_t code[], bool flag) {
    ASSERT(code);
    if (!s_auth.ready || !s_auth.loginPending || !s_auth.secondStep) {
        LogMsg(1, "Gc: a second-step code without a login asking for one");
        return;
    }
    s_auth.secondStep = false;
    GcAuthMsgSecondStepCode msg = { GC_AUTH_MSG_SECOND_STEP_CODE, s_auth.loginSerial, {}, flag ? 1u : 0u };
    StrCopy(msg.text, code, GC_SECOND_STEP_CODE_CHARS + 1);
    MsgConnSend(s_auth.conn, sizeof(msg), &msg);
    MsgConnFlush(s_auth.conn);
    WaitForLogin();
    // The code is wiped from the stack once it has been sent.
    MemZero(&msg, sizeof(msg));
}

// Ends the session and makes a new connection, so the next login gets a new challenge.
// GC_REPLY_LOGOUT is posted even when no one was logged in.
void GcLogout () {
    FailPending(GC_RESULT_CANCELLED);
    ForgetToken();
    const bool was = s_auth.loggedIn;
    ClearAccount();
    if (s_auth.conn) {
        if (s_auth.ready) {
            const GcAuthMsgCode msg = { GC_AUTH_MSG_LOGOUT };
            MsgConnSend(s_auth.conn, sizeof(msg), &msg);
            // The flush must come before Drop, or the logout message could be lost with the
            // connection.
            MsgConnFlush(s_auth.conn);
        }
        Drop();
    }
    if (s_auth.started && s_auth.haveServer) {
        // Raising the ticket voids a retry timer still running; the connect happens now, without
        // waiting for the interval.
        ++s_auth.ticket;
        Connect();
    }
    (void)was;
    const uint32_t zero = 0;
    Post(GC_REPLY_LOGOUT, &zero, 4);
}

// Online means more than logged in: a character must have been accepted for play.
bool GcIsOnline () {
    return s_auth.loggedIn && s_auth.ready && s_auth.current[0];
}

// Has no reply and reports nothing when there is no login.
void GcAcceptEula (uint8_t version) {
    if (!s_auth.ready || !s_auth.loggedIn)
        return;
    const GcAuthMsgValue msg = { GC_AUTH_MSG_ACCEPT_EULA, version };
    MsgConnSend(s_auth.conn, sizeof(msg), &msg);
    MsgConnFlush(s_auth.conn);
}

// One answer at a time: a second one while the first is pending is refused with a result of its
// own, and the first goes on.
void GcSendMatrixCardAnswer (const wchar_t answer[]) {
    ASSERT(answer);
    if (!s_auth.ready || !s_auth.loggedIn || s_auth.matrixPending) {
        const uint32_t result = GC_RESULT_NOT_READY;
        Post(GC_REPLY_MATRIX_CARD, &result, 4);
        return;
    }
    s_auth.matrixPending = true;
    s_auth.matrixSerial = ++s_auth.serial;
    GcAuthMsgName msg = { GC_AUTH_MSG_MATRIX_ANSWER, s_auth.matrixSerial, {} };
    // The answer travels in the name field, cut to GC_MATRIX_ANSWER_CHARS characters and its
    // terminator.
    StrCopy(msg.name, answer, GC_MATRIX_ANSWER_CHARS + 1);
    MsgConnSend(s_auth.conn, sizeof(msg), &msg);
    MsgConnFlush(s_auth.conn);
    MemZero(&msg, sizeof(msg));
}

void GcResendValidationMail () {
    if (!s_auth.ready || !s_auth.loggedIn || s_auth.resendPending) {
        const uint32_t result = GC_RESULT_NOT_READY;
        Post(GC_REPLY_RESEND_MAIL, &result, 4);
        return;
    }
    s_auth.resendPending = true;
    s_auth.resendSerial = ++s_auth.serial;
    const GcAuthMsgValue msg = { GC_AUTH_MSG_RESEND_MAIL, s_auth.resendSerial };
    MsgConnSend(s_auth.conn, sizeof(msg), &msg);
    MsgConnFlush(s_auth.conn);
}

// Seals the password twice with the same challenge and key: once with the present account name as
// proof, once with the new address. Both must succeed before anything is sent.
void GcChangeEmail (const wchar_t address[], const wchar_t password[]) {
    ASSERT(address && password);
    GcReplyEmailChange failed = {};
    failed.result = GC_RESULT_NOT_READY;
    if (!s_auth.ready || !s_auth.loggedIn || s_auth.emailPending) {
        Post(GC_REPLY_EMAIL_CHANGE, &failed, sizeof(failed));
        return;
    }
    auto * msg = static_cast<GcAuthMsgChangeEmail *>(MemAlloc(sizeof(GcAuthMsgChangeEmail), MEM_FLAG_ZERO, __FILE__, __LINE__));
    msg->code = GC_AUTH_MSG_CHANGE_EMAIL;
    // The serial is spent even if sealing fails. Gaps do no harm, since replies are compared for
    // equality only.
    msg->serial = ++s_auth.serial;
    StrCopy(msg->address, address, GC_ACCOUNT_CHARS);
    unsigned proofBytes = 0, digestBytes = 0;
    uint32_t sealed = GcPortalSeal(s_auth.account, password, s_auth.challenge, s_auth.keyBytes, s_auth.key, msg->proof, &proofBytes);
    if (sealed == GC_RESULT_OK)
        sealed = GcPortalSeal(msg->address, password, s_auth.challenge, s_auth.keyBytes, s_auth.key, msg->digest, &digestBytes);
    msg->proofBytes = proofBytes;
    msg->digestBytes = digestBytes;
    if (sealed != GC_RESULT_OK) {
        LogMsg(2, "Gc: the address change cannot be sealed");
        MemZero(msg, sizeof(*msg));
        MemFree(msg);
        failed.result = sealed;
        Post(GC_REPLY_EMAIL_CHANGE, &failed, sizeof(failed));
        return;
    }
    // Set only after sealing, so a failure there leaves no transaction pending.
    s_auth.emailPending = true;
    s_auth.emailSerial = msg->serial;
    MsgConnSend(s_auth.conn, sizeof(*msg), msg);
    MsgConnFlush(s_auth.conn);
    MemZero(msg, sizeof(*msg));
    MemFree(msg);
}

void GcGetAccountName (wchar_t buffer[], unsigned chars) {
    StrCopy(buffer, s_auth.account, chars);
}

uint32_t GcGetAccountKind () {
    return s_auth.accountKind;
}

// An unknown feature counts as 0. The counts come from the login reply and from later account
// records.
uint32_t GcGetAccountFeatureCount (unsigned feature) {
    if (feature == GC_FEATURE_EXTRA_SLOTS)
        return s_auth.extraSlots;
    if (feature == GC_FEATURE_RENAMES)
        return s_auth.renames;
    return 0;
}

uint32_t GcGetRenamesUsed () {
    return s_auth.renamesUsed;
}

// Raises the local count only; the allowance reported for GC_FEATURE_RENAMES does not fall.
void GcAddRenameUsed () {
    ++s_auth.renamesUsed;
}

// Writes the territory in either case and returns -1 when it is unknown, otherwise 0.
int GcQueryTerritory (int * territory) {
    ASSERT(territory);
    *territory = s_auth.territory;
    return s_auth.territory == -1 ? -1 : 0;
}

int GcGetTerritory () {
    return s_auth.territory;
}

int GcGetHomeTerritory () {
    return s_auth.homeTerritory;
}

// Index 0 up to the count minus one are valid; past the end the output is zeroed and false
// returned, so a caller can walk the list until false. Entries marked for deletion are included.
bool GcGetCharacter (unsigned index, CharacterInfo * info) {
    ASSERT(info);
    if (index >= s_auth.characters.Count()) {
        MemZero(info, sizeof(*info));
        return false;
    }
    *info = s_auth.characters[index];
    return true;
}

// A null name means the current character. The output is zeroed first, so an empty characterName
// tells the caller that nothing was found.
void GcGetCharacterByName (const wchar_t name[], CharacterInfo * info) {
    ASSERT(info);
    MemZero(info, sizeof(*info));
    if (!name)
        name = s_auth.current;
    if (!name[0])
        return;
    for (const CharacterInfo & c : s_auth.characters) {
        if (!StrCmp(c.characterName, name, GC_CHARACTER_CHARS)) {
            *info = c;
            return;
        }
    }
}

// The result comes as GC_REPLY_PLAY; the current character changes only when the server agrees.
void GcPlayCharacter (const wchar_t name[]) {
    StartName(s_auth.play, GC_REPLY_PLAY, GC_AUTH_MSG_PLAY, name);
}

void GcCharacterDelete (const wchar_t name[]) {
    StartName(s_auth.remove, GC_REPLY_DELETE, GC_AUTH_MSG_DELETE, name);
}

namespace {

// Common path of the free and the paid rename. They share one pending slot, so one kind blocks the
// other, and renamePaid decides which event reports the end.
void StartRename (bool paid, const wchar_t oldName[], const wchar_t newName[]) {
    ASSERT(oldName && newName);
    if (!s_auth.ready || !s_auth.loggedIn || s_auth.renamePending) {
        // The refusal is built by hand: PostRename would clear the flag and report the names of
        // the rename already under way.
        GcReplyRename reply = {};
        reply.result = GC_RESULT_NOT_READY;
        StrCopy(reply.newCharacterName, newName, GC_CHARACTER_CHARS);
        StrCopy(reply.oldCharacterName, oldName, GC_CHARACTER_CHARS);
        Post(paid ? GC_REPLY_RENAME_PAID : GC_REPLY_RENAME, &reply, sizeof(reply));
        return;
    }
    s_auth.renamePending = true;
    s_auth.renamePaid = paid;
    s_auth.renameSerial = ++s_auth.serial;
    StrCopy(s_auth.renameOld, oldName, GC_CHARACTER_CHARS);
    StrCopy(s_auth.renameNew, newName, GC_CHARACTER_CHARS);
    GcAuthMsgRename msg = { paid ? GC_AUTH_MSG_RENAME_PAID : GC_AUTH_MSG_RENAME, s_auth.renameSerial, {}, {} };
    StrCopy(msg.oldName, oldName, GC_CHARACTER_CHARS);
    StrCopy(msg.newName, newName, GC_CHARACTER_CHARS);
    MsgConnSend(s_auth.conn, sizeof(msg), &msg);
    MsgConnFlush(s_auth.conn);
}

} // namespace

void GcCharacterRename (const wchar_t oldName[], const wchar_t newName[]) {
    StartRename(false, oldName, newName);
}

void GcCharacterRenamePaid (const wchar_t oldName[], const wchar_t newName[]) {
    StartRename(true, oldName, newName);
}

// Sends a character's summary and keeps a copy until the reply. A refused upload, whether too
// long, too early or a second at once, is answered with GC_RESULT_NOT_READY.
void GcCharacterUploadSummary (const wchar_t name[], unsigned bytes, const uint8_t summary[]) {
    ASSERT(name && (summary || !bytes));
    if (bytes > GC_SUMMARY_BYTES || !s_auth.ready || !s_auth.loggedIn || s_auth.upload.pending) {
        if (bytes > GC_SUMMARY_BYTES)
            LogMsg(2, "Gc: a summary of %u bytes is not stored", bytes);
        PostCharacter(GC_REPLY_SUMMARY, GC_RESULT_NOT_READY, name);
        return;
    }
    PendingName & pending = s_auth.upload;
    pending.pending = true;
    pending.serial = ++s_auth.serial;
    StrCopy(pending.name, name, GC_CHARACTER_CHARS);
    // The upload buffer holds one summary; the pending check above keeps it from being overwritten
    // before OnSummaryReply uses it.
    s_auth.uploadBytes = bytes;
    MemCopy(s_auth.uploadSummary, summary, bytes);
    GcAuthMsgSummary msg = {};
    msg.code = GC_AUTH_MSG_SUMMARY;
    msg.serial = pending.serial;
    StrCopy(msg.name, name, GC_CHARACTER_CHARS);
    msg.summaryBytes = bytes;
    MemCopy(msg.summary, summary, bytes);
    MsgConnSend(s_auth.conn, sizeof(msg), &msg);
    MsgConnFlush(s_auth.conn);
}

// Asks on behalf of the current character, whose name may be empty. The region -3 is replaced by
// the default region in GcRequestGameServer.
void GcRequestDefaultGameServer () {
    const uint8_t zero[16] = {};
    GcRequestGameServer(GC_GAME_TYPE_DEFAULT, 0, 0, -3, s_auth.current, zero, zero, -1);
}

// One request at a time: a new one cancels the former, which gets its own hand-over event. A null
// character name is sent as empty text.
void GcRequestGameServer (unsigned gameType, unsigned missionId, uint32_t value, int region, const wchar_t characterName[], const uint8_t characterKey[16], const uint8_t block[16], int extra) {
    ASSERT(characterKey && block);
    EndGameServer(GC_RESULT_CANCELLED);
    // Set before the check on purpose of the refusal: EndGameServer posts only while a request is
    // pending.
    s_auth.gameServerPending = true;
    if (!s_auth.ready || !s_auth.loggedIn) {
        LogMsg(1, "Gc: no game server without a logged-in authentication connection");
        EndGameServer(GC_RESULT_NOT_READY);
        return;
    }
    s_auth.gameServerSerial = ++s_auth.serial;
    GcAuthMsgGameServer msg = {};
    msg.code = GC_AUTH_MSG_GAME_SERVER;
    msg.serial = s_auth.gameServerSerial;
    msg.gameType = gameType;
    msg.missionId = missionId;
    msg.value = value;
    msg.region = region == -3 ? GcGetDefaultRegion() : region;
    if (characterName)
        StrCopy(msg.name, characterName, GC_CHARACTER_CHARS);
    MemCopy(msg.characterKey, characterKey, sizeof(msg.characterKey));
    MemCopy(msg.block, block, sizeof(msg.block));
    msg.extra = extra;
    MsgConnSend(s_auth.conn, sizeof(msg), &msg);
    MsgConnFlush(s_auth.conn);
}

// What this authentication server does not serve: no downloaded data, no
// friends or chat through it.
int GcGetDataPending () {
    return -1;
}

// The entry is not written, so the caller must go by the return value.
bool GcFindByGuid (const uint8_t[16], GcGuidEntry *) {
    return false;
}

// The all-zero result is the same with and without a login.
void GcGetLoginGuid (uint8_t guid[16]) {
    MemZero(guid, 16);
}

void GcFriendAdd (const wchar_t[], const wchar_t[], unsigned) {
}

void GcFriendRename (const uint32_t[4], const wchar_t[]) {
}

void GcFriendUpdate (const uint32_t[4], const wchar_t[], unsigned) {
}

// A status above the maximum is logged and dropped; without a login the call does nothing and says
// nothing.
void GcSetPlayerStatus (unsigned status) {
    if (status > GC_PLAYER_STATUS_MAX) {
        LogMsg(1, "Gc: online status %u is none; not sent", status);
        return;
    }
    if (!s_auth.ready || !s_auth.loggedIn)
        return;
    const GcAuthMsgValue msg = { GC_AUTH_MSG_PLAYER_STATUS, status };
    MsgConnSend(s_auth.conn, sizeof(msg), &msg);
    MsgConnFlush(s_auth.conn);
}

// Text longer than the field is cut to GC_AUTH_CHAT_CHARS. No reply is awaited, and a null text is
// treated like a missing login.
void GcSendChatText (const wchar_t text[]) {
    if (!s_auth.ready || !s_auth.loggedIn || !text) {
        LogMsg(1, "Gc: a chat text not sent: the log-in connection is not ready");
        return;
    }
    auto * msg = static_cast<GcAuthMsgChatText *>(MemAlloc(sizeof(GcAuthMsgChatText), MEM_FLAG_ZERO, __FILE__, __LINE__));
    msg->code = GC_AUTH_MSG_CHAT_TEXT;
    StrCopy(msg->text, text, GC_AUTH_CHAT_CHARS);
    MsgConnSend(s_auth.conn, sizeof(*msg), msg);
    MsgConnFlush(s_auth.conn);
    MemFree(msg);
}
