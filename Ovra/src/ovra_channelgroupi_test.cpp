/*
 * Checks the channel and sound groups through a real system: each test gets one that uses a test
 * output registered for it, and releases it afterwards. The tests read the groups' fields directly
 * to see names, units, tree links and effective values after groups are made, nested and released,
 * and after the system is closed.
 */
#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_channelgroupi.h"
#include "Ovra/src/ovra_dspi.h"
#include "Ovra/src/ovra_output.h"
#include "Ovra/src/ovra_pluginfactory.h"
#include "Ovra/src/ovra_systemi.h"
#include <cstring>
#include <gtest/gtest.h>

using namespace ovra;

namespace {

constexpr int GROUP_OUTPUT_TYPE = 2;

class Groups : public ::testing::Test {
protected:
    void SetUp () override {
        ASSERT_EQ(OvraSystemCreate(&m_system), ResultOk);
        ASSERT_EQ(m_system->registerPlugins(), ResultOk);
        // Only the name and the type are filled in; everything else in the description stays zero.
        OutputDescription d = {};
        d.m_name = "Test Group Output";
        d.m_type = GROUP_OUTPUT_TYPE;
        ASSERT_EQ(m_system->pluginFactory()->registerOutput(&d, sizeof(d), nullptr, nullptr), ResultOk);
        ASSERT_EQ(OvraSystemSetOutput(m_system, GROUP_OUTPUT_TYPE), ResultOk);
        ChannelGroupI * group = nullptr;
        // Tried between choosing the output and init: groups cannot be made until the system is
        // initialised.
        EXPECT_EQ(m_system->createChannelGroup("early", &group), ResultNotInitialised);
        ASSERT_EQ(OvraSystemInit(m_system, 4, 0, nullptr), ResultOk);
    }
    void TearDown () override { EXPECT_EQ(OvraSystemRelease(m_system), ResultOk); }
    OvraSystemHandle m_system = nullptr;
};

TEST_F(Groups, AGroupMixesIntoAUnitNamedAfterIt) {
    ChannelGroupI * master = nullptr;
    ASSERT_EQ(m_system->getMasterChannelGroup(&master), ResultOk);
    EXPECT_STREQ(master->m_name, "Ovra master group");
    EXPECT_STREQ(master->m_dspHead->m_description.m_name, "ChannelGroup:Ovra master group");
    EXPECT_STREQ(m_system->m_masterSoundGroup->m_name, "Ovra master group");
    EXPECT_EQ(master->release(), ResultInvalidHandle);

    ChannelGroupI * music = nullptr;
    ChannelGroupI * other = nullptr;
    ASSERT_EQ(m_system->createChannelGroup("music", &music), ResultOk);
    EXPECT_EQ(m_system->m_output->m_musicGroup, music);
    ASSERT_EQ(m_system->createChannelGroup("Music", &other), ResultOk);
    EXPECT_EQ(m_system->m_output->m_musicGroup, music);
    ChannelGroupI * longName = nullptr;
    ASSERT_EQ(m_system->createChannelGroup("abcdefghijklmnopqrstuvwxyz0123", &longName), ResultOk);
    // 18 characters of the name are kept, a to r, after the 13 of the prefix.
    EXPECT_STREQ(longName->m_dspHead->m_description.m_name, "ChannelGroup:abcdefghijklmnopqr");
    int inputs = 0;
    ASSERT_EQ(m_system->m_channelGroupTarget->getNumInputs(&inputs, true), ResultOk);
    // The master group and the three made here all mix straight into the target, since a new group
    // has no parent until addGroup gives it one.
    EXPECT_EQ(inputs, 4);
    EXPECT_EQ(music->release(), ResultOk);
    EXPECT_EQ(m_system->m_output->m_musicGroup, nullptr);
    EXPECT_EQ(m_system->createChannelGroup("x", nullptr), ResultInvalidParameter);
}

TEST_F(Groups, ChildrenCombineWithTheirParentAndOutliveIt) {
    ChannelGroupI * parent = nullptr;
    ChannelGroupI * child = nullptr;
    ASSERT_EQ(m_system->createChannelGroup("parent", &parent), ResultOk);
    ASSERT_EQ(m_system->createChannelGroup("child", &child), ResultOk);
    ASSERT_EQ(parent->setVolume(0.5f), ResultOk);
    ASSERT_EQ(parent->setPaused(true), ResultOk);
    ASSERT_EQ(child->setVolume(0.5f), ResultOk);
    ASSERT_EQ(parent->addGroup(child), ResultOk);
    // 0.5 x 0.5 is exact in binary, so the floats can be compared for equality.
    EXPECT_EQ(child->m_effectiveVolume, 0.25f);
    EXPECT_TRUE(child->m_effectivePaused);
    EXPECT_FALSE(child->m_paused);
    // child already lies under parent, so this would close a ring.
    EXPECT_EQ(child->addGroup(parent), ResultInvalidParameter);
    ASSERT_EQ(parent->release(), ResultOk);
    EXPECT_EQ(child->m_parent, m_system->m_masterChannelGroup);
    // The released parent's factor and pause are gone: under the master group, at volume 1, the
    // child is back to its own 0.5 and not paused.
    EXPECT_EQ(child->m_effectiveVolume, 0.5f);
    EXPECT_FALSE(child->m_effectivePaused);
    DSPI * input = nullptr;
    ASSERT_EQ(m_system->m_masterChannelGroup->m_dspTarget->getInput(0, &input, nullptr, true), ResultOk);
    EXPECT_EQ(input, child->m_dspHead);
}

TEST_F(Groups, SoundGroupsStartWithoutALimit) {
    SoundGroupI * group = nullptr;
    ASSERT_EQ(m_system->createSoundGroup("effects", &group), ResultOk);
    EXPECT_EQ(group->m_maxAudible, -1);
    EXPECT_EQ(group->m_behaviour, 0);
    EXPECT_EQ(group->m_volume, 1.0f);
    EXPECT_EQ(m_system->createSoundGroup("x", nullptr), ResultInvalidParameter);
}

TEST_F(Groups, AReleasedSoundGroupHandsItsSoundsOnAndTheMasterLetsThemGo) {
    SoundGroupI * group = nullptr;
    ASSERT_EQ(m_system->createSoundGroup("effects", &group), ResultOk);
    // The members live on the stack, so the close below has to unlink them before the test
    // returns.
    SoundGroupMember first, second;
    group->add(&first);
    group->add(&second);
    ASSERT_EQ(group->release(), ResultOk);
    SoundGroupI * master = m_system->m_masterSoundGroup;
    EXPECT_EQ(first.m_group, master);
    EXPECT_EQ(second.m_group, master);
    // Handing over takes from the front and appends at the back, so the sounds keep their order.
    EXPECT_EQ(master->m_sounds.m_next, &first.m_node);
    EXPECT_EQ(first.m_node.m_next, &second.m_node);
    // At close the master's sounds are unlinked: a sound released after it
    // touches nothing freed.
    ASSERT_EQ(m_system->close(), ResultOk);
    EXPECT_EQ(first.m_group, nullptr);
    EXPECT_EQ(first.m_node.m_next, &first.m_node);
    EXPECT_EQ(second.m_node.m_prev, &second.m_node);
    // Removing a node that is linked to itself changes nothing.
    ListRemove(&second.m_node);
}

} // namespace
