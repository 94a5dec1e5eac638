/*
 * Keeps a polled output's ring buffer filled from a dedicated mixer thread. The thread runs one
 * step per pass, which asks the plug-in where the device is playing, then locks, mixes and unlocks
 * ring blocks until the fill block catches up. The mixing itself goes through OutputReadFromMixer,
 * which plug-ins can also call by way of m_readFromMixer in their state. The step and the mixer
 * read their format and sizes from the output's m_system, so that must be set before the thread
 * starts.
 */
#include "Ovra/src/ovra_output.h"
#include "Ovra/src/ovra_channelpool.h"
#include "Ovra/src/ovra_systemi.h"
#include <cstring>
#include <new>

using namespace ovra;

OvraResult Output::release() {
    // The object deletes itself, so neither this nor any pointer to the output may be used
    // afterwards.
    OvraDelete(this);
    return ResultOk;
}

OvraResult Output::getFreeChannel(uint32_t mode, ChannelReal ** outList, int wanted, int * outGot, bool allowHeldBack) {
    if (!outList)
        return ResultInvalidParameter;
    ChannelPool * pool = (mode & Mode3d) ? m_pool3d : m_pool2d;
    if (!pool)
        return ResultNoChannel;
    return pool->allocate(outList, -1, wanted, outGot, allowHeldBack);
}

Output * ovra::OutputFromState(OutputState * state) {
    if (!state)
        return nullptr;
    // Steps back from the embedded m_state to the Output around it. This holds only for a state
    // that is the member of an Output; a separate copy of the state would lead to a wrong address.
    return reinterpret_cast<Output *>(reinterpret_cast<char *>(state) - offsetof(Output, m_state));
}

// length counts frames, not bytes: 16-bit stereo has 4 bytes a frame, so 1024 frames write 4096
// bytes.
OvraResult ovra::OutputReadFromMixer(OutputState * state, void * buffer, uint32_t length) {
    if (!buffer || length == 0)
        return ResultInvalidParameter;
    Output * output = OutputFromState(state);
    SystemI * system = output ? output->m_system : nullptr;
    if (!system)
        return ResultInvalidParameter;
    int bits = 0;
    OvraResult result = system->getSoftwareFormat(nullptr, nullptr, nullptr, nullptr, nullptr, &bits);
    if (result != ResultOk)
        return result;
    uint32_t frameBytes = (uint32_t)bits / 8 * (uint32_t)system->m_outputChannels;
    if (!system->m_soundCard || frameBytes == 0)
        return ResultInvalidParameter;
    system->m_requests.flush(system, true);
    // The DSP lock is taken before the graph lock and released after it; other code that needs
    // both must keep this order or risk a deadlock.
    OsCriticalSectionEnter(system->m_dspLock);
    OsCriticalSectionEnter(system->m_dspGraphLock);
    uint32_t done = 0;
    while (done < length) {
        // count goes in as the frames still wanted and comes back as the frames delivered, so a
        // short read leads to another pass. Zero ends the loop with ResultOk and leaves the rest
        // of buffer unwritten.
        uint32_t count = length - done;
        system->m_insideMix = true;
        system->m_scratchSelector = 0;
        system->m_soundCard->readCard(static_cast<char *>(buffer) + done * frameBytes, &count, system->m_outputChannels, system->m_speakerMode);
        system->m_insideMix = false;
        system->m_soundCard->clearReadFlags();
        if (count == 0)
            break;
        done += count;
    }
    // Runs once per call, after the last pass and with both locks still held.
    if (output->m_description.m_postMix)
        output->m_description.m_postMix(&output->m_state);
    OsCriticalSectionLeave(system->m_dspGraphLock);
    OsCriticalSectionLeave(system->m_dspLock);
    system->m_sampleClock += done;
    OvraGlobal * global = OvraGlobals();
    // One DSP buffer's duration in milliseconds, scaled by 2^32 so that the integer sum keeps
    // fractions: 480 samples at 48000 Hz add 10 * 2^32.
    double ms = (double)system->m_dspBufferLength / (double)system->m_outputRate * 1000.0 * 4294967296.0;
    global->m_mixTime += (uint64_t)ms;
    OsClockMs(&global->m_lastMixMs);
    return ResultOk;
}

int32_t ovra::OutputMixerPeriodMs(int32_t length, int32_t rate) {
    float period = (float)length * 1000.0f / (float)rate;
    // At 48000 Hz, 1024 samples last 21.3 ms and give 10; 512 last 10.7 ms and give a third, cut
    // to 3; 128 would give 0.89 and are raised to 1.
    if (period >= 20.0f)
        return 10;
    period *= 0.33333334f;
    if (period < 1.0f)
        period = 1.0f;
    return (int32_t)period;
}

namespace {

void MixerBody (void * userData) {
    OutputThreadStep(static_cast<Output *>(userData));
}

} // namespace

OvraResult ovra::OutputStartMixerThread(Output * output) {
    SystemI * system = output->m_system;
    output->m_wakeDriven = (system->m_initFlags & OVRA_INIT_WAKE_MIXER) != 0;
    output->m_mixerThread = OvraNew<Thread>();
    if (!output->m_mixerThread)
        return ResultOutOfMemory;
    OvraResult result;
    if (output->m_wakeDriven) {
        result = output->m_mixerThread->start("Ovra mixer thread", MixerBody, output, 3, 16384, true, 0);
        // The thread is already running here, so OutputThreadStep checks m_mixDone for null before
        // signalling it.
        if (result == ResultOk)
            result = OsSemaphoreCreate(&output->m_mixDone);
    } else {
        int32_t period = OutputMixerPeriodMs(system->m_dspBufferLength, system->m_outputRate);
        result = output->m_mixerThread->start("Ovra mixer thread", MixerBody, output, 3, 16384, false, period);
    }
    return result;
}

OvraResult ovra::OutputStopMixerThread(Output * output) {
    OvraResult result = ResultOk;
    if (output->m_mixerThread) {
        // The thread must have left its loop before it is deleted and m_mixDone destroyed, since a
        // step uses both the output and that semaphore. The first failure is the one returned.
        result = output->m_mixerThread->stop();
        OvraDelete(output->m_mixerThread);
        output->m_mixerThread = nullptr;
    }
    if (output->m_mixDone) {
        OvraResult destroyed = OsSemaphoreDestroy(output->m_mixDone);
        if (result == ResultOk)
            result = destroyed;
        output->m_mixDone = nullptr;
    }
    return result;
}

OvraResult ovra::OutputThreadStep(Output * output) {
    SystemI * system = output->m_system;
    int bits = 0, channels = 0;
    OvraResult result = system->getSoftwareFormat(nullptr, nullptr, &channels, nullptr, nullptr, &bits);
    if (result != ResultOk)
        return result;
    const OutputDescription & d = output->m_description;
    uint32_t position = 0;
    if (d.m_getPosition) {
        output->m_state.m_readFromMixer = &OutputReadFromMixer;
        if ((result = d.m_getPosition(&output->m_state, &position)) != ResultOk)
            return result;
    }
    StopwatchStart(&system->m_dspStopwatch);
    uint32_t length = (uint32_t)system->m_dspBufferLength;
    int32_t extra = output->m_extraRingBlocks;
    uint32_t blocks = (uint32_t)(system->m_dspBufferTotal / system->m_dspBufferLength + extra);
    uint32_t frameBytes = (uint32_t)bits / 8 * (uint32_t)channels;
    // With 1024-sample blocks and a ring of 4, position 2500 lies in block 2. Starting from fill
    // block 0, the loop fills 0 and 1 and stops before the block being played.
    int32_t playBlock = (int32_t)((position / length) % blocks);
    while (output->m_fillBlock != playBlock) {
        uint32_t bytes = length * frameBytes;
        // The block written trails the fill counter by the extra blocks, wrapping below zero: with
        // 5 blocks and 1 extra, fill block 0 writes block 4.
        int32_t block = output->m_fillBlock - extra;
        if (block < 0)
            block += (int32_t)blocks;
        uint32_t offset = (uint32_t)block * length * frameBytes;
        void * ptr1 = nullptr;
        void * ptr2 = nullptr;
        uint32_t len1 = 0, len2 = 0;
        if (d.m_lock && (result = d.m_lock(&output->m_state, offset, bytes, &ptr1, &ptr2, &len1, &len2)) != ResultOk)
            return result;
        if ((result = OutputReadFromMixer(&output->m_state, ptr1, frameBytes ? len1 / frameBytes : 0)) != ResultOk)
            return result;
        if (d.m_unlock && (result = d.m_unlock(&output->m_state, ptr1, ptr2, len1, len2)) != ResultOk)
            return result;
        // Advances only after the unlock succeeded, so a block that failed is tried again on the
        // next step.
        output->m_fillBlock = (output->m_fillBlock + 1) % (int32_t)blocks;
    }
    if (output->m_mixDone)
        OsSemaphoreSignal(output->m_mixDone);
    StopwatchStop(&system->m_dspStopwatch, 95.0f);
    return ResultOk;
}
