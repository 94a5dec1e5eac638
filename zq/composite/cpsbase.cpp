// The base of every composite object: the model, the items of the nine
// equipment slots, costume overrides and the models linked at the four
// link points; and the monster composite.
#include "zq/composite/cpslocal.h"

#include "base/rtl/math.h"
#include "zq/char/cli/charagent.h"
#include "zq/const/const.h"

#include "engine/gr/grtex.h"
#include "engine/gr/grtex2d.h"

#include "base/rtl/log.h"

// Indexed by link point number, in the order of the bits that CompositeLinkPointsOfType returns.
// BuildLink gives ModelLink and ModelUnlink the same entry, so a model comes off at the key it was
// put on with.
const uint32_t COMPOSITE_ACTION_POINTS[COMPOSITE_LINK_POINTS] = { 0x0932b878, 0x5f19ea9b, 0x00009a20, 0x002ae38f };

namespace {

// Both lists run through the composites themselves, each by its own link member, so a composite
// can stand in both at once. The offsets must be set before the first composite is linked.
struct Lists {
    TList<CICompositeBase> registry;
    TList<CICompositeBase> queue;
    Lists() {
        registry.ListSetLinkOffset(LinkOffsetOf(&CICompositeBase::m_registryLink));
        queue.ListSetLinkOffset(LinkOffsetOf(&CICompositeBase::m_queueLink));
    }
};

// The static is built at the first call, so the lists exist when a composite's constructor links
// itself, whatever the order of static initialisation.
Lists & L () {
    static Lists s_lists;
    return s_lists;
}

// File id 0 marks an empty slot.
bool Holds (const ItemData & data) {
    return data.fileId != 0;
}

// Costume parts: slot 2 takes part 3, slot 3 part 1, slot 5 part 0 and
// slot 6 part 2 of the body set.
int BodyPartOfSlot (unsigned slot) {
    // -1 means that costumes have no body part for the slot. CompositeBaseSetSlotItem tests for it
    // before it casts the part to unsigned.
    switch (slot) {
        case 2:
            return 3;
        case 3:
            return 1;
        case 5:
            return 0;
        case 6:
            return 2;
        default:
            return -1;
    }
}

// An owner whose scaled height lies from 48 to 96, both ends included, leaves its linked models at
// scale 1; BuildLink adjusts them outside that range.
constexpr float LINK_EXTENT_LOW = 48;
constexpr float LINK_EXTENT_HIGH = 96;

} // namespace

// The result is a bit mask with bit p for link point p: 2 means point 1, 4 point 2 and 8 point 3.
// Type 32 gives 3, so one item is linked at points 0 and 1. With 0 the slot still keeps its item
// data, but nothing is linked for it.
unsigned CompositeLinkPointsOfType (unsigned type) {
    switch (type) {
        case 5:
        case 12:
        case 15:
        case 35:
            return 1;
        case 1:
        case 2:
        case 6:
        case 22:
        case 26:
        case 27:
        case 28:
        case 36:
        case 42:
            return 2;
        case 16:
            return 4;
        case 24:
            return 8;
        case 32:
            return 3;
        default:
            return 0;
    }
}

CICompositeBase::CICompositeBase() {
    L().registry.ListLinkTail(this);
}

CICompositeBase::~CICompositeBase() {
    for (HModel & link : m_linkModels)
        if (link) {
            HandleClose(link);
            link = nullptr;
        }
    if (m_model)
        HandleClose(m_model);
    // Must come before the test of Head: while this composite is still in the registry, the list
    // is not empty, and the last one to go would not flush the cache.
    L().registry.ListUnlinkNode(this);
    if (!L().registry.Head())
        CompositeCacheFlush();
    L().queue.ListUnlinkNode(this);
}

// Reads the model at the slot's lowest link point. A result of 0 can also mean that the model is
// not linked yet.
uint32_t CICompositeBase::GetItemClassFlags(unsigned slot) {
    unsigned point = 0;
    if (slot >= COMPOSITE_SLOTS || !CompositeBaseGetSlotLink(slot, &point) || !m_linkModels[point])
        return 0;
    return ModelGetFileFlags(m_linkModels[point]);
}

// The new data must already be in the slot, because its type picks the points. A point holds one
// slot, so a slot added later takes a shared point over.
void CICompositeBase::AddSlot(unsigned slot) {
    const unsigned points = CompositeLinkPointsOfType(m_slotItemData[slot].type);
    for (unsigned p = 0; p < COMPOSITE_LINK_POINTS; ++p)
        if (points >> p & 1)
            CompositeBaseSetLinkSlot(p, (uint8_t)slot);
}

// Goes by the type still stored in the slot, so it must run before the data is cleared or
// replaced. The model itself comes off at the next Update, when BuildLink finds no slot for the
// point.
void CICompositeBase::RemoveSlot(unsigned slot) {
    const unsigned points = CompositeLinkPointsOfType(m_slotItemData[slot].type);
    for (unsigned p = 0; p < COMPOSITE_LINK_POINTS; ++p)
        if (points >> p & 1)
            CompositeBaseSetLinkSlot(p, COMPOSITE_NO_SLOT);
}

// Marks the points that the slot holds now and leaves their assignment alone. A slot that holds no
// point, such as one with body armour, does not queue the composite.
void CICompositeBase::RefreshSlot(unsigned slot) {
    bool any = false;
    for (unsigned p = 0; p < COMPOSITE_LINK_POINTS; ++p)
        if (m_linkSlot[p] == slot) {
            m_linkInvalid |= 1u << p;
            any = true;
        }
    if (any)
        CompositeBaseQueue();
}

// A hook for derived classes. On false, BuildLink closes the model and leaves the point marked, so
// the link is tried again at a later Update.
bool CICompositeBase::AcceptLinkModel(HModel) {
    return true;
}

// CompositeBaseSetSlotItem looks up costumes for professions 1 to 10 only, so a class that wears
// them must override this.
unsigned CICompositeBase::GetProfession() {
    return COMPOSITE_PROFESSION_NONE;
}

// Linking a composite that is already queued moves it to the tail, so it cannot stand in the queue
// twice.
void CICompositeBase::CompositeBaseQueue() {
    L().queue.ListLinkTail(this);
}

bool CICompositeBase::IsQueued() const {
    return m_queueLink.IsLinked();
}

// Notes the change and touches no model; BuildLink does that later. The bit and the queue entry
// belong together, since the update functions reach a marked point only through the queue.
void CICompositeBase::CompositeBaseSetLinkSlot(unsigned point, uint8_t slot) {
    m_linkSlot[point] = slot;
    m_linkInvalid |= 1u << point;
    CompositeBaseQueue();
}

// Gives the lowest link point of the item's type, so type 32 yields 0 although it also uses point
// 1. The output is written only when the result is true.
bool CICompositeBase::CompositeBaseGetSlotLink(unsigned slot, unsigned * point) {
    if (slot >= COMPOSITE_SLOTS || !Holds(m_slotItemData[slot]))
        return false;
    const unsigned points = CompositeLinkPointsOfType(m_slotItemData[slot].type);
    for (unsigned p = 0; p < COMPOSITE_LINK_POINTS; ++p)
        if (points >> p & 1) {
            *point = p;
            return true;
        }
    return false;
}

// The caller gets a handle of its own to close; the one in m_linkModels stays with the composite.
HModel CICompositeBase::CompositeBaseGetSlotModel(unsigned slot) {
    unsigned point = 0;
    if (!CompositeBaseGetSlotLink(slot, &point) || !m_linkModels[point])
        return nullptr;
    return HandleDuplicateAs(m_linkModels[point]);
}

// Works out the slot's costume override, then takes one of three ways: clear the slot, refresh its
// dye in place, or swap the item by RemoveSlot, store and AddSlot. Item 0 means no item and dye 0
// means no dye override. A slot can be filled by its override alone, with item id 0.
void CICompositeBase::CompositeBaseSetSlotItem(unsigned s, unsigned itemId, uint32_t dyeOverride) {
    if (s >= COMPOSITE_SLOTS)
        return;
    const ItemData none = {};
    const ItemData & item = itemId ? ItemCliGetData(itemId) : none;
    // Costume override.
    uint32_t o = 0;
    const unsigned profession = GetProfession();
    // The costume tables are indexed by profession - 1, so the test keeps the index from 0 to 9.
    if (profession >= 1 && profession <= 10) {
        // The costume slots override themselves with their own file. That gives them the override
        // flags and, through overrideChanged, makes a costume put on or taken off reach the slots
        // it covers.
        if (s == 7 || s == 8) {
            o = itemId ? item.fileId : 0;
        } else if (BodyPartOfSlot(s) >= 0 && Holds(m_slotItemData[7])) {
            // For example, profession 3 and slot 5 ask for part 0 at index 2. If the file in slot
            // 7 belongs to no body set, the override stays 0 and the slot shows its own item.
            if (const unsigned set = ConstCostumeFindBody(m_slotItemData[7].fileId, 0))
                o = ConstCostumeGetBodyPart(set, (unsigned)BodyPartOfSlot(s), profession - 1);
        } else if (s == 4 && Holds(m_slotItemData[8])) {
            if (const unsigned set = ConstCostumeFindHat(m_slotItemData[8].fileId, 0))
                o = ConstCostumeGetHat(set, profession - 1);
        }
    }
    // Any override other than 0 counts as changed, even if it is the same as before. Such a slot
    // skips the shortcut for an unchanged item below, so a new costume dye still gets through to
    // the covered slots.
    const bool overrideChanged = o != m_slotOverride[s] || o != 0;
    m_slotOverride[s] = o;
    if (!itemId && !o) {
        // Clearing a slot that is already empty ends here and does not queue the composite.
        if (!Holds(m_slotItemData[s]) && !m_slotItemId[s] && !overrideChanged)
            return;
        if (Holds(m_slotItemData[s]))
            RemoveSlot(s);
        m_slotItemData[s] = {};
        m_slotItemId[s] = 0;
    } else {
        ItemData data = itemId ? item : none;
        if (!o) {
            if (dyeOverride) {
                data.flags |= ITEM_FLAG_ALT_DYE;
                data.dyeColor = (uint16_t)dyeOverride;
            }
        } else {
            data.flags |= COMPOSITE_OVERRIDE_FLAGS;
            data.fileId = o;
            if (s == 7 || s == 8) {
                if (dyeOverride)
                    data.dyeColor = (uint16_t)dyeOverride;
            } else if (s == 4) {
                // A covered slot takes its dye from the costume, not from its own item, so the
                // costume slot has to be stored before the slots it covers are set.
                data.dyeColor = m_slotItemData[8].dyeColor;
                data.dyeByte = m_slotItemData[8].dyeByte;
            } else {
                data.dyeColor = m_slotItemData[7].dyeColor;
                data.dyeByte = m_slotItemData[7].dyeByte;
            }
        }
        const ItemData & old = m_slotItemData[s];
        // Must be worked out before the slot is written, because old is a reference to the stored
        // data itself.
        const bool dyeChanged = ((data.flags ^ old.flags) & ITEM_FLAG_ALT_DYE) || data.dyeColor != old.dyeColor || data.dyeByte != old.dyeByte;
        // The same item without an override is compared by dye alone. A changed file under the
        // same item id goes unnoticed here; CompositeBaseRefreshItem picks that up.
        if (itemId == m_slotItemId[s] && Holds(old) && !overrideChanged) {
            if (!dyeChanged)
                return;
            m_slotItemData[s] = data;
            RefreshSlot(s);
            return;
        }
        // The old item may use other link points than the new one, so its points are released
        // before its type is overwritten.
        if (Holds(old))
            RemoveSlot(s);
        m_slotItemId[s] = itemId;
        m_slotItemData[s] = data;
        AddSlot(s);
    }
    // Runs last, since the covered slots read slot 7 or 8 when they are set again. The recursion
    // ends there: the slots set by the refresh are not 7 or 8.
    if (overrideChanged)
        CompositeBaseRefreshCostume(s);
}

// Sets each covered slot again with its own item id, so that CompositeBaseSetSlotItem finds the
// new override, or none once the costume is off.
void CICompositeBase::CompositeBaseRefreshCostume(unsigned s) {
    if (s == 8) {
        CompositeBaseSetSlotItem(4, m_slotItemId[4], 0);
    } else if (s == 7) {
        const unsigned slots[] = { 5, 3, 6, 2 };
        for (unsigned t : slots)
            CompositeBaseSetSlotItem(t, m_slotItemId[t], 0);
        if (COMPOSITE_COSTUME_REFRESH_FIX)
            CompositeBaseSetSlotItem(4, m_slotItemId[4], 0);
    }
}

// True means the point needs no more work, also when it is left empty; false keeps its bit set for
// another try. The old model is taken off first, so the point stays bare while a new file is
// awaited.
bool CICompositeBase::BuildLink(unsigned n) {
    const uint32_t key = COMPOSITE_ACTION_POINTS[n];
    if (m_linkModels[n]) {
        ModelUnlink(m_model, key, m_linkModels[n]);
        HandleClose(m_linkModels[n]);
        m_linkModels[n] = nullptr;
    }
    const unsigned slot = m_linkSlot[n];
    if (slot == COMPOSITE_NO_SLOT)
        return true;
    const ItemData & data = m_slotItemData[slot];
    if (!CompositeFileIsPresent(data.fileId))
        return false; // built once the file is here
    const CompositePath path(data.fileId);
    const MathVec3 origin = {};
    HModel link = ModelCreate(path.text, &origin, 2, nullptr);
    // A file that is present but gives no model is not tried again until the point is next marked.
    if (!link)
        return true;
    if (!AcceptLinkModel(link)) {
        HandleClose(link);
        return false;
    }
    float scale = ModelGetDefaultScale(m_model);
    // A default scale other than 1 is passed to the link as it is. Otherwise the owner's scaled
    // height decides: 120 / 72 = 1.667 becomes 1.2, and 40 / 72 = 0.556 becomes 0.8.
    if (scale == 1.0f) {
        float radius = 0, top = 0, bottom = 0;
        ModelGetAxisBounds(m_model, 0, &radius, &top, &bottom);
        const float extent = (top - bottom) * ModelGetScale(m_model);
        if (extent < LINK_EXTENT_LOW || extent > LINK_EXTENT_HIGH) {
            scale = extent / 72;
            scale = scale < 0.8f ? 0.8f : scale > 1.2f ? 1.2f
                                                       : scale;
        }
    }
    ModelSetScale(link, scale);
    ModelLink(m_model, key, link, 0);
    m_linkModels[n] = link;
    if (!ConstItemColorIsDefault(data.dyeColor, data.flags)) {
        HGrTexture blit = nullptr, base = nullptr;
        ModelGetTexture(link, 1, &blit, &base);
        if (!blit) {
            LogMsg(2, "Linked item specifies a custom color but uses a model file %xthat does not define an armor texture.", data.fileId);
        } else {
            const ConstColorAdjust c = ConstItemColorUnpack(data.dyeColor, data.flags, data.dyeByte);
            if (base) {
                // The alpha of the base texture is the dye mask. The dyed copy keeps its colours
                // but takes that alpha, then is blended over the original, whose own alpha is
                // preserved. Dyeing the original directly would colour the parts outside the mask
                // too.
                HGrTexture work = GrTextureDuplicate(blit);
                GrTextureAdjustColor(work, c.brightness, c.contrast, c.hue, c.saturation, c.value);
                GrTextureCopy(work, { 0, 0 }, base, GR_BLT_PRESERVE_DEST_RGB);
                GrTextureCopy(blit, { 0, 0 }, work, GR_BLT_ALPHA_BLEND | GR_BLT_PRESERVE_DEST_ALPHA);
                HandleClose(work);
            } else {
                GrTextureAdjustColor(blit, c.brightness, c.contrast, c.hue, c.saturation, c.value);
            }
        }
        HandleCloseSafe(blit);
        HandleCloseSafe(base);
    }
    return true;
}

// A point that has to wait keeps its bit and does not hold up the points after it. The result is
// true once no bit is left, which tells the caller to take the composite off the queue.
bool CICompositeBase::Update() {
    for (unsigned n = 0; n < COMPOSITE_LINK_POINTS && m_linkInvalid; ++n) {
        if (!(m_linkInvalid >> n & 1))
            continue;
        if (BuildLink(n))
            m_linkInvalid &= ~(1u << n);
    }
    return m_linkInvalid == 0;
}

void CICompositeBase::CompositeBaseSetAgentGeometry(unsigned agentId) {
    if (!(CharCliAgentGetClassData(agentId).flags & CHAR_CLASS_FLAG_COMPOSITE))
        return;
    FileId ids[8];
    // With no ids collected the model keeps the geometry it has.
    if (const unsigned count = CompositeCollectAgentIds(agentId, ids))
        ModelSetGeometryFiles(m_model, count, ids, nullptr);
}

void CICompositeMonster::CompositeMonsterInitFromFile(uint32_t modelFileId, uint32_t geometryId, const MathVec3 & origin, HModel * outModel) {
    m_model = CompositeCreateModelFromFile(modelFileId, geometryId, origin);
    // The caller receives a second handle and must close it; the destructor closes m_model.
    if (outModel)
        *outModel = HandleDuplicateAs(m_model);
}

void CICompositeMonster::CompositeMonsterInitFromAgent(unsigned agentId, unsigned classId, const MathVec3 & origin, HModel * outModel, float * outScale) {
    m_model = CompositeCreateMonsterModel(agentId, classId, origin);
    // The top byte of the colour word is the scale in percent: 120 gives 1.2. The scale handed out
    // is the one used, so 5 comes back as 1.0.
    unsigned percent = CharCliAgentGetColorShift(agentId) >> 24;
    if (percent <= 5) {
        // A scale of 0 to 5 % would shrink the model to nothing.
        LogMsg(2, "Composite: agent %u has a scale of %u%%; 100%% is used", agentId, percent);
        percent = 100;
    }
    const float scale = (float)percent * 0.01f;
    if (percent != 100)
        ModelSetScale(m_model, scale);
    if (outModel)
        *outModel = HandleDuplicateAs(m_model);
    if (outScale)
        *outScale = scale;
}

void CompositeBaseUpdateAll () {
    TList<CICompositeBase> & queue = L().queue;
    for (CICompositeBase * c = queue.Head(); c;) {
        // The successor is fetched before Update, because unlinking the composite would lose the
        // place in the queue. One that is not finished stays where it is.
        CICompositeBase * next = queue.ListNext(c);
        if (c->Update())
            queue.ListUnlinkNode(c);
        c = next;
    }
}

void CompositeBaseUpdateSome (unsigned budget) {
    TList<CICompositeBase> & queue = L().queue;
    // Each composite queued when the call begins is visited at most once,
    // oldest first; one still waiting goes to the tail, so that those
    // behind it get their turn at the next call.
    CICompositeBase * last = queue.ListTail();
    for (unsigned n = 0; n < budget; ++n) {
        CICompositeBase * c = queue.Head();
        if (!c)
            break;
        // The tail noted at the start ends the pass. With A, B and C queued and A waiting, A moves
        // behind C, then B and C are visited, and the call stops before it would reach A again.
        const bool final = c == last;
        if (c->Update())
            queue.ListUnlinkNode(c);
        else
            queue.ListLinkTail(c);
        if (final)
            break;
    }
}

// Reloads the item's data in each slot of each living composite that holds it, whether queued or
// not. The slot's override file is kept, and only slots that hold a link point are marked for a
// rebuild.
void CompositeBaseRefreshItem (unsigned itemId) {
    if (!itemId)
        return;
    TList<CICompositeBase> & registry = L().registry;
    for (CICompositeBase * c = registry.Head(); c; c = registry.ListNext(c))
        for (unsigned s = 0; s < COMPOSITE_SLOTS; ++s) {
            if (c->m_slotItemId[s] != itemId)
                continue;
            ItemData data = ItemCliGetData(itemId);
            if (c->m_slotOverride[s]) {
                data.fileId = c->m_slotOverride[s];
                data.flags |= COMPOSITE_OVERRIDE_FLAGS;
                // The covered slots hold copies of the costume's dye, so a new dye has to be
                // written into them as well.
                if (s == 8) {
                    c->m_slotItemData[4].dyeColor = data.dyeColor;
                    c->m_slotItemData[4].dyeByte = data.dyeByte;
                    c->RefreshSlot(4);
                } else if (s == 7) {
                    for (unsigned t : { 5u, 3u, 6u, 2u }) {
                        c->m_slotItemData[t].dyeColor = data.dyeColor;
                        c->m_slotItemData[t].dyeByte = data.dyeByte;
                        c->RefreshSlot(t);
                    }
                } else {
                    // The same choice as in CompositeBaseSetSlotItem: slot 4 follows the hat in
                    // slot 8, the body slots follow slot 7.
                    const unsigned from = s == 4 ? 8 : 7;
                    data.dyeColor = c->m_slotItemData[from].dyeColor;
                    data.dyeByte = c->m_slotItemData[from].dyeByte;
                }
            }
            c->m_slotItemData[s] = data;
            c->RefreshSlot(s);
        }
}

// The registry holds a composite from its constructor to its destructor, so this counts the living
// ones.
unsigned CompositeGetCount () {
    unsigned n = 0;
    for (CICompositeBase * c = L().registry.Head(); c; c = L().registry.ListNext(c))
        ++n;
    return n;
}

unsigned CompositeGetQueuedCount () {
    unsigned n = 0;
    for (CICompositeBase * c = L().queue.Head(); c; c = L().queue.ListNext(c))
        ++n;
    return n;
}
