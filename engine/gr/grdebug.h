// Debug drawing modes.
//
// Mode 0 draws normally, mode 1 turns on the back end's performance
// display, and modes 2 to 5 stand flat-coloured materials for the
// materials of drawn submodels, so that categories of geometry show. For
// a mode the device keeps a debug set attached until the mode changes;
// while one is attached every draw entry is lit and the set may override
// the device's clear.
//
// Everything here runs on the thread that draws. Misuse ends in
// assertions.
#pragma once

#include <cstdint>

class CIGrDebugSet;

// The set of a mode (none for modes 0 and 1), with one reference. Queues
// the performance-display switch (on for mode 1, off otherwise) for the
// default device.
CIGrDebugSet * IGrDebugCreate (unsigned mode);
void IGrDebugRelease (CIGrDebugSet * set);
// Replaces a submodel's shader, shader flags, collage and material flags
// with those of the entry that stands for it.
void IGrDebugGetMaterial (CIGrDebugSet * set, uint32_t * shaderId, uint32_t * shaderFlags, uint32_t * collageId, uint32_t * materialFlags);
// Sets of the override clear colour with colour 0x00000080.
void IGrDebugAdjustClear (CIGrDebugSet * set, uint32_t * clearFlags, uint32_t * color);
