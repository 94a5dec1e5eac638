// Skill and equipment templates in the game view: the rules that decide
// whether a template may be applied to a character, the reasons as coded
// text, applying a skill template and capturing a character's build.
#pragma once

#include "zq/account/cli/accountcli.h"

#include "base/rtl/array.h"

#include <cstdint>

// Why a template cannot be applied (a bit set).
constexpr uint32_t TEMPLATE_APPLY_ERROR_PLACE = 1; // observing, or not in an outpost
constexpr uint32_t TEMPLATE_APPLY_ERROR_SECONDARY = 2; // the secondary profession is not unlocked
constexpr uint32_t TEMPLATE_APPLY_ERROR_PROFESSION = 0x10; // another primary profession

// Text ids of the reasons.
constexpr uint32_t TEMPLATES_TEXT_WRONG_PROFESSION = 47356; // {10 template's, 11 target's profession, 12 target's name}
constexpr uint32_t TEMPLATES_TEXT_SECONDARY_LOCKED = 47352; // {10 the secondary profession}

// Skill ids the capture and chat codes store in place of another.
constexpr uint32_t TEMPLATES_SKILL_REPLACED = 3068;
constexpr uint32_t TEMPLATES_SKILL_REPLACEMENT = 411;
constexpr uint32_t TEMPLATES_SKILL_FLAG_USE_LINKED = 0x400000;

// True when the skill template may be applied to the target; flags (or
// null) receive the reasons when not.
bool TemplatesSkillsCanApply (unsigned agentId, const AccountTemplateDataSkill & record, uint32_t * flags);
// As above for equipment; profession (or null) receives the profession the
// template's armour is bound to (11: none). On the controlled character
// without player flag 11 the check fails with no reason and leaves the
// profession as it was.
bool TemplatesEquipmentCanApply (unsigned agentId, const AccountTemplateDataEquip & record, uint32_t * flags, uint32_t * profession);
// Asks the server to change the target's secondary profession (when the
// template uses it), attributes and skill bar, in that order; nothing when
// the check fails or the target's primary profession differs.
void TemplatesSkillsApply (unsigned agentId, const AccountTemplateDataSkill & record);
// The reason as coded text in text; false (text emptied) when the flags
// have none to show (the place flag alone has none).
bool TemplatesGetCanApplyError (unsigned agentId, uint32_t flags, unsigned profession, unsigned secondary, TArray<wchar_t> * text);
// The agent's build as a skill template record.
void TemplatesSkillsFromAgent (unsigned agentId, AccountTemplateDataSkill * record);
// A skill id as templates store it: the linked skill of a skill that uses
// it, then 3068 as 411.
uint32_t TemplatesNormalizeSkill (uint32_t skillId);
