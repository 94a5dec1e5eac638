// Native peer comparison for the sight benchmark: reads the solids' world
// corners, the segments and the sight data's answers that sight_bench
// wrote, builds the same solids as convex hulls in a Bullet collision
// world and times rayTest (thin) and a sphere convexSweepTest of radius 20
// on the same segments, counting the segments where the answers disagree
// (one hits and the other does not, or the first hits lie more than 1% of
// the segment apart).
#include <btBulletCollisionCommon.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// True only when all n items were read, so a file cut short in the middle of an array counts as a
// failure.
template <class T>
bool Read (FILE * f, T * v, size_t n = 1) {
    return fread(v, sizeof(T), n, f) == n;
}

double Seconds (std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

// Takes the file one solid count at a time and builds a fresh collision world for each, so nothing
// carries over from one count to the next.
int main (int argc, char ** argv) {
    FILE * f = argc > 1 ? fopen(argv[1], "rb") : nullptr;
    if (!f) {
        printf("usage: sight_compare <file written by sight_bench>\n");
        return 1;
    }
    printf("solids   rayTest ms (hits, disagree)   sphere sweep ms (hits, disagree)\n");
    uint32_t count;
    // The file does not say how many blocks it holds. Running out of data here, at the start of a
    // block, is the normal end, while a short read further in ends the program with 1.
    while (Read(f, &count)) {
        btDefaultCollisionConfiguration config;
        btCollisionDispatcher dispatcher(&config);
        btDbvtBroadphase broadphase;
        btCollisionWorld world(&dispatcher, &broadphase, &config);
        std::vector<std::unique_ptr<btConvexHullShape>> shapes;
        std::vector<std::unique_ptr<btCollisionObject>> objects;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t corners;
            if (!Read(f, &corners))
                return 1;
            auto shape = std::make_unique<btConvexHullShape>();
            for (uint32_t k = 0; k < corners; ++k) {
                float p[3];
                if (!Read(f, p, 3))
                    return 1;
                // The false puts off the bounding box, which would otherwise be worked out again
                // for every point; recalcLocalAabb does it once when all are in.
                shape->addPoint(btVector3(p[0], p[1], p[2]), false);
            }
            shape->recalcLocalAabb();
            // Bullet gives a convex hull a collision margin by default, which would make the
            // solids slightly larger than those the sight data was built from.
            shape->setMargin(0);
            // The object keeps its identity transform, because the corners in the file are already
            // in world space.
            auto object = std::make_unique<btCollisionObject>();
            object->setCollisionShape(shape.get());
            world.addCollisionObject(object.get());
            // Bullet holds plain pointers to the shape and the object. Moving the unique_ptr into
            // the vector changes the owner but not the address, so those pointers stay good when
            // the vectors grow.
            shapes.push_back(std::move(shape));
            objects.push_back(std::move(object));
        }
        world.updateAabbs();
        uint32_t segments;
        if (!Read(f, &segments))
            return 1;
        // Six floats for each segment, start and then end, so segment 2 begins at index 12. The
        // product is formed as size_t so that a large count does not wrap in 32 bits.
        std::vector<float> points(6 * (size_t)segments), answers[2];
        answers[0].resize(segments);
        answers[1].resize(segments);
        if (!Read(f, points.data(), points.size()) || !Read(f, answers[0].data(), segments) || !Read(f, answers[1].data(), segments))
            return 1;
        // Must equal RADIUS in sight_bench, or the second pass compares sweeps of different width.
        btSphereShape sphere(20);
        double times[2];
        unsigned hits[2] = {}, disagree[2] = {};
        for (unsigned pass = 0; pass < 2; ++pass) {
            auto t0 = std::chrono::steady_clock::now();
            std::vector<float> mine(segments);
            for (uint32_t i = 0; i < segments; ++i) {
                const float * p = &points[6 * (size_t)i];
                const btVector3 a(p[0], p[1], p[2]), b(p[3], p[4], p[5]);
                // As in the file, 1 stands for a miss, and pass 0 is the thin line and pass 1 the
                // sphere, so the two sets of answers can be compared entry by entry.
                float fraction = 1;
                if (!pass) {
                    btCollisionWorld::ClosestRayResultCallback result(a, b);
                    world.rayTest(a, b, result);
                    if (result.hasHit())
                        fraction = result.m_closestHitFraction;
                } else {
                    // A sphere looks the same from every side, so both transforms carry only a
                    // position.
                    btTransform from, to;
                    from.setIdentity();
                    to.setIdentity();
                    from.setOrigin(a);
                    to.setOrigin(b);
                    btCollisionWorld::ClosestConvexResultCallback result(a, b);
                    world.convexSweepTest(&sphere, from, to, result);
                    if (result.hasHit())
                        fraction = result.m_closestHitFraction;
                }
                mine[i] = fraction;
            }
            // The clock stops before the comparison, which is not part of the query.
            times[pass] = Seconds(t0);
            for (uint32_t i = 0; i < segments; ++i) {
                hits[pass] += mine[i] < 1;
                const bool a = mine[i] < 1, b = answers[pass][i] < 1;
                // Two misses agree. Two hits at 0.500 and 0.505 agree as well, while 0.50 and 0.52
                // do not; on a segment 500 long the limit is 5 units.
                disagree[pass] += a != b || (a && std::fabs(mine[i] - answers[pass][i]) > 0.01f);
            }
        }
        printf("%6u %12.1f (%u, %u) %20.1f (%u, %u)\n", count, times[0] * 1000, hits[0], disagree[0], times[1] * 1000, hits[1], disagree[1]);
    }
    fclose(f);
    return 0;
}
