// The display names of the engine's keys.
#include "zq/const/const.h"

namespace {

struct KeyName {
    uint32_t key;
    const wchar_t * name;
};

const KeyName s_named[] = {
    { 1, L"Backspace" },
    { 2, L"Tab" },
    { 3, L"Enter" },
    { 4, L"Esc" },
    { 5, L"Space" },
    { 6, L"Shift" },
    { 7, L"Ctrl" },
    { 8, L"Alt" },
    { 20, L"Left" },
    { 21, L"Right" },
    { 22, L"Up" },
    { 23, L"Down" },
    { 24, L"Home" },
    { 25, L"End" },
    { 26, L"Page Down" },
    { 27, L"Page Up" },
    { 28, L"Insert" },
    { 29, L"Delete" },
};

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

const wchar_t * ConstKeyGetName (uint32_t osKey) {
    if (osKey >= CONST_COMMAND_FIRST)
        return ConstKeyGetCommandName(osKey);
    if (osKey >= 32 && osKey <= 43)
        return s_function[osKey - 32];
    unsigned slot = 36;
    if (osKey >= '0' && osKey <= '9')
        slot = osKey - '0';
    else if (osKey >= 'A' && osKey <= 'Z')
        slot = 10 + osKey - 'A';
    if (slot < 36) {
        s_single[2 * slot] = (wchar_t)osKey;
        s_single[2 * slot + 1] = 0;
        return &s_single[2 * slot];
    }
    for (const KeyName & key : s_named) {
        if (key.key == osKey)
            return key.name;
    }
    return nullptr;
}
