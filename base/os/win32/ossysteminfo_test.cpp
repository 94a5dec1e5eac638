/*
 * Checks the system information layer with Google Test. Where a rule can be tested without the
 * machine, a table of inputs runs through the function that holds the rule, and the live getter is
 * then compared with that same function on the system's own value, so the result does not depend
 * on the user's settings. Other tests run on the real machine: a file version lookup, the full
 * system report and calls that fault on purpose. The report test has to set the sound device
 * information before it reads the report.
 */
#include "base/os/win32/ossysteminfo.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

TEST(OsSystemInfo, CodePageIndex) {
    static const struct {
        unsigned codePage;
        unsigned index;
    } cases[] = {
        { 1252, 1 },
        { 949, 2 },
        { 950, 3 },
        { 936, 4 },
        { 932, 5 },
        { 1250, 6 },
        { 1251, 7 },
        { 874, 0 },
        { 65001, 0 },
        { 0, 0 },
    };
    // Code pages without an index of their own, such as 874 and 65001, share index 0 with code
    // page 0.
    for (const auto & c : cases)
        EXPECT_EQ(OsCodePageIndexOf(c.codePage), c.index) << c.codePage;
    EXPECT_EQ(OsGetCodePageIndex(), OsCodePageIndexOf(GetACP()));
}

TEST(OsSystemInfo, DefaultLanguageLadder) {
    static const struct {
        uint16_t primary;
        uint16_t sub;
        unsigned index;
    } cases[] = {
        { LANG_ENGLISH, SUBLANG_ENGLISH_US, 0 },
        { LANG_DUTCH, SUBLANG_DEFAULT, 0 },
        { LANG_KOREAN, SUBLANG_DEFAULT, 1 },
        { LANG_FRENCH, SUBLANG_FRENCH_CANADIAN, 2 },
        { LANG_GERMAN, SUBLANG_DEFAULT, 3 },
        { LANG_ITALIAN, SUBLANG_DEFAULT, 4 },
        { LANG_SPANISH, SUBLANG_SPANISH_MEXICAN, 5 },
        { LANG_CATALAN, SUBLANG_DEFAULT, 5 },
        { LANG_BASQUE, SUBLANG_DEFAULT, 5 },
        { LANG_GALICIAN, SUBLANG_DEFAULT, 5 },
        { LANG_CHINESE, 1, 6 }, // Taiwan
        { LANG_CHINESE, 2, 7 }, // People's Republic
        { LANG_CHINESE, 3, 6 }, // Hong Kong
        { LANG_CHINESE, 4, 7 }, // Singapore
        { LANG_CHINESE, 5, 6 }, // Macau
        { LANG_CHINESE, 6, 0 },
        { LANG_JAPANESE, SUBLANG_DEFAULT, 8 },
        { LANG_POLISH, SUBLANG_DEFAULT, 9 },
        { LANG_RUSSIAN, SUBLANG_DEFAULT, 10 },
    };
    // For Chinese the sublanguage decides: MAKELANGID(4, 2) is 0x0804 and gives 7, while
    // sublanguage 6 falls back to 0, the index that English and Dutch also get.
    for (const auto & c : cases)
        EXPECT_EQ(OsLanguageIndexOf(MAKELANGID(c.primary, c.sub)), c.index) << c.primary << "/" << c.sub;
    EXPECT_EQ(OsGetDefaultLanguage(), OsLanguageIndexOf(GetUserDefaultLangID()));
}

TEST(OsSystemInfo, KeyboardRegionReadsTheCountryAsACNumber) {
    static const struct {
        const char * country;
        int region;
    } cases[] = {
        { "1", 0 },
        { "2", 0 },
        { "82", 1 },
        { "0x52", 1 },
        { "0122", 1 },
        { "49", -1 },
        { "0", -1 },
        { "", -1 },
        { "abc", -1 },
    };
    // All three number forms of 82 must match: 0x52 is 5 * 16 + 2, and octal 0122 is 64 + 16 + 2.
    // Text without a number gives -1, as "0" does.
    for (const auto & c : cases)
        EXPECT_EQ(OsKeyboardRegionOf(c.country), c.region) << c.country;
    int region = OsGetKeyboardRegion();
    // The real value depends on the machine, so just its range can be checked.
    EXPECT_TRUE(region >= -1 && region <= 1);
}

namespace {

struct Version {
    uint32_t words[2];
};

// Packs four parts into two words, the more significant part in the high half: V(4, 8, 1, 881) is
// { 0x00040008, 0x00010371 }. Each part must fit in 16 bits, or b and d would spill into the part
// above them.
constexpr Version V (unsigned a, unsigned b, unsigned c, unsigned d) {
    return { { (a << 16) | b, (c << 16) | d } };
}

} // namespace

TEST(OsSystemInfo, VersionAtLeastNeedsTheSameMajor) {
    static const struct {
        Version version;
        unsigned major, minor, build, revision;
        int result;
    } cases[] = {
        { V(4, 8, 1, 881), 4, 8, 1, 881, 1 },
        { V(4, 8, 1, 880), 4, 8, 1, 881, 0 },
        { V(4, 9, 0, 0), 4, 8, 1, 881, 1 },
        { V(4, 8, 2, 0), 4, 8, 1, 881, 1 },
        { V(5, 0, 0, 0), 4, 8, 1, 881, 0 },
        { V(3, 9, 9, 9), 4, 0, 0, 0, 0 },
        { V(5, 1, 2600, 0), 5, 1, 2600, 0, 1 },
    };
    for (const auto & c : cases) {
        // Rows have no names, so a failure shows the packed words in hex, such as 40008.10371 for
        // 4.8.1.881.
        SCOPED_TRACE(testing::Message() << std::hex << c.version.words[0] << "." << c.version.words[1]);
        EXPECT_EQ(OsVersionAtLeast(c.version.words, c.major, c.minor, c.build, c.revision), c.result);
    }
}

TEST(OsSystemInfo, DirectXLevelLadder) {
    const Version none = V(0, 0, 0, 0);
    static const struct {
        bool d3d9;
        Version d3d8;
        Version ddraw;
        uint16_t level;
    } cases[] = {
        { true, none, none, OS_DIRECTX_9 },
        { false, V(4, 8, 1, 901), none, OS_DIRECTX_81B },
        { false, V(5, 1, 2600, 901), none, OS_DIRECTX_81B },
        { false, V(4, 8, 1, 900), none, OS_DIRECTX_81 },
        { false, V(4, 8, 1, 881), none, OS_DIRECTX_81 },
        { false, V(5, 1, 2600, 881), none, OS_DIRECTX_81 },
        { false, V(4, 8, 1, 880), V(4, 8, 0, 400), OS_DIRECTX_8 },
        { false, none, V(5, 1, 2258, 400), OS_DIRECTX_8 },
        { false, none, V(5, 1, 2258, 399), 0 },
        { false, V(6, 0, 0, 0), V(6, 0, 0, 0), 0 },
        { false, none, none, 0 },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.d3d8.words[0] << "." << c.d3d8.words[1] << " " << c.ddraw.words[0] << "." << c.ddraw.words[1]);
        EXPECT_EQ(OsDirectXLevelOf(c.d3d9, c.d3d8.words, c.ddraw.words), c.level);
    }
}

TEST(OsSystemInfo, ClockFromCycles) {
    // 300000000 cycles in 100 ms are 3000000 per ms, which is 3000 MHz.
    EXPECT_EQ(OsMhzOf(300000000, 100), 3000u);
    // 100 cycles per ms are added before the division.
    EXPECT_EQ(OsMhzOf(299990000, 100), 3000u);
    // One cycle less gives 2999899 per ms, and 2999999 after the addition, which the division cuts
    // to 2999.
    EXPECT_EQ(OsMhzOf(299989999, 100), 2999u);
    // An elapsed time of zero must give 0 and not divide.
    EXPECT_EQ(OsMhzOf(123456789, 0), 0u);
}

TEST(OsSystemInfo, FileVersion) {
    uint32_t version[2] = { 1, 1 };
    OsGetFileVersion("kernel32.dll", version);
    EXPECT_NE(version[0], 0u);
    // The first word is nonzero here, so the zeros below show that a failed lookup clears the
    // output.
    OsGetFileVersion("no-such-library.dll", version);
    EXPECT_EQ(version[0], 0u);
    EXPECT_EQ(version[1], 0u);
}

TEST(OsSystemInfo, ReportFieldsAndSoundDriver) {
    OsSetSoundDeviceInfo("A sound driver name of thirty", "Description longer", 1, 2, 3);
    OsSystemReport report;
    // The fill makes a field that the report leaves unwritten show up as 0xAB bytes, which matters
    // most for the reserved fields.
    memset(&report, 0xAB, sizeof(report));
    OsGetSystemReport(&report);
    EXPECT_EQ(report.m_version, 3);
    EXPECT_EQ(report.m_size, 92);
    EXPECT_EQ(report.m_reserved0, 0);
    EXPECT_EQ(report.m_reserved1, 0);
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    EXPECT_EQ(report.m_processors, (uint8_t)system.dwNumberOfProcessors);
    EXPECT_NE(report.m_vendor[0], 0);
    EXPECT_EQ(report.m_signature & ~0xFFF, 0);
    EXPECT_EQ(report.m_osMajor, 6);
    EXPECT_EQ(report.m_osMinor, 1);
    EXPECT_GT(report.m_memoryMb, 0);
    if (report.m_features & OS_CPU_FEATURE_TSC)
        EXPECT_GT(report.m_mhz, 0);
    else
        EXPECT_EQ(report.m_mhz, 0);
    EXPECT_EQ(report.m_flags & ~15u, 0u);
    // Long texts are cut to leave room for the terminator: 23 characters of the name and 15 of the
    // description remain.
    EXPECT_STREQ(report.m_soundName, "A sound driver name of ");
    EXPECT_STREQ(report.m_soundDescription, "Description lon");
    // 0x20013 is 2 << 16 | 1 << 4 | 3.
    EXPECT_EQ(report.m_soundVersion, 0x20013u);
}

namespace {

// Volatile makes the address a run-time load, so the compiler cannot see the constant and reason
// about the write. The lowest 64 KB of a Windows process are not mapped, so writing there faults.
volatile uintptr_t s_unmapped = 0x30;

} // namespace

TEST(OsSystemInfo, GuardedCallResumesAfterAnException) {
    int calls = 0;
    EXPECT_TRUE(OsCallGuarded([] (void * p) { ++*static_cast<int *>(p); }, &calls));
    EXPECT_EQ(calls, 1);
    // The lambda captures nothing and reaches the counter through the pointer. The fault must
    // abandon the rest of it, so calls goes from 1 to 2 and the second increment does not run.
    EXPECT_FALSE(OsCallGuarded([] (void * p) {
        ++*static_cast<int *>(p);
        *(volatile int *)s_unmapped = 1;
        ++*static_cast<int *>(p);
    },
        &calls));
    EXPECT_EQ(calls, 2);
    // The chain is whole again: a second fault is caught the same way.
    EXPECT_FALSE(OsCallGuarded([] (void *) { *(volatile int *)s_unmapped = 2; }, nullptr));
    EXPECT_TRUE(OsCallGuarded([] (void * p) { ++*static_cast<int *>(p); }, &calls));
    EXPECT_EQ(calls, 3);
}
