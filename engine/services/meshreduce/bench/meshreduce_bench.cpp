// The simplifier's benchmark (not a test): generated meshes (a seamed
// sphere, a noisy height field, a torus) of about 2,000, 20,000 and the
// most triangles 16-bit indices allow, reduced to 1/2 and 1/10 of their
// faces and to two error bounds. Prints the times and writes each mesh and
// each result under the folder given, for the native peer's run
// (bench/meshopt_bench.cpp) to reduce the same meshes to the same index
// counts and measure both results one way.
#include "engine/services/meshreduce/meshreduce.h"

#include "engine/gr/grfvf.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Vertices are flat runs of five floats, a stride of 20 bytes, which the reducer calls and the
// written files depend on.
struct Mesh {
    std::string name;
    std::vector<float> vertices; // x, y, z, u, v
    std::vector<uint16_t> indices;
    unsigned VertexCount () const { return (unsigned)vertices.size() / 5; }
};

void Add (Mesh * m, float x, float y, float z, float u, float v) {
    m->vertices.insert(m->vertices.end(), { x, y, z, u, v });
}

// A grid of (n + 1) x (n + 1) vertices. Column n repeats the positions of column 0 with u = 1
// instead of 0, which makes the seam.
Mesh Sphere (unsigned n) {
    Mesh m;
    m.name = "sphere" + std::to_string(n);
    const float pi = 3.14159265f;
    for (unsigned s = 0; s <= n; ++s) {
        for (unsigned c = 0; c <= n; ++c) {
            float theta = pi * s / n;
            // The modulo gives the last column the very same angle as the first, so the seam's
            // positions match exactly and not just nearly.
            float phi = 2 * pi * (c % n) / n;
            // The sine of a rounded pi is not exactly 0; the fixed radius puts all vertices of a
            // pole row at one position.
            float r = (s == 0 || s == n) ? 0.0f : std::sin(theta);
            Add(&m, r * std::cos(phi), r * std::sin(phi), std::cos(theta), (float)c / n, (float)s / n);
        }
    }
    unsigned w = n + 1;
    for (unsigned s = 0; s < n; ++s) {
        for (unsigned c = 0; c < n; ++c) {
            uint16_t k = (uint16_t)(s * w + c);
            // Next to a pole, one triangle of each quad would have two corners on the pole and no
            // area, so it is left out. That leaves 2n(n - 1) faces, 1,984 for n = 32.
            if (s != 0)
                m.indices.insert(m.indices.end(), { k, (uint16_t)(k + w), (uint16_t)(k + 1) });
            if (s != n - 1)
                m.indices.insert(m.indices.end(), { (uint16_t)(k + 1), (uint16_t)(k + w), (uint16_t)(k + w + 1) });
        }
    }
    return m;
}

// A fixed hash noise in [-1, 1].
float Noise (unsigned x, unsigned y) {
    // Unsigned arithmetic wraps, and the value depends on x and y alone, so each run builds the
    // same field.
    uint32_t h = x * 374761393u + y * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // The low 16 bits, 0 to 65,535, divided by 32,767.5 give 0 to 2, shifted to -1 to 1.
    return (float)((h ^ (h >> 16)) & 0xffff) / 32767.5f - 1;
}

// A sheet with an open border on all four sides and 2n² faces; the texture coordinates equal x and
// y.
Mesh HeightField (unsigned n) {
    Mesh m;
    m.name = "field" + std::to_string(n);
    for (unsigned y = 0; y <= n; ++y) {
        for (unsigned x = 0; x <= n; ++x) {
            float fx = (float)x / n, fy = (float)y / n;
            float z = 0.1f * std::sin(6 * fx) * std::cos(5 * fy) + 0.004f * Noise(x, y);
            Add(&m, fx, fy, z, fx, fy);
        }
    }
    unsigned w = n + 1;
    for (unsigned y = 0; y < n; ++y) {
        for (unsigned x = 0; x < n; ++x) {
            // k is the quad's first corner and k + w the one a row further on. For n = 2 and x = y
            // = 1, w is 3 and k is 4, giving the triangles 4 5 7 and 7 5 8.
            uint16_t k = (uint16_t)(y * w + x);
            m.indices.insert(m.indices.end(), { k, (uint16_t)(k + 1), (uint16_t)(k + w), (uint16_t)(k + w), (uint16_t)(k + 1), (uint16_t)(k + w + 1) });
        }
    }
    return m;
}

// Closed both ways without repeated vertices: n x n of them, with 2n² faces. The texture
// coordinates are all 0.
Mesh Torus (unsigned n) {
    Mesh m;
    m.name = "torus" + std::to_string(n);
    const float pi = 3.14159265f;
    for (unsigned i = 0; i < n; ++i) {
        for (unsigned j = 0; j < n; ++j) {
            float a = 2 * pi * i / n, b = 2 * pi * j / n;
            float r = 1 + 0.4f * std::cos(b);
            Add(&m, r * std::cos(a), r * std::sin(a), 0.4f * std::sin(b), 0, 0);
        }
    }
    for (unsigned i = 0; i < n; ++i) {
        for (unsigned j = 0; j < n; ++j) {
            // Wraps the last row and column back to the first: for n = 33, row 33 becomes row 0.
            auto at = [n] (unsigned ii, unsigned jj) { return (uint16_t)((ii % n) * n + jj % n); };
            m.indices.insert(m.indices.end(), { at(i, j), at(i + 1, j), at(i, j + 1), at(i, j + 1), at(i + 1, j), at(i + 1, j + 1) });
        }
    }
    return m;
}

void WriteMesh (const std::string & dir, const Mesh & m) {
    FILE * f = fopen((dir + "/" + m.name + ".mesh").c_str(), "wb");
    if (!f)
        return;
    // The counts come first, because meshopt_bench sizes its arrays from them. A file that can't
    // be opened is passed over, and the timing goes on.
    uint32_t counts[2] = { m.VertexCount(), (uint32_t)m.indices.size() };
    fwrite(counts, 4, 2, f);
    fwrite(m.vertices.data(), 4, m.vertices.size(), f);
    fwrite(m.indices.data(), 2, m.indices.size(), f);
    fclose(f);
}

void WriteResult (const std::string & dir, const Mesh & m, const char kind[], const TArray<uint16_t> & out) {
    FILE * f = fopen((dir + "/" + m.name + "." + kind + ".idx").c_str(), "wb");
    if (!f)
        return;
    // The count, in indices and not faces, precedes the 16-bit indices; the peer uses it as its
    // target.
    uint32_t count = out.Count();
    fwrite(&count, 4, 1, f);
    fwrite(out.Ptr(), 2, count, f);
    fclose(f);
}

} // namespace

int main (int argc, char ** argv) {
    std::string dir = argc > 1 ? argv[1] : ".";
    // Read only as the second argument, so the folder has to be given with it.
    bool quick = argc > 2 && std::string(argv[2]) == "--quick";
    std::vector<Mesh> meshes;
    // The largest size gives 255 x 255 = 65,025 vertices, which 16-bit indices can still address.
    for (unsigned n : { 32u, 100u, 254u }) {
        if (quick && n > 100)
            continue;
        meshes.push_back(Sphere(n));
        meshes.push_back(HeightField(n));
        // The torus has no extra row or column, so n + 1 gives it the same vertex count as the
        // other two.
        meshes.push_back(Torus(n + 1));
    }
    // Has to describe the five floats of Mesh: a position and one texture coordinate pair.
    const uint32_t fvf = GR_FVF_POSITION | GR_FVF_TEXCOORD0;
    printf("%-10s %8s %-8s %10s %10s\n", "mesh", "faces", "run", "ms", "faces out");
    for (const Mesh & m : meshes) {
        WriteMesh(dir, m);
        unsigned faces = (unsigned)m.indices.size() / 3;
        // Built and timed once per mesh, then shared by the four runs, whose times therefore
        // exclude it.
        auto start = std::chrono::steady_clock::now();
        MeshReduceAdjacency adjacency;
        MeshReduceBuildAdjacency(20, m.VertexCount(), m.vertices.data(), (unsigned)m.indices.size(), m.indices.data(), 1e-5f, &adjacency);
        double adjacencyMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        printf("%-10s %8u %-8s %10.2f %10s\n", m.name.c_str(), faces, "adjacency", adjacencyMs, "");
        struct Run {
            const char * kind;
            uint32_t target;
            float error;
        };
        // A target of 0 selects the error bound. For 1,984 faces, half is 992, which
        // MeshReduceToFaceCount turns into (1984 - 992) / 2 = 496 collapses, counting two faces
        // for each.
        const Run runs[] = { { "half", faces / 2, 0 }, { "tenth", faces / 10, 0 }, { "err3e-3", 0, 3e-3f }, { "err3e-2", 0, 3e-2f } };
        for (const Run & r : runs) {
            // A new array for each run, because the reducer appends its indices. If it fails the
            // array stays empty, and the row and the result file show 0 faces.
            TArray<uint16_t> out;
            auto t0 = std::chrono::steady_clock::now();
            if (r.target)
                (void)MeshReduceToFaceCount(fvf, m.VertexCount(), m.vertices.data(), (unsigned)m.indices.size(), m.indices.data(), 0, nullptr, adjacency, r.target, 100, 100, &out);
            else
                (void)MeshReduceToError(fvf, m.VertexCount(), m.vertices.data(), (unsigned)m.indices.size(), m.indices.data(), 0, nullptr, adjacency, r.error, 100, 100, &out);
            // Taken before the printing and file writing, so that these don't count.
            double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            printf("%-10s %8u %-8s %10.2f %10u\n", m.name.c_str(), faces, r.kind, ms, out.Count() / 3);
            WriteResult(dir, m, r.kind, out);
            char timing[64];
            // Plain text in milliseconds, which the peer reads back with atof.
            snprintf(timing, sizeof(timing), "%.3f", ms);
            FILE * f = fopen((dir + "/" + m.name + "." + r.kind + ".ms").c_str(), "wb");
            if (f) {
                fputs(timing, f);
                fclose(f);
            }
        }
        fflush(stdout);
    }
    return 0;
}
