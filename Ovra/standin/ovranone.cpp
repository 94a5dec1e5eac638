// The Ovra library as the program sees it until the library is part of it:
// no system can be made, so the Ovra device reports that it cannot start
// and the engine runs on the null device.
#include "Ovra/src/ovra.h"

// Clears the caller's handle before failing, so code that tests the handle instead of the result
// also sees that there is no system. A null pointer is accepted and skips only the store.
OvraResult OvraSystemCreate (OvraSystemHandle * system) {
    if (system)
        *system = nullptr;
    // Creation has a result of its own; the other calls here answer ResultNotInitialised, so a
    // caller can tell a failed start from a call made without a system.
    return ResultOutputInit;
}

// The handle is never looked at, so a null one gets the same answer as any other value. There is
// nothing to free, because OvraSystemCreate hands out no system.
OvraResult OvraSystemRelease (OvraSystemHandle) {
    return ResultNotInitialised;
}

OvraResult OvraSystemSetOutput (OvraSystemHandle, int) {
    return ResultNotInitialised;
}

// The count is not written. A caller that loops over the drivers must check the result or set its
// variable to 0 beforehand.
OvraResult OvraSystemGetNumDrivers (OvraSystemHandle, int *) {
    return ResultNotInitialised;
}

// The name buffer is not even terminated here, so its text may be used only after a ResultOk.
OvraResult OvraSystemGetDriverInfo (OvraSystemHandle, int, char *, int, void *) {
    return ResultNotInitialised;
}

OvraResult OvraSystemGetDriverCaps (OvraSystemHandle, int, uint32_t *, int *, int *, int *) {
    return ResultNotInitialised;
}

OvraResult OvraSystemGetDriver (OvraSystemHandle, int *) {
    return ResultNotInitialised;
}

OvraResult OvraSystemSetSoftwareChannels (OvraSystemHandle, int) {
    return ResultNotInitialised;
}

OvraResult OvraSystemSetDSPBufferSize (OvraSystemHandle, unsigned, int) {
    return ResultNotInitialised;
}

OvraResult OvraSystemSetSpeakerMode (OvraSystemHandle, int) {
    return ResultNotInitialised;
}

OvraResult OvraSystemInit (OvraSystemHandle, int, uint32_t, void *) {
    return ResultNotInitialised;
}

OvraResult OvraSystemUpdate (OvraSystemHandle) {
    return ResultNotInitialised;
}

OvraResult OvraSystemSet3DSettings (OvraSystemHandle, float, float, float) {
    return ResultNotInitialised;
}

OvraResult OvraSystemSet3DListenerAttributes (OvraSystemHandle, int, const OvraVector *, const OvraVector *, const OvraVector *, const OvraVector *) {
    return ResultNotInitialised;
}

OvraResult OvraSystemGetHardwareChannels (OvraSystemHandle, int *, int *, int *) {
    return ResultNotInitialised;
}

// Unlike OvraSystemCreate, this leaves the caller's handle as it was: a variable that was never
// set stays unset.
OvraResult OvraSystemCreateSound (OvraSystemHandle, const void *, uint32_t, OvraCreateSoundInfo *, OvraSoundHandle *) {
    return ResultNotInitialised;
}

OvraResult OvraSystemPlaySound (OvraSystemHandle, int, OvraSoundHandle, int, OvraChannelHandle *) {
    return ResultNotInitialised;
}

OvraResult OvraSystemGetChannel (OvraSystemHandle, int, OvraChannelHandle *) {
    return ResultNotInitialised;
}

OvraResult OvraSoundRelease (OvraSoundHandle) {
    return ResultNotInitialised;
}

// Neither the two pointers nor the two lengths are written, so samples may be copied through them
// only after a ResultOk.
OvraResult OvraSoundLock (OvraSoundHandle, unsigned, unsigned, void **, void **, unsigned *, unsigned *) {
    return ResultNotInitialised;
}

OvraResult OvraSoundUnlock (OvraSoundHandle, void *, void *, unsigned, unsigned) {
    return ResultNotInitialised;
}

OvraResult OvraChannelStop (OvraChannelHandle) {
    return ResultNotInitialised;
}

OvraResult OvraChannelSetPaused (OvraChannelHandle, int) {
    return ResultNotInitialised;
}

OvraResult OvraChannelSetVolume (OvraChannelHandle, float) {
    return ResultNotInitialised;
}

OvraResult OvraChannelSetFrequency (OvraChannelHandle, float) {
    return ResultNotInitialised;
}

OvraResult OvraChannelSetPan (OvraChannelHandle, float) {
    return ResultNotInitialised;
}

OvraResult OvraChannelGetPosition (OvraChannelHandle, unsigned *, unsigned) {
    return ResultNotInitialised;
}

OvraResult OvraChannelSet3DAttributes (OvraChannelHandle, const OvraVector *, const OvraVector *) {
    return ResultNotInitialised;
}

OvraResult OvraChannelSet3DMinMaxDistance (OvraChannelHandle, float, float) {
    return ResultNotInitialised;
}

// The flag keeps its old value; a loop that waits for it to drop must also end on a failed result.
OvraResult OvraChannelIsPlaying (OvraChannelHandle, int *) {
    return ResultNotInitialised;
}

OvraResult OvraChannelSetLoopCount (OvraChannelHandle, int) {
    return ResultNotInitialised;
}
