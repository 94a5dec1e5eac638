// The plug-in factory and the codec probe.
#include "Ovra/src/ovra_pluginfactory.h"
#include <cstring>

namespace ovra {

namespace {

// A registered output or DSP description: a byte copy behind a list node.
struct BlobNode {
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

ListNode * At (ListNode * head, int index) {
    if (index < 0)
        return nullptr;
    ListNode * node = head->m_next;
    for (; node != head && index > 0; --index)
        node = node->m_next;
    return node == head ? nullptr : node;
}

OvraResult RegisterBlob (ListNode * head, const void * description, uint32_t bytes, uint32_t type, uint32_t * outType, int * outIndex) {
    if (!description || bytes == 0 || bytes > 0x10000)
        return OVRA_RESULT_INVALID_PARAMETER;
    auto * node = (BlobNode *)OVRA_ALLOC(sizeof(BlobNode) + bytes);
    if (!node)
        return OVRA_RESULT_OUT_OF_MEMORY;
    node->m_bytes = bytes;
    memcpy(node + 1, description, bytes);
    if (outIndex)
        *outIndex = Count(head);
    ListInsertBefore(head, &node->m_node);
    if (outType)
        *outType = type;
    return OVRA_RESULT_OK;
}

void FreeAll (ListNode * head) {
    while (!ListEmpty(head)) {
        ListNode * node = head->m_next;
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
    if (!path || StrLen(path) >= OVRA_PLUGIN_PATH_CHARS)
        return OVRA_RESULT_INVALID_PARAMETER;
    StrCopy(m_path, path);
    return OVRA_RESULT_OK;
}

OvraResult PluginFactory::registerCodec(const CodecDescription * description, uint32_t * outType, int * outIndex) {
    if (!description)
        return OVRA_RESULT_INVALID_PARAMETER;
    auto * node = (CodecNode *)OVRA_ALLOC(sizeof(CodecNode));
    if (!node)
        return OVRA_RESULT_OUT_OF_MEMORY;
    node->m_description = *description;
    ListInit(&node->m_description.m_node);
    node->m_description.m_reserved14 = 0;
    if (outIndex)
        *outIndex = Count(&m_codecs);
    ListInsertBefore(&m_codecs, &node->m_node);
    if (outType)
        *outType = OVRA_PLUGIN_CODEC;
    return OVRA_RESULT_OK;
}

OvraResult PluginFactory::registerDSP(const DspDescription * description, uint32_t bytes, uint32_t * outType, int * outIndex) {
    return RegisterBlob(&m_dsps, description, bytes, OVRA_PLUGIN_DSP, outType, outIndex);
}

OvraResult PluginFactory::registerOutput(const OutputDescription * description, uint32_t bytes, uint32_t * outType, int * outIndex) {
    return RegisterBlob(&m_outputs, description, bytes, OVRA_PLUGIN_OUTPUT, outType, outIndex);
}

OvraResult PluginFactory::getNumCodecs(int * outCount) const {
    if (!outCount)
        return OVRA_RESULT_INVALID_PARAMETER;
    *outCount = Count(&m_codecs);
    return OVRA_RESULT_OK;
}

OvraResult PluginFactory::getNumDSPs(int * outCount) const {
    if (!outCount)
        return OVRA_RESULT_INVALID_PARAMETER;
    *outCount = Count(&m_dsps);
    return OVRA_RESULT_OK;
}

OvraResult PluginFactory::getNumOutputs(int * outCount) const {
    if (!outCount)
        return OVRA_RESULT_INVALID_PARAMETER;
    *outCount = Count(&m_outputs);
    return OVRA_RESULT_OK;
}

OvraResult PluginFactory::getCodec(int index, CodecDescription ** outDescription) {
    if (!outDescription)
        return OVRA_RESULT_INVALID_PARAMETER;
    ListNode * node = At(&m_codecs, index);
    if (!node)
        return OVRA_RESULT_PLUGIN_MISSING;
    *outDescription = &((CodecNode *)node)->m_description;
    return OVRA_RESULT_OK;
}

OvraResult PluginFactory::getDSP(int index, const void ** outDescription) {
    if (!outDescription)
        return OVRA_RESULT_INVALID_PARAMETER;
    ListNode * node = At(&m_dsps, index);
    if (!node)
        return OVRA_RESULT_PLUGIN_MISSING;
    *outDescription = (BlobNode *)node + 1;
    return OVRA_RESULT_OK;
}

OvraResult PluginFactory::getOutput(int index, const void ** outDescription) {
    if (!outDescription)
        return OVRA_RESULT_INVALID_PARAMETER;
    ListNode * node = At(&m_outputs, index);
    if (!node)
        return OVRA_RESULT_PLUGIN_MISSING;
    *outDescription = (BlobNode *)node + 1;
    return OVRA_RESULT_OK;
}

OvraResult PluginFactory::unregister(uint32_t pluginType, int index) {
    ListNode * head = pluginType == OVRA_PLUGIN_CODEC ? &m_codecs : pluginType == OVRA_PLUGIN_DSP ? &m_dsps
        : pluginType == OVRA_PLUGIN_OUTPUT                                                        ? &m_outputs
                                                                                                  : nullptr;
    if (!head)
        return OVRA_RESULT_INVALID_PARAMETER;
    ListNode * node = At(head, index);
    if (!node)
        return OVRA_RESULT_PLUGIN_MISSING;
    ListRemove(node);
    OVRA_FREE(node);
    return OVRA_RESULT_OK;
}

OvraResult PluginFactory::createCodec(const CodecDescription * description, Codec ** outCodec) {
    if (!description || !outCodec)
        return OVRA_RESULT_INVALID_PARAMETER;
    *outCodec = nullptr;
    uint32_t bytes = description->m_objectSize;
    if (bytes < sizeof(Codec))
        bytes = sizeof(Codec);
    if (bytes < OVRA_CODEC_MIN_OBJECT_BYTES)
        bytes = OVRA_CODEC_MIN_OBJECT_BYTES;
    if (bytes > 0x100000)
        return OVRA_RESULT_INVALID_PARAMETER;
    void * block = OVRA_ALLOC(bytes);
    if (!block)
        return OVRA_RESULT_OUT_OF_MEMORY;
    auto * codec = new (block) Codec();
    codec->m_description = *description;
    ListInit(&codec->m_description.m_node);
    if (!codec->m_description.m_getWaveFormat)
        codec->m_description.m_getWaveFormat = CodecDefaultGetWaveFormat;
    *outCodec = codec;
    return OVRA_RESULT_OK;
}

OvraResult PluginFactory::createDSP(const DspDescription * description, void **) {
    return description ? OVRA_RESULT_PLUGIN_MISSING : OVRA_RESULT_INVALID_PARAMETER;
}

OvraResult PluginFactory::createOutput(const OutputDescription * description, void **) {
    return description ? OVRA_RESULT_PLUGIN_MISSING : OVRA_RESULT_INVALID_PARAMETER;
}

OvraResult PluginFactory::registerBuiltinCodecs(int * outWavIndex) {
    OvraResult result = registerCodec(CodecTagDescription(), nullptr, nullptr);
    if (result == OVRA_RESULT_OK)
        result = registerCodec(CodecWavDescription(), nullptr, outWavIndex);
    if (result == OVRA_RESULT_OK)
        result = registerCodec(CodecRawDescription(), nullptr, nullptr);
    if (result == OVRA_RESULT_OK)
        result = registerCodec(CodecUserDescription(), nullptr, nullptr);
    return result;
}

namespace {

void CodecFree (Codec * codec) {
    codec->release();
    codec->~Codec();
    OVRA_FREE(codec);
}

} // namespace

OvraResult CodecProbe (PluginFactory * factory, File * file, uint32_t mode, OvraCreateSoundInfo * info, Codec ** outCodec) {
    if (!factory || !file || !outCodec)
        return OVRA_RESULT_INVALID_PARAMETER;
    *outCodec = nullptr;
    int count = 0;
    factory->getNumCodecs(&count);
    TagList * probeTags = nullptr;
    OvraResult result = OVRA_RESULT_FORMAT;
    for (int index = 0; index < count; ++index) {
        CodecDescription * description = nullptr;
        if (factory->getCodec(index, &description) != OVRA_RESULT_OK)
            break;
        bool raw = description->m_type == OVRA_CODEC_TYPE_RAW;
        bool user = description->m_type == OVRA_CODEC_TYPE_USER;
        if ((mode & OVRA_MODE_OPEN_RAW) ? !raw : raw)
            continue;
        if (user != ((mode & OVRA_MODE_OPEN_USER) != 0))
            continue;
        Codec * codec = nullptr;
        result = factory->createCodec(description, &codec);
        if (result != OVRA_RESULT_OK)
            break;
        codec->attachFile(file);
        codec->m_createMode = codec->m_mode = mode;
        codec->m_flags |= 1;
        result = description->m_open ? description->m_open(&codec->m_state, mode, info) : OVRA_RESULT_FORMAT;
        if (result == OVRA_RESULT_OK) {
            if (probeTags) {
                if (!codec->m_tags) {
                    codec->m_tags = probeTags;
                } else {
                    codec->m_tags->merge(probeTags);
                    OvraDelete(probeTags);
                }
            }
            *outCodec = codec;
            return OVRA_RESULT_OK;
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
        CodecFree(codec);
        if (result != OVRA_RESULT_FORMAT && result != OVRA_RESULT_END_OF_DATA)
            break;
        result = OVRA_RESULT_FORMAT;
    }
    if (probeTags)
        OvraDelete(probeTags);
    return result;
}

} // namespace ovra
