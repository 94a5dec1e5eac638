// System information and locale queries: the system report that the
// network client sends to the authentication server and the crash reporter
// prints, the sound driver's details kept for it, and the locale answers
// that pick the language and keyboard defaults.
#pragma once

#include <cstdint>

// The 92-byte system report, little-endian, zero where not set.
struct OsSystemReport {
    uint8_t m_version; // 3
    uint8_t m_reserved0;
    uint16_t m_size; // 92
    uint8_t m_processors;
    uint8_t m_reserved1;
    uint16_t m_features; // OS_CPU_FEATURE_*
    uint16_t m_mhz; // 0 without a time-stamp counter
    uint16_t m_signature; // stepping, model, family: the low 12 bits of leaf 1
    char m_vendor[12]; // not terminated
    uint8_t m_osMajor;
    uint8_t m_osMinor;
    uint16_t m_memoryMb;
    uint32_t m_flags; // OS_REPORT_FLAG_*
    uint32_t m_adapterDeviceId;
    uint32_t m_adapterDriverVersion;
    uint32_t m_adapterVendorId;
    uint16_t m_videoMemoryMb;
    uint16_t m_directXLevel;
    char m_soundName[24];
    char m_soundDescription[16];
    uint32_t m_soundVersion;
};
static_assert(sizeof(OsSystemReport) == 92);
static_assert(__builtin_offsetof(OsSystemReport, m_vendor) == 12);
static_assert(__builtin_offsetof(OsSystemReport, m_osMajor) == 24);
static_assert(__builtin_offsetof(OsSystemReport, m_flags) == 28);
static_assert(__builtin_offsetof(OsSystemReport, m_videoMemoryMb) == 44);
static_assert(__builtin_offsetof(OsSystemReport, m_soundName) == 48);
static_assert(__builtin_offsetof(OsSystemReport, m_soundDescription) == 72);
static_assert(__builtin_offsetof(OsSystemReport, m_soundVersion) == 88);

constexpr uint16_t OS_CPU_FEATURE_AMD_3DNOW = 0x1;
constexpr uint16_t OS_CPU_FEATURE_CMOV = 0x2;
constexpr uint16_t OS_CPU_FEATURE_SSE3_BIT7 = 0x4;
constexpr uint16_t OS_CPU_FEATURE_HTT = 0x8;
constexpr uint16_t OS_CPU_FEATURE_MMX = 0x10;
constexpr uint16_t OS_CPU_FEATURE_PSN = 0x20;
constexpr uint16_t OS_CPU_FEATURE_SSE = 0x40;
constexpr uint16_t OS_CPU_FEATURE_SSE2 = 0x80;
constexpr uint16_t OS_CPU_FEATURE_SSE3 = 0x100;
constexpr uint16_t OS_CPU_FEATURE_TSC = 0x200;

constexpr uint32_t OS_REPORT_FLAG_MODEM = 1;
constexpr uint32_t OS_REPORT_FLAG_CONNECTION_QUERY_FAILED = 2;
constexpr uint32_t OS_REPORT_FLAG_DVD = 4;
constexpr uint32_t OS_REPORT_FLAG_DRIVE_QUERY_FAILED = 8;

constexpr uint16_t OS_DIRECTX_9 = 0x9020;
constexpr uint16_t OS_DIRECTX_81B = 0x8161;
constexpr uint16_t OS_DIRECTX_81 = 0x8120;
constexpr uint16_t OS_DIRECTX_8 = 0x8020;

// Fills the whole report (measuring the processor clock takes 100 ms).
void OsGetSystemReport (OsSystemReport * report);
// Only the fields that need neither the allocator nor a wait: version,
// size, processors, processor identification and the Windows version. The
// crash reporter uses it.
void OsGetSystemReportBasic (OsSystemReport * report);

// Keeps the sound driver's name (cut to 23 characters), description (cut
// to 15) and version word ((b * 4096 + a) * 16) | c for the report.
void OsSetSoundDeviceInfo (const char name[], const char description[], unsigned a, unsigned b, unsigned c);

// Locale answers.
unsigned OsGetCodePageIndex ();
unsigned OsGetDefaultLanguage ();
int OsGetKeyboardRegion ();
// The same answers for given system values.
unsigned OsCodePageIndexOf (unsigned codePage);
unsigned OsLanguageIndexOf (uint16_t langId);
int OsKeyboardRegionOf (const char countryCode[]);

// A file's fixed version (most and least significant halves); both 0 when
// it has none, its resource is over 8192 bytes, or on failure.
void OsGetFileVersion (const char fileName[], uint32_t version[2]);
// 1 when version has major's major number and is at least
// major.minor.build.revision.
int OsVersionAtLeast (const uint32_t version[2], unsigned major, unsigned minor, unsigned build, unsigned revision);
// The DirectX level from the versions of d3d9.dll (present or not),
// d3d8.dll and ddraw.dll (0, 0 when missing).
uint16_t OsDirectXLevelOf (bool d3d9Present, const uint32_t d3d8Version[2], const uint32_t ddrawVersion[2]);
// Calls proc (param); false when it raised an exception that it did not
// handle itself (execution then resumes here).
bool OsCallGuarded (void (*proc)(void * param), void * param);

// The processor clock in MHz from cycles counted over ms milliseconds.
unsigned OsMhzOf (uint64_t cycles, unsigned ms);
