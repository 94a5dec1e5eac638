// Children laid over their parent's whole client.
#include "zq/ui/game/gmlocal.h"

void GmLayoutFillChildren (FrameId frame, float width, float height) {
    for (FrameId c = FrameGetRelative(frame, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(frame, FRAME_REL_NEXT_CHILD, c))
        FrameSetRect(c, { 0, 0 }, { width, height });
}
