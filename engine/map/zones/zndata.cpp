/*
 * Converts a stripped Zones chunk to its bloated form and loads the bloated form into a Zones
 * object. Both passes walk the records in a fixed order: definitions, ground cover, zones, then
 * the end record, with the bloated form holding coverage before the end. The bloat drops the model
 * definitions' inline names, computes the coverage through a temporary zone set and writes it out.
 * The import takes model names from a separate name pack and checks the stored coverage against
 * the zones. Either pass can fail midway with partial output, which its caller has to discard.
 */
#include "engine/map/zones/znlocal.h"

#include "engine/map/map.h"
#include "engine/map/services/mschunk.h"
#include "engine/map/services/mspathpack.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "base/services/recread.h"

#include <cmath>

namespace {

constexpr unsigned TAG_DEFS = 1;
constexpr unsigned TAG_GROUND_COVER = 2;
constexpr unsigned TAG_ZONES = 3;
constexpr unsigned TAG_COVERAGE = 4;
constexpr unsigned TAG_END = 255;
// Per layer: four bytes each for fade class, spacing, keep-out, density, scale and model count,
// plus one for the pattern, so 6 * 4 + 1 = 25.
constexpr unsigned LAYER_BYTES = 25;
// A four-byte weight and a four-byte flags word.
constexpr unsigned MODEL_BYTES = 8;
// The step is 50000 / 65536, so 16-bit codes run from -25000 to about 24999.24.
constexpr float HEIGHT_STEP = 0.762939453125f;
constexpr float HEIGHT_BASE = -25000.0f;

// Appends the object's bytes as they lie in memory, so the argument's type fixes the field's width
// in the chunk.
template <class T>
void Put (TArray<uint8_t> * out, const T & value) {
    out->ArrayAppend(reinterpret_cast<const uint8_t *>(&value), sizeof(T));
}

// The names of a name pack, each a pointer into it.
void SplitNames (const wchar_t names[], TArray<const wchar_t *> * out) {
    // Holds offsets counted in characters, not bytes. The resulting pointers last only as long as
    // the name pack.
    TArray<uint32_t> charIndex;
    MsPathPackIndex(&charIndex, names);
    for (uint32_t at : charIndex)
        out->ArrayAdd(names + at);
}

// Reads the definitions and deals out the name pack in file order: each definition takes the next
// m names. running collects those names over all definitions, and ground cover indexes that list.
// With definitions of 3 and 2 models, index 3 is the second one's first model.
bool ImportDefs (Zones * zones, RecordReader * r, const TArray<const wchar_t *> & names, unsigned * nameIndex, TArray<const wchar_t *> * running) {
    if (!MsChunkRead(MAP_STAGE_BLOAT, &r->at, r->end, TAG_DEFS, nullptr))
        return false;
    uint32_t count;
    if (!r->Get(&count))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id, n, m;
        if (!r->Get(&id) || !r->Get(&n) || !r->Get(&m))
            return false;
        // Checks the counts from the file before any array is read. The 64-bit products keep a
        // huge count from wrapping round to a small size.
        if ((uint64_t)n * LAYER_BYTES + (uint64_t)m * MODEL_BYTES > r->Left())
            return false;
        TArray<uint32_t> fadeClass, layerModels, flags;
        TArray<float> spacing, keepOut, density, scale, weights;
        TArray<uint8_t> pattern;
        if (!r->Array(&fadeClass, n) || !r->Array(&spacing, n) || !r->Array(&keepOut, n) || !r->Array(&density, n) || !r->Array(&scale, n) || !r->Array(&pattern, n) || !r->Array(&layerModels, n) || !r->Array(&weights, m) || !r->Array(&flags, m))
            return false;
        // nameIndex never passes the name count, because this check comes before each advance, so
        // the subtraction cannot wrap.
        if (m > names.Count() - *nameIndex) {
            LogMsg(2, "Zones: zone id #%u names %u models, %u left", id, m, names.Count() - *nameIndex);
            return false;
        }
        // The names of a run lie back to back, so the first one leads to
        // the others.
        const wchar_t * first = m ? names.Ptr()[*nameIndex] : L"";
        for (uint32_t k = 0; k < m; ++k)
            running->ArrayAdd(names.Ptr()[*nameIndex + k]);
        *nameIndex += m;
        // The pointers lead into arrays that end with this loop pass, so they are good only during
        // the ZoneDefAdd call.
        const ZoneDefDesc desc = { id, n, fadeClass.Ptr(), spacing.Ptr(), keepOut.Ptr(), density.Ptr(), scale.Ptr(), pattern.Ptr(), layerModels.Ptr(), m, weights.Ptr(), flags.Ptr(), first };
        if (!ZoneDefAdd(&zones->defs, desc))
            return false;
    }
    return true;
}

bool ImportGroundCover (Zones * zones, RecordReader * r, const TArray<const wchar_t *> & running) {
    if (!MsChunkRead(MAP_STAGE_BLOAT, &r->at, r->end, TAG_GROUND_COVER, nullptr))
        return false;
    uint8_t count;
    if (!r->Get(&count))
        return false;
    if (!count)
        return true;
    TArray<uint32_t> indices;
    TArray<uint8_t> packed;
    // Two classes share a byte, and an odd count rounds up: 5 indices are followed by 3 bytes.
    if (!r->Array(&indices, count) || !r->Array(&packed, (count + 1u) / 2))
        return false;
    TArray<const wchar_t *> gcNames;
    TArray<uint8_t> classes;
    for (unsigned i = 0; i < count; ++i) {
        if (indices.Ptr()[i] >= running.Count()) {
            LogMsg(2, "Zones: ground cover index %u past %u names", indices.Ptr()[i], running.Count());
            return false;
        }
        gcNames.ArrayAdd(running.Ptr()[indices.Ptr()[i]]);
        // Even entries take the low four bits, odd ones the high four. From 0x21, entry 0 gets 1
        // and entry 1 gets 2.
        classes.ArrayAdd((uint8_t)(packed.Ptr()[i / 2] >> (i % 2 ? 4 : 0) & 15));
    }
    ZoneModelsSetGroundCover(&zones->models, count, gcNames.Ptr(), classes.Ptr());
    return true;
}

struct ZoneRecord {
    uint32_t defId;
    uint8_t seed;
    float height;
    TArray<MathVec2> vertices;
    uint32_t coverOffset;
    ZoneCellRect coverRect;
};

// Adds the stored zones to the set and places them. The definitions must be imported first, since
// zones look them up by id.
bool ImportZones (Zones * zones, RecordReader * r, TArray<Zone *> * loaded) {
    if (!MsChunkRead(MAP_STAGE_BLOAT, &r->at, r->end, TAG_ZONES, nullptr))
        return false;
    uint32_t count;
    if (!r->Get(&count))
        return false;
    ZoneRecord rec;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t v;
        if (!r->Get(&rec.defId) || !r->Get(&rec.seed) || !r->Get(&rec.height) || !r->Get(&v) || !r->Array(&rec.vertices, v) || !r->Get(&rec.coverOffset) || !r->Get(&rec.coverRect))
            return false;
        // The record has been read to its end by now, so skipping it leaves the reader at the next
        // zone. A bad vertex count costs one zone, not the load.
        if (v > ZONE_VERTICES_MAX || v < 3) {
            LogMsg(2, v > ZONE_VERTICES_MAX ? "Zone vertex count exceeded 100" : "Zone vertex count below 3");
            continue;
        }
        ZoneDef * def = nullptr;
        // Id 0 means a zone without a definition and passes a null one on; any other id must be
        // found.
        if (rec.defId) {
            def = ZoneDefsFind(&zones->defs, rec.defId);
            if (!def) {
                LogMsg(2, "Zones: a zone names the missing zone id #%u", rec.defId);
                return false;
            }
        }
        if (!std::isfinite(rec.height))
            return false;
        // The zone's BSP, coverage and partition rect are made from its
        // vertices: one that is no number makes none of them.
        for (const MathVec2 & p : rec.vertices) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
                LogMsg(2, "Zones: zone %u has a vertex that is not a number", i);
                return false;
            }
        }
        // The height is rounded to a whole number here, not in the bloat: code 1000 is stored as
        // about -24237.06 and loads as -24237. The coverage offset and rect are taken as stored
        // and are checked later by CoverageFits.
        Zone * zone = ZoneSetAddZone(&zones->set, def, v, rec.vertices.Ptr(), rec.seed, std::nearbyint(rec.height), rec.coverOffset, rec.coverRect);
        ZoneSetPlace(&zones->set, zone);
        loaded->ArrayAdd(zone);
    }
    ZoneSetFinishLoad(&zones->set);
    return true;
}

// Every loaded zone's map must lie in the coverage bytes.
bool CoverageFits (const ZoneSet & set) {
    for (const Zone * zone : set.zones) {
        const ZoneCellRect & c = zone->coverRect;
        // Rules out reversed rects first, so that the differences below cannot turn negative and
        // become huge unsigned sizes.
        if (c.x1 < c.x0 || c.y1 < c.y0)
            return false;
        const uint64_t w = (uint64_t)((int64_t)c.x1 - c.x0);
        const uint64_t h = (uint64_t)((int64_t)c.y1 - c.y0);
        // A byte covers four cells, and the width must be a multiple of 4. A rect of 8 by 6 cells
        // takes 12 bytes, so at offset 20 it needs at least 32 coverage bytes.
        if (w % 4 || (uint64_t)zone->coverOffset + w * h / 4 > set.coverage.Count())
            return false;
    }
    return true;
}

bool ReadVertices (RecordReader * r, uint32_t v, TArray<MathVec2> * out) {
    return r->Array(out, v);
}

} // namespace

// Returns false at the first bad record and leaves what was already added in zones; ZonesLoad then
// destroys the object.
bool ZoneDataImport (Zones * zones, unsigned bytes, const uint8_t data[], const wchar_t names[]) {
    RecordReader r = { data, data + bytes };
    uint32_t signature, version;
    if (!data || !r.Get(&signature) || !r.Get(&version) || signature != ZONE_SIGNATURE || version != ZONE_VERSION) {
        LogMsg(2, "Zones: bad header");
        return false;
    }
    TArray<const wchar_t *> nameList, running;
    SplitNames(names, &nameList);
    unsigned nameIndex = 0;
    TArray<Zone *> loaded;
    unsigned coverBytes = 0;
    // The order follows the file and the data: ground cover needs the names gathered from the
    // definitions, and zones need the definitions themselves.
    if (!ImportDefs(zones, &r, nameList, &nameIndex, &running) || !ImportGroundCover(zones, &r, running) || !ImportZones(zones, &r, &loaded))
        return false;
    if (!MsChunkRead(MAP_STAGE_BLOAT, &r.at, r.end, TAG_COVERAGE, &coverBytes))
        return false;
    ZoneSetSetCoverage(&zones->set, coverBytes, r.at);
    r.at += coverBytes;
    // Has to wait until now, because the coverage bytes come after the zones that point into them.
    if (!CoverageFits(zones->set)) {
        LogMsg(2, "Zones: a coverage map lies outside the coverage record");
        return false;
    }
    unsigned endBytes = 0;
    return MsChunkRead(MAP_STAGE_BLOAT, &r.at, r.end, TAG_END, &endBytes);
}

// Appends to out while it reads, so a failure leaves a partial chunk there; ZonesBloat cuts it off
// again.
bool ZoneDataBloat (const MathRect & rect, unsigned bytes, const uint8_t data[], TArray<uint8_t> * out) {
    RecordReader r = { data, data + bytes };
    uint32_t signature, ignored, count;
    // The version is one byte in the stripped chunk, while the import reads four.
    uint8_t version;
    if (!data || !r.Get(&signature) || !r.Get(&version) || signature != ZONE_SIGNATURE || version != ZONE_VERSION)
        return false;
    Put(out, ZONE_SIGNATURE);
    Put(out, ZONE_VERSION);

    // Definitions: the names go, the rest is copied.
    if (!MsChunkRead(MAP_STAGE_STRIP, &r.at, r.end, TAG_DEFS, nullptr) || !r.Get(&ignored) || !r.Get(&count))
        return false;
    unsigned sizePos;
    MsChunkWriteBegin(MAP_STAGE_BLOAT, TAG_DEFS, 0, &sizePos, out);
    Put(out, count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id, n, m;
        if (!r.Get(&id))
            return false;
        // Reads past the definition's name up to its closing zero; c starts at 1 only to enter the
        // loop.
        for (wchar_t c = 1; c;)
            if (!r.Get(&c))
                return false;
        if (!r.Get(&n) || !r.Get(&m))
            return false;
        const uint64_t body = (uint64_t)n * LAYER_BYTES + (uint64_t)m * MODEL_BYTES;
        if (body > r.Left())
            return false;
        Put(out, id);
        Put(out, n);
        Put(out, m);
        // The layer and model columns have the same layout at both stages, so they are copied
        // without being decoded.
        out->ArrayAppend(r.at, (unsigned)body);
        r.at += body;
    }
    MsChunkWriteEnd(MAP_STAGE_BLOAT, sizePos, out);

    // Ground cover: copied whole.
    unsigned tag, size;
    const uint8_t * recordStart = r.at;
    // Read with the bloated stage although the input is stripped: this record already has the tag
    // and size header of that stage.
    if (!MsChunkRead(MAP_STAGE_BLOAT, &r.at, r.end, TAG_GROUND_COVER, &size))
        return false;
    // recordStart was taken before the header was read, so the copied length is the header plus
    // its payload.
    out->ArrayAppend(recordStart, (unsigned)(r.at - recordStart) + size);
    r.at += size;

    // Zones: built into a set of their own for the BSP and coverage.
    if (!MsChunkRead(MAP_STAGE_STRIP, &r.at, r.end, TAG_ZONES, nullptr) || !r.Get(&ignored) || !r.Get(&count))
        return false;
    ZoneSet set;
    // Stays empty, as the zones below get no definition; ZoneSetFree needs one to be passed.
    ZoneDefs defs;
    ZoneSetInit(&set, rect);
    TArray<uint32_t> defIds;
    TArray<uint8_t> seeds;
    bool ok = true;
    TArray<MathVec2> vertices;
    for (uint32_t i = 0; ok && i < count; ++i) {
        uint32_t id, v;
        uint8_t seed;
        uint16_t code;
        if (!r.Get(&id) || !r.Get(&seed) || !r.Get(&code) || !r.Get(&v) || !ReadVertices(&r, v, &vertices)) {
            // From here on failures leave the loop through ok instead of returning, so that the
            // temporary set is still freed.
            ok = false;
            break;
        }
        if (v > ZONE_VERTICES_MAX || v < 3) {
            LogMsg(2, v > ZONE_VERTICES_MAX ? "Zone vertex count exceeded 100" : "Zone vertex count below 3");
            continue;
        }
        bool finite = true;
        for (const MathVec2 & p : vertices)
            finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
        if (!finite) {
            ok = false;
            break;
        }
        // No coverage exists yet, so the offset and rect are placeholders. The definition is null
        // and its id is not looked up here; a missing id shows up in ImportZones.
        ZoneSetAddZone(&set, nullptr, v, vertices.Ptr(), seed, (float)code * HEIGHT_STEP + HEIGHT_BASE, ~0u, {});
        // Added only for accepted zones, so that defIds and set.zones share their indexes even
        // when a zone was skipped.
        defIds.ArrayAdd(id);
    }
    if (ok) {
        // Must come before the writing below, which takes the zones' coverage offsets and rects
        // and the coverage bytes from the finished set.
        ZoneSetFinishLoad(&set);
        MsChunkWriteBegin(MAP_STAGE_BLOAT, TAG_ZONES, 0, &sizePos, out);
        Put(out, set.zones.Count());
        // The size is closed right after the count and covers only that. The zone records follow
        // it, and ImportZones walks them by their own vertex counts.
        MsChunkWriteEnd(MAP_STAGE_BLOAT, sizePos, out);
        for (unsigned i = 0; i < set.zones.Count(); ++i) {
            const Zone & zone = *set.zones.Ptr()[i];
            Put(out, defIds.Ptr()[i]);
            // Cast to keep the seed at the one byte ImportZones reads.
            Put(out, (uint8_t)zone.seed);
            Put(out, zone.refHeight);
            Put(out, zone.vertexCount);
            // All zones share one vertex array, in which each owns vertexCount entries from
            // firstVertex on.
            out->ArrayAppend(reinterpret_cast<const uint8_t *>(set.vertices.Ptr() + zone.firstVertex), zone.vertexCount * (unsigned)sizeof(MathVec2));
            Put(out, zone.coverOffset);
            Put(out, zone.coverRect);
        }
        MsChunkWriteBegin(MAP_STAGE_BLOAT, TAG_COVERAGE, set.coverage.Count(), nullptr, out);
        out->ArrayAppend(set.coverage.Ptr(), set.coverage.Count());
    }
    ZoneSetFree(&set, &defs);
    if (!ok)
        return false;

    // End: copied whole.
    recordStart = r.at;
    // Reads whichever tag comes next and then insists on the end tag, so an unexpected record here
    // fails the bloat.
    if (!MsChunkReadTag(MAP_STAGE_BLOAT, &r.at, r.end, &tag, &size) || tag != TAG_END)
        return false;
    out->ArrayAppend(recordStart, (unsigned)(r.at - recordStart) + size);
    return true;
}
