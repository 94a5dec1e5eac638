// The impostor manager: sheets of cells, target sets shared by models of
// one kind and facing sector, impostor records, the cross-fade weights,
// rendering of cells and their redistribution.
#include "engine/model/mdlimpostor.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmatcode.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtexsheet.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlanim.h"
#include "engine/model/mdlmodel.h"
#include "engine/model/model.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace {

constexpr float EYE_RISE = 205.4f;
// The view looks at a point this far above the model's position; z grows downward, so heights are
// subtracted. ImpostorProjectBounds and RenderTarget must use the same rise and the same eye, or
// the picture no longer fits its window.
constexpr float TARGET_RISE = 76;
constexpr float COS15 = 0.9659258f;
// Inset on each side of a cell, in fractions of the sheet, which keeps sampling at the quad's
// border away from the neighbouring cell.
constexpr float CELL_EDGE = 0.006f;
constexpr uint32_t RENDER_FLAGS = 0x36;
constexpr uint32_t RENDER_FLAG_TEXTURES = 0x40;
constexpr uint32_t QUAD_RENDER_FLAGS = 3;
constexpr uint32_t IMPOSTOR_EFFECT = 2;

struct ImpostorTarget {
    MathVec3 eye = {};
    // The clock of the last update that looked from this angle. useCount holds for that clock
    // alone, so Schedule takes it as 0 when the stamp is older.
    int32_t useStamp = 0;
    uint32_t useCount = 0;
    GrDims cell = {};
    HGrMaterial mtl = nullptr;
    // One handle per held cell. ReleaseCell does nothing to the sheet but close this handle, so
    // closing it is what gives the cell back.
    HGrTexture renderTarget = nullptr;
    uint32_t status = IMP_STATUS_NOT_AVAILABLE;
    // Left, top, right and bottom as fractions of the sheet, used both as the viewport and for the
    // quad's texture transform.
    float rect[4] = {};
    int32_t maxWeight = 0;
};

using SetKey = std::tuple<const ModelGeom *, const ModelSkel *, uint32_t, uint32_t>;

// One model kind in one facing sector, seen from eight angles. Position and facing are those of
// the impostor that created the set; later sharers show pictures taken there. A set whose count is
// 0 keeps its slot and waits in freeSets.
struct ImpostorTargetSet {
    ModelGeom * geom = nullptr;
    ModelSkel * skel = nullptr;
    uint32_t sector = 0;
    uint32_t flag = 0;
    // 1 when the geometry has no layered materials. RenderPass picks its passes by it, and the
    // cell counters are split by it.
    uint32_t plain = 0;
    uint32_t count = 0;
    uint32_t index = 0;
    MathVec3 position = {};
    MathVec3 facing = {};
    // The bounds projected onto the plane at depth, as left, low, right, high. It serves as the
    // frustum for rendering and, rescaled, as the size of the quad.
    float window[4] = {};
    float depth = 0;
    ImpostorTarget targets[MODEL_IMPOSTOR_ANGLES];
};

struct Impostor {
    HGrModel quad = nullptr;
    // The material the quad shows now, kept for comparison and not owned. Null or the dummy
    // differs from a cell's material, so the next update sets the material and texture transform
    // again.
    HGrMaterial material = nullptr;
    uint8_t lastAlpha = 0;
    uint32_t target = 0;
    MathVec3 position = {};
    int32_t lastClock = -1;
    // The cross-fade weight from 0 to IMP_WEIGHT_FULL; -1 means not yet updated, and the first
    // update then jumps to an end without fading.
    int32_t weight = -1;
    MdlQuat a = { 0, 0, 0, -1 };
    MdlQuat b = { 0, 0, 0, -1 };
    uint32_t index = 0;
};

// Records are held by pointer, so a reference to one stays good when its vector grows. Slots are
// reused through the free lists and not removed, which keeps ids and indices stable.
struct Manager {
    std::vector<HGrTextureSheet> freeSheets;
    std::vector<HGrTextureSheet> fullSheets;
    uint32_t enabled = 0;
    // Set when a cell is handed out or sheets are made. While it is 0 the tick leaves the cells as
    // they are.
    uint32_t dirty = 0;
    // Slot 0 of both is a dummy, so that 0 means none.
    std::vector<Impostor *> impostors;
    std::vector<ImpostorTargetSet *> sets;
    std::map<SetKey, uint32_t> setsByKey;
    std::vector<uint32_t> freeImpostors;
    std::vector<uint32_t> freeSets;
    HGrMaterial dummyMtl = nullptr;
    int32_t counters[IMP_COUNTERS] = {};
    unsigned lastReset = 0;
    int32_t lastTick = 0;
    // Schedule's entries, kept from tick to tick.
    struct Entry {
        uint32_t key, set, angle;
    };
    std::vector<Entry> entries;

    Manager() {
        impostors.push_back(new Impostor);
        sets.push_back(new ImpostorTargetSet);
    }
    // Frees the records alone; their graphics handles are closed by ReleaseAll, which has to run
    // earlier.
    ~Manager() {
        for (Impostor * i : impostors)
            delete i;
        for (ImpostorTargetSet * s : sets)
            delete s;
    }
};

Manager & M () {
    static Manager s_impostorManager;
    return s_impostorManager;
}

// Checks the range only. A destroyed id keeps its slot until reuse, so callers must drop an id
// once they destroy it.
Impostor & ImpostorOf (uint32_t id) {
    Manager & m = M();
    if (!id || id >= m.impostors.size())
        FATAL("impostor id");
    return *m.impostors[id];
}

ImpostorTargetSet & SetOf (uint32_t index) {
    Manager & m = M();
    if (!index || index >= m.sets.size())
        FATAL("impostor target set");
    return *m.sets[index];
}

constexpr uint32_t MATERIAL_FLAGS_CELL = 0x40;

// Asked anew on each call, so RestoreTargets sees what the device can do after a reset.
uint32_t Caps () {
    return GrDeviceGetMetric(nullptr, MODEL_IMPOSTOR_CAPS_METRIC);
}

// Drops z and normalizes the rest. A vertical or zero vector gives zero instead of dividing by
// zero, and callers must handle that case.
MathVec3 Flat (const MathVec3 & v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y);
    return l > 0 ? MathVec3{ v.x / l, v.y / l, 0 } : MathVec3{ 0, 0, 0 };
}

unsigned Sector (const MathVec3 & facing) {
    const MathVec3 f = Flat(facing);
    // A facing with no horizontal part counts as 0, 1, which is sector 2. RenderTarget substitutes
    // the same direction, so picture and key agree.
    return f.x == 0 && f.y == 0 ? ImpostorAngleFromDirection(0, 1) : ImpostorAngleFromDirection(f.x, f.y);
}

// A one-layer material of a texture through texture transform 0, taking
// the quad's colour and alpha.
HGrMaterial LayerMaterial (HGrTexture texture) {
    const uint32_t op = 0, flags = 0x12;
    const int32_t array = 0, transform = 0;
    return GrMaterialCreate(1, &texture, &op, &flags, &array, &transform, 0, 0);
}

// The built-in material of a cell: a material file of one layer sampling
// the cell's sheet through texture transform 0, taking the quad's colour
// and alpha; the device fogs and hazes it as every model material.
const std::vector<uint8_t> & CellMaterialData () {
    static const std::vector<uint8_t> s_data = [] {
        std::vector<uint8_t> data;
        const GrMaterialDataLayer layer = { 0, 0, 0, 0x12, 0 };
        GrMaterialDataWrite(1, &layer, 1, 0, 1, &data);
        return data;
    }();
    return s_data;
}

HGrMaterial CellMaterial (HGrTexture renderTarget) {
    const std::vector<uint8_t> & data = CellMaterialData();
    const uint32_t transform = 0;
    return GrMaterialCreateFromData((unsigned)data.size(), data.data(), 1, &renderTarget, 1, &transform, MATERIAL_FLAGS_CELL);
}

HGrMaterial CreateDummy () {
    const uint32_t white = 0xffffffff;
    HGrTexture texture = GrTextureCreateSolid(&white);
    HGrMaterial mtl = LayerMaterial(texture);
    HandleCloseSafe(texture);
    return mtl;
}

// Callers pass the up vector as p and the flattened facing as q. The cross and dot products
// measure the tilt sideways and along the facing, and become two rotations about y that
// IMdlImpostorSetTransform blends. An upright p of 0, 0, -1 gives 0 for both, so a and b are 0, 0,
// 0, -1, which is no rotation.
void SetBasis (Impostor * imp, const MathVec3 & p, const MathVec3 & q) {
    const float e = p.x * q.y - q.x * p.y, g = p.x * q.x + p.y * q.y;
    // Squares that keep their sign: a dot product of 0.6 gives 0.36, and -0.6 gives -0.36.
    const float a = e * std::fabs(e), c = g * std::fabs(g);
    auto norm = [] (MdlQuat v, float x, float y) {
        const float l = std::sqrt(x * x + y * y);
        if (l > 0) {
            v.x /= l;
            v.y /= l;
            v.z /= l;
            v.w /= l;
        }
        return v;
    };
    // Up is -z, so p.z above 0 means upside down. There y and w trade places, and with no further
    // tilt the result is a half turn about y. One component is -1 before scaling, so the length
    // cannot be 0.
    if (p.z <= 0) {
        imp->a = norm({ 0, a, 0, -1 }, a, -1);
        imp->b = norm({ 0, c, 0, -1 }, c, -1);
    } else {
        imp->a = norm({ 0, -1, 0, a }, -1, a);
        imp->b = norm({ 0, -1, 0, c }, -1, c);
    }
}

void MoveFullSheets () {
    Manager & m = M();
    for (size_t i = 0; i < m.freeSheets.size();) {
        if (GrTextureSheetIsFull(m.freeSheets[i])) {
            m.fullSheets.push_back(m.freeSheets[i]);
            // The next sheet slides into slot i, so i stays where it is after an erase.
            m.freeSheets.erase(m.freeSheets.begin() + (ptrdiff_t)i);
        } else {
            ++i;
        }
    }
}

// The reverse of MoveFullSheets, to be called after cells are released: AllocCell and CanFit look
// at freeSheets alone and would miss the regained room.
void MoveFreedSheets () {
    Manager & m = M();
    for (size_t i = 0; i < m.fullSheets.size();) {
        if (!GrTextureSheetIsFull(m.fullSheets[i])) {
            m.freeSheets.push_back(m.fullSheets[i]);
            m.fullSheets.erase(m.fullSheets.begin() + (ptrdiff_t)i);
        } else {
            ++i;
        }
    }
}

// Cells of 64 by 32 and 32 by 64 count as other. AllocCell and ReleaseCell both go through here
// with the same cell size, which keeps the counts balanced.
unsigned SizeCounter (const GrDims & cell) {
    if (cell.x == 32 && cell.y == 32)
        return IMP_COUNTER_SMALL;
    if (cell.x == 64 && cell.y == 64)
        return IMP_COUNTER_LARGE;
    return IMP_COUNTER_OTHER;
}

// Takes the first free sheet that can hold the cell and returns false, with the target unchanged,
// when none can. On success the cell has no picture or material yet: callers follow with
// RenderTarget, then MoveFullSheets.
bool AllocCell (ImpostorTargetSet & set, unsigned angle) {
    Manager & m = M();
    ImpostorTarget & t = set.targets[angle];
    ASSERT(t.status == IMP_STATUS_NOT_AVAILABLE);
    for (HGrTextureSheet sheet : m.freeSheets) {
        uint32_t rect[4];
        HGrTexture texture = GrTextureSheetReserve(sheet, t.cell, rect);
        if (!texture)
            continue;
        for (int k = 0; k < 4; ++k)
            t.rect[k] = (float)rect[k] * (1.0f / MODEL_IMPOSTOR_SHEET_SIZE);
        t.renderTarget = texture;
        t.status = IMP_STATUS_READY;
        ++m.counters[SizeCounter(t.cell)];
        // Counts cells, not sets: a plain set holding three cells adds three here.
        ++m.counters[set.plain ? IMP_COUNTER_PLAIN_SETS : IMP_COUNTER_LAYERED_SETS];
        ++m.counters[IMP_COUNTER_TARGETS];
        m.dirty = 1;
        return true;
    }
    return false;
}

// Takes the cell from one angle; the set itself and its count stay. Callers run MoveFreedSheets
// afterwards.
void ReleaseCell (ImpostorTargetSet & set, unsigned angle) {
    Manager & m = M();
    ImpostorTarget & t = set.targets[angle];
    ASSERT(t.renderTarget && m.counters[IMP_COUNTER_TARGETS] > 0);
    // The quads that showed the cell show plain white until the set gets
    // a cell again.
    for (Impostor * imp : m.impostors) {
        // A record does not say which angle it shows, so quads of the whole set are switched.
        // Those showing another angle get its material back at their next update.
        if (imp->target == set.index && imp->quad && m.dummyMtl && imp->material != m.dummyMtl) {
            GrModelSetMaterialAll(imp->quad, m.dummyMtl);
            imp->material = m.dummyMtl;
        }
    }
    HandleCloseSafe(t.mtl);
    HandleCloseSafe(t.renderTarget);
    t.mtl = nullptr;
    t.renderTarget = nullptr;
    t.status = IMP_STATUS_NOT_AVAILABLE;
    t.useCount = 0;
    --m.counters[SizeCounter(t.cell)];
    --m.counters[set.plain ? IMP_COUNTER_PLAIN_SETS : IMP_COUNTER_LAYERED_SETS];
    --m.counters[IMP_COUNTER_TARGETS];
}

// Draws the model into the target's part of the sheet and puts back the render target, viewport,
// fog and debug mode. The caller must have set the projection and view.
void RenderPass (HModel model, ImpostorTargetSet & set, unsigned angle) {
    Manager & m = M();
    ImpostorTarget & t = set.targets[angle];
    // The graphics models of the picture, kept from cell to cell.
    static TArray<HGrModel> s_modelArray;
    // The array is shared by successive calls, so it is emptied first, and this function must not
    // be entered again while it runs.
    s_modelArray.ArraySetCount(0);
    ModelUpdate(model, 0, &s_modelArray, 0);
    if (!s_modelArray.Count()) {
        LogMsg(2, "Impostor cell not rendered: the model draws nothing");
        // No device state has changed yet, so there is nothing to restore here.
        return;
    }
    GrModelBindTransforms(s_modelArray.Count(), s_modelArray.Ptr());
    (void)GrDeviceSetRenderTarget(nullptr, t.renderTarget, true);
    GrDevicePushFog(nullptr);
    const uint32_t black = 0;
    GrDeviceSetFog(nullptr, &black, 0, 0);
    GrDeviceSetHaze(nullptr, 0, 0);
    const unsigned debugMode = GrDeviceGetDebugMode(nullptr);
    if (debugMode != 1)
        GrDeviceSetDebugMode(nullptr, 0);
    // The sheet is shared with other cells, so drawing is narrowed to this cell's rectangle.
    GrDeviceSetViewport(nullptr, { t.rect[0], t.rect[1], t.rect[2], t.rect[3] });
    // The clear value is zero in alpha as well as in colour, so places the model does not cover
    // stay transparent.
    GrDeviceClear(nullptr, 3, &black);
    // Flushes after drawing, so that the first pass of a layered set is not left queued when the
    // effect is added.
    auto render = [&] {
        GrDeviceRenderModels(nullptr, s_modelArray.Count(), s_modelArray.Ptr(), 0);
        (void)GrDeviceFlush(nullptr);
    };
    // With the capability, a plain set is drawn once with the effect, while a layered set is drawn
    // without it and then again with it. Without the capability there is a single draw and no
    // effect.
    if (Caps() & MODEL_IMPOSTOR_CAP_ONE_PASS) {
        if (set.plain)
            ModelAddEffect(model, IMPOSTOR_EFFECT);
        else {
            render();
            ModelAddEffect(model, IMPOSTOR_EFFECT);
        }
    }
    render();
    (void)GrDeviceSetRenderTarget(nullptr, nullptr, true);
    GrDeviceSetViewport(nullptr, { 0, 0, 1, 1 });
    GrDevicePopFog(nullptr);
    if (debugMode != 1)
        GrDeviceSetDebugMode(nullptr, debugMode);
    ++m.counters[IMP_COUNTER_RENDERED];
}

// Builds a temporary model from the set's shared data, poses it at the set's place and renders it
// from the target's eye. The target must already hold a cell. It serves both new cells and cells
// whose picture was lost in a device reset.
void RenderTarget (ImpostorTargetSet & set, unsigned angle, uint32_t flag) {
    ImpostorTarget & t = set.targets[angle];
    ASSERT(t.status != IMP_STATUS_NOT_AVAILABLE);
    HModel model = IModelCreateFromData(set.skel, set.geom, RENDER_FLAGS | (flag ? RENDER_FLAG_TEXTURES : 0), &set.position);
    const MathVec3 up = { 0, 0, -1 }, facing = set.facing.x == 0 && set.facing.y == 0 ? MathVec3{ 0, 1, 0 } : set.facing;
    ModelSetPositionUp(model, &set.position, &facing, &up);
    ModelPlaySequence(model, MODEL_IMPOSTOR_SEQUENCE, 2);
    // The caller's projection and view are saved here and popped after RenderPass, including when
    // that returns without drawing.
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformFrustum(GR_TRANSFORM_PROJECTION, { set.window[0], set.window[1], set.window[2], set.window[3] }, set.depth);
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, t.eye, { set.position.x, set.position.y, set.position.z - TARGET_RISE }, { 0, 0, -1 });
    RenderPass(model, set, angle);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    HandleClose(model);
    HandleCloseSafe(t.mtl);
    // Made anew with each picture. Quads notice the new handle in IMdlImpostorUpdate, which
    // compares it with the one they show.
    t.mtl = CellMaterial(t.renderTarget);
}

// Builds the quad in the model's own space. The window was measured at the farthest depth and is
// scaled back to the model's horizontal distance from the eye: distance 800 and depth 900 give s =
// 772.7 / 900 = 0.859, so a window edge at 100 lies at 85.9.
HGrModel CreateBillboard (const ImpostorTargetSet & set) {
    Manager & m = M();
    const ModelCylinder & c = set.skel->m_cylinders[0];
    const float s = set.depth > 0 ? COS15 * set.skel->m_impostorDistance / set.depth : 0;
    const float x0 = set.window[0] * s, x1 = set.window[2] * s;
    // Heights are negative z. The quad is centred on the middle of the cylinder, and only its half
    // height comes from the window.
    const float zc = -(c.top + c.bottom) / 2, h = (set.window[3] * s - set.window[1] * s) / 2;
    const float vertices[4][5] = { { x0, 0, zc - h, 1, 1 }, { x1, 0, zc - h, 0, 1 }, { x0, 0, zc + h, 1, 0 }, { x1, 0, zc + h, 0, 0 } };
    const uint16_t indices[6] = { 0, 2, 1, 1, 2, 3 };
    HGrGeoset geoset = GrGeosetCreate(4, GR_FVF_POSITION | GR_FVF_TEXCOORD0, vertices, 6, indices, 0);
    if (!geoset)
        FATAL("impostor quad");
    // The shared dummy is borrowed, but one made here for lack of it is ours and is closed once
    // the model exists.
    HGrMaterial mtl = m.dummyMtl ? m.dummyMtl : CreateDummy();
    HGrModel quad = GrModelCreate(1, &geoset, &mtl, nullptr, nullptr);
    if (!m.dummyMtl)
        HandleCloseSafe(mtl);
    HandleClose(geoset);
    if (!quad)
        FATAL("impostor quad");
    GrModelSetLayer(quad, QUAD_RENDER_FLAGS);
    unsigned stream = 0;
    GrModelSetDebugId(quad, ExtractArchiveFileId(set.skel->m_name.c_str(), &stream) | 0xc0000000u);
    return quad;
}

// Finds or creates the set for this geometry, skeleton, facing sector and flag, and ties the
// impostor to it. It returns 0 and leaves the impostor without a set when the bounds cannot be
// projected. No cell is taken here; that waits for an update.
uint32_t AcquireTargetSet (Impostor * imp, ModelGeom * geom, ModelSkel * skel, const MathVec3 & position, const MathVec3 & facing, uint32_t flag) {
    Manager & m = M();
    const uint32_t sector = Sector(facing);
    const SetKey key{ geom, skel, sector, flag };
    auto found = m.setsByKey.find(key);
    if (found != m.setsByKey.end()) {
        ImpostorTargetSet & set = SetOf(found->second);
        ASSERT(set.count && set.skel == skel);
        // A sharer adds to the count alone; the data references belong to the set and are taken
        // once, at creation.
        ++set.count;
        imp->target = set.index;
        return set.index;
    }
    float window[4], depth;
    // Tested before a slot or reference is taken, so failure leaves nothing to undo.
    if (!ImpostorProjectBounds(skel->m_cylinders[0], skel->m_impostorDistance, window, &depth))
        return 0;
    uint32_t index;
    if (!m.freeSets.empty()) {
        index = m.freeSets.back();
        m.freeSets.pop_back();
        *m.sets[index] = ImpostorTargetSet();
    } else {
        index = (uint32_t)m.sets.size();
        m.sets.push_back(new ImpostorTargetSet);
    }
    ImpostorTargetSet & set = *m.sets[index];
    set.index = index;
    set.geom = geom;
    set.skel = skel;
    IMdlDataAddRef(geom);
    IMdlDataAddRef(skel);
    set.sector = sector;
    set.flag = flag;
    set.count = 1;
    set.plain = geom->m_layeredMaterials.empty() ? 1 : 0;
    set.position = position;
    set.facing = Flat(facing);
    memcpy(set.window, window, sizeof(window));
    set.depth = depth;
    const GrDims cell = ImpostorCellSize(skel->m_cylinders[0]);
    const float r = skel->m_impostorDistance;
    // The eyes stand at R cos 15 degrees in the horizontal, as the
    // projection of the bounds assumes.
    static const float s_eyes[MODEL_IMPOSTOR_ANGLES][2] = { { 0.892399f, -0.369644f }, { 0.369644f, -0.892399f }, { -0.369644f, -0.892399f }, { -0.892399f, -0.369644f }, { -0.892399f, 0.369644f }, { -0.369644f, 0.892399f }, { 0.369644f, 0.892399f }, { 0.892399f, 0.369644f } };
    // The eyes stand in the middle of each 45 degree sector: 0.892399 is cos 15 times cos 22.5.
    // Their order must match ImpostorAngleFromDirection, whose direction runs from viewer to
    // model: for angle 0 that is mostly -x and some +y, so the eye lies at +x, -y.
    for (unsigned k = 0; k < MODEL_IMPOSTOR_ANGLES; ++k) {
        set.targets[k].cell = cell;
        set.targets[k].eye = { position.x + r * s_eyes[k][0], position.y + r * s_eyes[k][1], position.z - EYE_RISE };
    }
    m.setsByKey[key] = index;
    imp->target = index;
    return index;
}

// Drops one impostor's share. The last one gives back the cells, the key and the data references,
// and queues the slot for reuse.
void ReleaseTargetSet (uint32_t index) {
    Manager & m = M();
    ImpostorTargetSet & set = SetOf(index);
    ASSERT(set.count);
    if (--set.count)
        return;
    for (unsigned k = 0; k < MODEL_IMPOSTOR_ANGLES; ++k) {
        if (set.targets[k].renderTarget)
            ReleaseCell(set, k);
    }
    MoveFreedSheets();
    // The key is built from the set's fields, so it must be erased before they are cleared. Left
    // in the map, it would lead a later lookup to a dead set.
    m.setsByKey.erase(SetKey{ set.geom, set.skel, set.sector, set.flag });
    IMdlDataRelease(set.geom, false);
    IMdlDataRelease(set.skel, false);
    set.geom = nullptr;
    set.skel = nullptr;
    m.freeSets.push_back(index);
}

bool CanFit (const ImpostorTarget & t) {
    for (HGrTextureSheet sheet : M().freeSheets) {
        if (GrTextureSheetCanFit(sheet, t.cell))
            return true;
    }
    return false;
}

void CreateSheets (unsigned n) {
    Manager & m = M();
    // Without sheet support enabled stays as it was, 0 at startup, and no cell can be had.
    if (!(Caps() & MODEL_IMPOSTOR_CAP_SHEETS))
        return;
    ASSERT(m.freeSheets.empty());
    m.enabled = 1;
    m.dirty = 1;
    std::vector<HGrTexture> textures;
    for (unsigned i = 0; i < n; ++i) {
        HGrTextureSheet sheet = GrTextureSheetCreate({ MODEL_IMPOSTOR_SHEET_SIZE, MODEL_IMPOSTOR_SHEET_SIZE });
        // A sheet that cannot be made is skipped; the manager works with those it got.
        if (!sheet)
            continue;
        m.freeSheets.push_back(sheet);
        textures.push_back(GrTextureSheetGetTexture(sheet));
    }
    GrDevicePreloadTextures(nullptr, (unsigned)textures.size(), textures.data());
    // These handles were needed for the preload alone; the sheets stay in freeSheets.
    for (HGrTexture t : textures)
        HandleCloseSafe(t);
    if (!m.dummyMtl)
        m.dummyMtl = CreateDummy();
}

// Closes the graphics handles but keeps the records, sets, counts and data references, so ids
// remain valid. Cells are closed before the sheets they lie on.
void ReleaseAll () {
    Manager & m = M();
    for (ImpostorTargetSet * set : m.sets) {
        for (ImpostorTarget & t : set->targets) {
            HandleCloseSafe(t.mtl);
            HandleCloseSafe(t.renderTarget);
            t.mtl = nullptr;
            t.renderTarget = nullptr;
            t.status = IMP_STATUS_NOT_AVAILABLE;
        }
    }
    for (Impostor * imp : m.impostors) {
        HandleCloseSafe(imp->quad);
        imp->quad = nullptr;
        imp->material = nullptr;
    }
    for (HGrTextureSheet s : m.freeSheets)
        HandleCloseSafe(s);
    for (HGrTextureSheet s : m.fullSheets)
        HandleCloseSafe(s);
    m.freeSheets.clear();
    m.fullSheets.clear();
    m.enabled = 0;
    for (unsigned c : { IMP_COUNTER_PLAIN_SETS, IMP_COUNTER_LAYERED_SETS, IMP_COUNTER_SMALL, IMP_COUNTER_LARGE, IMP_COUNTER_OTHER, IMP_COUNTER_TARGETS })
        m.counters[c] = 0;
    HandleCloseSafe(m.dummyMtl);
    m.dummyMtl = nullptr;
}

// Runs after a device reset. Cells keep their place on the sheets and are rendered again there; if
// the device no longer supports sheets, everything graphical is let go.
void RestoreTargets () {
    Manager & m = M();
    if (!(Caps() & MODEL_IMPOSTOR_CAP_SHEETS)) {
        ReleaseAll();
        return;
    }
    if (m.freeSheets.empty() && m.fullSheets.empty() && m.enabled)
        CreateSheets(MODEL_IMPOSTOR_SHEETS);
    for (ImpostorTargetSet * set : m.sets) {
        for (unsigned k = 0; k < MODEL_IMPOSTOR_ANGLES; ++k) {
            if (set->targets[k].status == IMP_STATUS_READY && set->count)
                RenderTarget(*set, k, set->flag);
        }
    }
}

// Hands cells from the angles nobody looked at this tick to the angles
// used most; the entries live on the heap, kept from tick to tick.
void Schedule (int32_t clock) {
    Manager & m = M();
    m.entries.clear();
    for (const ImpostorTargetSet * set : m.sets) {
        for (unsigned k = 0; k < MODEL_IMPOSTOR_ANGLES; ++k) {
            const ImpostorTarget & t = set->targets[k];
            // Angles not seen at this clock, and those of sets without impostors, get key 0. The
            // updates must therefore have been given the same clock as this tick.
            m.entries.push_back({ t.useStamp == clock && set->count ? t.useCount : 0, set->index, k });
        }
    }
    // The most used come first, and the stable sort keeps ties in set order. With held cells in
    // use, the first held entries are the ones that deserve them.
    std::stable_sort(m.entries.begin(), m.entries.end(), [] (const Manager::Entry & a, const Manager::Entry & b) { return a.key > b.key; });
    const int64_t held = m.counters[IMP_COUNTER_TARGETS];
    int64_t scan = (int64_t)m.entries.size() - 1;
    // Unused angles ranked past the held places lose their cells. With 3 cells held, 16 entries
    // and keys 5, 2, 0, 0 and so on, entries 15 down to 3 are visited and scan ends at 2.
    for (; scan >= held && m.entries[(size_t)scan].key == 0; --scan) {
        const Manager::Entry & e = m.entries[(size_t)scan];
        ImpostorTargetSet & set = *m.sets[e.set];
        if (set.targets[e.angle].renderTarget)
            ReleaseCell(set, e.angle);
    }
    MoveFreedSheets();
    // No used angle ranks past the held places, so there is no one to take from by force. Wanted
    // angles can claim the released room at their next update.
    if (scan < held)
        return;
    for (int64_t j = 0; j + 1 < held && j < (int64_t)m.entries.size(); ++j) {
        const Manager::Entry & want = m.entries[(size_t)j];
        if (!want.set || !want.key)
            continue;
        ImpostorTargetSet & set = *m.sets[want.set];
        if (set.targets[want.angle].renderTarget || !set.count)
            continue;
        bool placed = false;
        // Victims come from the tail upward and rank below the wanted angle. One release may not
        // be enough, as the freed cell can have another shape, so the loop goes on until the
        // wanted cell fits or the victims run out.
        while (scan > held - 1 && scan > j) {
            const Manager::Entry & victim = m.entries[(size_t)scan--];
            ImpostorTargetSet & vs = *m.sets[victim.set];
            if (!vs.targets[victim.angle].renderTarget)
                continue;
            ReleaseCell(vs, victim.angle);
            // Must come before AllocCell, which would not look at a sheet still listed as full.
            MoveFreedSheets();
            if (AllocCell(set, want.angle)) {
                RenderTarget(set, want.angle, set.flag);
                MoveFullSheets();
                placed = true;
                break;
            }
        }
        // The victims are used up, and the entries that follow rank lower still, so the pass ends.
        if (!placed)
            return;
    }
}

} // namespace

// Numbers the eight 45 degree sectors in order around the circle: 0, 1 gives 2 and 1, 0 gives 4.
// Equal sizes of x and y go to the first branch, and so does a zero direction, which gives 5.
unsigned ImpostorAngleFromDirection (float x, float y) {
    if (std::fabs(x) <= std::fabs(y)) {
        if (y > 0)
            return x >= 0 ? 2 : 1;
        return x >= 0 ? 5 : 6;
    }
    if (y > 0)
        return x >= 0 ? 3 : 0;
    return x >= 0 ? 4 : 7;
}

// Projects the box around the cylinder as seen from the impostor's eye. A cylinder looks the same
// from around, so one view from +x serves the eight angles. When a corner is not before the eye it
// returns false and leaves window and depth unwritten.
bool ImpostorProjectBounds (const ModelCylinder & c, float distance, float window[4], float * depth) {
    MathVec3 corners[8];
    for (unsigned i = 0; i < 8; ++i)
        corners[i] = { (i & 1) ? c.radius : -c.radius, (i & 2) ? c.radius : -c.radius, (i & 4) ? -c.bottom : -c.top };
    // The world transform is borrowed to do the arithmetic and popped again, so the caller's
    // survives.
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformLookAt(GR_TRANSFORM_WORLD, { COS15 * distance, 0, -EYE_RISE }, { 0, 0, -TARGET_RISE }, { 0, 0, -1 });
    GrTransformPoints(GR_TRANSFORM_WORLD, false, 8, corners);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    float d = 0;
    for (const MathVec3 & p : corners)
        d = std::max(d, p.z);
    // Every corner must lie before the eye: the depths divide.
    constexpr float NEAREST = 1e-3f;
    for (const MathVec3 & p : corners) {
        // Written as a negated comparison so that a depth that is not a number fails too.
        if (!(p.z > NEAREST))
            return false;
    }
    window[0] = window[1] = INFINITY;
    window[2] = window[3] = -INFINITY;
    for (const MathVec3 & p : corners) {
        // Moves each corner along its ray to the farthest depth: x of 10 at depth 500 becomes 20
        // when d is 1000.
        const float x = p.x * d / p.z, y = p.y * d / p.z;
        window[0] = std::min(window[0], x);
        window[1] = std::min(window[1], y);
        window[2] = std::max(window[2], x);
        window[3] = std::max(window[3], y);
    }
    *depth = d;
    return true;
}

// Picks the cell by size, then by shape. Radius 100 with height 40 gives 64 by 32, radius 20 with
// height 120 gives 32 by 64, and radius 50 with height 100 gives 64 by 64.
GrDims ImpostorCellSize (const ModelCylinder & c) {
    const float r = c.radius, h = std::fabs(c.top - c.bottom);
    if (r <= 45 && h <= 90)
        return { 32, 32 };
    if (r > 2 * h)
        return { 64, 32 };
    if (h > 4 * r)
        return { 32, 64 };
    return { 64, 64 };
}

// Returns a new id, or 0 when the model cannot have a picture. The quad and the cell are made
// later, when first needed.
uint32_t IMdlImpostorCreate (ModelGeom * geom, ModelSkel * skel, const MathVec3 & position, const MathVec3 & facing, const MathVec3 & up, unsigned angles, uint32_t flag) {
    Manager & m = M();
    ASSERT(angles == MODEL_IMPOSTOR_ANGLES);
    const MathVec3 flat = Flat(facing);
    uint32_t id;
    if (!m.freeImpostors.empty()) {
        id = m.freeImpostors.back();
        m.freeImpostors.pop_back();
    } else {
        id = (uint32_t)m.impostors.size();
        m.impostors.push_back(new Impostor);
    }
    Impostor * imp = m.impostors[id];
    *imp = Impostor();
    imp->index = id;
    imp->position = position;
    SetBasis(imp, up, flat);
    if (!AcquireTargetSet(imp, geom, skel, position, flat, flag)) {
        // A model whose bounds hold the eye has no picture.
        m.freeImpostors.push_back(id);
        // The id is queued for reuse, and the next creation overwrites the record.
        return 0;
    }
    return id;
}

int IMdlImpostorDestroy (uint32_t id) {
    if (!id)
        return 0;
    Impostor & imp = ImpostorOf(id);
    ASSERT(imp.index == id);
    // The set goes before the quad, since releasing its last cells may still change this quad's
    // material.
    if (imp.target)
        ReleaseTargetSet(imp.target);
    imp.target = 0;
    HandleCloseSafe(imp.quad);
    imp.quad = nullptr;
    imp.material = nullptr;
    M().freeImpostors.push_back(id);
    return 1;
}

// Moves the cross-fade, records which angle is looked at and sees that the quad shows its cell. It
// returns true when the quad has a picture to draw. The threshold is a squared distance. This call
// may render a cell and so change device state.
bool IMdlImpostorUpdate (uint32_t id, const MathVec3 & viewer, float threshold, int32_t clock, uint32_t flags, bool * handled) {
    Impostor & imp = ImpostorOf(id);
    ImpostorTargetSet & set = SetOf(imp.target);
    const MathVec3 d = MathSub3(imp.position, viewer);
    const float d2 = MathDot3(d, d);
    const MathVec3 dir = Flat(d);
    const unsigned angle = ImpostorAngleFromDirection(dir.x, dir.y);
    ImpostorTarget & t = set.targets[angle];
    const uint32_t status = t.status;
    const bool fits = CanFit(t);
    const bool distant = d2 >= threshold;
    // Fading in needs a picture that exists or has room; otherwise the weight sinks even when the
    // viewer is far.
    const bool want = distant && (fits || status == IMP_STATUS_READY);
    if (imp.weight == -1) {
        imp.weight = want ? IMP_WEIGHT_FULL : 0;
        imp.lastClock = clock;
    }
    // Flag 0x2 freezes the weight, its clock and the use counts. Otherwise the weight moves by the
    // clock passed: from 0, 40 units wanted and then 15 unwanted leave 25, within the limits.
    if (!(flags & 0x2)) {
        const int32_t delta = clock - imp.lastClock;
        imp.weight = std::clamp(imp.weight + (want ? delta : -delta), 0, IMP_WEIGHT_FULL);
        imp.lastClock = clock;
    }
    // With flag 0x1 a near impostor stops here, with handled untouched and no cell taken.
    if ((flags & 0x1) && !distant)
        return false;
    if (!(flags & 0x2) && (distant || imp.weight)) {
        // The first look at this angle in a new clock starts the count over; further impostors of
        // the set add to it, and Schedule ranks by the sum.
        if (t.useStamp != clock) {
            t.useStamp = clock;
            t.useCount = 0;
            t.maxWeight = 0;
        }
        ++t.useCount;
        t.maxWeight = std::max(t.maxWeight, imp.weight);
    }
    *handled = true;
    if (status == IMP_STATUS_NOT_AVAILABLE && !fits)
        return false;
    if (!imp.quad)
        imp.quad = CreateBillboard(set);
    // Another impostor of the set may already have had this angle rendered, and then its cell is
    // shared as it is.
    if (!t.renderTarget && AllocCell(set, angle)) {
        RenderTarget(set, angle, set.flag);
        MoveFullSheets();
    }
    if (!t.mtl)
        return false;
    // The texture transform belongs to the cell, so it changes together with the material. A rect
    // of 0, 0, 0.25, 0.25 gives an offset of 0.006, 0.994 and a scale of 0.238, -0.238; v is
    // flipped.
    if (t.mtl != imp.material) {
        GrModelSetMaterial(imp.quad, 0, t.mtl);
        imp.material = t.mtl;
        GrTransformPush(GR_TRANSFORM_TEXTURE);
        GrTransformIdentity(GR_TRANSFORM_TEXTURE);
        GrTransformTranslate(GR_TRANSFORM_TEXTURE, { t.rect[0] + CELL_EDGE, 1 - (t.rect[1] + CELL_EDGE), 0 });
        GrTransformScale3(GR_TRANSFORM_TEXTURE, { t.rect[2] - CELL_EDGE - (t.rect[0] + CELL_EDGE), -((t.rect[3] - CELL_EDGE) - (t.rect[1] + CELL_EDGE)), 1 });
        GrModelSetTextureTransform(imp.quad, 0);
        GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
    }
    return true;
}

int32_t IMdlImpostorGetWeight (uint32_t id) {
    return ImpostorOf(id).weight;
}

// Null until an update or IMdlImpostorSetTransform has built the quad. The handle stays the
// impostor's.
HGrModel IMdlImpostorGetGrModel (uint32_t id) {
    return ImpostorOf(id).quad;
}

// Replaces the current world transform without saving it, then hands it to the quad. The basis
// gives the orientation alone: its last column is overwritten with the impostor's position.
void IMdlImpostorSetTransform (uint32_t id, const float basis[3][4], const float direction[2], const float * scale) {
    Impostor & imp = ImpostorOf(id);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    float rows[3][4];
    memcpy(rows, basis, sizeof(rows));
    rows[0][3] = imp.position.x;
    rows[1][3] = imp.position.y;
    rows[2][3] = imp.position.z;
    GrTransformSetBasis(GR_TRANSFORM_WORLD, rows[0], rows[1], rows[2]);
    // The square weighs both signs alike and stays within 0 to 1 for a unit direction; the sign is
    // handled by turning a's y around.
    const float t = direction[1] * direction[1];
    MdlQuat a = imp.a;
    if (direction[1] > 0)
        a.y = -a.y;
    const MdlMatrix34 r = MdlQuatToMatrix(MdlQuatNlerp(imp.b, a, t), { 0, 0, 0 });
    GrTransformSetBasis(GR_TRANSFORM_WORLD, r.m[0], r.m[1], r.m[2]);
    if (scale && *scale != 1.0f)
        GrTransformScale(GR_TRANSFORM_WORLD, *scale);
    if (!imp.quad)
        imp.quad = CreateBillboard(SetOf(imp.target));
    GrModelSetTransform(imp.quad, 0);
}

// Moves the impostor. While the facing stays in its sector the set and the tilt are kept; a new
// sector means another set and a new tilt.
void IMdlImpostorSetPosition (uint32_t id, const MathVec3 & position, const MathVec3 & facing, const MathVec3 & up) {
    if (!id)
        return;
    Impostor & imp = ImpostorOf(id);
    imp.position = position;
    const MathVec3 flat = Flat(facing);
    const ImpostorTargetSet & set = SetOf(imp.target);
    if (Sector(flat) == set.sector)
        return;
    // Copied out first, because releasing the last share clears these fields in the set.
    ModelGeom * geom = set.geom;
    ModelSkel * skel = set.skel;
    const uint32_t flag = set.flag;
    // The old set may go with this release: the data stays held.
    IMdlDataAddRef(geom);
    IMdlDataAddRef(skel);
    ReleaseTargetSet(imp.target);
    imp.target = 0;
    const uint32_t acquired = AcquireTargetSet(&imp, geom, skel, position, flat, flag);
    IMdlDataRelease(geom, false);
    IMdlDataRelease(skel, false);
    // The same skeleton already passed the bounds test when its old set was made, so acquiring
    // cannot fail on it.
    ASSERT(acquired);
    SetBasis(&imp, up, flat);
}

// Splits alpha between quad and model so that the two add up to it: 255 at half weight gives 127
// to the quad and 128 to the model. Returns true at full weight, when the model's share is 0 for a
// whole alpha. Needs an earlier update, since a weight of -1 is no share.
bool IMdlImpostorApplyAlpha (uint32_t id, float alpha, uint8_t * modelAlpha) {
    Impostor & imp = ImpostorOf(id);
    const float f = (float)imp.weight / IMP_WEIGHT_FULL;
    const uint8_t q = (uint8_t)(int)(alpha * f);
    *modelAlpha = (uint8_t)(int)(alpha - q);
    // The colour is sent when it changes and a quad exists; without a quad lastAlpha stays, so the
    // value is still sent later.
    if (q != imp.lastAlpha && imp.quad) {
        imp.lastAlpha = q;
        const uint32_t color = (uint32_t)q << 24 | 0xffffff;
        GrModelSetSubmodelColor(imp.quad, 0, &color);
    }
    return imp.weight > IMP_WEIGHT_FULL - 1;
}

uint32_t IMdlImpostorsAvailable () {
    return M().enabled;
}

// Call it after the impostors' updates, with the same clock, since Schedule ignores uses stamped
// otherwise.
void IMdlImpostorTick (int32_t clock) {
    Manager & m = M();
    const unsigned resets = GrDeviceGetResetCount(nullptr);
    // Checked ahead of the interval, so that lost pictures are rendered again without waiting for
    // it.
    if (resets != m.lastReset) {
        m.lastReset = resets;
        RestoreTargets();
    }
    if (!(clock > m.lastTick + MODEL_IMPOSTOR_TICK))
        return;
    m.lastTick = clock;
    m.counters[IMP_COUNTER_RENDERED] = 0;
    if (!m.dirty)
        return;
    MoveFullSheets();
    MoveFreedSheets();
    for (HGrTextureSheet sheet : m.freeSheets) {
        // Room for even the smallest cell on one sheet is taken as no shortage, and nothing is
        // redistributed.
        if (GrTextureSheetCanFit(sheet, { 32, 32 })) {
            m.dirty = 0;
            return;
        }
    }
    Schedule(clock);
    // Cleared after Schedule, because AllocCell sets it again during the pass.
    m.dirty = 0;
}

int32_t IMdlImpostorCounter (unsigned counter) {
    return counter < IMP_COUNTERS ? M().counters[counter] : 0;
}

// Copies out the state of one angle and, unlike the other lookups, answers false for a bad id
// instead of stopping the program. The material in it is still owned by the target.
bool IMdlImpostorGetTarget (uint32_t id, unsigned angle, MdlImpostorTargetInfo * info) {
    if (!id || id >= M().impostors.size() || angle >= MODEL_IMPOSTOR_ANGLES)
        return false;
    const Impostor & imp = ImpostorOf(id);
    if (!imp.target)
        return false;
    const ImpostorTargetSet & set = SetOf(imp.target);
    const ImpostorTarget & t = set.targets[angle];
    *info = { set.index, set.sector, set.count, t.status, t.cell, t.useCount, t.mtl, { t.rect[0], t.rect[1], t.rect[2], t.rect[3] }, t.eye };
    return true;
}

HGrMaterial IMdlImpostorGetMaterial (uint32_t id) {
    return ImpostorOf(id).material;
}

HGrMaterial IMdlImpostorDummyMaterial () {
    return M().dummyMtl;
}

void ModelImpostorInitialize () {
    CreateSheets(MODEL_IMPOSTOR_SHEETS);
}

void ModelImpostorShutdown () {
    ReleaseAll();
}
