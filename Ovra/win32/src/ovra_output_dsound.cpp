// "Ovra DirectSound Output": the system's software mix played through a
// looping DirectSound secondary buffer of at least 500 ms, filled block by
// block by the mixer thread. dsound.dll is loaded at run time.
#include "Ovra/win32/src/ovra_output_dsound.h"
#include "Ovra/src/ovra_format.h"
#include "Ovra/src/ovra_output_builtin.h"
#include "Ovra/src/ovra_systemi.h"
#include "Ovra/win32/src/ovra_eax.h"
#include "Ovra/win32/src/ovra_output_dsound_local.h"
#include <windows.h>

#include <mmreg.h>
#include <mmsystem.h>
#include <objbase.h>


#include "Ovra/src/ovra_channeli.h"
#include "Ovra/src/ovra_memory.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace ovra {

namespace {

} // namespace

OvraResult DSoundLoad (OutputDSound * s) {
    if (s->m_loaded)
        return ResultOk;
    if (!s->m_module)
        s->m_module = LoadLibraryA("dsound.dll");
    if (!s->m_module)
        return ResultOutputInit;
    s->m_create = reinterpret_cast<CreateFn>(reinterpret_cast<void *>(GetProcAddress(s->m_module, "DirectSoundCreate8")));
    s->m_directX = 8;
    if (!s->m_create) {
        s->m_create = reinterpret_cast<CreateFn>(reinterpret_cast<void *>(GetProcAddress(s->m_module, "DirectSoundCreate")));
        s->m_directX = 3;
    }
    if (!s->m_create)
        return ResultOutputInit;
    s->m_enumerate = reinterpret_cast<EnumerateFn>(reinterpret_cast<void *>(GetProcAddress(s->m_module, "DirectSoundEnumerateA")));
    s->m_captureCreate = reinterpret_cast<CaptureCreateFn>(reinterpret_cast<void *>(GetProcAddress(s->m_module, "DirectSoundCaptureCreate8")));
    if (!s->m_captureCreate)
        s->m_captureCreate = reinterpret_cast<CaptureCreateFn>(reinterpret_cast<void *>(GetProcAddress(s->m_module, "DirectSoundCaptureCreate")));
    s->m_captureEnumerate = reinterpret_cast<EnumerateFn>(reinterpret_cast<void *>(GetProcAddress(s->m_module, "DirectSoundCaptureEnumerateA")));
    char directory[MAX_PATH] = {};
    if (s->m_directX >= 8 && GetSystemDirectoryA(directory, MAX_PATH) > 0) {
        std::strncat(directory, "\\d3d9.dll", sizeof(directory) - std::strlen(directory) - 1);
        if (GetFileAttributesA(directory) != INVALID_FILE_ATTRIBUTES)
            s->m_directX = 9;
    }
    s->m_loaded = true;
    return ResultOk;
}

// Sounds and voices. -------------------------------------------------------

LONG DSoundMillibels (float gain) {
    if (gain == 1.0f)
        return 0;
    return (LONG)(2000.0f * std::log10(std::max(gain, 0.00001f)));
}

LONG DSoundVolume (float gain, int format) {
    if (gain == 1.0f)
        return 0;
    if (gain == 0.0f)
        return format == FormatPcmFloat ? -8000 : DSBVOLUME_MIN;
    return DSoundMillibels(gain);
}

LONG DSoundPan (float pan) {
    const float e = (pan + 1.0f) / 2.0f;
    if (e < 0.5f)
        return (LONG)(2000.0f * std::log10(std::max(2.0f * e, 0.00001f)));
    return (LONG)(-2000.0f * std::log10(std::max(2.0f * (1.0f - e), 0.00001f)));
}

namespace {

void FlipBytes (void * data, uint32_t length) {
    auto * bytes = static_cast<uint8_t *>(data);
    for (uint32_t i = 0; bytes && i < length; ++i)
        bytes[i] ^= 0x80;
}

const GUID * Algorithm3d (uint32_t initFlags) {
    if (initFlags & 0x200)
        return &DS3DALG_NO_VIRTUALIZATION;
    if (initFlags & 0x400)
        return &DS3DALG_HRTF_LIGHT;
    if (initFlags & 0x800)
        return &DS3DALG_HRTF_FULL;
    return &GUID_NULL;
}

bool Eightor16 (uint32_t format) {
    return format == FormatPcm8 || format == FormatPcm16;
}

} // namespace

OvraResult DSoundCreateSample (OutputDSound * s, uint32_t mode, const CodecWaveFormat * format, SampleDSound ** ioSample) {
    if (!ioSample)
        return ResultInvalidParameter;
    if (!s->m_device)
        return ResultNotInitialised;
    static const int s_bits[] = { 0, 8, 16, 24, 32, 32 };
    int bits = 0;
    if (format) {
        bits = format->m_format >= 1 && format->m_format <= 5 ? s_bits[format->m_format] : 0;
        if (bits == 0)
            return format->m_format == 7 || format->m_format == 10 ? ResultUnsupported : ResultFormat;
        if (format->m_channels == 0 || (s->m_directX < 9 && (bits > 16 || format->m_channels > 2)))
            return ResultFormat;
    }
    const bool is3d = (mode & Mode3d) != 0;
    if (format && is3d && (format->m_channels > 2 || !Eightor16(format->m_format)))
        return ResultFormat;
    const bool made = !*ioSample;
    if (made && !(*ioSample = OvraNew<SampleDSound>()))
        return ResultOutOfMemory;
    SampleDSound * sample = *ioSample;
    if (!format)
        return ResultOk;
    auto fail = [&] (OvraResult result) {
        if (made) {
            sample->release();
            *ioSample = nullptr;
        }
        return result;
    };
    // Worked out in 64 bits: a length past DirectSound's largest buffer is
    // refused rather than wrapped to a small one.
    const uint64_t bytes = (uint64_t)format->m_lengthPcm * (uint64_t)(bits / 8) * format->m_channels;
    if (bytes > DSBSIZE_MAX)
        return fail(ResultOutOfMemory);
    sample->m_output = s;
    sample->m_system = s->m_base ? s->m_base->m_system : nullptr;
    sample->m_format = (int32_t)format->m_format;
    sample->m_channels = (int32_t)format->m_channels;
    sample->m_defaultFrequency = (float)format->m_frequency;
    sample->m_mode = mode;
    const bool keep = (mode & DSOUND_MODE_KEEP_BUFFER) != 0;
    DSBUFFERDESC description = {};
    description.dwSize = sizeof(description);
    description.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY;
    if (s->m_desktopWindow)
        description.dwFlags |= DSBCAPS_GLOBALFOCUS;
    if (!keep)
        description.dwFlags |= DSBCAPS_LOCDEFER;
    sample->m_software = true;
    if (is3d) {
        sample->m_software = s->m_noHardware3d;
        description.dwFlags |= DSBCAPS_CTRL3D;
        if (keep)
            description.dwFlags |= s->m_noHardware3d ? DSBCAPS_LOCSOFTWARE : DSBCAPS_LOCHARDWARE;
        if (s->m_noHardware3d)
            description.guid3DAlgorithm = *Algorithm3d(s->m_initFlags);
    } else {
        sample->m_software = s->m_noHardware2d || format->m_channels > 2 || !Eightor16(format->m_format);
        description.dwFlags |= DSBCAPS_CTRLPAN;
        if (keep)
            description.dwFlags |= s->m_noHardware2d ? DSBCAPS_LOCSOFTWARE : DSBCAPS_LOCHARDWARE;
    }
    WAVEFORMATEXTENSIBLE wave = DSoundWaveFormat((int)format->m_format, (int)format->m_channels, s->m_directX >= 9 && !is3d);
    if (wave.Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE && (format->m_channelMask & 0xFFFFF))
        wave.dwChannelMask = format->m_channelMask & 0xFFFFF;
    description.dwBufferBytes = (DWORD)bytes;
    description.lpwfxFormat = &wave.Format;
    if (FAILED(s->m_device->CreateSoundBuffer(&description, &sample->m_buffer, nullptr))) {
        sample->m_buffer = nullptr;
        return fail(ResultOutputCreateBuffer);
    }
    sample->m_bytes = bytes;
    s->m_sampleMemory += bytes;
    s->m_samplePeak = std::max(s->m_samplePeak, s->m_sampleMemory);
    if (is3d && keep && FAILED(sample->m_buffer->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void **>(&sample->m_buffer3d)))) {
        sample->m_buffer3d = nullptr;
        return fail(ResultOutputCreateBuffer);
    }
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t l1 = 0, l2 = 0;
    if (sample->LockData(0, (uint32_t)bytes, &p1, &p2, &l1, &l2) == ResultOk) {
        std::memset(p1, 0, l1);
        if (p2)
            std::memset(p2, 0, l2);
        sample->UnlockData(p1, p2, l1, l2);
    }
    sample->m_buffer->SetCurrentPosition(0);
    sample->m_length = format->m_lengthPcm;
    return ResultOk;
}

OvraResult SampleDSound::LockData(uint32_t offset, uint32_t length, void ** outPtr1, void ** outPtr2, uint32_t * outLen1, uint32_t * outLen2) {
    if (!m_buffer || !outPtr1 || !outLen1)
        return ResultInvalidParameter;
    void * p2 = nullptr;
    DWORD l1 = 0, l2 = 0;
    HRESULT hr = m_buffer->Lock(offset, length, outPtr1, &l1, &p2, &l2, 0);
    if (hr == DSERR_BUFFERLOST && SUCCEEDED(m_buffer->Restore())) {
        // The kept buffer (the mix) plays on once restored.
        if (m_mode & DSOUND_MODE_KEEP_BUFFER)
            m_buffer->Play(0, 0, DSBPLAY_LOOPING);
        hr = m_buffer->Lock(offset, length, outPtr1, &l1, &p2, &l2, 0);
    }
    if (hr == E_INVALIDARG)
        return ResultInvalidParameter;
    if (FAILED(hr))
        return ResultOutputDriverCall;
    if (m_format == FormatPcm8) {
        FlipBytes(*outPtr1, l1);
        FlipBytes(p2, l2);
    }
    *outLen1 = l1;
    if (outPtr2)
        *outPtr2 = p2;
    if (outLen2)
        *outLen2 = l2;
    return ResultOk;
}

OvraResult SampleDSound::UnlockData(void * ptr1, void * ptr2, uint32_t len1, uint32_t len2) {
    if (!m_buffer)
        return ResultInvalidParameter;
    if (m_format == FormatPcm8) {
        FlipBytes(ptr1, len1);
        FlipBytes(ptr2, len2);
    }
    return SUCCEEDED(m_buffer->Unlock(ptr1, len1, ptr2, len2)) ? ResultOk : ResultOutputDriverCall;
}

OvraResult SampleDSound::release() {
    if (m_buffer3d)
        m_buffer3d->Release();
    if (m_buffer) {
        if (m_output)
            m_output->m_sampleMemory -= std::min(m_output->m_sampleMemory, m_bytes);
        m_buffer->Release();
    }
    OvraDelete(this);
    return ResultOk;
}

DWORD ChannelDSound::playFlags() const {
    DWORD flags = 0;
    const uint32_t mode = playMode(m_channel ? m_channel->m_mode : 0);
    if (m_sample && !(m_sample->m_mode & DSOUND_MODE_KEEP_BUFFER))
        flags |= m_software ? DSBPLAY_LOCSOFTWARE : DSBPLAY_LOCHARDWARE;
    if ((mode & (ModeLoopNormal | ModeLoopBidi)) && m_loopCount != 0)
        flags |= DSBPLAY_LOOPING;
    return flags;
}

// Settings of a voice that plays (or waits to) take effect at once;
// others wait for the output's next commit.
DWORD ChannelDSound::applyMode() {
    if (m_flags & (OVRA_HW_PENDING | OVRA_REAL_PAUSED))
        return DS3D_IMMEDIATE;
    if (m_output)
        m_output->m_commitPending = true;
    return DS3D_DEFERRED;
}

OvraResult ChannelDSound::SetupSound(ChannelI * channel, SampleHardware * hardware) {
    auto * sample = static_cast<SampleDSound *>(hardware);
    if (!sample || !channel)
        return ResultInvalidParameter;
    poolCountUp();
    if (!m_output)
        return ResultNotInitialised;
    if (!sample->m_buffer)
        return ResultInvalidParameter;
    m_channel = channel;
    m_sample = sample;
    m_flags = 0;
    m_poolFlags &= ~OVRA_POOL_TAKEN;
    const bool keep = (sample->m_mode & DSOUND_MODE_KEEP_BUFFER) != 0;
    if (keep)
        m_buffer = sample->m_buffer;
    else if (FAILED(m_output->m_device->DuplicateSoundBuffer(sample->m_buffer, &m_buffer))) {
        m_buffer = nullptr;
        return ResultOutputDriverCall;
    }
    m_software = sample->m_software;
    m_minFrequency = m_software ? 100.0f : m_output->m_hwMinFrequency;
    m_maxFrequency = m_software ? 200000.0f : m_output->m_hwMaxFrequency;
    if (m_output->m_count3d > 0 && (sample->m_mode & Mode3d)) {
        if (keep)
            m_buffer3d = sample->m_buffer3d;
        else if (FAILED(m_buffer->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void **>(&m_buffer3d)))) {
            m_buffer3d = nullptr;
            return ResultOutputDriverCall;
        }
    }
    if (m_buffer3d) {
        DS3DBUFFER p = {};
        p.dwSize = sizeof(p);
        m_buffer3d->GetAllParameters(&p);
        p.flMinDistance = channel->m_minDistance;
        p.flMaxDistance = channel->m_maxDistance;
        p.dwInsideConeAngle = (DWORD)channel->m_coneInside;
        p.dwOutsideConeAngle = (DWORD)channel->m_coneOutside;
        const float v = channel->m_coneOutsideVolume;
        p.lConeOutsideVolume = v < 0.00001f ? DSBVOLUME_MIN : v > 0.9999f ? 0
                                                                          : (LONG)(2000.0 * std::log10((double)v));
        const bool leftHanded = (m_output->m_initFlags & OVRA_INIT_LEFT_HANDED) != 0;
        p.vConeOrientation = { channel->m_coneOrientation.x, channel->m_coneOrientation.y, leftHanded ? -channel->m_coneOrientation.z : channel->m_coneOrientation.z };
        p.dwMode = (sample->m_mode & ModeHeadRelative) ? DS3DMODE_HEADRELATIVE : DS3DMODE_NORMAL;
        m_buffer3d->SetAllParameters(&p, DS3D_IMMEDIATE);
    }
    return ResultOk;
}

OvraResult ChannelDSound::Start() {
    if (!m_sample || !static_cast<SampleDSound *>(m_sample)->m_buffer || !m_buffer)
        return ResultInvalidParameter;
    if (!m_output)
        return ResultNotInitialised;
    if (m_flags & OVRA_REAL_PAUSED)
        return ResultOk;
    if (FAILED(m_buffer->Play(0, 0, playFlags())))
        return ResultOutputDriverCall;
    m_flags |= OVRA_REAL_PLAYING;
    return ResultOk;
}

OvraResult ChannelDSound::Stop() {
    if (m_buffer) {
        m_buffer->Stop();
        m_buffer->SetCurrentPosition(0);
    }
    if (m_eax)
        m_eax->Release();
    const bool keep = m_sample && (m_sample->m_mode & DSOUND_MODE_KEEP_BUFFER);
    if (!keep) {
        if (m_buffer3d)
            m_buffer3d->Release();
        if (m_buffer)
            m_buffer->Release();
    }
    m_eax = nullptr;
    m_buffer3d = nullptr;
    m_buffer = nullptr;
    m_sample = nullptr;
    m_channel = nullptr;
    m_flags = 0;
    m_poolFlags = (m_poolFlags & ~(OVRA_POOL_TAKEN | OVRA_POOL_RESERVED)) | OVRA_POOL_FREE;
    poolCountDown();
    return ResultOk;
}

OvraResult ChannelDSound::release() {
    return Stop();
}

OvraResult ChannelDSound::SetPaused(bool paused) {
    if (!m_buffer || !m_sample)
        return ResultInvalidParameter;
    if (!m_output)
        return ResultNotInitialised;
    if (paused) {
        m_buffer->Stop();
    } else if (m_flags & OVRA_REAL_PAUSED) {
        HRESULT hr = m_buffer->Play(0, 0, playFlags());
        if (hr == E_OUTOFMEMORY)
            return ResultOutOfMemory;
        if (FAILED(hr))
            return ResultOutputDriverCall;
        m_flags |= OVRA_REAL_PLAYING;
    }
    m_flags = paused ? (m_flags | OVRA_REAL_PAUSED) : (m_flags & ~OVRA_REAL_PAUSED);
    return ResultOk;
}

OvraResult ChannelDSound::SetVolume(float gain, float direct) {
    m_gain = gain;
    m_direct = direct;
    if (!m_buffer)
        return ResultOk;
    // With EAX, occlusion reaches the voice through its EAX properties.
    float v = gain;
    if (m_output && m_output->m_eaxLevel == 0)
        v *= direct;
    m_buffer->SetVolume(DSoundVolume(v, m_sample ? m_sample->m_format : 0));
    return ResultOk;
}

OvraResult ChannelDSound::SetFrequency(float frequency) {
    if (m_sample && !m_output)
        return ResultInvalidParameter;
    if (!m_buffer)
        return ResultOk;
    const float f = std::clamp(frequency, m_minFrequency, m_maxFrequency);
    return SUCCEEDED(m_buffer->SetFrequency((DWORD)f)) ? ResultOk : ResultOutputDriverCall;
}

OvraResult ChannelDSound::SetPan(float pan) {
    if (m_buffer3d)
        return ResultFormat;
    if (!m_buffer)
        return ResultOk;
    m_buffer->SetPan(DSoundPan(pan));
    return ResultOk;
}

OvraResult ChannelDSound::SetPosition(uint32_t samples) {
    if (!m_buffer || !m_sample)
        return ResultInvalidParameter;
    uint32_t bytes = 0;
    OvraResult result = FormatSamplesToBytes((uint32_t)m_sample->m_format, (uint32_t)m_sample->m_channels, samples, &bytes);
    if (result != ResultOk)
        return result;
    return SUCCEEDED(m_buffer->SetCurrentPosition(bytes)) ? ResultOk : ResultOutputDriverCall;
}

OvraResult ChannelDSound::GetPosition(uint32_t * outSamples) {
    if (!outSamples)
        return ResultInvalidParameter;
    *outSamples = 0;
    if (!m_buffer || !m_sample)
        return ResultInvalidParameter;
    bool playing = false;
    IsPlaying(&playing);
    DWORD play = 0;
    if (FAILED(m_buffer->GetCurrentPosition(&play, nullptr)))
        return ResultOutputDriverCall;
    return FormatBytesToSamples((uint32_t)m_sample->m_format, (uint32_t)m_sample->m_channels, play, outSamples);
}

OvraResult ChannelDSound::Set3DAttributes() {
    if (!m_buffer3d)
        return ResultOk;
    if (!m_output || !m_channel)
        return ResultInvalidParameter;
    const ChannelI * channel = m_channel;
    const SystemI * system = channel->m_system;
    const bool leftHanded = (system->m_initFlags & OVRA_INIT_LEFT_HANDED) != 0;
    const Listener & listener = system->m_listeners[0];
    DS3DBUFFER p = {};
    p.dwSize = sizeof(p);
    if (FAILED(m_buffer3d->GetAllParameters(&p)))
        return ResultOutputDriverCall;
    auto flip = [&] (const OvraVector & v) { return D3DVECTOR{ v.x, v.y, leftHanded ? -v.z : v.z }; };
    if (system->m_listenerCount <= 1) {
        p.vPosition = flip(channel->m_position3d);
        const float level = channel->m_dopplerLevel;
        OvraVector velocity = channel->m_velocity3d;
        if (level != 1.0f) {
            velocity = { (1.0f - level) * listener.m_velocity.x + level * velocity.x, (1.0f - level) * listener.m_velocity.y + level * velocity.y,
                (1.0f - level) * listener.m_velocity.z + level * velocity.z };
        }
        p.vVelocity = flip(velocity);
    } else {
        // Heard from the nearest of several listeners: straight ahead at
        // that distance.
        p.vPosition = { 0.0f, 0.0f, channel->m_distance3d };
        p.vVelocity = { 0.0f, 0.0f, 0.0f };
    }
    float direct = 1.0f;
    if (ChannelLibraryRolloff(channel)) {
        // DirectSound pans, the library attenuates: the voice sits in the
        // sound's direction at a fixed distance.
        const D3DVECTOR at = flip(listener.m_position);
        const D3DVECTOR r = { p.vPosition.x - at.x, p.vPosition.y - at.y, p.vPosition.z - at.z };
        const float length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
        const float scale = length > 0.0f ? system->m_distanceFactor / length : 0.0f;
        p.vPosition = { at.x + r.x * scale, at.y + r.y * scale, at.z + r.z * scale };
        p.flMinDistance = p.flMaxDistance = 1.0f;
        SetVolume(ChannelHardwareGain(channel, &direct), direct);
    } else {
        p.flMinDistance = channel->m_minDistance;
        p.flMaxDistance = channel->m_maxDistance;
        if (channel->m_coneInside < 360.0f || channel->m_coneOutside < 360.0f)
            SetVolume(ChannelHardwareGain(channel, &direct), direct);
    }
    return SUCCEEDED(m_buffer3d->SetAllParameters(&p, applyMode())) ? ResultOk : ResultOutputDriverCall;
}

OvraResult ChannelDSound::Set3DOcclusion(float directOcclusion, float reverbOcclusion) {
    if (m_output && m_output->m_eaxLevel != 0) {
        // Occlusion as the voice's EAX direct and room attenuation.
        ReverbSource record = ReverbSourceDefaults();
        OvraResult result = GetReverbProperties(&record);
        if (result != ResultOk)
            return result;
        EaxOcclude(&record, directOcclusion, reverbOcclusion);
        return SetReverbProperties(&record);
    }
    float direct = 1.0f;
    float gain = m_channel ? ChannelHardwareGain(m_channel, &direct) : m_gain;
    return SetVolume(gain, direct);
}

OvraResult ChannelDSound::SetMode(uint32_t mode) {
    if (!m_buffer3d)
        return ResultOk;
    if (!m_output)
        return ResultInvalidParameter;
    HRESULT hr = m_buffer3d->SetMode((mode & ModeHeadRelative) ? DS3DMODE_HEADRELATIVE : DS3DMODE_NORMAL, applyMode());
    return hr < 0 ? ResultOutputDriverCall : ResultOk;
}

// EAX reverb. ---------------------------------------------------------------

namespace {

const GUID s_eax4Context = { 0x1D4870AD, 0x0DEF, 0x43C0, { 0xA4, 0x0C, 0x52, 0x36, 0x32, 0x29, 0x63, 0x42 } };
const GUID (&s_eax4Slots)[4] = OVRA_EAX4_SLOTS;

// The reverb effect stays loaded in FX slots 2 and 3 once put there.
bool s_slotLoaded[2] = {};

bool Supported (IKsPropertySet * set, const GUID & guid, ULONG id) {
    ULONG support = 0;
    return SUCCEEDED(set->QuerySupport(guid, id, &support)) && (support & 3) == 3;
}

HRESULT SetValue (IKsPropertySet * set, const GUID & guid, ULONG id, const void * data, ULONG length) {
    return set->Set(guid, id, nullptr, 0, const_cast<void *>(data), length);
}

HRESULT SetLong (IKsPropertySet * set, const GUID & guid, ULONG id, LONG value) {
    return SetValue(set, guid, id, &value, sizeof(value));
}

HRESULT PropertySetOf (OutputDSound * s, IDirectSound3DBuffer * buffer, IKsPropertySet ** out) {
    *out = nullptr;
    if (s->m_eaxSource)
        return s->m_eaxSource(buffer, out);
    return buffer->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void **>(out));
}

// A 3D buffer of our own whose property set answers for the device.
bool Probe (OutputDSound * s) {
    if (s->m_eaxSet)
        s->m_eaxSet->Release();
    s->m_eaxSet = nullptr;
    CodecWaveFormat wave = {};
    wave.m_format = FormatPcm16;
    wave.m_channels = 1;
    wave.m_frequency = 44100;
    wave.m_lengthPcm = 1024;
    if (DSoundCreateSample(s, Mode3d | DSOUND_MODE_KEEP_BUFFER, &wave, &s->m_eaxProbe) != ResultOk)
        return false;
    if (!s->m_eaxProbe->m_buffer3d || FAILED(PropertySetOf(s, s->m_eaxProbe->m_buffer3d, &s->m_eaxSet)) || !s->m_eaxSet) {
        s->m_eaxSet = nullptr;
        return false;
    }
    return true;
}

} // namespace

namespace {

// The EAX 2 and 3 detection: the listener properties in their order up to
// the first missing one, each a bit of the support mask; the room is
// silenced when supported. An empty mask fails.
bool DetectListener (OutputDSound * s, int level, const GUID & listener, const ULONG * ids, int count, ULONG room) {
    s->m_eaxMask = 0;
    bool found = Probe(s);
    for (int i = 0; found && i < count; ++i) {
        if (!Supported(s->m_eaxSet, listener, ids[i]))
            break;
        s->m_eaxMask |= 1u << ids[i];
    }
    found = found && s->m_eaxMask != 0;
    if (found && (s->m_eaxMask & (1u << room)))
        SetLong(s->m_eaxSet, listener, room, -10000);
    // A level that is not there is torn down as that level (the probe
    // goes with it).
    s->m_eaxLevel = level;
    if (!found)
        DSoundCloseEax(s);
    return found;
}

// The probe and its property set released, the level forgotten.
void ReleaseProbe (OutputDSound * s) {
    if (s->m_eaxSet)
        s->m_eaxSet->Release();
    s->m_eaxSet = nullptr;
    if (s->m_eaxProbe)
        s->m_eaxProbe->release();
    s->m_eaxProbe = nullptr;
    s->m_eaxLevel = 0;
    s->m_eaxMask = 0;
}

// The EAX 2 and 3 listener reverb: the whole record in one write.
OvraResult SetListenerReverb (OutputDSound * s, const ReverbEnvironment * record, bool three) {
    if (!record || !s->m_eaxSet)
        return ResultInvalidParameter;
    if (!(s->m_eaxMask & 0x2))
        return ResultNotSupported;
    uint32_t words[28] = {};
    three ? EaxListener3(*record, words) : EaxListener2(*record, words);
    return SUCCEEDED(SetValue(s->m_eaxSet, three ? OVRA_EAX3_LISTENER : OVRA_EAX2_LISTENER, 1, words, three ? 112 : 56)) ? ResultOk : ResultInvalidParameter;
}

} // namespace

bool OutputDSound::detectEax4() {
    m_eaxMask = 0;
    bool found = Probe(this);
    IKsPropertySet * set = m_eaxSet;
    found = found && Supported(set, s_eax4Context, 1) && Supported(set, s_eax4Slots[0], 0x10001) && Supported(set, s_eax4Slots[1], 0x10001) && Supported(set, s_eax4Slots[2], 0x10001) &&
        Supported(set, s_eax4Slots[3], 0x10001) && Supported(set, OVRA_EAX4_SOURCE, 1) && SUCCEEDED(SetLong(set, s_eax4Slots[0], 5, -10000));
    m_eaxLevel = DSOUND_EAX4;
    if (!found)
        closeEax4();
    return found;
}

bool OutputDSound::detectEax3() {
    static const ULONG s_ids[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25 };
    return DetectListener(this, DSOUND_EAX3, OVRA_EAX3_LISTENER, s_ids, 26, 5);
}

bool OutputDSound::detectEax2() {
    static const ULONG s_ids[] = { 0, 1, 11, 12, 13, 2, 3, 5, 6, 7, 8, 9, 10, 14, 4, 15 };
    return DetectListener(this, DSOUND_EAX2, OVRA_EAX2_LISTENER, s_ids, 16, 2);
}

void OutputDSound::closeEax4() {
    if (m_eaxSet) {
        SetLong(m_eaxSet, s_eax4Slots[2], 1, 0);
        SetLong(m_eaxSet, s_eax4Slots[3], 1, 0);
    }
    ReleaseProbe(this);
}

void OutputDSound::closeEax3() {
    if (m_eaxSet && (m_eaxMask & (1u << 5)))
        SetLong(m_eaxSet, OVRA_EAX3_LISTENER, 5, -10000);
    ReleaseProbe(this);
}

void OutputDSound::closeEax2() {
    if (m_eaxSet && (m_eaxMask & (1u << 2)))
        SetLong(m_eaxSet, OVRA_EAX2_LISTENER, 2, -10000);
    ReleaseProbe(this);
}

OvraResult OutputDSound::setReverbEax3(const ReverbEnvironment * record) {
    return SetListenerReverb(this, record, true);
}

OvraResult OutputDSound::setReverbEax2(const ReverbEnvironment * record) {
    return SetListenerReverb(this, record, false);
}

OvraResult OutputDSound::setReverbEax4(const ReverbEnvironment * record) {
    if (!record || !m_eaxSet)
        return ResultInvalidParameter;
    IKsPropertySet * set = m_eaxSet;
    const int slot = record->m_instance == 1 ? 2 : record->m_instance == 2 ? 3
                                                                           : 0;
    if (slot >= 2 && !s_slotLoaded[slot - 2]) {
        struct {
            GUID m_effect;
            LONG m_volume;
            LONG m_lock;
            ULONG m_flags;
        } slotRecord = { OVRA_EAX_REVERB_EFFECT, 0, 1, 1 };
        static_assert(sizeof(slotRecord) == 28);
        if (FAILED(SetValue(set, s_eax4Slots[slot], 0x10001, &slotRecord, sizeof(slotRecord)))) {
            GUID loaded = {};
            ULONG got = 0;
            if (FAILED(set->Get(s_eax4Slots[slot], 0x10002, nullptr, 0, &loaded, sizeof(loaded), &got)) || loaded != OVRA_EAX_REVERB_EFFECT)
                return ResultReverbInstance;
        }
        s_slotLoaded[slot - 2] = true;
    }
    uint32_t words[28] = {};
    EaxListener3(*record, words);
    return SUCCEEDED(SetValue(set, s_eax4Slots[slot], 1, words, 112)) ? ResultOk : ResultInvalidParameter;
}

bool DSoundDetectEax (OutputDSound * s) {
    return s->detectEax4() || s->detectEax3() || s->detectEax2();
}

void DSoundCloseEax (OutputDSound * s) {
    switch (s->m_eaxLevel) {
        case DSOUND_EAX4:
            s->closeEax4();
            break;
        case DSOUND_EAX3:
            s->closeEax3();
            break;
        case DSOUND_EAX2:
            s->closeEax2();
            break;
        default:
            ReleaseProbe(s);
            break;
    }
}

OvraResult DSoundSetReverbEax (OutputDSound * s, const ReverbEnvironment * record) {
    switch (s->m_eaxLevel) {
        case DSOUND_EAX4:
            return s->setReverbEax4(record);
        case DSOUND_EAX3:
            return s->setReverbEax3(record);
        case DSOUND_EAX2:
            return s->setReverbEax2(record);
        default:
            return ResultOk;
    }
}

void DSoundForgetLoadedSlots () {
    s_slotLoaded[0] = s_slotLoaded[1] = false;
}

// The start of every EAX property call: no set (and 0) without an EAX
// level; the voice's property set, obtained once.
OvraResult ChannelDSound::eaxStart(const void * record, IKsPropertySet ** outSet) {
    *outSet = nullptr;
    if (!m_output)
        return ResultNotInitialised;
    if (!record)
        return ResultInvalidParameter;
    if (m_output->m_eaxLevel == 0)
        return ResultOk;
    if (!m_buffer3d)
        return ResultNotSupported;
    if (!m_eax) {
        if ((m_flags & OVRA_REAL_PAUSED) && m_output->m_directX >= 8 && m_buffer) {
            IDirectSoundBuffer8 * buffer8 = nullptr;
            if (SUCCEEDED(m_buffer->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void **>(&buffer8)))) {
                buffer8->AcquireResources(DSBPLAY_LOCHARDWARE, 0, nullptr);
                buffer8->Release();
            }
        }
        if (FAILED(PropertySetOf(m_output, m_buffer3d, &m_eax)) || !m_eax) {
            m_eax = nullptr;
            return ResultNotSupported;
        }
    }
    *outSet = m_eax;
    return ResultOk;
}

OvraResult ChannelDSound::SetReverbProperties(const ReverbSource * record) {
    IKsPropertySet * set = nullptr;
    OvraResult result = eaxStart(record, &set);
    if (result != ResultOk || !set)
        return result;
    if (m_output->m_eaxLevel == DSOUND_EAX2) {
        uint32_t words[13] = {};
        EaxBuffer2(*record, words);
        return SUCCEEDED(SetValue(set, OVRA_EAX2_BUFFER, 1, words, sizeof(words))) ? ResultOk : ResultInvalidParameter;
    }
    if (m_output->m_eaxLevel == DSOUND_EAX3)
        return SUCCEEDED(SetValue(set, OVRA_EAX3_BUFFER, 1, record, sizeof(*record))) ? ResultOk : ResultInvalidParameter;
    constexpr uint32_t instances = 0x8 | 0x10 | 0x20;
    const uint32_t flags = record->m_flags;
    if ((flags & instances) == instances)
        return ResultNotSupported;
    GUID slots[2] = {};
    if (flags & 0x8) {
        slots[0] = s_eax4Slots[0];
        if (flags & 0x10)
            slots[1] = s_eax4Slots[2];
        else if (flags & 0x20)
            slots[1] = s_eax4Slots[3];
    } else if (flags & 0x10) {
        slots[0] = s_eax4Slots[2];
        if (flags & 0x20)
            slots[1] = s_eax4Slots[3];
    } else if (flags & 0x20) {
        slots[0] = s_eax4Slots[3];
    } else {
        slots[0] = s_eax4Slots[0];
    }
    if (FAILED(SetValue(set, OVRA_EAX4_SOURCE, 27, slots, sizeof(slots))))
        return ResultReverbInstance;
    ReverbSource sent = *record;
    sent.m_flags &= ~instances;
    return SUCCEEDED(SetValue(set, OVRA_EAX4_SOURCE, 1, &sent, sizeof(sent))) ? ResultOk : ResultInvalidParameter;
}

OvraResult ChannelDSound::GetReverbProperties(ReverbSource * record) {
    IKsPropertySet * set = nullptr;
    OvraResult result = eaxStart(record, &set);
    if (result != ResultOk || !set)
        return result;
    ULONG got = 0;
    if (m_output->m_eaxLevel == DSOUND_EAX2) {
        uint32_t words[13] = {};
        if (FAILED(set->Get(OVRA_EAX2_BUFFER, 1, nullptr, 0, words, sizeof(words), &got)))
            return ResultNotSupported;
        EaxFromBuffer2(words, record);
        return ResultOk;
    }
    if (m_output->m_eaxLevel == DSOUND_EAX3)
        return SUCCEEDED(set->Get(OVRA_EAX3_BUFFER, 1, nullptr, 0, record, sizeof(*record), &got)) ? ResultOk : ResultNotSupported;
    GUID slots[2] = {};
    if (FAILED(set->Get(OVRA_EAX4_SOURCE, 1, nullptr, 0, record, sizeof(*record), &got)) || FAILED(set->Get(OVRA_EAX4_SOURCE, 27, nullptr, 0, slots, sizeof(slots), &got)))
        return ResultNotSupported;
    bool known = false;
    for (const GUID & slot : slots) {
        if (slot == s_eax4Slots[0])
            record->m_flags |= 0x8, known = true;
        else if (slot == s_eax4Slots[2])
            record->m_flags |= 0x10, known = true;
        else if (slot == s_eax4Slots[3])
            record->m_flags |= 0x20, known = true;
    }
    if (!known)
        record->m_flags |= 0x8;
    return ResultOk;
}

OvraResult ChannelDSound::IsPlaying(bool * outPlaying) {
    if (!outPlaying)
        return ResultInvalidParameter;
    bool playing = (m_flags & (OVRA_HW_PENDING | OVRA_REAL_PAUSED)) != 0;
    if (!playing && m_buffer) {
        DWORD status = 0;
        if (FAILED(m_buffer->GetStatus(&status)))
            return ResultOutputDriverCall;
        playing = (status & DSBSTATUS_PLAYING) != 0;
    }
    if (!playing)
        m_flags &= ~(OVRA_HW_PENDING | OVRA_REAL_PLAYING);
    *outPlaying = playing;
    return ResultOk;
}

namespace {

BOOL CALLBACK Listed (LPGUID guid, LPCSTR description, LPCSTR, LPVOID user) {
    auto * list = static_cast<DSoundDevices *>(user);
    // The primary driver has no GUID of its own; past 32 devices, none.
    if (!guid || list->m_count >= DSOUND_DRIVERS || !description)
        return TRUE;
    const size_t length = std::strlen(description);
    auto * name = static_cast<char *>(OVRA_ALLOC((uint32_t)length + 1));
    if (!name)
        return TRUE;
    std::memcpy(name, description, length + 1);
    list->m_names[list->m_count] = name;
    list->m_guids[list->m_count] = *guid;
    ++list->m_count;
    return TRUE;
}

OvraResult Enumerate (OutputState * state) {
    OutputDSound * s = DSoundStateOf(state);
    OvraResult result = DSoundLoad(s);
    if (result != ResultOk)
        return result;
    return DSoundDevicesRead(s->m_enumerate, &s->m_devices, &OutputFromState(state)->m_driversRead);
}

OvraResult GetNumDrivers (OutputState * state, int * outCount) {
    if (!outCount)
        return ResultInvalidParameter;
    OvraResult result = Enumerate(state);
    *outCount = result == ResultOk ? DSoundStateOf(state)->m_devices.m_count : 0;
    return result;
}

OvraResult GetDriverInfo (OutputState * state, int index, char * name, int nameLength, void * outGuid) {
    OvraResult result = Enumerate(state);
    return result == ResultOk ? DSoundDevicesInfo(&DSoundStateOf(state)->m_devices, index, name, nameLength, outGuid) : result;
}

void InitCom (OutputDSound * s) {
    if (s->m_comInitialised)
        return;
    HRESULT hr = CoInitialize(nullptr);
    s->m_comInitialised = hr == S_OK || hr == S_FALSE;
}

int SpeakerModeOfConfig (DWORD config, int current) {
    switch (config & 0xFFFF) {
        case 1:
        case 4:
            return 2;
        case 2:
            return 1;
        case 3:
            return 3;
        case 5:
            return 4;
        case 6:
            return 5;
        case 7:
        case 8:
            return 6;
        default:
            return current;
    }
}

// Hardware voices the caps report: 2D (32 for none), and 3D only from a
// device that is not emulated and reports 1 to 200 of them.
void Voices (const DSCAPS & caps, int * out2d, int * out3d) {
    *out2d = caps.dwFreeHwMixingStreamingBuffers ? (int)caps.dwFreeHwMixingStreamingBuffers : 32;
    const bool usable = caps.dwMaxHw3DAllBuffers >= 1 && caps.dwMaxHw3DAllBuffers <= 200 && !(caps.dwFlags & DSCAPS_EMULDRIVER);
    *out3d = usable ? (int)caps.dwFreeHw3DStreamingBuffers : 0;
}

OvraResult Close (OutputState * state);

// A pool of count voices on the output, one array of them.
OvraResult MakePool (OutputDSound * s, int count, ChannelPool ** outPool, ChannelDSound ** outChannels, int32_t * outCount) {
    if (count <= 0)
        return ResultOk;
    auto * pool = OvraNew<ChannelPool>();
    auto * channels = static_cast<ChannelDSound *>(OVRA_ALLOC((uint32_t)count * sizeof(ChannelDSound)));
    if (!pool || !channels) {
        OvraDelete(pool);
        OVRA_FREE(channels);
        return ResultOutOfMemory;
    }
    *outPool = pool;
    *outChannels = channels;
    OvraResult result = pool->init(count, 0, 0);
    for (int i = 0; i < count; ++i) {
        new (&channels[i]) ChannelDSound();
        channels[i].m_output = s;
        *outCount = i + 1;
        if (result == ResultOk)
            result = pool->setChannel(i, &channels[i], 0);
    }
    return result;
}

void FreePool (ChannelPool ** pool, ChannelDSound ** channels, int32_t * count) {
    if (*pool)
        (*pool)->release();
    *pool = nullptr;
    for (int i = 0; *channels && i < *count; ++i)
        (*channels)[i].~ChannelDSound();
    OVRA_FREE(*channels);
    *channels = nullptr;
    *count = 0;
}

OvraResult GetDriverCapsEx2 (OutputState * state, int index, uint32_t * outCaps, int * outMinRate, int * outMaxRate, int * outSpeakerMode, int * outHw2d, int * outHw3d, int * outHwTotal) {
    OvraResult result = Enumerate(state);
    if (result != ResultOk)
        return result;
    OutputDSound * s = DSoundStateOf(state);
    if (s->m_devices.m_count == 0)
        return ResultOutputInit;
    InitCom(s);
    IDirectSound8 * device = nullptr;
    if (index >= s->m_devices.m_count || FAILED(s->m_create(index < 0 ? nullptr : &s->m_devices.m_guids[index], &device, nullptr))) {
        Close(state);
        return ResultOutputInit;
    }
    DSCAPS caps = {};
    caps.dwSize = sizeof(caps);
    if (FAILED(device->GetCaps(&caps))) {
        device->Release();
        Close(state);
        return ResultOutputInit;
    }
    int hw2d = 0, hw3d = 0;
    Voices(caps, &hw2d, &hw3d);
    int minRate = (int)caps.dwMinSecondarySampleRate, maxRate = (int)caps.dwMaxSecondarySampleRate;
    uint32_t bits = (caps.dwFlags & DSCAPS_EMULDRIVER) ? 0x2 : 0;
    if (hw3d > 0)
        bits |= 0x1;
    else
        minRate = 100, maxRate = 200000;
    if (s->m_directX >= 9)
        bits |= 0xFC;
    DWORD config = 0;
    int mode = outSpeakerMode ? *outSpeakerMode : 0;
    if (SUCCEEDED(device->GetSpeakerConfig(&config)))
        mode = SpeakerModeOfConfig(config, mode);
    device->Release();
    if (outCaps)
        *outCaps |= bits;
    if (outMinRate)
        *outMinRate = minRate;
    if (outMaxRate)
        *outMaxRate = maxRate;
    if (outSpeakerMode)
        *outSpeakerMode = mode;
    if (outHw2d)
        *outHw2d = hw2d;
    if (outHw3d)
        *outHw3d = hw3d;
    if (outHwTotal)
        *outHwTotal = hw2d + hw3d;
    Close(state);
    return ResultOk;
}

OvraResult InitEx (OutputState * state, int driver, uint32_t flags, int * ioRate, int, int *, int *, int dspBufferLength, int dspBufferCount, uint32_t, uint32_t, void * extraDriverData) {
    OvraResult result = Enumerate(state);
    if (result != ResultOk)
        return result;
    OutputDSound * s = DSoundStateOf(state);
    Output * output = OutputFromState(state);
    if (s->m_devices.m_count == 0 || driver >= s->m_devices.m_count || dspBufferLength <= 0 || dspBufferCount <= 0 || !ioRate || *ioRate <= 0)
        return ResultOutputInit;
    InitCom(s);
    s->m_base = output;
    s->m_initFlags = flags;
    s->m_commitPending = false;
    s->m_eaxLevel = 0;
    if ((flags & 0xE00) && !s->m_module3d)
        s->m_module3d = LoadLibraryA("dsound3d.dll");
    if (FAILED(s->m_create(driver < 0 ? nullptr : &s->m_devices.m_guids[driver], &s->m_device, nullptr))) {
        s->m_device = nullptr;
        Close(state);
        return ResultOutputInit;
    }
    HWND window = static_cast<HWND>(extraDriverData);
    s->m_desktopWindow = !window;
    if (!window)
        window = GetDesktopWindow();
    if (FAILED(s->m_device->SetCooperativeLevel(window, DSSCL_PRIORITY))) {
        Close(state);
        return ResultOutputAllocated;
    }
    s->m_speakerMode = output->m_system ? output->m_system->m_speakerMode : 0;
    DSCAPS caps = {};
    caps.dwSize = sizeof(caps);
    if (FAILED(s->m_device->GetCaps(&caps))) {
        Close(state);
        return ResultOutputInit;
    }
    s->m_hwMinFrequency = (float)caps.dwMinSecondarySampleRate;
    s->m_hwMaxFrequency = (float)caps.dwMaxSecondarySampleRate;
    // Without voices of the card's own, 32 of each kind in software.
    int voices2d = 0, voices3d = 0;
    Voices(caps, &voices2d, &voices3d);
    s->m_noHardware2d = caps.dwFreeHwMixingStreamingBuffers == 0;
    s->m_noHardware3d = voices3d == 0;
    if (s->m_noHardware3d) {
        s->m_hwMinFrequency = 100.0f;
        s->m_hwMaxFrequency = 200000.0f;
        voices3d = 32;
    }
    if (output->m_system) {
        const int32_t * limits = output->m_system->m_hardwareLimits;
        if (voices2d < limits[0])
            voices2d = 0;
        if (voices3d < limits[2])
            voices3d = 0;
        voices2d = std::min(voices2d, limits[1]);
        voices3d = std::min(voices3d, limits[3]);
    }
    // The ring holds at least 500 ms.
    s->m_blockLength = dspBufferLength;
    s->m_ringBlocks = (int32_t)DSoundRingBlocks(dspBufferLength, dspBufferCount, *ioRate);
    output->m_extraRingBlocks = s->m_ringBlocks - dspBufferCount;
    DSBUFFERDESC primary = {};
    primary.dwSize = s->m_directX < 8 ? 20 : sizeof(primary);
    primary.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    IDirectSoundBuffer * buffer = nullptr;
    if (FAILED(s->m_device->CreateSoundBuffer(&primary, &buffer, nullptr))) {
        Close(state);
        return ResultOutputCreateBuffer;
    }
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = 44100;
    format.nAvgBytesPerSec = 176400;
    format.nBlockAlign = 4;
    format.wBitsPerSample = 16;
    HRESULT hr = buffer->SetFormat(&format);
    if (hr != DS_OK) {
        buffer->Release();
        Close(state);
        return ResultOutputFormat;
    }
    if (FAILED(buffer->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void **>(&s->m_listener)))) {
        s->m_listener = nullptr;
        voices3d = 0;
    }
    buffer->Release();
    if (voices3d > 0 && !s->m_noHardware3d)
        DSoundDetectEax(s);
    if ((result = MakePool(s, voices2d, &output->m_pool2d, &s->m_channels2d, &s->m_count2d)) != ResultOk || (result = MakePool(s, voices3d, &output->m_pool3d, &s->m_channels3d, &s->m_count3d)) != ResultOk) {
        Close(state);
        return result;
    }
    output->m_hw2d = s->m_count2d;
    output->m_hw3d = s->m_count3d;
    output->m_hwTotal = s->m_count2d + s->m_count3d;
    s->m_sampleMemory = s->m_samplePeak = 0;
    s->m_cachedDoppler = s->m_cachedDistance = s->m_cachedRolloff = -1.0f;
    return ResultOk;
}

OvraResult Close (OutputState * state) {
    OutputDSound * s = DSoundStateOf(state);
    DSoundRecordStop(state);
    DSoundDevicesFree(&s->m_recordDevices);
    OutputFromState(state)->m_recordDriversRead = false;
    DSoundCloseEax(s);
    if (s->m_mixSample)
        s->m_mixSample->release();
    s->m_mixSample = nullptr;
    s->m_mix = nullptr;
    Output * output = OutputFromState(state);
    FreePool(&output->m_pool2d, &s->m_channels2d, &s->m_count2d);
    FreePool(&output->m_pool3d, &s->m_channels3d, &s->m_count3d);
    output->m_hw2d = output->m_hw3d = output->m_hwTotal = 0;
    if (s->m_listener)
        s->m_listener->Release();
    s->m_listener = nullptr;
    if (s->m_device)
        s->m_device->Release();
    s->m_device = nullptr;
    if (s->m_module)
        FreeLibrary(s->m_module);
    s->m_module = nullptr;
    if (s->m_module3d)
        FreeLibrary(s->m_module3d);
    s->m_module3d = nullptr;
    s->m_loaded = false;
    s->m_create = nullptr;
    s->m_enumerate = nullptr;
    DSoundDevicesFree(&s->m_devices);
    OutputFromState(state)->m_driversRead = false;
    return ResultOk;
}

OvraResult GetHandle (OutputState * state, void ** outHandle) {
    if (!outHandle)
        return ResultInvalidParameter;
    *outHandle = DSoundStateOf(state)->m_device;
    return ResultOk;
}

int GetSampleMaxChannels (OutputState *, uint32_t mode, int) {
    return (mode & Mode3d) ? 1 : 8;
}

// The mix buffer: the software format's frames for the whole ring, played
// as a looping 2D buffer at the mix rate.
OvraResult Start (OutputState * state) {
    OutputDSound * s = DSoundStateOf(state);
    Output * output = OutputFromState(state);
    if (!s->m_device)
        return ResultNotInitialised;
    int rate = 0, format = 0, channels = 0, bits = 0;
    OvraResult result = output->m_system->getSoftwareFormat(&rate, &format, &channels, nullptr, nullptr, &bits);
    if (result != ResultOk)
        return result;
    CodecWaveFormat wave = {};
    wave.m_format = (uint32_t)format;
    wave.m_channels = (uint32_t)channels;
    wave.m_frequency = (uint32_t)rate;
    wave.m_lengthPcm = (uint32_t)s->m_ringBlocks * (uint32_t)s->m_blockLength;
    if ((result = DSoundCreateSample(s, DSOUND_MODE_MIX, &wave, &s->m_mixSample)) != ResultOk)
        return result;
    s->m_mix = s->m_mixSample->m_buffer;
    s->m_mixBytes = (uint32_t)s->m_mixSample->m_bytes;
    s->m_frameBytes = (uint32_t)bits / 8 * (uint32_t)channels;
    if ((result = OutputStartMixerThread(output)) != ResultOk)
        return result;
    if (FAILED(s->m_mix->SetVolume(0)) || FAILED(s->m_mix->SetFrequency((DWORD)rate)) || FAILED(s->m_mix->SetPan(0)) || FAILED(s->m_mix->Play(0, 0, DSBPLAY_LOOPING)))
        return ResultOutputDriverCall;
    return ResultOk;
}

OvraResult Stop (OutputState * state) {
    OutputDSound * s = DSoundStateOf(state);
    if (!s->m_mix)
        return ResultNotInitialised;
    s->m_mix->Stop();
    OvraResult result = OutputStopMixerThread(OutputFromState(state));
    if (result != ResultOk)
        return result;
    s->m_mixSample->release();
    s->m_mixSample = nullptr;
    s->m_mix = nullptr;
    return ResultOk;
}

// The write cursor while the ring has blocks beyond the DSP buffer's, so
// the mixer keeps ahead of what DirectSound has committed to play.
OvraResult GetPosition (OutputState * state, uint32_t * outPosition) {
    OutputDSound * s = DSoundStateOf(state);
    if (!s->m_mix || !outPosition || !s->m_frameBytes)
        return ResultInvalidParameter;
    DWORD play = 0, write = 0;
    if (FAILED(s->m_mix->GetCurrentPosition(&play, &write)))
        return ResultOutputDriverCall;
    *outPosition = (OutputFromState(state)->m_extraRingBlocks > 0 ? write : play) / s->m_frameBytes;
    return ResultOk;
}

OvraResult Lock (OutputState * state, uint32_t offset, uint32_t length, void ** outPtr1, void ** outPtr2, uint32_t * outLen1, uint32_t * outLen2) {
    OutputDSound * s = DSoundStateOf(state);
    if (!s->m_mixSample || !s->m_mixBytes)
        return ResultInvalidParameter;
    return s->m_mixSample->LockData(offset % s->m_mixBytes, length, outPtr1, outPtr2, outLen1, outLen2);
}

OvraResult Unlock (OutputState * state, void * ptr1, void * ptr2, uint32_t len1, uint32_t len2) {
    OutputDSound * s = DSoundStateOf(state);
    if (!s->m_mixSample)
        return ResultInvalidParameter;
    return s->m_mixSample->UnlockData(ptr1, ptr2, len1, len2);
}

OvraResult SetReverbProperties (OutputState * state, const void * properties) {
    return DSoundSetReverbEax(DSoundStateOf(state), static_cast<const ReverbEnvironment *>(properties));
}

OvraResult CreateSample (OutputState * state, uint32_t mode, void * waveFormat, void ** ioSample) {
    if (!ioSample)
        return ResultInvalidParameter;
    SampleDSound * sample = static_cast<SampleDSound *>(static_cast<SampleHardware *>(*ioSample));
    OvraResult result = DSoundCreateSample(DSoundStateOf(state), mode, static_cast<const CodecWaveFormat *>(waveFormat), &sample);
    *ioSample = static_cast<SampleHardware *>(sample);
    return result;
}

OvraResult GetSoundRam (OutputState * state, int * outCurrent, int * outMaximum, int * outTotal) {
    const OutputDSound * s = DSoundStateOf(state);
    if (outCurrent)
        *outCurrent = (int)std::min<uint64_t>(s->m_sampleMemory, 0x7FFFFFFF);
    if (outMaximum)
        *outMaximum = (int)std::min<uint64_t>(s->m_samplePeak, 0x7FFFFFFF);
    if (outTotal)
        *outTotal = 0;
    return ResultOk;
}

// The 3D listener, sent when it or the system's 3D settings changed; the
// voices DirectSound cannot place by itself follow it; the deferred
// settings are committed.
OvraResult Update (OutputState * state) {
    OutputDSound * s = DSoundStateOf(state);
    Output * output = OutputFromState(state);
    if (!s->m_listener || !output->m_pool3d)
        return ResultOk;
    SystemI * system = output->m_system;
    const int listeners = system->m_listenerCount;
    Listener one;
    one.m_forward = { 0.0f, 0.0f, 1.0f };
    one.m_up = { 0.0f, 1.0f, 0.0f };
    if (listeners == 1)
        one = system->m_listeners[0];
    const bool changed = system->m_listeners[0].m_moved || system->m_listeners[0].m_turned;
    if (changed || system->m_dopplerScale != s->m_cachedDoppler || system->m_distanceFactor != s->m_cachedDistance || system->m_rolloffScale != s->m_cachedRolloff) {
        const bool leftHanded = (s->m_initFlags & OVRA_INIT_LEFT_HANDED) != 0;
        auto flip = [&] (const OvraVector & v) { return D3DVECTOR{ v.x, v.y, leftHanded ? -v.z : v.z }; };
        DS3DLISTENER p = {};
        p.dwSize = sizeof(p);
        p.vPosition = flip(one.m_position);
        p.vVelocity = flip(one.m_velocity);
        p.vOrientFront = flip(one.m_forward);
        p.vOrientTop = flip(one.m_up);
        p.flDistanceFactor = system->m_distanceFactor > 0.0f ? 1.0f / system->m_distanceFactor : 1.0f;
        p.flRolloffFactor = system->m_rolloffScale;
        p.flDopplerFactor = system->m_dopplerScale;
        if (FAILED(s->m_listener->SetAllParameters(&p, DS3D_DEFERRED)))
            return ResultOutputDriverCall;
        s->m_cachedDoppler = system->m_dopplerScale;
        s->m_cachedDistance = system->m_distanceFactor;
        s->m_cachedRolloff = system->m_rolloffScale;
        s->m_commitPending = true;
        for (int i = 0; i < s->m_count3d; ++i) {
            ChannelDSound & voice = s->m_channels3d[i];
            const ChannelI * channel = voice.m_channel;
            if (!channel)
                continue;
            if (listeners > 1 || ChannelLibraryRolloff(channel) || channel->m_dopplerLevel != 1.0f) {
                OvraResult result = voice.Set3DAttributes();
                if (result != ResultOk)
                    return result;
            }
        }
    }
    if (s->m_commitPending) {
        if (FAILED(s->m_listener->CommitDeferredSettings()))
            return ResultOutputDriverCall;
        s->m_commitPending = false;
    }
    return ResultOk;
}

OutputDescription MakeDescription () {
    OutputDescription d = {};
    d.m_name = "Ovra DirectSound Output";
    d.m_version = OVRA_OUTPUT_VERSION;
    d.m_polling = 1;
    d.m_type = 6;
    d.m_size = (uint32_t)(OVRA_OUTPUT_PLUGIN_OFFSET + sizeof(OutputDSound));
    d.m_getNumDrivers = GetNumDrivers;
    d.m_getDriverInfo = GetDriverInfo;
    d.m_getDriverCapsEx2 = GetDriverCapsEx2;
    d.m_initEx = InitEx;
    d.m_close = Close;
    d.m_getHandle = GetHandle;
    d.m_getPosition = GetPosition;
    d.m_lock = Lock;
    d.m_unlock = Unlock;
    d.m_getSampleMaxChannels = GetSampleMaxChannels;
    d.m_createSample = CreateSample;
    d.m_getSoundRam = GetSoundRam;
    d.m_update = Update;
    d.m_setReverbProperties = SetReverbProperties;
    d.m_start = Start;
    d.m_stop = Stop;
    d.m_getRecordNumDrivers = DSoundGetRecordNumDrivers;
    d.m_getRecordDriverInfo = DSoundGetRecordDriverInfo;
    d.m_recordStart = DSoundRecordStart;
    d.m_recordStop = DSoundRecordStop;
    d.m_getRecordPosition = DSoundGetRecordPosition;
    d.m_recordLock = DSoundRecordLock;
    d.m_recordUnlock = DSoundRecordUnlock;
    return d;
}

const OutputDescription s_description = MakeDescription();

} // namespace

DWORD DSoundChannelMask (int channels) {
    switch (channels) {
        case 1:
            return 0x4;
        case 2:
            return 0x3;
        case 4:
            return 0x33;
        case 5:
            return 0x37;
        case 6:
            return 0x3F;
        case 8:
            return 0x63F;
        default:
            return 0;
    }
}

WAVEFORMATEXTENSIBLE DSoundWaveFormat (int format, int channels, bool extensibleAllowed) {
    static const int s_bits[] = { 0, 8, 16, 24, 32, 32 };
    const int bits = format >= 1 && format <= 5 ? s_bits[format] : 0;
    WAVEFORMATEXTENSIBLE wave = {};
    const bool extensible = extensibleAllowed && (channels > 2 || (format != FormatPcm8 && format != FormatPcm16));
    wave.Format.wFormatTag = extensible ? WAVE_FORMAT_EXTENSIBLE : WAVE_FORMAT_PCM;
    wave.Format.nChannels = (WORD)channels;
    wave.Format.nSamplesPerSec = 44100;
    wave.Format.wBitsPerSample = (WORD)bits;
    wave.Format.nBlockAlign = (WORD)(bits * channels / 8);
    wave.Format.nAvgBytesPerSec = wave.Format.nBlockAlign * 44100u;
    if (extensible) {
        static const GUID s_pcm = { 0x00000001, 0x0000, 0x0010, { 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 } };
        static const GUID s_float = { 0x00000003, 0x0000, 0x0010, { 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 } };
        wave.Format.cbSize = 22;
        wave.Samples.wValidBitsPerSample = (WORD)bits;
        wave.dwChannelMask = DSoundChannelMask(channels);
        wave.SubFormat = format == FormatPcmFloat ? s_float : s_pcm;
    }
    return wave;
}

uint32_t DSoundRingBlocks (int blockLength, int blockCount, int rate) {
    uint32_t blocks = (uint32_t)blockCount;
    while (rate > 0 && blocks * (uint32_t)blockLength * 1000u / (uint32_t)rate < 500u)
        ++blocks;
    return blocks;
}

void DSoundDevicesFree (DSoundDevices * devices) {
    for (int i = 0; i < devices->m_count; ++i)
        if (devices->m_names[i])
            OVRA_FREE(devices->m_names[i]);
    std::memset(devices->m_names, 0, sizeof(devices->m_names));
    devices->m_count = 0;
}

OvraResult DSoundDevicesRead (EnumerateFn enumerate, DSoundDevices * devices, bool * ioRead) {
    if (*ioRead)
        return ResultOk;
    DSoundDevicesFree(devices);
    if (enumerate)
        enumerate(Listed, devices);
    *ioRead = true;
    return ResultOk;
}

OvraResult DSoundDevicesInfo (const DSoundDevices * devices, int index, char * name, int nameLength, void * outGuid) {
    if (index < 0 || index >= devices->m_count)
        return ResultInvalidParameter;
    if (name && nameLength >= 1)
        OutputCopyDriverName(devices->m_names[index], name, nameLength);
    if (outGuid)
        std::memcpy(outGuid, &devices->m_guids[index], sizeof(GUID));
    return ResultOk;
}

const OutputDescription * OutputDSoundDescription () {
    return &s_description;
}

} // namespace ovra
