#include "engine/map/services/msprogress.h"

#include <algorithm>

MsProgress::MsProgress(FMsProgressProc callback, void * userValue)
    : m_callback(callback), m_userValue(userValue), m_current(0), m_base(0), m_lastReported(0), m_tasks(32) {
    m_tasks.ArrayAdd({ 0.0f, 1.0f });
}

void MsProgress::Push(float cost) {
    ASSERT(cost <= 1.0f);
    ASSERT(m_tasks.Count());
    // Subtasks whose costs add up past 1 end at their task's end: a report
    // never passes the share of the task around it (and then goes back).
    const MsProgressTask top = m_tasks.ArrayTop();
    const float end = m_base + cost * (top.end - top.start);
    m_tasks.ArrayAdd({ std::min(m_base, top.end), std::min(end, top.end) });
}

void MsProgress::Pop() {
    ASSERT(m_tasks.Count() > 1);
    m_current = m_base = m_tasks.ArrayTop().end;
    m_tasks.ArrayPop();
    if (m_callback) {
        m_lastReported = m_current;
        m_callback(0, m_userValue, m_current);
    }
}

void MsProgress::Rewind() {
    m_current = m_base = m_tasks.ArrayTop().start;
    if (m_callback) {
        m_lastReported = m_current;
        m_callback(0, m_userValue, m_current);
    }
}
