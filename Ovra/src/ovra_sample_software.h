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

// Gives a sample of samples frames (or, for the compressed formats 7, 9
// and 10, of compressedBytes bytes, without padding) its data: a block of
// the data's bytes, twice the padding and 16, the data at its first 16-byte
// boundary past one padding. The size is counted in 64 bits: 42 when the
// block would not fit 32. With inPlace (ModeOpenMemoryInPlace) no block is
// made; the caller points the data at its own.
[[nodiscard]] OvraResult SampleDataAllocate (SampleData * sample, uint32_t format, int channels, uint64_t samples, uint32_t compressedBytes, bool inPlace);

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

// A multichannel sound held as n single-channel parts is shown to its
// caller as one interleaved buffer: element k of part i is element
// k x n + i. The element width and count follow the format (a whole block
// for the block formats); 25 for a format outside 1 to 9. The lock buffer
// holds the range asked for; only what each part really has is copied.
// The width and number of the elements each of n parts contributes to a
// lock of length bytes of the whole sound; false for a format without parts.
bool SamplePartElements (uint32_t format, int n, uint32_t length, uint32_t * outWidth, uint32_t * outCount);
[[nodiscard]] OvraResult SamplePartsLock (SampleData * const * parts, int n, uint32_t offset, uint32_t length, uint8_t * lockBuffer);
// Writes the buffer of the preceding lock (offset and length as then) back
// into the parts.
[[nodiscard]] OvraResult SamplePartsUnlock (SampleData * const * parts, int n, uint32_t offset, uint32_t length, const uint8_t * lockBuffer);

// count samples from source to destination, steps in samples, scaled by
// gain; to or from float only (15 otherwise), float results clipped to
// -1..1. To float from a format that is not linear writes nothing.
OvraResult ConvertPcm (void * destination, const void * source, uint32_t destinationFormat, uint32_t sourceFormat, uint32_t count, uint32_t destinationStep, uint32_t sourceStep, float gain);

} // namespace ovra
