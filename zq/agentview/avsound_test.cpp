// The agents' sounds: the files, flags, positions and script values they
// start on the sound engine (its null device), the crowd layer's rate
// window on the trigger clock, and the model sounds found by key.
#include "zq/agentview/avsound.h"

#include "zq/agentview/avtrigger.h"

#include "zq/agentview/test/avrecordtest.h"
#include "zq/agentview/test/avsoundrecord.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/rand.h"

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

using Played = avtest::PlayedSound;
std::vector<Played> & s_played = avtest::PlayedSounds();

} // namespace

// The test program links with SndPlay3d and SndSetScriptValue wrapped (by
// their mangled names): what starts is seen here, then the engine plays it.
extern "C" HSound __real__Z9SndPlay3dPKwjRK9SndVectorf (const wchar_t filename[], uint32_t flags, const SndVector & position, float distance);
extern "C" HSound __wrap__Z9SndPlay3dPKwjRK9SndVectorf (const wchar_t filename[], uint32_t flags, const SndVector & position, float distance) {
    s_played.push_back({ filename, flags, position, distance, {} });
    return __real__Z9SndPlay3dPKwjRK9SndVectorf(filename, flags, position, distance);
}
extern "C" void __real__Z17SndSetScriptValueP8HSound__ji (HSound sound, uint32_t key, int32_t value);
extern "C" void __wrap__Z17SndSetScriptValueP8HSound__ji (HSound sound, uint32_t key, int32_t value) {
    // Only a started sound with a handle takes script values.
    EXPECT_NE(sound, nullptr);
    if (!s_played.empty())
        s_played.back().script[key] = value;
    __real__Z17SndSetScriptValueP8HSound__ji(sound, key, value);
}

using namespace avtest;

namespace {

class Sound : public AgentView {
protected:
    void SetUp () override {
        AgentView::SetUp();
        s_played.clear();
        AvTriggerClockReset();
        AvSoundInit();
        RandomContextSeed(7, 11);
        SndSetQuality(2);
    }
    void TearDown () override {
        AvSoundShutdown();
        AvTriggerClearAll();
        SndSetQuality(2);
        AgentView::TearDown();
    }
    // A model whose data lists the files under the keys.
    static HModel ModelWith (std::vector<std::pair<uint32_t, uint8_t>> files) {
        TestModel file;
        file.soundFiles = std::move(files);
        return ModelFileCreate(file);
    }
    // The file a model's sound takes, as the model's data names it.
    static std::wstring SoundName (HModel model, uint32_t key) {
        TArray<const wchar_t *> files;
        ModelGetSoundFiles(model, key, &files);
        return files.Count() ? files[0] : L"";
    }
};

TEST_F(Sound, FootstepsByKindSurfaceAndQuality) {
    struct {
        int quality;
        bool own;
        unsigned kind;
        uint32_t surface;
        FileId file; // 0: silent
    } const cases[] = {
        { 0, true, 0, 0x20, 0 },
        { 1, false, 0, 0x20, 0 },
        { 1, true, 0, 0x20, 230139 },
        { 2, false, 0, 0x20, 230139 },
        // The first of 0x20, 0x2, 0x200, 0x40 that is set.
        { 2, false, 1, 0x22, 230128 },
        { 2, false, 1, 0x242, 230029 },
        { 2, false, 0, 0x240, 230106 },
        { 4, false, 1, 0x40, 230062 },
        { 2, false, 0, 0x1, 0 },
        { 2, false, 2, 0x20, 0 },
    };
    for (const auto & c : cases) {
        s_played.clear();
        SndSetQuality(c.quality);
        AvPlayFootstep(c.kind, c.surface, { 1, 2, 3 }, c.own);
        if (!c.file) {
            EXPECT_TRUE(s_played.empty()) << c.quality << " " << c.kind << " " << c.surface;
            continue;
        }
        ASSERT_EQ(s_played.size(), 1u) << c.quality << " " << c.kind << " " << c.surface;
        EXPECT_EQ(s_played[0].file, IdPath(c.file));
        EXPECT_EQ(s_played[0].flags, c.own ? AV_SOUND_FLAGS_OWN : AV_SOUND_FLAGS);
        EXPECT_EQ(s_played[0].position.z, 3);
    }
}

TEST_F(Sound, ImpactsPickOneHitBitOfTheirClass) {
    struct {
        unsigned impactClass;
        uint32_t bits;
        FileId file; // 0: silent
    } const cases[] = {
        { 1, 0x1, 79815 },
        { 2, 0x2, 87269 },
        { 7, 0x200, 79839 },
        { 4, 0x100, 175204 },
        // No bit, a bit past the table, a class past the sets.
        { 1, 0, 0 },
        { 1, 0x400, 0 },
        { 9, 0x1, 0 },
    };
    for (const auto & c : cases) {
        s_played.clear();
        AvPlayImpact(nullptr, c.impactClass, c.bits, { 0, 0, 0 }, 0, false, false, false);
        if (!c.file) {
            EXPECT_TRUE(s_played.empty()) << c.impactClass << " " << c.bits;
            continue;
        }
        ASSERT_EQ(s_played.size(), 1u);
        EXPECT_EQ(s_played[0].file, IdPath(c.file)) << c.impactClass << " " << c.bits;
    }

    // Bits 0x5: 0x1 or 0x4, as often.
    unsigned first = 0, third = 0;
    for (int i = 0; i < 600; ++i) {
        s_played.clear();
        AvTriggerUpdate(20); // no crowd layer
        AvPlayImpact(nullptr, 1, 0x5, { 0, 0, 0 }, 0, false, false, false);
        ASSERT_EQ(s_played.size(), 1u);
        first += s_played[0].file == IdPath(79815);
        third += s_played[0].file == IdPath(79822);
    }
    EXPECT_EQ(first + third, 600u);
    EXPECT_GT(first, 240u);
    EXPECT_GT(third, 240u);
}

TEST_F(Sound, AnImpactCarriesItsDistanceFlagsAndScriptValues) {
    AvPlayImpact(nullptr, 1, 0x1, { 5, 6, 7 }, 2000, true, false, true);
    AvPlayImpact(nullptr, 1, 0x1, { 5, 6, 7 }, 0, false, true, false);
    ASSERT_EQ(s_played.size(), 2u);
    EXPECT_EQ(s_played[0].flags, AV_SOUND_FLAGS_SCRIPTED_OWN);
    EXPECT_EQ(s_played[0].distance, 2000);
    EXPECT_EQ(s_played[0].script, (std::map<uint32_t, int32_t>{ { AV_SCRIPT_IMPACT_A, 1 } }));
    EXPECT_EQ(s_played[1].flags, AV_SOUND_FLAGS_SCRIPTED);
    EXPECT_EQ(s_played[1].script, (std::map<uint32_t, int32_t>{ { AV_SCRIPT_IMPACT_B, 1 } }));
}

TEST_F(Sound, AClassZeroImpactTakesTheModelsSoundThenFallsBack) {
    // Bit 0x1's model keys, then the fallback key, then class 3's set.
    HModel both = ModelWith({ { 0x301369ce, 0 }, { 0x314ac299, 1 }, { AV_IMPACT_FALLBACK_KEY, 2 } });
    HModel second = ModelWith({ { 0x314ac299, 1 }, { AV_IMPACT_FALLBACK_KEY, 2 } });
    HModel fallback = ModelWith({ { AV_IMPACT_FALLBACK_KEY, 2 } });
    HModel none = ModelFileCreate();
    ASSERT_FALSE(SoundName(both, 0x301369ce).empty());
    const struct {
        HModel model;
        std::wstring file;
    } cases[] = {
        { both, SoundName(both, 0x301369ce) },
        { second, SoundName(second, 0x314ac299) },
        { fallback, SoundName(fallback, AV_IMPACT_FALLBACK_KEY) },
        { none, IdPath(79815) },
        { nullptr, IdPath(79815) },
    };
    for (const auto & c : cases) {
        s_played.clear();
        AvPlayImpact(c.model, 0, 0x1, { 0, 0, 0 }, 0, false, false, false);
        ASSERT_EQ(s_played.size(), 1u);
        EXPECT_EQ(s_played[0].file, c.file);
    }
    EXPECT_NE(cases[0].file, cases[1].file);
    EXPECT_NE(cases[1].file, cases[2].file);
    for (HModel model : { both, second, fallback, none })
        HandleClose(model);
}

TEST_F(Sound, ManyImpactsAddTheCrowdLayerUntilTheyPause) {
    // Class 2's crowd file; class 1 has none.
    const std::wstring crowd = IdPath(78952);
    unsigned crowds = 0;
    for (int i = 0; i < 15; ++i) {
        AvTriggerUpdate(0.1f);
        AvPlayImpact(nullptr, 2, 0x1, { 0, 0, 0 }, 0, false, false, false);
    }
    EXPECT_EQ(AvSoundImpactTotal(), 15u);
    for (const Played & p : s_played)
        EXPECT_NE(p.file, crowd);
    for (int i = 0; i < 120; ++i) {
        AvTriggerUpdate(0.05f);
        s_played.clear();
        AvPlayImpact(nullptr, 2, 0x1, { 0, 0, 0 }, 0, false, false, false);
        crowds += !s_played.empty() && s_played[0].file == crowd;
    }
    // One in six, roughly 20 of 120.
    EXPECT_GT(crowds, 8u);
    EXPECT_LT(crowds, 40u);
    // At most four windows of 1.5 s: 6 s of 20 impacts a second.
    EXPECT_LE(AvSoundImpactTotal(), 135u);

    // 12 s without impacts: the count starts over.
    AvTriggerUpdate(12);
    s_played.clear();
    AvPlayImpact(nullptr, 2, 0x1, { 0, 0, 0 }, 0, false, false, false);
    EXPECT_EQ(AvSoundImpactTotal(), 1u);
    EXPECT_EQ(s_played.size(), 1u);

    // One a second never reaches the crowd: old windows retire.
    for (int i = 0; i < 40; ++i) {
        AvTriggerUpdate(1);
        AvPlayImpact(nullptr, 1, 0x1, { 0, 0, 0 }, 0, false, false, false);
        EXPECT_LE(AvSoundImpactTotal(), 7u);
    }
    // A class without a crowd file never plays one.
    for (int i = 0; i < 60; ++i) {
        s_played.clear();
        AvPlayImpact(nullptr, 1, 0x1, { 0, 0, 0 }, 0, false, false, false);
        EXPECT_EQ(s_played.size(), 1u);
    }

    // A clock set back (the agent view started again) starts over too.
    AvTriggerClockReset();
    AvPlayImpact(nullptr, 1, 0x1, { 0, 0, 0 }, 0, false, false, false);
    EXPECT_EQ(AvSoundImpactTotal(), 1u);
}

TEST_F(Sound, WhooshAndVoiceSetTheirScriptValues) {
    const struct {
        float speed;
        int32_t value;
    } speeds[] = {
        { 0.3f, 100 },
        { 1.22f, 1000 },
        { 0.22f, 100 },
        { -5, 100 },
        { 1e30f, std::numeric_limits<int32_t>::max() },
        { std::nanf(""), 100 },
    };
    for (const auto & c : speeds) {
        s_played.clear();
        AvPlayWhoosh(c.speed, { 0, 0, 0 }, { 100, 200, -10 }, c.speed > 1);
        ASSERT_EQ(s_played.size(), 1u);
        EXPECT_EQ(s_played[0].file, IdPath(AV_SOUND_WHOOSH));
        EXPECT_EQ(s_played[0].flags, c.speed > 1 ? AV_SOUND_FLAGS_SCRIPTED_OWN : AV_SOUND_FLAGS_SCRIPTED);
        EXPECT_NEAR(s_played[0].position.x, 90, 1e-3);
        EXPECT_NEAR(s_played[0].position.y, 180, 1e-3);
        EXPECT_NEAR(s_played[0].position.z, -9, 1e-3);
        EXPECT_NEAR(s_played[0].script.at(AV_SCRIPT_WHOOSH_SPEED), c.value, 1) << c.speed;
    }
    const struct {
        uint32_t b;
        int32_t bit;
    } voices[] = { { 0x28, 5 }, { 1, 0 }, { 0, 0 }, { 0x80000000, 31 } };
    for (const auto & c : voices) {
        s_played.clear();
        AvPlayVoice(0x11, c.b, 0x33, { 1, 1, 1 }, false);
        ASSERT_EQ(s_played.size(), 1u);
        EXPECT_EQ(s_played[0].file, IdPath(AV_SOUND_VOICE));
        EXPECT_EQ(s_played[0].script, (std::map<uint32_t, int32_t>{ { AV_SCRIPT_VOICE_A, 0x11 }, { AV_SCRIPT_VOICE_C, 0x33 }, { AV_SCRIPT_VOICE_B_BIT, c.bit } }));
    }
}

TEST_F(Sound, TileStepsFindTheirKeyInTheModelsData) {
    const struct {
        unsigned foot, stepKind, tileType;
        uint32_t key; // 0: none
    } keys[] = {
        { 0, 1, 1, 0xd5197425 },
        { 1, 1, 1, 0xd51974af },
        // Step kind 0 counts as 2.
        { 0, 0, 3, 0 },
        { 0, 1, 0, 0 },
        { 0, 1, 13, 0 },
        { 0, 11, 1, 0 },
        { 2, 1, 1, 0 },
    };
    for (const auto & c : keys) {
        if (c.key || c.stepKind) {
            EXPECT_EQ(AvSoundTileKey(c.foot, c.stepKind, c.tileType), c.key) << c.foot << " " << c.stepKind << " " << c.tileType;
        }
    }
    EXPECT_EQ(AvSoundTileKey(0, 0, 3), AvSoundTileKey(0, 2, 3));
    EXPECT_NE(AvSoundTileKey(0, 0, 3), 0u);
    EXPECT_NE(AvSoundTileKey(1, 10, 12), AvSoundTileKey(0, 10, 12));

    const uint32_t key = AvSoundTileKey(1, 3, 2);
    HModel model = ModelWith({ { key, 4 } });
    AvPlayTileStep(model, 1, 3, 2, { 0, 0, 0 }, true);
    AvPlayTileStep(model, 0, 3, 2, { 0, 0, 0 }, true);
    AvPlayTileStep(model, 1, 3, 0, { 0, 0, 0 }, true);
    ASSERT_EQ(s_played.size(), 1u);
    EXPECT_EQ(s_played[0].file, SoundName(model, key));
    EXPECT_EQ(s_played[0].flags, AV_SOUND_FLAGS_OWN);
    HandleClose(model);
}

TEST_F(Sound, AModelsSoundIsOneOfTheFilesUnderItsKey) {
    HModel model = ModelWith({ { 0x300f0aa8, 0 }, { 0x300f0aa8, 1 }, { 0x300f0aa8, 2 }, { 0x3282286f, 3 } });
    std::map<std::wstring, unsigned> seen;
    for (int i = 0; i < 90; ++i)
        ++seen[AvSoundPickFile(model, 0x300f0aa8)];
    EXPECT_EQ(seen.size(), 3u);
    for (const auto & [file, count] : seen)
        EXPECT_GT(count, 10u) << std::string(file.begin(), file.end());
    EXPECT_EQ(AvSoundPickFile(model, 0x12345678), nullptr);
    EXPECT_EQ(AvSoundPickFile(nullptr, 0x300f0aa8), nullptr);

    // Index 5's key; an index past the six and a key without files play
    // nothing.
    EXPECT_EQ(AvPlayModelSound(model, 5, { 0, 0, 0 }, false), nullptr);
    AvPlayModelSound(model, 6, { 0, 0, 0 }, false);
    AvPlayModelSound(model, 1, { 0, 0, 0 }, false);
    ASSERT_EQ(s_played.size(), 1u);
    EXPECT_EQ(s_played[0].file, SoundName(model, 0x3282286f));
    EXPECT_EQ(s_played[0].flags, AV_SOUND_FLAGS);
    HandleClose(model);
}

TEST_F(Sound, WeaponSoundClassesAndEffectSounds) {
    const unsigned classes[][2] = { { 3, 9 }, { 4, 12 }, { 5, 13 }, { 6, 8 }, { 7, 10 }, { 13, 10 }, { 8, 14 }, { 11, 11 }, { 0, 3 }, { 12, 3 }, { 255, 3 } };
    for (const auto & c : classes)
        EXPECT_EQ(AvGetWeaponSoundClass(c[0]), c[1]) << c[0];
    // The game names no effect sound yet; effects past the table play
    // nothing either.
    AvPlayEffectSound(0, { 0, 0, 0 }, false);
    AvPlayEffectSound(1, { 0, 0, 0 }, false);
    EXPECT_TRUE(s_played.empty());
}

} // namespace
