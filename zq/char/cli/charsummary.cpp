// The character summary codec.
#include "zq/char/cli/charappear.h"

#include "base/rtl/err.h"

#include <cstring>

namespace {

// Summary versions: 1 lacks the secondary profession and the extra flag.
constexpr uint8_t SUMMARY_VERSION_OLD = 1;
// CharSummaryPack writes only this version; CharSummaryUnpack reads both.
constexpr uint8_t SUMMARY_VERSION = 2;

// Flag bits of the summary's flag byte.
constexpr unsigned SUMMARY_FLAG_PVP = 0x1;
constexpr unsigned SUMMARY_FLAG_EXTRA = 0x2;
// Set when the 16 bytes of the location id follow the location code; without it they are absent
// and the item count comes next.
constexpr unsigned SUMMARY_FLAG_LOCATION = 0x4;
// The union of the bits above (1 + 2 + 4 = 7). A new flag must be added here too, or
// CharSummaryUnpack refuses summaries that carry it.
constexpr unsigned SUMMARY_FLAGS = 0x7;

// Appends to the caller's buffer without passing its capacity. An overflow is remembered rather
// than reported at once, so the packer can write every field unchecked and ask Result at the end.
class Writer {
public:
    Writer(uint8_t * out, unsigned capacity)
        : m_out(out), m_capacity(capacity) {}
    void Byte (unsigned value) {
        if (m_used < m_capacity)
            m_out[m_used] = (uint8_t)value;
        else
            m_overflow = true;
        ++m_used;
    }
    // Seven bits a byte, least significant first; the top bit continues.
    void Var (uint32_t value) {
        // 300 (0x12c) goes out as 0xac, its low seven bits with the top bit set, then 0x02.
        while (value >= 0x80) {
            Byte((value & 0x7f) | 0x80);
            value >>= 7;
        }
        Byte(value);
    }
    void Word (uint32_t value, unsigned bytes) {
        // Low byte first whatever the host's byte order: 0x1234 in two bytes is 0x34, 0x12.
        for (unsigned i = 0; i < bytes; ++i)
            Byte((value >> (8 * i)) & 0xff);
    }
    // 0 can stand for failure because a finished summary is never empty; the buffer may then hold
    // a partial one.
    unsigned Result () const { return m_overflow ? 0 : m_used; }

private:
    uint8_t * m_out;
    unsigned m_capacity;
    unsigned m_used = 0;
    bool m_overflow = false;
};

// Takes bytes in order with a bounds check on each. A failed read doesn't rewind, so the caller
// has to give up at the first false.
class Reader {
public:
    Reader(const uint8_t * in, unsigned bytes)
        : m_in(in), m_bytes(bytes) {}
    bool Byte (uint32_t * value) {
        if (m_used >= m_bytes)
            return false;
        *value = m_in[m_used++];
        return true;
    }
    // At most five bytes; a value past 32 bits is refused.
    bool Var (uint32_t * value) {
        uint32_t result = 0;
        for (unsigned shift = 0; shift < 35; shift += 7) {
            uint32_t byte;
            if (!Byte(&byte))
                return false;
            // The fifth byte has room for bits 28 to 31 only, so 0x0f is accepted there and 0x10
            // is refused instead of being shifted out.
            if (shift == 28 && (byte & 0x70))
                return false;
            result |= (byte & 0x7f) << shift;
            if (!(byte & 0x80)) {
                *value = result;
                return true;
            }
        }
        // Reached when the fifth byte still has its continuation bit set.
        return false;
    }
    bool Word (uint32_t * value, unsigned bytes) {
        uint32_t result = 0;
        for (unsigned i = 0; i < bytes; ++i) {
            uint32_t byte;
            if (!Byte(&byte))
                return false;
            result |= byte << (8 * i);
        }
        *value = result;
        return true;
    }
    bool AtEnd () const { return m_used == m_bytes; }

private:
    const uint8_t * m_in;
    unsigned m_bytes;
    unsigned m_used = 0;
};

// An id of all zeros means no location. The packer then leaves it out, and the unpacker's cleared
// record gives the same zeros back.
bool HasLocation (const uint8_t id[16]) {
    for (unsigned i = 0; i < 16; ++i) {
        if (id[i])
            return true;
    }
    return false;
}

} // namespace

unsigned CharSummaryPack (const CharSummaryData & data, uint8_t out[], unsigned capacity) {
    if (data.itemCount > CHAR_SUMMARY_ITEMS_MAX)
        return 0;
    // Colours travel in two bytes and values in one; a larger number would lose its high bits
    // silently, so it is refused before anything is written.
    for (unsigned i = 0; i < data.itemCount; ++i) {
        if (data.itemColors[i] > 0xffff || data.itemValues[i] > 0xff)
            return 0;
    }
    Writer w(out, capacity);
    w.Byte(SUMMARY_VERSION);
    const bool location = HasLocation(data.locationId);
    w.Byte((data.isPvp ? SUMMARY_FLAG_PVP : 0) | (data.extraFlag ? SUMMARY_FLAG_EXTRA : 0) | (location ? SUMMARY_FLAG_LOCATION : 0));
    w.Word(data.appearance, 4);
    w.Var(data.chapter);
    w.Var(data.level);
    w.Var(data.secondaryProfession);
    w.Var(data.mapId);
    w.Word(data.locationCode, 4);
    if (location) {
        for (uint8_t byte : data.locationId)
            w.Byte(byte);
    }
    w.Byte(data.itemCount);
    for (unsigned i = 0; i < data.itemCount; ++i) {
        w.Var(data.itemIds[i]);
        w.Word(data.itemColors[i], 2);
        w.Byte(data.itemValues[i]);
    }
    return w.Result();
}

// Reads the fields in the order CharSummaryPack writes them; a change to one must be made in the
// other. On false, data may be partly filled and must not be used.
bool CharSummaryUnpack (CharSummaryData * data, unsigned bytes, const uint8_t in[], bool * outdated) {
    ASSERT(data);
    // Fields the input lacks keep these zeros: the secondary profession in version 1 and the
    // location id without its flag.
    std::memset(data, 0, sizeof(*data));
    if (outdated)
        *outdated = false;
    Reader r(in, bytes);
    uint32_t version, flags;
    if (!r.Byte(&version) || (version != SUMMARY_VERSION && version != SUMMARY_VERSION_OLD))
        return false;
    if (!r.Byte(&flags) || (flags & ~SUMMARY_FLAGS))
        return false;
    if (!r.Word(&data->appearance, 4) || !r.Var(&data->chapter) || !r.Var(&data->level))
        return false;
    if (version == SUMMARY_VERSION && !r.Var(&data->secondaryProfession))
        return false;
    if (!r.Var(&data->mapId) || !r.Word(&data->locationCode, 4))
        return false;
    if (flags & SUMMARY_FLAG_LOCATION) {
        for (uint8_t & byte : data->locationId) {
            uint32_t value;
            if (!r.Byte(&value))
                return false;
            byte = (uint8_t)value;
        }
    }
    // The count is checked before it bounds the loop that writes into the record's item arrays.
    if (!r.Byte(&data->itemCount) || data->itemCount > CHAR_SUMMARY_ITEMS_MAX)
        return false;
    for (unsigned i = 0; i < data->itemCount; ++i) {
        if (!r.Var(&data->itemIds[i]) || !r.Word(&data->itemColors[i], 2) || !r.Byte(&data->itemValues[i]))
            return false;
    }
    // Bytes left over after the last item make the whole summary invalid.
    if (!r.AtEnd())
        return false;
    data->isPvp = (flags & SUMMARY_FLAG_PVP) ? 1 : 0;
    // The flag mask lets this bit through in version 1 as well, but it counts only in version 2.
    data->extraFlag = version == SUMMARY_VERSION && (flags & SUMMARY_FLAG_EXTRA) ? 1 : 0;
    // Set only once everything has parsed, so a refused summary is never reported as outdated.
    if (outdated)
        *outdated = version != SUMMARY_VERSION;
    return true;
}
