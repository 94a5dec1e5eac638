// The expansion of a packed skeleton chunk.
#include "engine/model/mdlcodec.h"
#include "engine/model/mdldecomp.h"
#include "engine/model/mdllocal.h"

#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/gr/grfilename.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Append (Bytes * out, const void * data, uint64_t count) {
    const auto * p = (const uint8_t *)data;
    out->insert(out->end(), p, p + count);
}

template <class T>
void AppendValue (Bytes * out, T value) {
    Append(out, &value, sizeof(T));
}

// Take checks the size first, so a short input appends nothing.
bool Copy (MdlCursor * c, uint64_t bytes, Bytes * out) {
    const uint8_t * p;
    if (!c->Take(bytes, &p))
        return false;
    Append(out, p, bytes);
    return true;
}

// Key times (delta-delta) into the output.
bool Times (MdlCursor * c, unsigned count, Bytes * out) {
    // The counts passed in come from 16-bit fields, which caps this table at 65535 entries before
    // the coded data has been looked at.
    std::vector<uint32_t> times(count);
    uint32_t * o = times.data();
    // The coded times have no stored byte length, so the decoder works directly on the cursor, and
    // the next read starts where it stopped.
    if (!ExpandUnsignedDeltaDeltaVLEToDword(&o, &c->at, c->end, count))
        return false;
    Append(out, times.data(), 4ull * count);
    return true;
}

// n keyed tracks {key, m, m times, m values of valueBytes}, copied.
bool Tracks (MdlCursor * c, uint32_t n, unsigned valueBytes, Bytes * out) {
    for (uint32_t t = 0; t < n; ++t) {
        RecordReader h;
        if (!c->Take(8, &h))
            return false;
        Append(out, h.at, 8);
        // Times and values are copied as one block: 3 keys with 16-byte values take 60 bytes after
        // the 8-byte head.
        if (!Copy(c, (4ull + valueBytes) * h.At<uint32_t>(4), out))
            return false;
    }
    return true;
}

// One resolved sound event. The index is kept apart from the body because the output stores all
// the indices first and then all the bodies, 22 bytes per event in total.
struct SoundEvent {
    uint32_t index;
    // A copy of the time that also opens the body, kept here as a sort key.
    int32_t time;
    uint8_t body[18];
};

// The sound section as found in the packed chunk. The pointers refer to the chunk's own memory,
// and the rows wait here until the final sequence order is known.
struct SoundRows {
    bool present;
    uint32_t count;
    unsigned rowBytes;
    const uint8_t * rows;
    uint32_t records;
    const uint8_t * recordBytes;
};

// Resolves each sound event against the sequence rows (their ids in row
// order): the occurrence-th row of its id, ambient sounds last, others
// dropped with their message. Returns the kept count.
uint32_t ResolveSounds (const SoundRows & r, const std::vector<uint32_t> & sequenceIds, const wchar_t name[], Bytes * sounds) {
    std::vector<SoundEvent> kept;
    for (uint32_t e = 0; e < r.count; ++e) {
        const RecordReader row = { r.rows + (size_t)r.rowBytes * e, r.rows + (size_t)r.rowBytes * (e + 1) };
        int32_t time = row.At<int32_t>(0);
        uint32_t id = row.At<uint32_t>(4);
        // The 21-byte form has a 16-bit occurrence and the 20-byte form an 8-bit one, so the
        // fields after it start at 10 or 9. Either way one path byte and 10 more bytes complete
        // the row.
        uint32_t occurrence = r.rowBytes == 21 ? row.At<uint16_t>(8) : row.At<uint8_t>(8);
        const unsigned rest = r.rowBytes == 21 ? 10 : 9;
        // The ids must be ascending for this search. With ids 5, 7, 7, 9, occurrence 1 of id 7
        // gives row 2, while occurrence 2 lands on the 9 and counts as missing.
        size_t at = std::lower_bound(sequenceIds.begin(), sequenceIds.end(), id) - sequenceIds.begin();
        size_t target = at + occurrence;
        SoundEvent ev;
        if (target < sequenceIds.size() && sequenceIds[target] == id) {
            ev.index = (uint32_t)target;
        } else if (id == MDL_AMBIENT_SOUND_ID) {
            ev.index = MDL_AMBIENT_SOUND_INDEX;
            time = 0;
        } else {
            wchar_t * printable = FileNameFromRef(name);
            LogMsg(2, L"Model (%s): Sound effect missing sequence %u:%u", printable, id, occurrence);
            MemFree(printable);
            continue;
        }
        ev.time = time;
        uint32_t path = row.At<uint8_t>(rest);
        // The local time is written instead of the row's own, because ambient sounds have had
        // theirs set to 0. The path byte is widened to 32 bits after it.
        memcpy(ev.body, &time, 4);
        memcpy(ev.body + 4, &path, 4);
        memcpy(ev.body + 8, row.at + rest + 1, 4 + 6);
        kept.push_back(ev);
    }
    // Events are ordered by sequence row and then by time; the stable sort leaves events that tie
    // on both in their stored order.
    std::stable_sort(kept.begin(), kept.end(), [] (const SoundEvent & a, const SoundEvent & b) { return a.index != b.index ? a.index < b.index : a.time < b.time; });
    for (const SoundEvent & ev : kept)
        AppendValue(sounds, ev.index);
    // The bodies follow in the same order as the indices, which is the only link between the two
    // arrays.
    for (const SoundEvent & ev : kept)
        Append(sounds, ev.body, sizeof(ev.body));
    Append(sounds, r.recordBytes, 12ull * r.records);
    return (uint32_t)kept.size();
}

// Combines the sequence rows of the model (partial 0) and the accepted
// animation files: per id the rows of the earliest skeleton that has it,
// their model events copied into one table. False when the result breaks
// the byte ranges or skeleton indices.
bool CombineSequences (const std::vector<MdlAnimSkeleton> & partials, Bytes * events, Bytes * sequences, uint32_t * eventCount, uint32_t * rowCount) {
    // One candidate row: its position in partials, its id, and a pointer into that skeleton's row
    // table, which must stay alive until the merge ends.
    struct Info {
        unsigned skel;
        uint32_t id;
        const uint8_t * row;
    };
    std::vector<Info> infos;
    for (unsigned p = 0; p < partials.size(); ++p) {
        for (uint32_t r = 0; r < partials[p].rowCount; ++r) {
            const RecordReader row = { partials[p].rows + (size_t)MDL_SEQUENCE_ROW_BYTES * r, partials[p].rows + (size_t)MDL_SEQUENCE_ROW_BYTES * (r + 1) };
            // A row expanded from a chunk starts with 0, and a combined row starts with its
            // skelIndex. Only those with 0 take part, so rows merged in from elsewhere are not
            // merged again.
            if (row.At<uint8_t>(0))
                continue;
            uint32_t id = row.At<uint32_t>(1);
            if (!id)
                return false;
            infos.push_back({ p, id, row.at });
        }
    }
    if (infos.empty())
        return false;
    // Within an id the lower position in partials comes first, so the model itself wins over the
    // animation files. Stability keeps each skeleton's own row order, on which occurrence numbers
    // depend.
    std::stable_sort(infos.begin(), infos.end(), [] (const Info & a, const Info & b) { return a.id != b.id ? a.id < b.id : a.skel < b.skel; });
    // The limit applies before the rows of later skeletons are dropped, so those count towards it
    // too. The cut removes the highest ids.
    if (infos.size() > 0xffff) {
        LogMsg(2, "skeleton exceeds maximum sequences after combination");
        infos.resize(0xffff);
    }
    std::vector<uint32_t> times;
    std::vector<uint8_t> kinds;
    Bytes rows;
    uint32_t count = 0;
    for (size_t i = 0; i < infos.size(); ++i) {
        const Info & info = infos[i];
        // Within a run of one id only the earliest skeleton's rows stay.
        size_t runStart = i;
        // The first entry of the run belongs to the skeleton that wins the id. If id 7 has rows
        // from skeletons 0, 0 and 2, the first two stay and the third is skipped.
        while (runStart && infos[runStart - 1].id == info.id)
            --runStart;
        if (infos[runStart].skel != info.skel)
            continue;
        const MdlAnimSkeleton & from = partials[info.skel];
        // The index is stored in the first byte of the row, so it has to fit there.
        if (from.skelIndex > 0xff)
            return false;
        // Bytes 13 and 14 are a half-open range in the event table of the row's own skeleton; an
        // equal pair means no events.
        uint8_t first = info.row[13], end = info.row[14];
        if (first > end || end > from.eventCount)
            return false;
        // Copied events are renumbered: a range of 2 to 5, with 10 events already collected,
        // becomes 10 to 13.
        uint32_t newFirst = (uint32_t)kinds.size();
        const RecordReader fromEvents = { from.events, from.events + 5ull * from.eventCount };
        for (unsigned e = first; e < end; ++e) {
            times.push_back(fromEvents.At<uint32_t>(4 * e));
            kinds.push_back(fromEvents.At<uint8_t>(4 * from.eventCount + e));
        }
        // Event ranges are bytes.
        if (kinds.size() > 0xff)
            return false;
        // Rebuilds the 23-byte row: the skeleton index, 12 unchanged bytes with the id in front,
        // the new event range, and the last 8 bytes unchanged.
        rows.push_back((uint8_t)from.skelIndex);
        Append(&rows, info.row + 1, 12);
        rows.push_back((uint8_t)newFirst);
        rows.push_back((uint8_t)kinds.size());
        Append(&rows, info.row + 15, 8);
        ++count;
    }
    events->clear();
    // The table holds all the 4-byte times first and then all the 1-byte kinds, 5 bytes per event.
    Append(events, times.data(), 4 * times.size());
    Append(events, kinds.data(), kinds.size());
    *sequences = rows;
    *eventCount = (uint32_t)kinds.size();
    *rowCount = count;
    return true;
}

// Reads the packed sections in their stored order into separate buffers, fills the header counts
// as it goes, and joins the buffers at the end, since the output order differs from the packed
// one.
bool Expand (MdlCursor * c, const wchar_t name[], const FMdlAnimGather & gather, Bytes * out, uint32_t * classFlags, TArray<uint8_t> * cylinders) {
    RecordReader h;
    if (!c->Take(MDL_PACKED_SKELETON_HEADER_BYTES, &h))
        return false;
    Append(out, h.at, MDL_PACKED_SKELETON_HEADER_BYTES);
    // The rest of the expanded header is zero-filled, and the put calls below patch counts into it
    // by byte offset.
    out->resize(MDL_SKELETON_HEADER_BYTES, 0);
    const uint32_t flags = h.At<uint32_t>(8);
    const uint32_t cylinderCount = h.At<uint32_t>(20);
    const uint32_t sequenceCount = h.At<uint32_t>(24);
    *classFlags = h.At<uint32_t>(28);
    // The helpers hold the vector and fetch its data on each call, because later appends can move
    // the buffer.
    auto put32 = [out] (unsigned at, uint32_t v) { memcpy(out->data() + at, &v, 4); };
    auto put16 = [out] (unsigned at, uint32_t v) {
        uint16_t w = (uint16_t)v;
        memcpy(out->data() + at, &w, 2);
    };
    if (!sequenceCount)
        return false;

    const uint8_t * cylinderBytes;
    if (!c->Take((uint64_t)MDL_CYLINDER_BYTES * cylinderCount, &cylinderBytes))
        return false;
    Append(out, cylinderBytes, (uint64_t)MDL_CYLINDER_BYTES * cylinderCount);
    // The cylinders go both into the expanded chunk, right behind the header, and into the
    // caller's separate list.
    cylinders->ArrayAppend(cylinderBytes, MDL_CYLINDER_BYTES * cylinderCount);

    Bytes attachments, bones, visibility, events, sequences, deformers, sounds, textures, colors, floats, bytes, vectors, spawns, scalars;
    uint32_t n;
    if (flags & MDL_SKELETON_ATTACHMENTS) {
        if (!c->Word(&n) || !Copy(c, 24ull * n, &attachments))
            return false;
        put32(52, n);
    }
    if (flags & MDL_SKELETON_BONES) {
        uint32_t second;
        if (!c->Word(&n) || !c->Word(&second))
            return false;
        // The 16-byte bone heads must lie together in the output with the key blocks after them,
        // so the blocks are gathered apart and joined after the loop.
        Bytes blocks;
        for (uint32_t b = 0; b < n; ++b) {
            RecordReader packed;
            if (!c->Take(22, &packed))
                return false;
            Append(&bones, packed.at, 16);
            // Three key counts: the first and third tracks have 12-byte values copied as they are,
            // while the middle one has packed rotations that expand to 16 bytes each.
            uint16_t p = packed.At<uint16_t>(16), r = packed.At<uint16_t>(18), s = packed.At<uint16_t>(20);
            Append(&blocks, packed.at + 16, 6);
            if (!Times(c, p, &blocks) || !Copy(c, 12ull * p, &blocks) || !Times(c, r, &blocks))
                return false;
            std::vector<MdlQuat> keys(r);
            // The rotation decoder moves the cursor itself, as the time decoder does; the third
            // track's times start where it ends.
            if (!MdlDecodeRotationTrack(&c->at, c->end, r, keys.data()))
                return false;
            Append(&blocks, keys.data(), 16ull * r);
            if (!Times(c, s, &blocks) || !Copy(c, 12ull * s, &blocks))
                return false;
        }
        bones.insert(bones.end(), blocks.begin(), blocks.end());
        put32(44, n);
        put32(48, second);
    }
    uint32_t eventCount = 0;
    if (flags & MDL_SKELETON_MODEL_EVENTS) {
        // The header field for this count has 16 bits, so a larger value is refused instead of
        // being cut.
        if (!c->Word(&eventCount) || eventCount > 0xffff || !Copy(c, 5ull * eventCount, &events))
            return false;
        put16(60, eventCount);
    }
    std::vector<uint32_t> sequenceIds;
    for (uint32_t s = 0; s < sequenceCount; ++s) {
        RecordReader row;
        if (!c->Take(22, &row))
            return false;
        uint32_t id = row.At<uint32_t>(0);
        uint8_t first = row.At<uint8_t>(12), end = row.At<uint8_t>(13);
        // Ids must not descend, because sounds are later matched by binary search. Equal
        // neighbours are allowed and are what occurrence numbers tell apart.
        if (!id || (!sequenceIds.empty() && id < sequenceIds.back()) || first > end || end > eventCount)
            return false;
        sequenceIds.push_back(id);
        // The leading 0 shifts the packed fields by one, so the event range moves from bytes 12
        // and 13 to 13 and 14.
        sequences.push_back(0);
        Append(&sequences, row.at, 14);
        // The last two 4-byte fields change places: packed bytes 18 to 21 come before 14 to 17.
        // The row ends up 23 bytes long.
        Append(&sequences, row.at + 18, 4);
        Append(&sequences, row.at + 14, 4);
    }
    if (flags & MDL_SKELETON_DEFORMERS) {
        // An empty deformer section is an error when its flag is set.
        if (!c->Word(&n) || !n || n > 0xffff)
            return false;
        for (uint32_t d = 0; d < n; ++d) {
            RecordReader dh;
            if (!c->Take(16, &dh))
                return false;
            Append(&deformers, dh.at, 16);
            // The last word of the 16-byte head counts the 4-byte entries behind it.
            if (!Copy(c, 4ull * dh.At<uint32_t>(12), &deformers))
                return false;
        }
        put16(82, n);
    }
    SoundRows soundRows = {};
    if (flags & MDL_SKELETON_SOUND_EVENTS) {
        uint32_t w;
        if (!c->Word(&w) || !c->Word(&soundRows.records))
            return false;
        soundRows.present = true;
        // The low 16 bits are the event count and bit 16 selects the wider row: 0x10003 means
        // three rows of 21 bytes.
        soundRows.count = w & 0xffff;
        soundRows.rowBytes = (w & 0x10000) ? 21 : 20;
        // The rows are only bounds-checked and remembered here. Their sequence numbers cannot be
        // settled until the animation files have been merged.
        if (!c->Take((uint64_t)soundRows.rowBytes * soundRows.count, &soundRows.rows) || !c->Take(12ull * soundRows.records, &soundRows.recordBytes))
            return false;
    }
    if (flags & MDL_SKELETON_COLOR_TRACKS) {
        if (!c->Word(&n) || n > 0xffff || !Tracks(c, n, 4, &colors))
            return false;
        put16(80, n);
    }
    if (flags & MDL_SKELETON_TEXTURE_ANIMATIONS) {
        uint32_t second;
        if (!c->Word(&n) || !c->Word(&second))
            return false;
        Bytes blocks;
        for (uint32_t t = 0; t < n; ++t) {
            RecordReader packed;
            if (!c->Take(24, &packed))
                return false;
            // As with the bones, the fixed 20 bytes go to one buffer and the two key counts with
            // their tracks to another, so that all the heads come first.
            Append(&textures, packed.at, 20);
            uint16_t a = packed.At<uint16_t>(20), b = packed.At<uint16_t>(22);
            Append(&blocks, packed.at + 20, 4);
            if (!Times(c, a, &blocks) || !Copy(c, 12ull * a, &blocks) || !Times(c, b, &blocks) || !Copy(c, 12ull * b, &blocks))
                return false;
        }
        textures.insert(textures.end(), blocks.begin(), blocks.end());
        put32(72, n);
        put32(76, second);
    }
    const struct {
        uint32_t flag;
        unsigned valueBytes;
        Bytes * into;
        // The header offset of the count, which is a single byte; hence the limit of 0xff in the
        // loop.
        unsigned countAt;
    } byteCountTracks[] = {
        { MDL_SKELETON_FLOAT_TRACKS, 4, &floats, 85 },
        { MDL_SKELETON_BYTE_TRACKS, 1, &bytes, 86 },
        { MDL_SKELETON_VECTOR_TRACKS, 16, &vectors, 87 },
    };
    for (const auto & t : byteCountTracks) {
        if (!(flags & t.flag))
            continue;
        if (!c->Word(&n) || n > 0xff || !Tracks(c, n, t.valueBytes, t.into))
            return false;
        (*out)[t.countAt] = (uint8_t)n;
    }
    if (flags & MDL_SKELETON_SPAWN_EVENTS) {
        const uint8_t * times;
        RecordReader kinds, files;
        if (!c->Word(&n) || n > 0xffff || !c->Take(4ull * n, &times) || !c->Take(n, &kinds) || !c->Take(n, &files))
            return false;
        Append(&spawns, times, 4ull * n);
        // Packed kinds and files are two byte arrays. The output pairs them as 32-bit words after
        // the times, so 2 events grow from 12 bytes to 24.
        for (uint32_t s = 0; s < n; ++s) {
            AppendValue<uint32_t>(&spawns, kinds.At<uint8_t>(s));
            AppendValue<uint32_t>(&spawns, files.At<uint8_t>(s));
        }
        put16(62, n);
    }
    if (flags & MDL_SKELETON_VISIBILITY) {
        if (!c->Word(&n))
            return false;
        for (uint32_t t = 0; t < n; ++t) {
            RecordReader vh;
            if (!c->Take(12, &vh))
                return false;
            Append(&visibility, vh.at, 12);
            // The second word of the 12-byte head counts the 4-byte keys that follow.
            if (!Copy(c, 4ull * vh.At<uint32_t>(4), &visibility))
                return false;
        }
        put32(56, n);
    }
    if (flags & MDL_SKELETON_SCALAR_TRACKS) {
        if (!c->Word(&n) || n > 0xff || !Tracks(c, n, 4, &scalars))
            return false;
        (*out)[84] = (uint8_t)n;
    }
    // The sections must use up the chunk exactly; leftover bytes reject it.
    if (c->at != c->end)
        return false;
    std::vector<MdlAnimSkeleton> partials;
    // The model is entry 0 and must stay there. Its pointers are null while gather runs, so only
    // its counts can be used at that point.
    partials.push_back({ 0, (const uint8_t *)nullptr, eventCount, (const uint8_t *)nullptr, sequenceCount });
    if (gather && !gather(out->data(), &partials))
        return false;
    if (partials.size() > 1) {
        // Combining overwrites events and sequences while it still reads the model's rows, so
        // entry 0 has to point at copies.
        Bytes ownEvents = events, ownRows = sequences;
        partials[0].events = ownEvents.data();
        partials[0].rows = ownRows.data();
        uint32_t combinedEvents, combinedRows;
        if (!CombineSequences(partials, &events, &sequences, &combinedEvents, &combinedRows))
            return false;
        put16(60, combinedEvents);
        put32(24, combinedRows);
        // Merging can shift every row, so the id list is rebuilt from the combined rows, where the
        // id starts at byte 1. Sounds would otherwise resolve to stale positions.
        sequenceIds.clear();
        for (uint32_t r = 0; r < combinedRows; ++r)
            sequenceIds.push_back(MdlSpan(sequences).At<uint32_t>((size_t)MDL_SEQUENCE_ROW_BYTES * r + 1));
    }
    if (soundRows.present) {
        put32(64, ResolveSounds(soundRows, sequenceIds, name, &sounds));
        put32(68, soundRows.records);
    }
    // This order is the layout that IMdlSkeletonMeasure walks, so the two must change together.
    // Scalar tracks, read last from the packed data, are placed ahead of the float tracks.
    for (const Bytes * section : { &attachments, &bones, &visibility, &events, &sequences, &deformers, &sounds, &textures, &colors, &scalars, &floats, &bytes, &vectors, &spawns })
        out->insert(out->end(), section->begin(), section->end());
    return true;
}

} // namespace

// On failure out is untouched and cylinders is cut back to its former length, but classFlags may
// already hold the chunk's value.
bool IMdlDecompSkeleton (const void * chunk, unsigned bytes, const wchar_t name[], const FMdlAnimGather & gather, TArray<uint8_t> * out, uint32_t * classFlags, TArray<uint8_t> * cylinders) {
    *classFlags = 0;
    // A chunk of at most 4 bytes counts as having no skeleton: success, nothing appended, and
    // class flags of 0.
    if (bytes <= 4)
        return true;
    MdlCursor c = { (const uint8_t *)chunk, (const uint8_t *)chunk + bytes };
    // Expansion runs in a local buffer so that header offsets count from 0, whatever out already
    // holds.
    Bytes processed;
    unsigned cylinderStart = cylinders->Count();
    if (!Expand(&c, name, gather, &processed, classFlags, cylinders)) {
        cylinders->ArrayTruncate(cylinderStart);
        return false;
    }
    out->ArrayAppend(processed.data(), (unsigned)processed.size());
    return true;
}

// Walks an already expanded skeleton section by section to find its event and row tables. The
// results point into the chunk, which must outlive them; skelIndex is not set here, and a failure
// can leave out partly filled.
bool IMdlSkeletonMeasure (const void * chunk, unsigned bytes, MdlAnimSkeleton * out) {
    MdlCursor c = { (const uint8_t *)chunk, (const uint8_t *)chunk + bytes };
    RecordReader h;
    if (!c.Take(MDL_SKELETON_HEADER_BYTES, &h))
        return false;
    auto skip = [&c] (uint64_t n) { return c.Skip(n); };
    auto tracks = [&] (uint32_t n, unsigned valueBytes) {
        for (uint32_t t = 0; t < n; ++t) {
            RecordReader th;
            if (!c.Take(8, &th) || !skip((4ull + valueBytes) * th.At<uint32_t>(4)))
                return false;
        }
        return true;
    };
    uint32_t bones = h.At<uint32_t>(44);
    if (!skip(16ull * h.At<uint32_t>(20)) || !skip(24ull * h.At<uint32_t>(52)) || !skip(16ull * bones))
        return false;
    for (uint32_t b = 0; b < bones; ++b) {
        RecordReader kh;
        if (!c.Take(6, &kh))
            return false;
        uint64_t pk = kh.At<uint16_t>(0), rk = kh.At<uint16_t>(2), sk = kh.At<uint16_t>(4);
        // A key is a 4-byte time plus 12 bytes in the outer tracks or 16 in the middle one. Counts
        // of 2, 3 and 1 skip 16 * 3 + 20 * 3 = 108 bytes.
        if (!skip(16 * (pk + sk) + 20 * rk))
            return false;
    }
    for (uint32_t t = 0, n = h.At<uint32_t>(56); t < n; ++t) {
        RecordReader vh;
        if (!c.Take(12, &vh))
            return false;
        uint32_t keys = vh.At<uint32_t>(4);
        if (keys > 0xffff) {
            LogMsg(2, "PartialSkeleton decomp error");
            return false;
        }
        if (!skip(4ull * keys))
            return false;
    }
    out->eventCount = h.At<uint16_t>(60);
    if (!c.Take(5ull * out->eventCount, &out->events))
        return false;
    out->rowCount = h.At<uint32_t>(24);
    if (!c.Take((uint64_t)MDL_SEQUENCE_ROW_BYTES * out->rowCount, &out->rows))
        return false;
    for (uint32_t d = 0, n = h.At<uint16_t>(82); d < n; ++d) {
        RecordReader dh;
        if (!c.Take(16, &dh) || !skip(4ull * dh.At<uint32_t>(12)))
            return false;
    }
    // Each event is a 4-byte index and an 18-byte body. The 64-bit count keeps the product from
    // wrapping.
    uint64_t soundEvents = h.At<uint32_t>(64);
    if (!skip(22 * soundEvents + 12ull * h.At<uint32_t>(68)))
        return false;
    uint32_t textures = h.At<uint32_t>(72);
    if (!skip(20ull * textures))
        return false;
    for (uint32_t t = 0; t < textures; ++t) {
        RecordReader kh;
        if (!c.Take(4, &kh) || !skip(16ull * ((uint64_t)kh.At<uint16_t>(0) + kh.At<uint16_t>(2))))
            return false;
    }
    // The tracks are walked in layout order, with the scalar count at byte 84 ahead of the three
    // byte counts from the expansion's table.
    if (!tracks(h.At<uint16_t>(80), 4) || !tracks(h.At<uint8_t>(84), 4) || !tracks(h.At<uint8_t>(85), 4) || !tracks(h.At<uint8_t>(86), 1) || !tracks(h.At<uint8_t>(87), 16))
        return false;
    if (!skip(12ull * h.At<uint16_t>(62)))
        return false;
    // Only an exact fit succeeds, so a wrong count in the header shows up as a shortfall or as
    // leftover bytes.
    return c.at == c.end;
}
