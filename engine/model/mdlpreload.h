// Inside the model library: the preloaded models (ModelPreload, model.h).
// At most MODEL_PRELOAD_MAX made models stay, the least recently asked
// for going first; at most MODEL_PRELOAD_PENDING_MAX files are read at
// once, a preload past them refused (the model loads when asked for).
#pragma once

#include "base/rtl/exe/file.h"

#include <cstdint>

constexpr unsigned MODEL_PRELOAD_MAX = 32;
constexpr unsigned MODEL_PRELOAD_PENDING_MAX = 256;

// Once per clock step: makes the models whose files arrived and lets the
// oldest made ones go past the limit.
void IMdlPreloadStep ();
void IMdlPreloadDestroyAll ();
// For tests.
unsigned IMdlPreloadCount ();
bool IMdlPreloadHas (FileId id);
