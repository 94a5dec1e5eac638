// The mission channel: its formats, its registration, and the handlers
// whose whole effect is a line.
#include "zq/mission/cli/mcwire.h"
#include "zq/mission/cli/missionlocal.h"

#include "zq/mission/cli/mcextern.h"
#include "zq/net/cli/gc.h"

#include "base/rtl/log.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"

#include <cstring>
#include <iterator>

namespace {

// Field codes.
constexpr uint32_t U8 = 0x104;
// Above the low byte these codes carry a size or count, and the low byte tells the kinds apart:
// U16 is 2 << 8 | 0x04, B24 is 24 << 8 | 0x05 and S122 is 122 << 8 | 0x17. A new code has to keep
// its name and its upper bits in step.
constexpr uint32_t U16 = 0x204;
constexpr uint32_t U32 = 0x404;
// V32, V2X32 and BYTES have nothing above the low byte, so no size can be read off them.
constexpr uint32_t V32 = 0x10;
constexpr uint32_t V2X32 = 0x12;
constexpr uint32_t B8 = 0x805;
constexpr uint32_t B16 = 0x1005;
constexpr uint32_t B24 = 0x1805;
constexpr uint32_t S6 = 0x617;
constexpr uint32_t S20 = 0x1417;
constexpr uint32_t S32 = 0x2017;
constexpr uint32_t S48 = 0x3017;
constexpr uint32_t S64 = 0x4017;
constexpr uint32_t S122 = 0x7a17;
constexpr uint32_t S128 = 0x8017;
constexpr uint32_t S256 = 0x10017;
constexpr uint32_t N112 = 0x700b;
constexpr uint32_t N1024 = 0x4000b;
constexpr uint32_t BYTES = 0x6;
constexpr uint32_t ARR2 = 0x20c;
constexpr uint32_t ARR8 = 0x80c;
constexpr uint32_t ARR16 = 0x100c;

// Element 0 of a list is the message id and the field codes follow in message order, so a message
// without fields still has a list of one element.
#define FIELDS(name, ...) const uint32_t name[] = { __VA_ARGS__ }
// The count includes the id: c94 has two fields and gives 3. std::size needs the real array here;
// a pointer would not compile.
#define SEND(f) \
    { f, (unsigned)std::size(f) }
#define RECV(f, h) \
    { f, (unsigned)std::size(f), h }

FIELDS(c8f, MC_MSG_MANIFEST_DONE);
FIELDS(c90, MC_MSG_READY);
// Bound by reference so that the array type, and with it the length std::size needs, survives. A
// plain auto would decay to a pointer.
const auto & c91 = MC_FIELDS_ASK_ANSWER;
const auto & c92 = MC_FIELDS_CREATE_CHARACTER;
FIELDS(c93, MC_MSG_MAP_REFUSED);
FIELDS(c94, MC_MSG_REQUEST_FEATS, U16, U8);
FIELDS(c95, MC_MSG_OBSERVE, U32);
FIELDS(c97, MC_MSG_REQUEST_STATUS);
FIELDS(c98, MC_MSG_MAP_LOADED, B16);
FIELDS(c99, MC_MSG_READY_LANGUAGES, U8, U8);
FIELDS(c9a, MC_MSG_MISSION_MASK, N112, BYTES);
FIELDS(c9b, MC_MSG_REQUEST_MANIFEST, U16);
FIELDS(c9c, MC_MSG_TEXT_LANGUAGE, U8);
FIELDS(c9d, MC_MSG_OTHER_LANGUAGE, U8);
FIELDS(c9e, MC_MSG_POLL_ROUND, U32, U16, U8);

const MsgSendFormat s_send[] = {
    SEND(c8f),
    SEND(c90),
    SEND(c91),
    SEND(c92),
    SEND(c93),
    SEND(c94),
    SEND(c95),
    SEND(c97),
    SEND(c98),
    SEND(c99),
    SEND(c9a),
    SEND(c9b),
    SEND(c9c),
    SEND(c9d),
    SEND(c9e),
};
// The registration passes MC_CLIENT_MESSAGES as the length of s_send, so a missing row has to stop
// the build before a reader can run past the end. Only the number of rows is checked, not which
// rows they are.
static_assert(std::size(s_send) == MC_CLIENT_MESSAGES);

FIELDS(s174, MS_MSG_FLAGS, U8);
FIELDS(s175, MS_MSG_TOURN_BEGIN);
FIELDS(s176, MS_MSG_TOURN_END);
FIELDS(s177, MS_MSG_TOURN_ADD, U32, U8, U32, U32, U32, U32, U32, U32, U8, U8, U8, U8, U8, U16, U16, U16, U16, U16, U32, U8, U8, U32, U8);
FIELDS(s178, MS_MSG_TOURN_REMOVE, U32);
FIELDS(s179, MS_MSG_TOURN_CLEAR, U32);
// Carries the same codes in the same order as s177, as s17d does for s17b. A field added to one of
// a pair and not to the other ends that match.
FIELDS(s17a, MS_MSG_TOURN_REPLACE, U32, U8, U32, U32, U32, U32, U32, U32, U8, U8, U8, U8, U8, U16, U16, U16, U16, U16, U32, U8, U8, U32, U8);
FIELDS(s17b, MS_MSG_ENTRY_ADD, U32, U16, U8, S64);
FIELDS(s17c, MS_MSG_ENTRY_REMOVE, U32, U16);
FIELDS(s17d, MS_MSG_ENTRY_UPDATE, U32, U16, U8, S64);
FIELDS(s17e, MS_MSG_MATCH_ADD, U16, S64, S6, U16, U8, U8, U8, U8, U16, U16, U8, U8, U8, U8, U16, U16, U32, U32, U32, U8);
FIELDS(s17f, MS_MSG_MATCH_ATTACH, U32, U16, U8);
FIELDS(s180, MS_MSG_TEXT_FLUSH, U8);
FIELDS(s181, MS_MSG_TEXT_BLOCK);
FIELDS(s183, MS_MSG_CHAR_NAME, S20);
FIELDS(s185, MS_MSG_CLOCK_REMOVE);
FIELDS(s186, MS_MSG_CLOCK_VALUE, U32);
FIELDS(s187, MS_MSG_CLOCK_START, S122, U8, U32, U32);
FIELDS(s188, MS_MSG_CLOCK_STOP, U32);
FIELDS(s189, MS_MSG_CLOCK_CAPTION, S122, U8);
FIELDS(s18a, MS_MSG_CONFIG1, S128, U32);
FIELDS(s18b, MS_MSG_CONFIG2, S128, S256);
FIELDS(s18c, MS_MSG_CONFIG3, S128, U32);
FIELDS(s18d, MS_MSG_GAME_MESSAGE_NUMBER, U32);
const auto & s18e = MS_FIELDS_CHAR_CREATED;
FIELDS(s18f, MS_MSG_READY_OPTION);
const auto & s190 = MS_FIELDS_ASK;
const auto & s191 = MS_FIELDS_CHAR_RESULT;
// One U8 here, a U16 in s1a1 and a U32 in s1a0 all reach their handlers as McMsgValue. The record
// a handler sees is thus the unpacked form, and the widths in these lists are not the widths of
// the struct's members.
FIELDS(s192, MS_MSG_VALUE_92, U8);
FIELDS(s193, MS_MSG_IGNORED_93, U16);
FIELDS(s194, MS_MSG_OUTPOSTS);
FIELDS(s195, MS_MSG_ENV_FADE, U16, U16, U32);
FIELDS(s197, MS_MSG_ERROR_REDIRECT, U16);
FIELDS(s196, MS_MSG_GAME_EVENT, U8, U32);
FIELDS(s198, MS_MSG_FEAT_ADD, U16, U8, U8, U8, U32, S64, ARR8, S20);
FIELDS(s199, MS_MSG_FEATS_DONE, U16, U8);
FIELDS(s19a, MS_MSG_VALUE_9A, U8);
FIELDS(s19b, MS_MSG_MAP_LOAD, U32, V2X32, U16, U8, U8, B8);
FIELDS(s19c, MS_MSG_MANIFEST_DATA, N1024, BYTES);
FIELDS(s19d, MS_MSG_MANIFEST, U8, U16, U32);
FIELDS(s19e, MS_MSG_MANIFEST_PHASE, U8);
FIELDS(s19f, MS_MSG_MAP_INFO, V32, U16, U8, U32, U8, U8);
FIELDS(s1a0, MS_MSG_SERVER_RATIO, U32);
FIELDS(s1a1, MS_MSG_SOUND_CUE, U16);
FIELDS(s1a2, MS_MSG_SERVER_TEXT, S122);
FIELDS(s1a3, MS_MSG_OBSERVE_ADD, U32, U16, U16, U8, U8, U8, ARR2, U8, U8, U8, U8, U8, U8, U8, U16, U8, S48);
FIELDS(s1a4, MS_MSG_OBSERVE_PUBLISH);
FIELDS(s1a5, MS_MSG_MANIFEST_VERSIONS, ARR16, U16, U32);
FIELDS(s1a6, MS_MSG_PROGRESS_ADD, U8, S122, S122, U8, U32, U32, U32, U32);
FIELDS(s1a7, MS_MSG_PROGRESS_REMOVE, U8);
FIELDS(s1a8, MS_MSG_PROGRESS_UPDATE, U8, U8, U32, U32, U32, U32);
FIELDS(s1a9, MS_MSG_PROGRESS_TEXTS, U8, S122, S122);
FIELDS(s1ac, MS_MSG_SCORE_SET, U8, U8, U32, S122, U32, S122, U32, U8, U8);
FIELDS(s1ad, MS_MSG_SCORE_REMOVE, U8);
FIELDS(s1ae, MS_MSG_SCORE_RESUME, U8, U32);
FIELDS(s1af, MS_MSG_SCORE_STOP, U8, U32);
FIELDS(s1aa, MS_MSG_MAP_ENTER, V32, U16, U8, U32, U8, U8, U32, V2X32, U16, U8, U8, S20, B8);
FIELDS(s1ab, MS_MSG_CONNECT_ORDER, B24, U32, U8, U16, U8, U32);
FIELDS(s1b0, MS_MSG_ENV_SWITCH, U8);
FIELDS(s1b1, MS_MSG_MAP_VALUE, U32);
FIELDS(s1b2, MS_MSG_TEAM_ACCOUNT, U16, U32, U32, S20);
FIELDS(s1b3, MS_MSG_TEAM_ADD, U16, U32, U8, U8, U8, S20);
FIELDS(s1b4, MS_MSG_TEAM_GUILD, U16, U8, U8, U8, U8, U8, U16, U8, U32, U32, S32, S6);
FIELDS(s1b5, MS_MSG_TEXT_APPEND, S122);
FIELDS(s1b6, MS_MSG_DISTRICT, U32);
FIELDS(s1b7, MS_MSG_VALUE_B7, U16, U8, U32);

// A record of the handler's type, or null (logged) when the message layer
// handed over fewer bytes than it holds.
template <class T>
const T * Rec (const void * record, unsigned bytes) {
    // Only a record that is too short is refused; a longer one passes and its tail goes unread.
    // The size compared is that of the unpacked struct, so T must be the type that belongs to the
    // handler's field list.
    if (bytes < sizeof(T)) {
        MissionCliLogShort(record, bytes);
        return nullptr;
    }
    // The result is the caller's own memory seen as a T, not a copy. Pointers taken from it, such
    // as names and texts, last no longer than the record.
    return static_cast<const T *>(record);
}

// The key is copied into the payload, but name and summary point into the record. The payload
// itself is a local, so a receiver has to copy whatever it wants to keep after the broadcast.
unsigned OnCharCreated (void *, MsgConn *, const void * record, unsigned bytes) {
    if (auto * m = Rec<McMsgCharCreated>(record, bytes)) {
        MissionMsgCharCreated payload = {};
        std::memcpy(payload.characterKey, m->characterKey, sizeof(payload.characterKey));
        payload.name = m->name;
        payload.value = m->value;
        // The count comes from the message, so it is capped at the size of the summary array.
        // Without the cap a larger count would send a receiver past the end of the field.
        payload.summaryBytes = m->summaryBytes <= sizeof(m->summary) ? m->summaryBytes : (uint32_t)sizeof(m->summary);
        payload.summary = m->summary;
        MissionCliPost(UI_MSG_MISSION_CHAR_CREATED, &payload);
    }
    return 1;
}

// The request has no fields to read, so the record is left alone. The answer is the bare message
// id and goes out before the interface is told, without waiting for anything the interface does.
unsigned OnAsk (void *, MsgConn *, const void *, unsigned) {
    MissionCliSendRecord(McMsgEmpty{ MC_MSG_ASK_ANSWER });
    MissionCliPost(UI_MSG_MISSION_SERVER_ASKS, nullptr);
    return 1;
}

unsigned OnCharResult (void *, MsgConn *, const void * record, unsigned bytes) {
    if (auto * m = Rec<McMsgValue>(record, bytes)) {
        uint32_t payload[1] = { m->value };
        MissionCliPost(UI_MSG_MISSION_CHAR_RESULT, payload);
    }
    return 1;
}

unsigned OnValue92 (void *, MsgConn *, const void * record, unsigned bytes) {
    if (auto * m = Rec<McMsgValue>(record, bytes)) {
        uint32_t payload[1] = { m->value };
        MissionCliPost(UI_MSG_CREDITS_ROLL, payload);
    }
    return 1;
}

// Takes the message and does nothing with it. The row in s_recv still needs a handler, and
// dropping the row would break the count asserted below the table.
unsigned OnIgnored (void *, MsgConn *, const void *, unsigned) {
    return 1;
}

unsigned OnValue9a (void *, MsgConn *, const void * record, unsigned bytes) {
    if (auto * m = Rec<McMsgValue>(record, bytes)) {
        // The first word is fixed at 0 and the second is a yes or no: a value of 2 posts { 0, 1 },
        // while 0, 1 or 3 posts { 0, 0 }.
        uint32_t payload[2] = { 0, m->value == 2 ? 1u : 0u };
        MissionCliPost(UI_MSG_MISSION_VALUE_98, payload);
    }
    return 1;
}

unsigned OnServerText (void *, MsgConn *, const void * record, unsigned bytes) {
    if (auto * m = Rec<McMsgText122>(record, bytes)) {
        // The payload is an array holding one pointer, not the text itself, so a receiver has to
        // go through element 0 to reach the characters.
        const wchar_t * payload[1] = { m->text };
        MissionCliPost(UI_MSG_MISSION_SERVER_TEXT, payload);
    }
    return 1;
}

unsigned OnValueB7 (void *, MsgConn *, const void * record, unsigned bytes) {
    if (auto * m = Rec<McMsgValue3>(record, bytes)) {
        uint32_t payload[3] = { m->a, m->b, m->c };
        MissionCliPost(UI_MSG_MISSION_VALUE_99, payload);
    }
    return 1;
}

unsigned OnGameEvent (void *, MsgConn *, const void * record, unsigned bytes) {
    if (auto * m = Rec<McMsgValue2>(record, bytes))
        MissionCliPostGameEvent(m->a, m->b);
    return 1;
}

// The third value is sent in thousandths and converted to float before the division, which keeps
// the fraction: 1500 becomes 1.5, where an integer division would give 1.
unsigned OnEnvFade (void *, MsgConn *, const void * record, unsigned bytes) {
    if (auto * m = Rec<McMsgValue3>(record, bytes))
        EnvFade(m->a, m->b, (float)m->c / 1000.0f);
    return 1;
}

unsigned OnEnvSwitch (void *, MsgConn *, const void * record, unsigned bytes) {
    if (auto * m = Rec<McMsgValue>(record, bytes)) {
        // Values 0 and 1 switch on and are passed along as the argument, 2 switches off, and
        // anything higher is ignored without a log line.
        if (m->value <= 1)
            EnvSwitchOn(m->value);
        else if (m->value == 2)
            EnvSwitchOff();
    }
    return 1;
}

unsigned OnServerRatio (void *, MsgConn *, const void * record, unsigned bytes) {
    if (auto * m = Rec<McMsgValue>(record, bytes)) {
        float ratio;
        // The field travels as a U32 whose bits are those of a float, so the bits are copied, not
        // converted. 0x3f800000 becomes 1.0; a cast would yield 1065353216.0 instead.
        std::memcpy(&ratio, &m->value, sizeof(ratio));
        GcSetServerRatio(ratio);
    }
    return 1;
}

unsigned OnSoundCue (void *, MsgConn *, const void * record, unsigned bytes) {
    if (auto * m = Rec<McMsgValue>(record, bytes)) {
        // States 0 to 22 are passed on; 23 and above are dropped silently, so the music state
        // stays as it was.
        if (m->value < 23)
            MissionCliGetAgentView().musicSetState(m->value);
    }
    return 1;
}

unsigned OnMapValue (void *, MsgConn *, const void * record, unsigned bytes) {
    if (auto * m = Rec<McMsgValue>(record, bytes)) {
        ItemCliSetFlag();
        // The value is only stored in the mission context. No broadcast is posted here, so code
        // that wants it has to read the context.
        MissionCliContext()->mapValue = m->value;
    }
    return 1;
}

unsigned OnScoreSet (void *, MsgConn *, const void * record, unsigned bytes) {
    if (auto * m = Rec<McMsgScoreSet>(record, bytes)) {
        MissionContext * context = MissionCliContext();
        // Zeroed first, so a member that is not filled in below goes into the table as 0. The two
        // text pointers still lead into the record at this point.
        ScoreEntry entry = {};
        entry.flags = m->flags;
        entry.value = m->value;
        entry.text = m->text;
        entry.value2 = m->value2;
        entry.text2 = m->text2;
        std::memcpy(entry.more, m->more, sizeof(entry.more));
        ScoreTableSet(&context->score, m->id, entry);
        // The table is updated first, and the broadcast then carries the entry as looked up in the
        // table, not the local one. The id is widened to pointer size to share the array, so a
        // receiver reads two pointer-sized slots here, whereas the remove message below posts a
        // single 32-bit word.
        const void * payload[2] = { reinterpret_cast<const void *>((uintptr_t)m->id), ScoreTableGet(context->score, m->id) };
        MissionCliPost(UI_MSG_SCORE_BOX_SET, payload);
    }
    return 1;
}

unsigned OnScoreRemove (void *, MsgConn *, const void * record, unsigned bytes) {
    if (auto * m = Rec<McMsgValue>(record, bytes)) {
        // The entry is taken out before the broadcast, so a receiver that looks at the table finds
        // the change already made.
        ScoreTableRemove(&MissionCliContext()->score, m->value);
        uint32_t payload[1] = { m->value };
        MissionCliPost(UI_MSG_SCORE_BOX_REMOVE, payload);
    }
    return 1;
}

unsigned OnScoreResume (void *, MsgConn *, const void * record, unsigned bytes) {
    if (auto * m = Rec<McMsgValue2>(record, bytes)) {
        unsigned elapsed = 0;
        ScoreTableResume(&MissionCliContext()->score, m->a, &elapsed);
    }
    return 1;
}

unsigned OnScoreStop (void *, MsgConn *, const void * record, unsigned bytes) {
    // Works on the table alone. Unlike set and remove, this handler posts nothing to the
    // interface.
    if (auto * m = Rec<McMsgValue2>(record, bytes))
        ScoreTableStop(&MissionCliContext()->score, m->a, m->b);
    return 1;
}

unsigned OnTeamAccount (void *, MsgConn *, const void * record, unsigned bytes) {
    if (auto * m = Rec<McMsgTeamAccount>(record, bytes)) {
        // The table can refuse the record, and then it is logged and dropped, not kept for later.
        // As the log text says, the party needs an account team first, so the message that adds
        // the team has to come before this one.
        if (!TeamTableSetAccount(&MissionCliContext()->teams, m->partyId, m->rating, m->flags, m->name))
            LogMsg(2, "Mission: account record for party %u, which has no account team", m->partyId);
    }
    return 1;
}

unsigned OnTeamAdd (void *, MsgConn *, const void * record, unsigned bytes) {
    if (auto * m = Rec<McMsgTeamAdd>(record, bytes)) {
        // A second team for the same party is refused and logged; it is not treated as an update.
        if (!TeamTableAdd(&MissionCliContext()->teams, m->partyId, m->teamKey, m->teamFlags, m->colorId, m->kind, m->name))
            LogMsg(2, "Mission: team for party %u, which has a team already", m->partyId);
    }
    return 1;
}

unsigned OnTeamGuild (void *, MsgConn *, const void * record, unsigned bytes) {
    if (auto * m = Rec<McMsgTeamGuild>(record, bytes)) {
        // Follows the same rule as the account record, but for a guild team: a refused record is
        // lost, and a team added afterwards does not bring it back.
        if (!TeamTableSetGuild(&MissionCliContext()->teams, m->partyId, m->rating, m->flags, m->block, m->name, m->tag))
            LogMsg(2, "Mission: guild record for party %u, which has no guild team", m->partyId);
    }
    return 1;
}

// Each row ties a field list to the handler that reads the resulting record. The handlers share
// one signature, so the compiler accepts a list paired with the wrong handler; the two have to be
// matched by hand.
const MsgRecvFormat s_recv[] = {
    RECV(s174, MissionCliOnFlags),
    RECV(s175, MissionCliOnTournBegin),
    RECV(s176, MissionCliOnTournEnd),
    RECV(s177, MissionCliOnTournAdd),
    RECV(s178, MissionCliOnTournRemove),
    RECV(s179, MissionCliOnTournClear),
    RECV(s17a, MissionCliOnTournReplace),
    RECV(s17b, MissionCliOnEntryAdd),
    RECV(s17c, MissionCliOnEntryRemove),
    RECV(s17d, MissionCliOnEntryUpdate),
    RECV(s17e, MissionCliOnMatchAdd),
    RECV(s17f, MissionCliOnMatchAttach),
    RECV(s180, MissionCliOnTextFlush),
    RECV(s181, MissionCliOnTextBlock),
    RECV(s183, MissionCliOnCharName),
    RECV(s185, MissionCliOnClockRemove),
    RECV(s186, MissionCliOnClockValue),
    RECV(s187, MissionCliOnClockStart),
    RECV(s188, MissionCliOnClockStop),
    RECV(s189, MissionCliOnClockCaption),
    RECV(s18a, MissionCliOnConfig1),
    RECV(s18b, MissionCliOnConfig2),
    RECV(s18c, MissionCliOnConfig3),
    RECV(s18d, MissionCliOnGameMessageNumber),
    RECV(s18e, OnCharCreated),
    RECV(s18f, MissionCliOnReadyOption),
    RECV(s190, OnAsk),
    RECV(s191, OnCharResult),
    RECV(s192, OnValue92),
    RECV(s193, OnIgnored),
    RECV(s194, MissionCliOnOutposts),
    RECV(s195, OnEnvFade),
    RECV(s197, OnErrorRedirect),
    RECV(s196, OnGameEvent),
    RECV(s198, MissionCliOnFeatAdd),
    RECV(s199, MissionCliOnFeatsDone),
    RECV(s19a, OnValue9a),
    RECV(s19b, MissionCliOnMapLoad),
    RECV(s19c, MissionCliOnManifestData),
    RECV(s19d, MissionCliOnManifest),
    RECV(s19e, MissionCliOnManifestPhase),
    RECV(s19f, MissionCliOnMapInfo),
    RECV(s1a0, OnServerRatio),
    RECV(s1a1, OnSoundCue),
    RECV(s1a2, OnServerText),
    RECV(s1a3, MissionCliOnObserveAdd),
    RECV(s1a4, MissionCliOnObservePublish),
    RECV(s1a5, MissionCliOnManifestVersions),
    RECV(s1a6, MissionCliOnProgressAdd),
    RECV(s1a7, MissionCliOnProgressRemove),
    RECV(s1a8, MissionCliOnProgressUpdate),
    RECV(s1a9, MissionCliOnProgressTexts),
    RECV(s1ac, OnScoreSet),
    RECV(s1ad, OnScoreRemove),
    RECV(s1ae, OnScoreResume),
    RECV(s1af, OnScoreStop),
    RECV(s1aa, MissionCliOnMapEnter),
    RECV(s1ab, MissionCliOnConnectOrder),
    RECV(s1b0, OnEnvSwitch),
    RECV(s1b1, OnMapValue),
    RECV(s1b2, OnTeamAccount),
    RECV(s1b3, OnTeamAdd),
    RECV(s1b4, OnTeamGuild),
    RECV(s1b5, MissionCliOnTextAppend),
    RECV(s1b6, MissionCliOnDistrict),
    RECV(s1b7, OnValueB7),
};
// Same guard as for s_send: the table is registered with MC_SERVER_MESSAGES as its length, so the
// two must agree.
static_assert(std::size(s_recv) == MC_SERVER_MESSAGES);

// The channel is registered before the entry, on the game protocol.
struct Registration {
    // Both tables are handed over by address with their lengths. They have static storage, so they
    // remain valid for as long as the program runs.
    Registration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, s_send, MC_CLIENT_MESSAGES, s_recv, MC_SERVER_MESSAGES); }
};
// Its constructor does the registering during static initialization. It has to stay below s_send
// and s_recv, because objects in one source file are initialized in order of definition.
const Registration s_registration;

} // namespace

void MissionCliLogShort (const void * record, unsigned bytes) {
    // The id is read only when a record exists and holds at least the 4 bytes of the id; otherwise
    // 0 is logged. A 3-byte record is thus reported as message 0x0.
    LogMsg(2, "Mission: message 0x%x of %u bytes is short", record && bytes >= 4 ? *static_cast<const uint32_t *>(record) : 0, bytes);
}

// The record must begin with its 32-bit message id, since the log line below reads it from there.
// Without a game connection the message is dropped, not queued, and the caller is not told because
// nothing is returned.
void MissionCliSend (const void * record, unsigned bytes) {
    MsgConn * conn = GcGetGameConn();
    if (!conn) {
        LogMsg(1, "Mission: message 0x%x not sent: no game connection", *static_cast<const uint32_t *>(record));
        return;
    }
    MsgConnSend(conn, bytes, record);
}

// The payload is untyped, so each message id implies a layout that sender and receivers must agree
// on. Null is passed for messages that carry nothing, and the handlers here pass locals, which end
// with the handler.
void MissionCliPost (uint32_t msgId, void * payload) {
    FrameBroadcast(msgId, payload, nullptr);
}
