// The rules that apply templates to characters, and the capture of a
// character's build.
#include "zq/ui/game/templates/templates.h"

#include "base/rtl/array.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/const/const.h"
#include "zq/item/cli/itemcli.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/game/gmitemhelpers.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "engine/text/text.h"

namespace {

// Equipment slots 0 and 1 hold weapons; the others are armour.
constexpr unsigned FIRST_ARMOR_SLOT = 2;
// Takes the place of the agent's name in the wrong-profession message when the agent has none.
constexpr uint32_t TEMPLATES_TEXT_EMPTY = 3;

// Does a skill or attribute of this profession fit the template's
// professions (0: every character's)?
bool Fits (unsigned profession, const AccountTemplateDataSkill & r) {
    // With primary 1 and no secondary, professions 0 and 1 fit and 2 does not. With secondary 2 it
    // fits as well.
    return profession == 0 || profession == r.profPrimary || (r.profSecondary && profession == r.profSecondary);
}

} // namespace

// Follows at most one link and then applies the one fixed replacement. The order matters: a skill
// whose link leads to the replaced one is replaced too.
uint32_t TemplatesNormalizeSkill (uint32_t skillId) {
    const SkillData & row = ConstSkillGetData(skillId);
    if (row.words[SKILL_WORD_LINKED] != SKILL_NONE && (row.words[SKILL_WORD_FLAGS] & TEMPLATES_SKILL_FLAG_USE_LINKED))
        skillId = row.words[SKILL_WORD_LINKED];
    return skillId == TEMPLATES_SKILL_REPLACED ? TEMPLATES_SKILL_REPLACEMENT : skillId;
}

// Apart from observer mode, which ends the check at once, the tests all run, so flags can hold
// several reasons together. The result is true exactly when none was found.
bool TemplatesSkillsCanApply (unsigned agentId, const AccountTemplateDataSkill & record, uint32_t * flags) {
    // Lets a caller pass null for flags: the code below writes to the local instead and needs no
    // further tests.
    uint32_t local;
    uint32_t & f = flags ? *flags : local;
    f = 0;
    if (MissionCliIsObserver()) {
        f |= TEMPLATE_APPLY_ERROR_PLACE;
        return false;
    }
    if (MissionCliGetMap() != MISSION_MAP_OUTPOST)
        f |= TEMPLATE_APPLY_ERROR_PLACE;
    if (CharCliAgentGetPrimaryProf(agentId) != record.profPrimary)
        f |= TEMPLATE_APPLY_ERROR_PROFESSION;
    // Heroes may take any secondary profession; only the player's own is
    // checked against what it has unlocked.
    if (AccountTemplateSkillUsesSecondary(record) && agentId == CharCliAgentGetControlled() && record.profSecondary < 32 && !(CharCliAgentGetSecondaryProfMask(agentId) >> record.profSecondary & 1))
        f |= TEMPLATE_APPLY_ERROR_SECONDARY;
    return f == 0;
}

bool TemplatesEquipmentCanApply (unsigned agentId, const AccountTemplateDataEquip & record, uint32_t * flags, uint32_t * profession) {
    uint32_t localFlags, localProfession;
    uint32_t & f = flags ? *flags : localFlags;
    uint32_t & p = profession ? *profession : localProfession;
    f = 0;
    if (MissionCliIsObserver()) {
        f |= TEMPLATE_APPLY_ERROR_PLACE;
        return false;
    }
    // This refusal sets no flag, so the caller gets false with flags 0, and
    // TemplatesGetCanApplyError has no text for it.
    if (agentId == CharCliAgentGetControlled() && !CharCliIsFlag11Set())
        return false;
    // CONST_PROFESSIONS stands for no profession, and it stays in place when none of the armour is
    // bound to one.
    p = CONST_PROFESSIONS;
    if (MissionCliGetMap() != MISSION_MAP_OUTPOST)
        f |= TEMPLATE_APPLY_ERROR_PLACE;
    const unsigned primary = CharCliAgentGetPrimaryProf(agentId);
    // The count comes with the record, so it is limited to the size of the array before it is used
    // as a bound.
    const unsigned count = record.count < ACCOUNT_TEMPLATE_EQUIP_ENTRIES ? record.count : ACCOUNT_TEMPLATE_EQUIP_ENTRIES;
    for (unsigned i = 0; i < count; ++i) {
        const AccountTemplateEquipEntry & e = record.entry[i];
        if (e.equipSlot < FIRST_ARMOR_SLOT)
            continue;
        // Notes the profession that a piece is bound to. The last bound one stays in p, while the
        // flag, once set by a mismatch, remains. An agent of primary 1 with pieces bound to 1 and
        // then 2 gets the flag and p = 2.
        auto take = [&] (uint32_t bound) {
            if (bound == CONST_PROFESSIONS)
                return;
            p = bound;
            if (bound != primary)
                f |= TEMPLATE_APPLY_ERROR_PROFESSION;
        };
        // A piece with a PvP item is judged by that item alone; its upgrades count only when the
        // entry names no item.
        if (e.pvpItemIndex) {
            take(ConstItemPvpGetItem(e.pvpItemIndex).profession);
        } else {
            const unsigned upgrades = e.unlockCount < ACCOUNT_TEMPLATE_UPGRADES ? e.unlockCount : ACCOUNT_TEMPLATE_UPGRADES;
            // Counts down, so when several upgrades are bound, the one nearest the front of the
            // entry is written to p last.
            for (unsigned u = upgrades; u-- > 0;)
                take(ConstItemPvpGetUnlock(e.unlockId[u]).profession);
        }
    }
    return f == 0;
}

void TemplatesSkillsApply (unsigned agentId, const AccountTemplateDataSkill & record) {
    if (!TemplatesSkillsCanApply(agentId, record, nullptr) || CharCliAgentGetPrimaryProf(agentId) != record.profPrimary)
        return;
    // The secondary profession goes first, because the attributes and skills sent after it may
    // belong to that profession.
    if (AccountTemplateSkillUsesSecondary(record))
        CharCliSendSecondaryProfChange(agentId, record.profSecondary);
    const unsigned count = record.attribCount < ACCOUNT_TEMPLATE_ATTRIBS ? record.attribCount : ACCOUNT_TEMPLATE_ATTRIBS;
    CharCliAttribSendSet(agentId, count, record.attrib, record.attribValue);
    CharCliSkillBarLoad(agentId, ACCOUNT_TEMPLATE_SKILLS, record.skill);
}

// Works slot by slot after the check for the whole record. An entry that can't be applied is
// skipped, and the others still go through.
void TemplatesEquipmentApply (unsigned agentId, const AccountTemplateDataEquip & record) {
    if (!TemplatesEquipmentCanApply(agentId, record, nullptr, nullptr))
        return;
    const unsigned inventory = GmItemGetAgentEquip(agentId);
    const bool player = agentId == CharCliAgentGetControlled();
    const unsigned count = record.count < ACCOUNT_TEMPLATE_EQUIP_ENTRIES ? record.count : ACCOUNT_TEMPLATE_EQUIP_ENTRIES;
    for (unsigned i = 0; i < count; ++i) {
        const AccountTemplateEquipEntry & e = record.entry[i];
        // An item of 0 is an empty slot, which may be filled. A worn item without the PvP flag is
        // left where it is.
        const unsigned item = ItemCliGetEquippedItem(inventory, e.equipSlot, nullptr);
        if (item && !(ItemCliGetData(item).flags & ITEM_FLAG_PVP_ITEM))
            continue;
        // The record's item comes first. An entry without one, meaning upgrades alone, takes the
        // item that the player wears in that slot. If the slot is empty too, the player's entry is
        // skipped, while another agent's is sent with index 0.
        unsigned index = e.pvpItemIndex;
        if (!index && item && player)
            index = ItemCliGetPvpItemIndex(item);
        if (!index && player)
            continue;
        (void)ItemCliCreatePvpItem(inventory, index, e.unlockCount, e.unlockId, e.color, e.equipSlot, ITEM_PVP_KEEP_IN_BAG);
    }
}

// Turns the flags into one message, the wrong profession before the locked secondary. False means
// that there is no text for these flags, for instance with the place error alone, and text is then
// left empty.
bool TemplatesGetCanApplyError (unsigned agentId, uint32_t flags, unsigned profession, unsigned secondary, TArray<wchar_t> * text) {
    ASSERT(text);
    text->ArraySetCount(0);
    if (flags & TEMPLATE_APPLY_ERROR_PROFESSION) {
        // The arrays own the coded strings whose pointers go into the format call, so they have to
        // live until it returns.
        TArray<wchar_t> mine, theirs, name;
        TextEncodeTo(&mine, ConstCharGetProfessionName(profession));
        TextEncodeTo(&theirs, ConstCharGetProfessionName(CharCliAgentGetPrimaryProf(agentId)));
        const wchar_t * agentName = CharCliAgentGetName(agentId);
        if (!agentName || !*agentName)
            agentName = TextEncodeTo(&name, TEMPLATES_TEXT_EMPTY);
        TextEncodeFormatTo(text, TEMPLATES_TEXT_WRONG_PROFESSION, 10, mine.Ptr(), 11, theirs.Ptr(), 12, agentName, 0);
        return true;
    }
    if ((flags & TEMPLATE_APPLY_ERROR_SECONDARY) && agentId == CharCliAgentGetControlled() && secondary != CHAR_PROFESSION_NONE) {
        TArray<wchar_t> second;
        TextEncodeTo(&second, ConstCharGetProfessionName(secondary));
        TextEncodeFormatTo(text, TEMPLATES_TEXT_SECONDARY_LOCKED, 10, second.Ptr(), 0);
        return true;
    }
    return false;
}

// Captures the build in an order that matters: the professions first, since Fits checks attributes
// and skills against them, and the unused secondary last.
void TemplatesSkillsFromAgent (unsigned agentId, AccountTemplateDataSkill * record) {
    ASSERT(record);
    *record = {};
    record->profPrimary = CharCliAgentGetPrimaryProf(agentId);
    record->profSecondary = CharCliAgentGetSecondaryProf(agentId);
    // The build is the server's data: entries a template cannot hold are
    // left out, so the record can always be made a code.
    if (record->profPrimary < 1 || record->profPrimary >= CONST_PROFESSIONS)
        record->profPrimary = CHAR_PROFESSION_NONE;
    if (record->profSecondary >= CONST_PROFESSIONS)
        record->profSecondary = CHAR_PROFESSION_NONE;
    unsigned iterator = 0;
    while (const CharAttribEntry * e = CharCliAttribEnum(agentId, &iterator)) {
        if (record->attribCount >= ACCOUNT_TEMPLATE_MAX_ATTRIBS)
            break; // the codec carries at most 11
        // An attribute without points carries nothing, so it takes up none of the record's limited
        // entries.
        if (!e->points)
            continue;
        // The range test stands first so that the profession is not looked up for an attribute out
        // of range. What fails is logged and skipped, and the rest of the build is still captured.
        if (e->attrib >= CHAR_ATTRIBS || e->points > ACCOUNT_TEMPLATE_MAX_POINTS || !Fits(ConstAttribGetProfession(e->attrib), *record)) {
            LogMsg(1, "Templates: attribute %u (%u points) of agent %u left out", e->attrib, e->points, agentId);
            continue;
        }
        record->attrib[record->attribCount] = e->attrib;
        record->attribValue[record->attribCount] = e->points;
        ++record->attribCount;
    }
    // The test takes one off after comparing, so the unsigned slot runs from the last down to 0
    // and stops without wrapping.
    for (unsigned slot = ACCOUNT_TEMPLATE_SKILLS; slot-- > 0;) {
        uint32_t skill, value;
        CharCliSkillGetHotKeyState(agentId, slot, &skill, &value);
        // Normalized before the checks, so that they judge the skill that is going to be stored
        // and not the one it came from.
        skill = TemplatesNormalizeSkill(skill);
        // A skill of 0 is an empty slot and passes. One that fails is stored as 0, so the other
        // skills keep their slots.
        if (skill >= SKILLS || (skill && !Fits(ConstSkillGetProfession(skill), *record))) {
            LogMsg(1, "Templates: skill %u of agent %u left out", skill, agentId);
            skill = 0;
        }
        record->skill[slot] = skill;
    }
    // Has to come after both loops: whether the secondary is used shows only once the attributes
    // and skills are in the record.
    AccountTemplateSkillDropUnusedSecondary(record);
}

// Any return of false leaves the record empty, whether the inventory gave no template or the
// result was out of range.
bool TemplatesEquipmentFromInventory (unsigned inventory, AccountTemplateDataEquip * record) {
    ASSERT(record);
    *record = {};
    ItemEquipTemplate t;
    if (!ItemCliGetEquipTemplate(inventory, &t))
        return false;
    const unsigned count = t.count < ITEM_EQUIP_TEMPLATE_ENTRIES ? t.count : ITEM_EQUIP_TEMPLATE_ENTRIES;
    // Two limits hold at once: i stays within the source array, and the record's own count within
    // its array, which may have another size.
    for (unsigned i = 0; i < count && record->count < ACCOUNT_TEMPLATE_EQUIP_ENTRIES; ++i) {
        const ItemEquipTemplateEntry & e = t.entry[i];
        // Skipped before an entry is claimed, so the record stays without gaps: source slots 6, 7
        // and 9 become entries 0 and 1.
        if (e.equipSlot == 7 || e.equipSlot == 8)
            continue;
        AccountTemplateEquipEntry & out = record->entry[record->count++];
        out = { e.equipSlot, e.pvpItemIndex, e.unlockCount, { e.unlockId[0], e.unlockId[1], e.unlockId[2] }, e.color };
    }
    // The server's data: a template out of range is not taken.
    if (!AccountTemplateEquipIsValid(*record)) {
        // The entries are already in the record at this point, so it is cleared again before
        // returning.
        LogMsg(1, "Templates: the equipment template of inventory %u is out of range", inventory);
        *record = {};
        return false;
    }
    return true;
}
