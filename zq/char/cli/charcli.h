// The character client's records and codecs: the packed appearance word;
// the character summary's bytes that the front-end screens read
// (net/PROTOCOL.md, "Character summaries"); and the records of agents and
// monster classes that the composite appearance reads: each agent's class
// flags, colour shift and composite ids, the monster classes' model and
// skin files.
//
// The server's records fill the players', monster classes' and hand items'
// (the characters of the map, below); the other setters stand for records
// the server does not send yet. Tables are bounded; a set past a bound is
// refused with a log line, and a query of an unknown agent or class
// answers for none (zeros, no ids).
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "zq/const/const.h"

#include <cstdint>

struct MsgConn;

// The packed appearance word's slots and their bits.
// The agent definition the character module registers for characters.
constexpr unsigned ZQ_AGENTDEF_CHAR = 1;

constexpr unsigned CHAR_APPEARANCE_FACE = 0; // bits 15-19
constexpr unsigned CHAR_APPEARANCE_HAIR_COLOR = 1; // bits 10-14
constexpr unsigned CHAR_APPEARANCE_HAIR_STYLE = 2; // bits 24-29
constexpr unsigned CHAR_APPEARANCE_PROFESSION = 3; // bits 20-23
constexpr unsigned CHAR_APPEARANCE_RACE = 4; // bits 30-31
constexpr unsigned CHAR_APPEARANCE_HEIGHT = 5; // bits 1-4, signed
constexpr unsigned CHAR_APPEARANCE_SEX = 6; // bit 0
constexpr unsigned CHAR_APPEARANCE_SKIN_COLOR = 7; // bits 5-9
constexpr unsigned CHAR_APPEARANCE_SLOTS = 8;
constexpr unsigned CHAR_APPEARANCE_PROPERTIES = CHAR_APPEARANCE_SLOTS;

// The slot's value; the height comes sign-extended (-8..7); 0 for a slot
// past CHAR_APPEARANCE_SLOTS.
int32_t CharCliAppearanceUnpack (unsigned slot, uint32_t appearance);
// The value placed in the slot's bits (higher bits of the value are
// dropped, so a signed height packs as itself); -1 gives the slot's mask;
// 0 for a slot past CHAR_APPEARANCE_SLOTS.
uint32_t CharCliAppearancePack (unsigned slot, int32_t value);

// The summary codec's input and output.
constexpr unsigned CHAR_SUMMARY_ITEMS_MAX = 5;
// The most bytes of an encoded summary (the server keeps 64).
constexpr unsigned CHAR_SUMMARY_BYTES_MAX = 64;

struct CharSummaryData {
    uint32_t appearance;
    uint32_t chapter;
    uint8_t locationId[16];
    uint32_t itemCount; // at most CHAR_SUMMARY_ITEMS_MAX
    uint32_t itemIds[CHAR_SUMMARY_ITEMS_MAX];
    uint32_t itemColors[CHAR_SUMMARY_ITEMS_MAX];
    uint32_t itemValues[CHAR_SUMMARY_ITEMS_MAX];
    uint32_t level;
    uint32_t mapId;
    uint32_t locationCode;
    uint32_t isPvp;
    uint32_t secondaryProfession;
    uint32_t extraFlag;
};

// Encodes the record into out (capacity bytes); returns the bytes written,
// 0 when the record has more than CHAR_SUMMARY_ITEMS_MAX items, a colour
// above 0xffff or a third value above 0xff, or its encoding does not fit.
// Every summary whose item ids are below 2^21 fits CHAR_SUMMARY_BYTES_MAX.
unsigned CharSummaryPack (const CharSummaryData & data, uint8_t out[], unsigned capacity);
// Decodes bytes into data (zeroed first); *outdated (when given) is set for
// an older version of the encoding, which still decodes. False when the
// bytes are not a summary: an unknown version, a value past the end or
// out of its range, more items than CHAR_SUMMARY_ITEMS_MAX, or bytes left
// over.
[[nodiscard]] bool CharSummaryUnpack (CharSummaryData * data, unsigned bytes, const uint8_t in[], bool * outdated);
// Agents with records, and composite ids per agent.
constexpr unsigned CHAR_AGENTS_MAX = 1024;
constexpr unsigned CHAR_COMPOSITE_IDS_MAX = 16;
constexpr unsigned CHAR_MONSTER_CLASSES = 4096;

// Class flags: the agent has composite ids; its model is the outpost one.
constexpr uint32_t CHAR_CLASS_FLAG_COMPOSITE = 0x4;
constexpr uint32_t CHAR_CLASS_FLAG_OUTPOST_MODEL = 0x8000;

struct CharClassData {
    uint32_t flags;
};

struct CharMonsterClass {
    uint32_t modelFileId;
    uint32_t skinFileId; // 0 none
};

// Setters; false when the table is full (logged).
bool CharCliAgentSetClassFlags (unsigned agentId, uint32_t flags); // Only the tests call this.
bool CharCliAgentSetColorShift (unsigned agentId, uint32_t colorShift); // Only the tests call this.
bool CharCliAgentSetCompositeIds (unsigned agentId, unsigned count, const uint16_t ids[]); // Only the tests call this.
void CharCliAgentRemove (unsigned agentId);
void CharCliAgentRemoveAll ();
bool CharCliMonsterClassSet (unsigned classId, const CharMonsterClass & record);

// An unknown agent has flags 0.
CharClassData CharCliAgentGetClassData (unsigned agentId);
// Byte 0 hue, byte 1 saturation, byte 2 value (signed), byte 3 the scale in
// percent; 100 << 24 for an unknown agent.
uint32_t CharCliAgentGetColorShift (unsigned agentId);
// The agent's next composite id from *cursor (0 at the start): 0 at the
// end.
unsigned CharCliCharacterEnumCompositeData (unsigned agentId, unsigned * cursor, uint32_t * compositeId);
// The agent's allegiance, derived by the server's channel from its team
// token: 1 ally, 2 neutral, 3 enemy, 4..6 further kinds. A value outside
// 1..6 is refused (logged); an agent without one is neutral.
constexpr uint8_t CHAR_ALLEGIANCE_FIRST = 1;
constexpr uint8_t CHAR_ALLEGIANCE_DEFAULT = 2;
constexpr uint8_t CHAR_ALLEGIANCE_LAST = 6;
bool CharCliAgentSetAllegiance (unsigned agentId, uint8_t allegiance); // Only the tests call this.
uint8_t CharCliAgentGetAllegiance (unsigned agentId);
// Whether the agent is one of the client's own companions.
bool CharCliAgentSetCompanion (unsigned agentId, bool companion); // Only the tests call this.
bool CharCliAgentIsCompanion (unsigned agentId);
// The item a character holds in hand 0 (main) or 1 (off-hand), 0 none; a
// hand past the two is refused (logged) and reads 0.
constexpr unsigned CHAR_HANDS = 2;
bool CharCliAgentSetHandItem (unsigned agentId, unsigned hand, uint16_t item);
uint16_t CharCliAgentGetHandItem (unsigned agentId, unsigned hand);
// The agent's name as the server gave it (coded text, not checked here, at
// most CHAR_AGENT_NAME_CHARS - 1 characters): a longer one is refused,
// logged, and the agent keeps none. Null for none.
constexpr unsigned CHAR_AGENT_NAME_CHARS = 64;
bool CharCliAgentSetName (unsigned agentId, const wchar_t name[]);
const wchar_t * CharCliAgentGetName (unsigned agentId);
// The bundle item an agent carries (0 none), as the server reports it.
bool CharCliAgentSetHeldItem (unsigned agentId, uint32_t itemId); // Only the tests call this.
uint32_t CharCliAgentGetHeldItem (unsigned agentId);
// Zeros for a class past the table or never set.
CharMonsterClass CharCliMonsterClassGet (unsigned classId);

// The agent the client controls (0 none), set as the agent channel names it.
void CharCliAgentSetControlled (unsigned agentId);
unsigned CharCliAgentGetControlled ();

// The controlled character's movement as the client holds it: its facing
// ((0, 0) without a controlled character), turning rate, the move it was
// last asked for and whether the camera hides it. A move or facing asked
// for without a controlled character is ignored.
void CharCliGetFacing (MathVec2 * facing);
void CharCliSetFacing (const MathVec2 & facing);
// A rate outside [-1, 1] is refused, logged.
void CharCliSetTurn (float rate);
float CharCliGetTurn ();
void CharCliSetSelfHidden (bool hidden);
bool CharCliIsSelfHidden ();
// Whether this client's own name is shown without its guild's tag.
void CharCliSetOwnTagHidden (bool hidden); // Only the tests call this.
bool CharCliIsOwnTagHidden ();
bool CharCliIsMoving ();
// True within 2500 ms of the character's last movement.
bool CharCliRecentlyMoved ();
struct CharMovePoint {
    float x;
    float y;
    uint32_t plane;
    uint32_t extra;
};
void CharCliMoveInDirection (const MathVec2 & direction, float distance, int forward, int strafe, bool send);
void CharCliMoveToPoint (const CharMovePoint & point);
// The move request for a point with no local movement:
// CHAR_MSG_MOVE_TO_POINT {x, y (f32 bits), plane, extra} on the game
// connection. False when nothing was sent: no controlled character, a
// coordinate that is no finite number, a blocked character or no game
// connection (each logged but the first).
constexpr uint32_t CHAR_MSG_MOVE_TO_POINT = 0x1a;
bool CharCliSendMoveToPoint (const CharMovePoint & point);
void CharCliStopMoving ();
// The last movement asked for: kind 0 none, 1 direction, 2 point, 3 a
// point sent without moving, 4 stop; and how many were asked for.
struct CharMoveRequest {
    unsigned kind;
    MathVec2 direction;
    float distance;
    int forward;
    int strafe;
    bool send;
    CharMovePoint point;
    unsigned count;
};
void CharCliGetLastMove (CharMoveRequest * request);

// The heroes of the account as the server describes them, by hero id
// (1 .. CHAR_HERO_ID_LAST): the agent that stands for the hero in the
// current map (0 none), its behaviour (0 .. CHAR_AI_MODES - 1) and its
// locked target (0 none). A hero id or a behaviour out of range is
// refused, logged.
constexpr unsigned CHAR_AI_MODES = 3;
constexpr unsigned CHAR_AI_MODE_AGGRESSIVE = 0;
constexpr unsigned CHAR_HERO_ID_LAST = 38;
struct CharHero {
    unsigned heroId;
    unsigned agentId;
    unsigned behaviour;
    unsigned lockedTarget;
};
bool CharCliHeroSet (const CharHero & hero);
// The hero data's flag word (non-zero: the hero has a name of its own); 0
// for a hero not known or out of range.
uint32_t CharCliHeroGetDataFlags (unsigned heroId);
// Pets as the server describes them, by their agent: the owner's agent, the
// pet's name (coded, as given), its behaviour and its locked target. At
// most CHAR_PETS_MAX; a further one, a behaviour out of range or a name
// past CHAR_AGENT_NAME_CHARS - 1 characters is refused, logged.
constexpr unsigned CHAR_PETS_MAX = 16;
struct CharPet {
    unsigned agentId;
    unsigned ownerAgentId;
    wchar_t name[CHAR_AGENT_NAME_CHARS];
    unsigned behaviour;
    unsigned lockedTarget;
};
bool CharCliPetSet (unsigned agentId, unsigned ownerAgentId, const wchar_t name[], unsigned behaviour, unsigned lockedTarget); // Only the tests call this.
void CharCliPetRemove (unsigned agentId); // Only the tests call this.
void CharCliPetRemoveAll ();
const CharPet * CharCliPetFind (unsigned agentId);

// Requests about a hero or pet agent, on the game connection: its
// behaviour (CHAR_MSG_SET_BEHAVIOUR {agent, mode}; a mode past the modes is
// refused, logged), the target it keeps to (CHAR_MSG_LOCK_TARGET {agent,
// target}, 0 releases) and the bundle it drops (CHAR_MSG_DROP_BUNDLE
// {agent}). False when nothing was sent (logged).
// A call-out to the party about an agent (CHAR_MSG_AGENT_ACTION {kind,
// agent}): kinds 0 dead, 1 energy, 5 health among others.
constexpr uint32_t CHAR_MSG_AGENT_ACTION = 38;
bool CharCliSendAgentAction (unsigned kind, unsigned agentId);
constexpr uint32_t CHAR_MSG_SET_BEHAVIOUR = 23;
constexpr uint32_t CHAR_MSG_LOCK_TARGET = 24;
constexpr uint32_t CHAR_MSG_DROP_BUNDLE = 25;
bool CharCliAgentSetBehaviour (unsigned agentId, unsigned mode);
bool CharCliAgentLockTarget (unsigned agentId, unsigned targetId);
bool CharCliAgentDropBundle (unsigned agentId);
void CharCliHeroRemove (unsigned heroId); // Only the tests call this.
void CharCliHeroRemoveAll ();
// Null when the hero is not known; CharCliHeroFind looks up by agent.
const CharHero * CharCliHeroFindById (unsigned heroId);
const CharHero * CharCliHeroFind (unsigned agentId);

// The controlled character's record flags; they clear when another
// character comes under control. While CHAR_RECORD_FLAG_BLOCKED is set the
// character takes no action: it answers no dialogue.
constexpr uint32_t CHAR_RECORD_FLAG_BLOCKED = 0x10;
void CharCliControlledSetFlags (uint32_t flags);
uint32_t CharCliControlledGetFlags ();

// Answers to a dialogue, the option's value: to an object's (game message
// CHAR_MSG_GADGET_INTERACT {value}) and to a character's
// (CHAR_MSG_INTERACT {value}), on the game connection. Without a
// controlled character or while it is blocked nothing is answered; without
// a game connection the answer is not sent (each logged). The last answer
// given and how many were given are kept.
constexpr uint32_t CHAR_MSG_INTERACT = 66;
constexpr uint32_t CHAR_MSG_GADGET_INTERACT = 90;
constexpr unsigned CHAR_INTERACT_GADGET = 0;
constexpr unsigned CHAR_INTERACT_CHARACTER = 1;
struct CharInteractAnswer {
    unsigned kind;
    uint32_t value;
    unsigned count;
};
void CharCliSendGadgetInteract (uint32_t value);
void CharCliSendInteract (uint32_t value);
void CharCliGetLastInteract (CharInteractAnswer * answer);

// Blurb lines (server texts) in arrival order. A line with
// CHAR_BLURB_FLAG_NEW_LIST starts a new list; the newest CHAR_BLURBS_MAX
// lines are kept, and a coded text longer than CHAR_BLURB_CHARS_MAX is
// refused, logged.
constexpr uint32_t CHAR_BLURB_FLAG_HEADING = 1;
constexpr uint32_t CHAR_BLURB_FLAG_NEW_LIST = 2;
constexpr unsigned CHAR_BLURBS_MAX = 64;
constexpr unsigned CHAR_BLURB_CHARS_MAX = 1024;
struct CharBlurb {
    const wchar_t * codedText;
    uint32_t flags;
};
bool CharCliBlurbAdd (const wchar_t codedText[], uint32_t flags); // Only the tests call this.
void CharCliBlurbClear ();
// The line at *cursor (0 at the start), advancing it; false at the end.
bool CharCliBlurbEnum (unsigned * cursor, CharBlurb * line);

// The character context's current account name (at most
// CHAR_ACCOUNT_NAME_CHARS - 1 characters; longer ones are cut): the account
// whose characters the context holds, empty before a login.
constexpr unsigned CHAR_ACCOUNT_NAME_CHARS = 64;
void CharCliSetAccountNameData (const wchar_t name[]);
const wchar_t * CharCliGetAccountNameData ();

// Characters' builds: professions, the secondary professions they may take,
// attribute points and skill bars, per agent (at most CHAR_AGENTS_MAX; a
// set past that is refused, logged), and the controlled player's flag
// word. Set through the setters until the server's channel is here; the
// requests a player makes are kept, the newest CHAR_BUILD_REQUESTS_MAX of
// them, in the order they were made.
constexpr unsigned CHAR_PROFESSION_NONE = 0;
constexpr unsigned CHAR_PROFESSIONS = 11; // 1..10; 11 also answers for an agent without an entry
constexpr unsigned CHAR_BUILD_ATTRIBS_MAX = 12;
constexpr unsigned CHAR_SKILL_BAR_SLOTS = 8;
constexpr uint32_t UI_MSG_PROFESSION_BITS_CHANGED = 0x1000004d; // {agent id, bits}
constexpr uint32_t UI_MSG_AGENT_PROFESSIONS_CHANGED = 0x1000004e; // {agent id, primary, secondary}
constexpr uint32_t UI_MSG_SKILL_BAR_CHANGED = 0x1000005e; // {agent id}
struct UiMsgProfessionBits {
    uint32_t agentId;
    uint32_t bits;
};
struct UiMsgAgentProfessions {
    uint32_t agentId;
    uint32_t primary;
    uint32_t secondary;
};

// Professions outside 0..10 are refused, logged; a change broadcasts
// UI_MSG_AGENT_PROFESSIONS_CHANGED.
bool CharCliAgentSetProfessions (unsigned agentId, unsigned primary, unsigned secondary);
// Bit p: profession p may be taken as secondary; a change broadcasts
// UI_MSG_PROFESSION_BITS_CHANGED.
bool CharCliAgentSetSecondaryProfMask (unsigned agentId, uint32_t bits); // Only the tests call this.
unsigned CharCliAgentGetPrimaryProf (unsigned agentId);
unsigned CharCliAgentGetSecondaryProf (unsigned agentId);
uint32_t CharCliAgentGetSecondaryProfMask (unsigned agentId);

struct CharAttribEntry {
    uint32_t attrib;
    uint32_t points;
};
// Replaces the agent's attribute entries (at most CHAR_BUILD_ATTRIBS_MAX).
bool CharCliAttribSet (unsigned agentId, unsigned count, const CharAttribEntry entries[]); // Only the tests call this.
// The agent's entry at *iterator (0 at the start), advancing it; null at
// the end.
const CharAttribEntry * CharCliAttribEnum (unsigned agentId, unsigned * iterator);

// A skill bar slot: its skill id (0 empty) and how many earlier slots hold
// the same skill.
bool CharCliSkillBarSet (unsigned agentId, unsigned count, const uint32_t skills[]);
void CharCliSkillGetHotKeyState (unsigned agentId, unsigned slot, uint32_t * skillId, uint32_t * value);

// The controlled player's flag word; bit 11 also enables the PvP item
// functions of the inventory.
void CharCliSetPlayerFlags (uint32_t flags);
bool CharCliIsFlag11Set ();

// Requests to the server. Without a controlled character nothing is asked
// (logged); lists past their bounds are refused, logged. Each request is
// kept and sent on the game connection: CHAR_MSG_SECONDARY_PROF {agent,
// profession}, CHAR_MSG_ATTRIBUTES {agent, count, {attribute, points} x
// count (a byte each)}, CHAR_MSG_SKILL_BAR {agent, 8, the 8 skill ids}.
constexpr uint32_t CHAR_MSG_SECONDARY_PROF = 0x3d;
constexpr uint32_t CHAR_MSG_ATTRIBUTES = 0x3e;
constexpr uint32_t CHAR_MSG_SKILL_BAR = 0x3f;
constexpr unsigned CHAR_REQUEST_SECONDARY_PROF = 1;
constexpr unsigned CHAR_REQUEST_ATTRIBUTES = 2;
constexpr unsigned CHAR_REQUEST_SKILL_BAR = 3;
struct CharBuildRequest {
    unsigned kind;
    unsigned agentId;
    unsigned count; // attributes or skills
    uint32_t profession;
    CharAttribEntry attribs[CHAR_BUILD_ATTRIBS_MAX];
    uint32_t skills[CHAR_SKILL_BAR_SLOTS];
};
constexpr unsigned CHAR_BUILD_REQUESTS_MAX = 16;
void CharCliSendSecondaryProfChange (unsigned agentId, unsigned profession);
// Character creation: asks the game server to dress the creation character
// for the profession (1..10) of the chapter (0 for a PvP character, else
// 1..3): CHAR_MSG_PREVIEW_PROFESSION {chapter, profession}. The server
// answers with the new items and the confirmed profession. False, nothing
// sent, for values out of range (logged) or without a game connection.
constexpr uint32_t CHAR_MSG_PREVIEW_PROFESSION = 0x67;
bool CharCliPreviewProfession (unsigned chapter, unsigned profession);
// The server's side of it, on the character channel: the agent this
// client controls (CHAR_MSG_CONTROLLED_AGENT {agent}, 0 none); an
// agent's professions come as CHAR_MSG_AGENT_PROFESSIONS (below).
// CharCliBuildMsgLink links the channel's tables into a program that calls
// nothing else of them.
constexpr uint32_t CHAR_MSG_CONTROLLED_AGENT = 0x7e10;
void CharCliBuildMsgLink ();
// The player's current agent: the one the client controls.
unsigned CharCliGetPlayerAgent ();
void CharCliAttribSendSet (unsigned agentId, unsigned count, const uint32_t attribs[], const uint32_t points[]);
// Loads the skills into the agent's bar: the request is kept, the bar set
// and UI_MSG_SKILL_BAR_CHANGED broadcast. Callers check that the player is
// in an outpost.
void CharCliSkillBarLoad (unsigned agentId, unsigned count, const uint32_t skills[]);
// The kept requests at *cursor (0 at the start, oldest first), advancing it.
bool CharCliBuildRequestEnum (unsigned * cursor, CharBuildRequest * request);
void CharCliBuildReset ();

// The compass's records: command flags, map markers, the explored map,
// the active quest and the minimap drawings.
//
// Command flags: flag 0 is the party's, flags 1 to AI_COMMAND_FLAGS - 1 the
// heroes' in CharCliHeroEnum order (hero id order). A flag is placed when
// its position is not (+infinity, +infinity). The commands keep the
// newest CHAR_FLAG_REQUESTS_MAX requests (oldest first) and send them on
// the game connection (CHAR_MSG_COMMAND_PARTY_FLAG {x, y, plane, word},
// CHAR_MSG_COMMAND_HERO_FLAG {hero agent, x, y, plane, word}; false,
// logged, without one); a hero command for an agent that is no hero is
// refused, logged. The server's word on the flags comes back as
// CHAR_MSG_PARTY_FLAG {x, y, plane, word} and CHAR_MSG_HERO_FLAG {hero
// agent, x, y, plane, word} (a position not finite and not +infinity, or
// an agent that is no hero, is ignored, logged).
constexpr unsigned AI_COMMAND_FLAGS = 8;
constexpr uint32_t CHAR_MSG_COMMAND_PARTY_FLAG = 0x33;
constexpr uint32_t CHAR_MSG_COMMAND_HERO_FLAG = 0x34;
constexpr uint32_t CHAR_MSG_PARTY_FLAG = 0x1f0;
constexpr uint32_t CHAR_MSG_HERO_FLAG = 0x1f1;
constexpr uint32_t UI_MSG_MAP_EXPLORED_CHANGED = 0x1000008e; // none
constexpr uint32_t UI_MSG_MAP_MARKER_CHANGED = 0x1000008f; // {marker id}
constexpr uint32_t UI_MSG_MINIMAP_DRAW = 0x1000009c; // UiMsgMinimapDraw
constexpr uint32_t UI_MSG_MINIMAP_PING = 0x1000009d; // {x, y, ARGB colour}
constexpr uint32_t UI_MSG_HERO_COMMAND_FLAG_CHANGED = 0x1000009e; // {agent, CharFlagPos}
constexpr uint32_t UI_MSG_PARTY_COMMAND_FLAG_CHANGED = 0x1000009f; // CharFlagPos
struct CharFlagPos {
    float x;
    float y;
    uint32_t plane;
    uint32_t word;
};
struct CharFlagRequest {
    unsigned agentId; // 0 the party flag
    CharFlagPos pos;
};
constexpr unsigned CHAR_FLAG_REQUESTS_MAX = 16;
bool CharCliFlagIsPlaced (const CharFlagPos & pos);
void CharCliGetPartyFlag (CharFlagPos * pos);
// The hero's flag; false (and an unplaced position) without the hero.
bool CharCliHeroGetFlag (unsigned heroId, CharFlagPos * pos);
unsigned CharCliHeroGetCount ();
// The hero at *cursor (0 at the start), advancing it; null at the end.
const CharHero * CharCliHeroEnum (unsigned * cursor);
// The index-th hero (0 the first) in enumeration order, null past the end.
const CharHero * CharCliHeroGetByIndex (unsigned index);
bool CharCliCommandPartyFlag (const CharFlagPos & pos);
bool CharCliCommandHeroFlag (unsigned agentId, const CharFlagPos & pos);
bool CharCliFlagRequestEnum (unsigned * cursor, CharFlagRequest * request);
void CharCliFlagReset (); // Only the tests call this.
// The server's word on a flag: stores it and broadcasts the change.
void CharCliSetPartyFlag (const CharFlagPos & pos);
bool CharCliSetHeroFlag (unsigned agentId, const CharFlagPos & pos);

// Map markers of the current map, at most CHAR_MARKERS_MAX (a new one past
// that is refused, logged); texts are cut to CHAR_MARKER_TEXT_CHARS - 1.
// A set or removal broadcasts UI_MSG_MAP_MARKER_CHANGED.
constexpr unsigned CHAR_MARKERS_MAX = 256;
constexpr unsigned CHAR_MARKER_TEXT_CHARS = 64;
constexpr uint32_t CHAR_MARKER_FLAG_ALWAYS = 1;
constexpr uint32_t CHAR_MARKER_FLAG_MAY_SHOW = 2;
struct CharMarker {
    uint32_t id; // non-zero
    float x;
    float y;
    uint32_t plane;
    uint32_t word;
    uint32_t teamColor;
    uint32_t flags;
    uint32_t iconFileId;
    wchar_t text[CHAR_MARKER_TEXT_CHARS];
};
bool CharCliMarkerSet (const CharMarker & marker);
void CharCliMarkerRemove (uint32_t id); // Only the tests call this.
void CharCliMarkerRemoveAll ();
bool CharCliMarkerGet (uint32_t id, CharMarker * marker);
bool CharCliMarkerEnum (unsigned * cursor, CharMarker * marker);

// The explored map: one bit per block, dims[0] x dims[1] blocks (each at
// most CHAR_MAP_DIM_MAX), row by row; a set broadcasts
// UI_MSG_MAP_EXPLORED_CHANGED.
constexpr unsigned CHAR_MAP_DIM_MAX = 1024;
bool CharCliSetMapExplored (unsigned dimX, unsigned dimY, unsigned wordCount, const uint32_t bits[]); // Only the tests call this.
void CharCliGetMapDims (unsigned dims[2]);
const uint32_t * CharCliGetMapBits (unsigned * wordCount);

// The quest table the server keeps for the character, the active quest
// and the current mission's log. Quest ids are below CHAR_QUEST_ID_LIMIT
// (others are refused, logged); at most CHAR_QUESTS_MAX quests and
// CHAR_QUEST_LOG_MAX log entries are kept, texts cut to their bounds.
// Texts are coded; an absent or one-character text reads as "".
constexpr uint32_t UI_MSG_QUEST_ADDED = 0x10000149; // UiMsgQuest
constexpr uint32_t UI_MSG_QUEST_DETAILS_CHANGED = 0x1000014a; // UiMsgQuest
constexpr uint32_t UI_MSG_QUEST_ACTIVE_CLEARED = 0x1000014b; // none
constexpr uint32_t UI_MSG_QUEST_ACTIVE_SET = 0x1000014c; // UiMsgQuest
constexpr uint32_t UI_MSG_QUEST_REMOVED = 0x1000014d; // {quest id}
constexpr uint32_t UI_MSG_QUEST_UPDATED = 0x1000014e; // UiMsgQuest
constexpr uint32_t UI_MSG_QUEST_MARKER_CHANGED = 0x1000014f; // UiMsgQuest
constexpr uint32_t UI_MSG_MISSION_LOG_ENTRY_ADDED = 0x10000155; // UiMsgQuestLogEntry
constexpr uint32_t UI_MSG_MISSION_LOG_ENTRY_COMPLETED = 0x10000156; // {entry id}
constexpr uint32_t UI_MSG_MISSION_LOG_ENTRY_CHANGED = 0x10000157; // {entry id}
struct UiMsgQuest {
    uint32_t questId;
    float x;
    float y;
    float plane;
    float reserved;
    uint32_t missionId;
    uint32_t flags;
};
struct UiMsgQuestLogEntry {
    uint32_t entryId;
    const wchar_t * codedText;
    uint32_t flags;
};

// Requests on the game connection: abandon {quest id}, the details
// {quest id}, clear the active quest {}, set it {quest id, 1 without a
// position}.
constexpr uint32_t CHAR_MSG_QUEST_ABANDON = 18;
constexpr uint32_t CHAR_MSG_QUEST_REQUEST_DETAILS = 19;
constexpr uint32_t CHAR_MSG_QUEST_CLEAR_ACTIVE = 20;
constexpr uint32_t CHAR_MSG_QUEST_SET_ACTIVE = 22;
// The server's word that a quest is gone {quest id}.
constexpr uint32_t CHAR_MSG_QUEST_REMOVED = 0x7e12;
// The server's quest table: a quest {id, flags, group text, name}, its
// details {id, location mission, description, objectives, origin}, its map
// marker {id, f32 x, y}, the quest the server makes active {id}; the
// mission log:
// an entry {id, flags, text}, its completion {id}, its new text {id, text}.
// Texts are coded text, at most CHAR_QUEST_WIRE_TEXT_CHARS (names
// CHAR_QUEST_NAME_CHARS) characters with their end.
constexpr uint32_t CHAR_MSG_QUEST_STORE = 0x7e40;
constexpr uint32_t CHAR_MSG_QUEST_DETAILS = 0x7e41;
constexpr uint32_t CHAR_MSG_QUEST_MARKER = 0x7e42;
constexpr uint32_t CHAR_MSG_QUEST_ACTIVE = 0x7e43;
constexpr uint32_t CHAR_MSG_QUEST_LOG_ADD = 0x7e44;
constexpr uint32_t CHAR_MSG_QUEST_LOG_COMPLETE = 0x7e45;
constexpr uint32_t CHAR_MSG_QUEST_LOG_TEXT = 0x7e46;
constexpr unsigned CHAR_QUEST_WIRE_TEXT_CHARS = 1024;

constexpr uint32_t CHAR_QUEST_ID_LIMIT = 0x7FFFFFFF;
constexpr uint32_t CHAR_QUEST_NONE = 0xFFFFFFFF; // the end of an enumeration
constexpr unsigned CHAR_QUESTS_MAX = 256;
constexpr unsigned CHAR_QUEST_LOG_MAX = 128;
constexpr unsigned CHAR_QUEST_NAME_CHARS = 256;
constexpr unsigned CHAR_QUEST_TEXT_CHARS = 4096;
constexpr uint32_t CHAR_QUEST_MISSION_NONE = 877;

constexpr uint32_t CHAR_QUEST_FLAG_DETAILS = 0x01;
constexpr uint32_t CHAR_QUEST_FLAG_MARKER = 0x02;
constexpr uint32_t CHAR_QUEST_FLAG_GUIDE = 0x04;
constexpr uint32_t CHAR_QUEST_FLAG_NO_ABANDON = 0x08;
constexpr uint32_t CHAR_QUEST_FLAG_AREA = 0x10;
constexpr uint32_t CHAR_QUEST_FLAG_GROUP_1 = 0x20;
constexpr uint32_t CHAR_QUEST_FLAG_GROUP_2 = 0x40;
constexpr uint32_t CHAR_QUEST_LOG_FLAG_BULLET = 0x01;
constexpr uint32_t CHAR_QUEST_LOG_FLAG_COMPLETED = 0x02;

// The texts point into the table: valid until it next changes.
struct CharQuest {
    const wchar_t * groupText;
    const wchar_t * name;
    uint32_t flags;
};
struct CharQuestDetails {
    const wchar_t * description;
    const wchar_t * objectives;
    const wchar_t * origin;
    uint32_t locationMission; // CHAR_QUEST_MISSION_NONE for none
};
struct CharQuestLog {
    const wchar_t * text;
    uint32_t flags;
};

// Enumerations from *cursor 0; CHAR_QUEST_NONE at the end. Quests run by
// id, log entries by entry id.
uint32_t CharCliQuestEnum (unsigned * cursor);
uint32_t CharCliQuestEnumLog (unsigned * cursor);
// False (and empty texts) for a quest or entry the table lacks.
bool CharCliQuestGet (uint32_t questId, CharQuest * quest);
bool CharCliQuestGetLog (uint32_t entryId, CharQuestLog * entry);
// False unless the quest has its details.
bool CharCliQuestGetDetails (uint32_t questId, CharQuestDetails * details);

// The active quest: its id, its target (+infinity without one) and its
// location mission (CHAR_QUEST_MISSION_NONE); false, id 0, without one.
bool CharCliQuestGetActive (uint32_t * questId, float pos[2], uint32_t * missionId = nullptr);
// The server's setting of the active quest and its target: broadcasts
// UI_MSG_QUEST_ACTIVE_SET.
void CharCliQuestSetActive (uint32_t questId, float x, float y);
// The player's choice of a quest in the table (refused, logged, for one
// it lacks): with a target it broadcasts UI_MSG_QUEST_ACTIVE_SET; sends
// CHAR_MSG_QUEST_SET_ACTIVE.
bool CharCliQuestSetActive (uint32_t questId);
// Broadcasts UI_MSG_QUEST_ACTIVE_CLEARED and sends
// CHAR_MSG_QUEST_CLEAR_ACTIVE.
void CharCliQuestClearActive ();
// Requests for a quest of the table (refused, logged, otherwise).
bool CharCliQuestAbandon (uint32_t questId);
bool CharCliQuestRequestDetails (uint32_t questId);
// The last of these four requests asked for (whether or not the
// connection took it) and how many were asked for.
struct CharQuestRequest {
    uint32_t code;
    uint32_t questId;
    uint32_t noPosition;
    unsigned count;
};
void CharCliGetLastQuestRequest (CharQuestRequest * request);

// The table as the server fills it. A quest added (or replaced) broadcasts
// UI_MSG_QUEST_ADDED; details UI_MSG_QUEST_DETAILS_CHANGED; a marker sets
// flag 0x02 and broadcasts UI_MSG_QUEST_MARKER_CHANGED; the server's
// choice of the active quest broadcasts UI_MSG_QUEST_UPDATED; a removal
// UI_MSG_QUEST_REMOVED (and clears the active quest that it was).
bool CharCliQuestStore (uint32_t questId, const wchar_t groupText[], const wchar_t name[], uint32_t flags);
bool CharCliQuestStoreDetails (uint32_t questId, const wchar_t description[], const wchar_t objectives[], const wchar_t origin[], uint32_t locationMission);
bool CharCliQuestStoreMarker (uint32_t questId, float x, float y);
bool CharCliQuestMakeActive (uint32_t questId);
void CharCliQuestRemove (uint32_t questId);
// Log entries: added (UI_MSG_MISSION_LOG_ENTRY_ADDED), completed (flag
// 0x02 set, UI_MSG_MISSION_LOG_ENTRY_COMPLETED), re-texted
// (UI_MSG_MISSION_LOG_ENTRY_CHANGED); an empty text is refused, logged.
bool CharCliQuestLogAdd (uint32_t entryId, const wchar_t codedText[], uint32_t flags);
bool CharCliQuestLogComplete (uint32_t entryId);
bool CharCliQuestLogSetText (uint32_t entryId, const wchar_t codedText[]);
// Empties the table, the log and the active quest (a new character or
// mission), without broadcasts.
void CharCliQuestReset (); // Only the tests call this.
unsigned CharCliOnQuestRemoved (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned CharCliOnQuestMessage (void * owner, MsgConn * conn, const void * record, unsigned bytes);

// The travel bits: bit (mission id) set when the mission or outpost is
// unlocked for travel; a bit past the words is clear. At most
// CHAR_TRAVEL_WORDS_MAX words are kept (more are refused, logged).
constexpr unsigned CHAR_TRAVEL_WORDS_MAX = 64;
bool CharCliSetTravelBits (unsigned wordCount, const uint32_t words[]);
const uint32_t * CharCliGetTravelBitArray (unsigned * wordCount);
bool CharCliTravelBitSet (unsigned missionId);

// Minimap drawings: game message CHAR_MSG_MINIMAP_DRAW {drawing id, knot
// count, knots as y << 16 | (x & 0xffff)}, at most
// CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT knots (more are refused, logged). The
// server relays other players' drawings as CHAR_MSG_MINIMAP_DRAWN
// {player, drawing id, knot count, the words} and their pings as
// CHAR_MSG_MINIMAP_PINGED {x, y (96 world units each), ARGB colour}; they
// are broadcast as UI_MSG_MINIMAP_DRAW (knots sign-extended from their 16
// bits) and UI_MSG_MINIMAP_PING.
constexpr uint32_t CHAR_MSG_MINIMAP_DRAW = 0x32;
constexpr uint32_t CHAR_MSG_MINIMAP_DRAWN = 0x1f2;
constexpr uint32_t CHAR_MSG_MINIMAP_PINGED = 0x1f3;
constexpr unsigned CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT = 16;
struct UiMsgMinimapPing {
    int32_t x;
    int32_t y;
    uint32_t color;
};
// Links the compass channel's formats into a program that speaks the
// protocol without calling the compass's records (the loopback server).
void CharCliCompassMsgLink ();
struct UiMsgMinimapDraw {
    uint32_t player;
    uint32_t drawingId;
    uint32_t knotCount;
    const int32_t * knots; // knotCount (x, y) pairs
};
bool CharCliSendMinimapDraw (uint32_t drawingId, unsigned knotCount, const int32_t knots[]);
// The last drawing message made (sent or not), for the loopback and tests.
unsigned CharCliGetLastMinimapDraw (uint32_t words[2 + CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT]);

// The character's mission bit arrays as the server sends them (bit m of
// an array: mission m), and its mission state word. An array holds at
// most CHAR_MISSION_BIT_WORDS_MAX words; a longer one is refused (logged)
// and the array kept. Arrays are 1 to 6; others are refused too.
constexpr unsigned CHAR_MISSION_BIT_ARRAYS = 7;
constexpr unsigned CHAR_MISSION_BIT_WORDS_MAX = 64;
bool CharCliSetMissionBitArray (unsigned array, unsigned wordCount, const uint32_t words[]); // Only the tests call this.
// The array's words; 0 words (and a null pointer) when none arrived.
const uint32_t * CharCliGetMissionBitArray (unsigned array, unsigned * wordCount);
const uint32_t * CharCliGetMissionBitArray1 (unsigned * wordCount);
const uint32_t * CharCliGetMissionBitArray3 (unsigned * wordCount);
const uint32_t * CharCliGetMissionBitArray4 (unsigned * wordCount);
void CharCliMissionSetStateAlt (uint32_t state); // Only the tests call this.
uint32_t CharCliMissionGetStateAlt ();
// A mission's state 0..3: twice its bit in array 1 plus its bit in array
// 2 (3: both set).
uint32_t CharCliMissionGetState (unsigned missionId);
// Forgets the arrays and the state.
void CharCliMissionReset (); // Only the tests call this.

// Skill use, attribute records, title records and equipment requests.
//
// The hot keys are the skill bar's slots.
constexpr unsigned CHAR_SKILL_HOTKEYS = CHAR_SKILL_BAR_SLOTS;
// Target kinds of a skill: 0 needs none, 1 only the user itself, 2 an ally
// (the user among them), 3 an enemy; any other kind takes any agent.
constexpr unsigned CHAR_TARGET_KIND_SELF = 1;
constexpr unsigned CHAR_TARGET_KIND_ALLY = 2;
constexpr unsigned CHAR_TARGET_KIND_ENEMY = 3;
bool CharCliSkillCanTarget (unsigned targetKind, unsigned agentId);
// Uses the controlled character's hot key on the target (0 none), with the
// call-out flag: CHAR_MSG_SKILL_USE {skill, copy, target, call-out} on the
// game connection. The caller checks that the map is a game map. Statuses:
constexpr unsigned CHAR_SKILL_USE_EMPTY = 0; // the hot key holds no skill
constexpr unsigned CHAR_SKILL_USE_SENT = 1;
constexpr unsigned CHAR_SKILL_USE_CANNOT_ACT = 2; // not the controlled character, or it is blocked
constexpr unsigned CHAR_SKILL_USE_NO_CONNECTION = 3;
constexpr uint32_t CHAR_MSG_SKILL_USE = 30;
unsigned CharCliSkillUseOn (unsigned agentId, unsigned hotKey, unsigned targetId, bool callOut);
// The last use asked for (whether or not the connection took it) and how
// many were asked for.
struct CharSkillUse {
    uint32_t skillId;
    uint32_t copy;
    uint32_t targetId;
    bool callOut;
    unsigned count;
};
void CharCliGetLastSkillUse (CharSkillUse * use);

// Attribute records of the character and its heroes, at most
// CHAR_ATTRIB_AGENTS_MAX agents (a set past that is refused, logged). A set
// broadcasts UI_MSG_ATTRIB_CHANGED {agent, record}.
constexpr unsigned CHAR_ATTRIB_AGENTS_MAX = 16;
constexpr uint32_t UI_MSG_ATTRIB_CHANGED = 0x10000030;
struct CharAttrib {
    uint32_t attribute;
    uint32_t baseRank;
    int32_t level; // the level that scales skills
    uint32_t refund;
    int32_t cost; // of the next rank, -1 when none
};
struct UiMsgAttribChanged {
    uint32_t agentId;
    const CharAttrib * attrib;
};
bool CharCliAttribSetRecord (unsigned agentId, const CharAttrib & attrib); // Only the tests call this.
// The record of an attribute below CHAR_ATTRIBS; {attribute, 0, 0, 0, -1}
// when the agent has none (and for an attribute past the table).
CharAttrib CharCliAttribGet (unsigned agentId, unsigned attribute);
void CharCliAttribRemoveAll (); // Only the tests call this.

// The agent's attribute records in attribute order from *cursor (0 at the
// start), advancing it; null at the end.
const CharAttrib * CharCliAttribGetState (unsigned agentId, unsigned * cursor);
// Drops one record and broadcasts UI_MSG_ATTRIB_REMOVED {agent, attribute};
// false when there was none.
constexpr uint32_t UI_MSG_ATTRIB_REMOVED = 0x1000002d;
struct UiMsgAttribRemoved {
    uint32_t agentId;
    uint32_t attribute;
};
bool CharCliAttribRemove (unsigned agentId, unsigned attribute); // Only the tests call this.
// The agent's attribute points, unspent and in total. A change of the
// unspent points broadcasts UI_MSG_ATTRIB_POINTS_CHANGED {agent, points},
// of the total UI_MSG_ATTRIB_POINTS_TOTAL_CHANGED {agent, points}. An agent
// without records has none.
constexpr uint32_t UI_MSG_ATTRIB_POINTS_CHANGED = 0x1000002e;
constexpr uint32_t UI_MSG_ATTRIB_POINTS_TOTAL_CHANGED = 0x1000002f;
struct UiMsgAttribPoints {
    uint32_t agentId;
    uint32_t points;
};
bool CharCliAttribSetPoints (unsigned agentId, uint32_t available, uint32_t total);
uint32_t CharCliAttribGetPointsAvail (unsigned agentId);
uint32_t CharCliAttribGetPointsTotal (unsigned agentId);
// A rank bought or given back: raising only while the cost is known and
// the unspent points cover it, lowering only above rank 0. The change is
// applied at once (the rank, the level and the points; the cost of the
// rank after a raise and the refund of the rank under a lowering are not
// known until the server's record comes), broadcast as
// UI_MSG_ATTRIB_CHANGED and the points' message, and the agent's ranks go
// to the server as CHAR_MSG_ATTRIBUTES. False, nothing changed, otherwise
// (logged).
bool CharCliAttribIncrease (unsigned agentId, unsigned attribute);
bool CharCliAttribDecrease (unsigned agentId, unsigned attribute);

// The controlled character's title records: one per title in use, by
// index below CHAR_TITLE_RECORDS_MAX, each naming its progress record (an
// index below the same bound) and the scale of its rank. A set broadcasts
// UI_MSG_CHAR_TITLE_CHANGED with the title id in place of a record.
constexpr unsigned CHAR_TITLE_RECORDS_MAX = 48;
constexpr uint32_t UI_MSG_CHAR_TITLE_CHANGED = 0x10000065;
constexpr uint32_t CHAR_TITLE_PROGRESS_NO_RANK = 0x1;
struct CharTitle {
    uint32_t id;
    uint32_t progressIndex;
    uint32_t scale; // the title's rank is 30 x points / scale, at most 15
};
struct CharTitleProgress {
    uint32_t flags;
    uint32_t points;
};
bool CharCliTitleSet (unsigned index, const CharTitle & title); // Only the tests call this.
bool CharCliTitleSetProgress (unsigned progressIndex, const CharTitleProgress & progress); // Only the tests call this.
void CharCliTitleRemoveAll (); // Only the tests call this.
// The next index of a title record in use from *cursor (0 at the start),
// -1 at the end.
int CharCliTitleEnum (unsigned * cursor);
// Null for an index not in use.
const CharTitle * CharCliTitleGet (unsigned index);
// Zeros for an index never set.
CharTitleProgress CharCliTitleGetProgress (unsigned progressIndex);

// The titles' tiers as the game data names them: flags, a rank (0: the
// tier has no rank number) and the tier's coded name in each of the two
// forms the appearance's sex field picks, plain and with its rank. A null
// or empty form 1 text is the form 0 one; a null or empty ranked text is
// the plain one. Tiers 1 .. CHAR_TITLE_TIERS_MAX - 1 (0 is no title); a
// text that is not coded text or has CHAR_TITLE_NAME_CHARS characters or
// more is refused whole, logged.
constexpr unsigned CHAR_TITLE_TIERS_MAX = 512;
constexpr unsigned CHAR_TITLE_NAME_CHARS = 32;
constexpr unsigned CHAR_TITLE_FORMS = 2;
struct CharTitleTier {
    uint32_t flags;
    uint32_t rank;
    const wchar_t * name[CHAR_TITLE_FORMS];
    const wchar_t * rankedName[CHAR_TITLE_FORMS];
};
bool CharCliTitleTierSet (unsigned tier, const CharTitleTier & record); // Only the tests call this.
void CharCliTitleTierRemoveAll (); // Only the tests call this.
// The tier's flags and rank (texts as CharCliGetTitle gives them); false
// for a tier never set.
bool CharCliTitleTierGet (unsigned tier, CharTitleTier * record);
// The tier's coded name in the form (a form past the last reads as 0),
// with its rank when asked and the tier has one; null for a tier never set.
const wchar_t * CharCliGetTitle (unsigned tier, unsigned form, bool withRank);

// The players' display records, by player id: the packed appearance word
// and the tier of the title the player shows (0: none). At most
// CHAR_PLAYER_RECORDS_MAX players; a new one past that, or player 0, is
// refused, logged.
constexpr unsigned CHAR_PLAYER_RECORDS_MAX = 256;
struct CharPlayerRecord {
    uint32_t playerId;
    uint32_t appearance;
    uint32_t titleTier;
};
// Kept for the windows' tests: the server's player record fills it.
bool CharCliPlayerSetRecord (const CharPlayerRecord & record); // Only the tests call this.
void CharCliPlayerRemoveRecord (unsigned playerId);
void CharCliPlayerRemoveAllRecords ();
// Null for a player without a record.
const CharPlayerRecord * CharCliPlayerGetRecord (unsigned playerId);
// The tier of the player's shown title, 0 when none.
unsigned CharCliPlayerGetAux (unsigned playerId);
// A player's linked record {player id, kind}: the party tags over
// players read it (the kind is the party's size). Set only beside the
// player's record (else refused, logged) and dropped with it; a set
// broadcasts UI_MSG_PLAYER_LINKED_CHANGED {player id}. Null for none.
constexpr uint32_t UI_MSG_PLAYER_LINKED_CHANGED = 0x10000048;
struct CharPlayerLinked {
    uint32_t playerId;
    uint32_t kind;
};
bool CharCliPlayerSetLinkedData (unsigned playerId, const CharPlayerLinked & linked); // Only the tests call this.
const CharPlayerLinked * CharCliPlayerGetLinkedData (unsigned playerId);

// The players the client knows, in the same table: each one's agent in the
// current map (0 none) and its name (plain, at most CHAR_PLAYER_NAME_CHARS
// - 1 characters), as the game server's player record gives them
// (CHAR_MSG_PLAYER {player, agent, appearance, name}, CHAR_MSG_PLAYER_GONE
// {player}). A record is refused, logged, for player 0, a player past the
// table's bound, a name that does not fit or an agent the agent worlds do
// not hold; the agent then takes the name as its display name (a literal
// coded text) and its view is built again with the appearance. Cleared by
// CharCliReset, the game server's tear-down.
constexpr unsigned CHAR_PLAYERS_MAX = CHAR_PLAYER_RECORDS_MAX;
constexpr unsigned CHAR_PLAYER_NAME_CHARS = 20;
constexpr uint32_t CHAR_MSG_PLAYER = 0x7e60;
constexpr uint32_t CHAR_MSG_PLAYER_GONE = 0x7e61;
struct CharMsgPlayer {
    uint32_t code;
    uint32_t playerId;
    uint32_t agentId;
    uint32_t appearance;
    wchar_t name[CHAR_PLAYER_NAME_CHARS];
};
unsigned CharCliOnPlayerRecord (void * owner, MsgConn * conn, const void * record, unsigned bytes);
void CharCliReset ();
// Sets a player's agent and name beside its display record (kept for the
// windows' tests; the program's own paths take the server's record).
bool CharCliPlayerAdd (unsigned playerId, unsigned agentId, const wchar_t name[]); // Only the tests call this.
// 0 and null for a player that is not known.
unsigned CharCliPlayerGetAgent (unsigned playerId);
const wchar_t * CharCliPlayerGetName (unsigned playerId);
// The player id of a known name (exact), 0 when unknown or empty.
unsigned CharCliPlayerFindByName (const wchar_t name[]);
const wchar_t * CharCliPlayerGetAccountName (unsigned playerId);
// The player whose character the agent is, 0 none.
unsigned CharCliAgentGetPlayer (unsigned agentId);

// What the title page reads of a title record beside its progress: the
// tier reached, the points at which it began, the next tier and its points
// (-1: the title is complete), the lowest tier that may be displayed, and
// the two texts of the title (coded, at most CHAR_TITLE_TEXT_CHARS - 1
// characters): the progress format (parameter 10 the points text) and the
// description format (10 the next tier's name, 11 its points). A state
// for an index not in use, or a text too long or not coded text, is
// refused, logged; a set broadcasts UI_MSG_CHAR_TITLE_CHANGED.
constexpr unsigned CHAR_TITLE_TEXT_CHARS = 256;
struct CharTitleState {
    uint32_t currentTier;
    uint32_t tierStart;
    uint32_t nextTier;
    int32_t nextTierPoints;
    uint32_t firstDisplayTier;
    const wchar_t * progressFormat;
    const wchar_t * descriptionFormat;
};
bool CharCliTitleSetState (unsigned index, const CharTitleState & state); // Only the tests call this.
// Zeros, no next tier and empty texts for an index without a state.
CharTitleState CharCliTitleGetState (unsigned index);
const wchar_t * CharCliTitleGetProgressFormat (unsigned index);
const wchar_t * CharCliTitleGetDescription (unsigned index);
// The title record whose title id is given; -1 when none.
int CharCliTitleFindById (uint32_t titleId);
// Points as shown: a number, or with CHAR_TITLE_PROGRESS_NO_RANK tenths
// "n.m" (text 33145).
const wchar_t * CharCliFormatTitlePoints (uint32_t flags, uint32_t points);
// The title the character displays: CHAR_MSG_TITLE_DISPLAY {title id} and
// CHAR_MSG_TITLE_HIDE on the game connection; false when nothing was sent
// (no record at that index, or no connection; logged).
constexpr uint32_t CHAR_MSG_TITLE_DISPLAY = 95;
constexpr uint32_t CHAR_MSG_TITLE_HIDE = 96;
constexpr uint32_t UI_MSG_PLAYER_TITLE_CHANGED = 0x10000064; // {player, tier}
bool CharCliTitleDisplay (unsigned index);
bool CharCliTitleHide ();
// Sets the player's shown tier and broadcasts UI_MSG_PLAYER_TITLE_CHANGED.
bool CharCliPlayerSetAux (unsigned playerId, unsigned tier); // Only the tests call this.

// The caps of the four factions' available points (stats 1, 3, 11 and 5);
// a change broadcasts UI_MSG_FACTION_MAX_CHANGED + faction, no payload. A
// faction past CHAR_FACTIONS is refused, logged.
constexpr unsigned CHAR_FACTIONS = 4;
constexpr uint32_t UI_MSG_FACTION_MAX_CHANGED = 0x10000067; // to 0x1000006a
bool CharCliSetFactionMax (unsigned faction, uint32_t cap); // Only the tests call this.
uint32_t CharCliGetFactionMax0 ();
uint32_t CharCliGetFactionMax1 ();
uint32_t CharCliGetFactionMax2 ();
uint32_t CharCliGetFactionMax3 ();

// The level that holds an experience total: the experience at its start
// and at the start of the next level, CHAR_LEVEL_TERM_TOP at the top level
// (CHAR_LEVELS).
constexpr unsigned CHAR_LEVELS = 20;
constexpr uint32_t CHAR_LEVEL_TERM_TOP = 0xffffffff;
void CharCliGetLevelRange (uint32_t experience, uint32_t * levelStart, uint32_t * levelTerm);

// The account's display record as the server sends it: its name (coded,
// at most CHAR_ACCOUNT_NAME_CHARS - 1 characters; a longer one or one
// that is not coded text is refused, logged) and six counters. The first
// set broadcasts UI_MSG_ACCOUNT_NAME_DATA_SET, later ones
// UI_MSG_ACCOUNT_NAME_CHANGED, a change of counters alone
// UI_MSG_ACCOUNT_COUNTERS_CHANGED, each with the record.
constexpr unsigned CHAR_ACCOUNT_COUNTERS = 6;
constexpr uint32_t UI_MSG_ACCOUNT_NAME_DATA_SET = 0x1000002a;
constexpr uint32_t UI_MSG_ACCOUNT_NAME_CHANGED = 0x1000002b;
constexpr uint32_t UI_MSG_ACCOUNT_COUNTERS_CHANGED = 0x1000002c;
struct CharAcctNameData {
    const wchar_t * name;
    int32_t counters[CHAR_ACCOUNT_COUNTERS]; // counter1 .. counter6
};
bool CharCliSetAcctNameData (const wchar_t name[], const int32_t counters[CHAR_ACCOUNT_COUNTERS]); // Only the tests call this.
bool CharCliSetAcctCounters (const int32_t counters[CHAR_ACCOUNT_COUNTERS]); // Only the tests call this.
// Null before the server sent it.
const CharAcctNameData * CharCliGetAcctNameData ();
void CharCliAcctNameDataReset (); // Only the tests call this.

// Equipment requests on the game connection: the character's and a hero's
// equip (CHAR_MSG_EQUIP_ITEM {item}, CHAR_MSG_HERO_EQUIP_ITEM {hero agent,
// item}) and unequip into a bag position (CHAR_MSG_UNEQUIP_ITEM {equip
// slot, bag id, position}, CHAR_MSG_HERO_UNEQUIP_ITEM {hero agent, equip
// slot, bag id, position}). False when nothing was sent: no game
// connection, or an equip slot of 9 and above (logged).
constexpr uint32_t CHAR_MSG_EQUIP_ITEM = 55;
constexpr uint32_t CHAR_MSG_HERO_EQUIP_ITEM = 56;
constexpr uint32_t CHAR_MSG_UNEQUIP_ITEM = 86;
constexpr uint32_t CHAR_MSG_HERO_UNEQUIP_ITEM = 87;
constexpr unsigned CHAR_EQUIP_SLOTS = 9;
// The last equipment request asked for (whether or not the connection took
// it): its message code and words, and how many were asked for.
struct CharEquipRequest {
    uint32_t code;
    uint32_t words[4];
    unsigned count;
};
void CharCliGetLastEquipRequest (CharEquipRequest * request);
// The inventory that holds a hero's items (by hero id 1 ..
// CHAR_HERO_ID_LAST; 0 none), as the server names it; another hero id is
// refused, logged.
bool CharCliHeroSetInventory (unsigned heroId, unsigned inventoryId);
unsigned CharCliHeroGetInventory (unsigned heroId);
bool CharCliEquipItem (unsigned itemId);
bool CharCliHeroEquipItem (unsigned heroAgentId, unsigned itemId);
bool CharCliUnequipItem (unsigned equipSlot, unsigned bagId, unsigned position);
bool CharCliHeroUnequipItem (unsigned heroAgentId, unsigned equipSlot, unsigned bagId, unsigned position);


// Vendors: the services a vendor offers when an interaction starts, the
// transactions the vendor pages ask for and their outcomes
// (net/PROTOCOL.md, "Vendor channel"). Each service the server announces is
// broadcast as UI_MSG_VENDOR_SERVICE with a UiMsgVendorService that lives
// only while the broadcast is delivered; outcomes as
// UI_MSG_VENDOR_TRANSACTION_DONE {kind} and UI_MSG_VENDOR_TRANSACTION_FAILED
// {kind, error code}. A service of a kind past the table, or whose count
// says more items than its message carries, is refused (logged).
constexpr uint32_t CHAR_TRANSACTION_ACCT_NAME_SET = 0;
constexpr uint32_t CHAR_TRANSACTION_BUY = 1;
constexpr uint32_t CHAR_TRANSACTION_COLLECT = 2;
constexpr uint32_t CHAR_TRANSACTION_CRAFT = 3;
constexpr uint32_t CHAR_TRANSACTION_CUSTOMIZE = 4;
constexpr uint32_t CHAR_TRANSACTION_GUILD_ADD_SERVICE = 5;
constexpr uint32_t CHAR_TRANSACTION_GUILD_ADJUST_FACTION = 6;
constexpr uint32_t CHAR_TRANSACTION_NONE = 7; // a kind without a page
constexpr uint32_t CHAR_TRANSACTION_GUILD_REGISTER = 8;
constexpr uint32_t CHAR_TRANSACTION_GUILD_TABARD = 9;
constexpr uint32_t CHAR_TRANSACTION_LEARN_SKILL = 10;
constexpr uint32_t CHAR_TRANSACTION_SELL = 11;
constexpr uint32_t CHAR_TRANSACTION_TRADE_BUY = 12;
constexpr uint32_t CHAR_TRANSACTION_TRADE_SELL = 13;
constexpr uint32_t CHAR_TRANSACTION_UNLOCK_HERO = 14;
constexpr uint32_t CHAR_TRANSACTION_UNLOCK_ITEM = 15;
constexpr uint32_t CHAR_TRANSACTION_UNLOCK_SKILL = 16;
constexpr unsigned CHAR_TRANSACTION_KINDS = 17;
constexpr unsigned CHAR_MAX_TRANSACT_ITEM_COUNT = 16;
// The most item ids one service message carries.
constexpr unsigned CHAR_VENDOR_SERVICE_ITEMS_MAX = 128;
// The messages of the vendor channel: the client's transactions (short
// form without quantities, long form with a quantity byte an item) and the
// server's service announcement and outcomes.
constexpr uint32_t CHAR_MSG_VENDOR_TRANSACT = 81;
constexpr uint32_t CHAR_MSG_VENDOR_TRANSACT_QUANTITIES = 84;
constexpr uint32_t CHAR_MSG_VENDOR_SERVICE = 0x7e00;
constexpr uint32_t CHAR_MSG_VENDOR_DONE = 0x7e01;
constexpr uint32_t CHAR_MSG_VENDOR_FAILED = 0x7e02;
constexpr uint32_t UI_MSG_VENDOR_SERVICE = 0x100000b3; // const UiMsgVendorService *
constexpr uint32_t UI_MSG_VENDOR_TRANSACTION_FAILED = 0x100000b4; // const UiMsgVendorFailed *
constexpr uint32_t UI_MSG_VENDOR_TRANSACTION_DONE = 0x100000b9; // const uint32_t * (the kind)
// The controlled character's record was reset (no record).
constexpr uint32_t UI_MSG_CONTROLLED_RECORD_RESET = 0x1000004f;
struct UiMsgVendorService {
    uint32_t kind; // CHAR_TRANSACTION_*
    uint32_t vendorAgent;
    uint32_t value; // the gold price of kinds 4, 8 and 9
    uint32_t newInteraction; // 1 on the first service of an interaction
    // Kinds 1 and 3: the price factor, the item count and the item ids.
    float factor;
    uint32_t count;
    const uint32_t * itemIds;
    // Words 7 and 8 of the other kinds.
    uint32_t word7;
    uint32_t word8;
};
static_assert(sizeof(UiMsgVendorService) == 9 * 4);
struct UiMsgVendorFailed {
    uint32_t kind;
    uint32_t error;
};
// The message the loopback server and the tests send: kind, vendor, value,
// new interaction, price factor, count and up to
// CHAR_VENDOR_SERVICE_ITEMS_MAX item ids.
struct CharMsgVendorService {
    uint32_t code;
    uint32_t kind;
    uint32_t vendorAgent;
    uint32_t value;
    uint32_t newInteraction;
    float factor;
    uint32_t count;
    uint32_t itemIds[CHAR_VENDOR_SERVICE_ITEMS_MAX];
};
// Handlers of the server's vendor messages (registered by the client).
unsigned CharCliOnVendorService (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned CharCliOnVendorDone (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned CharCliOnVendorFailed (void * owner, MsgConn * conn, const void * record, unsigned bytes);
// A vendor transaction: gold and items given, gold and items received, at
// most CHAR_MAX_TRANSACT_ITEM_COUNT items a side, quantities (or null) of
// 1 to 255. A quantities list for the items given whose every entry is the
// item's stack is dropped; with no list left the short form goes, else the
// long one with 1 for each item of a side without a list. Refused (false,
// logged) past those bounds, without a controlled character or a game
// connection; dropped (false, logged) while the character is blocked.
bool CharCliVendorTransact (uint32_t kind, uint32_t goldGiven, unsigned countGiven, const uint32_t itemsGiven[], const uint32_t quantitiesGiven[], uint32_t goldReceived, unsigned countReceived, const uint32_t itemsReceived[], const uint32_t quantitiesReceived[]);
// The last transaction asked for (whether or not the connection took it).
struct CharVendorRequest {
    uint32_t code; // 81 or 84
    uint32_t kind;
    uint32_t goldGiven;
    uint32_t countGiven;
    uint32_t itemsGiven[CHAR_MAX_TRANSACT_ITEM_COUNT];
    uint32_t quantitiesGiven[CHAR_MAX_TRANSACT_ITEM_COUNT];
    uint32_t goldReceived;
    uint32_t countReceived;
    uint32_t itemsReceived[CHAR_MAX_TRANSACT_ITEM_COUNT];
    uint32_t quantitiesReceived[CHAR_MAX_TRANSACT_ITEM_COUNT];
    unsigned count;
};
void CharCliGetLastVendorRequest (CharVendorRequest * request);
// The heroes a vendor offers for unlocking, broadcast as
// UI_MSG_VENDOR_HERO_OFFER: count entries of CHAR_HERO_OFFER_WORDS words
// each (word 0 the hero id, 3 its profession, 5 and 6 its model, 8 its
// flags: bit 1 unlocked), living only while the broadcast is delivered.
constexpr unsigned CHAR_HERO_OFFER_WORDS = 30;
constexpr uint32_t CHAR_HERO_OFFER_UNLOCKED = 2;
constexpr uint32_t UI_MSG_VENDOR_HERO_OFFER = 0x100000fd; // const UiMsgVendorHeroOffer *
struct UiMsgVendorHeroOffer {
    uint32_t kind;
    uint32_t count;
    const uint32_t * entries;
};
// The skills a vendor offers for unlocking, broadcast as
// UI_MSG_VENDOR_UNLOCK_SKILL_OFFER: those the account has already unlocked,
// then those it may unlock, living only while the broadcast is delivered.
constexpr uint32_t UI_MSG_VENDOR_UNLOCK_SKILL_OFFER = 0x100001f8; // const UiMsgVendorUnlockSkillOffer *
struct UiMsgVendorUnlockSkillOffer {
    uint32_t kind;
    uint32_t unlockedCount;
    const uint32_t * unlocked;
    uint32_t lockedCount;
    const uint32_t * locked;
};
// The components a vendor offers for unlocking, broadcast as
// UI_MSG_VENDOR_UNLOCK_ITEM_OFFER: count item ids, living only while the
// broadcast is delivered. A component of the offer that the server
// replaces by another (new id 0: removed) is broadcast as
// UI_MSG_VENDOR_UNLOCK_ITEM_REPLACED.
constexpr uint32_t UI_MSG_VENDOR_UNLOCK_ITEM_OFFER = 0x100001ba; // const UiMsgVendorUnlockItemOffer *
constexpr uint32_t UI_MSG_VENDOR_UNLOCK_ITEM_REPLACED = 0x100001bb; // const UiMsgVendorUnlockItemReplaced *
struct UiMsgVendorUnlockItemOffer {
    uint32_t kind;
    uint32_t count;
    const uint32_t * itemIds;
};
struct UiMsgVendorUnlockItemReplaced {
    uint32_t kind;
    uint32_t oldItemId;
    uint32_t newItemId;
};
// The unlock offers arrive in pieces (CHAR_MSG_UNLOCK_OFFER {kind, flags,
// words}), each small enough for one output window: the first piece of an
// offer has CHAR_UNLOCK_OFFER_FIRST, the last CHAR_UNLOCK_OFFER_LAST (a
// one-piece offer both), and every piece carries whole entries of its
// kind: a hero {hero id, profession, model word 5, model word 6, flags}, a
// component {item id}, a skill {skill id, CHAR_UNLOCK_OFFER_SKILL_UNLOCKED
// in the top bit for one already unlocked}. The client collects one offer
// of each kind at a time and broadcasts it once its last piece is in: the
// heroes as UI_MSG_VENDOR_HERO_OFFER, the components as
// UI_MSG_VENDOR_UNLOCK_ITEM_OFFER, the skills as UI_MSG_VENDOR_UNLOCK_SKILL_OFFER.
// Entries past CHAR_UNLOCK_OFFER_ENTRIES_MAX are dropped; a piece of
// another kind, with more than CHAR_UNLOCK_OFFER_PIECE_WORDS words or
// broken entries, or one that continues no offer is refused; a first piece
// drops an offer that did not end (each logged).
constexpr uint32_t CHAR_MSG_UNLOCK_OFFER = 0x7e08;
constexpr uint32_t CHAR_UNLOCK_OFFER_FIRST = 1;
constexpr uint32_t CHAR_UNLOCK_OFFER_LAST = 2;
constexpr unsigned CHAR_UNLOCK_OFFER_PIECE_WORDS = 320;
constexpr unsigned CHAR_UNLOCK_OFFER_ENTRIES_MAX = 512;
constexpr unsigned CHAR_UNLOCK_OFFER_HERO_WORDS = 5;
constexpr uint32_t CHAR_UNLOCK_OFFER_SKILL_UNLOCKED = 0x80000000;
struct CharMsgUnlockOffer {
    uint32_t code;
    uint32_t kind;
    uint32_t flags;
    uint32_t count;
    uint32_t words[CHAR_UNLOCK_OFFER_PIECE_WORDS];
};
unsigned CharCliOnUnlockOffer (void * owner, MsgConn * conn, const void * record, unsigned bytes);
// Forgets the offers not yet whole.
void CharCliUnlockOfferReset (); // Only the tests call this.

// Traders quote before they trade: a page asks for a quote (or, estimate
// only, for price estimates of up to 16 items) with message 83 and drops
// a quote it will not use with message 82 (kinds 12 and 13 only; refused,
// logged, for another kind, more than 16 items a side, or without a
// controlled character or a game connection). The server answers with a
// price list (0x7e03 {kind, item ids, prices}, at most
// CHAR_VENDOR_PRICE_LIST_MAX, both lists of one length: else refused,
// logged) broadcast as UI_MSG_VENDOR_PRICE_LIST, and a quote (0x7e04
// {item, price}) broadcast as UI_MSG_VENDOR_QUOTE. A price of 0 is not
// known.
constexpr uint32_t CHAR_MSG_VENDOR_CANCEL_QUOTE = 82;
constexpr uint32_t CHAR_MSG_VENDOR_REQUEST_QUOTE = 83;
constexpr uint32_t CHAR_MSG_VENDOR_PRICE_LIST = 0x7e03;
constexpr uint32_t CHAR_MSG_VENDOR_QUOTE = 0x7e04;
constexpr unsigned CHAR_VENDOR_PRICE_LIST_MAX = 128;
constexpr uint32_t UI_MSG_VENDOR_PRICE_LIST = 0x100000b7; // const UiMsgVendorPriceList *
constexpr uint32_t UI_MSG_VENDOR_QUOTE = 0x100000bb; // const UiMsgVendorQuote *
struct UiMsgVendorPriceList {
    uint32_t kind;
    uint32_t count;
    const uint32_t * itemIds;
    const uint32_t * prices;
};
struct UiMsgVendorQuote {
    uint32_t itemId;
    uint32_t price;
};
// The price list as the server sends it.
struct CharMsgVendorPriceList {
    uint32_t code;
    uint32_t kind;
    uint32_t count;
    uint32_t itemIds[CHAR_VENDOR_PRICE_LIST_MAX];
    uint32_t priceCount;
    uint32_t prices[CHAR_VENDOR_PRICE_LIST_MAX];
};
unsigned CharCliOnVendorPriceList (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned CharCliOnVendorQuote (void * owner, MsgConn * conn, const void * record, unsigned bytes);
bool CharCliVendorRequestQuote (uint32_t kind, bool estimateOnly, uint32_t goldGiven, unsigned countGiven, const uint32_t itemsGiven[], uint32_t goldReceived, unsigned countReceived, const uint32_t itemsReceived[]);
bool CharCliVendorCancelQuote (uint32_t kind);
// The last quote request asked for (whether or not the connection took
// it) and how many quote drops were asked for.
struct CharVendorQuoteRequest {
    uint32_t kind;
    bool estimateOnly;
    uint32_t goldGiven;
    uint32_t countGiven;
    uint32_t itemsGiven[CHAR_MAX_TRANSACT_ITEM_COUNT];
    uint32_t goldReceived;
    uint32_t countReceived;
    uint32_t itemsReceived[CHAR_MAX_TRANSACT_ITEM_COUNT];
    unsigned count;
};
void CharCliGetLastQuoteRequest (CharVendorQuoteRequest * request);
unsigned CharCliGetQuoteDrops ();

// The controlled character's stats (index below CHAR_STATS): 1 and 3 the
// faction points, 11 the reward points, 13 the unspent skill points, 14
// the skill points earned. Another index reads 0 and is refused, logged.
constexpr unsigned CHAR_STATS = 15;
constexpr unsigned CHAR_STAT_SKILL_POINTS = 13;
constexpr unsigned CHAR_STAT_SKILL_POINTS_EARNED = 14;
// A skill's price at a trainer by the skill points spent (20 and more: the
// last price), and the points spent: stat 14 less stat 13, 0 (logged) when
// more are unspent than were earned.
uint32_t CharCliGetSkillPrice (uint32_t spent);
uint32_t CharCliGetSkillPriceIndex ();
// A change of a stat broadcasts UI_MSG_CHAR_STAT_CHANGED, its index as the
// message itself.
constexpr uint32_t UI_MSG_CHAR_STAT_CHANGED = 0x10000066;
bool CharCliSetStat (unsigned index, uint32_t value);
uint32_t CharCliGetStat (unsigned index);
constexpr unsigned CHAR_STAT_EXPERIENCE = 0;
constexpr unsigned CHAR_STAT_LEVEL = 9;
// An observer's request that the view focus on a map marker:
// CHAR_MSG_MARKER_FOCUS {marker id} on the game connection. False when
// nothing was sent (no game connection, logged).
constexpr uint32_t CHAR_MSG_MARKER_FOCUS = 74;
bool CharCliSendMarkerFocus (uint32_t markerId);
// The HUD's state of the skill bars, effects and counters, as the server's
// channel sets it (through the setters until it is here), each change
// broadcast.
//
// Hot keys: the copy index stored with a skill (CharCliSkillGetHotKeyState
// gives it), the disabled bit (a hero's skill its AI may not use), the
// active hot key (CHAR_SKILL_HOTKEYS none), the pending (skill, copy) uses
// (at most CHAR_SKILL_PENDING_MAX, a further one refused, logged), the
// adrenaline counter and the recharge's end on the millisecond clock
// (ExeTimeGetMs). Agents with bar state: at most CHAR_BAR_AGENTS_MAX; a
// set past that is refused, logged.
constexpr unsigned CHAR_BAR_AGENTS_MAX = 64;
constexpr unsigned CHAR_SKILL_PENDING_MAX = 16;
constexpr uint32_t CHAR_SKILL_RECHARGE_NEVER = 0x7fffffff;
constexpr uint32_t UI_MSG_SKILL_ADRENALINE_TIMER = 0x10000058; // {agent, timer record}
constexpr uint32_t UI_MSG_SKILL_ADRENALINE_CHANGED = 0x10000059; // {agent}
constexpr uint32_t UI_MSG_SKILL_HOTKEY_DISABLED = 0x1000005a; // {agent, hot key, disabled}
constexpr uint32_t UI_MSG_SKILL_PENDING = 0x1000005b; // {agent, skill, copy, pending}
constexpr uint32_t UI_MSG_SKILL_ACTIVE = 0x1000005c; // {agent, skill, copy, active}
constexpr uint32_t UI_MSG_SKILL_RECHARGE = 0x1000005d; // UiMsgSkillRecharge
struct UiMsgSkillRecharge {
    uint32_t agentId;
    uint32_t skillId;
    uint32_t copy;
    float remaining; // seconds
    float total;
};
bool CharCliSkillSetHotKeyDisabled (unsigned agentId, unsigned hotKey, bool disabled); // Only the tests call this.
bool CharCliSkillIsHotKeyDisabled (unsigned agentId, unsigned hotKey);
// The old active hot key's skill is posted with 0, the new one's with 1.
bool CharCliSkillSetActiveHotKey (unsigned agentId, unsigned hotKey); // Only the tests call this.
bool CharCliSkillIsActiveHotKey (unsigned agentId, unsigned hotKey);
bool CharCliSkillSetPending (unsigned agentId, uint32_t skillId, uint32_t copy, bool pending); // Only the tests call this.
bool CharCliSkillIsPending (unsigned agentId, unsigned hotKey);
bool CharCliSkillSetHotKeyAdrenaline (unsigned agentId, unsigned hotKey, uint32_t adrenaline); // Only the tests call this.
uint32_t CharCliSkillGetHotKeyAdrenaline (unsigned agentId, unsigned hotKey);
// ms until the recharge ends (CHAR_SKILL_RECHARGE_NEVER: it never does);
// the broadcast carries the seconds and the skill's recharge time.
bool CharCliSkillSetRecharge (unsigned agentId, unsigned hotKey, uint32_t ms, float totalSeconds); // Only the tests call this.
uint32_t CharCliSkillGetRechargeRemaining (unsigned agentId, unsigned hotKey);
// Forgets every agent's bar state.
void CharCliBarStateReset (); // Only the tests call this.

// Changes of the bar the player makes: the skill and copy of a hot key
// (CHAR_MSG_SKILL_SET_HOT_KEY {agent, hot key, skill, copy}; callers check
// that the player is in an outpost), and two hot keys swapped
// (CHAR_MSG_SKILL_SWAP_HOT_KEYS {agent, hot key, hot key}) or one skill
// moved to an empty hot key (CHAR_MSG_SKILL_MOVE_HOT_KEY {agent, from,
// to}). Each clears the moved hot keys' other state, stores the bar and
// broadcasts UI_MSG_SKILL_BAR_CHANGED. An agent without a skill bar, a
// hot key past the bar or a skill past the table is refused, logged.
constexpr uint32_t CHAR_MSG_SKILL_SET_HOT_KEY = 0x1c;
constexpr uint32_t CHAR_MSG_SKILL_SWAP_HOT_KEYS = 0x41;
constexpr uint32_t CHAR_MSG_SKILL_MOVE_HOT_KEY = 0x43;
bool CharCliSkillSetHotKey (unsigned agentId, unsigned hotKey, uint32_t skillId, uint32_t copy);
bool CharCliSkillSwapHotKeys (unsigned agentId, unsigned hotKey1, unsigned hotKey2);
// Whether the agent has a skill bar.
bool CharCliSkillHasBar (unsigned agentId);

// The skills the character owns: copies of a skill (0 not owned; a skill
// owned without a count is 1). A skill past the table is refused, logged.
// A change of the copies broadcasts UI_MSG_SKILL_INVENTORY_CHANGED.
bool CharCliSkillSetOwnedCopies (uint32_t skillId, uint32_t copies);
uint32_t CharCliSkillGetOwnedCopies (uint32_t skillId);
void CharCliSkillOwnedReset ();
// Non-zero when the character owns the skill.
uint32_t CharCliSkillIsKnown (uint32_t skillId);
constexpr uint32_t UI_MSG_SKILL_INVENTORY_CHANGED = 0x10000051; // UiMsgSkillInventory
struct UiMsgSkillInventory {
    uint32_t skillId;
    uint32_t copies;
};
// The server's word on what a skill trainer changed, on the vendor
// channel: a skill's owned copies, a stat of the controlled character and
// an agent's professions, each set as its setter does (and refused as it
// refuses).
constexpr uint32_t CHAR_MSG_SKILL_INVENTORY = 0x7e05; // {skill, copies}
constexpr uint32_t CHAR_MSG_STAT = 0x7e06; // {stat index, value}
constexpr uint32_t CHAR_MSG_AGENT_PROFESSIONS = 0x7e07; // {agent, primary, secondary}
unsigned CharCliOnSkillInventory (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned CharCliOnStat (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned CharCliOnAgentProfessions (void * owner, MsgConn * conn, const void * record, unsigned bytes);
// A skill trainer's offer (kind 10) travels in the service's item ids, a
// skill each with its flag in the top bit; the broadcast carries the
// offered skills as {skill, flag} pairs: count pairs at itemIds.
constexpr uint32_t CHAR_VENDOR_SKILL_FLAG = 0x80000000;
// The owned skills in id order from *cursor (0 at the start), advancing
// it: false at the end.
bool CharCliSkillEnum (unsigned * cursor, uint32_t * skillId, uint32_t * copies);
// Broadcasts about the owned skills and the server's skill offers: a skill
// learnt {skill, copies}, the skill offer withdrawn, the owned skills
// replaced, one dropped {skill, copy} (UI_MSG_SKILL_INVENTORY_CHANGED
// above).
constexpr uint32_t UI_MSG_SKILL_OFFER_ENDED = 0x10000053;
constexpr uint32_t UI_MSG_SKILLS_REPLACED = 0x1000005f;
constexpr uint32_t UI_MSG_SKILL_DROPPED = 0x10000060;
// Answers to the server's offers, on the game connection: the skill
// captured from a boss (CHAR_MSG_SKILL_CAPTURE {skill}) or none
// (CHAR_MSG_SKILL_CAPTURE_CANCEL), and the bar slot a new skill goes to
// (CHAR_MSG_SKILL_PLACE {slot}, -1 declines; only while the character may
// act). False when nothing was sent (logged); the last answer asked for
// is kept.
constexpr uint32_t CHAR_MSG_SKILL_CAPTURE_CANCEL = 97;
constexpr uint32_t CHAR_MSG_SKILL_CAPTURE = 98;
constexpr uint32_t CHAR_MSG_SKILL_PLACE = 68;
struct CharSkillOfferAnswer {
    uint32_t code;
    int32_t value;
    unsigned count;
};
bool CharCliSendSkillCapture (uint32_t skillId);
bool CharCliSendSkillCaptureCancel ();
bool CharCliSendSkillPlace (int32_t slot);
void CharCliGetLastSkillOfferAnswer (CharSkillOfferAnswer * answer);

// A hero's hot keys, on the game connection: its disabled bit toggled
// (CHAR_MSG_HERO_SKILL_TOGGLE {agent, hot key}); the skill used on a
// target or its use stopped (CHAR_MSG_HERO_SKILL_USE {agent, skill, copy,
// target}, CHAR_MSG_HERO_SKILL_CANCEL {agent, skill, copy}; callers check
// that the map is a game map). False when nothing was sent (logged).
constexpr uint32_t CHAR_MSG_HERO_SKILL_TOGGLE = 27;
constexpr uint32_t CHAR_MSG_HERO_SKILL_USE = 31;
constexpr uint32_t CHAR_MSG_HERO_SKILL_CANCEL = 32;
bool CharCliHeroSkillToggle (unsigned agentId, unsigned hotKey);
bool CharCliHeroSkillUse (unsigned agentId, unsigned hotKey, unsigned targetId);
bool CharCliHeroSkillCancel (unsigned agentId, unsigned hotKey);

// Reports and call-outs to the party, on the game connection: a skill
// (CHAR_MSG_REPORT_SKILL {agent, skill}), a weapon set
// (CHAR_MSG_REPORT_WEAPON_SET {agent, weapon, off-hand}), a maintained
// effect (CHAR_MSG_UPKEEP_CALLOUT {source agent, buff}), an effect on an
// agent (CHAR_MSG_EFFECT_CALLOUT {agent, skill}); a maintained effect
// dropped (CHAR_MSG_DROP_UPKEEP {buff}, only while the controlled
// character may act); the weapon set asked for (CHAR_MSG_CHANGE_WEAPON_SET
// {set}, a set past CHAR_WEAPON_SETS refused); and the controlled
// character's held bundle dropped (CHAR_MSG_DROP_BUNDLE, only while it
// holds one). False when nothing was sent (logged).
constexpr unsigned CHAR_WEAPON_SETS = 4;
constexpr uint32_t CHAR_MSG_UPKEEP_CALLOUT = 36;
constexpr uint32_t CHAR_MSG_EFFECT_CALLOUT = 37;
constexpr uint32_t CHAR_MSG_REPORT_SKILL = 43;
constexpr uint32_t CHAR_MSG_REPORT_WEAPON_SET = 44;
constexpr uint32_t CHAR_MSG_DROP_UPKEEP = 48;
constexpr uint32_t CHAR_MSG_CHANGE_WEAPON_SET = 57;
bool CharCliSendReportSkill (unsigned agentId, uint32_t skillId);
bool CharCliSendReportWeaponSet (unsigned agentId, uint32_t weaponId, uint32_t offHandId);
bool CharCliSendUpkeepCallout (unsigned sourceAgentId, uint32_t buffId);
bool CharCliSendEffectCallout (unsigned agentId, uint32_t skillId);
bool CharCliDropUpkeep (uint32_t buffId);
bool CharCliSendChangeWeaponSet (unsigned set);
bool CharCliReleaseHeldItem ();
// The last of these requests asked for (whether or not the connection took
// it): its record's words, and how many were asked for.
struct CharBarRequest {
    uint32_t words[5];
    unsigned count;
};
void CharCliGetLastBarRequest (CharBarRequest * request);

// Buffs: the effects on agents and the ones agents maintain, by buff id
// (non-zero, unique; at most CHAR_BUFFS_MAX of each kind, a further one
// refused, logged). An add of a known buff id updates it.
//   UI_MSG_BUFF_ADDED {agent, buff}: a buff on an agent;
//   UI_MSG_BUFF_UPDATED {buff id, rank value, duration};
//   UI_MSG_BUFF_REMOVED (the buff id in place of a record);
//   UI_MSG_BUFF_SOURCE_ADDED {agent, maintained buff};
//   UI_MSG_BUFF_SOURCE_REMOVED {agent, buff id}.
constexpr unsigned CHAR_BUFFS_MAX = 512;
constexpr uint32_t UI_MSG_BUFF_ADDED = 0x10000055;
constexpr uint32_t UI_MSG_BUFF_UPDATED = 0x10000056;
constexpr uint32_t UI_MSG_BUFF_REMOVED = 0x10000057;
constexpr uint32_t UI_MSG_BUFF_SOURCE_ADDED = 0x10000062;
constexpr uint32_t UI_MSG_BUFF_SOURCE_REMOVED = 0x10000063;
struct CharBuff {
    uint32_t skillId;
    uint32_t buffId;
    uint32_t rank;
    uint32_t sourceAgentId;
    float duration; // seconds, 0 untimed
    uint32_t startMs;
};
struct CharBuffSource {
    uint32_t skillId;
    uint32_t buffId;
    uint32_t rank;
    uint32_t targetAgentId;
};
// The broadcasts carry the records whole after the agent.
struct UiMsgCharBuff {
    uint32_t agentId;
    CharBuff buff;
};
struct UiMsgCharBuffUpdated {
    uint32_t buffId;
    uint32_t rank;
    float duration;
};
struct UiMsgCharBuffSource {
    uint32_t agentId;
    CharBuffSource buff;
};
struct UiMsgCharBuffSourceRemoved {
    uint32_t agentId;
    uint32_t buffId;
};
bool CharCliBuffAdd (unsigned agentId, const CharBuff & buff);
bool CharCliBuffUpdate (uint32_t buffId, uint32_t rank, float duration, uint32_t startMs); // Only the tests call this.
bool CharCliBuffRemove (uint32_t buffId); // Only the tests call this.
bool CharCliBuffSourceAdd (unsigned agentId, const CharBuffSource & buff); // Only the tests call this.
bool CharCliBuffSourceRemove (unsigned agentId, uint32_t buffId); // Only the tests call this.
// The next buff on the agent, or maintained by it, from *cursor (0 at the
// start); null at the end.
const CharBuff * CharCliBuffTargetEnum (unsigned agentId, unsigned * cursor);
const CharBuffSource * CharCliBuffSourceEnum (unsigned agentId, unsigned * cursor);
void CharCliBuffReset ();

// Per-agent counters and morale (100 neutral), and the mission's count
// pair; each change broadcasts. At most CHAR_BAR_AGENTS_MAX agents.
constexpr uint32_t UI_MSG_AGENT_COUNTER = 0x10000046; // {agent, value}
constexpr uint32_t UI_MSG_AGENT_MORALE = 0x10000047; // {agent, morale}
constexpr uint32_t UI_MSG_MISSION_COUNT = 0x1000006c; // {done, remaining}
constexpr uint32_t UI_MSG_MISSION_STATE_BITS = 0x10000154;
constexpr uint32_t CHAR_MORALE_NEUTRAL = 100;
bool CharCliSetAgentCounter (unsigned agentId, uint32_t value); // Only the tests call this.
uint32_t CharCliGetAgentCounter (unsigned agentId);
bool CharCliSetMorale (unsigned agentId, uint32_t morale); // Only the tests call this.
uint32_t CharCliGetMorale (unsigned agentId);
void CharCliSetMissionCount (uint32_t done, uint32_t left); // Only the tests call this.
uint32_t CharCliGetMissionCountDone ();
uint32_t CharCliGetMissionCountLeft ();
void CharCliCountersReset (); // Only the tests call this.

// Bundles: an agent took an item into its hands or let it go.
constexpr uint32_t UI_MSG_BUNDLE_HELD = 0x10000031; // {agent, item}
constexpr uint32_t UI_MSG_BUNDLE_RELEASED = 0x10000032; // {agent}

// The controlled character's equipment display flags: two bits a piece
// (cape, helm, two costumes) choosing when each is shown. A change asks
// the server (CHAR_MSG_SET_DISPLAY_FLAGS {value, mask}), applies the bits
// under the mask and broadcasts UI_MSG_DISPLAY_FLAGS_CHANGED {the bits
// that changed, the new flags} when any did.
constexpr uint32_t CHAR_MSG_SET_DISPLAY_FLAGS = 0x5e;
constexpr uint32_t UI_MSG_DISPLAY_FLAGS_CHANGED = 0x1000006b;
struct UiMsgDisplayFlags {
    uint32_t changedMask;
    uint32_t flags;
};
void CharCliSetDisplayFlags (uint32_t value, uint32_t mask);
uint32_t CharCliGetDisplayFlags ();
// As the server sets them (the message's record).
void CharCliApplyDisplayFlags (uint32_t value, uint32_t mask);

// Completions the character client announces (each record starts with
// CharQuestComplete). A simple reward (kind CHAR_QUEST_REWARD_SIMPLE)
// stands alone; medal rewards carry a medal 1 .. CHAR_MISSION_MEDALS - 1.
constexpr uint32_t UI_MSG_QUEST_COMPLETE_QUEST = 0x10000150; // CharQuestComplete
constexpr uint32_t UI_MSG_QUEST_COMPLETE_GENERAL = 0x10000151; // CharQuestComplete
constexpr uint32_t UI_MSG_QUEST_COMPLETE_MISSION_MEDAL = 0x10000152; // CharQuestCompleteMedal
constexpr uint32_t UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL = 0x10000153; // UiMsgQuestCompleteMissionNonMedal
constexpr uint32_t UI_MSG_QUEST_COMPLETE_UNLOCK = 0x10000154; // CharQuestComplete
constexpr unsigned CHAR_MISSION_MEDALS = 4;
constexpr unsigned CHAR_MISSION_MEDAL_NONE = 0;
constexpr uint32_t CHAR_QUEST_REWARD_SIMPLE = 4;
constexpr uint32_t COMPLETION_FLAG_PRIMARY = 1;
constexpr uint32_t COMPLETION_FLAG_SECONDARY = 2;
struct CharQuestReward {
    uint32_t kind; // a medal, or CHAR_QUEST_REWARD_SIMPLE
    uint32_t amounts[3];
    uint32_t unused[4];
};
struct CharQuestComplete {
    const wchar_t * notes; // coded, or null
    uint32_t rewardCount;
    const CharQuestReward * rewards;
};
struct CharQuestCompleteMedal {
    CharQuestComplete common;
    uint32_t medal;
};
struct UiMsgQuestCompleteMissionNonMedal {
    CharQuestComplete common;
    uint32_t completionFlags; // held before
    uint32_t completionFlagsGained;
};

// A vote about a named player for a reason below CHAR_VOTES: CHAR_MSG_VOTE
// {name in CHAR_VOTE_NAME_CHARS, cut to fit, reason} on the game
// connection. False when nothing was sent (no game connection, or a
// reason outside the table, logged).
constexpr uint32_t CHAR_MSG_VOTE = 200;
constexpr unsigned CHAR_VOTES = 6;
constexpr unsigned CHAR_VOTE_LEECH = 3;
constexpr unsigned CHAR_VOTE_NAME_CHARS = 32;
struct CharMsgVote {
    uint32_t code;
    wchar_t name[CHAR_VOTE_NAME_CHARS];
    uint32_t reason;
};
bool CharCliSendVote (const wchar_t name[], unsigned reason);
// The record CharCliSendVote sends.
void CharCliMakeVote (const wchar_t name[], unsigned reason, CharMsgVote * out);

// The score history of a match between teams: one series per team index
// (1 and up), each a run of time slices holding CHAR_SCORES_TEAM values of
// 0..255. Until its server message is known the history is filled through
// the setters below, which post the broadcasts the score chart follows.
constexpr unsigned CHAR_SCORES_TEAM = 3;
// Team indices run 1..CHAR_SCORE_TEAMS_MAX; a series keeps at most
// CHAR_SCORE_SLICES_MAX slices (later slices are refused, logged).
constexpr unsigned CHAR_SCORE_TEAMS_MAX = 16;
constexpr unsigned CHAR_SCORE_SLICES_MAX = 65536;
constexpr uint32_t UI_MSG_SCORE_SUMMARY = 0x10000158; // UiMsgScoreSummary
constexpr uint32_t UI_MSG_SCORE_HISTORY_RESET = 0x10000159; // none
constexpr uint32_t UI_MSG_SCORE_HISTORY_SLICE = 0x1000015a; // {slice count}
struct UiMsgScoreSummary {
    uint32_t colorId1;
    const wchar_t * text1; // coded
    uint32_t colorId2;
    const wchar_t * text2; // coded
    uint32_t unused;
};
static_assert(sizeof(UiMsgScoreSummary) == 20);
// The next team index after *iterator (start 0) whose series holds a slice;
// 0 ends the walk.
unsigned CharCliScoreEnumTeams (unsigned * iterator);
// Appends the score type's value of every slice of the team's series,
// oldest first.
void CharCliScoreGetSamples (unsigned team, unsigned scoreType, TArray<uint32_t> * samples);
// Replaces the whole history by slices x teams slices (values in slice,
// team, type order; team t of the values is index t + 1) and posts
// UI_MSG_SCORE_HISTORY_RESET. False (nothing changed, logged) past a bound.
bool CharCliScoreSetHistory (unsigned teams, unsigned slices, const uint8_t values[]); // Only the tests call this.
// Appends one slice to every team's series (values in team, type order)
// and posts UI_MSG_SCORE_HISTORY_SLICE with the slice count.
bool CharCliScoreAddSlice (unsigned teams, const uint8_t values[]); // Only the tests call this.
// The stylist's request: the character's new packed appearance word (game
// message CHAR_MSG_APPEARANCE_CHANGE {CHAR_APPEARANCE_CHANGE_CODE,
// appearance}); false (logged) without a game connection.
constexpr uint32_t CHAR_MSG_APPEARANCE_CHANGE = 8;
constexpr uint32_t CHAR_APPEARANCE_CHANGE_CODE = 92;
bool CharCliSendAppearanceChange (uint32_t appearance);
// The server's stylist, as the player talks to one: CHAR_MSG_STYLIST_OPEN
// {the stylist's agent} opens the hair style window (broadcast to the
// interface as UI_MSG_HAIR_STYLE_OPEN {agent}); UI_MSG_HAIR_STYLE_SHOW
// opens it as well.
constexpr uint32_t CHAR_MSG_STYLIST_OPEN = 0x7e11;
constexpr uint32_t UI_MSG_HAIR_STYLE_OPEN = 0x10000043;
constexpr uint32_t UI_MSG_HAIR_STYLE_SHOW = 0x10000193;
unsigned CharCliOnStylistOpen (void * owner, MsgConn * conn, const void * record, unsigned bytes);
// The server opens the account storage, as the player talks to its keeper:
// CHAR_MSG_STORAGE_OPEN {a word the window does not use, panes (bit 0 the
// material pane, bit 1 the extra pane)}, broadcast to the interface as
// UI_MSG_STORAGE_OPEN {word, material pane 0 or 1, extra pane 0 or 1}.
constexpr uint32_t CHAR_MSG_STORAGE_OPEN = 0x7e13;
constexpr uint32_t CHAR_STORAGE_MATERIAL_PANE = 0x1;
constexpr uint32_t CHAR_STORAGE_EXTRA_PANE = 0x2;
constexpr uint32_t UI_MSG_STORAGE_OPEN = 0x10000040;
struct UiMsgStorageOpen {
    uint32_t word;
    uint32_t materialPane; // 0 or 1
    uint32_t extraPane; // 0 or 1
};
unsigned CharCliOnStorageOpen (void * owner, MsgConn * conn, const void * record, unsigned bytes);
// The guild services a vendor sells, on the game connection:
// CHAR_MSG_GUILD_BUY_SERVICE {service, gold, items (at most
// CHAR_MAX_TRANSACT_ITEM_COUNT)}, CHAR_MSG_GUILD_ADJUST_FACTION {0,
// faction, points}, CHAR_MSG_GUILD_REGISTER {price, name
// (CHAR_GUILD_NAME_CHARS), tag (CHAR_GUILD_TAG_CHARS)} (both cut to fit),
// CHAR_MSG_GUILD_SET_CAPE {price, the seven cape words}, and the account's
// display name CHAR_MSG_ACCOUNT_NAME_SET {0, name (CHAR_ACCOUNT_NAME_CHARS,
// cut to fit)}. Each answers with the vendor outcomes of its kind. False
// (logged) when nothing was sent: no game connection, more items than a
// transaction carries, or a service past the guild services.
constexpr uint32_t CHAR_MSG_GUILD_BUY_SERVICE = 59;
constexpr uint32_t CHAR_MSG_GUILD_ADJUST_FACTION = 60;
// 61 and 63 carry the build (CHAR_MSG_SECONDARY_PROF, CHAR_MSG_SKILL_BAR).
constexpr uint32_t CHAR_MSG_GUILD_REGISTER = 91;
constexpr uint32_t CHAR_MSG_GUILD_SET_CAPE = 89;
constexpr uint32_t CHAR_MSG_ACCOUNT_NAME_SET = 85;
constexpr unsigned CHAR_GUILD_SERVICES = 15;
constexpr unsigned CHAR_GUILD_NAME_CHARS = 32;
constexpr unsigned CHAR_GUILD_TAG_CHARS = 6;
constexpr unsigned CHAR_ACCOUNT_NAME_SET_CHARS = 122;
constexpr unsigned CHAR_CAPE_WORDS = 7;
bool CharCliGuildBuyService (uint32_t service, uint32_t gold, unsigned itemCount, const uint32_t items[]);
bool CharCliGuildAdjustFaction (uint32_t zero, uint32_t faction, uint32_t points);
bool CharCliGuildRegister (uint32_t price, const wchar_t name[], const wchar_t tag[]);
bool CharCliGuildSetCape (uint32_t price, const uint32_t cape[CHAR_CAPE_WORDS]);
bool CharCliVendorSetAccountName (uint32_t zero, const wchar_t name[]);
// The controlled character's leaning by its faction totals (stats 2 and
// 4): CHAR_FACTION_0 or CHAR_FACTION_1 for the larger, CHAR_ALLEGIANCE_NEUTRAL
// when they are equal.
constexpr unsigned CHAR_FACTION_0 = 0;
constexpr unsigned CHAR_FACTION_1 = 1;
constexpr unsigned CHAR_ALLEGIANCE_NEUTRAL = 4;
constexpr unsigned CHAR_STAT_FACTION_0 = 1;
constexpr unsigned CHAR_STAT_FACTION_0_TOTAL = 2;
constexpr unsigned CHAR_STAT_FACTION_1 = 3;
constexpr unsigned CHAR_STAT_FACTION_1_TOTAL = 4;
unsigned CharCliGetAllegiance ();
// The player's hero pool as the server describes it, by hero id (1 ..
// CHAR_HERO_ID_LAST): the agent while the hero is in the party (0 when
// not), level, primary and secondary profession, whether the hero has a
// name of its own (and that name) and whether it may not be added. A hero
// id out of range or a name past CHAR_HERO_NAME_CHARS - 1 characters is
// refused, logged. A record set for a hero id not held broadcasts
// UI_MSG_HERO_ADDED {record}, a changed one UI_MSG_HERO_CHANGED {record};
// the agent becoming non-zero also UI_MSG_HERO_ACTIVATED {record}. The
// disabled bit's changes broadcast UI_MSG_HERO_DISABLED or
// UI_MSG_HERO_ENABLED {record}.
constexpr uint32_t UI_MSG_HERO_ACTIVATED = 0x10000038;
constexpr uint32_t UI_MSG_HERO_ADDED = 0x10000039;
constexpr uint32_t UI_MSG_HERO_CHANGED = 0x1000003b;
constexpr uint32_t UI_MSG_HERO_DISABLED = 0x1000003c;
constexpr uint32_t UI_MSG_HERO_ENABLED = 0x1000003d;
constexpr unsigned CHAR_HERO_NAME_CHARS = 20;
struct CharHeroData {
    uint32_t heroId;
    uint32_t agentId;
    uint32_t level;
    uint32_t primary;
    uint32_t secondary;
    uint32_t customName;
    wchar_t name[CHAR_HERO_NAME_CHARS];
    uint32_t disabled;
};
bool CharCliHeroDataSet (const CharHeroData & data); // Only the tests call this.
bool CharCliHeroDataSetDisabled (unsigned heroId, bool disabled);
void CharCliHeroDataRemoveAll ();
// The next record in hero id order from *cursor (0 at the start),
// advancing it; null at the end.
const CharHeroData * CharCliHeroDataEnum (unsigned * cursor);
// Null when the hero is not in the pool.
const CharHeroData * CharCliHeroDataFind (unsigned heroId);
// False for a hero not in the pool.
bool CharCliHeroIsDisabled (unsigned heroId);
// The server's limit on heroes in the party (0 until it is told).
void CharCliHeroSetLimit (unsigned limit); // Only the tests call this.
unsigned CharCliHeroGetLimit ();
// Hero requests on the game connection; callers check that the player is
// in an outpost. The add (CHAR_MSG_HERO_ADD {hero id}) takes a hero id 1 ..
// CHAR_HERO_ID_LAST - 1; the kick (CHAR_MSG_HERO_KICK {hero id}) 1 ..
// CHAR_HERO_ID_LAST, where CHAR_HERO_ID_LAST asks for every hero. Another
// hero id is refused (logged); false when nothing was sent.
constexpr uint32_t CHAR_MSG_HERO_ADD = 33;
constexpr uint32_t CHAR_MSG_HERO_KICK = 34;
bool CharCliHeroAdd (unsigned heroId);
bool CharCliHeroKick (unsigned heroId);
// The agent of the next pet record from *cursor (0 at the start),
// advancing it; 0 at the end.
unsigned CharCliPetEnumNext (unsigned * cursor);
// The character's party-mode option; a change broadcasts
// UI_MSG_PARTY_MODE_OPTION_CHANGED {value}.
constexpr uint32_t UI_MSG_PARTY_MODE_OPTION_CHANGED = 0x10000035;
void CharCliSetPartyModeOption (bool on);
bool CharCliHasPartyModeOption ();
// The observer's camera box: game message CHAR_MSG_GAME_VIEW {flag} on the
// game connection (false, logged, without one).
constexpr uint32_t CHAR_MSG_GAME_VIEW = 35;
bool CharCliSendGameViewMsg (uint32_t flag);
// ---------------------------------------------------------------------------
// Hireable henchmen and an agent's class record.

// An agent whose class flags have this bit can be hired as a henchman.
constexpr uint32_t CHAR_CLASS_FLAG_HIREABLE = 0x10;
// Posted when an agent becomes or stops being hireable (its class flags
// gain or lose the bit, or its record goes): {agent}.
constexpr uint32_t UI_MSG_HENCHMAN_AVAILABLE = 0x10000036;
constexpr uint32_t UI_MSG_HENCHMAN_UNAVAILABLE = 0x10000037;
// The agent id of the next hireable henchman from the cursor (0 to
// start), 0 at the end; in the order of the agent records.
unsigned CharCliHenchmanEnum (unsigned * cursor);
// The agent's class record; false, and out untouched, for an agent the
// client holds no record of.
[[nodiscard]] bool CharCliAgentGetMonsterClass (unsigned agentId, CharClassData * out);

// The looks of heroes (by hero id) and pets (by agent) as the server
// describes them, for their dolls: a model file and its geometry. A hero id
// past CHAR_HERO_ID_LAST, pet agent 0 or a pet past CHAR_PETS_MAX is
// refused, logged; a look of {0, 0} is none.
bool CharCliHeroSetLook (unsigned heroId, const CharMonsterClass & look);
CharMonsterClass CharCliHeroGetLook (unsigned heroId);
bool CharCliPetSetLook (unsigned agentId, const CharMonsterClass & look);
CharMonsterClass CharCliPetGetLook (unsigned agentId);
void CharCliLooksRemoveAll (); // Only the tests call this.

// Mercenaries: hero slots (hero ids CHAR_MERCENARY_HERO_FIRST ..
// CHAR_MERCENARY_HERO_LAST) dressed as one of the player's characters. A
// slot holds a mercenary while it has a look: the character's appearance
// word and its five composite parts {id (low 16 bits the part, high 16 bits
// its kind), value}. The create request stores the look given (the
// player's own, which the caller reads from the composite appearance),
// kicks the hero when in an outpost (CHAR_MSG_HERO_KICK) and sends
// CHAR_MSG_MERCENARY {hero, chatter + 1}; the delete request disables the
// hero, clears its look, kicks it when in an outpost and sends
// CHAR_MSG_MERCENARY {hero, 0}. A hero id past the slots or a chatter line
// past CHAR_MERCENARY_CHATTER_LINES is refused (logged); false when nothing
// was sent.
constexpr uint32_t CHAR_MSG_MERCENARY = 93;
constexpr unsigned CHAR_MERCENARY_HERO_FIRST = 28;
constexpr unsigned CHAR_MERCENARY_HERO_LAST = 35;
constexpr unsigned CHAR_MERCENARY_PARTS = 5;
constexpr unsigned CHAR_MERCENARY_CHATTER_LINES = 14;
struct CharMercenaryLook {
    uint32_t appearance;
    uint32_t partIds[CHAR_MERCENARY_PARTS];
    uint32_t partValues[CHAR_MERCENARY_PARTS];
};
bool CharCliMercenarySetLook (unsigned heroId, const CharMercenaryLook & look);
void CharCliMercenaryClearLook (unsigned heroId);
// Null for a slot without a mercenary (or a hero id past the slots).
const CharMercenaryLook * CharCliMercenaryGetLook (unsigned heroId);
bool CharCliMercenaryCreate (unsigned heroId, unsigned chatter, const CharMercenaryLook & own, bool outpost);
bool CharCliMercenaryDelete (unsigned heroId, bool outpost);
// ---------------------------------------------------------------------------
// What the server reports characters doing in a fight (net/PROTOCOL.md,
// "Fight records"): attacks, the waits for their blows, damage, casts and
// their ends, and attack speeds. Each record is checked here and handed,
// in the order it came, to the action sink the character views install;
// a record out of its range, or one without a sink, is refused (logged)
// and the connection stays.
constexpr uint32_t CHAR_MSG_FIGHT_ATTACK = 0x7e70; // {agent, target, value}
constexpr uint32_t CHAR_MSG_FIGHT_AWAIT = 0x7e71; // {agent, kind}
constexpr uint32_t CHAR_MSG_FIGHT_STOP_ATTACK = 0x7e72; // {agent}
constexpr uint32_t CHAR_MSG_FIGHT_DAMAGE = 0x7e73; // {agent, source, amount (f32), skill, flags}
constexpr uint32_t CHAR_MSG_FIGHT_CAST_TIME = 0x7e74; // {agent, seconds (f32)}
constexpr uint32_t CHAR_MSG_FIGHT_CAST = 0x7e75; // {agent, target, skill}
constexpr uint32_t CHAR_MSG_FIGHT_SKILL_END = 0x7e76; // {agent, kind}
constexpr uint32_t CHAR_MSG_FIGHT_ATTACK_SPEED = 0x7e77; // {agent, interval (f32), modifier (f32)}
constexpr uint32_t CHAR_MSG_FIGHT_SKILL_ATTACK = 0x7e78; // {agent, target, skill}
constexpr uint32_t CHAR_MSG_FIGHT_LAUNCH = 0x7e79; // {agent, x (f32), y (f32), plane, flight (f32), effect, key}
constexpr uint32_t CHAR_MSG_FIGHT_GROUP = 0x7e7a; // {agent, key, sound}
constexpr uint32_t CHAR_MSG_FIGHT_HIT_RESULT = 0x7e7b; // {victim, attacker, result 0..4}
constexpr uint32_t CHAR_MSG_FIGHT_STATUS = 0x7e7c; // {agent, status word}
constexpr uint32_t CHAR_MSG_FIGHT_KNOCK_DOWN = 0x7e7d; // {agent, seconds (f32) (0, 60]}
constexpr uint32_t CHAR_FIGHT_RESULTS = 5;
// The waits of CHAR_MSG_FIGHT_AWAIT: for the blow's hit or a projectile's
// impact, of an attack or of a skill (quiet: the victim's reaction makes
// no sound).
constexpr uint32_t CHAR_FIGHT_AWAIT_HIT = 0;
constexpr uint32_t CHAR_FIGHT_AWAIT_IMPACT = 1;
constexpr uint32_t CHAR_FIGHT_AWAIT_SKILL_HIT = 2;
constexpr uint32_t CHAR_FIGHT_AWAIT_SKILL_IMPACT = 3;
constexpr uint32_t CHAR_FIGHT_AWAIT_SKILL_HIT_QUIET = 4;
constexpr uint32_t CHAR_FIGHT_AWAITS = 5;
// The ends of CHAR_MSG_FIGHT_SKILL_END.
constexpr uint32_t CHAR_FIGHT_SKILL_CANCEL = 0;
constexpr uint32_t CHAR_FIGHT_SKILL_INTERRUPT = 1;
// Damage flags the server may send: a critical blow, shown without moving
// the stored health, a blow without a reaction (a killing blow).
constexpr uint32_t CHAR_FIGHT_DAMAGE_CRITICAL = 0x1;
constexpr uint32_t CHAR_FIGHT_DAMAGE_SHOW_ONLY = 0x2;
constexpr uint32_t CHAR_FIGHT_DAMAGE_NO_REACTION = 0x10000;
constexpr uint32_t CHAR_FIGHT_DAMAGE_FLAGS = CHAR_FIGHT_DAMAGE_CRITICAL | CHAR_FIGHT_DAMAGE_SHOW_ONLY | CHAR_FIGHT_DAMAGE_NO_REACTION;
// Agents (and targets; a target may be 0, none) are below this; damage is
// at most this fraction of the health either way, a cast time at most
// CHAR_FIGHT_CAST_SECONDS_MAX seconds, an attack interval at most
// CHAR_FIGHT_INTERVAL_MAX seconds and its modifier at most
// CHAR_FIGHT_MODIFIER_MAX, each a finite number.
constexpr uint32_t CHAR_FIGHT_AGENT_LIMIT = 65536;
constexpr float CHAR_FIGHT_DAMAGE_MAX = 100;
constexpr float CHAR_FIGHT_CAST_SECONDS_MAX = 60;
constexpr float CHAR_FIGHT_INTERVAL_MAX = 60;
constexpr float CHAR_FIGHT_MODIFIER_MAX = 100;
// A launch flies at most this long (seconds) to a finite point, its
// effect a file id a path can name.
constexpr float CHAR_FIGHT_FLIGHT_MAX = 60;
// A knock-down lasts more than 0 and at most this many seconds.
constexpr float CHAR_FIGHT_KNOCK_DOWN_MAX = 60;
// Where the checked records go (each entry must be set).
struct CharFightSink {
    void (*attack)(uint32_t agent, uint32_t target, uint32_t value);
    void (*awaitHit)(uint32_t agent);
    void (*awaitImpact)(uint32_t agent);
    void (*skillAwaitHit)(uint32_t agent);
    void (*skillAwaitImpact)(uint32_t agent);
    void (*skillAwaitHitQuiet)(uint32_t agent);
    void (*stopAttack)(uint32_t agent);
    void (*damage)(uint32_t agent, uint32_t source, float amount, uint32_t skill, uint32_t flags);
    void (*setCastTime)(uint32_t agent, float seconds);
    void (*cast)(uint32_t agent, uint32_t target, uint32_t skill);
    void (*cancelSkill)(uint32_t agent);
    void (*interruptSkill)(uint32_t agent);
    void (*setAttackInterval)(uint32_t agent, float interval, float modifier);
    void (*skillAttack)(uint32_t agent, uint32_t target, uint32_t skill);
    void (*launch)(uint32_t agent, float x, float y, uint32_t plane, float flight, uint32_t effect, uint32_t key);
    void (*group)(uint32_t agent, uint32_t key, uint32_t sound);
    void (*hitResult)(uint32_t victim, uint32_t attacker, uint32_t result);
    void (*changeStatus)(uint32_t agent, uint32_t status);
    void (*knockDown)(uint32_t agent, float seconds);
};
// Installs the sink (null removes it); the sink must outlive its use.
void CharCliSetFightSink (const CharFightSink * sink);
// The handler of every fight record (as parsed: the code, then 32-bit
// slots); it never ends the connection.
unsigned CharCliOnFightRecord (void * owner, MsgConn * conn, const void * record, unsigned bytes);

// ---------------------------------------------------------------------------
// The controlled character's actions on another agent, on the game
// connection (the core action menu and the game view's clicks send them):
// CHAR_MSG_ATTACK_AGENT {agent, call-out}, CHAR_MSG_GO_TO_AGENT {agent},
// CHAR_MSG_TALK_TO_AGENT {agent, call-out}, CHAR_MSG_PICK_UP_ITEM {agent,
// call-out} and CHAR_MSG_USE_GADGET {agent, call-out}. False, nothing
// sent (logged): no controlled character, one that is blocked, agent 0 or
// no game connection.
constexpr uint32_t CHAR_MSG_ATTACK_AGENT = 45;
constexpr uint32_t CHAR_MSG_GO_TO_AGENT = 58;
constexpr uint32_t CHAR_MSG_TALK_TO_AGENT = 64;
constexpr uint32_t CHAR_MSG_PICK_UP_ITEM = 70;
constexpr uint32_t CHAR_MSG_USE_GADGET = 88;
bool CharCliAttackAgent (unsigned agentId, bool callOut);
bool CharCliGoToAgent (unsigned agentId);
bool CharCliTalkToAgent (unsigned agentId, bool callOut);
bool CharCliPickUpItem (unsigned agentId, bool callOut);
bool CharCliUseGadget (unsigned agentId, bool callOut);

// Heroes' and pets' looks and characters' combo states as the game server
// sends them (this project's own records, on the character channel):
// CHAR_MSG_HERO_LOOK {hero id, model file id, geometry file id},
// CHAR_MSG_PET_LOOK {pet agent, model file id, geometry file id} and
// CHAR_MSG_COMBO_STATE {agent, state}. Looks are kept as the setters above
// keep them; a record they refuse is dropped (logged). A look taken is
// broadcast as UI_MSG_AGENT_LOOK_CHANGED, the agent id as the message
// itself, for the dolls that show it (a hero's only once its record names
// its agent).
constexpr uint32_t UI_MSG_AGENT_LOOK_CHANGED = 0x10000502;
constexpr uint32_t CHAR_MSG_HERO_LOOK = 0x7e50;
constexpr uint32_t CHAR_MSG_PET_LOOK = 0x7e51;
constexpr uint32_t CHAR_MSG_COMBO_STATE = 0x7e52;
// The combo state a character's last attack skill left for the next one:
// 0 none, 1 .. CHAR_COMBO_STATES - 1. The client keeps states other than 0
// of at most CHAR_COMBO_AGENTS_MAX agents; agent 0, a state past the last
// or an agent past the bound is refused (logged, false). A change is
// broadcast as UI_MSG_AGENT_COMBO_STATE {agent, state}; a repeat is not.
constexpr unsigned CHAR_COMBO_STATES = 4;
constexpr unsigned CHAR_COMBO_AGENTS_MAX = 64;
constexpr uint32_t UI_MSG_AGENT_COMBO_STATE = 0x10000501;
struct CharMsgComboState {
    uint32_t agent;
    uint32_t state;
};
bool CharCliAgentSetComboState (unsigned agentId, uint32_t state);
uint32_t CharCliAgentGetComboState (unsigned agentId);
void CharCliComboStatesRemoveAll (); // Only the tests call this.

// The character's score entry: the first team series of the score history
// that holds a slice, with its slice count and the latest slice's values
// by score type. False (the entry left as it was) while the history is
// empty.
struct CharScoreEntry {
    unsigned team;
    unsigned slices;
    uint8_t latest[CHAR_SCORES_TEAM];
};
bool CharCliScoreGet (CharScoreEntry * entry);

// ---------------------------------------------------------------------------
// The characters of the map: agents of definition ZQ_AGENTDEF_CHAR. The
// character client registers the definition's factory
// (CharCliWorldRegister, with the game context); an agent's def value
// names what it is: a player id (below CHAR_CLASS_MONSTER_BASE) or a
// monster class (CHAR_CLASS_MONSTER_BASE + class id). Once the agent stands
// in both worlds its view is made through the view sink, removed with the
// agent; a def value that names no known monster class (no model file) or
// neither kind gets no view (logged). The view of the controlled agent
// takes the camera's focus, so do later changes of the controlled agent.
constexpr uint32_t CHAR_CLASS_MONSTER_BASE = 0x20000000;
constexpr uint32_t CHAR_CLASS_PLAYER_BASE = 0x30000000;
void CharCliWorldRegister ();
struct CharViewSink {
    void (*create)(uint32_t agent, uint32_t classKey); // a monster
    void (*createEx)(uint32_t agent, uint32_t classKey, uint32_t player); // a player's character
    void (*destroy)(uint32_t agent);
    void (*equip)(uint32_t agent, unsigned hand, uint16_t item); // item 0: the hand empties
    void (*refresh)(uint32_t agent); // the appearance is built again
    void (*focus)(uint32_t agent);
    bool (*exists)(uint32_t agent);
};
// Installs the sink (null removes it); the sink must outlive its use.
void CharCliSetViewSink (const CharViewSink * sink);
// The agent's def value as its factory took it (0 for an agent of no
// character).
uint32_t CharCliAgentGetDefValue (unsigned agentId);

// The game server's records of the map's characters (net/PROTOCOL.md,
// "Characters in the map"): a monster class {class id, model file, skin
// file} (CHAR_MSG_MONSTER_CLASS; a class past the table or a model file
// id that names no file is refused, logged) and what a character holds in
// a hand (CHAR_MSG_HAND_ITEM {agent, hand 0 or 1, item, 0 none}; refused,
// logged, for an agent with no character or a hand past the two); the
// hand goes to the view.
constexpr uint32_t CHAR_MSG_MONSTER_CLASS = 0x7e62;
constexpr uint32_t CHAR_MSG_HAND_ITEM = 0x7e63;

// The controlled character's own moves go to the server beside moving it
// in the client world: CHAR_MSG_MOVE {x, y (f32 bits), plane, facing code
// = the movement kind}, CHAR_MSG_STOP {x, y (f32 bits), plane} and
// CHAR_MSG_TURN {rate in [-1, 1] (f32), facing x, y (f32)}.
constexpr uint32_t CHAR_MSG_MOVE = 0x7e64;
constexpr uint32_t CHAR_MSG_STOP = 0x7e65;
constexpr uint32_t CHAR_MSG_TURN = 0x7e66;
// The turning speed at rate 1, radians per second (120 degrees).
constexpr float CHAR_TURN_RADIANS_PER_SECOND = 2.0943952f;
