/*
 * Plain functions through which callers reach SystemI objects by handle. OvraSystemCreate builds
 * one, gives it a free index and links it into the global list. The other system calls look the
 * handle up with OVRA_CHECK_SYSTEM, then forward their arguments unexamined and return the
 * method's result; the rolloff callback is stored directly instead.
 */
#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_memory.h"
#include "Ovra/src/ovra_systemi.h"

using namespace ovra;

// Declares the local variable system and leaves the calling function when the lookup fails. It
// expands to several statements, so it belongs at the top of a function body, not under an if
// without braces. The caller's semicolon ends the final return.
#define OVRA_CHECK_SYSTEM(handle)          \
    SystemI * system = SystemFind(handle); \
    if (!system)                           \
    return ResultInvalidHandle

void EmptyProc () {
}

int ZeroProc () {
    return 0;
}

OvraResult OvraSystemCreate (OvraSystemHandle * outSystem) {
    if (!outSystem)
        return ResultInvalidParameter;
    SystemI * system = OvraNew<SystemI>();
    if (!system) {
        *outSystem = nullptr;
        return ResultOutOfMemory;
    }
    // Indexes run from 1 to OVRA_SYSTEM_MAX and entry 0 stays unused. The lowest free one is
    // taken, so with systems 1 and 3 alive the next gets 2.
    bool used[OVRA_SYSTEM_MAX + 1] = {};
    ListNode * head = &OvraGlobals()->m_systemList;
    // The list is circular with head as its sentinel, so an empty list ends the loop at once. The
    // cast below needs m_node to stay at the very start of SystemI.
    for (ListNode * node = head->m_next; node != head; node = node->m_next) {
        int index = reinterpret_cast<SystemI *>(node)->m_systemIndex;
        if (index >= 1 && index <= OVRA_SYSTEM_MAX)
            used[index] = true;
    }
    int index = 1;
    while (index <= OVRA_SYSTEM_MAX && used[index])
        ++index;
    // Running out of indexes returns the same code as a failed allocation. The new object is not
    // linked yet, so deleting it is enough.
    if (index > OVRA_SYSTEM_MAX) {
        OvraDelete(system);
        *outSystem = nullptr;
        return ResultOutOfMemory;
    }
    system->m_systemIndex = index;
    ListInsertAfter(head, &system->m_node);
    *outSystem = system;
    return ResultOk;
}

OvraResult OvraSystemRelease (OvraSystemHandle handle) {
    OVRA_CHECK_SYSTEM(handle);
    // The pointer is not used again once release() has run.
    return system->release();
}

OvraResult OvraSystemSetOutput (OvraSystemHandle handle, int output) {
    OVRA_CHECK_SYSTEM(handle);
    return system->setOutput(output);
}

OvraResult OvraSystemGetNumDrivers (OvraSystemHandle handle, int * count) {
    OVRA_CHECK_SYSTEM(handle);
    return system->getNumDrivers(count);
}

OvraResult OvraSystemGetDriverInfo (OvraSystemHandle handle, int driver, char * name, int nameLength, void * guid) {
    OVRA_CHECK_SYSTEM(handle);
    return system->getDriverInfo(driver, name, nameLength, guid);
}

OvraResult OvraSystemGetDriverCaps (OvraSystemHandle handle, int driver, uint32_t * caps, int * minRate, int * maxRate, int * speakerMode) {
    OVRA_CHECK_SYSTEM(handle);
    return system->getDriverCaps(driver, caps, minRate, maxRate, speakerMode);
}

OvraResult OvraSystemGetDriver (OvraSystemHandle handle, int * driver) {
    OVRA_CHECK_SYSTEM(handle);
    return system->getDriver(driver);
}

OvraResult OvraSystemSetSoftwareChannels (OvraSystemHandle handle, int count) {
    OVRA_CHECK_SYSTEM(handle);
    return system->setSoftwareChannels(count);
}

OvraResult OvraSystemSetDSPBufferSize (OvraSystemHandle handle, unsigned length, int count) {
    OVRA_CHECK_SYSTEM(handle);
    return system->setDSPBufferSize(length, count);
}

OvraResult OvraSystemSetSpeakerMode (OvraSystemHandle handle, int speakerMode) {
    OVRA_CHECK_SYSTEM(handle);
    return system->setSpeakerMode(speakerMode);
}

OvraResult OvraSystemInit (OvraSystemHandle handle, int maxChannels, uint32_t flags, void * driverData) {
    OVRA_CHECK_SYSTEM(handle);
    return system->init(maxChannels, flags, driverData);
}

OvraResult OvraSystemUpdate (OvraSystemHandle handle) {
    OVRA_CHECK_SYSTEM(handle);
    return system->update();
}

OvraResult OvraSystemSet3DSettings (OvraSystemHandle handle, float dopplerScale, float distanceFactor, float rolloffScale) {
    OVRA_CHECK_SYSTEM(handle);
    return system->set3DSettings(dopplerScale, distanceFactor, rolloffScale);
}

OvraResult OvraSystemSet3DRolloffCallback (OvraSystemHandle handle, OvraRolloffCallback callback) {
    OVRA_CHECK_SYSTEM(handle);
    // Any value is stored as given, null included, so a valid handle always yields ResultOk.
    system->m_rolloffCallback = callback;
    return ResultOk;
}

OvraResult OvraSystemSet3DListenerAttributes (OvraSystemHandle handle, int listener, const OvraVector * position, const OvraVector * velocity, const OvraVector * forward, const OvraVector * up) {
    OVRA_CHECK_SYSTEM(handle);
    // The four vector pointers are not dereferenced here, so the rules for null belong to the
    // SystemI method.
    return system->set3DListenerAttributes(listener, position, velocity, forward, up);
}

OvraResult OvraSystemGetHardwareChannels (OvraSystemHandle handle, int * count2d, int * count3d, int * total) {
    OVRA_CHECK_SYSTEM(handle);
    return system->getHardwareChannels(count2d, count3d, total);
}

OvraResult OvraSystemGetChannel (OvraSystemHandle handle, int channelIndex, OvraChannelHandle * channel) {
    OVRA_CHECK_SYSTEM(handle);
    // The index range is likewise left to getChannel.
    return system->getChannel(channelIndex, channel);
}
