#include "engine/services/polygon.h"

int PolygonContainsPoint (const MathVec2 & point, const TArray<MathVec2> & polygon) {
    unsigned count = polygon.Count();
    if (!count)
        return 0;
    const MathVec2 * points = polygon.Ptr();
    int winding = 0;
    for (unsigned i = 0; i < count; ++i) {
        const MathVec2 & a = points[i];
        const MathVec2 & b = points[i + 1 < count ? i + 1 : 0];
        // Which side of a-b the point lies on. Its sign is taken from the
        // float itself, so large shapes cannot overflow an integer; a value
        // below 1 in magnitude lies on the edge and counts on neither side.
        float side = (b.x - a.x) * (point.y - a.y) - (point.x - a.x) * (b.y - a.y);
        bool left = side >= 1.0f;
        bool right = side <= -1.0f;
        if (a.y <= point.y && point.y < b.y) {
            if (left)
                ++winding;
        } else if (b.y <= point.y && point.y < a.y) {
            if (right)
                --winding;
        }
    }
    return winding != 0;
}

void PolygonGetCentreRadius (const TArray<MathVec2> & points, MathVec2 * centre, float * radiusSq) {
    unsigned count = points.Count();
    *centre = { 0.0f, 0.0f };
    *radiusSq = 0.0f;
    if (!count)
        return;
    const MathVec2 * p = points.Ptr();
    float sx = 0.0f;
    float sy = 0.0f;
    for (unsigned i = 0; i < count; ++i) {
        sx += p[i].x;
        sy += p[i].y;
    }
    centre->x = sx / (float)count;
    centre->y = sy / (float)count;
    for (unsigned i = 0; i < count; ++i) {
        float dx = p[i].x - centre->x;
        float dy = p[i].y - centre->y;
        float d = dx * dx + dy * dy;
        if (d > *radiusSq)
            *radiusSq = d;
    }
}
