#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_channel_hardware.h"
#include "Ovra/src/ovra_channeli.h"
#include "Ovra/src/ovra_format.h"
#include "Ovra/src/ovra_output.h"
#include "Ovra/src/ovra_sound_sample.h"
#include "Ovra/src/ovra_systemi.h"
#include "Ovra/win32/src/ovra_output_dsound.h"
#include "Ovra/win32/src/ovra_output_dsound_local.h"
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>
#include <windows.h>

using namespace ovra;

namespace {

TEST(DSound, TheMixBufferHoldsFiveHundredMilliseconds) {
    struct Case {
        int length, count, rate;
        uint32_t blocks;
    };
    const Case cases[] = { { 1024, 4, 48000, 24 }, { 1024, 4, 44100, 22 }, { 1024, 30, 48000, 30 }, { 512, 2, 8000, 8 } };
    for (const Case & c : cases)
        EXPECT_EQ(DSoundRingBlocks(c.length, c.count, c.rate), c.blocks) << c.rate << " " << c.count;
}

TEST(DSound, BuffersBeyondEightAndSixteenBitStereoAreExtensible) {
    struct Case {
        int format, channels;
        bool allowed;
        WORD tag;
        DWORD mask;
        uint32_t subFormat;
    };
    const Case cases[] = {
        { FormatPcm16, 2, true, WAVE_FORMAT_PCM, 0, 0 },
        { FormatPcm8, 1, true, WAVE_FORMAT_PCM, 0, 0 },
        { FormatPcmFloat, 2, true, WAVE_FORMAT_EXTENSIBLE, 0x3, 3 },
        { FormatPcm16, 6, true, WAVE_FORMAT_EXTENSIBLE, 0x3F, 1 },
        { FormatPcm16, 8, true, WAVE_FORMAT_EXTENSIBLE, 0x63F, 1 },
        { FormatPcmFloat, 2, false, WAVE_FORMAT_PCM, 0, 0 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.format * 100 + c.channels);
        WAVEFORMATEXTENSIBLE wave = DSoundWaveFormat(c.format, c.channels, c.allowed);
        EXPECT_EQ(wave.Format.wFormatTag, c.tag);
        EXPECT_EQ(wave.Format.nSamplesPerSec, 44100u);
        EXPECT_EQ(wave.Format.nBlockAlign, wave.Format.wBitsPerSample * c.channels / 8);
        if (c.tag == WAVE_FORMAT_EXTENSIBLE) {
            EXPECT_EQ(wave.dwChannelMask, c.mask);
            EXPECT_EQ(wave.SubFormat.Data1, c.subFormat);
            EXPECT_EQ(wave.Format.cbSize, 22);
        }
    }
}

// DirectSound under the tests' ALSA null sink.
class DSoundDevice : public ::testing::Test {
protected:
    void SetUp () override {
        ASSERT_EQ(OvraSystemCreate(&m_system), ResultOk);
        ASSERT_EQ(OvraSystemSetOutput(m_system, 6), ResultOk);
    }
    void TearDown () override { EXPECT_EQ(OvraSystemRelease(m_system), ResultOk); }
    OvraSystemHandle m_system = nullptr;
};

TEST_F(DSoundDevice, ListsItsDevicesButNotThePrimaryDriver) {
    EXPECT_STREQ(m_system->m_output->m_description.m_name, "Ovra DirectSound Output");
    int count = 0;
    ASSERT_EQ(m_system->getNumDrivers(&count), ResultOk);
    std::printf("DirectSound devices: %d\n", count);
    ASSERT_GE(count, 1);
    for (int i = 0; i < count; ++i) {
        char name[128] = {};
        GUID guid = {};
        ASSERT_EQ(m_system->getDriverInfo(i, name, sizeof(name), &guid), ResultOk);
        std::printf("device %d: \"%s\"\n", i, name);
        EXPECT_STRNE(name, "Primary Sound Driver");
    }
    char name[8] = {};
    EXPECT_EQ(m_system->getDriverInfo(count, name, sizeof(name), nullptr), ResultInvalidParameter);
    uint32_t caps = 0;
    int low = 0, high = 0, mode = 0;
    ASSERT_EQ(m_system->getDriverCaps(0, &caps, &low, &high, &mode), ResultOk);
    std::printf("caps 0x%x, %d..%d Hz, speaker mode %d\n", caps, low, high, mode);
    EXPECT_EQ(caps & 0xFC, 0xFCu); // d3d9.dll is there
    // The query leaves the device closed: the list is read again.
    ASSERT_EQ(m_system->getNumDrivers(&count), ResultOk);
    EXPECT_GE(count, 1);
}

TEST_F(DSoundDevice, TheMixBufferPlaysInRealTime) {
    ASSERT_EQ(OvraSystemSetDSPBufferSize(m_system, 1024, 4), ResultOk);
    ASSERT_EQ(OvraSystemInit(m_system, 4, 0, nullptr), ResultOk);
    const int rate = m_system->m_outputRate;
    EXPECT_EQ((uint32_t)m_system->m_output->m_extraRingBlocks, DSoundRingBlocks(1024, 4, rate) - 4);
    void * handle = nullptr;
    ASSERT_EQ(m_system->m_output->m_description.m_getHandle(&m_system->m_output->m_state, &handle), ResultOk);
    EXPECT_NE(handle, nullptr);
    uint32_t t0 = GetTickCount();
    for (int i = 0; i < 300 && m_system->m_sampleClock < (uint64_t)rate / 2; ++i)
        Sleep(10);
    std::printf("%d frames mixed in %u ms\n", rate / 2, (unsigned)(GetTickCount() - t0));
    EXPECT_GE(m_system->m_sampleClock, (uint64_t)rate / 2);
    ASSERT_EQ(m_system->close(), ResultOk);
}

TEST(DSound, TheCaptureFormatIsAlwaysExtensibleAtTheTargetsRate) {
    WAVEFORMATEXTENSIBLE wave = DSoundCaptureFormat(FormatPcm16, 1, 44100);
    EXPECT_EQ(wave.Format.wFormatTag, WAVE_FORMAT_EXTENSIBLE);
    EXPECT_EQ(wave.Format.nBlockAlign, 2);
    EXPECT_EQ(wave.Format.nAvgBytesPerSec, 88200u);
    EXPECT_EQ(wave.Format.nSamplesPerSec, 44100u);
    EXPECT_EQ(wave.dwChannelMask, 0u);
    EXPECT_EQ(wave.SubFormat.Data1, 1u);
    EXPECT_EQ(DSoundCaptureFormat(FormatPcmFloat, 2, 48000).SubFormat.Data1, 3u);
    EXPECT_EQ(DSoundCaptureFrames(1000, FormatPcm16, 1), 500u);
    EXPECT_EQ(DSoundCaptureFrames(1000, FormatPcm16, 2), 250u);
}

TEST_F(DSoundDevice, CapturesIntoALoopingBufferOfTheTargetsLength) {
    ASSERT_EQ(OvraSystemInit(m_system, 4, 0, nullptr), ResultOk);
    const OutputDescription & d = m_system->m_output->m_description;
    OutputState * s = &m_system->m_output->m_state;
    int count = -1;
    ASSERT_EQ(d.m_getRecordNumDrivers(s, &count), ResultOk);
    EXPECT_EQ(d.m_getRecordNumDrivers(s, nullptr), ResultInvalidParameter);
    std::printf("DirectSound capture devices: %d\n", count);
    ASSERT_GE(count, 1);
    char name[64] = {};
    ASSERT_EQ(d.m_getRecordDriverInfo(s, 0, name, sizeof(name), nullptr), ResultOk);
    std::printf("capture 0: \"%s\"\n", name);
    EXPECT_EQ(d.m_getRecordDriverInfo(s, count, name, sizeof(name), nullptr), ResultInvalidParameter);
    OvraCreateSoundInfo info = {};
    info.size = sizeof(info);
    info.length = 88200;
    info.channels = 1;
    info.defaultFrequency = 44100;
    info.format = FormatPcm16;
    std::vector<int16_t> data(44100, 0);
    OvraSoundHandle sound = nullptr;
    ASSERT_EQ(OvraSystemCreateSound(m_system, data.data(), ModeOpenMemory | ModeOpenRaw | ModeSoftware | Mode2d, &info, &sound), ResultOk);
    EXPECT_EQ(d.m_recordStart(s, 0, nullptr, 1), ResultInvalidParameter);
    ASSERT_EQ(d.m_recordStart(s, 0, sound, 1), ResultOk);
    // Under the null sink the capture buffer starts but its cursors stay
    // at 0: the position is read, and inside the target.
    uint32_t position = 99999;
    Sleep(50);
    ASSERT_EQ(d.m_getRecordPosition(s, &position), ResultOk);
    std::printf("capture position %u after 50 ms\n", position);
    EXPECT_LT(position, 44100u);
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t l1 = 0, l2 = 0;
    ASSERT_EQ(d.m_recordLock(s, 88000, 400, &p1, &p2, &l1, &l2), ResultOk);
    EXPECT_EQ(l1, 200u); // the buffer is the target's 88200 bytes
    EXPECT_EQ(l2, 200u);
    ASSERT_EQ(d.m_recordUnlock(s, p1, p2, l1, l2), ResultOk);
    ASSERT_EQ(d.m_recordStop(s), ResultOk);
    EXPECT_EQ(d.m_getRecordPosition(s, &position), ResultOutputDriverCall);
    ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
}

} // namespace

namespace {

TEST(DSound, GainsAndPansBecomeMillibels) {
    struct Case {
        float gain;
        int format;
        LONG volume;
    };
    const Case volumes[] = { { 1.0f, FormatPcm16, 0 }, { 0.5f, FormatPcm16, -602 }, { 0.0f, FormatPcmFloat, -8000 }, { 0.0f, FormatPcm16, -10000 }, { 1e-7f, FormatPcm16, -10000 } };
    for (const Case & c : volumes)
        EXPECT_EQ(DSoundVolume(c.gain, c.format), c.volume) << c.gain << " " << c.format;
    const float pans[] = { -1.0f, 0.0f, 1.0f, 0.5f, -0.5f };
    const LONG expected[] = { -10000, 0, 10000, 602, -602 };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(DSoundPan(pans[i]), expected[i]) << pans[i];
}

// A system on Wine's DirectSound: no voices of the card's own, so 32
// software-located ones of each kind.
class DSoundVoices : public ::testing::Test {
protected:
    void SetUp () override {
        ASSERT_EQ(OvraSystemCreate(&m_system), ResultOk);
        ASSERT_EQ(OvraSystemSetOutput(m_system, 6), ResultOk);
        ASSERT_EQ(OvraSystemInit(m_system, 64, 0, nullptr), ResultOk);
        m_state = DSoundStateOf(&m_system->m_output->m_state);
    }
    void TearDown () override { EXPECT_EQ(OvraSystemRelease(m_system), ResultOk); }

    OvraSoundHandle makeSound (uint32_t mode, int format, int channels, uint32_t frames) {
        OvraCreateSoundInfo info = {};
        info.size = sizeof(info);
        info.channels = channels;
        info.defaultFrequency = 22050;
        info.format = format;
        uint32_t bytes = 0;
        EXPECT_EQ(FormatSamplesToBytes((uint32_t)format, (uint32_t)channels, frames, &bytes), ResultOk);
        info.length = bytes;
        OvraSoundHandle sound = nullptr;
        EXPECT_EQ(OvraSystemCreateSound(m_system, nullptr, mode | ModeOpenUser, &info, &sound), ResultOk);
        return sound;
    }
    static ChannelDSound * voiceOf (OvraChannelHandle handle) {
        ChannelI * channel = nullptr;
        if (ChannelFromHandle(handle, &channel) != ResultOk || !channel->m_realIsHardware)
            return nullptr;
        return static_cast<ChannelDSound *>(channel->m_real);
    }

    OvraSystemHandle m_system = nullptr;
    DSoundState * m_state = nullptr;
};

TEST_F(DSoundVoices, HardwareSoundsPlayOnTheOutputsVoicesAndCountTheirMemory) {
    int count2d = 0, count3d = 0, total = 0;
    ASSERT_EQ(OvraSystemGetHardwareChannels(m_system, &count2d, &count3d, &total), ResultOk);
    EXPECT_EQ(count2d, 32);
    EXPECT_EQ(count3d, 32);
    EXPECT_EQ(total, 64);
    EXPECT_TRUE(m_state->m_noHardware3d);
    OvraSoundHandle sound = makeSound(ModeHardware | Mode2d, FormatPcm16, 2, 1000);
    ASSERT_NE(sound, nullptr);
    auto * sample = static_cast<SoundSample *>(sound);
    ASSERT_NE(sample->m_hardware, nullptr);
    EXPECT_EQ(sample->m_sample, nullptr);
    EXPECT_EQ(m_state->m_sampleMemory - m_state->m_mixSample->m_bytes, 4000u);
    OvraSoundHandle software = makeSound(ModeSoftware | Mode2d, FormatPcm16, 2, 1000);
    EXPECT_EQ(static_cast<SoundSample *>(software)->m_hardware, nullptr);

    // 32 voices; the channels past them are virtual.
    std::vector<OvraChannelHandle> channels;
    for (int i = 0; i < 33; ++i) {
        OvraChannelHandle channel = 0;
        ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &channel), ResultOk) << i;
        channels.push_back(channel);
    }
    ChannelDSound * voice = voiceOf(channels[0]);
    ASSERT_NE(voice, nullptr);
    EXPECT_NE(voice->m_buffer, static_cast<SampleDSound *>(sample->m_hardware)->m_buffer); // a duplicate
    EXPECT_EQ(voiceOf(channels[32]), nullptr);
    bool isVirtual = false;
    ChannelI * last = nullptr;
    ASSERT_EQ(ChannelFromHandle(channels[32], &last), ResultOk);
    EXPECT_EQ(ChannelIsVirtual(last, &isVirtual), ResultOk);
    EXPECT_TRUE(isVirtual);

    // A freed voice takes the virtual channel back at the next update.
    EXPECT_EQ(OvraChannelStop(channels[0]), ResultOk);
    EXPECT_EQ(OvraSystemUpdate(m_system), ResultOk);
    EXPECT_NE(voiceOf(channels[32]), nullptr);

    EXPECT_EQ(OvraSoundRelease(sound), ResultOk);
    EXPECT_EQ(m_state->m_sampleMemory, m_state->m_mixSample->m_bytes);
    EXPECT_EQ(OvraSoundRelease(software), ResultOk);
}

TEST_F(DSoundVoices, VolumeFrequencyAndPanReachTheBuffer) {
    OvraSoundHandle sound = makeSound(ModeHardware | Mode2d, FormatPcm16, 1, 2205);
    OvraChannelHandle channel = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &channel), ResultOk);
    ChannelDSound * voice = voiceOf(channel);
    ASSERT_NE(voice, nullptr);
    LONG value = 1;
    DWORD frequency = 0;
    EXPECT_EQ(OvraChannelSetVolume(channel, 0.5f), ResultOk);
    voice->m_buffer->GetVolume(&value);
    EXPECT_EQ(value, -602);
    EXPECT_EQ(OvraChannelSetVolume(channel, 0.0f), ResultOk);
    voice->m_buffer->GetVolume(&value);
    EXPECT_EQ(value, -10000);
    EXPECT_EQ(OvraChannelSetPan(channel, 0.5f), ResultOk);
    voice->m_buffer->GetPan(&value);
    EXPECT_EQ(value, 602);
    EXPECT_EQ(OvraChannelSetFrequency(channel, 11025.7f), ResultOk);
    voice->m_buffer->GetFrequency(&frequency);
    EXPECT_EQ(frequency, 11025u);
    // Past the voice's range it plays at its edge.
    EXPECT_EQ(OvraChannelSetFrequency(channel, 10.0f), ResultOk);
    voice->m_buffer->GetFrequency(&frequency);
    EXPECT_EQ(frequency, 100u);
    ChannelI * object = nullptr;
    ASSERT_EQ(ChannelFromHandle(channel, &object), ResultOk);
    EXPECT_EQ(ChannelSetPosition(object, 100, TimeUnitPcm), ResultOk);
    unsigned position = 0;
    EXPECT_EQ(OvraChannelGetPosition(channel, &position, TimeUnitPcmBytes), ResultOk);
    EXPECT_GE(position, 200u);
    EXPECT_EQ(OvraSoundRelease(sound), ResultOk);
}

TEST_F(DSoundVoices, AThreeDimensionalVoiceRefusesPan) {
    OvraSoundHandle sound = makeSound(ModeHardware | Mode3d, FormatPcm16, 1, 2205);
    OvraChannelHandle channel = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &channel), ResultOk);
    ChannelDSound * voice = voiceOf(channel);
    ASSERT_NE(voice, nullptr);
    EXPECT_NE(voice->m_buffer3d, nullptr);
    EXPECT_EQ(OvraChannelSetPan(channel, 0.5f), ResultFormat);
    EXPECT_EQ(OvraSoundRelease(sound), ResultOk);
}

TEST_F(DSoundVoices, APausedStartStaysSilentAndLoopsOnlyWhileLoopsRemain) {
    OvraSoundHandle sound = makeSound(ModeHardware | Mode2d | ModeLoopNormal, FormatPcm16, 1, 22050);
    for (int loops : { -1, 0 }) {
        OvraChannelHandle channel = 0;
        ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 1, &channel), ResultOk);
        ChannelDSound * voice = voiceOf(channel);
        ASSERT_NE(voice, nullptr);
        DWORD status = 0;
        voice->m_buffer->GetStatus(&status);
        EXPECT_EQ(status & DSBSTATUS_PLAYING, 0u);
        int playing = 0;
        EXPECT_EQ(OvraChannelIsPlaying(channel, &playing), ResultOk);
        EXPECT_EQ(playing, 1); // waiting, not ended
        EXPECT_EQ(OvraChannelSetLoopCount(channel, loops), ResultOk);
        EXPECT_EQ(OvraChannelSetPaused(channel, 0), ResultOk);
        voice->m_buffer->GetStatus(&status);
        EXPECT_NE(status & DSBSTATUS_PLAYING, 0u) << loops;
        EXPECT_EQ((status & DSBSTATUS_LOOPING) != 0, loops != 0) << loops;
        EXPECT_EQ(OvraChannelStop(channel), ResultOk);
    }
    EXPECT_EQ(OvraSoundRelease(sound), ResultOk);
}

TEST_F(DSoundVoices, WithTwoListenersEveryVoiceSitsAheadAtItsDistance) {
    OvraSoundHandle sound = makeSound(ModeHardware | Mode3d | ModeLoopNormal, FormatPcm16, 1, 2205);
    OvraChannelHandle channel = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &channel), ResultOk);
    ChannelDSound * voice = voiceOf(channel);
    ASSERT_NE(voice, nullptr);
    m_system->m_listenerCount = 2;
    const OvraVector first = { 0.0f, 0.0f, 0.0f }, second = { 10.0f, 0.0f, 0.0f };
    ASSERT_EQ(OvraSystemSet3DListenerAttributes(m_system, 0, &first, nullptr, nullptr, nullptr), ResultOk);
    ASSERT_EQ(OvraSystemSet3DListenerAttributes(m_system, 1, &second, nullptr, nullptr, nullptr), ResultOk);
    const OvraVector at = { 7.0f, 0.0f, 0.0f }, velocity = { 1.0f, 2.0f, 3.0f };
    ASSERT_EQ(OvraChannelSet3DAttributes(channel, &at, &velocity), ResultOk);
    ASSERT_EQ(OvraSystemUpdate(m_system), ResultOk);
    DS3DBUFFER p = {};
    p.dwSize = sizeof(p);
    ASSERT_EQ(voice->m_buffer3d->GetAllParameters(&p), DS_OK);
    EXPECT_FLOAT_EQ(p.vPosition.x, 0.0f);
    EXPECT_FLOAT_EQ(p.vPosition.z, 3.0f);
    EXPECT_FLOAT_EQ(p.vVelocity.x, 0.0f);
    EXPECT_FLOAT_EQ(p.vVelocity.z, 0.0f);
    m_system->m_listenerCount = 1;
    ASSERT_EQ(OvraChannelSet3DAttributes(channel, &at, &velocity), ResultOk);
    ASSERT_EQ(OvraSystemUpdate(m_system), ResultOk);
    ASSERT_EQ(voice->m_buffer3d->GetAllParameters(&p), DS_OK);
    EXPECT_FLOAT_EQ(p.vPosition.x, 7.0f);
    EXPECT_FLOAT_EQ(p.vVelocity.z, 3.0f);
    EXPECT_EQ(OvraSoundRelease(sound), ResultOk);
}

TEST_F(DSoundVoices, EightBitDataIsFlippedOnTheWayInAndOut) {
    OvraSoundHandle sound = makeSound(ModeHardware | Mode2d, FormatPcm8, 1, 64);
    auto * sample = static_cast<SampleDSound *>(static_cast<SoundSample *>(sound)->m_hardware);
    ASSERT_NE(sample, nullptr);
    auto raw = [&] (uint32_t offset) {
        void *p1 = nullptr, *p2 = nullptr;
        DWORD l1 = 0, l2 = 0;
        EXPECT_EQ(sample->m_buffer->Lock(0, 64, &p1, &l1, &p2, &l2, 0), DS_OK);
        uint8_t byte = static_cast<uint8_t *>(p1)[offset];
        sample->m_buffer->Unlock(p1, l1, p2, l2);
        return byte;
    };
    EXPECT_EQ(raw(0), 0x80); // silence, unsigned
    void *p1 = nullptr, *p2 = nullptr;
    unsigned l1 = 0, l2 = 0;
    ASSERT_EQ(OvraSoundLock(sound, 0, 64, &p1, &p2, &l1, &l2), ResultOk);
    ASSERT_EQ(l1, 64u);
    EXPECT_EQ(static_cast<int8_t *>(p1)[5], 0); // silence, signed
    static_cast<int8_t *>(p1)[0] = 100;
    static_cast<int8_t *>(p1)[1] = -100;
    ASSERT_EQ(OvraSoundUnlock(sound, p1, p2, l1, l2), ResultOk);
    EXPECT_EQ(raw(0), 100 + 128);
    EXPECT_EQ(raw(1), 28);
    // Bytes locked and left alone keep their value.
    ASSERT_EQ(OvraSoundLock(sound, 0, 64, &p1, &p2, &l1, &l2), ResultOk);
    EXPECT_EQ(static_cast<int8_t *>(p1)[0], 100);
    ASSERT_EQ(OvraSoundUnlock(sound, p1, p2, l1, l2), ResultOk);
    EXPECT_EQ(raw(0), 100 + 128);
    EXPECT_EQ(raw(1), 28);
    EXPECT_EQ(OvraSoundRelease(sound), ResultOk);
}

TEST_F(DSoundVoices, SamplesDirectSoundCannotHoldAreRefused) {
    struct Case {
        uint32_t mode;
        int format, channels;
        OvraResult result;
    };
    const Case cases[] = {
        { Mode3d, FormatPcm16, 6, ResultFormat },
        { Mode3d, FormatPcmFloat, 1, ResultFormat },
        { Mode2d, FormatPcmFloat, 6, ResultOk },
        { Mode2d, FormatPcm16, 2, ResultOk },
    };
    for (const Case & c : cases) {
        CodecWaveFormat wave = {};
        wave.m_format = (uint32_t)c.format;
        wave.m_channels = (uint32_t)c.channels;
        wave.m_frequency = 44100;
        wave.m_lengthPcm = 100;
        SampleDSound * sample = nullptr;
        EXPECT_EQ(DSoundCreateSample(m_state, c.mode | ModeHardware, &wave, &sample), c.result) << c.mode << " " << c.format << " " << c.channels;
        EXPECT_EQ(sample != nullptr, c.result == ResultOk);
        if (sample)
            sample->release();
    }
    // Too long for DirectSound: refused, not wrapped to a small buffer.
    CodecWaveFormat wave = {};
    wave.m_format = FormatPcm16;
    wave.m_channels = 2;
    wave.m_lengthPcm = 0x40000000;
    SampleDSound * sample = nullptr;
    EXPECT_EQ(DSoundCreateSample(m_state, Mode2d, &wave, &sample), ResultOutOfMemory);
    EXPECT_EQ(sample, nullptr);
}

} // namespace
