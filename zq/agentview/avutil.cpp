// Attachment points, angles, the cylinder ray test and the log lines.
#include "zq/agentview/avutil.h"

#include "engine/map/map.h"
#include "engine/text/text.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace {

constexpr float PI = 3.14159265f;
constexpr float TWO_PI = 6.28318531f;
// Includes the terminator, so a line holds at most 255 characters.
constexpr unsigned LOG_CHARS = 256;

// Shared by both attachment-point calls to reuse its storage. It must be empty between calls, so
// every path truncates it before returning.
TArray<MathVec3> s_actionPoints;

void LogDecoded (uintptr_t param, const wchar_t text[]) {
    // The text goes in as an argument, so a percent sign in it is not read as a format.
    LogMsg((int)param, L"%s", text);
}

} // namespace

int AvGetAttachPoint (HModel model, uint32_t key, MathVec3 * out) {
    ASSERT(!s_actionPoints.Count());
    ModelGetAttachPoints(model, key, &s_actionPoints, nullptr);
    int found = s_actionPoints.Count() ? 1 : 0;
    *out = found ? s_actionPoints[0] : MathVec3{ 0, 0, 0 };
    s_actionPoints.ArrayTruncate(0);
    return found;
}

int AvGetAttachPoints (HModel model, uint32_t key, unsigned n, MathVec3 out[]) {
    ASSERT(!s_actionPoints.Count());
    ModelGetAttachPoints(model, key, &s_actionPoints, nullptr);
    int found = s_actionPoints.Count() >= n ? 1 : 0;
    if (found)
        for (unsigned i = 0; i < n; ++i)
            out[i] = s_actionPoints[i];
    s_actionPoints.ArrayTruncate(0);
    return found;
}

void AvUtilShutdown () {
    s_actionPoints.ArraySetAlloc(0, 0);
}

// Turns by one circle at most: 4 becomes about -2.283, but 10 becomes about 3.717 and is still
// above PI. Exactly PI or -PI stays as it is.
void AvWrapAngle (float * angle) {
    if (*angle > PI)
        *angle -= TWO_PI;
    else if (*angle < -PI)
        *angle += TWO_PI;
}

bool AvIntersectCylinder (const AvCylinder & cylinder, const MathVec3 & origin, const MathVec3 & direction, float * distance) {
    float t1, t2;
    if (direction.x == 0 && direction.y == 0) {
        // A vertical ray: inside the disc it crosses the two end planes.
        float dx = origin.x - cylinder.x;
        float dy = origin.y - cylinder.y;
        if (direction.z == 0 || dx * dx + dy * dy > cylinder.radius * cylinder.radius)
            return false;
        t1 = (cylinder.top - origin.z) / direction.z;
        t2 = (cylinder.bottom - origin.z) / direction.z;
        // A ray going up meets the bottom plane first. The code below needs t1 to be the nearer
        // crossing.
        if (t1 > t2)
            std::swap(t1, t2);
    } else {
        MathCircle circle = { cylinder.x, cylinder.y, cylinder.radius };
        if (!MathIntersectCircleLine2Ex(circle, { origin.x, origin.y }, { direction.x, direction.y }, &t1, &t2))
            return false;
    }
    // Crossings behind the origin do not count.
    if (t2 < 0)
        return false;
    // With the origin inside the column t1 is negative, so the stretch inside starts at the
    // origin, while the reported hit is the exit at t2.
    float nearT = t1 >= 0 ? t1 : 0;
    float hit = t1 >= 0 ? t1 : t2;
    if (hit > *distance)
        return false;
    float z1 = origin.z + nearT * direction.z;
    float z2 = origin.z + t2 * direction.z;
    // z1 and z2 are the heights at both ends of the stretch inside the column. The ray misses only
    // if both lie at or above the top, or both at or below the bottom; entering above and leaving
    // below the top is a hit, reported at the column's side.
    if (z1 <= cylinder.top && z2 <= cylinder.top)
        return false;
    if (z1 >= cylinder.bottom && z2 >= cylinder.bottom)
        return false;
    *distance = hit;
    return true;
}

void AvLog (int severity, const char format[], ...) {
    char line[LOG_CHARS];
    va_list args;
    va_start(args, format);
    vsnprintf(line, LOG_CHARS, format, args);
    va_end(args);
    LogMsg(severity, "%s", line);
}

void AvLogText (int severity, const wchar_t parameter[], const char format[], ...) {
    char line[LOG_CHARS];
    va_list args;
    va_start(args, format);
    vsnprintf(line, LOG_CHARS, format, args);
    va_end(args);
    wchar_t wide[LOG_CHARS];
    unsigned i = 0;
    for (; line[i] && i < LOG_CHARS - 1; ++i)
        wide[i] = (unsigned char)line[i];
    wide[i] = 0;
    const wchar_t * coded = TextEncodeFormat(AV_LOG_TEXT_STRING, 10, parameter, 8, wide, 0);
    // The severity travels by value as the callback's parameter and LogDecoded casts it back.
    TextDecode(coded, LogDecoded, (uintptr_t)severity);
}

MathVec3 AvMapMakePoint (const AgentPoint & point) {
    return { point.x, point.y, MapGetAltitude({ point.x, point.y, point.plane, 0 }, 1) };
}
