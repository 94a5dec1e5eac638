// Dynamic vertex and index buffers: shared buffers filled range by range,
// dedicated buffers for large requests, one-frame data thrown away at the
// frame's end, idle buffers recycled.
#include "engine/gr/dx9/dx9local.h"

#include "base/rtl/err.h"
#include "base/rtl/mem.h"
#include "engine/gr/grfvf.h"

#include <cstring>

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
            IDxDeviceMarkReset(context);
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
    allocator->spare.push_back(alloc);
}

// A one-frame ring's fill back to its start; the next lock discards.
void StartOver (DxBuffer * buffer) {
    buffer->fill = 0;
    buffer->discardPending = true;
}

DxBufferAlloc * NewRecord (DxBufferAllocator * allocator) {
    if (allocator->spare.empty())
        return new DxBufferAlloc{};
    DxBufferAlloc * alloc = allocator->spare.back();
    allocator->spare.pop_back();
    *alloc = {};
    return alloc;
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
    DxBufferAlloc * alloc = NewRecord(allocator);
    alloc->guardValue = BUFFER_GUARD_VALUE;
    alloc->stride = stride;
    alloc->used = size;
    DxBuffer * buffer = nullptr;
    if (size < DX_BUFFER_SHARED_LIMIT) {
        auto & shared = allocator->kinds[vertices ? 2 : 0];
        for (DxBuffer * candidate : shared) {
            if (candidate->transient != int32_t(transient))
                continue;
            // A ring holding nothing of this frame starts over rather than
            // leaving its room unused.
            if (transient && !candidate->frameBytes && size > candidate->size - candidate->fill && size <= candidate->size)
                StartOver(candidate);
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
                allocator->spare.push_back(alloc);
                return nullptr;
            }
            buffer->shared = true;
            shared.insert(shared.begin(), buffer);
            alloc->offset = 0;
            alloc->reserved = size;
        }
        buffer->fill += alloc->reserved;
        if (transient)
            buffer->frameBytes += alloc->reserved;
    } else {
        buffer = CreateBuffer(allocator, context, vertices, size, transient);
        if (!buffer) {
            allocator->spare.push_back(alloc);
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
    else if (buffer->transient && buffer->discardPending)
        flags = D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK;
    else
        flags = D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK;
    void * bits = nullptr;
    HRESULT hr = buffer->vertexBuffer ? buffer->vertexBuffer->Lock(alloc->offset, alloc->used, &bits, flags) : buffer->indexBuffer->Lock(alloc->offset, alloc->used, &bits, flags);
    if (hr == D3DERR_DRIVERINTERNALERROR) {
        IDxDeviceMarkReset(context);
        return nullptr;
    }
    if (FAILED(hr))
        return nullptr;
    buffer->lastLockedFrame = allocator->frame;
    if (flags & D3DLOCK_DISCARD)
        buffer->discardPending = false;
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
    allocator->releasing.swap(allocator->releaseList);
    for (DxBufferAlloc * alloc : allocator->releasing)
        FreeRecord(allocator, alloc);
    allocator->releasing.clear();
    allocator->walk.assign(allocator->buffers.begin(), allocator->buffers.end());
    for (DxBuffer * buffer : allocator->walk) {
        if (allocator->frame - buffer->lastUsedFrame >= DX_BUFFER_IDLE_FRAMES) {
            DestroyBuffer(allocator, buffer);
        } else if (buffer->transient) {
            // Room for half as much again as this frame's data, or the
            // ring starts over.
            if (buffer->frameBytes && buffer->size - buffer->fill < buffer->frameBytes + buffer->frameBytes / 2)
                StartOver(buffer);
            buffer->allocatedBytes = buffer->frameBytes = 0;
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
        for (DxBufferAlloc * alloc : allocator->spare)
            delete alloc;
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

// ---------------------------------------------------------------------------
// Filling the buffers of a draw

namespace {

// Bytes per vertex of an engine vertex format.
uint32_t FvfStride (uint32_t grfvf) {
    uint32_t stride = 0;
    if (grfvf & GR_FVF_POSITION)
        stride += 12;
    if (grfvf & GR_FVF_GROUP)
        stride += 4;
    for (uint32_t bit : { GR_FVF_NORMAL, GR_FVF_TANGENT, GR_FVF_BITANGENT, GR_FVF_TANGENT_FRAME }) {
        if (grfvf & bit)
            stride += 12;
    }
    if (grfvf & GR_FVF_DIFFUSE)
        stride += 4;
    uint32_t sets = (grfvf & 0xff00) >> 8;
    unsigned count = 0;
    while (sets) {
        ++count;
        sets >>= 1;
    }
    return stride + 8 * count;
}

} // namespace

void IDxBufferSortTriangles (uint16_t * indices, unsigned indexCount, const float * values, uint32_t recordFlags) {
    if (indexCount < 6)
        return;
    unsigned triangles = indexCount / 3;
    struct Triangle {
        float key;
        uint16_t index[3];
    };
    std::vector<Triangle> list(triangles);
    for (unsigned t = 0; t < triangles; ++t) {
        const uint16_t * tri = indices + 3 * t;
        float a = values[tri[0]], b = values[tri[1]], c = values[tri[2]];
        float key;
        if (recordFlags & 0x20000)
            key = std::min(a, std::min(b, c));
        else if (recordFlags & 0x40000)
            key = a + b + c;
        else if (recordFlags & 0x80000)
            key = std::max(a, std::max(b, c));
        else
            FATAL("func");
        list[t] = { key, { tri[0], tri[1], tri[2] } };
    }
    std::sort(list.begin(), list.end(), [] (const Triangle & x, const Triangle & y) {
        if (x.key != y.key)
            return x.key > y.key;
        return std::lexicographical_compare(x.index, x.index + 3, y.index, y.index + 3);
    });
    for (unsigned t = 0; t < triangles; ++t)
        std::copy(list[t].index, list[t].index + 3, indices + 3 * t);
}

bool IDxBufferFillDynamic (DxContext * context, uint32_t dynamicId, uint32_t modelId, unsigned submodel, uint32_t viewId, uint32_t recordFlags, DxBufferFill * out) {
    DxBufferAllocator * allocator = IDxBufferGetAllocator(context);
    *out = {};
    uint32_t grfvf = IDxCore().DdiDynamicGetFvf(dynamicId);
    uint32_t fvf = IDxFvfToD3D(grfvf);
    ASSERT(fvf);
    uint32_t stride = FvfStride(grfvf);
    unsigned vertexCount = IDxCore().DdiDynamicGetVertexCount(dynamicId);
    out->vertexCount = vertexCount;
    out->vertices = IDxBufferAlloc(allocator, context, true, stride, vertexCount, true);
    if (out->vertices)
        out->vertices->fvf = int32_t(fvf);
    void * vertexBits = out->vertices ? IDxBufferLock(context, out->vertices) : nullptr;
    const GrMatrix * matrix = nullptr;
    IDxCore().DdiModelGetTransform(modelId, submodel, &matrix);
    unsigned indexCount = IDxCore().DdiDynamicGetIndexCount(dynamicId);
    void * indexBits = nullptr;
    if (indexCount) {
        out->indices = IDxBufferAlloc(allocator, context, false, 2, indexCount, true);
        indexBits = out->indices ? IDxBufferLock(context, out->indices) : nullptr;
    }
    bool filled = false;
    if (vertexBits && (!indexCount || indexBits)) {
        bool world = false;
        IDxCore().DdiDynamicFill(vertexCount, vertexBits, grfvf, indexCount, static_cast<uint16_t *>(indexBits), dynamicId, viewId, matrix, &world, recordFlags);
        out->worldSpace = world;
        filled = true;
    }
    if (vertexBits)
        IDxBufferUnlock(out->vertices);
    if (indexBits)
        IDxBufferUnlock(out->indices);
    return filled;
}

bool IDxBufferFillGeoset (DxContext * context, uint32_t geosetId, uint32_t modelId, unsigned submodel, uint32_t viewId, uint32_t recordFlags, uint32_t shaderFlags, DxBufferFill * out) {
    DxBufferAllocator * allocator = IDxBufferGetAllocator(context);
    *out = {};
    if (context->geosetIndices.size() <= geosetId)
        context->geosetIndices.resize(geosetId + 1);
    if (context->geosetVertices.size() <= geosetId)
        context->geosetVertices.resize(geosetId + 1);
    auto & vb = context->geosetVertices[geosetId];
    auto & ib = context->geosetIndices[geosetId];
    bool sorted = (recordFlags & 0xE0000) != 0;
    bool rebuildVertices = true, rebuildIndices = true;
    if (vb.alloc) {
        ASSERT(vb.alloc->guardValue == BUFFER_GUARD_VALUE);
        ASSERT(vb.alloc->fvf != 0);
        if (vb.alloc->owner) {
            rebuildVertices = false;
        } else {
            IDxBufferAllocRelease(allocator, vb.alloc);
            vb = {};
        }
    }
    if (ib.alloc) {
        ASSERT(ib.alloc->guardValue == BUFFER_GUARD_VALUE);
        ASSERT(ib.alloc->fvf == 0);
        if (ib.alloc->owner && !sorted) {
            rebuildIndices = false;
        } else {
            IDxBufferAllocRelease(allocator, ib.alloc);
            ib = {};
        }
    }
    unsigned indexCount = 0, rangeVertexCount = 0;
    const uint16_t * indices = nullptr;
    if (rebuildVertices || rebuildIndices)
        IDxCore().DdiGeosetGetIndices(geosetId, &indexCount, &indices, &rangeVertexCount);
    bool cached = false;
    if (rebuildVertices) {
        unsigned vertexCount = 0;
        const void * vertices = nullptr;
        uint32_t source = 0;
        IDxCore().DdiGeosetGetVertices(geosetId, &vertexCount, &vertices, &source);
        uint32_t dest = source;
        if (((shaderFlags & 0x80000) && !(source & GR_FVF_DIFFUSE)) || (shaderFlags & 0x100000))
            dest |= GR_FVF_NORMAL;
        constexpr uint32_t FRAME_PARTS = GR_FVF_NORMAL | GR_FVF_TANGENT | GR_FVF_BITANGENT;
        if ((shaderFlags & 0x200000) && (!(source & GR_FVF_TANGENT_FRAME) || (source & FRAME_PARTS) == FRAME_PARTS))
            dest = (dest & ~FRAME_PARTS) | GR_FVF_TANGENT_FRAME;
        uint32_t groups = 0;
        if ((source & GR_FVF_GROUP) && vertexCount)
            memcpy(&groups, static_cast<const uint8_t *>(vertices) + (vertexCount - 1) * FvfStride(source) + 12, 4);
        bool skinning = (dest & GR_FVF_GROUP) && ((context->adapter.compatFlags & 0x20000) || groups >= context->maxHardwareBones);
        const GrMatrix * matrix = nullptr;
        if (skinning) {
            dest &= ~GR_FVF_GROUP;
            IDxCore().DdiModelGetTransform(modelId, submodel, &matrix);
        }
        unsigned count = skinning ? rangeVertexCount : vertexCount;
        IDx9::DxBufferAlloc * alloc = IDxBufferAlloc(allocator, context, true, FvfStride(dest), count, skinning);
        if (alloc) {
            alloc->fvf = int32_t(IDxFvfToD3D(dest));
            if (void * bits = IDxBufferLock(context, alloc)) {
                IDxCore().DdiConvertFvf(bits, dest, vertices, source, count, matrix);
                IDxBufferUnlock(alloc);
                bool world = (source & GR_FVF_GROUP) && !(dest & GR_FVF_GROUP);
                out->vertices = alloc;
                out->worldSpace = world;
                if (!skinning) {
                    vb = { alloc, uint32_t(dest), world };
                    cached = true;
                }
            } else if (!skinning) {
                IDxBufferAllocRelease(allocator, alloc);
            }
        }
    } else {
        out->vertices = vb.alloc;
        out->worldSpace = vb.worldSpace != 0;
    }
    if (rebuildIndices) {
        std::vector<uint16_t> & scratch = context->fillIndices;
        scratch.assign(indices, indices + indexCount);
        if (sorted) {
            unsigned vertexCount = 0;
            const void * vertices = nullptr;
            uint32_t source = 0;
            IDxCore().DdiGeosetGetVertices(geosetId, &vertexCount, &vertices, &source);
            const float(*rows)[4] = nullptr;
            IDxCore().DdiViewGetDepthRows(viewId, modelId, submodel, &rows);
            std::vector<float> & values = context->fillPlaneValues;
            values.assign(vertexCount, 0.0f);
            if (rows && vertexCount)
                IDxCore().DdiFvfComputePlaneValues(values.data(), vertices, source, vertexCount, reinterpret_cast<const GrPlane *>(rows));
            IDxBufferSortTriangles(scratch.data(), indexCount, values.data(), recordFlags);
        }
        IDx9::DxBufferAlloc * alloc = indexCount ? IDxBufferAlloc(allocator, context, false, 2, indexCount, sorted) : nullptr;
        if (alloc) {
            if (void * bits = IDxBufferLock(context, alloc)) {
                memcpy(bits, scratch.data(), indexCount * 2);
                IDxBufferUnlock(alloc);
                out->indices = alloc;
                if (!sorted) {
                    ib = { alloc, rangeVertexCount };
                    cached = true;
                }
            } else if (!sorted) {
                IDxBufferAllocRelease(allocator, alloc);
            }
        }
        out->vertexCount = rangeVertexCount;
    } else {
        out->indices = ib.alloc;
        out->vertexCount = ib.vertexCount;
    }
    if (cached)
        IDxCore().DdiIdSetResident(context->deviceSlot, DDI_ID_GEOSET, geosetId);
    IDxCore().DdiPerfAddCounter(out->worldSpace ? 15 : 14, int(out->vertexCount));
    return out->vertices && (out->indices || !indexCount);
}
