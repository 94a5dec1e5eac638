// The camera clearance benchmark's script, shared by the client's
// benchmark and the native reference beside it: a generated terrain of
// 128 x 128 cells of 96 units (rolling ground with walls 400 high every 16
// cells) and 10,000 eyes over it, some under the ground. Plain C++ only.
#pragma once

#include <cmath>
#include <cstdint>

namespace camscript {

constexpr unsigned CELLS = 128;
constexpr float CELL = 96.0f;
constexpr float SIZE = CELLS * CELL;
constexpr float RADIUS = 50.0f;
constexpr float DROP = 10000.0f;
constexpr unsigned EYES = 10000;

// Vertex (i, j) lies at (96 i, SIZE - 96 j); z grows downwards.
inline float Height (unsigned i, unsigned j) {
    const float rolling = -80.0f * std::sin((float)i * 0.37f) * std::cos((float)j * 0.23f);
    return i % 16 == 8 ? rolling - 400.0f : rolling;
}

struct Eye {
    float x, y, z;
};

// The n-th eye of the script.
inline Eye EyeAt (unsigned n) {
    uint32_t seed = 2166136261u ^ (n * 16777619u);
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return (float)(seed >> 8) / (float)(1u << 24);
    };
    const float x = 200.0f + next() * (SIZE - 400.0f);
    const float y = 200.0f + next() * (SIZE - 400.0f);
    const float z = -250.0f + next() * 300.0f;
    return { x, y, z };
}

} // namespace camscript
