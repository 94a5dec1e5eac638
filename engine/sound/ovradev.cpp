// The Ovra device. The Ovra library is not part of this program yet: no
// device is offered, so the kinds that ask for it fall to the null device.
#include "engine/sound/sndlocal.h"

SndDevice * SndGetOvraDevice () {
    return nullptr;
}
