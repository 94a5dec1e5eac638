// Writing the Path chunk's bloated form: sections (a tag and a length
// patched on close) and whole path maps.
#pragma once

#include "engine/map/path/pathlocal.h"

// Opens a section: its tag and a length to patch; answers where the length
// lies.
unsigned PathWriteOpen (TArray<uint8_t> * out, uint8_t tag);
void PathWriteClose (TArray<uint8_t> * out, unsigned at);
void PathWriteU8 (TArray<uint8_t> * out, uint8_t value);
void PathWriteU16 (TArray<uint8_t> * out, uint16_t value);
void PathWriteU32 (TArray<uint8_t> * out, uint32_t value);
void PathWriteF32 (TArray<uint8_t> * out, float value);
// The ten sections of one path map; pairIds holds each portal's pair id.
void PathWriteMap (const PathMap & map, const uint16_t pairIds[], TArray<uint8_t> * out);
