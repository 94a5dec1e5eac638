// The compass's flags, as endless ghosts of their models.
#include "zq/agentview/avflag.h"

#include "zq/agentview/avghost.h"
#include "zq/agentview/avmanager.h"
#include "zq/agentview/avutil.h"

#include <limits>

namespace {

// By flag; grown to the highest flag placed + 1, new slots null.
TArray<AvGhost *> s_flagGhostArray;

bool Valid (unsigned flag) {
    if (flag < AV_FLAGS)
        return true;
    AvLog(2, "Flag %u refused", flag);
    return false;
}

// A flag's ghost ends: its slot no longer holds it.
void OnGhostEnd (AvGhost * ghost) {
    // The callback is handed only the ghost, so its flag is found by pointer; a ghost that no slot
    // holds changes nothing.
    for (unsigned i = 0; i < s_flagGhostArray.Count(); ++i)
        if (s_flagGhostArray[i] == ghost)
            s_flagGhostArray[i] = nullptr;
}

} // namespace

void AvFlagRemove (unsigned flag) {
    // A valid flag can still lie past the array, which grows only when a flag is placed.
    if (!Valid(flag) || flag >= s_flagGhostArray.Count())
        return;
    if (AvGhost * ghost = s_flagGhostArray[flag]) {
        // Emptied before the destroy, so an end callback raised by it would find no slot to clear.
        s_flagGhostArray[flag] = nullptr;
        AvGhostDestroy(ghost);
    }
}

void AvFlagPlace (unsigned flag, const AgentPoint & point) {
    if (!Valid(flag))
        return;
    // Must come before the slot is overwritten: an endless ghost whose pointer is lost could no
    // longer be removed by its flag.
    AvFlagRemove(flag);
    if (!ManagerAgentsShown())
        return;
    if (flag >= s_flagGhostArray.Count()) {
        const unsigned old = s_flagGhostArray.Count();
        s_flagGhostArray.ArraySetCount(flag + 1);
        for (unsigned i = old; i <= flag; ++i)
            s_flagGhostArray[i] = nullptr;
    }
    s_flagGhostArray[flag] = AvGhostCreateAtMapPoint(AV_FLAG_FILES[flag], point, std::numeric_limits<float>::infinity(), AV_FLAG_GHOST_FLAGS, OnGhostEnd);
}

AvGhost * AvFlagGetGhost (unsigned flag) {
    // An invalid flag gives null here without a log line.
    return flag < s_flagGhostArray.Count() ? s_flagGhostArray[flag] : nullptr;
}

void AvFlagShutdown () {
    // Frees the slots only; ghosts still standing are not destroyed here.
    s_flagGhostArray.ArraySetAlloc(0, 0);
}

void AvSetCommandFlag (unsigned flag, const AgentPoint & position) {
    AvFlagPlace(flag, position);
}

void AvClearCommandFlag (unsigned flag) {
    AvFlagRemove(flag);
}
