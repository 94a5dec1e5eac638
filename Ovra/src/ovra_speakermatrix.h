// Eight speaker levels, a speaker mode and a sound's channel count turned
// into the level matrix of the sound's connection.
#pragma once
#include "Ovra/src/ovra.h"

namespace ovra {

enum SpeakerLevel : int {
    LEVEL_FL = 0,
    LEVEL_FR = 1,
    LEVEL_C = 2,
    LEVEL_LFE = 3,
    LEVEL_BL = 4,
    LEVEL_BR = 5,
    LEVEL_SL = 6,
    LEVEL_SR = 7,
};

constexpr int OVRA_MAP_ALL_MONO = 1;
constexpr int OVRA_MAP_ALTERNATING = 2;
constexpr int OVRA_SPEAKER_MATRIX_FLOATS = 16 * 16;

// Rows: the mode's output speakers in order; count columns (0: no matrix,
// the connection keeps its levels). matrix holds 16 x 16 floats.
// The speaker mode a layout of that many channels is (0 for none).
int SpeakerModeOfChannels (int channels);

OvraResult BuildSpeakerMatrix (const float levels[8], int speakerMode, int channels, int mapType, float * matrix, int * outCount);

} // namespace ovra
