// The template load window.
#include "zq/ui/game/templates/templateslocal.h"

#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/comm/comm.h"
#include "zq/party/cli/partycli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uitip.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr uint32_t TEXT_CLOSE = 24;
constexpr uint32_t TEXT_LOAD = 50491;
constexpr uint32_t TEXT_REFRESH = 59046;
constexpr float BUTTON_HEIGHT = TEMPLATES_BUTTON_HEIGHT;
constexpr float LIST_MIN_HEIGHT = 120;

// State of one window, held in the frame's parameter slot from CREATE to DESTROY. The fields
// without an initializer start at zero.
struct LoadWindow {
    FrameId frame;
    // The count of types stands for "not set up". A window created with bad parameters keeps it,
    // and its child notifications are then ignored.
    unsigned type = ACCOUNT_TEMPLATE_TYPES;
    // 0 once the target has left. It isn't set again after that, so nothing can be loaded from
    // this window any more.
    uint32_t agent;
    // A copy with its terminator, taken when the window opens, so the name can still be shown
    // after the agent is gone. It stays empty if the agent had no name.
    TArray<wchar_t> agentName;
};

// Gives 0 for a child that isn't there, for instance in a window created with bad parameters, so
// callers test the result before they lay the child out or change it.
FrameId Child (const LoadWindow & w, int32_t id) {
    return FrameGetChild(w.frame, id);
}

// The result is coded text in both cases, so it has to be passed as a coded parameter and not as a
// literal.
const wchar_t * AgentName (const LoadWindow & w) {
    return w.agentName.Count() ? w.agentName.Ptr() : TextEncode(TEMPLATES_TEXT_NONE);
}

TemplatesListSelection Selection (const LoadWindow & w) {
    return TemplatesListGetSelection(Child(w, TEMPLATES_LOAD_CHILD_LIST));
}

// Derives the state of both buttons from the selection, the target and the party lock, and keeps
// nothing between calls; call it after any of these changes. Nothing selected (0, 1) shows Load
// disabled, a template (id, 1) shows Load enabled if it can be applied, and a folder (id, 0) or
// the parent entry (0, 0) shows Open.
void UpdateButtons (const LoadWindow & w) {
    const TemplatesListSelection s = Selection(w);
    bool enable = false;
    TArray<wchar_t> tip;
    const FrameId open = Child(w, TEMPLATES_LOAD_CHILD_OPEN);
    if (!s.isTemplate && open)
        CtlBtnSetCodedText(open, TextEncode(s.id ? TEMPLATES_TEXT_OPEN_FOLDER : TEMPLATES_TEXT_OPEN_PARENT));
    // Without a target the template isn't even read, so Load stays disabled and has no tooltip.
    if (s.isTemplate && s.id && w.agent) {
        unsigned error = ACCOUNT_TEMPLATE_ERROR_NONE;
        uint32_t flags = 0;
        if (w.type == ACCOUNT_TEMPLATE_TYPE_EQUIP) {
            AccountTemplateDataEquip r;
            uint32_t profession = CHAR_PROFESSIONS;
            // A template that can't be read leaves Load disabled without a tooltip; the reason is
            // given only by Load, as a chat line.
            if (AccountCliTemplateGetEquip(s.id, &r, &error)) {
                enable = TemplatesEquipmentCanApply(w.agent, r, &flags, &profession);
                if (!enable)
                    TemplatesGetCanApplyError(w.agent, flags, profession, 0, &tip);
            }
        } else {
            AccountTemplateDataSkill r;
            if (AccountCliTemplateGetSkill(s.id, &r, &error)) {
                const bool can = TemplatesSkillsCanApply(w.agent, r, &flags);
                if (!can)
                    TemplatesGetCanApplyError(w.agent, flags, r.profPrimary, r.profSecondary, &tip);
                // The party lock disables Load for skill templates only. It adds no tooltip, since
                // the text above is made only when the target itself can't take the template.
                enable = can && !PartyCliIsMembershipLocked();
            }
        }
    }
    if (const FrameId load = Child(w, TEMPLATES_LOAD_CHILD_LOAD)) {
        FrameEnable(load, enable);
        FrameShow(load, s.isTemplate);
        // Both an array without elements and an empty string count as no tip. The size is in bytes
        // and includes the terminator: 20 elements of two bytes are passed as 40. The other branch
        // removes the tip of an earlier selection.
        if (tip.Count() && tip[0])
            FrameSetTooltip(load, 0, UiTipProc, tip.Ptr(), (unsigned)(tip.Count() * sizeof(wchar_t)));
        else
            FrameClearTooltip(load);
    }
    if (open)
        FrameShow(open, !s.isTemplate);
}

// Reads the template again instead of relying on what UpdateButtons saw, as the file may have
// changed since. Whether the read succeeds or not, one line goes to the chat and the window
// closes.
void Load (LoadWindow & w) {
    const TemplatesListSelection s = Selection(w);
    if (!s.isTemplate || !s.id)
        return;
    unsigned error = ACCOUNT_TEMPLATE_ERROR_NONE;
    bool read;
    if (w.type == ACCOUNT_TEMPLATE_TYPE_EQUIP) {
        AccountTemplateDataEquip r;
        read = AccountCliTemplateGetEquip(s.id, &r, &error);
        if (read)
            TemplatesEquipmentApply(w.agent, r);
    } else {
        AccountTemplateDataSkill r;
        read = AccountCliTemplateGetSkill(s.id, &r, &error);
        if (read)
            TemplatesSkillsApply(w.agent, r);
    }
    // Three failures are told apart: a text that is no valid code, a file that can't be read, and
    // everything else.
    uint32_t text = TEMPLATES_TEXT_LOADED;
    if (!read)
        text = error == ACCOUNT_TEMPLATE_ERROR_CODE ? TEMPLATES_TEXT_LOAD_INVALID : error == ACCOUNT_TEMPLATE_ERROR_FILE ? TEMPLATES_TEXT_LOAD_FILE
                                                                                                                         : TEMPLATES_TEXT_LOAD_OTHER;
    TArray<wchar_t> line;
    // The target's name and the type name are coded texts, the template's name is a literal, and
    // the closing 0 ends the parameter list. The line must be built here, while the window still
    // holds the name.
    TextEncodeFormatTo(&line, text, TEXT_PARAM_CODED_FIRST, AgentName(w), TEXT_PARAM_CODED_FIRST + 1, TemplatesGetTypeName(ACCOUNT_TEMPLATE_STORE_LOCAL, w.type), TEXT_PARAM_LITERAL_LAST, AccountCliTemplateGetName(s.id), 0);
    CommCliPostCodedText(COMM_CHANNEL_NOTICE, line.Ptr());
    // Has to stay the last step: destroying the frame runs the DESTROY case below, which frees w.
    FrameDestroy(w.frame);
}

// Runs once at most for a window, as the agent is 0 afterwards and the caller checks for that. The
// agent is cleared before UpdateButtons, which then finds no target and disables Load. The name is
// kept for the text.
void TargetLeft (LoadWindow & w) {
    w.agent = 0;
    TemplatesCreateAgentLeftText(w.frame, TEMPLATES_LOAD_CHILD_TARGET_LEFT, TEMPLATES_TEXT_TARGET_LEFT, AgentName(w));
    if (const FrameId list = Child(w, TEMPLATES_LOAD_CHILD_LIST))
        FrameSendMessage(list, TEMPLATES_LIST_MSG_SET_AGENT, nullptr, nullptr);
    if (const FrameId summary = Child(w, TEMPLATES_LOAD_CHILD_SUMMARY))
        FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_SET_AGENT, nullptr, nullptr);
    UpdateButtons(w);
    // The new text has no rectangle until the next layout gives it one.
    FrameInvalidateLayout(w.frame);
}

// The height depends on the width and on the template shown. Without a summary it is 0, and the
// list moves up against the buttons.
float SummaryHeight (const LoadWindow & w, float width) {
    MathVec2 size = {};
    if (const FrameId summary = Child(w, TEMPLATES_LOAD_CHILD_SUMMARY))
        FrameMeasure(&size, summary, { width, 0 });
    return size.y;
}

// Stacks the button row, the summary and the list along y. With a summary 50 high the list starts
// at BUTTON_HEIGHT + 1 + 50 + 3 = BUTTON_HEIGHT + 54, and the minimum height is BUTTON_HEIGHT +
// 174, which leaves the list exactly 120.
void Layout (const LoadWindow & w, float width, float height) {
    if (const FrameId close = Child(w, TEMPLATES_LOAD_CHILD_CLOSE)) {
        const float bw = TemplatesButtonWidth(close, width);
        FrameSetRect(close, { width - bw, 0 }, { bw, BUTTON_HEIGHT });
        float x = width - bw - BUTTON_HEIGHT / 3;
        // Load and Open get the same right edge, and x isn't moved between them, because
        // UpdateButtons shows only one of the two at a time.
        for (int32_t id : { TEMPLATES_LOAD_CHILD_LOAD, TEMPLATES_LOAD_CHILD_OPEN })
            if (const FrameId b = Child(w, id)) {
                const float w2 = TemplatesButtonWidth(b, width);
                FrameSetRect(b, { x - w2, 0 }, { w2, BUTTON_HEIGHT });
            }
    }
    if (const FrameId refresh = Child(w, TEMPLATES_LOAD_CHILD_REFRESH))
        FrameSetRect(refresh, { 0, 0 }, { TemplatesButtonWidth(refresh, width), BUTTON_HEIGHT });
    float y = BUTTON_HEIGHT + 1;
    const float summaryHeight = SummaryHeight(w, width);
    if (const FrameId summary = Child(w, TEMPLATES_LOAD_CHILD_SUMMARY))
        FrameSetRect(summary, { 0, y }, { width, summaryHeight });
    y += summaryHeight + 3;
    // In a window shorter than what lies before the list, the height stops at 0 instead of going
    // negative.
    if (const FrameId list = Child(w, TEMPLATES_LOAD_CHILD_LIST))
        FrameSetRect(list, { 0, y }, { width, std::max(0.0f, height - y) });
    if (const FrameId left = Child(w, TEMPLATES_LOAD_CHILD_TARGET_LEFT)) {
        MathVec2 size = {};
        FrameMeasure(&size, left, { width, 0 });
        // The text lies over the last part of the list, not in a row of its own. If y is 80 and
        // the text 30 high, it goes to 170 in a window of 200; in one of 100 it stays at 80 and
        // off the summary.
        FrameSetRect(left, { 0, std::max(y, height - size.y) }, { width, size.y });
    }
    // The list keeps at least 120 units under the summary.
    FrameSetMinSize(w.frame, 0, (int16_t)std::lround(BUTTON_HEIGHT + LIST_MIN_HEIGHT + 1 + summaryHeight + 3));
}

} // namespace

int32_t TemplatesLoadProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    // Still null when CREATE arrives, and null again after DESTROY.
    LoadWindow * w = static_cast<LoadWindow *>(*hdr.param);
    if (hdr.msgId == FRAME_MSG_CREATE) {
        // The CREATE message points to a pointer to the parameters, hence the second dereference.
        const auto * param = msg ? static_cast<const UiMsgTemplatesOpenLoad *>(*static_cast<void **>(msg)) : nullptr;
        // Built in place in zeroed memory, so DESTROY has to call the destructor itself and then
        // FREE; delete would not match.
        w = new (ALLOCZERO(sizeof(LoadWindow))) LoadWindow();
        w->frame = hdr.frameId;
        *hdr.param = w;
        // The state is already in place, so the window still lives and can be destroyed, only
        // without children or subscriptions.
        if (!param || param->type >= ACCOUNT_TEMPLATE_TYPES || !param->agentId) {
            LogMsg(1, "Templates: a load window without a template type or target");
            return 0;
        }
        w->type = param->type;
        w->agent = param->agentId;
        if (const wchar_t * name = CharCliAgentGetName(w->agent); name && *name)
            w->agentName.ArrayAssign(name, StrLen(name) + 1);
        TemplatesButton(hdr.frameId, TEMPLATES_LOAD_CHILD_CLOSE, TEXT_CLOSE);
        TemplatesButton(hdr.frameId, TEMPLATES_LOAD_CHILD_LOAD, TEXT_LOAD);
        TemplatesButton(hdr.frameId, TEMPLATES_LOAD_CHILD_OPEN, TEMPLATES_TEXT_OPEN_FOLDER);
        TemplatesButton(hdr.frameId, TEMPLATES_LOAD_CHILD_REFRESH, TEXT_REFRESH);
        if (const FrameId list = FrameCreate(hdr.frameId, 0, TEMPLATES_LOAD_CHILD_LIST, TemplatesListProc, nullptr, nullptr)) {
            // The target goes first, so that the list can already judge the templates when the
            // type makes it show them.
            FrameSendMessage(list, TEMPLATES_LIST_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)w->agent), nullptr);
            FrameSendMessage(list, TEMPLATES_LIST_MSG_SET_TYPE, reinterpret_cast<void *>((uintptr_t)w->type), nullptr);
        }
        if (const FrameId summary = FrameCreate(hdr.frameId, TEMPLATES_SUMMARY_STYLE_CODE_BUTTON, TEMPLATES_LOAD_CHILD_SUMMARY, TemplatesSummaryProc, nullptr, nullptr))
            FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)w->agent), nullptr);
        // Needs the list for its selection and both buttons to act on, so it comes after they have
        // been created.
        UpdateButtons(*w);
        FrameSubscribe(hdr.frameId, UI_MSG_HERO_DEACTIVATED);
        FrameSubscribe(hdr.frameId, UI_MSG_PARTY_LOCK_CHANGED);
        return 0;
    }
    if (!w)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_DESTROY:
            w->~LoadWindow();
            FREE(w);
            *hdr.param = nullptr;
            // Goes on to the default handling, which also needs to see the message. The slot is
            // null by now, so a later message can't reach the freed state.
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * n = static_cast<const FrameNotify *>(msg);
            if (!n || w->type >= ACCOUNT_TEMPLATE_TYPES)
                break;
            const FrameId list = Child(*w, TEMPLATES_LOAD_CHILD_LIST);
            const FrameId summary = Child(*w, TEMPLATES_LOAD_CHILD_SUMMARY);
            switch (n->childId) {
                case TEMPLATES_LOAD_CHILD_CLOSE:
                    if (n->notifyId == CTL_BTN_NOTIFY_CLICK)
                        FrameDestroy(hdr.frameId);
                    return 0;
                case TEMPLATES_LOAD_CHILD_LOAD:
                    if (n->notifyId == CTL_BTN_NOTIFY_CLICK)
                        Load(*w);
                    return 0;
                case TEMPLATES_LOAD_CHILD_OPEN:
                    if (n->notifyId == CTL_BTN_NOTIFY_CLICK) {
                        FrameSendMessage(list, TEMPLATES_LIST_MSG_OPEN, nullptr, nullptr);
                        // Opening a folder changes the selection. Inside a new folder nothing is
                        // selected and Load comes back; after a step up from a deeper folder the
                        // parent entry stays selected, and Open with it.
                        UpdateButtons(*w);
                    }
                    return 0;
                case TEMPLATES_LOAD_CHILD_REFRESH:
                    if (n->notifyId == CTL_BTN_NOTIFY_CLICK)
                        FrameSendMessage(list, TEMPLATES_LIST_MSG_RESCAN, nullptr, nullptr);
                    return 0;
                case TEMPLATES_LOAD_CHILD_LIST:
                    if (n->notifyId == TEMPLATES_LIST_NOTIFY_LOST) {
                        UpdateButtons(*w);
                        // A null id empties the summary, which would otherwise go on showing the
                        // lost template.
                        FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_SET_TEMPLATE, nullptr, nullptr);
                    } else if (n->notifyId == TEMPLATES_LIST_NOTIFY_DOUBLE_CLICK) {
                        // Goes through the button, so a double-click comes back as the Load
                        // button's click and takes the same path.
                        FrameSendMessage(Child(*w, TEMPLATES_LOAD_CHILD_LOAD), CTL_BTN_MSG_CLICK, nullptr, nullptr);
                    } else if (n->notifyId == TEMPLATES_LIST_NOTIFY_SELECTED) {
                        UpdateButtons(*w);
                        // Only a template is passed on. For a folder there is nothing to clear, as
                        // the list sends LOST first when a template was selected.
                        if (const auto * s = static_cast<const TemplatesListSelection *>(n->param); s && s->isTemplate)
                            FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_SET_TEMPLATE, reinterpret_cast<void *>((uintptr_t)s->id), nullptr);
                        // The summary may need another height for the new template, which moves
                        // the list and changes the minimum height.
                        FrameInvalidateLayout(hdr.frameId);
                    }
                    return 0;
            }
            break;
        }
        case UI_MSG_HERO_DEACTIVATED:
            // The message begins with the agent's id. Once the target has left, the agent is 0 and
            // further messages are ignored.
            if (msg && w->agent && *static_cast<const uint32_t *>(msg) == w->agent)
                TargetLeft(*w);
            return 0;
        case UI_MSG_PARTY_LOCK_CHANGED:
            // The lock can change while a template is selected, so Load is judged again without a
            // new selection.
            UpdateButtons(*w);
            return 0;
        case FRAME_MSG_LAYOUT:
            if (const auto * l = static_cast<const FrameMsgLayout *>(msg))
                Layout(*w, l->width, l->height);
            return 0;
    }
    return FrameDefProc(hdr, msg, result);
}
