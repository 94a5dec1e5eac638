// The world map's locations: which outposts and missions get a tag, the
// ports, territory owners and where quest markers go.
#include "zq/ui/game/map/worldmap.h"

#include "base/rtl/math.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charmission.h"
#include "zq/char/cli/charquest.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"

#include <algorithm>
#include <cmath>

namespace {

// Answers questions about map locations from the constant mission rows and the client's current
// state. MapGetLocationFlags decides whether a place can be travelled to and shows an icon or a
// name, and MapGetPortList gathers the reachable ports. The territory functions give an owner and
// its colour row. The rest turns missions into map points, panel positions and zoom amounts.
// Nothing is cached, so an answer holds until travel bits, quest or guild state change. MISSIONS
// stands for "no mission" throughout.
constexpr unsigned PORT_MISSION_SPECIAL = 857;
constexpr uint32_t OWNER_NONE = 4;
constexpr unsigned TERRITORY_WORLD = 2;
constexpr unsigned WORLD_NO_PORTS_OF_PVP = 3;
constexpr unsigned WORLDS = 9;
constexpr float MARKER_RAISE = 35.0f;

// A rectangle of four zeros counts as not given.
bool AllZero (const MissionWorldMapRect & r) {
    return !r.x0 && !r.y0 && !r.x1 && !r.y1;
}

} // namespace

// Follows one successor and no further. A successor out of range leaves the mission itself,
// whereas MapGetLocationFlags shows nothing for such a row.
unsigned MapTravelMission (unsigned missionId) {
    const MissionClientData & row = ConstMissionGetClientData(missionId);
    if (missionId < MISSIONS && (row.missionFlags & MISSION_FLAG_TRAVEL_SUCCESSOR)) {
        const unsigned successor = row.words[MISSION_WORD_SUCCESSOR];
        if (successor < MISSIONS)
            return successor;
    }
    return missionId;
}

uint32_t MapGetLocationFlags (unsigned missionId) {
    if (missionId >= MISSIONS)
        return 0;
    const MissionClientData & first = ConstMissionGetClientData(missionId);
    unsigned tested = missionId;
    if (first.missionFlags & MISSION_FLAG_TRAVEL_SUCCESSOR) {
        tested = first.words[MISSION_WORD_SUCCESSOR];
        // A row whose successor is none has nothing to show.
        if (tested >= MISSIONS)
            return 0;
    }
    const MissionClientData & row = ConstMissionGetClientData(tested);
    bool travel = true, icon = true, name = true;
    switch (row.missionType) {
        case MISSION_KIND_NAME_ONLY:
            travel = icon = false;
            break;
        case MISSION_KIND_HIDDEN:
            return 0;
        case MISSION_KIND_ICON_ONLY:
        case MISSION_KIND_ICON_ONLY_2:
            travel = name = false;
            break;
        default:
            break;
    }
    // A sea route needs no travel bit. A missing map position closes just places that would draw
    // an icon, so a name-only place may lack one.
    const bool closed = (row.missionFlags & MISSION_FLAG_NEVER_OPEN) || (!(row.missionFlags & MISSION_FLAG_SEA_ROUTE) && !CharCliTravelBitSet(tested)) || (icon && !row.mapX && !row.mapY);
    uint32_t flags = 0;
    if (travel && !closed)
        flags |= MAP_LOCATION_TRAVEL;
    if (icon && !closed)
        flags |= MAP_LOCATION_ICON;
    // The active quest's place keeps its name while closed. The comparison uses the successor, not
    // the id passed in.
    if (name && (!closed || MapGetActiveQuestMission() == tested))
        flags |= MAP_LOCATION_NAME;
    return flags;
}

void MapGetPortList (unsigned world, std::vector<uint32_t> * list) {
    list->clear();
    if (world >= WORLDS || MissionCliIsObserver())
        return;
    // Keeps the order of adding and drops repeats and chapters without a valid port.
    const auto add = [&] (unsigned mission) {
        if (mission < MISSIONS && std::find(list->begin(), list->end(), mission) == list->end())
            list->push_back(mission);
    };
    if (!CharCliIsFlag11Set()) {
        // Stops at 1, so the unsigned counter does not wrap. Chapter 0 follows below without a
        // test of its own bit, but only once another port was found.
        for (unsigned chapter = 5; chapter >= 1; --chapter) {
            const unsigned port = ConstMissionGetChapterData(chapter).portMission;
            if (port < MISSIONS && CharCliTravelBitSet(port))
                add(port);
        }
        if (!list->empty())
            add(ConstMissionGetChapterData(0).portMission);
    } else if (world != WORLD_NO_PORTS_OF_PVP)
        add(ConstMissionGetChapterData(0).portMission);
    if (CharCliTravelBitSet(PORT_MISSION_SPECIAL)) {
        const unsigned specialWorld = ConstMissionGetClientData(PORT_MISSION_SPECIAL).world;
        for (uint32_t m : *list)
            if (ConstMissionGetClientData(m).world == specialWorld) {
                // The break must follow at once: adding may move the list's storage and leave the
                // loop's iterator dangling.
                add(PORT_MISSION_SPECIAL);
                break;
            }
    }
}

uint32_t MapGetTerritoryOwner (unsigned missionId) {
    const MissionClientData & row = ConstMissionGetClientData(missionId);
    if (missionId >= MISSIONS || row.world != TERRITORY_WORLD)
        return OWNER_NONE;
    const uint32_t owner = row.words[MISSION_WORD_TERRITORY_OWNER];
    if (owner != OWNER_NONE)
        return owner;
    const uint32_t threshold = row.words[MISSION_WORD_TERRITORY_THRESHOLD];
    if (!threshold)
        return OWNER_NONE;
    // With a threshold of 5, a value of 4 gives owner 1 and a value of 5 gives owner 0.
    return GuildCliGetTerritoryValue() < threshold ? 1 : 0;
}

uint32_t MapTerritoryColourId (uint32_t owner) {
    return owner == 0 ? 1 : owner == 1 ? 2
                                       : 5;
}

unsigned MapGetActiveQuestMission () {
    uint32_t quest = 0, mission = MISSIONS;
    float pos[2];
    // A quest can be active without a valid mission; both cases come out as MISSIONS.
    if (!CharCliQuestGetActive(&quest, pos, &mission) || mission >= MISSIONS)
        return MISSIONS;
    return mission;
}

void MissionMapGetRect (unsigned missionId, uint32_t out[4]) {
    const MissionClientData & row = ConstMissionGetClientData(missionId);
    const bool outpost = MissionCliGetMap() == MISSION_MAP_OUTPOST;
    const MissionWorldMapRect & a = outpost ? row.outpostRect : row.gameRect;
    const MissionWorldMapRect & b = outpost ? row.gameRect : row.outpostRect;
    // The rectangle for the current kind of map wins, then the other kind's, and last the map
    // position as a rectangle without area.
    const MissionWorldMapRect & r = AllZero(a) ? b : a;
    if (AllZero(r)) {
        out[0] = out[2] = row.mapX;
        out[1] = out[3] = row.mapY;
        return;
    }
    // Negative edges become 0 first, since the cast to unsigned would turn them into huge numbers.
    out[0] = (uint32_t)std::max(r.x0, 0);
    out[1] = (uint32_t)std::max(r.y0, 0);
    out[2] = (uint32_t)std::max(r.x1, 0);
    out[3] = (uint32_t)std::max(r.y1, 0);
}

MathVec2 WorldMapLocationPoint (unsigned missionId) {
    const MissionClientData & row = ConstMissionGetClientData(missionId);
    if (row.mapX || row.mapY)
        return { (float)row.mapX, (float)row.mapY };
    uint32_t r[4];
    MissionMapGetRect(missionId, r);
    return { (float)(r[0] + r[2]) / 2, (float)(r[1] + r[3]) / 2 };
}

MathVec2 MapGetMissionMarkerPoint (const uint32_t missionRect[4], unsigned missionId) {
    const MathVec2 none = { INFINITY, INFINITY };
    // The rectangle passed in just decides whether there is a marker; the position comes from the
    // mission's row.
    const bool empty = !(missionRect[2] > missionRect[0] && missionRect[3] > missionRect[1]);
    if (missionId >= MISSIONS || empty)
        return none;
    const MissionClientData & row = ConstMissionGetClientData(missionId);
    if (row.world != MissionCliGetWorld())
        return none;
    // A location at y 100 gets its marker at y 65.
    if (row.mapX || row.mapY)
        return { (float)row.mapX, (float)row.mapY - MARKER_RAISE };
    uint32_t r[4];
    MissionMapGetRect(missionId, r);
    if (!r[0] && !r[1] && !r[2] && !r[3])
        return none;
    return { (float)(r[0] + r[2]) / 2, (float)(r[1] + r[3]) / 2 };
}

MathVec2 WorldMapPanelPos (const MathVec2 & p, const MathVec2 & panel, const MathVec2 & frame) {
    constexpr float GAP = 28.0f;
    // Beside the point on the middle's side, kept inside the frame where
    // it fits (a tall panel would otherwise leave over the frame's edge).
    const auto inside = [] (float at, float size, float room) { return size <= room ? std::clamp(at, 0.0f, room - size) : 0.0f; };
    // In a frame 800 wide, a panel 240 wide goes to x 232 for a point at 500 and to x 328 for a
    // point at 300.
    return { inside(p.x >= frame.x / 2 ? p.x - panel.x - GAP : p.x + GAP, panel.x, frame.x), inside(p.y >= frame.y / 2 ? p.y - panel.y - GAP : p.y + GAP, panel.y, frame.y) };
}

float WorldMapZoomAmount (float t) {
    // Past the end of the animation the amount stays at its end.
    const float s = std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 1.0f;
    // Eases in and out: 0.25 gives about 0.16 and 0.5 gives 0.5. A t that is not finite counts as
    // the end, since a NaN would pass through the clamp.
    return s * s * (3 - 2 * s);
}
