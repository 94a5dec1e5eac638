// The skill windows' shared functions: the text naming a skill's type, its
// description with its rank-dependent numbers, its activation time, the
// rank that scales it for an agent, whether it may be used in the current
// map, and the use of a skill bar slot with the choice of its target.
//
// They hold no state. Texts are coded texts in the thread's text buffers.
// Skill id 0 is no skill: GmSkillIsUsable finds it usable; the other
// functions take a non-zero skill id.
#pragma once

#include <cstdint>

// Text ids of the skill texts.
constexpr uint32_t GM_SKILL_TEXT_EMPTY = 1;
constexpr uint32_t GM_SKILL_TEXT_MISSING = 3;
constexpr uint32_t GM_SKILL_TEXT_NUMBER = 4; // parameter 1
constexpr uint32_t GM_SKILL_TEXT_LITERAL = 8; // parameter 7
constexpr uint32_t GM_SKILL_TEXT_RANGE = 859; // parameters 1 .. 2
// The preference flag of concise descriptions and the value of the sealed
// deck's seed.
constexpr unsigned GM_SKILL_PREF_CONCISE = 50;
constexpr unsigned GM_SKILL_PREF_SEALED_SEED = 34;
// The highest rank a skill's numbers are given for.
constexpr unsigned GM_SKILL_RANK_MAX = 15;
constexpr unsigned GM_SKILL_RANK_ATTRIB_RANGE = 12;

// The text id naming the skill's type; plain drops the elite, touch and
// half-range qualifiers. A type, attack compatibility or global skill
// without a text logs and gives GM_SKILL_TEXT_MISSING.
uint32_t GmSkillGetTypeTextId (uint32_t skillId, bool plain);
const wchar_t * GmSkillGetTypeText (uint32_t skillId);
// The attribute's name, or the empty text for a skill without one.
const wchar_t * GmSkillGetAttribText (uint32_t skillId);
// Type, description with its numbers from rank low to rank high, and the
// attribute or title that scales them, in one text.
const wchar_t * GmSkillGetDescription (uint32_t skillId, unsigned lowRank, unsigned highRank, bool concise);
// Over ranks 0..12 (0..15 for a title skill) and at one rank, concise as
// the preference says.
const wchar_t * GmSkillGetDescriptionRange (uint32_t skillId);
const wchar_t * GmSkillGetDescriptionAtRank (uint32_t skillId, unsigned rank);
// The rank that scales the skill for the agent: its level in the skill's
// attribute, or for a title skill the controlled character's title rank
// (0 for any other agent, a hero among them).
unsigned GmSkillGetAttribRank (uint32_t skillId, unsigned agentId);
float GmSkillGetActivationTime (uint32_t skillId);
// A time in whole units and quarters: 0 (and a negative or not finite
// time) is the empty text, a positive time under an eighth one quarter.
const wchar_t * GmFormatQuarters (float seconds);
// Whether the skill may be used in the current map.
bool GmSkillIsUsable (uint32_t skillId);
// Uses the skill of the controlled character's hot key (slot below
// CHAR_SKILL_HOTKEYS) on the target the skill can take: the manual target,
// the character itself, or the automatic target (which then becomes the
// manual one). A character status (CHAR_SKILL_USE_*): an empty slot, or a
// map that is no game map (CHAR_SKILL_USE_CANNOT_ACT), sends nothing.
unsigned GmSkillUseHotKey (unsigned agentId, unsigned slot);
// The skill's name (coded).
const wchar_t * GmSkillGetName (uint32_t skillId);
