/*
 * Mixes the output of one DSP unit into the input of another through a matrix of levels, and keeps
 * the connections that hold such matrices in a pool. The setters write target levels and start a
 * ramp; mix() walks the current levels towards volume times target one frame at a time, then
 * handles the rest of the block at steady levels, with SSE where the layout allows. The setters
 * that start a ramp do so under the system's DSP lock. The pool must be initialised before
 * alloc(); it carves connections and their level rows out of blocks, moves them between a free and
 * a used list, and gives the memory back in release().
 */
#include "Ovra/src/ovra_dsp_connection.h"
#include "Ovra/src/ovra_systemi.h"
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <new>

using namespace ovra;

namespace {

using LevelMatrix = float[OVRA_LEVEL_ROWS][OVRA_LEVEL_ROWS];

// The layouts with a vector path: 2, 6 or 8 outputs from one or two
// inputs, and 6 or 8 from as many at identity. False for any other.
__attribute__((target("sse2"))) bool MixSse (float * out, const float * in, const LevelMatrix & l, int outputs, int inputs, uint32_t length) {
    // Counts the frames done by a vector loop, so the plain loop at the end picks up at the right
    // one.
    uint32_t f = 0;
    if (inputs == 1 && outputs == 2) {
        // _mm_set_ps takes the highest lane first, so the lanes in memory order are left, right,
        // left, right. Unpacking x with itself doubles each mono sample to match: x0 x0 x1 x1.
        const __m128 levels = _mm_set_ps(l[1][0], l[0][0], l[1][0], l[0][0]);
        for (; f + 4 <= length; f += 4) {
            __m128 x = _mm_loadu_ps(in + f);
            float * o = out + 2 * f;
            _mm_storeu_ps(o, _mm_add_ps(_mm_loadu_ps(o), _mm_mul_ps(_mm_unpacklo_ps(x, x), levels)));
            _mm_storeu_ps(o + 4, _mm_add_ps(_mm_loadu_ps(o + 4), _mm_mul_ps(_mm_unpackhi_ps(x, x), levels)));
        }
    } else if (inputs == 2 && outputs == 2) {
        const __m128 own = _mm_set_ps(l[1][1], l[0][0], l[1][1], l[0][0]);
        const __m128 cross = _mm_set_ps(l[1][0], l[0][1], l[1][0], l[0][1]);
        for (; f + 2 <= length; f += 2) {
            __m128 x = _mm_loadu_ps(in + 2 * f);
            // Turns L0 R0 L1 R1 into R0 L0 R1 L1, so each lane meets the opposite input and its
            // cross level.
            __m128 swapped = _mm_shuffle_ps(x, x, _MM_SHUFFLE(2, 3, 0, 1));
            float * o = out + 2 * f;
            _mm_storeu_ps(o, _mm_add_ps(_mm_loadu_ps(o), _mm_add_ps(_mm_mul_ps(x, own), _mm_mul_ps(swapped, cross))));
        }
    } else if (inputs == outputs && (outputs == 6 || outputs == 8)) {
        for (int r = 0; r < outputs; ++r) {
            for (int c = 0; c < inputs; ++c) {
                // The identity test is finished before any output is written. Returning false
                // later would make the caller's plain loop add the same input a second time.
                if (l[r][c] != (r == c ? 1.0f : 0.0f))
                    return false;
            }
        }
        // At identity the channels do not matter, so the block is one flat run of floats with its
        // own tail loop.
        uint32_t floats = length * (uint32_t)outputs;
        uint32_t i = 0;
        for (; i + 4 <= floats; i += 4)
            _mm_storeu_ps(out + i, _mm_add_ps(_mm_loadu_ps(out + i), _mm_loadu_ps(in + i)));
        for (; i < floats; ++i)
            out[i] += in[i];
        return true;
    } else if (inputs <= 2 && (outputs == 6 || outputs == 8)) {
        // Six outputs go two frames (three vectors) at a time, eight one.
        const int group = outputs == 6 ? 2 : 1;
        const int chunks = group * outputs / 4;
        alignas(16) float pattern[2][16];
        // Spreads each input's levels over the output samples of one group, 12 for six outputs and
        // 8 for eight, so that a vector of them lines up with a vector of output.
        for (int c = 0; c < inputs; ++c) {
            for (int j = 0; j < group * outputs; ++j)
                pattern[c][j] = l[j % outputs][c];
        }
        for (; f + (uint32_t)group <= length; f += (uint32_t)group) {
            const float * frame = in + (size_t)f * (size_t)inputs;
            float * o = out + (size_t)f * (size_t)outputs;
            for (int q = 0; q < chunks; ++q) {
                __m128 acc = _mm_loadu_ps(o + 4 * q);
                for (int c = 0; c < inputs; ++c) {
                    int j = 4 * q;
                    // Each lane takes the input sample of the frame its output sample belongs to.
                    // With six outputs and q = 1, output samples 4 to 7 belong to frames 0, 0, 1
                    // and 1.
                    __m128 v = _mm_set_ps(frame[((j + 3) / outputs) * inputs + c], frame[((j + 2) / outputs) * inputs + c], frame[((j + 1) / outputs) * inputs + c], frame[(j / outputs) * inputs + c]);
                    acc = _mm_add_ps(acc, _mm_mul_ps(v, _mm_load_ps(pattern[c] + j)));
                }
                _mm_storeu_ps(o + 4 * q, acc);
            }
        }
    } else {
        return false;
    }
    // The frames left over go the plain way.
    for (; f < length; ++f) {
        const float * frame = in + (size_t)f * (size_t)inputs;
        float * o = out + (size_t)f * (size_t)outputs;
        for (int r = 0; r < outputs; ++r) {
            float sum = 0.0f;
            for (int c = 0; c < inputs; ++c)
                sum += frame[c] * l[r][c];
            o[r] += sum;
        }
    }
    return true;
}

// Holds the DSP lock for a scope, so every return path gives it back. A null system means no lock.
// Copying is deleted because a copy would unlock a second time.
class DspLockScope {
public:
    explicit DspLockScope(SystemI * system)
        : m_system(system) {
        if (m_system)
            m_system->lockDSP();
    }
    ~DspLockScope() {
        if (m_system)
            m_system->unlockDSP();
    }
    DspLockScope(const DspLockScope &) = delete;
    DspLockScope & operator= (const DspLockScope &) = delete;

private:
    SystemI * m_system;
};

class RequestLockScope {
public:
    // The section is picked once, so both ends act on the same one. With lock false or no system
    // it is null and both ends do nothing.
    RequestLockScope(SystemI * system, bool lock)
        : m_section(lock && system ? system->m_dspRequestLock : nullptr) {
        if (m_section)
            OsCriticalSectionEnter(m_section);
    }
    ~RequestLockScope() {
        if (m_section)
            OsCriticalSectionLeave(m_section);
    }
    RequestLockScope(const RequestLockScope &) = delete;
    RequestLockScope & operator= (const RequestLockScope &) = delete;

private:
    OsCriticalSection * m_section;
};

} // namespace

// Sets the step that brings each level from where it stands to volume times target in
// OVRA_RAMP_SAMPLES frames. As it starts from m_current, a change during a ramp bends its course
// without a jump. Steps that add up to less than 1e-6 start no new ramp.
void DSPConnectionI::startRamp() {
    float sum = 0.0f;
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_columns; ++c) {
            float delta = (m_volume * m_target[r][c] - m_current[r][c]) * (1.0f / OVRA_RAMP_SAMPLES);
            m_delta[r][c] = delta;
            sum += std::fabs(delta);
        }
    }
    if (sum >= 1e-6f)
        m_rampCount = OVRA_RAMP_SAMPLES;
}

// Puts the levels on their exact goal, which also removes the rounding gathered by adding the step
// many times. The volume is part of m_current, so mix() does not apply it again.
void DSPConnectionI::snapRamp() {
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_columns; ++c) {
            m_current[r][c] = m_volume * m_target[r][c];
            m_delta[r][c] = 0.0f;
        }
    }
    m_rampCount = 0;
}

// Takes one row per output with count floats in each, so the array must hold m_rows * count
// values. Columns past m_columns are ignored.
OvraResult DSPConnectionI::setLevels(const float * levels, int count) {
    if (!levels)
        return ResultInvalidParameter;
    if (count <= 0)
        return ResultOk;
    DspLockScope lock(m_system);
    // With six rows and one or two columns given, the other columns keep their targets; in other
    // cases they are set to zero.
    bool partial = m_rows == 6 && (count == 1 || count == 2);
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_columns; ++c) {
            if (c < count)
                m_target[r][c] = levels[r * count + c];
            else if (!partial)
                m_target[r][c] = 0.0f;
        }
    }
    m_levelsSet = 1;
    startRamp();
    return ResultOk;
}

// Reports the targets, without the volume and regardless of a ramp still running. Columns the
// matrix lacks read as zero.
OvraResult DSPConnectionI::getLevels(float * outLevels, int count) const {
    if (!outLevels)
        return ResultInvalidParameter;
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < count; ++c)
            outLevels[r * count + c] = c < m_columns ? m_target[r][c] : 0.0f;
    }
    return ResultOk;
}

OvraResult DSPConnectionI::setMix(float volume) {
    // A negative volume is allowed and inverts the signal. The comparison follows the clamp, so
    // asking for 3.0 at volume 1.0 changes nothing and starts no ramp.
    volume = volume < -1.0f ? -1.0f : (volume > 1.0f ? 1.0f : volume);
    if (volume == m_volume)
        return ResultOk;
    DspLockScope lock(m_system);
    m_volume = volume;
    startRamp();
    return ResultOk;
}

// Clears target and current together, so the levels drop at once and not through a fade.
void DSPConnectionI::reset() {
    m_userWord = 0;
    m_volume = 1.0f;
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_columns; ++c)
            m_target[r][c] = m_current[r][c] = m_delta[r][c] = 0.0f;
    }
    m_levelsSet = 0;
}

void DSPConnectionI::setIdentity() {
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_columns; ++c)
            m_target[r][c] = m_current[r][c] = (r == c) ? 1.0f : 0.0f;
    }
    // With the ramp count at 0 mix() does not read m_delta, so the old steps can stay; startRamp()
    // works them out afresh.
    m_rampCount = 0;
    m_volume = 1.0f;
}

// Copies the part both matrices share. Steps and ramp count come along, so a fade under way goes
// on in the copy from the same point. Units and links are not copied.
void DSPConnectionI::copyFrom(const DSPConnectionI & other) {
    m_volume = other.m_volume;
    for (int r = 0; r < m_rows && r < other.m_rows; ++r) {
        for (int c = 0; c < m_columns && c < other.m_columns; ++c) {
            m_target[r][c] = other.m_target[r][c];
            m_current[r][c] = other.m_current[r][c];
            m_delta[r][c] = other.m_delta[r][c];
        }
    }
    m_rampCount = other.m_rampCount;
    m_levelsSet = other.m_levelsSet;
}

// Looks at the targets, so a connection still ramping towards identity already counts as one.
bool DSPConnectionI::isIdentity(int outputs, int inputs) const {
    if (m_volume != 1.0f || outputs != inputs || outputs > m_rows || inputs > m_columns)
        return false;
    for (int r = 0; r < outputs; ++r) {
        for (int c = 0; c < inputs; ++c) {
            if (m_target[r][c] != (r == c ? 1.0f : 0.0f))
                return false;
        }
    }
    return true;
}

OvraResult DSPConnectionI::setDefaultLevels(float pan, int outputs, int inputs, int speakerMode) {
    if (!m_system)
        return ResultInternal;
    outputs = outputs < m_rows ? outputs : m_rows;
    inputs = inputs < m_columns ? inputs : m_columns;
    DspLockScope lock(m_system);
    for (int r = 0; r < outputs; ++r) {
        for (int c = 0; c < inputs; ++c)
            m_target[r][c] = 0.0f;
    }
    // Maps pan from -1..1 to 0..1. For two or more inputs it acts as a balance that lowers the far
    // side alone: pan 0 gives 1 and 1, while pan 0.5 gives a = 0.75, so left 0.5 and right 1.
    float a = (pan + 1.0f) * 0.5f;
    float gl = a > 0.5f ? 2.0f * (1.0f - a) : 1.0f;
    float gr = a > 0.5f ? 1.0f : 2.0f * a;
    // Drops writes outside the clipped matrix, so the cases below can name row 1 even when there
    // is a single output.
    auto set = [&] (int r, int c, float v) {
        if (r < outputs && c < inputs)
            m_target[r][c] = v;
    };
    auto identity = [&] () {
        for (int i = 0; i < outputs && i < inputs; ++i)
            m_target[i][i] = 1.0f;
    };
    auto rows2 = [&] (const float * left, const float * right, int n) {
        for (int c = 0; c < n; ++c) {
            set(0, c, gl * left[c]);
            set(1, c, gr * right[c]);
        }
    };
    // One entry per input. The third input goes to both sides at 0.707; in the longer tables the
    // fourth is 0 on both sides and so is not heard. Six inputs use the first six entries.
    static const float s_left4[] = { 1, 0, 0.707f, -0.707f };
    static const float s_right4[] = { 0, 1, 0.707f, -0.707f };
    static const float s_left8[] = { 1, 0, 0.707f, 0, -0.872f, -0.49f, 1, 0 };
    static const float s_right8[] = { 0, 1, 0.707f, 0, 0.49f, 0.872f, 0, 1 };
    if (speakerMode == 0) {
        identity();
    } else if (speakerMode == 1) {
        for (int c = 0; c < inputs; ++c)
            set(0, c, 1.0f);
    } else if (speakerMode == 2 || speakerMode == OVRA_SPEAKERMODE_STEREO_LINEAR) {
        // One input is panned at constant power in mode 2, where pan 0 gives 0.707 on each side
        // and the squares add up to 1. The linear mode gives 0.5 each, where the levels themselves
        // add up to 1.
        if (inputs == 1 && speakerMode == 2) {
            set(0, 0, std::sqrt(1.0f - a));
            set(1, 0, std::sqrt(a));
        } else if (inputs == 1) {
            set(0, 0, 1.0f - a);
            set(1, 0, a);
        } else if (inputs == 2) {
            set(0, 0, gl);
            set(1, 1, gr);
        } else if (inputs == 4) {
            rows2(s_left4, s_right4, 4);
        } else if (inputs == 6 || inputs == 8) {
            rows2(s_left8, s_right8, inputs);
        } else {
            identity();
        }
    } else if (speakerMode >= 3 && speakerMode <= 7) {
        if (inputs == 1) {
            set(0, 0, std::sqrt(1.0f - a));
            set(1, 0, std::sqrt(a));
        } else if (inputs == 2) {
            set(0, 0, gl);
            set(1, 1, gr);
        } else {
            identity();
        }
    }
    m_levelsSet = 1;
    startRamp();
    return ResultOk;
}

// Adds to out and does not overwrite it, so several connections can feed one buffer. inStride
// keeps the true width of an input frame even when inputs is cut down to the matrix.
OvraResult DSPConnectionI::mix(float * out, const float * in, int outputs, int inputs, uint32_t length) {
    if (!in || !out)
        return ResultOk;
    outputs = outputs < m_rows ? outputs : m_rows;
    int rowStride = outputs;
    int inStride = inputs;
    inputs = inputs < m_columns ? inputs : m_columns;
    if (m_rampCount > 0) {
        // A block may outlast the ramp or end inside it: with 40 ramp frames left and a length of
        // 100, 40 go through this loop and 60 through the steady path; with a length of 30, 10
        // stay for the next call.
        uint32_t n = length < (uint32_t)m_rampCount ? length : (uint32_t)m_rampCount;
        for (uint32_t f = 0; f < n; ++f) {
            for (int r = 0; r < outputs; ++r) {
                float sum = 0.0f;
                for (int c = 0; c < inputs; ++c) {
                    sum += in[c] * m_current[r][c];
                    // Steps the levels in use here; snapRamp() later brings any cells outside
                    // outputs by inputs to their goal.
                    m_current[r][c] += m_delta[r][c];
                }
                out[r] += sum;
            }
            out += rowStride;
            in += inStride;
        }
        // Must be worked out before the count is lowered, as it compares with the old one.
        bool ended = n == (uint32_t)m_rampCount;
        m_rampCount = (int16_t)(m_rampCount - (int16_t)n);
        if (ended)
            snapRamp();
        length -= n;
    }
    // Comes after the ramp, so a fade down to volume 0 is still heard to its end.
    if (length == 0 || m_volume == 0.0f)
        return ResultOk;
    // A local copy, so that clearing the cross terms below does not alter m_current, from which
    // the next ramp starts.
    LevelMatrix levels = {};
    for (int r = 0; r < outputs; ++r) {
        for (int c = 0; c < inputs; ++c)
            levels[r][c] = m_current[r][c];
    }
    // Two inputs each at its own side only: the tiny cross terms are left
    // out.
    if (inputs == 2 && (outputs == 2 || outputs == 6 || outputs == 8)) {
        // All or nothing: a single cross term of 0.0001 or more keeps every one of them.
        bool small = true;
        for (int r = 0; r < outputs && small; ++r) {
            for (int c = 0; c < 2; ++c) {
                if (r != c && std::fabs(levels[r][c]) >= 0.0001f)
                    small = false;
            }
        }
        if (small) {
            for (int r = 0; r < outputs; ++r) {
                for (int c = 0; c < 2; ++c) {
                    if (r != c)
                        levels[r][c] = 0.0f;
                }
            }
        }
    }
    if (outputs == rowStride && inputs == inStride && OsVectorPaths() && MixSse(out, in, levels, outputs, inputs, length))
        return ResultOk;
    for (uint32_t f = 0; f < length; ++f) {
        for (int r = 0; r < outputs; ++r) {
            float sum = 0.0f;
            for (int c = 0; c < inputs; ++c)
                sum += in[c] * levels[r][c];
            out[r] += sum;
        }
        out += rowStride;
        in += inStride;
    }
    return ResultOk;
}

OvraResult DSPConnectionPool::init(SystemI * system, int count, int rows, int columns) {
    if (count < 0 || rows <= 0 || rows > OVRA_LEVEL_ROWS || columns <= 0 || columns > OVRA_LEVEL_ROWS)
        return ResultInvalidParameter;
    release();
    m_system = system;
    m_rows = rows;
    m_columns = columns;
    // Rounds up to a multiple of 128 above count: 0 and 127 give 128, and 128 gives 256. Blocks
    // added later have the same size.
    m_perBlock = ((count + 128) / 128) * 128;
    OvraResult result = makeBlock(0);
    if (result != ResultOk)
        release();
    return result;
}

OvraResult DSPConnectionPool::makeBlock(int slot) {
    // The row width is at least the number of rows, so a connection may have more columns than
    // init() was asked for. Six rows and eight columns take 8 * 6 * 3 = 144 floats for each
    // connection.
    int width = m_columns > m_rows ? m_columns : m_rows;
    uint32_t perConnection = (uint32_t)width * (uint32_t)(m_rows > 2 ? m_rows : 2) * 3;
    auto * connections = static_cast<DSPConnectionI *>(OVRA_ALLOC((uint32_t)m_perBlock * sizeof(DSPConnectionI)));
    auto * levels = static_cast<float *>(OVRA_ALLOC((uint32_t)m_perBlock * perConnection * sizeof(float)));
    // The slot is written after both allocations succeed, so a failure leaves it empty and usable
    // for a later try.
    if (!connections || !levels) {
        if (connections)
            OVRA_FREE(connections);
        if (levels)
            OVRA_FREE(levels);
        return ResultOutOfMemory;
    }
    m_blocks[slot] = connections;
    m_levels[slot] = levels;
    for (int i = 0; i < m_perBlock; ++i) {
        DSPConnectionI * c = new (&connections[i]) DSPConnectionI{};
        c->m_rows = (int16_t)m_rows;
        c->m_columns = (int16_t)width;
        c->m_system = m_system;
        float * memory = levels + (size_t)i * perConnection;
        for (int r = 0; r < m_rows; ++r) {
            // Each matrix row keeps its target, current and step rows side by side. With a width
            // of 8, row 1 has its target at float 24, current at 32 and step at 40.
            c->m_target[r] = memory;
            c->m_current[r] = memory + width;
            c->m_delta[r] = memory + 2 * width;
            memory += 3 * width;
        }
        c->m_volume = 1.0f;
        ListInit(&c->m_inputLink.m_node);
        ListInit(&c->m_outputLink.m_node);
        c->m_inputLink.m_connection = c->m_outputLink.m_connection = c->m_poolLink.m_connection = c;
        ListInsertBefore(&m_free, &c->m_poolLink.m_node);
    }
    return ResultOk;
}

OvraResult DSPConnectionPool::alloc(DSPConnectionI ** outConnection, bool lock) {
    if (!m_system)
        return ResultNotInitialised;
    if (!outConnection)
        return ResultInvalidParameter;
    RequestLockScope scope(m_system, lock);
    // Grows by one block when no connection is free. Existing blocks stay where they are, so
    // pointers already handed out remain valid.
    if (ListEmpty(&m_free)) {
        int slot = 0;
        while (slot < OVRA_POOL_BLOCKS && m_blocks[slot])
            ++slot;
        if (slot == OVRA_POOL_BLOCKS)
            return ResultInternal;
        OvraResult result = makeBlock(slot);
        if (result != ResultOk)
            return result;
    }
    ListNode * node = m_free.m_next;
    // The cast needs m_node to be the first member of ConnectionLink. alloc() renews the links but
    // does not touch levels, volume or ramp, which a reused connection brings back as they were.
    DSPConnectionI * c = reinterpret_cast<ConnectionLink *>(node)->m_connection;
    ListRemove(node);
    ListInsertBefore(&m_used, node);
    ListInit(&c->m_inputLink.m_node);
    ListInit(&c->m_outputLink.m_node);
    *outConnection = c;
    return ResultOk;
}

OvraResult DSPConnectionPool::free(DSPConnectionI * connection, bool lock) {
    if (!connection)
        return ResultInvalidParameter;
    RequestLockScope scope(m_system, lock);
    ListRemove(&connection->m_inputLink.m_node);
    ListRemove(&connection->m_outputLink.m_node);
    connection->m_inputUnit = nullptr;
    connection->m_outputUnit = nullptr;
    ListRemove(&connection->m_poolLink.m_node);
    // Goes to the front of the free list, where alloc() takes from, so the connection freed last
    // is the next one used.
    ListInsertAfter(&m_free, &connection->m_poolLink.m_node);
    return ResultOk;
}

// Frees the blocks whole, including connections still in use, so no pointer from alloc() may be
// used afterwards. Both lists are set up anew because their nodes lay in that memory.
void DSPConnectionPool::release() {
    for (int i = 0; i < OVRA_POOL_BLOCKS; ++i) {
        if (m_blocks[i])
            OVRA_FREE(m_blocks[i]);
        if (m_levels[i])
            OVRA_FREE(m_levels[i]);
        m_blocks[i] = nullptr;
        m_levels[i] = nullptr;
    }
    ListInit(&m_used);
    ListInit(&m_free);
    m_perBlock = 0;
}

int DSPConnectionPool::usedCount() const {
    int n = 0;
    for (const ListNode * node = m_used.m_next; node != &m_used; node = node->m_next)
        ++n;
    return n;
}

// Can stop at the first empty slot because slots are filled from 0 upwards and emptied together.
int DSPConnectionPool::blocks() const {
    int n = 0;
    while (n < OVRA_POOL_BLOCKS && m_blocks[n])
        ++n;
    return n;
}
