// The DSP units of the mixing graph: the description every unit carries,
// the pull-and-mix step that reads a unit's inputs through their
// connections, and the queued edits that link and unlink units between
// mixes.
#pragma once
#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_dsp_connection.h"
#include "Ovra/src/ovra_memory.h"
#include <cstddef>
#include <cstdint>

struct SystemI;

namespace ovra {

class DSPI;

constexpr uint32_t OVRA_DSP_READ = 0x001;
constexpr uint32_t OVRA_DSP_ACTIVE = 0x002;
constexpr uint32_t OVRA_DSP_BYPASS = 0x004;
constexpr uint32_t OVRA_DSP_FINISHED = 0x008;
constexpr uint32_t OVRA_DSP_PASSED_THROUGH = 0x010;
constexpr uint32_t OVRA_DSP_INSERTED = 0x020;
constexpr uint32_t OVRA_DSP_DISCONNECT_PENDING = 0x100;

constexpr int OVRA_DSP_CATEGORY_EFFECT = 0;
constexpr int OVRA_DSP_CATEGORY_CODEC = 4;
constexpr int OVRA_DSP_CATEGORY_SOUNDCARD = 5;
constexpr int OVRA_DSP_CATEGORY_WAVETABLE = 6;
constexpr int OVRA_DSP_CATEGORY_RESAMPLER = 7;

constexpr int OVRA_DSP_LEVELS = 128;
constexpr int OVRA_DSP_REQUESTS = 1024;
constexpr int OVRA_CALLBACK_DSP_LOOP = 3;

struct DspState {
    DSPI * m_instance;
    void * m_pluginData;
    // Bit c set: an effect processes channel c; the others pass through.
    uint16_t m_speakerMask;
};

struct DspParameterDesc {
    float m_min, m_max, m_default;
    char m_name[16];
    char m_label[16];
    const char * m_description;
};

struct DspDescription {
    char m_name[32];
    uint32_t m_version;
    int32_t m_channels;
    OvraResult (*m_create)(DspState * state);
    OvraResult (*m_release)(DspState * state);
    OvraResult (*m_reset)(DspState * state);
    OvraResult (*m_read)(DspState * state, float * in, float * out, uint32_t length, int inChannels, int outChannels);
    OvraResult (*m_setPosition)(DspState * state, uint32_t position);
    int32_t m_numParameters;
    const DspParameterDesc * m_paramDesc;
    OvraResult (*m_setParameter)(DspState * state, int index, float value);
    OvraResult (*m_getParameter)(DspState * state, int index, float * outValue, char * text);
    OvraResult (*m_config)(DspState * state, void * window, int show);
    int32_t m_configWidth;
    int32_t m_configHeight;
    void * m_userData;
    ListNode m_registryNode;
    void * m_registryData;
    int32_t m_format;
    int32_t m_type;
    uint32_t m_size;
    int32_t m_category;
    uint32_t m_reserved[4];
};
static_assert(sizeof(void *) != 4 || sizeof(DspDescription) == 136);

// The first word of an effect's plug-in data that lists its units with
// the system's type-14 units.
constexpr uint32_t OVRA_DSP_LISTED_TAG = 0x56737450;
constexpr int OVRA_DSP_TYPE_LISTED = 14;

// A member of the system's list of type-14 units.
struct DspUnitRef {
    ListNode m_node;
    DSPI * m_unit;
};

// A queued edit of the graph.
struct ConnectionRequest {
    ListNode m_node;
    DSPI * m_unit;
    DSPI * m_target;
    DSPConnectionI * m_connection;
    int32_t m_type;
    int32_t m_position;
};

enum ConnectionRequestType : int32_t {
    REQUEST_ADD_UNCHECKED = 0,
    REQUEST_ADD = 1,
    REQUEST_DISCONNECT = 2,
    REQUEST_DISCONNECT_INPUTS = 3,
    REQUEST_DISCONNECT_OUTPUTS = 4,
    REQUEST_DISCONNECT_BOTH = 5,
    REQUEST_INSERT = 6,
};

// A unit: its inputs are connections whose input units it pulls, mixes
// and hands to its own read callback.
class DSPI {
public:
    DSPI() = default;
    virtual ~DSPI();
    DSPI(const DSPI &) = delete;
    DSPI & operator= (const DSPI &) = delete;

    [[nodiscard]] OvraResult init (SystemI * system, const DspDescription * description);
    virtual OvraResult execute (float * in, float ** outBuffer, uint32_t * length, int inChannels, int * outChannels, int speakerMode);
    OvraResult read (float * in, float ** outBuffer, uint32_t * length, int inChannels, int * outChannels, int speakerMode) {
        return execute(in, outBuffer, length, inChannels, outChannels, speakerMode);
    }
    // Unlinks the unit from the graph and, with free, destroys it.
    OvraResult release (bool free);

    // Queued edits: they take effect at the start of the next mix.
    OvraResult addInput (DSPI * input, DSPConnectionI ** outConnection, const DSPConnectionI * templateConnection = nullptr);
    OvraResult disconnectFrom (DSPI * target);
    OvraResult disconnectAll (bool inputs, bool outputs);
    OvraResult remove ();
    OvraResult getNumInputs (int * outCount, bool lock);
    OvraResult getNumOutputs (int * outCount, bool lock);
    OvraResult getInput (int index, DSPI ** outUnit, DSPConnectionI ** outConnection, bool lock);

    // Edits applied now; the caller holds the locks or passes lock.
    OvraResult addInputInternal (DSPI * input, bool loopCheck, DSPConnectionI * connection, DSPConnectionI ** outConnection, bool lock);
    OvraResult disconnectFromInternal (DSPI * target, DSPConnectionI * connection, bool lock);
    OvraResult disconnectAllInternal (bool inputs, bool outputs, bool lock);
    OvraResult insertInputBetween (DSPI * target, int position, DSPConnectionI * templateConnection);
    OvraResult removeFromChain (bool lock);

    // Queries and settings of a unit.
    OvraResult getSystemObject (SystemI ** outSystem) const;
    OvraResult reset ();
    // With recurse, every input unit first.
    OvraResult setPosition (uint32_t position, bool recurse);
    OvraResult getNumParameters (int * outCount) const;
    OvraResult getParameterInfo (int index, char * outName, char * outLabel, char * outDescription, int descriptionLength, float * outMin, float * outMax) const;
    OvraResult showConfigDialog (void * window, int show);
    OvraResult getInfo (char * outName, uint32_t * outVersion, int * outChannels, int * outConfigWidth, int * outConfigHeight) const;
    OvraResult getType (int * outType) const;
    OvraResult getDefaults (float * outFrequency, float * outVolume, float * outPan, int * outPriority) const;
    OvraResult setUserData (void * data);
    OvraResult getUserData (void ** outData) const;
    void setDescriptionUserData (void * data) { m_description.m_userData = data; }
    OvraResult getOutput (int index, DSPI ** outUnit, DSPConnectionI ** outConnection, bool lock);

    // A ring of the unit's recent output, frames of the widest channel
    // count, written by each read.
    OvraResult startHistory (uint32_t length);
    OvraResult getHistory (float ** outBuffer, uint32_t * outPosition, uint32_t * outLength) const;
    OvraResult stopHistory ();

    OvraResult setTreeLevel (int level);
    void clearReadFlags ();
    void setFinished (bool finished, bool immediate);
    OvraResult setDefaults (float frequency, float volume, float pan, int priority);
    OvraResult setParameter (int index, float value);
    OvraResult getParameter (int index, float * outValue, char * text, int textLength);

    SystemI * m_system = nullptr;
    DspState m_state = {};
    int16_t m_instanceId = -1;
    ListNode m_inputs = { &m_inputs, &m_inputs };
    ListNode m_outputs = { &m_outputs, &m_outputs };
    int32_t m_inputCount = 0;
    int32_t m_outputCount = 0;
    void * m_ownBuffer = nullptr;
    void * m_userData = nullptr;
    int32_t m_treeLevel = -1;
    int32_t m_lastOutputChannels = 0;
    DspDescription m_description = {};
    float m_defaultVolume = 1.0f;
    float m_defaultFrequency = 44100.0f;
    float m_defaultPan = 0.0f;
    int32_t m_defaultPriority = 128;
    float * m_mixBuffer = nullptr;
    uint32_t m_flags = 0;
    volatile uint8_t m_finishedRequest = 0;
    int32_t m_bufferedChannels = 0;
    float * m_history = nullptr;
    uint32_t m_historyPosition = 0;
    uint32_t m_historyLength = 0;
    bool m_mixerUnit = false;
    // Membership of the system's list of units, and the unit's node in its
    // list of type-14 units (null when not listed).
    DspUnitRef m_systemRef = { { &m_systemRef.m_node, &m_systemRef.m_node }, this };
    DspUnitRef * m_listedRef = nullptr;

    // Links the unit into its system's lists; listed adds it to the type-14
    // units. 42 when the list node cannot be allocated.
    OvraResult linkToSystem (bool listed);
    void unlinkFromSystem ();

private:
    void writeHistory (const float * block, uint32_t frames, int channels);
    bool reaches (const DSPI * unit, int depth) const;
    int height (int depth) const;
    OvraResult queue (int type, DSPI * target, DSPConnectionI * connection, int position);
};

// The graph's edits queued on a system, applied first-in first-out.
class DspRequests {
public:
    [[nodiscard]] OvraResult init ();
    void release ();
    // Applies every pending request. Off the mixer it also holds the DSP
    // graph lock, so that no edit lands in a running mix.
    void flush (SystemI * system, bool insideMix);
    [[nodiscard]] OvraResult queue (SystemI * system, const ConnectionRequest & request);
    int pendingCount () const;

private:
    ConnectionRequest * m_records = nullptr;
    ListNode m_free = { &m_free, &m_free };
    ListNode m_pending = { &m_pending, &m_pending };
    bool m_applying = false;
};

} // namespace ovra
