// Stand-in of the agent view's calls that its library does not make yet
// (the library itself comes with it): no agent has a view for these, so
// every query answers for none and every change is dropped.
#include "engine/frame/frame.h"
#include "engine/map/map.h"
#include "engine/sound/snd.h"
#include "zq/agentview/av.h"
#include "zq/cinematic/cli/cineextern.h"
#include "zq/composite/composite.h"
#include "zq/download/download.h"
#include "zq/gadget/cli/gadgetcli.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/mcextern.h"
#include "zq/mission/cli/missioncli.h"

void AvGetPosition (unsigned, float point[3]) {
    point[0] = point[1] = point[2] = 0;
}
void AvAnimate (unsigned, uint32_t, unsigned, uint32_t) {
}
void AvAnimationOpVariant (unsigned, uint32_t, unsigned) {
}
void AvAnimationOpValue (unsigned, uint32_t) {
}
void AvAnimationOpScaled (unsigned, uint32_t, float) {
}
void AvAttachSound (unsigned, HSound sound) {
    // The view would own the sound; without one it stops at once.
    if (sound)
        SndStop(sound, 0);
}
void AvDetachSounds (unsigned) {
}
void AvSetScale (unsigned, float, uint32_t) {
}
void AvSetViewOption (unsigned, uint32_t) {
}
void AvStopAnimation (unsigned) {
}
void AvGadgetSetValue (unsigned, uint32_t) {
}
