// The Ovra library as the program sees it until the library is part of it:
// no system can be made, so the Ovra device reports that it cannot start
// and the engine runs on the null device.
#include "Ovra/src/ovra.h"

OvraResult OvraSystemCreate (OvraSystemHandle * system) {
    if (system)
        *system = nullptr;
    return OVRA_RESULT_OUTPUT_INIT;
}

OvraResult OvraSystemRelease (OvraSystemHandle) {
    return OVRA_RESULT_NOT_INITIALISED;
}

OvraResult OvraSystemSetOutput (OvraSystemHandle, int) {
    return OVRA_RESULT_NOT_INITIALISED;
}

OvraResult OvraSystemGetNumDrivers (OvraSystemHandle, int *) {
    return OVRA_RESULT_NOT_INITIALISED;
}

OvraResult OvraSystemGetDriverInfo (OvraSystemHandle, int, char *, int, void *) {
    return OVRA_RESULT_NOT_INITIALISED;
}

OvraResult OvraSystemGetDriverCaps (OvraSystemHandle, int, uint32_t *, int *, int *, int *) {
    return OVRA_RESULT_NOT_INITIALISED;
}

OvraResult OvraSystemGetDriver (OvraSystemHandle, int *) {
    return OVRA_RESULT_NOT_INITIALISED;
}

OvraResult OvraSystemSetSoftwareChannels (OvraSystemHandle, int) {
    return OVRA_RESULT_NOT_INITIALISED;
}

OvraResult OvraSystemSetDSPBufferSize (OvraSystemHandle, unsigned, int) {
    return OVRA_RESULT_NOT_INITIALISED;
}

OvraResult OvraSystemSetSpeakerMode (OvraSystemHandle, int) {
    return OVRA_RESULT_NOT_INITIALISED;
}

OvraResult OvraSystemInit (OvraSystemHandle, int, uint32_t, void *) {
    return OVRA_RESULT_NOT_INITIALISED;
}

OvraResult OvraSystemUpdate (OvraSystemHandle) {
    return OVRA_RESULT_NOT_INITIALISED;
}

OvraResult OvraSystemSet3DSettings (OvraSystemHandle, float, float, float) {
    return OVRA_RESULT_NOT_INITIALISED;
}

OvraResult OvraSystemSet3DListenerAttributes (OvraSystemHandle, int, const OvraVector *, const OvraVector *, const OvraVector *, const OvraVector *) {
    return OVRA_RESULT_NOT_INITIALISED;
}

OvraResult OvraSystemGetHardwareChannels (OvraSystemHandle, int *, int *, int *) {
    return OVRA_RESULT_NOT_INITIALISED;
}

OvraResult OvraSystemCreateSound (OvraSystemHandle, const void *, uint32_t, OvraCreateSoundInfo *, OvraSoundHandle *) {
    return OVRA_RESULT_NOT_INITIALISED;
}

OvraResult OvraSystemPlaySound (OvraSystemHandle, int, OvraSoundHandle, int, OvraChannelHandle *) {
    return OVRA_RESULT_NOT_INITIALISED;
}

OvraResult OvraSystemGetChannel (OvraSystemHandle, int, OvraChannelHandle *) {
    return OVRA_RESULT_NOT_INITIALISED;
}

OvraResult OvraSoundRelease (OvraSoundHandle) {
    return OVRA_RESULT_NOT_INITIALISED;
}

OvraResult OvraSoundLock (OvraSoundHandle, unsigned, unsigned, void **, void **, unsigned *, unsigned *) {
    return OVRA_RESULT_NOT_INITIALISED;
}

OvraResult OvraSoundUnlock (OvraSoundHandle, void *, void *, unsigned, unsigned) {
    return OVRA_RESULT_NOT_INITIALISED;
}

OvraResult OvraChannelStop (OvraChannelHandle) {
    return OVRA_RESULT_NOT_INITIALISED;
}

OvraResult OvraChannelSetPaused (OvraChannelHandle, int) {
    return OVRA_RESULT_NOT_INITIALISED;
}

OvraResult OvraChannelSetVolume (OvraChannelHandle, float) {
    return OVRA_RESULT_NOT_INITIALISED;
}

OvraResult OvraChannelSetFrequency (OvraChannelHandle, float) {
    return OVRA_RESULT_NOT_INITIALISED;
}

OvraResult OvraChannelSetPan (OvraChannelHandle, float) {
    return OVRA_RESULT_NOT_INITIALISED;
}

OvraResult OvraChannelGetPosition (OvraChannelHandle, unsigned *, unsigned) {
    return OVRA_RESULT_NOT_INITIALISED;
}

OvraResult OvraChannelSet3DAttributes (OvraChannelHandle, const OvraVector *, const OvraVector *) {
    return OVRA_RESULT_NOT_INITIALISED;
}

OvraResult OvraChannelSet3DMinMaxDistance (OvraChannelHandle, float, float) {
    return OVRA_RESULT_NOT_INITIALISED;
}

OvraResult OvraChannelIsPlaying (OvraChannelHandle, int *) {
    return OVRA_RESULT_NOT_INITIALISED;
}

OvraResult OvraChannelSetLoopCount (OvraChannelHandle, int) {
    return OVRA_RESULT_NOT_INITIALISED;
}
