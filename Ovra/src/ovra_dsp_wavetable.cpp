/*
 * Renders a sound, or a sentence of sub-sounds joined end to end, into blocks of float samples at
 * a variable rate and in either direction. The play position is a 32.32 fixed-point frame count
 * over the whole sound, while the voice holds the loop settings and the current sentence entry.
 * setFrequency turns a rate into the step that execute adds per output frame, so initWaveTable
 * must set the output rate first. execute splits each block into runs that stop at a loop point,
 * an entry boundary or the end, handles that event, and carries on until the block is full or the
 * sound finishes.
 */
#include "Ovra/src/ovra_dsp_wavetable.h"
#include "Ovra/src/ovra_systemi.h"
#include <cstring>

using namespace ovra;

namespace {

// What stops the current run; EVENT_NONE means the output range fills up first.
enum WaveEvent {
    EVENT_NONE,
    EVENT_LOOP,
    EVENT_END,
    EVENT_ENTRY
};

constexpr uint64_t MIN_STEP = 256; // below it a run never reaches an event

// Packs the position so that plain 64-bit arithmetic carries between fraction and frame: index 2
// with fraction 0x80000000 is 2.5 frames.
uint64_t Fixed (ResamplePosition p) {
    return (uint64_t)p.m_index << 32 | p.m_fraction;
}

ResamplePosition Split (uint64_t value) {
    return { (uint32_t)value, (uint32_t)(value >> 32) };
}

void Zero (float * out, uint32_t frames, int channels) {
    if (frames)
        memset(out, 0, (size_t)frames * (size_t)channels * sizeof(float));
}

} // namespace

// Returns 0 for an entry that is out of range, has no sub-sound or has no data, so callers skip
// bad entries just as they skip empty ones.
uint32_t ovra::WaveEntryLength(const WaveSound * sound, int index) {
    if (!sound->m_sentence || index < 0 || index >= sound->m_sentenceLength)
        return 0;
    int sub = sound->m_sentence[index];
    if (sub < 0 || sub >= sound->m_subSoundCount || !sound->m_subSounds || !sound->m_subSounds[sub])
        return 0;
    const WaveSound * part = sound->m_subSounds[sub];
    return part->m_data ? part->m_length : 0;
}

OvraResult DSPWaveTable::initWaveTable(SystemI * system, const DspDescription * description) {
    OvraResult result = init(system, description);
    if (result != ResultOk)
        return result;
    m_frequency = 0.0f;
    m_direction = 0;
    m_rate = system && system->m_outputRate > 0 ? system->m_outputRate : 48000;
    return ResultOk;
}

// The sign picks the direction and the magnitude becomes the step: 24000 at an output rate of
// 48000 gives index 0, fraction 0x80000000, half a frame per output frame. A bidirectional loop
// keeps its direction on a non-negative frequency, since execute flips it at the loop points and a
// pitch change must not undo that.
void DSPWaveTable::setFrequency(float frequency) {
    if (frequency < 0.0f) {
        m_direction = 1;
        frequency = -frequency;
    } else if (m_sound && !(m_voice && (m_voice->m_mode & ModeLoopBidi))) {
        m_direction = 0;
    }
    m_frequency = frequency;
    m_step = Split((uint64_t)((double)frequency / (double)m_rate * 4294967296.0));
}

uint32_t DSPWaveTable::soundLength() const {
    if (!m_sound)
        return 0;
    if (!m_sound->m_sentence)
        return m_sound->m_length;
    // Summed in 64 bits and capped, so a long sentence can't wrap round to a short length.
    uint64_t total = 0;
    for (int i = 0; i < m_sound->m_sentenceLength; ++i)
        total += WaveEntryLength(m_sound, i);
    return total > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)total;
}

OvraResult DSPWaveTable::setPosition(uint32_t frames) {
    if (!m_sound)
        return ResultInvalidParameter;
    uint32_t length = soundLength();
    // Clamping to the length, not the last frame, lets a seek past the end park there; the
    // sentence entry must then follow the new position.
    m_position = { 0, frames < length ? frames : length };
    if (m_sound->m_sentence)
        seekEntry(m_position.m_index);
    return ResultOk;
}

// Finds the data of one entry and the global frame where it starts. A plain sound acts as a single
// entry starting at 0, and false means there is nothing to play.
bool DSPWaveTable::entry(int index, const void ** outData, uint32_t * outStart, uint32_t * outLength) const {
    if (!m_sound->m_sentence) {
        *outData = m_sound->m_data;
        *outStart = 0;
        *outLength = m_sound->m_length;
        return m_sound->m_data != nullptr;
    }
    uint32_t length = WaveEntryLength(m_sound, index);
    if (length == 0)
        return false;
    uint32_t start = 0;
    for (int i = 0; i < index; ++i)
        start += WaveEntryLength(m_sound, i);
    *outData = m_sound->m_subSounds[m_sound->m_sentence[index]]->m_data;
    *outStart = start;
    *outLength = length;
    return true;
}

// Steps to the next (or previous) entry with frames; false past the end.
bool DSPWaveTable::moveToEntry(int direction) {
    int index = m_voice ? m_voice->m_sentenceIndex : 0;
    for (index += direction; index >= 0 && index < m_sound->m_sentenceLength; index += direction) {
        if (WaveEntryLength(m_sound, index) > 0) {
            if (m_voice)
                m_voice->m_sentenceIndex = index;
            return true;
        }
    }
    return false;
}

// Makes the entry holding frame current; the last entry with frames when
// the frame is at the very end.
void DSPWaveTable::seekEntry(uint32_t frame) {
    if (!m_voice)
        return;
    uint32_t start = 0;
    int last = -1;
    for (int i = 0; i < m_sound->m_sentenceLength; ++i) {
        uint32_t length = WaveEntryLength(m_sound, i);
        if (length == 0)
            continue;
        last = i;
        // With entry lengths 100, 0 and 50, frame 100 selects the third entry, and so does frame
        // 150, through the fallback below.
        if (frame < start + length) {
            m_voice->m_sentenceIndex = i;
            return;
        }
        start += length;
    }
    if (last >= 0)
        m_voice->m_sentenceIndex = last;
}

OvraResult DSPWaveTable::execute(float * in, float ** outBuffer, uint32_t * length, int inChannels, int * outChannels, int) {
    if ((int)*length > m_system->m_dspBufferLength)
        *length = (uint32_t)m_system->m_dspBufferLength;
    m_flags &= ~OVRA_DSP_PASSED_THROUGH;
    // Output already marked as read is handed back from the mix buffer without moving the position
    // again.
    if (m_flags & OVRA_DSP_READ) {
        *outBuffer = m_mixBuffer;
        *outChannels = m_lastOutputChannels;
        return ResultOk;
    }
    float * out = m_ownBuffer ? m_mixBuffer : in;
    *outBuffer = out;
    *outChannels = inChannels;
    if (!m_sound)
        return ResultInvalidParameter;
    const int channels = m_sound->m_channels;
    *outChannels = channels;
    m_lastOutputChannels = channels;
    m_bufferedChannels = channels;
    const uint32_t frames = *length;

    uint32_t begin = 0, end = frames;
    bool finished = false;
    uint64_t clock = m_system->m_sampleClock;
    // An end clock of 0 means none. With clock 1000, 512 frames and an end at 1200, cut is 312 and
    // end becomes 200.
    if (m_endClock && clock + frames > m_endClock) {
        uint64_t cut = clock + frames - m_endClock;
        end = cut >= frames ? 0 : frames - (uint32_t)cut;
        finished = true;
    }
    if (m_startClock && m_startClock > clock) {
        uint64_t wait = m_startClock - clock;
        begin = wait >= frames ? frames : (uint32_t)wait;
    }
    // An end before the start leaves an empty range, so nothing is rendered.
    if (begin > end)
        begin = end;

    const uint32_t total = soundLength();
    const bool sentence = m_sound->m_sentence != nullptr;
    // The stored entry may be empty or out of range for this sound, so it is found again from the
    // position.
    if (sentence && m_voice && WaveEntryLength(m_sound, m_voice->m_sentenceIndex) == 0)
        seekEntry(m_position.m_index);
    ResampleKernel kernel = nullptr;
    uint32_t at = begin;
    while (at < end) {
        const void * data = nullptr;
        uint32_t entryStart = 0, entryLength = 0;
        if (!entry(sentence && m_voice ? m_voice->m_sentenceIndex : 0, &data, &entryStart, &entryLength) || total == 0) {
            finished = true;
            break;
        }
        const uint64_t step = Fixed(m_step);
        const bool backwards = m_direction == 1;
        uint64_t position = Fixed(m_position);
        const uint32_t mode = m_voice ? m_voice->m_mode : 0;
        // A loop of no frames is no loop: the sound plays to its end.
        uint32_t loopStart = m_voice ? m_voice->m_loopStart : 0;
        // Added in 64 bits so that start plus length can't wrap before the clip to the sound's
        // length.
        uint64_t loopEnd = m_voice ? (uint64_t)loopStart + m_voice->m_loopLength : 0;
        if (loopEnd > total)
            loopEnd = total;
        // A negative loop count passes this test and is never counted down, so it loops without
        // limit; 0 plays on to the end.
        const bool looping = (mode & (ModeLoopNormal | ModeLoopBidi)) && m_voice->m_loopCount != 0 && loopEnd > loopStart;
        const uint64_t loopLength = looping ? (loopEnd - loopStart) << 32 : 0;
        const uint64_t entryEnd = (uint64_t)entryStart + entryLength;

        uint32_t run = end - at;
        WaveEvent event = EVENT_NONE;
        // This also keeps a zero step out of the division below.
        if (step >= MIN_STEP) {
            uint64_t target;
            uint64_t distance;
            if (!backwards) {
                if (looping && position < loopEnd << 32) {
                    target = loopEnd << 32;
                    event = EVENT_LOOP;
                } else {
                    target = (uint64_t)total << 32;
                    event = EVENT_END;
                }
                // Strictly less, so when an entry ends exactly at the loop end or the sound's end,
                // that event wins over the entry change.
                if (sentence && entryEnd << 32 < target) {
                    target = entryEnd << 32;
                    event = EVENT_ENTRY;
                }
                distance = target > position ? target - position : 0;
            } else {
                if (looping && position >= (uint64_t)loopStart << 32) {
                    target = (uint64_t)loopStart << 32;
                    event = EVENT_LOOP;
                } else {
                    target = 0;
                    event = EVENT_END;
                }
                if (sentence && (uint64_t)entryStart << 32 > target) {
                    target = (uint64_t)entryStart << 32;
                    event = EVENT_ENTRY;
                }
                // Backwards a sound ends past its first frame, which plays.
                distance = (position > target ? position - target : 0) + (event == EVENT_END ? 1ull << 32 : 0);
            }
            // Rounds up so the run reaches or passes the target: 10 frames at a step of 1.5 need 7
            // output frames and land half a frame beyond.
            uint64_t need = distance / step + (distance % step ? 1 : 0);
            if (need <= run)
                run = (uint32_t)need;
            else
                event = EVENT_NONE;
        }
        if (run > 0) {
            // The unsigned subtraction wraps to a two's complement negative step: 1.5 becomes
            // index 0xFFFFFFFE, fraction 0x80000000.
            ResamplePosition kernelStep = backwards ? Split(0 - step) : m_step;
            if (!kernel || backwards)
                kernel = ResampleKernelFor(m_system->m_resampler, kernelStep);
            // Each entry's data begins at its own first frame, so the kernel gets a position
            // relative to the entry while the global one is advanced separately.
            ResamplePosition local = Split(position - ((uint64_t)entryStart << 32));
            kernel(out + (size_t)at * (size_t)channels, run, data, (uint32_t)m_sound->m_format, &local, kernelStep, channels);
            uint64_t moved = step * run;
            if (!backwards)
                position += moved;
            else
                position = moved > position ? 0 : position - moved;
            at += run;
        }
        m_position = Split(position);
        if (event == EVENT_NONE)
            continue;
        if (event == EVENT_END) {
            m_position = { 0, backwards ? 0 : total };
            finished = true;
            break;
        }
        // Going forwards, the overshoot stays in the position: 100.5 becomes 0.5 within an entry
        // that starts at 100.
        if (event == EVENT_ENTRY) {
            if (!moveToEntry(backwards ? -1 : 1)) {
                m_position = { 0, backwards ? 0 : total };
                finished = true;
                break;
            }
            continue;
        }
        // A loop point.
        if (mode & ModeLoopBidi) {
            m_direction = backwards ? 0 : 1;
        } else if (!backwards) {
            // Subtracting the loop length keeps the fraction, so the pitch doesn't jump: in a loop
            // from 100 to 200, 200.5 becomes 100.5. The while loop covers steps longer than the
            // loop itself.
            position = position >= loopLength ? position - loopLength : 0;
            while (position >= loopEnd << 32)
                position -= loopLength;
            if (m_voice->m_loopCount > 0)
                --m_voice->m_loopCount;
        } else {
            while (position < (uint64_t)loopStart << 32)
                position += loopLength;
            if (m_voice->m_loopCount > 0)
                --m_voice->m_loopCount;
        }
        m_position = Split(position);
        // The loop may start in a different entry from the one it ended in.
        if (sentence)
            seekEntry(m_position.m_index);
    }
    // Kernels write only from begin up to at, so the frames before a delayed start and after an
    // early end must be silenced here.
    Zero(out, begin, channels);
    if (at < frames)
        Zero(out + (size_t)at * (size_t)channels, frames - at, channels);
    if (finished)
        setFinished(true, false);
    return ResultOk;
}
