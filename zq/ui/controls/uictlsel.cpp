// The game's selectable text, input-method windows and auto-complete edit
// box.
#include "zq/ui/controls/uictl.h"

#include "zq/ui/uiart.h"

#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"

namespace {

constexpr uint32_t ART_MODE = 7;
// The tests look for the text on layer 6 and the highlight on layer 5 by number, so a change to
// either value has to be made there too.
constexpr uint32_t LAYER_TEXT = 6;
constexpr uint32_t LAYER_HIGHLIGHT = 5;
constexpr uint32_t COLOR_TEXT = 0xfff0f0f0;
constexpr uint32_t COLOR_DISABLED = 0xffa0a0a0;
constexpr uint32_t COLOR_SELECTED = 0xffffeab8;
constexpr uint32_t COUNTER_STYLE_FLAGS = 17;

// Unpacks a colour written as 0xAARRGGBB into red, green, blue, alpha order. 0xffffeab8 becomes {
// 0xff, 0xea, 0xb8, 0xff }; the casts drop the higher bits left over after each shift.
FrameTextColor Color (uint32_t argb) {
    return { (uint8_t)(argb >> 16), (uint8_t)(argb >> 8), (uint8_t)argb, (uint8_t)(argb >> 24) };
}

MathRect RectOf (const FrameElement & e) {
    return { e.rect[0], e.rect[1], e.rect[2], e.rect[3] };
}

// Puts a yes-or-no question to a frame. The answer starts at 0, so a message that nobody answers
// counts as no.
bool Ask (FrameId frameId, uint32_t msgId) {
    uint32_t answer = 0;
    FrameSendMessage(frameId, msgId, nullptr, &answer);
    return answer != 0;
}

// The candidate window's page buttons: flat buttons with their label.
int32_t PageBtn (const FrameMsgHdr & hdr, void * msg, void * result, const wchar_t label[]) {
    switch (hdr.msgId) {
        // The base class is named here, and the message still goes on to FrameDefProc below.
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = UiCtlFlatBtnProc;
            break;
        case FRAME_MSG_CREATED: {
            // Creation goes through the base first, so the flat button has handled it before the
            // label is set. The base's result is kept and returned unchanged.
            const int32_t r = FrameDefProc(hdr, msg, result);
            CtlBtnSetText(hdr.frameId, label);
            return r;
        }
        // Both sets add up to 8 across and 8 down, so the label's area keeps its size. While
        // pushed, the left margin grows from 4 to 6 and the bottom one shrinks from 4 to 2, which
        // moves the label 2 right and 2 down.
        case FRAME_MSG_GET_MARGINS:
            ASSERT(result);
            *static_cast<MathRect *>(result) = CtlBtnIsPushed(hdr.frameId) ? MathRect{ 6, 2, 2, 6 } : MathRect{ 4, 4, 4, 4 };
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// A frame procedure has no room for a label argument, so this wrapper binds it. UiCtlImeCandProc
// hands the wrapper out by address in its metrics.
int32_t NextBtn (const FrameMsgHdr & hdr, void * msg, void * result) {
    return PageBtn(hdr, msg, result, L">");
}

int32_t PrevBtn (const FrameMsgHdr & hdr, void * msg, void * result) {
    return PageBtn(hdr, msg, result, L"<");
}

// A candidate: the game's selectable text with its number centred.
int32_t Entry (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY)
        *static_cast<FrameClassQuery *>(msg)->baseProc = UiCtlTextSelectableProc;
    if (hdr.msgId == CTL_TEXTSEL_MSG_DRAW_NUMBER && msg) {
        // The incoming message is read-only here, so the extra flag goes into a copy.
        // UiCtlTextSelectableProc then adds FRAME_TEXT_VCENTER to the same word, and the number
        // ends up centred both ways.
        FrameTextMsg centred = *static_cast<const FrameTextMsg *>(msg);
        centred.words[0] |= FRAME_TEXT_CENTER;
        return FrameDefProc(hdr, &centred, result);
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t Counter (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY)
        *static_cast<FrameClassQuery *>(msg)->baseProc = CtlTextProc;
    // The base runs before the style flags are sent, so the text control has already handled its
    // creation. The flags travel as the pointer's own value, not as an address to read from.
    const int32_t r = FrameDefProc(hdr, msg, result);
    if (hdr.msgId == FRAME_MSG_CREATED)
        FrameSendMessage(hdr.frameId, CTLTEXT_MSG_SET_STYLE_FLAGS, reinterpret_cast<void *>((uintptr_t)COUNTER_STYLE_FLAGS), nullptr);
    return r;
}

// The drop-down opened above the box's middle is turned over.
bool OpensUpward (FrameId frameId) {
    MathVec2 pos = {}, size = {}, parentPos = {}, parentSize = {};
    FrameGetRects(frameId, &pos, &size, nullptr, nullptr);
    const FrameId parent = FrameGetParent(frameId);
    FrameGetRects(parent, &parentPos, &parentSize, nullptr, nullptr);
    // The list's rect is in the parent's client space; the parent's centre
    // there is half its height less its bottom margin.
    MathRect margins = {};
    FrameGetMargins(parent, &margins);
    // Compares middles, with y growing upwards. In a parent 500 high with a bottom margin of 10
    // the dividing line is 250 - 10 = 240: a list from 200 to 300 has its middle at 250 and opens
    // upward, one from 180 to 280 has it at 230 and does not. Equal middles count as downward.
    return pos.y + size.y / 2 > parentSize.y / 2 - margins.y0;
}

} // namespace

// Gives the engine's selectable text the game's look by answering its margin and draw messages
// with 0, which keeps them from the base. Selection and its state stay with CtlTextSelectableProc.
// Entry builds on this class, so a change here also shows in the candidate window.
int32_t UiCtlTextSelectableProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlTextSelectableProc;
            break;
        case FRAME_MSG_GET_MARGINS:
            ASSERT(result);
            *static_cast<MathRect *>(result) = { 1, 0, 1, 2 };
            return 0;
        case CTL_TEXTSEL_MSG_DRAW_TEXT:
        case CTL_TEXTSEL_MSG_DRAW_NUMBER: {
            ASSERT(msg);
            const FrameTextMsg & t = *static_cast<const FrameTextMsg *>(msg);
            // Disabled is tested before selected, so a text that is both is drawn in the disabled
            // colour.
            uint32_t color = COLOR_TEXT;
            if (!FrameIsEnabled(frameId))
                color = COLOR_DISABLED;
            else if (CtlTextSelectableIsSelected(frameId))
                color = COLOR_SELECTED;
            // The number gets bit 0x01 on top of the 0x10 that both kinds share. These bits are
            // added to the message's own words[1], not put in its place.
            const uint32_t effects = hdr.msgId == CTL_TEXTSEL_MSG_DRAW_TEXT ? 0x10 : 0x11;
            // The flags already in words[0] are kept, because that is how Entry's centring of the
            // number gets here.
            FrameAddTextContent(frameId, t.text, t.chars, t.rect, t.words[0] | FRAME_TEXT_VCENTER, FRAME_TEXT_STYLE_DEFAULT, t.words[1] | effects, Color(color), static_cast<FrameTextParams *>(const_cast<void *>(t.params)), static_cast<TArray<HGrModel> *>(t.models), LAYER_TEXT);
            return 0;
        }
        case CTL_TEXTSEL_MSG_DRAW_HIGHLIGHT: {
            ASSERT(msg);
            const FrameMsgUpdateContent & update = *static_cast<const FrameMsgUpdateContent *>(msg);
            // Content is added just when this layer was invalidated: for layer 5 the bit is 1 << 5
            // = 0x20. Adding it at other times would put a second highlight over one that is still
            // there.
            if (update.invalidLayers & (1u << LAYER_HIGHLIGHT)) {
                const bool selected = Ask(frameId, CTL_TEXTSEL_MSG_IS_SELECTED);
                // The mouse lights up a text only if it can be selected, while the selected state
                // shows wherever the mouse is.
                const bool highlighted = Ask(frameId, CTL_TEXTSEL_MSG_IS_SELECTABLE) && FrameIsMouseOver(frameId);
                UiArtAddHighlight(frameId, update.rect, LAYER_HIGHLIGHT, selected, highlighted, nullptr);
            }
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t UiCtlImeCandProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlImeCandProc;
            break;
        case FRAME_MSG_CREATE:
            // The variant flag reaches UiCtlBackgroundProc through hdr.classFlags and picks the
            // art there. That class also supplies the panel's margins.
            FrameAddClass(hdr.frameId, UiCtlBackgroundProc, UI_CTL_BG_VARIANT_B);
            break;
        // Ends the message before CtlImeCandProc can add content of its own, leaving the look to
        // the background class added at creation.
        case FRAME_MSG_UPDATE_CONTENT:
            return 0;
        // Names the classes for the window's parts, then its measurements. The values are matched
        // to CtlImeCandMetrics by position, so they must follow the order of its fields; the
        // second number, 3, is scrollGap.
        case CTL_IME_CAND_MSG_GET_METRICS:
            ASSERT(result);
            *static_cast<CtlImeCandMetrics *>(result) = { NextBtn, PrevBtn, Entry, UiCtlScrollProc, Counter, 2.0f, 3.0f, 6.0f, 16.0f, 60.0f, 24.0f };
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t UiCtlImeReadingProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlImeReadingProc;
            break;
        case FRAME_MSG_CREATE:
            FrameAddClass(hdr.frameId, UiCtlBackgroundProc, UI_CTL_BG_VARIANT_B);
            break;
        // The element of kind 0 is swallowed, so the base adds nothing for it and the background
        // class shows instead. Other kinds are left to the base.
        case FRAME_MSG_ADD_ELEMENT:
            if (static_cast<const FrameElement *>(msg)->kind == 0)
                return 0;
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t UiCtlEditAutoCompleteProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlEditAutoCompleteProc;
            break;
        case FRAME_MSG_CREATE: {
            // The base handles creation before the edit box class is added, the same order as in
            // UiCtlEditProc. From then on UiCtlEditBoxProc supplies the art, margins and text
            // colours.
            const int32_t r = FrameDefProc(hdr, msg, result);
            FrameAddClass(hdr.frameId, UiCtlEditBoxProc, 0);
            return r;
        }
        // Ties the drop-down to this file: its items are UiCtlTextSelectableProc and the list is
        // UiCtlEditAutoCompleteListProc. A left inset of 1 goes with an extra width of -1, and the
        // last value limits the height to 100.
        case CTL_EDITAC_MSG_GET_STYLE:
            ASSERT(result);
            *static_cast<CtlEditAutoCompleteStyle *>(result) = { UiCtlTextSelectableProc, UiCtlEditAutoCompleteListProc, 1.0f, -1.0f, 0, 0, 100 };
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Opened upward, the list is turned over: its margins' bottom and top
// exchange.
int32_t UiCtlEditAutoCompleteListProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        // Building on UiCtlViewProc and not directly on CtlViewProc gives the list the game's
        // scroll bar.
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = UiCtlViewProc;
            break;
        case FRAME_MSG_ADD_ELEMENT: {
            const FrameElement & e = *static_cast<const FrameElement *>(msg);
            if (e.kind != 0)
                break;
            // Opened upwards, the art is turned over: its top edge along the
            // list's bottom, next to the box.
            const float third = 32.0f / 3;
            // Cuts the 32-unit art at 32 / 3 = 10.67 from each edge, which makes a grid of three
            // by three cells.
            const float borders[4] = { third, third, third, third };
            // The direction is worked out from the current rects both here and in the margins, and
            // is not stored. The two must use the same test, or the turned art and the content
            // inside it would no longer match.
            FrameAddArtGridContentEx(hdr.frameId, RectOf(e), borders, UiArtPath(UI_ART_AUTOCOMPLETE_LIST).chars, { 32, 32 }, ART_MODE, 0, e.layer, e.model, OpensUpward(hdr.frameId) ? FRAME_ART_GRID_FLIP_V : 0);
            return 0;
        }
        // The narrow margin of 2 stays on the side facing the box: the top when the list hangs
        // below it, the bottom when it stands above. Top and bottom add up to 6 either way, so the
        // room for items does not change.
        case FRAME_MSG_GET_MARGINS:
            ASSERT(result);
            *static_cast<MathRect *>(result) = OpensUpward(hdr.frameId) ? MathRect{ 4, 2, 4, 4 } : MathRect{ 4, 4, 4, 2 };
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
