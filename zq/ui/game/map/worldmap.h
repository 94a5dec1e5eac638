// The world map: the whole map of one world over the game view, with a
// tag for every outpost and mission the player may see or travel to, the
// player's arrow and the quest markers; a detail stage the user drags and,
// for big worlds, an overview stage it zooms out to. Clicking a tag opens
// the info panel, from which (or by double-clicking the tag) the player
// travels.
#pragma once

#include "base/rtl/arrayfwd.h"
#include "base/rtl/math.h"
#include "engine/frame/frame.h"
#include "zq/ui/game/map/worldmaplists.h"

#include <cstdint>
#include <vector>

// The world map frame; its create parameter is the world shown.
int32_t WorldMapProc (const FrameMsgHdr & hdr, void * msg, void * result);
// Private message: {u32 open} 1 on opening, 0 on closing.
constexpr uint32_t WORLD_MAP_MSG_OPEN = FRAME_MSG_EX;

constexpr int32_t WORLD_MAP_CHILD_CLOSE = 0;
constexpr int32_t WORLD_MAP_CHILD_ALTERNATE = 1;
constexpr int32_t WORLD_MAP_CHILD_MISSION_MAP_BUTTON = 2;
constexpr int32_t WORLD_MAP_CHILD_ARROW = 4;
constexpr int32_t WORLD_MAP_CHILD_PANEL = 5;
constexpr int32_t WORLD_MAP_CHILD_MISSION_MAP = 6;
constexpr int32_t WORLD_MAP_CHILD_TITLE = 7;
constexpr int32_t WORLD_MAP_CHILD_TAG_FIRST = 8; // + mission id

constexpr uint32_t WORLD_MAP_STATE_DRAGGING = 0;
constexpr uint32_t WORLD_MAP_STATE_DETAIL = 2;
constexpr uint32_t WORLD_MAP_STATE_OVERVIEW = 3;
constexpr uint32_t WORLD_MAP_STATE_ZOOM_IN = 4;
constexpr uint32_t WORLD_MAP_STATE_ZOOM_OUT = 5;
constexpr float WORLD_MAP_BIG = 2048.0f; // map units
constexpr float WORLD_MAP_ZOOM_SECONDS = 0.4f;
constexpr float WORLD_MAP_CLOSE_SECONDS = 0.5f;

// Location flags.
constexpr uint32_t MAP_LOCATION_TRAVEL = 1;
constexpr uint32_t MAP_LOCATION_ICON = 2;
constexpr uint32_t MAP_LOCATION_NAME = 4;
uint32_t MapGetLocationFlags (unsigned missionId);
// The ports the character may sail from in the world (world < 9).
void MapGetPortList (unsigned world, std::vector<uint32_t> * list);
// World 2's territory owner of a mission: 0 or 1, 4 none.
uint32_t MapGetTerritoryOwner (unsigned missionId);
uint32_t MapTerritoryColourId (uint32_t owner);
// The active quest's mission, MISSIONS without one.
unsigned MapGetActiveQuestMission ();
// The mission's rectangle on its world map; a mission with none is the
// degenerate rectangle at its map position.
void MissionMapGetRect (unsigned missionId, uint32_t out[4]);
MathVec2 WorldMapLocationPoint (unsigned missionId);
// Where a mission's quest marker goes on the world map (+infinity none),
// given the world map's own mission rectangle.
MathVec2 MapGetMissionMarkerPoint (const uint32_t missionRect[4], unsigned missionId);
// The mission travel goes to: the successor of a row that says so.
unsigned MapTravelMission (unsigned missionId);

// The travel request the game frame carries out.
constexpr uint32_t UI_MSG_TRAVEL_GUILD_HALL = 0x10000177;
constexpr uint32_t UI_MSG_TRAVEL_ALTERNATE = 0x10000179;
// A travel to a mission goes as UI_MSG_DISTRICT_TRAVEL (zq/ui/uidistrict.h),
// its instance 0 for no district in particular.

// The location tag: a child of the world map with id 8 + mission id.
// Raises 6 on a click and 7 on a double click.
int32_t MapLocationTagProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr uint32_t MAP_TAG_MSG_MISSION = FRAME_MSG_EX; // out: u32 mission id
constexpr uint32_t MAP_TAG_MSG_STYLE = FRAME_MSG_EX + 1; // {u32 overview style}

// The info panel: create parameter const MapInfoPanelCreate *; raises 6
// when its travel button is pressed, and MAP_PANEL_NOTIFY_LAID_OUT each
// time it lays itself out again (its texts arrived or its contents changed,
// and with them perhaps its size: its map places it again); answers
// MAP_PANEL_MSG_DESTINATION.
struct MapInfoPanelCreate {
    uint32_t missionId;
    float x, y;
};
struct MapTravelDestination {
    uint32_t language;
    int32_t district;
    uint32_t missionId;
    int32_t territory;
};
int32_t GmMapInfoProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr uint32_t MAP_PANEL_MSG_DESTINATION = FRAME_MSG_EX; // out: MapTravelDestination
constexpr uint32_t MAP_PANEL_NOTIFY_LAID_OUT = 7;
// Children, by the names the panel's forms place them by.
constexpr int32_t MAP_PANEL_CHILD_BORDER_THUMB = 0; // "BorderThumb", over the picture
constexpr int32_t MAP_PANEL_CHILD_CANCEL = 1; // "BtnCancel"
constexpr int32_t MAP_PANEL_CHILD_TRAVEL = 2; // "BtnTravel"
constexpr int32_t MAP_PANEL_CHILD_DISTRICT = 3; // "District", not for a guild hall
constexpr int32_t MAP_PANEL_CHILD_PORTS_GAP = 4; // "GapPorts", round the ports
constexpr int32_t MAP_PANEL_CHILD_PORTS = 5; // "ListPorts"
constexpr int32_t MAP_PANEL_CHILD_THUMB = 6; // "ImgThumb", the location's picture
constexpr int32_t MAP_PANEL_CHILD_PORTS_TITLE = 9; // "TxtPorts"
constexpr int32_t MAP_PANEL_CHILD_TITLE = 10; // "TxtTitle", the location's name
constexpr uint32_t MAP_PANEL_TEXT_TRAVEL = 687, MAP_PANEL_TEXT_CANCEL = 24, MAP_PANEL_TEXT_PORTS = 697;
// The ports list (a scroll view over a selectable list of the ports'
// mission ids), its title and its gap show at a port that reaches another
// world; its selection is the destination.
// The form the panel takes for a location: a guild hall, a port with a
// list of ports, or any other place.
const wchar_t * MapInfoPanelForm (unsigned missionId, bool portList);
// A chapter's port.
bool MapIsPort (unsigned missionId);

// The world map's state, for its checks.
struct WorldMapState {
    uint32_t world;
    uint32_t state;
    float amount;
    float animTime;
    uint32_t animStep;
    MathRect viewRect;
    MathVec2 centre, target;
    uint32_t worldRect[4];
    bool bigWorld;
};
bool WorldMapGetState (FrameId frameId, WorldMapState * out);
// The smoothstep of the zoom animation at progress t, t clamped to 0..1.
float WorldMapZoomAmount (float t);
// Where the info panel opens for a tag at point p (frame points, y down)
// in a frame of the size: towards the middle of the frame.
// The player arrow's direction from the camera's view vector (x, y):
// normalised, or the last one for a vector of no length.
MathVec2 WorldMapArrowDirection (const MathVec2 & view, const MathVec2 & last);
MathVec2 WorldMapPanelPos (const MathVec2 & p, const MathVec2 & panel, const MathVec2 & frame);

// The location icon: the tag's child 0, a stack of image layers (children
// MAP_ICON_CHILD_IMAGE_FIRST + k at layer k) chosen by the location's
// world, kind, completion and territory. Create parameter: the mission id.
// Raises 6 on a click and 7 on a double click; message 70 answers the
// mission, message 71 {0 normal, 1 compact} sets its state.
int32_t MapLocationIconProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr int32_t MAP_ICON_CHILD_IMAGE_FIRST = 0x1000000;
constexpr unsigned MAP_ICON_IMAGES_MAX = 64;
constexpr int32_t MAP_TAG_CHILD_ICON = 0;
constexpr int32_t MAP_TAG_CHILD_NAME = 1;
constexpr uint32_t MAP_TAG_NAME_ACTIVE_COLOR = 0xFF00FF00;

// One layer of an icon: a team-coloured territory fill (0), the holding
// guild's emblem (1), a solid square (2: 0xFFFF00FF for image 1, else
// 0xFFB000B0) or image `image` of location image list `list` (3).
constexpr uint32_t MAP_IMAGE_TERRITORY_FILL = 0;
constexpr uint32_t MAP_IMAGE_TERRITORY_EMBLEM = 1;
constexpr uint32_t MAP_IMAGE_SOLID = 2;
constexpr uint32_t MAP_IMAGE_LIST = 3;
constexpr uint32_t MAP_IMAGE_PULSE = 1; // flags: the layer pulses
struct MapImageToken {
    uint32_t type, list, image, flags;
    bool operator== (const MapImageToken &) const = default;
};
// The layers of a location's icon, bottom first.
void MapBuildLocationImages (unsigned missionId, bool hover, bool compact, std::vector<MapImageToken> * set);
// Whether a location's mission counts as not done (it pulses).
bool MapLocationNotCompleted (unsigned missionId, unsigned world, unsigned kind, bool mode);
// The image size, anchor and margins (left, top, right, bottom) of a
// token's picture; false for a token that names no picture.
struct MapImageGeometry {
    uint32_t w, h;
    uint32_t anchorX, anchorY;
    uint32_t margins[4];
};
bool MapImageTokenGeometry (const MapImageToken & token, MapImageGeometry * out);
// The pulse of not-done locations: up to full in 0.2 s, down in 1.1 s.
constexpr float MAP_PULSE_LOW = 0.2f, MAP_PULSE_HIGH = 0.5f;
constexpr float MAP_PULSE_UP_SECONDS = 0.2f, MAP_PULSE_DOWN_SECONDS = 1.1f;

// The info panel's description (coded text into buffer; null for none):
// a contested territory names its holding guild, the guild's side and its
// count (string 692, 2, 694), or says nobody holds it (693).
constexpr int32_t MAP_PANEL_CHILD_TABARD = 7;
constexpr int32_t MAP_PANEL_CHILD_DESCRIPTION = 8;
struct GuildTerritory;
const wchar_t * MapInfoDescription (unsigned missionId, const GuildTerritory * record, TArray<wchar_t> * buffer);
// The frame of the panel's alliance tabard: the cape control inside a
// frame cut in thirds.
int32_t MapTabardBoxProc (const FrameMsgHdr & hdr, void * msg, void * result);
