#include "engine/map/collision/collapi.h"

#include "base/rtl/mem.h"

#include <new>

namespace {

template <class T>
T Read (const uint8_t * at) {
    T value;
    MemCopy(&value, at, sizeof(value));
    return value;
}

constexpr unsigned COLLISION_HEADER_BYTES = 9;
constexpr unsigned COLLISION_VERTEX_BYTES = 9;

bool Import (MapCollision * collision, unsigned bytes, const uint8_t * at) {
    const uint8_t * end = at + bytes;
    if (bytes < COLLISION_HEADER_BYTES || Read<uint32_t>(at) != COLLISION_CHUNK_SIGNATURE || at[4] != COLLISION_CHUNK_VERSION)
        return false;
    const unsigned polygons = Read<uint16_t>(at + 5);
    const unsigned total = Read<uint16_t>(at + 7);
    at += COLLISION_HEADER_BYTES;
    collision->polygons.ArrayGrow(polygons, 0);
    collision->vertices.ArrayGrow(total, 0);
    unsigned portals = 0;
    for (unsigned i = 0; i < polygons; ++i) {
        if (at == end)
            return false;
        const unsigned count = *at++;
        // A polygon without vertices has no last vertex to close it.
        if (!count || collision->vertices.Count() + count > total || (unsigned)(end - at) / COLLISION_VERTEX_BYTES < count)
            return false;
        collision->polygons.ArrayAdd({ i, count, collision->vertices.Count(), 1 });
        for (unsigned v = 0; v < count; ++v) {
            const uint32_t flags = at[8];
            if ((flags & (COLLISION_VERTEX_PORTAL_A | COLLISION_VERTEX_PORTAL_B)) && ++portals > COLLISION_PORTALS_MAX)
                return false;
            collision->vertices.ArrayAdd({ (float)Read<int32_t>(at), (float)Read<int32_t>(at + 4), flags });
            at += COLLISION_VERTEX_BYTES;
        }
    }
    return true;
}

} // namespace

MapCollision * MapCollisionCreate () {
    return new (MemAlloc(sizeof(MapCollision), 0, __FILE__, __LINE__)) MapCollision();
}

MapCollision * MapCollisionImport (unsigned bytes, const void * data, bool bloat) {
    MapCollision * collision = MapCollisionCreate();
    if (bloat && (!data || !Import(collision, bytes, static_cast<const uint8_t *>(data)))) {
        MapCollisionDestroy(collision);
        return nullptr;
    }
    return collision;
}

void MapCollisionDestroy (MapCollision * collision) {
    ASSERT(collision);
    collision->~MapCollision();
    MemFree(collision);
}

void MapCollisionToPathInput (const MapCollision * collision, TArray<CollisionPathVertex> * vertices, TArray<CollisionPathPoint> * edges) {
    if (!collision)
        return;
    uint32_t counter = COLLISION_PORTAL_FIRST;
    for (const CollisionPolygon & polygon : collision->polygons) {
        const CollisionVertex * first = collision->vertices.Ptr() + polygon.firstVertex;
        for (unsigned v = 0; v < polygon.vertexCount; ++v) {
            const CollisionVertex & vertex = first[v];
            CollisionPathVertex out = { vertex.x, vertex.y, 0, 0, 0, 0, 0 };
            if (vertex.flags & (COLLISION_VERTEX_PORTAL_A | COLLISION_VERTEX_PORTAL_B)) {
                out.flags = (vertex.flags & COLLISION_VERTEX_PORTAL_A) ? COLLISION_PATH_PORTAL_A : COLLISION_PATH_PORTAL_B;
                ASSERT(counter < COLLISION_PORTAL_FIRST + COLLISION_PORTALS_MAX);
                out.pairId = (uint16_t)counter++;
                // The portal runs to the next vertex of the same polygon;
                // the last one closes at the polygon's first.
                const CollisionVertex & next = first[(v + 1) % polygon.vertexCount];
                edges->ArrayAdd({ vertex.x, vertex.y });
                edges->ArrayAdd({ next.x, next.y });
            }
            if (v + 1 == polygon.vertexCount)
                out.flags |= COLLISION_PATH_LAST;
            vertices->ArrayAdd(out);
        }
    }
}
