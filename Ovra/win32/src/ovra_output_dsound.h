// The DirectSound output's helpers that do not need a device.
#pragma once
#include <cstdint>
#include <windows.h>

#include <mmreg.h>

namespace ovra {

// The blocks of the mix buffer: at least the DSP buffer's, raised until
// they hold 500 ms at rate.
uint32_t DSoundRingBlocks (int blockLength, int blockCount, int rate);
// The buffer format of channels of the library's format 1..5 at 44.1 kHz
// (the playing rate is set through the frequency): extensible, where
// allowed, for more than 2 channels or a format other than 8 and 16-bit.
WAVEFORMATEXTENSIBLE DSoundWaveFormat (int format, int channels, bool extensibleAllowed);
// The speakers of a multichannel buffer of channels.
DWORD DSoundChannelMask (int channels);
// The capture format: always extensible, at the target sound's rate.
WAVEFORMATEXTENSIBLE DSoundCaptureFormat (int format, int channels, int rate);
// The frames of a capture cursor in bytes.
uint32_t DSoundCaptureFrames (uint32_t bytes, int format, int channels);

} // namespace ovra
