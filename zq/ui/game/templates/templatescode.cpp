// The template code window.
#include "zq/ui/game/templates/templates.h"

#include "zq/ui/game/gmitemhelpers.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/char/cli/charagent.h"
#include "zq/item/cli/itemcli.h"
#include "zq/party/cli/partycli.h"
#include "zq/ui/controls/uictl.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace {

// Tags the decode request made in ShowCode. The FRAME_MSG_DECODED_TEXT case fills the name box
// only when the reply carries the same number.
constexpr uint32_t DECODE_PROPOSED_NAME = 5;
constexpr uint32_t TEXT_CLOSE = 24;
constexpr uint32_t TEXT_APPLY = 50491;
constexpr uint32_t TEXT_SAVE = 50492;
constexpr uint32_t TEXT_CHAT = 59954;
constexpr uint32_t TEXT_NAME_LABEL = 50801;
constexpr uint32_t TEXT_CODE_LABEL = 59956;
constexpr uint32_t TEXT_PROPOSED_EQUIP = 59955;
constexpr uint32_t TEXT_PROPOSED_SKILL = 44160;
constexpr uint32_t TEXT_CAPTION_SKILL = 58904;
constexpr uint32_t TEXT_CAPTION_EQUIP = 58903;
// Capacity, in characters with the terminator, of the buffer ReadCodeBox reads the code box into.
constexpr unsigned CODE_BOX_CHARS = 256;
constexpr float BOX_WIDTH = 300;
constexpr float BUTTON_MIN_WIDTH = 100;

// The state of one window, kept behind *hdr.param from FRAME_MSG_CREATE to FRAME_MSG_DESTROY. The
// type decides which of the two records is in use, and valid tells whether that record holds a
// template that can be shown and encoded.
struct CodeWindow {
    FrameId frame;
    AccountTemplateDataEquip equip = {};
    AccountTemplateDataSkill skill = {};
    // Coded name with its terminator. It stays empty without an agent or a name, and the formatted
    // texts then use TEMPLATES_TEXT_NONE.
    TArray<wchar_t> agentName;
    // Zero for a window that works from a given or typed code; otherwise the agent whose build is
    // captured.
    uint32_t agent;
    bool valid;
    // ACCOUNT_TEMPLATE_TYPES means no type. A window created without a usable parameter stays that
    // way, has no children, and skips child notifications and party lock changes.
    unsigned type = ACCOUNT_TEMPLATE_TYPES;
};

FrameId Child (const CodeWindow & w, int32_t id) {
    return FrameGetChild(w.frame, id);
}

void EnableChild (const CodeWindow & w, int32_t id, bool enable) {
    if (const FrameId c = Child(w, id))
        FrameEnable(c, enable);
}

// The returned view points into the caller's buffer, so it is good only as long as that buffer. A
// missing box reads as an empty name.
std::wstring_view NameBox (const CodeWindow & w, wchar_t buffer[TEMPLATES_NAME_CHARS]) {
    buffer[0] = 0;
    if (const FrameId box = Child(w, TEMPLATES_CODE_CHILD_NAME))
        CtlEditGetText(box, TEMPLATES_NAME_CHARS, buffer);
    return buffer;
}

// Enables Apply, Save and Chat from the decode result. Save needs a decoded template, Chat also
// needs a name, and Apply needs the controlled agent to be able to take it. With a good code and
// an empty name, Save is on and Chat is off.
void UpdateButtons (CodeWindow & w, bool decoded) {
    bool canApply = false;
    if (decoded) {
        const unsigned player = CharCliAgentGetControlled();
        // Only skill templates are held back by a locked party membership; equipment depends on
        // the agent's check alone.
        canApply = w.type == ACCOUNT_TEMPLATE_TYPE_SKILL ? TemplatesSkillsCanApply(player, w.skill, nullptr) && !PartyCliIsMembershipLocked() : TemplatesEquipmentCanApply(player, w.equip, nullptr, nullptr);
    }
    wchar_t name[TEMPLATES_NAME_CHARS];
    EnableChild(w, TEMPLATES_CODE_CHILD_APPLY, decoded && canApply);
    EnableChild(w, TEMPLATES_CODE_CHILD_SAVE, decoded);
    EnableChild(w, TEMPLATES_CODE_CHILD_CHAT, decoded && !NameBox(w, name).empty());
    // The button handlers read the records directly, so nothing of an earlier template or of a
    // half-finished decode may stay in them. This comes after the Apply check, which still needs
    // the records.
    if (!decoded) {
        w.skill = {};
        w.equip = {};
    }
}

// Brings the summary in line with the window's record. The caption is set here for agent windows
// only; for the others ReadCodeBox sets it, because it depends on the text typed.
void RefreshSummary (CodeWindow & w) {
    const FrameId summary = Child(w, TEMPLATES_CODE_CHILD_SUMMARY);
    if (!summary)
        return;
    if (w.agent) {
        TArray<wchar_t> caption;
        TextEncodeFormatTo(&caption, w.type == ACCOUNT_TEMPLATE_TYPE_SKILL ? TEXT_CAPTION_SKILL : TEXT_CAPTION_EQUIP, TEXT_PARAM_CODED_FIRST, w.agentName.Count() ? w.agentName.Ptr() : TextEncode(TEMPLATES_TEXT_NONE), 0);
        FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_SET_CAPTION, caption.Ptr(), nullptr);
    }
    if (w.valid && w.type == ACCOUNT_TEMPLATE_TYPE_SKILL)
        FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_SET_SKILL, &w.skill, nullptr);
    else if (w.valid)
        FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_SET_EQUIP, &w.equip, nullptr);
    else
        FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_SET_TEMPLATE, nullptr, nullptr);
    // Layout stacks the rows from the summary's measured height, so new summary contents can move
    // the whole window and not just the summary.
    FrameInvalidate(w.frame);
}

// Goes from record to text, the reverse of ReadCodeBox. It does nothing until valid is set, which
// is why an equipment window can call it on creation and keep an empty code box until the template
// arrives.
void ShowCode (CodeWindow & w) {
    if (!w.valid)
        return;
    TArray<wchar_t> code;
    if (w.type == ACCOUNT_TEMPLATE_TYPE_SKILL)
        AccountTemplateEncodeSkill(w.skill, &code);
    else
        AccountTemplateEncodeEquip(w.equip, &code);
    if (const FrameId box = Child(w, TEMPLATES_CODE_CHILD_CODE))
        CtlEditSetText(box, code.Ptr());
    // Only the build of the controlled agent proposes a name; a hero's leaves the name box alone.
    // The text is not ready here: it comes back as FRAME_MSG_DECODED_TEXT under the tag given.
    if (w.agent && w.agent == CharCliAgentGetControlled()) {
        TArray<wchar_t> proposed;
        TextEncodeFormatTo(&proposed, w.type == ACCOUNT_TEMPLATE_TYPE_SKILL ? TEXT_PROPOSED_SKILL : TEXT_PROPOSED_EQUIP, TEXT_PARAM_CODED_FIRST, w.agentName.Count() ? w.agentName.Ptr() : TextEncode(TEMPLATES_TEXT_NONE), 0);
        FrameDecodeText(w.frame, proposed.Ptr(), DECODE_PROPOSED_NAME);
    }
    UpdateButtons(w, true);
}

// Goes from text to record, then updates buttons and summary. It also runs when only the name or
// the party lock changed, since the buttons depend on those too.
void ReadCodeBox (CodeWindow & w) {
    wchar_t text[CODE_BOX_CHARS];
    // Without a code box the text stays empty and is treated like an empty box.
    text[0] = 0;
    if (const FrameId box = Child(w, TEMPLATES_CODE_CHILD_CODE))
        CtlEditGetText(box, CODE_BOX_CHARS, text);
    unsigned error = ACCOUNT_TEMPLATE_ERROR_NONE;
    const bool decoded = w.type == ACCOUNT_TEMPLATE_TYPE_SKILL ? AccountTemplateDecodeSkill(text, &w.skill, &error) : AccountTemplateDecodeEquip(text, &w.equip, &error);
    // Must come before RefreshSummary: on a failed decode this call clears the records.
    UpdateButtons(w, decoded);
    // A code that does not decode leaves the records zeroed: the summary
    // shows no template, and a code typed or pasted in says it is not
    // valid.
    w.valid = decoded;
    RefreshSummary(w);
    // An empty box is no mistake and gets no caption, just as a good code does. Text such as
    // "garbage" gets the invalid code caption.
    if (!w.agent)
        if (const FrameId summary = Child(w, TEMPLATES_CODE_CHILD_SUMMARY))
            FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_SET_CAPTION, decoded || !text[0] ? nullptr : const_cast<wchar_t *>(TextEncode(TEMPLATES_TEXT_INVALID_CODE)), nullptr);
}

// Broadcasts the template as "[name;code]" for the chat. It gives up silently when the record does
// not pass its validity check.
void PasteIntoChat (CodeWindow & w) {
    TArray<wchar_t> code;
    if (w.type == ACCOUNT_TEMPLATE_TYPE_SKILL) {
        // Skills are normalised on a copy, so the window and Save keep the ids as decoded. Skill
        // 97, for example, goes into the link as 108 but is still saved as 97.
        AccountTemplateDataSkill copy = w.skill;
        for (uint32_t & skill : copy.skill)
            skill = TemplatesNormalizeSkill(skill);
        if (!AccountTemplateSkillIsValid(copy))
            return;
        AccountTemplateEncodeSkill(copy, &code);
    } else {
        if (!AccountTemplateEquipIsValid(w.equip))
            return;
        AccountTemplateEncodeEquip(w.equip, &code);
    }
    wchar_t name[TEMPLATES_NAME_CHARS];
    NameBox(w, name);
    // ";" and "]" would end the link's name early: they are left out.
    wchar_t clean[TEMPLATES_NAME_CHARS];
    unsigned n = 0;
    // The bound on n keeps one place for the terminator. The name "My;build]" comes out as
    // "Mybuild".
    for (const wchar_t * c = name; *c && n + 1 < TEMPLATES_NAME_CHARS; ++c)
        if (*c != L';' && *c != L']')
            clean[n++] = *c;
    clean[n] = 0;
    // The 4 covers "[", ";", "]" and the terminator. The size given to swprintf is in characters,
    // not bytes.
    wchar_t link[TEMPLATES_NAME_CHARS + ACCOUNT_TEMPLATE_CODE_CHARS + 4];
    std::swprintf(link, sizeof(link) / sizeof(link[0]), L"[%ls;%ls]", clean, code.Ptr());
    FrameBroadcast(UI_MSG_CHAT_INSERT_TEXT, link, nullptr);
}

FrameId Button (FrameId parent, int32_t id, uint32_t text) {
    return FrameCreate(parent, 0, id, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(text)), nullptr);
}

// Starts at y = height and works towards 0: summary, name row, code row, buttons. With a height of
// 300 and a summary 100 high, they land at y = 200, 168, 136 and 104, each step below the summary
// being 32.
void Layout (CodeWindow & w, float width, float height) {
    float y = height;
    MathVec2 size = {};
    if (const FrameId summary = Child(w, TEMPLATES_CODE_CHILD_SUMMARY)) {
        FrameMeasure(&size, summary, { width, 0 });
        y -= size.y;
        FrameSetRect(summary, { std::max(0.0f, (width - size.x) / 2), y }, size);
    }
    const float line = 16, gap = line / 2;
    static const int32_t s_rows[2][2] = { { TEMPLATES_CODE_CHILD_NAME_LABEL, TEMPLATES_CODE_CHILD_NAME }, { TEMPLATES_CODE_CHILD_CODE_LABEL, TEMPLATES_CODE_CHILD_CODE } };
    for (const auto & row : s_rows) {
        y -= gap + line + 8;
        // The box keeps its fixed width at the right edge and the label gets what is left. At a
        // width of 500 the label is 192 wide and the box starts at 200; in a narrow window the
        // label shrinks to 0.
        if (const FrameId label = Child(w, row[0]))
            FrameSetRect(label, { 0, y }, { std::max(0.0f, width - BOX_WIDTH - gap), line + 8 });
        if (const FrameId box = Child(w, row[1]))
            FrameSetRect(box, { width - BOX_WIDTH, y }, { BOX_WIDTH, line + 8 });
    }
    y -= gap + 24;
    float x = width;
    // Placed from the right edge leftwards, so Close is rightmost. Four buttons of the minimum
    // width in a window 500 wide start at x = 400, 292, 184 and 76. A missing button leaves no
    // hole.
    for (int32_t id : { TEMPLATES_CODE_CHILD_CLOSE, TEMPLATES_CODE_CHILD_SAVE, TEMPLATES_CODE_CHILD_APPLY, TEMPLATES_CODE_CHILD_CHAT }) {
        const FrameId b = Child(w, id);
        if (!b)
            continue;
        MathVec2 bs = {};
        FrameMeasure(&bs, b, { width, 24 });
        const float bw = std::max(BUTTON_MIN_WIDTH, bs.x);
        x -= bw;
        FrameSetRect(b, { x, y }, { bw, 24 });
        x -= gap;
    }
}

} // namespace

int32_t TemplatesCodeProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    CodeWindow * w = static_cast<CodeWindow *>(*hdr.param);
    // Before creation and after destruction there is no record. Sending those messages to the
    // default here lets the cases below use w without a test.
    if (!w && hdr.msgId != FRAME_MSG_CREATE)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            // The create message carries the address of the create parameter.
            const auto * param = msg ? static_cast<const UiMsgTemplatesOpenCode *>(*static_cast<void **>(msg)) : nullptr;
            // Placement new on allocated memory, so FRAME_MSG_DESTROY has to run the destructor
            // and FREE separately. The record is stored before the parameter is checked, so a
            // window without a type is released the same way.
            w = new (ALLOCZERO(sizeof(CodeWindow))) CodeWindow();
            w->frame = hdr.frameId;
            *hdr.param = w;
            if (!param || param->type >= ACCOUNT_TEMPLATE_TYPES) {
                LogMsg(1, "Templates: a code window without a template type");
                break;
            }
            w->type = param->type;
            w->agent = param->agentId;
            // The length includes the terminator, because agentName.Ptr() is later used as a
            // terminated string.
            if (w->agent)
                if (const wchar_t * name = CharCliAgentGetName(w->agent); name && *name)
                    w->agentName.ArrayAssign(name, StrLen(name) + 1);
            // The children have to exist before ShowCode, ReadCodeBox and RefreshSummary run
            // below, as those find them by id and skip the ones they don't find.
            Button(hdr.frameId, TEMPLATES_CODE_CHILD_CLOSE, TEXT_CLOSE);
            Button(hdr.frameId, TEMPLATES_CODE_CHILD_APPLY, TEXT_APPLY);
            Button(hdr.frameId, TEMPLATES_CODE_CHILD_SAVE, TEXT_SAVE);
            Button(hdr.frameId, TEMPLATES_CODE_CHILD_CHAT, TEXT_CHAT);
            FrameCreate(hdr.frameId, 0, TEMPLATES_CODE_CHILD_NAME_LABEL, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_NAME_LABEL)), nullptr);
            FrameCreate(hdr.frameId, 0, TEMPLATES_CODE_CHILD_NAME, UiCtlEditProc, nullptr, nullptr);
            FrameCreate(hdr.frameId, 0, TEMPLATES_CODE_CHILD_CODE_LABEL, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_CODE_LABEL)), nullptr);
            FrameCreate(hdr.frameId, 0, TEMPLATES_CODE_CHILD_CODE, UiCtlEditProc, nullptr, nullptr);
            const FrameId summary = FrameCreate(hdr.frameId, 0, TEMPLATES_CODE_CHILD_SUMMARY, TemplatesSummaryProc, nullptr, nullptr);
            if (summary)
                FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)w->agent), nullptr);
            FrameSubscribe(hdr.frameId, UI_MSG_EQUIP_SPEC_RECEIVED);
            FrameSubscribe(hdr.frameId, UI_MSG_PARTY_LOCK_CHANGED);
            if (w->agent) {
                // Equipment is captured in two steps: the template is cleared here and the record
                // is filled on UI_MSG_EQUIP_SPEC_RECEIVED. Skills are read at once.
                if (w->type == ACCOUNT_TEMPLATE_TYPE_EQUIP) {
                    ItemCliClearEquipTemplate(GmItemGetAgentEquip(w->agent));
                } else {
                    TemplatesSkillsFromAgent(w->agent, &w->skill);
                    w->valid = AccountTemplateSkillIsValid(w->skill);
                    if (!w->valid) {
                        LogMsg(1, "Templates: agent %u's build makes no template", w->agent);
                        w->skill = {};
                    }
                }
                ShowCode(*w);
                // ShowCode returns early for an invalid record, so the buttons are disabled here
                // in that case.
                UpdateButtons(*w, w->valid);
            } else {
                // The name goes in before ReadCodeBox, which looks at the name box to decide on
                // Chat.
                if (param->name && *param->name) {
                    if (summary)
                        FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_SET_NAME, const_cast<wchar_t *>(param->name), nullptr);
                    CtlEditSetText(FrameGetChild(hdr.frameId, TEMPLATES_CODE_CHILD_NAME), param->name);
                }
                if (param->code && param->code->Count())
                    CtlEditSetText(FrameGetChild(hdr.frameId, TEMPLATES_CODE_CHILD_CODE), param->code->Ptr());
                ReadCodeBox(*w);
            }
            RefreshSummary(*w);
            break;
        }
        case FRAME_MSG_DESTROY:
            // Releases what the record's arrays own before its memory goes. Clearing *hdr.param
            // afterwards sends later messages to the default.
            w->~CodeWindow();
            FREE(w);
            *hdr.param = nullptr;
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * n = static_cast<const FrameNotify *>(msg);
            if (!n || w->type >= ACCOUNT_TEMPLATE_TYPES)
                break;
            switch (n->childId) {
                case TEMPLATES_CODE_CHILD_CLOSE:
                    // Destroying the frame frees w as well, so nothing may use w after this call.
                    if (n->notifyId == CTL_BTN_NOTIFY_CLICK)
                        FrameDestroy(hdr.frameId);
                    return 0;
                case TEMPLATES_CODE_CHILD_APPLY:
                    // Applies to the agent controlled at the time of the click, which need not be
                    // the agent the window was opened for.
                    if (n->notifyId == CTL_BTN_NOTIFY_CLICK) {
                        if (w->type == ACCOUNT_TEMPLATE_TYPE_SKILL)
                            TemplatesSkillsApply(CharCliAgentGetControlled(), w->skill);
                        else
                            TemplatesEquipmentApply(CharCliAgentGetControlled(), w->equip);
                    }
                    return 0;
                case TEMPLATES_CODE_CHILD_SAVE:
                    if (n->notifyId == CTL_BTN_NOTIFY_CLICK) {
                        // Only the record of the window's type is copied; the other one and
                        // agentId stay zero.
                        UiMsgTemplatesOpenSave open = {};
                        open.type = w->type;
                        if (w->type == ACCOUNT_TEMPLATE_TYPE_SKILL)
                            open.skill = w->skill;
                        else
                            open.equip = w->equip;
                        FrameBroadcast(UI_MSG_TEMPLATES_OPEN_SAVE, &open, nullptr);
                    }
                    return 0;
                case TEMPLATES_CODE_CHILD_CHAT:
                    if (n->notifyId == CTL_BTN_NOTIFY_CLICK)
                        PasteIntoChat(*w);
                    return 0;
                case TEMPLATES_CODE_CHILD_CODE:
                case TEMPLATES_CODE_CHILD_NAME:
                    if (n->notifyId == CTL_EDIT_NOTIFY_CHANGED)
                        ReadCodeBox(*w);
                    return 0;
            }
            break;
        }
        case FRAME_MSG_DECODED_TEXT:
            if (const auto * d = static_cast<const FrameMsgDecodedText *>(msg); d && d->code == DECODE_PROPOSED_NAME && d->text)
                if (const FrameId box = FrameGetChild(hdr.frameId, TEMPLATES_CODE_CHILD_NAME))
                    CtlEditSetText(box, d->text);
            return 0;
        case UI_MSG_EQUIP_SPEC_RECEIVED:
            // Takes the first template that arrives for the agent's own inventory. Once valid is
            // set, later ones no longer replace it. The capture stands last in the chain, so the
            // record is written only after the other conditions hold.
            if (msg && !w->valid && w->agent && w->type == ACCOUNT_TEMPLATE_TYPE_EQUIP && *static_cast<const uint32_t *>(msg) == GmItemGetAgentEquip(w->agent) && TemplatesEquipmentFromInventory(GmItemGetAgentEquip(w->agent), &w->equip)) {
                w->valid = true;
                ShowCode(*w);
                RefreshSummary(*w);
            }
            return 0;
        case UI_MSG_PARTY_LOCK_CHANGED:
            // The lock affects whether a skill template can be applied, and reading the box again
            // works the buttons out anew.
            if (w->type < ACCOUNT_TEMPLATE_TYPES)
                ReadCodeBox(*w);
            return 0;
        case FRAME_MSG_LAYOUT:
            if (const auto * l = static_cast<const FrameMsgLayout *>(msg))
                Layout(*w, l->width, l->height);
            return 0;
    }
    return FrameDefProc(hdr, msg, result);
}
