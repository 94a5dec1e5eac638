// The null back end: it takes no command, so every submission to it fails
// and the choice of back end passes it over.
#include "engine/gr/grddi.h"

int DdiNullExecute (uint32_t deviceId, uint32_t byteCount, const void * commands) {
    (void)deviceId;
    (void)byteCount;
    (void)commands;
    return DDI_NOT_AVAILABLE;
}
