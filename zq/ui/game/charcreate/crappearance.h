// The appearance pickers' rules, for their tests.
#pragma once

#include <cstdint>

// The most choices a picker's grid shows (4 columns of up to 4 rows).
constexpr unsigned CR_PICK_CELLS = 16;
constexpr unsigned CR_PICK_COLUMNS = 4;
constexpr float CR_PICK_PITCH = 73;
constexpr float CR_PICK_WIDTH = 308;

// The choice an arrow key (engine key codes 28 Down, 29 Left, 30 Right,
// 31 Up) moves to from index among count choices: rows and columns wrap.
// An index outside the choices starts at 0; -1 for no choices or another
// key.
int32_t CrAppearanceArrow (uint32_t key, int32_t index, unsigned count);
// The picker's height for count choices.
float CrAppearancePickHeight (unsigned count);
// The cell's preview word: the word with the property's value and the
// height field all ones.
uint32_t CrAppearanceCellWord (uint32_t word, unsigned property, int32_t value);
