// Channel groups: a tree whose volume, pitch, pause and mute combine down
// to its members, each group mixing into a DSP unit of its own; and sound
// groups, which cap how many of their sounds may be heard.
#pragma once
#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_memory.h"
#include "Ovra/src/ovra_os.h"
#include <cstdint>

struct SystemI;

namespace ovra {

class DSPI;

constexpr int OVRA_GROUP_UNIT_NAME_CHARS = 18;

class ChannelGroupI {
public:
    ChannelGroupI();
    ChannelGroupI(const ChannelGroupI &) = delete;
    ChannelGroupI & operator= (const ChannelGroupI &) = delete;

    OvraResult addGroup (ChannelGroupI * child);
    // Hands the children to the master group and frees the group; the
    // master group itself answers 36.
    OvraResult release ();
    // The master group's own end, at close.
    OvraResult releaseMaster ();
    OvraResult setVolume (float volume);
    OvraResult setPitch (float pitch);
    OvraResult setPaused (bool paused);
    OvraResult setMute (bool mute);

    ListNode m_node; // the system's group list or the parent's children
    SystemI * m_system = nullptr;
    DSPI * m_dspHead = nullptr;
    DSPI * m_dspTarget = nullptr;
    ChannelGroupI * m_parent = nullptr;
    ListNode m_children;
    ListNode m_channels;
    char * m_name = nullptr;
    float m_volume = 1.0f;
    float m_effectiveVolume = 1.0f;
    float m_directOcclusion = 0.0f;
    float m_reverbOcclusion = 0.0f;
    float m_directTransmission = 1.0f;
    float m_reverbTransmission = 1.0f;
    float m_pitch = 1.0f;
    float m_effectivePitch = 1.0f;
    bool m_mute = false;
    bool m_paused = false;
    bool m_effectiveMute = false;
    bool m_effectivePaused = false;

    void propagateVolume ();
    void propagatePitch ();
    void propagatePause (bool value, bool store);
    void propagateMute (bool value, bool store);

private:
    OvraResult releaseUnits ();
};

[[nodiscard]] OvraResult ChannelGroupCreate (SystemI * system, const char * name, ChannelGroupI ** outGroup);

// Holds the process-wide sound lock, once the first init has made it,
// for the scope's life.
class SoundLockScope {
public:
    SoundLockScope();
    ~SoundLockScope();
    SoundLockScope(const SoundLockScope &) = delete;
    SoundLockScope & operator= (const SoundLockScope &) = delete;

private:
    OsCriticalSection * m_lock;
};

class SoundGroupI;

// What a sound keeps of its group: its place in the group's list.
struct SoundGroupMember {
    ListNode m_node = { &m_node, &m_node };
    SoundGroupI * m_group = nullptr;
};

class SoundGroupI {
public:
    SoundGroupI();
    SoundGroupI(const SoundGroupI &) = delete;
    SoundGroupI & operator= (const SoundGroupI &) = delete;
    // The group's sounds go to the master group; the master's own (at
    // close) are unlinked, so that no sound points at a freed group.
    OvraResult release ();
    void add (SoundGroupMember * member);
    // The channels playing the group's sounds, summed over its sounds; 37
    // for a null out.
    OvraResult countPlaying (int * outCount) const;

    ListNode m_node;
    SystemI * m_system = nullptr;
    ListNode m_sounds;
    char * m_name = nullptr;
    int32_t m_maxAudible = -1;
    int32_t m_behaviour = 0;
    int32_t m_playingCounter = 0;
    // The fade pass's count of the group's channels so far.
    int32_t m_fadeCounter = 0;
    float m_fadeTime = 0.0f;
    float m_volume = 1.0f;
};

[[nodiscard]] OvraResult SoundGroupCreate (SystemI * system, const char * name, SoundGroupI ** outGroup);

} // namespace ovra
