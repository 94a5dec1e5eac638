// The item views and the module's lists of drops and pick-ups.
#include "zq/agentview/avitem.h"

#include "zq/agentview/avcharview.h"
#include "zq/agentview/avmanager.h"
#include "zq/agentview/avselect.h"
#include "zq/agentview/avsound.h"
#include "zq/agentview/avutil.h"

#include "zq/composite/composite.h"
#include "zq/const/const.h"
#include "zq/item/cli/itemcli.h"

#include "engine/agent/agent.h"
#include "engine/frame/frame.h"
#include "engine/gr/grtex2d.h"
#include "engine/model/model.h"
#include "engine/text/text.h"

#include "base/rtl/handle.h"
#include "zq/char/cli/charappear.h"

#include <algorithm>
#include <cmath>
#include <vector>

using IAgentView::AvItem;
using IAgentView::CTrigger;

namespace {

// Turns item agents into ground models that wait hidden, fall, land and are picked up. A view
// shows and lands as soon as it is made unless its agent was announced, so ItemExpectDrop has to
// come before the view: the constructor uses the announcement up. When an owner is activated or
// goes, StartOwnerDrops starts a fall whose trigger later leads to Land, which adds glow, sound
// and dimming. A character's pick-up marks the view and lists the pair until ItemPickupDone
// destroys the view. The static lists know views by agent id alone, so destroying a view also
// takes its pick-up entry out.
struct ItemSounds {
    FileId drop;
    FileId pickup;
};

// Gives the drop sound first and the pick-up sound second. A type without a case gets the default
// pair, so callers can pass a type from an item whose data is unknown. Type 24, for example,
// shares the pair 91612 and 91613 with type 2.
constexpr ItemSounds ItemSoundsOf (unsigned type) {
    switch (type) {
        case 0:
        case 19:
            return { 91602, 91603 };
        case 2:
        case 15:
        case 16:
        case 24:
            return { 91612, 91613 };
        case 4:
        case 13:
        case 27:
        case 32:
            return { 91617, 91618 };
        case 5:
        case 26:
            return { 91626, 91627 };
        case 7:
            return { 91604, 91605 };
        case 10:
            return { 91619, 91620 };
        case 20:
            return { 91606, 91611 };
        default:
            return { AV_ITEM_DROP_SOUND, AV_ITEM_PICKUP_SOUND };
    }
}

struct Pair {
    AgentId item;
    AgentId other; // the owner that drops it, or the picker
};

// Item agents announced before their records.
std::vector<AgentId> s_pendingDrops;
// Items that drop when their owner's activation fires or the owner goes.
std::vector<Pair> s_ownerDrops;
// Items being picked up.
std::vector<Pair> s_pickups;

// Takes constant time but does not keep the order: the last entry moves into the gap, so removing
// index 0 of { 10, 11, 12 } leaves { 12, 11 }. The index must be inside the list. Loops that
// remove while they walk run from the end, so the entry moved in has already been looked at.
template <class T>
void RemoveAtFast (std::vector<T> * list, size_t index) {
    (*list)[index] = list->back();
    list->pop_back();
}

// Makes room before adding, so a list never grows past AV_ITEM_LIST_MAX. An announced item whose
// entry goes this way is treated as unannounced and shows as soon as its view is made.
template <class T>
void AppendBounded (std::vector<T> * list, const T & entry, const char what[]) {
    if (list->size() >= AV_ITEM_LIST_MAX) {
        AvLog(2, "Item views: %s full, the oldest entry goes", what);
        list->erase(list->begin());
    }
    list->push_back(entry);
}

// True tells the constructor that the item was announced and has to stay hidden. The entry is used
// up by this, so a later view at the same id is not held back by it.
bool RemovePending (AgentId item) {
    auto found = std::find(s_pendingDrops.begin(), s_pendingDrops.end(), item);
    if (found == s_pendingDrops.end())
        return false;
    RemoveAtFast(&s_pendingDrops, (size_t)(found - s_pendingDrops.begin()));
    return true;
}

// The caller owns the handle it gets: BuildModel closes it after SetModel, while the glow and the
// fall stay with the view until it closes them.
HModel CreateAt (FileId file, const MathVec3 & at) {
    // The item's file id comes from the server: one no path can name
    // gives no model.
    if (file > FILE_ID_PATH_MAX) {
        AvLog(2, "Item model of file %u refused", file);
        return nullptr;
    }
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(file, path);
    return ModelCreate(path, &at, 0, nullptr);
}

// Item data can be removed while a view of the item lives on, so the code asks again before each
// read of the data instead of relying on an earlier answer.
bool Valid (uint32_t item) {
    return item && ItemCliValidate(item);
}

// The owner's drops start (with the fall); drops of items without a
// record yet show them landed once they come.
void StartOwnerDrops (AgentId owner) {
    for (size_t i = s_ownerDrops.size(); i-- > 0;) {
        if (s_ownerDrops[i].other != owner)
            continue;
        const AgentId item = s_ownerDrops[i].item;
        // The pair leaves the list before the drop starts, so a second activation of the same
        // chest finds nothing to drop.
        RemoveAtFast(&s_ownerDrops, i);
        if (AvItem * record = ItemViewFind(item))
            record->StartDrop(true);
        else
            RemovePending(item);
    }
}

} // namespace

// The model comes first and Land after it. An announced item stops here without the shown flag,
// glow or sound, and waits for StartDrop.
AvItem::AvItem(AgentId agent, uint32_t item)
    : AvAgent(agent, AV_TYPE_ITEM), m_item(item), m_triggers(LinkOffsetOf(&CTrigger::m_listLink)) {
    BuildModel();
    if (!RemovePending(agent)) {
        SetFlag(ITEM_VIEW_FLAG_SHOWN, true);
        Land();
    }
}

AvItem::~AvItem() {
    // The pick-up entry must go with the view. If it stayed, the picker's later ItemPickupDone
    // would find whatever view has the same agent id by then and destroy that one.
    for (size_t i = s_pickups.size(); i-- > 0;)
        if (s_pickups[i].item == GetAgent())
            RemoveAtFast(&s_pickups, i);
    // Cancelling has to take the trigger off this list, or the loop would not end. A landing
    // trigger left behind would fire for an agent whose view is gone.
    while (CTrigger * trigger = m_triggers.Head())
        AvTriggerCancel(trigger);
    if (m_glow)
        HandleClose(m_glow);
    if (m_fall)
        HandleClose(m_fall);
}

unsigned AvItem::ItemType() const {
    return Valid(m_item) ? ItemCliGetData(m_item).type : ITEM_TYPES;
}

void AvItem::BuildModel() {
    const MathVec3 at = GetPosition();
    HModel model = nullptr;
    if (Valid(m_item)) {
        const ItemData & data = ItemCliGetData(m_item);
        if (data.flags & ITEM_DATA_FLAG_COMPOSITE)
            model = CompositeCreateItemModel(m_item, &at);
        else if (data.fileId) {
            model = CreateAt(data.fileId, at);
            // The dye is applied to the texture of this one model, and both handles from
            // ModelGetTexture are closed afterwards whether or not they were filled.
            if (!ConstItemColorIsDefault(data.dyeColor, data.flags)) {
                HGrTexture blit = nullptr, base = nullptr;
                ModelGetTexture(model, 1, &blit, &base);
                if (blit) {
                    const ConstColorAdjust a = ConstItemColorUnpack(data.dyeColor, data.flags, data.dyeByte);
                    GrTextureAdjustColor(blit, a.brightness, a.contrast, a.hue, a.saturation, a.value);
                }
                HandleCloseSafe(blit);
                HandleCloseSafe(base);
            }
        }
    } else
        AvLog(2, "Item view: agent %u: item %u unknown", GetAgent(), m_item);
    if (!model)
        return;
    SetModel(model);
    HandleClose(model);
    // From here the code works on m_model, the handle the view keeps, because the local one has
    // just been closed.
    ModelPlaySequence(m_model, ITEM_SEQ_IDLE, ITEM_IDLE_PLAY_FLAGS);
    const MathVec2 facing = GetFacing();
    const MathVec3 forward = { facing.x, facing.y, 0 };
    ModelSetPosition(m_model, &at, &forward);
}

// Reached from the constructor, from a drop without a fall and from the landing trigger. An
// existing glow is kept, so landing again adds no second one.
void AvItem::Land() {
    if (!m_glow && !(Valid(m_item) && (ItemCliGetData(m_item).flags & ITEM_DATA_FLAG_NO_GLOW)))
        m_glow = CreateAt(AV_ITEM_GLOW_FILE, GetPosition());
    AvPlaySound3dId(ItemDropSound(ItemType()), GetPosition(), false);
    RefreshDimming();
}

void AvItem::RefreshDimming() {
    const bool notAvailable = Valid(m_item) && (ItemCliGetData(m_item).flags & ITEM_DATA_FLAG_DIMMED);
    // With no owner the item is nobody's and not reserved. With owner 7 it is dimmed while the
    // focus agent is 9 and clear once the focus is 7, so a change of focus needs
    // ItemRefreshAllDimming.
    const bool reserved = m_owner && m_owner != ManagerGetFocusAgent();
    SetFlag(AV_FLAG_DIMMED, notAvailable || reserved);
}

// Either output may be null. Both are emptied before the item is checked, so an unknown item
// cannot leave old text behind.
void AvItem::GetNameInfo(AvTagInfo * name, AvTagInfo * title) {
    if (name)
        *name = {};
    if (title)
        *title = {};
    if (!Valid(m_item))
        return;
    // This has to come before forViewer is worked out: a forgotten owner turns the name back into
    // the viewer's colour in the same call.
    if (m_owner && !AgentIsValid(m_owner))
        m_owner = 0;
    const bool forViewer = !m_owner || m_owner == ManagerGetFocusAgent();
    if (name) {
        const uint32_t color = forViewer ? 0 : ITEM_NAME_COLOR_RESERVED;
        *name = { ItemCliGetNameSimple(m_item, forViewer ? ITEM_NAME_FLAGS_VIEWER : ITEM_NAME_FLAGS_OTHER, 0), 1, color, color, 0 };
    }
    if (!title)
        return;
    const wchar_t * text = ItemCliGetNameText(m_item, ITEM_NAME_FLAGS_VIEWER);
    unsigned def = 0;
    void * ownerData = nullptr;
    if (m_owner && AgentGetDef(m_owner, &def, &ownerData) && def == ZQ_AGENTDEF_CHAR) {
        if (const wchar_t * owner = CharCliAgentGetName(m_owner))
            text = text ? TextConcatFormat(text, ITEM_TEXT_RESERVED_FOR, 10, owner, 0) : TextEncodeFormat(ITEM_TEXT_RESERVED_FOR, 10, owner, 0);
    }
    *title = { text, 0, 0, 0, 0 };
}

uint32_t AvItem::GetMarkerColor(bool selected, AvMarkerStyle * out) {
    *out = { selected ? 0xff00ff00 : 0x6000ff00, 1 };
    return out->color;
}

void AvItem::Update(float seconds) {
    if (!TestFlags(ITEM_VIEW_FLAG_PICKING_UP))
        AvAgent::Update(seconds);
}

// Smaller z is higher, so the cylinder stands on the item's z and reaches up by its height, but by
// at least 25 to keep flat items easy to hit. A radius of 20 becomes 30. An item that is fully
// faded out cannot be hit.
bool AvItem::HitTest(const MathVec3 & origin, const MathVec3 & direction, float * distance) {
    if (!GetDrawAlpha())
        return false;
    const MathVec3 & p = GetPosition();
    const AvCylinder cylinder = { p.x, p.y, 1.5f * GetRadius(), p.z - std::max(GetHeight(), 25.0f), p.z };
    return AvIntersectCylinder(cylinder, origin, direction, distance);
}

unsigned AvItem::Animate(bool skip, float seconds, TArray<HGrModel> * models) {
    if (skip)
        return 0;
    if (ManagerTestFlags(MANAGER_FLAG_CINEMATIC)) {
        const unsigned type = ItemType();
        if (type != ITEM_TYPE_CINEMATIC_A && type != ITEM_TYPE_CINEMATIC_B)
            return 0;
    }
    // The alpha is brought up to date before it is tested, also for an item still hidden. Frames
    // that return above this line leave it as it was.
    UpdateDrawAlpha();
    if (!TestFlags(ITEM_VIEW_FLAG_SHOWN) || !GetDrawAlpha())
        return 0;
    // While the item falls its model is linked to the carrier, so the carrier is updated in its
    // place.
    if (m_fall)
        ModelUpdate(m_fall, seconds, models, 0);
    else if (m_model)
        ModelUpdate(m_model, seconds, models, 0);
    if (m_glow)
        ModelUpdate(m_glow, seconds, models, 0);
    SetFlag(AV_FLAG_DRAWN, true);
    return 1;
}

// Returns the item bit or 0. An item being picked up fails for each mask. The viewer bit refuses
// an item only while its owner is a live agent other than the focus agent.
uint32_t AvItem::FilterTest(uint32_t mask, float * weight) {
    if (weight)
        *weight = 0;
    if (!(mask & AV_TYPE_ITEM) || TestFlags(ITEM_VIEW_FLAG_PICKING_UP))
        return 0;
    if ((mask & ITEM_FILTER_FOR_VIEWER) && m_owner && AgentIsValid(m_owner) && m_owner != ManagerGetFocusAgent())
        return 0;
    return mask & AV_TYPE_ITEM;
}

void AvItem::OnTrigger(CTrigger * trigger) {
    if (trigger->m_kind != ITEM_TRIGGER_LAND || !m_fall)
        return;
    // The item is unlinked while the carrier's handle is still open. With m_fall null afterwards,
    // Animate goes back to updating the item's own model.
    if (m_model)
        ModelUnlink(m_fall, ITEM_FALL_KEY, m_model);
    HandleClose(m_fall);
    m_fall = nullptr;
    Land();
}

void AvItem::SetOwner(AgentId owner) {
    if (owner == m_owner)
        return;
    m_owner = owner;
    SelectOnAgentChanged(GetAgent());
    // A hidden item needs no refresh now, as Land does it when the item comes down.
    if (TestFlags(ITEM_VIEW_FLAG_SHOWN))
        RefreshDimming();
}

void AvItem::StartDrop(bool withFall) {
    SetFlag(ITEM_VIEW_FLAG_SHOWN, true);
    if (withFall && !m_fall && m_model) {
        m_fall = CreateAt(AV_ITEM_FALL_FILE, GetPosition());
        // The carrier's first sequence (no sequence has the id 0).
        TArray<uint32_t> ids;
        if (m_fall)
            ModelGetSequenceIds(m_fall, &ids);
        const int index = ids.Count() ? 0 : -1;
        if (index >= 0) {
            ModelPlaySequenceIndex(m_fall, (unsigned)index, 0);
            ModelLink(m_fall, ITEM_FALL_KEY, m_model, 0);
            // Old triggers go first so that one landing is pending at a time. The new one fires
            // after the length of the carrier's sequence: with 0.5 seconds the item lands half a
            // second from now.
            while (CTrigger * trigger = m_triggers.Head())
                AvTriggerCancel(trigger);
            m_triggers.ListLinkTail(AvTriggerCreate(ITEM_TRIGGER_LAND, SeqGetDuration(m_fall, index), 0, 0, GetAgent()));
            return;
        }
        HandleCloseSafe(m_fall);
        m_fall = nullptr;
    }
    Land();
}

// During a fall the old model is unlinked before it is released and the new one linked after it is
// built, so the item goes on riding the same carrier. The landing trigger is left alone.
void AvItem::Rebuild() {
    if (m_fall && m_model)
        ModelUnlink(m_fall, ITEM_FALL_KEY, m_model);
    // An item without a model (unknown item data) may get one now.
    if (m_model)
        ReleaseModel();
    BuildModel();
    if (m_fall && m_model)
        ModelLink(m_fall, ITEM_FALL_KEY, m_model, 0);
}

void AvItem::BeginPickup(AgentId picker) {
    if (TestFlags(ITEM_VIEW_FLAG_PICKING_UP))
        return;
    // The flag test above keeps an item to one entry, so the first picker keeps it and later ones
    // are ignored.
    AppendBounded(&s_pickups, { GetAgent(), picker }, "pick-ups");
    SetFlag(ITEM_VIEW_FLAG_PICKING_UP, true);
}

AvItem * ItemViewCreate (AgentId agent, uint32_t item) {
    if (!agent || agent >= AGENT_ID_LIMIT) {
        AvLog(2, "Item view: agent %u refused", agent);
        return nullptr;
    }
    if (AvAgent * old = ManagerFindAgent(agent)) {
        // Also an item whose pick-up never completed: its pick-up goes
        // with it.
        const uint32_t type = old->GetType();
        // The type was read beforehand because the old record must not be touched once it is
        // destroyed.
        AvLog(2, "Agentview type %d replaced by item", (int)type);
        ManagerDestroyAgent(old);
        // A character or gadget replaced ends as if it went.
        if (type == AV_TYPE_CHAR)
            ItemPickupDone(agent, false);
        StartOwnerDrops(agent);
    }
    auto * record = new AvItem(agent, item);
    ManagerAdd(record);
    return record;
}

AvItem * ItemViewFind (AgentId agent) {
    return static_cast<AvItem *>(ManagerFindItem(agent));
}

// Enters the item twice: the first list hides its coming view, the second lets the owner's
// activation or end find it. An owner that is neither character nor gadget is refused, since
// nothing would then start the drop.
void ItemExpectDrop (AgentId item, AgentId owner) {
    AvAgent * record = ManagerFindAgent(owner);
    if (!record || !item)
        return;
    if (record->GetType() != AV_TYPE_CHAR && record->GetType() != AV_TYPE_GADGET)
        return;
    AppendBounded(&s_pendingDrops, item, "announced drops");
    AppendBounded(&s_ownerDrops, { item, owner }, "owners' drops");
}

void ItemGadgetActivated (AgentId gadget) {
    StartOwnerDrops(gadget);
}

void ItemOwnerGone (AgentId owner) {
    StartOwnerDrops(owner);
}

void ItemPickUp (AgentId item, AgentId picker) {
    AvItem * record = ItemViewFind(item);
    if (!record)
        return;
    if (CharViewFind(picker))
        record->BeginPickup(picker);
    else
        ItemRemove(item);
}

// Works from the end because finished entries are removed on the way. The item id and position are
// read for the sound and the message before the view is destroyed.
void ItemPickupDone (AgentId picker, bool sound) {
    for (size_t i = s_pickups.size(); i-- > 0;) {
        if (s_pickups[i].other != picker)
            continue;
        const AgentId item = s_pickups[i].item;
        RemoveAtFast(&s_pickups, i);
        AvItem * record = ItemViewFind(item);
        if (!record)
            continue;
        if (sound && picker == ManagerGetFocusAgent()) {
            const unsigned type = Valid(record->GetItem()) ? ItemCliGetData(record->GetItem()).type : ITEM_TYPES;
            AvPlaySound3dId(ItemPickupSound(type), record->GetPosition(), false);
            FrameBroadcast(UI_MSG_ITEM_PICKED_UP, reinterpret_cast<void *>(static_cast<uintptr_t>(record->GetItem())), nullptr);
        }
        record->ClearPickup();
        ManagerDestroyAgent(record);
    }
}

void ItemRemove (AgentId item) {
    AvItem * record = ItemViewFind(item);
    // An item being picked up is left for ItemPickupDone to destroy.
    if (record && !record->TestFlags(ITEM_VIEW_FLAG_PICKING_UP))
        ManagerDestroyAgent(record);
}

FileId ItemDropSound (unsigned type) {
    return ItemSoundsOf(type).drop;
}

FileId ItemPickupSound (unsigned type) {
    return ItemSoundsOf(type).pickup;
}

void ItemRefreshAllDimming () {
    // Agent ids start at 1, as 0 means no agent. Hidden items are passed over because landing sets
    // their dimming.
    for (AgentId agent = 1; agent < ManagerGetCount(); ++agent)
        if (AvItem * record = ItemViewFind(agent))
            if (record->TestFlags(ITEM_VIEW_FLAG_SHOWN))
                record->RefreshDimming();
}

unsigned ItemPendingDropCount () {
    return (unsigned)s_pendingDrops.size();
}

unsigned ItemPickupCount () {
    return (unsigned)s_pickups.size();
}

void ItemViewsShutdown () {
    s_pendingDrops = {};
    s_ownerDrops = {};
    s_pickups = {};
}
