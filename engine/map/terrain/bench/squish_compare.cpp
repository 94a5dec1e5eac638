// Native peer of the terrain texture benchmark: the same blended texels and
// light values through libsquish (range fit and cluster fit for DXT1, DXT5
// for the alpha), with blocks a second and PSNR measured the same way.
#include <squish.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr unsigned BLOCKS = 65536;

// Equal images have no finite ratio, so 99 is returned for them. A mean squared error of 1 gives
// 48.13 dB.
double Psnr (double squaredError, double samples) {
    const double mse = squaredError / samples;
    return mse > 0 ? 10.0 * std::log10(255.0 * 255.0 / mse) : 99.0;
}

// Repeats the top bits in the low ones, so the largest input reaches full scale: 31 gives 248 | 7
// = 255 and, with 6 bits, 63 gives 252 | 3 = 255.
unsigned Expand (unsigned v, unsigned bits) {
    return bits == 5 ? (v << 3 | v >> 2) : (v << 2 | v >> 4);
}

double Ms (std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main (int argc, char ** argv) {
    if (argc < 2)
        return 1;
    FILE * f = std::fopen(argv[1], "rb");
    if (!f)
        return 1;
    // A block is 16 texels: 48 bytes of colour and 16 of light. The file holds all the colours
    // first, then all the light values.
    std::vector<uint8_t> texels(BLOCKS * 48), light(BLOCKS * 16);
    if (std::fread(texels.data(), 1, texels.size(), f) != texels.size() || std::fread(light.data(), 1, light.size(), f) != light.size())
        return 1;
    std::fclose(f);
    std::vector<uint8_t> rgba(BLOCKS * 64);
    for (unsigned b = 0; b < BLOCKS; ++b) {
        for (unsigned i = 0; i < 16; ++i) {
            const uint8_t * t = &texels[b * 48 + i * 3];
            uint8_t * p = &rgba[(b * 16 + i) * 4];
            // The channels arrive as 5, 6 and 5-bit numbers, one a byte, while the library takes
            // 8-bit RGBA.
            p[0] = (uint8_t)Expand(t[0], 5);
            p[1] = (uint8_t)Expand(t[1], 6);
            p[2] = (uint8_t)Expand(t[2], 5);
            // Opaque alpha keeps DXT1 from coding texels as transparent.
            p[3] = 255;
        }
    }
    for (int fit : { squish::kColourRangeFit, squish::kColourClusterFit }) {
        std::vector<uint8_t> blocks(BLOCKS * 8);
        // Only the compression is timed; decoding and error sums come after the clock is read.
        const auto start = std::chrono::steady_clock::now();
        for (unsigned b = 0; b < BLOCKS; ++b)
            squish::Compress(&rgba[b * 64], &blocks[b * 8], squish::kDxt1 | fit);
        const double ms = Ms(start);
        double error = 0;
        for (unsigned b = 0; b < BLOCKS; ++b) {
            uint8_t decoded[64];
            squish::Decompress(decoded, &blocks[b * 8], squish::kDxt1);
            for (unsigned i = 0; i < 48; ++i) {
                // i counts colour samples and steps over alpha: 7 is texel 2, channel 1, at byte 9
                // of the block.
                const double d = (double)decoded[(i / 3) * 4 + i % 3] - rgba[b * 64 + (i / 3) * 4 + i % 3];
                error += d * d;
            }
        }
        std::printf("libsquish DXT1 %s: %.0f blocks/s, PSNR %.2f dB\n", fit == squish::kColourRangeFit ? "range fit  " : "cluster fit", BLOCKS / ms * 1000.0, Psnr(error, BLOCKS * 48.0));
    }
    for (unsigned b = 0; b < BLOCKS; ++b) {
        for (unsigned i = 0; i < 16; ++i) {
            uint8_t * p = &rgba[(b * 16 + i) * 4];
            // One colour for every texel leaves alpha as the only thing that varies between
            // blocks.
            p[0] = p[2] = 0x84;
            p[1] = 0x82;
            // Alpha is the inverse of the light: 255 becomes 0.
            p[3] = (uint8_t)(255 - light[b * 16 + i]);
        }
    }
    // A DXT5 block takes 16 bytes, 8 for alpha and 8 for colour, twice a DXT1 block.
    std::vector<uint8_t> blocks(BLOCKS * 16);
    const auto start = std::chrono::steady_clock::now();
    for (unsigned b = 0; b < BLOCKS; ++b)
        squish::Compress(&rgba[b * 64], &blocks[b * 16], squish::kDxt5 | squish::kColourRangeFit);
    const double ms = Ms(start);
    double error = 0;
    for (unsigned b = 0; b < BLOCKS; ++b) {
        uint8_t decoded[64];
        squish::Decompress(decoded, &blocks[b * 16], squish::kDxt5);
        for (unsigned i = 0; i < 16; ++i) {
            // Only alpha is compared, 16 samples a block, which matches the count given to Psnr.
            const double d = (double)decoded[i * 4 + 3] - rgba[b * 64 + i * 4 + 3];
            error += d * d;
        }
    }
    std::printf("libsquish DXT5 (alpha and a range-fit colour): %.0f blocks/s, alpha PSNR %.2f dB\n", BLOCKS / ms * 1000.0, Psnr(error, BLOCKS * 16.0));
    return 0;
}
