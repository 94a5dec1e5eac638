// The non-blocking loader: sounds asked for without blocking are opened on
// a worker thread, "Ovra thread for OVRA_NONBLOCKING", one request after
// another, while create sound returns at once.
#pragma once
#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_memory.h"
#include "Ovra/src/ovra_os.h"
#include <atomic>
#include <cstdint>

namespace ovra {

constexpr int32_t OVRA_OPEN_READY = 0;
constexpr int32_t OVRA_OPEN_LOADING = 1;
constexpr int32_t OVRA_OPEN_ERROR = 2;
constexpr int32_t OVRA_OPEN_SEEKING = 5;
constexpr uint32_t OVRA_SOUND_LOADER_BUSY = 0x1;
constexpr int OVRA_ASYNC_NAME_BYTES = 256;

struct AsyncRequest;
class AsyncLoader;

// The side of a sound that the loader drives.
class AsyncSound {
public:
    virtual ~AsyncSound() = default;
    // Open state 1: opens the sound from the request.
    virtual OvraResult asyncOpen (AsyncRequest * request) = 0;
    // Open state 5: moves to the chosen sub-sound or position and refills.
    virtual OvraResult asyncSeek (AsyncRequest * request) = 0;
    // The handle the create-info callback receives.
    virtual OvraSoundHandle asyncHandle () = 0;

    std::atomic<int32_t> m_openState{ OVRA_OPEN_READY };
    std::atomic<uint32_t> m_asyncFlags{ 0 };
    AsyncSound * m_asyncParent = nullptr;
    void * m_asyncUserData = nullptr;
};

using AsyncCallback = OvraResult (*)(OvraSoundHandle sound, OvraResult result);

struct AsyncRequest {
    ListNode m_node;
    char m_name[OVRA_ASYNC_NAME_BYTES];
    AsyncLoader * m_loader;
    const void * m_data; // the name or data of the memory and user modes
    OvraCreateSoundInfo m_createInfo;
    bool m_hasCreateInfo;
    OvraResult m_result;
    AsyncSound * m_sound;
};

class AsyncLoader {
public:
    [[nodiscard]] OvraResult start (bool exitWhenIdle);
    [[nodiscard]] OvraResult queue (AsyncRequest * request);
    // Stops the thread; requests it had not reached fail.
    OvraResult release ();
    void pass ();

    ListNode m_node = { &m_node, &m_node }; // first: the loader list
    Thread m_thread;
    std::atomic<bool> m_running{ false };
    ListNode m_requests = { &m_requests, &m_requests };
    OsCriticalSection * m_lock = nullptr;
    bool m_exitWhenIdle = false;
    std::atomic<bool> m_busy{ false };
    std::atomic<bool> m_done{ false };
};

// Gives the request the process's loader, started when there is none.
[[nodiscard]] OvraResult AsyncGetLoader (AsyncRequest * request);
// Releases the loaders that are done (each update).
void AsyncReleaseIdle ();
// Releases every loader (the last system's close); the requests still
// queued fail with 77 and their sounds leave the opening state.
void AsyncReleaseAll ();
int AsyncLoaderCount ();

} // namespace ovra
