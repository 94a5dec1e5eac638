// The constant tables the mission client reads, and the character, item
// and account services it calls at a map's end.
//
// The rows of the mission and team-colour tables here are made-up
// content of the right shape, generated from the row number, standing in
// for the game's own data until that is compiled in. Every accessor checks
// its bounds: a mission id at or above MISSIONS reads an all-zero row and
// team-colour ids clamp to 1..7.
#pragma once

#include "zq/const/const.h"

#include <cstdint>

struct Tournament;

constexpr unsigned MISSION_CLIENT_DATA_WORDS = 16;
// The map of a mission inside its world's map image (ConstWorldMapGetChunkFile),
// in world-map texels; empty (x0 == x1) when it has no place there.
struct MissionWorldMapRect {
    int32_t x0;
    int32_t y0;
    int32_t x1;
    int32_t y1;
};
struct MissionClientData {
    uint32_t chapter;
    uint32_t world;
    uint32_t region;
    uint32_t missionType;
    uint32_t missionFlags;
    uint32_t words[MISSION_CLIENT_DATA_WORDS - 5];
    MissionWorldMapRect outpostRect; // while the map is an outpost
    MissionWorldMapRect gameRect; // any other map
    uint32_t minimapFile; // the mission's own minimap image, 0 none
    // Its spot on the world map ((0, 0) none) and the text id of its name
    // (0 none).
    uint32_t mapX, mapY;
    uint32_t nameTextId;
};
static_assert(sizeof(MissionClientData) == 4 * (MISSION_CLIENT_DATA_WORDS + 12));

// Mission flag: the map follows the rule-map rules.
constexpr uint32_t MISSION_FLAG_RULE_MAP = 0x40000;
// Mission flag: the display kind waits on the required mission.
constexpr uint32_t MISSION_FLAG_DISPLAY_GATED = 0x100;
// Mission flag: the map counts things done (the mission status icon's
// counts) in place of its completion.
constexpr uint32_t MISSION_FLAG_COUNTED = 0x10000000;
// The words of a row's words[] that name the mission's display kind and
// the mission that must be done before it (1440: none of the table's).
constexpr unsigned MISSION_WORD_DISPLAY_KIND = 9;
constexpr unsigned MISSION_WORD_REQUIRED = 10;

// The words of a row's words[] that limit a party in the mission: its
// size, the size below which the leader is warned before entering, and
// the number of players among them.
constexpr unsigned MISSION_WORD_MAX_PARTY_SIZE = 3;
constexpr unsigned MISSION_WORD_MIN_PARTY_SIZE = 4;
constexpr unsigned MISSION_WORD_MAX_PLAYERS = 5;

const MissionClientData & ConstMissionGetClientData (unsigned missionId);
// A mission's stage (0 for most; 1 to MISSION_STAGES for the first
// MISSION_STAGES missions of type MISSION_TYPE_STAGED) and the file id of
// its picture (0 past the table).
constexpr uint32_t MISSION_TYPE_STAGED = 12;
constexpr unsigned MISSION_STAGES = 11;
uint32_t ConstMissionGetStage (unsigned missionId);
uint32_t ConstMissionGetPictureFile (unsigned missionId);

// The world map's flags and words of a row: a sea-route location reached
// through ports, a mission never listed as open, travel that goes to the
// successor mission; world 2's territory threshold and owner (4: by the
// threshold).
constexpr uint32_t MISSION_FLAG_NEVER_OPEN = 0x20;
constexpr uint32_t MISSION_FLAG_SEA_ROUTE = 0x10000;
constexpr uint32_t MISSION_FLAG_TRAVEL_SUCCESSOR = 0x8000000;
constexpr unsigned MISSION_WORD_SUCCESSOR = 0;
constexpr unsigned MISSION_WORD_TERRITORY_THRESHOLD = 1;
constexpr unsigned MISSION_WORD_TERRITORY_OWNER = 2;
// The mission kinds the world map reads.
constexpr uint32_t MISSION_KIND_NAME_ONLY = 2;
constexpr uint32_t MISSION_KIND_GUILD_HALL = 4;
constexpr uint32_t MISSION_KIND_HIDDEN = 14;
constexpr uint32_t MISSION_KIND_ICON_ONLY = 17;
constexpr uint32_t MISSION_KIND_ICON_ONLY_2 = 18;
// The chapters 0..5; a chapter's port mission (MISSIONS: none).
constexpr unsigned MISSION_CHAPTERS = 6;
struct MissionChapterData {
    uint32_t portMission;
};
const MissionChapterData & ConstMissionGetChapterData (unsigned chapter);
// The missions that lie in the world (world < 9), in id order.
const uint32_t * ConstMissionGetWorldMissions (unsigned world, unsigned * count);

// The skill table (SKILLS, SkillData, ConstSkillGetData) is the constant
// tables' own.

constexpr unsigned TEAM_COLORS = 7; // colour ids 1..7
struct TeamColorInfo {
    uint32_t values[5];
};
const TeamColorInfo & ConstColorGetTeamColorInfo (unsigned colorId);
void ConstColorGetTeamColorAlt (uint32_t * argb, unsigned colorId);
unsigned ConstColorGetTeamNameText (unsigned colorId);

// The coded text of a tournament's round descriptor.
const wchar_t * ConstTournamentFormatRound (const Tournament & tournament);

// The item store's flag words (message 0x1b1 sets one).
constexpr unsigned ITEM_FLAGS = 1;
void ItemCliSetFlag (unsigned flag = 0);
uint32_t ItemCliGetFlag (unsigned flag = 0);

// Resets at the end of a game-server stay.
void AccountCliReset ();
// The gadget channel's message 0x10d for the character module.
void CharCliOnGadgetNotice (uint32_t value8, const wchar_t text[], uint32_t value32, uint32_t value16);
void ItemCliReset ();
unsigned ItemCliResetCount ();
