// The compass frame: its context, layout, broadcasts, the routing of mouse
// input to the ring and the canvas, and the choice of the command flag
// being placed (by ring button, by command key, by drop).
#include "zq/ui/game/compass/compasslocal.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "engine/map/map.h"
#include "zq/agentview/av.h"
#include "zq/char/cli/charquest.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/party/cli/partycli.h"
#include "zq/pref/pref.h"
#include "zq/ui/game/gmcam.h"
#include "zq/ui/game/gmwalk.h"
#include "zq/ui/ui.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Turns frame messages into state on one CompassContext per compass frame and passes the work on
// to its ring, markers, canvas, dial, minimap and targets. A content update lays those parts out,
// and each pre-draw then moves the centre and direction they share. Ring clicks, command keys and
// drops all meet in the context's mode, the flag in hand, while a mouse operation carries that
// flag until it is dropped or cancelled. Choosing a flag only sets startOperation, and the next
// Update begins the operation. A second, smaller frame procedure runs the quest effect and
// destroys its own frame when the effect is done.
constexpr float INF = std::numeric_limits<float>::infinity();
constexpr unsigned PREF_FLAG_COMPASS_LOCK = 92;
constexpr uint32_t TIMER_COMMAND_KEY = 0;
// How long a first key press waits for a second press of the same key before CommandTimer treats
// it as a single press.
constexpr float COMMAND_KEY_SECONDS = 0.2f;

// Subscribed one by one at FRAME_MSG_CREATE, so a new case in Broadcast needs its id here as well.
// Entries without a case of their own, such as the henchman and hero ones, just invalidate the
// frame.
const uint32_t s_broadcasts[] = {
    FRAME_MSG_PRE_DRAW,
    UI_MSG_MAP_EXPLORED_CHANGED,
    UI_MSG_MAP_MARKER_CHANGED,
    UI_MSG_MINIMAP_DRAW,
    UI_MSG_MINIMAP_PING,
    UI_MSG_HERO_COMMAND_FLAG_CHANGED,
    UI_MSG_PARTY_COMMAND_FLAG_CHANGED,
    0x10000113, // a party member called an agent {member, agent}
    UI_MSG_PARTY_HENCHMAN_ADDED,
    UI_MSG_PARTY_HENCHMAN_REMOVED,
    UI_MSG_PARTY_MEMBER_ADDED,
    UI_MSG_PARTY_HERO_REMOVED,
    UI_MSG_PARTY_FLAG_CHANGED,
    UI_MSG_QUEST_ADDED,
    UI_MSG_QUEST_ACTIVE_SET,
    UI_MSG_QUEST_UPDATED,
    UI_MSG_QUEST_MARKER_CHANGED,
    UI_MSG_QUEST_ACTIVE_CLEARED,
    UI_MSG_QUEST_REMOVED,
};

// Shown by FRAME_MSG_DRAG_MOVE when the drag is not accepted at its present position, in place of
// the cursor for the mode.
constexpr uint32_t CURSOR_REFUSED = 89820;

void ClearQuest (CompassContext * c) {
    CompassTargetsClearQuest(c->targets);
}

void SetQuest (CompassContext * c, uint32_t questId, const MathVec2 & pos, bool effect) {
    CompassTargetsSetQuest(c->targets, questId, pos, effect);
}

// Follows the active quest: a message about another quest is dropped while one is active. With no
// active quest, any quest's message gets through. A position infinite in both coordinates means
// there is no place to point at, so the target is cleared instead of set.
void QuestMessage (CompassContext * c, const UiMsgQuest & msg) {
    uint32_t active;
    float pos[2];
    if (CharCliQuestGetActive(&active, pos) && active != msg.questId)
        return;
    if (std::isinf(msg.x) && std::isinf(msg.y))
        ClearQuest(c);
    else
        SetQuest(c, msg.questId, { msg.x, msg.y }, true);
}

// The live compasses (the game view holds one).
std::vector<CompassContext *> s_contexts;

// Decides whether Layout creates the flag ring. An outpost has none, whatever the party holds.
// Elsewhere one hero of the player's own is enough, and failing that the party flag must be set
// and there must be a henchman or hero in the count for 0.
bool Commands () {
    if (MissionCliGetMap() == MISSION_MAP_OUTPOST)
        return false;
    if (CharCliHeroGetCount())
        return true;
    return PartyCliIsFlag80() && (PartyCliGetHenchmanCount(0) || PartyCliGetHeroCount(0));
}

void SetMode (CompassContext * c, int32_t mode) {
    c->mode = mode;
    FrameInvalidate(c->frameId);
}

// The mode is cleared before the operation is cancelled, so no flag is in hand by the time the
// cancel takes effect.
void EndPlacing (CompassContext * c) {
    SetMode(c, COMPASS_MODE_NONE);
    FrameMouseOpCancel();
}

// Creates each part the first time and only resizes it afterwards, so parts keep their state
// across content updates. The ring is the exception: it is created only once Commands() holds, and
// from then on it stays until the frame is destroyed, even if Commands() turns false. Code that
// uses c->ring must therefore allow for null.
void Layout (CompassContext * c, float w, float h) {
    MathVec2 ringSize;
    CompassLayout(w, h, &ringSize, &c->disc);
    // The ring's area is the square at the frame's bottom.
    if (c->ring)
        CompassFlagRingResize(c->ring, ringSize, c->disc.y1 - ringSize.y);
    else if (Commands())
        c->ring = CompassFlagRingCreate(ringSize, c->disc.y1 - ringSize.y);
    if (c->markers)
        CompassMarkersResize(c->markers, c->disc);
    else
        c->markers = CompassMarkersCreate(c->disc);
    if (c->minimap)
        CompassMinimapResize(c->minimap, c->disc);
    else
        c->minimap = CompassMinimapCreate(c->disc);
    if (c->dial)
        CompassDialResize(c->dial, c->disc);
    else
        c->dial = CompassDialCreate(c->disc);
    if (c->targets)
        CompassTargetsResize(c->targets, c->disc);
    else
        c->targets = CompassTargetsCreate(c->frameId, c->disc);
    if (c->canvas)
        CompassCanvasResize(c->canvas, c->disc);
    else
        c->canvas = CompassCanvasCreate(c->frameId, c->disc);
    // From here on Update and AddContent may use the parts; before the first layout they return
    // early because the parts do not exist yet.
    c->laidOut = true;
}

// Runs on every pre-draw with the frame's seconds, and once after each content update with 0,
// which places newly laid out parts without advancing time.
void Update (CompassContext * c, float seconds) {
    // The operation begins here rather than in the handler that chose the flag. It comes before
    // the layout check, so the request is served even when nothing is laid out, and the flag is
    // reset so that it begins once.
    if (c->startOperation) {
        FrameMouseOpBegin(c->frameId, 0, 1, 0, nullptr, 0);
        FrameInvalidate(c->frameId);
        c->startOperation = false;
    }
    if (!c->laidOut)
        return;
    // The wanted centre: the focus agent, else the marker the view
    // focuses, else where it was.
    const AgentId focus = AvGetFocusAgent();
    CharMarker focusMarker;
    // An agent that fails validation falls through to the focus marker. If that gives nothing
    // either, target keeps its last value and the compass stays where it was.
    if (focus && AvValidate(focus)) {
        float pos[3];
        AvGetPosition(focus, pos);
        c->target = { pos[0], pos[1] };
    } else if (const uint32_t marker = AvGetFocusMarker(); marker && CharCliMarkerGet(marker, &focusMarker)) {
        c->target = { focusMarker.x, focusMarker.y };
    }
    // An observer's focus can jump between distant agents, so the centre is eased towards the
    // target by a spring whose velocity is kept in the context between frames. For everyone else
    // the centre is the target itself, with no lag.
    if (MissionCliIsObserver()) {
        MathSpring2 spring = { 0.5f, { c->centre.x, c->centre.y }, { c->target.x, c->target.y }, { c->velocity.x, c->velocity.y } };
        MathSpringUpdate2(&spring, seconds);
        c->centre = { spring.position[0], spring.position[1] };
        c->velocity = { spring.velocity[0], spring.velocity[1] };
    } else
        c->centre = c->target;
    MathVec3 view;
    GmCamGetViewVector(&view, false);
    const float len2 = view.x * view.x + view.y * view.y;
    // Looking almost straight up or down leaves too little horizontal direction to normalise, so
    // the last heading is kept. A view of (0.6, 0, -0.8) has len2 0.36 and gives the heading (1,
    // 0).
    if (len2 > 0.001f) {
        const float len = std::sqrt(len2);
        c->heading = { view.x / len, view.y / len };
    }
    // With the lock preference set the disc keeps world +y as its direction. The targets still get
    // the true heading as well, in a separate argument.
    const MathVec2 dir = PrefGetFlag(PREF_FLAG_COMPASS_LOCK) ? MathVec2{ 0, 1 } : c->heading;
    CompassCanvasUpdate(c->canvas, seconds, c->centre, dir);
    CompassDialRotate(c->dial, dir);
    CompassMinimapUpdate(c->minimap, c->centre, dir);
    CompassMarkersDraw(c->markers, c->centre, dir);
    if (CompassMarkersUpdatePages(c->markers))
        FrameInvalidate(c->frameId);
    CompassTargetsUpdate(c->targets, c->centre, dir, c->heading, seconds);
}

// The frame's content in layout order: ring, markers, canvas, dial,
// minimap, targets.
void AddContent (CompassContext * c) {
    if (!c->laidOut)
        return;
    CompassFlagRingAddContent(c->ring, c->frameId);
    CompassMarkersAddContent(c->markers, c->frameId);
    CompassCanvasAddContent(c->canvas, c->frameId);
    CompassDialAddContent(c->dial, c->frameId);
    CompassMinimapAddContent(c->minimap, c->frameId);
    CompassTargetsAddContent(c->targets, c->frameId);
}

// What lies under a point of the ring. The point is off the ring only when index is
// COMPASS_MODE_NONE and both flags are false, which is how Drop tests it.
struct RingQuery {
    int32_t index; // 0 to 3 or COMPASS_MODE_NONE
    bool clear;
    bool unusable;
};

RingQuery QueryRing (const CompassContext * c, float x, float y) {
    RingQuery q = {};
    q.index = CompassFlagRingQuery(c->ring, c->frameId, { x, y }, &q.clear, &q.unusable);
    return q;
}

// Resolves a drop in a fixed order: ring first, then a marker, then the ground under the disc. A
// drop on the ring changes which flag is in hand and returns, so it never places one.
void Drop (CompassContext * c, const FrameMsgDrag & drag) {
    if (c->ring) {
        const RingQuery q = QueryRing(c, drag.x, drag.y);
        const bool onRing = q.index != COMPASS_MODE_NONE || q.clear || q.unusable;
        if (onRing) {
            // Tested first, so an unusable button only ends the placing and its index is not used,
            // even on a double click.
            if (q.unusable) {
                SetMode(c, COMPASS_MODE_NONE);
            } else if (drag.doubleClick & 1) {
                CompassCanvasRemoveFlags(c->canvas, q.index);
                SetMode(c, COMPASS_MODE_NONE);
            } else if (q.clear) {
                CompassCanvasRemoveFlags(c->canvas, COMPASS_MODE_NONE);
                SetMode(c, COMPASS_MODE_NONE);
            } else if (q.index == c->mode) {
                // Dropping a flag on its own button puts it away: with mode 2 in hand, a drop on
                // button 2 ends in no mode, while a drop on button 1 goes on to the next branch
                // and picks flag 1.
                SetMode(c, COMPASS_MODE_NONE);
            } else {
                // The drop has used up the running operation, so the newly picked flag needs one
                // of its own. Release differs: it asks for one only when no flag was in hand.
                c->startOperation = true;
                SetMode(c, q.index);
            }
            return;
        }
    }
    CharMarker marker;
    const uint32_t markerId = c->markers ? CompassMarkersHitTest(*c->markers, { drag.x, drag.y }, nullptr) : 0;
    if (markerId && CharCliMarkerGet(markerId, &marker)) {
        // A flag dropped on a marker takes the marker's own position and plane, not the point of
        // the drop.
        if (c->mode != COMPASS_MODE_NONE)
            (void)CompassSendFlag(c->mode, { marker.x, marker.y, marker.plane, marker.word });
    } else
        CompassCanvasPlaceAtPoint(c->canvas, c->mode, { drag.x, drag.y });
    // Comes last because the placing calls above still read the mode.
    SetMode(c, COMPASS_MODE_NONE);
}

void Hover (CompassContext * c, float x, float y) {
    if (!c->markers)
        return;
    const uint32_t id = CompassMarkersHitTest(*c->markers, { x, y }, nullptr);
    CompassMarkersSetHighlight(c->markers, id);
    // The highlight is refreshed on every call, but the tooltip is looked at only when the marker
    // under the pointer changes.
    if (id == c->hoveredMarker)
        return;
    c->hoveredMarker = id;
    CharMarker marker;
    if (!id || !CharCliMarkerGet(id, &marker) || !marker.text[0])
        FrameClearTooltip(c->frameId);
}

void Unhover (CompassContext * c) {
    c->hoveredMarker = 0;
    if (c->markers)
        CompassMarkersSetHighlight(c->markers, 0);
    FrameClearTooltip(c->frameId);
}

// Ends a canvas stroke and also acts as the click on the ring. Any release with a position drops a
// waiting command key, so its timer cannot change the mode after the click. An infinite coordinate
// means there is no position, and then nothing changes.
void Release (CompassContext * c, const FrameMsgMouse & mouse) {
    if (mouse.x == INF || mouse.y == INF)
        return;
    c->pendingMode = COMPASS_MODE_NONE;
    FrameKillTimer(c->frameId, TIMER_COMMAND_KEY);
    // Called before the ring is looked at, so a stroke started on the disc is finished even if the
    // button comes up over the ring.
    CompassCanvasRelease(c->canvas, { mouse.x, mouse.y });
    if (!c->ring)
        return;
    const RingQuery q = QueryRing(c, mouse.x, mouse.y);
    if (q.unusable)
        c->mode = COMPASS_MODE_NONE;
    else if (q.clear) {
        CompassCanvasRemoveFlags(c->canvas, COMPASS_MODE_NONE);
        c->mode = COMPASS_MODE_NONE;
    } else if (q.index == COMPASS_MODE_NONE) {
        // A release away from the ring puts the flag away, and the operation is cancelled only if
        // a flag was in hand.
        if (c->mode != COMPASS_MODE_NONE)
            FrameMouseOpCancel();
        c->mode = COMPASS_MODE_NONE;
    } else {
        // With a flag already in hand its operation goes on and only the mode changes; a second
        // operation is requested only from the empty state.
        if (c->mode == COMPASS_MODE_NONE)
            c->startOperation = true;
        c->mode = q.index;
    }
    FrameInvalidate(c->frameId);
}

// Tells a single press from a double one. The first press only records pendingMode and starts the
// 0.2 second timer. If the timer runs out, CommandTimer selects the flag. The same key again
// before that removes the flag from the map if it is placed, and selects nothing.
void CommandKey (CompassContext * c, int32_t command) {
    if (!c->ring)
        return;
    // Handled ahead of the range check, so this value cancels the placing and is not logged as a
    // bad key.
    if (command == COMPASS_MODE_NONE) {
        FrameKillTimer(c->frameId, TIMER_COMMAND_KEY);
        if (c->mode != COMPASS_MODE_NONE) {
            EndPlacing(c);
            c->pendingMode = COMPASS_MODE_NONE;
        }
        return;
    }
    if (command < 0 || command >= (int32_t)AI_COMMAND_FLAGS) {
        LogMsg(1, "Compass: command key %d ignored", command);
        return;
    }
    const int32_t flag = command;
    if (!CompassFlagIsUsable(flag))
        return;
    FrameKillTimer(c->frameId, TIMER_COMMAND_KEY);
    // A different key replaces the waiting one and restarts the wait: key 1 and then key 2 within
    // 0.2 seconds leaves only flag 2 pending.
    if (c->pendingMode != flag) {
        FrameSetTimer(c->frameId, TIMER_COMMAND_KEY, COMMAND_KEY_SECONDS);
        c->pendingMode = flag;
        return;
    }
    if (CompassFlagIsPlaced(flag)) {
        CompassCanvasRemoveFlags(c->canvas, flag);
        EndPlacing(c);
    }
    c->pendingMode = COMPASS_MODE_NONE;
}

// The wait ended without a second press. The flag already in hand is put away, and any other flag
// becomes the one in hand, reusing a running operation if there is one.
void CommandTimer (CompassContext * c) {
    // Killed at once so that it fires a single time for each press.
    FrameKillTimer(c->frameId, TIMER_COMMAND_KEY);
    if (c->pendingMode == COMPASS_MODE_NONE)
        return;
    if (c->mode == c->pendingMode)
        EndPlacing(c);
    else {
        if (c->mode == COMPASS_MODE_NONE)
            c->startOperation = true;
        SetMode(c, c->pendingMode);
    }
    c->pendingMode = COMPASS_MODE_NONE;
}

// Handles the messages other windows send to the compass directly. True means handled; false lets
// the frame procedure go on to its default handling.
bool Private (CompassContext * c, uint32_t msgId, void * msg, void * result) {
    switch (msgId) {
        case COMPASS_MSG_PLACE_AT_SCREEN:
            // The flag in hand goes where the drop's ray meets the ground;
            // a drop on no ground places nothing.
            if (result)
                *static_cast<uint32_t *>(result) = c->mode != COMPASS_MODE_NONE;
            if (c->mode != COMPASS_MODE_NONE) {
                if (msg)
                    CompassCanvasPlaceAtScreen(c->canvas, c->mode, { static_cast<const FrameMsgDrag *>(msg)->x, static_cast<const FrameMsgDrag *>(msg)->y });
                SetMode(c, COMPASS_MODE_NONE);
            }
            return true;
        case COMPASS_MSG_PLACE_AT_WORLD:
            if (c->mode != COMPASS_MODE_NONE && msg) {
                CompassCanvasPlaceAtWorld(c->canvas, c->mode, *static_cast<const MathVec2 *>(msg));
                SetMode(c, COMPASS_MODE_NONE);
            }
            return true;
        case COMPASS_MSG_SHOW_PATH:
            if (msg)
                CompassCanvasShowPath(c->canvas, static_cast<const CompassPath *>(msg)->count, static_cast<const CompassPath *>(msg)->points);
            return true;
        case COMPASS_MSG_IS_PLACING:
            if (result)
                *static_cast<uint32_t *>(result) = c->mode != COMPASS_MODE_NONE;
            return true;
        case COMPASS_MSG_COMMAND_KEY:
            // The game view passes the command index as the pointer itself.
            CommandKey(c, (int32_t)(uintptr_t)msg);
            return true;
        case COMPASS_MSG_REMOVE_FLAGS:
            CompassCanvasRemoveFlags(c->canvas, COMPASS_MODE_NONE);
            EndPlacing(c);
            return true;
        case COMPASS_MSG_GET_MODE:
            if (result)
                *static_cast<int32_t *>(result) = c->mode;
            return true;
        case COMPASS_MSG_IS_FLAG_PLACED:
            if (result && msg)
                *static_cast<uint32_t *>(result) = CompassFlagIsPlaced(*static_cast<const int32_t *>(msg));
            return true;
        default:
            return false;
    }
}

// An unplaced flag has no position to compare, so it is never near a marker.
bool NearMarker (const CompassContext * c, const CharFlagPos & pos) {
    return c->markers && CharCliFlagIsPlaced(pos) && CompassMarkersNearWorld(*c->markers, { pos.x, pos.y });
}

// Its cases read msg without a null test, so the caller must pass only messages that carry data.
// Those without data are dealt with at the end of CompassFrameProc.
void Broadcast (CompassContext * c, uint32_t msgId, const void * msg) {
    switch (msgId) {
        case UI_MSG_MINIMAP_PING: {
            const auto * p = static_cast<const int32_t *>(msg);
            // Pings arrive on a grid of 96 world units, so (10, 20) becomes (960, 1920).
            CompassCanvasPingAt(c->canvas, { (float)p[0] * 96.0f, (float)p[1] * 96.0f }, (uint32_t)p[2]);
            break;
        }
        case UI_MSG_HERO_COMMAND_FLAG_CHANGED: {
            const auto * p = static_cast<const uint32_t *>(msg);
            CharFlagPos pos;
            // The position follows the index inside an array of 32-bit words; copying it avoids
            // reading those words through a pointer to another type.
            std::memcpy(&pos, p + 1, sizeof(pos));
            CompassCanvasShowFlag(c->canvas, p[0], pos, NearMarker(c, pos));
            break;
        }
        case UI_MSG_PARTY_COMMAND_FLAG_CHANGED: {
            const CharFlagPos & pos = *static_cast<const CharFlagPos *>(msg);
            CompassCanvasShowFlag(c->canvas, 0, pos, NearMarker(c, pos));
            break;
        }
        case UI_MSG_QUEST_ADDED:
        case UI_MSG_QUEST_ACTIVE_SET:
        case UI_MSG_QUEST_UPDATED:
        case UI_MSG_QUEST_MARKER_CHANGED:
            QuestMessage(c, *static_cast<const UiMsgQuest *>(msg));
            break;
        case UI_MSG_QUEST_REMOVED:
            // Removing some other quest must leave the shown target alone, so the ids are compared
            // first.
            if (c->targets && c->targets->hasQuest && CompassTargetsGetQuest(c->targets) == (int32_t) * static_cast<const uint32_t *>(msg))
                ClearQuest(c);
            break;
        case UI_MSG_MINIMAP_DRAW:
            CompassCanvasReceiveDrawing(c->canvas, *static_cast<const UiMsgMinimapDraw *>(msg));
            break;
        case UI_MSG_MAP_MARKER_CHANGED:
            (void)CompassMarkersUpdateMarker(c->markers, *static_cast<const uint32_t *>(msg));
            if (c->markers)
                CompassMarkersIconChanged(c->markers, *static_cast<const uint32_t *>(msg));
            FrameInvalidate(c->frameId);
            break;
        case 0x10000113: {
            const auto * p = static_cast<const uint32_t *>(msg);
            // An agent id of 0 names no agent, so nothing is pinged.
            if (p[1])
                CompassCanvasPingAgent(c->canvas, p[1]);
            break;
        }
        default:
            // The invalidation also matters for party changes: the next content update runs
            // Layout, which tests Commands() again and creates the ring if it is now needed.
            FrameInvalidate(c->frameId);
            break;
    }
}

} // namespace

// Mode 0 and no mode share a cursor; mode 1 and any value outside the range take the default one.
uint32_t CompassCursorFile (int32_t mode) {
    switch (mode) {
        case 2:
            return 265540;
        case 3:
            return 265542;
        case 0:
        case COMPASS_MODE_NONE:
            return 265536;
        default:
            return 265538;
    }
}

// Null when the frame is not a live compass. The context belongs to its frame, so the pointer is
// good only until that frame is destroyed.
CompassContext * CompassFrameGetContext (FrameId frameId) {
    for (CompassContext * c : s_contexts)
        if (c->frameId == frameId)
            return c;
    return nullptr;
}

// Fits the largest size with height 1.1 times the width into the space offered. 200 by 110 gives
// 100 by 110, limited by height; 100 by 220 also gives 100 by 110, limited by width.
void CompassMeasure (float width, float height, MathVec2 * size) {
    if (height < 1.1f * width)
        *size = { height / 1.1f, height };
    else if (width < height / 1.1f)
        *size = { width, 1.1f * width };
    else
        *size = { width, height };
}

// Puts the disc at the bottom of the frame and leaves the spare tenth above it. A frame of 100 by
// 110 gives s = 100, a ring of 100 by 100 and a disc from (0, 10) to (100, 110).
void CompassLayout (float w, float h, MathVec2 * ringSize, MathRect * disc) {
    const float s = std::fmin(h / 1.1f, w);
    *ringSize = { s, s };
    disc->x0 = 0;
    disc->y0 = h - s;
    // At the measured proportions the width is used as it is, so the division by 1.1 adds no
    // rounding error to the right edge.
    disc->x1 = std::fabs(w * 1.1f - h) > 1e-3f ? h / 1.1f : w;
    disc->y1 = h;
}

// The first switch creates or destroys the context, and the second handles messages that need one.
// Whatever neither takes is sorted by id range: private messages to Private, interface messages to
// Broadcast, the rest to the default procedure.
int32_t CompassFrameProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    auto * c = hdr.param ? static_cast<CompassContext *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            c = new CompassContext;
            c->frameId = hdr.frameId;
            *hdr.param = c;
            s_contexts.push_back(c);
            for (uint32_t id : s_broadcasts)
                FrameSubscribe(hdr.frameId, id);
            FrameSetMouseFlags(hdr.frameId, 8, 0);
            break;
        }
        case FRAME_MSG_DESTROY:
            if (c) {
                CompassCanvasDestroy(c->canvas);
                CompassMarkersDestroy(c->markers);
                CompassTargetsDestroy(c->targets);
                CompassDialDestroy(c->dial);
                CompassMinimapDestroy(c->minimap);
                CompassFlagRingDestroy(c->ring);
                // A destroyed compass leaves the list of live ones.
                s_contexts.erase(std::remove(s_contexts.begin(), s_contexts.end(), c), s_contexts.end());
                delete c;
                *hdr.param = nullptr;
            }
            break;
        default:
            break;
    }
    if (!c)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_UPDATE_CONTENT: {
            const auto * m = static_cast<const FrameMsgUpdateContent *>(msg);
            // The order matters: Layout creates the parts, AddContent hands them to the frame, and
            // Update then gives them the present centre and direction.
            Layout(c, m->width, m->height);
            AddContent(c);
            Update(c, 0);
            return 0;
        }
        case FRAME_MSG_HIT_TEST: {
            auto * m = static_cast<FrameMsgHitTest *>(msg);
            // Claims the point only where the ring, a marker or the disc is. Elsewhere, such as
            // the corners around the disc, the default procedure decides.
            if (CompassFlagRingClaims(c->ring, { m->x, m->y }) || (c->markers && CompassMarkersHitTest(*c->markers, { m->x, m->y }, nullptr)) || (c->laidOut && CompassCanvasHitDisc(c->canvas, { m->x, m->y }))) {
                if (m->result)
                    *m->result = 1;
                return 0;
            }
            break;
        }
        case FRAME_MSG_MOUSE_OVER:
            // The state rides in the pointer: null when the pointer left.
            if (!msg)
                CompassFlagRingLeave(c->ring, c->frameId);
            return 0;
        case FRAME_MSG_MOUSE_OP_END: {
            const auto * m = static_cast<const FrameMsgDrag *>(msg);
            if (m->code)
                return 0;
            FrameClearCursor(c->frameId);
            Unhover(c);
            // An operation that ended unaccepted puts the flag away. An accepted one leaves the
            // mode alone, because Drop may just have chosen another flag.
            if (!(uintptr_t)m->accept)
                SetMode(c, COMPASS_MODE_NONE);
            return 0;
        }
        case FRAME_MSG_DROP_TARGET:
            if (!msg)
                Unhover(c);
            return 0;
        case FRAME_MSG_DRAG_MOVE: {
            const auto * m = static_cast<const FrameMsgDrag *>(msg);
            wchar_t name[FILE_ID_PATH_CHARS];
            // Here accept is only tested for being set, whereas FRAME_MSG_DRAG_OVER writes its
            // answer through it as a pointer.
            FileMakeIdPath((uintptr_t)m->accept ? CompassCursorFile(c->mode) : CURSOR_REFUSED, name);
            FrameSetCursorImage(c->frameId, name, { 0, 0 });
            return 0;
        }
        case FRAME_MSG_DRAG_DROP:
            Drop(c, *static_cast<const FrameMsgDrag *>(msg));
            return 0;
        case FRAME_MSG_DRAG_OVER: {
            const auto * m = static_cast<const FrameMsgDrag *>(msg);
            // Only drags with code 0 are accepted, matching FRAME_MSG_MOUSE_OP_END, which ignores
            // any other code.
            if (!m->code && m->accept)
                *static_cast<uint32_t *>(m->accept) = 1;
            CompassFlagRingHover(c->ring, c->frameId, { m->x, m->y });
            Hover(c, m->x, m->y);
            return 0;
        }
        case FRAME_MSG_MOUSE_DOWN: {
            const auto * m = static_cast<const FrameMsgMouse *>(msg);
            // A press the ring claims starts no stroke on the canvas; the ring acts when the
            // button is released.
            if (m->x != INF && m->y != INF && m->button == 0 && !CompassFlagRingClaims(c->ring, { m->x, m->y }))
                CompassCanvasPress(c->canvas, { m->x, m->y });
            return 0;
        }
        case FRAME_MSG_MOUSE_MOVE: {
            const auto * m = static_cast<const FrameMsgMouse *>(msg);
            if (m->x != INF && m->y != INF) {
                CompassFlagRingHover(c->ring, c->frameId, { m->x, m->y });
                CompassCanvasMove(c->canvas, { m->x, m->y });
            }
            return 0;
        }
        case FRAME_MSG_MOUSE_UP:
            Release(c, *static_cast<const FrameMsgMouse *>(msg));
            return 0;
        case FRAME_MSG_MEASURE: {
            const auto * m = static_cast<const FrameMsgMeasure *>(msg);
            CompassMeasure(m->width, m->height, m->size);
            return 0;
        }
        case FRAME_MSG_TIMER:
            if (static_cast<const FrameMsgTimer *>(msg)->code == TIMER_COMMAND_KEY)
                CommandTimer(c);
            return 0;
        case FRAME_MSG_PRE_DRAW:
            Update(c, msg ? static_cast<const FrameMsgPreDraw *>(msg)->renderSeconds : 0);
            return 0;
        default:
            break;
    }
    if (hdr.msgId >= FRAME_MSG_EX && hdr.msgId < FRAME_MSG_INTERFACE && Private(c, hdr.msgId, msg, result))
        return 0;
    if (hdr.msgId >= FRAME_MSG_INTERFACE && msg != nullptr) {
        Broadcast(c, hdr.msgId, msg);
        return 0;
    }
    // Interface messages without data. Two of them have work of their own, and all of them redraw
    // the frame.
    if (hdr.msgId >= FRAME_MSG_INTERFACE) {
        if (hdr.msgId == UI_MSG_MAP_EXPLORED_CHANGED && c->markers)
            CompassMarkersRefresh(c->markers);
        if (hdr.msgId == UI_MSG_QUEST_ACTIVE_CLEARED)
            ClearQuest(c);
        FrameInvalidate(c->frameId);
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

// Owns the effect record and its model from create to destroy. Each pre-draw advances the effect,
// places the model in the frame's present size and ends the frame once the effect reports it is
// done.
int32_t CompassQuestEffectProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    auto * e = hdr.param ? static_cast<CompassQuestEffect *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            ASSERT(!e);
            e = new CompassQuestEffect;
            // The create parameter comes as a pointer to it.
            if (msg && *static_cast<void **>(msg))
                e->size = *static_cast<const float *>(*static_cast<void **>(msg));
            *hdr.param = e;
            e->model = CompassQuestEffectModel();
            FrameSubscribe(hdr.frameId, FRAME_MSG_PRE_DRAW);
            FrameSetMouseFlags(hdr.frameId, 0, ~0u);
            break;
        case FRAME_MSG_DESTROY:
            if (e)
                HandleCloseSafe(e->model);
            delete e;
            *hdr.param = nullptr;
            break;
        case FRAME_MSG_UPDATE_CONTENT:
            if (e && e->model)
                FrameAddModelContent(hdr.frameId, 1, &e->model, 4);
            return 0;
        case FRAME_MSG_PRE_DRAW:
            if (e) {
                bool done = false;
                // The step comes before the placing, which uses the colour it returns and the
                // state it has just advanced.
                const uint32_t color = CompassQuestEffectStep(e, msg ? static_cast<const FrameMsgPreDraw *>(msg)->renderSeconds : 0, &done);
                MathVec2 size = {};
                FrameGetRects(hdr.frameId, nullptr, &size, nullptr, nullptr);
                CompassQuestEffectPlace(e->model, *e, color, size);
                // Left until last because destroying the frame leads to FRAME_MSG_DESTROY, which
                // deletes e.
                if (done)
                    FrameDestroy(hdr.frameId);
            }
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
