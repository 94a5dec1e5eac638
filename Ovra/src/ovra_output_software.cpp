/*
 * Creates the software and emulated outputs with their voices, and the samples that live in
 * ordinary memory. An output is first made bare, then init gives it a channel pool and an array of
 * voices, and its release call takes both down and frees the output itself. The two output types
 * share this work through templates and differ in their description and in the DSP their voices
 * are aimed at. Samples keep extra padding around their loop, so a change of mode or loop points
 * first restores the old padding and then applies the new.
 */
#include "Ovra/src/ovra_output_software.h"
#include "Ovra/src/ovra_systemi.h"
#include <new>

using namespace ovra;

namespace {

int SoftwareMaxChannels (OutputState *, uint32_t, int) {
    return OVRA_SAMPLE_MAX_CHANNELS;
}

OutputDescription MakeSoftwareDescription () {
    OutputDescription d = {};
    d.m_name = "Ovra Software Output";
    d.m_version = OVRA_OUTPUT_VERSION;
    d.m_polling = 0;
    d.m_type = OVRA_OUTPUT_TYPE_SOFTWARE;
    d.m_size = sizeof(OutputSoftware);
    d.m_getSampleMaxChannels = SoftwareMaxChannels;
    return d;
}

const OutputDescription s_software = MakeSoftwareDescription();

// The pool and voice array an output owns, made for count voices.
template <class TChannel>
OvraResult MakeVoices (Output * output, int count, TChannel ** outChannels, int32_t * outCount, DSPI * target) {
    // An output may be created without a system, but its voices each need one.
    if (!output->m_system)
        return ResultNotInitialised;
    // No voices means no pool either: both pool pointers stay as they are.
    if (count == 0)
        return ResultOk;
    if (count < 0)
        return ResultInvalidParameter;
    ChannelPool * pool = OvraNew<ChannelPool>();
    if (!pool)
        return ResultOutOfMemory;
    // Stored before it is initialised, so that FreeVoices can still release it after a failure. 2D
    // and 3D voices share this one pool.
    output->m_pool2d = pool;
    output->m_pool3d = pool;
    OvraResult result = pool->init(count, 0, 0);
    if (result != ResultOk)
        return result;
    void * block = OVRA_ALLOC((uint32_t)count * sizeof(TChannel));
    if (!block)
        return ResultOutOfMemory;
    *outChannels = static_cast<TChannel *>(block);
    for (int i = 0; i < count; ++i) {
        TChannel * channel = new (&(*outChannels)[i]) TChannel();
        channel->m_system = output->m_system;
        // Lets the same template serve voice types that have no m_target.
        if constexpr (requires { channel->m_target; })
            channel->m_target = target;
        if ((result = channel->init()) != ResultOk)
            return result;
        *outCount = i + 1;
        // The count already includes this voice, so FreeVoices destroys it even if the pool
        // refuses it.
        if ((result = pool->setChannel(i, channel, 0)) != ResultOk)
            return result;
    }
    return ResultOk;
}

template <class TChannel>
void FreeVoices (Output * output, TChannel ** channels, int32_t * count) {
    // Released through one pointer only, because both name the same pool, and before the voices it
    // refers to are destroyed.
    if (output->m_pool2d)
        output->m_pool2d->release();
    output->m_pool2d = nullptr;
    output->m_pool3d = nullptr;
    if (*channels) {
        // The voices were constructed one by one in raw memory, so their destructors have to be
        // called by hand before the block is freed.
        for (int i = 0; i < *count; ++i)
            (*channels)[i].~TChannel();
        OVRA_FREE(*channels);
    }
    *channels = nullptr;
    *count = 0;
}

template <class T>
OvraResult CreateBare (SystemI * system, const OutputDescription * description, T ** outOutput) {
    if (!outOutput)
        return ResultInvalidParameter;
    void * block = OVRA_ALLOC(sizeof(T));
    if (!block)
        return ResultOutOfMemory;
    // Constructed in memory from OVRA_ALLOC, which is why the release methods call the destructor
    // and OVRA_FREE and do not use delete.
    T * output = new (block) T();
    if (description)
        output->m_description = *description;
    // The description was copied with its list node, so this output's copy needs a fresh one.
    ListInit(&output->m_description.m_registryNode);
    output->m_state.m_readFromMixer = &OutputReadFromMixer;
    output->m_system = system;
    *outOutput = output;
    return ResultOk;
}

} // namespace

const OutputDescription * ovra::OutputSoftwareDescription() {
    return &s_software;
}

OvraResult ovra::OutputSoftwareCreate(SystemI * system, OutputSoftware ** outOutput) {
    return CreateBare(system, &s_software, outOutput);
}

OvraResult ovra::OutputEmulatedCreate(SystemI * system, OutputEmulated ** outOutput) {
    return CreateBare<OutputEmulated>(system, nullptr, outOutput);
}

OvraResult OutputSoftware::init(int count) {
    // Without a system or a master channel group the target is null; a missing system is then
    // refused by MakeVoices.
    DSPI * target = m_system && m_system->m_masterChannelGroup ? m_system->m_masterChannelGroup->m_dspHead : nullptr;
    return MakeVoices(this, count, &m_channels, &m_channelCount, target);
}

OvraResult OutputSoftware::releaseSoftware() {
    FreeVoices(this, &m_channels, &m_channelCount);
    // The object ends its own life here, so the caller's pointer is dead once this returns.
    this->~OutputSoftware();
    OVRA_FREE(this);
    return ResultOk;
}

OvraResult OutputEmulated::init(int count) {
    // Emulated voices get no DSP to play into.
    return MakeVoices(this, count, &m_channels, &m_channelCount, nullptr);
}

OvraResult OutputEmulated::releaseEmulated() {
    FreeVoices(this, &m_channels, &m_channelCount);
    this->~OutputEmulated();
    OVRA_FREE(this);
    return ResultOk;
}

OvraResult SampleSoftware::LockData(uint32_t offset, uint32_t length, void ** outPtr1, void ** outPtr2, uint32_t * outLen1, uint32_t * outLen2) {
    if (!outPtr1 || !outLen1)
        return ResultInvalidParameter;
    return SampleDataLock(&m_store, offset, length, m_loopStart, m_loopLength, outPtr1, outPtr2, outLen1, outLen2);
}

OvraResult SampleSoftware::UnlockData(void *, void *, uint32_t, uint32_t) {
    // The caller may have rewritten samples at the loop's edges, so the padding is made again from
    // the new data.
    ApplyLoopPadding();
    return ResultOk;
}

OvraResult SampleSoftware::SetMode(uint32_t mode) {
    // Padding follows the old loop until it is put back.
    RestoreLoopPadding();
    // Only the loop bits are kept; other mode bits are dropped.
    m_mode = mode & (ModeLoopOff | ModeLoopNormal | ModeLoopBidi);
    ApplyLoopPadding();
    return ResultOk;
}

OvraResult SampleSoftware::SetLoopPoints(uint32_t start, uint32_t length) {
    // The sum is taken in 64 bits: start 10 with length 0xFFFFFFFF would wrap to 9 in 32 bits and
    // pass. A refused call leaves the old loop and its padding alone.
    if (start >= m_length || (uint64_t)start + length > m_length)
        return ResultInvalidParameter;
    RestoreLoopPadding();
    m_loopStart = start;
    m_loopLength = length;
    ApplyLoopPadding();
    return ResultOk;
}

OvraResult SampleSoftware::SetData(void * data) {
    // The store and the sample each hold the data pointer, and both have to change together.
    m_store.m_data = static_cast<uint8_t *>(data);
    m_data = data;
    return ResultOk;
}

// Fills the sample passed in, or makes one if ioSample points to null. Without a format the sample
// gets no data.
OvraResult OutputSoftware::createSample(uint32_t mode, const CodecWaveFormat * format, SampleSoftware ** ioSample) {
    if (!ioSample)
        return ResultInvalidParameter;
    if (format && format->m_format > FormatCompressedB)
        return ResultFormat;
    bool made = false;
    if (!*ioSample) {
        *ioSample = OvraNew<SampleSoftware>();
        if (!*ioSample)
            return ResultOutOfMemory;
        made = true;
    }
    SampleSoftware * sample = *ioSample;
    if (format) {
        bool inPlace = (mode & ModeOpenMemoryInPlace) != 0;
        OvraResult result = SampleDataAllocate(&sample->m_store, format->m_format, (int)format->m_channels, format->m_lengthPcm, format->m_lengthBytes, inPlace);
        if (result != ResultOk) {
            // Only a sample made by this call is deleted; one the caller brought stays with the
            // caller.
            if (made) {
                OvraDelete(sample);
                *ioSample = nullptr;
            }
            return result;
        }
        // Copied only after the allocation has succeeded, so a failure does not change these
        // fields.
        sample->m_format = (int32_t)format->m_format;
        sample->m_channels = (int32_t)format->m_channels;
        sample->m_length = format->m_lengthPcm;
        sample->m_data = sample->m_store.m_data;
    }
    return ResultOk;
}
