/*
 * Exercises the device API against a recording back end that keeps the DDI commands it is given
 * and can be told to fail, return codes or run a hook. A test makes a device, clears the record,
 * calls the API, submits or validates, and compares the recorded types and payload words with the
 * device's pending flags and frame state. The recorder, the live device count and the back end
 * choice are shared by the whole process, so tests reset the record and close the devices they
 * open. The choice test stands first because it has to see the process before a back end is
 * chosen.
 */
#include "engine/gr/fnt/fnt.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grperf.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/gr/grtrans.h"

#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

uint32_t FloatBits (float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// A payload word holds 32 bits, so a pointer is compared by its low 32 bits; the step through
// uintptr_t makes the narrowing explicit.
uint32_t PtrWord (const void * ptr) {
    return (uint32_t)(uintptr_t)ptr;
}

// Gives a test one live device and an empty record. The device still has its creation flags
// pending, so a test that counts commands calls Settle first; otherwise an extra APPLY_STATE would
// turn up among them.
class GrDeviceTest : public testing::Test {
protected:
    // Null until SetUp succeeds. A fatal failure in SetUp skips the test body but still runs
    // TearDown, which therefore checks it before closing.
    HGrDevice m_device = nullptr;

    void SetUp () override {
        GrRecordReset();
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_TRUE(m_device);
        // Drops the CREATE_CONTEXT command, so the record starts with what the test itself causes.
        GrRecordReset();
    }
    void TearDown () override {
        if (m_device)
            HandleClose(m_device);
        // Read after the close so that the commands sent by the destruction are covered too, and
        // before the record is reset.
        EXPECT_EQ(GrRecordSizeErrors(), 0u);
        // The clock is not part of the device, so one installed by a test has to be taken out here
        // or later tests would run on a time that stands still.
        IGrDeviceSetClock(nullptr);
        GrRecordReset();
    }
    // Reaches the object behind the handle, for fields and states that the public functions don't
    // give, such as m_pendingFlags.
    CIGrDevice * Dev () { return IGrDeviceFromHandle(m_device); }
    // Applies whatever is pending and forgets the calls.
    void Settle () {
        EXPECT_TRUE(GrDeviceValidate(m_device));
        GrRecordReset();
    }
};

// The first choice of back end probes the null back end, then the
// Direct3D 9 one; with neither qualifying it is the Direct3D 9 one. The
// choice is kept for the process, so this is the one test that makes it.
TEST(GrDeviceChoice, ProbesNullThenDirect3DAndKeepsTheChoice) {
    GrRecordReset();
    // The capability word that adapter 0 reports; it has to come back through caps below.
    GrRecordSetAdapter(0, DDI_ADAPTER_SKIP);
    // The outputs start out nonzero so that the zeros found afterwards prove they were
    // overwritten.
    wchar_t name[8] = { L'x' };
    uint32_t word = 5;
    uint32_t caps = 5;
    EXPECT_TRUE(GrDeviceEnumAdapter(GR_INTERFACE_CHOOSE, 0, 8, name, &word, &caps));
    // The probe (no name buffer, device 0) and the enumeration itself
    // reached the recording back end; the null back end took neither.
    const auto & calls = GrRecordCalls();
    ASSERT_EQ(calls.size(), 2u);
    // No device exists yet, so the enumeration goes out under id 0.
    EXPECT_EQ(calls[0].deviceId, 0u);
    std::vector<GrRecordedCmd> cmds = GrRecordCommands();
    EXPECT_EQ(cmds[0].type, (uint32_t)DDI_CMD_ENUM_ADAPTER);
    // The probe's payload: adapter 0, no name characters and a null name. The second command
    // carries the caller's own buffer and its length of 8.
    EXPECT_EQ(cmds[0].payload[0], 0u);
    EXPECT_EQ(cmds[0].payload[1], 0u);
    EXPECT_EQ(cmds[0].payload[2], 0u);
    EXPECT_EQ(cmds[1].payload[1], 8u);
    EXPECT_EQ(cmds[1].payload[2], PtrWord(name));
    EXPECT_EQ(name[0], 0);
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(caps, (uint32_t)DDI_ADAPTER_SKIP);
    // Later requests for the chosen back end probe no more.
    GrRecordReset();
    HGrDevice device = GrDeviceCreate(GR_INTERFACE_CHOOSE, 0, nullptr);
    ASSERT_TRUE(device);
    // A single CREATE_CONTEXT shows that the kept choice was used: a new probe would have recorded
    // an ENUM_ADAPTER before it.
    EXPECT_EQ(GrRecordTypes(), (std::vector<uint32_t>{ DDI_CMD_CREATE_CONTEXT }));
    HandleClose(device);
    GrRecordReset();
}

// The null back end answers DDI_NOT_AVAILABLE even to an empty buffer, so creating a context on it
// is refused. The zero count and invalid default id also rely on earlier tests having closed their
// devices.
TEST(GrDeviceCreate, FailsOnTheNullBackEndAndLeavesNoDevice) {
    GrRecordReset();
    EXPECT_EQ(DdiNullExecute(0, 0, nullptr), DDI_NOT_AVAILABLE);
    EXPECT_EQ(GrDeviceCreate(GR_INTERFACE_NULL, 0, nullptr), nullptr);
    EXPECT_EQ(IGrDeviceGetCount(), 0u);
    EXPECT_FALSE(GrDeviceExists());
    EXPECT_EQ(IGrDeviceGetDefaultId(), DDI_INVALID_ID);
    // Starting each value at 1 makes the zero sum below prove that all four were cleared although
    // the enumeration failed.
    uint32_t width = 1, height = 1, bits = 1, rate = 1;
    EXPECT_FALSE(GrDeviceEnumMode(GR_INTERFACE_NULL, 0, 0, &width, &height, &bits, &rate));
    EXPECT_EQ(width + height + bits + rate, 0u);
}

// A colour conversion that returns the colour unchanged, which is enough to let ramps be built.
uint32_t SameColor (uint32_t, uint32_t argb) {
    return argb;
}

// A frame end keeps the glyph ramps; the end of the last device frees
// them.
TEST(GrDeviceDestroy, LastDeviceFreesTheGlyphRamps) {
    GrRecordReset();
    HGrDevice device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    ASSERT_TRUE(device);
    FntRampSetConvertProc(SameColor);
    FntRampGet(0, 0xffffffff, 0x4010, 0x00c0);
    // The count is taken from the cache rather than assumed; what matters is that it stays equal
    // over the frame end and drops to 0 with the device.
    unsigned ramps = FntRampCount();
    EXPECT_GE(ramps, 1u);
    GrDeviceEndFrame(device);
    EXPECT_EQ(FntRampCount(), ramps);
    HandleClose(device);
    EXPECT_EQ(FntRampCount(), 0u);
    GrRecordReset();
}

// DESTROY_CONTEXT follows even though the context was refused, so a back end has to accept a
// destroy for a device id it never set up.
TEST(GrDeviceCreate, RefusedContextDestroysTheDevice) {
    GrRecordReset();
    GrRecordFailType(DDI_CMD_CREATE_CONTEXT, DDI_NO_DIRECT3D);
    EXPECT_EQ(GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr), nullptr);
    EXPECT_EQ(IGrDeviceGetCount(), 0u);
    EXPECT_EQ(GrRecordTypes(), (std::vector<uint32_t>{ DDI_CMD_CREATE_CONTEXT, DDI_CMD_DESTROY_CONTEXT }));
    GrRecordReset();
}

TEST_F(GrDeviceTest, CreationHandsTheCallbackTable) {
    // Adapter 3 differs from the fixture's adapter 0, so the payload check shows that the argument
    // is passed through.
    HGrDevice second = GrDeviceCreate(GR_INTERFACE_DX9, 3, nullptr);
    ASSERT_TRUE(second);
    std::vector<GrRecordedCmd> cmds = GrRecordCommands();
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].type, (uint32_t)DDI_CMD_CREATE_CONTEXT);
    EXPECT_EQ(cmds[0].payload, (std::vector<uint32_t>{ 3, PtrWord(IGrDdiGetCallbacks()) }));
    // The command goes out under the new device's own id, not under that of the default device.
    EXPECT_EQ(GrRecordCalls()[0].deviceId, IGrDeviceFromHandle(second)->m_id);
    EXPECT_EQ(GrRecordCallbacks(), IGrDdiGetCallbacks());
    // The first device stays the default.
    EXPECT_EQ(IGrDeviceGetDefaultId(), Dev()->m_id);
    EXPECT_EQ(IGrDeviceGetCount(), 2u);
    GrRecordReset();
    HandleClose(second);
    EXPECT_EQ(GrRecordTypes(), (std::vector<uint32_t>{ DDI_CMD_DESTROY_CONTEXT }));
    EXPECT_EQ(IGrDeviceGetCount(), 1u);
}

TEST_F(GrDeviceTest, FreshDeviceHasNoModeAndTextureLevelThree) {
    // Has to come before the getters: querying the device hands the pending state to the back end,
    // after which the flags are 0, as the end of the test checks.
    EXPECT_EQ(Dev()->m_pendingFlags, GR_PENDING_ALL);
    EXPECT_EQ(GrDeviceGetMode(m_device), GR_MODE_NONE);
    for (unsigned mode = 0; mode < GR_MODES; ++mode)
        EXPECT_EQ(GrDeviceGetModeMetric(m_device, mode, GR_METRIC_TEXTURE_LEVEL), 3u);
    EXPECT_EQ(GrDeviceGetMetric(m_device, GR_METRIC_WIDTH), 0u);
    EXPECT_EQ(IGrDeviceGetTextureLevel(Dev()->m_id), 3u);
    // The getter applied the pending state.
    std::vector<GrRecordedCmd> cmds = GrRecordCommands();
    ASSERT_FALSE(cmds.empty());
    EXPECT_EQ(cmds[0].type, (uint32_t)DDI_CMD_APPLY_STATE);
    EXPECT_EQ(cmds[0].payload[0], GR_PENDING_ALL);
    EXPECT_EQ(Dev()->m_pendingFlags, 0u);
}

TEST_F(GrDeviceTest, SameModeChangesNothingAndAnotherRaisesAllFlags) {
    GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
    Settle();
    GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
    // With no flag raised, the validation below has nothing to send and succeeds without a call.
    EXPECT_EQ(Dev()->m_pendingFlags, 0u);
    EXPECT_TRUE(GrDeviceValidate(m_device));
    EXPECT_TRUE(GrRecordCalls().empty());
    GrDeviceSetMode(m_device, GR_MODE_FULLSCREEN);
    // All flags except 0x80000, the window state's own, which a change of mode leaves out.
    EXPECT_EQ(Dev()->m_pendingFlags, 0xfff7ffffu);
    EXPECT_EQ(GrDeviceGetMode(m_device), GR_MODE_FULLSCREEN);
}

// For each metric, writes it first in a mode that is not current, where the value is stored but no
// flag rises, then in the current mode, where exactly the table's flag has to appear. Some metrics
// share a flag: 6 and 7 raise 0x400, 10 and 11 raise 0x2000, 8 and 15 raise 0x800. Metric 16
// raises 0x82400, which is 0x80000 with 0x2000 and 0x400 added. Metrics 17, 22 and 25 are stored
// without raising one.
TEST_F(GrDeviceTest, MetricsRaiseTheirFlagsOnlyForTheCurrentMode) {
    static const struct {
        unsigned metric;
        uint32_t flag;
    } s_cases[] = {
        { 0, 0x1 },
        { 1, 0x4 },
        { 2, 0x8 },
        { 3, 0x10 },
        { 4, 0x20 },
        { 5, 0x100 },
        { 6, 0x400 },
        { 7, 0x400 },
        { 8, 0x800 },
        { 9, 0x1000 },
        { 10, 0x2000 },
        { 11, 0x2000 },
        { 12, 0x4000 },
        { 13, 0x8000 },
        { 14, 0x20000 },
        { 15, 0x800 },
        { 16, 0x82400 },
        { 17, 0 },
        { 22, 0 },
        { 25, 0 },
    };
    GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
    Settle();
    for (const auto & c : s_cases) {
        SCOPED_TRACE(c.metric);
        GrDeviceSetModeMetric(m_device, GR_MODE_FULLSCREEN, c.metric, 77);
        EXPECT_EQ(Dev()->m_pendingFlags, 0u);
        // The value depends on the row and differs from 77, for example 650 for metric 10, so the
        // reads below show that the two modes keep separate values.
        GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, c.metric, 640 + c.metric);
        EXPECT_EQ(Dev()->m_pendingFlags, c.flag);
        EXPECT_EQ(GrDeviceGetMetric(m_device, c.metric), 640 + c.metric);
        EXPECT_EQ(GrDeviceGetModeMetric(m_device, GR_MODE_FULLSCREEN, c.metric), 77u);
        // Lowered by hand so the next row starts from 0; its first check depends on that.
        Dev()->m_pendingFlags = 0;
    }
    // AssertionOf yields the text of the failed condition, so these strings follow the spelling in
    // the asserting function: renaming a parameter there changes them.
    EXPECT_EQ(AssertionOf([&] { GrDeviceSetModeMetric(m_device, 0, GR_METRIC_TEXTURE_MAX_CX, 1); }), "metric != GR_METRIC_TEXTURE_MAX_CX");
    EXPECT_EQ(AssertionOf([&] { GrDeviceSetModeMetric(m_device, 0, GR_METRIC_TEXTURE_MAX_CY, 1); }), "metric != GR_METRIC_TEXTURE_MAX_CY");
    EXPECT_EQ(AssertionOf([&] { GrDeviceSetMode(m_device, 3); }), "mode < GR_MODES");
    EXPECT_EQ(AssertionOf([&] { GrDeviceGetModeMetric(m_device, 0, 26); }), "metric < GR_METRICS");
}

TEST_F(GrDeviceTest, FogOutsideAFrameIsResentByApplyState) {
    Settle();
    uint32_t color = 0xff102030;
    GrDeviceSetFog(m_device, &color, 10, 20);
    uint32_t black = 0;
    // Opens a frame and a sub-frame. Opening the sub-frame applies the pending fog flag, which is
    // why APPLY_STATE is recorded ahead of CLEAR.
    GrDeviceClear(m_device, GR_CLEAR_COLOR, &black);
    EXPECT_TRUE(GrDeviceFlush(m_device));
    std::vector<GrRecordedCmd> cmds = GrRecordCommands();
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(cmds[0].type, (uint32_t)DDI_CMD_SET_FOG);
    // The last word is 0 for fog set outside a frame. The fog set further down, with the frame
    // open, carries 1 there and leaves no flag pending.
    EXPECT_EQ(cmds[0].payload, (std::vector<uint32_t>{ color, FloatBits(10), FloatBits(20), 0 }));
    EXPECT_EQ(cmds[1].type, (uint32_t)DDI_CMD_APPLY_STATE);
    EXPECT_EQ(cmds[1].payload[0], GR_PENDING_FOG);
    EXPECT_EQ(cmds[2].type, (uint32_t)DDI_CMD_CLEAR);
    // Inside the frame the fog goes at once.
    GrRecordReset();
    // The flush closed only the sub-frame; the frame stays open until GrDeviceEndFrame, and that
    // is enough for the fog to count as set inside it.
    GrDeviceSetFog(m_device, &color, 1, 2);
    EXPECT_EQ(Dev()->m_pendingFlags, 0u);
    EXPECT_TRUE(GrDeviceFlush(m_device));
    EXPECT_EQ(GrRecordCommands()[0].payload[3], 1u);
    GrDeviceEndFrame(m_device);
}

TEST_F(GrDeviceTest, PopFogSendsTheRecordBelow) {
    Settle();
    uint32_t red = 0xffff0000;
    GrDeviceSetFog(m_device, &red, 1, 2);
    GrDeviceSetHaze(m_device, 3, 4);
    GrDevicePushFog(m_device);
    uint32_t blue = 0xff0000ff;
    GrDeviceSetFog(m_device, &blue, 5, 6);
    GrDeviceSetHaze(m_device, 7, 8);
    GrDevicePopFog(m_device);
    EXPECT_TRUE(GrDeviceValidate(m_device));
    std::vector<GrRecordedCmd> cmds = GrRecordCommands();
    // Two fog and two haze settings make four commands, the pop resends fog and haze as commands 4
    // and 5, and the validation adds the seventh. The push itself sends nothing.
    ASSERT_EQ(cmds.size(), 7u);
    EXPECT_EQ(cmds[4].payload, (std::vector<uint32_t>{ red, FloatBits(1), FloatBits(2), 0 }));
    EXPECT_EQ(cmds[5].type, (uint32_t)DDI_CMD_SET_HAZE);
    EXPECT_EQ(cmds[5].payload, (std::vector<uint32_t>{ FloatBits(3), FloatBits(4), 0 }));
    // One record is left after the matching pop, and the stack has to keep it: the device needs a
    // current fog.
    EXPECT_EQ(AssertionOf([&] { GrDevicePopFog(m_device); }), "ptr->m_fogStack.Count() > 1");
}

TEST_F(GrDeviceTest, FlagsRaisedWhileStateIsAppliedStayPending) {
    GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
    Settle();
    GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_REFRESH_RATE, 60);
    uint32_t id = Dev()->m_id;
    // Plays a back end that changes the width while it is applying the state. The flags handed
    // over are 0x800 for the refresh rate; 0x2000 rises during the call.
    GrRecordSetHook([id] (uint32_t, const GrDdiCommand * cmd) {
        if (cmd->type == DDI_CMD_APPLY_STATE)
            DdiDeviceSetModeMetric(id, GR_MODE_WINDOWED, GR_METRIC_WIDTH, 640, true);
    });
    EXPECT_TRUE(GrDeviceValidate(m_device));
    // 0x800 is gone and 0x2000 remains. Setting all flags to 0 after the call would lose the
    // change made in the middle of it.
    EXPECT_EQ(Dev()->m_pendingFlags, 0x2000u);
    // A refused apply keeps them all.
    GrRecordSetHook(nullptr);
    GrRecordFailType(DDI_CMD_APPLY_STATE, DDI_FAILED);
    EXPECT_FALSE(GrDeviceValidate(m_device));
    EXPECT_EQ(Dev()->m_pendingFlags, 0x2000u);
}

// Puts one command in each queue, so a submission makes three calls, and scripts their results in
// call order: { 0, 2, 0 } fails queue 1 alone. All three calls are made even when the first fails,
// so an error in one queue doesn't hold back the others.
TEST_F(GrDeviceTest, SubmissionHandsQueuesInOrderAndFailsWhenAnyQueueFails) {
    Settle();
    // All queues empty: no call, success.
    EXPECT_TRUE(IGrDeviceSubmit(Dev()));
    EXPECT_TRUE(GrRecordCalls().empty());
    static const struct {
        std::vector<int> codes;
        bool result;
    } s_cases[] = {
        { { 0, 0, 0 }, true },
        { { 7, 0, 0 }, false },
        { { 0, 2, 0 }, false },
        { { 0, 0, 9 }, false },
    };
    for (const auto & c : s_cases) {
        GrRecordReset();
        for (unsigned queue = 0; queue < GR_QUEUES; ++queue)
            static_cast<DdiCmdWord *>(IGrDeviceAllocCommand(Dev(), queue, sizeof(DdiCmdWord)))->type = DDI_CMD_DISABLE_CAPS;
        GrRecordScriptResults(c.codes);
        EXPECT_EQ(IGrDeviceSubmit(Dev()), c.result);
        EXPECT_EQ(GrRecordCalls().size(), 3u);
    }
}

TEST_F(GrDeviceTest, QueueTwoCommandMadeDuringItsFlushGoesToTheNextSubmission) {
    Settle();
    CIGrDevice * dev = Dev();
    bool added = false;
    // Runs while the back end executes a command. It adds a single command to queue 2 during that
    // queue's own flush; the added flag keeps a later clear from queueing another.
    GrRecordSetHook([&] (uint32_t, const GrDdiCommand * cmd) {
        if (cmd->type != DDI_CMD_CLEAR || added)
            return;
        added = true;
        EXPECT_EQ(dev->m_queueFlushing, 2u);
        auto * caps = static_cast<DdiCmdWord *>(IGrDeviceAllocCommand(dev, 2, sizeof(DdiCmdWord)));
        caps->type = DDI_CMD_DISABLE_CAPS;
        caps->value = 0x1234;
    });
    uint32_t black = 0;
    GrDeviceClear(m_device, GR_CLEAR_COLOR, &black);
    EXPECT_TRUE(GrDeviceFlush(m_device));
    ASSERT_EQ(GrRecordCalls().size(), 1u);
    // The command asked for queue 2 but landed in queue 0, whose count is in bytes. Queue 0 had
    // its turn before queue 2 in this submission, so the command waits for the next one.
    EXPECT_EQ(dev->m_queues[0].Count(), (unsigned)sizeof(DdiCmdWord));
    GrRecordReset();
    GrDeviceClear(m_device, GR_CLEAR_COLOR, &black);
    EXPECT_TRUE(GrDeviceFlush(m_device));
    const auto & calls = GrRecordCalls();
    // Queue 0 with the held command, then queue 2 with the new clear.
    ASSERT_EQ(calls.size(), 2u);
    std::vector<GrRecordedCmd> cmds = GrRecordCommands();
    EXPECT_EQ(cmds[0].type, (uint32_t)DDI_CMD_DISABLE_CAPS);
    EXPECT_EQ(cmds[0].payload[0], 0x1234u);
    EXPECT_EQ(cmds[1].type, (uint32_t)DDI_CMD_CLEAR);
    GrDeviceEndFrame(m_device);
}

TEST_F(GrDeviceTest, EndFrameWithNothingDrawnStillPresents) {
    GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
    // The total runs on across tests, so only the difference over this frame is checked.
    unsigned frames = GrPerfGetCounter(GR_COUNTER_FRAMES, GR_PERIOD_TOTAL);
    GrDeviceEndFrame(m_device);
    std::vector<uint32_t> types = GrRecordTypes();
    // The order matters: state is applied first, the frame time graph is drawn next, and the
    // present comes last so that it shows both.
    ASSERT_EQ(types.size(), 3u);
    EXPECT_EQ(types[0], (uint32_t)DDI_CMD_APPLY_STATE);
    EXPECT_EQ(types[1], (uint32_t)DDI_CMD_PERF_GRAPH);
    EXPECT_EQ(types[2], (uint32_t)DDI_CMD_PRESENT);
    EXPECT_FALSE(Dev()->InFrame());
    EXPECT_FALSE(Dev()->InSubFrame());
    EXPECT_EQ(GrPerfGetCounter(GR_COUNTER_FRAMES, GR_PERIOD_TOTAL), frames + 1);
}

// The time TestClock returns, advanced by hand so that frame lengths are exact.
uint64_t s_now;
uint64_t TestClock () {
    return s_now;
}

// Four frame ends give four samples, each holding the measured and the smoothed time in
// milliseconds. The smoothing moves the average by an eighth of the difference and carries the
// remainder; a long frame is shown at its full length plus the carry.
TEST_F(GrDeviceTest, LongFrameFeedsTheSmoothSeriesWithTheCarry) {
    Settle();
    IGrDeviceSetClock(TestClock);
    // Clock units per millisecond.
    const uint64_t MS = 10000;
    s_now = 1000000 * MS;
    // A long frame leaves no carry.
    GrDeviceEndFrame(m_device);
    s_now += 16 * MS;
    GrDeviceEndFrame(m_device);
    s_now += 300 * MS;
    GrDeviceEndFrame(m_device);
    s_now += 16 * MS;
    GrDeviceEndFrame(m_device);
    const auto & samples = GrRecordGraphSamples();
    ASSERT_EQ(samples.size(), 4u);
    // After a long frame the carry is 0, so the smooth time is the
    // average: a1 after the 16 ms frame; its carry is 0.016 - a1.
    EXPECT_FLOAT_EQ(samples[1][0], 16);
    // Read back from the sample because it depends on the average held before. If it were 0.012,
    // the carry would be 0.004, the 300 ms frame would show 304, and the next 16 ms frame 12.5,
    // from 0.012 + 0.004 / 8.
    float a1 = samples[1][1] / 1000;
    float carry = 0.016f - a1;
    EXPECT_FLOAT_EQ(samples[2][0], 300);
    EXPECT_NEAR(samples[2][1], 300 + carry * 1000, 1e-3);
    // The long frame reset the carry and left the average alone.
    float a2 = a1 + (0.016f - a1) * 0.125f;
    EXPECT_NEAR(samples[3][1], a2 * 1000, 1e-3);
}

TEST_F(GrDeviceTest, ResetIsADirectCallWithTheRawCode) {
    Settle();
    // Goes to the back end at once, so the record reset below drops it and it is absent from the
    // types checked later.
    GrDeviceDisableCaps(m_device, 4);
    GrRecordReset();
    uint32_t black = 0;
    GrDeviceClear(m_device, 0, &black);
    // The first code answers the submission of the queued clear, the second the reset itself. The
    // reset returns its own code unchanged and is counted even though it failed.
    GrRecordScriptResults({ 0, DDI_DEVICE_LOST });
    EXPECT_EQ(GrDeviceReset(m_device), DDI_DEVICE_LOST);
    EXPECT_EQ(GrDeviceGetResetCount(m_device), 1u);
    std::vector<uint32_t> types = GrRecordTypes();
    EXPECT_EQ(types, (std::vector<uint32_t>{ DDI_CMD_CLEAR, DDI_CMD_RESET }));
    // Only the size and type words: the command has no payload.
    EXPECT_EQ(GrRecordCalls()[1].bytes.size(), 8u);
    GrDeviceEndFrame(m_device);
}

TEST_F(GrDeviceTest, BackEndCallbacksChangeTheDeviceState) {
    GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
    Settle();
    const IGrDdiCallbacks * cb = IGrDdiGetCallbacks();
    uint32_t id = Dev()->m_id;
    // The last argument tells whether to raise the metric's flag. With false the value is only
    // stored, so the single flag seen below comes from the width.
    cb->DdiDeviceSetModeMetric(id, GR_MODE_WINDOWED, GR_METRIC_TEXTURE_MAX_CX, 2048, false);
    cb->DdiDeviceSetModeMetric(id, GR_MODE_WINDOWED, GR_METRIC_WIDTH, 800, true);
    EXPECT_EQ(Dev()->m_pendingFlags, 0x2000u);
    uint32_t value = 0;
    EXPECT_TRUE(cb->DdiDeviceGetMetric(id, GR_METRIC_TEXTURE_MAX_CX, &value));
    EXPECT_EQ(value, 2048u);
    // The height was not set in this mode, and the callback reports that by returning false rather
    // than giving a 0 that looks like a value.
    EXPECT_FALSE(cb->DdiDeviceGetMetric(id, GR_METRIC_HEIGHT, &value));
    unsigned mode = 9;
    EXPECT_TRUE(cb->DdiDeviceGetMode(id, &mode));
    EXPECT_EQ(mode, GR_MODE_WINDOWED);
    Dev()->m_pendingFlags = 0;
    // Even when asked to raise flags, setting the mode that is already current raises none; the
    // change to hidden raises them all.
    cb->DdiDeviceSetMode(id, GR_MODE_WINDOWED, true);
    EXPECT_EQ(Dev()->m_pendingFlags, 0u);
    cb->DdiDeviceSetMode(id, GR_MODE_HIDDEN, true);
    EXPECT_EQ(Dev()->m_pendingFlags, GR_PENDING_ALL);
    EXPECT_STREQ(cb->DdiDeviceGetTitle(id), "Untitled");
    GrDeviceSetTitle(m_device, L"Zq window");
    // The title is set as wide characters and handed to the back end as a char string.
    EXPECT_STREQ(cb->DdiDeviceGetTitle(id), "Zq window");
    EXPECT_EQ(cb->DdiDeviceGetWindowParams(id), nullptr);
    const uint32_t constant[4] = { 1, 2, 3, 4 };
    GrDeviceSetShaderConstant(m_device, 2, constant);
    unsigned count = 0;
    const uint32_t(*vectors)[4] = nullptr;
    cb->DdiDeviceGetShaderConstants(id, &count, &vectors);
    // Setting index 2 grows the array to three vectors, and the ones below it that were not set
    // read as zeros.
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(vectors[0][0] | vectors[1][3], 0u);
    EXPECT_EQ(vectors[2][3], 4u);
    // A re-created back-end device is reported with the next present only.
    cb->DdiDeviceNotifyReset(id);
    EXPECT_EQ(GrDeviceGetResetCount(m_device), 1u);
    Settle();
    GrDeviceEndFrame(m_device);
    GrDeviceEndFrame(m_device);
    std::vector<GrRecordedCmd> presents;
    for (const GrRecordedCmd & cmd : GrRecordCommands())
        if (cmd.type == DDI_CMD_PRESENT)
            presents.push_back(cmd);
    ASSERT_EQ(presents.size(), 2u);
    // The first present reports the reset with 1 and uses the notice up, so the second carries 0.
    EXPECT_EQ(presents[0].payload[0], 1u);
    EXPECT_EQ(presents[1].payload[0], 0u);
    // An id without a device ends in an assertion, not in a false return.
    EXPECT_EQ(AssertionOf([&] { cb->DdiDeviceGetMode(999, &mode); }), "ptr");
}

TEST_F(GrDeviceTest, SourceDeviceGivesModesMetricsAndTitle) {
    GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
    GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, 1024);
    GrDeviceSetTitle(m_device, L"Title");
    HGrDevice copy = GrDeviceCreate(GR_INTERFACE_DX9, 0, m_device);
    ASSERT_TRUE(copy);
    EXPECT_EQ(IGrDeviceFromHandle(copy)->m_mode, GR_MODE_WINDOWED);
    // Read through the current mode, so this needs both the copied mode and its copied metric.
    EXPECT_EQ(GrDeviceGetMetric(copy, GR_METRIC_WIDTH), 1024u);
    EXPECT_STREQ(IGrDeviceFromHandle(copy)->m_title, "Title");
    HandleClose(copy);
}

// Runs each operation on a clean record and compares the first command with the row. State setters
// need GrDeviceValidate to send their command, the drawing ones need a flush, and the rest reach
// the back end directly.
TEST_F(GrDeviceTest, RecordsMatchTheCommandTable) {
    Settle();
    wchar_t name[4];
    uint32_t word, caps, w, h, bits, rate;
    void * windowOut = nullptr;
    (void)windowOut;
    // Static, so the lambda in the table can use it without a capture.
    static const GrPlane s_plane = { 0, 0, 1, -5 };
    struct Case {
        const char * what;
        std::function<void(HGrDevice)> run;
        uint32_t type;
        std::vector<uint32_t> payload;
    };
    const Case cases[] = {
        { "clip planes", [] (HGrDevice d) { GrDeviceSetClipPlanes(d, 1, &s_plane); GrDeviceValidate(d); }, DDI_CMD_SET_CLIP_PLANES, { 0, 1, 0, 0, FloatBits(1), FloatBits(-5) } },
        { "disable caps", [] (HGrDevice d) { GrDeviceDisableCaps(d, 0x30); }, DDI_CMD_DISABLE_CAPS, { 0x30 } },
        { "haze", [] (HGrDevice d) { GrDeviceSetHaze(d, 2, 3); GrDeviceValidate(d); }, DDI_CMD_SET_HAZE, { FloatBits(2), FloatBits(3), 0 } },
        { "ime", [] (HGrDevice d) { EXPECT_TRUE(GrDeviceSendImeCommand(d, 5, 6, 7)); }, DDI_CMD_WINDOW_COMMAND, { 5, 6, 7 } },
        { "viewport", [] (HGrDevice d) { GrDeviceSetViewport(d, { 0, 0.25f, 0.5f, 1 }); GrDeviceValidate(d); }, DDI_CMD_SET_VIEWPORT, { 0, FloatBits(0.25f), FloatBits(0.5f), FloatBits(1), 0 } },
        { "enum adapter", [&] (HGrDevice) { GrDeviceEnumAdapter(GR_INTERFACE_DX9, 2, 4, name, &word, &caps); }, DDI_CMD_ENUM_ADAPTER, { 2, 4, PtrWord(name), PtrWord(&word), PtrWord(&caps) } },
        { "enum mode", [&] (HGrDevice) { GrDeviceEnumMode(GR_INTERFACE_DX9, 1, 9, &w, &h, &bits, &rate); }, DDI_CMD_ENUM_MODE, { 1, 9, PtrWord(&w), PtrWord(&h), PtrWord(&bits), PtrWord(&rate) } },
        // Last: they open a frame.
        { "present rect", [] (HGrDevice d) { GrDeviceSetPresentRect(d, { 0.25f, 0, 1, 0.5f }); GrDeviceFlush(d); }, DDI_CMD_SET_PRESENT_RECT, { FloatBits(0.25f), 0, FloatBits(1), FloatBits(0.5f) } },
        { "clear", [] (HGrDevice d) { uint32_t c = 0xff00ff00; GrDeviceClear(d, 3, &c); GrDeviceFlush(d); }, DDI_CMD_CLEAR, { 3, 0xff00ff00 } },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        GrRecordReset();
        c.run(m_device);
        std::vector<GrRecordedCmd> cmds = GrRecordCommands();
        // Only the first command is compared, since others such as APPLY_STATE may follow it.
        ASSERT_FALSE(cmds.empty());
        EXPECT_EQ(cmds[0].type, c.type);
        EXPECT_EQ(cmds[0].payload, c.payload);
        // A flag left pending would put an APPLY_STATE ahead of the command that a later row looks
        // for.
        Dev()->m_pendingFlags = 0;
    }
    GrDeviceEndFrame(m_device);
    EXPECT_EQ(GrRecordSizeErrors(), 0u);
}

// What one piece of work changed is what the calling thread counted
// across it: other threads' changes count in the serial only.
TEST(GrChangeSerial, TheThreadCountLeavesOutOtherThreads) {
    // Both counters run for the whole process, so differences are compared; unsigned subtraction
    // gives the right one even if a counter wraps.
    const uint32_t serial = GrGetChangeSerial(), mine = GrGetThreadChangeCount();
    // Joined before the counters are read, so its two changes are certain to be in the serial: 2 +
    // 1 = 3, of which this thread made 1.
    std::thread([] {
        IGrNoteChange();
        IGrNoteChange();
    }).join();
    IGrNoteChange();
    EXPECT_EQ(GrGetChangeSerial() - serial, 3u);
    EXPECT_EQ(GrGetThreadChangeCount() - mine, 1u);
}

TEST_F(GrDeviceTest, RenderTargetTextureLeavesTheSubFrameOpen) {
    Settle();
    HGrTexture target = GrRecordTextureCreate();
    // Taken before the handle is closed, since the id is then the only way left to ask about the
    // texture.
    uint32_t id = GrRecordTextureId(target);
    EXPECT_TRUE(GrDeviceSetRenderTarget(m_device, target, true));
    EXPECT_TRUE(Dev()->InSubFrame());
    HandleClose(target);
    // The device holds the texture until it switches back.
    EXPECT_TRUE(IGrIdIsValid(DDI_ID_TEXTURE, id));
    EXPECT_TRUE(GrDeviceSetRenderTarget(m_device, nullptr, true));
    EXPECT_FALSE(Dev()->InSubFrame());
    // The switch back submits the queue and closes the sub-frame, and the device lets go of the
    // texture, whose last other handle is closed already.
    EXPECT_FALSE(IGrIdIsValid(DDI_ID_TEXTURE, id));
    std::vector<GrRecordedCmd> cmds = GrRecordCommands();
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].payload, (std::vector<uint32_t>{ id, 1 }));
    // DDI_INVALID_ID in place of a texture id means the back buffer. The back buffer can't be
    // chosen without its depth buffer, as the assertion below shows.
    EXPECT_EQ(cmds[1].payload, (std::vector<uint32_t>{ DDI_INVALID_ID, 1 }));
    EXPECT_EQ(AssertionOf([&] { GrDeviceSetRenderTarget(m_device, nullptr, false); }), "texture || useDepthBuffer");
    GrDeviceEndFrame(m_device);
}

TEST_F(GrDeviceTest, CursorMakesItsTextureReadyAndIsQueued) {
    Settle();
    HGrTexture cursor = GrRecordTextureCreate();
    GrDeviceSetCursor(m_device, cursor, { 3, 4 });
    EXPECT_EQ(GrRecordTextureReadyCount(cursor), 1u);
    // The texture is made ready during the call, but the cursor command only waits in a queue.
    EXPECT_TRUE(GrRecordCalls().empty());
    GrDeviceSetCursor(m_device, nullptr, { 0, 0 });
    std::vector<GrRecordedCmd> cmds = GrRecordCommands();
    // Removing the cursor first pushes out the command that still names the old texture; the
    // removal is recorded after it, as command 1.
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].payload, (std::vector<uint32_t>{ GrRecordTextureId(cursor), 3, 4 }));
    EXPECT_TRUE(GrDeviceValidate(m_device));
    EXPECT_TRUE(IGrDeviceSubmit(Dev()));
    EXPECT_EQ(GrRecordCommands()[1].payload[0], DDI_INVALID_ID);
    uint32_t black = 0;
    // Flags of 0 clear nothing, yet the call opens a sub-frame, in which changing the cursor is
    // refused.
    GrDeviceClear(m_device, 0, &black);
    EXPECT_EQ(AssertionOf([&] { GrDeviceSetCursor(m_device, cursor, { 0, 0 }); }), "!ptr->InSubFrame()");
    GrDeviceEndFrame(m_device);
    HandleClose(cursor);
}

TEST_F(GrDeviceTest, CaptureClearsWithoutSourceAndBlitsTheOverlap) {
    Settle();
    uint32_t pixels[4 * 3];
    // A nonzero fill, so the zeros below prove that the call cleared the buffer even though there
    // was nothing to copy.
    std::memset(pixels, 0xee, sizeof(pixels));
    EXPECT_TRUE(GrDeviceCaptureScreen(m_device, 0, { 4, 3 }, pixels));
    for (uint32_t p : pixels)
        EXPECT_EQ(p, 0u);
    std::vector<GrRecordedCmd> cmds = GrRecordCommands();
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].payload[1], 0u);
    EXPECT_EQ(cmds[0].payload[2], 4u);
    EXPECT_EQ(cmds[0].payload[3], 3u);
    EXPECT_EQ(cmds[0].payload[4], PtrWord(pixels));
    // A 2 x 5 source: 2 x 3 pixels are converted, the destination's pitch
    // from its width and format.
    uint32_t source[2 * 5];
    for (unsigned i = 0; i < 10; ++i)
        source[i] = 0x100 + i;
    // The pitch of 8 bytes is two pixels of four bytes, so the source rows are packed.
    GrRecordSetCaptureSource(source, 0, { 2, 5 }, 8);
    EXPECT_TRUE(GrDeviceCaptureScreen(m_device, 0, { 4, 3 }, pixels));
    EXPECT_EQ(pixels[0], 0x100u);
    EXPECT_EQ(pixels[1], 0x101u);
    EXPECT_EQ(pixels[2], 0u);
    // Destination rows start at 0, 4 and 8, source rows at 0, 2 and 4. So pixels[4] is source[2]
    // or 0x102, and pixels[9] is source[5] or 0x105. Indexes 2, 6 and 11 lie right of the two
    // copied columns and stay 0; the last two source rows are dropped.
    EXPECT_EQ(pixels[4], 0x102u);
    EXPECT_EQ(pixels[5], 0x103u);
    EXPECT_EQ(pixels[6], 0u);
    EXPECT_EQ(pixels[9], 0x105u);
    EXPECT_EQ(pixels[11], 0u);
    EXPECT_EQ(AssertionOf([&] { GrDeviceCaptureScreen(m_device, 15, { 4, 4 }, pixels); }), "!(flags & IMG_FMT_COMPRESSED)");
    EXPECT_EQ(AssertionOf([&] { GrDeviceCaptureScreen(m_device, 0, { 4, 4 }, nullptr); }), "bits");
}

TEST_F(GrDeviceTest, GraphClosedBeforeItsSubmissionStaysReadable) {
    Settle();
    const wchar_t * names[] = { L"a", L"b" };
    const uint32_t colors[] = { 1, 2 };
    const float range[] = { 0, 10 };
    HGrPerfGraph graph = GrPerfGraphCreate(L"Graph", 2, names, colors, range, 0, nullptr);
    ASSERT_TRUE(graph);
    const float first[] = { 1, 2 };
    const float second[] = { 3, 4 };
    GrPerfGraphAddSample(graph, first);
    GrPerfGraphAddSample(graph, second);
    // Looked up while the handle is still open. After the close, the queued commands keep the
    // graph alive until they have run, and the id turns invalid once the submission is done.
    uint32_t id = IGrIdFromHandle(graph, GR_KEY_PERF_GRAPH, DDI_ID_PERF_GRAPH)->m_id;
    HandleClose(graph);
    EXPECT_TRUE(IGrIdIsValid(DDI_ID_PERF_GRAPH, id));
    EXPECT_TRUE(IGrDeviceSubmit(Dev()));
    // Both commands read the buffer at execution: the second sample.
    const auto & samples = GrRecordGraphSamples();
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0], (std::vector<float>{ 3, 4 }));
    EXPECT_EQ(samples[1], (std::vector<float>{ 3, 4 }));
    EXPECT_FALSE(IGrIdIsValid(DDI_ID_PERF_GRAPH, id));
}

// These calls need an answer from the back end before they return, while a sub-frame still has
// commands waiting in the queues.
TEST_F(GrDeviceTest, SynchronousOperationsRefuseToRunInASubFrame) {
    Settle();
    uint32_t black = 0;
    GrDeviceClear(m_device, 0, &black);
    EXPECT_EQ(AssertionOf([&] { GrDeviceValidate(m_device); }), "!ptr->InSubFrame()");
    EXPECT_EQ(AssertionOf([&] { GrDeviceGetWindow(m_device); }), "!ptr->InSubFrame()");
    GrDeviceEndFrame(m_device);
    // Valid queue numbers are 0 to 2, so 3 is the first one refused.
    EXPECT_EQ(AssertionOf([&] { IGrDeviceAllocCommand(Dev(), 3, 8); }), "type < GR_QUEUES");
}

TEST_F(GrDeviceTest, WindowIsWhatTheBackEndStored) {
    Settle();
    static int s_window;
    // Writes through the pointer in the command, which works only because GrDeviceGetWindow has
    // the command executed before it returns. The window is only an address to compare; it is not
    // read.
    GrRecordSetHook([] (uint32_t, const GrDdiCommand * cmd) {
        if (cmd->type == DDI_CMD_GET_WINDOW)
            *static_cast<const DdiCmdGetWindow *>(cmd)->window = &s_window;
    });
    EXPECT_EQ((void *)GrDeviceGetWindow(m_device), (void *)&s_window);
    GrRecordFailType(DDI_CMD_GET_WINDOW, DDI_NO_DEVICE);
    EXPECT_EQ(GrDeviceGetWindow(m_device), nullptr);
}

TEST_F(GrDeviceTest, WrongHandleKindsAreRefused) {
    const wchar_t * names[] = { L"a" };
    const uint32_t colors[] = { 1 };
    HGrPerfGraph graph = GrPerfGraphCreate(L"Graph", 1, names, colors, nullptr, 0, nullptr);
    // The cast gets past the compiler, so the handle's kind has to be checked at run time.
    // AssertionOf gives an empty string when nothing fires; the test asks only that some assertion
    // does, whatever its text.
    EXPECT_NE(AssertionOf([&] { IGrDeviceFromHandle(reinterpret_cast<HGrDevice>(graph)); }), "");
    HandleClose(graph);
}

} // namespace
