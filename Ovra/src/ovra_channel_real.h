// The voices the software and emulated outputs hand out: what their pool
// sees of them (set-up, playing, release) and the unit a software voice
// mixes into by default.
#pragma once
#include "Ovra/src/ovra_channelpool.h"
#include "Ovra/src/ovra_dsp_resampler.h"
#include "Ovra/src/ovra_dsp_wavetable.h"
#include "Ovra/src/ovra_dspi.h"

struct SystemI;

namespace ovra {

constexpr uint32_t OVRA_REAL_PLAYING = 0x40;

constexpr uint32_t OVRA_REAL_PAUSED = 0x20;

// A software voice: its head unit under a channel group's head and its
// wave table under the head, both held in the voice. The level matrix and
// the gain live on the head's connection into the group.
class ChannelSoftware : public ChannelReal {
public:
    // The channel count of what the voice plays: its sound's, or the played
    // unit's (the output's for a unit of no fixed count); 0 for nothing.
    int sourceChannels () const;
    OvraResult setup (int index, uint32_t valueA, uint32_t valueB, uint32_t flag) override;
    OvraResult IsPlaying (bool * outPlaying) override;
    OvraResult release () override;

    // Makes the head and the wave table (both finished until a sound plays).
    [[nodiscard]] OvraResult init ();
    // Chains the units for the sound under groupHead (none: the head hangs
    // under no group, read by the voice's owner), at position 0 with the
    // loop given; they become active at start. A loop that does not lie
    // inside the sound is refused (37). speakerMask is the sound's (its
    // bits 0x10000000 and 0x20000000 choose how its channels are spread).
    [[nodiscard]] OvraResult SetupSound (WaveSound * sound, DSPI * groupHead, uint32_t mode, uint32_t loopStart, uint32_t loopLength, int32_t loopCount, uint32_t speakerMask = 0);
    // 37 when start is not inside the sound or the loop runs past its end.
    OvraResult SetLoopPoints (uint32_t loopStart, uint32_t loopLength);
    // Plays a DSP unit: the unit under a resampler of the voice's own, the
    // resampler under the head, the head under groupHead; active at start.
    // The resampler goes at the stop.
    [[nodiscard]] OvraResult SetupDsp (DSPI * unit, DSPI * groupHead);
    OvraResult Start ();
    OvraResult Stop ();
    OvraResult SetPaused (bool paused);
    // The gain of the head's connection (the channel's volume law applied by
    // the caller). With a low-pass unit, a direct gain below 1 is heard as
    // filtering (cut-off direct^2 x 22050 Hz) rather than as loss of level.
    OvraResult SetVolume (float gain, float direct = 1.0f);
    OvraResult SetFrequency (float frequency);
    // Constant power for a mono sound, balance for the others.
    OvraResult SetPan (float pan);
    OvraResult SetSpeakerMix (const float levels[8]);
    // Row speaker of the head connection's level matrix becomes levels.
    OvraResult SetSpeakerLevels (int speaker, const float * levels, int count);
    // Output starts and ends at these DSP clocks (0: at once, never).
    OvraResult SetDelay (uint64_t startClock, uint64_t endClock);
    // The head leaves one group's head for another's, keeping its levels.
    OvraResult MoveToGroup (DSPI * oldHead, DSPI * newHead);
    // Samples; beyond the last playable one (the loop end's under a loop)
    // 37.
    OvraResult SetPosition (uint32_t samples);
    OvraResult GetPosition (uint32_t * outSamples) const;
    // From the head's history, enabled by the first query: the spectrum of
    // one channel in values magnitudes (twice that many points, 128 to
    // 16384) under a window, and the last count samples of one channel,
    // oldest first.
    OvraResult GetSpectrum (float * outValues, int values, int channel, int window);
    OvraResult GetWaveData (float * outValues, int count, int channel);

    SystemI * m_system = nullptr;
    int32_t m_index = -1;
    uint32_t m_flags = 0;
    DSPI * m_target = nullptr; // the master channel group's head
    DSPI m_head;
    DSPWaveTable m_waveTable;
    // "Ovra Lowpass Simple" between the head and the wave table, made when
    // the system was initialised with 0x8 or 0x10.
    DSPI * m_lowpass = nullptr;
    // The sound's angle off the listener's forward axis in degrees (0 to
    // 180), written by the 3D pass for the angle low-pass.
    float m_angle = 0.0f;
    DSPConnectionI * m_connection = nullptr;
    WaveVoice m_voice;
    WaveSound * m_sound = nullptr;
    uint32_t m_speakerMask = 0;
    // The DSP unit played and the resampler it plays through, or none.
    DSPI * m_dsp = nullptr;
    DSPI * m_resampler = nullptr;
    float m_minFrequency = -1000000.0f;
    float m_maxFrequency = 1000000.0f;
    bool m_unitsMade = false;
};

// The spectrum and the recent samples of one channel of a voice's head
// unit, from its history (started by the first query), for voices whose
// sound has sourceChannels channels.
OvraResult ChannelHeadSpectrum (DSPI & head, int sourceChannels, float * outValues, int values, int channel, int window);
OvraResult ChannelHeadWaveData (DSPI & head, int sourceChannels, float * outValues, int count, int channel);

// Where a virtual voice is in its sound: advanced by time, not by mixing.
struct EmulatedPosition {
    uint32_t m_position = 0; // samples
    int32_t m_direction = 0; // 1 backwards
    int32_t m_loopCount = -1;
    uint32_t m_loopStart = 0;
    uint32_t m_loopLength = 0;
    uint32_t m_length = 0;
    uint32_t m_mode = 0;
    bool m_hasSound = true;
    bool m_playing = true;
};

// Moves the position on by elapsedMs at frequency (Hz, the Doppler factor
// applied) with the sound's loop rules, clearing playing where the sound
// would have ended. A loop of no samples plays once; the step is counted in
// 64 bits, so long updates at high rates keep their place.
void EmulatedAdvance (EmulatedPosition * state, float frequency, uint32_t elapsedMs);

// A virtual voice: nothing is mixed; a head unit of its own stands for it
// in its channel group (none without the software engine), and its
// position moves on with time.
class ChannelEmulated : public ChannelReal {
public:
    OvraResult setup (int index, uint32_t valueA, uint32_t valueB, uint32_t flag) override;
    OvraResult IsPlaying (bool * outPlaying) override;
    OvraResult release () override;

    [[nodiscard]] OvraResult init ();
    // Position 0; the head joins the group's head.
    [[nodiscard]] OvraResult SetupSound (const EmulatedPosition & sound, DSPI * groupHead);
    OvraResult MoveToGroup (DSPI * oldHead, DSPI * newHead);
    // Advances the position while playing and not paused.
    void UpdateStep (float frequency, uint32_t elapsedMs);
    OvraResult Stop ();

    SystemI * m_system = nullptr;
    int32_t m_index = -1;
    uint32_t m_flags = 0;
    DSPI m_head;
    bool m_hasHead = false;
    EmulatedPosition m_state;
};

} // namespace ovra
