// Loading the skeleton of a model file.
#include "engine/model/mdlload.h"
#include "engine/model/mdllocal.h"

#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/gr/grfilename.h"
#include "engine/model/mdlbloat.h"
#include "engine/model/mdldecomp.h"
#include "engine/model/mdlfvf.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// A name list chunk {u32 count, zero-terminated UTF-16 names}; fewer than
// 4 bytes give no names, a name cut by the end ends the list.
std::vector<std::wstring> ReadNames (HRiff container, uint32_t chunkId) {
    std::vector<std::wstring> names;
    unsigned bytes = 0;
    const auto * data = (const uint8_t *)RiffLockChunk(container, chunkId, &bytes);
    if (!data)
        return names;
    const RecordReader list = { data, data + bytes };
    if (bytes >= 4) {
        // The stored count is only an upper limit: the loops also stop at the end of the chunk, so
        // a count larger than the data gives fewer names and not a failure.
        uint32_t count = list.At<uint32_t>(0);
        unsigned at = 4;
        for (uint32_t i = 0; i < count && at + 2 <= bytes; ++i) {
            std::wstring name;
            bool ended = false;
            for (; at + 2 <= bytes; at += 2) {
                wchar_t c = (wchar_t)list.At<uint16_t>(at);
                if (!c) {
                    ended = true;
                    // The break skips the loop's own step, so the terminator is passed here;
                    // without this the next name would start on the zero and come out empty. With
                    // the names "ab" and "c", the first begins at byte 4, its zero is at 8 and the
                    // second begins at 10.
                    at += 2;
                    break;
                }
                name += c;
            }
            if (!ended)
                break;
            names.push_back(name);
        }
    }
    RiffUnlockChunk(container, chunkId);
    return names;
}

// Keyed tracks {key, m, m times, m values}: copied; false past the end or
// with key times that decrease.
bool Tracks (MdlCursor * c, uint32_t n, unsigned valueBytes, std::vector<uint8_t> * out) {
    for (uint32_t t = 0; t < n; ++t) {
        RecordReader h, times;
        if (!c->Take(8, &h))
            return false;
        uint32_t keys = h.At<uint32_t>(4);
        // The 4ull makes the product 64 bits wide, so a huge key count from the file cannot wrap
        // to a small size and pass the bounds check.
        if (!c->Take(4ull * keys, &times))
            return false;
        for (uint32_t k = 1; k < keys; ++k) {
            if (times.At<uint32_t>(4 * k) < times.At<uint32_t>(4 * (k - 1)))
                return false;
        }
        // Header, times and values go out back to back as in the file. Records differ in length,
        // so track t can only be found by walking from the first one.
        out->insert(out->end(), h.at, h.end);
        out->insert(out->end(), times.at, times.end);
        if (!c->Copy((uint64_t)valueBytes * keys, out))
            return false;
    }
    return true;
}

// The count key times at offset from of block do not decrease.
bool TimesIncrease (const RecordReader & block, uint64_t from, unsigned count) {
    // Starting at key 1 lets blocks of no keys or one key pass. Equal neighbours pass too; only a
    // drop is refused.
    for (unsigned k = 1; k < count; ++k) {
        if (block.At<uint32_t>(from + 4ull * k) < block.At<uint32_t>(from + 4ull * (k - 1)))
            return false;
    }
    return true;
}

// Fills s from a locked skeleton chunk and returns 0 or a load code. The sound, lineage and spawn
// names must already be in s, because indices are checked against their counts. What is kept is
// copied, as the caller unlocks the chunk afterwards. A failure can leave s partly filled, and the
// caller then clears it.
int ParseSkeleton (ModelSkel * s, const uint8_t * data, unsigned bytes) {
    // The cursor moves forward through the tables, so the blocks below must stay in file order.
    // Header fields are read by offset and can be fetched at any point.
    MdlCursor c = { data, data + bytes };
    RecordReader h;
    if (!c.Take(MDL_SKELETON_HEADER_BYTES, &h))
        return MDL_LOAD_SHORT_HEADER;
    const uint32_t flags = h.At<uint32_t>(8);

    // Slot j takes the next record when it names slot j, else the first
    // record's values.
    uint32_t cylinderCount = h.At<uint32_t>(20);
    RecordReader cylinders;
    if (!c.Take(16ull * cylinderCount, &cylinders))
        return MDL_LOAD_CYLINDERS;
    // Records must come in rising slot order to be picked up. With records for slots 0 and 2, slot
    // 0 takes the first, slot 1 falls back to the first, and slot 2 takes the second at byte 16.
    // With no records, record stays UINT32_MAX and the slots keep the values they had.
    for (uint32_t j = 0, r = 0; j < 3; ++j) {
        uint32_t record = UINT32_MAX;
        if (r < cylinderCount && cylinders.At<uint32_t>(16 * r) == j)
            record = 16 * r++;
        else if (cylinderCount)
            record = 0;
        if (record != UINT32_MAX)
            s->m_cylinders[j] = { cylinders.At<float>(record + 4), cylinders.At<float>(record + 8), cylinders.At<float>(record + 12) };
    }

    s->m_attachmentCount = h.At<uint32_t>(52);
    if (!c.Copy(24ull * s->m_attachmentCount, &s->m_attachments))
        return MDL_LOAD_ATTACHMENTS;
    s->m_attachmentKey = h.At<uint32_t>(36);
    // A NaN fails both comparisons below and so also becomes 1.
    float scale = h.At<float>(40);
    // A scale outside (0, 10000) reads as 1.
    s->m_defaultScale = scale > 0 && scale < 10000 ? scale : 1.0f;

    s->m_boneCount = h.At<uint32_t>(44);
    s->m_boneLevelsLeft = h.At<int32_t>(48);
    if (!s->m_boneCount || !c.Copy(16ull * s->m_boneCount, &s->m_bones))
        return MDL_LOAD_BONES;
    bool keyedBones = false;
    for (uint32_t b = 0; b < s->m_boneCount; ++b) {
        RecordReader kh, block;
        if (!c.Take(6, &kh))
            return MDL_LOAD_BONES;
        uint32_t p = kh.At<uint16_t>(0), r = kh.At<uint16_t>(2), sc = kh.At<uint16_t>(4);
        // Remembers whether any bone has keys at all; the test for a still model at the end needs
        // it.
        keyedBones |= (p | r | sc) != 0;
        // The block holds three sections: p keys of 16 bytes, r of 20 and sc of 16, with the
        // 4-byte times at the front of each section. For p = 2, r = 1, sc = 1 it is 68 bytes long,
        // and the time lists start at 0, 32 and 52, the offsets checked below.
        if (!c.Take(16ull * (p + sc) + 20ull * r, &block))
            return MDL_LOAD_BONES;
        if (!TimesIncrease(block, 0, p) || !TimesIncrease(block, 16 * p, r) || !TimesIncrease(block, 16 * p + 20 * r, sc))
            return MDL_LOAD_BONES;
        s->m_bones.insert(s->m_bones.end(), kh.at, kh.end);
        s->m_bones.insert(s->m_bones.end(), block.at, block.end);
    }
    // Each bone climbs at most to the level it was pushed from, within the
    // transform stack's levels; its attachment points add up to the
    // skeleton's.
    uint32_t depth = 0, attachments = 0;
    // A bone pushes one level and then pops climb levels. Climbs of 0, 0 and 2 give depths 1, 2
    // and 1. The first test keeps the unsigned depth from wrapping below zero, and the second
    // limits the level reached before the pops.
    for (uint32_t b = 0; b < s->m_boneCount; ++b) {
        // The fixed 16-byte records of all bones come first in m_bones and the key blocks were
        // appended after them, so 16 * b still finds bone b.
        uint32_t boneFlags = MdlSpan(s->m_bones).At<uint32_t>(16ull * b + 12);
        uint32_t climb = boneFlags & MDL_BONE_CLIMB_MASK;
        if (climb > depth + 1 || depth + 1 > MDL_BONE_LEVELS_MAX)
            return MDL_LOAD_BONES;
        depth = depth + 1 - climb;
        attachments += (boneFlags >> MDL_BONE_ATTACHMENT_SHIFT) & MDL_BONE_ATTACHMENT_MASK;
    }
    if (attachments != s->m_attachmentCount)
        return MDL_LOAD_ATTACHMENTS;

    s->m_visibilityTrackCount = h.At<uint32_t>(56);
    for (uint32_t t = 0; t < s->m_visibilityTrackCount; ++t) {
        RecordReader vh;
        if (!c.Take(12, &vh))
            return MDL_LOAD_VISIBILITY_TRACKS;
        // The 12-byte header is stored with its track because the count of 4-byte entries that
        // follow, at offset 4, is needed to find the next track.
        s->m_visibilityTracks.insert(s->m_visibilityTracks.end(), vh.at, vh.end);
        if (!c.Copy(4ull * vh.At<uint32_t>(4), &s->m_visibilityTracks))
            return MDL_LOAD_VISIBILITY_TRACKS;
    }

    uint32_t eventCount = h.At<uint16_t>(60);
    RecordReader events;
    if (!c.Take(5ull * eventCount, &events))
        return MDL_LOAD_MODEL_EVENTS;
    // The table gets its final size here, before the sequence rows take pointers into it. Resizing
    // it later would leave those pointers dangling.
    s->m_events.resize(eventCount);
    // All the 4-byte times come first, then one byte per event. With 3 events, event 1 has its
    // time at offset 4 and its byte at 13. The factor turns a stored 50000 into 0.5.
    for (uint32_t e = 0; e < eventCount; ++e)
        s->m_events[e] = { events.At<uint8_t>(4 * eventCount + e), events.At<uint32_t>(4 * e) * 0.00001f };

    uint32_t rowCount = h.At<uint32_t>(24);
    RecordReader rows;
    if (!rowCount || !c.Take((uint64_t)MDL_SEQUENCE_ROW_BYTES * rowCount, &rows))
        return MDL_LOAD_SEQUENCES;
    s->m_sequences.resize(rowCount);
    for (uint32_t r = 0; r < rowCount; ++r) {
        RecordReader row;
        rows.Take(MDL_SEQUENCE_ROW_BYTES, &row);
        // A row's events are the half-open range first to end, so equal values mean none. The
        // count computed below is meaningless when first is above end, but such a row is refused
        // before its event pointer is set.
        uint8_t first = row.At<uint8_t>(13), end = row.At<uint8_t>(14);
        ModelSeqRow & q = s->m_sequences[r];
        // skelIndex may equal the number of lineage names, so two names allow the values 0, 1 and
        // 2. Equal ids in neighbouring rows are accepted; only a falling id fails.
        q = { row.At<uint32_t>(1), row.At<uint8_t>(0), row.At<uint32_t>(5), row.At<uint32_t>(9), row.At<float>(19), row.At<uint32_t>(15), (uint32_t)(end - first), nullptr };
        // Event ranges within the table; rows sorted by id; skeleton
        // indices within the lineage.
        if (first > end || end > eventCount || (r && q.id < s->m_sequences[r - 1].id) || q.skelIndex > s->m_lineageNames.size())
            return MDL_LOAD_SEQUENCES;
        q.events = s->m_events.data() + first;
    }

    s->m_deformerCount = h.At<uint16_t>(82);
    for (uint32_t d = 0; d < s->m_deformerCount; ++d) {
        RecordReader dh, numbers;
        if (!c.Take(16, &dh))
            return MDL_LOAD_DEFORMERS;
        // The bone count sits in the last field of the 16-byte header, so the header must be taken
        // before the size of the number list is known.
        uint32_t bones = dh.At<uint32_t>(12);
        if (!c.Take(4ull * bones, &numbers))
            return MDL_LOAD_DEFORMERS;
        // Bone numbers count from 1.
        for (uint32_t b = 0; b < bones; ++b) {
            uint32_t number = numbers.At<uint32_t>(4 * b);
            if (!number || number > s->m_boneCount)
                return MDL_LOAD_DEFORMERS;
        }
        s->m_deformers.insert(s->m_deformers.end(), dh.at, dh.end);
        s->m_deformers.insert(s->m_deformers.end(), numbers.at, numbers.end);
    }

    s->m_soundEventCount = h.At<uint32_t>(64);
    s->m_soundRecordCount = h.At<uint32_t>(68);
    RecordReader sounds;
    if (!c.Take(22ull * s->m_soundEventCount + 12ull * s->m_soundRecordCount, &sounds))
        return MDL_LOAD_SOUND_EVENTS;
    // An event takes 22 bytes in two places: a 4-byte sequence index in a leading array and an
    // 18-byte record after it. With 2 events, the second record starts at 26 and its path index is
    // at 30. An index must name a sequence row unless it is the ambient value, and the path must
    // name a loaded sound name.
    for (uint32_t e = 0; e < s->m_soundEventCount; ++e) {
        uint32_t index = sounds.At<uint32_t>(4 * e);
        uint32_t path = sounds.At<uint32_t>(4ull * s->m_soundEventCount + 18 * e + 4);
        if ((index >= rowCount && index != MDL_AMBIENT_SOUND_INDEX) || path >= s->m_soundPaths.size())
            return MDL_LOAD_SOUND_EVENTS;
    }
    s->m_soundEvents.assign(sounds.at, sounds.end);

    s->m_textureAnimationCount = h.At<uint32_t>(72);
    if (!c.Copy(20ull * s->m_textureAnimationCount, &s->m_textureAnimations))
        return MDL_LOAD_TEXTURE_ANIMATIONS;
    // The fixed 20-byte records were copied above; the keys of the animations follow as separate
    // blocks. A block holds two sections of 16-byte keys, a and then b, so the times of the second
    // section start at 16 * a.
    for (uint32_t t = 0; t < s->m_textureAnimationCount; ++t) {
        RecordReader kh, block;
        if (!c.Take(4, &kh))
            return MDL_LOAD_TEXTURE_ANIMATIONS;
        uint32_t a = kh.At<uint16_t>(0), b = kh.At<uint16_t>(2);
        if (!c.Take(16ull * (a + b), &block) || !TimesIncrease(block, 0, a) || !TimesIncrease(block, 16 * a, b))
            return MDL_LOAD_TEXTURE_ANIMATIONS;
        s->m_textureAnimations.insert(s->m_textureAnimations.end(), kh.at, kh.end);
        s->m_textureAnimations.insert(s->m_textureAnimations.end(), block.at, block.end);
    }

    // The rows are in file order and also index m_trackCounts and m_tracks, so moving one would
    // misread the file. valueBytes is the size of one key's value, and code tells the log which
    // table failed.
    const struct {
        uint32_t count;
        unsigned valueBytes;
        int code;
    } tables[5] = {
        { h.At<uint16_t>(80), 4, MDL_LOAD_COLOR_TRACKS },
        { h.At<uint8_t>(84), 4, MDL_LOAD_SCALAR_TRACKS },
        { h.At<uint8_t>(85), 4, MDL_LOAD_FLOAT_TRACKS },
        { h.At<uint8_t>(86), 1, MDL_LOAD_BYTE_TRACKS },
        { h.At<uint8_t>(87), 16, MDL_LOAD_VECTOR_TRACKS },
    };
    for (unsigned t = 0; t < 5; ++t) {
        s->m_trackCounts[t] = tables[t].count;
        if (!Tracks(&c, tables[t].count, tables[t].valueBytes, &s->m_tracks[t]))
            return tables[t].code;
    }

    uint32_t spawnCount = h.At<uint16_t>(62);
    RecordReader spawns;
    if (!c.Take(12ull * spawnCount, &spawns))
        return MDL_LOAD_SPAWN_EVENTS;
    s->m_spawnTimes.resize(spawnCount);
    s->m_spawnEvents.resize(2 * (size_t)spawnCount);
    // The times of all events come first and then the 8-byte pairs: 3 events give 12 bytes of
    // times and 24 of pairs. With no events the vectors are empty and their data pointers may be
    // null, so nothing is read into them.
    if (spawnCount) {
        spawns.Bytes(s->m_spawnTimes.data(), 4ull * spawnCount);
        spawns.Bytes(s->m_spawnEvents.data(), 8ull * spawnCount);
    }
    for (uint32_t e = 0; e < spawnCount; ++e) {
        // The second number of a pair is an index into the spawn names, which is why those must be
        // loaded before parsing.
        if (s->m_spawnEvents[2 * e + 1] >= s->m_spawnNames.size())
            return MDL_LOAD_SPAWN_EVENTS;
    }

    if (flags & 0x1)
        s->m_skeletonFlags |= MODEL_SKELETON_FLAG_COMPOSITED;
    // Either of the two bits is enough. ModelLoadData may take the flag away again through
    // CheckImpostor once the geometry is known.
    if (flags & 0x6)
        s->m_skeletonFlags |= MODEL_SKELETON_FLAG_IMPOSTOR;
    // A model counts as still only if all of these hold; a single keyed bone or a second sequence
    // row is enough to mark it animated.
    bool still = rowCount == 1 && s->m_boneCount == 1 && !keyedBones && !s->m_visibilityTrackCount && !s->m_trackCounts[0] && !s->m_textureAnimationCount && s->m_boneLevelsLeft >= 0;
    if (!still)
        s->m_skeletonFlags |= MODEL_SKELETON_FLAG_ANIMATED;
    // NaN and negative values already fail the comparison with 0; isfinite is there for infinity,
    // which would pass it. The derived distance uses cylinder 0 only, so the cylinders have to be
    // read first.
    float distance = h.At<float>(32);
    const float cylinder[3] = { s->m_cylinders[0].radius, s->m_cylinders[0].top, s->m_cylinders[0].bottom };
    // A distance that is not a finite number above 0 is derived.
    s->m_impostorDistance = distance > 0 && std::isfinite(distance) ? distance : MdlCalcDefaultDistance(cylinder);
    s->m_modelSignature = h.At<uint32_t>(12);
    s->m_visSignature = h.At<uint32_t>(16);
    s->m_classFlags = h.At<uint32_t>(28);
    return 0;
}

// Keeps the trailing separator so that a file name can be appended directly: "units\a\model" gives
// "units\a\". A name without a separator gives an empty string.
std::wstring Folder (const wchar_t name[]) {
    std::wstring n = name;
    size_t slash = n.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : n.substr(0, slash + 1);
}

// A colon as the second character or a leading slash of either kind counts as absolute, so "C:x"
// does too.
bool IsAbsolute (const std::wstring & name) {
    return (name.size() >= 2 && name[1] == L':') || (!name.empty() && (name[0] == L'\\' || name[0] == L'/'));
}

} // namespace

void IMdlReportLoadFailure (const wchar_t name[], int code) {
    wchar_t * printable = FileNameFromRef(name);
    LogMsg(2, L"Model: load failed on '%s' (%u)", printable, (unsigned)code);
    MemFree(printable);
}

// Loads the name lists first, then the skeleton chunk, then the lineage skeletons. A container
// without a skeleton chunk is no error: it returns 0 and the skeleton keeps only its names. On any
// other failure the skeleton is cleared and a non-zero code returned, which lets ModelLoadData try
// a rebloat.
int IMdlLoadSkeleton (ModelSkel * skel, const wchar_t name[], HRiff container) {
    skel->m_soundPaths = ReadNames(container, MODEL_CHUNK_SOUND_NAMES);
    skel->m_lineageNames = ReadNames(container, MODEL_CHUNK_ANIM_FILE_NAMES);
    // The slots start null and are filled in order below, so a failure partway leaves the
    // remaining ones null.
    skel->m_lineage.assign(skel->m_lineageNames.size(), nullptr);
    skel->m_spawnNames = ReadNames(container, MODEL_CHUNK_SPAWN_NAMES);
    unsigned bytes = 0;
    const auto * data = (const uint8_t *)RiffLockChunk(container, MODEL_CHUNK_SKELETON, &bytes);
    if (!data)
        return 0;
    // The first field is compared with the version before anything else is parsed, since the
    // offsets in ParseSkeleton hold for that layout only.
    int code = RecordReader{ data, data + bytes }.At<uint32_t>(0) == MDL_FILE_VERSION ? ParseSkeleton(skel, data, bytes) : MDL_LOAD_VERSION;
    RiffUnlockChunk(container, MODEL_CHUNK_SKELETON);
    if (code) {
        IMdlReportLoadFailure(name, code);
        skel->Clear();
        return code;
    }
    unsigned stream = 0;
    bool byId = ExtractArchiveFileId(name, &stream) != 0;
    for (size_t i = 0; i < skel->m_lineageNames.size(); ++i) {
        std::wstring lineageName = skel->m_lineageNames[i];
        // Only a plain relative name in a model opened by path is joined to the model's folder:
        // "units\a\model" naming "walk" loads "units\a\walk". Names that carry a file id, and
        // absolute names, are used as they are.
        if (!byId && !ExtractArchiveFileId(lineageName.c_str(), &stream) && !IsAbsolute(lineageName))
            lineageName = Folder(name) + lineageName;
        ModelSkel * lineage = nullptr;
        // This recurses: the lineage skeleton loads its own lineage in turn. Geometry is not asked
        // for, as only the sequences and bones matter here. The test below for lineage == skel
        // catches a name that leads back to the skeleton being loaded.
        ModelLoadData(lineageName.c_str(), nullptr, &lineage, nullptr);
        // A lineage skeleton poses the model's bones: it needs sequences
        // and the same bones.
        if (!lineage || lineage == skel || lineage->m_sequences.empty() || lineage->m_boneCount != skel->m_boneCount) {
            IMdlReportLoadFailure(name, MDL_LOAD_NO_LINEAGE_SEQUENCES);
            // Held by no one, it waits in the unused list for the purge.
            if (lineage && lineage != skel && !lineage->m_instanceCount) {
                IMdlDataAddRef(lineage);
                IMdlDataRelease(lineage, false);
            }
            skel->Clear();
            // The log gets the more exact code above, while the caller gets this one.
            return MDL_LOAD_LINEAGE_FAILED;
        }
        // One reference is taken per filled slot, so a skeleton named twice is counted twice.
        IMdlDataAddRef(lineage);
        skel->m_lineage[i] = lineage;
    }
    return 0;
}

// Names with a file id open the processed stream. If a read finds none, the source stream is
// expanded with ModelBloatFile and the processed stream is opened once more. Other names open
// directly as paths. Returns null on failure; only failed reads are logged, so a caller opening
// for write must report its own.
HFile IMdlOpenModelFile (const wchar_t name[], unsigned flags) {
    unsigned stream = 0;
    FileId id = ExtractArchiveFileId(name, &stream);
    int error = 0;
    HFile file = nullptr;
    if (id) {
        file = FileOpenIdStream(nullptr, id, MODEL_STREAM_PROCESSED, flags, &error);
        if (!file && !(flags & FILE_OPEN_WRITE)) {
            if (HFile source = FileOpenIdStream(nullptr, id, MODEL_STREAM_SOURCE, FILE_OPEN_READ, &error)) {
                unsigned bytes = 0;
                const void * data = FileLock(source, &bytes);
                if (bytes)
                    (void)ModelBloatFile(id, bytes, data, nullptr);
                if (data)
                    FileUnlock(source, data);
                (void)FileClose(source);
                // The result of the expansion is ignored on purpose of this second open: whether
                // the processed stream now exists decides if the file was a model.
                file = FileOpenIdStream(nullptr, id, MODEL_STREAM_PROCESSED, flags, &error);
                // A delivered file that makes no model leaves the archive.
                if (!file)
                    (void)FileRefuse(id, "not a model file");
            }
        }
    } else {
        file = FileOpen(name, flags, &error);
    }
    if (!file && !(flags & FILE_OPEN_WRITE)) {
        wchar_t * printable = FileNameFromRef(name);
        LogMsg(2, L"Model: file '%s' could not be opened (%u)", printable, (unsigned)error);
        MemFree(printable);
    }
    return file;
}

namespace {

void LoadGeometry (ModelGeom * g, const wchar_t name[], HRiff container) {
    g->m_textureNames = ReadNames(container, MODEL_CHUNK_TEXTURE_NAMES);
    g->m_materialNames = ReadNames(container, MODEL_CHUNK_MATERIAL_NAMES);
    unsigned bytes = 0;
    const auto * data = (const uint8_t *)RiffLockChunk(container, MODEL_CHUNK_GEOMETRY, &bytes);
    // Unlike the skeleton, a missing geometry chunk is a failure and gets the version code. The
    // code goes no further than the log, so callers see a failure only as a cleared geometry.
    int code = data && RecordReader{ data, data + bytes }.At<uint32_t>(0) == MDL_FILE_VERSION ? IMdlLoadGeometry(g, data, bytes) : MDL_LOAD_VERSION;
    if (data)
        RiffUnlockChunk(container, MODEL_CHUNK_GEOMETRY);
    if (code) {
        IMdlReportLoadFailure(name, code);
        g->Clear();
    }
}

// A skeleton stops being impostor capable when its first cylinder is flat
// or the geometry is one small geoset and nothing else.
void CheckImpostor (ModelSkel * s, const ModelGeom * g) {
    // With no geosets loaded there is nothing to judge by, and the flag stays as the file set it.
    if (!(s->m_skeletonFlags & MODEL_SKELETON_FLAG_IMPOSTOR) || g->m_geosetOffsets.empty())
        return;
    bool flat = std::fabs(s->m_cylinders[0].top - s->m_cylinders[0].bottom) < 2.0f;
    uint64_t smallest = 0;
    for (uint32_t offset : g->m_geosetOffsets)
        smallest += MdlSpan(g->m_geosets).At<uint32_t>(offset + 12);
    // The geoset list is not empty here, so a total of at most 1 means exactly one geoset and none
    // of the other kinds, and the sum is that geoset's own number. A lone geoset with 299 loses
    // the flag, one with 300 keeps it, and a geoset plus one streak keeps it whatever its size.
    bool single = g->m_streakCount + g->m_lightningCount + g->m_clothCount + g->m_cloudCount + g->m_geosetOffsets.size() <= 1 && smallest < 300;
    if (flat || single)
        s->m_skeletonFlags &= ~MODEL_SKELETON_FLAG_IMPOSTOR;
}

} // namespace

// Finds or creates the requested objects and reads the file only if at least one is new. geom,
// skel and file may each be null. The objects are handed out before loading, so after a failure
// the caller still gets them, only empty. When everything was cached, file comes back null because
// nothing was opened.
void ModelLoadData (const wchar_t name[], ModelGeom ** geom, ModelSkel ** skel, HFile * file) {
    if (file)
        *file = nullptr;
    ModelGeom * g = nullptr;
    ModelSkel * s = nullptr;
    bool newGeom = false, newSkel = false;
    if (geom) {
        g = static_cast<ModelGeom *>(IMdlDataCacheFind(MODEL_DATA_KIND_GEOMETRY, name));
        if (!g) {
            g = IMdlGeomCreate(name);
            newGeom = true;
        }
        *geom = g;
    }
    if (skel) {
        s = static_cast<ModelSkel *>(IMdlDataCacheFind(MODEL_DATA_KIND_SKELETON, name));
        if (!s) {
            s = IMdlSkelCreate(name);
            newSkel = true;
        }
        *skel = s;
    }
    if (!newGeom && !newSkel)
        return;
    HFile f = IMdlOpenModelFile(name, FILE_OPEN_READ);
    if (!f) {
        // A file not there yet (the downloader may bring it) is looked for
        // again by the next load: the empty objects stand in for it only
        // for those that asked now.
        if (newGeom)
            IMdlDataForget(g);
        if (newSkel)
            IMdlDataForget(s);
        return;
    }
    unsigned stream = 0;
    FileId id = ExtractArchiveFileId(name, &stream);
    // At most two passes. The second runs only when the skeleton of a file with an archive id
    // failed to load, after that file has been expanded again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        unsigned bytes = 0;
        const void * data = FileLock(f, &bytes);
        unsigned type = RiffGetType(bytes, data);
        int code = 0;
        bool geometryPending = newGeom && attempt == 0;
        // code stays 0 on this path, so a file of the wrong type ends the loop without a rebloat.
        if (type != MODEL_RIFF_TYPE && type != MODEL_RIFF_TYPE_UI) {
            wchar_t * printable = FileNameFromRef(name);
            LogMsg(2, L"Model: invalid model file '%s'", printable);
            MemFree(printable);
            geometryPending = false;
        } else if (HRiff container = RiffOpen(RIFF_CREATE_NOCOPY, bytes, data)) {
            if (newSkel)
                code = IMdlLoadSkeleton(s, name, container);
            if (geometryPending && (!code || attempt)) {
                LoadGeometry(g, name, container);
                if (!id)
                    g->m_geometryFlags |= MODEL_GEOMETRY_FLAG_STAND_ALONE;
                geometryPending = false;
            }
            // The container was opened without copying and reads the locked bytes, so it has to be
            // closed before the file is unlocked.
            HandleClose(container);
        }
        if (data)
            FileUnlock(f, data);
        // Without an id there is no source stream to expand again, so a file opened by path gets
        // one pass. The impostor check needs both objects and runs only for a skeleton created in
        // this call; a cached one keeps its flags.
        if (!code || attempt || !id) {
            if (g && s && newSkel)
                CheckImpostor(s, g);
            break;
        }
        // One rebloat from the delivered file; the processed stream is
        // opened again, as the expansion replaced it.
        wchar_t * printable = FileNameFromRef(name);
        LogMsg(1, L"Model: rebloating '%s'", printable);
        MemFree(printable);
        // s cannot be null here: code becomes non-zero only through IMdlLoadSkeleton, which runs
        // only for a new skeleton.
        s->Clear();
        (void)FileClose(f);
        f = nullptr;
        if (HFile source = FileOpenIdStream(nullptr, id, MODEL_STREAM_SOURCE, FILE_OPEN_READ, nullptr)) {
            unsigned sourceBytes = 0;
            const void * sourceData = FileLock(source, &sourceBytes);
            if (sourceBytes)
                (void)ModelBloatFile(id, sourceBytes, sourceData, nullptr);
            if (sourceData)
                FileUnlock(source, sourceData);
            (void)FileClose(source);
        }
        f = FileOpenIdStream(nullptr, id, MODEL_STREAM_PROCESSED, FILE_OPEN_READ, nullptr);
        // The caller's file pointer was set to null at the start, so this early return leaves no
        // stale handle in it.
        if (!f)
            return;
    }
    // The open handle passes to a caller that asked for it, who must then close it; otherwise it
    // is closed here.
    if (file)
        *file = f;
    else
        (void)FileClose(f);
}
