// The source unit of a voice that plays a sample: it reads the sample's
// PCM in place through the resampling kernels, with loops, direction,
// sentences and start and end times on the DSP clock.
#pragma once
#include "Ovra/src/ovra_dspi.h"
#include "Ovra/src/ovra_resample.h"
#include <cstdint>

namespace ovra {

// What the unit reads of a sample. A sentence's entries name sub-sounds;
// an entry without one, or with no frames, is passed over.
struct WaveSound {
    uint32_t m_length = 0; // frames
    int32_t m_channels = 1;
    int32_t m_format = FormatPcm16;
    const void * m_data = nullptr;
    WaveSound ** m_subSounds = nullptr;
    int32_t m_subSoundCount = 0;
    const int32_t * m_sentence = nullptr; // sub-sound index of each entry
    int32_t m_sentenceLength = 0;
};

// What the unit reads and advances of the voice that plays it.
struct WaveVoice {
    uint32_t m_mode = 0; // ModeLoopNormal, ModeLoopBidi
    int32_t m_loopCount = -1; // -1 for ever
    uint32_t m_loopStart = 0;
    uint32_t m_loopLength = 0;
    int32_t m_sentenceIndex = 0;
};

class DSPWaveTable : public DSPI {
public:
    [[nodiscard]] OvraResult initWaveTable (SystemI * system, const DspDescription * description);
    OvraResult execute (float * in, float ** outBuffer, uint32_t * length, int inChannels, int * outChannels, int speakerMode) override;
    // Negative frequencies play backwards.
    void setFrequency (float frequency);
    OvraResult setPosition (uint32_t frames);
    // Frames of the whole sound (a sentence's entries end to end).
    uint32_t soundLength () const;

    ResamplePosition m_position = {};
    ResamplePosition m_step = {};
    int32_t m_direction = 0;
    float m_frequency = 0.0f;
    WaveVoice * m_voice = nullptr;
    WaveSound * m_sound = nullptr;
    uint64_t m_startClock = 0;
    uint64_t m_endClock = 0;

private:
    // The data, the first frame and the length of the entry that plays.
    bool entry (int index, const void ** outData, uint32_t * outStart, uint32_t * outLength) const;
    bool moveToEntry (int direction);
    void seekEntry (uint32_t frame);
    int32_t m_rate = 48000;
};

// The frames of one sentence entry (0 for an empty or missing one).
uint32_t WaveEntryLength (const WaveSound * sound, int index);

} // namespace ovra
