/*
 * Checks the WASAPI output in two layers: its device-free helpers by value, and the output itself
 * through a fixture that puts a fresh system on output 9 for each test. The fixture's tests need a
 * render endpoint, and the recording one a capture endpoint too. Progress is read from
 * m_sampleClock in loops of short sleeps with a fixed number of turns, so a device that stands
 * still ends in a failed expectation and not in a hang. Playback is driven once through a hand-set
 * software voice and once through the public sound calls, while recording goes straight to the
 * functions in the output's description.
 */
#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_channel_real.h"
#include "Ovra/src/ovra_output.h"
#include "Ovra/src/ovra_output_software.h"
#include "Ovra/src/ovra_systemi.h"
#include "Ovra/win32/src/ovra_output_wasapi.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>
#include <windows.h>

using namespace ovra;

namespace {

TEST(Wasapi, TheDriverGuidIsReadFromAnEndpointIdOfItsForm) {
    GUID guid = {};
    ASSERT_TRUE(WasapiGuidFromEndpointId(L"{0.0.0.00000000}.{B6C3E384-6B00-4574-8772-F5DFBDE80F98}", &guid));
    EXPECT_EQ(guid.Data1, 0xB6C3E384u);
    EXPECT_EQ(guid.Data2, 0x6B00);
    EXPECT_EQ(guid.Data3, 0x4574);
    // Data4 is a plain byte array in the order of the text, so it can be compared as memory; Data1
    // to Data3 are integers whose bytes are stored in the machine's order and are compared by
    // value.
    const uint8_t tail[] = { 0x87, 0x72, 0xF5, 0xDF, 0xBD, 0xE8, 0x0F, 0x98 };
    EXPECT_EQ(memcmp(guid.Data4, tail, 8), 0);
    const wchar_t * refused[] = {
        L"{0.0.0.00000000}.{B6C3E384-6B00-4574-8772}",
        L"{0.0.0.00000000}",
        L"",
        L"{0.0.0.00000000}.{B6C3E384-6B00-4574-8772-F5DFBDE80FZ8}",
        L"{0.0.0.00000000}.[B6C3E384-6B00-4574-8772-F5DFBDE80F98]",
        L"{0.0.0.0000000}.{B6C3E384-6B00-4574-8772-F5DFBDE80F98}x",
    };
    for (const wchar_t * id : refused) {
        // The sevens are a marker: if a refused id had been partly parsed into the output, Data1
        // would no longer be 7.
        GUID untouched = { 7, 7, 7, {} };
        EXPECT_FALSE(WasapiGuidFromEndpointId(id, &untouched)) << (const void *)id;
        EXPECT_EQ(untouched.Data1, 7u);
    }
    EXPECT_FALSE(WasapiGuidFromEndpointId(nullptr, &guid));
    // 1024 * 4 = 4096 frames at 48000 Hz are 4096 * 10000000 / 48000 = 853333.3 units, cut down to
    // a whole number.
    EXPECT_EQ(WasapiBufferDuration(1024, 4, 48000), 853333);
}

// The machine's render endpoint: under the tests' ALSA null sink, one.
class WasapiDevice : public ::testing::Test {
protected:
    // The output is chosen before any init, which each test does for itself. A failed ASSERT here
    // makes googletest skip the test's body.
    void SetUp () override {
        ASSERT_EQ(OvraSystemCreate(&m_system), ResultOk);
        ASSERT_EQ(OvraSystemSetOutput(m_system, 9), ResultOk);
    }
    // Tests that do not call close() leave a running system behind, so this release also has to
    // end the device and whatever still plays or records.
    void TearDown () override { EXPECT_EQ(OvraSystemRelease(m_system), ResultOk); }
    OvraSystemHandle m_system = nullptr;
};

TEST_F(WasapiDevice, ListsItsEndpointsWithTheirCaps) {
    EXPECT_STREQ(m_system->m_output->m_description.m_name, "Ovra WASAPI Output");
    int count = 0;
    ASSERT_EQ(m_system->getNumDrivers(&count), ResultOk);
    ASSERT_GE(count, 1);
    char name[256] = {};
    GUID guid = {};
    ASSERT_EQ(m_system->getDriverInfo(0, name, sizeof(name), &guid), ResultOk);
    EXPECT_NE(strchr(name, '('), nullptr) << name;
    EXPECT_NE(guid.Data1, 0u);
    // Indices run from 0 to count - 1, so count is the first one that must be refused.
    EXPECT_EQ(m_system->getDriverInfo(count, name, sizeof(name), &guid), ResultInvalidParameter);
    uint32_t caps = 0;
    int low = 0, high = 0, mode = 0;
    ASSERT_EQ(m_system->getDriverCaps(0, &caps, &low, &high, &mode), ResultOk);
    EXPECT_EQ(low, high);
    EXPECT_GT(low, 0);
    // 248 is 0x8 + 0x10 + 0x20 + 0x40 + 0x80, and 252 adds 0x4. The WinMM output's GetDriverCaps
    // gives out the same bits, 0x4 there for eight channels.
    EXPECT_TRUE(caps == 248 || caps == 252);
}

TEST_F(WasapiDevice, TheTimerMixesIntoTheDeviceForEachRingSize) {
    for (int blocks : { 4, 6, 8 }) {
        SCOPED_TRACE(blocks);
        ASSERT_EQ(OvraSystemSetDSPBufferSize(m_system, 1024, blocks), ResultOk);
        ASSERT_EQ(OvraSystemInit(m_system, 4, 0, nullptr), ResultOk);
        EXPECT_EQ(m_system->m_outputChannels, 2);
        // 4096 samples are four blocks of 1024, and the wait gives up after 200 sleeps of 10 ms,
        // about two seconds.
        for (int i = 0; i < 200 && m_system->m_sampleClock < 4096; ++i)
            Sleep(10);
        EXPECT_GE(m_system->m_sampleClock, 4096u);
        ASSERT_EQ(m_system->close(), ResultOk);
        // After the close the output is selected again, so the next ring size starts as SetUp left
        // the system.
        ASSERT_EQ(OvraSystemSetOutput(m_system, 9), ResultOk);
    }
}

} // namespace

namespace {

TEST_F(WasapiDevice, ASoftwareVoicePlaysOnTheDevice) {
    ASSERT_EQ(OvraSystemSetSoftwareChannels(m_system, 2), ResultOk);
    ASSERT_EQ(OvraSystemInit(m_system, 2, 0, nullptr), ResultOk);
    // Eight zero samples lie on each side of the tone and m_data points past the first eight, so a
    // read slightly outside the 48000 samples still lands in the vector and finds silence.
    std::vector<int16_t> pcm(48000 + 16, 0);
    for (int i = 0; i < 48000; ++i)
        pcm[i + 8] = (int16_t)(8000.0 * std::sin(2.0 * 3.14159265 * 440.0 * i / 48000.0));
    WaveSound sound;
    sound.m_length = 48000;
    sound.m_format = FormatPcm16;
    sound.m_data = pcm.data() + 8;
    ChannelReal * voices[1] = {};
    int got = 0;
    ASSERT_EQ(m_system->m_softwareOutput->getFreeChannel(Mode2d, voices, 1, &got, false), ResultOk);
    auto * voice = static_cast<ChannelSoftware *>(voices[0]);
    // The loop keeps the voice playing however late the checks below run. The tone holds 440 whole
    // cycles in its 48000 samples, so its end meets its start without a step.
    ASSERT_EQ(voice->SetupSound(&sound, m_system->m_masterChannelGroup->m_dspHead, ModeLoopNormal, 0, 48000, -1), ResultOk);
    ASSERT_EQ(voice->SetFrequency(44100.0f), ResultOk);
    ASSERT_EQ(voice->SetPan(0.0f), ResultOk);
    ASSERT_EQ(voice->Start(), ResultOk);
    // Taken after Start, so only samples mixed since the voice began count towards the 16384.
    uint64_t from = m_system->m_sampleClock;
    for (int i = 0; i < 300 && m_system->m_sampleClock < from + 16384; ++i)
        Sleep(10);
    EXPECT_GE(m_system->m_sampleClock, from + 16384);
    uint32_t position = 0;
    ASSERT_EQ(voice->GetPosition(&position), ResultOk);
    EXPECT_GT(position, 0u);
    bool playing = false;
    ASSERT_EQ(voice->IsPlaying(&playing), ResultOk);
    EXPECT_TRUE(playing);
    // The voice is stopped and the system closed inside the body, because pcm and sound are
    // destroyed at its end, before TearDown runs.
    ASSERT_EQ(voice->Stop(), ResultOk);
    ASSERT_EQ(m_system->close(), ResultOk);
}

} // namespace

namespace {

// Appends the low bytes of v, lowest first, as RIFF wants them: Put(b, 0x1234, 2) adds 0x34 and
// then 0x12.
void Put (std::vector<uint8_t> & b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b.push_back((uint8_t)(v >> (8 * i)));
}

// A mono 16-bit WAV of a 440 Hz tone, frames long at rate.
std::vector<uint8_t> ToneWav (uint32_t rate, uint32_t frames) {
    std::vector<uint8_t> b;
    for (char c : { 'R', 'I', 'F', 'F' })
        b.push_back((uint8_t)c);
    // The RIFF size leaves out its own 8-byte chunk header: 44 header bytes less 8 is 36, plus two
    // bytes a frame. For 22050 frames that is 44136 in a file of 44144 bytes.
    Put(b, 36 + frames * 2, 4);
    for (char c : { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' })
        b.push_back((uint8_t)c);
    // The 16-byte format chunk: tag 1 for PCM, one channel, the rate, the bytes per second, 2
    // bytes a frame, 16 bits.
    Put(b, 16, 4);
    Put(b, 1, 2);
    Put(b, 1, 2);
    Put(b, rate, 4);
    Put(b, rate * 2, 4);
    Put(b, 2, 2);
    Put(b, 16, 2);
    for (char c : { 'd', 'a', 't', 'a' })
        b.push_back((uint8_t)c);
    Put(b, frames * 2, 4);
    for (uint32_t i = 0; i < frames; ++i)
        Put(b, (uint32_t)(uint16_t)(int16_t)(8000.0 * std::sin(2.0 * 3.14159265 * 440.0 * i / rate)), 2);
    return b;
}

TEST_F(WasapiDevice, AWavSoundPlaysOnAChannelOfTheDevice) {
    ASSERT_EQ(OvraSystemInit(m_system, 4, 0, nullptr), ResultOk);
    std::vector<uint8_t> file = ToneWav(22050, 22050);
    OvraCreateSoundInfo info = {};
    info.size = sizeof(info);
    // With the sound opened from memory, this is the size in bytes of the whole WAV image, headers
    // included.
    info.length = (uint32_t)file.size();
    OvraSoundHandle sound = nullptr;
    ASSERT_EQ(OvraSystemCreateSound(m_system, file.data(), ModeOpenMemory | ModeSoftware | ModeLoopNormal, &info, &sound), ResultOk);
    OvraChannelHandle channel = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &channel), ResultOk);
    uint64_t from = m_system->m_sampleClock;
    for (int i = 0; i < 300 && m_system->m_sampleClock < from + 16384; ++i)
        Sleep(10);
    EXPECT_GE(m_system->m_sampleClock, from + 16384);
    unsigned position = 0;
    ASSERT_EQ(OvraChannelGetPosition(channel, &position, TimeUnitPcm), ResultOk);
    EXPECT_GT(position, 0u);
    int playing = 0;
    ASSERT_EQ(OvraChannelIsPlaying(channel, &playing), ResultOk);
    EXPECT_EQ(playing, 1);
    ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
    // Once its sound is released the channel's handle must be refused, not just reported as
    // stopped.
    EXPECT_EQ(OvraChannelIsPlaying(channel, &playing), ResultInvalidHandle);
}

// Recording: the capture endpoints are listed beside the render ones, and
// a recording's ring fills at the capture rate until it stops.
TEST_F(WasapiDevice, RecordsFromTheCaptureEndpointIntoItsRing) {
    ASSERT_EQ(OvraSystemInit(m_system, 4, 0, nullptr), ResultOk);
    const OutputDescription & d = m_system->m_output->m_description;
    OutputState * state = &m_system->m_output->m_state;
    // Starts at -1 so that a call which returns ResultOk without writing a count is caught.
    int count = -1;
    ASSERT_EQ(d.m_getRecordNumDrivers(state, &count), ResultOk);
    std::printf("capture endpoints: %d\n", count);
    ASSERT_GE(count, 1);
    char name[256] = {};
    ASSERT_EQ(d.m_getRecordDriverInfo(state, 0, name, sizeof(name), nullptr), ResultOk);
    EXPECT_NE(name[0], 0);
    EXPECT_EQ(d.m_getRecordDriverInfo(state, count, name, sizeof(name), nullptr), ResultInvalidParameter);
    uint32_t caps = 0;
    int minRate = 0, maxRate = 0;
    ASSERT_EQ(d.m_getRecordDriverCaps(state, 0, &caps, &minRate, &maxRate), ResultOk);
    std::printf("capture 0: \"%s\", %d Hz\n", name, minRate);
    // A second of mono 16-bit at 48 kHz to record into.
    OvraCreateSoundInfo info = {};
    info.size = sizeof(info);
    // 48000 frames of 2 bytes, the size of data in bytes.
    info.length = 96000;
    info.channels = 1;
    info.defaultFrequency = 48000;
    info.format = FormatPcm16;
    std::vector<int16_t> data(48000, 0);
    OvraSoundHandle sound = nullptr;
    ASSERT_EQ(OvraSystemCreateSound(m_system, data.data(), ModeOpenMemory | ModeOpenRaw | ModeSoftware | Mode2d, &info, &sound), ResultOk);
    EXPECT_EQ(d.m_recordStart(state, 0, nullptr, 1), ResultInvalidParameter);
    EXPECT_EQ(d.m_recordStart(state, count, sound, 1), ResultOutputInit);
    ASSERT_EQ(d.m_recordStart(state, 0, sound, 1), ResultOk);
    // The ring is one capture buffer of frames; under the null sink each
    // tick finds the device's buffer full and takes a whole ring, so the
    // write position comes back to where it was. What the ticks wrote
    // shows: a marked stretch of the ring turns to the sink's silence.
    uint32_t position = 1;
    ASSERT_EQ(d.m_getRecordPosition(state, &position), ResultOk);
    EXPECT_LT(position, 48000u);
    void * p1 = nullptr;
    void * p2 = nullptr;
    uint32_t l1 = 0, l2 = 0;
    ASSERT_EQ(d.m_recordLock(state, 0, 200, &p1, &p2, &l1, &l2), ResultOk);
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(l1, 200u);
    EXPECT_EQ(p2, nullptr);
    // 0x55 differs from the zero bytes of silence, so the stretch can only read as zero after a
    // capture has written over it. p1 keeps pointing into the live ring, which the loop below
    // watches for up to 200 sleeps.
    std::memset(p1, 0x55, l1);
    bool silent = false;
    for (int i = 0; i < 200 && !silent; ++i) {
        Sleep(5);
        silent = true;
        for (uint32_t b = 0; b < l1; ++b)
            silent = silent && static_cast<const uint8_t *>(p1)[b] == 0;
    }
    EXPECT_TRUE(silent);
    // An offset far beyond the ring is refused, and p1, which still held the earlier lock's
    // pointer, must come back null.
    EXPECT_EQ(d.m_recordLock(state, 0xFFFFFFF0u, 2, &p1, &p2, &l1, &l2), ResultInvalidParameter);
    EXPECT_EQ(p1, nullptr);
    // Stopped, and stopped again; the ring is gone with its clients.
    ASSERT_EQ(d.m_recordStop(state), ResultOk);
    ASSERT_EQ(d.m_recordStop(state), ResultOk);
    EXPECT_EQ(d.m_recordLock(state, 0, 2, &p1, &p2, &l1, &l2), ResultInvalidParameter);
    // Started and left running: the close ends it.
    ASSERT_EQ(d.m_recordStart(state, 0, sound, 1), ResultOk);
    // The recording still runs when its sound goes away, and TearDown then expects the system's
    // release to succeed.
    ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
}

} // namespace
