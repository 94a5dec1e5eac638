// The game's panels, separators, scroll bars, sliders, scroll views and
// edit boxes.
#include "zq/ui/controls/uictl.h"

#include "base/os/win32/ime/ime.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"

#include "engine/controls/ctl.h"
#include "engine/event/event.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"
#include "engine/text/text.h"

namespace {

constexpr uint32_t ART_MODE = 7;
constexpr uint32_t INSET_MODE = 4;
constexpr uint32_t LAYER_BACKGROUND = 0;
constexpr uint32_t LAYER_OVERLAY = 9;
constexpr uint32_t LAYER_TEXT = 6;
// White with an alpha of 0x80, 128 of 255, so about half opaque.
constexpr uint32_t TRANSLUCENT_COLOR = 0x80ffffff;
constexpr uint32_t CARET_COLOR = 0xfff0f0f0;
constexpr uint32_t SELECTION_COLOR = 0x60a096dc;
constexpr uint32_t TEXT_COLOR = 0xfff0f0f0;
constexpr uint32_t TEXT_COLOR_DISABLED = 0xffa0a0a0;
constexpr uint32_t SOLID_FLAGS = 0x3e0;
// The edit box treats this language value like 0: it shows no indicator and logs nothing.
constexpr uint32_t LANGUAGE_STARTED = 5;

// The arrow images are shared by the scroll bars. UiCtlScrollProc creates them when its class
// starts and closes them when it ends; outside that time they are null, and drawing skips them.
HFrameImageList s_arrowsV;
HFrameImageList s_arrowsH;
// The caret and selection materials and the indicator images belong to UiCtlEditBoxProc's class in
// the same way: made once, used by its edit boxes, and closed with the class.
HGrMaterial s_editCaretMaterial;
HGrMaterial s_editSelectionMaterial;
HFrameImageList s_indicatorList;

FrameTextColor Color (uint32_t argb) {
    return { (uint8_t)(argb >> 16), (uint8_t)(argb >> 8), (uint8_t)argb, (uint8_t)(argb >> 24) };
}

MathRect RectOf (const FrameElement & e) {
    return { e.rect[0], e.rect[1], e.rect[2], e.rect[3] };
}

// Draws art by its id as a stretched grid of thirds. The model may be null when the caller has no
// further use for it; a caller that passes its own variable must close the handle it gets back, as
// UiCtlBackgroundProc does.
void Grid (FrameId frameId, const MathRect & rect, uint32_t art, const FrameDims & dims, uint32_t mode, uint32_t layer, HGrModel * model) {
    FrameAddArtGridContentThirds(frameId, rect, UiArtPath(art).chars, dims, mode, 0, layer, model);
}

// The tests run in order of rank, so the first match wins: overlay beats inset, inset beats the
// variants, and A beats B and C. With both variant A and C set the result is UI_ART_BG_A. The
// translucent flag plays no part here; UiCtlBackgroundProc applies it to the model.
uint32_t BackgroundArt (uint32_t flags) {
    if (flags & UI_CTL_BG_OVERLAY)
        return UI_ART_BG_OVERLAY;
    if (flags & UI_CTL_BG_INSET)
        return UI_ART_BG_INSET;
    if (flags & UI_CTL_BG_VARIANT_A)
        return UI_ART_BG_A;
    if (flags & UI_CTL_BG_VARIANT_B)
        return UI_ART_BG_B;
    if (flags & UI_CTL_BG_VARIANT_C)
        return UI_ART_BG_C;
    return UI_ART_BG;
}

// Adds the line as a horizontal one whatever its direction, then turns the model for a vertical
// separator, so the same art serves both. The rect must be valid, which is asserted.
void SeparatorLine (FrameId frameId, const MathRect & r) {
    ASSERT(MathRectIsValid(r));
    const uint32_t style = FrameTestStyles(frameId, 0xffffffff);
    const bool vertical = (style & UI_CTL_SEPARATOR_VERTICAL) != 0;
    MathRect line = r;
    if (vertical)
        line = { r.x0, r.y0, r.x0 + (r.y1 - r.y0), r.y0 + (r.x1 - r.x0) };
    HGrModel model = nullptr;
    // The heading style is tested first, so the alternative art has no effect on a heading.
    if (style & UI_CTL_SEPARATOR_HEADING) {
        const float borders[4] = { 5, 0, 5, 0 };
        // The heading's art reaches past the client rect, 7 units on the left and 8 on the right.
        FrameAddArtGridContent(frameId, { line.x0 - 7, line.y0, line.x1 + 8, line.y1 }, borders, UiArtPath(UI_ART_SEPARATOR_HEADING).chars, { 32, 16 }, ART_MODE, 0, LAYER_BACKGROUND, &model);
    } else {
        // Takes a strip one unit high from the 32 by 4 art and stretches it along the line.
        const uint32_t strip[4] = { 0, 0, 32, 1 };
        FrameAddArtContent(frameId, line, UiArtPath((style & UI_CTL_SEPARATOR_ALT) ? UI_ART_SEPARATOR_ALT : UI_ART_SEPARATOR).chars, { 32, 4 }, strip, ART_MODE, 0, LAYER_BACKGROUND, &model);
    }
    // With no model there is nothing to turn and no handle to close.
    if (!model)
        return;
    if (vertical) {
        // x and y exchanged.
        const float row0[4] = { 0, 1, 0, 0 }, row1[4] = { 1, 0, 0, 0 }, row2[4] = { 0, 0, 1, 0 };
        // The world transform is shared state, so it is reset before the basis is set.
        // GrModelSetTransform is handed no matrix of its own, so both steps must come before it.
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrTransformSetBasis(GR_TRANSFORM_WORLD, row0, row1, row2);
        GrModelSetTransform(model, 0);
    }
    // Gives up the handle received through &model, for horizontal and vertical lines alike.
    HandleClose(model);
}

// Fills the element's rect with one of the class's solid materials. If the material is null,
// nothing is drawn.
void SolidQuad (FrameId frameId, const FrameElement & e, HGrMaterial material) {
    if (material)
        FrameAddMaterialContent(frameId, RectOf(e), material, { 1, 1 }, { 0, 0 }, e.layer, e.model);
}

} // namespace

// Turns the system's language and mode into an index into the indicator images, or -1 when there
// is none. A mode below 0x10000 gives image 0 if it is zero and otherwise the language number
// itself: language 2 with mode 1 gives image 2.
int32_t UiCtlImeIndicatorImage (uint32_t language, uint32_t mode) {
    // A language past the images (the pair is the system's) has none.
    if (mode < 0x10000)
        return !mode ? 0 : language < UI_CTL_IME_INDICATOR_IMAGES ? (int32_t)language
                                                                  : -1;
    // From 0x10000 up, the mode's high word counts from a start that depends on the language. Mode
    // 0x20000 has the high word 2, so it gives 2 + 4 = 6 for IME_LANG_CHT and 2 + 15 = 17 for
    // IME_LANG_CHS.
    uint32_t image = 0;
    if (language == IME_LANG_CHT)
        image = (mode >> 16) + 4;
    else if (language == IME_LANG_CHS)
        image = (mode >> 16) + 15;
    else
        return -1;
    // The high word can be as large as 0xffff, far more than there are images, so the result is
    // checked before it can be used as an index.
    return image < UI_CTL_IME_INDICATOR_IMAGES ? (int32_t)image : -1;
}

// Paints a panel background behind or over a frame, usually as a class added to it with
// FrameAddClass. Content and unanswered messages are passed on, so the frame's other classes still
// do their own work.
int32_t UiCtlBackgroundProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    // The look is chosen by the flags given when the class was added, and just the low byte of
    // them is read.
    const uint32_t flags = hdr.classFlags & 0xff;
    switch (hdr.msgId) {
        case FRAME_MSG_UPDATE_CONTENT: {
            const FrameMsgUpdateContent & update = *static_cast<const FrameMsgUpdateContent *>(msg);
            // An overlay goes on layer 9 and other backgrounds on layer 0, and the bit tested
            // below must belong to the same layer.
            const uint32_t layer = (flags & UI_CTL_BG_OVERLAY) ? LAYER_OVERLAY : LAYER_BACKGROUND;
            if (update.invalidLayers & (1u << layer)) {
                HGrModel model = nullptr;
                // The inset mode applies only without the overlay flag. This follows the ranking
                // in BackgroundArt, where overlay art wins, so art and mode stay matched when both
                // flags are set.
                Grid(frameId, update.rect, BackgroundArt(flags), { 32, 32 }, (flags & (UI_CTL_BG_OVERLAY | UI_CTL_BG_INSET)) == UI_CTL_BG_INSET ? INSET_MODE : ART_MODE, layer, &model);
                if (model && (flags & UI_CTL_BG_TRANSLUCENT))
                    GrModelSetColor(model, &TRANSLUCENT_COLOR);
                // The safe form is needed because the model is still null when no art was added.
                HandleCloseSafe(model);
            }
            break;
        }
        case FRAME_MSG_GET_MARGINS:
            // An overlay lies over the content and takes no room, so the margins are left to the
            // frame's other classes.
            if (flags & UI_CTL_BG_OVERLAY)
                break;
            ASSERT(result);
            *static_cast<MathRect *>(result) = (flags & UI_CTL_BG_INSET) ? MathRect{ 4, 9, 4, 10 } : MathRect{ 6, 4, 6, 4 };
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Lays out and draws a thin line. It names no base class and never calls FrameDefProc; messages it
// does not handle simply return 0.
int32_t UiCtlSeparatorProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    // Margins and thickness are multiplied by the pixel scale. At a scale of 2 a vertical line is
    // 2 wide with 6 on either side, 14 in total.
    const float p = FrameGetPixelScale();
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            FrameSetMouseFlags(frameId, 0, 0xffffffff);
            return 0;
        case FRAME_MSG_GET_MARGINS: {
            ASSERT(result);
            MathRect & m = *static_cast<MathRect *>(result);
            // Heading is tested before vertical, so a heading has no margins even if it also has
            // the vertical style.
            if (FrameTestStyles(frameId, UI_CTL_SEPARATOR_HEADING))
                m = { 0, 0, 0, 0 };
            else if (FrameTestStyles(frameId, UI_CTL_SEPARATOR_VERTICAL))
                m = { 3 * p, 0, 3 * p, 0 };
            else
                m = { 0, 3 * p, 0, 4 * p };
            return 0;
        }
        case FRAME_MSG_MEASURE: {
            const FrameMsgMeasure & measure = *static_cast<const FrameMsgMeasure *>(msg);
            // Sets the size across the line only. The size along it stays as the caller passed it
            // in.
            const float thickness = FrameTestStyles(frameId, UI_CTL_SEPARATOR_HEADING) ? 12 * p : p;
            if (FrameTestStyles(frameId, UI_CTL_SEPARATOR_VERTICAL))
                measure.size->x = thickness;
            else
                measure.size->y = thickness;
            return 0;
        }
        case FRAME_MSG_UPDATE_CONTENT: {
            const FrameMsgUpdateContent & update = *static_cast<const FrameMsgUpdateContent *>(msg);
            // Draws in the client rect, which leaves out the margins reported above. Using the
            // full rect would make the line as thick as the line and its margins together.
            if (update.invalidLayers & (1u << LAYER_BACKGROUND))
                SeparatorLine(frameId, update.client);
            return 0;
        }
        default:
            return 0;
    }
}

// Draws a border around a frame and reports the same margin on its four sides, so content stays
// inside it.
int32_t UiCtlFrameBorderProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            FrameSetMouseFlags(frameId, 0, 0xffffffff);
            return 0;
        case FRAME_MSG_GET_MARGINS:
            ASSERT(result);
            *static_cast<MathRect *>(result) = { UI_CTL_FRAME_BORDER_MARGIN, UI_CTL_FRAME_BORDER_MARGIN, UI_CTL_FRAME_BORDER_MARGIN, UI_CTL_FRAME_BORDER_MARGIN };
            return 0;
        case FRAME_MSG_UPDATE_CONTENT: {
            const FrameMsgUpdateContent & update = *static_cast<const FrameMsgUpdateContent *>(msg);
            // A rect that is not valid, as on a frame too small to hold one, is skipped here,
            // whereas SeparatorLine asserts.
            if ((update.invalidLayers & (1u << LAYER_BACKGROUND)) && MathRectIsValid(update.rect))
                Grid(frameId, update.rect, UI_ART_FRAME_BORDER, { 32, 32 }, ART_MODE, LAYER_BACKGROUND, nullptr);
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Adds a title band along the top of a panel drawn by another class. It widens the margins it gets
// from FrameDefProc and draws in the strip this frees, so it relies on another class answering the
// margin message.
int32_t UiCtlPanelTitleProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_GET_MARGINS: {
            // The other classes must fill in the margins first, because the title's height is
            // added to their top margin. Adding it before would let their answer overwrite it.
            const int32_t r = FrameDefProc(hdr, msg, result);
            ASSERT(result);
            static_cast<MathRect *>(result)->y1 += UI_CTL_PANEL_TITLE_HEIGHT;
            return r;
        }
        case FRAME_MSG_UPDATE_CONTENT: {
            const FrameMsgUpdateContent & update = *static_cast<const FrameMsgUpdateContent *>(msg);
            const MathRect & f = update.rect;
            // The band hangs from the top edge, y1, and spans the full width, whatever the height
            // of the panel.
            const MathRect band = { f.x0, f.y1 - UI_CTL_PANEL_TITLE_HEIGHT, f.x1, f.y1 };
            if ((update.invalidLayers & (1u << UI_CTL_PANEL_TITLE_LAYER_BAND)) && MathRectIsValid(band))
                FrameAddArtGridContentThirds(frameId, band, UiArtPath(UI_ART_HEADING).chars, { 512, 32 }, ART_MODE, 0, UI_CTL_PANEL_TITLE_LAYER_BAND, nullptr);
            // Text and band sit on separate layers with a test for each, so one can be renewed
            // without adding the other again.
            if (update.invalidLayers & (1u << UI_CTL_PANEL_TITLE_LAYER_TEXT)) {
                const wchar_t * title = FrameGetTitle(frameId);
                const float rect[4] = { band.x0 + 6, band.y0, band.x1 - 6, band.y1 };
                // Without a title the band is still drawn, just with no text. The same goes for a
                // band 12 wide or less, where the 6 taken off at either end leaves no room.
                if (title && *title && rect[2] > rect[0])
                    FrameAddTextContent(frameId, title, -1, rect, FRAME_TEXT_SINGLE_LINE | FRAME_TEXT_VCENTER, FRAME_TEXT_STYLE_DEFAULT, 0, Color(UI_CTL_PANEL_TITLE_COLOR), nullptr, nullptr, UI_CTL_PANEL_TITLE_LAYER_TEXT);
            }
            // The message goes on to FrameDefProc, so the panel's own background is still drawn.
            break;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t UiCtlScrollProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlScrollProc;
            break;
        case FRAME_MSG_CLASS_INIT:
            // Four 16 by 16 images fill the 64 by 16 art exactly. The image number worked out when
            // an arrow is drawn depends on their order.
            s_arrowsV = FrameImageListCreate(17, 7, 18, { 16, 16 }, { 64, 16 }, UiArtPath(UI_ART_SCROLL_ARROWS_V).chars, 4);
            s_arrowsH = FrameImageListCreate(17, 7, 18, { 16, 16 }, { 64, 16 }, UiArtPath(UI_ART_SCROLL_ARROWS_H).chars, 4);
            break;
        case FRAME_MSG_CLASS_TERM:
            HandleCloseSafe(s_arrowsV);
            HandleCloseSafe(s_arrowsH);
            // Cleared after closing, so that a later draw finds null and skips the arrows instead
            // of using a closed handle.
            s_arrowsV = s_arrowsH = nullptr;
            break;
        case FRAME_MSG_ADD_ELEMENT: {
            const FrameElement & e = *static_cast<const FrameElement *>(msg);
            const bool horz = FrameTestStyles(frameId, CTL_SCROLL_STYLE_HORZ) != 0;
            if (e.kind == CTL_SCROLL_ELEMENT_NEXT || e.kind == CTL_SCROLL_ELEMENT_PREV) {
                // Asks the bar which element is held down; the value stays 0 if there is no
                // answer.
                uint32_t pressed = 0;
                FrameSendMessage(frameId, CTL_SCROLL_MSG_GET_ELEMENT, nullptr, &pressed);
                // The images come in pairs: 0 and 1 are previous and next at rest, 2 and 3 the
                // same two pressed. A pressed arrow changes only its own image: with next held
                // down, next shows 3 and previous stays at 0.
                unsigned image = e.kind == CTL_SCROLL_ELEMENT_NEXT ? (pressed == CTL_SCROLL_ELEMENT_NEXT ? 3 : 1) : (pressed == CTL_SCROLL_ELEMENT_PREV ? 2 : 0);
                if (HFrameImageList list = horz ? s_arrowsH : s_arrowsV)
                    FrameAddImageContent(frameId, RectOf(e), list, image, e.layer, e.model);
                return 0;
            }
            // Go by the art and not the names: this kind gets the track's art, and
            // CTL_SCROLL_ELEMENT_TRACK_PREV below gets the thumb's.
            if (e.kind == CTL_SCROLL_ELEMENT_TRACK_NEXT) {
                const uint32_t whole[4] = { 0, 0, 16, 16 };
                FrameAddArtContent(frameId, RectOf(e), UiArtPath(horz ? UI_ART_SCROLL_TRACK_H : UI_ART_SCROLL_TRACK_V).chars, { 16, 16 }, whole, ART_MODE, 0, e.layer, e.model);
                return 0;
            }
            if (e.kind == CTL_SCROLL_ELEMENT_TRACK_PREV) {
                // The thumb is drawn as a grid, so its ends keep their shape when it gets longer.
                // The track's art is a single piece over the whole rect.
                Grid(frameId, RectOf(e), horz ? UI_ART_SCROLL_THUMB_H : UI_ART_SCROLL_THUMB_V, { 16, 16 }, ART_MODE, e.layer, e.model);
                return 0;
            }
            break;
        }
        case CTL_SCROLL_MSG_GET_METRICS:
            ASSERT(result);
            *static_cast<CtlScrollMetrics *>(result) = { 16, 16 };
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t UiCtlSliderProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlSliderProc;
            break;
        case FRAME_MSG_ADD_ELEMENT: {
            const FrameElement & e = *static_cast<const FrameElement *>(msg);
            // Track and thumb both have a disabled version of their art, chosen while the element
            // is being added.
            const bool enabled = FrameIsEnabled(frameId);
            if (e.kind == CTL_SLIDER_ELEMENT_TRACK) {
                Grid(frameId, RectOf(e), enabled ? UI_ART_SLIDER_TRACK : UI_ART_SLIDER_TRACK_DISABLED, { 32, 16 }, ART_MODE, e.layer, e.model);
                return 0;
            }
            if (e.kind == CTL_SLIDER_ELEMENT_THUMB) {
                const uint32_t whole[4] = { 0, 0, 32, 32 };
                FrameAddArtContent(frameId, RectOf(e), UiArtPath(enabled ? UI_ART_SLIDER_THUMB : UI_ART_SLIDER_THUMB_DISABLED).chars, { 32, 32 }, whole, ART_MODE, 0, e.layer, e.model);
                return 0;
            }
            break;
        }
        // The art depends on the enabled state, so a change has to invalidate the frame or the old
        // art would stay. The message then goes on to the base.
        case FRAME_MSG_ENABLE:
            FrameInvalidate(frameId);
            break;
        case CTL_SLIDER_MSG_GET_METRICS:
            ASSERT(result);
            *static_cast<CtlSliderMetrics *>(result) = { 16, 32, 32 };
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// The engine's scroll view with the game's scroll bar. UiCtlEditAutoCompleteListProc builds on it
// and gets the bar the same way.
int32_t UiCtlViewProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlViewProc;
            break;
        case CTL_VIEW_MSG_GET_SCROLL_CLASS:
            ASSERT(result);
            *static_cast<FrameProc *>(result) = UiCtlScrollProc;
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// The engine's edit control with the game's look added on top. The look is a class of its own, so
// UiCtlEditAutoCompleteProc can put the same one on a different base.
int32_t UiCtlEditProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY)
        *static_cast<FrameClassQuery *>(msg)->baseProc = CtlEditProc;
    // The base handles creation before UiCtlEditBoxProc is added to the frame, and its result is
    // what the caller gets.
    const int32_t r = FrameDefProc(hdr, msg, result);
    if (hdr.msgId == FRAME_MSG_CREATE)
        FrameAddClass(hdr.frameId, UiCtlEditBoxProc, 0);
    return r;
}

// The indicator's mode and language come from the system: a pair the
// images do not cover shows none, and is logged.
int32_t UiCtlEditBoxProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_INIT: {
            // The class must start with nothing left from an earlier run; the caret's material
            // stands for the three handles, which are made and closed together.
            ASSERT(!s_editCaretMaterial);
            s_editCaretMaterial = GrMaterialCreateSolidEx(&CARET_COLOR, SOLID_FLAGS, 0);
            s_editSelectionMaterial = GrMaterialCreateSolidEx(&SELECTION_COLOR, SOLID_FLAGS, 0);
            // The 17 by 17 images sit in 128 by 128 art, where seven fit in a row: 7 * 17 = 119.
            // The count given here is also the limit in UiCtlImeIndicatorImage, so an index from
            // there that is not negative lies within this list.
            s_indicatorList = FrameImageListCreate(17, 7, 0, { 17, 17 }, { 128, 128 }, UiArtPath(UI_ART_IME_INDICATOR).chars, UI_CTL_IME_INDICATOR_IMAGES);
            break;
        }
        case FRAME_MSG_CLASS_TERM:
            HandleCloseSafe(s_editCaretMaterial);
            HandleCloseSafe(s_editSelectionMaterial);
            HandleCloseSafe(s_indicatorList);
            // Clearing the handles lets the assertion in FRAME_MSG_CLASS_INIT hold if the class is
            // started again.
            s_editCaretMaterial = nullptr;
            s_editSelectionMaterial = nullptr;
            s_indicatorList = nullptr;
            break;
        case FRAME_MSG_ADD_ELEMENT: {
            const FrameElement & e = *static_cast<const FrameElement *>(msg);
            switch (e.kind) {
                case CTL_EDIT_ELEMENT_BACKGROUND: {
                    // The focus art means that typing is possible, so a read-only box keeps the
                    // plain art even when it has the focus.
                    const bool editing = FrameHasFocus(frameId) && !CtlEditIsReadOnly(frameId);
                    Grid(frameId, RectOf(e), editing ? UI_ART_EDIT_FOCUS : UI_ART_EDIT, { 32, 16 }, ART_MODE, e.layer, e.model);
                    return 0;
                }
                case CTL_EDIT_ELEMENT_CARET:
                    SolidQuad(frameId, e, s_editCaretMaterial);
                    return 0;
                case CTL_EDIT_ELEMENT_SELECTION:
                    SolidQuad(frameId, e, s_editSelectionMaterial);
                    return 0;
                case CTL_EDIT_ELEMENT_IME_INDICATOR: {
                    // The indicator shows only in the focused box and with a language in use. The
                    // other cases return 0 quietly, which also keeps the message from the base.
                    const uint32_t language = EventGetImeLanguage();
                    if (!FrameHasFocus(frameId) || language == 0 || language == LANGUAGE_STARTED || !s_indicatorList)
                        return 0;
                    const uint32_t mode = EventGetImeStatus();
                    const int32_t image = UiCtlImeIndicatorImage(language, mode);
                    // Tested before the cast below, where -1 would turn into 4294967295 and be
                    // used as an image number.
                    if (image < 0) {
                        LogMsg(2, L"Input-method indicator: no image for mode %#x in language %u", mode, language);
                        return 0;
                    }
                    FrameAddImageContent(frameId, RectOf(e), s_indicatorList, (unsigned)image, e.layer, e.model);
                    return 0;
                }
                default:
                    break;
            }
            break;
        }
        // The text colour depends on the enabled state, so the frame is invalidated to have its
        // text drawn again.
        case FRAME_MSG_ENABLE:
            FrameInvalidate(frameId);
            break;
        case FRAME_MSG_GET_MARGINS:
            ASSERT(result);
            *static_cast<MathRect *>(result) = { 6, 3, 6, 3 };
            return 0;
        // The message's flags and effects are passed on as they came. This class decides only the
        // colour, the text style and the layer.
        case CTL_EDIT_MSG_DRAW_TEXT: {
            ASSERT(msg);
            const FrameTextMsg & t = *static_cast<const FrameTextMsg *>(msg);
            FrameAddTextContent(frameId, t.text, t.chars, t.rect, t.words[0], FRAME_TEXT_STYLE_DEFAULT, t.words[1], Color(FrameIsEnabled(frameId) ? TEXT_COLOR : TEXT_COLOR_DISABLED), static_cast<FrameTextParams *>(const_cast<void *>(t.params)), static_cast<TArray<HGrModel> *>(t.models), LAYER_TEXT);
            return 0;
        }
        // Supplies the warning's text in coded form and the game's tip class to show it in, then
        // lets the message go on to the base.
        case CTL_EDIT_MSG_GET_CAPS_WARNING: {
            ASSERT(result);
            CtlEditCapsWarning & warning = *static_cast<CtlEditCapsWarning *>(result);
            warning.codedText = TextEncode(UI_TEXT_CAPS_WARNING);
            warning.classProc = UiCtlTipProc;
            break;
        }
        // This is how the game's input-method windows come into use: the edit control learns here
        // which classes to give its candidate window, its reading window and its scroll bar. The
        // order must follow the fields of CtlEditChildProcs.
        case CTL_EDIT_MSG_GET_CHILD_PROCS:
            ASSERT(result);
            *static_cast<CtlEditChildProcs *>(result) = { UiCtlImeCandProc, UiCtlImeReadingProc, UiCtlScrollProc };
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
