/*
 * Exercises the DSP graph end to end: linking and unlinking units, mixing through connections,
 * creating units by category or type, their parameters and history, and the sound card's 16-bit
 * conversion. The Graph fixture builds a system on a silent output with a bare root unit, and the
 * tests run mixes by hand. Edits to the graph are mostly queued and take effect when the queue is
 * flushed, which mix() does first, so what a test sees before and after a mix differs on purpose.
 * Tests that switch the vector paths off turn them on again, because the switch is shared by the
 * whole process.
 */
#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_dsp_connection.h"
#include "Ovra/src/ovra_dsp_resampler.h"
#include "Ovra/src/ovra_dsp_soundcard.h"
#include "Ovra/src/ovra_dsp_wavetable.h"
#include "Ovra/src/ovra_dspi.h"
#include "Ovra/src/ovra_output.h"
#include "Ovra/src/ovra_pluginfactory.h"
#include "Ovra/src/ovra_systemi.h"
#include "Ovra/src/ovra_testwait.h"
#include <atomic>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace ovra;

namespace {

constexpr int TEST_OUTPUT_TYPE = 40;
constexpr uint32_t BLOCK = 256;

// Only the name and type are filled in and the callbacks stay null, so no output code takes part
// in the tests.
OutputDescription SilentOutput () {
    OutputDescription d = {};
    d.m_name = "Test Silent Output";
    d.m_type = TEST_OUTPUT_TYPE;
    return d;
}

// A source unit: writes its value (plug-in data, as a float pointer) on
// every channel and counts its reads.
struct Source {
    // Usually a local of the test body that the unit only points to, so mixes that read it must
    // run before the body ends; m_value may be changed between mixes.
    float m_value;
    int m_reads;
};

OvraResult SourceRead (DspState * state, float *, float * out, uint32_t length, int, int outChannels) {
    auto * source = static_cast<Source *>(state->m_pluginData);
    ++source->m_reads;
    for (uint32_t i = 0; i < length * (uint32_t)outChannels; ++i)
        out[i] = source->m_value;
    return ResultOk;
}

// Filled through the global system callback, which carries no user pointer here, hence a
// file-level list. SetUp empties it so that a test sees only its own loops.
std::vector<std::pair<void *, void *>> s_loops;
void RecordCallback (int kind, void * first, void * second) {
    if (kind == OVRA_CALLBACK_DSP_LOOP)
        s_loops.emplace_back(first, second);
}

class Graph : public ::testing::Test {
protected:
    // The order is fixed: the output must be registered before it is selected, and both the output
    // and the block size are set before the system is initialised. The flush empties the request
    // queue, so tests that count pending edits start from zero.
    void SetUp () override {
        s_loops.clear();
        OvraGlobals()->m_systemCallback = RecordCallback;
        ASSERT_EQ(OvraSystemCreate(&m_system), ResultOk);
        ASSERT_EQ(m_system->registerPlugins(), ResultOk);
        OutputDescription d = SilentOutput();
        ASSERT_EQ(m_system->pluginFactory()->registerOutput(&d, sizeof(d), nullptr, nullptr), ResultOk);
        ASSERT_EQ(OvraSystemSetOutput(m_system, TEST_OUTPUT_TYPE), ResultOk);
        ASSERT_EQ(OvraSystemSetDSPBufferSize(m_system, BLOCK, 4), ResultOk);
        ASSERT_EQ(OvraSystemInit(m_system, 0, 0, nullptr), ResultOk);
        m_system->m_requests.flush(m_system, false); // the master group's link
        m_root = unit("root");
        ASSERT_EQ(m_root->setTreeLevel(0), ResultOk);
    }
    void TearDown () override {
        // Units go in reverse order of creation and before the system they belong to.
        for (auto it = m_units.rbegin(); it != m_units.rend(); ++it)
            (*it)->release(true);
        OvraGlobals()->m_systemCallback = nullptr;
        EXPECT_EQ(OvraSystemRelease(m_system), ResultOk);
    }
    // Sets the unit up by hand through init instead of createDSP, and marks it active itself.
    // Without a source it has no read callback and just passes on the sum of its inputs. The
    // fixture owns the result and releases it in TearDown. The check is an EXPECT because a fatal
    // gtest assertion cannot be used in a function that returns a value.
    DSPI * unit (const char * name, Source * source = nullptr, int channels = 0) {
        DspDescription d = {};
        strcpy(d.m_name, name);
        d.m_channels = channels;
        if (source)
            d.m_read = SourceRead;
        DSPI * u = OvraNew<DSPI>();
        EXPECT_EQ(u->init(m_system, &d), ResultOk);
        u->m_state.m_pluginData = source;
        u->m_flags |= OVRA_DSP_ACTIVE;
        m_units.push_back(u);
        return u;
    }
    // One mix of the root into a stereo block, as the output's mixer does.
    std::vector<float> mix (uint32_t frames = 4) {
        m_system->m_requests.flush(m_system, true);
        // The filler is a value no test expects, so a sample left unwritten shows up. The buffer
        // has room for BLOCK stereo frames, which is the most a caller may ask for.
        std::vector<float> buffer(BLOCK * 2, -99.0f);
        float * out = nullptr;
        int channels = 0;
        uint32_t length = frames;
        EXPECT_EQ(m_root->execute(buffer.data(), &out, &length, 2, &channels, 2), ResultOk);
        // Without this a unit would still count as read in the next mix, and its read callback
        // would not be called again.
        m_root->clearReadFlags();
        // Copied from out, not from buffer, because the unit may leave its result elsewhere.
        return std::vector<float>(out, out + frames * (uint32_t)channels);
    }
    OvraSystemHandle m_system = nullptr;
    DSPI * m_root = nullptr;
    std::vector<DSPI *> m_units;
};

// Both a and b take their input from the one source, so the root hears 0.25 twice, 0.5 in all,
// though the callback runs once. The second reader is served from the buffer the shared unit
// keeps, which is why m_ownBuffer must exist. A second mix brings the count to 2.
TEST_F(Graph, ASharedUnitIsReadOncePerMix) {
    Source shared = { 0.25f, 0 };
    DSPI * s = unit("shared", &shared, 2);
    DSPI * a = unit("a");
    DSPI * b = unit("b");
    ASSERT_EQ(m_root->addInput(a, nullptr), ResultOk);
    ASSERT_EQ(m_root->addInput(b, nullptr), ResultOk);
    ASSERT_EQ(a->addInput(s, nullptr), ResultOk);
    ASSERT_EQ(b->addInput(s, nullptr), ResultOk);
    std::vector<float> out = mix();
    EXPECT_EQ(shared.m_reads, 1);
    EXPECT_NE(s->m_ownBuffer, nullptr);
    for (float v : out)
        EXPECT_FLOAT_EQ(v, 0.5f);
    mix();
    EXPECT_EQ(shared.m_reads, 2);
}

// Zeros are expected where mix() had put its filler, so silence has to be written and not just
// left out.
TEST_F(Graph, AUnitWithoutInputsOrReadIsSilence) {
    DSPI * empty = unit("empty");
    ASSERT_EQ(m_root->addInput(empty, nullptr), ResultOk);
    for (float v : mix())
        EXPECT_EQ(v, 0.0f);
}

TEST_F(Graph, QueuedEditsApplyInOrderAtTheNextMix) {
    Source one = { 1.0f, 0 };
    DSPI * s = unit("s", &one, 2);
    DSPConnectionI * connection = nullptr;
    ASSERT_EQ(m_root->addInput(s, &connection), ResultOk);
    EXPECT_NE(connection, nullptr);
    // The connection is handed out at once, but the link itself waits for the flush.
    EXPECT_EQ(m_root->m_inputCount, 0);
    ASSERT_EQ(m_root->disconnectFrom(s), ResultOk);
    EXPECT_TRUE(s->m_flags & OVRA_DSP_DISCONNECT_PENDING);
    ASSERT_EQ(m_root->addInput(s, nullptr), ResultOk);
    // Connect, disconnect and connect again make three requests. Applied in that order they leave
    // one link and a level of 1.0; a lost disconnect would leave two.
    EXPECT_EQ(m_system->m_requests.pendingCount(), 3);
    for (float v : mix())
        EXPECT_FLOAT_EQ(v, 1.0f);
    EXPECT_EQ(m_root->m_inputCount, 1);
    EXPECT_FALSE(s->m_flags & OVRA_DSP_DISCONNECT_PENDING);
    EXPECT_EQ(m_root->disconnectFromInternal(unit("stranger"), nullptr, true), ResultDspNotConnected);
    // No mix runs between this call and the count, so getNumInputs has to report 0 without one.
    // The count starts at -1 to show that it was really written.
    ASSERT_EQ(m_root->disconnectAll(true, false), ResultOk);
    EXPECT_FALSE(m_root->m_flags & OVRA_DSP_DISCONNECT_PENDING);
    int inputs = -1;
    ASSERT_EQ(m_root->getNumInputs(&inputs, true), ResultOk);
    EXPECT_EQ(inputs, 0);
}

// The queued link is accepted at first, connection included, because the loop is only found when
// the flush applies it. The refusal then reaches the callback as parent b and input a, and the
// pool count must return to what it was.
TEST_F(Graph, ALinkThatClosesALoopIsRefusedAndItsConnectionReturned) {
    DSPI * a = unit("a");
    DSPI * b = unit("b");
    ASSERT_EQ(m_root->addInput(a, nullptr), ResultOk);
    ASSERT_EQ(a->addInput(b, nullptr), ResultOk);
    mix();
    int used = m_system->m_connectionPool.usedCount();
    DSPConnectionI * connection = nullptr;
    ASSERT_EQ(b->addInput(a, &connection), ResultOk);
    EXPECT_NE(connection, nullptr);
    mix();
    EXPECT_EQ(b->m_inputCount, 0);
    ASSERT_EQ(s_loops.size(), 1u);
    EXPECT_EQ(s_loops[0].first, b);
    EXPECT_EQ(s_loops[0].second, a);
    EXPECT_EQ(m_system->m_connectionPool.usedCount(), used);
    // Linked directly instead of through the queue, a unit that feeds itself is refused on the
    // spot.
    EXPECT_EQ(a->addInputInternal(a, true, nullptr, nullptr, true), ResultDspConnectionRefused);
    DspDescription card = {};
    card.m_category = OVRA_DSP_CATEGORY_SOUNDCARD;
    DSPI * soundCard = unit("card");
    // The unit is initialised a second time to become a sound card, which is the root of a graph
    // and cannot be an input.
    ASSERT_EQ(soundCard->init(m_system, &card), ResultOk);
    EXPECT_EQ(a->addInput(soundCard, nullptr), ResultDspConnectionRefused);
}

// The root has level 0, so OVRA_DSP_LEVELS - 1 children fit below it. One more is refused and must
// not keep a connection from the pool. The last mix shows that a chain of the greatest depth still
// runs.
TEST_F(Graph, ALinkDeeperThanTheLevelBuffersIsRefused) {
    DSPI * parent = m_root;
    for (int level = 1; level < OVRA_DSP_LEVELS; ++level) {
        DSPI * child = unit("chain");
        ASSERT_EQ(parent->addInputInternal(child, true, nullptr, nullptr, true), ResultOk) << level;
        parent = child;
    }
    EXPECT_EQ(parent->m_treeLevel, OVRA_DSP_LEVELS - 1);
    int used = m_system->m_connectionPool.usedCount();
    EXPECT_EQ(parent->addInputInternal(unit("deep"), true, nullptr, nullptr, true), ResultDspConnectionRefused);
    EXPECT_EQ(m_system->m_connectionPool.usedCount(), used);
    mix();
}

// The chain root, middle, s becomes root, s. The removed unit keeps no links and loses its active
// flag, and the root has just the one input, so index 1 is invalid.
TEST_F(Graph, RemovingAUnitJoinsItsInputToItsOutput) {
    Source one = { 1.0f, 0 };
    DSPI * s = unit("s", &one, 2);
    DSPI * middle = unit("middle");
    ASSERT_EQ(m_root->addInputInternal(middle, true, nullptr, nullptr, true), ResultOk);
    ASSERT_EQ(middle->addInputInternal(s, true, nullptr, nullptr, true), ResultOk);
    ASSERT_EQ(middle->remove(), ResultOk);
    DSPI * input = nullptr;
    ASSERT_EQ(m_root->getInput(0, &input, nullptr, true), ResultOk);
    EXPECT_EQ(input, s);
    EXPECT_EQ(middle->m_inputCount + middle->m_outputCount, 0);
    EXPECT_FALSE(middle->m_flags & OVRA_DSP_ACTIVE);
    EXPECT_EQ(m_root->getInput(1, &input, nullptr, true), ResultInvalidParameter);
}

TEST_F(Graph, AMonoSourceIsPannedByTheStereoDefault) {
    // The root is the sound card here: its input's levels are always set.
    DspDescription card = {};
    card.m_category = OVRA_DSP_CATEGORY_SOUNDCARD;
    ASSERT_EQ(m_root->init(m_system, &card), ResultOk);
    Source one = { 1.0f, 0 };
    DSPI * s = unit("mono", &one, 1);
    ASSERT_EQ(m_root->addInput(s, nullptr), ResultOk);
    // 100 frames, so that the last one, frame 99, lies well past the ramp and carries the settled
    // level of about 0.707.
    std::vector<float> out = mix(100);
    ASSERT_EQ(out.size(), 200u);
    // The default levels ramp in from silence over 64 frames.
    EXPECT_NEAR(out[0], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(out[2 * 99], std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(out[2 * 99 + 1], std::sqrt(0.5f));
}

// The same unit is initialised again and again with a bad description. The three setDefaults
// arguments out of range are clamped and not refused: volume -1 becomes 0, pan 2 becomes 1 and
// priority 300 becomes 256.
TEST_F(Graph, UnitChecksAndDefaults) {
    DspDescription d = {};
    DSPI * u = unit("checks");
    d.m_channels = 3;
    EXPECT_EQ(u->init(m_system, &d), ResultTooManyChannels);
    d.m_channels = 0;
    d.m_category = 9;
    EXPECT_EQ(u->init(m_system, &d), ResultInvalidParameter);
    d.m_category = OVRA_DSP_CATEGORY_RESAMPLER;
    d.m_channels = 1;
    EXPECT_EQ(u->init(m_system, &d), ResultInvalidParameter);
    EXPECT_EQ(u->init(m_system, nullptr), ResultInvalidParameter);
    EXPECT_EQ(u->setDefaults(8000.0f, -1.0f, 2.0f, 300), ResultOk);
    EXPECT_EQ(u->m_defaultVolume, 0.0f);
    EXPECT_EQ(u->m_defaultPan, 1.0f);
    EXPECT_EQ(u->m_defaultPriority, 256);
    EXPECT_EQ(u->setParameter(0, 1.0f), ResultNotSupported);
}

class Connections : public Graph {
protected:
    DSPConnectionI * connection () {
        DSPConnectionI * c = nullptr;
        EXPECT_EQ(m_system->m_connectionPool.alloc(&c, true), ResultOk);
        // Reset puts the connection into its starting state, since the pool may hand back one that
        // was used before.
        c->reset();
        return c;
    }
};

TEST_F(Connections, PoolBlocksHoldAtLeast128) {
    DSPConnectionPool pool;
    ASSERT_EQ(pool.init(m_system, 1, 2, 6), ResultOk);
    // The request is taken up to a multiple of 128 above it: 1 gives 128, while 128 itself gives
    // 256.
    EXPECT_EQ(pool.perBlock(), 128);
    ASSERT_EQ(pool.init(m_system, 128, 2, 6), ResultOk);
    EXPECT_EQ(pool.perBlock(), 256);
    EXPECT_EQ(pool.init(m_system, -1, 2, 6), ResultInvalidParameter);
    ASSERT_EQ(pool.init(m_system, 1, 2, 6), ResultOk);
    std::vector<DSPConnectionI *> taken(129);
    for (auto & c : taken)
        ASSERT_EQ(pool.alloc(&c, false), ResultOk);
    // The 129th connection no longer fits the first block of 128, so a second is made.
    EXPECT_EQ(pool.blocks(), 2);
    ASSERT_EQ(pool.free(taken[5], false), ResultOk);
    DSPConnectionI * again = nullptr;
    ASSERT_EQ(pool.alloc(&again, false), ResultOk);
    // The one freed last comes back first, though the second block still has 127 unused.
    EXPECT_EQ(again, taken[5]);
    EXPECT_EQ(pool.free(nullptr, false), ResultInvalidParameter);
    DSPConnectionPool empty;
    EXPECT_EQ(empty.alloc(&again, false), ResultNotInitialised);
}

// A level change is spread over 64 frames from the old value, so frame 32 is expected at 0.25 on
// the way to 0.5. From frame 64 on the comparison is exact, so the ramp may leave no rounding
// error behind.
TEST_F(Connections, ARampRunsSixtyFourFramesThenTheLevelIsExact) {
    DSPConnectionI * c = connection();
    const float levels[] = { 0.5f, 0.0f };
    ASSERT_EQ(c->setLevels(levels, 1), ResultOk);
    EXPECT_EQ(c->m_rampCount, OVRA_RAMP_SAMPLES);
    std::vector<float> in(100, 1.0f), out(200, 0.0f);
    ASSERT_EQ(c->mix(out.data(), in.data(), 2, 1, 100), ResultOk);
    for (int f = 0; f < 64; ++f)
        EXPECT_NEAR(out[2 * f], 0.5f * f / 64.0f, 1e-6f) << f;
    for (int f = 64; f < 100; ++f)
        EXPECT_EQ(out[2 * f], 0.5f) << f;
    EXPECT_EQ(c->m_rampCount, 0);
    EXPECT_EQ(c->m_current[0][0], 0.5f);

    ASSERT_EQ(c->setMix(1.0f), ResultOk);
    EXPECT_EQ(c->m_rampCount, 0);
    // The sum rounds to 0.5f, as floats near there lie further apart than 1e-8, so setting it must
    // not start a ramp.
    const float tiny[] = { 0.5f + 1e-8f, 0.0f };
    ASSERT_EQ(c->setLevels(tiny, 1), ResultOk);
    EXPECT_EQ(c->m_rampCount, 0);
    ASSERT_EQ(c->setMix(0.0f), ResultOk);
    std::vector<float> after(200, 0.0f);
    // Runs out the fade to zero. mix() adds to what the buffer holds, so it is cleared before the
    // next call, which must then add nothing.
    c->mix(after.data(), in.data(), 2, 1, 64);
    std::fill(after.begin(), after.end(), 0.0f);
    c->mix(after.data(), in.data(), 2, 1, 32);
    for (float v : after)
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(c->setLevels(nullptr, 1), ResultInvalidParameter);
}

TEST_F(Connections, DefaultLevelsFollowTheSpeakerMode) {
    struct Case {
        int mode;
        float pan;
        int inputs;
        float l0, l1, r0, r1; // [0][0], [0][1], [1][0], [1][1]
    };
    const float h = std::sqrt(0.5f);
    // Mode 2 pans a mono input with constant power, 0.707 a side at the centre, and mode 1000
    // linearly: pan 0.5 gives (1 - 0.5) / 2 = 0.25 and 0.75. With two inputs panning only turns
    // down the far side. Mode 0 ignores the pan, mode 1 puts both inputs on the left, and mode 9
    // leaves everything at zero.
    const Case cases[] = {
        { 2, 0.0f, 1, h, 0, h, 0 },
        { 2, -1.0f, 1, 1, 0, 0, 0 },
        { 1000, 0.5f, 1, 0.25f, 0, 0.75f, 0 },
        { 2, 0.0f, 2, 1, 0, 0, 1 },
        { 2, 0.5f, 2, 0.5f, 0, 0, 1 },
        { 3, -0.5f, 2, 1, 0, 0, 0.5f },
        { 0, 0.3f, 2, 1, 0, 0, 1 },
        { 1, 0.0f, 2, 1, 1, 0, 0 },
        { 9, 0.0f, 2, 0, 0, 0, 0 },
    };
    for (const Case & k : cases) {
        DSPConnectionI * c = connection();
        ASSERT_EQ(c->setDefaultLevels(k.pan, 2, k.inputs, k.mode), ResultOk);
        EXPECT_NEAR(c->m_target[0][0], k.l0, 1e-6f) << k.mode << " " << k.pan;
        EXPECT_NEAR(c->m_target[1][0], k.r0, 1e-6f) << k.mode << " " << k.pan;
        // A mono case has no second input column to compare.
        if (k.inputs > 1) {
            EXPECT_NEAR(c->m_target[0][1], k.l1, 1e-6f) << k.mode;
            EXPECT_NEAR(c->m_target[1][1], k.r1, 1e-6f) << k.mode;
        }
        EXPECT_EQ(c->m_levelsSet, 1);
        m_system->m_connectionPool.free(c, true);
    }
    DSPConnectionI * quad = connection();
    ASSERT_EQ(quad->setDefaultLevels(0.0f, 2, 4, 2), ResultOk);
    // With four inputs on two outputs the third goes to the left and the fourth to the right with
    // its sign turned.
    EXPECT_FLOAT_EQ(quad->m_target[0][2], 0.707f);
    EXPECT_FLOAT_EQ(quad->m_target[1][3], -0.707f);
    EXPECT_TRUE(connection()->isIdentity(0, 0));
}

} // namespace

namespace {

// An edit from the caller's thread waits for a running mix: the flush and
// a level change take the locks the mixer holds for a whole block.
TEST_F(Graph, EditsOffTheMixerWaitForTheMixLocks) {
    DSPI * a = unit("a");
    ASSERT_EQ(m_root->addInput(a, nullptr), ResultOk);
    DSPConnectionI * c = nullptr;
    ASSERT_EQ(m_system->m_connectionPool.alloc(&c, true), ResultOk);
    c->reset();
    // One bit per finished step, so the value goes 0, 1, 3 and shows which lock the editor is
    // waiting for.
    std::atomic<int> done{ 0 };
    OsCriticalSectionEnter(m_system->m_dspLock);
    OsCriticalSectionEnter(m_system->m_dspGraphLock);
    // Between here and the join the checks are EXPECTs only: returning early would destroy a
    // running std::thread, which ends the program.
    std::thread editor([&] {
        m_system->m_requests.flush(m_system, false);
        done |= 1;
        const float level = 0.5f;
        c->setLevels(&level, 1);
        done |= 2;
    });
    // Gives the editor time to reach the lock. A slow start cannot fail the check, since done is
    // then 0 as well.
    OsSleep(50);
    EXPECT_EQ(done.load(), 0);
    // The flush needs only the graph lock, so it can finish now, while the level change still
    // waits for m_dspLock. That keeps done at 1 until the second lock is left.
    OsCriticalSectionLeave(m_system->m_dspGraphLock);
    EXPECT_TRUE(OvraTestWaitFor([&] { return done.load() == 1; }));
    EXPECT_EQ(done.load(), 1);
    EXPECT_EQ(m_root->m_inputCount, 1);
    // Must come before the join, or the editor would wait for the lock and this thread for the
    // editor.
    OsCriticalSectionLeave(m_system->m_dspLock);
    editor.join();
    EXPECT_EQ(done.load(), 3);
    EXPECT_EQ(c->m_target[0][0], 0.5f);
}

} // namespace

namespace {

// Mixes the same input into two copies of the same output, once by the plain loop and once by the
// vector code, and compares the two within 1e-6.
TEST_F(Connections, VectorMixesEqualThePlainOnes) {
    ASSERT_TRUE(OsCpuHasSse2());
    DSPConnectionPool pool;
    ASSERT_EQ(pool.init(m_system, 1, 8, 8), ResultOk);
    struct Layout {
        int outputs;
        int inputs;
        bool identity; // the diagonal only
        bool sided; // two inputs whose cross terms are below 0.0001
    };
    const Layout layouts[] = {
        { 2, 1, false, false },
        { 2, 2, false, false },
        { 2, 2, false, true },
        { 6, 1, false, false },
        { 6, 2, false, false },
        { 6, 2, false, true },
        { 6, 6, true, false },
        { 8, 1, false, false },
        { 8, 2, false, false },
        { 8, 8, true, false },
        { 4, 2, false, false }, // no vector path: the plain loop either way
    };
    // A fixed seed, so a failure comes back with the same numbers.
    std::mt19937 random(63);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (const Layout & layout : layouts) {
        // A single frame, an odd count that does not divide into groups of four, and a full block.
        for (uint32_t length : { 1u, 37u, 256u }) {
            SCOPED_TRACE(testing::Message() << layout.outputs << " from " << layout.inputs << ", " << length << " frames");
            DSPConnectionI * c = nullptr;
            ASSERT_EQ(pool.alloc(&c, false), ResultOk);
            c->reset();
            if (layout.identity) {
                c->setIdentity();
            } else {
                // Eight rows whatever the output count, with one column for each input.
                std::vector<float> levels(8 * (size_t)layout.inputs);
                for (int r = 0; r < 8; ++r) {
                    for (int i = 0; i < layout.inputs; ++i)
                        levels[(size_t)r * layout.inputs + i] = layout.sided ? (r == i ? value(random) : 0.00005f) : value(random);
                }
                ASSERT_EQ(c->setLevels(levels.data(), layout.inputs), ResultOk);
                // Goes straight to the final levels. With a ramp running the first mix would use
                // it up, and the second would start from other levels.
                c->snapRamp();
                c->m_rampCount = 0;
            }
            std::vector<float> in(length * (size_t)layout.inputs), plain(length * (size_t)layout.outputs);
            for (float & v : in)
                v = value(random);
            // The output starts with noise, because mix() has to add to it and not replace it.
            for (float & v : plain)
                v = value(random);
            std::vector<float> vector = plain, start = plain;
            OsSetVectorPaths(false);
            ASSERT_EQ(c->mix(plain.data(), in.data(), layout.outputs, layout.inputs, length), ResultOk);
            OsSetVectorPaths(true);
            ASSERT_EQ(c->mix(vector.data(), in.data(), layout.outputs, layout.inputs, length), ResultOk);
            for (size_t i = 0; i < plain.size(); ++i)
                ASSERT_NEAR(vector[i], plain[i], 1e-6f) << i;
            // Cross terms of 0.00005 must be dropped entirely: the first two outputs gain just
            // their own input times its level, and the others stay as they were, compared exactly.
            if (layout.sided) {
                for (uint32_t f = 0; f < length; ++f) {
                    for (int r = 0; r < layout.outputs; ++r) {
                        float own = r < 2 ? in[f * 2 + r] * c->m_current[r][r] : 0.0f;
                        ASSERT_EQ(plain[f * layout.outputs + r], start[f * layout.outputs + r] + own);
                    }
                }
            }
            pool.free(c, false);
        }
    }
}

} // namespace

namespace {

int s_creates = 0;
OvraResult CountCreate (DspState * state) {
    ++s_creates;
    // Fails when the instance is not set yet, so a unit must be tied to its system before its
    // create callback runs.
    return state->m_instance ? ResultOk : ResultInternal;
}
OvraResult RefuseCreate (DspState *) {
    return ResultOutOfMemory;
}

TEST_F(Graph, UnitsAreMadeByCategory) {
    struct Case {
        int category;
        int channels;
        OvraResult result;
    };
    // Category 2 is refused for its format and category 9 as unknown; a refused description must
    // leave the caller's pointer null. A resampler with 0 channels is accepted here, while
    // UnitChecksAndDefaults has one with 1 channel refused.
    const Case cases[] = {
        { OVRA_DSP_CATEGORY_EFFECT, 2, ResultOk },
        { OVRA_DSP_CATEGORY_CODEC, 1, ResultOk },
        { OVRA_DSP_CATEGORY_SOUNDCARD, 2, ResultOk },
        { OVRA_DSP_CATEGORY_WAVETABLE, 0, ResultOk },
        { OVRA_DSP_CATEGORY_RESAMPLER, 0, ResultOk },
        { 2, 1, ResultFormat },
        { 9, 0, ResultInvalidParameter },
        { OVRA_DSP_CATEGORY_EFFECT, 3, ResultTooManyChannels },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.category);
        DspDescription d = {};
        strcpy(d.m_name, "made");
        d.m_category = c.category;
        d.m_channels = c.channels;
        d.m_create = CountCreate;
        d.m_size = 4096;
        s_creates = 0;
        DSPI * u = nullptr;
        ASSERT_EQ(m_system->createDSP(&d, &u), c.result);
        if (c.result != ResultOk) {
            EXPECT_EQ(u, nullptr);
            continue;
        }
        EXPECT_EQ(s_creates, 1);
        EXPECT_EQ(u->m_system, m_system);
        switch (c.category) {
            case OVRA_DSP_CATEGORY_CODEC:
                EXPECT_NE(dynamic_cast<DSPCodec *>(u), nullptr);
                break;
            case OVRA_DSP_CATEGORY_SOUNDCARD:
                EXPECT_NE(dynamic_cast<DSPSoundCard *>(u), nullptr);
                break;
            case OVRA_DSP_CATEGORY_WAVETABLE:
                EXPECT_NE(dynamic_cast<DSPWaveTable *>(u), nullptr);
                break;
            case OVRA_DSP_CATEGORY_RESAMPLER:
                EXPECT_NE(dynamic_cast<DSPResampler *>(u), nullptr);
                break;
            default:
                break;
        }
        u->release(true);
    }
    DspDescription refused = {};
    refused.m_create = RefuseCreate;
    DSPI * u = nullptr;
    EXPECT_EQ(m_system->createDSP(&refused, &u), ResultOutOfMemory);
    EXPECT_EQ(u, nullptr);
    EXPECT_EQ(m_system->createDSP(nullptr, &u), ResultInvalidParameter);
    m_system->m_initFlags |= OVRA_INIT_NO_SOFTWARE;
    // The description would fail with out of memory if its callback ran, so this result shows that
    // the flag is tested first. It is cleared again for the creations below.
    EXPECT_EQ(m_system->createDSP(&refused, &u), ResultUnsupported);
    m_system->m_initFlags &= ~OVRA_INIT_NO_SOFTWARE;

    DSPI * first = nullptr;
    DSPI * second = nullptr;
    ASSERT_EQ(m_system->createDSPByType(1, &first), ResultOk);
    ASSERT_EQ(m_system->createDSPByType(1, &second), ResultOk);
    EXPECT_NE(first, second);
    EXPECT_STREQ(second->m_description.m_name, "Ovra Mixer unit");
    EXPECT_TRUE(second->m_mixerUnit);
    first->release(true);
    second->release(true);
    // The fixture has registered an output under number 40, and it must not be found here: outputs
    // and units are looked up apart. The same call succeeds once a unit of that type is
    // registered.
    EXPECT_EQ(m_system->createDSPByType(40, &first), ResultPluginMissing);
    DspDescription typed = {};
    strcpy(typed.m_name, "typed");
    typed.m_type = 40;
    ASSERT_EQ(m_system->pluginFactory()->registerDSP(&typed, sizeof(typed), nullptr, nullptr), ResultOk);
    ASSERT_EQ(m_system->createDSPByType(40, &first), ResultOk);
    int type = 0;
    EXPECT_EQ(first->getType(&type), ResultOk);
    EXPECT_EQ(type, 40);
    first->release(true);
    DSPI * head = nullptr;
    EXPECT_EQ(m_system->getDSPHead(&head), ResultOk);
    EXPECT_EQ(head, m_system->m_soundCard);
    EXPECT_EQ(m_system->getDecoderUnit(FormatCompressedA, &head), ResultFormat);
}

// Both system lists link DspUnitRef nodes.
int CountListed (const ListNode * head, const DSPI * unit) {
    int count = 0;
    for (const ListNode * n = head->m_next; n != head; n = n->m_next)
        count += reinterpret_cast<const DspUnitRef *>(n)->m_unit == unit;
    return count;
}

void * s_createdPluginData;
OvraResult SeePluginData (DspState * state) {
    // Keeps what the callback saw, so the test can tell that the plug-in data was in place before
    // create ran and not set afterwards.
    s_createdPluginData = state->m_pluginData;
    return ResultOk;
}

TEST_F(Graph, CreatedUnitsJoinTheSystemListsAndReleaseLeavesThem) {
    uint32_t tagged[2] = { OVRA_DSP_LISTED_TAG, 7 };
    uint32_t other[2] = { 0x50747356, 7 };
    struct Case {
        const char * name;
        void * data;
        bool withCreate;
        bool listed;
        bool dataInUnit;
    };
    // The second list takes a unit only if its user data starts with the tag and it has a create
    // callback. Apart from that, a name that starts with WINAMP, in capitals and complete, gets
    // the user data as its plug-in data.
    const Case cases[] = {
        { "plain", nullptr, true, false, false },
        { "tagged", tagged, true, true, false },
        { "tagged without create", tagged, false, false, false },
        { "other tag", other, true, false, false },
        { "WINAMP unit", other, true, false, true },
        { "WINAMP tagged", tagged, true, true, true },
        { "Winamp case", other, true, false, false },
        { "WINAM", other, true, false, false },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        DspDescription d = {};
        strcpy(d.m_name, c.name);
        d.m_userData = c.data;
        d.m_create = c.withCreate ? SeePluginData : nullptr;
        d.m_type = OVRA_DSP_TYPE_LISTED;
        s_createdPluginData = nullptr;
        DSPI * u = nullptr;
        ASSERT_EQ(m_system->createDSP(&d, &u), ResultOk);
        EXPECT_EQ(CountListed(&m_system->m_dspUnits, u), 1);
        EXPECT_EQ(CountListed(&m_system->m_type14Units, u), c.listed ? 1 : 0);
        EXPECT_EQ(u->m_state.m_pluginData, c.dataInUnit ? c.data : nullptr);
        EXPECT_EQ(s_createdPluginData, c.dataInUnit ? c.data : nullptr);
        // The false argument leaves the object in memory so that its list state can be checked;
        // OvraDelete below frees it.
        u->release(false);
        EXPECT_EQ(CountListed(&m_system->m_dspUnits, u), 0);
        EXPECT_EQ(CountListed(&m_system->m_type14Units, u), 0);
        EXPECT_EQ(u->m_listedRef, nullptr);
        OvraDelete(u);
    }
    // A refused creation leaves neither list holding the freed unit.
    DspDescription refused = {};
    refused.m_userData = tagged;
    refused.m_create = RefuseCreate;
    DSPI * u = nullptr;
    EXPECT_EQ(m_system->createDSP(&refused, &u), ResultOutOfMemory);
    EXPECT_TRUE(ListEmpty(&m_system->m_type14Units));
}

TEST(Units, AUnitOutlivingItsSystemLeavesItsLists) {
    OvraSystemHandle system = nullptr;
    ASSERT_EQ(OvraSystemCreate(&system), ResultOk);
    ASSERT_EQ(system->registerPlugins(), ResultOk);
    uint32_t tagged = OVRA_DSP_LISTED_TAG;
    DspDescription d = {};
    strcpy(d.m_name, "kept");
    d.m_userData = &tagged;
    d.m_create = SeePluginData;
    DSPI * u = nullptr;
    ASSERT_EQ(system->createDSP(&d, &u), ResultOk);
    ASSERT_NE(u->m_listedRef, nullptr);
    // The system goes first here. It must take the unit off its lists, which leaves the unit's
    // node pointing to itself.
    EXPECT_EQ(OvraSystemRelease(system), ResultOk);
    EXPECT_EQ(u->m_listedRef, nullptr);
    EXPECT_EQ(u->m_systemRef.m_node.m_next, &u->m_systemRef.m_node);
    // Cleared by hand so that the release does not reach into the system that is gone.
    u->m_system = nullptr;
    u->release(true);
}

float s_parameters[2];
OvraResult StoreParameter (DspState *, int index, float value) {
    s_parameters[index] = value;
    return ResultOk;
}
OvraResult ShowParameter (DspState *, int index, float * value, char * text) {
    *value = s_parameters[index];
    strcpy(text, "a value text of thirty letters");
    return ResultOk;
}

// A value out of range is clamped, 12 to 10, while an index out of range is an error and stores
// nothing. Calls whose callback is missing, such as reset, report that they are not supported.
TEST_F(Graph, ParametersAreCheckedClampedAndShown) {
    const DspParameterDesc parameters[] = {
        { 0.0f, 10.0f, 1.0f, "gain", "dB", "how loud" },
        { -1.0f, 1.0f, 0.0f, "pan", "", nullptr },
    };
    DspDescription d = {};
    d.m_numParameters = 2;
    d.m_paramDesc = parameters;
    d.m_setParameter = StoreParameter;
    d.m_getParameter = ShowParameter;
    DSPI * u = nullptr;
    ASSERT_EQ(m_system->createDSP(&d, &u), ResultOk);
    m_units.push_back(u);
    EXPECT_EQ(u->setParameter(0, 12.0f), ResultOk);
    EXPECT_EQ(s_parameters[0], 10.0f);
    EXPECT_EQ(u->setParameter(2, 0.0f), ResultInvalidParameter);
    EXPECT_EQ(u->setParameter(-1, 0.0f), ResultInvalidParameter);
    float value = 0.0f;
    char text[32];
    memset(text, 'x', sizeof(text));
    EXPECT_EQ(u->getParameter(0, &value, text, 32), ResultOk);
    EXPECT_EQ(value, 10.0f);
    // Only the first 16 characters are copied, although the caller offers 32, and no terminator
    // follows them: text[16] keeps its x. That is why the string is built with an explicit length.
    EXPECT_EQ(std::string(text, 16), "a value text of ");
    EXPECT_EQ(text[16], 'x');
    EXPECT_EQ(u->getParameter(2, &value, text, 32), ResultInvalidParameter);
    char name[16], label[16], description[8];
    float low = 0.0f, high = 0.0f;
    EXPECT_EQ(u->getParameterInfo(0, name, label, description, sizeof(description), &low, &high), ResultOk);
    EXPECT_STREQ(name, "gain");
    EXPECT_STREQ(label, "dB");
    // The eight letters of the text need nine bytes, so the last one is cut to fit the terminator
    // into 8. A null description reads as empty.
    EXPECT_STREQ(description, "how lou");
    EXPECT_EQ(high, 10.0f);
    EXPECT_EQ(u->getParameterInfo(1, name, label, description, sizeof(description), &low, &high), ResultOk);
    EXPECT_STREQ(description, "");
    EXPECT_EQ(low, -1.0f);
    EXPECT_EQ(u->getParameterInfo(2, name, label, description, sizeof(description), &low, &high), ResultInvalidParameter);
    int count = 0;
    EXPECT_EQ(u->getNumParameters(&count), ResultOk);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(u->reset(), ResultNotSupported);
    EXPECT_EQ(u->showConfigDialog(nullptr, 1), ResultNotSupported);
    void * data = nullptr;
    EXPECT_EQ(u->setUserData(&count), ResultOk);
    EXPECT_EQ(u->getUserData(&data), ResultOk);
    EXPECT_EQ(data, &count);
    EXPECT_EQ(u->getUserData(nullptr), ResultInvalidParameter);
}

// Two mixes of 64 frames go into a ring of 100, so the write position ends at 128 - 100 = 28.
// Frames 0 to 27 hold the end of the second mix, 28 to 63 what is left of the first, and 64 to 99
// the start of the second. Samples are interleaved, hence the factor of 2.
TEST_F(Graph, TheHistoryKeepsTheLatestFramesInARing) {
    Source source = { 0.5f, 0 };
    DSPI * s = unit("source", &source, 2);
    ASSERT_EQ(m_root->addInput(s, nullptr), ResultOk);
    ASSERT_EQ(s->startHistory(100), ResultOk);
    mix(64);
    source.m_value = 0.75f;
    mix(64);
    float * history = nullptr;
    uint32_t position = 0, length = 0;
    ASSERT_EQ(s->getHistory(&history, &position, &length), ResultOk);
    EXPECT_EQ(length, 100u);
    EXPECT_EQ(position, 28u);
    EXPECT_EQ(history[0], 0.75f); // wrapped
    EXPECT_EQ(history[2 * 27 + 1], 0.75f);
    EXPECT_EQ(history[2 * 28], 0.5f);
    EXPECT_EQ(history[2 * 63 + 1], 0.5f);
    EXPECT_EQ(history[2 * 64], 0.75f);
    ASSERT_EQ(s->stopHistory(), ResultOk);
    EXPECT_EQ(s->getHistory(&history, nullptr, nullptr), ResultOk);
    EXPECT_EQ(history, nullptr);
    // One more mix after the ring is gone, to show that the unit runs on without it.
    mix(64);
}

} // namespace

// The sound card's float to 16-bit conversion, four at a time or one by one,
// clips and truncates alike: the table's last values fall in the remainder.
TEST(DSPSoundCardConversion, VectorAndPlainPathsStoreTheSameSamples) {
    const float nan = std::nanf(""), inf = INFINITY;
    static const struct {
        float in;
        int16_t out;
    } s_cases[] = {
        { 0.0f, 0 },
        { 0.5f, 16384 },
        { -0.5f, -16384 },
        { 32767.5f / 32768, 32767 }, // at or above the top: the top
        { 32766.75f / 32768, 32766 }, // truncated, not rounded
        { -32767.75f / 32768, -32767 }, // truncated toward zero
        { 1.0f, 32767 },
        { -1.0f, -32768 },
        { 2.0f, 32767 },
        { -3.0f, -32768 },
        { inf, 32767 },
        { -inf, -32768 },
        { nan, 0 }, // the low half of the out-of-range value
        { 1e-40f, 0 },
        { -0.00001f, 0 },
    };
    // Fifteen samples make three groups of four for the vector code and leave the last three, NaN
    // among them, to the plain loop.
    const uint32_t count = sizeof(s_cases) / sizeof(s_cases[0]);
    std::vector<float> in;
    for (const auto & c : s_cases)
        in.push_back(c.in);
    for (bool vector : { false, true }) {
        SCOPED_TRACE(vector ? "vector" : "plain");
        OsSetVectorPaths(vector);
        // The filler is not among the expected values, so a sample that was not stored is noticed.
        std::vector<int16_t> out(count, 0x5555);
        ASSERT_EQ(ConvertFromFloat(out.data(), in.data(), count, FormatPcm16), ResultOk);
        for (uint32_t i = 0; i < count; ++i)
            EXPECT_EQ(out[i], s_cases[i].out) << "sample " << i << " (" << s_cases[i].in << ")";
    }
    OsSetVectorPaths(true);
}
