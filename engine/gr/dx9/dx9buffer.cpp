// Dynamic vertex and index buffers: shared buffers filled range by range,
// dedicated buffers for large requests, one-frame data thrown away at the
// frame's end, idle buffers recycled.
#include "engine/gr/dx9/dx9local.h"

#include "base/rtl/err.h"
#include "base/rtl/mem.h"

#include <algorithm>

using IDx9::DxBufferAlloc;

namespace {

constexpr uint32_t DEAD_GUARD = 0xDEADBEEF;

template <class T>
void Remove (std::vector<T *> & list, T * item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

void Orphan (DxBuffer * buffer) {
    for (DxBufferAlloc * alloc : buffer->allocations)
        alloc->owner = nullptr;
    buffer->allocations.clear();
}

void DestroyBuffer (DxBufferAllocator * allocator, DxBuffer * buffer) {
    if (buffer->indexBuffer)
        buffer->indexBuffer->Release();
    if (buffer->vertexBuffer)
        buffer->vertexBuffer->Release();
    Orphan(buffer);
    Remove(allocator->buffers, buffer);
    for (auto & kind : allocator->kinds)
        Remove(kind, buffer);
    delete buffer;
}

DxBuffer * CreateBuffer (DxBufferAllocator * allocator, DxContext * context, bool vertices, uint32_t size, bool transient) {
    auto * buffer = new DxBuffer{};
    buffer->size = size;
    buffer->transient = transient;
    buffer->lastUsedFrame = allocator->frame;
    DWORD usage = D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC | (context->softwareVertexProcessing ? D3DUSAGE_SOFTWAREPROCESSING : 0);
    const D3DPOOL pools[3] = { D3DPOOL_DEFAULT, D3DPOOL_DEFAULT, D3DPOOL_SYSTEMMEM };
    HRESULT hr = E_FAIL;
    for (unsigned attempt = 0; attempt < 3; ++attempt) {
        if (attempt == 1)
            context->device->EvictManagedResources();
        if (vertices)
            hr = context->device->CreateVertexBuffer(size, usage, 0, pools[attempt], &buffer->vertexBuffer, nullptr);
        else
            hr = context->device->CreateIndexBuffer(size, usage, D3DFMT_INDEX16, pools[attempt], &buffer->indexBuffer, nullptr);
        if (SUCCEEDED(hr) || hr == D3DERR_DRIVERINTERNALERROR)
            break;
    }
    if (FAILED(hr)) {
        delete buffer;
        if (hr == D3DERR_DRIVERINTERNALERROR)
            context->needsReset = 1;
        else if (hr == E_OUTOFMEMORY)
            MemReportOutOfMemory(__FILE__, __LINE__);
        return nullptr;
    }
    allocator->buffers.push_back(buffer);
    return buffer;
}

void Touch (DxBufferAllocator * allocator, DxBuffer * buffer) {
    buffer->lastUsedFrame = allocator->frame;
    Remove(allocator->buffers, buffer);
    allocator->buffers.push_back(buffer);
}

void FreeRecord (DxBufferAllocator * allocator, DxBufferAlloc * alloc) {
    ASSERT(alloc->guardValue == BUFFER_GUARD_VALUE);
    if (DxBuffer * buffer = alloc->owner) {
        Remove(buffer->allocations, alloc);
        if (alloc->reserved == buffer->size && !buffer->shared)
            DestroyBuffer(allocator, buffer);
        else
            buffer->allocatedBytes -= alloc->reserved;
    }
    alloc->guardValue = DEAD_GUARD;
    alloc->owner = nullptr;
    Remove(allocator->allocations, alloc);
    delete alloc;
}

} // namespace

DxBufferAllocator * IDxBufferGetAllocator (DxContext * context) {
    if (!context->bufferAllocator) {
        context->bufferAllocator = new DxBufferAllocator{};
        context->bufferAllocator->frame = 1;
    }
    return context->bufferAllocator;
}

DxBufferAlloc * IDxBufferAlloc (DxBufferAllocator * allocator, DxContext * context, bool vertices, uint32_t stride, uint32_t count, bool transient) {
    ASSERT(stride);
    uint64_t wide = uint64_t(stride) * count;
    if (!wide || wide > 0x7fffffff)
        return nullptr;
    uint32_t size = uint32_t(wide);
    auto * alloc = new DxBufferAlloc{};
    alloc->guardValue = BUFFER_GUARD_VALUE;
    alloc->stride = stride;
    alloc->used = size;
    DxBuffer * buffer = nullptr;
    if (size < DX_BUFFER_SHARED_LIMIT) {
        auto & shared = allocator->kinds[vertices ? 2 : 0];
        for (DxBuffer * candidate : shared) {
            if (candidate->transient != int32_t(transient))
                continue;
            uint32_t padding = (stride - candidate->fill % stride) % stride;
            if (size + padding <= candidate->size - candidate->fill) {
                buffer = candidate;
                alloc->offset = candidate->fill + padding;
                alloc->reserved = size + padding;
                break;
            }
        }
        if (!buffer) {
            buffer = CreateBuffer(allocator, context, vertices, DX_BUFFER_SHARED_SIZE, transient);
            if (!buffer) {
                delete alloc;
                return nullptr;
            }
            buffer->shared = true;
            shared.insert(shared.begin(), buffer);
            alloc->offset = 0;
            alloc->reserved = size;
        }
        buffer->fill += alloc->reserved;
    } else {
        buffer = CreateBuffer(allocator, context, vertices, size, transient);
        if (!buffer) {
            delete alloc;
            return nullptr;
        }
        allocator->kinds[vertices ? 3 : 1].push_back(buffer);
        alloc->offset = 0;
        alloc->reserved = size;
    }
    buffer->allocatedBytes += alloc->reserved;
    alloc->owner = buffer;
    buffer->allocations.push_back(alloc);
    allocator->allocations.push_back(alloc);
    if (transient)
        allocator->releaseList.push_back(alloc);
    return alloc;
}

void IDxBufferAllocRelease (DxBufferAllocator * allocator, DxBufferAlloc * alloc) {
    ASSERT(alloc->guardValue == BUFFER_GUARD_VALUE);
    allocator->releaseList.push_back(alloc);
}

void * IDxBufferLock (DxContext * context, DxBufferAlloc * alloc) {
    DxBuffer * buffer = alloc->owner;
    if (!buffer)
        return nullptr;
    DxBufferAllocator * allocator = context->bufferAllocator;
    DWORD flags;
    if (context->adapter.compatFlags & 0x100)
        flags = 0;
    else if (buffer->transient && buffer->lastLockedFrame != allocator->frame)
        flags = D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK;
    else
        flags = D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK;
    void * bits = nullptr;
    HRESULT hr = buffer->vertexBuffer ? buffer->vertexBuffer->Lock(alloc->offset, alloc->used, &bits, flags) : buffer->indexBuffer->Lock(alloc->offset, alloc->used, &bits, flags);
    if (hr == D3DERR_DRIVERINTERNALERROR) {
        context->needsReset = 1;
        return nullptr;
    }
    if (FAILED(hr))
        return nullptr;
    buffer->lastLockedFrame = allocator->frame;
    return bits;
}

void IDxBufferUnlock (DxBufferAlloc * alloc) {
    if (DxBuffer * buffer = alloc->owner) {
        if (buffer->vertexBuffer)
            buffer->vertexBuffer->Unlock();
        else
            buffer->indexBuffer->Unlock();
    }
}

void IDxBufferAllocGetRange (const DxBufferAlloc * alloc, uint32_t * first, uint32_t * count) {
    ASSERT((alloc->offset % alloc->stride) == 0);
    ASSERT((alloc->used % alloc->stride) == 0);
    *first = alloc->offset / alloc->stride;
    *count = alloc->used / alloc->stride;
}

void IDxBufferSelectVertices (DxContext * context, DxBufferAlloc * alloc) {
    ASSERT(alloc->guardValue == BUFFER_GUARD_VALUE);
    ASSERT(context->bufferAllocator);
    ASSERT(alloc->owner && alloc->owner->vertexBuffer);
    ASSERT(alloc->fvf);
    Touch(context->bufferAllocator, alloc->owner);
    if (context->selectedVertexBuffer != alloc->owner->vertexBuffer || context->selectedStride != alloc->stride) {
        DX_CHECK(context->device->SetStreamSource(0, alloc->owner->vertexBuffer, 0, alloc->stride));
        context->selectedVertexBuffer = alloc->owner->vertexBuffer;
        context->selectedStride = alloc->stride;
    }
}

void IDxBufferSelectIndices (DxContext * context, DxBufferAlloc * alloc) {
    ASSERT(alloc->guardValue == BUFFER_GUARD_VALUE);
    ASSERT(context->bufferAllocator);
    ASSERT(alloc->owner && alloc->owner->indexBuffer);
    Touch(context->bufferAllocator, alloc->owner);
    if (context->selectedIndexBuffer != alloc->owner->indexBuffer) {
        DX_CHECK(context->device->SetIndices(alloc->owner->indexBuffer));
        context->selectedIndexBuffer = alloc->owner->indexBuffer;
    }
}

void IDxBufferFrame (DxContext * context) {
    DxBufferAllocator * allocator = context->bufferAllocator;
    if (!allocator)
        return;
    std::vector<DxBufferAlloc *> release;
    release.swap(allocator->releaseList);
    for (DxBufferAlloc * alloc : release)
        FreeRecord(allocator, alloc);
    for (DxBuffer * buffer : std::vector<DxBuffer *>(allocator->buffers)) {
        if (allocator->frame - buffer->lastUsedFrame >= DX_BUFFER_IDLE_FRAMES) {
            DestroyBuffer(allocator, buffer);
        } else if (buffer->transient) {
            buffer->fill = buffer->allocatedBytes = 0;
        } else if (buffer->fill > (buffer->size * 3 >> 2) && buffer->allocatedBytes < (buffer->size >> 2)) {
            Orphan(buffer);
            buffer->fill = buffer->allocatedBytes = 0;
            void * bits = nullptr;
            if (buffer->vertexBuffer && SUCCEEDED(buffer->vertexBuffer->Lock(0, 0, &bits, D3DLOCK_DISCARD)))
                buffer->vertexBuffer->Unlock();
            else if (buffer->indexBuffer && SUCCEEDED(buffer->indexBuffer->Lock(0, 0, &bits, D3DLOCK_DISCARD)))
                buffer->indexBuffer->Unlock();
        }
    }
    if (++allocator->frame == 0)
        allocator->frame = 1;
}

void IDxBufferReleaseAll (DxContext * context) {
    ASSERT(!context->drawInBatch);
    if (DxBufferAllocator * allocator = context->bufferAllocator) {
        for (DxBuffer * buffer : std::vector<DxBuffer *>(allocator->buffers))
            DestroyBuffer(allocator, buffer);
        for (DxBufferAlloc * alloc : allocator->allocations) {
            alloc->guardValue = DEAD_GUARD;
            delete alloc;
        }
        delete allocator;
        context->bufferAllocator = nullptr;
    }
    context->geosetIndices.clear();
    context->geosetVertices.clear();
    context->selectedVertexBuffer = nullptr;
    context->selectedIndexBuffer = nullptr;
    context->selectedStride = 0;
}

void IDxBufferFreeGeoset (DxContext * context, uint32_t geosetId) {
    DxBufferAllocator * allocator = context->bufferAllocator;
    if (geosetId < context->geosetIndices.size() && context->geosetIndices[geosetId].alloc) {
        if (allocator)
            IDxBufferAllocRelease(allocator, context->geosetIndices[geosetId].alloc);
        context->geosetIndices[geosetId] = {};
    }
    if (geosetId < context->geosetVertices.size() && context->geosetVertices[geosetId].alloc) {
        if (allocator)
            IDxBufferAllocRelease(allocator, context->geosetVertices[geosetId].alloc);
        context->geosetVertices[geosetId] = {};
    }
}
