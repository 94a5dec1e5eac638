// The key map's commands, their default keys, and the interface's text
// styles.
#include "zq/const/const.h"

#include <cstdio>

namespace {

struct CommandRow {
    uint32_t command;
    const wchar_t * name;
    const wchar_t * description;
    uint32_t defaultKey; // 0: unbound
};

// The commands with names of their own, by the codes the game view acts on;
// the others are numbered actions.
const CommandRow s_commands[] = {
    { 128, L"Act on Target", L"Acts on the current target.", 0 },
    { 129, L"Weapon Set 1", L"Equips the first weapon set.", 0 },
    { 130, L"Weapon Set 2", L"Equips the second weapon set.", 0 },
    { 131, L"Weapon Set 3", L"Equips the third weapon set.", 0 },
    { 132, L"Weapon Set 4", L"Equips the fourth weapon set.", 0 },
    { 133, L"Close Windows", L"Closes every open window.", 0 },
    { 134, L"Cycle Weapon Sets", L"Equips the next weapon set.", 0 },
    { 136, L"Chat", L"Opens the chat input.", 20 },
    { 138, L"Attributes", L"Opens or closes the attributes.", 'H' },
    { 139, L"Inventory", L"Opens or closes the inventory.", 'I' },
    { 140, L"Map", L"Opens or closes the world map.", 'M' },
    { 141, L"Options", L"Opens or closes the options.", 42 },
    { 142, L"Quest Log", L"Opens or closes the quest log.", 'L' },
    { 143, L"Skills", L"Opens or closes the skills window.", 'K' },
    { 144, L"Look Behind", L"Looks behind while the key is held.", 0 },
    { 145, L"Strafe Left", L"Steps sideways to the left.", 'Q' },
    { 146, L"Strafe Right", L"Steps sideways to the right.", 'E' },
    { 147, L"Nearest Foe", L"Targets the nearest foe.", 'C' },
    { 148, L"Hold", L"While held, actions are also told to the party.", 7 },
    { 149, L"Next Foe", L"Targets the next foe.", 0 },
    { 161, L"Chat Window", L"Opens or closes the chat window.", 0 },
    { 162, L"Turn Left", L"Turns left while the key is held.", 'A' },
    { 163, L"Turn Right", L"Turns right while the key is held.", 'D' },
    { 172, L"Move Backward", L"Walks backward while the key is held.", 'S' },
    { 173, L"Move Forward", L"Walks forward while the key is held.", 'W' },
    { 177, L"Turn Around", L"Turns to face the other way.", 'X' },
    { 182, L"Mission Map", L"Opens or closes the mission map.", 'U' },
    { 183, L"Auto Run", L"Walks forward until told otherwise.", 'R' },
    { 184, L"All Bags", L"Opens or closes all bags.", 'B' },
    { 185, L"Friends", L"Opens or closes the friends list.", 'O' },
    { 186, L"Guild", L"Opens or closes the guild window.", 'G' },
    { 189, L"Score Chart", L"Opens or closes the score chart.", 'J' },
    { 191, L"Party", L"Opens or closes the party window.", 'P' },
    { 193, L"Window Layout", L"Opens the window placements.", 0 },
    { 194, L"Observe", L"Opens or closes the observer.", 'N' },
    { 228, L"Help", L"Opens or closes the help.", 32 },
};

// Skill slots 1..8 on the digit keys.
constexpr uint32_t COMMAND_SKILL_FIRST = 164;
constexpr unsigned SKILL_SLOTS = 8;

wchar_t s_numbered[2][CONST_COMMAND_LAST - CONST_COMMAND_FIRST + 1][40];
uint32_t s_table[CONST_KEY_TABLE_ENTRIES];
bool s_tableBuilt;

const CommandRow * Find (uint32_t command) {
    for (const CommandRow & row : s_commands) {
        if (row.command == command)
            return &row;
    }
    return nullptr;
}

} // namespace

const wchar_t * ConstKeyGetCommandName (uint32_t command) {
    if (command < CONST_COMMAND_FIRST || command > CONST_COMMAND_LAST)
        return nullptr;
    if (const CommandRow * row = Find(command))
        return row->name;
    wchar_t * name = s_numbered[0][command - CONST_COMMAND_FIRST];
    if (command >= COMMAND_SKILL_FIRST && command < COMMAND_SKILL_FIRST + SKILL_SLOTS)
        swprintf(name, 40, L"Use Skill %u", command - COMMAND_SKILL_FIRST + 1);
    else
        swprintf(name, 40, L"Action %u", command - CONST_COMMAND_FIRST);
    return name;
}

const wchar_t * ConstKeyGetDescription (uint32_t command) {
    if (command < CONST_COMMAND_FIRST || command > CONST_COMMAND_LAST)
        return nullptr;
    if (const CommandRow * row = Find(command))
        return row->description;
    wchar_t * text = s_numbered[1][command - CONST_COMMAND_FIRST];
    swprintf(text, 40, L"Runs %ls.", ConstKeyGetCommandName(command));
    return text;
}

const uint32_t * ConstKeyGetTable () {
    if (!s_tableBuilt) {
        for (uint32_t key = 0; key < CONST_KEY_TABLE_ENTRIES; ++key)
            s_table[key] = key;
        for (const CommandRow & row : s_commands) {
            if (row.defaultKey)
                s_table[row.defaultKey] = row.command;
        }
        for (unsigned slot = 0; slot < SKILL_SLOTS; ++slot)
            s_table['1' + slot] = COMMAND_SKILL_FIRST + slot;
        s_tableBuilt = true;
    }
    return s_table;
}

namespace {

const ConstTxtStyle s_styles[CONST_TXT_STYLES] = {
    { 0, 0, 0xE6, 0xE6, 0xE6, 15.0f },
    { 1, CONST_TXT_EFFECT_BOLD, 0xFF, 0xFF, 0xFF, 15.0f },
    { 0, 0, 0xA0, 0xA0, 0xA0, 15.0f },
    { 0, CONST_TXT_EFFECT_SHADOW, 0xFF, 0xEA, 0xB8, 16.0f },
    { 0, CONST_TXT_EFFECT_SHADOW, 0x80, 0x80, 0x80, 16.0f },
    { 0, CONST_TXT_EFFECT_SHADOW | CONST_TXT_EFFECT_HOTKEY, 0xFF, 0xFF, 0x9C, 16.0f },
    { 2, CONST_TXT_EFFECT_OUTLINE, 0xFF, 0xFF, 0xFF, 17.0f },
    { 3, CONST_TXT_EFFECT_SHADOW_SOFT, 0xFF, 0xEA, 0xB8, 22.0f },
    { 4, CONST_TXT_EFFECT_SHADOW, 0xFF, 0xFF, 0xFF, 19.0f },
    { 6, CONST_TXT_EFFECT_OUTLINE | CONST_TXT_EFFECT_SHADOW, 0xFF, 0xFF, 0xFF, 20.0f },
    { 7, CONST_TXT_EFFECT_OUTLINE | CONST_TXT_EFFECT_SHADOW, 0xFF, 0xD7, 0x00, 32.0f },
    { 5, CONST_TXT_EFFECT_SHADOW_INVERSE, 0xFF, 0xFF, 0xFF, 24.0f },
    { 0, CONST_TXT_EFFECT_UNDERLINE, 0x6C, 0xC1, 0x6D, 15.0f },
    { 0, CONST_TXT_EFFECT_STRIKEOUT, 0x99, 0x99, 0x99, 15.0f },
    { 1, CONST_TXT_EFFECT_INVERSE, 0x01, 0x23, 0x45, 15.0f },
};

} // namespace

const ConstTxtStyle * ConstTxtStyleGet (unsigned index) {
    return index < CONST_TXT_STYLES ? &s_styles[index] : nullptr;
}
