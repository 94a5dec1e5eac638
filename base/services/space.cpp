// The scratch buffer pool: a max-heap of free buffers by size and a hash of
// every buffer by address, under one lock.
#include "base/services/space.h"

#include "base/os/win32/oscritsect.h"
#include "base/rtl/err.h"
#include "base/rtl/hash.h"
#include "base/rtl/mem.h"
#include "base/rtl/priq.h"

#include <cstddef>

namespace {

struct SpaceBuf {
    void * memory;
    TPriorityLink<SpaceBuf> priority; // the size, while free
    uint32_t size;
    THashLink<SpaceBuf> hashLink;

    uint32_t GetKey () const { return (uint32_t)(uintptr_t)memory; }
};

class CSpacePool {
public:
    CritSect m_lock;
    TPriq<SpaceBuf> m_free;
    THash<SpaceBuf> m_known;

    CSpacePool();
    ~CSpacePool();
};

} // namespace

CSpacePool::CSpacePool()
    : m_free(TPriq<SpaceBuf>::PriqOrderLargest, LinkOffsetOf(&SpaceBuf::priority)), m_known(LinkOffsetOf(&SpaceBuf::hashLink), 8) {
    CritSectInit(&m_lock);
}

CSpacePool::~CSpacePool() {
    for (SpaceBuf * buf = m_known.HashHead(); buf; buf = m_known.HashNext(buf)) {
        bool spaceReleased = buf->priority.IsLinked();
        ASSERT(spaceReleased);
    }
    m_free.PriqClear();
    while (SpaceBuf * buf = m_known.HashHead()) {
        m_known.HashRemove(buf);
        MemFree(buf->memory);
        delete buf;
    }
    CritSectDelete(&m_lock);
}

static CSpacePool s_pool;

static void AddKnown (SpaceBuf * buf) {
    s_pool.m_known.HashAdd(buf, HashKeyDword(buf->GetKey()));
}

void * SpaceAlloc (unsigned bytes, bool zero) {
    ASSERT(bytes > 0);
    SpaceBuf * buf = nullptr;
    {
        CCritSectLock lock(&s_pool.m_lock);
        if (bytes <= SPACE_KEEP_BYTES && (buf = s_pool.m_free.PriqRoot()) != nullptr) {
            s_pool.m_free.PriqRemoveAt(0);
            if (buf->size < bytes) {
                // Too small: resize it to exactly the request under its new
                // address.
                s_pool.m_known.HashRemove(buf);
                void * memory = MemRealloc(buf->memory, bytes, MEM_FLAG_IN_PLACE, __FILE__, __LINE__);
                if (!memory) {
                    MemFree(buf->memory);
                    memory = ALLOC(bytes);
                }
                ASSERT(memory != nullptr);
                buf->memory = memory;
                buf->size = bytes;
                AddKnown(buf);
            }
        } else {
            buf = new SpaceBuf;
            buf->memory = ALLOC(bytes);
            buf->size = bytes;
            AddKnown(buf);
        }
        buf->priority.m_priority = buf->size;
    }
    if (zero)
        MemZero(buf->memory, bytes);
    return buf->memory;
}

void SpaceFree (void * space_) {
    CCritSectLock lock(&s_pool.m_lock);
    SpaceBuf * space = s_pool.m_known.HashFind((uint32_t)(uintptr_t)space_);
    ASSERT(space);
    ASSERT(!space->priority.IsLinked());
    if (space->size <= SPACE_KEEP_BYTES) {
        space->priority.m_priority = space->size;
        s_pool.m_free.PriqAdd(space);
        return;
    }
    s_pool.m_known.HashRemove(space);
    MemFree(space->memory);
    delete space;
}

void SpaceGetCounts (unsigned * known, unsigned * free) {
    CCritSectLock lock(&s_pool.m_lock);
    unsigned count = 0;
    for (SpaceBuf * buf = s_pool.m_known.HashHead(); buf; buf = s_pool.m_known.HashNext(buf))
        ++count;
    *known = count;
    *free = s_pool.m_free.Count();
}
