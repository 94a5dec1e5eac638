/*
 * Checks the life of model data objects: lookup by kind and name, the wait in the unused list and
 * the release of a skeleton's lineage. The fixture replaces the clock with s_now, so a test moves
 * time by assignment and calls the purge itself. The cache and list are shared by the whole
 * process, so each test's leftovers are destroyed afterwards.
 */
#include "engine/model/mdldata.h"

#include <gtest/gtest.h>

namespace {

unsigned s_now = 0;

class MdlData : public testing::Test {
protected:
    void SetUp () override {
        s_now = 1000;
        // The lambda captures nothing, as it must to convert to a plain function pointer.
        IMdlSetClock([] { return s_now; });
    }
    void TearDown () override {
        // Emptied while the test clock is still set, so no stamp of s_now meets the real clock.
        IMdlDestroyUnused();
        IMdlSetClock(nullptr);
    }
};

TEST_F(MdlData, CacheFindsByKindAndName) {
    ModelSkel * skel = IMdlSkelCreate(L"Models\\Hero.mdl");
    EXPECT_EQ(IMdlDataCacheFind(MODEL_DATA_KIND_SKELETON, L"models\\HERO.MDL"), skel);
    EXPECT_FALSE(IMdlDataCacheHas(MODEL_DATA_KIND_GEOMETRY, L"models\\hero.mdl"));
    EXPECT_FALSE(IMdlDataCacheHas(MODEL_DATA_KIND_SKELETON, L"models\\hero"));
    EXPECT_EQ(skel->m_cylinders[2].top, 72.0f);
    // Release needs a holder to take away, so the new object is held first.
    IMdlDataAddRef(skel);
    IMdlDataRelease(skel, true);
    EXPECT_FALSE(IMdlDataCacheHas(MODEL_DATA_KIND_SKELETON, L"models\\hero.mdl"));
}

TEST_F(MdlData, UnusedObjectsWaitForThePurge) {
    ModelSkel * a = IMdlSkelCreate(L"a");
    ModelSkel * b = IMdlSkelCreate(L"b");
    IMdlDataAddRef(a);
    IMdlDataAddRef(a);
    IMdlDataAddRef(b);
    IMdlDataRelease(a, false);
    EXPECT_EQ(IMdlUnusedCount(), 0u);
    IMdlDataRelease(a, false);
    s_now = 1050;
    IMdlDataRelease(b, false);
    EXPECT_EQ(IMdlUnusedCount(), 2u);
    // a's time ends at 1125, b's at 1175.
    s_now = 1124;
    // One millisecond is left for a: 1125 - 1124 is 1, which is above 0.
    IMdlPurgeUnused();
    EXPECT_EQ(IMdlUnusedCount(), 2u);
    s_now = 1125;
    IMdlPurgeUnused();
    EXPECT_EQ(IMdlUnusedCount(), 1u);
    EXPECT_FALSE(IMdlDataCacheHas(MODEL_DATA_KIND_SKELETON, L"a"));
    // A new holder takes b back from the list.
    IMdlDataAddRef(b);
    EXPECT_EQ(IMdlUnusedCount(), 0u);
    s_now = 5000;
    IMdlPurgeUnused();
    EXPECT_TRUE(IMdlDataCacheHas(MODEL_DATA_KIND_SKELETON, L"b"));
    IMdlDataRelease(b, false);
    s_now = 5125;
    IMdlPurgeUnused();
    // Across the clock's wrap.
    s_now = 0xffffffc0;
    ModelSkel * c = IMdlSkelCreate(L"c");
    IMdlDataAddRef(c);
    IMdlDataRelease(c, false);
    s_now = 0x10;
    IMdlPurgeUnused();
    EXPECT_FALSE(IMdlDataCacheHas(MODEL_DATA_KIND_SKELETON, L"b"));
    EXPECT_TRUE(IMdlDataCacheHas(MODEL_DATA_KIND_SKELETON, L"c"));
    // 0xffffffc0 + 125 wraps to 0x3d, the first moment at which c is due.
    s_now = 0x3d;
    IMdlPurgeUnused();
    EXPECT_FALSE(IMdlDataCacheHas(MODEL_DATA_KIND_SKELETON, L"c"));
}

TEST_F(MdlData, ClearingASkeletonLetsItsLineageGo) {
    ModelSkel * model = IMdlSkelCreate(L"model");
    ModelSkel * anim = IMdlSkelCreate(L"anim");
    IMdlDataAddRef(model);
    IMdlDataAddRef(anim);
    model->m_lineage = { anim };
    model->m_lineageNames = { L"anim" };
    model->m_cylinders[0] = { 1, 2, 3 };
    model->Clear();
    EXPECT_EQ(anim->m_instanceCount, 0u);
    EXPECT_EQ(IMdlUnusedCount(), 1u);
    EXPECT_TRUE(model->m_lineage.empty());
    EXPECT_EQ(model->m_cylinders[0].radius, 36.0f);
    // Destroys the model at once; anim stays in the unused list for TearDown.
    IMdlDataRelease(model, true);
}

} // namespace
