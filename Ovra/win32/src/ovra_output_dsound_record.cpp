// The DirectSound output's recording: a looping capture buffer of the
// target sound's length and format.
#include "Ovra/src/ovra_format.h"
#include "Ovra/src/ovra_soundi.h"
#include "Ovra/win32/src/ovra_output_dsound.h"
#include "Ovra/win32/src/ovra_output_dsound_local.h"
#include <cstring>

namespace ovra {

namespace {

// Loading comes first because the enumeration entry point is a field of the same state and is read
// after the load. The read flag lives on the Output, not in this state; while it is set, the list
// in m_recordDevices is reused as it stands.
OvraResult Enumerate (OutputState * state) {
    OutputDSound * s = DSoundStateOf(state);
    OvraResult result = DSoundLoad(s);
    if (result != ResultOk)
        return result;
    return DSoundDevicesRead(s->m_captureEnumerate, &s->m_recordDevices, &OutputFromState(state)->m_recordDriversRead);
}

} // namespace

OvraResult DSoundGetRecordNumDrivers (OutputState * state, int * outCount) {
    if (!outCount)
        return ResultInvalidParameter;
    OvraResult result = Enumerate(state);
    *outCount = result == ResultOk ? DSoundStateOf(state)->m_recordDevices.m_count : 0;
    return result;
}

OvraResult DSoundGetRecordDriverInfo (OutputState * state, int index, char * name, int nameLength, void * outGuid) {
    OvraResult result = Enumerate(state);
    return result == ResultOk ? DSoundDevicesInfo(&DSoundStateOf(state)->m_recordDevices, index, name, nameLength, outGuid) : result;
}

// The target, the device list and the create entry point are checked before the running recording
// is stopped, so a call failing on one of those leaves that recording going. Past the stop, each
// failure ends with no capture device, buffer or target held.
OvraResult DSoundRecordStart (OutputState * state, int index, void * target, int loop) {
    auto * sound = static_cast<SoundI *>(target);
    if (!sound)
        return ResultInvalidParameter;
    OutputDSound * s = DSoundStateOf(state);
    OvraResult result = Enumerate(state);
    if (result != ResultOk)
        return result;
    if (!s->m_captureCreate)
        return ResultOutputDriverCall;
    DSoundRecordStop(state);
    // An index outside the list does not fail: it passes a null GUID, which DirectSound takes as
    // the default capture device.
    const GUID * guid = index >= 0 && index < s->m_recordDevices.m_count ? &s->m_recordDevices.m_guids[index] : nullptr;
    if (FAILED(s->m_captureCreate(guid, &s->m_capture, nullptr))) {
        s->m_capture = nullptr;
        return ResultOutputDriverCall;
    }
    uint32_t bytes = 0;
    WAVEFORMATEXTENSIBLE wave = DSoundCaptureFormat((int)sound->m_format, sound->m_channels, (int)sound->m_defaultFrequency);
    // The buffer is as long as the whole target: 44100 mono 16-bit samples make 88200 bytes. A
    // format without a frame size or an empty sound is refused here, before DirectSound sees it.
    if (FormatSamplesToBytes(sound->m_format, (uint32_t)sound->m_channels, sound->m_length, &bytes) != ResultOk || wave.Format.nBlockAlign == 0 || bytes == 0) {
        DSoundRecordStop(state);
        return ResultFormat;
    }
    DSCBUFFERDESC description = {};
    description.dwSize = sizeof(description);
    description.dwBufferBytes = bytes;
    description.lpwfxFormat = &wave.Format;
    if (FAILED(s->m_capture->CreateCaptureBuffer(&description, &s->m_captureBuffer, nullptr))) {
        s->m_captureBuffer = nullptr;
        DSoundRecordStop(state);
        return ResultFormat;
    }
    s->m_recordTarget = sound;
    if (FAILED(s->m_captureBuffer->Start(loop ? DSCBSTART_LOOPING : 0))) {
        DSoundRecordStop(state);
        return ResultOutputDriverCall;
    }
    return ResultOk;
}

// Releases the buffer before the device that created it and clears the pointers, so it can run
// with nothing started, after a half-finished start or twice in a row.
OvraResult DSoundRecordStop (OutputState * state) {
    OutputDSound * s = DSoundStateOf(state);
    if (s->m_captureBuffer) {
        s->m_captureBuffer->Stop();
        s->m_captureBuffer->Release();
    }
    s->m_captureBuffer = nullptr;
    if (s->m_capture)
        s->m_capture->Release();
    s->m_capture = nullptr;
    s->m_recordTarget = nullptr;
    return ResultOk;
}

OvraResult DSoundGetRecordPosition (OutputState * state, uint32_t * outPosition) {
    OutputDSound * s = DSoundStateOf(state);
    auto * sound = static_cast<SoundI *>(s->m_recordTarget);
    DWORD cursor = 0;
    // The second cursor is the read position, up to which the data has been captured; the first,
    // which runs ahead of it, is not asked for.
    if (!s->m_captureBuffer || !sound || FAILED(s->m_captureBuffer->GetCurrentPosition(nullptr, &cursor)))
        return ResultOutputDriverCall;
    uint32_t bytes = 0;
    OvraResult result = FormatSamplesToBytes(sound->m_format, (uint32_t)sound->m_channels, sound->m_length, &bytes);
    if (result != ResultOk)
        return result;
    if (outPosition)
        *outPosition = 0;
    if (cursor >= bytes)
        return ResultOutputDriverCall;
    if (outPosition)
        *outPosition = DSoundCaptureFrames(cursor, (int)sound->m_format, sound->m_channels);
    return ResultOk;
}

// A lock or unlock DirectSound refuses says so.
OvraResult DSoundRecordLock (OutputState * state, uint32_t offset, uint32_t length, void ** outPtr1, void ** outPtr2, uint32_t * outLen1, uint32_t * outLen2) {
    OutputDSound * s = DSoundStateOf(state);
    if (!s->m_captureBuffer || !outPtr1 || !outLen1)
        return ResultInvalidParameter;
    void * p2 = nullptr;
    DWORD l1 = 0, l2 = 0;
    if (FAILED(s->m_captureBuffer->Lock(offset, length, outPtr1, &l1, &p2, &l2, 0)))
        return ResultOutputDriverCall;
    *outLen1 = l1;
    if (outPtr2)
        *outPtr2 = p2;
    if (outLen2)
        *outLen2 = l2;
    return ResultOk;
}

OvraResult DSoundRecordUnlock (OutputState * state, void * ptr1, void * ptr2, uint32_t len1, uint32_t len2) {
    OutputDSound * s = DSoundStateOf(state);
    if (!s->m_captureBuffer)
        return ResultInvalidParameter;
    return SUCCEEDED(s->m_captureBuffer->Unlock(ptr1, len1, ptr2, len2)) ? ResultOk : ResultOutputDriverCall;
}

// Takes the sample width from DSoundWaveFormat and rewrites the rest for capture: 16-bit mono at
// 44100 Hz gives 2 bytes a frame and 88200 a second. The speaker mask is reset to 0, which assigns
// the channels to no speakers.
WAVEFORMATEXTENSIBLE DSoundCaptureFormat (int format, int channels, int rate) {
    WAVEFORMATEXTENSIBLE wave = DSoundWaveFormat(format, channels, true);
    const int bits = wave.Format.wBitsPerSample;
    wave.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    wave.Format.nSamplesPerSec = (DWORD)rate;
    wave.Format.nBlockAlign = (WORD)(bits * channels / 8);
    wave.Format.nAvgBytesPerSec = (DWORD)rate * wave.Format.nBlockAlign;
    // The bytes that follow the plain WAVEFORMATEX: 2 for the valid bits, 4 for the mask and 16
    // for the subformat GUID.
    wave.Format.cbSize = 22;
    wave.Samples.wValidBitsPerSample = (WORD)bits;
    wave.dwChannelMask = 0;
    static const GUID s_pcm = { 0x00000001, 0x0000, 0x0010, { 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 } };
    static const GUID s_float = { 0x00000003, 0x0000, 0x0010, { 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 } };
    wave.SubFormat = format == FormatPcmFloat ? s_float : s_pcm;
    return wave;
}

// Division drops an incomplete frame: 1003 bytes of 16-bit stereo are 250 frames. A frame size of
// 0 gives 0 instead of a division by it.
uint32_t DSoundCaptureFrames (uint32_t bytes, int format, int channels) {
    WAVEFORMATEXTENSIBLE wave = DSoundWaveFormat(format, channels, true);
    return wave.Format.nBlockAlign ? bytes / wave.Format.nBlockAlign : 0;
}

} // namespace ovra
