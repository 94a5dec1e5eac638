// Millibels, envelopes and the sound categories.
#include "base/os/win32/osstr.h"
#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "base/services/profile.h"
#include "engine/sound/sndlocal.h"
#include <algorithm>
#include <cmath>
#include <unordered_map>

int32_t SndVolumeToMillibels (float volume) {
    ASSERT(volume >= 0.0f);
    ASSERT(volume <= 1.0f);
    if (volume < 0.01f)
        return SND_MB_SILENT;
    int32_t result = (int32_t)(2000.0 * std::log10((double)volume));
    ASSERT(result <= 0);
    return result;
}

// Inverse of SndVolumeToMillibels up to its rounding; a silent level comes back as a tiny positive
// number, not 0.
float SndMillibelsToVolume (int32_t mb) {
    return (float)std::pow(10.0, mb / 2000.0);
}

template <class T>
bool SndEnvelope<T>::AddKey(T value, uint32_t time) {
    // Times may not run backwards, but an equal time is accepted and makes a jump in value.
    if (!m_keys.empty() && time < m_keys.back().time)
        return false;
    // A late first key is doubled at time 0, so its value holds from the start and Advance finds
    // m_elapsed at or past the first key.
    if (m_keys.empty() && time > 0)
        m_keys.push_back({ value, 0 });
    m_keys.push_back({ value, time });
    return true;
}

template <class T>
T SndEnvelope<T>::Advance(uint32_t ms) {
    if (m_keys.empty())
        ErrAssertFailed("m_keys.Count()", __FILE__, __LINE__);
    m_elapsed += ms;
    while (m_index + 1 < m_keys.size()) {
        const SndEnvelopeKey<T> & key = m_keys[m_index];
        const SndEnvelopeKey<T> & next = m_keys[m_index + 1];
        // Equal key times never reach the division: here next.time lies above m_elapsed, which is
        // at least key.time.
        if (m_elapsed < next.time) {
            float t = (float)(m_elapsed - key.time) / (float)(next.time - key.time);
            float v = (float)key.value + ((float)next.value - (float)key.value) * t;
            return (T)v;
        }
        ++m_index;
    }
    return m_keys[m_index].value;
}

// The member bodies live in this .cpp, so a further value type needs its own line here to link.
template struct SndEnvelope<int32_t>;
template struct SndEnvelope<float>;

// Letters to digits: the alphabet in order with k as j, v as q, z as x.
static const int8_t s_letterDigit[26] = {
    0,
    1,
    2,
    3,
    4,
    5,
    6,
    7,
    8,
    9,
    9,
    10,
    11,
    12,
    13,
    14,
    15,
    16,
    17,
    18,
    19,
    15,
    20,
    21,
    22,
    21,
};

// Reads up to seven letters as base-23 digits, lowest first: "abc" is 0 + 1*23 + 2*529 = 0x439.
// Seven digits plus 0x30000000 still fit 32 bits.
uint32_t SndKeyFromName (const wchar_t name[]) {
    char narrow[8] = {};
    OsStrToAnsi(narrow, name ? name : L"", arrsize(narrow));
    uint32_t key = 0;
    uint32_t scale = 1;
    for (unsigned i = 0; i < 7 && narrow[i]; ++i) {
        char ch = narrow[i];
        // A skipped character does not raise the scale, so "a-bc" and "abc" share a key.
        if (ch < 'a' || ch > 'z')
            continue;
        key += scale * (uint32_t)s_letterDigit[ch - 'a'];
        scale *= 23;
    }
    return 0x30000000 + key;
}

// Categories ---------------------------------------------------------------

static std::unordered_map<uint32_t, SndCategory *> s_categories;
// While true, new categories get the 4/8/12 limits below instead of the values SndCategory starts
// with.
static bool s_categoriesMissing = true;
// Set by a loaded section with Solo; every category without its own solo then drops to 0 at its
// next UpdateLimit.
static bool s_anySolo;

void SndCategory::UpdateLimit() {
    if ((s_anySolo && !m_solo) || m_mute) {
        m_limit = 0;
        return;
    }
    // The counts come from the file: the span between them takes 64 bits.
    int64_t c = std::llround((double)m_minSounds + ((double)m_maxSounds - m_minSounds) * SndGetHeadroom());
    // A difference of one is ignored, so a headroom hovering near a rounding point does not flip
    // the limit back and forth.
    if (c - m_limit > 1 || m_limit - c > 1)
        m_limit = (int32_t)std::clamp<int64_t>(c, INT32_MIN, INT32_MAX);
}

SndCategory * SndCategoryFind (uint32_t key) {
    auto found = s_categories.find(key);
    return found == s_categories.end() ? nullptr : found->second;
}

SndCategory * SndCategoryFindOrCreate (uint32_t key) {
    if (SndCategory * category = SndCategoryFind(key))
        return category;
    SndCategory * category = new SndCategory;
    category->m_key = key;
    if (s_categoriesMissing) {
        category->m_minSounds = 4;
        category->m_limit = 8;
        category->m_maxSounds = 12;
    }
    s_categories[key] = category;
    return category;
}

// Unknown keys share the default category, made on first need, so the result is not null.
SndCategory * SndCategoryGet (uint32_t key) {
    if (SndCategory * category = SndCategoryFind(key))
        return category;
    return SndCategoryFindOrCreate(SND_CATEGORY_DEFAULT);
}

uint32_t SndCategoryGetDefaultKey () {
    return SND_CATEGORY_DEFAULT;
}

uint32_t SndCategoryGetMusicKey () {
    return SND_CATEGORY_MUSIC;
}

void SndCategoryUpdateLimits () {
    for (auto & pair : s_categories)
        pair.second->UpdateLimit();
}

// With the categories goes their solo: a later load starts unsoloed.
void SndCategoryDestroyAll () {
    // The map owns its categories by plain pointer; pointers handed out earlier dangle after this.
    for (auto & pair : s_categories)
        delete pair.second;
    s_categories.clear();
    s_anySolo = false;
}

// Updates categories already present in place and removes none. A null or empty path counts as a
// missing file.
void SndLoadCategories (const wchar_t path[]) {
    s_categoriesMissing = false;
    if (!path || !*path) {
        s_categoriesMissing = true;
        return;
    }
    HProfile profile = ProfileCreate();
    if (!ProfileAddFile(profile, path)) {
        unsigned stream = 0;
        if (FileId id = ExtractArchiveFileId(path, &stream))
            LogMsg(2, "Sound: Failed to load category init file %#08x", (unsigned)id);
        else
            LogMsg(2, L"Sound: Failed to load category init file %s", path);
        s_categoriesMissing = true;
        HandleClose(profile);
        return;
    }
    HProfSectionEnum sections = ProfileEnumSections(profile);
    while (const wchar_t * name = ProfileEnumNextSection(sections)) {
        // Keys use seven letters, so a longer name would overwrite the category of its first
        // seven.
        if (StrLen(name) > 7) {
            LogMsg(2, "Sound: Category name '%S' is longer than seven characters", name);
            continue;
        }
        int32_t volume = ProfileGetInt(profile, name, L"Volume", 0, 0);
        int32_t effects = ProfileGetInt(profile, name, L"Effects", -10000, 0);
        int32_t minSounds = ProfileGetInt(profile, name, L"MinSounds", 4, 0);
        // A section without limits ranges from 4 to 8, not to the 12 used when no file is loaded.
        int32_t maxSounds = ProfileGetInt(profile, name, L"MaxSounds", 8, 0);
        int32_t soundType = ProfileGetInt(profile, name, L"SoundType", 0, 0);
        int32_t mode3d = ProfileGetInt(profile, name, L"3DMode", 0, 0);
        int32_t solo = ProfileGetInt(profile, name, L"Solo", 0, 0);
        int32_t mute = ProfileGetInt(profile, name, L"Mute", 0, 0);
        SndCategory * category = SndCategoryFindOrCreate(SndKeyFromName(name));
        category->m_volume = volume;
        category->m_effects = effects;
        category->m_minSounds = minSounds;
        category->m_maxSounds = maxSounds;
        // UpdateLimit moves on from this value, so it must be set first.
        category->m_limit = maxSounds;
        category->m_soundType = soundType;
        category->m_3dMode = mode3d;
        category->m_solo = solo;
        // Sections read earlier keep their limits until SndCategoryUpdateLimits runs.
        if (solo)
            s_anySolo = true;
        category->m_mute = mute;
        MemZero(category->m_name, sizeof(category->m_name));
        OsStrToAnsi(category->m_name, name, 8);
        category->UpdateLimit();
    }
    HandleClose(sections);
    HandleClose(profile);
}
