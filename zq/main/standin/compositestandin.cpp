// Stand-in of the composite appearance until it is part of the program:
// it needs no files and draws no capes.
#include "zq/gadget/cli/gadgetextern.h"
#include "zq/mission/cli/mcextern.h"

void CompositeBlitTexture (HGrTexture, unsigned, const uint32_t *, unsigned) {
}
void CompositeCollectAllFiles (TArray<uint32_t> *) {
}
void CompositeCollectFiles (unsigned, const uint32_t[], TArray<uint32_t> *) {
}
