// The skill placement dialog: the skill just gained, the eight bar slots
// to put it in, and the answer to the server (-1 declines).
#include "zq/ui/game/gmskoffer.h"

#include "base/rtl/err.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charskill.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/controls/skillctl.h"
#include "zq/ui/game/controls/skilllist.h"
#include "zq/ui/game/gmtipskill.h"

#include <cstdio>
#include <new>

namespace {

// Asks the player which skill bar slot a new skill should take and sends that slot to the server.
// Creation allocates a Place, keeps it in the frame's param and builds the children; destroy frees
// it. A mouse press on a slot icon comes back as a child notification and goes to Pick, which
// records the slot and enables Equip. Equip sends the slot and destroys the dialog, while Cancel
// closes it and leaves the -1 to the close query. Bar changes of the controlled agent refill the
// icons meanwhile.
constexpr uint32_t TEXT_TITLE = 870;
constexpr unsigned SLOTS = CHAR_SKILL_BAR_SLOTS;
constexpr float ICON_SIZE = 48;
constexpr float ICON_GAP = 4;

struct Place {
    FrameId frame;
    // Slot index from 0, or -1 until the first pick; Equip sends nothing while it is -1.
    int32_t chosen;
    uint32_t skillId;
};

struct Texts {
    uint32_t learned, noRoom, equip, cancel;
};
const Texts s_owned = { 871, 872, 874, 875 };
const Texts s_notOwned = { 56176, 56177, 56175, 24 };

FrameId Text (FrameId parent, int32_t id, const wchar_t name[], uint32_t textId) {
    return FrameCreate(parent, 0, id, CtlTextProc, const_cast<wchar_t *>(TextEncode(textId)), name);
}

void RegisterForm (FrameId dialog, const wchar_t name[], bool owned) {
    FrameFormControl controls[SLOTS + 8];
    unsigned n = 0;
    // Eight slots give 8 * 52 + 16 = 432: the icons start at x 8 and step by 52, so the last
    // covers 372 to 420.
    const uint32_t width = SLOTS * (uint32_t)(ICON_SIZE + ICON_GAP) + 16;
    controls[n++] = { GM_SKILL_PLACE_CHILD_TITLE, 8, 8, width - 16, 20, FRAME_FORM_T | FRAME_FORM_L, 0, 0 };
    controls[n++] = { GM_SKILL_PLACE_CHILD_LEARNED, 8, 32, width - 16, 20, FRAME_FORM_T | FRAME_FORM_L, 0, 0 };
    controls[n++] = { GM_SKILL_PLACE_CHILD_INFO, 8, 56, width - 16, 150, FRAME_FORM_T | FRAME_FORM_L, 0, 0 };
    controls[n++] = { GM_SKILL_PLACE_CHILD_NO_ROOM, 8, 210, width - 16, 20, FRAME_FORM_T | FRAME_FORM_L, 0, 0 };
    if (owned)
        controls[n++] = { GM_SKILL_PLACE_CHILD_LATER, 8, 234, width - 16, 20, FRAME_FORM_T | FRAME_FORM_L, 0, 0 };
    controls[n++] = { GM_SKILL_PLACE_CHILD_BORDER, 6, 258, width - 12, (uint32_t)ICON_SIZE + 4, FRAME_FORM_T | FRAME_FORM_L, 0, 0 };
    for (unsigned k = 0; k < SLOTS; ++k)
        controls[n++] = { GM_SKILL_PLACE_CHILD_SLOT_FIRST + k, (int32_t)(8 + k * (ICON_SIZE + ICON_GAP)), 260, (uint32_t)ICON_SIZE, (uint32_t)ICON_SIZE, FRAME_FORM_T | FRAME_FORM_L, 0, 0 };
    FrameRegisterForm(dialog, name, { width, 380 }, n, controls);
}

// Rereads the whole bar. The skill goes out as a message to each slot, so GmSkillPlaceSlotProc
// renews the tooltip together with the image; an id of 0 clears the tooltip.
void FillSlots (FrameId dialog) {
    const unsigned agent = CharCliAgentGetControlled();
    for (unsigned k = 0; k < SLOTS; ++k) {
        uint32_t skill = 0, copy = 0;
        CharCliSkillGetHotKeyState(agent, k, &skill, &copy);
        FrameSendMessage(FrameGetChild(dialog, GM_SKILL_PLACE_CHILD_SLOT_FIRST + (int32_t)k), GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, (void *)(uintptr_t)skill, nullptr);
    }
}

void Create (Place & p, const GmSkillPlaceCreate & c) {
    const bool owned = c.owned != 0;
    const Texts & t = owned ? s_owned : s_notOwned;
    const FrameId title = Text(p.frame, GM_SKILL_PLACE_CHILD_TITLE, L"TxtTitle", TEXT_TITLE);
    FrameSetTextStyle(title, 8);
    Text(p.frame, GM_SKILL_PLACE_CHILD_LEARNED, L"TxtLearned", t.learned);
    const FrameId info = FrameCreate(p.frame, 0, GM_SKILL_PLACE_CHILD_INFO, GmCtlSkillCardProc, nullptr, L"SkillInfo");
    FrameAddClass(info, UiCtlBackgroundProc, 2);
    FrameSendMessage(info, GM_CTL_SKILL_CARD_MSG_SET_AGENT, (void *)(uintptr_t)CharCliAgentGetControlled(), nullptr);
    FrameSendMessage(info, GM_CTL_SKILL_CARD_MSG_SET_SKILL, (void *)(uintptr_t)p.skillId, nullptr);
    Text(p.frame, GM_SKILL_PLACE_CHILD_NO_ROOM, L"TxtNoRoom", t.noRoom);
    if (owned)
        Text(p.frame, GM_SKILL_PLACE_CHILD_LATER, L"TxtLater", 873);
    const FrameId equip = FrameCreate(p.frame, 0x24000 | FRAME_STYLE_DISABLED, GM_SKILL_PLACE_CHILD_EQUIP, UiCtlBtnProc, nullptr, L"BtnEquip");
    FrameSetTitle(equip, TextEncode(t.equip));
    FrameEnable(equip, 0);
    const FrameId cancel = FrameCreate(p.frame, 0x20000, GM_SKILL_PLACE_CHILD_CANCEL, UiCtlBtnProc, nullptr, L"BtnCancel");
    FrameSetTitle(cancel, TextEncode(t.cancel));
    const FrameId border = FrameCreate(p.frame, 0, GM_SKILL_PLACE_CHILD_BORDER, UiCtlBackgroundProc, nullptr, L"IconBorder");
    FrameSetMouseFlags(border, 0, 0xffffffff);
    // Stays hidden until Pick has a slot to place it by; it has no row in the form.
    const FrameId icon = FrameCreate(p.frame, FRAME_STYLE_HIDDEN, GM_SKILL_PLACE_CHILD_NEW_ICON, GmCtlSkillImageProc, nullptr, nullptr);
    FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, (void *)(uintptr_t)p.skillId, nullptr);
    for (unsigned k = 0; k < SLOTS; ++k) {
        wchar_t name[16];
        std::swprintf(name, 16, L"SkillIcon%u", k + 1);
        FrameCreate(p.frame, 0, GM_SKILL_PLACE_CHILD_SLOT_FIRST + (int32_t)k, GmSkillPlaceSlotProc, nullptr, name);
    }
    const wchar_t * form = owned ? L"GmSkillPlace" : L"GmSkillPlace-NotOwned";
    RegisterForm(p.frame, form, owned);
    FrameApplyForm(p.frame, form);
    FrameAddClass(p.frame, CtlDefDlgProc, 0);
    FillSlots(p.frame);
    FrameSubscribe(p.frame, UI_MSG_SKILL_BAR_CHANGED);
}

// Moves the choice to another slot: marks its icon, shows the new skill's icon next to it, unmarks
// the previous slot and enables Equip. p.chosen changes last because the unmarking still needs the
// old value.
void Pick (Place & p, int32_t iconId) {
    const int32_t slot = iconId - GM_SKILL_PLACE_CHILD_SLOT_FIRST;
    // Without this return a second press on slot 3 would mark its icon and then unmark it again as
    // the previous choice.
    if (slot == p.chosen)
        return;
    const FrameId icon = FrameGetChild(p.frame, iconId);
    FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SHOW_MARK_5, (void *)(uintptr_t)1, nullptr);
    MathVec2 pos = {}, size = {};
    FrameGetRects(icon, &pos, &size, nullptr, nullptr);
    const FrameId fresh = FrameGetChild(p.frame, GM_SKILL_PLACE_CHILD_NEW_ICON);
    // Same size as the slot icon, with a gap of 2: a slot at y 260 and 48 high puts the new icon
    // at 260 - 2 - 48 = 210.
    FrameSetRect(fresh, { pos.x, pos.y - 2 - size.y }, size);
    FrameShow(fresh, 1);
    if (p.chosen >= 0)
        FrameSendMessage(FrameGetChild(p.frame, GM_SKILL_PLACE_CHILD_SLOT_FIRST + p.chosen), GM_CTL_SKILL_IMAGE_MSG_SHOW_MARK_5, nullptr, nullptr);
    FrameEnable(FrameGetChild(p.frame, GM_SKILL_PLACE_CHILD_EQUIP), 1);
    p.chosen = slot;
}

} // namespace

int32_t GmSkillPlaceGetChosenSlot (FrameId dialog) {
    // Stays -1 if the dialog has no instance to answer, the same value as no slot chosen.
    int32_t slot = -1;
    FrameSendMessage(dialog, FRAME_MSG_EX, nullptr, &slot);
    return slot;
}

int32_t GmSkillPlaceProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Place * p = hdr.param ? static_cast<Place *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!p);
            // msg points to the pointer to the create data. With no data the zeroed one below
            // stands in, which means skill 0 and the not-owned texts.
            const auto * create = msg ? static_cast<const GmSkillPlaceCreate *>(*static_cast<void **>(msg)) : nullptr;
            const GmSkillPlaceCreate none = {};
            const GmSkillPlaceCreate & c = create ? *create : none;
            // An id at or past the skill list's limit becomes 0 before any control sees it.
            p = new (ALLOC(sizeof(Place))) Place{ hdr.frameId, -1, c.skillId < SKILL_LIST_ENTRY_ID_LIMIT ? c.skillId : 0 };
            *hdr.param = p;
            Create(*p, c);
            break;
        }
        case FRAME_MSG_DESTROY:
            if (p) {
                // Only the memory is released and no destructor runs, so Place must keep to plain
                // members.
                FREE(p);
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_CLOSE_QUERY:
            // Sent here and not in the Cancel branch, so that any close that raises this query
            // declines the skill.
            CharCliSendSkillPlace(-1);
            break;
        case FRAME_MSG_EX:
            if (p && result)
                *static_cast<int32_t *>(result) = p->chosen;
            return 1;
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * n = static_cast<const FrameNotify *>(msg);
            if (!p)
                break;
            if (n->childId >= GM_SKILL_PLACE_CHILD_SLOT_FIRST && n->childId < GM_SKILL_PLACE_CHILD_SLOT_FIRST + (int32_t)SLOTS && n->notifyId == FRAME_NOTIFY_MOUSE_DOWN) {
                Pick(*p, n->childId);
            } else if (n->childId == GM_SKILL_PLACE_CHILD_EQUIP && n->notifyId == FRAME_NOTIFY_EX && p->chosen >= 0) {
                CharCliSendSkillPlace(p->chosen);
                // The frame is gone after this, so the branch returns instead of passing the
                // message on to FrameDefProc.
                FrameDestroy(hdr.frameId);
                return 0;
            } else if (n->childId == GM_SKILL_PLACE_CHILD_CANCEL && n->notifyId == FRAME_NOTIFY_EX) {
                FrameClose(hdr.frameId);
                return 0;
            }
            break;
        }
        case UI_MSG_SKILL_BAR_CHANGED:
            // The message begins with an agent id; changes to other agents' bars are ignored.
            if (p && msg && *static_cast<const uint32_t *>(msg) == CharCliAgentGetControlled())
                FillSlots(hdr.frameId);
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// A skill image with hover and tooltip behaviour added: the class query names GmCtlSkillImageProc
// as the base, and the messages handled here still go on to FrameDefProc.
int32_t GmSkillPlaceSlotProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = GmCtlSkillImageProc;
            break;
        case FRAME_MSG_CREATE:
            FrameSetTooltipPlacement(hdr.frameId, 12, 3, { -4, -4 });
            break;
        case FRAME_MSG_MOUSE_OVER:
            FrameSetLayer(hdr.frameId, FrameIsMouseOver(hdr.frameId) ? 1 : 0);
            FrameInvalidate(hdr.frameId);
            break;
        case FRAME_MSG_UPDATE_CONTENT:
            if (FrameIsMouseOver(hdr.frameId)) {
                auto * u = static_cast<FrameMsgUpdateContent *>(msg);
                // A tenth on each side: a 48 wide icon grows by 4.8 left and right to 57.6, more
                // than the gap of 4 to the next icon, which is why the hovered one changes layer.
                const float dx = u->width / 10, dy = u->height / 10;
                u->rect = { u->rect.x0 - dx, u->rect.y0 - dy, u->rect.x1 + dx, u->rect.y1 + dy };
            }
            break;
        case GM_CTL_SKILL_IMAGE_MSG_SET_SKILL: {
            // The id travels in the pointer value itself, so msg must not be dereferenced.
            const uint32_t skill = (uint32_t)(uintptr_t)msg;
            if (skill) {
                TipSkillMsgCreate tip = { skill, 0, TIP_SKILL_POWER_AGENT, CharCliAgentGetControlled(), 0 };
                FrameSetTooltip(hdr.frameId, 0, GmTipSkillProc, &tip, sizeof(tip));
            } else {
                FrameClearTooltip(hdr.frameId);
            }
            break;
        }
    }
    return FrameDefProc(hdr, msg, result);
}
