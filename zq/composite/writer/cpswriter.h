// The composite data file writer (the data set's appearance data and the
// composite tests'): a composite data file built from lists and rows.
#pragma once

#include "zq/composite/data/cpsdata.h"

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

namespace cpswriter {

// A composite data file: the lists of each race row, profession and type,
// then the rows.
class DataWriter {
public:
    explicit DataWriter(unsigned raceRows)
        : m_raceRows(raceRows) {}
    void List (unsigned raceRow, unsigned profession, unsigned type, std::vector<uint16_t> ids) { m_lists[{ raceRow, profession, type }] = std::move(ids); }
    // Row id (rows 0 .. id - 1 are added empty when missing). Files by
    // entry; their bits are set in the flags.
    void Row (unsigned id, uint32_t flags, std::map<unsigned, uint32_t> files = {}) {
        if (m_rows.size() <= id)
            m_rows.resize(id + 1);
        for (const auto & f : files)
            flags |= 1u << f.first;
        m_rows[id] = { flags, files };
    }
    std::vector<uint8_t> Build () const {
        std::vector<uint8_t> out;
        out.push_back((uint8_t)m_raceRows);
        for (unsigned r = 0; r < m_raceRows; ++r)
            for (unsigned p = 0; p < COMPOSITE_PROFESSIONS; ++p)
                for (unsigned t = 0; t < COMPOSITE_TYPES; ++t) {
                    auto it = m_lists.find({ r, p, t });
                    const std::vector<uint16_t> none;
                    const std::vector<uint16_t> & ids = it == m_lists.end() ? none : it->second;
                    Put16(&out, (uint16_t)ids.size());
                    for (uint16_t id : ids)
                        Put16(&out, id);
                }
        for (const RowData & row : m_rows) {
            Put32(&out, row.flags);
            for (unsigned k = 0; k < COMPOSITE_FILES; ++k)
                if (row.flags >> k & 1) {
                    auto it = row.files.find(k);
                    Put32(&out, it == row.files.end() ? 0 : it->second);
                }
        }
        return out;
    }
    static void Put16 (std::vector<uint8_t> * out, uint16_t v) {
        out->push_back((uint8_t)v);
        out->push_back((uint8_t)(v >> 8));
    }
    static void Put32 (std::vector<uint8_t> * out, uint32_t v) {
        Put16(out, (uint16_t)v);
        Put16(out, (uint16_t)(v >> 16));
    }

private:
    struct RowData {
        uint32_t flags = 0;
        std::map<unsigned, uint32_t> files;
    };
    unsigned m_raceRows;
    std::map<std::tuple<unsigned, unsigned, unsigned>, std::vector<uint16_t>> m_lists;
    std::vector<RowData> m_rows;
};

// Row flags of a class and profession.
constexpr uint32_t RowFlags (unsigned compositeClass, unsigned profession) {
    return compositeClass << COMPOSITE_CLASS_SHIFT | profession << COMPOSITE_PROFESSION_SHIFT;
}

} // namespace cpswriter
