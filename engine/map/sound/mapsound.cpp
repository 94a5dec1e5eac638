/*
 * Turns a map's sound chunk into one global record and a list of emitter records, and on each
 * update turns the listener's position into weights and the weights into playing sounds.
 * MapSoundUpdate advances both mixers' stamps, adds weights under emitter keys, then lets
 * MapSoundMixerUpdate start, level or close the handles; an entry whose stamp lags behind was not
 * added this time and is dropped. The records hold references in one name pool shared by every
 * MapSound, while mixer entries only borrow the pointers, so a name must stay in its record as
 * long as an entry may use it.
 */
#include "engine/map/sound/mapsound.h"

#include "engine/map/map.h"
#include "engine/map/services/mschunk.h"
#include "engine/map/services/namepool.h"

#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "base/services/recread.h"

#include <algorithm>
#include <new>

namespace {

// Two 16-bit name indices and five 32-bit values: 2 * 2 + 5 * 4 = 24.
constexpr unsigned EMITTER_BYTES = 24;
constexpr uint16_t NAME_NONE = 0xFFFF;

MapNamePool & NamePool () {
    static MapNamePool s_pool;
    return s_pool;
}

// A pooled name of the dependency list; false for an index past it.
bool ResolveName (const TArray<const wchar_t *> & names, uint16_t index, const wchar_t ** name) {
    // Tested before the bounds check, which would otherwise refuse 0xFFFF as an index past the
    // list. An absent name is a success with a null pointer.
    if (index == NAME_NONE) {
        *name = nullptr;
        return true;
    }
    if (index >= names.Count())
        return false;
    *name = MapNamePoolAcquire(&NamePool(), names[index]);
    return true;
}

// Clearing the pointers keeps a later call on the same record from giving up the same reference
// twice.
void ReleaseNames (MapSoundRecord * record) {
    MapNamePoolRelease(&NamePool(), record->ambient);
    MapNamePoolRelease(&NamePool(), record->music);
    record->ambient = nullptr;
    record->music = nullptr;
}

// A failure may leave the sound half filled. Names already acquired then sit in its records, and
// the caller gives them back by destroying the sound.
bool Import (MapSound * sound, unsigned bytes, const uint8_t * at, const TArray<const wchar_t *> & names) {
    RecordReader r = { at, at + bytes };
    uint32_t signature, version;
    if (!r.U32(&signature) || !r.U32(&version) || signature != MAPSOUND_CHUNK_SIGNATURE || version != MAPSOUND_CHUNK_VERSION)
        return false;
    uint16_t ambient, music, count;
    if (!MsChunkRead(MAP_STAGE_STRIP, &r.at, r.end, 0, nullptr) || !r.U16(&ambient) || !r.U16(&music))
        return false;
    if (!ResolveName(names, ambient, &sound->global.ambient) || !ResolveName(names, music, &sound->global.music))
        return false;
    if (!MsChunkRead(MAP_STAGE_STRIP, &r.at, r.end, 1, nullptr) || !r.U16(&count))
        return false;
    sound->emitters.ArrayGrow(count, 0);
    for (unsigned i = 0; i < count; ++i) {
        // An emitter: its names, its place and its inner, outer and middle ranges.
        RecordReader e;
        // Carving out all 24 bytes first leaves r at the next emitter even when this one is
        // skipped below, and it means the reads from e cannot run short, so their results are not
        // tested.
        if (!r.Take(EMITTER_BYTES, &e))
            return false;
        uint32_t x = 0, y = 0, innerRange = 0, outerRange = 0, midRange = 0;
        e.U16(&ambient);
        e.U16(&music);
        e.U32(&x);
        e.U32(&y);
        e.U32(&innerRange);
        e.U32(&outerRange);
        // The chunk stores the middle range last, after the outer one.
        e.U32(&midRange);
        const float inner = (float)innerRange;
        const float outer = (float)outerRange;
        const float mid = (float)midRange;
        // Kept emitters satisfy 0 < inner <= mid <= outer. A bad one is skipped before its names
        // are resolved, so it takes no references, and the emitters after it move down one index.
        if (inner == 0.0f || inner > mid || mid > outer)
            continue;
        MapSoundRecord rec = {};
        // Coordinates are signed: 0xFFFFFFF6 becomes -10, not a huge positive number.
        rec.x = (float)(int32_t)x;
        rec.y = (float)(int32_t)y;
        // Squares are stored so that updates can compare them with a squared distance and need no
        // square root.
        rec.innerSq = inner * inner;
        rec.midSq = mid * mid;
        rec.outerSq = outer * outer;
        if (!ResolveName(names, ambient, &rec.ambient))
            return false;
        if (!ResolveName(names, music, &rec.music)) {
            // The record is not in the emitter list yet, so destroying the sound would not reach
            // its ambient reference.
            ReleaseNames(&rec);
            return false;
        }
        sound->emitters.ArrayAdd(rec);
    }
    return MsChunkRead(MAP_STAGE_STRIP, &r.at, r.end, 255, nullptr);
}

// The stop needs the handle, so it comes before the close; the null afterwards marks the entry as
// silent.
void CloseEntry (MapSoundMixerEntry & entry, unsigned fadeMs) {
    if (entry.sound) {
        SndStop(entry.sound, fadeMs);
        HandleClose(entry.sound);
        entry.sound = nullptr;
    }
}

// Whether candidate c at squared distance a takes the music from winner q
// at d.
bool TakesMusic (const MapSoundRecord & c, float a, const MapSoundRecord & q, float d) {
    // The winner is past its middle radius, where its own music is silent, so a candidate inside
    // its middle radius wins even from farther away.
    if (q.midSq < d)
        return a <= c.midSq || a <= d;
    // The winner is fading. A candidate must be within its own middle radius and also either
    // within its inner one or at least as near.
    if (q.innerSq < d)
        return a <= c.midSq && (a <= c.innerSq || a <= d);
    // The winner is at full weight, so only a candidate within its inner radius and at least as
    // near replaces it. On a tie the later emitter wins.
    return a <= c.innerSq && a <= d;
}

} // namespace

MapSound * MapSoundCreate () {
    return new (MemAlloc(sizeof(MapSound), MEM_FLAG_ZERO, __FILE__, __LINE__)) MapSound();
}

MapSound * MapSoundDataImport (unsigned bytes, const void * data, const wchar_t names[]) {
    TArray<const wchar_t *> list(32);
    // The list points into the caller's block, which is enough because import stores only pooled
    // pointers. A null names leaves it empty, and then any index but NAME_NONE is refused.
    for (const wchar_t * name = names; name && *name; name += StrLen(name) + 1)
        list.ArrayAdd(name);
    MapSound * sound = MapSoundCreate();
    if (!data || !Import(sound, bytes, static_cast<const uint8_t *>(data), list)) {
        MapSoundDestroy(sound);
        return nullptr;
    }
    return sound;
}

void MapSoundDestroy (MapSound * sound) {
    // Accepting null lets a caller destroy the result of a failed import without a test.
    if (!sound)
        return;
    ReleaseNames(&sound->global);
    for (MapSoundRecord & rec : sound->emitters)
        ReleaseNames(&rec);
    for (MapSoundMixer * mixer : { &sound->ambient, &sound->music }) {
        for (MapSoundMixerEntry & entry : mixer->entries) {
            if (entry.sound)
                HandleClose(entry.sound);
        }
    }
    // The object was built by placement new in MemAlloc memory, so it is destructed by hand and
    // then freed.
    sound->~MapSound();
    MemFree(sound);
}

void MapSoundSetEnabled (MapSound * sound, bool music, bool ambient) {
    MapSoundMixerEnable(&sound->music, music);
    MapSoundMixerEnable(&sound->ambient, ambient);
}

void MapSoundMixerAdd (MapSoundMixer * mixer, int32_t key, const wchar_t name[], float weight) {
    if (!mixer->enabled)
        return;
    for (MapSoundMixerEntry & entry : mixer->entries) {
        if (entry.key != key)
            continue;
        // The first addition in an update replaces the last update's weight; further ones for the
        // same key sum up.
        if (entry.stamp == mixer->stamp) {
            entry.weight += weight;
        } else {
            entry.stamp = mixer->stamp;
            entry.weight = weight;
        }
        return;
    }
    mixer->entries.ArrayAdd({ 0, mixer->stamp, key, name, nullptr, weight });
}

void MapSoundMixerEnable (MapSoundMixer * mixer, bool enabled) {
    mixer->enabled = enabled ? 1 : 0;
    if (enabled)
        return;
    for (MapSoundMixerEntry & entry : mixer->entries)
        CloseEntry(entry, MAPSOUND_DISABLE_FADE_MS);
    // Emptying the list also forgets failed starts, so sounds are tried again once the mixer is
    // enabled.
    mixer->entries.ArrayTruncate(0);
}

void MapSoundMixerUpdate (MapSoundMixer * mixer, unsigned soundType) {
    TArray<MapSoundMixerEntry> & entries = mixer->entries;
    if (!mixer->enabled || !entries.Count())
        return;
    std::sort(entries.begin(), entries.end(), [] (const MapSoundMixerEntry & a, const MapSoundMixerEntry & b) {
        return a.stamp != b.stamp ? a.stamp < b.stamp : a.weight > b.weight;
    });
    float sum = 0.0f;
    for (unsigned i = 0; i < entries.Count();) {
        MapSoundMixerEntry & entry = entries[i];
        // i moves on only past kept entries, so it equals the number kept so far and the second
        // test caps that number. After a removal the same slot is looked at again.
        if (entry.stamp != mixer->stamp || i >= MAPSOUND_MIXER_PLAYING) {
            CloseEntry(entry, MAPSOUND_STOP_FADE_MS);
            entries.ArrayRemoveAtFast(i);
            continue;
        }
        sum += entry.weight;
        if (!entry.sound && !entry.failed) {
            entry.sound = SndPlay(entry.name, soundType & SND_FLAG_TYPE_MASK);
            if (!entry.sound)
                entry.failed = 1;
        }
        ++i;
    }
    // The divisor never falls below 1, so a faint sound on its own stays faint: a weight of 0.4
    // plays at 0.4, while three weights of 1 play at a third each.
    const float d = std::max(sum, 1.0f);
    for (MapSoundMixerEntry & entry : entries) {
        if (!entry.sound)
            continue;
        float volume = entry.weight / d;
        // Weights are shares of at most d; anything else is held in range.
        if (!(volume >= 0.0f))
            volume = 0.0f;
        SndSetVolume(entry.sound, std::min(volume, 1.0f));
    }
}

void MapSoundUpdate (MapSound * sound, const MathVec2 & listener) {
    ++sound->ambient.stamp;
    ++sound->music.stamp;
    float ambientSum = 0.0f;
    int winner = -1;
    float winnerDist = 0.0f;
    for (unsigned i = 0; i < sound->emitters.Count(); ++i) {
        const MapSoundRecord & e = sound->emitters[i];
        const float dx = listener.x - e.x;
        const float dy = listener.y - e.y;
        const float d = dx * dx + dy * dy;
        // Not "d > outer", so a distance that is not a number takes no
        // part either.
        if (!(d <= e.outerSq))
            continue;
        // On the circle of an emitter whose radii are equal the ramp has
        // no width: full weight.
        const float band = e.outerSq - e.innerSq;
        // The ramp is linear in squared distance. With radii 100 and 200, a listener 150 away gets
        // (40000 - 22500) / 30000 = 0.583, not 0.5.
        const float w = d < e.innerSq || band <= 0.0f ? 1.0f : (e.outerSq - d) / band;
        if (e.ambient) {
            MapSoundMixerAdd(&sound->ambient, (int32_t)i, e.ambient, w);
            ambientSum += w;
        }
        if (e.music && (winner < 0 || TakesMusic(e, d, sound->emitters[(unsigned)winner], winnerDist))) {
            winner = (int)i;
            winnerDist = d;
        }
    }
    // The global ambient fills what the emitters leave: beside a lone weight of 0.4 it gets 0.6,
    // and from a sum of 1 on it is not added.
    if (ambientSum < 1.0f && sound->global.ambient)
        MapSoundMixerAdd(&sound->ambient, MAPSOUND_KEY_GLOBAL, sound->global.ambient, 1.0f - ambientSum);
    if (winner >= 0) {
        const MapSoundRecord & q = sound->emitters[(unsigned)winner];
        const float d = winnerDist;
        // The two tracks do not overlap: the emitter's falls to 0 at the middle radius and the
        // global one rises from 0 there to 1 at the outer. Neither division can be by zero, since
        // d lies strictly above the lower radius and not above the upper one.
        if (d > q.midSq) {
            if (sound->global.music)
                MapSoundMixerAdd(&sound->music, MAPSOUND_KEY_GLOBAL, sound->global.music, (d - q.midSq) / (q.outerSq - q.midSq));
        } else {
            MapSoundMixerAdd(&sound->music, winner, q.music, d > q.innerSq ? (q.midSq - d) / (q.midSq - q.innerSq) : 1.0f);
        }
    } else if (sound->global.music) {
        MapSoundMixerAdd(&sound->music, MAPSOUND_KEY_GLOBAL, sound->global.music, 1.0f);
    }
    // Both run even when nothing was added, as this is what closes the sounds left from the last
    // update.
    MapSoundMixerUpdate(&sound->ambient, SND_TYPE_BACKGROUND);
    MapSoundMixerUpdate(&sound->music, SND_TYPE_MUSIC);
}

unsigned IMapSoundNameCount (const wchar_t name[]) {
    return MapNamePoolCount(&NamePool(), name);
}
