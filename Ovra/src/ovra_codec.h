// The codec base: the state record every codec callback receives, the codec
// description (the plug-in record), reading through an optional decode
// block, positions with time-unit conversion, lengths and tags; and the
// probing of the registered codecs in order.
#pragma once
#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_file.h"
#include "Ovra/src/ovra_format.h"
#include "Ovra/src/ovra_metadata.h"
#include <cstddef>
#include <cstdint>

namespace ovra {

class Codec;
struct CodecState;

constexpr uint32_t OVRA_CODEC_VERSION = 0x10100;
constexpr uint32_t OVRA_CODEC_TYPE_RAW = 16;
constexpr uint32_t OVRA_CODEC_TYPE_USER = 19;
constexpr uint32_t OVRA_CODEC_TYPE_WAV = 20;
constexpr uint32_t OVRA_CODEC_TYPE_TAG = 1000;
constexpr uint32_t OVRA_CODEC_MIN_OBJECT_BYTES = 232;
constexpr uint32_t OVRA_CODEC_NAME_BYTES = 256;

struct CodecWaveFormat {
    char m_name[OVRA_CODEC_NAME_BYTES];
    uint32_t m_format;
    uint32_t m_channels;
    uint32_t m_frequency;
    uint32_t m_lengthBytes;
    uint32_t m_lengthPcm;
    uint32_t m_blockAlign;
    uint32_t m_loopStart;
    uint32_t m_loopEnd;
    uint32_t m_mode;
    uint32_t m_channelMask;
};
static_assert(sizeof(CodecWaveFormat) == 296);

// What a codec's sound-create callback reaches of the sound: its sync
// points (the sound object implements it).
class CodecSound {
public:
    virtual OvraResult AddSyncPoint (uint32_t offset, uint32_t timeUnit, const char * name) = 0;
    virtual OvraResult ReindexSyncPoints () = 0;

protected:
    ~CodecSound() = default;
};

using CodecOpenCallback = OvraResult (*)(CodecState * state, uint32_t mode, OvraCreateSoundInfo * info);
using CodecCloseCallback = OvraResult (*)(CodecState * state);
using CodecReadCallback = OvraResult (*)(CodecState * state, void * buffer, uint32_t bytes, uint32_t * outRead);
using CodecGetLengthCallback = OvraResult (*)(CodecState * state, uint32_t * outLength, uint32_t timeUnit);
using CodecSetPositionCallback = OvraResult (*)(CodecState * state, int subsound, uint32_t position, uint32_t timeUnit);
using CodecGetPositionCallback = OvraResult (*)(CodecState * state, uint32_t * outPosition, uint32_t timeUnit);
using CodecSoundCreateCallback = OvraResult (*)(CodecState * state, int subsound, CodecSound * sound);
using CodecGetWaveFormatCallback = OvraResult (*)(CodecState * state, int index, CodecWaveFormat * out);
using CodecCanPointCallback = OvraResult (*)(CodecState * state);

struct CodecDescription {
    const char * m_name;
    uint32_t m_version;
    int32_t m_defaultAsStream;
    uint32_t m_timeUnits;
    CodecOpenCallback m_open;
    CodecCloseCallback m_close;
    CodecReadCallback m_read;
    CodecGetLengthCallback m_getLength;
    CodecSetPositionCallback m_setPosition;
    CodecGetPositionCallback m_getPosition;
    CodecSoundCreateCallback m_soundCreate;
    CodecGetWaveFormatCallback m_getWaveFormat;
    ListNode m_node; // the factory's, never copied from the caller
    uint32_t m_reserved14;
    uint32_t m_type;
    uint32_t m_objectSize;
    void * m_library;
    uint32_t m_reserved18;
    CodecCanPointCallback m_canPoint;
    uint32_t m_reserved20[3];
};
static_assert(sizeof(void *) != 4 || sizeof(CodecDescription) == 92);
static_assert(sizeof(void *) != 4 || offsetof(CodecDescription, m_type) == 60);

using CodecReadFileFunction = OvraResult (*)(void * file, void * buffer, uint32_t bytes, uint32_t * outRead, void * userData);
using CodecSeekFileFunction = OvraResult (*)(void * file, uint32_t position, void * userData);
using CodecAddTagFunction = OvraResult (*)(CodecState * state, uint32_t tagType, const char * name, const void * data, uint32_t length, uint32_t dataType, int unique);

struct CodecState {
    int32_t m_numSubsounds;
    CodecWaveFormat * m_waveFormat;
    void * m_pluginData;
    void * m_file;
    uint32_t m_fileSize;
    CodecReadFileFunction m_readFile;
    CodecSeekFileFunction m_seekFile;
    CodecAddTagFunction m_addTag;
    Codec * m_codec; // the object whose state this is
};

class Codec {
public:
    Codec();
    // Closes the codec, closes and frees its file, frees its tags.
    virtual OvraResult release ();
    virtual ~Codec();

    // The codec's own bytes behind the base, in the same block.
    void * extra () { return (uint8_t *)this + EXTRA_OFFSET; }
    static constexpr size_t EXTRA_OFFSET = 256;

    void attachFile (File * file);
    [[nodiscard]] OvraResult read (void * buffer, uint32_t bytes, uint32_t * outRead);
    [[nodiscard]] OvraResult setPosition (int subsound, uint32_t position, uint32_t timeUnit);
    [[nodiscard]] OvraResult getPosition (uint32_t * outPosition, uint32_t timeUnit);
    [[nodiscard]] OvraResult getLength (uint32_t * outLength, uint32_t timeUnit);
    [[nodiscard]] OvraResult getWaveFormat (int index, CodecWaveFormat * out);
    [[nodiscard]] OvraResult addTag (uint32_t tagType, const char * name, const void * data, uint32_t length, uint32_t dataType, bool unique);
    OvraResult updateTags ();
    TagList * tags () { return m_tags; }
    File * file () { return m_file; }

    CodecState m_state;
    CodecWaveFormat * m_ownedWaveFormat = nullptr;
    uint32_t m_type = 0;
    CodecDescription m_description;
    uint32_t m_dataStart = 0;
    int32_t m_currentSubsound = 0;
    uint32_t m_flags = 0;
    uint8_t * m_decodeBuffer = nullptr;
    uint32_t m_decodeBlockSize = 0;
    uint32_t m_decodeReadPosition = 0;
    uint32_t m_decodeFill = 0;
    uint32_t m_mode = 0;
    uint32_t m_createMode = 0;
    TagList * m_tags = nullptr;
    File * m_file = nullptr;
};
static_assert(sizeof(Codec) <= Codec::EXTRA_OFFSET);

// The codec's own record behind the base.
template <class T>
T * CodecExtra (CodecState * state) {
    return (T *)state->m_codec->extra();
}

// The default wave-format query: 33 without a wave format, 37 for an index
// outside the subsounds, else the index-th entry.
OvraResult CodecDefaultGetWaveFormat (CodecState * state, int index, CodecWaveFormat * out);

// Helpers for codec callbacks: read and seek the codec's file.
[[nodiscard]] OvraResult CodecFileRead (CodecState * state, void * buffer, uint32_t bytes, uint32_t * outRead);
[[nodiscard]] OvraResult CodecFileSeek (CodecState * state, uint32_t position);

// The built-in codec descriptions.
const CodecDescription * CodecTagDescription ();
const CodecDescription * CodecWavDescription ();
const CodecDescription * CodecRawDescription ();
const CodecDescription * CodecUserDescription ();

} // namespace ovra
