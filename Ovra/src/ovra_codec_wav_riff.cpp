// The RIFF chunk walk of the WAV codec.
#include "Ovra/src/ovra_codec_wav.h"
#include <cstring>

namespace ovra {

namespace {

uint32_t Le32 (const uint8_t * p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// Turns a short read into ResultEndOfData. WavWalkChunks maps that code to ResultOk at its end, so
// a file cut off in the middle of a chunk ends the walk with what was gathered so far.
OvraResult ReadExact (CodecState * state, void * buffer, uint32_t bytes) {
    uint32_t got = 0;
    OvraResult result = CodecFileRead(state, buffer, bytes, &got);
    if (result == ResultOk && got != bytes)
        result = ResultEndOfData;
    return result;
}

OvraResult ReadCues (CodecState * state, WavCodec * wav, uint32_t size) {
    uint8_t word[4];
    OvraResult result = ReadExact(state, word, 4);
    if (result != ResultOk)
        return result;
    uint32_t count = Le32(word);
    if (count == 0)
        return ResultOk;
    // The test for size below 4 comes first so that size - 4 cannot wrap. Each record takes 24
    // bytes: a chunk of 52 bytes has room for (52 - 4) / 24 = 2 cues, and a count of 3 is refused
    // before anything is allocated.
    if (size < 4 || count > (size - 4) / 24 || count > OVRA_WAV_CUES_MAX)
        return ResultFormat;
    auto * cues = (WavCue *)OVRA_ALLOC(count * (uint32_t)sizeof(WavCue));
    if (!cues)
        return ResultOutOfMemory;
    // The new list is filled on the side. A failed read frees it and leaves the record's earlier
    // cues and count as they were.
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t record[24];
        result = ReadExact(state, record, sizeof(record));
        if (result != ResultOk) {
            OVRA_FREE(cues);
            return result;
        }
        cues[i].m_id = Le32(record);
        cues[i].m_sampleOffset = Le32(record + 20);
    }
    if (wav->m_cues)
        OVRA_FREE(wav->m_cues);
    wav->m_cues = cues;
    wav->m_cueCount = count;
    return ResultOk;
}

// Attaches a label to a cue already read, so a label that comes before the cue chunk is passed
// over. The first cue with the id takes the text; an id that matches none is no error.
OvraResult ReadLabel (CodecState * state, WavCodec * wav, uint32_t size) {
    if (!wav->m_cueCount || size < 4)
        return ResultOk;
    uint8_t word[4];
    OvraResult result = ReadExact(state, word, 4);
    if (result != ResultOk)
        return result;
    uint32_t id = Le32(word);
    for (uint32_t i = 0; i < wav->m_cueCount; ++i) {
        if (wav->m_cues[i].m_id != id)
            continue;
        // A label longer than the field keeps its first 255 bytes.
        uint32_t bytes = size - 4;
        if (bytes > OVRA_WAV_LABEL_BYTES - 1)
            bytes = OVRA_WAV_LABEL_BYTES - 1;
        char * label = wav->m_cues[i].m_label;
        memset(label, 0, OVRA_WAV_LABEL_BYTES);
        uint32_t got = 0;
        result = CodecFileRead(state, label, bytes, &got);
        label[OVRA_WAV_LABEL_BYTES - 1] = 0;
        return result == ResultEndOfData ? ResultOk : result;
    }
    return ResultOk;
}

} // namespace

// Steps by offsets worked out from the chunk headers, not by where a reader stopped, so a branch
// may leave its chunk partly read or untouched. The offsets are 64-bit, so a size near 4 GiB
// cannot wrap next back into the body.
OvraResult WavWalkChunks (CodecState * state, WavCodec * wav, uint32_t limit, uint32_t depth) {
    File * file = (File *)state->m_file;
    uint32_t fileLength = 0;
    file->getSize(&fileLength);
    uint32_t start = 0;
    file->tell(&start);
    // The body begins 4 bytes before the position (its form or list type).
    uint64_t bodyEnd = (uint64_t)start - 4 + limit;
    if (fileLength != OVRA_FILE_LENGTH_UNKNOWN && bodyEnd > fileLength)
        bodyEnd = fileLength;
    uint64_t next = start;
    OvraResult result = ResultOk;
    for (;;) {
        if (next + 8 > bodyEnd)
            break;
        result = CodecFileSeek(state, (uint32_t)next);
        if (result != ResultOk)
            break;
        uint8_t header[8];
        result = ReadExact(state, header, sizeof(header));
        if (result != ResultOk)
            break;
        uint32_t size = Le32(header + 4);
        uint64_t chunkEnd = next + 8 + size;
        // The chunk's own bytes that lie inside the body and the file.
        uint32_t inside = chunkEnd <= bodyEnd ? size : (uint32_t)(bodyEnd - next - 8);
        if (memcmp(header, "fmt ", 4) == 0) {
            // A format chunk must lie wholly inside the body, where the other chunks are clipped
            // to it.
            if (size < 16 || size > OVRA_WAV_FMT_BYTES_MAX || inside < size) {
                result = ResultFormat;
                break;
            }
            // The buffer has at least 40 bytes while m_fmtBytes keeps the chunk's own size: a
            // 16-byte chunk gets 40 bytes, of which this read fills the first 16.
            uint32_t bytes = size < 40 ? 40 : size;
            auto * fmt = (uint8_t *)OVRA_ALLOC(bytes);
            if (!fmt) {
                result = ResultOutOfMemory;
                break;
            }
            result = ReadExact(state, fmt, size);
            if (result != ResultOk) {
                OVRA_FREE(fmt);
                break;
            }
            if (wav->m_fmt)
                OVRA_FREE(wav->m_fmt);
            wav->m_fmt = fmt;
            wav->m_fmtBytes = size;
        } else if (memcmp(header, "cue ", 4) == 0) {
            result = ReadCues(state, wav, inside);
        } else if (memcmp(header, "fact", 4) == 0) {
            // The sample length is computed from the data; fact is not needed.
        } else if (memcmp(header, "LIST", 4) == 0) {
            // A list met at depth 6 is walked at depth 7; one met at depth 7 is refused, which
            // bounds the recursion.
            if (depth + 1 >= OVRA_WAV_LIST_DEPTH_MAX || inside < 4) {
                result = ResultFormat;
                break;
            }
            // Reading the type leaves the position 4 bytes into the list body, as the nested call
            // expects. For a list header at 100 with 50 bytes inside, the call starts at 112 and
            // computes its end as 112 - 4 + 50 = 158.
            uint8_t type[4];
            result = ReadExact(state, type, 4);
            if (result == ResultOk)
                result = WavWalkChunks(state, wav, inside, depth + 1);
        } else if (memcmp(header, "labl", 4) == 0) {
            result = ReadLabel(state, wav, inside);
        } else if (memcmp(header, "smpl", 4) == 0) {
            uint8_t smpl[OVRA_WAV_SMPL_BYTES];
            uint32_t got = 0;
            if (inside >= OVRA_WAV_SMPL_BYTES) {
                result = CodecFileRead(state, smpl, sizeof(smpl), &got);
                // The chunk holds its loop count at byte 28 and its first loop record from byte
                // 36, which puts that loop's start at 44 and its end at 48. With no loops the
                // record's loop fields stay unchanged.
                if (got == sizeof(smpl) && Le32(smpl + 28) != 0) {
                    wav->m_loopStart = Le32(smpl + 44);
                    wav->m_loopEnd = Le32(smpl + 48);
                }
            }
        } else if (memcmp(header, "data", 4) == 0) {
            // The first data chunk wins; later ones are skipped.
            if (!wav->m_hasData) {
                uint32_t at = 0;
                file->tell(&at);
                wav->m_hasData = 1;
                wav->m_dataStart = at;
                // Data cut short by the end of the file keeps what is there.
                wav->m_dataLength = fileLength == OVRA_FILE_LENGTH_UNKNOWN ? size : inside;
                // Leaves the whole walk, with the file standing at the first data byte. A source
                // that cannot seek could not come back here after reading further chunks.
                if (!(file->flags() & OVRA_FILE_SEEKABLE))
                    break;
            }
        }
        if (result != ResultOk)
            break;
        // RIFF pads odd chunks to an even length: a chunk at 12 with size 5 ends at 25, and the
        // next header is at 26.
        next = chunkEnd + (size & 1);
        if (next >= bodyEnd)
            break;
    }
    return result == ResultEndOfData ? ResultOk : result;
}

} // namespace ovra
