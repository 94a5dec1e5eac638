/*
 * Keeps a playing stream's ring buffer supplied and tracks how far playback has got. Stream::fill
 * reads ahead from the stream or a sentence's subsounds, and ChannelStream::UpdateStream refills
 * in chunks as the voice plays. The StreamChannel functions create, move and end the record tying
 * a channel to a stream, and carry its state to a virtual voice and back. Reading runs ahead of
 * hearing, so the stream counts its own position and loops (m_readPosition, m_fillLoopsLeft) and
 * the record counts the heard ones (m_position, m_loopsLeft).
 */
#include "Ovra/src/ovra_stream.h"
#include "Ovra/src/ovra_channel_real.h"
#include "Ovra/src/ovra_channeli.h"
#include "Ovra/src/ovra_codec.h"
#include "Ovra/src/ovra_file.h"
#include "Ovra/src/ovra_format.h"
#include <algorithm>
#include <cstring>

using namespace ovra;

namespace {

// Stands for a length or end not yet known. Test for it before doing arithmetic, since it would
// otherwise pass for a huge sample count.
constexpr uint32_t UNKNOWN = 0xFFFFFFFFu;

// A null lock is skipped here and in Leave alike, so a pair stays balanced as long as the pointer
// does not change in between.
void Enter (OsCriticalSection * lock) {
    if (lock)
        OsCriticalSectionEnter(lock);
}

void Leave (OsCriticalSection * lock) {
    if (lock)
        OsCriticalSectionLeave(lock);
}

// The cast relies on m_realIsVirtual; with a real voice, or none, the answer is null.
ChannelEmulated * Emulated (const ChannelI * channel) {
    return channel->m_real && channel->m_realIsVirtual ? static_cast<ChannelEmulated *>(channel->m_real) : nullptr;
}

bool Loops (const SoundI * sound) {
    return (sound->m_mode & ModeLoopNormal) != 0;
}

} // namespace

// Gives the last sample to read, inclusive: a loop from 100 of length 50 ends at 149. A negative
// loopsLeft loops without end, and at 0 the sound runs on to its own last sample. Length 0 also
// answers 0, so fill checks m_length itself.
uint32_t Stream::dataEnd(int32_t loopsLeft) const {
    if (Loops(this) && loopsLeft != 0 && m_loopLength > 0)
        return m_loopStart + m_loopLength - 1;
    return m_length == UNKNOWN ? UNKNOWN : (m_length > 0 ? m_length - 1 : 0);
}

// Writes count samples into the ring from position on, one contiguous piece per pass, following
// loops and sentence entries. Reaching the end is not an error: the rest becomes silence and the
// result is ResultOk. A failed lock, seek or read returns at once, without that silence.
OvraResult Stream::fill(uint32_t position, uint32_t count) {
    uint32_t left = count;
    position %= m_bufferLength;
    // A pass that delivers nothing after a seek back to the loop start ends
    // the fill: a loop that yields no data must not spin.
    bool sinceSeek = false;
    const bool sentence = m_sentence && m_sentenceCount > 0;
    OvraResult result = ResultOk;
    while (left > 0) {
        uint32_t end = dataEnd(m_fillLoopsLeft);
        bool atEnd = m_length != 0 && m_readPosition > end;
        uint32_t want = 0;
        // A sentence reads its entries' sounds in turn, each up to its
        // entry's end; an entry without a sound is passed over.
        SoundI * source = this;
        uint32_t entryEnd = 0;
        if (!atEnd) {
            // Stopping at the buffer's end keeps a read contiguous, which is why p1 alone is read
            // into. With a buffer of 4096, position 4000 and 1000 left, this pass takes 96 and the
            // next starts at 0.
            want = std::min({ left, end == UNKNOWN ? left : end - m_readPosition + 1, m_bufferLength - position });
            if (sentence) {
                if ((result = sentenceSource(&source, &entryEnd)) != ResultOk)
                    return result;
                // No source but an end still ahead means an entry without a sound: it is jumped,
                // using up none of left. No source and no end ahead means the sentence is over.
                if (!source && entryEnd > m_readPosition) {
                    m_readPosition = entryEnd;
                    continue;
                }
                atEnd = !source;
                want = std::min(want, entryEnd - m_readPosition);
            }
        }
        if (!atEnd) {
            uint32_t bytes = 0;
            if ((result = FormatSamplesToBytes(m_format, (uint32_t)m_channels, want, &bytes)) != ResultOk)
                return result;
            uint32_t offset = 0;
            if ((result = FormatSamplesToBytes(m_format, (uint32_t)m_channels, position, &offset)) != ResultOk)
                return result;
            void *p1 = nullptr, *p2 = nullptr;
            uint32_t l1 = 0, l2 = 0;
            if ((result = Lock(offset, bytes, &p1, &p2, &l1, &l2)) != ResultOk)
                return result;
            uint32_t got = 0;
            // The new position is computed from this value, so any change ReadData makes to
            // m_readPosition is overridden.
            uint32_t before = m_readPosition;
            result = source->ReadData(p1, l1, &got);
            // Unlocked before the result is looked at, so a failed read does not leave the buffer
            // locked.
            Unlock(p1, p2, l1, l2);
            m_everRead = true;
            uint32_t samples = 0;
            if (FormatBytesToSamples(m_format, (uint32_t)m_channels, got, &samples) != ResultOk)
                samples = 0;
            // The read position follows the samples delivered even where the
            // length is unknown.
            m_readPosition = before + samples;
            position = (position + samples) % m_bufferLength;
            left -= samples;
            if (samples > 0)
                sinceSeek = false;
            if (result != ResultOk && result != ResultEndOfData)
                return result;
            if (sentence) {
                // An entry whose sound ends early ends there.
                m_entryRead = m_readPosition;
                // If an entry of 100 samples delivers 60, reading goes on at the next entry's
                // start and its samples follow directly, with no gap for the missing 40. Clearing
                // m_entry forces a fresh seek.
                if (result == ResultEndOfData || samples < want) {
                    m_readPosition = entryEnd;
                    m_entry = -1;
                }
                atEnd = m_readPosition > end;
            } else {
                atEnd = result == ResultEndOfData || samples == 0 || (end != UNKNOWN && m_readPosition > end);
                // The end has now been found, so from here on the length is known and dataEnd can
                // answer with it.
                if (result == ResultEndOfData && end == UNKNOWN)
                    m_length = m_readPosition;
            }
        }
        if (!atEnd)
            continue;
        bool looping = Loops(this) && m_fillLoopsLeft != 0 && m_loopLength > 0;
        // When a seek back has already been made and brought no data, neither branch here runs:
        // the fill stops but the stream is not marked as ended.
        if (looping && !sinceSeek) {
            // A negative count means endless looping and is left as it is.
            if (m_fillLoopsLeft > 0)
                --m_fillLoopsLeft;
            if ((result = seekStream(m_loopStart)) != ResultOk)
                return result;
            m_readPosition = m_loopStart;
            sinceSeek = true;
            continue;
        }
        if (!looping) {
            // UpdateStream waits for this flag before it finishes the channel, because the samples
            // already buffered still have to be heard.
            m_flags |= OVRA_SOUND_STREAM_ENDED;
            m_readPosition = m_length;
        }
        break;
    }
    // What was not read is silence.
    silence(position, left);
    return ResultOk;
}

OvraResult Stream::seekStream(uint32_t samples) {
    // A sentence seeks its entry's sound when it next reads.
    if (m_sentence && m_sentenceCount > 0) {
        // Just forgets the open entry. The caller must set m_readPosition afterwards, since
        // sentenceSource finds the entry and the place in it from that.
        m_entry = -1;
        return ResultOk;
    }
    return SeekData(samples);
}

// Finds the entry that m_readPosition falls in. With entries of 100 and 50 samples and a position
// of 120, it is the second one: the end is 150 and its sound is sought to 20. A null source comes
// back both past the last entry and for an entry without a sound; the end tells them apart.
OvraResult Stream::sentenceSource(SoundI ** outSource, uint32_t * outEntryEnd) {
    uint32_t start = 0;
    int entry = 0;
    // An entry of length 0 can never contain the position, so it is passed over.
    for (; entry < m_sentenceCount; ++entry) {
        if (m_readPosition < start + m_sentence[entry].m_length)
            break;
        start += m_sentence[entry].m_length;
    }
    *outSource = nullptr;
    *outEntryEnd = start;
    if (entry == m_sentenceCount)
        return ResultOk;
    *outEntryEnd = start + m_sentence[entry].m_length;
    int index = m_sentence[entry].m_index;
    SoundI * sound = index >= 0 && index < m_subsoundCount ? m_subsounds[index] : nullptr;
    if (!sound)
        return ResultOk;
    // The entry's sound is read on from where the last read left it, else
    // sought to the place inside the entry.
    if (m_entry != entry || m_entryRead != m_readPosition) {
        OvraResult result = sound->SeekData(m_readPosition - start);
        if (result != ResultOk)
            return result;
        // Noted after the seek has succeeded, so a failed one is tried again on the next call.
        m_entry = entry;
        m_entryRead = m_readPosition;
    }
    *outSource = sound;
    return ResultOk;
}

// Zeroes left samples, split where the ring wraps. position must lie below m_bufferLength, or the
// run length would wrap around. Errors are not reported; the rest of the buffer then keeps its
// contents.
void Stream::silence(uint32_t position, uint32_t left) {
    while (left > 0) {
        uint32_t run = std::min(left, m_bufferLength - position);
        uint32_t offset = 0, bytes = 0;
        if (FormatSamplesToBytes(m_format, (uint32_t)m_channels, position, &offset) != ResultOk || FormatSamplesToBytes(m_format, (uint32_t)m_channels, run, &bytes) != ResultOk)
            break;
        void *p1 = nullptr, *p2 = nullptr;
        uint32_t l1 = 0, l2 = 0;
        if (Lock(offset, bytes, &p1, &p2, &l1, &l2) != ResultOk)
            break;
        std::memset(p1, 0, l1);
        if (p2)
            std::memset(p2, 0, l2);
        Unlock(p1, p2, l1, l2);
        position = (position + run) % m_bufferLength;
        left -= run;
    }
}

// Refills the whole buffer from the current read position, with the full loop count. Call
// setStreamPosition first to start elsewhere.
OvraResult Stream::flush() {
    // Saved before fill moves the read position: it is the stream sample that buffer position 0
    // holds, and StreamChannelStart begins counting there.
    m_flushedAt = m_readPosition;
    m_fillLoopsLeft = m_loopCount;
    OvraResult result = fill(0, m_bufferLength);
    m_flags &= ~OVRA_SOUND_BUFFER_STALE;
    return result == ResultEndOfData ? ResultOk : result;
}

// Moves the read position without touching the buffer, so a flush or fill has to follow before the
// new place is heard.
OvraResult Stream::setStreamPosition(uint32_t samples) {
    // In loop mode the loop's end is the limit whatever loops remain: with a loop of 100 to 149,
    // sample 150 is refused even in a longer sound.
    uint32_t last = (m_mode & ModeLoopNormal) ? dataEnd(-1) : (m_length == UNKNOWN ? UNKNOWN : (m_length ? m_length - 1 : 0));
    if (last != UNKNOWN && samples > last)
        return ResultInvalidParameter;
    // A file that cannot seek (a network stream) goes only to its start,
    // and only before anything was read.
    if (File * file = m_codec ? m_codec->file() : nullptr; file && !(file->flags() & OVRA_FILE_SEEKABLE) && (samples != 0 || m_everRead))
        return ResultFileNoSeek;
    m_flags &= ~OVRA_SOUND_STREAM_ENDED;
    OvraResult result = seekStream(samples);
    if (result != ResultOk)
        return result;
    m_readPosition = samples;
    // Nothing has been read since this seek, so a file that cannot seek may be sent to 0 again
    // until the next read.
    m_everRead = false;
    return ResultOk;
}

// Waits out loading, stops a parent's playback, leaves the stream list and then releases the
// sample, in that order. It blocks, so it must not run on the thread that has to finish the
// loading. With OVRA_SOUND_RELEASED already set, the stopping and unlinking are skipped.
OvraResult Stream::Release(bool freeMemory) {
    // A background open joins the stream list: it ends before the stream
    // leaves it.
    while (m_openState == OVRA_OPEN_LOADING || (m_asyncFlags & OVRA_SOUND_LOADER_BUSY))
        OsSleep(2);
    // A parent playing a sentence may be reading this subsound.
    if (!(m_flags & OVRA_SOUND_RELEASED) && m_parent && m_parent->IsStream())
        if (ChannelStream * playing = static_cast<Stream *>(m_parent)->m_channel)
            ChannelStop(playing->m_channel);
    if (!(m_flags & OVRA_SOUND_RELEASED) && m_system) {
        Enter(m_system->m_streamListLock);
        ListRemove(&m_soundLink.m_node);
        ListInit(&m_soundLink.m_node);
        Leave(m_system->m_streamListLock);
    }
    return SoundSample::Release(freeMemory);
}

// One refill pass; the caller must hold m_streamLock, which is dropped around each read. It
// applies a waiting seek, refills what earlier passes counted as played, then advances the
// position by what the voice has played since. Every return after OVRA_SOUND_REFILLING is set
// clears it again.
OvraResult ChannelStream::UpdateStream() {
    Stream * stream = m_stream;
    if (!stream)
        return ResultOk;
    if (stream->m_openState != OVRA_OPEN_READY)
        return ResultNotReady;
    SystemI * system = m_channel->m_system;
    stream->m_flags |= OVRA_SOUND_REFILLING;
    OvraResult result = ResultOk;
    // On a virtual voice nothing is read: the stream seeks to the virtual
    // voice's place when it gets a voice again.
    if (!ChannelHasVoice(m_channel) && !m_finished) {
        stream->m_flags &= ~OVRA_SOUND_REFILLING;
        return ResultOk;
    }
    if (m_finished) {
        stream->m_flags |= OVRA_SOUND_STREAM_ENDED;
        stream->m_flags &= ~OVRA_SOUND_REFILLING;
        return ResultOk;
    }
    const uint32_t length = stream->m_bufferLength;
    const uint32_t chunk = stream->m_chunk;
    if (m_pendingSeek >= 0) {
        uint32_t target = (uint32_t)m_pendingSeek;
        // Cleared before the attempt, so a seek that fails is dropped rather than repeated in each
        // pass.
        m_pendingSeek = -1;
        if (stream->setStreamPosition(target) == ResultOk) {
            stream->m_fillLoopsLeft = stream->m_loopCount;
            m_position = target;
            m_pendingSkip = length;
        }
    }
    // Sampled once, before the reads; what plays during them is counted in the next pass.
    uint32_t buffer = 0;
    ChannelVoicePosition(m_channel, &buffer);
    // The refill counts wrap at 2^32: their modular difference is what has
    // been played and not yet refilled.
    auto behind = [this] () {
        // With m_filled at 4294967290 and m_played at 10 after wrapping, the difference is -16, so
        // 16 samples are due.
        int32_t d = (int32_t)(m_filled - m_played);
        return d < 0 ? (uint32_t) - (int64_t)d : (uint32_t)d;
    };
    while (behind() >= chunk) {
        // A chunk is cut at the buffer's end: with a length of 1000, chunks of 300 and m_write at
        // 900, it is 100 samples. Zero ends the loop below, which would otherwise not stop.
        uint32_t n = m_write >= length ? 0 : std::min(chunk, length - m_write);
        // While the lock is free another thread can post a seek; it is taken up in the next pass.
        Leave(system->m_streamLock);
        result = stream->fill(m_write, n);
        Enter(system->m_streamLock);
        if (result != ResultOk && result != ResultEndOfData) {
            ChannelVoicesSetPaused(m_channel, true);
            stream->m_openState = OVRA_OPEN_ERROR;
            // What the open state reports with the error.
            if (stream->m_asyncRequest)
                stream->m_asyncRequest->m_result = result;
            m_finished = true;
            stream->m_flags &= ~OVRA_SOUND_REFILLING;
            return result;
        }
        // The buffer no longer holds what the flush put there, so a replay has to read the stream
        // from its start again.
        stream->m_flags |= OVRA_SOUND_BUFFER_STALE;
        m_atFlush = false;
        m_write = (m_write + n) % length;
        m_filled += n;
        if (n == 0)
            break;
    }
    // The voice position wraps with the buffer: in 4096 samples, going from 4000 to 100 is 196
    // played. A whole lap between two passes would not be seen, so passes must come more often
    // than that.
    int64_t delta = (int64_t)buffer - (int64_t)m_lastBuffer;
    if (delta < 0)
        delta += length;
    if (delta < 0)
        delta = 0;
    uint32_t d = (uint32_t)delta;
    if (d > 0)
        m_atFlush = false;
    uint32_t soundLength = stream->m_length;
    // The length may have become known during the refill, so the loop is cut to fit: start 100 and
    // length 900 in a sound of 800 leaves 700.
    if (soundLength != UNKNOWN && m_loopStart + m_loopLength > soundLength)
        m_loopLength = m_loopStart < soundLength ? soundLength - m_loopStart : 0;
    bool looping = Loops(stream) && m_loopsLeft != 0 && m_loopLength > 0;
    uint32_t end = looping ? m_loopStart + m_loopLength - 1 : (soundLength == UNKNOWN ? UNKNOWN : soundLength - 1);
    // After a posted seek the buffer's old contents play out first. They count as played, so
    // refills go on, but they do not move the position away from the seek target.
    if (m_pendingSkip > 0) {
        uint32_t absorbed = std::min(m_pendingSkip, d);
        m_pendingSkip -= absorbed;
        d -= absorbed;
        m_played += absorbed;
    }
    m_position += d;
    if (end != UNKNOWN && m_position > end) {
        if (looping) {
            // With a loop of 100 to 149, position 155 becomes 105.
            m_position -= m_loopLength;
            if (m_loopsLeft > 0)
                --m_loopsLeft;
        } else if (stream->m_flags & OVRA_SOUND_STREAM_ENDED) {
            m_position = soundLength;
            ChannelVoicesSetPaused(m_channel, true);
            // Later passes return early until StreamChannelSetPosition clears this.
            m_finished = true;
        }
    } else if (end == UNKNOWN && Loops(stream) && m_loopLength > 0 && m_position >= m_loopStart + m_loopLength) {
        // A stream of unknown length wraps at its loop.
        m_position -= m_loopLength;
    }
    m_played += d;
    m_lastBuffer = buffer;
    stream->m_flags &= ~OVRA_SOUND_REFILLING;
    return ResultOk;
}

// Stops whatever plays the stream, its parent stream or any stream subsound of the same parent,
// because a sentence reads through its subsounds and two players would move each other's read
// position.
void ovra::StreamStopSharers(Stream * stream) {
    Stream * root = stream->m_parent && stream->m_parent->IsStream() ? static_cast<Stream *>(stream->m_parent) : stream;
    if (root->m_channel)
        ChannelStop(root->m_channel->m_channel);
    for (int i = 0; i < root->m_subsoundCount; ++i) {
        SoundI * sub = root->m_subsounds[i];
        if (sub && sub->IsStream())
            if (ChannelStream * playing = static_cast<Stream *>(sub)->m_channel)
                ChannelStop(playing->m_channel);
    }
}

// Ties a new record to the channel and stream. The links are made after the last step that can
// fail, so an error just deletes the record.
OvraResult ovra::StreamChannelStart(ChannelI * channel, Stream * stream) {
    SystemI * system = channel->m_system;
    auto * record = OvraNew<ChannelStream>();
    if (!record)
        return ResultOutOfMemory;
    // A replay reads the stream again from its start. A first play of a
    // stream whose first fill reached its end plays that fill.
    if ((stream->m_flags & OVRA_SOUND_BUFFER_STALE) || ((stream->m_flags & OVRA_SOUND_STREAM_ENDED) && stream->m_played)) {
        OvraResult result = stream->setStreamPosition(0);
        if (result == ResultOk)
            result = stream->flush();
        if (result != ResultOk) {
            OvraDelete(record);
            return result;
        }
    }
    record->m_channel = channel;
    record->m_stream = stream;
    stream->m_played = true;
    // Not necessarily 0: playback starts at the sample the buffer was flushed from.
    record->m_position = stream->m_flushedAt;
    record->m_loopsLeft = stream->m_loopCount;
    record->m_loopStart = stream->m_loopStart;
    record->m_loopLength = stream->m_loopLength;
    channel->m_stream = record;
    stream->m_channel = record;
    Enter(system->m_streamListLock);
    system->streamListInsert(&system->m_streamChannels, &record->m_streamLink.m_node);
    stream->m_soundLink.m_channel = record;
    Leave(system->m_streamListLock);
    return ResultOk;
}

// Takes the list lock before the update lock; code that needs both must keep this order or risk a
// deadlock. Does nothing for a channel without a record.
void ovra::StreamChannelEnd(ChannelI * channel) {
    ChannelStream * record = channel->m_stream;
    if (!record)
        return;
    SystemI * system = channel->m_system;
    Enter(system->m_streamListLock);
    Enter(system->m_streamUpdateLock);
    ListNode * node = &record->m_streamLink.m_node;
    // The cursor is moved on first, because the node it points at is deleted with the record.
    if (system->m_streamCursor == node)
        system->m_streamCursor = node->m_next;
    ListRemove(node);
    Stream * stream = record->m_stream;
    // The stream may belong to a newer record by now, whose links must stay.
    if (stream && stream->m_channel == record) {
        if (record->m_finished)
            stream->m_flags |= OVRA_SOUND_STREAM_ENDED;
        stream->m_channel = nullptr;
        stream->m_soundLink.m_channel = nullptr;
    }
    Leave(system->m_streamUpdateLock);
    Leave(system->m_streamListLock);
    channel->m_stream = nullptr;
    OvraDelete(record);
}

uint32_t ovra::StreamChannelPosition(const ChannelI * channel) {
    if (const ChannelEmulated * emulated = Emulated(channel))
        return emulated->m_state.m_position;
    return channel->m_stream ? channel->m_stream->m_position : 0;
}

// A virtual voice needs a real length: StreamChannelVirtualState clamps the position and loop to
// it.
bool ovra::StreamCanGoVirtual(const Stream * stream) {
    return stream->m_length != UNKNOWN;
}

// Holds off StreamChannelEnd and the blocking branch of StreamChannelSetPosition until
// StreamUpdateLockLeave is called.
void ovra::StreamUpdateLockEnter(SystemI * system) {
    Enter(system->m_streamUpdateLock);
}

void ovra::StreamUpdateLockLeave(SystemI * system) {
    Leave(system->m_streamUpdateLock);
}

// Takes a snapshot that StreamChannelResume can start from; the record itself is not changed. The
// channel must have a record with a stream.
EmulatedPosition ovra::StreamChannelVirtualState(ChannelI * channel) {
    ChannelStream * record = channel->m_stream;
    Stream * stream = record->m_stream;
    EmulatedPosition state;
    state.m_mode = channel->m_mode;
    state.m_length = stream->m_length;
    state.m_loopStart = record->m_loopStart;
    state.m_loopLength = record->m_loopLength;
    // Compared by subtraction so that start plus length cannot overflow: start 900 and length 200
    // in a sound of 1000 leave 100.
    if (state.m_loopStart >= state.m_length)
        state.m_loopLength = 0;
    else if (state.m_loopLength > state.m_length - state.m_loopStart)
        state.m_loopLength = state.m_length - state.m_loopStart;
    state.m_loopCount = record->m_loopsLeft;
    uint32_t position = record->m_position;
    // A seek not yet carried out wins over the position heard so far.
    if (record->m_pendingSeek >= 0) {
        position = (uint32_t)record->m_pendingSeek;
    } else if (uint32_t buffer = 0; record->m_pendingSkip == 0 && stream->m_bufferLength > 0 && ChannelVoicePosition(channel, &buffer)) {
        // What the voice played since the last refill pass.
        position += (buffer + stream->m_bufferLength - record->m_lastBuffer % stream->m_bufferLength) % stream->m_bufferLength;
        bool looping = Loops(stream) && state.m_loopCount != 0 && state.m_loopLength > 0;
        if (looping && position >= state.m_loopStart + state.m_loopLength) {
            position -= state.m_loopLength;
            if (state.m_loopCount > 0)
                --state.m_loopCount;
        }
    }
    state.m_position = std::min(position, state.m_length);
    state.m_playing = !record->m_finished;
    return state;
}

// Reads the stream anew from the virtual voice's place. If the seek fails, the record keeps its
// old state.
OvraResult ovra::StreamChannelResume(ChannelI * channel, const EmulatedPosition & state) {
    ChannelStream * record = channel->m_stream;
    Stream * stream = record->m_stream;
    uint32_t position = state.m_position;
    // A snapshot may sit exactly at the length, which setStreamPosition would refuse, so it is
    // pulled back to the last sample.
    if (stream->m_length > 0 && position >= stream->m_length)
        position = stream->m_length - 1;
    OvraResult result = stream->setStreamPosition(position);
    if (result != ResultOk)
        return result;
    record->m_lastBuffer = record->m_write = record->m_played = record->m_filled = 0;
    record->m_position = position;
    record->m_loopsLeft = state.m_loopCount;
    record->m_loopStart = state.m_loopStart;
    record->m_loopLength = state.m_loopLength;
    record->m_pendingSeek = -1;
    record->m_pendingSkip = 0;
    // The loops still left, not the full count that flush would set, hence the direct call to
    // fill.
    stream->m_fillLoopsLeft = state.m_loopCount;
    result = stream->fill(0, stream->m_bufferLength);
    stream->m_flags &= ~OVRA_SOUND_BUFFER_STALE;
    record->m_atFlush = result == ResultOk || result == ResultEndOfData;
    return result == ResultEndOfData ? ResultOk : result;
}

// A virtual channel just notes the place, a buffer already starting there is kept, a non-blocking
// stream on the main thread posts the seek for UpdateStream, and the remaining cases seek and
// refill before returning.
OvraResult ovra::StreamChannelSetPosition(ChannelI * channel, uint32_t samples) {
    ChannelStream * record = channel->m_stream;
    if (!record || !record->m_stream)
        return ResultInvalidHandle;
    Stream * stream = record->m_stream;
    if (ChannelEmulated * emulated = Emulated(channel)) {
        // The stream seeks there when the channel gets a voice again.
        Enter(channel->m_system->m_streamUpdateLock);
        emulated->m_state.m_position = samples;
        record->m_position = samples;
        record->m_finished = false;
        Leave(channel->m_system->m_streamUpdateLock);
        return ResultOk;
    }
    if (!ChannelHasVoice(channel))
        return ResultInvalidHandle;
    // The buffer as flushed already starts there: a sentence reads its
    // entry from the read position, so nothing is switched or read. (Only
    // the position the buffer starts at: another one would be lost.)
    if (uint32_t buffer = 0; record->m_atFlush && record->m_pendingSeek < 0 && !(stream->m_flags & OVRA_SOUND_BUFFER_STALE) && samples == record->m_position && ChannelVoicePosition(channel, &buffer) && buffer == 0)
        return ResultOk;
    SystemI * system = channel->m_system;
    uint32_t thread = 0;
    OsCurrentThreadId(&thread);
    if ((stream->m_mode & ModeNonBlocking) && thread == system->m_mainThread) {
        // Checked here because UpdateStream drops a failed seek without telling the caller.
        uint32_t last = stream->m_length == UNKNOWN ? UNKNOWN : (stream->m_length ? stream->m_length - 1 : 0);
        if (last != UNKNOWN && samples > last)
            return ResultInvalidParameter;
        Enter(system->m_streamLock);
        record->m_pendingSeek = samples;
        record->m_finished = false;
        record->m_position = samples;
        record->m_atFlush = false;
        Leave(system->m_streamLock);
        // Keeps the old sound from being heard until the seek is carried out.
        if (!ChannelVoicePaused(channel))
            stream->silence(0, stream->m_bufferLength);
        return ResultOk;
    }
    Enter(system->m_streamUpdateLock);
    // Remembered so that a channel paused by its user stays paused after the seek, whether that
    // succeeds or fails.
    const bool paused = ChannelVoicePaused(channel);
    ChannelVoicesSetPaused(channel, true);
    OvraResult result = stream->setStreamPosition(samples);
    if (result == ResultOk) {
        // flush writes from the buffer's start, so the voice and all four counters have to go back
        // to 0 with it.
        ChannelVoicesSetPosition(channel, 0);
        record->m_lastBuffer = record->m_write = record->m_played = record->m_filled = 0;
        record->m_position = samples;
        record->m_loopsLeft = stream->m_loopCount;
        record->m_finished = false;
        record->m_pendingSeek = -1;
        record->m_pendingSkip = 0;
        result = stream->flush();
        record->m_atFlush = result == ResultOk;
    }
    ChannelVoicesSetPaused(channel, paused);
    Leave(system->m_streamUpdateLock);
    return result;
}
