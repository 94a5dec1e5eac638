// Colour conversions between RGB and HSL, and colour averages.
//
// RGB and HSL components are floats from 0 to 1; the hue wraps at 1.
#pragma once

#include <cstdint>

// Each channel of out is the mean of that channel over count (at least 1)
// byte triples, rounded up to a whole number.
void ColorAverage (unsigned count, const uint8_t colors[][3], uint8_t out[3]);

void ColorHslToRgb (float h, float s, float l, float * r, float * g, float * b);
void ColorRgbToHsl (float r, float g, float b, float * h, float * s, float * l);
