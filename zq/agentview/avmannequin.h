// Mannequins: up to AV_MANNEQUINS dressed player figures that the
// character module stands in the world without agents, each a player
// composite wearing item composites, drawn while within the draw distance
// of the camera.
//
// Indexes come from the game modules: one at or past AV_MANNEQUINS is
// refused with a log line. Game thread only.
#pragma once

#include "zq/agentview/av.h"

#include "engine/gr/grmodel.h"
#include "engine/model/mdlapi.h"

#include "base/rtl/array.h"
#include "base/rtl/math.h"

#include <cstdint>

constexpr unsigned AV_MANNEQUINS = 64;
constexpr uint32_t MANNEQUIN_COMPOSITE_FLAGS = 2;
constexpr uint32_t MANNEQUIN_SEQUENCE = 0x8985fc38;
constexpr float MANNEQUIN_SCALE = 2.5f;
constexpr unsigned MANNEQUIN_DOWNLOAD_FLAGS = 16;

void MannequinSetPlace (unsigned index, const MathVec3 & position, const MathVec2 & facing);
// Dresses the mannequin anew (its old figure goes).
void MannequinSetAppearance (unsigned index, uint32_t appearance, unsigned count, const AvMannequinItem items[]);
void MannequinClear (unsigned index);
// The figures within the draw distance of the eye join the frame's models.
void MannequinDrawAll (const MathVec3 & eye, TArray<HGrModel> * models);
// The mannequin's model, null when it has none.
HModel MannequinGetModel (unsigned index);
bool MannequinGetPlace (unsigned index, MathVec3 * position, MathVec2 * facing);
void MannequinShutdown ();
