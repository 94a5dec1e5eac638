// The JPEG writer's benchmark: writes a generated 1920 x 1080 screen-like
// picture through the platform's encoder several times and prints the
// time of the first write (with the encoder's start-up), the best of the
// others and the file size. It leaves the source as a binary PPM and the
// file beside it, for the native comparison of jpeg.sh.
#include "engine/gr/img/img.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

double Now () {
    LARGE_INTEGER c, f;
    QueryPerformanceCounter(&c);
    QueryPerformanceFrequency(&f);
    return (double)c.QuadPart / (double)f.QuadPart;
}

// Gradients, soft shapes, hard-edged panels and fine noise, as a frame of
// the game with its interface over it might hold.
std::vector<uint32_t> Picture (unsigned w, unsigned h) {
    std::vector<uint32_t> p(w * h);
    uint32_t seed = 12345;
    for (unsigned y = 0; y < h; ++y) {
        for (unsigned x = 0; x < w; ++x) {
            double fx = (double)x / w, fy = (double)y / h;
            double r = 60 + 120 * fx + 40 * std::sin(fy * 9);
            double g = 90 + 100 * fy + 30 * std::cos(fx * 13);
            double b = 120 + 90 * std::sin(6.28 * (fx * 2 + fy));
            seed = seed * 1664525 + 1013904223;
            double n = ((seed >> 24) & 15) - 7.5;
            r += n;
            g += n;
            b += n;
            // Interface panels with a border.
            if (y > h - 160 || (x < 300 && y > 200 && y < 700)) {
                bool edge = (y % 40) < 2 || (x % 60) < 2;
                r = edge ? 220 : 30;
                g = edge ? 200 : 28;
                b = edge ? 150 : 24;
            }
            auto c = [] (double v) { return (uint32_t)(v < 0 ? 0 : v > 255 ? 255
                                                                           : v); };
            p[y * w + x] = 0xFF000000 | (c(r) << 16) | (c(g) << 8) | c(b);
        }
    }
    return p;
}

} // namespace

int main (int argc, char ** argv) {
    std::string dir = argc > 1 ? argv[1] : ".";
    const unsigned w = 1920, h = 1080;
    std::vector<uint32_t> pixels = Picture(w, h);
    const void * bits[1] = { pixels.data() };
    const Coord2u dims = { w, h };

    double first = 0, best = 1e9;
    ImgByteArray out;
    const unsigned runs = 6;
    for (unsigned i = 0; i < runs; ++i) {
        ImgByteArray file;
        double t0 = Now();
        bool ok = ImgJpegWrite(bits, nullptr, GR_FORMAT_XRGB8888, dims, 1, &file);
        double t = Now() - t0;
        if (!ok) {
            std::printf("the platform encoder wrote no JPEG\n");
            return 1;
        }
        if (i == 0)
            first = t;
        else if (t < best)
            best = t;
        out = file;
    }
    std::printf("%-34s %10s %10s %10s\n", "writer", "first ms", "best ms", "bytes");
    std::printf("%-34s %10.1f %10.1f %10u\n", "ImgJpegWrite (GDI+, Wine)", first * 1000, best * 1000, out.Count());

    FILE * f = std::fopen((dir + "/jpeg_bench.jpg").c_str(), "wb");
    if (!f)
        return 1;
    std::fwrite(out.Ptr(), 1, out.Count(), f);
    std::fclose(f);
    f = std::fopen((dir + "/jpeg_bench.ppm").c_str(), "wb");
    if (!f)
        return 1;
    std::fprintf(f, "P6\n%u %u\n255\n", w, h);
    std::vector<uint8_t> rgb;
    rgb.reserve(w * h * 3);
    for (uint32_t c : pixels) {
        rgb.push_back((uint8_t)(c >> 16));
        rgb.push_back((uint8_t)(c >> 8));
        rgb.push_back((uint8_t)c);
    }
    std::fwrite(rgb.data(), 1, rgb.size(), f);
    std::fclose(f);
    return 0;
}
