// Id objects, the per-kind id managers and the residency records.
#include "engine/gr/grid.h"

#include "engine/gr/grdev.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/idmgr.h"
#include "base/rtl/log.h"

namespace {

constexpr unsigned RESIDENCY_GROWTH = 64;

struct DeviceResidency {
    TArray<uint32_t> resident[DDI_IDS];
    TArray<uint32_t> update;
    unsigned updateCount = 0;

    DeviceResidency() {
        for (TArray<uint32_t> & set : resident)
            set.m_growth = RESIDENCY_GROWTH;
        update.m_growth = RESIDENCY_GROWTH;
    }
};

TIdMgr<CIGrIdObject> * Managers () {
    static TIdMgr<CIGrIdObject> s_managers[DDI_IDS];
    return s_managers;
}
// The managers exist before the program's entry.
[[maybe_unused]] TIdMgr<CIGrIdObject> * s_managersAtStart = Managers();

TArray<DeviceResidency> s_residency(RESIDENCY_GROWTH);
uint32_t s_anyResident[DDI_IDS];

DeviceResidency * DeviceRecord (uint32_t deviceId) {
    if (deviceId >= s_residency.Count())
        s_residency.ArraySetCount(deviceId + 1);
    return &s_residency[deviceId];
}

// Grows a bit set to hold bit `bit`, the new words zero.
void GrowSet (TArray<uint32_t> * set, uint32_t bit) {
    unsigned words = bit / 32 + 1;
    unsigned count = set->Count();
    if (words > count) {
        set->ArraySetCount(words);
        MemZero(set->Ptr() + count, (words - count) * sizeof(uint32_t));
    }
}

bool SetHolds (const TArray<uint32_t> & set, uint32_t bit) {
    return bit / 32 < set.Count() && (set[bit / 32] & (1u << (bit % 32)));
}

} // namespace

CIGrIdObject::CIGrIdObject() = default;

CIGrIdObject::CIGrIdObject(unsigned type) {
    IdRegister(type);
}

CIGrIdObject::~CIGrIdObject() {
    ASSERT((m_id != DDI_INVALID_ID) == (m_type < DDI_IDS));
    if (m_type < DDI_IDS)
        IdUnregister();
}

void CIGrIdObject::IdRegister(unsigned type) {
    ASSERT(m_id == DDI_INVALID_ID);
    ASSERT(m_type == DDI_IDS);
    ASSERT(type < DDI_IDS);
    m_id = Managers()[type].Alloc(this);
    m_type = type;
}

void CIGrIdObject::IdUnregister() {
    ASSERT(m_id != DDI_INVALID_ID);
    ASSERT(m_type < DDI_IDS);
    IGrIdRelease(m_type, m_id);
    Managers()[m_type].Free(m_id);
    m_id = DDI_INVALID_ID;
    m_type = DDI_IDS;
}

CIGrIdObject * IGrIdFromId (unsigned type, uint32_t id) {
    ASSERT(type < DDI_IDS);
    CIGrIdObject * ptr = Managers()[type].Find(id);
    if (!ptr)
        LogMsg(2, "Dereferenced id object of type %u is null.\n", type);
    ASSERT(ptr);
    ASSERT(ptr->m_type == type);
    return ptr;
}

bool IGrIdIsValid (unsigned type, uint32_t id) {
    ASSERT(type < DDI_IDS);
    return Managers()[type].IsValid(id);
}

CIGrIdObject * IGrIdFromHandle (const void * handle, uint32_t accessKey, unsigned type) {
    CIGrIdObject * ptr = static_cast<CIGrIdObject *>(HandleGet(handle, accessKey));
    ASSERT(ptr);
    if (ptr->m_type != type) {
        LogMsg(2, "Unexpected type on id object.  Expected %u, got %u.\n", type, ptr->m_type);
        ASSERT(ptr->m_type == type);
    }
    return ptr;
}

void DdiIdSetResident (uint32_t deviceId, unsigned type, uint32_t id) {
    ASSERT(type < DDI_IDS);
    DeviceResidency * rec = DeviceRecord(deviceId);
    GrowSet(&rec->resident[type], id);
    s_anyResident[type] = 1;
    rec->resident[type][id / 32] |= 1u << (id % 32);
}

void IGrIdRelease (unsigned type, uint32_t id) {
    IGrNoteChange();
    ASSERT(type < DDI_IDS);
    if (!s_anyResident[type])
        return;
    for (unsigned device = s_residency.Count(); device-- > 1;) {
        TArray<uint32_t> & set = s_residency[device].resident[type];
        if (!SetHolds(set, id))
            continue;
        set[id / 32] &= ~(1u << (id % 32));
        auto * cmd = static_cast<DdiCmdFreeId *>(IGrDeviceAllocCommandById(device, 0, sizeof(DdiCmdFreeId)));
        cmd->type = DDI_CMD_FREE_ID;
        cmd->kind = type;
        cmd->id = id;
    }
}

void IGrIdSyncTexture (uint32_t textureId, const uint32_t change[4]) {
    IGrNoteChange();
    if (!s_anyResident[DDI_ID_TEXTURE])
        return;
    for (unsigned device = s_residency.Count(); device-- > 1;) {
        if (!SetHolds(s_residency[device].resident[DDI_ID_TEXTURE], textureId))
            continue;
        auto * cmd = static_cast<DdiCmdTextureSync *>(IGrDeviceAllocCommandById(device, 1, sizeof(DdiCmdTextureSync)));
        cmd->type = DDI_CMD_TEXTURE_SYNC;
        cmd->textureId = textureId;
        for (unsigned i = 0; i < 4; ++i)
            cmd->change[i] = change[i];
    }
}

void IGrIdMarkTextures (uint32_t deviceId, unsigned count, const uint32_t textureIds[], uint32_t mask, float depth) {
    ASSERT(depth >= 0);
    DeviceResidency * rec = DeviceRecord(deviceId);
    for (unsigned i = 0; i < count; ++i) {
        uint32_t id = textureIds[i];
        bool taken = count >= 32 || (mask & (1u << (i % 32)));
        if (id == DDI_INVALID_ID || !taken)
            continue;
        GrowSet(&rec->update, id);
        uint32_t & word = rec->update[id / 32];
        uint32_t bit = 1u << (id % 32);
        if (!(word & bit))
            ++rec->updateCount;
        word |= bit;
    }
}

void IGrIdSendTextureUpdate (uint32_t deviceId) {
    if (deviceId >= s_residency.Count())
        return;
    const TArray<uint32_t> & update = s_residency[deviceId].update;
    unsigned words = update.Count();
    if (!words)
        return;
    unsigned bytes = (unsigned)sizeof(DdiCmdTextureUpdate) + words * 4;
    auto * cmd = static_cast<DdiCmdTextureUpdate *>(IGrDeviceAllocCommandById(deviceId, 1, bytes));
    cmd->type = DDI_CMD_TEXTURE_UPDATE;
    cmd->count = words;
    MemCopy(cmd + 1, update.Ptr(), words * 4);
}

void IGrIdClearTextureUpdate (uint32_t deviceId) {
    if (deviceId >= s_residency.Count())
        return;
    DeviceResidency & rec = s_residency[deviceId];
    if (rec.update.Count())
        MemZero(rec.update.Ptr(), rec.update.Bytes());
    rec.updateCount = 0;
}

void IGrIdReleaseDevice (uint32_t deviceId) {
    if (deviceId >= s_residency.Count())
        return;
    DeviceResidency & rec = s_residency[deviceId];
    for (TArray<uint32_t> & set : rec.resident)
        set.ArraySetAlloc(0, 0);
    rec.update.ArraySetAlloc(0, 0);
    rec.updateCount = 0;
}

bool IGrIdIsResident (uint32_t deviceId, unsigned type, uint32_t id) {
    ASSERT(type < DDI_IDS);
    return deviceId < s_residency.Count() && SetHolds(s_residency[deviceId].resident[type], id);
}

unsigned IGrIdGetUpdateCount (uint32_t deviceId) {
    return deviceId < s_residency.Count() ? s_residency[deviceId].updateCount : 0;
}
