/*
 * Turns descriptions of a map into the bytes its loaders parse. The chunk writers lay their fields
 * down in order in a byte vector, and MapWriteFile joins the finished chunks into one container in
 * the client type's order. Where a writer takes a stage, it picks between the stripped and the
 * bloated layout. Bloated path data comes from running the terrain, collision and path code on the
 * inputs, so these must describe the same map. Model collision goes through the riff library
 * instead, and MapWriteBytesToFile puts a result on disk.
 */
#include "engine/map/writer/mapwriter.h"

#include "engine/map/collision/collapi.h"
#include "engine/map/cubemap/cubemap.h"
#include "engine/map/environment/env.h"
#include "engine/map/locations/locations.h"
#include "engine/map/maplight.h"
#include "engine/map/maplocal.h"
#include "engine/map/occluders/occluders.h"
#include "engine/map/path/path.h"
#include "engine/map/path/pathwrite.h"
#include "engine/map/sound/mapsound.h"
#include "engine/map/terrain/terrain.h"
#include "engine/model/mdlbloat.h"

#include "base/rtl/crc.h"
#include "base/rtl/exe/file.h"
#include "base/services/riff.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Appends the value's bytes as they lie in memory, so the argument's type alone sets the field's
// width. The casts at the calls are therefore part of the format: dropping the one in
// (uint16_t)list.size() would write a wider count and shift what follows.
template <class T>
void Put (MapBytes * out, const T & value) {
    const uint8_t * bytes = reinterpret_cast<const uint8_t *>(&value);
    out->insert(out->end(), bytes, bytes + sizeof(value));
}

void PutBytes (MapBytes * out, const MapBytes & bytes) {
    out->insert(out->end(), bytes.begin(), bytes.end());
}

// A record header at a stage; returns the size field's offset (0 stripped).
size_t Begin (MapBytes * out, unsigned stage, uint8_t tag) {
    out->push_back(tag);
    if (stage == MAP_STAGE_STRIP)
        return 0;
    // Holds the place of the size, which is unknown until the body is written; End fills it in.
    Put(out, (uint32_t)0);
    // An offset and not a pointer, since later appends may move the vector's storage.
    return out->size() - 4;
}

// Closes the record that Begin opened at the same stage; sizePos must be what that call returned.
// Records are closed before the next one is opened.
void End (MapBytes * out, unsigned stage, size_t sizePos) {
    if (stage == MAP_STAGE_STRIP)
        return;
    // Counts the body only, without the tag and the size field. With the size field at offset 9
    // and the output grown to 31 bytes, the size is 31 - 9 - 4 = 18.
    const uint32_t size = (uint32_t)(out->size() - sizePos - 4);
    std::memcpy(out->data() + sizePos, &size, 4);
}

} // namespace

MapBytes MapWriteHeader (uint32_t version) {
    MapBytes out;
    Put(&out, MAP_HEADER_SIGNATURE);
    Put(&out, version);
    return out;
}

MapBytes MapWriteParams (const MapRect & rect, uint32_t flags, const uint32_t keys[4]) {
    MapBytes out;
    Put(&out, MAP_PARAMS_SIGNATURE);
    out.push_back(MAP_PARAMS_VERSION);
    Put(&out, rect);
    Put(&out, flags);
    // Null keys still write four zero words, so the chunk's length is the same with and without
    // keys.
    for (unsigned i = 0; i < 4; ++i)
        Put(&out, keys ? keys[i] : 0u);
    return out;
}

// Writes the two points, then two lists of start points and one of number pairs. The lists have no
// tags: their order tells them apart, so an empty one still writes its count of 0.
MapBytes MapWriteMission (const MathVec3 & eye, const MathVec3 & target, const std::vector<MapStartPoint> & type0, const std::vector<MapStartPoint> & type1, const std::vector<std::pair<uint32_t, uint32_t>> & type2) {
    MapBytes out;
    Put(&out, MAP_MISSION_SIGNATURE);
    out.push_back(MAP_MISSION_VERSION);
    Put(&out, eye);
    Put(&out, target);
    for (const std::vector<MapStartPoint> * list : { &type0, &type1 }) {
        // Counts are 16 bits wide, so a list may hold at most 65535 entries.
        Put(&out, (uint16_t)list->size());
        for (const MapStartPoint & p : *list) {
            // Positions are stored as whole units; a fraction is cut off towards zero.
            Put(&out, (int32_t)p.x);
            Put(&out, (int32_t)p.y);
            // The angle is kept as a signed byte's bit pattern: -64 is stored as 192, 127 as 127.
            out.push_back((uint8_t)(int8_t)p.angle);
            Put(&out, p.value);
        }
    }
    Put(&out, (uint16_t)type2.size());
    for (const auto & pair : type2) {
        Put(&out, pair.first);
        Put(&out, pair.second);
    }
    return out;
}

// Writes each list as a record tagged with its index, 0 or 1. A stripped entry takes 11 bytes, a
// bloated one 16, as the angle and value widen to floats.
MapBytes MapWriteLocations (unsigned stage, const std::vector<MapWriterLocation> lists[2]) {
    MapBytes out;
    Put(&out, LOC_CHUNK_SIGNATURE);
    Put(&out, LOC_CHUNK_VERSION);
    for (unsigned list = 0; list < 2; ++list) {
        // An empty list gets no record at all, not one with a count of 0.
        if (lists[list].empty())
            continue;
        const size_t pos = Begin(&out, stage, (uint8_t)list);
        Put(&out, (uint16_t)lists[list].size());
        for (const MapWriterLocation & loc : lists[list]) {
            Put(&out, loc.x);
            Put(&out, loc.y);
            if (stage == MAP_STAGE_STRIP) {
                out.push_back(loc.angle);
                Put(&out, loc.value);
            } else {
                // The byte angle becomes a float: 64 gives 64 * 0.024543693 = 1.5708.
                Put(&out, loc.angle * 0.024543693f);
                // The scale lies just below one: 32768 becomes 32767.5.
                Put(&out, loc.value * (65535.0f / 65536.0f));
            }
        }
        End(&out, stage, pos);
    }
    // The closing record has tag 255 and no body. Begin runs first, as End's argument, so at the
    // bloated stage the tag is followed by a size of 0.
    End(&out, stage, Begin(&out, stage, 255));
    return out;
}

// The version changes only the byte in the chunk's head; the lights keep the same 24-byte layout
// whatever it is.
MapBytes MapWriteLights (const std::vector<MapWriterLight> & lights, uint8_t version) {
    MapBytes out;
    Put(&out, MAP_LIGHT_SIGNATURE);
    out.push_back(version);
    Put(&out, (uint16_t)lights.size());
    for (const MapWriterLight & l : lights) {
        Put(&out, l.x);
        Put(&out, l.y);
        Put(&out, l.z);
        Put(&out, l.nearRange);
        Put(&out, l.farRange);
        out.insert(out.end(), l.color, l.color + 3);
        out.push_back(l.e);
    }
    return out;
}

MapBytes MapWriteCollision (const std::vector<MapWriterPolygon> & polygons) {
    MapBytes out;
    Put(&out, COLLISION_CHUNK_SIGNATURE);
    out.push_back(COLLISION_CHUNK_VERSION);
    // The vertex total stands ahead of the polygons, so it has to be summed in a pass of its own.
    // A single triangle whose ring repeats its first corner gives 1 polygon and a total of 4.
    unsigned total = 0;
    for (const MapWriterPolygon & p : polygons)
        total += (unsigned)p.vertices.size();
    Put(&out, (uint16_t)polygons.size());
    Put(&out, (uint16_t)total);
    for (const MapWriterPolygon & p : polygons) {
        // The count is one byte, so a polygon may have at most 255 vertices, a repeated closing
        // corner included.
        out.push_back((uint8_t)p.vertices.size());
        for (const MapWriterPolygon::Vertex & v : p.vertices) {
            Put(&out, v.x);
            Put(&out, v.y);
            out.push_back(v.flags);
        }
    }
    return out;
}

MapBytes MapWriteCubeMaps (const std::vector<MapWriterSample> & samples) {
    MapBytes out;
    Put(&out, CUBEMAP_CHUNK_SIGNATURE);
    Put(&out, CUBEMAP_CHUNK_VERSION);
    out.push_back(0);
    Put(&out, (uint16_t)samples.size());
    for (const MapWriterSample & s : samples) {
        // The image's size leads the sample while its bytes come last, behind the position and
        // flags. A sample thus takes 20 bytes after this field plus the image.
        Put(&out, (uint32_t)s.dds.size());
        Put(&out, s.x);
        Put(&out, s.y);
        Put(&out, s.z);
        Put(&out, s.flags);
        PutBytes(&out, s.dds);
    }
    out.push_back(255);
    return out;
}

MapBytes MapWriteEnvironment (const MapWriterEnvironment & env) {
    MapBytes out;
    Put(&out, ENV_CHUNK_SIGNATURE);
    // Packs the two halves into one word: low 2 and high 1 give 0x00010002.
    Put(&out, (uint32_t)env.versionLow | (uint32_t)env.versionHigh << 16);
    // Tags 0 to 7 are written even when their pool is empty, with a count of 0.
    for (unsigned tag = 0; tag < 8; ++tag) {
        out.push_back((uint8_t)tag);
        Put(&out, (uint16_t)env.pools[tag].size());
        // Entries go out without a length of their own, so each must already have the exact layout
        // its tag calls for. The MapWriteEnv functions below build such entries.
        for (const MapBytes & entry : env.pools[tag])
            PutBytes(&out, entry);
    }
    // This section has no count: its length is fixed by the size of the global index list and the
    // one sun angle byte.
    out.push_back(8);
    for (uint16_t index : env.global)
        Put(&out, index);
    out.push_back(env.sunAngle);
    out.push_back(9);
    Put(&out, (uint16_t)env.locals.size());
    for (const MapWriterEnvironment::Local & l : env.locals) {
        for (uint16_t index : l.index)
            Put(&out, index);
        Put(&out, l.x);
        Put(&out, l.y);
        Put(&out, l.inner);
        Put(&out, l.outer);
    }
    out.push_back(11);
    Put(&out, (uint16_t)env.tags.size());
    for (const MapWriterEnvironment::Tag & t : env.tags) {
        Put(&out, t.id);
        Put(&out, t.index);
        out.push_back(t.flags);
    }
    // A flag of its own, since no section and a section with no shapes are different files: the
    // latter still writes tag 12 and a count of 0.
    if (env.hasShapes) {
        out.push_back(12);
        Put(&out, (uint16_t)env.shapes.size());
        for (const MapWriterEnvironment::Shape & sh : env.shapes) {
            out.push_back((uint8_t)sh.points.size());
            Put(&out, sh.envIndex);
            for (const MathVec2 & p : sh.points) {
                Put(&out, p.x);
                Put(&out, p.y);
            }
        }
    }
    out.push_back(255);
    return out;
}

// The entry is 10 bytes long, with no padding between the single bytes and the wider fields.
MapBytes MapWriteEnvClouds (uint8_t opacity, uint8_t fadeBand, uint32_t altitude, uint8_t tiling, uint8_t drift, uint16_t texture) {
    MapBytes out{ opacity, fadeBand };
    Put(&out, altitude);
    out.push_back(tiling);
    out.push_back(drift);
    Put(&out, texture);
    return out;
}

MapBytes MapWriteEnvPost (uint8_t bloom, uint8_t saturation, uint8_t amount, const uint8_t tint[3]) {
    return { bloom, saturation, amount, tint[0], tint[1], tint[2] };
}

// The entry is 19 bytes: three of colour, then four 4-byte distances, of which the haze pair is
// signed.
MapBytes MapWriteEnvFog (const uint8_t color[3], uint32_t fogStart, uint32_t fogEnd, int32_t hazeStart, int32_t hazeEnd) {
    MapBytes out{ color[0], color[1], color[2] };
    Put(&out, fogStart);
    Put(&out, fogEnd);
    Put(&out, hazeStart);
    Put(&out, hazeEnd);
    return out;
}

MapBytes MapWriteEnvLights (const uint8_t secondary[3], uint8_t secondaryIntensity, const uint8_t sun[3], uint8_t sunIntensity) {
    return { secondary[0], secondary[1], secondary[2], secondaryIntensity, sun[0], sun[1], sun[2], sunIntensity };
}

// Low byte first, the order Put gives a 16-bit value on Windows: 0x0102 is written as 02 01.
MapBytes MapWriteEnvName (uint16_t name) {
    return { (uint8_t)name, (uint8_t)(name >> 8) };
}

// An entry is 15 bytes, or 16 with the haze offset at its end. When sixteen is false, hazeOffset
// is ignored.
MapBytes MapWriteEnvSky (bool sixteen, uint8_t domeScale2, uint16_t ramp, uint16_t cloud1, uint16_t cloud2, uint16_t sun, uint8_t hazeFalloff, uint16_t scroll1, uint16_t scroll2, uint8_t sunSize, uint8_t hazeOffset) {
    MapBytes out{ domeScale2 };
    Put(&out, ramp);
    Put(&out, cloud1);
    Put(&out, cloud2);
    Put(&out, sun);
    out.push_back(hazeFalloff);
    Put(&out, scroll1);
    Put(&out, scroll2);
    out.push_back(sunSize);
    if (sixteen)
        out.push_back(hazeOffset);
    return out;
}

MapBytes MapWriteEnvWater (uint8_t kind, uint8_t flags, const float values[10], uint32_t color1, uint32_t color2, uint16_t texture1, uint16_t texture2) {
    // Three zero bytes follow the kind and flags, so the ten floats start at offset 5 and the
    // whole entry is 57 bytes.
    MapBytes out{ kind, flags, 0, 0, 0 };
    for (unsigned i = 0; i < 10; ++i)
        Put(&out, values[i]);
    Put(&out, color1);
    Put(&out, color2);
    Put(&out, texture1);
    Put(&out, texture2);
    return out;
}

MapBytes MapWriteEnvWind (uint8_t azimuth, uint8_t elevation, uint8_t gustiness, uint8_t speed) {
    return { azimuth, elevation, gustiness, speed };
}

// Tag 0 holds the map's own ambient and music indices, tag 1 the emitters, and 255 ends the chunk.
// Both sections are written even without emitters.
MapBytes MapWriteSound (uint16_t ambient, uint16_t music, const std::vector<MapWriterSoundEmitter> & emitters, uint32_t version) {
    MapBytes out;
    Put(&out, MAPSOUND_CHUNK_SIGNATURE);
    Put(&out, version);
    out.push_back(0);
    Put(&out, ambient);
    Put(&out, music);
    out.push_back(1);
    Put(&out, (uint16_t)emitters.size());
    for (const MapWriterSoundEmitter & e : emitters) {
        Put(&out, e.ambient);
        Put(&out, e.music);
        Put(&out, e.x);
        Put(&out, e.y);
        Put(&out, e.inner);
        Put(&out, e.outer);
        Put(&out, e.mid);
    }
    out.push_back(255);
    return out;
}

MapBytes MapWriteOccluders (const std::vector<MapWriterOccluder> & occluders) {
    MapBytes out;
    Put(&out, OCCLUDERS_CHUNK_SIGNATURE);
    Put(&out, OCCLUDERS_CHUNK_VERSION);
    out.push_back(0);
    Put(&out, (uint16_t)occluders.size());
    for (const MapWriterOccluder & o : occluders) {
        // The point count is one byte and stands before the value, so an occluder may have at most
        // 255 points.
        out.push_back((uint8_t)o.points.size());
        Put(&out, o.value);
        for (const MathVec3 & p : o.points)
            Put(&out, p);
    }
    out.push_back(255);
    return out;
}

// Writes the props under tag 0, the key pairs under tag 4 and the texture pairs under tag 6. The
// keys' section is there even when empty.
MapBytes MapWriteProps (const std::vector<MapWriterProp> & props, const MapWriterPairs & keys, const MapWriterPairs * textures, uint8_t version) {
    MapBytes out;
    Put(&out, (uint32_t)0x39583392);
    out.push_back(version);
    out.push_back(0);
    Put(&out, (uint16_t)props.size());
    for (const MapWriterProp & p : props) {
        Put(&out, p.name);
        Put(&out, p.position);
        for (uint8_t a : p.angles)
            out.push_back(a);
        out.push_back(p.scale);
        out.push_back(p.flags);
        // A prop's points are pairs that follow it directly; the one-byte count limits them to
        // 255.
        out.push_back((uint8_t)p.points.size());
        for (const auto & [dx, dy] : p.points) {
            Put(&out, dx);
            Put(&out, dy);
        }
    }
    out.push_back(4);
    Put(&out, (uint16_t)keys.size());
    for (const auto & [a, b] : keys) {
        Put(&out, a);
        Put(&out, b);
    }
    // Null leaves the section out, while an empty list writes it with a count of 0.
    if (textures) {
        out.push_back(6);
        out.push_back(0);
        Put(&out, (uint16_t)textures->size());
        for (const auto & [a, b] : *textures) {
            Put(&out, a);
            Put(&out, b);
        }
    }
    out.push_back(255);
    return out;
}

// Lays out three blobs, of nodes, placements and models, and turns the indices of the description
// into byte offsets within the node and model blobs. The models are laid out before the placements
// are written, because a placement needs its model's offset.
MapBytes MapWriteSight (const std::vector<MapWriterSightNode> & nodes, const std::vector<StPlacement> & placements, const std::vector<std::vector<MapWriterSightSolid>> & models) {
    // These records carry their size at once, as the body is finished before it is appended.
    auto record = [] (MapBytes * out, uint8_t tag, const MapBytes & body) {
        out->push_back(tag);
        Put(out, (uint32_t)body.size());
        PutBytes(out, body);
    };
    MapBytes nodeBlob, placementBlob, modelBlob;
    std::vector<uint32_t> nodeAt;
    // A first pass only reserves room and notes where each node starts, so that a node may name a
    // child that comes later in the list. A node takes 16 bytes and 4 for each placement: with two
    // placements the next node starts 24 bytes on.
    for (const MapWriterSightNode & n : nodes) {
        nodeAt.push_back((uint32_t)nodeBlob.size());
        nodeBlob.resize(nodeBlob.size() + 16 + 4 * n.placements.size());
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
        const MapWriterSightNode & n = nodes[i];
        // A negative child is stored as 0. That is also the first node's offset, so a link to node
        // 0 cannot be told from no child. Other children must be valid indices into nodes.
        StNodeRecord r = { { n.children[0] < 0 ? 0 : nodeAt[n.children[0]], n.children[1] < 0 ? 0 : nodeAt[n.children[1]] }, n.split, (uint32_t)n.placements.size() };
        std::memcpy(nodeBlob.data() + nodeAt[i], &r, sizeof(r));
        std::memcpy(nodeBlob.data() + nodeAt[i] + 16, n.placements.data(), 4 * n.placements.size());
    }
    std::vector<uint32_t> modelAt;
    for (const auto & solids : models) {
        modelAt.push_back((uint32_t)modelBlob.size());
        // Kept as an offset because modelBlob grows, and may move, while the solids are appended.
        const size_t table = modelBlob.size() + 4;
        Put(&modelBlob, (uint32_t)solids.size());
        // Reserves one offset for each solid behind the count; the loop fills them in as it learns
        // where the solids land.
        modelBlob.resize(modelBlob.size() + 4 * solids.size());
        for (size_t k = 0; k < solids.size(); ++k) {
            // Offsets count from the start of the whole model blob, not of this model. In a first
            // model with two solids, the count takes bytes 0 to 3 and the table 4 to 11, so the
            // first solid is at 12.
            const uint32_t at = (uint32_t)modelBlob.size();
            std::memcpy(modelBlob.data() + table + 4 * k, &at, 4);
            Put(&modelBlob, solids[k].flags);
            Put(&modelBlob, (uint32_t)solids[k].planes.size());
            for (const auto & plane : solids[k].planes)
                Put(&modelBlob, plane);
        }
    }
    // Works on a copy, so the caller's placements keep their indices.
    for (StPlacement p : placements) {
        // An index past the last model is written unchanged, so a caller can put a raw number in
        // the file.
        p.model = p.model < modelAt.size() ? modelAt[p.model] : p.model;
        Put(&placementBlob, p);
    }
    MapBytes out;
    Put(&out, SIGHT_SIGNATURE);
    Put(&out, SIGHT_VERSION);
    record(&out, 0, nodeBlob);
    record(&out, 1, placementBlob);
    record(&out, 2, modelBlob);
    // The end record also has a size field, here 0.
    record(&out, 255, {});
    return out;
}

// Run-length code in which two equal bytes announce a run and a third tells how many more follow.
// The heights 7 7 7 7 7 9 become 7 7 3 9.
MapBytes MapWriteVisCode (const uint8_t heights[256]) {
    MapBytes out;
    unsigned i = 0;
    while (i < 256) {
        const uint8_t d = heights[i];
        unsigned run = 1;
        // The end of the heights bounds the run, so it is at most 256 long and run - 2 at most
        // 254, which fits the count byte.
        while (i + run < 256 && heights[i + run] == d && run < 257)
            ++run;
        if (run == 1) {
            out.push_back(d);
        } else {
            out.push_back(d);
            out.push_back(d);
            // The count leaves out the two bytes already written. A bare pair therefore needs a
            // count of 0 and takes three bytes.
            out.push_back((uint8_t)(run - 2));
        }
        i += run;
    }
    return out;
}

MapBytes MapWriteVisData (float heightOffset, const std::vector<MapWriterVisChunk> & chunks) {
    // The blob opens with one 4-byte offset for each chunk, so the first chunk's data starts
    // behind the table: at 16 with four chunks.
    MapBytes blob(chunks.size() * 4);
    for (size_t i = 0; i < chunks.size(); ++i) {
        // Marks a chunk without heights; its base and scale are then not written either.
        int32_t offset = -1;
        if (!chunks[i].code.empty()) {
            offset = (int32_t)blob.size();
            Put(&blob, chunks[i].base);
            Put(&blob, chunks[i].scale);
            PutBytes(&blob, chunks[i].code);
        }
        // Written by index into the blob, as the appends above may have moved it. With four chunks
        // of which only the first has a code, of 3 bytes, the table reads 16, -1, -1, -1 and the
        // blob is 16 + 8 + 3 = 27 bytes.
        std::memcpy(blob.data() + i * 4, &offset, 4);
    }
    MapBytes out;
    Put(&out, MAP_VISDATA_SIGNATURE);
    Put(&out, (uint32_t)0);
    Put(&out, heightOffset);
    Put(&out, (uint32_t)blob.size());
    PutBytes(&out, blob);
    return out;
}

TrnWriterTerrain MapWriterTerrain (const MapRect & rect, int32_t height) {
    // Rounds up to whole chunks and never below one: an extent of one and a half chunks gives 2,
    // so 64 cells, and an extent of 0 gives 1.
    const auto chunks = [] (float extent) { return std::max(1u, (unsigned)std::ceil(extent / CHUNK_DIMS)); };
    TrnWriterTerrain t = TrnWriterMake(1, 32 * chunks(rect.x1 - rect.x0), 32 * chunks(rect.y1 - rect.y0), true);
    // Sets only the first of each 16 coefficients; the rest stay as TrnWriterMake left them.
    for (size_t i = 0; i < t.coeffs.size(); i += 16)
        t.coeffs[i] = height;
    return t;
}

// Replaces the heights with the function's answers, asked by column and row of the whole terrain.
// Width and height must be multiples of 32, or the chunk indexing below no longer matches the
// array's size.
void MapWriterSetHeights (TrnWriterTerrain * terrain, float (*height)(unsigned column, unsigned row)) {
    terrain->heights.assign((size_t)terrain->w * terrain->h, 0.0f);
    const unsigned across = terrain->w / 32;
    // Heights are stored chunk by chunk, 1024 to a chunk, row by row inside each. On a terrain 64
    // wide, column 33 of row 2 lies in chunk 1 and goes to 1024 + 2 * 32 + 1 = 1089.
    for (unsigned row = 0; row < terrain->h; ++row)
        for (unsigned column = 0; column < terrain->w; ++column)
            terrain->heights[((size_t)(row / 32) * across + column / 32) * 1024 + (row % 32) * 32 + column % 32] = height(column, row);
}

MapBytes MapWriteTerrain (unsigned stage, const TrnWriterTerrain & terrain) {
    return stage == MAP_STAGE_BLOAT ? TrnWriterWriteBloated(terrain) : TrnWriterWriteStripped(terrain);
}

// The rectangle and flags come from dims alone, so the terrain has to be made for that same
// rectangle, as MapWriterTerrain does.
MapBytes MapWriteTerrainMap (const MathVec2 & dims, const TrnWriterTerrain & terrain) {
    MapParams params;
    MapParamsCreate(&params, dims);
    const std::vector<MapWriterChunk> chunks = {
        { MAP_CHUNK_HEADER, true, MapWriteHeader(), {} },
        { MAP_CHUNK_PARAMS, true, MapWriteParams(params.rect, params.flags), {} },
        { MAP_CHUNK_TERRAIN, true, MapWriteTerrain(MAP_STAGE_BLOAT, terrain), {} },
    };
    return MapWriteFile(MAP_RIFF_TYPE_CLIENT, MAP_STAGE_BLOAT, chunks);
}

// A stripped map with one path start at the origin. The checksum is stored as given; to match the
// path data built from this map, it must come from MapPathChecksum over path data bloated from the
// same rectangle, flags, starts and terrain.
MapBytes MapWriteServedMap (const MathVec2 & dims, const TrnWriterTerrain & terrain, uint32_t pathChecksum) {
    MapParams params;
    MapParamsCreate(&params, dims);
    const std::vector<MapWriterChunk> chunks = {
        { MAP_CHUNK_HEADER, true, MapWriteHeader(), {} },
        { MAP_CHUNK_PARAMS, true, MapWriteParams(params.rect, params.flags), {} },
        { MAP_CHUNK_TERRAIN, true, MapWriteTerrain(MAP_STAGE_STRIP, terrain), {} },
        { MAP_CHUNK_PATH, true, MapWritePathStripped({ { 0, 0 } }, 12, pathChecksum), {} },
    };
    return MapWriteFile(MAP_RIFF_TYPE_CLIENT, MAP_STAGE_STRIP, chunks);
}

// Combines the sections by exclusive or, so their order does not matter. Data too short for one
// section, such as the empty result of a failed MapWritePathBloated, gives 0.
uint32_t MapPathChecksum (const MapBytes & bloated) {
    // After the 12-byte header, sections of a tag and a 4-byte length; the
    // path maps (8) and the obstacle grid (13) are summed.
    uint32_t sum = 0;
    for (size_t at = 12; at + 5 <= bloated.size();) {
        const uint8_t tag = bloated[at];
        // Puts the length together low byte first. The top byte is widened to unsigned before its
        // shift, since a value of 128 or more would reach the sign bit of an int.
        const uint32_t length = bloated[at + 1] | bloated[at + 2] << 8 | bloated[at + 3] << 16 | (uint32_t)bloated[at + 4] << 24;
        const size_t body = at + 5;
        // Compares with what is left instead of adding to the position, so a huge length cannot
        // wrap around. The loop's condition has already ensured that body is not past the end. A
        // section cut short ends the walk and is not summed.
        if (length > bloated.size() - body || tag == 255)
            break;
        if (tag == 8 || tag == 13)
            sum ^= Crc32(0, bloated.data() + body, length);
        at = body + length;
    }
    return sum;
}

// The checksum is written as passed in and not worked out from the starts, so the caller decides
// whether it fits the bloated data.
MapBytes MapWritePathStripped (const std::vector<MathVec2> & starts, uint32_t version, uint32_t checksum) {
    TArray<uint8_t> out;
    PathWriteU32(&out, PATH_MAGIC);
    PathWriteU8(&out, (uint8_t)version);
    PathWriteU32(&out, 5);
    PathWriteU8(&out, 7);
    PathWriteU16(&out, (uint16_t)starts.size());
    for (const MathVec2 & p : starts) {
        PathWriteF32(&out, p.x);
        PathWriteF32(&out, p.y);
    }
    PathWriteU8(&out, 14);
    PathWriteU32(&out, checksum);
    PathWriteU8(&out, 0);
    PathWriteU8(&out, 255);
    return MapBytes(out.begin(), out.end());
}

// Builds the path data with the terrain, collision and path code: the terrain is written bloated,
// loaded from those bytes and handed to PathBloat along with the obstacles. The terrain and
// collision exist only for this call.
MapBytes MapWritePathBloated (const MapRect & rect, uint32_t flags, const MapBytes & stripped, const TrnWriterTerrain & terrain, const MapBytes & collision) {
    MapInstallQueries();
    const MapBytes bloated = TrnWriterWriteBloated(terrain);
    MsProgress progress;
    ITerrain::Terrain * trn = TerrainCreateFromData(rect, flags, (unsigned)bloated.size(), bloated.data(), L"\0", &progress);
    // Empty collision bytes mean no obstacles, and PathBloat then gets null.
    MapCollision * coll = collision.empty() ? nullptr : MapCollisionImport((unsigned)collision.size(), collision.data(), true);
    TArray<uint8_t> out;
    // The test of trn comes first, so PathBloat is skipped when the terrain did not load. The
    // level is taken from the flags' upper bits: 2 << MAP_LEVEL_SHIFT gives 2.
    const bool ok = trn && PathBloat((uint8_t)(flags >> MAP_LEVEL_SHIFT), flags, rect, (unsigned)stripped.size(), stripped.data(), trn, nullptr, nullptr, coll, &progress, &out);
    // Both are released whether or not the bloat succeeded; the result is already in out.
    if (coll)
        MapCollisionDestroy(coll);
    if (trn)
        TerrainDestroy(trn);
    // Failure is reported as an empty vector. MapWriteFile leaves out chunks without bytes, so a
    // caller that doesn't check gets a file without path data.
    return ok ? MapBytes(out.begin(), out.end()) : MapBytes();
}

// Names are written as UTF-16 with a closing zero and no count, so the list's end is known only
// from the chunk's size. A name of three letters takes 8 bytes.
MapBytes MapWriteNames (const std::vector<std::wstring> & names) {
    MapBytes out;
    Put(&out, MAP_PATH_SIGNATURE);
    out.push_back(MAP_PATH_VERSION);
    for (const std::wstring & name : names) {
        for (wchar_t ch : name)
            Put(&out, ch);
        Put(&out, (wchar_t)0);
    }
    return out;
}

MapBytes MapWriteFile (unsigned riffType, unsigned stage, const std::vector<MapWriterChunk> & chunks) {
    MapBytes out;
    Put(&out, RIFF_SIGNATURE);
    out.push_back((uint8_t)riffType);
    // The order and the set of kinds are the client type's whatever riffType says; that argument
    // only sets the type byte.
    const MapTypeInfo & type = s_mapTypes[MAP_TYPE_CLIENT];
    auto chunk = [&] (uint32_t id, const MapBytes & bytes) {
        // A chunk without bytes gets no key and size either, as if it had not been described.
        if (bytes.empty())
            return;
        Put(&out, id);
        Put(&out, (uint32_t)bytes.size());
        PutBytes(&out, bytes);
    };
    // Walks the type's kinds and not the caller's list, so the caller's order doesn't matter
    // between kinds. A kind the type doesn't list is dropped silently, and two entries of one kind
    // are both written, in the caller's order.
    for (unsigned i = 0; i < type.count; ++i) {
        for (const MapWriterChunk & c : chunks) {
            if (c.kind != type.kinds[i].id)
                continue;
            // With hasData off the data is skipped even if there is some, while the names are
            // still written.
            if (c.hasData)
                chunk(MapChunkKey(c.kind, MAP_CHUNK_TYPE_DATA, stage), c.data);
            if (!c.names.empty())
                chunk(MapChunkKey(c.kind, MAP_CHUNK_TYPE_DEPENDENCIES, stage), MapWriteNames(c.names));
        }
    }
    return out;
}

namespace {

// Builds a model file with collision chunks only. The outline and cylinder chunks are written even
// when empty, with a count of 0; the planes and class flags appear only when given.
MapBytes WriteModelCollision (const MapBytes & outline, const std::vector<MapWriterCylinder> & cylinders, const std::vector<MapWriterPlaneSet> & planeSets, const uint32_t * classFlags) {
    HRiff riff = RiffCreate(MODEL_RIFF_TYPE);
    auto words = [] (TArray<uint8_t> * out, std::initializer_list<uint32_t> list) {
        for (uint32_t w : list)
            out->ArrayAppend(reinterpret_cast<const uint8_t *>(&w), 4);
    };
    TArray<uint8_t> * points = RiffLockChunkWrite(riff, MODEL_CHUNK_COLLISION_POINTS);
    // An outline point takes 16 bytes, so 48 bytes give a count of 3. The outline's length must be
    // a multiple of 16, as its bytes are appended whole.
    words(points, { 2u, (uint32_t)(outline.size() / 16) });
    points->ArrayAppend(outline.data(), (unsigned)outline.size());
    RiffUnlockChunkWrite(riff, MODEL_CHUNK_COLLISION_POINTS);
    TArray<uint8_t> * cyl = RiffLockChunkWrite(riff, MODEL_CHUNK_BOUNDING_CYLINDERS);
    words(cyl, { 1u, (uint32_t)cylinders.size() });
    for (const MapWriterCylinder & c : cylinders) {
        const float rest[3] = { c.radius, c.top, c.bottom };
        words(cyl, { c.kind });
        cyl->ArrayAppend(reinterpret_cast<const uint8_t *>(rest), sizeof(rest));
    }
    RiffUnlockChunkWrite(riff, MODEL_CHUNK_BOUNDING_CYLINDERS);
    if (!planeSets.empty()) {
        TArray<uint8_t> * planes = RiffLockChunkWrite(riff, MODEL_CHUNK_COLLISION_PLANES);
        words(planes, { 1u, (uint32_t)planeSets.size() });
        for (const MapWriterPlaneSet & set : planeSets) {
            words(planes, { set.kind, (uint32_t)set.planes.size() });
            for (const auto & plane : set.planes)
                planes->ArrayAppend(reinterpret_cast<const uint8_t *>(plane.data()), sizeof(plane));
        }
        RiffUnlockChunkWrite(riff, MODEL_CHUNK_COLLISION_PLANES);
    }
    if (classFlags) {
        TArray<uint8_t> * flags = RiffLockChunkWrite(riff, MODEL_CHUNK_CLASS_FLAGS);
        words(flags, { 1u, classFlags[0], classFlags[1] });
        RiffUnlockChunkWrite(riff, MODEL_CHUNK_CLASS_FLAGS);
    }
    // The riff is saved into an array of its own, so the bytes outlive the handle closed below.
    TArray<uint8_t> bytes;
    RiffSave(riff, &bytes);
    HandleClose(riff);
    return MapBytes(bytes.Ptr(), bytes.Ptr() + bytes.Count());
}

} // namespace

// The short form for cylinders given by kind and radius only; the remaining two values of each
// record are 0.
MapBytes MapWriteModelCollision (const MapBytes & outline, const std::vector<std::pair<uint32_t, float>> & cylinders, const std::vector<MapWriterPlaneSet> & planeSets) {
    std::vector<MapWriterCylinder> records;
    for (const auto & [first, radius] : cylinders)
        records.push_back({ first, radius, 0, 0 });
    return WriteModelCollision(outline, records, planeSets, nullptr);
}

// Writes a model without outline points or planes. Null class flags leave their chunk out.
MapBytes MapWriteModelCylinders (const std::vector<MapWriterCylinder> & cylinders, const uint32_t classFlags[2]) {
    return WriteModelCollision({}, cylinders, {}, classFlags);
}

bool MapWriteBytesToFile (const std::wstring & path, const MapBytes & bytes) {
    HFile f = FileOpen(path.c_str(), FILE_OPEN_WRITE, nullptr);
    if (!f)
        return false;
    const bool written = FileWrite(f, bytes.data(), (unsigned)bytes.size());
    // FileClose stands first so that the file is closed even after a failed write. A failed close
    // counts as a failure too.
    return FileClose(f) && written;
}
