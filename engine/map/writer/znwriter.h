// The Zones chunk writer: Zones chunks written from a description (the
// data set's maps and the zones' tests).
#pragma once

#include "engine/map/zones/znlocal.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace znwriter {

// Writes Zones chunks at the stripped and bloated stages.
struct ChunkWriter {
    // Fields lie back to back without padding, in the order of the calls.
    std::vector<uint8_t> bytes;

    // Appends the value's raw bytes, so T alone decides the stored width. The casts and explicit
    // types in Stripped keep the fields as wide as ZoneDataBloat reads them.
    template <class T>
    ChunkWriter & Put (T value) {
        const uint8_t * p = reinterpret_cast<const uint8_t *>(&value);
        bytes.insert(bytes.end(), p, p + sizeof(T));
        return *this;
    }
    // Stores wchar_t units and a closing zero; ZoneDataBloat finds the end of a definition's name
    // by that zero.
    ChunkWriter & Name (const wchar_t * name) {
        for (; *name; ++name)
            Put<wchar_t>(*name);
        return Put<wchar_t>(0);
    }
    // A bloated record header whose size is patched by Close.
    size_t Open (uint8_t tag) {
        Put(tag);
        Put<uint32_t>(0);
        return bytes.size();
    }
    // Expects the offset Open returned, which lies just past the four size bytes. The size leaves
    // out the five header bytes, so closing at once stores 0.
    void Close (size_t at) {
        const uint32_t size = (uint32_t)(bytes.size() - at);
        std::memcpy(&bytes[at - 4], &size, 4);
    }
};

struct LayerDesc {
    uint32_t fadeClass;
    float spacing, keepOut, density, scale;
    uint8_t pattern;
    uint32_t models;
};

struct DefDesc {
    uint32_t id;
    std::vector<LayerDesc> layers;
    std::vector<float> weights;
    // Needs as many entries as weights: Stripped stores one count for both.
    std::vector<uint32_t> flags;
};

// Writes one field for all layers before the next field, the column order that ImportDefs reads
// back with one array per field.
inline void PutDefBody (ChunkWriter * w, const DefDesc & d) {
    for (const auto & l : d.layers)
        w->Put(l.fadeClass);
    for (const auto & l : d.layers)
        w->Put(l.spacing);
    for (const auto & l : d.layers)
        w->Put(l.keepOut);
    for (const auto & l : d.layers)
        w->Put(l.density);
    for (const auto & l : d.layers)
        w->Put(l.scale);
    for (const auto & l : d.layers)
        w->Put(l.pattern);
    for (const auto & l : d.layers)
        w->Put(l.models);
    for (float f : d.weights)
        w->Put(f);
    for (uint32_t f : d.flags)
        w->Put(f);
}

struct ZoneDescT {
    uint32_t defId;
    uint8_t seed;
    // The bloat makes this code * 0.762939453125 - 25000, so 32768 stands for height 0.
    uint16_t heightCode;
    std::vector<MathVec2> vertices;
};

inline std::vector<uint8_t> Stripped (const std::vector<DefDesc> & defs, const std::vector<ZoneDescT> & zones, std::vector<uint32_t> gcIndices = {}, uint8_t version = 10) {
    ChunkWriter w;
    w.Put(ZONE_SIGNATURE).Put(version);
    w.Put<uint8_t>(1).Put<uint32_t>(0).Put<uint32_t>((uint32_t)defs.size());
    for (const auto & d : defs) {
        w.Put(d.id).Name(L"def name").Put((uint32_t)d.layers.size()).Put((uint32_t)d.weights.size());
        PutDefBody(&w, d);
    }
    const size_t gc = w.Open(2);
    w.Put((uint8_t)gcIndices.size());
    for (uint32_t i : gcIndices)
        w.Put(i);
    // One byte holds two classes, low half first: three indices take two bytes and get the classes
    // 1, 2 and 1.
    for (size_t i = 0; i < gcIndices.size(); i += 2)
        w.Put<uint8_t>(0x21);
    w.Close(gc);
    w.Put<uint8_t>(3).Put<uint32_t>(0).Put((uint32_t)zones.size());
    for (const auto & z : zones) {
        w.Put(z.defId).Put(z.seed).Put(z.heightCode).Put((uint32_t)z.vertices.size());
        for (const MathVec2 & v : z.vertices)
            w.Put(v.x).Put(v.y);
    }
    w.Close(w.Open(255));
    return w.bytes;
}

inline std::vector<MathVec2> Square (float x0, float y0, float x1, float y1) {
    // Clockwise: the inside lies on the edges' front side.
    return { { x0, y0 }, { x0, y1 }, { x1, y1 }, { x1, y0 } };
}

// Gives the layer's models a weight of 1 and flags of 0 each, which keeps both lists at the same
// length.
inline DefDesc OneLayer (uint32_t id, LayerDesc layer) {
    DefDesc d{ id, { layer }, {}, {} };
    for (uint32_t i = 0; i < layer.models; ++i) {
        d.weights.push_back(1.0f);
        d.flags.push_back(0);
    }
    return d;
}

} // namespace znwriter
