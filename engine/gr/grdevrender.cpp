// Model rendering: queued submodels filed into sort groups by their
// material's sort order, each group ordered by its sort type, lit, and
// written as draw batches into the device's queue 2.
#include "engine/gr/grdev.h"

#include "engine/gr/grddi.h"
#include "engine/gr/grdyn.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grperf.h"

#include "base/rtl/err.h"
#include "base/rtl/mem.h"

#include <algorithm>
#include <limits>

namespace {

constexpr uint32_t NONE = 0xffffffff;
constexpr float INF = std::numeric_limits<float>::infinity();
// The light module keeps no ambient colour: batches carry black.
constexpr uint32_t AMBIENT_COLOR = 0;

// The sort type of each sort order: 1 near first by state, 2 far first,
// 3 by state only.
constexpr unsigned s_sortType[GR_SORTS] = { 0, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 2, 2 };

// One set of groups serves all calls and devices, so two renders must not overlap. Render empties
// the groups before filing; they hold pointers to submodels that live elsewhere.
TArray<GrSubmodel *> * Groups () {
    static TArray<GrSubmodel *> s_groups[GR_SORTS] = { TArray<GrSubmodel *>(64), TArray<GrSubmodel *>(64), TArray<GrSubmodel *>(64), TArray<GrSubmodel *>(64), TArray<GrSubmodel *>(64), TArray<GrSubmodel *>(64),
        TArray<GrSubmodel *>(64), TArray<GrSubmodel *>(64), TArray<GrSubmodel *>(64), TArray<GrSubmodel *>(64), TArray<GrSubmodel *>(64), TArray<GrSubmodel *>(64), TArray<GrSubmodel *>(64),
        TArray<GrSubmodel *>(64), TArray<GrSubmodel *>(64), TArray<GrSubmodel *>(64), TArray<GrSubmodel *>(64) };
    return s_groups;
}

// The nearest depth of the call's entries by collage id and by shader id.
TArray<float> s_collageDepth(64);
// Both tables are indexed directly by id and outlive the call. Render refills them with INF before
// lowering them, unless bit 0x1 of its flags is set.
TArray<float> s_shaderDepth(64);
// The entries in drawing order.
TArray<GrSubmodel *> s_chain(256);

// Makes slot id readable and fills only the slots it adds: with a count of 3 and id 6 the count
// becomes 7 and slots 3 to 6 take fill.
void Cover (TArray<float> * table, uint32_t id, float fill) {
    unsigned count = table->Count();
    if (id < count)
        return;
    table->ArraySetCount(id + 1);
    std::fill(table->Ptr() + count, table->Ptr() + id + 1, fill);
}

// Cover runs first because the id may be new to the table; its INF then gives way to any finite
// depth, leaving the smallest.
void Lower (TArray<float> * table, uint32_t id, float depth) {
    Cover(table, id, INF);
    if (depth < (*table)[id])
        (*table)[id] = depth;
}

bool ByState (const GrSubmodel * a, const GrSubmodel * b) {
    if (a->shaderId != b->shaderId)
        return a->shaderId < b->shaderId;
    if (a->collageId != b->collageId)
        return a->collageId < b->collageId;
    return a->viewId < b->viewId;
}

// Ranks whole shaders, then whole collages, by their nearest entry in the call, not by the entry's
// own distance: if shader 4 is nearest at 12 and shader 7 at 5, all of shader 7 goes first. The id
// breaks ties, or shaders of equal depth would mix. Both tables must cover the ids.
bool NearFirst (const GrSubmodel * a, const GrSubmodel * b) {
    if (a->shaderId != b->shaderId) {
        float da = s_shaderDepth[a->shaderId], db = s_shaderDepth[b->shaderId];
        if (da != db)
            return da < db;
        return a->shaderId < b->shaderId;
    }
    if (a->collageId != b->collageId) {
        float da = s_collageDepth[a->collageId], db = s_collageDepth[b->collageId];
        if (da != db)
            return da < db;
        return a->collageId < b->collageId;
    }
    return a->viewId < b->viewId;
}

// Distance outranks state here, even at the price of more state commands; state only settles equal
// distances.
bool FarFirst (const GrSubmodel * a, const GrSubmodel * b) {
    if (a->distance != b->distance)
        return a->distance > b->distance;
    return ByState(a, b);
}

// The debug set lifts the shader flag test but not the one on normals: dynamic geometry without
// normals stays unlit either way. Geoset entries get no vertex format test.
bool IsLit (const CIGrDevice * device, const GrSubmodel * entry) {
    if (!device->m_debugSet && !(entry->shaderFlags & GR_SHADER_LIT))
        return false;
    return entry->dynamicId == NONE || (static_cast<GrDynamicGeometry *>(entry->dynamic)->GetFvf() & GR_FVF_NORMAL);
}

// Sets the type only. The caller fills its fields before the next Alloc, which may leave this
// pointer stale.
template <class T>
T * Alloc (CIGrDevice * device, uint32_t type) {
    auto * cmd = static_cast<T *>(IGrDeviceAllocCommand(device, 2, sizeof(T)));
    cmd->type = type;
    return cmd;
}

// Writes one batch from entry first; the entry after it.
unsigned WriteBatch (CIGrDevice * device, unsigned first) {
    unsigned count = s_chain.Count();
    // Gathers the light slots this batch has taken. Lights are chosen before the header is
    // allocated, so light commands stay ahead of the batch and out of its byte count.
    uint32_t used = 0;
    unsigned end = first;
    for (; end < count; ++end) {
        GrSubmodel * entry = s_chain[end];
        if (!IsLit(device, entry)) {
            // Unchanged, the entry's line stays clean.
            if (entry->lightMask)
                entry->lightMask = 0;
            continue;
        }
        // An entry whose lights no longer fit ends the batch and is selected again in the next,
        // with used back at 0. The first entry stays even if selection fails, so each batch takes
        // at least one entry and Render's loop ends.
        if (!IGrLightSelect(device->m_id, entry->lightZone, entry->bound, true, &entry->lightMask, &used) && end != first)
            break;
    }
    auto * header = Alloc<DdiCmdDrawBatch>(device, DDI_CMD_DRAW_BATCH);
    header->ambient = AMBIENT_COLOR;
    header->byteCount = 0;
    // The header's place: allocations may move the queue's bytes.
    TArray<uint8_t> * queue = nullptr;
    unsigned offset = 0;
    // The queue is found by address while the header pointer still holds, before the next
    // allocation.
    for (TArray<uint8_t> & q : device->m_queues) {
        auto * bytes = reinterpret_cast<uint8_t *>(header);
        if (bytes >= q.Ptr() && bytes < q.Term()) {
            queue = &q;
            offset = (unsigned)(bytes - q.Ptr());
        }
    }
    ASSERT(queue);
    const GrSubmodel * previous = nullptr;
    uint32_t segment = 0;
    for (unsigned i = first; i < end; ++i) {
        const GrSubmodel * entry = s_chain[i];
        // previous starts null, so each batch sets its own shader and collage and relies on none
        // from the batch before.
        if (!previous || entry->shaderId != previous->shaderId) {
            auto * cmd = Alloc<DdiCmdSetShader>(device, DDI_CMD_SET_SHADER);
            cmd->shaderId = entry->shaderId;
            cmd->shaderFlags = entry->shaderFlags;
        }
        if (!previous || entry->collageId != previous->collageId) {
            auto * cmd = Alloc<DdiCmdSetCollage>(device, DDI_CMD_SET_COLLAGE);
            cmd->collageId = entry->collageId;
            cmd->depth = entry->collageId < s_collageDepth.Count() ? s_collageDepth[entry->collageId] : 0;
        }
        // Near-first and by-state entries of one sort order share a segment; each far-first entry
        // opens its own. Sort orders 1, 1, 5, 5 give segments 1, 1, 2, 3.
        if (!previous || entry->sortOrder != previous->sortOrder || s_sortType[entry->sortOrder] == 2)
            ++segment;
        bool dynamic = entry->dynamicId != NONE;
        auto * draw = Alloc<DdiCmdDraw>(device, dynamic ? DDI_CMD_DRAW_DYNAMIC : DDI_CMD_DRAW_GEOSET);
        draw->modelId = entry->modelId;
        draw->submodel = entry->index;
        draw->geometryId = dynamic ? entry->dynamicId : entry->geosetId;
        draw->viewId = entry->viewId;
        draw->materialFlags = entry->materialFlags;
        // The mask clears the top bit of each byte, where the shift drops the lowest bit of the
        // byte above.
        draw->color = (entry->materialFlags & GR_MATERIAL_HALF_COLOR) ? (entry->color >> 1) & 0x7f7f7f7f : entry->color;
        draw->segment = segment;
        draw->lightMask = entry->lightMask;
        // The command carries the address of the constants, not their values, so the array must
        // stay in place until the command is consumed.
        draw->constants = entry->constants.Ptr();
        draw->constantCount = entry->constants.Count();
        previous = entry;
    }
    // byteCount lies at byte 12 of the header. It is written last, when the size is known, and
    // counts the header itself as well.
    unsigned batchBytesOffset = offset + 12;
    ASSERT(batchBytesOffset + 4 <= queue->Count());
    uint32_t bytes = queue->Count() - offset;
    MemCopy(queue->Ptr() + batchBytesOffset, &bytes, sizeof(bytes));
    return end;
}

// Queues and writes the models; modelAt(i) is the i-th model's record.
template <class F>
void Render (HGrDevice device, unsigned count, F modelAt, uint32_t flags) {
    CIGrDevice * ptr = IGrDeviceFromHandle(device);
    ASSERT(ptr);
    IGrDeviceBeginSubFrame(ptr);
    IGrPerfAddCounter(GR_COUNTER_RENDER_CALLS, 1);
    IGrPerfAddCounter(GR_COUNTER_MODELS, count);
    TArray<GrSubmodel *> * groups = Groups();
    for (unsigned g = 0; g < GR_SORTS; ++g)
        groups[g].ArraySetCount(0);
    // Read once a call, not once a model: the device's record and its id's
    // table stay out of the models' way.
    const unsigned textureLevel = IGrDeviceTextureLevel(ptr);
    for (unsigned i = 0; i < count; ++i)
        IGrModelQueue(ptr->m_id, textureLevel, modelAt(i), ptr->m_layerTriangles, 0xffffffff, flags, groups);
    ASSERT(!groups[GR_SORT_DEFAULT].Count());
    if (!(flags & 0x1)) {
        std::fill(s_collageDepth.begin(), s_collageDepth.end(), INF);
        std::fill(s_shaderDepth.begin(), s_shaderDepth.end(), INF);
        for (unsigned g = GR_SORTS; g-- > 1;) {
            for (const GrSubmodel * entry : groups[g]) {
                Lower(&s_collageDepth, entry->collageId, entry->distance);
                Lower(&s_shaderDepth, entry->shaderId, entry->distance);
            }
        }
    } else {
        // Only ids new to the tables get a value here, depth 0; known ids sort by the depths an
        // earlier call left.
        for (unsigned g = 1; g < GR_SORTS; ++g) {
            for (const GrSubmodel * entry : groups[g]) {
                Cover(&s_collageDepth, entry->collageId, 0);
                Cover(&s_shaderDepth, entry->shaderId, 0);
            }
        }
    }
    s_chain.ArraySetCount(0);
    // Appending the groups in rising order makes the sort order outrank whatever the comparators
    // decide.
    for (unsigned g = 1; g < GR_SORTS; ++g) {
        TArray<GrSubmodel *> & group = groups[g];
        // Most calls fill one or two groups: the others cost a test only.
        if (!group.Count())
            continue;
        if (group.Count() > 1) {
            switch (s_sortType[g]) {
                case 1:
                    std::sort(group.begin(), group.end(), NearFirst);
                    break;
                case 2:
                    std::sort(group.begin(), group.end(), FarFirst);
                    break;
                case 3:
                    std::sort(group.begin(), group.end(), ByState);
                    break;
                default:
                    FATAL("No valid case for switch variable 's_sortType[sortGroup]'");
            }
        }
        s_chain.ArrayAppend(group.Ptr(), group.Count());
    }
    for (unsigned next = 0; next < s_chain.Count();)
        next = WriteBatch(ptr, next);
}

} // namespace

// Handles are resolved one by one while queuing, so with a count of 0 the array is never read and
// may be null.
void GrDeviceRenderModels (HGrDevice device, unsigned count, const HGrModel models[], uint32_t flags) {
    Render(
        device, count, [models] (unsigned i) { return IGrModelFromHandle(models[i]); }, flags);
}

void IGrDeviceRenderModelRecords (HGrDevice device, unsigned count, CIGrModel * const models[], uint32_t flags) {
    Render(
        device, count, [models] (unsigned i) { return models[i]; }, flags);
}
