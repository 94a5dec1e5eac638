// Model records: creation, construction, the build that makes every
// graphics object of a record, and destruction.
#include "engine/model/mdlmodel.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grfilename.h"
#include "engine/gr/grtex.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlanim.h"
#include "engine/model/mdlcloth.h"
#include "engine/model/mdldebug.h"
#include "engine/model/mdldecomp.h"
#include "engine/model/mdlimpostor.h"
#include "engine/model/mdlload.h"
#include "engine/model/mdllocal.h"
#include "engine/model/mdlpreload.h"
#include "engine/model/mdltexlocal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr float PLACEHOLDER_RADIUS = 36;
constexpr float PLACEHOLDER_TOP = -72;
constexpr unsigned PLACEHOLDER_SIDES = 4;
constexpr uint32_t SOUND_FLAGS_AMBIENT = 0x811;
constexpr uint32_t SOUND_FLAG_CREATION = 0x2000;
// A sound table holds one 4-byte sequence index per event, then one record of this size per event,
// so a table of n events needs 22 * n bytes.
constexpr unsigned SOUND_EVENT_BYTES = 18;
constexpr unsigned METRIC_CAPS = 19;
// A bit of the metric METRIC_CAPS. When the device does not report it, the cloths are created with
// GR_CLOTH_NORMALIZE.
constexpr uint32_t CAPS_CLOTH_NORMALS = 0x100;

// Counters shared by all records of the process. They decide when the destruction of a record also
// empties the caches of model data and textures.
struct BuildState {
    // Records constructed and not yet destroyed: IModelConstruct adds one, and ~IModel takes one
    // away if the record ever got its geometry.
    unsigned modelCount = 0;
    // Nonzero keeps unused data and the texture state alive when modelCount falls to zero.
    uint32_t keepUnused = 0;
};

// The static is made at the first call, so the counters are ready even when the caller runs during
// static initialization.
BuildState & State () {
    static BuildState s_state;
    return s_state;
}

// The close callback that record handles are registered with. It does nothing because the record's
// resources are let go in ~IModel.
void CloseModel (HHandle) {}

// The geoset handles of the three levels, once per geometry; a geoset the
// graphics core refuses has none.
void BuildGeosets (ModelGeom * geom) {
    const unsigned count = geom->GeosetCount();
    // The size of the level table doubles as the mark for "already built", so records sharing a
    // geometry share its geosets. A geoset refused the first time stays null and is not tried
    // again while the count is the same. With no geosets, 0 equals 0 and nothing is done.
    if (geom->m_geosetLevels[0].size() == count)
        return;
    // All three levels start as null, so a refused geoset is null at each level. IModelBuild tests
    // level 0 alone to skip it.
    for (std::vector<HGrGeoset> & level : geom->m_geosetLevels)
        level.assign(count, nullptr);
    for (unsigned g = 0; g < count; ++g) {
        MdlGeosetView v = IMdlGeosetView(geom, g);
        // The processed record may be unaligned: copy the tables.
        std::vector<uint16_t> indices[3];
        for (unsigned l = 0; l < 3; ++l) {
            indices[l].resize(v.counts[l]);
            memcpy(indices[l].data(), v.levels[l], 2ull * v.counts[l]);
        }
        std::vector<uint32_t> groups(v.groupCount), bones(v.boneRefs);
        memcpy(groups.data(), v.groups, 4ull * v.groupCount);
        memcpy(bones.data(), v.bones, 4ull * v.boneRefs);
        // Level 0 carries the vertices, groups and bones; the lower levels are made from it with
        // fewer indices. Empty group and bone tables are passed as null.
        HGrGeoset full = GrGeosetCreateGrouped(v.vertexCount, v.fvf, v.vertices, v.counts[0], indices[0].data(), v.groupCount, v.groupCount ? groups.data() : nullptr, v.boneRefs, v.boneRefs ? bones.data() : nullptr, 0);
        if (!full)
            continue;
        geom->m_geosetLevels[0][g] = full;
        // An equal index count is taken to mean the same level, and the handle is duplicated. With
        // counts 300, 300 and 120, the second level is a duplicate of the first and the third is a
        // copy of the full geoset with 120 indices. If a copy is refused, the next finer level
        // stands in, so a geoset that exists at level 0 has a handle at all three levels.
        HGrGeoset second = v.counts[1] == v.counts[0] ? HandleDuplicateAs(full) : GrGeosetCreateCopy(full, v.counts[1], indices[1].data(), 0);
        if (!second)
            second = HandleDuplicateAs(full);
        geom->m_geosetLevels[1][g] = second;
        HGrGeoset third = v.counts[2] == v.counts[1] ? HandleDuplicateAs(second) : GrGeosetCreateCopy(full, v.counts[2], indices[2].data(), 0);
        if (!third)
            third = HandleDuplicateAs(second);
        geom->m_geosetLevels[2][g] = third;
    }
}

// The 1-based row of the track with this key in a keyed table, 0 none.
uint32_t FindTrack (const ModelSkel * skel, unsigned table, uint32_t key) {
    // Value size of each table in bytes. A track is a key, a key count m, m times of 4 bytes and m
    // values, so a track of 3 keys takes 8 + 8 * 3 = 32 bytes in table 1 and 8 + 5 * 3 = 23 in
    // table 3. Later tracks can therefore start at odd offsets.
    static const unsigned s_valueBytes[5] = { 4, 4, 4, 1, 16 };
    // Key 0 means that no track is wanted, so it is never searched for.
    if (!key || table >= 5)
        return 0;
    const std::vector<uint8_t> & bytes = skel->m_tracks[table];
    size_t at = 0;
    for (uint32_t t = 0; t < skel->m_trackCounts[table]; ++t) {
        // The offset cannot be past the end here, because the loop returns as soon as it is; the
        // unsigned subtraction therefore does not wrap.
        if (bytes.size() - at < 8)
            return 0;
        uint32_t k = MdlSpan(bytes).At<uint32_t>(at), m = MdlSpan(bytes).At<uint32_t>(at + 4);
        if (k == key)
            return t + 1;
        at += 8 + (4ull + s_valueBytes[table]) * m;
        if (at > bytes.size())
            return 0;
    }
    return 0;
}

// The 0-based texture animation with this key, or -1.
int FindTextureAnimation (const ModelSkel * skel, uint32_t key) {
    if (!key)
        return -1;
    // Records are 20 bytes with the key at byte 16. Both the count and the real size of the block
    // bound the loop, so a short block ends the search early.
    for (uint32_t a = 0; a < skel->m_textureAnimationCount && 20ull * a + 20 <= skel->m_textureAnimations.size(); ++a) {
        if (MdlSpan(skel->m_textureAnimations).At<uint32_t>(20ull * a + 16) == key)
            return (int)a;
    }
    return -1;
}

// The geometry's tables resolved against the skeleton, once per geometry.
void ResolveColumns (ModelGeom * geom, const ModelSkel * skel) {
    // The results are written into the geometry itself, which several records may share. The rows
    // are those of the skeleton passed first; later calls change nothing.
    if (geom->m_columnsReady)
        return;
    geom->m_columnsReady = true;
    const unsigned animations = skel->m_textureAnimationCount;
    const bool identity = (geom->m_geometryFlags & MODEL_GEOMETRY_FLAG_RESERVE_TEX_IDENTITY_TRANSFORM) != 0;
    // Texture transform slots are numbered with the animations first, then the identity slot if
    // reserved, then the projection slot. With 3 animations the projection slot is 4 when identity
    // is reserved and 3 when it is not. IModelBuild fills the slots in this same order, so the two
    // must change together.
    const unsigned projectionSlot = animations + (identity ? 1 : 0);
    // A layered material is 7 words: word 4 is its colour track key and word 5 receives the
    // 1-based row, 0 for none. The cloud and lightning builders read word 5 for their colour
    // ramps.
    for (size_t m = 0; m + 7 <= geom->m_layeredMaterials.size(); m += 7)
        geom->m_layeredMaterials[m + 5] = FindTrack(skel, 0, geom->m_layeredMaterials[m + 4]);
    const size_t layers = geom->m_layers[MODEL_LAYER_TEX_OP].size();
    geom->m_layerSlots.assign(layers, 0);
    for (size_t l = 0; l < layers; ++l) {
        uint32_t key = (uint32_t)geom->m_layers[MODEL_LAYER_TRANSFORM_KEY][l];
        int animation = FindTextureAnimation(skel, key);
        // A key that the skeleton does not have leaves the layer at slot 0, the value assigned
        // above.
        if (animation >= 0)
            geom->m_layerSlots[l] = animation;
        int32_t & flags = geom->m_layers[MODEL_LAYER_TEX_FLAGS][l];
        // A layer with no texture array, no key and flag 0x800 still clear takes the projection
        // slot, and the flag is then set in the geometry's own layer table.
        if (geom->m_layers[MODEL_LAYER_TEX_ARRAY][l] < 0 && !(flags & 0x800) && !key) {
            geom->m_layerSlots[l] = (int32_t)projectionSlot;
            flags |= 0x800;
        }
    }
    for (size_t r = 0; r + 5 <= geom->m_constantRows.size(); r += 5) {
        uint32_t flags = geom->m_constantRows[r];
        // Two flag bits choose the table the key is looked up in: both set gives 4, only 0x2 gives
        // 1, only 0x4 gives 0 and neither gives 2. Word 1 of the row is the key and word 2
        // receives the track.
        unsigned table = (flags & 0x2) ? ((flags & 0x4) ? 4 : 1) : ((flags & 0x4) ? 0 : 2);
        geom->m_constantRows[r + 2] = FindTrack(skel, table, geom->m_constantRows[r + 1]);
    }
    for (size_t t = 0; t + 3 <= geom->m_transformEntries.size(); t += 3) {
        int animation = FindTextureAnimation(skel, geom->m_transformEntries[t + 2]);
        // The order of choice is the keyed animation, then the projection slot if bit 0 asks for
        // it and the geometry reserves it, and last the slot just after the animations, which is
        // the identity slot when one is reserved.
        if (animation >= 0)
            geom->m_transformEntries[t + 1] = (uint32_t)animation;
        else if ((geom->m_transformEntries[t] & 1) && (geom->m_geometryFlags & MODEL_GEOMETRY_FLAG_RESERVE_TEX_PROJECTION_TRANSFORM))
            geom->m_transformEntries[t + 1] = projectionSlot;
        else
            geom->m_transformEntries[t + 1] = animations;
    }
}

// Material numbers run through the layered materials (7 words each) and then the binary ones (9
// each). With 14 layered words and 9 binary words there are 3 materials, and number 2 is the
// binary one.
unsigned MaterialCount (const ModelGeom * geom) {
    return (unsigned)(geom->m_layeredMaterials.size() / 7 + geom->m_binaryMaterials.size() / 9);
}

// Why the geometry cannot be built, or null.
const char * CheckGeometry (const ModelGeom * geom) {
    // This runs before anything is created, so a refusal here leaves nothing to let go. Only
    // geosets are checked; the builders of the effects check each record's material as they read
    // it.
    const unsigned materials = MaterialCount(geom);
    for (unsigned g = 0; g < geom->GeosetCount(); ++g) {
        if (geom->GeosetMaterial(g) >= materials)
            return "a geoset's material is past the material table";
    }
    return nullptr;
}

void LogRefused (const IModel * model, const char why[]) {
    // The printable name is allocated for the caller and freed below. The reason is a narrow
    // string in a wide format, hence %S.
    wchar_t * printable = FileNameFromRef(model->m_skel->m_name.c_str());
    LogMsg(2, L"Model %s: not built: %S", printable, why);
    MemFree(printable);
}

// Lets the effect components go (a build that failed half-way).
void CloseComponents (IModel * model) {
    for (HGrCloth cloth : model->m_iCloths)
        HandleCloseSafe(cloth);
    // Each list is emptied after its handles are closed, because ~IModel goes through the same
    // lists and would otherwise close them again.
    model->m_iCloths.clear();
    model->m_clothParams.clear();
    for (const ModelCloudEntry & c : model->m_clouds)
        HandleCloseSafe(c.cloud);
    model->m_clouds.clear();
    model->m_cloudRecords.clear();
    model->m_emitters.clear();
    for (HGrStreak s : model->m_streaks)
        HandleCloseSafe(s);
    model->m_streaks.clear();
    model->m_streakEmitters.clear();
    for (HGrLightning l : model->m_iLightnings)
        HandleCloseSafe(l);
    model->m_iLightnings.clear();
    model->m_lightningEnds.clear();
    model->m_lightningRecords.clear();
    // The geoset handles belong to the geometry and are not closed here; only the tables of parts
    // go. With the group counts at zero too, the material functions find no parts.
    model->m_submodelMtls.clear();
    model->m_submodelGeosets.clear();
    for (unsigned & count : model->m_groupCounts)
        count = 0;
}

// Stands in for a model that cannot be built: a white cylinder of few sides. Clearing
// MODEL_FLAG_READY makes IModelApplyMaterials leave it alone, since it has no material sets.
void BuildPlaceholder (IModel * model) {
    model->m_flags &= ~MODEL_FLAG_READY;
    const uint32_t white = 0xffffffff;
    HGrMaterial material = GrMaterialCreateSolid(&white);
    model->m_grModel = GrModelCreateCylinder({ 0, 0 }, PLACEHOLDER_RADIUS, { PLACEHOLDER_TOP, 0 }, PLACEHOLDER_SIDES, material);
    HandleCloseSafe(material);
}

// Copies packed bytes into an aligned array of T, as record data may start at any offset. A count
// of zero touches no memory, so p is not read then.
template <class T>
std::vector<T> Copied (const uint8_t * p, size_t count) {
    std::vector<T> out(count);
    if (count)
        memcpy(out.data(), p, count * sizeof(T));
    return out;
}

// The cloth records: each cloth the core takes, with its material index.
const char * IModelBuildCloths (IModel * model, std::vector<HGrGeoset> * components) {
    const ModelGeom * geom = model->m_geom;
    // Cloth records vary in size, so one cursor walks the block from record to record. If one
    // record cannot be read, the start of the next is unknown and the whole build is refused.
    MdlCursor c = { geom->m_cloths.data(), geom->m_cloths.data() + geom->m_cloths.size() };
    const bool normalize = !(GrDeviceGetMetric(nullptr, METRIC_CAPS) & CAPS_CLOTH_NORMALS);
    const unsigned materials = (unsigned)(geom->m_layeredMaterials.size() / 7 + geom->m_binaryMaterials.size() / 9);
    for (uint32_t i = 0; i < geom->m_clothCount; ++i) {
        MdlClothView v;
        if (!IMdlReadCloth(&c, &v))
            return "a cloth record is past its block";
        if (v.material >= materials)
            return "a cloth's material is past the material table";
        if (v.rigidness < 1 || v.rigidness > 31)
            return "a cloth's rigidness is outside 1 to 31";
        // Written as a negated comparison so that NaN is refused as well; the second test refuses
        // infinity.
        if (!(v.mass > 0) || !std::isfinite(v.mass))
            return "a cloth's mass is not positive";
        // Soft locks are either absent or one for each free vertex: with 100 vertices and 20
        // locked, the count must be 0 or 80. IMdlReadCloth has already made sure that the locks do
        // not exceed the vertices, so the difference is not negative.
        if (v.softLocks && v.softLocks != v.vertexCount - v.lockCount)
            return "a cloth's soft locks do not match its free vertices";
        const RecordReader slots = { v.table2, v.table2 + 4ull * v.transformCount };
        for (uint32_t t = 0; t < v.transformCount; ++t) {
            // A transform out of range refuses the whole model, while a collider with a bad slot
            // further down is only left out.
            if (slots.At<uint32_t>(4 * t) >= GR_GEOSET_MAX_TRANSFORM_SLOTS)
                return "a cloth's transform is past the transform slots";
        }
        uint32_t flags = 0;
        if (v.flags & 0x1)
            flags |= GR_CLOTH_DOUBLE_SIDED;
        if (normalize)
            flags |= GR_CLOTH_NORMALIZE;
        if (v.flags & MDL_CLOTH_FLAG_GROUP_PER_VERTEX)
            flags |= GR_CLOTH_SOFT_LOCK;
        // A vertex is 3 position floats and 2 for each texture set, so 2 sets give 7 floats. This
        // must agree with the 12 + 8 * sets bytes that IMdlReadCloth takes.
        const std::vector<float> vertices = Copied<float>(v.vertices, (3 + 2 * (size_t)v.texSets) * v.vertexCount);
        const std::vector<uint16_t> indices = Copied<uint16_t>(v.indices, v.indexCount);
        // The group table has one entry per vertex or one per locked vertex, depending on the
        // flag. IMdlReadCloth sizes the block by the same rule.
        const size_t groupEntries = (v.flags & MDL_CLOTH_FLAG_GROUP_PER_VERTEX) ? v.vertexCount : v.lockCount;
        const std::vector<uint32_t> groups = Copied<uint32_t>(v.groups, groupEntries), table1 = Copied<uint32_t>(v.table1, v.groupCount), table2 = Copied<uint32_t>(v.table2, v.transformCount);
        HGrCloth cloth = GrClothCreate(v.texSets, v.vertexCount, vertices.data(), v.indexCount, indices.data(), v.lockCount, groups.empty() ? nullptr : groups.data(), v.groupCount, table1.empty() ? nullptr : table1.data(), v.transformCount, table2.empty() ? nullptr : table2.data(), flags);
        // A cloth refused by the graphics core is skipped without failing the model. Nothing has
        // been added to any list yet, so the lists stay in step.
        if (!cloth)
            continue;
        // Level 0 constraints are set for each cloth, level 1 only when the record has that level.
        // A constraint is a pair of 16-bit vertex numbers and a length.
        for (unsigned level = 0; level < 2; ++level) {
            if (level && (v.flags & MDL_CLOTH_FLAG_NO_LEVEL1))
                break;
            const std::vector<uint16_t> pairs = Copied<uint16_t>(v.pairs[level], 2 * (size_t)v.constraints[level]);
            const std::vector<float> lengths = Copied<float>(v.lengths[level], v.constraints[level]);
            GrClothSetConstraints(cloth, level, v.constraints[level], pairs.data(), lengths.data());
        }
        const RecordReader shapes = { v.shapes, v.shapes + (size_t)MDL_CLOTH_SHAPE_BYTES * v.shapeCount };
        for (unsigned s = 0; s < v.shapeCount; ++s) {
            const RecordReader r = MdlRecord(shapes, s, MDL_CLOTH_SHAPE_BYTES);
            if (r.At<uint32_t>(4) >= GR_GEOSET_MAX_TRANSFORM_SLOTS)
                continue;
            GrClothAddCollider(cloth, r.At<uint32_t>(0), r.At<uint32_t>(4), { r.At<float>(8), r.At<float>(12), r.At<float>(16) }, { r.At<float>(20), r.At<float>(24), r.At<float>(28) }, r.At<float>(32));
        }
        if (!(v.flags & MDL_CLOTH_FLAG_NO_LEVEL1) && v.level1Indices) {
            // The vertices from level1Vertices on are each described by 3 corner numbers and 3
            // weights. With 100 vertices and 40 of them in level 1, 60 are past it, and 180
            // corners and 180 weights are copied.
            const size_t past = v.vertexCount - v.level1Vertices;
            const std::vector<uint16_t> indices1 = Copied<uint16_t>(v.indices1, v.level1Indices), corners = Copied<uint16_t>(v.corners, 3 * past);
            const std::vector<float> weights = Copied<float>(v.barycentric, 3 * past);
            GrClothAddLod(cloth, v.level1Vertices, v.level1Indices, indices1.data(), weights.data(), corners.data());
        }
        if (v.softLocks) {
            const std::vector<float> weights = Copied<float>(v.weights, v.softLocks);
            GrClothSetSoftLock(cloth, v.softLocks, weights.data());
        }
        // The cloth goes into its own list, the component list and the material list together.
        // IModelBuild numbers the parts of the graphics model by position in these lists, so an
        // entry missing from one would shift the materials of the parts after it.
        model->m_iCloths.push_back(cloth);
        model->m_clothParams.push_back({ v.mass, v.rigidness });
        components->push_back(reinterpret_cast<HGrGeoset>(cloth));
        model->m_submodelMtls.push_back(v.material);
    }
    return nullptr;
}

// The cloud record (88 bytes): flags (the graphics core's cloud flags),
// bone (-1: the root slot), material, scale, force (3 floats),
// acceleration (3), drag, particle lifetime min and max, rebirth
// probability, rebirth cloud (an earlier cloud, -1 none), scale track key,
// flipbook columns, rows, first cell and cell count, emitter count,
// flipbook frames per second. The emitter (80 bytes): period, extent min
// and max, mass min, attachment word, type, velocity (3), inherit, radial
// and random ranges (min and max each), mass max, then 16 bytes carried.
constexpr uint32_t CLOUD_BYTES = 88;
constexpr uint32_t EMITTER_BYTES = 80;
constexpr uint32_t EMITTER_MODEL_SURFACE = 2;

// A keyed track's key times in seconds and its values.
template <class T>
bool TrackKeys (const ModelSkel * skel, unsigned table, uint32_t row, std::vector<float> * times, std::vector<T> * values) {
    // Must list the same sizes as the table in FindTrack, since both walk the same blocks. T has
    // to be as wide as the value size of the table asked for.
    static const unsigned s_valueBytes[5] = { 4, 4, 4, 1, 16 };
    const std::vector<uint8_t> & bytes = skel->m_tracks[table];
    size_t at = 0;
    for (uint32_t t = 0; t < skel->m_trackCounts[table]; ++t) {
        if (bytes.size() - at < 8)
            return false;
        uint32_t m = MdlSpan(bytes).At<uint32_t>(at + 4);
        // The division checks the whole track against the bytes left without a product that could
        // overflow. FindTrack returns a matching track without checking that its keys fit, so this
        // check is what bounds the reads below.
        if ((bytes.size() - at - 8) / (4ull + s_valueBytes[table]) < m)
            return false;
        // Rows are 1-based as FindTrack gives them, so row 0 matches nothing and the result is
        // false.
        if (t + 1 == row) {
            for (uint32_t k = 0; k < m; ++k) {
                // Times are stored in steps of 0.00001 second: a stored 150000 becomes 1.5
                // seconds. The values begin after all m times.
                times->push_back(MdlSpan(bytes).At<uint32_t>(at + 8 + 4ull * k) * 0.00001f);
                values->push_back(MdlSpan(bytes).At<T>(at + 8 + 4ull * m + sizeof(T) * k));
            }
            return true;
        }
        at += 8 + (4ull + s_valueBytes[table]) * m;
    }
    return false;
}

// Makes the clouds and then their emitters. A record that breaks a rule returns a reason and
// refuses the whole model, while a cloud the graphics core refuses is just skipped. ResolveColumns
// must have run, as the colour ramps use the track rows it stored.
const char * IModelBuildClouds (IModel * model, std::vector<HGrGeoset> * components) {
    const ModelGeom * geom = model->m_geom;
    const ModelSkel * skel = model->m_skel;
    const unsigned layered = (unsigned)(geom->m_layeredMaterials.size() / 7);
    const unsigned materials = layered + (unsigned)(geom->m_binaryMaterials.size() / 9);
    for (uint32_t i = 0; i < geom->m_cloudCount; ++i) {
        const RecordReader r = MdlRecord(MdlSpan(geom->m_clouds), i, CLOUD_BYTES);
        const int32_t bone = r.At<int32_t>(4);
        const uint32_t material = r.At<uint32_t>(8);
        const float scale = r.At<float>(12);
        const uint32_t columns = r.At<uint32_t>(64), rows = r.At<uint32_t>(68), first = r.At<uint32_t>(72), frames = r.At<uint32_t>(76);
        const float fps = r.At<float>(84);
        if (material >= materials)
            return "a cloud's material is past the material table";
        // The test also refuses NaN and infinity; a scale of 0 is allowed.
        if (!(scale >= 0) || !std::isfinite(scale))
            return "a cloud's scale is negative";
        // Zero columns means no flipbook, and then the other flipbook fields must all be zero.
        if (!columns && (rows || first || frames || fps != 0))
            return "a cloud without flipbook cells has flipbook fields";
        const int32_t rebirth = r.At<int32_t>(56);
        // Only a cloud already in the list can be named. A negative number or one past the list
        // counts as no rebirth cloud, and the probability is then passed as 0.
        HGrCloud rebirthCloud = rebirth >= 0 && (uint32_t)rebirth < model->m_clouds.size() ? model->m_clouds[(size_t)rebirth].cloud : nullptr;
        // A negative bone stands for the root slot, the one just after the last bone: with 20
        // bones it is slot 20.
        const unsigned slot = bone < 0 ? geom->m_boneCount : (unsigned)bone;
        if (slot >= GR_GEOSET_MAX_TRANSFORM_SLOTS)
            return "a cloud's bone is past the transform slots";
        HGrCloud cloud = GrCloudCreate(slot, scale, r.At<MathVec3>(16), r.At<MathVec3>(28), r.At<float>(40), { r.At<float>(44), r.At<float>(48) }, rebirthCloud ? r.At<float>(52) : 0, rebirthCloud, r.At<uint32_t>(0));
        if (!cloud)
            continue;
        if (uint32_t key = r.At<uint32_t>(60)) {
            std::vector<float> times, values;
            uint32_t track = FindTrack(skel, 1, key);
            if (track && TrackKeys(skel, 1, track, &times, &values) && !times.empty()) {
                // The ramp is set only if the track is found and has at least one key. Otherwise
                // the cloud keeps the constant scale it was created with, and a message is logged.
                GrCloudSetScaleRamp(cloud, (unsigned)times.size(), times.data(), values.data());
            } else {
                wchar_t * printable = FileNameFromRef(geom->m_name.c_str());
                LogMsgThrottled(2, __FILE__, __LINE__, L"%s: missing cloud scale anim", printable);
                MemFree(printable);
            }
        }
        if (columns)
            GrCloudSetTextureAnimation(cloud, columns, rows, first, frames, fps);
        // Only layered materials have a colour track, so a binary material's number must not be
        // used to index their table. A row of 0 means no track.
        if (material < layered && geom->m_layeredMaterials[7 * material + 5]) {
            std::vector<float> times;
            std::vector<uint32_t> colors;
            if (TrackKeys(skel, 0, geom->m_layeredMaterials[7 * material + 5], &times, &colors) && !times.empty())
                GrCloudSetColorRamp(cloud, (unsigned)times.size(), times.data(), colors.data());
        }
        // The record number is kept because refused clouds leave gaps between records and built
        // clouds; the emitters below need it to find their cloud.
        model->m_clouds.push_back({ 1, cloud });
        components->push_back(reinterpret_cast<HGrGeoset>(cloud));
        model->m_submodelMtls.push_back(material);
        model->m_cloudRecords.push_back(i);
    }
    // Emitters, in the geometry's order, each to its cloud.
    model->m_emitters.assign(geom->m_emitterCloud.size(), GR_CLOUD_INVALID);
    static const uint32_t s_shapes[5] = { GR_CLOUD_EMITTER_RING, GR_CLOUD_EMITTER_LINE, GR_CLOUD_EMITTER_MODEL, GR_CLOUD_EMITTER_SPHERE, GR_CLOUD_EMITTER_RECTANGLE };
    for (size_t e = 0; e < geom->m_emitterCloud.size() && EMITTER_BYTES * (e + 1) <= geom->m_cloudEmitters.size(); ++e) {
        // An emitter names its cloud by record number, and the position in m_cloudRecords is the
        // position in m_clouds. If record 1 of 3 was refused, the list is 0, 2 and an emitter of
        // record 2 goes to built cloud 1.
        auto built = std::find(model->m_cloudRecords.begin(), model->m_cloudRecords.end(), (uint32_t)geom->m_emitterCloud[e]);
        if (built == model->m_cloudRecords.end())
            continue;
        HGrCloud cloud = model->m_clouds[(size_t)(built - model->m_cloudRecords.begin())].cloud;
        const RecordReader r = MdlRecord(MdlSpan(geom->m_cloudEmitters), e, EMITTER_BYTES);
        uint32_t type = r.At<uint32_t>(20);
        // Types from 5 up are taken as 4, the rectangle, which keeps the table index in range.
        model->m_emitters[e] = GrCloudAddEmitter(cloud, s_shapes[type < 5 ? type : 4], r.At<float>(0), { r.At<float>(4), r.At<float>(8) }, r.At<MathVec3>(24), { r.At<float>(36), r.At<float>(40) }, { r.At<float>(44), r.At<float>(48) }, { r.At<float>(52), r.At<float>(56) }, { r.At<float>(12), r.At<float>(60) });
    }
    return nullptr;
}

// The lightning record (48 bytes): flags (the graphics core's lightning
// flags), material, bone (-1: the root slot), lifetime min and max,
// flicker rate, segment count, scroll rate, texture length, half width,
// source count, target count. Its sources (24 bytes): attachment row, end
// kind, period, extent min and max, target mask; its targets (16 bytes):
// attachment row, end kind, extent min and max. The bolts' jitter is the
// graphics core's usual fraction.
constexpr uint32_t LIGHTNING_BYTES = 48;
constexpr uint32_t LIGHTNING_SOURCE_BYTES = 24;
constexpr uint32_t LIGHTNING_TARGET_BYTES = 16;
constexpr float LIGHTNING_JITTER = 0.15f;

const char * IModelBuildLightnings (IModel * model, std::vector<HGrGeoset> * components) {
    const ModelGeom * geom = model->m_geom;
    const unsigned layered = (unsigned)(geom->m_layeredMaterials.size() / 7);
    const unsigned materials = layered + (unsigned)(geom->m_binaryMaterials.size() / 9);
    const RecordReader lightnings = MdlSpan(geom->m_lightnings);
    // The block holds all lightning records, then all sources, then all targets. With 2 lightnings
    // of 1 and 3 sources, the sources start at byte 96 and the targets at 96 + 24 * 4 = 192. The
    // source counts must therefore be summed before the first target can be found.
    uint64_t sources = (uint64_t)LIGHTNING_BYTES * geom->m_lightningCount;
    uint64_t sourceCount = 0;
    for (uint32_t i = 0; i < geom->m_lightningCount; ++i)
        sourceCount += MdlSpan(geom->m_lightnings).At<uint32_t>((size_t)LIGHTNING_BYTES * i + 40);
    uint64_t targets = sources + LIGHTNING_SOURCE_BYTES * sourceCount;
    // A kind past the last one known becomes a ring.
    auto shape = [] (uint32_t kind) { return kind <= GR_LIGHTNING_BALL ? kind : GR_LIGHTNING_RING; };
    for (uint32_t i = 0; i < geom->m_lightningCount; ++i) {
        const RecordReader r = MdlRecord(lightnings, i, LIGHTNING_BYTES);
        const uint32_t material = r.At<uint32_t>(4);
        const uint32_t ownSources = r.At<uint32_t>(40), ownTargets = r.At<uint32_t>(44);
        if (material >= materials)
            return "a lightning's material is past the material table";
        const int32_t bone = r.At<int32_t>(8);
        const unsigned slot = bone < 0 ? geom->m_boneCount : (unsigned)bone;
        if (slot >= GR_GEOSET_MAX_TRANSFORM_SLOTS)
            return "a lightning's bone is past the transform slots";
        HGrLightning lightning = GrLightningCreate(slot, { r.At<float>(12), r.At<float>(16) }, r.At<float>(20), r.At<uint32_t>(24), r.At<float>(28), r.At<float>(32), r.At<float>(36), LIGHTNING_JITTER, r.At<uint32_t>(0));
        // A refused lightning still adds one invalid entry for each of its sources and targets.
        // m_lightningEnds thus keeps one entry per end in record order, whatever was built.
        if (!lightning)
            model->m_lightningEnds.insert(model->m_lightningEnds.end(), (size_t)ownSources + ownTargets, GR_LIGHTNING_INVALID);
        if (lightning) {
            model->m_lightningRecords.push_back(i);
            // An end at an attachment row the skeleton lacks is left
            // out; the record keeps where each end went.
            const size_t rows = model->m_actionPoints.size();
            for (uint32_t k = 0; k < ownSources; ++k) {
                const RecordReader q = MdlBytesAt(lightnings, sources + LIGHTNING_SOURCE_BYTES * k, LIGHTNING_SOURCE_BYTES);
                uint32_t index = GR_LIGHTNING_INVALID;
                if (q.At<uint32_t>(0) < rows)
                    index = GrLightningAddSource(lightning, shape(q.At<uint32_t>(4)), q.At<float>(8), { q.At<float>(12), q.At<float>(16) }, { -100, 0, 0 }, q.At<uint32_t>(20));
                model->m_lightningEnds.push_back(index);
            }
            for (uint32_t k = 0; k < ownTargets; ++k) {
                const RecordReader q = MdlBytesAt(lightnings, targets + LIGHTNING_TARGET_BYTES * k, LIGHTNING_TARGET_BYTES);
                uint32_t index = GR_LIGHTNING_INVALID;
                if (q.At<uint32_t>(0) < rows) {
                    // Whether the target was taken is seen from the count: if it grew, the new
                    // target's index is the count before the call; if not, the end stays invalid.
                    const unsigned before = IGrLightningGetTargetCount(lightning);
                    GrLightningAddTarget(lightning, shape(q.At<uint32_t>(4)), { q.At<float>(8), q.At<float>(12) }, { 100, 0, 0 });
                    if (IGrLightningGetTargetCount(lightning) > before)
                        index = before;
                }
                model->m_lightningEnds.push_back(index);
            }
            if (material < layered && geom->m_layeredMaterials[7 * material + 5]) {
                std::vector<float> times;
                std::vector<uint32_t> colors;
                if (TrackKeys(model->m_skel, 0, geom->m_layeredMaterials[7 * material + 5], &times, &colors) && !times.empty())
                    GrLightningSetColorRamp(lightning, (unsigned)times.size(), times.data(), colors.data());
            }
            model->m_iLightnings.push_back(lightning);
            components->push_back(reinterpret_cast<HGrGeoset>(lightning));
            model->m_submodelMtls.push_back(material);
        }
        // Both offsets move on for refused lightnings too, or the next record would read the ends
        // of this one.
        sources += LIGHTNING_SOURCE_BYTES * (uint64_t)ownSources;
        targets += LIGHTNING_TARGET_BYTES * (uint64_t)ownTargets;
    }
    return nullptr;
}

// The streak record (16 bytes): flags, material, bone (-1: the root
// slot), a word carried. The streak emitter (84 bytes): flags (the
// graphics core's streak flags), streak, number within the streak, first
// and second attachment row, 24 bytes carried, two local points, lifetime,
// drop period, texture scale, colour-track key.
constexpr uint32_t STREAK_BYTES = 16;
constexpr uint32_t STREAK_EMITTER_BYTES = 84;

// Makes the streaks first and then the emitters, which name their streak by record number. As with
// clouds, a bad record refuses the model and a refused streak is skipped.
const char * IModelBuildStreaks (IModel * model, std::vector<HGrGeoset> * components) {
    const ModelGeom * geom = model->m_geom;
    const unsigned materials = (unsigned)(geom->m_layeredMaterials.size() / 7 + geom->m_binaryMaterials.size() / 9);
    // Indexed by record number, null where the streak was refused; builtIndex gives the streak's
    // position in m_streaks for the same number.
    std::vector<HGrStreak> byRecord(geom->m_streakCount, nullptr);
    std::vector<uint32_t> builtIndex(geom->m_streakCount, 0);
    for (uint32_t i = 0; i < geom->m_streakCount; ++i) {
        const RecordReader r = MdlRecord(MdlSpan(geom->m_streaks), i, STREAK_BYTES);
        const uint32_t material = r.At<uint32_t>(4);
        const int32_t bone = r.At<int32_t>(8);
        if (material >= materials)
            return "a streak's material is past the material table";
        const unsigned slot = bone < 0 ? geom->m_boneCount : (unsigned)bone;
        if (slot >= GR_GEOSET_MAX_TRANSFORM_SLOTS)
            return "a streak's bone is past the transform slots";
        HGrStreak streak = GrStreakCreate(slot);
        if (!streak)
            continue;
        byRecord[i] = streak;
        builtIndex[i] = (uint32_t)model->m_streaks.size();
        model->m_streaks.push_back(streak);
        components->push_back(reinterpret_cast<HGrGeoset>(streak));
        model->m_submodelMtls.push_back(material);
    }
    // The emitters follow the streak records in the same block: with 3 streaks they start at byte
    // 48.
    const RecordReader emitters = MdlSpan(geom->m_streaks, (size_t)STREAK_BYTES * geom->m_streakCount);
    for (uint32_t e = 0; e < geom->m_streakEmitterCount; ++e) {
        const RecordReader r = MdlRecord(emitters, e, STREAK_EMITTER_BYTES);
        const uint32_t owner = r.At<uint32_t>(4);
        uint32_t row = 0, index = GR_STREAK_INVALID;
        // An emitter between attachment rows the skeleton lacks is left
        // out.
        const bool ends = r.At<uint32_t>(12) < model->m_actionPoints.size() && r.At<uint32_t>(16) < model->m_actionPoints.size();
        if (ends && owner < byRecord.size() && byRecord[owner])
            index = GrStreakAddEmitter(byRecord[owner], r.At<float>(68), r.At<float>(72), r.At<float>(76), r.At<uint32_t>(0));
        if (index != GR_STREAK_INVALID) {
            // The word at byte 80 is looked up among the texture animations. The result is kept
            // 1-based so that 0 can mean none.
            int animation = FindTextureAnimation(model->m_skel, r.At<uint32_t>(80));
            row = animation >= 0 ? (uint32_t)animation + 1 : 0;
        }
        const uint32_t place = owner < builtIndex.size() ? builtIndex[owner] : 0;
        // Each emitter adds nine words even when it was left out, so emitter e starts at word 9 *
        // e. An invalid index in the second word marks one that was not made.
        model->m_streakEmitters.insert(model->m_streakEmitters.end(), { row, index, place, 0, 0, 0, 0, 0, 0 });
    }
    return nullptr;
}

// Makes a light from each 28-byte record that fits in the block. Refused lights leave no entry, so
// a position in m_lights need not be the record number.
void BuildLights (IModel * model) {
    const ModelGeom * geom = model->m_geom;
    for (uint32_t l = 0; l < geom->m_lightCount && 28ull * l + 28 <= geom->m_lights.size(); ++l) {
        const RecordReader r = MdlRecord(MdlSpan(geom->m_lights), l, 28);
        // The stored kind 1 becomes 0 for the graphics core, and all other values become 1.
        unsigned kind = r.At<uint8_t>(0) == 1 ? 0 : 1;
        HGrLight light = GrLightCreate(kind, r.at + 1, r.At<float>(4));
        if (!light)
            continue;
        float nearRange = r.At<float>(8), farRange = r.At<float>(12);
        // A far range of 0 means the record gives no range, and the light keeps the one it was
        // created with.
        if (farRange != 0)
            GrLightSetRange(light, nearRange, farRange);
        model->m_lights.push_back(light);
    }
}

// Starts the sounds that belong to no sequence, at the model's place, and keeps them in
// m_ambientSounds so that the destructor and a composite rebuild can stop them.
void PlayAmbientSounds (IModel * model) {
    const ModelSkel * skel = model->m_skel;
    const uint32_t events = skel->m_soundEventCount;
    if (skel->m_soundEvents.size() < (4ull + SOUND_EVENT_BYTES) * events)
        return;
    const RecordReader bytes = MdlSpan(skel->m_soundEvents);
    const uint32_t flags = SOUND_FLAGS_AMBIENT | ((model->m_flags & MODEL_CREATE_SOUND_FLAG) ? SOUND_FLAG_CREATION : 0);
    bool any = false;
    for (uint32_t e = 0; e < events; ++e) {
        uint32_t index = bytes.At<uint32_t>(4 * e);
        // An event whose index names a sequence belongs to that sequence and is skipped here. Only
        // an index past the sequence table marks an ambient sound: with 5 sequences, index 4 is
        // skipped and 5 is played.
        if (index < skel->m_sequences.size())
            continue;
        const RecordReader event = MdlBytesAt(bytes, 4ull * events + (size_t)SOUND_EVENT_BYTES * e, SOUND_EVENT_BYTES);
        uint32_t path = event.At<uint32_t>(4);
        if (path >= skel->m_soundPaths.size())
            continue;
        // The offset is stored as three 16-bit integers in model units. It is scaled and added to
        // the model's position, and the unscaled value is kept with the sound.
        MathVec3 local = { (float)event.At<int16_t>(12), (float)event.At<int16_t>(14), (float)event.At<int16_t>(16) };
        SndVector at = { model->m_position.x + local.x * model->m_scale, model->m_position.y + local.y * model->m_scale, model->m_position.z + local.z * model->m_scale };
        std::wstring name = IMdlTexResolveName(skel->m_name.c_str(), skel->m_soundPaths[path].c_str());
        HSound sound = SndPlay3d(name.c_str(), flags, at, event.At<float>(8));
        if (!sound)
            continue;
        // Script values given to the model before the sound existed are handed to it now.
        for (const ModelScriptValue & v : model->m_scriptValues)
            SndSetScriptValue(sound, v.id, v.value);
        model->m_ambientSounds.push_back({ sound, local });
        any = true;
    }
    if (any)
        model->m_flags |= MODEL_FLAG_SOUNDS;
}


// One attachment row for each attachment point of the record's skeleton.
void AddActionPoints (IModel * model) {
    // A row starts with infinite coordinates, its key and no links. The lightning and streak
    // builders compare attachment rows with the size of this table, so it must be filled before
    // IModelBuild runs.
    const ModelSkel * skel = model->m_skel;
    const float infinity = std::numeric_limits<float>::infinity();
    for (uint32_t a = 0; a < skel->m_attachmentCount && 24ull * a + 24 <= skel->m_attachments.size(); ++a)
        model->m_actionPoints.push_back({ { infinity, infinity, infinity }, {}, 1, MdlSpan(skel->m_attachments).At<uint32_t>(24ull * a), nullptr });
}

// The record takes a new skeleton: its attachment rows are made again,
// the links of a row moving to the first new row of the same key (let go
// where the key is gone), and its layered sequences follow their bones
// (those whose bone went end). origins gives the cached number of each of
// the new skeleton's bones (empty: the same numbers).
void ReplaceSkeleton (IModel * model, ModelSkel * skel, std::vector<uint32_t> origins) {
    IMdlDataAddRef(skel);
    ModelSkel * old = model->m_skel;
    model->m_skel = skel;
    std::vector<ModelAttachRow> rows;
    // The old rows are moved aside so that AddActionPoints fills an empty table.
    rows.swap(model->m_actionPoints);
    AddActionPoints(model);
    for (ModelAttachRow & row : rows) {
        if (!row.links)
            continue;
        auto to = std::find_if(model->m_actionPoints.begin(), model->m_actionPoints.end(), [&row] (const ModelAttachRow & r) { return r.key == row.key; });
        if (to != model->m_actionPoints.end()) {
            // Several old rows can share a key, so links are appended to a list that may already
            // exist. The links keep the references they had, and m_linkCount is unchanged.
            if (!to->links)
                to->links = new std::vector<IModel *>;
            to->links->insert(to->links->end(), row.links->begin(), row.links->end());
        } else {
            for (IModel * link : *row.links) {
                // The attachment point is gone: the linked model's emitters are unbound, its link
                // flags are cleared, and the reference the link held is dropped last, since that
                // may destroy the model.
                IModelBindEmitters(link, nullptr);
                link->m_flags &= ~(MODEL_FLAG_FOLLOW_ALPHA | MODEL_FLAG_FOLLOW_SEQUENCE | MODEL_FLAG_PLACED_ONLY | MODEL_FLAG_ONE_SHOT | MODEL_FLAG_LINKED);
                link->m_flags |= MODEL_FLAG_DIRTY;
                --model->m_linkCount;
                link->HandleObjectRelease();
            }
        }
        delete row.links;
    }
    std::vector<ModelSeqLayer> layers;
    for (ModelSeqLayer layer : model->m_layers) {
        // Layers hold bone numbers of the old cut-down skeleton, which are first turned into
        // numbers of the cached one. With m_skelBones 0, 2, 5 a layer on bone 2 means cached bone
        // 5; if origins is 0, 5, 7 its new number is 1.
        const uint32_t cached = layer.bone < model->m_skelBones.size() ? model->m_skelBones[layer.bone] : layer.bone;
        if (origins.empty()) {
            layer.bone = cached;
        } else {
            auto at = std::find(origins.begin(), origins.end(), cached);
            if (at == origins.end())
                continue;
            layer.bone = (uint32_t)(at - origins.begin());
        }
        layers.push_back(layer);
    }
    model->m_layers.swap(layers);
    // Stored only after the layers are converted, because the loop above still reads the old
    // numbering.
    model->m_skelBones = std::move(origins);
    IMdlDataRelease(old, false);
}

// Fills a fresh record and takes a reference on its geometry and skeleton, which ~IModel gives
// back. It makes no graphics model; IModelBuild must follow.
void IModelConstruct (IModel * model, ModelSkel * skel, ModelGeom * geom, uint32_t flags, const MathVec3 * position) {
    if (position)
        model->m_position = *position;
    model->m_flags = flags | MODEL_FLAG_DIRTY | MODEL_FLAG_ORIENTED;
    // Constructing a record twice would count it twice and lose the first references.
    ASSERT(!model->m_geom);
    ++State().modelCount;
    IMdlDataAddRef(geom);
    IMdlDataAddRef(skel);
    model->m_geom = geom;
    model->m_skel = skel;
    AddActionPoints(model);
    if (!skel->m_sequences.empty()) {
        model->m_mainSeq.row = 0;
        model->m_mainSeq.time = (int32_t)skel->m_sequences[0].startTime;
    }
    // Infinity stands for no impostor. If one is made, the square of the skeleton's distance is
    // stored, so 50 becomes 2500; compare it with squared distances only.
    model->m_impostorDistance = std::numeric_limits<float>::infinity();
    if (!(flags & MODEL_CREATE_NO_IMPOSTOR) && (skel->m_skeletonFlags & MODEL_SKELETON_FLAG_IMPOSTOR)) {
        model->m_impostorId = IMdlImpostorCreate(geom, skel, model->m_position, model->m_forward, model->m_up, MODEL_IMPOSTOR_ANGLES, flags & MODEL_CREATE_IMPOSTOR_FLAG);
        if (model->m_impostorId) {
            model->m_flags |= MODEL_FLAG_IMPOSTOR;
            model->m_impostorDistance = skel->m_impostorDistance * skel->m_impostorDistance;
        }
    }
    // This row gives the parts their first colour: IModelBuild turns 0.4, 0.4, 0.5 into the bytes
    // 102, 102, 127.
    const float c[4] = { 0.4f, 0.4f, 0.5f, 1.0f };
    memcpy(model->m_constants[3], c, sizeof(c));
}

HModel CreateRecord (ModelSkel * skel, ModelGeom * geom, uint32_t flags, const MathVec3 * position, const HGrTexture blit[]) {
    auto * model = new IModel;
    IModelConstruct(model, skel, geom, flags, position);
    // The textures are duplicated before the build because the build picks materials by them. The
    // record owns the duplicates and the caller keeps its own handles. A null array leaves all
    // entries empty.
    for (unsigned s = 0; blit && s < MODEL_NUM_TEX_BLITIDS; ++s)
        model->m_blit[s] = blit[s] ? GrTextureDuplicate(blit[s]) : nullptr;
    IModelBuild(model);
    return HandleCreateAs<HModel>(model, "HModel", MODEL_HANDLE_KEY, CloseModel);
}

} // namespace

void IMdlGeomBuildGeosets (ModelGeom * geom) {
    BuildGeosets(geom);
}

HModel IModelCreateFromData (ModelSkel * skel, ModelGeom * geom, uint32_t flags, const MathVec3 * position) {
    return CreateRecord(skel, geom, flags, position, nullptr);
}

void IModelReleaseSets (IModel * model) {
    if (model->m_iOpaqueMtls) {
        // The opaque set's result flags were merged into the record when the set was acquired, so
        // they are taken out while the set still exists. The alpha set's flags went into a
        // throwaway copy and need no such step.
        model->m_flags &= ~IMdlTexSetResultFlags(model->m_iOpaqueMtls);
        IMdlTexReleaseMtlSet(model->m_geom, model->m_iOpaqueMtls);
        // Null marks the set as released, so that a second call, such as the one from the
        // destructor, does nothing.
        model->m_iOpaqueMtls = nullptr;
    }
    if (model->m_iAlphaMtls) {
        IMdlTexReleaseMtlSet(model->m_geom, model->m_iAlphaMtls);
        model->m_iAlphaMtls = nullptr;
    }
}

// Reads one cloth record and leaves the cursor at the next. The view gets pointers into the block,
// not copies, so it is good only as long as the block is. After a false result the cursor may
// stand inside the record.
bool IMdlReadCloth (MdlCursor * c, MdlClothView * v) {
    RecordReader h;
    if (!c->Take(MDL_CLOTH_HEADER_BYTES, &h))
        return false;
    v->groupCount = h.At<uint32_t>(0);
    v->transformCount = h.At<uint32_t>(4);
    v->material = h.At<uint32_t>(8);
    v->flags = h.At<uint8_t>(12);
    // The header is packed without padding: the mass is a float at byte 13, which is why fields
    // are read by offset and not through a struct.
    v->mass = h.At<float>(13);
    v->rigidness = h.At<uint8_t>(17);
    v->texSets = h.At<uint8_t>(19);
    v->vertexCount = h.At<uint16_t>(20);
    v->indexCount = h.At<uint32_t>(22);
    v->lockCount = h.At<uint32_t>(26);
    v->shapeCount = h.At<uint32_t>(30);
    v->softLocks = h.At<uint16_t>(34);
    v->constraints[0] = h.At<uint16_t>(36);
    v->constraints[1] = h.At<uint16_t>(38);
    v->level1Vertices = h.At<uint16_t>(40);
    v->level1Indices = h.At<uint32_t>(42);
    const bool level1 = !(v->flags & MDL_CLOTH_FLAG_NO_LEVEL1);
    // These limits come before the sizes are computed, so the vertices past level 1 cannot come
    // out negative here, nor the free vertices in IModelBuildCloths.
    if (v->texSets > GR_CLOTH_MAX_TEXCOORD_SETS || v->lockCount > v->vertexCount || (level1 && v->level1Vertices > v->vertexCount))
        return false;
    const uint64_t groups = (v->flags & MDL_CLOTH_FLAG_GROUP_PER_VERTEX) ? v->vertexCount : v->lockCount;
    const uint64_t past = level1 ? v->vertexCount - v->level1Vertices : 0;
    // The order of the calls is the order of the blocks in the record, and the first one that does
    // not fit ends the chain. The level 1 constraints and indices are taken by their counts even
    // when the flag says there is no level 1. Each vertex past level 1 has 12 bytes of weights and
    // 6 of corners.
    return c->Take(4ull * v->groupCount, &v->table1) && c->Take(4ull * v->transformCount, &v->table2) && c->Take(4 * groups, &v->groups) && c->Take((12ull + 8ull * v->texSets) * v->vertexCount, &v->vertices) && c->Take(2ull * v->indexCount, &v->indices) && c->Take((uint64_t)MDL_CLOTH_SHAPE_BYTES * v->shapeCount, &v->shapes) && c->Take(4ull * v->softLocks, &v->weights) && c->Take(4ull * v->constraints[0], &v->pairs[0]) && c->Take(4ull * v->constraints[0], &v->lengths[0]) && c->Take(4ull * v->constraints[1], &v->pairs[1]) && c->Take(4ull * v->constraints[1], &v->lengths[1]) && c->Take(2ull * v->level1Indices, &v->indices1) && c->Take(12 * past, &v->barycentric) && c->Take(6 * past, &v->corners);
}

// Turns a handle into its record. A handle that yields no model is reported as a fatal error, so
// callers use the result without a test.
IModel * IModelFromHandle (HModel handle) {
    IModel * model = HandleGetAs<IModel>(handle, MODEL_HANDLE_KEY);
    if (!model)
        FATAL("iModel");
    return model;
}

unsigned IModelCount () {
    return State().modelCount;
}

uint32_t IModelDebugId (const IModel * model) {
    unsigned stream = 0;
    FileId id = ExtractArchiveFileId(model->m_skel->m_name.c_str(), &stream);
    // The top four bits tell whether the geometry has a name: 0xE for none, as in a composite, and
    // 0xF for a named one.
    return id | (model->m_geom->m_name.empty() ? 0xE0000000u : 0xF0000000u);
}

std::vector<uint32_t> IModelComponentMaterials (const IModel * model) {
    // The first group is the geosets, so what is left are the materials of the clouds, cloths,
    // lightnings and streaks, in that order.
    return std::vector<uint32_t>(model->m_submodelMtls.begin() + model->m_groupCounts[0], model->m_submodelMtls.end());
}

// Builds the graphics model from the record's geometry and skeleton. The old graphics model must
// be gone first. Each refusal on the way lets go of what was made and ends in the placeholder.
void IModelBuild (IModel * model) {
    ASSERT(!model->m_grModel);
    ModelGeom * geom = model->m_geom;
    ModelSkel * skel = model->m_skel;
    const bool content = geom->GeosetCount() || geom->m_cloudCount || geom->m_clothCount || geom->m_lightningCount || geom->m_streakCount;
    // Something to draw and at least one sequence are both needed. A record without them gets the
    // placeholder with no log message, since an empty geometry is a normal state for a composite.
    if (!content || skel->m_sequences.empty()) {
        BuildPlaceholder(model);
        return;
    }
    if (const char * why = CheckGeometry(geom)) {
        LogRefused(model, why);
        BuildPlaceholder(model);
        return;
    }
    model->m_flags |= MODEL_FLAG_READY;
    // Anything that can change with time marks the record as animated: lights, cloths, streak
    // emitters, texture animations, or bit 0x2 in the flags of either data block.
    if ((skel->m_skeletonFlags | geom->m_geometryFlags) & 0x2 || geom->m_lightCount || geom->m_lightAnimationCount || geom->m_clothCount || geom->m_streakEmitterCount || skel->m_textureAnimationCount)
        model->m_flags |= MODEL_FLAG_ANIMATED;
    if (skel->m_trackCounts[0])
        model->m_flags |= MODEL_FLAG_COLOR_TRACKS | MODEL_FLAG_ANIMATED;
    if (!geom->m_binaryMaterials.empty())
        model->m_flags |= MODEL_FLAG_CONSTANT_ANIMATION | MODEL_FLAG_ANIMATED;
    // Must come before the effect builders, which read the colour track rows resolved here.
    ResolveColumns(geom, skel);
    BuildGeosets(geom);

    // Components: the geosets the core took, numbered as built.
    std::vector<HGrGeoset> components;
    model->m_submodelMtls.clear();
    model->m_submodelGeosets.clear();
    for (unsigned g = 0; g < geom->GeosetCount(); ++g) {
        if (!geom->m_geosetLevels[0][g])
            continue;
        components.push_back(geom->m_geosetLevels[0][g]);
        model->m_submodelMtls.push_back(geom->GeosetMaterial(g));
        // Keeps the geoset number for each part. If geoset 1 of 3 was refused, parts 0 and 1 stand
        // for geosets 0 and 2.
        model->m_submodelGeosets.push_back(g);
    }
    // Parts are numbered group after group: geosets, clouds, cloths, lightnings, streaks. With 4
    // geosets and 2 clouds the first cloth is part 6. Other functions find a group by adding the
    // counts before it, so the order of these builders cannot change alone.
    model->m_groupCounts[0] = (unsigned)components.size();
    const char * why = IModelBuildClouds(model, &components);
    model->m_groupCounts[1] = (unsigned)model->m_clouds.size();
    if (!why)
        why = IModelBuildCloths(model, &components);
    model->m_groupCounts[2] = (unsigned)model->m_iCloths.size();
    if (!why)
        why = IModelBuildLightnings(model, &components);
    model->m_groupCounts[3] = (unsigned)model->m_iLightnings.size();
    if (!why)
        why = IModelBuildStreaks(model, &components);
    model->m_groupCounts[4] = (unsigned)model->m_streaks.size();
    if (why) {
        CloseComponents(model);
        LogRefused(model, why);
        BuildPlaceholder(model);
        return;
    }

    IMdlTexLoadGeometryTextures(geom, model->m_flags & MODEL_CREATE_TEXTURE_FLAG, model->m_blit, model->m_flags);
    const unsigned base = IMdlTexTransformBase(model);
    IMdlTexAcquireMtlSet(geom, 0, model->m_blit, base, &model->m_iOpaqueMtls, &model->m_flags);
    // The alpha set reports its flags into a copy, so the record's flags describe the opaque set
    // only, which is the one IModelReleaseSets clears them by.
    uint32_t copy = model->m_flags;
    IMdlTexAcquireMtlSet(geom, 1, model->m_blit, base, &model->m_iAlphaMtls, &copy);

    std::vector<HGrMaterial> materials;
    std::vector<uint32_t> colors;
    // Alpha, red, green and blue from the top byte down. With alpha 255 and the row set at
    // construction this is 0xff66667f.
    const uint32_t color = model->m_appliedAlpha << 24 | (uint32_t)(uint8_t)(int)(model->m_constants[3][0] * 255) << 16 | (uint32_t)(uint8_t)(int)(model->m_constants[3][1] * 255) << 8 | (uint32_t)(uint8_t)(int)(model->m_constants[3][2] * 255);
    for (uint32_t m : model->m_submodelMtls) {
        materials.push_back(IMdlTexSetMaterial(model->m_iOpaqueMtls, m));
        colors.push_back(color);
    }
    model->m_grModel = GrModelCreate((unsigned)components.size(), components.data(), materials.data(), nullptr, colors.data());
    // By now the material sets are held as well, so they are released along with the components
    // before the placeholder is made.
    if (!model->m_grModel) {
        IModelReleaseSets(model);
        CloseComponents(model);
        LogRefused(model, "the graphics model was refused");
        BuildPlaceholder(model);
        return;
    }
    // The parts were created with the opaque materials; a record that is already faded changes to
    // the alpha set here.
    if (model->m_appliedAlpha != 255)
        IModelApplyMaterials(model);
    model->m_stateFlags |= MODEL_STATE_DETAIL_FULL;
    if (model->m_flags & MODEL_CREATE_SHOW_AT_ONCE)
        model->m_stateFlags |= MODEL_STATE_SHOWN;
    GrModelSetDebugId(model->m_grModel, IModelDebugId(model));

    // Fills the reserved texture slots with the numbering ResolveColumns used. The slot moves on
    // only when the identity slot is reserved, so the projection transform lands where the layers
    // expect it.
    unsigned slot = skel->m_textureAnimationCount;
    if (geom->m_geometryFlags & MODEL_GEOMETRY_FLAG_RESERVE_TEX_IDENTITY_TRANSFORM) {
        GrTransformPush(GR_TRANSFORM_TEXTURE);
        GrTransformIdentity(GR_TRANSFORM_TEXTURE);
        GrModelSetTextureTransform(model->m_grModel, slot++);
        GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
    }
    if (geom->m_geometryFlags & MODEL_GEOMETRY_FLAG_RESERVE_TEX_PROJECTION_TRANSFORM) {
        GrTransformPush(GR_TRANSFORM_TEXTURE);
        GrTransformIdentity(GR_TRANSFORM_TEXTURE);
        GrTransformTranslate(GR_TRANSFORM_TEXTURE, { 0.5f, 0.5f, 0 });
        GrTransformScale3(GR_TRANSFORM_TEXTURE, { 0.5f, -0.5f, 1 });
        GrModelSetTextureTransform(model->m_grModel, slot);
        GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
    }
    if (geom->m_geometryFlags & MODEL_GEOMETRY_FLAG_RIGID) {
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        // Only the slots the graphics model's parts name exist there.
        const unsigned slots = IGrModelGetWorldToCombined(IGrModelFromHandle(model->m_grModel)).Count();
        // The root slot, just after the bones, is set if the graphics model has it, and then slot
        // 0. A rigid geometry gets both as identity here.
        if (geom->m_boneCount < slots)
            GrModelSetTransform(model->m_grModel, geom->m_boneCount);
        if (slots)
            GrModelSetTransform(model->m_grModel, 0);
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
    }
    BuildLights(model);
    if (!(model->m_flags & MODEL_CREATE_NO_SOUNDS))
        PlayAmbientSounds(model);
    IModelSpawnPermanent(model);
}

void IModelApplyMaterials (IModel * model) {
    if (!model->m_grModel || !(model->m_flags & MODEL_FLAG_READY))
        return;
    // The alpha set is used only when the record is faded, its materials are not fixed and the set
    // exists; in all other cases the opaque set stays.
    const IMdlTexMtlSet * set = model->m_iOpaqueMtls;
    if (!(model->m_flags & MODEL_FLAG_FIXED_MATERIALS) && model->m_appliedAlpha < 255 && model->m_iAlphaMtls)
        set = model->m_iAlphaMtls;
    for (unsigned s = 0; s < model->m_groupCounts[0]; ++s) {
        HGrMaterial m = IMdlTexSetMaterial(set, model->m_submodelMtls[s]);
        ASSERT(m);
        GrModelSetMaterial(model->m_grModel, s, m);
    }
    // Cloths come after the geosets and clouds in the part numbering. Clouds, lightnings and
    // streaks are not touched and keep the material they were created with.
    const unsigned cloths = model->m_groupCounts[0] + model->m_groupCounts[1];
    for (unsigned k = 0; k < model->m_groupCounts[2]; ++k) {
        HGrMaterial m = IMdlTexSetMaterial(set, model->m_submodelMtls[cloths + k]);
        ASSERT(m);
        GrModelSetMaterial(model->m_grModel, cloths + k, m);
    }
}

IModel::~IModel() {
    // Comes first because releasing the sets needs the geometry, whose reference is given back
    // further down.
    IModelReleaseSets(this);
    for (HGrLight l : m_lights)
        HandleCloseSafe(l);
    for (HGrTexture t : m_blit)
        HandleCloseSafe(t);
    for (const ModelSoundEntry & s : m_eventSounds)
        SndStop(s.sound, 0);
    for (const ModelSoundEntry & s : m_ambientSounds)
        SndStop(s.sound, 0);
    for (ModelAttachRow & row : m_actionPoints) {
        if (!row.links)
            continue;
        for (IModel * link : *row.links) {
            // The flags are cleared before the reference is dropped, as the linked model may be
            // destroyed by the drop. One that lives on no longer counts as linked.
            link->m_flags &= ~(MODEL_FLAG_LINKED | MODEL_FLAG_FOLLOW_ALPHA | MODEL_FLAG_FOLLOW_SEQUENCE | MODEL_FLAG_PLACED_ONLY | MODEL_FLAG_ONE_SHOT);
            link->HandleObjectRelease();
        }
        delete row.links;
    }
    for (HGrCloth c : m_iCloths)
        HandleCloseSafe(c);
    for (const ModelCloudEntry & c : m_clouds)
        HandleCloseSafe(c.cloud);
    for (HGrLightning l : m_iLightnings)
        HandleCloseSafe(l);
    for (HGrStreak s : m_streaks)
        HandleCloseSafe(s);
    HandleCloseSafe(m_grModel);
    HandleCloseSafe(m_grEffectModel);
    (void)IMdlImpostorDestroy(m_impostorId);
    if (m_geom)
        IMdlDataRelease(m_geom, false);
    if (m_skel)
        IMdlDataRelease(m_skel, false);
    if (m_sourceSkel)
        IMdlDataRelease(m_sourceSkel, false);
    // Only a record that got its geometry was counted, so the pointer is tested first, and only
    // for null. The last record empties the caches; this comes after the releases above so that
    // its own data is already unused.
    if (m_geom && !--State().modelCount && !State().keepUnused) {
        IMdlDestroyUnused();
        IMdlTexShutdown();
    }
}

HModel ModelCreate (const wchar_t fileName[], const MathVec3 * position, uint32_t flags, const HGrTexture blit[MODEL_NUM_TEX_BLITIDS]) {
    ASSERT(fileName);
    ModelGeom * geom = nullptr;
    ModelSkel * skel = nullptr;
    HFile file = nullptr;
    ModelLoadData(fileName, &geom, &skel, &file);
    // A record needs both a geometry and a skeleton, so missing ones are replaced by newly created
    // ones. An empty geometry makes the build fall back to the placeholder.
    if (!geom)
        geom = IMdlGeomCreate(L"");
    if (!skel)
        skel = IMdlSkelCreate(fileName);
    HModel model = CreateRecord(skel, geom, flags, position, blit);
    // The file from ModelLoadData stays open until the record has been built.
    if (file)
        (void)FileClose(file);
    return model;
}

HModel ModelCreateAt (const wchar_t fileName[], const MathVec3 * position) {
    return ModelCreate(fileName, position, 0, nullptr);
}

HModel ModelCreateComposite (const wchar_t skelFileName[], const MathVec3 * position, uint32_t flags, const HGrTexture blit[MODEL_NUM_TEX_BLITIDS]) {
    ASSERT(skelFileName);
    ModelSkel * skel = nullptr;
    ModelLoadData(skelFileName, nullptr, &skel, nullptr);
    if (!skel)
        skel = IMdlSkelCreate(skelFileName);
    // The combined geometry is the record's own, and so is the skeleton
    // the combining cuts down: a copy of the cached one, which the record
    // holds for the next combination.
    IMdlDataAddRef(skel);
    HModel handle = CreateRecord(IMdlSkelClone(skel), IMdlGeomCreate(L""), flags | MODEL_CREATE_NO_IMPOSTOR, position, blit);
    // The reference taken above now belongs to the record, and ~IModel releases it.
    IModelFromHandle(handle)->m_sourceSkel = skel;
    return handle;
}

// Takes the old build apart, combines the named geometries into the record's own and builds again.
// names and parts need count entries each. The material sets are released before the geometry is
// cleared, as they are released against it.
void IModelRebuildComposite (IModel * model, unsigned count, const wchar_t * const names[], uint32_t parts[]) {
    IModelReleaseSets(model);
    HandleCloseSafe(model->m_grModel);
    model->m_grModel = nullptr;
    CloseComponents(model);
    for (HGrLight l : model->m_lights)
        HandleCloseSafe(l);
    model->m_lights.clear();
    for (const ModelSoundEntry & s : model->m_ambientSounds)
        SndStop(s.sound, 0);
    model->m_ambientSounds.clear();
    ModelGeom * geom = model->m_geom;
    geom->Clear();
    if (model->m_stateFlags & MODEL_STATE_FADE_IN)
        model->m_flags &= ~MODEL_CREATE_SHOW_AT_ONCE;
    model->m_stateFlags = (model->m_stateFlags & ~MODEL_STATE_DETAIL_MASK) | MODEL_STATE_DETAIL_FULL;
    // Set again after each Clear, here and after a failed combination.
    geom->m_geometryFlags |= model->m_flags & MODEL_CREATE_COMPOSITE;

    std::vector<ModelGeom *> loaded;
    std::vector<unsigned> from;
    // Combining needs sequences and some geosets, clouds or cloths in each part that loads; one
    // empty part turns it off for all. A name that does not load is merely skipped.
    bool content = !model->m_skel->m_sequences.empty();
    for (unsigned i = 0; i < count; ++i) {
        parts[i] = 0;
        ModelGeom * part = nullptr;
        ModelLoadData(names[i], &part, nullptr, nullptr);
        if (!part)
            continue;
        // Holds each part while the others are loaded and combined; the references are given back
        // after the skeleton is replaced.
        IMdlDataAddRef(part);
        loaded.push_back(part);
        // Remembers the caller's index for each loaded part. If the second of three names is
        // missing, this is 0, 2, so the second result word goes to parts[2] and parts[1] stays 0.
        from.push_back(i);
        content = content && (part->GeosetCount() || part->m_cloudCount || part->m_clothCount);
    }
    // Each combination cuts down a new copy of the cached skeleton.
    if (!model->m_sourceSkel) {
        model->m_sourceSkel = model->m_skel;
        IMdlDataAddRef(model->m_sourceSkel);
    }
    ModelSkel * skel = IMdlSkelClone(model->m_sourceSkel);
    std::vector<uint32_t> kept;
    if (content && !loaded.empty()) {
        bool available[MODEL_NUM_TEX_BLITIDS];
        for (unsigned s = 0; s < MODEL_NUM_TEX_BLITIDS; ++s)
            available[s] = model->m_blit[s] != nullptr;
        std::vector<uint32_t> words(loaded.size(), 0);
        // On failure the geometry is emptied, which leads to the placeholder, and the bone list is
        // emptied, which ReplaceSkeleton takes as unchanged numbers.
        if (!MdlCombineModels(geom, (unsigned)loaded.size(), loaded.data(), skel, available, words.data(), &kept)) {
            geom->Clear();
            geom->m_geometryFlags |= model->m_flags & MODEL_CREATE_COMPOSITE;
            kept.clear();
        }
        for (size_t k = 0; k < loaded.size(); ++k)
            parts[from[k]] = words[k];
    }
    // Must come before the build, which checks lightning and streak ends against the new
    // skeleton's attachment rows.
    ReplaceSkeleton(model, skel, std::move(kept));
    for (ModelGeom * part : loaded)
        IMdlDataRelease(part, false);
    IModelBuild(model);
    if (model->m_grModel)
        GrModelSetLayer(model->m_grModel, 1);
    IMdlTexRebuildEffectModel(model);
    // Linked models' surface emitters take the new geosets.
    for (const ModelAttachRow & row : model->m_actionPoints) {
        for (size_t k = 0; row.links && k < row.links->size(); ++k)
            IModelBindEmitters((*row.links)[k], model);
    }
    model->m_visibilityMask = 0xffffffff;
    model->m_flags |= MODEL_FLAG_DIRTY;
    if (model->m_appliedAlpha != 255)
        model->m_flags |= MODEL_FLAG_RECOLOR;
}

void ModelSetGeometries (HModel handle, unsigned geomCount, const wchar_t * const geomFileNames[], uint32_t * parts) {
    ASSERT(geomCount);
    ASSERT(geomFileNames);
    IModel * model = IModelFromHandle(handle);
    // The result words are optional for the caller, but the rebuild writes one per name, so a
    // local array takes them when none is given.
    std::vector<uint32_t> scratch(geomCount);
    IModelRebuildComposite(model, geomCount, geomFileNames, parts ? parts : scratch.data());
}

void ModelSetGeometryFiles (HModel handle, unsigned count, const FileId ids[], uint32_t * parts) {
    // The names point into these strings. The vector has its full size from the start, so no
    // string moves and the pointers hold for the whole call; the path buffer itself is reused for
    // each id.
    std::vector<std::wstring> paths(count);
    std::vector<const wchar_t *> names(count);
    for (unsigned i = 0; i < count; ++i) {
        wchar_t path[FILE_ID_PATH_CHARS];
        FileMakeIdPath(ids[i], path);
        paths[i] = path;
        names[i] = paths[i].c_str();
    }
    ModelSetGeometries(handle, count, names.data(), parts);
}

void ModelSetKeepUnused (uint32_t keep) {
    State().keepUnused = keep;
}

void ModelShutdown () {
    // Preloads go first, then follow the same two steps as for the last record in ~IModel, here
    // without regard to keepUnused.
    IMdlPreloadDestroyAll();
    IMdlDestroyUnused();
    IMdlTexShutdown();
}
