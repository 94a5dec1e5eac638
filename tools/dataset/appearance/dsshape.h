// The shapes the data set's models are made of: surfaces of revolution
// over elliptical rings and noise-displaced ellipsoids, as model geosets of
// one bone, lit by smooth normals, their faces outwards. Heights are above
// the ground: a model's up is -z.
#pragma once

#include "engine/model/writer/mdlwriter.h"

#include <vector>

// A ring of a surface of revolution: its height, half widths across x and
// y, its centre, and how far it sinks at its back (less at its sides, not
// at its front).
struct DsRing {
    float height;
    float rx, ry;
    float cx = 0, cy = 0;
    float back = 0;
};

// The part of a texture a surface takes, in texture coordinates: u runs
// round the surface from its back (-y) through its front (+y, the middle
// of the range), v from its top down.
struct DsUvRect {
    float u0, v0, u1, v1;
};
constexpr DsUvRect DS_UV_WHOLE = { 0, 0, 1, 1 };

// A surface through the rings (at least two, in any order of height) of
// the given number of sides, closed at its bottom and top when asked.
mdlwriter::Geoset DsLathe (const std::vector<DsRing> & rings, unsigned sides, const DsUvRect & uv, bool capBottom, bool capTop, uint8_t bone);

// An ellipsoid round (cx, cy) at the height of its centre, of half sizes
// rx, ry and rz, its radius moved in and out by up to roughness of itself
// by smooth noise of the seed.
mdlwriter::Geoset DsBlob (float cx, float cy, float height, float rx, float ry, float rz, float roughness, unsigned seed, const DsUvRect & uv, uint8_t bone);

// Every vertex of the geoset scaled about the origin.
void DsScale (mdlwriter::Geoset * g, float k);

// Smooth value noise of 0..1 over the plane, of cells one unit wide.
float DsNoise (float x, float y, unsigned seed);
// DsNoise summed over octaves, each half the size and weight of the last,
// of 0..1.
float DsFractal (float x, float y, unsigned octaves, unsigned seed);
