// The skill list's menu buttons: sort method, view mode and the sealed
// deck's filter, each a drop menu of items with their own art.
#include "zq/ui/game/controls/skilllist.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/gr/gr.h"
#include "engine/text/text.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uitip.h"

#include <new>

namespace {

// Runs a drop menu that can act as the sort, view or filter chooser, depending on which message it
// was last sent. That message selects one of the item tables and copies the current item into the
// Menu kept on the frame. The child drop menu asks for its entries, reports a choice, and the
// control then refreshes its button and tells its parent. GmCtlSkillListMenuItemProc draws the
// buttons from three image lists that all of them share. Until a mode has been set there are no
// entries to offer.
const GmCtlSkillListMenuItem s_sort[] = {
    { 0, 5, 901, 57811 },
    { 4, 8, 57816, 57817 },
    { 6, 10, 57825, 57826 },
    { 2, 7, 57814, 57815 },
    { 7, 11, 57827, 57828 },
    { 5, 9, 57823, 57824 },
    { 3, 2, 59867, 59868 },
    { 1, 6, 57812, 57813 },
};
const GmCtlSkillListMenuItem s_view[] = { { 2, 14, 57751, 57752 }, { 1, 13, 57755, 57756 }, { 0, 12, 57753, 57754 } };
// Row order is the order in which entries are added. Value 0 sits in the second row, and it is the
// one the filter message selects.
const GmCtlSkillListMenuItem s_filter[] = { { 1, 15, 89070, 89071 }, { 0, 16, 89072, 89073 } };
// Indexed by an item's icon number and giving its normal image; the pressed image is the next one.
// Icon 5 gives 18, or 19 when pressed.
const unsigned s_iconBase[17] = { 16, 14, 12, 9, 7, 18, 20, 22, 24, 26, 28, 30, 4, 2, 0, 34, 32 };

struct Menu {
    FrameId frame;
    unsigned mode;
    // A copy of the chosen row, so it can also hold the starting item, which is in no table.
    GmCtlSkillListMenuItem item;
};

// These stay null until first drawn and belong to the class, not to a single button;
// FRAME_MSG_CLASS_TERM closes them.
HFrameImageList sm_backgroundImageList;
HFrameImageList sm_iconImageList;
HFrameImageList sm_highlightImageList;

// Creates the list on first use and afterwards returns the stored handle, ignoring the other
// arguments. Each handle must therefore be paired with one fixed set of arguments.
HFrameImageList List (HFrameImageList * list, uint32_t format, uint32_t blend, uint32_t flags, FrameDims image, FrameDims art, FileId file, unsigned count) {
    if (!*list) {
        wchar_t path[FILE_ID_PATH_CHARS];
        FileMakeIdPath(file, path);
        *list = FrameImageListCreate(format, blend, flags, image, art, path, count);
    }
    return *list;
}

const GmCtlSkillListMenuItem * Find (unsigned mode, uint32_t value) {
    unsigned count = 0;
    const GmCtlSkillListMenuItem * items = SkillListMenuItems(mode, &count);
    for (unsigned i = 0; i < count; ++i)
        if (items[i].value == value)
            return &items[i];
    // An unknown value falls back to the table's first row, which makes row order matter. Null
    // comes back only for a mode without a table.
    return count ? &items[0] : nullptr;
}

FrameId DropMenu (const Menu & m) {
    return FrameGetChild(m.frame, 0);
}

void Update (const Menu & m) {
    const FrameId menu = DropMenu(m);
    if (!menu)
        return;
    // The button is given the icon number, not the item's value; the two are numbered separately,
    // as with sort value 4 and icon 8.
    FrameSendMessage(menu, UI_CTL_DROP_MENU_MSG_SET_BUTTON_VALUE, reinterpret_cast<void *>((uintptr_t)m.item.icon), nullptr);
    FrameId button = 0;
    FrameSendMessage(menu, UI_CTL_DROP_MENU_MSG_GET_BUTTON, nullptr, &button);
    ASSERT(button);
    // A disabled menu shows text 3 in place of the item's tooltip, so this has to run again
    // whenever the enabled state changes. The size passed below counts bytes and includes the
    // terminator.
    const wchar_t * tip = TextEncode(FrameIsEnabled(m.frame) ? m.item.tooltip : 3);
    FrameSetTooltip(button, 0, UiTipProc, tip, (unsigned)((StrLen(tip) + 1) * sizeof(wchar_t)));
}

// Changes mode and item together before refreshing the button. The parent is not notified, so a
// parent that sets the menu gets no echo of its own message.
void SetMode (Menu & m, unsigned mode, uint32_t value) {
    ASSERT(mode >= 3 && mode <= 5);
    m.mode = mode;
    if (const GmCtlSkillListMenuItem * item = Find(mode, value))
        m.item = *item;
    Update(m);
}

void Fill (const Menu & m) {
    const FrameId menu = DropMenu(m);
    unsigned count = 0;
    const GmCtlSkillListMenuItem * items = SkillListMenuItems(m.mode, &count);
    // Mode 0 yields a count of 0 and a missing child ends the loop at once, so neither case adds
    // anything. Each entry carries the item's value, which Find later uses to look up the choice.
    for (unsigned i = 0; menu && i < count; ++i) {
        const UiCtlDropMenuEntryDef entry = { items[i].value, nullptr, nullptr, nullptr, TextEncode(items[i].text) };
        FrameSendMessage(menu, UI_CTL_DROP_MENU_MSG_ADD_ENTRY, const_cast<UiCtlDropMenuEntryDef *>(&entry), nullptr);
    }
}

} // namespace

// Modes 3, 4 and 5 have tables. The count is written in every case, so it must not be null and
// callers can loop on it even when the table is null.
const GmCtlSkillListMenuItem * SkillListMenuItems (unsigned mode, unsigned * count) {
    switch (mode) {
        case 3:
            *count = sizeof(s_sort) / sizeof(s_sort[0]);
            return s_sort;
        case 4:
            *count = sizeof(s_view) / sizeof(s_view[0]);
            return s_view;
        case 5:
            *count = sizeof(s_filter) / sizeof(s_filter[0]);
            return s_filter;
        default:
            *count = 0;
            return nullptr;
    }
}

unsigned SkillListMenuIcon (uint32_t kind, uint32_t value, bool enabled) {
    if (!enabled) {
        ASSERT(value <= 4);
        // Disabled buttons use images 6 and 11, which lie outside the normal and pressed pairs of
        // s_iconBase. No pressed variant applies here.
        return value == 3 || value == 4 ? 6 : 11;
    }
    ASSERT(value < sizeof(s_iconBase) / sizeof(s_iconBase[0]));
    return s_iconBase[value] + (kind == UI_CTL_MENU_BTN_KIND_ICON_PRESSED ? 1 : 0);
}

int32_t GmCtlSkillListMenuItemProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = UiCtlMenuButtonProc;
            return 0;
        case FRAME_MSG_CLASS_TERM:
            // Handles are cleared as well as closed, so a later draw would create the lists afresh
            // instead of using a closed one.
            for (HFrameImageList * list : { &sm_backgroundImageList, &sm_iconImageList, &sm_highlightImageList }) {
                HandleCloseSafe(*list);
                *list = nullptr;
            }
            return 0;
        case FRAME_MSG_ADD_ELEMENT: {
            const auto * e = static_cast<const FrameElement *>(msg);
            const MathRect rect = { e->rect[0], e->rect[1], e->rect[2], e->rect[3] };
            const bool enabled = FrameIsEnabled(hdr.frameId);
            switch (e->kind) {
                case UI_CTL_MENU_BTN_KIND_PRESSED:
                case UI_CTL_MENU_BTN_KIND_BACKGROUND: {
                    // Disabled is tested first, so a disabled button shows image 0 even when the
                    // pressed element is asked for.
                    const unsigned image = !enabled ? 0 : e->kind == UI_CTL_MENU_BTN_KIND_PRESSED ? 2
                                                                                                  : 1;
                    if (HFrameImageList l = List(&sm_backgroundImageList, GR_FORMAT_DXT5, 7, 0x12, { 24, 24 }, { 64, 64 }, 293022, 3))
                        FrameAddImageContent(hdr.frameId, rect, l, image, e->layer, e->model);
                    return 0;
                }
                case UI_CTL_MENU_BTN_KIND_HIGHLIGHT:
                    if (HFrameImageList l = List(&sm_highlightImageList, GR_FORMAT_DXTL, 14, 0x100000, { 32, 32 }, { 32, 32 }, 152636, 1))
                        FrameAddImageContent(hdr.frameId, rect, l, 0, e->layer, e->model);
                    return 0;
                case UI_CTL_MENU_BTN_KIND_ICON_PRESSED:
                case UI_CTL_MENU_BTN_KIND_ICON:
                    if (HFrameImageList l = List(&sm_iconImageList, GR_FORMAT_DXT5, 7, 0x12, { 24, 24 }, { 256, 128 }, SKILL_LIST_ART_MENU_ICONS, SKILL_LIST_MENU_ICON_COUNT))
                        FrameAddImageContent(hdr.frameId, rect, l, SkillListMenuIcon(e->kind, e->state, enabled), e->layer, e->model);
                    return 0;
                default:
                    break;
            }
            break;
        }
        case FRAME_MSG_MEASURE: {
            const auto * m = static_cast<const FrameMsgMeasure *>(msg);
            *m->size = { 23, 23 };
            return 0;
        }
        case FRAME_MSG_ENABLE:
            // Background and icon both depend on the enabled state, so the button must be redrawn;
            // default handling still follows.
            FrameInvalidate(hdr.frameId);
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t GmCtlSkillListMenuProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Menu * m = hdr.param ? static_cast<Menu *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!m);
            // Mode 0 marks a menu not yet given a role. GM_CTL_SKILL_LIST_MENU_MSG_GET_ITEM
            // answers with this starting item until a mode message replaces it.
            m = new (ALLOC(sizeof(Menu))) Menu{ hdr.frameId, 0, { 0, 17, 100298, 100298 } };
            *hdr.param = m;
            UiCtlDropMenuCreate create = { GmCtlSkillListMenuItemProc, nullptr };
            FrameCreate(hdr.frameId, 0x280, 0, UiCtlDropMenuProc, &create, nullptr);
            return 0;
        }
        case FRAME_MSG_DESTROY:
            if (m) {
                FREE(m);
                *hdr.param = nullptr;
            }
            return FrameDefProc(hdr, msg, result);
        default:
            break;
    }
    // Everything below dereferences the state, so messages arriving before creation or after
    // destruction go to the default handler.
    if (!m)
        return FrameDefProc(hdr, msg, result);
    // Sort and view messages carry their number in the pointer itself; it must not be
    // dereferenced.
    const uint32_t word = (uint32_t) reinterpret_cast<uintptr_t>(msg);
    switch (hdr.msgId) {
        case GM_CTL_SKILL_LIST_MENU_MSG_SORT:
            SetMode(*m, 3, word);
            return 0;
        case GM_CTL_SKILL_LIST_MENU_MSG_VIEW:
            SetMode(*m, 4, word);
            return 0;
        case GM_CTL_SKILL_LIST_MENU_MSG_FILTER:
            // The filter message's argument is ignored: each one resets the filter to value 0.
            SetMode(*m, 5, 0);
            return 0;
        case GM_CTL_SKILL_LIST_MENU_MSG_GET_ITEM:
            *static_cast<GmCtlSkillListMenuItem *>(result) = m->item;
            return 0;
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * n = static_cast<const FrameNotify *>(msg);
            if (n->childId != 0)
                break;
            if (n->notifyId == UI_CTL_DROP_MENU_NOTIFY_FILL) {
                Fill(*m);
                return 0;
            }
            if (n->notifyId == UI_CTL_DROP_MENU_NOTIFY_CHOSEN) {
                // The item is replaced before Update, which reads its icon and tooltip from it.
                if (const GmCtlSkillListMenuItem * item = Find(m->mode, n->value))
                    m->item = *item;
                Update(*m);
                // Sorting reports 8, while view and filter both report 9. The value sent is the
                // chosen entry's.
                FrameNotifyParent(hdr.frameId, m->mode == 3 ? 8 : 9, n->value, nullptr);
                return 0;
            }
            break;
        }
        case FRAME_MSG_ENABLE: {
            // Default handling runs first; the resulting state is then passed to the drop menu,
            // and Update swaps the tooltip to match.
            const int32_t answer = FrameDefProc(hdr, msg, result);
            if (const FrameId menu = DropMenu(*m))
                FrameEnable(menu, FrameIsEnabled(hdr.frameId));
            Update(*m);
            return answer;
        }
        case FRAME_MSG_MEASURE: {
            const auto * measure = static_cast<const FrameMsgMeasure *>(msg);
            // The control takes its child's size. Without a child the caller's size is left
            // untouched.
            if (const FrameId menu = DropMenu(*m))
                FrameMeasure(measure->size, menu, { measure->width, measure->height });
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
