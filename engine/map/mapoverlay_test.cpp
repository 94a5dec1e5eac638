/*
 * Exercises overlays on a default map: how sizes turn into scales, which parameters are accepted,
 * when the projection mark clears, and what handles do once the map is gone. Results are read back
 * through MapOverlayAnimate, MapOverlayIsMarked and the set's clock, so no drawing is needed. The
 * fixture puts a map in the slot first, because creating an overlay needs a loaded map. The tests
 * close the handles they were given, as an overlay lives until its last one closes.
 */
#include "engine/map/mapoverlay.h"

#include "engine/map/maplocal.h"
#include "engine/map/test/maptestmaps.h"

#include "base/rtl/prop.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A default map in the slot.
class MapOverlayTest : public MapTest {
protected:
    // The record enters the slot only once its creation is known to have succeeded; a failed
    // ASSERT_TRUE returns before PropSet.
    void SetUp () override {
        MapTest::SetUp();
        MsProgress progress;
        MapRecord * map = MapDataCreateDefault(MAP_TYPE_CLIENT, { 6144, 6144 }, &progress);
        ASSERT_TRUE(map);
        PropSet(MAP_PROP_SLOT, map);
    }
};

const uint32_t PULSE[2] = { MAP_OVERLAY_ALPHA_PULSE, MAP_OVERLAY_ALPHA_PULSE | MAP_OVERLAY_SIZE_PULSE };

} // namespace

TEST_F(MapOverlayTest, ANarrowRectIsWidenedToOneUnit) {
    HMapOverlay o = MapOverlayCreateRect({ 0, 0, 0.5f, 4 }, 1, nullptr, nullptr);
    ASSERT_TRUE(o);
    // The scale is the reciprocal of the size, with y negated: the width 0.5 counts as 1 and gives
    // 1 / 1, the height 4 gives -1 / 4.
    const MapOverlayFrame f = MapOverlayAnimate(o, 0, 0);
    EXPECT_EQ(f.scale.x, 1.0f);
    EXPECT_EQ(f.scale.y, -0.25f);
    EXPECT_EQ(MapOverlayCreateRect({ 0, 0, 0, 4 }, 1, nullptr, nullptr), nullptr) << "an empty rect";
    EXPECT_EQ(MapOverlayCreateSized(10, 0, nullptr, nullptr), nullptr) << "no layers";
    // The half size raised to 1 makes a side of 2, hence 1 / 2. The later scale of 0.5 shrinks
    // that side to 1, hence 1.0.
    HMapOverlay s = MapOverlayCreateSized(0.25f, 1, nullptr, nullptr);
    EXPECT_EQ(MapOverlayAnimate(s, 0, 0).scale.x, 0.5f) << "a half size of at least 1";
    MapOverlaySetScale(s, 0);
    MapOverlaySetScale(s, 2);
    EXPECT_EQ(MapOverlayAnimate(s, 0, 0).scale.x, 0.5f) << "scales outside (0, 1] are refused";
    MapOverlaySetScale(s, 0.5f);
    EXPECT_EQ(MapOverlayAnimate(s, 0, 0).scale.x, 1.0f);
    HandleClose(o);
    HandleClose(s);
}

TEST_F(MapOverlayTest, ParametersAreCheckedAllOrNothing) {
    HMapOverlay o = MapOverlayCreateSized(10, 2, nullptr, PULSE);
    ASSERT_TRUE(o);
    // Entries read layer, parameter, value. One overlay serves all the cases, so a refused set
    // must leave no trace for the next.
    const struct {
        const char * what;
        std::vector<MapOverlayParam> entries;
        bool accepted;
    } cases[] = {
        { "parameter 7", { { 0, 7, 1 } }, false },
        { "layer 2", { { 2, 0, 1 } }, false },
        { "an alpha amount of 1.5", { { 0, 0, 1.5f }, { 1, 0, 1.5f } }, false },
        { "two alpha pulses of different frequencies", { { 0, 2, 3 } }, false },
        { "a size amount of 0", { { 1, 3, 0 } }, false },
        { "a frequency not a number", { { 0, 2, NAN }, { 1, 2, NAN } }, false },
        { "both pulses alike", { { 0, 2, 3 }, { 1, 2, 3 }, { 1, 3, 1 } }, true },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MapOverlaySetParams(o, (unsigned)c.entries.size(), c.entries.data()), c.accepted);
    }
    // The accepted size amount of 1 at the wave's trough holds the divisor:
    // the pulse stays finite (2 / 0.01).
    const double trough = 0.25 / 1.0; // sin(2 pi t) = 1 at t = 0.25 with frequency 1
    // Parameter 5 is the size frequency; at 1 the wave reaches its extreme a quarter of a second
    // in.
    const MapOverlayParam frequency[] = { { 1, 5, 1 } };
    ASSERT_TRUE(MapOverlaySetParams(o, 1, frequency));
    const MapOverlayFrame f = MapOverlayAnimate(o, 1, trough);
    EXPECT_TRUE(std::isfinite(f.scale.x));
    // 0.05 is 1 / 20, the plain scale of a half size of 10.
    EXPECT_NEAR(f.scale.x, 0.05f * 200, 1e-2);
    // The alpha pulse at its peak: 255 x (1 - 2 x 0.5 / 2), rounded.
    const MapOverlayFrame a = MapOverlayAnimate(o, 0, 1.0 / 12);
    // The accepted frequency of 3 puts t = 1 / 12 at a quarter turn, and 127.5 rounds up to 128.
    EXPECT_EQ(a.alpha, 128);
    HandleClose(o);
}

TEST_F(MapOverlayTest, AHiddenOrClearOverlayKeepsItsMark) {
    MapRecord * map = MapGetRecord();
    HMapOverlay o = MapOverlayCreateSized(10, 1, nullptr, nullptr);
    ASSERT_TRUE(map->overlays);
    TArray<HGrModel> models;
    MapOverlaySetAlpha(o, 0);
    MapOverlayAddModels(map->overlays, 0.5f, &models);
    EXPECT_TRUE(MapOverlayIsMarked(o)) << "alpha 0: not projected";
    // The clock advances for a listed overlay even when it is not projected.
    EXPECT_EQ(MapOverlaySetGetTime(map->overlays), 0.5);
    MapOverlaySetAlpha(o, 255);
    MapOverlayHide(o);
    MapOverlayAddModels(map->overlays, 0.5f, &models);
    EXPECT_TRUE(MapOverlayIsMarked(o));
    MapOverlayShow(o);
    MapOverlayAddModels(map->overlays, 0.5f, &models);
    EXPECT_FALSE(MapOverlayIsMarked(o));
    EXPECT_EQ(models.Count(), 0u) << "no ground geometry: no model";
    // This repeats the position and direction a new overlay starts with, so nothing needs
    // projecting again.
    MapOverlaySetPosition(o, { 0, 0, 0, 0 }, { 1, 0 });
    EXPECT_FALSE(MapOverlayIsMarked(o)) << "the same place";
    MapOverlaySetPosition(o, { 5, 0, 0, 0 }, { 1, 0 });
    EXPECT_TRUE(MapOverlayIsMarked(o));
    HandleClose(o);
    MapOverlayAddModels(map->overlays, 0.5f, &models);
    EXPECT_EQ(MapOverlaySetGetTime(map->overlays), 0) << "without overlays the clock stays 0";
}

TEST_F(MapOverlayTest, TheMapLetsGoOfTheOverlaysItsHoldersKeep) {
    HMapOverlay a = MapOverlayCreateSized(10, 1, nullptr, nullptr);
    HMapOverlay b = HandleDuplicateAs(a);
    MapDestroy();
    // The holders' handles still name the overlay; the last close frees it.
    MapOverlaySetAlpha(a, 7);
    // Setting through one handle and reading through the other shows that both name the same
    // overlay.
    EXPECT_EQ(MapOverlayAnimate(b, 0, 0).alpha, 7);
    HandleClose(a);
    HandleClose(b);
}
