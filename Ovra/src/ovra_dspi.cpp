/*
 * Implements the base unit of the DSP graph: units joined by pooled connections, through which
 * blocks are pulled from the output end down to the sources. Public calls that change links mostly
 * queue a request; flush applies requests in order under the request lock and the graph lock,
 * through the methods ending in Internal. While mixing, execute pulls each active input, mixes or
 * forwards its block and then runs the unit's read callback. A unit with one output can share the
 * buffer of its tree level, while one with several gets its own, so that later outputs can read
 * the same block again. The read flags that mark such a block must be cleared between mixes with
 * clearReadFlags.
 */
#include "Ovra/src/ovra_dspi.h"
#include "Ovra/src/ovra_channeli.h"
#include "Ovra/src/ovra_systemi.h"
#include <cstring>

using namespace ovra;

namespace {

// Takes the DSP request lock, then the DSP graph lock.
class GraphLockScope {
public:
    // With lock false, or without a system, the scope does nothing; flush and insertInputBetween
    // rely on this, as they work with the locks already held. Taking the two locks in the same
    // order here and in flush keeps two threads from each holding one and waiting for the other.
    GraphLockScope(SystemI * system, bool lock)
        : m_system(lock ? system : nullptr) {
        if (m_system) {
            OsCriticalSectionEnter(m_system->m_dspRequestLock);
            OsCriticalSectionEnter(m_system->m_dspGraphLock);
        }
    }
    ~GraphLockScope() {
        if (m_system) {
            OsCriticalSectionLeave(m_system->m_dspGraphLock);
            OsCriticalSectionLeave(m_system->m_dspRequestLock);
        }
    }
    GraphLockScope(const GraphLockScope &) = delete;
    GraphLockScope & operator= (const GraphLockScope &) = delete;

private:
    SystemI * m_system;
};

// The cast works only while the list node is the first member of ConnectionLink. It serves nodes
// of both m_inputs and m_outputs, since each kind of link carries its connection.
DSPConnectionI * InputAt (const ListNode * node) {
    return reinterpret_cast<const ConnectionLink *>(node)->m_connection;
}

float * Align16 (void * raw) {
    // Rounds up to a multiple of 16: 0x1004 becomes 0x1010, and an address already aligned stays.
    // The shift is at most 15 bytes, which the 16 extra bytes in UnitBufferBytes cover.
    return reinterpret_cast<float *>(((uintptr_t)raw + 15) & ~(uintptr_t)15);
}

uint32_t UnitBufferBytes (const SystemI * system) {
    // The wider of the output and input layouts is used so that either fits. With 2 outputs, 8
    // input channels and blocks of 1024 frames the size is 8 * 1024 * 4 + 16 = 32784 bytes.
    int width = system->m_outputChannels > system->m_maxInputChannels ? system->m_outputChannels : system->m_maxInputChannels;
    return (uint32_t)width * (uint32_t)system->m_dspBufferLength * sizeof(float) + 16;
}

void Zero (float * buffer, uint32_t floats) {
    if (buffer)
        memset(buffer, 0, floats * sizeof(float));
}

} // namespace

DSPI::~DSPI() {
    unlinkFromSystem();
    // release sets m_history to null after freeing it, so a unit deleted through release does not
    // free the ring twice.
    if (m_history)
        OVRA_FREE(m_history);
}

OvraResult DSPI::linkToSystem(bool listed) {
    // Unlinking first lets a unit be linked again, listed or not, without its node entering a list
    // twice.
    unlinkFromSystem();
    if (!m_system)
        return ResultOk;
    if (listed) {
        // The type-14 list needs a node of its own because m_systemRef can sit in only one list.
        // The allocation comes before both insertions, so running out of memory leaves the unit in
        // neither.
        auto ref = static_cast<DspUnitRef *>(OVRA_ALLOC(sizeof(DspUnitRef)));
        if (!ref)
            return ResultOutOfMemory;
        ref->m_unit = this;
        ListInsertBefore(&m_system->m_type14Units, &ref->m_node);
        m_listedRef = ref;
    }
    ListInsertBefore(&m_system->m_dspUnits, &m_systemRef.m_node);
    return ResultOk;
}

void DSPI::unlinkFromSystem() {
    ListRemove(&m_systemRef.m_node);
    if (m_listedRef) {
        ListRemove(&m_listedRef->m_node);
        OVRA_FREE(m_listedRef);
        m_listedRef = nullptr;
    }
}

OvraResult DSPI::getSystemObject(SystemI ** outSystem) const {
    if (!outSystem)
        return ResultInvalidParameter;
    *outSystem = m_system;
    return ResultOk;
}

OvraResult DSPI::reset() {
    if (!m_description.m_reset)
        return ResultNotSupported;
    // The callbacks receive only the state, so each caller in this class points m_instance at the
    // unit first.
    m_state.m_instance = this;
    return m_description.m_reset(&m_state);
}

OvraResult DSPI::setPosition(uint32_t position, bool recurse) {
    // Inputs are moved before the unit itself, depth first. Their results are not passed on: the
    // result is that of this unit's own callback, or ResultOk when it has none. An input reached
    // along two paths is moved twice.
    if (recurse) {
        for (ListNode * node = m_inputs.m_next; node != &m_inputs; node = node->m_next)
            InputAt(node)->m_inputUnit->setPosition(position, true);
    }
    if (!m_description.m_setPosition)
        return ResultOk;
    m_state.m_instance = this;
    return m_description.m_setPosition(&m_state, position);
}

OvraResult DSPI::getNumParameters(int * outCount) const {
    if (!outCount)
        return ResultInvalidParameter;
    *outCount = m_description.m_numParameters;
    return ResultOk;
}

// Each output is optional. outName and outLabel receive the whole fixed-size arrays, so the
// caller's buffers must be at least as large as those in DspParameterDesc.
OvraResult DSPI::getParameterInfo(int index, char * outName, char * outLabel, char * outDescription, int descriptionLength, float * outMin, float * outMax) const {
    if (index < 0 || index >= m_description.m_numParameters || !m_description.m_paramDesc)
        return ResultInvalidParameter;
    const DspParameterDesc & p = m_description.m_paramDesc[index];
    if (outName)
        memcpy(outName, p.m_name, sizeof(p.m_name));
    if (outLabel)
        memcpy(outLabel, p.m_label, sizeof(p.m_label));
    if (outDescription && descriptionLength > 0) {
        if (p.m_description)
            StrCopyN(outDescription, p.m_description, (size_t)descriptionLength);
        else
            outDescription[0] = 0;
        // Ends the text whatever length was copied; the check on descriptionLength above keeps
        // this index from being negative.
        outDescription[descriptionLength - 1] = 0;
    }
    if (outMin)
        *outMin = p.m_min;
    if (outMax)
        *outMax = p.m_max;
    return ResultOk;
}

OvraResult DSPI::showConfigDialog(void * window, int show) {
    if (!m_description.m_config)
        return ResultNotSupported;
    m_state.m_instance = this;
    return m_description.m_config(&m_state, window, show);
}

OvraResult DSPI::getInfo(char * outName, uint32_t * outVersion, int * outChannels, int * outConfigWidth, int * outConfigHeight) const {
    if (outName)
        memcpy(outName, m_description.m_name, sizeof(m_description.m_name));
    if (outVersion)
        *outVersion = m_description.m_version;
    if (outChannels)
        *outChannels = m_description.m_channels;
    if (outConfigWidth)
        *outConfigWidth = m_description.m_configWidth;
    if (outConfigHeight)
        *outConfigHeight = m_description.m_configHeight;
    return ResultOk;
}

OvraResult DSPI::getType(int * outType) const {
    if (outType)
        *outType = m_description.m_type;
    return ResultOk;
}

OvraResult DSPI::getDefaults(float * outFrequency, float * outVolume, float * outPan, int * outPriority) const {
    if (outFrequency)
        *outFrequency = m_defaultFrequency;
    if (outVolume)
        *outVolume = m_defaultVolume;
    if (outPan)
        *outPan = m_defaultPan;
    if (outPriority)
        *outPriority = m_defaultPriority;
    return ResultOk;
}

OvraResult DSPI::setUserData(void * data) {
    m_userData = data;
    return ResultOk;
}

OvraResult DSPI::getUserData(void ** outData) const {
    if (!outData)
        return ResultInvalidParameter;
    *outData = m_userData;
    return ResultOk;
}

OvraResult DSPI::startHistory(uint32_t length) {
    if (!m_system || length == 0)
        return ResultInvalidParameter;
    int width = m_system->m_outputChannels > m_system->m_maxInputChannels ? m_system->m_outputChannels : m_system->m_maxInputChannels;
    // Keeps the byte count within 31 bits without overflowing in the test itself, by dividing
    // instead of multiplying. With a width of 8 the longest ring is 0x7FFFFFFF / 4 / 8 = 67108863
    // frames.
    if (width <= 0 || length > 0x7FFFFFFFu / sizeof(float) / (uint32_t)width)
        return ResultInvalidParameter;
    // execute writes through m_history, so the ring is replaced under the graph lock.
    OsCriticalSectionEnter(m_system->m_dspGraphLock);
    OvraResult result = ResultOk;
    // Asking again for the same length keeps the ring, its contents and its position.
    if (!m_history || m_historyLength != length) {
        if (m_history)
            OVRA_FREE(m_history);
        m_historyPosition = 0;
        m_historyLength = length;
        m_history = static_cast<float *>(OVRA_ALLOC(length * (uint32_t)width * sizeof(float)));
        if (!m_history) {
            // Length and pointer must be zero together, as a caller of getHistory may go by the
            // length alone.
            m_historyLength = 0;
            result = ResultOutOfMemory;
        }
    }
    OsCriticalSectionLeave(m_system->m_dspGraphLock);
    return result;
}

// Hands out the live ring, not a copy. The pointer ends with stopHistory, with release, or with
// startHistory for another length. The position is the frame that will be written next.
OvraResult DSPI::getHistory(float ** outBuffer, uint32_t * outPosition, uint32_t * outLength) const {
    if (outBuffer)
        *outBuffer = m_history;
    if (outPosition)
        *outPosition = m_historyPosition;
    if (outLength)
        *outLength = m_historyLength;
    return ResultOk;
}

OvraResult DSPI::stopHistory() {
    if (m_system)
        OsCriticalSectionEnter(m_system->m_dspGraphLock);
    if (m_history)
        OVRA_FREE(m_history);
    m_history = nullptr;
    m_historyLength = 0;
    m_historyPosition = 0;
    if (m_system)
        OsCriticalSectionLeave(m_system->m_dspGraphLock);
    return ResultOk;
}

// The ring keeps whole frames of the block's own channel count.
void DSPI::writeHistory(const float * block, uint32_t frames, int channels) {
    if (!block || channels <= 0)
        return;
    // Splits a block that runs over the end. With a length of 1000 and the position at 900, a
    // block of 256 frames is written as 100 at the end and 156 at the start, leaving the position
    // at 156. The length must not be 0, or n would stay 0 and the loop would not end; execute
    // checks that before calling.
    while (frames > 0) {
        uint32_t room = m_historyLength - m_historyPosition;
        uint32_t n = frames < room ? frames : room;
        memcpy(m_history + (size_t)m_historyPosition * (size_t)channels, block, (size_t)n * (size_t)channels * sizeof(float));
        block += (size_t)n * (size_t)channels;
        frames -= n;
        m_historyPosition += n;
        if (m_historyPosition >= m_historyLength)
            m_historyPosition = 0;
    }
}

OvraResult DSPI::init(SystemI * system, const DspDescription * description) {
    if (!description || description->m_channels < 0)
        return ResultInvalidParameter;
    m_system = system;
    // Without a system there are no output channels, so an effect is then accepted only with a
    // channel count of 0.
    int outputs = system ? system->m_outputChannels : 0;
    switch (description->m_category) {
        case OVRA_DSP_CATEGORY_EFFECT:
            // A count of 0 means the unit takes whatever layout reaches it. On a stereo output an
            // effect that asks for 6 channels is refused.
            if (description->m_channels > outputs)
                return ResultTooManyChannels;
            break;
        case 1:
        case 2:
        case 3:
        case 4:
            if (description->m_channels == 0)
                return ResultInvalidParameter;
            break;
        case OVRA_DSP_CATEGORY_SOUNDCARD:
        case OVRA_DSP_CATEGORY_WAVETABLE:
            break;
        case OVRA_DSP_CATEGORY_RESAMPLER:
            // A resampler must follow its input's layout and cannot fix one.
            if (description->m_channels != 0)
                return ResultInvalidParameter;
            break;
        default:
            return ResultInvalidParameter;
    }
    m_description = *description;
    // The copied description carries list pointers that belong to the caller's registry entry; the
    // copy gets a fresh node so that it does not appear to be in that list.
    ListInit(&m_description.m_registryNode);
    m_flags &= ~(OVRA_DSP_ACTIVE | OVRA_DSP_INSERTED);
    m_instanceId = -1;
    m_state.m_instance = this;
    m_state.m_speakerMask = 0xFFFF;
    return ResultOk;
}

// Places the unit at a depth below the graph's root and its inputs one deeper, choosing the mix
// buffer each will use. Units at the same depth share a buffer unless they own one.
OvraResult DSPI::setTreeLevel(int level) {
    if (level >= OVRA_DSP_LEVELS)
        return ResultDspConnectionRefused;
    // A unit with several outputs keeps its deepest place: one at level 5 that is offered level 3
    // through another output stays at 5.
    if (m_outputCount > 1 && level < m_treeLevel)
        return ResultOk;
    m_treeLevel = level;
    // Each unit makes sure of the buffer one level above its own, which is the one its output
    // mixes into.
    if (!m_ownBuffer && level > 0 && !m_system->levelBuffer(level - 1)) {
        OvraResult result = m_system->makeLevelBuffer(level - 1, UnitBufferBytes(m_system));
        if (result != ResultOk)
            return result;
    }
    // The inputs go first because an input at level + 1 is what creates the buffer of this level.
    // A unit without inputs may thus find none below; its m_mixBuffer is then null and execute
    // works in the caller's block instead.
    for (ListNode * node = m_inputs.m_next; node != &m_inputs; node = node->m_next) {
        OvraResult result = InputAt(node)->m_inputUnit->setTreeLevel(level + 1);
        if (result != ResultOk)
            return result;
    }
    if (!m_ownBuffer)
        m_mixBuffer = m_system->levelBuffer(level);
    return ResultOk;
}

// Opens the unit and everything below it for the next mix. A finish asked for during the last mix
// takes effect here, after the block that was being made has been used.
void DSPI::clearReadFlags() {
    m_flags &= ~OVRA_DSP_READ;
    if (m_finishedRequest) {
        m_flags |= OVRA_DSP_FINISHED;
        m_finishedRequest = 0;
    }
    for (ListNode * node = m_inputs.m_next; node != &m_inputs; node = node->m_next)
        InputAt(node)->m_inputUnit->clearReadFlags();
}

// An immediate finish takes the graph lock, so it falls between mixes that hold it; a deferred one
// only leaves a request for clearReadFlags. A finished unit is skipped by the execute of its
// outputs until the flag is taken back with finished false.
void DSPI::setFinished(bool finished, bool immediate) {
    if (!finished) {
        m_finishedRequest = 0;
        m_flags &= ~OVRA_DSP_FINISHED;
    } else if (immediate) {
        OsCriticalSectionEnter(m_system->m_dspGraphLock);
        m_flags |= OVRA_DSP_FINISHED;
        m_finishedRequest = 0;
        OsCriticalSectionLeave(m_system->m_dspGraphLock);
    } else {
        m_finishedRequest = 1;
    }
}

OvraResult DSPI::setDefaults(float frequency, float volume, float pan, int priority) {
    m_defaultFrequency = frequency;
    // Values out of range are clamped, not refused: a volume of 1.5 is kept as 1, a pan of -3 as
    // -1 and a priority of 300 as 256. The frequency is kept as given.
    m_defaultVolume = volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
    m_defaultPan = pan < -1.0f ? -1.0f : (pan > 1.0f ? 1.0f : pan);
    m_defaultPriority = priority < 0 ? 0 : (priority > 256 ? 256 : priority);
    return ResultOk;
}

OvraResult DSPI::setParameter(int index, float value) {
    if (!m_description.m_setParameter)
        return ResultNotSupported;
    if (index < 0 || index >= m_description.m_numParameters || !m_description.m_paramDesc)
        return ResultInvalidParameter;
    const DspParameterDesc & p = m_description.m_paramDesc[index];
    // The callback sees a value within the described range: with limits 0 and 10, a request for 12
    // arrives as 10.
    value = value < p.m_min ? p.m_min : (value > p.m_max ? p.m_max : value);
    m_state.m_instance = this;
    return m_description.m_setParameter(&m_state, index, value);
}

OvraResult DSPI::getParameter(int index, float * outValue, char * text, int textLength) {
    if (!m_description.m_getParameter)
        return ResultNotSupported;
    if (index < 0 || index >= m_description.m_numParameters)
        return ResultInvalidParameter;
    float value = 0.0f;
    // Zeroed, so a callback that writes no text gives the caller an empty string.
    char local[33] = {};
    m_state.m_instance = this;
    OvraResult result = m_description.m_getParameter(&m_state, index, &value, local);
    if (outValue)
        *outValue = value;
    if (text && textLength > 0) {
        // At most 16 bytes go out, counting the terminator, however large the caller's buffer is.
        size_t n = textLength < 16 ? (size_t)textLength : 16;
        size_t have = StrLen(local) + 1;
        memcpy(text, local, have < n ? have : n);
    }
    return result;
}

// Produces one block. in is work space lent by the caller; the result may lie there, in
// m_mixBuffer or in an input's own block, so callers must use *outBuffer and *outChannels and not
// assume in.
OvraResult DSPI::execute(float * in, float ** outBuffer, uint32_t * length, int inChannels, int * outChannels, int speakerMode) {
    SystemI * system = m_system;
    // The buffers are sized for m_dspBufferLength frames. The shortened length is written back so
    // that the caller knows how much it got.
    if ((int)*length > system->m_dspBufferLength)
        *length = (uint32_t)system->m_dspBufferLength;
    uint32_t frames = *length;
    *outBuffer = in;
    *outChannels = inChannels;
    // Assumed until something is produced; an output that finds the flag still set treats this
    // unit as silent and does not mix its block.
    m_flags |= OVRA_DSP_PASSED_THROUGH;
    OvraResult result = ResultOk;
    // Another output has already pulled this unit in this mix. Running it again would advance its
    // sources twice, so the kept block is returned with the channel count saved beside it.
    if (m_flags & OVRA_DSP_READ) {
        *outBuffer = m_mixBuffer;
        *outChannels = m_bufferedChannels;
        m_flags &= ~OVRA_DSP_PASSED_THROUGH;
        m_lastOutputChannels = *outChannels;
        return ResultOk;
    }
    float * mix = m_mixBuffer ? m_mixBuffer : in;
    if (m_mixBuffer)
        m_bufferedChannels = inChannels;
    if (m_inputCount == 0)
        Zero(mix, frames * (uint32_t)inChannels);
    bool first = true;
    for (ListNode * node = m_inputs.m_next; node != &m_inputs; node = node->m_next) {
        DSPConnectionI * connection = InputAt(node);
        DSPI * input = connection->m_inputUnit;
        // A unit waiting to be disconnected falls silent at once, even though its link stays in
        // the list until the request is applied.
        bool run = (input->m_flags & OVRA_DSP_ACTIVE) && !(input->m_flags & (OVRA_DSP_FINISHED | OVRA_DSP_DISCONNECT_PENDING));
        float * block = nullptr;
        int blockChannels = 0;
        uint32_t blockLength = frames;
        if (run) {
            // The input may work in this scratch block or return a different pointer through
            // block, such as its own mix buffer.
            float * scratch = system->flipScratch();
            result = input->execute(scratch, &block, &blockLength, inChannels, &blockChannels, speakerMode);
            // A failing input ends the loop but not the call: the read callback and the history
            // still run on what there is, and the error is returned at the end.
            if (result != ResultOk)
                break;
        }
        // Nothing came from this input. Only the first one clears the mix, since a later one would
        // wipe what earlier inputs have added. The last channel count is kept so that the layout
        // does not change while an input is idle.
        if (!run || (input->m_flags & OVRA_DSP_PASSED_THROUGH)) {
            *outChannels = m_lastOutputChannels > 0 ? m_lastOutputChannels : inChannels;
            if (first)
                Zero(mix, frames * (uint32_t)*outChannels);
            *outBuffer = mix;
            input->m_flags |= OVRA_DSP_READ;
            first = false;
            continue;
        }
        m_flags &= ~OVRA_DSP_PASSED_THROUGH;
        // A sole input at full volume with no levels to apply can be handed up as it is, without a
        // copy. Its own channel count goes with it, so a mono source stays mono along a chain
        // until something has to mix it.
        bool direct = m_inputCount <= 1 && connection->m_volume == 1.0f &&
            ((!connection->m_levelsSet && m_description.m_category != OVRA_DSP_CATEGORY_SOUNDCARD) || connection->isIdentity(blockChannels, inChannels));
        // A read callback with a fixed channel count must be fed that many, so an input with
        // another count has to go through the mixer first.
        if (m_description.m_read && m_description.m_channels != 0 && m_description.m_channels != blockChannels)
            direct = false;
        if (direct) {
            // The input's block may be overwritten before the other outputs ask for it, so a copy
            // is kept in m_mixBuffer. A null block stands for silence and is kept as zeros.
            if (m_outputCount > 1 && m_description.m_category != OVRA_DSP_CATEGORY_RESAMPLER && m_mixBuffer) {
                if (block)
                    memmove(m_mixBuffer, block, frames * (uint32_t)blockChannels * sizeof(float));
                else
                    Zero(m_mixBuffer, frames * (uint32_t)blockChannels);
                block = m_mixBuffer;
                m_bufferedChannels = blockChannels;
            }
            // The direct path never calls connection->mix, so a ramp still running is dealt with
            // here.
            if (connection->m_rampCount > 0)
                connection->snapRamp();
            *outBuffer = block;
            *outChannels = blockChannels;
            input->m_flags |= OVRA_DSP_READ;
            first = false;
            break;
        }
        // Levels that were not set are chosen on the first block that needs mixing: equal channel
        // counts at full volume get an identity matrix, anything else the default for the speaker
        // mode, for example mono into stereo.
        if (!connection->m_levelsSet) {
            if (blockChannels == inChannels && connection->m_volume == 1.0f) {
                connection->setIdentity();
                connection->m_levelsSet = 1;
            } else {
                connection->setDefaultLevels(0.0f, inChannels, blockChannels, speakerMode);
            }
        }
        // The input has returned the very buffer about to be mixed into. Clearing it below would
        // erase the input, so the mix moves to another block.
        if (block == mix)
            mix = system->flipScratch();
        // mix adds to what is there, so the target is cleared once, before the first input, and
        // then gathers the others.
        if (first)
            Zero(mix, frames * (uint32_t)inChannels);
        connection->mix(mix, block, inChannels, blockChannels, frames);
        *outBuffer = mix;
        *outChannels = inChannels;
        input->m_flags |= OVRA_DSP_READ;
        first = false;
    }
    // The callback reads *outBuffer and writes to in, which then becomes the result. A unit with 2
    // fixed channels fed by a mono block gets sourceChannels 1 and *outChannels 2. A bypassed unit
    // skips this and hands up its inputs' mix.
    if (m_description.m_read && !(m_flags & OVRA_DSP_BYPASS)) {
        int sourceChannels = *outChannels;
        if (m_description.m_channels != 0) {
            *outChannels = m_description.m_channels;
            // Only a unit with a fixed count starts from a cleared output block; a callback of a
            // unit with count 0 must write its whole block itself.
            Zero(in, frames * (uint32_t)m_description.m_channels);
        } else if (m_inputCount == 0) {
            // With no inputs there is nothing meaningful to read, so the callback is given silence
            // as its source.
            Zero(*outBuffer, frames * (uint32_t)*outChannels);
        }
        m_state.m_instance = this;
        m_description.m_read(&m_state, *outBuffer, in, frames, sourceChannels, *outChannels);
        *outBuffer = in;
        m_flags &= ~OVRA_DSP_PASSED_THROUGH;
    }
    // A unit with several outputs keeps what it handed up, for the outputs
    // that read it later in this mix.
    if (m_outputCount > 1 && m_ownBuffer && *outBuffer && *outBuffer != m_mixBuffer && !(m_flags & OVRA_DSP_PASSED_THROUGH)) {
        memmove(m_mixBuffer, *outBuffer, frames * (uint32_t)*outChannels * sizeof(float));
        *outBuffer = m_mixBuffer;
    }
    // The early return for a second output reports this count, so it must match the block now kept
    // in the buffer.
    if (m_ownBuffer)
        m_bufferedChannels = *outChannels;
    if (m_history && m_historyLength)
        writeHistory(*outBuffer, frames, *outChannels);
    m_lastOutputChannels = *outChannels;
    return result;
}

// Follows inputs downwards. addInputInternal asks this of the new input: if it already pulls from
// the unit it is to feed, the link would close a loop. A unit also reaches itself, so linking it
// to itself is refused.
bool DSPI::reaches(const DSPI * unit, int depth) const {
    if (this == unit)
        return true;
    if (depth >= OVRA_DSP_LEVELS)
        return true; // deeper than any graph may be: treat as a loop
    for (const ListNode * node = m_inputs.m_next; node != &m_inputs; node = node->m_next) {
        if (InputAt(node)->m_inputUnit->reaches(unit, depth + 1))
            return true;
    }
    return false;
}

// Counts the links on the longest path below: 0 for a unit without inputs, 2 for a chain of three.
// With 128 levels, a unit at level 100 can take an input of height 26, which ends at 127, but not
// one of height 27. The depth limit also ends the walk if the links form a loop.
int DSPI::height(int depth) const {
    int best = 0;
    if (depth >= OVRA_DSP_LEVELS)
        return OVRA_DSP_LEVELS;
    for (const ListNode * node = m_inputs.m_next; node != &m_inputs; node = node->m_next) {
        int h = 1 + InputAt(node)->m_inputUnit->height(depth + 1);
        if (h > best)
            best = h;
    }
    return best;
}

OvraResult DSPI::addInputInternal(DSPI * input, bool loopCheck, DSPConnectionI * connection, DSPConnectionI ** outConnection, bool lock) {
    if (!input)
        return ResultInvalidParameter;
    // A resampler accepts only an input that feeds nobody else, and a sound card unit is an end
    // point that cannot feed another unit.
    if ((m_description.m_category == OVRA_DSP_CATEGORY_RESAMPLER && input->m_outputCount > 0) || input->m_description.m_category == OVRA_DSP_CATEGORY_SOUNDCARD)
        return ResultDspConnectionRefused;
    if (loopCheck && input->reaches(this, 0)) {
        if (OvraGlobals()->m_systemCallback)
            OvraGlobals()->m_systemCallback(OVRA_CALLBACK_DSP_LOOP, this, input);
        return ResultDspConnectionRefused;
    }
    // The level buffers end at 128: a link that would put a unit deeper is
    // refused.
    if (m_treeLevel >= 0 && m_treeLevel + 1 + input->height(0) >= OVRA_DSP_LEVELS)
        return ResultDspConnectionRefused;
    GraphLockScope scope(m_system, lock);
    bool isNew = false;
    // A connection given by the caller already holds its levels, set by addInput, so only one
    // taken from the pool here is reset further down.
    if (!connection) {
        OvraResult result = m_system->m_connectionPool.alloc(&connection, false);
        if (result != ResultOk)
            return result;
        isNew = true;
    }
    // One connection sits in two lists, the inputs of this unit and the outputs of the other, and
    // both counts must move with them. It goes to the tail, where insertInputBetween looks for it.
    ListInsertBefore(&m_inputs, &connection->m_inputLink.m_node);
    ++m_inputCount;
    ListInsertBefore(&input->m_outputs, &connection->m_outputLink.m_node);
    ++input->m_outputCount;
    connection->m_inputUnit = input;
    connection->m_outputUnit = this;
    if (isNew)
        connection->reset();
    // With a second output the block must last until both have read it, which a buffer shared by a
    // whole level cannot promise.
    if (input->m_outputCount > 1 && !input->m_ownBuffer) {
        input->m_ownBuffer = OVRA_ALLOC(UnitBufferBytes(m_system));
        if (!input->m_ownBuffer)
            return ResultOutOfMemory;
        input->m_mixBuffer = Align16(input->m_ownBuffer);
    }
    // A negative level means this unit has no place in the tree yet. The input is then left alone;
    // it gets its level when setTreeLevel later comes down through this unit.
    if (m_treeLevel >= 0) {
        OvraResult result = input->setTreeLevel(m_treeLevel + 1);
        if (result != ResultOk)
            return result;
    }
    // Looked up again because placing the input may just have created this level's buffer.
    if (!m_ownBuffer && m_treeLevel >= 0)
        m_mixBuffer = m_system->levelBuffer(m_treeLevel);
    if (outConnection)
        *outConnection = connection;
    return ResultOk;
}

// Cuts one link to target, or all links on both sides when target is null. Without a given
// connection the first link between the two is taken, so units joined twice need two calls.
OvraResult DSPI::disconnectFromInternal(DSPI * target, DSPConnectionI * connection, bool lock) {
    if (!target) {
        while (m_inputCount > 0) {
            OvraResult result = disconnectFromInternal(InputAt(m_inputs.m_next)->m_inputUnit, nullptr, lock);
            if (result != ResultOk)
                return result;
        }
        while (m_outputCount > 0) {
            // A link is cut from the side of the unit that receives it, so for each output the
            // call is made on that output with this unit as the target.
            OvraResult result = InputAt(m_outputs.m_next)->m_outputUnit->disconnectFromInternal(this, nullptr, lock);
            if (result != ResultOk)
                return result;
        }
        return ResultOk;
    }
    GraphLockScope scope(m_system, lock);
    if (!connection) {
        for (ListNode * node = m_inputs.m_next; node != &m_inputs; node = node->m_next) {
            if (InputAt(node)->m_inputUnit == target) {
                connection = InputAt(node);
                break;
            }
        }
        if (!connection)
            return ResultDspNotConnected;
    }
    ListRemove(&connection->m_inputLink.m_node);
    --m_inputCount;
    if (m_ownBuffer && m_outputCount <= 1) {
        OVRA_FREE(m_ownBuffer);
        m_ownBuffer = nullptr;
        m_mixBuffer = m_treeLevel >= 0 ? m_system->levelBuffer(m_treeLevel) : nullptr;
    }
    ListRemove(&connection->m_outputLink.m_node);
    --target->m_outputCount;
    // Back to one output, the target no longer needs a private block. The mix pointer is moved to
    // the level's buffer in the same step, so that it does not keep pointing at freed memory.
    if (target->m_ownBuffer && target->m_outputCount <= 1) {
        OVRA_FREE(target->m_ownBuffer);
        target->m_ownBuffer = nullptr;
        target->m_mixBuffer = target->m_treeLevel >= 0 ? m_system->levelBuffer(target->m_treeLevel) : nullptr;
    }
    // A read flag left set would make the next execute return a kept block, and the buffer holding
    // it may have just been freed.
    clearReadFlags();
    target->clearReadFlags();
    // The connection may be reused from here on, so pointers to it obtained from addInput,
    // getInput or getOutput are no longer valid.
    return m_system->m_connectionPool.free(connection, false);
}

OvraResult DSPI::disconnectAllInternal(bool inputs, bool outputs, bool lock) {
    if (inputs) {
        // The count is taken once, before the loop; each pass removes the first link, so the head
        // of the list is always the next one.
        for (int n = m_inputCount; n > 0; --n) {
            OvraResult result = disconnectFromInternal(InputAt(m_inputs.m_next)->m_inputUnit, nullptr, lock);
            if (result != ResultOk)
                return result;
        }
    }
    if (outputs) {
        for (int n = m_outputCount; n > 0; --n) {
            OvraResult result = InputAt(m_outputs.m_next)->m_outputUnit->disconnectFromInternal(this, nullptr, lock);
            if (result != ResultOk)
                return result;
        }
    }
    return ResultOk;
}

// Places target between this unit and its input at position: with A feeding this unit, the result
// is A into target into this unit. If no input has that index, target is just added as a further
// input. The caller must hold the locks, as all calls here pass lock as false.
OvraResult DSPI::insertInputBetween(DSPI * target, int position, DSPConnectionI * templateConnection) {
    if (!target)
        return ResultInvalidParameter;
    // A target already inserted elsewhere leaves through removeFromChain, which joins its old
    // neighbours again; any other target simply loses all its links.
    if (target->m_flags & OVRA_DSP_INSERTED)
        target->removeFromChain(false);
    else
        target->disconnectFromInternal(nullptr, nullptr, false);
    DSPI * previous = nullptr;
    int index = 0;
    for (ListNode * node = m_inputs.m_next; node != &m_inputs; node = node->m_next, ++index) {
        if (index == position) {
            previous = InputAt(node)->m_inputUnit;
            break;
        }
    }
    if (previous)
        disconnectFromInternal(previous, nullptr, false);
    OvraResult result = addInputInternal(target, false, nullptr, nullptr, false);
    if (result == ResultOk && templateConnection) {
        // addInputInternal appends, so the new link is the last one. Only the template's settings
        // are copied; the template itself stays out of the graph.
        DSPConnectionI * added = InputAt(m_inputs.m_prev);
        added->copyFrom(*templateConnection);
    }
    if (result == ResultOk && previous)
        result = target->addInputInternal(previous, false, nullptr, nullptr, false);
    return result;
}

OvraResult DSPI::removeFromChain(bool lock) {
    if (m_inputCount == 0 && m_outputCount == 0)
        return ResultOk;
    if (m_inputCount == 1 && m_outputCount == 1) {
        m_flags &= ~OVRA_DSP_ACTIVE;
        // Both neighbours are noted before the links go, because afterwards nothing leads to them.
        // A into this unit into B becomes A into B.
        DSPI * input = InputAt(m_inputs.m_next)->m_inputUnit;
        DSPI * output = InputAt(m_outputs.m_next)->m_outputUnit;
        OvraResult result = disconnectFromInternal(nullptr, nullptr, lock);
        if (result != ResultOk)
            return result;
        m_flags &= ~OVRA_DSP_INSERTED;
        return output->addInputInternal(input, false, nullptr, nullptr, lock);
    }
    m_flags &= ~OVRA_DSP_INSERTED;
    // With several links on a side, or links on one side only, there is no single pair to join, so
    // the unit is just cut loose.
    return disconnectFromInternal(nullptr, nullptr, lock);
}

OvraResult DSPI::queue(int type, DSPI * target, DSPConnectionI * connection, int position) {
    ConnectionRequest request = {};
    request.m_unit = this;
    request.m_target = target;
    request.m_connection = connection;
    request.m_type = type;
    request.m_position = position;
    return m_system->m_requests.queue(m_system, request);
}

// ResultOk means the link is queued, not made. The loop and depth checks run when the request is
// applied; if they refuse, the connection goes back to the pool.
OvraResult DSPI::addInput(DSPI * input, DSPConnectionI ** outConnection, const DSPConnectionI * templateConnection) {
    if (!input)
        return ResultInvalidParameter;
    if (!m_system)
        return ResultNotInitialised;
    if ((m_description.m_category == OVRA_DSP_CATEGORY_RESAMPLER && input->m_outputCount > 0) || input->m_description.m_category == OVRA_DSP_CATEGORY_SOUNDCARD)
        return ResultDspConnectionRefused;
    DSPConnectionI * connection = nullptr;
    // The connection is taken now and not at the flush, so that the caller can have it at once.
    OvraResult result = m_system->m_connectionPool.alloc(&connection, true);
    if (result != ResultOk)
        return result;
    if (templateConnection)
        connection->copyFrom(*templateConnection);
    else
        connection->reset();
    result = queue(REQUEST_ADD, input, connection, 0);
    if (result != ResultOk) {
        m_system->m_connectionPool.free(connection, true);
        return result;
    }
    if (outConnection)
        *outConnection = connection;
    return ResultOk;
}

OvraResult DSPI::disconnectFrom(DSPI * target) {
    OvraResult result = queue(REQUEST_DISCONNECT, target, nullptr, 0);
    // Set only once the request is queued, since applying the request is what clears it. With no
    // target this unit itself is marked, as it is the one being cut loose.
    if (result == ResultOk)
        (target ? target : this)->m_flags |= OVRA_DSP_DISCONNECT_PENDING;
    return result;
}

OvraResult DSPI::disconnectAll(bool inputs, bool outputs) {
    if (!inputs && !outputs)
        return ResultOk;
    int type = inputs && outputs ? REQUEST_DISCONNECT_BOTH : (inputs ? REQUEST_DISCONNECT_INPUTS : REQUEST_DISCONNECT_OUTPUTS);
    OvraResult result = queue(type, nullptr, nullptr, 0);
    // Cutting only the inputs leaves this unit playing to its outputs, so it is not marked then.
    if (result == ResultOk && outputs)
        m_flags |= OVRA_DSP_DISCONNECT_PENDING;
    return result;
}

OvraResult DSPI::remove() {
    return removeFromChain(true);
}

OvraResult DSPI::getNumInputs(int * outCount, bool lock) {
    if (!outCount)
        return ResultInvalidParameter;
    // Applies waiting requests first, so that links added or cut just before are counted.
    if (lock)
        m_system->m_requests.flush(m_system, false);
    *outCount = m_inputCount;
    return ResultOk;
}

OvraResult DSPI::getNumOutputs(int * outCount, bool lock) {
    if (!outCount)
        return ResultInvalidParameter;
    if (lock)
        m_system->m_requests.flush(m_system, false);
    *outCount = m_outputCount;
    return ResultOk;
}

OvraResult DSPI::getInput(int index, DSPI ** outUnit, DSPConnectionI ** outConnection, bool lock) {
    if (lock)
        m_system->m_requests.flush(m_system, false);
    // A unit with no inputs gives ResultInternal, while a bad index among existing inputs gives
    // ResultInvalidParameter.
    if (m_inputCount == 0)
        return ResultInternal;
    if (index < 0 || index >= m_inputCount)
        return ResultInvalidParameter;
    ListNode * node = m_inputs.m_next;
    for (int i = 0; i < index; ++i)
        node = node->m_next;
    if (outUnit)
        *outUnit = InputAt(node)->m_inputUnit;
    if (outConnection)
        *outConnection = InputAt(node);
    return ResultOk;
}

OvraResult DSPI::getOutput(int index, DSPI ** outUnit, DSPConnectionI ** outConnection, bool lock) {
    if (lock)
        m_system->m_requests.flush(m_system, false);
    if (m_outputCount == 0)
        return ResultInternal;
    if (index < 0 || index >= m_outputCount)
        return ResultInvalidParameter;
    ListNode * node = m_outputs.m_next;
    for (int i = 0; i < index; ++i)
        node = node->m_next;
    if (outUnit)
        *outUnit = InputAt(node)->m_outputUnit;
    if (outConnection)
        *outConnection = InputAt(node);
    return ResultOk;
}

// The order matters: channels stop using the unit, then queued requests that may name it are
// applied, then it leaves the graph, and only then do its buffers go. With free false the object
// itself stays with the caller.
OvraResult DSPI::release(bool free) {
    if (m_system) {
        ChannelsStopPlayingUnit(m_system, this);
        m_system->m_requests.flush(m_system, false);
        if (removeFromChain(true) != ResultOk)
            queue(REQUEST_DISCONNECT, nullptr, nullptr, 0);
    }
    if (m_ownBuffer)
        OVRA_FREE(m_ownBuffer);
    m_ownBuffer = nullptr;
    if (m_history)
        OVRA_FREE(m_history);
    m_history = nullptr;
    m_historyLength = 0;
    ListRemove(&m_systemRef.m_node);
    // The release callback runs after the unit has left the graph but while the object still
    // exists, as it is reached through m_state.
    if (m_description.m_release) {
        m_state.m_instance = this;
        m_description.m_release(&m_state);
    }
    // A listed unit leaves the type-14 list whatever its type, so that no
    // node is left pointing at a freed unit.
    unlinkFromSystem();
    if (free)
        OvraDelete(this);
    return ResultOk;
}

OvraResult DspRequests::init() {
    // Starting from an empty state lets init be called again without losing the earlier array.
    release();
    m_records = static_cast<ConnectionRequest *>(OVRA_ALLOC(OVRA_DSP_REQUESTS * sizeof(ConnectionRequest)));
    if (!m_records)
        return ResultOutOfMemory;
    for (int i = 0; i < OVRA_DSP_REQUESTS; ++i)
        ListInsertBefore(&m_free, &m_records[i].m_node);
    return ResultOk;
}

void DspRequests::release() {
    if (m_records)
        OVRA_FREE(m_records);
    m_records = nullptr;
    // The list nodes live inside the records just freed, so both lists must be emptied here.
    // Requests still pending are dropped without being applied.
    ListInit(&m_free);
    ListInit(&m_pending);
    m_applying = false;
}

int DspRequests::pendingCount() const {
    int n = 0;
    for (const ListNode * node = m_pending.m_next; node != &m_pending; node = node->m_next)
        ++n;
    return n;
}

OvraResult DspRequests::queue(SystemI * system, const ConnectionRequest & request) {
    if (!m_records)
        return ResultNotInitialised;
    OsCriticalSectionEnter(system->m_dspRequestLock);
    bool empty = ListEmpty(&m_free);
    // The lock is let go because flush takes it itself.
    OsCriticalSectionLeave(system->m_dspRequestLock);
    if (empty)
        flush(system, false);
    OsCriticalSectionEnter(system->m_dspRequestLock);
    // The free list is tested again: another thread may have taken the record, or flush may have
    // returned at once because requests were already being applied.
    if (ListEmpty(&m_free)) {
        OsCriticalSectionLeave(system->m_dspRequestLock);
        return ResultInternal;
    }
    // The cast needs m_node to be the first member of ConnectionRequest.
    auto * record = reinterpret_cast<ConnectionRequest *>(m_free.m_next);
    ListRemove(&record->m_node);
    ListNode node = record->m_node;
    *record = request;
    // Copying the request also overwrites the record's list node with the caller's, so the
    // record's own is put back before it is linked.
    record->m_node = node;
    // Added at the tail and taken from the head, so requests are applied in the order they were
    // made.
    ListInsertBefore(&m_pending, &record->m_node);
    OsCriticalSectionLeave(system->m_dspRequestLock);
    return ResultOk;
}

// With insideMix true the graph lock is not taken here; the caller must already hold it. The
// request lock is held until the end.
void DspRequests::flush(SystemI * system, bool insideMix) {
    if (!m_records)
        return;
    OsCriticalSectionEnter(system->m_dspRequestLock);
    // A call made while requests are being applied does nothing, so the pending list is not worked
    // through by two loops at once.
    if (m_applying) {
        OsCriticalSectionLeave(system->m_dspRequestLock);
        return;
    }
    m_applying = true;
    if (!insideMix)
        OsCriticalSectionEnter(system->m_dspGraphLock);
    // Tests the list afresh on each pass, so a request added by something this loop calls is
    // applied too.
    while (!ListEmpty(&m_pending)) {
        auto * record = reinterpret_cast<ConnectionRequest *>(m_pending.m_next);
        ListRemove(&record->m_node);
        DSPI * unit = record->m_unit;
        DSPI * target = record->m_target;
        switch (record->m_type) {
            // The unchecked form leaves out only the search for loops; the rules on categories and
            // depth still apply.
            case REQUEST_ADD_UNCHECKED:
            case REQUEST_ADD:
                // A refused link hands its connection back to the pool.
                if (unit->addInputInternal(target, record->m_type == REQUEST_ADD, record->m_connection, nullptr, false) != ResultOk && record->m_connection)
                    system->m_connectionPool.free(record->m_connection, false);
                break;
            case REQUEST_DISCONNECT:
                unit->disconnectFromInternal(target, nullptr, false);
                (target ? target : unit)->m_flags &= ~OVRA_DSP_DISCONNECT_PENDING;
                break;
            case REQUEST_DISCONNECT_INPUTS:
                unit->disconnectAllInternal(true, false, false);
                break;
            case REQUEST_DISCONNECT_OUTPUTS:
                unit->disconnectAllInternal(false, true, false);
                unit->m_flags &= ~OVRA_DSP_DISCONNECT_PENDING;
                break;
            case REQUEST_DISCONNECT_BOTH:
                unit->disconnectAllInternal(true, true, false);
                unit->m_flags &= ~OVRA_DSP_DISCONNECT_PENDING;
                break;
            case REQUEST_INSERT:
                // The reset callback runs before the unit becomes active, so the first block it
                // makes starts from its reset state.
                if (unit->insertInputBetween(target, record->m_position, record->m_connection) == ResultOk) {
                    target->m_flags |= OVRA_DSP_INSERTED;
                    if (target->m_description.m_reset) {
                        target->m_state.m_instance = target;
                        target->m_description.m_reset(&target->m_state);
                    }
                    target->m_flags |= OVRA_DSP_ACTIVE;
                }
                break;
            default:
                break;
        }
        // Returned to the head, where queue takes its next record, so the record used last is used
        // again first.
        ListInsertAfter(&m_free, &record->m_node);
    }
    if (!insideMix)
        OsCriticalSectionLeave(system->m_dspGraphLock);
    m_applying = false;
    OsCriticalSectionLeave(system->m_dspRequestLock);
}
