// The template save window.
#include "zq/ui/game/templates/templateslocal.h"

#include "zq/ui/game/gmitemhelpers.h"

#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/char/cli/charagent.h"
#include "zq/comm/comm.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Lets the player name and store a skill or equipment template, taken from an agent or handed over
// by the opener. TemplatesSaveProc owns one SaveWindow per frame and passes messages to Create,
// Notify, Layout and SourceLeft. The name box and the list steer each other: typing runs
// FollowName, which selects in the list, and the list's selection notice writes the name back into
// the box. After such a change UpdateButtons and UpdateSummary derive what is shown from the
// window state. Equipment of an agent arrives later by UI_MSG_EQUIP_SPEC_RECEIVED, and until then
// nothing can be saved.
constexpr uint32_t TEXT_CLOSE = 24;
constexpr uint32_t TEXT_SAVE = 50492;
constexpr uint32_t TEXT_REFRESH = 59046;
constexpr uint32_t TEXT_NAME_LABEL = 50801;
constexpr uint32_t NAME_LABEL_COLOR = 0xFFFFEAB8;
constexpr float BUTTON_HEIGHT = TEMPLATES_BUTTON_HEIGHT;
constexpr float NAME_ROW_HEIGHT = 24;
constexpr float NAME_GAP = 5;
constexpr float LIST_MIN_HEIGHT = 120;

// State of one window, held through the frame's param slot. The type chooses which of equip and
// skill is meaningful, and neither is used while valid is false.
struct SaveWindow {
    FrameId frame;
    // Zero when the template was handed over by the opener, or once the source agent has left.
    uint32_t agent;
    // Kept with its terminator, so that Ptr() can be passed as a string. It outlives the agent id,
    // because captions still need it after the agent is gone.
    TArray<wchar_t> agentName;
    // ACCOUNT_TEMPLATE_TYPES is one past the real types and marks a window opened without a usable
    // parameter. Such a window has no children and ignores child notices.
    unsigned type = ACCOUNT_TEMPLATE_TYPES;
    // True once equip or skill holds the template to save. Nothing sets it back to false.
    bool valid;
    AccountTemplateDataEquip equip = {};
    AccountTemplateDataSkill skill = {};
};

FrameId Child (const SaveWindow & w, int32_t id) {
    return FrameGetChild(w.frame, id);
}

// Returns a view into the caller's buffer, so the buffer must outlive the view. The buffer is
// emptied first, so a missing box reads as an empty name.
std::wstring_view NameBox (const SaveWindow & w, wchar_t buffer[TEMPLATES_NAME_CHARS]) {
    buffer[0] = 0;
    if (const FrameId box = Child(w, TEMPLATES_SAVE_CHILD_NAME))
        CtlEditGetText(box, TEMPLATES_NAME_CHARS, buffer);
    return buffer;
}

void SetNameBox (const SaveWindow & w, const wchar_t text[]) {
    if (const FrameId box = Child(w, TEMPLATES_SAVE_CHILD_NAME))
        CtlEditSetText(box, text);
}

// Path of the folder the list shows. It starts as a lone backslash, the answer when there is no
// list. Save appends the name directly to it and adds no separator.
void ListPath (const SaveWindow & w, wchar_t path[TEMPLATES_NAME_CHARS]) {
    path[0] = L'\\';
    path[1] = 0;
    if (const FrameId list = Child(w, TEMPLATES_SAVE_CHILD_LIST))
        FrameSendMessage(list, TEMPLATES_LIST_MSG_GET_PATH, path, nullptr);
}

TemplatesListSelection Selection (const SaveWindow & w) {
    return TemplatesListGetSelection(Child(w, TEMPLATES_SAVE_CHILD_LIST));
}

// The pair (id, isTemplate) has four meanings: a template, no template (0, 1), a folder, or the
// parent entry (0, 0).
void Select (const SaveWindow & w, uint32_t id, uint32_t isTemplate) {
    const TemplatesListSelection s = { id, isTemplate };
    if (const FrameId list = Child(w, TEMPLATES_SAVE_CHILD_LIST))
        FrameSendMessage(list, TEMPLATES_LIST_MSG_SELECT, const_cast<TemplatesListSelection *>(&s), nullptr);
}

// Save and Open exclude each other: Save shows for a template selection, even an empty one, and
// Open for a folder or the parent entry. Without a valid template Save is shown but disabled,
// whatever is selected.
void UpdateButtons (const SaveWindow & w) {
    bool enable = false, showSave = true;
    if (w.valid) {
        const TemplatesListSelection s = Selection(w);
        if (s.isTemplate) {
            wchar_t name[TEMPLATES_NAME_CHARS];
            // Only the name matters here, not the selected id, so a new name that matches no
            // stored template can be saved.
            enable = !NameBox(w, name).empty();
        } else {
            showSave = false;
            if (const FrameId open = Child(w, TEMPLATES_SAVE_CHILD_OPEN))
                CtlBtnSetCodedText(open, TextEncode(s.id ? TEMPLATES_TEXT_OPEN_FOLDER : TEMPLATES_TEXT_OPEN_PARENT));
        }
    }
    if (const FrameId save = Child(w, TEMPLATES_SAVE_CHILD_SAVE)) {
        FrameEnable(save, enable);
        FrameShow(save, showSave);
    }
    if (const FrameId open = Child(w, TEMPLATES_SAVE_CHILD_OPEN))
        FrameShow(open, !showSave);
}

void UpdateSummary (const SaveWindow & w) {
    const FrameId summary = Child(w, TEMPLATES_SAVE_CHILD_SUMMARY);
    if (!summary)
        return;
    wchar_t name[TEMPLATES_NAME_CHARS];
    TArray<wchar_t> caption;
    // A typed name wins over the agent's name, and with neither the caption is the "none" text.
    // The typed name goes in as a literal parameter, the agent's name as a coded one.
    if (!NameBox(w, name).empty())
        TextEncodeFormatTo(&caption, TEMPLATES_TEXT_PLAIN, TEXT_PARAM_LITERAL_FIRST, name, 0);
    else if (w.agentName.Count())
        TextEncodeFormatTo(&caption, w.type == ACCOUNT_TEMPLATE_TYPE_SKILL ? TEMPLATES_TEXT_CAPTION_SKILL : TEMPLATES_TEXT_CAPTION_EQUIP, TEXT_PARAM_CODED_FIRST, w.agentName.Ptr(), 0);
    else
        TextEncodeTo(&caption, TEMPLATES_TEXT_NONE);
    FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_SET_CAPTION, caption.Ptr(), nullptr);
    if (w.valid && w.type == ACCOUNT_TEMPLATE_TYPE_SKILL)
        FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_SET_SKILL, const_cast<AccountTemplateDataSkill *>(&w.skill), nullptr);
    else if (w.valid)
        FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_SET_EQUIP, const_cast<AccountTemplateDataEquip *>(&w.equip), nullptr);
    else
        FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_SET_TEMPLATE, nullptr, nullptr);
    // Layout measures the summary to place it and the list, so new contents need a new layout.
    FrameInvalidateLayout(w.frame);
}

// The last part of a folder's whole relative path.
const wchar_t * LastPart (const wchar_t path[]) {
    const wchar_t * last = path;
    for (const wchar_t * c = path; *c; ++c)
        if (*c == L'\\')
            last = c + 1;
    return last;
}

// The name box changed: a name ending in a backslash selects that folder
// of the current folder (or, as "..", the parent entry); any other name
// selects the template of that name there, or nothing.
void FollowName (SaveWindow & w) {
    wchar_t name[TEMPLATES_NAME_CHARS], path[TEMPLATES_NAME_CHARS];
    unsigned length = (unsigned)NameBox(w, name).size();
    ListPath(w, path);
    if (length && name[length - 1] == L'\\') {
        // Cuts the backslash in the local copy only: "Foo\" is compared as "Foo", while the box
        // still shows what was typed.
        name[--length] = 0;
        unsigned found = 0;
        // The id doubles as the cursor: it starts at 0 and each call moves it on. Zero therefore
        // also means "not found". Case is ignored.
        for (unsigned id = 0; !found && AccountCliTemplateDirNext(w.type, path, &id);)
            if (const wchar_t * dir = AccountCliTemplateDirGetName(id); dir && StrCmpI(LastPart(dir), name) == 0)
                found = id;
        if (found) {
            Select(w, found, 0);
        } else if (StrCmp(name, L"..") == 0) {
            Select(w, 0, 0);
        } else {
            // An unknown folder name leaves the selection, the box and the buttons as they were,
            // so typing can go on.
            return;
        }
        // The selection notice clears the box only for a folder with an id, so for ".." this is
        // the line that empties it.
        SetNameBox(w, L"");
    } else {
        unsigned found = 0;
        // An empty name skips the search and ends in Select(0, 1), which is no template.
        for (unsigned id = 0; length && !found && AccountCliTemplateNext(w.type, path, &id);)
            if (const wchar_t * n = AccountCliTemplateGetName(id); n && StrCmpI(n, name) == 0)
                found = id;
        // A template found puts its own name into the box (the list says it
        // was selected).
        Select(w, found, 1);
    }
    UpdateButtons(w);
    UpdateSummary(w);
}

// Stores the template under the list's folder plus the typed name, then reports the result in the
// notice channel. It does nothing without a valid template or a name.
void Save (const SaveWindow & w) {
    wchar_t name[TEMPLATES_NAME_CHARS], full[TEMPLATES_NAME_CHARS];
    if (!w.valid || NameBox(w, name).empty())
        return;
    ListPath(w, full);
    // A name that does not fit is refused by the store, not cut.
    const unsigned used = StrLen(full), added = StrLen(name);
    unsigned error = ACCOUNT_TEMPLATE_ERROR_NONE;
    // The sum must leave room for the terminator. In the root folder the path takes 1 character,
    // so a name of TEMPLATES_NAME_CHARS - 2 just fits, while one of TEMPLATES_NAME_CHARS - 1,
    // which the box accepts, is refused.
    if (used + added >= TEMPLATES_NAME_CHARS) {
        LogMsg(1, "Templates: a template name of %u characters does not fit", used + added);
        error = ACCOUNT_TEMPLATE_ERROR_FILE;
        // The cut name is only for the notice below; nothing is stored on this branch.
        StrCopy(full + used, name, TEMPLATES_NAME_CHARS - used);
    } else {
        StrCopy(full + used, name, TEMPLATES_NAME_CHARS - used);
        if (w.type == ACCOUNT_TEMPLATE_TYPE_SKILL)
            (void)AccountCliTemplateSaveSkill(ACCOUNT_TEMPLATE_STORE_LOCAL, full, w.skill, &error);
        else
            (void)AccountCliTemplateSaveEquip(ACCOUNT_TEMPLATE_STORE_LOCAL, full, w.equip, &error);
    }
    // The error value, not the save calls' return value, picks the text: saved, file error, or any
    // other error.
    const uint32_t text = error == ACCOUNT_TEMPLATE_ERROR_NONE ? TEMPLATES_TEXT_SAVED : error == ACCOUNT_TEMPLATE_ERROR_FILE ? TEMPLATES_TEXT_SAVE_FILE
                                                                                                                             : TEMPLATES_TEXT_SAVE_OTHER;
    TArray<wchar_t> line;
    TextEncodeFormatTo(&line, text, TEXT_PARAM_CODED_FIRST, TemplatesGetTypeName(ACCOUNT_TEMPLATE_STORE_LOCAL, w.type), TEXT_PARAM_LITERAL_FIRST + 1, full, 0);
    CommCliPostCodedText(COMM_CHANNEL_NOTICE, line.Ptr());
}

// Past the check for valid, only an equipment window still waiting for its template remains. With
// agent at 0, a late equipment message no longer matches, so that window stays without a template.
void SourceLeft (SaveWindow & w) {
    w.agent = 0;
    // A template already taken stays, and its caption still names the agent.
    if (w.valid)
        return;
    TemplatesCreateAgentLeftText(w.frame, TEMPLATES_SAVE_CHILD_SOURCE_LEFT, TEMPLATES_TEXT_SOURCE_LEFT, w.agentName.Count() ? w.agentName.Ptr() : nullptr);
    if (const FrameId list = Child(w, TEMPLATES_SAVE_CHILD_LIST))
        FrameSendMessage(list, TEMPLATES_LIST_MSG_SET_AGENT, nullptr, nullptr);
    UpdateButtons(w);
    FrameInvalidateLayout(w.frame);
}

void Layout (const SaveWindow & w, float width, float height) {
    // From the bottom up: the buttons, the name row, the list, the summary.
    if (const FrameId close = Child(w, TEMPLATES_SAVE_CHILD_CLOSE)) {
        const float bw = TemplatesButtonWidth(close, width);
        FrameSetRect(close, { width - bw, 0 }, { bw, BUTTON_HEIGHT });
        // The right edge shared by Save and Open. They can take the same place because
        // UpdateButtons shows only one of them.
        const float x = width - bw - BUTTON_HEIGHT / 3;
        for (int32_t id : { TEMPLATES_SAVE_CHILD_SAVE, TEMPLATES_SAVE_CHILD_OPEN })
            if (const FrameId b = Child(w, id)) {
                const float w2 = TemplatesButtonWidth(b, width);
                FrameSetRect(b, { x - w2, 0 }, { w2, BUTTON_HEIGHT });
            }
    }
    if (const FrameId refresh = Child(w, TEMPLATES_SAVE_CHILD_REFRESH))
        FrameSetRect(refresh, { 0, 0 }, { TemplatesButtonWidth(refresh, width), BUTTON_HEIGHT });
    float y = BUTTON_HEIGHT + 2;
    float labelWidth = 0;
    if (const FrameId label = Child(w, TEMPLATES_SAVE_CHILD_NAME_LABEL)) {
        MathVec2 size = {};
        FrameMeasure(&size, label, { width, NAME_ROW_HEIGHT });
        labelWidth = std::min(width, size.x);
        FrameSetRect(label, { 0, y }, { labelWidth, NAME_ROW_HEIGHT });
    }
    if (const FrameId box = Child(w, TEMPLATES_SAVE_CHILD_NAME)) {
        const float x = labelWidth + NAME_GAP;
        FrameSetRect(box, { x, y }, { std::max(0.0f, width - x), NAME_ROW_HEIGHT });
    }
    y += NAME_ROW_HEIGHT + 4;
    MathVec2 summarySize = {};
    const FrameId summary = Child(w, TEMPLATES_SAVE_CHILD_SUMMARY);
    if (summary)
        FrameMeasure(&summarySize, summary, { width, 0 });
    // The summary hangs from the top edge but never drops below the name row. With height 400 and
    // a summary of 150 it starts at 250, and the list ends 3 below it.
    const float summaryY = std::max(y, height - summarySize.y);
    if (summary)
        FrameSetRect(summary, { 0, summaryY }, { width, summarySize.y });
    if (const FrameId list = Child(w, TEMPLATES_SAVE_CHILD_LIST))
        FrameSetRect(list, { 0, y }, { width, std::max(0.0f, summaryY - 3 - y) });
    // The text saying that the source left starts at the same y as the list, over its lower part.
    if (const FrameId left = Child(w, TEMPLATES_SAVE_CHILD_SOURCE_LEFT)) {
        MathVec2 size = {};
        FrameMeasure(&size, left, { width, 0 });
        FrameSetRect(left, { 0, y }, { width, size.y });
    }
    // The sum of the fixed rows, gaps and summary that leaves the list LIST_MIN_HEIGHT. With a
    // summary of 150 it is BUTTON_HEIGHT + 303: the summary then starts at BUTTON_HEIGHT + 153,
    // the list at BUTTON_HEIGHT + 30, and 120 remain after the gap of 3. Keep it in step with the
    // offsets above.
    const float minHeight = BUTTON_HEIGHT + LIST_MIN_HEIGHT + 2 + NAME_ROW_HEIGHT + summarySize.y + 4 + 3;
    FrameSetMinSize(w.frame, 0, (int16_t)std::lround(minHeight));
}

// Needs a type below ACCOUNT_TEMPLATE_TYPES, which the caller checks. A skill template is complete
// on return; an agent's equipment is not.
void Create (SaveWindow & w, const UiMsgTemplatesOpenSave & param) {
    w.type = param.type;
    w.agent = param.agentId;
    if (w.agent)
        if (const wchar_t * name = CharCliAgentGetName(w.agent); name && *name)
            w.agentName.ArrayAssign(name, StrLen(name) + 1);
    if (w.type == ACCOUNT_TEMPLATE_TYPE_EQUIP) {
        // An agent's equipment template is fetched anew; the window stays
        // without a template until it arrives.
        if (w.agent) {
            ItemCliClearEquipTemplate(GmItemGetAgentEquip(w.agent));
        } else {
            w.equip = param.equip;
            w.valid = true;
        }
    } else {
        if (w.agent)
            TemplatesSkillsFromAgent(w.agent, &w.skill);
        else
            w.skill = param.skill;
        w.valid = true;
    }
    TemplatesButton(w.frame, TEMPLATES_SAVE_CHILD_CLOSE, TEXT_CLOSE);
    TemplatesButton(w.frame, TEMPLATES_SAVE_CHILD_SAVE, TEXT_SAVE);
    TemplatesButton(w.frame, TEMPLATES_SAVE_CHILD_OPEN, TEMPLATES_TEXT_OPEN_FOLDER);
    TemplatesButton(w.frame, TEMPLATES_SAVE_CHILD_REFRESH, TEXT_REFRESH);
    if (const FrameId label = FrameCreate(w.frame, 0, TEMPLATES_SAVE_CHILD_NAME_LABEL, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_NAME_LABEL)), nullptr))
        CtlTextSetColor(label, NAME_LABEL_COLOR);
    // One character less than the buffers that NameBox fills, which leaves room for the
    // terminator.
    if (const FrameId box = FrameCreate(w.frame, 0, TEMPLATES_SAVE_CHILD_NAME, UiCtlEditProc, nullptr, nullptr))
        FrameSendMessage(box, CTL_EDIT_MSG_SET_MAX_CHARS, reinterpret_cast<void *>((uintptr_t)(TEMPLATES_NAME_CHARS - 1)), nullptr);
    if (const FrameId list = FrameCreate(w.frame, 0, TEMPLATES_SAVE_CHILD_LIST, TemplatesListProc, nullptr, nullptr))
        FrameSendMessage(list, TEMPLATES_LIST_MSG_SET_TYPE, reinterpret_cast<void *>((uintptr_t)w.type), nullptr);
    FrameCreate(w.frame, TEMPLATES_SUMMARY_STYLE_CODE_BUTTON, TEMPLATES_SAVE_CHILD_SUMMARY, TemplatesSummaryProc, nullptr, nullptr);
    // Both updates look their children up by id, so they must come after the children are created.
    UpdateButtons(w);
    UpdateSummary(w);
    FrameSubscribe(w.frame, UI_MSG_HERO_DEACTIVATED);
    FrameSubscribe(w.frame, UI_MSG_EQUIP_SPEC_RECEIVED);
}

void Notify (SaveWindow & w, const FrameNotify & n) {
    const FrameId list = Child(w, TEMPLATES_SAVE_CHILD_LIST);
    switch (n.childId) {
        case TEMPLATES_SAVE_CHILD_CLOSE:
            if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                FrameDestroy(w.frame);
            return;
        case TEMPLATES_SAVE_CHILD_OPEN:
            if (n.notifyId == CTL_BTN_NOTIFY_CLICK) {
                FrameSendMessage(list, TEMPLATES_LIST_MSG_OPEN, nullptr, nullptr);
                UpdateButtons(w);
            }
            return;
        case TEMPLATES_SAVE_CHILD_SAVE:
            if (n.notifyId == CTL_BTN_NOTIFY_CLICK) {
                // Save only reads the window, so it must run before the frame is destroyed. The
                // window closes whatever the result, and the notice tells the outcome.
                Save(w);
                FrameDestroy(w.frame);
            }
            return;
        case TEMPLATES_SAVE_CHILD_REFRESH:
            if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                FrameSendMessage(list, TEMPLATES_LIST_MSG_RESCAN, nullptr, nullptr);
            return;
        case TEMPLATES_SAVE_CHILD_NAME:
            if (n.notifyId == CTL_EDIT_NOTIFY_CHANGED) {
                FollowName(w);
            } else if (n.notifyId == CTL_EDIT_NOTIFY_ENTER) {
                // Enter presses whichever button is showing. A disabled Save does not fall through
                // to Open, because the choice depends on being shown and not on being enabled.
                const FrameId save = Child(w, TEMPLATES_SAVE_CHILD_SAVE);
                const bool saveShown = save && FrameIsShown(save);
                // A click on a disabled button does nothing.
                const FrameId b = saveShown ? save : Child(w, TEMPLATES_SAVE_CHILD_OPEN);
                if (b && FrameIsEnabled(b))
                    FrameSendMessage(b, CTL_BTN_MSG_CLICK, nullptr, nullptr);
            } else if (n.notifyId == CTL_EDIT_NOTIFY_ESCAPE) {
                FrameSetFocus(0);
            }
            return;
        case TEMPLATES_SAVE_CHILD_LIST:
            if (n.notifyId == TEMPLATES_LIST_NOTIFY_LOST) {
                UpdateButtons(w);
                UpdateSummary(w);
            } else if (n.notifyId == TEMPLATES_LIST_NOTIFY_DOUBLE_CLICK) {
                // A double click saves under the name in the box. With a folder or the parent
                // entry selected Save is disabled, so nothing is saved.
                if (const FrameId save = Child(w, TEMPLATES_SAVE_CHILD_SAVE); save && FrameIsEnabled(save))
                    FrameSendMessage(save, CTL_BTN_MSG_CLICK, nullptr, nullptr);
            } else if (n.notifyId == TEMPLATES_LIST_NOTIFY_SELECTED) {
                if (const auto * s = static_cast<const TemplatesListSelection *>(n.param)) {
                    // A selection of no template (id 0) leaves the box alone; otherwise a new name
                    // would vanish while it is typed.
                    if (s->isTemplate && s->id) {
                        // The box is set only when it says something else, so
                        // that typing keeps its place in the text.
                        wchar_t typed[TEMPLATES_NAME_CHARS];
                        const wchar_t * name = AccountCliTemplateGetName(s->id);
                        // This comparison heeds case while FollowName's search does not: typing
                        // "abc" finds a template "Abc", and the box then changes to "Abc".
                        if (name && NameBox(w, typed) != name)
                            SetNameBox(w, name);
                    } else if (!s->isTemplate && s->id) {
                        SetNameBox(w, L"");
                    }
                }
                UpdateButtons(w);
                UpdateSummary(w);
            }
            return;
    }
}

} // namespace

int32_t TemplatesSaveProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    SaveWindow * w = static_cast<SaveWindow *>(*hdr.param);
    if (hdr.msgId == FRAME_MSG_CREATE) {
        // On creation msg points to a pointer to the opener's parameter, hence the extra
        // dereference.
        const auto * param = msg ? static_cast<const UiMsgTemplatesOpenSave *>(*static_cast<void **>(msg)) : nullptr;
        // The empty parentheses zero the members without an initialiser, so frame, agent and valid
        // start at 0. The memory comes from ALLOCZERO, so it is released with an explicit
        // destructor call and FREE, not with delete.
        w = new (ALLOCZERO(sizeof(SaveWindow))) SaveWindow();
        w->frame = hdr.frameId;
        *hdr.param = w;
        // The window object is kept even here, so later messages find a valid pointer and its type
        // keeps child notices out.
        if (!param || param->type >= ACCOUNT_TEMPLATE_TYPES) {
            LogMsg(1, "Templates: a save window without a template type");
            return 0;
        }
        Create(*w, *param);
        return 0;
    }
    // Covers messages that come before creation or after the slot was cleared on destruction.
    if (!w)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_DESTROY:
            w->~SaveWindow();
            FREE(w);
            *hdr.param = nullptr;
            break;
        case FRAME_MSG_CHILD_NOTIFY:
            if (const auto * n = static_cast<const FrameNotify *>(msg); n && w->type < ACCOUNT_TEMPLATE_TYPES) {
                Notify(*w, *n);
                return 0;
            }
            break;
        case UI_MSG_EQUIP_SPEC_RECEIVED:
            // Takes only the first template that arrives for this agent's inventory; once valid is
            // set, later ones cannot replace what is about to be saved. The copy into equip comes
            // last in the condition, so it runs only when all the other checks hold.
            if (msg && !w->valid && w->agent && w->type == ACCOUNT_TEMPLATE_TYPE_EQUIP && *static_cast<const uint32_t *>(msg) == GmItemGetAgentEquip(w->agent) && TemplatesEquipmentFromInventory(GmItemGetAgentEquip(w->agent), &w->equip)) {
                w->valid = true;
                UpdateButtons(*w);
                UpdateSummary(*w);
            }
            return 0;
        case UI_MSG_HERO_DEACTIVATED:
            if (msg && w->agent && *static_cast<const uint32_t *>(msg) == w->agent)
                SourceLeft(*w);
            return 0;
        case FRAME_MSG_LAYOUT:
            if (const auto * l = static_cast<const FrameMsgLayout *>(msg))
                Layout(*w, l->width, l->height);
            return 0;
    }
    return FrameDefProc(hdr, msg, result);
}
