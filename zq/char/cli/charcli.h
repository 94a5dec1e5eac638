// The character client's records of agents and monster classes that the
// composite appearance reads: each agent's class flags, colour shift and
// composite ids, the monster classes' model and skin files, and the packed
// appearance word.
//
// The server's channel that fills them is not here yet: they are set
// through the setters below. Tables are bounded; a set past a bound is
// refused with a log line, and a query of an unknown agent or class
// answers for none (zeros, no ids).
#pragma once

#include <cstdint>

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
bool CharCliAgentSetClassFlags (unsigned agentId, uint32_t flags);
bool CharCliAgentSetColorShift (unsigned agentId, uint32_t colorShift);
bool CharCliAgentSetCompositeIds (unsigned agentId, unsigned count, const uint16_t ids[]);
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
// Zeros for a class past the table or never set.
CharMonsterClass CharCliMonsterClassGet (unsigned classId);

// Appearance word slots: 0 face (bits 15-19), 1 hair colour (10-14), 2
// hair style (24-29), 3 profession (20-23), 4 race (30-31), 5 height (1-4,
// signed), 6 sex (0), 7 skin colour (5-9). Height comes sign-extended.
constexpr unsigned CHAR_APPEARANCE_SLOTS = 8;
int32_t CharCliAppearanceUnpack (unsigned slot, uint32_t appearance);
uint32_t CharCliAppearancePack (const int32_t values[CHAR_APPEARANCE_SLOTS]);

// The agent the client controls (0 none), set as the agent channel names it.
void CharCliAgentSetControlled (unsigned agentId);
unsigned CharCliAgentGetControlled ();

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
bool CharCliBlurbAdd (const wchar_t codedText[], uint32_t flags);
void CharCliBlurbClear ();
// The line at *cursor (0 at the start), advancing it; false at the end.
bool CharCliBlurbEnum (unsigned * cursor, CharBlurb * line);
