// Surfaces of revolution and noisy ellipsoids as geosets.
#include "tools/dataset/appearance/dsshape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Builds closed and open shapes as grids of vertices joined by triangles. DsLathe and DsBlob lay
// down rows from the top down, each row ending in a column that repeats the first one's place with
// another u, so a texture can wrap round. Stitch then joins neighbouring rows, Normals sums the
// faces into smooth normals, and Finish records the vertex count, so it has to run after the last
// vertex is added. DsNoise also shapes the blob's surface.
constexpr float PI = std::numbers::pi_v<float>;

struct Vec {
    float x, y, z;
};

Vec Sub (const Vec & a, const Vec & b) {
    return { a.x - b.x, a.y - b.y, a.z - b.z };
}

Vec Cross (const Vec & a, const Vec & b) {
    return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}

float Dot (const Vec & a, const Vec & b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec At (const mdlwriter::Geoset & g, unsigned v) {
    return { g.positions[3 * v], g.positions[3 * v + 1], g.positions[3 * v + 2] };
}

// Positions, normals and uvs grow together, so one index serves the three arrays. The zero normal
// is a placeholder for Normals or the caps to fill.
unsigned AddVertex (mdlwriter::Geoset * g, const Vec & p, float u, float v) {
    g->positions.insert(g->positions.end(), { p.x, p.y, p.z });
    g->normals.insert(g->normals.end(), { 0, 0, 0 });
    g->uvs.insert(g->uvs.end(), { u, v });
    return g->VertexCount() - 1;
}

// A triangle whose face looks away from the inside point.
void AddTriangle (mdlwriter::Geoset * g, unsigned a, unsigned b, unsigned c, const Vec & inside) {
    const Vec pa = At(*g, a), pb = At(*g, b), pc = At(*g, c);
    const Vec n = Cross(Sub(pb, pa), Sub(pc, pa));
    const Vec centre = { (pa.x + pb.x + pc.x) / 3, (pa.y + pb.y + pc.y) / 3, (pa.z + pb.z + pc.z) / 3 };
    // The order of the corners decides which way n points. An n that leans towards the inside
    // point is turned round by swapping two corners.
    if (Dot(n, Sub(centre, inside)) < 0)
        std::swap(b, c);
    // Indices are 16 bits wide: a geoset past 65536 vertices would wrap to wrong ones.
    g->indices.insert(g->indices.end(), { (uint16_t)a, (uint16_t)b, (uint16_t)c });
}

// The grid of rows by (sides + 1) vertices made into a surface: quads
// between neighbouring rows, each face outwards from the row's own inside
// point; then smooth normals, the seam's two columns sharing theirs.
void Stitch (mdlwriter::Geoset * g, unsigned first, unsigned rows, unsigned sides, const std::vector<Vec> & insides) {
    const unsigned across = sides + 1;
    for (unsigned r = 0; r + 1 < rows; ++r) {
        const Vec mid = { (insides[r].x + insides[r + 1].x) / 2, (insides[r].y + insides[r + 1].y) / 2, (insides[r].z + insides[r + 1].z) / 2 };
        for (unsigned k = 0; k < sides; ++k) {
            // The quad's corners: a and b on the upper row, c and d below them. Both triangles
            // share the diagonal b to c. With 14 sides and first 0, row 1 and k 0 give 15, 16, 30
            // and 31.
            const unsigned a = first + r * across + k, b = a + 1, c = a + across, d = c + 1;
            AddTriangle(g, a, b, c, mid);
            AddTriangle(g, c, b, d, mid);
        }
    }
}

// Adds each triangle's cross product to its three corners and scales the sums to length 1. The
// product's length is twice the triangle's area, so large faces weigh more. It covers the geoset's
// whole index list and overwrites every normal, while the seam is joined just for the given rows.
void Normals (mdlwriter::Geoset * g, unsigned first, unsigned rows, unsigned sides) {
    std::vector<Vec> sums(g->VertexCount(), Vec{ 0, 0, 0 });
    for (size_t i = 0; i < g->indices.size(); i += 3) {
        const unsigned a = g->indices[i], b = g->indices[i + 1], c = g->indices[i + 2];
        const Vec n = Cross(Sub(At(*g, b), At(*g, a)), Sub(At(*g, c), At(*g, a)));
        for (unsigned v : { a, b, c }) {
            sums[v].x += n.x;
            sums[v].y += n.y;
            sums[v].z += n.z;
        }
    }
    const unsigned across = sides + 1;
    for (unsigned r = 0; r < rows; ++r) {
        // The first and last columns stand at the same place but each met the faces of one side
        // only. Giving both the whole sum hides the seam in the lighting.
        Vec & s0 = sums[first + r * across];
        Vec & s1 = sums[first + r * across + sides];
        s0 = s1 = { s0.x + s1.x, s0.y + s1.y, s0.z + s1.z };
    }
    for (unsigned v = 0; v < g->VertexCount(); ++v) {
        const float length = std::sqrt(Dot(sums[v], sums[v]));
        // A sum of zero has no direction; such a vertex gets straight up, and the division by zero
        // is avoided.
        const Vec n = length > 0 ? Vec{ sums[v].x / length, sums[v].y / length, sums[v].z / length } : Vec{ 0, 0, -1 };
        g->normals[3 * v] = n.x;
        g->normals[3 * v + 1] = n.y;
        g->normals[3 * v + 2] = n.z;
    }
}

// Makes the whole geoset one vertex group moved by one bone. The count is stored in 16 bits.
void Finish (mdlwriter::Geoset * g, uint8_t bone) {
    g->material = 0;
    g->groupVertices = { (uint16_t)g->VertexCount() };
    g->boneCounts = { 1 };
    g->boneIndices = { bone };
}

// Negative cells wrap to large unsigned values, so they hash as well as positive ones. The low 16
// bits over 65535 give 0 to 1, both ends included.
float Hash (int x, int y, unsigned seed) {
    uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return (float)((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

} // namespace

float DsNoise (float x, float y, unsigned seed) {
    // floor, not a cast, keeps cells even below zero: -0.25 lies in cell -1 at 0.75, where a cast
    // would give cell 0.
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = (int)fx, iy = (int)fy;
    float tx = x - fx, ty = y - fy;
    // Eases the fraction so that the slope is zero at cell borders and no crease shows there: 0.25
    // becomes 0.15625, and 0.5 stays.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const float a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed), c = Hash(ix, iy + 1, seed), d = Hash(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

// Dividing by the summed weights keeps the result in 0..1: three octaves weigh 1 + 0.5 + 0.25 =
// 1.75. At least one octave is needed, or this is 0 / 0.
float DsFractal (float x, float y, unsigned octaves, unsigned seed) {
    float sum = 0, weight = 1, total = 0;
    for (unsigned o = 0; o < octaves; ++o) {
        sum += weight * DsNoise(x, y, seed + o);
        total += weight;
        weight /= 2;
        x *= 2;
        y *= 2;
    }
    return sum / total;
}

mdlwriter::Geoset DsLathe (const std::vector<DsRing> & input, unsigned sides, const DsUvRect & uv, bool capBottom, bool capTop, uint8_t bone) {
    std::vector<DsRing> rings = input;
    // Rings of equal height keep their given order, so a flat step between two radii is joined as
    // the caller listed it.
    std::stable_sort(rings.begin(), rings.end(), [] (const DsRing & a, const DsRing & b) { return a.height > b.height; });
    // The least span keeps v finite when the rings share one height.
    const float top = rings.front().height, span = std::max(1e-3f, top - rings.back().height);
    mdlwriter::Geoset g;
    std::vector<Vec> insides;
    for (const DsRing & ring : rings) {
        const float v = uv.v0 + (uv.v1 - uv.v0) * (top - ring.height) / span;
        for (unsigned k = 0; k <= sides; ++k) {
            const float a = 2 * PI * (float)k / (float)sides;
            // The share of back that lowers the point: 1 at the back (k = 0), about 0.78 at the
            // sides and 0 at the front.
            const float sink = ring.back * std::pow((1 + std::cos(a)) / 2, 0.35f);
            const Vec p = { ring.cx - ring.rx * std::sin(a), ring.cy - ring.ry * std::cos(a), -(ring.height - sink) };
            AddVertex(&g, p, uv.u0 + (uv.u1 - uv.u0) * (float)k / (float)sides, v);
        }
        insides.push_back({ ring.cx, ring.cy, -ring.height });
    }
    Stitch(&g, 0, (unsigned)rings.size(), sides, insides);
    Normals(&g, 0, (unsigned)rings.size(), sides);
    // The caps: a fan round the ring's centre, flat.
    const auto cap = [&g, sides, &uv] (const DsRing & ring, unsigned row, float nz, float v) {
        // The cap gets its own copies of the rim, since the wall's vertices already hold smooth
        // normals and the cap needs flat ones.
        const unsigned centre = AddVertex(&g, { ring.cx, ring.cy, -ring.height }, (uv.u0 + uv.u1) / 2, v);
        const unsigned first = g.VertexCount();
        for (unsigned k = 0; k <= sides; ++k) {
            const unsigned from = row * (sides + 1) + k;
            AddVertex(&g, At(g, from), g.uvs[2 * from], v);
        }
        // x and y are still zero from AddVertex, so setting z alone gives a unit normal.
        for (unsigned v2 = centre; v2 < g.VertexCount(); ++v2)
            g.normals[3 * v2 + 2] = nz;
        // Despite its name this point lies one unit inside the body, as AddTriangle expects. For a
        // top ring at height 10, z is -10 and the point's z is -9, below the cap, so the face
        // looks up.
        const Vec outside = { ring.cx, ring.cy, -ring.height - nz };
        for (unsigned k = 0; k < sides; ++k)
            AddTriangle(&g, centre, first + k, first + k + 1, outside);
    };
    if (capTop)
        cap(rings.front(), 0, -1, uv.v0);
    if (capBottom)
        cap(rings.back(), (unsigned)rings.size() - 1, 1, uv.v1);
    Finish(&g, bone);
    return g;
}

mdlwriter::Geoset DsBlob (float cx, float cy, float height, float rx, float ry, float rz, float roughness, unsigned seed, const DsUvRect & uv, uint8_t bone) {
    constexpr unsigned ROWS = 9, SIDES = 14;
    mdlwriter::Geoset g;
    std::vector<Vec> insides;
    for (unsigned r = 0; r < ROWS; ++r) {
        const float polar = PI * (float)r / (float)(ROWS - 1);
        for (unsigned k = 0; k <= SIDES; ++k) {
            // The modulo gives the last column the very angle of the first, so both get identical
            // positions; u below still uses the plain k.
            const float a = 2 * PI * (float)(k % SIDES) / (float)SIDES;
            // The noise of a point of the sphere, the same at the seam.
            const float n = DsNoise(2.5f * std::sin(polar) * std::cos(a) + 7, 2.5f * std::sin(polar) * std::sin(a) + 2.5f * std::cos(polar) + 7, seed);
            // Maps noise 0..1 to a factor of 1 - roughness to 1 + roughness: 0.2 gives 0.8 to 1.2.
            // Below 1, no point passes through the centre.
            const float k2 = 1 + roughness * (2 * n - 1);
            const Vec p = { cx - rx * k2 * std::sin(polar) * std::sin(a), cy - ry * k2 * std::sin(polar) * std::cos(a), -(height + rz * k2 * std::cos(polar)) };
            AddVertex(&g, p, uv.u0 + (uv.u1 - uv.u0) * (float)k / (float)SIDES, uv.v0 + (uv.v1 - uv.v0) * (float)r / (float)(ROWS - 1));
        }
        insides.push_back({ cx, cy, -height });
    }
    Stitch(&g, 0, ROWS, SIDES, insides);
    // The poles' rows are single points: their triangles that have no area
    // are dropped.
    std::vector<uint16_t> kept;
    for (size_t i = 0; i < g.indices.size(); i += 3) {
        const Vec a = At(g, g.indices[i]), b = At(g, g.indices[i + 1]), c = At(g, g.indices[i + 2]);
        const Vec n = Cross(Sub(b, a), Sub(c, a));
        // Compares the squared doubled area with a small limit instead of zero, as the sine of a
        // float PI is not exactly 0 and the bottom pole's points may differ slightly.
        if (Dot(n, n) > 1e-8f)
            kept.insert(kept.end(), { g.indices[i], g.indices[i + 1], g.indices[i + 2] });
    }
    g.indices = kept;
    Normals(&g, 0, ROWS, SIDES);
    Finish(&g, bone);
    return g;
}

// Normals stay valid under a positive k; a negative one would leave the faces looking inwards.
void DsScale (mdlwriter::Geoset * g, float k) {
    for (float & p : g->positions)
        p *= k;
}
