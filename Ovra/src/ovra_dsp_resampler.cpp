/*
 * Plays a stream at a chosen rate by filling a two-block ring and stepping through it with a 32.32
 * fixed-point position. Each execute call alternates between fetching the blocks counted in
 * m_blocksToFetch and rendering a run that stops where the read position leaves a block, which
 * books the next fetch. One unit fills the ring from its inputs and the other from a read
 * callback; both share the ring, its guard frames and the end counters. initResampler must succeed
 * before execute can render, and the frequency is set after it because the step depends on m_rate.
 */
#include "Ovra/src/ovra_dsp_resampler.h"
#include "Ovra/src/ovra_systemi.h"
#include <cstring>

using namespace ovra;

namespace {

// Smaller steps, under 2^-24 of a frame, skip the run-length divisions below, which a step of zero
// would turn into a division by zero.
constexpr uint64_t MIN_STEP = 256;

uint64_t Fixed (ResamplePosition p) {
    return (uint64_t)p.m_index << 32 | p.m_fraction;
}

// The fraction is the first member of ResamplePosition, so the low half goes first: 1.5 is
// 0x180000000 and becomes fraction 0x80000000, index 1.
ResamplePosition Split (uint64_t value) {
    return { (uint32_t)value, (uint32_t)(value >> 32) };
}

uint32_t SampleBytes (uint32_t format) {
    switch (format) {
        case FormatPcm8:
            return 1;
        case FormatPcm16:
            return 2;
        case FormatPcm24:
            return 3;
        default:
            return 4;
    }
}

void ZeroFrames (float * out, uint32_t frames, int channels) {
    if (frames && out)
        memset(out, 0, (size_t)frames * (size_t)channels * sizeof(float));
}

} // namespace

// m_ring and m_output both point into this one allocation, so neither is freed by itself.
DSPResamplerBase::~DSPResamplerBase() {
    if (m_ringRaw)
        OVRA_FREE(m_ringRaw);
}

OvraResult DSPResamplerBase::initResampler(SystemI * system, const DspDescription * description) {
    OvraResult result = init(system, description);
    if (result != ResultOk)
        return result;
    m_rate = system->m_outputRate > 0 ? system->m_outputRate : 48000;
    int widest = system->m_maxInputChannels > system->m_outputChannels ? system->m_maxInputChannels : system->m_outputChannels;
    if (m_description.m_reserved[2] != 0) {
        m_blockLength = (int32_t)m_description.m_reserved[2];
        m_ringChannels = m_description.m_channels;
    } else {
        m_blockLength = system->m_dspBufferLength;
        m_ringChannels = system->m_maxInputChannels;
    }
    // A pull may bring more channels than the ring starts with, so memory is sized for the widest
    // count, and execute adopts a new count only up to this one.
    m_capacityChannels = m_ringChannels > widest ? m_ringChannels : widest;
    if (m_description.m_format == 0)
        m_description.m_format = FormatPcmFloat;
    // A resampler's ring holds the float blocks its inputs hand over. Other categories keep the
    // description's format, and the samples become floats only when they are rendered.
    m_ringFormat = m_description.m_category == OVRA_DSP_CATEGORY_RESAMPLER ? FormatPcmFloat : (uint32_t)m_description.m_format;
    // These limits also keep the 32-bit ring size from overflowing: at most (0x200000 + 16) * 16 *
    // 4 bytes, about 128 MB.
    if (m_blockLength <= 0 || m_blockLength > 0x100000 || m_capacityChannels <= 0 || m_capacityChannels > 16)
        return ResultInvalidParameter;
    m_ringLength = 2 * m_blockLength;
    if (m_ringRaw)
        OVRA_FREE(m_ringRaw);
    // Four bytes is the widest sample, so a ring of this size fits each format. Of the 4 * m_extra
    // spare frames, m_extra lie before the ring and guard() fills 2 * m_extra behind it.
    uint32_t ringBytes = (uint32_t)(m_ringLength + 4 * m_extra) * (uint32_t)m_capacityChannels * 4u;
    uint32_t outputBytes = (uint32_t)system->m_dspBufferLength * (uint32_t)m_capacityChannels * sizeof(float);
    // The 32 spare bytes pay for the two round-ups to a 16-byte boundary, each of which moves a
    // pointer by at most 15.
    m_ringRaw = OVRA_ALLOC(ringBytes + outputBytes + 32);
    if (!m_ringRaw)
        return ResultOutOfMemory;
    m_ring = reinterpret_cast<uint8_t *>(((uintptr_t)m_ringRaw + 15) & ~(uintptr_t)15);
    m_output = reinterpret_cast<float *>(((uintptr_t)(m_ring + ringBytes) + 15) & ~(uintptr_t)15);
    resetRing();
    m_sourcePosition = 0;
    return ResultOk;
}

// Follows the current m_ringChannels, so a ring address worked out before the channel count
// changes is stale afterwards.
uint32_t DSPResamplerBase::frameBytes() const {
    return SampleBytes(m_ringFormat) * (uint32_t)m_ringChannels;
}

// The ring reads from its first frame; the guard frames before it hold the
// ring's last frames once it has wrapped.
void DSPResamplerBase::resetRing() {
    m_endMark = -1;
    m_framesWritten = 0;
    m_framesRead = 0;
    m_endFrame = -1;
    // Reading starts behind the head guard, while m_writePosition counts from the ring's first
    // real frame; the two differ by m_extra.
    m_ringPosition = { 0, (uint32_t)m_extra };
    m_writePosition = 0;
    // Both halves are empty, so the next execute fetches two blocks before it renders; later on
    // one block is fetched for each one used up.
    m_blocksToFetch = 2;
    if (m_ring)
        memset(m_ring, 0, (size_t)m_extra * m_capacityChannels * 4u);
}

void DSPResamplerBase::setFrequency(float frequency) {
    // Written as a negated test so that NaN also becomes zero, which holds the read position
    // still.
    if (!(frequency > 0.0f))
        frequency = 0.0f;
    m_frequency = frequency;
    // Source frames per output frame in 32.32: 24000 at a rate of 48000 gives 0.5 * 2^32 =
    // 0x80000000, so index 0 and fraction 0x80000000.
    m_step = Split((uint64_t)((double)frequency / (double)m_rate * 4294967296.0));
}

OvraResult DSPResamplerBase::setPositionFrames(uint32_t position) {
    // The callback goes first: if it refuses the position, the ring and m_sourcePosition stay as
    // they were.
    if (m_description.m_setPosition) {
        m_state.m_instance = this;
        OvraResult result = m_description.m_setPosition(&m_state, position);
        if (result != ResultOk)
            return result;
    }
    resetRing();
    m_sourcePosition = (uint64_t)position << 32;
    return ResultOk;
}

OvraResult DSPResamplerBase::addInputResampled(DSPI * input, DSPConnectionI ** outConnection) {
    OvraResult result = addInput(input, outConnection);
    if (result == ResultOk)
        resetRing();
    return result;
}

// Lets a kernel read across the ring's ends without wrapping. With 4 guard frames and a ring of
// 128, real frames sit at 4 to 131; the first block copies frames 4 to 11 to 132 to 139, and the
// last block copies frames 128 to 131 to 0 to 3.
void DSPResamplerBase::guard(int32_t at) {
    const uint32_t bytes = frameBytes();
    if (at == 0)
        memcpy(m_ring + (size_t)(m_extra + m_ringLength) * bytes, m_ring + (size_t)m_extra * bytes, (size_t)(2 * m_extra) * bytes);
    if (at + m_blockLength == m_ringLength)
        memcpy(m_ring, m_ring + (size_t)m_ringLength * bytes, (size_t)m_extra * bytes);
}

OvraResult DSPResampler::execute(float * in, float ** outBuffer, uint32_t * length, int inChannels, int * outChannels, int speakerMode) {
    if ((int)*length > m_system->m_dspBufferLength)
        *length = (uint32_t)m_system->m_dspBufferLength;
    *outBuffer = in;
    *outChannels = inChannels;
    // A finished unit hands its caller's buffer straight back and marks it as passed through.
    if (m_flags & OVRA_DSP_FINISHED) {
        m_flags |= OVRA_DSP_PASSED_THROUGH;
        return ResultOk;
    }
    m_flags &= ~OVRA_DSP_PASSED_THROUGH;
    // Asked again before the read flag is cleared, the unit returns the block it already rendered
    // and leaves the ring where it is.
    if (m_flags & OVRA_DSP_READ) {
        *outBuffer = m_output;
        *outChannels = m_ringChannels;
        return ResultOk;
    }
    if (!m_output)
        return ResultInternal;
    const uint32_t frames = *length;
    const uint64_t step = Fixed(m_step);
    uint32_t done = 0;
    bool finished = false;
    while (done < frames) {
        while (m_blocksToFetch > 0) {
            // One call may need several blocks, as at double speed. An input whose read flag is
            // still set would hand back its last block again, so the flags are cleared before each
            // pull.
            for (ListNode * node = m_inputs.m_next; node != &m_inputs; node = node->m_next)
                reinterpret_cast<ConnectionLink *>(node)->m_connection->m_inputUnit->clearReadFlags();
            // The block is pulled straight into the ring where it can be:
            // the allocation leaves room for the widest block at any place.
            float * block = reinterpret_cast<float *>(m_ring + (size_t)(m_extra + m_writePosition) * frameBytes());
            float * pulled = nullptr;
            uint32_t got = (uint32_t)m_blockLength;
            int channels = inChannels;
            OvraResult result = DSPI::execute(block, &pulled, &got, inChannels, &channels, speakerMode);
            if (channels > 0 && channels <= m_capacityChannels)
                m_ringChannels = channels;
            // The pull may have changed m_ringChannels and with it the frame size, so the block's
            // address is worked out again.
            block = reinterpret_cast<float *>(m_ring + (size_t)(m_extra + m_writePosition) * frameBytes());
            uint32_t floats = (uint32_t)m_blockLength * (uint32_t)m_ringChannels;
            if (result != ResultOk || !pulled || (m_flags & OVRA_DSP_PASSED_THROUGH)) {
                memset(block, 0, floats * sizeof(float));
                // Only the first failure sets the end, and it lies at the start of the failed
                // block because m_framesWritten has not yet grown. The silence written for that
                // block is never part of the sound.
                if (result != ResultOk && m_endMark < 0) {
                    m_endMark = m_writePosition;
                    m_endFrame = (int64_t)m_framesWritten;
                }
            } else {
                // A block that was not rendered in place is moved in; memmove allows for a source
                // that overlaps the ring.
                if (pulled != block)
                    memmove(block, pulled, (size_t)(got < (uint32_t)m_blockLength ? got : (uint32_t)m_blockLength) * (size_t)m_ringChannels * sizeof(float));
                if (got < (uint32_t)m_blockLength)
                    memset(block + got * (uint32_t)m_ringChannels, 0, ((uint32_t)m_blockLength - got) * (uint32_t)m_ringChannels * sizeof(float));
            }
            // The flag told only of this pull; left set, it would silence the next fetched block
            // and mark this unit's own output.
            m_flags &= ~OVRA_DSP_PASSED_THROUGH;
            guard(m_writePosition);
            m_framesWritten += (uint64_t)m_blockLength;
            m_writePosition += m_blockLength;
            if (m_writePosition >= m_ringLength)
                m_writePosition = 0;
            --m_blocksToFetch;
        }
        uint32_t index = m_ringPosition.m_index;
        // The end is a multiple of the block length here, and runs stop at block ends, so checking
        // between runs is enough.
        if (m_endFrame >= 0 && m_framesRead >= (uint64_t)m_endFrame) {
            finished = true;
            break;
        }
        uint32_t run = frames - done;
        bool fetch = false;
        if (step >= MIN_STEP) {
            // With a guard of 4 and blocks of 64, index 36 gives 4 + 64 * (32 / 64 + 1) = 68,
            // leaving 32 frames. At half speed that takes 64 output frames. The division rounds
            // up, so the run ends with the position on or past the block end.
            uint32_t blockEnd = (uint32_t)m_extra + (uint32_t)m_blockLength * ((index - (uint32_t)m_extra) / (uint32_t)m_blockLength + 1);
            uint64_t distance = ((uint64_t)(blockEnd - index) << 32) - m_ringPosition.m_fraction;
            uint64_t need = distance / step + (distance % step ? 1 : 0);
            if (need <= run) {
                run = (uint32_t)need;
                fetch = true;
            }
        }
        float * out = m_output + (size_t)done * (size_t)m_ringChannels;
        // At exactly one frame per step and no fraction there is nothing to interpolate, so frames
        // are copied and the position is moved by hand; a kernel moves it through the pointer it
        // is given.
        if (m_step.m_index == 1 && m_step.m_fraction == 0 && m_ringPosition.m_fraction == 0) {
            memcpy(out, m_ring + (size_t)index * frameBytes(), (size_t)run * frameBytes());
            m_ringPosition.m_index += run;
        } else {
            ResampleKernelFor(m_system->m_resampler, m_step)(out, run, m_ring, FormatPcmFloat, &m_ringPosition, m_step, m_ringChannels);
        }
        done += run;
        // Must come before the wrap below, or the difference from the old index would go negative.
        m_framesRead += m_ringPosition.m_index - index;
        // Subtracting the length instead of resetting keeps any overshoot: with a ring of 128,
        // index 133 becomes 5.
        if (m_ringPosition.m_index >= (uint32_t)(m_ringLength + m_extra))
            m_ringPosition.m_index -= (uint32_t)m_ringLength;
        // The used-up block is refilled at the top of the loop, or in the next call if this one
        // already has its frames.
        if (fetch)
            ++m_blocksToFetch;
    }
    if (done < frames)
        ZeroFrames(m_output + (size_t)done * (size_t)m_ringChannels, frames - done, m_ringChannels);
    if (finished)
        setFinished(true, false);
    m_sourcePosition += step * done;
    *outBuffer = m_output;
    *outChannels = m_ringChannels;
    m_lastOutputChannels = m_ringChannels;
    return ResultOk;
}

OvraResult DSPCodec::addInputResampled(DSPI *, DSPConnectionI **) {
    return ResultDspConnectionRefused;
}

OvraResult DSPCodec::execute(float * in, float ** outBuffer, uint32_t * length, int inChannels, int * outChannels, int) {
    if ((int)*length > m_system->m_dspBufferLength)
        *length = (uint32_t)m_system->m_dspBufferLength;
    *outBuffer = in;
    *outChannels = inChannels;
    if (m_flags & OVRA_DSP_FINISHED) {
        m_flags |= OVRA_DSP_PASSED_THROUGH;
        return ResultOk;
    }
    m_flags &= ~OVRA_DSP_PASSED_THROUGH;
    if (m_flags & OVRA_DSP_READ) {
        *outBuffer = m_output;
        *outChannels = m_ringChannels;
        return ResultOk;
    }
    if (!m_output)
        return ResultInternal;
    const uint32_t frames = *length;
    const int channels = m_ringChannels;
    uint32_t begin = 0, end = frames;
    bool finished = false;
    uint64_t clock = m_system->m_sampleClock;
    // Zero means no end clock. At clock 1000 with 64 frames and an end at 1040, cut is 24 and end
    // is 40. An end exactly on the block's last edge finishes the unit in the next call.
    if (m_endClock && clock + frames > m_endClock) {
        uint64_t cut = clock + frames - m_endClock;
        end = cut >= frames ? 0 : frames - (uint32_t)cut;
        finished = true;
    }
    // Frames before the start clock stay silent and use up no source: a start at 1010 with the
    // clock at 1000 gives begin 10.
    if (m_startClock && m_startClock > clock) {
        uint64_t wait = m_startClock - clock;
        begin = wait >= frames ? frames : (uint32_t)wait;
    }
    if (begin > end)
        begin = end;
    const uint64_t step = Fixed(m_step);
    const uint32_t bytes = frameBytes();
    uint32_t done = begin;
    while (done < end) {
        while (m_blocksToFetch > 0) {
            uint8_t * block = m_ring + (size_t)(m_extra + m_writePosition) * bytes;
            if (m_ended || !m_description.m_read) {
                memset(block, 0, (size_t)m_blockLength * bytes);
            } else {
                m_state.m_instance = this;
                // Any result but ResultOk ends the decoding, yet the block just filled still
                // plays: the end lies behind it, where the resampler puts it in front of a failed
                // block.
                if (m_description.m_read(&m_state, nullptr, reinterpret_cast<float *>(block), (uint32_t)m_blockLength, 0, channels) != ResultOk) {
                    m_ended = true;
                    int32_t after = m_writePosition + m_blockLength;
                    m_endMark = after >= m_ringLength ? m_ringLength : after;
                    m_endFrame = (int64_t)(m_framesWritten + (uint64_t)m_blockLength);
                }
            }
            guard(m_writePosition);
            m_framesWritten += (uint64_t)m_blockLength;
            m_writePosition += m_blockLength;
            if (m_writePosition >= m_ringLength)
                m_writePosition = 0;
            --m_blocksToFetch;
        }
        uint32_t index = m_ringPosition.m_index;
        uint32_t run = end - done;
        if (m_endFrame >= 0) {
            // Output reaches only up to the end mark.
            if (m_framesRead >= (uint64_t)m_endFrame) {
                finished = true;
                break;
            }
            // Cuts the run at the end of the data. m_framesRead counts whole frames, so the
            // fraction already passed is taken off the distance.
            if (step >= MIN_STEP) {
                uint64_t distance = (((uint64_t)m_endFrame - m_framesRead) << 32) - m_ringPosition.m_fraction;
                uint64_t need = distance / step + (distance % step ? 1 : 0);
                if (need < run)
                    run = (uint32_t)need;
            }
        }
        bool fetch = false;
        if (step >= MIN_STEP) {
            uint32_t blockEnd = (uint32_t)m_extra + (uint32_t)m_blockLength * ((index - (uint32_t)m_extra) / (uint32_t)m_blockLength + 1);
            uint64_t distance = ((uint64_t)(blockEnd - index) << 32) - m_ringPosition.m_fraction;
            uint64_t need = distance / step + (distance % step ? 1 : 0);
            if (need <= run) {
                run = (uint32_t)need;
                fetch = true;
            }
        }
        // A copy of raw bytes would not do here, since the ring may hold PCM while the output is
        // float; even at unit step a kernel does the work.
        ResampleKernel kernel = (m_step.m_index == 1 && m_step.m_fraction == 0) ? ResampleNone : ResampleKernelFor(m_system->m_resampler, m_step);
        kernel(m_output + (size_t)done * (size_t)channels, run, m_ring, m_ringFormat, &m_ringPosition, m_step, channels);
        done += run;
        m_framesRead += m_ringPosition.m_index - index;
        if (m_ringPosition.m_index >= (uint32_t)(m_ringLength + m_extra))
            m_ringPosition.m_index -= (uint32_t)m_ringLength;
        if (fetch)
            ++m_blocksToFetch;
    }
    ZeroFrames(m_output, begin, channels);
    if (done < frames)
        ZeroFrames(m_output + (size_t)done * (size_t)channels, frames - done, channels);
    if (finished)
        setFinished(true, false);
    // The source position, for reports and loops: a loop ends within the
    // sound.
    uint32_t produced = done > begin ? done - begin : 0;
    m_sourcePosition += step * produced;
    // A loop that runs past a known length is shortened: start 90 and length 20 in 100 frames
    // leave 10. One starting at or after the end becomes 0 and no longer loops.
    if (m_length != 0xFFFFFFFFu && (uint64_t)m_loopStart + m_loopLength > m_length)
        m_loopLength = m_loopStart < m_length ? m_length - m_loopStart : 0;
    // A negative count loops without end, since only positive counts are decremented.
    bool looping = (m_loopMode & ModeLoopNormal) && m_loopCount != 0 && m_loopLength > 0;
    uint64_t last = looping ? (uint64_t)m_loopStart + m_loopLength : (uint64_t)m_length;
    if ((m_sourcePosition >> 32) >= last) {
        if (looping) {
            // Taking off the loop length keeps the fraction: for a loop from 20 to 100, position
            // 100.5 becomes 20.5.
            m_sourcePosition -= (uint64_t)m_loopLength << 32;
            if (m_loopCount > 0)
                --m_loopCount;
        } else {
            m_sourcePosition = (uint64_t)m_length << 32;
        }
    }
    *outBuffer = m_output;
    *outChannels = channels;
    m_lastOutputChannels = channels;
    return ResultOk;
}
