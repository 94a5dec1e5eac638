// The selector buttons of the vendor pages: square check buttons that
// stand for an item type or a profession, with the value's icon, a check
// mark, a highlight under the mouse and a tooltip naming the value.
#include "zq/ui/game/vendor/vendor.h"

#include "zq/ui/game/gm.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/const/const.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uitip.h"

#include <cwchar>
#include <iterator>

namespace {

// Selector values arrive in the message pointer itself, which is converted and not dereferenced.
uint32_t WordOf (const void * msg) {
    return (uint32_t) reinterpret_cast<uintptr_t>(msg);
}

// Equal to the 32 by 32 cells of the image lists, so the art is drawn at its own size.
constexpr float SIZE = 32;
constexpr uint32_t TEXT_LINE = 54505;
constexpr uint32_t TEXT_TWO_LINES = 54506;

// Shared by all buttons of one class: made at CLASS_INIT, released at CLASS_TERM and only borrowed
// while drawing.
struct ImageLists {
    HFrameImageList background;
    HFrameImageList check;
    HFrameImageList highlight;
};
ImageLists s_typeLists;
ImageLists s_professionLists;

// The one class of both kinds: the value's kind decides the lists, the
// image and the tooltip.
struct Kind {
    ImageLists * lists;
    uint32_t backgroundArt;
    // Counts both states of each button: 24 is 12 item types times 2, and 22 is 11 pairs, whose
    // last is images 20 and 21.
    unsigned backgroundImages;
    uint32_t highlightArt;
    // Stored at creation without going through accept, and no tooltip is set for it.
    uint32_t initial;
    // Gives the image for the unpushed state; the pushed one must follow directly after it. A
    // negative result means no background.
    int32_t (*image)(uint32_t value);
    bool (*accept)(uint32_t value);
    void (*tooltip)(FrameId button, uint32_t value);
};

// Null or empty text removes the tooltip, so a button does not keep the one of its former value.
void SetTip (FrameId button, const wchar_t coded[]) {
    if (!coded || !*coded) {
        FrameClearTooltip(button);
        return;
    }
    // The size is in bytes and includes the terminating null, so the receiver gets a complete
    // string.
    FrameSetTooltip(button, 0, UiTipProc, coded, (unsigned)((wcslen(coded) + 1) * sizeof(wchar_t)));
}

void TypeTooltip (FrameId button, uint32_t value) {
    SetTip(button, VnItemTypeTooltip(value));
}
void ProfessionTooltip (FrameId button, uint32_t value) {
    SetTip(button, TextEncode(ConstCharGetProfessionName(value)));
}

const Kind s_type = { &s_typeLists, VN_ART_TYPE_BUTTONS, 24, VN_ART_TYPE_HIGHLIGHT, VN_ITEM_TYPE_NONE, VnItemTypeImage, [] (uint32_t v) { return v < ITEM_TYPES; }, TypeTooltip };
const Kind s_profession = { &s_professionLists, VN_ART_PROFESSION_BUTTONS, 22, VN_ART_PROFESSION_HIGHLIGHT, VN_PROFESSION_NONE, VnProfessionImage, [] (uint32_t) { return true; }, ProfessionTooltip };

// Cases that return 0 are finished here, while those that break go on to FrameDefProc. The
// button's value lives in the frame's user data, so no object is allocated per button.
int32_t SelectorProc (const Kind & kind, const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY: {
            auto * query = static_cast<FrameClassQuery *>(msg);
            *query->baseProc = CtlBtnProc;
            *query->style |= CTL_BTN_STYLE_CHECK;
            break;
        }
        case FRAME_MSG_CLASS_INIT: {
            ImageLists & l = *kind.lists;
            // The lists belong to the class, so a second init without a term between would
            // overwrite open handles.
            ASSERT(!l.background);
            l.background = FrameImageListCreate(0, 7, 18, { 32, 32 }, { 256, 128 }, UiArtPath(kind.backgroundArt).chars, kind.backgroundImages);
            l.check = FrameImageListCreate(17, 7, 18, { 32, 32 }, { 32, 32 }, UiArtPath(VN_ART_CHECK).chars, 1);
            l.highlight = FrameImageListCreate(21, 14, 0x100000, { 32, 32 }, { 32, 32 }, UiArtPath(kind.highlightArt).chars, 1);
            return 0;
        }
        case FRAME_MSG_CLASS_TERM: {
            ImageLists & l = *kind.lists;
            ASSERT(l.background);
            HandleCloseSafe(l.background);
            HandleCloseSafe(l.check);
            HandleCloseSafe(l.highlight);
            // Clears the handles so that the assert in CLASS_INIT holds if the class is set up
            // again.
            l = {};
            return 0;
        }
        case FRAME_MSG_CREATE:
            FrameSetUserData(hdr.frameId, kind.initial);
            FrameSetTooltipPlacement(hdr.frameId, 8, 1, { 0, 0 });
            break;
        case FRAME_MSG_ADD_ELEMENT: {
            const auto * e = static_cast<const FrameElement *>(msg);
            // Only element 0 is drawn here; other elements take the default path.
            if (!e || e->kind != 0)
                break;
            const ImageLists & l = *kind.lists;
            const MathRect rect = { e->rect[0], e->rect[1], e->rect[2], e->rect[3] };
            const int32_t image = kind.image(FrameGetUserData(hdr.frameId));
            // The value's image is even and the pushed one is the next: item type 15 is at
            // position 3, so it draws 6, or 7 while pushed. Without an image only the background
            // is left out; check mark and highlight still appear.
            if (image >= 0 && l.background)
                FrameAddImageContent(hdr.frameId, rect, l.background, (unsigned)image + (CtlBtnIsPushed(hdr.frameId) ? 1 : 0), 0, nullptr);
            if (CtlBtnIsChecked(hdr.frameId) && l.check)
                FrameAddImageContent(hdr.frameId, rect, l.check, 0, 1, nullptr);
            if (FrameIsMouseOver(hdr.frameId) && l.highlight)
                FrameAddImageContent(hdr.frameId, rect, l.highlight, 0, 2, nullptr);
            return 0;
        }
        case FRAME_MSG_GET_MARGINS:
            if (auto * margins = static_cast<MathRect *>(result))
                *margins = {};
            return 0;
        case FRAME_MSG_MEASURE:
            if (const auto * m = static_cast<const FrameMsgMeasure *>(msg)) {
                m->size->x = SIZE;
                m->size->y = SIZE;
            }
            return 0;
        case VN_SELECTOR_MSG_GET_VALUE:
            ASSERT(result);
            *static_cast<uint32_t *>(result) = FrameGetUserData(hdr.frameId);
            return 0;
        // The value is stored before the invalidation because the redraw picks its image from the
        // user data. The tooltip is replaced in the same step so that both match.
        case VN_SELECTOR_MSG_SET_VALUE:
            ASSERT(kind.accept(WordOf(msg)));
            FrameSetUserData(hdr.frameId, WordOf(msg));
            kind.tooltip(hdr.frameId, WordOf(msg));
            FrameInvalidate(hdr.frameId);
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

} // namespace

// The item types that have a background image: the type at i draws image
// 2 i (2 i + 1 while pushed).
constexpr uint32_t ITEM_TYPE_IMAGE_INDICES[] = { 0, 27, 2, 15, 5, 26, 32, 35, 36, 40, 12, 22 };

// A type without an image draws none.
int32_t VnItemTypeImage (uint32_t itemType) {
    // The position in the table decides the image, not the type's number, so reordering the table
    // changes the art that each type gets.
    for (unsigned i = 0; i < std::size(ITEM_TYPE_IMAGE_INDICES); ++i)
        if (ITEM_TYPE_IMAGE_INDICES[i] == itemType)
            return (int32_t)(2 * i);
    return -1;
}

int32_t VnProfessionImage (uint32_t profession) {
    // Indexed by profession, with even numbers because each is followed by its pushed image.
    // Entries 0 and 11 share image 20; values past 11 give -1.
    static const int32_t s_images[] = { 20, 0, 2, 10, 8, 4, 6, 12, 14, 18, 16, 20 };
    return profession < sizeof(s_images) / sizeof(s_images[0]) ? s_images[profession] : -1;
}

// A one-line result points into a static buffer that a later call rewrites, so it has to be used
// or copied before then.
const wchar_t * VnItemTypeTooltip (uint32_t itemType) {
    uint32_t first;
    uint32_t second;
    if (itemType == 40) {
        first = 39906;
        second = VN_TEXT_NONE;
    } else if (itemType == 12) {
        first = 39659;
        second = 39661;
    } else {
        first = GmItemGetTypeTextId(itemType, GM_ITEM_FLAG_A);
        second = GmItemGetTypeTextId(itemType, GM_ITEM_FLAG_B);
        // For type 0 the two lines change places, so the text for flag B comes first.
        if (itemType == 0) {
            const uint32_t t = first;
            first = second;
            second = t;
        }
    }
    // Moves a lone second text up, so from here on a missing first text means that there is none
    // at all.
    if (first == VN_TEXT_NONE) {
        first = second;
        second = VN_TEXT_NONE;
    }
    // SetTip takes the empty string as a request to clear the tooltip.
    if (first == VN_TEXT_NONE)
        return L"";
    // Each line is its own coded text, so that both can be nested at once.
    static TArray<wchar_t> s_lines[2];
    TextEncodeFormatTo(&s_lines[0], TEXT_LINE, TEXT_PARAM_CODED_FIRST, TextEncode(first), 0);
    if (second == VN_TEXT_NONE)
        return s_lines[0].Ptr();
    TextEncodeFormatTo(&s_lines[1], TEXT_LINE, TEXT_PARAM_CODED_FIRST, TextEncode(second), 0);
    return TextEncodeFormat(TEXT_TWO_LINES, TEXT_PARAM_CODED_FIRST, s_lines[0].Ptr(), TEXT_PARAM_CODED_FIRST + 1, s_lines[1].Ptr(), 0);
}

int32_t VnItemTypeButtonProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return SelectorProc(s_type, hdr, msg, result);
}

int32_t VnProfessionButtonProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return SelectorProc(s_profession, hdr, msg, result);
}
