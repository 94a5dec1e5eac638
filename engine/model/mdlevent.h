// A model event of a sequence: its kind and when it falls, in seconds
// from the sequence's start.
#pragma once

#include <cstdint>

struct ModelSequenceEvent {
    uint32_t kind;
    float seconds;
};
