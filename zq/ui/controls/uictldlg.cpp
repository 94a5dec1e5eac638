// The game dialog: frame, title band, body art by grip and tint, title
// text, close box, margins, the non-client parts for the frame system's
// hit test, Escape and the moved broadcast; and the message box's skin.
#include "zq/ui/controls/uictl.h"

#include "zq/pref/pref.h"

#include "engine/controls/ctl.h"
#include "engine/dialog/dlg.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grmodel.h"

#include "base/rtl/handle.h"
#include "base/rtl/str.h"

namespace {

constexpr uint32_t ART_MODE = 7;
constexpr uint32_t KEY_ESCAPE = 9;
constexpr uint32_t LAYER_TINT = 0;
constexpr uint32_t LAYER_ART = 1;
constexpr uint32_t LAYER_CLOSE = 2;
constexpr uint32_t LAYER_TITLE = 3;
constexpr int32_t TITLE_STYLE = 20;
constexpr uint32_t TITLE_EFFECTS = 0x40;
constexpr uint32_t TITLE_COLOR = 0xffdcdcdc;
constexpr uint32_t TRANSLUCENT_COLOR = 0x50ffffff;
constexpr uint32_t TINT_MATERIAL_FLAGS = 0x3e0;
constexpr unsigned TITLE_CHARS = 64;

// One image list shared by all dialogs of the class. UiCtlDlgProc creates it at class init and
// releases it at class term; Paint skips the close box while it is null.
HFrameImageList s_imgList;

// Keeps the low eight class flags. A size bit adds the title bit here, so painting, margins and
// hit test, which all take their style from this function, agree that a sizable dialog has a title
// band.
uint32_t StyleOf (const FrameMsgHdr & hdr) {
    uint32_t style = hdr.classFlags & 0xff;
    if (style & (UI_CTL_DLG_STYLE_SIZE_X | UI_CTL_DLG_STYLE_SIZE_Y))
        style |= UI_CTL_DLG_STYLE_TITLE;
    return style;
}

// The slot holds the tint number itself, cast to a pointer, so it must not be dereferenced again.
// A missing slot reads as 0, which is no tint.
uint32_t Tint (const FrameMsgHdr & hdr) {
    return hdr.param ? (uint32_t) reinterpret_cast<uintptr_t>(*hdr.param) : 0;
}

// All three must hold: a close box, no style veto and no preference veto. A dialog without a close
// box therefore ignores Escape whatever the preference says.
bool EscapeCloses (uint32_t style) {
    return (style & UI_CTL_DLG_STYLE_CLOSE) && !(style & UI_CTL_DLG_STYLE_NO_ESCAPE) && !PrefGetFlag(UI_CTL_DLG_PREF_NO_ESCAPE);
}

// Brings the key binding in line with what EscapeCloses answers now. It runs at creation and again
// when the preference changes, as the answer can flip while the dialog is open.
void EscapeHotkey (FrameId frameId, uint32_t style) {
    if (EscapeCloses(style))
        FrameAddHotkey(frameId, KEY_ESCAPE, 0);
    else
        FrameRemoveHotkey(frameId, KEY_ESCAPE, 0);
}

// The close box's corner offsets: {dx, dy}.
MathVec2 CloseOffset (uint32_t style) {
    // Measured from the top right corner, with y growing upwards. Paint and HitTest both use it,
    // so the drawn box and the clickable box coincide. In a 200 by 150 dialog the 16 unit box
    // spans x 176 to 192, y 132 to 148 with a title, and x 174 to 190, y 136 to 152 without.
    return (style & UI_CTL_DLG_STYLE_TITLE) ? MathVec2{ -8, -2 } : MathVec2{ -10, 2 };
}

void Art (FrameId frameId, const MathRect & rect, uint32_t art, const FrameDims & dims, HGrModel * model = nullptr) {
    FrameAddArtGridContentThirds(frameId, rect, UiArtPath(art).chars, dims, ART_MODE, 0, LAYER_ART, model);
}

// The order of the tests decides. Without a size bit the tint does not change the art; with one, a
// tint of nonzero alpha wins over the grip pictures. The last return is reached with both size
// bits set.
uint32_t BodyArt (uint32_t style, uint32_t tint) {
    const uint32_t size = style & (UI_CTL_DLG_STYLE_SIZE_X | UI_CTL_DLG_STYLE_SIZE_Y);
    if (!size)
        return UI_ART_DLG_BODY;
    if (tint >> 24)
        return UI_ART_DLG_BODY_TINTED;
    if (size == UI_CTL_DLG_STYLE_SIZE_X)
        return UI_ART_DLG_BODY_GRIP_X;
    if (size == UI_CTL_DLG_STYLE_SIZE_Y)
        return UI_ART_DLG_BODY_GRIP_Y;
    return UI_ART_DLG_BODY_GRIP;
}

void Paint (const FrameMsgHdr & hdr, const FrameMsgUpdateContent & update) {
    const FrameId frameId = hdr.frameId;
    const uint32_t style = StyleOf(hdr);
    const uint32_t tint = Tint(hdr);
    // One bit per layer. Each piece is added only if its layer's bit is set, so a change of the
    // close box alone does not add the art or the title again.
    const uint32_t mask = update.invalidLayers;
    const MathRect & f = update.rect;
    // The art reaches outside the content rectangle: 3 at the sides, 5 below, 12 above. For 200 by
    // 150 that gives {-3, -5, 203, 162}.
    const MathRect r = { f.x0 - 3, f.y0 - 5, f.x1 + 3, f.y1 + 12 };
    const bool title = (style & UI_CTL_DLG_STYLE_TITLE) != 0;
    if (!title) {
        if (mask & (1u << LAYER_ART)) {
            HGrModel model = nullptr;
            Art(frameId, r, UI_ART_DLG_FRAME, { 128, 128 }, &model);
            // The fade applies to the untitled frame alone; the titled branch does not look at
            // this style bit. The alpha is 0x50, 80 of 255.
            if (model && (style & UI_CTL_DLG_STYLE_TRANSLUCENT))
                GrModelSetColor(model, &TRANSLUCENT_COLOR);
            HandleCloseSafe(model);
        }
    } else {
        // The top 32 units go to the title band. With the 200 by 150 example the body ends at y
        // 130 and the band runs from there to 162.
        const MathRect body = { r.x0, r.y0, r.x1, r.y1 - 32 };
        if (mask & (1u << LAYER_ART))
            Art(frameId, { r.x0, r.y1 - 32, r.x1, r.y1 }, UI_ART_DLG_TITLE, { 128, 32 });
        // A tint whose alpha byte is 0 draws nothing, whatever its colour bytes hold.
        if ((mask & (1u << LAYER_TINT)) && (tint >> 24)) {
            HGrMaterial material = GrMaterialCreateSolidEx(&tint, TINT_MATERIAL_FLAGS, 0);
            FrameAddMaterialContent(frameId, { body.x0 + 10, body.y0 + 14, body.x1 - 10, body.y1 }, material, { 1, 1 }, { 0, 0 }, LAYER_TINT, nullptr);
            HandleClose(material);
        }
        if (mask & (1u << LAYER_ART))
            Art(frameId, body, BodyArt(style, tint), { 128, 128 });
        if (mask & (1u << LAYER_TITLE)) {
            const wchar_t * name = FrameGetTitle(frameId);
            const wchar_t * key = FrameGetHotkeyText(frameId);
            wchar_t text[TITLE_CHARS];
            if (key && *key)
                StrPrintf(text, TITLE_CHARS, L"%s  [%s]", name ? name : L"", key);
            else
                StrPrintf(text, TITLE_CHARS, L"%s", name ? name : L"");
            // Leaves 12 more units at the right when there is a close box. In a dialog 200 wide
            // the text then ends at x 172, 4 short of the box at 176.
            const float rect[4] = { f.x0 + 16, f.y1 - 20, f.x1 - 16 - ((style & UI_CTL_DLG_STYLE_CLOSE) ? 12.0f : 0.0f), f.y1 };
            if (*text)
                FrameAddTextContent(frameId, text, -1, rect, FRAME_TEXT_SINGLE_LINE | FRAME_TEXT_VCENTER, TITLE_STYLE, TITLE_EFFECTS, { (uint8_t)(TITLE_COLOR >> 16), (uint8_t)(TITLE_COLOR >> 8), (uint8_t)TITLE_COLOR, (uint8_t)(TITLE_COLOR >> 24) }, nullptr, nullptr, LAYER_TITLE);
        }
    }
    if ((mask & (1u << LAYER_CLOSE)) && (style & UI_CTL_DLG_STYLE_CLOSE) && s_imgList) {
        const MathVec2 d = CloseOffset(style);
        // Image 0 is the resting box, 1 the box under the mouse, 2 the box under the mouse and
        // pressed. A press that has slid off the box shows 0 again.
        unsigned image = 0;
        if (update.trackElement == UI_CTL_PART_CLOSE)
            image = update.clickElement == UI_CTL_PART_CLOSE ? 2 : 1;
        FrameAddImageContent(frameId, { f.x1 + d.x - 16, f.y1 + d.y - 16, f.x1 + d.x, f.y1 + d.y }, s_imgList, image, LAYER_CLOSE, nullptr);
    }
}

// The order is left, bottom, right, top. The plain style gives 14, 16, 14, 10. A title adds 20 to
// the top, but a close box without a title sets the top to 16 outright, so thin and plain dialogs
// get the same top there.
MathRect Margins (uint32_t style) {
    MathRect m = { 9, 10, 9, 3 };
    if (!(style & UI_CTL_DLG_STYLE_THIN))
        m = { m.x0 + 5, m.y0 + 6, m.x1 + 5, m.y1 + 7 };
    if (style & UI_CTL_DLG_STYLE_TITLE)
        m.y1 += 20;
    else if (style & UI_CTL_DLG_STYLE_CLOSE)
        m.y1 = 16;
    return m;
}

// The first match wins: grip, close box, caption. The close box lies within the caption band, so
// testing the caption first would swallow its clicks. Without a match the caller's result keeps
// its value.
void HitTest (uint32_t style, const FrameMsgHitTest & test) {
    const float x = test.x, y = test.y, w = test.width, h = test.height;
    const uint32_t size = style & (UI_CTL_DLG_STYLE_SIZE_X | UI_CTL_DLG_STYLE_SIZE_Y);
    const MathVec2 d = CloseOffset(style);
    uint32_t part = 0;
    // The grip is the lower right corner, 28 wide and 24 high. At width 200 it takes x from 172 up
    // to but not including 200.
    if (size && x >= w - 28 && x < w && y >= 0 && y < 24)
        part = size == UI_CTL_DLG_STYLE_SIZE_X ? UI_CTL_PART_SIZE_X : size == UI_CTL_DLG_STYLE_SIZE_Y ? UI_CTL_PART_SIZE_Y
                                                                                                      : UI_CTL_PART_SIZE_XY;
    else if ((style & UI_CTL_DLG_STYLE_CLOSE) && x >= w + d.x - 16 && x < w + d.x && y >= h + d.y - 16 && y < h + d.y)
        part = UI_CTL_PART_CLOSE;
    else if ((style & UI_CTL_DLG_STYLE_TITLE) && x >= 0 && x < w && y >= h - 20 && y < h)
        part = UI_CTL_PART_CAPTION;
    if (part && test.result)
        *test.result = part;
}

} // namespace

// Cases that break go on to FrameDefProc; those that return 0 have given the full answer or have
// lost the frame.
int32_t UiCtlDlgProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_INIT:
            ASSERT(!s_imgList);
            s_imgList = FrameImageListCreate(0, 7, 18, { 16, 16 }, { 64, 16 }, UiArtPath(UI_ART_TIP_CLOSE).chars, 3);
            break;
        case FRAME_MSG_CLASS_TERM:
            HandleCloseSafe(s_imgList);
            // The null lets a later class init pass its assert.
            s_imgList = nullptr;
            break;
        case FRAME_MSG_CREATE:
            EscapeHotkey(frameId, StyleOf(hdr));
            FrameSubscribe(frameId, UI_MSG_PREF_FLAG_CHANGED);
            break;
        case FRAME_MSG_DESTROY:
            if (hdr.param)
                *hdr.param = nullptr;
            break;
        case FRAME_MSG_UPDATE_CONTENT:
            Paint(hdr, *static_cast<const FrameMsgUpdateContent *>(msg));
            break;
        case FRAME_MSG_GET_MARGINS:
            ASSERT(result);
            *static_cast<MathRect *>(result) = Margins(StyleOf(hdr));
            return 0;
        case FRAME_MSG_BOUNDS_TEST:
            HitTest(StyleOf(hdr), *static_cast<const FrameMsgHitTest *>(msg));
            return 0;
        case FRAME_MSG_KEY_DOWN:
            // Escape reaches a focused dialog as a key too: it closes only
            // where the style and the preference let it.
            if (static_cast<const FrameMsgKey *>(msg)->code == KEY_ESCAPE && EscapeCloses(StyleOf(hdr))) {
                FrameClose(frameId);
                // Closing can destroy the frame, and the default procedure must not be run on a
                // dead one. If the frame survives, the key goes on as usual.
                if (!FrameIsValid(frameId))
                    return 0;
            }
            break;
        case FRAME_MSG_NONCLIENT:
            if (static_cast<const FrameMsgNonclient *>(msg)->changed & (1u << UI_CTL_PART_CLOSE))
                FrameInvalidateLayers(frameId, 1u << LAYER_CLOSE);
            break;
        case FRAME_MSG_MOVE_END:
        case FRAME_MSG_SIZE_END:
            if (!(StyleOf(hdr) & UI_CTL_DLG_STYLE_NO_MOVE_NOTIFY)) {
                FrameId moved = frameId;
                FrameBroadcast(UI_MSG_DIALOG_MOVED, &moved, nullptr);
                // A listener may destroy the dialog while it handles the broadcast, so the frame
                // is checked again before the default procedure.
                if (!FrameIsValid(frameId))
                    return 0;
            }
            break;
        case UI_MSG_PREF_FLAG_CHANGED:
            if (msg && static_cast<const PrefMsgChanged *>(msg)->id == UI_CTL_DLG_PREF_NO_ESCAPE)
                EscapeHotkey(frameId, StyleOf(hdr));
            break;
        case UI_CTL_MSG_SET_TINT: {
            ASSERT(msg);
            ASSERT(hdr.param);
            const uint32_t tint = *static_cast<const uint32_t *>(msg);
            // An equal tint costs no repaint. A new one invalidates the whole frame, since it can
            // change both the tint layer and the choice of body art.
            if (tint != Tint(hdr)) {
                *hdr.param = reinterpret_cast<void *>((uintptr_t)tint);
                FrameInvalidate(frameId);
            }
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Names DlgMsgProc as the base class and answers its question for a skin with the game's button
// and view procedures. Everything, the skin message included, still goes on to FrameDefProc.
int32_t UiCtlDlgMsgProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = DlgMsgProc;
            break;
        case DLG_MSG_MSG_GET_SKIN:
            ASSERT(result);
            static_cast<DlgMsgSkin *>(result)->buttonProc = UiCtlBtnProc;
            static_cast<DlgMsgSkin *>(result)->viewProc = UiCtlViewProc;
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
