// The generated images of the image benchmarks, shared by the program under
// Wine and the native comparison program: ARGB 8888 words (alpha in the top
// byte), row by row.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

constexpr unsigned BENCH_SIDE = 512;

struct BenchImage {
    const char * name;
    bool alpha;
    std::vector<uint32_t> pixels;
};

inline std::vector<BenchImage> BenchImages () {
    std::vector<BenchImage> images;
    const unsigned n = BENCH_SIDE;
    BenchImage gradient = { "gradient", false, std::vector<uint32_t>(n * n) };
    BenchImage noise = { "noise", false, std::vector<uint32_t>(n * n) };
    BenchImage alpha = { "alpha", true, std::vector<uint32_t>(n * n) };
    uint32_t seed = 1;
    for (unsigned y = 0; y < n; ++y) {
        for (unsigned x = 0; x < n; ++x) {
            uint32_t r = x * 255 / (n - 1), g = y * 255 / (n - 1), b = (x + y) * 255 / (2 * n - 2);
            gradient.pixels[y * n + x] = 0xFF000000 | (r << 16) | (g << 8) | b;
            seed = seed * 1664525 + 1013904223;
            // Smooth shapes with noise on top, as textures tend to be.
            double s = 0.5 + 0.25 * std::sin(x * 0.05) + 0.25 * std::cos(y * 0.07);
            uint32_t v = (uint32_t)(s * 200) + ((seed >> 24) & 31);
            noise.pixels[y * n + x] = 0xFF000000 | ((v & 0xFF) << 16) | (((255 - v) & 0xFF) << 8) | ((seed >> 8) & 0xFF);
            uint32_t a = (uint32_t)(127.5 + 127.5 * std::sin((x + 2 * y) * 0.03));
            alpha.pixels[y * n + x] = (a << 24) | (r << 16) | (0x80 << 8) | (255 - g);
        }
    }
    images.push_back(std::move(gradient));
    images.push_back(std::move(noise));
    images.push_back(std::move(alpha));
    return images;
}

// PSNR over the colour channels, and alpha when asked.
inline double BenchPsnr (const uint32_t * a, const uint32_t * b, size_t count, bool withAlpha) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = 0; i < count; ++i) {
        for (unsigned shift = 0; shift < (withAlpha ? 32u : 24u); shift += 8) {
            double d = (double)((a[i] >> shift) & 0xFF) - (double)((b[i] >> shift) & 0xFF);
            sum += d * d;
            ++n;
        }
    }
    return sum ? 10 * std::log10(255.0 * 255.0 * n / sum) : 99.0;
}
