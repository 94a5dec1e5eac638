// Reverb objects: four instances of stored room properties each, with a
// per-channel table of source properties on instance 0. The system's
// ambient reverb hands its properties to an output with hardware reverb.
#pragma once
#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_memory.h"
#include <cstdint>

struct SystemI;

namespace ovra {

struct DSPConnectionI;
class DSPI;

constexpr int OVRA_REVERB_INSTANCES = 4;

// One instance's room properties. m_instance is part of the data and tells setEnvironment and
// getEnvironment which slot is meant.
struct ReverbEnvironment {
    int32_t m_instance;
    int32_t m_environment;
    float m_environmentSize;
    float m_environmentDiffusion;
    int32_t m_room;
    int32_t m_roomHF;
    int32_t m_roomLF;
    float m_decayTime;
    float m_decayHFRatio;
    float m_decayLFRatio;
    int32_t m_reflections;
    float m_reflectionsDelay;
    float m_reflectionsPan[3];
    int32_t m_reverb;
    float m_reverbDelay;
    float m_reverbPan[3];
    float m_echoTime;
    float m_echoDepth;
    float m_modulationTime;
    float m_modulationDepth;
    float m_airAbsorptionHF;
    float m_hfReference;
    float m_lfReference;
    float m_roomRolloffFactor;
    float m_diffusion;
    float m_density;
    uint32_t m_flags;
};
// 25 single fields and two vectors of three make 31 four-byte values without padding. The output's
// callback gets a pointer to this struct, so adding or moving a field changes what it reads.
static_assert(sizeof(ReverbEnvironment) == 31 * 4);

struct ReverbSource {
    int32_t m_direct;
    int32_t m_directHF;
    int32_t m_room;
    int32_t m_roomHF;
    int32_t m_obstruction;
    float m_obstructionLFRatio;
    int32_t m_occlusion;
    float m_occlusionLFRatio;
    float m_occlusionRoomRatio;
    float m_occlusionDirectRatio;
    int32_t m_exclusion;
    float m_exclusionLFRatio;
    int32_t m_outsideVolumeHF;
    float m_dopplerFactor;
    float m_rolloffFactor;
    float m_roomRolloffFactor;
    float m_airAbsorptionFactor;
    uint32_t m_flags;
};
// Holds the record to 18 four-byte fields with no padding.
static_assert(sizeof(ReverbSource) == 18 * 4);

ReverbEnvironment ReverbEnvironmentDefaults ();
ReverbSource ReverbSourceDefaults ();
ReverbEnvironment ReverbEnvironmentClamped (const ReverbEnvironment & record);

class ReverbI {
public:
    ReverbI();
    // Passes false because the object is already being destroyed and must not be deleted a second
    // time.
    ~ReverbI() { release(false); }
    // Copying is barred because two objects would then free the same table and units and share one
    // list link.
    ReverbI(const ReverbI &) = delete;
    ReverbI & operator= (const ReverbI &) = delete;

    [[nodiscard]] OvraResult init (SystemI * system, bool is3d, int kind);
    OvraResult setEnvironment (const ReverbEnvironment * record);
    OvraResult getEnvironment (ReverbEnvironment * record) const;
    OvraResult getSource (int instance, int channel, ReverbSource * outRecord, DSPConnectionI ** outConnection) const;
    OvraResult setSource (int instance, int channel, const ReverbSource * record, DSPConnectionI * connection);
    OvraResult setReverbMix (int instance, int channel, float level);
    OvraResult getReverbMix (int instance, int channel, float * outLevel) const;
    OvraResult reapply (bool systemReverb);
    OvraResult release (bool freeObject);

    struct SourceEntry {
        ReverbSource m_record;
        // Not owned: release frees the table without touching the connections.
        DSPConnectionI * m_connection;
        float m_mix;
    };
    struct Instance {
        // Owned by the instance; ReverbI::release releases it and clears the pointer.
        DSPI * m_unit;
        // An array of m_sourceCount entries, indexed by channel. init allocates it for instance 0
        // only.
        SourceEntry * m_sources;
        ReverbEnvironment m_environment;
    };

    // Must stay the first member, because release casts list nodes straight to ReverbI.
    ListNode m_node;
    Instance m_instances[OVRA_REVERB_INSTANCES] = {};
    // Null until init, so an environment set earlier is only stored.
    SystemI * m_system = nullptr;
    float m_position[3] = {};
    float m_minDistance = 0.0f;
    float m_maxDistance = 0.0f;
    float m_mixLevel = 0.0f;
    // init works this out from the object's address in the system; reapply overwrites it with its
    // argument.
    bool m_systemReverb = false;
    bool m_is3d = false;
    // release looks for the values 1 and 2 among the listed reverbs to decide what to restore.
    int32_t m_kind = 0;
    // Zero whenever there is no table, which makes checkSource refuse every channel.
    int32_t m_sourceCount = 0;

private:
    OvraResult checkSource (int instance, int channel) const;
};

} // namespace ovra
