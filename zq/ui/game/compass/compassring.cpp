// The ring of command-flag buttons along the compass's upper rim: which
// button lies under a point, which flags may be used, and the images.
#include "zq/ui/game/compass/compasslocal.h"

#include "zq/agentview/av.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/party/cli/partycli.h"

#include <cmath>

namespace {

// Inner and outer radius squared of the buttons, in ring sizes.
constexpr float RING_R2_MIN = 0.129150390625f;
// The radii are 0.359375 and 0.484375 of the ring's size, so the buttons end just inside the rim
// at 0.5.
constexpr float RING_R2_MAX = 0.234619140625f;
// The sectors' bounds in x / r: flags 0 to 3, then the clear button.
constexpr float s_sectorBounds[] = { -0.520667f, -0.251113f, 0.0528229f, 0.337979f, 0.619561f, 0.887481f };

// The agent view's flag of each command flag.
constexpr unsigned s_avFlags[AI_COMMAND_FLAGS] = { 0, 1, 2, 3, 4, 5, 6, 7 };
// Every command flag needs an agent-view flag to map to.
static_assert(AI_COMMAND_FLAGS <= AV_FLAGS);

} // namespace

// Scales the point to -0.5..0.5 around the centre, then picks the button by distance and by the
// cosine of its angle. In a 200 by 200 ring, point (100, 16) has ny -0.42, r2 0.1764 and cosine 0,
// which is sector 1.
int32_t CompassRingSector (const MathVec2 & size, const MathVec2 & point) {
    if (size.x <= 0 || size.y <= 0)
        return COMPASS_MODE_NONE;
    const float nx = point.x / size.x - 0.5f;
    const float ny = point.y / size.y - 0.5f;
    const float r2 = nx * nx + ny * ny;
    // The negated form also turns away a NaN, which fails every comparison. ny below 0 is the
    // upper half, and without that test the cosine would match mirrored points below.
    if (!(r2 > RING_R2_MIN && r2 < RING_R2_MAX && ny < 0))
        return COMPASS_MODE_NONE;
    // r2 is above the inner bound here, so the root cannot be zero.
    const float c = nx / std::sqrt(r2);
    // Six bounds enclose five sectors. The bounds are exclusive, so a point exactly on one belongs
    // to no button.
    for (int32_t s = 0; s < 5; ++s)
        if (c > s_sectorBounds[s] && c < s_sectorBounds[s + 1])
            return s;
    return COMPASS_MODE_NONE;
}

bool CompassFlagIsUsable (int32_t flag) {
    if (flag < 0 || flag >= (int32_t)AI_COMMAND_FLAGS)
        return false;
    if (MissionCliGetMap() == MISSION_MAP_OUTPOST)
        return false;
    const unsigned heroes = CharCliHeroGetCount();
    // Flag n needs at least n heroes: with 3 heroes, flags 1 to 3 are usable and 4 is not.
    if (flag > 0)
        return heroes >= (unsigned)flag;
    // Flag 0 is the party's flag, so one hero is enough, and without heroes of one's own the
    // party's state can still allow it.
    return heroes >= 1 || (PartyCliIsFlag80() && (PartyCliGetHenchmanCount(0) || PartyCliGetHeroCount(0)));
}

unsigned CompassFlagHeroAgent (int32_t flag) {
    if (flag < 1 || flag >= (int32_t)AI_COMMAND_FLAGS)
        return 0;
    // Flags count heroes from 1 and the hero list from 0; flag 0 has no hero and was answered
    // above.
    const CharHero * hero = CharCliHeroGetByIndex((unsigned)flag - 1);
    return hero ? hero->agentId : 0;
}

bool CompassFlagIsPlaced (int32_t flag) {
    if (flag < 0 || flag >= (int32_t)AI_COMMAND_FLAGS)
        return false;
    CharFlagPos pos;
    if (flag == 0)
        CharCliGetPartyFlag(&pos);
    else {
        const CharHero * hero = CharCliHeroGetByIndex((unsigned)flag - 1);
        if (!hero || !CharCliHeroGetFlag(hero->heroId, &pos))
            return false;
    }
    return CharCliFlagIsPlaced(pos);
}

unsigned CompassFlagAvFlag (unsigned flag) {
    // An index outside the table falls back to entry 0 and is not read.
    return s_avFlags[flag < AI_COMMAND_FLAGS ? flag : 0];
}

// Images come in groups of four, one per flag, so flag must be 0 to 3. The tests go by priority:
// unusable hides every other state, then hover, selected, placed. Flag 2 hovered and placed is 12
// + 2 = 14.
unsigned CompassRingImage (int32_t flag, bool usable, bool hovered, bool placed, bool selected) {
    const unsigned i = (unsigned)flag;
    if (!usable)
        return 20 + i;
    if (hovered)
        return (placed || selected ? 12 : 4) + i;
    if (selected)
        return 16 + i;
    if (placed)
        return 8 + i;
    return i;
}

unsigned CompassRingClearImage (bool anyPlaced, bool hovered) {
    // With nothing to clear, hovering makes no difference.
    if (!anyPlaced)
        return 26;
    return hovered ? 25 : 24;
}

namespace {

// Frame points of the ring's area are offsets from its top left.
MathVec2 RingPoint (const CompassFlagRing & r, const MathVec2 & point) {
    // Sectors are measured from the ring's own top left, so the rows above it come off y.
    return { point.x, point.y - r.top };
}

bool AnyFlagPlaced () {
    for (int32_t f = 0; f < (int32_t)AI_COMMAND_FLAGS; ++f)
        if (CompassFlagIsPlaced(f))
            return true;
    return false;
}

} // namespace

bool CompassFlagRingClaims (const CompassFlagRing * r, const MathVec2 & point) {
    if (!r)
        return false;
    // A standing hover claims any point, even one that lies in no sector.
    return r->hover != COMPASS_MODE_NONE || r->clearHover || CompassRingSector(r->size, RingPoint(*r, point)) != COMPASS_MODE_NONE;
}

int32_t CompassFlagRingHit (const CompassFlagRing * r, FrameId, const MathVec2 & point, bool * clear) {
    *clear = false;
    if (!r)
        return COMPASS_MODE_NONE;
    const int32_t sector = CompassRingSector(r->size, RingPoint(*r, point));
    // The clear button is reported through clear and not the return value, and just while some
    // flag is placed; otherwise the result looks like a miss.
    if (sector == COMPASS_RING_CLEAR) {
        *clear = AnyFlagPlaced();
        return COMPASS_MODE_NONE;
    }
    return sector;
}

int32_t CompassFlagRingQuery (const CompassFlagRing * r, FrameId frameId, const MathVec2 & point, bool * clear, bool * unusable) {
    *unusable = false;
    const int32_t index = CompassFlagRingHit(r, frameId, point, clear);
    // A clear button with nothing placed comes back from the hit test as a miss, so the sector is
    // asked again to tell the two apart.
    if (index != COMPASS_MODE_NONE)
        *unusable = !CompassFlagIsUsable(index);
    else if (r && CompassRingSector(r->size, RingPoint(*r, point)) == COMPASS_RING_CLEAR)
        *unusable = !*clear;
    return index;
}

void CompassFlagRingHover (CompassFlagRing * r, FrameId frameId, const MathVec2 & point) {
    if (!r)
        return;
    bool clear;
    const int32_t hover = CompassFlagRingHit(r, frameId, point, &clear);
    // Over a button that cannot be used the previous hover stays, and nothing is redrawn; the next
    // test does the same for a clear button with nothing to clear.
    if (hover != COMPASS_MODE_NONE && !CompassFlagIsUsable(hover))
        return;
    if (!clear && hover == COMPASS_MODE_NONE && CompassRingSector(r->size, RingPoint(*r, point)) == COMPASS_RING_CLEAR)
        return;
    // Moves within one button stop here, so the frame is redrawn on a change and not at every
    // move.
    if (hover == r->hover && clear == r->clearHover)
        return;
    r->hover = hover;
    r->clearHover = clear;
    FrameInvalidate(frameId);
}

void CompassFlagRingLeave (CompassFlagRing * r, FrameId frameId) {
    if (!r)
        return;
    // Both fields have to be reset, as either one alone keeps CompassFlagRingClaims answering
    // true.
    r->hover = COMPASS_MODE_NONE;
    r->clearHover = false;
    FrameInvalidate(frameId);
}
