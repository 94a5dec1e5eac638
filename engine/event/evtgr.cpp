// The event system's graphics device reference.
#include "engine/event/evtgr.h"

#include "engine/event/event.h"
#include "engine/gr/grdev.h"

#include "base/rtl/err.h"

static HGrDevice s_grDevice;

void EventGrAttachDevice (HGrDevice device) {
    ASSERT(device);
    ASSERT(!s_grDevice);
    s_grDevice = HandleDuplicateAs(device);
    EventSetShutdownCallback(EventGrDetachDevice);
    if (!GrDeviceValidate(device))
        FATAL("Failed to validate Gr device");
}

void EventGrDetachDevice () {
    ASSERT(s_grDevice);
    HandleClose(s_grDevice);
    s_grDevice = nullptr;
}
