// The interface's art that the item cells and the book window load by a
// fixed id: each is written, loads through the image layer at the size its
// image list or material cuts (a power of two: the texture loader takes no
// other), and has something to show.
#include "tools/dataset/dsui.h"

#include "engine/gr/grimage.h"
#include "zq/const/const.h"
#include "zq/netsrv/gcsrv.h"
#include "zq/ui/game/controls/colorpick.h"
#include "zq/ui/game/controls/skillctl.h"
#include "zq/ui/game/controls/skilllist.h"
#include "zq/ui/game/gmdoll.h"
#include "zq/ui/game/gmgold.h"
#include "zq/ui/game/gmmercenary.h"
#include "zq/ui/game/inventory/inv.h"
#include "zq/ui/game/map/worldmaplists.h"
#include "zq/ui/game/party/party.h"
#include "zq/ui/game/vendor/vendor.h"
#include "zq/ui/uiart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace {

std::map<FileId, std::vector<uint8_t>> WrittenArt () {
    std::map<FileId, std::vector<uint8_t>> files;
    const bool ok = DsWriteArt([&files] (FileId id, const std::vector<uint8_t> & data) {
        EXPECT_FALSE(files.count(id)) << std::hex << id << " written twice";
        files[id] = data;
        return true;
    });
    EXPECT_TRUE(ok);
    return files;
}

// A written file loaded through the image layer, freed with it.
struct LoadedArt {
    explicit LoadedArt(const std::vector<uint8_t> & file) {
        loaded = GrImageLoad((uint32_t)file.size(), file.data(), &bits, &palette, &format, &dims, &levels);
    }
    ~LoadedArt() { GrImageFree(bits); }
    LoadedArt(const LoadedArt &) = delete;
    LoadedArt & operator= (const LoadedArt &) = delete;
    const uint32_t * Texels () const { return static_cast<const uint32_t *>(bits[0]); }

    bool loaded = false;
    void ** bits = nullptr;
    uint32_t * palette = nullptr;
    uint32_t format = 0, levels = 0;
    Coord2u dims = {};
};

TEST(DsArt, TheItemCellsAndTheBookHaveTheirArtAtTheSizesTheyCut) {
    struct Case {
        FileId id;
        unsigned w, h;
        const char * what;
    };
    const Case cases[] = {
        // Cut as 260 x 256 by the list, stored a power of two wide.
        { INV_ART_SLOT_BACKGROUNDS, 512, 256, "slot backgrounds (20 of 52 x 64)" },
        { INV_ART_SLOT_BACKGROUNDS_ALT, 512, 256, "slot backgrounds, the other sex" },
        { INV_ART_EQUIPMENT_OWN, 256, 256, "equipment panel" },
        { INV_ART_EQUIPMENT_HERO, 256, 256, "a hero's equipment panel" },
        { 108152, 128, 128, "item frames (52 x 64)" },
        { 108154, 128, 128, "item overlays (52 x 64)" },
        { 107278, 128, 64, "stack count digits (20 x 20)" },
        { 143031, 128, 128, "key labels (24 x 24)" },
        { 337391, 64, 64, "fifth badge" },
        { 197730, 64, 64, "item placeholder icon" },
        { 257172, 64, 64, "icon loading picture (56 x 56)" },
        { 329742, 256, 512, "book's left page" },
        { 329744, 256, 512, "book's missing left page" },
        { 329746, 256, 512, "book's right page" },
        { 329765, 128, 128, "missing page picture" },
        { 332766, 128, 512, "turn shadow" },
        { 332768, 128, 512, "turn shadow, other side" },
        { 332770, 64, 64, "page corner" },
        { 332762, 256, 512, "cipher book's page" },
        { 329763, 128, 512, "cipher book's side" },
        { 335309, 64, 64, "cipher control" },
        { 329768, 512, 512, "single page" },
        { 329767, 64, 128, "book's close button (3 of 64 x 36)" },
        { 332772, 64, 128, "book's contents button (3 of 64 x 36)" },
        { 329741, 256, 64, "page state buttons (15 of 32 x 32)" },
        { 329770, 64, 16, "book's scroll arrows" },
        { 329771, 16, 16, "book's scroll track" },
        { 329772, 16, 16, "book's scroll thumb" },
        { SKILL_IMAGE_FRAMES_FILE, 256, 256, "skill icons' borders (12 of 56 x 56)" },
        { SKILL_IMAGE_EMPTY_FILE, 64, 64, "empty skill slot" },
        { SKILL_IMAGE_HOVER_FILE, 64, 64, "skill icon's hover" },
        { SKILL_IMAGE_HIGHLIGHT_FILE, 64, 64, "skill icon's highlight" },
        { SKILL_IMAGE_GLOW_FILE, 256, 256, "skill icon's glow (16 of 64 x 64)" },
        { SKILL_IMAGE_CHARGE_FILE, 256, 256, "skill icon's charge sweep (16 of 64 x 64)" },
    };
    const auto files = WrittenArt();
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        const auto f = files.find(c.id);
        ASSERT_NE(f, files.end()) << std::hex << c.id;
        const LoadedArt art(f->second);
        ASSERT_TRUE(art.loaded);
        const Coord2u & dims = art.dims;
        EXPECT_EQ(dims.x, c.w);
        EXPECT_EQ(dims.y, c.h);
        EXPECT_TRUE((dims.x & (dims.x - 1)) == 0 && (dims.y & (dims.y - 1)) == 0) << "no texture of " << dims.x << " x " << dims.y;
        // Something is drawn: not every texel of the file is clear.
        bool drawn = false;
        for (size_t i = 18; i + 3 < f->second.size() && !drawn; i += 4)
            drawn = f->second[i + 3] != 0;
        EXPECT_TRUE(drawn);
    }
}

// The servers' own items have icons: 64 x 64, the item drawn within the
// left 52 texels that the item cell shows, covering a good part of them.
TEST(DsArt, TheServersItemsHaveIconsWithinTheCellsCut) {
    const auto files = WrittenArt();
    for (uint32_t k : { 0u, 1u, 0x10u, 0x11u, 0x12u }) {
        SCOPED_TRACE(testing::Message() << "item " << std::hex << GC_SRV_MERCHANT_ITEM + k);
        const auto f = files.find(GC_SRV_MERCHANT_ICON_FILE + k);
        ASSERT_NE(f, files.end());
        const LoadedArt art(f->second);
        ASSERT_TRUE(art.loaded);
        ASSERT_EQ(art.format, (uint32_t)GR_FORMAT_ARGB8888);
        ASSERT_EQ(art.dims.x, 64u);
        ASSERT_EQ(art.dims.y, 64u);
        const uint32_t * texels = art.Texels();
        unsigned inside = 0, outside = 0;
        for (unsigned i = 0; i < 64 * 64; ++i)
            if (texels[i] >> 24)
                ++(i % 64 < 52 ? inside : outside);
        EXPECT_EQ(outside, 0u) << "drawn past the cell's cut";
        EXPECT_GT(inside, 52u * 64u / 8) << "too little to read";
    }
}

// The empty slots show what they wait for: each named slot's background
// cell (52 x 64 of the 260 the list cuts from the 512 stored) holds a
// shape of a good part of the cell, and the shapes of the sword, the
// shield, the bag and the helm differ from each other.
TEST(DsArt, TheEmptySlotsShowTheShapesOfWhatTheyWaitFor) {
    const auto files = WrittenArt();
    const auto f = files.find(INV_ART_SLOT_BACKGROUNDS);
    ASSERT_NE(f, files.end());
    const LoadedArt art(f->second);
    ASSERT_TRUE(art.loaded);
    ASSERT_EQ(art.format, (uint32_t)GR_FORMAT_ARGB8888);
    const uint32_t * texels = art.Texels();
    const Coord2u & dims = art.dims;
    // The cell's texels as the list shows them, with the cell's own face
    // colour (its middle's top row) taken as empty.
    const auto cell = [&] (unsigned index) {
        std::vector<bool> shape(52 * 64);
        const unsigned x0 = index % 5 * 52, y0 = index / 5 * 64;
        const auto at = [&] (unsigned x, unsigned y) { return texels[(y0 + y) * dims.x + (x0 + x) * 512 / 260]; };
        const uint32_t face = at(26, 3);
        for (unsigned y = 3; y < 61; ++y)
            for (unsigned x = 3; x < 49; ++x)
                shape[y * 52 + x] = at(x, y) != face;
        return shape;
    };
    struct Slot {
        unsigned index;
        const char * what;
    };
    const Slot slots[] = { { 0, "helm" }, { 1, "chest" }, { 2, "gloves" }, { 3, "legs" }, { 5, "boots" }, { 6, "sword" }, { 7, "shield" }, { 9, "costume" }, { 10, "backpack" }, { 11, "bag" }, { 12, "pouch" }, { 14, "costume" }, { 17, "cape" } };
    std::map<unsigned, std::vector<bool>> shapes;
    for (const Slot & s : slots) {
        SCOPED_TRACE(s.what);
        shapes[s.index] = cell(s.index);
        unsigned inside = 0;
        for (bool b : shapes[s.index])
            inside += b;
        EXPECT_GT(inside, 52u * 64u / 12) << "too little to read";
        EXPECT_LT(inside, 52u * 64u * 2 / 3) << "fills the cell";
    }
    for (unsigned a : { 6u, 7u, 11u, 0u })
        for (unsigned b : { 6u, 7u, 11u, 0u })
            if (a < b) {
                unsigned differing = 0;
                for (size_t i = 0; i < shapes[a].size(); ++i)
                    differing += shapes[a][i] != shapes[b][i];
                EXPECT_GT(differing, 52u * 64u / 10) << a << " and " << b << " look alike";
            }
}

// The skill icons' border sheet: each of the twelve cells the icon's
// border quads map is opaque round its edge and clear at its middle, so
// the icon shows inside a whole frame; an elite cell differs from its
// plain neighbour.
TEST(DsArt, EverySkillBorderCellFramesAClearInside) {
    const auto files = WrittenArt();
    const auto f = files.find(SKILL_IMAGE_FRAMES_FILE);
    ASSERT_NE(f, files.end());
    const LoadedArt art(f->second);
    ASSERT_TRUE(art.loaded);
    ASSERT_EQ(art.format, (uint32_t)GR_FORMAT_ARGB8888);
    const uint32_t * texels = art.Texels();
    const auto at = [&] (unsigned x, unsigned y) { return texels[y * art.dims.x + x]; };
    const unsigned cells[12][2] = { { 0, 56 }, { 56, 56 }, { 112, 56 }, { 168, 56 }, { 0, 112 }, { 56, 112 }, { 112, 0 }, { 168, 0 }, { 0, 0 }, { 56, 0 }, { 112, 112 }, { 168, 112 } };
    for (unsigned i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        const unsigned x = cells[i][0], y = cells[i][1];
        for (unsigned k = 1; k < 55; k += 9) {
            EXPECT_EQ(at(x + k, y + 2) >> 24, 0xFFu);
            EXPECT_EQ(at(x + 2, y + k) >> 24, 0xFFu);
            EXPECT_EQ(at(x + k, y + 53) >> 24, 0xFFu);
            EXPECT_EQ(at(x + 53, y + k) >> 24, 0xFFu);
        }
        EXPECT_EQ(at(x + 28, y + 28) >> 24, 0u);
        if (i % 2 == 1) {
            EXPECT_NE(at(x + 5, y + 28), at(cells[i - 1][0] + 5, cells[i - 1][1] + 28));
        }
    }
}

// The frames an agent's doll takes when hovered and chosen (the roster's
// chosen character): an opaque edge round a clear middle, so that the doll
// shows through. Without the art the frame drew black over the doll.
TEST(DsArt, TheAgentDollsFramesLeaveTheDollSeen) {
    const auto files = WrittenArt();
    for (const FileId id : { AGENT_DOLL_ART_HOVERED, AGENT_DOLL_ART_CHOSEN }) {
        SCOPED_TRACE(id);
        const auto f = files.find(id);
        ASSERT_NE(f, files.end());
        const LoadedArt art(f->second);
        ASSERT_TRUE(art.loaded);
        ASSERT_EQ(art.format, (uint32_t)GR_FORMAT_ARGB8888);
        const auto at = [&] (unsigned x, unsigned y) { return art.Texels()[y * art.dims.x + x] >> 24; };
        const unsigned w = art.dims.x, h = art.dims.y;
        for (unsigned k = 0; k < w; k += 7) {
            EXPECT_EQ(at(k, 0), 0xFFu);
            EXPECT_EQ(at(k, h - 1), 0xFFu);
        }
        for (unsigned k = 0; k < h; k += 7) {
            EXPECT_EQ(at(0, k), 0xFFu);
            EXPECT_EQ(at(w - 1, k), 0xFFu);
        }
        for (unsigned y = h / 3; y < 2 * h / 3; y += 3)
            for (unsigned x = w / 3; x < 2 * w / 3; x += 3)
                EXPECT_EQ(at(x, y), 0u);
    }
}

// The mercenary roster's portraits: the selected one's frame has a clear
// middle, the others' shade lets at least half of the doll through.
TEST(DsArt, TheMercenaryPortraitsArtLeavesTheDollSeen) {
    const auto files = WrittenArt();
    struct Case {
        FileId id;
        unsigned middleAlpha, mostAlpha;
    };
    const Case cases[] = { { MERCENARY_ART_SELECTED, 0, 0xFF }, { MERCENARY_ART_SHADE, 0x80, 0x80 } };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.id);
        const auto f = files.find(c.id);
        ASSERT_NE(f, files.end());
        const LoadedArt art(f->second);
        ASSERT_TRUE(art.loaded);
        ASSERT_EQ(art.format, (uint32_t)GR_FORMAT_ARGB8888);
        const unsigned w = art.dims.x, h = art.dims.y;
        unsigned most = 0;
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x) {
                const unsigned alpha = art.Texels()[y * w + x] >> 24;
                most = std::max(most, alpha);
                if (x >= w / 3 && x < 2 * w / 3 && y >= h / 3 && y < 2 * h / 3) {
                    EXPECT_LE(alpha, c.middleAlpha) << x << "," << y;
                }
            }
        EXPECT_LE(most, c.mostAlpha);
        EXPECT_GT(most, 0u) << "something to show";
    }
}

// The art of the overlays that double (hover, highlight, glow) or multiply
// (charge sweep) the icon under them leaves the icon's middle as it is (mid
// grey doubled, white multiplied): black art there turned every slot of the
// skill bar black. The empty slot is opaque.
TEST(DsArt, TheSkillOverlaysLeaveTheIconAndTheEmptySlotIsOpaque) {
    const auto files = WrittenArt();
    struct Case {
        FileId id;
        uint32_t middle; // every image's middle texel
    };
    const Case cases[] = {
        { SKILL_IMAGE_HOVER_FILE, 0xFF808080 },
        { SKILL_IMAGE_HIGHLIGHT_FILE, 0xFF808080 },
        { SKILL_IMAGE_GLOW_FILE, 0xFF808080 },
        { SKILL_IMAGE_CHARGE_FILE, 0xFFFFFFFF },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.id);
        const auto f = files.find(c.id);
        ASSERT_NE(f, files.end());
        const LoadedArt art(f->second);
        ASSERT_TRUE(art.loaded);
        ASSERT_EQ(art.format, (uint32_t)GR_FORMAT_ARGB8888);
        const uint32_t * texels = art.Texels();
        const bool sheet = art.dims.x == 256;
        const unsigned images = sheet ? 16 : 1;
        // The charge sweep's last image is charged whole: its middle clear.
        const unsigned i = sheet ? images - 1 : 0;
        const unsigned x = (i % 4) * 64 + 32, y = (i / 4) * 64 + 32;
        EXPECT_EQ(texels[y * art.dims.x + x], c.middle);
        if (c.id != SKILL_IMAGE_CHARGE_FILE) {
            // A rim of light at the edge, brighter than the neutral middle.
            EXPECT_GT(texels[y * art.dims.x + (i % 4) * 64] & 0xFF, 0x80u);
        }
    }
    // The empty slot in the icon cache's own form, opaque (DXT1).
    const auto f = files.find(SKILL_IMAGE_EMPTY_FILE);
    ASSERT_NE(f, files.end());
    const LoadedArt art(f->second);
    ASSERT_TRUE(art.loaded);
    EXPECT_EQ(art.format, (uint32_t)GR_FORMAT_DXT1);
}

// The world map's location icons: every image list's art at the size the
// list cuts, something drawn in each of its images inside the image's own
// cell, and a base whose hover image differs from its normal one.
TEST(DsArt, EveryLocationIconListHasItsArtAtItsCut) {
    const auto files = WrittenArt();
    for (unsigned list = 0; list < MAP_LOCATION_IMAGE_LISTS; ++list) {
        const MapLocationListRow & row = MAP_LOCATION_LISTS[list];
        const MapLocationListParams & p = MAP_LOCATION_LIST_PARAMS[row.params];
        SCOPED_TRACE(testing::Message() << "list " << list << ", art " << row.art);
        const auto f = files.find(row.art);
        ASSERT_NE(f, files.end());
        const LoadedArt art(f->second);
        ASSERT_TRUE(art.loaded);
        ASSERT_EQ(art.format, (uint32_t)GR_FORMAT_ARGB8888);
        const Coord2u & dims = art.dims;
        EXPECT_EQ(dims.x, row.single ? p.imageW : p.artW);
        EXPECT_EQ(dims.y, row.single ? p.imageH : p.artH);
        const uint32_t * texels = art.Texels();
        const unsigned count = row.single ? 1 : p.count, across = dims.x / p.imageW;
        for (unsigned i = 0; i < count; ++i) {
            const unsigned x0 = i % across * p.imageW, y0 = i / across * p.imageH;
            unsigned drawn = 0;
            for (unsigned y = 0; y < p.imageH; ++y)
                for (unsigned x = 0; x < p.imageW; ++x) {
                    const uint32_t t = texels[(y0 + y) * dims.x + x0 + x];
                    drawn += (t >> 24) != 0;
                }
            EXPECT_GT(drawn, 8u) << "image " << i;
        }
    }
    // A place's base (the town's list 11) lights up under the pointer.
    const MapLocationListParams & town = MAP_LOCATION_LIST_PARAMS[MAP_LOCATION_LISTS[11].params];
    const LoadedArt art(files.at(MAP_LOCATION_LISTS[11].art));
    ASSERT_TRUE(art.loaded);
    const uint32_t * texels = art.Texels();
    const unsigned mid = town.anchorY * art.dims.x + town.anchorX + 8;
    EXPECT_NE(texels[mid], texels[mid + town.imageW]);
}

// The guild cape page's and the money displays' art, cut into cells as
// their image lists cut it: every cell of each has something in it, the
// cells that stand for different things differ, and every emblem and
// pattern the pickers offer is written in the form and at the size the
// cells and the cape's texture take it.
TEST(DsArt, TheCapePickersAndTheCoinsHaveEveryCellDrawn) {
    const auto files = WrittenArt();
    struct Sheet {
        FileId id;
        unsigned w, h, cell, cells;
        const char * what;
    };
    const Sheet sheets[] = {
        { GM_CTL_COLOR_PICK_ART, 128, 32, 32, 4, "colour swatches" },
        { VN_TABARD_ART_LAYOUT, 256, 64, 64, 3, "emblem cells" },
        { VN_TABARD_ART_ARROWS, 128, 64, 21, 10, "arrows" },
        { GM_GOLD_ART_COINS, 64, 32, 32, 2, "coins" },
    };
    for (const Sheet & s : sheets) {
        SCOPED_TRACE(s.what);
        const auto f = files.find(s.id);
        ASSERT_NE(f, files.end());
        const LoadedArt art(f->second);
        ASSERT_TRUE(art.loaded);
        ASSERT_EQ(art.format, (uint32_t)GR_FORMAT_ARGB8888);
        ASSERT_EQ(art.dims.x, s.w);
        ASSERT_EQ(art.dims.y, s.h);
        const unsigned across = s.w / s.cell;
        std::vector<std::vector<uint32_t>> cells;
        for (unsigned i = 0; i < s.cells; ++i) {
            std::vector<uint32_t> c;
            unsigned drawn = 0;
            for (unsigned y = 0; y < s.cell; ++y)
                for (unsigned x = 0; x < s.cell; ++x) {
                    const uint32_t t = art.Texels()[(i / across * s.cell + y) * s.w + i % across * s.cell + x];
                    c.push_back(t);
                    drawn += (t >> 24) != 0;
                }
            EXPECT_GT(drawn, s.cell * 2) << "cell " << i << " is empty";
            cells.push_back(c);
        }
        // Each cell but the swatches' spare (the frame again) differs
        // from the others.
        for (unsigned a = 0; a < s.cells; ++a)
            for (unsigned b = a + 1; b < s.cells; ++b)
                if (!(s.id == GM_CTL_COLOR_PICK_ART && a == 0 && b == 1)) {
                    EXPECT_NE(cells[a], cells[b]) << "cells " << a << " and " << b << " look alike";
                }
    }
    // The swatch shape has a hue for the colours to turn: red over green.
    const LoadedArt swatches(files.at(GM_CTL_COLOR_PICK_ART));
    const uint32_t shape = swatches.Texels()[16 * 128 + 3 * 32 + 16];
    EXPECT_GT((shape >> 16) & 0xff, ((shape >> 8) & 0xff) + 0x40);

    // The cape's textures are DXT5, as the composite appearance blends
    // them, each with its half-size companion; the emblems differ.
    const auto dxt5 = [&] (FileId id, unsigned w, unsigned h) {
        for (unsigned half = 0; half < 2; ++half) {
            const auto f = files.find(id + half);
            if (f == files.end())
                return false;
            const LoadedArt art(f->second);
            if (!art.loaded || art.format != GR_FORMAT_DXT5 || art.dims.x != w >> half || art.dims.y != h >> half)
                return false;
        }
        return true;
    };
    std::set<std::vector<uint8_t>> emblems;
    for (unsigned e = 1; e < ConstGuildGetValidEmblemCount(); ++e) {
        EXPECT_TRUE(dxt5(ConstGuildEmblemGet(e), 64, 64)) << "emblem " << e;
        emblems.insert(files.at(ConstGuildEmblemGet(e)));
    }
    EXPECT_GT(emblems.size(), 40u) << "too few emblems differ";
    for (unsigned d = 0; d < ConstGuildGetPatternCount(); ++d) {
        EXPECT_TRUE(dxt5(ConstGuildCapeGetShape(d).baseFile, 256, 128)) << "design " << d;
        if (d) {
            EXPECT_TRUE(dxt5(ConstGuildCapeGetShape(d).patternFile, 256, 128)) << "design " << d;
        }
    }
    for (unsigned m = 1; m < ConstGuildGetPatternVariantCount(); ++m)
        EXPECT_TRUE(dxt5(ConstGuildCapeGetMask(m), 256, 128)) << "variant " << m;
}

} // namespace

// The highlight's frames are stretched whole over the rows they mark: an
// upright edge of the art spread into a block a row's width / 32 wide over
// its first letter. No column nearer a frame's ends is stronger than its
// middle, and each frame has its lines along the top and bottom.
TEST(DsArt, TheHighlightStretchesOverARowWithoutBlocksAtItsEnds) {
    const auto files = WrittenArt();
    const auto f = files.find(UI_ART_HIGHLIGHT);
    ASSERT_NE(f, files.end());
    const LoadedArt art(f->second);
    ASSERT_TRUE(art.loaded);
    ASSERT_EQ(art.dims.x, 4 * UI_ART_HIGHLIGHT_IMAGE);
    ASSERT_EQ(art.dims.y, UI_ART_HIGHLIGHT_IMAGE);
    const auto alpha = [&] (unsigned x, unsigned y) { return art.Texels()[y * art.dims.x + x] >> 24; };
    for (unsigned frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        const unsigned x0 = frame * UI_ART_HIGHLIGHT_IMAGE, middle = x0 + UI_ART_HIGHLIGHT_IMAGE / 2;
        EXPECT_GE(alpha(middle, 0), 0x80u);
        EXPECT_GE(alpha(middle, UI_ART_HIGHLIGHT_IMAGE - 1), 0x80u);
        for (unsigned y = 0; y < UI_ART_HIGHLIGHT_IMAGE; ++y)
            for (unsigned u = 0; u < UI_ART_HIGHLIGHT_IMAGE / 2; ++u) {
                EXPECT_LE(alpha(x0 + u, y), alpha(middle, y)) << u << ", " << y;
                EXPECT_LE(alpha(x0 + UI_ART_HIGHLIGHT_IMAGE - 1 - u, y), alpha(middle, y)) << u << ", " << y;
            }
    }
}

// The party row's status menu: its face (ready, not ready) and the invite
// button's looks are drawn in their 22 x 22 cells, each unlike the others;
// the menu's entry backgrounds fill their cells; the buttons' hover
// highlight doubles what is under it but for a rim of light.
TEST(DsArt, ThePartyButtonsHaveTheirFacesAndHighlight) {
    const auto files = WrittenArt();
    const auto load = [&files] (FileId id, unsigned w, unsigned h) {
        const auto f = files.find(id);
        EXPECT_NE(f, files.end()) << id;
        auto art = std::make_unique<LoadedArt>(f == files.end() ? std::vector<uint8_t>{} : f->second);
        EXPECT_TRUE(art->loaded) << id;
        EXPECT_EQ(art->dims.x, w);
        EXPECT_EQ(art->dims.y, h);
        return art;
    };
    const auto buttons = load(PT_ART_BUTTONS, 256, 64);
    ASSERT_TRUE(buttons->loaded);
    std::set<std::vector<uint32_t>> looks;
    for (unsigned image : { 6u, 7u, 8u, 19u, 20u }) {
        SCOPED_TRACE(image);
        std::vector<uint32_t> cell;
        unsigned opaque = 0;
        for (unsigned y = 0; y < 22; ++y)
            for (unsigned x = 0; x < 22; ++x) {
                const uint32_t t = buttons->Texels()[((image / 11) * 22 + y) * 256 + (image % 11) * 22 + x];
                cell.push_back(t);
                opaque += (t >> 24) == 0xFF;
            }
        EXPECT_GT(opaque, 22u * 22 / 2);
        looks.insert(cell);
    }
    EXPECT_EQ(looks.size(), 5u);
    const auto backgrounds = load(PT_ART_MENU_BACKGROUND, 64, 64);
    ASSERT_TRUE(backgrounds->loaded);
    for (unsigned image = 0; image < 3; ++image)
        EXPECT_EQ(backgrounds->Texels()[((image / 2) * 24 + 12) * 64 + (image % 2) * 24 + 12] >> 24, 0xFFu) << image;
    const auto highlight = load(PT_ART_HIGHLIGHT, 32, 32);
    ASSERT_TRUE(highlight->loaded);
    EXPECT_EQ(highlight->Texels()[16 * 32 + 16], 0xFF808080u);
    EXPECT_GT(highlight->Texels()[16 * 32] & 0xFF, 0x80u);
}

TEST(DsArt, EverySkillListMenuIconIsDrawnAndTellsItsItemApart) {
    const auto files = WrittenArt();
    const auto f = files.find(SKILL_LIST_ART_MENU_ICONS);
    ASSERT_NE(f, files.end());
    const LoadedArt art(f->second);
    ASSERT_TRUE(art.loaded);
    ASSERT_EQ(art.dims.x, 256u);
    ASSERT_EQ(art.dims.y, 128u);
    const auto cell = [&art] (unsigned image) {
        std::vector<uint32_t> texels;
        for (unsigned y = 0; y < 24; ++y)
            for (unsigned x = 0; x < 24; ++x)
                texels.push_back(art.Texels()[((image / 10) * 24 + y) * 256 + (image % 10) * 24 + x]);
        return texels;
    };
    // The cells the menus show: the view modes' (0 to 5), the sorts' (12,
    // 13 and 18 to 31) and the filter's (32 to 35) icons and pressed looks,
    // and the two disabled looks (6 and 11).
    std::set<unsigned> shown = { 6, 11 };
    for (unsigned first : { 0u, 2u, 4u, 12u, 18u, 20u, 22u, 24u, 26u, 28u, 30u, 32u, 34u }) {
        shown.insert(first);
        shown.insert(first + 1);
    }
    std::set<std::vector<uint32_t>> looks;
    for (unsigned image : shown) {
        SCOPED_TRACE(image);
        ASSERT_LT(image, SKILL_LIST_MENU_ICON_COUNT);
        const std::vector<uint32_t> texels = cell(image);
        const auto opaque = std::count_if(texels.begin(), texels.end(), [] (uint32_t t) { return (t >> 24) == 0xFF; });
        // A mark, not a filled cell: the button's own face shows round it.
        EXPECT_GT(opaque, 24);
        EXPECT_LT(opaque, 24 * 24 / 2);
        looks.insert(texels);
    }
    EXPECT_EQ(looks.size(), shown.size());
}
