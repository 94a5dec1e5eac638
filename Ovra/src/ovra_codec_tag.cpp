// The tag reader codec: reads ID3v1 blocks and ID3v2 tags at both ends of a
// file into the codec's tags, moves the file's start offset past the
// leading ones and refuses the file, so that the next codec sees the audio.
#include "Ovra/src/ovra_codec.h"
#include <cstdio>
#include <cstring>

namespace ovra {

namespace {

// The three letters and the fields that ReadId3v1 reads add up to this: 3 + 30 + 30 + 30 + 4 + 30
// + 1 = 128. ScanEnd steps back by it, so the two must agree.
constexpr uint32_t ID3V1_BYTES = 128;
constexpr uint32_t ID3V2_FRAME_MAX = 1048576;
constexpr int TAG_SCAN_MAX = 64; // stacked tags at either end

// Success is judged by the byte count alone, so a full read that also meets the end of the data
// passes. A short read without an error of its own becomes ResultFileBad, which ReadId3v2 takes as
// the end of a cut tag.
OvraResult ReadExact (CodecState * state, void * buffer, uint32_t bytes) {
    uint32_t got = 0;
    OvraResult result = CodecFileRead(state, buffer, bytes, &got);
    if (got == bytes)
        return ResultOk;
    return result == ResultOk || result == ResultEndOfData ? ResultFileBad : result;
}

OvraResult AddText (Codec * codec, uint32_t tagType, const char * name, const char * text) {
    return codec->addTag(tagType, name, text, (uint32_t)strlen(text) + 1, OVRA_TAGDATA_STRING, false);
}

// The block after "TAG".
OvraResult ReadId3v1 (CodecState * state) {
    static const struct {
        const char * m_name;
        uint32_t m_bytes;
    } s_fields[] = { { "TITLE", 30 }, { "ARTIST", 30 }, { "ALBUM", 30 }, { "YEAR", 4 }, { "COMMENT", 30 }, { nullptr, 1 } };
    // One byte more than the longest field and all zero, so a text that fills its 30 bytes still
    // ends as a string.
    char fields[6][31] = {};
    for (int i = 0; i < 6; ++i) {
        OvraResult result = ReadExact(state, fields[i], s_fields[i].m_bytes);
        if (result != ResultOk)
            return result;
    }
    Codec * codec = state->m_codec;
    for (int i = 0; i < 5; ++i) {
        if (fields[i][0]) {
            OvraResult result = AddText(codec, OVRA_TAG_ID3V1, s_fields[i].m_name, fields[i]);
            if (result != ResultOk)
                return result;
        }
    }
    char number[8];
    // A zero followed by a nonzero byte at the comment's end is a track number: 0, 7 gives TRACK
    // "7". The same zero ends the COMMENT string before it.
    if (fields[4][28] == 0 && fields[4][29] != 0) {
        snprintf(number, sizeof(number), "%d", (uint8_t)fields[4][29]);
        OvraResult result = AddText(codec, OVRA_TAG_ID3V1, "TRACK", number);
        if (result != ResultOk)
            return result;
    }
    snprintf(number, sizeof(number), "%d", (uint8_t)fields[5][0]);
    return AddText(codec, OVRA_TAG_ID3V1, "GENRE", number);
}

// The tag after "ID3"; the file stands right after the three letters.
OvraResult ReadId3v2 (CodecState * state) {
    File * file = state->m_codec->file();
    uint32_t start = 0;
    file->tell(&start);
    uint8_t header[7];
    OvraResult result = ReadExact(state, header, sizeof(header));
    if (result != ResultOk)
        return result;
    uint32_t major = header[0];
    // Each byte carries seven bits: 0, 0, 2, 1 gives 2 * 128 + 1 = 257. The size leaves out the
    // ten header bytes and also the footer, which the flag tested next announces.
    uint32_t size = (uint32_t)(header[3] & 0x7F) << 21 | (uint32_t)(header[4] & 0x7F) << 14 | (uint32_t)(header[5] & 0x7F) << 7 | (header[6] & 0x7F);
    if (header[2] & 0x10)
        size += 10;
    // start lies three bytes into the tag, so seven header bytes remain. A tag at 0 of size 15
    // with a footer ends at 3 + 7 + 25 = 35.
    uint64_t tagEnd = (uint64_t)start + 7 + size;
    uint32_t headerBytes = major >= 3 ? 10 : 6;
    // counted runs from the tag's first byte, hence 10 for the header already read; its 64 bits
    // keep the sums below from wrapping.
    for (uint64_t counted = 10; counted < size;) {
        uint8_t frame[10] = {};
        result = ReadExact(state, frame, headerBytes);
        if (result != ResultOk)
            break;
        char id[5] = {};
        uint32_t frameSize;
        if (major >= 3) {
            memcpy(id, frame, 4);
            frameSize = (uint32_t)frame[4] << 24 | (uint32_t)frame[5] << 16 | (uint32_t)frame[6] << 8 | frame[7];
        } else {
            memcpy(id, frame, 3);
            frameSize = (uint32_t)frame[3] << 16 | (uint32_t)frame[4] << 8 | frame[5];
        }
        // Padding reads as a frame of size 0 and fails here, so the loop walks through it one
        // frame header at a time.
        bool plausible = frameSize > 0 && frameSize < ID3V2_FRAME_MAX;
        for (int i = 0; i < 4; ++i)
            if (id[i] != 0 && ((uint8_t)id[i] < 32 || (uint8_t)id[i] > 127))
                plausible = false;
        // A frame passing the tag's end is not one of its frames.
        if (plausible && counted + headerBytes + frameSize > (uint64_t)size + 10)
            plausible = false;
        if (plausible) {
            auto * data = (uint8_t *)OVRA_ALLOC_RAW(frameSize + 2);
            if (!data) {
                if (tagEnd <= 0x7FFFFFFFu)
                    (void)file->seek((int32_t)tagEnd, OVRA_SEEK_SET);
                return ResultOutOfMemory;
            }
            uint32_t got = 0;
            (void)CodecFileRead(state, data, frameSize, &got);
            if (got < frameSize) {
                OVRA_FREE(data);
                result = ResultOk;
                break;
            }
            uint32_t dataType = OVRA_TAGDATA_BINARY;
            const uint8_t * payload = data;
            uint32_t length = frameSize;
            // A text frame opens with a byte that names its encoding, 0 to 3; with another value
            // the data is kept as binary. Neither that byte nor the two zeros put behind the text
            // count in the length.
            if (id[0] == 'T') {
                static const uint32_t s_types[] = { OVRA_TAGDATA_STRING, OVRA_TAGDATA_UTF16, OVRA_TAGDATA_UTF16BE, OVRA_TAGDATA_UTF8 };
                dataType = data[0] < 4 ? s_types[data[0]] : OVRA_TAGDATA_BINARY;
                payload = data + 1;
                length = frameSize - 1;
                data[frameSize] = 0;
                data[frameSize + 1] = 0;
            }
            result = state->m_codec->addTag(OVRA_TAG_ID3V2, id, payload, length, dataType, false);
            OVRA_FREE(data);
            if (result != ResultOk)
                break;
        } else {
            frameSize = 0; // the next header is read right after this one
        }
        counted += (uint64_t)frameSize + headerBytes;
    }
    if (result == ResultFileBad)
        result = ResultOk; // a header cut short ends the tag
    // Positions here are the window's, as tell gives them.
    if (tagEnd > file->m_length)
        tagEnd = file->m_length;
    if (tagEnd > 0x7FFFFFFFu)
        tagEnd = 0x7FFFFFFFu;
    // Each break above leads here, so the file stands after the tag however its frames ended, and
    // a scan can go on from there. An error from addTag wins over one from the seek.
    OvraResult seek = file->seek((int32_t)tagEnd, OVRA_SEEK_SET);
    return result != ResultOk ? result : seek;
}

// An ID3v2 tag appended at the end, found by its footer: its header lies
// size + 10 bytes before the footer.
OvraResult ReadAppendedId3v2 (CodecState * state, int64_t footerFromEnd, int64_t * outTagBytes) {
    File * file = state->m_codec->file();
    uint8_t footer[7];
    OvraResult result = ReadExact(state, footer, sizeof(footer));
    if (result != ResultOk)
        return result;
    uint32_t size = (uint32_t)(footer[3] & 0x7F) << 21 | (uint32_t)(footer[4] & 0x7F) << 14 | (uint32_t)(footer[5] & 0x7F) << 7 | (footer[6] & 0x7F);
    // footerFromEnd is negative. A footer at -10 with size 15 puts the header at -35, and the
    // whole tag takes 15 + 20 = 35 bytes.
    int64_t headerFromEnd = footerFromEnd - size - 10;
    if (-headerFromEnd > (int64_t)file->m_length)
        return ResultFormat;
    result = file->seek((int32_t)headerFromEnd, OVRA_SEEK_END);
    uint8_t id[3];
    if (result == ResultOk)
        result = ReadExact(state, id, 3);
    // Even a read error counts as no tag here; ScanEnd ends its search on ResultFormat without
    // failing.
    if (result != ResultOk || memcmp(id, "ID3", 3) != 0)
        return ResultFormat;
    *outTagBytes = (int64_t)size + 20;
    return ReadId3v2(state);
}

// Works backwards, so the last tag is added first. back is zero or negative, the way from the
// file's end to the start of the tags found so far: after one ID3v1 block it is -128, and the next
// is looked for at -256.
OvraResult ScanEnd (CodecState * state) {
    File * file = state->m_codec->file();
    int64_t back = 0;
    for (int tags = 0; tags < TAG_SCAN_MAX; ++tags) {
        // A window shorter than a block holds none: only a footer is looked
        // for.
        char letters[3] = {};
        OvraResult result = ResultOk;
        if ((int64_t)file->m_length + back >= (int64_t)ID3V1_BYTES) {
            if (file->seek((int32_t)(back - ID3V1_BYTES), OVRA_SEEK_END) != ResultOk)
                return ResultOk;
            result = ReadExact(state, letters, 3);
            if (result != ResultOk)
                return result;
        }
        if (memcmp(letters, "TAG", 3) == 0) {
            result = ReadId3v1(state);
            if (result != ResultOk)
                return result;
            back -= ID3V1_BYTES;
            uint32_t at = 0;
            file->tell(&at);
            // The file stands at the block's end, so 128 or less means that the block began at the
            // window's start and nothing lies before it.
            if (at <= ID3V1_BYTES)
                return ResultOk;
            continue;
        }
        if ((int64_t)file->m_length + back < 10)
            return ResultOk;
        result = file->seek((int32_t)(back - 10), OVRA_SEEK_END);
        if (result == ResultFileNoSeek)
            return ResultOk;
        if (result != ResultOk)
            return result;
        result = ReadExact(state, letters, 3);
        if (result != ResultOk || memcmp(letters, "3DI", 3) != 0)
            return ResultOk;
        int64_t tagBytes = 0;
        result = ReadAppendedId3v2(state, back - 10, &tagBytes);
        if (result == ResultFormat)
            return ResultOk;
        if (result != ResultOk)
            return result;
        back -= tagBytes;
    }
    return ResultOk;
}

// outStop is set anew before each look, so when a look finds no tag it holds the place where the
// tags end. Fewer than 16 bytes left at that place fail the scan.
OvraResult ScanStart (CodecState * state, uint32_t * outStop) {
    File * file = state->m_codec->file();
    OvraResult result = CodecFileSeek(state, 0);
    if (result != ResultOk)
        return result;
    for (int tags = 0; tags < TAG_SCAN_MAX; ++tags) {
        uint32_t at = 0;
        file->tell(&at);
        *outStop = at;
        char head[16];
        result = ReadExact(state, head, sizeof(head));
        if (result != ResultOk)
            return result;
        if (memcmp(head, "TAG", 3) == 0 || memcmp(head, "ID3", 3) == 0) {
            // Sixteen bytes were read; going back 13 leaves the file right after the three
            // letters, where both readers start.
            result = file->seek(-13, OVRA_SEEK_CUR);
            if (result == ResultOk)
                result = head[0] == 'T' ? ReadId3v1(state) : ReadId3v2(state);
            if (result != ResultOk)
                return result;
            continue;
        }
        return CodecFileSeek(state, at);
    }
    return ResultOk;
}

// No path returns ResultOk: once the tags are added, ResultFormat passes the file on. Both scans
// run before the start offset moves, as their positions count from the old one.
OvraResult TagOpen (CodecState * state, uint32_t mode, OvraCreateSoundInfo *) {
    Codec * codec = state->m_codec;
    codec->m_type = OVRA_CODEC_TYPE_TAG;
    state->m_numSubsounds = 0;
    state->m_waveFormat = nullptr;
    if (mode & ModeIgnoreTags)
        return ResultFormat;
    File * file = codec->file();
    OvraResult result = CodecFileSeek(state, 0);
    if (result != ResultOk)
        return result;
    // A scan that fails leaves the start offset as it is; the file is
    // refused all the same, for the next codec.
    uint32_t stop = 0;
    result = ScanEnd(state);
    if (result == ResultOk)
        result = ScanStart(state, &stop);
    if (result == ResultOutOfMemory)
        return result;
    if (result == ResultOk && stop != 0) {
        uint32_t start = 0;
        // stop counts from the present offset, so it is added to it: offset 100 and 35 bytes of
        // tags give 135. Position 0 is then the first byte after the tags.
        file->getStartOffset(&start);
        file->setStartOffset(start + stop);
    }
    result = CodecFileSeek(state, 0);
    return result != ResultOk ? result : ResultFormat;
}

// As TagOpen never succeeds, no sound is played through this codec; this and the two functions
// below fill slots of the table.
OvraResult TagNothing (CodecState *) {
    return ResultOk;
}

OvraResult TagRead (CodecState *, void *, uint32_t, uint32_t * outRead) {
    *outRead = 0;
    return ResultOk;
}

OvraResult TagSetPosition (CodecState *, int, uint32_t, uint32_t) {
    return ResultOk;
}

const CodecDescription s_tagDescription = {
    "Ovra Tag Reader Codec",
    OVRA_CODEC_VERSION,
    0,
    TimeUnitPcm,
    TagOpen,
    TagNothing,
    TagRead,
    nullptr,
    TagSetPosition,
    nullptr,
    nullptr,
    nullptr,
    {},
    0,
    OVRA_CODEC_TYPE_TAG,
    OVRA_CODEC_MIN_OBJECT_BYTES,
    nullptr,
    0,
    nullptr,
    {},
};

} // namespace

const CodecDescription * CodecTagDescription () {
    return &s_tagDescription;
}

} // namespace ovra
