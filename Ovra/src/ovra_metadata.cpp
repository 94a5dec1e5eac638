// Tag lists.
#include "Ovra/src/ovra_metadata.h"
#include "Ovra/src/ovra_os.h"
#include <cstring>

namespace ovra {

namespace {

// Zero bytes kept behind text so that it can be read as a terminated string; m_dataLength does not
// count them. UTF-16 needs two, since one zero byte may be half of a character.
uint32_t TerminatorBytes (uint32_t dataType) {
    switch (dataType) {
        case OVRA_TAGDATA_STRING:
        case OVRA_TAGDATA_UTF8:
            return 1;
        case OVRA_TAGDATA_UTF16:
        case OVRA_TAGDATA_UTF16BE:
            return 2;
        default:
            return 0;
    }
}

// Holds only while m_node is the first member of Tag.
Tag * TagOf (ListNode * node) {
    return (Tag *)node;
}

// The node must be out of its ring, or not yet linked: nothing here unlinks it. A tag that add
// gave up on may lack its name or its data.
void TagFree (Tag * tag) {
    if (tag->m_name)
        OVRA_FREE(tag->m_name);
    if (tag->m_data)
        OVRA_FREE(tag->m_data);
    OVRA_FREE(tag);
}

} // namespace

OvraResult Tag::setData(const void * data, uint32_t length) {
    // Unchanged data keeps its buffer and is only marked updated. A new tag has no buffer, so even
    // an empty value allocates one.
    if (!m_data || length != m_dataLength || memcmp(m_data, data, length) != 0) {
        uint32_t room = TerminatorBytes(m_dataType);
        // With a room of 2, a length of 0xFFFFFFFE would wrap the sum to 0.
        if (length > 0xFFFFFFFFu - room)
            return ResultOutOfMemory;
        auto * copy = (uint8_t *)OVRA_ALLOC(length + room);
        if (!copy)
            return ResultOutOfMemory;
        if (length)
            memcpy(copy, data, length);
        // The old buffer goes last: a refused allocation leaves the tag as it was.
        if (m_data)
            OVRA_FREE(m_data);
        m_data = copy;
        m_dataLength = length;
    }
    m_updated = 1;
    return ResultOk;
}

TagList::TagList() {
    ListInit(&m_head);
}

TagList::~TagList() {
    while (!ListEmpty(&m_head)) {
        ListNode * node = m_head.m_next;
        ListRemove(node);
        TagFree(TagOf(node));
    }
}

OvraResult TagList::add(uint32_t tagType, const char * name, const void * data, uint32_t length, uint32_t dataType, bool unique) {
    if (!name || (!data && length))
        return ResultInvalidParameter;
    if (unique) {
        for (ListNode * node = m_head.m_next; node != &m_head; node = node->m_next) {
            Tag * tag = TagOf(node);
            if (tag->m_tagType == tagType && StrCmp(tag->m_name, name) == 0) {
                tag->m_unique = 1;
                return tag->setData(data, length);
            }
        }
    }
    auto * tag = (Tag *)OVRA_ALLOC(sizeof(Tag));
    if (!tag)
        return ResultOutOfMemory;
    tag->m_tagType = tagType;
    tag->m_dataType = dataType;
    tag->m_name = StrDup(name);
    // The tag is not linked yet, so freeing it is all the undoing needed.
    if (!tag->m_name || tag->setData(data, length) != ResultOk) {
        TagFree(tag);
        return ResultOutOfMemory;
    }
    tag->m_unique = unique;
    ListInsertBefore(&m_head, &tag->m_node);
    return ResultOk;
}

OvraResult TagList::get(const char * name, int index, TagInfo * out) {
    if (!out)
        return ResultInvalidParameter;
    int seen = 0;
    for (ListNode * node = m_head.m_next; node != &m_head; node = node->m_next) {
        Tag * tag = TagOf(node);
        if (name && StrCmp(tag->m_name, name) != 0)
            continue;
        // The index counts only tags that passed the name test: a name with index 1 skips its
        // first match.
        if (index >= 0 ? seen++ != index : !tag->m_updated)
            continue;
        *out = { tag->m_tagType, tag->m_dataType, tag->m_name, tag->m_data, tag->m_dataLength, tag->m_updated != 0 };
        // Cleared after the copy, so out still tells whether the tag was new. Its pointers lead
        // into the tag and end with the data they show.
        tag->m_updated = 0;
        return ResultOk;
    }
    return ResultTagNotFound;
}

void TagList::markUpdated(const char * name) {
    for (ListNode * node = m_head.m_next; node != &m_head; node = node->m_next) {
        Tag * tag = TagOf(node);
        if (StrCmp(tag->m_name, name) == 0) {
            tag->m_updated = 1;
            return;
        }
    }
}

OvraResult TagList::count(int * outCount, int * outUpdated) const {
    int count = 0, updated = 0;
    for (ListNode * node = m_head.m_next; node != &m_head; node = node->m_next) {
        ++count;
        updated += TagOf(node)->m_updated ? 1 : 0;
    }
    if (outCount)
        *outCount = count;
    if (outUpdated)
        *outUpdated = updated;
    return ResultOk;
}

// Each node leaves other before it is freed or linked here. If a copy fails, the tag in hand is
// gone and the rest stay in other.
OvraResult TagList::merge(TagList * other) {
    while (!ListEmpty(&other->m_head)) {
        ListNode * node = other->m_head.m_next;
        ListRemove(node);
        Tag * incoming = TagOf(node);
        Tag * existing = nullptr;
        if (incoming->m_unique) {
            for (ListNode * here = m_head.m_next; here != &m_head; here = here->m_next)
                if (StrCmp(TagOf(here)->m_name, incoming->m_name) == 0) {
                    existing = TagOf(here);
                    break;
                }
        }
        if (existing) {
            OvraResult result = existing->setData(incoming->m_data, incoming->m_dataLength);
            TagFree(incoming);
            if (result != ResultOk)
                return result;
        } else {
            ListInsertBefore(&m_head, &incoming->m_node);
        }
    }
    return ResultOk;
}

} // namespace ovra
