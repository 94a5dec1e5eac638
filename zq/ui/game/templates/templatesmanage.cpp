// The template manager, its pages and the rename dialog.
#include "zq/ui/game/templates/templateslocal.h"

#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/comm/comm.h"
#include "zq/ui/controls/uictl.h"

#include <algorithm>
#include <new>

namespace {

constexpr uint32_t TEXT_CANCEL = 24;
constexpr uint32_t TEXT_CLOSE = 40;
constexpr uint32_t TEXT_DELETE = 54202;
constexpr uint32_t TEXT_SKILL_PAGE = 54206;
constexpr uint32_t TEXT_EQUIP_PAGE = 54205;
constexpr uint32_t TEXT_REFRESH = 59046;
constexpr uint32_t TEXT_RENAME = 63266;
constexpr uint32_t TEXT_RENAME_LABEL = 63267;
constexpr uint32_t RENAME_DIALOG_STYLE = 0x30;
constexpr uint32_t RENAME_DIALOG_FLAGS = UI_CTL_DLG_STYLE_CLOSE | UI_CTL_DLG_STYLE_TITLE;
constexpr float BUTTON_HEIGHT = TEMPLATES_BUTTON_HEIGHT;
constexpr float BUTTON_GAP = 8;
constexpr float ROW_HEIGHT = 24;
constexpr float RENAME_WIDTH = 320;

// The create message's msg points at the creation parameter, so one dereference yields the number
// that the caller cast to a pointer in FrameCreate. A null msg gives 0, which for a page is the
// skill type and for the rename dialog is no template.
uint32_t WordParam (void * msg) {
    return msg ? (uint32_t)(uintptr_t) * static_cast<void **>(msg) : 0;
}

// Places the buttons from the right edge leftwards, each at least 100
// units wide; returns where the row ends on the left.
float RightRow (FrameId parent, std::initializer_list<int32_t> ids, float width, float y) {
    // x is the right edge still free. With a width of 400 and two shown buttons of 100, the first
    // lands at 300 and the second at 192, and 184 is returned. The result has the last gap taken
    // off already, and it goes negative when the buttons need more than the width, so the caller
    // has to clamp it.
    float x = width;
    for (int32_t id : ids) {
        const FrameId b = FrameGetChild(parent, id);
        // A hidden button takes no room. Delete and Open are shown in turn, so whichever is
        // visible takes the same place in the row.
        if (!b || !FrameIsShown(b))
            continue;
        const float bw = TemplatesButtonWidth(b, width);
        x -= bw;
        FrameSetRect(b, { x, y }, { bw, BUTTON_HEIGHT });
        x -= BUTTON_GAP;
    }
    return x;
}

// Posts one line to the notice channel. The type name goes in as coded text, the template names as
// literal text, since they are the user's own words. A null second leaves its parameter out, and
// the closing 0 ends the argument list in both forms.
void PostResult (uint32_t text, unsigned store, unsigned type, const wchar_t name[], const wchar_t second[]) {
    TArray<wchar_t> line;
    const wchar_t * typeName = TemplatesGetTypeName(store, type);
    if (second)
        TextEncodeFormatTo(&line, text, TEXT_PARAM_CODED_FIRST, typeName, TEXT_PARAM_LITERAL_FIRST + 1, name, TEXT_PARAM_LITERAL_LAST, second, 0);
    else
        TextEncodeFormatTo(&line, text, TEXT_PARAM_CODED_FIRST, typeName, TEXT_PARAM_LITERAL_FIRST + 1, name, 0);
    CommCliPostCodedText(COMM_CHANNEL_NOTICE, line.Ptr());
}

// ---------------------------------------------------------------------------
// A page: one type's list with its buttons.

struct Page {
    FrameId frame;
    // Stays at ACCOUNT_TEMPLATE_TYPES, one past the last type, when the page was created without a
    // valid type. TemplatesManagePageProc then keeps child notifications away from PageNotify.
    unsigned type = ACCOUNT_TEMPLATE_TYPES;
};

// The selection is asked from the list at every use and not kept in the page, so it can't go stale
// after a delete, a rescan or a change of folder.
TemplatesListSelection Selection (const Page & p) {
    return TemplatesListGetSelection(FrameGetChild(p.frame, TEMPLATES_MANAGE_PAGE_LIST));
}

// Sets the buttons for the four states of a selection: {id, 1} is a template, {0, 1} nothing, {id,
// 0} a folder and {0, 0} the entry that leads to the parent folder. Delete and Open exclude each
// other: the first is shown for isTemplate, the second otherwise.
void UpdateButtons (const Page & p) {
    const TemplatesListSelection s = Selection(p);
    const FrameId open = FrameGetChild(p.frame, TEMPLATES_MANAGE_PAGE_OPEN);
    const FrameId del = FrameGetChild(p.frame, TEMPLATES_MANAGE_PAGE_DELETE);
    if (!s.isTemplate && open)
        CtlBtnSetCodedText(open, TextEncode(s.id ? TEMPLATES_TEXT_OPEN_FOLDER : TEMPLATES_TEXT_OPEN_PARENT));
    if (open)
        FrameShow(open, !s.isTemplate);
    if (del) {
        FrameShow(del, s.isTemplate);
        FrameEnable(del, s.isTemplate && s.id);
    }
    // Rename follows isTemplate alone, so it is also enabled for {0, 1}, with nothing selected.
    // The click handler in PageNotify therefore has to test the id itself.
    if (const FrameId rename = FrameGetChild(p.frame, TEMPLATES_MANAGE_PAGE_RENAME))
        FrameEnable(rename, s.isTemplate);
    // Showing one button and hiding another changes which of them RightRow places, so the row has
    // to be laid out again.
    FrameInvalidateLayout(p.frame);
}

void Delete (const Page & p) {
    const TemplatesListSelection s = Selection(p);
    if (!s.isTemplate || !s.id)
        return;
    // Name, store and type are read before the delete, because the chat line needs them when the
    // id no longer stands for a template. The name is copied for the same reason.
    wchar_t name[TEMPLATES_NAME_CHARS] = {};
    if (const wchar_t * n = AccountCliTemplateGetName(s.id))
        StrCopy(name, n, TEMPLATES_NAME_CHARS);
    const unsigned store = AccountCliTemplateGetStore(s.id), type = AccountCliTemplateGetType(s.id);
    unsigned error = ACCOUNT_TEMPLATE_ERROR_NONE;
    (void)AccountCliTemplateDelete(s.id, &error);
    // The outcome is taken from error and not from the call's return value: no error, a failure
    // with the file, or anything else, each with its own text.
    const uint32_t text = error == ACCOUNT_TEMPLATE_ERROR_NONE ? TEMPLATES_TEXT_DELETED : error == ACCOUNT_TEMPLATE_ERROR_FILE ? TEMPLATES_TEXT_DELETE_FILE
                                                                                                                               : TEMPLATES_TEXT_DELETE_OTHER;
    PostResult(text, store, type, name, nullptr);
}

void PageLayout (const Page & p, float width, float height) {
    // The ids run from right to left, so Close is outermost and Rename innermost. What remains on
    // the left is for Refresh.
    const float left = RightRow(p.frame, { TEMPLATES_MANAGE_PAGE_CLOSE, TEMPLATES_MANAGE_PAGE_DELETE, TEMPLATES_MANAGE_PAGE_OPEN, TEMPLATES_MANAGE_PAGE_RENAME }, width, 0);
    if (const FrameId refresh = FrameGetChild(p.frame, TEMPLATES_MANAGE_PAGE_REFRESH))
        FrameSetRect(refresh, { 0, 0 }, { std::min(std::max(0.0f, left), TemplatesButtonWidth(refresh, width)), BUTTON_HEIGHT });
    // The list gets all the height below the button row; in a page lower than that row its height
    // is 0, not negative.
    const float y = BUTTON_HEIGHT + 2;
    if (const FrameId list = FrameGetChild(p.frame, TEMPLATES_MANAGE_PAGE_LIST))
        FrameSetRect(list, { 0, y }, { width, std::max(0.0f, height - y) });
    if (const FrameId dialog = FrameGetChild(p.frame, TEMPLATES_MANAGE_PAGE_RENAME_DIALOG)) {
        // The dialog's height comes from measuring it, its width is 320 or the page's if that is
        // less, and it is centred. In a page of 400 by 300 a dialog 60 high lands at 40, 120. One
        // taller than the page starts at the top edge.
        MathVec2 size = {};
        FrameMeasure(&size, dialog, { std::min(width, RENAME_WIDTH), 0 });
        size.x = std::min(width, RENAME_WIDTH);
        FrameSetRect(dialog, { (width - size.x) / 2, std::max(0.0f, (height - size.y) / 2) }, size);
    }
}

// Handles what the page's children report. Buttons act on their click alone, and the dialog's two
// requests are answered by writing through the pointer they bring.
void PageNotify (Page & p, const FrameNotify & n) {
    const FrameId list = FrameGetChild(p.frame, TEMPLATES_MANAGE_PAGE_LIST);
    switch (n.childId) {
        case TEMPLATES_MANAGE_PAGE_CLOSE:
            // The page passes its Close on as a click of its own. The page control hands that to
            // TemplatesManageProc, which destroys the window, so p may be gone after this call and
            // must not be used.
            if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                FrameNotifyParent(p.frame, CTL_BTN_NOTIFY_CLICK, 0, nullptr);
            return;
        case TEMPLATES_MANAGE_PAGE_DELETE:
            if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                Delete(p);
            return;
        case TEMPLATES_MANAGE_PAGE_OPEN:
            if (n.notifyId == CTL_BTN_NOTIFY_CLICK) {
                FrameSendMessage(list, TEMPLATES_LIST_MSG_OPEN, nullptr, nullptr);
                // The list now stands in another folder, so the buttons are set again from
                // whatever is selected there.
                UpdateButtons(p);
            }
            return;
        case TEMPLATES_MANAGE_PAGE_REFRESH:
            if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                FrameSendMessage(list, TEMPLATES_LIST_MSG_RESCAN, nullptr, nullptr);
            return;
        case TEMPLATES_MANAGE_PAGE_RENAME:
            if (n.notifyId == CTL_BTN_NOTIFY_CLICK) {
                const TemplatesListSelection s = Selection(p);
                // The id is tested because the button is enabled with nothing selected. The test
                // for an existing dialog keeps a second click from creating another with the same
                // child id.
                if (s.isTemplate && s.id && !FrameGetChild(p.frame, TEMPLATES_MANAGE_PAGE_RENAME_DIALOG)) {
                    // The name box takes the keys once the dialog is in place.
                    if (const FrameId dialog = FrameCreate(p.frame, RENAME_DIALOG_STYLE, TEMPLATES_MANAGE_PAGE_RENAME_DIALOG, TemplatesManageRenameProc, reinterpret_cast<void *>((uintptr_t)s.id), nullptr))
                        FrameSetFocus(FrameGetChild(dialog, TEMPLATES_RENAME_CHILD_NAME));
                    FrameInvalidateLayout(p.frame);
                }
            }
            return;
        case TEMPLATES_MANAGE_PAGE_LIST:
            if (n.notifyId == TEMPLATES_LIST_NOTIFY_LOST || n.notifyId == TEMPLATES_LIST_NOTIFY_SELECTED)
                UpdateButtons(p);
            return;
        case TEMPLATES_MANAGE_PAGE_RENAME_DIALOG:
            // The dialog knows neither the list nor its type and asks the page for both. For the
            // path, param is a buffer of TEMPLATES_NAME_CHARS characters that the list fills; for
            // the type it is a uint32_t.
            if (n.notifyId == TEMPLATES_RENAME_NOTIFY_GET_PATH && n.param)
                FrameSendMessage(list, TEMPLATES_LIST_MSG_GET_PATH, n.param, nullptr);
            else if (n.notifyId == TEMPLATES_RENAME_NOTIFY_GET_TYPE && n.param)
                *static_cast<uint32_t *>(n.param) = p.type;
            return;
    }
}

// ---------------------------------------------------------------------------
// The rename dialog.

struct Rename {
    FrameId frame;
    // The template is fixed when the dialog opens; a later change of the list's selection does not
    // alter what gets renamed.
    unsigned templateId;
};

// Builds the whole new name from the list's current folder and the typed text, renames, posts the
// outcome and closes the dialog. An empty box is the one case that returns with the dialog still
// open.
void DoRename (const Rename & r) {
    // Fetched now because the dialog's frame, and r with it, is gone by the time the page needs
    // its new layout.
    const FrameId page = FrameGetParent(r.frame);
    wchar_t full[TEMPLATES_NAME_CHARS] = {};
    FrameNotifyParent(r.frame, TEMPLATES_RENAME_NOTIFY_GET_PATH, 0, full);
    // The buffer was filled by another window, so its end is set here before StrLen relies on it.
    full[TEMPLATES_NAME_CHARS - 1] = 0;
    wchar_t typed[TEMPLATES_NAME_CHARS] = {};
    if (const FrameId box = FrameGetChild(r.frame, TEMPLATES_RENAME_CHILD_NAME))
        CtlEditGetText(box, TEMPLATES_NAME_CHARS, typed);
    if (!typed[0])
        return;
    // The old name is copied before the rename, since the chat line has to show it afterwards.
    wchar_t old[TEMPLATES_NAME_CHARS] = {};
    if (const wchar_t * n = AccountCliTemplateGetName(r.templateId))
        StrCopy(old, n, TEMPLATES_NAME_CHARS);
    const unsigned store = AccountCliTemplateGetStore(r.templateId);
    unsigned error = ACCOUNT_TEMPLATE_ERROR_NONE;
    // A name that does not fit is refused, not cut into another name.
    const unsigned used = StrLen(full);
    if (used + StrLen(typed) >= TEMPLATES_NAME_CHARS) {
        LogMsg(1, "Templates: a new template name of %u characters does not fit", used + StrLen(typed));
        error = ACCOUNT_TEMPLATE_ERROR_FILE;
    } else {
        StrCopy(full + used, typed, TEMPLATES_NAME_CHARS - used);
        AccountCliTemplateRename(r.templateId, full, &error);
    }
    // The type comes from the page, again through a notification. Should no one answer, it keeps
    // the out-of-range value set here.
    uint32_t type = ACCOUNT_TEMPLATE_TYPES;
    FrameNotifyParent(r.frame, TEMPLATES_RENAME_NOTIFY_GET_TYPE, 0, &type);
    if (error == ACCOUNT_TEMPLATE_ERROR_NONE)
        PostResult(TEMPLATES_TEXT_RENAMED, store, type, old, full);
    else
        PostResult(TEMPLATES_TEXT_RENAME_FAILED, store, type, old, nullptr);
    // The destroy handler frees the Rename that r refers to, so r must not be read from here on;
    // page is a local copy.
    FrameDestroy(r.frame);
    if (page)
        FrameInvalidateLayout(page);
}

// Two rows: the buttons on top, below them the label at its measured width and the box in the
// rest. With a width of 320 and a label of 80 the box starts at 85 and is 235 wide.
void RenameLayout (const Rename & r, float width) {
    RightRow(r.frame, { TEMPLATES_RENAME_CHILD_CANCEL, TEMPLATES_RENAME_CHILD_RENAME }, width, 0);
    float labelWidth = 0;
    if (const FrameId label = FrameGetChild(r.frame, TEMPLATES_RENAME_CHILD_LABEL)) {
        MathVec2 size = {};
        FrameMeasure(&size, label, { width, ROW_HEIGHT });
        labelWidth = std::min(width, size.x);
        FrameSetRect(label, { 0, BUTTON_HEIGHT + 4 }, { labelWidth, ROW_HEIGHT });
    }
    if (const FrameId box = FrameGetChild(r.frame, TEMPLATES_RENAME_CHILD_NAME))
        FrameSetRect(box, { labelWidth + 5, BUTTON_HEIGHT + 4 }, { std::max(0.0f, width - labelWidth - 5), ROW_HEIGHT });
}

} // namespace

// The window keeps no state of its own: its pages hold theirs, and the page control is found by
// its child id whenever a message needs it.
int32_t TemplatesManageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            // The creation parameter is itself a pointer to the first page's type. It is read
            // during creation and not kept, so a caller may pass the address of a local variable.
            const auto * param = msg ? static_cast<const uint32_t *>(*static_cast<void **>(msg)) : nullptr;
            unsigned initial = param ? *param : ACCOUNT_TEMPLATE_TYPE_SKILL;
            // A type out of range opens the skill page, as does a missing parameter.
            if (initial >= ACCOUNT_TEMPLATE_TYPES)
                initial = ACCOUNT_TEMPLATE_TYPE_SKILL;
            const FrameId pages = FrameCreate(hdr.frameId, 0, TEMPLATES_MANAGE_CHILD_PAGES, UiCtlPageProc, nullptr, nullptr);
            if (pages) {
                // The type is given twice: as the page's code, by which it is selected and found,
                // and as the creation parameter that TemplatesManagePageProc reads through
                // WordParam.
                CtlPageAdd(pages, TextEncode(TEXT_SKILL_PAGE), 0, ACCOUNT_TEMPLATE_TYPE_SKILL, TemplatesManagePageProc, reinterpret_cast<void *>((uintptr_t)ACCOUNT_TEMPLATE_TYPE_SKILL));
                CtlPageAdd(pages, TextEncode(TEXT_EQUIP_PAGE), 0, ACCOUNT_TEMPLATE_TYPE_EQUIP, TemplatesManagePageProc, reinterpret_cast<void *>((uintptr_t)ACCOUNT_TEMPLATE_TYPE_EQUIP));
                FrameSendMessage(pages, CTL_PAGE_MSG_SELECT, reinterpret_cast<void *>((uintptr_t)initial), nullptr);
            }
            FrameSetMinSize(hdr.frameId, TEMPLATES_MANAGE_MIN_WIDTH, TEMPLATES_MANAGE_MIN_HEIGHT);
            return 0;
        }
        case FRAME_MSG_CHILD_NOTIFY:
            // A page's Close, forwarded by the page control.
            if (const auto * n = static_cast<const FrameNotify *>(msg); n && n->childId == TEMPLATES_MANAGE_CHILD_PAGES && n->notifyId == CTL_PAGE_NOTIFY_PAGE)
                if (const auto * inner = reinterpret_cast<const CtlPageNotify *>((uintptr_t)n->value); inner && inner->notifyId == CTL_BTN_NOTIFY_CLICK) {
                    // The frame is gone after this, so the message ends here and does not go on to
                    // FrameDefProc.
                    FrameDestroy(hdr.frameId);
                    return 0;
                }
            break;
        case FRAME_MSG_LAYOUT:
            if (const auto * l = static_cast<const FrameMsgLayout *>(msg))
                if (const FrameId pages = FrameGetChild(hdr.frameId, TEMPLATES_MANAGE_CHILD_PAGES))
                    FrameSetRect(pages, { 0, 0 }, { l->width, l->height });
            return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

// The frame's param slot owns the Page: it is set on create, and freed and cleared on destroy.
// Messages that arrive while the slot is empty go to the default procedure.
int32_t TemplatesManagePageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    Page * p = static_cast<Page *>(*hdr.param);
    if (hdr.msgId == FRAME_MSG_CREATE) {
        // Memory from ALLOCZERO with placement new is why the destroy handler calls the destructor
        // and FREE separately instead of using delete.
        p = new (ALLOCZERO(sizeof(Page))) Page();
        p->frame = hdr.frameId;
        *hdr.param = p;
        const uint32_t type = WordParam(msg);
        // Such a page stays without children, and its type keeps the out-of-range default that the
        // notification handler checks.
        if (type >= ACCOUNT_TEMPLATE_TYPES) {
            LogMsg(1, "Templates: a manager page without a template type");
            return 0;
        }
        p->type = type;
        // The buttons start as for nothing selected, except that Rename is disabled too.
        // UpdateButtons takes over with the list's first selection notice.
        TemplatesButton(hdr.frameId, TEMPLATES_MANAGE_PAGE_CLOSE, TEXT_CLOSE);
        if (const FrameId del = TemplatesButton(hdr.frameId, TEMPLATES_MANAGE_PAGE_DELETE, TEXT_DELETE))
            FrameEnable(del, false);
        if (const FrameId open = TemplatesButton(hdr.frameId, TEMPLATES_MANAGE_PAGE_OPEN, TEMPLATES_TEXT_OPEN_FOLDER))
            FrameShow(open, false);
        TemplatesButton(hdr.frameId, TEMPLATES_MANAGE_PAGE_REFRESH, TEXT_REFRESH);
        if (const FrameId rename = TemplatesButton(hdr.frameId, TEMPLATES_MANAGE_PAGE_RENAME, TEXT_RENAME))
            FrameEnable(rename, false);
        if (const FrameId list = FrameCreate(hdr.frameId, 0, TEMPLATES_MANAGE_PAGE_LIST, TemplatesListProc, nullptr, nullptr))
            FrameSendMessage(list, TEMPLATES_LIST_MSG_SET_TYPE, reinterpret_cast<void *>((uintptr_t)p->type), nullptr);
        return 0;
    }
    if (!p)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_DESTROY:
            p->~Page();
            FREE(p);
            *hdr.param = nullptr;
            break;
        case FRAME_MSG_CHILD_NOTIFY:
            if (const auto * n = static_cast<const FrameNotify *>(msg); n && p->type < ACCOUNT_TEMPLATE_TYPES) {
                PageNotify(*p, *n);
                return 0;
            }
            break;
        case FRAME_MSG_LAYOUT:
            if (const auto * l = static_cast<const FrameMsgLayout *>(msg))
                PageLayout(*p, l->width, l->height);
            return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

// Keeps its Rename in the param slot in the same way as a page keeps its Page. The frame also gets
// the dialog class, which draws on the title set below.
int32_t TemplatesManageRenameProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    Rename * r = static_cast<Rename *>(*hdr.param);
    if (hdr.msgId == FRAME_MSG_CREATE) {
        r = new (ALLOCZERO(sizeof(Rename))) Rename();
        r->frame = hdr.frameId;
        r->templateId = WordParam(msg);
        *hdr.param = r;
        FrameAddClass(hdr.frameId, UiCtlDlgProc, RENAME_DIALOG_FLAGS);
        const wchar_t * name = AccountCliTemplateGetName(r->templateId);
        FrameSetTitle(hdr.frameId, TextEncodeFormat(TEMPLATES_TEXT_RENAME_TITLE, TEXT_PARAM_LITERAL_FIRST, name ? name : L"", 0));
        TemplatesButton(hdr.frameId, TEMPLATES_RENAME_CHILD_CANCEL, TEXT_CANCEL);
        // The name box starts empty, so there is nothing to rename to yet; the box's change
        // notification enables the button.
        if (const FrameId rename = TemplatesButton(hdr.frameId, TEMPLATES_RENAME_CHILD_RENAME, TEXT_RENAME))
            FrameEnable(rename, false);
        // One character is kept for the terminator. This bounds the typed part alone; whether it
        // fits together with the folder's path is checked in DoRename.
        if (const FrameId box = FrameCreate(hdr.frameId, 0, TEMPLATES_RENAME_CHILD_NAME, UiCtlEditProc, nullptr, nullptr))
            FrameSendMessage(box, CTL_EDIT_MSG_SET_MAX_CHARS, reinterpret_cast<void *>((uintptr_t)(TEMPLATES_NAME_CHARS - 1)), nullptr);
        FrameCreate(hdr.frameId, 0, TEMPLATES_RENAME_CHILD_LABEL, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_RENAME_LABEL)), nullptr);
        return 0;
    }
    if (!r)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_DESTROY:
            r->~Rename();
            FREE(r);
            *hdr.param = nullptr;
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * n = static_cast<const FrameNotify *>(msg);
            // A notification without data, like one that no branch below takes, goes on to
            // FrameDefProc.
            if (!n)
                break;
            if (n->childId == TEMPLATES_RENAME_CHILD_CANCEL && n->notifyId == CTL_BTN_NOTIFY_CLICK) {
                FrameDestroy(hdr.frameId);
            } else if (n->childId == TEMPLATES_RENAME_CHILD_NAME && n->notifyId == CTL_EDIT_NOTIFY_CHANGED) {
                if (const FrameId rename = FrameGetChild(hdr.frameId, TEMPLATES_RENAME_CHILD_RENAME))
                    FrameEnable(rename, CtlEditGetTextLength(n->frameId) != 0);
            } else if (n->childId == TEMPLATES_RENAME_CHILD_RENAME && n->notifyId == CTL_BTN_NOTIFY_CLICK) {
                // This may destroy the frame and free r, so the handler returns without using
                // either again.
                DoRename(*r);
            } else {
                break;
            }
            return 0;
        }
        // Asks for the 320 width and 24 + 4 + 24 = 52 of height, the two rows that RenameLayout
        // fills.
        case FRAME_MSG_MEASURE:
            if (auto * m = static_cast<FrameMsgMeasure *>(msg); m && m->size)
                *m->size = { RENAME_WIDTH, BUTTON_HEIGHT + 4 + ROW_HEIGHT };
            return 0;
        case FRAME_MSG_LAYOUT:
            if (const auto * l = static_cast<const FrameMsgLayout *>(msg))
                RenameLayout(*r, l->width);
            return 0;
    }
    return FrameDefProc(hdr, msg, result);
}
