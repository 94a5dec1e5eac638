// The WinMM output's helpers that do not need a device.
#pragma once
#include "Ovra/src/ovra_output.h"
#include <cstdint>
#include <windows.h>

#include <mmreg.h>

namespace ovra {

// The wave format of channels of the library's format 1..5 at rate:
// plain PCM up to 16 bits and 2 channels unless extensible is asked, else
// the extensible form with its PCM or float sub-format.
WAVEFORMATEXTENSIBLE WinmmWaveFormat (int format, int channels, int rate, bool extensible);
// The frames played for the device's byte count bytes: the count is
// widened across its 32-bit wrap into ioPlayedBytes (ioLastBytes the last
// count seen), and the frames handed out modulo the largest multiple of
// the ring's frames that fits 32 bits.
uint32_t WinmmFramesPlayed (uint32_t * ioLastBytes, uint64_t * ioPlayedBytes, uint32_t bytes, uint32_t frameBytes, uint32_t ringFrames);
// length bytes of the record ring from offset, cut to the ring and split
// at its end; 37 and nothing for an offset past the ring.
OvraResult WinmmRecordSplit (uint8_t * ring, uint32_t ringBytes, uint32_t offset, uint32_t length, void ** outPtr1, void ** outPtr2, uint32_t * outLen1, uint32_t * outLen2);
// The record ring's frames of a WinMM output's recording; 0 for another
// output.
uint32_t OutputWinmmRecordRingFrames (Output * output);

} // namespace ovra
