// The stat row (a name on the left, a value on the right on a panel) and
// the text in text style 3.
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"

#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"

#include <cstdlib>

namespace {

constexpr uint32_t NAME_STYLE = CTLTEXT_STYLE_SINGLE_LINE | FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE;
constexpr uint32_t VALUE_STYLE = FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE;
constexpr uint32_t NAME_COLOR = 0xffffeab8;
constexpr uint32_t VALUE_COLOR = 0xfff0f0f0;
constexpr uint32_t VALUE_BASE_FLAGS = 0xa4000;
constexpr uint32_t VALUE_STYLE_FLAGS = 64;
// Lower limit for the measured width of the value, so a one-digit number does not shrink its
// panel.
constexpr float VALUE_MIN_WIDTH = 23;
constexpr float VALUE_GAP = 5;
// Both placements take the width they use out of the rectangle they are given, from opposite ends,
// so the child placed second gets what the first one left.
constexpr uint32_t PLACE_VALUE = FRAME_MARGINS_CONSUME_WIDTH | FRAME_MARGINS_RIGHT | FRAME_MARGINS_CENTER;
constexpr uint32_t PLACE_NAME = FRAME_MARGINS_CONSUME_WIDTH | FRAME_MARGINS_LEFT | FRAME_MARGINS_CENTER;

// The row owns two text children, and its messages only pass coded text on to them. Layout and
// measuring both handle the value first and the name second; the two must keep the same order, or
// the measured width would no longer describe the layout.
class CStat : public UiCtlInstance {
public:
    void OnCreate (void *) override {
        const FrameId name = FrameCreate(m_frameId, NAME_STYLE, UI_CTL_STAT_CHILD_NAME, CtlTextProc, nullptr, nullptr);
        // Creation can fail, so a child is set up only when its id is valid. The later methods
        // look the children up again and skip one that is not there.
        if (FrameIsValid(name)) {
            CtlTextSetColor(name, NAME_COLOR);
            // Leaves the text without mouse flags, so it does not take the mouse from the row.
            FrameSetMouseFlags(name, 0, 0xffffffff);
        }
        const FrameId value = FrameCreate(m_frameId, VALUE_STYLE, UI_CTL_STAT_CHILD_VALUE, UiCtlStatValueProc, nullptr, nullptr);
        if (FrameIsValid(value))
            FrameSetMouseFlags(value, 0, 0xffffffff);
    }
    void OnGetMargins (MathRect * margins) override {
        ASSERT(margins);
        *margins = { 0, 2, 0, 2 };
    }
    void OnLayout (const FrameMsgLayout & layout) override {
        // Starts as the whole row and shrinks as children are placed. In a row 200 wide a value of
        // 40 leaves 160 for the name, so a long name gives way and the value does not.
        MathRect r = { 0, 0, layout.width, layout.height };
        FrameMarginsParams params = {};
        if (const FrameId value = FrameGetChild(m_frameId, UI_CTL_STAT_CHILD_VALUE))
            FrameMarginsPlace(value, PLACE_VALUE, &r, &params);
        // Cleared so that nothing left over from placing the value affects the name.
        params = {};
        if (const FrameId name = FrameGetChild(m_frameId, UI_CTL_STAT_CHILD_NAME))
            FrameMarginsPlace(name, PLACE_NAME, &r, &params);
    }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        MathRect r = { 0, 0, measure.width, measure.height };
        MathVec2 used = {};
        if (const FrameId value = FrameGetChild(m_frameId, UI_CTL_STAT_CHILD_VALUE))
            FrameMarginsPlaceMeasure(value, PLACE_VALUE, &r, &used, nullptr);
        // Reserves the space between the two texts. A value of 30 and a name of 60 measure 30 + 5
        // + 60 = 95. The gap is added even when there is no value child.
        FrameMarginsConsumeMeasure(VALUE_GAP, FRAME_MARGINS_RIGHT | FRAME_MARGINS_CONSUME_WIDTH, &r, &used);
        if (const FrameId name = FrameGetChild(m_frameId, UI_CTL_STAT_CHILD_NAME))
            FrameMarginsPlaceMeasure(name, PLACE_NAME, &r, &used, nullptr);
        *measure.size = used;
    }

    // Works from the frame id in the header and touches no instance state. It returns true for the
    // three messages it handles and false for the rest, with the answer set to 0 either way.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t * answer) {
        const FrameId frameId = hdr.frameId;
        *answer = 0;
        switch (hdr.msgId) {
            case UI_CTL_STAT_MSG_SET_NAME:
                ASSERT(msg);
                CtlTextSetCodedText(FrameGetChild(frameId, UI_CTL_STAT_CHILD_NAME), static_cast<const wchar_t *>(msg));
                return true;
            case UI_CTL_STAT_MSG_SET_TEXT:
                ASSERT(msg);
                CtlTextSetCodedText(FrameGetChild(frameId, UI_CTL_STAT_CHILD_VALUE), static_cast<const wchar_t *>(msg));
                return true;
            case UI_CTL_STAT_MSG_SET_NUMBER: {
                // The number is carried in the pointer itself, so a null msg is a valid 0 and is
                // not asserted against as in the two cases above.
                const int32_t n = (int32_t)(intptr_t)msg;
                // Negating as unsigned avoids signed overflow: -5 gives 5, and INT32_MIN gives
                // 0x80000000, which an int32_t cannot hold.
                const uint32_t magnitude = n < 0 ? 0u - (uint32_t)n : (uint32_t)n;
                // The sign is expressed by the choice of string alone, and the argument is always
                // the magnitude. Zero takes UI_TEXT_NUMBER.
                CtlTextSetCodedText(FrameGetChild(frameId, UI_CTL_STAT_CHILD_VALUE), TextEncodeFormat(n < 0 ? UI_TEXT_NUMBER_NEGATIVE : UI_TEXT_NUMBER, 1, magnitude, 0));
                return true;
            }
            default:
                return false;
        }
    }
};

} // namespace

int32_t UiCtlStatProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CStat>(hdr, msg, result);
}

// A text control with its own colour, minimum width and panel. The class query and the created
// message do their part and then go on to FrameDefProc; measuring calls it first and returns by
// itself.
int32_t UiCtlStatValueProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY: {
            FrameClassQuery & query = *static_cast<FrameClassQuery *>(msg);
            *query.baseProc = CtlTextProc;
            *query.baseFlags = VALUE_BASE_FLAGS;
            break;
        }
        case FRAME_MSG_CREATED:
            CtlTextSetColor(frameId, VALUE_COLOR);
            FrameSendMessage(frameId, CTLTEXT_MSG_SET_STYLE_FLAGS, reinterpret_cast<void *>((uintptr_t)VALUE_STYLE_FLAGS), nullptr);
            FrameAddClass(frameId, UiCtlStatValueBackProc, 0);
            break;
        case FRAME_MSG_MEASURE: {
            // The base has to measure first because it writes the size that is widened here: 12
            // becomes 23, while 40 stays. Returning at once keeps a second base call from
            // overwriting the result.
            const int32_t r = FrameDefProc(hdr, msg, result);
            MathVec2 * size = static_cast<FrameMsgMeasure *>(msg)->size;
            size->x = MathMax(size->x, VALUE_MIN_WIDTH);
            return r;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// The panel background with a bottom margin 2 smaller.
int32_t UiCtlStatValueBackProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // The background fills in the margins first and only then is y0, the bottom one, reduced: 4
    // becomes 2 for a class added with flags 0.
    const int32_t r = UiCtlBackgroundProc(hdr, msg, result);
    if (hdr.msgId == FRAME_MSG_GET_MARGINS && result)
        static_cast<MathRect *>(result)->y0 -= 2;
    return r;
}

int32_t UiCtlTextStyle3Proc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY)
        *static_cast<FrameClassQuery *>(msg)->baseProc = CtlTextProc;
    // The style is set before the create message goes on to the text control.
    if (hdr.msgId == FRAME_MSG_CREATE)
        FrameSetTextStyle(hdr.frameId, 3);
    return FrameDefProc(hdr, msg, result);
}

namespace {

constexpr uint32_t TITLE_ART_LAYER = 0;
// UiCtlTitleBarProc tests layers 0 and 3 with the literal masks 0x1 and 0x8, that is 1 << 0 and 1
// << 3. A change to either layer constant needs the matching mask changed.
constexpr uint32_t TITLE_TEXT_LAYER = 3;
constexpr uint32_t TITLE_ART_MODE = 7;
constexpr uint32_t TITLE_TEXT_FLAGS = 0x14;
constexpr int32_t TITLE_TEXT_STYLE = 1;
constexpr uint32_t TITLE_RENDER_FLAGS = 64;
constexpr uint32_t TITLE_COLOR = 0xffdcdcdc;
constexpr uint32_t PLUS_BASE_FLAGS = 0x20000;
constexpr uint32_t PLUS_STYLE = 0x1;
constexpr float PLUS_EXTRA_WIDTH = 16;

} // namespace

// Meant to be added as a class to a window, where it draws a header and keeps the top 20 units
// free for it. Drawing continues into FrameDefProc, but the margins are answered here without
// asking it.
int32_t UiCtlTitleBarProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_UPDATE_CONTENT: {
            const FrameMsgUpdateContent & update = *static_cast<const FrameMsgUpdateContent *>(msg);
            const MathRect & f = update.rect;
            // The art is 32 high, from 20 below the top edge to 12 above it, so it sticks out of
            // the frame. A frame of 200 by 100 gets x from 5 to 195 and y from 80 to 112.
            if (update.invalidLayers & 0x1)
                FrameAddArtGridContentThirds(frameId, { f.x0 + 5, f.y1 - 20, f.x1 - 5, f.y1 + 12 }, UiArtPath(UI_ART_TITLE_BAR).chars, { 128, 32 }, TITLE_ART_MODE, 0, TITLE_ART_LAYER, nullptr);
            const wchar_t * title = FrameGetTitle(frameId);
            // A null or empty title adds no text, and the art is drawn regardless.
            if ((update.invalidLayers & 0x8) && title && *title) {
                const float rect[4] = { f.x0 + 32, f.y1 - 20, f.x1 - 32, f.y1 };
                // Splits the packed colour into red, green, blue and alpha; alpha is the top byte.
                const FrameTextColor color = { (uint8_t)(TITLE_COLOR >> 16), (uint8_t)(TITLE_COLOR >> 8), (uint8_t)TITLE_COLOR, (uint8_t)(TITLE_COLOR >> 24) };
                FrameAddTextContent(frameId, title, -1, rect, TITLE_TEXT_FLAGS, TITLE_TEXT_STYLE, TITLE_RENDER_FLAGS, color, nullptr, nullptr, TITLE_TEXT_LAYER);
            }
            break;
        }
        case FRAME_MSG_GET_MARGINS:
            ASSERT(result);
            *static_cast<MathRect *>(result) = { 0, 0, 0, 20 };
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t UiCtlPlusBtnProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        // Base proc and flags are assigned, but the style is combined with |= so that the bits
        // given by the creator survive.
        case FRAME_MSG_CLASS_QUERY: {
            FrameClassQuery & query = *static_cast<FrameClassQuery *>(msg);
            *query.baseProc = UiCtlBtnProc;
            *query.baseFlags = PLUS_BASE_FLAGS;
            *query.style |= PLUS_STYLE;
            break;
        }
        case FRAME_MSG_CREATED:
            CtlBtnSetCodedText(hdr.frameId, TextEncodeFormat(UI_TEXT_LITERAL, 7, L"+", 0));
            break;
        case FRAME_MSG_MEASURE: {
            // The button must be measured before the extra width is added, and the early return
            // keeps that sum from being measured over.
            const int32_t r = FrameDefProc(hdr, msg, result);
            static_cast<FrameMsgMeasure *>(msg)->size->x += PLUS_EXTRA_WIDTH;
            return r;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
