// The template list: the folder browser of the load, save and manager
// windows, with its entries, the entries' tooltip and the wait box.
#include "zq/ui/game/templates/templates.h"

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/char/cli/charbuild.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/uiart.h"

#include <algorithm>
#include <cwchar>
#include <new>

namespace {

constexpr uint32_t TEXT_SKILL_TYPE = 54246;
constexpr uint32_t TEXT_EQUIP_TYPE = 54245;
constexpr float ICON_SIZE = 16;
constexpr float NAME_OFFSET = 20;
constexpr float ENTRY_MIN_HEIGHT = 20;
// Serves twice: as the entry width from which the tooltip is shifted and as the size of that
// shift.
constexpr float TIP_OFFSET = 250;
constexpr float LINE = 16;
constexpr float FADE_SECONDS = 0.25f;
constexpr uint32_t LAYER_HIGHLIGHT = 1;
constexpr uint32_t LAYER_TEXT = 2;
constexpr uint32_t LAYER_ICON = 2;
constexpr uint32_t ART_ENTRY_ICONS = 283991;
// The three ICON_ values are indices into s_icons, so they have to follow the order of the
// pictures in the art.
constexpr unsigned ICON_FOLDER = 0;
constexpr unsigned ICON_PARENT = 1;
constexpr unsigned ICON_TEMPLATE = 2;

// The entries' icons: a folder, the parent folder and a template.
// Shared by the frame classes that use them: freed with the last.
HFrameImageList s_icons;
// Incremented by FRAME_MSG_CLASS_INIT and decremented by FRAME_MSG_CLASS_TERM. s_icons is created
// on the step from 0 to 1 and closed on the step back to 0.
unsigned s_iconUsers;

// ---------------------------------------------------------------------------
// Entries.

struct Entry {
    FrameId frame;
    bool isFolder;
    bool selected;
    // Cached result of RefreshApplicable. It picks the text colour and is also a sort key, so a
    // change has to reach the list as a notification.
    bool notApplicable;
    // A folder id or a template id, depending on isFolder. A folder with id 0 is the ".." entry.
    uint32_t id;
    // The target the template is checked against, 0 for none. Folder entries leave it 0.
    uint32_t agent;
    TArray<wchar_t> name; // display name
    // For a folder this is its full path, and Enter builds the list's new path from it. It must
    // stay a path, not just something to sort by.
    TArray<wchar_t> sortText;
};

// Null before the entry is created and again after FRAME_MSG_DESTROY, so callers have to check.
Entry * EntryOf (const FrameMsgHdr & hdr) {
    return hdr.param ? static_cast<Entry *>(*hdr.param) : nullptr;
}

// The terminator is counted in, so Count() is at least 1 after a call, even for null or empty
// text. A Count() of 0 means the text was not set yet.
void SetText (TArray<wchar_t> * out, const wchar_t text[]) {
    out->ArrayAssign(text ? text : L"", StrLen(text ? text : L"") + 1);
}

// Reads the template's record and checks it against the target; true when
// the flag changed.
bool RefreshApplicable (Entry & e) {
    bool notApplicable = false;
    // Without a target nothing can be inapplicable and the flag falls back to false. With one, a
    // record that cannot be read counts as not applicable, just like one the target cannot use.
    if (e.agent) {
        unsigned error = ACCOUNT_TEMPLATE_ERROR_NONE;
        if (AccountCliTemplateGetType(e.id) == ACCOUNT_TEMPLATE_TYPE_EQUIP) {
            AccountTemplateDataEquip r;
            notApplicable = !AccountCliTemplateGetEquip(e.id, &r, &error) || !TemplatesEquipmentCanApply(e.agent, r, nullptr, nullptr);
        } else {
            AccountTemplateDataSkill r;
            notApplicable = !AccountCliTemplateGetSkill(e.id, &r, &error) || !TemplatesSkillsCanApply(e.agent, r, nullptr);
        }
    }
    // The return value lets callers skip the repaint and the re-sort when nothing changed.
    if (notApplicable == e.notApplicable)
        return false;
    e.notApplicable = notApplicable;
    return true;
}

void SetTip (Entry & e) {
    // The parameter holds the agent as it is now, so SetTip has to run again whenever e.agent
    // changes.
    const TemplatesTipParam tip = { e.id, e.agent };
    FrameSetTooltip(e.frame, 0, TemplatesTipProc, &tip, sizeof(tip));
}

uint32_t EntryColor (const Entry & e) {
    if (e.notApplicable)
        return e.selected ? TEMPLATES_ENTRY_COLOR_NOT_APPLICABLE_SELECTED : TEMPLATES_ENTRY_COLOR_NOT_APPLICABLE;
    return e.selected ? TEMPLATES_ENTRY_COLOR_SELECTED : TEMPLATES_ENTRY_COLOR;
}

void DrawEntry (const Entry & e) {
    MathVec2 pos, size;
    FrameGetRects(e.frame, &pos, &size, nullptr, nullptr);
    if (e.selected || FrameIsMouseOver(e.frame))
        UiArtAddHighlight(e.frame, MathRect{ 0, 0, size.x, size.y }, LAYER_HIGHLIGHT, true, false, nullptr);
    if (s_icons) {
        // Centres the icon: an entry 20 high gives (20 - 16) / 2 = 2, so the icon covers 2 to 18.
        // In an entry lower than the icon it starts at 0 instead of above the top edge.
        const float y = std::max(0.0f, (size.y - ICON_SIZE) / 2);
        FrameAddImageContent(e.frame, MathRect{ 0, y, ICON_SIZE, y + ICON_SIZE }, s_icons, e.isFolder ? (e.id ? ICON_FOLDER : ICON_PARENT) : ICON_TEMPLATE, LAYER_ICON, nullptr);
    }
    // The colour is packed with one byte per channel and the top byte goes last: 0x80FF4020
    // becomes { 0xFF, 0x40, 0x20, 0x80 }.
    const uint32_t c = EntryColor(e);
    const FrameTextColor color = { (uint8_t)(c >> 16), (uint8_t)(c >> 8), (uint8_t)c, (uint8_t)(c >> 24) };
    const float rect[4] = { NAME_OFFSET, 0, size.x, size.y };
    if (e.name.Count())
        FrameAddTextContent(e.frame, e.name.Ptr(), -1, rect, FRAME_TEXT_SINGLE_LINE, FRAME_TEXT_STYLE_DEFAULT, 0, color, nullptr, nullptr, LAYER_TEXT);
}

// The width is the text plus the room left for the icon, the height the largest of text, icon and
// ENTRY_MIN_HEIGHT. A text of 80 by 14 gives 100 by 20.
void MeasureEntry (const Entry & e, FrameMsgMeasure & m) {
    if (!m.size)
        return;
    const float rect[4] = { 0, 0, m.width, m.height };
    const FrameTextSize t = e.name.Count() ? FrameMeasureText(e.frame, e.name.Ptr(), -1, rect, FRAME_TEXT_SINGLE_LINE, FRAME_TEXT_STYLE_DEFAULT, 0, nullptr) : FrameTextSize{};
    m.size->x = t.width + NAME_OFFSET;
    m.size->y = std::max(ENTRY_MIN_HEIGHT, std::max(t.height, ICON_SIZE));
}

} // namespace

// The frame class both entry kinds share: selection, drawing, measuring,
// the mouse and the sort text.
int32_t TemplatesListEntryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Class messages are handled before the entry is looked up, because they concern the shared
    // icons and need no entry.
    if (hdr.msgId == FRAME_MSG_CLASS_INIT) {
        if (!s_iconUsers++)
            s_icons = FrameImageListCreate(2, 7, 0, { 16, 16 }, { 64, 16 }, UiArtPath(ART_ENTRY_ICONS).chars, 3);
        return 0;
    }
    if (hdr.msgId == FRAME_MSG_CLASS_TERM) {
        // The test for zero keeps an unmatched FRAME_MSG_CLASS_TERM from wrapping the unsigned
        // count round.
        if (s_iconUsers && !--s_iconUsers) {
            HandleCloseSafe(s_icons);
            s_icons = nullptr;
        }
        return 0;
    }
    Entry * e = EntryOf(hdr);
    if (!e)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case TEMPLATES_ENTRY_MSG_DESELECT:
        case TEMPLATES_ENTRY_MSG_SELECT:
            e->selected = hdr.msgId == TEMPLATES_ENTRY_MSG_SELECT;
            FrameInvalidate(hdr.frameId);
            return 0;
        case TEMPLATES_ENTRY_MSG_IS_FOLDER:
            if (result)
                *static_cast<uint32_t *>(result) = e->isFolder;
            return 0;
        case TEMPLATES_ENTRY_MSG_GET_SORT_TEXT:
            if (result)
                *static_cast<const wchar_t **>(result) = e->sortText.Count() ? e->sortText.Ptr() : L"";
            return 0;
        // The value means two things: the folder id for a folder, the notApplicable flag for a
        // template. TemplatesListCompare and Enter must know the kind of entry before they read
        // it.
        case TEMPLATES_ENTRY_MSG_GET_VALUE:
            if (result)
                *static_cast<uint32_t *>(result) = e->isFolder ? e->id : (uint32_t)e->notApplicable;
            return 0;
        case FRAME_MSG_UPDATE_CONTENT:
            DrawEntry(*e);
            return 0;
        case FRAME_MSG_MEASURE:
            if (msg)
                MeasureEntry(*e, *static_cast<FrameMsgMeasure *>(msg));
            return 0;
        case FRAME_MSG_GET_MARGINS:
            if (result) {
                float * m = static_cast<float *>(result);
                m[0] = 1, m[1] = 0, m[2] = 1, m[3] = 2;
            }
            return 0;
        case FRAME_MSG_MOUSE_DOWN:
            // A double click sends both notifications, this one first. For a folder the second one
            // leads through OnChildNotify and Enter to Refill, which clears the items, this entry
            // among them. Nothing here may touch e after it.
            FrameNotifyParent(hdr.frameId, 7, 0, nullptr);
            if (msg && static_cast<const FrameMsgMouse *>(msg)->doubleClick)
                FrameNotifyParent(hdr.frameId, TEMPLATES_ENTRY_NOTIFY_DOUBLE_CLICK, 0, nullptr);
            return 0;
        case FRAME_MSG_MOUSE_OVER:
            // DrawEntry asks FrameIsMouseOver for the highlight, so it has to be drawn again. The
            // break lets FrameDefProc see the message too.
            FrameInvalidate(hdr.frameId);
            break;
        case FRAME_MSG_DESTROY:
            // The entry was built with placement new in ALLOCZERO memory, so the destructor is
            // called by hand before FREE. Clearing the parameter afterwards sends later messages
            // to FrameDefProc instead of to freed memory.
            e->~Entry();
            FREE(e);
            *hdr.param = nullptr;
            return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

// A folder entry; the create parameter is the folder id, 0 for the parent
// entry.
int32_t TemplatesListDirEntryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CREATE && hdr.param) {
        Entry * e = new (ALLOCZERO(sizeof(Entry))) Entry();
        e->frame = hdr.frameId;
        e->isFolder = true;
        // msg points to the create parameter, and that parameter is the id itself stored in a
        // pointer, not an address to follow.
        e->id = msg ? (uint32_t)(uintptr_t) * static_cast<void **>(msg) : 0;
        *hdr.param = e;
        FrameAddClass(hdr.frameId, TemplatesListEntryProc, 0);
        // The parent entry has no folder record to ask for a name, so both texts are fixed.
        if (!e->id) {
            SetText(&e->name, L"..");
            SetText(&e->sortText, L"..");
        } else {
            const wchar_t * path = AccountCliTemplateDirGetName(e->id);
            // Only the last part of the path is shown: "\Builds\PvP" appears as "PvP". The sort
            // text keeps the whole path because Enter needs it.
            const wchar_t * last = std::wcsrchr(path, L'\\');
            SetText(&e->name, last ? last + 1 : path);
            SetText(&e->sortText, path);
        }
        return 0;
    }
    return TemplatesListEntryProc(hdr, msg, result);
}

// A template entry; the create parameter is the template id.
int32_t TemplatesListTemplateEntryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Null on FRAME_MSG_CREATE, where the entry is still to be made, so the cases that use it
    // check for themselves.
    Entry * e = EntryOf(hdr);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            if (!hdr.param)
                break;
            e = new (ALLOCZERO(sizeof(Entry))) Entry();
            e->frame = hdr.frameId;
            e->id = msg ? (uint32_t)(uintptr_t) * static_cast<void **>(msg) : 0;
            *hdr.param = e;
            FrameAddClass(hdr.frameId, TemplatesListEntryProc, 0);
            SetText(&e->name, AccountCliTemplateGetName(e->id));
            SetText(&e->sortText, AccountCliTemplateGetName(e->id));
            // Both messages can change whether the template applies: one when the template is
            // edited, the other when the target's professions change.
            FrameSubscribe(hdr.frameId, UI_MSG_TEMPLATE_CHANGED);
            FrameSubscribe(hdr.frameId, UI_MSG_PROFESSION_BITS_CHANGED);
            SetTip(*e);
            return 0;
        case TEMPLATES_ENTRY_MSG_SET_AGENT:
            if (!e)
                break;
            e->agent = (uint32_t)(uintptr_t)msg;
            // The tooltip gets the new agent even when the flag below stays the same.
            SetTip(*e);
            if (RefreshApplicable(*e)) {
                FrameInvalidate(hdr.frameId);
                // The flag is a sort key. The notification travels to OnChildNotify, which has the
                // item list place this entry anew.
                FrameNotifyParent(hdr.frameId, TEMPLATES_ENTRY_NOTIFY_APPLICABLE_CHANGED, 0, nullptr);
            }
            return 0;
        case UI_MSG_TEMPLATE_CHANGED:
        case UI_MSG_PROFESSION_BITS_CHANGED: {
            if (!e || !msg)
                return 0;
            // The word is a template id in UI_MSG_TEMPLATE_CHANGED and an agent id in the other
            // message, so it is compared with the matching field. Zero is turned away because an
            // entry without a target has agent 0 and would match it.
            const uint32_t word = *static_cast<const uint32_t *>(msg);
            if (word != (hdr.msgId == UI_MSG_TEMPLATE_CHANGED ? e->id : e->agent) || !word)
                return 0;
            if (RefreshApplicable(*e)) {
                FrameInvalidate(hdr.frameId);
                FrameNotifyParent(hdr.frameId, TEMPLATES_ENTRY_NOTIFY_APPLICABLE_CHANGED, 0, nullptr);
            }
            return 0;
        }
        case FRAME_MSG_LAYOUT:
            if (const auto * l = static_cast<const FrameMsgLayout *>(msg)) {
                if (l->width < TIP_OFFSET)
                    FrameSetTooltipPlacement(hdr.frameId, 5, 0, { 0, 0 });
                else
                    FrameSetTooltipPlacement(hdr.frameId, 3, 0, { TIP_OFFSET, 0 });
            }
            // The shared class still gets the layout message; only the tooltip is placed here.
            break;
    }
    return TemplatesListEntryProc(hdr, msg, result);
}

// True means that a ranks after b. Templates rank after folders, named folders after "..", and
// inapplicable templates after applicable ones; within a group the greater natural text ranks
// later. Two equal entries give false both ways, which a sort needs.
bool TemplatesListCompare (FrameId a, FrameId b) {
    uint32_t aFolder = 0, bFolder = 0, aValue = 0, bValue = 0;
    FrameSendMessage(a, TEMPLATES_ENTRY_MSG_IS_FOLDER, nullptr, &aFolder);
    FrameSendMessage(b, TEMPLATES_ENTRY_MSG_IS_FOLDER, nullptr, &bFolder);
    if (aFolder != bFolder)
        return bFolder != 0;
    FrameSendMessage(a, TEMPLATES_ENTRY_MSG_GET_VALUE, nullptr, &aValue);
    FrameSendMessage(b, TEMPLATES_ENTRY_MSG_GET_VALUE, nullptr, &bValue);
    if (aFolder) {
        // At least one of the two is the "..", whose id is 0. It is settled here by id, so its
        // text is not compared with a path.
        if (!aValue || !bValue)
            return aValue && !bValue;
    } else if (aValue != bValue) {
        return aValue != 0;
    }
    const wchar_t * aText = L"";
    const wchar_t * bText = L"";
    FrameSendMessage(a, TEMPLATES_ENTRY_MSG_GET_SORT_TEXT, nullptr, &aText);
    FrameSendMessage(b, TEMPLATES_ENTRY_MSG_GET_SORT_TEXT, nullptr, &bText);
    return CtlStrCmpNatural(aText, bText) > 0;
}

// ---------------------------------------------------------------------------
// The tooltip and the wait box.

int32_t TemplatesTipProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            FrameAddClass(hdr.frameId, UiCtlTipProc, 0);
            // Unlike in the list entries, the create parameter is a real pointer here, to the
            // structure SetTip filled.
            const auto * p = msg ? static_cast<const TemplatesTipParam *>(*static_cast<void **>(msg)) : nullptr;
            if (!p || !p->templateId)
                return 0;
            // Created as child 0, the id under which the measure and layout cases find it. If
            // there is no template, no child is made and those cases do nothing.
            const FrameId summary = FrameCreate(hdr.frameId, TEMPLATES_TIP_SUMMARY_STYLE, 0, TemplatesSummaryProc, nullptr, nullptr);
            FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)p->agentId), nullptr);
            FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_SET_TEMPLATE, reinterpret_cast<void *>((uintptr_t)p->templateId), nullptr);
            return 0;
        }
        case FRAME_MSG_MEASURE:
            // The tooltip takes its size from the summary, which is asked to measure itself within
            // the same limits.
            if (const auto * m = static_cast<const FrameMsgMeasure *>(msg); m && m->size)
                if (const FrameId summary = FrameGetChild(hdr.frameId, 0))
                    FrameMeasure(m->size, summary, { m->width, m->height });
            return 0;
        case FRAME_MSG_LAYOUT:
            if (const auto * l = static_cast<const FrameMsgLayout *>(msg))
                if (const FrameId summary = FrameGetChild(hdr.frameId, 0))
                    FrameSetRect(summary, { 0, 0 }, { l->width, l->height });
            return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t TemplatesWaitProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CREATE) {
        FrameAddClass(hdr.frameId, UiCtlTipProc, 0);
        const auto * p = msg ? static_cast<const TemplatesWaitParam *>(*static_cast<void **>(msg)) : nullptr;
        // A bad parameter is logged but does not stop the box from being created.
        if (!p || p->type >= ACCOUNT_TEMPLATE_TYPES || p->waitType >= TEMPLATES_WAIT_TYPES)
            LogMsg(1, "Templates: a wait box of no template type");
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

const wchar_t * TemplatesGetTypeName (unsigned store, unsigned type) {
    // Names exist for the local store's two types. Any other store or type, including the "no
    // type" value ACCOUNT_TEMPLATE_TYPES, gives the empty-choice text.
    if (store != ACCOUNT_TEMPLATE_STORE_LOCAL || type >= ACCOUNT_TEMPLATE_TYPES)
        return TextEncode(TEMPLATES_TEXT_NONE);
    return TextEncode(type == ACCOUNT_TEMPLATE_TYPE_SKILL ? TEXT_SKILL_TYPE : TEXT_EQUIP_TYPE);
}

// ---------------------------------------------------------------------------
// The list.

namespace {

struct List {
    FrameId frame;
    uint32_t agent;
    // ACCOUNT_TEMPLATE_TYPES stands for no type chosen. Nothing is loaded or filled in until
    // TEMPLATES_LIST_MSG_SET_TYPE sets a real one.
    unsigned type = ACCOUNT_TEMPLATE_TYPES;
    // The open folder, which begins and ends with a backslash: "\" is the root, "\Builds\" a
    // folder in it. Enter keeps this form, and Refill tells the root by the missing second
    // character.
    wchar_t path[TEMPLATES_NAME_CHARS] = L"\\";
};

// The item list is the page inside the scrolling view, not a direct child of the list frame. Gives
// 0 when the view or its page does not exist.
FrameId Items (const List & l) {
    FrameId page = 0;
    if (const FrameId view = FrameGetChild(l.frame, TEMPLATES_LIST_CHILD_VIEW))
        FrameSendMessage(view, CTL_VIEW_MSG_GET_PAGE, nullptr, &page);
    return page;
}

void ShowPath (const List & l) {
    const FrameId text = FrameGetChild(l.frame, TEMPLATES_LIST_CHILD_PATH);
    if (!text)
        return;
    wchar_t folder[ACCOUNT_TEMPLATE_PATH_CHARS];
    AccountCliTemplateGetFolder(l.type, ACCOUNT_TEMPLATE_STORE_LOCAL, folder);
    // Room for both parts at their greatest length, so joining them cannot overflow.
    wchar_t full[ACCOUNT_TEMPLATE_PATH_CHARS + TEMPLATES_NAME_CHARS];
    // The folder's path ends without a backslash and the list's path begins
    // with one.
    std::swprintf(full, sizeof(full) / sizeof(full[0]), L"%ls%ls", folder, l.type < ACCOUNT_TEMPLATE_TYPES ? l.path : L"");
    CtlTextSetCodedText(text, TextEncodeFormat(TEMPLATES_TEXT_PLAIN, TEXT_PARAM_LITERAL_FIRST, full, 0));
}

void AddTemplate (const List & l, FrameId items, uint32_t id) {
    // Item codes hold the id and the kind: templates are odd, folders even. Template 5 is 11,
    // folder 5 is 10 and the parent entry is 0, so equal ids of both kinds do not clash. Code that
    // reads them halves the code and tests the low bit.
    const int32_t code = (int32_t)(id * 2 + 1);
    // A template that is already listed is not added twice.
    if (CtlFrameListGetItemFrameId(items, code))
        return;
    const FrameId entry = CtlFrameListAddItem(items, 0, code, TemplatesListTemplateEntryProc, reinterpret_cast<void *>((uintptr_t)id));
    // A new entry starts without a target and so as applicable. Sending the agent runs the check,
    // and if the flag changes the entry is placed again.
    if (entry)
        FrameSendMessage(entry, TEMPLATES_ENTRY_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)l.agent), nullptr);
}

void Refill (List & l) {
    const FrameId items = Items(l);
    if (!items || l.type >= ACCOUNT_TEMPLATE_TYPES || !AccountCliTemplateIsReady(l.type))
        return;
    // The selection is remembered by code before the items are cleared, as the frames themselves
    // do not survive. It is -1 for none, because 0 is the code of the parent entry.
    int32_t selected = -1;
    if (!CtlFrameListGetSelection(items, &selected))
        selected = -1;
    FrameSendMessage(items, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
    // True when the path is longer than "\": the root has no parent to go to.
    if (l.path[0] && l.path[1])
        CtlFrameListAddItem(items, 0, 0, TemplatesListDirEntryProc, nullptr);
    for (unsigned id = 0; AccountCliTemplateDirNext(l.type, l.path, &id);)
        CtlFrameListAddItem(items, 0, (int32_t)(id * 2), TemplatesListDirEntryProc, reinterpret_cast<void *>((uintptr_t)id));
    for (unsigned id = 0; AccountCliTemplateNext(l.type, l.path, &id);)
        AddTemplate(l, items, id);
    // The code may belong to an entry that is gone or lies in another folder; then nothing is
    // selected.
    if (selected >= 0 && CtlFrameListGetItemFrameId(items, selected))
        CtlFrameListSetSelection(items, selected);
}

void RemoveWait (const List & l, bool fade) {
    const FrameId wait = FrameGetChild(l.frame, TEMPLATES_LIST_CHILD_WAIT);
    if (!wait)
        return;
    if (fade) {
        // The flags include FRAME_FADE_DESTROY, so the box goes away when the fade ends and needs
        // no FrameDestroy.
        FrameFade(wait, 1, 0, FADE_SECONDS, FRAME_FADE_DESTROY | FRAME_FADE_FROM_SOURCE);
    } else {
        FrameDestroy(wait);
    }
}

void Rescan (List & l) {
    if (l.type >= ACCOUNT_TEMPLATE_TYPES)
        return;
    // Unloading first makes the load read the store again. If the templates are ready at once,
    // they are shown here. Otherwise the wait box goes up and UI_MSG_TEMPLATES_LOADED does the
    // refill later.
    AccountCliTemplateUnload(l.type);
    AccountCliTemplateLoad(l.type);
    ShowPath(l);
    if (AccountCliTemplateIsReady(l.type)) {
        Refill(l);
    } else if (!FrameGetChild(l.frame, TEMPLATES_LIST_CHILD_WAIT)) {
        const TemplatesWaitParam wait = { l.type, 0 };
        if (const FrameId box = FrameCreate(l.frame, 0, TEMPLATES_LIST_CHILD_WAIT, TemplatesWaitProc, const_cast<TemplatesWaitParam *>(&wait), nullptr))
            FrameSetLayer(box, 1);
    }
}

// The selected entry: its code, or -1.
int32_t Selected (const List & l) {
    int32_t code = -1;
    const FrameId items = Items(l);
    if (!items || !CtlFrameListGetSelection(items, &code))
        return -1;
    return code;
}

// Takes folder entries only: a template's value is its notApplicable flag and would be read as a
// folder id. Both callers test the low bit of the item code first.
void Enter (List & l, FrameId entry) {
    if (!entry)
        return;
    const wchar_t * sort = L"";
    uint32_t folderId = 0;
    FrameSendMessage(entry, TEMPLATES_ENTRY_MSG_GET_SORT_TEXT, nullptr, &sort);
    FrameSendMessage(entry, TEMPLATES_ENTRY_MSG_GET_VALUE, nullptr, &folderId);
    if (folderId) {
        // Built in a local buffer so that a path that does not fit leaves the list in its present
        // folder. "\Builds" becomes "\Builds\".
        wchar_t path[TEMPLATES_NAME_CHARS];
        const int n = std::swprintf(path, TEMPLATES_NAME_CHARS, L"%ls\\", sort);
        // The store does not enter a folder whose path does not fit.
        if (n <= 0 || (unsigned)n >= TEMPLATES_NAME_CHARS) {
            LogMsg(1, "Templates: a folder path too long to enter");
            return;
        }
        StrCopy(l.path, path, TEMPLATES_NAME_CHARS);
    } else {
        size_t len = StrLen(l.path);
        if (len <= 1)
            return;
        // Goes up one level. "\Builds\PvP\" loses its last backslash, then everything back to the
        // one before, leaving "\Builds\". From "\Builds\" the same steps leave "\".
        l.path[--len] = 0; // the trailing backslash
        while (len && l.path[len - 1] != L'\\')
            --len;
        l.path[len] = 0;
        if (!len)
            StrCopy(l.path, L"\\", TEMPLATES_NAME_CHARS);
    }
    ShowPath(l);
    // Refill clears the items, so entry and the sort text taken from it must not be used after
    // this.
    Refill(l);
}

void Layout (const List & l, float width, float height) {
    // Works up from the bottom edge. At a height of 200 the path line starts at 176, the view gets
    // 0 to 168, and the wait box covers 68 to 100, centred on the view. Below a height of 32 the
    // view shrinks to 0 rather than turning negative.
    float y = height - LINE / 2 - LINE;
    if (const FrameId text = FrameGetChild(l.frame, TEMPLATES_LIST_CHILD_PATH))
        FrameSetRect(text, { 0, y }, { width, LINE });
    y -= LINE / 2;
    if (const FrameId view = FrameGetChild(l.frame, TEMPLATES_LIST_CHILD_VIEW))
        FrameSetRect(view, { 0, 0 }, { width, std::max(0.0f, y) });
    if (const FrameId wait = FrameGetChild(l.frame, TEMPLATES_LIST_CHILD_WAIT))
        FrameSetRect(wait, { width / 4, std::max(0.0f, y) / 2 - LINE }, { width / 2, 2 * LINE });
}

void OnChildNotify (List & l, const FrameNotify & n) {
    if (n.childId != TEMPLATES_LIST_CHILD_VIEW)
        return;
    const FrameId items = Items(l);
    switch (n.notifyId) {
        case CTL_FRAMELIST_NOTIFY_ITEM: {
            // The item list wraps an entry's own notification: value holds a pointer to it, and
            // its childId is the item code.
            const auto * item = reinterpret_cast<const FrameNotify *>((uintptr_t)n.value);
            if (!item)
                return;
            if (item->notifyId == TEMPLATES_ENTRY_NOTIFY_DOUBLE_CLICK) {
                if (item->childId & 1) {
                    // The value passed on is the whole item code, 11 for template 5, while the
                    // selection notifications below pass the halved id.
                    FrameNotifyParent(l.frame, TEMPLATES_LIST_NOTIFY_DOUBLE_CLICK, (uint32_t)item->childId, nullptr);
                } else {
                    Enter(l, item->frameId);
                    // Entering a folder replaces the entries, so the owner is told that the
                    // earlier selection no longer holds. The value is 0, as no single template is
                    // meant.
                    FrameNotifyParent(l.frame, TEMPLATES_LIST_NOTIFY_LOST, 0, nullptr);
                }
            } else if (item->notifyId == TEMPLATES_ENTRY_NOTIFY_APPLICABLE_CHANGED && items) {
                // The entry's flag is one of the keys of TemplatesListCompare, so its old position
                // may be wrong now.
                FrameSendMessage(items, CTL_FRAMELIST_MSG_PLACE_ITEM, reinterpret_cast<void *>((intptr_t)item->childId), nullptr);
            }
            return;
        }
        case CTL_FRAMELIST_NOTIFY_DESELECTED:
            // Leaving a folder entry is not reported, since the owner was not holding a template
            // then.
            if (n.value & 1)
                FrameNotifyParent(l.frame, TEMPLATES_LIST_NOTIFY_LOST, n.value / 2, nullptr);
            return;
        case CTL_FRAMELIST_NOTIFY_SELECTED: {
            // Code 11 gives { 5, 1 }, a template; 10 gives { 5, 0 }, a folder; 0 gives { 0, 0 },
            // the parent entry.
            TemplatesListSelection s = { n.value / 2, n.value & 1 };
            FrameNotifyParent(l.frame, TEMPLATES_LIST_NOTIFY_SELECTED, 0, &s);
            return;
        }
    }
}

} // namespace

int32_t TemplatesListProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    List * l = static_cast<List *>(*hdr.param);
    if (hdr.msgId == FRAME_MSG_CREATE) {
        l = new (ALLOCZERO(sizeof(List))) List();
        l->frame = hdr.frameId;
        *hdr.param = l;
        const FrameId view = FrameCreate(hdr.frameId, 0x20000, TEMPLATES_LIST_CHILD_VIEW, UiCtlViewProc, nullptr, nullptr);
        const CtlViewFrameDef page = { 0, CtlFrameListSelectProc, nullptr };
        // The page has to be set before Items can find it for the calls below.
        FrameSendMessage(view, CTL_VIEW_MSG_SET_PAGE, const_cast<CtlViewFrameDef *>(&page), nullptr);
        if (const FrameId items = Items(*l)) {
            FrameAddClass(items, UiCtlBackgroundProc, 0);
            // Set while the list is still empty, so that every entry added later is sorted by it.
            CtlFrameListSetSortHandler(items, TemplatesListCompare);
        }
        FrameSetTextStyle(FrameCreate(hdr.frameId, 0, TEMPLATES_LIST_CHILD_PATH, CtlTextProc, nullptr, nullptr), 3);
        FrameSubscribe(hdr.frameId, UI_MSG_TEMPLATE_ADDED);
        FrameSubscribe(hdr.frameId, UI_MSG_TEMPLATE_REMOVED);
        FrameSubscribe(hdr.frameId, UI_MSG_TEMPLATES_LOADED);
        return 0;
    }
    if (!l)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_DESTROY:
            l->~List();
            FREE(l);
            *hdr.param = nullptr;
            break;
        case TEMPLATES_LIST_MSG_GET_PATH:
            // The caller's buffer must hold TEMPLATES_NAME_CHARS characters.
            if (msg)
                StrCopy(static_cast<wchar_t *>(msg), l->path, TEMPLATES_NAME_CHARS);
            return 0;
        case TEMPLATES_LIST_MSG_GET_SELECTION:
            if (result) {
                // No selection is reported as { 0, 1 }, a template with id 0, to keep it apart
                // from { 0, 0 }, the parent entry.
                const int32_t code = Selected(*l);
                *static_cast<TemplatesListSelection *>(result) = code < 0 ? TemplatesListSelection{ 0, 1 } : TemplatesListSelection{ (uint32_t)code / 2, (uint32_t)code & 1 };
            }
            return 0;
        case TEMPLATES_LIST_MSG_OPEN: {
            const int32_t code = Selected(*l);
            // Opens folders, the parent entry included. A selected template is left to the owner.
            if (code >= 0 && !(code & 1))
                Enter(*l, CtlFrameListGetItemFrameId(Items(*l), code));
            return 0;
        }
        case TEMPLATES_LIST_MSG_RESCAN:
            Rescan(*l);
            return 0;
        case TEMPLATES_LIST_MSG_SELECT: {
            const auto * s = static_cast<const TemplatesListSelection *>(msg);
            const FrameId items = Items(*l);
            if (!s || !items)
                return 0;
            const int32_t code = (int32_t)(s->id * 2 + (s->isTemplate ? 1 : 0));
            // Id 0 is valid for one entry, the "..", and that exists only below the root. Any
            // other 0, such as the { 0, 1 } of an empty selection, clears the selection.
            const bool parent = !s->id && !s->isTemplate && l->path[1];
            if ((s->id || parent) && CtlFrameListGetItemFrameId(items, code))
                CtlFrameListSetSelection(items, code);
            else
                CtlFrameListClearSelection(items);
            return 0;
        }
        case TEMPLATES_LIST_MSG_SET_AGENT: {
            const uint32_t agent = (uint32_t)(uintptr_t)msg;
            if (agent == l->agent)
                return 0;
            // Stored before the entries are told, so that templates added later by AddTemplate get
            // the same target.
            l->agent = agent;
            const FrameId items = Items(*l);
            // Each entry may re-sort itself: collect them first.
            TArray<FrameId> entries;
            // Walks by code: the first call asks for the first item, each later one for the item
            // after the last code. It ends when no frame comes back.
            for (int32_t code = -1;;) {
                FrameId item = 0;
                CtlFrameListGetItem(items, code < 0 ? CTL_FRAMELIST_REL_FIRST : CTL_FRAMELIST_REL_AFTER, code, &item, &code);
                if (!item)
                    break;
                entries.ArrayAdd(item);
            }
            // Folder entries get the message too; they have no case for it and it ends in
            // FrameDefProc.
            for (unsigned i = 0; i < entries.Count(); ++i)
                FrameSendMessage(entries[i], TEMPLATES_ENTRY_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)agent), nullptr);
            return 0;
        }
        case TEMPLATES_LIST_MSG_SET_TYPE: {
            const unsigned type = (unsigned)(uintptr_t)msg;
            // ACCOUNT_TEMPLATE_TYPES itself is let through, as it empties the list.
            if (type > ACCOUNT_TEMPLATE_TYPES || type == l->type)
                return 0;
            l->type = type;
            // Removed at once, without the fade: Rescan looks for an existing wait box, and one
            // still fading out would keep it from making a new one.
            RemoveWait(*l, false);
            if (type == ACCOUNT_TEMPLATE_TYPES) {
                if (const FrameId items = Items(*l))
                    FrameSendMessage(items, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
                ShowPath(*l);
            } else {
                Rescan(*l);
            }
            return 0;
        }
        case UI_MSG_TEMPLATE_ADDED:
            if (msg && l->type < ACCOUNT_TEMPLATE_TYPES) {
                const uint32_t id = *static_cast<const uint32_t *>(msg);
                // While the type is still loading nothing is added, as the refill after
                // UI_MSG_TEMPLATES_LOADED will bring the template in.
                if (AccountCliTemplateGetType(id) == l->type && AccountCliTemplateIsReady(l->type)) {
                    // Only to the folder it lies in: elsewhere the next
                    // refill would take it out again.
                    unsigned next = 0;
                    while (AccountCliTemplateNext(l->type, l->path, &next))
                        if (next == id) {
                            AddTemplate(*l, Items(*l), id);
                            break;
                        }
                }
            }
            return 0;
        case UI_MSG_TEMPLATE_REMOVED:
            // No check of type or folder is needed: a template that is not shown has no item under
            // its code.
            if (msg)
                if (const FrameId items = Items(*l); items && CtlFrameListGetItemFrameId(items, (int32_t)(*static_cast<const uint32_t *>(msg) * 2 + 1)))
                    FrameSendMessage(items, CTL_FRAMELIST_MSG_REMOVE_ITEM, reinterpret_cast<void *>((uintptr_t)(*static_cast<const uint32_t *>(msg) * 2 + 1)), nullptr);
            return 0;
        case UI_MSG_TEMPLATES_LOADED:
            // Loads of the other type are ignored; their entries do not belong in this list.
            if (msg && *static_cast<const uint32_t *>(msg) == l->type) {
                RemoveWait(*l, true);
                Refill(*l);
            }
            return 0;
        case FRAME_MSG_CHILD_NOTIFY:
            if (msg)
                OnChildNotify(*l, *static_cast<const FrameNotify *>(msg));
            return 0;
        case FRAME_MSG_LAYOUT:
            if (const auto * m = static_cast<const FrameMsgLayout *>(msg))
                Layout(*l, m->width, m->height);
            return 0;
    }
    return FrameDefProc(hdr, msg, result);
}
