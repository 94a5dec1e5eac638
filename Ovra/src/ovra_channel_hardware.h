// The voices and the sample memory an output offers of its own (a sound
// card's): what the channel object drives of them. A sound created in
// hardware mode on such an output keeps its data in a hardware sample; its
// channels play on the output's voices, or virtually when none is free.
#pragma once
#include "Ovra/src/ovra_channelpool.h"

struct ChannelI;
struct SystemI;

namespace ovra {

// The lowest frequency a channel on the output's own voices plays at.
constexpr float OVRA_HARDWARE_MIN_FREQUENCY = 100.0f;

// A sound's data in the output's memory, locked and unlocked in bytes.
class SampleHardware {
public:
    SampleHardware() = default;
    SampleHardware(const SampleHardware &) = delete;
    SampleHardware & operator= (const SampleHardware &) = delete;
    virtual ~SampleHardware() = default;

    virtual OvraResult LockData (uint32_t offset, uint32_t length, void ** outPtr1, void ** outPtr2, uint32_t * outLen1, uint32_t * outLen2) = 0;
    virtual OvraResult UnlockData (void * ptr1, void * ptr2, uint32_t len1, uint32_t len2) = 0;
    // Gives the memory back and deletes the sample; the channels that
    // played it have been stopped.
    virtual OvraResult release () = 0;
    // The sound's loop and mode, for a sample that keeps the frames played
    // past the loop end filled (nothing for the others).
    virtual void loopChanged (uint32_t, uint32_t, uint32_t) {}

    int32_t m_format = 0;
    int32_t m_channels = 0;
    uint32_t m_mode = 0;
    uint32_t m_length = 0; // samples
    uint64_t m_bytes = 0;
    float m_defaultFrequency = 0.0f;
    SystemI * m_system = nullptr;
};

// Voice flags of a hardware voice beside the pool's: a start is pending,
// the voice is paused, it plays.
constexpr uint32_t OVRA_HW_PENDING = 0x10;

// One of the output's voices. The channel gives it the gains, frequency
// and pan it works out; 3D settings are read from the channel itself.
class ChannelHardware : public ChannelReal {
public:
    OvraResult setup (int, uint32_t, uint32_t, uint32_t) override { return ResultOk; }

    [[nodiscard]] virtual OvraResult SetupSound (ChannelI * channel, SampleHardware * sample) = 0;
    // Plays unless paused.
    virtual OvraResult Start () = 0;
    // Stops, forgets the sample and goes back to the pool.
    virtual OvraResult Stop () = 0;
    virtual OvraResult SetPaused (bool paused) = 0;
    // gain: the channel's volume with its groups', its cone's and the
    // library's own distance law; direct: its direct-occlusion gain.
    virtual OvraResult SetVolume (float gain, float direct) = 0;
    // Hz with the groups' pitch (the voice applies its own Doppler).
    virtual OvraResult SetFrequency (float frequency) = 0;
    virtual OvraResult SetPan (float pan) = 0;
    virtual OvraResult SetPosition (uint32_t samples) = 0;
    virtual OvraResult GetPosition (uint32_t * outSamples) = 0;
    // Position, velocity, distances and cone from the channel.
    virtual OvraResult Set3DAttributes () = 0;
    virtual OvraResult Set3DOcclusion (float direct, float reverb) = 0;
    virtual OvraResult SetMode (uint32_t mode) = 0;
    // Speaker levels where the voice has them (nothing elsewhere).
    virtual OvraResult SetSpeakerMix (const float *) { return ResultOk; }
    virtual OvraResult SetSpeakerLevels (int, const float *, int) { return ResultOk; }
    // What the voice played last, where it mixes its sound itself.
    virtual OvraResult GetSpectrum (float *, int, int, int) { return ResultUnsupported; }
    virtual OvraResult GetWaveData (float *, int, int) { return ResultUnsupported; }

    // The mode the voice plays the channel's mode in: a stream's ring
    // loops over its whole length whatever the stream does.
    uint32_t playMode (uint32_t channelMode) const { return m_ring ? (channelMode & ~(ModeLoopOff | ModeLoopNormal | ModeLoopBidi)) | ModeLoopNormal : channelMode; }

    ChannelI * m_channel = nullptr;
    SampleHardware * m_sample = nullptr;
    // The sample is a stream's ring, played for ever.
    bool m_ring = false;
    uint32_t m_flags = 0;
    int32_t m_loopCount = -1;
    uint32_t m_loopStart = 0;
    uint32_t m_loopLength = 0;
    float m_minFrequency = 100.0f;
    float m_maxFrequency = 200000.0f;
};

} // namespace ovra
