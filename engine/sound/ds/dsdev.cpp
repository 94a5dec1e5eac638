// The DirectSound 8 device: buffers placed in software or copied into
// hardware voices, the 3D listener, the reverb level of the card from its
// property sets, and the driver report.
#include <windows.h>

#include <mmreg.h>
#include <mmsystem.h>

// After the wave format record.
#include <dsound.h>

#include "base/os/win32/osguard.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/sound/ds/dseax.h"
#include "engine/sound/sndlocal.h"
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

namespace {

// The reverb property sets the card may offer.
constexpr GUID ZQ_EAX50_CONTEXT = { 0x57E13437, 0xB932, 0x4AB2, { 0xB8, 0xBD, 0x52, 0x66, 0xC1, 0xA8, 0x87, 0xEE } };
constexpr GUID ZQ_EAX50_FX0 = { 0x91F9590F, 0xC388, 0x407A, { 0x84, 0xB0, 0x1B, 0xAE, 0x0E, 0xF7, 0x1A, 0xBC } };
constexpr GUID ZQ_EAX50_FX1 = { 0x8F5F7ACA, 0x9608, 0x4965, { 0x81, 0x37, 0x82, 0x13, 0xC7, 0xB9, 0xD9, 0xDE } };
constexpr GUID ZQ_EAX50_FX2 = { 0x3C0F5252, 0x9834, 0x46F0, { 0xA1, 0xD8, 0x5B, 0x95, 0xC4, 0xA0, 0x0A, 0x30 } };
constexpr GUID ZQ_EAX50_FX3 = { 0xE2EB0EAA, 0xE806, 0x45E7, { 0x9F, 0x86, 0x06, 0xC1, 0x57, 0x1A, 0x6F, 0xA3 } };
constexpr GUID ZQ_EAX50_SOURCE = { 0x5EDF82F0, 0x24A7, 0x4F38, { 0x8E, 0x64, 0x2F, 0x09, 0xCA, 0x05, 0xDE, 0xE1 } };
constexpr GUID ZQ_EAX40_CONTEXT = { 0x1D4870AD, 0x0DEF, 0x43C0, { 0xA4, 0x0C, 0x52, 0x36, 0x32, 0x29, 0x63, 0x42 } };
constexpr GUID ZQ_EAX40_FX0 = { 0xC4D79F1E, 0xF1AC, 0x436B, { 0xA8, 0x1D, 0xA7, 0x38, 0xE7, 0x04, 0x54, 0x69 } };
constexpr GUID ZQ_EAX40_FX1 = { 0x08C00E96, 0x74BE, 0x4491, { 0x93, 0xAA, 0xE8, 0xAD, 0x35, 0xA4, 0x91, 0x17 } };
constexpr GUID ZQ_EAX40_FX2 = { 0x1D433B88, 0xF0F6, 0x4637, { 0x91, 0x9F, 0x60, 0xE7, 0xE0, 0x6B, 0x5E, 0xDD } };
constexpr GUID ZQ_EAX40_FX3 = { 0xEFFF08EA, 0xC7D8, 0x44AB, { 0x93, 0xAD, 0x6D, 0xBD, 0x5F, 0x91, 0x00, 0x64 } };
constexpr GUID ZQ_EAX40_SOURCE = { 0x1B86B823, 0x22DF, 0x4EAE, { 0x8B, 0x3C, 0x12, 0x78, 0xCE, 0x54, 0x42, 0x27 } };
constexpr GUID ZQ_EAX30_LISTENER = { 0xA8FA6882, 0xB476, 0x11D3, { 0xBD, 0xB9, 0x00, 0xC0, 0xF0, 0x2D, 0xDF, 0x87 } };
constexpr GUID ZQ_EAX30_BUFFER = { 0xA8FA6881, 0xB476, 0x11D3, { 0xBD, 0xB9, 0x00, 0xC0, 0xF0, 0x2D, 0xDF, 0x87 } };
constexpr GUID ZQ_EAX20_LISTENER = { 0x0306A6A8, 0xB224, 0x11D2, { 0x99, 0xE5, 0x00, 0x00, 0xE8, 0xD8, 0xC7, 0x22 } };
constexpr GUID ZQ_EAX20_BUFFER = { 0x0306A6A7, 0xB224, 0x11D2, { 0x99, 0xE5, 0x00, 0x00, 0xE8, 0xD8, 0xC7, 0x22 } };
constexpr GUID ZQ_DS3DALG_HRTF = { 0x00000000, 0x0000, 0x0000, { 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00 } };
constexpr GUID ZQ_DS3DALG_NO_VIRT = { 0xC241333F, 0x1C1B, 0x11D2, { 0x94, 0xF5, 0x00, 0xC0, 0x4F, 0xC2, 0x8A, 0xCA } };
// WriteReport passes this to GetDeviceID, which answers with the GUID of the real default playback
// device.
constexpr GUID ZQ_DEVID_DEFAULT_PLAYBACK = { 0xDEF00000, 0x9C6D, 0x47ED, { 0xAA, 0xF1, 0x4D, 0xDA, 0x8F, 0x2B, 0x5C, 0x03 } };

// One property of a set that the card has to offer for both reading and writing; see Supports.
struct EaxProperty {
    const GUID * set;
    ULONG id;
};

// A reverb level counts as present only if the first count entries of needs are all supported. The
// remaining entries hold null pointers, so loops must stop at count.
struct EaxLevel {
    unsigned level;
    EaxProperty needs[6];
    unsigned count;
};

// Must stay sorted from the highest level down, because DetectEaxLevel takes the first row that
// fits. There is no row for level 1, so detection gives 0 or 2 to 5.
const EaxLevel s_eaxLevels[] = {
    { 5, { { &ZQ_EAX50_CONTEXT, 1 }, { &ZQ_EAX50_FX0, 0x10001 }, { &ZQ_EAX50_FX1, 0x10001 }, { &ZQ_EAX50_FX2, 0x10001 }, { &ZQ_EAX50_FX3, 0x10001 }, { &ZQ_EAX50_SOURCE, 1 } }, 6 },
    { 4, { { &ZQ_EAX40_CONTEXT, 1 }, { &ZQ_EAX40_FX0, 0x10001 }, { &ZQ_EAX40_FX1, 0x10001 }, { &ZQ_EAX40_FX2, 0x10001 }, { &ZQ_EAX40_FX3, 0x10001 }, { &ZQ_EAX40_SOURCE, 1 } }, 6 },
    { 3, { { &ZQ_EAX30_LISTENER, 1 }, { &ZQ_EAX30_BUFFER, 1 } }, 2 },
    { 2, { { &ZQ_EAX20_LISTENER, 1 }, { &ZQ_EAX20_BUFFER, 1 } }, 2 },
};

// Indexed by the reverb level, so the position of each name matters.
const char * const s_eaxNames[] = { "None", "EAX 1", "EAX 2", "EAX 3", "EAX 4", "EAX 5" };

using FDirectSoundCreate8 = HRESULT(WINAPI *)(LPCGUID, LPDIRECTSOUND8 *, LPUNKNOWN);
using FDirectSoundEnumerateA = HRESULT(WINAPI *)(LPDSENUMCALLBACKA, LPVOID);
using FGetDeviceID = HRESULT(WINAPI *)(LPCGUID, LPGUID);

// DsDevice has no fields of its own; its state is in these variables. The interface pointers are
// owned here and are null while absent.
HMODULE s_library;
IDirectSound8 * s_ds;
IDirectSoundBuffer * s_primary;
IDirectSound3DListener * s_listener;
// A small hardware 3D buffer that is kept only because s_propertySet is obtained from it. The two
// are released together.
IDirectSoundBuffer8 * s_probe;
IKsPropertySet * s_propertySet;
// The descriptor size that DirectSound accepted. InitializeUnguarded lowers it to the older,
// shorter record if the full one is refused for the primary buffer.
DWORD s_descSize = sizeof(DSBUFFERDESC);
// Raised when CreateSound or HardwareCopy makes a hardware buffer, and lowered in ReleaseSound
// when the last reference goes.
std::atomic<int> s_hardwareSounds;
// Checked only in DuplicateSound; hardware streams made by CreateSound count towards it but are
// not refused by it.
unsigned s_hardwareLimit = 256;
unsigned s_eaxLevel;
unsigned s_eaxCap = 5;
// Selects the reverb record to send: 2 or 3, with 0 for none. Cards of level 4 and 5 are driven
// with the level 3 record.
unsigned s_envFormat;
unsigned s_voices3d;
unsigned s_voices2d;
unsigned s_speakerMode;
char s_deviceName[48] = "Unknown Device";
char s_vendorName[48] = "Unknown Vendor";
unsigned s_driverCount;
float s_minScale = 0.15f;
float s_maxScale = 15.0f;
float s_distance = 600.0f;
float s_rolloff = 1.0f;
bool s_optimizeStereo;
// Set when DirectSound reports that the driver is gone or when the listener has faulted twice. It
// stays set until ClearFailure.
std::atomic<bool> s_failed;
// Is not reset by Destroy, so the report is written once per process even if the device is
// initialized again.
bool s_reported;
// Adds up over the whole run. ClearFailure leaves it alone, so after two faults a single further
// one marks the device as failed again.
unsigned s_listenerExceptions;
void (*s_reportSection)(const char title[], const char text[]);

constexpr HRESULT ZQ_DSERR_NODRIVER = (HRESULT)0x88780078;
constexpr HRESULT ZQ_DSERR_BUFFERLOST = (HRESULT)0x88780096;
// Metres per world unit, as SetDistanceFactor expects: one unit is an inch.
constexpr float DS_DISTANCE_FACTOR = 0.0254f;

// A SndDeviceSound is the DirectSound buffer pointer under another type, with no wrapper around
// it. Buf and Snd only cast, so null stays null.
IDirectSoundBuffer8 * Buf (SndDeviceSound * sound) {
    return reinterpret_cast<IDirectSoundBuffer8 *>(sound);
}

SndDeviceSound * Snd (IDirectSoundBuffer8 * buffer) {
    return reinterpret_cast<SndDeviceSound *>(buffer);
}

WAVEFORMATEX Wfx (const SndWaveFormat & format) {
    // The braces zero cbSize, which tells DirectSound that no extra format bytes follow.
    WAVEFORMATEX wfx{};
    wfx.wFormatTag = format.wFormatTag;
    wfx.nChannels = format.nChannels;
    wfx.nSamplesPerSec = format.nSamplesPerSec;
    wfx.nAvgBytesPerSec = format.nAvgBytesPerSec;
    wfx.nBlockAlign = format.nBlockAlign;
    wfx.wBitsPerSample = format.wBitsPerSample;
    return wfx;
}

WAVEFORMATEX MonoProbeFormat () {
    // One channel of 16 bits makes 2 bytes per frame, and 44100 frames make 88200 bytes per
    // second.
    SndWaveFormat format{ WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0 };
    return Wfx(format);
}

// Needs s_ds to be set. Returns null if either the creation or the query for the newer interface
// fails; the caller owns the reference it gets.
IDirectSoundBuffer8 * CreateBuffer8 (DSBUFFERDESC & desc) {
    desc.dwSize = s_descSize;
    IDirectSoundBuffer * buffer = nullptr;
    if (FAILED(s_ds->CreateSoundBuffer(&desc, &buffer, nullptr)))
        return nullptr;
    IDirectSoundBuffer8 * buffer8 = nullptr;
    buffer->QueryInterface(IID_IDirectSoundBuffer8, (void **)&buffer8);
    // The query added a reference of its own, so the first one is dropped here; without this the
    // buffer would never be freed.
    buffer->Release();
    return buffer8;
}

// Finds the number of voices by creating tiny hardware buffers until DirectSound refuses one. They
// are all held at the same time so that each takes up a voice. The result is at most 256, the size
// of the array.
unsigned CountVoices (DWORD flags) {
    WAVEFORMATEX wfx = MonoProbeFormat();
    IDirectSoundBuffer8 * buffers[256];
    unsigned count = 0;
    while (count < 256) {
        DSBUFFERDESC desc{};
        desc.dwFlags = flags;
        desc.dwBufferBytes = 16;
        desc.lpwfxFormat = &wfx;
        IDirectSoundBuffer8 * buffer = CreateBuffer8(desc);
        if (!buffer)
            break;
        buffers[count++] = buffer;
    }
    // The voices must be given back before returning, or the next count and the sounds themselves
    // would find them taken.
    for (unsigned i = 0; i < count; ++i)
        buffers[i]->Release();
    return count;
}

bool Supports (const EaxProperty & property) {
    ULONG support = 0;
    if (FAILED(s_propertySet->QuerySupport(*property.set, property.id, &support)))
        return false;
    // Bit 1 means the property can be read and bit 2 that it can be written; both are required.
    return (support & 3) == 3;
}

unsigned DetectEaxLevel () {
    if (!s_propertySet)
        return 0;
    for (const EaxLevel & level : s_eaxLevels) {
        // Skips levels above the cap. With a cap of 3, level 4 is skipped since 3 <= 3, while
        // level 3 is tried since 3 > 2.
        if (s_eaxCap <= level.level - 1)
            continue;
        bool all = true;
        // Stops asking the driver at the first property that is missing.
        for (unsigned i = 0; i < level.count && all; ++i)
            all = Supports(level.needs[i]);
        if (all)
            return level.level;
    }
    return 0;
}

// Carried through the enumeration as its untyped parameter. defaultId has a meaning only while
// haveDefault is true.
struct ReportState {
    std::string text;
    GUID defaultId;
    bool haveDefault;
};

// Called by DirectSound once per device. It returns TRUE on each path, since FALSE would end the
// enumeration and leave s_driverCount too low.
BOOL CALLBACK EnumDriver (LPGUID guid, LPCSTR description, LPCSTR module, LPVOID param) {
    ReportState & report = *static_cast<ReportState *>(param);
    // The first entry DirectSound lists is the generic primary driver without a module name; it is
    // left out of the count.
    if (!description || !module || !*module)
        return TRUE;
    ++s_driverCount;
    // Other devices are only counted. If the default device is unknown, nothing matches, and the
    // device and vendor names keep their earlier values.
    if (!guid || !report.haveDefault || !IsEqualGUID(*guid, report.defaultId))
        return TRUE;
    char path[MAX_PATH];
    UINT len = GetSystemDirectoryA(path, MAX_PATH);
    std::string file = std::string(path, len) + "\\drivers\\" + module;
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(file.c_str(), &ignored);
    unsigned ms = 0, ls = 0;
    std::string company;
    // With a missing or larger version block the versions stay 0 and the company stays empty, but
    // the description and module are still reported.
    if (size && size <= 8192) {
        std::string block(size, '\0');
        if (GetFileVersionInfoA(file.c_str(), 0, size, block.data())) {
            VS_FIXEDFILEINFO * info = nullptr;
            UINT infoLen = 0;
            // VerQueryValueA returns pointers into block, so they are used only while block
            // exists; the company name is copied out.
            if (VerQueryValueA(block.data(), "\\", (void **)&info, &infoLen) && info) {
                ms = info->dwFileVersionMS;
                ls = info->dwFileVersionLS;
            }
            WORD * translation = nullptr;
            UINT transLen = 0;
            // The length is in bytes, and one language and code page pair takes 4. 1033 is 0x0409
            // and 1200 is 0x04b0, the pair that makes up the key 040904b0 in the path below; for
            // other languages the company is left out.
            if (VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", (void **)&translation, &transLen) && translation && transLen >= 4 && translation[0] == 1033 && translation[1] == 1200) {
                char * value = nullptr;
                UINT valueLen = 0;
                if (VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\CompanyName", (void **)&value, &valueLen) && value)
                    company = value;
            }
        }
    }
    char line[1024];
    StrPrintf(line, sizeof(line), "Description  = %s\r\nModule       = %s\r\nVersion (MS) = 0x%08x\r\nVersion (LS) = 0x%08x\r\n", description, module, ms, ls);
    report.text += line;
    StrCopy(s_deviceName, description, sizeof(s_deviceName));
    if (!company.empty()) {
        StrPrintf(line, sizeof(line), "Company      = %s\r\n", company.c_str());
        report.text += line;
        StrCopy(s_vendorName, company.c_str(), sizeof(s_vendorName));
    }
    return TRUE;
}

// Must run after the voices and the reverb level have been determined, because it prints them.
// s_driverCount is filled by the enumeration in here.
void WriteReport () {
    ReportState report;
    report.text.reserve(65536);
    report.haveDefault = false;
    // Looked up at run time, so a library without this function still gives a report, only without
    // the details of the default device.
    if (auto getId = (FGetDeviceID)(void *)GetProcAddress(s_library, "GetDeviceID"))
        report.haveDefault = SUCCEEDED(getId(&ZQ_DEVID_DEFAULT_PLAYBACK, &report.defaultId));
    if (auto enumerate = (FDirectSoundEnumerateA)(void *)GetProcAddress(s_library, "DirectSoundEnumerateA"))
        enumerate(EnumDriver, &report);
    char line[256];
    StrPrintf(line, sizeof(line), "3D channels  = %i\r\n2D channels  = %i\r\nEAX support  = %s\r\nDevice count = %i\r\n", (int)s_voices3d, (int)s_voices2d, s_eaxNames[std::min(s_eaxLevel, 5u)], (int)s_driverCount);
    report.text += line;
    if (s_reportSection)
        s_reportSection("DirectSound Device Info", report.text.c_str());
    // Kept even if no report procedure is set, so the text can still be read afterwards.
    DsDeviceLastReport() = report.text;
}

// Sounds pass through here as bare DirectSound buffers. The methods that take a sound call FATAL
// on null, except SetSoundEnvironment, which ignores it. Initialize has to succeed before sounds
// can be created.
class DsDevice final : public SndDevice {
public:
    int AddRefSound (SndDeviceSound * sound) override {
        if (!sound)
            FATAL("dsb");
        return (int)Buf(sound)->AddRef();
    }

    SndDeviceSound * CreateSound (uint32_t flags, const SndWaveFormat & format, unsigned bytes, const void * data) override {
        WAVEFORMATEX wfx = Wfx(format);
        DSBUFFERDESC desc{};
        // Global focus keeps the sound audible while another window is in front.
        desc.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS;
        bool hardware = false;
        // Only streams in hardware mode are placed in hardware here. Other sounds start in
        // software, and DuplicateSound may later copy them into a hardware voice.
        if (flags & SND_FLAG_STREAMING) {
            desc.dwFlags |= DSBCAPS_GETCURRENTPOSITION2;
            if (SndGet3dMode() == SND_3D_HARDWARE) {
                desc.dwFlags |= DSBCAPS_LOCHARDWARE;
                desc.guid3DAlgorithm = ZQ_DS3DALG_HRTF;
                hardware = true;
            } else
                desc.dwFlags |= DSBCAPS_LOCSOFTWARE;
        } else
            desc.dwFlags |= DSBCAPS_LOCSOFTWARE;
        if (flags & SND_FLAG_PITCH)
            desc.dwFlags |= DSBCAPS_CTRLFREQUENCY;
        // DirectSound does not allow 3D and pan control on the same buffer. Without a listener a
        // 3D sound gets no 3D control, and pan control if it asked for it.
        if ((flags & SND_FLAG_3D) && s_listener) {
            desc.dwFlags |= DSBCAPS_CTRL3D | DSBCAPS_MUTE3DATMAXDISTANCE;
            if (!hardware)
                desc.guid3DAlgorithm = SndGetQuality() >= 3 ? ZQ_DS3DALG_HRTF : ZQ_DS3DALG_NO_VIRT;
        } else if (flags & SND_FLAG_PAN)
            desc.dwFlags |= DSBCAPS_CTRLPAN;
        desc.dwBufferBytes = bytes;
        desc.lpwfxFormat = &wfx;
        // With the shorter size DirectSound does not see the 3D algorithm field at the end of the
        // record.
        desc.dwSize = s_descSize;
        IDirectSoundBuffer * buffer = nullptr;
        // Before a successful Initialize s_ds is null; the call then takes the ordinary failure
        // path below.
        HRESULT hr = s_ds ? s_ds->CreateSoundBuffer(&desc, &buffer, nullptr) : E_FAIL;
        IDirectSoundBuffer8 * buffer8 = nullptr;
        if (SUCCEEDED(hr)) {
            hr = buffer->QueryInterface(IID_IDirectSoundBuffer8, (void **)&buffer8);
            buffer->Release();
        }
        if (FAILED(hr) || !buffer8) {
            LogMsg(2, "DsDevice::CreateSound() failed %#x", (unsigned)hr);
            // Only a missing driver marks the whole device as failed; other errors cost just this
            // sound.
            if (hr == ZQ_DSERR_NODRIVER)
                s_failed = true;
            return nullptr;
        }
        // With null data the content is left for the caller to fill in through LockSound.
        if (data) {
            void *p1 = nullptr, *p2 = nullptr;
            DWORD l1 = 0, l2 = 0;
            // The lock covers the whole buffer from offset 0, so it cannot wrap and only the first
            // part needs to be copied.
            hr = buffer8->Lock(0, bytes, &p1, &l1, &p2, &l2, DSBLOCK_ENTIREBUFFER);
            if (FAILED(hr)) {
                LogMsg(2, "DsDev::CreateSound() lock failed %#x", (unsigned)hr);
                buffer8->Release();
                return nullptr;
            }
            std::memcpy(p1, data, std::min<DWORD>(l1, bytes));
            hr = buffer8->Unlock(p1, l1, p2, l2);
            // A failed unlock is logged, and the sound is still returned.
            if (FAILED(hr))
                LogMsg(0, "DsDev::CreateSound() unlock failed %#x", (unsigned)hr);
        }
        // Counted only after the last early return, so no failure path has to take it back.
        if (hardware)
            ++s_hardwareSounds;
        return Snd(buffer8);
    }

    // Tests and clears each pointer, so it may be called twice or after an initialization that
    // stopped halfway. The library goes last, because the code of the other objects lives in it.
    // Sounds that callers still hold are not released here.
    void Destroy () override {
        if (s_probe) {
            s_probe->Release();
            s_probe = nullptr;
        }
        if (s_propertySet) {
            s_propertySet->Release();
            s_propertySet = nullptr;
        }
        if (s_listener) {
            s_listener->Release();
            s_listener = nullptr;
        }
        if (s_primary) {
            s_primary->Release();
            s_primary = nullptr;
        }
        if (s_ds) {
            s_ds->Release();
            s_ds = nullptr;
        }
        if (s_library) {
            FreeLibrary(s_library);
            s_library = nullptr;
        }
    }

    // Gives a second playable buffer with the same content, as a copy in a hardware voice where
    // the mode and the limit allow it, else as a DirectSound duplicate.
    SndDeviceSound * DuplicateSound (SndDeviceSound * sound) override {
        if (!sound)
            FATAL("dsb");
        IDirectSoundBuffer8 * source = Buf(sound);
        DSBCAPS caps{};
        caps.dwSize = sizeof(DSBCAPS);
        source->GetCaps(&caps);
        int mode = SndGet3dMode();
        // Software mode never tries hardware, mixed mode does so only for 3D sounds, and hardware
        // mode for any sound. With a limit of 256, no further copy is tried once 256 hardware
        // sounds exist.
        bool tryHardware = !(mode == SND_3D_SOFTWARE || (mode == SND_3D_MIXED && !(caps.dwFlags & DSBCAPS_CTRL3D)) || (unsigned)s_hardwareSounds >= s_hardwareLimit);
        if (tryHardware) {
            if (IDirectSoundBuffer8 * copy = HardwareCopy(source, caps))
                return Snd(copy);
        }
        // In mixed mode a failed hardware copy falls through to the duplicate below; in hardware
        // mode there is no such substitute.
        if (mode == SND_3D_HARDWARE)
            return nullptr;
        IDirectSoundBuffer * duplicate = nullptr;
        // A DirectSound duplicate shares the sample memory of its source, while HardwareCopy gives
        // the new buffer its own samples.
        HRESULT hr = s_ds->DuplicateSoundBuffer(reinterpret_cast<IDirectSoundBuffer *>(source), &duplicate);
        if (FAILED(hr)) {
            if (hr == ZQ_DSERR_NODRIVER)
                s_failed = true;
            return nullptr;
        }
        IDirectSoundBuffer8 * duplicate8 = nullptr;
        duplicate->QueryInterface(IID_IDirectSoundBuffer8, (void **)&duplicate8);
        duplicate->Release();
        return Snd(duplicate8);
    }

    // Builds a new buffer with the source's format and size and copies the samples over. Returns
    // null on failure, with nothing left locked.
    IDirectSoundBuffer8 * HardwareCopy (IDirectSoundBuffer8 * source, const DSBCAPS & caps) {
        WAVEFORMATEX wfx{};
        if (FAILED(source->GetFormat(&wfx, sizeof(wfx), nullptr)))
            return nullptr;
        DSBUFFERDESC desc{};
        // The control flags are kept and the location is exchanged, because DirectSound accepts
        // only one location flag. That is also why the deferred location is removed.
        desc.dwFlags = (caps.dwFlags & ~DSBCAPS_LOCSOFTWARE) | DSBCAPS_LOCHARDWARE;
        desc.dwFlags &= ~(DSBCAPS_LOCDEFER);
        desc.dwBufferBytes = caps.dwBufferBytes;
        desc.lpwfxFormat = &wfx;
        IDirectSoundBuffer8 * copy = CreateBuffer8(desc);
        if (!copy)
            return nullptr;
        void *d1 = nullptr, *d2 = nullptr, *s1 = nullptr, *s2 = nullptr;
        DWORD dl1 = 0, dl2 = 0, sl1 = 0, sl2 = 0;
        // With DSBLOCK_ENTIREBUFFER the byte count of 0 is ignored and the whole buffer is locked.
        HRESULT hr = copy->Lock(0, 0, &d1, &dl1, &d2, &dl2, DSBLOCK_ENTIREBUFFER);
        if (SUCCEEDED(hr)) {
            // If the source cannot be locked, the copy is already locked and has to be unlocked
            // before it is released.
            hr = source->Lock(0, 0, &s1, &sl1, &s2, &sl2, DSBLOCK_ENTIREBUFFER);
            if (FAILED(hr))
                copy->Unlock(d1, dl1, d2, dl2);
        }
        if (FAILED(hr)) {
            LogMsg(0, "DsDev::DsLock() failed %#x", (unsigned)hr);
            copy->Release();
            return nullptr;
        }
        std::memcpy(d1, s1, std::min(dl1, sl1));
        if (FAILED(hr = source->Unlock(s1, sl1, s2, sl2)))
            LogMsg(0, "DsUnlock failed %#x", (unsigned)hr);
        if (FAILED(hr = copy->Unlock(d1, dl1, d2, dl2)))
            LogMsg(0, "DsUnlock failed %#x", (unsigned)hr);
        // ReleaseSound takes this back when the last reference to the copy goes.
        ++s_hardwareSounds;
        return copy;
    }

    bool HasFailed () override { return s_failed; }
    unsigned GetHardwareSoundCount () override { return (unsigned)s_hardwareSounds; }
    const char * GetDeviceName () override { return s_deviceName; }
    // The cap is applied again here, so lowering it shows at once, without a new detection.
    unsigned GetEaxLevel () override { return std::min(s_eaxLevel, s_eaxCap); }
    unsigned GetHardware2dChannels () override { return s_voices2d; }
    unsigned GetHardware3dChannels () override { return s_voices3d; }

    bool GetPlayPosition (SndDeviceSound * sound, unsigned * position) override {
        if (!sound)
            FATAL("dsb");
        DWORD play = 0, write = 0;
        if (FAILED(Buf(sound)->GetCurrentPosition(&play, &write)))
            return false;
        *position = play;
        return true;
    }

    unsigned GetSpeakerMode () override { return s_speakerMode; }
    const char * GetVendorName () override { return s_vendorName; }

    // A fault inside the driver leaves its objects in an unknown state: they
    // are forgotten, not released, and the device stays uninitialized.
    bool Initialize () override {
        // The guarded procedure captures nothing, so the device goes in and the result comes out
        // through this record.
        struct Call {
            DsDevice * device;
            bool result;
        } call = { this, false };
        auto proc = [] (void * param) {
            Call * c = static_cast<Call *>(param);
            c->result = c->device->InitializeUnguarded();
        };
        // True means the procedure ran to its end; whether the device was initialized is then in
        // call.result.
        if (OsRunGuarded(proc, &call))
            return call.result;
        LogMsg(2, "DirectSound initialization exception caught");
        // With these cleared, a later Destroy does not call into the faulted driver, and
        // CreateSound fails in the ordinary way.
        s_listener = nullptr;
        s_primary = nullptr;
        s_probe = nullptr;
        s_propertySet = nullptr;
        s_ds = nullptr;
        s_library = nullptr;
        return false;
    }

    // Does the real work under the guard of Initialize. The order matters: library, device,
    // cooperative level, primary buffer and listener, voice counts, reverb probe, and the report
    // at the end.
    bool InitializeUnguarded () {
        s_driverCount = 0;
        s_hardwareSounds = 0;
        // DirectSound needs a window for its cooperative level, so without one nothing is even
        // loaded.
        HWND window = (HWND)SndGetWindow();
        if (!window)
            return false;
        s_library = LoadLibraryA("dsound.dll");
        if (!s_library)
            return false;
        auto create = (FDirectSoundCreate8)(void *)GetProcAddress(s_library, "DirectSoundCreate8");
        if (!create || FAILED(create(nullptr, &s_ds, nullptr)) || !s_ds) {
            // Cleared so that Destroy skips the device and only unloads the library.
            s_ds = nullptr;
            Destroy();
            return false;
        }
        s_descSize = sizeof(DSBUFFERDESC);
        DWORD config = 0;
        s_speakerMode = 0;
        if (SUCCEEDED(s_ds->GetSpeakerConfig(&config))) {
            // Only the low byte holds the layout; the speaker angle is stored higher up and would
            // spoil the comparison. Layouts not listed, stereo among them, stay at 0.
            switch (config & 0xFF) {
                case DSSPEAKER_QUAD:
                    s_speakerMode = 1;
                    break;
                case DSSPEAKER_SURROUND:
                    s_speakerMode = 2;
                    break;
                case DSSPEAKER_5POINT1:
                    s_speakerMode = 3;
                    break;
                case DSSPEAKER_7POINT1:
                    s_speakerMode = 4;
                    break;
                default:
                    break;
            }
        }
        // Comes after the query above, so s_speakerMode still tells the layout that was set before
        // this change.
        if (s_optimizeStereo)
            s_ds->SetSpeakerConfig(DSSPEAKER_STEREO);
        // Setting the format of the primary buffer needs the priority level. If only the normal
        // level is granted, SetFormat is skipped further down.
        bool priority = SUCCEEDED(s_ds->SetCooperativeLevel(window, DSSCL_PRIORITY));
        if (!priority)
            s_ds->SetCooperativeLevel(window, DSSCL_NORMAL);
        DSBUFFERDESC desc{};
        desc.dwSize = sizeof(DSBUFFERDESC);
        desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
        HRESULT hr = s_ds->CreateSoundBuffer(&desc, &s_primary, nullptr);
        // Tries again with the older, shorter descriptor. Only if that works is its size used for
        // the buffers created later.
        if (FAILED(hr)) {
            desc.dwSize = sizeof(DSBUFFERDESC1);
            hr = s_ds->CreateSoundBuffer(&desc, &s_primary, nullptr);
            if (SUCCEEDED(hr))
                s_descSize = sizeof(DSBUFFERDESC1);
        }
        if (SUCCEEDED(hr)) {
            if (SUCCEEDED(s_primary->QueryInterface(IID_IDirectSound3DListener, (void **)&s_listener)) && s_listener) {
                // Deferred, so it takes effect with the first commit in UpdateListener.
                s_listener->SetDistanceFactor(DS_DISTANCE_FACTOR, DS3D_DEFERRED);
                s_listener->SetRolloffFactor(s_rolloff, DS3D_DEFERRED);
            } else
                s_listener = nullptr;
        } else {
            // Last attempt, with a primary buffer without 3D. s_listener then stays null, and the
            // 3D parts of the other methods are skipped.
            s_primary = nullptr;
            desc.dwSize = s_descSize;
            desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
            if (FAILED(s_ds->CreateSoundBuffer(&desc, &s_primary, nullptr))) {
                s_primary = nullptr;
                Destroy();
                return false;
            }
        }
        if (priority) {
            // Two channels of 16 bits make 4 bytes per frame, and 44100 frames make 176400 bytes
            // per second.
            SndWaveFormat primary{ WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0 };
            WAVEFORMATEX wfx = Wfx(primary);
            s_primary->SetFormat(&wfx);
        }
        // Keeps the mixer running while no sound plays, so it does not have to stop and start
        // between short sounds.
        s_primary->Play(0, 0, DSBPLAY_LOOPING);
        // Both counts come before the probe is created, since the probe would occupy a voice
        // itself. They differ only in asking for 3D or pan control.
        s_voices3d = CountVoices(DSBCAPS_LOCHARDWARE | DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRL3D);
        s_voices2d = CountVoices(DSBCAPS_LOCHARDWARE | DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN);
        WAVEFORMATEX probeFormat = MonoProbeFormat();
        DSBUFFERDESC probe{};
        probe.dwFlags = DSBCAPS_CTRL3D | DSBCAPS_LOCHARDWARE;
        probe.dwBufferBytes = 16;
        probe.lpwfxFormat = &probeFormat;
        // The probe is created with the full descriptor even if the shorter one is in use, and the
        // size is put back right after.
        DWORD saved = s_descSize;
        s_descSize = sizeof(DSBUFFERDESC);
        s_probe = CreateBuffer8(probe);
        s_descSize = saved;
        // Without a property set the probe has no use, so it gives its voice back, and
        // DetectEaxLevel returns 0.
        if (s_probe && FAILED(s_probe->QueryInterface(IID_IKsPropertySet, (void **)&s_propertySet))) {
            s_propertySet = nullptr;
            s_probe->Release();
            s_probe = nullptr;
        }
        s_eaxLevel = DetectEaxLevel();
        if (!s_reported) {
            s_reported = true;
            WriteReport();
        }
        // Level 5 under a cap of 5 gives 3, level 2 gives 2, and no reverb gives 0.
        s_envFormat = std::min({ s_eaxLevel, s_eaxCap, 3u });
        return true;
    }

    // Locks a range for writing. The buffer is a ring, so a range that runs past its end comes
    // back in two parts, the second beginning at the start of the buffer.
    bool LockSound (SndDeviceSound * sound, unsigned offset, unsigned bytes, void ** part1, unsigned * len1, void ** part2, unsigned * len2) override {
        if (!sound)
            FATAL("dsb");
        DWORD l1 = 0, l2 = 0;
        void * p2 = nullptr;
        HRESULT hr = Buf(sound)->Lock(offset, bytes, part1, &l1, &p2, &l2, 0);
        // A lost buffer is restored and locked once more. Restoring brings back the memory but not
        // the samples.
        if (hr == ZQ_DSERR_BUFFERLOST) {
            Buf(sound)->Restore();
            hr = Buf(sound)->Lock(offset, bytes, part1, &l1, &p2, &l2, 0);
        }
        if (FAILED(hr))
            return false;
        *len1 = l1;
        // part2 and len2 may be null; such a caller is not told about a second part.
        if (part2)
            *part2 = p2;
        if (len2)
            *len2 = l2;
        return true;
    }

    int PlaySound (const SndInfo & info, const SndWaveFormat & format, SndDeviceSound * sound) override {
        if (!sound)
            FATAL("dsb");
        IDirectSoundBuffer8 * buffer = Buf(sound);
        // Goes through the method so that its lower limit applies here too.
        SetVolume(sound, info.outVolume);
        // Pan runs from -1 to 1 and DirectSound takes hundredths of a decibel: 0.5 becomes 5000.
        if (info.flags & SND_FLAG_PAN)
            buffer->SetPan((LONG)(info.pan * 10000.0f));
        // Pitch is a factor on the sound's own rate: 1.5 at 22050 Hz plays at 33075 Hz.
        if (info.flags & SND_FLAG_PITCH)
            buffer->SetFrequency((DWORD)((float)format.nSamplesPerSec * info.pitch));
        if (!s_failed && (info.flags & SND_FLAG_3D) && s_listener) {
            IDirectSound3DBuffer * buffer3d = nullptr;
            if (SUCCEEDED(buffer->QueryInterface(IID_IDirectSound3DBuffer, (void **)&buffer3d)) && buffer3d) {
                // With the default distance of 600 and the default scales, full volume reaches to
                // 600 * 0.15 = 90 units, and the maximum distance is 600 * 15 = 9000.
                float d = (info.flags & SND_FLAG_DISTANCE) ? info.distance : s_distance;
                buffer3d->SetMinDistance(d * s_minScale, DS3D_DEFERRED);
                buffer3d->SetMaxDistance(d * s_maxScale, DS3D_DEFERRED);
                // The deferred settings are heard only after the next commit in UpdateListener.
                buffer3d->SetPosition(info.position.x, info.position.y, info.position.z, DS3D_DEFERRED);
                buffer3d->Release();
            }
        }
        // Any repeat bit makes the buffer loop without end; no passes are counted here, and
        // StopLooping has to end it.
        HRESULT hr = buffer->Play(0, 0, (info.flags & SND_FLAG_REPEAT_MASK) ? DSBPLAY_LOOPING : 0);
        if (hr == ZQ_DSERR_NODRIVER)
            s_failed = true;
        return (int)hr;
    }

    bool IsPlaying (SndDeviceSound * sound) override {
        if (!sound)
            FATAL("dsb");
        DWORD status = 0;
        HRESULT hr = Buf(sound)->GetStatus(&status);
        // A missing driver also marks the device as failed. Other errors just count as not
        // playing.
        if (hr == ZQ_DSERR_NODRIVER) {
            s_failed = true;
            return false;
        }
        return SUCCEEDED(hr) && (status & DSBSTATUS_PLAYING);
    }

    int ReleaseSound (SndDeviceSound * sound) override {
        if (!sound)
            FATAL("dsb");
        DSBCAPS caps{};
        caps.dwSize = sizeof(DSBCAPS);
        // The flags must be read before the release, because the buffer may no longer exist after
        // it.
        Buf(sound)->GetCaps(&caps);
        ULONG refs = Buf(sound)->Release();
        // Counted down only with the last reference, so calls to AddRefSound do not disturb the
        // number.
        if (!refs && (caps.dwFlags & DSBCAPS_LOCHARDWARE))
            --s_hardwareSounds;
        return (int)refs;
    }

    // Shows in GetEaxLevel at once, but the detection and the reverb record follow only at the
    // next Initialize.
    void SetMaxEaxLevel (unsigned level) override { s_eaxCap = level; }
    // Sounds already in hardware stay there; the limit only stops further copies.
    void SetMaxHardwareSounds (unsigned count) override { s_hardwareLimit = count; }
    void SetOptimizeStereo (bool flag) override { s_optimizeStereo = flag; }

    void Set3dSettings (float rolloff, float minScale, float maxScale, float distance) override {
        s_rolloff = rolloff;
        s_minScale = minScale;
        s_maxScale = maxScale;
        s_distance = distance;
        // The rolloff applies at once to an existing listener. The scales and the distance reach a
        // sound only when PlaySound is next called for it.
        if (s_listener)
            s_listener->SetRolloffFactor(rolloff, DS3D_IMMEDIATE);
    }

    void ClearFailure () override { s_failed = false; }

    int StopLooping (SndDeviceSound * sound) override {
        if (!sound)
            FATAL("dsb");
        // Playing again without the loop flag lets a running buffer finish its current pass and
        // then stop.
        return (int)Buf(sound)->Play(0, 0, 0);
    }

    void Update () override {}

    int SetFrequency (SndDeviceSound * sound, unsigned samplesPerSec) override {
        if (!sound)
            FATAL("dsb");
        return (int)Buf(sound)->SetFrequency(samplesPerSec);
    }

    void UpdateListener (const SndVector & position, const SndVector & front) override {
        if (!s_listener)
            return;
        // The values are collected and take effect together in the commit below, along with the
        // deferred settings from PlaySound and SetPosition.
        s_listener->SetPosition(position.x, position.y, position.z, DS3D_DEFERRED);
        // The first three numbers are the front vector and the last three the top vector, which is
        // fixed.
        s_listener->SetOrientation(front.x, front.y, front.z, 0.0f, 0.0f, -1.0f, DS3D_DEFERRED);
        // A driver that faults here once may recover; a second fault turns
        // the device off.
        auto commit = [] (void *) { s_listener->CommitDeferredSettings(); };
        if (OsRunGuarded(commit, nullptr))
            return;
        LogMsg(2, "DirectSound initialization exception caught");
        // Commits that succeed in between do not reset the count, so the two faults need not
        // follow each other.
        if (++s_listenerExceptions >= 2) {
            s_failed = true;
            LogMsg(2, "DsDevice::UpdateListener(): Unhandled exception in CommitDeferredSettings().");
        }
    }

    // A failed write disables reverb until the next Initialize.
    void SetEnvironment (const void * environment) override {
        if (!s_listener || !s_propertySet)
            return;
        // The pointer is untyped and not checked, so callers must pass a SndEnvironment.
        const SndEnvironment & env = *(const SndEnvironment *)environment;
        HRESULT result = S_OK;
        if (s_envFormat == 2) {
            DsEax2Listener props = DsMakeEax2Listener(env);
            result = s_propertySet->Set(ZQ_EAX20_LISTENER, 1, nullptr, 0, &props, sizeof(props));
        } else if (s_envFormat == 3) {
            DsEax3Listener props = DsMakeEax3Listener(env);
            result = s_propertySet->Set(ZQ_EAX30_LISTENER, 1, nullptr, 0, &props, sizeof(props));
        } else
            return;
        // With the format set to 0 as well, SetSoundEnvironment stops sending reverb for single
        // sounds too. Sounds keep playing, because s_failed is not touched.
        if (FAILED(result)) {
            s_propertySet->Release();
            s_propertySet = nullptr;
            if (s_probe) {
                s_probe->Release();
                s_probe = nullptr;
            }
            s_envFormat = 0;
        }
    }

    int SetPan (SndDeviceSound * sound, float pan) override {
        if (!sound)
            FATAL("dsb");
        return (int)Buf(sound)->SetPan((LONG)(pan * 10000.0f));
    }

    void SetPosition (SndDeviceSound * sound, const SndVector & position) override {
        if (!sound)
            FATAL("dsb");
        // Without a listener no buffer was created with 3D control, so there is nothing to move.
        if (!s_listener)
            return;
        IDirectSound3DBuffer * buffer3d = nullptr;
        if (SUCCEEDED(Buf(sound)->QueryInterface(IID_IDirectSound3DBuffer, (void **)&buffer3d)) && buffer3d) {
            // Like the listener's values, this waits for the commit in UpdateListener.
            buffer3d->SetPosition(position.x, position.y, position.z, DS3D_DEFERRED);
            buffer3d->Release();
        }
    }

    // Only hardware 3D buffers take reverb; a failed write is ignored.
    void SetSoundEnvironment (SndDeviceSound * sound, const void * environment) override {
        if (!s_envFormat || !sound)
            return;
        DSBCAPS caps{};
        caps.dwSize = sizeof(caps);
        if (FAILED(Buf(sound)->GetCaps(&caps)) || !(caps.dwFlags & DSBCAPS_CTRL3D) || !(caps.dwFlags & DSBCAPS_LOCHARDWARE))
            return;
        IKsPropertySet * set = nullptr;
        if (FAILED(Buf(sound)->QueryInterface(IID_IKsPropertySet, (void **)&set)) || !set)
            return;
        const SndSoundEnvironment & env = *(const SndSoundEnvironment *)environment;
        // s_envFormat can only be 2 or 3 here, so the other branch means level 3.
        if (s_envFormat == 2) {
            DsEax2Buffer props = DsMakeEax2Buffer(env);
            set->Set(ZQ_EAX20_BUFFER, 1, nullptr, 0, &props, sizeof(props));
        } else {
            DsEax3Buffer props = DsMakeEax3Buffer(env);
            set->Set(ZQ_EAX30_BUFFER, 1, nullptr, 0, &props, sizeof(props));
        }
        // Releases only the interface queried above; the sound keeps its own references.
        set->Release();
    }

    int SetVolume (SndDeviceSound * sound, int32_t millibels) override {
        if (!sound)
            FATAL("dsb");
        // DirectSound only attenuates: 0 is full volume, and values above it are not allowed.
        if (millibels > DSBVOLUME_MAX)
            ErrAssertFailed("volume <= DSBVOLUME_MAX", __FILE__, __LINE__);
        // Quieter values are raised to the minimum of -10000, so -12000 is sent as -10000.
        return (int)Buf(sound)->SetVolume(std::max<LONG>(millibels, DSBVOLUME_MIN));
    }

    int UnlockSound (SndDeviceSound * sound, void * part1, unsigned len1, void * part2, unsigned len2) override {
        if (!sound)
            FATAL("dsb");
        // DirectSound expects the same pointers that the lock returned, with the number of bytes
        // written to each part.
        return (int)Buf(sound)->Unlock(part1, len1, part2, len2);
    }
};

DsDevice s_dsDevice;

} // namespace

std::string & DsDeviceLastReport () {
    // Created on first use, so the text can be asked for before any device exists.
    static std::string s_report;
    return s_report;
}

SndDevice * SndGetDsDevice () {
    return &s_dsDevice;
}

// Set this before the first successful Initialize, because the device's own report is sent only
// once. Null turns the sending off.
void SndSetReportSectionProc (void (*proc)(const char title[], const char text[])) {
    s_reportSection = proc;
}

// Sends a ready-made text the same way as WriteReport and replaces the last report with it.
void SndReportDevice (const char text[]) {
    if (s_reportSection)
        s_reportSection("DirectSound Device Info", text);
    DsDeviceLastReport() = text;
}

// Returns the previous listener so that a test can put it back. No reference is added or released,
// so ownership stays with the caller. The fault count starts again at 0.
void * DsDeviceSetListenerForTest (void * listener) {
    void * old = s_listener;
    s_listener = static_cast<IDirectSound3DListener *>(listener);
    s_listenerExceptions = 0;
    return old;
}

unsigned DsDeviceGetEnvironmentFormat () {
    return s_envFormat;
}
