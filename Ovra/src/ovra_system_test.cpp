/*
 * Tests the system's life from creation to release: handle checks, the order of output calls,
 * settings, speaker layouts, update timing and listeners. A fake output stands in for a sound
 * device; its callbacks write to a shared log and return a result the test can choose, so a test
 * can compare call order or make init fail. The fixture registers and selects that output before
 * each of its tests and releases the system afterwards. Tests of plain functions, and those that
 * make their own systems, do without the fixture.
 */
#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_output.h"
#include "Ovra/src/ovra_pluginfactory.h"
#include "Ovra/src/ovra_systemi.h"
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace ovra;

namespace {

// An output of the tests' own: it logs every call the system makes.
constexpr int TEST_OUTPUT_TYPE = 40;
// Shared by the output callbacks and the tests; SetUp empties it, so a test sees only calls made
// since then.
std::vector<std::string> s_log;
// What TestInitEx returns. A test sets it to an error to make the system's init fail at the
// output.
OvraResult s_initResult = ResultOk;

// Two drivers make 0 and 1 the valid indexes, so the tests can use 2 as the first one out of
// range.
OvraResult TestNumDrivers (OutputState *, int * outCount) {
    *outCount = 2;
    return ResultOk;
}

// The values differ from one another so that a test can tell which output parameter each one
// reached.
OvraResult TestCapsEx2 (OutputState *, int, uint32_t * caps, int * minRate, int * maxRate, int * mode, int * hw2d, int * hw3d, int * hwTotal) {
    *caps = 0x102;
    *minRate = 8000;
    *maxRate = 96000;
    *mode = 5;
    *hw2d = 3;
    *hw3d = 4;
    *hwTotal = 7;
    return ResultOk;
}

// Logs driver, rate, channels, then buffer length x count, as in "init 0 48000 2 512x4". The entry
// is written before the result is returned, so a failed init is logged too.
OvraResult TestInitEx (OutputState * state, int driver, uint32_t, int * rate, int channels, int *, int *, int length, int count, uint32_t, uint32_t, void *) {
    // The system must have filled in the mixer callback before it initialises the output.
    EXPECT_NE(OutputFromState(state)->m_state.m_readFromMixer, nullptr);
    s_log.push_back("init " + std::to_string(driver) + " " + std::to_string(*rate) + " " + std::to_string(channels) + " " + std::to_string(length) + "x" + std::to_string(count));
    return s_initResult;
}

OvraResult TestStart (OutputState *) {
    s_log.push_back("start");
    return ResultOk;
}

OvraResult TestStop (OutputState *) {
    s_log.push_back("stop");
    return ResultOk;
}

OvraResult TestClose (OutputState *) {
    s_log.push_back("close");
    return ResultOk;
}

OutputDescription TestOutput () {
    // Callbacks not set below stay null.
    OutputDescription d = {};
    d.m_name = "Test Output";
    d.m_version = OVRA_OUTPUT_VERSION;
    d.m_getNumDrivers = TestNumDrivers;
    d.m_getDriverCapsEx2 = TestCapsEx2;
    d.m_initEx = TestInitEx;
    d.m_start = TestStart;
    d.m_stop = TestStop;
    d.m_close = TestClose;
    d.m_type = TEST_OUTPUT_TYPE;
    return d;
}

class SystemTest : public ::testing::Test {
protected:
    // The order matters: the output has to be registered with the plugin factory before
    // OvraSystemSetOutput can find it by its type. One test also calls this itself to get a second
    // system.
    void SetUp () override {
        s_log.clear();
        s_initResult = ResultOk;
        ASSERT_EQ(OvraSystemCreate(&m_system), ResultOk);
        ASSERT_EQ(m_system->registerPlugins(), ResultOk);
        OutputDescription d = TestOutput();
        ASSERT_EQ(m_system->pluginFactory()->registerOutput(&d, sizeof(d), nullptr, nullptr), ResultOk);
        ASSERT_EQ(OvraSystemSetOutput(m_system, TEST_OUTPUT_TYPE), ResultOk);
    }
    // Expects a live system, so a test that releases m_system must put a new one in its place.
    void TearDown () override {
        EXPECT_EQ(OvraSystemRelease(m_system), ResultOk);
    }
    OvraSystemHandle m_system = nullptr;
};

TEST(SystemHandles, TheFifteenIndexesAreHandedOutLowestFirst) {
    std::vector<OvraSystemHandle> systems(OVRA_SYSTEM_MAX);
    for (int i = 0; i < OVRA_SYSTEM_MAX; ++i) {
        ASSERT_EQ(OvraSystemCreate(&systems[i]), ResultOk);
        EXPECT_EQ(systems[i]->m_systemIndex, i + 1);
    }
    // Starts as a non-null value, so the check below shows that a failed create writes null.
    OvraSystemHandle extra = reinterpret_cast<OvraSystemHandle>(1);
    EXPECT_EQ(OvraSystemCreate(&extra), ResultOutOfMemory);
    EXPECT_EQ(extra, nullptr);
    // Frees indexes 5 and 3, as slot i holds index i + 1. The next create has to take 3, the lower
    // one, although 5 was released first.
    EXPECT_EQ(OvraSystemRelease(systems[4]), ResultOk);
    EXPECT_EQ(OvraSystemRelease(systems[2]), ResultOk);
    EXPECT_EQ(OvraSystemRelease(systems[2]), ResultInvalidHandle);
    ASSERT_EQ(OvraSystemCreate(&extra), ResultOk);
    EXPECT_EQ(extra->m_systemIndex, 3);
    systems[2] = extra;
    // systems[4] was released and not made again, so it is cleared for the loop below to skip.
    systems[4] = nullptr;
    for (OvraSystemHandle system : systems) {
        if (system) {
            EXPECT_EQ(OvraSystemRelease(system), ResultOk);
        }
    }
    EXPECT_EQ(OvraSystemCreate(nullptr), ResultInvalidParameter);
    EXPECT_EQ(OvraSystemRelease(nullptr), ResultInvalidHandle);
    int count = 0;
    EXPECT_EQ(OvraSystemGetNumDrivers(nullptr, &count), ResultInvalidHandle);
}

TEST_F(SystemTest, ChannelHandlesAreCheckedAgainstTheirSlot) {
    ASSERT_EQ(OvraSystemInit(m_system, 4, 0, nullptr), ResultOk);
    // Starts at 1 to show that a refused handle still sets the answer to 0.
    int playing = 1;
    EXPECT_EQ(OvraChannelIsPlaying(0, &playing), ResultInvalidHandle);
    EXPECT_EQ(playing, 0);
    OvraChannelHandle handle = 0;
    ASSERT_EQ(OvraSystemGetChannel(m_system, 2, &handle), ResultOk);
    // A handle holds the system index from bit 28, the channel index from bit 16 and the reuse
    // count in the low 16 bits. Channel 2 of system 1 with no reuse count is 0x10020000.
    EXPECT_EQ(handle, ((uint32_t)m_system->m_systemIndex << 28) | (2u << 16));
    EXPECT_EQ(OvraSystemGetChannel(m_system, 4, &handle), ResultInvalidParameter);

    ChannelI & slot = m_system->m_channels[2];
    // Gives the slot the current reuse count 7 without playing anything.
    slot.m_handleCurrent = handle | 7;
    ChannelI * found = nullptr;
    struct Case {
        uint32_t reuse;
        OvraResult result;
    };
    // Against a current count of 7, a count of 0 or 7 is accepted, 6 (one behind) is an invalid
    // handle, and older ones or one ahead count as stolen.
    const Case cases[] = { { 0, ResultOk }, { 7, ResultOk }, { 6, ResultInvalidHandle }, { 5, ResultChannelStolen }, { 1, ResultChannelStolen }, { 8, ResultChannelStolen } };
    for (const Case & c : cases) {
        EXPECT_EQ(ChannelFromHandle(handle | c.reuse, &found), c.result) << c.reuse;
        EXPECT_EQ(found, c.result == ResultOk ? &slot : nullptr) << c.reuse;
    }
    // Or-ing 4 into channel index 2 gives 6, past the four channels.
    EXPECT_EQ(ChannelFromHandle(handle | (4u << 16), &found), ResultInvalidHandle);
    EXPECT_EQ(ChannelFromHandle((15u << 28) | 1, &found), ResultInvalidHandle);
    // A valid handle of an idle channel reaches a slot with nothing to stop.
    EXPECT_EQ(OvraChannelStop(handle), ResultInvalidHandle);
    EXPECT_EQ(OvraChannelSet3DMinMaxDistance(handle, 1.0f, 2.0f), ResultInvalidHandle);
}

// Reuse counts outlive the system that issued them, so a handle kept from a released system cannot
// match a channel of the next system at the same index.
TEST_F(SystemTest, ANewSystemAtAReleasedIndexGoesOnWithItsReuseCounts) {
    ASSERT_EQ(OvraSystemInit(m_system, 4, 0, nullptr), ResultOk);
    int index = m_system->m_systemIndex;
    ChannelI * slot = &m_system->m_channels[1];
    OvraChannelHandle first = ChannelNextHandle(slot);
    // This handle is dropped; it only moves the count on, which leaves old two past first.
    ChannelNextHandle(slot);
    OvraChannelHandle old = ChannelNextHandle(slot);
    EXPECT_EQ(old - first, 2u);
    ChannelI * found = nullptr;
    ASSERT_EQ(ChannelFromHandle(old, &found), ResultOk);
    ASSERT_EQ(OvraSystemRelease(m_system), ResultOk);
    m_system = nullptr;
    // The released index is the lowest free one, so the new system gets it again, as the next
    // check confirms.
    SetUp();
    ASSERT_EQ(m_system->m_systemIndex, index);
    ASSERT_EQ(OvraSystemInit(m_system, 4, 0, nullptr), ResultOk);
    // The old handles reach nothing of the new system's channels.
    EXPECT_EQ(ChannelFromHandle(old, &found), ResultChannelStolen);
    EXPECT_EQ(ChannelFromHandle(first, &found), ResultChannelStolen);
    OvraChannelHandle next = ChannelNextHandle(&m_system->m_channels[1]);
    // The count goes on from the released system's last handle instead of starting over.
    EXPECT_EQ(next, old + 1);
    EXPECT_EQ(ChannelFromHandle(next, &found), ResultOk);
    // old is now one behind the current handle, so the answer changes from stolen to invalid, like
    // count 6 against 7 in the test above.
    EXPECT_EQ(ChannelFromHandle(old, &found), ResultInvalidHandle);
    // The count after 65535 is 1.
    m_system->m_channels[2].m_reuse = 0xFFFF;
    // 0 is passed over, since ChannelFromHandle accepts a count of 0 against a slot whose count is
    // 7.
    EXPECT_EQ(ChannelNextHandle(&m_system->m_channels[2]) & 0xFFFF, 1u);
}

TEST_F(SystemTest, ASystemOfNoChannelsAnswersChannelHandlesWith77) {
    EXPECT_EQ(OvraSystemInit(m_system, 4096, 0, nullptr), ResultInvalidParameter);
    // The channel count is refused before the output is touched.
    EXPECT_TRUE(s_log.empty());
    ASSERT_EQ(OvraSystemInit(m_system, 0, 0, nullptr), ResultOk);
    EXPECT_EQ(m_system->m_channels, nullptr);
    // The handle names a live system that has no channel array, which is answered differently from
    // a handle of no system.
    EXPECT_EQ(OvraChannelStop((uint32_t)m_system->m_systemIndex << 28), ResultNotInitialised);
}

TEST_F(SystemTest, InitAndCloseDriveTheOutputInOrder) {
    ASSERT_EQ(OvraSystemSetDSPBufferSize(m_system, 512, 4), ResultOk);
    ASSERT_EQ(OvraSystemInit(m_system, 8, 0, nullptr), ResultOk);
    EXPECT_EQ(OvraGlobals()->m_initialisedSystems, 1);
    EXPECT_NE(m_system->m_dspLock, nullptr);
    EXPECT_NE(m_system->m_mixBuffers[0], nullptr);
    // The second mix buffer must start on a 16-byte boundary.
    EXPECT_EQ((uintptr_t)m_system->m_mixBuffers[1] % 16, 0u);
    // A second init closes the first whole: the output stops and closes
    // before it is made again.
    ASSERT_EQ(OvraSystemInit(m_system, 8, 0, nullptr), ResultOk);
    // Still 1: the close inside the second init takes the system off the count before it is added
    // again.
    EXPECT_EQ(OvraGlobals()->m_initialisedSystems, 1);
    ASSERT_EQ(m_system->close(), ResultOk);
    EXPECT_EQ(OvraGlobals()->m_initialisedSystems, 0);
    // One round of four calls for each init: the first is ended by the second init, the second by
    // close().
    const std::vector<std::string> expected = { "init 0 48000 2 512x4", "start", "stop", "close", "init 0 48000 2 512x4", "start", "stop", "close" };
    EXPECT_EQ(s_log, expected);
    EXPECT_EQ(m_system->m_output, nullptr);
    EXPECT_EQ(m_system->m_dspLock, nullptr);
}

// A failed init must leave the system able to try again, with the settings made before it still in
// place.
TEST_F(SystemTest, AFailedInitLeavesTheSystemClosedWithItsSettings) {
    ASSERT_EQ(OvraSystemSetSoftwareChannels(m_system, 32), ResultOk);
    s_initResult = ResultOutputInit;
    EXPECT_EQ(OvraSystemInit(m_system, 8, 0, nullptr), ResultOutputInit);
    EXPECT_FALSE(m_system->m_initialised);
    EXPECT_EQ(m_system->m_softwareChannels, 32);
    s_initResult = ResultOk;
    EXPECT_EQ(OvraSystemInit(m_system, 8, 0, nullptr), ResultOk);
}

TEST_F(SystemTest, SettingsBeforeInitAreRefusedAfterIt) {
    EXPECT_EQ(OvraSystemSetDSPBufferSize(m_system, 1024, 1), ResultInvalidParameter);
    EXPECT_EQ(OvraSystemSetDSPBufferSize(m_system, 0, 4), ResultInvalidParameter);
    EXPECT_EQ(OvraSystemSetDSPBufferSize(m_system, 1024, 4), ResultOk);
    // The total is length times count: 1024 x 4 = 4096.
    EXPECT_EQ(m_system->m_dspBufferTotal, 4096);
    EXPECT_EQ(OvraSystemSetSoftwareChannels(m_system, -1), ResultInvalidParameter);
    uint32_t caps = 0;
    int minRate = 0, maxRate = 0, mode = 0;
    // Driver 2 is out of range, as TestNumDrivers reports two.
    EXPECT_EQ(OvraSystemGetDriverCaps(m_system, 2, &caps, &minRate, &maxRate, &mode), ResultInvalidParameter);
    ASSERT_EQ(OvraSystemGetDriverCaps(m_system, 1, &caps, &minRate, &maxRate, &mode), ResultOk);
    EXPECT_EQ(caps, 0x102u);
    EXPECT_EQ(mode, 5);
    int hw2d = 0, hw3d = 0, total = 0;
    ASSERT_EQ(OvraSystemGetHardwareChannels(m_system, &hw2d, &hw3d, &total), ResultOk);
    // 3 + 4 + 7 from TestCapsEx2.
    EXPECT_EQ(hw2d + hw3d + total, 14);

    ASSERT_EQ(OvraSystemInit(m_system, 2, 0, nullptr), ResultOk);
    EXPECT_EQ(OvraSystemSetOutput(m_system, TEST_OUTPUT_TYPE), ResultAlreadyInitialised);
    EXPECT_EQ(OvraSystemGetDriverCaps(m_system, 0, &caps, &minRate, &maxRate, &mode), ResultAlreadyInitialised);
    EXPECT_EQ(OvraSystemSetSoftwareChannels(m_system, 8), ResultAlreadyInitialised);
    EXPECT_EQ(OvraSystemSetDSPBufferSize(m_system, 1024, 4), ResultAlreadyInitialised);
    EXPECT_EQ(OvraSystemSetSpeakerMode(m_system, 3), ResultAlreadyInitialised);
    int count = 0, driver = -1;
    // Queries still answer after init, unlike the setters and the driver caps above.
    EXPECT_EQ(OvraSystemGetNumDrivers(m_system, &count), ResultOk);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(OvraSystemGetDriver(m_system, &driver), ResultOk);
    EXPECT_EQ(driver, 0);
    ASSERT_EQ(OvraSystemGetHardwareChannels(m_system, &hw2d, &hw3d, &total), ResultOk);
    // Once initialised, the system reports no hardware channels, although the output's caps give
    // 7.
    EXPECT_EQ(total, 0);
}

TEST_F(SystemTest, AnOutputTypeNoOutputDeclaresIsMissing) {
    EXPECT_EQ(OvraSystemSetOutput(m_system, 12), ResultPluginMissing); // no output has it
    EXPECT_EQ(m_system->m_output, nullptr);
    // The next query that needs an output makes one of the type stored.
    int count = -1;
    EXPECT_EQ(OvraSystemGetNumDrivers(m_system, &count), ResultOk);
    EXPECT_EQ(count, 2);
    EXPECT_NE(m_system->m_output, nullptr);
}

// x points right and z ahead. Angles stay within 0 to 359, so straight left is 270 and not -90,
// and a speaker at the origin counts as straight ahead.
TEST(Speakers, AnglesGrowClockwiseFromAhead) {
    struct Case {
        float x, z;
        int angle;
    };
    const Case cases[] = { { 0, 0, 0 }, { 0, 1, 0 }, { 1, 1, 45 }, { 1, 0, 90 }, { 1, -1, 135 }, { 0, -1, 180 }, { -1, -1, 225 }, { -1, 0, 270 }, { -1, 1, 315 } };
    for (const Case & c : cases)
        EXPECT_EQ(SpeakerAngle(c.x, c.z), c.angle) << c.x << "," << c.z;
}

// Collects the angles in slot order up to the first empty slot; the bound is tested first, so no
// slot past the last is asked for.
std::vector<int> OrderedAngles (const SystemI & system) {
    std::vector<int> angles;
    for (int slot = 0; slot < OVRA_SPEAKERS && system.orderedSpeaker(slot); ++slot)
        angles.push_back(system.orderedSpeaker(slot)->m_angle);
    return angles;
}

TEST(Speakers, EachModeOrdersItsSpeakersByAngle) {
    OvraSystemHandle system = nullptr;
    ASSERT_EQ(OvraSystemCreate(&system), ResultOk);
    struct Case {
        int mode;
        int channels;
        std::vector<int> angles;
    };
    // Mode, output channels, then the angles in order. Modes 5 and 6 have one channel more than
    // they list angles: mode 5 has 6 channels and five ordered speakers.
    const Case cases[] = {
        { 2, 2, { 90, 270 } },
        { 3, 4, { 45, 135, 225, 315 } },
        { 4, 5, { 0, 45, 135, 225, 315 } },
        { 5, 6, { 0, 45, 135, 225, 315 } },
        { 6, 8, { 0, 45, 90, 135, 225, 270, 315 } },
    };
    for (const Case & c : cases) {
        ASSERT_EQ(OvraSystemSetSpeakerMode(system, c.mode), ResultOk);
        EXPECT_EQ(system->m_outputChannels, c.channels) << c.mode;
        EXPECT_EQ(OrderedAngles(*system), c.angles) << c.mode;
    }
    EXPECT_EQ(system->setSpeakerPosition(8, 0, 0, true), ResultInvalidParameter);
    EXPECT_EQ(OvraSystemRelease(system), ResultOk);
}

} // namespace

namespace {

TEST(Update, TheDeltaRunsFromTheLastUpdatesClock) {
    uint32_t last = 0;
    // With last still 0 there is no earlier update to measure from, so the delta is 0 and not 500.
    EXPECT_EQ(UpdateDelta(&last, 500), 0u);
    EXPECT_EQ(last, 500u);
    EXPECT_EQ(UpdateDelta(&last, 500), 0u);
    EXPECT_EQ(UpdateDelta(&last, 620), 120u);
    last = 0xFFFFFF00u;
    // After a wrap the delta counts from zero: 100, where plain unsigned subtraction would give
    // 356.
    EXPECT_EQ(UpdateDelta(&last, 100), 100u); // the clock wrapped
}

TEST_F(SystemTest, ThreeDSettingsAndListeners) {
    EXPECT_EQ(OvraSystemUpdate(m_system), ResultNotInitialised);
    EXPECT_EQ(OvraSystemSet3DSettings(m_system, 1.0f, 0.0254f, 0.5f), ResultOk);
    // One bad value in each row: a zero distance factor, a negative doppler scale, a negative
    // rolloff and a NaN.
    const float bad[][3] = { { 1.0f, 0.0f, 1.0f }, { -1.0f, 1.0f, 1.0f }, { 1.0f, 1.0f, -0.1f }, { NAN, 1.0f, 1.0f } };
    for (const auto & b : bad)
        EXPECT_EQ(OvraSystemSet3DSettings(m_system, b[0], b[1], b[2]), ResultInvalidParameter);
    float doppler = 0.0f, distance = 0.0f, rolloff = 0.0f;
    m_system->get3DSettings(&doppler, &distance, &rolloff);
    // The refused calls left the last accepted settings in place.
    EXPECT_EQ(distance, 0.0254f);
    EXPECT_EQ(rolloff, 0.5f);

    // A reference into the system itself, so the checks below see each change as it is made.
    const Listener & l = m_system->m_listeners[0];
    EXPECT_EQ(l.m_right.x, 1.0f);
    const OvraVector at = { 1.0f, 2.0f, 3.0f };
    EXPECT_EQ(OvraSystemSet3DListenerAttributes(m_system, 4, &at, nullptr, nullptr, nullptr), ResultInvalidParameter);
    ASSERT_EQ(OvraSystemSet3DListenerAttributes(m_system, 0, &at, nullptr, nullptr, nullptr), ResultOk);
    EXPECT_TRUE(l.m_moved);
    m_system->m_listeners[0].m_moved = false;
    // Setting the same position again does not mark the listener as moved.
    ASSERT_EQ(OvraSystemSet3DListenerAttributes(m_system, 0, &at, nullptr, nullptr, nullptr), ResultOk);
    EXPECT_FALSE(l.m_moved);
    // A velocity is compared with the one before the last: the same one
    // twice moves the listener twice.
    const OvraVector speed = { 0.0f, 0.0f, 5.0f };
    for (bool expected : { true, true, false }) {
        m_system->m_listeners[0].m_moved = false;
        ASSERT_EQ(OvraSystemSet3DListenerAttributes(m_system, 0, nullptr, &speed, nullptr, nullptr), ResultOk);
        EXPECT_EQ(l.m_moved, expected);
    }
    const OvraVector right = { 1.0f, 0.0f, 0.0f };
    ASSERT_EQ(OvraSystemSet3DListenerAttributes(m_system, 0, nullptr, nullptr, &right, nullptr), ResultOk);
    EXPECT_TRUE(l.m_turned);
    // With up at (0, 1, 0) and forward at (1, 0, 0), the cross product is (0, 0, -1).
    EXPECT_EQ(l.m_right.z, -1.0f); // up x forward
    const Listener * found = nullptr;
    EXPECT_EQ(m_system->getListener(1, &found), ResultInvalidParameter);
    ASSERT_EQ(m_system->getListener(0, &found), ResultOk);
    EXPECT_EQ(found, &l);

    ASSERT_EQ(OvraSystemInit(m_system, 2, 0, nullptr), ResultOk);
    // An update uses up the moved and turned marks, so they last from the setter to the next
    // update.
    EXPECT_EQ(OvraSystemUpdate(m_system), ResultOk);
    EXPECT_FALSE(l.m_moved);
    EXPECT_FALSE(l.m_turned);
}

} // namespace
