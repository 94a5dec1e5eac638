// Sound creation: a file object for the source, the codec that accepts it,
// the sample decoded into memory, its name, and its place in the system's
// list of sounds.
#include "Ovra/src/ovra_channeli.h"
#include "Ovra/src/ovra_codec.h"
#include "Ovra/src/ovra_file.h"
#include "Ovra/src/ovra_file_net.h"
#include "Ovra/src/ovra_format.h"
#include "Ovra/src/ovra_output.h"
#include "Ovra/src/ovra_output_software.h"
#include "Ovra/src/ovra_pluginfactory.h"
#include "Ovra/src/ovra_sound_sample.h"
#include "Ovra/src/ovra_stream.h"
#include "Ovra/src/ovra_systemi.h"
#include <algorithm>
#include <cstring>
#include <strings.h>

using namespace ovra;

namespace {

// createSound compares this with the size the caller wrote into its create info and refuses
// anything else, so the struct and this number have to change together.
constexpr int32_t CREATE_INFO_BYTES = 108;
constexpr uint32_t MODE_SAMPLE = 0x100;
// With this bit openSound neither loads the sample data nor closes the codec's file, and
// StreamOpen leaves out the first fill of the ring.
constexpr uint32_t MODE_KEEP_FILE = 0x2000;
constexpr uint32_t MODE_NO_NAME = 0x8000000;
// playSound stops the channels that already hold a sound with this bit before it starts the sound
// again.
constexpr uint32_t MODE_UNIQUE = 0x20000;
// Bits that make sense for a 3D sound alone: createSound drops them when Mode2d is asked for, and
// otherwise takes any one of them as a request for Mode3d.
constexpr uint32_t MODE_3D_ONLY = ModeHeadRelative | ModeWorldRelative | ModeRolloffInverse | ModeRolloffLinear | ModeRolloffCustom;
constexpr uint32_t LOOP_BITS = ModeLoopOff | ModeLoopNormal | ModeLoopBidi;

bool IsNetworkName (const char * name) {
    static const char * const s_prefixes[] = { "http://", "http:\\", "https://", "https:\\", "mms://", "mms:\\" };
    for (const char * prefix : s_prefixes)
        if (strncasecmp(name, prefix, strlen(prefix)) == 0)
            return true;
    return false;
}

// The file object for the source, not yet open. The create-info's file
// callbacks count only when all four are given.
File * MakeFile (const void * name, uint32_t mode, const OvraCreateSoundInfo * info) {
    // The order of these tests matters. With the memory modes nameOrData points at sound data, and
    // with ModeOpenUser it may be null, so both have to be settled before IsNetworkName reads it
    // as text.
    if (mode & (ModeOpenMemory | ModeOpenMemoryInPlace))
        return OvraNew<MemoryFile>();
    if (mode & ModeOpenUser)
        return OvraNew<NullFile>();
    if (info && info->userOpen && info->userClose && info->userRead && info->userSeek)
        return OvraNew<UserFile>(reinterpret_cast<OvraFileOpenCallback>(info->userOpen), reinterpret_cast<OvraFileCloseCallback>(info->userClose), reinterpret_cast<OvraFileReadCallback>(info->userRead), reinterpret_cast<OvraFileSeekCallback>(info->userSeek));
    // A wide name is not compared with the narrow prefixes, so with ModeUnicode even a network
    // address goes to a DiskFile.
    if (!(mode & ModeUnicode) && IsNetworkName((const char *)name))
        return OvraNew<NetFile>();
    return OvraNew<DiskFile>();
}

void FreeFile (File * file) {
    file->close();
    OvraDelete(file);
}

// A sample holds all its data once loaded: its codec lets go of the file.
void CloseCodecFile (Codec * codec) {
    File * file = codec->file();
    if (!file)
        return;
    // Detached before it is freed, so that the codec is not left pointing at a deleted file. The
    // codec itself lives on, and openSound still reads its tags afterwards.
    codec->attachFile(nullptr);
    FreeFile(file);
}

// The title among the codec's tags ("TITLE", else "TT2") as narrow text,
// left marked as updated for the caller to see; false without one.
bool TitleTag (Codec * codec, char * name, size_t chars) {
    TagList * tags = codec->tags();
    if (!tags)
        return false;
    for (const char * tagName : { "TITLE", "TT2" }) {
        TagInfo tag = {};
        if (tags->get(tagName, 0, &tag) != ResultOk)
            continue;
        // Marked before the type is looked at, so a tag whose text cannot be used here is marked
        // as updated too.
        tags->markUpdated(tagName);
        if (tag.m_dataType != OVRA_TAGDATA_STRING && tag.m_dataType != OVRA_TAGDATA_UTF8)
            continue;
        // The tag's data need not end in a zero: the length is bounded by the data's own size and
        // by the buffer less one place for the terminator. Longer titles are cut.
        size_t n = strnlen(static_cast<const char *>(tag.m_data), std::min<size_t>(tag.m_dataLength, chars - 1));
        std::memcpy(name, tag.m_data, n);
        name[n] = '\0';
        // An empty "TITLE" does not count, and the search goes on to "TT2".
        if (n > 0)
            return true;
    }
    return false;
}

// The part of a path after its last separator.
const char * BaseName (const char * name) {
    // Both kinds of separator count: "music\\set/theme.ogg" gives "theme.ogg". A path that ends in
    // a separator gives an empty string, never null. The result points into the caller's string.
    const char * base = name;
    for (const char * p = name; *p; ++p)
        if (*p == '\\' || *p == '/')
            base = p + 1;
    return base;
}

// The subsounds a new sound has: the create info's count, else the
// codec's.
int SubsoundCount (const Codec * codec, const OvraCreateSoundInfo * info) {
    // A result of zero means a plain sound. The callers use the same rule both to choose between
    // the plain and the subsound path and to size the table, so the two cannot disagree.
    return info && info->subsoundCount > 0 ? info->subsoundCount : codec->m_state.m_numSubsounds;
}

// The parent's table of count subsounds, cleared (null when it cannot be
// had).
SoundI ** SubsoundTable (int count) {
    // The byte size is worked out in 64 bits and must fit in 32. With 8-byte pointers that allows
    // 536,870,911 entries.
    if ((uint64_t)(uint32_t)count * sizeof(SoundI *) > 0xFFFFFFFFu)
        return nullptr;
    auto ** table = static_cast<SoundI **>(OVRA_ALLOC((uint32_t)count * sizeof(SoundI *)));
    // The cleared entries matter: a null place stands for a subsound that was left out or not
    // reached, and the cleanup in openSubsounds skips those.
    if (table)
        std::memset(table, 0, (size_t)count * sizeof(SoundI *));
    return table;
}

// The inclusion list of a create of count subsounds: none, or indices
// inside the file's subsounds; anything else refuses the create.
OvraResult InclusionList (const OvraCreateSoundInfo * info, int count, const int32_t ** outList, int32_t * outCount) {
    const int32_t * included = info ? info->inclusionList : nullptr;
    int32_t includedCount = info ? info->inclusionCount : 0;
    // A positive count without a list is refused, while a list with a count of zero passes and
    // ends up as no list at all, which the callers take as "load every subsound".
    if (includedCount < 0 || (includedCount > 0 && !included))
        return ResultInvalidParameter;
    if (!included)
        includedCount = 0;
    // With a count of 4, the indices 0 to 3 pass. A repeated index does no harm, because the
    // callers only ask whether a subsound is in the list.
    for (int32_t k = 0; k < includedCount; ++k)
        if (included[k] < 0 || included[k] >= count)
            return ResultInvalidParameter;
    *outList = included;
    *outCount = includedCount;
    return ResultOk;
}

} // namespace

// Settles the mode first, then gets the memory (hardware, one part per channel, or software), and
// last copies the format into the sound. The caller may pass a sound to fill, as StreamSetUp and
// background opens do; it stays the caller's on failure. A sound made here is freed on failure and
// the pointer set back to null.
OvraResult SystemI::createSample(uint32_t mode, const CodecWaveFormat * format, SoundSample ** ioSound) {
    if (!ioSound || !format)
        return ResultInvalidParameter;
    if (format->m_lengthBytes == 0xFFFFFFFFu)
        return ResultOutOfMemory;
    // A request that names neither hardware nor software takes the format's placement, loop and
    // dimension bits. One that does name it still gets its dimension from the format just below,
    // if it has none.
    if (!(mode & (ModeHardware | ModeSoftware)))
        mode |= format->m_mode & (LOOP_BITS | Mode2d | Mode3d | ModeHardware);
    if (!(mode & (Mode2d | Mode3d)))
        mode |= format->m_mode & (Mode2d | Mode3d);
    // Exactly one of the two dimension bits is left: 3D wins when both are set, and 2D is the
    // default when neither is. The choice of voice pool below depends on this.
    mode = (mode & Mode3d) ? (mode & ~Mode2d) : (mode | Mode2d);
    // Hardware mode needs an output with voices of its own for the sound's
    // kind and its own sample memory; elsewhere the sound is software.
    int parts = 0;
    // Everything that rules out hardware ends in the software mode instead of an error. For a
    // stereo sound, a limit of 2 gives one hardware sample, a limit of 1 gives two parts, and a
    // limit of 0 gives software.
    if (mode & ModeHardware) {
        ChannelPool * pool = m_output ? ((mode & Mode3d) ? m_output->m_pool3d : m_output->m_pool2d) : nullptr;
        // More channels than one of the output's samples holds (a stereo 3D
        // sound on DirectSound) are held as one single-channel sample per
        // channel, each played on a voice of its own; an output without
        // samples of even one channel leaves the sound to software.
        const OutputDescription & d = m_output ? m_output->m_description : OutputDescription{};
        const int most = d.m_getSampleMaxChannels ? d.m_getSampleMaxChannels(&m_output->m_state, mode, (int)format->m_format) : 0;
        if (!pool || !d.m_createSample || (format->m_mode & ModeCompressedSample) || most < 1)
            mode = (mode & ~ModeHardware) | ModeSoftware;
        else if (format->m_channels > (uint32_t)most && format->m_channels <= (uint32_t)OVRA_SOUND_MAX_PARTS)
            parts = (int)format->m_channels;
        else if (format->m_channels > (uint32_t)most)
            mode = (mode & ~ModeHardware) | ModeSoftware;
    }
    // Tested after the fallback above, since that can turn a hardware request into a software one.
    if (!(mode & ModeHardware) && !m_softwareOutput)
        return ResultUnsupported;
    if (!(mode & LOOP_BITS))
        mode |= format->m_mode & LOOP_BITS;
    // One loop bit remains after this. Normal wins over bidirectional, and a mode with no loop bit
    // from either the request or the format becomes ModeLoopOff.
    uint32_t loop = (mode & ModeLoopNormal) ? ModeLoopNormal : (mode & ModeLoopBidi) ? ModeLoopBidi
                                                                                     : ModeLoopOff;
    mode = (mode & ~LOOP_BITS) | loop;
    if (format->m_mode & ModeCompressedSample)
        mode = (mode & ~MODE_SAMPLE) | ModeCompressedSample;
    // Tested before anything is allocated, so there is nothing to undo on this return.
    if (format->m_channels > (uint32_t)OVRA_SAMPLE_MAX_CHANNELS)
        return ResultTooManyChannels;

    bool made = false;
    if (!*ioSound) {
        *ioSound = OvraNew<SoundSample>();
        if (!*ioSound)
            return ResultOutOfMemory;
        made = true;
    }
    SoundSample * sound = *ioSound;
    OvraResult result = ResultOk;
    if (parts > 0) {
        result = createParts(mode, format, parts, sound);
    } else if (mode & ModeHardware) {
        // The output gets a local copy of the pointer, which goes back into the sound on success
        // alone; a failed call leaves the sound's own pointer as it was.
        void * sample = sound->m_hardware;
        prepareOutputCall();
        result = m_output->m_description.m_createSample(&m_output->m_state, mode, const_cast<CodecWaveFormat *>(format), &sample);
        if (result == ResultOk)
            sound->m_hardware = static_cast<SampleHardware *>(sample);
    } else {
        result = m_softwareOutput->createSample(mode, format, &sound->m_sample);
    }
    if (result != ResultOk) {
        if (made) {
            SoundFree(sound);
            *ioSound = nullptr;
        }
        return result;
    }
    sound->m_system = this;
    sound->m_mode = mode;
    sound->m_format = format->m_format;
    sound->m_channels = (int32_t)format->m_channels;
    sound->m_defaultFrequency = (float)format->m_frequency;
    sound->m_length = format->m_lengthPcm;
    sound->m_speakerMask = format->m_channelMask;
    sound->m_type = OVRA_CODEC_TYPE_USER;
    // Both distances scale with the system's distance factor: a factor of 2 gives 2 and 20000.
    sound->m_minDistance = m_distanceFactor;
    sound->m_maxDistance = 10000.0f * m_distanceFactor;
    sound->m_loopStart = format->m_loopStart;
    // The loop end is the last sample played, not one past it, and an end of 0 means the end of
    // the sound. For 1000 samples, a loop from 200 to 599 is 400 long, and 0 to 0 becomes 0 to
    // 999, or 1000 long. With no samples the subtraction wraps, but the next line then ignores the
    // end and stores 0.
    uint32_t end = format->m_loopEnd ? format->m_loopEnd : format->m_lengthPcm - 1;
    sound->m_loopLength = format->m_lengthPcm == 0 ? 0 : end - sound->m_loopStart + 1;
    sound->loopChanged();
    // The parts were made before the whole sound had its mode, loop and distances, so these are
    // handed down now, and each part is told of its loop. A sound without parts skips this.
    for (int i = 0; i < sound->m_partCount; ++i) {
        SoundI * part = sound->m_parts[i];
        part->m_mode = mode;
        part->m_loopStart = sound->m_loopStart;
        part->m_loopLength = sound->m_loopLength;
        part->m_minDistance = sound->m_minDistance;
        part->m_maxDistance = sound->m_maxDistance;
        part->loopChanged();
    }
    if (parts > 0 && (result = SoundSampleTakeLockBuffer(sound)) != ResultOk) {
        if (made) {
            SoundFree(sound);
            *ioSound = nullptr;
        }
        return result;
    }
    return ResultOk;
}

// Fills a sound that is still empty with one single-channel sample per channel. On failure the
// parts already made stay with the sound and go when it is freed, so this method does not unwind
// them. The caller keeps the number of parts within OVRA_SOUND_MAX_PARTS.
OvraResult SystemI::createParts(uint32_t mode, const CodecWaveFormat * format, int parts, SoundSample * sound) {
    if (sound->m_partCount > 0 || sound->m_hardware || sound->m_sample)
        return ResultInvalidParameter;
    // Each part has the full length in samples but its share of the bytes. For 1000 samples of
    // 16-bit stereo, 4000 bytes with a block of 4 become 2000 bytes with a block of 2.
    CodecWaveFormat mono = *format;
    mono.m_channels = 1;
    mono.m_channelMask = 0;
    mono.m_lengthBytes = format->m_lengthBytes / (uint32_t)parts;
    mono.m_blockAlign = format->m_blockAlign / (uint32_t)parts;
    for (int i = 0; i < parts; ++i) {
        auto * part = OvraNew<SoundSample>();
        if (!part)
            return ResultOutOfMemory;
        void * sample = nullptr;
        prepareOutputCall();
        OvraResult result = m_output->m_description.m_createSample(&m_output->m_state, mode, &mono, &sample);
        if (result != ResultOk) {
            // This part is not in the sound's list yet, so nobody else would free it.
            SoundFree(part);
            return result;
        }
        part->m_hardware = static_cast<SampleHardware *>(sample);
        part->m_system = this;
        part->m_parent = sound;
        part->m_format = format->m_format;
        part->m_channels = 1;
        part->m_defaultFrequency = (float)format->m_frequency;
        part->m_length = format->m_lengthPcm;
        part->m_type = OVRA_CODEC_TYPE_USER;
        // Held by the whole sound from here, freed with it.
        sound->m_parts[i] = part;
        // Raised one at a time, after the slot is filled, so that the count covers real parts even
        // when a later one fails.
        sound->m_partCount = i + 1;
    }
    return ResultOk;
}

// Checks and settles the request, then takes one of three ways: a stream opened at once, a sample
// loaded at once, or either of them in the background. In the background case ResultOk says just
// that the request was queued, and the sound is returned while still loading.
OvraResult SystemI::createSound(const void * nameOrData, uint32_t mode, OvraCreateSoundInfo * info, SoundI ** outSound) {
    if (!m_initialised)
        return ResultNotInitialised;
    if (!outSound || (!nameOrData && !(mode & ModeOpenUser)))
        return ResultInvalidParameter;
    *outSound = nullptr;
    if (!(mode & ModeSoftware) && !m_output)
        return ResultNoOutput;
    // Data used in place in the caller's memory cannot be a hardware sample. A stream may combine
    // the two, since it decodes into a ring of its own.
    if ((mode & ModeHardware) && (mode & ModeOpenMemoryInPlace) && !(mode & ModeCreateStream))
        return ResultUnsupported;
    if (info && (info->size != CREATE_INFO_BYTES || info->subsoundCount < 0))
        return ResultInvalidParameter;

    // The caller's own bits are kept because two of them are cleared from mode on the next line,
    // and openSound still has to know whether MODE_SAMPLE was asked for.
    uint32_t given = mode;
    mode &= ~(MODE_SAMPLE | ModeCompressedSample);
    // Mode2d strips the 3D bits first, so the test after it can add Mode3d only where 2D was not
    // requested.
    if (mode & Mode2d)
        mode &= ~(MODE_3D_ONLY);
    if (mode & MODE_3D_ONLY)
        mode |= Mode3d;
    // Comes after the dimension is settled, because hardware support is looked up separately for
    // 2D and 3D. A request that names neither placement also becomes software when the output has
    // no hardware for its kind.
    if (!(mode & ModeSoftware) && (m_output ? ((mode & Mode3d) ? m_output->m_hw3d : m_output->m_hw2d) : 0) == 0)
        mode = (mode & ~ModeHardware) | ModeSoftware;
    // Such sources do not describe themselves, so the create info must. openSound and StreamOpen
    // read info without a null test for these modes and rely on this check.
    if ((mode & (ModeOpenUser | ModeOpenRaw)) && (!info || info->format == 0 || info->channels <= 0 || info->defaultFrequency == 0))
        return ResultInvalidParameter;

    if ((mode & ModeCreateStream) && !(mode & ModeNonBlocking)) {
        // A stream opens at once: only its first buffer is read.
        Stream * stream = nullptr;
        OvraResult result = StreamOpen(this, nameOrData, mode, info, false, &stream);
        if (result == ResultOk)
            *outSound = stream;
        return result;
    }
    if (!(mode & ModeNonBlocking)) {
        SoundSample * sound = nullptr;
        OvraResult result = openSound(nameOrData, mode, given, info, false, &sound);
        if (result == ResultOk)
            *outSound = sound;
        return result;
    }
    // In the background: the sound is made and linked now, opening, and
    // the loader thread opens it from a copy of the request.
    // The inclusion list travels with the request, after it: the caller's
    // may be gone by the time the loader reads it.
    uint32_t included = info && info->inclusionList && info->inclusionCount > 0 ? (uint32_t)info->inclusionCount : 0;
    // Keeps the request plus 4 bytes per index below 2 GB, so that the 32-bit size passed to the
    // allocator cannot wrap.
    if (included > (0x7FFFFFFFu - sizeof(AsyncRequest)) / sizeof(int32_t))
        return ResultInvalidParameter;
    // The type chosen here decides how the open goes on: Stream::asyncOpen leads to StreamOpen,
    // SoundSample::asyncOpen to openSound.
    SoundSample * sound = (mode & ModeCreateStream) ? OvraNew<Stream>() : OvraNew<SoundSample>();
    auto * request = static_cast<AsyncRequest *>(OVRA_ALLOC((uint32_t)(sizeof(AsyncRequest) + included * sizeof(int32_t))));
    // Either allocation can fail without the other, so both are given back.
    if (!sound || !request) {
        OvraDelete(sound);
        OVRA_FREE(request);
        return ResultOutOfMemory;
    }
    // The copies below rely on this clearing: the name is copied without its terminator, and a
    // null m_data is what tells asyncOpen to use the name.
    std::memset(request, 0, sizeof(AsyncRequest));
    ListInit(&request->m_node);
    if (mode & (ModeOpenMemory | ModeOpenMemoryInPlace | ModeOpenUser)) {
        // Just the pointer is kept, not the data, so the caller's memory has to last until the
        // loader has finished opening the sound.
        request->m_data = nameOrData;
    } else {
        // The name as the caller gave it, cut to the request's buffer.
        size_t bytes = 0;
        if (mode & ModeUnicode) {
            const auto * wide = static_cast<const wchar_t *>(nameOrData);
            // The second condition keeps room for a wide terminator. With 2-byte characters and an
            // 8-byte buffer, it stops at 6 bytes: three characters and the zero after them.
            while (wide[bytes / sizeof(wchar_t)] && bytes + 2 * sizeof(wchar_t) <= sizeof(request->m_name))
                bytes += sizeof(wchar_t);
        } else {
            bytes = strnlen(static_cast<const char *>(nameOrData), sizeof(request->m_name) - 1);
        }
        std::memcpy(request->m_name, nameOrData, bytes);
    }
    if (info) {
        request->m_createInfo = *info;
        request->m_hasCreateInfo = true;
        // The copied struct still points at the caller's list, so the indices are copied into the
        // space right behind the request and the pointer is turned to them.
        if (included) {
            auto * list = reinterpret_cast<int32_t *>(request + 1);
            std::memcpy(list, info->inclusionList, included * sizeof(int32_t));
            request->m_createInfo.inclusionList = list;
        }
    }
    request->m_result = ResultOk;
    request->m_sound = sound;
    // All of this has to be in place before the request is queued, because the loader thread may
    // pick it up at once and reads the mode and system from the sound.
    sound->m_system = this;
    sound->m_mode = mode;
    sound->m_asyncMode = mode;
    sound->m_asyncGiven = given;
    sound->m_asyncRequest = request;
    sound->m_openState = OVRA_OPEN_LOADING;
    SoundLinkToSystem(sound, this);
    OvraResult result = AsyncGetLoader(request);
    if (result == ResultOk)
        result = request->m_loader->queue(request);
    if (result != ResultOk) {
        sound->m_openState = OVRA_OPEN_ERROR;
        sound->Release(true);
        return result;
    }
    *outSound = sound;
    return ResultOk;
}

// Passes this sound in as the one to fill, so the pointer the caller already holds becomes the
// opened sound. The flag tells openSound to leave the sound alone on failure and not to mark it
// ready.
OvraResult SoundSample::asyncOpen(AsyncRequest * request) {
    SoundSample * self = this;
    OvraCreateSoundInfo * info = request->m_hasCreateInfo ? &request->m_createInfo : nullptr;
    // m_data is set for memory and user sources; for the others the name copied into the request
    // is the source.
    const void * source = request->m_data ? request->m_data : request->m_name;
    return m_system->openSound(source, m_asyncMode, m_asyncGiven, info, true, &self);
}

// The same for a stream, by way of StreamOpen, which takes no separate set of the caller's mode
// bits.
OvraResult Stream::asyncOpen(AsyncRequest * request) {
    Stream * self = this;
    OvraCreateSoundInfo * info = request->m_hasCreateInfo ? &request->m_createInfo : nullptr;
    const void * source = request->m_data ? request->m_data : request->m_name;
    return StreamOpen(m_system, source, m_asyncMode, info, true, &self);
}

// Opens the file, finds the codec, makes the sample or the subsounds, loads the data, then links
// and names the sound. What a failure must free changes on the way: the file before a codec
// accepts it, then the codec, and once the sound holds the codec, the sound.
OvraResult SystemI::openSound(const void * nameOrData, uint32_t mode, uint32_t given, OvraCreateSoundInfo * info, bool onLoader, SoundSample ** ioSound) {
    File * file = MakeFile(nameOrData, mode, info);
    if (!file)
        return ResultOutOfMemory;
    // When both bits are given the user mode counts, and the codec search no longer sees the raw
    // bit.
    if (mode & ModeOpenUser)
        mode &= ~ModeOpenRaw;
    file->setSystem(this, m_mainThread);
    OvraResult result = file->open(nameOrData, info ? info->length : 0, (mode & ModeUnicode) != 0, info ? (const char *)info->fileKey : nullptr);
    // Moves to the sound's start before any codec looks at the file, so a sound stored inside a
    // larger file is recognised by its own beginning.
    if (result == ResultOk && info && info->fileOffset)
        result = file->seek((int32_t)info->fileOffset, OVRA_SEEK_SET);
    if (result != ResultOk) {
        FreeFile(file);
        return result;
    }
    Codec * codec = nullptr;
    result = CodecProbe(m_factory, file, mode, info, &codec);
    if (result != ResultOk) {
        FreeFile(file);
        return result;
    }
    codec->m_createMode = given;
    CodecWaveFormat wave = {};
    result = codec->getWaveFormat(0, &wave);
    // For user and raw sources the format comes from the create info and the length from a byte
    // count: the info's length for user data, the whole file for raw. For 16-bit stereo, 176400
    // bytes are 44100 samples.
    if (result == ResultOk && (mode & (ModeOpenUser | ModeOpenRaw))) {
        wave.m_format = (uint32_t)info->format;
        wave.m_channels = (uint32_t)info->channels;
        wave.m_frequency = (uint32_t)info->defaultFrequency;
        uint32_t bytes = (mode & ModeOpenUser) ? info->length : file->m_length;
        result = FormatBytesToSamples(wave.m_format, wave.m_channels, bytes, &wave.m_lengthPcm);
        wave.m_lengthBytes = bytes;
        if (mode & ModeOpenUser)
            wave.m_blockAlign = 1;
    }
    if (result == ResultOk && (int)wave.m_channels > m_maxInputChannels)
        result = ResultTooManyChannels;
    // A codec that streams by default refuses to load into memory unless the caller asked for a
    // sample outright. This has to look at given, as createSound has already cleared the bit from
    // mode.
    if (result == ResultOk && codec->m_description.m_defaultAsStream && !(given & MODE_SAMPLE))
        result = ResultNotSupported;
    if (result == ResultOk && info && info->speakerMap >= 1 && info->speakerMap <= 2)
        wave.m_channelMask = info->speakerMap == 1 ? 0x10000000u : 0x20000000u;
    if (result == ResultOk && !(wave.m_format >= FormatCompressedA || wave.m_format == FormatBlock64))
        mode &= ~ModeCompressedSample;
    SoundSample * sound = *ioSound;
    if (result == ResultOk && SubsoundCount(codec, info) > 0) {
        // openSubsounds takes over the codec, also when it fails, so freeing it again on this
        // return would free it twice.
        if ((result = openSubsounds(codec, mode, info, onLoader, &sound)) != ResultOk)
            return result;
    } else {
        if (result == ResultOk)
            result = createSample(mode, &wave, &sound);
        if (result != ResultOk) {
            CodecFree(codec);
            return result;
        }
    }
    sound->m_codec = codec;
    sound->m_userData = info ? info->userData : nullptr;
    if (info && info->pcmSetPosCallback) {
        // The user's set-position callback hears of the start of the data.
        using SetPos = OvraResult (*)(SoundI *, int, uint32_t, uint32_t);
        ((SetPos)info->pcmSetPosCallback)(sound, 0, 0, TimeUnitPcm);
    }
    // A parent with subsounds has no data of its own to load; openSubsounds has already loaded
    // each one.
    if (!(given & MODE_KEEP_FILE) && !sound->m_subsounds) {
        uint32_t read = 0;
        result = SoundSampleLoad(sound, 0, sound->m_length, &read);
        // The codec may deliver fewer samples than it announced. A loop that ran to the announced
        // end is shortened to what was read, so it does not play the unfilled rest: with 1000
        // announced and 900 read, a loop from 0 becomes 900 long. A loop that ends earlier is left
        // alone, and so is m_length.
        if (result == ResultOk && read < sound->m_length && sound->m_loopStart + sound->m_loopLength == sound->m_length) {
            uint32_t end = read > 0 ? read - 1 : 0;
            sound->m_loopLength = end >= sound->m_loopStart ? end - sound->m_loopStart + 1 : 0;
            sound->loopChanged();
        }
        if (result != ResultOk) {
            // A background open's sound stays, in error, for its caller to
            // release.
            if (!onLoader)
                sound->Release(true);
            return result;
        }
    }
    if (m_masterSoundGroup)
        m_masterSoundGroup->add(&sound->m_group);
    SoundLinkToSystem(sound, this);
    // Everything is in the sample now, unless the caller keeps the file.
    if (!(given & MODE_KEEP_FILE))
        CloseCodecFile(codec);
    if (!(given & MODE_NO_NAME)) {
        const char * name = nullptr;
        char title[OVRA_SOUND_NAME_CHARS + 1] = {};
        // The name comes from the codec's format if it has one, then from the title tag, then from
        // the file name. The last is used for narrow names alone, since memory and user sources
        // have no path and BaseName cannot read wide text.
        if (wave.m_name[0])
            name = wave.m_name;
        else if (TitleTag(codec, title, sizeof(title)))
            name = title;
        else if (nameOrData && !(mode & (ModeOpenMemory | ModeOpenMemoryInPlace | ModeOpenUser | ModeUnicode)))
            name = BaseName((const char *)nameOrData);
        if (name && (result = sound->setName(name)) != ResultOk) {
            if (!onLoader)
                sound->Release(true);
            return result;
        }
    }
    // Comes after the sound has joined the master group, so the group the caller chose is the one
    // it ends in.
    if (info && info->initialSoundGroup)
        sound->SetSoundGroup((SoundGroupI *)info->initialSoundGroup);
    // The loader marks its sound ready when the request ends.
    if (!onLoader)
        sound->m_openState = OVRA_OPEN_READY;
    *ioSound = sound;
    return ResultOk;
}

// Picks a channel, starts the sound on it and returns a handle. An index of -1 takes a free
// channel or the least important one, -2 reuses the channel of the given handle, and any other
// index names a fixed slot.
OvraResult SystemI::playSound(int index, SoundI * sound, bool paused, OvraChannelHandle * outChannel, OvraChannelHandle reuseHandle) {
    if (outChannel)
        *outChannel = 0;
    // The channel a -2 play reuses: the one the handle names (a handle that
    // names none, or another system's channel, plays as -1).
    ChannelI * reuse = nullptr;
    if (index == -2 && reuseHandle && (ChannelFromHandle(reuseHandle, &reuse) != ResultOk || !reuse || reuse->m_system != this))
        reuse = nullptr;
    if (!m_initialised)
        return ResultNotInitialised;
    if (!sound || !outChannel)
        return ResultInvalidParameter;
    // A sound that is still opening in the background, or whose open failed, is turned away here.
    if (sound->m_openState != OVRA_OPEN_READY)
        return ResultNotReady;
    if (sound->m_mode & MODE_UNIQUE)
        for (int i = 0; i < m_channelCount; ++i)
            if (m_channels[i].m_sound == sound)
                ChannelStop(&m_channels[i]);
    bool startMuted = false;
    SoundGroupI * group = sound->m_group.m_group;
    // A negative limit means none. With a limit of 4 and four already playing, the fifth play
    // fails, starts silent, or takes the place of another, by the group's behaviour.
    if (group && group->m_maxAudible >= 0 && group->m_playingCounter >= group->m_maxAudible) {
        if (group->m_behaviour == 0)
            return ResultMaxAudible;
        if (group->m_behaviour == 1) {
            startMuted = true;
        } else {
            // The group's least important playing channel is reused.
            ChannelI * victim = nullptr;
            uint32_t worst = 0;
            for (ListNode * node = m_usedChannels.m_next; node != &m_usedChannels; node = node->m_next) {
                // The cast works because the list node is the start of the channel, so both have
                // the same address.
                auto * used = reinterpret_cast<ChannelI *>(node);
                uint32_t key = ChannelPriorityKey(used);
                // A higher key means less important. The test for no victim yet lets in the first
                // match even with key 0, and >= keeps the later of two equal ones.
                if (used->m_sound && used->m_sound->m_group.m_group == group && (!victim || key >= worst)) {
                    victim = used;
                    worst = key;
                }
            }
            if (victim)
                index = victim->m_index;
        }
    }
    ChannelI * channel = nullptr;
    if (index == -2 && reuse) {
        // Stopped quietly: no end callback for the sound it gives up.
        channel = reuse;
        if (channel->m_real) {
            // Has to happen before the stop, as the callback would otherwise still be there when
            // the channel ends.
            channel->m_callbacks[OVRA_CHANNEL_CALLBACK_END] = nullptr;
            ChannelStop(channel);
        }
    } else if (index == -1 || index == -2) {
        if (!ListEmpty(&m_freeChannels)) {
            channel = reinterpret_cast<ChannelI *>(m_freeChannels.m_next);
        } else {
            // All play: the least important one is taken over, the latest
            // of equal importance.
            uint32_t worst = 0;
            for (ListNode * node = m_usedChannels.m_next; node != &m_usedChannels; node = node->m_next) {
                auto * used = reinterpret_cast<ChannelI *>(node);
                uint32_t key = ChannelPriorityKey(used);
                if (!channel || key >= worst) {
                    channel = used;
                    worst = key;
                }
            }
            if (!channel)
                return ResultNoChannel;
            ChannelStop(channel);
        }
    } else {
        if (index < 0 || index >= m_channelCount)
            return ResultInvalidParameter;
        channel = &m_channels[index];
        if (channel->m_real)
            ChannelStop(channel);
    }
    // Started paused, so that a group's muting can be set before the channel is let go below.
    OvraResult result = ChannelPlay(channel, sound, true);
    if (result == ResultOk && startMuted) {
        // Silent by its group's limit rather than by request: it fades in
        // once it is among the group's most audible.
        channel->m_groupFade = channel->m_groupFadeTarget = 0.0f;
        // The volume itself does not change; setting it again is what applies the new fade to the
        // channel.
        result = ChannelSetVolume(channel, channel->m_volume);
    }
    if (result == ResultOk && !paused)
        result = ChannelSetPaused(channel, false);
    if (result != ResultOk) {
        // The start may have failed before or after the channel got a voice, and there is
        // something to stop only in the second case.
        if (channel->m_real)
            ChannelStop(channel);
        return result;
    }
    // A reused channel keeps the handle it was given by (one that names
    // the slot itself, reuse count 0, gets a new one).
    if (index == -2 && reuse && (reuseHandle & 0xFFFF) != 0) {
        // The low 16 bits of a handle are its reuse count: 0x00120005 carries count 5. Both fields
        // are set to match, so the caller's old handle names this play too.
        channel->m_reuse = (uint16_t)(reuseHandle & 0xFFFF);
        channel->m_handleCurrent = reuseHandle;
        *outChannel = reuseHandle;
        return ResultOk;
    }
    *outChannel = ChannelNextHandle(channel);
    return ResultOk;
}

// Makes a parent sound that holds the codec, and loads a sample for each wanted subsound through
// it. The codec is this method's from the first line: a failure frees it directly until the parent
// has it, and through the parent after that.
OvraResult SystemI::openSubsounds(Codec * codec, uint32_t mode, const OvraCreateSoundInfo * info, bool onLoader, SoundSample ** ioSound) {
    int count = SubsoundCount(codec, info);
    // An inclusion list names the subsounds to load; the others keep empty
    // places in the parent's table.
    const int32_t * included = nullptr;
    int32_t includedCount = 0;
    if (OvraResult refused = InclusionList(info, count, &included, &includedCount); refused != ResultOk) {
        CodecFree(codec);
        return refused;
    }
    SoundSample * parent = *ioSound;
    bool made = !parent;
    if (made && !(parent = OvraNew<SoundSample>())) {
        CodecFree(codec);
        return ResultOutOfMemory;
    }
    SoundI ** table = SubsoundTable(count);
    if (!table) {
        CodecFree(codec);
        // A parent handed in by a background open belongs to its caller and is not freed here.
        if (made)
            SoundFree(parent);
        return ResultOutOfMemory;
    }
    // From here the parent owns the codec: its release frees it and the
    // subsounds made so far.
    parent->m_system = this;
    parent->m_mode = mode;
    parent->m_codec = codec;
    parent->m_subsounds = table;
    parent->m_subsoundCount = count;
    OvraResult result = ResultOk;
    for (int i = 0; i < count && result == ResultOk; ++i) {
        // An empty list leaves the first condition false, so all subsounds are loaded. With the
        // list 0, 2 out of three, place 1 stays null.
        if (includedCount > 0 && std::find(included, included + includedCount, i) == included + includedCount)
            continue;
        CodecWaveFormat wave = {};
        if ((result = codec->getWaveFormat(i, &wave)) != ResultOk)
            break;
        if ((int)wave.m_channels > m_maxInputChannels) {
            result = ResultTooManyChannels;
            break;
        }
        SoundSample * sub = nullptr;
        if ((result = createSample(mode, &wave, &sub)) != ResultOk)
            break;
        // Attached before its data is loaded, because the subsound is given no codec of its own
        // here and reads through its parent's. Until this succeeds the parent does not know it,
        // hence the separate release on failure.
        if ((result = parent->SetSubSound(i, sub)) != ResultOk) {
            sub->Release(true);
            break;
        }
        if (m_masterSoundGroup)
            m_masterSoundGroup->add(&sub->m_group);
        uint32_t read = 0;
        // All the subsounds share one codec, so it is moved to the start of this one before
        // reading.
        if ((result = codec->setPosition(i, 0, TimeUnitPcm)) == ResultOk)
            result = SoundSampleLoad(sub, 0, sub->m_length, &read);
        // The same shortening of the loop after a short read as in openSound.
        if (result == ResultOk && read < sub->m_length && sub->m_loopStart + sub->m_loopLength == sub->m_length) {
            uint32_t end = read > 0 ? read - 1 : 0;
            sub->m_loopLength = end >= sub->m_loopStart ? end - sub->m_loopStart + 1 : 0;
            sub->loopChanged();
        }
    }
    if (result != ResultOk) {
        // A background open's sound stays, in error, for its caller to
        // release; its subsounds go now.
        if (made || !onLoader) {
            parent->Release(true);
        } else {
            SoundI ** subs = parent->m_subsounds;
            for (int i = 0; i < count; ++i)
                if (subs[i])
                    subs[i]->Release(true);
        }
        return result;
    }
    *ioSound = parent;
    return ResultOk;
}

namespace {

// The ring and the fields of a stream over wave. The decode buffer is the
// create info's size, else the system's length in milliseconds at the
// sound's rate, grown to at least the smallest chunk; the ring holds two
// of it.
OvraResult StreamSetUp (SystemI * system, Stream * stream, const CodecWaveFormat & wave, uint32_t mode, const OvraCreateSoundInfo * info) {
    // The size is in samples: 44100 Hz and 400 ms give 17640. The product is formed in 64 bits so
    // that a high rate with a long buffer does not overflow.
    uint32_t chunk = info && info->decodeBufferSize ? info->decodeBufferSize : (uint32_t)((uint64_t)wave.m_frequency * (uint32_t)system->m_decodeBufferMs / 1000);
    if (chunk == 0)
        chunk = OVRA_STREAM_MIN_CHUNK;
    // Multiplies by the smallest whole number that reaches the minimum, so the result stays a
    // multiple of the size asked for. If the minimum were 1000, a chunk of 300 would be taken 4
    // times, to 1200.
    if (chunk < OVRA_STREAM_MIN_CHUNK)
        chunk *= (OVRA_STREAM_MIN_CHUNK + chunk - 1) / chunk;
    // Keeps twice the chunk, the length of the ring, within a signed 32-bit number.
    if (chunk > 0x7FFFFFFFu / 2)
        return ResultInvalidParameter;
    // Describes the ring instead of the file: with a chunk of 17640 it is 35280 samples long and
    // loops from 0 to 35279.
    CodecWaveFormat ring = wave;
    ring.m_lengthPcm = 2 * chunk;
    ring.m_loopStart = 0;
    ring.m_loopEnd = 2 * chunk - 1;
    ring.m_mode = (ring.m_mode & ~LOOP_BITS) | ModeLoopNormal;
    ring.m_name[0] = 0;
    OvraResult result = FormatSamplesToBytes(ring.m_format, ring.m_channels, ring.m_lengthPcm, &ring.m_lengthBytes);
    if (result == ResultOk) {
        SoundSample * sample = stream;
        // Passing the stream in makes createSample fill it instead of making a new sound. The ring
        // loops whether or not the sound does, since it is played round and round while new data
        // is written.
        result = system->createSample((mode & ~(LOOP_BITS | ModeCreateStream | ModeOpenMemoryInPlace)) | ModeLoopNormal, &ring, &sample);
    }
    if (result != ResultOk)
        return result;
    // A ring in the output's memory loops over its whole length; its
    // parts were told so as they were made.
    if (stream->m_hardware)
        stream->m_hardware->loopChanged(0, 2 * chunk, stream->m_mode);
    // Puts back the sound's own loop setting, which the ring's replaced. The request decides if it
    // has any loop bit, else the file does. Anything but a normal loop, bidirectional included,
    // becomes no loop.
    bool loops = (mode & LOOP_BITS) ? (mode & ModeLoopNormal) != 0 : (wave.m_mode & ModeLoopNormal) != 0;
    stream->m_mode = (stream->m_mode & ~LOOP_BITS) | (loops ? ModeLoopNormal : ModeLoopOff) | ModeCreateStream;
    stream->m_bufferLength = 2 * chunk;
    stream->m_chunk = chunk;
    // createSample stored the ring's length and loop in these fields; from here they describe the
    // whole sound, and m_bufferLength keeps the ring's size.
    stream->m_length = wave.m_lengthPcm;
    stream->m_loopStart = wave.m_loopStart;
    uint32_t end = wave.m_loopEnd ? wave.m_loopEnd : (wave.m_lengthPcm ? wave.m_lengthPcm - 1 : 0);
    // The end is inclusive, as in createSample. An empty sound, or an end before the start, gives
    // a loop length of 0 instead of wrapping.
    stream->m_loopLength = wave.m_lengthPcm == 0 || end < wave.m_loopStart ? 0 : end - wave.m_loopStart + 1;
    stream->m_readPosition = 0;
    return ResultOk;
}

// The subsounds of a stream's file, each a stream of its own ring reading
// through the parent's codec, read first when played. An inclusion list
// names the ones made; the others keep empty places.
OvraResult StreamOpenSubsounds (SystemI * system, Stream * parent, uint32_t mode, const OvraCreateSoundInfo * info) {
    // On failure nothing made so far is undone here: the table already hangs on the parent, so the
    // parent's release takes care of it.
    Codec * codec = parent->m_codec;
    int count = SubsoundCount(codec, info);
    const int32_t * included = nullptr;
    int32_t includedCount = 0;
    OvraResult result = InclusionList(info, count, &included, &includedCount);
    if (result != ResultOk)
        return result;
    SoundI ** table = SubsoundTable(count);
    if (!table)
        return ResultOutOfMemory;
    parent->m_subsounds = table;
    parent->m_subsoundCount = count;
    for (int i = 0; i < count; ++i) {
        if (includedCount > 0 && std::find(included, included + includedCount, i) == included + includedCount)
            continue;
        CodecWaveFormat wave = {};
        if ((result = codec->getWaveFormat(i, &wave)) != ResultOk)
            return result;
        if ((int)wave.m_channels > system->m_maxInputChannels || wave.m_channels == 0)
            return ResultTooManyChannels;
        auto * sub = OvraNew<Stream>();
        if (!sub)
            return ResultOutOfMemory;
        if ((result = StreamSetUp(system, sub, wave, mode, info)) != ResultOk) {
            // SetSubSound has not run yet, so the parent does not hold this stream and it is freed
            // here.
            SoundFree(sub);
            return result;
        }
        sub->m_codec = codec;
        sub->m_userData = parent->m_userData;
        // The ring has no data yet; the flag marks it for filling before it is heard.
        sub->m_flags |= OVRA_SOUND_BUFFER_STALE;
        sub->m_openState = OVRA_OPEN_READY;
        if ((result = parent->SetSubSound(i, sub)) != ResultOk) {
            // The codec belongs to the parent, so the pointer is cleared before the release, which
            // could otherwise free a codec still in use.
            sub->m_codec = nullptr;
            sub->Release(true);
            return result;
        }
        if (wave.m_name[0] && !(mode & MODE_NO_NAME) && (result = sub->setName(wave.m_name)) != ResultOk)
            return result;
        if (system->m_masterSoundGroup)
            system->m_masterSoundGroup->add(&sub->m_group);
        sub->m_soundLink.m_flags = &sub->m_flags;
        // The list of streams is shared with other threads, so the insert is made under its lock.
        OsCriticalSectionEnter(system->m_streamListLock);
        system->streamListInsert(&system->m_streamSounds, &sub->m_soundLink.m_node);
        OsCriticalSectionLeave(system->m_streamListLock);
    }
    return ResultOk;
}

} // namespace

// The streaming counterpart of openSound: it opens the file and codec the same way, but sets up a
// ring and fills just that. *ioStream is null for a new stream, or the stream of a background open
// to be filled in place.
OvraResult ovra::StreamOpen(SystemI * system, const void * nameOrData, uint32_t mode, OvraCreateSoundInfo * info, bool onLoader, Stream ** ioStream) {
    Stream * given = *ioStream;
    File * file = MakeFile(nameOrData, mode, info);
    if (!file)
        return ResultOutOfMemory;
    if (mode & ModeOpenUser)
        mode &= ~ModeOpenRaw;
    file->setSystem(system, system->m_mainThread);
    OvraResult result = file->open(nameOrData, info ? info->length : 0, (mode & ModeUnicode) != 0, info ? (const char *)info->fileKey : nullptr);
    if (result == ResultOk && info && info->fileOffset)
        result = file->seek((int32_t)info->fileOffset, OVRA_SEEK_SET);
    Codec * codec = nullptr;
    if (result == ResultOk)
        result = CodecProbe(system->m_factory, file, mode, info, &codec);
    // A codec took the data: the stream reads its file double-buffered
    // from here, the next block fetched by a file thread as it plays.
    if (result == ResultOk && system->m_streamBufferUnit == 8 && system->m_streamBufferSize > 0)
        result = file->enableAsync((uint32_t)system->m_streamBufferSize, nullptr);
    if (result != ResultOk) {
        // A codec that accepted the file has taken it over, so one of the two is freed and not
        // both.
        if (codec)
            CodecFree(codec);
        else
            FreeFile(file);
        return result;
    }
    codec->m_createMode = mode;
    CodecWaveFormat wave = {};
    result = codec->getWaveFormat(0, &wave);
    if (result == ResultOk && (mode & (ModeOpenUser | ModeOpenRaw))) {
        wave.m_format = (uint32_t)info->format;
        wave.m_channels = (uint32_t)info->channels;
        wave.m_frequency = (uint32_t)info->defaultFrequency;
        uint32_t bytes = (mode & ModeOpenUser) ? info->length : file->m_length;
        result = FormatBytesToSamples(wave.m_format, wave.m_channels, bytes, &wave.m_lengthPcm);
    }
    if (result == ResultOk && ((int)wave.m_channels > system->m_maxInputChannels || wave.m_channels == 0))
        result = ResultTooManyChannels;
    // No stream is made after an earlier error, so the failure path below has just the codec to
    // free.
    Stream * stream = result != ResultOk ? nullptr : given ? given
                                                           : OvraNew<Stream>();
    if (result == ResultOk && !stream)
        result = ResultOutOfMemory;
    // A stream passed in is left to its owner. The codec is not attached yet, so it is freed
    // separately below.
    if (result == ResultOk && (result = StreamSetUp(system, stream, wave, mode, info)) != ResultOk && !given)
        SoundFree(stream);
    if (result != ResultOk) {
        CodecFree(codec);
        return result;
    }
    // From here the stream owns the codec; a failure releases the stream,
    // except that a background open's stream stays, in error, for its
    // caller to release.
    auto fail = [stream, onLoader] (OvraResult failure) {
        if (!onLoader)
            stream->Release(true);
        return failure;
    };
    stream->m_codec = codec;
    stream->m_userData = info ? info->userData : nullptr;
    if (SubsoundCount(codec, info) > 0 && (result = StreamOpenSubsounds(system, stream, mode, info)) != ResultOk)
        return fail(result);
    // The create info's first position (stored back as samples), read
    // from in the first fill.
    if (info && info->initialPosition > 0) {
        // Units other than milliseconds and bytes are taken as samples.
        uint32_t unit = info->initialPositionUnit == (int32_t)TimeUnitMs || info->initialPositionUnit == (int32_t)TimeUnitPcmBytes ? (uint32_t)info->initialPositionUnit : TimeUnitPcm;
        uint32_t samples = 0;
        if ((result = stream->toSamples(info->initialPosition, unit, &samples)) != ResultOk || (result = stream->setStreamPosition(samples)) != ResultOk)
            return fail(result);
        // At 44100 Hz, 500 ms come back as 22050 samples. In a background open info is the
        // request's copy, so the caller's own struct does not change.
        info->initialPosition = samples;
        info->initialPositionUnit = (int32_t)TimeUnitPcm;
    }
    // The first fill comes after the position is set; done earlier, the ring would hold the start
    // of the sound instead.
    if (!(mode & MODE_KEEP_FILE) && (result = stream->flush()) != ResultOk)
        return fail(result);
    if (system->m_masterSoundGroup)
        system->m_masterSoundGroup->add(&stream->m_group);
    // A background stream was already linked by createSound before it was queued, and linking it
    // twice would upset the list.
    if (!onLoader)
        SoundLinkToSystem(stream, system);
    stream->m_soundLink.m_flags = &stream->m_flags;
    OsCriticalSectionEnter(system->m_streamListLock);
    system->streamListInsert(&system->m_streamSounds, &stream->m_soundLink.m_node);
    OsCriticalSectionLeave(system->m_streamListLock);
    if (!(mode & MODE_NO_NAME)) {
        const char * name = wave.m_name[0] ? wave.m_name : nullptr;
        char title[OVRA_SOUND_NAME_CHARS + 1] = {};
        // The names are tried in the same order as in openSound.
        if (!name && TitleTag(codec, title, sizeof(title)))
            name = title;
        if (!name && nameOrData && !(mode & (ModeOpenMemory | ModeOpenMemoryInPlace | ModeOpenUser | ModeUnicode)))
            name = BaseName((const char *)nameOrData);
        if (name && (result = stream->setName(name)) != ResultOk)
            return fail(result);
    }
    if (info && info->initialSoundGroup)
        stream->SetSoundGroup((SoundGroupI *)info->initialSoundGroup);
    // The loader marks its stream ready when the request ends.
    if (!onLoader)
        stream->m_openState = OVRA_OPEN_READY;
    *ioStream = stream;
    return ResultOk;
}
