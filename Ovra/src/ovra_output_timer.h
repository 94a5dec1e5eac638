// The output timer: a periodic multimedia timer whose ticks walk an
// output's ring of DSP blocks as the mixer thread does, for outputs that
// start and stop themselves but have no thread to pull the mix.
#pragma once
#include "Ovra/src/ovra_output.h"
#include <atomic>

namespace ovra {

struct OutputTimer {
    Output * m_output;
    float m_period;
    uint32_t m_id;
    std::atomic<bool> m_active;
    bool m_registered;
    OsCriticalSection * m_lock;
    int32_t m_fillBlock;
};

[[nodiscard]] OvraResult OutputTimerStart (Output * output, OutputTimer * timer);
// Waits for a running tick; the lock stays until OutputTimerClose, since a
// tick already dispatched may still enter it.
OvraResult OutputTimerStop (OutputTimer * timer);
void OutputTimerClose (OutputTimer * timer);
// One tick: every block from the fill block to the one the device plays.
OvraResult OutputTimerTick (OutputTimer * timer);

} // namespace ovra
