// The location icon of a world map tag: its image lists, the layers a
// location shows and the pulse of locations not yet done.
#include "zq/ui/game/map/worldmap.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/rand.h"
#include "engine/controls/ctl.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/img/img.h"
#include "zq/char/cli/charmission.h"
#include "zq/char/cli/charquest.h"
#include "zq/const/const.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/party/cli/partycli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gm.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using ListParams = MapLocationListParams;
using ListRow = MapLocationListRow;
constexpr const ListParams * PARAMS = MAP_LOCATION_LIST_PARAMS;
constexpr const ListRow * LISTS = MAP_LOCATION_LISTS;

constexpr uint32_t LIST_TEXTURE_FLAGS = 18;
constexpr uint32_t SOLID_HOVER = 0xFFFF00FF, SOLID_NORMAL = 0xFFB000B0;
constexpr uint32_t MATERIAL_FLAGS = 0x3E0;
constexpr uint32_t EMBLEM_TEXTURE_FLAGS = 0x50;
// Territory fills take their picture and geometry from this entry of the lists, whatever list
// number their token carries.
constexpr unsigned FILL_LIST = 14;
// The owner value for which no territory layers are added; any other value adds a fill and an
// emblem.
constexpr uint32_t OWNER_NONE = 4;
constexpr unsigned CAPE_EMBLEM = 5; // the cape word that names the emblem
// The value of a mission's required-quest word that stands for no quest, so it must not be matched
// against a removed quest.
constexpr uint32_t QUEST_NONE = 1440;
constexpr uint32_t CURSOR_ART = 36880;
constexpr uint32_t TIMER_DOWN = 0, TIMER_UP = 1;
// One full pulse, up and down. It bounds the random delay before an icon's first fade.
constexpr float PULSE_SECONDS = MAP_PULSE_UP_SECONDS + MAP_PULSE_DOWN_SECONDS;

// One built image list. The count is kept beside the handle so that lookups can be range checked,
// and the handle is owned here until CloseLists.
struct LocationList {
    MapImageGeometry geometry;
    unsigned count;
    HFrameImageList list;
};
// Shared by the icons of this frame class. A token's list number is an index into it, so entries
// must stay in the order of MAP_LOCATION_LISTS.
std::vector<LocationList> s_lists;

void BuildLists () {
    // Entries are appended, so a second build without CloseLists in between would leave a
    // duplicate set behind the first.
    ASSERT(s_lists.empty());
    for (const ListRow & row : MAP_LOCATION_LISTS) {
        const ListParams & p = PARAMS[row.params];
        const FrameDims image = { p.imageW, p.imageH };
        // A single row is one picture that fills its whole art file, so its art size is the image
        // size and its count 1, whatever the parameter row says.
        const FrameDims art = row.single ? image : FrameDims{ p.artW, p.artH };
        const unsigned count = row.single ? 1 : p.count;
        const HFrameImageList list = FrameImageListCreate(row.format, row.texOp, LIST_TEXTURE_FLAGS, image, art, UiArtPath(row.art).chars, count);
        LocationList entry = { { p.imageW, p.imageH, p.anchorX, p.anchorY, { p.margins[0], p.margins[1], p.margins[2], p.margins[3] } }, count, list };
        // Appended even if the list could not be created, because skipping a row would shift the
        // index of those after it. Users test the handle instead.
        s_lists.push_back(entry);
    }
}

void CloseLists () {
    for (LocationList & l : s_lists)
        HandleCloseSafe(l.list);
    s_lists.clear();
}

// Reads a bit from an array of 32-bit words. Bit 70 is bit 6 of word 2, so the array needs at
// least three words; a null array or a bit past its end reads as false.
bool Bit (const uint32_t * words, unsigned count, unsigned bit) {
    return words && bit / 32 < count && ((words[bit / 32] >> (bit % 32)) & 1);
}

bool MissionBit (unsigned array, unsigned mission) {
    unsigned count = 0;
    const uint32_t * words = CharCliGetMissionBitArray(array, &count);
    return Bit(words, count, mission);
}

uint32_t CompletionState (unsigned mission, bool mode) {
    if (mode)
        return CharCliMissionGetState(mission);
    // The state outside party mode: arrays 3 and 5 as arrays 1 and 2 are
    // inside it.
    return 2 * (uint32_t)MissionBit(3, mission) + (uint32_t)MissionBit(5, mission);
}

MapImageToken Img (uint32_t list, uint32_t image, uint32_t flags = 0) {
    return { MAP_IMAGE_LIST, list, image, flags };
}

// A solid square has no art, so the image field carries the hover state and ApplyToken picks the
// colour from it.
MapImageToken Placeholder (uint32_t h) {
    return { MAP_IMAGE_SOLID, 0, h, 0 };
}

using Set = std::vector<MapImageToken>;

// The facts about one location, gathered once by MapBuildLocationImages so that the layer
// functions work from the same values.
struct Location {
    unsigned mission, world, kind;
    // Mostly used directly as an image index: lists with a hover picture hold the normal one at 0
    // and the hovered one at 1.
    uint32_t h; // 1 while hovered
    bool compact, seaRoute, mode;
};

// Layers are pushed from bottom to top, since ApplySet uses a token's position as its child's
// layer. Besides worlds 0, 1 and 3, the other world functions come here for compact icons, sea
// routes and a few shared kinds.
void DefaultLayers (const Location & l, Set * s) {
    const uint32_t h = l.h;
    // Tested before the compact branch because sea routes have a compact picture of their own,
    // list 4, rather than one from the shared range in list 1.
    if (l.seaRoute) {
        s->push_back(Img(l.compact ? 4 : 3, h));
        return;
    }
    if (l.compact) {
        // The half-open range of images in list 1 that belongs to the kind. Kinds not named below
        // leave it empty.
        unsigned a = 0, b = 0;
        switch (l.kind) {
            case 1:
            case 12:
            case 15:
                a = 10, b = 15;
                break;
            case 4:
                a = 15, b = 16;
                break;
            case 5:
            case 6:
            case 7:
            case 9:
                a = 0, b = 5;
                break;
            case 13:
            case 19:
                a = 5, b = 10;
                break;
            default:
                break;
        }
        // An empty range adds no layer, and the test also keeps the modulo below from dividing by
        // zero.
        if (b > a) {
            // The mission number picks a fixed variant, so a location keeps its picture across
            // rebuilds. Mission 23 of kind 5 gives 0 + 23 % 5 = image 3; kind 4 has a range of one
            // and gets 15 for every mission.
            const uint32_t i = a + l.mission % (b - a);
            s->push_back(Img(1, i));
            // The pulsing layer uses the same index in list 2, so the two lists must keep their
            // images in step.
            if (MapLocationNotCompleted(l.mission, l.world, l.kind, l.mode))
                s->push_back(Img(2, i, MAP_IMAGE_PULSE));
        }
        return;
    }
    switch (l.kind) {
        case 1:
        case 12:
        case 15:
            s->push_back(Img(11, h));
            break;
        case 2:
            // Outside party mode this kind has no layer at all, so the icon measures zero. It also
            // lets the mouse through, as the hit test below shows.
            if (l.mode)
                s->push_back(Img(49, MissionBit(6, l.mission) ? 0 : 1));
            break;
        case 4:
            s->push_back(Img(0, h));
            break;
        case 5: {
            // The same two facts come from arrays 1 and 2 in party mode and from arrays 3 and 5
            // outside it.
            const bool c = MissionBit(l.mode ? 1 : 3, l.mission);
            const bool e = MissionBit(l.mode ? 2 : 5, l.mission);
            // The marks go in before the base picture and so lie beneath it.
            if (e)
                s->push_back(Img(l.mode ? 53 : 10, 0));
            if (c)
                s->push_back(Img(l.mode ? 52 : 9, 0));
            // Party mode has a separate base, list 55, for when both bits are set; one bit alone
            // still gives list 50. Outside party mode the base is list 7 regardless.
            s->push_back(Img(l.mode && c && e ? 55 : l.mode ? 50
                                                            : 7,
                h));
            // Of the worlds that reach this case only world 0 can pass the test, so kind 5 in
            // worlds 1 and 3 does not pulse.
            if (MapLocationNotCompleted(l.mission, l.world, l.kind, l.mode))
                s->push_back(Img(l.mode ? 51 : 8, 0, MAP_IMAGE_PULSE));
            break;
        }
        case 10:
            s->push_back(Img(12, h));
            break;
        case 11:
            s->push_back(Img(5, h));
            break;
        case 13:
            s->push_back(Img(13, h));
            break;
        case 17:
            // The completion bit itself is the image index: 0 while clear, 1 once set. These
            // pictures do not react to the mouse.
            s->push_back(l.mode ? Img(56, MissionBit(1, l.mission)) : Img(47, MissionBit(3, l.mission)));
            break;
        case 18:
            s->push_back(l.mode ? Img(57, MissionBit(1, l.mission)) : Img(48, MissionBit(3, l.mission)));
            break;
        case 19:
            s->push_back(Img(6, h));
            break;
        default:
            // A kind without art still gets a visible square, which gives the icon a size to be
            // hit and laid out by.
            s->push_back(Placeholder(h));
            break;
    }
}

// The marks of a mission of worlds 2, 4 and 5: an optional base outside
// party mode, the marks of its completion state, the pulse and the party
// mode's base on top.
struct MarkLists {
    // Used outside party mode only; inside it the lists are fixed at 50 to 55, whatever the world.
    uint32_t base, marks[3], pulse;
};
void MissionMarks (const Location & l, const MarkLists & lists, bool territory, Set * s) {
    const uint32_t h = l.h;
    if (!l.mode)
        s->push_back(Img(lists.base, h));
    // The fill must precede the emblem to lie beneath it. Both depend on the owner at the time of
    // the call, but the tokens do not record who that is.
    if (territory && MapGetTerritoryOwner(l.mission) != OWNER_NONE) {
        s->push_back({ MAP_IMAGE_TERRITORY_FILL, 58, h, 0 });
        s->push_back({ MAP_IMAGE_TERRITORY_EMBLEM, 58, h, 0 });
    }
    const uint32_t state = CompletionState(l.mission, l.mode);
    // Marks accumulate: state 2 adds marks 0 and 1, state 3 adds all three, and state 0 adds none.
    // In party mode these are lists 52, 53 and 54.
    for (uint32_t k = 0; k < 3; ++k)
        if (state > k)
            s->push_back(Img(l.mode ? 52 + k : lists.marks[k], 0));
    if (MapLocationNotCompleted(l.mission, l.world, l.kind, l.mode))
        s->push_back(Img(l.mode ? 51 : lists.pulse, 0, MAP_IMAGE_PULSE));
    // The party mode base covers the marks and the pulse, and changes from list 50 to 55 once the
    // state reaches 3.
    if (l.mode)
        s->push_back(Img(state < 3 ? 50 : 55, h));
}

// The same pair of territory layers as in MissionMarks, for kinds that have no completion marks.
void TerritoryLayers (const Location & l, Set * s) {
    if (MapGetTerritoryOwner(l.mission) != OWNER_NONE) {
        s->push_back({ MAP_IMAGE_TERRITORY_FILL, 58, l.h, 0 });
        s->push_back({ MAP_IMAGE_TERRITORY_EMBLEM, 58, l.h, 0 });
    }
}

void World2Layers (const Location & l, Set * s) {
    // These two forms have no art of their own in this world, so the shared function draws them
    // before the kind is looked at.
    if (l.compact || l.seaRoute)
        return DefaultLayers(l, s);
    switch (l.kind) {
        case 1:
        case 12:
        case 15:
            s->push_back(Img(21, l.h));
            break;
        case 2:
        case 18:
            DefaultLayers(l, s);
            break;
        case 5:
        case 6:
            // The only caller that allows territory layers among the marks; worlds 4 and 5 pass
            // false.
            MissionMarks(l, { 16, { 18, 19, 20 }, 17 }, true, s);
            break;
        case 7:
        case 9:
            s->push_back(Img(15, l.h));
            TerritoryLayers(l, s);
            break;
        case 10:
            s->push_back(Img(22, l.h));
            TerritoryLayers(l, s);
            break;
        case 13:
            s->push_back(Img(23, l.h));
            TerritoryLayers(l, s);
            break;
        default:
            s->push_back(Placeholder(l.h));
            break;
    }
}

void World4Layers (const Location & l, Set * s) {
    if (l.compact || l.seaRoute)
        return DefaultLayers(l, s);
    switch (l.kind) {
        case 1:
            s->push_back(Img(34, l.h));
            break;
        case 2:
        case 18:
            DefaultLayers(l, s);
            break;
        case 5:
            // The pulse list 24 is shared with world 5, while the base and the marks are separate.
            MissionMarks(l, { 30, { 31, 32, 33 }, 24 }, false, s);
            break;
        case 9:
            s->push_back(Img(29, l.h));
            break;
        case 10:
            s->push_back(Img(35, l.h));
            break;
        case 13:
            s->push_back(Img(36, l.h));
            break;
        default:
            s->push_back(Placeholder(l.h));
            break;
    }
}

void World5Layers (const Location & l, Set * s) {
    if (l.compact || l.seaRoute)
        return DefaultLayers(l, s);
    // Unlike worlds 2 and 4, kind 18 is not passed on to the shared function here and ends as a
    // placeholder.
    switch (l.kind) {
        case 2:
            DefaultLayers(l, s);
            break;
        case 5:
            MissionMarks(l, { 39, { 40, 41, 42 }, 24 }, false, s);
            break;
        case 8:
            s->push_back(Img(37, l.h));
            break;
        case 9:
            s->push_back(Img(38, l.h));
            break;
        case 10:
            s->push_back(Img(43, l.h));
            break;
        case 13:
            s->push_back(Img(44, l.h));
            break;
        default:
            s->push_back(Placeholder(l.h));
            break;
    }
}

// The icon's record.
struct Icon {
    // May equal MISSIONS, for an icon created without a valid mission; it then shows the
    // placeholder.
    unsigned mission;
    uint32_t state; // 0 normal, 1 compact
    // The tokens now shown. Entry k belongs to the child with id MAP_ICON_CHILD_IMAGE_FIRST + k,
    // and ApplySet compares against it, so it must change together with the children.
    Set current;
};

// Null before creation and after destruction, which the frame procedure relies on to pass such
// messages to the default handling.
Icon * IconOf (const FrameMsgHdr & hdr) {
    return hdr.param ? static_cast<Icon *>(*hdr.param) : nullptr;
}

bool HasPulse (const Set & s) {
    return std::any_of(s.begin(), s.end(), [] (const MapImageToken & t) { return (t.flags & MAP_IMAGE_PULSE) != 0; });
}

// The territory texture of a token of type 0 or 1; null when there is
// none to show.
HGrTexture TerritoryTexture (const Icon & icon, const MapImageToken & token) {
    if (token.type == MAP_IMAGE_TERRITORY_FILL) {
        // Covers the lists not being built, an image past the end and a list that failed to load.
        if (FILL_LIST >= s_lists.size() || token.image >= s_lists[FILL_LIST].count || !s_lists[FILL_LIST].list)
            return nullptr;
        MathVec2 dims = {}, pos = {};
        HGrTexture copy = FrameImageListGetImageBits(s_lists[FILL_LIST].list, token.image, &dims, &pos);
        // The owner's colour is worked into the texture here, so a layer must be applied again
        // when the territory changes hands.
        if (copy)
            UiArtAdjustForTeam(copy, MapTerritoryColourId(MapGetTerritoryOwner(icon.mission)));
        return copy;
    }
    // The emblem comes from the guild's cape in the territory record, so without a record there is
    // nothing to draw, even if the map names an owner.
    const GuildTerritory * record = GuildCliFindTerritory(icon.mission);
    if (!record)
        return nullptr;
    const uint32_t emblemFile = ConstGuildEmblemGet(record->cape.values[CAPE_EMBLEM]);
    // A row without a file has no emblem to open.
    if (!emblemFile)
        return nullptr;
    HGrTexture texture = GrTextureCreateFromFile(UiArtPath(emblemFile).chars, EMBLEM_TEXTURE_FLAGS);
    if (!texture)
        return nullptr;
    GrTextureRemoveLevel(texture, false);
    GrTextureUnpack(texture, 1);
    // The hovered emblem gets 0.9 where the normal one gets 0.7, as there is a single emblem file
    // for both.
    GrTextureAdjustColor(texture, token.image ? 0.9f : 0.7f, 1, 0, 0, 1);
    return texture;
}

// Sets the layer's picture and its fade.
void ApplyToken (const Icon & icon, FrameId child, const MapImageToken & token) {
    // Starts without a material. If no picture can be had below, the message is still sent with
    // the material empty, and the layer keeps its place in the set.
    CtlImgImage image = {};
    MapImageGeometry g = {};
    (void)MapImageTokenGeometry(token, &g);
    image.size = { (float)g.w, (float)g.h };
    image.texDims = { 1, 1 };
    CtlImgTransform transform = {};
    unsigned transforms = 0;
    switch (token.type) {
        case MAP_IMAGE_TERRITORY_FILL:
        case MAP_IMAGE_TERRITORY_EMBLEM:
            if (HGrTexture texture = TerritoryTexture(icon, token)) {
                const uint32_t op = 7, flags = token.type == MAP_IMAGE_TERRITORY_FILL ? 0x12 : 0x812;
                const int32_t slot = 0;
                image.material = GrMaterialCreate(1, &texture, &op, &flags, nullptr, token.type == MAP_IMAGE_TERRITORY_EMBLEM ? &slot : nullptr, MATERIAL_FLAGS, 0);
                // The texture handle returned by TerritoryTexture is owned here and is given up
                // once the material has been made from it.
                HandleClose(texture);
                if (token.type == MAP_IMAGE_TERRITORY_EMBLEM) {
                    // The emblem's art lies on its side: a quarter turn.
                    const float axes[3][4] = { { 0, 0, -1, 0 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 } };
                    std::copy(&axes[0][0], &axes[0][0] + 12, &transform.axes[0][0]);
                    transforms = 1;
                }
            }
            break;
        case MAP_IMAGE_SOLID: {
            const uint32_t color = token.image == 1 ? SOLID_HOVER : SOLID_NORMAL;
            image.material = GrMaterialCreateSolidEx(&color, MATERIAL_FLAGS, 0);
            break;
        }
        case MAP_IMAGE_LIST:
            // The range tests matter because tokens are built from static numbers and bits,
            // without regard to what was loaded.
            if (token.list < s_lists.size() && token.image < s_lists[token.list].count && s_lists[token.list].list)
                image.material = FrameImageListGetImage(s_lists[token.list].list, token.image, &image.texDims, &image.texPos);
            break;
        default:
            break;
    }
    FrameSendMessage(child, CTL_IMG_MSG_SET_IMAGE, &image, nullptr);
    HandleCloseSafe(image.material);
    // Sent for every token, with a count of zero for those that are not emblems. Children are
    // reused by position, so one that showed an emblem before would otherwise keep its turn.
    const CtlImgTransforms set = { transforms, transforms ? &transform : nullptr };
    FrameSendMessage(child, CTL_IMG_MSG_SET_TRANSFORMS, const_cast<CtlImgTransforms *>(&set), nullptr);
    // Both at once as fades, so that a fade still running on the layer
    // does not carry it off afterwards.
    const float opacity = (token.flags & MAP_IMAGE_PULSE) ? MAP_PULSE_LOW : 1.0f;
    // A pulsing layer waits at the low opacity, which is where the first fade of the timer starts;
    // other layers are fully opaque.
    FrameFade(child, opacity, opacity, 0, FRAME_FADE_FROM_SOURCE);
}

// The largest width and height over the layers, each less its margins. A 24 by 24 emblem over a 64
// by 64 square measures 64 by 64. An empty set, or one whose tokens have no geometry, gives zero.
MathVec2 MeasureSet (const Set & set) {
    MathVec2 size = {};
    for (const MapImageToken & t : set) {
        MapImageGeometry g = {};
        if (!MapImageTokenGeometry(t, &g))
            continue;
        size.x = std::max(size.x, (float)g.w - (float)g.margins[0] - (float)g.margins[2]);
        size.y = std::max(size.y, (float)g.h - (float)g.margins[1] - (float)g.margins[3]);
    }
    return size;
}

// Brings the child frames from the current set to the new one, touching only positions that
// differ. Since equal tokens are left alone, a change that the tokens do not express, such as a
// new territory owner, needs DestroyLayers first.
void ApplySet (FrameId frameId, Icon & icon, Set set) {
    if (set.size() > MAP_ICON_IMAGES_MAX) {
        LogMsg(1, "World map: icon of mission %u has %u layers; the first %u are shown", icon.mission, (unsigned)set.size(), MAP_ICON_IMAGES_MAX);
        set.resize(MAP_ICON_IMAGES_MAX);
    }
    // This and the old size must be taken now, because the current set is replaced further down.
    const bool pulsed = HasPulse(icon.current);
    const MathVec2 before = MeasureSet(icon.current);
    const size_t common = std::min(set.size(), icon.current.size());
    for (size_t k = 0; k < common; ++k)
        if (!(set[k] == icon.current[k]))
            if (const FrameId child = FrameGetChild(frameId, MAP_ICON_CHILD_IMAGE_FIRST + (int32_t)k))
                ApplyToken(icon, child, set[k]);
    // Positions beyond the old set get a new child, unless one with that id is already there.
    for (size_t k = common; k < set.size(); ++k) {
        FrameId child = FrameGetChild(frameId, MAP_ICON_CHILD_IMAGE_FIRST + (int32_t)k);
        if (!child)
            child = FrameCreate(frameId, 0x300, MAP_ICON_CHILD_IMAGE_FIRST + (int32_t)k, CtlImgProc, nullptr, nullptr);
        if (!child)
            continue;
        FrameSetLayer(child, (uint32_t)k);
        ApplyToken(icon, child, set[k]);
    }
    for (size_t k = set.size(); k < icon.current.size(); ++k)
        if (const FrameId child = FrameGetChild(frameId, MAP_ICON_CHILD_IMAGE_FIRST + (int32_t)k))
            FrameDestroy(child);
    icon.current = std::move(set);
    const bool pulses = HasPulse(icon.current);
    // The timers are touched only when pulsing starts or stops. A set that pulses before and after
    // keeps its running cycle, so hovering does not restart it.
    if (pulsed && !pulses) {
        FrameKillTimer(frameId, TIMER_DOWN);
        FrameKillTimer(frameId, TIMER_UP);
    } else if (pulses && !pulsed) {
        // Each icon starts at a phase of its own.
        FrameSetTimer(frameId, TIMER_DOWN, RandomFloat() * PULSE_SECONDS);
    }
    // Parents need a new layout only if the measured size moved; the small tolerance ignores
    // rounding.
    const MathVec2 after = MeasureSet(icon.current);
    if (std::fabs(after.x - before.x) > 0.01f || std::fabs(after.y - before.y) > 0.01f)
        FrameUpdateLayout(frameId);
}

// Derives the whole set again from the present state, so callers need not know which layers a
// change affects; ApplySet then limits the work to the differences.
void Rebuild (FrameId frameId, Icon & icon) {
    Set set;
    MapBuildLocationImages(icon.mission, FrameIsMouseOver(frameId), icon.state == 1, &set);
    ApplySet(frameId, icon, std::move(set));
}

// Forces the next Rebuild to create every layer anew. A territory passing from one owner to
// another yields equal tokens, and its old colour and emblem would otherwise stay.
void DestroyLayers (FrameId frameId, Icon & icon) {
    for (size_t k = 0; k < icon.current.size(); ++k)
        if (const FrameId child = FrameGetChild(frameId, MAP_ICON_CHILD_IMAGE_FIRST + (int32_t)k))
            FrameDestroy(child);
    icon.current.clear();
    // With the set cleared, ApplySet will see no earlier pulse and start a timer of its own, so
    // the old ones must not go on beside it.
    FrameKillTimer(frameId, TIMER_DOWN);
    FrameKillTimer(frameId, TIMER_UP);
}

void FadePulsing (FrameId frameId, const Icon & icon, float from, float to, float seconds) {
    for (size_t k = 0; k < icon.current.size(); ++k)
        if (icon.current[k].flags & MAP_IMAGE_PULSE)
            if (const FrameId child = FrameGetChild(frameId, MAP_ICON_CHILD_IMAGE_FIRST + (int32_t)k))
                FrameFade(child, from, to, seconds, 0);
}

} // namespace

bool MapLocationNotCompleted (unsigned missionId, unsigned world, unsigned kind, bool mode) {
    // World 0 looks at a single bit, so the second array has no say in whether the location
    // pulses.
    if (world == 0 && kind == 5)
        return !MissionBit(mode ? 1 : 3, missionId);
    // Any state above 0 counts as completed here: a mission at state 1 of 3 stops pulsing though
    // marks are still to come.
    if ((world == 2 && (kind == 5 || kind == 6)) || ((world == 4 || world == 5) && kind == 5))
        return CompletionState(missionId, mode) == 0;
    return false;
}

void MapBuildLocationImages (unsigned missionId, bool hover, bool compact, std::vector<MapImageToken> * set) {
    set->clear();
    const uint32_t h = hover ? 1 : 0;
    // Checked before the client data is looked up, as the number would lie outside its range.
    if (missionId >= MISSIONS) {
        set->push_back(Placeholder(h));
        return;
    }
    const MissionClientData & row = ConstMissionGetClientData(missionId);
    // These locations are told apart by mission number and leave before the world and kind are
    // considered.
    if (row.missionFlags & MISSION_FLAG_TRAVEL_SUCCESSOR) {
        if (missionId == 374 || missionId == 383) {
            set->push_back(Img(compact ? 27 : 25, 0));
            // Only the upper of the two layers follows the mouse; the lower one stays at image 0.
            set->push_back(Img(compact ? 28 : 26, h));
        } else if (missionId >= 756 && missionId <= 758) {
            set->push_back(Img(compact ? 46 : 45, h));
        } else {
            set->push_back(Placeholder(h));
        }
        return;
    }
    const Location l = { missionId, row.world, GmMissionGetDisplayKind(missionId), h, compact, (row.missionFlags & MISSION_FLAG_SEA_ROUTE) != 0, PartyCliIsFlag10() };
    switch (row.world) {
        case 2:
            World2Layers(l, set);
            break;
        case 4:
            World4Layers(l, set);
            break;
        case 5:
            World5Layers(l, set);
            break;
        case 0:
        case 1:
        case 3:
            DefaultLayers(l, set);
            break;
        default:
            set->push_back(Placeholder(h));
            break;
    }
}

// Works from the static tables rather than the loaded lists, so an icon can be measured and laid
// out even if its art failed to load. On false the geometry is all zero.
bool MapImageTokenGeometry (const MapImageToken & token, MapImageGeometry * out) {
    *out = {};
    switch (token.type) {
        case MAP_IMAGE_TERRITORY_FILL: {
            const ListParams & p = PARAMS[LISTS[FILL_LIST].params];
            *out = { p.imageW, p.imageH, p.anchorX, p.anchorY, { p.margins[0], p.margins[1], p.margins[2], p.margins[3] } };
            return true;
        }
        case MAP_IMAGE_TERRITORY_EMBLEM:
            *out = { 24, 24, 12, 12, { 0, 0, 0, 0 } };
            return true;
        case MAP_IMAGE_SOLID:
            *out = { 64, 64, 32, 32, { 0, 0, 0, 0 } };
            return true;
        case MAP_IMAGE_LIST: {
            if (token.list >= MAP_LOCATION_IMAGE_LISTS)
                return false;
            const ListRow & row = LISTS[token.list];
            const ListParams & p = PARAMS[row.params];
            // A single row has just image 0, even where its parameter row names a larger count.
            if (token.image >= (row.single ? 1 : p.count))
                return false;
            *out = { p.imageW, p.imageH, p.anchorX, p.anchorY, { p.margins[0], p.margins[1], p.margins[2], p.margins[3] } };
            return true;
        }
        default:
            return false;
    }
}

int32_t MapLocationIconProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_INIT:
            // The lists are built once for the frame class and not for each icon.
            BuildLists();
            return 0;
        case FRAME_MSG_CLASS_TERM:
            CloseLists();
            return 0;
        case FRAME_MSG_CREATE: {
            const uintptr_t param = msg ? reinterpret_cast<uintptr_t>(*static_cast<void **>(msg)) : MISSIONS;
            // Clamps anything out of range to MISSIONS, the one value that stands for no mission;
            // a message without data ends there too.
            const unsigned mission = param < MISSIONS ? (unsigned)param : MISSIONS;
            if (mission == MISSIONS)
                LogMsg(1, "World map: location icon without a mission");
            // The record belongs to the frame through its parameter slot and is deleted on the
            // destroy message.
            Icon * icon = new Icon{ mission, 0, {} };
            *hdr.param = icon;
            if (MapGetLocationFlags(mission) & MAP_LOCATION_TRAVEL)
                FrameSetCursorImage(hdr.frameId, UiArtPath(CURSOR_ART).chars, { 0, 0 });
            Rebuild(hdr.frameId, *icon);
            // Each of these can change which layers a location shows, and each has its case
            // further down.
            for (uint32_t m : { UI_MSG_GUILD_TERRITORIES_CHANGED, UI_MSG_PARTY_MODE_CHANGED, UI_MSG_QUEST_REMOVED, UI_MSG_QUEST_COMPLETE_MISSION_MEDAL, UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL })
                FrameSubscribe(hdr.frameId, m);
            return 0;
        }
        case FRAME_MSG_DESTROY:
            // Clearing the slot afterwards makes the lookup below yield null, so this message
            // still reaches the default handling.
            delete IconOf(hdr);
            *hdr.param = nullptr;
            break;
        default:
            break;
    }
    Icon * icon = IconOf(hdr);
    if (!icon)
        return FrameDefProc(hdr, msg, result);
    const MissionClientData & row = ConstMissionGetClientData(icon->mission);
    switch (hdr.msgId) {
        case FRAME_MSG_HIT_TEST:
        case FRAME_MSG_BOUNDS_TEST: {
            // Lets the mouse pass through icons of kind 2 and through compact icons, except
            // compact travel and sea route locations, which remain clickable.
            const bool through = GmMissionGetDisplayKind(icon->mission) == 2 || (icon->state == 1 && !(row.missionFlags & (MISSION_FLAG_TRAVEL_SUCCESSOR | MISSION_FLAG_SEA_ROUTE)));
            if (through) {
                if (const auto * test = static_cast<const FrameMsgHitTest *>(msg); test && test->result)
                    *test->result = 0;
                return 0;
            }
            break;
        }
        case FRAME_MSG_MOUSE_DOWN:
            // The parent gets code 6 for a single click and 7 for a double click of button 0;
            // other buttons are consumed without a notice.
            if (const auto * mouse = static_cast<const FrameMsgMouse *>(msg); mouse && mouse->button == 0)
                FrameNotifyParent(hdr.frameId, 6 + (mouse->doubleClick & 1), 0, nullptr);
            return 0;
        case FRAME_MSG_MOUSE_OVER:
        case UI_MSG_PARTY_MODE_CHANGED:
            // Both the hover state and the party mode are read afresh in the rebuild. The message
            // then goes on to the default handling.
            Rebuild(hdr.frameId, *icon);
            break;
        case FRAME_MSG_LAYOUT:
            if (const auto * layout = static_cast<const FrameMsgLayout *>(msg))
                for (size_t k = 0; k < icon->current.size(); ++k) {
                    MapImageGeometry g = {};
                    const FrameId child = FrameGetChild(hdr.frameId, MAP_ICON_CHILD_IMAGE_FIRST + (int32_t)k);
                    if (!child || !MapImageTokenGeometry(icon->current[k], &g))
                        continue;
                    // The anchor, measured down from the image's top,
                    // lies on the icon's centre.
                    const float x0 = layout->width / 2 - (float)g.anchorX;
                    const float y1 = layout->height / 2 + (float)g.anchorY;
                    // The image keeps its full size, margins included. A 24 by 24 emblem with
                    // anchor 12, 12 in a 64 by 64 icon gets x0 = 32 - 12 = 20 and y1 = 32 + 12 =
                    // 44, so its lower edge is at 44 - 24 = 20.
                    FrameSetRect(child, { x0, y1 - (float)g.h }, { (float)g.w, (float)g.h });
                }
            return 0;
        case FRAME_MSG_MEASURE:
            if (const auto * measure = static_cast<const FrameMsgMeasure *>(msg); measure && measure->size)
                *measure->size = MeasureSet(icon->current);
            return 0;
        case FRAME_MSG_TIMER:
            if (const auto * timer = static_cast<const FrameMsgTimer *>(msg)) {
                // A timer's code names the phase that has just ended: TIMER_UP starts the fade
                // down and TIMER_DOWN the fade up. Each sets the other, so the pulse runs on until
                // ApplySet or DestroyLayers kills both.
                if (timer->code == TIMER_UP) {
                    FadePulsing(hdr.frameId, *icon, MAP_PULSE_HIGH, MAP_PULSE_LOW, MAP_PULSE_DOWN_SECONDS);
                    FrameSetTimer(hdr.frameId, TIMER_DOWN, MAP_PULSE_DOWN_SECONDS);
                } else if (timer->code == TIMER_DOWN) {
                    FadePulsing(hdr.frameId, *icon, MAP_PULSE_LOW, MAP_PULSE_HIGH, MAP_PULSE_UP_SECONDS);
                    FrameSetTimer(hdr.frameId, TIMER_UP, MAP_PULSE_UP_SECONDS);
                }
            }
            return 0;
        case MAP_TAG_MSG_MISSION:
            if (msg)
                *static_cast<uint32_t *>(msg) = icon->mission;
            return 0;
        case MAP_TAG_MSG_STYLE:
            if (const auto * state = static_cast<const uint32_t *>(msg); state && *state != icon->state) {
                // Any nonzero style becomes 1, the compact state that Rebuild tests for.
                icon->state = *state ? 1 : 0;
                Rebuild(hdr.frameId, *icon);
                // Asked for even when the measured size is unchanged, since ApplySet requests a
                // layout only on a change of size and the new pictures may have other anchors.
                FrameUpdateLayout(hdr.frameId);
            }
            return 0;
        case UI_MSG_GUILD_TERRITORIES_CHANGED:
            // Only missions with a territory threshold are concerned. Their layers are dropped
            // first because the tokens do not tell one owner from another.
            if (row.words[MISSION_WORD_TERRITORY_THRESHOLD]) {
                DestroyLayers(hdr.frameId, *icon);
                Rebuild(hdr.frameId, *icon);
            }
            return 0;
        case UI_MSG_QUEST_REMOVED:
            if (msg) {
                const uint32_t quest = *static_cast<const uint32_t *>(msg);
                const uint32_t own = row.words[MISSION_WORD_REQUIRED];
                // Only the quest that this mission itself requires matters, and only if its bit in
                // array 4 is set. The test against QUEST_NONE keeps a mission without such a quest
                // from matching.
                if (quest == own && own != QUEST_NONE && MissionBit(4, quest))
                    Rebuild(hdr.frameId, *icon);
            }
            return 0;
        case UI_MSG_QUEST_COMPLETE_MISSION_MEDAL:
        case UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL:
            // The message is acted on by the icon of the mission being played, as its completion
            // bits are the ones that may have changed.
            if (MissionCliGetMissionId() == icon->mission)
                Rebuild(hdr.frameId, *icon);
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
