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
    if (bytes >= 4) {
        uint32_t count = MdlRead<uint32_t>(data);
        unsigned at = 4;
        for (uint32_t i = 0; i < count && at + 2 <= bytes; ++i) {
            std::wstring name;
            bool ended = false;
            for (; at + 2 <= bytes; at += 2) {
                wchar_t c = (wchar_t)MdlRead<uint16_t>(data + at);
                if (!c) {
                    ended = true;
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
        const uint8_t * h;
        if (!c->Take(8, &h))
            return false;
        uint32_t keys = MdlRead<uint32_t>(h + 4);
        const uint8_t * times;
        if (!c->Take(4ull * keys, &times))
            return false;
        for (uint32_t k = 1; k < keys; ++k) {
            if (MdlRead<uint32_t>(times + 4 * k) < MdlRead<uint32_t>(times + 4 * (k - 1)))
                return false;
        }
        out->insert(out->end(), h, h + 8);
        out->insert(out->end(), times, times + 4ull * keys);
        if (!c->Copy((uint64_t)valueBytes * keys, out))
            return false;
    }
    return true;
}

bool TimesIncrease (const uint8_t * times, unsigned count) {
    for (unsigned k = 1; k < count; ++k) {
        if (MdlRead<uint32_t>(times + 4 * k) < MdlRead<uint32_t>(times + 4 * (k - 1)))
            return false;
    }
    return true;
}

int ParseSkeleton (ModelSkel * s, const uint8_t * data, unsigned bytes) {
    MdlCursor c = { data, data + bytes };
    const uint8_t * h;
    if (!c.Take(MDL_SKELETON_HEADER_BYTES, &h))
        return MDL_LOAD_SHORT_HEADER;
    const uint32_t flags = MdlRead<uint32_t>(h + 8);

    // Slot j takes the next record when it names slot j, else the first
    // record's values.
    uint32_t cylinderCount = MdlRead<uint32_t>(h + 20);
    const uint8_t * cylinders;
    if (!c.Take(16ull * cylinderCount, &cylinders))
        return MDL_LOAD_CYLINDERS;
    for (uint32_t j = 0, r = 0; j < 3; ++j) {
        const uint8_t * record = nullptr;
        if (r < cylinderCount && MdlRead<uint32_t>(cylinders + 16 * r) == j)
            record = cylinders + 16 * r++;
        else if (cylinderCount)
            record = cylinders;
        if (record)
            s->m_cylinders[j] = { MdlRead<float>(record + 4), MdlRead<float>(record + 8), MdlRead<float>(record + 12) };
    }

    s->m_attachmentCount = MdlRead<uint32_t>(h + 52);
    if (!c.Copy(24ull * s->m_attachmentCount, &s->m_attachments))
        return MDL_LOAD_ATTACHMENTS;
    s->m_attachmentKey = MdlRead<uint32_t>(h + 36);
    float scale = MdlRead<float>(h + 40);
    // A scale outside (0, 10000) reads as 1.
    s->m_defaultScale = scale > 0 && scale < 10000 ? scale : 1.0f;

    s->m_boneCount = MdlRead<uint32_t>(h + 44);
    s->m_boneLevelsLeft = MdlRead<int32_t>(h + 48);
    if (!s->m_boneCount || !c.Copy(16ull * s->m_boneCount, &s->m_bones))
        return MDL_LOAD_BONES;
    bool keyedBones = false;
    for (uint32_t b = 0; b < s->m_boneCount; ++b) {
        const uint8_t * kh;
        if (!c.Take(6, &kh))
            return MDL_LOAD_BONES;
        uint32_t p = MdlRead<uint16_t>(kh), r = MdlRead<uint16_t>(kh + 2), sc = MdlRead<uint16_t>(kh + 4);
        keyedBones |= (p | r | sc) != 0;
        const uint8_t * block;
        if (!c.Take(16ull * (p + sc) + 20ull * r, &block))
            return MDL_LOAD_BONES;
        if (!TimesIncrease(block, p) || !TimesIncrease(block + 16 * p, r) || !TimesIncrease(block + 16 * p + 20 * r, sc))
            return MDL_LOAD_BONES;
        s->m_bones.insert(s->m_bones.end(), kh, kh + 6);
        s->m_bones.insert(s->m_bones.end(), block, block + 16ull * (p + sc) + 20ull * r);
    }
    // Each bone climbs at most to the level it was pushed from, within the
    // transform stack's levels; its attachment points add up to the
    // skeleton's.
    uint32_t depth = 0, attachments = 0;
    for (uint32_t b = 0; b < s->m_boneCount; ++b) {
        uint32_t boneFlags = MdlRead<uint32_t>(s->m_bones.data() + 16ull * b + 12);
        uint32_t climb = boneFlags & MDL_BONE_CLIMB_MASK;
        if (climb > depth + 1 || depth + 1 > MDL_BONE_LEVELS_MAX)
            return MDL_LOAD_BONES;
        depth = depth + 1 - climb;
        attachments += (boneFlags >> MDL_BONE_ATTACHMENT_SHIFT) & MDL_BONE_ATTACHMENT_MASK;
    }
    if (attachments != s->m_attachmentCount)
        return MDL_LOAD_ATTACHMENTS;

    s->m_visibilityTrackCount = MdlRead<uint32_t>(h + 56);
    for (uint32_t t = 0; t < s->m_visibilityTrackCount; ++t) {
        const uint8_t * vh;
        if (!c.Take(12, &vh))
            return MDL_LOAD_VISIBILITY_TRACKS;
        s->m_visibilityTracks.insert(s->m_visibilityTracks.end(), vh, vh + 12);
        if (!c.Copy(4ull * MdlRead<uint32_t>(vh + 4), &s->m_visibilityTracks))
            return MDL_LOAD_VISIBILITY_TRACKS;
    }

    uint32_t eventCount = MdlRead<uint16_t>(h + 60);
    const uint8_t * events;
    if (!c.Take(5ull * eventCount, &events))
        return MDL_LOAD_MODEL_EVENTS;
    s->m_events.resize(eventCount);
    for (uint32_t e = 0; e < eventCount; ++e)
        s->m_events[e] = { events[4 * eventCount + e], MdlRead<uint32_t>(events + 4 * e) * 0.00001f };

    uint32_t rowCount = MdlRead<uint32_t>(h + 24);
    const uint8_t * rows;
    if (!rowCount || !c.Take((uint64_t)MDL_SEQUENCE_ROW_BYTES * rowCount, &rows))
        return MDL_LOAD_SEQUENCES;
    s->m_sequences.resize(rowCount);
    for (uint32_t r = 0; r < rowCount; ++r) {
        const uint8_t * row = rows + (size_t)MDL_SEQUENCE_ROW_BYTES * r;
        uint8_t first = row[13], end = row[14];
        ModelSeqRow & q = s->m_sequences[r];
        q = { MdlRead<uint32_t>(row + 1), row[0], MdlRead<uint32_t>(row + 5), MdlRead<uint32_t>(row + 9), MdlRead<float>(row + 19), MdlRead<uint32_t>(row + 15), (uint32_t)(end - first), nullptr };
        // Event ranges within the table; rows sorted by id; skeleton
        // indices within the lineage.
        if (first > end || end > eventCount || (r && q.id < s->m_sequences[r - 1].id) || q.skelIndex > s->m_lineageNames.size())
            return MDL_LOAD_SEQUENCES;
        q.events = s->m_events.data() + first;
    }

    s->m_deformerCount = MdlRead<uint16_t>(h + 82);
    for (uint32_t d = 0; d < s->m_deformerCount; ++d) {
        const uint8_t * dh;
        if (!c.Take(16, &dh))
            return MDL_LOAD_DEFORMERS;
        uint32_t bones = MdlRead<uint32_t>(dh + 12);
        const uint8_t * numbers;
        if (!c.Take(4ull * bones, &numbers))
            return MDL_LOAD_DEFORMERS;
        // Bone numbers count from 1.
        for (uint32_t b = 0; b < bones; ++b) {
            uint32_t number = MdlRead<uint32_t>(numbers + 4 * b);
            if (!number || number > s->m_boneCount)
                return MDL_LOAD_DEFORMERS;
        }
        s->m_deformers.insert(s->m_deformers.end(), dh, dh + 16);
        s->m_deformers.insert(s->m_deformers.end(), numbers, numbers + 4ull * bones);
    }

    s->m_soundEventCount = MdlRead<uint32_t>(h + 64);
    s->m_soundRecordCount = MdlRead<uint32_t>(h + 68);
    const uint8_t * sounds;
    if (!c.Take(22ull * s->m_soundEventCount + 12ull * s->m_soundRecordCount, &sounds))
        return MDL_LOAD_SOUND_EVENTS;
    for (uint32_t e = 0; e < s->m_soundEventCount; ++e) {
        uint32_t index = MdlRead<uint32_t>(sounds + 4 * e);
        uint32_t path = MdlRead<uint32_t>(sounds + 4ull * s->m_soundEventCount + 18 * e + 4);
        if ((index >= rowCount && index != MDL_AMBIENT_SOUND_INDEX) || path >= s->m_soundPaths.size())
            return MDL_LOAD_SOUND_EVENTS;
    }
    s->m_soundEvents.assign(sounds, sounds + 22ull * s->m_soundEventCount + 12ull * s->m_soundRecordCount);

    s->m_textureAnimationCount = MdlRead<uint32_t>(h + 72);
    if (!c.Copy(20ull * s->m_textureAnimationCount, &s->m_textureAnimations))
        return MDL_LOAD_TEXTURE_ANIMATIONS;
    for (uint32_t t = 0; t < s->m_textureAnimationCount; ++t) {
        const uint8_t * kh;
        if (!c.Take(4, &kh))
            return MDL_LOAD_TEXTURE_ANIMATIONS;
        uint32_t a = MdlRead<uint16_t>(kh), b = MdlRead<uint16_t>(kh + 2);
        const uint8_t * block;
        if (!c.Take(16ull * (a + b), &block) || !TimesIncrease(block, a) || !TimesIncrease(block + 16 * a, b))
            return MDL_LOAD_TEXTURE_ANIMATIONS;
        s->m_textureAnimations.insert(s->m_textureAnimations.end(), kh, kh + 4);
        s->m_textureAnimations.insert(s->m_textureAnimations.end(), block, block + 16ull * (a + b));
    }

    const struct {
        uint32_t count;
        unsigned valueBytes;
        int code;
    } tables[5] = {
        { MdlRead<uint16_t>(h + 80), 4, MDL_LOAD_COLOR_TRACKS },
        { h[84], 4, MDL_LOAD_SCALAR_TRACKS },
        { h[85], 4, MDL_LOAD_FLOAT_TRACKS },
        { h[86], 1, MDL_LOAD_BYTE_TRACKS },
        { h[87], 16, MDL_LOAD_VECTOR_TRACKS },
    };
    for (unsigned t = 0; t < 5; ++t) {
        s->m_trackCounts[t] = tables[t].count;
        if (!Tracks(&c, tables[t].count, tables[t].valueBytes, &s->m_tracks[t]))
            return tables[t].code;
    }

    uint32_t spawnCount = MdlRead<uint16_t>(h + 62);
    const uint8_t * spawns;
    if (!c.Take(12ull * spawnCount, &spawns))
        return MDL_LOAD_SPAWN_EVENTS;
    s->m_spawnTimes.resize(spawnCount);
    s->m_spawnEvents.resize(2 * (size_t)spawnCount);
    if (spawnCount) {
        memcpy(s->m_spawnTimes.data(), spawns, 4ull * spawnCount);
        memcpy(s->m_spawnEvents.data(), spawns + 4 * spawnCount, 8ull * spawnCount);
    }
    for (uint32_t e = 0; e < spawnCount; ++e) {
        if (s->m_spawnEvents[2 * e + 1] >= s->m_spawnNames.size())
            return MDL_LOAD_SPAWN_EVENTS;
    }

    if (flags & 0x1)
        s->m_skeletonFlags |= MODEL_SKELETON_FLAG_COMPOSITED;
    if (flags & 0x6)
        s->m_skeletonFlags |= MODEL_SKELETON_FLAG_IMPOSTOR;
    bool still = rowCount == 1 && s->m_boneCount == 1 && !keyedBones && !s->m_visibilityTrackCount && !s->m_trackCounts[0] && !s->m_textureAnimationCount && s->m_boneLevelsLeft >= 0;
    if (!still)
        s->m_skeletonFlags |= MODEL_SKELETON_FLAG_ANIMATED;
    float distance = MdlRead<float>(h + 32);
    const float cylinder[3] = { s->m_cylinders[0].radius, s->m_cylinders[0].top, s->m_cylinders[0].bottom };
    // A distance that is not a finite number above 0 is derived.
    s->m_impostorDistance = distance > 0 && std::isfinite(distance) ? distance : MdlCalcDefaultDistance(cylinder);
    s->m_modelSignature = MdlRead<uint32_t>(h + 12);
    s->m_visSignature = MdlRead<uint32_t>(h + 16);
    s->m_classFlags = MdlRead<uint32_t>(h + 28);
    return 0;
}

std::wstring Folder (const wchar_t name[]) {
    std::wstring n = name;
    size_t slash = n.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : n.substr(0, slash + 1);
}

bool IsAbsolute (const std::wstring & name) {
    return (name.size() >= 2 && name[1] == L':') || (!name.empty() && (name[0] == L'\\' || name[0] == L'/'));
}

} // namespace

void IMdlReportLoadFailure (const wchar_t name[], int code) {
    wchar_t * printable = FileNameFromRef(name);
    LogMsg(2, L"Model: load failed on '%s' (%u)", printable, (unsigned)code);
    MemFree(printable);
}

int IMdlLoadSkeleton (ModelSkel * skel, const wchar_t name[], HRiff container) {
    skel->m_soundPaths = ReadNames(container, MODEL_CHUNK_SOUND_NAMES);
    skel->m_lineageNames = ReadNames(container, MODEL_CHUNK_ANIM_FILE_NAMES);
    skel->m_lineage.assign(skel->m_lineageNames.size(), nullptr);
    skel->m_spawnNames = ReadNames(container, MODEL_CHUNK_SPAWN_NAMES);
    unsigned bytes = 0;
    const auto * data = (const uint8_t *)RiffLockChunk(container, MODEL_CHUNK_SKELETON, &bytes);
    if (!data)
        return 0;
    int code = bytes >= 4 && MdlRead<uint32_t>(data) == MDL_FILE_VERSION ? ParseSkeleton(skel, data, bytes) : MDL_LOAD_VERSION;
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
        if (!byId && !ExtractArchiveFileId(lineageName.c_str(), &stream) && !IsAbsolute(lineageName))
            lineageName = Folder(name) + lineageName;
        ModelSkel * lineage = nullptr;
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
            return MDL_LOAD_LINEAGE_FAILED;
        }
        IMdlDataAddRef(lineage);
        skel->m_lineage[i] = lineage;
    }
    return 0;
}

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
                file = FileOpenIdStream(nullptr, id, MODEL_STREAM_PROCESSED, flags, &error);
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
    int code = data && bytes >= 4 && MdlRead<uint32_t>(data) == MDL_FILE_VERSION ? IMdlLoadGeometry(g, data, bytes) : MDL_LOAD_VERSION;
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
    if (!(s->m_skeletonFlags & MODEL_SKELETON_FLAG_IMPOSTOR) || g->m_geosetOffsets.empty())
        return;
    bool flat = std::fabs(s->m_cylinders[0].top - s->m_cylinders[0].bottom) < 2.0f;
    uint64_t smallest = 0;
    for (uint32_t offset : g->m_geosetOffsets)
        smallest += MdlRead<uint32_t>(g->m_geosets.data() + offset + 12);
    bool single = g->m_streakCount + g->m_lightningCount + g->m_clothCount + g->m_cloudCount + g->m_geosetOffsets.size() <= 1 && smallest < 300;
    if (flat || single)
        s->m_skeletonFlags &= ~MODEL_SKELETON_FLAG_IMPOSTOR;
}

} // namespace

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
    for (int attempt = 0; attempt < 2; ++attempt) {
        unsigned bytes = 0;
        const void * data = FileLock(f, &bytes);
        unsigned type = RiffGetType(bytes, data);
        int code = 0;
        bool geometryPending = newGeom && attempt == 0;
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
            HandleClose(container);
        }
        if (data)
            FileUnlock(f, data);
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
        if (!f)
            return;
    }
    if (file)
        *file = f;
    else
        (void)FileClose(f);
}
