// The game view's camera and input: the camera's setup at map entry, the
// per-frame camera and walking steps, and the keys, buttons, pointer and
// wheel the view hands to the camera and to walking.
#include "zq/ui/game/gm.h"
#include "zq/ui/game/gmcam.h"
#include "zq/ui/game/gmcoreaction.h"
#include "zq/ui/game/gmlocal.h"
#include "zq/ui/game/gmstartmenu.h"
#include "zq/ui/game/gmview.h"
#include "zq/ui/game/gmwalk.h"

#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/rand.h"
#include "engine/event/event.h"
#include "engine/gr/grtrans.h"
#include "engine/text/text.h"
#include "zq/agentview/av.h"
#include "zq/agentview/avmanager.h"
#include "zq/agentview/avpick.h"
#include "zq/agentview/avselect.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuff.h"
#include "zq/char/cli/charplayer.h"
#include "zq/cinematic/cli/cinecli.h"
#include "zq/download/download.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/net/cli/gc.h"
#include "zq/pref/pref.h"

#include <cmath>

namespace {

constexpr unsigned PREF_FLAG_INVERT_Y = 22;
constexpr unsigned PREF_FLAG_OVERVIEW = 24;
constexpr unsigned PREF_FLAG_DOUBLE_TAP = 66;
constexpr uint32_t CMD_WORLD_MAP = 140;
constexpr uint32_t CMD_LOOK_BEHIND = 144;
constexpr uint32_t CMD_FREE_LOOK = 176;
constexpr uint32_t CMD_ZOOM_IN = 206;
constexpr uint32_t CMD_ZOOM_OUT = 207;
constexpr uint32_t CMD_NO_INTERACT = 208;
constexpr float FAR_PLANE = 48000.0f;
constexpr unsigned SEND_INTERVAL_MS = 16;
// Largest magnitude accepted for a coordinate of a frustum corner; beyond it GmViewSetCamera logs
// the camera.
constexpr float FRUSTUM_LIMIT = 1000000.0f;
constexpr uint32_t BUTTON_LEFT = 0;
constexpr uint32_t BUTTON_RIGHT = 1;
constexpr uint32_t BUTTON_MIDDLE = 2;
// The held-button bits of the mouse messages.
constexpr uint32_t HELD_LEFT = 0x1;
constexpr uint32_t HELD_RIGHT = 0x2;
constexpr uint32_t HELD_MIDDLE = 0x4;

// Subscribed to in GmViewCameraEnter and handled in GmViewCameraMessage. The two lists belong
// together: a new message needs an entry here and a case there.
const uint32_t CAMERA_MESSAGES[] = {
    UI_MSG_AGENT_DESTROYED,
    UI_MSG_FOCUS_AGENT_CHANGED,
    UI_MSG_FOCUS_MARKER_CHANGED,
    UI_MSG_AGENT_SELECTED,
    UI_MSG_CAMERA_EFFECT_A,
    UI_MSG_CAMERA_EFFECT_B,
    UI_MSG_CAMERA_QUERY,
    UI_MSG_CINE_STARTED,
    UI_MSG_CINE_ENDED,
    UI_MSG_PLAYER_DIED,
    UI_MSG_PLAYER_RESURRECTED,
    UI_MSG_BUFF_ADDED,
    UI_MSG_BUFF_REMOVED,
    UI_MSG_PREF_FLAG_CHANGED,
    UI_MSG_GAME_SELECT,
    UI_MSG_GAME_SELECT_PLAYER,
};

// The view's working camera. GmCamUpdate writes the points and the field of view each frame, and
// SettleCamera repairs them before use. The mouse handler keeps the other two fields: mouseLook
// lets mouse deltas reach the camera, and pointer is where the hover pick looks.
struct ViewCamera {
    MathVec3 position;
    MathVec3 target;
    float fov;
    bool mouseLook;
    MathVec2 pointer;
};
ViewCamera s_camera;

// A camera that has nothing to follow yet (no controlled agent) gives no
// point, or none it can look from: the view looks at the map's origin
// from the default distance meanwhile.
void SettleCamera () {
    // Written as a negated range so that a NaN, which fails every comparison, is replaced too.
    if (!(s_camera.fov > 0.0f && s_camera.fov < 3.0f))
        s_camera.fov = GmCamGetFov();
    const auto finite = [] (const MathVec3 & v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    // Up is -z: a camera looking straight up or down has no view either.
    if (finite(s_camera.position) && finite(s_camera.target) && (s_camera.position.x != s_camera.target.x || s_camera.position.y != s_camera.target.y))
        return;
    // Both points are replaced together, so a good position is not paired with a default target.
    GmCamGetDefaultView({ 0.0f, 0.0f }, 0.0f, &s_camera.position, &s_camera.target);
}

// The camera the view last took (GmViewSetCamera), to take it again.
struct AppliedCamera {
    // 0 until GmViewSetCamera accepts a camera, and again after GmViewCameraLeave; GmViewUseCamera
    // does nothing then.
    FrameId view;
    MathVec3 position;
    MathVec3 target;
    float fov;
};
AppliedCamera s_applied;

// The pointer over the view: where it was last, whether it moved since the
// hover agent was last chosen, the buttons held, and the cursor shown.
struct ViewPointer {
    // Set by the first mouse move after entry, so that no agent is picked at the zeroed pointer
    // position.
    bool over;
    bool moved;
    bool hoverForced; // another window holds the hover agent
    uint32_t held;
    unsigned preDraws;
    GmCursorKind cursor;
};
ViewPointer s_pointer;

// The agents a click or the pointer picks.
constexpr uint32_t PICK_MASK = 0x60026db;
// The mask above without 0x2000000.
constexpr uint32_t PICK_MASK_OBSERVING = 0x40026db;
constexpr unsigned HOVER_EVERY = 4;
constexpr unsigned MISSION_NO_CLICK_WALK = 467;
constexpr unsigned PREF_FLAG_CLICK_MOVE = 23;
constexpr uint32_t MODIFIERS_FOLLOW = EVENT_MODIFIER_ALT | EVENT_MODIFIER_CTRL | EVENT_MODIFIER_SHIFT;
constexpr uint8_t ALLEGIANCE_FOE = 3;
// The frame system's hand cursor stands for the interaction and foe
// cursors until its cursor art has them.
constexpr uint32_t CURSOR_HAND = 1;

uint32_t PickMask () {
    return MissionCliIsObserver() ? PICK_MASK_OBSERVING : PICK_MASK;
}

// Calls the frame system only when the kind changes. Interaction and foe kinds set the same hand,
// but the kind is still recorded because GmViewGetCursorKind reports it.
void SetCursor (FrameId view, GmCursorKind kind) {
    if (kind == s_pointer.cursor)
        return;
    s_pointer.cursor = kind;
    if (kind == GM_CURSOR_DEFAULT)
        FrameClearCursor(view);
    else
        FrameSetCursor(view, CURSOR_HAND);
}

// Tries the uses of a left click in order: follow an agent, select an agent, walk to the point. A
// click with no ground point under it is dropped whole, even if an agent might be picked there.
void LeftClick (FrameId view, const FrameMsgMouse & mouse, bool observing) {
    const MathVec2 point = { mouse.x, mouse.y };
    if (!WalkGetGroundPoint(point, nullptr))
        return;
    GmViewCloseNpcDialogs(view);
    // Any click that hits the ground gives up the keyboard focus and closes the dialogs, whatever
    // it goes on to do.
    FrameSetFocus(0);
    const unsigned agent = AvPickAgent(PickMask(), point);
    // Compared with the whole mask because all three modifiers must be down; Ctrl alone is an
    // ordinary click. In this mode a click that picks no agent neither selects nor walks.
    if ((mouse.modifiers & MODIFIERS_FOLLOW) == MODIFIERS_FOLLOW && MissionCliIsFlag04Set()) {
        if (agent && AvValidate(agent))
            GmCamFollowAgent(agent);
        return;
    }
    if (agent && AvValidate(agent)) {
        UiMsgGameSelect select = { GAME_SELECT_FLAG_DUE_TO_CLICK | (mouse.doubleClick ? GAME_SELECT_FLAG_DBL_CLICK : 0u), agent };
        // The view itself subscribes to this message, so following and interacting happen in
        // GmViewCameraMessage, the same way as for selections sent by other windows.
        FrameBroadcast(UI_MSG_GAME_SELECT, &select, nullptr);
        return;
    }
    // Only a click on bare ground gets here. Walking also needs the preference on, no observer, no
    // held no-interact key and a mission other than the excepted one.
    if (observing || GmViewIsNoInteract() || !PrefGetFlag(PREF_FLAG_CLICK_MOVE) || MissionCliGetMissionId() == MISSION_NO_CLICK_WALK)
        return;
    GmCamResetClickActionTimer();
    WalkClickToMove(point);
}

bool Observing () {
    return MissionCliIsObserver();
}

// Tested for presses, deltas and the wheel but not for releases, so a button let go after a
// cinematic or the full map began still ends what it started.
bool InputBlocked () {
    return GmViewIsWorldMapFull() || CineCliIsPlaying() != 0;
}

// The walk's and the camera's button mask of the held buttons: 4 the
// right (mouse look), 2 the middle.
uint32_t ButtonMask (uint32_t held) {
    // The bits change places: held 0x2 gives 4, held 0x4 gives 2 and both together give 6. The
    // left button adds nothing.
    return (held & HELD_RIGHT ? 4u : 0u) | (held & HELD_MIDDLE ? 2u : 0u);
}

} // namespace

// The camera is reset first, so the agent and requests set afterwards survive. The subscriptions
// come last, when the state their handlers use is ready.
void GmViewCameraEnter (FrameId view) {
    GmCamReset();
    // The agent view's focus, or while it has none yet the controlled
    // character; its later focus changes follow.
    const unsigned focus = AvGetFocusAgent();
    GmCamFollowAgent(focus ? focus : CharCliAgentGetControlled());
    const bool observing = Observing();
    GmCamSetRequest(CAM_REQUEST_FOCUS, observing);
    GmCamSetRequest(CAM_REQUEST_OVERVIEW, observing && PrefGetFlag(PREF_FLAG_OVERVIEW));
    GmCamSetRequest(CAM_REQUEST_OUTPOST, MissionCliGetMap() == 0);
    GmCamSetInvertY(PrefGetFlag(PREF_FLAG_INVERT_Y) != 0);
    WalkSetPlayer(MissionCliGetPlayerId());
    WalkSetDoubleTap(PrefGetFlag(PREF_FLAG_DOUBLE_TAP) != 0);
    s_camera = {};
    // The target differs from the position only in z, which SettleCamera treats as no view. A
    // GmViewGetCamera before the first frame therefore returns the default view.
    s_camera.target = { 0.0f, 0.0f, 1.0f };
    s_pointer = {};
    // Has to follow the clearing of s_camera, which sets the field of view to 0.
    s_camera.fov = GmCamGetFov();
    WalkBindKeys(view);
    GmViewRegisterKeys(view);
    GmViewDeveloperReset();
    GmViewHighlightsReset();
    GmViewRegisterDeveloperKeys(view);
    for (uint32_t command : { CMD_WORLD_MAP, CMD_LOOK_BEHIND, CMD_FREE_LOOK, CMD_ZOOM_IN, CMD_ZOOM_OUT, CMD_NO_INTERACT })
        FrameAddHotkey(view, command, 4);
    FrameSubscribe(view, FRAME_MSG_FRAME);
    FrameSubscribe(view, FRAME_MSG_TICK);
    for (uint32_t msgId : CAMERA_MESSAGES)
        FrameSubscribe(view, msgId);
}

// Returns true when the message is finished with here, and false when the caller should go on
// handling it, as for a death, where the view has more to do.
bool GmViewCameraMessage (uint32_t msgId, const void * msg) {
    // A null message reads as 0 in each word, so the cases using this need no test of their own.
    auto word = [msg] (unsigned index) {
        return msg ? static_cast<const uint32_t *>(msg)[index] : 0u;
    };
    auto real = [msg] (unsigned index) {
        return msg ? static_cast<const float *>(msg)[index] : 0.0f;
    };
    switch (msgId) {
        case UI_MSG_AGENT_DESTROYED:
            // The agent view posts the agent id as the message itself.
            GmCamOnAgentRemoved((unsigned)reinterpret_cast<uintptr_t>(msg));
            return true;
        case UI_MSG_FOCUS_AGENT_CHANGED:
            GmCamFollowAgent(word(0));
            return true;
        case UI_MSG_FOCUS_MARKER_CHANGED:
            GmCamFollowMarker(word(0));
            return true;
        case UI_MSG_AGENT_SELECTED:
            // A new current agent is the hover agent until the pointer
            // moves; a new manual target drops the camera's look-at agent.
            if (const AvMsgSelected * selected = static_cast<const AvMsgSelected *>(msg)) {
                if (selected->currentChanged) {
                    // The pre-draw pick replaces the hover agent only after a move, so clearing
                    // this keeps the new choice in place.
                    s_pointer.moved = false;
                    AvSetHoverAgent(selected->current);
                }
                if (selected->manualChanged)
                    GmCamSetLookAtAgent(0);
            }
            return false;
        case UI_MSG_CAMERA_EFFECT_A:
            GmCamShake(real(0), real(1));
            return true;
        case UI_MSG_CAMERA_EFFECT_B:
            GmCamSmoothShake(real(0), real(1), real(2));
            return true;
        case UI_MSG_CAMERA_QUERY:
            if (const UiMsgCameraQuery * query = static_cast<const UiMsgCameraQuery *>(msg)) {
                MathVec3 eye, lookAt;
                float fov;
                // Asked of the camera directly rather than read from s_camera. Each of the query's
                // out pointers may be null and is then skipped.
                GmCamGetCurrentView(&eye, &lookAt, &fov);
                if (query->eye)
                    *query->eye = { eye.x, eye.y, eye.z };
                if (query->lookAt)
                    *query->lookAt = { lookAt.x, lookAt.y, lookAt.z };
                if (query->fov)
                    *query->fov = fov;
            }
            return true;
        case UI_MSG_CINE_STARTED:
            // Cinematic and death are switched as requests, on here and off by the matching end
            // message; the camera's points are not touched.
            GmCamSetRequest(CAM_REQUEST_CINEMATIC, true);
            return false;
        case UI_MSG_CINE_ENDED:
            GmCamSetRequest(CAM_REQUEST_CINEMATIC, false);
            return false;
        // The view greys out as well (GmViewWindowMessage).
        case UI_MSG_PLAYER_DIED:
            GmCamSetRequest(CAM_REQUEST_DEATH, true);
            return false;
        case UI_MSG_PLAYER_RESURRECTED:
            GmCamSetRequest(CAM_REQUEST_DEATH, false);
            return false;
        case UI_MSG_BUFF_ADDED:
            // Only buffs of the controlled character count. The test for 0 matters when there is
            // no controlled character: an agent id of 0 would otherwise match it.
            if (const UiMsgBuffAdded * buff = static_cast<const UiMsgBuffAdded *>(msg))
                if (buff->agentId && buff->agentId == CharCliAgentGetControlled())
                    GmCamOnBuffAdded({ buff->skillId, buff->agentId, buff->buffId });
            return true;
        case UI_MSG_BUFF_REMOVED:
            // No agent is checked on removal, so the camera can be told of a buff it was never
            // given.
            GmCamOnBuffRemoved(word(0));
            return true;
        case UI_MSG_PREF_FLAG_CHANGED:
            if (const PrefMsgChanged * change = static_cast<const PrefMsgChanged *>(msg)) {
                if (change->id == PREF_FLAG_INVERT_Y)
                    GmCamSetInvertY(change->value != 0);
                else if (change->id == PREF_FLAG_DOUBLE_TAP)
                    WalkSetDoubleTap(change->value != 0);
                else
                    (void)GmViewHighlightPrefChanged(change->id, change->value);
            }
            return false;
        case UI_MSG_GAME_SELECT:
        case UI_MSG_GAME_SELECT_PLAYER: {
            const UiMsgGameSelect * select = static_cast<const UiMsgGameSelect *>(msg);
            if (!select)
                return true;
            const bool byPlayer = msgId == UI_MSG_GAME_SELECT_PLAYER;
            // The id is a player's in one message and an agent's in the other; from here on both
            // are handled by agent. A player without an agent gives 0, which skips the following
            // and the interaction but not the click timer.
            const unsigned agent = byPlayer ? CharCliPlayerGetAgent(select->id) : select->id;
            if (byPlayer)
                GmViewSelectPlayer(agent, select->id);
            else if (agent && AvValidate(agent)) {
                GmViewNoteSelected(agent);
                // While selections keep from interacting the camera stays.
                if (!GmViewIsNoInteract() && GmCanViewAgent(agent))
                    GmCamFollowAgent(agent);
            }
            if (select->selectFlags & GAME_SELECT_FLAG_DUE_TO_CLICK)
                GmCamResetClickSelectTimer();
            // Selection and interaction are separate: a sender that sets
            // GAME_SELECT_FLAG_NO_INTERACT still moves the camera.
            if (agent && !(select->selectFlags & GAME_SELECT_FLAG_NO_INTERACT))
                GmViewSelectAgent(agent, false, select->selectFlags);
            return true;
        }
        default:
            return false;
    }
}

// The player's counterpart of the agent branch above, with the permission to view asked by player
// id instead of agent. A missing or invalid agent leaves selection and camera unchanged.
void GmViewSelectPlayer (unsigned agent, unsigned playerId) {
    if (!agent || !AvValidate(agent))
        return;
    GmViewNoteSelected(agent);
    if (!GmViewIsNoInteract() && GmCanViewPlayer(playerId))
        GmCamFollowAgent(agent);
}

// Forgetting the applied camera keeps GmViewUseCamera from setting it again for a view that has
// been left. The no-interact state is dropped too, since the release of a key still held may not
// arrive here.
void GmViewCameraLeave () {
    s_applied = {};
    GmViewSetNoInteract(false);
    WalkShutdown();
    GmCamReset();
}

void GmViewSetCamera (FrameId view, const MathVec3 & position, const MathVec3 & target, float fov) {
    // The negated test refuses NaN as well as 0 and below. The camera applied before stays in
    // force and on record.
    if (!(fov > 0.0f)) {
        LogMsg(1, L"Game view: a field of view of %g is not used", (double)fov);
        return;
    }
    s_applied = { view, position, target, fov };
    // The look-at multiplies onto the view transform: it starts afresh.
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, position, target, { 0.0f, 0.0f, -1.0f });
    FrameSetPerspective(view, fov, FAR_PLANE, CineCliIsPlaying() ? 0 : 2);
    MathVec3 corners[8];
    bool valid = true;
    for (unsigned i = 0; i < 8; ++i) {
        // The bits of i choose the corner: bit 0 the x side, bit 1 the y side, bit 2 the depth.
        // For i = 5 that is x 1, y -1, depth 1.
        GrTransformUnproject(&corners[i], (i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) != 0);
        // A NaN coordinate fails this comparison and so counts as invalid too.
        for (float value : { corners[i].x, corners[i].y, corners[i].z })
            valid = valid && std::fabs(value) <= FRUSTUM_LIMIT;
    }
    // The check only reports: by now the camera has been applied, and an invalid frustum does not
    // undo it.
    if (valid)
        return;
    LogMsg(2, L"Invalid frustum:");
    LogMsg(2, L"Fov = %f", (double)fov);
    LogMsg(2, L"Position = %f, %f, %f", (double)position.x, (double)position.y, (double)position.z);
    LogMsg(2, L"Target = %f, %f, %f", (double)target.x, (double)target.y, (double)target.z);
    LogMsg(2, L"Fov = %f", (double)fov);
    for (unsigned i = 0; i < 8; ++i)
        LogMsg(2, L"Point %u: %f, %f, %f", i, (double)corners[i].x, (double)corners[i].y, (double)corners[i].z);
}

void GmViewUseCamera () {
    // The view may have been destroyed since, hence the validity test. The points are passed as
    // references into s_applied, which the call assigns again; the new record is complete before
    // the assignment, so the values survive.
    if (s_applied.view && FrameIsValid(s_applied.view))
        GmViewSetCamera(s_applied.view, s_applied.position, s_applied.target, s_applied.fov);
}

// The order matters: the camera's update fills s_camera, SettleCamera replaces what cannot be
// used, and only then do the view transform and the agent view receive it.
void GmViewCameraFrame (FrameId view, const FrameMsgFrame & frame) {
    const float seconds = frame.smoothed;
    DownloadPoll();
    // The send interval takes its default while no map manifest names one
    // (the string cache's clock runs in the interface root's frame).
    GcSetSendInterval(SEND_INTERVAL_MS);
    GmCamUpdate(seconds, &s_camera.position, &s_camera.target, &s_camera.fov);
    SettleCamera();
    if (GmContextExists())
        PersonTick(seconds);
    const MathVec3 & p = s_camera.position;
    const MathVec3 & t = s_camera.target;
    // Equal points give the look-at no direction, so the view then keeps its previous transform.
    // The agent view is told the points either way.
    if (p.x != t.x || p.y != t.y || p.z != t.z)
        GmViewSetCamera(view, p, t, s_camera.fov);
    AvSetCamera(p, t);
    if (frame.frame) {
        frame.frame->first = RandomU32();
        frame.frame->second = 0;
    }
}

// Agent 0 and agents no longer valid are turned away before their facts are gathered. Characters
// split by allegiance; gadgets and items count as interaction, other kinds as the default.
GmCursorKind GmViewCursorKindOf (unsigned agent) {
    if (!agent || !AvValidate(agent))
        return GM_CURSOR_DEFAULT;
    const CoreActionFacts facts = GmCoreActionGather(agent);
    if (facts.kind == CORE_TARGET_CHARACTER)
        return facts.allegiance == ALLEGIANCE_FOE ? GM_CURSOR_FOE : GM_CURSOR_INTERACT;
    if (facts.kind == CORE_TARGET_GADGET || facts.kind == CORE_TARGET_ITEM)
        return GM_CURSOR_INTERACT;
    return GM_CURSOR_DEFAULT;
}

// A non-zero agent takes the hover and holds it against the pointer. 0 only lifts the hold: the
// hover agent remains until a pick after a pointer move replaces it.
void GmViewForceHover (unsigned agent) {
    s_pointer.hoverForced = agent != 0;
    if (agent)
        AvSetHoverAgent(agent);
}

bool GmViewIsHoverForced () {
    return s_pointer.hoverForced;
}

GmCursorKind GmViewGetCursorKind () {
    return s_pointer.cursor;
}

void GmViewPointerPreDraw (FrameId view) {
    if (CineCliIsPlaying()) {
        SetCursor(view, GM_CURSOR_DEFAULT);
        return;
    }
    // Picking is limited to each fourth call: counts 1 to 3 return here and 4 goes on. The counter
    // may overflow freely, since its range is a multiple of 4.
    if (++s_pointer.preDraws % HOVER_EVERY)
        return;
    if (s_pointer.over) {
        const unsigned agent = AvPickAgent(PickMask(), s_camera.pointer);
        // While a button is held or the hover is forced, moved stays set, so the move takes effect
        // at the first pick after that ends.
        if (s_pointer.moved && !s_pointer.held && !s_pointer.hoverForced) {
            AvSetHoverAgent(agent);
            s_pointer.moved = false;
        }
    }
    // The cursor follows the hover agent, not the picked one, so an agent hovered by selection or
    // by another window shapes it too.
    SetCursor(view, GmViewCursorKindOf(AvGetHoverAgent()));
}

// Walking, agents and the hint count advance by the smoothed time, mission progress by the raw
// time. An observer has no character to walk, so that step is skipped.
void GmViewCameraTick (float smoothed, float raw) {
    if (!Observing())
        WalkUpdate(smoothed);
    if (GmViewIsAgentViewRunning())
        AvUpdate(smoothed);
    MissionCliAdvanceProgress(raw);
    GmViewLowerHintCount(smoothed);
}

void GmViewGetCamera (MathVec3 * position, MathVec3 * target, float * fov) {
    // Settled here as well because a caller may ask before a frame has updated the camera. All
    // three out pointers must be valid; they are written without a test.
    SettleCamera();
    *position = s_camera.position;
    *target = s_camera.target;
    *fov = s_camera.fov;
}

bool GmViewCameraKey (FrameId view, const FrameMsgKey & key, bool down) {
    const uint32_t command = key.code;
    bool handled = false;
    // Releases skip the cinematic and world map tests below, so a key pressed before either began
    // still ends its look-behind, free look or walking.
    if (!down) {
        if (MissionCliIsGameMaster() && GmViewDeveloperKeyUp(view, command))
            return true;
        (void)GmViewHighlightKeyUp(command);
        if (command == CMD_NO_INTERACT)
            GmViewSetNoInteract(false);
        if (command == CMD_LOOK_BEHIND)
            GmCamSetReverseView(false);
        else if (command == CMD_FREE_LOOK)
            GmCamSetFreeLook(false);
        if (GmCamGetRequest(CAM_REQUEST_FLY))
            GmCamFlyKeyUp(command, &handled);
        // Walking is told of the release even in fly mode, since the key may have gone down before
        // flying began.
        if (!Observing())
            WalkKeyUp(command, &handled);
        return true;
    }
    // From here on the first taker wins: developer keys, the fly camera, the start menu, the map
    // key, walking, then the view's own commands. A cinematic or the full map swallows whatever is
    // left at its point in that order.
    if (GmViewDeveloperKey(view, command, key.modifiers))
        return true;
    if (GmCamGetRequest(CAM_REQUEST_FLY)) {
        GmCamFlyKeyDown(command, &handled);
        if (handled)
            return true;
    }
    if (CineCliIsPlaying())
        return true;
    if (GmViewRunStartMenuKey(view, command))
        return true;
    // Handled ahead of the full map test, so the key that opens the map can close it again.
    if (command == CMD_WORLD_MAP) {
        GmViewToggleWorldMap(view);
        return true;
    }
    if (GmViewIsWorldMapFull())
        return true;
    if (!Observing() && !GmCamGetRequest(CAM_REQUEST_FLY)) {
        WalkKeyDown(command, &handled);
        if (handled) {
            GmViewCloseNpcDialogs(view);
            return true;
        }
    }
    switch (command) {
        case CMD_LOOK_BEHIND:
            GmCamSetReverseView(true);
            return true;
        case CMD_FREE_LOOK:
            GmCamSetFreeLook(true);
            return true;
        case CMD_NO_INTERACT:
            GmViewSetNoInteract(true);
            return true;
        case CMD_ZOOM_IN:
            // The same amount as one notch of the wheel.
            GmCamWheel(1.0f);
            return true;
        case CMD_ZOOM_OUT:
            GmCamWheel(-1.0f);
            return true;
        default:
            return GmViewCommandKey(view, command, key.modifiers);
    }
}

void GmViewCameraMouse (FrameId view, uint32_t msgId, const FrameMsgMouse & mouse) {
    const bool observing = Observing();
    switch (msgId) {
        case FRAME_MSG_MOUSE_DOWN: {
            if (InputBlocked())
                return;
            const uint32_t held = mouse.buttonState;
            // Mouse look starts with the first of the two buttons. With the right one pressed
            // while the middle is already down, held has both bits and this is skipped.
            if ((mouse.button == BUTTON_RIGHT && !(held & HELD_MIDDLE)) || (mouse.button == BUTTON_MIDDLE && !(held & HELD_RIGHT))) {
                s_camera.mouseLook = true;
                GmCamSetRequest(CAM_REQUEST_MOUSE_LOOK, true);
                // Only a button the frame system holds down can be captured.
                if (FrameIsButtonDown(mouse.button))
                    FrameCaptureMouse(mouse.button);
            }
            s_pointer.held = held;
            // The state includes the button just pressed, so this means left alone. Left together
            // with right or middle, such as 0x3, starts walking by mouse instead, whichever went
            // down last.
            if (mouse.button == BUTTON_LEFT && held == HELD_LEFT) {
                LeftClick(view, mouse, observing);
            } else if (!observing && (held & HELD_LEFT) && (held & (HELD_RIGHT | HELD_MIDDLE))) {
                GmViewCloseNpcDialogs(view);
                WalkBeginMouseWalk();
            }
            if (!observing)
                WalkSetButtons(ButtonMask(held), true);
            return;
        }
        case FRAME_MSG_MOUSE_MOVE:
            // A move message at an unchanged position does not count as movement, so it leaves a
            // hover agent chosen by selection alone.
            if (!s_pointer.over || mouse.x != s_camera.pointer.x || mouse.y != s_camera.pointer.y)
                s_pointer.moved = true;
            s_pointer.over = true;
            s_pointer.held = mouse.buttonState;
            s_camera.pointer = { mouse.x, mouse.y };
            if (!observing)
                WalkPointerMoved({ mouse.x, mouse.y });
            return;
        case FRAME_MSG_MOUSE_UP: {
            if (mouse.button == BUTTON_LEFT && !observing)
                WalkEndMouseWalk();
            if ((mouse.button == BUTTON_RIGHT || mouse.button == BUTTON_MIDDLE) && s_camera.mouseLook) {
                s_camera.mouseLook = false;
                GmCamSetRequest(CAM_REQUEST_MOUSE_LOOK, false);
            }
            const uint32_t held = mouse.buttonState;
            s_pointer.held = held;
            if (!observing)
                WalkSetButtons(ButtonMask(held), false);
            return;
        }
        case FRAME_MSG_MOUSE_DELTA:
            if (s_camera.mouseLook && !InputBlocked())
                GmCamMouseMove(ButtonMask(mouse.buttonState), { mouse.x, mouse.y });
            return;
        case FRAME_MSG_WHEEL:
            // The wheel's amount arrives in the button field as an unsigned number, 120 to a
            // notch. The signed cast restores its direction: 0xffffff88 is -120 and gives -1.0.
            if (!InputBlocked())
                GmCamWheel((float)(int32_t)mouse.button / 120.0f);
            return;
        default:
            return;
    }
}
