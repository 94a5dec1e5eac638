// Point-in-polygon test and the centre and radius of a point set.
//
// A polygon is its points in order, not closed: the last point is not a
// copy of the first.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/math.h"

// 1 when point lies inside polygon by the winding rule (a point inside a
// loop that overlaps itself is inside), else 0. A point within rounding of
// an edge changes no winding. An empty polygon contains nothing.
int PolygonContainsPoint (const MathVec2 & point, const TArray<MathVec2> & polygon);

// The mean of the points and the largest squared distance of a point from
// it. No points give centre (0, 0) and radius 0.
void PolygonGetCentreRadius (const TArray<MathVec2> & points, MathVec2 * centre, float * radiusSq);
