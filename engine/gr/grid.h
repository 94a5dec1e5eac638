// Id objects and device residency.
//
// Every graphics object that a back end may have to name is an id object:
// a reference-counted handle object holding a DDI id unique among the live
// objects of its kind (DDI_ID_*). A per-kind id manager maps ids back to
// objects for the callbacks. Residency records tell which device holds
// back-end resources for which id, so that the death or change of an
// object reaches exactly the devices that hold it, as DDI_CMD_FREE_ID in
// queue 0 of each. Ids are reused last-in first-out; since queue 0 always
// runs first, a back end sees the free before any command naming a new
// object with the same id.
//
// The id managers lock; the residency records are used on the thread that
// draws only.
#pragma once

#include "engine/gr/grddi.h"

#include "base/rtl/handle.h"

#include <cstdint>

class CIGrIdObject : public HandleObject {
public:
    uint32_t m_id = DDI_INVALID_ID;
    uint32_t m_type = DDI_IDS;

    // Unregistered, for objects that take and give back ids over their
    // life.
    CIGrIdObject();
    // Registered with a new id of the kind.
    explicit CIGrIdObject(unsigned type);
    ~CIGrIdObject() override;

    void IdRegister (unsigned type);
    // Frees the id on every device that holds it and gives it back.
    void IdUnregister ();

    uint32_t GetId () const { return m_id; }
    uint32_t GetType () const { return m_type; }
    int32_t GetRefCount () const { return m_refCount.load(); }
};

// The live object of a kind and id; a dead id or another kind is fatal.
CIGrIdObject * IGrIdFromId (unsigned type, uint32_t id);
// Whether an id of the kind is live.
bool IGrIdIsValid (unsigned type, uint32_t id);
// The object behind a handle, which must be of the kind.
CIGrIdObject * IGrIdFromHandle (const void * handle, uint32_t accessKey, unsigned type);

template <class T>
T * IGrIdFromIdAs (unsigned type, uint32_t id) {
    return static_cast<T *>(IGrIdFromId(type, id));
}
template <class T>
T * IGrIdFromHandleAs (const void * handle, uint32_t accessKey, unsigned type) {
    return static_cast<T *>(IGrIdFromHandle(handle, accessKey, type));
}

// Queues DDI_CMD_FREE_ID for the id on every device that holds it, and
// forgets it there. Used at unregistration and whenever an object's
// back-end copy becomes stale.
void IGrIdRelease (unsigned type, uint32_t id);
// Queues DDI_CMD_TEXTURE_SYNC with the change record on every device that
// holds the texture.
void IGrIdSyncTexture (uint32_t textureId, const uint32_t change[4]);
// Marks textures used on the device for the next submission: every id but
// DDI_INVALID_ID when count >= 32, else entry i when bit i of mask is set.
void IGrIdMarkTextures (uint32_t deviceId, unsigned count, const uint32_t textureIds[], uint32_t mask, float depth);
// Queues the device's DDI_CMD_TEXTURE_UPDATE in queue 1 when it has an
// update set.
void IGrIdSendTextureUpdate (uint32_t deviceId);
// Zeroes the update set, keeping its length.
void IGrIdClearTextureUpdate (uint32_t deviceId);
// Frees every residency set of the device.
void IGrIdReleaseDevice (uint32_t deviceId);

// For tests and diagnostics: whether the device holds the id, and how
// many textures it marked since the last submission.
bool IGrIdIsResident (uint32_t deviceId, unsigned type, uint32_t id);
unsigned IGrIdGetUpdateCount (uint32_t deviceId);
