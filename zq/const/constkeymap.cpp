// The key map's commands, their default keys, and the interface's text
// styles.
#include "zq/const/const.h"

#include "engine/text/text.h"

namespace {

// The commands the game acts on, a row a command or a series of them
// (weapon sets, party members, skill slots): the texts of their names and
// descriptions, which fill in the command's number in its series
// (numberBase for the first), and the default key of the first (0 unbound;
// the skill slots take the digit keys 1 to 8). Codes of no row are no
// command.
struct CommandRow {
    // Both ends are inclusive; a single command has first equal to last.
    uint32_t first, last;
    // 0 for the rows of a single command. A series split over two code ranges continues its count
    // here.
    uint32_t numberBase;
    uint32_t nameText;
    uint32_t descriptionText;
    // Later commands of a series take the key codes that follow this one, so a series with a
    // default key needs that many consecutive codes free.
    uint32_t defaultKey;
};

// Some series come in two rows that share their texts: 150 to 157 number 1 to 8, and 198 to 201 go
// on with 9 to 12. The ranges must not overlap, since Find stops at the first match. Default keys
// must not overlap either, or the later row would replace the earlier one in the key table.
const CommandRow s_commands[] = {
    { 128, 128, 0, 100088, 100089, 0 },
    { 129, 132, 1, 100090, 100091, 0 },
    { 133, 133, 0, 100092, 100093, 9 },
    { 134, 134, 0, 100094, 100095, 0 },
    { 135, 135, 0, 100096, 100097, 41 },
    { 136, 136, 0, 100098, 100099, 20 },
    { 137, 137, 0, 100100, 100101, 0 },
    { 138, 138, 0, 100102, 100103, 72 },
    { 139, 139, 0, 100104, 100105, 73 },
    { 140, 140, 0, 100106, 100107, 77 },
    { 141, 141, 0, 100108, 100109, 42 },
    { 142, 142, 0, 100110, 100111, 76 },
    { 143, 143, 0, 100112, 100113, 75 },
    { 144, 144, 0, 100114, 100115, 0 },
    { 145, 145, 0, 100116, 100117, 81 },
    { 146, 146, 0, 100118, 100119, 69 },
    { 147, 147, 0, 100120, 100121, 67 },
    { 148, 148, 0, 100122, 100123, 7 },
    { 149, 149, 0, 100124, 100125, 0 },
    { 150, 157, 1, 100126, 100127, 0 },
    { 158, 158, 0, 100128, 100129, 0 },
    { 159, 159, 0, 100130, 100131, 0 },
    { 160, 160, 0, 100132, 100133, 0 },
    { 161, 161, 0, 100134, 100135, 0 },
    { 162, 162, 0, 100136, 100137, 65 },
    { 163, 163, 0, 100138, 100139, 68 },
    { 164, 171, 1, 100140, 100141, '1' },
    { 172, 172, 0, 100142, 100143, 83 },
    { 173, 173, 0, 100144, 100145, 87 },
    { 175, 175, 0, 100146, 100147, 0 },
    { 176, 176, 0, 100148, 100149, 0 },
    { 177, 177, 0, 100150, 100151, 88 },
    { 178, 181, 1, 100152, 100153, 0 },
    { 182, 182, 0, 100154, 100155, 85 },
    { 183, 183, 0, 100156, 100157, 82 },
    { 184, 184, 0, 100158, 100159, 66 },
    { 185, 185, 0, 100160, 100161, 79 },
    { 186, 186, 0, 100162, 100163, 71 },
    { 188, 188, 0, 100164, 100165, 0 },
    { 189, 189, 0, 100166, 100167, 74 },
    { 190, 190, 0, 100168, 100169, 0 },
    { 191, 191, 0, 100170, 100171, 80 },
    { 193, 193, 0, 100172, 100173, 0 },
    { 194, 194, 0, 100174, 100175, 78 },
    { 195, 195, 0, 100176, 100177, 0 },
    { 196, 196, 0, 100178, 100179, 0 },
    { 197, 197, 0, 100180, 100181, 0 },
    { 198, 201, 9, 100126, 100127, 0 },
    { 202, 202, 0, 100182, 100183, 0 },
    { 203, 203, 0, 100184, 100185, 0 },
    { 204, 204, 0, 100186, 100187, 0 },
    { 205, 205, 0, 100188, 100189, 0 },
    { 206, 206, 0, 100190, 100191, 0 },
    { 207, 207, 0, 100192, 100193, 0 },
    { 208, 208, 0, 100194, 100195, 0 },
    { 209, 209, 0, 100196, 100197, 0 },
    { 210, 210, 0, 100198, 100199, 0 },
    { 211, 211, 0, 100200, 100201, 0 },
    { 212, 212, 0, 100202, 100203, 0 },
    { 213, 213, 0, 100204, 100205, 0 },
    { 214, 214, 0, 100206, 100207, 0 },
    { 215, 217, 1, 100208, 100209, 0 },
    { 218, 218, 0, 100210, 100211, 0 },
    { 219, 219, 0, 100212, 100213, 0 },
    { 220, 222, 1, 100214, 100215, 0 },
    { 223, 223, 0, 100216, 100217, 0 },
    { 224, 226, 1, 100218, 100219, 0 },
    { 227, 227, 0, 100220, 100221, 0 },
    { 228, 228, 0, 100222, 100223, 32 },
    { 229, 236, 1, 100224, 100225, 0 },
    { 237, 244, 1, 100226, 100227, 0 },
    { 245, 252, 1, 100228, 100229, 0 },
    { 253, 253, 0, 100230, 100231, 0 },
    { 254, 257, 4, 100218, 100219, 0 },
    { 258, 261, 4, 100208, 100209, 0 },
    { 262, 269, 1, 100232, 100233, 0 },
    { 270, 277, 1, 100234, 100235, 0 },
    { 278, 285, 1, 100236, 100237, 0 },
    { 286, 293, 1, 100238, 100239, 0 },
    { 294, 297, 4, 100214, 100215, 0 },
};

// Indexed by key code. An entry holds the command bound to that key by default, or the key code
// itself when there is none.
uint32_t s_table[CONST_KEY_TABLE_ENTRIES];
bool s_tableBuilt;

// A linear search by range. Codes between rows, such as 174, 187 and 192, give null, and this is
// what makes them no command.
const CommandRow * Find (uint32_t command) {
    for (const CommandRow & row : s_commands) {
        if (command >= row.first && command <= row.last)
            return &row;
    }
    return nullptr;
}

// The command must have a row, because the result of Find is used unchecked; both callers test it
// first.
const wchar_t * Encode (uint32_t command, uint32_t textId) {
    const CommandRow * row = Find(command);
    // The number is the command's place in its series: 153 gives 1 + 153 - 150 = 4, and 200 gives
    // 9 + 200 - 198 = 11. Single commands pass 0.
    return TextEncodeFormat(textId, TEXT_PARAM_NUMBER_FIRST, row->numberBase + command - row->first, 0);
}

} // namespace

bool ConstKeyIsCommand (uint32_t command) {
    return Find(command) != nullptr;
}

// Null for a code that is no command. Otherwise the encoded text carries the number, so commands
// of one series get different names.
const wchar_t * ConstKeyGetCommandName (uint32_t command) {
    const CommandRow * row = Find(command);
    return row ? Encode(command, row->nameText) : nullptr;
}

const wchar_t * ConstKeyGetDescription (uint32_t command) {
    const CommandRow * row = Find(command);
    return row ? Encode(command, row->descriptionText) : nullptr;
}

// Gives the bare text id without the number, so a whole series shares one result: 129 and 132 both
// give 100090. 0 means no command.
uint32_t ConstKeyGetCommandText (uint32_t command) {
    const CommandRow * row = Find(command);
    return row ? row->nameText : 0;
}

// Built on the first call and returned unchanged after that. Callers share the one static table
// and must not free it.
const uint32_t * ConstKeyGetTable () {
    if (!s_tableBuilt) {
        // The identity fill must come first, as the defaults below overwrite single entries of it.
        // The highest key they write is 88, so the table needs at least 89 entries.
        for (uint32_t key = 0; key < CONST_KEY_TABLE_ENTRIES; ++key)
            s_table[key] = key;
        // Unbound rows are skipped, or key 0 would be taken over by them. The skill row starts at
        // '1', code 49, so entry 49 becomes 164 and entry 56 becomes 171.
        for (const CommandRow & row : s_commands)
            if (row.defaultKey)
                for (uint32_t command = row.first; command <= row.last; ++command)
                    s_table[row.defaultKey + command - row.first] = command;
        // Set after both loops, so the flag stands for a table with its defaults in place.
        s_tableBuilt = true;
    }
    return s_table;
}

namespace {

// Styles are known by their position, so a row put in the middle renumbers those after it. Effects
// are bit flags and may be combined with |, as the hotkey style does with its shadow.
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

// There is no fallback style: an index past the table gives null, which the caller has to handle.
const ConstTxtStyle * ConstTxtStyleGet (unsigned index) {
    return index < CONST_TXT_STYLES ? &s_styles[index] : nullptr;
}
