// A sound whose data is decoded into memory at creation: the sound object
// over the software sample the mixer plays.
#pragma once
#include "Ovra/src/ovra_channel_hardware.h"
#include "Ovra/src/ovra_output_software.h"
#include "Ovra/src/ovra_soundi.h"

namespace ovra {

class SoundSample : public SoundI {
public:
    ~SoundSample() override;
    // Byte ranges of the sample's data, wrapping at its end.
    OvraResult Lock (uint32_t offset, uint32_t length, void ** outPtr1, void ** outPtr2, uint32_t * outLen1, uint32_t * outLen2) override;
    OvraResult Unlock (void * ptr1, void * ptr2, uint32_t len1, uint32_t len2) override;
    void loopChanged () override;
    void sentenceChanged () override;
    // Opens the sound on the loader thread as its request asks.
    OvraResult asyncOpen (AsyncRequest * request) override;

    SampleSoftware * m_sample = nullptr;
    // In place of the software sample: the output's own memory, for a sound
    // created in hardware mode on an output with voices of its own.
    SampleHardware * m_hardware = nullptr;
    // Held as several single-channel samples (m_parts, one per channel):
    // locks go through this interleaved buffer of the whole sound, taken
    // by SoundSampleTakeLockBuffer; the range of the lock in progress.
    void * m_lockBuffer = nullptr;
    uint32_t m_lockBufferBytes = 0;
    uint32_t m_lockedOffset = 0;
    uint32_t m_lockedLength = 0;
    bool m_locked = false;
    // What a voice plays of a parent with a sentence: its subsounds'
    // samples in the sentence's order (no entries without a sentence).
    WaveSound m_sentenceWave;
    // The mode a background open was asked with (as given and as the
    // system made it).
    uint32_t m_asyncMode = 0;
    uint32_t m_asyncGiven = 0;
};

// Moves length samples from the codec into the sample from offset, in
// chunks of at most 16384 bytes through lock and unlock; outRead is the
// samples delivered. 19 when a chunk locks nothing.
// The interleaved lock buffer of a sound held in parts: the bytes of the
// whole sound in its format and channel count (42 past 32 bits or when
// the memory runs out).
[[nodiscard]] OvraResult SoundSampleTakeLockBuffer (SoundSample * sound);

[[nodiscard]] OvraResult SoundSampleLoad (SoundSample * sound, uint32_t offset, uint32_t length, uint32_t * outRead);

} // namespace ovra
