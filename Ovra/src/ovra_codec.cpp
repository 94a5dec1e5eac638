// The codec base and the user reader codec.
#include "Ovra/src/ovra_codec.h"
#include <cstring>

namespace ovra {

namespace {

// Wraps a table of codec callbacks in one object that reads, seeks, measures and tags a sound
// file. The callbacks get a CodecState, whose function pointers lead back to the small adapters
// below and whose m_codec leads back to the object. Reads go either straight to the callback or
// through a decode block, and positions are converted to a unit the callback accepts. A file has
// to be attached before the codec opens, and release() has to run before destruction. The user
// codec at the end is a minimal set of such callbacks.
OvraResult StateReadFile (void * file, void * buffer, uint32_t bytes, uint32_t * outRead, void *) {
    return ((File *)file)->read(buffer, 1, bytes, outRead);
}

// The file's seek takes a signed offset, so a position such as 0x80000000 would turn negative in
// the cast; it is refused first.
OvraResult StateSeekFile (void * file, uint32_t position, void *) {
    if (position > 0x7FFFFFFFu)
        return ResultFileNoSeek;
    return ((File *)file)->seek((int32_t)position, OVRA_SEEK_SET);
}

// Only the value 1 means unique; any other non-zero value adds an ordinary tag.
OvraResult StateAddTag (CodecState * state, uint32_t tagType, const char * name, const void * data, uint32_t length, uint32_t dataType, int unique) {
    return state->m_codec->addTag(tagType, name, data, length, dataType, unique == 1);
}

} // namespace

Codec::Codec() {
    // Neither record has member initialisers. Zeroing them makes each callback null, which the
    // methods below test for, and it must come before the state's pointers are set.
    memset(&m_state, 0, sizeof(m_state));
    memset(&m_description, 0, sizeof(m_description));
    m_state.m_codec = this;
    m_state.m_readFile = StateReadFile;
    m_state.m_seekFile = StateSeekFile;
    m_state.m_addTag = StateAddTag;
}

// Frees nothing itself: the file and the tags go in release().
Codec::~Codec() = default;

// Passes ownership of the file to the codec, since release() closes and deletes it. m_file and
// m_state.m_file must stay the same pointer, because methods use the one and callbacks the other.
void Codec::attachFile(File * file) {
    m_file = file;
    m_state.m_file = file;
    m_state.m_fileSize = 0;
    if (file)
        file->getSize(&m_state.m_fileSize);
}

OvraResult Codec::release() {
    // The close callback runs first, while the file and the state it may use still exist.
    if (m_description.m_close)
        m_description.m_close(&m_state);
    if (m_file) {
        m_file->close();
        OvraDelete(m_file);
        m_file = nullptr;
        m_state.m_file = nullptr;
    }
    if (m_type == 8 && m_ownedWaveFormat) {
        OVRA_FREE(m_ownedWaveFormat);
        m_ownedWaveFormat = nullptr;
    }
    if (m_tags) {
        OvraDelete(m_tags);
        m_tags = nullptr;
    }
    return ResultOk;
}

OvraResult Codec::read(void * buffer, uint32_t bytes, uint32_t * outRead) {
    *outRead = 0;
    if (!m_description.m_read)
        return ResultNotSupported;
    OvraResult result = ResultOk;
    // With a decode block, the callback always fills whole blocks and the caller gets slices of
    // them. With 1024-byte blocks, a read of 1500 takes 1024 and then 476, and the next read
    // starts with the 548 left over.
    if (m_decodeBuffer && m_decodeBlockSize) {
        auto * out = (uint8_t *)buffer;
        uint32_t delivered = 0;
        while (delivered < bytes) {
            // Position 0 means that no decoded bytes are pending, so a new block is needed.
            if (m_decodeReadPosition == 0) {
                uint32_t fill = 0;
                result = m_description.m_read(&m_state, m_decodeBuffer, m_decodeBlockSize, &fill);
                m_decodeFill = fill > m_decodeBlockSize ? m_decodeBlockSize : fill;
                // A last block that ends the data is delivered first; the
                // next read meets the end with nothing.
                if (result == ResultEndOfData && m_decodeFill > 0)
                    result = ResultOk;
                // Bytes copied from earlier blocks are still reported in outRead together with
                // this result.
                if (result != ResultOk)
                    break;
            }
            uint32_t copy = m_decodeFill > m_decodeReadPosition ? m_decodeFill - m_decodeReadPosition : 0;
            if (copy > bytes - delivered)
                copy = bytes - delivered;
            memcpy(out + delivered, m_decodeBuffer + m_decodeReadPosition, copy);
            delivered += copy;
            m_decodeReadPosition += copy;
            if (m_decodeReadPosition >= m_decodeFill)
                m_decodeReadPosition = 0;
            // An empty fill with ResultOk would otherwise repeat this loop forever.
            if (copy == 0)
                break;
        }
        *outRead = delivered;
    } else {
        result = m_description.m_read(&m_state, buffer, bytes, outRead);
        if (*outRead > bytes)
            *outRead = bytes;
    }
    // The result of updateTags is dropped, so a tag failure does not fail a read that delivered
    // data.
    if (result == ResultOk)
        updateTags();
    return result;
}

OvraResult Codec::getWaveFormat(int index, CodecWaveFormat * out) {
    if (!m_description.m_getWaveFormat)
        return CodecDefaultGetWaveFormat(&m_state, index, out);
    return m_description.m_getWaveFormat(&m_state, index, out);
}

OvraResult Codec::setPosition(int subsound, uint32_t position, uint32_t timeUnit) {
    if (m_state.m_numSubsounds > 0 && subsound >= m_state.m_numSubsounds)
        return ResultInvalidParameter;
    if (!m_description.m_setPosition)
        return ResultNotSupported;
    // A negative subsound selects the current one; a file without subsounds has only entry 0.
    if (subsound < 0)
        subsound = m_currentSubsound;
    if (m_state.m_numSubsounds == 0)
        subsound = 0;
    CodecWaveFormat format;
    OvraResult result = getWaveFormat(subsound, &format);
    if (result != ResultOk)
        return result;
    uint32_t units = m_description.m_timeUnits;
    uint32_t unit = timeUnit;
    uint32_t converted = position;
    // A unit the codec lists is passed on unchanged. Others go through samples first, then to PCM,
    // PCM bytes or milliseconds, in that order of preference. For a codec that takes PCM, 1500 ms
    // at 44100 Hz becomes sample 66150; the 64-bit product keeps the multiplication from
    // overflowing.
    if (!(units & timeUnit)) {
        uint32_t samples = position;
        if (timeUnit == TimeUnitPcmBytes)
            result = FormatBytesToSamples(format.m_format, format.m_channels, position, &samples);
        else if (timeUnit == TimeUnitMs)
            samples = (uint32_t)((uint64_t)position * format.m_frequency / 1000);
        else if (timeUnit != TimeUnitPcm)
            return ResultFormat;
        if (result != ResultOk)
            return result;
        if (units & TimeUnitPcm) {
            unit = TimeUnitPcm;
            converted = samples;
        } else if (units & TimeUnitPcmBytes) {
            unit = TimeUnitPcmBytes;
            result = FormatSamplesToBytes(format.m_format, format.m_channels, samples, &converted);
            if (result != ResultOk)
                return result;
        } else if ((units & TimeUnitMs) && format.m_frequency) {
            unit = TimeUnitMs;
            converted = (uint32_t)((uint64_t)samples * 1000 / format.m_frequency);
        } else {
            return ResultFormat;
        }
    }
    // Drops what is left of the decoded block, or the next read would deliver bytes from the old
    // position.
    m_decodeReadPosition = 0;
    result = m_description.m_setPosition(&m_state, subsound, converted, unit);
    // End of data still counts as a completed move: the subsound is recorded and the result handed
    // on.
    if (result != ResultOk && result != ResultEndOfData)
        return result;
    m_currentSubsound = subsound;
    return result;
}

OvraResult Codec::getPosition(uint32_t * outPosition, uint32_t timeUnit) {
    *outPosition = 0;
    if (timeUnit == TimeUnitRawBytes) {
        uint32_t at = 0;
        OvraResult result = m_file ? m_file->tell(&at) : ResultInvalidParameter;
        if (result != ResultOk)
            return result;
        *outPosition = at - m_dataStart;
    }
    if (!m_description.m_getPosition)
        return ResultNotSupported;
    // Unlike setPosition, nothing is converted here, so the codec must list the unit itself.
    if (!(m_description.m_timeUnits & timeUnit))
        return ResultFormat;
    return m_description.m_getPosition(&m_state, outPosition, timeUnit);
}

// Raw bytes come from the current subsound's wave format; every other unit needs the length
// callback.
OvraResult Codec::getLength(uint32_t * outLength, uint32_t timeUnit) {
    *outLength = 0;
    if (timeUnit == TimeUnitRawBytes) {
        CodecWaveFormat format;
        OvraResult result = getWaveFormat(m_currentSubsound < 0 ? 0 : m_currentSubsound, &format);
        if (result == ResultOk)
            *outLength = format.m_lengthBytes;
        return result;
    }
    if (!m_description.m_getLength)
        return ResultNotSupported;
    return m_description.m_getLength(&m_state, outLength, timeUnit);
}

// The list is created with the first tag, so tags() is null until then. The codec owns it.
OvraResult Codec::addTag(uint32_t tagType, const char * name, const void * data, uint32_t length, uint32_t dataType, bool unique) {
    if (!m_tags) {
        m_tags = OvraNew<TagList>();
        if (!m_tags)
            return ResultOutOfMemory;
    }
    return m_tags->add(tagType, name, data, length, dataType, unique);
}

// Merges the file's own tags into the codec's list. A missing file, a failed query or an empty
// list counts as success and creates no list.
OvraResult Codec::updateTags() {
    TagList * fileTags = nullptr;
    if (!m_file || m_file->getTags(&fileTags) != ResultOk || !fileTags)
        return ResultOk;
    int count = 0;
    fileTags->count(&count, nullptr);
    if (count == 0)
        return ResultOk;
    if (!m_tags) {
        m_tags = OvraNew<TagList>();
        if (!m_tags)
            return ResultOutOfMemory;
    }
    return m_tags->merge(fileTags);
}

OvraResult CodecDefaultGetWaveFormat (CodecState * state, int index, CodecWaveFormat * out) {
    if (!state->m_waveFormat)
        return ResultInternal;
    // Without subsounds only index 0 is valid; with 3 subsounds, 0 to 2 are.
    if (index < 0 || (state->m_numSubsounds == 0 && index > 0) || (state->m_numSubsounds > 0 && index >= state->m_numSubsounds))
        return ResultInvalidParameter;
    memcpy(out, &state->m_waveFormat[index], sizeof(*out));
    return ResultOk;
}

OvraResult CodecFileRead (CodecState * state, void * buffer, uint32_t bytes, uint32_t * outRead) {
    // The local count lets callers pass a null outRead, and it is reported even when the read
    // fails.
    uint32_t got = 0;
    OvraResult result = state->m_readFile(state->m_file, buffer, bytes, &got, nullptr);
    if (outRead)
        *outRead = got;
    return result;
}

OvraResult CodecFileSeek (CodecState * state, uint32_t position) {
    return state->m_seekFile(state->m_file, position, nullptr);
}

namespace {

// The user reader: describes the PCM the caller declared and reads nothing.
OvraResult UserOpen (CodecState * state, uint32_t, OvraCreateSoundInfo * info) {
    Codec * codec = state->m_codec;
    codec->m_type = OVRA_CODEC_TYPE_USER;
    state->m_numSubsounds = 0;
    OvraResult result = CodecFileSeek(state, 0);
    if (result != ResultOk)
        return result;
    // The format lives in the bytes behind the Codec base, which is why the description's object
    // size adds a CodecWaveFormat to EXTRA_OFFSET. It needs no separate free.
    auto * format = CodecExtra<CodecWaveFormat>(state);
    state->m_waveFormat = format;
    if (!info || info->format < 1 || info->format > 5 || info->channels <= 0)
        return ResultFormat;
    // The whole file counts as sample data, so its size is the length in bytes.
    codec->file()->getSize(&format->m_lengthBytes);
    codec->m_dataStart = 0;
    format->m_format = (uint32_t)info->format;
    format->m_channels = (uint32_t)info->channels;
    format->m_frequency = (uint32_t)info->defaultFrequency;
    result = FormatBytesToSamples(format->m_format, format->m_channels, format->m_lengthBytes, &format->m_lengthPcm);
    format->m_blockAlign = 2 * format->m_channels;
    return result;
}

OvraResult UserClose (CodecState *) {
    return ResultOk;
}

// Claims the full request without touching the buffer or the file, so it never signals an end.
OvraResult UserRead (CodecState *, void *, uint32_t bytes, uint32_t * outRead) {
    *outRead = bytes;
    return ResultOk;
}

// Accepts any position; Codec::setPosition has already checked the subsound and converted the
// unit.
OvraResult UserSetPosition (CodecState *, int, uint32_t, uint32_t) {
    return ResultOk;
}

// The null wave-format entry selects CodecDefaultGetWaveFormat, while null length and position
// entries make those queries return ResultNotSupported, raw-byte lengths aside.
const CodecDescription s_userDescription = {
    "Ovra User Reader Codec",
    OVRA_CODEC_VERSION,
    0,
    TimeUnitPcm,
    UserOpen,
    UserClose,
    UserRead,
    nullptr,
    UserSetPosition,
    nullptr,
    nullptr,
    nullptr,
    {},
    0,
    OVRA_CODEC_TYPE_USER,
    (uint32_t)(Codec::EXTRA_OFFSET + sizeof(CodecWaveFormat)),
    nullptr,
    0,
    nullptr,
    {},
};

} // namespace

const CodecDescription * CodecUserDescription () {
    return &s_userDescription;
}

} // namespace ovra
