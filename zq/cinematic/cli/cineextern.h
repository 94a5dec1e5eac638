// The environment's fades as the cinematic client calls them, until the
// environment has a header of its own (the program links a stand-in).
#pragma once

#include <cstdint>

void EnvFade (uint32_t tag, uint32_t target, float seconds);
