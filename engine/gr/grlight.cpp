// Lights, light zones and the back end's light slot table.
#include "engine/gr/grlight.h"

#include "engine/gr/grddi.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grperf.h"
#include "engine/gr/grtrans.h"
#include "engine/services/partition.h"

#include "base/rtl/err.h"
#include "base/rtl/prop.h"

#include <algorithm>
#include <cmath>

class CIGrLight;

// Each light takes a reference on its zone, while m_lights and the partition hold plain pointers
// that do not keep a light alive. A light therefore has to take itself out of both in its
// destructor, before it gives the zone's reference back.
class CIGrLightZone : public HandleObject {
public:
    // The lights not filed in the partition: directional ones first.
    TArray<CIGrLight *> m_lights;
    // With GR_LIGHTZONE_NO_DEFAULT set, IGrLightSelect does not add the default zone's lights.
    uint32_t m_flags;
    // Null until GrLightZoneSetPartition; owned by the zone and deleted in FreePartition.
    TPartition<CIGrLight> * m_partition = nullptr;

    explicit CIGrLightZone(uint32_t flags)
        : m_flags(flags) {}
    ~CIGrLightZone() override;
};

// An enabled light is filed either in its zone's list or in the zone's partition, as File decides.
// A setter that changes what File looks at must call File, and one that changes what QueueLight
// sends must call IGrLightRelease.
class CIGrLight : public HandleObject {
public:
    CIGrLightZone * m_zone;
    uint32_t m_type;
    MathVec3 m_color{ 0, 0, 0 };
    MathVec3 m_secondaryColor{ 0, 0, 0 };
    // The direction of a directional light, or the position of an omni one.
    MathVec3 m_vector{ 0, 0, 0 };
    // Near and far are tested separately: the near range tells ReachesBound whether to test
    // distance at all, the far range tells File whether the light can go into the partition.
    float m_nearRange = UNATTENUATING_NEAR_DIST;
    float m_farRange = UNATTENUATING_NEAR_DIST;
    uint32_t m_enabled = 1;
    // A hint, not proof: the light holds the slot only while s_slots[m_slot].owner points to it.
    // The number is kept after the slot is lost, so the next binding tries it first.
    uint32_t m_slot = 0;
    IPartition::Link m_partitionLink;

    CIGrLight(CIGrLightZone * zone, uint32_t type)
        : m_zone(zone), m_type(type) {
        zone->HandleObjectAddRef();
    }
    ~CIGrLight() override;

    bool IsOmni () const { return m_type != GR_LIGHT_DIRECTIONAL; }
    // For the setters that serve one type only.
    bool CheckDirectional () const {
        ASSERT(m_type == GR_LIGHT_DIRECTIONAL);
        return m_type == GR_LIGHT_DIRECTIONAL;
    }
    bool CheckOmni () const {
        ASSERT(m_type != GR_LIGHT_DIRECTIONAL);
        return m_type != GR_LIGHT_DIRECTIONAL;
    }
    float GetFarDist () const { return m_farRange; }
    bool IsAttenuated () const { return m_nearRange != UNATTENUATING_NEAR_DIST; }
};

namespace {

struct Slot {
    CIGrLight * owner;
};

// The slots' owners, and their order from least (front) to most recently
// used.
Slot s_slots[GR_LIGHT_SLOTS];
// Must stay a permutation of the slot numbers. Free slots stay in front of owned ones, because
// binding moves a slot to the back and releasing moves it to the front; IGrLightReleaseAll depends
// on this. Slot numbers are also bit positions in 32-bit masks, so they must stay below 32.
uint8_t s_order[GR_LIGHT_SLOTS] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31 };

CIGrLightZone * s_defaultZone;
// A plain pointer without a reference; the zone's destructor resets it. Null while no zone has
// been selected and no default exists.
CIGrLightZone * s_currentZone;
// The most lights bound by one completed SelectZone call since the last IGrLightEndFrame. A
// selection that covers two zones counts them separately.
unsigned s_frameMax;
TArray<CIGrLight *> s_scratch;

unsigned OrderIndex (unsigned slot) {
    for (unsigned i = 0; i < GR_LIGHT_SLOTS; ++i) {
        if (s_order[i] == slot)
            return i;
    }
    ASSERT(!"slot in order");
    return 0;
}

void MoveToLeastRecent (unsigned slot) {
    unsigned i = OrderIndex(slot);
    // Shifts the entries before the slot one place back: for slot 2 the order 0, 1, 2, 3 becomes
    // 2, 0, 1, 3. The ranges overlap, so the copy has to run from the end.
    std::move_backward(s_order, s_order + i, s_order + i + 1);
    s_order[0] = (uint8_t)slot;
}

void MoveToMostRecent (unsigned slot) {
    unsigned i = OrderIndex(slot);
    // The mirror case: the entries after the slot move one place forward, so 0, 1, 2, 3 with slot
    // 1 would become 0, 2, 3, 1.
    std::move(s_order + i + 1, s_order + GR_LIGHT_SLOTS, s_order + i);
    s_order[GR_LIGHT_SLOTS - 1] = (uint8_t)slot;
}

// Drops the light's slot so that its next binding sends it again.
void IGrLightRelease (CIGrLight * light) {
    Slot & slot = s_slots[light->m_slot];
    // Another light may have taken the remembered slot since, and must keep it.
    if (slot.owner != light)
        return;
    slot.owner = nullptr;
    // Going to the front makes the free slot the first choice and keeps the free slots together.
    MoveToLeastRecent(light->m_slot);
}

// Copies the light's values into the command. Later changes to the light reach the device only
// when it is queued again, which is why the setters release the slot.
void QueueLight (uint32_t deviceId, const CIGrLight * light, unsigned slot) {
    auto * cmd = static_cast<DdiCmdSetLight *>(IGrDeviceAllocCommandById(deviceId, 2, sizeof(DdiCmdSetLight)));
    cmd->type = DDI_CMD_SET_LIGHT;
    cmd->slot = slot;
    cmd->lightType = light->m_type;
    const MathVec3 * vectors[3] = { &light->m_color, &light->m_secondaryColor, &light->m_vector };
    float * out[3] = { cmd->color, cmd->secondaryColor, cmd->vector };
    for (unsigned v = 0; v < 3; ++v) {
        out[v][0] = vectors[v]->x;
        out[v][1] = vectors[v]->y;
        out[v][2] = vectors[v]->z;
    }
    cmd->nearRange = light->m_nearRange;
    cmd->farRange = light->m_farRange;
}

// The light's slot, queuing the light when the slot does not hold it;
// GR_LIGHT_SLOTS when every free slot is in usedMask.
unsigned IGrLightBind (CIGrLight * light, uint32_t deviceId, uint32_t usedMask) {
    unsigned slot = light->m_slot;
    // The slot still holds the light's current values, since any change would have released it, so
    // nothing is queued.
    if (s_slots[slot].owner == light) {
        MoveToMostRecent(slot);
        return slot;
    }
    // The old slot is taken again if it is free and unused. Otherwise the least recently used slot
    // outside usedMask is taken, even from another light. Starting empty, the first light gets
    // slot 0; the second also remembers 0, finds it owned, and takes 1 from the order 1, 2, ...,
    // 31, 0.
    if (s_slots[slot].owner || (usedMask & (1u << slot))) {
        slot = GR_LIGHT_SLOTS;
        for (unsigned i = 0; i < GR_LIGHT_SLOTS; ++i) {
            if (!(usedMask & (1u << s_order[i]))) {
                slot = s_order[i];
                break;
            }
        }
        if (slot == GR_LIGHT_SLOTS)
            return slot;
    }
    // A light that loses its slot here is not told: its m_slot goes stale, and the owner check
    // sends it through a new binding next time.
    s_slots[slot].owner = light;
    MoveToMostRecent(slot);
    light->m_slot = slot;
    QueueLight(deviceId, light, slot);
    return slot;
}

void LeaveList (CIGrLight * light) {
    TArray<CIGrLight *> & lights = light->m_zone->m_lights;
    for (unsigned i = 0; i < lights.Count(); ++i) {
        if (lights[i] == light) {
            lights.ArrayRemoveAt(i);
            return;
        }
    }
}

void JoinList (CIGrLight * light) {
    TArray<CIGrLight *> & lights = light->m_zone->m_lights;
    // File runs again on each change of position, so a light already listed must not be added
    // twice.
    for (CIGrLight * other : lights) {
        if (other == light)
            return;
    }
    // Directional lights go in front, so SelectZone gives them slots before the omni lights can
    // use them up.
    if (light->IsOmni())
        lights.ArrayAdd(light);
    else
        lights.ArrayInsert(0, light);
}

void LeavePartition (CIGrLight * light) {
    CIGrLightZone * zone = light->m_zone;
    if (zone->m_partition && light->IsOmni())
        PartitionRemove(zone->m_partition, light);
}

// Puts the light where its current state belongs and takes it out of the other place. It may be
// called repeatedly; an omni light that stays in the partition gets its circle updated.
void File (CIGrLight * light) {
    CIGrLightZone * zone = light->m_zone;
    if (!light->m_enabled) {
        LeaveList(light);
        LeavePartition(light);
        return;
    }
    // A light without a far limit has no circle to file, so it stays in the list and is considered
    // for each bound.
    if (light->IsOmni() && zone->m_partition && light->m_farRange != UNATTENUATING_NEAR_DIST) {
        PartitionUpdateCircle(zone->m_partition, light, { light->m_vector.x, light->m_vector.y }, light->m_farRange);
        LeaveList(light);
        return;
    }
    LeavePartition(light);
    JoinList(light);
}

void ColorOf (MathVec3 * out, const uint8_t color[3], float intensity) {
    // The result is not clamped: 255 with intensity 2 gives 2.0.
    out->x = (float)color[0] * intensity / 255.0f;
    out->y = (float)color[1] * intensity / 255.0f;
    out->z = (float)color[2] * intensity / 255.0f;
}

CIGrLight * FromHandle (HGrLight light) {
    auto * ptr = HandleGetAs<CIGrLight>(light, GR_KEY_LIGHT);
    ASSERT(ptr);
    return ptr;
}

CIGrLightZone * DefaultZone () {
    if (!s_defaultZone) {
        s_defaultZone = new CIGrLightZone(0);
        // A zone the caller has already selected stays current.
        if (!s_currentZone)
            s_currentZone = s_defaultZone;
    }
    return s_defaultZone;
}

HGrLight Create (CIGrLightZone * zone, unsigned type, const uint8_t color[3], float intensity) {
    auto * light = new CIGrLight(zone, type);
    ColorOf(&light->m_color, color, intensity);
    // A new light has no far limit yet, so it starts in the list even if the zone has a partition.
    File(light);
    ASSERT(PropIsInteractive());
    return HandleCreateAs<HGrLight>(light, "HGrLight", GR_KEY_LIGHT);
}

// Tests the box around the light's range, not the sphere, so a light near a corner of that box may
// be accepted without touching the bound.
bool ReachesBound (const CIGrLight * light, const GrBound & bound) {
    if (!light->IsAttenuated())
        return true;
    float r = light->m_farRange;
    const MathVec3 & p = light->m_vector;
    return GrBoundIntersectsBox(bound, { p.x - r, p.y - r, p.z - r }, { p.x + r, p.y + r, p.z + r });
}

// Binds the lights of one zone that reach the bound.
bool SelectZone (uint32_t deviceId, CIGrLightZone * zone, const GrBound & bound, bool allowOmni, uint32_t * lightMask, uint32_t * usedMask) {
    unsigned count = 0;
    auto bind = [&] (CIGrLight * light) {
        unsigned slot = IGrLightBind(light, deviceId, *usedMask);
        // All slots are in use by this selection. Taking one would replace a light already chosen
        // for the same bound.
        if (slot == GR_LIGHT_SLOTS)
            return false;
        *lightMask |= 1u << slot;
        *usedMask |= 1u << slot;
        ++count;
        return true;
    };
    for (CIGrLight * light : zone->m_lights) {
        if (!ReachesBound(light, bound))
            continue;
        // File moves omni lights with a far limit into the partition, so finding one here means a
        // change was made without refiling.
        if (zone->m_partition)
            ASSERT(!light->IsOmni() || light->GetFarDist() == UNATTENUATING_NEAR_DIST);
        if (light->IsOmni() && !allowOmni)
            continue;
        if (!bind(light))
            return false;
    }
    if (zone->m_partition && allowOmni) {
        float r = bound.m_sphereRadius;
        // The partition is flat, so the bound's sphere becomes a square in x and y. The cells may
        // return lights further away, and ReachesBound sorts those out, with z included.
        MathRect rect = { bound.centre.x - r, bound.centre.y - r, bound.centre.x + r, bound.centre.y + r };
        PartitionGatherCells(zone->m_partition, PartitionGetCellRect(zone->m_partition, rect));
        // The array is shared between calls and must be emptied before each gathering.
        s_scratch.ArraySetCount(0);
        PartitionGatherObjects(zone->m_partition, &s_scratch);
        for (CIGrLight * light : s_scratch) {
            if (!ReachesBound(light, bound))
                continue;
            if (!bind(light))
                return false;
        }
    }
    s_frameMax = std::max(s_frameMax, count);
    return true;
}

TPartition<CIGrLight> * NewPartition () {
    auto * partition = new TPartition<CIGrLight>;
    PartitionInit(partition);
    // The partition keeps its links inside the lights and needs the offset to find them, so this
    // has to be set before a light is filed.
    partition->m_objectOffset = LinkOffsetOf(&CIGrLight::m_partitionLink);
    return partition;
}

void FreePartition (CIGrLightZone * zone) {
    if (!zone->m_partition)
        return;
    // The links in the lights are undone before the partition is deleted. The lights live on but
    // are then filed nowhere, so a caller that keeps the zone must collect them first.
    PartitionRemoveAll(zone->m_partition);
    PartitionClear(zone->m_partition);
    delete zone->m_partition;
    zone->m_partition = nullptr;
}

} // namespace

CIGrLight::~CIGrLight() {
    LeaveList(this);
    LeavePartition(this);
    IGrLightRelease(this);
    // Must come last: this may destroy the zone, whose list and partition the steps above still
    // use.
    m_zone->HandleObjectRelease();
}

CIGrLightZone::~CIGrLightZone() {
    FreePartition(this);
    // The default is cleared first. If this zone is both default and current, the current zone
    // then becomes null instead of pointing back at the dying zone.
    if (s_defaultZone == this)
        s_defaultZone = nullptr;
    if (s_currentZone == this)
        s_currentZone = s_defaultZone;
}

HGrLight GrLightCreate (unsigned type, const uint8_t color[3], float intensity) {
    ASSERT(type < GR_LIGHTTYPES);
    if (type >= GR_LIGHTTYPES)
        return nullptr;
    return Create(DefaultZone(), type, color, intensity);
}

HGrLight GrLightCreateInZone (HGrLightZone zone, unsigned type, const uint8_t color[3], float intensity) {
    CIGrLightZone * zonePtr = HandleGetAs<CIGrLightZone>(zone, GR_KEY_LIGHT_ZONE);
    ASSERT(zonePtr);
    ASSERT(type < GR_LIGHTTYPES);
    if (!zonePtr || type >= GR_LIGHTTYPES)
        return nullptr;
    return Create(zonePtr, type, color, intensity);
}

void GrLightSetColor (HGrLight light, const uint8_t color[3], float intensity) {
    if (CIGrLight * ptr = FromHandle(light)) {
        ColorOf(&ptr->m_color, color, intensity);
        IGrLightRelease(ptr);
    }
}

void GrLightSetSecondaryColor (HGrLight light, const uint8_t color[3], float intensity) {
    if (CIGrLight * ptr = FromHandle(light)) {
        ColorOf(&ptr->m_secondaryColor, color, intensity);
        IGrLightRelease(ptr);
    }
}

void GrLightSetDirection (HGrLight light, const MathVec3 & direction, bool useWorld) {
    CIGrLight * ptr = FromHandle(light);
    if (!ptr)
        return;
    if (!ptr->CheckDirectional())
        return;
    MathVec3 v = direction;
    if (useWorld)
        GrTransformVectors(GR_TRANSFORM_WORLD, false, 1, &v);
    float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector is stored as it is, which avoids dividing by zero.
    if (length > 0) {
        v.x /= length;
        v.y /= length;
        v.z /= length;
    }
    ptr->m_vector = v;
    IGrLightRelease(ptr);
}

void GrLightSetPosition (HGrLight light, const MathVec3 & position, bool useWorld) {
    CIGrLight * ptr = FromHandle(light);
    if (!ptr)
        return;
    if (!ptr->CheckOmni())
        return;
    MathVec3 p = position;
    if (useWorld)
        GrTransformPoints(GR_TRANSFORM_WORLD, false, 1, &p);
    // Compared after the world transform, so a light that has not really moved is neither refiled
    // nor sent again.
    if (p.x == ptr->m_vector.x && p.y == ptr->m_vector.y && p.z == ptr->m_vector.z)
        return;
    ptr->m_vector = p;
    File(ptr);
    IGrLightRelease(ptr);
}

void GrLightSetRange (HGrLight light, float nearRange, float farRange) {
    CIGrLight * ptr = FromHandle(light);
    if (!ptr)
        return;
    if (!ptr->CheckOmni())
        return;
    if (nearRange == ptr->m_nearRange && farRange == ptr->m_farRange)
        return;
    ptr->m_nearRange = nearRange;
    ptr->m_farRange = farRange;
    // A new far range can move the light between list and partition as well as change its circle.
    File(ptr);
    IGrLightRelease(ptr);
}

void GrLightEnable (HGrLight light) {
    CIGrLight * ptr = FromHandle(light);
    if (!ptr || ptr->m_enabled)
        return;
    ptr->m_enabled = 1;
    File(ptr);
    IGrLightRelease(ptr);
}

void GrLightDisable (HGrLight light) {
    CIGrLight * ptr = FromHandle(light);
    if (!ptr || !ptr->m_enabled)
        return;
    ptr->m_enabled = 0;
    // Takes the light out of both places, so selection no longer meets it; releasing the slot lets
    // others have it.
    File(ptr);
    IGrLightRelease(ptr);
}

HGrLightZone GrLightZoneCreate (uint32_t flags) {
    auto * zone = new CIGrLightZone(flags);
    ASSERT(PropIsInteractive());
    return HandleCreateAs<HGrLightZone>(zone, "HGrLightZone", GR_KEY_LIGHT_ZONE);
}

void GrLightZoneSelect (HGrLightZone zone) {
    if (CIGrLightZone * ptr = IGrLightZoneFromHandle(zone))
        s_currentZone = ptr;
}

void GrLightZoneSetPartition (HGrLightZone zone, const MathRect & world, unsigned chunkTiles) {
    // A null handle stands for the default zone, which is created if need be.
    CIGrLightZone * ptr = zone ? IGrLightZoneFromHandle(zone) : DefaultZone();
    if (!ptr)
        return;
    // A new map's partition replaces the old one: the lights filed in the
    // old grid go into the new one, not lost until they next change.
    TArray<CIGrLight *> lights;
    if (ptr->m_partition) {
        PartitionGatherCells(ptr->m_partition, ptr->m_partition->m_clip);
        PartitionGatherObjects(ptr->m_partition, &lights);
    }
    FreePartition(ptr);
    ptr->m_partition = NewPartition();
    PartitionCreate(ptr->m_partition, world, chunkTiles);
    // The attenuated omni lights move from the list into the partition.
    for (CIGrLight * light : ptr->m_lights) {
        if (light->IsOmni() && light->m_farRange != UNATTENUATING_NEAR_DIST)
            lights.ArrayAdd(light);
    }
    for (CIGrLight * light : lights)
        File(light);
}

CIGrLightZone * IGrLightZoneFromHandle (HGrLightZone zone) {
    auto * ptr = HandleGetAs<CIGrLightZone>(zone, GR_KEY_LIGHT_ZONE);
    ASSERT(ptr);
    return ptr;
}

void IGrLightZoneAddRef (CIGrLightZone * zone) {
    zone->HandleObjectAddRef();
}

void IGrLightZoneRelease (CIGrLightZone * zone) {
    zone->HandleObjectRelease();
}

void IGrLightZoneSelectDefault () {
    // May set null when no default zone exists; IGrLightSelect then succeeds with an empty mask.
    s_currentZone = s_defaultZone;
}

CIGrLightZone * IGrLightZoneGetCurrent () {
    return s_currentZone;
}

CIGrLightZone * IGrLightZoneGetDefault () {
    return s_defaultZone;
}

bool IGrLightSelect (uint32_t deviceId, CIGrLightZone * zone, const GrBound & bound, bool allowOmni, uint32_t * lightMask, uint32_t * usedMask) {
    *lightMask = 0;
    if (!zone)
        zone = s_currentZone;
    if (!zone)
        return true;
    // lightMask starts empty, but usedMask keeps the caller's bits. Both zones add to the same
    // masks, so the default zone's lights cannot push out those just bound. It is tried even after
    // the first zone ran out of slots.
    bool result = SelectZone(deviceId, zone, bound, allowOmni, lightMask, usedMask);
    if (zone != s_defaultZone && !(zone->m_flags & GR_LIGHTZONE_NO_DEFAULT) && s_defaultZone) {
        if (!SelectZone(deviceId, s_defaultZone, bound, allowOmni, lightMask, usedMask))
            result = false;
    }
    return result;
}

void IGrLightReleaseAll () {
    // Goes from the most recent slot down and stops at the first free one, since the rest in front
    // are free too. The order can stay as it is, and the lights keep their slot numbers as hints.
    for (unsigned i = GR_LIGHT_SLOTS; i-- > 0;) {
        Slot & slot = s_slots[s_order[i]];
        if (!slot.owner)
            break;
        slot.owner = nullptr;
    }
}

// Reports the peak and restarts it, so IGrLightGetFrameMax reads 0 until the next selection.
void IGrLightEndFrame () {
    IGrPerfAddCounter(GR_COUNTER_LIGHTS, s_frameMax);
    s_frameMax = 0;
}

unsigned IGrLightGetSlot (HGrLight light) {
    return FromHandle(light)->m_slot;
}

unsigned IGrLightGetFrameMax () {
    return s_frameMax;
}
