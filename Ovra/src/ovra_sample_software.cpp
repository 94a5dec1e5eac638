/*
 * Manages the memory of a software sample and converts samples between number formats.
 * SampleDataAllocate sizes a block with room around the data, and callers then reach the bytes
 * through SampleDataLock. SampleDataApplyPadding overwrites the four frames after the loop end,
 * having first copied them to m_save; m_paddingApplied records that m_save holds real data that
 * SampleDataRestorePadding must put back. The place of the padding is not stored but computed from
 * the loop points on each call, so a restore needs the points the padding was applied with.
 * PartsCopy builds on the lock to interleave several samples, and ConvertPcm works on plain
 * buffers alone.
 */
#include "Ovra/src/ovra_sample_software.h"
#include "Ovra/src/ovra_format.h"
#include "Ovra/src/ovra_memory.h"
#include "Ovra/src/ovra_os.h"
#include <cstring>
#include <emmintrin.h>

using namespace ovra;

namespace {

// The 0 for other formats carries through SampleFrameBytes, where it means that the format has no
// fixed frame size and so gets no padding.
uint32_t SampleBytes (uint32_t format) {
    switch (format) {
        case FormatPcm8:
            return 1;
        case FormatPcm16:
            return 2;
        case FormatPcm24:
            return 3;
        case FormatPcm32:
        case FormatPcmFloat:
            return 4;
        default:
            return 0;
    }
}

bool Linear (uint32_t format) {
    return format >= FormatPcm8 && format <= FormatPcmFloat;
}

// The loop end as a byte offset, and whether the padding fits there.
bool PaddingPlace (const SampleData * sample, uint32_t loopStart, uint32_t loopLength, uint64_t * outStart, uint64_t * outEnd, uint32_t * outBytes) {
    // A mono 16-bit loop of 900 frames from frame 100 gives start 200, end 2000 and 8 bytes of
    // padding. The sums are made in 64 bits so that large loop points cannot wrap round to a place
    // inside the data.
    uint32_t frame = SampleFrameBytes(sample->m_format, sample->m_channels, 1);
    *outBytes = frame * OVRA_PADDING_FRAMES;
    *outStart = (uint64_t)loopStart * frame;
    *outEnd = ((uint64_t)loopStart + loopLength) * frame;
    // The end may equal m_bytes, and the padding then lies wholly past the data. The outputs are
    // written even when the answer is false, so callers must test the answer first.
    return sample->m_data && sample->m_save && Linear(sample->m_format) && frame > 0 && *outStart <= *outEnd && *outEnd <= sample->m_bytes;
}

int32_t ReadPcm24 (const uint8_t * b) {
    // The three bytes go into the top of the word and the shift back down copies the sign: 00 00
    // 80 becomes 0x80000000 and then -8388608.
    return (int32_t)((uint32_t)b[0] << 8 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 24) >> 8;
}

// Compares before casting, because casting a double that does not fit an int32_t is undefined. The
// cast drops the fraction, so 1.9 gives 1 and -1.9 gives -1.
int32_t Clip (double v, int32_t low, int32_t high) {
    if (v < (double)low)
        return low;
    if (v > (double)high)
        return high;
    return (int32_t)v;
}

// Converts whole groups of four and returns how many samples it did; the caller finishes the
// remaining zero to three. The attribute lets this one function use SSE2 whatever the build's
// settings, so it may run only where the processor has it.
__attribute__((target("sse2"))) uint32_t FloatToPcm16Sse (int16_t * out, const float * in, uint32_t count, float gain) {
    const __m128 scale = _mm_set1_ps(gain * 32768.0f);
    const __m128 low = _mm_set1_ps(-32768.0f);
    const __m128 high = _mm_set1_ps(32767.0f);
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        // The limits are applied while the values are still floats: a product too large for 32
        // bits would convert to the lowest integer and turn a loud positive sample negative. The
        // conversion rounds to the nearest integer by default, where Clip truncates, so the two
        // paths can differ by one.
        __m128 v = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(in + i), scale), low), high);
        __m128i w = _mm_cvtps_epi32(v);
        // Packing puts the four results in the low 8 bytes, and only those are stored, so nothing
        // is written past the group.
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + i), _mm_packs_epi32(w, w));
    }
    return i;
}

} // namespace

uint32_t ovra::SampleFrameBytes(uint32_t format, int channels, uint32_t frames) {
    // A negative channel count counts as none. Stereo 24-bit data of 4 frames takes 3 x 2 x 4 = 24
    // bytes.
    return SampleBytes(format) * (uint32_t)(channels > 0 ? channels : 0) * frames;
}

// Four frames of mono 16-bit data take 8 bytes and fit in the record; stereo takes 16 and needs an
// allocation. An area that m_save already points to is not freed here, so the caller frees it
// first.
OvraResult ovra::SampleDataMakeSave(SampleData * sample) {
    uint32_t bytes = SampleFrameBytes(sample->m_format, sample->m_channels, OVRA_PADDING_FRAMES);
    if (bytes == 0)
        return ResultOk;
    if (bytes <= OVRA_PADDING_INSIDE) {
        // m_save now points into the record itself, so a plain copy of the struct would still
        // point into the one it was copied from.
        sample->m_save = sample->m_inside;
        return ResultOk;
    }
    sample->m_save = static_cast<uint8_t *>(OVRA_ALLOC(bytes));
    return sample->m_save ? ResultOk : ResultOutOfMemory;
}

// m_data is only forgotten, since it lies inside m_block or belongs to the caller of an in-place
// sample. With the pointers cleared, a second call does nothing.
void ovra::SampleDataFree(SampleData * sample) {
    if (sample->m_block)
        OVRA_FREE(sample->m_block);
    if (sample->m_save && sample->m_save != sample->m_inside)
        OVRA_FREE(sample->m_save);
    sample->m_block = nullptr;
    sample->m_save = nullptr;
    sample->m_data = nullptr;
    sample->m_paddingApplied = false;
}

OvraResult ovra::SampleDataAllocate(SampleData * sample, uint32_t format, int channels, uint64_t samples, uint32_t compressedBytes, bool inPlace) {
    if (channels <= 0)
        return ResultInvalidParameter;
    // The old data goes before the new size is known, so a later failure leaves the sample without
    // data. Only a bad channel count returns before this.
    SampleDataFree(sample);
    sample->m_format = format;
    sample->m_channels = channels;
    uint64_t bytes = 0;
    uint32_t padding = 0;
    if (format == 7 || format == FormatCompressedA || format == FormatCompressedB) {
        bytes = compressedBytes;
    } else if (Linear(format)) {
        bytes = samples * SampleBytes(format) * (uint64_t)channels;
        padding = SampleFrameBytes(format, channels, OVRA_PADDING_FRAMES);
    } else {
        uint32_t blockBytes = 0;
        // The format is still checked when the sample count does not fit 32 bits; the size is then
        // set to 4 GiB, which the block test below turns into ResultOutOfMemory.
        OvraResult result = FormatSamplesToBytes(format, (uint32_t)channels, samples > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32_t)samples, &blockBytes);
        if (result != ResultOk)
            return result;
        bytes = samples > 0xFFFFFFFFull ? 0x100000000ull : blockBytes;
    }
    // For 2000 mono 16-bit frames this is 4000 + 2 x 8 + 16 = 4032 bytes: one padding before the
    // data, one after it, and slack for the alignment.
    uint64_t block = bytes + 2ull * padding + 16;
    if (block > 0xFFFFFFFFull)
        return ResultOutOfMemory;
    sample->m_bytes = (uint32_t)bytes;
    if (padding) {
        // Made for in-place samples too, because their loops are padded in the same way.
        OvraResult result = SampleDataMakeSave(sample);
        if (result != ResultOk)
            return result;
    }
    // m_data stays null here until the caller sets it; m_bytes and the format are already valid.
    if (inPlace)
        return ResultOk;
    sample->m_block = OVRA_ALLOC((uint32_t)block);
    if (!sample->m_block) {
        SampleDataFree(sample);
        return ResultOutOfMemory;
    }
    // Rounding up moves the data at most 15 bytes past the leading padding, so the 16 spare bytes
    // leave a full padding behind the data.
    sample->m_data = reinterpret_cast<uint8_t *>(((uintptr_t)sample->m_block + padding + 15) & ~(uintptr_t)15);
    return ResultOk;
}

OvraResult ovra::SampleDataLock(SampleData * sample, uint32_t offset, uint32_t length, uint32_t loopStart, uint32_t loopLength, void ** outPtr1, void ** outPtr2, uint32_t * outLen1, uint32_t * outLen2) {
    uint64_t start = 0, end = 0;
    uint32_t padding = 0;
    // Must come before the pointers are handed out: the caller would otherwise read the padding as
    // sound, or have its writes undone by a later restore.
    if (PaddingPlace(sample, loopStart, loopLength, &start, &end, &padding) && offset >= end && offset < end + padding)
        SampleDataRestorePadding(sample, loopStart, loopLength);
    if (sample->m_data && offset < sample->m_bytes && length <= sample->m_bytes) {
        *outPtr1 = sample->m_data + offset;
        // Of 4000 bytes, a lock of 1000 at 3500 gives 500 to the end and 500 from the start. As
        // length is at most m_bytes, the second part stops at or before offset and the two never
        // overlap.
        if ((uint64_t)offset + length > sample->m_bytes) {
            *outLen1 = sample->m_bytes - offset;
            if (outPtr2)
                *outPtr2 = sample->m_data;
            if (outLen2)
                *outLen2 = offset + length - sample->m_bytes;
        } else {
            *outLen1 = length;
            if (outPtr2)
                *outPtr2 = nullptr;
            if (outLen2)
                *outLen2 = 0;
        }
        return ResultOk;
    }
    *outPtr1 = nullptr;
    *outLen1 = 0;
    if (outPtr2)
        *outPtr2 = nullptr;
    if (outLen2)
        *outLen2 = 0;
    return ResultInvalidParameter;
}

void ovra::SampleDataRestorePadding(SampleData * sample, uint32_t loopStart, uint32_t loopLength) {
    uint64_t start = 0, end = 0;
    uint32_t padding = 0;
    // Without the flag m_save holds nothing worth copying, and writing it out would damage the
    // data.
    if (!sample->m_paddingApplied || !PaddingPlace(sample, loopStart, loopLength, &start, &end, &padding))
        return;
    // The padding may run past the data into the block's guard bytes.
    memcpy(sample->m_data + end, sample->m_save, padding);
    sample->m_paddingApplied = false;
}

void ovra::SampleDataApplyPadding(SampleData * sample, uint32_t mode, uint32_t loopStart, uint32_t loopLength) {
    uint64_t start = 0, end = 0;
    uint32_t padding = 0;
    if (!PaddingPlace(sample, loopStart, loopLength, &start, &end, &padding))
        return;
    // What is saved is always the real data, never an earlier padding.
    SampleDataRestorePadding(sample, loopStart, loopLength);
    uint8_t * at = sample->m_data + end;
    // With both loop bits set the bidirectional loop wins. With neither, the restore above was all
    // there is to do.
    if (mode & ModeLoopBidi) {
        memcpy(sample->m_save, at, padding);
        sample->m_paddingApplied = true;
        uint32_t width = SampleBytes(sample->m_format);
        // In mono with the loop end at frame 1000 this is sample 999, and the padding becomes 999,
        // 998, 997, 996.
        int64_t first = (int64_t)(end / width) - sample->m_channels;
        uint32_t samples = OVRA_PADDING_FRAMES * (uint32_t)sample->m_channels;
        for (uint32_t i = 0; i < samples; ++i) {
            int64_t from = first - (int64_t)i;
            // A loop end close to the start runs out of data: in mono with the end at frame 2 the
            // sources are 1, 0, 0, 0.
            if (from < 0)
                from = 0;
            memmove(at + (size_t)i * width, sample->m_data + (size_t)from * width, width);
        }
    } else if (mode & ModeLoopNormal) {
        memcpy(sample->m_save, at, padding);
        sample->m_paddingApplied = true;
        // A loop shorter than four frames makes source and target overlap, which memcpy does not
        // allow.
        memmove(at, sample->m_data + start, padding);
    }
}

// Divides by n, so n must be above zero. A 4096-byte lock over two 16-bit parts gives width 2 and
// count 1024.
bool ovra::SamplePartElements(uint32_t format, int n, uint32_t length, uint32_t * outWidth, uint32_t * outCount) {
    uint32_t partLength = length / (uint32_t)n;
    uint32_t frames = 0;
    switch (format) {
        case FormatPcm8:
        case FormatPcm16:
        case FormatPcm24:
        case FormatPcm32:
        case FormatPcmFloat:
        case FormatCompressedA:
            *outWidth = format == FormatCompressedA ? 1 : SampleBytes(format);
            if (FormatBytesToSamples(format, (uint32_t)n, length, &frames) != ResultOk)
                return false;
            *outCount = frames;
            return true;
        case 6:
            *outWidth = 2;
            *outCount = partLength / 2;
            return true;
        case 7:
        case 8:
            if (format == 7 && n == 2) {
                *outWidth = 4;
            } else {
                uint32_t block = 0;
                // A block size of 0 would make the division below fail.
                if (FormatSamplesToBytes(format, 1, 1, &block) != ResultOk || block == 0)
                    return false;
                *outWidth = block;
            }
            *outCount = partLength / *outWidth;
            return true;
        default:
            return false;
    }
}

namespace {

OvraResult PartsCopy (SampleData * const * parts, int n, uint32_t offset, uint32_t length, uint8_t * buffer, bool toParts) {
    // The first part must exist because its format is taken for all. Later ones may be null; their
    // places in the buffer are then left untouched.
    if (!parts || n <= 0 || !buffer || !parts[0])
        return ResultInvalidParameter;
    uint32_t width = 0, count = 0;
    if (!SamplePartElements(parts[0]->m_format, n, length, &width, &count))
        return ResultFormat;
    uint32_t partOffset = offset / (uint32_t)n;
    uint32_t partLength = length / (uint32_t)n;
    for (int i = 0; i < n; ++i) {
        if (!parts[i])
            continue;
        void * p1 = nullptr;
        uint32_t l1 = 0;
        // A part that cannot be locked here is passed over and the others are still copied, so
        // ResultOk does not prove that every part took part.
        if (SampleDataLock(parts[i], partOffset, partLength, 0, 0, &p1, nullptr, &l1, nullptr) != ResultOk)
            continue;
        // A part shorter than its share gives only what it has.
        uint32_t have = l1 / width < count ? l1 / width : count;
        auto * part = static_cast<uint8_t *>(p1);
        for (uint32_t k = 0; k < have; ++k) {
            // Element 5 of part 1 of two 16-bit parts lies at byte (5 x 2 + 1) x 2 = 22.
            uint8_t * whole = buffer + ((size_t)k * (size_t)n + (size_t)i) * width;
            if (toParts)
                memcpy(part + (size_t)k * width, whole, width);
            else
                memcpy(whole, part + (size_t)k * width, width);
        }
    }
    return ResultOk;
}

} // namespace

OvraResult ovra::SamplePartsLock(SampleData * const * parts, int n, uint32_t offset, uint32_t length, uint8_t * lockBuffer) {
    return PartsCopy(parts, n, offset, length, lockBuffer, false);
}

OvraResult ovra::SamplePartsUnlock(SampleData * const * parts, int n, uint32_t offset, uint32_t length, const uint8_t * lockBuffer) {
    // The const can be cast away because this direction only reads the buffer.
    return PartsCopy(parts, n, offset, length, const_cast<uint8_t *>(lockBuffer), true);
}

OvraResult ovra::ConvertPcm(void * destination, const void * source, uint32_t destinationFormat, uint32_t sourceFormat, uint32_t count, uint32_t destinationStep, uint32_t sourceStep, float gain) {
    if (destinationFormat == FormatPcmFloat) {
        auto * out = static_cast<float *>(destination);
        const auto * in = static_cast<const uint8_t *>(source);
        for (uint32_t i = 0; i < count; ++i, out += destinationStep) {
            size_t k = (size_t)i * sourceStep;
            switch (sourceFormat) {
                case FormatPcm8:
                    *out = (float)(int8_t)in[k] * (1.0f / 128.0f) * gain;
                    break;
                case FormatPcm16:
                    *out = (float)reinterpret_cast<const int16_t *>(in)[k] * (1.0f / 32768.0f) * gain;
                    break;
                case FormatPcm24:
                    *out = (float)ReadPcm24(in + k * 3) * (1.0f / 8388608.0f) * gain;
                    break;
                case FormatPcm32:
                    *out = (float)reinterpret_cast<const int32_t *>(in)[k] * (1.0f / 2147483648.0f) * gain;
                    break;
                case FormatPcmFloat: {
                    // Float to float is a conversion to the -1..1 range.
                    float v = reinterpret_cast<const float *>(in)[k] * gain;
                    *out = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
                    break;
                }
                default:
                    // Reached on the first sample, before anything is written.
                    return ResultOk;
            }
        }
        return ResultOk;
    }
    if (sourceFormat != FormatPcmFloat)
        return ResultFormatNotConvertible;
    const auto * in = static_cast<const float *>(source);
    auto * out = static_cast<uint8_t *>(destination);
    uint32_t i = 0;
    // The vector path reads and writes neighbouring samples, so both steps must be 1. It leaves i
    // at the first sample not yet done and the loop below goes on from there.
    if (destinationFormat == FormatPcm16 && destinationStep == 1 && sourceStep == 1 && OsVectorPaths())
        i = FloatToPcm16Sse(static_cast<int16_t *>(destination), in, count, gain);
    for (; i < count; ++i) {
        // In double the scaling keeps every bit of the float, which matters for the 32-bit target.
        double s = (double)in[(size_t)i * sourceStep];
        size_t k = (size_t)i * destinationStep;
        switch (destinationFormat) {
            case FormatPcm8:
                out[k] = (uint8_t)(int8_t)Clip(gain * 128.0 * s, -128, 127);
                break;
            case FormatPcm16:
                reinterpret_cast<int16_t *>(out)[k] = (int16_t)Clip(gain * 32768.0 * s, -32768, 32767);
                break;
            case FormatPcm24: {
                int32_t v = Clip(gain * 8388608.0 * s, -8388608, 8388607);
                out[k * 3] = (uint8_t)v;
                out[k * 3 + 1] = (uint8_t)(v >> 8);
                out[k * 3 + 2] = (uint8_t)(v >> 16);
                break;
            }
            case FormatPcm32: {
                double v = gain * 2147483648.0 * s;
                // The upper test includes 2147483648 because that no longer fits. Input below -1
                // gives -2147483647, while exactly -1 still gives -2147483648.
                reinterpret_cast<int32_t *>(out)[k] = v < -2147483648.0 ? -2147483647 : (v >= 2147483648.0 ? 2147483647 : (int32_t)v);
                break;
            }
            case FormatPcmFloat: {
                float v = (float)(gain * s);
                reinterpret_cast<float *>(out)[k] = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
                break;
            }
            default:
                return ResultFormatNotConvertible;
        }
    }
    return ResultOk;
}
