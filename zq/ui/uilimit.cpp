// The frame-rate limit.
#include "zq/ui/ui.h"

#include "base/rtl/log.h"
#include "engine/event/event.h"
#include "engine/gr/grdev.h"
#include "zq/param/param.h"
#include "zq/pref/pref.h"

// Turns the frame-rate preference into a limit and hands it to the event engine. A nonzero
// parameter overrides the preference, choice 3 follows the screen's refresh rate, and unlisted
// choices give 0.
unsigned UiFrameLimitFor (int32_t fpsLimit, uint32_t paramFps, uint32_t refreshRate) {
    if (paramFps)
        return paramFps;
    switch (fpsLimit) {
        case 1:
            return UI_FPS_LIMIT_LOW;
        case 2:
            return UI_FPS_LIMIT_HIGH;
        case 3:
            return refreshRate ? refreshRate : UI_FPS_DEFAULT_REFRESH;
        default:
            return 0;
    }
}

unsigned UiSetFrameLimit (unsigned) {
    // Stays 0 without a device or mode; choice 3 then uses UI_FPS_DEFAULT_REFRESH. At 144 it would
    // give 144.
    uint32_t refresh = 0;
    if (GrDeviceExists()) {
        HGrDevice device = nullptr; // the default device
        const unsigned mode = GrDeviceGetMode(device);
        if (mode != GR_MODE_NONE)
            refresh = GrDeviceGetModeMetric(device, mode, GR_METRIC_REFRESH_RATE);
    }
    const unsigned limit = UiFrameLimitFor(PrefGetEnum(PREF_ENUM_FPS_LIMIT), ParamGetValue(PARAM_VALUE_FPS), refresh);
    EventSetFrameRateLimit(limit);
    LogMsg(0, "Interface: frame-rate limit %u", limit);
    return limit;
}
