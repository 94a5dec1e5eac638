// The compass: the game view's circular minimap (child 13, "Compass").
// It shows the map around the player, lets the player choose and place
// command flags for the party and the heroes through a ring of buttons,
// and shows pings.
#pragma once

#include "base/rtl/math.h"
#include "engine/frame/frame.h"

#include <cstdint>

int32_t CompassFrameProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The flourish over a new quest target (create parameter: pointer to the
// rings' float half-size); it destroys its own frame after a second.
int32_t CompassQuestEffectProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr int32_t COMPASS_CHILD_QUEST_EFFECT = 0;

// The flag being placed: 0 the party flag, 1 to 7 a hero's, this for none.
constexpr int32_t COMPASS_MODE_NONE = 8;

// Private messages.
constexpr uint32_t COMPASS_MSG_PLACE_AT_SCREEN = FRAME_MSG_EX; // FrameMsgDrag of the drop; out bool
constexpr uint32_t COMPASS_MSG_PLACE_AT_WORLD = FRAME_MSG_EX + 1; // MathVec2
constexpr uint32_t COMPASS_MSG_IS_PLACING = FRAME_MSG_EX + 2; // out bool
constexpr uint32_t COMPASS_MSG_SHOW_PATH = FRAME_MSG_EX + 3; // CompassPath
constexpr uint32_t COMPASS_MSG_COMMAND_KEY = FRAME_MSG_EX + 4; // the index 0 to 8 as the pointer
constexpr uint32_t COMPASS_MSG_REMOVE_FLAGS = FRAME_MSG_EX + 5;
constexpr uint32_t COMPASS_MSG_GET_MODE = FRAME_MSG_EX + 6; // out int32
constexpr uint32_t COMPASS_MSG_IS_FLAG_PLACED = FRAME_MSG_EX + 7; // int32 flag; out bool

struct CompassPath {
    uint32_t count;
    const MathVec2 * points; // world
};

// The compass shows this many world units from its centre to its rim, on
// a disc of this radius (of the smaller side of its rectangle).
constexpr float COMPASS_RANGE = 4500.0f;
constexpr float COMPASS_DISC_RADIUS = 0.40625f;
constexpr unsigned COMPASS_PINGS_MAX = 8;

// The file id of the cursor shown while placing the flag of mode.
uint32_t CompassCursorFile (int32_t mode);

// Layout: the size kept at height 1.1 x width inside the available size,
// and the ring area and disc rectangle of a frame of w by h.
void CompassMeasure (float width, float height, MathVec2 * size);
void CompassLayout (float width, float height, MathVec2 * ringSize, MathRect * disc);

// The player's character standing at a world position explores its
// world's map round it (the character client's explored map); nothing on
// a map drawn from its own image, one without a place on its world's map,
// or while observing.
void CompassExploreAt (const MathVec2 & pos);

// The ring of flag buttons. Sectors 0 to 3 are flags, the clear button
// answers COMPASS_RING_CLEAR, everything else COMPASS_MODE_NONE.
constexpr int32_t COMPASS_RING_CLEAR = 4;
int32_t CompassRingSector (const MathVec2 & ringSize, const MathVec2 & point);
// Whether flag f (0 to 7) may be placed now.
bool CompassFlagIsUsable (int32_t flag);
// The agent of flag f's hero (1 to 7); 0 when the hero list lacks it.
unsigned CompassFlagHeroAgent (int32_t flag);
// Whether flag f (0 to 7) is placed.
bool CompassFlagIsPlaced (int32_t flag);
// The agent view's flag that shows flag f (0 to 7) in the world.
unsigned CompassFlagAvFlag (unsigned flag);
// The ring image (of 27) of a flag button, and of the clear button.
unsigned CompassRingImage (int32_t flag, bool usable, bool hovered, bool placed, bool selected);
unsigned CompassRingClearImage (bool anyPlaced, bool hovered);

// Compass geometry around centre c with direction d over the disc
// rectangle: a world point's frame point (true when within radius), and a
// frame point's world point.
bool CompassProject (const MathRect & disc, const MathVec2 & world, const MathVec2 & centre, const MathVec2 & dir, float radius, MathVec2 * point);
void CompassToWorld (const MathRect & disc, const MathVec2 & point, const MathVec2 & centre, const MathVec2 & dir, MathVec2 * world);
bool CompassHitDisc (const MathRect & disc, const MathVec2 & point);

// A ping's colours at a time t (seconds) of colour c: the disc's and the
// ring's ARGB.
uint32_t CompassPingDiscColor (uint32_t color, float t);
uint32_t CompassPingRingColor (uint32_t color, float t);
