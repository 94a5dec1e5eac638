// The composite appearance built from item components, as the game clients
// call it. Its library is not part of the program yet: Zq.exe links a
// stand-in (zq/main/standin).
#pragma once

#include "engine/gr/gr.h"

#include "base/rtl/array.h"

#include <cstdint>

// Composites the guild's cape onto a texture.
void CompositeBlitTexture (HGrTexture texture, unsigned zero, const uint32_t * guild, unsigned colorId);
// The files of every composite, or of the given ones, added to files.
void CompositeCollectAllFiles (TArray<uint32_t> * files);
void CompositeCollectFiles (unsigned count, const uint32_t compositeIds[], TArray<uint32_t> * files);
