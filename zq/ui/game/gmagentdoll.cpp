// The agent doll: a character doll driven by an agent's appearance and
// equipment, with an optional background child and a highlight overlay.
#include "zq/ui/game/gmdoll.h"
#include "zq/ui/game/gmhud.h"
#include "zq/ui/game/gmitemhelpers.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "engine/text/text.h"
#include "zq/agentview/av.h"
#include "zq/agentview/avcharview.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charequip.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charplayer.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/item/cli/itemcli.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uitip.h"
#include "zq/ui/ui.h"

#include <cstring>
#include <new>

namespace {

// The two doll styles differ in one bit, 0x1000. Create picks the second when the agent doll has
// AGENT_DOLL_STYLE_ENABLE_BACKGROUND, the style that SetBackground asserts.
constexpr uint32_t DOLL_CHILD_STYLE = 0x4080;
constexpr uint32_t DOLL_CHILD_STYLE_BACKGROUND = 0x5080;
constexpr uint32_t OVERLAY_STYLE = 0x80;
// The overlay's two messages use the msg pointer as a plain yes or no: OverlayProc sets the
// matching flag when it is not null and clears the flag when it is null.
constexpr uint32_t OVERLAY_MSG_SELECTED = 70;
constexpr uint32_t OVERLAY_MSG_CHOSEN = 71;
constexpr uint32_t OVERLAY_FLAG_SELECTED = 0x1;
constexpr uint32_t OVERLAY_FLAG_CHOSEN = 0x2;
// How the frames' art is drawn over the doll.
constexpr uint32_t OVERLAY_OP_HOVERED = 7;
constexpr uint32_t OVERLAY_OP_CHOSEN = 7;
constexpr uint32_t OVERLAY_TEX_FLAGS = 26;
// The portrait leaves the lower body out (the composite's components 4 to
// 6 and every one above the emblem): the head, the chest and the emblem
// stay.
constexpr uint32_t PART_MASK_PORTRAIT = 0xFFFFFF70;
// Without an agent nothing is shown.
constexpr uint32_t PART_MASK_NONE_SHOWN = 0xffffffff;
// ShowMonster sends this hero's composite as GM_DOLL_MSG_SET_MODEL_ALT instead of
// GM_DOLL_MSG_SET_MODEL.
constexpr unsigned HERO_ALTERNATIVE_FORM = 16;
constexpr uint32_t DRAG_GOLD = 4;
// An agent with a composite entry shows only its first two slots.
constexpr unsigned COMPOSITE_ENTRY_SLOTS = 2;
// A cap on the calls to the enumeration, not on the messages sent: an id that is skipped still
// uses up one of the five.
constexpr unsigned COMPOSITE_ENTRY_IDS = 5;
// The flags' forced head and cape forms, and the mission flags that force
// them.
constexpr uint32_t FORCED_FLAGS = DOLL_FLAG_SLOT_7 | DOLL_FLAG_SLOT_8;
// The second flag wins: with both set, GmAgentDollFlags forces nothing.
constexpr uint32_t MISSION_FLAG_FORCE_FORMS = 0x40000;
constexpr uint32_t MISSION_FLAG_FORCE_FORMS_OFF = 0x40000000;

// The control's state, kept in the frame's param from FRAME_MSG_CREATE to FRAME_MSG_DESTROY. It is
// released with FREE and no destructor runs, so a field that owns something would need its own
// release there.
struct AgentDoll {
    FrameId m_frame;
    // 0 means no agent; the doll child is then hidden.
    unsigned m_agent;
    // Says whether m_record counts. A null AGENT_DOLL_MSG_SET_APPEARANCE_RECORD clears it and
    // leaves the old bytes in place, so test it before reading m_record.
    bool m_hasRecord;
    uint8_t m_record[DOLL_APPEARANCE_RECORD_BYTES];
};

// Some messages carry a 32-bit value in the pointer itself: Word(30) makes a pointer with the
// value 30 and WordOf gives 30 back. Such a pointer must not be dereferenced, and the value 0
// looks the same as a null msg.
uint32_t WordOf (const void * msg) {
    return (uint32_t) reinterpret_cast<uintptr_t>(msg);
}
void * Word (uint32_t value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}

FrameId Doll (const AgentDoll & a) {
    return FrameGetChild(a.m_frame, AGENT_DOLL_CHILD_DOLL);
}

// Item 0 stands for an empty slot. The record lives on this call's stack, so it is good just while
// the message is being handled.
void Equip (const AgentDoll & a, uint32_t item, unsigned slot) {
    uint32_t record[3] = { item, slot, 0 };
    FrameSendMessage(Doll(a), GM_DOLL_MSG_EQUIP, record, nullptr);
}

// The test for 0 comes first so that "no agent" does not match a controlled agent of 0, as there
// is before one is set.
bool IsControlled (unsigned agent) {
    return agent && agent == CharCliAgentGetControlled();
}

// The appearance word of an agent that is another player's character with
// a display record.
bool CompositeEntry (unsigned agent, uint32_t * appearance) {
    // The controlled agent is turned away even if it has a player record: ApplyAppearance takes
    // its look from the composite summary instead, and SetAgent then fills the full set of slots
    // for it. On false, appearance is left as it was.
    if (IsControlled(agent))
        return false;
    const unsigned player = AvGetPlayerId(agent);
    const CharPlayerRecord * r = player ? CharCliPlayerGetRecord(player) : nullptr;
    if (!r)
        return false;
    *appearance = r->appearance;
    return true;
}

// Builds a composite from the class's model and skin files and hands it to the doll. Without a
// model file, or when no composite comes back, nothing is sent and the doll keeps its earlier
// look.
void ShowMonster (const AgentDoll & a, const CharMonsterClass & look, bool alternative) {
    if (!look.modelFileId)
        return;
    const MathVec3 origin = {};
    HModel model = nullptr;
    float scale = 1;
    HComposite composite = CompositeCreateMonster(look.modelFileId, look.skinFileId, &origin, &model, &scale);
    if (composite) {
        const GmDollModel record = { composite, nullptr };
        FrameSendMessage(Doll(a), alternative ? GM_DOLL_MSG_SET_MODEL_ALT : GM_DOLL_MSG_SET_MODEL, const_cast<GmDollModel *>(&record), nullptr);
    }
    // The handles are closed after the message has gone out, since its record carries the
    // composite's handle. The model comes back as a by-product and is released unused.
    HandleCloseSafe(model);
    HandleCloseSafe(composite);
}

// Picks the first source that fits: the controlled agent, another player, a hero, a pet, then the
// model of the agent view. The order matters, because the last case would also take an agent that
// one of the earlier ones describes better. If none fits, nothing is sent.
void ApplyAppearance (const AgentDoll & a) {
    const FrameId doll = Doll(a);
    const unsigned agent = a.m_agent;
    if (IsControlled(agent)) {
        // The null model goes before the appearance, the same order as in
        // GmAgentDollSendCompositeEntry.
        FrameSendMessage(doll, GM_DOLL_MSG_SET_MODEL, nullptr, nullptr);
        CompositeSummary summary = {};
        CompositeGetSummary(nullptr, &summary);
        FrameSendMessage(doll, GM_DOLL_MSG_SET_APPEARANCE, Word(summary.appearance), nullptr);
        return;
    }
    if (GmAgentDollSendCompositeEntry(doll, agent))
        return;
    if (const CharHero * hero = CharCliHeroFind(agent)) {
        ShowMonster(a, CharCliHeroGetLook(hero->heroId), hero->heroId == HERO_ALTERNATIVE_FORM);
    } else if (CharCliPetFind(agent)) {
        ShowMonster(a, CharCliPetGetLook(agent), false);
    } else if (HModel model = AvGetModel(agent)) {
        const GmDollModel record = { nullptr, model };
        FrameSendMessage(doll, GM_DOLL_MSG_SET_MODEL, const_cast<GmDollModel *>(&record), nullptr);
    }
}

// A stored record wins for whichever agent is shown. Without one, the controlled agent gets the
// cape of the player's guild.
void ApplyCape (const AgentDoll & a) {
    const void * cape = nullptr;
    if (a.m_hasRecord)
        cape = a.m_record;
    else if (IsControlled(a.m_agent)) {
        if (const GuildCape * c = GuildCliGetCape(GuildCliGetPlayerGuildId()))
            cape = c->values;
    }
    // Sent even when cape is null, so that the doll is told when a record is dropped or the new
    // agent has no cape.
    FrameSendMessage(Doll(a), GM_DOLL_MSG_SET_APPEARANCE_RECORD, const_cast<void *>(cape), nullptr);
}

// An agent that is not controlled gets flags of 0, with or without a stored record. They are sent
// all the same, so flags worked out for the controlled agent do not carry over to the next one.
void ApplyFlags (const AgentDoll & a) {
    uint32_t flags = 0;
    if (IsControlled(a.m_agent))
        flags = GmAgentDollFlags(CharCliGetDisplayFlags(), MissionCliGetMap(), MissionCliGetMissionFlags(), a.m_hasRecord);
    uint32_t record[2] = { 0xffffffff, flags };
    FrameSendMessage(Doll(a), GM_DOLL_MSG_SET_FLAGS, record, nullptr);
}

// Gives 0 for an agent without an inventory and for an item that is equipped but not in effect;
// Equip then leaves the slot empty.
unsigned EquippedItem (unsigned inventory, unsigned slot) {
    uint32_t inEffect = 0;
    const unsigned item = inventory ? ItemCliGetEquippedItem(inventory, slot, &inEffect) : 0;
    return inEffect ? item : 0;
}

// Rebuilds the doll for another agent. Naming the current agent again does nothing; later changes
// to its look arrive through the subscribed messages.
void SetAgent (AgentDoll & a, unsigned agent) {
    if (agent == a.m_agent)
        return;
    // Set before the Apply functions run, because they read the agent from here.
    a.m_agent = agent;
    const FrameId doll = Doll(a);
    FrameShow(doll, agent != 0);
    if (!agent) {
        FrameClearTooltip(a.m_frame);
        return;
    }
    // The slots are emptied before the new look goes in. The loop further down may fill just two
    // of them, and the rest would keep the previous agent's items.
    for (unsigned slot = 0; slot < DOLL_SLOTS; ++slot)
        Equip(a, 0, slot);
    ApplyAppearance(a);
    ApplyCape(a);
    ApplyFlags(a);
    uint32_t appearance = 0;
    const unsigned slots = CompositeEntry(agent, &appearance) ? COMPOSITE_ENTRY_SLOTS : DOLL_SLOTS;
    const unsigned inventory = GmItemGetAgentEquip(agent);
    for (unsigned slot = 0; slot < slots; ++slot)
        Equip(a, EquippedItem(inventory, slot), slot);
    if (FrameTestStyles(a.m_frame, AGENT_DOLL_STYLE_TOOLTIP)) {
        const wchar_t * name = CharCliAgentGetName(agent);
        if (name && name[0]) {
            // The name goes in as literal text, and the size counts the terminator: 5 coded
            // characters make (5 + 1) * 2 = 12 bytes with Windows' two-byte wchar_t.
            const wchar_t * coded = TextEncodeFormat(8, TEXT_PARAM_LITERAL_FIRST, name, 0);
            FrameSetTooltip(a.m_frame, 0, UiTipProc, coded, (unsigned)((wcslen(coded) + 1) * sizeof(wchar_t)));
            FrameSetTooltipPlacement(a.m_frame, 4, 2, { 0, 0 });
        } else
            FrameClearTooltip(a.m_frame);
    }
}

FrameId Overlay (const AgentDoll & a);

void SetBackground (const AgentDoll & a, const uint32_t * record) {
    ASSERT(FrameTestStyles(a.m_frame, AGENT_DOLL_STYLE_ENABLE_BACKGROUND));
    const FrameId doll = Doll(a);
    uint32_t color[2] = { record[0], record[1] };
    FrameSendMessage(doll, GM_DOLL_MSG_SET_COLOR, color, nullptr);
    // With no agent there is no look to colour, so the doll gets a default appearance and a mask
    // that leaves its parts out.
    if (!a.m_agent) {
        FrameSendMessage(doll, GM_DOLL_MSG_SET_APPEARANCE, Word(CharCliAppearancePack(3, 1)), nullptr);
        FrameSendMessage(doll, GM_DOLL_MSG_SET_PART_MASK, Word(PART_MASK_NONE_SHOWN), nullptr);
    }
}

void SetPreset (const AgentDoll & a, const uint32_t * record) {
    const FrameId doll = Doll(a);
    uint32_t preset[2] = { record[0], record[1] };
    FrameSendMessage(doll, GM_DOLL_MSG_SET_PRESET, preset, nullptr);
    // The portrait mask needs both words: { DOLL_PRESET_PORTRAIT, 1 } leaves the lower body out,
    // while { DOLL_PRESET_PORTRAIT, 0 } or another preset sends 0 and brings the parts back.
    FrameSendMessage(doll, GM_DOLL_MSG_SET_PART_MASK, Word(record[1] && record[0] == DOLL_PRESET_PORTRAIT ? PART_MASK_PORTRAIT : 0), nullptr);
}

// Shared by drag-over and drop, so that both give the same answer for the same item.
bool TakesItem (const AgentDoll & a, unsigned item) {
    if (!a.m_agent || !GmItemGetAgentEquip(a.m_agent) || !item || !ItemCliIsEquippable(item))
        return false;
    // Refused just when both hold: the item is armor and the agent is a hero. A hero still takes a
    // weapon, and other agents take armor.
    return !GmItemEquipMaskHasArmor(ItemCliGetEquipClass(item)) || !CharCliHeroFind(a.m_agent);
}

void OnEquipChange (const AgentDoll & a, uint32_t msgId, const UiMsgItemEquipChange & m) {
    // The message is broadcast for other owners too, so the owner is compared with this agent's
    // inventory, and slots that the doll does not have are dropped.
    if (!a.m_agent || m.owner != GmItemGetAgentEquip(a.m_agent) || m.equipSlot >= DOLL_SLOTS)
        return;
    Equip(a, msgId == UI_MSG_ITEM_EQUIPPED ? m.itemId : 0, m.equipSlot);
}

void Create (const FrameMsgHdr & hdr) {
    ASSERT(!*hdr.param);
    AgentDoll * a = new (ALLOC(sizeof(AgentDoll))) AgentDoll{ hdr.frameId, 0, false, {} };
    *hdr.param = a;
    if (FrameTestStyles(hdr.frameId, AGENT_DOLL_STYLE_BACKGROUND_CHILD)) {
        // The background control's overlay frame: its middle leaves the
        // doll under it seen.
        if (const FrameId bg = FrameCreate(hdr.frameId, 0x80, AGENT_DOLL_CHILD_BACKGROUND, FrameDefProc, nullptr, nullptr)) {
            FrameAddClass(bg, UiCtlBackgroundProc, UI_CTL_BG_OVERLAY);
            FrameSetLayer(bg, 1);
            FrameSetMouseFlags(bg, 0, 0xffffffff);
        }
    }
    // The layers put the doll at 0, the background child at 1 and the overlay at 2, whatever order
    // they are created in.
    const uint32_t style = FrameTestStyles(hdr.frameId, AGENT_DOLL_STYLE_ENABLE_BACKGROUND) ? DOLL_CHILD_STYLE_BACKGROUND : DOLL_CHILD_STYLE;
    if (const FrameId doll = FrameCreate(hdr.frameId, style, AGENT_DOLL_CHILD_DOLL, GmDollProc, nullptr, nullptr)) {
        FrameSetLayer(doll, 0);
        // Hidden at first, to match m_agent being 0; SetAgent shows it.
        FrameShow(doll, 0);
    }
    // OnMessage has a case for each of these. A new broadcast handled there has to be subscribed
    // to here as well.
    for (uint32_t msgId : { UI_MSG_AGENT_CREATED, UI_MSG_DISPLAY_FLAGS_CHANGED, UI_MSG_GUILD_INFO, UI_MSG_GUILD_CHANGED, UI_MSG_ITEM_EQUIPPED, UI_MSG_ITEM_UNEQUIPPED, UI_MSG_AGENT_LOOK_CHANGED })
        FrameSubscribe(hdr.frameId, msgId);
}

int32_t OnMessage (AgentDoll & a, const FrameMsgHdr & hdr, void * msg, void * result) {
    // Good just for messages whose msg points at words. AGENT_DOLL_MSG_SET_AGENT and the agent
    // messages carry a value in the pointer and go through WordOf.
    const auto * words = static_cast<const uint32_t *>(msg);
    switch (hdr.msgId) {
        case AGENT_DOLL_MSG_SET_AGENT:
            SetAgent(a, WordOf(msg));
            return 0;
        case AGENT_DOLL_MSG_SET_BACKGROUND:
            if (words)
                SetBackground(a, words);
            return 0;
        case AGENT_DOLL_MSG_SET_OVERLAY_SELECTED:
        case AGENT_DOLL_MSG_SET_OVERLAY_CHOSEN:
            // The overlay is made on first use, so the first of these messages creates it even
            // when it clears a flag.
            FrameSendMessage(Overlay(a), hdr.msgId == AGENT_DOLL_MSG_SET_OVERLAY_SELECTED ? OVERLAY_MSG_SELECTED : OVERLAY_MSG_CHOSEN, msg, nullptr);
            return 0;
        case AGENT_DOLL_MSG_SET_MOUSE:
            if (words) {
                uint32_t record[3] = { words[0], words[1], words[2] };
                FrameSendMessage(Doll(a), GM_DOLL_MSG_SET_MOUSE, record, nullptr);
            }
            return 0;
        case AGENT_DOLL_MSG_SET_APPEARANCE_RECORD:
            a.m_hasRecord = msg != nullptr;
            if (msg)
                std::memcpy(a.m_record, msg, sizeof(a.m_record));
            // Both depend on the record: it replaces the guild's cape, and its presence changes
            // the controlled agent's flags.
            ApplyCape(a);
            ApplyFlags(a);
            return 0;
        case AGENT_DOLL_MSG_SET_PRESET:
            if (words)
                SetPreset(a, words);
            return 0;
        case FRAME_MSG_DRAG_OVER:
            // The answer is written through accept. When nothing fits it is left untouched, so the
            // sender's own starting value stands.
            if (const auto * d = static_cast<const FrameMsgDrag *>(msg); d && d->accept) {
                uint32_t & accept = *static_cast<uint32_t *>(d->accept);
                if (d->code == MOUSE_OP_DRAG_ITEM && TakesItem(a, WordOf(d->data)))
                    accept = AGENT_DOLL_DROP_ITEM;
                else if (d->code == DRAG_GOLD && IsControlled(a.m_agent))
                    accept = AGENT_DOLL_DROP_GOLD;
            }
            return 0;
        case FRAME_MSG_DRAG_DROP:
            // The item is tested again at the drop, as the agent or the item may have changed
            // since the last drag-over.
            if (const auto * d = static_cast<const FrameMsgDrag *>(msg); d && d->code == MOUSE_OP_DRAG_ITEM && TakesItem(a, WordOf(d->data))) {
                uint32_t record[2] = { WordOf(d->data), a.m_agent };
                FrameBroadcast(UI_MSG_AGENT_DOLL_ITEM_DROPPED, record, nullptr);
            }
            return 0;
        case FRAME_MSG_CHILD_NOTIFY:
            // The doll's press and hover are passed up under this control's own notification ids,
            // so a parent need not know the inner child.
            if (const auto * n = static_cast<const FrameNotify *>(msg); n && n->childId == AGENT_DOLL_CHILD_DOLL) {
                if (n->notifyId == GM_DOLL_NOTIFY_PRESS)
                    FrameNotifyParent(a.m_frame, AGENT_DOLL_NOTIFY_PRESS, n->value, nullptr);
                else if (n->notifyId == GM_DOLL_NOTIFY_HOVER)
                    FrameNotifyParent(a.m_frame, AGENT_DOLL_NOTIFY_HOVER, n->value, nullptr);
            }
            return 0;
        case UI_MSG_AGENT_CREATED:
        case UI_MSG_AGENT_LOOK_CHANGED:
            if (a.m_agent && WordOf(msg) == a.m_agent)
                ApplyAppearance(a);
            return 0;
        case UI_MSG_DISPLAY_FLAGS_CHANGED:
            if (IsControlled(a.m_agent))
                ApplyFlags(a);
            return 0;
        case UI_MSG_GUILD_INFO:
        case UI_MSG_GUILD_CHANGED:
            // Not limited to the controlled agent: ApplyCape itself decides whether the guild
            // matters for this one.
            if (a.m_agent)
                ApplyCape(a);
            return 0;
        case UI_MSG_ITEM_EQUIPPED:
        case UI_MSG_ITEM_UNEQUIPPED:
            if (msg)
                OnEquipChange(a, hdr.msgId, *static_cast<const UiMsgItemEquipChange *>(msg));
            return 0;
        default:
            break;
    }
    // The character doll's own messages go to the doll child, never here.
    ASSERT(!((hdr.msgId >= FRAME_MSG_EX) && (hdr.msgId < DOLL_MSG_EX)));
    return FrameDefProc(hdr, msg, result);
}

// The decoration overlay.

struct Decoration {
    FrameId frame;
    uint32_t flags;
};

// The art by its file id's path, as every interface art is named, blended
// over the doll (its clear middle leaves the doll seen).
void AddGrid (FrameId frame, const MathRect & client, uint32_t art, uint32_t op, uint32_t layer) {
    // Grown by 4 on each side, so the frame's art reaches past the client area: 0 to 100 becomes
    // -4 to 104.
    const MathRect r = { client.x0 - 4, client.y0 - 4, client.x1 + 4, client.y1 + 4 };
    FrameAddArtGridContentThirds(frame, r, UiArtPath(art).chars, { 32, 32 }, op, OVERLAY_TEX_FLAGS, layer, nullptr);
}

// Keeps the two highlight flags and redraws from them. It has its own Decoration in the frame's
// param, apart from the AgentDoll of the parent.
int32_t OverlayProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Decoration * d = hdr.param ? static_cast<Decoration *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            d = new (ALLOC(sizeof(Decoration))) Decoration{ hdr.frameId, 0 };
            *hdr.param = d;
            FrameSetMouseFlags(hdr.frameId, 0, 0xffffffff);
            break;
        case FRAME_MSG_DESTROY:
            if (d) {
                FREE(d);
                *hdr.param = nullptr;
            }
            break;
        case OVERLAY_MSG_SELECTED:
        case OVERLAY_MSG_CHOSEN:
            if (d) {
                const uint32_t bit = hdr.msgId == OVERLAY_MSG_SELECTED ? OVERLAY_FLAG_SELECTED : OVERLAY_FLAG_CHOSEN;
                // The flags change independently: from 0x1, a chosen message that is not null
                // gives 0x3, and a null selected message then gives 0x2. The frame is invalidated
                // just when the value differs, so repeats cost no redraw.
                const uint32_t flags = msg ? d->flags | bit : d->flags & ~bit;
                if (flags != d->flags) {
                    d->flags = flags;
                    FrameInvalidate(hdr.frameId);
                }
            }
            return 0;
        case FRAME_MSG_UPDATE_CONTENT:
            if (d && msg) {
                const auto & u = *static_cast<const FrameMsgUpdateContent *>(msg);
                // Both can be shown at once; the separate layers, 0 and 5, keep the two grids
                // apart.
                if (d->flags & OVERLAY_FLAG_SELECTED)
                    AddGrid(hdr.frameId, u.client, AGENT_DOLL_ART_HOVERED, OVERLAY_OP_HOVERED, 0);
                if (d->flags & OVERLAY_FLAG_CHOSEN)
                    AddGrid(hdr.frameId, u.client, AGENT_DOLL_ART_CHOSEN, OVERLAY_OP_CHOSEN, 5);
            }
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Returns the existing child or makes it, so repeated calls do not stack overlays.
FrameId Overlay (const AgentDoll & a) {
    if (const FrameId overlay = FrameGetChild(a.m_frame, AGENT_DOLL_CHILD_OVERLAY))
        return overlay;
    const FrameId overlay = FrameCreate(a.m_frame, OVERLAY_STYLE, AGENT_DOLL_CHILD_OVERLAY, OverlayProc, nullptr, nullptr);
    if (overlay)
        FrameSetLayer(overlay, 2);
    return overlay;
}

} // namespace

// Returns false, with nothing sent, for an agent without a composite entry; ApplyAppearance then
// goes on to its other sources.
bool GmAgentDollSendCompositeEntry (FrameId doll, unsigned agent) {
    uint32_t appearance = 0;
    if (!CompositeEntry(agent, &appearance))
        return false;
    FrameSendMessage(doll, GM_DOLL_MSG_SET_MODEL, nullptr, nullptr);
    FrameSendMessage(doll, GM_DOLL_MSG_SET_APPEARANCE, Word(appearance), nullptr);
    unsigned cursor = 0;
    uint32_t id = 0;
    for (unsigned i = 0; i < COMPOSITE_ENTRY_IDS && CharCliCharacterEnumCompositeData(agent, &cursor, &id); ++i) {
        if (!(id & 0xffff))
            continue;
        // The id packs two halves: 0x00030012 is sent as { 0x12, 3, 0 }. One with a low half of 0
        // is skipped above.
        uint32_t record[3] = { id & 0xffff, id >> 16, 0 };
        FrameSendMessage(doll, GM_DOLL_MSG_ANIMATE, record, nullptr);
    }
    return true;
}

// The display word holds a pair of bits for each of the four low flags, one for outposts and one
// for game maps, and a clear bit turns its flag on. Other map kinds start from 0.
uint32_t GmAgentDollFlags (uint32_t w, unsigned mapKind, uint32_t missionFlags, bool recordStored) {
    uint32_t flags = 0;
    if (mapKind == MISSION_MAP_OUTPOST) {
        // With w = 0x9 an outpost reads 0x2, 0x8, 0x20 and 0x80 and gets 0x1 | 0x4 | 0x8 = 0xD; a
        // game map reads 0x1, 0x4, 0x10 and 0x40 and gets 0x2 | 0x4 | 0x8 = 0xE.
        flags = (!(w & 0x2) ? 0x1u : 0) | (!(w & 0x8) ? 0x2u : 0) | (!(w & 0x20) ? 0x4u : 0) | (!(w & 0x80) ? 0x8u : 0);
    } else if (mapKind == MISSION_MAP_GAME) {
        flags = (!(w & 0x1) ? 0x1u : 0) | (!(w & 0x4) ? 0x2u : 0) | (!(w & 0x10) ? 0x4u : 0) | (!(w & 0x40) ? 0x8u : 0);
        if ((missionFlags & MISSION_FLAG_FORCE_FORMS) && !(missionFlags & MISSION_FLAG_FORCE_FORMS_OFF))
            flags |= FORCED_FLAGS;
    }
    // Comes last so that a stored record overrides the result of the map, whatever its kind.
    if (recordStored)
        flags = (flags & ~DOLL_FLAG_APPEARANCE) | FORCED_FLAGS;
    return flags;
}

int32_t GmAgentDollProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    AgentDoll * a = hdr.param ? static_cast<AgentDoll *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            Create(hdr);
            return FrameDefProc(hdr, msg, result);
        case FRAME_MSG_DESTROY:
            if (a) {
                FREE(a);
                *hdr.param = nullptr;
            }
            return FrameDefProc(hdr, msg, result);
        default:
            break;
    }
    // Messages that arrive before creation or after destruction have no state to work on and go to
    // the default procedure.
    if (!a)
        return FrameDefProc(hdr, msg, result);
    return OnMessage(*a, hdr, msg, result);
}
