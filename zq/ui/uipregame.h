// The pre-game scene: the Game frame's child behind the login screen and
// the character selection. It creates its state children, keeps a slot a
// character of the account, answers the state query and relays its
// children's notifications to the Game frame.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/math.h"
#include "engine/frame/frame.h"
#include "engine/gr/grlight.h"
#include "engine/model/mdlapi.h"

#include <cstdint>

// The colour behind the screens (ARGB).
constexpr uint32_t UI_PREGAME_BACKDROP = 0xff18223a;

// Its state children.
constexpr int32_t UI_PREGAME_CHILD_LOGIN = 0;
constexpr int32_t UI_PREGAME_CHILD_SELECT = 1;
constexpr int32_t UI_PREGAME_CHILD_CREATE_PAGE = 2;
constexpr int32_t UI_PREGAME_CHILD_DNSTAT = 3;

// Private messages (of those the Game frame sends). Back from creation
// (msg: a non-zero word when a character was made, which goes to the
// selection).
constexpr uint32_t UI_PREGAME_MSG_BACK = 70;
constexpr uint32_t UI_PREGAME_MSG_START_CREATION = 71;
// The creation model on the stage (made in the creation slot, or the first
// slot without a character, when creation starts; gone when it ends): its
// appearance word (msg), an equipment slot's item (msg: UiPregameEquip *;
// not dressed yet), and whether it is the selected model (msg: the shown
// flag). Left unanswered while the stage holds no creation model.
constexpr uint32_t UI_PREGAME_MSG_SET_CREATE_APPEARANCE = 74;
constexpr uint32_t UI_PREGAME_MSG_SET_CREATE_EQUIP = 75;
constexpr uint32_t UI_PREGAME_MSG_SHOW_CREATE_MODEL = 76;
struct UiPregameEquip {
    uint32_t itemId;
    uint32_t equipSlot;
};
// result: two floats, the vertical screen range (-1 to 1) of the creation
// model's top from its smallest to its largest height (from the camera's
// targets); (0, 0) while the stage holds no creation model or it has no
// heights yet.
constexpr uint32_t UI_PREGAME_MSG_GET_CREATE_RANGE = 73;
constexpr uint32_t UI_PREGAME_MSG_GET_CREATE_SLOT = 77; // result: uint32_t, the creation model's slot, -1 none
constexpr uint32_t UI_PREGAME_MSG_GET_STATE = 78; // result: uint32_t
// The creation model's height (result: float), 0 without one or while
// both its framing heights are 0.
constexpr uint32_t UI_PREGAME_MSG_GET_CREATE_HEIGHT = 72;
// The login screen's pre-fill (msg: UiPregamePrefill *): the login dialog
// logs in with the password. Only while the login screen is up.
constexpr uint32_t UI_PREGAME_MSG_PREFILL = 79;
struct UiPregamePrefill {
    uint32_t first;
    const wchar_t * password;
    uint32_t third;
};
static_assert(sizeof(UiPregamePrefill) == 12);
constexpr uint32_t UI_PREGAME_MSG_LOGGED_IN = 80;
constexpr uint32_t UI_PREGAME_MSG_SET_CAMERA_MODE = 81; // msg: the mode (below UI_PREGAME_CAMERA_MODES) as a word
constexpr uint32_t UI_PREGAME_MSG_SHOW_STATE = 83; // msg: shown flag

// Notifications to the Game frame.
constexpr uint32_t UI_PREGAME_NOTIFY_LOGIN_RELAY = 6;
constexpr uint32_t UI_PREGAME_NOTIFY_EDIT_ACCOUNT = 7;
constexpr uint32_t UI_PREGAME_NOTIFY_LOGIN_OTHER = 9;
constexpr uint32_t UI_PREGAME_NOTIFY_SELECT_OTHER = 10;
constexpr uint32_t UI_PREGAME_NOTIFY_LOGGED_IN = 11; // param: the login screen's value
constexpr uint32_t UI_PREGAME_NOTIFY_PLAY = 12; // param: the play record
constexpr uint32_t UI_PREGAME_NOTIFY_SELECT_RELAY = 13;
constexpr uint32_t UI_PREGAME_NOTIFY_CREATE = 14; // value: the PvP/PvE choice

// Interface messages.
constexpr uint32_t UI_MSG_PREGAME_LEAVE = 0x1000009b; // {flag, reason}
constexpr uint32_t UI_MSG_PREGAME_CHAR_SELECT = 0x10000142;
constexpr uint32_t UI_MSG_PREGAME_LOGGED_OUT = 0x10000143;
constexpr uint32_t UI_MSG_PREGAME_TO_LOGIN = 0x10000171;

// The create parameter: non-null shows the login screen, null goes
// straight to the character selection.
int32_t UiPregameProc (const FrameMsgHdr & hdr, void * msg, void * result);

class UiCharModel;

// The slots the scene keeps (a name each, empty for an empty slot), for
// tests and the stage.
unsigned UiPregameGetSlotCount ();
const wchar_t * UiPregameGetSlotName (unsigned slot);
// The slot's preview (the character's, or the one being made), null none.
const UiCharModel * UiPregameGetSlotModel (unsigned slot);
int32_t UiPregameGetSelectedSlot ();

// The stage's camera: springs (smoothing 1 s) for pitch, the look-at
// offset (forward, height), distance, field of view and yaw about the
// stage spot, aimed by four modes. Mode 0 turns by itself at 0.01 rad/s
// and takes no input; mode 1 turns by drags with the right button held;
// modes 2 and 3 also pitch, and zoom by drags with the middle button held
// (85 to 250, at once). z points down.
constexpr uint32_t UI_PREGAME_CAMERA_MODES = 4;
// The buttons a drag holds (the frame's button state, a bit per button).
constexpr uint32_t UI_PREGAME_HELD_MIDDLE = 2;
constexpr uint32_t UI_PREGAME_HELD_RIGHT = 4;
struct UiPregameCamera {
    uint32_t mode;
    MathSpring1 pitch;
    MathSpring2 focus;
    MathSpring1 distance;
    MathSpring1 fov;
    MathSpring1 yaw;
    float height, frame1, frame2; // the framed model's height and framing heights
    MathVec3 spot;
};
// What framing needs: the scene frame's size (a frame without a size
// frames as if square), the command line's old field of view, and the
// framed model's measurement when there is one.
struct UiPregameFraming {
    float width, height;
    bool oldFov;
    bool measured;
    float height3d, frame1, frame2;
};
void UiPregameCameraInit (UiPregameCamera * camera);
// The eye and the look-at point from the springs' targets or values.
void PregameCameraPosition (const UiPregameCamera & camera, bool useTargets, MathVec3 * eye, MathVec3 * lookAt);
// Stores the mode, sets its targets and frames the camera.
void PregameSetCameraMode (UiPregameCamera * camera, uint32_t mode, const UiPregameFraming & framing);
// The look-at offset's target that frames the model: mode 0 looks past
// it; the others fit its height into the view's span at the spot. A
// model measured with both framing heights 0 counts as 70 units tall.
void PregameFrameCamera (UiPregameCamera * camera, const UiPregameFraming & framing);
// The projection the scene's frame draws with (as FrameSetPerspective for
// the frame's size: the field of view taken as the diagonal one of a 4:3
// screen and made the vertical one, unless framing.oldFov), for the
// framing and the heights on the screen.
void UiPregameSetPerspective (float fov, const UiPregameFraming & framing);
// The turn of mode 0 and the springs' step.
void UiPregameCameraStep (UiPregameCamera * camera, float dt);
void PregameZoom (UiPregameCamera * camera, float delta);
// A drag of the mouse: Shift turns (yaw, wrapped to -pi..pi) and pitches
// (clamped), Ctrl zooms.
void UiPregameCameraDrag (UiPregameCamera * camera, float dx, float dy, uint32_t heldButtons);
// The wheel zooms, except in UI state 6 and in mode 0.
void UiPregameCameraWheel (UiPregameCamera * camera, float delta, uint32_t uiState);
// The scene's camera, for tests; null without a scene.
const UiPregameCamera * UiPregameGetCamera ();

// The stage: nine scenery models from fixed files, a main light and a
// light zone of two for the characters, fog, post-processing and a wind
// for cloth. A model whose file is missing or refused draws nothing; the
// scene shows its backdrop until a model of the stage is ready.
constexpr unsigned UI_PREGAME_STAGE_MODELS = 9;
constexpr unsigned UI_PREGAME_MODEL_STAGE = 0;
constexpr unsigned UI_PREGAME_MODEL_SELECTION = 1;
constexpr unsigned UI_PREGAME_MODEL_SCENERY_BASIC = 2;
constexpr unsigned UI_PREGAME_MODEL_SCENERY_CAPABLE = 3;
constexpr unsigned UI_PREGAME_MODEL_RENDER_TARGET = 4;
constexpr unsigned UI_PREGAME_MODEL_PLATFORM = 5;
constexpr unsigned UI_PREGAME_MODEL_SKY = 6;
constexpr unsigned UI_PREGAME_MODEL_SCENERY_C = 7;
constexpr unsigned UI_PREGAME_MODEL_SCENERY_D = 8;
constexpr FileId UI_PREGAME_STAGE_FILES[UI_PREGAME_STAGE_MODELS] = { 0x497CF, 0x49810, 0x49734, 0x49733, 0x37FF0, 0x28219, 0x4980D, 0x497D8, 0x497E2 };
// The attachment keys of the character's spot on the stage and of the
// selection model's place on a character.
constexpr uint32_t UI_PREGAME_SPOT_KEY = 36543;
constexpr uint32_t UI_PREGAME_MARKER_KEY = 39456;
constexpr uint32_t UI_PREGAME_CLEAR_COLOR = 0xff111523;
struct UiPregameStage {
    HGrLight mainLight = nullptr;
    HGrTexture boundTarget = nullptr; // the post-processing target the render-target model shows
    HModel models[UI_PREGAME_STAGE_MODELS] = {};
    float windClock = 0;
    MathVec3 spot = {}, facing = {};
    TArray<HGrModel> mainList{ 64 };
    TArray<HGrModel> secondaryList{ 64 };
    HGrLightZone zone = nullptr;
    HGrLight zoneLights[2] = {};
    MathVec3 eye = {}, lookAt = {};
};
// Makes the models, lights, post-processing base values and fog, and
// puts the camera's spot on the stage's.
void UiPregameStageBuild (UiPregameStage * stage, UiPregameCamera * camera);
void UiPregameStageClose (UiPregameStage * stage);
// Whether a model of the stage has its file.
bool UiPregameStageReady (const UiPregameStage & stage);
// The main light's colours and direction, set again each frame.
void UiPregameStageResetLight (const UiPregameStage & stage);
// The selection model at the character's marker point.
void PregamePlaceMarker (UiPregameStage * stage, UiCharModel * model);
// The characters' lights: the zone bound to their graphics models.
void UiPregameStageLightModels (const UiPregameStage & stage, unsigned count, const HGrModel models[]);
// The scenery variant of devices with the capability bit 0x10000 (device
// metric 19) and a shader quality (metric 9) of at least 2.
bool UiPregameStageCapableDevice ();
// The frame's draw lists (sky apart): the stage, scenery C and D and the
// device's variant, and with a selected character that has a model the
// platform, the selection model and the character; the render-target
// model in the second list once a target is bound.
void UiPregameStageCollect (UiPregameStage * stage, float seconds, UiCharModel * selected, bool capable);
// A frame of the stage from the camera's values: the wind, the listener
// and the draw through post-processing. selected: the shown character,
// or null.
void UiPregameStageRender (UiPregameStage * stage, const UiPregameCamera & camera, FrameId frame, float seconds, UiCharModel * selected);
// The draw itself, from the eye and look-at point the step put in the
// stage: perspective, the render target, the view, the draw lists, the sky
// and post-processing.
void PregameRender (UiPregameStage * stage, const UiPregameCamera & camera, FrameId frame, float seconds, UiCharModel * selected);
// The vertical screen range (-1 to 1) of the heights above the spot
// from the camera's targets, smallest first.
void PregameProjectCreationModel (const UiPregameCamera & camera, const UiPregameFraming & framing, const float heights[2], float range[2]);
// The scene's stage, for tests; null without a scene.
const UiPregameStage * UiPregameGetStage ();
// True while a pre-game scene is up: it moves the model clock each frame.
bool UiPregameIsUp ();
