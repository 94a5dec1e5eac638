// Debug displays and overlays: materials that show how a model is built,
// and a second graphics model drawn with it (collision hulls, layers and
// path, bounds, light and sound markers).
#include "engine/model/mdldebug.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grmodel.h"
#include "engine/model/mdllocal.h"
#include "engine/model/mdlmodel.h"
#include "engine/model/mdltexlocal.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// These two stand in for the model's effect key when a material set is acquired for display modes
// 1 and 2.
constexpr uint32_t KEY_MIP_LEVELS = 0xffffffff;
constexpr uint32_t KEY_UNIFORM = 0xfffffffe;
constexpr uint32_t OVERLAY_DEBUG_ID = 0xd0000000;
// Describes HullVertex to the graphics layer, so the two must change together.
constexpr uint32_t HULL_FVF = 0x105;
// Half the side of the square each hull face starts as. It must reach beyond the hull, or the
// square's own edges would show up as edges of the face.
constexpr float HULL_HALF_SIDE = 100000;
constexpr float PLANE_EPSILON = 1e-8f;
constexpr unsigned CYLINDER_SEGMENTS = 30;
constexpr uint32_t COLLISION_SINGLE = 0x1;
constexpr uint32_t MODEL_FLAG_COLLISION_END = 0x2;

// Holds one reference to its geoset, which BuildOverlay closes. The material is borrowed and isn't
// closed through the part.
struct Part {
    HGrGeoset geoset;
    HGrMaterial material;
    uint32_t color;
};

// Colours the first and third submodel groups and skips the second. With group counts 3, 2 and 4
// it sets submodels 0 to 2 and 5 to 8.
void SetColorAll (IModel * model, uint32_t color) {
    for (unsigned g = 0; g < model->m_groupCounts[0]; ++g)
        GrModelSetSubmodelColor(model->m_grModel, g, &color);
    const unsigned first = model->m_groupCounts[0] + model->m_groupCounts[1];
    for (unsigned k = 0; k < model->m_groupCounts[2]; ++k)
        GrModelSetSubmodelColor(model->m_grModel, first + k, &color);
}

// Packs an opaque colour without masking, so each component must be in 0 to 255 or it spills into
// its neighbour.
uint32_t Rgb (uint32_t r, uint32_t g, uint32_t b) {
    return 0xff000000u | r << 16 | g << 8 | b;
}

uint32_t HullColor (uint32_t code) {
    uint32_t rgb;
    // The first match wins, from the low bit up. Code 12 has the bits 0x4 and 0x8, so its own test
    // must come before the one for 0x4.
    if (code & 0x1)
        rgb = Rgb(0, 255, 0);
    else if (code & 0x2)
        rgb = Rgb(0, 0, 255);
    else if (code == 12)
        rgb = Rgb(207, 96, 96);
    else if (code & 0x4)
        rgb = Rgb(255, 255, 0);
    else if (code & 0x8)
        rgb = Rgb(0, 255, 255);
    else
        rgb = Rgb(0, 0, 0);
    // A hull with a code is see-through at alpha 96, one with code 0 is opaque black. Code 2 gives
    // 0x600000ff.
    return (rgb & 0xffffff) | (code ? 96u : 255u) << 24;
}

// Handed to the graphics layer as raw bytes, eight floats without gaps; the texture coordinates
// are left at 0.
struct HullVertex {
    float x, y, z, nx, ny, nz, u, v;
};

// The hull's outer face on each of its planes, clipped by the others.
std::vector<HullVertex> HullFaces (const float (*planes)[4], unsigned count) {
    std::vector<HullVertex> out;
    for (unsigned i = 0; i < count; ++i) {
        const MathVec3 n = { planes[i][0], planes[i][1], planes[i][2] };
        const float d = planes[i][3];
        // A helper axis that isn't parallel to the normal, so that the cross products below don't
        // collapse to zero.
        const MathVec3 a = std::fabs(n.z) > 0.95f ? MathVec3{ 1, 0, 0 } : MathVec3{ 0, 0, -1 };
        // s and t span the plane. With a unit normal they are equally long but can be shorter than
        // 1: at a normal z of 0.95 their length is about 0.31, so the starting square's half side
        // shrinks to about 31000.
        const MathVec3 s = MathCross3(n, a), t = MathCross3(n, s);
        // The point of the plane nearest the origin, which holds for a unit normal.
        const MathVec3 c = MathScale3(n, -d);
        std::vector<MathVec3> poly = { MathAdd3(c, MathAdd3(MathScale3(s, HULL_HALF_SIDE), MathScale3(t, HULL_HALF_SIDE))), MathAdd3(c, MathAdd3(MathScale3(s, -HULL_HALF_SIDE), MathScale3(t, HULL_HALF_SIDE))), MathAdd3(c, MathAdd3(MathScale3(s, -HULL_HALF_SIDE), MathScale3(t, -HULL_HALF_SIDE))), MathAdd3(c, MathAdd3(MathScale3(s, HULL_HALF_SIDE), MathScale3(t, -HULL_HALF_SIDE))) };
        // Clips the square by each other plane in turn and keeps the side where the plane's value
        // is not negative. An empty polygon ends the work early.
        for (unsigned j = 0; j < count && !poly.empty(); ++j) {
            if (j == i)
                continue;
            const MathVec3 m = { planes[j][0], planes[j][1], planes[j][2] };
            const float e = planes[j][3];
            std::vector<MathVec3> kept;
            for (size_t k = 0; k < poly.size(); ++k) {
                const MathVec3 &p = poly[k], &q = poly[(k + 1) % poly.size()];
                const float dp = MathDot3(m, p) + e, dq = MathDot3(m, q) + e;
                if (dp >= -PLANE_EPSILON)
                    kept.push_back(p);
                // The edge crosses the plane, so the crossing point is added after p, which keeps
                // the corners in order. With dp 3 and dq -1, f is 0.75. The two values lie on
                // different sides of the tolerance, so the divisor can't be 0.
                if ((dp >= -PLANE_EPSILON) != (dq >= -PLANE_EPSILON)) {
                    const float f = dp / (dp - dq);
                    kept.push_back(MathAdd3(p, MathScale3(MathSub3(q, p), f)));
                }
            }
            poly = kept;
        }
        // Nothing with an area is left: the plane doesn't bound the hull, and it adds no face.
        if (poly.size() < 3)
            continue;
        // A fan around corner 0: four corners give the triangles 0 1 2 and 0 2 3. Vertices are
        // repeated, so the output is a plain triangle list.
        for (size_t k = 1; k + 1 < poly.size(); ++k) {
            for (const MathVec3 & p : { poly[0], poly[k], poly[k + 1] })
                out.push_back({ p.x, p.y, p.z, n.x, n.y, n.z, 0, 0 });
        }
    }
    return out;
}

// Returns null for an empty shape, which AddPart then drops, so callers needn't check whether the
// path had such segments.
HGrGeoset Positions (const std::vector<MathVec3> & vertices, const std::vector<uint16_t> & indices) {
    if (vertices.empty() || indices.empty())
        return nullptr;
    return GrGeosetCreate((unsigned)vertices.size(), GR_FVF_POSITION, vertices.data(), (unsigned)indices.size(), indices.data(), 0);
}

// The collision path as segments and single points; a point that ends the
// list or a chain starts no segment.
struct Path {
    // The third byte of a segment's first record chooses the list: 0 is wide, any other value
    // narrow.
    std::vector<std::pair<MathVec3, MathVec3>> wide, narrow;
    std::vector<MathVec3> single;
};

// A model without a collision file gets an empty path, which later yields no parts.
Path ReadPath (const IModel * model) {
    Path path;
    HFile file = ModelOpenCollisionFile(model->m_skel->m_name.c_str(), nullptr);
    if (!file)
        return path;
    TArray<ModelCollisionRecord> records;
    ModelReadCollisionShapes(file, nullptr, nullptr, &records, nullptr);
    (void)FileClose(file);
    // The position is three floats at bytes 4, 8 and 12 of a record; the bytes before them hold
    // the flags.
    auto at = [&records] (unsigned i) {
        const RecordReader r = { records[i].bytes, records[i].bytes + sizeof(records[i].bytes) };
        return MathVec3{ r.At<float>(4), r.At<float>(8), r.At<float>(12) };
    };
    const unsigned n = records.Count();
    for (unsigned i = 0; i < n; ++i) {
        const uint8_t * r = records[i].bytes;
        // A single point stands outside the chains and is taken before the chain tests.
        if (r[1] & COLLISION_SINGLE) {
            path.single.push_back(at(i));
            continue;
        }
        // The file's data: a segment start that is the last record or ends
        // its chain is passed over rather than fatal.
        if (i + 1 >= n || (r[1] & MODEL_FLAG_COLLISION_END))
            continue;
        (r[2] ? path.narrow : path.wide).push_back({ at(i), at(i + 1) });
        // The end record has served as this segment's second point and starts none itself. For the
        // records A, B, C (end), D, E (end) the segments are A-B, B-C and D-E.
        if (records[i + 1].bytes[1] & MODEL_FLAG_COLLISION_END)
            ++i;
    }
    return path;
}

// One upright quad per segment. Up is negative z, so above is subtracted and below is added.
HGrGeoset Walls (const std::vector<std::pair<MathVec3, MathVec3>> & segments, float above, float below) {
    std::vector<MathVec3> v;
    std::vector<uint16_t> idx;
    for (const auto & s : segments) {
        // Indices have 16 bits. The quads stop at 65532 vertices, which is 16383 segments, and the
        // rest of the path isn't drawn.
        if (v.size() + 4 > 0xffff)
            break;
        const uint16_t b = (uint16_t)v.size();
        v.push_back({ s.first.x, s.first.y, s.first.z - above });
        v.push_back({ s.first.x, s.first.y, s.first.z + below });
        v.push_back({ s.second.x, s.second.y, s.second.z + below });
        v.push_back({ s.second.x, s.second.y, s.second.z - above });
        idx.insert(idx.end(), { b, (uint16_t)(b + 1), (uint16_t)(b + 2), b, (uint16_t)(b + 2), (uint16_t)(b + 3) });
    }
    return Positions(v, idx);
}

// One flat strip per segment, half to each side of the line, with each end at its own height.
HGrGeoset Outlines (const std::vector<std::pair<MathVec3, MathVec3>> & segments, float half) {
    std::vector<MathVec3> v;
    std::vector<uint16_t> idx;
    for (const auto & s : segments) {
        if (v.size() + 4 > 0xffff)
            break;
        MathVec3 d = MathSub3(s.second, s.first);
        // The width is measured on the ground plane, so a slope doesn't narrow or tilt the strip.
        d.z = 0;
        const float l = std::sqrt(d.x * d.x + d.y * d.y);
        // The direction turned by a quarter and scaled to half: a segment along +x with half 5
        // gives (0, 5, 0). A segment of no ground length gets no width instead of a division by 0.
        const MathVec3 side = l > 0 ? MathVec3{ -d.y / l * half, d.x / l * half, 0 } : MathVec3{ 0, 0, 0 };
        const uint16_t b = (uint16_t)v.size();
        v.push_back(MathSub3(s.first, side));
        v.push_back(MathAdd3(s.first, side));
        v.push_back(MathSub3(s.second, side));
        v.push_back(MathAdd3(s.second, side));
        // The corners alternate between the sides, so the two triangles share the diagonal from b
        // + 1 to b + 2, unlike the corner order in Walls.
        idx.insert(idx.end(), { b, (uint16_t)(b + 1), (uint16_t)(b + 2), (uint16_t)(b + 1), (uint16_t)(b + 2), (uint16_t)(b + 3) });
    }
    return Positions(v, idx);
}

// A flat square with a side of 40 around each point, at the point's height.
HGrGeoset Squares (const std::vector<MathVec3> & points) {
    std::vector<MathVec3> v;
    std::vector<uint16_t> idx;
    for (const MathVec3 & p : points) {
        if (v.size() + 4 > 0xffff)
            break;
        const uint16_t b = (uint16_t)v.size();
        v.insert(v.end(), { { p.x - 20, p.y - 20, p.z }, { p.x + 20, p.y - 20, p.z }, { p.x + 20, p.y + 20, p.z }, { p.x - 20, p.y + 20, p.z } });
        idx.insert(idx.end(), { b, (uint16_t)(b + 1), (uint16_t)(b + 2), b, (uint16_t)(b + 2), (uint16_t)(b + 3) });
    }
    return Positions(v, idx);
}

void AddHulls (const IModel * model, std::vector<Part> * parts) {
    HFile file = ModelOpenCollisionFile(model->m_skel->m_name.c_str(), nullptr);
    if (!file)
        return;
    TArray<uint32_t> kinds, counts;
    TArray<ModelCollisionRecord> planes;
    (void)ModelReadCollisionPlanes(file, &kinds, &counts, &planes);
    (void)FileClose(file);
    // The planes of all hulls lie back to back; first is where the current hull's begin and
    // counts[h] says how many it has.
    unsigned first = 0;
    for (unsigned h = 0; h < kinds.Count(); ++h) {
        const unsigned n = counts[h];
        // The records are copied into floats, four per plane: the normal, then the distance.
        std::vector<float> values(4ull * n);
        if (n)
            memcpy(values.data(), planes.Ptr() + first, 16ull * n);
        // Advanced before the test below can skip the hull, or each later hull would read the
        // wrong planes.
        first += n;
        const std::vector<HullVertex> v = HullFaces(reinterpret_cast<const float(*)[4]>(values.data()), n);
        // The planes enclose nothing, or there are more vertices than 16-bit indices can reach.
        if (v.empty() || v.size() > 0xffff)
            continue;
        // HullFaces returns whole triangles, so the indices just count up.
        std::vector<uint16_t> idx(v.size());
        for (size_t i = 0; i < idx.size(); ++i)
            idx[i] = (uint16_t)i;
        if (HGrGeoset g = GrGeosetCreate((unsigned)v.size(), HULL_FVF, v.data(), (unsigned)idx.size(), idx.data(), 0))
            parts->push_back({ g, IMdlTexStatics().uniformMtl, HullColor(kinds[h]) });
    }
}

HGrGeoset Cylinder (float radius, float t, float b) {
    // Heights up are z down: from z = -t to z = -b.
    return GrGeosetCreateCylinder({ 0, 0 }, radius, { -t, -b }, CYLINDER_SEGMENTS);
}

// Takes over the reference to the geoset. A null geoset is dropped here, so builders can pass on
// their result unchecked.
void AddPart (std::vector<Part> * parts, HGrGeoset g, HGrMaterial m, uint32_t color) {
    if (g)
        parts->push_back({ g, m, color });
}

// The byte offsets of a vertex format's components; -1 where absent.
struct FvfLayout {
    int group = -1, normal = -1, tangent = -1, bitangent = -1, frame = -1;
};

FvfLayout LayoutOf (uint32_t fvf) {
    FvfLayout l;
    // Components follow one another in a fixed order, and each one present moves the later ones
    // on. Position, group, normal, diffuse and a packed frame lie at 0, 12, 16, 28 and 32.
    int at = (fvf & GR_FVF_POSITION) ? 12 : 0;
    auto take = [&at, fvf] (uint32_t bit, int bytes, int * out) {
        if (fvf & bit) {
            *out = at;
            at += bytes;
        }
    };
    take(GR_FVF_GROUP, 4, &l.group);
    take(GR_FVF_NORMAL, 12, &l.normal);
    // The offset isn't needed, but the four bytes must be counted or the tangents behind them
    // would be read from the wrong place.
    int diffuse = -1;
    take(GR_FVF_DIFFUSE, 4, &diffuse);
    take(GR_FVF_TANGENT, 12, &l.tangent);
    take(GR_FVF_BITANGENT, 12, &l.bitangent);
    take(GR_FVF_TANGENT_FRAME, 12, &l.frame);
    return l;
}

// Maps a byte from 0 to 255 onto -1 to 1. x is in bits 16 to 23, y in 8 to 15 and z in 0 to 7.
MathVec3 UnpackNormal (uint32_t packed) {
    auto one = [] (uint32_t b) { return (float)(b & 0xff) / 127.5f - 1; };
    return { one(packed >> 16), one(packed >> 8), one(packed) };
}

// A direction of a vertex: its float component, else the packed frame's
// word, else none.
bool Direction (const RecordReader & vertex, int at, int frame, unsigned word, MathVec3 * out) {
    // A float component wins over the packed frame, whose words 0, 1 and 2 are normal, tangent and
    // bitangent.
    if (at >= 0) {
        *out = vertex.At<MathVec3>((unsigned)at);
        return true;
    }
    if (frame >= 0) {
        *out = UnpackNormal(vertex.At<uint32_t>((unsigned)frame + 4 * word));
        return true;
    }
    // out is left untouched, so the caller's default direction stays.
    return false;
}

// Copies the bytes, since a table inside a geoset record need not be aligned for 32-bit reads.
std::vector<uint32_t> Words (const uint8_t * bytes, uint32_t count) {
    std::vector<uint32_t> out(count);
    if (count)
        memcpy(out.data(), bytes, 4ull * count);
    return out;
}

HGrGeoset Grouped (const MdlGeosetView & v, unsigned vertexCount, uint32_t fvf, const void * vertices, const std::vector<uint16_t> & indices) {
    // The copy gets the geoset's own group and bone tables, so the group words in its vertices
    // keep their meaning.
    const std::vector<uint32_t> groups = Words(v.groups, v.groupCount), bones = Words(v.bones, v.boneRefs);
    return GrGeosetCreateGrouped(vertexCount, fvf, vertices, (unsigned)indices.size(), indices.data(), v.groupCount, v.groupCount ? groups.data() : nullptr, v.boneRefs, v.boneRefs ? bones.data() : nullptr, 0);
}

// A geoset's vertex normals, tangents and bitangents as lines of two
// whole vertices each, the second moved by 4 times the direction: all
// normal lines, then tangent, then bitangent lines.
HGrGeoset NormalLines (const ModelGeom * geom, unsigned g) {
    const MdlGeosetView v = IMdlGeosetView(geom, g);
    // The code below moves the position in the first 12 bytes of a vertex, so a format without one
    // can't be drawn.
    if (!(v.fvf & GR_FVF_POSITION) || !v.vertexCount)
        return nullptr;
    const FvfLayout l = LayoutOf(v.fvf);
    const unsigned stride = GrFvfGetStride(v.fvf);
    // A packed frame supplies both directions at once. Normal lines are made even if the format
    // has no normal.
    const bool tangents = l.tangent >= 0 || l.frame >= 0, bitangents = l.bitangent >= 0 || l.frame >= 0;
    const unsigned kinds = 1 + (tangents ? 1 : 0) + (bitangents ? 1 : 0);
    const uint64_t total = 2ull * kinds * v.vertexCount;
    // Counted in 64 bits and tested before anything is cast to 16. With all three kinds a vertex
    // needs six, so 10922 vertices fit (65532) and 10923 don't (65538).
    if (total > 0xffff) {
        LogMsg(2, L"Model %s: geoset %u has too many vertices for normal lines", geom->m_name.c_str(), g);
        return nullptr;
    }
    std::vector<uint8_t> out((size_t)total * stride);
    std::vector<uint16_t> indices;
    indices.reserve((size_t)total / 2 * 3);
    unsigned a = 0;
    for (unsigned kind = 0; kind < 3; ++kind) {
        if ((kind == 1 && !tangents) || (kind == 2 && !bitangents))
            continue;
        const int at = kind == 0 ? l.normal : kind == 1 ? l.tangent
                                                        : l.bitangent;
        for (unsigned i = 0; i < v.vertexCount; ++i, a += 2) {
            const uint8_t * vertex = v.vertices + (size_t)i * stride;
            // Points up, and stays when the vertex has neither a float component nor a packed
            // frame for this kind.
            MathVec3 d = { 0, 0, -1 };
            (void)Direction({ vertex, vertex + stride }, at, l.frame, kind, &d);
            uint8_t * first = out.data() + (size_t)a * stride;
            // Both ends are whole copies, so they carry the same group word and the line's two
            // ends move with the same bones.
            memcpy(first, vertex, stride);
            memcpy(first + stride, vertex, stride);
            MathVec3 p;
            memcpy(&p, vertex, 12);
            p = MathAdd3(p, MathScale3(d, 4));
            memcpy(first + stride, &p, 12);
            // A triangle with a repeated corner stands for the line, hence three indices for every
            // two vertices.
            indices.insert(indices.end(), { (uint16_t)a, (uint16_t)(a + 1), (uint16_t)(a + 1) });
        }
    }
    return Grouped(v, (unsigned)total, v.fvf, out.data(), indices);
}

// A geoset's positions and group words coloured by their group's bone
// count, with its first index list.
HGrGeoset GroupColors (const ModelGeom * geom, unsigned g) {
    const MdlGeosetView v = IMdlGeosetView(geom, g);
    if (!(v.fvf & GR_FVF_POSITION) || !v.vertexCount)
        return nullptr;
    const FvfLayout l = LayoutOf(v.fvf);
    const unsigned stride = GrFvfGetStride(v.fvf);
    struct Vertex {
        float x, y, z;
        uint32_t group, color;
    };
    // The vertices go out as raw bytes in the format position, group, diffuse: 12 + 4 + 4.
    static_assert(sizeof(Vertex) == 20);
    std::vector<Vertex> out(v.vertexCount);
    const RecordReader vertices = v.Vertices(), groups = v.Groups();
    for (unsigned i = 0; i < v.vertexCount; ++i) {
        const RecordReader vertex = MdlRecord(vertices, i, stride);
        Vertex & o = out[i];
        memcpy(&o, vertex.at, 12);
        o.group = l.group >= 0 ? vertex.At<uint32_t>((unsigned)l.group) : 0;
        // The low byte of the group word is the index into the group table, which holds each
        // group's bone count. An index outside the table counts as one bone and comes out white.
        const uint32_t group = o.group & 0xff;
        const uint32_t bones = group < v.groupCount ? groups.At<uint32_t>(4ull * group) : 1;
        o.color = IMdlDebugBoneCountColor(bones);
    }
    // The copy uses the index list of level 0, the most detailed one read here.
    std::vector<uint16_t> indices(v.counts[0]);
    if (v.counts[0])
        memcpy(indices.data(), v.levels[0], 2ull * v.counts[0]);
    return Grouped(v, v.vertexCount, GR_FVF_POSITION | GR_FVF_GROUP | GR_FVF_DIFFUSE, out.data(), indices);
}

// Kinds 5 and 6: one submodel for each of the model's, a geoset's debug
// copy where it has one, else the model's own object with its material.
void AddWholeModel (IModel * model, uint32_t kind, std::vector<Part> * parts) {
    ModelGeom * geom = model->m_geom;
    const bool lines = kind == 5;
    bool & made = lines ? geom->m_debugLinesMade : geom->m_debugGroupsMade;
    std::vector<HGrGeoset> & copies = lines ? geom->m_debugLines : geom->m_debugGroups;
    // The copies belong to the geometry and are shared by its models until ModelGeom::Clear. The
    // flag is needed because null entries are valid results and must not start the build again.
    if (!made) {
        copies.assign(geom->GeosetCount(), nullptr);
        for (unsigned g = 0; g < geom->GeosetCount(); ++g)
            copies[g] = lines ? NormalLines(geom, g) : GroupColors(geom, g);
        made = true;
    }
    const MdlTexStatics & s = IMdlTexStatics();
    HGrMaterial overlay = lines ? s.whiteFlagMtl : s.fallbackMtl;
    // Collects the model's objects in submodel order, since index i below must also fit
    // m_submodelMtls: geosets first, then clouds, cloths, lightnings and streaks.
    std::vector<HGrGeoset> own;
    for (unsigned i = 0; i < model->m_groupCounts[0] && i < model->m_submodelGeosets.size(); ++i)
        own.push_back(geom->m_geosetLevels[0][model->m_submodelGeosets[i]]);
    for (const ModelCloudEntry & c : model->m_clouds)
        own.push_back(reinterpret_cast<HGrGeoset>(c.cloud));
    for (HGrCloth c : model->m_iCloths)
        own.push_back(reinterpret_cast<HGrGeoset>(c));
    for (HGrLightning l : model->m_iLightnings)
        own.push_back(reinterpret_cast<HGrGeoset>(l));
    for (HGrStreak st : model->m_streaks)
        own.push_back(reinterpret_cast<HGrGeoset>(st));
    for (size_t i = 0; i < own.size() && i < model->m_submodelMtls.size(); ++i) {
        // Just the geoset submodels have debug copies. Several submodels may name the same geoset
        // and so share one copy.
        HGrGeoset copy = i < model->m_groupCounts[0] ? copies[model->m_submodelGeosets[i]] : nullptr;
        // The part gets a reference of its own, because BuildOverlay closes it while the geometry
        // keeps the copy for the next overlay.
        if (copy)
            parts->push_back({ HandleDuplicateAs(copy), overlay, 0xffffffff });
        else if (own[i])
            parts->push_back({ HandleDuplicateAs(own[i]), IMdlTexSetMaterial(model->m_iOpaqueMtls, model->m_submodelMtls[i]), 0xffffffff });
    }
}

// The overlay's submodels by kind; the materials stay the statics' or the
// parts' own (owned).
void BuildParts (IModel * model, uint32_t kind, std::vector<Part> * parts, std::vector<HGrMaterial> * owned) {
    const MdlTexStatics & s = IMdlTexStatics();
    const ModelGeom * geom = model->m_geom;
    // Makes a material and notes it in owned, so BuildOverlay can close it after the graphics
    // model is created.
    auto solid = [owned] (uint32_t color, uint32_t flags) {
        HGrMaterial m = GrMaterialCreateSolidEx(&color, flags, 0);
        owned->push_back(m);
        return m;
    };
    switch (kind) {
        case 1:
            AddHulls(model, parts);
            break;
        case 2:
        case 3: {
            const uint32_t white = 0xffffffff;
            // Duplicated, because the geometry keeps its collision geosets after the parts are
            // closed.
            for (HGrGeoset layer : geom->m_collision) {
                if (layer)
                    AddPart(parts, HandleDuplicateAs(layer), s.translucentMtl[2], white);
            }
            const Path path = ReadPath(model);
            // Wide walls reach 100 up and 100 down from the path, narrow ones 25 up from it.
            AddPart(parts, Walls(path.wide, 100, 100), s.translucentMtl[0], white);
            AddPart(parts, Walls(path.narrow, 25, 0), s.translucentMtl[1], white);
            if (kind == 3)
                AddHulls(model, parts);
            break;
        }
        case 4: {
            const Path path = ReadPath(model);
            AddPart(parts, Outlines(path.wide, 10), s.redMtl, 0xffffffff);
            AddPart(parts, Outlines(path.narrow, 5), s.greenMtl, 0xffffffff);
            AddPart(parts, Squares(path.single), s.whiteMtl, 0xffffffff);
            break;
        }
        case 5:
        case 6:
            AddWholeModel(model, kind, parts);
            break;
        case 7:
        case 8: {
            const ModelCylinder & c = model->m_skel->m_cylinders[kind == 7 ? 0 : 1];
            // A top of 72 with a bottom of 0 or less spans z from -72 to 0. A negative top puts
            // the cylinder below the origin: -40 spans z from 0 to 40.
            float t = c.top, b = std::max(c.bottom, 0.0f);
            if (c.top < 0) {
                t = 0;
                b = c.top;
            }
            HGrGeoset g = Cylinder(c.radius, t, b);
            if (!g)
                FATAL("m_grEffectModel");
            AddPart(parts, g, solid(0x80808080, 0), 0xffffffff);
            break;
        }
        case 9:
            // One column around the model's origin, however many lights there are, 5000 up and
            // 5000 down.
            if (geom->m_lightCount)
                AddPart(parts, Cylinder(100, 5000, -5000), solid(0xa8ffff00, 0x100), 0xffffffff);
            break;
        case 10: {
            const ModelSkel * skel = model->m_skel;
            const uint32_t n = skel->m_soundEventCount;
            // An event takes 22 bytes: four in a leading table and 18 in the bodies behind it. A
            // section too short for its count draws nothing.
            if (skel->m_soundEvents.size() < 22ull * n)
                break;
            const RecordReader bodies = MdlSpan(skel->m_soundEvents, 4ull * n);
            // Made once and shared by the events; without events none are created.
            HGrMaterial box = n ? solid(0xa80000ff, 0x180) : nullptr, ring = n ? solid(0x7f00ff00, 0x140) : nullptr;
            for (uint32_t e = 0; e < n; ++e) {
                const RecordReader b = MdlRecord(bodies, e, 18);
                // The position is stored as three 16-bit integers.
                const MathVec3 p = { (float)b.At<int16_t>(12), (float)b.At<int16_t>(14), (float)b.At<int16_t>(16) };
                const float value = b.At<float>(8);
                AddPart(parts, GrGeosetCreateBox({ p.x - 5, p.y - 5, p.z - 5 }, { p.x + 5, p.y + 5, p.z + 5 }), box, 0xffffffff);
                // The event's float is the ring's radius, and 0 takes 1080. The ring rises 50 from
                // the marker.
                AddPart(parts, GrGeosetCreateCylinder({ p.x, p.y }, value == 0 ? 1080 : value, { p.z - 50, p.z }, CYLINDER_SEGMENTS), ring, 0xffffffff);
            }
            break;
        }
        default:
            break;
    }
}

void BuildOverlay (IModel * model) {
    // The kind may be chosen before the model is ready. It stays in m_debugOverlay, and a later
    // IMdlTexRebuildEffectModel builds the overlay.
    if (!model->m_debugOverlay || !(model->m_flags & MODEL_FLAG_READY))
        return;
    // Must come before BuildParts, which takes materials from the statics.
    IMdlTexInitStatics();
    std::vector<Part> parts;
    std::vector<HGrMaterial> owned;
    BuildParts(model, model->m_debugOverlay, &parts, &owned);
    if (!parts.empty()) {
        std::vector<HGrGeoset> geosets;
        std::vector<HGrMaterial> materials;
        std::vector<uint32_t> colors;
        // Splits the parts into the parallel arrays that GrModelCreate takes; entry i of each
        // describes submodel i.
        for (const Part & p : parts) {
            geosets.push_back(p.geoset);
            materials.push_back(p.material);
            colors.push_back(p.color);
        }
        model->m_grEffectModel = GrModelCreate((unsigned)geosets.size(), geosets.data(), materials.data(), nullptr, colors.data());
        if (model->m_grEffectModel) {
            unsigned stream = 0;
            GrModelSetDebugId(model->m_grEffectModel, ExtractArchiveFileId(model->m_skel->m_name.c_str(), &stream) | OVERLAY_DEBUG_ID);
            // The whole-model overlays take the skeleton's transforms.
            if (model->m_debugOverlay == 5 || model->m_debugOverlay == 6)
                model->m_flags |= MODEL_FLAG_OVERLAY_SKELETON;
        }
    }
    // The references taken while building are dropped whether or not a graphics model came out of
    // it.
    for (const Part & p : parts)
        HandleCloseSafe(p.geoset);
    for (HGrMaterial m : owned)
        HandleCloseSafe(m);
    model->m_flags |= MODEL_FLAG_DIRTY;
}

} // namespace

// A ramp from white over green (5) and yellow (10) to red (15), in steps of 51. The clamp keeps 15
// and above at red and the subtractions from going below 0.
uint32_t IMdlDebugSubmodelColor (unsigned n) {
    n = std::min(n, 15u);
    if (n < 6)
        return Rgb(255 - 51 * n, 255, 255 - 51 * n);
    if (n < 11)
        return Rgb(51 * (n - 5), 255, 0);
    return Rgb(255, 255 - 51 * (n - 10), 0);
}

uint32_t IMdlDebugBoneCountColor (uint32_t n) {
    // One bone gives white, two red, three green, four blue, then it repeats with five as white.
    // The remainder keeps the shift below 32; for 0 the subtraction wraps and leaves a shift of
    // 24, which is blue.
    const uint32_t c = 0xff000000u | (0xff000000u >> ((8 * n - 8) % 32));
    return c == 0xff000000u ? 0xffffffffu : c;
}

int IMdlTexSetDebugDisplay (IModel * model, uint32_t mode) {
    // Returns 0 with the model unchanged.
    if (mode > 2 || !(model->m_flags & MODEL_FLAG_READY))
        return 0;
    const uint32_t keys[3] = { IMdlTexEffectKey(model), KEY_MIP_LEVELS, KEY_UNIFORM };
    // Leaving the submodel-count colours gives the colours back to the
    // materials.
    if (model->m_debugDisplay == 2 && mode != 2)
        model->m_flags &= ~MODEL_FLAG_FIXED_MATERIALS;
    // Replaces the model's opaque set by the one for the mode's key; mode 0 goes back to the
    // model's effect key.
    IMdlTexAcquireMtlSet(model->m_geom, keys[mode], model->m_blit, IMdlTexTransformBase(model), &model->m_iOpaqueMtls, &model->m_flags);
    model->m_debugDisplay = mode;
    IModelApplyMaterials(model);
    if (mode == 2) {
        const ModelGeom * g = model->m_geom;
        // All coloured submodels get one colour for the geometry's total. A total of 12 gives red
        // 255, green 153 and blue 0.
        SetColorAll(model, IMdlDebugSubmodelColor(g->GeosetCount() + g->m_cloudCount + g->m_clothCount + g->m_lightningCount + g->m_streakCount));
        model->m_flags |= MODEL_FLAG_FIXED_MATERIALS;
    } else {
        // The materials may have changed, so colours and model are marked for an update.
        model->m_flags |= MODEL_FLAG_RECOLOR | MODEL_FLAG_DIRTY;
    }
    return 1;
}

void IMdlTexSetDebugDisplayFlagged (IModel * model, uint32_t mode) {
    IMdlTexSetDebugDisplay(model, mode);
    // Tests the stored display, not the argument: a rejected mode leaves a model in display 2
    // there, and its flag is set again.
    if (model->m_debugDisplay == 2)
        model->m_flags |= MODEL_FLAG_FIXED_MATERIALS;
}

void ModelSetDebugDisplay (HModel handle, uint32_t mode) {
    IMdlTexSetDebugDisplayFlagged(IModelFromHandle(handle), mode);
}

void IMdlTexSetEffectModel (IModel * model, uint32_t kind) {
    // The old overlay goes first and its pointer and flag are reset, because BuildOverlay can
    // return without setting them.
    HandleCloseSafe(model->m_grEffectModel);
    model->m_grEffectModel = nullptr;
    model->m_flags &= ~MODEL_FLAG_OVERLAY_SKELETON;
    // A kind out of range counts as 0, which means no overlay.
    model->m_debugOverlay = kind <= MODEL_DEBUG_OVERLAY_KINDS ? kind : 0;
    BuildOverlay(model);
}

void ModelSetDebugOverlay (HModel handle, uint32_t kind) {
    IMdlTexSetEffectModel(IModelFromHandle(handle), kind);
}

// Like IMdlTexSetEffectModel but with the chosen kind kept, for a model whose contents have
// changed or which has just become ready.
void IMdlTexRebuildEffectModel (IModel * model) {
    HandleCloseSafe(model->m_grEffectModel);
    model->m_grEffectModel = nullptr;
    model->m_flags &= ~MODEL_FLAG_OVERLAY_SKELETON;
    BuildOverlay(model);
}
