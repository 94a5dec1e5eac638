#include "base/rtl/platform.h"

#include "base/rtl/time.h"

#include <gtest/gtest.h>

namespace {

// Whether the table was in place when this file's own initialiser ran, as
// late as any initialiser of the program's modules may run.
const PlatformOps * TableAtStart () {
    const PlatformOps * ops = PlatformInstall(nullptr);
    (void)PlatformInstall(ops);
    return ops;
}

const PlatformOps * s_tableAtStart = TableAtStart();

unsigned FixedClock () {
    return 0x7FFF1234u;
}

TEST(Platform, IsFilledBeforeTheProgramsInitialisersRun) {
    ASSERT_NE(s_tableAtStart, nullptr);
    EXPECT_EQ(s_tableAtStart, &Platform());
}

TEST(Platform, RunTimeCallsReachTheInstalledTable) {
    PlatformOps ops = Platform();
    ops.timeGetMs = FixedClock;
    const PlatformOps * old = PlatformInstall(&ops);
    const unsigned ms = TimeGetMsRaw();
    (void)PlatformInstall(old);
    EXPECT_EQ(ms, 0x7FFF1234u);
    EXPECT_NE(TimeGetMsRaw(), 0x7FFF1234u);
}

TEST(Platform, ACallBeforeTheTableIsFilledEndsTheProcess) {
    EXPECT_EXIT(
        {
            (void)PlatformInstall(nullptr);
            (void)TimeGetMsRaw();
        },
        testing::ExitedWithCode(3), "called before the OS layer filled its platform table");
}

TEST(Platform, ATableWithAnEmptySlotIsRefused) {
    PlatformOps ops = Platform();
    ops.pathGetProgramPath = nullptr;
    EXPECT_EXIT((void)PlatformInstall(&ops), testing::ExitedWithCode(3), "has an empty slot");
}

} // namespace
