#include "base/rtl/time.h"

#include "base/os/win32/exe/exe.h"
#include "base/rtl/err.h"
#include "base/rtl/prop.h"
#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>

namespace {

uint64_t SystemFileTime () {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return ((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
}

// 2020-01-01 00:00 UTC; the system clock is later than this.
constexpr uint64_t FILETIME_2020 = 132223104000000000ull;

TEST(Time, ConvertsBetweenFileTimeAndSeconds) {
    struct Case {
        unsigned seconds;
        uint64_t fileTime;
    };
    static const Case s_cases[] = {
        { 0, 126227808000000000ull },
        { 1, 126227808010000000ull },
        { 86400, 126228672000000000ull }, // 2001-01-02
        { 599529600, 132223104000000000ull }, // 2020-01-01
        { 0xFFFFFFFF, 126227808000000000ull + 0xFFFFFFFFull * 10000000ull },
    };
    for (const Case & c : s_cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(TimeSecondsToFileTime(c.seconds), c.fileTime);
        EXPECT_EQ(TimeFileTimeToSeconds(c.fileTime), c.seconds);
        EXPECT_EQ(TimeFileTimeToSeconds(c.fileTime + 9999999), c.seconds); // rounds down
    }
    // Beyond 32 bits of seconds the count wraps.
    EXPECT_EQ(TimeFileTimeToSeconds(TIME_EPOCH_FILETIME + 0x100000005ull * 10000000ull), 5u);
}

TEST(Time, SplitsIntoTheLargestUnitReached) {
    struct Case {
        unsigned seconds;
        unsigned unit;
        unsigned count;
    };
    static const Case s_cases[] = {
        { 0, TIME_UNIT_SECONDS, 0 },
        { 59, TIME_UNIT_SECONDS, 59 },
        { 60, TIME_UNIT_MINUTES, 1 },
        { 3599, TIME_UNIT_MINUTES, 59 },
        { 3600, TIME_UNIT_HOURS, 1 },
        { 86399, TIME_UNIT_HOURS, 23 },
        { 86400, TIME_UNIT_DAYS, 1 },
        { 604800, TIME_UNIT_WEEKS, 1 },
        { 2629743, TIME_UNIT_WEEKS, 4 },
        { 2629744, TIME_UNIT_MONTHS, 1 },
        { 31556925, TIME_UNIT_MONTHS, 11 },
        { 31556926, TIME_UNIT_YEARS, 1 },
        { 0xFFFFFFFF, TIME_UNIT_YEARS, 136 },
    };
    for (const Case & c : s_cases) {
        SCOPED_TRACE(c.seconds);
        TimeUnitCount result = { 99, 99 };
        TimeSplitLargestUnit(c.seconds, &result);
        EXPECT_EQ(result.unit, c.unit);
        EXPECT_EQ(result.count, c.count);
    }
}

// A thread running an event context: context mode, with a time record.
class TimeContextClock : public testing::Test {
protected:
    void SetUp () override {
        TimeUseContext();
        m_context = PropContextCreate(PROP_FLAG_INTERACTIVE);
        PropContextSet(m_context);
    }
    void TearDown () override {
        ErrSetAssertReportProc(nullptr);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
        TimeUseSystem();
    }
    PropContext * m_context = nullptr;
};

TEST_F(TimeContextClock, QueriesAnswerFromTheRecord) {
    const uint64_t oneMinuteIn = TIME_EPOCH_FILETIME + 60 * TIME_FILETIME_PER_SECOND;
    TimeContextSet(oneMinuteIn, 5);
    EXPECT_EQ(TimeGetMs(), 5u);
    EXPECT_EQ(TimeGetFileTime(), oneMinuteIn);
    EXPECT_EQ(TimeGetSeconds(), 60u);
    EXPECT_EQ(TimeGetMinutes(), 1u);

    EXPECT_EQ(TimeAdvance(1000), 1005u);
    EXPECT_EQ(TimeGetMs(), 1005u);
    EXPECT_EQ(TimeGetFileTime(), oneMinuteIn + 10000000);
    EXPECT_EQ(TimeGetSeconds(), 61u);

    // The raw clock is the system's whatever the mode.
    EXPECT_NE(TimeGetMsRaw(), TimeGetMs());
}

TEST_F(TimeContextClock, CounterWrapsAt32Bits) {
    TimeContextSet(FILETIME_2020, 0xFFFFFFF0u);
    EXPECT_EQ(TimeAdvance(0x20), 0x10u);
    EXPECT_EQ(TimeGetFileTime(), FILETIME_2020 + 0x20 * TIME_FILETIME_PER_MS);
}

TEST_F(TimeContextClock, ThreadWithoutContextAndSystemModeUseSystemClocks) {
    TimeContextSet(TIME_EPOCH_FILETIME + 1, 7);
    uint64_t otherThread = 0;
    std::thread other([&] { otherThread = TimeGetFileTime(); });
    other.join();
    EXPECT_GT(otherThread, FILETIME_2020);

    TimeUseSystem();
    EXPECT_GT(TimeGetFileTime(), FILETIME_2020);
    EXPECT_NE(TimeGetMs(), 7u);
    TimeUseContext();
    EXPECT_EQ(TimeGetMs(), 7u);

    // A context without a time record also reads the system clocks.
    PropContext * bare = PropContextCreate(PROP_FLAG_NO_CREATORS);
    PropContextSet(bare);
    EXPECT_GT(TimeGetFileTime(), FILETIME_2020);
    PropContextSet(m_context);
    PropContextDestroy(bare);
}

TEST_F(TimeContextClock, MisuseOfTheRecordFailsItsChecks) {
    EXPECT_EQ(AssertionOf([] { TimeGetMs(); }), "context->realTime");
    EXPECT_EQ(AssertionOf([] { TimeGetFileTime(); }), "context->realTime");
    EXPECT_EQ(AssertionOf([] { TimeAdvance(1); }), "context->realTime");
    EXPECT_EQ(AssertionOf([] { TimeContextSet(0, 0); }), "realTime");
    TimeContextSet(FILETIME_2020, 0);
    EXPECT_EQ(AssertionOf([] { TimeContextSet(FILETIME_2020, 0); }), "!context->realTime");
}

TEST(Time, SystemClocksWithoutContext) {
    PropContextSet(nullptr);
    TimeUseContext(); // no context on this thread: the mode does not matter
    uint64_t before = SystemFileTime();
    uint64_t now = TimeGetFileTime();
    uint64_t after = SystemFileTime();
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
    EXPECT_GE(TimeGetSeconds(), 599529600u);
    // The millisecond clocks are the OS layer's, compared across its wrap.
    for (unsigned (*clock)() : { TimeGetMs, TimeGetMsRaw }) {
        unsigned first = ExeTimeGetMs();
        unsigned read = clock();
        unsigned last = ExeTimeGetMs();
        EXPECT_GE((int32_t)(read - first), 0);
        EXPECT_GE((int32_t)(last - read), 0);
    }
    TimeUseSystem();
}

} // namespace
