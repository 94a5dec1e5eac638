// The mission channel of the game protocol: message codes and the records
// the message layer packs and unpacks (the code, then one slot per field).
// Strings hold their slot's characters and are shorter than it on the
// wire; integers of one or two bytes sit in 32-bit slots.
#pragma once

#include <cstdint>

// Client to server.
constexpr uint32_t MC_MSG_MANIFEST_DONE = 0x8f;
constexpr uint32_t MC_MSG_READY = 0x90;
constexpr uint32_t MC_MSG_ASK_ANSWER = 0x91;
constexpr uint32_t MC_MSG_CREATE_CHARACTER = 0x92;
constexpr uint32_t MC_MSG_MAP_REFUSED = 0x93;
constexpr uint32_t MC_MSG_REQUEST_FEATS = 0x94;
constexpr uint32_t MC_MSG_OBSERVE = 0x95;
constexpr uint32_t MC_MSG_REQUEST_STATUS = 0x97;
constexpr uint32_t MC_MSG_MAP_LOADED = 0x98;
constexpr uint32_t MC_MSG_READY_LANGUAGES = 0x99;
constexpr uint32_t MC_MSG_MISSION_MASK = 0x9a;
constexpr uint32_t MC_MSG_REQUEST_MANIFEST = 0x9b;
constexpr uint32_t MC_MSG_TEXT_LANGUAGE = 0x9c;
constexpr uint32_t MC_MSG_OTHER_LANGUAGE = 0x9d;
// Carries a McMsgValue3 with the tournament, the round and the round value last known, or 0 if
// that is missing or too old.
constexpr uint32_t MC_MSG_POLL_ROUND = 0x9e;

// Server to client.
constexpr uint32_t MS_MSG_FLAGS = 0x174;
// Opens a batch. Tournaments added from here on stay hidden from readers until MS_MSG_TOURN_END
// swaps the lists.
constexpr uint32_t MS_MSG_TOURN_BEGIN = 0x175;
constexpr uint32_t MS_MSG_TOURN_END = 0x176;
// Shares its record with MS_MSG_TOURN_REPLACE. An add takes an id that is new or present, while a
// replace is refused for an id that is not there.
constexpr uint32_t MS_MSG_TOURN_ADD = 0x177;
constexpr uint32_t MS_MSG_TOURN_REMOVE = 0x178;
constexpr uint32_t MS_MSG_TOURN_CLEAR = 0x179;
constexpr uint32_t MS_MSG_TOURN_REPLACE = 0x17a;
constexpr uint32_t MS_MSG_ENTRY_ADD = 0x17b;
// Takes two keys in a McMsgValue2, where 0 as the second removes the first entry with the key
// whatever its value.
constexpr uint32_t MS_MSG_ENTRY_REMOVE = 0x17c;
constexpr uint32_t MS_MSG_ENTRY_UPDATE = 0x17d;
// Match records come before the attach that names their round, so the order of these two messages
// matters.
constexpr uint32_t MS_MSG_MATCH_ADD = 0x17e;
// Moves the records waiting on the client into one round and replaces what that round held.
constexpr uint32_t MS_MSG_MATCH_ATTACH = 0x17f;
constexpr uint32_t MS_MSG_TEXT_FLUSH = 0x180;
constexpr uint32_t MS_MSG_TEXT_BLOCK = 0x181;
constexpr uint32_t MS_MSG_CHAR_NAME = 0x183;
constexpr uint32_t MS_MSG_CLOCK_REMOVE = 0x185;
constexpr uint32_t MS_MSG_CLOCK_VALUE = 0x186;
constexpr uint32_t MS_MSG_CLOCK_START = 0x187;
constexpr uint32_t MS_MSG_CLOCK_STOP = 0x188;
constexpr uint32_t MS_MSG_CLOCK_CAPTION = 0x189;
constexpr uint32_t MS_MSG_CONFIG1 = 0x18a;
constexpr uint32_t MS_MSG_CONFIG2 = 0x18b;
constexpr uint32_t MS_MSG_CONFIG3 = 0x18c;
constexpr uint32_t MS_MSG_GAME_MESSAGE_NUMBER = 0x18d;
constexpr uint32_t MS_MSG_CHAR_CREATED = 0x18e;
constexpr uint32_t MS_MSG_READY_OPTION = 0x18f;
constexpr uint32_t MS_MSG_ASK = 0x190;
constexpr uint32_t MS_MSG_CHAR_RESULT = 0x191;
constexpr uint32_t MS_MSG_VALUE_92 = 0x192;
constexpr uint32_t MS_MSG_IGNORED_93 = 0x193;
constexpr uint32_t MS_MSG_OUTPOSTS = 0x194;
constexpr uint32_t MS_MSG_ENV_FADE = 0x195;
constexpr uint32_t MS_MSG_GAME_EVENT = 0x196;
constexpr uint32_t MS_MSG_ERROR_REDIRECT = 0x197;
constexpr uint32_t MS_MSG_FEAT_ADD = 0x198;
constexpr uint32_t MS_MSG_FEATS_DONE = 0x199;
constexpr uint32_t MS_MSG_VALUE_9A = 0x19a;
constexpr uint32_t MS_MSG_MAP_LOAD = 0x19b;
constexpr uint32_t MS_MSG_MANIFEST_DATA = 0x19c;
constexpr uint32_t MS_MSG_MANIFEST = 0x19d;
constexpr uint32_t MS_MSG_MANIFEST_PHASE = 0x19e;
constexpr uint32_t MS_MSG_MAP_INFO = 0x19f;
constexpr uint32_t MS_MSG_SERVER_RATIO = 0x1a0;
constexpr uint32_t MS_MSG_SOUND_CUE = 0x1a1;
constexpr uint32_t MS_MSG_SERVER_TEXT = 0x1a2;
constexpr uint32_t MS_MSG_OBSERVE_ADD = 0x1a3;
constexpr uint32_t MS_MSG_OBSERVE_PUBLISH = 0x1a4;
constexpr uint32_t MS_MSG_MANIFEST_VERSIONS = 0x1a5;
constexpr uint32_t MS_MSG_PROGRESS_ADD = 0x1a6;
constexpr uint32_t MS_MSG_PROGRESS_REMOVE = 0x1a7;
constexpr uint32_t MS_MSG_PROGRESS_UPDATE = 0x1a8;
constexpr uint32_t MS_MSG_PROGRESS_TEXTS = 0x1a9;
constexpr uint32_t MS_MSG_MAP_ENTER = 0x1aa;
constexpr uint32_t MS_MSG_CONNECT_ORDER = 0x1ab;
constexpr uint32_t MS_MSG_SCORE_SET = 0x1ac;
constexpr uint32_t MS_MSG_SCORE_REMOVE = 0x1ad;
constexpr uint32_t MS_MSG_SCORE_RESUME = 0x1ae;
constexpr uint32_t MS_MSG_SCORE_STOP = 0x1af;
constexpr uint32_t MS_MSG_ENV_SWITCH = 0x1b0;
constexpr uint32_t MS_MSG_MAP_VALUE = 0x1b1;
constexpr uint32_t MS_MSG_TEAM_ACCOUNT = 0x1b2;
constexpr uint32_t MS_MSG_TEAM_ADD = 0x1b3;
constexpr uint32_t MS_MSG_TEAM_GUILD = 0x1b4;
constexpr uint32_t MS_MSG_TEXT_APPEND = 0x1b5;
constexpr uint32_t MS_MSG_DISTRICT = 0x1b6;
constexpr uint32_t MS_MSG_VALUE_B7 = 0x1b7;

// The formats of character creation's exchange, for the channel and for
// a peer that speaks it without the mission client.
inline constexpr uint32_t MC_FIELDS_ASK_ANSWER[] = { MC_MSG_ASK_ANSWER };
// The first word is the message code, and one word follows for each field of McMsgCreateCharacter
// after its code.
inline constexpr uint32_t MC_FIELDS_CREATE_CHARACTER[] = { MC_MSG_CREATE_CHARACTER, 0x1417, 0x805 };
inline constexpr uint32_t MS_FIELDS_CHAR_CREATED[] = { MS_MSG_CHAR_CREATED, 0x1005, 0x1417, 0x204, 0x4000b, 0x6 };
// No word follows the code, so the message has no fields.
inline constexpr uint32_t MS_FIELDS_ASK[] = { MS_MSG_ASK };
// Being inline, these arrays are one object with one address in the whole program, however many
// sources include the header.
inline constexpr uint32_t MS_FIELDS_CHAR_RESULT[] = { MS_MSG_CHAR_RESULT, 0x404 };

// Must agree with the client codes above: 0x8f to 0x9e are 16 values, and 0x96 is not used, which
// leaves 15.
constexpr unsigned MC_CLIENT_MESSAGES = 15;
// 0x174 to 0x1b7 are 68 values; 0x182 and 0x184 are not used, which leaves 66. A new code has to
// raise the count.
constexpr unsigned MC_SERVER_MESSAGES = 66;

// Records of both directions.
struct McMsgEmpty {
    uint32_t code;
};
// Tournament remove and clear messages use this with the tournament id as the value.
struct McMsgValue {
    uint32_t code;
    uint32_t value;
};
struct McMsgValue2 {
    uint32_t code;
    uint32_t a;
    uint32_t b;
};
// Serves both directions for rounds: a is the tournament, b the round and c the round value, in
// the attach from the server and in the poll from the client.
struct McMsgValue3 {
    uint32_t code;
    uint32_t a;
    uint32_t b;
    uint32_t c;
};
struct McMsgCreateCharacter {
    uint32_t code;
    wchar_t name[20];
    uint8_t data[8];
};
struct McMsgGuid {
    uint32_t code;
    uint8_t guid[16];
};
struct McMsgMask {
    uint32_t code;
    uint32_t count;
    uint8_t mask[112];
};

// Slot 0 holds the id, 1 the kind, 2 the name's text id, 4 the age in seconds, 7 the delay until
// the start and 22 the state.
struct McMsgTournament {
    uint32_t code;
    // The tournament code copies these slots with a loop of 23, so the two sizes have to change
    // together.
    uint32_t fields[23];
};
// Used to add and to update. The key is the tournament's id, and an update overwrites the first
// entry that has it.
struct McMsgEntry {
    uint32_t code;
    uint32_t key;
    uint32_t value;
    uint32_t status;
    // The terminator takes one of the 64 characters, so the longest name has 63.
    wchar_t name[64];
};
struct McMsgMatch {
    uint32_t code;
    uint32_t field1;
    wchar_t name[64];
    wchar_t tag[6];
    // Values of 0xffff and above are kept as -1 by the client.
    uint32_t field4;
    uint32_t fields[16];
};
struct McMsgName20 {
    uint32_t code;
    wchar_t name[20];
};
struct McMsgText122 {
    uint32_t code;
    wchar_t text[122];
};
struct McMsgClockStart {
    uint32_t code;
    wchar_t caption[122];
    uint32_t flags;
    uint32_t elapsed;
    uint32_t limit;
};
struct McMsgClockCaption {
    uint32_t code;
    wchar_t caption[122];
    uint32_t flag;
};
struct McMsgConfigValue {
    uint32_t code;
    wchar_t name[128];
    uint32_t value;
};
struct McMsgConfigText {
    uint32_t code;
    wchar_t name[128];
    wchar_t text[256];
};
struct McMsgCharCreated {
    uint32_t code;
    uint8_t characterKey[16];
    wchar_t name[20];
    uint32_t value;
    uint32_t summaryBytes;
    uint8_t summary[1024];
};
struct McMsgFeatAdd {
    uint32_t code;
    uint32_t group;
    uint32_t kind;
    uint32_t subgroup;
    uint32_t slot;
    uint32_t value;
    wchar_t text[64];
    uint32_t nameCount;
    wchar_t names[8][20];
};
// The position is signed, unlike the other numbers here, so a reader must not take x and y as
// unsigned.
struct McMsgMapLoad {
    uint32_t code;
    uint32_t mapFileId;
    int32_t x;
    int32_t y;
    uint32_t plane;
    uint32_t facing;
    uint32_t spawnValue;
    // As bytes the time needs no alignment of 8. It sits at offset 28 and the record takes 36
    // bytes, where a 64-bit integer would usually push it to 32 and the size to 40.
    uint8_t serverTime[8];
};
struct McMsgManifestData {
    uint32_t code;
    uint32_t count;
    uint8_t data[1024];
};
struct McMsgMapInfo {
    uint32_t code;
    uint32_t playerId;
    uint32_t missionId;
    uint32_t mapKind;
    uint32_t district;
    uint32_t region;
    uint32_t observer;
};
// Has no code of its own because it is not a message but a part of McMsgObserveAdd.
struct McMsgObservedTeam {
    uint32_t flags;
    uint32_t color;
    uint32_t emblem[7];
    wchar_t name[48];
};
struct McMsgObserveAdd {
    uint32_t code;
    uint32_t gameKey;
    uint32_t missionId;
    uint32_t minutes;
    uint32_t value3;
    uint32_t value4;
    uint32_t value5;
    uint32_t teamCount;
    // Room for two teams is part of the record whatever teamCount says, so a reader has to keep
    // its loop within both.
    McMsgObservedTeam teams[2];
};
struct McMsgVersions {
    uint32_t code;
    uint32_t count;
    // The pair type has no name, so code that wants to refer to an element has to use auto or
    // decltype.
    struct {
        uint32_t missionId;
        uint32_t version;
    } entries[16];
};
struct McMsgProgressAdd {
    uint32_t code;
    uint32_t id;
    wchar_t title[122];
    wchar_t text[122];
    uint32_t style;
    // The slot holds the bit pattern of a float: 1.0 arrives as 0x3f800000. The bits have to be
    // copied into a float, as converting the integer would give 1065353216.
    uint32_t rate; // float bits
    uint32_t fill; // float bits
    uint32_t valueA;
    uint32_t valueB;
};
// Has the fields of McMsgProgressAdd without its two texts, so the numbers can change without
// sending strings again.
struct McMsgProgressUpdate {
    uint32_t code;
    uint32_t id;
    uint32_t style;
    uint32_t rate;
    uint32_t fill;
    uint32_t valueA;
    uint32_t valueB;
};
// The counterpart of McMsgProgressUpdate: it carries the two texts that one leaves out, and the id
// ties both to the same item.
struct McMsgProgressTexts {
    uint32_t code;
    uint32_t id;
    wchar_t title[122];
    wchar_t text[122];
};
struct McMsgScoreSet {
    uint32_t code;
    uint32_t id;
    uint32_t flags;
    uint32_t value;
    wchar_t text[122];
    uint32_t value2;
    wchar_t text2[122];
    uint32_t more[3];
};
// Joins the fields of McMsgMapInfo with those of McMsgMapLoad in the same order, with the
// character name placed before the server time. A change to either of them should be compared with
// this one.
struct McMsgMapEnter {
    uint32_t code;
    uint32_t playerId;
    uint32_t missionId;
    uint32_t mapKind;
    uint32_t district;
    uint32_t region;
    uint32_t observer;
    uint32_t mapFileId;
    int32_t x;
    int32_t y;
    uint32_t plane;
    uint32_t facing;
    uint32_t spawnValue;
    wchar_t characterName[20];
    uint8_t serverTime[8];
};
struct McMsgConnectOrder {
    uint32_t code;
    uint8_t serverBlock[24];
    uint32_t serverKey;
    uint32_t region;
    uint32_t missionId;
    uint32_t flag;
    uint32_t value;
};
struct McMsgTeamAccount {
    uint32_t code;
    uint32_t partyId;
    uint32_t rating;
    uint32_t flags;
    wchar_t name[20];
};
struct McMsgTeamAdd {
    uint32_t code;
    uint32_t partyId;
    uint32_t teamKey;
    uint32_t teamFlags;
    uint32_t colorId;
    uint32_t kind;
    wchar_t name[20];
};
// Like the two team records before it, this has the party id right after the code, and the fields
// after it differ.
struct McMsgTeamGuild {
    uint32_t code;
    uint32_t partyId;
    uint32_t block[7];
    uint32_t rating;
    uint32_t flags;
    wchar_t name[32];
    wchar_t tag[6];
};
