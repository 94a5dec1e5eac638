// Shared by the compass's sources.
#pragma once

#include "zq/ui/game/compass/compass.h"

#include "base/rtl/math.h"
#include "engine/gr/grdyn.h"
#include "engine/gr/grmodel.h"
#include "engine/sound/snd.h"
#include "zq/char/cli/charcompass.h"
#include "zq/ui/game/compass/compassdraw.h"
#include "zq/ui/game/compass/compassmarkers.h"
#include "zq/ui/game/compass/compassminimap.h"
#include "zq/ui/game/compass/compasstargets.h"

#include <vector>

struct CompassPing {
    float time;
    unsigned agent; // 0 for a ping at a point
    uint32_t color;
    float x, y;
    unsigned kind; // 0 at a point, 1 following an agent
    HSound sound; // null while the compass was hidden
};

struct CompassShownFlag {
    bool shown;
    bool onMarker;
    float x, y;
};

struct CompassGraphics;

struct CompassCanvas {
    FrameId frameId;
    MathRect rect;
    CompassShownFlag flags[AI_COMMAND_FLAGS];
    std::vector<CompassPing> pings;
    CompassDrawings draws;
    CompassGraphics * models = nullptr; // the flags', pings' and drawings' models
};

// The ring of command-flag buttons over the disc: its area's size and
// top in the frame, the button under the pointer, the tooltip it set, its
// images and background. Destroy takes null.
constexpr int32_t COMPASS_TIP_NONE = 7;
struct CompassFlagRing {
    int32_t hover = COMPASS_MODE_NONE;
    int32_t tipState = COMPASS_TIP_NONE;
    HFrameImageList images = nullptr; // 27 ring button images
    bool clearHover = false;
    MathVec2 size;
    HGrModel model = nullptr;
    float top = 0;
};
CompassFlagRing * CompassFlagRingCreate (const MathVec2 & size, float top);
void CompassFlagRingDestroy (CompassFlagRing * ring);
void CompassFlagRingResize (CompassFlagRing * ring, const MathVec2 & size, float top);
// The background, the four flag buttons and the clear button by the
// compass frame's mode, and the tooltip of the hovered button.
void CompassFlagRingAddContent (CompassFlagRing * ring, FrameId frameId);
// Whether the ring takes the frame point (a button under it, or one
// hovered still).
bool CompassFlagRingClaims (const CompassFlagRing * ring, const MathVec2 & point);
// The flag button (0 to 3) under the point, COMPASS_MODE_NONE for none;
// *clear for the clear button while some flag is placed.
int32_t CompassFlagRingHit (const CompassFlagRing * ring, FrameId frameId, const MathVec2 & point, bool * clear);
// The hit, and *unusable for a flag that cannot be used or the clear
// button while no flag is placed.
int32_t CompassFlagRingQuery (const CompassFlagRing * ring, FrameId frameId, const MathVec2 & point, bool * clear, bool * unusable);
void CompassFlagRingHover (CompassFlagRing * ring, FrameId frameId, const MathVec2 & point);
void CompassFlagRingLeave (CompassFlagRing * ring, FrameId frameId);

// The canvas's models: the drawings' ribbons, the shown flags and the
// pings' rings and discs.
struct CompassGraphics {
    MathRect rect = {};
    HGrDynaset lines = nullptr; // every drawing's ribbon
    HGrModel lineModel = nullptr;
    HFrameImageList flagImages = nullptr; // 8 flag icons
    HGrModel flagModels[AI_COMMAND_FLAGS] = {};
    int32_t flagImage[AI_COMMAND_FLAGS]; // the image each model shows, -1 none
    HGrModel pingRings[COMPASS_PINGS_MAX] = {};
    HGrModel pingDiscs[COMPASS_PINGS_MAX] = {};
    bool contentStale = false; // a model was replaced: the content is due again
};

CompassGraphics * CompassGraphicsCreate ();
void CompassGraphicsDestroy (CompassGraphics * graphics);
void CompassGraphicsResize (CompassGraphics * graphics, const MathRect & disc);
void CompassGraphicsAddCanvasContent (CompassGraphics * graphics, FrameId frameId);
// The compass face over the disc rectangle: three layers, the middle one
// turned with the direction. Destroy takes null.
struct CompassDial {
    HGrModel model = nullptr;
    MathRect rect = {};
};
CompassDial * CompassDialCreate (const MathRect & rect);
void CompassDialDestroy (CompassDial * dial);
void CompassDialResize (CompassDial * dial, const MathRect & rect);
void CompassDialAddContent (CompassDial * dial, FrameId frameId);
void CompassDialRotate (CompassDial * dial, const MathVec2 & dir);
// The quest effect's two rings, and their place, size and turn.
HGrModel CompassQuestEffectModel ();
void CompassQuestEffectPlace (HGrModel model, const CompassQuestEffect & effect, uint32_t color, const MathVec2 & frameSize);
// The shown flags and the live pings.
void CompassGraphicsUpdateCanvas (CompassGraphics * graphics, const CompassCanvas & canvas, const MathVec2 & centre, const MathVec2 & dir);
// The ribbons the drawings made this frame.
void CompassGraphicsUpdateDrawings (CompassGraphics * graphics, const CompassDrawings & drawings);

struct CompassContext {
    int32_t mode = COMPASS_MODE_NONE;
    MathVec2 heading = { 0, 1 };
    bool startOperation = false;
    int32_t pendingMode = COMPASS_MODE_NONE;
    FrameId frameId = 0;
    // The displayed centre follows the wanted one.
    MathVec2 centre = {};
    MathVec2 target = {};
    MathVec2 velocity = {};
    CompassFlagRing * ring = nullptr;
    CompassCanvas * canvas = nullptr;
    CompassMarkers * markers = nullptr;
    CompassTargets * targets = nullptr;
    CompassMinimap * minimap = nullptr;
    CompassDial * dial = nullptr;
    uint32_t hoveredMarker = 0;
    MathRect disc = {};
    bool laidOut = false;
};

// The context of a compass frame, null for another frame.
CompassContext * CompassFrameGetContext (FrameId frameId);

CompassCanvas * CompassCanvasCreate (FrameId frameId, const MathRect & rect);
void CompassCanvasDestroy (CompassCanvas * canvas);
void CompassCanvasResize (CompassCanvas * canvas, const MathRect & rect);
// The flags', pings' and drawings' models on their content layers.
void CompassCanvasAddContent (CompassCanvas * canvas, FrameId frameId);
// Whether a frame point lies on the disc; the world point of a frame point
// around the view's centre (false without a focus agent); a world point's
// frame point around centre c turned by d (true within the radius).
bool CompassCanvasHitDisc (const CompassCanvas * canvas, const MathVec2 & point);
bool CompassCanvasToWorld (const CompassCanvas * canvas, const MathVec2 & point, MathVec2 * world);
bool CompassCanvasProject (const CompassCanvas * canvas, const MathVec2 & world, const MathVec2 & centre, const MathVec2 & dir, float radius, MathVec2 * point);
// Flag mode goes where the screen point's ray meets the ground; nothing
// without ground there.
void CompassCanvasPlaceAtScreen (CompassCanvas * canvas, int32_t mode, const MathVec2 & screenPoint);
// Another window's path over the disc, as a drawing of its own.
void CompassCanvasShowPath (CompassCanvas * canvas, uint32_t count, const MathVec2 points[]);
// Sends the flag's position for mode (0 party, 1 to 7 a hero); false and
// logged when nothing could be sent.
bool CompassSendFlag (int32_t mode, const CharFlagPos & pos);
void CompassCanvasRemoveFlags (CompassCanvas * canvas, int32_t flag);
void CompassCanvasPlaceAtWorld (CompassCanvas * canvas, int32_t mode, const MathVec2 & world);
// A drop on the disc with mode in hand.
void CompassCanvasPlaceAtPoint (CompassCanvas * canvas, int32_t mode, const MathVec2 & point);
void CompassCanvasShowFlag (CompassCanvas * canvas, unsigned heroAgent, const CharFlagPos & pos, bool onMarker);
void CompassCanvasPingAt (CompassCanvas * canvas, const MathVec2 & world, uint32_t color);
void CompassCanvasPingAgent (CompassCanvas * canvas, unsigned agent);
void CompassCanvasUpdate (CompassCanvas * canvas, float seconds, const MathVec2 & centre, const MathVec2 & dir);
// Drawings by the first button on the disc (world points of frame points).
void CompassCanvasPress (CompassCanvas * canvas, const MathVec2 & point);
void CompassCanvasMove (CompassCanvas * canvas, const MathVec2 & point);
void CompassCanvasRelease (CompassCanvas * canvas, const MathVec2 & point);
void CompassCanvasReceiveDrawing (CompassCanvas * canvas, const UiMsgMinimapDraw & msg);
// The view's centre and direction for converting frame points.
bool CompassViewCentre (MathVec2 * centre, MathVec2 * dir);
