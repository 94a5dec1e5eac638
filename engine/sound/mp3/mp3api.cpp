// The decoder's interface: start-up of the shared tables, opening a stream
// and decoding it frame by frame into the caller's buffer.
#include "engine/sound/mp3/mp3api.h"
#include "engine/sound/mp3/mp3local.h"

#include "base/rtl/err.h"

#include <cstring>

static int32_t s_mp3Started;

namespace {

// Frees the shared tables when the process ends.
struct Mp3Teardown {
    ~Mp3Teardown() {
        if (s_mp3Started)
            Mp3Shutdown();
    }
};
Mp3Teardown s_teardown;

template <typename T>
T * Align16 (void * p) {
    return (T *)(((uintptr_t)p + 15) & ~(uintptr_t)15);
}

} // namespace

void Mp3Startup () {
    if (s_mp3Started)
        return;
    s_mp3Started = 1;
    Mp3DecodeStartup();
    Mp3KernelStartup();
    Mp3ChooseKernels(Mp3CpuFeatures());
}

int Mp3Shutdown () {
    Mp3DecodeShutdown();
    return 1;
}

int Mp3Open (Mp3Stream * mp, const void * data, uint32_t bytes, Mp3WaveFormat * wfx) {
    ASSERT(s_mp3Started);
    memset(mp, 0, sizeof(*mp));
    mp->m_data = (const uint8_t *)data;
    mp->m_dataBytes = bytes;
    mp->m_ring = Align16<float>(mp->m_ringArea);
    mp->m_staging = Align16<uint8_t>(mp->m_stagingArea);
    if (!Mp3FindHeader(mp, 0))
        return 0;
    mp->m_nextSearch = 0;
    if (wfx) {
        wfx->wFormatTag = 1;
        wfx->nChannels = (uint16_t)mp->m_channels;
        wfx->nSamplesPerSec = (uint32_t)mp->m_sampleRate;
        wfx->nAvgBytesPerSec = (uint32_t)(mp->m_channels * mp->m_sampleRate * 2);
        wfx->nBlockAlign = (uint16_t)(mp->m_channels * 2);
        wfx->wBitsPerSample = 16;
        wfx->cbSize = 0;
    }
    return 1;
}

int Mp3Decode (Mp3Stream * mp, uint8_t ** dstPtr, uint32_t * dstBytes) {
    ASSERT(s_mp3Started);
    ASSERT(mp);
    ASSERT(dstPtr);
    ASSERT(dstBytes);
    // A frame whose main data begins before what the stream has seen (a
    // stream cut from a longer one) yields nothing: pass over it, so that
    // only the end of the data ends the stream.
    do {
        mp->m_produced = 0;
        mp->m_consumed = 0;
        if (!Mp3FindHeader(mp, mp->m_nextSearch))
            return MP3_END;
        mp->m_nextSearch = -1;
        if (!mp->m_frameDecoder(mp))
            return MP3_END;
    } while (!mp->m_produced);
    uint32_t n = mp->m_produced - mp->m_consumed;
    if (n > *dstBytes)
        return MP3_TOO_SMALL;
    memcpy(*dstPtr, mp->m_staging + mp->m_consumed, n);
    *dstPtr += n;
    *dstBytes -= n;
    mp->m_consumed += n;
    return n ? MP3_OK : MP3_END;
}

uint32_t Mp3GetFrameBytes (uint32_t sampleRate, uint32_t channels, uint32_t bytesPerSample) {
    // The texts the callers' contract is reported with.
    if (!(channels == 1 || channels == 2))
        ErrAssertFailed("channels==1 || channels==2", __FILE__, __LINE__);
    if (bytesPerSample != 2)
        ErrAssertFailed("bytesPerSample == 2", __FILE__, __LINE__);
    return (sampleRate < 32000 ? 576 : 1152) * channels * bytesPerSample;
}
