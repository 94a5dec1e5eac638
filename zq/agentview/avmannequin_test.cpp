// Mannequins: their places, the indexes refused past the last, and a
// figure whose composite cannot be made (the tests have no composite
// data) leaving nothing behind.
#include "zq/agentview/avmannequin.h"

#include "zq/agentview/test/avdownloaddouble.h"
#include "zq/agentview/test/avrecordtest.h"

#include "base/rtl/exe/filetestutil.h"

using namespace avtest;

namespace {

// The mannequins live in a static array that outlasts a test, so the teardown shuts them down and
// the next test starts without one.
class Mannequins : public AgentView {
protected:
    void SetUp () override {
        AgentView::SetUp();
        // The list of requests is shared between tests; cleared here, it shows only what this test
        // asked for.
        DownloadRequests().clear();
    }
    void TearDown () override {
        MannequinShutdown();
        AgentView::TearDown();
    }
};

TEST_F(Mannequins, PlacesAreKeptAndIndexesPastTheLastRefused) {
    MathVec3 position;
    MathVec2 facing;
    // Even a valid index fails while no call has made the array yet.
    EXPECT_FALSE(MannequinGetPlace(0, &position, &facing));
    AvMannequinSetPlace(3, { 10, 20, 30 }, { 0, 1 });
    ASSERT_TRUE(MannequinGetPlace(3, &position, &facing));
    EXPECT_EQ(position.y, 20);
    EXPECT_EQ(facing.y, 1);
    // The others face along x at the origin.
    ASSERT_TRUE(MannequinGetPlace(63, &position, &facing));
    EXPECT_EQ(facing.x, 1);
    EXPECT_EQ(position.x, 0);

    CLogCapture log;
    AvMannequinSetPlace(AV_MANNEQUINS, { 1, 1, 1 }, { 1, 0 });
    const AvMannequinItem items[] = { { 60, 0, 0 } };
    // The largest unsigned value would also catch a signed comparison, and is logged as
    // 4294967295.
    AvMannequinSetAppearance(0xffffffff, 0, 1, items);
    AvMannequinClear(AV_MANNEQUINS);
    EXPECT_TRUE(log.Contains("MannequinSetPlace: mannequin 64 refused"));
    EXPECT_TRUE(log.Contains("MannequinSetAppearance: mannequin 4294967295 refused"));
    EXPECT_FALSE(MannequinGetPlace(AV_MANNEQUINS, &position, &facing));
}

TEST_F(Mannequins, AFigureWithoutItsCompositeDrawsAndAsksForNothing) {
    AvMannequinSetPlace(2, { 10, 20, 0 }, { 1, 0 });
    const AvMannequinItem items[] = { { 60, 0, 0 }, { 61, 5, 1 } };
    AvMannequinSetAppearance(2, 0x12345678, 2, items);
    // Dressing again after a failure passes through Close with both handles null.
    AvMannequinSetAppearance(2, 0x12345678, 0, nullptr);
    EXPECT_EQ(MannequinGetModel(2), nullptr);
    EXPECT_TRUE(DownloadRequests().empty());
    TArray<HGrModel> list;
    MannequinDrawAll({ 0, 0, 0 }, &list);
    EXPECT_EQ(list.Count(), 0u);
    // Mannequin 2 holds a failed figure and 5 was never touched; clearing either must do nothing.
    AvMannequinClear(2);
    AvMannequinClear(5);
    EXPECT_EQ(ModelLiveCount(), 0u);
}

} // namespace
