// The sample formats the codecs share, with their size rules.
#pragma once
#include "Ovra/src/ovra.h"
#include <cstdint>

namespace ovra {

constexpr uint32_t OVRA_FORMAT_MAX = 10;

// Samples per channel to bytes of all channels, and back (64-bit, capped at
// 32 bits). 25 for a format above 10, 37 for no channels on the way back.
[[nodiscard]] OvraResult FormatSamplesToBytes (uint32_t format, uint32_t channels, uint32_t samples, uint32_t * outBytes);
[[nodiscard]] OvraResult FormatBytesToSamples (uint32_t format, uint32_t channels, uint32_t bytes, uint32_t * outSamples);

} // namespace ovra
