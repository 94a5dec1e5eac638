// The equipment panel of the inventory window: the doll and the nine
// equipment slots of the shown agent (the character or a hero), the cape
// slot by the guild's level, the carried gold and the buttons that open
// the weapon-set and PvP item windows.
#include "zq/ui/game/inventory/inv.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctl.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grtex2d.h"
#include "engine/text/text.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charhero.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uitip.h"
#include "zq/ui/game/gmdoll.h"
#include "zq/ui/game/gmgold.h"
#include "zq/ui/game/gmhud.h"
#include "zq/ui/game/gmitemhelpers.h"
#include "zq/ui/game/templates/templates.h"
#include "zq/ui/ui.h"

#include <cwchar>

namespace {

// Keeps one Panel per frame, stored in the frame's param, and draws the equipment of the agent
// that Panel names. Create builds the children with no agent, so the slots start empty until
// INV_EQUIPMENT_MSG_SHOW_AGENT reaches ShowAgent. From then on item broadcasts go through Refresh
// to UpdateSlot, and guild broadcasts go to CapeRefresh. Nothing here equips an item itself: a
// drop on a slot becomes a broadcast request, and the slot changes only when the item client's own
// broadcast comes back. Button clicks are passed to the parent as notifications.
constexpr unsigned SLOTS = ITEM_EQUIP_SLOTS;
const wchar_t * const s_names[SLOTS] = { L"PrimaryHand", L"SecondaryHand", L"ChestArmor", L"LegArmor", L"Helm", L"Boots", L"Gloves", L"Costume1", L"Costume2" };
// Background picture of each slot while empty, in the same order as s_names: slot 4, Helm, uses
// picture 0. Both tables are indexed by the slot number handed to ItemCliGetEquippedItem, so they
// must be reordered together. A filled slot uses BACKGROUND_HELD whatever its number.
const uint32_t s_empty[SLOTS] = { 6, 7, 1, 3, 0, 5, 2, 14, 9 };
constexpr uint32_t BACKGROUND_HELD = 16;
constexpr int32_t CHILD_BACKGROUND = 0, CHILD_EQUIP_SETS = 1, CHILD_DOLL = 2, CHILD_GOLD = 13, CHILD_PVP = 14;
constexpr int32_t CHILD_VIS_FIRST = 17, CHILD_TEMPLATES = 16;
constexpr uint32_t TEXT_TEMPLATES = 54245;
constexpr uint32_t TEMPLATE_TYPE_EQUIPMENT = 1;
constexpr uint32_t TIP_STYLE = 0x1000, TIP_ANCHOR = 10, TIP_ALIGN = 5;
constexpr uint32_t BACKGROUND_MATERIAL_FLAGS = 0x3e0, BACKGROUND_TEX_OP = 7, BACKGROUND_TEX_FLAGS = 0x10;
constexpr uint32_t TEXT_EQUIP_SETS = 1160, TEXT_PVP = 50515;
constexpr uint32_t DOLL_MSG_SET_AGENT = 84;
constexpr uint32_t CAPE_LEVEL = 20;

// Allocated by Create and freed on FRAME_MSG_DESTROY. slotItem remembers the item id last sent to
// each slot; Refresh needs it to find a slot whose item has already left, and the drop handler to
// ignore an item that is already there.
struct Panel {
    FrameId frame = 0;
    unsigned agent = 0;
    unsigned equipment = 0; // the inventory of the agent's items, 0 none
    uint32_t slotItem[SLOTS] = {};
};

void * Word (uint32_t value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}
uint32_t WordOf (const void * p) {
    return (uint32_t) reinterpret_cast<uintptr_t>(p);
}
FrameId SlotFrame (const Panel & p, unsigned s) {
    return FrameGetChild(p.frame, INV_EQUIPMENT_CHILD_FIRST_SLOT + (int32_t)s);
}

// Reads the slot's item afresh and sends item, flags and background to the slot frame. With no
// equipment inventory the item is 0, which empties the slot.
void UpdateSlot (Panel & p, unsigned s) {
    // Starts at 1, so the slot is disabled only if the item client writes 0 here.
    uint32_t inEffect = 1;
    const uint32_t item = p.equipment ? ItemCliGetEquippedItem(p.equipment, s, &inEffect) : 0;
    p.slotItem[s] = item;
    const FrameId slot = SlotFrame(p, s);
    FrameSendMessage(slot, INV_SLOT_MSG_SET_ITEM, Word(item), nullptr);
    uint32_t flags = 0;
    if (item && !inEffect)
        flags |= INV_SLOT_DISABLED;
    if (s <= 1)
        flags |= INV_SLOT_WEAPON;
    // Slots that can hold armor are locked while the shown agent is found as a hero; p.agent must
    // therefore be set before this runs.
    if (GmItemEquipMaskHasArmor(1u << s) && CharCliHeroFind(p.agent))
        flags |= INV_SLOT_LOCKED;
    FrameSendMessage(slot, INV_SLOT_MSG_SET_FLAGS, Word(flags), nullptr);
    FrameSendMessage(slot, INV_SLOT_MSG_SET_BACKGROUND, Word(item ? BACKGROUND_HELD : s_empty[s]), nullptr);
}

// Redraws the slots an item concerns, by what they last showed or by what they hold now. Both
// tests are needed: if item 9 replaces item 7 in slot 2, a message about 7 matches only
// slotItem[2], and one about 9 matches only the client's answer.
void Refresh (Panel & p, uint32_t item) {
    if (!p.equipment)
        return;
    for (unsigned s = 0; s < SLOTS; ++s)
        if (p.slotItem[s] == item || ItemCliGetEquippedItem(p.equipment, s, nullptr) == item)
            UpdateSlot(p, s);
}

void Tooltip (FrameId frame, uint32_t text) {
    const wchar_t * tip = TextEncode(text);
    // The size is in bytes and includes the closing null: a text of 5 characters gives 6 *
    // sizeof(wchar_t).
    FrameSetTooltip(frame, TIP_STYLE, UiTipProc, tip, (unsigned)((wcslen(tip) + 1) * sizeof(wchar_t)));
    FrameSetTooltipPlacement(frame, TIP_ANCHOR, TIP_ALIGN, { 0, 0 });
}

// The panel's picture: the character's own equipment or a hero's.
void Background (const Panel & p, bool own) {
    const FrameId picture = FrameGetChild(p.frame, CHILD_BACKGROUND);
    HGrTexture texture = GrTextureCreateFromFile(UiArtPath(own ? INV_ART_EQUIPMENT_OWN : INV_ART_EQUIPMENT_HERO).chars, BACKGROUND_TEX_FLAGS);
    // Either one may be missing; a texture that did load is still closed before leaving.
    if (!picture || !texture) {
        HandleCloseSafe(texture);
        return;
    }
    const uint32_t texOp = BACKGROUND_TEX_OP, texFlags = 0;
    CtlImgImage image = {};
    image.material = GrMaterialCreate(1, &texture, &texOp, &texFlags, nullptr, nullptr, BACKGROUND_MATERIAL_FLAGS, 0);
    image.texDims = { 1, 1 };
    image.texPos = { 0, 0 };
    image.size = { 256, 256 };
    FrameSendMessage(picture, CTL_IMG_MSG_SET_IMAGE, &image, nullptr);
    // Both handles are closed only after the message, because the image must hold a live material
    // while the picture handles it.
    HandleCloseSafe(image.material);
    HandleClose(texture);
}

// A guild that is not known counts as level 0. Level 19 gives background 17 and tip 805; level 20
// gives background 18, tip 804 and the cape's visibility switch.
void CapeRefresh (Panel & p) {
    const unsigned guild = GuildCliGetPlayerGuildId();
    const uint32_t level = GuildCliIsKnown(guild) ? GuildCliGetDataLevel(guild) : 0;
    const bool cape = level >= CAPE_LEVEL;
    const FrameId slot = FrameGetChild(p.frame, INV_EQUIPMENT_CHILD_CAPE);
    FrameSendMessage(slot, INV_SLOT_MSG_SET_BACKGROUND, Word(cape ? 18 : 17), nullptr);
    if (const FrameId vis = FrameGetChild(p.frame, CHILD_VIS_FIRST))
        FrameShow(vis, cape);
    Tooltip(slot, cape ? 804 : 805);
}

// Switches the panel to another agent, 0 for none. Asking for the agent already shown does
// nothing, so this cannot serve as a forced redraw; as agent starts at 0, a first call with 0
// leaves the panel as Create built it.
void ShowAgent (Panel & p, unsigned agent) {
    if (agent == p.agent)
        return;
    p.agent = agent;
    p.equipment = agent ? GmItemGetAgentEquip(agent) : 0;
    const bool own = agent && agent == CharCliAgentGetControlled();
    Background(p, own);
    // These belong to the controlled character alone and are hidden for a hero: the weapon-set
    // button, gold, cape, the four visibility switches and the two costume slots, 7 and 8.
    for (int32_t id : { CHILD_EQUIP_SETS, CHILD_GOLD, INV_EQUIPMENT_CHILD_CAPE, CHILD_VIS_FIRST, CHILD_VIS_FIRST + 1, INV_EQUIPMENT_CHILD_FIRST_SLOT + 7, INV_EQUIPMENT_CHILD_FIRST_SLOT + 8, CHILD_VIS_FIRST + 2, CHILD_VIS_FIRST + 3 })
        if (const FrameId c = FrameGetChild(p.frame, id))
            FrameShow(c, own);
    // Must follow the change of agent and equipment above, as UpdateSlot reads both.
    for (unsigned s = 0; s < SLOTS; ++s)
        UpdateSlot(p, s);
    FrameSendMessage(FrameGetChild(p.frame, CHILD_DOLL), DOLL_MSG_SET_AGENT, Word(agent), nullptr);
    FrameSendMessage(FrameGetChild(p.frame, CHILD_TEMPLATES), TEMPLATES_STORAGE_MSG_SET_AGENT, Word(agent), nullptr);
}

void Create (const FrameMsgHdr & hdr) {
    // Stored in the frame's param before any child exists, so a message that arrives during the
    // build already finds its Panel.
    Panel * p = new Panel;
    p->frame = hdr.frameId;
    *hdr.param = p;
    FrameSetMouseFlags(hdr.frameId, 0, 0xffffffff);
    // Each broadcast subscribed to here has its case in InvEquipmentProc; a new id needs both.
    for (uint32_t id : { UI_MSG_EQUIP_AGENT_QUERY, UI_MSG_GUILD_INFO, UI_MSG_GUILD_CHANGED, UI_MSG_GUILD_LEVEL_CHANGED, UI_MSG_ITEM_UPDATED, UI_MSG_ITEM_EQUIPPED, UI_MSG_ITEM_UNEQUIPPED })
        FrameSubscribe(hdr.frameId, id);
    FrameSetLayer(FrameCreate(hdr.frameId, 0, CHILD_BACKGROUND, CtlImgProc, nullptr, L"Background"), 0);
    const FrameId sets = FrameCreate(hdr.frameId, 0x20000, CHILD_EQUIP_SETS, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_EQUIP_SETS)), L"ConfigEquipSets");
    FrameSetLayer(sets, 4);
    FrameSetLayer(FrameCreate(hdr.frameId, 0, CHILD_DOLL, GmAgentDollProc, nullptr, L"Doll"), 1);
    for (unsigned s = 0; s < SLOTS; ++s) {
        const FrameId slot = FrameCreate(hdr.frameId, 0, INV_EQUIPMENT_CHILD_FIRST_SLOT + (int32_t)s, InvSlotProc, nullptr, s_names[s]);
        FrameSetLayer(slot, 2);
        // One bit per slot: slot 3, LegArmor, gets mask 0x8.
        FrameSendMessage(slot, INV_SLOT_MSG_SET_EQUIP_MASK, Word(1u << s), nullptr);
        UpdateSlot(*p, s);
    }
    const FrameId gold = FrameCreate(hdr.frameId, 0x9000, CHILD_GOLD, GmGoldProc, nullptr, L"Gold");
    FrameAddClass(gold, UiCtlBackgroundProc, 0);
    FrameSetLayer(gold, 5);
    const FrameId cape = FrameCreate(hdr.frameId, 0, INV_EQUIPMENT_CHILD_CAPE, InvSlotProc, nullptr, L"Cape");
    FrameSetLayer(cape, 2);
    FrameSetTooltipPlacement(cape, TIP_ANCHOR, TIP_ALIGN, { 0, 0 });
    static const wchar_t * const s_switches[INV_VISIBILITY_PIECES] = { L"VisCape", L"VisHelm", L"VisCostume1", L"VisCostume2" };
    // The piece number travels as the create param, and the child id follows from it: k = 2 makes
    // child 19, VisCostume1.
    for (unsigned k = 0; k < INV_VISIBILITY_PIECES; ++k)
        FrameSetLayer(FrameCreate(hdr.frameId, 0, CHILD_VIS_FIRST + (int32_t)k, InvVisibilityStatusProc, Word(k), s_switches[k]), 3);
    const FrameId templates = FrameCreate(hdr.frameId, CharCliIsFlag11Set() ? 0 : 1, CHILD_TEMPLATES, TemplatesStorageMenuProc, nullptr, L"SaveLoad");
    FrameSetLayer(templates, 3);
    FrameSendMessage(templates, TEMPLATES_STORAGE_MSG_SET_TYPE, Word(TEMPLATE_TYPE_EQUIPMENT), nullptr);
    Tooltip(templates, TEXT_TEMPLATES);
    // The button depends on the state at creation and is not added or removed later, so the panel
    // may have no CHILD_PVP.
    if (CharCliIsFlag11Set() && MissionCliGetMap() == 0)
        FrameSetLayer(FrameCreate(hdr.frameId, 0x20000, CHILD_PVP, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_PVP)), L"PvpItem"), 3);
    FrameApplyForm(hdr.frameId, L"Inventory-Equipment");
    // Comes after the cape slot and its switch are made, since it sets the background and tooltip
    // of the one and shows or hides the other.
    CapeRefresh(*p);
}

} // namespace

// Creation and destruction are handled before the Panel is fetched, because it does not exist yet
// in the first case and goes away in the second. Broadcasts are still passed on to FrameDefProc
// after handling; the panel's own message and child notifications end here.
int32_t InvEquipmentProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            ASSERT(!*hdr.param);
            Create(hdr);
            return 0;
        case FRAME_MSG_DESTROY:
            delete static_cast<Panel *>(*hdr.param);
            *hdr.param = nullptr;
            return FrameDefProc(hdr, msg, result);
        default:
            break;
    }
    Panel * p = hdr.param ? static_cast<Panel *>(*hdr.param) : nullptr;
    // Covers messages that come before creation or after the Panel was deleted.
    if (!p)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case INV_EQUIPMENT_MSG_SHOW_AGENT:
            ShowAgent(*p, WordOf(msg));
            return 0;
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * n = static_cast<const FrameNotify *>(msg);
            if (!n)
                return 0;
            if (n->childId == CHILD_EQUIP_SETS && n->notifyId == CTL_BTN_NOTIFY_CLICK)
                FrameNotifyParent(hdr.frameId, INV_EQUIPMENT_NOTIFY_EQUIP_SETS, 0, nullptr);
            else if (n->childId == CHILD_PVP && n->notifyId == CTL_BTN_NOTIFY_CLICK)
                FrameNotifyParent(hdr.frameId, INV_EQUIPMENT_NOTIFY_PVP_ITEM, 0, nullptr);
            else if (n->notifyId == INV_SLOT_NOTIFY_EQUIP && n->childId >= INV_EQUIPMENT_CHILD_FIRST_SLOT && n->childId < INV_EQUIPMENT_CHILD_FIRST_SLOT + (int32_t)SLOTS) {
                // The range test above keeps s below SLOTS, so it can index slotItem.
                const unsigned s = (unsigned)(n->childId - INV_EQUIPMENT_CHILD_FIRST_SLOT);
                if (n->value != p->slotItem[s]) {
                    // The request carries the item and the agent but not the slot. slotItem is
                    // left alone, so a request that is not granted leaves the panel showing what
                    // is really worn.
                    uint32_t request[] = { n->value, p->agent };
                    FrameBroadcast(UI_MSG_EQUIP_ITEM_REQUEST, request, nullptr);
                }
            }
            return 0;
        }
        case UI_MSG_EQUIP_AGENT_QUERY:
            // The asker passes a word to be filled in; it receives 0 while no agent is shown.
            if (msg)
                *static_cast<uint32_t *>(msg) = p->agent;
            break;
        case UI_MSG_ITEM_EQUIPPED:
        case UI_MSG_ITEM_UNEQUIPPED:
            if (const auto * m = static_cast<const UiMsgItemEquipChange *>(msg))
                Refresh(*p, m->itemId);
            break;
        case UI_MSG_ITEM_UPDATED:
            if (msg)
                Refresh(*p, *static_cast<const uint32_t *>(msg));
            break;
        case UI_MSG_GUILD_INFO:
        case UI_MSG_GUILD_CHANGED:
            CapeRefresh(*p);
            break;
        case UI_MSG_GUILD_LEVEL_CHANGED:
            if (const auto * m = static_cast<const uint32_t *>(msg); m && m[0] == GuildCliGetPlayerGuildId())
                CapeRefresh(*p);
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
