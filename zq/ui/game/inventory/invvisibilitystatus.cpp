// The visibility switches of the equipment panel: when the cape, the helm
// and each costume are shown, kept in the character's display flags.
#include "zq/ui/game/inventory/inv.h"

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/text/text.h"
#include "zq/char/cli/charequip.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uitip.h"
#include "zq/ui/ui.h"

#include <cwchar>

namespace {

// Ties four two-bit groups of the character's display flags to four drop menus. The frame
// procedure stores its piece number as frame user data, opens the menu with the mode decoded from
// the current flags, fills it from the piece table on request, and writes the chosen entry back
// under the piece's mask. The button is not updated at that point; it follows
// UI_MSG_DISPLAY_FLAGS_CHANGED. The skin procedure paints both button and entries by mode, and the
// tooltip source decodes the same flags again for its text.
constexpr unsigned CHOICES = 4;
struct Choice {
    unsigned mode;
    uint32_t value;
};
struct Piece {
    uint32_t mask;
    Choice choices[CHOICES];
    uint32_t tooltipText;
};
// The masks do not overlap, so a change to one piece leaves the others' bits alone. Each row lists
// all four values its two bits can take, which means decoding a valid piece finds a match. The
// mode numbers index s_modeText and the icon table, so a new mode needs an entry in both.
const Piece s_pieces[INV_VISIBILITY_PIECES] = {
    { 0x3, { { 0, 0x3 }, { 2, 0x1 }, { 5, 0x2 }, { 6, 0x0 } }, 810 },
    { 0xC, { { 0, 0xC }, { 2, 0x4 }, { 4, 0x8 }, { 3, 0x0 } }, 811 },
    { 0x30, { { 1, 0x30 }, { 2, 0x10 }, { 4, 0x20 }, { 3, 0x0 } }, 89052 },
    { 0xC0, { { 1, 0xC0 }, { 2, 0x40 }, { 4, 0x80 }, { 3, 0x0 } }, 89053 },
};
const uint32_t s_modeText[INV_VISIBILITY_MODE_NONE] = { 812, 89054, 813, 816, 814, 815, 817 };

void * Word (uint32_t value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}

// The create handler stores a number below INV_VISIBILITY_PIECES, and the callers index s_pieces
// with it unchecked.
unsigned PieceOf (const FrameMsgHdr & hdr) {
    return FrameGetUserData(hdr.frameId);
}

// Shared by the frames of the skin class: made at class init, closed and set to null at class
// term, so that a later init makes them again.
HFrameImageList s_iconImageList, s_backgroundImageList, s_highlightImageList;

// The button's tooltip: the piece's text with its current mode, made
// again when the display flags change while it shows.
class Source final : public UiTipSource {
public:
    explicit Source(unsigned piece)
        : m_piece(piece) {}
    // The object deletes itself, so it has to come from new, as InvVisibilityTipFactory makes it.
    void Destroy (uint32_t) override { delete this; }
    const wchar_t * GetText () override {
        TArray<wchar_t> mode;
        TextEncodeTo(&mode, InvVisibilityModeText(InvVisibilityGetMode(m_piece, CharCliGetDisplayFlags())));
        return TextEncodeFormat(s_pieces[m_piece].tooltipText, TEXT_PARAM_CODED_FIRST, mode.Ptr(), 0);
    }
    bool IsStale (const FrameMsgHdr & hdr, const void *) override { return hdr.msgId == UI_MSG_DISPLAY_FLAGS_CHANGED; }
    void GetMessages (TArray<uint32_t> * messages) override { messages->ArrayAdd(UI_MSG_DISPLAY_FLAGS_CHANGED); }

private:
    unsigned m_piece;
};

// Needs the drop menu to exist already, because the tooltip belongs to the menu's button and not
// to the outer frame. If the menu reports no button, no tooltip is set.
void Tooltip (FrameId frame, unsigned piece) {
    FrameId button = 0;
    FrameSendMessage(FrameGetChild(frame, INV_VISIBILITY_CHILD_MENU), UI_CTL_DROP_MENU_MSG_GET_BUTTON, nullptr, &button);
    if (!button)
        return;
    const UiTipFactoryParam param = { InvVisibilityTipFactory, Word(piece) };
    FrameSetTooltip(button, 0x1000, UiTipFactoryProc, &param, sizeof(param));
}

} // namespace

// Masks the flags down to the piece's bits and looks for the equal value. With flags 0x1B, piece 0
// sees 0x3 and gives mode 0, piece 1 sees 0x8 and gives mode 4, piece 2 sees 0x10 and gives mode
// 2, and piece 3 sees 0 and gives mode 3.
unsigned InvVisibilityGetMode (unsigned piece, uint32_t displayFlags) {
    if (piece >= INV_VISIBILITY_PIECES)
        return INV_VISIBILITY_MODE_NONE;
    const Piece & p = s_pieces[piece];
    for (const Choice & c : p.choices)
        if (c.value == (displayFlags & p.mask))
            return c.mode;
    return INV_VISIBILITY_MODE_NONE;
}

uint32_t InvVisibilityModeText (unsigned mode) {
    return mode < INV_VISIBILITY_MODE_NONE ? s_modeText[mode] : ITEM_TEXT_EMPTY;
}

// A piece number out of range becomes 0 here because Source::GetText indexes s_pieces without a
// check.
UiTipSource * InvVisibilityTipFactory (void * argument) {
    const unsigned piece = (unsigned)(uintptr_t)argument;
    return new Source(piece < INV_VISIBILITY_PIECES ? piece : 0);
}

// Several modes share a picture: 0 and 1 use icon 0, 4 and 5 use icon 4, 3 and 6 use icon 6. Their
// texts still differ.
unsigned InvVisibilityModeIcon (unsigned mode) {
    static const unsigned s_icon[INV_VISIBILITY_MODE_NONE] = { 0, 0, 2, 6, 4, 4, 6 };
    return mode < INV_VISIBILITY_MODE_NONE ? s_icon[mode] : INV_VISIBILITY_ICON_NONE;
}

int32_t InvVisibilitySkinProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_INIT:
            // The null tests keep a repeated init from replacing a list that is still held.
            if (!s_iconImageList)
                s_iconImageList = FrameImageListCreate(2, 7, 0, { 24, 24 }, { 128, 64 }, UiArtPath(INV_ART_VISIBILITY_ICONS).chars, 8);
            if (!s_backgroundImageList)
                s_backgroundImageList = FrameImageListCreate(2, 7, 0, { 24, 24 }, { 64, 32 }, UiArtPath(INV_ART_VISIBILITY_BACKGROUND).chars, 2);
            if (!s_highlightImageList)
                s_highlightImageList = FrameImageListCreate(21, 14, 0x100000, { 32, 32 }, { 32, 32 }, UiArtPath(INV_ART_VISIBILITY_HIGHLIGHT).chars, 1);
            return 0;
        case FRAME_MSG_CLASS_TERM:
            for (HFrameImageList * list : { &s_iconImageList, &s_backgroundImageList, &s_highlightImageList }) {
                HandleCloseSafe(*list);
                *list = nullptr;
            }
            return 0;
        case FRAME_MSG_CLASS_QUERY:
            if (auto * query = static_cast<FrameClassQuery *>(msg))
                *query->baseProc = UiCtlMenuButtonProc;
            return 0;
        case FRAME_MSG_MEASURE:
            if (const auto * m = static_cast<const FrameMsgMeasure *>(msg); m && m->size)
                *m->size = { 24, 24 };
            return 0;
        case FRAME_MSG_ADD_ELEMENT: {
            const auto * e = static_cast<const FrameElement *>(msg);
            if (!e)
                return 0;
            // The element's state is read as a mode number, which is what the status procedure
            // hands over as the button's value and as each entry's argument.
            const unsigned icon = InvVisibilityModeIcon(e->state);
            UiCtlMenuSkinPaint(hdr.frameId, *e, s_backgroundImageList, s_highlightImageList, s_iconImageList, icon == INV_VISIBILITY_ICON_NONE ? UI_CTL_MENU_SKIN_NO_ICON : icon);
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t InvVisibilityStatusProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            // The create argument points to a pointer-sized value that holds the piece number
            // itself; a null msg means piece 0.
            unsigned piece = (unsigned)(uintptr_t)(msg ? *static_cast<void **>(msg) : nullptr);
            if (piece >= INV_VISIBILITY_PIECES) {
                LogMsg(2, "InvVisibility: piece %u refused", piece);
                piece = 0;
            }
            // Stored before the menu is made, since handlers for the child's notifications read
            // the piece back from here.
            FrameSetUserData(hdr.frameId, piece);
            UiCtlDropMenuCreate create = { InvVisibilitySkinProc, Word(InvVisibilityGetMode(piece, CharCliGetDisplayFlags())) };
            FrameCreate(hdr.frameId, 0x280, INV_VISIBILITY_CHILD_MENU, UiCtlDropMenuProc, &create, nullptr);
            FrameSubscribe(hdr.frameId, UI_MSG_DISPLAY_FLAGS_CHANGED);
            Tooltip(hdr.frameId, piece);
            return 0;
        }
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * n = static_cast<const FrameNotify *>(msg);
            if (!n || n->childId != INV_VISIBILITY_CHILD_MENU)
                return 0;
            const Piece & p = s_pieces[PieceOf(hdr)];
            if (n->notifyId == UI_CTL_DROP_MENU_NOTIFY_FILL) {
                for (const Choice & c : p.choices) {
                    UiCtlDropMenuEntryDef entry = { c.mode, nullptr, InvVisibilitySkinProc, Word(c.mode), TextEncode(InvVisibilityModeText(c.mode)) };
                    FrameSendMessage(n->frameId, UI_CTL_DROP_MENU_MSG_ADD_ENTRY, &entry, nullptr);
                }
            } else if (n->notifyId == UI_CTL_DROP_MENU_NOTIFY_CHOSEN) {
                // Choosing the mode already in force ends here, without a write to the display
                // flags.
                if (n->value == InvVisibilityGetMode(PieceOf(hdr), CharCliGetDisplayFlags()))
                    return 0;
                for (const Choice & c : p.choices)
                    if (c.mode == n->value) {
                        // The mask limits the write to this piece's two bits. For piece 1, mode 4
                        // writes 0x8 under mask 0xC.
                        CharCliSetDisplayFlags(c.value & p.mask, p.mask);
                        break;
                    }
            }
            return 0;
        }
        case UI_MSG_DISPLAY_FLAGS_CHANGED:
            // Changes to other pieces' bits are skipped. The mode comes from the flags carried by
            // the message, not from a fresh query.
            if (const auto * m = static_cast<const UiMsgDisplayFlags *>(msg); m && (m->changedMask & s_pieces[PieceOf(hdr)].mask)) {
                FrameSendMessage(FrameGetChild(hdr.frameId, INV_VISIBILITY_CHILD_MENU), UI_CTL_DROP_MENU_MSG_SET_BUTTON_VALUE, Word(InvVisibilityGetMode(PieceOf(hdr), m->flags)), nullptr);
            }
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
