/*
 * Drives an output's mixing from a periodic Windows multimedia timer. Each callback takes the
 * timer's lock and runs one tick, which asks the output description for the play position and then
 * locks, mixes and unlocks block after block until the fill block reaches the one being played.
 * Starting creates the lock on first use; stopping kills the event and passes through the lock
 * once, so that a tick in progress ends first. Closing stops the timer before it destroys the
 * lock.
 */
#include "Ovra/src/ovra_output_timer.h"
#include "Ovra/src/ovra_systemi.h"
#include <windows.h>

#include <mmsystem.h>

namespace ovra {

namespace {

// The "Pro Audio" class for the calling thread, where the scheduler exists.
void RegisterProAudio () {
    OsModule library = nullptr;
    if (OsLibraryLoad("avrt.dll", &library) != ResultOk || !library)
        return;
    void * symbol = nullptr;
    if (OsLibraryGetSymbol(library, "AvSetMmThreadCharacteristicsA", &symbol) == ResultOk && symbol) {
        DWORD index = 0;
        reinterpret_cast<HANDLE(WINAPI *)(LPCSTR, LPDWORD)>(symbol)("Pro Audio", &index);
    }
    OsLibraryFree(library);
}

void CALLBACK TimerCallback (UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    auto * timer = reinterpret_cast<OutputTimer *>(user);
    OsCriticalSectionEnter(timer->m_lock);
    (void)OutputTimerTick(timer);
    OsCriticalSectionLeave(timer->m_lock);
}

} // namespace

OvraResult OutputTimerStart (Output * output, OutputTimer * timer) {
    SystemI * system = output->m_system;
    if (!system || system->m_outputRate <= 0)
        return ResultNotInitialised;
    timer->m_output = output;
    timer->m_period = (float)OutputMixerPeriodMs(system->m_dspBufferLength, system->m_outputRate);
    if (!timer->m_lock) {
        OvraResult result = OsCriticalSectionCreate(&timer->m_lock, false);
        if (result != ResultOk)
            return result;
    }
    timer->m_registered = false;
    // Set before timeSetEvent, since the first callback may arrive before that call returns and a
    // tick on an inactive timer does nothing.
    timer->m_active = true;
    timer->m_id = timeSetEvent((UINT)timer->m_period, 0, TimerCallback, reinterpret_cast<DWORD_PTR>(timer), TIME_PERIODIC);
    if (!timer->m_id) {
        timer->m_active = false;
        return ResultOutputInit;
    }
    return ResultOk;
}

OvraResult OutputTimerStop (OutputTimer * timer) {
    if (timer->m_id)
        timeKillEvent(timer->m_id);
    timer->m_active = false;
    timer->m_id = 0;
    if (timer->m_lock) {
        // Entered only to wait for a tick that holds the lock; one that enters afterwards sees
        // m_active false and returns.
        OsCriticalSectionEnter(timer->m_lock);
        OsCriticalSectionLeave(timer->m_lock);
    }
    return ResultOk;
}

void OutputTimerClose (OutputTimer * timer) {
    OutputTimerStop(timer);
    if (timer->m_lock)
        OsCriticalSectionDestroy(timer->m_lock);
    timer->m_lock = nullptr;
}

OvraResult OutputTimerTick (OutputTimer * timer) {
    if (!timer->m_active)
        return ResultOk;
    // Registration concerns the calling thread, so it happens here on the timer's thread and not
    // in OutputTimerStart.
    if (!timer->m_registered) {
        RegisterProAudio();
        timer->m_registered = true;
    }
    Output * output = timer->m_output;
    SystemI * system = output->m_system;
    StopwatchStart(&system->m_dspStopwatch);
    int bits = 0, channels = 0;
    OvraResult result = system->getSoftwareFormat(nullptr, nullptr, &channels, nullptr, nullptr, &bits);
    if (result != ResultOk)
        return result;
    const OutputDescription & d = output->m_description;
    const uint32_t length = (uint32_t)system->m_dspBufferLength;
    const int32_t blocks = system->m_dspBufferTotal / system->m_dspBufferLength;
    const uint32_t frameBytes = (uint32_t)bits / 8 * (uint32_t)channels;
    uint32_t position = 0;
    if (d.m_getPosition && (result = d.m_getPosition(&output->m_state, &position)) != ResultOk)
        return result;
    int32_t playBlock = (int32_t)((position / length) % (uint32_t)blocks);
    // With 4 blocks of 1024 frames, position 2500 lies in block 2; a fill block of 0 then writes
    // blocks 0 and 1 and stops. The position is read before this loop because the WASAPI
    // GetPosition may itself move m_fillBlock.
    while (timer->m_fillBlock != playBlock) {
        uint32_t bytes = length * frameBytes;
        uint32_t offset = (uint32_t)timer->m_fillBlock * bytes;
        void * ptr1 = nullptr;
        void * ptr2 = nullptr;
        uint32_t len1 = 0, len2 = 0;
        if (d.m_lock && (result = d.m_lock(&output->m_state, offset, bytes, &ptr1, &ptr2, &len1, &len2)) != ResultOk)
            return result;
        if ((result = OutputReadFromMixer(&output->m_state, ptr1, frameBytes ? len1 / frameBytes : 0)) != ResultOk)
            return result;
        if (d.m_unlock && (result = d.m_unlock(&output->m_state, ptr1, ptr2, len1, len2)) != ResultOk)
            return result;
        timer->m_fillBlock = (timer->m_fillBlock + 1) % blocks;
    }
    StopwatchStop(&system->m_dspStopwatch, 95.0f);
    return ResultOk;
}

} // namespace ovra
