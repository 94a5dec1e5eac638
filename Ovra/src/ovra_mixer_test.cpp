#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_dsp_wavetable.h"
#include "Ovra/src/ovra_dspi.h"
#include "Ovra/src/ovra_output.h"
#include "Ovra/src/ovra_output_software.h"
#include "Ovra/src/ovra_output_timer.h"
#include "Ovra/src/ovra_pluginfactory.h"
#include "Ovra/src/ovra_systemi.h"
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>
#include <windows.h>

using namespace ovra;

namespace {

// A polled output of the tests' own: a ring of blocks in memory whose play
// position the test sets.
constexpr int RING_TYPE = 5;
constexpr uint32_t LENGTH = 64;
constexpr int BLOCKS = 4;
std::vector<int16_t> s_ring;
std::atomic<uint32_t> s_position{ 0 };
std::vector<uint32_t> s_locked; // byte offsets, in order

OvraResult RingPosition (OutputState *, uint32_t * out) {
    *out = s_position.load();
    return ResultOk;
}

OvraResult RingLock (OutputState *, uint32_t offset, uint32_t length, void ** p1, void ** p2, uint32_t * l1, uint32_t * l2) {
    s_locked.push_back(offset);
    *p1 = reinterpret_cast<char *>(s_ring.data()) + offset;
    *l1 = length;
    *p2 = nullptr;
    *l2 = 0;
    return ResultOk;
}

OvraResult RingUnlock (OutputState *, void *, void *, uint32_t, uint32_t) {
    return ResultOk;
}

OvraResult NoStart (OutputState *) {
    return ResultOk;
}

OutputDescription Ring (bool ownStart) {
    OutputDescription d = {};
    d.m_name = "Test Ring Output";
    d.m_polling = 1;
    d.m_getPosition = RingPosition;
    d.m_lock = RingLock;
    d.m_unlock = RingUnlock;
    d.m_type = RING_TYPE;
    if (ownStart)
        d.m_start = NoStart;
    return d;
}

struct Level {
    float m_value;
};

OvraResult LevelRead (DspState * state, float *, float * out, uint32_t length, int, int channels) {
    float value = static_cast<Level *>(state->m_pluginData)->m_value;
    for (uint32_t i = 0; i < length * (uint32_t)channels; ++i)
        out[i] = value;
    return ResultOk;
}

class Mixer : public ::testing::Test {
protected:
    void start (bool ownStart, int channels = 0, int software = 64, uint32_t flags = 0, OvraResult expected = ResultOk) {
        s_ring.assign(LENGTH * BLOCKS * 2, 0);
        s_position = 0;
        s_locked.clear();
        ASSERT_EQ(OvraSystemCreate(&m_system), ResultOk);
        ASSERT_EQ(m_system->registerPlugins(), ResultOk);
        OutputDescription d = Ring(ownStart);
        ASSERT_EQ(m_system->pluginFactory()->registerOutput(&d, sizeof(d), nullptr, nullptr), ResultOk);
        ASSERT_EQ(OvraSystemSetOutput(m_system, RING_TYPE), ResultOk);
        ASSERT_EQ(OvraSystemSetDSPBufferSize(m_system, LENGTH, BLOCKS), ResultOk);
        ASSERT_EQ(OvraSystemSetSoftwareChannels(m_system, software), ResultOk);
        ASSERT_EQ(OvraSystemInit(m_system, channels, flags, nullptr), expected);
    }
    void TearDown () override {
        if (m_source)
            m_source->release(true);
        if (m_system) {
            EXPECT_EQ(OvraSystemRelease(m_system), ResultOk);
        }
    }
    void addSource (float value) {
        m_level.m_value = value;
        DspDescription d = {};
        d.m_channels = 2;
        d.m_read = LevelRead;
        m_source = OvraNew<DSPI>();
        ASSERT_EQ(m_source->init(m_system, &d), ResultOk);
        m_source->m_state.m_pluginData = &m_level;
        m_source->m_flags |= OVRA_DSP_ACTIVE;
        ASSERT_EQ(m_system->m_channelGroupTarget->addInput(m_source, nullptr), ResultOk);
    }
    OvraSystemHandle m_system = nullptr;
    DSPI * m_source = nullptr;
    Level m_level = {};
};

TEST_F(Mixer, AStepFillsTheBlocksBehindThePlayPosition) {
    start(true);
    Output * output = m_system->m_output;
    const uint32_t blockBytes = LENGTH * 2 * sizeof(int16_t);
    ASSERT_EQ(OutputThreadStep(output), ResultOk);
    EXPECT_TRUE(s_locked.empty());
    s_position = LENGTH; // one block on
    ASSERT_EQ(OutputThreadStep(output), ResultOk);
    EXPECT_EQ(s_locked, std::vector<uint32_t>({ 0 }));
    s_locked.clear();
    s_position = 0; // three behind: blocks 1, 2, 3, in ring order
    ASSERT_EQ(OutputThreadStep(output), ResultOk);
    EXPECT_EQ(s_locked, std::vector<uint32_t>({ blockBytes, 2 * blockBytes, 3 * blockBytes }));
    s_locked.clear();
    s_position = LENGTH * BLOCKS; // the ring's end is block 0
    ASSERT_EQ(OutputThreadStep(output), ResultOk);
    EXPECT_TRUE(s_locked.empty());
    EXPECT_EQ(m_system->m_sampleClock, 4u * LENGTH);
}

TEST_F(Mixer, TheGraphIsMixedIntoTheOutputsFormat) {
    start(true);
    addSource(0.5f);
    s_position = LENGTH;
    ASSERT_EQ(OutputThreadStep(m_system->m_output), ResultOk);
    // Same channels at unity all the way: no ramp, the level is there at once.
    EXPECT_EQ(s_ring[0], 16384);
    EXPECT_EQ(s_ring[2 * (LENGTH - 1)], 16384);
    EXPECT_EQ(s_ring[2 * (LENGTH - 1) + 1], 16384);
    uint64_t clock = m_system->m_sampleClock;
    int16_t sample = 0;
    EXPECT_EQ(OutputReadFromMixer(&m_system->m_output->m_state, &sample, 0), ResultInvalidParameter);
    EXPECT_EQ(OutputReadFromMixer(&m_system->m_output->m_state, nullptr, 4), ResultInvalidParameter);
    EXPECT_EQ(m_system->m_sampleClock, clock);
}

TEST_F(Mixer, AnOutputWithoutStartGetsTheMixerThread) {
    start(false);
    Output * output = m_system->m_output;
    ASSERT_NE(output->m_mixerThread, nullptr);
    EXPECT_TRUE(output->m_mixerThread->running());
    s_position = 2 * LENGTH;
    uint32_t now = 0, begin = 0;
    OsClockMs(&begin);
    do {
        OsSleep(1);
        OsClockMs(&now);
    } while (output->m_fillBlock != 2 && now - begin < 5000);
    EXPECT_EQ(output->m_fillBlock, 2);
    ASSERT_EQ(m_system->close(), ResultOk);
    EXPECT_EQ(m_system->m_output, nullptr);
}

TEST(MixerPeriod, AThirdOfABlockAtMostTenMilliseconds) {
    struct Case {
        int32_t length, rate, period;
    };
    const Case cases[] = { { 1024, 44100, 10 }, { 1024, 48000, 10 }, { 512, 48000, 3 }, { 16, 48000, 1 }, { 2048, 48000, 10 } };
    for (const Case & c : cases)
        EXPECT_EQ(OutputMixerPeriodMs(c.length, c.rate), c.period) << c.length << " " << c.rate;
}

} // namespace

namespace {

TEST_F(Mixer, SpeakerLevelBuffersAreKeptForReuse) {
    ASSERT_EQ(OvraSystemCreate(&m_system), ResultOk);
    ASSERT_EQ(m_system->registerPlugins(), ResultOk);
    OutputDescription d = Ring(true);
    ASSERT_EQ(m_system->pluginFactory()->registerOutput(&d, sizeof(d), nullptr, nullptr), ResultOk);
    ASSERT_EQ(OvraSystemSetOutput(m_system, RING_TYPE), ResultOk);
    ASSERT_EQ(OvraSystemSetSpeakerMode(m_system, 7), ResultOk);
    ASSERT_EQ(OvraSystemInit(m_system, 2, 0, nullptr), ResultOk);
    SpeakerLevelPool & pool = m_system->m_speakerLevels;
    float * first = nullptr;
    float * second = nullptr;
    float * third = nullptr;
    ASSERT_EQ(pool.alloc(&first), ResultOk);
    // Mode 7 carries two channels but sizes its matrices for six outputs.
    for (int i = 0; i < 6 * 6; ++i)
        first[i] = 1.0f;
    ASSERT_EQ(pool.alloc(&second), ResultOk);
    EXPECT_NE(first, second);
    EXPECT_EQ(pool.alloc(&third), ResultOutOfMemory);
    ASSERT_EQ(pool.free(first), ResultOk);
    ASSERT_EQ(pool.alloc(&third), ResultOk);
    EXPECT_EQ(third, first);
    for (int i = 0; i < 6 * 6; ++i)
        EXPECT_EQ(third[i], 0.0f);
    EXPECT_EQ(pool.free(nullptr), ResultOk);
}

} // namespace

namespace {

TEST_F(Mixer, TheSoftwareAndEmulatedOutputsHandOutTheirVoices) {
    start(true, 5, 3);
    OutputSoftware * software = m_system->m_softwareOutput;
    ASSERT_NE(software, nullptr);
    EXPECT_STREQ(software->m_description.m_name, "Ovra Software Output");
    EXPECT_EQ(software->m_description.m_type, OVRA_OUTPUT_TYPE_SOFTWARE);
    EXPECT_EQ(software->m_description.m_getSampleMaxChannels(&software->m_state, 0, FormatPcm16), 16);
    EXPECT_EQ(software->m_pool2d, software->m_pool3d);
    int count = 0;
    ASSERT_EQ(software->m_pool2d->getCount(&count), ResultOk);
    EXPECT_EQ(count, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(software->m_channels[i].m_index, i);
        EXPECT_EQ(software->m_channels[i].m_target, m_system->m_masterChannelGroup->m_dspHead);
    }
    // A 3D request takes from the same pool as a 2D one.
    ChannelReal * voices[3] = {};
    int got = 0;
    ASSERT_EQ(software->getFreeChannel(Mode3d, voices, 2, &got, false), ResultOk);
    EXPECT_EQ(got, 2);
    EXPECT_EQ(software->getFreeChannel(Mode2d, voices, 2, &got, false), ResultNoChannel);
    EXPECT_EQ(got, 1);
    EXPECT_EQ(software->getFreeChannel(Mode2d, nullptr, 1, &got, false), ResultInvalidParameter);

    OutputEmulated * emulated = m_system->m_emulatedOutput;
    ASSERT_NE(emulated, nullptr);
    ASSERT_EQ(emulated->m_pool2d->getCount(&count), ResultOk);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(emulated->m_channels[4].m_index, 4);
    EXPECT_EQ(m_system->m_output->getFreeChannel(Mode2d, voices, 1, &got, false), ResultNoChannel);
}

TEST_F(Mixer, WithoutChannelsThereIsNoEmulatedOutput) {
    start(true, 0, 0);
    ASSERT_NE(m_system->m_softwareOutput, nullptr);
    EXPECT_EQ(m_system->m_softwareOutput->m_pool2d, nullptr);
    EXPECT_EQ(m_system->m_emulatedOutput, nullptr);
}

} // namespace

namespace {

// A stream of the tests' own: counts its refills.
class TestStream : public StreamChannelBase {
public:
    OvraResult updateStream () override {
        ++m_updates;
        return ResultOk;
    }
    bool finished () const override { return m_finished; }
    std::atomic<int> m_updates{ 0 };
    bool m_finished = false;
};

TEST_F(Mixer, TheStreamThreadServesPlayingStreamsAndMarksEndedSounds) {
    start(true);
    ASSERT_TRUE(m_system->m_streamThreadStarted);
    EXPECT_STREQ(m_system->m_streamThread.name(), "Ovra stream thread");
    TestStream playing, ended;
    ended.m_finished = true;
    uint32_t soundFlags = 0, parentFlags = 0, otherFlags = 0;
    StreamSoundLink endedSound, playingSound;
    endedSound.m_channel = &ended;
    endedSound.m_flags = &soundFlags;
    endedSound.m_parentFlags = &parentFlags;
    playingSound.m_channel = &playing;
    playingSound.m_flags = &otherFlags;
    OsCriticalSectionEnter(m_system->m_streamListLock);
    ListInsertBefore(&m_system->m_streamChannels, &playing.m_streamLink.m_node);
    ListInsertBefore(&m_system->m_streamChannels, &ended.m_streamLink.m_node);
    ListInsertBefore(&m_system->m_streamSounds, &endedSound.m_node);
    ListInsertBefore(&m_system->m_streamSounds, &playingSound.m_node);
    OsCriticalSectionLeave(m_system->m_streamListLock);
    for (int i = 0; i < 500 && playing.m_updates < 3; ++i)
        Sleep(10);
    OsCriticalSectionEnter(m_system->m_streamListLock);
    ListRemove(&playing.m_streamLink.m_node);
    ListRemove(&ended.m_streamLink.m_node);
    ListRemove(&endedSound.m_node);
    ListRemove(&playingSound.m_node);
    OsCriticalSectionLeave(m_system->m_streamListLock);
    EXPECT_GE(playing.m_updates, 3);
    EXPECT_EQ(ended.m_updates, 0);
    EXPECT_EQ(soundFlags, OVRA_SOUND_STREAM_ENDED);
    EXPECT_EQ(parentFlags, OVRA_SOUND_STREAM_ENDED);
    EXPECT_EQ(otherFlags, 0u);
}

TEST_F(Mixer, InitFlagsForStreamsAndTheProfiler) {
    start(true, 0, 64, OVRA_INIT_NO_STREAM_THREAD);
    EXPECT_FALSE(m_system->m_streamThreadStarted);
    EXPECT_EQ(m_system->m_streamListLock, nullptr);
    // Streams are then served by the caller's pass.
    TestStream stream;
    ListInsertBefore(&m_system->m_streamChannels, &stream.m_streamLink.m_node);
    m_system->streamPass();
    ListRemove(&stream.m_streamLink.m_node);
    EXPECT_EQ(stream.m_updates, 1);
    EXPECT_EQ(OvraSystemRelease(m_system), ResultOk);
    m_system = nullptr;
    // The profiler server is not built: init says so and stays closed.
    start(true, 0, 64, OVRA_INIT_PROFILE, ResultPluginMissing);
    EXPECT_FALSE(m_system->m_initialised);
    EXPECT_FALSE(m_system->m_streamThreadStarted);
}

} // namespace

namespace {

int s_recordStops = 0;
OvraResult CountRecordStop (OutputState *) {
    ++s_recordStops;
    return ResultOk;
}

TEST_F(Mixer, RecordingStopsAtCloseAndTheLastCloseEndsTheProcessLocks) {
    start(true);
    EXPECT_NE(OvraGlobals()->m_soundLock, nullptr);
    s_recordStops = 0;
    m_system->m_output->m_description.m_recordStop = CountRecordStop;
    m_system->m_output->m_recording = true;
    EXPECT_EQ(m_system->stopRecording(), ResultOk);
    EXPECT_FALSE(m_system->m_output->m_recording);
    EXPECT_EQ(s_recordStops, 1);
    ASSERT_EQ(m_system->close(), ResultOk);
    EXPECT_EQ(s_recordStops, 2);
    EXPECT_EQ(m_system->stopRecording(), ResultNotInitialised);
    EXPECT_EQ(OvraGlobals()->m_initialisedSystems, 0);
    EXPECT_EQ(OvraGlobals()->m_soundLock, nullptr);
}

} // namespace

namespace {

// A voice as a software channel plays it: a wave table under the master
// group's head, its connection panning it, looping a sample of 40 frames.
TEST_F(Mixer, AWaveTableVoiceIsPannedIntoTheRing) {
    start(true);
    std::vector<float> samples(48, 0.0f);
    for (int i = 0; i < 40; ++i)
        samples[i + 2] = (float)(i + 1) / 128.0f;
    WaveSound sound;
    sound.m_length = 40;
    sound.m_format = FormatPcmFloat;
    sound.m_data = samples.data() + 2;
    WaveVoice voice;
    voice.m_mode = ModeLoopNormal;
    voice.m_loopLength = 40;
    DspDescription d = {};
    strcpy(d.m_name, "voice");
    d.m_category = OVRA_DSP_CATEGORY_WAVETABLE;
    DSPI * unit = nullptr;
    ASSERT_EQ(m_system->createDSP(&d, &unit), ResultOk);
    auto * wave = static_cast<DSPWaveTable *>(unit);
    wave->m_sound = &sound;
    wave->m_voice = &voice;
    wave->setFrequency((float)m_system->m_outputRate);
    wave->m_flags |= OVRA_DSP_ACTIVE;
    DSPConnectionI * connection = nullptr;
    ASSERT_EQ(m_system->m_masterChannelGroup->m_dspHead->addInput(wave, &connection), ResultOk);
    const float levels[] = { 0.5f, 0.25f };
    ASSERT_EQ(connection->setLevels(levels, 1), ResultOk);
    connection->snapRamp();
    connection->m_rampCount = 0;
    m_source = wave;
    std::vector<int16_t> block(LENGTH * 2 * 2, 0);
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(OutputReadFromMixer(&m_system->m_output->m_state, block.data() + round * LENGTH * 2, LENGTH), ResultOk);
    }
    for (uint32_t f = 0; f < 2 * LENGTH; ++f) {
        int value = (int)(f % 40) + 1;
        ASSERT_EQ(block[2 * f], 128 * value) << f;
        ASSERT_EQ(block[2 * f + 1], 64 * value) << f;
    }
    EXPECT_EQ(m_system->m_sampleClock, 2u * LENGTH);
}

} // namespace

namespace {

TEST_F(Mixer, ATimerTickFillsTheBlocksBehindThePlayPosition) {
    start(true);
    Output * output = m_system->m_output;
    OutputTimer timer = {};
    timer.m_output = output;
    timer.m_active = true;
    timer.m_registered = true;
    const uint32_t blockBytes = LENGTH * 2 * sizeof(int16_t);
    ASSERT_EQ(OutputTimerTick(&timer), ResultOk);
    EXPECT_TRUE(s_locked.empty()); // fill and play block both 0
    s_position = 3 * LENGTH;
    ASSERT_EQ(OutputTimerTick(&timer), ResultOk);
    EXPECT_EQ(s_locked, std::vector<uint32_t>({ 0, blockBytes, 2 * blockBytes }));
    EXPECT_EQ(timer.m_fillBlock, 3);
    timer.m_active = false;
    s_position = 0;
    ASSERT_EQ(OutputTimerTick(&timer), ResultOk);
    EXPECT_EQ(timer.m_fillBlock, 3);
}

std::atomic<bool> s_slowLock{ false };
std::atomic<bool> s_tickLeft{ false };
OvraResult SlowRingLock (OutputState * state, uint32_t offset, uint32_t length, void ** p1, void ** p2, uint32_t * l1, uint32_t * l2) {
    if (s_slowLock) {
        Sleep(150);
        s_tickLeft = true;
    }
    return RingLock(state, offset, length, p1, p2, l1, l2);
}

TEST_F(Mixer, TheTimerRunsTicksAndItsStopWaitsForOne) {
    start(true);
    Output * output = m_system->m_output;
    output->m_description.m_lock = SlowRingLock;
    OutputTimer timer = {};
    ASSERT_EQ(OutputTimerStart(output, &timer), ResultOk);
    EXPECT_EQ(timer.m_period, (float)OutputMixerPeriodMs(LENGTH, m_system->m_outputRate));
    s_position = LENGTH;
    for (int i = 0; i < 200 && timer.m_fillBlock != 1; ++i)
        Sleep(5);
    EXPECT_EQ(timer.m_fillBlock, 1);
    EXPECT_TRUE(timer.m_registered);
    s_tickLeft = false;
    s_slowLock = true;
    s_position = 2 * LENGTH;
    Sleep(30); // a tick of 1 ms is now inside the slow lock
    ASSERT_EQ(OutputTimerStop(&timer), ResultOk);
    EXPECT_TRUE(s_tickLeft);
    s_slowLock = false;
    EXPECT_NE(timer.m_lock, nullptr); // kept for a tick already dispatched
    OutputTimerClose(&timer);
    EXPECT_EQ(timer.m_lock, nullptr);
}

} // namespace
