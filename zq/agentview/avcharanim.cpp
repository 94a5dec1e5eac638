// The animation table and the cache of per-model animation data.
#include "zq/agentview/avcharanim.h"

#include "zq/agentview/avtrigger.h"
#include "zq/agentview/avutil.h"

#include "base/rtl/array.h"
#include "base/rtl/rand.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <map>
#include <string>
#include <vector>

// Turns a weapon kind and an animation number into a concrete sequence of a model, and shares the
// per-model data this needs. CharAnimGet builds a model's data once and hands out counted
// references, which CharAnimRelease gives back. CharAnimResolve fills the slots lazily by
// searching the sorted rows, so later calls are one array read. CharAnimMovement and CharAnimIdle
// only choose animation numbers and never touch the cache. Data that nobody outside holds lingers
// until a later CharAnimGet purges it.
struct CharAnimData {
    unsigned refs = 0;
    std::wstring name;
    // By weapon kind + 12 x animation: 0 unresolved, SLOT_NONE none, else
    // the data row's index + 1.
    std::vector<uint16_t> slots;
    // A run of equal ids that stood side by side in the model's sequence list. Ids X, X, Y give {
    // X, 0, 2 } and { Y, 2, 1 }; first and count are positions in the model's list, not in rows.
    struct Row {
        uint32_t id;
        unsigned first;
        unsigned count;
    };
    std::vector<Row> rows; // by id
    std::vector<uint32_t> idleVariants;
    std::vector<uint32_t> attachKeys; // sorted
    // Only meaningful while refs is 1, when just the cache still holds the data.
    double releasedMs = 0;
};

namespace {

constexpr uint16_t SLOT_UNRESOLVED = 0;
// Row index + 1 must stay below this value, so CHAR_ANIM_ROWS_MAX has to be less than 0xffff.
constexpr uint16_t SLOT_NONE = 0xffff;
constexpr uint32_t ID_NONE = 0xffffffff;
// Any negative base is skipped by Lookup, so real ids in the table must stay below 0x80000000.
constexpr int32_t S = -2; // supplied by the caller
constexpr int32_t N = CHAR_ANIM_BASE_NONE;

// Rows 0..62: bases A and B, priority, flags, set bits A and B, keep mask,
// play flags.
const CharAnimRow s_rows[CHAR_ANIMATIONS] = {
    { 0x33e48df5, N, 0, 0, 0, 0, 0, 0 },
    { 0x33e48d3c, N, 0, 0, 0, 0, 0, 0 },
    { 0x33e46f23, N, 0, 0, 0, 0, 0, 0 },
    { 0x3712868a, N, 1, 0, 0, 0, 0x20, 0 },
    { 0x372f7bdc, N, 0x10, 0, 0, 0, 0, 4 },
    { 0x370d234d, 0x33e3fea7, 0x10, 0, 0, 0, 0, 4 },
    { 0x33e46e31, N, 0x10, 0, 0, 0, 0, 4 },
    { 0x37128598, N, 0x11, 0, 0, 0, 0x20, 4 },
    { 0x31b7057b, N, 0x18, 0, 0, 0, 0, 4 },
    { 0x372f7cce, N, 0x18, 0, 0, 0, 0, 4 },
    { 0x300025fb, N, 0x18, 0, 0, 0, 0, 4 },
    { 0x370d243f, N, 0x18, 0, 0, 0, 0, 4 },
    { -3, N, 0x20, 0, 0x2, 0, 0, 4 },
    { -3, N, 0x20, 0, 0x2, 0, 0, 0 },
    { 0x3001ce8e, N, 0x30, 0, 0, 0, 0, 4 },
    { 0x30022d0d, N, 0x30, 0, 0, 0, 0, 4 },
    { 0x33bbd495, N, 0x30, 0, 0, 0, 0, 4 },
    { 0x365be353, N, 0x40, 0, 0x8, 0, 0, 0 },
    { 0x337428c9, N, 0x40, 0, 0x8, 0, 0, 0 },
    { 0x3712c1c2, N, 0x40, 0, 0x8, 0, 0, 0 },
    { 0x372c6088, N, 0x40, 0, 0x8, 0, 0, 0 },
    { 0x365bd0e4, N, 0x40, 0, 0x8, 0, 0, 0 },
    { 0x37136d6f, N, 0x40, 0, 0x8, 0, 0, 0 },
    { 0x372d0c35, N, 0x40, 0, 0x8, 0, 0, 0 },
    { 0x365bea51, N, 0x40, 0, 0x8, 0, 0, 0 },
    { 0x304ed229, N, 0x40, 0, 0x8, 0, 0, 0 },
    { 0x304fef53, N, 0x40, 0, 0x8, 0, 0, 0 },
    { 0x371386dc, N, 0x40, 0, 0x8, 0, 0, 0 },
    { 0x372d25a2, N, 0x40, 0, 0x8, 0, 0, 0 },
    { 0x35a3bf31, 0, 0x40, 0, 0x8, 0, 0, 0 },
    { 0x365bf223, 0x37316ac3, 0x40, 0, 0x8, 0, 0, 0 },
    { 0x36ff1a97, N, 0x40, 0, 0x8, 0, 0, 0 },
    { 0x304fef10, N, 0x40, 0, 0x8, 0, 0, 0 },
    { 0x35b1c59c, N, 0x50, 0, 0, 0, 0, 4 },
    { 0x33d7112b, 0x300f0b66, 0x50, 0, 0x400, 0, 0, 4 },
    { 0x3712868a, N, 0x110, 0, 0, 0x20, 0, 0 },
    { 0x30321b82, N, 0x110, 0, 0x1, 0, 0, 0 },
    { 0x3158bd67, N, 0x110, 0, 0x1, 0, 0, 0 },
    { 0x36557af2, N, 0x110, 0, 0x1, 0, 0, 0 },
    { 0x3719e6e0, N, 0x110, 0, 0x1, 0, 0, 0 },
    { 0x305ea15b, N, 0x110, 0, 0, 0, 0, 0 },
    { 0x337c96c1, N, 0x120, 0, 0, 0x20, 0, 4 },
    { 0x3001dcfe, N, 0x120, 0, 0, 0x20, 0, 4 },
    { 0x3011e7b1, N, 0x120, 0, 0, 0x20, 0, 4 },
    { 0x34d2901f, N, 0x120, 1, 0, 0x20, 0, 4 },
    { -4, N, 0x120, 0, 0, 0, 0, 4 },
    { 0x34249693, N, 0x120, 0, 0x1, 0, 0, 4 },
    { 0x35621277, N, 0x120, 0, 0x1, 0, 0, 4 },
    { 0x30398267, N, 0x120, 0, 0x1, 0, 0, 4 },
    { 0x3160244c, N, 0x120, 0, 0x1, 0, 0, 4 },
    { 0x305009be, N, 0x120, 0, 0x1, 0, 0, 4 },
    { 0x3176aba3, N, 0x120, 0, 0x1, 0, 0, 4 },
    { 0x37306e37, 0x30500ff1, 0x120, 0, 0x1, 0, 0, 4 },
    { 0x338019b5, N, 0x180, 0, 0, 0, 0, 4 },
    { 0x36738a6d, N, 0x180, 0, 0, 0, 0, 4 },
    { 0x338019b5, 0x36d2d133, 0x200, 0, 0x410, 0, 0, 4 },
    { 0x3001eff5, N, 0x201, 0, 0x410, 0, 0, 4 },
    { 0x33e47bf0, N, 0x200, 0, 0x410, 0, 0, 0 },
    { 0x33d7112b, 0x300f0b66, 0x201, 0, 0x410, 0, 0, 4 },
    { S, N, 0x300, 0, 0, 0, 0, 4 },
    { S, N, 0x300, 0, 0, 0, 0, 0 },
    { 0x30213bc4, N, 0x500, 0, 0, 0, 0, 7 },
    { 0x30213bc4, N, 0x500, 0, 0x400, 0, 0, 4 },
};

const char s_letters[CHAR_WEAPON_KINDS] = { 'u', 's', 'w', 'h', 'b', 't', 'p', 'r', 'c', 'd', 'y', 'a' };
// Each line starts with the kind itself. Search relies on that when only the own kind may match,
// and CharAnimFindSkillSequence takes entries 1 and 2 as the next best.
const uint8_t s_fallbacks[CHAR_WEAPON_KINDS][CHAR_WEAPON_FALLBACKS] = {
    { 0, 1, 9, 5, 3, 4, 8, 7 },
    { 1, 9, 5, 0, 3, 4, 8, 7 },
    { 2, 1, 9, 5, 0, 3, 4, 7 },
    { 3, 4, 2, 1, 9, 0, 8, 7 },
    { 4, 1, 2, 9, 0, 3, 8, 7 },
    { 5, 1, 7, 8, 0, 4, 3, 9 },
    { 6, 3, 4, 0, 1, 8, 7, 9 },
    { 7, 1, 2, 8, 9, 0, 4, 3 },
    { 8, 7, 1, 2, 9, 0, 3, 4 },
    { 9, 1, 2, 5, 0, 3, 8, 4 },
    { 10, 3, 8, 2, 1, 0, 7, 9 },
    { 11, 5, 1, 8, 2, 7, 3, 9 },
};
// The ids a fidget variant may have.
const uint32_t s_idleIds[] = { 0x3036f616, 0x313ac9d1, 0x358f8a7b, 0x48a1b171, 0x5e4178ff, 0xbec590c6 };

// By the name in lower case.
std::map<std::wstring, CharAnimData *> s_cache;
// Far enough in the past that the first Purge is never held back by the interval.
double s_lastPurgeMs = -1e300;

double NowMs () {
    return AvTriggerGetClock() * 1000;
}

// Spellings of a file name that differ only in case share one cache entry.
std::wstring Key (const std::wstring & name) {
    std::wstring key = name;
    for (wchar_t & c : key)
        c = (wchar_t)std::towlower(c);
    return key;
}

// Deletes entries that only the cache holds and that were released more than CHAR_ANIM_IDLE_MS
// ago. The walk over the whole cache runs at most once per CHAR_ANIM_PURGE_MS. Entries with
// outside holders have refs of 2 or more and are kept however old they are.
void Purge () {
    const double now = NowMs();
    if (now - s_lastPurgeMs < CHAR_ANIM_PURGE_MS)
        return;
    s_lastPurgeMs = now;
    for (auto it = s_cache.begin(); it != s_cache.end();) {
        CharAnimData * d = it->second;
        if (d->refs == 1 && now - d->releasedMs > CHAR_ANIM_IDLE_MS) {
            delete d;
            // The iterator must come from erase, since the erased one can no longer be advanced.
            it = s_cache.erase(it);
        } else {
            ++it;
        }
    }
}

CharAnimData * Build (HModel model, const std::wstring & name, bool idleVariants) {
    auto * d = new CharAnimData;
    d->name = name;
    TArray<uint32_t> ids;
    ModelGetSequenceIds(model, &ids);
    for (unsigned i = 0; i < ids.Count(); ++i) {
        // Merges only neighbours, because first and count can describe nothing but an unbroken
        // range of sequences. This must happen before the sort, while i still follows the model's
        // order.
        if (!d->rows.empty() && d->rows.back().id == ids[i]) {
            ++d->rows.back().count;
            continue;
        }
        if (d->rows.size() >= CHAR_ANIM_ROWS_MAX) {
            AvLog(2, "Animation data: rows past %u dropped", CHAR_ANIM_ROWS_MAX);
            break;
        }
        d->rows.push_back({ ids[i], i, 1 });
    }
    // FindRow needs the order by id. Being stable, the sort leaves separate runs of one id in
    // model order, so the lower bound lands on the earliest run.
    std::stable_sort(d->rows.begin(), d->rows.end(), [] (const CharAnimData::Row & a, const CharAnimData::Row & b) { return a.id < b.id; });
    // An id must pass both the remainder test and the list; 0x3036f616 does, with remainder 4. One
    // entry is added per row, so a run of several sequences does not weigh more in the random
    // pick.
    if (idleVariants)
        for (const CharAnimData::Row & r : d->rows)
            if ((r.id - 0x30000000u) % 23 == 4 && std::find(std::begin(s_idleIds), std::end(s_idleIds), r.id) != std::end(s_idleIds))
                d->idleVariants.push_back(r.id);
    TArray<uint32_t> keys;
    ModelGetAttachKeys(model, &keys);
    d->attachKeys.assign(keys.Ptr(), keys.Ptr() + keys.Count());
    // CharAnimHasAttachKey does a binary search and depends on this order.
    std::sort(d->attachKeys.begin(), d->attachKeys.end());
    d->slots.assign(CHAR_WEAPON_KINDS * CHAR_ANIMATIONS, SLOT_UNRESOLVED);
    return d;
}

int FindRow (const CharAnimData * d, uint32_t id) {
    auto it = std::lower_bound(d->rows.begin(), d->rows.end(), id, [] (const CharAnimData::Row & r, uint32_t v) { return r.id < v; });
    return it != d->rows.end() && it->id == id ? (int)(it - d->rows.begin()) : -1;
}

// The first row of the base's ids by the kinds tried, or -1.
int Search (const CharAnimData * d, uint32_t base, unsigned kind, bool ownKindOnly) {
    // Marks the kinds already searched so that the second loop covers just the rest. For kind 0
    // the first loop tries 0, 1, 9, 5, 3, 4, 8, 7 and the second 2, 6, 10, 11.
    bool tried[CHAR_WEAPON_KINDS] = {};
    const unsigned n = ownKindOnly ? 1 : CHAR_WEAPON_FALLBACKS;
    for (unsigned i = 0; i < n; ++i) {
        const unsigned k = s_fallbacks[kind][i];
        tried[k] = true;
        const int row = FindRow(d, SeqExtendId(base, s_letters[k]));
        if (row >= 0)
            return row;
    }
    if (ownKindOnly)
        return -1;
    for (unsigned k = 0; k < CHAR_WEAPON_KINDS; ++k) {
        if (tried[k])
            continue;
        const int row = FindRow(d, SeqExtendId(base, s_letters[k]));
        if (row >= 0)
            return row;
    }
    return -1;
}

// Goes through base A and all its fallback sequences before looking at base B, so a distant
// substitute for A beats an exact match for B. The result is in slot form, row index + 1.
uint16_t Lookup (const CharAnimData * d, unsigned kind, const CharAnimRow & row) {
    for (int32_t base : { row.baseA, row.baseB }) {
        // Negative bases: none, or a sequence the caller supplies.
        if (base < 0)
            continue;
        for (unsigned attempt = 0; attempt <= SEQ_FALLBACKS; ++attempt) {
            const uint32_t b = attempt == 0 ? (uint32_t)base : SeqGetFallback((uint32_t)base, attempt);
            // A gap does not end the search; later fallback numbers are still asked for.
            if (b == SEQ_NONE)
                continue;
            // Flag 1, set only for animation 44, limits the base itself to the own weapon kind.
            // Its fallback sequences may again use any kind.
            const int found = Search(d, b, kind, attempt == 0 && (row.flags & 1));
            if (found >= 0)
                return (uint16_t)(found + 1);
        }
    }
    // Storing the failure spares later calls the whole search.
    return SLOT_NONE;
}

// Movement rows by direction (0 ahead, 4 behind, 1..3 and 5..7 the sides).
const uint8_t s_movement[5][8] = {
    { 29, 29, 29, 20, 18, 19, 29, 29 },
    { 30, 30, 26, 20, 18, 19, 25, 30 },
    { 24, 28, 26, 20, 18, 19, 25, 27 },
    { 21, 23, 26, 20, 18, 19, 25, 22 },
    { 17, 17, 17, 20, 18, 19, 17, 17 },
};
// The turn bits are tested in recordFlags and the others in status. The equal values 0x2000 and
// 0x4000 therefore don't clash, but the two words must not be swapped.
constexpr uint32_t TURN_LEFT = 0x2000;
constexpr uint32_t TURN_RIGHT = 0x4000;
constexpr uint32_t STATUS_WALK = 0x8;
constexpr uint32_t STATUS_POSTURE_A = 0x4000;
constexpr uint32_t STATUS_POSTURE_B = 0x2000;
constexpr uint32_t STATUS_DEAD = 0x10;

} // namespace

// Picks a row of s_movement by status and speed and a column by the angle between velocity v and
// facing f. With f (1, 0), v (0, 200), no walk bit and no alert, the squared speed 40000 gives row
// 2, the cosine 0 with side true gives column 6, and the result is 25.
unsigned CharAnimMovement (const MathVec2 & v, const MathVec2 & f, uint32_t recordFlags, uint32_t status, bool player, bool alert) {
    const float speed2 = v.x * v.x + v.y * v.y;
    if (speed2 == 0) {
        // Without movement only turning matters, and left wins if both bits are set.
        if (recordFlags & TURN_LEFT)
            return 31;
        if (recordFlags & TURN_RIGHT)
            return 32;
        return CHAR_ANIM_NONE;
    }
    const float facing = std::sqrt(f.x * f.x + f.y * f.y);
    // A zero facing vector counts as moving straight ahead, which also avoids dividing by zero.
    const float c = facing > 0 ? (v.x * f.x + v.y * f.y) / (std::sqrt(speed2) * facing) : 1;
    // The sign of the cross product of f and v, needed because the cosine is the same on both
    // sides.
    const bool side = v.y * f.x - f.y * v.x >= 0;
    unsigned d;
    // The limits are the cosines of 22.5 and 67.5 degrees, which cut the circle into eight sectors
    // of 45 degrees.
    if (c > 0.92388f)
        d = 0;
    else if (c < -0.92388f)
        d = 4;
    else if (c > 0.382683f)
        d = side ? 7 : 1;
    else if (c > -0.382683f)
        d = side ? 6 : 2;
    else
        d = side ? 5 : 3;
    unsigned row;
    // The walk bit overrides speed. The limits are squared speeds, 315 and 150, to save a square
    // root.
    if (status & STATUS_WALK)
        row = 0;
    else if (player && speed2 >= 99225)
        row = 1;
    else if (speed2 >= 22500)
        row = alert ? 3 : 2;
    else
        row = 4;
    return s_movement[row][d];
}

// The checks run in order of precedence: dead beats both postures, and posture A beats posture B.
unsigned CharAnimIdle (uint32_t status, bool alert, bool restless) {
    if (status & STATUS_DEAD)
        return 61;
    if (status & STATUS_POSTURE_A)
        return 0;
    if (status & STATUS_POSTURE_B)
        return 1;
    // When alert, 7 comes up five times in eight and 3 otherwise. When merely restless, three
    // calls in four fall through to 2. The alert test comes first, so no random number is drawn
    // for the restless check then.
    if (alert || (restless && RandomU32() % 4 == 0))
        return RandomU32() % 8 < 5 ? 7 : 3;
    return 2;
}

// An out-of-range number yields row 0, so the reference is always valid.
const CharAnimRow & CharAnimGetRow (unsigned animation) {
    return s_rows[animation < CHAR_ANIMATIONS ? animation : 0];
}

char CharWeaponLetter (unsigned kind) {
    return s_letters[kind < CHAR_WEAPON_KINDS ? kind : 0];
}

const uint8_t * CharWeaponFallbacks (unsigned kind) {
    return s_fallbacks[kind < CHAR_WEAPON_KINDS ? kind : 0];
}

// Returns the model's data with one reference added for the caller, who must give it back through
// CharAnimRelease. The idleVariants argument counts only when the entry is built; a hit returns
// the data as it was first made.
CharAnimData * CharAnimGet (HModel model, bool idleVariants) {
    // Must come before the lookup, as it may delete the very entry asked for, which is then simply
    // rebuilt.
    Purge();
    wchar_t name[260];
    ModelGetFileName(model, 260, name);
    const std::wstring key = Key(name);
    auto it = s_cache.find(key);
    CharAnimData * d;
    if (it != s_cache.end()) {
        d = it->second;
    } else {
        d = Build(model, name, idleVariants);
        d->refs = 1; // the cache's
        s_cache[key] = d;
    }
    ++d->refs;
    return d;
}

void CharAnimRelease (CharAnimData * data) {
    // The last reference belongs to the cache and is never given up here; only Purge and
    // CharAnimShutdown delete data.
    if (!data || data->refs <= 1) {
        AvLog(2, "Animation data released once too often");
        return;
    }
    // The idle time starts when the last outside holder lets go.
    if (--data->refs == 1)
        data->releasedMs = NowMs();
}

// On failure id is ID_NONE and index 0. On success index is a position in the model's sequence
// list, and repeated calls may differ where an id has several sequences.
bool CharAnimResolve (CharAnimData * d, unsigned weaponKind, unsigned animation, uint32_t * id, unsigned * index) {
    *id = ID_NONE;
    *index = 0;
    if (weaponKind >= CHAR_WEAPON_KINDS || animation >= CHAR_ANIMATIONS) {
        AvLog(2, "Animation %u of weapon kind %u refused", animation, weaponKind);
        return false;
    }
    // A reference, so the lookup result is stored in place. Kind 5 with animation 7 uses slot 5 +
    // 12 * 7 = 89.
    uint16_t & slot = d->slots[weaponKind + CHAR_WEAPON_KINDS * animation];
    if (slot == SLOT_UNRESOLVED)
        slot = Lookup(d, weaponKind, s_rows[animation]);
    if (slot == SLOT_NONE)
        return false;
    const CharAnimData::Row & r = d->rows[slot - 1];
    *id = r.id;
    *index = r.first + (r.count >= 2 ? RandomU32() % r.count : 0);
    return true;
}

// Tries the own kind, its two nearest fallbacks and then 'u'; kind 6 gives p, h, b, u. Unlike
// CharAnimResolve it stores nothing, and it takes the first sequence of a run rather than a random
// one.
bool CharAnimFindSkillSequence (const CharAnimData * d, unsigned weaponKind, uint32_t base, unsigned * index) {
    *index = 0;
    if (weaponKind >= CHAR_WEAPON_KINDS)
        return false;
    const uint8_t * f = s_fallbacks[weaponKind];
    const char letters[4] = { s_letters[weaponKind], s_letters[f[1]], s_letters[f[2]], 'u' };
    for (char letter : letters) {
        const int row = FindRow(d, SeqExtendId(base, letter));
        if (row >= 0) {
            *index = d->rows[row].first;
            return true;
        }
    }
    return false;
}

bool CharAnimHasAttachKey (const CharAnimData * d, uint32_t key) {
    return std::binary_search(d->attachKeys.begin(), d->attachKeys.end(), key);
}

// Gives ID_NONE if the data was built without variants or the model has none.
uint32_t CharAnimRandomIdle (const CharAnimData * d) {
    if (d->idleVariants.empty())
        return ID_NONE;
    return d->idleVariants[RandomU32() % d->idleVariants.size()];
}

unsigned CharAnimCacheCount () {
    return (unsigned)s_cache.size();
}

// Counts the entries held by the cache alone, which are the candidates for Purge.
unsigned CharAnimIdleCount () {
    unsigned n = 0;
    for (const auto & entry : s_cache)
        n += entry.second->refs == 1;
    return n;
}

// Deletes the data whatever its reference count, so pointers from CharAnimGet must not be used or
// released afterwards.
void CharAnimShutdown () {
    for (auto & entry : s_cache)
        delete entry.second;
    s_cache.clear();
    s_lastPurgeMs = -1e300;
}
