// The native peer of meshreduce_bench: reads the meshes and Zq's results
// it wrote, reduces each mesh with meshopt_simplify to the same index
// count as Zq's result, and measures both results one way: the distance
// from up to 2,000 input vertices (every k-th) to the nearest triangle of
// the result, mean and maximum, relative to the bounding-box diagonal.
#include <meshoptimizer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct V3 {
    float x, y, z;
};
V3 Sub (V3 a, V3 b) {
    return { a.x - b.x, a.y - b.y, a.z - b.z };
}
float Dot (V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Squared distance from p to the triangle abc (Ericson's closest point).
float PointTriangleSq (V3 p, V3 a, V3 b, V3 c) {
    // The dot products of the two edges with the vector from each corner to p decide which corner,
    // side or interior is nearest. The lambda at gives the squared distance from p to a + u ab + v
    // ac.
    V3 ab = Sub(b, a), ac = Sub(c, a), ap = Sub(p, a);
    float d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    auto at = [&] (float u, float v) { V3 q = { a.x + ab.x * u + ac.x * v, a.y + ab.y * u + ac.y * v, a.z + ab.z * u + ac.z * v }; V3 d = Sub(p, q); return Dot(d, d); };
    // Behind a along both edges: a itself is nearest.
    if (d1 <= 0 && d2 <= 0)
        return Dot(ap, ap);
    V3 bp = Sub(p, b);
    float d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) {
        V3 d = Sub(p, b);
        return Dot(d, d);
    }
    // vc, vb and va are the unscaled barycentric weights of c, b and a. One that is not positive
    // puts p's projection on or beyond the side opposite that corner.
    float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return at(d1 / (d1 - d3), 0);
    V3 cp = Sub(p, c);
    float d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) {
        V3 d = Sub(p, c);
        return Dot(d, d);
    }
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return at(0, d2 / (d2 - d6));
    float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
        // The share of the way from b to c; b's weight is the rest.
        float w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        return at(1 - w, w);
    }
    // The projection falls inside the triangle, and dividing by the sum makes the three weights
    // add up to 1.
    float denom = 1 / (va + vb + vc);
    return at(vb * denom, vc * denom);
}

struct Measure {
    double mean, max;
};

Measure Distance (const std::vector<float> & vertices, const std::vector<unsigned> & result, float diagonal) {
    unsigned count = (unsigned)vertices.size() / 5;
    // The division rounds down: 3,999 vertices give step 1 and are all sampled, while 65,025 give
    // step 32 and 2,033 samples.
    unsigned step = std::max(1u, count / 2000);
    auto pos = [&] (unsigned i) { return V3{ vertices[i * 5], vertices[i * 5 + 1], vertices[i * 5 + 2] }; };
    double sum = 0, worst = 0;
    unsigned n = 0;
    for (unsigned i = 0; i < count; i += step) {
        // A result without triangles keeps this start value and so shows up as a huge distance.
        float best = 1e30f;
        for (size_t f = 0; f + 2 < result.size(); f += 3)
            best = std::min(best, PointTriangleSq(pos(i), pos(result[f]), pos(result[f + 1]), pos(result[f + 2])));
        double d = std::sqrt(best) / diagonal;
        sum += d;
        worst = std::max(worst, d);
        ++n;
    }
    return { sum / n, worst };
}

bool Read (const std::string & path, std::vector<uint8_t> * bytes) {
    FILE * f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    // The size comes from seeking to the end; a short read counts as failure, just like a file
    // that won't open.
    fseek(f, 0, SEEK_END);
    bytes->resize(ftell(f));
    fseek(f, 0, SEEK_SET);
    bool ok = fread(bytes->data(), 1, bytes->size(), f) == bytes->size();
    fclose(f);
    return ok;
}

} // namespace

int main (int argc, char ** argv) {
    if (argc < 3) {
        fprintf(stderr, "meshopt_bench folder mesh...\n");
        return 2;
    }
    std::string dir = argv[1];
    printf("%-10s %8s %-8s %10s %10s %9s %9s %9s %9s %7s\n", "mesh", "faces", "run", "Zq ms", "meshopt", "Zq mean", "mo mean", "Zq max", "mo max", "ratio");
    for (int a = 2; a < argc; ++a) {
        std::string name = argv[a];
        std::vector<uint8_t> bytes;
        if (!Read(dir + "/" + name + ".mesh", &bytes))
            continue;
        // The layout is the one WriteMesh in meshreduce_bench.cpp produces, and both have to
        // change together: vertex count, index count, five floats a vertex, then 16-bit indices.
        // With 4 vertices and 6 indices, the indices start at byte 8 + 80 = 88 and the file has
        // 100 bytes.
        uint32_t counts[2];
        memcpy(counts, bytes.data(), 8);
        std::vector<float> vertices(counts[0] * 5);
        memcpy(vertices.data(), bytes.data() + 8, vertices.size() * 4);
        std::vector<unsigned> indices(counts[1]);
        for (uint32_t i = 0; i < counts[1]; ++i) {
            uint16_t v;
            memcpy(&v, bytes.data() + 8 + vertices.size() * 4 + 2 * i, 2);
            // Widened because meshopt_simplify takes unsigned int indices.
            indices[i] = v;
        }
        // The inverted start box makes the first vertex set both corners.
        V3 lo = { 1e30f, 1e30f, 1e30f }, hi = { -1e30f, -1e30f, -1e30f };
        for (uint32_t i = 0; i < counts[0]; ++i) {
            lo = { std::min(lo.x, vertices[i * 5]), std::min(lo.y, vertices[i * 5 + 1]), std::min(lo.z, vertices[i * 5 + 2]) };
            hi = { std::max(hi.x, vertices[i * 5]), std::max(hi.y, vertices[i * 5 + 1]), std::max(hi.z, vertices[i * 5 + 2]) };
        }
        V3 d = Sub(hi, lo);
        float diagonal = std::sqrt(Dot(d, d));
        // These names are part of the file names and must match the runs table in
        // meshreduce_bench.cpp. The two error runs are also compared at the index count Zq
        // reached.
        for (const char * kind : { "half", "tenth", "err3e-3", "err3e-2" }) {
            std::vector<uint8_t> zq;
            if (!Read(dir + "/" + name + "." + kind + ".idx", &zq))
                continue;
            uint32_t zqCount;
            memcpy(&zqCount, zq.data(), 4);
            std::vector<unsigned> zqIndices(zqCount);
            for (uint32_t i = 0; i < zqCount; ++i) {
                uint16_t v;
                memcpy(&v, zq.data() + 4 + 2 * i, 2);
                zqIndices[i] = v;
            }
            std::vector<uint8_t> msText;
            // Without a timing file the time is 0, and the ratio column then prints 0 instead of
            // dividing by it.
            double zqMs = Read(dir + "/" + name + "." + kind + ".ms", &msText) ? atof(std::string(msText.begin(), msText.end()).c_str()) : 0;
            // Room for the whole input, since the simplifier may need more than the target count
            // while it works; the vector is cut to the returned count afterwards.
            std::vector<unsigned> out(indices.size());
            auto t0 = std::chrono::steady_clock::now();
            // 20 is the vertex stride in bytes, five floats with the position first. The error
            // limit of 1.0 is wide, so that the index count is the main stop; the result can still
            // end above that count.
            size_t outCount = meshopt_simplify(out.data(), indices.data(), indices.size(), vertices.data(), counts[0], 20, zqCount, 1.0f, 0, nullptr);
            double moMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            out.resize(outCount);
            // Both results are measured at the same input vertices and scaled by the same
            // diagonal, so the columns compare directly.
            Measure zqm = Distance(vertices, zqIndices, diagonal);
            Measure mom = Distance(vertices, out, diagonal);
            // The ratio is meshopt's time over Zq's: 20 ms against 10 ms prints 2.00.
            printf("%-10s %8u %-8s %10.2f %10.2f %9.2e %9.2e %9.2e %9.2e %7.2f  (%u / %zu faces)\n", name.c_str(), counts[1] / 3, kind, zqMs, moMs, zqm.mean, mom.mean, zqm.max, mom.max, zqMs > 0 ? moMs / zqMs : 0.0, zqCount / 3, outCount / 3);
            fflush(stdout);
        }
    }
    return 0;
}
