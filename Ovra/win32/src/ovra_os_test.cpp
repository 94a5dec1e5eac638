#include "Ovra/src/ovra_memory.h"
#include "Ovra/src/ovra_os.h"
#include "Ovra/win32/src/MeteredSection.h"
#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <windows.h>

using namespace ovra;

namespace {

void CountPass (void * data) {
    ++*(std::atomic<int> *)data;
}

} // namespace

TEST(OvraThread, RefusesAPriorityOutsideItsRange) {
    Thread thread;
    std::atomic<int> passes{ 0 };
    EXPECT_EQ(thread.start("bad", CountPass, &passes, 4, 8192, false, 0), ResultInvalidParameter);
    EXPECT_EQ(thread.start("bad", CountPass, &passes, -3, 8192, false, 0), ResultInvalidParameter);
    EXPECT_FALSE(thread.running());
    EXPECT_EQ(thread.stop(), ResultOk);
    EXPECT_EQ(passes, 0);
}

TEST(OvraThread, KeepsTheFirst255CharactersOfItsName) {
    Thread thread;
    std::string name(300, 'n');
    name[254] = 'x';
    name[255] = 'y';
    std::atomic<int> passes{ 0 };
    ASSERT_EQ(thread.start(name.c_str(), CountPass, &passes, 0, 8192, true, 0), ResultOk);
    EXPECT_EQ(strlen(thread.name()), 255u);
    EXPECT_EQ(thread.name()[254], 'x');
    EXPECT_EQ(thread.stop(), ResultOk);

    Thread unnamed;
    ASSERT_EQ(unnamed.start(nullptr, CountPass, &passes, 1, 8192, true, 0), ResultOk);
    EXPECT_STREQ(unnamed.name(), "?????");
    EXPECT_EQ(unnamed.stop(), ResultOk);
}

TEST(OvraThread, RunsOnWakeOrBackToBackAndStopsRightAfterStart) {
    std::atomic<int> passes{ 0 };
    Thread woken;
    ASSERT_EQ(woken.start("woken", CountPass, &passes, 0, 8192, true, 0), ResultOk);
    EXPECT_TRUE(woken.running()); // start returns once the thread runs
    woken.wake();
    woken.wake();
    DWORD deadline = GetTickCount() + 5000;
    while (passes < 2 && GetTickCount() < deadline)
        OsSleep(1);
    EXPECT_EQ(passes, 2);
    EXPECT_EQ(woken.stop(), ResultOk);
    EXPECT_FALSE(woken.running());
    EXPECT_EQ(passes, 2);

    passes = 0;
    Thread busy; // no wake semaphore, no pass period: back to back
    ASSERT_EQ(busy.start("busy", CountPass, &passes, 0, 8192, false, 0), ResultOk);
    deadline = GetTickCount() + 5000;
    while (passes < 1000 && GetTickCount() < deadline)
        OsSleep(1);
    EXPECT_GE(passes, 1000);
    EXPECT_EQ(busy.stop(), ResultOk);

    for (int i = 0; i < 20; ++i) {
        Thread quick;
        ASSERT_EQ(quick.start("quick", CountPass, &passes, 2, 8192, i % 2 == 0, 1), ResultOk);
        EXPECT_EQ(quick.stop(), ResultOk);
        ASSERT_EQ(quick.start("again", CountPass, &passes, -2, 8192, true, 0), ResultOk);
        EXPECT_EQ(quick.stop(), ResultOk);
    }
}

TEST(OvraMetered, RefusesBadCountsAndAnOverfullLeave) {
    EXPECT_EQ(MeteredCreate(0, 0, nullptr), nullptr);
    EXPECT_EQ(MeteredCreate(3, 2, nullptr), nullptr);
    EXPECT_EQ(MeteredCreate(-1, 2, nullptr), nullptr);
    std::wstring longName(129, L'a');
    EXPECT_EQ(MeteredCreate(0, 2, longName.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);

    MeteredSection * section = MeteredCreate(1, 2, nullptr);
    ASSERT_NE(section, nullptr);
    long previous = -1;
    EXPECT_FALSE(MeteredLeave(section, 2, &previous));
    EXPECT_EQ(previous, 1);
    EXPECT_FALSE(MeteredLeave(section, -1, &previous));
    EXPECT_TRUE(MeteredLeave(section, 1, &previous));
    EXPECT_EQ(previous, 1);
    EXPECT_EQ(MeteredEnter(section, 0), 0u);
    EXPECT_EQ(MeteredEnter(section, 0), 0u);
    EXPECT_EQ(MeteredEnter(section, 0), OVRA_METERED_TIMEOUT);
    MeteredDestroy(section);
}

TEST(OvraMetered, TimesOutAfterItsWait) {
    MeteredSection * section = MeteredCreate(0, 10, nullptr);
    ASSERT_NE(section, nullptr);
    DWORD start = GetTickCount();
    EXPECT_EQ(MeteredEnter(section, 10), OVRA_METERED_TIMEOUT);
    DWORD passed = GetTickCount() - start;
    EXPECT_GE(passed, 8u);
    EXPECT_LT(passed, 2000u);
    MeteredDestroy(section);
}

// A signal left on the event by an earlier leave wakes a waiter that finds
// no count: it waits again for the rest of its time, and takes nothing.
TEST(OvraMetered, AStaleSignalTakesNoCount) {
    MeteredSection * section = MeteredCreate(0, 10, nullptr);
    ASSERT_NE(section, nullptr);
    SetEvent((HANDLE)section->m_event);
    DWORD start = GetTickCount();
    EXPECT_EQ(MeteredEnter(section, 30), OVRA_METERED_TIMEOUT);
    EXPECT_GE(GetTickCount() - start, 25u);
    EXPECT_EQ(section->m_shared->m_waiters, 0);
    SetEvent((HANDLE)section->m_event);
    std::thread leaver([&] {
        DWORD deadline = GetTickCount() + 5000;
        while (section->m_shared->m_waiters < 1 && GetTickCount() < deadline)
            OsSleep(1);
        MeteredLeave(section, 1, nullptr);
    });
    EXPECT_EQ(MeteredEnter(section, 5000), 0u);
    leaver.join();
    EXPECT_EQ(section->m_shared->m_available, 0);
    MeteredDestroy(section);
}

// Two waiters and one leave of two: both wake, though the two signals of the
// event may merge before either waiter runs.
TEST(OvraMetered, ALeaveOfTwoWakesBothWaiters) {
    for (int round = 0; round < 50; ++round) {
        MeteredSection * section = MeteredCreate(0, 10, nullptr);
        ASSERT_NE(section, nullptr);
        std::atomic<int> entered{ 0 };
        auto waiter = [&] {
            if (MeteredEnter(section, 5000) == 0)
                ++entered;
        };
        std::thread a(waiter), b(waiter);
        DWORD deadline = GetTickCount() + 5000;
        while (section->m_shared->m_waiters < 2 && GetTickCount() < deadline)
            OsSleep(1);
        EXPECT_TRUE(MeteredLeave(section, 2, nullptr));
        a.join();
        b.join();
        EXPECT_EQ(entered, 2) << "round " << round;
        MeteredDestroy(section);
    }
}

TEST(OvraOs, SemaphoresCountSignals) {
    OsSemaphore semaphore = nullptr;
    EXPECT_EQ(OsSemaphoreCreate(nullptr), ResultInvalidParameter);
    ASSERT_EQ(OsSemaphoreCreate(&semaphore), ResultOk);
    EXPECT_EQ(OsSemaphoreSignal(semaphore), ResultOk);
    EXPECT_EQ(OsSemaphoreSignal(semaphore), ResultOk);
    EXPECT_EQ(OsSemaphoreWait(semaphore), ResultOk);
    EXPECT_EQ(OsSemaphoreWait(semaphore), ResultOk);
    EXPECT_EQ(MeteredEnter(semaphore, 0), OVRA_METERED_TIMEOUT);
    EXPECT_EQ(OsSemaphoreDestroy(semaphore), ResultOk);
    EXPECT_EQ(OsSemaphoreWait((OsSemaphore)-1), ResultInvalidParameter);
    EXPECT_EQ(OsSemaphoreSignal(nullptr), ResultInvalidParameter);
    EXPECT_EQ(OsCriticalSectionEnter(nullptr), ResultInvalidParameter);
    EXPECT_EQ(OsCriticalSectionCreate(nullptr, false), ResultInvalidParameter);
    OsCriticalSection * section = nullptr;
    ASSERT_EQ(OsCriticalSectionCreate(&section, false), ResultOk);
    EXPECT_EQ(OsCriticalSectionEnter(section), ResultOk);
    EXPECT_EQ(OsCriticalSectionLeave(section), ResultOk);
    EXPECT_EQ(OsCriticalSectionDestroy(section), ResultOk);
}

TEST(OvraOs, FilesMapTheirErrors) {
    uint32_t size = 0;
    OsFileHandle handle = nullptr;
    EXPECT_EQ(OsFileOpen("no-such-file.wav", false, &size, &handle), ResultFileNotFound);
    EXPECT_EQ(OsFileOpen(L"no-such-dir\\x.wav", true, &size, &handle), ResultFileNotFound);
    EXPECT_EQ(OsFileOpen("C:\\windows", false, &size, &handle), ResultFileBad); // a directory
    EXPECT_EQ(OsFileClose(nullptr), ResultFileBad);
    char path[MAX_PATH];
    GetTempPathA(MAX_PATH, path);
    strcat(path, "ovra_os_test.bin");
    FILE * out = fopen(path, "wb");
    ASSERT_NE(out, nullptr);
    fwrite("0123456789", 1, 10, out);
    fclose(out);
    ASSERT_EQ(OsFileOpen(path, false, &size, &handle), ResultOk);
    EXPECT_EQ(size, 10u);
    char buffer[16] = {};
    uint32_t read = 0;
    EXPECT_EQ(OsFileSeek(handle, 4), ResultOk);
    EXPECT_EQ(OsFileRead(handle, buffer, 4, &read), ResultOk);
    EXPECT_STREQ(buffer, "4567");
    EXPECT_EQ(OsFileRead(handle, buffer, 4, &read), ResultEndOfData);
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(OsFileClose(handle), ResultOk);
    DeleteFileA(path);
}

TEST(OvraOs, LibrariesClocksAndDevicePoll) {
    OsModule module = nullptr;
    EXPECT_EQ(OsLibraryLoad(nullptr, &module), ResultInvalidParameter);
    EXPECT_EQ(OsLibraryLoad("no_such_library.dll", &module), ResultFileNotFound);
    ASSERT_EQ(OsLibraryLoad("msacm32.dll", &module), ResultOk);
    void * symbol = nullptr;
    EXPECT_EQ(OsLibraryGetSymbol(module, "acmGetVersion", &symbol), ResultOk);
    EXPECT_NE(symbol, nullptr);
    EXPECT_EQ(OsLibraryGetSymbol(module, "NoSuchSymbol", &symbol), ResultFormat);
    EXPECT_EQ(OsLibraryGetSymbol(nullptr, "x", &symbol), ResultInvalidParameter);
    EXPECT_EQ(OsLibraryFree(module), ResultOk);
    EXPECT_EQ(OsLibraryFree(nullptr), ResultInvalidParameter);

    uint32_t us0, us1, ms0, ms1;
    OsClockUs(&us0);
    OsClockMs(&ms0);
    OsSleep(20);
    OsClockUs(&us1);
    OsClockMs(&ms1);
    EXPECT_GE(us1 - us0, 15000u);
    EXPECT_LT(us1 - us0, 2000000u);
    EXPECT_GE(ms1 - ms0, 15u);

    bool changed = true;
    EXPECT_EQ(OsDeviceCountPoll(&changed), ResultOk);
    EXPECT_FALSE(changed); // the first poll never reports a change
    EXPECT_EQ(OsDeviceCountPoll(&changed), ResultOk);
    EXPECT_FALSE(changed);
}

TEST(OvraOs, StopwatchSmoothsTheBusyShare) {
    Stopwatch watch = {};
    // Busy 250 us of every 1000 us: the smoothed usage settles at 25 percent.
    uint32_t now = 0;
    for (int i = 0; i < 400; ++i) {
        watch.m_start = now + 750;
        watch.m_running = 1;
        now += 1000;
        StopwatchStopAt(&watch, 95.0f, now);
    }
    EXPECT_NEAR(StopwatchGetUsage(&watch), 25.0f, 0.5f);
    EXPECT_EQ(watch.m_running, 0);
    StopwatchPause(&watch, true); // ignored while not running
    EXPECT_EQ(watch.m_pauseDepth, 0);
    StopwatchStart(&watch);
    StopwatchPause(&watch, true);
    StopwatchPause(&watch, true);
    StopwatchPause(&watch, false);
    EXPECT_EQ(watch.m_pauseDepth, 1);
    StopwatchPause(&watch, false);
    EXPECT_EQ(watch.m_pauseDepth, 0);
}

TEST(OvraString, RoutinesKeepTheirBounds) {
    char buffer[16];
    memset(buffer, 'z', sizeof(buffer));
    StrCopyN(buffer, "abcdef", 3);
    EXPECT_EQ(buffer[3], 'z'); // no terminator when n is reached
    StrCopyN(buffer, "ab", 10);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(buffer[3], 'z'); // stops after the terminator
    StrCatN(buffer, "cdefg", 2);
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(StrLowerChar('Q'), 'q');
    EXPECT_EQ(StrLowerChar('['), '[');
    EXPECT_EQ(StrICmp("HeLLo", "hello"), 0);
    EXPECT_LT(StrICmpN("abc", "abd", 3), 0);
    EXPECT_EQ(StrICmpN("abc", "abd", 2), 0);
    EXPECT_STREQ(StrStr("hello", ""), "hello");
    EXPECT_STREQ(StrStr("hello", "llo"), "llo");
    EXPECT_EQ(StrStr("hel", "hello"), nullptr);
    EXPECT_STREQ(StrSkipWhite(" \t\nx"), "x");
    EXPECT_STREQ(StrSkipWhite(" \rx"), "\rx"); // a carriage return stops it
    char * copy = StrDup("copy");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "copy");
    OVRA_FREE(copy);

    const uint16_t upper[] = { 'A', 'b', 'C', 0 };
    const uint16_t lower[] = { 'a', 'B', 'd', 0 };
    EXPECT_EQ(WStrLen(upper), 3u);
    EXPECT_EQ(WStrICmpN(upper, lower, 2), 0);
    EXPECT_EQ(WStrICmpN(upper, lower, 3), 'c' - 'd');
    uint16_t wide[8] = { 9, 9, 9, 9, 9, 9, 9, 9 };
    WStrCopyN(wide, upper, 8);
    EXPECT_EQ(wide[3], 0);
    EXPECT_EQ(wide[4], 9);
}
