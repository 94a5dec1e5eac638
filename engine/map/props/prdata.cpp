// The props chunk: the importer of the bloated chunk and the bloat of the
// stripped one.
#include "engine/map/props/prlocal.h"

#include "engine/map/map.h"
#include "engine/map/services/mschunk.h"
#include "engine/map/services/mspathpack.h"
#include "engine/map/services/msprogress.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "base/services/recread.h"

#include <cmath>
#include <vector>

using namespace IProps;

namespace {

// Reads the props chunk at its two stages: PropsDataImport turns a bloated chunk into a live Props
// object, and PropsDataBloat rewrites a stripped chunk as a bloated one. Both move one reader
// forward through records in a fixed order: props, then (bloated only) collision, groups and
// portals, then keys, an optional texture record and the end mark. Props come first because keys
// and textures refer to them by index. On failure the importer destroys its half-filled object,
// and the bloat cuts its output back to the length it started from.
constexpr unsigned STAGE_STRIPPED = 1;
constexpr unsigned STAGE_BLOATED = 2;
constexpr unsigned HEADER_BYTES = 5;
constexpr unsigned RECORD_BYTES = 48;
constexpr unsigned STRIPPED_RECORD_BYTES = 20;
constexpr unsigned TAG_PROPS = 0;
constexpr unsigned TAG_COLLISION = 1;
constexpr unsigned TAG_GROUPS = 2;
constexpr unsigned TAG_PORTALS = 3;
constexpr unsigned TAG_KEYS = 4;
constexpr unsigned TAG_TEXTURES = 6;
constexpr unsigned TAG_END = 255;
// A full turn split over the 256 codes of a byte: code 64 is a quarter turn.
constexpr float ANGLE_STEP = 6.2831855f / 256.0f;

// Appends the raw bytes of value. Its type alone sets the width written, so a count must be passed
// as exactly the uint16_t or uint32_t that the reader takes.
template <class T>
void Put (TArray<uint8_t> * out, const T & value) {
    out->ArrayAppend(reinterpret_cast<const uint8_t *>(&value), sizeof(T));
}

#pragma pack(push, 1)
// Packed to 2 + 3 * 12 + 4 + 4 + 1 + 1 = 48 bytes, as it is copied to and from the chunk whole.
// Its pointCount points follow directly, so records have no fixed stride.
struct BloatedRecord {
    uint16_t name;
    MathVec3 position;
    MathVec3 up;
    MathVec3 forward;
    float scale;
    // 0 lets IPropPlace choose the radius from the model data or its default.
    float cullRadius;
    uint8_t flags;
    uint8_t pointCount;
};
static_assert(sizeof(BloatedRecord) == RECORD_BYTES);
struct StrippedRecord {
    uint16_t name;
    MathVec3 position;
    uint8_t angles[3];
    uint8_t scale;
    uint8_t flags;
    uint8_t pointCount;
};
static_assert(sizeof(StrippedRecord) == STRIPPED_RECORD_BYTES);
#pragma pack(pop)

// The names of a name pack, each a pointer into it.
void IndexNames (const wchar_t names[], std::vector<const wchar_t *> * out) {
    // The pointers reach into names, so the pack must outlive out. The name field of a record is
    // an index into this list.
    TArray<uint32_t> charIndex;
    MsPathPackIndex(&charIndex, names);
    for (uint32_t at : charIndex)
        out->push_back(names + at);
}

bool ReadHeader (RecordReader * r) {
    uint32_t signature;
    uint8_t version;
    return r->Get(&signature) && r->Get(&version) && signature == PROPS_SIGNATURE && (version == PROPS_VERSION || version == PROPS_VERSION_ALT);
}

// A record's body at the bloated stage: *body covers exactly its bytes.
bool ReadRecord (RecordReader * r, unsigned tag, RecordReader * body) {
    unsigned bytes = 0;
    if (!MsChunkRead(STAGE_BLOATED, &r->at, r->end, tag, &bytes))
        return false;
    *body = { r->at, r->at + bytes };
    // Steps over the whole body at once, so the next record is found however much of this one the
    // caller reads.
    r->at += bytes;
    return true;
}

// Reads a 32-bit count and that many raw items. Without keep the size is still checked and the
// items skipped, but out is left untouched.
template <class T>
bool ReadCounted (RecordReader * body, TArray<T> * out, bool keep) {
    // The size is computed in 64 bits: 0x80000000 two-byte items would wrap to 0 in 32 bits and
    // pass the check.
    uint32_t count;
    if (!body->Get(&count) || (uint64_t)count * sizeof(T) > body->Left())
        return false;
    if (keep) {
        out->ArraySetCount(count);
        if (count)
            MemCopy(out->Ptr(), body->at, count * (unsigned)sizeof(T));
    }
    return body->Skip((uint64_t)count * sizeof(T));
}

// Tests for finite components only; neither unit length nor a right angle between the axes is
// checked.
bool AxesValid (const MathVec3 & a) {
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

// Fills propArray so that a prop's position there is its record number, which the key and texture
// records rely on. A false return leaves the props made so far for the caller to destroy.
bool ImportProps (Props * props, RecordReader * r, const wchar_t names[]) {
    RecordReader body;
    if (!ReadRecord(r, TAG_PROPS, &body))
        return false;
    uint16_t count;
    if (!body.Get(&count))
        return false;
    if (!count)
        return true;
    std::vector<const wchar_t *> index;
    IndexNames(names, &index);
    std::vector<CollisionPathPoint> points;
    for (unsigned i = 0; i < count; ++i) {
        BloatedRecord rec;
        if (!body.Get(&rec) || rec.name >= index.size())
            return false;
        // The finite test on the radius is needed beside the sign test, since NaN < 0 is false.
        if (!IPropsPlacementValid(rec.position, rec.scale) || !AxesValid(rec.up) || !AxesValid(rec.forward) || !std::isfinite(rec.cullRadius) || rec.cullRadius < 0) {
            LogMsg(2, "Props: prop %u has a corrupt placement", i);
            return false;
        }
        // Forward goes before up here, the reverse of their order in the record; both are
        // MathVec3, so a swap would still compile.
        Prop * prop = IPropCreate(props, i, index[rec.name], rec.position, rec.forward, rec.up, rec.scale, rec.cullRadius, rec.flags);
        // Added before the points are read, so that a failure there leaves the prop where
        // PropsDestroy finds and deletes it.
        props->propArray.ArrayAdd(prop);
        if (rec.pointCount) {
            points.resize(rec.pointCount);
            if (!body.Bytes(points.data(), (uint64_t)rec.pointCount * sizeof(CollisionPathPoint)))
                return false;
            prop->pointCount = rec.pointCount;
            prop->firstPoint = IPropsAddPoints(props, points.data(), rec.pointCount);
        }
    }
    return true;
}

bool ImportKeys (Props * props, RecordReader * r) {
    RecordReader body;
    if (!ReadRecord(r, TAG_KEYS, &body))
        return false;
    uint16_t count;
    if (!body.Get(&count) || (uint64_t)count * 4 > body.Left())
        return false;
    // Sized once, before the loop: the hash and the props keep addresses of these nodes, which a
    // later growth of the array could move.
    props->keyNodes.ArraySetCount(count);
    for (unsigned i = 0; i < count; ++i) {
        uint16_t pair[2];
        if (!body.Get(&pair) || pair[1] >= props->propArray.Count())
            return false;
        KeyNode & node = props->keyNodes[i];
        node.key = pair[0];
        node.propIndex = pair[1];
        props->keyHash.HashAdd(&node, HashKeyDword(node.key));
        Prop * prop = props->propArray[pair[1]];
        // If two pairs name the same prop, the later node is kept here, while both keys stay in
        // the hash and lead to the prop.
        prop->keyNode = &node;
        // PROP_FLAG_KEYED later gives the prop's model an infinite impostor distance in
        // IPropCreateModel; the plain flag opts out of that.
        if (!(prop->flags & PROP_FLAG_KEY_PLAIN))
            prop->flags |= PROP_FLAG_KEYED;
    }
    return true;
}

// The record is optional: when it can't be read, the reader goes back to where it was and the end
// mark is looked for there.
bool ImportTextures (Props * props, RecordReader * r, const wchar_t names[]) {
    const uint8_t * start = r->at;
    RecordReader body;
    if (!ReadRecord(r, TAG_TEXTURES, &body)) {
        r->at = start;
        return true;
    }
    uint8_t zero;
    uint16_t count;
    if (!body.Get(&zero) || zero || !body.Get(&count))
        return false;
    std::vector<const wchar_t *> index;
    IndexNames(names, &index);
    for (unsigned i = 0; i < count; ++i) {
        uint16_t pair[2];
        if (!body.Get(&pair) || pair[0] >= props->propArray.Count())
            return false;
        Prop * prop = props->propArray[pair[0]];
        MemFree(prop->textureName);
        // A name index past the pack is no error here, unlike a model name: the prop just gets no
        // texture name.
        prop->textureName = pair[1] < index.size() ? StrDup(index[pair[1]]) : nullptr;
    }
    return true;
}

} // namespace

// Returns a new object that the caller must destroy, or null. Model and texture names are copied
// on the way in, so neither data nor names is needed afterwards.
Props * PropsDataImport (const MapParams & params, unsigned bytes, const void * data, const wchar_t names[], bool keepCollision) {
    ASSERT(bytes);
    ASSERT(data);
    Props * props = PropsCreate(params);
    const uint8_t * bytesIn = static_cast<const uint8_t *>(data);
    RecordReader r = { bytesIn, bytesIn + bytes };
    RecordReader body;
    // The terms run left to right and stop at the first failure, so their order is the record
    // order of the chunk.
    const bool ok = ReadHeader(&r) && ImportProps(props, &r, names) && ReadRecord(&r, TAG_COLLISION, &body) && ReadCounted(&body, &props->collisionPoints, keepCollision) && ReadRecord(&r, TAG_GROUPS, &body) && ReadCounted(&body, &props->groupTable, keepCollision) && ReadRecord(&r, TAG_PORTALS, &body) && ReadCounted(&body, &props->portalPoints, keepCollision) && ImportKeys(props, &r) && ImportTextures(props, &r, names) && ReadRecord(&r, TAG_END, &body);
    if (!ok) {
        LogMsg(2, "Props: corrupt chunk");
        PropsDestroy(props);
        return nullptr;
    }
    return props;
}

namespace {

// Reads straight from r with no body size, so each field must be consumed exactly for the next
// record to be found. A false return leaves the output record unclosed; the caller truncates it.
bool BloatProps (RecordReader * r, const wchar_t names[], MsProgress * progress, PropCollisionBuilder * builder, TArray<uint8_t> * out) {
    if (!MsChunkRead(STAGE_STRIPPED, &r->at, r->end, TAG_PROPS, nullptr))
        return false;
    unsigned sizePos;
    MsChunkWriteBegin(STAGE_BLOATED, TAG_PROPS, 0, &sizePos, out);
    uint16_t count;
    if (!r->Get(&count))
        return false;
    Put(out, count);
    if (count) {
        std::vector<const wchar_t *> index;
        IndexNames(names, &index);
        // Kept as an offset, because the appends below may move the buffer; the pointer is formed
        // only after the loop.
        const unsigned first = out->Count();
        for (unsigned i = 0; i < count; ++i) {
            StrippedRecord s;
            if (!r->Get(&s) || s.name >= index.size())
                return false;
            if (!IPropsPlacementValid(s.position, 1)) {
                LogMsg(2, "Props: prop %u has a corrupt position", i);
                return false;
            }
            BloatedRecord b = {};
            b.name = s.name;
            b.position = s.position;
            PropsAnglesToAxes(s.angles[0] * ANGLE_STEP, s.angles[1] * ANGLE_STEP, s.angles[2] * ANGLE_STEP, &b.forward, &b.up);
            b.scale = PropsScaleFromCode(s.scale);
            b.flags = s.flags;
            b.pointCount = s.pointCount;
            Put(out, b);
            for (unsigned p = 0; p < s.pointCount; ++p) {
                // Points are stored as whole-unit offsets from the prop: x 1000.5 with offset -20
                // becomes 980.5.
                int16_t d[2];
                if (!r->Get(&d))
                    return false;
                Put(out, CollisionPathPoint{ s.position.x + d[0], s.position.y + d[1] });
            }
        }
        // Works on the records already in out, filling in the cull radius left at 0 above.
        if (!PropsBuildCollision(count, out->Count() - first, out->Ptr() + first, index.data(), (unsigned)index.size(), progress, builder))
            return false;
    }
    MsChunkWriteEnd(STAGE_BLOATED, sizePos, out);
    return true;
}

// Writes the layout ReadCounted takes back, so T must match the importer's array type. An empty
// list still gets its record, which the importer requires.
template <class T>
void WriteCounted (unsigned tag, const TArray<T> & items, TArray<uint8_t> * out) {
    unsigned sizePos;
    MsChunkWriteBegin(STAGE_BLOATED, tag, 0, &sizePos, out);
    Put(out, (uint32_t)items.Count());
    out->ArrayAppend(reinterpret_cast<const uint8_t *>(items.Ptr()), items.Count() * (unsigned)sizeof(T));
    MsChunkWriteEnd(STAGE_BLOATED, sizePos, out);
}

} // namespace

bool PropsDataBloat (unsigned bytes, const void * data, const wchar_t names[], MsProgress * progress, TArray<uint8_t> * out) {
    ASSERT(bytes);
    ASSERT(data);
    ASSERT(out);
    const uint8_t * in = static_cast<const uint8_t *>(data);
    RecordReader r = { in, in + bytes };
    if (!ReadHeader(&r)) {
        LogMsg(2, "Props: corrupt chunk header");
        return false;
    }
    // The caller's earlier bytes end here; a failure truncates to this point.
    const unsigned start = out->Count();
    Put(out, PROPS_SIGNATURE);
    Put(out, PROPS_VERSION);
    PropCollisionBuilder builder;
    TArray<CollisionPathVertex> points;
    TArray<uint16_t> groups;
    TArray<MathVec3> portals;
    bool ok = BloatProps(&r, names, progress, &builder, out);
    if (ok) {
        IPropCollisionOutput(&builder, &points, &groups, &portals);
        TArray<CollisionPathPoint> portalPoints;
        for (const MathVec3 & p : portals)
            portalPoints.ArrayAdd({ p.x, p.y });
        WriteCounted(TAG_COLLISION, points, out);
        WriteCounted(TAG_GROUPS, groups, out);
        WriteCounted(TAG_PORTALS, portalPoints, out);
    }
    // Keys: copied unchanged.
    uint16_t count = 0;
    // The length is checked before the raw copy, at 4 bytes for each pair of 16-bit values.
    ok = ok && MsChunkRead(STAGE_STRIPPED, &r.at, r.end, TAG_KEYS, nullptr) && r.Get(&count) && r.Left() >= (uint64_t)count * 4;
    if (ok) {
        unsigned sizePos;
        MsChunkWriteBegin(STAGE_BLOATED, TAG_KEYS, 0, &sizePos, out);
        Put(out, count);
        out->ArrayAppend(r.at, count * 4u);
        r.at += count * 4u;
        MsChunkWriteEnd(STAGE_BLOATED, sizePos, out);
        // Texture names, when present.
        const uint8_t * before = r.at;
        // sizePos and count are reused, which is fine as the key record is already closed.
        if (MsChunkRead(STAGE_STRIPPED, &r.at, r.end, TAG_TEXTURES, nullptr)) {
            uint8_t zero;
            ok = r.Get(&zero) && !zero && r.Get(&count) && r.Left() >= (uint64_t)count * 4;
            if (ok) {
                MsChunkWriteBegin(STAGE_BLOATED, TAG_TEXTURES, 0, &sizePos, out);
                Put(out, zero);
                Put(out, count);
                out->ArrayAppend(r.at, count * 4u);
                r.at += count * 4u;
                MsChunkWriteEnd(STAGE_BLOATED, sizePos, out);
            }
        } else {
            r.at = before;
        }
    }
    ok = ok && MsChunkRead(STAGE_STRIPPED, &r.at, r.end, TAG_END, nullptr);
    if (!ok) {
        LogMsg(2, "Props: corrupt chunk");
        out->ArrayTruncate(start);
        return false;
    }
    // The end mark has no body, so no size position is asked for and no write end follows.
    MsChunkWriteBegin(STAGE_BLOATED, TAG_END, 0, nullptr, out);
    return true;
}
