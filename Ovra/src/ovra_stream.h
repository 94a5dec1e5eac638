// A stream sound: its data is decoded while it plays, into a small looping
// buffer sample that one software voice plays, refilled half a buffer at a
// time by the system's stream pass.
#pragma once
#include "Ovra/src/ovra_channel_real.h"
#include "Ovra/src/ovra_sound_sample.h"
#include "Ovra/src/ovra_systemi.h"

namespace ovra {

class ChannelStream;

// The smallest refill a stream takes, in samples.
constexpr uint32_t OVRA_STREAM_MIN_CHUNK = 256;

class Stream : public SoundSample {
public:
    bool IsStream () const override { return true; }
    // The buffer keeps its own loop over its whole length.
    void loopChanged () override {}
    // A sentence is read into the buffer as it plays.
    void sentenceChanged () override {}
    OvraResult Release (bool freeMemory) override;
    // Opens the stream on the loader thread as its request asks.
    OvraResult asyncOpen (AsyncRequest * request) override;

    // Reads count samples from the codec into the buffer from position
    // (wrapping at its end), looping at the loop end while the mode and the
    // fill's loop count allow; what is not read is silence.
    [[nodiscard]] OvraResult fill (uint32_t position, uint32_t count);
    // Silence over count samples from position, wrapping at the end.
    void silence (uint32_t position, uint32_t count);
    // The whole buffer from its start.
    [[nodiscard]] OvraResult flush ();
    // The codec's read position in samples; 37 beyond the data's end.
    [[nodiscard]] OvraResult setStreamPosition (uint32_t samples);
    // The last playable sample: the loop end under a loop still counting,
    // else the data's end (unbounded for an unknown length).
    uint32_t dataEnd (int32_t loopsLeft) const;

    // Seeks the codec, or under a sentence leaves the entry's sound to be
    // sought when next read.
    [[nodiscard]] OvraResult seekStream (uint32_t samples);
    // The sound of the sentence entry holding the read position, sought to
    // it (null for an entry without one, or past the last), and that
    // entry's end in the sentence.
    [[nodiscard]] OvraResult sentenceSource (SoundI ** outSource, uint32_t * outEntryEnd);

    uint32_t m_bufferLength = 0; // L, samples
    uint32_t m_chunk = 0; // C, half the buffer
    // Loops the fill has still to make (-1 for ever).
    int32_t m_fillLoopsLeft = -1;
    bool m_everRead = false;
    // The sentence entry whose sound was last read, and the sentence
    // position that read left it at.
    int32_t m_entry = -1;
    uint32_t m_entryRead = 0;
    ChannelStream * m_channel = nullptr;
    StreamSoundLink m_soundLink;
};

// The refill bookkeeping of a channel that plays a stream: the logical
// position in the stream, loops and the end.
class ChannelStream : public StreamChannelBase {
public:
    OvraResult UpdateStream () override;
    bool finished () const override { return m_finished; }

    ChannelI * m_channel = nullptr;
    Stream * m_stream = nullptr;
    uint32_t m_position = 0;
    int32_t m_loopsLeft = -1;
    uint32_t m_loopStart = 0;
    uint32_t m_loopLength = 0;
    bool m_finished = false;
    uint32_t m_lastBuffer = 0;
    uint32_t m_write = 0;
    uint32_t m_played = 0;
    uint32_t m_filled = 0;
    // A position a caller on the system's thread left for the stream pass
    // (-1: none), and the played samples still to pass over after it.
    int64_t m_pendingSeek = -1;
    uint32_t m_pendingSkip = 0;
};

// Opens nameOrData as a stream: codec, buffer sample, first fill.
// Opens a stream sound into *ioStream, made here when null. On the loader
// thread the stream given is already linked to its system, and one that
// fails stays, in error, for its caller to release.
[[nodiscard]] OvraResult StreamOpen (SystemI * system, const void * nameOrData, uint32_t mode, OvraCreateSoundInfo * info, bool onLoader, Stream ** ioStream);
// Stops the channel playing the stream and those playing its parent or
// the parent's other subsounds, which read through one codec.
void StreamStopSharers (Stream * stream);
// Joins a playing channel to its stream and the system's stream list.
[[nodiscard]] OvraResult StreamChannelStart (ChannelI * channel, Stream * stream);
// Leaves the list (the stream pass not inside it) and frees the record.
void StreamChannelEnd (ChannelI * channel);
// The channel's logical position in the stream, in samples (the virtual
// voice's while it has one).
uint32_t StreamChannelPosition (const ChannelI * channel);
// Whether the stream can leave its voice for a virtual one: it must be able
// to seek back to where the virtual voice got to.
bool StreamCanGoVirtual (const Stream * stream);
// The virtual voice's state for a stream channel leaving its software voice
// now: the logical position with what the voice played since the last
// refill, the loops left and the loop window. Under the stream update lock.
EmulatedPosition StreamChannelVirtualState (ChannelI * channel);
// The stream channel's software voice, newly set up on the ring, takes over
// from the virtual state given: the stream seeks to its position and fills
// the whole ring. Under the stream update lock.
[[nodiscard]] OvraResult StreamChannelResume (ChannelI * channel, const EmulatedPosition & state);
// The stream update lock, where the system has one.
void StreamUpdateLockEnter (SystemI * system);
void StreamUpdateLockLeave (SystemI * system);
// Re-seeks the stream, refills the whole buffer and restarts the voice at
// its start; a non-blocking stream called on the system's thread leaves
// the seek to the stream pass and silences its buffer meanwhile.
[[nodiscard]] OvraResult StreamChannelSetPosition (ChannelI * channel, uint32_t samples);

} // namespace ovra
