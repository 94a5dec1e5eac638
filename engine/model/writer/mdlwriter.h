// The model writer (the data set's models and the model tests): writers
// of packed model data (the expansion's inverse): geosets, geometry chunks and skeleton chunks, each section
// from plain fields, with a hook that damages the bytes afterwards.
#pragma once

#include "engine/model/mdlbloat.h"
#include "engine/model/mdldecomp.h"
#include "engine/model/writer/mdlencode.h"

#include "base/services/riff.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace mdlwriter {

// A name list chunk: with a version word first (packed) or without.
inline std::vector<uint8_t> NameList (const std::vector<std::wstring> & names, uint32_t version = 0) {
    std::vector<uint8_t> b;
    auto put32 = [&b] (uint32_t v) { b.insert(b.end(), (const uint8_t *)&v, (const uint8_t *)&v + 4); };
    if (version)
        put32(version);
    put32((uint32_t)names.size());
    for (const std::wstring & name : names) {
        for (wchar_t ch : name) {
            uint16_t c = (uint16_t)ch;
            b.insert(b.end(), (const uint8_t *)&c, (const uint8_t *)&c + 2);
        }
        b.insert(b.end(), 2, 0);
    }
    return b;
}

// A chunked container of the given chunks.
inline std::vector<uint8_t> RiffFile (unsigned type, const std::vector<std::pair<uint32_t, std::vector<uint8_t>>> & chunks) {
    HRiff riff = RiffCreate(type);
    for (auto & c : chunks) {
        TArray<uint8_t> * out = RiffLockChunkWrite(riff, c.first);
        out->ArrayAppend(c.second.data(), (unsigned)c.second.size());
        RiffUnlockChunkWrite(riff, c.first);
    }
    TArray<uint8_t> bytes;
    RiffSave(riff, &bytes);
    HandleClose(riff);
    return std::vector<uint8_t>(bytes.Ptr(), bytes.Ptr() + bytes.Count());
}

// A geoset as the tests write it, and its packer (the expansion's
// inverse).
struct Geoset {
    uint32_t flags = 0;
    uint16_t material = 5;
    std::vector<uint16_t> indices;
    std::vector<float> positions; // 3 a vertex
    std::vector<float> normals; // 3 a vertex, unit
    std::vector<float> tangents; // 3 a vertex, unit (flag 0x8)
    std::vector<float> bitangents; // 3 a vertex, unit (flag 0x10)
    unsigned sets = 1;
    std::vector<float> uvs; // 2 a coordinate, set by set
    std::vector<uint16_t> groupVertices;
    std::vector<uint8_t> boneCounts;
    std::vector<uint8_t> boneIndices;
    std::vector<uint32_t> seamVertices;
    // The first key word of each seam vertex (0x1234 past them).
    std::vector<uint32_t> seamKeys;
    // Breaks the packed form after packing.
    std::function<void(std::vector<uint8_t> *)> damage;

    unsigned VertexCount () const { return (unsigned)positions.size() / 3; }

    std::vector<uint8_t> Pack () const {
        std::vector<uint8_t> b;
        auto put = [&b] (const void * p, size_t n) { b.insert(b.end(), (const uint8_t *)p, (const uint8_t *)p + n); };
        auto put16 = [&put] (uint16_t v) { put(&v, 2); };
        auto put32 = [&put] (uint32_t v) { put(&v, 4); };
        put32(flags);
        put16(material);
        put16(0);
        put32((uint32_t)indices.size());
        put32(VertexCount());
        put32(sets);
        put32((uint32_t)groupVertices.size());
        put32((uint32_t)boneIndices.size());
        put32((uint32_t)seamVertices.size());
        put(indices.data(), 2 * indices.size());
        put(positions.data(), 4 * positions.size());
        auto units = [&put16] (const std::vector<float> & vectors) {
            for (size_t v = 0; v < vectors.size(); v += 3) {
                uint16_t a = (uint16_t)std::lround((vectors[v] + 1) * 65535 / 2);
                uint16_t bb = (uint16_t)(std::lround((vectors[v + 1] + 1) * 32767 / 2) | (vectors[v + 2] < 0 ? 0x8000 : 0));
                put16(a);
                put16(bb);
            }
        };
        units(normals);
        // Flags 0x8 and 0x10: tangents and bitangents, packed as normals.
        if (flags & 0x8)
            units(tangents);
        if (flags & 0x10)
            units(bitangents);
        // Integer parts as runs, fractions per coordinate.
        std::vector<int16_t> uValues, vValues;
        std::vector<uint16_t> uLengths, vLengths;
        auto run = [] (std::vector<int16_t> * values, std::vector<uint16_t> * lengths, int16_t value) {
            if (!values->empty() && values->back() == value) {
                ++lengths->back();
            } else {
                values->push_back(value);
                lengths->push_back(1);
            }
        };
        std::vector<uint16_t> fractions;
        for (size_t k = 0; k < uvs.size(); k += 2) {
            float u = uvs[k], v = uvs[k + 1];
            int16_t ui = (int16_t)std::floor(u), vi = (int16_t)std::floor(v);
            run(&uValues, &uLengths, ui);
            run(&vValues, &vLengths, vi);
            fractions.push_back((uint16_t)std::lround((u - ui) * 65535));
            fractions.push_back((uint16_t)std::lround((v - vi) * 65535));
        }
        put16((uint16_t)uLengths.size());
        put16((uint16_t)vLengths.size());
        put(uLengths.data(), 2 * uLengths.size());
        put(vLengths.data(), 2 * vLengths.size());
        put(uValues.data(), 2 * uValues.size());
        put(vValues.data(), 2 * vValues.size());
        put(fractions.data(), 2 * fractions.size());
        put(groupVertices.data(), 2 * groupVertices.size());
        put(boneCounts.data(), boneCounts.size());
        put(boneIndices.data(), boneIndices.size());
        for (size_t s = 0; s < seamVertices.size(); ++s) {
            put32(seamVertices[s]);
            put32(s < seamKeys.size() ? seamKeys[s] : 0x1234);
            put32(0x5678);
        }
        if (damage)
            damage(&b);
        return b;
    }
};

// A flat grid of cols x rows cells facing -z, texture coordinates running
// past 1 so that several runs are needed.
inline Geoset Grid (unsigned cols, unsigned rows) {
    Geoset g;
    for (unsigned y = 0; y <= rows; ++y) {
        for (unsigned x = 0; x <= cols; ++x) {
            g.positions.insert(g.positions.end(), { (float)x, (float)y, 0 });
            g.normals.insert(g.normals.end(), { 0, 0, -1 });
        }
    }
    for (unsigned y = 0; y <= rows; ++y) {
        for (unsigned x = 0; x <= cols; ++x)
            g.uvs.insert(g.uvs.end(), { x * 0.5f, y * 0.25f });
    }
    unsigned w = cols + 1;
    for (unsigned y = 0; y < rows; ++y) {
        for (unsigned x = 0; x < cols; ++x) {
            uint16_t k = (uint16_t)(y * w + x);
            g.indices.insert(g.indices.end(), { k, (uint16_t)(k + 1), (uint16_t)(k + w), (uint16_t)(k + w), (uint16_t)(k + 1), (uint16_t)(k + w + 1) });
        }
    }
    g.groupVertices = { (uint16_t)g.VertexCount() };
    g.boneCounts = { 1 };
    g.boneIndices = { 3 };
    return g;
}

// A box of one bone round (0, 0, cz), its half extents hx, hy, hz, its
// texture repeats times across a face. Seen from outside, each face's
// corners wind outwards and its normal points out; seen from inside
// (inward, for a material that does not cull), the corners wind alike on
// both sides and the normals point in.
inline Geoset Box (float cz, float hx, float hy, float hz, float repeats, bool inward = false) {
    Geoset g;
    const float h[3] = { hx, hy, hz };
    for (unsigned axis = 0; axis < 3; ++axis) {
        for (float side : { -1.0f, 1.0f }) {
            const uint16_t first = (uint16_t)g.VertexCount();
            for (unsigned c = 0; c < 4; ++c) {
                const bool a = (c & 1) != 0, b = ((c & 2) != 0) != (!inward && side < 0);
                float p[3];
                p[axis] = side * h[axis];
                p[(axis + 1) % 3] = (a ? 1 : -1) * h[(axis + 1) % 3];
                p[(axis + 2) % 3] = (b ? 1 : -1) * h[(axis + 2) % 3];
                p[2] += cz;
                float n[3] = { 0, 0, 0 };
                n[axis] = inward ? -side : side;
                g.positions.insert(g.positions.end(), { p[0], p[1], p[2] });
                g.normals.insert(g.normals.end(), { n[0], n[1], n[2] });
                g.uvs.insert(g.uvs.end(), { a ? repeats : 0.0f, b ? repeats : 0.0f });
            }
            for (uint16_t i : { 0, 1, 2, 2, 1, 3 })
                g.indices.push_back((uint16_t)(first + i));
        }
    }
    g.groupVertices = { (uint16_t)g.VertexCount() };
    g.boneCounts = { 1 };
    g.boneIndices = { 0 };
    g.material = 0;
    return g;
}

// A packed cloth record, written field by field.
struct PackedCloth {
    std::vector<uint32_t> table1 = { 1 };
    std::vector<uint32_t> table2 = { 7 };
    uint32_t material = 3;
    uint8_t flags = 0;
    float mass = 1.5f;
    uint8_t rigidness = 8;
    uint8_t bend = 0;
    uint8_t texCoordSets = 1;
    std::vector<float> vertices; // x, y, z, then texCoordSets pairs
    std::vector<uint16_t> indices;
    uint16_t lockCount = 0;
    std::vector<uint8_t> shapes;
    std::vector<std::pair<uint16_t, uint8_t>> softLocks;
    std::vector<uint32_t> groups; // table 3

    unsigned Floats () const { return 3 + 2u * texCoordSets; }
    uint16_t VertexCount () const { return (uint16_t)(vertices.size() / Floats()); }

    std::vector<uint8_t> Bytes () const {
        std::vector<uint8_t> b;
        auto put = [&b] (const void * p, size_t n) { b.insert(b.end(), (const uint8_t *)p, (const uint8_t *)p + n); };
        uint32_t a = (uint32_t)table1.size(), t = (uint32_t)table2.size();
        uint16_t vc = VertexCount(), sl = (uint16_t)softLocks.size();
        uint32_t ic = (uint32_t)indices.size();
        uint8_t c = (uint8_t)(shapes.size() / 36);
        put(&a, 4);
        put(&t, 4);
        put(&material, 4);
        put(&flags, 1);
        put(&mass, 4);
        put(&rigidness, 1);
        put(&bend, 1);
        put(&texCoordSets, 1);
        put(&vc, 2);
        put(&ic, 4);
        put(&lockCount, 2);
        put(&c, 1);
        put(&sl, 2);
        put(table1.data(), 4 * table1.size());
        put(table2.data(), 4 * table2.size());
        put(groups.data(), 4 * groups.size());
        put(vertices.data(), 4 * vertices.size());
        put(indices.data(), 2 * indices.size());
        put(shapes.data(), shapes.size());
        for (auto & s : softLocks) {
            put(&s.first, 2);
            put(&s.second, 1);
        }
        return b;
    }
};

inline std::vector<uint8_t> Block (const std::vector<std::vector<uint8_t>> & records) {
    std::vector<uint8_t> b(8);
    uint32_t count = (uint32_t)records.size();
    for (auto & r : records)
        b.insert(b.end(), r.begin(), r.end());
    uint32_t size = (uint32_t)b.size() - 8;
    memcpy(b.data(), &size, 4);
    memcpy(b.data() + 4, &count, 4);
    return b;
}

// A hanging sheet of cols x rows vertices one unit apart, its top row
// locked (the first cols vertices).
inline PackedCloth Sheet (unsigned cols, unsigned rows) {
    PackedCloth p;
    for (unsigned y = 0; y < rows; ++y) {
        for (unsigned x = 0; x < cols; ++x)
            p.vertices.insert(p.vertices.end(), { (float)x, 0, (float)y, (float)x / cols, (float)y / rows });
    }
    for (unsigned y = 0; y + 1 < rows; ++y) {
        for (unsigned x = 0; x + 1 < cols; ++x) {
            uint16_t k = (uint16_t)(y * cols + x);
            p.indices.insert(p.indices.end(), { k, (uint16_t)(k + 1), (uint16_t)(k + cols), (uint16_t)(k + cols), (uint16_t)(k + 1), (uint16_t)(k + cols + 1) });
        }
    }
    p.lockCount = (uint16_t)cols;
    p.groups.assign(cols, 0);
    return p;
}

// A packed geometry chunk, section by section.
struct Geometry {
    uint32_t flags = 0;
    uint32_t classFlags = 0x9000;
    uint32_t typeWord = 0;
    float reduce[2] = { 0, 0 };
    std::vector<std::vector<uint8_t>> lights;
    // Layered materials: the layer count of each, and their program byte
    // (1: drawn by the two-layer programs where they have two layers).
    std::vector<uint8_t> layeredLayers;
    uint8_t layeredProgram = 1;
    // With typeWord set, each layer's texture type in layer order (1 + s
    // draws blit slot s, 0 the layer's own texture); zeros past them.
    std::vector<uint8_t> layerTypes;
    // Binary materials: {texture refs, constant rows, transform entries}.
    std::vector<std::array<uint8_t, 3>> binary;
    std::vector<Geoset> geosets;
    unsigned collisionMeshes = 0;
    // Each collision mesh: the triangle (0, 0, 0), (1, 0, 0), (0, 1, 0) in
    // this order.
    uint16_t collisionWinding[3] = { 0, 1, 2 };
    uint32_t streaks[2] = { 0, 0 };
    std::vector<uint32_t> visibilityLists;
    bool clouds = false;
    // The first bytes of the cloud block (the cloud record) and of the
    // streak rows; zeros past them.
    std::vector<uint8_t> cloudRecord;
    std::vector<uint8_t> streakBytes;
    // The lightning's record, source and target (48 + 24 + 16 bytes;
    // zeros past them), flag MDL_GEOMETRY_LIGHTNINGS.
    std::vector<uint8_t> lightning;
    // The cloth block as Block gives it (flag MDL_GEOMETRY_CLOTHS).
    std::vector<uint8_t> clothBlock;
    // Header overrides after the counts are written: offset, byte.
    std::vector<std::pair<unsigned, uint8_t>> headerBytes;
    std::function<void(std::vector<uint8_t> *)> damage;

    std::vector<uint8_t> Pack () const {
        std::vector<uint8_t> b(48, 0);
        auto put = [&b] (const void * p, size_t n) { b.insert(b.end(), (const uint8_t *)p, (const uint8_t *)p + n); };
        auto put32 = [&put] (uint32_t v) { put(&v, 4); };
        auto zeros = [&b] (size_t n) { b.insert(b.end(), n, 0); };
        uint32_t version = 38;
        memcpy(&b[0], &version, 4);
        memcpy(&b[8], &flags, 4);
        b[24] = (uint8_t)layeredLayers.size();
        b[25] = (uint8_t)binary.size();
        unsigned layers = 0, refs = 0, rows = 0, transforms = 0;
        for (uint8_t l : layeredLayers)
            layers += l;
        for (auto & m : binary) {
            refs += m[0];
            rows += m[1];
            transforms += m[2];
        }
        uint16_t rows16 = (uint16_t)rows, transforms16 = (uint16_t)transforms;
        memcpy(&b[26], &rows16, 2);
        b[28] = (uint8_t)layers;
        b[29] = (uint8_t)refs;
        memcpy(&b[30], &transforms16, 2);
        memcpy(&b[32], &typeWord, 4);
        memcpy(&b[36], &classFlags, 4);
        memcpy(&b[40], reduce, 8);
        for (auto & o : headerBytes)
            b[o.first] = o.second;
        if (flags & MDL_GEOMETRY_LIGHTS) {
            put32((uint32_t)lights.size());
            for (auto & l : lights)
                put(l.data(), l.size());
        }
        if (!layeredLayers.empty()) {
            for (uint8_t l : layeredLayers) {
                uint8_t m[8] = { 1, 2, 0, 0, 0, 0, layeredProgram, l };
                put(m, 8);
            }
            zeros(layers * 9);
            if (typeWord)
                for (unsigned l = 0; l < layers; ++l)
                    b.push_back(l < layerTypes.size() ? layerTypes[l] : 0);
        }
        if (!binary.empty()) {
            for (auto & m : binary) {
                uint8_t r[9] = { 0, 0, 0, 0, 0, 0, m[0], m[1], m[2] };
                put(r, 9);
            }
            zeros(refs * (typeWord ? 4 : 3) + rows * 8);
            for (unsigned r = 0; r < rows; ++r)
                put("Const", 6);
            zeros(transforms * 8);
        }
        if (flags & MDL_GEOMETRY_CLOTHS)
            put(clothBlock.data(), clothBlock.size());
        if (flags & MDL_GEOMETRY_LIGHTNINGS) {
            // One lightning of one source and one target.
            put32(1);
            put32(1);
            put32(1);
            std::vector<uint8_t> record = lightning;
            record.resize(48 + 24 + 16, 0);
            uint32_t one = 1;
            memcpy(&record[40], &one, 4);
            memcpy(&record[44], &one, 4);
            put(record.data(), record.size());
        }
        if (flags & MDL_GEOMETRY_GEOSETS) {
            put32((uint32_t)geosets.size());
            for (auto & g : geosets) {
                std::vector<uint8_t> p = g.Pack();
                put(p.data(), p.size());
            }
        }
        if (flags & MDL_GEOMETRY_COLLISION) {
            put32(collisionMeshes);
            for (unsigned m = 0; m < collisionMeshes; ++m) {
                put32(3);
                put32(3);
                put(collisionWinding, 6);
                float v[9] = { 0, 0, 0, 1, 0, 0, 0, 1, 0 };
                put(v, 36);
            }
        }
        if (flags & MDL_GEOMETRY_STREAKS) {
            put32(streaks[0]);
            put32(streaks[1]);
            size_t at = b.size();
            zeros(16 * (size_t)streaks[0] + 84 * (size_t)streaks[1]);
            if (!streakBytes.empty())
                memcpy(&b[at], streakBytes.data(), std::min(streakBytes.size(), 16 * (size_t)streaks[0] + 84 * (size_t)streaks[1]));
        }
        if (flags & MDL_GEOMETRY_VISIBILITY) {
            put32((uint32_t)visibilityLists.size());
            for (uint32_t m : visibilityLists) {
                put32(m);
                zeros(8 * (size_t)m);
            }
        }
        if (flags & MDL_GEOMETRY_CLOUDS) {
            uint32_t cloudCount = 1, emitters = 2, words = 3;
            uint32_t size = 88 * cloudCount + 80 * emitters + 20 * (words + 4 * emitters) + 4 * words;
            put32(size);
            put32(cloudCount);
            put32(emitters);
            put32(words);
            size_t at = b.size();
            zeros(size);
            // The cloud's own record, its emitter count set.
            if (!cloudRecord.empty()) {
                memcpy(&b[at], cloudRecord.data(), std::min(cloudRecord.size(), (size_t)size));
                memcpy(&b[at + 80], &emitters, 4);
            }
        }
        if (damage)
            damage(&b);
        return b;
    }
};

inline Geometry RichGeometry () {
    Geometry g;
    g.flags = MDL_GEOMETRY_LIGHTS | MDL_GEOMETRY_GEOSETS | MDL_GEOMETRY_COLLISION | MDL_GEOMETRY_STREAKS | MDL_GEOMETRY_VISIBILITY | MDL_GEOMETRY_CLOUDS;
    g.lights = { std::vector<uint8_t>(28, 1), std::vector<uint8_t>(28, 2) };
    g.layeredLayers = { 2, 1 };
    g.binary = { { 1, 2, 1 } };
    g.geosets = { Grid(2, 2), Grid(3, 1) };
    g.collisionMeshes = 2;
    g.streaks[0] = 2;
    g.streaks[1] = 3;
    g.visibilityLists = { 1, 0, 2 };
    g.clouds = true;
    return g;
}

struct Writer {
    std::vector<uint8_t> b;
    void Put (const void * p, size_t n) { b.insert(b.end(), (const uint8_t *)p, (const uint8_t *)p + n); }
    void U32 (uint32_t v) { Put(&v, 4); }
    void U16 (uint16_t v) { Put(&v, 2); }
    void U8 (uint8_t v) { b.push_back(v); }
    void F32 (float v) { Put(&v, 4); }
    void Bytes (const std::vector<uint8_t> & v) { Put(v.data(), v.size()); }
};

struct Sequence {
    uint32_t id, start, end;
    uint8_t first, last;
    float value;
    uint32_t loop;
};

struct Sound {
    int32_t time;
    uint32_t id;
    uint16_t occurrence;
    uint8_t path;
    float value;
};

// A packed skeleton with one or two of each section.
struct Skeleton {
    uint32_t flags = MDL_SKELETON_ATTACHMENTS | MDL_SKELETON_BONES | MDL_SKELETON_MODEL_EVENTS | MDL_SKELETON_SOUND_EVENTS | MDL_SKELETON_COLOR_TRACKS | MDL_SKELETON_TEXTURE_ANIMATIONS | MDL_SKELETON_SPAWN_EVENTS | MDL_SKELETON_VISIBILITY | MDL_SKELETON_SCALAR_TRACKS;
    std::vector<Sequence> sequences = { { 10, 0, 100, 0, 2, 1.5f, 7 }, { 10, 100, 200, 2, 3, 2.5f, 8 }, { 20, 0, 50, 3, 3, 0.5f, 0 } };
    std::vector<Sound> sounds = { { 30, 20, 0, 1, 0.25f }, { 5, 10, 1, 2, 0.5f }, { 1, 10, 0, 3, 0.75f }, { 9, MDL_AMBIENT_SOUND_ID, 0, 4, 1 }, { 2, 20, 1, 5, 1 } };
    bool wideSounds = false;
    std::vector<uint32_t> attachmentKeys = { 100 };
    // Each attachment point's offset from its bone, by key's position;
    // past the list the point's words are 101 to 103.
    std::vector<std::array<float, 3>> attachmentOffsets;
    std::vector<uint32_t> boneTimes = { 0, 1000, 3000 };
    std::vector<uint16_t> rotationWords = { 100, 200, 300, 40000, 20000, 65000, 5, 60000, 32768 };
    // Spawn events {time, kind, model file}, times ascending.
    struct Spawn {
        int32_t time;
        uint8_t kind, file;
    };
    std::vector<Spawn> spawns = { { 100, 0, 4 }, { 200, 1, 5 } };
    // The first bounding cylinder: radius, top, bottom.
    float cylinder[3] = { 36, 72, 0 };
    // The model's own radius and height: with a radius, a second record
    // (kind 1) after the cylinder, as props that block a walk carry.
    float size[2] = { 0, 0 };
    // The first bone's pivot and its one translation key, and the one
    // translation key of each further bone: a bone stands at its key.
    std::array<float, 3> rootPivot = { 1, 2, 3 };
    std::array<float, 3> rootKey = { 9, 8, 7 };
    std::array<float, 3> boneKey = { 1, 2, 3 };
    // Further bones after the two, each keyed as the first and a sibling
    // of the one before.
    unsigned extraBones = 0;
    // The flags word of each further bone (past the list: 1, a sibling).
    std::vector<uint32_t> extraFlags;
    std::function<void(Writer *)> damage;

    std::vector<uint8_t> Pack () const {
        Writer w;
        w.U32(38);
        w.U32(0);
        w.U32(flags);
        w.U32(0x51);
        w.U32(0x52);
        w.U32(size[0] > 0 ? 2 : 1);
        w.U32((uint32_t)sequences.size());
        w.U32(0xc1a55);
        w.F32(0);
        w.U32(0xabc);
        w.F32(1);
        // The cylinder records.
        w.U32(0);
        w.F32(cylinder[0]);
        w.F32(cylinder[1]);
        w.F32(cylinder[2]);
        if (size[0] > 0) {
            w.U32(1);
            w.F32(size[0]);
            w.F32(size[1]);
            w.F32(0);
        }
        // Attachments.
        w.U32((uint32_t)attachmentKeys.size());
        for (size_t k = 0; k < attachmentKeys.size(); ++k) {
            w.U32(attachmentKeys[k]);
            for (int i = 1; i < 6; ++i) {
                if (i <= 3 && k < attachmentOffsets.size())
                    w.F32(attachmentOffsets[k][i - 1]);
                else
                    w.U32(100 + i);
            }
        }
        // Two bones: keyed, then without keys.
        w.U32(2 + extraBones);
        w.U32((uint32_t)-1);
        for (float v : rootPivot)
            w.F32(v);
        // Every attachment point at the first bone, which climbs no level.
        w.U32((uint32_t)attachmentKeys.size() << 8);
        w.U16(1);
        w.U16((uint16_t)(rotationWords.size() / 3));
        w.U16(0);
        w.Bytes(EncodeRun({ 500 }));
        for (float v : rootKey)
            w.F32(v);
        w.Bytes(EncodeRun(boneTimes));
        uint16_t prev[3] = { 0, 0, 0 };
        for (size_t k = 0; k < rotationWords.size(); ++k) {
            w.Bytes(EncodeWord(rotationWords[k], prev[k % 3]));
            prev[k % 3] = rotationWords[k];
        }
        // The second bone hangs at the first: one level up.
        for (int i = 0; i < 3; ++i)
            w.F32(0);
        w.U32(1);
        w.U16(0);
        w.U16(0);
        w.U16(0);
        for (unsigned b = 0; b < extraBones; ++b) {
            // A pivot that tells the bones apart.
            w.F32((float)b);
            w.F32(0);
            w.F32(0);
            w.U32(b < extraFlags.size() ? extraFlags[b] : 1);
            w.U16(1);
            w.U16((uint16_t)(rotationWords.size() / 3));
            w.U16(0);
            w.Bytes(EncodeRun({ 500 }));
            for (float v : boneKey)
                w.F32(v);
            w.Bytes(EncodeRun(boneTimes));
            uint16_t last[3] = { 0, 0, 0 };
            for (size_t k = 0; k < rotationWords.size(); ++k) {
                w.Bytes(EncodeWord(rotationWords[k], last[k % 3]));
                last[k % 3] = rotationWords[k];
            }
        }
        // Three model events.
        w.U32(3);
        w.U32(10);
        w.U32(20);
        w.U32(30);
        w.U8(1);
        w.U8(2);
        w.U8(3);
        for (const Sequence & s : sequences) {
            w.U32(s.id);
            w.U32(s.start);
            w.U32(s.end);
            w.U8(s.first);
            w.U8(s.last);
            w.F32(s.value);
            w.U32(s.loop);
        }
        w.U32((uint32_t)sounds.size() | (wideSounds ? 0x10000 : 0));
        w.U32(1);
        for (const Sound & s : sounds) {
            w.U32((uint32_t)s.time);
            w.U32(s.id);
            if (wideSounds)
                w.U16(s.occurrence);
            else
                w.U8((uint8_t)s.occurrence);
            w.U8(s.path);
            w.F32(s.value);
            w.U16(1);
            w.U16(2);
            w.U16(3);
        }
        for (int i = 0; i < 3; ++i)
            w.U32(0x77);
        // One colour track of two keys.
        w.U32(1);
        w.U32(0xc0);
        w.U32(2);
        w.U32(0);
        w.U32(10);
        w.U32(0xff0000ff);
        w.U32(0x00ff00ff);
        // One texture animation: one translation, no scale.
        w.U32(1);
        w.U32(5);
        w.F32(0.5f);
        w.F32(0.25f);
        w.F32(0);
        w.U32(1);
        w.U32(0x7e);
        w.U16(1);
        w.U16(0);
        w.Bytes(EncodeRun({ 250 }));
        w.F32(1);
        w.F32(2);
        w.F32(3);
        w.Bytes(EncodeRun({}));
        w.U32((uint32_t)spawns.size());
        for (const Spawn & s : spawns)
            w.U32((uint32_t)s.time);
        for (const Spawn & s : spawns)
            w.U8(s.kind);
        for (const Spawn & s : spawns)
            w.U8(s.file);
        // One visibility track of one key.
        w.U32(1);
        w.U32(3);
        w.U32(1);
        w.U32(1);
        w.U32(40);
        // One scalar track.
        w.U32(1);
        w.U32(0x5c);
        w.U32(1);
        w.U32(0);
        w.F32(2);
        if (damage)
            damage(&w);
        return w.b;
    }
};

// The writer's skeleton held still: every bone keeps the identity
// rotation and stands at the origin, so that a model placed at a point
// stands on it with its attachment points where they are written.
inline Skeleton StillSkeleton () {
    Skeleton still;
    still.rotationWords.assign(9, 32768);
    still.rootPivot = still.rootKey = still.boneKey = { 0, 0, 0 };
    return still;
}

// A packed model file (as delivered): the writer's skeleton and, unless empty, a
// geometry of grids with one one-layer material each.
struct ModelFile {
    Skeleton skeleton;
    Geometry geometry;
    std::vector<std::wstring> textures = { L"skin.dds", L"cloth.dds" };
    std::vector<std::wstring> spawnNames = { L"a", L"b", L"c", L"d", L"e", L"f" };
    std::vector<std::wstring> soundNames = { L"a", L"b", L"c", L"d", L"e", L"f" };
    std::vector<std::wstring> materials = { L"m.amat" };
    bool withGeometry = true;
    // Further chunks as given (a packed collision-planes chunk, say), after
    // the others.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> extraChunks;

    ModelFile() {
        geometry.flags = MDL_GEOMETRY_GEOSETS;
        geometry.layeredLayers = { 1, 1 };
        Geoset a = Grid(2, 2), b = Grid(1, 1);
        a.material = 0;
        b.material = 1;
        geometry.geosets = { a, b };
        // The skeleton's model and visibility signatures.
        geometry.headerBytes = { { 12, 0x51 }, { 16, 0x52 } };
    }

    std::vector<uint8_t> Pack () const {
        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> chunks = { { MODEL_CHUNK_PACKED_SKELETON, skeleton.Pack() }, { MODEL_CHUNK_PACKED_SOUND_NAMES, NameList(soundNames, 1) }, { MODEL_CHUNK_PACKED_SPAWN_NAMES, NameList(spawnNames, 1) } };
        if (withGeometry) {
            chunks.push_back({ MODEL_CHUNK_PACKED_GEOMETRY, geometry.Pack() });
            chunks.push_back({ MODEL_CHUNK_PACKED_TEXTURE_NAMES, NameList(textures, 1) });
            chunks.push_back({ MODEL_CHUNK_PACKED_MATERIAL_NAMES, NameList(materials, 1) });
        }
        chunks.insert(chunks.end(), extraChunks.begin(), extraChunks.end());
        return RiffFile(MODEL_RIFF_TYPE, chunks);
    }
};

} // namespace mdlwriter
