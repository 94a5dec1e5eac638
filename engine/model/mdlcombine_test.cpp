/*
 * Checks that the scratch records of a combine start empty, are found by key and give back what
 * they hold. The fixture empties the process-wide pools after each test, so a test must first
 * return the records it took. One test clears a filled group table and expects the pools to hand
 * the same addresses out again. Another fills a combo, destroys it, and looks at its arrays,
 * groups and links. The last stores seam vertices under keys that are easily confused and frees
 * them through the table's head.
 */
#include "engine/model/mdlcombine.h"

#include <gtest/gtest.h>
#include <set>

using namespace MdlCombine;

namespace {

// A group of the table with `runs` copy runs.
GroupData * AddGroup (MdlCombineGroupTable * table, uint32_t key, unsigned runs) {
    GroupData * group = IMdlCombineGroupAlloc();
    group->m_key = key;
    // Run r covers r + 1 vertices, so runs = 3 gives counts 1, 2 and 3; runs = 0 leaves the group
    // without copies.
    for (unsigned r = 0; r < runs; ++r) {
        CopyVertex * run = IMdlCombineCopyVertexAlloc();
        run->vertexCount = r + 1;
        group->copies.ListLinkTail(run);
    }
    // The hash must come from the same key that m_key holds, or a later HashFind by that key
    // misses the group.
    table->HashAdd(group, HashKeyDword(key));
    return group;
}

// Checks the capacity as well as the count: an array that was only emptied would still have its
// block and fail here.
template <class T>
void ExpectFreed (const TArray<T> & array, const char name[]) {
    EXPECT_EQ(array.Ptr(), nullptr) << name;
    EXPECT_EQ(array.Count(), 0u) << name;
    EXPECT_EQ(array.m_alloc, 0u) << name;
}

class MdlCombineRecordTest : public testing::Test {
protected:
    void TearDown () override { IMdlCombinePoolsDestroy(); }
};

} // namespace

TEST_F(MdlCombineRecordTest, ClearingAGroupTableReturnsGroupsAndRunsToThePools) {
    MdlCombineGroupTable table;
    IMdlCombineGroupTableInit(&table);
    // Empty: nothing changes, twice over.
    for (int pass = 0; pass < 2; ++pass) {
        IMdlCombineGroupTableClear(&table);
        EXPECT_EQ(table.HashHead(), nullptr);
        // Clearing removes the groups but keeps the slots, so the table can be filled again
        // without another init.
        EXPECT_EQ(table.HashSlotCount(), TABLE_SLOTS);
    }

    std::set<void *> groups, runs;
    // Keys 100 to 104 get 0 to 4 runs, ten in all, so the clear meets a group without runs as well
    // as groups with several.
    for (uint32_t k = 0; k < 5; ++k) {
        GroupData * group = AddGroup(&table, 100 + k, k);
        groups.insert(group);
        for (CopyVertex * run = group->copies.Head(); run; run = group->copies.ListNext(run))
            runs.insert(run);
    }
    ASSERT_NE(table.HashFind(102), nullptr);
    IMdlCombineGroupTableClear(&table);
    EXPECT_EQ(table.HashHead(), nullptr);
    EXPECT_EQ(table.HashFind(102), nullptr);
    IMdlCombineGroupTableClear(&table);
    EXPECT_EQ(table.HashHead(), nullptr);

    // The pools hand the same records out again, each made empty.
    for (size_t i = 0; i < groups.size(); ++i) {
        // Taking exactly as many records as were returned is what lets the test expect only known
        // addresses; one more could be new.
        GroupData * group = IMdlCombineGroupAlloc();
        EXPECT_TRUE(groups.count(group));
        EXPECT_EQ(group->copies.Head(), nullptr);
        EXPECT_EQ(group->index, 0xFFFFFFFFu);
        EXPECT_FALSE(group->m_link.m_linkToFull.IsLinked());
        // The groups go back into the table, here all under one hash, just so that the last clear
        // can return them to the pool.
        table.HashAdd(group, HashKeyDword(1));
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        CopyVertex * run = IMdlCombineCopyVertexAlloc();
        EXPECT_TRUE(runs.count(run));
        // All ten runs hang on the first group, which is enough for the clear to reach them.
        table.HashHead()->copies.ListLinkTail(run);
    }
    IMdlCombineGroupTableClear(&table);
}

TEST_F(MdlCombineRecordTest, ADestroyedComboHoldsNoStorageAndLeavesTheTable) {
    MdlCombineTable table;
    IMdlCombineTableInit(&table);
    ComboSet combo;
    ComboSetInit(&combo);
    table.combos.HashAdd(&combo, HashKeyDword(7));

    // Fill every array, the arrays of arrays with arrays of their own.
    combo.words.ArrayAdd(1);
    combo.texPathIndex.ArrayAdd(2);
    combo.sources.ArrayAdd({ nullptr, 3 });
    combo.indexCounts.ArraySetCount(3);
    for (unsigned r = 0; r < 3; ++r) {
        TArray<uint32_t> remap;
        // The inner arrays hold 10, 11 and 12 entries, so each has storage of its own to be freed
        // before the outer array goes.
        remap.ArraySetCount(10 + r);
        combo.indexRemaps.ArrayAdd(remap);
    }
    for (TArray<uint16_t> & tris : combo.tris)
        tris.ArraySetCount(6);
    combo.verts.ArraySetCount(100);
    combo.texFlags.ArrayAdd(0x800);
    combo.clouds.ArrayAdd({ nullptr, 0 });
    combo.emitters.ArrayAdd(0);
    combo.obPlanes.ArraySetCount(16);
    combo.obDrags.ArraySetCount(4);
    combo.obTypes.ArraySetCount(1);
    combo.groupMap.ArrayAdd(nullptr);
    for (unsigned c = 0; c < 2; ++c) {
        TArray<uint8_t> cloth;
        cloth.ArraySetCount(40);
        combo.cloths.ArrayAdd(cloth);
    }
    combo.clothGroupMaps.ArrayAdd(0);
    // One group with two runs and one with none: destroying the combo has to return both kinds.
    AddGroup(&combo.groups, 5, 2);
    AddGroup(&combo.groups, 6, 0);

    ComboSetDestroy(&combo);
    ExpectFreed(combo.words, "words");
    ExpectFreed(combo.texPathIndex, "texPathIndex");
    ExpectFreed(combo.sources, "sources");
    ExpectFreed(combo.indexCounts, "indexCounts");
    ExpectFreed(combo.indexRemaps, "indexRemaps");
    for (const TArray<uint16_t> & tris : combo.tris)
        ExpectFreed(tris, "tris");
    ExpectFreed(combo.verts, "verts");
    ExpectFreed(combo.texFlags, "texFlags");
    ExpectFreed(combo.clouds, "clouds");
    ExpectFreed(combo.emitters, "emitters");
    ExpectFreed(combo.obPlanes, "obPlanes");
    ExpectFreed(combo.obDrags, "obDrags");
    ExpectFreed(combo.obTypes, "obTypes");
    ExpectFreed(combo.groupMap, "groupMap");
    ExpectFreed(combo.cloths, "cloths");
    ExpectFreed(combo.clothGroupMaps, "clothGroupMaps");
    EXPECT_EQ(combo.groups.HashHead(), nullptr);
    EXPECT_EQ(table.combos.HashHead(), nullptr);
    EXPECT_FALSE(combo.m_link.m_linkToFull.IsLinked());
    EXPECT_FALSE(combo.m_link.m_linkToSlot.IsLinked());

    // Destroyed twice, or made anew and used again.
    ComboSetDestroy(&combo);
    // The init asserts that the arrays and the group table are empty, which holds here because the
    // combo was just destroyed.
    ComboSetInit(&combo);
    table.combos.HashAdd(&combo, HashKeyDword(7));
    EXPECT_EQ(table.combos.HashHead(), &combo);
    combo.words.ArrayAdd(1);
    ComboSetDestroy(&combo);
    ExpectFreed(combo.words, "words");
}

TEST_F(MdlCombineRecordTest, SeamVerticesAreFoundByTheirWholeKey) {
    MdlCombineTable table;
    IMdlCombineTableInit(&table);
    EXPECT_EQ(table.slotTexPath[0], 0xFFFFFFFFu);
    // Keys whose word sums agree are told apart.
    const uint32_t keys[][2] = { { 1, 2 }, { 2, 1 }, { 0, 3 } };
    for (const auto & key : keys) {
        SeamVertex * seam = IMdlCombineSeamVertexAlloc();
        EXPECT_EQ(seam->weight, 1.0f);
        EXPECT_EQ(seam->copyCmds.Head(), nullptr);
        seam->key[0] = key[0];
        seam->key[1] = key[1];
        seam->copyCmds.ListLinkTail(IMdlCombineSeamCopyCmdAlloc());
        seam->seamGroups.ListLinkTail(IMdlCombineSeamGroupAlloc());
        // GetKey puts the first word in the high half: { 1, 2 } becomes 0x100000002 and { 2, 1 }
        // becomes 0x200000001, while { 0, 3 } is plain 3.
        table.seams.HashAdd(seam, HashKeyQword(seam->GetKey()));
    }
    for (const auto & key : keys) {
        SeamVertex * seam = table.seams.HashFindQword((uint64_t)key[0] << 32 | key[1]);
        ASSERT_NE(seam, nullptr);
        EXPECT_EQ(seam->key[0], key[0]);
        EXPECT_EQ(seam->key[1], key[1]);
    }
    // 4 stands for the words { 0, 4 }, which were not added.
    EXPECT_EQ(table.seams.HashFindQword(4), nullptr);
    // Freeing a seam vertex also takes it out of the table, so the head moves on and the loop
    // ends.
    while (SeamVertex * seam = table.seams.HashHead())
        IMdlCombineSeamVertexFree(seam);
}
