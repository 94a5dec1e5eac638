// The plug-in factory and the codec probe.
#include "Ovra/src/ovra_pluginfactory.h"
#include "Ovra/src/ovra_dsp_resampler.h"
#include "Ovra/src/ovra_dsp_soundcard.h"
#include "Ovra/src/ovra_dsp_wavetable.h"
#include "Ovra/src/ovra_output.h"
#include <cstring>

namespace ovra {

namespace {

// A registered output or DSP description: a byte copy behind a list node.
struct BlobNode {
    // Must stay the first member: the lists hold ListNode pointers that are cast straight to
    // BlobNode, and the copied description starts right behind the struct, at node + 1.
    ListNode m_node;
    uint32_t m_bytes;
};

struct CodecNode {
    ListNode m_node;
    CodecDescription m_description;
};

int Count (const ListNode * head) {
    int count = 0;
    for (const ListNode * node = head->m_next; node != head; node = node->m_next)
        ++count;
    return count;
}

// The list is a ring whose head holds no plug-in. With three nodes, index 2 gives the last one and
// index 3 arrives at the head, which is answered as null.
ListNode * At (ListNode * head, int index) {
    if (index < 0)
        return nullptr;
    ListNode * node = head->m_next;
    for (; node != head && index > 0; --index)
        node = node->m_next;
    return node == head ? nullptr : node;
}

// Takes 1 to 65536 bytes, as the caller's record may be longer than the struct known here. The
// copy is shallow: strings and callbacks it points to must outlive the registration.
OvraResult RegisterBlob (ListNode * head, const void * description, uint32_t bytes, uint32_t type, uint32_t * outType, int * outIndex) {
    if (!description || bytes == 0 || bytes > 0x10000)
        return ResultInvalidParameter;
    auto * node = (BlobNode *)OVRA_ALLOC(sizeof(BlobNode) + bytes);
    if (!node)
        return ResultOutOfMemory;
    node->m_bytes = bytes;
    memcpy(node + 1, description, bytes);
    // Counted before the insertion, which makes it the new node's zero-based index: the third
    // registration answers 2.
    if (outIndex)
        *outIndex = Count(head);
    ListInsertBefore(head, &node->m_node);
    if (outType)
        *outType = type;
    return ResultOk;
}

void FreeAll (ListNode * head) {
    while (!ListEmpty(head)) {
        ListNode * node = head->m_next;
        // Unlinked first, because the removal needs the node's links, which are gone once the
        // block is freed.
        ListRemove(node);
        OVRA_FREE(node);
    }
}

} // namespace

PluginFactory::PluginFactory() {
    ListInit(&m_codecs);
    ListInit(&m_dsps);
    ListInit(&m_outputs);
}

PluginFactory::~PluginFactory() {
    FreeAll(&m_codecs);
    FreeAll(&m_dsps);
    FreeAll(&m_outputs);
}

OvraResult PluginFactory::setPluginPath(const char * path) {
    // At most 255 characters, so that the terminator still fits in m_path.
    if (!path || StrLen(path) >= OVRA_PLUGIN_PATH_CHARS)
        return ResultInvalidParameter;
    StrCopy(m_path, path);
    return ResultOk;
}

OvraResult PluginFactory::registerCodec(const CodecDescription * description, uint32_t * outType, int * outIndex) {
    if (!description)
        return ResultInvalidParameter;
    auto * node = (CodecNode *)OVRA_ALLOC(sizeof(CodecNode));
    if (!node)
        return ResultOutOfMemory;
    node->m_description = *description;
    // The struct copy also took the caller's link pointers; resetting them keeps the stored
    // description from pointing into a list it is not part of.
    ListInit(&node->m_description.m_node);
    node->m_description.m_reserved14 = 0;
    if (outIndex)
        *outIndex = Count(&m_codecs);
    ListInsertBefore(&m_codecs, &node->m_node);
    if (outType)
        *outType = OVRA_PLUGIN_CODEC;
    return ResultOk;
}

OvraResult PluginFactory::registerDSP(const DspDescription * description, uint32_t bytes, uint32_t * outType, int * outIndex) {
    return RegisterBlob(&m_dsps, description, bytes, OVRA_PLUGIN_DSP, outType, outIndex);
}

OvraResult PluginFactory::registerOutput(const OutputDescription * description, uint32_t bytes, uint32_t * outType, int * outIndex) {
    return RegisterBlob(&m_outputs, description, bytes, OVRA_PLUGIN_OUTPUT, outType, outIndex);
}

OvraResult PluginFactory::getNumCodecs(int * outCount) const {
    if (!outCount)
        return ResultInvalidParameter;
    *outCount = Count(&m_codecs);
    return ResultOk;
}

OvraResult PluginFactory::getNumDSPs(int * outCount) const {
    if (!outCount)
        return ResultInvalidParameter;
    *outCount = Count(&m_dsps);
    return ResultOk;
}

OvraResult PluginFactory::getNumOutputs(int * outCount) const {
    if (!outCount)
        return ResultInvalidParameter;
    *outCount = Count(&m_outputs);
    return ResultOk;
}

// The answer points into the registered node itself, so it holds only until that codec is
// unregistered or the factory is destroyed. The DSP and output getters follow the same rule.
OvraResult PluginFactory::getCodec(int index, CodecDescription ** outDescription) {
    if (!outDescription)
        return ResultInvalidParameter;
    ListNode * node = At(&m_codecs, index);
    if (!node)
        return ResultPluginMissing;
    *outDescription = &((CodecNode *)node)->m_description;
    return ResultOk;
}

OvraResult PluginFactory::getDSP(int index, const void ** outDescription) {
    if (!outDescription)
        return ResultInvalidParameter;
    ListNode * node = At(&m_dsps, index);
    if (!node)
        return ResultPluginMissing;
    *outDescription = (BlobNode *)node + 1;
    return ResultOk;
}

OvraResult PluginFactory::getOutput(int index, const void ** outDescription) {
    if (!outDescription)
        return ResultInvalidParameter;
    ListNode * node = At(&m_outputs, index);
    if (!node)
        return ResultPluginMissing;
    *outDescription = (BlobNode *)node + 1;
    return ResultOk;
}

// Plug-ins registered after the removed one move down by one index, so indices kept by a caller go
// stale. Codecs and outputs already created carry their own copy of the description.
OvraResult PluginFactory::unregister(uint32_t pluginType, int index) {
    ListNode * head = pluginType == OVRA_PLUGIN_CODEC ? &m_codecs : pluginType == OVRA_PLUGIN_DSP ? &m_dsps
        : pluginType == OVRA_PLUGIN_OUTPUT                                                        ? &m_outputs
                                                                                                  : nullptr;
    if (!head)
        return ResultInvalidParameter;
    ListNode * node = At(head, index);
    if (!node)
        return ResultPluginMissing;
    ListRemove(node);
    OVRA_FREE(node);
    return ResultOk;
}

OvraResult PluginFactory::createCodec(const CodecDescription * description, Codec ** outCodec) {
    if (!description || !outCodec)
        return ResultInvalidParameter;
    *outCodec = nullptr;
    // The size is raised to the larger of the two minimums before the cap is tested, so a
    // description that gives 0 still gets a whole Codec. Anything above 1 MiB is refused.
    uint32_t bytes = description->m_objectSize;
    if (bytes < sizeof(Codec))
        bytes = sizeof(Codec);
    if (bytes < OVRA_CODEC_MIN_OBJECT_BYTES)
        bytes = OVRA_CODEC_MIN_OBJECT_BYTES;
    if (bytes > 0x100000)
        return ResultInvalidParameter;
    void * block = OVRA_ALLOC(bytes);
    if (!block)
        return ResultOutOfMemory;
    // Built in place in a raw block, so it must go through CodecFree, which runs the destructor
    // and frees the block separately; a plain delete would not match.
    auto * codec = new (block) Codec();
    codec->m_description = *description;
    ListInit(&codec->m_description.m_node);
    if (!codec->m_description.m_getWaveFormat)
        codec->m_description.m_getWaveFormat = CodecDefaultGetWaveFormat;
    *outCodec = codec;
    return ResultOk;
}

namespace {

// Makes a T in a block of at least the description's size, so a plug-in that asks for more than
// the class needs finds the extra bytes behind it. Null when memory runs out.
template <class T>
T * NewUnit (uint32_t size) {
    uint32_t bytes = size > sizeof(T) ? size : (uint32_t)sizeof(T);
    void * block = OVRA_ALLOC(bytes);
    return block ? new (block) T() : nullptr;
}

} // namespace

OvraResult PluginFactory::createOutput(SystemI * system, const OutputDescription * description, Output ** outOutput) {
    if (!description || !outOutput)
        return ResultInvalidParameter;
    *outOutput = nullptr;
    // Bytes beyond sizeof(Output) are the room for the output's own state. The description's init
    // callback is not run here; the object is only wired up.
    uint32_t bytes = description->m_size > sizeof(Output) ? description->m_size : (uint32_t)sizeof(Output);
    void * block = OVRA_ALLOC(bytes);
    if (!block)
        return ResultOutOfMemory;
    Output * output = new (block) Output();
    output->m_description = *description;
    ListInit(&output->m_description.m_registryNode);
    output->m_description.m_registryData = nullptr;
    output->m_state.m_readFromMixer = &OutputReadFromMixer;
    output->m_system = system;
    *outOutput = output;
    return ResultOk;
}

OvraResult PluginFactory::createDSP(SystemI * system, const DspDescription * description, DSPI ** inOutUnit) {
    if (!description || !inOutUnit)
        return ResultInvalidParameter;
    const int category = description->m_category;
    if (category >= 1 && category <= 3)
        return ResultFormat;
    if (category != OVRA_DSP_CATEGORY_EFFECT && category != OVRA_DSP_CATEGORY_CODEC && category != OVRA_DSP_CATEGORY_SOUNDCARD && category != OVRA_DSP_CATEGORY_WAVETABLE && category != OVRA_DSP_CATEGORY_RESAMPLER)
        return ResultInvalidParameter;
    // A unit passed in must already be of the class its category calls for, since the casts below
    // do not check it.
    DSPI * unit = *inOutUnit;
    bool made = false;
    if (!unit) {
        switch (category) {
            case OVRA_DSP_CATEGORY_CODEC:
                unit = NewUnit<DSPCodec>(description->m_size);
                break;
            case OVRA_DSP_CATEGORY_SOUNDCARD:
                unit = NewUnit<DSPSoundCard>(description->m_size);
                break;
            case OVRA_DSP_CATEGORY_WAVETABLE:
                unit = NewUnit<DSPWaveTable>(description->m_size);
                break;
            case OVRA_DSP_CATEGORY_RESAMPLER:
                unit = NewUnit<DSPResampler>(description->m_size);
                break;
            default:
                unit = NewUnit<DSPI>(description->m_size);
                break;
        }
        if (!unit)
            return ResultOutOfMemory;
        made = true;
    }
    unit->m_system = system;
    OvraResult result;
    switch (category) {
        case OVRA_DSP_CATEGORY_CODEC:
        case OVRA_DSP_CATEGORY_RESAMPLER:
            result = static_cast<DSPResamplerBase *>(unit)->initResampler(system, description);
            break;
        case OVRA_DSP_CATEGORY_SOUNDCARD:
            result = static_cast<DSPSoundCard *>(unit)->initCard(system, description);
            break;
        case OVRA_DSP_CATEGORY_WAVETABLE:
            result = static_cast<DSPWaveTable *>(unit)->initWaveTable(system, description);
            break;
        default:
            result = unit->init(system, description);
            break;
    }
    bool listed = false;
    if (result == ResultOk && unit->m_description.m_create) {
        uint32_t tag = 0;
        // The first four bytes of the user data are compared with the tag, so a non-null
        // m_userData must point to at least that many readable bytes. It is copied out because the
        // pointer need not be aligned.
        if (description->m_userData)
            std::memcpy(&tag, description->m_userData, sizeof(tag));
        listed = tag == OVRA_DSP_LISTED_TAG;
        // Set ahead of the create callback, which can then already read the plug-in's data from
        // the state.
        if (std::strncmp(description->m_name, "WINAMP", 6) == 0)
            unit->m_state.m_pluginData = description->m_userData;
    }
    if (result == ResultOk)
        result = unit->linkToSystem(listed);
    // The callback runs last, when the unit is initialised, linked to the system and reachable
    // through m_instance.
    if (result == ResultOk && unit->m_description.m_create) {
        unit->m_state.m_instance = unit;
        result = unit->m_description.m_create(&unit->m_state);
    }
    if (result != ResultOk) {
        // Every failure after the unit exists ends here, whether or not it was linked yet. Only a
        // unit made in this call is deleted; one passed in stays with the caller, and inOutUnit is
        // left as it was.
        unit->unlinkFromSystem();
        if (made)
            OvraDelete(unit);
        return result;
    }
    *inOutUnit = unit;
    return ResultOk;
}

// The order counts because CodecProbe tries codecs in registration order and hands tags from
// refusing codecs on to the one that accepts. The first failure stops the rest, and codecs
// registered before it stay in the list.
OvraResult PluginFactory::registerBuiltinCodecs(int * outWavIndex) {
    OvraResult result = registerCodec(CodecTagDescription(), nullptr, nullptr);
    if (result == ResultOk)
        result = registerCodec(CodecWavDescription(), nullptr, outWavIndex);
    if (result == ResultOk)
        result = registerCodec(CodecRawDescription(), nullptr, nullptr);
    if (result == ResultOk)
        result = registerCodec(CodecUserDescription(), nullptr, nullptr);
    return result;
}

// release runs while the object is still whole, then the destructor, and the block goes last,
// mirroring createCodec.
void CodecFree (Codec * codec) {
    if (!codec)
        return;
    codec->release();
    codec->~Codec();
    OVRA_FREE(codec);
}

OvraResult CodecProbe (PluginFactory * factory, File * file, uint32_t mode, OvraCreateSoundInfo * info, Codec ** outCodec) {
    if (!factory || !file || !outCodec)
        return ResultInvalidParameter;
    *outCodec = nullptr;
    int count = 0;
    factory->getNumCodecs(&count);
    TagList * probeTags = nullptr;
    // This is also the answer when no registered codec suits the mode.
    OvraResult result = ResultFormat;
    for (int index = 0; index < count; ++index) {
        CodecDescription * description = nullptr;
        if (factory->getCodec(index, &description) != ResultOk)
            break;
        bool raw = description->m_type == OVRA_CODEC_TYPE_RAW;
        bool user = description->m_type == OVRA_CODEC_TYPE_USER;
        // Raw and user codecs are tried only when the mode asks for them, and then nothing else
        // is. A mode with both bits set finds no codec, since one type cannot pass both tests.
        if ((mode & ModeOpenRaw) ? !raw : raw)
            continue;
        if (user != ((mode & ModeOpenUser) != 0))
            continue;
        Codec * codec = nullptr;
        result = factory->createCodec(description, &codec);
        if (result != ResultOk)
            break;
        codec->attachFile(file);
        codec->m_createMode = codec->m_mode = mode;
        codec->m_flags |= 1;
        // A codec without an open callback counts as refusing the file.
        result = description->m_open ? description->m_open(&codec->m_state, mode, info) : ResultFormat;
        if (result == ResultOk) {
            // The accepted codec either takes over the gathered list or merges it into its own,
            // after which the emptied holder is deleted; either way the probe no longer owns it.
            if (probeTags) {
                if (!codec->m_tags) {
                    codec->m_tags = probeTags;
                } else {
                    codec->m_tags->merge(probeTags);
                    OvraDelete(probeTags);
                }
            }
            *outCodec = codec;
            return ResultOk;
        }
        // A refusing codec gives the file back untouched and its tags to
        // the probe.
        codec->m_file = nullptr;
        codec->m_state.m_file = nullptr;
        if (codec->m_tags) {
            if (!probeTags) {
                probeTags = codec->m_tags;
            } else {
                probeTags->merge(codec->m_tags);
                OvraDelete(codec->m_tags);
            }
            codec->m_tags = nullptr;
        }
        // The file was detached from both places above because CodecFree closes what the codec
        // still holds, and the next codec needs the file open.
        CodecFree(codec);
        if (result != ResultFormat && result != ResultEndOfData)
            break;
        // Running out of data counts as a refusal too, so a file too short for every codec answers
        // ResultFormat and not ResultEndOfData.
        result = ResultFormat;
    }
    // Reached only when nothing accepted the file, so the gathered tags have no codec to go to.
    if (probeTags)
        OvraDelete(probeTags);
    return result;
}

} // namespace ovra
