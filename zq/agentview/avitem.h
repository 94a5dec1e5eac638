// The views of items lying on the ground: the item's model (from the item
// data, or the composite module's for a composite item), a glow under it,
// the drop that carries it down from a chest or a dying owner, the name
// dimmed when it is reserved for another agent, and the pick-up that keeps
// it until its picker's pick-up completes.
//
// Item agents and owners come from the game modules; the module's lists
// are bounded (AV_ITEM_LIST_MAX entries, the oldest goes, logged). Game
// thread only.
#pragma once

#include "zq/agentview/avagent.h"
#include "zq/agentview/avtrigger.h"

#include "base/rtl/exe/file.h"

#include <cstdint>

constexpr uint32_t ITEM_VIEW_FLAG_SHOWN = 0x8000;
constexpr uint32_t ITEM_VIEW_FLAG_PICKING_UP = 0x10000;
// Item data flags the view reads.
constexpr uint32_t ITEM_DATA_FLAG_COMPOSITE = 0x4;
constexpr uint32_t ITEM_DATA_FLAG_DIMMED = 0x8;
constexpr uint32_t ITEM_DATA_FLAG_NO_GLOW = 0x2000;
constexpr FileId AV_ITEM_GLOW_FILE = 23098;
constexpr FileId AV_ITEM_FALL_FILE = 84584;
constexpr uint32_t ITEM_SEQ_IDLE = 0x303e5306;
constexpr uint32_t ITEM_IDLE_PLAY_FLAGS = 3;
// The fall model's point that carries the item, and the trigger that
// lands it.
constexpr uint32_t ITEM_FALL_KEY = 0x8ebf;
constexpr uint32_t ITEM_TRIGGER_LAND = 20;
// The default drop and pick-up sounds.
constexpr FileId AV_ITEM_DROP_SOUND = 91607;
constexpr FileId AV_ITEM_PICKUP_SOUND = 91614;
// The pick-up filter bit: fails for an item reserved for another live
// agent.
constexpr uint32_t ITEM_FILTER_FOR_VIEWER = 0x1000000;
// In a cinematic only these item types are drawn.
constexpr unsigned ITEM_TYPE_CINEMATIC_A = 6;
constexpr unsigned ITEM_TYPE_CINEMATIC_B = 21;
// The focus agent picked up the item; the message is the item id.
constexpr uint32_t UI_MSG_ITEM_PICKED_UP = 0x100000f4;
// The name of a reserved item's owner, below the item's name text, and the
// colour of a name reserved for another agent.
constexpr uint32_t ITEM_TEXT_RESERVED_FOR = 2502;
constexpr uint32_t ITEM_NAME_COLOR_RESERVED = 0xff808080;
// The name flags of an item for the viewer and for another agent.
constexpr unsigned ITEM_NAME_FLAGS_VIEWER = 255;
constexpr unsigned ITEM_NAME_FLAGS_OTHER = 254;
// The most entries of each module list (drops announced, gadget drops,
// pick-ups).
constexpr unsigned AV_ITEM_LIST_MAX = 256;

namespace IAgentView {

class AvItem : public AvAgent {
public:
    AvItem(AgentId agent, uint32_t item);
    ~AvItem() override;

    uint32_t GetMarkerColor (bool selected, AvMarkerStyle * out) override;
    // The item's name, grey when it is reserved for another agent, and its
    // name text with the name of the character it is reserved for; nothing
    // for an item the item client no longer knows. An owner that is no
    // longer a live agent is forgotten.
    void GetNameInfo (AvTagInfo * name, AvTagInfo * title) override;
    void Update (float seconds) override;
    bool HitTest (const MathVec3 & origin, const MathVec3 & direction, float * distance) override;
    unsigned Animate (bool skip, float seconds, TArray<HGrModel> * models) override;
    uint32_t FilterTest (uint32_t mask, float * weight) override;
    void OnTrigger (CTrigger * trigger) override;

    void SetOwner (AgentId owner);
    AgentId GetOwner () const { return m_owner; }
    uint32_t GetItem () const { return m_item; }
    HModel GetFallModel () const { return m_fall; }
    HModel GetGlowModel () const { return m_glow; }
    // Shows the item: carried down by the fall model when asked and it has
    // a sequence, else landed at once.
    void StartDrop (bool withFall);
    void Rebuild ();
    void BeginPickup (AgentId picker);
    void ClearPickup () { SetFlag(ITEM_VIEW_FLAG_PICKING_UP, false); }
    // Dimmed when not available or reserved for another than the focus
    // agent (items shown only).
    void RefreshDimming ();

private:
    void BuildModel ();
    void Land ();
    unsigned ItemType () const;

    AgentId m_owner = 0;
    uint32_t m_item;
    HModel m_fall = nullptr;
    HModel m_glow = nullptr;
    // The landing trigger while the item falls.
    TList<CTrigger> m_triggers;
};

} // namespace IAgentView

// A new item view for the agent: null (logged) for an id past the agents'
// limit. A record already there is replaced (logged), also an item being
// picked up.
IAgentView::AvItem * ItemViewCreate (AgentId agent, uint32_t item);
IAgentView::AvItem * ItemViewFind (AgentId agent);
// An item agent that will appear hidden and wait for its drop: the owner
// (with a record) is a character or a gadget whose activation drops it.
void ItemExpectDrop (AgentId item, AgentId owner);
// The gadget's activation fired: its items drop.
void ItemGadgetActivated (AgentId gadget);
// The owner's record goes or the owner dies: its items drop.
void ItemOwnerGone (AgentId owner);
// The agent picks the item up: a character keeps it until its pick-up is
// done, anyone else removes it at once.
void ItemPickUp (AgentId item, AgentId picker);
// The picker's pick-ups are done (sound and message for the focus agent);
// sound false when the picker goes without completing them.
void ItemPickupDone (AgentId picker, bool sound);
// Destroys the item's record unless it is being picked up.
void ItemRemove (AgentId item);
// The drop and pick-up sounds of an item type (46 and past: the defaults).
FileId ItemDropSound (unsigned type);
FileId ItemPickupSound (unsigned type);
// After a change of the focus agent.
void ItemRefreshAllDimming ();
unsigned ItemPendingDropCount ();
unsigned ItemPickupCount ();
// Empties the lists (at the agent view's stop).
void ItemViewsShutdown ();
