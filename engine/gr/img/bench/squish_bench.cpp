// Native comparison program of bench/run.sh: libsquish's DXT1 and DXT5 on
// the benchmark's generated images, and the PSNR of a decoded raw RGBA file
// against an image.
//   squish_bench squish          libsquish speed and PSNR
//   squish_bench psnr NAME FILE  PSNR of FILE (raw RGBA) against image NAME
#include "benchimages.h"

#include <squish.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

double Seconds () {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

template <class F>
double Time (F f) {
    f();
    unsigned runs = 0;
    double start = Seconds(), now;
    do {
        f();
        ++runs;
        now = Seconds();
    } while (now - start < 0.5);
    return (now - start) / runs;
}

std::vector<uint8_t> ToRgba (const std::vector<uint32_t> & p) {
    std::vector<uint8_t> out(p.size() * 4);
    for (size_t i = 0; i < p.size(); ++i) {
        out[4 * i] = (uint8_t)(p[i] >> 16);
        out[4 * i + 1] = (uint8_t)(p[i] >> 8);
        out[4 * i + 2] = (uint8_t)p[i];
        out[4 * i + 3] = (uint8_t)(p[i] >> 24);
    }
    return out;
}

std::vector<uint32_t> FromRgba (const uint8_t * b, size_t count) {
    std::vector<uint32_t> out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = ((uint32_t)b[4 * i + 3] << 24) | (b[4 * i] << 16) | (b[4 * i + 1] << 8) | b[4 * i + 2];
    return out;
}

} // namespace

int main (int argc, char ** argv) {
    std::vector<BenchImage> images = BenchImages();
    const int n = BENCH_SIDE;
    const double mpix = (double)n * n / 1e6;
    if (argc == 4 && !strcmp(argv[1], "psnr")) {
        for (const BenchImage & img : images) {
            if (strcmp(img.name, argv[2]))
                continue;
            FILE * f = fopen(argv[3], "rb");
            if (!f)
                return 1;
            std::vector<uint8_t> raw(img.pixels.size() * 4);
            size_t got = fread(raw.data(), 1, raw.size(), f);
            fclose(f);
            if (got != raw.size())
                return 1;
            std::vector<uint32_t> back = FromRgba(raw.data(), img.pixels.size());
            bool withAlpha = img.alpha && argc > 3 && strstr(argv[3], "dxt5");
            printf("%.2f\n", BenchPsnr(img.pixels.data(), back.data(), back.size(), withAlpha));
            return 0;
        }
        return 1;
    }
    printf("%-10s %-5s %-8s %12s %12s %8s\n", "image", "fmt", "fit", "enc Mpix/s", "dec Mpix/s", "PSNR dB");
    for (const BenchImage & img : images) {
        std::vector<uint8_t> rgba = ToRgba(img.pixels);
        for (int fmt : { squish::kDxt1, squish::kDxt5 }) {
            for (int fit : { squish::kColourRangeFit, squish::kColourClusterFit }) {
                int flags = fmt | fit;
                std::vector<uint8_t> blocks(squish::GetStorageRequirements(n, n, flags));
                std::vector<uint8_t> back(rgba.size());
                double enc = Time([&] { squish::CompressImage(rgba.data(), n, n, blocks.data(), flags); });
                double dec = Time([&] { squish::DecompressImage(back.data(), n, n, blocks.data(), flags); });
                std::vector<uint32_t> b = FromRgba(back.data(), img.pixels.size());
                double psnr = BenchPsnr(img.pixels.data(), b.data(), b.size(), img.alpha && fmt == squish::kDxt5);
                printf("%-10s %-5s %-8s %12.2f %12.1f %8.2f\n", img.name, fmt == squish::kDxt1 ? "DXT1" : "DXT5", fit == squish::kColourRangeFit ? "range" : "cluster", mpix / enc, mpix / dec, psnr);
            }
        }
    }
    return 0;
}
