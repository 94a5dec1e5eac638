/*
 * Lends out zeroed matrices of floats from a table with one entry per system channel. alloc builds
 * the table on first use, hands back a freed buffer if there is one and makes a new one otherwise,
 * while free only marks a buffer for reuse. bind must come before the first alloc.
 */
#include "Ovra/src/ovra_speakerlevels_pool.h"
#include "Ovra/src/ovra_memory.h"
#include "Ovra/src/ovra_systemi.h"
#include <cstring>

using namespace ovra;

uint32_t SpeakerLevelPool::bufferFloats() const {
    int outputs = m_system->m_speakerMode == 7 ? 6 : m_system->m_outputChannels;
    return (uint32_t)m_system->m_maxInputChannels * (uint32_t)outputs;
}

OvraResult SpeakerLevelPool::alloc(float ** outBuffer) {
    if (!outBuffer || !m_system)
        return ResultInvalidParameter;
    *outBuffer = nullptr;
    if (!m_entries) {
        if (m_system->m_channelCount <= 0)
            return ResultOutOfMemory;
        // The scans below read these entries before anything sets them, so they rely on OVRA_ALLOC
        // returning zeroed memory, as does a newly made buffer.
        m_entries = static_cast<Entry *>(OVRA_ALLOC((uint32_t)m_system->m_channelCount * sizeof(Entry)));
        if (!m_entries)
            return ResultOutOfMemory;
        m_count = m_system->m_channelCount;
    }
    uint32_t floats = bufferFloats();
    for (int i = 0; i < m_count; ++i) {
        if (!m_entries[i].m_inUse && m_entries[i].m_buffer) {
            // A kept buffer has the size it was first made with, so the system's channel setup
            // must not grow until release() has dropped the table.
            memset(m_entries[i].m_buffer, 0, floats * sizeof(float));
            m_entries[i].m_inUse = true;
            *outBuffer = m_entries[i].m_buffer;
            return ResultOk;
        }
    }
    for (int i = 0; i < m_count; ++i) {
        if (!m_entries[i].m_buffer) {
            m_entries[i].m_buffer = static_cast<float *>(OVRA_ALLOC(floats * sizeof(float)));
            if (!m_entries[i].m_buffer)
                return ResultOutOfMemory;
            m_entries[i].m_inUse = true;
            *outBuffer = m_entries[i].m_buffer;
            return ResultOk;
        }
    }
    // Every channel holds its one buffer already.
    return ResultOutOfMemory;
}

OvraResult SpeakerLevelPool::free(float * buffer) {
    for (int i = 0; m_entries && i < m_count; ++i) {
        if (m_entries[i].m_buffer == buffer)
            m_entries[i].m_inUse = false;
    }
    return ResultOk;
}

void SpeakerLevelPool::release() {
    for (int i = 0; m_entries && i < m_count; ++i) {
        if (m_entries[i].m_buffer)
            OVRA_FREE(m_entries[i].m_buffer);
    }
    if (m_entries)
        OVRA_FREE(m_entries);
    m_entries = nullptr;
    m_count = 0;
}
