// "Ovra NoSound Output - Non real-time": one DSP block mixed into a
// scratch buffer on every system update, as fast as the caller updates.
#include "Ovra/src/ovra_format.h"
#include "Ovra/src/ovra_output_builtin.h"
#include "Ovra/src/ovra_systemi.h"
#include <cstring>
#include <utility>

namespace ovra {

namespace {

struct OutputNoSoundNRT {
    OutputBlock m_block;
};

OutputNoSoundNRT * State (OutputState * state) {
    return static_cast<OutputNoSoundNRT *>(OutputPluginState(state));
}

OvraResult GetDriverName (OutputState *, int, char * name, int nameLength) {
    OutputCopyDriverName("NoSound Driver", name, nameLength);
    return ResultOk;
}

// The requested rate, channels and format are ignored, because OutputBlockOpen asks the system for
// its software format itself.
OvraResult Init (OutputState * state, int, uint32_t, int *, int, int *, int dspBufferLength, int, void *) {
    return OutputBlockOpen(state, dspBufferLength, &State(state)->m_block, nullptr, nullptr, nullptr, nullptr);
}

OvraResult Close (OutputState * state) {
    OutputBlockClose(&State(state)->m_block);
    return ResultOk;
}

// A block the mixer does not deliver is no error here. The samples are dropped: the next update
// mixes into the same memory.
OvraResult Update (OutputState * state) {
    OutputBlockMix(state, &State(state)->m_block);
    return ResultOk;
}

OutputDescription MakeDescription () {
    OutputDescription d = {};
    d.m_name = "Ovra NoSound Output - Non real-time";
    d.m_version = OVRA_OUTPUT_VERSION;
    // No position or lock callback goes with this; m_update alone drives the mixing.
    d.m_polling = 0;
    d.m_type = 4;
    d.m_size = (uint32_t)(OVRA_OUTPUT_PLUGIN_OFFSET + sizeof(OutputNoSoundNRT));
    d.m_getNumDrivers = OutputOneDriver;
    d.m_getDriverName = GetDriverName;
    d.m_getDriverCaps = OutputSoftwareFormatCaps;
    d.m_init = Init;
    d.m_close = Close;
    d.m_update = Update;
    return d;
}

const OutputDescription s_description = MakeDescription();

} // namespace

const OutputDescription * OutputNoSoundNrtDescription () {
    return &s_description;
}

// The state has to lead to an output with a system. A block that is still open must be closed
// first, since its pointer is overwritten here without being freed. 1024 frames of 16-bit stereo
// take 4096 bytes.
OvraResult OutputBlockOpen (OutputState * state, int dspBufferLength, OutputBlock * block, int * outRate, int * outFormat, int * outChannels, int * outBits) {
    SystemI * system = OutputFromState(state)->m_system;
    int rate = 0, format = 0, channels = 0, bits = 0;
    OvraResult result = system->getSoftwareFormat(&rate, &format, &channels, nullptr, nullptr, &bits);
    if (result != ResultOk)
        return result;
    if (dspBufferLength <= 0 || channels <= 0)
        return ResultInvalidParameter;
    uint32_t bytes = 0;
    if ((result = FormatSamplesToBytes((uint32_t)format, (uint32_t)channels, (uint32_t)dspBufferLength, &bytes)) != ResultOk)
        return result;
    block->m_data = OVRA_ALLOC(bytes);
    if (!block->m_data)
        return ResultOutOfMemory;
    memset(block->m_data, 0, bytes);
    block->m_length = (uint32_t)dspBufferLength;
    block->m_bytes = bytes;
    // Written last, so that a failed call leaves the caller's values as they were.
    const std::pair<int *, int> outs[] = { { outRate, rate }, { outFormat, format }, { outChannels, channels }, { outBits, bits } };
    for (const auto & [out, value] : outs)
        if (out)
            *out = value;
    return ResultOk;
}

// Needs m_data to be null or a block from OutputBlockOpen; clearing it makes a second close
// harmless.
void OutputBlockClose (OutputBlock * block) {
    if (block->m_data)
        OVRA_FREE(block->m_data);
    block->m_data = nullptr;
}

bool OutputBlockMix (OutputState * state, OutputBlock * block) {
    // The mixer counts in frames, so it gets m_length and not m_bytes. Without a block it is not
    // called at all.
    return block->m_data && state->m_readFromMixer(state, block->m_data, block->m_length) == ResultOk;
}

} // namespace ovra
