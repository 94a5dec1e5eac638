// The map core as the sound engine sees it while the program loads no map:
// nothing is ever in the way of a sound.
#include "engine/sound/sndlocal.h"

bool MapIsCreated () {
    return false;
}

bool MapIntersectLine (const float[3], const float[3], unsigned, float *, float) {
    return false;
}
