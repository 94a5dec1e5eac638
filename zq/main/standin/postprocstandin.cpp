// Stand-in of the post-processing screen effects until they are part of
// the program: the overrides change nothing on screen.
#include "zq/cinematic/cli/cineextern.h"

void PostProcBlendBloom (float) {
}
void PostProcBlendContrast (float, float) {
}
void PostProcBlendTint (float, const uint8_t[3], float) {
}
void PostProcFadeIn (float) {
}
void PostProcFadeOut (float) {
}
