#include "Ovra/src/ovra_output.h"
#include "Ovra/src/ovra_systemi.h"
#include <cstring>
#include <new>

using namespace ovra;

OvraResult Output::release() {
    OvraDelete(this);
    return ResultOk;
}

Output * ovra::OutputFromState(OutputState * state) {
    if (!state)
        return nullptr;
    return reinterpret_cast<Output *>(reinterpret_cast<char *>(state) - offsetof(Output, m_state));
}

OvraResult ovra::OutputReadFromMixer(OutputState * state, void * buffer, uint32_t length) {
    if (!buffer || length == 0)
        return ResultInvalidParameter;
    Output * output = OutputFromState(state);
    if (!output || !output->m_system)
        return ResultInvalidParameter;
    // The DSP graph's root, the sound-card unit, is what is mixed; a system
    // without one has nothing to read.
    return ResultInvalidParameter;
}

OvraResult ovra::OutputCreate(const OutputDescription * description, SystemI * system, Output ** outOutput) {
    if (!description || !outOutput)
        return ResultInvalidParameter;
    *outOutput = nullptr;
    uint32_t bytes = description->m_size > sizeof(Output) ? description->m_size : (uint32_t)sizeof(Output);
    void * block = OVRA_ALLOC(bytes);
    if (!block)
        return ResultOutOfMemory;
    Output * output = new (block) Output();
    output->m_description = *description;
    ListInit(&output->m_description.m_registryNode);
    output->m_description.m_registryData = nullptr;
    output->m_state.m_readFromMixer = &OutputReadFromMixer;
    output->m_system = system;
    *outOutput = output;
    return ResultOk;
}
