// The agents' sounds.
#include "zq/agentview/avsound.h"

#include "zq/agentview/avtrigger.h"

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/rand.h"

#include <bit>
#include <cmath>
#include <limits>

namespace {

// The hit bits' files; every class sounds its hits alike.
constexpr FileId IMPACT_FILES[AV_IMPACT_BITS] = { 79815, 87269, 79822, 79828, 175198, 89729, 79839, 79840, 175204, 79839 };
// Indexed by impact class; 0 means no crowd layer, so classes 0, 1 and 6 have none.
constexpr FileId CROWD_FILES[AV_IMPACT_CLASSES] = { 0, 0, 78952, 78953, 175227, 205545, 0, 35027 };

// Row n belongs to hit bit 1 << n. AvPlayImpact asks the model for the first key and turns to the
// second only when that finds no file.
constexpr uint32_t IMPACT_MODEL_KEYS[AV_IMPACT_BITS][2] = {
    { 0x301369ce, 0x314ac299 },
    { 0x34bcbf43, 0x33d97c67 },
    { 0x3002959e, 0x314ac299 },
    { 0x32f8e42d, 0x4c0ec2ab },
    { 0x3732db6d, 0x32f8e42d },
    { 0x33d97c67, 0x34bcbf43 },
    { 0x4c0ec2ab, 0x32f8e42d },
    { 0x314ac299, 0x301369ce },
    { 0x300f55e9, 0x314ac299 },
    { 0x4c0ec2ab, 0x32f8e42d },
};

constexpr uint32_t MODEL_SOUND_KEYS[AV_MODEL_SOUNDS] = { 0x300f0aa8, 0xc0933155, 0x9d240aa8, 0x4fa575c2, 0x7f99cf5d, 0x3282286f };

// Footstep files by kind and surface bit.
constexpr uint32_t FOOTSTEP_BITS[4] = { 0x20, 0x2, 0x200, 0x40 };
// The columns follow FOOTSTEP_BITS, so the two tables must be reordered together.
constexpr FileId FOOTSTEP_FILES[2][4] = { { 230139, 230040, 230106, 230073 }, { 230128, 230029, 230095, 230062 } };

// The tile sound keys follow from the first (tile 1, step kind 1, left
// foot) in steps of the right foot's.
constexpr uint32_t TILE_KEY_FIRST = 0xd5197425;
// The difference is 0x8a, or 138 from one key to the next.
constexpr uint32_t TILE_KEY_STEP = 0xd51974af - 0xd5197425;

// The game's effect sounds; none is set yet.
constexpr FileId EFFECT_SOUND_FILES[SOUND_EFFECTS] = { 0 };

// The impact sound sets: the file of each (class, hit bit), built at start.
FileId s_impactSets[AV_IMPACT_CLASSES][AV_IMPACT_BITS];

// The rate window.
struct ImpactRate {
    // A ring of four windows: oldest is the slot that begins at start, and total must stay the sum
    // of the four counts.
    unsigned counts[4];
    unsigned oldest;
    unsigned total;
    double start;
    float window;
    float rate;
};
ImpactRate s_rate;

// Scratch list shared by the AvSoundPickFile calls and emptied again before each returns.
TArray<const wchar_t *> s_reusableFileArray;

SndVector SndOf (const MathVec3 & v) {
    return { v.x, v.y, v.z };
}

void Detach (HSound sound) {
    if (!sound)
        return;
    SndDetach(sound);
    HandleClose(sound);
}

// The caller gets the handle to set script values on and must then give it up through Detach.
HSound PlayScripted (FileId file, const MathVec3 & position, float distance, bool own) {
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(file, path);
    return SndPlay3d(path, own ? AV_SOUND_FLAGS_SCRIPTED_OWN : AV_SOUND_FLAGS_SCRIPTED, SndOf(position), distance);
}

void CountImpact () {
    const double now = AvTriggerGetClock();
    // 1.5 * 4 * 2 = 12 seconds, twice what the ring covers. After such a pause every count is
    // stale, so clearing at once replaces retiring window by window.
    const double span = AV_IMPACT_WINDOW * 4 * 2;
    // A clock set back (a new start) counts as a long pause.
    if (now - s_rate.start >= span || now < s_rate.start) {
        s_rate.counts[0] = s_rate.counts[1] = s_rate.counts[2] = s_rate.counts[3] = 0;
        s_rate.total = 0;
        s_rate.start = now;
        s_rate.oldest = 0;
    }
    // Whole windows since start; 0 to 3 fall inside the ring.
    unsigned steps = (unsigned)std::floor((now - s_rate.start) * s_rate.rate);
    // Each pass retires the oldest window and moves start along with it, the freed slot becoming
    // the newest. An impact 7 s after start gives 4 steps: one window is dropped, start moves on
    // by 1.5 s and 3 steps remain, which lands in the slot just cleared.
    while (steps > 3) {
        s_rate.start += s_rate.window;
        s_rate.total -= s_rate.counts[s_rate.oldest];
        s_rate.counts[s_rate.oldest] = 0;
        s_rate.oldest = (s_rate.oldest + 1) % 4;
        --steps;
    }
    s_rate.counts[(s_rate.oldest + steps) % 4] += 1;
    s_rate.total += 1;
}

} // namespace

void AvSoundInit () {
    // The row of class 0 stays empty, because AvPlayImpact resolves that class through the model.
    for (unsigned c = 0; c < AV_IMPACT_CLASSES; ++c)
        for (unsigned b = 0; b < AV_IMPACT_BITS; ++b)
            s_impactSets[c][b] = c ? IMPACT_FILES[b] : 0;
    s_rate = {};
    s_rate.window = AV_IMPACT_WINDOW;
    s_rate.rate = 1 / AV_IMPACT_WINDOW;
    s_rate.start = 0;
}

void AvSoundShutdown () {
    // With the sets zeroed, AvSoundImpactFile gives 0 until AvSoundInit runs again.
    for (auto & row : s_impactSets)
        for (FileId & file : row)
            file = 0;
    s_reusableFileArray.ArraySetAlloc(0, 0);
}

// A random number is drawn only when there are several files, so a single one does not advance the
// random sequence.
const wchar_t * AvSoundPickFile (HModel model, uint32_t key) {
    if (!model)
        return nullptr;
    s_reusableFileArray.ArraySetCount(0);
    ModelGetSoundFiles(model, key, &s_reusableFileArray);
    const unsigned count = s_reusableFileArray.Count();
    const wchar_t * file = nullptr;
    if (count == 1)
        file = s_reusableFileArray[0];
    else if (count > 1)
        file = s_reusableFileArray[RandomU32() % count];
    s_reusableFileArray.ArraySetCount(0);
    return file;
}

HSound AvPlaySound3d (const wchar_t file[], const MathVec3 & position, bool own) {
    // An empty or null name plays nothing, so results of AvSoundPickFile can be passed on
    // unchecked.
    if (!file || !*file)
        return nullptr;
    return SndPlay3d(file, own ? AV_SOUND_FLAGS_OWN : AV_SOUND_FLAGS, SndOf(position), 0);
}

HSound AvPlaySound3dId (FileId file, const MathVec3 & position, bool own) {
    if (!file)
        return nullptr;
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(file, path);
    return AvPlaySound3d(path, position, own);
}

HSound AvPlayModelSound (HModel model, unsigned index, const MathVec3 & position, bool own) {
    if (index >= AV_MODEL_SOUNDS)
        return nullptr;
    return AvPlaySound3d(AvSoundPickFile(model, MODEL_SOUND_KEYS[index]), position, own);
}

FileId AvSoundFootstepFile (unsigned kind, uint32_t surface) {
    if (kind > 1)
        return 0;
    // The table's order decides, not the bits' values: surface 0x242 matches 0x2 before 0x200 and
    // 0x40.
    for (unsigned i = 0; i < 4; ++i)
        if (surface & FOOTSTEP_BITS[i])
            return FOOTSTEP_FILES[kind][i];
    return 0;
}

void AvPlayFootstep (unsigned kind, uint32_t surface, const MathVec3 & position, bool own) {
    const int quality = SndGetQuality();
    if (quality < 1 || (quality < 2 && !own))
        return;
    AvPlaySound3dId(AvSoundFootstepFile(kind, surface), position, own);
}

uint32_t AvSoundTileKey (unsigned foot, unsigned stepKind, unsigned tileType) {
    if (!stepKind)
        stepKind = 2;
    if (tileType < 1 || stepKind > AV_TILE_STEP_KINDS || foot > 1)
        return 0;
    // Twenty keys per tile type, two per step kind, one per foot. Foot 1, step kind 3, tile type 2
    // gives 20 + 4 + 1 = 25, and so the key 0xd519819f.
    const unsigned index = 20 * (tileType - 1) + 2 * (stepKind - 1) + foot;
    // Tile type 12 ends at index 239; type 13 would begin at 240 and is refused here.
    if (index >= AV_TILE_SOUND_KEYS)
        return 0;
    return TILE_KEY_FIRST + index * TILE_KEY_STEP;
}

void AvPlayTileStep (HModel model, unsigned foot, unsigned stepKind, unsigned tileType, const MathVec3 & position, bool own) {
    const uint32_t key = AvSoundTileKey(foot, stepKind, tileType);
    if (key)
        AvPlaySound3d(AvSoundPickFile(model, key), position, own);
}

void AvPlayEffectSound (unsigned effect, const MathVec3 & position, bool own) {
    if (effect < SOUND_EFFECTS)
        AvPlaySound3dId(EFFECT_SOUND_FILES[effect], position, own);
}

void AvPlayWhoosh (float speed, const MathVec3 & from, const MathVec3 & to, bool own) {
    const MathVec3 at = { from.x + 0.9f * (to.x - from.x), from.y + 0.9f * (to.y - from.y), from.z + 0.9f * (to.z - from.z) };
    HSound sound = PlayScripted(AV_SOUND_WHOOSH, at, 0, own);
    // The speed comes from the server: kept within the script's range.
    const double scaled = ((double)speed - 0.22) * 1000;
    // The default holds for slow speeds and for NaN, which fails both comparisons below. Speed 0.3
    // scales to 80 and stays at 100, while 1.22 gives about 1000. The upper limit is tested before
    // the cast, as converting an out-of-range double is undefined.
    int32_t value = 100;
    if (scaled >= (double)std::numeric_limits<int32_t>::max())
        value = std::numeric_limits<int32_t>::max();
    else if (scaled > 100)
        value = (int32_t)scaled;
    SndSetScriptValue(sound, AV_SCRIPT_WHOOSH_SPEED, value);
    Detach(sound);
}

void AvPlayVoice (uint32_t a, uint32_t b, uint32_t c, const MathVec3 & position, bool own) {
    HSound sound = PlayScripted(AV_SOUND_VOICE, position, 0, own);
    SndSetScriptValue(sound, AV_SCRIPT_VOICE_A, (int32_t)a);
    SndSetScriptValue(sound, AV_SCRIPT_VOICE_C, (int32_t)c);
    // The index of the highest set bit: 0x28 gives 5. Zero is handled apart, since it would come
    // out as -1; it shares the result 0 with the value 1.
    SndSetScriptValue(sound, AV_SCRIPT_VOICE_B_BIT, b ? 31 - std::countl_zero(b) : 0);
    Detach(sound);
}

FileId AvSoundImpactFile (unsigned impactClass, uint32_t hitBit) {
    // Exactly one bit must be set; 0 or a mix such as 0x5 has no file.
    if (impactClass >= AV_IMPACT_CLASSES || !std::has_single_bit(hitBit))
        return 0;
    const unsigned n = (unsigned)std::countr_zero(hitBit);
    return n < AV_IMPACT_BITS ? s_impactSets[impactClass][n] : 0;
}

FileId AvSoundCrowdFile (unsigned impactClass) {
    return impactClass < AV_IMPACT_CLASSES ? CROWD_FILES[impactClass] : 0;
}

// Only a new impact retires old windows, so the total stands still through a pause.
unsigned AvSoundImpactTotal () {
    return s_rate.total;
}

void AvPlayImpact (HModel model, unsigned impactClass, uint32_t hitBits, const MathVec3 & position, float distance, bool flagA, bool flagB, bool own) {
    // Counted before any early return, so an impact without hit bits or a file still adds to the
    // crowd. The total includes this impact: the sixteenth is the first that can bring the layer.
    CountImpact();
    if (s_rate.total > AV_IMPACT_CROWD) {
        const FileId crowd = AvSoundCrowdFile(impactClass);
        if (crowd && RandomU32() % 6 == 0) {
            wchar_t path[FILE_ID_PATH_CHARS];
            FileMakeIdPath(crowd, path);
            SndPlay3d(path, AV_SOUND_FLAGS, SndOf(position), distance);
        }
    }
    if (!hitBits)
        return;
    const int bits = std::popcount(hitBits);
    if (bits > 1) {
        // Clears between 0 and bits - 1 of the lowest set bits, so at least one is left. For 0x5,
        // a drop of 0 leads to 0x1 and a drop of 1 to 0x4.
        for (uint32_t drop = RandomU32() % (uint32_t)bits; drop; --drop)
            hitBits &= hitBits - 1;
    }
    const uint32_t bit = hitBits & (~hitBits + 1);
    const unsigned n = (unsigned)std::countr_zero(bit);

    const wchar_t * file = nullptr;
    // Declared outside the branches because file may point into it until SndPlay3d is called.
    wchar_t path[FILE_ID_PATH_CHARS];
    if (impactClass) {
        if (const FileId id = AvSoundImpactFile(impactClass, bit)) {
            FileMakeIdPath(id, path);
            file = path;
        }
    } else {
        // A bit past the table has no keys of its own and goes straight to the fallback key.
        if (n < AV_IMPACT_BITS) {
            file = AvSoundPickFile(model, IMPACT_MODEL_KEYS[n][0]);
            if (!file)
                file = AvSoundPickFile(model, IMPACT_MODEL_KEYS[n][1]);
        }
        if (!file)
            file = AvSoundPickFile(model, AV_IMPACT_FALLBACK_KEY);
        if (!file) {
            if (const FileId id = AvSoundImpactFile(AV_IMPACT_FALLBACK_CLASS, bit)) {
                FileMakeIdPath(id, path);
                file = path;
            }
        }
    }
    if (!file)
        return;
    HSound sound = SndPlay3d(file, own ? AV_SOUND_FLAGS_SCRIPTED_OWN : AV_SOUND_FLAGS_SCRIPTED, SndOf(position), distance);
    if (flagA)
        SndSetScriptValue(sound, AV_SCRIPT_IMPACT_A, 1);
    if (flagB)
        SndSetScriptValue(sound, AV_SCRIPT_IMPACT_B, 1);
    // The handle is released only after the script values are set on it.
    Detach(sound);
}

// Apart from the default 3, the results are 8 to 14, beyond the classes that AvSoundImpactFile and
// AvSoundCrowdFile accept.
unsigned AvGetWeaponSoundClass (unsigned itemType) {
    switch (itemType) {
        case 3:
            return 9;
        case 4:
            return 12;
        case 5:
            return 13;
        case 6:
            return 8;
        case 7:
        case 13:
            return 10;
        case 8:
            return 14;
        case 11:
            return 11;
        default:
            return 3;
    }
}
