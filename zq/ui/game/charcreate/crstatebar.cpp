// The creation state bar: a button for each creation state that shows
// where the player is, marks the states passed and jumps to a state on a
// click; it also picks the pre-game camera framing of each state. And the
// state title.
#include "zq/ui/game/charcreate/cr.h"
#include "zq/ui/game/charcreate/crcontext.h"
#include "zq/ui/game/charcreate/crlocal.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtrans.h"
#include "engine/text/text.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/ui.h"
#include "zq/ui/uipregame.h"

#include <new>

namespace {

constexpr unsigned BUTTONS = CREATE_STATES;
// Valid layout types are 0 to 2; the bar creates its buttons with 1.
constexpr unsigned LAYOUT_TYPES = 3;
// Side of the square dot, and also the height of a button and its width without a label.
constexpr float DOT = 32;
constexpr uint32_t ART_STATE = 0x23495;
// Both are drawn in the same rectangle: a passed state shows this image in addition to the plain
// dot.
constexpr unsigned IMAGE_PASSED = 1;
constexpr unsigned IMAGE_DOT = 2;
constexpr int32_t CHILD_LABEL = 1;

// Indexed by the state number, so the order must follow the creation states.
const uint32_t s_labelText[CREATE_STATES] = { 348, 349, 351, 346, 347, 350 };

// Allocated when the bar's frame is created, kept in the frame's parameter slot and freed on
// destroy. The context is borrowed.
struct CrStateBar {
    CrContext * m_context;
    FrameId m_frame;
    unsigned m_count;
    // The state behind each button, by child id. It is filled with 0 to 5, so button 2 stands for
    // state 2.
    unsigned m_states[BUTTONS];
    bool m_lateStateShown; // the appearance, body or name state was shown
};

// Lives on the creator's stack; the button copies what it needs while it handles its creation.
struct CrStateButtonParam {
    unsigned index;
    unsigned state;
    unsigned layoutType;
};

// A button compares its own state with the bar's current one: equal draws the highlight and label,
// lower marks it passed, higher leaves a plain dot.
struct CrStateButton {
    unsigned m_current;
    bool m_hovered;
    FrameId m_frame;
    unsigned m_layoutType;
    unsigned m_state;
};

// One list shared by all the buttons, made at class init and closed at class term.
HFrameImageList s_images;

constexpr uint32_t ART_HIGHLIGHT = 0x28248;
constexpr uint32_t HIGHLIGHT_OP = 7;
constexpr uint32_t HIGHLIGHT_FLAGS = 0x3e0;
// Half of DOT, so the two ends and the label add up to the width that a current button reports
// when measured.
constexpr float HIGHLIGHT_END = 16;

struct BarVertex {
    float x, y, z, u, v;
};
constexpr uint32_t BAR_FVF = 0x101;

// The current button's highlight bar: three quads over the button, the
// ends the left half of the art (mirrored on the right), the middle its
// centre column stretched under the label.
HGrModel MakeHighlightBar (float width, float height, float labelWidth) {
    // Written as a negated comparison so that a NaN size is refused as well.
    if (!(width > 0) || !(height > 0))
        return nullptr;
    HGrTexture texture = GrTextureCreateFromFile(UiArtPath(ART_HIGHLIGHT).chars, 0);
    if (!texture)
        return nullptr;
    const uint32_t op = HIGHLIGHT_OP, layerFlags = 0;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, &layerFlags, nullptr, nullptr, HIGHLIGHT_FLAGS, 0);
    HandleClose(texture);
    // Pairs of x and u. With a label 50 wide the button is 82 wide and the columns stand at 0, 16,
    // 66 and 82. The two middle ones share u = 0.5, which stretches that one column of the art.
    const float columns[4][2] = { { 0, 1.0f / 64 }, { HIGHLIGHT_END, 0.5f }, { labelWidth + HIGHLIGHT_END, 0.5f }, { width, 0 } };
    BarVertex v[8];
    for (unsigned c = 0; c < 4; ++c) {
        // Even vertices lie at y = height and odd ones at 0, so column c owns vertices 2c and 2c +
        // 1, which the index list relies on.
        v[2 * c] = { columns[c][0], height, 0, columns[c][1], 1.0f / 64 };
        v[2 * c + 1] = { columns[c][0], 0, 0, columns[c][1], 63.0f / 64 };
    }
    const uint16_t indices[18] = { 0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5, 4, 5, 6, 6, 5, 7 };
    // A failure at any step passes null down to the result, and the closes below still run for
    // whatever was made.
    HGrGeoset geoset = material ? GrGeosetCreate(8, BAR_FVF, v, 18, indices, 0) : nullptr;
    HGrModel model = geoset ? GrModelCreate(1, &geoset, &material, nullptr, nullptr) : nullptr;
    HandleCloseSafe(geoset);
    HandleCloseSafe(material);
    if (model) {
        // The vertices are already in the button's own coordinates, so the model needs no
        // transform of its own. The caller owns the returned handle.
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrModelSetTransform(model, 0);
    }
    return model;
}

// The camera framing of a state: the first three keep the wide framing
// once a later state was shown.
uint32_t CameraMode (unsigned state, bool lateStateShown) {
    // Example: the sex state gives 0 at first, but 3 once the name state has been visited.
    switch (state) {
        case CR_STATE_APPEARANCE:
            return 2;
        case CR_STATE_BODY:
            return 1;
        case CR_STATE_NAME:
            return 3;
        default:
            return lateStateShown ? 3 : 0;
    }
}

// Brings the buttons, the layout and the camera in line with the context's state. It takes the
// state from the context rather than from the caller, so clicks and outside changes share one
// path.
void UpdateBar (CrStateBar & bar) {
    const unsigned state = bar.m_context->GetState();
    unsigned i = 0;
    while (i < bar.m_count && bar.m_states[i] != state)
        ++i;
    // A state without a button leaves the bar and the camera as they were.
    if (i == bar.m_count)
        return;
    for (unsigned b = 0; b < bar.m_count; ++b)
        FrameSendMessage(FrameGetChild(bar.m_frame, (int32_t)b), CR_STATE_BUTTON_MSG_SET_CURRENT, reinterpret_cast<void *>((uintptr_t)state), nullptr);
    // The current button is wider by its label, so a new current state moves the whole row. This
    // comes after the messages above, which show and hide the labels.
    FrameInvalidateLayout(bar.m_frame);
    const uint32_t mode = CameraMode(state, bar.m_lateStateShown);
    // Relies on the appearance, body and name states being numbered after the other three. Once
    // set, the flag stays set for the life of the bar.
    if (state >= CR_STATE_APPEARANCE)
        bar.m_lateStateShown = true;
    // The scene is optional; without one the bar works and no camera is moved.
    if (const FrameId scene = bar.m_context->GetPregameFrame())
        FrameSendMessage(scene, UI_PREGAME_MSG_SET_CAMERA_MODE, reinterpret_cast<void *>((uintptr_t)mode), nullptr);
}

// Measures first and places second, because the start depends on the total width. Five plain
// buttons and one with a label of 50 make 5 * 32 + 82 = 242, so in a bar 800 wide the row starts
// at 279.
void LayoutRow (const CrStateBar & bar, const FrameMsgLayout & l) {
    MathVec2 sizes[BUTTONS] = {};
    float total = 0;
    for (unsigned b = 0; b < bar.m_count; ++b) {
        FrameMeasure(&sizes[b], FrameGetChild(bar.m_frame, (int32_t)b), { 0, 0 });
        total += sizes[b].x;
    }
    float x = (l.width - total) / 2;
    for (unsigned b = 0; b < bar.m_count; ++b) {
        FrameSetRect(FrameGetChild(bar.m_frame, (int32_t)b), { x, 0 }, sizes[b]);
        x += sizes[b].x;
    }
}

// Zero for a hidden label, so measuring and drawing need no separate case for it.
MathVec2 LabelSize (FrameId button) {
    MathVec2 size = { 0, 0 };
    const FrameId label = FrameGetChild(button, CHILD_LABEL);
    if (label && FrameIsShown(label))
        FrameMeasure(&size, label, { 0, 0 });
    return size;
}

} // namespace

// The first switch takes the messages that work without a button object, the class ones and
// creation included; the second needs the object and is skipped without it.
int32_t CrStateButtonProc (const FrameMsgHdr & hdr, void * msg, void *) {
    CrStateButton * b = hdr.param ? static_cast<CrStateButton *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_INIT:
            ASSERT(!s_images);
            s_images = FrameImageListCreate(0x11, 7, 0, { 32, 32 }, { 64, 64 }, UiArtPath(ART_STATE).chars, 4);
            return 0;
        case FRAME_MSG_CLASS_TERM:
            HandleCloseSafe(s_images);
            s_images = nullptr;
            return 0;
        case FRAME_MSG_CREATE: {
            // The message points to the create parameter, which is itself a pointer, hence the
            // double step.
            const auto * param = static_cast<const CrStateButtonParam *>(*static_cast<void * const *>(msg));
            ASSERT(param);
            // Checked before the state is used as an index into s_labelText below.
            if (param->state >= CREATE_STATES)
                FATAL("createParam.state < CREATE_STATES");
            if (param->layoutType >= LAYOUT_TYPES)
                FATAL("createParam.layoutType < LAYOUT_TYPES");
            // Starts with no current state; the bar sends the real one once all its buttons exist.
            b = new (ALLOC(sizeof(CrStateButton))) CrStateButton{ CR_STATE_NONE, false, hdr.frameId, param->layoutType, param->state };
            *hdr.param = b;
            const FrameId label = FrameCreate(hdr.frameId, 0x20300, CHILD_LABEL, CtlTextProc, nullptr, nullptr);
            CtlTextSetCodedText(label, TextEncode(s_labelText[param->state]));
            FrameSetTextStyle(label, 7);
            return 0;
        }
        case FRAME_MSG_DESTROY:
            if (b) {
                FREE(b);
                *hdr.param = nullptr;
            }
            return 0;
        default:
            break;
    }
    if (!b)
        return 0;
    switch (hdr.msgId) {
        case FRAME_MSG_UPDATE_CONTENT: {
            const auto & update = *static_cast<const FrameMsgUpdateContent *>(msg);
            if (!(update.invalidLayers & 1) || !s_images)
                break;
            const float x = (update.width - DOT) / 2, y = (update.height - DOT) / 2;
            const MathRect dot = { x, y, x + DOT, y + DOT };
            if (b->m_current == b->m_state) {
                // The highlight replaces the dot. If it cannot be made, the button shows just its
                // label.
                if (HGrModel bar = MakeHighlightBar(update.width, update.height, LabelSize(hdr.frameId).x)) {
                    FrameAddModelContent(hdr.frameId, 1, &bar, 0);
                    // The frame has taken the model as content, so the local handle is given up.
                    HandleClose(bar);
                }
                break;
            }
            FrameAddImageContent(hdr.frameId, dot, s_images, IMAGE_DOT, 0, nullptr);
            // The upper bound keeps a current value outside the states from marking the button as
            // passed.
            if (b->m_state < b->m_current && b->m_current < CREATE_STATES)
                FrameAddImageContent(hdr.frameId, dot, s_images, IMAGE_PASSED, 1, nullptr);
            break;
        }
        case FRAME_MSG_MOUSE_OVER:
            b->m_hovered = msg != nullptr;
            break;
        case FRAME_MSG_LAYOUT: {
            const auto & l = *static_cast<const FrameMsgLayout *>(msg);
            const MathVec2 size = LabelSize(hdr.frameId);
            // At 82 by 32 with a label 50 wide this gives x = 16 and y = 9, so the label lies over
            // the stretched middle of the highlight bar.
            FrameSetRect(FrameGetChild(hdr.frameId, CHILD_LABEL), { (l.width - size.x) / 2, (l.height - DOT) / 2 + 9 }, size);
            // The highlight is built from the frame's size, so a new layout needs a redraw.
            FrameInvalidate(hdr.frameId);
            break;
        }
        case FRAME_MSG_MEASURE: {
            const auto & m = *static_cast<const FrameMsgMeasure *>(msg);
            if (m.size) {
                *m.size = { DOT, DOT };
                // Adds the label to DOT, as in 32 + 50 = 82; MakeHighlightBar's columns count on
                // this sum.
                if (b->m_current == b->m_state)
                    m.size->x += LabelSize(hdr.frameId).x;
            }
            break;
        }
        case CR_STATE_BUTTON_MSG_SET_CURRENT: {
            const unsigned state = (unsigned)reinterpret_cast<uintptr_t>(msg);
            // The label's visibility drives LabelSize, and through it the measured width, so the
            // sender must lay the row out again afterwards, as UpdateBar does.
            FrameShow(FrameGetChild(hdr.frameId, CHILD_LABEL), state == b->m_state);
            b->m_current = state;
            FrameInvalidate(hdr.frameId);
            break;
        }
        default:
            break;
    }
    return 0;
}

// Creates the row of buttons, turns clicks on them into state changes in the context and refreshes
// when the context reports a change. Messages handled in the second switch still go on to the
// default procedure.
int32_t CrStateProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    CrStateBar * bar = hdr.param ? static_cast<CrStateBar *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            bar = new (ALLOC(sizeof(CrStateBar))) CrStateBar{ static_cast<CrContext *>(*static_cast<void * const *>(msg)), hdr.frameId, BUTTONS, { 0, 1, 2, 3, 4, 5 }, false };
            *hdr.param = bar;
            ASSERT(bar->m_context);
            for (unsigned i = 0; i < bar->m_count; ++i) {
                CrStateButtonParam param = { i, bar->m_states[i], 1 };
                const FrameId button = FrameCreate(hdr.frameId, 0x100, (int32_t)i, CrStateButtonProc, &param, nullptr);
                FrameSetTextStyle(button, 8);
            }
            // Has to follow the loop, since it sends the current state to the child buttons.
            UpdateBar(*bar);
            FrameSubscribe(hdr.frameId, CR_MSG_STATE_CHANGED);
            FrameSubscribe(hdr.frameId, CR_MSG_PROFESSION_CHANGED);
            FrameSetLayer(hdr.frameId, 1);
            return 0;
        }
        case FRAME_MSG_DESTROY:
            if (bar) {
                FREE(bar);
                *hdr.param = nullptr;
            }
            return 0;
        default:
            break;
    }
    if (!bar)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_UPDATE_CONTENT: {
            const auto & update = *static_cast<const FrameMsgUpdateContent *>(msg);
            if (update.invalidLayers & 1)
                UiDrawPageBackground(hdr.frameId, update, 0);
            break;
        }
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify & n = *static_cast<const FrameNotify *>(msg);
            const auto * mouse = static_cast<const uint32_t *>(n.param);
            // Only mouse button 0 counts. The child id is signed, so it is tested for being
            // negative before the cast and the range check that make it fit to index m_states.
            if (n.notifyId == FRAME_NOTIFY_MOUSE_DOWN && mouse && mouse[0] == 0 && n.childId >= 0 && (unsigned)n.childId < bar->m_count) {
                bar->m_context->SetState(bar->m_states[n.childId]);
                // Reads the state back from the context, so the bar shows what the context
                // actually holds after the request.
                UpdateBar(*bar);
                CrPlayButtonSound();
            }
            break;
        }
        case FRAME_MSG_LAYOUT:
            LayoutRow(*bar, *static_cast<const FrameMsgLayout *>(msg));
            break;
        case CR_MSG_STATE_CHANGED:
        case CR_MSG_PROFESSION_CHANGED:
            UpdateBar(*bar);
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t CrStateTitleProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Answers the class query by naming the title text procedure as the base and the coded title
    // as its parameter. The style is combined with OR so that bits already set are kept.
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY) {
        const FrameClassQuery & query = *static_cast<const FrameClassQuery *>(msg);
        *query.baseProc = UiCtlTitleTextProc;
        *query.baseParam = const_cast<wchar_t *>(TextEncode(CR_TEXT_STATE_TITLE));
        *query.style |= 0x24000;
    }
    return FrameDefProc(hdr, msg, result);
}
