// The sound engine's public face and its engine-wide state: devices,
// volumes and fades, focus, quality, the listener, keyed values,
// callbacks, the per-frame update and shutdown.
#include "base/os/win32/exe/exe.h"
#include "base/os/win32/osprocess.h"
#include "base/os/win32/ossysteminfo.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/rand.h"
#include "engine/sound/sndlocal.h"
#include "engine/sound/sndscript.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_map>

namespace {

// One quality level's settings. The two thresholds are kept as a square and a cosine so that the
// listener test needs neither a root nor an arc cosine: in the first row 1296 is 36 units squared
// and 0.9702957 is the cosine of 14 degrees.
struct SndQualityRow {
    unsigned maxDecodeTasks;
    unsigned updateInterval;
    unsigned repriIntervalSoftware;
    unsigned repriIntervalHardware;
    unsigned decodeSteps;
    float moveThresholdSq;
    float turnThresholdCos;
};

const SndQualityRow s_qualityTable[5] = {
    { 6, 80, 200, 100, 4, 1296, 0.9702957f },
    { 8, 60, 150, 50, 6, 900, 0.9743701f },
    { 10, 40, 100, 0, 8, 576, 0.9781476f },
    { 12, 30, 50, 0, 10, 324, 0.9816272f },
    { 14, 20, 25, 0, 12, 144, 0.9848077f },
};
// Voices per quality level, indexed like the table above; mixed 3D mode takes entry 0 at every
// level.
const unsigned s_qualityVoices[5] = { 28, 36, 44, 60, 92 };

struct Callback {
    FSndCallback fn;
    uint32_t user;
};

// Never null: each place that picks a device falls back to the null device, so callers use it
// without a check.
SndDevice * s_device = SndGetNullDevice();
uint32_t s_deviceKind = SND_DEVICE_DEFAULT;
void * s_window;
// Millibels, hundredths of a decibel: -193 is close to a linear 0.8, since 2000 * log10(0.8) is
// about -193.8.
int32_t s_volume[SND_NUM_TYPES] = { -193, -193, -193, -193, -193 };
SndTypeFade s_fades[SND_NUM_TYPES];
int s_quality = 2;
// The decode thread reads the row too: it points into the constant table
// and changes as one word, so that no reader sees half of a row.
std::atomic<const SndQualityRow *> s_qualityRow{ &s_qualityTable[2] };
unsigned s_voiceLimit = 32;
int s_3dMode = SND_3D_SOFTWARE;
bool s_hardware3d;
bool s_eax;
bool s_optimizeStereo;
bool s_focus = true;
bool s_globalFocus;
float s_headroom = 1.0f;
SndVector s_listenerPos{ 0, 0, 0 };
SndVector s_listenerFront{ 0, 1, 0 };
float s_maxScaleSq;
float s_maxDistanceSq;
// On devices other than Ovra a reprioritizing pass needs both this flag and s_listenerSet; the
// pass clears both.
bool s_dirty;
bool s_listenerSet;
// Read by the decode thread as well.
std::atomic<unsigned> s_now;
unsigned s_timeStep;
bool s_updated;
unsigned s_lastUpdate;
unsigned s_lastRepri;
bool s_repriDone;
unsigned s_lastFadeTick;
std::unordered_map<uint32_t, int32_t> s_keyValues;
// A key may hold several callbacks, but invoking or unregistering it reaches just the one that
// find returns.
std::unordered_multimap<uint32_t, Callback> s_callbacks;
unsigned (*s_clock)();
unsigned s_physicalMb;

unsigned Clock () {
    return s_clock ? s_clock() : ExeTimeGetMs();
}

float DistSq (const SndVector & a, const SndVector & b) {
    float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

void FadeStart (unsigned type, float to, unsigned ms) {
    SndTypeFadeStart(s_fades[type], to, ms);
}

} // namespace

void SndTypeFadeStart (SndTypeFade & fade, float to, unsigned ms) {
    // The stamps come from s_now, the time of the last update, not from the clock itself. The end
    // may wrap past zero, which the tick allows for.
    fade.start = s_now;
    fade.end = s_now + ms;
    fade.from = SndMillibelsToVolume(fade.current);
    fade.to = to;
    fade.active = 1;
}

// Time left is a signed difference, so a fade survives the wrap of the millisecond clock: with end
// at 0x10 and now at 0xFFFFFFF0 it reads 32 ms. A span of 2^31 ms or more turns negative and
// counts as over.
void SndTypeFadeTick (SndTypeFade & fade) {
    // A fade whose time is up (a 0 ms fade at once) lands on its target.
    if ((int32_t)(fade.end - s_now) > 0 && (int32_t)(fade.end - fade.start) > 0) {
        float span = (float)(fade.end - fade.start);
        // A linear blend: from 1 to 0 over 1000 ms, 250 ms in, gives 1 + 0.25 * -1 = 0.75. The
        // result is scaled by the master volume and only then turned into millibels.
        float v = fade.from + (float)(s_now - fade.start) / span * (fade.to - fade.from);
        v = std::clamp(v, 0.0f, 1.0f);
        fade.current = SndVolumeToMillibels(std::clamp(fade.scale * v, 0.0f, 1.0f));
    } else {
        fade.current = SndVolumeToMillibels(std::clamp(fade.to * fade.scale, 0.0f, 1.0f));
        fade.active = 0;
    }
}

namespace {

// Depends on the 3D mode, the device and the quality, so it has to run again after a change to one
// of them.
void SndUpdateVoiceLimit () {
    switch (s_3dMode) {
        case SND_3D_HARDWARE:
            // The smaller of the two wins: 64 hardware voices at quality 4 give 64, not 92, while
            // at quality 2 they give 44.
            s_voiceLimit = std::min(s_device->GetHardware3dChannels(), s_qualityVoices[s_quality]);
            break;
        case SND_3D_MIXED:
            s_voiceLimit = s_qualityVoices[0];
            break;
        default:
            s_voiceLimit = s_qualityVoices[s_quality];
            break;
    }
}

// Derives the mode from the hardware option and the present device's 2D channels: 28 or more give
// hardware mode, 27 give mixed. Leaving hardware 3D also switches the reverb off.
void SndUpdate3dMode () {
    if (!s_hardware3d) {
        s_3dMode = SND_3D_SOFTWARE;
        s_eax = false;
        SndEnvClear();
    } else
        s_3dMode = s_device->GetHardware2dChannels() >= 28 ? SND_3D_HARDWARE : SND_3D_MIXED;
}

SndDevice * DeviceOfKind (uint32_t kind) {
    switch (kind) {
        case SND_DEVICE_DEFAULT:
            // The default kind follows the 3D mode in force at the time of the call. The
            // DirectSound getter may return null, which the caller has to replace.
            return s_3dMode == SND_3D_SOFTWARE ? SndGetOvraDevice() : SndGetDsDevice();
        case SND_DEVICE_OVRA:
            return SndGetOvraDevice();
        case SND_DEVICE_DSOUND:
            return SndGetDsDevice();
        case SND_DEVICE_MUTE:
            return SndGetMuteDevice();
        default:
            return s_device;
    }
}

void ResetListenerAndSettings () {
    SndSet3dSettings(1.0f, 0.3f, 100.0f, 1080.0f);
    s_listenerPos = { 0, 0, 0 };
    s_listenerFront = { 0, 1, 0 };
    // Position and front already equal the stored ones, so the distance is 0 and the dot product
    // 1. The call's effect here is to set s_listenerSet, which the next update needs beside
    // s_dirty.
    SndSetListener({ 0, 0, 0 }, { 0, 1, 0 });
    s_dirty = true;
}

// Swaps the device while the engine runs. Sounds and music go first, then the decode thread, then
// the cache, and the device last, so that nothing still works on a device already destroyed.
// Unlike SndDestroy it leaves callbacks, keyed values and categories alone; if the new device or
// thread fails, SndDestroy ends on the null device.
void SndReinitialize () {
    ISndResetForDevice();
    SndMusicDestroyAll();
    s_device->ClearFailure();
    SndDecodeStop();
    ISndCachePurge();
    s_device->Destroy();
    SndDevice * device = (s_deviceKind == SND_DEVICE_DSOUND || s_3dMode != SND_3D_SOFTWARE) ? SndGetDsDevice() : SndGetOvraDevice();
    s_device = device ? device : SndGetNullDevice();
    // The option is handed over before Initialize, which is why changing it later rebuilds the
    // device.
    s_device->SetOptimizeStereo(s_optimizeStereo);
    if (!s_device->Initialize()) {
        LogMsg(2, "Sound failed to re-initialize");
        SndDestroy();
        return;
    }
    if (!SndDecodeStart()) {
        LogMsg(2, "Sound decode thread failed to re-initialize");
        SndDestroy();
        return;
    }
    SndUpdateVoiceLimit();
    ResetListenerAndSettings();
}

void UpdateTypeSounds (unsigned type) {
    ISndCacheUpdateTypeVolume(type);
    SndMusicUpdateVolume(type);
}

} // namespace

void SndSetClock (unsigned (*clock)()) {
    s_clock = clock;
}

void SndSetHeadroom (float headroom) {
    s_headroom = headroom;
}

void SndSetPhysicalMemoryMb (unsigned mb) {
    s_physicalMb = mb;
}

void * SndSetWindow (void * window) {
    s_window = window;
    return window;
}

void * SndGetWindow () {
    return s_window;
}

// Only records the choice; SndInit or a later reinitialization acts on it.
void SndSetDevice (uint32_t kind) {
    s_deviceKind = kind;
}

void SndInit (uint32_t seed) {
    // Set before the fades below, which stamp their start and end with it.
    s_now = Clock();
    SndSetKeyValue(SND_KEY_STARTED, 0);
    // A seed of 0 asks for a random one; a nonzero seed makes the scripts' generator start from a
    // known state.
    SndScriptSeedRandom(seed ? seed : RandomU32());
    unsigned mb = s_physicalMb;
    if (!mb) {
        MemStatus status{};
        OsGetMemoryStatus(&status);
        mb = status.totalPhysMb;
    }
    ISndCacheSetBudget(mb);
    for (unsigned type = 0; type < SND_NUM_TYPES; ++type)
        FadeStart(type, 1.0f, 0);
    // The null device needs no decode thread, listener or channel figures, so the rest is skipped.
    if (s_deviceKind == SND_DEVICE_NULL) {
        s_device = SndGetNullDevice();
        return;
    }
    SndDevice * device = DeviceOfKind(s_deviceKind);
    s_device = device ? device : SndGetNullDevice();
    s_device->SetOptimizeStereo(s_optimizeStereo);
    if (!s_device->Initialize()) {
        LogMsg(2, "Sound failed to init");
        SndDestroy();
        return;
    }
    if (!SndDecodeStart()) {
        LogMsg(2, "Sound decode thread failed to init");
        SndDestroy();
        return;
    }
    // The mode needs the initialized device's channel counts, and the voice limit needs the mode,
    // hence this order.
    SndUpdate3dMode();
    SndUpdateVoiceLimit();
    ResetListenerAndSettings();
    OsSetSoundDeviceInfo(s_device->GetDeviceName(), s_device->GetVendorName(), s_device->GetHardware2dChannels(), s_device->GetHardware3dChannels(), s_device->GetEaxLevel());
    SndSetKeyValue(SND_KEY_MUSIC_EVENT, 0);
    SndSetKeyValue(SND_KEY_MUSIC_PARAM, 0);
    SndSetKeyValue(SND_KEY_MUSIC_MAP, 0);
}

// The per-frame step. Finished decodes are collected and ended sounds reaped before pending files
// and scripts run, so the priority pass further down sees this frame's sounds. Headroom is worked
// out last, from the voices active after all of that.
void SndUpdate () {
    s_now = Clock();
    // The first update takes its own time as the previous one, so its time step is 0 rather than
    // the whole clock value.
    if (!s_updated) {
        s_updated = true;
        s_lastUpdate = s_now;
        s_lastFadeTick = s_now;
    }
    // Capped at 200 ms so that a long stall does not move the headroom in one jump.
    s_timeStep = std::min(s_now - s_lastUpdate, 200u);
    SndDecodeCollect();
    ISndReapSounds();
    ISndCacheProcessPending();
    ISndRunScripts();
    // Before the first pass there is no earlier time to subtract, so the clock value itself stands
    // in.
    unsigned elapsed = s_repriDone ? s_now - s_lastRepri : s_now.load();
    if (!s_repriDone)
        s_dirty = true;
    // In software mode at quality 0 and 1 a dirty mark is dropped until the interval is up, 150 ms
    // at quality 1. From quality 2 on, a mark acts in the same update and the interval merely adds
    // passes.
    if (s_3dMode == SND_3D_SOFTWARE) {
        if (elapsed >= s_qualityRow.load()->repriIntervalSoftware)
            s_dirty = true;
        else if (s_quality <= 1)
            s_dirty = false;
    } else if (elapsed >= s_qualityRow.load()->repriIntervalHardware)
        s_dirty = true;
    // The Ovra device gets a pass every update. The others wait for a dirty mark and a
    // SndSetListener call since the last pass.
    if (s_device == SndGetOvraDevice() || (s_dirty && s_listenerSet)) {
        s_device->UpdateListener(s_listenerPos, s_listenerFront);
        SndEnvUpdate();
        ISndReprioritize();
        s_dirty = false;
        s_listenerSet = false;
        s_lastRepri = s_now;
        s_repriDone = true;
    }
    ISndUpdateEnvelopes();
    SndEnvBeginFrame();
    ISndUpdateEnvironments();
    SndMusicUpdate();
    if (s_now - s_lastFadeTick >= s_qualityRow.load()->updateInterval) {
        s_lastFadeTick = s_now;
        for (unsigned type = 0; type < SND_NUM_TYPES; ++type) {
            if (!s_fades[type].active)
                continue;
            SndTypeFadeTick(s_fades[type]);
            // Also runs on the tick that ends a fade, so the target level reaches the sounds
            // before the fade goes idle.
            UpdateTypeSounds(type);
        }
    }
    ISndCacheTrim();
    // A voice limit of 0 (a device without 3D voices) counts as full.
    float r = s_voiceLimit ? std::clamp((float)ISndGetActiveCount() / (float)s_voiceLimit, 0.0f, 1.0f) : 1.0f;
    // The headroom follows the free share of the voices, ignoring differences up to 0.1. It rises
    // by at most 0.03 a second and falls by at most 0.5. From 1.0 with 16 of 32 voices active, the
    // share is 0.5 and a 16 ms step lowers it by 0.5 * 0.016 = 0.008.
    float f = 1.0f - r;
    float step = (float)s_timeStep / 1000.0f;
    if (f > s_headroom + 0.1f)
        s_headroom += std::min(f - s_headroom, 0.03f) * step;
    else if (f < s_headroom - 0.1f)
        s_headroom -= std::min(s_headroom - f, 0.5f) * step;
    s_headroom = std::clamp(s_headroom, 0.0f, 1.0f);
    SndCategoryUpdateLimits();
    s_device->Update();
    if (s_device->HasFailed()) {
        LogMsg(2, "A serious sound error occurred, turning off sound.");
        SndDestroy();
    }
    s_lastUpdate = s_now;
}

// Shuts down in the same order as a reinitialization, then drops environments and categories.
// Callbacks go first, so a key invoked during the teardown finds none. Options such as quality and
// type volumes stay for a later SndInit.
void SndDestroy () {
    s_callbacks.clear();
    s_keyValues.clear();
    ISndDestroyAll();
    SndMusicDestroyAll();
    s_device->ClearFailure();
    SndDecodeStop();
    ISndCacheDestroy();
    s_device->Destroy();
    SndEnvDestroy();
    SndCategoryDestroyAll();
    s_device = SndGetNullDevice();
}

// Sounds -------------------------------------------------------------------

HSound SndPlayEx (const wchar_t filename[], const SndInfo & source) {
    ASSERT(filename);
    SndInfo info = source;
    HSound handle = nullptr;
    CSoundHandle * object = nullptr;
    if (info.flags & SND_FLAG_NO_HANDLE) {
        // Without a handle the caller could not stop a loop.
        ASSERT((info.flags & SND_FLAG_LOOPING) == 0);
        info.flags |= SND_FLAG_NO_HANDLE_STARTED;
    } else
        handle = ISndMakeHandle(&object);
    // The handle is made before this test, so callers get one even when sound is off.
    if (SndIsNullDevice())
        return handle;
    if (info.distance == 0.0f)
        info.flags &= ~SND_FLAG_DISTANCE;
    // Pan and 3D position exclude each other; pan wins.
    if ((info.flags & SND_FLAG_3D) && (info.flags & SND_FLAG_PAN))
        info.flags &= ~SND_FLAG_3D;
    ISndCachePlay(filename, object, info.flags, info);
    return handle;
}

HSound SndPlay (const wchar_t filename[], uint32_t flags) {
    const uint32_t NOT_ALLOWED = 0xF0001F80;
    if (flags & NOT_ALLOWED)
        ErrAssertFailed("! (flags & NOT_ALLOWED)", __FILE__, __LINE__);
    SndInfo info{};
    info.flags = flags;
    return SndPlayEx(filename, info);
}

HSound SndPlay3d (const wchar_t filename[], uint32_t flags, const SndVector & position, float distance) {
    const uint32_t NOT_ALLOWED = 0xF0000380;
    if (flags & NOT_ALLOWED)
        ErrAssertFailed("! (flags & NOT_ALLOWED)", __FILE__, __LINE__);
    SndInfo info{};
    // A distance of 0 loses its flag again in SndPlayEx.
    info.flags = flags | SND_FLAG_3D | SND_FLAG_DISTANCE;
    info.position = position;
    info.distance = distance;
    return SndPlayEx(filename, info);
}

void SndStopAll (unsigned fadeMs) {
    // The fade time goes to the sounds alone; music is stopped without one.
    ISndFadeOutAll(fadeMs);
    SndMusicStopAll();
    ISndDestroyAll();
    SndMusicDestroyAll();
}

// Volumes, focus and options -------------------------------------------------

void SndSetTypeVolume (unsigned type, float volume) {
    ASSERT((unsigned)type < arrsize(s_volume));
    int32_t mb = SndVolumeToMillibels(std::clamp(volume, 0.0f, 1.0f));
    // Compared after rounding to millibels, so a change too small to alter the stored level costs
    // no pass over the sounds.
    if (mb == s_volume[type])
        return;
    s_volume[type] = mb;
    UpdateTypeSounds(type);
}

float SndGetTypeVolume (unsigned type) {
    ASSERT((unsigned)type < arrsize(s_volume));
    return std::clamp(SndMillibelsToVolume(s_volume[type]), 0.0f, 1.0f);
}

// Changes no level itself: marking each fade active lets the next fade tick in SndUpdate apply the
// scale. An idle fade at 1 with scale 0.5 then lands at about -602 millibels.
void SndSetMasterVolume (float scale) {
    scale = std::clamp(scale, 0.0f, 1.0f);
    for (SndTypeFade & fade : s_fades) {
        fade.scale = scale;
        fade.active = 1;
    }
}

void SndFadeType (unsigned type, float scale, unsigned ms) {
    ASSERT(type < SND_NUM_TYPES);
    ASSERT(scale >= 0.0f && scale <= 1.0f);
    FadeStart(type, scale, ms);
}

void SndSetFocus (bool focus) {
    s_focus = focus;
    // SndComputeVolume reads the focus, so the volumes are worked out again at once.
    ISndUpdateAllVolumes();
    SndMusicUpdateVolume(SND_TYPE_MUSIC);
}

bool SndGetFocus () {
    return s_focus;
}

void SndSetGlobalFocus (bool flag) {
    s_globalFocus = flag;
}

bool SndGetGlobalFocus () {
    return s_globalFocus;
}

void SndSetQuality (int level) {
    if (level == s_quality)
        return;
    // The clamp keeps the index inside both tables; 7 becomes 4.
    s_quality = std::clamp(level, 0, 4);
    s_qualityRow.store(&s_qualityTable[s_quality]);
    SndUpdateVoiceLimit();
}

int SndGetQuality () {
    return s_quality;
}

void SndSetEax (bool flag) {
    s_eax = flag;
    if (!flag)
        SndEnvClear();
}

bool SndGetEax () {
    return s_eax;
}

bool SndIsEaxAvailable () {
    return s_device->GetEaxLevel() != 0;
}

void SndSetHardware3d (bool flag) {
    bool changed = flag != s_hardware3d;
    s_hardware3d = flag;
    // Has to precede the rebuild, which picks its device by the mode. On the null device the
    // option is just stored for SndInit.
    SndUpdate3dMode();
    if (changed && !SndIsNullDevice())
        SndReinitialize();
}

bool SndGetHardware3d () {
    return s_hardware3d;
}

bool SndHasHardware3dVoices () {
    return s_device->GetHardware3dChannels() > 15;
}

void SndSetOptimizeStereo (bool flag) {
    bool changed = flag != s_optimizeStereo;
    s_optimizeStereo = flag;
    SndUpdate3dMode();
    if (changed && !SndIsNullDevice())
        SndReinitialize();
}

bool SndGetOptimizeStereo () {
    return s_optimizeStereo;
}

unsigned SndGetSpeakerMode () {
    return s_device->GetSpeakerMode();
}

void SndResetOptions () {
    s_globalFocus = false;
    SndSetHardware3d(false);
    SndSetEax(false);
    SndSetQuality(2);
    SndSetOptimizeStereo(false);
    for (unsigned type = 0; type < SND_NUM_TYPES; ++type)
        SndSetTypeVolume(type, 0.8f);
}

void SndSet3dSettings (float rolloff, float minScale, float maxScale, float distance) {
    ASSERT(rolloff >= 0);
    ASSERT(rolloff <= 10);
    s_dirty = true;
    s_maxScaleSq = maxScale * maxScale;
    // Squared to compare with squared distances: the defaults 100 and 1080 give 108000 squared.
    s_maxDistanceSq = (maxScale * distance) * (maxScale * distance);
    s_device->Set3dSettings(rolloff, minScale, maxScale, distance);
}

void SndSetListener (const SndVector & position, const SndVector & front) {
    s_listenerSet = true;
    float dot = s_listenerFront.x * front.x + s_listenerFront.y * front.y + s_listenerFront.z * front.z;
    // Small moves are dropped: at quality 2 the listener must move more than 24 units or turn more
    // than 12 degrees from the stored pose. Moves add up, since the stored pose stays until one
    // passes. The front must have unit length for the product to be a cosine.
    if (DistSq(s_listenerPos, position) > s_qualityRow.load()->moveThresholdSq || std::fabs(dot) < s_qualityRow.load()->turnThresholdCos) {
        s_listenerPos = position;
        s_listenerFront = front;
    }
}

// Keyed values and callbacks ------------------------------------------------

void SndSetKeyValue (uint32_t key, int32_t value) {
    // Scripts write keys of their own choice: the table does not grow
    // past its limit.
    if (s_keyValues.size() >= SND_MAX_KEY_VALUES && !s_keyValues.count(key)) {
        LogMsgThrottled(2, __FILE__, __LINE__, "Sound value %#x refused: %u values", key, SND_MAX_KEY_VALUES);
        return;
    }
    // A key already present can still be changed when the table is full.
    s_keyValues[key] = value;
    if (key == SND_KEY_MUSIC_EVENT || key == SND_KEY_MUSIC_PARAM || key == SND_KEY_MUSIC_MAP)
        SndMusicOnKeyValue(key, value);
}

int32_t SndGetKeyValue (uint32_t key) {
    auto found = s_keyValues.find(key);
    // An unset key reads as 0, the same as one set to 0.
    return found == s_keyValues.end() ? 0 : found->second;
}

void SndSetMusicState (int32_t state, int32_t param) {
    SndSetKeyValue(SND_KEY_MUSIC_EVENT, state);
    SndSetKeyValue(SND_KEY_MUSIC_PARAM, param);
}

int32_t SndGetMusicState () {
    return SndGetKeyValue(SND_KEY_MUSIC_EVENT);
}

void SndSetMusicMap (int32_t value) {
    SndSetKeyValue(SND_KEY_MUSIC_MAP, value);
}

void SndRegisterCallback (FSndCallback fn, uint32_t key, uint32_t user) {
    ASSERT(fn);
    s_callbacks.insert({ key, { fn, user } });
}

void SndUnregisterCallback (uint32_t key) {
    auto found = s_callbacks.find(key);
    if (found != s_callbacks.end())
        s_callbacks.erase(found);
}

void SndInvokeCallback (uint32_t key) {
    auto found = s_callbacks.find(key);
    // The iterator is not used after the call, so a callback may unregister its own key.
    if (found != s_callbacks.end())
        found->second.fn(found->second.user);
}

uint32_t SndGetStat (unsigned index) {
    switch (index) {
        case 0:
            return ISndGetActiveCount();
        case 1:
            return ISndGetStreamedCount();
        case 2:
            return ISndGetScriptCount();
        case 3:
            return ISndCacheGetBytes();
        case 4:
            return SndDecodeGetTaskCount();
        default:
            return 0;
    }
}

// Accessors -----------------------------------------------------------------

SndDevice * SndGetDevice () {
    return s_device;
}
unsigned SndGetTime () {
    return s_now;
}
float SndGetTimeSeconds () {
    // A float holds whole milliseconds exactly up to 2^24, about 4.6 hours; beyond that the result
    // gets coarser.
    return (float)s_now / 1000.0f;
}
unsigned SndGetTimeStep () {
    return s_timeStep;
}
float SndGetTimeStepSeconds () {
    return (float)s_timeStep / 1000.0f;
}
const SndVector & SndGetListenerPosition () {
    return s_listenerPos;
}
float SndGetMaxDistanceSq () {
    return s_maxDistanceSq;
}
float SndGetMaxScaleSq () {
    return s_maxScaleSq;
}
unsigned SndGetUpdateInterval () {
    return s_qualityRow.load()->updateInterval;
}
unsigned SndGetMaxDecodeTasks () {
    return s_qualityRow.load()->maxDecodeTasks;
}
unsigned SndGetDecodeSteps () {
    return s_qualityRow.load()->decodeSteps;
}
float SndGetMoveThresholdSq () {
    return s_qualityRow.load()->moveThresholdSq;
}
int SndGet3dMode () {
    return s_3dMode;
}
float SndGetHeadroom () {
    return s_headroom;
}
bool SndIsNullDevice () {
    return s_device == SndGetNullDevice();
}
void SndMarkDirty () {
    s_dirty = true;
}
unsigned SndGetVoiceLimit () {
    return s_voiceLimit;
}

int32_t SndGetTypeLevel (unsigned type) {
    ASSERT(type < SND_NUM_TYPES);
    // Adding millibels multiplies linear levels: -193 and -602 make -795, about 0.8 * 0.5 = 0.4.
    return s_fades[type].current + s_volume[type];
}

int32_t SndComputeVolume (const SndInfo & info) {
    // Without focus everything is silent unless global focus is on.
    if (!s_focus && !s_globalFocus)
        return SND_MB_SILENT;
    unsigned type = info.flags & SND_FLAG_TYPE_MASK;
    // The category's volume comes from its file and the music's base volume
    // may come from the plug-in: they add in 64 bits.
    int64_t sum = (int64_t)(type < SND_NUM_TYPES ? SndGetTypeLevel(type) : 0) + info.userVolume + info.volume;
    if (info.flags & SND_FLAG_CATEGORY)
        sum += SndCategoryGet(info.category)->GetVolume();
    // The top of 0 means no boost: a category at 500 over a type at -193 sums to 307 and plays at
    // 0.
    return (int32_t)std::clamp<int64_t>(sum, SND_MB_SILENT, 0);
}
