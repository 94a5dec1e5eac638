/*
 * Runs a system on a test output and checks which reverb settings are stored, which reach the
 * output and which are refused. Each test calls start with its channel count; start registers an
 * output whose reverb callback is TakeReverb, which leaves a call count and the last room value in
 * two file-level variables. The tests then set records through the system and read them back from
 * its ambient reverb, or link 3D reverbs into the system's list by hand and release them.
 */
#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_output.h"
#include "Ovra/src/ovra_pluginfactory.h"
#include "Ovra/src/ovra_reverbi.h"
#include "Ovra/src/ovra_systemi.h"
#include <gtest/gtest.h>

using namespace ovra;

namespace {

constexpr int REVERB_OUTPUT_TYPE = 12; // a type no built-in output has
int s_reverbCalls = 0;
// Starts above 0, the highest room value the clamp lets through, so a 0 seen later came from the
// callback.
int32_t s_lastRoom = 1;

OvraResult TakeReverb (OutputState *, const void * properties) {
    ++s_reverbCalls;
    s_lastRoom = static_cast<const ReverbEnvironment *>(properties)->m_room;
    return ResultOk;
}

class Reverb : public ::testing::Test {
protected:
    // The output is registered and selected before init, because init already sends it reverb
    // properties. A failed assertion in here returns only from start, not from the test that
    // called it.
    void start (int channels) {
        s_reverbCalls = 0;
        ASSERT_EQ(OvraSystemCreate(&m_system), ResultOk);
        ASSERT_EQ(m_system->registerPlugins(), ResultOk);
        OutputDescription d = {};
        d.m_name = "Test Reverb Output";
        d.m_type = REVERB_OUTPUT_TYPE;
        d.m_setReverbProperties = TakeReverb;
        ASSERT_EQ(m_system->pluginFactory()->registerOutput(&d, sizeof(d), nullptr, nullptr), ResultOk);
        ASSERT_EQ(OvraSystemSetOutput(m_system, REVERB_OUTPUT_TYPE), ResultOk);
        ASSERT_EQ(OvraSystemInit(m_system, channels, 0, nullptr), ResultOk);
    }
    void TearDown () override { EXPECT_EQ(OvraSystemRelease(m_system), ResultOk); }
    OvraSystemHandle m_system = nullptr;
};

TEST_F(Reverb, EnvironmentsAreClampedAndTheAmbientOneReachesTheOutput) {
    start(4);
    // Init gives both system reverbs the defaults: the output hears the
    // ambient one's four instances only.
    EXPECT_EQ(s_reverbCalls, 5);
    // Three fields lie above their limits: room 500 is stored as 0, decay time 50 as 20 and
    // environment 30 as 25.
    ReverbEnvironment record = ReverbEnvironmentDefaults();
    record.m_instance = 2;
    record.m_room = 500;
    record.m_decayTime = 50.0f;
    record.m_environment = 30;
    ASSERT_EQ(m_system->setAmbientReverbProperties(&record), ResultOk);
    EXPECT_EQ(s_lastRoom, 0);
    ReverbEnvironment stored = {};
    // The instance goes in with the record and picks which environment is read back.
    stored.m_instance = 2;
    ASSERT_EQ(m_system->m_ambientReverb.getEnvironment(&stored), ResultOk);
    EXPECT_EQ(stored.m_room, 0);
    EXPECT_EQ(stored.m_decayTime, 20.0f);
    EXPECT_EQ(stored.m_environment, 25);
    // The 3D-mix reverb accepts the same record without telling the output, so the count must
    // stand still.
    int calls = s_reverbCalls;
    ASSERT_EQ(m_system->set3DMixReverbProperties(&record), ResultOk);
    EXPECT_EQ(s_reverbCalls, calls);
    // Instances run from 0 to 3, so 4 is refused when setting and -1 when reading.
    record.m_instance = 4;
    EXPECT_EQ(m_system->setAmbientReverbProperties(&record), ResultReverbInstance);
    stored.m_instance = -1;
    EXPECT_EQ(m_system->m_ambientReverb.getEnvironment(&stored), ResultReverbInstance);
}

TEST_F(Reverb, OnlyInstanceZeroKeepsSourceProperties) {
    start(4);
    ReverbI & reverb = m_system->m_ambientReverb;
    ReverbSource source = {};
    // With four channels the source entries are 0 to 3: entry 3 is the last one and holds the
    // defaults, entry 4 is refused.
    ASSERT_EQ(reverb.getSource(0, 3, &source, nullptr), ResultOk);
    EXPECT_EQ(source.m_flags, 15u);
    EXPECT_EQ(source.m_occlusionRoomRatio, 1.5f);
    EXPECT_EQ(reverb.getSource(1, 0, &source, nullptr), ResultReverbInstance);
    EXPECT_EQ(reverb.getSource(0, 4, &source, nullptr), ResultInvalidParameter);
    ASSERT_EQ(reverb.setReverbMix(0, 1, 0.25f), ResultOk);
    float mix = 0.0f;
    ASSERT_EQ(reverb.getReverbMix(0, 1, &mix), ResultOk);
    EXPECT_EQ(mix, 0.25f);
    EXPECT_EQ(reverb.getReverbMix(0, 1, nullptr), ResultInvalidParameter);
}

TEST_F(Reverb, ASystemOfNoChannelsHasAnEmptySourceTable) {
    // With no channels even entry 0 lies outside the table, while the ambient 3D properties still
    // work.
    start(0);
    ReverbSource source = {};
    EXPECT_EQ(m_system->m_ambientReverb.getSource(0, 0, &source, nullptr), ResultInvalidParameter);
    ReverbEnvironment record = ReverbEnvironmentDefaults();
    record.m_environment = 3;
    ASSERT_EQ(m_system->setAmbient3DReverbProperties(&record), ResultOk);
    EXPECT_TRUE(m_system->m_reverbs3dActive);
    EXPECT_EQ(m_system->getAmbient3DReverbProperties(nullptr), ResultInvalidParameter);
}

TEST_F(Reverb, TheLastThreeDimensionalReverbOfAKindHandsTheSystemsStatesBack) {
    start(2);
    ReverbEnvironment record = ReverbEnvironmentDefaults();
    record.m_environment = 3;
    ASSERT_EQ(m_system->setAmbient3DReverbProperties(&record), ResultOk);
    ReverbI * room = OvraNew<ReverbI>();
    ReverbI * hall = OvraNew<ReverbI>();
    ASSERT_TRUE(room && hall);
    ASSERT_EQ(room->init(m_system, true, 1), ResultOk);
    ASSERT_EQ(hall->init(m_system, true, 2), ResultOk);
    ListInsertBefore(&m_system->m_reverbs3d, &room->m_node);
    ListInsertBefore(&m_system->m_reverbs3d, &hall->m_node);
    // While a kind-1 reverb mixes, the 3D-mix reverb is not the system's.
    m_system->m_mixReverb.m_systemReverb = false;
    // The only kind-2 reverb goes first: that clears the active flag but leaves the 3D-mix reverb
    // alone, since a kind-1 reverb is still listed.
    ASSERT_EQ(hall->release(true), ResultOk);
    EXPECT_FALSE(m_system->m_reverbs3dActive);
    EXPECT_FALSE(m_system->m_mixReverb.m_systemReverb);
    ASSERT_EQ(room->release(true), ResultOk);
    EXPECT_TRUE(m_system->m_mixReverb.m_systemReverb);
    EXPECT_TRUE(ListEmpty(&m_system->m_reverbs3d));
    // The system's own reverbs are not of that list: a new start of the
    // ambient reverb leaves the ambient 3D properties' flag as it is.
    ASSERT_EQ(m_system->setAmbient3DReverbProperties(&record), ResultOk);
    ASSERT_EQ(m_system->m_ambientReverb.init(m_system, false, 0), ResultOk);
    EXPECT_TRUE(m_system->m_reverbs3dActive);
}

} // namespace
