/*
 * Stores reverb properties per instance and per channel, and passes the ambient reverb's
 * properties on to the output. init drops earlier state, gives all instances default properties
 * and builds the source table of instance 0; until then the source calls fail. Each environment
 * goes through setEnvironment, which limits it to its ranges, while the source calls share
 * checkSource. release undoes init, unlinks the reverb and, if it was in the system's 3D list,
 * updates the system's reverb state to match the reverbs that remain.
 */
#include "Ovra/src/ovra_reverbi.h"
#include "Ovra/src/ovra_output.h"
#include "Ovra/src/ovra_systemi.h"

using namespace ovra;

namespace {

// Requires low <= high. A NaN fails both comparisons and comes back unchanged.
template <class T>
T Clamp (T value, T low, T high) {
    return value < low ? low : (value > high ? high : value);
}

} // namespace

// Fields not named here, such as the pans, depths and m_density, stay zero from the initialiser.
// All defaults lie inside the ranges of ReverbEnvironmentClamped, so init stores them unaltered.
ReverbEnvironment ovra::ReverbEnvironmentDefaults() {
    ReverbEnvironment r = {};
    r.m_instance = 0;
    r.m_environment = -1;
    r.m_environmentSize = 7.5f;
    r.m_environmentDiffusion = 1.0f;
    r.m_room = -10000;
    r.m_roomHF = -10000;
    r.m_roomLF = 0;
    r.m_decayTime = 1.0f;
    r.m_decayHFRatio = 1.0f;
    r.m_decayLFRatio = 1.0f;
    r.m_reflections = -2602;
    r.m_reflectionsDelay = 0.007f;
    r.m_reverb = 200;
    r.m_reverbDelay = 0.011f;
    r.m_echoTime = 0.25f;
    r.m_modulationTime = 0.25f;
    r.m_airAbsorptionHF = -5.0f;
    r.m_hfReference = 5000.0f;
    r.m_lfReference = 250.0f;
    r.m_flags = 0x33F;
    return r;
}

ReverbSource ovra::ReverbSourceDefaults() {
    ReverbSource s = {};
    s.m_occlusionLFRatio = 0.25f;
    s.m_occlusionRoomRatio = 1.5f;
    s.m_occlusionDirectRatio = 1.0f;
    s.m_exclusionLFRatio = 1.0f;
    s.m_airAbsorptionFactor = 1.0f;
    s.m_flags = 15;
    return s;
}

// Works on a copy and pulls each value to its nearest limit, so a decay time of 50 becomes 20. The
// two pan vectors and the flags pass through unchanged.
ReverbEnvironment ovra::ReverbEnvironmentClamped(const ReverbEnvironment & in) {
    ReverbEnvironment r = in;
    r.m_instance = Clamp(r.m_instance, 0, 3);
    r.m_environment = Clamp(r.m_environment, -1, 25);
    r.m_environmentSize = Clamp(r.m_environmentSize, 1.0f, 100.0f);
    r.m_environmentDiffusion = Clamp(r.m_environmentDiffusion, 0.0f, 1.0f);
    r.m_room = Clamp(r.m_room, -10000, 0);
    r.m_roomHF = Clamp(r.m_roomHF, -10000, 0);
    r.m_roomLF = Clamp(r.m_roomLF, -10000, 0);
    r.m_decayTime = Clamp(r.m_decayTime, 0.1f, 20.0f);
    r.m_decayHFRatio = Clamp(r.m_decayHFRatio, 0.1f, 2.0f);
    r.m_decayLFRatio = Clamp(r.m_decayLFRatio, 0.1f, 2.0f);
    r.m_reflections = Clamp(r.m_reflections, -10000, 1000);
    r.m_reflectionsDelay = Clamp(r.m_reflectionsDelay, 0.0f, 0.3f);
    r.m_reverb = Clamp(r.m_reverb, -10000, 2000);
    r.m_reverbDelay = Clamp(r.m_reverbDelay, 0.0f, 0.1f);
    r.m_echoTime = Clamp(r.m_echoTime, 0.075f, 0.25f);
    r.m_echoDepth = Clamp(r.m_echoDepth, 0.0f, 1.0f);
    r.m_modulationTime = Clamp(r.m_modulationTime, 0.04f, 4.0f);
    r.m_modulationDepth = Clamp(r.m_modulationDepth, 0.0f, 1.0f);
    r.m_airAbsorptionHF = Clamp(r.m_airAbsorptionHF, -100.0f, 0.0f);
    r.m_hfReference = Clamp(r.m_hfReference, 1000.0f, 20000.0f);
    r.m_lfReference = Clamp(r.m_lfReference, 20.0f, 1000.0f);
    r.m_roomRolloffFactor = Clamp(r.m_roomRolloffFactor, 0.0f, 10.0f);
    r.m_diffusion = Clamp(r.m_diffusion, 0.0f, 100.0f);
    r.m_density = Clamp(r.m_density, 0.0f, 100.0f);
    return r;
}

// release judges whether the reverb is listed by comparing m_next with its own node, so the node
// must be set up before any release, the destructor's included.
ReverbI::ReverbI() {
    ListInit(&m_node);
}

OvraResult ReverbI::init(SystemI * system, bool is3d, int kind) {
    // Must come before m_system is replaced, because release unlinks the reverb from the system it
    // belonged to until now.
    release(false);
    m_system = system;
    m_kind = kind;
    for (int i = 0; i < OVRA_REVERB_INSTANCES; ++i) {
        ReverbEnvironment record = ReverbEnvironmentDefaults();
        // The number inside the record selects the slot in setEnvironment; without it, all four
        // passes would write slot 0.
        record.m_instance = i;
        setEnvironment(&record);
    }
    // Without a system, or with no channels, init still succeeds but leaves the source table out.
    int channels = system ? system->m_channelCount : 0;
    if (!m_instances[0].m_sources && channels > 0) {
        m_instances[0].m_sources = static_cast<SourceEntry *>(OVRA_ALLOC((uint32_t)channels * sizeof(SourceEntry)));
        if (!m_instances[0].m_sources)
            return ResultOutOfMemory;
        for (int c = 0; c < channels; ++c)
            m_instances[0].m_sources[c].m_record = ReverbSourceDefaults();
    }
    // Set only once the table exists. After a failed allocation the count is still zero from
    // release, so checkSource accepts no channel.
    m_sourceCount = channels;
    m_position[0] = m_position[1] = m_position[2] = 0.0f;
    m_minDistance = m_maxDistance = m_mixLevel = 0.0f;
    m_is3d = is3d;
    m_systemReverb = system && (this == &system->m_ambientReverb || this == &system->m_mixReverb);
    return ResultOk;
}

// Returns an error for a null record or an instance outside 0 to 3; other values out of range are
// limited quietly. For the ambient reverb the result is the output's own, and the record stays
// stored even if the output reports a failure.
OvraResult ReverbI::setEnvironment(const ReverbEnvironment * record) {
    if (!record)
        return ResultInvalidParameter;
    if (record->m_instance < 0 || record->m_instance >= OVRA_REVERB_INSTANCES)
        return ResultReverbInstance;
    ReverbEnvironment & stored = m_instances[record->m_instance].m_environment;
    stored = ReverbEnvironmentClamped(*record);
    if (m_system && this == &m_system->m_ambientReverb && m_system->m_output && m_system->m_output->m_description.m_setReverbProperties) {
        Output * output = m_system->m_output;
        // Filled in before the call, because the output's callback receives m_state.
        output->m_state.m_readFromMixer = &OutputReadFromMixer;
        return output->m_description.m_setReverbProperties(&output->m_state, &stored);
    }
    return ResultOk;
}

// The record is both input and output: its m_instance chooses the slot, then the whole record is
// overwritten.
OvraResult ReverbI::getEnvironment(ReverbEnvironment * record) const {
    if (!record)
        return ResultInvalidParameter;
    if (record->m_instance < 0 || record->m_instance >= OVRA_REVERB_INSTANCES)
        return ResultReverbInstance;
    *record = m_instances[record->m_instance].m_environment;
    return ResultOk;
}

OvraResult ReverbI::checkSource(int instance, int channel) const {
    // A missing table normally means a bad instance. The exception is instance 0 of a system
    // without channels, which goes on to the channel test and fails there, so the caller gets
    // ResultInvalidParameter instead.
    if (instance < 0 || instance >= OVRA_REVERB_INSTANCES || (!m_instances[instance].m_sources && !(instance == 0 && m_sourceCount == 0 && m_system)))
        return ResultReverbInstance;
    if (channel < 0 || channel >= m_sourceCount)
        return ResultInvalidParameter;
    return ResultOk;
}

// Either output pointer may be null when that part is not wanted. On an error neither is written.
OvraResult ReverbI::getSource(int instance, int channel, ReverbSource * outRecord, DSPConnectionI ** outConnection) const {
    OvraResult result = checkSource(instance, channel);
    if (result != ResultOk)
        return result;
    const SourceEntry & e = m_instances[instance].m_sources[channel];
    if (outRecord)
        *outRecord = e.m_record;
    if (outConnection)
        *outConnection = e.m_connection;
    return ResultOk;
}

// Unlike the environment, the source record is stored as given, without limits.
OvraResult ReverbI::setSource(int instance, int channel, const ReverbSource * record, DSPConnectionI * connection) {
    OvraResult result = checkSource(instance, channel);
    if (result != ResultOk)
        return result;
    SourceEntry & e = m_instances[instance].m_sources[channel];
    if (record)
        e.m_record = *record;
    // A null connection means keep the present one, so this call cannot clear it.
    if (connection)
        e.m_connection = connection;
    return ResultOk;
}

// Only stores the level in the table; it is neither limited nor applied to a connection here.
OvraResult ReverbI::setReverbMix(int instance, int channel, float level) {
    OvraResult result = checkSource(instance, channel);
    if (result != ResultOk)
        return result;
    m_instances[instance].m_sources[channel].m_mix = level;
    return ResultOk;
}

OvraResult ReverbI::getReverbMix(int instance, int channel, float * outLevel) const {
    OvraResult result = checkSource(instance, channel);
    if (result != ResultOk)
        return result;
    if (!outLevel)
        return ResultInvalidParameter;
    *outLevel = m_instances[instance].m_sources[channel].m_mix;
    return ResultOk;
}

// Stores all instances again, which for the ambient reverb also sends them to the output again. A
// failure does not stop the loop, and the first error is the one returned. It relies on init
// having numbered the records.
OvraResult ReverbI::reapply(bool systemReverb) {
    m_systemReverb = systemReverb;
    OvraResult result = ResultOk;
    for (Instance & instance : m_instances) {
        ReverbEnvironment record = instance.m_environment;
        OvraResult r = setEnvironment(&record);
        if (result == ResultOk)
            result = r;
    }
    return result;
}

// May be called repeatedly: freed pointers are set to null, so a later call skips them.
OvraResult ReverbI::release(bool freeObject) {
    for (Instance & instance : m_instances) {
        if (instance.m_sources)
            OVRA_FREE(instance.m_sources);
        instance.m_sources = nullptr;
        if (instance.m_unit) {
            instance.m_unit->release(true);
            instance.m_unit = nullptr;
        }
    }
    m_sourceCount = 0;
    // Only a reverb of the system's 3D list hands the system's 3D states
    // back as it leaves; the system's own two reverbs are never listed, and
    // their release at a new init must not drop the active flag the ambient
    // 3D properties set.
    const bool listed = m_node.m_next != &m_node;
    // Unlinked before the scan below, so that this reverb does not count itself among those
    // remaining.
    ListRemove(&m_node);
    if (m_system && listed) {
        bool kind1 = false, kind2 = false;
        for (ListNode * node = m_system->m_reverbs3d.m_next; node != &m_system->m_reverbs3d; node = node->m_next) {
            // The cast from node to reverb holds only while m_node is the first member of ReverbI.
            const auto * reverb = reinterpret_cast<const ReverbI *>(node);
            kind1 = kind1 || reverb->m_kind == 1;
            kind2 = kind2 || reverb->m_kind == 2;
        }
        // If the last reverb of kind 1 leaves while one of kind 2 stays, the mix reverb is
        // reapplied but the active flag is kept.
        if (!kind1)
            m_system->m_mixReverb.reapply(true);
        if (!kind2)
            m_system->m_reverbs3dActive = false;
    }
    // Has to be the last step, as no member may be touched once the object is deleted.
    if (freeObject)
        OvraDelete(this);
    return ResultOk;
}
