// Decode tasks: MP3 data with its optional trim header decoded into a
// device sound.
//
// For now a task decodes its whole data when it is created, on the
// calling thread; streamed files are decoded whole in the same way.
#include "base/rtl/err.h"
#include "base/rtl/mem.h"
#include "engine/sound/sndlocal.h"
#include <atomic>
#include <cstring>
#include <vector>

namespace {

constexpr unsigned SND_STREAM_MIN_BYTES = 0x40000;

class CDecodeTask : public HandleObject {
public:
    SndDeviceSound * m_sound = nullptr;
    SndWaveFormat m_format{};
    unsigned m_bytes = 0;
    ~CDecodeTask() override {
        if (m_sound)
            SndGetDevice()->ReleaseSound(m_sound);
    }
};

std::atomic<unsigned> s_taskCount;
bool s_running;

struct AmpTrims {
    uint32_t start = 0;
    uint32_t end = 0;
    unsigned header = 0;
};

AmpTrims ReadAmpHeader (const uint8_t * data, unsigned bytes) {
    AmpTrims trims;
    if (bytes > 10 && data[0] == 'A' && data[1] == 'M' && data[2] == 'P') {
        std::memcpy(&trims.start, data + 3, 4);
        std::memcpy(&trims.end, data + 7, 4);
        trims.header = 11;
    }
    return trims;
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

HDecodeTask SndDecodeTaskCreate (HFile, const void * data, unsigned bytes, uint32_t flags, SndFilter *) {
    Mp3Startup();
    CDecodeTask * task = new CDecodeTask;
    const uint8_t * bytesIn = (const uint8_t *)data;
    AmpTrims trims = ReadAmpHeader(bytesIn, bytes);
    Mp3Stream * mp = (Mp3Stream *)ALLOCZERO(sizeof(Mp3Stream));
    std::vector<uint8_t> pcm;
    if (data && Mp3Open(mp, bytesIn, bytes, &task->m_format)) {
        for (;;) {
            size_t used = pcm.size();
            pcm.resize(used + MP3_MAX_FRAME_PCM_BYTES);
            uint8_t * dst = pcm.data() + used;
            uint32_t room = MP3_MAX_FRAME_PCM_BYTES;
            int result = Mp3Decode(mp, &dst, &room);
            pcm.resize(used + (MP3_MAX_FRAME_PCM_BYTES - room));
            if (result != MP3_OK)
                break;
        }
        // Trims past the data are clamped: nothing left gives no sound.
        size_t b = task->m_format.wBitsPerSample / 8;
        size_t front = std::min(pcm.size(), (size_t)trims.start * b);
        size_t back = std::min(pcm.size() - front, (size_t)trims.end * b);
        pcm.erase(pcm.end() - back, pcm.end());
        pcm.erase(pcm.begin(), pcm.begin() + front);
        size_t align = task->m_format.nBlockAlign ? task->m_format.nBlockAlign : 1;
        pcm.resize(pcm.size() / align * align);
    }
    FREE(mp);
    if (!pcm.empty()) {
        task->m_bytes = (unsigned)pcm.size();
        task->m_sound = SndGetDevice()->CreateSound(flags & ~SND_FLAG_STREAMING, task->m_format, task->m_bytes, pcm.data());
    }
    return HandleCreateAs<HDecodeTask>(task, "HDecodeTask", SND_DECODE_TASK_KEY);
}

bool SndDecodeTaskGetResult (HDecodeTask handle, SndDeviceSound ** sound, unsigned * bufferSize, SndWaveFormat * format) {
    CDecodeTask * task = HandleGetAs<CDecodeTask>(handle, SND_DECODE_TASK_KEY);
    ASSERT(task);
    *sound = task->m_sound;
    task->m_sound = nullptr;
    *bufferSize = task->m_bytes;
    *format = task->m_format;
    return true;
}

void SndDecodeFadeOut (SndDeviceSound *, unsigned, int32_t) {}

bool SndDecodeStart () {
    s_running = true;
    return true;
}

void SndDecodeStop () {
    s_running = false;
}

void SndDecodeCollect () {}

unsigned SndDecodeGetTaskCount () {
    return s_taskCount;
}
