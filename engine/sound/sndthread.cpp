// The decode thread "DsDecodeThread" and its tasks: whole MP3 sounds
// decoded into device sounds, streamed MP3 data kept flowing through a
// looping ring buffer, and device sounds faded to silence.
//
// The decode lock guards the active and done lists and is never held while
// a task runs. A task publishes its device sound, byte count and format
// before its done flag (release); the game thread reads the flag first
// (acquire).
#include "base/os/win32/exe/exe.h"
#include "base/rtl/err.h"
#include "base/rtl/mem.h"
#include "engine/sound/sndlocal.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <list>
#include <mutex>
#include <vector>

namespace {

constexpr unsigned SND_STREAM_MIN_BYTES = 0x40000;
constexpr unsigned SND_WAIT_INFINITE = 0xFFFFFFFF;
constexpr unsigned SND_COLLECT_INTERVAL = 166;
constexpr unsigned SND_STREAM_CHUNKS = 152;
constexpr unsigned SND_STREAM_GAP = 32;

class SndDecodeTask;

class CDecodeHandle : public HandleObject {
public:
    SndDecodeTask * m_task = nullptr;
    ~CDecodeHandle() override;
};

class SndDecodeTask {
public:
    CDecodeHandle * m_handle = nullptr;
    std::atomic<bool> m_handleOpen{ false };
    uint32_t m_flags = 0;
    SndDeviceSound * m_sound = nullptr;
    std::atomic<bool> m_done{ false };
    unsigned m_bytes = 0;
    SndWaveFormat m_format{};
    SndFilter * m_filter = nullptr;

    virtual ~SndDecodeTask() {
        SndFilterRelease(m_filter);
        if (m_sound)
            SndGetDevice()->ReleaseSound(m_sound);
        if (m_handle)
            m_handle->m_task = nullptr;
    }
    // One step on the decode thread; true to stay active.
    virtual bool Process () = 0;
    virtual unsigned GetPeriod () const = 0;
    virtual bool IsStream () const { return false; }
};

std::mutex s_lock;
std::condition_variable s_wake;
bool s_signalled;
std::list<SndDecodeTask *> s_active;
std::list<SndDecodeTask *> s_done;
HExeThread s_thread;
std::atomic<bool> s_running{ true };
std::atomic<unsigned> s_decodesInProgress;
unsigned s_lastCollect;
bool s_collected;
bool s_manual;

CDecodeHandle::~CDecodeHandle() {
    std::lock_guard<std::mutex> lock(s_lock);
    if (m_task) {
        m_task->m_handle = nullptr;
        m_task->m_handleOpen = false;
    }
}

void Signal () {
    {
        std::lock_guard<std::mutex> lock(s_lock);
        s_signalled = true;
    }
    s_wake.notify_one();
}

HDecodeTask Queue (SndDecodeTask * task, bool withHandle) {
    HDecodeTask handle = nullptr;
    if (withHandle) {
        CDecodeHandle * object = new CDecodeHandle;
        object->m_task = task;
        task->m_handle = object;
        task->m_handleOpen = true;
        handle = HandleCreateAs<HDecodeTask>(object, "HDecodeTask", SND_DECODE_TASK_KEY);
    }
    {
        std::lock_guard<std::mutex> lock(s_lock);
        s_active.push_back(task);
    }
    Signal();
    return handle;
}

struct AmpTrims {
    uint32_t start = 0;
    uint32_t end = 0;
};

AmpTrims ReadAmpHeader (const uint8_t * data, unsigned bytes) {
    AmpTrims trims;
    if (data && bytes > 10 && data[0] == 'A' && data[1] == 'M' && data[2] == 'P') {
        std::memcpy(&trims.start, data + 3, 4);
        std::memcpy(&trims.end, data + 7, 4);
    }
    return trims;
}

// A whole MP3 sound decoded a few frames per step.
class SndMp3SampleTask final : public SndDecodeTask {
public:
    HFile m_file = nullptr;
    const uint8_t * m_data;
    unsigned m_dataBytes;
    Mp3Stream m_mp3;
    bool m_open = false;
    AmpTrims m_trims;
    std::vector<uint8_t> m_pcm;

    SndMp3SampleTask(HFile file, const void * data, unsigned bytes)
        : m_data((const uint8_t *)data), m_dataBytes(bytes) {
        ++s_decodesInProgress;
        if (file)
            m_file = HandleDuplicateAs<HFile>(file);
        std::memset(&m_mp3, 0, sizeof(m_mp3));
        m_open = Mp3Open(&m_mp3, m_data, m_dataBytes, &m_format) != 0;
        if (m_open)
            m_pcm.reserve(std::min<size_t>((size_t)bytes * 16, 64u << 20));
        m_trims = ReadAmpHeader(m_data, m_dataBytes);
    }
    void StartFilter () {
        if (m_filter)
            SndFilterStart(m_filter, &m_format, m_dataBytes);
    }
    ~SndMp3SampleTask() override {
        --s_decodesInProgress;
        HandleCloseSafe(m_file);
    }
    unsigned GetPeriod () const override { return 1; }

    bool DecodeChunk () {
        if (!m_open)
            return false;
        size_t used = m_pcm.size();
        m_pcm.resize(used + MP3_MAX_FRAME_PCM_BYTES);
        uint8_t * dst = m_pcm.data() + used;
        uint32_t room = MP3_MAX_FRAME_PCM_BYTES;
        int result = Mp3Decode(&m_mp3, &dst, &room);
        m_pcm.resize(used + (MP3_MAX_FRAME_PCM_BYTES - room));
        if (result == MP3_OK)
            return true;
        // Trims come from the file: those past the PCM are clamped, and
        // nothing left gives no sound.
        size_t b = m_format.wBitsPerSample / 8;
        size_t front = std::min(m_pcm.size(), (size_t)m_trims.start * b);
        size_t back = std::min(m_pcm.size() - front, (size_t)m_trims.end * b);
        m_pcm.erase(m_pcm.end() - (ptrdiff_t)back, m_pcm.end());
        m_pcm.erase(m_pcm.begin(), m_pcm.begin() + (ptrdiff_t)front);
        return false;
    }

    bool Process () override {
        for (unsigned i = 0; i < SndGetDecodeSteps(); ++i) {
            if (!DecodeChunk()) {
                m_bytes = (unsigned)m_pcm.size();
                if (m_bytes) {
                    m_sound = SndGetDevice()->CreateSound(m_flags, m_format, m_bytes, m_pcm.data());
                    if (m_filter)
                        SndFilterFeedChain(m_filter, m_pcm.data(), m_bytes);
                }
                m_pcm = std::vector<uint8_t>();
                m_done.store(true, std::memory_order_release);
                return false;
            }
        }
        return true;
    }
};

// MP3 data kept flowing through a looping ring of 152 frames.
class SndMp3StreamTask final : public SndDecodeTask {
public:
    HFile m_file = nullptr;
    const uint8_t * m_data;
    unsigned m_dataBytes;
    Mp3Stream m_mp3;
    unsigned m_cursor = 0;
    unsigned m_chunk = 0;
    unsigned m_bufferBytes = 0;

    SndMp3StreamTask(HFile file, const void * data, unsigned bytes)
        : m_data((const uint8_t *)data), m_dataBytes(bytes) {
        if (file)
            m_file = HandleDuplicateAs<HFile>(file);
        std::memset(&m_mp3, 0, sizeof(m_mp3));
    }
    ~SndMp3StreamTask() override { HandleCloseSafe(m_file); }
    unsigned GetPeriod () const override { return SND_COLLECT_INTERVAL; }
    bool IsStream () const override { return true; }

    // Writes the whole request; non-zero while the source continues.
    int Fill (uint8_t * dest, unsigned bytes) {
        ASSERT(dest);
        int more = FillSource(dest, bytes);
        if (m_filter)
            SndFilterFeedChain(m_filter, dest, bytes);
        return more;
    }

    int FillSource (uint8_t * dest, unsigned bytes) {
        uint8_t frame[MP3_MAX_FRAME_PCM_BYTES];
        unsigned written = 0;
        bool restarted = false;
        while (written < bytes) {
            uint8_t * dst = frame;
            uint32_t room = sizeof(frame);
            int result = Mp3Decode(&m_mp3, &dst, &room);
            unsigned got = (unsigned)(sizeof(frame) - room);
            if (got) {
                restarted = false;
                unsigned take = std::min(got, bytes - written);
                std::memcpy(dest + written, frame, take);
                written += take;
                // The part of a frame past the request is lost; requests
                // are whole chunks of frames.
            }
            if (result == MP3_OK)
                continue;
            // A looping stream starts again from the beginning, unless a
            // restart yielded nothing at all.
            if (result == MP3_END && (m_flags & (SND_FLAG_LOOPING | SND_FLAG_LOOP_COUNT)) && !restarted) {
                restarted = true;
                if (Mp3Open(&m_mp3, m_data, m_dataBytes, nullptr))
                    continue;
            }
            std::memset(dest + written, 0, bytes - written);
            return 0;
        }
        return 1;
    }

    bool Open () {
        if (!Mp3Open(&m_mp3, m_data, m_dataBytes, &m_format))
            return false;
        m_flags |= SND_FLAG_STREAMING;
        m_chunk = Mp3GetFrameBytes(m_format.nSamplesPerSec, m_format.nChannels, m_format.wBitsPerSample / 8);
        m_bufferBytes = m_chunk * SND_STREAM_CHUNKS;
        SndDevice * device = SndGetDevice();
        SndDeviceSound * sound = device->CreateSound(m_flags, m_format, m_bufferBytes, nullptr);
        if (!sound)
            return false;
        if (m_filter)
            SndFilterStart(m_filter, &m_format, m_bufferBytes);
        void *p1 = nullptr, *p2 = nullptr;
        unsigned l1 = 0, l2 = 0;
        if (!device->LockSound(sound, 0, m_bufferBytes, &p1, &l1, &p2, &l2)) {
            device->ReleaseSound(sound);
            return false;
        }
        Fill((uint8_t *)p1, l1);
        m_cursor = 0;
        device->UnlockSound(sound, p1, l1, p2, l2);
        m_sound = sound;
        m_bytes = m_bufferBytes;
        return true;
    }

    bool Refill () {
        SndDevice * device = SndGetDevice();
        if (!m_sound)
            return false;
        unsigned play = 0;
        if (!device->GetPlayPosition(m_sound, &play))
            return true;
        unsigned freeBytes = play >= m_cursor ? play - m_cursor : play + m_bufferBytes - m_cursor;
        if (freeBytes <= m_chunk + SND_STREAM_GAP)
            return true;
        unsigned c = (freeBytes - SND_STREAM_GAP) / m_chunk * m_chunk;
        if (!c || c > m_bufferBytes)
            return true;
        void *p1 = nullptr, *p2 = nullptr;
        unsigned l1 = 0, l2 = 0;
        if (!device->LockSound(m_sound, m_cursor, c, &p1, &l1, &p2, &l2))
            return false;
        int more = Fill((uint8_t *)p1, l1);
        if (p2 && l2 && more)
            more = Fill((uint8_t *)p2, l2);
        else if (p2 && l2)
            std::memset(p2, 0, l2);
        device->UnlockSound(m_sound, p1, l1, p2, l2);
        if (more || m_cursor + c < m_bufferBytes) {
            m_cursor = (m_cursor + c) % m_bufferBytes;
            return true;
        }
        device->StopLooping(m_sound);
        return false;
    }

    bool Process () override {
        bool go;
        if (!m_sound) {
            go = Open();
            m_done.store(true, std::memory_order_release);
        } else
            go = Refill();
        return go && m_handleOpen;
    }
};

class SndFadeTask final : public SndDecodeTask {
public:
    unsigned m_duration;
    unsigned m_start;
    int32_t m_startVolume;

    SndFadeTask(SndDeviceSound * sound, unsigned ms, int32_t volume)
        : m_duration(ms), m_start(SndGetTime()), m_startVolume(volume) {
        m_sound = sound;
        SndGetDevice()->AddRefSound(sound);
    }
    unsigned GetPeriod () const override { return 50; }
    bool Process () override {
        // A fade of no duration is silent at once.
        float t = 0.0f;
        if (m_duration)
            t = std::max(0.0f, 1.0f - (float)(SndGetTime() - m_start) / (float)m_duration);
        int32_t volume = std::max(SndVolumeToMillibels(std::min(t, 1.0f)) + m_startVolume, SND_MB_SILENT);
        SndGetDevice()->SetVolume(m_sound, std::min(volume, 0));
        return t != 0.0f;
    }
};

unsigned RunTasks () {
    unsigned wait = SND_WAIT_INFINITE;
    std::list<SndDecodeTask *> kept;
    std::unique_lock<std::mutex> lock(s_lock);
    // Tasks queued while the pass runs join the active list and get their
    // first step in the same pass.
    while (!s_active.empty()) {
        SndDecodeTask * task = s_active.front();
        s_active.pop_front();
        lock.unlock();
        bool stay = task->Process();
        lock.lock();
        if (stay) {
            wait = std::min(wait, task->GetPeriod());
            kept.push_back(task);
        } else
            s_done.push_back(task);
    }
    s_active.swap(kept);
    return wait;
}

unsigned DecodeThread (ExeThread *) {
    unsigned wait = SND_WAIT_INFINITE;
    while (s_running && !SndGetDevice()->HasFailed()) {
        {
            std::unique_lock<std::mutex> lock(s_lock);
            auto woken = [] { return s_signalled || !s_running; };
            if (wait == SND_WAIT_INFINITE)
                s_wake.wait(lock, woken);
            else
                s_wake.wait_for(lock, std::chrono::milliseconds(wait), woken);
            s_signalled = false;
        }
        if (!s_running)
            break;
        wait = RunTasks();
    }
    return 0;
}

void DestroyList (std::list<SndDecodeTask *> & list) {
    while (!list.empty()) {
        SndDecodeTask * task = list.front();
        list.pop_front();
        delete task;
    }
}

} // namespace

bool SndDecodeShouldStream (const void * data, unsigned bytes, uint32_t flags) {
    if (bytes <= SND_STREAM_MIN_BYTES)
        return false;
    AmpTrims trims = ReadAmpHeader((const uint8_t *)data, bytes);
    if ((trims.start || trims.end) && (flags & (SND_FLAG_LOOPING | SND_FLAG_LOOP_COUNT)))
        return false;
    return true;
}

HDecodeTask SndDecodeTaskCreate (HFile file, const void * data, unsigned bytes, uint32_t flags, SndFilter * filter) {
    ASSERT(data && "fileDataPtr");
    SndDecodeTask * task;
    if (flags & SND_FLAG_STREAMING)
        task = new SndMp3StreamTask(file, data, bytes);
    else
        task = new SndMp3SampleTask(file, data, bytes);
    task->m_flags = flags;
    if (filter) {
        SndFilterAddRef(filter);
        task->m_filter = filter;
        if (!(flags & SND_FLAG_STREAMING))
            static_cast<SndMp3SampleTask *>(task)->StartFilter();
    }
    return Queue(task, true);
}

bool SndDecodeTaskGetResult (HDecodeTask * handle, SndDeviceSound ** sound, unsigned * bytes, SndWaveFormat * format) {
    ASSERT(handle);
    *sound = nullptr;
    *bytes = 0;
    CDecodeHandle * object = HandleGetAs<CDecodeHandle>(*handle, SND_DECODE_TASK_KEY);
    SndDecodeTask * task = object ? object->m_task : nullptr;
    if (!task) {
        HandleCloseSafe(*handle);
        *handle = nullptr;
        return true;
    }
    if (!task->m_done.load(std::memory_order_acquire))
        return false;
    if (task->m_sound) {
        ASSERT(format);
        SndGetDevice()->AddRefSound(task->m_sound);
        *sound = task->m_sound;
        *bytes = task->m_bytes;
        *format = task->m_format;
    }
    if (!(task->IsStream() && task->m_sound)) {
        HandleClose(*handle);
        *handle = nullptr;
    }
    return true;
}

void SndDecodeFadeOut (SndDeviceSound * sound, unsigned ms, int32_t fromMb) {
    ASSERT(sound);
    Queue(new SndFadeTask(sound, ms, fromMb), false);
}

bool SndDecodeStart () {
    ASSERT(!s_thread);
    Mp3Startup();
    s_running = true;
    if (!s_manual)
        s_thread = ExeThreadCreate(DecodeThread, 0, L"DsDecodeThread");
    return true;
}

void SndDecodeStop () {
    if (s_thread) {
        s_running = false;
        s_wake.notify_one();
        ExeThreadWait(s_thread);
        s_thread = nullptr;
    }
    std::list<SndDecodeTask *> active, done;
    {
        std::lock_guard<std::mutex> lock(s_lock);
        active.swap(s_active);
        done.swap(s_done);
    }
    DestroyList(active);
    DestroyList(done);
}

void SndDecodeCollect () {
    unsigned now = SndGetTime();
    if (s_collected && now - s_lastCollect < SND_COLLECT_INTERVAL)
        return;
    s_collected = true;
    s_lastCollect = now;
    std::list<SndDecodeTask *> collect;
    {
        std::lock_guard<std::mutex> lock(s_lock);
        while (!s_done.empty()) {
            SndDecodeTask * task = s_done.front();
            s_done.pop_front();
            if (task->m_handleOpen) {
                s_done.push_back(task);
                break;
            }
            collect.push_back(task);
        }
    }
    DestroyList(collect);
}

void SndDecodeSetManual (bool manual) {
    s_manual = manual;
}

unsigned SndDecodeRunPass () {
    return RunTasks();
}

bool SndDecodeIsThreadRunning () {
    return s_thread != nullptr;
}

unsigned SndDecodeGetQueuedCount () {
    std::lock_guard<std::mutex> lock(s_lock);
    return (unsigned)(s_active.size() + s_done.size());
}

unsigned SndDecodeGetTaskCount () {
    return s_decodesInProgress;
}
