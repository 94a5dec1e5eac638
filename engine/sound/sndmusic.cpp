// Music streams and the adaptive-music plug-in. No plug-in is loaded yet
// (state 0) and no music plays.
#include "engine/sound/sndlocal.h"

unsigned SndGetMusicPluginState () {
    return 0;
}
