// Tag lists: a sound's metadata as named, typed data with an "updated"
// mark, from ID3 tags, stream headers and in-stream titles, and codecs.
#pragma once
#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_memory.h"
#include <cstdint>

namespace ovra {

constexpr uint32_t OVRA_TAG_ID3V1 = 1;
constexpr uint32_t OVRA_TAG_ID3V2 = 2;
constexpr uint32_t OVRA_TAG_ICY = 4;
constexpr uint32_t OVRA_TAG_ICE = 5;

constexpr uint32_t OVRA_TAGDATA_BINARY = 0;
constexpr uint32_t OVRA_TAGDATA_STRING = 3;
constexpr uint32_t OVRA_TAGDATA_UTF16 = 4;
constexpr uint32_t OVRA_TAGDATA_UTF16BE = 5;
constexpr uint32_t OVRA_TAGDATA_UTF8 = 6;

struct TagInfo {
    uint32_t m_tagType;
    uint32_t m_dataType;
    const char * m_name;
    const void * m_data;
    uint32_t m_dataLength;
    bool m_updated;
};

struct Tag {
    ListNode m_node;
    uint32_t m_tagType;
    uint32_t m_dataType;
    char * m_name;
    uint8_t * m_data;
    uint32_t m_dataLength;
    uint8_t m_updated;
    uint8_t m_unique;

    // Keeps a copy of exactly length bytes (and the terminator room of its
    // data type) and marks the tag updated.
    [[nodiscard]] OvraResult setData (const void * data, uint32_t length);
};

class TagList {
public:
    TagList();
    ~TagList();
    // A unique add replaces the data of a tag of the same name and type.
    [[nodiscard]] OvraResult add (uint32_t tagType, const char * name, const void * data, uint32_t length, uint32_t dataType, bool unique);
    // index >= 0: the index-th tag (of that name when one is given); < 0:
    // the first updated one. 74 when there is none. Clears the mark.
    [[nodiscard]] OvraResult get (const char * name, int index, TagInfo * out);
    OvraResult count (int * outCount, int * outUpdated) const;
    // Marks the first tag of that name updated again (after a get that was
    // not the caller's).
    void markUpdated (const char * name);
    // Moves every tag of other here: a unique one whose name exists here
    // replaces that tag's data.
    OvraResult merge (TagList * other);

private:
    ListNode m_head;
};

} // namespace ovra
