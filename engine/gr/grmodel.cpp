// Models: submodels, the combined transform layout and its instruction
// stream, queueing into the device's sort lists, picking, merged models
// and the back end's model slots.
#include "engine/gr/grmodel.h"

#include "engine/gr/grdev.h"
#include "engine/gr/grdyn.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grid.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grperf.h"
#include "engine/gr/grtrans.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>

namespace {

constexpr uint32_t NONE = 0xffffffff;
constexpr uint32_t KEY_STEP = 0x1000000;
constexpr unsigned LAYERS = 9;
constexpr unsigned BAD_TRANSFORM_LOGS = 8;

struct DynasetBound {
    GrDynamicGeometry * dynamic;
    unsigned bound;
};

} // namespace

class CIGrModel : public CIGrIdObject {
public:
    // What queueing the model for a frame reads, side by side in the
    // record's first three lines: a frame queues thousands of models, and
    // each touches as few lines as it can, and an unchanged model writes
    // none of them (a line written must go back when it leaves the cache).
    // The geometry sets' group serial the layout was last checked at.
    uint32_t m_layoutSerial = 0;
    uint32_t m_combinedDirty = 0;
    uint32_t m_layer = 0;
    GrViewState * m_frustum = nullptr;
    CIGrLightZone * m_lightZone = nullptr;
    GrSubmodel * m_submodel = nullptr;
    unsigned m_submodelCount = 0;
    // The view and view serial the submodels' culling results were taken
    // against (null: none stands), and the view's id.
    const GrViewState * m_culledView = nullptr;
    uint32_t m_culledSerial = 0;
    uint32_t m_culledViewId = 0;
    // The counts of m_dynasetToBound, and of m_texture and
    // m_worldToCombined together (the model's work for the frame's
    // counters), kept with each change of those lists (NoteCounts).
    uint32_t m_dynasetCount = 0;
    uint32_t m_work = 0;
    // Read with the handle's record when a draw cache takes or lets go of
    // the model.
    uint32_t m_cachedCount = 0;
    // The submodel of a model of one (most are), right after what
    // queueing reads of the record: a model queued reads one run of lines.
    GrSubmodel m_single;
    TArray<DynasetBound> m_dynasetToBound;
    TArray<uint32_t> m_worldToCombined;
    TArray<GrMatrix> m_texture{ 4 };
    TArray<GrBound> m_combinedBound;
    TArray<uint32_t> m_offsets;
    TArray<GrMatrix> m_combined{ 16 };
    TArray<GrSphere> m_combinedTransformedBound;
    TArray<uint32_t> m_instructions;
    uint32_t m_debugId = 0;
    TArray<GrMatrix> m_bumpEnv{ 4 };

    CIGrModel()
        : CIGrIdObject(DDI_ID_MODEL) {}
    ~CIGrModel() override;

    // Records come from the model pool.
    static void * operator new (size_t bytes);
    static void operator delete (void * record);
};

namespace {

// The records of the live models, side by side in blocks of their own in
// about the order they were made, which is about the order a frame queues
// them: a queue of thousands reads neighbouring records, not records
// strewn over the heap between everything else made at the same time.
// Each record starts a cache line, so that what queueing reads of it
// lies in three. A block is the previous block's address, then its
// records; the blocks go back to the heap when the last model goes.
// Plain words, so that a model let go of at exit still finds the pool
// whatever the order of the program's static objects.
constexpr unsigned LINE_BYTES = 64;
constexpr unsigned MODEL_RECORD_BYTES = (sizeof(CIGrModel) + LINE_BYTES - 1) / LINE_BYTES * LINE_BYTES;
constexpr unsigned MODEL_RECORDS_PER_BLOCK = 256;
static_assert(alignof(CIGrModel) <= LINE_BYTES);

struct ModelPool {
    void * m_free;
    void * m_blocks;
    unsigned m_live;
};
ModelPool s_modelPool;
std::mutex s_modelPoolLock;

} // namespace

void * CIGrModel::operator new (size_t bytes) {
    ASSERT(bytes <= MODEL_RECORD_BYTES);
    std::lock_guard<std::mutex> lock(s_modelPoolLock);
    ModelPool & pool = s_modelPool;
    if (!pool.m_free) {
        auto * block = static_cast<uint8_t *>(MemAlloc(sizeof(void *) + LINE_BYTES + MODEL_RECORDS_PER_BLOCK * MODEL_RECORD_BYTES, 0, __FILE__, __LINE__));
        *reinterpret_cast<void **>(block) = pool.m_blocks;
        pool.m_blocks = block;
        const uintptr_t first = ((uintptr_t)block + sizeof(void *) + LINE_BYTES - 1) & ~(uintptr_t)(LINE_BYTES - 1);
        // Given out from the block's start on.
        for (unsigned i = MODEL_RECORDS_PER_BLOCK; i-- > 0;) {
            void * record = reinterpret_cast<void *>(first + i * MODEL_RECORD_BYTES);
            *static_cast<void **>(record) = pool.m_free;
            pool.m_free = record;
        }
    }
    void * record = pool.m_free;
    pool.m_free = *static_cast<void **>(record);
    ++pool.m_live;
    return record;
}

void CIGrModel::operator delete (void * record) {
    if (!record)
        return;
    std::lock_guard<std::mutex> lock(s_modelPoolLock);
    ModelPool & pool = s_modelPool;
    *static_cast<void **>(record) = pool.m_free;
    pool.m_free = record;
    ASSERT(pool.m_live);
    if (--pool.m_live)
        return;
    while (pool.m_blocks) {
        void * previous = *static_cast<void **>(pool.m_blocks);
        MemFree(pool.m_blocks);
        pool.m_blocks = previous;
    }
    pool.m_free = nullptr;
}

namespace {

// The models each device queued in its open sub-frame, a bit a model id,
// and the words [first, end) with bits set: queueing and the release touch
// no model record.
struct QueueMarks {
    TArray<uint32_t> bits;
    unsigned first = 0;
    unsigned end = 0;
};
TArray<QueueMarks> s_queues;
unsigned s_badTransforms;

// Asks the processor for the lines of [first, end). The processor the
// program is built for has no prefetch instruction, and the compiler drops
// its prefetch requests: the SSE instruction is written out, which every
// processor the program runs on has.
void PrefetchLine (const void * line) {
    __asm__ volatile("prefetcht0 %0"
                     :
                     : "m"(*static_cast<const char *>(line)));
}

void Prefetch (const void * first, const void * end) {
    const char * p = static_cast<const char *>(first);
    const char * last = static_cast<const char *>(end) - 1;
    for (; p < last; p += 64)
        PrefetchLine(p);
    PrefetchLine(last);
}

CIGrModel * ModelOf (HGrModel model) {
    return IGrIdFromHandleAs<CIGrModel>(model, GR_KEY_MODEL, DDI_ID_MODEL);
}

CIGrModel * ModelOfId (uint32_t modelId) {
    return IGrIdFromIdAs<CIGrModel>(DDI_ID_MODEL, modelId);
}

// Queued on a device whose sub-frame has not ended.
bool InRender (const CIGrModel * model) {
    const uint32_t id = model->GetId();
    for (const QueueMarks & marks : s_queues) {
        if (id / 32 < marks.end && id / 32 >= marks.first && (marks.bits[id / 32] & (1u << (id % 32))))
            return true;
    }
    return false;
}

void NotInRender (const CIGrModel * model) {
    ASSERT(!InRender(model));
}

// The geometry behind a geometry-key handle: a geometry set (kind 4) or
// dynamic geometry; null when the handle does not resolve.
CIGrIdObject * GeometryOf (HGrGeoset geoset) {
    return HandleGetAs<CIGrIdObject>(geoset, GR_KEY_GEOMETRY);
}

// What the combine build reads of a submodel's geometry.
struct GeometryLayout {
    unsigned groupCount;
    unsigned transformCount;
    const uint32_t * groupTransformCount;
    const uint32_t * transformIndices;
};

GeometryLayout LayoutOf (const GrSubmodel & sub) {
    GeometryLayout layout;
    if (sub.geoset) {
        layout.groupCount = IGrGeosetGetGroupCount(sub.geoset);
        layout.transformCount = IGrGeosetGetTransformCount(sub.geoset);
        IGrGeosetGetGroupTransforms(sub.geoset, &layout.groupTransformCount, &layout.transformIndices);
    } else {
        auto * dynamic = static_cast<GrDynamicGeometry *>(sub.dynamic);
        layout.groupCount = dynamic->m_groupCount;
        layout.transformCount = dynamic->m_transformCount;
        dynamic->GetGroupTransforms(&layout.groupTransformCount, &layout.transformIndices);
    }
    return layout;
}

void SetGeometry (GrSubmodel * sub, CIGrIdObject * geometry) {
    if (geometry->GetType() == DDI_ID_GEOSET) {
        auto * geoset = static_cast<CIGrGeoset *>(geometry);
        IGrGeosetAddRef(geoset);
        IGrGeosetAddRef(geoset);
        sub->geoset = geoset;
        sub->geosetPick = geoset;
        sub->geosetId = geometry->GetId();
        sub->dynamic = nullptr;
        sub->dynamicId = NONE;
    } else {
        geometry->HandleObjectAddRef();
        sub->dynamic = geometry;
        sub->dynamicId = geometry->GetId();
        sub->geoset = nullptr;
        sub->geosetPick = nullptr;
        sub->geosetId = NONE;
    }
}

void DropGeometry (GrSubmodel * sub) {
    if (sub->geosetPick)
        IGrGeosetRelease(sub->geosetPick);
    if (sub->geoset)
        IGrGeosetRelease(sub->geoset);
    if (sub->dynamic)
        sub->dynamic->HandleObjectRelease();
    sub->geoset = sub->geosetPick = nullptr;
    sub->dynamic = nullptr;
}

void ReadMaterial (GrSubmodel * sub) {
    unsigned sortOrder = 0;
    IGrMaterialGetDrawInfo(sub->material, &sub->shaderId, &sub->shaderFlags, &sub->collageId, &sub->materialFlags, &sortOrder);
    sub->sortOrder = sortOrder;
}

// Keeps the counts queueing reads from the record's first lines.
void NoteCounts (CIGrModel * model) {
    model->m_dynasetCount = model->m_dynasetToBound.Count();
    model->m_work = model->m_texture.Count() + model->m_worldToCombined.Count();
}

void GrowZeroed (TArray<GrMatrix> * array, unsigned count) {
    unsigned old = array->Count();
    if (count <= old)
        return;
    array->ArraySetCount(count);
    MemZero(array->Ptr() + old, (count - old) * sizeof(GrMatrix));
}

// Grows the model's texture transforms, new ones zero.
void GrowTextures (CIGrModel * model, unsigned count) {
    GrowZeroed(&model->m_texture, count);
    NoteCounts(model);
}

// Lays out the combined slots and writes the instruction stream.
void CountGeometry (CIGrModel * model) {
    for (unsigned i = 0; i < model->m_submodelCount; ++i) {
        GrSubmodel & sub = model->m_submodel[i];
        sub.geosetTriangles = sub.geoset ? IGrGeosetGetIndexCount(sub.geoset) / 3 : 0;
        sub.geosetVertices = sub.geoset ? IGrGeosetGetVertexCount(sub.geoset) : 0;
    }
}

// The best key of each world slot, kept from build to build: models are
// built again as their geometry changes.
TArray<uint32_t> s_bestKept;

void BuildCombine (CIGrModel * model) {
    model->m_layoutSerial = IGrGeosetGetGroupSerial();
    CountGeometry(model);
    unsigned count = model->m_submodelCount;
    unsigned worldCount = 0;
    model->m_offsets.ArraySetCount(count + 1);
    model->m_offsets[0] = 0;
    for (unsigned i = 0; i < count; ++i) {
        GeometryLayout layout = LayoutOf(model->m_submodel[i]);
        worldCount = layout.transformCount > worldCount ? layout.transformCount : worldCount;
        model->m_offsets[i + 1] = model->m_offsets[i] + layout.groupCount;
    }
    // A model without submodels is valid and draws nothing.
    unsigned range = model->m_offsets[count];
    TArray<uint32_t> & best = s_bestKept;
    best.ArraySetCount(worldCount);
    model->m_worldToCombined.ArraySetCount(worldCount);
    for (unsigned w = 0; w < worldCount; ++w)
        best[w] = model->m_worldToCombined[w] = NONE;
    unsigned totalTransformCount = 0;
    for (unsigned i = 0; i < count; ++i) {
        GeometryLayout layout = LayoutOf(model->m_submodel[i]);
        const uint32_t * slot = layout.transformIndices;
        for (unsigned g = 0; g < layout.groupCount; ++g) {
            uint32_t c = model->m_offsets[i] + g;
            uint32_t n = layout.groupTransformCount[g];
            totalTransformCount += n;
            for (unsigned k = 0; k < n; ++k, ++slot) {
                uint32_t key = n * KEY_STEP - c;
                if (key < best[*slot]) {
                    best[*slot] = key;
                    model->m_worldToCombined[*slot] = c;
                }
            }
        }
    }
    unsigned next = range;
    unsigned directPlacements = 0;
    for (unsigned w = worldCount; w-- > 0;) {
        if (best[w] <= KEY_STEP) {
            ++directPlacements;
            continue;
        }
        // A slot whose group blends gets a slot of its own, unused ones
        // too: the group's own slot is the blend's result, and a world
        // transform kept there would be lost at the first combine, so a
        // later combine after a change of only some of its slots would
        // blend the old result in.
        model->m_worldToCombined[w] = next++;
    }
    model->m_combined.ArraySetCount(next);
    MemZero(model->m_combined.Ptr(), next * sizeof(GrMatrix));
    ASSERT(range >= directPlacements);
    ASSERT(totalTransformCount >= range);
    unsigned instructionCount = range + totalTransformCount - 2 * directPlacements + 4;
    model->m_instructions.ArraySetCount(instructionCount);
    unsigned instruction = 0;
    for (uint32_t n = 4; n >= 1; --n) {
        for (unsigned i = 0; i < count; ++i) {
            GeometryLayout layout = LayoutOf(model->m_submodel[i]);
            const uint32_t * slot = layout.transformIndices;
            for (unsigned g = 0; g < layout.groupCount; ++g) {
                uint32_t c = model->m_offsets[i] + g;
                uint32_t groupCount = layout.groupTransformCount[g];
                ASSERT(groupCount);
                ASSERT(groupCount <= 4);
                if (groupCount == n && !(n == 1 && model->m_worldToCombined[*slot] == c)) {
                    model->m_instructions[instruction++] = c;
                    for (unsigned k = 0; k < n; ++k)
                        model->m_instructions[instruction++] = model->m_worldToCombined[slot[k]];
                }
                slot += groupCount;
            }
        }
        model->m_instructions[instruction++] = NONE;
    }
    ASSERT(instruction == instructionCount);
    model->m_combinedBound.ArraySetCount(range);
    model->m_combinedTransformedBound.ArraySetCount(range);
    model->m_dynasetToBound.ArraySetCount(0);
    for (unsigned i = 0; i < count; ++i) {
        GrSubmodel & sub = model->m_submodel[i];
        GrBound * bounds = model->m_combinedBound.Ptr() + model->m_offsets[i];
        if (sub.geoset) {
            IGrGeosetCalcGroupBounds(sub.geoset, bounds);
        } else {
            auto * dynamic = static_cast<GrDynamicGeometry *>(sub.dynamic);
            dynamic->GetGroupBounds(bounds);
            model->m_dynasetToBound.ArrayAdd({ dynamic, model->m_offsets[i] });
        }
    }
    NoteCounts(model);
    model->m_combinedDirty = 1;
}

// The world slots' matrices, read through the current layout.
void SaveWorld (const CIGrModel * model, TArray<GrMatrix> * world) {
    unsigned count = model->m_worldToCombined.Count();
    world->ArraySetCount(count);
    for (unsigned w = count; w-- > 0;)
        (*world)[w] = model->m_combined[model->m_worldToCombined[w]];
}

void RestoreWorld (CIGrModel * model, const TArray<GrMatrix> & world) {
    unsigned count = world.Count() < model->m_worldToCombined.Count() ? world.Count() : model->m_worldToCombined.Count();
    for (unsigned w = 0; w < count; ++w)
        model->m_combined[model->m_worldToCombined[w]] = world[w];
    model->m_combinedDirty = 1;
}

// The world matrices kept across a layout's rebuild, and the geometry a
// model takes: lists kept from call to call (the graphics core runs on one
// thread, and neither call reaches the other).
TArray<GrMatrix> s_worldKept;
TArray<CIGrIdObject *> s_geometryTaken;

void RebuildKeepingWorld (CIGrModel * model) {
    TArray<GrMatrix> & world = s_worldKept;
    SaveWorld(model, &world);
    BuildCombine(model);
    RestoreWorld(model, world);
}

// A shared geometry set's group count follows its active vertex count
// (GrGeosetSetIndices): a layout made for another count is made again, so
// that no group reads past its submodel's run of matrices.
void RefreshLayout (CIGrModel * model) {
    // No geometry set's group count has changed since the layout was made
    // or last checked: it stands.
    const uint32_t serial = IGrGeosetGetGroupSerial();
    if (model->m_layoutSerial == serial)
        return;
    model->m_layoutSerial = serial;
    CountGeometry(model);
    for (unsigned i = 0; i < model->m_submodelCount; ++i) {
        const GrSubmodel & sub = model->m_submodel[i];
        if (sub.geoset && IGrGeosetGetGroupCount(sub.geoset) != model->m_offsets[i + 1] - model->m_offsets[i]) {
            RebuildKeepingWorld(model);
            return;
        }
    }
}

void LogInstructions (const CIGrModel * model, unsigned at) {
    const TArray<uint32_t> & code = model->m_instructions;
    unsigned count = code.Count();
    LogMsg(2, "GrCombiner: Invalid combine instruction at %u of %u for model 0x%x", at, count, model->m_debugId);
    char line[160];
    unsigned first = count < 8 ? 0 : at;
    unsigned last = count < 8 ? count : (at + 8 < count ? at + 8 : count);
    int used = std::snprintf(line, sizeof(line), "%s", count < 8 ? "GrCombiner: All instructions: " : "GrCombiner: Instructions: ");
    for (unsigned i = first; i < last && used > 0 && (unsigned)used < sizeof(line); ++i)
        used += std::snprintf(line + used, sizeof(line) - used, "%08x ", code[i]);
    LogMsg(2, "%s", line);
}

// Runs the instruction stream; false (logged, the stream rebuilt) when an
// instruction names a slot outside the combined matrices.
bool RunInstructions (CIGrModel * model) {
    const TArray<uint32_t> & code = model->m_instructions;
    unsigned slots = model->m_combined.Count();
    unsigned pos = 0;
    for (unsigned n = 4; n >= 1; --n) {
        while (true) {
            if (pos >= code.Count()) {
                LogInstructions(model, pos);
                RebuildKeepingWorld(model);
                return false;
            }
            if (code[pos] == NONE)
                break;
            bool valid = pos + n < code.Count();
            for (unsigned k = 0; k <= n && valid; ++k)
                valid = code[pos + k] < slots;
            if (!valid) {
                LogInstructions(model, pos);
                RebuildKeepingWorld(model);
                return false;
            }
            const GrMatrix * src[4];
            for (unsigned k = 0; k < n; ++k)
                src[k] = &model->m_combined[code[pos + 1 + k]];
            GrMatrix out;
            out.flags = 0;
            for (unsigned k = 0; k < n; ++k)
                out.flags |= src[k]->flags;
            for (unsigned r = 0; r < 3; ++r) {
                for (unsigned c = 0; c < 4; ++c) {
                    switch (n) {
                        case 4:
                            out.m[r][c] = (src[0]->m[r][c] + src[1]->m[r][c] + src[2]->m[r][c] + src[3]->m[r][c]) * 0.25f;
                            break;
                        case 3:
                            out.m[r][c] = (src[0]->m[r][c] + src[1]->m[r][c] + src[2]->m[r][c]) * 0.33333334f;
                            break;
                        case 2:
                            out.m[r][c] = (src[0]->m[r][c] + src[1]->m[r][c]) * 0.5f;
                            break;
                        default:
                            out.m[r][c] = src[0]->m[r][c];
                            break;
                    }
                }
            }
            model->m_combined[code[pos]] = out;
            pos += 1 + n;
        }
        ++pos;
    }
    return true;
}

bool TranslationOnly (const GrMatrix & m) {
    return !(m.flags & (GR_MATRIX_ROTATION | GR_MATRIX_SCALE));
}

// Brings the combined matrices and the bounds up to date.
void Combine (CIGrModel * model) {
    if (!model->m_combinedDirty && !model->m_dynasetCount)
        return;
    if (model->m_combinedDirty) {
        model->m_combinedDirty = 0;
        if (!RunInstructions(model))
            return;
    }
    for (const DynasetBound & pair : model->m_dynasetToBound)
        pair.dynamic->GetGroupBounds(&model->m_combinedBound[pair.bound]);
    unsigned range = model->m_combinedTransformedBound.Count();
    ASSERT(range == model->m_combinedBound.Count());
    for (unsigned j = 0; j < range; ++j) {
        const GrBound & b = model->m_combinedBound[j];
        const GrMatrix & m = model->m_combined[j];
        GrSphere & s = model->m_combinedTransformedBound[j];
        if (TranslationOnly(m)) {
            s = { b.centre.x + m.m[0][3], b.centre.y + m.m[1][3], b.centre.z + m.m[2][3], b.m_sphereRadius };
        } else {
            MathVec3 c;
            GrMatrixTransformPoint(m, &c, b.centre);
            s = { c.x, c.y, c.z, b.m_sphereRadius * GrMatrixGetMaxScale(m) };
        }
    }
    for (unsigned i = 0; i < model->m_submodelCount; ++i) {
        unsigned first = model->m_offsets[i];
        unsigned groups = model->m_offsets[i + 1] - first;
        GrSubmodel & sub = model->m_submodel[i];
        if (groups == 1 && TranslationOnly(model->m_combined[first])) {
            const GrMatrix & m = model->m_combined[first];
            sub.bound = model->m_combinedBound[first];
            sub.bound.centre.x += m.m[0][3];
            sub.bound.centre.y += m.m[1][3];
            sub.bound.centre.z += m.m[2][3];
        } else {
            GrBoundFromSpheres(&sub.bound, groups, model->m_combinedTransformedBound.Ptr() + first);
        }
        sub.cull = GR_CULL_UNKNOWN;
    }
}

void ReleaseView (CIGrModel * model) {
    if (model->m_frustum)
        IGrTransformReleaseView(model->m_frustum);
    model->m_frustum = nullptr;
    // A view given back may be built again at the same address.
    model->m_culledView = nullptr;
}

void SetZone (CIGrModel * model, CIGrLightZone * zone) {
    NotInRender(model);
    if (zone)
        IGrLightZoneAddRef(zone);
    if (model->m_lightZone)
        IGrLightZoneRelease(model->m_lightZone);
    model->m_lightZone = zone;
}

CIGrModel * NewModel (unsigned count, CIGrIdObject * const geometry[], CIGrMaterial * const materials[], const uint8_t shown[], const uint32_t colors[]) {
    auto * model = new CIGrModel;
    model->m_submodelCount = count;
    model->m_submodel = count > 1 ? new GrSubmodel[count] : &model->m_single;
    unsigned texTransforms = 0;
    unsigned bumpTransforms = 0;
    for (unsigned i = 0; i < count; ++i) {
        GrSubmodel & sub = model->m_submodel[i];
        SetGeometry(&sub, geometry[i]);
        sub.material = materials[i];
        IGrMaterialAddRef(sub.material);
        sub.modelId = model->GetId();
        sub.index = i;
        ReadMaterial(&sub);
        sub.distance = 0;
        sub.shown = shown ? shown[i] : 1;
        sub.color = colors ? colors[i] : 0xffffffff;
        sub.viewId = NONE;
        sub.lightZone = sub.lightZone2 = nullptr;
        sub.bound = {};
        sub.cull = GR_CULL_UNKNOWN;
        sub.cullDistance = 0;
        sub.lightMask = 0;
        unsigned needed = IGrMaterialGetTexTransformRange(sub.material);
        texTransforms = needed > texTransforms ? needed : texTransforms;
        if ((sub.shaderFlags & GR_SHADER_BUMP_ENV) && needed > bumpTransforms)
            bumpTransforms = needed;
    }
    GrowTextures(model, texTransforms);
    GrowZeroed(&model->m_bumpEnv, bumpTransforms);
    BuildCombine(model);
    model->HandleObjectAddRef();
    return model;
}

HGrModel NewHandle (CIGrModel * model) {
    ASSERT(PropIsInteractive());
    if (!model)
        return nullptr;
    HGrModel handle = HandleCreateAs<HGrModel>(model, "HGrModel", GR_KEY_MODEL);
    model->HandleObjectRelease();
    return handle;
}

GrSubmodel & SubmodelOf (CIGrModel * model, unsigned index) {
    ASSERT(index < model->m_submodelCount);
    return model->m_submodel[index];
}

uint32_t GeometryChanged (CIGrModel * model) {
    IGrIdRelease(DDI_ID_MODEL, model->GetId());
    return 0;
}

// Process-wide answer buffers of the back end's model slots.
TArray<float> s_transformEx(256);
TArray<float> s_transforms3x4(256);
TArray<float> s_depthRows(256);
TArray<float> s_bumpEnv(64);
TArray<float> s_textureMatrices(256);

float * Reserve (TArray<float> * buffer, unsigned floats) {
    if (buffer->Count() < floats)
        buffer->ArraySetCount(floats);
    return buffer->Ptr();
}

} // namespace

CIGrModel::~CIGrModel() {
    if (InRender(this)) {
        LogMsg(2, "Model 0x%x closed while queued for render.\n", m_debugId);
        FATAL("Model closed while in render queue");
    }
    if (m_cachedCount) {
        LogMsg(2, "Model 0x%x closed while cached.\n", m_debugId);
        FATAL("Model closed while cached");
    }
    for (unsigned i = m_submodelCount; i-- > 0;) {
        IGrMaterialRelease(m_submodel[i].material);
        DropGeometry(&m_submodel[i]);
    }
    ReleaseView(this);
    if (m_lightZone)
        IGrLightZoneRelease(m_lightZone);
    if (m_submodel != &m_single)
        delete[] m_submodel;
}

CIGrModel * IGrModelFromHandle (HGrModel model) {
    return ModelOf(model);
}

CIGrModel * IGrModelCreate (unsigned count, CIGrIdObject * const geometry[], CIGrMaterial * const materials[], const uint8_t shown[], const uint32_t colors[]) {
    return NewModel(count, geometry, materials, shown, colors);
}

HGrModel GrModelCreate (unsigned count, const HGrGeoset geosets[], const HGrMaterial materials[], const uint8_t shown[], const uint32_t colors[]) {
    ASSERT(PropIsInteractive());
    const HGrGeoset * geoset = geosets;
    const HGrMaterial * material = materials;
    if (count) {
        ASSERT(geoset);
        ASSERT(material);
    }
    if (count && (!geoset || !material))
        return nullptr;
    // A model of a few submodels (nearly all) resolves them on the stack.
    constexpr unsigned ON_STACK = 8;
    CIGrIdObject * geometryOnStack[ON_STACK];
    CIGrMaterial * resolvedOnStack[ON_STACK];
    TArray<CIGrIdObject *> geometryMore;
    TArray<CIGrMaterial *> resolvedMore;
    CIGrIdObject ** geometry = geometryOnStack;
    CIGrMaterial ** resolved = resolvedOnStack;
    if (count > ON_STACK) {
        geometryMore.ArraySetCount(count);
        resolvedMore.ArraySetCount(count);
        geometry = geometryMore.Ptr();
        resolved = resolvedMore.Ptr();
    }
    bool result = true;
    for (unsigned i = 0; i < count; ++i) {
        geometry[i] = GeometryOf(geosets[i]);
        resolved[i] = IGrMaterialResolve(materials[i]);
        result = result && geometry[i] && resolved[i];
    }
    ASSERT(result);
    if (!result)
        return nullptr;
    return NewHandle(NewModel(count, geometry, resolved, shown, colors));
}

HGrModel GrModelCreateMerged (unsigned count, const HGrGeoset geosets[], HGrMaterial material, const float xWorldTransform[][4], const float yWorldTransform[][4], const float zWorldTransform[][4], const float xTextureTransform[][3], const float yTextureTransform[][3], uint32_t texCoordGenerators) {
    ASSERT(geosets);
    ASSERT(xWorldTransform);
    ASSERT(yWorldTransform);
    ASSERT(zWorldTransform);
    ASSERT(xTextureTransform);
    ASSERT(yTextureTransform);
    CIGrMaterial * materialPtr = IGrMaterialResolve(material);
    TArray<CIGrGeoset *> source;
    source.ArraySetCount(count);
    bool result = materialPtr != nullptr;
    for (unsigned i = 0; i < count && result; ++i) {
        CIGrIdObject * geometry = GeometryOf(geosets[i]);
        result = geometry && geometry->GetType() == DDI_ID_GEOSET;
        source[i] = result ? static_cast<CIGrGeoset *>(geometry) : nullptr;
    }
    ASSERT(result);
    if (!result)
        return nullptr;
    TArray<GrMatrix> world;
    TArray<GrMatrix> texture;
    world.ArraySetCount(count);
    texture.ArraySetCount(count);
    unsigned vertexCount = 0;
    unsigned indexCount = 0;
    for (unsigned i = 0; i < count; ++i) {
        GrMatrixFromRows(&world[i], xWorldTransform[i], yWorldTransform[i], zWorldTransform[i]);
        GrMatrixFrom2d(&texture[i], xTextureTransform[i], yTextureTransform[i]);
        ASSERT(IGrGeosetGetGroupCount(source[i]) <= 1);
        vertexCount += IGrGeosetGetVertexCount(source[i]);
        indexCount += IGrGeosetGetIndexCount(source[i]);
    }
    unsigned sets = IGrMaterialGetTexArrayRange(materialPtr);
    for (unsigned k = 8; k-- > 0;) {
        if ((texCoordGenerators >> (4 * k)) & 0xf) {
            sets = k + 1 > sets ? k + 1 : sets;
            break;
        }
    }
    unsigned stride = 0;
    uint32_t fvf = GrFvfMake(true, sets, 1, &stride);
    unsigned texCount = GR_FVF_TEXCOORD_COUNT(fvf);
    void * vertices = ALLOCZERO(vertexCount ? vertexCount * stride : stride);
    auto * indices = static_cast<uint16_t *>(ALLOC(indexCount ? indexCount * 2 : 2));
    unsigned vertexOffset = 0;
    unsigned indexOffset = 0;
    for (unsigned i = 0; i < count; ++i) {
        IGrGeosetAppend(source[i], world[i], texture[i], vertices, fvf, vertexOffset, indices, indexOffset);
        unsigned n = IGrGeosetGetVertexCount(source[i]);
        uint32_t sourceSets = GR_FVF_TEXCOORD_COUNT(IGrGeosetGetFvf(source[i]));
        for (unsigned k = 0; k < 8; ++k) {
            uint32_t code = (texCoordGenerators >> (4 * k)) & 0xf;
            if ((code != 1 && code != 2 && code != 3) || k < sourceSets)
                continue;
            ASSERT(k < texCount);
            if (code == 1)
                IGrGeosetSetTexCoordConstant(vertices, fvf, vertexOffset, n, k, world[i].m[0][3], world[i].m[1][3]);
            else if (code == 3)
                IGrGeosetSetTexCoordConstant(vertices, fvf, vertexOffset, n, k, world[i].m[2][3], 0);
            else
                IGrGeosetClearTexCoord(vertices, fvf, vertexOffset, n, k);
        }
        vertexOffset += n;
        indexOffset += IGrGeosetGetIndexCount(source[i]);
    }
    ASSERT(vertexOffset == vertexCount);
    ASSERT(indexOffset == indexCount);
    CIGrGeoset * merged = IGrGeosetCreate(vertexCount, fvf, vertices, indexCount, indices, GR_GEOSET_OWN_INDICES | GR_GEOSET_OWN_VERTICES);
    if (!merged)
        return nullptr;
    CIGrIdObject * geometry = merged;
    HGrModel model = NewHandle(NewModel(1, &geometry, &materialPtr, nullptr, nullptr));
    IGrGeosetRelease(merged);
    return model;
}

HGrModel GrModelClone (HGrModel model) {
    CIGrModel * src = ModelOf(model);
    TArray<CIGrIdObject *> geometry;
    TArray<CIGrMaterial *> material;
    TArray<uint8_t> shown;
    TArray<uint32_t> colors;
    unsigned count = src->m_submodelCount;
    geometry.ArraySetCount(count);
    material.ArraySetCount(count);
    shown.ArraySetCount(count);
    colors.ArraySetCount(count);
    for (unsigned i = 0; i < count; ++i) {
        const GrSubmodel & sub = src->m_submodel[i];
        geometry[i] = sub.geoset ? static_cast<CIGrIdObject *>(sub.geoset) : sub.dynamic;
        material[i] = sub.material;
        shown[i] = (uint8_t)sub.shown;
        colors[i] = sub.color;
    }
    CIGrModel * copy = NewModel(count, geometry.Ptr(), material.Ptr(), shown.Ptr(), colors.Ptr());
    for (unsigned i = 0; i < count; ++i)
        copy->m_submodel[i].constants = src->m_submodel[i].constants;
    copy->m_combined = src->m_combined;
    copy->m_combinedDirty = 1;
    copy->m_texture = src->m_texture;
    NoteCounts(copy);
    copy->m_bumpEnv = src->m_bumpEnv;
    if (src->m_frustum) {
        IGrTransformAddViewRef(src->m_frustum);
        copy->m_frustum = src->m_frustum;
    }
    if (src->m_lightZone)
        SetZone(copy, src->m_lightZone);
    return NewHandle(copy);
}

void GrModelSetGeoset (HGrModel model, unsigned submodel, HGrGeoset geoset) {
    IGrNoteChange();
    CIGrModel * ptr = ModelOf(model);
    NotInRender(ptr);
    CIGrIdObject * geometryPtr = GeometryOf(geoset);
    ASSERT(geometryPtr);
    GrSubmodel & sub = SubmodelOf(ptr, submodel);
    TArray<GrMatrix> world;
    SaveWorld(ptr, &world);
    // The new references are taken before the old ones go: the geometry
    // may be the same.
    GrSubmodel held = {};
    held.geoset = sub.geoset;
    held.geosetPick = sub.geosetPick;
    held.dynamic = sub.dynamic;
    SetGeometry(&sub, geometryPtr);
    DropGeometry(&held);
    BuildCombine(ptr);
    RestoreWorld(ptr, world);
    GeometryChanged(ptr);
}

void GrModelSetGeosets (HGrModel model, unsigned count, const HGrGeoset geosets[]) {
    IGrNoteChange();
    CIGrModel * ptr = ModelOf(model);
    NotInRender(ptr);
    ASSERT(count);
    ASSERT(geosets);
    ASSERT(count <= ptr->m_submodelCount);
    TArray<CIGrIdObject *> & geometry = s_geometryTaken;
    geometry.ArraySetCount(count);
    for (unsigned i = 0; i < count; ++i) {
        geometry[i] = GeometryOf(geosets[i]);
        ASSERT(geometry[i]);
    }
    TArray<GrMatrix> & world = s_worldKept;
    SaveWorld(ptr, &world);
    for (unsigned i = 0; i < count; ++i) {
        GrSubmodel & sub = ptr->m_submodel[i];
        GrSubmodel held = {};
        held.geoset = sub.geoset;
        held.geosetPick = sub.geosetPick;
        held.dynamic = sub.dynamic;
        SetGeometry(&sub, geometry[i]);
        DropGeometry(&held);
    }
    BuildCombine(ptr);
    RestoreWorld(ptr, world);
    GeometryChanged(ptr);
}

void GrModelSetMaterial (HGrModel model, unsigned submodel, HGrMaterial material) {
    IGrNoteChange();
    CIGrModel * ptr = ModelOf(model);
    NotInRender(ptr);
    CIGrMaterial * materialPtr = IGrMaterialResolve(material);
    ASSERT(materialPtr);
    GrSubmodel & sub = SubmodelOf(ptr, submodel);
    IGrMaterialAddRef(materialPtr);
    IGrMaterialRelease(sub.material);
    sub.material = materialPtr;
    ReadMaterial(&sub);
    unsigned needed = IGrMaterialGetTexTransformRange(materialPtr);
    GrowTextures(ptr, needed);
    GrowZeroed(&ptr->m_bumpEnv, needed);
    GeometryChanged(ptr);
}

void GrModelSetMaterialAll (HGrModel model, HGrMaterial material) {
    CIGrModel * ptr = ModelOf(model);
    for (unsigned i = ptr->m_submodelCount; i-- > 0;)
        GrModelSetMaterial(model, i, material);
}

void GrModelSetColor (HGrModel model, const uint32_t * color) {
    IGrNoteChange();
    CIGrModel * ptr = ModelOf(model);
    for (unsigned i = 0; i < ptr->m_submodelCount; ++i)
        ptr->m_submodel[i].color = *color;
}

void GrModelSetSubmodelColor (HGrModel model, unsigned submodel, const uint32_t * color) {
    IGrNoteChange();
    SubmodelOf(ModelOf(model), submodel).color = *color;
}

void GrModelSetAlpha (HGrModel model, uint8_t alpha) {
    IGrNoteChange();
    CIGrModel * ptr = ModelOf(model);
    for (unsigned i = 0; i < ptr->m_submodelCount; ++i)
        ptr->m_submodel[i].color = (ptr->m_submodel[i].color & 0x00ffffff) | ((uint32_t)alpha << 24);
}

void GrModelSetVisible (HGrModel model, bool shown) {
    IGrNoteChange();
    CIGrModel * ptr = ModelOf(model);
    for (unsigned i = 0; i < ptr->m_submodelCount; ++i)
        ptr->m_submodel[i].shown = shown;
}

void GrModelSetSubmodelVisible (HGrModel model, unsigned submodel, bool shown) {
    IGrNoteChange();
    SubmodelOf(ModelOf(model), submodel).shown = shown;
}

void GrModelSetConstant (HGrModel model, unsigned submodel, uint32_t constantId, const uint32_t values[4]) {
    IGrNoteChange();
    GrSubmodel & sub = SubmodelOf(ModelOf(model), submodel);
    unsigned index = 0;
    GrModelConstant * entry = sub.constants.ArraySortedFind(constantId, &index);
    if (!entry) {
        GrModelConstant added = { constantId, {} };
        sub.constants.ArrayAdd(added);
        for (unsigned i = sub.constants.Count() - 1; i > index; --i)
            sub.constants[i] = sub.constants[i - 1];
        entry = &sub.constants[index];
        entry->id = constantId;
    }
    MemCopy(entry->values, values, sizeof(entry->values));
}

void GrModelSetDebugId (HGrModel model, uint32_t debugId) {
    ModelOf(model)->m_debugId = debugId;
}

void GrModelSetLayer (HGrModel model, uint32_t layer) {
    IGrNoteChange();
    IGrModelSetFlags(ModelOf(model), layer);
}

void GrModelSetTransform (HGrModel model, unsigned slot) {
    IGrNoteChange();
    CIGrModel * ptr = ModelOf(model);
    ASSERT(slot < ptr->m_worldToCombined.Count());
    GrMatrix m = *IGrTransformGetMatrix(GR_TRANSFORM_WORLD);
    ASSERT(!(m.flags & GR_MATRIX_SHEAR));
    float rows[3];
    bool bad = false;
    for (unsigned r = 0; r < 3; ++r) {
        rows[r] = m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2];
        bad = bad || !std::isfinite(rows[r]) || !(std::fabs(m.m[r][3]) < 1e6f);
    }
    if (bad) {
        if (s_badTransforms < BAD_TRANSFORM_LOGS) {
            ++s_badTransforms;
            LogMsg(2, "Bad transform (index %d) set on model 0x%x. (%f, %f, %f)", (int)slot, ptr->m_debugId, (double)rows[0], (double)rows[1], (double)rows[2]);
            for (unsigned r = 0; r < 3; ++r)
                LogMsg(2, "(%f, %f, %f, %f)", (double)m.m[r][0], (double)m.m[r][1], (double)m.m[r][2], (double)m.m[r][3]);
        }
        GrMatrixIdentity(&m);
    }
    ptr->m_combined[ptr->m_worldToCombined[slot]] = m;
    ptr->m_combinedDirty = 1;
}

void GrModelGetTransform (HGrModel model, unsigned slot) {
    GrTransformSet(GR_TRANSFORM_WORLD, *IGrModelGetWorldTransform(ModelOf(model), slot));
}

void GrTransformLoadModelSlot (HGrModel model, unsigned slot) {
    GrMatrix inverse = *IGrModelGetWorldTransform(ModelOf(model), slot);
    if (inverse.flags & (GR_MATRIX_NON_UNIFORM_SCALE | GR_MATRIX_SHEAR))
        GrMatrixInvert(&inverse);
    else
        GrMatrixInvertOrthogonal(&inverse);
    GrMatrix out;
    GrMatrixMultiply(&out, inverse, *IGrTransformGetMatrix(GR_TRANSFORM_WORLD));
    GrTransformSet(GR_TRANSFORM_WORLD, out);
}

void GrModelSetTextureTransform (HGrModel model, unsigned index) {
    IGrNoteChange();
    CIGrModel * ptr = ModelOf(model);
    GrowTextures(ptr, index + 1);
    ptr->m_texture[index] = *IGrTransformGetMatrix(GR_TRANSFORM_TEXTURE);
}

void GrModelSetBumpEnvTransform (HGrModel model, unsigned index) {
    IGrNoteChange();
    CIGrModel * ptr = ModelOf(model);
    GrowZeroed(&ptr->m_bumpEnv, index + 1);
    ptr->m_bumpEnv[index] = *IGrTransformGetMatrix(GR_TRANSFORM_BUMP_ENV);
}

void GrModelBindTransform (HGrModel model) {
    IGrNoteChange();
    CIGrModel * ptr = ModelOf(model);
    NotInRender(ptr);
    GrViewState * view = IGrTransformGetView();
    IGrTransformAddViewRef(view);
    ReleaseView(ptr);
    ptr->m_frustum = view;
}

void GrModelBindTransforms (unsigned count, const HGrModel models[]) {
    for (unsigned i = 0; i < count; ++i)
        GrModelBindTransform(models[i]);
}

void GrModelUseCurrentLightZone (unsigned count, const HGrModel models[]) {
    IGrNoteChange();
    CIGrLightZone * zone = IGrLightZoneGetCurrent();
    for (unsigned i = 0; i < count; ++i)
        SetZone(ModelOf(models[i]), zone);
}

void GrModelSetLightZone (unsigned count, const HGrModel models[], HGrLightZone zone) {
    IGrNoteChange();
    CIGrLightZone * zonePtr = zone ? IGrLightZoneFromHandle(zone) : nullptr;
    ASSERT(zonePtr || !zone);
    for (unsigned i = 0; i < count; ++i)
        SetZone(ModelOf(models[i]), zonePtr);
}

unsigned GrModelIntersectRay (HGrModel model, const MathVec3 & origin, const MathVec3 & direction, float slope, float * distance, uint32_t flags) {
    CIGrModel * ptr = ModelOf(model);
    float magSq = direction.x * direction.x + direction.y * direction.y + direction.z * direction.z;
    if (std::fabs(magSq - 1) > 0.02f) {
        LogMsg(2, "(%g, %g, %g) magnitude %g", (double)direction.x, (double)direction.y, (double)direction.z, (double)std::sqrt(magSq));
        FATAL("Invalid unit vector");
    }
    RefreshLayout(ptr);
    Combine(ptr);
    unsigned hit = 0;
    for (unsigned i = ptr->m_submodelCount; i-- > 0;) {
        const GrSubmodel & sub = ptr->m_submodel[i];
        if (!sub.shown || !sub.geosetPick)
            continue;
        if ((flags & GR_MODEL_PICK_SKIP_TRANSLUCENT) && (sub.shaderFlags & GR_SHADER_TRANSLUCENT))
            continue;
        if (slope == 0) {
            if (!(GrBoundRayDistance(sub.bound, origin, direction) < *distance))
                continue;
        } else if (!GrBoundIntersectsCone(sub.bound, origin, direction, slope)) {
            continue;
        }
        hit |= IGrGeosetIntersect(sub.geosetPick, ptr->m_combined.Ptr() + ptr->m_offsets[i], origin, direction, slope, distance);
    }
    return hit;
}

void IGrModelAddRef (CIGrModel * model) {
    model->HandleObjectAddRef();
}

void IGrModelRelease (CIGrModel * model) {
    model->HandleObjectRelease();
}

void IGrModelSetFlags (CIGrModel * model, uint32_t layer) {
    ASSERT(layer < LAYERS);
    model->m_layer = layer;
}

void IGrModelResetTransform (CIGrModel * model, unsigned slot) {
    ASSERT(slot < model->m_worldToCombined.Count());
    GrMatrixIdentity(&model->m_combined[model->m_worldToCombined[slot]]);
    model->m_combinedDirty = 1;
}

void IGrModelQueue (uint32_t deviceId, unsigned textureLevel, CIGrModel * model, float layerTriangles[9], uint32_t layerMask, uint32_t passFlags, TArray<GrSubmodel *> sortLists[GR_SORTS]) {
    if (s_queues.Count() <= deviceId)
        s_queues.ArraySetCount(deviceId + 1);
    QueueMarks & marks = s_queues[deviceId];
    const uint32_t id = model->GetId();
    const unsigned word = id / 32;
    if (word >= marks.bits.Count()) {
        const unsigned count = marks.bits.Count();
        marks.bits.ArraySetCount(word + 1);
        std::fill(marks.bits.Ptr() + count, marks.bits.Ptr() + word + 1, 0u);
    }
    if (marks.first >= marks.end) {
        marks.first = word;
        marks.end = word + 1;
    } else {
        marks.first = word < marks.first ? word : marks.first;
        marks.end = word >= marks.end ? word + 1 : marks.end;
    }
    marks.bits[word] |= 1u << (id % 32);
    if (!(layerMask & (1u << (model->m_layer & 31))))
        return;
    RefreshLayout(model);
    Combine(model);
    ASSERT(model->m_frustum);
    // The culling results stand while the view and its culling data do
    // (the bounds' changes drop them one by one): an unchanged model then
    // does not read its view's record.
    const uint32_t cullSerial = IGrTransformGetCullSerial();
    const bool culledKept = model->m_culledView == model->m_frustum && model->m_culledSerial == cullSerial;
    uint32_t viewId = model->m_culledViewId;
    const GrPlane * planes = nullptr;
    float depth = 0;
    unsigned occluderCount = 0;
    const GrPlane * occluders = nullptr;
    bool haveView = false;
    if (!culledKept) {
        IGrTransformGetViewCullData(model->m_frustum, &viewId, &planes, &depth, &occluderCount, &occluders);
        haveView = true;
        model->m_culledView = model->m_frustum;
        model->m_culledSerial = cullSerial;
        model->m_culledViewId = viewId;
        // A submodel skipped below keeps no result of another view.
        for (unsigned i = 0; i < model->m_submodelCount; ++i)
            model->m_submodel[i].cull = GR_CULL_UNKNOWN;
    }
    unsigned drawn = 0;
    for (unsigned i = 0; i < model->m_submodelCount; ++i) {
        GrSubmodel & sub = model->m_submodel[i];
        if (!sub.shown || !IGrMaterialIsReady(sub.material))
            continue;
        if (sub.cull == GR_CULL_UNKNOWN) {
            if (!haveView) {
                IGrTransformGetViewCullData(model->m_frustum, &viewId, &planes, &depth, &occluderCount, &occluders);
                haveView = true;
            }
            float d = 0;
            sub.cull = GrBoundIsVisible(sub.bound, planes, depth, occluderCount, occluders, &d) ? GR_CULL_VISIBLE : GR_CULL_HIDDEN;
            sub.cullDistance = d >= 0 ? d : 0;
        }
        if (sub.cull != GR_CULL_VISIBLE)
            continue;
        float distance = sub.cullDistance;
        if ((passFlags & 0x2) ? sub.sortOrder != 16 : sub.sortOrder == 16)
            continue;
        unsigned triangles, vertices;
        if (sub.geoset) {
            triangles = sub.geosetTriangles;
            vertices = sub.geosetVertices;
        } else {
            auto * dynamic = static_cast<GrDynamicGeometry *>(sub.dynamic);
            unsigned indices = dynamic->GetIndexCount();
            vertices = dynamic->GetVertexCount();
            triangles = (indices ? indices : vertices) / 3;
        }
        if (!triangles)
            continue;
        ASSERT(vertices);
        // Written only when they change: a steady model's lines stay
        // clean.
        if (sub.distance != distance)
            sub.distance = distance;
        if (sub.viewId != viewId)
            sub.viewId = viewId;
        if (sub.lightZone != model->m_lightZone)
            sub.lightZone = model->m_lightZone;
        if (sub.lightZone2)
            sub.lightZone2 = nullptr;
        ASSERT(sub.sortOrder < GR_SORTS);
        sortLists[sub.sortOrder].ArrayAdd(&sub);
        IGrMaterialRequestTextures(sub.material, deviceId, textureLevel, distance);
        if (model->m_layer < LAYERS)
            layerTriangles[model->m_layer] += (float)triangles;
        IGrPerfAddCounter(GR_COUNTER_TRIANGLES, triangles);
        IGrPerfAddCounter(GR_COUNTER_VERTICES, vertices);
        ++drawn;
    }
    IGrPerfAddCounter(GR_COUNTER_SUBMODELS, model->m_submodelCount);
    IGrPerfAddCounter(GR_COUNTER_SUBMODELS_DRAWN, drawn);
    IGrPerfAddCounter(GR_COUNTER_MODEL_WORK, model->m_work);
}

void IGrModelReleaseQueue (uint32_t deviceId) {
    if (deviceId >= s_queues.Count())
        return;
    QueueMarks & marks = s_queues[deviceId];
    if (marks.first < marks.end)
        std::fill(marks.bits.Ptr() + marks.first, marks.bits.Ptr() + marks.end, 0u);
    marks.first = marks.end = 0;
}

unsigned IGrModelGetSubmodelCount (const CIGrModel * model) {
    return model->m_submodelCount;
}

GrSubmodel * IGrModelGetSubmodel (CIGrModel * model, unsigned index) {
    return &SubmodelOf(model, index);
}

void IGrModelGetSubmodelTransforms (CIGrModel * model, unsigned submodel, unsigned * count, const GrMatrix ** first) {
    ASSERT(submodel < model->m_submodelCount);
    if (model->m_combinedDirty)
        Combine(model);
    unsigned offset = model->m_offsets[submodel];
    unsigned n = model->m_offsets[submodel + 1] - offset;
    ASSERT(offset + n <= model->m_combinedBound.Count());
    *count = n;
    *first = model->m_combined.Ptr() + offset;
}

const GrMatrix * IGrModelGetWorldTransform (CIGrModel * model, unsigned slot) {
    ASSERT(slot < model->m_worldToCombined.Count());
    return &model->m_combined[model->m_worldToCombined[slot]];
}

void IGrModelGetTextureTransforms (CIGrModel * model, unsigned * count, const GrMatrix ** matrices) {
    *count = model->m_texture.Count();
    *matrices = model->m_texture.Ptr();
}

void IGrModelGetBumpEnvTransforms (CIGrModel * model, unsigned * count, const GrMatrix ** matrices) {
    *count = model->m_bumpEnv.Count();
    *matrices = model->m_bumpEnv.Ptr();
}

CIGrIdObject * IGrModelGetSubmodelGeometry (CIGrModel * model, unsigned index) {
    GrSubmodel & sub = SubmodelOf(model, index);
    return sub.dynamic ? sub.dynamic : static_cast<CIGrIdObject *>(sub.geoset);
}

void IGrModelGetBounds (CIGrModel * model, unsigned * count, const GrSphere ** spheres) {
    Combine(model);
    *count = model->m_combinedTransformedBound.Count();
    *spheres = model->m_combinedTransformedBound.Ptr();
}

uint32_t IGrModelGetLayer (const CIGrModel * model) {
    return model->m_layer;
}

uint32_t IGrModelGetDebugId (const CIGrModel * model) {
    return model->m_debugId;
}

void IGrModelCache (unsigned count, const HGrModel models[]) {
    for (unsigned i = 0; i < count; ++i)
        ++ModelOf(models[i])->m_cachedCount;
}

void IGrModelUncache (unsigned count, const HGrModel models[]) {
    for (unsigned i = 0; i < count; ++i) {
        CIGrModel * model = ModelOf(models[i]);
        ASSERT(model->m_cachedCount);
        --model->m_cachedCount;
    }
}

void IGrModelPrefetch (unsigned count, CIGrModel * const models[], unsigned next) {
    // A record asked for this far ahead has come in by the time its
    // submodels' address is read from it.
    constexpr unsigned RECORDS_AHEAD = 16;
    constexpr unsigned SUBMODELS_AHEAD = 8;
    if (next + RECORDS_AHEAD < count) {
        // From the first field queueing reads to the last, a single
        // submodel's included.
        const CIGrModel * model = models[next + RECORDS_AHEAD];
        Prefetch(model, &model->m_single.bound);
    }
    if (next + SUBMODELS_AHEAD < count) {
        const CIGrModel * model = models[next + SUBMODELS_AHEAD];
        const GrSubmodel * sub = model->m_submodel;
        if (sub != &model->m_single)
            Prefetch(sub, &sub->bound);
    }
}

TArray<uint32_t> * IGrModelGetInstructions (CIGrModel * model) {
    return &model->m_instructions;
}

const TArray<uint32_t> & IGrModelGetWorldToCombined (const CIGrModel * model) {
    return model->m_worldToCombined;
}

const TArray<GrMatrix> & IGrModelGetCombined (const CIGrModel * model) {
    return model->m_combined;
}

uint32_t DdiModelGetDebugId (uint32_t modelId) {
    return ModelOfId(modelId)->m_debugId;
}

void DdiModelGetTransform (uint32_t modelId, unsigned submodel, const GrMatrix ** transform) {
    unsigned count = 0;
    IGrModelGetSubmodelTransforms(ModelOfId(modelId), submodel, &count, transform);
}

const float * DdiModelGetTransformEx (uint32_t modelId, unsigned submodel, unsigned * count, const float ** matrices) {
    const GrMatrix * first = nullptr;
    IGrModelGetSubmodelTransforms(ModelOfId(modelId), submodel, count, &first);
    float * out = Reserve(&s_transformEx, *count * 16);
    for (unsigned i = 0; i < *count; ++i)
        GrMatrixTranspose4x4(out + 16 * i, first[i]);
    *matrices = out;
    return out;
}

void DdiModelGetTransforms3x4 (uint32_t modelId, unsigned submodel, unsigned * count, const float ** matrices) {
    const GrMatrix * first = nullptr;
    IGrModelGetSubmodelTransforms(ModelOfId(modelId), submodel, count, &first);
    float * out = Reserve(&s_transforms3x4, *count * 12);
    for (unsigned i = 0; i < *count; ++i)
        MemCopy(out + 12 * i, first[i].m, 12 * sizeof(float));
    *matrices = out;
}

void DdiViewGetDepthRows (uint32_t viewId, uint32_t modelId, unsigned submodel, const float (**rows)[4]) {
    const GrMatrix * view = IGrTransformGetViewMatrixFromId(viewId);
    const GrMatrix & projection = view[1];
    unsigned count = 0;
    const GrMatrix * first = nullptr;
    IGrModelGetSubmodelTransforms(ModelOfId(modelId), submodel, &count, &first);
    GrMatrix pv;
    GrMatrixMultiply(&pv, projection, *view);
    float * out = Reserve(&s_depthRows, count * 4);
    for (unsigned i = 0; i < count; ++i) {
        GrMatrix pvm;
        GrMatrixMultiply(&pvm, pv, first[i]);
        MemCopy(out + 4 * i, pvm.m[2], 4 * sizeof(float));
    }
    *rows = reinterpret_cast<const float(*)[4]>(out);
}

const float * DdiModelGetBumpEnvMatrices (uint32_t modelId, unsigned count, const uint32_t indices[], const float ** out) {
    CIGrModel * model = ModelOfId(modelId);
    float * buffer = Reserve(&s_bumpEnv, count * 4);
    unsigned transformCount = model->m_bumpEnv.Count();
    for (unsigned i = 0; i < count; ++i) {
        if (indices[i] == NONE)
            continue;
        uint32_t index = indices[i] & 0xff;
        ASSERT(index < transformCount);
        const GrMatrix & m = model->m_bumpEnv[index];
        float * e = buffer + 4 * i;
        e[0] = m.m[0][0];
        e[1] = m.m[1][0];
        e[2] = m.m[0][1];
        e[3] = m.m[1][1];
    }
    *out = buffer;
    return buffer;
}

void DdiModelGetTextureMatrices (uint32_t modelId, unsigned count, const uint32_t indices[], const uint32_t is3d[], const float ** out) {
    CIGrModel * model = ModelOfId(modelId);
    float * buffer = Reserve(&s_textureMatrices, count * 16);
    unsigned transformCount = model->m_texture.Count();
    for (unsigned i = 0; i < count; ++i) {
        if (indices[i] == NONE)
            continue;
        uint32_t index = indices[i] & 0xff;
        ASSERT(index < transformCount);
        const GrMatrix & m = model->m_texture[index];
        float * e = buffer + 16 * i;
        if (is3d[i]) {
            GrMatrixTranspose4x4(e, m);
        } else {
            const float rows[16] = { m.m[0][0], m.m[1][0], 0, 0, m.m[0][1], m.m[1][1], 0, 0, m.m[0][3], m.m[1][3], 1, 0, 0, 0, 0, 1 };
            MemCopy(e, rows, sizeof(rows));
        }
    }
    *out = buffer;
}

void GrModelCalcBoxRange (unsigned count, const HGrModel models[], float zRange[2]) {
    zRange[0] = std::numeric_limits<float>::infinity();
    zRange[1] = -std::numeric_limits<float>::infinity();
    for (unsigned i = 0; i < count; ++i) {
        CIGrModel * model = ModelOf(models[i]);
        Combine(model);
        const unsigned groups = model->m_combinedBound.Count();
        for (unsigned g = 0; g < groups && g < model->m_combined.Count(); ++g) {
            const GrBound & b = model->m_combinedBound[g];
            if (b.m_sphereRadius == 0)
                continue;
            const GrMatrix & m = model->m_combined[g];
            MathVec3 c;
            GrMatrixTransformPoint(m, &c, b.centre);
            const float half = std::fabs(m.m[2][0]) * b.m_boxExtent.x + std::fabs(m.m[2][1]) * b.m_boxExtent.y + std::fabs(m.m[2][2]) * b.m_boxExtent.z;
            zRange[0] = std::min(zRange[0], c.z - half);
            zRange[1] = std::max(zRange[1], c.z + half);
        }
    }
}

void GrModelCalcBounds (unsigned count, const HGrModel models[], const MathVec2 & point, float * radius, float zRange[2]) {
    *radius = 0;
    zRange[0] = std::numeric_limits<float>::infinity();
    zRange[1] = -std::numeric_limits<float>::infinity();
    for (unsigned i = 0; i < count; ++i) {
        unsigned spheres = 0;
        const GrSphere * sphere = nullptr;
        IGrModelGetBounds(ModelOf(models[i]), &spheres, &sphere);
        for (unsigned s = 0; s < spheres; ++s) {
            const GrSphere & b = sphere[s];
            if (b.r == 0)
                continue;
            float dx = b.x - point.x;
            float dy = b.y - point.y;
            float distance = dx * dx + dy * dy;
            if (distance > 0)
                MathSqrt(&distance);
            *radius = std::max(*radius, distance + b.r);
            zRange[0] = std::min(zRange[0], b.z - b.r);
            zRange[1] = std::max(zRange[1], b.z + b.r);
        }
    }
}
