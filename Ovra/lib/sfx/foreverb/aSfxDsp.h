// The environmental reverb's sample processing: a filtered mono feed, a
// pre-delay line, early reflections from two all-passes and a tapped
// line, and a late network of eight damped lines mixed by rotations.
// Gains and weights ramp across a block and delay changes cross-fade, so
// new settings do not click.
#pragma once
#include "Ovra/src/ovra.h"
#include <cstdint>

namespace ovra {

constexpr OvraResult SFX_RESULT_ALLPASSES = 4500;
constexpr OvraResult SFX_RESULT_MAIN_LINE = 4501;
constexpr OvraResult SFX_RESULT_REFLECTIONS = 4502;
constexpr OvraResult SFX_RESULT_LATE_LINES = 4503;

constexpr int SFX_LATE_LINES = 8;
constexpr int SFX_EARLY_TAPS = 7;
constexpr int SFX_MAIN_TAPS = 9;

// A value the unit sets and the engine moves to across the next block.
struct SfxRamp {
    float m_target = 0.0f;
    float m_current = 0.0f;
    float m_previous = 0.0f;
    float m_last = 0.0f;
    bool m_flag = false;

    void begin ();
    void settle (float value);
    float at (uint32_t j, uint32_t n) const {
        return m_flag ? ((float)j * m_current + (float)(n - j) * m_previous) / (float)n : m_current;
    }
};

struct SfxTap {
    int32_t m_length = 0;
    int32_t m_previousLength = 0;
    int32_t m_read = 0;
    int32_t m_oldRead = 0;
    bool m_changed = false;
};

struct SfxLine {
    float * m_buffer = nullptr;
    int32_t m_length = 0;
    int32_t m_mask = 0;
    int32_t m_write = 0;
};

struct SfxAllpass : SfxLine {
    int32_t m_delay = 0;
    int32_t m_read = 0;
};

struct SfxLateLine : SfxLine {
    float m_delaySeconds = 0.0f;
    SfxTap m_tap;
    int32_t m_outputLength = 0;
    int32_t m_outputRead = 0;
    SfxRamp m_gain;
    SfxRamp m_damping;
    float m_complement = 0.0f;
    bool m_lineFlag = false;
    bool m_dampingFlag = false;
};

class SfxReverbEngine {
public:
    SfxReverbEngine() = default;
    ~SfxReverbEngine();
    SfxReverbEngine(const SfxReverbEngine &) = delete;
    SfxReverbEngine & operator= (const SfxReverbEngine &) = delete;

    [[nodiscard]] OvraResult Init (int rate);
    void Release ();
    // 42 when the buffer cannot be had; the engine then passes blocks
    // through until a later call succeeds.
    OvraResult SetBufferLength (int frames);
    void Reset ();
    // One block: the reverberation of every channel whose mask bit is
    // set, added to its input scaled by dryGain.
    void Process (const float * in, float * out, int channels, uint32_t frames, int rate, float dryGain, uint32_t mask);

    void SetLateTaps (float base, float spacing, float growth, int rate);
    void SetLineDelays (float first, float growth, float tapFirst, float tapGrowth, int rate);
    void SetEarlyTaps (float first, float growth, int rate);
    void SetAllpassDelays (int rate);
    static int32_t NextPowerOfTwo (int32_t n);

    // Work buffer.
    float * m_work = nullptr;
    int32_t m_workLength = 0;
    // Input filter.
    SfxRamp m_inputWeight;
    float m_s1 = 0.0f, m_s2 = 0.0f;
    // Low shelf.
    float m_b0 = 1.0f, m_b1 = 0.0f, m_b2 = 0.0f, m_f1 = 0.0f, m_f2 = 0.0f;
    float m_shelfGain = 0.0f;
    float m_z1 = 0.0f, m_z2 = 0.0f;
    // Pre-delay line: tap 0 is the early tap, tap k + 1 feeds late line k.
    SfxLine m_main;
    SfxTap m_taps[SFX_MAIN_TAPS];
    float m_reflectionsDelay = 0.0f;
    float m_lateBase = 0.0f;
    float m_lateTimes[SFX_EARLY_TAPS] = {};
    // Early section.
    SfxRamp m_reflectionsGain;
    SfxAllpass m_allpasses[2];
    float m_allpassCoefficient = 0.63f;
    SfxLine m_reflection;
    float m_earlyTimes[SFX_EARLY_TAPS] = {};
    int32_t m_earlyLengths[SFX_EARLY_TAPS] = {};
    int32_t m_earlyReads[SFX_EARLY_TAPS] = {};
    // Late section.
    int32_t m_lineCount = SFX_LATE_LINES;
    SfxLateLine m_lines[SFX_LATE_LINES];
    SfxRamp m_lateGain;
    SfxRamp m_mixing;
    SfxRamp m_normaliser;
    alignas(16) float m_h[SFX_LATE_LINES] = {};
    alignas(16) float m_m[24] = {};

private:
    void processPiece (const float * in, float * out, int channels, uint32_t frames, float dryGain, uint32_t mask);
};

} // namespace ovra
