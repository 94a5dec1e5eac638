// The skill icon and its texture cache, overlays and capture flash.
#include "zq/ui/game/controls/skillctl.h"
#include "zq/ui/uitest.h"

#include "base/rtl/array.h"
#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grtex2d.h"
#include "engine/text/text.h"
#include "zq/char/cli/charagent.h"
#include "zq/const/const.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/game/test/gmavdouble.h"

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

// An endless time. As a cast bar's remaining time it means held full, and as a progress time it
// has to be refused.
constexpr float INF = std::numeric_limits<float>::infinity();

// The first skill of the table whose row passes the test.
unsigned FindSkill (const std::function<bool(unsigned id, const SkillData &)> & test) {
    // Starts at 1 because 0 means no skill, and 0 is also what comes back when no row fits.
    // Callers assert a non-zero result, so a search that finds nothing stops the test instead of
    // running its checks on the empty slot.
    for (unsigned id = 1; id < SKILLS; ++id) {
        if (test(id, ConstSkillGetData(id)))
            return id;
    }
    return 0;
}

bool Elite (const SkillData & r) {
    return r.IsElite();
}

// Each row describes a skill by its properties and looks one up, so no skill ids are fixed here.
// An elite skill takes the border index one above its ordinary one, as 4 becomes 5 in the typed
// set and 8 becomes 9 in the plain set. The colour doesn't depend on elite.
TEST(SkillImageLook, BorderAndColourByTypeEliteAndProfession) {
    struct Case {
        const char * what;
        uint32_t type; // 99: any type without a border of its own
        bool elite;
        bool profession10;
        // The expected border index with the typed border style and with style 0. The plain one
        // depends on elite alone.
        unsigned typed, plain;
        uint32_t color;
    };
    const Case cases[] = {
        { "type 4", 4, false, false, 4, 8, 0xFFE93DB5 },
        { "type 4 elite", 4, true, false, 5, 9, 0xFFE93DB5 },
        { "type 6", 6, false, false, 2, 8, 0xFFA8D438 },
        { "type 6 elite", 6, true, false, 3, 9, 0xFFA8D438 },
        { "type 6 of profession 10", 6, false, true, 10, 8, 0xFFBE9F49 },
        { "type 8", 8, false, false, 0, 8, 0xFFDFB13E },
        { "type 8 elite", 8, true, false, 1, 9, 0xFFDFB13E },
        { "another type", 99, false, false, 6, 8, 0xFF4E9C49 },
        { "another type, elite", 99, true, false, 7, 9, 0xFF4E9C49 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        // All three properties must match exactly, also where the row says false. Otherwise the
        // "type 6" row could pick a skill of profession 10, whose typed border is 10 and not 2.
        const unsigned skill = FindSkill([&] (unsigned, const SkillData & r) {
            const uint32_t type = r.Type();
            const bool typeFits = c.type == 99 ? type != 4 && type != 6 && type != 8 : type == c.type;
            return typeFits && Elite(r) == c.elite && (r.Profession() == 10) == c.profession10;
        });
        ASSERT_NE(skill, 0u);
        EXPECT_EQ(SkillImageBorderIndex(skill, GM_CTL_SKILL_IMAGE_STYLE_TYPED_BORDER), c.typed);
        EXPECT_EQ(SkillImageBorderIndex(skill, 0), c.plain);
        EXPECT_EQ(SkillImageSkillColor(skill, GM_CTL_SKILL_IMAGE_STYLE_TYPED_BORDER), c.color);
        // Style 0 gives one colour for every row, so the colour by type belongs to the typed
        // border style only.
        EXPECT_EQ(SkillImageSkillColor(skill, 0), 0xFFC3C1BBu);
    }
    // No skill, or one past the table: the empty slot in white.
    for (unsigned skill : { 0u, SKILLS, 70000u }) {
        // Index 8 is the plain, non-elite border, and it comes back here although the typed style
        // is asked for. SKILLS itself is the first id past the end, since FindSkill stops just
        // before it.
        EXPECT_EQ(SkillImageBorderIndex(skill, GM_CTL_SKILL_IMAGE_STYLE_TYPED_BORDER), 8u);
        EXPECT_EQ(SkillImageSkillColor(skill, GM_CTL_SKILL_IMAGE_STYLE_TYPED_BORDER), 0xFFFFFFFFu);
    }
}

// The wash wins over the clock and the clock over the glow. The sweep may stand beside the clock
// or alone, but the wash and the glow both suppress it. A failed requirement shows nothing of its
// own here and only sets a flag.
TEST(SkillImageOverlays, OnlyTheFirstOfWashClockAndGlowShows) {
    // The bit positions in "shown" are the overlay numbers that the row comments use: wash 4,
    // clock 12, glow 9, sweep 1. The "flags" value packs the same facts differently: sweep 1, wash
    // 2, glow 4, clock 8, failed 0x10. A sweep with a failed requirement is thus 0x11.
    constexpr uint32_t WASH = 1u << 4, CLOCK = 1u << 12, GLOW = 1u << 9, SWEEP = 1u << 1;
    struct Case {
        bool wash, clock, glow, sweep, failed;
        uint32_t shown, flags;
    };
    const Case cases[] = {
        { false, false, false, false, false, 0, 0 },
        { true, true, false, false, false, WASH, 2 }, // 4 over 12
        { false, true, false, true, false, CLOCK | SWEEP, 9 }, // 12 with 1
        { false, false, true, true, false, GLOW, 4 },
        { true, false, false, true, false, WASH, 2 },
        { false, true, true, false, false, CLOCK, 8 },
        { false, false, false, true, true, SWEEP, 0x11 },
        { false, false, false, false, true, 0, 0x10 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.wash << c.clock << c.glow << c.sweep << c.failed);
        const SkillImageOverlays o = SkillImageVisibleOverlays(c.wash, c.clock, c.glow, c.sweep, c.failed);
        EXPECT_EQ(o.shown, c.shown);
        EXPECT_EQ(o.flags, c.flags);
    }
}

// The rows test the ends of each run of keys. 49 to 57 and 96 to 104 both give images 0 to 8, 48
// and 95 both give 9, and 32 to 43 give the key less 22, so 10 to 21. A key with no image gives
// -1.
TEST(SkillImageOverlays, HotKeyDigits) {
    const std::pair<uint32_t, int32_t> cases[] = {
        { 49, 0 },
        { 50, 1 },
        { 57, 8 },
        { 96, 0 },
        { 104, 8 },
        { 48, 9 },
        { 95, 9 },
        { 32, 10 },
        { 43, 21 },
        { 44, -1 },
        { 65, -1 },
        { 117, -1 },
    };
    for (const auto & [key, image] : cases)
        EXPECT_EQ(SkillImageHotKeyImage(key), image) << key;
}

// Ticks a ten second timer at sixty steps a second and records when the state flips, so the checks
// are about the spacing of the flips and not about their exact number.
TEST(SkillImageOverlays, ChargeTimerBlinksFasterTowardsTheEnd) {
    SkillImageBlink blink = { INF, 0, false };
    SkillImageBlinkStart(&blink, 10);
    // The next blink is kept as time remaining, not time elapsed. With 10 s to run, a blink at 4 s
    // left falls 6 s after the start.
    EXPECT_FLOAT_EQ(blink.nextBlink, 4);
    std::vector<float> toggles;
    float t = 0;
    const float step = 1 / 60.0f;
    bool last = blink.on;
    // Runs a second beyond the ten so that the state after expiry is reached too.
    while (t < 11) {
        SkillImageBlinkTick(&blink, step);
        t += step;
        if (blink.on != last)
            toggles.push_back(t);
        last = blink.on;
    }
    // The checks below index the first two and the last two toggles, so too short a list has to
    // stop the test here.
    ASSERT_GE(toggles.size(), 4u);
    // The first toggle comes when 4 s are left, about 6 s in.
    EXPECT_NEAR(toggles[0], 6, 0.05);
    // Gaps shrink from a third of a second towards a sixteenth.
    EXPECT_NEAR(toggles[1] - toggles[0], 1 / 3.0f, 0.05);
    const size_t n = toggles.size();
    // A sixteenth of a second is 0.0625. Two steps of 0.0167 on top make about 0.096, still under
    // the limit.
    EXPECT_LT(toggles[n - 1] - toggles[n - 2], 0.1f);
    // At the end the sweep stays in the blink state.
    EXPECT_TRUE(blink.on);
    // A tick after the timer has run out returns false and must not flip the state any more, which
    // the line after it confirms.
    EXPECT_FALSE(SkillImageBlinkTick(&blink, step));
    EXPECT_TRUE(blink.on);
}

// The value is the remaining share of the full scale, and the rate is the full scale over the
// total, negative because the bar drains. For 2.5 of 5 s that is 10000 * 2.5 / 5 = 5000, at -10000
// / 5 = -2000 a second. The rate doesn't depend on how much remains.
TEST(SkillImageOverlays, CastBarValueAndRate) {
    struct Case {
        float remaining, total;
        uint32_t value;
        float rate;
    };
    // An infinite remaining time is decided before the total is looked at, so it gives a full bar
    // even with a total of 0. With a finite remaining time, a total of zero or less gives an
    // empty, still bar and no division.
    const Case cases[] = {
        { 5, 5, 10000, -2000 }, // full, drains in 5 s
        { 2.5f, 5, 5000, -2000 },
        { INF, 5, 10000, 0 }, // held full and still
        { INF, 0, 10000, 0 },
        { 1, 0, 0, 0 },
        { 1, -3, 0, 0 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.remaining << " of " << c.total);
        const SkillImageCastBar bar = SkillImageCastBarFor(c.remaining, c.total, 10000);
        EXPECT_EQ(bar.value, c.value);
        EXPECT_FLOAT_EQ(bar.rate, c.rate);
    }
}

// The opacity climbs to 255 over the first 0.3 s, holds until 2.7 s and falls back to 0 at 3 s,
// where it stays. Halfway up, 0.15 / 0.3 * 255 is 127.5, so the tolerance of 1 accepts rounding
// either way.
TEST(SkillCapture, OpacityAndRings) {
    struct Case {
        float t;
        int opacity;
    };
    const Case cases[] = { { 0, 0 }, { 0.15f, 127 }, { 0.3f, 255 }, { 1.5f, 255 }, { 2.7f, 255 }, { 2.85f, 127 }, { 3, 0 }, { 4, 0 } };
    for (const Case & c : cases)
        EXPECT_NEAR(SkillCaptureOpacity(c.t), c.opacity, 1) << c.t;
    // The rings are worked out from the time alone, with no state carried between calls, so the
    // end at 3 s can be asked for before the start at 0. The last ring goes from scale 1.5 to
    // 0.75, half its size.
    SkillCaptureRing rings[3];
    SkillCaptureRings(3, rings);
    for (const SkillCaptureRing & r : rings)
        EXPECT_FLOAT_EQ(r.scale, 0.75f);
    EXPECT_FLOAT_EQ(rings[0].angle, 3.14159265f);
    SkillCaptureRings(0, rings);
    EXPECT_FLOAT_EQ(rings[2].scale, 1.5f);
}

// Fixture for the tests that need live frames, textures or agents. Their bodies run inside In, and
// the helpers below build an icon and talk to it by message.
class SkillImageTest : public uitest::Interface {
protected:
    // Tests leave agents and a controlled agent behind, so they are cleared here for the next
    // test. This also runs when a failed ASSERT has ended a test body early. The base class comes
    // last because the clearing still goes through In.
    void TearDown () override {
        In([] {
            CharCliAgentSetControlled(0);
            GmTestAgentClear();
        });
        uitest::Interface::TearDown();
    }

    // Makes a 56 by 56 icon under the game frame. With skill 0 no message is sent at all, so the
    // icon stays as its creation left it, which the empty slot test relies on. The caller destroys
    // the frame, and that also gives up the icon's hold on its texture.
    static FrameId Icon (uint32_t style = 0, unsigned skill = 0) {
        const FrameId icon = FrameCreate(UiGetGameFrame(), style, 1, GmCtlSkillImageProc, nullptr, L"Icon");
        FrameSetSize(icon, { 56, 56 });
        if (skill)
            Send(icon, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, skill);
        return icon;
    }
    // Carries a plain number in the message pointer itself. Messages that take a structure, such
    // as the charge, the clock and the cast bar, can't go through here and are sent with
    // FrameSendMessage and an address.
    static void Send (FrameId f, uint32_t id, uintptr_t value) {
        FrameSendMessage(f, id, reinterpret_cast<void *>(value), nullptr);
    }
    // The flags and format of a texture's data.
    static uint32_t Flags (HGrTexture texture, uint32_t * format) {
        // The handle is followed straight to the texture's data, so it must be open and not null.
        // Callers assert that first.
        CIGrTextureView * view = IGrTextureFromHandle(texture);
        GrDims dims = {};
        unsigned levels = 0;
        uint32_t flags = 0;
        view->m_data->GetInfo(&dims, &levels, &flags);
        *format = view->m_data->GetFormat();
        return flags;
    }
};

// Holding, order of use and trimming are checked together on a cache of the test's own, so that
// the counts are exact and no icon or map file gets in the way.
TEST_F(SkillImageTest, TrimFreesTheOldestUnheldTexturesOnly) {
    In([] {
        SkillImageTextureCache * cache = SkillImageTextureCacheCreate();
        // 150 files, the first 60 held.
        for (FileId f = 1; f <= 150; ++f)
            SkillImageTextureCacheAcquire(cache, 1000 + f, nullptr);
        // A release only gives up the holder. The file stays cached and becomes a candidate for
        // the trim.
        for (FileId f = 61; f <= 150; ++f)
            SkillImageTextureCacheRelease(cache, 1000 + f);
        // The use order only moves for textures handed out: 61 goes last.
        HGrTexture t = nullptr;
        // Asking for the texture moves the file to the newest end, which the earlier acquires with
        // a null output didn't do. The call yields both a holder and a handle, and each is given
        // back separately.
        SkillImageTextureCacheAcquire(cache, 1061, &t);
        SkillImageTextureCacheRelease(cache, 1061);
        HandleCloseSafe(t);
        // 150 files against a limit of 100 means 50 have to go, taken from the oldest end and
        // passing over files 1 to 60, which are still held.
        SkillImageTextureCacheTrim(cache, 100);
        EXPECT_EQ(SkillImageTextureCacheCount(cache), 100u);
        // Gone: the 50 oldest unheld, 62..111; kept: the held, 112..150, 61.
        for (FileId f = 1; f <= 150; ++f) {
            // 61 files at the front and 39 from 112 to 150 make up the 100 that remain.
            const bool kept = f <= 61 || f >= 112;
            EXPECT_EQ(SkillImageTextureCacheFind(cache, 1000 + f, nullptr), kept) << f;
        }
        FileId order[100];
        // The list runs from oldest to newest, so the file used last is at index 99.
        ASSERT_EQ(SkillImageTextureCacheOrder(cache, 100, order), 100u);
        EXPECT_EQ(order[99], 1061u);
        // With only held textures left to free, the trim stops short.
        SkillImageTextureCacheTrim(cache, 10);
        EXPECT_EQ(SkillImageTextureCacheCount(cache), 60u);
        for (FileId f = 1; f <= 60; ++f)
            SkillImageTextureCacheRelease(cache, 1000 + f);
        SkillImageTextureCacheDestroy(cache);
    });
}

// Covers both cases of a prefetch: a file already cached and held, and one the cache doesn't know
// yet.
TEST_F(SkillImageTest, PrefetchTakesNoHolderAndKeepsTheOrder) {
    In([] {
        SkillImageTextureCache * cache = SkillImageTextureCacheCreate();
        for (FileId f : { 11u, 12u, 13u })
            SkillImageTextureCacheAcquire(cache, f, nullptr);
        // File 11 is already there, so it keeps its place at the oldest end and its single holder.
        // File 14 is new and joins at the newest end with no holder.
        SkillImageTextureCachePrefetch(cache, 11);
        SkillImageTextureCachePrefetch(cache, 14);
        FileId order[4];
        ASSERT_EQ(SkillImageTextureCacheOrder(cache, 4, order), 4u);
        EXPECT_EQ(std::vector<FileId>(order, order + 4), (std::vector<FileId>{ 11, 12, 13, 14 }));
        // Starts from a count that is not expected, so a lookup that wrote nothing would be
        // noticed.
        unsigned holders = 9;
        EXPECT_TRUE(SkillImageTextureCacheFind(cache, 11, &holders));
        EXPECT_EQ(holders, 1u);
        EXPECT_TRUE(SkillImageTextureCacheFind(cache, 14, &holders));
        EXPECT_EQ(holders, 0u);
        // Get moves a held file to the newest end.
        HGrTexture t = nullptr;
        // The order becomes 12, 13, 14, 11. The handle has to be closed, but the file is still
        // released only once below, for its one acquire.
        SkillImageTextureCacheGet(cache, 11, &t);
        EXPECT_TRUE(t);
        HandleCloseSafe(t);
        SkillImageTextureCacheOrder(cache, 4, order);
        EXPECT_EQ(order[3], 11u);
        // File 14 is left out because the prefetch took no holder on it.
        for (FileId f : { 11u, 12u, 13u })
            SkillImageTextureCacheRelease(cache, f);
        SkillImageTextureCacheDestroy(cache);
    });
}

TEST_F(SkillImageTest, AFormatOverrideSizesEveryCachedTexture) {
    In([] {
        // The copies are 64 x 64 textures of their own, made to be written
        // (their size shows once the file's bits arrive).
        SkillImageTextureCache * cache = SkillImageTextureCacheCreate();
        HGrTexture t = nullptr;
        uint32_t format = 0;
        // File 20 is loaded before any override and gives the baseline: its texture is not made
        // for modification.
        SkillImageTextureCacheAcquire(cache, 20, &t);
        ASSERT_TRUE(t);
        EXPECT_FALSE(Flags(t, &format) & GR_TEXTURE_ENABLE_MODIFICATION);
        HandleClose(t);
        const SkillImageFormatOverride dxt1 = { GR_FORMAT_DXT1, 64, 64 };
        SkillImageTextureCacheSetFormatOverride(cache, &dxt1);
        // Two files show that the override stays in force and isn't used up by the first load.
        // Both are new to the cache, so they are created under it. Flags and format are compared
        // because the size isn't known yet at this point.
        for (FileId f : { 21u, 22u }) {
            SkillImageTextureCacheAcquire(cache, f, &t);
            ASSERT_TRUE(t);
            EXPECT_TRUE(Flags(t, &format) & GR_TEXTURE_ENABLE_MODIFICATION);
            EXPECT_EQ(format, (uint32_t)GR_FORMAT_DXT1);
            HandleClose(t);
        }
        // Null ends the override. It is cleared while the structure it was set from is still in
        // scope.
        SkillImageTextureCacheSetFormatOverride(cache, nullptr);
        for (FileId f : { 20u, 21u, 22u })
            SkillImageTextureCacheRelease(cache, f);
        SkillImageTextureCacheDestroy(cache);
    });
}

// Works on the shared cache that the interface owns, where other files and holders may exist. Its
// counts are therefore checked as limits and not as exact numbers.
TEST_F(SkillImageTest, TheGameFrameHoldsTheCachePreloadsAndTrims) {
    In([] {
        ASSERT_TRUE(SkillImageCacheGet());
        EXPECT_GE(SkillImageCacheHolders(), 1u);
        // The map's icon list reaches the cache without holders.
        std::vector<uint32_t> ids;
        // 120 files are more than the 100 kept on leaving the map, so the trim at the end has
        // something to do.
        for (uint32_t i = 0; i < 120; ++i)
            ids.push_back(500000 + i);
        // The message is two pointer-sized slots: the number of ids, stored as a value in the
        // first, and the address of the ids in the second.
        const void * payload[2] = { reinterpret_cast<const void *>((uintptr_t)ids.size()), ids.data() };
        FrameBroadcast(UI_MSG_MISSION_FILES_READY, payload, nullptr);
        SkillImageTextureCache * cache = SkillImageCacheGet();
        unsigned holders = 9;
        EXPECT_TRUE(SkillImageTextureCacheFind(cache, 500000, &holders));
        EXPECT_EQ(holders, 0u);
        EXPECT_GE(SkillImageTextureCacheCount(cache), 120u);
        // Leaving the map trims the cache to 100.
        uint32_t reason = 0;
        FrameBroadcast(UI_MSG_MISSION_DISCONNECTED, &reason, nullptr);
        // The 120 files have no holders, so they can all be freed if needed and don't keep the
        // cache above the limit.
        EXPECT_LE(SkillImageTextureCacheCount(cache), 100u);
    });
}

TEST_F(SkillImageTest, AnIconWithoutASkillShowsTheEmptySlot) {
    In([] {
        const FrameId icon = Icon(GM_CTL_SKILL_IMAGE_STYLE_TYPED_BORDER);
        GmCtlSkillImageModel out = {};
        FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_GET_ICON_MODEL, nullptr, &out);
        ASSERT_TRUE(out.model);
        EXPECT_FLOAT_EQ(out.x1, 1);
        // Border cell 8 is (0, 0) of the frames texture: its second set of
        // coordinates starts half a texel in.
        struct V {
            float x, y, z, u0, v0, u1, v1;
        };
        const std::vector<V> v = frgr::Vertices<V>(out.model);
        ASSERT_EQ(v.size(), 4u);
        // The frames texture is 256 texels wide and its cell here ends at 56. Half a texel is
        // taken off at each edge, giving 0.5 and 55.5, so that filtering doesn't pick up the
        // neighbouring cell.
        EXPECT_FLOAT_EQ(v[0].u1, 0.5f / 256);
        EXPECT_FLOAT_EQ(v[0].v1, 55.5f / 256);
        // The first set belongs to the icon's own picture, which is cut by a sixteenth at the
        // edges: 1/16 on one axis and 15/16 on the other for this corner.
        EXPECT_FLOAT_EQ(v[0].u0, 1 / 16.0f);
        EXPECT_FLOAT_EQ(v[0].v0, 15 / 16.0f);
        // An ordinary icon uses two textures. A desaturated one uses three.
        EXPECT_EQ(frgr::MaterialOf(out.model).textureIds.size(), 2u);
        HandleClose(out.model);
        unsigned holders = 0;
        // The empty slot's picture is a cached file like a skill's and is held in the same way.
        // This icon is its one holder.
        EXPECT_TRUE(SkillImageTextureCacheFind(SkillImageCacheGet(), SKILL_IMAGE_EMPTY_FILE, &holders));
        EXPECT_EQ(holders, 1u);
        FrameDestroy(icon);
    });
}

// Counts the holders of one icon file while two icons take it up and let it go, both by changing
// the skill and by being destroyed.
TEST_F(SkillImageTest, TheSkillHoldsItsIconFileWhileSet) {
    In([] {
        const unsigned skill = 10;
        const FileId file = UiGetSkillIconFileId(skill);
        ASSERT_TRUE(file);
        const FrameId a = Icon(0, skill);
        const FrameId b = Icon(0, skill);
        SkillImageTextureCache * cache = SkillImageCacheGet();
        unsigned holders = 0;
        EXPECT_TRUE(SkillImageTextureCacheFind(cache, file, &holders));
        EXPECT_EQ(holders, 2u);
        // The same skill again changes nothing.
        Send(a, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, skill);
        SkillImageTextureCacheFind(cache, file, &holders);
        EXPECT_EQ(holders, 2u);
        EXPECT_EQ(SkillImageGetSkill(a), skill);
        Send(a, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, 0);
        SkillImageTextureCacheFind(cache, file, &holders);
        EXPECT_EQ(holders, 1u);
        FrameDestroy(b);
        SkillImageTextureCacheFind(cache, file, &holders);
        EXPECT_EQ(holders, 0u);
        // Desaturation swaps in the three-texture material, once.
        Send(a, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, skill);
        Send(a, GM_CTL_SKILL_IMAGE_MSG_SET_DESATURATED, 1);
        GmCtlSkillImageModel out = {};
        FrameSendMessage(a, GM_CTL_SKILL_IMAGE_MSG_GET_ICON_MODEL, nullptr, &out);
        ASSERT_TRUE(out.model);
        EXPECT_EQ(frgr::MaterialOf(out.model).textureIds.size(), 3u);
        HandleClose(out.model);
        FrameDestroy(a);
    });
}

// The hot-key digit (24 at most a side) sits in the icon's bottom right
// corner, inside the icon, whatever its size.
TEST_F(SkillImageTest, TheHotKeyDigitSitsInTheBottomRightCorner) {
    // Sizes above and below 24 are tried, because the digit has a fixed size above and shrinks
    // with the icon below.
    In([] {
        const FrameId icon = Icon(0, 7);
        Send(icon, GM_CTL_SKILL_IMAGE_MSG_SET_HOT_KEY, 52);
        const FrameId digit = FrameGetChild(icon, GM_CTL_SKILL_IMAGE_CHILD_HOT_KEY);
        ASSERT_TRUE(digit);
        for (float side : { 56.0f, 40.0f, 20.0f }) {
            SCOPED_TRACE(side);
            FrameSetSize(icon, { side, side });
            // Rectangles are only brought up to date by a layout pass, so without it the digit
            // would still report its place from the previous size.
            IFrameLayoutPass();
            MathVec2 pos, size;
            FrameGetRects(digit, &pos, &size, nullptr, nullptr);
            // The offset from the left is 56 - 24 = 32, then 40 - 24 = 16, and 0 when the digit
            // fills an icon of 20. A y of 0 is the bottom edge, since y grows upwards here.
            const float d = side < 24 ? side : 24;
            EXPECT_EQ(size.x, d);
            EXPECT_EQ(size.y, d);
            EXPECT_EQ(pos.x, side - d);
            EXPECT_EQ(pos.y, 0);
        }
        FrameDestroy(icon);
    });
}

TEST_F(SkillImageTest, ASkillPastTheTableShowsTheEmptySlotLogged) {
    In([] {
        // Starts with a valid skill, so that reading 0 afterwards proves the bad id replaced it
        // and was not just ignored.
        const FrameId icon = Icon(0, 5);
        CLogCapture log;
        Send(icon, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, 3433);
        EXPECT_TRUE(log.Contains("past the skill table"));
        EXPECT_EQ(SkillImageGetSkill(icon), 0u);
        // The largest 32-bit value would be -1 in a signed comparison and slip under the table's
        // size, so the check has to be unsigned.
        Send(icon, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, 0xFFFFFFFF);
        EXPECT_EQ(SkillImageGetSkill(icon), 0u);
        FrameDestroy(icon);
    });
}

TEST_F(SkillImageTest, OverlaysComeAndGoByMessage) {
    In([] {
        const FrameId icon = Icon(GM_CTL_SKILL_IMAGE_STYLE_TYPED_BORDER, 7);
        // Looked up anew on every use, because the overlay children are created and destroyed as
        // messages arrive. An id kept from earlier could name a frame that no longer exists.
        auto child = [&] (int32_t id) { return FrameGetChild(icon, id); };
        // Charge: current below total shows the sweep, equal removes it.
        GmCtlSkillImageCharge charge = { 1, 3 };
        FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SET_CHARGE, &charge, nullptr);
        EXPECT_TRUE(child(GM_CTL_SKILL_IMAGE_CHILD_CHARGE));
        // The recharge clock shows beside the sweep (12 with 1).
        GmCtlSkillImageTimes clock = { 2, 4 };
        FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SET_RECHARGE_CLOCK, &clock, nullptr);
        ASSERT_TRUE(child(GM_CTL_SKILL_IMAGE_CHILD_RECHARGE));
        EXPECT_TRUE(FrameIsShown(child(GM_CTL_SKILL_IMAGE_CHILD_RECHARGE)));
        EXPECT_TRUE(FrameIsShown(child(GM_CTL_SKILL_IMAGE_CHILD_CHARGE)));
        // The wash hides both (4 over 12).
        Send(icon, GM_CTL_SKILL_IMAGE_MSG_SET_UNAVAILABLE, 1);
        ASSERT_TRUE(child(GM_CTL_SKILL_IMAGE_CHILD_UNAVAILABLE));
        EXPECT_TRUE(FrameIsShown(child(GM_CTL_SKILL_IMAGE_CHILD_UNAVAILABLE)));
        EXPECT_FALSE(FrameIsShown(child(GM_CTL_SKILL_IMAGE_CHILD_RECHARGE)));
        EXPECT_FALSE(FrameIsShown(child(GM_CTL_SKILL_IMAGE_CHILD_CHARGE)));
        // The highlight only shows with no other overlay up.
        Send(icon, GM_CTL_SKILL_IMAGE_MSG_SET_HIGHLIGHT, 1);
        EXPECT_FALSE(child(GM_CTL_SKILL_IMAGE_CHILD_HIGHLIGHT));
        Send(icon, GM_CTL_SKILL_IMAGE_MSG_SET_UNAVAILABLE, 0);
        charge = { 3, 3 };
        FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SET_CHARGE, &charge, nullptr);
        EXPECT_FALSE(child(GM_CTL_SKILL_IMAGE_CHILD_CHARGE));
        // No time remaining ends the clock, whatever the total says.
        clock = { 0, 4 };
        FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SET_RECHARGE_CLOCK, &clock, nullptr);
        EXPECT_FALSE(child(GM_CTL_SKILL_IMAGE_CHILD_RECHARGE));
        EXPECT_TRUE(child(GM_CTL_SKILL_IMAGE_CHILD_HIGHLIGHT));
        // Key 117 removes the digit.
        Send(icon, GM_CTL_SKILL_IMAGE_MSG_SET_HOT_KEY, 50);
        EXPECT_TRUE(child(GM_CTL_SKILL_IMAGE_CHILD_HOT_KEY));
        Send(icon, GM_CTL_SKILL_IMAGE_MSG_SET_HOT_KEY, GM_CTL_SKILL_IMAGE_NO_KEY);
        EXPECT_FALSE(child(GM_CTL_SKILL_IMAGE_CHILD_HOT_KEY));
        // The cast bar lives while time remains.
        GmCtlSkillImageTimes cast = { 5, 5 };
        FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SET_CAST_BAR, &cast, nullptr);
        EXPECT_TRUE(child(GM_CTL_SKILL_IMAGE_CHILD_CAST_BAR));
        // A null message removes the bar at once, although its five seconds haven't passed.
        FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SET_CAST_BAR, nullptr, nullptr);
        EXPECT_FALSE(child(GM_CTL_SKILL_IMAGE_CHILD_CAST_BAR));
        // Marks, hover and selection toggle their own children.
        const std::pair<uint32_t, int32_t> toggles[] = {
            { GM_CTL_SKILL_IMAGE_MSG_SHOW_MARK_0, GM_CTL_SKILL_IMAGE_CHILD_MARK_0 },
            { GM_CTL_SKILL_IMAGE_MSG_SHOW_MARK_5, GM_CTL_SKILL_IMAGE_CHILD_MARK_5 },
            { GM_CTL_SKILL_IMAGE_MSG_SHOW_MARK_10, GM_CTL_SKILL_IMAGE_CHILD_MARK_10 },
            { GM_CTL_SKILL_IMAGE_MSG_SET_HOVER, GM_CTL_SKILL_IMAGE_CHILD_HOVER },
            { GM_CTL_SKILL_IMAGE_MSG_SET_SELECTED, GM_CTL_SKILL_IMAGE_CHILD_SELECTED },
            { GM_CTL_SKILL_IMAGE_MSG_SHOW_GLOW, GM_CTL_SKILL_IMAGE_CHILD_GLOW },
        };
        // Each child is switched off before the next is switched on, so the checks don't depend on
        // how these overlays affect one another.
        for (const auto & [msg, id] : toggles) {
            Send(icon, msg, 1);
            EXPECT_TRUE(child(id)) << msg;
            Send(icon, msg, 0);
            EXPECT_FALSE(child(id)) << msg;
        }
        FrameDestroy(icon);
    });
}

TEST_F(SkillImageTest, TwoCapturesFlashApartAndEndAfterThreeSeconds) {
    In([] {
        const FrameId icon = Icon(0, 9);
        FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_PLAY_CAPTURE, nullptr, nullptr);
        FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_PLAY_CAPTURE, nullptr, nullptr);
        unsigned flashes = 0;
        // Both flashes carry the same child id, and a lookup by id returns a single frame. The
        // children are therefore walked one by one and counted.
        for (FrameId c = FrameGetRelative(icon, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(icon, FRAME_REL_NEXT_CHILD, c))
            flashes += FrameGetChildId(c) == GM_CTL_SKILL_IMAGE_CHILD_CAPTURE;
        EXPECT_EQ(flashes, 2u);
        // The frame loop's pre-draw broadcast drives them.
        FrameMsgPreDraw step = { 1 };
        for (int i = 0; i < 3; ++i)
            CMsg::Broadcast(FRAME_MSG_PRE_DRAW, &step, nullptr);
        EXPECT_TRUE(FrameGetChild(icon, GM_CTL_SKILL_IMAGE_CHILD_CAPTURE));
        step.renderSeconds = 0.01f;
        CMsg::Broadcast(FRAME_MSG_PRE_DRAW, &step, nullptr);
        EXPECT_FALSE(FrameGetChild(icon, GM_CTL_SKILL_IMAGE_CHILD_CAPTURE));
        FrameDestroy(icon);
    });
}

TEST_F(SkillImageTest, ASkillNeedingAWeaponMarksAnAgentWithout) {
    In([] {
        // Accepts only a skill whose weapon mask contains all the bits of 0xB9. Other bits may be
        // set as well.
        const unsigned skill = FindSkill([] (unsigned, const SkillData & r) { return (r.words[SKILL_WORD_WEAPON_MASK] & 0xB9) == 0xB9; });
        ASSERT_TRUE(skill);
        const float at[3] = { 0, 0, 0 };
        GmTestAgentSet(40, at, 1);
        // Without the warning style only the marks of the skill itself.
        const SkillImageRequirements plain = SkillImageCheckRequirements(skill, 40, 0);
        EXPECT_EQ(plain.weapon, SKILL_STIPULATIONS_WEAPON_TYPES);
        EXPECT_EQ(plain.failed, 0u);
        // The warning style turns the neutral mark into a verdict about the agent: for the same
        // skill and agent the weapon mark changes and the failed flag goes from 0 to 1.
        const SkillImageRequirements warn = SkillImageCheckRequirements(skill, 40, GM_CTL_SKILL_IMAGE_STYLE_WARN_ON_FAILED_REQUIREMENTS);
        EXPECT_EQ(warn.weapon, 4u);
        EXPECT_EQ(warn.failed, 1u);
        // No agent, no check.
        EXPECT_EQ(SkillImageCheckRequirements(skill, 0, GM_CTL_SKILL_IMAGE_STYLE_WARN_ON_FAILED_REQUIREMENTS).failed, 0u);
        // The warning style alone brings up no marks, because the icon has no agent yet. They
        // appear when the agent is set.
        const FrameId icon = Icon(GM_CTL_SKILL_IMAGE_STYLE_WARN_ON_FAILED_REQUIREMENTS, skill);
        EXPECT_FALSE(FrameGetChild(icon, GM_CTL_SKILL_IMAGE_CHILD_REQUIREMENTS));
        Send(icon, GM_CTL_SKILL_IMAGE_MSG_SET_AGENT, 40);
        const FrameId marks = FrameGetChild(icon, GM_CTL_SKILL_IMAGE_CHILD_REQUIREMENTS);
        ASSERT_TRUE(marks);
        uint32_t failed = 0;
        // Sent with no input and only a result pointer, the message reads the state back from the
        // overlay.
        FrameSendMessage(marks, GM_CTL_SKILL_OVERLAY_MSG_SET, nullptr, &failed);
        EXPECT_EQ(failed, 1u);
        // A failed requirement keeps the highlight away.
        Send(icon, GM_CTL_SKILL_IMAGE_MSG_SET_HIGHLIGHT, 1);
        EXPECT_FALSE(FrameGetChild(icon, GM_CTL_SKILL_IMAGE_CHILD_HIGHLIGHT));
        FrameDestroy(icon);
    });
}

TEST_F(SkillImageTest, TheTargetMustMeetTheComboLink) {
    In([] {
        // A skill whose first target condition is bit 0x08: the target's
        // status bit 0x80.
        const unsigned skill = FindSkill([] (unsigned, const SkillData & r) { return (r.words[SKILL_WORD_TARGET_CONDITIONS] & 0x1f) == 0x08 && !r.words[SKILL_WORD_WEAPON_MASK]; });
        ASSERT_TRUE(skill);
        const float at[3] = { 0, 0, 0 };
        GmTestAgentSet(1, at, 1);
        CharCliAgentSetControlled(1);
        constexpr uint32_t WARN = GM_CTL_SKILL_IMAGE_STYLE_WARN_ON_FAILED_REQUIREMENTS;
        struct Case {
            const char * what;
            uint8_t allegiance;
            uint32_t status;
            uint32_t required, failed;
        };
        // The link is met only by an enemy that has the state. An enemy without it, a friend with
        // it and no target at all fail alike. An allegiance of 0 marks the row that has no target.
        const Case cases[] = {
            { "no target", 0, 0, 3, 1 },
            { "enemy without the state", 3, 0, 3, 1 },
            { "enemy with it", 3, 0x80, SKILL_COMBO_NONE, 0 },
            { "friend with it", 1, 0x80, 3, 1 },
        };
        for (const Case & c : cases) {
            SCOPED_TRACE(c.what);
            // Clears the target of the previous row first, so that each row starts with none and
            // the first row really has none.
            GmTestAgentRemove(2);
            GmTestSetAutoTarget(0);
            if (c.allegiance) {
                GmTestAgentSet(2, at, 1, c.status);
                GmTestAgentSetKind(2, 219, c.allegiance, false);
                GmTestSetAutoTarget(2);
            }
            const SkillImageRequirements r = SkillImageCheckRequirements(skill, 1, WARN);
            EXPECT_EQ(r.requiredCombo, c.required);
            EXPECT_EQ(r.failed, c.failed);
            // Without the warning style the link always shows.
            EXPECT_EQ(SkillImageCheckRequirements(skill, 1, 0).requiredCombo, 3u);
        }
    });
}

// The maximum is the time in whole milliseconds, rounded up: 0.4 ms gives 1, so a short positive
// time doesn't turn into 0. 5e6 s would be 5,000,000,000 ms, more than 32 bits hold, and is
// refused just like negative, infinite and not-a-number times.
TEST(SkillProgress, MaximumOfTheTime) {
    struct Case {
        float seconds;
        bool fills;
        uint32_t maximum;
    };
    const Case cases[] = {
        { 2.5f, true, 2500 },
        { 0, true, 0 },
        { 0.0004f, true, 1 },
        { 4294967.0f, true, 4294967000u },
        { -1, false, 0 },
        { INF, false, 0 },
        { std::nanf(""), false, 0 },
        { 5e6f, false, 0 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.seconds);
        // Starts at a value no row expects, so a call that reports success without writing a
        // maximum is caught.
        uint32_t maximum = 7;
        EXPECT_EQ(SkillProgressMaximum(c.seconds, &maximum), c.fills);
        if (c.fills) {
            EXPECT_EQ(maximum, c.maximum);
        }
    }
}

// In a wide frame the icon is a square of the full height and the bar takes the rest, centred: 100
// - 40 = 60 wide, at y (40 - 10) / 2 = 15. A square frame has no width to spare, so the bar gets
// the full width and lies just beyond an edge, at y -10 or, with the flag set, at y 40.
TEST(SkillProgress, IconAndBarPlaces) {
    struct Case {
        const char * what;
        float w, h;
        bool flag, icon;
        MathVec2 iconPos, iconSize, barPos, barSize;
    };
    const Case cases[] = {
        { "wide", 100, 40, false, true, { 0, 0 }, { 40, 40 }, { 40, 15 }, { 60, 10 } },
        { "square, bar against the icon", 40, 40, false, true, { 0, 0 }, { 40, 40 }, { 0, -10 }, { 40, 10 } },
        { "square, bar outside", 40, 40, true, true, { 0, 0 }, { 40, 40 }, { 0, 40 }, { 40, 10 } },
        { "wide without the icon", 100, 40, false, false, { 0, 40 }, { 0, 0 }, { 0, 15 }, { 100, 10 } },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        const SkillProgressLayout l = SkillProgressPlace(c.w, c.h, 10, c.flag, c.icon);
        EXPECT_FLOAT_EQ(l.iconPos.x, c.iconPos.x);
        EXPECT_FLOAT_EQ(l.iconPos.y, c.iconPos.y);
        EXPECT_FLOAT_EQ(l.iconSize.x, c.iconSize.x);
        EXPECT_FLOAT_EQ(l.barPos.x, c.barPos.x);
        EXPECT_FLOAT_EQ(l.barPos.y, c.barPos.y);
        EXPECT_FLOAT_EQ(l.barSize.x, c.barSize.x);
        EXPECT_FLOAT_EQ(l.barSize.y, c.barSize.y);
    }
}

TEST(SkillStat, StrikesIconsAndTooltips) {
    // One strike for each 25 points, with any remainder counting as a whole one: 80 / 25 is 3.2
    // and gives 4.
    const std::pair<uint32_t, uint32_t> strikes[] = { { 0, 0 }, { 1, 1 }, { 25, 1 }, { 75, 3 }, { 80, 4 } };
    for (const auto & [adrenaline, n] : strikes)
        EXPECT_EQ(SkillStatStrikes(adrenaline), n) << adrenaline;
    struct Case {
        uint32_t kind;
        unsigned icon;
        uint32_t tooltip;
    };
    // Icon and tooltip are chosen separately. Kinds 0 and 9 share tooltip text 3 but have
    // different icons.
    const Case cases[] = { { 0, 8, 3 }, { 1, 4, 905 }, { 3, 1, 907 }, { 4, 7, 73188 }, { 5, 2, 910 }, { 6, 3, 908 }, { 7, 0, 909 }, { 9, 10, 3 } };
    for (const Case & c : cases) {
        EXPECT_EQ(SkillStatIcon(c.kind), c.icon) << c.kind;
        EXPECT_EQ(SkillStatTooltipText(c.kind), c.tooltip) << c.kind;
    }
}

TEST_F(SkillImageTest, AStatShowsItsValueBesideItsIcon) {
    In([] {
        // Picks a skill by its recharge so that the number in the text is known to be 20.
        const unsigned skill = FindSkill([] (unsigned, const SkillData & r) { return r.Recharge() == 20; });
        ASSERT_TRUE(skill);
        GmCtlSkillStatParam param = { skill, SKILL_STAT_RECHARGE };
        const FrameId stat = FrameCreate(UiGetGameFrame(), 0, 2, GmCtlSkillStatProc, &param, nullptr);
        ASSERT_TRUE(FrameIsValid(stat));
        EXPECT_EQ(CtlImageListGetIndex(FrameGetChild(stat, GM_CTL_SKILL_STAT_CHILD_ICON)), 3);
        TArray<wchar_t> coded;
        CtlTextGetCodedText(FrameGetChild(stat, GM_CTL_SKILL_STAT_CHILD_TEXT), &coded);
        // Compares the encoded text and not the displayed words, so the result doesn't depend on
        // the language in use.
        EXPECT_STREQ(coded.Ptr(), TextEncodeFormat(4, 1, 20u, 0));
        // The tooltip wraps the same encoded value inside text 908, the one listed above for the
        // kind with icon 3.
        EXPECT_STREQ(SkillStatTooltip(skill, SKILL_STAT_RECHARGE), TextEncodeFormat(908, 10, TextEncodeFormat(4, 1, 20u, 0), 0));
        EXPECT_TRUE(FrameHasTooltip(stat));
        FrameDestroy(stat);
    });
}

TEST_F(SkillImageTest, TheProgressBarFillsOverTheTimeGiven) {
    In([] {
        const FrameId progress = FrameCreate(UiGetGameFrame(), 0, 3, GmCtlSkillProgressProc, nullptr, nullptr);
        ASSERT_TRUE(FrameIsValid(progress));
        const FrameId bar = FrameGetChild(progress, GM_CTL_SKILL_PROGRESS_CHILD_BAR);
        ASSERT_TRUE(bar);
        float seconds = 2.5f;
        // The time is passed by address. 2.5 s becomes a maximum of 2500, as in the conversion
        // tested above.
        FrameSendMessage(progress, GM_CTL_SKILL_PROGRESS_MSG_START, &seconds, nullptr);
        EXPECT_EQ(CtlProgressGetMax(bar), 2500u);
        // Server times that fill nothing leave the bar as it was.
        CLogCapture log;
        // One value for each reason to refuse: negative, endless, and too long for 32 bits in
        // milliseconds. The bar must still hold the 2500 from before.
        for (float bad : { -1.0f, INF, 5e6f }) {
            seconds = bad;
            FrameSendMessage(progress, GM_CTL_SKILL_PROGRESS_MSG_START, &seconds, nullptr);
        }
        EXPECT_TRUE(log.Contains("fills nothing"));
        EXPECT_EQ(CtlProgressGetMax(bar), 2500u);
        // The skill goes to the icon; completion and interruption glow.
        FrameSendMessage(progress, GM_CTL_SKILL_PROGRESS_MSG_SET_SKILL, reinterpret_cast<void *>((uintptr_t)15), nullptr);
        EXPECT_EQ(SkillImageGetSkill(FrameGetChild(progress, GM_CTL_SKILL_PROGRESS_CHILD_ICON)), 15u);
        FrameSendMessage(progress, GM_CTL_SKILL_PROGRESS_MSG_COMPLETE_FULL, nullptr, nullptr);
        EXPECT_TRUE(FrameGetChild(progress, 1));
        // Completion replaces the maximum in milliseconds with 1, so the bar no longer depends on
        // the time it was started with.
        EXPECT_EQ(CtlProgressGetMax(bar), 1u);
        FrameSendMessage(progress, GM_CTL_SKILL_PROGRESS_MSG_INTERRUPT, nullptr, nullptr);
        EXPECT_TRUE(FrameGetChild(progress, 2));
        EXPECT_TRUE(FrameGetChild(progress, 3));
        FrameDestroy(progress);
    });
}

// A parent that leaves everything to the default handling, so a change of focus below comes from
// the edit control and not from its parent.
int32_t FocusParentProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}

// Codes 9, 10 and 11 make the edit drop the focus. Code 6 is the counterexample, showing that not
// every notification does.
TEST_F(SkillImageTest, TheSkillEditGivesUpTheFocusOnItsEndKeys) {
    In([] {
        const FrameId parent = FrameCreate(UiGetGameFrame(), 0, 4, FocusParentProc, nullptr, nullptr);
        for (uint32_t notify : { 9u, 10u, 11u, 6u }) {
            SCOPED_TRACE(notify);
            // A new edit for each code, since the one before may have lost the focus.
            const FrameId edit = FrameCreate(parent, 0, 1, GmCtlSkillEditProc, nullptr, nullptr);
            ASSERT_TRUE(FrameIsValid(edit));
            FrameSetFocus(edit);
            // If the edit never had the focus, the check below would pass for the three end codes
            // without proving anything.
            ASSERT_EQ(FrameGetFocus(), edit);
            FrameNotifyParent(edit, notify, 0, nullptr);
            // One comparison covers both outcomes: the focus stays exactly when the code is 6.
            EXPECT_EQ(FrameGetFocus() == edit, notify == 6);
            FrameDestroy(edit);
        }
        FrameDestroy(parent);
    });
}

} // namespace
