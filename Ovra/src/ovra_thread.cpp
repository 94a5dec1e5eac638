// The named worker thread: a loop that waits for its wake semaphore (when it
// has one), runs its body and sleeps its pass period, until stopped.
#include "Ovra/src/ovra_memory.h"
#include "Ovra/src/ovra_os.h"

namespace ovra {

OvraResult Thread::run() {
    return ResultOk;
}

Thread::~Thread() = default;

unsigned Thread::loop(void * self) {
    auto * thread = (Thread *)self;
    MemThreadSlot(0);
    thread->m_running = 1;
    while (thread->m_running) {
        if (thread->m_wake)
            OsSemaphoreWait(thread->m_wake);
        if (!thread->m_running)
            break;
        if (thread->m_body)
            thread->m_body(thread->m_userData);
        else
            thread->run();
        if (thread->m_passPeriodMs != 0)
            OsSleep((uint32_t)thread->m_passPeriodMs);
    }
    MemForgetThread(0);
    OsSemaphoreSignal(thread->m_end);
    return 0;
}

OvraResult Thread::start(const char * name, void (*body)(void *), void * userData, int priority, uint32_t stackBytes, bool useWakeSemaphore, int32_t passPeriodMs) {
    if (priority < -2 || priority > 3)
        return ResultInvalidParameter;
    m_body = body;
    m_userData = userData;
    m_passPeriodMs = passPeriodMs;
    if (useWakeSemaphore && !m_wake) {
        OvraResult result = OsSemaphoreCreate(&m_wake);
        if (result != ResultOk)
            return result;
    }
    StrCopyN(m_name, name ? name : "?????", OVRA_THREAD_NAME_CHARS - 1);
    m_name[OVRA_THREAD_NAME_CHARS - 1] = 0;
    OvraResult result = OsThreadCreate(m_name, loop, this, priority, stackBytes, &m_handle);
    if (result != ResultOk) {
        if (m_wake) {
            OsSemaphoreDestroy(m_wake);
            m_wake = nullptr;
        }
        return result;
    }
    while (!m_running)
        OsSleep(1);
    return ResultOk;
}

OvraResult Thread::stop() {
    if (!m_running)
        return ResultOk;
    OvraResult result = OsSemaphoreCreate(&m_end);
    if (result != ResultOk)
        return result;
    m_running = 0;
    if (m_wake)
        OsSemaphoreSignal(m_wake);
    OsSemaphoreWait(m_end);
    // The loop signals its end semaphore as its last step; joining the OS
    // thread keeps the semaphore alive until the signal has returned.
    OsThreadJoin(m_handle);
    OsSemaphoreDestroy(m_end);
    m_end = nullptr;
    if (m_wake) {
        OsSemaphoreDestroy(m_wake);
        m_wake = nullptr;
    }
    OsThreadClose(m_handle);
    m_handle = nullptr;
    return ResultOk;
}

OvraResult Thread::wake() {
    if (m_wake)
        OsSemaphoreSignal(m_wake);
    return ResultOk;
}

} // namespace ovra
