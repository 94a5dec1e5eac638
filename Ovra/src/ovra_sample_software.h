// What a software sample is made of below its sound: its PCM in memory,
// the loop padding that keeps four frames past the loop end filled with
// what playback reads next, the lock of a byte range (wrapping at the
// end), and the PCM converter between the linear formats and float.
#pragma once
#include "Ovra/src/ovra.h"
#include <cstdint>

namespace ovra {

constexpr uint32_t OVRA_PADDING_FRAMES = 4;
constexpr uint32_t OVRA_PADDING_INSIDE = 8; // bytes kept in the sample itself

struct SampleData {
    uint8_t * m_data = nullptr; // the first byte of sample data
    void * m_block = nullptr; // the allocation that holds it
    uint32_t m_format = FormatPcm16;
    int32_t m_channels = 1;
    uint32_t m_bytes = 0; // the data's size
    uint8_t * m_save = nullptr; // what the padding overwrote
    uint8_t m_inside[OVRA_PADDING_INSIDE] = {};
    bool m_paddingApplied = false;
};

// Bytes of a frame count in a linear format (0 for the others).
uint32_t SampleFrameBytes (uint32_t format, int channels, uint32_t frames);
// The save area: inside the record for 8 bytes or fewer, else allocated.
[[nodiscard]] OvraResult SampleDataMakeSave (SampleData * sample);
void SampleDataFree (SampleData * sample);

// The byte range at offset, in two parts when it runs past the end: 37
// with every output cleared when offset or length lies outside the data.
// An offset inside the padding first puts the real data back.
OvraResult SampleDataLock (SampleData * sample, uint32_t offset, uint32_t length, uint32_t loopStart, uint32_t loopLength, void ** outPtr1, void ** outPtr2, uint32_t * outLen1, uint32_t * outLen2);
// Fills the padding at the loop end for the mode (the loop start for a
// normal loop, the data backwards for a bidirectional one), after putting
// back whatever an earlier padding overwrote; a loop that is off gets its
// data back. Nothing for formats outside 1 to 5 or without a save area.
void SampleDataApplyPadding (SampleData * sample, uint32_t mode, uint32_t loopStart, uint32_t loopLength);
void SampleDataRestorePadding (SampleData * sample, uint32_t loopStart, uint32_t loopLength);

// count samples from source to destination, steps in samples, scaled by
// gain; to or from float only (15 otherwise), float results clipped to
// -1..1. To float from a format that is not linear writes nothing.
OvraResult ConvertPcm (void * destination, const void * source, uint32_t destinationFormat, uint32_t sourceFormat, uint32_t count, uint32_t destinationStep, uint32_t sourceStep, float gain);

} // namespace ovra
