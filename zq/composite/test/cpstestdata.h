// For the composite tests: a writer of composite data files, a test archive
// made the default archive for the whole program, and a reader of the log.
#pragma once

#include "zq/composite/data/cpsdata.h"

#include "engine/gr/gr.h"

#include "base/rtl/log.h"

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace cpstest {

// A composite data file built from lists and rows.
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

// Writes a file into the default archive; false on failure.
bool WriteArchiveFile (FileId fileId, const std::vector<uint8_t> & data);
bool ArchiveFileExists (FileId fileId);
void DeleteArchiveFile (FileId fileId);

// The log lines a call produces.
template <class F>
std::vector<std::wstring> LogLines (F f) {
    LogQueue * reader = LogQueueCreate(0);
    f();
    std::vector<std::wstring> lines;
    int severity;
    while (const wchar_t * line = LogQueueNext(reader, &severity))
        lines.push_back(line);
    LogQueueDestroy(reader);
    return lines;
}
// How many of the lines contain the text.
unsigned CountLines (const std::vector<std::wstring> & lines, const wchar_t text[]);

// Writes a DDS file of one colour (levels levels) into the default
// archive; with a second colour, the right half has it. ARGB 8888 or DXT5
// (GR_FORMAT_*).
bool WriteTexture (FileId fileId, unsigned width, unsigned height, uint32_t color, unsigned levels = 1, uint32_t rightColor = 0, uint32_t format = 0);
// A modifiable ARGB 8888 texture of one colour, its right half the second.
HGrTexture MakeTexture (unsigned width, unsigned height, uint32_t color, uint32_t rightColor = 0);
// The same as a modifiable DXT5 texture, the format of the game's files.
HGrTexture MakeDxt5Texture (unsigned width, unsigned height, uint32_t color, uint32_t rightColor = 0);
// What the back end reads of a texture (its queued changes run first):
// level 0 as ARGB 8888, and its dimensions.
std::vector<uint32_t> Pixels (HGrTexture texture, GrDims * dims = nullptr);
GrDims DimsOf (HGrTexture texture);
uint32_t TextureId (HGrTexture texture);

} // namespace cpstest
