// What a model animates besides its bones: sound and spawn events,
// attachment points with their linked models and emitters, lights at
// bones, submodel colours, material constants, clouds, cloths,
// lightnings, streaks and light animations.
#include "engine/model/mdlanim.h"

#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlimpostor.h"
#include "engine/model/mdllocal.h"
#include "engine/model/mdltexlocal.h"
#include "engine/model/model.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The record sizes here are strides into raw byte tables and must match the field offsets read
// below. A sound event body holds its time at 0, the path index at 4, a float for SndPlay3d at 8
// and three 16-bit coordinates at 12, 14 and 16, hence 18.
constexpr unsigned SOUND_EVENT_BYTES = 18;
constexpr uint32_t SOUND_FLAGS_EVENT = 0x801;
constexpr uint32_t SOUND_FLAG_CREATION = 0x2000;
constexpr uint32_t CLOUD_BYTES = 88;
constexpr uint32_t EMITTER_BYTES = 80;
constexpr uint32_t LIGHTNING_BYTES = 48;
constexpr uint32_t LIGHTNING_SOURCE_BYTES = 24;
constexpr uint32_t LIGHTNING_TARGET_BYTES = 16;
constexpr uint32_t LIGHTNING_SOURCE_CONSTANT = 0x2;
constexpr uint32_t LIGHTNING_TARGET_HEIGHT = 0x1;
constexpr uint32_t STREAK_BYTES = 16;
constexpr uint32_t STREAK_EMITTER_BYTES = 84;
// The words of a streak emitter kept in the model are the colour track (0), the emitter's index
// (1), the index into m_streaks (2) and two points of three floats (3 to 8). Attachments write the
// points and IModelUpdateStreaks reads them back.
constexpr uint32_t STREAK_EMITTER_WORDS = 9;
constexpr uint32_t STREAK_SEQUENCE_TIME = 0x8;
constexpr uint32_t MTL_OWN_COLOR = 0x1;
constexpr uint32_t MTL_SEQUENCE_TIME = 0x4;
constexpr uint32_t STATE_CLOTHS_FROZEN = 0x8;
// In time units, 100000 to the second, so clouds advance in steps of at least 5 ms.
constexpr int32_t CLOUD_STEP_MIN = 500;
constexpr float GRAVITY = 980;
// These numbers select a table of m_tracks and, in TrackAt, the size of its values, so they must
// stay in step with s_valueBytes.
constexpr unsigned TRACK_COLOR = 0, TRACK_FLOAT = 2, TRACK_BYTE = 3, TRACK_VECTOR = 4;

float Seconds (int32_t units) {
    return (float)units * 0.00001f;
}

MathVec3 Point (const GrMatrix & m, const MathVec3 & p) {
    MathVec3 out;
    GrMatrixTransformPoint(m, &out, p);
    return out;
}

MathVec3 Rotate (const GrMatrix & m, const MathVec3 & v) {
    MathVec3 out;
    GrMatrixRotate(m, &out, v);
    return out;
}

// Returns a reference to the transform's matrix, so code that pushes or translates the world
// transform afterwards has to take a copy first, as IModelEvalAttachments does.
const GrMatrix & World () {
    return *IGrTransformGetMatrix(GR_TRANSFORM_WORLD);
}

// Gives 0 for a null model, which lets a plain slot < WorldSlots(...) test cover both a missing
// graphics model and a slot out of range.
unsigned WorldSlots (HGrModel model) {
    return model ? IGrModelGetWorldToCombined(IGrModelFromHandle(model)).Count() : 0;
}

// A keyed track of a skeleton's tables: its key times and its values.
struct Track {
    // At and Find read key count - 1 or rely on a first key, so a Track must have at least one key
    // before use; TrackAt guarantees that. The readers point into the skeleton's bytes and are
    // valid only while those stay in place.
    uint32_t count = 0;
    RecordReader times, values;

    int32_t Time (uint32_t k) const { return times.At<int32_t>(4ull * k); }
    // The time a track runs at: the main sequence's, or the model clock
    // within the track's span.
    int32_t At (bool sequenceTime, int32_t mainTime) const {
        if (sequenceTime)
            return mainTime;
        // The clock wraps at the distance between the first and last key: with keys from 0 to
        // 4000, a clock of 9000 gives 1000. A single key or equal times have no span, and the
        // early choice of 0 avoids a division by zero.
        const int32_t span = Time(count - 1) - Time(0);
        return span > 0 ? IModelClock() % span : 0;
    }
    // The keys around t and the fraction between them.
    void Find (int32_t t, unsigned * lo, unsigned * hi, float * f) const {
        // A track with one key uses it on both sides, so blending changes nothing. With more keys,
        // hi is inside the track as long as the search gives a lo no higher than count - 2.
        IMdlKeyFindBytes(times.at, count, t, lo, f);
        *hi = count > 1 ? *lo + 1 : *lo;
    }
};

// Track index (1-based, 0 none) of a table; false for none or one past
// the table's bytes.
bool TrackAt (const ModelSkel * skel, unsigned table, uint32_t index, Track * out) {
    static const unsigned s_valueBytes[5] = { 4, 4, 4, 1, 16 };
    if (!index || table >= 5 || index > skel->m_trackCounts[table])
        return false;
    const std::vector<uint8_t> & bytes = skel->m_tracks[table];
    uint64_t at = 0;
    // Tracks vary in length and have no offset table, so finding one means walking over those
    // before it. A track is an 8-byte head with the key count at 4, then the times, then the
    // values: three keys of a byte track take 8 + 5 * 3 = 23 bytes.
    for (uint32_t t = 0; t < skel->m_trackCounts[table]; ++t) {
        if (at + 8 > bytes.size())
            return false;
        // The head must be inside the table before its count is read, and the whole track before
        // it is used or stepped over. Sizes are in 64 bits because a count near the 32-bit limit
        // times 20 would wrap and pass the check.
        const uint32_t m = MdlSpan(bytes).At<uint32_t>(at + 4);
        const uint64_t size = 8 + (4ull + s_valueBytes[table]) * m;
        if (at + size > bytes.size())
            return false;
        if (t + 1 == index) {
            // A track without keys is reported as none, since Track::At would otherwise look up
            // key count - 1 of zero.
            if (!m)
                return false;
            out->count = m;
            out->times = { bytes.data() + at + 8, bytes.data() + at + 8 + 4ull * m };
            out->values = { out->times.end, bytes.data() + at + size };
            return true;
        }
        at += size;
    }
    return false;
}

// The cast to int drops the fraction instead of rounding: 10 to 20 at 0.25 gives 12. With f
// between 0 and 1 the result stays between the two keys.
uint8_t Lerp8 (uint8_t a, uint8_t b, float f) {
    return (uint8_t)(int)((float)a + ((float)b - (float)a) * f);
}

// 0xAARRGGBB of a colour track at t, alpha scaled.
uint32_t IMdlColorKeyEval (const Track & track, int32_t t, float alpha) {
    unsigned lo, hi;
    float f;
    track.Find(t, &lo, &hi, &f);
    // A key stores its bytes as red, green, blue, alpha, while the result has alpha on top and
    // blue at the bottom, so the channels are taken apart and packed again.
    const RecordReader a = MdlRecord(track.values, lo, 4), b = MdlRecord(track.values, hi, 4);
    const uint32_t r = Lerp8(a.At<uint8_t>(0), b.At<uint8_t>(0), f), g = Lerp8(a.At<uint8_t>(1), b.At<uint8_t>(1), f), bl = Lerp8(a.At<uint8_t>(2), b.At<uint8_t>(2), f);
    // The key alpha is blended first and scaled afterwards: keys of 200 and 100 at 0.5 with alpha
    // 0.5 give 75. The scaled value is limited to 255 so that it cannot spill out of the top byte.
    const uint32_t al = (uint32_t)(int)(alpha * ((float)a.At<uint8_t>(3) + ((float)b.At<uint8_t>(3) - (float)a.At<uint8_t>(3)) * f));
    return std::min(al, 255u) << 24 | r << 16 | g << 8 | bl;
}

// The colour of a skeleton's colour track (1-based index): flags 0x4 on
// the main time, else on the model clock; white without colour tracks.
uint32_t IMdlColorTrackEval (const ModelSkel * skel, uint32_t index, uint32_t flags, int32_t mainTime, float alpha) {
    if (!skel->m_trackCounts[TRACK_COLOR])
        return std::min((uint32_t)(int)(alpha * 255), 255u) << 24 | 0xffffff;
    Track track;
    // An index of 0, one past the table or an empty track falls back to white too, but the model's
    // alpha still applies: 0.5 gives 0x7fffffff.
    if (!TrackAt(skel, TRACK_COLOR, index, &track))
        return std::min((uint32_t)(int)(alpha * 255), 255u) << 24 | 0xffffff;
    return IMdlColorKeyEval(track, track.At(flags & MTL_SEQUENCE_TIME, mainTime), alpha);
}

// The material's colour track and flags: a layered row's (unless its
// seventh word turns geoset colours off) or a binary row's.
uint32_t MaterialColorTrack (const ModelGeom * geom, uint32_t material, bool geoset, uint32_t * flags) {
    // Material numbers run through the layered rows of 7 words first and continue in the binary
    // rows of 9. With 3 layered rows, material 5 is binary row 2. A number past both gives track 0
    // and flags 0, which callers take as having no colour track.
    const size_t layered = geom->m_layeredMaterials.size() / 7;
    if (material < layered) {
        const uint32_t * row = &geom->m_layeredMaterials[7 * (size_t)material];
        *flags = row[1];
        // The seventh word matters only for surfaces. Clouds and lightnings pass geoset as false
        // and get the track regardless.
        return geoset && row[6] ? 0 : row[5];
    }
    const size_t b = material - layered;
    if (b < geom->m_binaryMaterials.size() / 9) {
        const uint32_t * row = &geom->m_binaryMaterials[9 * b];
        *flags = row[1];
        return row[5];
    }
    *flags = 0;
    return 0;
}

bool SameName (const std::wstring & a, const std::wstring & b) {
    return StrCmpI(a.c_str(), b.c_str()) == 0;
}

// The files whose records are being built around a permanent spawn.
std::vector<std::wstring> & Spawning () {
    // Works as a stack: IModelSpawnLinkedModel adds the parent's name before it builds a permanent
    // child and removes it right after, so nested builds see the names of the records above them.
    // A push without its pop would block later spawns of that file.
    static std::vector<std::wstring> s_spawning;
    return s_spawning;
}

// Creates the model a spawn event names and links it to its parent by data id. Kinds other than 0
// are ignored, and a file index past the name table is logged and skipped.
void IModelSpawnLinkedModel (IModel * model, const ModelSkel * skel, int32_t time, uint32_t kind, uint32_t file) {
    if (kind != 0)
        return;
    if (file >= skel->m_spawnNames.size()) {
        LogMsg(2, "Model spawn event skipped: model file %u of %u", file, (unsigned)skel->m_spawnNames.size());
        return;
    }
    const std::wstring name = IMdlTexResolveName(skel->m_name.c_str(), skel->m_spawnNames[file].c_str());
    const bool permanent = time == MODEL_SPAWN_PERMANENT;
    if (permanent) {
        // A permanent spawn of the record's own file or of one whose build
        // spawns it would build without end.
        std::vector<std::wstring> & spawning = Spawning();
        // Two tests are needed. The first catches a file that names itself; the second catches
        // longer loops, such as A spawning B while B spawns A: when B is built, A is on the list
        // and its spawn is skipped. Timed spawns are not tested because they do not happen as part
        // of the build.
        if (SameName(name, model->m_skel->m_name) || std::any_of(spawning.begin(), spawning.end(), [&] (const std::wstring & n) { return SameName(n, name); })) {
            LogMsg(2, L"Model spawn skipped: %s spawns itself", name.c_str());
            return;
        }
        spawning.push_back(model->m_skel->m_name);
    }
    const MathVec3 origin = { 0, 0, 0 };
    HModel spawned = ModelCreateAt(name.c_str(), &origin);
    if (permanent)
        Spawning().pop_back();
    // A data id of 0 means there is nothing to link. The handle is closed in either case, after
    // the link has been made. A timed spawn is linked as one-shot, a permanent one without flags.
    if (const uint32_t key = ModelGetDataId(spawned))
        IModelLink(model, key, IModelFromHandle(spawned), permanent ? 0 : MODEL_LINK_ONE_SHOT);
    HandleClose(spawned);
}

// The current world matrix in the slot's space, when the graphics model
// has it.
void InSlotSpace (IModel * model, unsigned slot) {
    if (slot < WorldSlots(model->m_grModel))
        GrTransformLoadModelSlot(model->m_grModel, slot);
}

} // namespace

// Starts the sounds of the sequence row whose times lie in from <= t < to. An event exactly at to
// is left for a following call that starts there, so adjoining ranges play it once: an event at
// 500 is skipped by 400 to 500 and started by 500 to 600.
void IModelFireSoundEvents (IModel * model, int32_t from, int32_t to, const ModelSeqState & state) {
    const ModelSkel * skel = model->m_skel;
    const uint32_t n = skel->m_soundEventCount;
    // The table is n indices of 4 bytes followed by n bodies of 18, so four events need 88 bytes.
    // A negative row means no sequence; it has to be refused before it is compared as unsigned.
    if ((model->m_flags & MODEL_CREATE_NO_SOUNDS) || !n || state.row < 0 || skel->m_soundEvents.size() < (4ull + SOUND_EVENT_BYTES) * n)
        return;
    const RecordReader indices = { skel->m_soundEvents.data(), skel->m_soundEvents.data() + 4ull * n };
    const RecordReader bodies = { indices.end, indices.end + (size_t)SOUND_EVENT_BYTES * n };
    // The events are sorted by row, then by time.
    uint32_t lo = 0, hi = n;
    // Finds the first event of the row. With rows 0, 0, 2, 5 and row 2 the search looks at 2 and
    // then 1, and ends with lo = 2; a row without events ends on a neighbour's, which the loop
    // condition below rejects.
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (indices.At<uint32_t>(4ull * mid) < (uint32_t)state.row)
            lo = mid + 1;
        else
            hi = mid;
    }
    const MdlMatrix34 place = IModelPlacementMatrix(model);
    for (uint32_t e = lo; e < n && indices.At<uint32_t>(4ull * e) == (uint32_t)state.row; ++e) {
        const RecordReader body = MdlRecord(bodies, e, SOUND_EVENT_BYTES);
        const int32_t t = body.At<int32_t>(0);
        // Later events of the row are no earlier than this one, so the loop can stop here. Events
        // before from are merely passed over, since ones in range may follow.
        if (t >= to)
            break;
        if (t < from)
            continue;
        const uint32_t path = body.At<uint32_t>(4);
        if (path >= skel->m_soundPaths.size()) {
            LogMsg(2, "Model sound event skipped: sound %u of %u", path, (unsigned)skel->m_soundPaths.size());
            continue;
        }
        const MathVec3 local = { (float)body.At<int16_t>(12), (float)body.At<int16_t>(14), (float)body.At<int16_t>(16) };
        const float(*m)[4] = place.m;
        // The event's point is in the model's space, and the fourth column of the placement matrix
        // adds the model's position. The untransformed point is what m_eventSounds keeps.
        const SndVector at = { m[0][0] * local.x + m[0][1] * local.y + m[0][2] * local.z + m[0][3], m[1][0] * local.x + m[1][1] * local.y + m[1][2] * local.z + m[1][3], m[2][0] * local.x + m[2][1] * local.y + m[2][2] * local.z + m[2][3] };
        const std::wstring name = IMdlTexResolveName(skel->m_name.c_str(), skel->m_soundPaths[path].c_str());
        const uint32_t flags = SOUND_FLAGS_EVENT | ((model->m_flags & MODEL_CREATE_SOUND_FLAG) ? SOUND_FLAG_CREATION : 0);
        HSound sound = SndPlay3d(name.c_str(), flags, at, body.At<float>(8));
        // A sound that did not start has nothing to move or stop.
        if (!sound)
            continue;
        // The new sound has seen none of the script values set on the model so far, so they are
        // handed over right after it starts.
        for (const ModelScriptValue & v : model->m_scriptValues)
            SndSetScriptValue(sound, v.id, v.value);
        model->m_eventSounds.push_back({ sound, local });
        model->m_flags |= MODEL_FLAG_SOUNDS;
    }
}

void IModelFireSpawnEvents (IModel * model, int32_t from, int32_t to, const ModelSeqState & state) {
    // The events come from the skeleton that IMdlSeqSkeleton gives for this state, which is also
    // the one whose name table resolves the file index.
    const ModelSkel * skel = IMdlSeqSkeleton(model->m_skel, state);
    const std::vector<int32_t> & times = skel->m_spawnTimes;
    const size_t n = std::min(times.size(), skel->m_spawnEvents.size() / 2);
    // Relies on the times being sorted: lower_bound finds the first event not before from, and the
    // loop stops at the first one at or past to. As with sounds, the range includes from and
    // leaves out to. The row count n is limited to the shorter of the two tables.
    for (size_t e = (size_t)(std::lower_bound(times.begin(), times.begin() + (ptrdiff_t)n, from) - times.begin()); e < n && times[e] < to; ++e)
        IModelSpawnLinkedModel(model, skel, times[e], skel->m_spawnEvents[2 * e], skel->m_spawnEvents[2 * e + 1]);
}

void IModelSpawnPermanent (IModel * model) {
    const ModelSkel * skel = model->m_skel;
    const size_t n = std::min(skel->m_spawnTimes.size(), skel->m_spawnEvents.size() / 2);
    // Looks at the last row alone, where a permanent spawn is expected after the timed ones, so at
    // most one permanent model is created per call.
    if (n && skel->m_spawnTimes[n - 1] == MODEL_SPAWN_PERMANENT)
        IModelSpawnLinkedModel(model, skel, MODEL_SPAWN_PERMANENT, skel->m_spawnEvents[2 * (n - 1)], skel->m_spawnEvents[2 * (n - 1) + 1]);
}

void IModelLightAtBone (IModel * model, unsigned * light) {
    // The counter moves on before any check, so a light that is absent still uses up its number
    // and the following calls stay matched to their rows.
    const unsigned l = (*light)++;
    // A bone past the geometry's lights carries none.
    if (l >= model->m_lights.size() || 28ull * l + 28 > model->m_geom->m_lights.size() || !model->m_lights[l])
        return;
    const RecordReader r = MdlRecord(MdlSpan(model->m_geom->m_lights), l, 28);
    const MathVec3 v = r.At<MathVec3>(16);
    // A kind of 1 is a light with a position, so its vector is transformed as a point. Any other
    // kind is given a direction, which is only rotated.
    if (r.At<uint8_t>(0) == 1)
        GrLightSetPosition(model->m_lights[l], Point(World(), v), false);
    else
        GrLightSetDirection(model->m_lights[l], Rotate(World(), v), false);
}

// Places what hangs on the next count attachment points under the current world matrix. The three
// cursors belong to the caller and only move forward through the tables, so points must be visited
// in table order and the same cursors passed from call to call. The positions stored here are read
// by the lightning and streak updates, which therefore have to come later in a frame.
void IModelEvalAttachments (IModel * model, unsigned count, unsigned * attach, unsigned * emitter, unsigned * streak) {
    const ModelSkel * skel = model->m_skel;
    const ModelGeom * geom = model->m_geom;
    // A copy, because the loop pushes and translates the world transform while it still needs the
    // matrix the call began with.
    const GrMatrix current = World();
    const unsigned emitters = (unsigned)std::min(model->m_emitters.size(), geom->m_cloudEmitters.size() / EMITTER_BYTES);
    const unsigned streaks = (unsigned)std::min<size_t>(model->m_streakEmitters.size() / STREAK_EMITTER_WORDS, geom->m_streakEmitterCount);
    const RecordReader streakRows = MdlSpan(geom->m_streaks, (size_t)STREAK_BYTES * geom->m_streakCount);
    for (unsigned k = 0; k < count; ++k) {
        const unsigned a = (*attach)++;
        if (a >= model->m_actionPoints.size() || 24ull * a + 24 > skel->m_attachments.size())
            continue;
        const RecordReader point = MdlRecord(MdlSpan(skel->m_attachments), a, 24);
        const MathVec3 local = point.At<MathVec3>(4);
        ModelAttachRow & row = model->m_actionPoints[a];
        const MathVec3 at = Point(current, local);
        if (row.links) {
            for (IModel * link : *row.links) {
                // A model that is only placed gets its position and axes in world space and is
                // marked dirty; its impostor is moved along with it. In its own space forward is
                // +y and up is -z.
                if (link->m_flags & MODEL_FLAG_PLACED_ONLY) {
                    link->m_position = at;
                    link->m_forward = Rotate(current, { 0, 1, 0 });
                    link->m_up = Rotate(current, { 0, 0, -1 });
                    link->m_flags |= MODEL_FLAG_DIRTY | MODEL_FLAG_ORIENTED;
                    IMdlImpostorSetPosition(link->m_impostorId, at, link->m_forward, link->m_up);
                    continue;
                }
                // Other linked models get a whole transform in slot 0, with the world matrix moved
                // to the point and restored afterwards. Their m_position holds the point's local
                // coordinates, not the world position.
                GrTransformPush(GR_TRANSFORM_WORLD);
                GrTransformTranslate(GR_TRANSFORM_WORLD, local);
                if (WorldSlots(link->m_grModel))
                    GrModelSetTransform(link->m_grModel, 0);
                GrTransformPop(GR_TRANSFORM_WORLD, 1);
                link->m_position = local;
            }
        }
        row.position = at;
        row.key = point.At<uint32_t>(0);
        // The cloud emitters at this point, in the order the loader sorted
        // them by point; one naming a point no bone has stays behind.
        while (*emitter < emitters && MdlSpan(geom->m_cloudEmitters).At<uint32_t>(EMITTER_BYTES * *emitter + 16) < a)
            ++*emitter;
        for (; *emitter < emitters && MdlSpan(geom->m_cloudEmitters).At<uint32_t>(EMITTER_BYTES * *emitter + 16) == a; ++*emitter) {
            const unsigned e = *emitter;
            if (model->m_emitters[e] == GR_CLOUD_INVALID || e >= geom->m_emitterCloud.size())
                continue;
            // m_clouds holds only the clouds that were built, and m_cloudRecords gives the file
            // record of each entry in the same order. The position of the record in one is
            // therefore the index into the other.
            auto built = std::find(model->m_cloudRecords.begin(), model->m_cloudRecords.end(), (uint32_t)geom->m_emitterCloud[e]);
            if (built == model->m_cloudRecords.end())
                continue;
            const uint32_t record = *built;
            // A cloud row with a number of 0 or more at offset 4 has its emitters expressed in the
            // space of slot 0; a negative one, or a row outside the table, uses the slot after the
            // last bone.
            const bool bound = CLOUD_BYTES * (record + 1ull) <= geom->m_clouds.size() && MdlSpan(geom->m_clouds).At<int32_t>(CLOUD_BYTES * record + 4) >= 0;
            GrTransformPush(GR_TRANSFORM_WORLD);
            GrTransformTranslate(GR_TRANSFORM_WORLD, local);
            InSlotSpace(model, bound ? 0 : geom->m_boneCount);
            GrCloudSetEmitterTransform(model->m_clouds[(size_t)(built - model->m_cloudRecords.begin())].cloud, model->m_emitters[e]);
            GrTransformPop(GR_TRANSFORM_WORLD, 1);
        }
        // The same forward merge as for the cloud emitters: rows naming an earlier point are
        // passed, then those naming this one are handled. It works only while the rows are sorted
        // by the point at offset 12.
        while (*streak < streaks && streakRows.At<uint32_t>((size_t)STREAK_EMITTER_BYTES * *streak + 12) < a)
            ++*streak;
        for (; *streak < streaks && streakRows.At<uint32_t>((size_t)STREAK_EMITTER_BYTES * *streak + 12) == a; ++*streak) {
            const RecordReader r = MdlRecord(streakRows, *streak, STREAK_EMITTER_BYTES);
            const MathVec3 p[2] = { Point(current, r.At<MathVec3>(44)), Point(current, r.At<MathVec3>(56)) };
            // The two edge points go as raw float bits into words 3 to 8, since the vector holds
            // 32-bit integers.
            memcpy(&model->m_streakEmitters[STREAK_EMITTER_WORDS * *streak + 3], p, sizeof(p));
        }
        row.direction = Rotate(current, { 0, 1, 0 });
    }
}

// Takes the final cursors of IModelEvalAttachments. A cursor short of the table means that the
// remaining emitters name points no bone reached: 3 of 5 is reported as 2 of 5 at no bone. The
// inner minimum keeps the unsigned subtraction from wrapping.
void IModelCheckEmitters (IModel * model, unsigned emitters, unsigned streaks) {
    const size_t wanted = std::min(model->m_emitters.size(), model->m_geom->m_cloudEmitters.size() / EMITTER_BYTES);
    const size_t wantedStreaks = std::min<size_t>(model->m_streakEmitters.size() / STREAK_EMITTER_WORDS, model->m_geom->m_streakEmitterCount);
    if (emitters < wanted || streaks < wantedStreaks)
        LogMsgThrottled(2, __FILE__, __LINE__, L"%s: %u of %u particle and %u of %u streak emitters at no bone", model->m_skel->m_name.c_str(), (unsigned)(wanted - std::min<size_t>(emitters, wanted)), (unsigned)wanted, (unsigned)(wantedStreaks - std::min<size_t>(streaks, wantedStreaks)), (unsigned)wantedStreaks);
}

void IModelUpdateSubmodelColors (IModel * model) {
    if (!(model->m_flags & (MODEL_FLAG_RECOLOR | MODEL_FLAG_COLOR_TRACKS)) || !model->m_grModel)
        return;
    // Read before the flag is cleared below, since the choice between constant colour and no
    // change depends on it. The flag is cleared even for fixed materials, so their request does
    // not stay pending.
    const bool alphaChanged = model->m_flags & MODEL_FLAG_RECOLOR;
    // The constant colour serves a recolour only: a model whose colour
    // tracks run every frame does not make it every frame.
    auto byte = [] (float v) { return (uint32_t)(uint8_t)(int)(v * 255); };
    const float * c = model->m_constants[3];
    const uint32_t constant = alphaChanged ? model->m_appliedAlpha << 24 | byte(c[0]) << 16 | byte(c[1]) << 8 | byte(c[2]) : 0;
    model->m_flags &= ~MODEL_FLAG_RECOLOR;
    if (model->m_flags & MODEL_FLAG_FIXED_MATERIALS)
        return;
    const float f = (float)model->m_appliedAlpha / 255;
    const ModelSkel * skel = IMdlSeqSkeleton(model->m_skel, model->m_mainSeq);
    const int32_t t = model->m_mainSeq.time;
    const unsigned * n = model->m_groupCounts;
    const unsigned submodels = std::min<unsigned>(n[0] + n[1] + n[2] + n[3], (unsigned)model->m_submodelMtls.size());
    for (unsigned s = 0; s < submodels; ++s) {
        // Geosets and cloths take their material's track; clouds and
        // lightnings too, unless they colour themselves.
        const bool surface = s < n[0] || (s >= n[0] + n[1] && s < n[0] + n[1] + n[2]);
        uint32_t flags;
        const uint32_t track = MaterialColorTrack(model->m_geom, model->m_submodelMtls[s], surface, &flags);
        if (!surface && (flags & MTL_OWN_COLOR))
            continue;
        uint32_t color;
        // A track is evaluated whenever the function runs, the constant is applied only on a
        // recolour, and otherwise the submodel keeps the colour it has.
        if (track)
            color = IMdlColorTrackEval(skel, track, flags, t, f);
        else if (alphaChanged)
            color = constant;
        else
            continue;
        GrModelSetSubmodelColor(model->m_grModel, s, &color);
    }
}

// Works in two passes: first each constant row is evaluated once into s_values, then the submodels
// pick up the rows their materials bind, so a row shared by several materials is not evaluated
// again.
void IModelUpdateMaterialAnims (IModel * model) {
    if (!(model->m_flags & MODEL_FLAG_CONSTANT_ANIMATION) || !model->m_grModel)
        return;
    const ModelGeom * geom = model->m_geom;
    const ModelSkel * skel = IMdlSeqSkeleton(model->m_skel, model->m_mainSeq);
    const int32_t mainTime = model->m_mainSeq.time;
    const std::vector<uint32_t> & rows = geom->m_constantRows;
    const size_t rowCount = rows.size() / 5;
    // The rows' values, kept from frame to frame.
    static std::vector<float> s_values;
    // Clearing first matters because the buffer is reused: a row whose track cannot be found then
    // gives zeros instead of the values of an earlier model.
    s_values.assign(4 * rowCount, 0.0f);
    for (size_t r = 0; r < rowCount; ++r) {
        const uint32_t flags = rows[5 * r], index = rows[5 * r + 2];
        // Both bits are tested together before either alone, or 0x6 would be taken for a float
        // track. Flags 0x7 thus mean a byte track on the sequence time, and 0x1 a vector track on
        // the same time.
        const unsigned table = (flags & 0x6) == 0x6 ? TRACK_BYTE : (flags & 0x2) ? TRACK_FLOAT
            : (flags & 0x4)                                                      ? TRACK_COLOR
                                                                                 : TRACK_VECTOR;
        Track track;
        if (!TrackAt(skel, table, index, &track))
            continue;
        unsigned lo, hi;
        float x;
        track.Find(track.At(flags & 0x1, mainTime), &lo, &hi, &x);
        float * out = &s_values[4 * r];
        auto mix = [x] (float a, float b) { return a + (b - a) * x; };
        switch (table) {
            case TRACK_BYTE:
                // Byte and float tracks spread their single value over the four components. Bytes
                // are scaled to 0 to 1, so 51 becomes 0.2.
                out[0] = out[1] = out[2] = out[3] = mix(track.values.At<uint8_t>(lo), track.values.At<uint8_t>(hi)) / 255;
                break;
            case TRACK_FLOAT:
                out[0] = out[1] = out[2] = out[3] = mix(track.values.At<float>(4ull * lo), track.values.At<float>(4ull * hi));
                break;
            case TRACK_COLOR:
                for (int k = 0; k < 4; ++k)
                    out[k] = mix(track.values.At<uint8_t>(4ull * lo + k), track.values.At<uint8_t>(4ull * hi + k)) / 255;
                break;
            default:
                for (int k = 0; k < 4; ++k)
                    out[k] = mix(track.values.At<float>(16ull * lo + 4 * k), track.values.At<float>(16ull * hi + 4 * k));
                break;
        }
    }
    const IMdlTexMtlSet * set = model->m_iOpaqueMtls;
    // The alpha materials replace the opaque ones while the model is faded, unless its materials
    // are fixed or it has no alpha set. Bindings must come from the set in use, as constFirst and
    // constEnd index that set's own list.
    if (!(model->m_flags & MODEL_FLAG_FIXED_MATERIALS) && model->m_appliedAlpha < 255 && model->m_iAlphaMtls)
        set = model->m_iAlphaMtls;
    if (!set)
        return;
    const unsigned submodels = IGrModelGetSubmodelCount(IGrModelFromHandle(model->m_grModel));
    for (unsigned s = 0; s < submodels && s < model->m_submodelMtls.size(); ++s) {
        const uint32_t m = model->m_submodelMtls[s];
        if (m >= set->constFirst.size() || m >= set->constEnd.size())
            continue;
        for (uint32_t b = set->constFirst[m]; b < set->constEnd[m] && b < set->constBindings.size(); ++b) {
            const uint32_t r = set->constBindings[b];
            if (r >= rowCount)
                continue;
            uint32_t values[4];
            // The constant is passed as words, so the float bits are copied unchanged instead of
            // being converted to integers.
            memcpy(values, &s_values[4ull * r], sizeof(values));
            GrModelSetConstant(model->m_grModel, s, rows[5 * r + 3], values);
        }
    }
}

bool IModelUpdateClouds (IModel * model, int32_t units) {
    model->m_cloudStep += units;
    // Short frames are saved up: three of 200 units do nothing twice and then advance the clouds
    // by 600, that is 0.006 s. Returning true in between tells the caller that the clouds are not
    // finished, although nothing was checked.
    if (model->m_cloudStep < CLOUD_STEP_MIN)
        return true;
    const ModelGeom * geom = model->m_geom;
    const float dt = Seconds(model->m_cloudStep);
    model->m_cloudStep = 0;
    const bool dying = model->m_flags & MODEL_FLAG_DYING;
    bool any = false;
    // The emitters' active words of one cloud, kept from frame to frame.
    static std::vector<uint32_t> s_active;
    for (size_t c = 0; c < model->m_clouds.size(); ++c) {
        const ModelCloudEntry & entry = model->m_clouds[c];
        const uint32_t record = model->m_cloudRecords[c];
        s_active.clear();
        for (size_t e = 0; e < geom->m_emitterCloud.size() && e < model->m_emitters.size() && EMITTER_BYTES * (e + 1) <= geom->m_cloudEmitters.size(); ++e) {
            if (geom->m_emitterCloud[e] != record || model->m_emitters[e] == GR_CLOUD_INVALID)
                continue;
            const uint32_t point = MdlSpan(geom->m_cloudEmitters).At<uint32_t>(EMITTER_BYTES * e + 16);
            // A point outside the attachment rows cannot be switched off, so its emitter counts as
            // active.
            const bool rowActive = point >= model->m_actionPoints.size() || model->m_actionPoints[point].active;
            // A dying record's particles die out; it makes no more.
            const uint32_t on = !dying && entry.active && rowActive;
            const uint32_t index = model->m_emitters[e];
            // The words are indexed by the cloud's emitter number, not by file order, so gaps are
            // filled with 0 and those emitters stay off.
            if (s_active.size() <= index)
                s_active.resize(index + 1, 0);
            s_active[index] = on;
            any = any || on;
        }
        // The update runs even when no emitter is on, so that particles already made can live out
        // their time. The result is false once no emitter is on and no cloud reports anything
        // left.
        if (GrCloudUpdate(entry.cloud, dt, 0, (unsigned)s_active.size(), s_active.data()))
            any = true;
    }
    return any;
}

void IModelUpdateCloths (IModel * model, int32_t units, bool switchFreeze) {
    if (model->m_iCloths.empty() || !model->m_grModel)
        return;
    const uint32_t level = model->m_stateFlags & MODEL_STATE_DETAIL_MASK;
    const bool reduced = level == 2 || level == 4;
    // The detail changes only when the caller allows it and the wanted state differs from the
    // stored bit, so the flip below brings the bit back in line and the cloths are not reset every
    // frame.
    if (switchFreeze && reduced != ((model->m_stateFlags & STATE_CLOTHS_FROZEN) != 0)) {
        for (HGrCloth cloth : model->m_iCloths)
            GrClothSetLod(cloth, reduced ? 1 : 0);
        model->m_stateFlags ^= STATE_CLOTHS_FROZEN;
    }
    const MathVec3 & wind = IModelClothWind();
    // Cloths come after the geosets and clouds in the submodel order; cloth k draws as submodel
    // first + k.
    const unsigned first = model->m_groupCounts[0] + model->m_groupCounts[1];
    for (size_t k = 0; k < model->m_iCloths.size() && k < model->m_clothParams.size(); ++k) {
        const float m = model->m_clothParams[k].first;
        // The first parameter divides the wind and multiplies the pull along +z, which is down
        // here: with 2, a wind of 10 becomes 5 and gravity 1960.
        const MathVec3 force = { wind.x / m, wind.y / m, wind.z / m + GRAVITY * m };
        GrClothUpdate(model->m_iCloths[k], Seconds(units), model->m_clothParams[k].second, model->m_grModel, first + (unsigned)k, force, m);
    }
}

void IModelUpdateLightnings (IModel * model, int32_t units) {
    const ModelGeom * geom = model->m_geom;
    if (model->m_iLightnings.empty())
        return;
    // Constant slots 1 and 2 in the model's space: by the inverse of the
    // world matrix the update placed the model with.
    GrMatrix inverse = World();
    // The cheaper orthogonal inverse does not hold for a matrix with uneven scale or shear, so
    // those take the general one.
    if (inverse.flags & (GR_MATRIX_NON_UNIFORM_SCALE | GR_MATRIX_SHEAR))
        GrMatrixInvert(&inverse);
    else
        GrMatrixInvertOrthogonal(&inverse);
    const MathVec3 sourceConstant = Point(inverse, { model->m_constants[1][0], model->m_constants[1][1], model->m_constants[1][2] });
    const MathVec3 targetConstant = Point(inverse, { model->m_constants[2][0], model->m_constants[2][1], model->m_constants[2][2] });
    auto shape = [] (uint32_t kind) { return kind <= GR_LIGHTNING_BALL ? kind : GR_LIGHTNING_RING; };
    // The table holds the lightning rows, then the sources of every lightning, then the targets,
    // so the targets' start needs the sum of the source counts. Two lightnings with three sources
    // together have sources at 96 and targets at 96 + 72 = 168.
    uint64_t sourceCount = 0;
    for (uint32_t i = 0; i < geom->m_lightningCount; ++i)
        sourceCount += MdlSpan(geom->m_lightnings).At<uint32_t>((size_t)LIGHTNING_BYTES * i + 40);
    const RecordReader lightnings = MdlSpan(geom->m_lightnings);
    uint64_t sources = (uint64_t)LIGHTNING_BYTES * geom->m_lightningCount;
    uint64_t targets = sources + LIGHTNING_SOURCE_BYTES * sourceCount;
    size_t end = 0, built = 0;
    for (uint32_t i = 0; i < geom->m_lightningCount && built < model->m_iLightnings.size(); ++i) {
        const RecordReader r = MdlRecord(lightnings, i, LIGHTNING_BYTES);
        const uint32_t flags = r.At<uint32_t>(0), ownSources = r.At<uint32_t>(40), ownTargets = r.At<uint32_t>(44);
        const uint64_t ownSourceRows = sources, ownTargetRows = targets;
        const size_t ends = end;
        // The cursors move on before the lightning is checked, because one that was not built
        // still owns rows and entries in m_lightningEnds. Skipping it earlier would give its ends
        // to the next one.
        sources += LIGHTNING_SOURCE_BYTES * (uint64_t)ownSources;
        targets += LIGHTNING_TARGET_BYTES * (uint64_t)ownTargets;
        end += (size_t)ownSources + ownTargets;
        // The built lightnings keep their file order, so comparing the next built record with i is
        // enough to tell whether this row has a lightning.
        if (built >= model->m_lightningRecords.size() || model->m_lightningRecords[built] != i || end > model->m_lightningEnds.size())
            continue;
        HGrLightning lightning = model->m_iLightnings[built++];
        uint32_t sourceMask = 0, targetMask = 0;
        for (uint32_t k = 0; k < ownSources; ++k) {
            const RecordReader q = MdlBytesAt(lightnings, ownSourceRows + LIGHTNING_SOURCE_BYTES * k, LIGHTNING_SOURCE_BYTES);
            const uint32_t index = model->m_lightningEnds[ends + k];
            const uint32_t point = q.At<uint32_t>(0);
            if (index == GR_LIGHTNING_INVALID || point >= model->m_actionPoints.size())
                continue;
            const ModelAttachRow & row = model->m_actionPoints[point];
            const MathVec3 at = (flags & LIGHTNING_SOURCE_CONSTANT) ? sourceConstant : row.position;
            GrLightningSetSource(lightning, index, shape(q.At<uint32_t>(4)), q.At<float>(8), { q.At<float>(12), q.At<float>(16) }, at, q.At<uint32_t>(20));
            // An end at an inactive point is still moved but left out of the mask. The mask has 32
            // bits, and the test avoids a shift by 32 or more, which C++ leaves undefined.
            if (row.active && index < 32)
                sourceMask |= 1u << index;
        }
        for (uint32_t k = 0; k < ownTargets; ++k) {
            const RecordReader q = MdlBytesAt(lightnings, ownTargetRows + LIGHTNING_TARGET_BYTES * k, LIGHTNING_TARGET_BYTES);
            // The ends of a lightning are stored with its sources first, so its targets start
            // ownSources entries later.
            const uint32_t index = model->m_lightningEnds[ends + ownSources + k];
            const uint32_t point = q.At<uint32_t>(0);
            if (index == GR_LIGHTNING_INVALID || point >= model->m_actionPoints.size())
                continue;
            const ModelAttachRow & row = model->m_actionPoints[point];
            MathVec3 at = (flags & LIGHTNING_SOURCE_CONSTANT) ? targetConstant : row.position;
            // Replaces the height alone, so a target can follow its attachment point sideways
            // while its z comes from constant slot 2.
            if (flags & LIGHTNING_TARGET_HEIGHT)
                at.z = targetConstant.z;
            GrLightningSetTarget(lightning, index, shape(q.At<uint32_t>(4)), { q.At<float>(8), q.At<float>(12) }, at);
            if (row.active && index < 32)
                targetMask |= 1u << index;
        }
        (void)GrLightningUpdate(lightning, Seconds(units), sourceMask, targetMask);
    }
}

void IModelUpdateStreaks (IModel * model, int32_t units) {
    const ModelGeom * geom = model->m_geom;
    if (model->m_streaks.empty())
        return;
    const RecordReader rows = MdlSpan(geom->m_streaks, (size_t)STREAK_BYTES * geom->m_streakCount);
    const size_t count = std::min<size_t>(model->m_streakEmitters.size() / STREAK_EMITTER_WORDS, geom->m_streakEmitterCount);
    const float f = (float)model->m_appliedAlpha / 255;
    for (size_t e = 0; e < count; ++e) {
        const uint32_t * words = &model->m_streakEmitters[STREAK_EMITTER_WORDS * e];
        if (words[1] == GR_STREAK_INVALID || words[2] >= model->m_streaks.size())
            continue;
        HGrStreak streak = model->m_streaks[words[2]];
        const RecordReader r = MdlRecord(rows, e, STREAK_EMITTER_BYTES);
        const uint32_t record = r.At<uint32_t>(4);
        // Into the space of the streak's transform slot.
        const int32_t bone = MdlSpan(geom->m_streaks).At<int32_t>((size_t)STREAK_BYTES * record + 8);
        // A streak without a bone uses the slot after the last bone. If the graphics model lacks
        // the slot, the inverse stays the identity and the points pass through unchanged.
        const unsigned slot = bone < 0 ? geom->m_boneCount : (unsigned)bone;
        GrMatrix inverse;
        GrMatrixIdentity(&inverse);
        if (slot < WorldSlots(model->m_grModel)) {
            inverse = *IGrModelGetWorldTransform(IGrModelFromHandle(model->m_grModel), slot);
            if (inverse.flags & (GR_MATRIX_NON_UNIFORM_SCALE | GR_MATRIX_SHEAR))
                GrMatrixInvert(&inverse);
            else
                GrMatrixInvertOrthogonal(&inverse);
        }
        MathVec3 points[2];
        memcpy(points, &words[3], sizeof(points));
        // The two attachment positions and the two edge points were stored by
        // IModelEvalAttachments under the bones' matrices, so this update has to follow it.
        const MathVec3 rowA = model->m_actionPoints[r.At<uint32_t>(12)].position, rowB = model->m_actionPoints[r.At<uint32_t>(16)].position;
        GrStreakUpdateEmitter(streak, words[1], Seconds(units), Point(inverse, rowA), Point(inverse, points[0]), Point(inverse, rowB), Point(inverse, points[1]));
        // Word 0 is a 1-based colour track. Without one, or when the current skeleton lacks it,
        // the emitter's colour is not touched.
        if (words[0]) {
            const uint32_t flags = r.At<uint32_t>(0);
            Track track;
            if (TrackAt(IMdlSeqSkeleton(model->m_skel, model->m_mainSeq), TRACK_COLOR, words[0], &track))
                GrStreakSetEmitterColor(streak, words[1], IMdlColorKeyEval(track, track.At(flags & STREAK_SEQUENCE_TIME, model->m_mainSeq.time), f));
        }
    }
    // Bounds are taken after the emitter loop because several emitters may feed the same streak.
    for (HGrStreak s : model->m_streaks)
        GrStreakUpdateBounds(s);
}

void IModelUpdateLightAnims (IModel * model, int32_t time) {
    const ModelGeom * geom = model->m_geom;
    const std::vector<uint8_t> & bytes = geom->m_lightAnimations;
    uint64_t at = 0;
    for (uint32_t a = 0; a < geom->m_lightAnimationCount && at + 24 <= bytes.size(); ++a) {
        const RecordReader h = MdlSpan(bytes, at);
        const uint32_t id = h.At<uint32_t>(0);
        const uint32_t k[4] = { h.At<uint32_t>(8), h.At<uint32_t>(12), h.At<uint32_t>(16), h.At<uint32_t>(20) };
        // An animation is a 24-byte head with four key counts, then colour keys of 7 bytes (time
        // and three channels) and three scalar tracks of 8 bytes a key. Counts {2, 0, 3, 0} give
        // 24 + 14 + 24 = 62. If it overruns the table, the walk ends, as the next start is
        // unknown.
        const uint64_t size = 24 + 7ull * k[0] + 8ull * (k[1] + k[2] + k[3]);
        if (at + size > bytes.size())
            break;
        // Moves to the next animation before the light is checked, so skipping one does not stall
        // the walk.
        at += size;
        // Light numbers are 1-based; one the geometry lacks is skipped.
        if (!id || id > model->m_lights.size() || 28ull * id > geom->m_lights.size() || !model->m_lights[id - 1])
            continue;
        const RecordReader light = MdlRecord(MdlSpan(geom->m_lights), id - 1, 28);
        // The geometry's own light supplies the starting values, and a track without keys leaves
        // its value at that.
        uint8_t color[3] = { light.At<uint8_t>(1), light.At<uint8_t>(2), light.At<uint8_t>(3) };
        float values[3] = { light.At<float>(4), light.At<float>(8), light.At<float>(12) };
        uint64_t track = 24;
        if (k[0]) {
            unsigned lo;
            float f;
            IMdlKeyFindBytes(h.at + track, k[0], time, &lo, &f);
            const unsigned hi = k[0] > 1 ? lo + 1 : lo;
            const uint64_t v = track + 4ull * k[0];
            for (int c = 0; c < 3; ++c)
                color[c] = Lerp8(h.At<uint8_t>(v + 3ull * lo + c), h.At<uint8_t>(v + 3ull * hi + c), f);
        }
        // The offset is advanced by the track's whole length even when it is empty, where that
        // adds nothing, so the following track is found for any mix of counts.
        track += 7ull * k[0];
        for (int t = 0; t < 3; ++t) {
            const unsigned n = k[1 + t];
            if (n) {
                unsigned lo;
                float f;
                IMdlKeyFindBytes(h.at + track, n, time, &lo, &f);
                const unsigned hi = n > 1 ? lo + 1 : lo;
                const uint64_t v = track + 4ull * n;
                const float x = h.At<float>(v + 4ull * lo), y = h.At<float>(v + 4ull * hi);
                values[t] = x + (y - x) * f;
            }
            track += 8ull * n;
        }
        HGrLight l = model->m_lights[id - 1];
        GrLightSetColor(l, color, values[0]);
        // A zero third value leaves the light's range as it is.
        if (values[2] != 0)
            GrLightSetRange(l, values[1], values[2]);
    }
}

// Returns the longest cloud life found in the model and, through its attachment links, in the
// models below it. With stop false this is a pure query. With stop true it also marks the models
// as dying, which makes IModelUpdateClouds turn their emitters off; passing false later does not
// undo that.
float IModelStopEmitting (IModel * model, bool stop) {
    if (stop)
        model->m_flags |= MODEL_FLAG_DYING;
    float longest = 0;
    for (const ModelCloudEntry & c : model->m_clouds)
        longest = std::max(longest, GrCloudGetLife(c.cloud));
    for (const ModelAttachRow & row : model->m_actionPoints) {
        if (!row.links)
            continue;
        for (IModel * link : *row.links)
            longest = std::max(longest, IModelStopEmitting(link, stop));
    }
    return longest;
}

float ModelStopEmitting (HModel model, uint32_t stop) {
    return IModelStopEmitting(IModelFromHandle(model), stop != 0);
}

float ModelStopEmitting (HModel model) {
    return ModelStopEmitting(model, 1);
}
