/*
 * Checks the map services on small inputs worked out by hand: progress reports, chunk headers in
 * both forms and the name pack index. The progress tests gather what the callback receives in one
 * shared list, which each clears first. The chunk tests also look at where the cursor ends up,
 * since a failed read may still move it.
 */
#include "engine/map/map.h"
#include "engine/map/services/mschunk.h"
#include "engine/map/services/mspathpack.h"
#include "engine/map/services/msprogress.h"

#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<float> s_reports;

void Record (unsigned code, void *, float fraction) {
    EXPECT_EQ(code, 0u);
    s_reports.push_back(fraction);
}

} // namespace

TEST(MsProgress, NestedTasksReportOnPopOnly) {
    s_reports.clear();
    MsProgress progress(Record, nullptr);
    progress.Push(0.5f);
    progress.Push(0.5f);
    EXPECT_TRUE(s_reports.empty());
    progress.Pop();
    // Opens at 0.25 with half of the outer task's 0.5, so it ends at 0.25 + 0.25 = 0.5; the outer
    // pop then reports that same end again.
    progress.Push(0.5f);
    progress.Pop();
    progress.Pop();
    ASSERT_EQ(s_reports.size(), 3u);
    EXPECT_FLOAT_EQ(s_reports[0], 0.25f);
    EXPECT_FLOAT_EQ(s_reports[1], 0.5f);
    EXPECT_FLOAT_EQ(s_reports[2], 0.5f);
    EXPECT_EQ(AssertionOf([&] { progress.Pop(); }), "m_tasks.Count() > 1");
    EXPECT_EQ(AssertionOf([&] { progress.Push(1.5f); }), "cost <= 1.0f");
    // The two refused calls left the stack and the base alone, so this task starts at 0.5.
    progress.Push(0.5f);
    progress.Rewind();
    EXPECT_FLOAT_EQ(s_reports.back(), 0.5f);
}

TEST(MsProgress, SubtasksCostingMoreThanTheirTaskStopAtItsEnd) {
    // Costs 0.6 + 0.6 inside a task of half the whole: the second ends at
    // the task's end, so the reports never pass 0.5 and never go back.
    s_reports.clear();
    MsProgress progress(Record, nullptr);
    progress.Push(0.5f);
    // The third subtask opens at 0.5 with no width left, and the fourth report is the outer task's
    // own pop.
    for (int i = 0; i < 3; ++i) {
        progress.Push(0.6f);
        progress.Pop();
    }
    progress.Pop();
    const std::vector<float> expected = { 0.3f, 0.5f, 0.5f, 0.5f };
    ASSERT_EQ(s_reports.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ(s_reports[i], expected[i]) << i;
}

TEST(MsChunk, ReadsAndWritesBothHeaderForms) {
    TArray<uint8_t> out;
    unsigned sizePos = 0;
    MsChunkWriteBegin(MAP_STAGE_BLOAT, 7, 0, &sizePos, &out);
    const std::vector<uint8_t> empty = { 7, 0, 0, 0, 0 };
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), empty);
    EXPECT_EQ(sizePos, 1u);
    for (uint8_t i = 0; i < 12; ++i)
        out.ArrayAdd(i);
    MsChunkWriteEnd(MAP_STAGE_BLOAT, sizePos, &out);
    // The size began as 0 and is filled in by the end call; 12 fits in its low byte, which comes
    // first.
    EXPECT_EQ(out[1], 12u);
    const uint8_t * at = out.Ptr();
    unsigned bytes = 0;
    EXPECT_TRUE(MsChunkRead(MAP_STAGE_BLOAT, &at, out.Term(), 7, &bytes));
    EXPECT_EQ(bytes, 12u);
    EXPECT_EQ(at, out.Ptr() + 5);
    at = out.Ptr();
    EXPECT_TRUE(MsChunkSkip(MAP_STAGE_BLOAT, &at, out.Term()));
    EXPECT_EQ(at, out.Term());
    // One byte short: false with the cursor at the body.
    at = out.Ptr();
    EXPECT_FALSE(MsChunkRead(MAP_STAGE_BLOAT, &at, out.Term() - 1, 7, &bytes));
    EXPECT_EQ(at, out.Ptr() + 5);
    // Another tag moves past the header.
    at = out.Ptr();
    EXPECT_FALSE(MsChunkRead(MAP_STAGE_BLOAT, &at, out.Term(), 8, nullptr));
    EXPECT_EQ(at, out.Ptr() + 5);
    // Too short for a header: the cursor stays.
    at = out.Ptr();
    EXPECT_FALSE(MsChunkRead(MAP_STAGE_BLOAT, &at, out.Ptr() + 4, 7, nullptr));
    EXPECT_EQ(at, out.Ptr());
    // In the strip stage the header is the tag byte alone.
    const uint8_t one = 9;
    const uint8_t * p = &one;
    EXPECT_TRUE(MsChunkRead(MAP_STAGE_STRIP, &p, &one + 1, 9, nullptr));
    EXPECT_EQ(p, &one + 1);
    EXPECT_EQ(AssertionOf([&] { (void)MsChunkRead(MAP_STAGE_STRIP, &p, &one + 1, 256, nullptr); }), "tag < MS_CHUNK_TAGS");
}

TEST(MsChunk, SizesNearTheTopDoNotWrapTheCursor) {
    // Two sizes that pass 32 bits once the 5-byte header is added (0xFFFFFFFB + 5 wraps to 0), one
    // with the top bit set, and 6, one more than the 5 bytes left.
    for (uint32_t size : { 0xFFFFFFFFu, 0xFFFFFFFBu, 0x80000000u, 6u }) {
        SCOPED_TRACE(size);
        uint8_t record[10] = { 3 };
        memcpy(record + 1, &size, 4);
        const uint8_t * at = record;
        unsigned bytes = 0;
        EXPECT_FALSE(MsChunkRead(MAP_STAGE_BLOAT, &at, record + sizeof(record), 3, &bytes));
        at = record;
        EXPECT_FALSE(MsChunkSkip(MAP_STAGE_BLOAT, &at, record + sizeof(record)));
        EXPECT_LE(at, record + sizeof(record));
    }
}

TEST(MsPathPack, IndexGivesEachNamesOffset) {
    TArray<uint32_t> index;
    // The first name takes 5 characters and its zero, so the second starts at 6; the empty name at
    // 9 ends the pack before x.
    MsPathPackIndex(&index, L"a.mdl\0bb\0\0x\0");
    ASSERT_EQ(index.Count(), 2u);
    EXPECT_EQ(index[0], 0u);
    EXPECT_EQ(index[1], 6u);
    TArray<uint32_t> none;
    MsPathPackIndex(&none, nullptr);
    MsPathPackIndex(&none, L"\0");
    EXPECT_EQ(none.Count(), 0u);
}
