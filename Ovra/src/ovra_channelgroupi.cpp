/*
 * Keeps the tree of channel groups and the lists of sound groups. A setter writes the group's own
 * value, recomputes the effective values from there down the tree, and then has ChannelApplyGroup
 * send the result to the voices of the channels below. Creating a group links it into the system's
 * list and, where the system has a target unit for groups, gives it a mixing unit of its own;
 * release undoes both and hands children and channels to the master group. Sound group lists
 * change under the process-wide sound lock.
 */
#include "Ovra/src/ovra_channelgroupi.h"
#include "Ovra/src/ovra_channeli.h"
#include "Ovra/src/ovra_dspi.h"
#include "Ovra/src/ovra_output.h"
#include "Ovra/src/ovra_soundi.h"
#include "Ovra/src/ovra_systemi.h"

using namespace ovra;

namespace {

// The cast holds only while m_node is the first member of ChannelGroupI and the class has no
// virtual method; a field put before it would make the list walks here read from the wrong
// address.
ChannelGroupI * GroupOf (ListNode * node) {
    return reinterpret_cast<ChannelGroupI *>(node);
}

} // namespace

ChannelGroupI::ChannelGroupI() {
    ListInit(&m_node);
    ListInit(&m_children);
    ListInit(&m_channels);
}

OvraResult ovra::ChannelGroupCreate(SystemI * system, const char * name, ChannelGroupI ** outGroup) {
    if (!outGroup)
        return ResultInvalidParameter;
    *outGroup = nullptr;
    ChannelGroupI * group = OvraNew<ChannelGroupI>();
    if (!group)
        return ResultOutOfMemory;
    // Linked and given its system before anything further can fail, so that the error paths below
    // can end with release(), which unlinks the node and copes with a missing name or unit.
    ListInsertAfter(&system->m_channelGroups, &group->m_node);
    group->m_system = system;
    if (name) {
        group->m_name = StrDup(name);
        if (!group->m_name) {
            group->release();
            return ResultOutOfMemory;
        }
    }
    if (system->m_channelGroupTarget) {
        DspDescription d = {};
        StrCopy(d.m_name, "ChannelGroup");
        if (name) {
            StrCat(d.m_name, ":");
            StrCatN(d.m_name, name, OVRA_GROUP_UNIT_NAME_CHARS);
        }
        d.m_version = OVRA_OUTPUT_VERSION;
        DSPI * unit = OvraNew<DSPI>();
        OvraResult result = unit ? unit->init(system, &d) : ResultOutOfMemory;
        if (result == ResultOk) {
            unit->m_defaultFrequency = (float)system->m_outputRate;
            unit->m_flags |= OVRA_DSP_ACTIVE;
            // Head and target start as one unit. It is stored before addInput is tried, so that a
            // failure there leaves release() to free it, while a unit whose init failed is deleted
            // here and never reaches the group.
            group->m_dspHead = group->m_dspTarget = unit;
            result = system->m_channelGroupTarget->addInput(unit, nullptr);
        } else {
            OvraDelete(unit);
        }
        if (result != ResultOk) {
            group->release();
            return result;
        }
    }
    if (name && system->m_output && StrCmp(name, "music") == 0)
        system->m_output->m_musicGroup = group;
    *outGroup = group;
    return ResultOk;
}

void ChannelGroupI::propagateVolume() {
    // The parent's effective volume must already be up to date, which is why the walk goes from
    // the changed group downwards. A group at 0.5 under a parent whose effective volume is 0.5
    // comes out at 0.25.
    m_effectiveVolume = (m_parent ? m_parent->m_effectiveVolume : 1.0f) * m_volume;
    for (ListNode * node = m_children.m_next; node != &m_children; node = node->m_next)
        GroupOf(node)->propagateVolume();
}

void ChannelGroupI::propagatePitch() {
    m_effectivePitch = (m_parent ? m_parent->m_effectivePitch : 1.0f) * m_pitch;
    for (ListNode * node = m_children.m_next; node != &m_children; node = node->m_next)
        GroupOf(node)->propagatePitch();
}

void ChannelGroupI::propagatePause(bool value, bool store) {
    if (store)
        m_paused = value;
    // Only the group that was asked stores the value. Those below keep their own m_paused and
    // merely take on the parent's effective state, so resuming the parent does not resume a child
    // that was paused by itself.
    m_effectivePaused = m_paused || (m_parent && m_parent->m_effectivePaused);
    for (ListNode * node = m_children.m_next; node != &m_children; node = node->m_next)
        GroupOf(node)->propagatePause(value, false);
}

void ChannelGroupI::propagateMute(bool value, bool store) {
    if (store)
        m_mute = value;
    m_effectiveMute = m_mute || (m_parent && m_parent->m_effectiveMute);
    for (ListNode * node = m_children.m_next; node != &m_children; node = node->m_next)
        GroupOf(node)->propagateMute(value, false);
}

namespace {

// The channels of a group and of the groups below it take its new state.
void ApplyToChannels (ChannelGroupI * group) {
    for (ListNode * node = group->m_channels.m_next; node != &group->m_channels; node = node->m_next)
        ChannelApplyGroup(reinterpret_cast<ChannelGroupLink *>(node)->m_channel);
    for (ListNode * node = group->m_children.m_next; node != &group->m_children; node = node->m_next)
        ApplyToChannels(GroupOf(node));
}

} // namespace

OvraResult ChannelGroupI::setVolume(float volume) {
    m_volume = volume;
    propagateVolume();
    ApplyToChannels(this);
    return ResultOk;
}

OvraResult ChannelGroupI::setPitch(float pitch) {
    m_pitch = pitch;
    propagatePitch();
    ApplyToChannels(this);
    return ResultOk;
}

OvraResult ChannelGroupI::setPaused(bool paused) {
    propagatePause(paused, true);
    ApplyToChannels(this);
    return ResultOk;
}

OvraResult ChannelGroupI::setMute(bool mute) {
    propagateMute(mute, true);
    ApplyToChannels(this);
    return ResultOk;
}

OvraResult ChannelGroupI::addGroup(ChannelGroupI * child) {
    if (!child || child == this)
        return ResultInvalidParameter;
    // Meeting child on the way up to the root means this group already lies under it; linking the
    // two would close a ring in which the recursive walks never end.
    for (ChannelGroupI * up = m_parent; up; up = up->m_parent) {
        if (up == child)
            return ResultInvalidParameter; // a group never becomes its own descendant
    }
    ListRemove(&child->m_node);
    if (child->m_dspHead)
        child->m_dspHead->disconnectAll(false, true);
    ListInsertBefore(&m_children, &child->m_node);
    if (m_dspTarget && child->m_dspHead) {
        OvraResult result = m_dspTarget->addInput(child->m_dspHead, nullptr);
        if (result != ResultOk)
            return result;
    }
    child->m_parent = this;
    // These read m_parent, so they follow its change. store is false because the child's own
    // settings do not alter, only what they combine to under the new parent.
    child->propagatePause(child->m_paused, false);
    child->propagateMute(child->m_mute, false);
    child->propagateVolume();
    child->propagatePitch();
    ApplyToChannels(child);
    return ResultOk;
}

OvraResult ChannelGroupI::releaseUnits() {
    if (m_dspTarget && m_dspTarget != m_dspHead)
        m_dspTarget->release(true);
    if (m_dspHead)
        m_dspHead->release(true);
    m_dspHead = m_dspTarget = nullptr;
    return ResultOk;
}

OvraResult ChannelGroupI::release() {
    if (m_system && this == m_system->m_masterChannelGroup)
        return ResultInvalidHandle;
    // Its channels go on in the master group.
    while (!ListEmpty(&m_channels))
        ChannelSetChannelGroup(reinterpret_cast<ChannelGroupLink *>(m_channels.m_next)->m_channel, nullptr);
    // The units go only after the channels have left, as moving a voice to another group works
    // with the old group's head.
    releaseUnits();
    ChannelGroupI * master = m_system ? m_system->m_masterChannelGroup : nullptr;
    while (!ListEmpty(&m_children)) {
        // Both ways take the child out of m_children, which is what ends the loop. Without a
        // master group the child goes back to the system's list as a root.
        ChannelGroupI * child = GroupOf(m_children.m_next);
        if (master) {
            master->addGroup(child);
        } else {
            ListRemove(&child->m_node);
            if (m_system)
                ListInsertAfter(&m_system->m_channelGroups, &child->m_node);
            child->m_parent = nullptr;
        }
    }
    if (m_system && m_system->m_output && m_system->m_output->m_musicGroup == this)
        m_system->m_output->m_musicGroup = nullptr;
    if (m_name)
        OVRA_FREE(m_name);
    ListRemove(&m_node);
    OvraDelete(this);
    return ResultOk;
}

OvraResult ChannelGroupI::releaseMaster() {
    releaseUnits();
    // The children stay with the system's list, released after the master.
    while (!ListEmpty(&m_children)) {
        ChannelGroupI * child = GroupOf(m_children.m_next);
        ListRemove(&child->m_node);
        ListInsertAfter(&m_system->m_channelGroups, &child->m_node);
        child->m_parent = nullptr;
    }
    if (m_name)
        OVRA_FREE(m_name);
    ListRemove(&m_node);
    OvraDelete(this);
    return ResultOk;
}

SoundGroupI::SoundGroupI() {
    ListInit(&m_node);
    ListInit(&m_sounds);
}


// The pointer is kept in the scope, so the destructor leaves the same lock the constructor
// entered, or none if there was none then. Scopes nest: SoundGroupI::release holds one while add
// opens another, so the lock must admit its own thread again.
SoundLockScope::SoundLockScope()
    : m_lock(OvraGlobals()->m_soundLock) {
    if (m_lock)
        OsCriticalSectionEnter(m_lock);
}

SoundLockScope::~SoundLockScope() {
    if (m_lock)
        OsCriticalSectionLeave(m_lock);
}

OvraResult ovra::SoundGroupCreate(SystemI * system, const char * name, SoundGroupI ** outGroup) {
    if (!outGroup)
        return ResultInvalidParameter;
    *outGroup = nullptr;
    SoundGroupI * group = OvraNew<SoundGroupI>();
    if (!group)
        return ResultOutOfMemory;
    SoundLockScope scope;
    ListInsertAfter(&system->m_soundGroups, &group->m_node);
    group->m_system = system;
    if (name) {
        group->m_name = StrDup(name);
        if (!group->m_name) {
            group->release();
            return ResultOutOfMemory;
        }
    }
    *outGroup = group;
    return ResultOk;
}

void SoundGroupI::add(SoundGroupMember * member) {
    SoundLockScope scope;
    ListRemove(&member->m_node);
    ListInsertBefore(&m_sounds, &member->m_node);
    member->m_group = this;
}

OvraResult SoundGroupI::countPlaying(int * outCount) const {
    if (!outCount)
        return ResultInvalidParameter;
    int count = 0;
    // Counted afresh from the used channels rather than taken from m_playingCounter. Channels that
    // play a unit have no sound and do not count, and before the system has channels the answer is
    // 0.
    if (m_system && m_system->m_channels) {
        SoundLockScope scope;
        const ListNode * head = &m_system->m_usedChannels;
        for (const ListNode * node = head->m_next; node != head; node = node->m_next) {
            const auto * channel = reinterpret_cast<const ChannelI *>(node);
            if (channel->m_real && channel->m_sound && channel->m_sound->m_group.m_group == this)
                ++count;
        }
    }
    *outCount = count;
    return ResultOk;
}

OvraResult SoundGroupI::release() {
    SoundLockScope scope;
    SoundGroupI * master = m_system ? m_system->m_masterSoundGroup : nullptr;
    while (!ListEmpty(&m_sounds)) {
        auto * member = reinterpret_cast<SoundGroupMember *>(m_sounds.m_next);
        ListRemove(&member->m_node);
        member->m_group = nullptr;
        if (master && master != this)
            master->add(member);
    }
    if (m_name)
        OVRA_FREE(m_name);
    ListRemove(&m_node);
    OvraDelete(this);
    return ResultOk;
}
