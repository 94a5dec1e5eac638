// The character doll.
#include "zq/ui/game/gmdoll.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"
#include "engine/model/model.h"
#include "zq/char/cli/charappear.h"
#include "zq/item/cli/itemcli.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Marks a preset whose field of view is worked out from the size of the framed part. Infinity
// can't clash with a real angle, and GmDollPresetFov tests for it with isinf.
constexpr float COMPUTED = std::numeric_limits<float>::infinity();

// Columns start with the model part to centre on, the angle in degrees off the front, the field of
// view in radians and the height offset. The index is the preset number that callers send, so rows
// must keep their order.
const GmDollPreset s_dollPresets[DOLL_PRESETS] = {
    { 36543, 8.7f, 0.22f, 0, false },
    { 36543, -13.5f, 0.51f, 0, true },
    { 39456, -9.5f, 0.53f, 0, false },
    { 39456, 0.1f, COMPUTED, 0, false },
    { 39456, 0, 0.09f, 0, false },
    { 39456, 0.1f, 0.18f, -27.7f, false },
    { 2393036, 34, 0.9075712f, 0, false },
    { 1595533979, 3.7f, 0.42f, 0, false },
    { 154318968, 3.7f, 0.42f, 0, false },
    { 36543, 0, 0.33f, 0, false },
    { 36543, -20, 0.5f, 0, false },
    { 39456, 0, 0.22f, 0, false },
    { 154313745, 12, 0.4f, 0, false },
    { 154318968, 0, 0.25f, 0, false },
};

// Colours are packed with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; Lights
// ignores the top byte. Angles are in radians and are added to the viewing angle when drawing.
struct LightRow {
    uint32_t color1;
    float intensity1;
    uint32_t color2;
    float intensity2;
    float angle1;
    float angle2;
};
const LightRow s_lights[2] = {
    { 0xffd1a486, 0.347f, 0xff626270, 1.0f, 0.253866f, 0.507732f },
    { 0xff7dcdff, 0.323232f, 0, 0, 0, 0 },
};

constexpr float PI = 3.14159265f;
// Ten degrees in radians, the floor for computed fields of view.
constexpr float MIN_FOV = 0.17453294f;
constexpr float SMOOTHING = 0.25f;
constexpr float BLEND_SMOOTHING = 0.5f;
constexpr float CLOSE_DISTANCE = 40.12f;
constexpr float CLOSE_DISTANCE_SCALED = 34;
constexpr float SCALED_HEIGHT = 72;
constexpr float NEAR_EYE_FACTOR = 0.99254614f;
constexpr float NEAR_EYE_DROP = 13.405627f;
constexpr float TURN_PER_UNIT = 0.002f;
constexpr float BLEND_PER_UNIT = 0.001f * 2;
constexpr uint32_t MOUSE_FREE = 17;
constexpr uint32_t MOUSE_FREE_ENABLED = 21;
constexpr uint32_t MOUSE_PRESET = 51;
constexpr uint32_t MOUSE_PRESET_ENABLED = 55;
constexpr uint32_t MOUSE_ALL = 0x3f;
// Animation ids from this one on are no animations.
constexpr uint32_t ANIMATION_LIMIT = 3803;
// The appearance word's groups whose change restarts the idle animation.
constexpr unsigned GROUP_BODY = 3;
constexpr unsigned GROUP_FACE = 5;
constexpr uint32_t DEFAULT_APPEARANCE_GROUP = 3;

// One doll's state, owned by its frame through hdr.param from Create to Destroy. What callers
// asked for (items, dyes, appearance, part mask, opacity) is kept apart from the model handles, so
// Build can make the player again after the handles have been dropped.
struct Doll {
    FrameId m_frame = 0;
    HComposite m_compositeBasic = nullptr;
    HCompositePlayer m_compositePlayer = nullptr;
    HModel m_model = nullptr;
    bool m_alternative = false;
    uint32_t m_items[DOLL_SLOTS] = {};
    uint32_t m_dyes[DOLL_SLOTS] = {};
    bool m_hasRecord = false;
    uint8_t m_record[DOLL_APPEARANCE_RECORD_BYTES] = {};
    uint32_t m_appearanceId = 0;
    // Tells an appearance word of 0 from no word at all; without a word, Build packs a default
    // one.
    bool m_hasAppearance = false;
    uint32_t m_appearance = 0;
    uint32_t m_partMask = 0; // the parts left out
    unsigned m_preset = DOLL_PRESET_FREE;
    // A preset asked for before the model was ready. Step applies it once loading ends;
    // DOLL_PRESET_FREE means none is waiting.
    unsigned m_pendingPreset = DOLL_PRESET_FREE;
    // The wanted zoom from 0 (close on the preset's part) to 1 (whole figure). m_blendSpring eases
    // towards it, and drawing uses the spring's value.
    float m_blend = 0;
    GmDollSpring m_fov = {};
    GmDollSpring m_blendSpring = {};
    GmDollSpring m_angle = {};
    GmDollSpring m_height = {};
    GmDollSpring m_target[3] = {};
    HGrLightZone m_zone = nullptr;
    HGrLight m_lights[2] = {};
    GmDollSpring m_color[4] = {};
    float m_opacity = 1;
    // Seconds for which the animation stays frozen; PreDraw counts them down.
    float m_hold = 0;
    float m_seconds = 0; // the animation's time to the next draw
    // Set by Step when the model reports ready and cleared by ReleaseModel. Until then attach
    // points and bounds are not asked for, and presets wait.
    bool m_loaded = false;
    bool m_mouseEnabled = true;
    uint32_t m_flags = 0;
    TArray<HGrModel> m_drawn{ 32 };
};

// Every live doll, for GmDollGetState.
TArray<Doll *> s_dolls{ 16 };

// Gives null before Create has stored the doll and after Destroy has cleared the slot, so handlers
// must check it.
Doll * Get (const FrameMsgHdr & hdr) {
    return hdr.param ? static_cast<Doll *>(*hdr.param) : nullptr;
}

// Some messages carry their value in the pointer itself. For those a null msg is the value 0, not
// a missing argument, and it must not be dereferenced.
uint32_t WordOf (const void * msg) {
    return (uint32_t) reinterpret_cast<uintptr_t>(msg);
}

// Starts a spring at rest with value and goal equal, so nothing moves until a goal changes.
void SetSpring (GmDollSpring * s, float value, float smoothing) {
    *s = { value, value, 0, smoothing };
}

// Packs the eased channels into one word, with channel 0 in the top byte. Each is clamped to
// 0..255 before the cast and rounded to nearest: 127.6 becomes 128, -3 becomes 0.
uint32_t ShownColor (const Doll & d) {
    uint32_t color = 0;
    for (unsigned c = 0; c < 4; ++c) {
        const float v = d.m_color[c].value;
        const uint32_t byte = v <= 0 ? 0 : v >= 255 ? 255
                                                    : (uint32_t)(v + 0.5f);
        color |= byte << (24 - 8 * c);
    }
    return color;
}

// Models.

void ReleaseModel (Doll & d) {
    HandleCloseSafe(d.m_model);
    HandleCloseSafe(d.m_compositeBasic);
    HandleCloseSafe(d.m_compositePlayer);
    d.m_model = nullptr;
    d.m_compositeBasic = nullptr;
    d.m_compositePlayer = nullptr;
    d.m_loaded = false;
    d.m_alternative = false;
    d.m_drawn.ArraySetCount(0);
}

// Maps 0..1 to 0..255 with rounding, so 0.5 gives 128. The setting belongs to the model, so it has
// to be sent again whenever a new model is put in place.
void ApplyOpacity (Doll & d) {
    if (d.m_model)
        ModelSetAlpha(d.m_model, (uint32_t)(d.m_opacity * 255 + 0.5f));
}

bool AltSlot (const Doll & d, unsigned slot) {
    return (slot == 4 && (d.m_flags & DOLL_FLAG_SLOT_4)) || (slot == 7 && (d.m_flags & DOLL_FLAG_SLOT_7)) || (slot == 8 && (d.m_flags & DOLL_FLAG_SLOT_8));
}

// The slot's item goes to the composite; without one the slot waits for
// it (the build applies every slot).
void ApplySlot (Doll & d, unsigned slot) {
    // At most one composite is set at a time: Build fills the player one, ShowModel the basic one.
    // A doll showing a bare model has neither, and its items just stay stored.
    const void * composite = d.m_compositePlayer ? static_cast<const void *>(d.m_compositePlayer) : static_cast<const void *>(d.m_compositeBasic);
    if (!composite)
        return;
    uint32_t item = d.m_items[slot];
    if (item && !ItemCliValidate(item))
        item = 0;
    // A slot switched off by its flag is shown empty while m_items keeps the item, so clearing the
    // flag and applying the slot again brings it back.
    if (item && AltSlot(d, slot))
        item = 0;
    CompositeSetSlotItem(composite, slot, item, d.m_dyes[slot]);
}

// The stored record wins over the id alone, and with neither the tabard is cleared. Basic
// composites are left as they are.
void ApplyAppearance (Doll & d) {
    if (!d.m_compositePlayer)
        return;
    if (d.m_hasRecord) {
        // The record is a byte array, so its first 28 bytes are copied into aligned words instead
        // of being read through a cast pointer.
        uint32_t cape[7];
        std::memcpy(cape, d.m_record, sizeof(cape));
        CompositeSetTabard(d.m_compositePlayer, cape, d.m_appearanceId);
    } else if (d.m_appearanceId)
        CompositeSetTeamColor(d.m_compositePlayer, d.m_appearanceId);
    else
        CompositeSetTabard(d.m_compositePlayer, nullptr, 0);
}

// The mask names the components left out: the composite shows the rest.
void ApplyPartMask (Doll & d) {
    if (d.m_compositePlayer)
        CompositeSetMasks(d.m_compositePlayer, ~d.m_partMask & 0xffff, d.m_partMask & 0xffff, 0, 0);
}

// Brings models of different heights to one size in dolls with the scaled style. A model 90 high
// gets 72 / 90 = 0.8, one 60 high gets 1.2; a height of 0 is skipped to avoid dividing by it.
void ScaleModel (Doll & d) {
    if (!d.m_model || !FrameTestStyles(d.m_frame, DOLL_STYLE_SCALED))
        return;
    float radius = 0, top = 0, bottom = 0;
    ModelGetAxisBounds(d.m_model, 0, &radius, &top, &bottom);
    const float height = std::fabs(top - bottom);
    if (height > 0)
        ModelSetScale(d.m_model, SCALED_HEIGHT / height);
}

// Makes a player model from the stored state. The new composite knows none of the earlier
// settings, so appearance, part mask, slots, scale and opacity are all sent again here; a new
// setting that must survive a rebuild has to be added too.
void Build (Doll & d) {
    if (d.m_compositeBasic || d.m_compositePlayer || d.m_model)
        ReleaseModel(d);
    const unsigned detail = FrameTestStyles(d.m_frame, DOLL_STYLE_HIGH_DETAIL) ? 7 : 6;
    const uint32_t flags = FrameTestStyles(d.m_frame, DOLL_STYLE_COMPOSITE_FLAG) ? DOLL_STYLE_COMPOSITE_FLAG : 0;
    const uint32_t appearance = d.m_hasAppearance ? d.m_appearance : CharCliAppearancePack(DEFAULT_APPEARANCE_GROUP, 1);
    const MathVec3 origin = {};
    float scale = 1;
    d.m_compositePlayer = CompositeCreatePlayer(flags, detail, appearance, &origin, &d.m_model, &scale);
    // Creation can fail after filling in the model handle, so that is closed as well. The doll is
    // then empty and draws no model.
    if (!d.m_compositePlayer) {
        HandleCloseSafe(d.m_model);
        d.m_model = nullptr;
        return;
    }
    ApplyAppearance(d);
    ApplyPartMask(d);
    for (unsigned slot = 0; slot < DOLL_SLOTS; ++slot)
        ApplySlot(d, slot);
    ScaleModel(d);
    ApplyOpacity(d);
}

// Shows the caller's composite or model in place of the built player; a null record goes back to
// the player. m_compositePlayer stays null for a caller's model, which makes the appearance and
// part mask calls do nothing on it.
void ShowModel (Doll & d, const GmDollModel * record, bool alternative) {
    ReleaseModel(d);
    if (!record) {
        Build(d);
        return;
    }
    if (record->composite) {
        // The doll takes its own reference, because ReleaseModel will close this handle later.
        d.m_compositeBasic = HandleDuplicateAs(record->composite);
        d.m_model = CompositeGetModel(record->composite);
        for (unsigned slot = 0; slot < DOLL_SLOTS; ++slot)
            ApplySlot(d, slot);
    } else if (record->model)
        d.m_model = HandleDuplicateAs(record->model);
    d.m_alternative = alternative && d.m_model;
    ScaleModel(d);
    ApplyOpacity(d);
}

// Framing.

bool PartOf (const Doll & d, uint32_t part, MathVec3 * position, float * size) {
    *position = { 0, 0, FrameTestStyles(d.m_frame, DOLL_STYLE_SCALED) ? -CLOSE_DISTANCE_SCALED : -CLOSE_DISTANCE };
    *size = 0;
    if (!d.m_model || !d.m_loaded)
        return false;
    // The size about the part is the model's breadth (its bounding
    // cylinder's radius), not its height: the view is centred on the part,
    // and one 1.4 heights tall shows the body as a small figure below the
    // part with as much empty space above it.
    float radius = 0, top = 0, bottom = 0;
    ModelGetAxisBounds(d.m_model, 0, &radius, &top, &bottom);
    *size = std::fabs(radius);
    TArray<MathVec3> points;
    ModelGetAttachPoints(d.m_model, part, &points, nullptr);
    if (!points.Count())
        return false;
    *position = points[0];
    return true;
}

// Sets the goals for the current preset from the part's present position, so the view follows a
// part that moves with the animation. With now the springs jump to those goals. A doll without a
// preset keeps its last goals.
void Reframe (Doll & d, bool now) {
    if (d.m_preset >= DOLL_PRESETS)
        return;
    const GmDollPreset & p = s_dollPresets[d.m_preset];
    MathVec3 part;
    float size;
    // The result can be ignored: PartOf fills both outputs even when it fails, with a point on the
    // figure's axis and, for a model that isn't ready, size 0.
    PartOf(d, p.part, &part, &size);
    // Takes the eased blend, not m_blend, so target and field of view move in step with the eye
    // position in Render.
    const GmDollFraming f = GmDollFrame(p, part, size, d.m_blendSpring.value, FrameTestStyles(d.m_frame, DOLL_STYLE_SCALED) != 0);
    d.m_fov.goal = f.fov;
    const float target[3] = { f.target.x, f.target.y, f.target.z };
    for (unsigned i = 0; i < 3; ++i)
        d.m_target[i].goal = target[i];
    if (now) {
        d.m_fov.value = d.m_fov.goal;
        d.m_fov.velocity = 0;
        d.m_angle.value = d.m_angle.goal;
        d.m_angle.velocity = 0;
        for (GmDollSpring & s : d.m_target) {
            s.value = s.goal;
            s.velocity = 0;
        }
    }
}

void ApplyPreset (Doll & d, unsigned preset, bool now) {
    d.m_preset = preset;
    // A quarter turn is the front view. A preset angle of 8.7 gives 98.7 degrees, about 1.723
    // radians. This replaces whatever turn the mouse had added.
    d.m_angle.goal = PI / 2 + s_dollPresets[preset].angle * PI / 180;
    // The blend must jump before Reframe runs, since Reframe computes its goals from the blend
    // spring's value.
    if (now) {
        d.m_blendSpring.value = d.m_blendSpring.goal = d.m_blend;
        d.m_blendSpring.velocity = 0;
    }
    Reframe(d, now);
}

// Handles a preset request by load state. Free framing takes effect at once and cancels a waiting
// preset; another preset waits for the model, and then Step applies it with a jump whatever now
// was.
void ChoosePreset (Doll & d, unsigned preset, bool now) {
    if (preset > DOLL_PRESET_FREE) {
        LogMsg(2, "Doll: framing preset %u refused", preset);
        return;
    }
    if (preset == DOLL_PRESET_FREE) {
        d.m_preset = preset;
        d.m_pendingPreset = DOLL_PRESET_FREE;
        return;
    }
    if (!d.m_loaded) {
        d.m_pendingPreset = preset;
        return;
    }
    // Asking again for the current preset changes nothing, which keeps the turn the user has made
    // with the mouse.
    if (preset == d.m_preset && !now)
        return;
    d.m_pendingPreset = DOLL_PRESET_FREE;
    ApplyPreset(d, preset, now);
}

void SetBlend (Doll & d, float blend) {
    d.m_blend = blend < 0 ? 0 : blend > 1 ? 1
                                          : blend;
    d.m_blendSpring.goal = d.m_blend;
}

// Per frame.

void Step (Doll & d, float seconds) {
    GmDollSpringStep(&d.m_fov, seconds);
    GmDollSpringStep(&d.m_blendSpring, seconds);
    GmDollSpringStep(&d.m_angle, seconds);
    GmDollSpringStep(&d.m_height, seconds);
    for (GmDollSpring & s : d.m_target)
        GmDollSpringStep(&s, seconds);
    const uint32_t before = ShownColor(d);
    for (GmDollSpring & s : d.m_color)
        GmDollSpringStep(&s, seconds);
    // Compares the rounded colour, so a spring creeping by less than a visible step causes no
    // redraw.
    if (ShownColor(d) != before)
        FrameInvalidate(d.m_frame);
    if (d.m_model && !d.m_loaded && ModelIsReady(d.m_model)) {
        d.m_loaded = true;
        if (d.m_pendingPreset < DOLL_PRESETS) {
            // The request is cleared before it is applied, so it takes effect once. The jump
            // spares the user a camera move from the fallback framing as the model appears.
            const unsigned pending = d.m_pendingPreset;
            d.m_pendingPreset = DOLL_PRESET_FREE;
            ApplyPreset(d, pending, true);
        }
    }
    Reframe(d, false);
}

// Creates the doll's two directional lights in a zone of their own and leaves them disabled;
// Render enables them just around its model draw. Row 0's first colour 0xffd1a486 splits into 209,
// 164, 134, at intensity 0.347 * 1.5 = 0.5205.
void Lights (Doll & d) {
    d.m_zone = GrLightZoneCreate(GR_LIGHTZONE_NO_DEFAULT);
    for (unsigned i = 0; i < 2; ++i) {
        const LightRow & row = s_lights[i];
        const uint8_t c1[3] = { (uint8_t)(row.color1 >> 16), (uint8_t)(row.color1 >> 8), (uint8_t)row.color1 };
        const uint8_t c2[3] = { (uint8_t)(row.color2 >> 16), (uint8_t)(row.color2 >> 8), (uint8_t)row.color2 };
        d.m_lights[i] = GrLightCreateInZone(d.m_zone, GR_LIGHT_DIRECTIONAL, c1, row.intensity1 * 1.5f);
        GrLightSetSecondaryColor(d.m_lights[i], c2, row.intensity2);
        GrLightDisable(d.m_lights[i]);
    }
}

void PreDraw (Doll & d, float seconds) {
    Step(d, seconds);
    d.m_seconds = d.m_hold > 0 ? 0 : seconds;
    if (d.m_hold > 0)
        d.m_hold = d.m_hold > seconds ? d.m_hold - seconds : 0;
}

// The background fills the doll's viewport before the model draws.
void DrawBackground (const Doll & d) {
    if (!FrameTestStyles(d.m_frame, DOLL_STYLE_BACKGROUND))
        return;
    const uint32_t color = ShownColor(d);
    // The colour's own alpha times the doll's opacity. The clear can't blend, so the channels are
    // darkened by it and written opaque: a channel of 200 at alpha 0.5 becomes 100.
    const float alpha = (float)(color >> 24) / 255 * d.m_opacity;
    if (alpha <= 0)
        return;
    uint32_t shaded = 0xff000000;
    for (unsigned shift = 0; shift < 24; shift += 8)
        shaded |= (uint32_t)((float)((color >> shift) & 0xff) * alpha + 0.5f) << shift;
    GrDeviceClear(nullptr, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &shaded);
}

void Render (Doll & d) {
    DrawBackground(d);
    if (!d.m_model)
        return;
    const MathVec3 target = { d.m_target[0].value, d.m_target[1].value, d.m_target[2].value + d.m_height.value };
    const MathVec3 dir = { std::cos(d.m_angle.value), std::sin(d.m_angle.value), 0 };
    const float b = d.m_blendSpring.value;
    // Up is negative z, so adding the drop puts the close eye below its target, looking slightly
    // up. The far eye is level with the target, and the blend slides between the two.
    const MathVec3 nearEye = { target.x + dir.x * DOLL_EYE_DISTANCE * NEAR_EYE_FACTOR, target.y + dir.y * DOLL_EYE_DISTANCE * NEAR_EYE_FACTOR, target.z + NEAR_EYE_DROP };
    const MathVec3 farEye = { target.x + dir.x * DOLL_EYE_DISTANCE, target.y + dir.y * DOLL_EYE_DISTANCE, target.z };
    const MathVec3 eye = { nearEye.x + (farEye.x - nearEye.x) * b, nearEye.y + (farEye.y - nearEye.y) * b, nearEye.z + (farEye.z - nearEye.z) * b };
    for (unsigned i = 0; i < 2; ++i) {
        if (!d.m_lights[i])
            continue;
        // The lights are tied to the viewing angle, so the shading stays put on screen while the
        // doll turns.
        const float a = d.m_angle.value + PI + s_lights[i].angle1;
        GrLightSetDirection(d.m_lights[i], { std::cos(a), std::sin(a), 0.5f }, false);
    }
    // Both matrices are pushed here and popped in reverse order at the end. An early return
    // between the two would leave the doll's camera on the stacks for whatever draws next.
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, { 0, 0, -1 });
    FrameSetPerspective(d.m_frame, d.m_fov.value > 0 ? d.m_fov.value : DOLL_FOV_WIDE, DOLL_FAR_PLANE, 0);
    ModelSetView(eye.x, eye.y, eye.z, target.x - eye.x, target.y - eye.y, target.z - eye.z);
    d.m_drawn.ArraySetCount(0);
    ModelUpdate(d.m_model, d.m_seconds, &d.m_drawn, 0);
    // The time is used up, so a second render without a pre-draw between them doesn't advance the
    // animation twice.
    d.m_seconds = 0;
    const unsigned count = d.m_drawn.Count();
    if (count) {
        GrModelBindTransforms(count, d.m_drawn.Ptr());
        GrModelSetLightZone(count, d.m_drawn.Ptr(), d.m_zone);
        const uint32_t black = 0;
        // Clears depth but not colour, so what is already on screen stays behind the doll and
        // can't hide it.
        GrDeviceClear(nullptr, GR_CLEAR_DEPTH, &black);
        for (HGrLight light : d.m_lights)
            if (light)
                GrLightEnable(light);
        GrDevicePushFog(nullptr);
        GrDeviceSetFog(nullptr, &black, 0, 0);
        GrDeviceSetHaze(nullptr, 0, 0);
        GrDeviceRenderModels(nullptr, count, d.m_drawn.Ptr(), 0);
        GrDevicePopFog(nullptr);
        for (HGrLight light : d.m_lights)
            if (light)
                GrLightDisable(light);
    }
    GrTransformPop(GR_TRANSFORM_VIEW);
    GrTransformPop(GR_TRANSFORM_PROJECTION);
}

// Mouse.

void SetMouse (Doll & d, const uint32_t * record) {
    d.m_mouseEnabled = record[0] != 0;
    const unsigned preset = record[2];
    const bool free = preset >= DOLL_PRESET_FREE;
    const uint32_t flags = free ? (d.m_mouseEnabled ? MOUSE_FREE_ENABLED : MOUSE_FREE) : (d.m_mouseEnabled ? MOUSE_PRESET_ENABLED : MOUSE_PRESET);
    // Set and cleared bits complement each other within the six mouse bits, so no bit survives
    // from the mode before. For MOUSE_FREE_ENABLED, 0x15 is set and 0x2a cleared.
    FrameSetMouseFlags(d.m_frame, flags, MOUSE_ALL & ~flags);
    if (record[1]) {
        wchar_t path[FILE_ID_PATH_CHARS];
        FileMakeIdPath(record[1], path);
        FrameSetCursorImage(d.m_frame, path, { 16, 16 });
    } else
        FrameClearCursor(d.m_frame);
    ChoosePreset(d, free ? DOLL_PRESET_FREE : preset, false);
}

void OnMouse (Doll & d, uint32_t msgId, const FrameMsgMouse & m) {
    switch (msgId) {
        case FRAME_MSG_MOUSE_DOWN:
            if (!d.m_mouseEnabled || m.button > 2)
                return;
            // Capture is taken just while the button is still held; the parent hears of the press
            // either way.
            if (FrameIsButtonDown(m.button))
                FrameCaptureMouse(m.button);
            FrameNotifyParent(d.m_frame, GM_DOLL_NOTIFY_PRESS, m.button, nullptr);
            return;
        case FRAME_MSG_MOUSE_DELTA:
            if (!d.m_mouseEnabled)
                return;
            // Moves the goal, not the value, so the turn is eased. 100 units to the right take off
            // 0.2 radians; modifier bit 2 blocks the turn but not the zoom below.
            if (!(m.modifiers & 2))
                d.m_angle.goal += -m.x * TURN_PER_UNIT;
            if (d.m_preset != DOLL_PRESET_FREE)
                SetBlend(d, d.m_blend + m.y * BLEND_PER_UNIT);
            return;
        case FRAME_MSG_WHEEL:
            // The wheel amount arrives in the button field and is signed, hence the cast before it
            // becomes a float. A value of 120 adds 0.24 to the blend, which is then clamped to
            // 0..1.
            if (d.m_mouseEnabled)
                SetBlend(d, d.m_blend + (float)(int32_t)m.button * BLEND_PER_UNIT);
            return;
        default:
            return;
    }
}

// Messages.

void Create (const FrameMsgHdr & hdr) {
    ASSERT(!Get(hdr));
    Doll * d = new (ALLOC(sizeof(Doll))) Doll();
    *hdr.param = d;
    d->m_frame = hdr.frameId;
    s_dolls.ArrayAdd(d);
    // Every spring needs a smoothing above 0, or GmDollSpringStep leaves it where it is.
    SetSpring(&d->m_fov, DOLL_FOV_WIDE, SMOOTHING);
    SetSpring(&d->m_angle, PI / 2, SMOOTHING);
    SetSpring(&d->m_height, 0, SMOOTHING);
    SetSpring(&d->m_blendSpring, 0, BLEND_SMOOTHING);
    const float target[3] = { 0, 0, -CLOSE_DISTANCE_SCALED };
    for (unsigned i = 0; i < 3; ++i)
        SetSpring(&d->m_target[i], target[i], SMOOTHING);
    for (GmDollSpring & c : d->m_color)
        SetSpring(&c, 0, SMOOTHING);
    Lights(*d);
    FrameSetMouseFlags(hdr.frameId, MOUSE_FREE_ENABLED, MOUSE_ALL & ~MOUSE_FREE_ENABLED);
    FrameSubscribe(hdr.frameId, FRAME_MSG_PRE_DRAW);
}

void Destroy (const FrameMsgHdr & hdr) {
    Doll * d = Get(hdr);
    if (!d)
        return;
    ReleaseModel(*d);
    // The doll must leave the list before it is freed, because GmDollGetState reads every entry.
    // The loop stops right after the removal, so a changed order does no harm.
    for (unsigned i = 0; i < s_dolls.Count(); ++i) {
        if (s_dolls[i] == d) {
            s_dolls.ArrayRemoveAtFast(i);
            break;
        }
    }
    for (HGrLight light : d->m_lights)
        HandleCloseSafe(light);
    HandleCloseSafe(d->m_zone);
    // Matches the placement new in Create: the destructor is run by hand, then the memory goes
    // back.
    d->~Doll();
    FREE(d);
    *hdr.param = nullptr;
}

// Stores the word first, because Build reads it. An existing player is changed in place; if there
// is none, or the composite refuses the change, a new player is built, which also replaces a model
// set through ShowModel.
void SetAppearance (Doll & d, uint32_t word) {
    const uint32_t before = d.m_appearance;
    const bool had = d.m_hasAppearance;
    d.m_appearance = word;
    d.m_hasAppearance = true;
    FrameSetUserData(d.m_frame, word);
    if (!d.m_compositePlayer) {
        Build(d);
        return;
    }
    float scale = 1;
    if (!CompositeSetAppearance(d.m_compositePlayer, word, &scale)) {
        Build(d);
        return;
    }
    ScaleModel(d);
    // Sequence 0 is restarted and the camera jumps when group 5 differs while group 3 is the same,
    // on a loaded doll that already had a word.
    if (had && d.m_loaded && CharCliAppearanceUnpack(GROUP_BODY, before) == CharCliAppearanceUnpack(GROUP_BODY, word) && CharCliAppearanceUnpack(GROUP_FACE, before) != CharCliAppearanceUnpack(GROUP_FACE, word)) {
        ModelPlaySequence(d.m_model, 0, 0);
        Reframe(d, true);
    }
}

// A doll without the background style keeps the colour and draws none:
// the stylist and dye windows colour dolls of either kind.
void SetColor (Doll & d, const uint32_t * record) {
    for (unsigned c = 0; c < 4; ++c) {
        // The top byte goes to channel 0, so 0x80ff0000 sets the goals 128, 255, 0, 0. A nonzero
        // second word skips the easing.
        d.m_color[c].goal = (float)((record[0] >> (24 - 8 * c)) & 0xff);
        if (record[1]) {
            d.m_color[c].value = d.m_color[c].goal;
            d.m_color[c].velocity = 0;
        }
    }
    FrameInvalidate(d.m_frame);
}

// The record is item, slot, dye. Both values are stored even without a composite, and Build
// applies them later; an item that fails validation is stored as 0, which empties the slot.
void Equip (Doll & d, const uint32_t * record) {
    if (FrameTestStyles(d.m_frame, DOLL_STYLE_NO_EQUIP))
        return;
    const uint32_t slot = record[1];
    // Callers pass the item client's slot count for "none".
    if (slot >= DOLL_SLOTS)
        return;
    d.m_items[slot] = record[0] && ItemCliValidate(record[0]) ? record[0] : 0;
    d.m_dyes[slot] = record[2];
    ApplySlot(d, slot);
}

void SetFlags (Doll & d, uint32_t mask, uint32_t value) {
    // Changes are found before the flags are overwritten. With flags 1, mask 3 and value 2,
    // changed is 3 and the flags become 2; bits outside the mask stay as they were.
    const uint32_t changed = (d.m_flags ^ value) & mask;
    d.m_flags = (d.m_flags & ~mask) | (value & mask & 0xf);
    if (changed & DOLL_FLAG_APPEARANCE)
        ApplyAppearance(d);
    if (changed & DOLL_FLAG_SLOT_4)
        ApplySlot(d, 4);
    if (changed & DOLL_FLAG_SLOT_7)
        ApplySlot(d, 7);
    if (changed & DOLL_FLAG_SLOT_8)
        ApplySlot(d, 8);
}

void Animate (Doll & d, const uint32_t * record) {
    if (record[0] >= ANIMATION_LIMIT || !d.m_model)
        return;
    ModelPlaySequence(d.m_model, record[0], record[1] | record[2]);
}

// Messages that carry a pointer skip a null one, except where null has a meaning: for the two
// model messages it brings back the built player, and for the appearance record it drops the
// stored one.
int32_t Private (Doll & d, uint32_t msgId, void * msg) {
    const auto * words = static_cast<const uint32_t *>(msg);
    switch (msgId) {
        case GM_DOLL_MSG_HOLD:
            if (msg)
                d.m_hold = *static_cast<const float *>(msg);
            break;
        case GM_DOLL_MSG_SET_APPEARANCE:
            SetAppearance(d, WordOf(msg));
            break;
        case GM_DOLL_MSG_SET_COLOR:
            if (words)
                SetColor(d, words);
            break;
        case GM_DOLL_MSG_SET_PART_MASK:
            if (WordOf(msg) != d.m_partMask) {
                d.m_partMask = WordOf(msg);
                ApplyPartMask(d);
            }
            break;
        case GM_DOLL_MSG_SET_MODEL:
        case GM_DOLL_MSG_SET_MODEL_ALT:
            ShowModel(d, static_cast<const GmDollModel *>(msg), msgId == GM_DOLL_MSG_SET_MODEL_ALT);
            break;
        case GM_DOLL_MSG_EQUIP:
            if (words)
                Equip(d, words);
            break;
        case GM_DOLL_MSG_SET_MOUSE:
            if (words)
                SetMouse(d, words);
            break;
        case GM_DOLL_MSG_SET_OPACITY:
            if (msg) {
                const float o = *static_cast<const float *>(msg);
                d.m_opacity = o < 0 ? 0 : o > 1 ? 1
                                                : o;
                ApplyOpacity(d);
                FrameInvalidate(d.m_frame);
            }
            break;
        case GM_DOLL_MSG_SET_APPEARANCE_RECORD:
            d.m_hasRecord = msg != nullptr;
            if (msg)
                std::memcpy(d.m_record, msg, DOLL_APPEARANCE_RECORD_BYTES);
            ApplyAppearance(d);
            break;
        case GM_DOLL_MSG_SET_APPEARANCE_ID:
            d.m_appearanceId = WordOf(msg);
            ApplyAppearance(d);
            break;
        case GM_DOLL_MSG_SET_FLAGS:
            if (words)
                SetFlags(d, words[0], words[1]);
            break;
        case GM_DOLL_MSG_SET_PRESET:
            if (words)
                ChoosePreset(d, words[0], words[1] != 0);
            break;
        case GM_DOLL_MSG_ANIMATE:
            if (words)
                Animate(d, words);
            break;
        default:
            break;
    }
    return 0;
}

} // namespace

const GmDollPreset & GmDollGetPreset (unsigned preset) {
    ASSERT(preset < DOLL_PRESETS);
    return s_dollPresets[preset];
}

// Fixed values are returned as they are, even those below MIN_FOV such as 0.09. A computed one
// makes the view 1.4 part sizes tall at the eye distance; size 0 would give 0 and is raised to
// MIN_FOV.
float GmDollPresetFov (const GmDollPreset & preset, float partSize) {
    if (!std::isinf(preset.fov))
        return preset.fov;
    const float fov = 2 * std::atan(0.7f * partSize / DOLL_EYE_DISTANCE);
    return fov < MIN_FOV ? MIN_FOV : fov;
}

// Blends from the part (0) to the whole figure (1), target and field of view alike. With a part at
// z -60, no offset, an unscaled doll and blend 0.5, the target z is halfway to -40.12, which is
// -50.06.
GmDollFraming GmDollFrame (const GmDollPreset & preset, const MathVec3 & partPosition, float partSize, float blend, bool scaled) {
    const float b = blend < 0 ? 0 : blend > 1 ? 1
                                              : blend;
    // As up is negative z, a negative offset lowers the target: -27.7 moves z from -60 to -32.3.
    const MathVec3 close = { partPosition.x, partPosition.y, partPosition.z - preset.heightOffset };
    const MathVec3 whole = { 0, 0, scaled ? -CLOSE_DISTANCE_SCALED : -CLOSE_DISTANCE };
    GmDollFraming f;
    f.target = { close.x + (whole.x - close.x) * b, close.y + (whole.y - close.y) * b, close.z + (whole.z - close.z) * b };
    const float fov = GmDollPresetFov(preset, partSize);
    f.fov = fov + (DOLL_FOV_WIDE - fov) * b;
    return f;
}

// A critically damped spring that stays stable for long steps, since k, a series for exp(-x),
// shrinks as dt grows. Smoothing 0.25 and dt 0.1 give omega 8, x 0.8 and k about 0.453; a value of
// 1 at rest with goal 0 moves to about 0.816, with velocity about -2.90.
void GmDollSpringStep (GmDollSpring * s, float dt) {
    if (dt <= 0 || s->smoothing <= 0)
        return;
    const float omega = 2 / s->smoothing;
    const float x = omega * dt;
    const float k = 1 / (1 + x + x * x / 2 + x * x * x / 6);
    const float d = s->value - s->goal;
    const float step = dt * (s->velocity + omega * d);
    s->value = s->goal + (d + step) * k;
    s->velocity = (s->velocity - omega * step) * k;
}

// Looks the doll up by frame id and leaves state untouched when there is none.
bool GmDollGetState (FrameId doll, GmDollState * state) {
    Doll * d = nullptr;
    for (Doll * candidate : s_dolls)
        if (candidate->m_frame == doll)
            d = candidate;
    if (!d)
        return false;
    *state = {};
    state->preset = d->m_preset;
    state->pendingPreset = d->m_pendingPreset;
    state->loaded = d->m_loaded;
    state->mouseEnabled = d->m_mouseEnabled;
    state->appearance = d->m_appearance;
    state->partMask = d->m_partMask;
    state->flags = d->m_flags;
    std::memcpy(state->items, d->m_items, sizeof(state->items));
    std::memcpy(state->dyes, d->m_dyes, sizeof(state->dyes));
    state->blend = d->m_blend;
    state->fov = d->m_fov;
    state->angle = d->m_angle;
    state->height = d->m_height;
    state->blendSpring = d->m_blendSpring;
    state->target = { d->m_target[0].value, d->m_target[1].value, d->m_target[2].value };
    state->color = ShownColor(*d);
    state->opacity = d->m_opacity;
    state->hold = d->m_hold;
    // A plain copy of the handle with no reference added, so the caller must not close it.
    state->model = d->m_model;
    return true;
}

int32_t GmDollProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Read before the switch, so it is null during creation and points to freed memory once
    // Destroy has run; code after the switch must not use it.
    Doll * d = Get(hdr);
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->style |= FRAME_STYLE_VIEW;
            break;
        case FRAME_MSG_CREATE:
            Create(hdr);
            break;
        case FRAME_MSG_DESTROY:
            Destroy(hdr);
            break;
        case FRAME_MSG_PRE_DRAW:
            if (d && msg)
                PreDraw(*d, static_cast<const FrameMsgPreDraw *>(msg)->renderSeconds);
            return 0;
        case FRAME_MSG_RENDER:
            if (d)
                Render(*d);
            return 0;
        case FRAME_MSG_MOUSE_OVER:
            if (d)
                FrameNotifyParent(hdr.frameId, GM_DOLL_NOTIFY_HOVER, 0, nullptr);
            break;
        case FRAME_MSG_MOUSE_DOWN:
        case FRAME_MSG_MOUSE_DELTA:
        case FRAME_MSG_WHEEL:
            if (d && msg) {
                OnMouse(*d, hdr.msgId, *static_cast<const FrameMsgMouse *>(msg));
                return 0;
            }
            break;
        default:
            if (hdr.msgId >= FRAME_MSG_EX && hdr.msgId < DOLL_MSG_EX)
                return d ? Private(*d, hdr.msgId, msg) : 0;
            // Messages of this range are answered with 0 here and don't reach the default handler.
            if (hdr.msgId >= DOLL_MSG_EX && hdr.msgId < FRAME_MSG_INTERFACE)
                return 0;
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
