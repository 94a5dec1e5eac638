// The decode thread "DsDecodeThread" and its tasks: whole MP3 sounds
// decoded into device sounds, streamed MP3 data kept flowing through a
// looping ring buffer, and device sounds faded to silence.
//
// The decode lock guards the active and done lists and is never held while
// a task runs. A task publishes its device sound, byte count and format
// before its done flag (release); the game thread reads the flag first
// (acquire).
#include "base/os/win32/exe/exe.h"
#include "base/os/win32/osprocess.h"
#include "base/rtl/err.h"
#include "base/rtl/mem.h"
#include "engine/sound/sndlocal.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <list>
#include <memory>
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
    // Written by the game thread without the lock: the data before the
    // procedure (release), read after it (acquire).
    std::atomic<FSndDecodeDoneProc> m_doneProc{ nullptr };
    void * m_doneData = nullptr;

    bool HasDoneProc () const { return m_doneProc.load(std::memory_order_acquire) != nullptr; }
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
// The task whose step runs now, and the signal that it has ended: closing a
// task's handle waits until its step is over, so that the data the task
// reads stays while it reads.
SndDecodeTask * s_stepping;
std::condition_variable s_stepDone;
unsigned s_lastCollect;
bool s_collected;
bool s_manual;

CDecodeHandle::~CDecodeHandle() {
    std::unique_lock<std::mutex> lock(s_lock);
    if (m_task) {
        SndDecodeTask * task = m_task;
        task->m_handle = nullptr;
        task->m_handleOpen = false;
        // Its next step sees the handle closed and reads nothing more.
        s_stepDone.wait(lock, [task] { return s_stepping != task; });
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
        // The byte counts take 64 bits: a trim past 2^31 samples does not
        // wrap to a small one.
        uint64_t b = m_format.wBitsPerSample / 8;
        size_t front = (size_t)std::min<uint64_t>(m_pcm.size(), m_trims.start * b);
        size_t back = (size_t)std::min<uint64_t>(m_pcm.size() - front, m_trims.end * b);
        m_pcm.erase(m_pcm.end() - (ptrdiff_t)back, m_pcm.end());
        m_pcm.erase(m_pcm.begin(), m_pcm.begin() + (ptrdiff_t)front);
        return false;
    }

    bool Process () override {
        // A closed handle means its owner let go of the data: the task ends
        // without a sound and reads no more.
        if (!m_handleOpen) {
            m_pcm = std::vector<uint8_t>();
            m_done.store(true, std::memory_order_release);
            return false;
        }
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

// A stream: data kept flowing through a looping ring buffer.
class SndStreamTask : public SndDecodeTask {
public:
    unsigned m_cursor = 0;
    unsigned m_chunk = 0;
    unsigned m_bufferBytes = 0;

    unsigned GetPeriod () const override { return SND_COLLECT_INTERVAL; }
    bool IsStream () const override { return true; }

    // Writes up to bytes at dest and tells how many it wrote; non-zero
    // while the source continues.
    virtual int FillSource (uint8_t * dest, unsigned bytes, unsigned * written) = 0;
    // Takes the format and sets the chunk and buffer sizes.
    virtual bool OpenSource () = 0;

    int Fill (uint8_t * dest, unsigned bytes, unsigned * written) {
        ASSERT(dest);
        *written = 0;
        int more = FillSource(dest, bytes, written);
        if (m_filter && *written)
            SndFilterFeedChain(m_filter, dest, *written);
        return more;
    }

    bool Open () {
        if (!OpenSource())
            return false;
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
        unsigned written = 0;
        Fill((uint8_t *)p1, l1, &written);
        if (written < l1)
            std::memset((uint8_t *)p1 + written, 0, l1 - written);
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
        unsigned written = 0, written2 = 0;
        int more = Fill((uint8_t *)p1, l1, &written);
        if (p2 && l2 && more)
            more = Fill((uint8_t *)p2, l2, &written2);
        else if (p2 && l2)
            std::memset(p2, 0, l2);
        written += written2;
        device->UnlockSound(m_sound, p1, l1, p2, l2);
        if (more || m_cursor + c < m_bufferBytes) {
            m_cursor = (m_cursor + written) % m_bufferBytes;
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
        return go && m_handleOpen && !HasDoneProc();
    }
};

// MP3 data through a ring of 152 frames.
class SndMp3StreamTask final : public SndStreamTask {
public:
    HFile m_file = nullptr;
    const uint8_t * m_data;
    unsigned m_dataBytes;
    Mp3Stream m_mp3;

    SndMp3StreamTask(HFile file, const void * data, unsigned bytes)
        : m_data((const uint8_t *)data), m_dataBytes(bytes) {
        if (file)
            m_file = HandleDuplicateAs<HFile>(file);
        std::memset(&m_mp3, 0, sizeof(m_mp3));
    }
    ~SndMp3StreamTask() override { HandleCloseSafe(m_file); }

    // The whole request is written.
    int FillSource (uint8_t * dest, unsigned bytes, unsigned * writtenOut) override {
        *writtenOut = bytes;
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

    bool OpenSource () override {
        if (!Mp3Open(&m_mp3, m_data, m_dataBytes, &m_format))
            return false;
        m_flags |= SND_FLAG_STREAMING;
        m_chunk = Mp3GetFrameBytes(m_format.nSamplesPerSec, m_format.nChannels, m_format.wBitsPerSample / 8);
        m_bufferBytes = m_chunk * SND_STREAM_CHUNKS;
        return true;
    }
};

// The music plug-in's output through a ring of 4 seconds.
class SndPluginStreamTask final : public SndStreamTask {
public:
    uint32_t m_instance;

    explicit SndPluginStreamTask(uint32_t instance)
        : m_instance(instance) {}
    ~SndPluginStreamTask() override { SndPluginStop(m_instance); }

    int FillSource (uint8_t * dest, unsigned bytes, unsigned * written) override {
        unsigned got = SndPluginGetData(m_instance, dest, bytes);
        if (got) {
            *written = got;
            return (int)got;
        }
        std::memset(dest, 0, bytes);
        *written = bytes;
        return 0;
    }

    bool OpenSource () override {
        if (!SndPluginGetFormat(m_instance, &m_format))
            return false;
        // The format comes from outside: only what the ring, the level
        // filter and the devices handle is taken (16-bit PCM, one or two
        // channels, consistent sizes).
        const SndWaveFormat & f = m_format;
        if (f.wFormatTag != 1 || f.wBitsPerSample != 16 || (f.nChannels != 1 && f.nChannels != 2) || f.nBlockAlign != f.nChannels * 2 || !f.nSamplesPerSec || f.nSamplesPerSec > 192000 || f.nAvgBytesPerSec != f.nSamplesPerSec * f.nBlockAlign)
            return false;
        m_bufferBytes = (unsigned)((uint64_t)f.nAvgBytesPerSec * 4000 / 1000) / f.nBlockAlign * f.nBlockAlign;
        m_chunk = m_bufferBytes / 100;
        // The ring is made without data: a rate whose four seconds pass
        // what a device makes that way is refused.
        return m_chunk != 0 && m_bufferBytes <= SND_MAX_EMPTY_SOUND_BYTES;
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
        s_stepping = task;
        lock.unlock();
        bool stay = task->Process();
        lock.lock();
        s_stepping = nullptr;
        s_stepDone.notify_all();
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
    // The device's interfaces are COM objects used from this thread too.
    bool com = OsComInitializeThread();
    OsRaiseThreadPriority();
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
    if (com)
        OsComUninitializeThread();
    return 0;
}

// Done procedures are called only while the decode side runs: a stop
// destroys its tasks silently.
void DestroyList (std::list<SndDecodeTask *> & list) {
    while (!list.empty()) {
        SndDecodeTask * task = list.front();
        list.pop_front();
        FSndDecodeDoneProc proc = task->m_doneProc.load(std::memory_order_acquire);
        void * data = task->m_doneData;
        delete task;
        if (proc && s_running)
            proc(data);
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

bool SndDecodeCanOpen (const void * data, unsigned bytes) {
    if (!data || !bytes)
        return false;
    // The record holds the decoder's rings: too large for the stack.
    std::unique_ptr<Mp3Stream> mp3(new Mp3Stream);
    return Mp3Open(mp3.get(), data, bytes, nullptr) != 0;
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
        if (!format)
            FATAL("wfx");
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

HDecodeTask SndDecodeTaskCreatePlugin (uint32_t instance) {
    if (!instance)
        FATAL("m_context");
    SndDecodeTask * task = new SndPluginStreamTask(instance);
    task->m_flags = SND_FLAG_STREAMING;
    return Queue(task, true);
}

void SndDecodeTaskSetDoneProc (HDecodeTask handle, FSndDecodeDoneProc proc, void * data) {
    ASSERT(handle);
    CDecodeHandle * object = HandleGetAs<CDecodeHandle>(handle, SND_DECODE_TASK_KEY);
    SndDecodeTask * task = object ? object->m_task : nullptr;
    if (!task) {
        if (proc)
            proc(data);
        return;
    }
    task->m_doneData = data;
    task->m_doneProc.store(proc, std::memory_order_release);
}

void SndDecodeFadeOut (SndDeviceSound * sound, unsigned ms, int32_t fromMb) {
    if (!sound)
        FATAL("buffer");
    Queue(new SndFadeTask(sound, ms, fromMb), false);
}

bool SndDecodeStart () {
    ASSERT(!s_thread);
    Mp3Startup();
    s_running = true;
    (void)SndPluginLoad();
    if (!s_manual)
        s_thread = ExeThreadCreate(DecodeThread, 0, L"DsDecodeThread");
    return true;
}

void SndDecodeStop () {
    {
        // Under the lock: the decode thread is then either before its look
        // at the flag or waiting, and the wake cannot fall between the two.
        std::lock_guard<std::mutex> lock(s_lock);
        s_running = false;
    }
    if (s_thread) {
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
    SndPluginUnload();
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
            if (task->m_handleOpen && !task->HasDoneProc()) {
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
