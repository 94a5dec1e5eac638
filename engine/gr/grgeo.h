// Geometry sets: vertices of one vertex format and 16-bit triangle
// indices.
#pragma once

#include "engine/gr/gr.h"

#include <cstdint>

HANDLE_TYPE(HGrGeoset);

// One group of geometry using world transform slot 0; the vertices and
// indices are copied.
[[nodiscard]] HGrGeoset GrGeosetCreate (unsigned vertexCount, uint32_t vertexFvf, const void * vertices, unsigned indexCount, const uint16_t indices[], uint32_t flags);
