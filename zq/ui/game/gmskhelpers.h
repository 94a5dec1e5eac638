// The skill windows' shared helpers: a skill's type text, its description
// with its rank-dependent numbers, its activation time, the attribute rank
// that applies to it, whether it can be used in the current map, and the
// use of a skill bar slot. They hold no state. Skill id 0 stands for no
// skill; the functions but GmSkillIsUsable require a non-zero skill id.
#pragma once

#include <cstdint>

// The text id naming the skill's type; plain drops the elite, touch and
// half-range qualifiers.
uint32_t GmSkillGetTypeTextId (uint32_t skillId, bool plain);
// The plain type text (coded).
const wchar_t * GmSkillGetTypeText (uint32_t skillId);
// The attribute's name, or the empty text when the skill has none.
const wchar_t * GmSkillGetAttribText (uint32_t skillId);
// Type, description over the ranks lowRank..highRank and attribute in one
// coded text, the concise or the full description.
const wchar_t * GmSkillGetDescription (uint32_t skillId, unsigned lowRank, unsigned highRank, bool concise);
// The description over ranks 0..12 (attribute skills) or 0..15 (title
// skills), concise as preference flag 50 says.
const wchar_t * GmSkillGetDescriptionRange (uint32_t skillId);
// The description at one rank, concise as preference flag 50 says.
const wchar_t * GmSkillGetDescriptionAtRank (uint32_t skillId, unsigned rank);
// The rank that scales the skill for the agent.
unsigned GmSkillGetAttribRank (uint32_t skillId, uint32_t agentId);
float GmSkillGetActivationTime (uint32_t skillId);
// A time in whole units and quarters (seconds >= 0), coded.
const wchar_t * GmFormatQuarters (float seconds);
bool GmSkillIsUsable (uint32_t skillId);
// Uses the skill in a skill bar slot (0..7) of the agent, choosing its
// target; the character client's status.
int GmSkillUseHotKey (uint32_t agentId, unsigned slot);
// The skill's name (coded).
const wchar_t * GmSkillGetName (uint32_t skillId);
