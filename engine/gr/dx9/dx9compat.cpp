// The compiled-in rule base of driver faults that no capability bit shows:
// PCI ids give a vendor code and a hardware family, the Windows version a
// code, and rules over those and the driver version add compatibility
// flags.
#include "engine/gr/dx9/dx9local.h"

#include "base/rtl/str.h"

namespace {

struct FamilyRange {
    uint16_t min;
    uint16_t max;
    uint8_t family;
};

struct Vendor {
    uint16_t vendorId;
    uint8_t code;
    const wchar_t * name;
    const FamilyRange * ranges;
    unsigned count;
};

constexpr FamilyRange s_v121a[] = { { 0x0003, 0x0004, 1 }, { 0x0005, 0x0005, 2 }, { 0x0007, 0x0007, 3 }, { 0x0009, 0x0009, 4 } };
constexpr FamilyRange s_v3d3d[] = { { 0x0004, 0x0005, 5 }, { 0x1004, 0x1004, 5 }, { 0x0007, 0x0007, 6 }, { 0x0009, 0x0009, 6 }, { 0x0100, 0x0100, 6 }, { 0x0301, 0x0301, 6 }, { 0x3d04, 0x3d07, 6 }, { 0x000a, 0x000a, 7 } };
constexpr FamilyRange s_v1002[] = {
    { 0x4742, 0x4750, 8 }, { 0x4c47, 0x4c54, 8 }, { 0x5041, 0x5058, 9 }, { 0x5245, 0x534e, 9 }, { 0x4c46, 0x4c46, 9 },
    { 0x4335, 0x4337, 10 }, { 0x4337, 0x4337, 11 }, { 0x4c59, 0x4c5a, 11 }, { 0x4c57, 0x4c57, 12 }, { 0x4237, 0x4237, 13 },
    { 0x4437, 0x4437, 13 }, { 0x5159, 0x515a, 13 }, { 0xcab3, 0xcab3, 13 }, { 0x5144, 0x5144, 14 }, { 0x5157, 0x5157, 15 },
    { 0x4242, 0x4242, 16 }, { 0x5148, 0x5155, 16 }, { 0x4966, 0x496f, 17 }, { 0x4c64, 0x4c64, 17 }, { 0x4c66, 0x4c66, 17 },
    { 0x4c67, 0x4c6f, 17 }, { 0x514d, 0x516d, 18 }, { 0x5833, 0x5838, 18 }, { 0x7834, 0x7834, 18 }, { 0x5960, 0x5964, 19 },
    { 0x5940, 0x5942, 19 }, { 0x5d44, 0x5d44, 19 }, { 0x5c41, 0x5c41, 19 }, { 0x5c43, 0x5c43, 19 }, { 0x5c61, 0x5c63, 19 },
    { 0x4150, 0x4152, 20 }, { 0x4e44, 0x4e45, 21 }, { 0x4e64, 0x4e65, 21 }, { 0x4e50, 0x4e50, 21 }, { 0x4148, 0x4148, 22 },
    { 0x4168, 0x4168, 22 }, { 0x4e48, 0x4e49, 22 }, { 0x4e4a, 0x4e4b, 22 }, { 0x4e68, 0x4e6b, 22 }, { 0x5b60, 0x5b60, 23 },
    { 0x5b70, 0x5b70, 23 }, { 0x5b64, 0x5b64, 23 }, { 0x5b74, 0x5b74, 23 }, { 0x3e50, 0x3e50, 24 }, { 0x3e70, 0x3e70, 24 },
    { 0x3e54, 0x3e54, 24 }, { 0x3e74, 0x3e74, 24 }, { 0x4a48, 0x4a4e, 25 }, { 0x4a68, 0x4a6e, 25 }, { 0x5548, 0x5554, 25 },
    { 0x5568, 0x5568, 25 }
};
constexpr FamilyRange s_v8086[] = {
    { 0x7800, 0x7800, 26 }, { 0x7120, 0x712a, 27 }, { 0x1132, 0x1132, 28 }, { 0x2562, 0x2562, 29 }, { 0x2582, 0x2582, 30 },
    { 0x2782, 0x2782, 30 }, { 0x2592, 0x2592, 30 }, { 0x2792, 0x2792, 30 }, { 0x2772, 0x2772, 31 }, { 0x2776, 0x2776, 31 },
    { 0x27a2, 0x27a2, 31 }, { 0x27a6, 0x27a6, 31 }, { 0x2972, 0x2973, 31 }, { 0x29a2, 0x29a3, 32 }, { 0x2a02, 0x2a03, 32 },
    { 0x2992, 0x2993, 32 }
};
constexpr FamilyRange s_v102b[] = { { 0x1000, 0x1001, 33 }, { 0x0520, 0x0521, 34 }, { 0x0525, 0x0525, 35 }, { 0x1525, 0x1525, 36 }, { 0x1527, 0x1527, 37 }, { 0x2527, 0x2527, 37 } };
constexpr FamilyRange s_v12d2[] = { { 0x0018, 0x0019, 38 } };
constexpr FamilyRange s_v10de[] = {
    { 0x0020, 0x0020, 39 }, { 0x0028, 0x002d, 40 }, { 0x00a0, 0x00a0, 40 }, { 0x002e, 0x002f, 40 }, { 0x0100, 0x010f, 41 },
    { 0x0110, 0x011f, 42 }, { 0x0150, 0x015f, 42 }, { 0x0170, 0x0173, 42 }, { 0x0174, 0x017c, 45 }, { 0x0180, 0x018f, 42 },
    { 0x0200, 0x020f, 43 }, { 0x0250, 0x025f, 44 }, { 0x0280, 0x028f, 44 }, { 0x0300, 0x030f, 46 }, { 0x0310, 0x031f, 46 },
    { 0x0321, 0x0324, 47 }, { 0x0330, 0x0338, 46 }, { 0x0341, 0x0343, 46 }, { 0x031a, 0x031b, 48 }, { 0x0324, 0x032c, 48 },
    { 0x014f, 0x014f, 49 }, { 0x0221, 0x0221, 49 }, { 0x00f3, 0x00f3, 49 }, { 0x0161, 0x0162, 49 }, { 0x0167, 0x0167, 49 },
    { 0x0164, 0x0164, 49 }, { 0x00f1, 0x00f2, 50 }, { 0x0140, 0x0148, 50 }, { 0x0040, 0x004e, 51 }, { 0x00f0, 0x00f0, 51 },
    { 0x00f9, 0x00f9, 51 }, { 0x00c0, 0x00c1, 51 }, { 0x00c2, 0x00c2, 51 }, { 0x00c8, 0x00c8, 51 }, { 0x00c9, 0x00c9, 51 },
    { 0x0091, 0x0092, 52 }, { 0x0099, 0x0099, 52 }
};
constexpr FamilyRange s_v5333[] = { { 0x8a20, 0x8a21, 53 }, { 0x8a22, 0x8a23, 54 }, { 0x8c10, 0x8c12, 54 }, { 0x9102, 0x9102, 55 } };
constexpr FamilyRange s_v1039[] = { { 0x6300, 0x6300, 56 } };

#define DX_VENDOR(id, code, name, ranges) \
    { id, code, name, ranges, sizeof(ranges) / sizeof(ranges[0]) }
const Vendor s_vendors[] = {
    DX_VENDOR(0x121a, 1, nullptr, s_v121a),
    DX_VENDOR(0x3d3d, 2, L"3dlabs", s_v3d3d),
    DX_VENDOR(0x1002, 3, L"ati", s_v1002),
    DX_VENDOR(0x8086, 4, L"intel", s_v8086),
    DX_VENDOR(0x102b, 5, L"matrox", s_v102b),
    DX_VENDOR(0x12d2, 6, L"nvidia", s_v12d2),
    DX_VENDOR(0x10de, 6, L"nvidia", s_v10de),
    DX_VENDOR(0x5333, 7, nullptr, s_v5333),
    DX_VENDOR(0x1039, 8, L"sis", s_v1039),
};
#undef DX_VENDOR

constexpr uint64_t Version (unsigned w, unsigned x, unsigned y, unsigned z) {
    return (uint64_t(w) << 48) | (uint64_t(x) << 32) | (uint64_t(y) << 16) | z;
}
constexpr uint64_t ANY_MIN = 0;
constexpr uint64_t ANY_MAX = ~uint64_t(0);

struct Rule {
    uint8_t vendor;
    uint8_t family;
    uint8_t windows;
    uint64_t min;
    uint64_t max; // exclusive
    uint32_t flags;
};

constexpr uint64_t NV5664_4 = Version(4, 14, 10, 5664), NV5673_4 = Version(4, 14, 10, 5673);
constexpr uint64_t NV5664_6 = Version(6, 14, 10, 5664), NV5673_6 = Version(6, 14, 10, 5673);
constexpr uint64_t ATI6094_4 = Version(4, 14, 10, 6094), ATI6497_4 = Version(4, 14, 10, 6497);
constexpr uint64_t ATI6094_6 = Version(6, 14, 10, 6094), ATI6497_6 = Version(6, 14, 10, 6497);

const Rule s_rules[] = {
    { 3, 8, 0, ANY_MIN, ANY_MAX, 0x8000 },
    { 3, 9, 0, ANY_MIN, ANY_MAX, 0x8000 },
    { 6, 38, 0, ANY_MIN, ANY_MAX, 0x20 },
    { 6, 0, 0, ANY_MIN, Version(6, 0, 0, 0), 0x4000 },
    { 6, 0, 0, Version(4, 13, 1, 1240), Version(4, 13, 1, 1241), 0x100 },
    { 6, 0, 0, Version(5, 13, 1, 1240), Version(5, 13, 1, 1241), 0x100 },
    { 6, 0, 0, ANY_MIN, Version(6, 13, 10, 4072), 0x800000 },
    { 6, 41, 0, ANY_MIN, ANY_MAX, 0x200000 },
    { 6, 42, 0, ANY_MIN, ANY_MAX, 0x200000 },
    { 6, 43, 0, ANY_MIN, ANY_MAX, 0x200000 },
    { 6, 43, 0, ANY_MIN, ANY_MAX, 0x400 },
    { 6, 41, 0, ANY_MIN, ANY_MAX, 0x1 },
    { 6, 42, 0, ANY_MIN, ANY_MAX, 0x1 },
    { 6, 43, 0, ANY_MIN, ANY_MAX, 0x1 },
    { 6, 44, 0, ANY_MIN, ANY_MAX, 0x1 },
    { 6, 0, 0, ANY_MIN, ANY_MAX, 0x1000000 },
    { 3, 13, 0, ANY_MIN, ANY_MAX, 0x10 },
    { 3, 14, 0, ANY_MIN, ANY_MAX, 0x10 },
    { 3, 15, 0, ANY_MIN, ANY_MAX, 0x10 },
    { 6, 46, 0, NV5664_4, NV5673_4, 0x8 },
    { 6, 46, 0, NV5664_6, NV5673_6, 0x8 },
    { 6, 47, 0, NV5664_4, NV5673_4, 0x8 },
    { 6, 47, 0, NV5664_6, NV5673_6, 0x8 },
    { 6, 48, 0, NV5664_4, NV5673_4, 0x8 },
    { 6, 48, 0, NV5664_6, NV5673_6, 0x8 },
    { 4, 0, 0, ANY_MIN, ANY_MAX, 0x80 },
    { 6, 0, 2, ANY_MIN, ANY_MAX, 0x2 },
    { 6, 0, 3, ANY_MIN, ANY_MAX, 0x2 },
    { 3, 13, 0, ATI6094_4, ATI6497_4, 0x40 },
    { 3, 13, 0, ATI6094_6, ATI6497_6, 0x40 },
    { 3, 10, 0, ATI6094_4, ATI6497_4, 0x40 },
    { 3, 10, 0, ATI6094_6, ATI6497_6, 0x40 },
    { 4, 27, 0, ANY_MIN, ANY_MAX, 0x1000 },
    { 6, 39, 0, ANY_MIN, ANY_MAX, 0x1000 },
    { 6, 40, 0, ANY_MIN, ANY_MAX, 0x1000 },
    { 6, 0, 0, NV5664_4, NV5673_4, 0x200 },
    { 6, 0, 0, NV5664_6, NV5673_6, 0x200 },
    { 3, 16, 0, ANY_MIN, ANY_MAX, 0x20000 },
    { 3, 17, 0, ANY_MIN, ANY_MAX, 0x20000 },
    { 3, 18, 0, ANY_MIN, ANY_MAX, 0x20000 },
    { 3, 19, 0, ANY_MIN, ANY_MAX, 0x20000 },
    { 4, 30, 0, ANY_MIN, ANY_MAX, 0x4000040 },
    { 4, 31, 0, ANY_MIN, ANY_MAX, 0x4000040 },
    { 4, 32, 0, ANY_MIN, ANY_MAX, 0x4000040 },
    { 4, 26, 0, ANY_MIN, ANY_MAX, 0x8000000 },
    { 4, 27, 0, ANY_MIN, ANY_MAX, 0x8000000 },
    { 4, 28, 0, ANY_MIN, ANY_MAX, 0x8000000 },
    { 4, 29, 0, ANY_MIN, ANY_MAX, 0x8000000 },
    { 4, 30, 0, ANY_MIN, ANY_MAX, 0x10000000 },
    { 4, 31, 0, ANY_MIN, ANY_MAX, 0x10000000 },
    { 4, 32, 0, ANY_MIN, ANY_MAX, 0x10000000 },
    { 3, 0, 1, Version(4, 14, 1, 512), ANY_MAX, 0x10800 },
    { 3, 0, 2, Version(4, 14, 1, 512), ANY_MAX, 0x10800 },
    { 3, 0, 3, Version(4, 14, 1, 512), ANY_MAX, 0x10800 },
    { 0, 0, 1, ANY_MIN, ANY_MAX, 0x10800 },
    { 0, 0, 2, ANY_MIN, ANY_MAX, 0x10800 },
    { 0, 0, 3, ANY_MIN, ANY_MAX, 0x10800 },
    { 6, 0, 6, ANY_MIN, ANY_MAX, 0x2000 },
    { 3, 0, 0, Version(4, 14, 10, 0), Version(4, 14, 10, 9138), 0x400000 },
    { 3, 0, 0, Version(6, 14, 10, 0), Version(6, 14, 10, 6476), 0x400000 },
    { 6, 0, 0, Version(4, 14, 10, 0), Version(4, 14, 10, 6176), 0x400000 },
    { 6, 0, 0, Version(6, 14, 10, 0), Version(6, 14, 10, 6177), 0x400000 },
};
static_assert(sizeof(s_rules) / sizeof(s_rules[0]) == 62);

struct FamilyLevels {
    uint8_t min;
    uint8_t max;
    uint8_t level0;
    uint8_t level1;
};
constexpr FamilyLevels s_familyLevels[] = {
    { 13, 15, 1, 0 },
    { 16, 17, 1, 1 },
    { 19, 24, 1, 1 },
    { 25, 25, 2, 2 },
    { 26, 29, 0, 0 },
    { 30, 32, 1, 1 },
    { 38, 42, 0, 0 },
    { 43, 44, 1, 1 },
    { 45, 45, 0, 1 },
    { 46, 46, 1, 1 },
    { 47, 48, 0, 1 },
    { 49, 49, 1, 1 },
    { 50, 52, 2, 2 },
};

} // namespace

void IDxCompatFindFamily (uint32_t vendorId, uint32_t deviceId, unsigned * vendorCode, unsigned * family) {
    *vendorCode = 0;
    *family = 0;
    for (const Vendor & vendor : s_vendors) {
        if (vendor.vendorId != vendorId)
            continue;
        *vendorCode = vendor.code;
        for (unsigned i = 0; i < vendor.count; ++i) {
            if (deviceId >= vendor.ranges[i].min && deviceId <= vendor.ranges[i].max) {
                *family = vendor.ranges[i].family;
                return;
            }
        }
    }
}

unsigned IDxCompatWindowsCode (uint32_t version) {
    switch (version & 0xffff) {
        case 0x0004:
            return 1;
        case 0x0a04:
            return 2;
        case 0x5a04:
            return 3;
        case 0x0005:
            return 4;
        case 0x0105:
            return 5;
        case 0x0006:
            return 6;
        default:
            return 0;
    }
}

uint32_t IDxCompatRuleFlags (unsigned vendorCode, unsigned family, unsigned windowsCode, uint64_t driverVersion) {
    uint32_t flags = 0;
    for (const Rule & rule : s_rules) {
        if (rule.vendor && rule.vendor != vendorCode)
            continue;
        if (rule.family && rule.family != family)
            continue;
        if (rule.windows && rule.windows != windowsCode)
            continue;
        // The open end of "from" and "any" includes the last version.
        if (driverVersion < rule.min || (driverVersion >= rule.max && rule.max != ANY_MAX))
            continue;
        flags |= rule.flags;
    }
    return flags;
}

void IDxCompatDetect (DxAdapter * adapter, const D3DADAPTER_IDENTIFIER9 & ident, uint32_t windowsVersion) {
    adapter->compatFlags = 0;
    adapter->suggestedLevel0 = 2;
    adapter->suggestedLevel1 = 2;
    adapter->deviceId = ident.DeviceId;
    adapter->vendorId = ident.VendorId;
    unsigned vendorCode, family;
    IDxCompatFindFamily(ident.VendorId, ident.DeviceId, &vendorCode, &family);
    uint64_t driver = (uint64_t(uint32_t(ident.DriverVersion.HighPart)) << 32) | uint32_t(ident.DriverVersion.LowPart);
    adapter->compatFlags = IDxCompatRuleFlags(vendorCode, family, IDxCompatWindowsCode(windowsVersion), driver) | COMPAT_DISABLE_CLIP_PLANES;
    for (const FamilyLevels & levels : s_familyLevels) {
        if (family >= levels.min && family <= levels.max) {
            adapter->suggestedLevel0 = levels.level0;
            adapter->suggestedLevel1 = levels.level1;
        }
    }
    adapter->vendorName[0] = 0;
    for (const Vendor & vendor : s_vendors) {
        if (vendor.code == vendorCode && vendor.name) {
            StrCopy(adapter->vendorName, vendor.name, 32);
            break;
        }
    }
}
