// Connections of the DSP graph: the level matrix that joins an input unit
// to an output unit, its 64-sample ramps, its default levels by speaker
// mode and its mix, and the pool that hands connections out a block at a
// time.
#pragma once
#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_memory.h"
#include <cstdint>

struct SystemI;

namespace ovra {

class DSPI;
struct DSPConnectionI;

constexpr int OVRA_LEVEL_ROWS = 16;
constexpr int OVRA_RAMP_SAMPLES = 64;
constexpr int OVRA_POOL_BLOCKS = 128;
constexpr int OVRA_SPEAKERMODE_STEREO_LINEAR = 1000;

// A list node that knows its connection.
struct ConnectionLink {
    ListNode m_node;
    DSPConnectionI * m_connection;
};

struct DSPConnectionI {
    ConnectionLink m_inputLink; // in the output unit's inputs
    ConnectionLink m_outputLink; // in the input unit's outputs
    ConnectionLink m_poolLink;
    int16_t m_rows;
    int16_t m_columns;
    float * m_target[OVRA_LEVEL_ROWS];
    float * m_current[OVRA_LEVEL_ROWS];
    float * m_delta[OVRA_LEVEL_ROWS];
    DSPI * m_inputUnit;
    DSPI * m_outputUnit;
    int16_t m_rampCount;
    int16_t m_levelsSet;
    float m_volume;
    uint32_t m_userWord;
    SystemI * m_system;

    // Level changes are made under the system's DSP lock, so that a mix
    // never sees a half-written target.
    OvraResult setLevels (const float * levels, int count);
    OvraResult getLevels (float * outLevels, int count) const;
    OvraResult setMix (float volume);
    void reset ();
    void setIdentity ();
    void copyFrom (const DSPConnectionI & other);
    bool isIdentity (int outputs, int inputs) const;
    OvraResult setDefaultLevels (float pan, int outputs, int inputs, int speakerMode);
    OvraResult mix (float * out, const float * in, int outputs, int inputs, uint32_t length);
    // Sets current to volume x target at once.
    void snapRamp ();
    void startRamp ();
};

class DSPConnectionPool {
public:
    DSPConnectionPool() = default;
    ~DSPConnectionPool() { release(); }
    DSPConnectionPool(const DSPConnectionPool &) = delete;
    DSPConnectionPool & operator= (const DSPConnectionPool &) = delete;

    [[nodiscard]] OvraResult init (SystemI * system, int count, int rows, int columns);
    // With lock, under the system's DSP request lock.
    [[nodiscard]] OvraResult alloc (DSPConnectionI ** outConnection, bool lock);
    OvraResult free (DSPConnectionI * connection, bool lock);
    void release ();

    int perBlock () const { return m_perBlock; }
    int usedCount () const;
    int blocks () const;

private:
    OvraResult makeBlock (int slot);

    SystemI * m_system = nullptr;
    DSPConnectionI * m_blocks[OVRA_POOL_BLOCKS] = {};
    float * m_levels[OVRA_POOL_BLOCKS] = {};
    int m_columns = 0;
    int m_rows = 0;
    int m_perBlock = 0;
    ListNode m_used = { &m_used, &m_used };
    ListNode m_free = { &m_free, &m_free };
};

} // namespace ovra
