// The game's action, mission and stat looks over the engine progress bar:
// fills laid from strip art, fades between arts, pulses, colour blends,
// rate arrows, text, frames and highlight overlays.
#include "zq/ui/controls/uictl.h"

#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/img/img.h"
#include "zq/mission/cli/mcconst.h"

#include "base/rtl/handle.h"
#include "base/rtl/mem.h"

#include <bit>
#include <cmath>
#include <vector>

namespace {

// Gives the engine progress control three looks: action bars, mission markers and stat bars. Class
// init loads the art that frames share, and each frame keeps its own state in hdr.param from
// create to destroy. Setters store a value and invalidate the layers that show it; the draw
// message then releases the models of the invalid layers and builds them anew. Fades, pulses and
// colour blends run on ticks, which change alpha or colour on the models already there, so a layer
// is rebuilt at the end of a fade and not on every step.
constexpr unsigned LAYERS = 10;
constexpr uint32_t LAYER_FILL = 4;
constexpr uint32_t LAYER_SECOND_FILL = 5;
constexpr uint32_t LAYER_6 = 6;
constexpr uint32_t LAYER_8 = 8;
constexpr uint32_t LAYER_OVERLAY = 9;
// The new fill and the one fading out over it are rebuilt together when a fade starts or ends.
constexpr uint32_t FILL_LAYERS = (1u << LAYER_FILL) | (1u << LAYER_SECOND_FILL);
constexpr uint32_t MODEL_FLAGS = 6;
constexpr uint32_t ART_MODE = 7;
constexpr uint32_t ART_MODE_PULSE = 4;
constexpr uint32_t ART_FLAGS = 26;
constexpr uint32_t TEXTURE_FLAGS = 48;
constexpr uint32_t FLAT_FILLED = 0xffff00ff;
constexpr uint32_t FLAT_REST = 0xff800080;
constexpr uint32_t TEXT_COLOR = 0xfff0f0f0;
constexpr uint32_t TEXT_LAYOUT = FRAME_TEXT_CENTER | FRAME_TEXT_VCENTER | FRAME_TEXT_SINGLE_LINE;
constexpr uint32_t ACTION_TEXT_RENDER = 64;
constexpr uint32_t STAT_TEXT_RENDER = 16;
constexpr uint8_t FAINT_ALPHA = 60;
constexpr unsigned MAX_ARROWS = 32;
// One past the last skin, meaning no art: such a bar is drawn with the two flat colours.
constexpr unsigned ACTION_NONE = UI_CTL_PROGRESS_ACTION_SKINS;
constexpr unsigned FILL_NONE = UI_CTL_PROGRESS_FILLS;
// Pulses 0 and 1 are running ones with different art, so a test for less than this asks whether a
// pulse runs.
constexpr unsigned PULSE_IDLE = 2;
constexpr uint32_t WHITE = 0xffffffff;

// One fill art: the material of its image and where the image lies.
struct FillArt {
    HGrMaterial material = nullptr;
    UiCtlProgressFillSource source = {};
};

FillArt s_actionFills[UI_CTL_PROGRESS_ACTION_SKINS];
HFrameImageList s_actionList;
FillArt s_statFills[UI_CTL_PROGRESS_FILLS];
HFrameImageList s_statList;
// Entry i is the texture behind stat fill UI_CTL_PROGRESS_FILL_TEAM_HEALTH + i.
HGrTexture s_teamTextures[UI_CTL_PROGRESS_FILLS - UI_CTL_PROGRESS_FILL_TEAM_HEALTH];
FillArt s_baseFill;
FillArt s_markerFill;
HFrameImageList s_arrowList;
// Counts the classes using the list, not frames: the marker and stat classes each take one
// reference.
unsigned s_arrowRefs;
HGrMaterial s_flatFilled;
HGrMaterial s_flatRest;
unsigned s_flatRefs;

// Called from class init of the three looks. The first call creates the materials and the last
// FlatRelease closes them, so the classes may come and go in any order.
void FlatRef () {
    if (s_flatRefs++)
        return;
    s_flatFilled = GrMaterialCreateSolid(&FLAT_FILLED);
    s_flatRest = GrMaterialCreateSolid(&FLAT_REST);
}

void FlatRelease () {
    ASSERT(s_flatRefs);
    if (--s_flatRefs)
        return;
    HandleClose(s_flatFilled);
    HandleClose(s_flatRest);
    s_flatFilled = s_flatRest = nullptr;
}

// Paired with ArrowRelease like the flat materials, for the two looks that show arrows.
void ArrowRef () {
    if (s_arrowRefs++)
        return;
    ASSERT(!s_arrowList);
    s_arrowList = FrameImageListCreate(17, 7, 18, { 10, 16 }, { 32, 16 }, UiArtPath(UI_ART_PROGRESS_ARROWS).chars, 2);
}

void ArrowRelease () {
    ASSERT(s_arrowRefs);
    if (--s_arrowRefs)
        return;
    HandleCloseSafe(s_arrowList);
    s_arrowList = nullptr;
}

// Cuts the texture into a new image of the list and records where it lies.
FillArt ImageFill (HFrameImageList list, HGrTexture texture, float width, float height, float edgeStart, float edgeEnd) {
    FillArt art;
    const unsigned index = FrameImageListAllocImage(list);
    FrameImageListUpdateImage(list, index, texture, { 0, 0 }, 0, 0);
    MathVec2 dims = {}, pos = {};
    art.material = FrameImageListGetImage(list, index, &dims, &pos);
    // First the image's corners in the list's texture, then its size and the edge columns in
    // texels, which UiCtlProgressFillModel places one to a unit.
    art.source = { pos.x, pos.y, pos.x + dims.x, pos.y + dims.y, width, height, edgeStart, edgeEnd };
    return art;
}

FillArt FileFill (HFrameImageList list, uint32_t fileId, float width, float edgeStart, float edgeEnd) {
    HGrTexture texture = GrTextureCreateFromFile(UiArtPath(fileId).chars, TEXTURE_FLAGS);
    FillArt art = ImageFill(list, texture, width, 16, edgeStart, edgeEnd);
    HandleClose(texture);
    return art;
}

// The mission fills are materials of their own over the whole art.
FillArt MaterialFill (uint32_t fileId) {
    HGrTexture texture = GrTextureCreateFromFile(UiArtPath(fileId).chars, TEXTURE_FLAGS);
    const uint32_t texOp = 7, texFlags = 410;
    FillArt art;
    art.material = GrMaterialCreate(1, &texture, &texOp, &texFlags, nullptr, nullptr, 0x3e0, 0);
    // The image is the whole texture, so its coordinates run from 0 to 1. The edge ends before it
    // starts, a width of -1: an empty bar then shows the art from column 7 on and a full one up to
    // column 5.
    art.source = { 0, 0, 1, 1, 16, 16, 6, 5 };
    HandleClose(texture);
    return art;
}

// Resets the entry too, so that the next class init finds no material and its asserts hold.
void CloseFill (FillArt * art) {
    HandleCloseSafe(art->material);
    *art = {};
}

void StatFillsInit () {
    ASSERT(!s_statList);
    s_statList = FrameImageListCreateBlank(0, 7, 18, { 16, 16 });
    // The first nine arts have consecutive file ids; the tenth has an id of its own.
    for (unsigned i = 0; i < 10; ++i) {
        ASSERT(!s_statFills[i].material);
        s_statFills[i] = FileFill(s_statList, i < 9 ? UI_ART_PROGRESS_STAT_FILL + i : UI_ART_PROGRESS_STAT_FILL_LAST, 16, 5, 4);
        ASSERT(s_statFills[i].material);
    }
    HGrTexture art = GrTextureCreateFromFile(UiArtPath(UI_ART_PROGRESS_TEAM_HEALTH).chars, TEXTURE_FLAGS);
    for (unsigned i = 0; i < arrsize(s_teamTextures); ++i) {
        // Index 10 is team 7's, 10 + i team i's.
        HGrTexture texture = GrTextureCreateModifiable(GR_FORMAT_ARGB8888, { 16, 16 }, 0, 0);
        // A copy for each team, because the adjustment changes the texture it is given and the
        // next team needs the untouched art.
        GrTextureCopy(texture, { 0, 0 }, art, 0);
        UiArtAdjustForTeam(texture, i ? i : 7);
        s_teamTextures[i] = texture;
        const unsigned fill = UI_CTL_PROGRESS_FILL_TEAM_HEALTH + i;
        ASSERT(!s_statFills[fill].material);
        s_statFills[fill] = ImageFill(s_statList, texture, 16, 16, 5, 4);
        ASSERT(s_statFills[fill].material);
    }
    HandleClose(art);
}

void StatFillsTerm () {
    for (FillArt & art : s_statFills)
        CloseFill(&art);
    for (HGrTexture & texture : s_teamTextures) {
        HandleCloseSafe(texture);
        texture = nullptr;
    }
    HandleCloseSafe(s_statList);
    s_statList = nullptr;
}

// The models a look holds of each content layer, released when the layer
// is rebuilt.
struct Layers {
    // Indexed by content layer. The handles are owned here and are plain values to the vector, so
    // they have to go through Release.
    std::vector<HGrModel> m_models[LAYERS];

    // Bit n of the mask stands for layer n. The lists are cleared as well, so later alpha and
    // colour changes cannot reach a closed model.
    void Release (uint32_t mask) {
        for (unsigned layer = 0; layer < LAYERS; ++layer) {
            if (!(mask & (1u << layer)))
                continue;
            for (HGrModel model : m_models[layer])
                HandleClose(model);
            m_models[layer].clear();
        }
    }
    // Sets the alpha and does not multiply it: a later call for the same layer replaces the
    // earlier one.
    void Alpha (uint32_t mask, uint8_t alpha) {
        for (unsigned layer = 0; layer < LAYERS; ++layer)
            if (mask & (1u << layer))
                for (HGrModel model : m_models[layer])
                    GrModelSetAlpha(model, alpha);
    }
    void Color (unsigned layer, uint32_t color) {
        for (HGrModel model : m_models[layer])
            GrModelSetColor(model, &color);
    }
};

// Rounds and clamps: 0.25 gives 63.75, so 64.
uint8_t AlphaOf (float v) {
    return (uint8_t)MathMin(MathMax(MathRoundF(v * 255), 0.0f), 255.0f);
}

// Adds the fill of curr within max to the layer: the art's pieces, or the
// two flat quads without art. A vertical bar is laid turned and turned
// back.
void AddFill (FrameId frameId, const FillArt * art, const MathRect & rect, uint32_t curr, uint32_t max, uint32_t layer, Layers * layers) {
    // Turned in a copy, as the caller goes on using its rectangle for the other layers.
    MathRect r = rect;
    const bool vertical = CtlProgressRectIsVertical(r);
    if (vertical)
        CtlProgressRotateRect(&r);
    // Enough for both ways: at most three pieces with art, two quads without.
    HGrModel models[3] = {};
    unsigned count = 0;
    if (art && art->material) {
        UiCtlProgressFillPiece pieces[3];
        const unsigned n = UiCtlProgressFillModel(art->source, r, curr, max, pieces);
        const UiCtlProgressFillSource & s = art->source;
        for (unsigned i = 0; i < n; ++i) {
            const UiCtlProgressFillPiece & piece = pieces[i];
            // The texture width is the piece's span in u. It is 0 for the stretched end pieces,
            // which repeat one column.
            FrameAddMaterialContent(frameId, piece.rect, art->material, { piece.u1 - piece.u0, s.v1 - s.v0 }, { piece.u0, s.v0 }, layer, &models[count]);
            // The count moves on only when a model came back, so the array has no gaps for the
            // turning and storing below.
            if (models[count])
                GrModelSetLayer(models[count++], MODEL_FLAGS);
        }
    } else {
        // The same rule as for art: no maximum is empty, and a value past it is full. On a bar
        // from 0 to 200, 25 of 100 splits at 50.
        const float f = max ? MathMin((float)curr / (float)max, 1.0f) : 0.0f;
        const float split = r.x0 + (r.x1 - r.x0) * f;
        // An end of no width is left out, so an empty or full bar is a single quad.
        if (split > r.x0)
            FrameAddMaterialContent(frameId, { r.x0, r.y0, split, r.y1 }, s_flatFilled, { 1, 1 }, { 0, 0 }, layer, &models[count++]);
        if (r.x1 > split)
            FrameAddMaterialContent(frameId, { split, r.y0, r.x1, r.y1 }, s_flatRest, { 1, 1 }, { 0, 0 }, layer, &models[count++]);
    }
    if (vertical)
        CtlProgressRotateModels(count, models);
    // From here the layer owns the models and closes them when it is rebuilt.
    for (unsigned i = 0; i < count; ++i)
        layers->m_models[layer].push_back(models[i]);
}

void AddGrid (FrameId frameId, const MathRect & rect, uint32_t art, float borders, uint32_t artSize, uint32_t mode, uint32_t layer, Layers * layers) {
    const float b[4] = { borders, borders, borders, borders };
    HGrModel model = nullptr;
    FrameAddArtGridContent(frameId, rect, b, UiArtPath(art).chars, { artSize, artSize }, mode, ART_FLAGS, layer, &model);
    if (model)
        layers->m_models[layer].push_back(model);
}

void AddText (FrameId frameId, const wchar_t * text, const MathRect & rect, uint32_t render, uint32_t layer, Layers * layers) {
    const float r[4] = { rect.x0, rect.y0, rect.x1, rect.y1 };
    TArray<HGrModel> models;
    // The models are collected so that a look can change the alpha of its text like that of its
    // fills.
    FrameAddTextContent(frameId, text, -1, r, TEXT_LAYOUT, CTL_PROGRESS_TEXT_STYLE, render, { 0xf0, 0xf0, 0xf0, 0xff }, nullptr, &models, layer);
    for (unsigned i = 0; i < models.Count(); ++i)
        layers->m_models[layer].push_back(models[i]);
}

// The rate arrows of a count, keeping the text's width free.
void AddArrows (FrameId frameId, const MathRect & rect, int32_t arrows, float textWidth, uint32_t layer, Layers * layers) {
    if (!arrows || !s_arrowList)
        return;
    MathRect r = rect;
    const bool vertical = CtlProgressRectIsVertical(r);
    if (vertical)
        CtlProgressRotateRect(&r);
    const float height = FrameGetTextStyleHeight(CTL_PROGRESS_TEXT_STYLE);
    MathRect places[MAX_ARROWS];
    // Arrows are as high as the text, and 10 / 16 of that wide to keep the shape of the 10 by 16
    // image.
    const unsigned n = UiCtlProgressArrowRects(r, arrows, height, height * 10 / 16, textWidth, places, MAX_ARROWS);
    for (unsigned i = 0; i < n; ++i) {
        HGrModel model = nullptr;
        // The sign picks the image, 1 for a positive count and 0 for a negative one, as it picks
        // the side in UiCtlProgressArrowRects.
        FrameAddImageContent(frameId, places[i], s_arrowList, arrows > 0 ? 1 : 0, layer, &model);
        if (!model)
            continue;
        if (vertical)
            CtlProgressRotateModels(1, &model);
        layers->m_models[layer].push_back(model);
    }
}

// Text may be a little higher than the bar: a style height of 20 still fits a bar of 17.
bool TextFits (const MathRect & rect) {
    return 0.85f * FrameGetTextStyleHeight(CTL_PROGRESS_TEXT_STYLE) <= rect.y1 - rect.y0;
}

MathRect Lowered (const MathRect & r) {
    return { r.x0, r.y0 - 1, r.x1, r.y1 - 1 };
}

// Many messages carry a 32 bit word in the pointer itself. Signed values survive the trip: a count
// of -3 comes back as -3 once cast to int32_t.
uint32_t Parts (const void * msg) {
    return (uint32_t) reinterpret_cast<uintptr_t>(msg);
}

// T must be the type that Make stored for this class; the cast cannot check it.
template <class T>
T * Get (const FrameMsgHdr & hdr) {
    ASSERT(hdr.param && *hdr.param);
    return static_cast<T *>(*hdr.param);
}

// Makes the state object of a frame and hands it to the frame through hdr.param. T needs the
// members m_frame and, for Free, m_layers.
template <class T>
T * Make (const FrameMsgHdr & hdr) {
    ASSERT(hdr.param && !*hdr.param);
    T * look = new (ALLOCZERO(sizeof(T))) T();
    look->m_frame = hdr.frameId;
    *hdr.param = look;
    return look;
}

// Undoes Make. The models are closed first, since destroying the vectors would drop the handles
// without closing them.
template <class T>
void Free (const FrameMsgHdr & hdr) {
    T * look = Get<T>(hdr);
    look->m_layers.Release(~0u);
    look->~T();
    FREE(look);
    *hdr.param = nullptr;
}

// Takes the width offered and asks for the height of the text plus one unit above and below.
void Measure (FrameId frameId, void * msg) {
    const FrameMsgMeasure & measure = *static_cast<const FrameMsgMeasure *>(msg);
    *measure.size = { measure.width, FrameGetTextHeight(frameId) + 2 };
}

void Margins (void * result, float x, float y) {
    ASSERT(result);
    *static_cast<MathRect *>(result) = { x, y, x, y };
}

// ---------------------------------------------------------------------------
// Action look.

struct ActionLook {
    FrameId m_frame = 0;
    Layers m_layers;
    float m_opacity = 1;
    // Seconds left of the fade, counting down; 0 means no fade.
    float m_fadeTime = 0;
    // The skin that fades out over the new one.
    unsigned m_previousFill = ACTION_NONE;
    unsigned m_skin = ACTION_NONE;
    unsigned m_pulse = PULSE_IDLE;
    // Seconds since the pulse began, counting up, unlike the fade time.
    float m_pulseTime = 0;
    // The share of the opacity that the overlay shows, from 0 to 1.
    float m_pulseValue = 0;
};

// Sets the whole bar first and then the two layers that differ, so the order matters. Halfway
// through a fade at opacity 0.5 the old fill gets 0.5 * (1 - 0.5) = 0.25, alpha 64, while the new
// fill under it has 128.
void ActionAlphas (ActionLook * a) {
    a->m_layers.Alpha(~0u, AlphaOf(a->m_opacity));
    a->m_layers.Alpha(1u << LAYER_SECOND_FILL, AlphaOf(a->m_opacity * (1 - UiCtlProgressSmoothstep(a->m_fadeTime, UI_CTL_PROGRESS_ACTION_FADE_SECONDS))));
    a->m_layers.Alpha(1u << LAYER_OVERLAY, AlphaOf(a->m_opacity * a->m_pulseValue));
}

const FillArt * ActionFill (unsigned skin) {
    return skin < ACTION_NONE ? &s_actionFills[skin] : nullptr;
}

void ActionDraw (ActionLook * a, const CtlProgressDraw & draw) {
    const FrameId frameId = a->m_frame;
    const uint32_t mask = draw.update.invalidLayers;
    const MathRect & r = draw.update.rect;
    a->m_layers.Release(mask);
    if (mask & (1u << LAYER_FILL))
        AddFill(frameId, ActionFill(a->m_skin), r, draw.curr, draw.max, LAYER_FILL, &a->m_layers);
    // Lies over the new fill, which is opaque from the start, so the bar does not grow thin midway
    // through the fade.
    if ((mask & (1u << LAYER_SECOND_FILL)) && a->m_fadeTime > 0 && a->m_previousFill < ACTION_NONE)
        AddFill(frameId, ActionFill(a->m_previousFill), r, draw.curr, draw.max, LAYER_SECOND_FILL, &a->m_layers);
    if ((mask & (1u << LAYER_6)) && draw.text && !CtlProgressRectIsVertical(r) && TextFits(r))
        AddText(frameId, draw.text, Lowered(r), ACTION_TEXT_RENDER, LAYER_6, &a->m_layers);
    const MathRect around = { r.x0 - 3, r.y0 - 3, r.x1 + 4, r.y1 + 2 };
    if (mask & (1u << LAYER_8))
        AddGrid(frameId, around, UI_ART_PROGRESS_ACTION_FRAME, 16, 32, ART_MODE, LAYER_8, &a->m_layers);
    if ((mask & (1u << LAYER_OVERLAY)) && a->m_pulse < PULSE_IDLE)
        AddGrid(frameId, around, a->m_pulse ? UI_ART_PROGRESS_ACTION_PULSE_ALT : UI_ART_PROGRESS_ACTION_PULSE, 16, 32, ART_MODE_PULSE, LAYER_OVERLAY, &a->m_layers);
    // Models just built do not carry the current opacity yet.
    ActionAlphas(a);
}

// Drives the fade and the pulse, which share one tick subscription.
void ActionTick (ActionLook * a, float seconds) {
    const FrameId frameId = a->m_frame;
    if (a->m_fadeTime > 0) {
        // Held at 0, which makes the comparisons with 0 below exact.
        a->m_fadeTime = MathMax(a->m_fadeTime - seconds, 0.0f);
        // The old fill is at alpha 0 by now; rebuilding the layer lets go of its models.
        if (a->m_fadeTime == 0)
            FrameInvalidateLayers(frameId, FILL_LAYERS);
    }
    if (a->m_pulse < PULSE_IDLE) {
        a->m_pulseTime += seconds;
        const float rise = UI_CTL_PROGRESS_PULSE_RISE_SECONDS;
        if (a->m_pulseTime < rise) {
            // The time left goes in, so the value climbs from 0 to 1.
            a->m_pulseValue = UiCtlProgressSmoothstep(rise - a->m_pulseTime, rise);
        } else if (a->m_pulseTime < UI_CTL_PROGRESS_PULSE_SECONDS) {
            // The time passed goes in instead, which runs the same curve backwards from 1 to 0.
            a->m_pulseValue = UiCtlProgressSmoothstep(a->m_pulseTime - rise, UI_CTL_PROGRESS_PULSE_SECONDS - rise);
        } else {
            a->m_pulse = PULSE_IDLE;
            a->m_pulseValue = 0;
            FrameInvalidateLayers(frameId, 1u << LAYER_OVERLAY);
        }
    }
    // Both have to be done, or the end of one would freeze the other.
    if (a->m_fadeTime == 0 && a->m_pulse == PULSE_IDLE)
        FrameUnsubscribe(frameId, FRAME_MSG_TICK);
    ActionAlphas(a);
}

// A pulse sent while another runs replaces it and starts again from 0. The overlay is rebuilt, as
// the art may differ.
void ActionPulse (ActionLook * a, unsigned pulse) {
    a->m_pulse = pulse;
    a->m_pulseTime = 0;
    a->m_pulseValue = 0;
    FrameSubscribe(a->m_frame, FRAME_MSG_TICK);
    FrameInvalidateLayers(a->m_frame, 1u << LAYER_OVERLAY);
}

// ---------------------------------------------------------------------------
// Mission look.

struct ColorFade {
    // Seconds left; at 0 the blend gives m_to exactly.
    float m_time = 0;
    uint32_t m_from = WHITE;
    uint32_t m_to = WHITE;

    uint32_t Shown () const { return UiCtlProgressBlend(m_from, m_to, m_time, UI_CTL_PROGRESS_BLEND_SECONDS); }
    // Starts from the colour on show, so a change during a blend does not jump. Shown has to be
    // read before the target and the time are overwritten.
    void Start (uint32_t color) {
        m_from = Shown();
        m_to = color;
        m_time = UI_CTL_PROGRESS_BLEND_SECONDS;
    }
};

struct MarkerLook {
    FrameId m_frame = 0;
    Layers m_layers;
    // The amount is the number of arrows, the sign their direction.
    int32_t m_arrows = 0;
    ColorFade m_frameColor;
    ColorFade m_fillColor;
};

// Tints the base fill and the frame; the marker fill on the second layer keeps the colours of its
// art.
void MarkerRecolor (MarkerLook * m) {
    m->m_layers.Color(LAYER_FILL, m->m_fillColor.Shown());
    m->m_layers.Color(LAYER_8, m->m_frameColor.Shown());
}

void MarkerDraw (MarkerLook * m, const CtlProgressDraw & draw) {
    const FrameId frameId = m->m_frame;
    const uint32_t mask = draw.update.invalidLayers;
    const MathRect & r = draw.update.rect;
    m->m_layers.Release(mask);
    // Base and marker show the same value: the base takes the tint and the marker art lies over
    // it.
    if (mask & (1u << LAYER_FILL))
        AddFill(frameId, &s_baseFill, r, draw.curr, draw.max, LAYER_FILL, &m->m_layers);
    if (mask & (1u << LAYER_SECOND_FILL))
        AddFill(frameId, &s_markerFill, r, draw.curr, draw.max, LAYER_SECOND_FILL, &m->m_layers);
    // A marker has no text, so the arrows begin one and a half arrow widths from the centre.
    if (mask & (1u << LAYER_6))
        AddArrows(frameId, r, m->m_arrows, 0, LAYER_6, &m->m_layers);
    if (mask & (1u << LAYER_8)) {
        HGrModel model = nullptr;
        FrameAddArtGridContentThirds(frameId, { r.x0 - 3, r.y0 - 3, r.x1 + 3, r.y1 + 3 }, UiArtPath(UI_ART_PROGRESS_MARKER_FRAME).chars, { 16, 16 }, ART_MODE, ART_FLAGS, LAYER_8, &model);
        if (model)
            m->m_layers.m_models[LAYER_8].push_back(model);
    }
    // The models just built need the colours of the blends, which may be midway.
    MarkerRecolor(m);
}

// Runs for as long as the marker exists, since create subscribes it for good. That is why starting
// a colour blend needs no subscription.
void MarkerTick (MarkerLook * m, float seconds) {
    for (ColorFade * fade : { &m->m_frameColor, &m->m_fillColor })
        fade->m_time = MathMax(fade->m_time - seconds, 0.0f);
    MarkerRecolor(m);
}

// ---------------------------------------------------------------------------
// Stat look.

constexpr uint32_t OVERLAY_HIGHLIGHT = 0x1;
constexpr uint32_t OVERLAY_SELECTED = 0x2;

struct StatLook {
    FrameId m_frame = 0;
    Layers m_layers;
    float m_fadeTime = 0;
    unsigned m_previousFill = FILL_NONE;
    unsigned m_fill = FILL_NONE;
    // No value lies above this one, so no maximum is greater and no ghost is shown until one is
    // set.
    uint32_t m_ghost = 0xffffffff;
    int32_t m_arrows = 0;
    // One past the last skin, which UiCtlProgressStatFill answers with no fill unless a number
    // below matches.
    unsigned m_skin = UI_CTL_PROGRESS_STAT_SKINS;
    // One past the last id: no colour id, so the skin alone chooses the fill.
    unsigned m_colorId = UI_CTL_PROGRESS_COLOR_IDS;
    // The widest text so far. It does not shrink, which keeps the arrows from shifting as the
    // digits change.
    float m_textWidth = 0;
    uint32_t m_overlay = 0;
    // Tells which of its two uses the second fill layer has now: the ghost, or the old fill fading
    // out.
    bool m_ghostShown = false;
};

const FillArt * StatFillArt (unsigned fill) {
    return fill < FILL_NONE ? &s_statFills[fill] : nullptr;
}

// The faint style gives the whole bar an alpha of 60 and leaves no room for a fade. Otherwise just
// the old fill is changed; a ghost in that layer keeps the alpha it was built with.
void StatAlphas (StatLook * s) {
    if (FrameTestStyles(s->m_frame, UI_CTL_PROGRESS_STAT_STYLE_FAINT)) {
        s->m_layers.Alpha(~0u, FAINT_ALPHA);
        return;
    }
    if (!s->m_ghostShown)
        s->m_layers.Alpha(1u << LAYER_SECOND_FILL, AlphaOf(1 - UiCtlProgressSmoothstep(s->m_fadeTime, UI_CTL_PROGRESS_STAT_FADE_SECONDS)));
}

// Called after a change of skin or colour id. Different pairs can give the same fill, such as two
// skins without team art under one colour id, and then nothing is redrawn.
void StatChooseFill (StatLook * s) {
    const unsigned fill = UiCtlProgressStatFill(s->m_skin, s->m_colorId);
    if (fill == s->m_fill)
        return;
    s->m_previousFill = s->m_fill;
    s->m_fill = fill;
    // A fade needs art on both sides. The faint style skips it, because the fixed alpha would show
    // the old fill at full strength until the fade ran out.
    if (fill != FILL_NONE && s->m_previousFill != FILL_NONE && !FrameTestStyles(s->m_frame, UI_CTL_PROGRESS_STAT_STYLE_FAINT)) {
        s->m_fadeTime = UI_CTL_PROGRESS_STAT_FADE_SECONDS;
        FrameSubscribe(s->m_frame, FRAME_MSG_TICK);
    } else {
        s->m_fadeTime = 0;
    }
    FrameInvalidateLayers(s->m_frame, FILL_LAYERS);
}

void StatDraw (StatLook * s, const CtlProgressDraw & draw) {
    const FrameId frameId = s->m_frame;
    const uint32_t mask = draw.update.invalidLayers;
    const MathRect & r = draw.update.rect;
    s->m_layers.Release(mask);
    if (mask & (1u << LAYER_FILL))
        AddFill(frameId, StatFillArt(s->m_fill), r, draw.curr, draw.max, LAYER_FILL, &s->m_layers);
    if (mask & (1u << LAYER_SECOND_FILL)) {
        // The ghost takes the layer before a fade does. At 30 of 100 it fills 30 parts; at or
        // above the maximum it is left out. The answer is kept for the ticks, which do not draw.
        s->m_ghostShown = s->m_ghost < draw.max;
        if (s->m_ghostShown)
            AddFill(frameId, &s_statFills[UI_CTL_PROGRESS_FILL_GHOST], r, s->m_ghost, draw.max, LAYER_SECOND_FILL, &s->m_layers);
        else if (s->m_fadeTime > 0 && s->m_previousFill < FILL_NONE)
            AddFill(frameId, StatFillArt(s->m_previousFill), r, draw.curr, draw.max, LAYER_SECOND_FILL, &s->m_layers);
    }
    // The wide frame reaches 7 units past the sides where the normal one reaches 2; the borders
    // are a third of the art's size in both.
    const bool wide = FrameTestStyles(frameId, UI_CTL_PROGRESS_STAT_STYLE_WIDE_FRAME) != 0;
    if (mask & (1u << LAYER_6)) {
        if (wide)
            AddGrid(frameId, { r.x0 - 7, r.y0 - 2, r.x1 + 7, r.y1 + 2 }, UI_ART_PROGRESS_STAT_FRAME_WIDE, 32.0f / 3, 32, ART_MODE, LAYER_6, &s->m_layers);
        else
            AddGrid(frameId, { r.x0 - 2, r.y0 - 2, r.x1 + 2, r.y1 + 2 }, UI_ART_PROGRESS_STAT_FRAME, 16.0f / 3, 16, ART_MODE, LAYER_6, &s->m_layers);
    }
    if (mask & (1u << LAYER_8)) {
        // Shows the text even on a vertical bar or one too low for it.
        const bool always = FrameTestStyles(frameId, UI_CTL_PROGRESS_STAT_STYLE_TEXT_ALWAYS) != 0;
        float width = 0;
        if (draw.text && (always || (!CtlProgressRectIsVertical(r) && TextFits(r)))) {
            MathRect t = Lowered(r);
            // Widened equally on both sides, so the text keeps its centre but is not held to the
            // bar's width.
            if (always)
                t.x0 -= 5000, t.x1 += 5000;
            const float rect[4] = { t.x0, t.y0, t.x1, t.y1 };
            s->m_textWidth = MathMax(s->m_textWidth, FrameMeasureText(frameId, draw.text, -1, rect, TEXT_LAYOUT, CTL_PROGRESS_TEXT_STYLE, STAT_TEXT_RENDER, nullptr).width);
            AddText(frameId, draw.text, t, STAT_TEXT_RENDER, LAYER_8, &s->m_layers);
            width = s->m_textWidth;
        }
        // Shares the layer with the text because the arrows' places depend on its width. Without
        // text the width is 0 and they move in to the centre.
        AddArrows(frameId, r, s->m_arrows, width, LAYER_8, &s->m_layers);
    }
    if ((mask & (1u << LAYER_OVERLAY)) && s->m_overlay) {
        // The two bits have an art of their own together; they are not drawn as two overlays.
        const uint32_t art = s->m_overlay == (OVERLAY_HIGHLIGHT | OVERLAY_SELECTED) ? UI_ART_PROGRESS_SELECTED_HIGHLIGHT
            : s->m_overlay == OVERLAY_SELECTED                                      ? UI_ART_PROGRESS_SELECTED
                                                                                    : UI_ART_PROGRESS_HIGHLIGHT;
        AddGrid(frameId, { r.x0 - 2, r.y0 - 2, r.x1 + 2, r.y1 + 2 }, art, 16.0f / 3, 16, ART_MODE, LAYER_OVERLAY, &s->m_layers);
    }
    StatAlphas(s);
}

// Ends the fade as the action look does: the time stops at exactly 0, both fills are rebuilt once
// and the ticks stop.
void StatTick (StatLook * s, float seconds) {
    if (s->m_fadeTime > 0) {
        s->m_fadeTime = MathMax(s->m_fadeTime - seconds, 0.0f);
        if (s->m_fadeTime == 0)
            FrameInvalidateLayers(s->m_frame, FILL_LAYERS);
    }
    if (s->m_fadeTime == 0)
        FrameUnsubscribe(s->m_frame, FRAME_MSG_TICK);
    StatAlphas(s);
}

// Sets or clears one bit and leaves the other, so highlight and selection can come and go
// independently.
void StatOverlay (StatLook * s, uint32_t bit, bool on) {
    const uint32_t overlay = on ? s->m_overlay | bit : s->m_overlay & ~bit;
    if (overlay == s->m_overlay)
        return;
    s->m_overlay = overlay;
    FrameInvalidateLayers(s->m_frame, 1u << LAYER_OVERLAY);
}

} // namespace

// A valid colour id decides first: with skin 5 it picks a team fill, such as
// UI_CTL_PROGRESS_FILL_TEAM_HEALTH + 2 for id 2, and with another skin it gives no fill. Without
// one, skins 0 to 6 are their own index, 7 gives 8 and 8 gives 9, so no skin gives index 7.
unsigned UiCtlProgressStatFill (unsigned skin, unsigned colorId) {
    if (colorId < UI_CTL_PROGRESS_COLOR_IDS)
        return skin == 5 ? UI_CTL_PROGRESS_FILL_TEAM_HEALTH + colorId : FILL_NONE;
    if (skin < 7)
        return skin;
    if (skin == 7)
        return 8;
    if (skin == 8)
        return 9;
    return FILL_NONE;
}

int32_t UiCtlProgressActionProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlProgressProc;
            break;
        case FRAME_MSG_CLASS_INIT:
            ASSERT(!s_actionList);
            FlatRef();
            s_actionList = FrameImageListCreateBlank(0, 7, 18, { 256, 16 });
            // The art is 256 wide with its edge from column 180 to 186, so the edge stays inside
            // the bar. Half full from 0 to 200, p = 194 / 2 = 97 and the art lies from -83 to 173,
            // its last column stretched over the rest.
            for (unsigned i = 0; i < UI_CTL_PROGRESS_ACTION_SKINS; ++i)
                s_actionFills[i] = FileFill(s_actionList, UI_ART_PROGRESS_ACTION_FILL + i, 256, 180, 186);
            break;
        case FRAME_MSG_CLASS_TERM:
            for (FillArt & art : s_actionFills)
                CloseFill(&art);
            HandleCloseSafe(s_actionList);
            s_actionList = nullptr;
            FlatRelease();
            break;
        case FRAME_MSG_CREATE:
            Make<ActionLook>(hdr);
            FrameSetOwnOpacity(frameId, 1);
            break;
        case FRAME_MSG_DESTROY:
            Free<ActionLook>(hdr);
            break;
        case FRAME_MSG_OPACITY: {
            ActionLook * a = Get<ActionLook>(hdr);
            a->m_opacity = *static_cast<const float *>(msg);
            // Changes the models in place; no layer has to be rebuilt for a new opacity.
            ActionAlphas(a);
            break;
        }
        case FRAME_MSG_TICK:
            ActionTick(Get<ActionLook>(hdr), static_cast<const FrameMsgTick *>(msg)->raw);
            break;
        case FRAME_MSG_GET_MARGINS:
            ASSERT(result);
            *static_cast<MathRect *>(result) = { 4, 2, 4, 2 };
            return 0;
        case FRAME_MSG_MEASURE:
            Measure(frameId, msg);
            return 0;
        case CTL_PROGRESS_MSG_DRAW:
            ASSERT(msg);
            ActionDraw(Get<ActionLook>(hdr), *static_cast<const CtlProgressDraw *>(msg));
            return 0;
        // Turns the changed parts into layers, so a new text leaves the fills alone. It is
        // answered here and does not reach the base control.
        case CTL_PROGRESS_MSG_INVALIDATE: {
            const uint32_t parts = Parts(msg);
            uint32_t layers = 0;
            if (parts & CTL_PROGRESS_PART_BAR)
                layers |= FILL_LAYERS;
            if (parts & CTL_PROGRESS_PART_TEXT)
                layers |= 1u << LAYER_6;
            if (layers)
                FrameInvalidateLayers(frameId, layers);
            return 0;
        }
        case UI_CTL_PROGRESS_MSG_PULSE:
        case UI_CTL_PROGRESS_MSG_PULSE_ALT:
            ActionPulse(Get<ActionLook>(hdr), hdr.msgId == UI_CTL_PROGRESS_MSG_PULSE ? 0 : 1);
            return 0;
        case UI_CTL_PROGRESS_MSG_SET_ACTION_SKIN: {
            const unsigned skin = Parts(msg);
            // The count itself is allowed: it equals ACTION_NONE and takes the art away.
            ASSERT(skin <= UI_CTL_PROGRESS_ACTION_SKINS);
            ActionLook * a = Get<ActionLook>(hdr);
            if (skin == a->m_skin)
                return 0;
            // A change during a fade begins a new one from the skin just replaced; the older fill
            // is dropped.
            a->m_previousFill = a->m_skin;
            a->m_skin = skin;
            if (skin != ACTION_NONE && a->m_previousFill != ACTION_NONE) {
                a->m_fadeTime = UI_CTL_PROGRESS_ACTION_FADE_SECONDS;
                FrameSubscribe(frameId, FRAME_MSG_TICK);
            } else {
                // Also stops a running fade; the next tick then unsubscribes unless a pulse still
                // runs.
                a->m_fadeTime = 0;
            }
            FrameInvalidateLayers(frameId, FILL_LAYERS);
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t UiCtlProgressMarkerProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlProgressProc;
            break;
        case FRAME_MSG_CLASS_INIT:
            ASSERT(!s_baseFill.material);
            ASSERT(!s_markerFill.material);
            s_baseFill = MaterialFill(UI_ART_PROGRESS_MARKER_BASE);
            s_markerFill = MaterialFill(UI_ART_PROGRESS_MARKER_FILL);
            ArrowRef();
            FlatRef();
            break;
        case FRAME_MSG_CLASS_TERM:
            CloseFill(&s_baseFill);
            CloseFill(&s_markerFill);
            ArrowRelease();
            FlatRelease();
            break;
        case FRAME_MSG_CREATE:
            Make<MarkerLook>(hdr);
            // Taken once here and kept, as MarkerTick does not unsubscribe.
            FrameSubscribe(frameId, FRAME_MSG_TICK);
            break;
        case FRAME_MSG_DESTROY:
            Free<MarkerLook>(hdr);
            break;
        case FRAME_MSG_TICK:
            MarkerTick(Get<MarkerLook>(hdr), static_cast<const FrameMsgTick *>(msg)->raw);
            break;
        case FRAME_MSG_GET_MARGINS:
            Margins(result, 2, 2);
            return 0;
        case FRAME_MSG_MEASURE:
            Measure(frameId, msg);
            return 0;
        case CTL_PROGRESS_MSG_DRAW:
            ASSERT(msg);
            MarkerDraw(Get<MarkerLook>(hdr), *static_cast<const CtlProgressDraw *>(msg));
            return 0;
        case CTL_PROGRESS_MSG_INVALIDATE:
            if (Parts(msg) & CTL_PROGRESS_PART_BAR)
                FrameInvalidateLayers(frameId, FILL_LAYERS);
            return 0;
        case UI_CTL_PROGRESS_MSG_SET_BORDER_COLOR:
        case UI_CTL_PROGRESS_MSG_SET_FILL_COLOR: {
            // Here the pointer does lead to the colour, unlike the arrow message below, which
            // carries its value in it.
            ASSERT(msg);
            MarkerLook * m = Get<MarkerLook>(hdr);
            ColorFade & fade = hdr.msgId == UI_CTL_PROGRESS_MSG_SET_BORDER_COLOR ? m->m_frameColor : m->m_fillColor;
            fade.Start(*static_cast<const uint32_t *>(msg));
            // The blend has its full time left here, so this still shows the old colour, and the
            // ticks move it on.
            MarkerRecolor(m);
            return 0;
        }
        case UI_CTL_PROGRESS_MSG_SET_ARROWS: {
            MarkerLook * m = Get<MarkerLook>(hdr);
            const int32_t arrows = (int32_t)Parts(msg);
            if (arrows != m->m_arrows) {
                m->m_arrows = arrows;
                FrameInvalidateLayers(frameId, 1u << LAYER_6);
            }
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t UiCtlProgressStatProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlProgressProc;
            break;
        case FRAME_MSG_CLASS_INIT:
            StatFillsInit();
            ArrowRef();
            FlatRef();
            break;
        case FRAME_MSG_CLASS_TERM:
            StatFillsTerm();
            ArrowRelease();
            FlatRelease();
            break;
        case FRAME_MSG_CREATE:
            Make<StatLook>(hdr);
            break;
        case FRAME_MSG_DESTROY:
            Free<StatLook>(hdr);
            break;
        case FRAME_MSG_TICK:
            StatTick(Get<StatLook>(hdr), static_cast<const FrameMsgTick *>(msg)->raw);
            break;
        case FRAME_MSG_GET_MARGINS:
            // The wide frame leaves the margins to the base control.
            if (FrameTestStyles(frameId, UI_CTL_PROGRESS_STAT_STYLE_WIDE_FRAME))
                break;
            Margins(result, 2, 2);
            return 0;
        case FRAME_MSG_MEASURE:
            Measure(frameId, msg);
            return 0;
        case CTL_PROGRESS_MSG_DRAW:
            ASSERT(msg);
            StatDraw(Get<StatLook>(hdr), *static_cast<const CtlProgressDraw *>(msg));
            return 0;
        case CTL_PROGRESS_MSG_INVALIDATE: {
            const uint32_t parts = Parts(msg);
            uint32_t layers = 0;
            // Bit 1 alone rebuilds the main fill and leaves the ghost's models as they are; bit 2
            // rebuilds both fills.
            if (parts & 1)
                layers |= 1u << LAYER_FILL;
            if (parts & 2)
                layers |= FILL_LAYERS;
            if (parts & CTL_PROGRESS_PART_TEXT)
                layers |= 1u << LAYER_8;
            if (layers)
                FrameInvalidateLayers(frameId, layers);
            return 0;
        }
        case UI_CTL_PROGRESS_MSG_SET_HIGHLIGHT:
            StatOverlay(Get<StatLook>(hdr), OVERLAY_HIGHLIGHT, Parts(msg) != 0);
            return 0;
        case UI_CTL_PROGRESS_MSG_SET_SELECTED:
            StatOverlay(Get<StatLook>(hdr), OVERLAY_SELECTED, Parts(msg) != 0);
            return 0;
        case UI_CTL_PROGRESS_MSG_SET_GHOST: {
            StatLook * s = Get<StatLook>(hdr);
            if (Parts(msg) != s->m_ghost) {
                s->m_ghost = Parts(msg);
                FrameInvalidateLayers(frameId, 1u << LAYER_SECOND_FILL);
            }
            return 0;
        }
        case UI_CTL_PROGRESS_MSG_SET_ARROWS: {
            StatLook * s = Get<StatLook>(hdr);
            const int32_t arrows = (int32_t)Parts(msg);
            if (arrows != s->m_arrows) {
                s->m_arrows = arrows;
                // Rebuilds the text too, since both live in this layer.
                FrameInvalidateLayers(frameId, 1u << LAYER_8);
            }
            return 0;
        }
        case UI_CTL_PROGRESS_MSG_SET_STAT_SKIN:
        case UI_CTL_PROGRESS_MSG_SET_COLOR_ID: {
            StatLook * s = Get<StatLook>(hdr);
            const unsigned value = Parts(msg);
            if (hdr.msgId == UI_CTL_PROGRESS_MSG_SET_STAT_SKIN) {
                // The count itself stands for no skin, and below likewise for no colour id.
                ASSERT(value <= UI_CTL_PROGRESS_STAT_SKINS);
                if (value == s->m_skin)
                    return 0;
                s->m_skin = value;
            } else {
                ASSERT(value <= UI_CTL_PROGRESS_COLOR_IDS);
                if (value == s->m_colorId)
                    return 0;
                s->m_colorId = value;
            }
            // Both messages end here because the fill depends on the pair, not on one value.
            StatChooseFill(s);
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
