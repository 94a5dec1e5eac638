// The profiler's DSP module: the DSP graph from the system's head unit,
// depth first with each unit's first input next, in one packet a service.
#include "Ovra/src/ovra_dsp_soundcard.h"
#include "Ovra/src/ovra_dspi.h"
#include "Ovra/src/ovra_profile.h"
#include "Ovra/src/ovra_systemi.h"
#include <cstring>

namespace ovra {

namespace {

constexpr uint32_t STACK_UNITS = 32;
constexpr uint32_t PACKET_ENTRIES = 300;

// Both buffers live from create to release and keep whatever size they have grown to, so later
// services reuse them without allocating again.
class CProfileDsp : public ProfileModule {
public:
    // If one allocation fails, release frees the one that succeeded. The capacities are set only
    // once both buffers exist.
    OvraResult create () override {
        m_stack = static_cast<DSPI **>(OVRA_ALLOC(STACK_UNITS * sizeof(DSPI *)));
        m_packet = static_cast<uint8_t *>(OVRA_ALLOC(OVRA_PROFILE_HEADER_BYTES + PACKET_ENTRIES * OVRA_PROFILE_DSP_ENTRY_BYTES));
        if (!m_stack || !m_packet) {
            release();
            return ResultOutOfMemory;
        }
        m_stackCapacity = STACK_UNITS;
        m_entryCapacity = PACKET_ENTRIES;
        return ResultOk;
    }
    // Nulling the pointers makes a second call harmless, such as one after create has failed and
    // already cleaned up.
    OvraResult release () override {
        if (m_stack)
            OVRA_FREE(m_stack);
        if (m_packet)
            OVRA_FREE(m_packet);
        m_stack = nullptr;
        m_packet = nullptr;
        return ResultOk;
    }
    // Walks the graph with an explicit stack instead of recursion. Each unit popped gets an entry,
    // but its inputs are pushed only the first time, so shared branches are expanded once and the
    // walk ends even if units form a loop. Without a head unit the packet is a bare 12-byte
    // header.
    OvraResult update (SystemI * system, uint32_t) override {
        uint32_t depth = 0, entries = 0;
        if (system->m_soundCard)
            m_stack[depth++] = system->m_soundCard;
        while (depth > 0) {
            DSPI * unit = m_stack[--depth];
            if (entries == m_entryCapacity && !grow(&m_packet, &m_entryCapacity, OVRA_PROFILE_DSP_ENTRY_BYTES, OVRA_PROFILE_HEADER_BYTES))
                return ResultOutOfMemory;
            // Must be asked before this unit's own entry is counted, or every unit would find
            // itself and none would be expanded.
            const bool listed = listedBefore(unit, entries);
            int inputs = 0;
            unit->getNumInputs(&inputs, true);
            ProfileDspEntry entry = {};
            entry.m_unit = (uint32_t)(uintptr_t)unit;
            unit->getInfo(entry.m_name, nullptr, nullptr, nullptr, nullptr);
            entry.m_inputs = (uint32_t)(inputs > 0 ? inputs : 0);
            entry.m_active = (unit->m_flags & OVRA_DSP_ACTIVE) ? 1 : 0;
            entry.m_treeLevel = unit->m_treeLevel;
            std::memcpy(m_packet + OVRA_PROFILE_HEADER_BYTES + (size_t)entries * OVRA_PROFILE_DSP_ENTRY_BYTES, &entry, sizeof(entry));
            ++entries;
            if (listed)
                continue;
            // The inputs from the last to the first: the first comes next.
            for (int i = inputs - 1; i >= 0; --i) {
                DSPI * input = nullptr;
                // An input that can't be fetched is skipped, so m_inputs may be higher than the
                // number of entries that follow from it.
                if (unit->getInput(i, &input, nullptr, true) != ResultOk || !input)
                    continue;
                if (depth == m_stackCapacity && !grow(reinterpret_cast<uint8_t **>(&m_stack), &m_stackCapacity, sizeof(DSPI *), 0))
                    return ResultOutOfMemory;
                m_stack[depth++] = input;
            }
        }
        // Written last because the size depends on the final count: 3 entries give 12 + 3 * 45 =
        // 147 bytes.
        ProfilePacket header = {};
        header.m_size = OVRA_PROFILE_HEADER_BYTES + entries * OVRA_PROFILE_DSP_ENTRY_BYTES;
        header.m_type = OVRA_PROFILE_TYPE_DSP;
        std::memcpy(m_packet, &header, sizeof(header));
        OvraResult result = ProfileServerSend(reinterpret_cast<ProfilePacket *>(m_packet));
        // A full client buffer is not a failure of this module.
        return result == ResultNetWouldBlock ? ResultOk : result;
    }

private:
    // Scans the entries already in the packet, so no separate visited set is kept; m_unit is the
    // first field of each.
    bool listedBefore (const DSPI * unit, uint32_t entries) const {
        const uint32_t id = (uint32_t)(uintptr_t)unit;
        for (uint32_t e = 0; e < entries; ++e) {
            uint32_t listed = 0;
            std::memcpy(&listed, m_packet + OVRA_PROFILE_HEADER_BYTES + (size_t)e * OVRA_PROFILE_DSP_ENTRY_BYTES, 4);
            if (listed == id)
                return true;
        }
        return false;
    }
    // Doubles an array of capacity items of itemBytes after head bytes.
    static bool grow (uint8_t ** array, uint32_t * capacity, uint32_t itemBytes, uint32_t head) {
        // Computed in 64 bits so that the limit is tested before the size is narrowed. The first
        // growth of the packet goes from 300 to 600 entries, 12 + 600 * 45 = 27012 bytes.
        const uint64_t items = (uint64_t)*capacity * 2;
        const uint64_t bytes = head + items * itemBytes;
        if (bytes > 0x7FFFFFFFull)
            return false;
        auto * grown = static_cast<uint8_t *>(OVRA_ALLOC((uint32_t)bytes));
        if (!grown)
            return false;
        // The old array and capacity stay untouched until the copy is done, so a failed growth
        // leaves them valid for release.
        std::memcpy(grown, *array, head + (size_t)*capacity * itemBytes);
        OVRA_FREE(*array);
        *array = grown;
        *capacity = (uint32_t)items;
        return true;
    }

    DSPI ** m_stack = nullptr;
    uint32_t m_stackCapacity = 0;
    uint8_t * m_packet = nullptr;
    uint32_t m_entryCapacity = 0;
};

} // namespace

ProfileModule * ProfileDspModuleCreate () {
    return OvraNew<CProfileDsp>();
}

} // namespace ovra
