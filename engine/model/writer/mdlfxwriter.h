// The model effects file writer (the data set's effects and the model
// tests'): model effects files (the material effect table format) from
// plain fields, every offset counted from the word that holds it.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace mdlwriter {

struct EffectLayer {
    uint32_t op; // as the file gives it
    uint32_t type;
    uint32_t index;
    uint32_t flags; // as the file gives them
    // Signed here, stored as its 32-bit pattern: -1 becomes 0xffffffff.
    int32_t coord;
};

struct EffectParam {
    uint32_t name;
    uint32_t type;
    uint32_t value;
};

struct EffectMaterial {
    std::wstring replacement;
    // Written instead of the replacement string when bit 0 of the file's flags is set.
    uint32_t replacementId = 0;
    // {type, index}
    std::vector<std::array<uint32_t, 2>> textures;
    std::vector<EffectParam> params;
};

struct Effect {
    uint32_t id = 0;
    uint32_t flags = 0;
    std::vector<EffectLayer> layers;
    // One per key, in the file's key order.
    std::vector<EffectMaterial> materials;
};

struct EffectsFile {
    uint32_t flags = 0;
    std::vector<Effect> effects;
    // Bit 0 of flags chooses between keys and keyIds, and likewise between textures and
    // textureIds; the list not chosen is ignored.
    std::vector<std::wstring> keys;
    std::vector<uint32_t> keyIds;
    std::vector<std::string> constantNames;
    std::vector<std::array<float, 4>> constants;
    std::vector<std::wstring> textures;
    std::vector<uint32_t> textureIds;
    std::vector<uint32_t> colors;

    // Appends each block to one growing buffer and patches its offset into a word reserved
    // earlier, starting from a zeroed 76-byte header. Positions are kept as indices, never as
    // pointers, because growth can move the buffer.
    std::vector<uint8_t> Pack () const {
        std::vector<uint8_t> b(76, 0);
        auto at = [&b] { return (uint32_t)b.size(); };
        auto put32 = [&b] (uint32_t v) { b.insert(b.end(), (const uint8_t *)&v, (const uint8_t *)&v + 4); };
        auto set32 = [&b] (uint32_t pos, uint32_t v) { memcpy(&b[pos], &v, 4); };
        // A target before its word gives a difference that wraps: from 200 back to 120 is
        // 0xffffffb0, and adding that to 200 in 32 bits gives 120 again.
        auto rel = [&set32] (uint32_t pos, uint32_t target) { set32(pos, target - pos); };
        // Writes 16-bit units, a zero unit and padding to four bytes, so that the words after it
        // stay aligned: two characters take 4 + 2 bytes and are padded to 8.
        auto wide = [&] (const std::wstring & s) {
            uint32_t p = at();
            for (wchar_t ch : s) {
                uint16_t c = (uint16_t)ch;
                b.insert(b.end(), (const uint8_t *)&c, (const uint8_t *)&c + 2);
            }
            b.insert(b.end(), 2, 0);
            while (b.size() % 4)
                b.push_back(0);
            return p;
        };
        // An empty list writes nothing and returns the position of whatever comes next, so only
        // the count beside the offset tells that it is empty.
        auto words = [&] (const std::vector<uint32_t> & w) {
            uint32_t p = at();
            for (uint32_t v : w)
                put32(v);
            return p;
        };
        memcpy(&b[0], "AMET", 4);
        set32(4, 1);
        set32(8, 12);
        set32(12, flags);
        set32(16, (uint32_t)effects.size());
        const size_t keyCount = (flags & 1) ? keyIds.size() : keys.size();
        set32(32, (uint32_t)keyCount);
        set32(52, (uint32_t)((flags & 1) ? textureIds.size() : textures.size()));
        set32(60, (uint32_t)colors.size());

        std::vector<uint32_t> ids;
        for (const Effect & e : effects)
            ids.push_back(e.id);
        // The argument is evaluated first, so the buffer has finished growing before the header
        // word is patched.
        rel(20, words(ids));

        std::vector<uint32_t> layerEntries;
        for (const Effect & e : effects) {
            // An effect's entry is seven words: flags, layer count and five column offsets, with
            // the columns behind it. With two layers the first column starts at entry + 28, so the
            // word at entry + 8 holds 20; the second starts at entry + 36, and the word at entry +
            // 12 holds 24.
            uint32_t entry = at();
            layerEntries.push_back(entry);
            put32(e.flags);
            put32((uint32_t)e.layers.size());
            for (int c = 0; c < 5; ++c)
                put32(0);
            for (int c = 0; c < 5; ++c) {
                std::vector<uint32_t> column;
                for (const EffectLayer & l : e.layers)
                    column.push_back(c == 0 ? l.op : c == 1 ? l.type
                            : c == 2                        ? l.index
                            : c == 3                        ? l.flags
                                                            : (uint32_t)l.coord);
                rel(entry + 8 + 4 * c, words(column));
            }
        }
        // The entries vary in length, so this table of one offset per effect is what finds them.
        // It follows them, and its offsets point backwards.
        uint32_t layerTable = at();
        for (uint32_t i = 0; i < layerEntries.size(); ++i)
            put32(0);
        for (uint32_t i = 0; i < layerEntries.size(); ++i)
            rel(layerTable + 4 * i, layerEntries[i]);
        rel(28, layerTable);

        if (flags & 1) {
            rel(36, words(keyIds));
        } else {
            std::vector<uint32_t> strings;
            for (const std::wstring & k : keys)
                strings.push_back(wide(k));
            // Reserved as zeros first, because each offset counts from its own table word and
            // needs that word's position.
            uint32_t table = words(std::vector<uint32_t>(keys.size(), 0));
            for (uint32_t i = 0; i < strings.size(); ++i)
                rel(table + 4 * i, strings[i]);
            rel(36, table);
        }

        std::vector<uint32_t> arrays;
        for (const Effect & e : effects) {
            uint32_t array = at();
            arrays.push_back(array);
            // The whole array of 32-byte records is laid down before any of their lists, which
            // would otherwise land between the records and break the fixed step: key 2 is at array
            // + 64.
            for (size_t k = 0; k < keyCount * 8; ++k)
                put32(0);
            for (size_t k = 0; k < keyCount && k < e.materials.size(); ++k) {
                const EffectMaterial & m = e.materials[k];
                uint32_t entry = array + 32 * (uint32_t)k;
                if (flags & 1) {
                    // In the string form an empty replacement leaves this word 0.
                    set32(entry, m.replacementId);
                } else if (!m.replacement.empty()) {
                    rel(entry, wide(m.replacement));
                }
                set32(entry + 4, (uint32_t)m.textures.size());
                // Pairs and parameters are split into parallel columns: element n of each column
                // belongs to the same texture or parameter.
                std::vector<uint32_t> types, indices, names, ptypes, values;
                for (auto & t : m.textures) {
                    types.push_back(t[0]);
                    indices.push_back(t[1]);
                }
                for (const EffectParam & p : m.params) {
                    names.push_back(p.name);
                    ptypes.push_back(p.type);
                    values.push_back(p.value);
                }
                rel(entry + 8, words(types));
                rel(entry + 12, words(indices));
                set32(entry + 16, (uint32_t)m.params.size());
                rel(entry + 20, words(names));
                rel(entry + 24, words(ptypes));
                rel(entry + 28, words(values));
            }
        }
        uint32_t arrayTable = words(std::vector<uint32_t>(arrays.size(), 0));
        for (uint32_t i = 0; i < arrays.size(); ++i)
            rel(arrayTable + 4 * i, arrays[i]);
        rel(40, arrayTable);

        std::vector<uint32_t> names;
        for (const std::string & n : constantNames) {
            // Narrow strings also end in a zero and are padded to four bytes: five characters take
            // 6 bytes, padded to 8.
            names.push_back(at());
            b.insert(b.end(), n.begin(), n.end());
            b.push_back(0);
            while (b.size() % 4)
                b.push_back(0);
        }
        uint32_t nameTable = words(std::vector<uint32_t>(names.size(), 0));
        for (uint32_t i = 0; i < names.size(); ++i)
            rel(nameTable + 4 * i, names[i]);
        rel(48, nameTable);

        if (flags & 1) {
            rel(56, words(textureIds));
        } else {
            std::vector<uint32_t> strings;
            for (const std::wstring & t : textures)
                strings.push_back(wide(t));
            uint32_t table = words(std::vector<uint32_t>(textures.size(), 0));
            for (uint32_t i = 0; i < strings.size(); ++i)
                rel(table + 4 * i, strings[i]);
            rel(56, table);
        }
        rel(64, words(colors));
        uint32_t values = at();
        for (auto & c : constants)
            b.insert(b.end(), (const uint8_t *)c.data(), (const uint8_t *)c.data() + 16);
        rel(72, values);
        return b;
    }
};

} // namespace mdlwriter
