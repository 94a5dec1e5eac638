// System information and locale queries.
#include "base/os/win32/ossysteminfo.h"

#include "base/os/win32/exe/exe.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"

#include <windows.h>

#include <d3d8.h>
#include <ddraw.h>
#include <setupapi.h>
#include <winioctl.h>

#include <cpuid.h>
#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned VERSION_RESOURCE_MAX = 8192;
constexpr unsigned MHZ_WINDOW_MS = 100;

char s_soundName[24];
char s_soundDescription[16];
uint32_t s_soundVersion;

void CopyCut (char dst[], unsigned bytes, const char src[]) {
    unsigned i = 0;
    for (; src && src[i] && i < bytes - 1; ++i)
        dst[i] = src[i];
    dst[i] = 0;
}

void Identify (OsSystemReport * report) {
    unsigned a, b, c, d;
    if (!__get_cpuid(0, &a, &b, &c, &d))
        return;
    unsigned maxLeaf = a;
    memcpy(report->m_vendor, &b, 4);
    memcpy(report->m_vendor + 4, &d, 4);
    memcpy(report->m_vendor + 8, &c, 4);
    if (maxLeaf < 1)
        return;
    __get_cpuid(1, &a, &b, &c, &d);
    report->m_signature = (uint16_t)(a & 0xFFF);
    uint16_t f = 0;
    const struct {
        unsigned * reg;
        unsigned bit;
        uint16_t flag;
    } bits[] = {
        { &d, 15, OS_CPU_FEATURE_CMOV },
        { &c, 7, OS_CPU_FEATURE_SSE3_BIT7 },
        { &d, 28, OS_CPU_FEATURE_HTT },
        { &d, 23, OS_CPU_FEATURE_MMX },
        { &d, 18, OS_CPU_FEATURE_PSN },
        { &d, 25, OS_CPU_FEATURE_SSE },
        { &d, 26, OS_CPU_FEATURE_SSE2 },
        { &c, 0, OS_CPU_FEATURE_SSE3 },
        { &d, 4, OS_CPU_FEATURE_TSC },
    };
    for (const auto & bit : bits) {
        if (*bit.reg & (1u << bit.bit))
            f |= bit.flag;
    }
    if (!memcmp(report->m_vendor, "AuthenticAMD", 12)) {
        unsigned e[4];
        if (__get_cpuid(0x80000001, &e[0], &e[1], &e[2], &e[3]) && (e[3] & 0x80000000u))
            f |= OS_CPU_FEATURE_AMD_3DNOW;
    }
    report->m_features = f;
}

void WindowsVersion (OsSystemReport * report) {
    using FRtlGetVersion = LONG(WINAPI *)(OSVERSIONINFOW *);
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    FRtlGetVersion query = ntdll ? (FRtlGetVersion)(void *)GetProcAddress(ntdll, "RtlGetVersion") : nullptr;
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    if (query && query(&info) == 0) {
        report->m_osMajor = (uint8_t)info.dwMajorVersion;
        report->m_osMinor = (uint8_t)info.dwMinorVersion;
        return;
    }
    DWORD version = GetVersion();
    report->m_osMajor = LOBYTE(LOWORD(version));
    report->m_osMinor = HIBYTE(LOWORD(version));
}

void MeasureClock (OsSystemReport * report) {
    HANDLE thread = GetCurrentThread();
    HANDLE process = GetCurrentProcess();
    int oldPriority = GetThreadPriority(thread);
    DWORD oldClass = GetPriorityClass(process);
    SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
    SetPriorityClass(process, REALTIME_PRIORITY_CLASS);
    unsigned start = ExeTimeGetMs();
    while (ExeTimeGetMs() == start) {
    }
    start = ExeTimeGetMs();
    uint64_t first = __builtin_ia32_rdtsc();
    unsigned elapsed;
    while ((elapsed = ExeTimeGetMs() - start) < MHZ_WINDOW_MS) {
    }
    uint64_t cycles = __builtin_ia32_rdtsc() - first;
    SetThreadPriority(thread, oldPriority);
    SetPriorityClass(process, oldClass);
    report->m_mhz = (uint16_t)OsMhzOf(cycles, elapsed);
}

// A frame of the thread's structured exception chain around one call: an
// exception that the callee does not handle itself resumes after the call.
struct GuardFrame {
    EXCEPTION_REGISTRATION_RECORD m_record; // first: the chain points here
    uint32_t m_esp;
    uint32_t m_ebp;
    uint32_t m_resume;
    volatile LONG m_faulted;
};

EXCEPTION_DISPOSITION __cdecl GuardHandler(EXCEPTION_RECORD * record, void * frame, CONTEXT * context, void *) {
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
        return ExceptionContinueSearch;
    GuardFrame * guard = static_cast<GuardFrame *>(frame);
    guard->m_faulted = 1;
    context->Esp = guard->m_esp;
    context->Ebp = guard->m_ebp;
    context->Eip = guard->m_resume;
    return ExceptionContinueExecution;
}

void ConnectionState (OsSystemReport * report) {
    HMODULE library = LoadLibraryW(L"wininet.dll");
    FARPROC query = library ? GetProcAddress(library, "InternetGetConnectedState") : nullptr;
    if (!query) {
        report->m_flags |= OS_REPORT_FLAG_CONNECTION_QUERY_FAILED;
    } else {
        struct Call {
            BOOL(WINAPI * m_query)
            (LPDWORD, DWORD);
            DWORD m_flags;
            BOOL m_result;
        } call = { (BOOL(WINAPI *)(LPDWORD, DWORD))(void *)query, 0, FALSE };
        bool completed = OsCallGuarded([] (void * param) {
            Call * c = static_cast<Call *>(param);
            c->m_result = c->m_query(&c->m_flags, 0);
        },
            &call);
        if (!completed) {
            LogMsg(2, "InternetGetConnectedState() has thrown an exception.");
            report->m_flags |= OS_REPORT_FLAG_CONNECTION_QUERY_FAILED;
        } else if (call.m_result && (call.m_flags & 1)) {
            report->m_flags |= OS_REPORT_FLAG_MODEM;
        }
    }
    if (library)
        FreeLibrary(library);
}

void DvdDrive (OsSystemReport * report) {
    HMODULE library = LoadLibraryW(L"setupapi.dll");
    using FGetClassDevs = HDEVINFO(WINAPI *)(const GUID *, PCSTR, HWND, DWORD);
    using FEnumInterfaces = BOOL(WINAPI *)(HDEVINFO, PSP_DEVINFO_DATA, const GUID *, DWORD, PSP_DEVICE_INTERFACE_DATA);
    using FGetInterfaceDetail = BOOL(WINAPI *)(HDEVINFO, PSP_DEVICE_INTERFACE_DATA, PSP_DEVICE_INTERFACE_DETAIL_DATA_A, DWORD, PDWORD, PSP_DEVINFO_DATA);
    using FDestroyList = BOOL(WINAPI *)(HDEVINFO);
    FGetClassDevs getClassDevs = nullptr;
    FEnumInterfaces enumInterfaces = nullptr;
    FGetInterfaceDetail getDetail = nullptr;
    FDestroyList destroy = nullptr;
    bool complete = false;
    if (library) {
        getClassDevs = (FGetClassDevs)(void *)GetProcAddress(library, "SetupDiGetClassDevsA");
        enumInterfaces = (FEnumInterfaces)(void *)GetProcAddress(library, "SetupDiEnumDeviceInterfaces");
        getDetail = (FGetInterfaceDetail)(void *)GetProcAddress(library, "SetupDiGetDeviceInterfaceDetailA");
        destroy = (FDestroyList)(void *)GetProcAddress(library, "SetupDiDestroyDeviceInfoList");
        complete = getClassDevs && enumInterfaces && getDetail && destroy && GetProcAddress(library, "SetupDiGetDeviceRegistryPropertyA");
    }
    if (!complete) {
        report->m_flags |= OS_REPORT_FLAG_DRIVE_QUERY_FAILED;
        if (library)
            FreeLibrary(library);
        return;
    }

    static const GUID CDROM_CLASS = { 0x4d36e965, 0xe325, 0x11ce, { 0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18 } };
    static const GUID CDROM_INTERFACE = { 0x53f56308, 0xb6bf, 0x11d0, { 0x94, 0xf2, 0x00, 0xa0, 0xc9, 0x1e, 0xfb, 0x8b } };
    bool succeeded = false;
    bool dvd = false;
    HDEVINFO devices = getClassDevs(&CDROM_CLASS, nullptr, nullptr, DIGCF_PRESENT);
    if (devices != INVALID_HANDLE_VALUE)
        destroy(devices);
    HDEVINFO interfaces = getClassDevs(&CDROM_INTERFACE, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (interfaces != INVALID_HANDLE_VALUE) {
        SP_DEVICE_INTERFACE_DATA data;
        data.cbSize = sizeof(data);
        for (DWORD index = 0; !dvd && enumInterfaces(interfaces, nullptr, &CDROM_INTERFACE, index, &data); ++index) {
            DWORD bytes = 0;
            getDetail(interfaces, &data, nullptr, 0, &bytes, nullptr);
            if (bytes < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A))
                continue;
            auto * detail = (PSP_DEVICE_INTERFACE_DETAIL_DATA_A)MemAlloc(bytes, 0, "ossysteminfo.cpp", 537);
            detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
            if (getDetail(interfaces, &data, detail, bytes, nullptr, nullptr)) {
                if (strstr(detail->DevicePath, "dvd")) {
                    dvd = true;
                    succeeded = true;
                }
                HANDLE device = CreateFileA(detail->DevicePath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
                if (device != INVALID_HANDLE_VALUE) {
                    alignas(8) uint8_t answer[2048];
                    DWORD got = 0;
                    if (DeviceIoControl(device, IOCTL_STORAGE_GET_MEDIA_TYPES_EX, nullptr, 0, answer, sizeof(answer), &got, nullptr)) {
                        const GET_MEDIA_TYPES * types = (const GET_MEDIA_TYPES *)answer;
                        if (types->DeviceType == FILE_DEVICE_DVD)
                            dvd = true;
                        else if (types->DeviceType == FILE_DEVICE_CD_ROM)
                            dvd = false;
                        succeeded = true;
                    }
                    CloseHandle(device);
                }
            }
            MemFree(detail);
        }
        destroy(interfaces);
    }
    if (!succeeded)
        report->m_flags |= OS_REPORT_FLAG_DRIVE_QUERY_FAILED;
    if (dvd)
        report->m_flags |= OS_REPORT_FLAG_DVD;
    FreeLibrary(library);
}

void DisplayAdapter (OsSystemReport * report) {
    HMODULE library = LoadLibraryW(L"d3d8.dll");
    if (!library)
        return;
    using FDirect3DCreate8 = IDirect3D8 *(WINAPI *)(UINT);
    FDirect3DCreate8 create = (FDirect3DCreate8)(void *)GetProcAddress(library, "Direct3DCreate8");
    if (IDirect3D8 * d3d = create ? create(120) : nullptr) {
        D3DADAPTER_IDENTIFIER8 id;
        if (SUCCEEDED(d3d->GetAdapterIdentifier(0, 0, &id))) {
            report->m_adapterDeviceId = id.DeviceId;
            report->m_adapterDriverVersion = id.DriverVersion.LowPart;
            report->m_adapterVendorId = id.VendorId;
        }
        d3d->Release();
    }
    FreeLibrary(library);
}

void VideoMemory (OsSystemReport * report) {
    HMODULE library = LoadLibraryW(L"ddraw.dll");
    if (!library)
        return;
    using FDirectDrawCreate = HRESULT(WINAPI *)(GUID *, LPDIRECTDRAW *, IUnknown *);
    FDirectDrawCreate create = (FDirectDrawCreate)(void *)GetProcAddress(library, "DirectDrawCreate");
    IDirectDraw * dd = nullptr;
    if (create && SUCCEEDED(create(nullptr, &dd, nullptr)) && dd) {
        static const GUID IID_DD7 = { 0x15e65ec0, 0x3b9c, 0x11d2, { 0xb9, 0x2f, 0x00, 0x60, 0x97, 0x97, 0xea, 0x5b } };
        IDirectDraw7 * dd7 = nullptr;
        if (SUCCEEDED(dd->QueryInterface(IID_DD7, (void **)&dd7)) && dd7) {
            DDSCAPS2 caps = {};
            caps.dwCaps = DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
            DWORD total = 0, free = 0;
            if (SUCCEEDED(dd7->GetAvailableVidMem(&caps, &total, &free)))
                report->m_videoMemoryMb = (uint16_t)(((uint64_t)total + 0x80000) >> 20);
            dd7->Release();
        }
        dd->Release();
    }
    FreeLibrary(library);
}

void DirectXLevel (OsSystemReport * report) {
    uint32_t d3d9[2], d3d8[2], ddraw[2];
    OsGetFileVersion("d3d9.dll", d3d9);
    OsGetFileVersion("d3d8.dll", d3d8);
    OsGetFileVersion("ddraw.dll", ddraw);
    report->m_directXLevel = OsDirectXLevelOf(d3d9[0] || d3d9[1], d3d8, ddraw);
}

} // namespace

__attribute__((noinline)) bool OsCallGuarded (void (*proc)(void * param), void * param) {
    GuardFrame frame;
    EXCEPTION_REGISTRATION_RECORD * head;
    __asm__ volatile("movl %%fs:0, %0"
                     : "=r"(head));
    frame.m_record.Next = head;
    frame.m_record.Handler = reinterpret_cast<PEXCEPTION_ROUTINE>(GuardHandler);
    frame.m_faulted = 0;
    head = &frame.m_record;
    __asm__ volatile("movl %0, %%fs:0"
                     :
                     : "r"(head)
                     : "memory");
    __asm__ volatile(
        "movl %%esp, %[esp]\n\t"
        "movl %%ebp, %[ebp]\n\t"
        "movl $1f, %[resume]\n\t"
        "pushl %[param]\n\t"
        "call *%%eax\n\t"
        "addl $4, %%esp\n"
        "1:\n\t"
        : [esp] "=m"(frame.m_esp), [ebp] "=m"(frame.m_ebp), [resume] "=m"(frame.m_resume), "+a"(proc)
        : [param] "m"(param)
        : "ebx", "ecx", "edx", "esi", "edi", "memory", "cc");
    // After a resumed exception the chain may still hold the callee's
    // frames: put back the one that was there before the call.
    head = frame.m_record.Next;
    __asm__ volatile("movl %0, %%fs:0"
                     :
                     : "r"(head)
                     : "memory");
    return !frame.m_faulted;
}

void OsGetSystemReportBasic (OsSystemReport * report) {
    memset(report, 0, sizeof(*report));
    report->m_version = 3;
    report->m_size = sizeof(OsSystemReport);
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    report->m_processors = (uint8_t)system.dwNumberOfProcessors;
    Identify(report);
    WindowsVersion(report);
}

void OsGetSystemReport (OsSystemReport * report) {
    OsGetSystemReportBasic(report);
    if (report->m_features & OS_CPU_FEATURE_TSC)
        MeasureClock(report);
    MEMORYSTATUSEX memory = {};
    memory.dwLength = sizeof(memory);
    if (GlobalMemoryStatusEx(&memory))
        report->m_memoryMb = (uint16_t)((memory.ullTotalPhys + 0x80000) >> 20);
    ConnectionState(report);
    DvdDrive(report);
    DisplayAdapter(report);
    VideoMemory(report);
    DirectXLevel(report);
    memcpy(report->m_soundName, s_soundName, sizeof(s_soundName));
    memcpy(report->m_soundDescription, s_soundDescription, sizeof(s_soundDescription));
    report->m_soundVersion = s_soundVersion;
}

void OsSetSoundDeviceInfo (const char name[], const char description[], unsigned a, unsigned b, unsigned c) {
    CopyCut(s_soundName, sizeof(s_soundName), name);
    CopyCut(s_soundDescription, sizeof(s_soundDescription), description);
    s_soundVersion = ((b * 4096 + a) * 16) | c;
}

unsigned OsCodePageIndexOf (unsigned codePage) {
    switch (codePage) {
        case 1252:
            return 1;
        case 949:
            return 2;
        case 950:
            return 3;
        case 936:
            return 4;
        case 932:
            return 5;
        case 1250:
            return 6;
        case 1251:
            return 7;
    }
    return 0;
}

unsigned OsLanguageIndexOf (uint16_t langId) {
    switch (PRIMARYLANGID(langId)) {
        case LANG_KOREAN:
            return 1;
        case LANG_FRENCH:
            return 2;
        case LANG_GERMAN:
            return 3;
        case LANG_ITALIAN:
            return 4;
        case LANG_SPANISH:
        case LANG_CATALAN:
        case LANG_BASQUE:
        case LANG_GALICIAN:
            return 5;
        case LANG_CHINESE:
            switch (SUBLANGID(langId)) {
                case 1:
                case 3:
                case 5:
                    return 6;
                case 2:
                case 4:
                    return 7;
            }
            return 0;
        case LANG_JAPANESE:
            return 8;
        case LANG_POLISH:
            return 9;
        case LANG_RUSSIAN:
            return 10;
    }
    return 0;
}

int OsKeyboardRegionOf (const char countryCode[]) {
    long code = strtol(countryCode ? countryCode : "", nullptr, 0);
    if (code == 1 || code == 2)
        return 0;
    if (code == 82)
        return 1;
    return -1;
}

unsigned OsGetCodePageIndex () {
    return OsCodePageIndexOf(GetACP());
}

unsigned OsGetDefaultLanguage () {
    return OsLanguageIndexOf(GetUserDefaultLangID());
}

int OsGetKeyboardRegion () {
    char country[16];
    LCID locale = MAKELCID(GetUserDefaultLangID(), SORT_DEFAULT);
    if (!GetLocaleInfoA(locale, LOCALE_IDEFAULTCOUNTRY, country, sizeof(country)))
        country[0] = 0;
    return OsKeyboardRegionOf(country);
}

void OsGetFileVersion (const char fileName[], uint32_t version[2]) {
    version[0] = version[1] = 0;
    DWORD handle = 0;
    DWORD bytes = GetFileVersionInfoSizeA(fileName, &handle);
    if (!bytes || bytes > VERSION_RESOURCE_MAX)
        return;
    alignas(8) uint8_t block[VERSION_RESOURCE_MAX];
    if (!GetFileVersionInfoA(fileName, 0, bytes, block))
        return;
    VS_FIXEDFILEINFO * info = nullptr;
    UINT infoBytes = 0;
    if (!VerQueryValueA(block, "\\", (void **)&info, &infoBytes) || !info || infoBytes < sizeof(VS_FIXEDFILEINFO))
        return;
    version[0] = info->dwFileVersionMS;
    version[1] = info->dwFileVersionLS;
}

int OsVersionAtLeast (const uint32_t version[2], unsigned major, unsigned minor, unsigned build, unsigned revision) {
    if ((version[0] >> 16) != major)
        return 0;
    uint64_t have = ((uint64_t)version[0] << 32) | version[1];
    uint64_t want = ((uint64_t)((major << 16) | (minor & 0xFFFF)) << 32) | ((build & 0xFFFF) << 16) | (revision & 0xFFFF);
    return have >= want;
}

uint16_t OsDirectXLevelOf (bool d3d9Present, const uint32_t d3d8[2], const uint32_t ddraw[2]) {
    if (d3d9Present)
        return OS_DIRECTX_9;
    if (OsVersionAtLeast(d3d8, 4, 8, 1, 901) || OsVersionAtLeast(d3d8, 5, 1, 2600, 901))
        return OS_DIRECTX_81B;
    if (OsVersionAtLeast(d3d8, 4, 8, 1, 881) || OsVersionAtLeast(d3d8, 5, 1, 2600, 881))
        return OS_DIRECTX_81;
    if (OsVersionAtLeast(ddraw, 4, 8, 0, 400) || OsVersionAtLeast(ddraw, 5, 1, 2258, 400))
        return OS_DIRECTX_8;
    return 0;
}

unsigned OsMhzOf (uint64_t cycles, unsigned ms) {
    if (!ms)
        return 0;
    return (unsigned)((cycles + 100ull * ms) / (1000ull * ms));
}
