#include "zq/mission/cli/mcconst.h"

#include "zq/mission/cli/mcextern.h"

#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "zq/mission/cli/missioncli.h"

#include "base/rtl/prop.h"
#include "zq/const/const.h"

#include <bit>

namespace {

// Mission flag: the outpost holds the party (no invitations, the party
// window hidden while the party state is on).
constexpr uint32_t MISSION_FLAG_PARTY_HELD = 0x80000;

// Made-up spots on the world map, near the north-west corner of the
// mission's map rectangle (or in one of 30 places when it has none); every
// thirteenth mission has no name.
void MapPlace (unsigned id, MissionClientData * r) {
    const int32_t x = r->gameRect.x0 != r->gameRect.x1 ? r->gameRect.x0 : (int32_t)(id % 6) * 640 + 64;
    const int32_t y = r->gameRect.x0 != r->gameRect.x1 ? r->gameRect.y0 : (int32_t)(id / 6 % 5) * 576 + 32;
    r->mapX = (uint32_t)x + 100;
    r->mapY = (uint32_t)y + 100;
    r->nameTextId = id % 13 == 0 ? 0 : 60000 + id;
}

// Made-up rows: the mission type runs through 0..20 by mission id, so that
// every type has missions; every fifth mission is a rule map, every
// fifth from 3 on has its display kind gated, and the chapter runs
// through 0..5.
struct MissionRows {
    MissionClientData rows[MISSIONS];
    MissionRows() {
        for (unsigned id = 0; id < MISSIONS; ++id) {
            MissionClientData & r = rows[id];
            r = {};
            r.chapter = id % 6;
            r.world = id % 4;
            r.region = id % 3;
            r.missionType = id % 21;
            r.missionFlags = ((id % 5 == 4) ? MISSION_FLAG_RULE_MAP : 0) | (id % 5 == 3 ? MISSION_FLAG_DISPLAY_GATED : 0);
            for (unsigned w = 0; w < MISSION_CLIENT_DATA_WORDS - 5; ++w)
                r.words[w] = id + w;
            // Display kinds run through 0..11; every eighth mission needs
            // none before it, the others the mission before them.
            r.words[MISSION_WORD_DISPLAY_KIND] = id % 12;
            r.words[MISSION_WORD_REQUIRED] = id % 8 == 0 ? 1440 : id - 1;
            // Parties of 4, 6, 8 or 12, warned below half of it; every
            // thirteenth mission takes one player with heroes and henchmen.
            static const uint32_t s_partySizes[] = { 4, 6, 8, 12 };
            r.words[MISSION_WORD_MAX_PARTY_SIZE] = s_partySizes[id % 4];
            r.words[MISSION_WORD_MIN_PARTY_SIZE] = s_partySizes[id % 4] / 2;
            r.words[MISSION_WORD_MAX_PLAYERS] = id % 13 == 12 ? 1 : s_partySizes[id % 4];
            // Every ninth mission has a minimap image of its own, every
            // seventh no place on its world map; the others a map of
            // 256 by 192 texels (the outpost's a quarter of it) in one
            // of 30 places on the world's 4096 by 3072 texels.
            r.minimapFile = id % 9 == 4 ? 320000 + id : 0;
            if (id % 7 != 6) {
                const int32_t x = (int32_t)(id % 6) * 640 + 64;
                const int32_t y = (int32_t)(id / 6 % 5) * 576 + 32;
                r.gameRect = { x, y, x + 256, y + 192 };
                r.outpostRect = { x + 64, y + 48, x + 192, y + 144 };
            }
            MapPlace(id, &r);
            // World 2's territories: the two north rows of places are held
            // by side 0, the others by side 1.
            if (r.world == 2)
                r.words[MISSION_WORD_TERRITORY_OWNER] = id / 6 % 5 < 2 ? 0 : 1;
            // Every eleventh mission is never open, every seventeenth a
            // sea route, every nineteenth travels on to the next one
            // unless that is a sea route, which is never travelled to.
            if (id % 11 == 10)
                r.missionFlags |= MISSION_FLAG_NEVER_OPEN;
            if (id % 17 == 16)
                r.missionFlags |= MISSION_FLAG_SEA_ROUTE;
            if (id % 23 == 22)
                r.missionFlags |= MISSION_FLAG_COUNTED;
            // The last mission's outpost holds its players' party.
            if (id == MISSIONS - 1)
                r.missionFlags |= MISSION_FLAG_PARTY_HELD;
            if (id % 19 == 18 && id + 1 < MISSIONS && (id + 1) % 17 != 16) {
                r.missionFlags |= MISSION_FLAG_TRAVEL_SUCCESSOR;
                r.words[MISSION_WORD_SUCCESSOR] = id + 1;
            }
        }
    }
};

const MissionClientData s_noMission = {};

// Made-up team colours, ids 1..7: the packed colour of each, and its row
// of five colour-adjustment floats (brightness, contrast, hue, saturation,
// value) stored as their bit patterns, from the constant tables' own team
// adjustment.
const uint32_t s_teamArgb[TEAM_COLORS] = { 0xff0000ff, 0xffff0000, 0xff00ff00, 0xffffff00, 0xffff00ff, 0xff00ffff, 0xff808080 };

struct TeamColorRows {
    TeamColorInfo rows[TEAM_COLORS];
    TeamColorRows() {
        for (unsigned i = 0; i < TEAM_COLORS; ++i) {
            const ConstColorAdjust a = ConstColorGetTeamColorAdjust(i + 1);
            const float v[5] = { a.brightness, a.contrast, a.hue, a.saturation, a.value };
            for (unsigned k = 0; k < 5; ++k)
                rows[i].values[k] = std::bit_cast<uint32_t>(v[k]);
        }
    }
};
const unsigned s_teamNameTexts[TEAM_COLORS] = { 2657, 2658, 2659, 2660, 2661, 2662, 2663 };

unsigned ClampColor (unsigned colorId) {
    return colorId < 1 ? 1 : colorId > TEAM_COLORS ? TEAM_COLORS
                                                   : colorId;
}

uint32_t s_itemFlags[ITEM_FLAGS];
unsigned s_itemResets;

} // namespace

const MissionClientData & ConstMissionGetClientData (unsigned missionId) {
    static const MissionRows s_rows;
    return missionId < MISSIONS ? s_rows.rows[missionId] : s_noMission;
}

const TeamColorInfo & ConstColorGetTeamColorInfo (unsigned colorId) {
    static const TeamColorRows s_rows;
    return s_rows.rows[ClampColor(colorId) - 1];
}

void ConstColorGetTeamColorAlt (uint32_t * argb, unsigned colorId) {
    *argb = s_teamArgb[ClampColor(colorId) - 1];
}

unsigned ConstColorGetTeamNameText (unsigned colorId) {
    return s_teamNameTexts[ClampColor(colorId) - 1];
}

const wchar_t * ConstTournamentFormatRound (const Tournament & t) {
    unsigned textId;
    switch (t.roundFormat) {
        case 0:
            textId = 73504;
            break;
        case 1:
            textId = 73499;
            break;
        case 2:
            textId = 73500;
            break;
        case 3:
            textId = 73501;
            break;
        case 4:
            textId = 73497;
            break;
        default:
            textId = 73496;
            break;
    }
    return TextEncodeFormat(textId, 1, t.displayNumber1, 2, t.displayNumber2, 0);
}

void ItemCliSetFlag (unsigned flag) {
    if (flag < ITEM_FLAGS)
        s_itemFlags[flag] = 1;
}

uint32_t ItemCliGetFlag (unsigned flag) {
    return flag < ITEM_FLAGS ? s_itemFlags[flag] : 0;
}

void AccountCliReset () {
}

// The character state that would show it is not here yet: the notice is
// taken and dropped.
void CharCliOnGadgetNotice (uint32_t, const wchar_t[], uint32_t, uint32_t) {
}

void ItemCliReset () {
    for (uint32_t & f : s_itemFlags)
        f = 0;
    ++s_itemResets;
}

unsigned ItemCliResetCount () {
    return s_itemResets;
}

uint32_t ConstMissionGetStage (unsigned missionId) {
    // Missions of the staged type come every 21 ids from 12 on; the
    // first of them has the last stage.
    if (missionId >= MISSIONS || ConstMissionGetClientData(missionId).missionType != MISSION_TYPE_STAGED)
        return 0;
    const unsigned index = missionId / 21;
    return index < MISSION_STAGES ? MISSION_STAGES - index : 0;
}

uint32_t ConstMissionGetPictureFile (unsigned missionId) {
    return missionId < MISSIONS ? 250000 + missionId : 0;
}
