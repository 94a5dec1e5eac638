/*
 * Reads a map's collision polygons from a packed chunk and turns them into the vertex and edge
 * lists used as path input. A polygon does not own its vertices: it names a run in one shared
 * array by first index and count, and the conversion walks those runs. Import fails as a whole, so
 * a caller gets either a complete collision or null. The limit on portals checked while reading is
 * what later keeps the portal numbers within their range.
 */
#include "engine/map/collision/collapi.h"

#include "base/rtl/mem.h"
#include "base/services/recread.h"

#include <new>

namespace {

constexpr unsigned COLLISION_HEADER_BYTES = 9;
// x and y at four bytes each and one byte of flags.
constexpr unsigned COLLISION_VERTEX_BYTES = 9;

// On failure the collision may be left partly filled, so the caller has to destroy it.
bool Import (MapCollision * collision, unsigned bytes, const uint8_t * at) {
    RecordReader r = { at, at + bytes };
    uint32_t signature;
    uint8_t version;
    uint16_t polygons, total;
    if (!(r.U32(&signature) && r.U8(&version) && r.U16(&polygons) && r.U16(&total)) || signature != COLLISION_CHUNK_SIGNATURE || version != COLLISION_CHUNK_VERSION)
        return false;
    collision->polygons.ArrayGrow(polygons, 0);
    collision->vertices.ArrayGrow(total, 0);
    unsigned portals = 0;
    for (unsigned i = 0; i < polygons; ++i) {
        // The count is checked against both the announced total and the bytes left. With a total
        // of 10 and 7 vertices held, a count of 4 is refused; so it is with 30 bytes left, which
        // hold only three vertices.
        uint8_t count;
        if (!r.U8(&count))
            return false;
        // A polygon without vertices has no last vertex to close it.
        if (!count || collision->vertices.Count() + count > total || r.Left() / COLLISION_VERTEX_BYTES < count)
            return false;
        // Must come before the vertices are added, while the array's count is still the index of
        // this polygon's first one.
        collision->polygons.ArrayAdd({ i, count, collision->vertices.Count(), 1 });
        for (unsigned v = 0; v < count; ++v) {
            // The room for the vertices is checked above.
            uint32_t x = 0, y = 0;
            uint8_t flags = 0;
            r.U32(&x);
            r.U32(&y);
            r.U8(&flags);
            if ((flags & (COLLISION_VERTEX_PORTAL_A | COLLISION_VERTEX_PORTAL_B)) && ++portals > COLLISION_PORTALS_MAX)
                return false;
            // Coordinates are signed, so the bits go through int32_t first: 0xFFFFFFFF becomes -1
            // and not about 4.29 billion.
            collision->vertices.ArrayAdd({ (float)(int32_t)x, (float)(int32_t)y, flags });
        }
    }
    return true;
}

} // namespace

MapCollision * MapCollisionCreate () {
    return new (MemAlloc(sizeof(MapCollision), 0, __FILE__, __LINE__)) MapCollision();
}

// Without bloat the data is not looked at and an empty collision comes back; with it, null data
// gives null.
MapCollision * MapCollisionImport (unsigned bytes, const void * data, bool bloat) {
    MapCollision * collision = MapCollisionCreate();
    if (bloat && (!data || !Import(collision, bytes, static_cast<const uint8_t *>(data)))) {
        MapCollisionDestroy(collision);
        return nullptr;
    }
    return collision;
}

// The object was constructed in memory from MemAlloc, so it needs the destructor call and then
// MemFree; delete would not match.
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
                // A vertex with both portal flags becomes an A portal and, as in Import, counts
                // once.
                out.flags = (vertex.flags & COLLISION_VERTEX_PORTAL_A) ? COLLISION_PATH_PORTAL_A : COLLISION_PATH_PORTAL_B;
                ASSERT(counter < COLLISION_PORTAL_FIRST + COLLISION_PORTALS_MAX);
                out.pairId = (uint16_t)counter++;
                // The portal runs to the next vertex of the same polygon;
                // the last one closes at the polygon's first.
                const CollisionVertex & next = first[(v + 1) % polygon.vertexCount];
                // Each portal adds two points in the order of the pair ids, so with edges empty at
                // the start portal k has points 2k and 2k + 1.
                edges->ArrayAdd({ vertex.x, vertex.y });
                edges->ArrayAdd({ next.x, next.y });
            }
            if (v + 1 == polygon.vertexCount)
                out.flags |= COLLISION_PATH_LAST;
            vertices->ArrayAdd(out);
        }
    }
}
