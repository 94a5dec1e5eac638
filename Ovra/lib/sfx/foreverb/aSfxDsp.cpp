/*
 * Adds reverberation to blocks of interleaved audio. Init sizes and clears the delay lines, then
 * SetBufferLength must supply the work buffer. Process cuts each block into pieces that fit it,
 * and processPiece sums the channels into one filtered feed, writes that to the main line and taps
 * it for the early reflections and the eight late lines, which are mixed and fed back. Every line
 * is a power-of-two ring written downwards, so older samples lie at higher indexes and a mask does
 * the wrapping. New ramp targets and SfxTap lengths take effect when the next piece begins.
 */
#include "Ovra/lib/sfx/foreverb/aSfxDsp.h"
#include "Ovra/src/ovra_memory.h"
#include <cmath>
#include <cstring>

using namespace ovra;

namespace {

// The ring always comes out longer than the delay asked for: 2928 samples give
// NextPowerOfTwo(2929) = 4096 and the mask 4095. On failure length and mask drop to 0, to agree
// with the null buffer that Clear and Free test for.
bool Allocate (SfxLine * line, int32_t samples) {
    line->m_length = SfxReverbEngine::NextPowerOfTwo(samples + 1);
    line->m_mask = line->m_length - 1;
    line->m_write = 0;
    line->m_buffer = static_cast<float *>(OVRA_ALLOC((uint32_t)line->m_length * (uint32_t)sizeof(float)));
    if (!line->m_buffer) {
        line->m_length = 0;
        line->m_mask = 0;
    }
    return line->m_buffer != nullptr;
}

void Free (SfxLine * line) {
    if (line->m_buffer)
        OVRA_FREE(line->m_buffer);
    line->m_buffer = nullptr;
    line->m_length = 0;
    line->m_mask = 0;
}

void Clear (SfxLine * line) {
    if (line->m_buffer)
        std::memset(line->m_buffer, 0, (size_t)line->m_length * sizeof(float));
}

// Block start of a tap: its read index from the write index, and the old
// one kept for a cross-fade when the length changed.
void BeginTap (SfxTap * tap, int32_t write, int32_t mask) {
    // The sample loop steps the write and read indexes down before using them, so a tap reads
    // m_length - 1 samples behind the newest. With write 0, length 4 and mask 7 the read starts at
    // 3; the first sample is stored at 7 while the tap reads 2, and three samples later the tap
    // reaches 7.
    tap->m_read = (write - 1 + tap->m_length) & mask;
    if (tap->m_length != tap->m_previousLength) {
        tap->m_changed = true;
        tap->m_oldRead = (write - 1 + tap->m_previousLength) & mask;
        tap->m_previousLength = tap->m_length;
    } else {
        tap->m_changed = false;
    }
}

} // namespace

// Call once per piece, before at(): the comparison uses up the change, so a second call would
// cancel the ramp. From 0 to 1 over 4 samples at() gives 0, 0.25, 0.5 and 0.75, and the next piece
// holds 1.
void SfxRamp::begin() {
    m_current = m_target;
    if (m_target != m_last) {
        m_flag = true;
        m_previous = m_last;
        m_last = m_current;
    } else {
        m_flag = false;
        // The late lines blend with m_previous even when only their delay changed, so it has to
        // equal the steady value.
        m_previous = m_current;
    }
}

// Leaves m_target alone, so a target that differs from value starts a ramp at the next begin().
void SfxRamp::settle(float value) {
    m_current = m_previous = m_last = value;
    m_flag = false;
}

SfxReverbEngine::~SfxReverbEngine() {
    Release();
}

// The result is strictly greater than n, so 8 gives 16, up to the cap of 2^30, the largest power
// of two an int32_t holds.
int32_t SfxReverbEngine::NextPowerOfTwo(int32_t n) {
    int32_t p = 1;
    while (p <= n && p < (1 << 30))
        p *= 2;
    return p;
}

void SfxReverbEngine::SetLateTaps(float base, float spacing, float growth, int rate) {
    m_lateBase = base;
    int32_t first = (int32_t)(base * (float)rate);
    // A length of 0 would read the slot just below the newest sample, which holds the oldest one.
    m_taps[1].m_length = first < 1 ? 1 : first;
    for (int i = 0; i < SFX_EARLY_TAPS; ++i) {
        m_lateTimes[i] = base + spacing * std::pow(growth, (float)i);
        m_taps[i + 2].m_length = (int32_t)(m_lateTimes[i] * (float)rate);
    }
}

void SfxReverbEngine::SetLineDelays(float first, float growth, float tapFirst, float tapGrowth, int rate) {
    for (int i = 0; i < SFX_LATE_LINES; ++i) {
        SfxLateLine & line = m_lines[i];
        line.m_delaySeconds = first * std::pow(growth, (float)i);
        line.m_tap.m_length = (int32_t)(line.m_delaySeconds * (float)rate + 0.5f);
        line.m_tap.m_read = (line.m_write + line.m_tap.m_length - 1) & line.m_mask;
        line.m_outputLength = (int32_t)(tapFirst * (float)rate * std::pow(tapGrowth, (float)i) + 0.5f);
        line.m_outputRead = (line.m_write + line.m_outputLength - 1) & line.m_mask;
    }
}

void SfxReverbEngine::SetEarlyTaps(float first, float growth, int rate) {
    for (int i = 0; i < SFX_EARLY_TAPS; ++i) {
        m_earlyTimes[i] = first * std::pow(growth, (float)i);
        m_earlyLengths[i] = (int32_t)(m_earlyTimes[i] * (float)rate);
        // Counted from write index 0, so 240 samples give read 239. processPiece only steps these
        // reads along with the line's write index and never derives them again, so this must run
        // while that index is 0, as in Init. The all-pass reads below follow the same rule.
        m_earlyReads[i] = m_earlyLengths[i] - 1;
    }
}

void SfxReverbEngine::SetAllpassDelays(int rate) {
    const float times[2] = { 0.0059f, 0.0077f };
    for (int i = 0; i < 2; ++i) {
        m_allpasses[i].m_delay = (int32_t)(times[i] * (float)rate);
        m_allpasses[i].m_read = m_allpasses[i].m_delay - 1;
    }
}

OvraResult SfxReverbEngine::Init(int rate) {
    Release();
    // The setters below place their reads relative to write index 0, so the indexes are cleared
    // first.
    m_main.m_write = m_reflection.m_write = 0;
    for (SfxAllpass & a : m_allpasses)
        a.m_write = 0;
    for (SfxLateLine & l : m_lines)
        l.m_write = 0;
    m_reflectionsDelay = 0.04f;
    m_taps[0].m_length = (int32_t)(0.04f * (float)rate);
    SetLateTaps(0.06f, 0.0187f, 1.29f, rate);
    for (SfxTap & t : m_taps)
        t.m_previousLength = t.m_length;
    for (SfxLateLine & l : m_lines)
        l.m_mask = 0;
    SetEarlyTaps(0.005f, 1.59f, rate);
    SetAllpassDelays(rate);
    SetLineDelays(0.061f, 1.32f, 0.0015f, 1.47f, rate);
    for (SfxLateLine & l : m_lines) {
        l.m_tap.m_previousLength = l.m_tap.m_length;
        l.m_lineFlag = l.m_dampingFlag = false;
    }
    for (int i = 0; i < SFX_LATE_LINES; ++i) {
        if (!Allocate(&m_lines[i], (int32_t)((float)rate * 0.061f * std::pow(1.32f, (float)i))))
            return SFX_RESULT_LATE_LINES;
    }
    // Holds the spread of the late taps plus a base of up to 0.4 s: 0.0862 + 0.4 s at 48 kHz is
    // about 23336 samples, in a ring of 32768.
    if (!Allocate(&m_main, (int32_t)((m_lateTimes[SFX_EARLY_TAPS - 1] + 0.4f - m_lateBase) * (float)rate)))
        return SFX_RESULT_MAIN_LINE;
    if (!Allocate(&m_allpasses[0], (int32_t)((float)rate * 0.0059f)) || !Allocate(&m_allpasses[1], (int32_t)((float)rate * 0.0077f)))
        return SFX_RESULT_ALLPASSES;
    if (!Allocate(&m_reflection, (int32_t)((float)rate * 0.005f * std::pow(1.59f, 6.0f))))
        return SFX_RESULT_REFLECTIONS;
    if (m_work)
        OVRA_FREE(m_work);
    m_work = nullptr;
    m_workLength = 0;
    for (SfxLateLine & l : m_lines) {
        l.m_gain.settle(0.32f);
        l.m_gain.m_target = 0.32f;
        l.m_damping.settle(0.4f);
        l.m_damping.m_target = 0.4f;
        l.m_complement = 0.6f;
    }
    m_inputWeight.settle(0.98f);
    m_inputWeight.m_target = 0.98f;
    m_mixing.settle(1.0f);
    m_mixing.m_target = 1.0f;
    m_normaliser.settle(1.0f);
    m_normaliser.m_target = 1.0f;
    // These two gains keep their m_target, so a level set before Init rises from 0 during the
    // first piece.
    m_reflectionsGain.settle(0.0f);
    m_lateGain.settle(0.0f);
    m_b0 = 1.0f;
    m_b1 = m_b2 = m_f1 = m_f2 = 0.0f;
    m_shelfGain = 0.0f;
    m_allpassCoefficient = 0.63f;
    Reset();
    return ResultOk;
}

void SfxReverbEngine::Release() {
    if (m_work)
        OVRA_FREE(m_work);
    m_work = nullptr;
    m_workLength = 0;
    for (SfxLateLine & l : m_lines)
        Free(&l);
    Free(&m_main);
    for (SfxAllpass & a : m_allpasses)
        Free(&a);
    Free(&m_reflection);
}

// Zero or fewer frames drop the buffer and count as success.
OvraResult SfxReverbEngine::SetBufferLength(int frames) {
    if (frames == m_workLength && m_work)
        return ResultOk;
    if (m_work)
        OVRA_FREE(m_work);
    m_work = nullptr;
    m_workLength = 0;
    if (frames <= 0)
        return ResultOk;
    m_work = static_cast<float *>(OVRA_ALLOC_RAW((uint32_t)frames * (uint32_t)sizeof(float)));
    if (!m_work)
        return ResultOutOfMemory;
    m_workLength = frames;
    return ResultOk;
}

// Silences the tail but keeps indexes, ramps and settings, so the reads stay in step with the
// writes.
void SfxReverbEngine::Reset() {
    if (m_work)
        std::memset(m_work, 0, (size_t)m_workLength * sizeof(float));
    for (SfxLateLine & l : m_lines)
        Clear(&l);
    Clear(&m_main);
    Clear(&m_reflection);
    for (SfxAllpass & a : m_allpasses)
        Clear(&a);
    std::memset(m_h, 0, sizeof(m_h));
    std::memset(m_m, 0, sizeof(m_m));
    m_s1 = m_s2 = m_z1 = m_z2 = 0.0f;
}

// A block longer than the work buffer runs as consecutive pieces, each a
// block of its own; without a work buffer the input passes through.
void SfxReverbEngine::Process(const float * in, float * out, int channels, uint32_t frames, int, float dryGain, uint32_t mask) {
    if (channels <= 0)
        return;
    if (!m_work || m_workLength <= 0 || !m_main.m_buffer) {
        std::memcpy(out, in, (size_t)frames * (size_t)channels * sizeof(float));
        return;
    }
    // Ramps and fades span one piece, not the whole call: with a 512-frame buffer and 1024 frames,
    // a new gain is reached as the second piece starts.
    while (frames > 0) {
        const uint32_t n = frames < (uint32_t)m_workLength ? frames : (uint32_t)m_workLength;
        processPiece(in, out, channels, n, dryGain, mask);
        in += (size_t)n * (size_t)channels;
        out += (size_t)n * (size_t)channels;
        frames -= n;
    }
}

void SfxReverbEngine::processPiece(const float * in, float * out, int channels, uint32_t n, float dryGain, uint32_t mask) {
    const size_t stride = (size_t)channels;
    for (uint32_t j = 0; j < n; ++j) {
        // With silent input the recursive filters still receive values far above the denormal
        // range, where arithmetic can be slow. The alternating sign adds no constant offset, and
        // ordinary samples are too large to be altered.
        const float offset = (j & 1u) ? -1e-15f : 1e-15f;
        float sum = 0.0f;
        for (size_t c = 0; c < stride; ++c) {
            out[j * stride + c] = in[j * stride + c] + offset;
            sum += out[j * stride + c];
        }
        m_work[j] = sum;
    }
    const int32_t mainMask = m_main.m_mask;
    for (SfxTap & t : m_taps)
        BeginTap(&t, m_main.m_write, mainMask);
    for (SfxLateLine & l : m_lines) {
        SfxTap & t = l.m_tap;
        BeginTap(&t, l.m_write, l.m_mask);
        l.m_outputRead = (l.m_write - 1 + l.m_outputLength) & l.m_mask;
        l.m_lineFlag = t.m_changed;
        l.m_gain.begin();
        // Only the gain changed, so both reads use the same delay and the cross-fade blends just
        // the two gains.
        if (l.m_gain.m_flag && !l.m_lineFlag) {
            l.m_lineFlag = true;
            t.m_oldRead = (l.m_write - 1 + t.m_previousLength) & l.m_mask;
        }
        l.m_damping.begin();
        l.m_complement = 1.0f - l.m_damping.m_target;
        l.m_dampingFlag = l.m_damping.m_flag;
    }
    m_inputWeight.begin();
    m_lateGain.begin();
    m_reflectionsGain.begin();
    m_mixing.begin();
    m_normaliser.begin();

    const float fn = (float)n;
    const float g = m_allpassCoefficient;
    const int lines = channels > 0 ? SFX_LATE_LINES / channels : 0;
    float e[SFX_LATE_LINES];
    for (uint32_t j = 0; j < n; ++j) {
        const float w = m_inputWeight.at(j, n), t = m_mixing.at(j, n), c3 = m_normaliser.at(j, n);
        const float fj = (float)j, rest = (float)(n - j);
        m_s1 = (1.0f - w) * m_s1 + w * m_work[j];
        m_s2 = (1.0f - w) * m_s2 + w * m_s1;
        float y = m_s2;
        if (m_shelfGain != 0.0f) {
            const float shelved = m_b0 * y + m_z1;
            m_z1 = m_f1 * shelved + m_b1 * y + m_z2;
            m_z2 = m_b2 * y + m_f2 * shelved;
            y = shelved;
        }
        m_main.m_write = (m_main.m_write - 1) & mainMask;
        m_main.m_buffer[m_main.m_write] = y;

        // Early reflections.
        SfxTap & early = m_taps[0];
        early.m_read = (early.m_read - 1) & mainMask;
        const float r0 = m_reflectionsGain.at(j, n);
        float r = r0 * m_main.m_buffer[early.m_read];
        if (early.m_changed) {
            early.m_oldRead = (early.m_oldRead - 1) & mainMask;
            r = (fj * r + rest * r0 * m_main.m_buffer[early.m_oldRead]) / fn;
        }
        // Each all-pass spreads echoes in time without changing the level of any frequency. With g
        // = 0.63 an impulse of 1 gives -0.63 at once and stores 1 - 0.3969 = 0.6031 for later.
        for (SfxAllpass & a : m_allpasses) {
            a.m_write = (a.m_write - 1) & a.m_mask;
            a.m_read = (a.m_read - 1) & a.m_mask;
            const float v = a.m_buffer[a.m_read] - g * r;
            a.m_buffer[a.m_write] = g * v + r;
            r = v;
        }
        m_reflection.m_write = (m_reflection.m_write - 1) & m_reflection.m_mask;
        m_reflection.m_buffer[m_reflection.m_write] = r;
        e[0] = r;
        for (int i = 1; i < SFX_LATE_LINES; ++i) {
            m_earlyReads[i - 1] = (m_earlyReads[i - 1] - 1) & m_reflection.m_mask;
            e[i] = m_reflection.m_buffer[m_earlyReads[i - 1]];
        }

        // The late lines, damped.
        const float late = m_lateGain.at(j, n);
        for (int k = 0; k < SFX_LATE_LINES; ++k) {
            SfxTap & feed = m_taps[k + 1];
            feed.m_read = (feed.m_read - 1) & mainMask;
            float x = m_main.m_buffer[feed.m_read];
            if (feed.m_changed) {
                feed.m_oldRead = (feed.m_oldRead - 1) & mainMask;
                x = (fj * x + rest * m_main.m_buffer[feed.m_oldRead]) / fn;
            }
            SfxLateLine & l = m_lines[k];
            l.m_tap.m_read = (l.m_tap.m_read - 1) & l.m_mask;
            float o = l.m_buffer[l.m_tap.m_read] * l.m_gain.m_current;
            if (l.m_lineFlag) {
                l.m_tap.m_oldRead = (l.m_tap.m_oldRead - 1) & l.m_mask;
                o = (l.m_buffer[l.m_tap.m_oldRead] * l.m_gain.m_previous * rest + l.m_buffer[l.m_tap.m_read] * l.m_gain.m_current * fj) / fn;
            }
            // Three rotation stages raise the level by (1 + t * t)^1.5, about 2.83 at t = 1. The
            // line gain times c3 must outweigh that for the tail to die away: Init's 0.32 * 1
            // leaves about 0.91 per pass.
            const float z = c3 * (o + late * x);
            if (l.m_dampingFlag) {
                const float d = l.m_damping.at(j, n);
                m_h[k] = d * z + (1.0f - d) * m_h[k];
            } else {
                m_h[k] = l.m_complement * m_h[k] + l.m_damping.m_current * z;
            }
            // The slot is filled only after the rotations, because each line's input depends on
            // all eight m_h values.
            l.m_write = (l.m_write - 1) & l.m_mask;
        }

        // Three stages of rotations.
        float * m = m_m;
        const float * h = m_h;
        m[0] = h[0] + t * h[1];
        m[1] = h[1] - t * h[0];
        m[2] = h[2] + t * h[3];
        m[3] = h[3] - t * h[2];
        m[4] = h[4] + t * h[5];
        m[5] = h[5] - t * h[4];
        m[6] = h[6] + t * h[7];
        m[7] = h[7] - t * h[6];
        m[8] = m[0] + t * m[2];
        m[9] = m[1] + t * m[3];
        m[10] = m[2] - t * m[0];
        m[11] = m[3] - t * m[1];
        m[12] = m[4] + t * m[6];
        m[13] = m[5] + t * m[7];
        m[14] = m[6] - t * m[4];
        m[15] = m[7] - t * m[5];
        m[16] = m[8] + t * m[12];
        m[17] = m[9] + t * m[13];
        m[18] = m[10] + t * m[14];
        m[19] = m[11] + t * m[15];
        m[20] = m[12] - t * m[8];
        m[21] = m[13] - t * m[9];
        m[22] = m[14] - t * m[10];
        m[23] = m[15] - t * m[11];
        for (int k = 0; k < SFX_LATE_LINES - 1; ++k)
            m_lines[k].m_buffer[m_lines[k].m_write] = m[17 + k];
        m_lines[7].m_buffer[m_lines[7].m_write] = m[16];

        // Lines and early outputs c, c + C, ... go to channel c.
        for (int c = 0; c < channels; ++c) {
            const size_t at = j * stride + (size_t)c;
            // Restores the exact input over the scratch sum written above. Testing c first also
            // keeps the shift within the width of the mask.
            if (c >= 16 || !(mask & (1u << c))) {
                out[at] = in[at];
                continue;
            }
            float wet = 0.0f;
            for (int i = 0; i < lines; ++i) {
                SfxLateLine & l = m_lines[c + i * channels];
                l.m_outputRead = (l.m_outputRead - 1) & l.m_mask;
                wet += l.m_buffer[l.m_outputRead] + e[c + i * channels];
            }
            out[at] = dryGain == 0.0f ? wet : dryGain * in[at] + wet;
        }
    }
}
