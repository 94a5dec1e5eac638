// "Ovra NoSound Output": a silent ring the mixer thread fills as a clock
// advances, so that the whole system runs in real time without a device.
#include "Ovra/src/ovra_format.h"
#include "Ovra/src/ovra_output_builtin.h"
#include <cstring>

namespace ovra {

namespace {

// Sits at OVRA_OUTPUT_PLUGIN_OFFSET behind the Output, in the room that m_size in the description
// reserves for it. The ring belongs to this state from Init until Close.
struct OutputNoSound {
    uint32_t m_ringBytes;
    uint8_t * m_ring;
    uint32_t m_ringFrames;
    int32_t m_rate;
    OutputClockFn m_clock;
    // The clock's milliseconds widened to 64 bits across its wraps.
    bool m_clockRead;
    uint32_t m_lastMs;
    uint64_t m_elapsedMs;
};

OutputNoSound * State (OutputState * state) {
    return static_cast<OutputNoSound *>(OutputPluginState(state));
}

OvraResult GetDriverName (OutputState *, int, char * name, int nameLength) {
    OutputCopyDriverName("NoSound Driver", name, nameLength);
    return ResultOk;
}

// The rate and format are taken as asked and left unchanged. The ring holds all the blocks in one
// piece: 4 blocks of 1024 frames are 4096 frames, or 16384 bytes in 16-bit stereo.
OvraResult Init (OutputState * state, int, uint32_t, int * ioRate, int outputChannels, int * ioFormat, int dspBufferLength, int dspBufferCount, void *) {
    OutputNoSound * s = State(state);
    if (!ioRate || !ioFormat || outputChannels <= 0 || dspBufferLength <= 0 || dspBufferCount <= 0)
        return ResultInvalidParameter;
    uint32_t frames = (uint32_t)dspBufferLength * (uint32_t)dspBufferCount;
    uint32_t bytes = 0;
    OvraResult result = FormatSamplesToBytes((uint32_t)*ioFormat, (uint32_t)outputChannels, frames, &bytes);
    if (result != ResultOk)
        return result;
    s->m_ring = static_cast<uint8_t *>(OVRA_ALLOC(bytes));
    if (!s->m_ring)
        return ResultOutOfMemory;
    memset(s->m_ring, 0, bytes);
    s->m_ringBytes = bytes;
    s->m_ringFrames = frames;
    s->m_rate = *ioRate;
    // A clock set before Init is kept; the OS clock only fills an empty slot.
    if (!s->m_clock)
        s->m_clock = OsClockMs;
    // Makes the next GetPosition take its reading as a starting count and not as a step from
    // m_lastMs.
    s->m_clockRead = false;
    s->m_elapsedMs = 0;
    return ResultOk;
}

OvraResult Close (OutputState * state) {
    OutputNoSound * s = State(state);
    if (s->m_ring)
        OVRA_FREE(s->m_ring);
    // With the ring gone Lock hands out no bytes, and a second Close has nothing to free.
    s->m_ring = nullptr;
    s->m_ringBytes = 0;
    return ResultOk;
}

// The frames played since the clock's zero, in 64 bits so that the product
// of rate and milliseconds never wraps; handed out modulo the largest
// multiple of the ring that fits 32 bits, so that the block the mixer finds
// stays continuous.
OvraResult GetPosition (OutputState * state, uint32_t * outPosition) {
    OutputNoSound * s = State(state);
    if (!outPosition)
        return ResultInvalidParameter;
    uint32_t now = 0;
    s->m_clock(&now);
    if (!s->m_clockRead) {
        s->m_elapsedMs = now;
        s->m_clockRead = true;
    } else {
        // The 32-bit difference stays right across one wrap of the clock: from 0xFFFFF000 to 0x400
        // it is 0x1400, or 5120 ms. More than one wrap between two calls would go uncounted.
        s->m_elapsedMs += (uint32_t)(now - s->m_lastMs);
    }
    s->m_lastMs = now;
    uint64_t frames = (uint64_t)(uint32_t)s->m_rate * s->m_elapsedMs / 1000;
    // A ring of 3000 frames gives a span of 4294965000, so the position falls back to 0 just where
    // a ring starts. Plain 32-bit truncation would jump into the middle of one.
    uint64_t span = s->m_ringFrames ? (0x100000000ull / s->m_ringFrames) * s->m_ringFrames : 0x100000000ull;
    *outPosition = (uint32_t)(frames % span);
    return ResultOk;
}

OvraResult Lock (OutputState * state, uint32_t offset, uint32_t length, void ** outPtr1, void ** outPtr2, uint32_t * outLen1, uint32_t * outLen2) {
    OutputNoSound * s = State(state);
    if (!outPtr1 || !outLen1)
        return ResultInvalidParameter;
    // Offset and length are bytes here, while GetPosition counts frames.
    return OutputSplitRing(s->m_ring, s->m_ringBytes, offset, length, outPtr1, outPtr2, outLen1, outLen2);
}

OutputDescription MakeDescription () {
    // Callbacks not set below stay null. m_unlock is one of them, as the mixer writes straight
    // into the ring and nothing has to be handed back.
    OutputDescription d = {};
    d.m_name = "Ovra NoSound Output";
    d.m_version = OVRA_OUTPUT_VERSION;
    d.m_polling = 1;
    d.m_type = 2;
    d.m_size = (uint32_t)(OVRA_OUTPUT_PLUGIN_OFFSET + sizeof(OutputNoSound));
    d.m_getNumDrivers = OutputOneDriver;
    d.m_getDriverName = GetDriverName;
    d.m_getDriverCaps = OutputSoftwareFormatCaps;
    d.m_init = Init;
    d.m_close = Close;
    d.m_getPosition = GetPosition;
    d.m_lock = Lock;
    return d;
}

const OutputDescription s_description = MakeDescription();

} // namespace

const OutputDescription * OutputNoSoundDescription () {
    return &s_description;
}

void OutputNoSoundSetClock (Output * output, OutputClockFn clock) {
    // Init is local to this file, so its address marks an output of this kind; any other output
    // has different state at the plug-in offset.
    if (!output || output->m_description.m_init != Init)
        return;
    State(&output->m_state)->m_clock = clock ? clock : OsClockMs;
}

void * OutputPluginState (OutputState * state) {
    Output * output = OutputFromState(state);
    return output ? reinterpret_cast<char *>(output) + OVRA_OUTPUT_PLUGIN_OFFSET : nullptr;
}

OvraResult OutputOneDriver (OutputState *, int * outCount) {
    if (!outCount)
        return ResultInvalidParameter;
    *outCount = 1;
    return ResultOk;
}

// Bits already in outCaps are kept, so the caller has to set a start value: 0x1 becomes 0xFD.
OvraResult OutputSoftwareFormatCaps (OutputState *, int, uint32_t * outCaps) {
    if (!outCaps)
        return ResultInvalidParameter;
    *outCaps |= OVRA_OUTPUT_CAPS_SOFTWARE_FORMATS;
    return ResultOk;
}

void OutputCopyDriverName (const char * driver, char * name, int nameLength) {
    if (!name || nameLength <= 0)
        return;
    size_t length = strlen(driver);
    // One byte is held back for the end: with nameLength 5, "NoSound Driver" becomes "NoSo".
    if (length > (size_t)nameLength - 1)
        length = (size_t)nameLength - 1;
    memcpy(name, driver, length);
    name[length] = 0;
}

OvraResult OutputSplitRing (void * ring, uint32_t ringBytes, uint32_t offset, uint32_t length, void ** outPtr1, void ** outPtr2, uint32_t * outLen1, uint32_t * outLen2) {
    *outPtr1 = nullptr;
    *outLen1 = 0;
    if (outPtr2)
        *outPtr2 = nullptr;
    if (outLen2)
        *outLen2 = 0;
    if (!ring || ringBytes == 0)
        return ResultOk;
    // Comes after the empty-ring test, which keeps this from dividing by zero.
    offset %= ringBytes;
    // More than one ring would make the second part run into the first.
    if (length > ringBytes)
        length = ringBytes;
    uint8_t * base = static_cast<uint8_t *>(ring);
    *outPtr1 = base + offset;
    // In a ring of 16384 bytes, 1024 bytes from 16000 give 384 at the end and 640 at the base. A
    // range that stops exactly at the end stays in one part.
    if (offset + length > ringBytes) {
        *outLen1 = ringBytes - offset;
        if (outPtr2)
            *outPtr2 = base;
        if (outLen2)
            *outLen2 = length - *outLen1;
    } else {
        *outLen1 = length;
    }
    return ResultOk;
}

} // namespace ovra
