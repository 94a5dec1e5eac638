// The compass canvas: conversions between compass and world points, the
// command flags placed and shown, and the pings.
#include "zq/ui/game/compass/compasslocal.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "zq/agentview/av.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/pref/pref.h"
#include "zq/ui/game/gmcam.h"
#include "zq/ui/game/gmwalk.h"
#include "zq/ui/ui.h"

#include <cmath>
#include <limits>

namespace {

// Turns points on the compass disc into world positions and back, and keeps the canvas state built
// on that: flags, pings and drawings. Placing a flag is a request sent through CompassSendFlag;
// the canvas's own flag record changes in CompassCanvasShowFlag, which also tells the agent view.
// Press, move and release feed the stroke code in draws, and clicks come back from it as positions
// that TakePings makes into pings. CompassCanvasUpdate ages the pings, advances the drawings and
// then hands both to the graphics models.
constexpr float INF = std::numeric_limits<float>::infinity();
// World units per whole disc width, since disc coordinates run from -0.5 to 0.5. With dir (0, 1),
// a point 0.1 right of the middle lies about 1107.7 units from the centre along x.
constexpr float WORLD_PER_DISC = COMPASS_RANGE / COMPASS_DISC_RADIUS; // 11076.923
// A ping outlives this by at most one update: it goes once its time is greater than three seconds.
constexpr float PING_SECONDS = 3.0f;
constexpr uint32_t PING_SOUND = 63533;
constexpr float PING_RING_RADIUS = 0.375f;
constexpr unsigned PREF_FLAG_COMPASS_LOCK = 92;

// Scales the top byte and keeps the lower 24 bits. The fraction must lie in 0 to 1, or the alpha
// would spill out of its byte. Alpha 0xff at 0.75 gives 191.25, floored to 191.
uint32_t WithAlpha (uint32_t color, float fraction) {
    const uint32_t a = (uint32_t)std::floor((float)(color >> 24) * fraction);
    return (a << 24) | (color & 0xffffff);
}

} // namespace

// Scales the offset from centre to disc units, then rotates it so that dir points along growing v.
// dir must have unit length, or the rotation would also scale. The point is written even when the
// result is false, and Pin in the drawing code relies on that to pull outside points back to the
// rim.
bool CompassProject (const MathRect & disc, const MathVec2 & world, const MathVec2 & centre, const MathVec2 & dir, float radius, MathVec2 * point) {
    const float w = disc.x1 - disc.x0;
    const float h = disc.y1 - disc.y0;
    const float ox = (world.x - centre.x) * COMPASS_DISC_RADIUS / COMPASS_RANGE;
    const float oy = (world.y - centre.y) * COMPASS_DISC_RADIUS / COMPASS_RANGE;
    const float u = ox * dir.y - oy * dir.x;
    const float v = ox * dir.x + oy * dir.y;
    *point = { (u + 0.5f) * w, (v + 0.5f) * h };
    // Rotation keeps lengths, so the test can use the unrotated offset. The radius is in disc
    // units, and the rim itself counts as inside.
    return ox * ox + oy * oy <= radius * radius;
}

// Applies the transposed rotation of CompassProject, which is its inverse only while dir has unit
// length. Width and height must not be zero; CompassHitDisc tests for that, this does not.
void CompassToWorld (const MathRect & disc, const MathVec2 & point, const MathVec2 & centre, const MathVec2 & dir, MathVec2 * world) {
    const float w = disc.x1 - disc.x0;
    const float h = disc.y1 - disc.y0;
    const float u = point.x / w - 0.5f;
    const float v = (point.y - disc.y0) / h - 0.5f;
    *world = { centre.x + (u * dir.y + v * dir.x) * WORLD_PER_DISC, centre.y + (v * dir.y - u * dir.x) * WORLD_PER_DISC };
}

bool CompassHitDisc (const MathRect & disc, const MathVec2 & point) {
    const float w = disc.x1 - disc.x0;
    const float h = disc.y1 - disc.y0;
    // An empty rectangle has no disc to hit, and leaving here keeps the divisions below from
    // dividing by zero.
    if (w <= 0 || h <= 0)
        return false;
    const float nx = point.x / w - 0.5f;
    const float ny = (point.y - disc.y0) / h - 0.5f;
    // Measured in fractions of width and height, so the hit area is an ellipse when the two
    // differ. The rim itself is a miss.
    return nx * nx + ny * ny < COMPASS_DISC_RADIUS * COMPASS_DISC_RADIUS;
}

uint32_t CompassPingDiscColor (uint32_t color, float t) {
    const float phase = std::fmod(t, 1.0f);
    return WithAlpha(color, 1 - phase * phase);
}

// Holds the full alpha for two seconds and fades in the third, so at t = 2.5 the alpha is scaled
// by 0.75. The phase is 0 at t = 2, so there is no jump where the fade begins.
uint32_t CompassPingRingColor (uint32_t color, float t) {
    const float phase = std::fmod(t, 1.0f);
    return WithAlpha(color, t > 2 ? 1 - phase * phase : 1);
}

// Gives the centre and unit direction that the conversions need. On false neither output has been
// written, so a caller must not use them.
bool CompassViewCentre (MathVec2 * centre, MathVec2 * dir) {
    const AgentId focus = AvGetFocusAgent();
    if (!focus || !AvValidate(focus))
        return false;
    float pos[3];
    AvGetPosition(focus, pos);
    *centre = { pos[0], pos[1] };
    *dir = { 0, 1 };
    // With the lock flag set the direction stays (0, 1). Otherwise it follows the horizontal part
    // of the camera's view; a view straight up or down has none, and the default then stands
    // instead of a division by zero.
    if (!PrefGetFlag(PREF_FLAG_COMPASS_LOCK)) {
        MathVec3 view;
        GmCamGetViewVector(&view, false);
        const float len = std::sqrt(view.x * view.x + view.y * view.y);
        if (len > 0)
            *dir = { view.x / len, view.y / len };
    }
    return true;
}

// The caller owns the result and gives it back to CompassCanvasDestroy. Flags that are already
// placed are copied in quietly, without the sound or the agent view call of CompassCanvasShowFlag.
CompassCanvas * CompassCanvasCreate (FrameId frameId, const MathRect & rect) {
    auto * canvas = new CompassCanvas{};
    canvas->frameId = frameId;
    canvas->rect = rect;
    canvas->models = CompassGraphicsCreate();
    CompassGraphicsResize(canvas->models, rect);
    // PingAt and PingAgent stop at the same limit, so their push_back calls stay within this
    // reservation.
    canvas->pings.reserve(COMPASS_PINGS_MAX);
    canvas->draws.send = [] (int32_t id, unsigned count, const int32_t knots[]) { return CharCliSendMinimapDraw((uint32_t)id, count, knots); };
    // The first CompassDrawUpdate measures its elapsed time from here.
    canvas->draws.lastUpdate = TimeGetMs();
    CharFlagPos pos;
    CharCliGetPartyFlag(&pos);
    if (CharCliFlagIsPlaced(pos))
        canvas->flags[0] = { true, false, pos.x, pos.y };
    // Slot 0 is the party's flag and slot i belongs to hero index i - 1, so hero index 2 uses slot
    // 3. CompassCanvasShowFlag relies on the same mapping.
    for (unsigned i = 1; i < AI_COMMAND_FLAGS; ++i) {
        const CharHero * hero = CharCliHeroGetByIndex(i - 1);
        if (hero && CharCliHeroGetFlag(hero->heroId, &pos) && CharCliFlagIsPlaced(pos))
            canvas->flags[i] = { true, false, pos.x, pos.y };
    }
    return canvas;
}

void CompassCanvasDestroy (CompassCanvas * canvas) {
    if (!canvas)
        return;
    // The pings hold their sound handles as plain values, so those must be closed before the
    // canvas that lists them is deleted.
    for (CompassPing & ping : canvas->pings)
        HandleCloseSafe(ping.sound);
    CompassGraphicsDestroy(canvas->models);
    delete canvas;
}

// Sends a request and leaves the canvas untouched. Mode 0 is the party and other modes name a
// hero's flag; callers sort out COMPASS_MODE_NONE first, as it is not tested here. False means not
// in a game map, no such hero, or a failed command.
bool CompassSendFlag (int32_t mode, const CharFlagPos & pos) {
    if (MissionCliGetMap() != MISSION_MAP_GAME)
        return false;
    if (mode == 0)
        return CharCliCommandPartyFlag(pos);
    const unsigned agent = CompassFlagHeroAgent(mode);
    if (!agent) {
        LogMsg(1, "Compass: flag %d not placed: no such hero", mode);
        return false;
    }
    return CharCliCommandHeroFlag(agent, pos);
}

// Here COMPASS_MODE_NONE means every flag, unlike in the placing functions, where it means do
// nothing. A flag is removed by sending infinite coordinates, and flags that are not placed cause
// no command.
void CompassCanvasRemoveFlags (CompassCanvas *, int32_t flag) {
    for (int32_t f = 0; f < (int32_t)AI_COMMAND_FLAGS; ++f)
        if ((flag == COMPASS_MODE_NONE || flag == f) && CompassFlagIsPlaced(f))
            (void)CompassSendFlag(f, { INF, INF, 0, 0 });
}

void CompassCanvasResize (CompassCanvas * canvas, const MathRect & rect) {
    if (!canvas)
        return;
    canvas->rect = rect;
    CompassGraphicsResize(canvas->models, rect);
}

void CompassCanvasAddContent (CompassCanvas * canvas, FrameId frameId) {
    if (canvas && canvas->models)
        CompassGraphicsAddCanvasContent(canvas->models, frameId);
}

bool CompassCanvasHitDisc (const CompassCanvas * canvas, const MathVec2 & point) {
    return canvas && CompassHitDisc(canvas->rect, point);
}

// The direction is read afresh at the time of the call, so a point is converted with the current
// camera. On false, world has not been written.
bool CompassCanvasToWorld (const CompassCanvas * canvas, const MathVec2 & point, MathVec2 * world) {
    MathVec2 centre, dir;
    if (!canvas || !CompassViewCentre(&centre, &dir))
        return false;
    CompassToWorld(canvas->rect, point, centre, dir, world);
    return true;
}

bool CompassCanvasProject (const CompassCanvas * canvas, const MathVec2 & world, const MathVec2 & centre, const MathVec2 & dir, float radius, MathVec2 * point) {
    if (!canvas) {
        *point = {};
        return false;
    }
    return CompassProject(canvas->rect, world, centre, dir, radius, point);
}

void CompassCanvasPlaceAtScreen (CompassCanvas *, int32_t mode, const MathVec2 & screenPoint) {
    MathVec3 ground;
    uint32_t plane = 0;
    // The ground lookup supplies the plane as well, while the two functions that place from a
    // world or compass point send plane 0.
    if (mode != COMPASS_MODE_NONE && WalkGetGroundPoint(screenPoint, &ground, &plane))
        (void)CompassSendFlag(mode, { ground.x, ground.y, plane, 0 });
}

void CompassCanvasShowPath (CompassCanvas * canvas, uint32_t count, const MathVec2 points[]) {
    if (canvas && points)
        CompassDrawShowPath(&canvas->draws, TimeGetMs(), count, points);
}

void CompassCanvasPlaceAtWorld (CompassCanvas *, int32_t mode, const MathVec2 & world) {
    if (mode != COMPASS_MODE_NONE)
        (void)CompassSendFlag(mode, { world.x, world.y, 0, 0 });
}

void CompassCanvasPlaceAtPoint (CompassCanvas * canvas, int32_t mode, const MathVec2 & point) {
    // A null canvas also ends here, because CompassCanvasHitDisc reports a miss for it.
    if (mode == COMPASS_MODE_NONE || !CompassCanvasHitDisc(canvas, point))
        return;
    MathVec2 world;
    if (!CompassCanvasToWorld(canvas, point, &world)) {
        LogMsg(1, "Compass: flag %d not placed: no focus agent", mode);
        return;
    }
    (void)CompassSendFlag(mode, { world.x, world.y, 0, 0 });
}

void CompassCanvasShowFlag (CompassCanvas * canvas, unsigned heroAgent, const CharFlagPos & pos, bool onMarker) {
    if (!canvas)
        return;
    unsigned index = 0;
    if (heroAgent) {
        // The slot count doubles as "not found", being one past the last valid slot. An agent of 0
        // skips the search and keeps slot 0, the party's.
        index = AI_COMMAND_FLAGS;
        for (unsigned i = 1; i < AI_COMMAND_FLAGS; ++i) {
            const CharHero * hero = CharCliHeroGetByIndex(i - 1);
            if (hero && hero->agentId == heroAgent) {
                index = i;
                break;
            }
        }
        if (index == AI_COMMAND_FLAGS) {
            // A hero that exists but has no slot is passed over silently; the log line is for an
            // agent that is no hero.
            if (!CharCliHeroFind(heroAgent))
                LogMsg(1, "Compass: flag of agent %u ignored: no hero", heroAgent);
            return;
        }
    }
    CompassShownFlag & flag = canvas->flags[index];
    if (CharCliFlagIsPlaced(pos) || pos.plane) {
        // The sound marks a flag that appears, so moving one already shown stays silent.
        if (!flag.shown) {
            wchar_t sound[FILE_ID_PATH_CHARS];
            FileMakeIdPath(50466, sound);
            UiPlaySound(sound);
        }
        // The marker state is set when the flag first appears and kept while it moves; a later
        // onMarker argument counts again only after the flag was cleared.
        flag = { true, flag.shown ? flag.onMarker : onMarker, pos.x, pos.y };
        AvSetCommandFlag(CompassFlagAvFlag(index), { pos.x, pos.y, pos.plane, 0 });
    } else {
        flag = {};
        AvClearCommandFlag(CompassFlagAvFlag(index));
    }
    FrameInvalidate(canvas->frameId);
}

// A ping's sound plays only while the compass shows.
HSound PingSound (const CompassCanvas * canvas) {
    if (!FrameIsVisible(canvas->frameId))
        return nullptr;
    wchar_t name[FILE_ID_PATH_CHARS];
    FileMakeIdPath(PING_SOUND, name);
    // The handle passes to the ping, and is closed when the ping ends or the canvas is destroyed.
    return SndPlay(name, 0);
}

void CompassCanvasPingAt (CompassCanvas * canvas, const MathVec2 & world, uint32_t color) {
    if (!canvas || canvas->pings.size() >= COMPASS_PINGS_MAX)
        return;
    canvas->pings.push_back({ 0, 0, color, world.x, world.y, 0, PingSound(canvas) });
    FrameInvalidate(canvas->frameId);
}

void CompassCanvasPingAgent (CompassCanvas * canvas, unsigned agent) {
    if (!canvas || canvas->pings.size() >= COMPASS_PINGS_MAX)
        return;
    // Kind 1 follows an agent. Its position stays 0, 0 until the next CompassCanvasUpdate reads
    // where the agent is.
    canvas->pings.push_back({ 0, agent, 0xffff0000, 0, 0, 1, PingSound(canvas) });
    FrameInvalidate(canvas->frameId);
}

void CompassCanvasUpdate (CompassCanvas * canvas, float seconds, const MathVec2 & centre, const MathVec2 & dir) {
    if (!canvas)
        return;
    bool changed = false;
    for (size_t i = 0; i < canvas->pings.size();) {
        CompassPing & ping = canvas->pings[i];
        ping.time += seconds;
        if (ping.time > PING_SECONDS || (ping.kind == 1 && !AvValidate(ping.agent))) {
            HandleCloseSafe(ping.sound);
            // The following ping slides into index i, so the loop goes on without ++i; stepping
            // would skip it. The ping reference is dead after this line.
            canvas->pings.erase(canvas->pings.begin() + (ptrdiff_t)i);
            changed = true;
            continue;
        }
        if (ping.kind == 1) {
            float pos[3];
            AvGetPosition(ping.agent, pos);
            ping.x = pos[0];
            ping.y = pos[1];
        }
        ++i;
    }
    const CompassDrawView view = { canvas->rect, centre, dir };
    // This rebuilds the vertices that CompassGraphicsUpdateDrawings reads below, so it has to come
    // first.
    CompassDrawUpdate(&canvas->draws, TimeGetMs(), view);
    if (CompassGraphics * g = canvas->models) {
        CompassGraphicsUpdateCanvas(g, *canvas, centre, dir);
        CompassGraphicsUpdateDrawings(g, canvas->draws);
        // A model was replaced: the content is due again.
        changed = changed || g->contentStale;
        // Cleared once noted, or the frame would be invalidated on every update from then on.
        g->contentStale = false;
    }
    if (changed)
        FrameInvalidate(canvas->frameId);
}

namespace {

void TakePings (CompassCanvas * canvas) {
    for (const MathVec2 & p : canvas->draws.pings)
        CompassCanvasPingAt(canvas, p, 0xffff0000);
    // Emptying the list makes a click ping once. Positions refused because the canvas is full of
    // pings are dropped here too.
    canvas->draws.pings.clear();
}

} // namespace

void CompassCanvasPress (CompassCanvas * canvas, const MathVec2 & point) {
    MathVec2 world;
    if (canvas && CompassCanvasToWorld(canvas, point, &world))
        CompassDrawStart(&canvas->draws, TimeGetMs(), world);
}

void CompassCanvasMove (CompassCanvas * canvas, const MathVec2 & point) {
    MathVec2 world;
    if (canvas && canvas->draws.drawing && CompassCanvasToWorld(canvas, point, &world))
        CompassDrawContinue(&canvas->draws, TimeGetMs(), world);
}

void CompassCanvasRelease (CompassCanvas * canvas, const MathVec2 & point) {
    MathVec2 world;
    if (!canvas || !canvas->draws.drawing)
        return;
    // Without a focus agent there is no last position, so the stroke is just ended. Its knots stay
    // and fade, and what is already queued still goes out with a later update.
    if (CompassCanvasToWorld(canvas, point, &world))
        CompassDrawFinish(&canvas->draws, world);
    else
        canvas->draws.drawing = false;
    TakePings(canvas);
}

void CompassCanvasReceiveDrawing (CompassCanvas * canvas, const UiMsgMinimapDraw & msg) {
    if (!canvas || !msg.knots)
        return;
    (void)CompassDrawReceive(&canvas->draws, TimeGetMs(), (int32_t)msg.player, (int32_t)msg.drawingId, msg.knotCount, msg.knots);
    // A received drawing of a single knot can turn out to be a ping, so the list is emptied after
    // receiving as well as after a release.
    TakePings(canvas);
}
