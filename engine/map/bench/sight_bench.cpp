// The sight benchmark: not a test. For 1,000, 10,000 and 100,000 placed
// box and wedge solids (a seeded generator) it times the tree build and
// SightIntersectLine on 100,000 segments, thin and with radius 20, and
// writes the solids' world corners, the segments and the answers to a file
// for the native peer comparison (sight_compare.cpp, run.sh).
//   engine/map/bench/sight_run.sh
#include "engine/map/sight/stlocal.h"

#include "engine/map/map.h"
#include "engine/model/mdlapi.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Half the side of the square world, which runs from -32768 to 32768.
constexpr float WORLD = 32768.0f;
constexpr unsigned SEGMENTS = 100000;
constexpr float RADIUS = 20.0f;

// A 32-bit xorshift generator. The state must not start at 0, because shifts and exclusive ors of
// 0 give 0 for ever; the seed used below is above 0 for every count.
struct Rand {
    uint32_t state;
    float Next () {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The low 24 bits fit a float's significand exactly, so the result is at least 0 and never
        // rounds up to 1.
        return (float)(state & 0xFFFFFF) / (float)0x1000000;
    }
    float Range (float lo, float hi) { return lo + (hi - lo) * Next(); }
};

// Each plane is a normal and an offset, with the inside where normal * point + offset is at most
// 0. With s = 10 the first plane reads x - 10 <= 0, so the box reaches s to each side and h up and
// down.
StModel Box (float s, float h) {
    StModel m;
    m.solids.push_back({ 0xC, { { 1, 0, 0, -s }, { -1, 0, 0, -s }, { 0, 1, 0, -s }, { 0, -1, 0, -s }, { 0, 0, 1, -h }, { 0, 0, -1, -h } } });
    return m;
}

// A prism over the triangle (-s, -s), (s, -s), (-s, s).
StModel Wedge (float s, float h) {
    // Scales the slanted face's normal (1, 1, 0) to length 1. Its offset is 0 because the edge
    // from (s, -s) to (-s, s) passes through the origin.
    const float n = 1 / std::sqrt(2.0f);
    StModel m;
    m.solids.push_back({ 0xC, { { -1, 0, 0, -s }, { 0, -1, 0, -s }, { n, n, 0, 0 }, { 0, 0, 1, -h }, { 0, 0, -1, -h } } });
    return m;
}

double Seconds (std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Writes the raw bytes of v. An array keeps its type here, so float[3] goes out as 12 bytes.
// sight_compare reads the same types in the same order, so a change to what is written must be
// made in both.
template <class T>
void Write (FILE * f, const T & v) {
    fwrite(&v, sizeof(T), 1, f);
}

} // namespace

int main (int argc, char ** argv) {
    FILE * out = argc > 1 ? fopen(argv[1], "wb") : nullptr;
    std::vector<StModel> models;
    // Sixteen models, a box and a wedge of each size, from s = 10 and h = 20 up to s = 45 and h =
    // 55.
    for (int i = 0; i < 8; ++i) {
        models.push_back(Box(10.0f + 5 * i, 20.0f + 5 * i));
        models.push_back(Wedge(10.0f + 5 * i, 20.0f + 5 * i));
    }
    const MapRect rect = { -WORLD, -WORLD, WORLD, WORLD };
    const uint32_t keys[4] = {};
    printf("solids   build ms   thin ms (hits)      radius 20 ms (hits)\n");
    for (unsigned count : { 1000u, 10000u, 100000u }) {
        Rand r = { 0x51C4u + count };
        // The models are shared by all three counts while the blobs are built anew for each, so an
        // offset from an earlier build must not carry over.
        for (StModel & m : models)
            m.byteOffset = 0xFFFFFFFF;
        std::vector<StBuildPlacement> placements(count);
        // Denser maps for more solids: the solids cover a like share.
        const float span = WORLD * std::sqrt((float)count / 100000.0f);
        // Placements point into models, which must not grow from here on. For 1,000 solids span is
        // 32768 * sqrt(0.01), about 3277. The coordinates are drawn inside braces, which C++
        // evaluates from left to right, so a seed gives the same scene each time.
        for (StBuildPlacement & p : placements) {
            p.model = &models[(size_t)(r.Next() * (float)models.size()) % models.size()];
            const float a = r.Range(0, 6.2831853f);
            p.position = { r.Range(-span, span), r.Range(-span, span), r.Range(-50, 50) };
            p.forward = { std::sin(a), std::cos(a), 0 };
            p.scale = r.Range(1, 2);
        }
        TArray<uint8_t> nodes, blob, modelBlob;
        auto t0 = std::chrono::steady_clock::now();
        IStBuild(rect, placements, &nodes, &blob, &modelBlob);
        const double build = Seconds(t0);
        // Packs the three arrays as a chunk: signature and version in 8 bytes, then for each array
        // a tag byte, a 4-byte size and the bytes themselves.
        std::vector<uint8_t> chunk(8);
        std::memcpy(chunk.data(), &SIGHT_SIGNATURE, 4);
        std::memcpy(chunk.data() + 4, &SIGHT_VERSION, 4);
        for (auto [tag, b] : { std::pair<uint8_t, TArray<uint8_t> *>{ 0, &nodes }, { 1, &blob }, { 2, &modelBlob } }) {
            chunk.push_back(tag);
            const uint32_t size = b->Count();
            chunk.insert(chunk.end(), reinterpret_cast<const uint8_t *>(&size), reinterpret_cast<const uint8_t *>(&size) + 4);
            chunk.insert(chunk.end(), b->Ptr(), b->Ptr() + b->Count());
        }
        // Tag 255 with size 0 closes the list of sections.
        chunk.insert(chunk.end(), { 255, 0, 0, 0, 0 });
        SightData * sight = SightDataImport(keys, rect, (unsigned)chunk.size(), chunk.data());
        if (!sight) {
            printf("the built chunk does not import\n");
            return 1;
        }
        std::vector<MathVec3> segments(2 * SEGMENTS);
        for (unsigned i = 0; i < SEGMENTS; ++i) {
            const MathVec3 a = { r.Range(-span, span), r.Range(-span, span), r.Range(-40, 40) };
            // The length is measured in the ground plane. The end's height is drawn separately, so
            // a segment can be a little longer: 100 along the ground with 80 of height is about
            // 128.
            const float angle = r.Range(0, 6.2831853f), length = r.Range(100, 1000);
            segments[2 * i] = a;
            segments[2 * i + 1] = { a.x + length * std::cos(angle), a.y + length * std::sin(angle), r.Range(-40, 40) };
        }
        std::vector<float> answers[2];
        double times[2];
        unsigned hits[2] = {};
        for (unsigned pass = 0; pass < 2; ++pass) {
            // The answers get their room before the clock starts, so the allocation is not timed.
            answers[pass].resize(SEGMENTS);
            t0 = std::chrono::steady_clock::now();
            for (unsigned i = 0; i < SEGMENTS; ++i) {
                float fraction = 1;
                const bool hit = SightIntersectLine(sight, segments[2 * i], segments[2 * i + 1], 0, &fraction, pass ? RADIUS : 0);
                // A miss is stored as 1, the far end of the segment, so a reader of the file can
                // take anything below 1 as a hit.
                answers[pass][i] = hit ? fraction : 1;
                hits[pass] += hit;
            }
            times[pass] = Seconds(t0);
        }
        printf("%6u %10.1f %10.1f (%u) %14.1f (%u)\n", count, build * 1000, times[0] * 1000, hits[0], times[1] * 1000, hits[1]);
        if (out) {
            Write(out, count);
            for (const StBuildPlacement & p : placements) {
                // Box and Wedge fill in planes only; the corners are read here after IStBuild has
                // worked on the models. They are written in world space, so the reader needs no
                // placements.
                const MdlMatrix34 m = MdlMatrixFromAxes(p.position, p.forward, p.up, p.scale);
                const std::vector<MathVec3> & corners = p.model->corners;
                Write(out, (uint32_t)corners.size());
                for (const MathVec3 & q : corners) {
                    const float w[3] = { m.m[0][0] * q.x + m.m[0][1] * q.y + m.m[0][2] * q.z + m.m[0][3], m.m[1][0] * q.x + m.m[1][1] * q.y + m.m[1][2] * q.z + m.m[1][3], m.m[2][0] * q.x + m.m[2][1] * q.y + m.m[2][2] * q.z + m.m[2][3] };
                    Write(out, w);
                }
            }
            Write(out, SEGMENTS);
            fwrite(segments.data(), sizeof(MathVec3), segments.size(), out);
            fwrite(answers[0].data(), sizeof(float), SEGMENTS, out);
            fwrite(answers[1].data(), sizeof(float), SEGMENTS, out);
        }
        SightDestroy(sight);
    }
    if (out)
        fclose(out);
    return 0;
}
