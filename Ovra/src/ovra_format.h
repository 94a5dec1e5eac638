// The sound vocabulary the codecs share: the mode bits they read, the
// sample formats with their size rules, and the time units.
#pragma once
#include "Ovra/src/ovra.h"
#include <cstdint>

namespace ovra {

constexpr uint32_t OVRA_MODE_LOOP_OFF = 0x1;
constexpr uint32_t OVRA_MODE_LOOP_NORMAL = 0x2;
constexpr uint32_t OVRA_MODE_SOFTWARE = 0x40;
constexpr uint32_t OVRA_MODE_CREATE_STREAM = 0x80;
constexpr uint32_t OVRA_MODE_COMPRESSED_SAMPLE = 0x200;
constexpr uint32_t OVRA_MODE_OPEN_USER = 0x400;
constexpr uint32_t OVRA_MODE_OPEN_MEMORY = 0x800;
constexpr uint32_t OVRA_MODE_OPEN_RAW = 0x1000;
constexpr uint32_t OVRA_MODE_UNICODE = 0x1000000;
constexpr uint32_t OVRA_MODE_IGNORE_TAGS = 0x2000000;
constexpr uint32_t OVRA_MODE_OPEN_MEMORY_IN_PLACE = 0x10000000;

constexpr uint32_t OVRA_FORMAT_NONE = 0;
constexpr uint32_t OVRA_FORMAT_PCM8 = 1;
constexpr uint32_t OVRA_FORMAT_PCM16 = 2;
constexpr uint32_t OVRA_FORMAT_PCM24 = 3;
constexpr uint32_t OVRA_FORMAT_PCM32 = 4;
constexpr uint32_t OVRA_FORMAT_PCMFLOAT = 5;
constexpr uint32_t OVRA_FORMAT_MAX = 10;

constexpr uint32_t OVRA_TIMEUNIT_MS = 1;
constexpr uint32_t OVRA_TIMEUNIT_PCM = 2;
constexpr uint32_t OVRA_TIMEUNIT_RAWBYTES = 8;

// Samples per channel to bytes of all channels, and back (64-bit, capped at
// 32 bits). 25 for a format above 10, 37 for no channels on the way back.
[[nodiscard]] OvraResult FormatSamplesToBytes (uint32_t format, uint32_t channels, uint32_t samples, uint32_t * outBytes);
[[nodiscard]] OvraResult FormatBytesToSamples (uint32_t format, uint32_t channels, uint32_t bytes, uint32_t * outSamples);

} // namespace ovra
