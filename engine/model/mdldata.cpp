// Model data objects, their instance counts, the unused list and the cache.
#include "engine/model/mdldata.h"

#include "engine/model/mdlmodel.h"

#include "base/rtl/err.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"

#include <cstddef>
#include <cstring>

namespace {

// The tables are indexed by kind, skeletons at 0 and geometry at 1. The unused list runs through a
// link of its own, so an object can sit in its table and in the list at the same time; that is how
// a lookup still finds an object that waits for the purge.
struct DataState {
    THash<ModelData> cache[2];
    TList<ModelData> unused;
    unsigned (*clock)() = nullptr;

    DataState() {
        for (THash<ModelData> & table : cache) {
            table.HashSetLinkOffset(LinkOffsetOf(&ModelData::m_cacheLink));
            table.HashSetSlotCount(8);
        }
        unused.ListSetLinkOffset(LinkOffsetOf(&ModelData::m_unusedLink));
    }
};

// Built on first use, so the link offsets and slots are set before an object can be added to a
// table or the list.
DataState & State () {
    static DataState s_state;
    return s_state;
}

unsigned Now () {
    DataState & s = State();
    return s.clock ? s.clock() : TimeGetMs();
}

THash<ModelData> & Table (uint32_t kind) {
    ASSERT(kind <= MODEL_DATA_KIND_GEOMETRY);
    return State().cache[kind];
}

} // namespace

// A null name is stored as an empty one, matching the lookup. The object enters its table with no
// holder and outside the unused list, so a purge can't reach it until it has been held and
// released once.
ModelData::ModelData(uint32_t kind, const wchar_t name[])
    : m_kind(kind), m_name(name ? name : L"") {
    Table(kind).HashAdd(this, StrHashI(m_name.c_str()));
}

// The derived destructor has already run Clear by now. Unlinking here moves the head of the unused
// list on, which the loops in IMdlPurgeUnused and IMdlDestroyUnused rely on to advance.
ModelData::~ModelData() {
    ASSERT(!m_instanceCount);
    Table(m_kind).HashRemove(this);
    m_unusedLink.LinkUnlink();
}

ModelSkel::ModelSkel(const wchar_t name[])
    : ModelData(MODEL_DATA_KIND_SKELETON, name) {
    for (ModelCylinder & c : m_cylinders)
        c = { 36, 72, 0 };
}

ModelSkel::~ModelSkel() {
    Clear();
}

void ModelSkel::Clear() {
    // Gives back the hold taken for each lineage entry. When that was the last one, a cached
    // animation skeleton joins the unused list and a private clone is destroyed at once.
    for (ModelSkel * skel : m_lineage) {
        if (skel)
            IMdlDataRelease(skel, false);
    }
    // Every member back to its start, the name and the links kept.
    m_skeletonFlags = m_modelSignature = m_visSignature = m_classFlags = 0;
    for (ModelCylinder & c : m_cylinders)
        c = { 36, 72, 0 };
    // The rows hold pointers into m_events, so both are emptied together.
    m_sequences.clear();
    m_events.clear();
    m_attachments.clear();
    m_attachmentCount = 0;
    m_bones.clear();
    m_boneCount = 0;
    m_boneLevelsLeft = 0;
    m_visibilityTracks.clear();
    m_visibilityTrackCount = 0;
    m_deformers.clear();
    m_deformerCount = 0;
    m_soundEvents.clear();
    m_soundEventCount = m_soundRecordCount = 0;
    m_textureAnimations.clear();
    m_textureAnimationCount = 0;
    for (unsigned t = 0; t < 5; ++t) {
        m_tracks[t].clear();
        m_trackCounts[t] = 0;
    }
    m_spawnTimes.clear();
    m_spawnEvents.clear();
    m_attachmentKey = 0;
    m_defaultScale = 1;
    m_impostorDistance = 0;
    m_soundPaths.clear();
    m_spawnNames.clear();
    m_lineageNames.clear();
    m_lineage.clear();
}

ModelGeom::ModelGeom(const wchar_t name[])
    : ModelData(MODEL_DATA_KIND_GEOMETRY, name) {}

ModelGeom::~ModelGeom() {
    Clear();
}

uint32_t ModelGeom::GeosetMaterial(unsigned i) const {
    uint16_t material;
    // The index is the first two bytes of the record. They are copied out, so the record's offset
    // needs no alignment.
    memcpy(&material, Geoset(i), 2);
    return material;
}

void ModelGeom::Clear() {
    for (HGrGeoset g : m_collision)
        HandleCloseSafe(g);
    m_collision.clear();
    IMdlTexDestroyGeomSets(this);
    for (std::vector<HGrGeoset> & level : m_geosetLevels) {
        for (HGrGeoset g : level)
            HandleCloseSafe(g);
        level.clear();
    }
    for (HGrTexture t : m_baseTexs)
        HandleCloseSafe(t);
    m_baseTexs.clear();
    for (HGrTexture t : m_debugTexs)
        HandleCloseSafe(t);
    m_debugTexs.clear();
    for (std::vector<HGrGeoset> * copies : { &m_debugLines, &m_debugGroups }) {
        for (HGrGeoset g : *copies)
            HandleCloseSafe(g);
        copies->clear();
    }
    // These must drop with the lists: while a flag is set, the overlay code skips the build and
    // indexes the copies by geoset.
    m_debugLinesMade = m_debugGroupsMade = false;
    for (unsigned s = 0; s < 6; ++s) {
        HandleCloseSafe(m_slotTexs[s]);
        HandleCloseSafe(m_secondTexs[s]);
        m_slotTexs[s] = m_secondTexs[s] = nullptr;
    }
    m_columnsReady = false;
    m_layerSlots.clear();
    m_geometryFlags = m_modelSignature = m_visSignature = m_classFlags = m_boneCount = m_textureTypeWord = 0;
    m_lights.clear();
    m_lightCount = 0;
    m_lightAnimations.clear();
    m_lightAnimationCount = 0;
    m_layeredMaterials.clear();
    for (std::vector<int32_t> & column : m_layers)
        column.clear();
    m_binaryMaterials.clear();
    m_textureRefs.clear();
    m_constantRows.clear();
    m_constantNames.clear();
    m_transformEntries.clear();
    m_cloths.clear();
    m_clothCount = 0;
    m_lightnings.clear();
    m_lightningCount = 0;
    m_geosets.clear();
    m_geosetOffsets.clear();
    m_collisionBytes.clear();
    m_streaks.clear();
    m_streakCount = m_streakEmitterCount = 0;
    m_visibilityLists.clear();
    m_visibilityListCount = 0;
    m_clouds.clear();
    m_cloudCount = 0;
    m_cloudEmitters.clear();
    m_emitterCloud.clear();
    m_emitterOrdinal.clear();
    m_cloudBlock.clear();
    m_cloudWords.clear();
}

ModelGeom * IMdlGeomCreate (const wchar_t name[]) {
    return new ModelGeom(name);
}

ModelSkel * IMdlSkelCreate (const wchar_t name[]) {
    return new ModelSkel(name);
}

// The holder count stays as it is; m_private makes the last release destroy the object instead of
// listing it. An object that already waits in the unused list stays there until a purge.
void IMdlDataForget (ModelData * data) {
    ASSERT(data);
    Table(data->m_kind).HashRemove(data);
    data->m_private = true;
}

ModelSkel * IMdlSkelClone (const ModelSkel * skel) {
    ASSERT(skel);
    auto * copy = new ModelSkel(skel->m_name.c_str());
    // The constructor has just put the copy in the cache under the source's name. It comes out at
    // once so that a lookup of that name can't return the private copy.
    Table(MODEL_DATA_KIND_SKELETON).HashRemove(copy);
    copy->m_private = true;
    copy->m_skeletonFlags = skel->m_skeletonFlags;
    copy->m_modelSignature = skel->m_modelSignature;
    copy->m_visSignature = skel->m_visSignature;
    copy->m_classFlags = skel->m_classFlags;
    for (unsigned c = 0; c < 3; ++c)
        copy->m_cylinders[c] = skel->m_cylinders[c];
    copy->m_events = skel->m_events;
    copy->m_sequences = skel->m_sequences;
    // Each row's events in the copy's own table.
    for (ModelSeqRow & row : copy->m_sequences) {
        // Keeps the index and changes the table: a row that points at the source's event 3 gets
        // the copy's event 3. Without this the row would dangle once the source is destroyed. It
        // needs m_events filled beforehand and not resized afterwards.
        if (row.events)
            row.events = copy->m_events.data() + (row.events - skel->m_events.data());
    }
    copy->m_attachments = skel->m_attachments;
    copy->m_attachmentCount = skel->m_attachmentCount;
    copy->m_bones = skel->m_bones;
    copy->m_boneCount = skel->m_boneCount;
    copy->m_boneLevelsLeft = skel->m_boneLevelsLeft;
    copy->m_visibilityTracks = skel->m_visibilityTracks;
    copy->m_visibilityTrackCount = skel->m_visibilityTrackCount;
    copy->m_deformers = skel->m_deformers;
    copy->m_deformerCount = skel->m_deformerCount;
    copy->m_soundEvents = skel->m_soundEvents;
    copy->m_soundEventCount = skel->m_soundEventCount;
    copy->m_soundRecordCount = skel->m_soundRecordCount;
    copy->m_textureAnimations = skel->m_textureAnimations;
    copy->m_textureAnimationCount = skel->m_textureAnimationCount;
    for (unsigned t = 0; t < 5; ++t) {
        copy->m_tracks[t] = skel->m_tracks[t];
        copy->m_trackCounts[t] = skel->m_trackCounts[t];
    }
    copy->m_spawnTimes = skel->m_spawnTimes;
    copy->m_spawnEvents = skel->m_spawnEvents;
    copy->m_attachmentKey = skel->m_attachmentKey;
    copy->m_defaultScale = skel->m_defaultScale;
    copy->m_impostorDistance = skel->m_impostorDistance;
    copy->m_soundPaths = skel->m_soundPaths;
    copy->m_spawnNames = skel->m_spawnNames;
    copy->m_lineageNames = skel->m_lineageNames;
    // Null entries are kept, so positions in the lineage stay the same. Each cloned entry gets one
    // hold, which Clear gives back; the returned copy itself has none, so the caller must add it.
    for (const ModelSkel * lineage : skel->m_lineage) {
        ModelSkel * held = lineage ? IMdlSkelClone(lineage) : nullptr;
        if (held)
            IMdlDataAddRef(held);
        copy->m_lineage.push_back(held);
    }
    return copy;
}

void IMdlDataAddRef (ModelData * data) {
    ASSERT(data);
    // A held object must not stay in the list, or a purge would delete it under its holder. For an
    // object that isn't waiting this changes nothing.
    data->m_unusedLink.LinkUnlink();
    ++data->m_instanceCount;
}

void IMdlDataRelease (ModelData * data, bool destroyNow) {
    ASSERT(data && data->m_instanceCount);
    if (--data->m_instanceCount)
        return;
    // A private object can't be found by name again, so keeping it for a later load would be
    // pointless.
    if (destroyNow || data->m_private) {
        ASSERT(!data->m_unusedLink.IsLinked());
        delete data;
        return;
    }
    data->m_unusedStamp = Now() + MODEL_DATA_UNUSED_KEEP_MS;
    // The waiting time is the same for every object, so adding at the tail keeps the list in order
    // of stamp and the purge can stop at the first one that isn't due.
    State().unused.ListLinkTail(data);
}

void IMdlPurgeUnused () {
    TList<ModelData> & unused = State().unused;
    unsigned now = Now();
    while (ModelData * data = unused.Head()) {
        // The signed difference works across the clock's wrap. An object released at 0xffffffc0
        // gets the stamp 0x3d; at 0x10 the difference is 45 and it stays, at 0x3d it is 0 and it
        // goes.
        if ((int32_t)(data->m_unusedStamp - now) > 0)
            break;
        delete data;
    }
}

void IMdlDestroyUnused () {
    TList<ModelData> & unused = State().unused;
    // Destroying a skeleton can append its lineage to this same list, so the head is read anew
    // until nothing is left.
    while (ModelData * data = unused.Head())
        delete data;
}

unsigned IMdlUnusedCount () {
    unsigned count = 0;
    const TList<ModelData> & unused = State().unused;
    for (ModelData * data = unused.Head(); data; data = unused.ListNext(data))
        ++count;
    return count;
}

ModelData * IMdlDataCacheFind (uint32_t kind, const wchar_t name[]) {
    // The result carries no hold and may be waiting in the unused list. A caller that keeps it
    // must call IMdlDataAddRef before the next purge.
    return Table(kind).HashFindString(name ? name : L"");
}

bool IMdlDataCacheHas (uint32_t kind, const wchar_t name[]) {
    return IMdlDataCacheFind(kind, name) != nullptr;
}

void IMdlSetClock (unsigned (*clock)()) {
    // Stamps already in the list come from the former clock and would be compared with the new
    // one, so the list is best empty at a switch.
    State().clock = clock;
}
