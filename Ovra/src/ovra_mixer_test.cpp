/*
 * Runs the mixer, its voices, channels and streams against an output that is a ring of blocks in
 * memory, and checks the samples and states that come out. The tests set the play position and let
 * a step, a timer tick or the mixer thread fill the ring, or pull blocks straight through
 * OutputReadFromMixer. Mixer makes the system; the fixtures derived from it add what they play and
 * release it before the base releases the system. The ring, its position and the callback records
 * are statics, reset by start or by the test.
 */
#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_channel_real.h"
#include "Ovra/src/ovra_channelgroupi.h"
#include "Ovra/src/ovra_channeli.h"
#include "Ovra/src/ovra_dsp_effects.h"
#include "Ovra/src/ovra_dsp_wavetable.h"
#include "Ovra/src/ovra_dspi.h"
#include "Ovra/src/ovra_geometry.h"
#include "Ovra/src/ovra_memory.h"
#include "Ovra/src/ovra_output.h"
#include "Ovra/src/ovra_output_software.h"
#include "Ovra/src/ovra_output_timer.h"
#include "Ovra/src/ovra_pluginfactory.h"
#include "Ovra/src/ovra_profile.h"
#include "Ovra/src/ovra_sound_sample.h"
#include "Ovra/src/ovra_soundi.h"
#include "Ovra/src/ovra_stream.h"
#include "Ovra/src/ovra_subsound_codec_test.h"
#include "Ovra/src/ovra_systemi.h"
#include "Ovra/src/ovra_testwait.h"
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>

using namespace ovra;

namespace {

// A polled output of the tests' own: a ring of blocks in memory whose play
// position the test sets.
constexpr int RING_TYPE = 41;
// One block of 64 frames is as long as the level ramp of a connection, which is why tests mix one
// block and drop it before they compare exact samples. With BLOCKS the ring holds 256 stereo
// frames, 1024 bytes of 16-bit samples.
constexpr uint32_t LENGTH = 64;
constexpr int BLOCKS = 4;
std::vector<int16_t> s_ring;
// Atomic because the mixer thread or a timer tick reads it while the test moves it. It counts
// frames, so 2 * LENGTH puts the play position at the start of block 2.
std::atomic<uint32_t> s_position{ 0 };
// Filled by whichever thread runs the output, without a lock, so its content is compared only in
// tests that call the step or the tick themselves.
std::vector<uint32_t> s_locked; // byte offsets, in order

OvraResult RingPosition (OutputState *, uint32_t * out) {
    *out = s_position.load();
    return ResultOk;
}

// Answers a single span, with the second one empty, so a lock must not run past the ring's end.
// Whole blocks cannot: the last one starts at byte 768 and ends at 1024.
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

// Does nothing, and its presence is what counts: an output that brings a start of its own gets no
// mixer thread, so nothing fills the ring while a test looks at it.
OvraResult NoStart (OutputState *) {
    return ResultOk;
}

// With ownStart the test drives the output by hand and the results do not depend on timing;
// without it the library's mixer thread polls the position.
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

// Writes the same value to each of the length * channels interleaved samples and ignores its
// input, so what a test finds in the ring is this level times the gains on the way. The level is
// read on each call, so the Level object has to live as long as the unit can be mixed.
OvraResult LevelRead (DspState * state, float *, float * out, uint32_t length, int, int channels) {
    float value = static_cast<Level *>(state->m_pluginData)->m_value;
    for (uint32_t i = 0; i < length * (uint32_t)channels; ++i)
        out[i] = value;
    return ResultOk;
}

class Mixer : public ::testing::Test {
protected:
    // Brings up a system on the ring output. The output is registered before it is selected by its
    // type, and type, buffer size and software voices are set before the init. The ring is sized
    // and cleared first, because with ownStart off a thread may use it from the init on. channels
    // is the number of playable channels, software the number of real voices; channels beyond the
    // voices play virtually.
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
    // The unit goes before the system whose graph it is linked into. A test that releases the
    // system itself sets m_system to null, or it would be released a second time here.
    void TearDown () override {
        if (m_source)
            m_source->release(true);
        if (m_system) {
            EXPECT_EQ(OvraSystemRelease(m_system), ResultOk);
        }
    }
    // Puts a stereo unit of constant level under the system's group target. The unit reads its
    // level from the fixture's own m_level, so it must be gone before the fixture is; keeping it
    // in m_source leaves that to TearDown.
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

// A step fills blocks from the fill block up to the one being played, and stops when the two are
// the same. That is why the first step, with both at block 0, locks nothing.
TEST_F(Mixer, AStepFillsTheBlocksBehindThePlayPosition) {
    start(true);
    Output * output = m_system->m_output;
    // 64 frames of two 16-bit samples: 256 bytes.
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
    // One block came from the second step and three from the third: 256 frames. The two steps that
    // found nothing to fill did not move the clock.
    EXPECT_EQ(m_system->m_sampleClock, 4u * LENGTH);
}

// A level of 0.5 is 16384 in 16 bits (0.5 * 32768). Both the first and the last frame are looked
// at, since a ramp would leave the first one low.
TEST_F(Mixer, TheGraphIsMixedIntoTheOutputsFormat) {
    start(true);
    addSource(0.5f);
    s_position = LENGTH;
    ASSERT_EQ(OutputThreadStep(m_system->m_output), ResultOk);
    // Same channels at unity all the way: no ramp, the level is there at once.
    EXPECT_EQ(s_ring[0], 16384);
    EXPECT_EQ(s_ring[2 * (LENGTH - 1)], 16384);
    EXPECT_EQ(s_ring[2 * (LENGTH - 1) + 1], 16384);
    // A read without frames or without a buffer is refused before anything is mixed, so the clock
    // that voices time their starts by stays where it is.
    uint64_t clock = m_system->m_sampleClock;
    int16_t sample = 0;
    EXPECT_EQ(OutputReadFromMixer(&m_system->m_output->m_state, &sample, 0), ResultInvalidParameter);
    EXPECT_EQ(OutputReadFromMixer(&m_system->m_output->m_state, nullptr, 4), ResultInvalidParameter);
    EXPECT_EQ(m_system->m_sampleClock, clock);
}

// Position 128 lies in block 2, so the thread fills blocks 0 and 1 and stops there. It runs beside
// the test, hence the wait instead of a step. After the close the output is gone, and the pointer
// taken at the top must not be used again.
TEST_F(Mixer, AnOutputWithoutStartGetsTheMixerThread) {
    start(false);
    Output * output = m_system->m_output;
    ASSERT_NE(output->m_mixerThread, nullptr);
    EXPECT_TRUE(output->m_mixerThread->running());
    s_position = 2 * LENGTH;
    EXPECT_TRUE(OvraTestWaitFor([&] { return output->m_fillBlock == 2; }));
    EXPECT_EQ(output->m_fillBlock, 2);
    ASSERT_EQ(m_system->close(), ResultOk);
    EXPECT_EQ(m_system->m_output, nullptr);
}

TEST(MixerPeriod, AThirdOfABlockAtMostTenMilliseconds) {
    struct Case {
        int32_t length, rate, period;
    };
    // 512 frames at 48000 Hz last 10.67 ms, a third of which is 3 in whole milliseconds. 16 frames
    // last 0.33 ms and still get a period of 1 instead of 0. The blocks of 21 ms and more answer
    // the upper limit of 10.
    const Case cases[] = { { 1024, 44100, 10 }, { 1024, 48000, 10 }, { 512, 48000, 3 }, { 16, 48000, 1 }, { 2048, 48000, 10 } };
    for (const Case & c : cases)
        EXPECT_EQ(OutputMixerPeriodMs(c.length, c.rate), c.period) << c.length << " " << c.rate;
}

} // namespace

namespace {

// Does by hand what start does, because the speaker mode is set between the creation and the init.
// Nothing is mixed here, so the ring itself plays no part.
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
    // The init asked for two channels and the pool holds two buffers, so a third request is
    // refused until one of them comes back.
    EXPECT_EQ(pool.alloc(&third), ResultOutOfMemory);
    ASSERT_EQ(pool.free(first), ResultOk);
    // The buffer that came back is handed out again, zeroed: the ones written above would
    // otherwise show up as levels that its next user did not set.
    ASSERT_EQ(pool.alloc(&third), ResultOk);
    EXPECT_EQ(third, first);
    for (int i = 0; i < 6 * 6; ++i)
        EXPECT_EQ(third[i], 0.0f);
    EXPECT_EQ(pool.free(nullptr), ResultOk);
}

} // namespace

namespace {

TEST_F(Mixer, TheSoftwareAndEmulatedOutputsHandOutTheirVoices) {
    // Five channels over three software voices. The emulated output gets one virtual voice per
    // channel, so a channel that finds no real voice still has one to run on.
    start(true, 5, 3);
    OutputSoftware * software = m_system->m_softwareOutput;
    ASSERT_NE(software, nullptr);
    EXPECT_STREQ(software->m_description.m_name, "Ovra Software Output");
    EXPECT_EQ(software->m_description.m_type, OVRA_OUTPUT_TYPE_SOFTWARE);
    EXPECT_EQ(software->m_description.m_getSampleMaxChannels(&software->m_state, 0, FormatPcm16), 16);
    // One pool under two names: what a 3D request takes is missing for the next 2D request.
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
    // Two of the three voices are out, so a request for two finds one. The call fails, yet the
    // count tells that one was found; a caller must look at both.
    EXPECT_EQ(software->getFreeChannel(Mode2d, voices, 2, &got, false), ResultNoChannel);
    EXPECT_EQ(got, 1);
    EXPECT_EQ(software->getFreeChannel(Mode2d, nullptr, 1, &got, false), ResultInvalidParameter);

    OutputEmulated * emulated = m_system->m_emulatedOutput;
    ASSERT_NE(emulated, nullptr);
    ASSERT_EQ(emulated->m_pool2d->getCount(&count), ResultOk);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(emulated->m_channels[4].m_index, 4);
    // The ring output brings no voices of its own: real ones come from the software output,
    // virtual ones from the emulated output.
    EXPECT_EQ(m_system->m_output->getFreeChannel(Mode2d, voices, 1, &got, false), ResultNoChannel);
}

// With no voices and no channels asked for, the software output still exists but has no pool, and
// there is no channel that a virtual voice could serve.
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
    // Runs on the stream thread in one test and on the calling thread in another; the counter is
    // atomic for the sake of the first.
    OvraResult UpdateStream () override {
        ++m_updates;
        return ResultOk;
    }
    bool finished () const override { return m_finished; }
    std::atomic<int> m_updates{ 0 };
    // Read by the stream thread without a lock of its own, so it is set before the stream is
    // listed.
    bool m_finished = false;
};

// The objects listed here live on the stack and the stream thread walks over them. Each insertion
// and removal therefore happens under m_streamListLock, and they must be out of the lists before
// the test returns.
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
    // With nothing listed the thread waits instead of passing every 10 ms.
    auto waiting = [&] {
        // The flag belongs to the list lock: read outside it, the answer could be older than the
        // last insertion.
        OsCriticalSectionEnter(m_system->m_streamListLock);
        const bool value = m_system->m_streamIdleWaiting;
        OsCriticalSectionLeave(m_system->m_streamListLock);
        return value;
    };
    ASSERT_TRUE(OvraTestWaitFor(waiting));
    // Listing a stream wakes it.
    OsCriticalSectionEnter(m_system->m_streamListLock);
    // The insertion clears the waiting flag at once, under the same lock, so the check after it
    // does not depend on how soon the thread gets to run.
    m_system->streamListInsert(&m_system->m_streamChannels, &playing.m_streamLink.m_node);
    EXPECT_FALSE(m_system->m_streamIdleWaiting);
    m_system->streamListInsert(&m_system->m_streamChannels, &ended.m_streamLink.m_node);
    m_system->streamListInsert(&m_system->m_streamSounds, &endedSound.m_node);
    m_system->streamListInsert(&m_system->m_streamSounds, &playingSound.m_node);
    OsCriticalSectionLeave(m_system->m_streamListLock);
    (void)OvraTestWaitFor([&] { return playing.m_updates >= 3; });
    // The wait above is no assertion: if the thread did not come round in time, the nodes must
    // still be unlinked. Leaving the test there would leave the thread with pointers into a stack
    // frame that is gone. The counts are checked afterwards instead.
    OsCriticalSectionEnter(m_system->m_streamListLock);
    ListRemove(&playing.m_streamLink.m_node);
    ListRemove(&ended.m_streamLink.m_node);
    ListRemove(&endedSound.m_node);
    ListRemove(&playingSound.m_node);
    OsCriticalSectionLeave(m_system->m_streamListLock);
    // A finished stream gets no refill; instead its sound and the sound's parent are marked ended.
    // playingSound shows that a running stream leaves its sound's flags alone.
    EXPECT_GE(playing.m_updates, 3);
    EXPECT_EQ(ended.m_updates, 0);
    EXPECT_EQ(soundFlags, OVRA_SOUND_STREAM_ENDED);
    EXPECT_EQ(parentFlags, OVRA_SOUND_STREAM_ENDED);
    EXPECT_EQ(otherFlags, 0u);
    // Emptied again, it waits again; a stream sound alone also wakes it,
    // and a close while it waits returns.
    ASSERT_TRUE(OvraTestWaitFor(waiting));
    // A sound is listed this time and no channel, to show that either list is enough to wake the
    // thread.
    TestStream later;
    StreamSoundLink laterSound;
    laterSound.m_channel = &later;
    OsCriticalSectionEnter(m_system->m_streamListLock);
    m_system->streamListInsert(&m_system->m_streamSounds, &laterSound.m_node);
    OsCriticalSectionLeave(m_system->m_streamListLock);
    EXPECT_TRUE(OvraTestWaitFor([&] { return !waiting(); }));
    OsCriticalSectionEnter(m_system->m_streamListLock);
    ListRemove(&laterSound.m_node);
    OsCriticalSectionLeave(m_system->m_streamListLock);
    ASSERT_TRUE(OvraTestWaitFor(waiting));
    EXPECT_EQ(m_system->close(), ResultOk);
    EXPECT_FALSE(m_system->m_streamThreadStarted);
}

TEST_F(Mixer, InitFlagsForStreamsAndTheProfiler) {
    // Without a stream thread there is no list lock either: the lists then belong to the calling
    // thread, which is why the node is linked below without entering anything.
    start(true, 0, 64, OVRA_INIT_NO_STREAM_THREAD);
    EXPECT_FALSE(m_system->m_streamThreadStarted);
    EXPECT_EQ(m_system->m_streamListLock, nullptr);
    // Streams are then served by the caller's pass.
    TestStream stream;
    ListInsertBefore(&m_system->m_streamChannels, &stream.m_streamLink.m_node);
    // One pass refills a listed stream once, so the count is exactly 1, where the test with the
    // thread can only ask for at least 3.
    m_system->streamPass();
    ListRemove(&stream.m_streamLink.m_node);
    EXPECT_EQ(stream.m_updates, 1);
    EXPECT_EQ(OvraSystemRelease(m_system), ResultOk);
    m_system = nullptr;
    // The profiler server runs from init to the last system's close.
    OvraSystemCreate(&m_system);
    m_system->m_profilerPort = 29301;
    // start works on m_system, so the system meant for profiling is parked here while start makes
    // the second one. Then the two change places and the first is set up by hand.
    OvraSystemHandle profiled = m_system;
    m_system = nullptr;
    start(true, 0, 64, 0);
    OvraSystemHandle plain = m_system;
    m_system = profiled;
    ASSERT_EQ(m_system->registerPlugins(), ResultOk);
    OutputDescription d = Ring(true);
    ASSERT_EQ(m_system->pluginFactory()->registerOutput(&d, sizeof(d), nullptr, nullptr), ResultOk);
    ASSERT_EQ(OvraSystemSetOutput(m_system, RING_TYPE), ResultOk);
    ASSERT_EQ(OvraSystemInit(m_system, 0, OVRA_INIT_PROFILE, nullptr), ResultOk);
    // The server belongs to the process, not to a system. It starts with the system that asked for
    // it but outlives that one, and stops when the last open system is released, although that
    // system did not ask for it.
    EXPECT_TRUE(ProfileServerRunning());
    EXPECT_EQ(OvraSystemUpdate(m_system), ResultOk);
    EXPECT_EQ(OvraSystemRelease(m_system), ResultOk);
    m_system = nullptr;
    EXPECT_TRUE(ProfileServerRunning()); // another system is still open
    EXPECT_EQ(OvraSystemRelease(plain), ResultOk);
    EXPECT_FALSE(ProfileServerRunning());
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
    // The close calls the output's record stop whether or not a recording runs: the flag is
    // already clear here, and the count still goes from 1 to 2.
    ASSERT_EQ(m_system->close(), ResultOk);
    EXPECT_EQ(s_recordStops, 2);
    EXPECT_EQ(m_system->stopRecording(), ResultNotInitialised);
    // Both are counts of the whole process, so these checks hold only while no other system is
    // open.
    EXPECT_EQ(OvraGlobals()->m_initialisedSystems, 0);
    EXPECT_EQ(OvraGlobals()->m_soundLock, nullptr);
}

} // namespace

namespace {

// A voice as a software channel plays it: a wave table under the master
// group's head, its connection panning it, looping a sample of 40 frames.
TEST_F(Mixer, AWaveTableVoiceIsPannedIntoTheRing) {
    start(true);
    // The 40 frames sit between two zero frames in front and six behind, room for a voice that
    // looks at neighbouring frames at the edges of the sound.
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
    // The cast relies on the category set above: for OVRA_DSP_CATEGORY_WAVETABLE createDSP makes a
    // DSPWaveTable.
    auto * wave = static_cast<DSPWaveTable *>(unit);
    wave->m_sound = &sound;
    wave->m_voice = &voice;
    // At the output's own rate the voice moves one frame per output frame, so the expected samples
    // are exact and not interpolated.
    wave->setFrequency((float)m_system->m_outputRate);
    wave->m_flags |= OVRA_DSP_ACTIVE;
    DSPConnectionI * connection = nullptr;
    ASSERT_EQ(m_system->m_masterChannelGroup->m_dspHead->addInput(wave, &connection), ResultOk);
    // One input and two outputs: the left speaker gets half the voice, the right a quarter.
    const float levels[] = { 0.5f, 0.25f };
    ASSERT_EQ(connection->setLevels(levels, 1), ResultOk);
    // Ends the level ramp before it starts, so that the very first frame already has its full gain
    // and no block has to be dropped.
    connection->snapRamp();
    connection->m_rampCount = 0;
    // Hands the unit to the fixture, whose TearDown releases it before the system.
    m_source = wave;
    std::vector<int16_t> block(LENGTH * 2 * 2, 0);
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(OutputReadFromMixer(&m_system->m_output->m_state, block.data() + round * LENGTH * 2, LENGTH), ResultOk);
    }
    // Frame i holds (i + 1) / 128, so on the left it becomes (i + 1) / 128 * 0.5 * 32768 = 128 *
    // (i + 1). The 128 frames pass the loop's end at 40, 80 and 120, and counting over both blocks
    // shows that the second read goes on where the first stopped.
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
    // A timer filled in by hand with no real timer behind it, so ticks come only from the calls
    // below. The two flags make it look started.
    OutputTimer timer = {};
    timer.m_output = output;
    timer.m_active = true;
    timer.m_registered = true;
    const uint32_t blockBytes = LENGTH * 2 * sizeof(int16_t);
    ASSERT_EQ(OutputTimerTick(&timer), ResultOk);
    EXPECT_TRUE(s_locked.empty()); // fill and play block both 0
    s_position = 3 * LENGTH;
    ASSERT_EQ(OutputTimerTick(&timer), ResultOk);
    // Position 192 is the start of block 3. The three blocks behind it are filled in one tick, as
    // a tick that comes late has to do.
    EXPECT_EQ(s_locked, std::vector<uint32_t>({ 0, blockBytes, 2 * blockBytes }));
    EXPECT_EQ(timer.m_fillBlock, 3);
    // A tick on a timer that is no longer active does nothing, although the move to position 0
    // would leave block 3 to be filled.
    timer.m_active = false;
    s_position = 0;
    ASSERT_EQ(OutputTimerTick(&timer), ResultOk);
    EXPECT_EQ(timer.m_fillBlock, 3);
}

std::atomic<bool> s_slowLock{ false };
std::atomic<bool> s_tickEntered{ false };
std::atomic<bool> s_tickLeft{ false };
// Holds a tick inside the output for 150 ms and leaves a mark on each side of the wait, so that
// the test can stop the timer in between. Ticks that come before s_slowLock is set pass at full
// speed.
OvraResult SlowRingLock (OutputState * state, uint32_t offset, uint32_t length, void ** p1, void ** p2, uint32_t * l1, uint32_t * l2) {
    if (s_slowLock) {
        s_tickEntered = true;
        Sleep(150);
        s_tickLeft = true;
    }
    return RingLock(state, offset, length, p1, p2, l1, l2);
}

TEST_F(Mixer, TheTimerRunsTicksAndItsStopWaitsForOne) {
    start(true);
    Output * output = m_system->m_output;
    // Swapped before the timer starts, while no other thread reads the description.
    output->m_description.m_lock = SlowRingLock;
    OutputTimer timer = {};
    ASSERT_EQ(OutputTimerStart(output, &timer), ResultOk);
    EXPECT_EQ(timer.m_period, (float)OutputMixerPeriodMs(LENGTH, m_system->m_outputRate));
    s_position = LENGTH;
    EXPECT_TRUE(OvraTestWaitFor([&] { return timer.m_fillBlock == 1; }));
    EXPECT_EQ(timer.m_fillBlock, 1);
    EXPECT_TRUE(timer.m_registered);
    s_tickEntered = false;
    s_tickLeft = false;
    s_slowLock = true;
    s_position = 2 * LENGTH;
    // Stopped while a tick is inside the slow lock.
    ASSERT_TRUE(OvraTestWaitFor([] { return s_tickEntered.load(); }));
    // The stop returns only after the tick has left the lock. If it came back earlier, the tick
    // would go on using a timer and an output that the caller may already be taking down.
    ASSERT_EQ(OutputTimerStop(&timer), ResultOk);
    EXPECT_TRUE(s_tickLeft);
    s_slowLock = false;
    EXPECT_NE(timer.m_lock, nullptr); // kept for a tick already dispatched
    // The stop leaves the timer's lock behind and the close is what frees it, so the order is
    // stop, then close.
    OutputTimerClose(&timer);
    EXPECT_EQ(timer.m_lock, nullptr);
}

} // namespace

namespace {

TEST_F(Mixer, AnUpdateWakesAWakeDrivenMixer) {
    // The output has its thread, but the thread sleeps until OvraSystemUpdate signals it. The 50
    // ms below are far longer than a block of 1.3 ms, so a thread that polled would have filled
    // block 0 by then.
    start(false, 0, 64, OVRA_INIT_WAKE_MIXER);
    Output * output = m_system->m_output;
    ASSERT_TRUE(output->m_wakeDriven);
    s_position = LENGTH;
    Sleep(50);
    EXPECT_EQ(output->m_fillBlock, 0); // nothing runs it but the update
    ASSERT_EQ(OvraSystemUpdate(m_system), ResultOk);
    EXPECT_TRUE(OvraTestWaitFor([&] { return output->m_fillBlock == 1; }));
    EXPECT_EQ(output->m_fillBlock, 1);
}

} // namespace

namespace {

// A software voice taken from the software output plays a sample of 40
// frames (frame i holds (i + 1) / 128) into the ring.
class Voice : public Mixer {
protected:
    // Sets pan and volume before the start, so that one block later the voice has its final
    // levels. The sound and its samples are members because the voice can read them until TearDown
    // releases the system. The loop covers the whole sound, and a count of -1 repeats it without
    // end.
    void play (uint32_t mode, float pan, float gain) {
        start(true, 0, 2);
        m_samples.assign(48, 0.0f);
        for (int i = 0; i < 40; ++i)
            m_samples[i + 2] = (float)(i + 1) / 128.0f;
        m_sound.m_length = 40;
        m_sound.m_format = FormatPcmFloat;
        m_sound.m_data = m_samples.data() + 2;
        ChannelReal * voices[1] = {};
        int got = 0;
        ASSERT_EQ(m_system->m_softwareOutput->getFreeChannel(Mode2d, voices, 1, &got, false), ResultOk);
        // The pool hands out ChannelReal pointers; the cast relies on the software output's voices
        // being ChannelSoftware.
        m_voice = static_cast<ChannelSoftware *>(voices[0]);
        ASSERT_EQ(m_voice->SetupSound(&m_sound, m_system->m_masterChannelGroup->m_dspHead, mode, 0, 40, -1), ResultOk);
        ASSERT_EQ(m_voice->SetFrequency((float)m_system->m_outputRate), ResultOk);
        ASSERT_EQ(m_voice->SetPan(pan), ResultOk);
        ASSERT_EQ(m_voice->SetVolume(gain), ResultOk);
        ASSERT_EQ(m_voice->Start(), ResultOk);
    }
    // One block of the ring's format, mixed as the output would.
    std::vector<int16_t> mix () {
        // Filled with -1, so a sample the mixer did not write cannot pass for silence.
        std::vector<int16_t> block(LENGTH * 2, -1);
        EXPECT_EQ(OutputReadFromMixer(&m_system->m_output->m_state, block.data(), LENGTH), ResultOk);
        return block;
    }
    std::vector<float> m_samples;
    WaveSound m_sound;
    ChannelSoftware * m_voice = nullptr;
};

TEST_F(Voice, ASoftwareVoicePlaysItsSamplePannedAndScaled) {
    play(ModeLoopNormal, -1.0f, 0.5f);
    mix(); // the 64-sample ramp to the levels
    std::vector<int16_t> block = mix();
    for (uint32_t f = 0; f < LENGTH; ++f) {
        // The first block used up frames 0 to 63, so the second starts at 64 % 40 = 24, which
        // holds value 25. Full left at volume 0.5 gives 128 per step of the sample and nothing on
        // the right.
        int value = (int)((LENGTH + f) % 40) + 1;
        ASSERT_EQ(block[2 * f], 128 * value) << f;
        ASSERT_EQ(block[2 * f + 1], 0) << f;
    }
    uint32_t position = 0;
    ASSERT_EQ(m_voice->GetPosition(&position), ResultOk);
    // 128 frames played in a loop of 40 leave the position at 8.
    EXPECT_EQ(position, (2 * LENGTH) % 40);
    bool playing = false;
    ASSERT_EQ(m_voice->IsPlaying(&playing), ResultOk);
    EXPECT_TRUE(playing);
    // Positions run from 0 to 39; 40 is the length and already outside.
    EXPECT_EQ(m_voice->SetPosition(40), ResultInvalidParameter);
    ASSERT_EQ(m_voice->SetPosition(39), ResultOk);

    // Paused, the voice is silent and holds its place; stopped, it is free.
    ASSERT_EQ(m_voice->SetPaused(true), ResultOk);
    // The position was set to the last frame, where a single frame played would wrap it to 0.
    // Still at 39 after a whole block, it shows that the pause stops the reading and not just the
    // sound.
    for (int16_t v : mix())
        ASSERT_EQ(v, 0);
    ASSERT_EQ(m_voice->GetPosition(&position), ResultOk);
    EXPECT_EQ(position, 39u);
    ASSERT_EQ(m_voice->Stop(), ResultOk);
    mix();
    ASSERT_EQ(m_voice->IsPlaying(&playing), ResultOk);
    EXPECT_FALSE(playing);
}

TEST_F(Voice, AOneShotEndsAndItsVoiceStopsPlaying) {
    play(ModeLoopOff, 0.0f, 1.0f);
    std::vector<int16_t> block = mix();
    // Centred, a mono voice has 0.7071 on each side once the ramp is done;
    // past its 40 frames it is silent.
    EXPECT_EQ(block[2 * 39], block[2 * 39 + 1]);
    // Frame 39 holds 40 / 128, and the ramp has reached 39 / 64 there: 0.7071 * 10240 * 0.609 is
    // about 4412. The wide tolerance leaves room for the way the ramp is stepped.
    EXPECT_NEAR(block[2 * 39], 0.70710678 * 40 / 128.0 * 32768 * (39.0 / 64.0), 60.0);
    EXPECT_EQ(block[2 * 40], 0);
    EXPECT_EQ(block[2 * 63 + 1], 0);
    bool playing = true;
    ASSERT_EQ(m_voice->IsPlaying(&playing), ResultOk);
    EXPECT_FALSE(playing);
    // A voice that has ended still takes parameters.
    EXPECT_EQ(m_voice->SetPan(0.0f), ResultOk);
}

} // namespace

namespace {

// Sounds of raw float data from memory, played on channels through the
// entry points.
class Play : public Voice {
protected:
    OvraSoundHandle makeSound (uint32_t mode, int frames) {
        // A sawtooth over 1 to 40 in steps of 1 / 128, repeated for longer sounds. No frame is 0,
        // so silence and sound cannot be confused. Raw data has no header, hence length, channels,
        // rate and format in info; the rate is the output's, so sound frames and output frames
        // match one to one.
        m_data.resize((size_t)frames);
        for (int i = 0; i < frames; ++i)
            m_data[(size_t)i] = (float)(i % 40 + 1) / 128.0f;
        OvraCreateSoundInfo info = {};
        info.size = sizeof(info);
        info.length = (uint32_t)(m_data.size() * sizeof(float));
        info.channels = 1;
        info.defaultFrequency = m_system->m_outputRate;
        info.format = FormatPcmFloat;
        OvraSoundHandle sound = nullptr;
        EXPECT_EQ(OvraSystemCreateSound(m_system, m_data.data(), mode | ModeOpenMemory | ModeOpenRaw | ModeSoftware | Mode2d, &info, &sound), ResultOk);
        return sound;
    }
    std::vector<float> m_data;
};

TEST_F(Play, ASoundFromMemoryPlaysOnAChannelPannedAndScaled) {
    start(true, 4, 2);
    OvraSoundHandle sound = makeSound(ModeLoopNormal, 40);
    ASSERT_NE(sound, nullptr);
    OvraChannelHandle channel = 0;
    // Started paused, so pan and volume are in place before a sample is heard.
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 1, &channel), ResultOk);
    ASSERT_EQ(OvraChannelSetPan(channel, -1.0f), ResultOk);
    ASSERT_EQ(OvraChannelSetVolume(channel, 0.5f), ResultOk);
    EXPECT_EQ(mix()[0], 0); // paused
    ASSERT_EQ(OvraChannelSetPaused(channel, 0), ResultOk);
    mix(); // the ramp to the levels
    std::vector<int16_t> block = mix();
    unsigned position = 0;
    ASSERT_EQ(OvraChannelGetPosition(channel, &position, TimeUnitPcm), ResultOk);
    // The position read is the one after the block, which began 64 frames earlier; 64 % 40 is 24,
    // and adding 40 first keeps the unsigned difference from going below 0. After two blocks the
    // position is 8, so the block began at (8 + 40 - 24) % 40 = 24.
    uint32_t start = (position + 40 - LENGTH % 40) % 40;
    for (uint32_t f = 0; f < LENGTH; ++f) {
        ASSERT_EQ(block[2 * f], 128 * (int)((start + f) % 40 + 1)) << f;
        ASSERT_EQ(block[2 * f + 1], 0) << f;
    }
    int playing = 0;
    ASSERT_EQ(OvraChannelIsPlaying(channel, &playing), ResultOk);
    EXPECT_EQ(playing, 1);
    // A frequency of 0 holds the voice on one place without stopping it, so the first and the last
    // frame of a block are equal.
    ASSERT_EQ(OvraChannelSetFrequency(channel, 0.0f), ResultOk);
    mix();
    block = mix();
    EXPECT_EQ(block[0], block[2 * (LENGTH - 1)]);

    // A stop makes the handle stale, a new play on its slot stolen.
    ASSERT_EQ(OvraChannelStop(channel), ResultOk);
    EXPECT_EQ(OvraChannelStop(channel), ResultInvalidHandle);
    EXPECT_EQ(mix()[2 * (LENGTH - 1)], 0);
    OvraChannelHandle again = 0;
    // Bits 16 to 27 of a handle hold the channel's index. With the slot in use by a new play the
    // old handle answers stolen; while the slot stood empty it answered invalid.
    ASSERT_EQ(OvraSystemPlaySound(m_system, (int)((channel >> 16) & 0xFFF), sound, 0, &again), ResultOk);
    EXPECT_EQ(OvraChannelSetPaused(channel, 0), ResultChannelStolen);
    // Releasing the sound stops its channel.
    ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
    EXPECT_EQ(OvraChannelIsPlaying(again, &playing), ResultInvalidHandle);
    EXPECT_TRUE(ListEmpty(&m_system->m_usedChannels));
}

TEST_F(Play, TheSpectrumAndWaveDataOfAPlayingChannel) {
    start(true, 4, 2);
    // A looping sine of 16 frames a cycle: bin 64 of 1024 points.
    m_data.resize(16);
    for (int i = 0; i < 16; ++i)
        m_data[(size_t)i] = (float)(0.25 * std::sin(2 * 3.14159265358979323846 * i / 16));
    OvraCreateSoundInfo info = {};
    info.size = sizeof(info);
    info.length = (uint32_t)(m_data.size() * sizeof(float));
    info.channels = 1;
    info.defaultFrequency = m_system->m_outputRate;
    info.format = FormatPcmFloat;
    OvraSoundHandle sound = nullptr;
    ASSERT_EQ(OvraSystemCreateSound(m_system, m_data.data(), ModeLoopNormal | ModeOpenMemory | ModeOpenRaw | ModeSoftware | Mode2d, &info, &sound), ResultOk);
    OvraChannelHandle channel = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &channel), ResultOk);
    std::vector<float> values(512, -1.0f);
    // The first query starts the history.
    ASSERT_EQ(OvraChannelGetSpectrum(channel, values.data(), 512, 0, 0), ResultOk);
    // The history begins with the first query, and 17 blocks of 64 frames give 1088, enough to
    // fill the 1024 points of the analysis.
    for (int i = 0; i < 1024 / (int)LENGTH + 1; ++i)
        mix();
    ASSERT_EQ(OvraChannelGetSpectrum(channel, values.data(), 512, 0, 0), ResultOk);
    // 512 values come from 1024 points, and 1024 / 16 puts the sine in bin 64, with next to
    // nothing left at bin 10. The expected value is 0.25 / 2 * 2.5 = 0.3125.
    EXPECT_NEAR(values[64], 0.25 / 2 * 2.5, 2e-3);
    EXPECT_LT(values[10], 1e-3);
    // The last samples of the channel, oldest first, follow the loop.
    std::vector<float> wave(64, -1.0f);
    ASSERT_EQ(OvraChannelGetWaveData(channel, wave.data(), 64, 0), ResultOk);
    // Where the history starts in the loop is not known, so the phase is found from the first two
    // samples. One would not do: a sine passes the same value rising and falling.
    int phase = -1;
    for (int p = 0; p < 16; ++p) {
        if (std::fabs(wave[0] - m_data[(size_t)p]) < 1e-6f && std::fabs(wave[1] - m_data[(size_t)(p + 1) % 16]) < 1e-6f)
            phase = p;
    }
    ASSERT_GE(phase, 0);
    for (size_t i = 0; i < wave.size(); ++i)
        ASSERT_NEAR(wave[i], m_data[(i + (size_t)phase) % 16], 1e-6f) << i;
    // Sizes outside 128..16384 points, a channel the sound lacks and more
    // samples than the history holds are refused.
    EXPECT_EQ(OvraChannelGetSpectrum(channel, values.data(), 32, 0, 0), ResultInvalidParameter);
    // 300 values mean 600 points, inside the range but no power of two. The 32 above mean 64
    // points, below the smallest size.
    EXPECT_EQ(OvraChannelGetSpectrum(channel, values.data(), 300, 0, 0), ResultInvalidParameter);
    EXPECT_EQ(OvraChannelGetSpectrum(channel, values.data(), 512, 1, 0), ResultInvalidParameter);
    std::vector<float> many(16385);
    EXPECT_EQ(OvraChannelGetWaveData(channel, many.data(), 16385, 0), ResultInvalidParameter);
    EXPECT_EQ(OvraChannelGetWaveData(channel, wave.data(), 64, 1), ResultInvalidParameter);
    ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
}

TEST_F(Play, UnderTheLowpassFlagADirectGainBelowOneFilters) {
    // A first system makes the process's own once-only blocks.
    start(true, 4, 2, OVRA_INIT_SOFTWARE_LOWPASS);
    ASSERT_EQ(OvraSystemRelease(m_system), ResultOk);
    m_system = nullptr;
    // Counted with no system open. The same count at the end shows that nothing the second system
    // allocated, low-pass units included, was left over.
    const uint32_t before = MemGetStats().m_bytesInUse;
    start(true, 4, 2, OVRA_INIT_SOFTWARE_LOWPASS);
    OvraSoundHandle sound = makeSound(ModeLoopNormal, 40);
    ASSERT_NE(sound, nullptr);
    OvraChannelHandle channel = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &channel), ResultOk);
    ASSERT_EQ(OvraChannelSetPan(channel, -1.0f), ResultOk);
    ChannelI * c = nullptr;
    ASSERT_EQ(ChannelFromHandle(channel, &c), ResultOk);
    auto * voice = static_cast<ChannelSoftware *>(c->m_real);
    ASSERT_NE(voice->m_lowpass, nullptr);
    int type = 0;
    ASSERT_EQ(voice->m_lowpass->getType(&type), ResultOk);
    EXPECT_EQ(type, 19);
    // Open, the unit is bypassed: the ramp plays exactly.
    EXPECT_TRUE(voice->m_lowpass->m_flags & OVRA_DSP_BYPASS);
    mix();
    std::vector<int16_t> block = mix();
    unsigned position = 0;
    ASSERT_EQ(OvraChannelGetPosition(channel, &position, TimeUnitPcm), ResultOk);
    const uint32_t first = (position + 40 - LENGTH % 40) % 40;
    // At full left and volume 1 a frame value v is heard as exactly 256 * v. A filter at work in
    // the path, however far open, would be likely to break that equality.
    for (uint32_t f = 0; f < LENGTH; ++f)
        ASSERT_EQ(block[2 * f], 256 * (int)((first + f) % 40 + 1)) << f;
    // Half the direct gain: the level stays, a cut-off of a quarter of
    // 22050 Hz smooths the ramp's fall.
    ASSERT_EQ(voice->SetVolume(1.0f, 0.5f), ResultOk);
    EXPECT_FALSE(voice->m_lowpass->m_flags & OVRA_DSP_BYPASS);
    float cutoff = 0;
    ASSERT_EQ(voice->m_lowpass->getParameter(0, &cutoff, nullptr, 0), ResultOk);
    // The cut-off goes with the square of the direct gain: 0.5 * 0.5 * 22050 = 5512.5 Hz.
    EXPECT_FLOAT_EQ(cutoff, 22050.0f / 4);
    mix();
    block = mix();
    // Unfiltered, the ramp drops from 40 to 1 in one frame, a fall of 39 * 256 = 9984. The filter
    // spreads it over several, so no single fall may exceed 30 * 256 = 7680. smoothed counts the
    // ones that do, so 0 is the good answer.
    int smoothed = 0;
    for (uint32_t f = 1; f < LENGTH; ++f)
        smoothed += block[2 * f] - block[2 * (f - 1)] < -256 * 30;
    EXPECT_EQ(smoothed, 0);
    // The peak must stay high, or a plain loss of volume would pass the check on the falls as
    // well.
    int highest = 0;
    for (uint32_t f = 0; f < LENGTH; ++f)
        highest = block[2 * f] > highest ? block[2 * f] : highest;
    EXPECT_GT(highest, 256 * 30);
    ASSERT_EQ(voice->SetVolume(1.0f, 1.0f), ResultOk);
    EXPECT_TRUE(voice->m_lowpass->m_flags & OVRA_DSP_BYPASS);
    // Stopped, played again and closed, the units go back.
    ASSERT_EQ(OvraChannelStop(channel), ResultOk);
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &channel), ResultOk);
    mix();
    ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
    EXPECT_EQ(OvraSystemRelease(m_system), ResultOk);
    m_system = nullptr;
    EXPECT_EQ(MemGetStats().m_bytesInUse, before);
}

// A DSP unit plays on a channel through a resampler of the channel's voice,
// at the channel's volume and pan; stopped, the unit leaves the voice, the
// resampler goes and the pool counts the voice free.
TEST_F(Play, ADspUnitPlaysOnAChannel) {
    start(true, 4, 2);
    m_level.m_value = 0.25f;
    DspDescription d = {};
    d.m_channels = 2;
    d.m_read = LevelRead;
    DSPI * unit = OvraNew<DSPI>();
    ASSERT_EQ(unit->init(m_system, &d), ResultOk);
    unit->m_state.m_pluginData = &m_level;
    ASSERT_EQ(unit->setDefaults((float)m_system->m_outputRate, 0.5f, 0.0f, 128), ResultOk);
    // Looks at the first free channel without taking it off the list, which is left to the play.
    // The cast needs the list node at the start of ChannelI.
    auto * channel = reinterpret_cast<ChannelI *>(m_system->m_freeChannels.m_next);
    ASSERT_EQ(ChannelPlayDsp(channel, unit, false), ResultOk);
    auto * voice = static_cast<ChannelSoftware *>(channel->m_real);
    ASSERT_NE(voice->m_resampler, nullptr);
    EXPECT_STREQ(voice->m_resampler->m_description.m_name, "Ovra Resampler Unit");
    int playing = 0;
    ASSERT_EQ(voice->m_pool->getPlayingCount(&playing), ResultOk);
    EXPECT_EQ(playing, 1);
    // Three blocks go by first, so that the level ramp is over and the resampler has filled before
    // exact values are asked for.
    for (int i = 0; i < 3; ++i)
        mix();
    std::vector<int16_t> block = mix();
    for (uint32_t f = 0; f < LENGTH; ++f) {
        ASSERT_EQ(block[2 * f], 4096) << f; // 0.25 at half volume, both sides
        ASSERT_EQ(block[2 * f + 1], 4096) << f;
    }
    bool isPlaying = false;
    ASSERT_EQ(ChannelIsPlaying(channel, &isPlaying), ResultOk);
    EXPECT_TRUE(isPlaying);
    // A unit has no position to move to or read.
    uint32_t position = 1;
    // The refused calls cover setting a position, reading one and the loop points, in sample and
    // in sentence units alike.
    EXPECT_EQ(ChannelSetPosition(channel, 0, TimeUnitPcm), ResultInvalidParameter);
    EXPECT_EQ(ChannelSetPosition(channel, 0, TimeUnitSentenceMs), ResultInvalidParameter);
    EXPECT_EQ(ChannelGetPosition(channel, &position, TimeUnitSentence), ResultInvalidParameter);
    uint32_t start = 0, end = 0;
    EXPECT_EQ(ChannelGetLoopPoints(channel, &start, TimeUnitPcm, &end, TimeUnitPcm), ResultInvalidParameter);
    // Silent where silent channels go virtual, a unit keeps its voice.
    m_system->m_initFlags |= OVRA_INIT_INAUDIBLE_VIRTUAL;
    // With this flag a sound at volume 0 would lose its voice and come back later at a position. A
    // unit has none to come back to, so it stays on its voice even when silent.
    ASSERT_EQ(ChannelSetVolume(channel, 0.0f), ResultOk);
    EXPECT_EQ(channel->m_real, voice);
    m_system->m_initFlags &= ~OVRA_INIT_INAUDIBLE_VIRTUAL;
    ASSERT_EQ(ChannelSetVolume(channel, 0.5f), ResultOk);
    ASSERT_EQ(ChannelsUpdate(m_system, 10), ResultOk);
    ASSERT_EQ(ChannelStop(channel), ResultOk);
    // The resampler lives from the play to the stop. The unit itself belongs to the test and is
    // only unlinked, which its output count of 0 shows further down.
    EXPECT_EQ(voice->m_resampler, nullptr);
    ASSERT_EQ(voice->m_pool->getPlayingCount(&playing), ResultOk);
    EXPECT_EQ(playing, 0);
    mix();
    for (int16_t v : mix())
        ASSERT_EQ(v, 0);
    int outputs = -1;
    ASSERT_EQ(unit->getNumOutputs(&outputs, true), ResultOk);
    EXPECT_EQ(outputs, 0);
    // Played again and released while it plays, the unit stops its channel.
    ASSERT_EQ(ChannelPlayDsp(channel, unit, false), ResultOk);
    mix();
    // Released while it plays, so the release has to stop the channel first. The last mix would
    // otherwise run through a unit that is gone.
    ASSERT_EQ(unit->release(true), ResultOk);
    EXPECT_EQ(channel->m_real, nullptr);
    mix();
}

// A channel's reverb properties are kept in the ambient reverb for the
// channel, and their direct level is heard on the direct path: -2000 mB
// leaves a tenth.
TEST_F(Play, ReverbPropertiesSetTheDirectLevelAndAreReadBack) {
    start(true, 4, 2);
    OvraSoundHandle sound = makeSound(ModeLoopNormal, 40);
    ASSERT_NE(sound, nullptr);
    OvraChannelHandle handle = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &handle), ResultOk);
    ASSERT_EQ(OvraChannelSetPan(handle, -1.0f), ResultOk);
    ChannelI * channel = nullptr;
    ASSERT_EQ(ChannelFromHandle(handle, &channel), ResultOk);
    ReverbSource props = ReverbSourceDefaults();
    // -2000 mB is -20 dB, a factor of 0.1 on the direct path, so a frame value v that would be
    // heard as 256 * v comes out at 25.6 * v. The room level is set as well, to be read back.
    props.m_direct = -2000;
    props.m_room = -300;
    props.m_flags = 0;
    ASSERT_EQ(ChannelSetReverbProperties(channel, &props), ResultOk);
    mix();
    std::vector<int16_t> block = mix();
    unsigned position = 0;
    ASSERT_EQ(OvraChannelGetPosition(handle, &position, TimeUnitPcm), ResultOk);
    const uint32_t first = (position + 40 - LENGTH % 40) % 40;
    for (uint32_t f = 0; f < LENGTH; ++f)
        ASSERT_NEAR(block[2 * f], 25.6 * (int)((first + f) % 40 + 1), 1.0) << f;
    ReverbSource back = ReverbSourceDefaults();
    // The flags go in as well as out: they choose the reverb instance that is asked, here the
    // first.
    back.m_flags = 0;
    ASSERT_EQ(ChannelGetReverbProperties(channel, &back), ResultOk);
    EXPECT_EQ(back.m_direct, -2000);
    EXPECT_EQ(back.m_room, -300);
    // Only the first instance keeps a table of channels.
    props.m_flags = 0x20;
    EXPECT_EQ(ChannelSetReverbProperties(channel, &props), ResultReverbInstance);
    EXPECT_EQ(ChannelSetReverbProperties(channel, nullptr), ResultInvalidParameter);
    ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
}

// A voice set up for a new sound forgets the angle of the last one: the
// angle low-pass opens again until the 3D pass says where the sound is.
TEST_F(Play, ANewSoundStartsWithTheAngleLowPassOpen) {
    start(true, 4, 2, OVRA_INIT_SOFTWARE_LOWPASS_ANGLE);
    OvraSoundHandle sound = makeSound(ModeLoopNormal, 40);
    ASSERT_NE(sound, nullptr);
    OvraChannelHandle channel = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &channel), ResultOk);
    ChannelI * c = nullptr;
    ASSERT_EQ(ChannelFromHandle(channel, &c), ResultOk);
    auto * voice = static_cast<ChannelSoftware *>(c->m_real);
    ASSERT_NE(voice->m_lowpass, nullptr);
    // Set by hand in place of a 3D pass. The volume call after it makes the voice work out its
    // cut-off again with the new angle.
    voice->m_angle = 180.0f; // behind the listener
    ASSERT_EQ(voice->SetVolume(1.0f), ResultOk);
    EXPECT_FALSE(voice->m_lowpass->m_flags & OVRA_DSP_BYPASS);
    ASSERT_EQ(OvraChannelStop(channel), ResultOk);
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &channel), ResultOk);
    ASSERT_EQ(ChannelFromHandle(channel, &c), ResultOk);
    // Two voices exist, so this makes sure that the second play got the one with the old angle.
    // With the other voice the checks below would pass and show nothing.
    ASSERT_EQ(static_cast<ChannelSoftware *>(c->m_real), voice);
    EXPECT_EQ(voice->m_angle, 0.0f);
    EXPECT_TRUE(voice->m_lowpass->m_flags & OVRA_DSP_BYPASS);
    ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
}

// A channel's loop must lie inside its sound.
TEST_F(Play, AChannelRefusesALoopPastItsSoundsEnd) {
    start(true, 4, 2);
    OvraSoundHandle sound = makeSound(ModeLoopNormal, 40);
    ASSERT_NE(sound, nullptr);
    OvraChannelHandle channel = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &channel), ResultOk);
    ChannelI * c = nullptr;
    ASSERT_EQ(ChannelFromHandle(channel, &c), ResultOk);
    // The end is the last frame inside the loop, not the one after it: in a sound of 40 frames 39
    // is allowed and 40 is refused.
    EXPECT_EQ(ChannelSetLoopPoints(c, 10, TimeUnitPcm, 40, TimeUnitPcm), ResultInvalidParameter);
    ASSERT_EQ(ChannelSetLoopPoints(c, 10, TimeUnitPcm, 39, TimeUnitPcm), ResultOk);
    uint32_t first = 0, last = 0;
    ASSERT_EQ(ChannelGetLoopPoints(c, &first, TimeUnitPcm, &last, TimeUnitPcm), ResultOk);
    EXPECT_EQ(first, 10u);
    EXPECT_EQ(last, 39u);
    ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
}

TEST_F(Play, EffectsOnAChannelAndOnTheMasterGroupThroughAStopAndAClose) {
    // A first system makes the process's own once-only blocks.
    start(true, 4, 2);
    ASSERT_EQ(OvraSystemRelease(m_system), ResultOk);
    m_system = nullptr;
    const uint32_t before = MemGetStats().m_bytesInUse;
    start(true, 4, 2);
    OvraSoundHandle sound = makeSound(ModeLoopNormal, 40);
    ASSERT_NE(sound, nullptr);
    OvraChannelHandle channel = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &channel), ResultOk);
    ASSERT_EQ(OvraChannelSetPan(channel, -1.0f), ResultOk);
    ChannelI * c = nullptr;
    ASSERT_EQ(ChannelFromHandle(channel, &c), ResultOk);
    auto * voice = static_cast<ChannelSoftware *>(c->m_real);
    mix();
    const std::vector<int16_t> plain = mix();
    // A distortion between the channel's head and its wave table.
    DSPI * distortion = nullptr;
    ASSERT_EQ(m_system->createDSPByType(OVRA_DSP_TYPE_DISTORTION, &distortion), ResultOk);
    ASSERT_EQ(distortion->setParameter(0, 0.9f), ResultOk);
    // Input 0 of the channel's head is its wave table; the unit is put on that link, so it hears
    // this one channel before pan and volume.
    ASSERT_EQ(voice->m_head.insertInputBetween(distortion, 0, nullptr), ResultOk);
    distortion->m_flags |= OVRA_DSP_ACTIVE;
    std::vector<int16_t> block = mix();
    unsigned position = 0;
    ASSERT_EQ(OvraChannelGetPosition(channel, &position, TimeUnitPcm), ResultOk);
    const uint32_t first = (position + 40 - LENGTH % 40) % 40;
    for (uint32_t f = 0; f < LENGTH; ++f) {
        // The expected curve is (1 + k) * x / (1 + k * x) with k = 18, for a level of 0.9. The top
        // of the ramp, x = 40 / 128, comes out at 0.896 and so at about 29368 instead of 10240.
        const double x = ((first + f) % 40 + 1) / 128.0;
        ASSERT_NEAR(block[2 * f], 32768 * (1 + 18) * x / (1 + 18 * x), 2.0) << f;
    }
    // A single echo under the master group's head, of 1 ms.
    DSPI * echo = nullptr;
    ASSERT_EQ(m_system->createDSPByType(OVRA_DSP_TYPE_ECHO, &echo), ResultOk);
    ASSERT_EQ(echo->setParameter(0, 1.0f), ResultOk);
    ASSERT_EQ(echo->setParameter(1, 0.0f), ResultOk);
    ASSERT_EQ(m_system->m_channelGroupTarget->insertInputBetween(echo, 0, nullptr), ResultOk);
    echo->m_flags |= OVRA_DSP_ACTIVE;
    mix();
    block = mix();
    bool echoed = false;
    for (uint32_t f = 0; f < LENGTH; ++f)
        echoed = echoed || block[2 * f] != plain[2 * f];
    EXPECT_TRUE(echoed);
    // Stopped, the channel leaves silence through the echo once its line
    // has emptied; played again it plays through its head alone.
    ASSERT_EQ(OvraChannelStop(channel), ResultOk);
    // 1 ms is 48 frames at 48 kHz, so one block of 64 empties the echo's line and the next one has
    // to be silent.
    mix();
    block = mix();
    for (uint32_t f = 0; f < LENGTH; ++f)
        ASSERT_EQ(block[2 * f], 0) << f;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &channel), ResultOk);
    mix();
    ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
    // Released with a channel still playing through one of them, the
    // units leave the chains, and everything goes back at the close.
    ASSERT_EQ(distortion->release(true), ResultOk);
    // Both units are released while still linked into their chains, and the mix after that would
    // go wrong if a chain still pointed at one of them.
    ASSERT_EQ(echo->release(true), ResultOk);
    mix();
    EXPECT_EQ(OvraSystemRelease(m_system), ResultOk);
    m_system = nullptr;
    EXPECT_EQ(MemGetStats().m_bytesInUse, before);
}

// The block is longer than the sound: frame 39 is the last one heard and frame 40 is silent. An
// ended channel keeps its handle until an update clears it away, so the query still succeeds and
// answers 0.
TEST_F(Play, AOneShotEndsAndTheChannelStopsPlaying) {
    start(true, 4, 2);
    OvraSoundHandle sound = makeSound(ModeLoopOff, 40);
    OvraChannelHandle channel = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &channel), ResultOk);
    std::vector<int16_t> block = mix();
    EXPECT_NE(block[2 * 39], 0);
    EXPECT_EQ(block[2 * 40], 0);
    int playing = 1;
    ASSERT_EQ(OvraChannelIsPlaying(channel, &playing), ResultOk);
    EXPECT_EQ(playing, 0);
    ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
}

TEST_F(Play, AStopDelayKeepsAnEndedChannelPlayingUntilTheUpdatesCountItDown) {
    start(true, 4, 2);
    OvraSoundHandle sound = makeSound(ModeLoopOff, 40);
    OvraChannelHandle channel = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &channel), ResultOk);
    ChannelI * c = nullptr;
    ASSERT_EQ(ChannelFromHandle(channel, &c), ResultOk);
    // 25 ms of end delay against updates of 10 ms: 15 are left after the first, 5 after the
    // second, and the third uses them up and stops the channel. Until then the ended channel still
    // counts as playing.
    ASSERT_EQ(ChannelSetDelay(c, 0, 25, 0), ResultOk);
    mix(); // past its 40 frames
    int playing = 0;
    for (int update = 0; update < 3; ++update) {
        SCOPED_TRACE(update);
        ASSERT_EQ(OvraChannelIsPlaying(channel, &playing), ResultOk);
        EXPECT_EQ(playing, 1);
        ASSERT_EQ(ChannelsUpdate(m_system, 10), ResultOk);
    }
    // The 25 ms counted down, the update that found none left stopped it.
    EXPECT_EQ(OvraChannelIsPlaying(channel, &playing), ResultInvalidHandle);
    EXPECT_TRUE(ListEmpty(&m_system->m_usedChannels));
    ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
}

TEST_F(Play, ReleasingAUnitStopsTheChannelsThatPlayIt) {
    start(true, 4, 3);
    OvraSoundHandle sound = makeSound(ModeLoopNormal, 40);
    DspDescription d = {};
    strcpy(d.m_name, "played");
    DSPI * unit = nullptr;
    ASSERT_EQ(m_system->createDSP(&d, &unit), ResultOk);
    OvraChannelHandle handles[3] = {};
    for (OvraChannelHandle & handle : handles)
        ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &handle), ResultOk);
    // No entry point plays a unit yet: two channels are marked as its
    // players by hand.
    for (int i : { 0, 2 }) {
        ChannelI * channel = nullptr;
        ASSERT_EQ(ChannelFromHandle(handles[i], &channel), ResultOk);
        channel->m_dsp = unit;
    }
    // The release has to find its players among the channels. The one in the middle does not play
    // the unit: it must survive, and the search must get past it to the third.
    ASSERT_EQ(unit->release(true), ResultOk);
    int playing = 0;
    EXPECT_EQ(OvraChannelIsPlaying(handles[0], &playing), ResultInvalidHandle);
    EXPECT_EQ(OvraChannelIsPlaying(handles[2], &playing), ResultInvalidHandle);
    ASSERT_EQ(OvraChannelIsPlaying(handles[1], &playing), ResultOk);
    EXPECT_EQ(playing, 1);
    // A stopped slot plays no unit when it is taken again.
    OvraChannelHandle again = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &again), ResultOk);
    ChannelI * channel = nullptr;
    ASSERT_EQ(ChannelFromHandle(again, &channel), ResultOk);
    EXPECT_EQ(channel->m_dsp, nullptr);
    ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
}

TEST_F(Play, ChannelParametersAreStoredClampedAndSent) {
    start(true, 4, 2);
    OvraSoundHandle sound = makeSound(ModeLoopNormal, 40);
    OvraChannelHandle handle = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &handle), ResultOk);
    ChannelI * channel = nullptr;
    ASSERT_EQ(ChannelFromHandle(handle, &channel), ResultOk);
    ASSERT_EQ(ChannelSetPan(channel, -1.0f), ResultOk);
    float value = 0;
    // A volume above 1 is stored as 1, and the getter answers the stored value, not the one asked
    // for.
    ASSERT_EQ(ChannelSetVolume(channel, 2.0f), ResultOk);
    ASSERT_EQ(ChannelGetVolume(channel, &value), ResultOk);
    EXPECT_EQ(value, 1.0f);
    mix();
    EXPECT_NE(mix()[0], 0);

    // Muted, the channel keeps its volume and sends nothing.
    ASSERT_EQ(ChannelSetMute(channel, true), ResultOk);
    ASSERT_EQ(ChannelSetVolume(channel, 0.5f), ResultOk);
    mix();
    std::vector<int16_t> block = mix();
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[2 * (LENGTH - 1)], 0);
    ASSERT_EQ(ChannelGetVolume(channel, &value), ResultOk);
    EXPECT_EQ(value, 0.5f);
    bool muted = false;
    ASSERT_EQ(ChannelGetMute(channel, &muted), ResultOk);
    EXPECT_TRUE(muted);
    ASSERT_EQ(ChannelSetMute(channel, false), ResultOk);
    mix();
    block = mix();
    unsigned position = 0;
    ASSERT_EQ(OvraChannelGetPosition(channel->m_handleCurrent, &position, TimeUnitPcm), ResultOk);
    // The position is the frame to come, so the last frame heard is the one before it, (position +
    // 39) % 40. The volume of 0.5 set during the mute is now in force: 128 per step.
    EXPECT_EQ(block[2 * (LENGTH - 1)], 128 * (int)((position + 39) % 40 + 1));

    // The speaker mix is held to the range 0 to 5: 3 stays, 7 becomes 5 and -1 becomes 0.
    const float mix8[8] = { 3.0f, 7.0f, -1.0f, 0, 0, 0, 0, 0 };
    ASSERT_EQ(ChannelSetSpeakerMix(channel, mix8), ResultOk);
    EXPECT_EQ(channel->m_speakerMix[0], 3.0f);
    EXPECT_EQ(channel->m_speakerMix[1], 5.0f);
    EXPECT_EQ(channel->m_speakerMix[2], 0.0f);
    // Cut to one million but with its sign kept, since a negative frequency plays backwards.
    ASSERT_EQ(ChannelSetFrequency(channel, -2e6f), ResultOk);
    ASSERT_EQ(ChannelGetFrequency(channel, &value), ResultOk);
    EXPECT_EQ(value, -1e6f);
    EXPECT_EQ(ChannelSetDelay(channel, 3, 0, 0), ResultInvalidParameter);

    struct PositionCase {
        uint32_t position, unit;
        OvraResult result;
        uint32_t samples;
    };
    // A refused row keeps the position of the row before it. Bytes are turned into frames by the 4
    // bytes of a float: 100 bytes are frame 25. Nothing is mixed in this part, so the position
    // moves only by the calls.
    const PositionCase positions[] = {
        { 20, TimeUnitPcm, ResultOk, 20 },
        { 40, TimeUnitPcm, ResultInvalidParameter, 20 },
        { 100, TimeUnitPcmBytes, ResultOk, 25 },
        { 0, TimeUnitSentence, ResultFormat, 25 },
    };
    for (const PositionCase & c : positions) {
        EXPECT_EQ(ChannelSetPosition(channel, c.position, c.unit), c.result) << c.position;
        uint32_t samples = 0;
        ASSERT_EQ(ChannelGetPosition(channel, &samples, TimeUnitPcm), ResultOk);
        EXPECT_EQ(samples, c.samples) << c.position;
    }

    uint32_t first = 0, last = 0;
    EXPECT_EQ(ChannelSetLoopPoints(channel, 10, TimeUnitPcm, 10, TimeUnitPcm), ResultInvalidParameter);
    EXPECT_EQ(ChannelSetLoopPoints(channel, 10, 8, 19, TimeUnitPcm), ResultFormat);
    // Start and end may come in different units: byte 40 is frame 10, and the end at frame 19
    // reads back as byte 76.
    ASSERT_EQ(ChannelSetLoopPoints(channel, 40, TimeUnitPcmBytes, 19, TimeUnitPcm), ResultOk);
    ASSERT_EQ(ChannelGetLoopPoints(channel, &first, TimeUnitPcm, &last, TimeUnitPcmBytes), ResultOk);
    EXPECT_EQ(first, 10u);
    EXPECT_EQ(last, 76u);
    ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
}

TEST_F(Play, ALoopCountOfZeroPlaysTheSoundOnceAndAStartClockDelaysIt) {
    start(true, 4, 2);
    OvraSoundHandle sound = makeSound(ModeLoopNormal, 40);
    OvraChannelHandle handle = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 1, &handle), ResultOk);
    // The count is the number of repeats after the first pass, so 0 ends the sound at its 40th
    // frame although its mode loops.
    ASSERT_EQ(OvraChannelSetLoopCount(handle, 0), ResultOk);
    ChannelI * channel = nullptr;
    ASSERT_EQ(ChannelFromHandle(handle, &channel), ResultOk);
    int count = 9;
    ASSERT_EQ(ChannelGetLoopCount(channel, &count), ResultOk);
    EXPECT_EQ(count, 0);
    // The clock given lies 10 frames into the next block. The 40 frames of the sound then fill
    // frames 10 to 49, and frame 50 is silent again.
    ASSERT_EQ(ChannelSetDelay(channel, 1, 0, (uint32_t)m_system->m_sampleClock + 10), ResultOk);
    ASSERT_EQ(OvraChannelSetPaused(handle, 0), ResultOk);
    std::vector<int16_t> block = mix();
    EXPECT_EQ(block[2 * 9], 0);
    EXPECT_NE(block[2 * 10], 0);
    EXPECT_NE(block[2 * 49], 0);
    EXPECT_EQ(block[2 * 50], 0);
    int playing = 1;
    ASSERT_EQ(OvraChannelIsPlaying(handle, &playing), ResultOk);
    EXPECT_EQ(playing, 0);
    ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
}

TEST_F(Play, AVirtualChannelRunsOnTimeAndResumesInPlaceWhenAVoiceFrees) {
    start(true, 3, 1);
    OvraSoundHandle sound = makeSound(ModeLoopNormal, 40);
    OvraChannelHandle real = 0, virtualHandle = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &real), ResultOk);
    // There is one voice for three channels: the first play has it, so this one starts on a
    // virtual voice and still answers success.
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &virtualHandle), ResultOk);
    ChannelI * channel = nullptr;
    ASSERT_EQ(ChannelFromHandle(virtualHandle, &channel), ResultOk);
    ASSERT_EQ(ChannelSetPan(channel, -1.0f), ResultOk);
    // 1 ms at the output rate is 48 samples: 8 into the second loop.
    ASSERT_EQ(ChannelsUpdate(m_system, 1), ResultOk);
    unsigned position = 0;
    ASSERT_EQ(OvraChannelGetPosition(virtualHandle, &position, TimeUnitPcm), ResultOk);
    EXPECT_EQ(position, (unsigned)(m_system->m_outputRate / 1000 % 40));
    bool isVirtual = false;
    ASSERT_EQ(ChannelIsVirtual(channel, &isVirtual), ResultOk);
    EXPECT_TRUE(isVirtual);

    ASSERT_EQ(OvraChannelStop(real), ResultOk);
    // An update of 0 ms moves no virtual position but still hands out voices, so the position
    // before and after the change can be compared.
    ASSERT_EQ(ChannelsUpdate(m_system, 0), ResultOk);
    ASSERT_EQ(ChannelIsVirtual(channel, &isVirtual), ResultOk);
    EXPECT_FALSE(isVirtual);
    unsigned resumed = 0;
    ASSERT_EQ(OvraChannelGetPosition(virtualHandle, &resumed, TimeUnitPcm), ResultOk);
    EXPECT_EQ(resumed, position);
    mix(); // the ramp to the levels
    std::vector<int16_t> block = mix();
    // 64 frames were spent on the ramp, so the block starts at position + 64. Full left at volume
    // 1 gives 256 per step.
    for (uint32_t f = 0; f < LENGTH; ++f)
        ASSERT_EQ(block[2 * f], 256 * (int)((position + LENGTH + f) % 40 + 1)) << f;
    ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
}

// With no voice free, a virtual channel takes the voice of a less important
// one, which goes on virtually where it was; one of equal importance keeps
// its voice.
TEST_F(Play, AVirtualChannelTakesTheVoiceOfALessImportantOne) {
    start(true, 3, 1);
    OvraSoundHandle sound = makeSound(ModeLoopNormal, 40);
    OvraChannelHandle real = 0, waiting = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &real), ResultOk);
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &waiting), ResultOk);
    ChannelI * first = nullptr;
    ChannelI * second = nullptr;
    ASSERT_EQ(ChannelFromHandle(real, &first), ResultOk);
    ASSERT_EQ(ChannelFromHandle(waiting, &second), ResultOk);
    ASSERT_TRUE(second->m_realIsVirtual);
    // Both channels have the same priority and volume here, so this pass has no reason to move the
    // voice.
    ASSERT_EQ(ChannelsUpdate(m_system, 0), ResultOk);
    EXPECT_FALSE(first->m_realIsVirtual);
    EXPECT_TRUE(second->m_realIsVirtual);
    mix();
    unsigned position = 0;
    ASSERT_EQ(OvraChannelGetPosition(real, &position, TimeUnitPcm), ResultOk);
    // At a quarter of the volume the first channel becomes the less important of the two, and the
    // next pass gives its voice to the second. The position read just before is where the loser
    // has to go on.
    ASSERT_EQ(OvraChannelSetVolume(real, 0.25f), ResultOk);
    ASSERT_EQ(ChannelsUpdate(m_system, 0), ResultOk);
    EXPECT_FALSE(second->m_realIsVirtual);
    EXPECT_EQ(second->m_flags & OVRA_CHAN_HOLD_VIRTUAL, 0u);
    ASSERT_TRUE(first->m_realIsVirtual);
    unsigned kept = 0;
    ASSERT_EQ(OvraChannelGetPosition(real, &kept, TimeUnitPcm), ResultOk);
    EXPECT_EQ(kept, position);
    int playing = 0;
    ASSERT_EQ(OvraChannelIsPlaying(real, &playing), ResultOk);
    EXPECT_EQ(playing, 1);
    // The next pass leaves the voice where it is.
    ASSERT_EQ(ChannelsUpdate(m_system, 0), ResultOk);
    // Without this rule the two could trade the voice on each update, with a gap in the sound each
    // time.
    EXPECT_FALSE(second->m_realIsVirtual);
    EXPECT_TRUE(first->m_realIsVirtual);
    ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
}

// A compressed sample takes no voice that played a sound of another kind.
// (The sound is marked compressed by hand once it waits: no codec here makes
// a compressed sample from raw data.)
TEST_F(Play, AVirtualCompressedSampleLeavesAPcmVoiceAlone) {
    start(true, 3, 1);
    OvraSoundHandle pcm = makeSound(ModeLoopNormal, 40);
    OvraSoundHandle compressed = makeSound(ModeLoopNormal, 40);
    OvraChannelHandle real = 0, waiting = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, pcm, 0, &real), ResultOk);
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, compressed, 0, &waiting), ResultOk);
    ChannelI * first = nullptr;
    ChannelI * second = nullptr;
    ASSERT_EQ(ChannelFromHandle(real, &first), ResultOk);
    ASSERT_EQ(ChannelFromHandle(waiting, &second), ResultOk);
    ASSERT_TRUE(second->m_realIsVirtual);
    compressed->m_mode |= ModeCompressedSample;
    // The same change of volume as in the test above, where it moved the voice. Here the two
    // sounds differ in kind, so both channels must stay as they are.
    ASSERT_EQ(OvraChannelSetVolume(real, 0.25f), ResultOk);
    ASSERT_EQ(ChannelsUpdate(m_system, 0), ResultOk);
    EXPECT_FALSE(first->m_realIsVirtual);
    EXPECT_TRUE(second->m_realIsVirtual);
    compressed->m_mode &= ~ModeCompressedSample;
    ASSERT_EQ(OvraSoundRelease(compressed), ResultOk);
    ASSERT_EQ(OvraSoundRelease(pcm), ResultOk);
}

TEST_F(Play, AVirtualOneShotThatEndsIsStoppedByTheUpdate) {
    start(true, 3, 1);
    OvraSoundHandle sound = makeSound(ModeLoopOff, 40);
    OvraChannelHandle real = 0, virtualHandle = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &real), ResultOk);
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &virtualHandle), ResultOk);
    // A virtual voice runs on the milliseconds given here, and 1000 of them take it far past its
    // 40 frames. A real voice advances only when blocks are mixed, so the same update leaves the
    // first channel at its start.
    ASSERT_EQ(ChannelsUpdate(m_system, 1000), ResultOk);
    int playing = 1;
    EXPECT_EQ(OvraChannelIsPlaying(virtualHandle, &playing), ResultInvalidHandle);
    EXPECT_EQ(playing, 0);
    ASSERT_EQ(OvraChannelIsPlaying(real, &playing), ResultOk);
    EXPECT_EQ(playing, 1); // nothing mixed yet
    ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
}

// A virtual voice holds its place while its sound may not advance, and until
// the system's clock reaches the channel's start.
TEST_F(Play, AVirtualVoiceWaitsForItsStartAndForASoundThatMayAdvance) {
    start(true, 3, 1);
    struct Case {
        uint32_t m_mode;
        uint64_t m_startAhead;
        unsigned m_position;
    };
    // 500 ms at 44100 Hz are 22050 frames, which end 10 frames into the loop of 40. The other two
    // rows stay at 0, one for its mode and one because its start lies a million frames ahead of
    // the clock.
    const Case cases[] = {
        { ModeLoopNormal, 0, 22050 % 40 },
        { ModeLoopNormal | ModeVirtualNoAdvance, 0, 0 },
        { ModeLoopNormal, 1000000, 0 },
    };
    for (const Case & c : cases) {
        OvraSoundHandle real = makeSound(ModeLoopNormal, 40), later = makeSound(c.m_mode, 40);
        OvraChannelHandle first = 0, second = 0;
        ASSERT_EQ(OvraSystemPlaySound(m_system, -1, real, 0, &first), ResultOk);
        ASSERT_EQ(OvraSystemPlaySound(m_system, -1, later, 0, &second), ResultOk);
        ChannelI * channel = nullptr;
        ASSERT_EQ(ChannelFromHandle(second, &channel), ResultOk);
        ASSERT_TRUE(channel->m_realIsVirtual);
        // Cleared by hand so that nothing but the mode and the start clock can hold the voice
        // back. The frequency is set to fit the 22050 in the table, whatever the output's rate.
        channel->m_flags &= ~OVRA_CHAN_HOLD_VIRTUAL;
        channel->m_frequency = 44100.0f;
        channel->m_startClock = m_system->m_sampleClock + c.m_startAhead;
        ASSERT_EQ(ChannelsUpdate(m_system, 500), ResultOk);
        // 99 lies outside the sound, so a getter that wrote nothing would be noticed.
        unsigned position = 99;
        ASSERT_EQ(OvraChannelGetPosition(second, &position, TimeUnitPcm), ResultOk);
        EXPECT_EQ(position, c.m_position) << std::hex << c.m_mode << " " << c.m_startAhead;
        ASSERT_EQ(OvraSoundRelease(later), ResultOk);
        ASSERT_EQ(OvraSoundRelease(real), ResultOk);
    }
}

TEST_F(Play, AUniqueSoundStopsItsEarlierChannelWhenPlayedAgain) {
    start(true, 3, 2);
    OvraSoundHandle sound = makeSound(ModeLoopNormal | 0x20000, 40);
    OvraChannelHandle first = 0, second = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &first), ResultOk);
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &second), ResultOk);
    int playing = 1;
    // Either error will do: invalid if the earlier slot stands empty, stolen if the second play
    // took it.
    EXPECT_NE(OvraChannelIsPlaying(first, &playing), ResultOk);
    ASSERT_EQ(OvraChannelIsPlaying(second, &playing), ResultOk);
    EXPECT_EQ(playing, 1);
    ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
}

TEST_F(Play, ASoundGroupAtItsLimitRefusesMutesOrReusesItsChannel) {
    start(true, 4, 4);
    OvraSoundHandle sound = makeSound(ModeLoopNormal, 40);
    SoundGroupI * group = nullptr;
    ASSERT_EQ(m_system->createSoundGroup("limited", &group), ResultOk);
    ASSERT_EQ(sound->SetSoundGroup(group), ResultOk);
    group->m_maxAudible = 1;
    OvraChannelHandle first = 0, second = 7;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &first), ResultOk);
    EXPECT_EQ(group->m_playingCounter, 1);
    // One channel is allowed and one plays. With the behaviour the group starts with, the second
    // play is refused, and the handle, 7 before the call, is cleared so that it cannot be mistaken
    // for a channel.
    EXPECT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &second), ResultMaxAudible);
    EXPECT_EQ(second, 0u);

    group->m_behaviour = 1;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &second), ResultOk);
    ChannelI * channel = nullptr;
    ASSERT_EQ(ChannelFromHandle(second, &channel), ResultOk);
    // Now the second play succeeds, but faded to nothing by the group. The fade is kept apart from
    // the channel's own mute, which still reads false.
    EXPECT_EQ(channel->m_groupFade, 0.0f);
    bool muted = true;
    ASSERT_EQ(ChannelGetMute(channel, &muted), ResultOk);
    EXPECT_FALSE(muted);
    EXPECT_EQ(group->m_playingCounter, 2);

    group->m_behaviour = 2;
    OvraChannelHandle third = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &third), ResultOk);
    // The third play takes over a channel instead of adding one: its handle names the slot of the
    // second, and the group's counter stays at 2.
    EXPECT_EQ((third >> 16) & 0xFFF, (second >> 16) & 0xFFF); // the latest of the quietest
    EXPECT_EQ(group->m_playingCounter, 2);
    ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
    EXPECT_EQ(group->m_playingCounter, 0);
    ASSERT_EQ(group->release(), ResultOk);
}

// A sound group counts the channels that play its sounds, whichever sound
// they play, and none of another group's.
TEST_F(Play, ASoundGroupCountsTheChannelsOfItsSounds) {
    start(true, 8, 8);
    OvraSoundHandle a = makeSound(ModeLoopNormal, 40), b = makeSound(ModeLoopNormal, 40), other = makeSound(ModeLoopNormal, 40);
    SoundGroupI * group = nullptr;
    ASSERT_EQ(m_system->createSoundGroup("counted", &group), ResultOk);
    ASSERT_EQ(a->SetSoundGroup(group), ResultOk);
    ASSERT_EQ(b->SetSoundGroup(group), ResultOk);
    int count = -1;
    ASSERT_EQ(group->countPlaying(&count), ResultOk);
    EXPECT_EQ(count, 0);
    OvraChannelHandle channels[4] = {};
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, a, 0, &channels[0]), ResultOk);
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, a, 0, &channels[1]), ResultOk);
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, b, 0, &channels[2]), ResultOk);
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, other, 0, &channels[3]), ResultOk);
    // Two channels of one member sound and one of the other make three; the fourth plays a sound
    // outside the group. The count follows a stop at once, without an update in between.
    ASSERT_EQ(group->countPlaying(&count), ResultOk);
    EXPECT_EQ(count, 3);
    ASSERT_EQ(OvraChannelStop(channels[1]), ResultOk);
    ASSERT_EQ(group->countPlaying(&count), ResultOk);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(group->countPlaying(nullptr), ResultInvalidParameter);
    for (OvraSoundHandle sound : { a, b, other })
        ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
    ASSERT_EQ(group->countPlaying(&count), ResultOk);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(group->release(), ResultOk);
}

// Past a mute-behaviour group's limit the least important channels fade
// out over the group's fade time and the others stay; a channel that is
// among the most audible again fades back in.
TEST_F(Play, ChannelsPastTheirSoundGroupsLimitFadeOutAndBackIn) {
    start(true, 4, 4);
    OvraSoundHandle sound = makeSound(ModeLoopNormal, 40);
    SoundGroupI * group = nullptr;
    ASSERT_EQ(m_system->createSoundGroup("faded", &group), ResultOk);
    ASSERT_EQ(sound->SetSoundGroup(group), ResultOk);
    std::vector<ChannelI *> channels;
    for (int i = 0; i < 3; ++i) {
        OvraChannelHandle handle = 0;
        ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &handle), ResultOk);
        ChannelI * channel = nullptr;
        ASSERT_EQ(ChannelFromHandle(handle, &channel), ResultOk);
        channels.push_back(channel);
    }
    // The first played is the least important of the three.
    channels[0]->m_priority = 200;
    // The volume of the voice's connection is what reaches the mix, so reading it shows that the
    // fade was passed on and not just noted in the channel.
    auto level = [] (ChannelI * channel) { return static_cast<ChannelSoftware *>(channel->m_real)->m_connection->m_volume; };
    ChannelsFadeGroups(m_system, 100);
    EXPECT_EQ(channels[0]->m_groupFade, 1.0f) << "no limit yet";
    group->m_behaviour = 1;
    group->m_maxAudible = 2;
    group->m_fadeTime = 0.5f;
    struct Step {
        uint32_t elapsedMs;
        float first;
    };
    // With a fade time of 0.5 s the full range takes 500 ms: 250 ms go down by 0.5, 200 ms by 0.4
    // to 0.1, and the next 100 ms would give -0.1 but stop at 0. The last step shows that the
    // level stays there.
    for (const Step & step : { Step{ 250, 0.5f }, Step{ 200, 0.1f }, Step{ 100, 0.0f }, Step{ 100, 0.0f } }) {
        ChannelsFadeGroups(m_system, step.elapsedMs);
        EXPECT_NEAR(channels[0]->m_groupFade, step.first, 1e-6f) << step.elapsedMs;
        EXPECT_NEAR(level(channels[0]), step.first, 1e-6f) << step.elapsedMs;
        EXPECT_EQ(channels[0]->m_groupFadeTarget, 0.0f);
        for (int i = 1; i < 3; ++i) {
            EXPECT_EQ(channels[i]->m_groupFade, 1.0f) << i;
            EXPECT_EQ(level(channels[i]), 1.0f) << i;
        }
    }
    // One of the others gone, the faded one is back among the two.
    ASSERT_EQ(ChannelStop(channels[2]), ResultOk);
    ChannelsFadeGroups(m_system, 125);
    // 125 of the 500 ms on the way back up from 0 are a quarter.
    EXPECT_NEAR(channels[0]->m_groupFade, 0.25f, 1e-6f);
    EXPECT_EQ(channels[0]->m_groupFadeTarget, 1.0f);
    // A fade time under a millisecond jumps to the target.
    group->m_fadeTime = 0.0f;
    ChannelsFadeGroups(m_system, 1);
    EXPECT_EQ(channels[0]->m_groupFade, 1.0f);
    EXPECT_EQ(level(channels[0]), 1.0f);
    ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
    ASSERT_EQ(group->release(), ResultOk);
}

TEST_F(Play, AThreeDChannelIsAttenuatedByDistanceAndPannedByDirection) {
    start(true, 4, 2);
    OvraSoundHandle sound = makeSound(ModeLoopNormal | Mode3d | ModeRolloffInverse, 40);
    OvraSoundHandle flat = makeSound(ModeLoopNormal, 40);
    OvraChannelHandle handle = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &handle), ResultOk);
    OvraChannelHandle flatHandle = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, flat, 0, &flatHandle), ResultOk);
    const OvraVector ahead = { 0.0f, 0.0f, 2.0f };
    // A 2D channel has no place in space, which gets an answer of its own. A minimum above the
    // maximum, further down, is a plain bad parameter.
    EXPECT_EQ(OvraChannelSet3DAttributes(flatHandle, &ahead, nullptr), ResultNeeds3d);
    ASSERT_EQ(OvraChannelStop(flatHandle), ResultOk);
    EXPECT_EQ(OvraChannelSet3DMinMaxDistance(handle, 2.0f, 1.0f), ResultInvalidParameter);
    ASSERT_EQ(OvraChannelSet3DAttributes(handle, &ahead, nullptr), ResultOk);
    ChannelI * channel = nullptr;
    ASSERT_EQ(ChannelFromHandle(handle, &channel), ResultOk);
    EXPECT_FLOAT_EQ(channel->m_attenuation, 0.5f); // inverse: min 1 over distance 2
    mix();
    std::vector<int16_t> block = mix();
    unsigned position = 0;
    ASSERT_EQ(OvraChannelGetPosition(handle, &position, TimeUnitPcm), ResultOk);
    // Distance halves the level and the centre pan leaves 0.7071 of that on each side. The last
    // frame of the block is compared, the position being one past it.
    double value = (double)((position + 39) % 40 + 1) / 128.0 * 32768.0;
    EXPECT_NEAR(block[2 * (LENGTH - 1)], value * 0.5 * std::sqrt(0.5), 2.0);
    EXPECT_NEAR(block[2 * (LENGTH - 1) + 1], value * 0.5 * std::sqrt(0.5), 2.0);

    // Hard right at distance 4.
    const OvraVector right = { 4.0f, 0.0f, 0.0f };
    ASSERT_EQ(OvraChannelSet3DAttributes(handle, &right, nullptr), ResultOk);
    // The inverse law is minimum over distance, 1 / 4. With the source hard right, the left
    // speaker of the pair gets nothing at all.
    EXPECT_FLOAT_EQ(channel->m_attenuation, 0.25f);
    mix();
    block = mix();
    EXPECT_EQ(block[2 * (LENGTH - 1)], 0);
    EXPECT_NE(block[2 * (LENGTH - 1) + 1], 0);
    ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
    ASSERT_EQ(OvraSoundRelease(flat), ResultOk);
}

namespace {

// A 3D channel of a constant 0.5 (or of the 40-step ramp), its listener at
// the origin facing +z.
class Play3d : public Play {
protected:
    OvraChannelHandle play3d (uint32_t mode, bool ramp = false, uint32_t initFlags = 0) {
        start(true, 4, 2, initFlags);
        // A constant makes the gain readable from a single sample, wherever the voice stands. The
        // ramp is for the Doppler test, where the speed of the reading has to show.
        m_data.resize(40);
        for (int i = 0; i < 40; ++i)
            m_data[(size_t)i] = ramp ? (float)(i + 1) / 128.0f : 0.5f;
        OvraCreateSoundInfo info = {};
        info.size = sizeof(info);
        info.length = (uint32_t)(m_data.size() * sizeof(float));
        info.channels = 1;
        info.defaultFrequency = m_system->m_outputRate;
        info.format = FormatPcmFloat;
        EXPECT_EQ(OvraSystemCreateSound(m_system, m_data.data(), ModeLoopNormal | Mode3d | mode | ModeOpenMemory | ModeOpenRaw | ModeSoftware, &info, &m_sound3d), ResultOk);
        OvraChannelHandle handle = 0;
        EXPECT_EQ(OvraSystemPlaySound(m_system, -1, m_sound3d, 0, &handle), ResultOk);
        EXPECT_EQ(ChannelFromHandle(handle, &m_channel), ResultOk);
        return handle;
    }
    // The left sample of the block's last frame once the levels have
    // ramped, over the centred full level of 0.5.
    double gainInMix () {
        mix();
        std::vector<int16_t> block = mix();
        // 0.5 * 0.7071 * 32768 is about 11585, the left sample of a centred source at full level,
        // so 1.0 means no attenuation. Since just the left side is read, a source on the far right
        // gives 0.
        return block[2 * (LENGTH - 1)] / (0.5 * std::sqrt(0.5) * 32768.0);
    }
    void TearDown () override {
        // The sound goes first, as the base class releases the system it belongs to.
        if (m_sound3d) {
            EXPECT_EQ(OvraSoundRelease(m_sound3d), ResultOk);
        }
        Play::TearDown();
    }
    OvraSoundHandle m_sound3d = nullptr;
    ChannelI * m_channel = nullptr;
};

} // namespace

TEST_F(Play3d, TheConeScalesByTheAngleMeasureOfTheListener) {
    OvraChannelHandle handle = play3d(ModeRolloffInverse);
    // With a minimum distance of 2 a source at distance 2 loses nothing, so the gain found in the
    // mix is the cone's alone.
    ASSERT_EQ(OvraChannelSet3DMinMaxDistance(handle, 2.0f, 10000.0f), ResultOk);
    const OvraVector ahead = { 0.0f, 0.0f, 2.0f };
    ASSERT_EQ(OvraChannelSet3DAttributes(handle, &ahead, nullptr), ResultOk);
    EXPECT_EQ(ChannelSet3DConeSettings(m_channel, 180.0f, 90.0f, 0.2f), ResultInvalidParameter);
    EXPECT_EQ(ChannelSet3DConeSettings(m_channel, 90.0f, 180.0f, 1.5f), ResultInvalidParameter);
    ASSERT_EQ(ChannelSet3DConeSettings(m_channel, 90.0f, 180.0f, 0.2f), ResultOk);
    struct Case {
        double measure; // 0 facing the listener, 360 facing away
        double gain;
    };
    // Up to 90 the gain is 1, from 180 on it is 0.2, and between them it falls in a straight line:
    // 135 is halfway, 1 - 0.5 * 0.8 = 0.6.
    const Case cases[] = { { 0, 1.0 }, { 45, 1.0 }, { 135, 0.6 }, { 180, 0.2 }, { 270, 0.2 } };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.measure);
        // The cone faces o; the listener lies at u = -z from the source:
        // the measure is (1 + o.z) x 180.
        double cz = c.measure / 180.0 - 1.0;
        // The x part fills the vector up to length 1: for a measure of 135, cz is -0.25 and x is
        // about 0.968.
        const OvraVector o = { (float)std::sqrt(1.0 - cz * cz), 0.0f, (float)cz };
        ASSERT_EQ(ChannelSet3DConeOrientation(m_channel, &o), ResultOk);
        EXPECT_NEAR(m_channel->m_coneGain, c.gain, 1e-5);
        EXPECT_NEAR(gainInMix(), c.gain, 2e-4);
    }
}

// A source's direction is measured with the system's integer angle law,
// as the speakers' are: 15 degrees to the right is 19 on that scale,
// which leaves sqrt(1 - 109 / 180) on the left speaker (at 270) of the
// stereo ring.
TEST_F(Play3d, TheDirectionIsPannedByTheSystemsAngleLaw) {
    OvraChannelHandle handle = play3d(ModeRolloffInverse);
    const double angle = 15.0 * 3.14159265358979 / 180.0;
    const OvraVector position = { (float)std::sin(angle), 0.0f, (float)std::cos(angle) };
    ASSERT_EQ(OvraChannelSet3DAttributes(handle, &position, nullptr), ResultOk);
    // 109 is 19 plus the 90 between straight ahead and the left speaker. That gives about 0.628 on
    // the left, or 0.888 of a centred source. An angle of exactly 15 would give 105 and 0.913,
    // well outside the tolerance, so the test tells the two laws apart.
    EXPECT_NEAR(gainInMix(), std::sqrt(1.0 - 109.0 / 180.0) / std::sqrt(0.5), 1e-3);
}

TEST_F(Play3d, TheAngleLowpassClosesBehindTheListener) {
    OvraChannelHandle handle = play3d(ModeRolloffInverse, false, OVRA_INIT_SOFTWARE_LOWPASS_ANGLE);
    auto * voice = static_cast<ChannelSoftware *>(m_channel->m_real);
    ASSERT_NE(voice->m_lowpass, nullptr);
    // Open within half the inside angle (90 degrees), closing to 4000 Hz
    // at half the outside angle (180).
    struct Case {
        OvraVector position;
        float cutoff; // 0: bypassed
    } cases[] = {
        { { 0.0f, 0.0f, 2.0f }, 0.0f },
        { { 2.0f, 0.0f, 0.0f }, 0.0f },
        { { 2.0f, 0.0f, -2.0f }, 4000.0f + 18050.0f * 0.5f },
        { { 0.0f, 0.0f, -2.0f }, 4000.0f },
    };
    // The third row stands at 135 degrees, halfway from 90 to 180, so its cut-off is halfway from
    // 22050 to 4000: 13025 Hz.
    for (const Case & c : cases) {
        SCOPED_TRACE(c.cutoff);
        ASSERT_EQ(OvraChannelSet3DAttributes(handle, &c.position, nullptr), ResultOk);
        // Runs the 3D work for this one channel with no time passed, so that the low-pass is up to
        // date before it is read.
        ASSERT_EQ(ChannelUpdate3D(m_channel, 0), ResultOk);
        if (c.cutoff == 0.0f) {
            EXPECT_TRUE(voice->m_lowpass->m_flags & OVRA_DSP_BYPASS);
            continue;
        }
        EXPECT_FALSE(voice->m_lowpass->m_flags & OVRA_DSP_BYPASS);
        float cutoff = 0;
        ASSERT_EQ(voice->m_lowpass->getParameter(0, &cutoff, nullptr, 0), ResultOk);
        EXPECT_NEAR(cutoff, c.cutoff, 5.0f);
    }
    // Occlusion closes it further: a direct gain of 0.2 behind the
    // listener gives 0.04 x 22050 Hz.
    ASSERT_EQ(ChannelSet3DOcclusion(m_channel, 0.8f, 0.0f, false), ResultOk);
    ASSERT_EQ(ChannelUpdate3D(m_channel, 0), ResultOk);
    float cutoff = 0;
    ASSERT_EQ(voice->m_lowpass->getParameter(0, &cutoff, nullptr, 0), ResultOk);
    // The 882 Hz from the occlusion lie below the 4000 Hz from the angle, and the lower of the two
    // holds.
    EXPECT_NEAR(cutoff, 0.04f * 22050.0f, 5.0f);
}

TEST_F(Play3d, SetModeMovesOneChannelBetween3dAnd2d) {
    OvraChannelHandle handle = play3d(ModeRolloffInverse);
    ASSERT_EQ(OvraChannelSet3DMinMaxDistance(handle, 2.0f, 10000.0f), ResultOk);
    const OvraVector right = { 4.0f, 0.0f, 0.0f };
    ASSERT_EQ(OvraChannelSet3DAttributes(handle, &right, nullptr), ResultOk);
    // Minimum 2 over distance 4 gives 0.5, though the left side, which gainInMix reads, gets none
    // of it.
    EXPECT_NEAR(m_channel->m_attenuation, 0.5, 1e-6);
    EXPECT_NEAR(gainInMix(), 0.0, 1e-3); // all on the right
    // 2D: the 3D gains go, the centred pan comes back.
    ASSERT_EQ(OvraChannelSetMode(handle, Mode2d), ResultOk);
    uint32_t mode = 0;
    ASSERT_EQ(ChannelGetMode(m_channel, &mode), ResultOk);
    EXPECT_TRUE(mode & Mode2d);
    EXPECT_FALSE(mode & Mode3d);
    EXPECT_EQ(m_channel->m_attenuation, 1.0f);
    EXPECT_NEAR(gainInMix(), 1.0, 2e-4);
    // The sound keeps its own mode.
    uint32_t soundMode = 0;
    ASSERT_EQ(m_channel->m_sound->GetMode(&soundMode), ResultOk);
    EXPECT_TRUE(soundMode & Mode3d);
    // Back to 3D: placed and attenuated again.
    ASSERT_EQ(OvraChannelSetMode(handle, Mode3d), ResultOk);
    // The position given before the change to 2D was kept, so the way back needs no new
    // attributes.
    EXPECT_NEAR(m_channel->m_attenuation, 0.5, 1e-6);
    EXPECT_NEAR(gainInMix(), 0.0, 1e-3);
    // The loop off for this channel: it ends within the sound's 40 frames.
    ASSERT_EQ(OvraChannelSetMode(handle, ModeLoopOff | ModeLoopBidi), ResultOk);
    ASSERT_EQ(ChannelGetMode(m_channel, &mode), ResultOk);
    // The call names two loop modes at once: off wins, and just one of the three bits is left set.
    EXPECT_EQ(mode & (ModeLoopOff | ModeLoopNormal | ModeLoopBidi), (uint32_t)ModeLoopOff);
    mix();
    int playing = 1;
    ASSERT_EQ(OvraChannelIsPlaying(handle, &playing), ResultOk);
    EXPECT_EQ(playing, 0);
}

// The caller's law of the rolloff callback tests: the channel and distance
// it was last asked about, and what it answers.
OvraChannelHandle s_rolloffChannel = 0;
// Statics, since the callback is given nothing but the handle and the distance. -1 is no possible
// distance, so it serves as the mark for not asked.
float s_rolloffDistance = -1.0f;
float s_rolloffAnswer = 0.0f;

float RolloffByCaller (OvraChannelHandle channel, float distance) {
    s_rolloffChannel = channel;
    s_rolloffDistance = distance;
    return s_rolloffAnswer;
}

TEST_F(Play3d, ARolloffCallbackReplacesEveryLaw) {
    OvraChannelHandle handle = play3d(ModeRolloffLinear);
    ASSERT_EQ(OvraChannelSet3DMinMaxDistance(handle, 1.0f, 100.0f), ResultOk);
    ASSERT_EQ(OvraSystemSet3DRolloffCallback(m_system, RolloffByCaller), ResultOk);
    struct Case {
        float answer;
        double gain;
    };
    // The answer is a gain and is held to the range 0 to 1: 4 counts as 1 and -2 as 0. A NaN
    // compares false with any number, so a plain pair of limits can let it through; it must come
    // out as 0 and not reach the mix.
    const Case cases[] = { { 0.3f, 0.3 }, { 1.0f, 1.0 }, { 4.0f, 1.0 }, { -2.0f, 0.0 }, { std::nanf(""), 0.0 } };
    float distance = 10.0f;
    for (const Case & c : cases) {
        SCOPED_TRACE(c.answer);
        s_rolloffAnswer = c.answer;
        // A new distance for each row, so that a match cannot be left over from the row before.
        distance += 5.0f;
        const OvraVector at = { 0.0f, 0.0f, distance };
        ASSERT_EQ(OvraChannelSet3DAttributes(handle, &at, nullptr), ResultOk);
        EXPECT_EQ(s_rolloffChannel, handle);
        EXPECT_FLOAT_EQ(s_rolloffDistance, distance);
        EXPECT_NEAR(m_channel->m_attenuation, c.gain, 1e-6);
        EXPECT_NEAR(gainInMix(), c.gain, 2e-4);
    }
    // Without it the channel's own linear law holds again.
    ASSERT_EQ(OvraSystemSet3DRolloffCallback(m_system, nullptr), ResultOk);
    s_rolloffDistance = -1.0f;
    const OvraVector at = { 0.0f, 0.0f, 50.5f };
    ASSERT_EQ(OvraChannelSet3DAttributes(handle, &at, nullptr), ResultOk);
    EXPECT_EQ(s_rolloffDistance, -1.0f);
    // Linear from 1 at distance 1 to 0 at distance 100: (100 - 50.5) / 99 = 0.5. The distance
    // still at -1 shows that the callback was not asked.
    EXPECT_NEAR(m_channel->m_attenuation, 0.5, 1e-6);
    EXPECT_EQ(OvraSystemSet3DRolloffCallback(nullptr, RolloffByCaller), ResultInvalidHandle);
}

TEST_F(Play3d, ACustomRolloffInterpolatesItsPoints) {
    play3d(ModeRolloffCustom);
    SoundI * sound = nullptr;
    ASSERT_EQ(SoundI::validate(m_sound3d, &sound), ResultOk);
    const SoundRolloffPoint points[] = { { 0.0f, 1.0f, 0.0f }, { 10.0f, 0.5f, 0.0f }, { 20.0f, 0.0f, 0.0f } };
    ASSERT_EQ(sound->Set3DCustomRolloff(points, 3), ResultOk);
    struct Case {
        float distance;
        double gain;
    };
    // Between two points the level runs in a straight line: 5 is halfway from 1 to 0.5, so 0.75.
    // Past the last point its level of 0 goes on.
    for (const Case & c : { Case{ 5.0f, 0.75 }, Case{ 15.0f, 0.25 }, Case{ 25.0f, 0.0 }, Case{ 0.0f, 1.0 } }) {
        SCOPED_TRACE(c.distance);
        const OvraVector at = { 0.0f, 0.0f, c.distance };
        ASSERT_EQ(OvraChannelSet3DAttributes(m_channel->m_handleCurrent, &at, nullptr), ResultOk);
        EXPECT_NEAR(m_channel->m_attenuation, c.gain, 1e-6);
        EXPECT_NEAR(gainInMix(), c.gain, 2e-4);
    }
}

TEST_F(Play3d, DopplerMovesThePitchOfASourceThatApproachesOrLeaves) {
    OvraChannelHandle handle = play3d(ModeRolloffInverse, true);
    // A minimum distance of 200 leaves a source at 100 at full level, so nothing but the pitch
    // changes what is heard.
    ASSERT_EQ(OvraChannelSet3DMinMaxDistance(handle, 200.0f, 10000.0f), ResultOk);
    struct Case {
        float speed; // towards the listener, m/s
        int listeners;
        double doppler;
    };
    // With sound at 340 m/s, 34 towards the listener gives 1 + 34 / 340 = 1.1. Leaving at the
    // speed of sound would give 0, which is held at a tiny positive value. With two listeners
    // there is no single direction to measure, and the pitch stays at 1.
    const Case cases[] = { { 34.0f, 1, 1.1 }, { 0.0f, 1, 1.0 }, { -34.0f, 1, 0.9 }, { -340.0f, 1, 1e-6 }, { 34.0f, 2, 1.0 } };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.speed * 10 + c.listeners);
        m_system->m_listenerCount = c.listeners;
        // Far enough that the source passes no listener within the 100 ms.
        const OvraVector at = { 0.0f, 0.0f, 100.0f };
        const OvraVector velocity = { 0.0f, 0.0f, -c.speed };
        ASSERT_EQ(OvraChannelSet3DAttributes(handle, &at, &velocity), ResultOk);
        ASSERT_EQ(ChannelsUpdate(m_system, 100), ResultOk);
        EXPECT_NEAR(m_channel->m_doppler, c.doppler, 1e-5);
    }
    m_system->m_listenerCount = 1;
    const OvraVector at = { 0.0f, 0.0f, 100.0f };
    const OvraVector velocity = { 0.0f, 0.0f, -34.0f };
    ASSERT_EQ(OvraChannelSet3DAttributes(handle, &at, &velocity), ResultOk);
    ASSERT_EQ(ChannelsUpdate(m_system, 100), ResultOk);
    // The ramp steps 1/128 a sample: played 1.1 times as fast, most steps
    // of the mix are 1.1/128 (the others wrap from 40 to 1).
    mix();
    std::vector<int16_t> block = mix();
    int matching = 0;
    // About 199 per frame. At this speed the ramp of 40 wraps about once in 36 frames, so of the
    // 63 differences in a block one or two are falls, and the floor of 48 matches leaves room for
    // them.
    double step = 1.1 / 128.0 * 32768.0 * std::sqrt(0.5);
    for (uint32_t f = 1; f < LENGTH; ++f)
        matching += std::fabs((block[2 * f] - block[2 * (f - 1)]) - step) < 2.0;
    EXPECT_GE(matching, (int)LENGTH * 3 / 4);
}

TEST_F(Play3d, GeometryOcclusionIsFollowedOverFiveHundredMilliseconds) {
    OvraChannelHandle handle = play3d(ModeRolloffInverse);
    ASSERT_EQ(OvraChannelSet3DMinMaxDistance(handle, 2.0f, 10000.0f), ResultOk);
    GeometryManager manager;
    GeometryManagerInit(&manager, 1000.0f);
    GeometryObject * wall = GeometryCreate(&manager);
    ASSERT_TRUE(wall);
    // A square of side 10 at z = 1, across the line from the listener at the origin to the source
    // at z = 2. The two numbers given with it are what it takes from the direct and from the
    // reverb path: all and half.
    const float square[4][3] = { { -5, -5, 1 }, { 5, -5, 1 }, { 5, 5, 1 }, { -5, 5, 1 } };
    ASSERT_EQ(GeometryAddPolygon(wall, 1.0f, 0.5f, true, square, 4), ResultOk);
    m_system->m_geometry = &manager;
    const OvraVector behind = { 0.0f, 0.0f, 2.0f };
    ASSERT_EQ(OvraChannelSet3DAttributes(handle, &behind, nullptr), ResultOk);
    EXPECT_FLOAT_EQ(m_channel->m_directTarget, 1.0f);
    EXPECT_FLOAT_EQ(m_channel->m_reverbTarget, 0.5f);
    // Setting the position changes just the targets. The occlusion that is heard follows in the
    // updates, so a wall does not cut the sound off in one step.
    EXPECT_EQ(m_channel->m_directOcclusion, 0.0f);
    for (int step = 1; step <= 6; ++step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(ChannelsUpdate(m_system, 100), ResultOk);
        // A full change takes 500 ms, so each 100 ms bring 0.2. The reverb target of 0.5 is
        // reached in the third step and the direct one in the fifth; the sixth shows that both
        // stay there.
        double direct = std::min(1.0, step * 0.2);
        EXPECT_NEAR(m_channel->m_directOcclusion, direct, 1e-5);
        EXPECT_NEAR(m_channel->m_reverbOcclusion, std::min(0.5, step * 0.2), 1e-5);
        EXPECT_NEAR(gainInMix(), 1.0 - direct, 2e-4);
    }
    // Out from behind the wall, the way back takes as long; paused, the
    // channel takes its targets at once.
    const OvraVector beside = { 20.0f, 0.0f, 2.0f };
    // From (20, 0, 2) the line to the listener crosses z = 1 at x = 10, outside the square, so the
    // targets go back to 0.
    ASSERT_EQ(OvraChannelSet3DAttributes(handle, &beside, nullptr), ResultOk);
    ASSERT_EQ(ChannelsUpdate(m_system, 250), ResultOk);
    EXPECT_NEAR(m_channel->m_directOcclusion, 0.5, 1e-5);
    ASSERT_EQ(OvraChannelSetPaused(handle, 1), ResultOk);
    ASSERT_EQ(ChannelsUpdate(m_system, 10), ResultOk);
    EXPECT_EQ(m_channel->m_directOcclusion, 0.0f);
    // The manager is a local of this test, so the system has to let go of it before the test ends;
    // the wall is released after that.
    m_system->m_geometry = nullptr;
    GeometryRelease(wall);
}

TEST_F(Play3d, PresenceInTheReverbsFollowsTheirDistanceAndTheGeometry) {
    OvraChannelHandle handle = play3d(ModeRolloffInverse);
    GeometryManager manager;
    GeometryManagerInit(&manager, 1000.0f);
    GeometryObject * wall = GeometryCreate(&manager);
    ASSERT_TRUE(wall);
    const float square[4][3] = { { -5, -5, 1 }, { 5, -5, 1 }, { 5, 5, 1 }, { -5, 5, 1 } };
    ASSERT_EQ(GeometryAddPolygon(wall, 1.0f, 0.5f, true, square, 4), ResultOk);
    m_system->m_geometry = &manager;
    // A 3D reverb heard whole within 2 of (0, 0, 10), not at all past 12.
    ReverbI room;
    ASSERT_EQ(room.init(m_system, true, 1), ResultOk);
    room.m_position[2] = 10.0f;
    room.m_minDistance = 2.0f;
    room.m_maxDistance = 12.0f;
    ListInsertBefore(&m_system->m_reverbs3d, &room.m_node);
    struct Case {
        OvraVector at;
        float mix; // the 3D-mix reverb at the origin, past the wall
        float room;
    };
    // From z = 2 the room is 8 away: 1 - (8 - 2) / (12 - 2) = 0.4. From z = 9 it is 1 away and
    // heard whole; the last two places are more than 12 away. The mix column depends on the wall
    // alone, 0.5 behind it and 1 elsewhere.
    const Case cases[] = {
        { { 0.0f, 0.0f, 2.0f }, 0.5f, 0.4f },
        { { 0.0f, 0.0f, 9.0f }, 0.5f, 1.0f },
        { { 20.0f, 0.0f, 2.0f }, 1.0f, 0.0f },
        { { 0.0f, 0.0f, -3.0f }, 1.0f, 0.0f },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.at.x * 100 + c.at.z);
        ASSERT_EQ(OvraChannelSet3DAttributes(handle, &c.at, nullptr), ResultOk);
        ASSERT_EQ(ChannelsUpdate(m_system, 10), ResultOk);
        float mix = -1.0f, level = -1.0f;
        ASSERT_EQ(m_system->m_mixReverb.getReverbMix(0, m_channel->m_index, &mix), ResultOk);
        ASSERT_EQ(room.getReverbMix(0, m_channel->m_index, &level), ResultOk);
        EXPECT_NEAR(mix, c.mix, 1e-6);
        EXPECT_NEAR(level, c.room, 1e-6);
    }
    // A channel that ignores the geometry keeps its levels.
    ASSERT_EQ(OvraChannelSetMode(handle, Mode3d | ModeIgnoreGeometry), ResultOk);
    const OvraVector behind = { 0.0f, 0.0f, 2.0f };
    ASSERT_EQ(OvraChannelSet3DAttributes(handle, &behind, nullptr), ResultOk);
    ASSERT_EQ(ChannelsUpdate(m_system, 10), ResultOk);
    float mix = -1.0f;
    ASSERT_EQ(m_system->m_mixReverb.getReverbMix(0, m_channel->m_index, &mix), ResultOk);
    EXPECT_EQ(mix, 1.0f);
    // A local of the test that was linked into the system's list by hand, so it has to leave the
    // list before the test ends.
    ASSERT_EQ(room.release(false), ResultOk);
    m_system->m_geometry = nullptr;
    GeometryRelease(wall);
}

namespace {

struct Fired {
    OvraChannelHandle m_handle;
    int m_kind;
    uint32_t m_word;
    uint32_t m_argument;
};
std::vector<Fired> s_fired;

// Notes the call instead of acting on it. The kinds the tests ask for are 0 for the end, 1 for a
// change between real and virtual, and 2 for a sync point; the word is the one given along with
// the callback.
OvraResult Record (OvraChannelHandle handle, int kind, uint32_t word, uint32_t argument, uint32_t) {
    s_fired.push_back({ handle, kind, word, argument });
    return ResultOk;
}

// The ordinals fired since the last call (the word given is 77).
std::vector<uint32_t> Ordinals () {
    // Hands the ordinals over and empties the record, so each check sees the callbacks since the
    // one before. Calls of other kinds are dropped with it, so a test that wants those looks at
    // s_fired first.
    std::vector<uint32_t> ordinals;
    for (const Fired & f : s_fired) {
        if (f.m_kind == 2) {
            EXPECT_EQ(f.m_word, 77u);
            ordinals.push_back(f.m_argument);
        }
    }
    s_fired.clear();
    return ordinals;
}

} // namespace

TEST_F(Play, SyncPointsFireInOffsetOrderAsThePositionPassesThem) {
    start(true, 4, 2);
    OvraSoundHandle handle = makeSound(ModeLoopNormal, 200);
    SoundI * sound = nullptr;
    ASSERT_EQ(SoundI::validate(handle, &sound), ResultOk);
    // Added out of order; the two at 120 keep the order they came in.
    for (uint32_t offset : { 150u, 10u, 120u, 50u, 120u })
        ASSERT_EQ(sound->AddSyncPoint(offset, TimeUnitPcm, "p", nullptr, -1, true), ResultOk);
    OvraChannelHandle channel = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, handle, 0, &channel), ResultOk);
    ASSERT_EQ(OvraChannelSetPaused(channel, 1), ResultOk);
    ChannelI * c = nullptr;
    ASSERT_EQ(ChannelFromHandle(channel, &c), ResultOk);
    // 3 is no kind this call knows, so it is refused and the callbacks set after it are not
    // disturbed.
    EXPECT_EQ(ChannelSetCallback(c, 3, Record, 0), ResultInvalidParameter);
    ASSERT_EQ(ChannelSetCallback(c, 2, Record, 77), ResultOk);
    ASSERT_EQ(ChannelSetCallback(c, 0, Record, 5), ResultOk);
    s_fired.clear();
    // Paused, the voice's position moves only when the test moves it, as
    // playing would.
    struct Step {
        uint32_t position;
        float frequency;
        std::vector<uint32_t> fired; // ordinals: 10 -> 0, 50 -> 1, 120 -> 2 and 3, 150 -> 4
    };
    const float rate = (float)m_system->m_outputRate;
    // From 130 to 55 the play passed the end: first 150, then 10 and 50 from the start. Backwards
    // from 199 to 20 the order turns round, and of the two points at 120 ordinal 3 comes before 2.
    const Step steps[] = {
        { 0, rate, {} },
        { 60, rate, { 0, 1 } },
        { 60, rate, {} },
        { 130, rate, { 2, 3 } },
        { 55, rate, { 4, 0, 1 } }, // wrapped: after 130, then from the start
        { 199, rate, { 2, 3, 4 } },
        { 20, -rate, { 4, 3, 2, 1 } }, // backwards: the later of two equal points first
        { 5, -rate, { 0 } },
        { 190, -rate, {} }, // wrapped backwards: none below 5, none from the end down to 190
        { 100, -rate, { 4, 3, 2 } },
        { 5, 0.0f, {} },
    };
    auto * voice = static_cast<ChannelSoftware *>(c->m_real);
    for (const Step & step : steps) {
        SCOPED_TRACE(step.position);
        // A turn resyncs the walk at the position the channel has.
        ASSERT_EQ(OvraChannelSetFrequency(channel, step.frequency), ResultOk);
        EXPECT_TRUE(Ordinals().empty());
        // The voice is moved directly, below the channel, so the update takes the new place for
        // progress made by playing. ChannelSetPosition would count as a jump, which passes no
        // points.
        ASSERT_EQ(voice->SetPosition(step.position), ResultOk);
        ASSERT_EQ(ChannelsUpdate(m_system, 10), ResultOk);
        EXPECT_EQ(Ordinals(), step.fired);
    }
    // A jump passes no point: from 5 to 140 fires nothing, on to 160 the
    // point at 150.
    ASSERT_EQ(OvraChannelSetFrequency(channel, rate), ResultOk);
    ASSERT_EQ(ChannelSetPosition(c, 140, TimeUnitPcm), ResultOk);
    ASSERT_EQ(ChannelsUpdate(m_system, 10), ResultOk);
    EXPECT_TRUE(Ordinals().empty());
    ASSERT_EQ(voice->SetPosition(160), ResultOk);
    ASSERT_EQ(ChannelsUpdate(m_system, 10), ResultOk);
    EXPECT_EQ(Ordinals(), std::vector<uint32_t>{ 4 });
    // Passed since the last update, the points from 10 to 120 fire at the
    // stop, before the end callback with the handle it had, once.
    ASSERT_EQ(voice->SetPosition(130), ResultOk);
    // From 160 to 130 is once round the end: nothing lies above 160, then come 10, 50 and both
    // points at 120. With the end callback that makes five calls, the end last.
    ASSERT_EQ(OvraChannelStop(channel), ResultOk);
    ASSERT_EQ(s_fired.size(), 5u);
    EXPECT_EQ(s_fired[4].m_kind, 0);
    EXPECT_EQ(s_fired[4].m_handle, channel);
    EXPECT_EQ(s_fired[4].m_word, 5u);
    s_fired.pop_back();
    EXPECT_EQ(Ordinals(), (std::vector<uint32_t>{ 0, 1, 2, 3 }));
    ASSERT_EQ(OvraSoundRelease(handle), ResultOk);
    // The channel ended before the release, so the release has nothing more to report.
    EXPECT_TRUE(s_fired.empty());
}

// Index -2 plays again on the channel of the handle given: the old sound
// gives way without its end callback and the handle stays valid. Without
// a handle it plays as -1.
TEST_F(Play, IndexMinusTwoPlaysAgainOnTheGivenChannelWithItsHandle) {
    start(true, 4, 2);
    OvraSoundHandle sound = makeSound(ModeLoopNormal, 40);
    ASSERT_NE(sound, nullptr);
    OvraChannelHandle first = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &first), ResultOk);
    ChannelI * channel = nullptr;
    ASSERT_EQ(ChannelFromHandle(first, &channel), ResultOk);
    ASSERT_EQ(ChannelSetCallback(channel, 0, Record, 5), ResultOk);
    s_fired.clear();
    // The handle is both input and answer: it names the channel to use again and comes back
    // unchanged. The 0 given further down names none, so a different channel is picked.
    OvraChannelHandle again = first;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -2, sound, 0, &again), ResultOk);
    EXPECT_EQ(again, first);
    ChannelI * reused = nullptr;
    ASSERT_EQ(ChannelFromHandle(again, &reused), ResultOk);
    EXPECT_EQ(reused, channel);
    EXPECT_TRUE(s_fired.empty());
    int playing = 0;
    ASSERT_EQ(OvraChannelIsPlaying(again, &playing), ResultOk);
    EXPECT_EQ(playing, 1);
    OvraChannelHandle other = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -2, sound, 0, &other), ResultOk);
    EXPECT_NE(other, 0u);
    ChannelI * fresh = nullptr;
    ASSERT_EQ(ChannelFromHandle(other, &fresh), ResultOk);
    EXPECT_NE(fresh, channel);
    ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
}

TEST_F(Play, AnInaudibleChannelGoesVirtualInPlaceAndComesBackWhenHeard) {
    // The same steps without and with the flag: without it a channel at volume 0 keeps its voice
    // and the callback stays quiet.
    for (uint32_t flags : { 0u, 0x80u }) {
        SCOPED_TRACE(flags);
        start(true, 4, 1, flags);
        OvraSoundHandle sound = makeSound(ModeLoopNormal, 40);
        OvraChannelHandle handle = 0;
        ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &handle), ResultOk);
        ChannelI * channel = nullptr;
        ASSERT_EQ(ChannelFromHandle(handle, &channel), ResultOk);
        ASSERT_EQ(ChannelSetPan(channel, -1.0f), ResultOk);
        ASSERT_EQ(ChannelSetCallback(channel, 1, Record, 9), ResultOk);
        s_fired.clear();
        mix();
        mix();
        unsigned position = 0;
        ASSERT_EQ(OvraChannelGetPosition(handle, &position, TimeUnitPcm), ResultOk);
        ASSERT_EQ(OvraChannelSetVolume(handle, 0.0f), ResultOk);
        bool isVirtual = false;
        ASSERT_EQ(ChannelIsVirtual(channel, &isVirtual), ResultOk);
        EXPECT_EQ(isVirtual, flags != 0);
        if (!flags) {
            EXPECT_TRUE(s_fired.empty());
            ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
            // start makes a new system for the second round, so this one has to go first.
            ASSERT_EQ(OvraSystemRelease(m_system), ResultOk);
            m_system = nullptr;
            continue;
        }
        ASSERT_EQ(s_fired.size(), 1u);
        // The argument 1 tells that the channel has gone virtual; the 0 of the second call, below,
        // that it has its voice back.
        EXPECT_EQ(s_fired[0].m_argument, 1u);
        EXPECT_EQ(s_fired[0].m_word, 9u);
        unsigned at = 0;
        ASSERT_EQ(OvraChannelGetPosition(handle, &at, TimeUnitPcm), ResultOk);
        EXPECT_EQ(at, position);
        // Its voice is free, yet it stays virtual while it is not heard;
        // its position moves on by time (1 ms is 48 samples).
        ASSERT_EQ(ChannelsUpdate(m_system, 1), ResultOk);
        ASSERT_EQ(ChannelIsVirtual(channel, &isVirtual), ResultOk);
        EXPECT_TRUE(isVirtual);
        ASSERT_EQ(OvraChannelGetPosition(handle, &at, TimeUnitPcm), ResultOk);
        uint32_t moved = (position + m_system->m_outputRate / 1000) % 40;
        EXPECT_EQ(at, moved);
        // Heard again, the update gives it the voice back where it stood.
        ASSERT_EQ(OvraChannelSetVolume(handle, 1.0f), ResultOk);
        ASSERT_EQ(ChannelsUpdate(m_system, 0), ResultOk);
        ASSERT_EQ(ChannelIsVirtual(channel, &isVirtual), ResultOk);
        EXPECT_FALSE(isVirtual);
        ASSERT_EQ(s_fired.size(), 2u);
        EXPECT_EQ(s_fired[1].m_argument, 0u);
        ASSERT_EQ(OvraChannelGetPosition(handle, &at, TimeUnitPcm), ResultOk);
        EXPECT_EQ(at, moved);
        mix(); // the ramp to the levels
        std::vector<int16_t> block = mix();
        for (uint32_t f = 0; f < LENGTH; ++f)
            ASSERT_EQ(block[2 * f], 256 * (int)((moved + LENGTH + f) % 40 + 1)) << f;
        ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
    }
}

TEST_F(Play, SpeakerLevelsAndGroupMovesOfAChannel) {
    start(true, 4, 2);
    OvraSoundHandle sound = makeSound(ModeLoopNormal, 40);
    OvraChannelHandle handle = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &handle), ResultOk);
    ChannelI * channel = nullptr;
    ASSERT_EQ(ChannelFromHandle(handle, &channel), ResultOk);
    float levels[2] = { 9.0f, 9.0f };
    // No level has been set yet, which reads as 0 and not as what the pan sends. The 9.0 put in
    // before shows that the call really writes.
    ASSERT_EQ(ChannelGetSpeakerLevels(channel, 0, levels, 2), ResultOk);
    EXPECT_EQ(levels[0], 0.0f);
    const float left[] = { 0.25f }, right[] = { 1.5f };
    // Levels are held to at most 1: the 1.5 for the right speaker reads back as 1. Speakers are
    // numbered from 0 and the stereo ring has two, so speaker 2 is refused below.
    ASSERT_EQ(ChannelSetSpeakerLevels(channel, 0, left, 1), ResultOk);
    ASSERT_EQ(ChannelSetSpeakerLevels(channel, 1, right, 1), ResultOk);
    const float many[8] = {};
    struct Refused {
        int speaker;
        const float * levels;
        int count;
        OvraResult want;
    };
    for (const Refused & r : { Refused{ 0, many, 8, ResultTooManyChannels }, Refused{ 2, left, 1, ResultInvalidParameter }, Refused{ -1, left, 1, ResultInvalidParameter }, Refused{ 0, nullptr, 1, ResultInvalidParameter } })
        EXPECT_EQ(ChannelSetSpeakerLevels(channel, r.speaker, r.levels, r.count), r.want) << r.speaker << " " << r.count;
    ASSERT_EQ(ChannelGetSpeakerLevels(channel, 1, levels, 1), ResultOk);
    EXPECT_EQ(levels[0], 1.0f);
    // Each frame: the ramp's value at 0.25 on the left, at 1 on the right.
    auto check = [&] (const char * what) {
        mix();
        std::vector<int16_t> block = mix();
        unsigned position = 0;
        ASSERT_EQ(OvraChannelGetPosition(handle, &position, TimeUnitPcm), ResultOk);
        uint32_t first = (position + 40 - LENGTH % 40) % 40;
        for (uint32_t f = 0; f < LENGTH; ++f) {
            int value = (int)((first + f) % 40 + 1);
            // A level of 1 gives 256 per step of the ramp, so 0.25 gives 64.
            ASSERT_EQ(block[2 * f], 64 * value) << what << " " << f;
            ASSERT_EQ(block[2 * f + 1], 256 * value) << what << " " << f;
        }
    };
    check("levels");

    // Moved into a group of its own, it mixes through the group's head
    // with its levels; the group's release hands it back to the master.
    ChannelGroupI * group = nullptr;
    ASSERT_EQ(m_system->createChannelGroup("effects", &group), ResultOk);
    // The channel moves from the master group's list to this group's, and its voice is linked
    // under the new group's head, which then has one input.
    ASSERT_EQ(ChannelSetChannelGroup(channel, group), ResultOk);
    EXPECT_EQ(channel->m_group, group);
    EXPECT_EQ(group->m_channels.m_next, &channel->m_groupLink.m_node);
    int inputs = -1;
    ASSERT_EQ(group->m_dspHead->getNumInputs(&inputs, true), ResultOk);
    EXPECT_EQ(inputs, 1);
    check("in the group");
    // The group's volume, pitch, mute and pause reach its channel, also
    // through a parent group.
    ChannelGroupI * parentGroup = nullptr;
    ASSERT_EQ(m_system->createChannelGroup("parent", &parentGroup), ResultOk);
    ASSERT_EQ(parentGroup->addGroup(group), ResultOk);
    ASSERT_EQ(parentGroup->setVolume(0.5f), ResultOk);
    ASSERT_EQ(group->setPitch(0.0f), ResultOk); // a still voice: every frame alike
    mix();
    std::vector<int16_t> still = mix();
    EXPECT_EQ(still[0], still[2 * (LENGTH - 1)]);
    EXPECT_NE(still[1], 0);
    ASSERT_EQ(group->setPitch(1.0f), ResultOk);
    ASSERT_EQ(parentGroup->setMute(true), ResultOk);
    bool muted = false;
    // A group's mute works on the channel without being stored in it, so the channel's own flag
    // still answers what its caller asked for. The pause further down is kept apart in the same
    // way.
    ASSERT_EQ(ChannelGetMute(channel, &muted), ResultOk);
    EXPECT_FALSE(muted); // not asked for
    mix();
    for (int16_t v : mix())
        ASSERT_EQ(v, 0);
    ASSERT_EQ(parentGroup->setMute(false), ResultOk);
    ASSERT_EQ(group->setPaused(true), ResultOk);
    unsigned before = 0, after = 0;
    ASSERT_EQ(OvraChannelGetPosition(handle, &before, TimeUnitPcm), ResultOk);
    mix();
    ASSERT_EQ(OvraChannelGetPosition(handle, &after, TimeUnitPcm), ResultOk);
    EXPECT_EQ(after, before);
    bool paused = true;
    ASSERT_EQ(ChannelGetPaused(channel, &paused), ResultOk);
    EXPECT_FALSE(paused);
    ASSERT_EQ(group->setPaused(false), ResultOk);
    ASSERT_EQ(parentGroup->setVolume(1.0f), ResultOk);
    check("heard again");
    ASSERT_EQ(parentGroup->setVolume(0.5f), ResultOk);
    {
        // The right side is compared, where the channel's own level is 1, so the parent's 0.5
        // shows directly as 128 per step.
        mix();
        std::vector<int16_t> block = mix();
        unsigned position = 0;
        ASSERT_EQ(OvraChannelGetPosition(handle, &position, TimeUnitPcm), ResultOk);
        uint32_t first = (position + 40 - LENGTH % 40) % 40;
        EXPECT_EQ(block[1], 128 * (int)(first % 40 + 1)); // half of 1.0 on the right
    }
    ASSERT_EQ(parentGroup->setVolume(1.0f), ResultOk);
    ASSERT_EQ(group->release(), ResultOk);
    // The channel plays on in the master group: releasing a group does not end what plays in it.
    EXPECT_EQ(channel->m_group, m_system->m_masterChannelGroup);
    check("back in the master group");
    ASSERT_EQ(parentGroup->release(), ResultOk);
    ASSERT_EQ(OvraChannelStop(handle), ResultOk);
    EXPECT_TRUE(ListEmpty(&m_system->m_masterChannelGroup->m_channels));
    ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
}

TEST(ChannelPriority, TheKeyRunsFromImportantAndLoudToUnimportantAndSilent) {
    struct Case {
        int priority;
        float volume;
        bool muted;
        uint32_t key;
        float groupFade = 1.0f;
    };
    // These keys fit priority * 1000 + (1 - level) * 1000 + priority, the level being volume times
    // group fade, or 0 when muted: 128 at half volume gives 128000 + 500 + 128. The last term
    // keeps priorities apart: silent at 0 gives 1000, full volume at 1 would give 1001.
    const Case cases[] = { { 0, 1.0f, false, 0 }, { 256, 0.0f, false, 257256 }, { 128, 0.5f, false, 128628 }, { 0, 1.0f, true, 1000 }, { 128, 1.0f, false, 128628, 0.5f } };
    for (const Case & c : cases) {
        ChannelI channel = {};
        channel.m_priority = c.priority;
        channel.m_volume = c.volume;
        channel.m_groupFade = c.groupFade;
        channel.m_flags = c.muted ? OVRA_CHAN_MUTED : 0;
        EXPECT_EQ(ChannelPriorityKey(&channel), c.key) << c.priority;
    }
}

TEST_F(Play, ChannelsGoVirtualWhenVoicesRunOutAndTheLeastImportantIsTakenOver) {
    start(true, 3, 1);
    OvraSoundHandle sound = makeSound(ModeLoopNormal, 40);
    OvraChannelHandle handles[3] = {};
    for (OvraChannelHandle & handle : handles)
        ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &handle), ResultOk);
    // One voice for three channels: the first play gets it, and the others run virtually but still
    // count as playing.
    const bool wantVirtual[3] = { false, true, true };
    for (int i = 0; i < 3; ++i) {
        ChannelI * channel = nullptr;
        ASSERT_EQ(ChannelFromHandle(handles[i], &channel), ResultOk);
        bool isVirtual = false;
        ASSERT_EQ(ChannelIsVirtual(channel, &isVirtual), ResultOk);
        EXPECT_EQ(isVirtual, wantVirtual[i]) << i;
        int playing = 0;
        ASSERT_EQ(OvraChannelIsPlaying(handles[i], &playing), ResultOk);
        EXPECT_EQ(playing, 1) << i;
    }
    // All play: the least important (the quietest here) is taken over.
    ASSERT_EQ(OvraChannelSetVolume(handles[1], 0.25f), ResultOk);
    OvraChannelHandle taken = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &taken), ResultOk);
    // No channel is free, so the new play takes over a slot in use. The index in both handles is
    // the same, and the old handle answers stolen from then on.
    EXPECT_EQ((taken >> 16) & 0xFFF, (handles[1] >> 16) & 0xFFF);
    int playing = 0;
    EXPECT_EQ(OvraChannelIsPlaying(handles[1], &playing), ResultChannelStolen);
    handles[1] = taken;
    OvraChannelHandle none = 7;
    // Three channels have the indices 0 to 2. The refusal also clears the handle, which was 7
    // before the call.
    EXPECT_EQ(OvraSystemPlaySound(m_system, 3, sound, 0, &none), ResultInvalidParameter);
    EXPECT_EQ(none, 0u);
    EXPECT_EQ(OvraSystemPlaySound(m_system, -1, nullptr, 0, &none), ResultInvalidParameter);
    // The freed software voice goes to the next play.
    ASSERT_EQ(OvraChannelStop(handles[0]), ResultOk);
    // No update runs between the stop and this play, so the channels waiting on virtual voices
    // have no chance to take the real one first.
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 0, &handles[0]), ResultOk);
    ChannelI * channel = nullptr;
    ASSERT_EQ(ChannelFromHandle(handles[0], &channel), ResultOk);
    bool isVirtual = true;
    ASSERT_EQ(ChannelIsVirtual(channel, &isVirtual), ResultOk);
    EXPECT_FALSE(isVirtual);
    ASSERT_EQ(OvraSoundRelease(sound), ResultOk);
}

} // namespace

namespace {

// samples counts frames, not single samples: 1000 of them in stereo at 16 bits make 4000 bytes.
CodecWaveFormat Format (uint32_t format, uint32_t channels, uint32_t samples) {
    CodecWaveFormat f = {};
    f.m_format = format;
    f.m_channels = channels;
    f.m_frequency = 48000;
    f.m_lengthPcm = samples;
    return f;
}

TEST_F(Mixer, TheSoftwareOutputMakesSamplesWithTheirPadding) {
    start(true);
    OutputSoftware * software = m_system->m_softwareOutput;
    CodecWaveFormat stereo = Format(FormatPcm16, 2, 1000);
    SampleSoftware * sample = nullptr;
    ASSERT_EQ(software->createSample(0, &stereo, &sample), ResultOk);
    EXPECT_EQ(sample->m_store.m_bytes, 4000u);
    // The stereo padding to be saved does not fit into the room inside the sample, so it gets a
    // place of its own. The mono sample below is small enough for the room inside.
    EXPECT_NE(sample->m_store.m_save, sample->m_store.m_inside); // 16 bytes of padding
    EXPECT_EQ(sample->m_data, sample->m_store.m_data);
    void * p1 = nullptr;
    void * p2 = nullptr;
    uint32_t l1 = 0, l2 = 0;
    ASSERT_EQ(sample->LockData(3500, 1000, &p1, &p2, &l1, &l2), ResultOk);
    // 3500 + 1000 passes the end at 4000, so the span comes in two parts: 500 bytes up to the end
    // and 500 from the start. An offset of 4000 is already outside and is refused.
    EXPECT_EQ(l1, 500u);
    EXPECT_EQ(l2, 500u);
    EXPECT_EQ(sample->LockData(4000, 4, &p1, &p2, &l1, &l2), ResultInvalidParameter);
    OvraDelete(sample);

    CodecWaveFormat mono = Format(FormatPcm16, 1, 8);
    sample = nullptr;
    ASSERT_EQ(software->createSample(0, &mono, &sample), ResultOk);
    EXPECT_EQ(sample->m_store.m_save, sample->m_store.m_inside);
    ASSERT_EQ(sample->LockData(0, 16, &p1, &p2, &l1, &l2), ResultOk);
    auto * pcm = static_cast<int16_t *>(p1);
    for (int i = 0; i < 8; ++i)
        pcm[i] = (int16_t)(1000 * (i + 1));
    // The four frames behind the eight are the padding that a voice may read past the end. They
    // are given a known value, since the checks below look at pcm[8].
    pcm[8] = pcm[9] = pcm[10] = pcm[11] = 0;
    ASSERT_EQ(sample->UnlockData(p1, p2, l1, l2), ResultOk);
    ASSERT_EQ(sample->SetLoopPoints(2, 3), ResultOk);
    ASSERT_EQ(sample->SetMode(ModeLoopNormal), ResultOk);
    // The loop covers frames 2 to 4. The four frames after it, 5 to 8, are overwritten with the
    // four from its start on, frames 2 to 5 as they stood, so a voice that reads on past the
    // loop's end finds its beginning there.
    const int16_t looped[] = { 3000, 4000, 5000, 6000 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pcm[5 + i], looped[i]) << i;
    // A new loop puts the old padding back before it pads.
    ASSERT_EQ(sample->SetLoopPoints(0, 4), ResultOk);
    // This loop ends at frame 4, so frames 4 to 7 carry the padding now. Had the old padding still
    // been in place, it would have been saved as data, and turning the loop off could not bring
    // 8000 back to frame 7.
    const int16_t moved[] = { 1000, 2000, 3000, 4000, 1000, 2000, 3000, 4000 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(pcm[i], moved[i]) << i;
    EXPECT_EQ(pcm[8], 0);
    ASSERT_EQ(sample->SetMode(ModeLoopOff), ResultOk);
    EXPECT_EQ(pcm[4], 5000);
    EXPECT_EQ(pcm[7], 8000);
    // 6 + 3 is 9, one frame past the end.
    EXPECT_EQ(sample->SetLoopPoints(6, 3), ResultInvalidParameter);
    OvraDelete(sample);

    sample = nullptr;
    ASSERT_EQ(software->createSample(ModeOpenMemoryInPlace, &mono, &sample), ResultOk);
    // In place the sample owns no memory for its data and plays from the caller's array, which
    // SetData names. The array must outlive the sample.
    EXPECT_EQ(sample->m_store.m_block, nullptr);
    int16_t own[8] = {};
    sample->SetData(own);
    EXPECT_EQ(sample->m_data, own);
    OvraDelete(sample);
    CodecWaveFormat odd = Format(11, 1, 8);
    sample = nullptr;
    EXPECT_EQ(software->createSample(0, &odd, &sample), ResultFormat);
    EXPECT_EQ(software->createSample(0, &mono, nullptr), ResultInvalidParameter);
    CodecWaveFormat none = Format(FormatPcm16, 0, 8);
    EXPECT_EQ(software->createSample(0, &none, &sample), ResultInvalidParameter);
    // A refused creation leaves the caller's pointer as it was, still null.
    EXPECT_EQ(sample, nullptr);
}

} // namespace

namespace {

TEST_F(Voice, SpeakerLevelsDelaysAndGroupMoves) {
    play(ModeLoopNormal, -1.0f, 1.0f);
    const float right[] = { 0.5f };
    ASSERT_EQ(m_voice->SetSpeakerLevels(1, right, 1), ResultOk);
    mix();
    std::vector<int16_t> block = mix();
    // Frame 64 holds value 25, so the left starts at 6400 and the right, at half the level, at
    // 3200. Setting the right speaker left the pan's level on the left in place.
    EXPECT_EQ(block[0], 256 * ((LENGTH * 2 - LENGTH) % 40 + 1)); // left at 1
    EXPECT_EQ(block[1], 128 * ((LENGTH * 2 - LENGTH) % 40 + 1)); // right at 0.5
    EXPECT_EQ(m_voice->SetSpeakerLevels(9, right, 1), ResultInvalidParameter);

    // In a group of its own the voice keeps its levels.
    ChannelGroupI * group = nullptr;
    ASSERT_EQ(m_system->createChannelGroup("effects", &group), ResultOk);
    // The head to leave is named along with the head to join. The next block is compared with no
    // ramp block before it, so the levels have to come along unchanged.
    ASSERT_EQ(m_voice->MoveToGroup(m_system->m_masterChannelGroup->m_dspHead, group->m_dspHead), ResultOk);
    block = mix();
    uint32_t position = 0;
    ASSERT_EQ(m_voice->GetPosition(&position), ResultOk);
    int first = (int)((position + 40 - LENGTH % 40) % 40) + 1;
    EXPECT_EQ(block[0], 256 * first);
    EXPECT_EQ(block[1], 128 * first);
    int inputs = 0;
    ASSERT_EQ(m_system->m_masterChannelGroup->m_dspHead->getNumInputs(&inputs, true), ResultOk);
    EXPECT_EQ(inputs, 0);

    // A start clock 10 frames into the next block: silence until it.
    ASSERT_EQ(m_voice->SetDelay(m_system->m_sampleClock + 10, 0), ResultOk);
    block = mix();
    EXPECT_EQ(block[2 * 9], 0);
    EXPECT_NE(block[2 * 10], 0);
}

// A loop must lie inside the sound: the voice refuses one that does not
// rather than cutting it to fit.
TEST_F(Voice, ALoopOutsideTheSoundIsRefused) {
    play(ModeLoopNormal, 0.0f, 1.0f);
    struct Case {
        uint32_t m_start, m_length;
        OvraResult m_result;
    };
    const Case cases[] = {
        { 0, 40, ResultOk },
        { 39, 1, ResultOk },
        { 10, 20, ResultOk },
        { 40, 0, ResultInvalidParameter },
        { 30, 11, ResultInvalidParameter },
        { 0xFFFFFFF0u, 0x20, ResultInvalidParameter },
    };
    // The last row wraps: 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits, which a plain comparison of the
    // sum with 40 would let through. 39 + 1 ends exactly at the sound's end and is allowed; 40 + 0
    // starts outside it.
    DSPI * master = m_system->m_masterChannelGroup->m_dspHead;
    for (const Case & c : cases) {
        EXPECT_EQ(m_voice->SetupSound(&m_sound, master, ModeLoopNormal, c.m_start, c.m_length, -1), c.m_result) << c.m_start << "+" << c.m_length;
        m_voice->Stop();
        EXPECT_EQ(m_voice->SetLoopPoints(c.m_start, c.m_length), c.m_result) << c.m_start << "+" << c.m_length;
    }
    // A refused loop leaves the one before it.
    ASSERT_EQ(m_voice->SetLoopPoints(10, 20), ResultOk);
    EXPECT_EQ(m_voice->SetLoopPoints(30, 11), ResultInvalidParameter);
    EXPECT_EQ(m_voice->m_voice.m_loopStart, 10u);
    EXPECT_EQ(m_voice->m_voice.m_loopLength, 20u);
}

// The pool counts a voice as playing from its set-up to the stop that ends
// it, once however often it is stopped.
TEST_F(Voice, ThePoolCountsItsPlayingVoices) {
    play(ModeLoopNormal, 0.0f, 1.0f);
    ChannelPool * pool = m_voice->m_pool;
    ASSERT_NE(pool, nullptr);
    int playing = -1;
    ASSERT_EQ(pool->getPlayingCount(&playing), ResultOk);
    EXPECT_EQ(playing, 1);
    ASSERT_EQ(m_voice->Stop(), ResultOk);
    // The second stop must not count the voice off again, or the number would fall below the
    // voices in use.
    ASSERT_EQ(m_voice->Stop(), ResultOk);
    ASSERT_EQ(pool->getPlayingCount(&playing), ResultOk);
    EXPECT_EQ(playing, 0);
    ASSERT_EQ(m_voice->SetupSound(&m_sound, m_system->m_masterChannelGroup->m_dspHead, ModeLoopNormal, 0, 40, -1), ResultOk);
    ASSERT_EQ(pool->getPlayingCount(&playing), ResultOk);
    EXPECT_EQ(playing, 1);
}

// The speaker map of a stereo sound decides how its pan spreads: channels
// that are all mono go to the centre (both fronts at 0.707 on a stereo
// output), a plain pair goes left and right.
TEST_F(Voice, AStereoSoundsSpeakerMapChoosesItsLevels) {
    play(ModeLoopNormal, 0.0f, 1.0f);
    std::vector<float> stereo(80, 0.25f);
    WaveSound pair;
    pair.m_length = 40;
    pair.m_channels = 2;
    pair.m_format = FormatPcmFloat;
    pair.m_data = stereo.data();
    DSPI * master = m_system->m_masterChannelGroup->m_dspHead;
    struct Case {
        uint32_t m_mask;
        float m_leftOfLeft, m_rightOfLeft, m_leftOfRight, m_rightOfRight;
    };
    const Case cases[] = {
        { 0x3u, 1.0f, 0.0f, 0.0f, 1.0f },
        { 0x10000000u, 0.707f, 0.707f, 0.707f, 0.707f },
        { 0x20000000u, 1.0f, 0.0f, 0.0f, 1.0f },
    };
    for (const Case & c : cases) {
        // The voice is set up anew for each map, so the connection of the row before has to go
        // first.
        m_voice->Stop();
        ASSERT_EQ(m_voice->SetupSound(&pair, master, ModeLoopNormal, 0, 40, -1, c.m_mask), ResultOk);
        ASSERT_EQ(m_voice->SetPan(0.0f), ResultOk);
        // One row of 16 per speaker and one column per channel of the sound: matrix[16] is what
        // the right speaker gets of the left channel.
        float matrix[16 * 16] = {};
        ASSERT_EQ(m_voice->m_connection->getLevels(matrix, 16), ResultOk);
        EXPECT_NEAR(matrix[0 * 16 + 0], c.m_leftOfLeft, 1e-3) << std::hex << c.m_mask;
        EXPECT_NEAR(matrix[1 * 16 + 0], c.m_rightOfLeft, 1e-3) << std::hex << c.m_mask;
        EXPECT_NEAR(matrix[0 * 16 + 1], c.m_leftOfRight, 1e-3) << std::hex << c.m_mask;
        EXPECT_NEAR(matrix[1 * 16 + 1], c.m_rightOfRight, 1e-3) << std::hex << c.m_mask;
    }
}

} // namespace

namespace {

TEST_F(Mixer, AVirtualVoiceStandsInItsGroupAndRunsOnTime) {
    start(true, 3, 2);
    OutputEmulated * emulated = m_system->m_emulatedOutput;
    ASSERT_TRUE(emulated->m_channels[0].m_hasHead);
    EXPECT_STREQ(emulated->m_channels[0].m_head.m_description.m_name, "EmulatedChannel DSPHead Unit");
    ChannelReal * voices[1] = {};
    int got = 0;
    ASSERT_EQ(emulated->getFreeChannel(Mode2d, voices, 1, &got, false), ResultOk);
    auto * voice = static_cast<ChannelEmulated *>(voices[0]);
    EmulatedPosition sound;
    sound.m_length = 44100;
    DSPI * master = m_system->m_masterChannelGroup->m_dspHead;
    ASSERT_EQ(voice->SetupSound(sound, master), ResultOk);
    int inputs = 0;
    ASSERT_EQ(master->getNumInputs(&inputs, true), ResultOk);
    // The virtual voice is linked into the group although it makes no sound, so moving it between
    // groups works as for a real one.
    EXPECT_EQ(inputs, 1);
    // The sound is 44100 frames long, one second at this frequency, so 500 ms take it to the
    // middle.
    voice->UpdateStep(44100.0f, 500);
    EXPECT_EQ(voice->m_state.m_position, 22050u);
    bool playing = false;
    ASSERT_EQ(voice->IsPlaying(&playing), ResultOk);
    EXPECT_TRUE(playing);
    // Paused, a step passes no time. The next half second then reaches the end, and as the sound
    // does not loop, the position rests at its length and the voice stops playing.
    voice->m_flags |= OVRA_REAL_PAUSED;
    voice->UpdateStep(44100.0f, 500);
    EXPECT_EQ(voice->m_state.m_position, 22050u);
    voice->m_flags &= ~OVRA_REAL_PAUSED;
    voice->UpdateStep(44100.0f, 500);
    ASSERT_EQ(voice->IsPlaying(&playing), ResultOk);
    EXPECT_FALSE(playing);
    EXPECT_EQ(voice->m_state.m_position, 44100u);
    ChannelGroupI * group = nullptr;
    ASSERT_EQ(m_system->createChannelGroup("virtual", &group), ResultOk);
    ASSERT_EQ(voice->MoveToGroup(master, group->m_dspHead), ResultOk);
    ASSERT_EQ(master->getNumInputs(&inputs, true), ResultOk);
    EXPECT_EQ(inputs, 0);
    // The stop takes the voice out of the group it was moved to, not the one it was set up in.
    ASSERT_EQ(voice->Stop(), ResultOk);
    ASSERT_EQ(group->m_dspHead->getNumInputs(&inputs, true), ResultOk);
    EXPECT_EQ(inputs, 0);
}

} // namespace

namespace {

// Streams of raw float data from memory, refilled by the stream pass that
// each update runs (no stream thread): frame i holds (i % 509 + 1) / 1024,
// so at pan -1 and volume 0.5 the left channel reads 16 * (i % 509 + 1).
class StreamPlay : public Play {
protected:
    void open (uint32_t mode, uint32_t frames, uint32_t chunk = 256, uint32_t flags = 0) {
        // With no stream thread the refills run in the update that step makes after each block, so
        // mixing and reading follow each other in the same order in each run. chunk is the size of
        // one refill in frames. 509 is a prime, so a chunk read twice or left out shifts the ramp
        // and shows in the samples.
        start(true, 4, 2, OVRA_INIT_NO_STREAM_THREAD | flags);
        m_data.resize(frames);
        for (uint32_t i = 0; i < frames; ++i)
            m_data[i] = (float)(i % 509 + 1) / 1024.0f;
        OvraCreateSoundInfo info = {};
        info.size = sizeof(info);
        info.length = (uint32_t)(m_data.size() * sizeof(float));
        info.channels = 1;
        info.defaultFrequency = m_system->m_outputRate;
        info.format = FormatPcmFloat;
        info.decodeBufferSize = chunk;
        OvraSoundHandle handle = nullptr;
        ASSERT_EQ(OvraSystemCreateSound(m_system, m_data.data(), mode | ModeCreateStream | ModeOpenMemory | ModeOpenRaw | ModeSoftware | Mode2d, &info, &handle), ResultOk);
        m_stream = static_cast<SoundI *>(handle);
        ASSERT_TRUE(m_stream->IsStream());
        // For a blocking open the state is already settled; with ModeNonBlocking this waits for
        // the loader.
        ASSERT_TRUE(opened(m_stream));
    }
    // Updates until the library's memory is back to bytes: each update lets
    // the loaders that have finished go.
    bool backTo (uint32_t bytes) {
        return OvraTestWaitFor([&] {
            EXPECT_EQ(OvraSystemUpdate(m_system), ResultOk);
            return MemGetStats().m_bytesInUse == bytes;
        });
    }
    // Waits for a background open to end.
    static bool opened (SoundI * sound) {
        return OvraTestWaitFor([sound] { return sound->m_openState != OVRA_OPEN_LOADING; });
    }
    void play () {
        // Started paused and let go once pan and volume are set. The first block goes into the
        // ramp, so what tests compare afterwards starts at frame 64.
        ASSERT_EQ(OvraSystemPlaySound(m_system, -1, m_stream, 1, &m_channel), ResultOk);
        ASSERT_EQ(OvraChannelSetPan(m_channel, -1.0f), ResultOk);
        ASSERT_EQ(OvraChannelSetVolume(m_channel, 0.5f), ResultOk);
        ASSERT_EQ(OvraChannelSetPaused(m_channel, 0), ResultOk);
        step(); // the ramp to the levels
    }
    // One block mixed, then an update; the block's left channel.
    std::vector<int> step () {
        // Mixing comes first: the stream pass inside the update then sees one more block played
        // and refills what has become free.
        std::vector<int16_t> block = mix();
        EXPECT_EQ(OvraSystemUpdate(m_system), ResultOk);
        std::vector<int> left;
        for (uint32_t f = 0; f < LENGTH; ++f)
            left.push_back(block[2 * f]);
        return left;
    }
    // Steps until silence (at most limit blocks); the frames heard after
    // the ramp, as indices into the data.
    std::vector<int> heard (int limit) {
        std::vector<int> frames;
        for (int b = 0; b < limit; ++b) {
            std::vector<int> left = step();
            bool silent = true;
            // The data holds no 0, its ramp beginning at 1, so zeros are silence and are skipped.
            // v / 16 - 1 turns a sample back into i % 509, not into i itself.
            for (int v : left) {
                if (v == 0)
                    continue;
                silent = false;
                frames.push_back(v / 16 - 1);
            }
            if (silent)
                break;
        }
        return frames;
    }
    bool playing () {
        int value = 0;
        // A handle that has gone stale counts as not playing, so callers need not tell an ended
        // channel from one already cleared away.
        OvraResult result = OvraChannelIsPlaying(m_channel, &value);
        return result == ResultOk && value != 0;
    }
    void TearDown () override {
        // The stream is released before the system whose lists it stands in. Tests that release it
        // themselves set m_stream to null.
        if (m_stream)
            m_stream->Release(true);
        Play::TearDown();
    }
    SoundI * m_stream = nullptr;
    OvraChannelHandle m_channel = 0;
};

// A 16-bit mono WAV file at 48 kHz of frames frames, frame i holding
// 32 * (i % 509 + 1): the stream fixture's ramp at half scale.
std::string StreamWav (uint32_t frames) {
    std::vector<uint8_t> b;
    // Writes the lowest byte first, as the WAV format wants, whatever the machine's own order.
    auto put = [&b] (uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.push_back((uint8_t)(v >> (8 * i)));
    };
    auto tag = [&b] (const char * t) { b.insert(b.end(), t, t + 4); };
    tag("RIFF");
    // The size of what follows these first 8 bytes: 36 bytes of header and the data. The whole
    // header takes 44 bytes.
    put(36 + frames * 2, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(48000, 4);
    // Bytes per second: 48000 frames of 2 bytes.
    put(96000, 4);
    put(2, 2);
    put(16, 2);
    tag("data");
    put(frames * 2, 4);
    // 32 * v out of 32768 is v / 1024, the value the float data of open has, so heard decodes
    // streams from either source.
    for (uint32_t i = 0; i < frames; ++i)
        put(32 * (i % 509 + 1), 2);
    char dir[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, dir);
    // One fixed name in the temporary directory. The caller deletes the file once its stream is
    // done with it.
    std::string path = std::string(dir) + "ovra_stream_test.wav";
    FILE * file = fopen(path.c_str(), "wb");
    if (file) {
        fwrite(b.data(), 1, b.size(), file);
        fclose(file);
    }
    return path;
}

TEST_F(StreamPlay, TenSecondsInATwoChunkBufferPlayToTheEndAndFinish) {
    uint32_t frames = 10 * (uint32_t)48000;
    open(ModeLoopOff, frames);
    ASSERT_EQ(m_system->m_outputRate, 48000);
    play();
    // 480000 frames in chunks of 256 take 1875 refills. The limit is the 7500 blocks of the sound
    // and 8 to spare; the first silent block ends the run earlier.
    std::vector<int> got = heard((int)(frames / LENGTH) + 8);
    ASSERT_EQ(got.size(), (size_t)(frames - LENGTH));
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], (int)((i + LENGTH) % 509)) << i;
    // One more step gives the update the chance to see that the voice has run out, mark the sound
    // ended and take the stream off the list.
    step();
    EXPECT_FALSE(playing());
    EXPECT_TRUE(m_stream->m_flags & OVRA_SOUND_STREAM_ENDED);
    EXPECT_TRUE(ListEmpty(&m_system->m_streamChannels));
}

TEST_F(StreamPlay, ALoopCountOfTwoPlaysTheLoopThreeTimes) {
    open(ModeLoopNormal, 1000);
    ASSERT_EQ(m_stream->SetLoopPoints(200, TimeUnitPcm, 599, TimeUnitPcm), ResultOk);
    ASSERT_EQ(m_stream->SetLoopCount(2), ResultOk);
    // The first ring was read before the loop was set: a replay reads it
    // again.
    m_stream->m_flags |= OVRA_SOUND_BUFFER_STALE;
    play();
    // Frames 0 to 599, then the loop's 200 to 599 again, then 200 to 999, since after the last
    // repeat the stream runs on to its end. Of these 1800 frames the first 64 go into the ramp
    // block and are taken off.
    std::vector<int> expected;
    for (int i = 0; i < 600; ++i)
        expected.push_back(i % 509);
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 200; i < (pass == 1 ? 1000 : 600); ++i)
            expected.push_back(i % 509);
    expected.erase(expected.begin(), expected.begin() + LENGTH);
    EXPECT_EQ(heard(100), expected);
    step();
    EXPECT_FALSE(playing());
}

TEST_F(StreamPlay, LoopPointsAndCountSetOnThePlayingChannelCountInTheStream) {
    open(ModeLoopNormal, 1000);
    play();
    ChannelI * channel = nullptr;
    ASSERT_EQ(ChannelFromHandle(m_channel, &channel), ResultOk);
    ASSERT_EQ(ChannelSetLoopPoints(channel, 200, TimeUnitPcm, 599, TimeUnitPcm), ResultOk);
    ASSERT_EQ(ChannelSetLoopCount(channel, 1), ResultOk);
    uint32_t start = 0, end = 0;
    ASSERT_EQ(ChannelGetLoopPoints(channel, &start, TimeUnitPcm, &end, TimeUnitPcm), ResultOk);
    EXPECT_EQ(start, 200u);
    EXPECT_EQ(end, 599u);
    // A count of 1 repeats once: on to 599, back to 200 and through to 999. The list starts at 64,
    // the frames before having gone into the ramp block.
    std::vector<int> expected;
    for (int i = LENGTH; i < 600; ++i)
        expected.push_back(i % 509);
    for (int i = 200; i < 1000; ++i)
        expected.push_back(i % 509);
    EXPECT_EQ(heard(100), expected);
}

TEST_F(StreamPlay, APositionInMillisecondsReseeksAndRefillsTheWholeBuffer) {
    open(ModeLoopOff, 48000);
    play();
    for (int i = 0; i < 20; ++i)
        step();
    unsigned position = 0;
    ASSERT_EQ(OvraChannelGetPosition(m_channel, &position, TimeUnitPcm), ResultOk);
    EXPECT_EQ(position, 21u * LENGTH); // with the ramp's block
    ChannelI * channel = nullptr;
    ASSERT_EQ(ChannelFromHandle(m_channel, &channel), ResultOk);
    ASSERT_EQ(ChannelSetPosition(channel, 500, TimeUnitMs), ResultOk);
    ASSERT_EQ(OvraChannelGetPosition(channel->m_handleCurrent, &position, TimeUnitMs), ResultOk);
    EXPECT_EQ(position, 500u);
    // The block after the seek starts at 24000 and runs on through the
    // refills.
    for (int b = 0; b < 16; ++b) {
        // 16 blocks are 1024 frames, twice the 512 of the buffer, so the check covers both the
        // data read by the seek and the refills that follow. The seek starts no level ramp, so the
        // first frame is exact.
        std::vector<int> left = step();
        for (uint32_t f = 0; f < LENGTH; ++f)
            ASSERT_EQ(left[f], 16 * (int)((24000 + b * LENGTH + f) % 509 + 1)) << b << " " << f;
    }
    // The length itself is no valid position: 47999 is the last.
    EXPECT_EQ(ChannelSetPosition(channel, 48000, TimeUnitPcm), ResultInvalidParameter);
}

TEST_F(StreamPlay, AStoppedStreamLeavesTheListAndAReplayStartsOver) {
    open(ModeLoopOff, 4000);
    play();
    for (int i = 0; i < 10; ++i)
        step();
    ASSERT_EQ(OvraChannelStop(m_channel), ResultOk);
    EXPECT_TRUE(ListEmpty(&m_system->m_streamChannels));
    // The stop came in the middle of the data, yet the replay starts at frame 0; its ramp block
    // takes the first 64 frames again.
    play();
    std::vector<int> got = heard(100);
    ASSERT_EQ(got.size(), 4000u - LENGTH);
    EXPECT_EQ(got[0], (int)LENGTH);
    // Released while it plays, the stream stops its channel first.
    play();
    ASSERT_EQ(m_stream->Release(true), ResultOk);
    m_stream = nullptr;
    EXPECT_TRUE(ListEmpty(&m_system->m_streamChannels));
    EXPECT_TRUE(ListEmpty(&m_system->m_streamSounds));
}

} // namespace

namespace {

// A parent of two subsounds (40 and 24 frames of the ramp 1..40) played
// through the sentence {1, 0, 1}.
class SentencePlay : public Play {
protected:
    void build () {
        start(true, 4, 2);
        m_parts[0] = static_cast<SoundI *>(makeSound(ModeLoopOff, 40));
        m_parts[1] = static_cast<SoundI *>(makeSound(ModeLoopOff, 24));
        m_parent = OvraNew<SoundSample>();
        m_parent->m_system = m_system;
        m_parent->m_mode = ModeSoftware | Mode2d | ModeLoopOff | ModeOpenMemory;
        m_parent->m_format = FormatPcmFloat;
        m_parent->m_defaultFrequency = (float)m_system->m_outputRate;
        // The parent has no data of its own and is put together by hand. Its two slots are cleared
        // before SetSubSound looks at them, and the parts must be in place before the sentence,
        // whose length is the sum of theirs.
        m_parent->m_subsounds = static_cast<SoundI **>(OVRA_ALLOC(2 * sizeof(SoundI *)));
        m_parent->m_subsounds[0] = m_parent->m_subsounds[1] = nullptr;
        m_parent->m_subsoundCount = 2;
        m_parent->m_openState = OVRA_OPEN_READY;
        SoundLinkToSystem(m_parent, m_system);
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(m_parent->SetSubSound(i, m_parts[i]), ResultOk);
        const int order[3] = { 1, 0, 1 };
        ASSERT_EQ(m_parent->SetSubSoundSentence(order, 3), ResultOk);
        // 24 + 40 + 24 frames, the entries starting at 0, 24 and 64.
        ASSERT_EQ(m_parent->m_length, 88u);
    }
    void TearDown () override {
        // The release of the parent takes its two parts with it, so they are not released here.
        if (m_parent)
            m_parent->Release(true);
        Play::TearDown();
    }
    SoundI * m_parts[2] = {};
    SoundSample * m_parent = nullptr;
};

TEST_F(SentencePlay, ASentencePlaysItsEntriesInOrderAndPositionsCountInsideThem) {
    build();
    OvraChannelHandle handle = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, m_parent, 1, &handle), ResultOk);
    ChannelI * channel = nullptr;
    ASSERT_EQ(ChannelFromHandle(handle, &channel), ResultOk);
    ASSERT_EQ(ChannelSetPan(channel, -1.0f), ResultOk);
    ASSERT_EQ(ChannelSetVolume(channel, 0.5f), ResultOk);

    // Positions by entry, inside the entry playing, and their answers.
    struct Case {
        uint32_t m_position, m_unit;
        OvraResult m_result;
        uint32_t m_pcm, m_entry, m_subsound, m_inside;
    };
    // TimeUnitSentenceSubsound differs by direction: set, it takes the number of an entry; read,
    // it answers the subsound playing there, so entry 1 reads as subsound 0. TimeUnitSentencePcm
    // counts inside the current entry: 24 + 5 = 29, while 40 is past the end of entry 1. A refused
    // row leaves the answers of the row before.
    const Case cases[] = {
        { 1, TimeUnitSentenceSubsound, ResultOk, 24, 1, 0, 0 },
        { 5, TimeUnitSentencePcm, ResultOk, 29, 1, 0, 5 },
        { 40, TimeUnitSentencePcm, ResultInvalidParameter, 29, 1, 0, 5 },
        { 3, TimeUnitSentenceSubsound, ResultInvalidParameter, 29, 1, 0, 5 },
        { 2, TimeUnitSentenceSubsound, ResultOk, 64, 2, 1, 0 },
        { 87, TimeUnitPcm, ResultOk, 87, 2, 1, 23 },
        { 88, TimeUnitPcm, ResultInvalidParameter, 87, 2, 1, 23 },
        { 10, TimeUnitPcm, ResultOk, 10, 0, 1, 10 },
    };
    for (const Case & c : cases) {
        EXPECT_EQ(ChannelSetPosition(channel, c.m_position, c.m_unit), c.m_result) << c.m_position << " " << c.m_unit;
        uint32_t pcm = 0, entry = 0, subsound = 0, inside = 0;
        ASSERT_EQ(ChannelGetPosition(channel, &pcm, TimeUnitPcm), ResultOk);
        ASSERT_EQ(ChannelGetPosition(channel, &entry, TimeUnitSentence), ResultOk);
        ASSERT_EQ(ChannelGetPosition(channel, &subsound, TimeUnitSentenceSubsound), ResultOk);
        ASSERT_EQ(ChannelGetPosition(channel, &inside, TimeUnitSentencePcm), ResultOk);
        EXPECT_EQ(pcm, c.m_pcm) << c.m_position << " " << c.m_unit;
        EXPECT_EQ(entry, c.m_entry) << c.m_position;
        EXPECT_EQ(subsound, c.m_subsound) << c.m_position;
        EXPECT_EQ(inside, c.m_inside) << c.m_position;
    }

    // From the start: the ramp's block, then the third entry and silence.
    ASSERT_EQ(ChannelSetPosition(channel, 0, TimeUnitPcm), ResultOk);
    ASSERT_EQ(ChannelSetPaused(channel, false), ResultOk);
    // Under the ramp frame f has f / 64 of its level: the first entry's 24
    // frames, then the second entry's.
    std::vector<int16_t> first = mix();
    // Frame 24 is the first of the second entry, so the data starts again at 1, which is f - 23.
    // The two entries meet inside this block without a gap.
    for (uint32_t f = 0; f < LENGTH; ++f)
        ASSERT_NEAR(first[2 * f], 128.0 * (f < 24 ? f + 1 : f - 23) * f / 64.0, 1.0) << f;
    std::vector<int16_t> block = mix();
    // Frames 64 to 87 are the third entry; behind them the sentence is over and the rest of the
    // block is silent.
    for (uint32_t f = 0; f < LENGTH; ++f)
        ASSERT_EQ(block[2 * f], f < 24 ? 128 * (int)(f + 1) : 0) << f;

    // A sound without a sentence has no sentence units.
    ChannelI * plain = nullptr;
    OvraChannelHandle other = 0;
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, m_parts[0], 1, &other), ResultOk);
    ASSERT_EQ(ChannelFromHandle(other, &plain), ResultOk);
    uint32_t value = 0;
    EXPECT_EQ(ChannelGetPosition(plain, &value, TimeUnitSentence), ResultInvalidParameter);
    EXPECT_EQ(ChannelSetPosition(plain, 0, TimeUnitSentencePcm), ResultInvalidParameter);
}

} // namespace

namespace {

TEST_F(StreamPlay, AWavFileStreamsFromDiskThroughItsCodec) {
    start(true, 4, 2, OVRA_INIT_NO_STREAM_THREAD);
    std::string path = StreamWav(20000);
    OvraCreateSoundInfo info = {};
    info.size = sizeof(info);
    // 300 frames fit neither the 64 of a mixed block nor the 16384 bytes of a file block, so
    // refills begin and end in the middle of both.
    info.decodeBufferSize = 300;
    OvraSoundHandle handle = nullptr;
    ASSERT_EQ(OvraSystemCreateSound(m_system, path.c_str(), ModeCreateStream | ModeSoftware | Mode2d | ModeLoopOff, &info, &handle), ResultOk);
    m_stream = static_cast<SoundI *>(handle);
    ASSERT_EQ(m_stream->m_length, 20000u);
    // Its file is read double-buffered, the next block fetched by a file
    // thread.
    const File * file = m_stream->m_codec->file();
    EXPECT_NE(file->m_fileThread, nullptr);
    EXPECT_EQ(file->m_blockSize, 16384u);
    EXPECT_EQ(file->m_bufferSize, 2 * file->m_blockSize);
    play();
    // The refill counts are modular: near their wrap a refill still ends.
    ChannelI * channel = nullptr;
    ASSERT_EQ(ChannelFromHandle(m_channel, &channel), ResultOk);
    // 256 frames below the 32-bit wrap, so the count of played frames passes 0 after four blocks.
    // Compared by size instead of by difference, the counts would then look the wrong way round.
    channel->m_stream->m_played = channel->m_stream->m_filled = 0xFFFFFF00u;
    std::vector<int> got = heard(400);
    ASSERT_EQ(got.size(), 20000u - LENGTH);
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], (int)((i + LENGTH) % 509)) << i;
    // Each update ends with no refill marked running.
    EXPECT_EQ(m_stream->m_flags & OVRA_SOUND_REFILLING, 0u);
    ASSERT_EQ(m_stream->Release(true), ResultOk);
    m_stream = nullptr;
    DeleteFileA(path.c_str());
}

TEST_F(StreamPlay, TheStreamThreadRefillsAPlayingStream) {
    start(true, 4, 2);
    ASSERT_TRUE(m_system->m_streamThreadStarted);
    std::string path = StreamWav(6000);
    OvraCreateSoundInfo info = {};
    info.size = sizeof(info);
    info.decodeBufferSize = 256;
    OvraSoundHandle handle = nullptr;
    ASSERT_EQ(OvraSystemCreateSound(m_system, path.c_str(), ModeCreateStream | ModeSoftware | Mode2d | ModeLoopOff, &info, &handle), ResultOk);
    m_stream = static_cast<SoundI *>(handle);
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, m_stream, 1, &m_channel), ResultOk);
    ASSERT_EQ(OvraChannelSetPan(m_channel, -1.0f), ResultOk);
    ASSERT_EQ(OvraChannelSetVolume(m_channel, 0.5f), ResultOk);
    ASSERT_EQ(OvraChannelSetPaused(m_channel, 0), ResultOk);
    ChannelI * channel = nullptr;
    ASSERT_EQ(ChannelFromHandle(m_channel, &channel), ResultOk);
    ChannelStream * record = channel->m_stream;
    mix(); // the ramp
    // Each block waits for the thread to have taken in the frames played
    // before the next is mixed.
    std::vector<int> got;
    for (uint32_t b = 1; b * LENGTH < 6000 + LENGTH; ++b) {
        auto played = [&] () {
            // The stream thread changes m_played under this lock, so it is read under it too.
            OsCriticalSectionEnter(m_system->m_streamUpdateLock);
            uint32_t value = record->m_played;
            OsCriticalSectionLeave(m_system->m_streamUpdateLock);
            return value;
        };
        // A test mixes far faster than a device plays. Without the wait it would run ahead of the
        // refills and hear gaps that say nothing about the stream.
        ASSERT_TRUE(OvraTestWaitFor([&] { return played() >= b * LENGTH; })) << b;
        std::vector<int16_t> block = mix();
        for (uint32_t f = 0; f < LENGTH; ++f)
            if (block[2 * f] != 0)
                got.push_back(block[2 * f] / 16 - 1);
        // Leaves the loop after 63 blocks, 4032 frames, well before the end at 6000: the stream
        // has to be still playing for the checks and the release below.
        if (b * LENGTH >= 4000)
            break;
    }
    ASSERT_GE(got.size(), 3900u);
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], (int)((i + LENGTH) % 509)) << i;
    // Between refills a playing stream is ready, not refilling.
    int32_t state = -1;
    // Under the update lock no refill is halfway through, so the state read here is the one
    // between refills.
    OsCriticalSectionEnter(m_system->m_streamUpdateLock);
    ASSERT_EQ(m_stream->GetOpenState(&state, nullptr, nullptr), ResultOk);
    OsCriticalSectionLeave(m_system->m_streamUpdateLock);
    EXPECT_EQ(state, OVRA_OPEN_READY);
    // Released while the thread refills, the stream leaves its lists.
    ASSERT_EQ(m_stream->Release(true), ResultOk);
    m_stream = nullptr;
    EXPECT_TRUE(ListEmpty(&m_system->m_streamChannels));
    DeleteFileA(path.c_str());
}

} // namespace

namespace {

// What the background open of a stream told its creator.
std::atomic<int> s_streamOpenResult{ -1 };
std::atomic<DWORD> s_streamOpenThread{ 0 };

// Runs on the loader thread. The thread id is stored before the result, because the test waits for
// the result and then reads the id.
OvraResult StreamOpened (OvraSoundHandle, OvraResult result) {
    s_streamOpenThread = GetCurrentThreadId();
    s_streamOpenResult = result;
    return ResultOk;
}

TEST_F(StreamPlay, ANonBlockingStreamOpensOnTheLoaderThread) {
    start(true, 4, 2, OVRA_INIT_NO_STREAM_THREAD);
    std::string path = StreamWav(5000);
    OvraCreateSoundInfo info = {};
    info.size = sizeof(info);
    info.decodeBufferSize = 300;
    info.nonBlockCallback = (void *)StreamOpened;
    // Opened in the background, then played whole.
    OvraSoundHandle handle = nullptr;
    s_streamOpenResult = -1;
    ASSERT_EQ(OvraSystemCreateSound(m_system, path.c_str(), ModeCreateStream | ModeNonBlocking | ModeSoftware | Mode2d | ModeLoopOff, &info, &handle), ResultOk);
    m_stream = static_cast<SoundI *>(handle);
    ASSERT_TRUE(m_stream->IsStream());
    ASSERT_TRUE(opened(m_stream));
    // The state may turn ready before the callback has run, so the result gets a wait of its own.
    ASSERT_TRUE(OvraTestWaitFor([] { return s_streamOpenResult >= 0; }));
    EXPECT_EQ(s_streamOpenResult, ResultOk);
    EXPECT_NE(s_streamOpenThread, GetCurrentThreadId());
    EXPECT_EQ(m_stream->m_openState, OVRA_OPEN_READY);
    EXPECT_EQ(m_stream->m_length, 5000u);
    // The name is the last part of the path, without its directory.
    EXPECT_STREQ(m_stream->m_name, "ovra_stream_test.wav");
    play();
    std::vector<int> got = heard(100);
    ASSERT_EQ(got.size(), 5000u - LENGTH);
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], (int)((i + LENGTH) % 509)) << i;
    ASSERT_EQ(m_stream->Release(true), ResultOk);
    m_stream = nullptr;
    EXPECT_TRUE(ListEmpty(&m_system->m_streamSounds));
    // Released at once, perhaps while the loader (which stays) opens it.
    const uint32_t before = MemGetStats().m_bytesInUse;
    // The count taken before this loop already includes the loader, so coming back to it means
    // that the five streams, opened in full or in part, have left nothing behind.
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(OvraSystemCreateSound(m_system, path.c_str(), ModeCreateStream | ModeNonBlocking | ModeSoftware | Mode2d | ModeLoopOff, &info, &handle), ResultOk);
        ASSERT_NE(handle, nullptr);
        ASSERT_EQ(OvraSoundRelease(handle), ResultOk);
    }
    EXPECT_TRUE(backTo(before));
    // A file that is not there: the stream stays, in error, and refuses to
    // play until its caller releases it.
    DeleteFileA(path.c_str());
    s_streamOpenResult = -1;
    // The creation succeeds although the file is missing: the loader finds that out later, and the
    // handle has to stay valid to report it through its open state and the callback.
    ASSERT_EQ(OvraSystemCreateSound(m_system, path.c_str(), ModeCreateStream | ModeNonBlocking | ModeSoftware | Mode2d | ModeLoopOff, &info, &handle), ResultOk);
    ASSERT_TRUE(opened(handle));
    EXPECT_EQ(handle->m_openState, OVRA_OPEN_ERROR);
    ASSERT_TRUE(OvraTestWaitFor([] { return s_streamOpenResult >= 0; }));
    EXPECT_EQ(s_streamOpenResult, ResultFileNotFound);
    OvraChannelHandle channel = 1;
    EXPECT_EQ(OvraSystemPlaySound(m_system, -1, handle, 0, &channel), ResultNotReady);
    EXPECT_EQ(channel, 0u);
    ASSERT_EQ(OvraSoundRelease(handle), ResultOk);
    EXPECT_TRUE(backTo(before));
}

TEST_F(StreamPlay, ANonBlockingSeekOnTheSystemsThreadIsLeftToTheStreamPass) {
    open(ModeLoopOff | ModeNonBlocking, 48000);
    play();
    for (int i = 0; i < 10; ++i)
        step();
    ChannelI * channel = nullptr;
    ASSERT_EQ(ChannelFromHandle(m_channel, &channel), ResultOk);
    ASSERT_EQ(ChannelSetPosition(channel, 24000, TimeUnitPcm), ResultOk);
    // The seek is only noted here. Seeking and reading would hold up the calling thread, so they
    // are left to the next stream pass.
    EXPECT_EQ(channel->m_stream->m_pendingSeek, 24000);
    // Silence until the pass has read from the new place, then the rest of
    // the stream in order, and the end.
    std::vector<int> got;
    // The loop ends on playing() and not on silence, since the blocks before the new data has
    // arrived are silent too. The levels have no ramp after the seek, so all 24000 frames from
    // 24000 to 47999 are heard.
    for (int b = 0; b < 24000 / (int)LENGTH + 20 && playing(); ++b)
        for (int v : step())
            if (v != 0)
                got.push_back(v / 16 - 1);
    ASSERT_EQ(got.size(), 24000u);
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], (int)((24000 + i) % 509)) << i;
    EXPECT_FALSE(playing());
}

} // namespace

namespace {

// A stream whose length is unknown (as a network stream's is) plays until
// its data ends, learns its length there and finishes.
TEST_F(StreamPlay, AStreamOfUnknownLengthPlaysToTheEndOfItsData) {
    open(ModeLoopOff, 3000);
    m_stream->m_length = 0xFFFFFFFFu;
    // The loop covers the same unknown length as the sound. The stale mark set next makes the play
    // read its buffer again under these values.
    m_stream->m_loopLength = 0xFFFFFFFFu;
    m_stream->m_flags |= OVRA_SOUND_BUFFER_STALE;
    play();
    std::vector<int> got = heard(100);
    ASSERT_EQ(got.size(), 3000u - LENGTH);
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], (int)((i + LENGTH) % 509)) << i;
    // The number of frames found in the source replaces the unknown length once the data has run
    // out.
    EXPECT_EQ(m_stream->m_length, 3000u);
    step();
    EXPECT_FALSE(playing());
}

} // namespace

namespace {

// A loop whose start the data never reaches (the length promised more than
// the source holds): the fill that reads nothing after its seek back ends
// in silence instead of seeking again for ever.
TEST_F(StreamPlay, ALoopThatYieldsNothingEndsTheFillInSilence) {
    open(ModeLoopNormal, 1000);
    // The source holds 1000 frames, the length claims 3000, and the loop starts at 2000, where no
    // read finds data.
    m_stream->m_length = 3000;
    m_stream->m_loopStart = 2000;
    m_stream->m_loopLength = 1000;
    m_stream->m_flags |= OVRA_SOUND_BUFFER_STALE;
    play();
    std::vector<int> got = heard(100);
    ASSERT_EQ(got.size(), 1000u - LENGTH);
    EXPECT_EQ(got.back(), 999 % 509);
    // 60 blocks are 3840 frames, more than the claimed length. The channel still counts as
    // playing, because a loop without an end does not finish by itself.
    for (int i = 0; i < 60; ++i)
        for (int v : step())
            ASSERT_EQ(v, 0);
    EXPECT_TRUE(playing());
}

// Adds checks for a stream that changes between a real and a virtual voice. Samples are compared
// by position, since after a change the stream goes on from where time has taken it and not from
// where the reading stopped.
class VirtualStream : public StreamPlay {
protected:
    // The block's left channel after the pass, as stream fixture frames.
    void expectFrom (uint32_t first, int blocks) {
        for (int b = 0; b < blocks; ++b) {
            // The pass alone, without the rest of an update, so that no channel changes its voice
            // between two blocks.
            m_system->streamPass();
            std::vector<int16_t> block = mix();
            for (uint32_t f = 0; f < LENGTH; ++f)
                ASSERT_EQ(block[2 * f], 16 * (int)((first + b * LENGTH + f) % 509 + 1)) << b << " " << f;
        }
    }
    bool isVirtual () {
        ChannelI * channel = nullptr;
        bool result = false;
        EXPECT_EQ(ChannelFromHandle(m_channel, &channel), ResultOk);
        EXPECT_EQ(ChannelIsVirtual(channel, &result), ResultOk);
        return result;
    }
    uint32_t position () {
        unsigned at = 0;
        EXPECT_EQ(OvraChannelGetPosition(m_channel, &at, TimeUnitPcm), ResultOk);
        return at;
    }
};

// With both voices taken, a stream starts on a virtual voice that runs on
// time; a freed voice takes it over where it got to, reading on from there
// through the refills.
TEST_F(VirtualStream, AStreamStartedWithoutAVoiceResumesWhereItGotTo) {
    open(ModeLoopOff, 48000);
    // Silent data at full volume: the blockers are as important as the stream and so keep their
    // voices, but add nothing to the mix that is compared.
    std::vector<float> quiet(40, 0.0f);
    OvraCreateSoundInfo info = {};
    info.size = sizeof(info);
    info.length = (uint32_t)(quiet.size() * sizeof(float));
    info.channels = 1;
    info.defaultFrequency = m_system->m_outputRate;
    info.format = FormatPcmFloat;
    OvraSoundHandle blocker = nullptr;
    ASSERT_EQ(OvraSystemCreateSound(m_system, quiet.data(), ModeLoopNormal | ModeOpenMemory | ModeOpenRaw | ModeSoftware | Mode2d, &info, &blocker), ResultOk);
    OvraChannelHandle taken[2] = {};
    for (OvraChannelHandle & handle : taken)
        ASSERT_EQ(OvraSystemPlaySound(m_system, -1, blocker, 0, &handle), ResultOk);
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, m_stream, 1, &m_channel), ResultOk);
    ASSERT_EQ(OvraChannelSetPan(m_channel, -1.0f), ResultOk);
    ASSERT_EQ(OvraChannelSetVolume(m_channel, 0.5f), ResultOk);
    ASSERT_EQ(OvraChannelSetPaused(m_channel, 0), ResultOk);
    EXPECT_TRUE(isVirtual());
    EXPECT_TRUE(playing());
    // 10 ms at 48 kHz; the pass reads nothing meanwhile.
    ASSERT_EQ(ChannelsUpdate(m_system, 10), ResultOk);
    m_system->streamPass();
    // The virtual voice moves by time, 480 frames in 10 ms, and no data is read for it. Reading
    // starts again when a real voice takes the stream over, and from this position.
    EXPECT_EQ(position(), 480u);
    ASSERT_EQ(OvraChannelStop(taken[0]), ResultOk);
    ASSERT_EQ(ChannelsUpdate(m_system, 0), ResultOk);
    EXPECT_FALSE(isVirtual());
    EXPECT_EQ(position(), 480u);
    mix(); // the ramp to the levels
    // 1024 frames, twice the buffer, so the comparison goes past the data read at the change and
    // into later refills.
    expectFrom(480 + LENGTH, 16);
    ASSERT_EQ(OvraChannelStop(taken[1]), ResultOk);
    ASSERT_EQ(OvraSoundRelease(blocker), ResultOk);
}

// An inaudible stream leaves its voice at the place it was heard to, moves
// on by time, comes back there when heard, and on a virtual voice that
// runs out it ends and leaves the stream list.
TEST_F(VirtualStream, AnInaudibleStreamGoesVirtualInPlaceAndEndsThere) {
    open(ModeLoopOff, 48000, 256, OVRA_INIT_INAUDIBLE_VIRTUAL);
    play();
    for (int i = 0; i < 5; ++i)
        step();
    uint32_t heardTo = position();
    // A block mixed after the last pass counts too.
    mix();
    // The voice has played this block although no pass has counted it yet. The position handed to
    // the virtual voice must include it, or the stream would fall back by 64 frames.
    heardTo += LENGTH;
    ASSERT_EQ(OvraChannelSetVolume(m_channel, 0.0f), ResultOk);
    ASSERT_TRUE(isVirtual());
    EXPECT_EQ(position(), heardTo);
    ASSERT_EQ(ChannelsUpdate(m_system, 100), ResultOk);
    // 100 ms at 48 kHz are 4800 frames.
    EXPECT_EQ(position(), heardTo + 4800);
    ASSERT_EQ(OvraChannelSetVolume(m_channel, 0.5f), ResultOk);
    ASSERT_EQ(ChannelsUpdate(m_system, 0), ResultOk);
    ASSERT_FALSE(isVirtual());
    EXPECT_EQ(position(), heardTo + 4800);
    mix(); // the ramp to the levels
    expectFrom(heardTo + 4800 + LENGTH, 12);

    ASSERT_EQ(OvraChannelSetVolume(m_channel, 0.0f), ResultOk);
    ASSERT_TRUE(isVirtual());
    // 1000 ms are 48000 frames, the whole length, so the end is passed from wherever the voice
    // stands. The update then stops the channel: its handle goes stale and the stream leaves the
    // list.
    ASSERT_EQ(ChannelsUpdate(m_system, 1000), ResultOk);
    int value = 1;
    EXPECT_EQ(OvraChannelIsPlaying(m_channel, &value), ResultInvalidHandle);
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(ListEmpty(&m_system->m_streamChannels));
    EXPECT_TRUE(m_stream->m_flags & OVRA_SOUND_STREAM_ENDED);
}

// Streams of the tests' subsound file: each subsound streams on its own,
// and a sentence over them streams its entries in order. Played at the
// output's rate, full left, a frame is heard as its sample's value.
class SubsoundStream : public StreamPlay {
protected:
    void SetUp () override {
        // The system is started here and not in openFile, because the codec has to be registered
        // before a file of its kind is opened.
        start(true, 4, 2, OVRA_INIT_NO_STREAM_THREAD);
        test::RegisterSubsoundCodec(m_system);
    }
    void openFile (uint32_t mode) {
        OvraCreateSoundInfo info = {};
        info.size = sizeof(info);
        info.length = sizeof(test::s_subsoundFile);
        info.decodeBufferSize = 64;
        OvraSoundHandle handle = nullptr;
        ASSERT_EQ(OvraSystemCreateSound(m_system, test::s_subsoundFile, mode | ModeCreateStream | ModeOpenMemory | ModeSoftware | Mode2d, &info, &handle), ResultOk);
        m_stream = static_cast<SoundI *>(handle);
    }
    void playAtTheOutputRate (SoundI * sound) {
        ASSERT_EQ(OvraSystemPlaySound(m_system, -1, sound, 1, &m_channel), ResultOk);
        ASSERT_EQ(OvraChannelSetPan(m_channel, -1.0f), ResultOk);
        // Set to the output's rate, the voice takes one frame per output frame, so values come
        // through unchanged whatever rate the file names.
        ASSERT_EQ(OvraChannelSetFrequency(m_channel, (float)m_system->m_outputRate), ResultOk);
        ASSERT_EQ(OvraChannelSetPaused(m_channel, 0), ResultOk);
        step(); // the ramp to the levels
    }
    // The left channel of blocks steps.
    std::vector<int> listen (int blocks) {
        // Keeps the zeros, unlike heard: the first sample of subsound 0 is a real 0, and the place
        // where silence begins is part of what is compared.
        std::vector<int> got;
        for (int b = 0; b < blocks; ++b)
            for (int v : step())
                got.push_back(v);
        return got;
    }
    // Subsound i's samples from first to end.
    static std::vector<int> part (int i, uint32_t first, uint32_t end) {
        std::vector<int> values;
        // Sample k of subsound i is i * 1000 + k, so a single value tells both the subsound and
        // the frame: 1063 is frame 63 of subsound 1.
        for (uint32_t k = first; k < end; ++k)
            values.push_back(i * 1000 + (int)k);
        return values;
    }
    static std::vector<int> join (std::initializer_list<std::vector<int>> parts) {
        std::vector<int> all;
        for (const std::vector<int> & p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    }
};

TEST_F(SubsoundStream, EachSubsoundStreamsFromTheFileAndOneChannelPlaysThemAtATime) {
    openFile(ModeLoopOff);
    int count = 0;
    ASSERT_EQ(m_stream->GetNumSubSounds(&count), ResultOk);
    ASSERT_EQ(count, test::SUBSOUNDS);
    const uint32_t lengths[test::SUBSOUNDS] = { 100, 250, 37 };
    SoundI * subs[test::SUBSOUNDS] = {};
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(m_stream->GetSubSound(i, &subs[i]), ResultOk);
        ASSERT_TRUE(subs[i] && subs[i]->IsStream()) << i;
        EXPECT_EQ(subs[i]->m_length, lengths[i]) << i;
        char name[16] = {};
        ASSERT_EQ(subs[i]->GetName(name, sizeof(name)), ResultOk);
        EXPECT_STREQ(name, ("part " + std::to_string(i)).c_str());
    }
    playAtTheOutputRate(subs[1]);
    std::vector<int> got = listen(5);
    std::vector<int> expected = part(1, LENGTH, 250);
    // 186 frames are left after the ramp block and five blocks give 320, so the rest of the
    // comparison asks for silence.
    expected.resize(got.size(), 0);
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(playing());
    EXPECT_TRUE(subs[1]->m_flags & OVRA_SOUND_STREAM_ENDED);

    // Another subsound reads through the same codec: it takes the file
    // over from the one playing, which stops.
    playAtTheOutputRate(subs[1]);
    OvraChannelHandle first = m_channel;
    // The subsounds share one codec with one place in the file, so two of them cannot stream at
    // the same time: the new play wins and the old handle goes stale.
    playAtTheOutputRate(subs[0]);
    int value = 1;
    EXPECT_EQ(OvraChannelIsPlaying(first, &value), ResultInvalidHandle);
    EXPECT_EQ(value, 0);
    got = listen(3);
    expected = part(0, LENGTH, 100);
    expected.resize(got.size(), 0);
    EXPECT_EQ(got, expected);
    // The parent's release takes its subsounds.
    m_stream->Release(true);
    m_stream = nullptr;
    EXPECT_TRUE(ListEmpty(&m_system->m_streamSounds));
}

// With the stream thread refilling, a stream goes virtual and comes back
// again and again: each time it takes up its data where the virtual voice
// got to.
TEST_F(VirtualStream, SwapsWhileTheStreamThreadRefills) {
    start(true, 4, 2, OVRA_INIT_INAUDIBLE_VIRTUAL);
    ASSERT_TRUE(m_system->m_streamThreadStarted);
    std::string path = StreamWav(48000);
    OvraCreateSoundInfo info = {};
    info.size = sizeof(info);
    info.decodeBufferSize = 256;
    OvraSoundHandle handle = nullptr;
    ASSERT_EQ(OvraSystemCreateSound(m_system, path.c_str(), ModeCreateStream | ModeSoftware | Mode2d | ModeLoopOff, &info, &handle), ResultOk);
    m_stream = static_cast<SoundI *>(handle);
    ASSERT_EQ(OvraSystemPlaySound(m_system, -1, m_stream, 1, &m_channel), ResultOk);
    ASSERT_EQ(OvraChannelSetPan(m_channel, -1.0f), ResultOk);
    ASSERT_EQ(OvraChannelSetVolume(m_channel, 0.5f), ResultOk);
    ASSERT_EQ(OvraChannelSetPaused(m_channel, 0), ResultOk);
    // A round uses five blocks of 64 frames and 5 ms of 240, 560 in all, so 20 rounds take 11200
    // frames and stay well inside the 48000 of the file.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        for (int b = 0; b < 3; ++b) {
            mix();
            // Lets the stream thread run between the blocks. Just when it refills differs from
            // round to round, so the changes of voice meet it at different moments.
            Sleep(1);
        }
        ASSERT_EQ(OvraChannelSetVolume(m_channel, 0.0f), ResultOk);
        ASSERT_TRUE(isVirtual());
        ASSERT_EQ(ChannelsUpdate(m_system, 5), ResultOk);
        ASSERT_EQ(OvraChannelSetVolume(m_channel, 0.5f), ResultOk);
        ASSERT_EQ(ChannelsUpdate(m_system, 0), ResultOk);
        ASSERT_FALSE(isVirtual());
        // Read after the voice is back, so the comparison holds wherever in the data the change
        // happened.
        uint32_t at = position();
        mix(); // the ramp to the levels
        std::vector<int16_t> block = mix();
        for (uint32_t f = 0; f < LENGTH; ++f)
            ASSERT_EQ(block[2 * f], 16 * (int)((at + LENGTH + f) % 509 + 1)) << f;
    }
    EXPECT_TRUE(playing());
    ASSERT_EQ(m_stream->Release(true), ResultOk);
    m_stream = nullptr;
    DeleteFileA(path.c_str());
}

// A sentence over the subsounds streams its entries one after another;
// positions count inside the entries, a seek lands inside one, and a loop
// goes back to the first entry.
TEST_F(SubsoundStream, ASentenceStreamsItsEntriesInOrder) {
    openFile(ModeLoopOff);
    const int order[] = { 2, 0, 1 };
    ASSERT_EQ(m_stream->SetSubSoundSentence(order, 3), ResultOk);
    EXPECT_EQ(m_stream->m_length, 387u);
    const std::vector<int> sentence = join({ part(2, 0, 37), part(0, 0, 100), part(1, 0, 250) });
    playAtTheOutputRate(m_stream);
    // After the ramp's block: frame 64, entry 1 (subsound 0) at 27.
    struct Case {
        uint32_t unit, value;
    };
    for (Case c : { Case{ TimeUnitPcm, 64 }, Case{ TimeUnitSentence, 1 }, Case{ TimeUnitSentenceSubsound, 0 }, Case{ TimeUnitSentencePcm, 27 } }) {
        unsigned at = 0;
        ASSERT_EQ(OvraChannelGetPosition(m_channel, &at, c.unit), ResultOk);
        EXPECT_EQ(at, c.value) << c.unit;
    }
    // 387 - 64 = 323 frames are left and six blocks give 384, so the end of the sentence and the
    // silence behind it are both compared.
    std::vector<int> got = listen(6);
    std::vector<int> expected(sentence.begin() + LENGTH, sentence.end());
    expected.resize(got.size(), 0);
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(playing());

    // A seek into the last entry, and an entry's own position.
    playAtTheOutputRate(m_stream);
    ChannelI * channel = nullptr;
    ASSERT_EQ(ChannelFromHandle(m_channel, &channel), ResultOk);
    ASSERT_EQ(ChannelSetPosition(channel, 200, TimeUnitPcm), ResultOk);
    got = listen(1);
    // The third entry starts at 37 + 100 = 137, so frame 200 of the sentence is its frame 63.
    EXPECT_EQ(got, part(1, 63, 63 + LENGTH));
    // 5 inside the entry playing now.
    ASSERT_EQ(ChannelSetPosition(channel, 5, TimeUnitSentencePcm), ResultOk);
    got = listen(1);
    EXPECT_EQ(got, part(1, 5, 5 + LENGTH));
    ASSERT_EQ(OvraChannelStop(m_channel), ResultOk);

    // Looping once more plays the sentence twice through.
    ASSERT_EQ(m_stream->SetMode(ModeLoopNormal), ResultOk);
    ASSERT_EQ(m_stream->SetLoopCount(1), ResultOk);
    playAtTheOutputRate(m_stream);
    // Twice 387 frames less the ramp block are 710, which fit into the 768 frames of 12 blocks.
    got = listen(12);
    expected = join({ std::vector<int>(sentence.begin() + LENGTH, sentence.end()), sentence });
    expected.resize(got.size(), 0);
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(playing());
}

} // namespace

namespace {

// A stream's source served by the create-info's file callbacks that fails
// the reads of two of the file's 16384-byte blocks from a byte count on
// (the open's reads, at the start and of the tags at the end, go through).
struct FailingSource {
    std::vector<uint8_t> m_bytes;
    uint32_t m_at = 0;
    uint32_t m_failPast = 0;
};
// Static because the callbacks reach it by name; the handle that the open gives out points to the
// same object.
FailingSource s_failing;

OvraResult FailingOpen (const void *, int, uint32_t * outSize, void ** outHandle, void ** outUserData) {
    s_failing.m_at = 0;
    *outSize = (uint32_t)s_failing.m_bytes.size();
    *outHandle = &s_failing;
    *outUserData = nullptr;
    return ResultOk;
}

OvraResult FailingClose (void *, void *) {
    return ResultOk;
}

OvraResult FailingRead (void *, void * buffer, uint32_t bytes, uint32_t * outRead, void *) {
    *outRead = 0;
    const uint32_t size = (uint32_t)s_failing.m_bytes.size();
    // A read at the end answers end of data, while one that crosses it is cut short by the line
    // below and succeeds.
    if (s_failing.m_at >= size)
        return ResultEndOfData;
    bytes = std::min(bytes, size - s_failing.m_at);
    // Fails a read that reaches past m_failPast and starts below m_failPast + 32768. Reads further
    // on go through, which the open needs for the tags: the file ends at 120044, above 65536 +
    // 32768 = 98304. A failed read does not move the position.
    if (s_failing.m_at + bytes > s_failing.m_failPast && s_failing.m_at < s_failing.m_failPast + 2 * 16384)
        return ResultFileBad;
    memcpy(buffer, s_failing.m_bytes.data() + s_failing.m_at, bytes);
    s_failing.m_at += bytes;
    *outRead = bytes;
    return ResultOk;
}

OvraResult FailingSeek (void *, uint32_t position, void *) {
    s_failing.m_at = position;
    return ResultOk;
}

// A refill that fails pauses the stream and leaves it in error, and its
// open state answers the failure.
TEST_F(StreamPlay, ARefillThatFailsLeavesTheStreamInErrorWithItsResult) {
    start(true, 4, 2, OVRA_INIT_NO_STREAM_THREAD);
    const std::string path = StreamWav(60000);
    FILE * file = fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    s_failing = {};
    // 44 bytes of header and 60000 frames of 2 bytes. The file is just a way to get these bytes
    // and is deleted before the stream is opened.
    s_failing.m_bytes.resize(44 + 60000 * 2);
    ASSERT_EQ(fread(s_failing.m_bytes.data(), 1, s_failing.m_bytes.size(), file), s_failing.m_bytes.size());
    fclose(file);
    DeleteFileA(path.c_str());
    s_failing.m_failPast = 65536; // four of the file's blocks, some 32000 frames
    OvraCreateSoundInfo info = {};
    info.size = sizeof(info);
    info.decodeBufferSize = 300;
    info.userOpen = (void *)FailingOpen;
    info.userClose = (void *)FailingClose;
    info.userRead = (void *)FailingRead;
    info.userSeek = (void *)FailingSeek;
    OvraSoundHandle handle = nullptr;
    ASSERT_EQ(OvraSystemCreateSound(m_system, "served", ModeCreateStream | ModeNonBlocking | ModeSoftware | Mode2d | ModeLoopOff, &info, &handle), ResultOk);
    m_stream = static_cast<SoundI *>(handle);
    // The open has to succeed first, so that the failure met later comes from a refill.
    ASSERT_TRUE(opened(m_stream));
    ASSERT_EQ(m_stream->m_openState, OVRA_OPEN_READY);
    play();
    std::vector<int> got = heard(2000);
    // What was read before the failure plays, in order (the file thread
    // reads a block ahead: the failure shows a block early).
    ASSERT_GT(got.size(), 20000u);
    // The 65536 bytes that can be read hold 32746 frames behind the header, the most that can be
    // heard. A file block read ahead may cost 8192 of them, and the lower limit allows for that.
    ASSERT_LT(got.size(), 33000u);
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], (int)((i + LENGTH) % 509)) << i;
    EXPECT_FALSE(playing());
    int32_t state = -1;
    // The call returns the result of the refill that failed, while the state says no more than
    // that there is an error.
    EXPECT_EQ(m_stream->GetOpenState(&state, nullptr, nullptr), ResultFileBad);
    EXPECT_EQ(state, OVRA_OPEN_ERROR);
}

} // namespace
