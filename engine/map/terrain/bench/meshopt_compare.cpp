// Native peer comparison for the terrain benchmark: reads the chunks the
// terrain benchmark wrote (33 x 33 heights, the terrain's triangle count
// and its largest height error) and simplifies each full-resolution chunk
// with meshopt_simplify to the same triangle count, borders locked like
// the terrain's shared borders, reporting both largest height errors.
#include <meshoptimizer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

namespace {

// Scans the bounding box of each triangle and compares the interpolated height with the sample at
// every grid point the triangle covers. A vertex index is y * 33 + x, so 70 gives x 4 and y 2.
float MeshError (const std::vector<unsigned> & idx, const float * h) {
    float worst = 0.0f;
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        int p[3][2];
        float z[3];
        for (int k = 0; k < 3; ++k) {
            p[k][0] = (int)(idx[i + k] % 33);
            p[k][1] = (int)(idx[i + k] / 33);
            z[k] = h[idx[i + k]];
        }
        // Twice the signed area on the grid. A triangle with none covers no samples and would
        // divide by zero below.
        const float det = (float)((p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[2][0] - p[0][0]) * (p[1][1] - p[0][1]));
        if (det == 0.0f)
            continue;
        for (int y = std::min({ p[0][1], p[1][1], p[2][1] }); y <= std::max({ p[0][1], p[1][1], p[2][1] }); ++y) {
            for (int x = std::min({ p[0][0], p[1][0], p[2][0] }); x <= std::max({ p[0][0], p[1][0], p[2][0] }); ++x) {
                // The weights of the three corners. Dividing by the signed area makes them
                // positive inside for either winding.
                const float a = ((float)(p[1][0] - x) * (float)(p[2][1] - y) - (float)(p[2][0] - x) * (float)(p[1][1] - y)) / det;
                const float b = ((float)(p[2][0] - x) * (float)(p[0][1] - y) - (float)(p[0][0] - x) * (float)(p[2][1] - y)) / det;
                const float c = 1.0f - a - b;
                // The slack keeps samples on an edge from being lost to rounding.
                if (a < -1e-4f || b < -1e-4f || c < -1e-4f)
                    continue;
                worst = std::max(worst, std::fabs(a * z[0] + b * z[1] + c * z[2] - h[y * 33 + x]));
            }
        }
    }
    return worst;
}

// Totals for one terrain size: counts and times are summed and divided by chunks when printed,
// while the errors are maxima.
struct Sum {
    unsigned chunks = 0;
    double triangles = 0, peerTriangles = 0, ms = 0;
    float error = 0, peerError = 0;
};

} // namespace

int main (int argc, char ** argv) {
    FILE * in = argc > 1 ? std::fopen(argv[1], "rb") : nullptr;
    if (!in)
        return 1;
    std::vector<unsigned> full;
    for (unsigned y = 0; y < 32; ++y) {
        for (unsigned x = 0; x < 32; ++x) {
            // Each cell is split along its ne-sw diagonal; the first gives 0, 1, 33 and 34, 33, 1.
            // All 32 x 32 cells make 6144 indices.
            const unsigned nw = y * 33 + x, ne = nw + 1, sw = nw + 33, se = sw + 1;
            full.insert(full.end(), { nw, ne, sw, se, sw, ne });
        }
    }
    std::map<unsigned, Sum> sums;
    uint32_t head[3];
    float h[33 * 33], error;
    // One record is 12 + 4356 + 4 = 4372 bytes; a partial one at the end stops the loop.
    while (std::fread(head, 4, 3, in) == 3 && std::fread(h, 4, 33 * 33, in) == 33 * 33 && std::fread(&error, 4, 1, in) == 1) {
        std::vector<float> positions;
        for (unsigned j = 0; j <= 32; ++j)
            for (unsigned i = 0; i <= 32; ++i)
                positions.insert(positions.end(), { (float)i * 96, (float)j * 96, h[j * 33 + i] });
        // Sized for the unsimplified mesh, since the simplifier may need that much room in its
        // output.
        std::vector<unsigned> out(full.size());
        const auto t0 = std::chrono::steady_clock::now();
        // The error limit is so large that the target count is what stops the simplifier. Locked
        // borders can still leave n above the target, so the peer's own count is summed. The
        // stride of 12 is three floats.
        const size_t n = meshopt_simplify(out.data(), full.data(), full.size(), positions.data(), 33 * 33, 12, (size_t)head[1] * 3, 1e9f, meshopt_SimplifyLockBorder, nullptr);
        const auto t1 = std::chrono::steady_clock::now();
        out.resize(n);
        Sum & s = sums[head[0]];
        ++s.chunks;
        s.triangles += head[1];
        s.peerTriangles += (double)n / 3;
        s.ms += std::chrono::duration<double, std::milli>(t1 - t0).count();
        s.error = std::max(s.error, error);
        s.peerError = std::max(s.peerError, MeshError(out, h));
    }
    // An entry exists only once a record was read, so the divisions by chunks are never by zero.
    for (const auto & [chunks, s] : sums)
        std::printf("%3u x %-3u chunks: %u chunks, terrain %.1f triangles a chunk (largest height error %.2f); meshopt_simplify %.1f triangles a chunk (largest height error %.2f), %.2f ms a chunk\n", chunks, chunks, s.chunks, s.triangles / s.chunks, (double)s.error, s.peerTriangles / s.chunks, (double)s.peerError, s.ms / s.chunks);
    return 0;
}
