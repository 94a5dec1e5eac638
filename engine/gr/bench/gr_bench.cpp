// Prints, per second, the graphics core's matrix product, inverse, point
// transform and bound visibility beside glm's, and each fast vertex
// converter beside the general path for its pair.
#include "engine/gr/grbound.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grmatrix.h"
#include "engine/gr/grtestmath.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_inverse.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

volatile float s_sink;

// Rounds of each measurement, Zq's and the peer's taken in turn, the best
// of each kept: a busy machine then does not decide the comparison.
// --quick takes one.
unsigned s_rounds = 3;

struct Rng {
    uint32_t state = 12345;
    float Next (float lo, float hi) {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * (float)(state >> 8) / (float)(1u << 24);
    }
};

// Runs f(i) for i in 0..n-1 repeatedly for about 0.3 s; calls per second.
template <class F>
double PerSecond (F f) {
    using Clock = std::chrono::steady_clock;
    unsigned calls = 0;
    auto start = Clock::now();
    double elapsed = 0;
    do {
        for (unsigned i = 0; i < 4096; ++i)
            f(i);
        calls += 4096;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < 0.1);
    return calls / elapsed;
}

GrMatrix RandomMatrix (Rng & rng) {
    TestRng seeded{ rng.state++ };
    return RandomRigid(seeded, 1);
}

glm::mat4 ToGlm (const GrMatrix & m) {
    glm::mat4 g(1.0f);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            g[c][r] = m.m[r][c];
    return g;
}

void Row (const char * what, double ours, double theirs) {
    std::printf("%-26s %12.0f %12.0f %7.2fx\n", what, ours, theirs, ours / theirs);
}

template <class TOurs, class TTheirs>
void Compare (const char * what, TOurs ours, TTheirs theirs) {
    double best[2] = {};
    for (unsigned run = 0; run < s_rounds; ++run) {
        best[0] = std::max(best[0], PerSecond(ours));
        best[1] = std::max(best[1], PerSecond(theirs));
    }
    Row(what, best[0], best[1]);
}

void Matrices () {
    constexpr unsigned N = 1024;
    Rng rng;
    std::vector<GrMatrix> a(N), b(N), out(N);
    std::vector<glm::mat4> ga(N), gb(N), gout(N);
    std::vector<MathVec3> points(N);
    std::vector<glm::vec4> gpoints(N);
    for (unsigned i = 0; i < N; ++i) {
        a[i] = RandomMatrix(rng);
        b[i] = RandomMatrix(rng);
        ga[i] = ToGlm(a[i]);
        gb[i] = ToGlm(b[i]);
        points[i] = { rng.Next(-9, 9), rng.Next(-9, 9), rng.Next(-9, 9) };
        gpoints[i] = glm::vec4(points[i].x, points[i].y, points[i].z, 1);
    }
    std::printf("%-26s %12s %12s %8s\n", "per second", "Zq", "glm", "ratio");
    Compare(
        "matrix product", [&] (unsigned i) { GrMatrixMultiply(&out[i % N], a[i % N], b[(i * 7) % N]); }, [&] (unsigned i) { gout[i % N] = ga[i % N] * gb[(i * 7) % N]; });
    s_sink = out[3].m[1][2] + gout[3][1][2];
    Compare(
        "general inverse", [&] (unsigned i) { out[i % N] = a[i % N]; GrMatrixInvert(&out[i % N]); }, [&] (unsigned i) { gout[i % N] = glm::inverse(ga[i % N]); });
    Compare(
        "orthogonal inverse", [&] (unsigned i) { out[i % N] = a[i % N]; GrMatrixInvertOrthogonal(&out[i % N]); }, [&] (unsigned i) { gout[i % N] = glm::affineInverse(ga[i % N]); });
    s_sink = out[5].m[0][3] + gout[5][3][0];
    std::vector<MathVec3> mapped(N);
    std::vector<glm::vec4> gmapped(N);
    Compare(
        "point transform", [&] (unsigned i) { GrMatrixTransformPoint(a[i % 64], &mapped[i % N], points[i % N]); }, [&] (unsigned i) { gmapped[i % N] = ga[i % 64] * gpoints[i % N]; });
    s_sink = mapped[7].x + gmapped[7].x;
    // Bounds against a right-angle frustum of depth 100.
    float k = 1 / std::sqrt(2.0f);
    const GrPlane planes[5] = { { -k, 0, -k, 0 }, { 0, -k, -k, 0 }, { k, 0, -k, 0 }, { 0, k, -k, 0 }, { 0, 0, 1, -100 } };
    glm::vec4 gplanes[5];
    for (unsigned j = 0; j < 5; ++j)
        gplanes[j] = glm::vec4(planes[j].nx, planes[j].ny, planes[j].nz, planes[j].d);
    std::vector<GrBound> bounds(N);
    for (unsigned i = 0; i < N; ++i) {
        MathVec3 c{ rng.Next(-150, 150), rng.Next(-150, 150), rng.Next(-20, 150) };
        float e = rng.Next(0.5f, 5);
        GrBoundFromBox(&bounds[i], { c.x - e, c.y - e, c.z - e }, { c.x + e, c.y + e, c.z + e });
    }
    auto ours = [&] (const GrBound & b, float * sort) { return GrBoundIsVisible(b, planes, 100, 0, nullptr, sort); };
    // glm's side: the same test in glm's vectors (sphere against the far
    // plane and one of each side pair, box corners where the sphere
    // straddles, the sort depth).
    auto theirs = [&] (const GrBound & b, float * sort) {
        glm::vec3 c(b.centre.x, b.centre.y, b.centre.z);
        glm::vec3 e(b.m_boxExtent.x, b.m_boxExtent.y, b.m_boxExtent.z);
        float r = b.m_sphereRadius;
        float m = glm::min(e.x, glm::min(e.y, e.z));
        auto dist = [&] (unsigned j, const glm::vec3 & p) { return glm::dot(glm::vec3(gplanes[j]), p) + gplanes[j].w; };
        auto corner = [&] (unsigned j) {
            glm::vec3 n(gplanes[j]);
            return dist(j, c - glm::sign(n) * e) <= 0;
        };
        float far = dist(4, c);
        bool in = !(far > r || far < -100 - r) && (far <= m || corner(4));
        for (unsigned side = 0; side < 2 && in; ++side) {
            float d = dist(side, c);
            if (d > r)
                in = false;
            else if (d >= -r)
                in = d <= m || corner(side);
            else {
                float o = dist(side + 2, c);
                in = o <= r && (o <= m || corner(side + 2));
            }
        }
        if (in)
            *sort = ((100 + far - r) * 0.9990234375f) / 100 + 0.0009765625f;
        return in;
    };
    // Both give the same answers and sort depths on these bounds.
    unsigned visible = 0;
    unsigned differ = 0;
    for (const GrBound & b : bounds) {
        float sortOurs = 0;
        float sortTheirs = 0;
        bool in = ours(b, &sortOurs);
        visible += in;
        // The sort depths may differ in the last bit: the FPU keeps glm's
        // sums at its own precision.
        differ += in != theirs(b, &sortTheirs) || (in && std::fabs(sortOurs - sortTheirs) > 1e-6f);
    }
    // The sort depths are summed, so that neither side skips forming them.
    float depths = 0;
    auto oursTimed = [&] (unsigned i) {
        float sort = 0;
        visible += ours(bounds[i % N], &sort);
        depths += sort;
    };
    auto theirsTimed = [&] (unsigned i) {
        float sort = 0;
        visible += theirs(bounds[i % N], &sort);
        depths += sort;
    };
    Compare("bound visibility", oursTimed, theirsTimed);
    s_sink = depths;
    if (differ)
        std::printf("bound visibility: %u of %u bounds answered otherwise than by glm\n", differ, N);
    s_sink = (float)visible;
}

void Converters () {
    constexpr unsigned VERTICES = 256;
    Rng rng;
    GrMatrix matrices[4];
    for (GrMatrix & m : matrices)
        m = RandomMatrix(rng);
    std::printf("\n%-22s %14s %14s %7s\n", "vertices per second", "fast", "general", "ratio");
    unsigned slower = 0;
    GrFvfPair pairs[64];
    unsigned count = IGrFvfGetConverters(pairs, 64);
    for (unsigned n = 0; n < count; ++n) {
        GrFvfPair p = pairs[n];
        std::vector<float> source(GrFvfGetStride(p.sourceFvf) * VERTICES / 4);
        for (float & f : source)
            f = rng.Next(-1, 1);
        if (p.sourceFvf & GR_FVF_GROUP) {
            unsigned stride = GrFvfGetStride(p.sourceFvf) / 4;
            for (unsigned i = 0; i < VERTICES; ++i) {
                uint32_t group = i % 4;
                std::memcpy(&source[i * stride + 3], &group, 4);
            }
        }
        std::vector<uint8_t> dest(GrFvfGetStride(p.destFvf) * VERTICES);
        bool transform = p.transform || ((p.sourceFvf & GR_FVF_GROUP) && !(p.destFvf & GR_FVF_GROUP));
        double fast = 0;
        double general = 0;
        for (unsigned run = 0; run < s_rounds; ++run) {
            fast = std::max(fast, VERTICES * PerSecond([&] (unsigned) { ConvertFvf(dest.data(), 0, p.destFvf, source.data(), p.sourceFvf, VERTICES, matrices, p.transform); }));
            general = std::max(general, VERTICES * PerSecond([&] (unsigned) { IGrFvfConvertGeneral(dest.data(), p.destFvf, source.data(), p.sourceFvf, VERTICES, matrices, transform); }));
        }
        char name[32];
        std::snprintf(name, sizeof(name), "0x%x <- 0x%x%s", p.destFvf, p.sourceFvf, p.transform ? " T" : "");
        std::printf("%-22s %14.0f %14.0f %6.2fx\n", name, fast, general, fast / general);
        if (fast <= general)
            ++slower;
        s_sink = dest[5];
    }
    std::printf("converters not faster than the general path: %u\n", slower);
}

} // namespace

int main (int argc, char ** argv) {
    for (int a = 1; a < argc; ++a) {
        if (!std::strcmp(argv[a], "--quick")) {
            s_rounds = 1;
        } else {
            std::fprintf(stderr, "gr_bench: unknown option %s\n", argv[a]);
            return 1;
        }
    }
    Matrices();
    Converters();
    return 0;
}
