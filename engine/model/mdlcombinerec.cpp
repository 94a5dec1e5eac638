// How the combine's scratch records start and end, and their pools.
#include "engine/model/mdlcombine.h"

#include "base/rtl/err.h"
#include "base/rtl/mem.h"

#include <new>

using namespace MdlCombine;

namespace {

// One pool per record type: a record must go back to the pool it came from. None of the functions
// here takes the lock; the caller must already hold it. Combos and path entries have no pool.
TPool<GroupData> s_groupPool;
TPool<CopyVertex> s_copyPool;
TPool<SeamVertex> s_seamPool;
TPool<SeamGroup> s_seamGroupPool;
TPool<SeamCopyCmd> s_seamCopyPool;

// A table of TABLE_SLOTS slots keyed by the word at linkOffset.
template <class T>
void TableInit (THash<T> * table, uint32_t linkOffset) {
    // Starting over drops the slots without returning any records, so a table that still holds
    // some must be cleared first.
    ASSERT(!table->HashHead());
    table->HashDestroy();
    table->HashInit();
    // The table reaches a record's link through this offset, so it has to be set before the first
    // record is added.
    table->HashSetLinkOffset(linkOffset);
    table->HashSetSlotCount(TABLE_SLOTS);
}

// Leaves the array without storage and sets how it grows from then on. The array must have no
// elements, though it may still have capacity.
template <class T>
void ArrayInit (TArray<T> * array, unsigned growth) {
    ASSERT(!array->Count());
    array->ArraySetAlloc(0, 0);
    array->m_growth = growth;
}

template <class T>
void ArrayFree (TArray<T> * array) {
    array->ArraySetAlloc(0, 0);
}

// Frees each inner array, last first, then the outer one.
template <class T>
void ArrayOfArraysFree (TArray<TArray<T>> * array) {
    // The test comes before the decrement: a count of 3 visits 2, 1, 0, and a count of 0 skips the
    // loop, so the unsigned index is never used after wrapping.
    for (unsigned i = array->Count(); i-- > 0;)
        ArrayFree(&(*array)[i]);
    ArrayFree(array);
}

} // namespace

void IMdlCombineGroupTableInit (MdlCombineGroupTable * table) {
    TableInit(table, LinkOffsetOf(&GroupData::m_link));
}

void IMdlCombineTableInit (MdlCombineTable * table) {
    TableInit(&table->combos, LinkOffsetOf(&ComboSet::m_link));
    // Both name tables link through the same member of PathEntry, so one entry can be in only one
    // of them at a time; a name used in both needs two entries.
    TableInit(&table->texPaths, LinkOffsetOf(&PathEntry::m_link));
    TableInit(&table->amatPaths, LinkOffsetOf(&PathEntry::m_link));
    TableInit(&table->seams, LinkOffsetOf(&SeamVertex::m_link));
    ArrayInit(&table->transformState, 64);
    // The counters have no initial values in the struct, so a table declared as a local holds
    // garbage in them until this point.
    table->layeredMtlCount = 0;
    table->shaderCount = 0;
    table->binaryMtlCount = 0;
    table->binaryTextureCount = 0;
    table->binaryMtlConstCount = 0;
    table->binaryMtlUVAnimCount = 0;
    table->texPathCount = 0;
    table->amatPathCount = 0;
    table->comboCount = 0;
    table->cloudCount = 0;
    table->clothCount = 0;
    for (unsigned s = 0; s < TEXTURE_SLOTS; ++s) {
        table->slotUsed[s] = 0;
        // 0 is a valid name index, so all ones marks a slot without one.
        table->slotTexPath[s] = 0xFFFFFFFF;
    }
}

void ComboSetInit (ComboSet * combo) {
    // A combo that is still in a combine table leaves it here; it has to be added again after the
    // init.
    combo->m_link.m_linkToFull.LinkUnlink();
    combo->m_link.m_linkToSlot.LinkUnlink();
    ArrayInit(&combo->words, 64);
    ArrayInit(&combo->texPathIndex, 64);
    ArrayInit(&combo->sources, 2);
    ArrayInit(&combo->indexCounts, 3);
    ArrayInit(&combo->indexRemaps, 16);
    for (TArray<uint16_t> & tris : combo->tris)
        ArrayInit(&tris, 64);
    ArrayInit(&combo->verts, 64);
    ArrayInit(&combo->texFlags, 64);
    IMdlCombineGroupTableInit(&combo->groups);
    ArrayInit(&combo->clouds, 64);
    ArrayInit(&combo->emitters, 64);
    ArrayInit(&combo->obPlanes, 128);
    ArrayInit(&combo->obDrags, 128);
    ArrayInit(&combo->obTypes, 128);
    ArrayInit(&combo->groupMap, 256);
    ArrayInit(&combo->cloths, 16);
    ArrayInit(&combo->clothGroupMaps, 64);
}

// Leaves the key, position, normal and hasNormal unwritten. The caller fills them in, the key
// before adding the vertex to the seam table, since its hash is made from it.
void IMdlCombineSeamVertexInit (SeamVertex * seamVertex) {
    seamVertex->m_link.m_linkToFull.LinkUnlink();
    seamVertex->m_link.m_linkToSlot.LinkUnlink();
    ASSERT(!seamVertex->copyCmds.Head() && !seamVertex->seamGroups.Head());
    seamVertex->copyCmds.ListInit(LinkOffsetOf(&SeamCopyCmd::m_link));
    seamVertex->seamGroups.ListInit(LinkOffsetOf(&SeamGroup::m_link));
    seamVertex->weight = 1.0f;
    seamVertex->mergedCount = 0;
}

// Frees what the combo holds, not the combo itself, which may live on the stack. It can be called
// again on the same combo: the arrays are then without storage, the group table is empty and the
// links are already out.
void ComboSetDestroy (ComboSet * combo) {
    ArrayFree(&combo->words);
    ArrayFree(&combo->texPathIndex);
    ArrayFree(&combo->sources);
    ArrayFree(&combo->indexCounts);
    ArrayOfArraysFree(&combo->indexRemaps);
    for (TArray<uint16_t> & tris : combo->tris)
        ArrayFree(&tris);
    ArrayFree(&combo->verts);
    ArrayFree(&combo->texFlags);
    ArrayFree(&combo->clouds);
    ArrayFree(&combo->emitters);
    ArrayFree(&combo->obTypes);
    ArrayFree(&combo->obDrags);
    ArrayFree(&combo->obPlanes);
    ArrayFree(&combo->groupMap);
    ArrayOfArraysFree(&combo->cloths);
    ArrayFree(&combo->clothGroupMaps);
    // The groups and runs go back to the pools here, so this must happen before
    // IMdlCombinePoolsDestroy.
    IMdlCombineGroupTableClear(&combo->groups);
    combo->m_link.m_linkToFull.LinkUnlink();
    combo->m_link.m_linkToSlot.LinkUnlink();
}

void IMdlCombineGroupTableClear (MdlCombineGroupTable * table) {
    while (GroupData * group = table->HashHead()) {
        while (CopyVertex * copy = group->copies.Head()) {
            // The destructor of the link takes the run out of the list, so Head gives the next run
            // on the following pass. It must run before PoolFree takes the memory back.
            copy->~CopyVertex();
            s_copyPool.PoolFree(copy);
        }
        group->copies.ListUnlinkAll();
        // The group leaves the table while it is still a live object; after PoolFree its links may
        // no longer be touched.
        table->HashRemove(group);
        group->~GroupData();
        s_groupPool.PoolFree(group);
    }
}

GroupData * IMdlCombineGroupAlloc () {
    // Pool memory can be that of an earlier record, so the constructor sets up the links and the
    // list, and the plain fields are then written one by one.
    GroupData * group = new (s_groupPool.PoolAlloc(sizeof(GroupData), "MdlCombine::GroupData")) GroupData;
    group->copies.ListInit(LinkOffsetOf(&CopyVertex::m_link));
    group->m_key = 0;
    group->flags = 0;
    group->index = 0xFFFFFFFF;
    group->transformCount = 0;
    for (uint32_t & id : group->transforms)
        id = 0xFFFFFFFF;
    return group;
}

CopyVertex * IMdlCombineCopyVertexAlloc () {
    CopyVertex * copy = new (s_copyPool.PoolAlloc(sizeof(CopyVertex), "MdlCombine::CopyVertex")) CopyVertex;
    copy->vertexCount = 0;
    copy->srcVertex = nullptr;
    copy->srcIndex = 0;
    copy->srcGeoset = 0;
    copy->seamVert = false;
    return copy;
}

SeamVertex * IMdlCombineSeamVertexAlloc () {
    SeamVertex * seam = new (s_seamPool.PoolAlloc(sizeof(SeamVertex), "MdlCombine::SeamVertex")) SeamVertex;
    IMdlCombineSeamVertexInit(seam);
    return seam;
}

// The ids stay unwritten; a count of 0 says that none of them holds a transform yet.
SeamGroup * IMdlCombineSeamGroupAlloc () {
    SeamGroup * group = new (s_seamGroupPool.PoolAlloc(sizeof(SeamGroup), "MdlCombine::SeamGroup")) SeamGroup;
    group->count = 0;
    return group;
}

SeamCopyCmd * IMdlCombineSeamCopyCmdAlloc () {
    SeamCopyCmd * cmd = new (s_seamCopyPool.PoolAlloc(sizeof(SeamCopyCmd), "MdlCombine::SeamCopyCmd")) SeamCopyCmd;
    cmd->combo = nullptr;
    cmd->vertex = 0;
    return cmd;
}

// The lists live inside the seam vertex, so their records go back first. The destructor then
// unlinks the vertex from the seam table, and the caller need not remove it.
void IMdlCombineSeamVertexFree (SeamVertex * seam) {
    while (SeamCopyCmd * cmd = seam->copyCmds.Head()) {
        cmd->~SeamCopyCmd();
        s_seamCopyPool.PoolFree(cmd);
    }
    while (SeamGroup * group = seam->seamGroups.Head()) {
        group->~SeamGroup();
        s_seamGroupPool.PoolFree(group);
    }
    seam->~SeamVertex();
    s_seamPool.PoolFree(seam);
}

void IMdlCombinePoolsDestroy () {
    s_groupPool.PoolDestroy();
    s_copyPool.PoolDestroy();
    s_seamPool.PoolDestroy();
    s_seamGroupPool.PoolDestroy();
    s_seamCopyPool.PoolDestroy();
}

// The mutex is made on the first call, and the language guarantees that this happens once even
// when several threads arrive together.
std::mutex & IMdlCombineLock () {
    static std::mutex s_lock;
    return s_lock;
}
