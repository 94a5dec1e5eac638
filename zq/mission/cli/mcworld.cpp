// The chapters' ports and the missions of each world, for the world map.
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"

#include <vector>

namespace {

// Made-up ports: chapter c's port is the first mission of chapter c in
// world c % 4 of kind 3; chapter 5 has none.
struct Chapters {
    MissionChapterData rows[MISSION_CHAPTERS];
    Chapters() {
        for (unsigned c = 0; c < MISSION_CHAPTERS; ++c) {
            rows[c].portMission = MISSIONS;
            for (unsigned id = 0; c < 5 && id < MISSIONS; ++id) {
                const MissionClientData & r = ConstMissionGetClientData(id);
                if (r.chapter == c && r.missionType != MISSION_KIND_HIDDEN && !(r.missionFlags & (MISSION_FLAG_SEA_ROUTE | MISSION_FLAG_NEVER_OPEN | MISSION_FLAG_TRAVEL_SUCCESSOR))) {
                    rows[c].portMission = id;
                    break;
                }
            }
        }
    }
};

constexpr unsigned WORLDS = 9;

struct WorldMissions {
    std::vector<uint32_t> ids[WORLDS];
    WorldMissions() {
        for (unsigned id = 0; id < MISSIONS; ++id) {
            const unsigned world = ConstMissionGetClientData(id).world;
            if (world < WORLDS)
                ids[world].push_back(id);
        }
    }
};

const MissionChapterData s_noChapter = { MISSIONS };

} // namespace

const MissionChapterData & ConstMissionGetChapterData (unsigned chapter) {
    static const Chapters s_chapters;
    return chapter < MISSION_CHAPTERS ? s_chapters.rows[chapter] : s_noChapter;
}

const uint32_t * ConstMissionGetWorldMissions (unsigned world, unsigned * count) {
    static const WorldMissions s_worlds;
    if (world >= WORLDS) {
        *count = 0;
        return nullptr;
    }
    *count = (unsigned)s_worlds.ids[world].size();
    return s_worlds.ids[world].data();
}
