// The display names of the engine's keys.
#include "zq/const/const.h"

namespace {

struct KeyName {
    uint32_t key;
    const wchar_t * name;
};

// The engine's key codes (the platform layer's key table) by name.
const KeyName s_named[] = {
    { 0, L"Alt" },
    { 1, L"Ctrl" },
    { 2, L"Shift" },
    { 3, L"'" },
    { 4, L"\\" },
    { 5, L"Caps Lock" },
    { 6, L"," },
    { 7, L"-" },
    { 8, L"=" },
    { 9, L"Esc" },
    { 10, L"[" },
    { 11, L"Num Lock" },
    { 12, L"." },
    { 13, L"]" },
    { 14, L";" },
    { 15, L"/" },
    { 17, L"`" },
    { 18, L"Backspace" },
    { 19, L"Delete" },
    { 20, L"Enter" },
    { 21, L"Space" },
    { 22, L"Tab" },
    { 23, L"End" },
    { 24, L"Home" },
    { 25, L"Insert" },
    { 26, L"Page Down" },
    { 27, L"Page Up" },
    { 28, L"Down" },
    { 29, L"Left" },
    { 30, L"Right" },
    { 31, L"Up" },
    { 91, L"Num +" },
    { 92, L"Num ." },
    { 93, L"Num /" },
    { 94, L"Num *" },
    { 95, L"Num 0" },
    { 96, L"Num 1" },
    { 97, L"Num 2" },
    { 98, L"Num 3" },
    { 99, L"Num 4" },
    { 100, L"Num 5" },
    { 101, L"Num 6" },
    { 102, L"Num 7" },
    { 103, L"Num 8" },
    { 104, L"Num 9" },
    { 105, L"Num Enter" },
    { 106, L"Num -" },
    { 112, L"Kana" },
    { 113, L"Kanji" },
    { 114, L"Right Alt" },
    { 115, L"Right Ctrl" },
};

// Indexed by key code minus 32, so the order must follow the codes 32 to 43.
const wchar_t * const s_function[] = {
    L"F1",
    L"F2",
    L"F3",
    L"F4",
    L"F5",
    L"F6",
    L"F7",
    L"F8",
    L"F9",
    L"F10",
    L"F11",
    L"F12",
};

// One character names: digits and letters.
wchar_t s_single[2 * 36];

} // namespace

// Tries function keys, then digits and letters, then the named table. The returned names live in
// static storage and must not be freed. Letters match as capitals only: code 97 is Num 2, not a
// small a.
const wchar_t * ConstKeyGetName (uint32_t osKey) {
    if (osKey >= 32 && osKey <= 43)
        return s_function[osKey - 32];
    // 36 marks a key that is neither digit nor letter. Digits take slots 0 to 9 and letters 10 to
    // 35.
    unsigned slot = 36;
    if (osKey >= '0' && osKey <= '9')
        slot = osKey - '0';
    else if (osKey >= 'A' && osKey <= 'Z')
        slot = 10 + osKey - 'A';
    if (slot < 36) {
        // Each character has its own pair of cells, so a name returned earlier is not overwritten
        // by a later call for another key. 'C' has slot 12 and uses cells 24 and 25.
        s_single[2 * slot] = (wchar_t)osKey;
        s_single[2 * slot + 1] = 0;
        return &s_single[2 * slot];
    }
    for (const KeyName & key : s_named) {
        if (key.key == osKey)
            return key.name;
    }
    // Codes in the gaps, such as 16, have no name, so callers must expect null.
    return nullptr;
}
