// The expansion of a packed geometry chunk.
#include "engine/model/mdlcloth.h"
#include "engine/model/mdldecomp.h"
#include "engine/model/mdllocal.h"

#include <cstring>
#include <initializer_list>

namespace {

// The narrowing of count holds because the bytes come from a chunk whose own size is an unsigned.
void Append (TArray<uint8_t> * out, const uint8_t * data, uint64_t count) {
    if (count)
        out->ArrayAppend(data, (unsigned)count);
}

void Append (TArray<uint8_t> * out, const RecordReader & r) {
    Append(out, r.at, r.Left());
}

// Overwrites bytes already in the output. Callers pass an offset, not a pointer, because appending
// in between can move the array.
template <class T>
void Put (TArray<uint8_t> * out, unsigned at, T value) {
    memcpy(out->Ptr() + at, &value, sizeof(T));
}

// Copies count records of size bytes.
bool CopyRecords (MdlCursor * c, uint64_t count, uint64_t size, TArray<uint8_t> * out) {
    const uint8_t * p;
    // Both factors are 64-bit. The largest product here, the light animation keys, stays far below
    // that limit, so an oversized count is refused by Take instead of wrapping.
    if (!c->Take(count * size, &p))
        return false;
    Append(out, p, count * size);
    return true;
}

// Walks the sections in one fixed order, each present only if its flag or count says so, and fills
// in the header counts as it goes. On false the output may hold a partial expansion, which the
// caller must cut off.
bool Expand (MdlCursor * c, TArray<uint8_t> * out, uint32_t * classFlags) {
    RecordReader h;
    if (!c->Take(MDL_PACKED_GEOMETRY_HEADER_BYTES, &h))
        return false;
    // out may hold earlier data, so header fields are addressed from here, not from 0.
    const unsigned base = out->Count();
    Append(out, h);
    // The added header bytes start as zeros, so a section that is absent keeps a count of 0
    // without further work.
    static const uint8_t zeros[MDL_GEOMETRY_HEADER_BYTES - MDL_PACKED_GEOMETRY_HEADER_BYTES] = {};
    Append(out, zeros, sizeof(zeros));
    const uint32_t flags = h.At<uint32_t>(8);
    const unsigned layered = h.At<uint8_t>(24), binary = h.At<uint8_t>(25), layers = h.At<uint8_t>(28), textureRefs = h.At<uint8_t>(29);
    const unsigned constantRows = h.At<uint16_t>(26), transformEntries = h.At<uint16_t>(30);
    const uint32_t typeWord = h.At<uint32_t>(32);
    *classFlags = h.At<uint32_t>(36);
    const float reduceFirst = h.At<float>(40), reduceSecond = h.At<float>(44);
    // These limits come before the counts size any read. Rows and transforms are 16-bit fields but
    // are held to 255.
    if (layered > MDL_GEOMETRY_MATERIALS_MAX || binary > MDL_GEOMETRY_MATERIALS_MAX || layers >= 128 || typeWord > 7 || constantRows > 255 || transformEntries > 255)
        return false;
    // A type word other than 0 makes each layer record and each texture reference one byte longer.
    const unsigned layerBytes = typeWord ? 10 : 9;
    const unsigned refBytes = typeWord ? 4 : 3;
    uint32_t n;

    if (flags & MDL_GEOMETRY_LIGHTS) {
        if (!c->Word(&n) || n > MDL_GEOMETRY_LIGHTS_MAX || !CopyRecords(c, n, 28, out))
            return false;
        (*out)[base + 48] = (uint8_t)n;
    }
    if (flags & MDL_GEOMETRY_LIGHT_ANIMATIONS) {
        if (!c->Word(&n) || n > 0xffff)
            return false;
        for (uint32_t a = 0; a < n; ++a) {
            RecordReader anim;
            if (!c->Take(24, &anim))
                return false;
            // The first key list has 7 bytes per entry and the other three have 8: counts of 2, 1,
            // 1, 1 make 14 + 24 = 38 bytes.
            uint64_t keys = 7ull * anim.At<uint32_t>(8) + 8ull * ((uint64_t)anim.At<uint32_t>(12) + anim.At<uint32_t>(16) + anim.At<uint32_t>(20));
            Append(out, anim);
            if (!CopyRecords(c, 1, keys, out))
                return false;
        }
        Put<uint16_t>(out, base + 80, (uint16_t)n);
    }
    if (layered) {
        RecordReader materials;
        if (!c->Take(8ull * layered, &materials))
            return false;
        unsigned total = 0;
        for (unsigned m = 0; m < layered; ++m)
            total += materials.At<uint8_t>(8 * m + 7);
        // The materials share one layer list with no offsets, so their counts must use it up
        // exactly: layer counts 1 and 2 need a header total of 3.
        if (total != layers)
            return false;
        Append(out, materials);
        if (!CopyRecords(c, layers, layerBytes, out))
            return false;
    }
    if (binary) {
        RecordReader materials;
        if (!c->Take(9ull * binary, &materials))
            return false;
        unsigned refs = 0, rows = 0, transforms = 0;
        for (unsigned m = 0; m < binary; ++m) {
            refs += materials.At<uint8_t>(9 * m + 6);
            rows += materials.At<uint8_t>(9 * m + 7);
            transforms += materials.At<uint8_t>(9 * m + 8);
        }
        // Each material takes the next entries of its counts: they must
        // add up to the header's totals.
        if (refs != textureRefs || rows != constantRows || transforms != transformEntries)
            return false;
        Append(out, materials);
        if (!CopyRecords(c, textureRefs, refBytes, out) || !CopyRecords(c, constantRows, 8, out))
            return false;
        // Each constant row has a name of varying length. The search stops at the end of the
        // chunk, so a name without its zero is refused; with it, "abc" copies 4 bytes.
        for (unsigned r = 0; r < constantRows; ++r) {
            const uint8_t * name = c->at;
            const void * terminator = memchr(name, 0, (size_t)(c->end - name));
            if (!terminator || !CopyRecords(c, 1, (const uint8_t *)terminator - name + 1, out))
                return false;
        }
        if (!CopyRecords(c, transformEntries, 8, out))
            return false;
    }
    if (flags & MDL_GEOMETRY_CLOTHS) {
        const uint8_t * block;
        uint32_t size;
        // The first Take only steps over the count word, the second leaves block at the data, 8
        // bytes past the size word. As all of it lies in the chunk, size + 8 cannot wrap.
        if (!c->Word(&size) || !c->Take(4, &block) || !c->Take(size, &block))
            return false;
        // The block header is the size word and the count before the data.
        if (!IMdlDecompCloth(block - 8, size + 8, out))
            return false;
    }
    if (flags & MDL_GEOMETRY_LIGHTNINGS) {
        RecordReader lh;
        if (!c->Take(12, &lh))
            return false;
        uint32_t u = lh.At<uint32_t>(0), a = lh.At<uint32_t>(4), b = lh.At<uint32_t>(8);
        // No part of a lightning section may be empty, and u must fit the 16-bit header field.
        if (!u || !a || !b || u > 0xffff)
            return false;
        RecordReader records;
        if (!c->Take(48ull * u, &records))
            return false;
        uint64_t sources = 0, targets = 0;
        for (uint32_t r = 0; r < u; ++r) {
            sources += records.At<uint32_t>(48 * r + 40);
            targets += records.At<uint32_t>(48 * r + 44);
        }
        // Records draw on the shared source and target lists through the counts at bytes 40 and
        // 44, so the sums, taken in 64 bits, must match both totals.
        if (sources != a || targets != b)
            return false;
        Append(out, records);
        if (!CopyRecords(c, a, 24, out) || !CopyRecords(c, b, 16, out))
            return false;
        Put<uint16_t>(out, base + 82, (uint16_t)u);
    }
    if (flags & MDL_GEOMETRY_GEOSETS) {
        if (!c->Word(&n) || n > MDL_GEOMETRY_GEOSETS_MAX)
            return false;
        for (uint32_t g = 0; g < n; ++g) {
            // The geoset expander moves c->at past what it has read, which is how the next turn
            // finds the next geoset.
            if (!IMdlDecompGeoset(&c->at, c->end, reduceFirst, reduceSecond, (flags & MDL_GEOMETRY_GROUP_VERTICES) != 0, out))
                return false;
        }
        Put<uint32_t>(out, base + 68, n);
    }
    for (uint32_t section : { MDL_GEOMETRY_COLLISION, MDL_GEOMETRY_OTHER_MESHES }) {
        if (!(flags & section))
            continue;
        if (!c->Word(&n) || n > 0xffff)
            return false;
        for (uint32_t m = 0; m < n; ++m) {
            RecordReader mh, indices, vertices;
            // The two counts are the last 8 bytes of either header: at 0 and 4 for a collision
            // mesh, at 4 and 8 for another mesh.
            unsigned headerBytes = section == MDL_GEOMETRY_COLLISION ? 8 : 12;
            if (!c->Take(headerBytes, &mh))
                return false;
            uint32_t indexCount = mh.At<uint32_t>(headerBytes - 8), vertexCount = mh.At<uint32_t>(headerBytes - 4);
            if (!indexCount || !vertexCount || !c->Take(2ull * indexCount, &indices) || !c->Take(12ull * vertexCount, &vertices))
                return false;
            // Collision meshes are drawn and queried: their indices are
            // checked; the other meshes are only carried.
            if (section == MDL_GEOMETRY_COLLISION) {
                if (indexCount % 3)
                    return false;
                for (uint32_t i = 0; i < indexCount; ++i) {
                    if (indices.At<uint16_t>(2 * i) >= vertexCount)
                        return false;
                }
            }
            Append(out, mh);
            Append(out, indices);
            Append(out, vertices);
        }
        Put<uint16_t>(out, base + (section == MDL_GEOMETRY_COLLISION ? 76 : 78), (uint16_t)n);
    }
    if (flags & MDL_GEOMETRY_STREAKS) {
        uint32_t a, b;
        // The ranges also make sure that both counts fit the single header bytes they go to.
        if (!c->Word(&a) || !c->Word(&b) || a < 1 || a > 32 || b < 1 || b > 255 || !CopyRecords(c, a, 16, out) || !CopyRecords(c, b, 84, out))
            return false;
        (*out)[base + 49] = (uint8_t)a;
        (*out)[base + 50] = (uint8_t)b;
    }
    if (flags & MDL_GEOMETRY_VISIBILITY) {
        if (!c->Word(&n))
            return false;
        for (uint32_t l = 0; l < n; ++l) {
            uint32_t m;
            // Kept before Word moves on, because each list's own count stays in front of its
            // entries in the output; only the number of lists goes to the header.
            const uint8_t * countAt = c->at;
            if (!c->Word(&m))
                return false;
            Append(out, countAt, 4);
            if (!CopyRecords(c, m, 8, out))
                return false;
        }
        Put<uint32_t>(out, base + 72, n);
    }
    if (flags & MDL_GEOMETRY_CLOUDS) {
        RecordReader ch;
        if (!c->Take(16, &ch))
            return false;
        uint32_t size = ch.At<uint32_t>(0), clouds = ch.At<uint32_t>(4), emitters = ch.At<uint32_t>(8), words = ch.At<uint32_t>(12);
        // Worked out in 64 bits so that it cannot wrap to match size. One cloud, one emitter and
        // no words need 88 + 80 + 80 = 248 bytes.
        uint64_t expected = 88ull * clouds + 80ull * emitters + 20ull * ((uint64_t)words + 4ull * emitters) + 4ull * words;
        if (!clouds || !emitters || expected != size || !CopyRecords(c, 1, size, out))
            return false;
        // The four words of the cloud header move to header bytes 52 to 67 and are not repeated
        // before the data.
        for (unsigned i = 0; i < 4; ++i)
            Put<uint32_t>(out, base + 52 + 4 * i, ch.At<uint32_t>(4 * i));
    }
    // Bytes left over after the last section refuse the chunk, even if each section was well
    // formed.
    return c->at == c->end;
}

} // namespace

// A chunk under 5 bytes is accepted as empty, with nothing written and class flags 0. On a refusal
// the output is back at its old length, but classFlags may already hold the header's word, so use
// it only after true.
bool IMdlDecompGeometry (const void * chunk, unsigned bytes, TArray<uint8_t> * out, uint32_t * classFlags) {
    *classFlags = 0;
    if (bytes < 5)
        return true;
    MdlCursor c = { (const uint8_t *)chunk, (const uint8_t *)chunk + bytes };
    unsigned start = out->Count();
    if (!Expand(&c, out, classFlags)) {
        out->ArrayTruncate(start);
        return false;
    }
    return true;
}
