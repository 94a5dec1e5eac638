#include "Ovra/src/ovra_async.h"
#include <new>

using namespace ovra;

namespace {

ListNode s_loaders = { &s_loaders, &s_loaders };
OsCriticalSection * s_loadersLock = nullptr;

OvraResult LoadersLock () {
    if (s_loadersLock)
        return ResultOk;
    // The static section guards the lock's creation.
    OsCriticalSection * global = nullptr;
    OvraResult made = OsCriticalSectionCreate(&global, true);
    if (made != ResultOk)
        return made;
    OsCriticalSectionEnter(global);
    OvraResult result = s_loadersLock ? ResultOk : OsCriticalSectionCreate(&s_loadersLock, false);
    OsCriticalSectionLeave(global);
    return result;
}

void LoaderBody (void * loader) {
    static_cast<AsyncLoader *>(loader)->pass();
}

// Ends a request with its result: the sound (and the parent of a
// sub-sound) ready or in error, and the creator's callback told.
void Finish (AsyncRequest * request, OvraResult result) {
    AsyncSound * sound = request->m_sound;
    request->m_loader = nullptr;
    request->m_result = result;
    if (!sound)
        return;
    sound->m_asyncFlags |= OVRA_SOUND_LOADER_BUSY;
    int32_t state = result == ResultOk ? OVRA_OPEN_READY : OVRA_OPEN_ERROR;
    sound->m_openState = state;
    if (sound->m_asyncParent)
        sound->m_asyncParent->m_openState = state;
    if (request->m_hasCreateInfo && request->m_createInfo.nonBlockCallback) {
        sound->m_asyncUserData = request->m_createInfo.userData;
        reinterpret_cast<AsyncCallback>(request->m_createInfo.nonBlockCallback)(sound->asyncHandle(), result);
    }
    sound->m_asyncFlags &= ~OVRA_SOUND_LOADER_BUSY;
}

} // namespace

OvraResult AsyncLoader::start(bool exitWhenIdle) {
    m_exitWhenIdle = exitWhenIdle;
    OvraResult result = OsCriticalSectionCreate(&m_lock, false);
    if (result != ResultOk)
        return result;
    if ((result = m_thread.start("Ovra thread for OVRA_NONBLOCKING", LoaderBody, this, 1, 0, true, 0)) != ResultOk)
        return result;
    m_running = true;
    if ((result = LoadersLock()) != ResultOk)
        return result;
    OsCriticalSectionEnter(s_loadersLock);
    ListInsertBefore(&s_loaders, &m_node);
    OsCriticalSectionLeave(s_loadersLock);
    return ResultOk;
}

OvraResult AsyncLoader::queue(AsyncRequest * request) {
    if (!request || !m_lock)
        return ResultInvalidParameter;
    OsCriticalSectionEnter(m_lock);
    ListInsertBefore(&m_requests, &request->m_node);
    OsCriticalSectionLeave(m_lock);
    return m_thread.wake();
}

void AsyncLoader::pass() {
    if (!m_running)
        return;
    OsCriticalSectionEnter(m_lock);
    AsyncRequest * request = nullptr;
    if (!ListEmpty(&m_requests)) {
        request = reinterpret_cast<AsyncRequest *>(m_requests.m_next);
        ListRemove(&request->m_node);
        m_busy = true;
    }
    OsCriticalSectionLeave(m_lock);
    if (request) {
        OvraResult result = ResultOk;
        AsyncSound * sound = request->m_sound;
        if (sound && sound->m_openState == OVRA_OPEN_LOADING)
            result = sound->asyncOpen(request);
        else if (sound && sound->m_openState == OVRA_OPEN_SEEKING)
            result = sound->asyncSeek(request);
        m_busy = false;
        Finish(request, result);
    }
    if (m_exitWhenIdle)
        m_done = true;
}

OvraResult AsyncLoader::release() {
    ListRemove(&m_node);
    m_running = false;
    m_thread.stop();
    // The thread has left its last pass: what it had not reached fails, so
    // that no sound stays opening for ever.
    while (!ListEmpty(&m_requests)) {
        auto * request = reinterpret_cast<AsyncRequest *>(m_requests.m_next);
        ListRemove(&request->m_node);
        Finish(request, ResultNotInitialised);
    }
    if (m_lock)
        OsCriticalSectionDestroy(m_lock);
    m_lock = nullptr;
    OvraDelete(this);
    return ResultOk;
}

OvraResult ovra::AsyncGetLoader(AsyncRequest * request) {
    if (!request)
        return ResultInvalidParameter;
    OvraResult result = LoadersLock();
    if (result != ResultOk)
        return result;
    // The loader is looked for and, when there is none, made under the lock,
    // so that two first requests at once share one loader thread.
    OsCriticalSectionEnter(s_loadersLock);
    AsyncLoader * loader = nullptr;
    if (!ListEmpty(&s_loaders)) {
        loader = reinterpret_cast<AsyncLoader *>(s_loaders.m_next);
        // A pass in progress completes first.
        OsCriticalSectionEnter(loader->m_lock);
        OsCriticalSectionLeave(loader->m_lock);
    } else if (!(loader = OvraNew<AsyncLoader>())) {
        result = ResultOutOfMemory;
    } else if ((result = loader->start(false)) != ResultOk) {
        loader->release();
        loader = nullptr;
    }
    OsCriticalSectionLeave(s_loadersLock);
    if (!loader)
        return result;
    request->m_loader = loader;
    return ResultOk;
}

void ovra::AsyncReleaseIdle() {
    if (!s_loadersLock)
        return;
    OsCriticalSectionEnter(s_loadersLock);
    for (ListNode * node = s_loaders.m_next; node != &s_loaders;) {
        ListNode * next = node->m_next;
        auto * loader = reinterpret_cast<AsyncLoader *>(node);
        if (loader->m_done)
            loader->release();
        node = next;
    }
    OsCriticalSectionLeave(s_loadersLock);
}

void ovra::AsyncReleaseAll() {
    if (!s_loadersLock)
        return;
    OsCriticalSectionEnter(s_loadersLock);
    while (!ListEmpty(&s_loaders))
        reinterpret_cast<AsyncLoader *>(s_loaders.m_next)->release();
    OsCriticalSectionLeave(s_loadersLock);
    OsCriticalSectionDestroy(s_loadersLock);
    s_loadersLock = nullptr;
}

int ovra::AsyncLoaderCount() {
    int count = 0;
    for (ListNode * node = s_loaders.m_next; node != &s_loaders; node = node->m_next)
        ++count;
    return count;
}
