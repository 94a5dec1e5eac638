// The skill tome dialog: the account's unlocked skills of the tome's
// profession and kind, those the character owns marked; learning one uses
// the tome.
#include "zq/ui/game/gmskoffer.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/account/cli/accountcli.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charskill.h"
#include "zq/const/const.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/controls/skilllist.h"

#include <new>

namespace {

// Lists the skills a tome can teach and spends the tome on the selected one. A valid create
// request yields a Tome kept in the frame's param; Create builds the controls, fills the list and
// subscribes to the messages that affect it. Fill rebuilds the list from the account's unlock
// bits, and RefreshLearn sets the Learn button from the selection, which the list control itself
// holds. Learn sends the item and skill ids and destroys the dialog, which also closes when the
// tome leaves the bag or the character no longer has its profession.
constexpr uint32_t TEXT_LEARN = 58763;
constexpr uint32_t TEXT_CANCEL = 24;
constexpr uint32_t TEXT_HINT = 58764;
constexpr uint32_t TEXT_ELITE = 58898;
constexpr uint32_t TEXT_NORMAL = 58899;
constexpr uint32_t BUTTON_STYLE = 0x20100;
constexpr float BUTTON_MIN_WIDTH = 100;
constexpr float TEXT_HEIGHT = 16;
// As a 32-bit pattern this is 0xFFFFFFFD, all bits set except the one of value 2.
constexpr int32_t OWNER_FLAGS = -3;
constexpr uint32_t PREF_TYPE = 2;

struct Tome {
    FrameId frame;
    uint32_t itemId;
    uint32_t profession;
    uint32_t elite;
};

FrameId Skills (FrameId dialog) {
    return FrameGetChild(dialog, GM_SKILL_TOME_CHILD_SKILLS);
}

SkillListEntry Selected (FrameId dialog) {
    SkillListEntry e = {};
    FrameSendMessage(Skills(dialog), GM_CTL_SKILL_LIST_MSG_GET_SELECTED, nullptr, &e);
    return e;
}

void RefreshLearn (FrameId dialog) {
    const SkillListEntry e = Selected(dialog);
    // Skill 0 means no selection, and an entry with flag 2 set cannot be learned. The click
    // handler repeats this test, and the two must agree.
    FrameEnable(FrameGetChild(dialog, GM_SKILL_TOME_CHILD_LEARN), e.skillId && !(e.flags & 2));
}

void Fill (const Tome & t) {
    const FrameId list = Skills(t.frame);
    // Read before the clear, which would lose the selection.
    const uint32_t remembered = Selected(t.frame).skillId;
    FrameSendMessage(list, GM_CTL_SKILL_LIST_MSG_CLEAR, nullptr, nullptr);
    if (const AccountUnlockedSkills * unlocked = AccountCliGetUnlockedSkills()) {
        // The bits are the account's: only ids of the skill table count.
        const unsigned bits = unlocked->count * 32;
        if (bits > SKILLS)
            for (unsigned id = SKILLS; id < bits; ++id)
                if (unlocked->Has(id)) {
                    LogMsg(2, "SkillTome: unlocked skill %u past the table ignored", id);
                    break;
                }
        // Id 0 stands for no skill and is skipped. Both limits matter: SKILLS bounds the table
        // lookup, bits the unlock words.
        for (unsigned id = 1; id < SKILLS && id < bits; ++id) {
            if (!unlocked->Has(id))
                continue;
            const SkillData & row = ConstSkillGetData(id);
            if (row.Profession() != t.profession || row.IsElite() != (t.elite != 0))
                continue;
            SkillListEntry e = { id, CharCliSkillGetOwnedCopies(id) ? GM_SKILL_OFFER_OWNED : 0u };
            FrameSendMessage(list, GM_CTL_SKILL_LIST_MSG_ADD, &e, nullptr);
        }
    }
    if (remembered)
        FrameSendMessage(list, GM_CTL_SKILL_LIST_MSG_SELECT, (void *)(uintptr_t)remembered, nullptr);
    // Done last, since the remembered skill may have dropped out of the list and the button has to
    // follow what is selected now.
    RefreshLearn(t.frame);
}

// Works from the bottom up: both buttons, then the hint text, then the list in what remains of m.
// The buttons are placed in a copy, so m loses just the height of the taller one.
void Layout (FrameId frame, const FrameMsgLayout & l) {
    MathRect m = { 0, 0, l.width, l.height };
    MathRect bottom = m;
    FrameMarginsParams cancel = { 4, BUTTON_MIN_WIDTH, 0, 0, 0, 0, 0 }, learn = cancel;
    FrameMarginsPlace(FrameGetChild(frame, GM_SKILL_TOME_CHILD_CANCEL), 0x89, &bottom, &cancel);
    FrameMarginsPlace(FrameGetChild(frame, GM_SKILL_TOME_CHILD_LEARN), 0x89, &bottom, &learn);
    FrameMarginsConsume(cancel.outHeight > learn.outHeight ? cancel.outHeight : learn.outHeight, FRAME_MARGINS_BOTTOM, &m);
    FrameMarginsPlace(FrameGetChild(frame, GM_SKILL_TOME_CHILD_TEXT), 0x130, &m, nullptr);
    // Leaves 16 / 2 = 8 units above and below the list.
    FrameMarginsConsume(TEXT_HEIGHT / 2, FRAME_MARGINS_TOP | FRAME_MARGINS_BOTTOM, &m);
    FrameMarginsPlace(Skills(frame), 0x60, &m, nullptr);
}

// On refusal returns false before anything is allocated or created, and leaves *out alone.
bool Create (FrameId frame, const GmSkillTomeCreate * c, Tome ** out) {
    // The tome's profession is item data: one past the table closes the dialog.
    if (!c || !c->itemId || c->profession >= CONST_PROFESSIONS) {
        LogMsg(2, "SkillTome: tome %u of profession %u refused", c ? c->itemId : 0, c ? c->profession : 0);
        return false;
    }
    Tome * t = new (ALLOC(sizeof(Tome))) Tome{ frame, c->itemId, c->profession, c->elite };
    *out = t;
    const FrameId learn = FrameCreate(frame, BUTTON_STYLE, GM_SKILL_TOME_CHILD_LEARN, UiCtlBtnProc, nullptr, nullptr);
    CtlBtnSetCodedText(learn, TextEncode(TEXT_LEARN));
    const FrameId cancel = FrameCreate(frame, BUTTON_STYLE, GM_SKILL_TOME_CHILD_CANCEL, UiCtlBtnProc, nullptr, nullptr);
    CtlBtnSetCodedText(cancel, TextEncode(TEXT_CANCEL));
    const FrameId list = FrameCreate(frame, 0, GM_SKILL_TOME_CHILD_SKILLS, GmCtlSkillListProc, nullptr, nullptr);
    const FrameId text = FrameCreate(frame, 0x100, GM_SKILL_TOME_CHILD_TEXT, CtlTextMlProc, nullptr, nullptr);
    CtlTextMlSetCodedText(text, TextEncode(TEXT_HINT));
    FrameSendMessage(list, GM_CTL_SKILL_LIST_MSG_SET_FLAGS, (void *)(intptr_t)OWNER_FLAGS, nullptr);
    FrameSendMessage(list, GM_CTL_SKILL_LIST_MSG_SET_AGENT, (void *)(uintptr_t)CharCliAgentGetControlled(), nullptr);
    FrameSendMessage(list, GM_CTL_SKILL_LIST_MSG_SET_PREF_TYPE, (void *)(uintptr_t)PREF_TYPE, nullptr);
    const wchar_t * status = TextEncodeFormat(t->elite ? TEXT_ELITE : TEXT_NORMAL, 10, TextEncode(ConstCharGetProfessionName(t->profession)), 0);
    FrameSendMessage(list, GM_CTL_SKILL_LIST_MSG_SET_STATUS, const_cast<wchar_t *>(status), nullptr);
    Fill(*t);
    // Each of these ids has a case in GmSkillTomeProc; a new one needs both.
    for (uint32_t id : { UI_MSG_AGENT_PROFESSIONS_CHANGED, UI_MSG_SKILL_INVENTORY_CHANGED, UI_MSG_SKILL_DROPPED, UI_MSG_SKILLS_REPLACED, UI_MSG_ACCOUNT_UNLOCK_ADDED, UI_MSG_ACCOUNT_UNLOCKS_CHANGED, UI_MSG_ITEM_REMOVED_FROM_BAG })
        FrameSubscribe(frame, id);
    return true;
}

} // namespace

int32_t GmSkillTomeProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Tome * t = hdr.param ? static_cast<Tome *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!t);
            const auto * create = msg ? static_cast<const GmSkillTomeCreate *>(*static_cast<void **>(msg)) : nullptr;
            // The param is set only on success and after Create returns, so a message arriving
            // during creation sees a null t; the branches that use t check for it.
            if (Create(hdr.frameId, create, &t))
                *hdr.param = t;
            break;
        }
        case FRAME_MSG_CREATED:
            // A refused tome leaves no instance: the dialog closes at once.
            if (!t) {
                FrameDestroy(hdr.frameId);
                return 0;
            }
            break;
        case FRAME_MSG_DESTROY:
            if (t) {
                // No destructor runs, so Tome must keep to plain members.
                FREE(t);
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * n = static_cast<const FrameNotify *>(msg);
            if (t && n->childId == GM_SKILL_TOME_CHILD_LEARN && n->notifyId == FRAME_NOTIFY_EX) {
                // Read at the click, so the id sent is the current selection. With nothing to
                // learn the dialog stays open, and the click still counts as handled.
                const SkillListEntry e = Selected(hdr.frameId);
                if (e.skillId && !(e.flags & 2)) {
                    // Sent before the destroy, as it still reads t.
                    ItemCliUseTome(t->itemId, e.skillId);
                    FrameDestroy(hdr.frameId);
                }
                return 0;
            }
            if (n->childId == GM_SKILL_TOME_CHILD_CANCEL && n->notifyId == FRAME_NOTIFY_EX) {
                FrameDestroy(hdr.frameId);
                return 0;
            }
            if (n->childId == GM_SKILL_TOME_CHILD_SKILLS && n->notifyId == GM_CTL_SKILL_LIST_NOTIFY_SELECTION)
                RefreshLearn(hdr.frameId);
            break;
        }
        case FRAME_MSG_LAYOUT:
            Layout(hdr.frameId, *static_cast<const FrameMsgLayout *>(msg));
            return 1;
        case UI_MSG_AGENT_PROFESSIONS_CHANGED: {
            const auto * m = static_cast<const UiMsgAgentProfessions *>(msg);
            // Closes only when neither profession matches: a tome of profession 5 stays open for
            // 5/2 or 3/5 and closes for 3/2.
            if (t && m->agentId == CharCliAgentGetControlled() && m->primary != t->profession && m->secondary != t->profession) {
                FrameDestroy(hdr.frameId);
                return 0;
            }
            break;
        }
        // These can change which skills are unlocked or owned, so the list is rebuilt whole and
        // the selection restored.
        case UI_MSG_SKILL_INVENTORY_CHANGED:
        case UI_MSG_SKILL_DROPPED:
        case UI_MSG_SKILLS_REPLACED:
        case UI_MSG_ACCOUNT_UNLOCK_ADDED:
        case UI_MSG_ACCOUNT_UNLOCKS_CHANGED:
            if (t)
                Fill(*t);
            break;
        case UI_MSG_ITEM_REMOVED_FROM_BAG: {
            const auto * m = static_cast<const UiMsgItemBagChange *>(msg);
            // Other items leaving the bag do not matter; without its own tome the dialog has
            // nothing to use.
            if (t && m && m->itemId == t->itemId) {
                FrameDestroy(hdr.frameId);
                return 0;
            }
            break;
        }
    }
    return FrameDefProc(hdr, msg, result);
}
