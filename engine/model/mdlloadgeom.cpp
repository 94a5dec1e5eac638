// Loading the geometry of a model file.
#include "engine/model/mdlload.h"
#include "engine/model/mdllocal.h"

#include "engine/gr/grfvf.h"
#include "engine/gr/grmat.h"
#include "engine/model/mdldecomp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Turns the bytes of a geometry chunk into the arrays and counters of a ModelGeom.
// IMdlLoadGeometry hands the chunk to Parse, which moves one cursor forward through blocks in a
// fixed order; the header's flags word says which optional blocks are present and the header holds
// most of their counts. The texture and material names must be in the ModelGeom beforehand, since
// indices are checked against them. The material arrays must be empty on entry, because rows are
// appended and then addressed from zero. Flags and operations pass through the translation
// functions at the end, and the cloud block comes after the materials because it edits their rows.
constexpr uint32_t SORT_ORDERS[] = { 0, 1, 2, 3, 4, 5, 5, 5, 11, 11, 15 };
// Indexed by the operation number in the file, so 6 becomes 13. Numbers from 13 up have no entry
// and both users test for them first.
constexpr uint32_t TEX_OPS[] = { 0, 3, 4, 5, 7, 8, 13, 14, 1, 2, 9, 10, 6 };
constexpr int32_t TEX_TYPES[] = { 6, 0, 1, 2, 3, 4, 5 };
constexpr unsigned MATERIAL_LAYERS_MAX = 15;
constexpr unsigned CLOUDS_MAX = 256;
constexpr uint32_t TEXFLAG_NO_TEXTURE = 0x200000;
constexpr uint32_t TEXFLAG_TRANSFORM = 0x800;

// The low five bits of code pick the table entry and bit 0x20 is added back on top: 0x23 gives
// entry 3, which is 2, plus 32, so 34. Without type bytes code is ignored and the result is 6, as
// it is for entries past the table.
int32_t TextureType (uint8_t code, bool typed, uint8_t index) {
    int32_t type = 6;
    if (typed) {
        unsigned i = code & 0x1f;
        type = i < 7 ? TEX_TYPES[i] + (code & 0x20) : 6;
    }
    // A cube type needs a cube texture.
    if (type == 5 && !(index & 0x80))
        type = 6;
    return type;
}

// Key times in f32 seconds into model time, in place; false for a time
// that is not a number of seconds a 32-bit time holds.
bool IMdlSecondsToTimes (uint8_t * times, uint32_t count) {
    const RecordReader span = { times, times + 4ull * count };
    for (uint32_t k = 0; k < count; ++k) {
        float seconds = span.At<float>(4 * k);
        // Written as a negated range so that NaN, which fails both comparisons, is refused too.
        // The limit keeps the product below 2^32: 42949 * 100000 is 4294900000. Keys before a
        // refused one have already been rewritten.
        if (!(seconds >= 0 && seconds < 42949.0f))
            return false;
        // The fraction is cut off, not rounded; 1.5 seconds becomes 150000.
        uint32_t time = (uint32_t)(seconds * 100000);
        memcpy(times + 4 * k, &time, 4);
    }
    return true;
}

// Returns 0 or a number for the block that failed: 3 header, 20 lights, 11 materials, 16 cloths,
// 27 lightnings, 14 meshes, 29 streaks, 28 visibility, 15 clouds, 4 bytes left over. Blocks carry
// no tags or offsets, so each must consume exactly its own bytes for the next to be read
// correctly.
int Parse (ModelGeom * g, const uint8_t * data, unsigned bytes) {
    MdlCursor c = { data, data + bytes };
    RecordReader h;
    if (!c.Take(MDL_GEOMETRY_HEADER_BYTES, &h))
        return 3;
    const uint32_t flags = h.At<uint32_t>(8);
    const unsigned layeredCount = h.At<uint8_t>(24), binaryCount = h.At<uint8_t>(25), layerCount = h.At<uint8_t>(28), refCount = h.At<uint8_t>(29);
    const unsigned constantCount = h.At<uint16_t>(26), transformCount = h.At<uint16_t>(30);
    const uint32_t typeWord = h.At<uint32_t>(32);
    // A nonzero word means one extra type byte per layer and per texture reference in the tables
    // below, so it changes the layout and not just the values.
    const bool typed = typeWord != 0;
    g->m_textureTypeWord = typeWord;

    if (flags & MDL_GEOMETRY_LIGHTS) {
        g->m_lightCount = h.At<uint8_t>(48);
        if (g->m_lightCount > MDL_GEOMETRY_LIGHTS_MAX || !c.Copy(28ull * g->m_lightCount, &g->m_lights))
            return 20;
    }
    if (flags & MDL_GEOMETRY_LIGHT_ANIMATIONS) {
        g->m_lightAnimationCount = h.At<uint16_t>(80);
        for (uint32_t a = 0; a < g->m_lightAnimationCount; ++a) {
            RecordReader ah;
            if (!c.Take(24, &ah))
                return 20;
            uint32_t light = ah.At<uint32_t>(0);
            uint32_t k[4] = { ah.At<uint32_t>(8), ah.At<uint32_t>(12), ah.At<uint32_t>(16), ah.At<uint32_t>(20) };
            // Light numbers count from one here, so zero is refused and the last light equals the
            // count. The lights therefore have to be read first.
            if (!light || light > g->m_lightCount)
                return 20;
            size_t start = g->m_lightAnimations.size();
            g->m_lightAnimations.insert(g->m_lightAnimations.end(), ah.at, ah.end);
            // Bytes per key value in each of the four tracks. A track stores its times first, then
            // its values, without padding: 5 keys of the first track take 20 + 15 bytes.
            const unsigned valueBytes[4] = { 3, 4, 4, 4 };
            for (unsigned t = 0; t < 4; ++t) {
                // Kept as an offset because the copies below can reallocate the vector, which
                // would leave a pointer dangling.
                size_t timesAt = g->m_lightAnimations.size();
                if (!c.Copy(4ull * k[t], &g->m_lightAnimations) || !c.Copy((uint64_t)valueBytes[t] * k[t], &g->m_lightAnimations))
                    return 20;
                if (!IMdlSecondsToTimes(g->m_lightAnimations.data() + timesAt, k[t]))
                    return 20;
            }
            (void)start;
        }
    }
    // Checked even when there are no materials, so a bad type word or layer count fails the chunk
    // either way.
    if (layeredCount > MDL_GEOMETRY_MATERIALS_MAX || binaryCount > MDL_GEOMETRY_MATERIALS_MAX || layerCount >= 128 || typeWord > 7)
        return 11;
    if (layeredCount) {
        RecordReader materials;
        if (!c.Take(8ull * layeredCount, &materials))
            return 11;
        unsigned total = 0;
        for (unsigned m = 0; m < layeredCount; ++m)
            total += materials.At<uint8_t>(8 * m + 7);
        // The materials must share out the layers exactly. This is also what keeps the
        // per-material loop below inside the layer arrays.
        if (total != layerCount)
            return 11;
        RecordReader texFlags, arrays, keys, ops, indices, types;
        // One array per property, each covering all layers, so a layer costs 9 bytes, or 10 with
        // types. The tests run left to right and each moves the cursor, so their order is the
        // file's order.
        if (!c.Take(2ull * layerCount, &texFlags) || !c.Take(layerCount, &arrays) || !c.Take(4ull * layerCount, &keys) || !c.Take(layerCount, &ops) || !c.Take(layerCount, &indices) || (typed && !c.Take(layerCount, &types)))
            return 11;
        for (unsigned l = 0; l < layerCount; ++l) {
            // Translated first: the TEXFLAG constants tested below are bits of the translated
            // word, not of the file's.
            uint32_t f = IMdlTexFlagsFromFile(texFlags.At<uint16_t>(2 * l));
            // The byte is signed, so 0xff is -1; values down to -3 are accepted.
            int32_t array = (int8_t)arrays.At<uint8_t>(l);
            uint32_t key = keys.At<uint32_t>(4 * l);
            uint8_t index = indices.At<uint8_t>(l);
            // The low seven bits index the texture names and bit 0x80 is the cube mark that
            // TextureType looks at. A layer flagged as having no texture may carry an index out of
            // range.
            if (array < -3 || ((index & 0x7f) >= g->m_textureNames.size() && !(f & TEXFLAG_NO_TEXTURE)))
                return 11;
            if (array < 0 && !(f & TEXFLAG_TRANSFORM)) {
                // A special coordinate word takes the projection slot.
                if (key)
                    return 11;
                g->m_geometryFlags |= MODEL_GEOMETRY_FLAG_RESERVE_TEX_PROJECTION_TRANSFORM;
            }
            // Every layer adds one entry to each of the seven arrays, so a layer has the same
            // index in all of them.
            g->m_layers[MODEL_LAYER_TEX_FLAGS].push_back((int32_t)f);
            g->m_layers[MODEL_LAYER_TEX_ARRAY].push_back(array);
            g->m_layers[MODEL_LAYER_TRANSFORM_KEY].push_back((int32_t)key);
            g->m_layers[MODEL_LAYER_ZERO].push_back(0);
            // An unknown operation becomes 0 here and does not fail the load, unlike
            // IMdlTexOpFromFile, which reports it as invalid.
            g->m_layers[MODEL_LAYER_TEX_OP].push_back((int32_t)(ops.At<uint8_t>(l) < 13 ? TEX_OPS[ops.At<uint8_t>(l)] : 0));
            g->m_layers[MODEL_LAYER_TEX_INDEX].push_back(index);
            g->m_layers[MODEL_LAYER_TEX_TYPE].push_back(TextureType(types.At<uint8_t>(l), typed, index));
        }
        unsigned first = 0;
        for (unsigned m = 0; m < layeredCount; ++m) {
            const RecordReader r = MdlRecord(materials, m, 8);
            unsigned layers = r.At<uint8_t>(7);
            if (r.At<uint8_t>(6) > 2 || layers > MATERIAL_LAYERS_MAX)
                return 11;
            uint32_t second;
            uint32_t materialFlags = IMdlRenderFlagsFromByte(r.At<uint8_t>(0), &second);
            for (unsigned l = first; l < first + layers; ++l) {
                // Bits 0x20 and 0x40 of the translated flags; one such layer is enough to mark the
                // whole material.
                if (g->m_layers[MODEL_LAYER_TEX_FLAGS][l] & 0x60)
                    second |= 1;
            }
            // Bit 0x80 is dropped before the lookup: 0x88 selects entry 8, which is 11. Values
            // past the table give order 0.
            unsigned sort = r.At<uint8_t>(1) & 0x7f;
            // A row is seven words. The cloud block finds rows by that stride and changes words 1
            // and 3, so a change of layout must be made there as well. The row holds the layer
            // count but not the first layer, which follows from the counts of the rows before.
            g->m_layeredMaterials.insert(g->m_layeredMaterials.end(), { materialFlags, second, layers, sort < 11 ? SORT_ORDERS[sort] : 0, r.At<uint32_t>(2), 0, r.At<uint8_t>(6) });
            first += layers;
        }
    }
    if (binaryCount) {
        RecordReader materials;
        if (!c.Take(9ull * binaryCount, &materials))
            return 11;
        RecordReader refFlags, refIndices, refTypes, constFlags, constKeys, transformFirst, transformSecond;
        if (!c.Take(2ull * refCount, &refFlags) || !c.Take(refCount, &refIndices) || (typed && !c.Take(refCount, &refTypes)) || !c.Take(4ull * constantCount, &constFlags) || !c.Take(4ull * constantCount, &constKeys))
            return 11;
        for (unsigned r = 0; r < constantCount; ++r) {
            const char * name = (const char *)c.at;
            // The names are zero-terminated strings packed one after another, so their length is
            // known only by searching. The search stops at the chunk's end, and an empty name
            // still takes one byte.
            const void * terminator = memchr(name, 0, (size_t)(c.end - c.at));
            if (!terminator)
                return 11;
            g->m_constantNames.emplace_back(name);
            c.at = (const uint8_t *)terminator + 1;
        }
        if (!c.Take(4ull * transformCount, &transformFirst) || !c.Take(4ull * transformCount, &transformSecond))
            return 11;
        unsigned refs = 0, rows = 0, transforms = 0;
        for (unsigned m = 0; m < binaryCount; ++m) {
            const RecordReader r = MdlRecord(materials, m, 9);
            uint32_t second;
            uint32_t materialFlags = IMdlRenderFlagsFromByte(r.At<uint8_t>(0), &second);
            if (r.At<uint8_t>(1) >= g->m_materialNames.size())
                return 11;
            // Nine words a row, a stride the cloud block relies on too. Words 6 and 7 are the
            // half-open range of the material's constants: counts of 2 and 3 give 0 to 2, then 2
            // to 5.
            g->m_binaryMaterials.insert(g->m_binaryMaterials.end(), { materialFlags, second | 1, r.At<uint8_t>(1), r.At<uint8_t>(6), r.At<uint32_t>(2), 0, rows, rows + r.At<uint8_t>(7), r.At<uint8_t>(8) });
            refs += r.At<uint8_t>(6);
            rows += r.At<uint8_t>(7);
            transforms += r.At<uint8_t>(8);
        }
        // The per-material counts must add up to the header's totals, otherwise the ranges stored
        // above would not match the tables.
        if (refs != refCount || rows != constantCount || transforms != transformCount)
            return 11;
        for (unsigned t = 0; t < refCount; ++t) {
            uint32_t f = IMdlTexFlagsFromFile(refFlags.At<uint16_t>(2 * t));
            uint8_t index = refIndices.At<uint8_t>(t);
            if ((index & 0x7f) >= g->m_textureNames.size() && !(f & TEXFLAG_NO_TEXTURE))
                return 11;
            g->m_textureRefs.insert(g->m_textureRefs.end(), { f, index, (uint32_t)TextureType(refTypes.At<uint8_t>(t), typed, index) });
        }
        // Five words a row; the last is the index of the constant's name, and the fourth is the id
        // looked up from that name.
        for (unsigned r = 0; r < constantCount; ++r)
            g->m_constantRows.insert(g->m_constantRows.end(), { constFlags.At<uint32_t>(4 * r), constKeys.At<uint32_t>(4 * r), 0, GrMaterialConstantGetId(g->m_constantNames[r].c_str()), r });
        for (unsigned t = 0; t < transformCount; ++t) {
            // A zero second word asks for the identity transform to be reserved, for the whole
            // geometry.
            uint32_t secondWord = transformSecond.At<uint32_t>(4 * t);
            if (!secondWord)
                g->m_geometryFlags |= MODEL_GEOMETRY_FLAG_RESERVE_TEX_IDENTITY_TRANSFORM;
            g->m_transformEntries.insert(g->m_transformEntries.end(), { transformFirst.At<uint32_t>(4 * t), 0, secondWord });
        }
    }
    if (flags & MDL_GEOMETRY_CLOTHS) {
        RecordReader ch;
        if (!c.Take(8, &ch))
            return 16;
        g->m_clothCount = ch.At<uint32_t>(4);
        // The block gives its own byte size and is kept whole, without a look inside.
        if (!c.Copy(ch.At<uint32_t>(0), &g->m_cloths))
            return 16;
    }
    if (flags & MDL_GEOMETRY_LIGHTNINGS) {
        g->m_lightningCount = h.At<uint16_t>(82);
        RecordReader records;
        if (!c.Take(48ull * g->m_lightningCount, &records))
            return 27;
        // Summed in 64 bits, since the 32-bit counts of many records could wrap and make a short
        // block look long enough.
        uint64_t sources = 0, targets = 0;
        for (uint32_t r = 0; r < g->m_lightningCount; ++r) {
            sources += records.At<uint32_t>(48 * r + 40);
            targets += records.At<uint32_t>(48 * r + 44);
        }
        g->m_lightnings.assign(records.at, records.end);
        // The variable part follows all the records: 24 bytes a source and 16 a target, so 2
        // sources and 3 targets take 96 bytes.
        if (!c.Copy(24 * sources + 16 * targets, &g->m_lightnings))
            return 27;
        g->m_geometryFlags |= MODEL_GEOMETRY_FLAG_RIGID;
    }
    if (flags & MDL_GEOMETRY_GEOSETS) {
        uint32_t count = h.At<uint32_t>(68);
        if (count > MDL_GEOMETRY_GEOSETS_MAX)
            return 14;
        for (uint32_t s = 0; s < count; ++s) {
            RecordReader gh;
            if (!c.Take(MDL_GEOSET_HEADER_BYTES, &gh))
                return 14;
            uint32_t full = gh.At<uint32_t>(4), first = gh.At<uint32_t>(8), second = gh.At<uint32_t>(12);
            uint32_t vertices = gh.At<uint32_t>(16), fvf = gh.At<uint32_t>(20);
            uint32_t groups = gh.At<uint32_t>(24), boneRefs = gh.At<uint32_t>(28), seams = gh.At<uint32_t>(32);
            // The three index counts must be whole triangles, and only the first may not be zero.
            // The vertex limit matches the 16-bit indices, and the format may hold only the listed
            // elements, with a position among them.
            if (!full || full % 3 || first % 3 || second % 3 || !vertices || vertices > 0xffff || (fvf & ~(GR_FVF_POSITION | GR_FVF_GROUP | GR_FVF_NORMAL | GR_FVF_TANGENT | GR_FVF_BITANGENT | GR_FVF_TEXCOORDS)) || !(fvf & GR_FVF_POSITION))
                return 14;
            // A list with the same count as the one before it is not stored again. Counts of 300,
            // 300 and 150 mean 450 indices in the file.
            uint64_t indexCount = (uint64_t)full + (first != full ? first : 0) + (second != first ? second : 0);
            RecordReader indices, rest, bones;
            if (!c.Take(2 * indexCount, &indices) || !c.Take((uint64_t)vertices * GrFvfGetStride(fvf) + 4ull * groups + 4ull * boneRefs + 12ull * seams, &rest))
                return 14;
            // Covers all the stored lists at once, since they lie back to back and index the same
            // vertices.
            for (uint64_t i = 0; i < indexCount; ++i) {
                if (indices.At<uint16_t>(2 * i) >= vertices)
                    return 14;
            }
            // The bone references lie behind the vertices and groups. Neither step can run short,
            // because rest was taken with exactly these sizes.
            rest.Skip((uint64_t)vertices * GrFvfGetStride(fvf) + 4ull * groups);
            rest.Take(4ull * boneRefs, &bones);
            for (uint32_t b = 0; b < boneRefs; ++b)
                g->m_boneCount = std::max(g->m_boneCount, bones.At<uint32_t>(4 * b) + 1);
            // Noted before the append, so it is where this geoset starts. The copy runs from the
            // header to the cursor and so holds the header, indices and vertex data in file order.
            g->m_geosetOffsets.push_back((uint32_t)g->m_geosets.size());
            g->m_geosets.insert(g->m_geosets.end(), gh.at, c.at);
        }
    }
    if (flags & MDL_GEOMETRY_COLLISION) {
        uint32_t count = h.At<uint16_t>(76);
        for (uint32_t m = 0; m < count; ++m) {
            RecordReader mh, indices, vertices;
            if (!c.Take(8, &mh))
                return 14;
            uint32_t indexCount = mh.At<uint32_t>(0), vertexCount = mh.At<uint32_t>(4);
            if (!c.Take(2ull * indexCount, &indices) || !c.Take(12ull * vertexCount, &vertices))
                return 14;
            // Copied out because the chunk packs its blocks without padding, so the indices may
            // not be aligned for 16-bit access.
            std::vector<uint16_t> list(indexCount);
            indices.Bytes(list.data(), 2ull * indexCount);
            // An index count that is not whole triangles takes the same failure path as a geoset
            // that could not be created.
            HGrGeoset geoset = indexCount % 3 ? nullptr : GrGeosetCreate(vertexCount, GR_FVF_POSITION, vertices.at, indexCount, list.data(), 0);
            if (!geoset)
                return 14;
            // The handle is kept in the ModelGeom at once, so it stays reachable there if a later
            // block fails. The raw bytes, counts included, are kept beside it.
            g->m_collision.push_back(geoset);
            g->m_collisionBytes.insert(g->m_collisionBytes.end(), mh.at, c.at);
        }
    }
    if (flags & MDL_GEOMETRY_OTHER_MESHES) {
        // Carried meshes this program does not draw: skipped by their layout.
        for (uint32_t m = 0, count = h.At<uint16_t>(78); m < count; ++m) {
            RecordReader mh, skip;
            // The sizes are read from the header only after its own take has succeeded, which the
            // order of the || ensures.
            if (!c.Take(12, &mh) || !c.Take(2ull * mh.At<uint32_t>(4) + 12ull * mh.At<uint32_t>(8), &skip))
                return 14;
        }
    }
    if (flags & MDL_GEOMETRY_STREAKS) {
        g->m_streakCount = h.At<uint8_t>(49);
        g->m_streakEmitterCount = h.At<uint8_t>(50);
        RecordReader streaks, emitters;
        if (!c.Take(16ull * g->m_streakCount, &streaks) || !c.Take(84ull * g->m_streakEmitterCount, &emitters))
            return 29;
        for (uint32_t s = 0; s < g->m_streakCount; ++s) {
            int32_t bone = streaks.At<int32_t>(16 * s + 8);
            // A bone of -1 means none. The streak then counts as rigid and the model still gets at
            // least one bone.
            if (bone == -1) {
                g->m_geometryFlags |= MODEL_GEOMETRY_FLAG_RIGID;
                g->m_boneCount = std::max(g->m_boneCount, 1u);
            } else if (bone < 0) {
                return 29;
            } else {
                g->m_boneCount = std::max(g->m_boneCount, (uint32_t)bone + 1);
            }
        }
        for (uint32_t e = 0; e < g->m_streakEmitterCount; ++e) {
            if (emitters.At<uint32_t>(84 * e + 4) >= g->m_streakCount)
                return 29;
        }
        // Takes in the emitters too, which directly follow the streaks; they start 16 bytes times
        // the streak count into the copy.
        g->m_streaks.assign(streaks.at, c.at);
    }
    if (flags & MDL_GEOMETRY_VISIBILITY) {
        g->m_visibilityListCount = h.At<uint32_t>(72);
        for (uint32_t l = 0; l < g->m_visibilityListCount; ++l) {
            RecordReader lh;
            if (!c.Take(4, &lh))
                return 28;
            // Each list keeps its count word in front of its 8-byte entries, so the lists can only
            // be found by walking from the first. A list of 3 entries takes 28 bytes.
            g->m_visibilityLists.insert(g->m_visibilityLists.end(), lh.at, lh.end);
            if (!c.Copy(8ull * lh.At<uint32_t>(0), &g->m_visibilityLists))
                return 28;
        }
    }
    if (flags & MDL_GEOMETRY_CLOUDS) {
        uint32_t size = h.At<uint32_t>(52), clouds = h.At<uint32_t>(56), emitters = h.At<uint32_t>(60), words = h.At<uint32_t>(64);
        // The stated size must equal what the counts imply. One cloud, 2 emitters and 3 words give
        // 88 + 160 + 220 + 12 = 480 bytes. The sum is 64-bit so large counts cannot wrap into a
        // match.
        uint64_t expected = 88ull * clouds + 80ull * emitters + 20ull * ((uint64_t)words + 4ull * emitters) + 4ull * words;
        RecordReader block;
        // The limit of 256 clouds lets a cloud's index fit the byte stored for each emitter below.
        if (clouds > CLOUDS_MAX || expected != size || !c.Take(size, &block))
            return 15;
        g->m_cloudCount = clouds;
        g->m_clouds.assign(block.at, block.at + 88ull * clouds);
        uint64_t listed = 0;
        for (uint32_t k = 0; k < clouds; ++k) {
            const RecordReader cloud = MdlRecord(block, k, 88);
            int32_t bone = cloud.At<int32_t>(4);
            if (bone == -1)
                g->m_geometryFlags |= MODEL_GEOMETRY_FLAG_RIGID;
            else if (bone < 0)
                return 15;
            else
                g->m_boneCount = std::max(g->m_boneCount, (uint32_t)bone + 1);
            // Material numbers run through the layered materials first, then the binary ones: with
            // 4 layered, number 5 is binary material 1.
            uint32_t material = cloud.At<uint32_t>(8);
            if (material < layeredCount) {
                uint32_t * row = &g->m_layeredMaterials[7 * material];
                row[1] |= 0x8;
                // Only orders 0 and 11 are raised to 15; a material with another order keeps it,
                // and a second cloud on the same material changes nothing more.
                if (row[3] == 0 || row[3] == 11)
                    row[3] = 15;
            } else if (material - layeredCount < binaryCount) {
                g->m_binaryMaterials[9 * (material - layeredCount) + 1] |= 0x8;
            } else {
                return 15;
            }
            // The clouds' emitter counts share out the emitters.
            uint32_t own = cloud.At<uint32_t>(80);
            // listed never exceeds emitters, so the subtraction cannot wrap. The check after the
            // loop refuses emitters that no cloud claimed.
            if (own > emitters - listed)
                return 15;
            for (uint32_t e = 0; e < own; ++e) {
                g->m_emitterCloud.push_back((uint8_t)k);
                g->m_emitterOrdinal.push_back((uint8_t)e);
            }
            listed += own;
        }
        if (listed != emitters)
            return 15;
        // Emitters ordered by the low byte of their attachment word.
        const RecordReader emitterBytes = { block.at + 88ull * clouds, block.end };
        // order[e] is the file position of the emitter that ends up at place e. All per-emitter
        // data below must be moved through it, or it would describe the wrong emitter.
        std::vector<uint32_t> order(emitters);
        for (uint32_t e = 0; e < emitters; ++e)
            order[e] = e;
        // Stable, so emitters with equal bytes stay in file order: bytes 2, 0, 2 give the order 1,
        // 0, 2.
        std::stable_sort(order.begin(), order.end(), [emitterBytes] (uint32_t a, uint32_t b) { return emitterBytes.At<uint8_t>(80 * a + 16) < emitterBytes.At<uint8_t>(80 * b + 16); });
        std::vector<uint8_t> cloudOf(emitters), ordinalOf(emitters);
        for (uint32_t e = 0; e < emitters; ++e) {
            g->m_cloudEmitters.insert(g->m_cloudEmitters.end(), emitterBytes.at + 80 * order[e], emitterBytes.at + 80 * order[e] + 80);
            cloudOf[e] = g->m_emitterCloud[order[e]];
            ordinalOf[e] = g->m_emitterOrdinal[order[e]];
        }
        g->m_emitterCloud.swap(cloudOf);
        g->m_emitterOrdinal.swap(ordinalOf);
        // The obstacles' planes and drags, then each emitter's carried
        // bytes, which follow their emitter's new place.
        const uint8_t * opaque = emitterBytes.at + 80ull * emitters;
        g->m_cloudBlock.assign(opaque, opaque + 20ull * words);
        for (uint32_t e = 0; e < emitters; ++e) {
            // Each emitter's 80 carried bytes sit after the 20-byte entries, in file order, and so
            // are fetched by the old position.
            const uint8_t * carried = opaque + 20ull * words + 80ull * order[e];
            g->m_cloudBlock.insert(g->m_cloudBlock.end(), carried, carried + 80);
        }
        const RecordReader wordBytes = { opaque + 20ull * (words + 4ull * emitters), block.end };
        for (uint32_t w = 0; w < words; ++w) {
            uint32_t v = wordBytes.At<uint32_t>(4 * w);
            // Values of 4 and up are replaced by 0 and do not fail the load.
            g->m_cloudWords.push_back(v < 4 ? v : 0);
        }
    }
    // Bytes left over mean the counts and the data disagree, even though every block was read in
    // full.
    if (c.at != c.end)
        return 4;
    if (g->m_cloudCount || g->m_clothCount || g->m_lightningCount)
        g->m_geometryFlags |= MODEL_GEOMETRY_FLAG_ANIMATED;
    uint32_t classFlags = h.At<uint32_t>(36);
    if (classFlags & 0x1000)
        g->m_geometryFlags |= 0x20;
    if (classFlags & 0x10000)
        g->m_geometryFlags |= MODEL_GEOMETRY_FLAG_RESERVE_TEX_PROJECTION_TRANSFORM;
    if (classFlags & 0x8000)
        g->m_geometryFlags |= MODEL_GEOMETRY_FLAG_RESERVE_TEX_IDENTITY_TRANSFORM;
    // These fields are set only once everything else has been accepted.
    g->m_modelSignature = h.At<uint32_t>(12);
    g->m_visSignature = h.At<uint32_t>(16);
    g->m_classFlags = classFlags;
    return 0;
}

} // namespace

uint32_t IMdlTexOpFromFile (uint32_t op) {
    return op < 13 ? TEX_OPS[op] : MDL_TEX_OP_INVALID;
}

// Renames the file's bits, then drops combinations that make no valid set. The result has either
// one of the two lowest bits together with at least one of 0x8 to 0x40, or none of these. File
// value 0x5 gives 0x9, while 0x4 alone gives 0.
uint32_t IMdlTexFlagsFromFile (uint32_t f) {
    f &= 0xffffff;
    // Pairs of file bit and resulting bit. The two lowest bits keep their places and are copied
    // separately. The entry for 0x10000 can match only for callers passing more than the 16 bits
    // Parse reads.
    static const uint32_t s_bits[][2] = { { 0x4, 0x8 }, { 0x8, 0x20 }, { 0x800, 0x10 }, { 0x1000, 0x40 }, { 0x20, 0x40000 }, { 0x40, 0x800 }, { 0x80, 0x80 }, { 0x100, 0x100 }, { 0x200, 0x200 }, { 0x400, 0x400 }, { 0x2000, 0x4000 }, { 0x4000, 0x8000 }, { 0x10, 0x200000 }, { 0x8000, 0x20000 }, { 0x10000, 0x80000 } };
    uint32_t r = f & 3;
    for (const auto & b : s_bits) {
        if (f & b[0])
            r |= b[1];
    }
    // Two bits of a pair cancel each other, and both go. This must come before the test below: 0xd
    // becomes 0x29, loses 0x28, and the 0x1 left alone is then cleared to 0.
    for (uint32_t pair : { 0x3u, 0x28u, 0x50u }) {
        if ((r & pair) == pair)
            r &= ~pair;
    }
    if (r & 0x3) {
        if (!(r & 0x78))
            r &= ~0x3u;
    } else {
        r &= ~0x7bu;
    }
    return r;
}

// Bits 1 and 2 choose the blend word, and bits 4 and 5 move down to 0x4 and 0x8 of second, which
// is always written. For 0x1b the result is 0x200c0 with second 6. Bit 0x1 of second is left clear
// for the callers to set.
uint32_t IMdlRenderFlagsFromByte (uint8_t b, uint32_t * second) {
    static const uint32_t s_blend[4] = { 0, 0x20000, 0x80000, 0x40000 };
    uint32_t flags = s_blend[(b >> 1) & 3];
    if (b & 0x1)
        flags |= 0x80;
    if (b & 0x8)
        flags |= 0x40;
    *second = ((b >> 2) & 0xc) | (b & 2);
    return flags;
}

// A nonzero result leaves geom partly filled with whatever was read before the failure, so its
// contents count only when 0 is returned.
int IMdlLoadGeometry (ModelGeom * geom, const void * chunk, unsigned bytes) {
    return Parse(geom, (const uint8_t *)chunk, bytes);
}
