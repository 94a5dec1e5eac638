// The district counts: kept per map and territory, old after 31 seconds,
// announced when they arrive and asked for through the connection.
#include "zq/ui/uidistrict.h"

#include "base/rtl/prop.h"
#include "base/rtl/time.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks the district counts against a clock the tests move by hand. The fixture installs two
// procedures that record announcements and requests in the vectors here, and the tests compare
// these with what they sent. The table and the procedures outlive a single test, so SetUp and
// TearDown both empty the table and TearDown removes the procedures.
std::vector<UiMsgDistrictCounts> s_announced;
std::vector<std::pair<uint32_t, int32_t>> s_requested;

class DistrictCounts : public testing::Test {
protected:
    PropContext * m_context = nullptr;

    void SetUp () override {
        TimeUseContext();
        m_context = PropContextCreate(PROP_FLAG_INTERACTIVE);
        PropContextSet(m_context);
        TimeContextSet(TIME_EPOCH_FILETIME, 5000);
        DistrictCountsReset();
        s_announced.clear();
        s_requested.clear();
        // The procedures are plain function pointers, so the lambdas capture nothing and write to
        // the file's vectors. ASSERT_EQ needs the void return.
        DistrictCountsSetNotifyProc([] (uint32_t msgId, void * msg, void *) {
            ASSERT_EQ(msgId, UI_MSG_DISTRICT_COUNTS);
            s_announced.push_back(*static_cast<const UiMsgDistrictCounts *>(msg));
        });
        DistrictCountsSetRequestProc([] (uint32_t mission, int32_t territory) { s_requested.push_back({ mission, territory }); });
    }
    void TearDown () override {
        DistrictCountsSetNotifyProc(nullptr);
        DistrictCountsSetRequestProc(nullptr);
        DistrictCountsReset();
        // The context is taken out of use before it is destroyed.
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
        TimeUseSystem();
    }
};

TEST_F(DistrictCounts, KnownUntilThirtyOneSecondsPass) {
    EXPECT_EQ(DistrictCountsGetState(7, 2), DISTRICT_COUNTS_UNKNOWN);
    EXPECT_EQ(DistrictCountsGetCount(7, 2, 0), 0u); // none yet: logged, 0
    DistrictCountsRequest(7, 2);
    EXPECT_EQ(s_requested, (std::vector<std::pair<uint32_t, int32_t>>{ { 7, 2 } }));
    const uint32_t counts[DISTRICT_COUNT_LANGUAGES] = { 3, 0, 2, 0, 0, 0, 0, 0, 0, 0, 9 };
    DistrictCountsReceive(7, 2, counts);
    ASSERT_EQ(s_announced.size(), 1u);
    EXPECT_EQ(s_announced[0].mission, 7u);
    EXPECT_EQ(s_announced[0].territory, 2);
    EXPECT_EQ(DistrictCountsGetState(7, 2), DISTRICT_COUNTS_KNOWN);
    EXPECT_EQ(DistrictCountsGetState(7, -2), DISTRICT_COUNTS_UNKNOWN);
    EXPECT_EQ(DistrictCountsGetCount(7, 2, 0), 3u);
    EXPECT_EQ(DistrictCountsGetCount(7, 2, 10), 9u);
    EXPECT_EQ(DistrictCountsGetCount(7, 2, 11), 0u); // past the table
    // One millisecond short of the limit is still known; the next one makes the counts old, since
    // the limit itself counts as old.
    TimeAdvance(DISTRICT_COUNTS_FRESH_MS - 1);
    EXPECT_EQ(DistrictCountsGetState(7, 2), DISTRICT_COUNTS_KNOWN);
    TimeAdvance(1);
    EXPECT_EQ(DistrictCountsGetState(7, 2), DISTRICT_COUNTS_OLD);
    EXPECT_EQ(DistrictCountsGetCount(7, 2, 2), 2u); // old counts still read
}

TEST_F(DistrictCounts, TheOldestPairGivesWayAtTheBound) {
    const uint32_t counts[DISTRICT_COUNT_LANGUAGES] = { 1 };
    for (uint32_t mission = 0; mission < DISTRICT_COUNT_PAIRS; ++mission) {
        DistrictCountsReceive(mission, 0, counts);
        // The gap gives each pair its own age. After the loop map 0 is 320 ms old and map 31 is 10
        // ms old, so map 500 replaces map 0, and the ages are all well below the limit for old
        // counts.
        TimeAdvance(10);
    }
    EXPECT_EQ(DistrictCountsGetState(0, 0), DISTRICT_COUNTS_KNOWN);
    DistrictCountsReceive(500, 0, counts);
    EXPECT_EQ(DistrictCountsGetState(500, 0), DISTRICT_COUNTS_KNOWN);
    EXPECT_EQ(DistrictCountsGetState(0, 0), DISTRICT_COUNTS_UNKNOWN);
    EXPECT_EQ(DistrictCountsGetState(1, 0), DISTRICT_COUNTS_KNOWN);
    // Without a connection a request is logged and nothing is sent.
    DistrictCountsSetRequestProc(nullptr);
    DistrictCountsRequest(1, 0);
    EXPECT_TRUE(s_requested.empty());
}

} // namespace
