/*
 * Feeds chunks built by the map writer to the sound module and reads the mixers' entries, weights
 * and name counts straight from its structures. A Sound imports when constructed and destroys at
 * the end of its scope, so by the time the fixture's TearDown counts references, those of a test's
 * locals must be gone. The mixing tests put their emitters on the x axis, so the difference in x
 * is the distance.
 */
#include "engine/map/sound/mapsound.h"

#include "engine/map/test/maptestmaps.h"
#include "engine/map/writer/mapwriter.h"

#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The same value as the module's NAME_NONE, which is private to its source file.
const uint16_t NONE = 0xFFFF;

// Each name keeps its terminator inside the string, and one more zero forms the empty name that
// ends the list.
std::wstring NameList (const std::vector<std::wstring> & names) {
    std::wstring list;
    for (const std::wstring & n : names)
        list += n + L'\0';
    list += L'\0';
    return list;
}

// Names 0 and 1 are the global ambient and music; 2 to 7 emitters' sounds.
const std::wstring NAMES = NameList({ L"wind.wav", L"theme.mp3", L"a2.wav", L"a3.wav", L"a4.wav", L"a5.wav", L"a6.wav", L"a7.wav", L"town.mp3" });

// Frees the sound on every path.
struct Sound {
    MapSound * m = nullptr;
    // A refused chunk leaves m null, so tests check it before use.
    explicit Sound(const MapBytes & chunk, const std::wstring & names = NAMES) { m = MapSoundDataImport((unsigned)chunk.size(), chunk.data(), names.c_str()); }
    ~Sound() { MapSoundDestroy(m); }
};

// Every test ends with the module's names released.
class MapSoundTest : public testing::Test {
protected:
    // Runs after the test body. A reference lost on any import or destroy path shows up here as a
    // count above 0.
    void TearDown () override {
        for (const wchar_t * name : { L"wind.wav", L"theme.mp3", L"a2.wav", L"a4.wav", L"town.mp3" })
            EXPECT_EQ(IMapSoundNameCount(name), 0u) << name;
    }
};

struct Mixed {
    int32_t key;
    float weight;
    bool playing;
};

// Sorted by key because the mixer orders its entries by its own needs; the global key -1 comes
// first.
std::vector<Mixed> EntriesOf (const MapSoundMixer & mixer) {
    std::vector<Mixed> out;
    for (const MapSoundMixerEntry & e : mixer.entries)
        out.push_back({ e.key, e.weight, e.sound != nullptr });
    std::sort(out.begin(), out.end(), [] (const Mixed & a, const Mixed & b) { return a.key < b.key; });
    return out;
}

float WeightOf (const MapSoundMixer & mixer, int32_t key) {
    for (const MapSoundMixerEntry & e : mixer.entries)
        if (e.key == key)
            return e.weight;
    // No update yields a negative weight, so -1 means that the key has no entry.
    return -1.0f;
}

// The emitter index of the ambient name at list index 2 + i.
MapWriterSoundEmitter Ambient (uint16_t name, int32_t x, uint32_t inner, uint32_t mid, uint32_t outer) {
    // The writer's struct takes the middle radius last, unlike this function's parameters.
    return { name, NONE, x, 0, inner, outer, mid };
}

} // namespace

TEST_F(MapSoundTest, OutsideEveryEmitterTheGlobalSoundsPlayAlone) {
    // The emitter is 10000 units away with an outer radius of 300, so it adds nothing and the
    // global sounds get the full weight.
    Sound s(MapWriteSound(0, 1, { Ambient(2, 10000, 100, 200, 300) }));
    ASSERT_TRUE(s.m);
    MapSoundUpdate(s.m, { 0, 0 });
    ASSERT_EQ(s.m->ambient.entries.Count(), 1u);
    EXPECT_EQ(s.m->ambient.entries[0].key, MAPSOUND_KEY_GLOBAL);
    EXPECT_FLOAT_EQ(s.m->ambient.entries[0].weight, 1.0f);
    EXPECT_TRUE(s.m->ambient.entries[0].sound);
    ASSERT_EQ(s.m->music.entries.Count(), 1u);
    EXPECT_FLOAT_EQ(s.m->music.entries[0].weight, 1.0f);
    EXPECT_STREQ(s.m->music.entries[0].name, L"theme.mp3");
}

TEST_F(MapSoundTest, AmbientWeightsShareTheMix) {
    // Inner 100, outer 200: at squared distance 28000 the weight is 0.4.
    Sound one(MapWriteSound(0, NONE, { Ambient(2, 0, 100, 150, 200) }));
    ASSERT_TRUE(one.m);
    MapSoundUpdate(one.m, { std::sqrt(28000.0f), 0 });
    // (40000 - 28000) / (40000 - 10000) = 0.4. The update squares the rounded root again, hence
    // the tolerance.
    EXPECT_NEAR(WeightOf(one.m->ambient, 0), 0.4f, 1e-4f);
    EXPECT_NEAR(WeightOf(one.m->ambient, MAPSOUND_KEY_GLOBAL), 0.6f, 1e-4f);

    // Three at full weight: the sum is 3 and the global is not added.
    Sound three(MapWriteSound(0, NONE, { Ambient(2, 0, 100, 150, 200), Ambient(3, 10, 100, 150, 200), Ambient(4, -10, 100, 150, 200) }));
    ASSERT_TRUE(three.m);
    // The emitters are at most 10 units away, well within their inner radius of 100.
    MapSoundUpdate(three.m, { 0, 0 });
    std::vector<Mixed> e = EntriesOf(three.m->ambient);
    ASSERT_EQ(e.size(), 3u);
    for (const Mixed & m : e) {
        EXPECT_GE(m.key, 0);
        EXPECT_FLOAT_EQ(m.weight, 1.0f);
        EXPECT_TRUE(m.playing);
    }

    // Six in range: the four strongest play, the rest are dropped.
    std::vector<MapWriterSoundEmitter> six;
    for (uint16_t i = 0; i < 6; ++i)
        six.push_back(Ambient((uint16_t)(2 + i), 0, 10 + 10 * i, 100, 200));
    Sound many(MapWriteSound(0, NONE, six));
    ASSERT_TRUE(many.m);
    // The squared distance is 2500. Inner radii 60 and 50 give weight 1, 40 gives 37500 / 38400 =
    // 0.977 and 30 gives 0.959; the radii 20 and 10, keys 1 and 0, come out lowest and are
    // dropped.
    MapSoundUpdate(many.m, { 50, 0 });
    e = EntriesOf(many.m->ambient);
    ASSERT_EQ(e.size(), MAPSOUND_MIXER_PLAYING);
    // The emitters with the widest inner radii are the strongest.
    EXPECT_EQ(e[0].key, 2);
    EXPECT_EQ(e[3].key, 5);

    // A key not added in an update is dropped in that update.
    MapSoundUpdate(one.m, { 5000, 0 });
    e = EntriesOf(one.m->ambient);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].key, MAPSOUND_KEY_GLOBAL);
    // The global entry was already there with 0.6; the new update replaces that weight and does
    // not add to it.
    EXPECT_FLOAT_EQ(e[0].weight, 1.0f);
}

TEST_F(MapSoundTest, EqualRadiiGiveFullWeightOnTheCircle) {
    // Without global names nothing fills the mix, so the count can fall to 0 below.
    Sound s(MapWriteSound(NONE, NONE, { Ambient(2, 0, 100, 100, 100) }));
    ASSERT_TRUE(s.m);
    MapSoundUpdate(s.m, { 100, 0 });
    EXPECT_FLOAT_EQ(WeightOf(s.m->ambient, 0), 1.0f);
    // A listener that is not a number hears nothing.
    MapSoundUpdate(s.m, { NAN, 0 });
    // The entry of the first update gets no new weight, so its old stamp removes it.
    EXPECT_EQ(s.m->ambient.entries.Count(), 0u);
}

TEST_F(MapSoundTest, MusicCrossFadesWithTheGlobalMusic) {
    // No ambient, music 8 (town.mp3), at the origin, with inner 100, outer 300 and middle 200.
    const MapWriterSoundEmitter town = { NONE, 8, 0, 0, 100, 300, 200 };
    Sound s(MapWriteSound(0, 1, { town }));
    ASSERT_TRUE(s.m);
    // Between mid and outer: only the global music, at (62500 - 40000) /
    // (90000 - 40000).
    MapSoundUpdate(s.m, { 250, 0 });
    std::vector<Mixed> e = EntriesOf(s.m->music);
    // The emitter wins the music here but is past its middle radius, so it gets no entry at all,
    // not one of weight 0.
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].key, MAPSOUND_KEY_GLOBAL);
    EXPECT_FLOAT_EQ(e[0].weight, 0.45f);
    // Between inner and mid: the emitter's music at (40000 - 22500) / 30000.
    MapSoundUpdate(s.m, { 150, 0 });
    e = EntriesOf(s.m->music);
    // The global entry of the update before is gone, as it was not added again.
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].key, 0);
    EXPECT_NEAR(e[0].weight, 17500.0f / 30000.0f, 1e-5f);
    MapSoundUpdate(s.m, { 50, 0 });
    EXPECT_FLOAT_EQ(WeightOf(s.m->music, 0), 1.0f);

    // A nearer emitter within its mid radius takes the music from one
    // outside its own.
    const MapWriterSoundEmitter distant = { NONE, 8, 0, 0, 100, 1000, 200 };
    const MapWriterSoundEmitter close = { NONE, 1, 400, 0, 100, 300, 200 };
    Sound two(MapWriteSound(NONE, NONE, { distant, close }));
    ASSERT_TRUE(two.m);
    // The first emitter is 450 away, past its middle radius of 200 but inside its outer 1000, and
    // holds the music when the second is judged. The second is 50 away, within its inner radius,
    // and takes it.
    MapSoundUpdate(two.m, { 450, 0 });
    e = EntriesOf(two.m->music);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].key, 1);
}

TEST_F(MapSoundTest, DisablingFadesOutAndIgnoresAdditions) {
    Sound s(MapWriteSound(0, 1, {}));
    ASSERT_TRUE(s.m);
    MapSoundUpdate(s.m, { 0, 0 });
    ASSERT_EQ(s.m->music.entries.Count(), 1u);
    // The music flag comes first: this turns music off and leaves ambient on.
    MapSoundSetEnabled(s.m, false, true);
    EXPECT_EQ(s.m->music.entries.Count(), 0u);
    MapSoundUpdate(s.m, { 0, 0 });
    EXPECT_EQ(s.m->music.entries.Count(), 0u);
    // Both mixers use the global key, but their lists are separate, so disabling one leaves the
    // other's entry.
    EXPECT_EQ(s.m->ambient.entries.Count(), 1u);
    MapSoundSetEnabled(s.m, true, true);
    MapSoundUpdate(s.m, { 0, 0 });
    EXPECT_EQ(s.m->music.entries.Count(), 1u);
}

TEST_F(MapSoundTest, ImportSkipsBadRadiiAndRefusesCorruptChunks) {
    {
        // Inner 0 and mid past outer are skipped; the rest load.
        Sound s(MapWriteSound(0, 1, { Ambient(2, 0, 0, 10, 20), Ambient(3, 0, 10, 30, 20), Ambient(4, 5, 10, 20, 30) }));
        ASSERT_TRUE(s.m);
        // Skipped emitters leave no gap, so the third one written is at index 0.
        ASSERT_EQ(s.m->emitters.Count(), 1u);
        EXPECT_STREQ(s.m->emitters[0].ambient, L"a4.wav");
        EXPECT_FLOAT_EQ(s.m->emitters[0].midSq, 400.0f);
        EXPECT_FLOAT_EQ(s.m->emitters[0].outerSq, 900.0f);
        EXPECT_EQ(IMapSoundNameCount(L"wind.wav"), 1u);
    }
    const MapBytes good = MapWriteSound(0, 1, { { 2, 8, 1, 2, 10, 30, 20 } });
    // Every proper prefix has to be refused, the empty one included. A cut that loses only the
    // last bytes fails as well, because the import insists on the end marker.
    for (size_t n = 0; n < good.size(); ++n) {
        Sound cut(MapBytes(good.begin(), good.begin() + (long)n));
        EXPECT_FALSE(cut.m) << n;
    }
    struct Case {
        const char * what;
        MapBytes chunk;
    };
    // The list has nine names, 0 to 8, so 9 is the first index past it.
    const Case cases[] = {
        { "version 3", MapWriteSound(0, 1, {}, 3) },
        { "a global name past the names", MapWriteSound(9, 1, {}) },
        { "an emitter's music past the names", MapWriteSound(0, 1, { { 2, 9, 1, 2, 10, 30, 20 } }) },
    };
    for (const Case & c : cases) {
        Sound s(c.chunk);
        EXPECT_FALSE(s.m) << c.what;
    }
    // This list ends at once and holds no names, so even index 0 is out of range.
    Sound noNames(good, std::wstring(1, L'\0'));
    EXPECT_FALSE(noNames.m);
    MapSound * empty = MapSoundCreate();
    // With neither global names nor emitters the update must still run and add nothing.
    MapSoundUpdate(empty, { 0, 0 });
    EXPECT_EQ(empty->ambient.entries.Count(), 0u);
    MapSoundDestroy(empty);
}

TEST_F(MapSoundTest, TheMapLoadsItsSoundChunk) {
    std::vector<MapWriterChunk> chunks = TestMapChunks(MAP_STAGE_BLOAT);
    // The chunk brings its own list of two names, so here emitter name 1 is a2.wav.
    chunks.push_back({ MAP_CHUNK_SOUND, true, MapWriteSound(0, NONE, { Ambient(1, 5, 10, 20, 30) }), { L"wind.wav", L"a2.wav" } });
    MapBytes file = MapWriteFile(MAP_RIFF_TYPE_CLIENT, MAP_STAGE_BLOAT, chunks);
    MsProgress progress;
    MapRecord * map = MapDataLoad(MAP_TYPE_CLIENT, L"sound.map", 0, (unsigned)file.size(), file.data(), &progress);
    ASSERT_TRUE(map);
    ASSERT_TRUE(map->sound);
    EXPECT_STREQ(map->sound->global.ambient, L"wind.wav");
    ASSERT_EQ(map->sound->emitters.Count(), 1u);
    // Destroying the map has to release the sound's names too; TearDown counts both of them.
    MapDataDestroy(map);
    // Without the chunk the map has no sounds of its own.
    file = TestMapFile(MAP_STAGE_BLOAT);
    map = MapDataLoad(MAP_TYPE_CLIENT, L"test.map", 0, (unsigned)file.size(), file.data(), &progress);
    ASSERT_TRUE(map);
    ASSERT_TRUE(map->sound);
    EXPECT_EQ(map->sound->emitters.Count(), 0u);
    MapDataDestroy(map);
}
