// The level filter: a smoothed level per millisecond window of decoded
// PCM, kept in a ring that playback reads 200 windows behind the writer,
// so that the level leads the sound by 200 ms (lip sync).
#include "base/rtl/err.h"
#include "engine/sound/sndlocal.h"
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

struct SndFilter {
    std::atomic<int32_t> m_refs{ 1 };
    // Feeding runs on the decode thread while the owner reads.
    std::mutex m_lock;
    SndWaveFormat m_format{};
    std::vector<float> m_ring;
    unsigned m_read = SND_FILTER_LEAD;
    unsigned m_write = 0;
    unsigned m_advance = 0;
    unsigned m_samplesPerWindow = 0;
    unsigned m_windowCount = 0;
    unsigned m_windowPeak = 0;
    float m_level = 0.0f;
    float m_velocity = 0.0f;
    bool m_fed = false;
    SndFilter * m_next = nullptr;

    // The read position of a reset: 200 windows ahead, wrapped into a ring
    // shorter than that.
    unsigned LeadPosition () const { return m_ring.empty() ? 0 : SND_FILTER_LEAD % (unsigned)m_ring.size(); }
};

SndFilter * SndFilterCreate (unsigned kind) {
    if (kind != 0)
        ErrAssertFailed("0", __FILE__, __LINE__);
    return new SndFilter;
}

void SndFilterStart (SndFilter * filter, const SndWaveFormat * wfx, unsigned windows) {
    if (!wfx)
        FATAL("wfx");
    std::lock_guard<std::mutex> lock(filter->m_lock);
    filter->m_format = *wfx;
    filter->m_ring.assign(windows, 0.0f);
    filter->m_read = filter->LeadPosition();
    filter->m_write = 0;
    filter->m_samplesPerWindow = wfx->nSamplesPerSec / 1000;
}

static void CloseWindow (SndFilter * f) {
    float target = (float)f->m_windowPeak / 32768.0f * 0.9f;
    float c = std::clamp((target - f->m_level) - f->m_velocity, -0.00004f, 0.00009f);
    f->m_velocity += c;
    float d = f->m_level + f->m_velocity;
    if (d < 0.0f) {
        f->m_level = 0.0f;
        f->m_velocity = 0.0f;
    } else if (d > 0.4f) {
        f->m_level = 0.4f;
        f->m_velocity = 0.0f;
    } else
        f->m_level = d;
    if (!f->m_ring.empty()) {
        f->m_ring[f->m_write] = f->m_level;
        f->m_write = (f->m_write + 1) % (unsigned)f->m_ring.size();
    }
    f->m_windowCount = 0;
    f->m_windowPeak = 0;
}

// Feeds one filter of a chain.
static void SndFilterFeed (SndFilter * f, const void * data, unsigned bytes) {
    std::lock_guard<std::mutex> lock(f->m_lock);
    const uint8_t * p = (const uint8_t *)data;
    unsigned values = (bytes + 1) / 2;
    for (unsigned i = 0; i < values; ++i) {
        if (f->m_windowCount >= f->m_samplesPerWindow)
            CloseWindow(f);
        // An odd last byte counts as the low half of a value.
        int16_t value = (int16_t)(p[2 * i] | (2 * i + 1 < bytes ? p[2 * i + 1] << 8 : 0));
        ++f->m_windowCount;
        f->m_windowPeak = std::max(f->m_windowPeak, (unsigned)std::abs((int)value));
    }
    f->m_fed = true;
}

void SndFilterFeedChain (SndFilter * filter, const void * data, unsigned bytes) {
    for (SndFilter * f = filter; f; f = f->m_next)
        SndFilterFeed(f, data, bytes);
}

float SndFilterGetLevel (SndFilter * filter, float * out) {
    std::lock_guard<std::mutex> lock(filter->m_lock);
    float level = filter->m_level;
    if (filter->m_advance && filter->m_fed && filter->m_read != filter->m_write && !filter->m_ring.empty()) {
        level = filter->m_ring[filter->m_read];
        for (unsigned i = 0; i < filter->m_advance && filter->m_read != filter->m_write; ++i)
            filter->m_read = (filter->m_read + 1) % (unsigned)filter->m_ring.size();
    }
    if (out)
        *out = level;
    return level;
}

// Resets one filter of a chain.
static void SndFilterReset (SndFilter * f) {
    std::lock_guard<std::mutex> lock(f->m_lock);
    f->m_read = f->LeadPosition();
}

void SndFilterResetChain (SndFilter * filter) {
    for (SndFilter * f = filter; f; f = f->m_next)
        SndFilterReset(f);
}

void SndFilterSetAdvance (SndFilter * filter, unsigned windows) {
    for (SndFilter * f = filter; f; f = f->m_next)
        f->m_advance = windows;
}

static SndFilter * Last (SndFilter * filter) {
    while (filter->m_next)
        filter = filter->m_next;
    return filter;
}

void SndFilterAddRef (SndFilter * filter) {
    Last(filter)->m_refs.fetch_add(1);
}

void SndFilterRelease (SndFilter * filter) {
    if (!filter)
        return;
    SndFilter * last = Last(filter);
    int32_t prevCount = last->m_refs.fetch_sub(1);
    if (!prevCount)
        ErrAssertFailed("prevCount", __FILE__, __LINE__);
    if (prevCount == 1)
        delete last;
}
