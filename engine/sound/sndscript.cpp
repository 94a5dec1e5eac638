// Sound scripts and reverb environments. No script code and no environment
// is loaded yet: the environment file reads as holding none.
#include "engine/sound/sndlocal.h"

int SndLoadEnvironments (const wchar_t[]) {
    return 0;
}
