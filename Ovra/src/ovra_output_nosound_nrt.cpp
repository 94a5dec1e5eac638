// "Ovra NoSound Output - Non real-time": one DSP block mixed into a
// scratch buffer on every system update, as fast as the caller updates.
#include "Ovra/src/ovra_format.h"
#include "Ovra/src/ovra_output_builtin.h"
#include "Ovra/src/ovra_systemi.h"
#include <cstring>

namespace ovra {

namespace {

struct NoSoundNrtState {
    uint32_t m_blockLength;
    void * m_block;
};

NoSoundNrtState * State (OutputState * state) {
    return static_cast<NoSoundNrtState *>(OutputPluginState(state));
}

OvraResult GetDriverName (OutputState *, int, char * name, int nameLength) {
    OutputCopyDriverName("NoSound Driver", name, nameLength);
    return ResultOk;
}

OvraResult Init (OutputState * state, int, uint32_t, int *, int, int *, int dspBufferLength, int, void *) {
    NoSoundNrtState * s = State(state);
    SystemI * system = OutputFromState(state)->m_system;
    int format = 0, channels = 0;
    OvraResult result = system->getSoftwareFormat(nullptr, &format, &channels, nullptr, nullptr, nullptr);
    if (result != ResultOk)
        return result;
    if (dspBufferLength <= 0 || channels <= 0)
        return ResultInvalidParameter;
    uint32_t bytes = 0;
    if ((result = FormatSamplesToBytes((uint32_t)format, (uint32_t)channels, (uint32_t)dspBufferLength, &bytes)) != ResultOk)
        return result;
    s->m_block = OVRA_ALLOC(bytes);
    if (!s->m_block)
        return ResultOutOfMemory;
    memset(s->m_block, 0, bytes);
    s->m_blockLength = (uint32_t)dspBufferLength;
    return ResultOk;
}

OvraResult Close (OutputState * state) {
    NoSoundNrtState * s = State(state);
    if (s->m_block)
        OVRA_FREE(s->m_block);
    s->m_block = nullptr;
    return ResultOk;
}

OvraResult Update (OutputState * state) {
    NoSoundNrtState * s = State(state);
    if (s->m_block)
        state->m_readFromMixer(state, s->m_block, s->m_blockLength);
    return ResultOk;
}

OutputDescription MakeDescription () {
    OutputDescription d = {};
    d.m_name = "Ovra NoSound Output - Non real-time";
    d.m_version = OVRA_OUTPUT_VERSION;
    d.m_polling = 0;
    d.m_type = 4;
    d.m_size = (uint32_t)(OVRA_OUTPUT_PLUGIN_OFFSET + sizeof(NoSoundNrtState));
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

} // namespace ovra
