// The native reference of the camera clearance benchmark: the same
// terrain and eyes (gmcamscript.h), a sphere of radius 50 swept from
// 10,000 above each eye down to it against a bounding-volume triangle mesh.
// Built and run by bullet.sh; not part of the client.
#include "gmcamscript.h"

#include <btBulletCollisionCommon.h>

#include <chrono>
#include <cstdio>

int main () {
    using namespace camscript;
    btTriangleMesh mesh;
    auto vertex = [] (unsigned i, unsigned j) { return btVector3(CELL * (float)i, SIZE - CELL * (float)j, Height(i, j)); };
    for (unsigned j = 0; j < CELLS; ++j)
        for (unsigned i = 0; i < CELLS; ++i) {
            mesh.addTriangle(vertex(i, j), vertex(i + 1, j), vertex(i, j + 1));
            mesh.addTriangle(vertex(i, j + 1), vertex(i + 1, j), vertex(i + 1, j + 1));
        }
    btBvhTriangleMeshShape shape(&mesh, true);
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &config);
    btCollisionObject terrain;
    terrain.setCollisionShape(&shape);
    world.addCollisionObject(&terrain);
    world.updateAabbs();
    btSphereShape sphere(RADIUS);

    unsigned contacts = 0;
    double sum = 0.0;
    const auto start = std::chrono::steady_clock::now();
    for (unsigned n = 0; n < EYES; ++n) {
        const Eye eye = EyeAt(n);
        btTransform from, to;
        from.setIdentity();
        to.setIdentity();
        from.setOrigin(btVector3(eye.x, eye.y, eye.z - DROP));
        to.setOrigin(btVector3(eye.x, eye.y, eye.z));
        btCollisionWorld::ClosestConvexResultCallback hit(from.getOrigin(), to.getOrigin());
        world.convexSweepTest(&sphere, from, to, hit);
        float z = eye.z;
        if (hit.hasHit() && hit.m_closestHitFraction < 1.0f) {
            z = eye.z - DROP + hit.m_closestHitFraction * DROP;
            ++contacts;
        }
        sum += z;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("bullet convexSweepTest: %u eyes in %.2f ms (%.2f us each), %u contacts, sum of heights %.1f\n", EYES, ms, ms * 1000.0 / EYES, contacts, sum);
    return 0;
}
