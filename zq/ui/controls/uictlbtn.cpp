// The game's buttons and headings: the push button and check box with
// their art by state, the flat button, the expand toggle and the heading.
#include "zq/ui/controls/uictl.h"

#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grtex2d.h"
#include "zq/mission/cli/mcconst.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/handle.h"

#include <bit>
#include <cmath>

namespace {

// Skins the engine's button and text controls by answering a few frame messages and leaving the
// rest to a base procedure. Each procedure names its base in the class query: the flat and expand
// buttons build on UiCtlBtnProc, which builds on CtlBtnProc, and the title builds on the heading,
// which builds on CtlTextProc. A handler that returns 0 ends the message there, while one that
// breaks goes on to FrameDefProc. Art and margins are worked out from the button's current state
// on each request, and the two image lists are shared by a whole class, from class init to class
// term.
constexpr uint32_t ART_MODE = 7;
constexpr uint32_t HOVER_MODE = 14;
constexpr uint32_t HOVER_FLAGS = 0x100000;
constexpr FrameDims ART_GRID = { 32, 32 };
constexpr uint32_t DEFAULT_STYLES = CTL_BTN_STYLE_DEFAULT | CTL_BTN_STYLE_ENTER;
constexpr uint32_t LAYER_LABEL = 6;
constexpr uint32_t LAYER_FLAT_CHECK = 4;
constexpr uint32_t LAYER_HEADING = 2;
constexpr uint32_t LABEL_EFFECTS = 0x40;
constexpr uint32_t LABEL_COLOR = 0xffffffff;
constexpr uint32_t LABEL_COLOR_GREY = 0xffa0a0a0;

HFrameImageList s_btnCheckImageList;
HFrameImageList s_imageList;

FrameTextColor Color (uint32_t argb) {
    // Splits an ARGB word into red, green, blue, alpha: 0x80ff0000 becomes { 0xff, 0, 0, 0x80 }.
    return { (uint8_t)(argb >> 16), (uint8_t)(argb >> 8), (uint8_t)argb, (uint8_t)(argb >> 24) };
}

MathRect RectOf (const FrameElement & e) {
    return { e.rect[0], e.rect[1], e.rect[2], e.rect[3] };
}

void Grid (FrameId frameId, const MathRect & rect, uint32_t art, uint32_t mode, uint32_t flags, uint32_t layer, HGrModel * model) {
    // The path is a temporary that lives until the end of this statement, so its pointer is good
    // for the call alone.
    FrameAddArtGridContentThirds(frameId, rect, UiArtPath(art).chars, ART_GRID, mode, flags, layer, model);
}

// A checked button looks the same as one being pushed; both the background art and the margins go
// by this.
bool Active (FrameId frameId) {
    return CtlBtnIsChecked(frameId) || CtlBtnIsPushed(frameId);
}

// Disabled is tested before active, so a checked button that is disabled shows the disabled art.
uint32_t BackgroundArt (FrameId frameId, bool checkLook) {
    const bool active = Active(frameId);
    if (checkLook) {
        if (!FrameIsEnabled(frameId))
            return UI_ART_CHECK_DISABLED;
        return active ? UI_ART_CHECK_ACTIVE : UI_ART_CHECK;
    }
    if (!FrameIsEnabled(frameId))
        return UI_ART_BTN_DISABLED;
    // Either of the two styles is enough for the default art.
    if (FrameTestStyles(frameId, DEFAULT_STYLES))
        return active ? UI_ART_BTN_DEFAULT_ACTIVE : UI_ART_BTN_DEFAULT;
    return active ? UI_ART_BTN_ACTIVE : UI_ART_BTN;
}

// While enabled, pushed adds 1 and checked adds 2, so a checked button held down gives 3. Disabled
// buttons use 4 and 5, with checked first, and ignore the pushed state.
unsigned CheckImage (FrameId frameId) {
    const bool checked = CtlBtnIsChecked(frameId);
    if (!FrameIsEnabled(frameId))
        return checked ? 4 : 5;
    return (CtlBtnIsPushed(frameId) ? 1 : 0) + (checked ? 2 : 0);
}

MathRect BtnMargins (FrameId frameId, bool checkLook) {
    MathRect m = checkLook ? MathRect{ 6, 5, 8, 6 } : MathRect{ 10, 11, 10, 9 };
    if (Active(frameId)) {
        // Each axis adds up to zero, so the label moves but its area keeps its size: { 10, 11, 10,
        // 9 } becomes { 11, 10, 9, 10 }, still 20 across and 20 down.
        const MathRect add = checkLook ? MathRect{ 0, -1, 0, 1 } : MathRect{ 1, -1, -1, 1 };
        m = { m.x0 + add.x0, m.y0 + add.y0, m.x1 + add.x1, m.y1 + add.y1 };
    }
    // Comes last, so that the limit applies to the margins with the active shift already in them.
    return UiCtlKeepLabelLine(frameId, m);
}

} // namespace

// Shrinks the two vertical margins by one common factor when they and a line of text do not fit
// the frame's height; the horizontal ones pass through. With height 30, text height 18 and margins
// 11 and 9, the room is 12, the factor 12 / 20 = 0.6, and the margins become 6.6 and 5.4.
MathRect UiCtlKeepLabelLine (FrameId frameId, MathRect margins) {
    MathVec2 size = {};
    FrameGetRects(frameId, nullptr, &size, nullptr, nullptr);
    const float room = size.y - FrameGetTextHeight(frameId);
    // A frame with no height yet keeps its margins whole.
    if (size.y > 0 && margins.y0 + margins.y1 > room) {
        // With no room at all the factor is 0 rather than negative, so the margins never turn
        // outward. With room, the sum is greater than it and so cannot be a zero divisor.
        const float keep = room > 0 ? room / (margins.y0 + margins.y1) : 0;
        margins.y0 *= keep;
        margins.y1 *= keep;
    }
    return margins;
}

// Returns the buffer by value, so callers can use .chars within one expression without owning
// storage.
UiArtName UiArtPath (uint32_t fileId) {
    UiArtName name = {};
    FileMakeIdPath(fileId, name.chars);
    return name;
}

// The five words of a team colour hold its colour adjustment as floats.
void UiArtAdjustForTeam (HGrTexture texture, unsigned team) {
    const TeamColorInfo & info = ConstColorGetTeamColorInfo(team);
    const float identity[5] = { 0, 1, 0, 1, 1 };
    float v[5];
    for (unsigned i = 0; i < 5; ++i) {
        // Reinterprets the bits and does not convert the number: the word 0x3f800000 is 1.0f.
        v[i] = std::bit_cast<float>(info.values[i]);
        // An infinity or NaN is replaced by the identity value of its own position, 0 or 1, and
        // the other words still count.
        if (!std::isfinite(v[i]))
            v[i] = identity[i];
    }
    GrTextureAdjustColor(texture, v[0], v[1], v[2], v[3], v[4]);
}

int32_t UiCtlBtnProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    const bool checkLook = (hdr.classFlags & UI_CTL_BTN_CHECK_ART) != 0;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlBtnProc;
            break;
        case FRAME_MSG_CLASS_INIT:
            // The list is shared by the class, so init must not run again before term has cleared
            // it.
            ASSERT(!s_btnCheckImageList);
            // Cells 21 wide in art 128 wide: the six images that CheckImage can name fill 126
            // columns of one row.
            s_btnCheckImageList = FrameImageListCreate(17, 7, 18, { 21, 21 }, { 128, 32 }, UiArtPath(UI_ART_CHECK_IMAGES).chars, 6);
            break;
        case FRAME_MSG_CLASS_TERM:
            HandleCloseSafe(s_btnCheckImageList);
            s_btnCheckImageList = nullptr;
            break;
        case FRAME_MSG_ADD_ELEMENT: {
            const FrameElement & e = *static_cast<const FrameElement *>(msg);
            if (e.kind == 0) {
                if (FrameTestStyles(frameId, CTL_BTN_STYLE_PUSHLIKE)) {
                    Grid(frameId, RectOf(e), BackgroundArt(frameId, checkLook), ART_MODE, 0, e.layer, e.model);
                    // Added after the background so that it lies over it. It passes no model
                    // pointer, so e.model is left to the background.
                    if (FrameIsMouseOver(frameId))
                        Grid(frameId, RectOf(e), UI_ART_BTN_HOVER, HOVER_MODE, HOVER_FLAGS, e.layer, nullptr);
                }
                // Handled even when nothing was drawn: a button without the push-like style gets
                // no frame art from the base either.
                return 0;
            }
            if (e.kind == 1) {
                if (s_btnCheckImageList)
                    FrameAddImageContent(frameId, RectOf(e), s_btnCheckImageList, CheckImage(frameId), e.layer, e.model);
                return 0;
            }
            break;
        }
        case FRAME_MSG_GET_MARGINS:
            // Margins belong to the frame art, so a button without the push-like style has none.
            ASSERT(result);
            *static_cast<MathRect *>(result) = FrameTestStyles(frameId, CTL_BTN_STYLE_PUSHLIKE) ? BtnMargins(frameId, checkLook) : MathRect{ 0, 0, 0, 0 };
            return 0;
        case FRAME_MSG_MEASURE: {
            // The base must measure first, since its width is what gets raised to the minimum:
            // with the 120 flag, 90 becomes 120 and 150 stays.
            const int32_t r = FrameDefProc(hdr, msg, result);
            MathVec2 * size = static_cast<FrameMsgMeasure *>(msg)->size;
            // With both flags set this one wins, and the minimum is 100.
            if (hdr.classFlags & UI_CTL_BTN_MIN_WIDTH_100)
                size->x = MathMax(size->x, 100.0f);
            else if (hdr.classFlags & UI_CTL_BTN_MIN_WIDTH_120)
                size->x = MathMax(size->x, 120.0f);
            return r;
        }
        case CTL_BTN_MSG_DRAW_LABEL: {
            ASSERT(msg);
            const FrameTextMsg & t = *static_cast<const FrameTextMsg *>(msg);
            // The hidden phase of a flash greys the label and still draws it, just as for a
            // disabled button.
            const bool grey = !FrameIsEnabled(frameId) || (t.words[2] & CTL_BTN_LABEL_FLASH_HIDDEN);
            // The sender's flags in words[1] are kept, with the label effect added to them.
            FrameAddTextContent(frameId, t.text, t.chars, t.rect, t.words[0], FRAME_TEXT_STYLE_DEFAULT, t.words[1] | LABEL_EFFECTS, Color(grey ? LABEL_COLOR_GREY : LABEL_COLOR), static_cast<FrameTextParams *>(const_cast<void *>(t.params)), static_cast<TArray<HGrModel> *>(t.models), LAYER_LABEL);
            return 0;
        }
        case CTL_BTN_MSG_GET_CHECK_METRICS:
            ASSERT(result);
            *static_cast<CtlBtnCheckMetrics *>(result) = { 18, 18, 4 };
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Overrides the background, check mark, margins and check metrics; other messages, the label among
// them, go on to UiCtlBtnProc.
int32_t UiCtlFlatBtnProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = UiCtlBtnProc;
            break;
        case FRAME_MSG_ADD_ELEMENT: {
            const FrameElement & e = *static_cast<const FrameElement *>(msg);
            if (e.kind == 0) {
                // Pushed is tested before hover, because a button pressed with the mouse is
                // normally under it as well. At most one of the two is drawn, and neither at rest.
                if (CtlBtnIsPushed(frameId))
                    Grid(frameId, RectOf(e), UI_ART_FLAT_PUSHED, ART_MODE, 0, 0, e.model);
                else if (FrameIsMouseOver(frameId))
                    Grid(frameId, RectOf(e), UI_ART_FLAT_HOVER, ART_MODE, 0, 0, e.model);
                return 0;
            }
            if (e.kind == 1) {
                if (CtlBtnIsChecked(frameId)) {
                    const uint32_t piece[4] = { 32, 0, 32, 32 };
                    FrameAddArtContent(frameId, RectOf(e), UiArtPath(UI_ART_FLAT_CHECK).chars, { 64, 64 }, piece, ART_MODE, 0, LAYER_FLAT_CHECK, e.model);
                }
                return 0;
            }
            break;
        }
        case FRAME_MSG_GET_MARGINS: {
            ASSERT(result);
            // Goes by pushed alone, so a checked flat button keeps the even margins. Both sets add
            // up to 20 on each axis, so pressing moves the label by 2 without resizing its area.
            const bool pushed = CtlBtnIsPushed(frameId);
            *static_cast<MathRect *>(result) = pushed ? MathRect{ 12, 8, 8, 12 } : MathRect{ 10, 10, 10, 10 };
            return 0;
        }
        case CTL_BTN_MSG_GET_CHECK_METRICS:
            ASSERT(result);
            *static_cast<CtlBtnCheckMetrics *>(result) = { 32, 32, 8 };
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t UiCtlBtnExpandProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY: {
            // The styles are added to those already asked for, so an expand button is a check
            // button that acts on press whatever its creator passed.
            FrameClassQuery & query = *static_cast<FrameClassQuery *>(msg);
            *query.baseProc = UiCtlBtnProc;
            *query.style |= CTL_BTN_STYLE_CHECK | CTL_BTN_STYLE_CLICK_ON_PRESS;
            break;
        }
        case FRAME_MSG_CLASS_INIT:
            ASSERT(!s_imageList);
            s_imageList = FrameImageListCreate(17, 7, 26, { 16, 16 }, { 32, 32 }, UiArtPath(UI_ART_EXPAND).chars, 4);
            break;
        case FRAME_MSG_CLASS_TERM:
            ASSERT(s_imageList);
            HandleClose(s_imageList);
            s_imageList = nullptr;
            break;
        case FRAME_MSG_ADD_ELEMENT: {
            const FrameElement & e = *static_cast<const FrameElement *>(msg);
            if (e.kind == 0 && s_imageList) {
                // Checked is worth 2 and hover 1: 0 collapsed, 1 collapsed under the mouse, 2
                // expanded, 3 expanded under the mouse.
                const unsigned index = 3 - (FrameIsMouseOver(frameId) ? 0 : 1) - (CtlBtnIsChecked(frameId) ? 0 : 2);
                FrameAddImageContent(frameId, RectOf(e), s_imageList, index, e.layer, e.model);
            }
            // Returns for every kind of element, which keeps the base from drawing its own check
            // image beside the toggle.
            return 0;
        }
        case FRAME_MSG_GET_MARGINS:
            ASSERT(result);
            *static_cast<MathRect *>(result) = { 0, 0, 0, 0 };
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Adds no behaviour of its own: it only names the heading as its base.
int32_t UiCtlTitleTextProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY)
        *static_cast<FrameClassQuery *>(msg)->baseProc = UiCtlHeadingProc;
    return FrameDefProc(hdr, msg, result);
}

int32_t UiCtlHeadingProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlTextProc;
            break;
        case FRAME_MSG_CREATED:
            CtlTextSetColor(frameId, 0xffffffff);
            // The pointer argument carries the number 16 itself, not an address.
            FrameSendMessage(frameId, CTLTEXT_MSG_SET_STYLE_FLAGS, reinterpret_cast<void *>((uintptr_t)16), nullptr);
            FrameSetTextStyle(frameId, 8);
            break;
        case FRAME_MSG_UPDATE_CONTENT: {
            const FrameMsgUpdateContent & update = *static_cast<const FrameMsgUpdateContent *>(msg);
            // The band is added only when its layer is being rebuilt. The break then passes the
            // message on, so the text control can still add its own content.
            if (update.invalidLayers & (1u << LAYER_HEADING))
                FrameAddArtGridContentThirds(frameId, update.rect, UiArtPath(UI_ART_HEADING).chars, { 512, 32 }, ART_MODE, 0, LAYER_HEADING, nullptr);
            break;
        }
        case FRAME_MSG_GET_MARGINS:
            ASSERT(result);
            *static_cast<MathRect *>(result) = { 12, 8, 12, 8 };
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
