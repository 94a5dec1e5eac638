/*
 * Checks the DirectSound output at three depths: format and level arithmetic, playback and capture
 * through a device, and EAX traffic against a scripted property set. The device fixtures create a
 * system, select output 6 and release the system at the end; DSoundVoices also initialises it and
 * exposes the output's own state, on which DSoundEax builds. Tests act mostly through the
 * library's calls and read the result back from the DirectSound buffers or from the writes the
 * script recorded. Sounds go before their system, and sample memory is compared with the mix
 * buffer's share, which stays counted.
 */
#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_channel_hardware.h"
#include "Ovra/src/ovra_channeli.h"
#include "Ovra/src/ovra_format.h"
#include "Ovra/src/ovra_output.h"
#include "Ovra/src/ovra_sound_sample.h"
#include "Ovra/src/ovra_stream.h"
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

// Half a second at 48000 Hz is 24000 frames, or 23.4 blocks of 1024, rounded up to 24; at 44100 Hz
// 21.5 becomes 22. The third case already asks for 30 blocks and keeps them, so the half second is
// a minimum and not a cap. At 8000 Hz 4000 frames need 8 blocks of 512.
TEST(DSound, TheMixBufferHoldsFiveHundredMilliseconds) {
    struct Case {
        int length, count, rate;
        uint32_t blocks;
    };
    const Case cases[] = { { 1024, 4, 48000, 24 }, { 1024, 4, 44100, 22 }, { 1024, 30, 48000, 30 }, { 512, 2, 8000, 8 } };
    for (const Case & c : cases)
        EXPECT_EQ(DSoundRingBlocks(c.length, c.count, c.rate), c.blocks) << c.rate << " " << c.count;
}

// Channel count and sample format each force the extensible form by themselves: stereo float and
// six-channel 16-bit both take it. The last case shows that the flag wins over both, leaving float
// with the plain tag.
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
        // Names the failing case in one number: the format times 100 plus the channels.
        SCOPED_TRACE(c.format * 100 + c.channels);
        WAVEFORMATEXTENSIBLE wave = DSoundWaveFormat(c.format, c.channels, c.allowed);
        EXPECT_EQ(wave.Format.wFormatTag, c.tag);
        EXPECT_EQ(wave.Format.nSamplesPerSec, 44100u);
        EXPECT_EQ(wave.Format.nBlockAlign, wave.Format.wBitsPerSample * c.channels / 8);
        // The mask and the subformat lie past the plain header, so they are compared where the tag
        // says they are present; the zeros in the other cases are fillers.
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
    // Stops short of OvraSystemInit, so that a test can query drivers on a closed device or set
    // the DSP buffer size, which has to come before the init. A failed assertion here skips the
    // test's body, but TearDown still runs.
    void SetUp () override {
        ASSERT_EQ(OvraSystemCreate(&m_system), ResultOk);
        ASSERT_EQ(OvraSystemSetOutput(m_system, 6), ResultOk);
    }
    void TearDown () override { EXPECT_EQ(OvraSystemRelease(m_system), ResultOk); }
    OvraSystemHandle m_system = nullptr;
};

// The description's name proves that output 6 is the DirectSound one before anything else is read
// from it. The primary driver is an alias for the default device, so listing it would show one
// device twice.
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
    // The count itself is the first index past the list and must be refused, not answered with the
    // last device.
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

// Compares the ring the output really made with the helper's figure. The output reports only the
// blocks added to the DSP buffer's own 4, so at 48000 Hz, where the ring has 24, it reports 20.
TEST_F(DSoundDevice, TheMixBufferPlaysInRealTime) {
    ASSERT_EQ(OvraSystemSetDSPBufferSize(m_system, 1024, 4), ResultOk);
    ASSERT_EQ(OvraSystemInit(m_system, 4, 0, nullptr), ResultOk);
    const int rate = m_system->m_outputRate;
    EXPECT_EQ((uint32_t)m_system->m_output->m_extraRingBlocks, DSoundRingBlocks(1024, 4, rate) - 4);
    void * handle = nullptr;
    ASSERT_EQ(m_system->m_output->m_description.m_getHandle(&m_system->m_output->m_state, &handle), ResultOk);
    EXPECT_NE(handle, nullptr);
    uint32_t t0 = GetTickCount();
    // Waits for half a second of mixed audio but gives up after 300 sleeps of 10 ms, so a stalled
    // mixer fails the check below instead of hanging the run.
    for (int i = 0; i < 300 && m_system->m_sampleClock < (uint64_t)rate / 2; ++i)
        Sleep(10);
    std::printf("%d frames mixed in %u ms\n", rate / 2, (unsigned)(GetTickCount() - t0));
    EXPECT_GE(m_system->m_sampleClock, (uint64_t)rate / 2);
    ASSERT_EQ(m_system->close(), ResultOk);
}

// One 16-bit channel is 2 bytes a frame, hence 2 x 44100 = 88200 bytes a second, and 1000 captured
// bytes are 500 frames in mono and 250 in stereo. The subformat tells integer samples (1) from
// float (3), as the tag is the same for both.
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

// Walks a recording through its whole life by the output's description table: count, name, start,
// position, lock, unlock and stop. The order matters, since position and lock need the capture
// buffer that start makes and stop releases.
TEST_F(DSoundDevice, CapturesIntoALoopingBufferOfTheTargetsLength) {
    ASSERT_EQ(OvraSystemInit(m_system, 4, 0, nullptr), ResultOk);
    const OutputDescription & d = m_system->m_output->m_description;
    OutputState * s = &m_system->m_output->m_state;
    // Starts at -1, so that a call returning success without storing a count fails the check for
    // at least one device.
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
    // The length is in bytes: the 44100 samples of data at 2 bytes each. The same figure becomes
    // the size of the capture buffer.
    info.length = 88200;
    info.channels = 1;
    info.defaultFrequency = 44100;
    info.format = FormatPcm16;
    std::vector<int16_t> data(44100, 0);
    OvraSoundHandle sound = nullptr;
    ASSERT_EQ(OvraSystemCreateSound(m_system, data.data(), ModeOpenMemory | ModeOpenRaw | ModeSoftware | Mode2d, &info, &sound), ResultOk);
    // A missing target is refused before a capture device is opened, so the real start after it
    // begins from a clean state.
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
    // Crosses the end on purpose: from 88000 there are 200 bytes left of 88200, and the other 200
    // of the 400 come from the start of the buffer as the second range.
    ASSERT_EQ(d.m_recordLock(s, 88000, 400, &p1, &p2, &l1, &l2), ResultOk);
    EXPECT_EQ(l1, 200u); // the buffer is the target's 88200 bytes
    EXPECT_EQ(l2, 200u);
    ASSERT_EQ(d.m_recordUnlock(s, p1, p2, l1, l2), ResultOk);
    ASSERT_EQ(d.m_recordStop(s), ResultOk);
    // Stopping drops the capture buffer, so there is no longer a cursor to report and the call
    // fails instead of returning the last position.
    EXPECT_EQ(d.m_getRecordPosition(s, &position), ResultOutputDriverCall);
    // The sound goes after the stop because the output keeps a plain pointer to its target while
    // recording.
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
        // The state belongs to the system's output, so this pointer must not be used after
        // TearDown releases the system.
        m_state = DSoundStateOf(&m_system->m_output->m_state);
    }
    void TearDown () override { EXPECT_EQ(OvraSystemRelease(m_system), ResultOk); }

    // Makes a sound of the given number of frames with no source data behind it: ModeOpenUser
    // takes the length and format from info. The length there is in bytes, hence the conversion
    // first. The checks are EXPECT because googletest's fatal assertions need a function returning
    // void; on failure the caller gets a null handle.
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
    // Null for a stale handle and for a channel that plays virtually or in software, so tests use
    // it both to fetch a voice and to ask whether there is one. The cast relies on the DirectSound
    // output being the one whose hardware voices are in use.
    static ChannelDSound * voiceOf (OvraChannelHandle handle) {
        ChannelI * channel = nullptr;
        if (ChannelFromHandle(handle, &channel) != ResultOk || !channel->m_realIsHardware)
            return nullptr;
        return static_cast<ChannelDSound *>(channel->m_real);
    }

    OvraSystemHandle m_system = nullptr;
    OutputDSound * m_state = nullptr;
};

// The system's hardware channel limits: a kind below its minimum gets no
// voices, above its maximum it is lowered to it.
TEST(DSoundLimits, TheSystemsHardwareChannelLimitsBoundTheVoices) {
    OvraSystemHandle system = nullptr;
    ASSERT_EQ(OvraSystemCreate(&system), ResultOk);
    ASSERT_EQ(OvraSystemSetOutput(system, 6), ResultOk);
    // Minimum and maximum for 2D, then for 3D. The 32 2D voices the output offers fall short of
    // 40, so none are used; the 32 3D voices meet the minimum of 0 and are cut to 5. The limits
    // are written before the init, which applies them.
    const int32_t limits[4] = { 40, 1000, 0, 5 };
    std::memcpy(system->m_hardwareLimits, limits, sizeof(limits));
    ASSERT_EQ(OvraSystemInit(system, 64, 0, nullptr), ResultOk);
    int count2d = -1, count3d = -1, total = -1;
    ASSERT_EQ(OvraSystemGetHardwareChannels(system, &count2d, &count3d, &total), ResultOk);
    EXPECT_EQ(count2d, 0);
    EXPECT_EQ(count3d, 5);
    EXPECT_EQ(total, 5);
    EXPECT_EQ(OvraSystemRelease(system), ResultOk);
}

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
    // 1000 frames of 2 channels at 2 bytes are 4000 bytes. The mix buffer is a DirectSound sample
    // too and counts towards the same total, so its share is taken off.
    EXPECT_EQ(m_state->m_sampleMemory - m_state->m_mixSample->m_bytes, 4000u);
    OvraSoundHandle software = makeSound(ModeSoftware | Mode2d, FormatPcm16, 2, 1000);
    EXPECT_EQ(static_cast<SoundSample *>(software)->m_hardware, nullptr);

    // 32 voices; the channels past them are virtual.
    std::vector<OvraChannelHandle> channels;
    // One more than the pool holds. Playing the 33rd still succeeds: running out of voices costs
    // the channel its sound, not its handle.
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
    // Stopping a channel frees its voice, but the handover to the waiting channel happens in the
    // update, so the check has to follow it.
    EXPECT_EQ(OvraSystemUpdate(m_system), ResultOk);
    EXPECT_NE(voiceOf(channels[32]), nullptr);

    EXPECT_EQ(OvraSoundRelease(sound), ResultOk);
    // The software sound is still alive at this point, so the equality also shows that its data
    // does not count as DirectSound memory.
    EXPECT_EQ(m_state->m_sampleMemory, m_state->m_mixSample->m_bytes);
    EXPECT_EQ(OvraSoundRelease(software), ResultOk);
}

// A 3D voice plays one channel: a stereo 3D sound is held as two mono
// samples, each played on a 3D voice of its own that the channel drives.
TEST_F(DSoundVoices, AStereoThreeDimensionalSoundPlaysEachChannelOnAVoiceOfItsOwn) {
    // Taken as a baseline, so that the figures below are the sound's own share whatever the mix
    // buffer holds.
    const uint32_t used = m_state->m_sampleMemory;
    OvraSoundHandle sound = makeSound(ModeHardware | Mode3d, FormatPcm16, 2, 1000);
    ASSERT_NE(sound, nullptr);
    auto * whole = static_cast<SoundSample *>(sound);
    EXPECT_EQ(whole->m_hardware, nullptr);
    EXPECT_EQ(whole->m_sample, nullptr);
    ASSERT_EQ(whole->m_partCount, 2);
    // Two parts of 1000 mono frames at 2 bytes each, the same 4000 bytes the sound would take in
    // one piece.
    EXPECT_EQ(m_state->m_sampleMemory - used, 2u * 2000u);

    // Written through the whole sound, each channel lands in its own
    // DirectSound buffer.
    void * p1 = nullptr;
    void * p2 = nullptr;
    unsigned l1 = 0, l2 = 0;
    ASSERT_EQ(OvraSoundLock(sound, 0, 4000, &p1, &p2, &l1, &l2), ResultOk);
    ASSERT_EQ(l1, 4000u);
    // Left counts 0 to 999 and right -1 to -1000, so no value occurs in both channels. A swapped,
    // shifted or mixed split would show in the first and last samples checked below.
    for (int k = 0; k < 1000; ++k) {
        static_cast<int16_t *>(p1)[2 * k] = (int16_t)k;
        static_cast<int16_t *>(p1)[2 * k + 1] = (int16_t)(-k - 1);
    }
    ASSERT_EQ(OvraSoundUnlock(sound, p1, p2, l1, l2), ResultOk);
    for (int i = 0; i < 2; ++i) {
        SampleHardware * part = static_cast<SoundSample *>(whole->m_parts[i])->m_hardware;
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->m_channels, 1);
        void * q1 = nullptr;
        void * q2 = nullptr;
        uint32_t m1 = 0, m2 = 0;
        // Reads the part's own buffer and not the whole sound, so a lock that merely kept the
        // interleaved copy in memory would not pass.
        ASSERT_EQ(part->LockData(0, 2000, &q1, &q2, &m1, &m2), ResultOk);
        ASSERT_GE(m1, 2000u);
        const auto * data = static_cast<const int16_t *>(q1);
        EXPECT_EQ(data[0], i == 0 ? 0 : -1);
        EXPECT_EQ(data[999], i == 0 ? 999 : -1000);
        EXPECT_EQ(part->UnlockData(q1, q2, m1, m2), ResultOk);
    }

    OvraChannelHandle channel = 0;
    // Started paused, so that position, volume and frequency are in place before the first sample
    // is heard. The settings go to the channel and must reach both voices.
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 1, &channel), ResultOk);
    ChannelI * object = nullptr;
    ASSERT_EQ(ChannelFromHandle(channel, &object), ResultOk);
    ASSERT_TRUE(object->m_realIsHardware);
    ASSERT_EQ(object->m_moreRealCount, 1);
    ChannelDSound * voices[2] = { static_cast<ChannelDSound *>(object->m_real), static_cast<ChannelDSound *>(object->m_moreReal[0]) };
    ASSERT_NE(voices[0], voices[1]);
    OvraVector at = { 3.0f, 0.0f, 4.0f };
    EXPECT_EQ(OvraChannelSet3DAttributes(channel, &at, nullptr), ResultOk);
    EXPECT_EQ(OvraChannelSetVolume(channel, 0.5f), ResultOk);
    EXPECT_EQ(OvraChannelSetFrequency(channel, 11025.0f), ResultOk);
    EXPECT_EQ(OvraChannelSetPaused(channel, false), ResultOk);
    EXPECT_EQ(OvraSystemUpdate(m_system), ResultOk);
    for (ChannelDSound * voice : voices) {
        ASSERT_NE(voice->m_buffer3d, nullptr);
        D3DVECTOR position = {};
        voice->m_buffer3d->GetPosition(&position);
        EXPECT_FLOAT_EQ(position.x, 3.0f);
        EXPECT_FLOAT_EQ(position.z, 4.0f);
        // Half the volume, and a fifth for the distance past the minimum
        // where the library rolls off for the voices.
        LONG volume = 0;
        voice->m_buffer->GetVolume(&volume);
        // The source is 5 units away (3, 0, 4), which scales the gain by 1/5: 0.5 x 0.2 = 0.1, and
        // 2000 x log10(0.1) is -2000. The margin of 2 allows for float rounding before the
        // truncation.
        EXPECT_NEAR(volume, -2000, 2);
        DWORD frequency = 0;
        voice->m_buffer->GetFrequency(&frequency);
        EXPECT_EQ(frequency, 11025u);
        DWORD status = 0;
        voice->m_buffer->GetStatus(&status);
        EXPECT_NE(status & DSBSTATUS_PLAYING, 0u);
    }
    int playing = 0;
    EXPECT_EQ(OvraChannelIsPlaying(channel, &playing), ResultOk);
    EXPECT_NE(playing, 0);
    // Its 3D voices pan for themselves.
    EXPECT_EQ(OvraChannelSetPan(channel, 0.5f), ResultFormat);
    EXPECT_EQ(OvraChannelStop(channel), ResultOk);
    // The stop must give back the voice of each part, not just the channel's first one, or the
    // second would be lost to later sounds.
    for (ChannelDSound * voice : voices)
        EXPECT_EQ(voice->m_buffer, nullptr);
    EXPECT_EQ(OvraSoundRelease(sound), ResultOk);
    EXPECT_EQ(m_state->m_sampleMemory, used);
}

// A channel takes a voice for every part or none: short of them it plays
// virtually, and takes them all once enough are free again. The sounds
// loop, so that no voice comes free by a sound's end (45 ms of playing)
// while the test runs.
TEST_F(DSoundVoices, AChannelInPartsTakesAVoiceForEveryPartOrNone) {
    OvraSoundHandle sound = makeSound(ModeHardware | Mode3d | ModeLoopNormal, FormatPcm16, 2, 1000);
    OvraSoundHandle mono = makeSound(ModeHardware | Mode3d | ModeLoopNormal, FormatPcm16, 1, 1000);
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(mono, nullptr);
    // 16 channels of two parts each use up the 32 voices of the 3D pool exactly.
    std::vector<OvraChannelHandle> channels(16);
    for (OvraChannelHandle & channel : channels) {
        ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &channel), ResultOk);
        ASSERT_NE(voiceOf(channel), nullptr);
    }
    // 31 voices taken: the last one is too few for two parts.
    EXPECT_EQ(OvraChannelStop(channels[15]), ResultOk);
    OvraChannelHandle single = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, mono, 0, &single), ResultOk);
    ASSERT_NE(voiceOf(single), nullptr);
    OvraChannelHandle late = 0;
    // With 30 voices held by 15 stereo channels and one by the mono sound, a single voice is free.
    // Playing succeeds all the same, as a virtual channel that holds no extra voice.
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &late), ResultOk);
    ChannelI * object = nullptr;
    ASSERT_EQ(ChannelFromHandle(late, &object), ResultOk);
    EXPECT_TRUE(object->m_realIsVirtual);
    EXPECT_EQ(object->m_moreRealCount, 0);
    // The single voice stays with the mono sound.
    EXPECT_NE(voiceOf(single), nullptr);
    // An update with one voice free must not hand it over, as that would play one half of the
    // stereo sound.
    EXPECT_EQ(OvraSystemUpdate(m_system), ResultOk);
    EXPECT_TRUE(object->m_realIsVirtual);

    // This returns two voices, which makes three free; the waiting channel takes two of them at
    // the update.
    EXPECT_EQ(OvraChannelStop(channels[0]), ResultOk);
    EXPECT_EQ(OvraSystemUpdate(m_system), ResultOk);
    ASSERT_EQ(ChannelFromHandle(late, &object), ResultOk);
    EXPECT_TRUE(object->m_realIsHardware);
    EXPECT_EQ(object->m_moreRealCount, 1);
    EXPECT_EQ(OvraSoundRelease(sound), ResultOk);
    EXPECT_EQ(OvraSoundRelease(mono), ResultOk);
}

// A stereo 3D stream in hardware mode holds its ring in two mono
// DirectSound buffers, each looped on a 3D voice of its own however the
// stream loops, and the stream plays on through its refills.
TEST_F(DSoundVoices, AStereoThreeDimensionalStreamLoopsItsRingOnAVoicePerChannel) {
    std::vector<int16_t> data(2 * 20000);
    // Interleaved frames: the left sample of frame n is n + 1 and the right one its negative,
    // starting again after 10000 so that the values fit 16 bits. The sign tells the channels apart
    // and the size tells the frame.
    for (size_t k = 0; k < data.size(); ++k)
        data[k] = (int16_t)((k % 2 == 0 ? 1 : -1) * (int)(k / 2 % 10000 + 1));
    OvraCreateSoundInfo info = {};
    info.size = sizeof(info);
    info.length = (uint32_t)(data.size() * 2);
    info.channels = 2;
    info.defaultFrequency = 22050;
    info.format = FormatPcm16;
    // Counted in frames. The ring holds two such halves, 512 frames, so one can be refilled while
    // the other plays.
    info.decodeBufferSize = 256;
    OvraSoundHandle sound = nullptr;
    ASSERT_EQ(OvraSystemCreateSound(m_system, data.data(), ModeCreateStream | ModeOpenMemory | ModeOpenRaw | ModeHardware | Mode3d | ModeLoopOff, &info, &sound), ResultOk);
    auto * stream = static_cast<Stream *>(static_cast<SoundI *>(sound));
    ASSERT_EQ(stream->m_partCount, 2);
    for (int i = 0; i < 2; ++i) {
        SampleHardware * part = static_cast<SoundSample *>(stream->m_parts[i])->m_hardware;
        ASSERT_NE(part, nullptr);
        void * q1 = nullptr;
        void * q2 = nullptr;
        uint32_t m1 = 0, m2 = 0;
        // 1024 bytes are the 512 mono frames of one part's ring. Creating the stream has already
        // filled it: the last sample is that of frame 511, so 512 or -512.
        ASSERT_EQ(part->LockData(0, 1024, &q1, &q2, &m1, &m2), ResultOk);
        ASSERT_GE(m1, 1024u);
        const auto * pcm = static_cast<const int16_t *>(q1);
        EXPECT_EQ(pcm[0], i == 0 ? 1 : -1);
        EXPECT_EQ(pcm[511], i == 0 ? 512 : -512);
        EXPECT_EQ(part->UnlockData(q1, q2, m1, m2), ResultOk);
    }
    OvraChannelHandle channel = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &channel), ResultOk);
    ChannelI * object = nullptr;
    ASSERT_EQ(ChannelFromHandle(channel, &object), ResultOk);
    ASSERT_TRUE(object->m_realIsHardware);
    ASSERT_EQ(object->m_moreRealCount, 1);
    for (ChannelReal * real : { object->m_real, object->m_moreReal[0] }) {
        auto * voice = static_cast<ChannelDSound *>(real);
        ASSERT_NE(voice->m_buffer3d, nullptr);
        DWORD status = 0;
        voice->m_buffer->GetStatus(&status);
        EXPECT_NE(status & DSBSTATUS_PLAYING, 0u);
        // The stream was opened with ModeLoopOff, yet its buffer has to loop, because the voice
        // goes round the ring while the refills replace what has been played.
        EXPECT_NE(status & DSBSTATUS_LOOPING, 0u);
    }
    // Far past the ring's 512 frames, the stream goes on.
    uint32_t position = 0;
    // 4000 frames last about 180 ms at 22050 Hz and go nearly eight times round the ring, so the
    // position can get there only if it counts on past each wrap. The loop gives up after 3
    // seconds.
    for (int i = 0; i < 300 && position < 4000; ++i) {
        Sleep(10);
        ASSERT_EQ(OvraChannelGetPosition(channel, &position, TimeUnitPcm), ResultOk);
    }
    EXPECT_GE(position, 4000u);
    EXPECT_EQ(OvraSoundRelease(sound), ResultOk);
}

TEST_F(DSoundVoices, VolumeFrequencyAndPanReachTheBuffer) {
    OvraSoundHandle sound = makeSound(ModeHardware | Mode2d, FormatPcm16, 1, 2205);
    OvraChannelHandle channel = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &channel), ResultOk);
    ChannelDSound * voice = voiceOf(channel);
    ASSERT_NE(voice, nullptr);
    // 1 is no volume DirectSound can report, as its range ends at 0, so a failed read cannot pass
    // for a result.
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
    // The fraction is cut off, not rounded: 11025.7 plays at 11025.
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
    // 100 frames of 16-bit mono are 200 bytes. The voice is playing, so the position may already
    // have moved on, and a lower bound is checked.
    EXPECT_GE(position, 200u);
    EXPECT_EQ(OvraSoundRelease(sound), ResultOk);
}

// DirectSound does not combine pan control with 3D control in one buffer; the position places the
// sound instead. The refusal has to reach the caller of the channel function as an error and not
// be dropped.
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

// While paused, the DirectSound buffer is stopped, so the voice cannot judge by the buffer's
// status whether the sound has ended. The loop count is set before the pause is lifted, because
// the choice between looping and playing once is made as the buffer starts: -1 loops for ever, 0
// plays through once. The sound lasts a second, long enough to be caught playing.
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
    // Set directly on the system; with more than one listener the voice's place relative to a
    // single one has no meaning.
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
    // The source at 7 is 7 away from the first listener and 3 from the second at 10. The nearer
    // one counts, so the voice sits 3 straight ahead, and its velocity is cleared.
    EXPECT_FLOAT_EQ(p.vPosition.z, 3.0f);
    EXPECT_FLOAT_EQ(p.vVelocity.x, 0.0f);
    EXPECT_FLOAT_EQ(p.vVelocity.z, 0.0f);
    m_system->m_listenerCount = 1;
    // The same attributes are set again so that the next update sends them in full, now as real
    // coordinates and velocity.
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
    // Reads a byte as DirectSound holds it, going past the sample's own lock and its conversion.
    // The whole 64-byte buffer is locked from offset 0, so there is no wrap and the first range
    // covers each offset.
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
    // The conversion moves a signed value up by 128: 100 becomes 228 and -100 becomes 28.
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

// The mode decides along with the format: six float channels are accepted in 2D, while in 3D six
// channels or a single float channel are refused. A refusal must leave the sample pointer null, so
// there is nothing to release.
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
    // 2^30 frames at 4 bytes each are 2^32 bytes, which 32 bits would hold as 0.
    wave.m_lengthPcm = 0x40000000;
    SampleDSound * sample = nullptr;
    EXPECT_EQ(DSoundCreateSample(m_state, Mode2d, &wave, &sample), ResultOutOfMemory);
    EXPECT_EQ(sample, nullptr);
}

} // namespace

namespace {

// A device's EAX property set as the tests script it: the properties it
// supports, the writes it refuses, the answers it gives; it records every
// write.
class ScriptedPropertySet : public IKsPropertySet {
public:
    struct Write {
        GUID m_set;
        ULONG m_id;
        std::vector<uint8_t> m_data;
    };
    struct Answer {
        GUID m_set;
        ULONG m_id;
        std::vector<uint8_t> m_data;
    };

    // Hands out a reference like a real COM object, so that a caller who forgets to give it back
    // shows up in the final count.
    HRESULT STDMETHODCALLTYPE QueryInterface (REFIID iid, void ** out) override {
        if (iid == IID_IUnknown || iid == IID_IKsPropertySet) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef () override { return (ULONG)++m_references; }
    // Does not delete at zero: the object is a member of the fixture and the count serves as a
    // check.
    ULONG STDMETHODCALLTYPE Release () override { return (ULONG)--m_references; }
    // Gives the first scripted answer for the set and property that fits the caller's buffer.
    // Without one the read fails, as on a device lacking the property.
    HRESULT STDMETHODCALLTYPE Get (REFGUID set, ULONG id, void *, ULONG, void * data, ULONG length, ULONG * returned) override {
        for (const Answer & a : m_answers)
            if (a.m_set == set && a.m_id == id && a.m_data.size() <= length) {
                std::memcpy(data, a.m_data.data(), a.m_data.size());
                if (returned)
                    *returned = (ULONG)a.m_data.size();
                return S_OK;
            }
        return E_FAIL;
    }
    // A refused write fails and is not recorded, so m_writes holds the writes the device accepted,
    // in their order. The data is copied because the caller's record need not outlive the call.
    HRESULT STDMETHODCALLTYPE Set (REFGUID set, ULONG id, void *, ULONG, void * data, ULONG length) override {
        for (const auto & refused : m_refused)
            if (refused.first == set && refused.second == id)
                return E_FAIL;
        const auto * bytes = static_cast<const uint8_t *>(data);
        m_writes.push_back({ set, id, std::vector<uint8_t>(bytes, bytes + length) });
        return S_OK;
    }
    // An entry with GUID_NULL stands for that property in whichever set is asked about. The 3
    // reported is readable and writable together.
    HRESULT STDMETHODCALLTYPE QuerySupport (REFGUID set, ULONG id, ULONG * support) override {
        for (const auto & s : m_supported)
            if ((s.first == set || s.first == GUID_NULL) && s.second == id) {
                *support = 3;
                return S_OK;
            }
        *support = 0;
        return E_FAIL;
    }

    // Reads the index-th 4-byte word of a write, so T has to be 4 bytes wide and the index inside
    // the data. Copying avoids reading the byte vector through a pointer of another type.
    template <class T>
    T word (const Write & w, int index) const {
        T value{};
        std::memcpy(&value, w.m_data.data() + index * 4, 4);
        return value;
    }

    // The first reference is the fixture's own, so a balanced test ends at 1.
    int m_references = 1;
    std::vector<std::pair<GUID, ULONG>> m_supported;
    std::vector<std::pair<GUID, ULONG>> m_refused;
    std::vector<Answer> m_answers;
    std::vector<Write> m_writes;
};

// The output takes a plain function as its source, which has no room for a context, so the running
// fixture leaves its set here.
ScriptedPropertySet * s_scripted = nullptr;

// Adds a reference because the output owns what it receives and releases it later.
HRESULT ScriptedSource (IDirectSound3DBuffer *, IKsPropertySet ** out) {
    s_scripted->AddRef();
    *out = s_scripted;
    return S_OK;
}

const GUID EAX2_LISTENER = { 0x0306A6A8, 0xB224, 0x11D2, { 0x99, 0xE5, 0x00, 0x00, 0xE8, 0xD8, 0xC7, 0x22 } };
const GUID EAX3_LISTENER = { 0xA8FA6882, 0xB476, 0x11D3, { 0xBD, 0xB9, 0x00, 0xC0, 0xF0, 0x2D, 0xDF, 0x87 } };
const GUID EAX3_BUFFER = { 0xA8FA6881, 0xB476, 0x11D3, { 0xBD, 0xB9, 0x00, 0xC0, 0xF0, 0x2D, 0xDF, 0x87 } };
const GUID EAX4_SLOT0 = { 0xC4D79F1E, 0xF1AC, 0x436B, { 0xA8, 0x1D, 0xA7, 0x38, 0xE7, 0x04, 0x54, 0x69 } };
const GUID EAX4_SLOT2 = { 0x1D433B88, 0xF0F6, 0x4637, { 0x91, 0x9F, 0x60, 0xE7, 0xE0, 0x6B, 0x5E, 0xDD } };
const GUID EAX4_SLOT3 = { 0xEFFF08EA, 0xC7D8, 0x44AB, { 0x93, 0xAD, 0x6D, 0xBD, 0x5F, 0x91, 0x00, 0x64 } };
const GUID EAX4_SOURCE = { 0x1B86B823, 0x22DF, 0x4EAE, { 0x8B, 0x3C, 0x12, 0x78, 0xCE, 0x54, 0x42, 0x27 } };

class DSoundEax : public DSoundVoices {
protected:
    // The base comes first, as it provides m_state. Which effects are loaded in the FX slots is
    // remembered beyond one device, so it is forgotten here; otherwise an earlier test would
    // change the number of writes in this one.
    void SetUp () override {
        DSoundVoices::SetUp();
        DSoundForgetLoadedSlots();
        s_scripted = &m_set;
        m_state->m_eaxSource = ScriptedSource;
    }
    // The EAX level is closed while its device and the script still exist, and the system goes
    // next, which frees the voices and the sets they hold. After that the reference count can be
    // judged.
    void TearDown () override {
        DSoundCloseEax(m_state);
        m_state->m_eaxSource = nullptr;
        DSoundVoices::TearDown();
        EXPECT_EQ(m_set.m_references, 1); // every set obtained was given back
        s_scripted = nullptr;
    }
    // Covers property 0 of each set and no other; the EAX 4 tests add the further properties they
    // need by support.
    void supportAll () { m_set.m_supported.push_back({ GUID_NULL, 0 }); }
    void support (const GUID & set, std::initializer_list<ULONG> ids) {
        for (ULONG id : ids)
            m_set.m_supported.push_back({ set, id });
    }
    ScriptedPropertySet m_set;
};

// Each failed attempt has to take its probe buffer down again, which the unchanged memory count
// and the null probe show. With no level found, setting a reverb does nothing and still succeeds.
TEST_F(DSoundVoices, WinesBuffersOfferNoEaxSoTheOutputRunsWithoutReverb) {
    const uint64_t before = m_state->m_sampleMemory;
    EXPECT_FALSE(m_state->detectEax4());
    EXPECT_FALSE(m_state->detectEax3());
    EXPECT_FALSE(m_state->detectEax2());
    EXPECT_EQ(m_state->m_eaxLevel, 0);
    EXPECT_EQ(m_state->m_eaxProbe, nullptr);
    EXPECT_EQ(m_state->m_sampleMemory, before);
    ReverbEnvironment record = ReverbEnvironmentDefaults();
    EXPECT_EQ(DSoundSetReverbEax(m_state, &record), ResultOk);
}

TEST_F(DSoundEax, EaxTwoKeepsTheListenerPropertiesUpToTheFirstMissing) {
    support(EAX2_LISTENER, { 0, 1, 11, 13, 2 }); // 12 missing
    ASSERT_TRUE(m_state->detectEax2());
    // Bits 0, 1 and 11. The properties 13 and 2 are supported as well but come after the missing
    // 12 in the order they are asked for, so their bits stay clear.
    EXPECT_EQ(m_state->m_eaxMask, 0x803u);
    EXPECT_TRUE(m_set.m_writes.empty()); // no room property to silence
    DSoundCloseEax(m_state);
    EXPECT_TRUE(m_set.m_writes.empty());
    EXPECT_EQ(m_state->m_eaxLevel, 0);
}

TEST_F(DSoundEax, EaxThreeSilencesTheRoomAndSendsTheListenerWhole) {
    for (ULONG id = 0; id < 26; ++id)
        m_set.m_supported.push_back({ EAX3_LISTENER, id });
    ASSERT_TRUE(m_state->detectEax3());
    // Finding the level writes the room property once, at -10000, so that no reverb is heard
    // before one is set.
    ASSERT_EQ(m_set.m_writes.size(), 1u);
    EXPECT_EQ(m_set.m_writes[0].m_id, 5u);
    EXPECT_EQ(m_set.word<LONG>(m_set.m_writes[0], 0), -10000);
    ReverbEnvironment record = ReverbEnvironmentDefaults();
    record.m_environment = -1;
    record.m_room = -1234;
    record.m_roomRolloffFactor = 0.25f;
    record.m_flags = 0x1FF;
    ASSERT_EQ(DSoundSetReverbEax(m_state, &record), ResultOk);
    const auto & sent = m_set.m_writes.back();
    EXPECT_TRUE(sent.m_set == EAX3_LISTENER);
    EXPECT_EQ(sent.m_id, 1u);
    // 28 words of 4 bytes. The rolloff factor is word 26 and the flags are word 27, of which the
    // low 8 bits are sent: 0x1FF arrives as 0xFF.
    ASSERT_EQ(sent.m_data.size(), 112u);
    EXPECT_EQ(m_set.word<int32_t>(sent, 0), 0); // environment -1 sends 0
    EXPECT_EQ(m_set.word<int32_t>(sent, 3), -1234);
    EXPECT_EQ(m_set.word<float>(sent, 26), 0.25f);
    EXPECT_EQ(m_set.word<uint32_t>(sent, 27), 0xFFu);
    EXPECT_EQ(DSoundSetReverbEax(m_state, nullptr), ResultInvalidParameter);
    // From here on the device rejects the whole-listener property, and the refusal comes back as
    // the same error as a missing record. The room property still works, which the close below
    // depends on.
    m_set.m_refused.push_back({ EAX3_LISTENER, 1 });
    EXPECT_EQ(DSoundSetReverbEax(m_state, &record), ResultInvalidParameter);
    m_set.m_writes.clear();
    DSoundCloseEax(m_state);
    ASSERT_EQ(m_set.m_writes.size(), 1u);
    EXPECT_EQ(m_set.m_writes[0].m_id, 5u);
}

TEST_F(DSoundEax, EaxFourPicksItsFxSlotByInstance) {
    supportAll();
    support(GUID_NULL, { 1, 0x10001 });
    ASSERT_TRUE(m_state->detectEax4());
    ASSERT_EQ(m_set.m_writes.size(), 1u);
    EXPECT_TRUE(m_set.m_writes[0].m_set == EAX4_SLOT0);
    ReverbEnvironment record = ReverbEnvironmentDefaults();
    struct Case {
        int instance;
        const GUID * slot;
        size_t writes; // the slot's effect first when not yet loaded
    };
    // Instances 0 and 3 share slot 0, which needs no loading. Instance 1 goes to slot 2: its first
    // use writes the effect and then the properties, its second finds the effect loaded and writes
    // the properties alone.
    const Case cases[] = { { 0, &EAX4_SLOT0, 1 }, { 3, &EAX4_SLOT0, 1 }, { 1, &EAX4_SLOT2, 2 }, { 1, &EAX4_SLOT2, 1 } };
    for (const Case & c : cases) {
        m_set.m_writes.clear();
        record.m_instance = c.instance;
        ASSERT_EQ(DSoundSetReverbEax(m_state, &record), ResultOk) << c.instance;
        ASSERT_EQ(m_set.m_writes.size(), c.writes) << c.instance;
        if (c.writes == 2) {
            EXPECT_EQ(m_set.m_writes[0].m_id, 0x10001u);
            EXPECT_EQ(m_set.m_writes[0].m_data.size(), 28u);
        }
        EXPECT_TRUE(m_set.m_writes.back().m_set == *c.slot) << c.instance;
        EXPECT_EQ(m_set.m_writes.back().m_id, 1u);
    }
    // Slot 3 refuses the effect and carries another one.
    m_set.m_refused.push_back({ EAX4_SLOT3, 0x10001 });
    // The slot names as its loaded effect a GUID that is not the reverb's, so the output can
    // neither load the reverb nor use what is there. Instance 2 maps to this slot.
    m_set.m_answers.push_back({ EAX4_SLOT3, 0x10002, std::vector<uint8_t>(16, 0x55) });
    record.m_instance = 2;
    EXPECT_EQ(DSoundSetReverbEax(m_state, &record), ResultReverbInstance);
}

TEST_F(DSoundEax, EaxFourVoicesFeedTheSlotsTheirFlagsName) {
    supportAll();
    support(GUID_NULL, { 1, 0x10001 });
    ASSERT_TRUE(m_state->detectEax4());
    OvraSoundHandle sound = makeSound(ModeHardware | Mode3d, FormatPcm16, 1, 2205);
    OvraChannelHandle channel = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &channel), ResultOk);
    ChannelDSound * voice = voiceOf(channel);
    ASSERT_NE(voice, nullptr);
    ReverbSource record = ReverbSourceDefaults();
    // A voice can feed two slots at a time here, so asking for all three instances is refused.
    record.m_flags = 0x8 | 0x10 | 0x20;
    EXPECT_EQ(voice->SetReverbProperties(&record), ResultNotSupported);
    m_set.m_writes.clear();
    record.m_flags = 0x10 | 0x20 | 0x1;
    ASSERT_EQ(voice->SetReverbProperties(&record), ResultOk);
    ASSERT_EQ(m_set.m_writes.size(), 2u);
    // The active slots go out before the properties. Flag 0x10 names slot 2 and flag 0x20 slot 3,
    // and neither reaches the device within the flags: word 17 carries just the 0x1 that was left.
    EXPECT_EQ(m_set.m_writes[0].m_id, 27u);
    GUID slots[2] = {};
    std::memcpy(slots, m_set.m_writes[0].m_data.data(), sizeof(slots));
    EXPECT_TRUE(slots[0] == EAX4_SLOT2);
    EXPECT_TRUE(slots[1] == EAX4_SLOT3);
    EXPECT_EQ(m_set.m_writes[1].m_id, 1u);
    EXPECT_EQ(m_set.word<uint32_t>(m_set.m_writes[1], 17), 0x1u);
    // Both active slots null: the voice feeds instance 0.
    m_set.m_answers.push_back({ EAX4_SOURCE, 1, std::vector<uint8_t>(72, 0) });
    m_set.m_answers.push_back({ EAX4_SOURCE, 27, std::vector<uint8_t>(32, 0) });
    ReverbSource got = {};
    ASSERT_EQ(voice->GetReverbProperties(&got), ResultOk);
    // The instance bit is worked out from the active slots read back, as the device's own flags,
    // scripted as 0, do not hold it.
    EXPECT_EQ(got.m_flags, 0x8u);
    EXPECT_EQ(OvraSoundRelease(sound), ResultOk);
}

TEST_F(DSoundEax, OcclusionReachesAnEaxVoiceAsDirectAndRoomAttenuation) {
    for (ULONG id = 0; id < 26; ++id)
        m_set.m_supported.push_back({ EAX3_LISTENER, id });
    ASSERT_TRUE(m_state->detectEax3());
    ReverbSource defaults = ReverbSourceDefaults();
    std::vector<uint8_t> bytes(72);
    // The answer is the first 72 bytes of the default record, so the voice's properties read back
    // as the defaults and the changes below come from the occlusion alone.
    std::memcpy(bytes.data(), &defaults, 72);
    m_set.m_answers.push_back({ EAX3_BUFFER, 1, bytes });
    OvraSoundHandle sound = makeSound(ModeHardware | Mode3d, FormatPcm16, 1, 2205);
    OvraChannelHandle channel = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &channel), ResultOk);
    ChannelI * object = nullptr;
    ASSERT_EQ(ChannelFromHandle(channel, &object), ResultOk);
    m_set.m_writes.clear();
    ASSERT_EQ(ChannelSet3DOcclusion(object, 0.5f, 0.0f, true), ResultOk);
    ASSERT_FALSE(m_set.m_writes.empty());
    const auto & sent = m_set.m_writes.back();
    EXPECT_TRUE(sent.m_set == EAX3_BUFFER);
    // Direct occlusion of 0.5 leaves a gain of 0.5, or -602. A quarter of that goes to the direct
    // level, where the shift rounds -150.5 down to -151, and the full value to the high
    // frequencies. The reverb occlusion of 0 leaves the room at 0.
    EXPECT_EQ(m_set.word<int32_t>(sent, 0), -151); // -602 >> 2
    EXPECT_EQ(m_set.word<int32_t>(sent, 1), -602);
    EXPECT_EQ(m_set.word<int32_t>(sent, 2), 0);
    EXPECT_EQ(OvraSoundRelease(sound), ResultOk);
}

} // namespace

namespace {

// Without voices of the card's own, 3D buffers take the algorithm the
// init flags choose.
TEST(DSoundAlgorithms, EachInitFlagsAlgorithmMakesThreeDimensionalBuffers) {
    // The flags are handed over at init, so each value needs a system of its own.
    for (uint32_t flags : { 0x0u, 0x200u, 0x400u, 0x800u }) {
        SCOPED_TRACE(flags);
        OvraSystemHandle system = nullptr;
        ASSERT_EQ(OvraSystemCreate(&system), ResultOk);
        ASSERT_EQ(OvraSystemSetOutput(system, 6), ResultOk);
        ASSERT_EQ(OvraSystemInit(system, 8, flags, nullptr), ResultOk);
        OutputDSound * state = DSoundStateOf(&system->m_output->m_state);
        EXPECT_EQ(state->m_count3d, 32);
        CodecWaveFormat wave = {};
        wave.m_format = FormatPcm16;
        wave.m_channels = 1;
        wave.m_frequency = 22050;
        wave.m_lengthPcm = 1000;
        SampleDSound * sample = nullptr;
        // Making the buffer is the real check: DirectSound rejects a description whose 3D
        // algorithm it does not accept. The sample is released before the system whose device made
        // it.
        EXPECT_EQ(DSoundCreateSample(state, Mode3d | ModeHardware, &wave, &sample), ResultOk);
        if (sample)
            sample->release();
        EXPECT_EQ(OvraSystemRelease(system), ResultOk);
    }
}

} // namespace
