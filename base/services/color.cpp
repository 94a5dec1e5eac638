// Colour conversions. The thirds are the decimal constants 0.333333 and
// 0.666666 in both directions, so that stored colours convert the same way
// every time.
#include "base/services/color.h"

#include "base/rtl/err.h"

constexpr float COLOR_THIRD = 0.333333f;
constexpr float COLOR_TWO_THIRDS = 0.666666f;

void ColorAverage (unsigned count, const uint8_t colors[][3], uint8_t out[3]) {
    ASSERT(count);
    for (unsigned channel = 0; channel < 3; ++channel) {
        unsigned sum = 0;
        for (unsigned i = 0; i < count; ++i)
            sum += 255u - colors[i][channel];
        out[channel] = (uint8_t)(255u - sum / count);
    }
}

static float Hue (float p, float q, float t) {
    if (t < 0)
        t += 1;
    else if (t > 1)
        t -= 1;
    float v;
    if (6 * t < 1)
        v = p + (q - p) * 6 * t;
    else if (2 * t < 1)
        v = q;
    else if (3 * t < 2)
        v = p + (q - p) * (COLOR_TWO_THIRDS - t) * 6;
    else
        v = p;
    return v < 0 ? 0 : v > 1 ? 1
                             : v;
}

void ColorHslToRgb (float h, float s, float l, float * r, float * g, float * b) {
    if (s == 0) {
        *r = *g = *b = l;
        return;
    }
    float q = (l < 0.5f) ? l * (1 + s) : l + s - l * s;
    float p = 2 * l - q;
    *r = Hue(p, q, h + COLOR_THIRD);
    *g = Hue(p, q, h);
    *b = Hue(p, q, h - COLOR_THIRD);
}

void ColorRgbToHsl (float r, float g, float b, float * h, float * s, float * l) {
    float max = r > g ? (r > b ? r : b) : (g > b ? g : b);
    float min = r < g ? (r < b ? r : b) : (g < b ? g : b);
    *l = (max + min) / 2;
    float d = max - min;
    if (d == 0) {
        *h = *s = 0;
        return;
    }
    *s = (*l < 0.5f) ? d / (max + min) : d / (2 - max - min);
    float dr = ((max - r) / 6 + d / 2) / d;
    float dg = ((max - g) / 6 + d / 2) / d;
    float db = ((max - b) / 6 + d / 2) / d;
    float hue;
    if (r == max)
        hue = db - dg;
    else if (g == max)
        hue = COLOR_THIRD + dr - db;
    else
        hue = COLOR_TWO_THIRDS + dg - dr;
    if (hue < 0)
        hue += 1;
    else if (hue > 1)
        hue -= 1;
    *h = hue;
}
