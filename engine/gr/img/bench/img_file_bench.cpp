// Image file and scaling speeds: ATEX writing and reading and its size
// beside DDS of the same blocks packed by zlib, and ImgScale halving and
// bicubic resampling. With a folder argument it writes the scaling source
// there as raw RGBA bytes for ImageMagick's resize in bench/run.sh.
#include "engine/gr/img/img.h"

#include "engine/gr/img/bench/benchimages.h"

#include "base/rtl/mem.h"

#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

double Seconds () {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Half a second of runs, a tenth of a second with --quick.
double s_seconds = 0.5;

template <class F>
double Time (F f) {
    f();
    unsigned runs = 0;
    double start = Seconds(), now;
    do {
        f();
        ++runs;
        now = Seconds();
    } while (now - start < s_seconds);
    return (now - start) / runs;
}

// A decal: a disc of a few flat colours on a clear ground, as many game
// textures have large uniform areas.
BenchImage Decal () {
    const unsigned n = BENCH_SIDE;
    BenchImage d = { "decal", true, std::vector<uint32_t>(n * n) };
    for (unsigned y = 0; y < n; ++y) {
        for (unsigned x = 0; x < n; ++x) {
            double dx = x - n / 2.0, dy = y - n / 2.0;
            double r = std::sqrt(dx * dx + dy * dy);
            uint32_t c = 0x00000000;
            if (r < n * 0.4)
                c = (x / 64 + y / 64) % 2 ? 0xFFC03020 : 0xFF2040C0;
            if (r < n * 0.1)
                c = 0xFFFFFFFF;
            d.pixels[y * n + x] = c;
        }
    }
    return d;
}

void WriteRgba (const std::string & path, const std::vector<uint32_t> & pixels) {
    FILE * f = fopen(path.c_str(), "wb");
    if (!f)
        return;
    for (uint32_t p : pixels) {
        uint8_t rgba[4] = { (uint8_t)(p >> 16), (uint8_t)(p >> 8), (uint8_t)p, (uint8_t)(p >> 24) };
        fwrite(rgba, 1, 4, f);
    }
    fclose(f);
}

} // namespace

int main (int argc, char ** argv) {
    if (argc > 2 && !std::strcmp(argv[2], "--quick"))
        s_seconds = 0.1;
    std::vector<BenchImage> images = BenchImages();
    images.push_back(Decal());
    const Coord2u dims = { BENCH_SIDE, BENCH_SIDE };
    const uint32_t levels = ImgCalcLevelCount(dims);

    printf("Textures %ux%u with their mip chains (%u levels)\n", BENCH_SIDE, BENCH_SIDE, levels);
    printf("%-9s %-5s %10s %10s %10s %10s %12s %12s %12s\n", "image", "fmt", "DDS bytes", "ATEX", "DDS+zlib", "ATEX+zlib", "ATEX wr MB/s", "ATEX rd MB/s", "inflate MB/s");
    for (const BenchImage & img : images) {
        for (uint32_t format : { GR_FORMAT_DXT1, GR_FORMAT_DXT5 }) {
            void ** argb = ImgMemAlloc(GR_FORMAT_ARGB8888, dims, 0, nullptr);
            MemCopy(argb[0], img.pixels.data(), (unsigned)img.pixels.size() * 4);
            ImgMipGenerate(argb, GR_FORMAT_ARGB8888, &dims, nullptr, 1, levels);
            void ** bits = ImgMemAlloc(format, dims, 0, nullptr);
            ImgBlt(bits, nullptr, format, nullptr, argb, nullptr, GR_FORMAT_ARGB8888, nullptr, dims, levels, 0, nullptr);

            ImgByteArray dds(0x10000), atex(0x10000);
            ImgDdsWrite(bits, nullptr, format, dims, levels, &dds);
            double write = Time([&] {
                atex.ArraySetCount(0);
                ImgAtexWrite(bits, nullptr, format, dims, levels, &atex);
            });
            void ** back = ImgMemAlloc(format, dims, 0, nullptr);
            double read = Time([&] {
                uint32_t f, l;
                Coord2u d;
                ImgAtexDetect(atex.Ptr(), atex.Count(), &f, &d, &l);
                ImgAtexRead(atex.Ptr(), atex.Count(), f, d, l, back, nullptr);
            });
            uLongf packed = compressBound(dds.Count());
            std::vector<uint8_t> z(packed);
            compress2(z.data(), &packed, dds.Ptr(), dds.Count(), Z_BEST_COMPRESSION);
            uLongf atexPacked = compressBound(atex.Count());
            std::vector<uint8_t> za(atexPacked);
            compress2(za.data(), &atexPacked, atex.Ptr(), atex.Count(), Z_BEST_COMPRESSION);
            std::vector<uint8_t> unpacked(dds.Count());
            double inflate = Time([&] {
                uLongf n = dds.Count();
                uncompress(unpacked.data(), &n, z.data(), packed);
            });
            double mb = dds.Count() / 1e6;
            printf("%-9s %-5s %10u %10u %10lu %10lu %12.1f %12.1f %12.1f\n", img.name, format == GR_FORMAT_DXT1 ? "DXT1" : "DXT5", dds.Count(), atex.Count(), (unsigned long)packed, (unsigned long)atexPacked, mb / write, mb / read, mb / inflate);
            MemFree(back);
            MemFree(bits);
            MemFree(argb);
        }
    }

    const BenchImage & img = images[1];
    if (argc > 1)
        WriteRgba(std::string(argv[1]) + "/scale.rgba", img.pixels);
    const double mpix = (double)BENCH_SIDE * BENCH_SIDE / 1e6;
    std::vector<uint32_t> half(BENCH_SIDE * BENCH_SIDE / 4), other(384 * 384);
    double tHalve = Time([&] { ImgScaleHalve(half.data(), img.pixels.data(), dims, 0.5f); });
    double tCubicHalf = Time([&] { ImgScaleBicubic(half.data(), { BENCH_SIDE / 2, BENCH_SIDE / 2 }, img.pixels.data(), dims, 0.5f); });
    double tCubic = Time([&] { ImgScaleBicubic(other.data(), { 384, 384 }, img.pixels.data(), dims, 0.5f); });
    printf("\nScaling %ux%u ARGB 8888, sharpness 0.5 (source Mpix/s)\n", BENCH_SIDE, BENCH_SIDE);
    printf("ImgScaleHalve to %ux%u:   %8.1f (%.2f ms)\n", BENCH_SIDE / 2, BENCH_SIDE / 2, mpix / tHalve, tHalve * 1000);
    printf("ImgScaleBicubic to %ux%u: %8.1f (%.2f ms)\n", BENCH_SIDE / 2, BENCH_SIDE / 2, mpix / tCubicHalf, tCubicHalf * 1000);
    printf("ImgScaleBicubic to 384x384: %8.1f (%.2f ms)\n", mpix / tCubic, tCubic * 1000);
    return 0;
}
