// The character doll: a character as a lit, animated 3D model inside a
// window, built from an appearance word and nine equipped items with their
// dyes (or shown from a ready model), framing a body part with a smoothly
// moving camera, turned and zoomed by the mouse, over an optional coloured
// background. And the agent doll, which drives a character doll from an
// agent's appearance and equipment.
#pragma once

#include "engine/frame/frame.h"
#include "engine/model/mdlapi.h"
#include "zq/composite/composite.h"

#include "base/rtl/math.h"

#include <cstdint>

// Frame styles of the character doll.
constexpr uint32_t DOLL_STYLE_BACKGROUND = 0x1000;
constexpr uint32_t DOLL_STYLE_COMPOSITE_FLAG = 0x2000; // passed to the composite
constexpr uint32_t DOLL_STYLE_SCALED = 0x4000; // height 72, close camera distance 34
constexpr uint32_t DOLL_STYLE_BACKGROUND_ALT = 0x8000;
constexpr uint32_t DOLL_STYLE_HIGH_DETAIL = 0x10000; // composite detail 7 instead of 6
constexpr uint32_t DOLL_STYLE_NO_EQUIP = 0x20000; // equipment changes are ignored

// Private messages of the character doll (the agent doll's start at
// DOLL_MSG_EX).
constexpr uint32_t GM_DOLL_MSG_HOLD = 70; // const float * seconds
constexpr uint32_t GM_DOLL_MSG_SET_APPEARANCE = 71; // msg: the word
constexpr uint32_t GM_DOLL_MSG_SET_COLOR = 72; // const uint32_t[2] {ARGB, now}
constexpr uint32_t GM_DOLL_MSG_SET_PART_MASK = 73; // msg: the composite's components left out (0: none)
constexpr uint32_t GM_DOLL_MSG_SET_MODEL = 74; // const GmDollModel * or null
constexpr uint32_t GM_DOLL_MSG_SET_MODEL_ALT = 75; // as 74, an alternative form
constexpr uint32_t GM_DOLL_MSG_EQUIP = 76; // const uint32_t[3] {item, slot, dye}
constexpr uint32_t GM_DOLL_MSG_SET_MOUSE = 77; // const uint32_t[3] {enabled, own cursor, preset}
constexpr uint32_t GM_DOLL_MSG_SET_OPACITY = 78; // const float * 0..1
constexpr uint32_t GM_DOLL_MSG_SET_APPEARANCE_RECORD = 79; // const uint8_t[28] or null
constexpr uint32_t GM_DOLL_MSG_SET_APPEARANCE_ID = 80; // msg: the id
constexpr uint32_t GM_DOLL_MSG_SET_FLAGS = 81; // const uint32_t[2] {mask, value}
constexpr uint32_t GM_DOLL_MSG_SET_PRESET = 82; // const uint32_t[2] {preset, now}
constexpr uint32_t GM_DOLL_MSG_ANIMATE = 83; // const uint32_t[3] {animation, a, b}
constexpr uint32_t DOLL_MSG_EX = 84;

// Notifications to the parent.
constexpr uint32_t GM_DOLL_NOTIFY_PRESS = 6; // value: the button
constexpr uint32_t GM_DOLL_NOTIFY_HOVER = 7;

// Message 74's record: a composite (the doll keeps a handle of its own
// and shows its model) or, without one, a ready model (likewise kept).
struct GmDollModel {
    HComposite composite;
    HModel model;
};

constexpr unsigned DOLL_SLOTS = 9;
constexpr unsigned DOLL_APPEARANCE_RECORD_BYTES = 28;
// Alternative-form flags (message 81).
constexpr uint32_t DOLL_FLAG_APPEARANCE = 0x1;
constexpr uint32_t DOLL_FLAG_SLOT_4 = 0x2;
constexpr uint32_t DOLL_FLAG_SLOT_7 = 0x4;
constexpr uint32_t DOLL_FLAG_SLOT_8 = 0x8;

// Framing presets; DOLL_PRESET_FREE is the free camera.
constexpr unsigned DOLL_PRESETS = 14;
constexpr unsigned DOLL_PRESET_FREE = 14;
// The portrait: the head, its field of view from the model's breadth.
constexpr unsigned DOLL_PRESET_PORTRAIT = 3;
struct GmDollPreset {
    uint32_t part; // the model's attachment key
    float heightOffset;
    float fov; // radians; infinite: computed from the part's size
    float angle;
    bool faceCamera;
};
const GmDollPreset & GmDollGetPreset (unsigned preset);

// The field of view of the whole body, the doll's first framing.
constexpr float DOLL_FOV_WIDE = 0.9075712f;
constexpr float DOLL_EYE_DISTANCE = 110;
constexpr float DOLL_FAR_PLANE = 250;

// A preset's field of view: its own, or for a computed one
// 2 atan(0.7 size / 110), at least 10 degrees.
float GmDollPresetFov (const GmDollPreset & preset, float partSize);
// The camera target and field of view of a preset, blended toward the
// whole body (0: the preset's close framing, 1: the whole body).
struct GmDollFraming {
    MathVec3 target;
    float fov;
};
GmDollFraming GmDollFrame (const GmDollPreset & preset, const MathVec3 & partPosition, float partSize, float blend, bool scaled);

// A critically damped spring toward its goal, with smoothing time
// smoothing seconds.
struct GmDollSpring {
    float value;
    float goal;
    float velocity;
    float smoothing;
};
void GmDollSpringStep (GmDollSpring * spring, float seconds);

// What a doll shows, for its owners' checks; false when the frame is no
// doll.
struct GmDollState {
    unsigned preset;
    unsigned pendingPreset; // DOLL_PRESET_FREE: none
    bool loaded;
    bool mouseEnabled;
    uint32_t appearance;
    uint32_t partMask; // the components left out
    uint32_t flags;
    uint32_t items[DOLL_SLOTS];
    uint32_t dyes[DOLL_SLOTS];
    float blend; // the framing blend's goal, 0..1
    GmDollSpring fov, angle, height, blendSpring;
    MathVec3 target;
    uint32_t color; // the background's shown colour
    float opacity;
    float hold;
    HModel model;
};
bool GmDollGetState (FrameId doll, GmDollState * state);

int32_t GmDollProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The agent doll. Frame styles: AGENT_DOLL_STYLE_BACKGROUND_CHILD adds the
// background child, AGENT_DOLL_STYLE_ENABLE_BACKGROUND gives the doll the
// character doll's background, AGENT_DOLL_STYLE_TOOLTIP a tooltip of the
// agent's name.
constexpr uint32_t AGENT_DOLL_STYLE_ENABLE_BACKGROUND = 0x1000;
constexpr uint32_t AGENT_DOLL_STYLE_BACKGROUND_CHILD = 0x2000;
constexpr uint32_t AGENT_DOLL_STYLE_TOOLTIP = 0x4000;
// The decoration overlay's frames round the doll: hovered and chosen.
constexpr uint32_t AGENT_DOLL_ART_HOVERED = 257163;
constexpr uint32_t AGENT_DOLL_ART_CHOSEN = 265544;
constexpr int32_t AGENT_DOLL_CHILD_BACKGROUND = 0;
constexpr int32_t AGENT_DOLL_CHILD_DOLL = 1;
constexpr int32_t AGENT_DOLL_CHILD_OVERLAY = 2;

constexpr uint32_t AGENT_DOLL_MSG_SET_AGENT = 84; // msg: the agent
constexpr uint32_t AGENT_DOLL_MSG_SET_BACKGROUND = 85; // const uint32_t[2] {ARGB, now}
constexpr uint32_t AGENT_DOLL_MSG_SET_OVERLAY_SELECTED = 86; // msg: on
constexpr uint32_t AGENT_DOLL_MSG_SET_OVERLAY_CHOSEN = 87; // msg: on
constexpr uint32_t AGENT_DOLL_MSG_SET_MOUSE = 88; // as GM_DOLL_MSG_SET_MOUSE
constexpr uint32_t AGENT_DOLL_MSG_SET_APPEARANCE_RECORD = 89; // const uint8_t[28] or null
constexpr uint32_t AGENT_DOLL_MSG_SET_PRESET = 90; // const uint32_t[2] {preset, now}
// Notifications to the parent: the doll was pressed (value: the button),
// hovered.
constexpr uint32_t AGENT_DOLL_NOTIFY_PRESS = 8;
constexpr uint32_t AGENT_DOLL_NOTIFY_HOVER = 9;
// The drop answers of message 40.
constexpr uint32_t AGENT_DOLL_DROP_GOLD = 5;
constexpr uint32_t AGENT_DOLL_DROP_ITEM = 6;
// Broadcast when an item is dropped on an agent doll: {item, agent}.
constexpr uint32_t UI_MSG_AGENT_DOLL_ITEM_DROPPED = 0x10000500;

// The flags of the controlled character's doll from its display word by
// map kind (0 outpost, 1 game map); forced: the mission flags show the
// head and cape forms; recordStored: a stored appearance record.
uint32_t GmAgentDollFlags (uint32_t displayWord, unsigned mapKind, uint32_t missionFlags, bool recordStored);

int32_t GmAgentDollProc (const FrameMsgHdr & hdr, void * msg, void * result);

// Dresses a character doll in the composite entry of another player's
// character (its display record's appearance word, then the entry's
// composite ids); false, nothing sent, for an agent without one.
bool GmAgentDollSendCompositeEntry (FrameId doll, unsigned agent);
