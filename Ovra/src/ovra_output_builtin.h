// The descriptions of the built-in output plug-ins of this build, in the
// registration order's names, and the helpers the device-less outputs share.
#pragma once
#include "Ovra/src/ovra_output.h"

namespace ovra {

// Multichannel and the five PCM formats, ORed into a driver's caps.
constexpr uint32_t OVRA_OUTPUT_CAPS_SOFTWARE_FORMATS = 0xFC;

using OutputClockFn = OvraResult (*)(uint32_t * outMs);

// "Ovra WASAPI Output": the shared-mode audio client driven by the output
// timer.
const OutputDescription * OutputWasapiDescription ();
// "Ovra WinMM Output": one looping wave-out header over the ring, filled
// by the mixer thread.
const OutputDescription * OutputWinmmDescription ();
// "Ovra ASIO Output": the ASIO driver's buffer switches mix a period each.
const OutputDescription * OutputAsioDescription ();
// "Ovra DirectSound Output": a looping secondary buffer of 500 ms or more
// filled by the mixer thread.
const OutputDescription * OutputDSoundDescription ();
// "Ovra OpenAL Output" (type 8), through openal32.dll.
const OutputDescription * OutputOpenALDescription ();
// "Ovra NoSound Output": a silent ring the mixer thread fills in real time.
const OutputDescription * OutputNoSoundDescription ();
// "Ovra NoSound Output - Non real-time": one block mixed per update.
const OutputDescription * OutputNoSoundNrtDescription ();
// "Ovra WavWriter Output - Non real-time": one block mixed per update and
// appended to a WAV file.
const OutputDescription * OutputWavWriterNrtDescription ();

// The millisecond clock a NoSound output's position follows (the OS clock
// unless another is set); nothing for another output.
void OutputNoSoundSetClock (Output * output, OutputClockFn clock);
// The data bytes a WavWriter output counts as written, for a file near the
// RIFF size limit; nothing for another output.
void OutputWavWriterSetDataBytes (Output * output, uint32_t dataBytes);

// The offset of a plug-in's own state after the output base, and that
// state of the output a callback's state leads to.
constexpr size_t OVRA_OUTPUT_PLUGIN_OFFSET = (sizeof(Output) + 15) & ~(size_t)15;
void * OutputPluginState (OutputState * state);
// The driver queries of an output without a device: one driver, the
// software formats ORed into its caps.
OvraResult OutputOneDriver (OutputState * state, int * outCount);
OvraResult OutputSoftwareFormatCaps (OutputState * state, int index, uint32_t * outCaps);
// Copies a driver name into name, cut to fit nameLength with its end.
void OutputCopyDriverName (const char * driver, char * name, int nameLength);
// length bytes of a ring from offset (taken modulo the ring), split at the
// ring's end into two parts; nothing for no ring.
OvraResult OutputSplitRing (void * ring, uint32_t ringBytes, uint32_t offset, uint32_t length, void ** outPtr1, void ** outPtr2, uint32_t * outLen1, uint32_t * outLen2);

// The block a non-real-time output mixes on each update.
struct OutputBlock {
    void * m_data;
    uint32_t m_length; // frames
    uint32_t m_bytes;
};
// A silent block of dspBufferLength frames of the system's software
// format, which comes out (each out may be null); 37 for no frames or
// channels.
[[nodiscard]] OvraResult OutputBlockOpen (OutputState * state, int dspBufferLength, OutputBlock * block, int * outRate, int * outFormat, int * outChannels, int * outBits);
void OutputBlockClose (OutputBlock * block);
// Mixes the next block; false without a block or when the mixer gives
// none.
bool OutputBlockMix (OutputState * state, OutputBlock * block);

} // namespace ovra
