// Speed and quality of the image layer on generated images: DXT1 and DXT5
// encode and decode with PSNR, ARGB 8888 to RGB 565 and to P 8, and mip
// generation. With a folder argument it also writes the images there as
// raw RGBA bytes for the other writers of bench/run.sh.
#include "engine/gr/img/img.h"

#include "engine/gr/img/bench/benchimages.h"

#include "base/rtl/mem.h"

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

// Half a second of runs, a tenth of a second with --quick.
double s_seconds = 0.5;

// Runs f until s_seconds have passed; the time of one run.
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

void Blt (void * dest, const uint32_t * destPalette, uint32_t destFormat, const void * source, uint32_t sourceFormat, const Coord2u & dims) {
    ImgBlt(&dest, destPalette, destFormat, nullptr, &source, nullptr, sourceFormat, nullptr, dims, 1, 0, nullptr);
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
    const Coord2u dims = { BENCH_SIDE, BENCH_SIDE };
    const double mpix = (double)BENCH_SIDE * BENCH_SIDE / 1e6;
    if (argc > 1) {
        for (const BenchImage & img : images)
            WriteRgba(std::string(argv[1]) + "/" + img.name + ".rgba", img.pixels);
    }

    printf("%-10s %-5s %12s %12s %8s\n", "image", "fmt", "enc Mpix/s", "dec Mpix/s", "PSNR dB");
    for (const BenchImage & img : images) {
        for (uint32_t format : { GR_FORMAT_DXT1, GR_FORMAT_DXT5 }) {
            std::vector<uint8_t> blocks(ImgCalcFormatLevelSize(format, dims, 0));
            std::vector<uint32_t> back(img.pixels.size());
            double enc = Time([&] { Blt(blocks.data(), nullptr, format, img.pixels.data(), GR_FORMAT_ARGB8888, dims); });
            double dec = Time([&] { Blt(back.data(), nullptr, GR_FORMAT_ARGB8888, blocks.data(), format, dims); });
            double psnr = BenchPsnr(img.pixels.data(), back.data(), back.size(), img.alpha && format == GR_FORMAT_DXT5);
            printf("%-10s %-5s %12.2f %12.1f %8.2f\n", img.name, format == GR_FORMAT_DXT1 ? "DXT1" : "DXT5", mpix / enc, mpix / dec, psnr);
        }
    }

    const BenchImage & img = images[1];
    std::vector<uint16_t> rgb565(img.pixels.size());
    double t565 = Time([&] { Blt(rgb565.data(), nullptr, GR_FORMAT_RGB565, img.pixels.data(), GR_FORMAT_ARGB8888, dims); });
    uint32_t palette[256];
    for (unsigned i = 0; i < 256; ++i)
        palette[i] = 0xFF000000 | ((i & 7) << 21) | (((i >> 3) & 7) << 13) | ((i >> 6) << 6);
    std::vector<uint8_t> p8(img.pixels.size());
    double tp8 = Time([&] { Blt(p8.data(), palette, GR_FORMAT_P8, img.pixels.data(), GR_FORMAT_ARGB8888, dims); });
    printf("\nARGB 8888 -> RGB 565: %.1f Mpix/s\n", mpix / t565);
    printf("ARGB 8888 -> P 8 (inverse table built per blit): %.1f Mpix/s\n", mpix / tp8);

    for (uint32_t format : { GR_FORMAT_ARGB8888, GR_FORMAT_DXT1, GR_FORMAT_DXT5 }) {
        void ** chain = ImgMemAlloc(format, dims, 0, nullptr);
        void * level0 = chain[0];
        Blt(level0, nullptr, format, img.pixels.data(), GR_FORMAT_ARGB8888, dims);
        uint32_t levels = ImgCalcLevelCount(dims);
        double t = Time([&] { ImgMipGenerate(chain, format, &dims, nullptr, 1, levels); });
        printf("mip chain of %ux%u %ls: %.2f ms (%.1f Mpix/s of level 0)\n", BENCH_SIDE, BENCH_SIDE, ImgFmtGetName(format), t * 1000, mpix / t);
        MemFree(chain);
    }
    return 0;
}
