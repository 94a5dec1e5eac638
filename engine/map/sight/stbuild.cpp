// The sight chunk's bloat: the header, the three records, the end.
#include "engine/map/sight/stlocal.h"

#include "engine/map/map.h"
#include "engine/map/props/props.h"
#include "engine/map/services/mschunk.h"
#include "engine/map/zones/zones.h"
#include "engine/model/mdlapi.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"

#include <cmath>
#include <cstring>
#include <cwctype>
#include <limits>
#include <string>
#include <unordered_map>

namespace {

// Builds the sight chunk that the import reads, from the placements of the map's props and zones.
// The stripped input supplies just a header and an end record; the content comes from the models'
// collision files. Placements go by their 2D bounds into a tree of halved rectangles, which is
// then flattened into three blobs. The writers must run in the order models, placements, nodes,
// because each needs offsets or indices that the one before stored in the shared build objects.
constexpr unsigned STAGE_STRIPPED = 1;
constexpr unsigned STAGE_BLOATED = 2;

// Appends the value's bytes just as they lie in memory, so T must be trivially copyable and its
// layout must be the one the import copies back.
template <class T>
void Put (TArray<uint8_t> * out, const T & value) {
    out->ArrayAppend(reinterpret_cast<const uint8_t *>(&value), sizeof(T));
}

// An empty body still gets its record, since the import asks for each tag in turn.
void PutRecord (unsigned tag, const TArray<uint8_t> & body, TArray<uint8_t> * out) {
    MsChunkWriteBegin(STAGE_BLOATED, tag, body.Count(), nullptr, out);
    out->ArrayAppend(body.Ptr(), body.Count());
}

} // namespace

namespace {

// A computed corner can land slightly outside its own planes through rounding; this much is
// forgiven.
constexpr float CORNER_TOLERANCE = 0.01f;
constexpr float PARALLEL = 0.01f;

MathVec3 Cross (const float a[3], const float b[3]) {
    return { a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0] };
}

float Dot3 (const float a[3], const MathVec3 & b) {
    return a[0] * b.x + a[1] * b.y + a[2] * b.z;
}

float Area (const MathRect & r) {
    return (r.x1 - r.x0) * (r.y1 - r.y0);
}

void IStPushDown (StNode * node, StBuildPlacement * p, unsigned axis);

// Gives a node two children and empties its list into them. A split in x leaves the y range alone,
// so the children's own split is the middle of this node's y range: a rectangle 0 to 100 by 0 to
// 40 split at x = 50 gives two children that split at y = 20.
void IStSplit (StNode * node, unsigned axis) {
    const MathRect & r = node->rect;
    const float other = axis ? (r.x0 + r.x1) / 2 : (r.y0 + r.y1) / 2;
    for (unsigned i = 0; i < 2; ++i) {
        node->children[i] = std::make_unique<StNode>();
        node->children[i]->split = other;
        node->children[i]->depth = node->depth + 1;
    }
    if (!axis) {
        node->children[0]->rect = { r.x0, r.y0, node->split, r.y1 };
        node->children[1]->rect = { node->split, r.y0, r.x1, r.y1 };
    } else {
        node->children[0]->rect = { r.x0, r.y0, r.x1, node->split };
        node->children[1]->rect = { r.x0, node->split, r.x1, r.y1 };
    }
    // The list is taken out first, so the node holds nothing afterwards. Placements that stayed
    // here for their size go down as well.
    std::vector<StBuildPlacement *> held;
    held.swap(node->placements);
    for (StBuildPlacement * p : held)
        IStPushDown(node, p, axis);
}

// A placement that straddles the split goes into both children, one that merely touches it into
// one. With the split at 50, bounds 50 to 60 go to child 1, 40 to 50 to child 0, and 45 to 55 to
// both.
void IStPushDown (StNode * node, StBuildPlacement * p, unsigned axis) {
    ASSERT(node->children[0] && node->children[1]);
    const float lo = axis ? p->bounds.y0 : p->bounds.x0;
    const float hi = axis ? p->bounds.y1 : p->bounds.x1;
    if (node->split <= lo) {
        IStInsert(node->children[1].get(), p, axis ^ 1);
        return;
    }
    IStInsert(node->children[0].get(), p, axis ^ 1);
    if (!(node->split >= hi))
        IStInsert(node->children[1].get(), p, axis ^ 1);
}

// Nodes in pre-order, child 1's subtree before child 0's.
void WalkOrder (StNode * root, std::vector<StNode *> * out) {
    std::vector<StNode *> stack = { root };
    while (!stack.empty()) {
        StNode * node = stack.back();
        stack.pop_back();
        out->push_back(node);
        if (node->children[0]) {
            // Pushed first, so popped last: child 1's subtree comes out ahead of child 0's. A node
            // has both children or neither.
            stack.push_back(node->children[0].get());
            stack.push_back(node->children[1].get());
        }
    }
}

// The inverse of the affine rows; rows left as they are when singular.
void IStInvertAffine (float m[3][4]) {
    const float a = m[0][0], b = m[0][1], c = m[0][2], d = m[1][0], e = m[1][1], f = m[1][2], g = m[2][0], h = m[2][1], k = m[2][2];
    const float det = a * (e * k - f * h) - b * (d * k - f * g) + c * (d * h - e * g);
    if (det <= 1e-8f)
        return;
    const float inv[3][3] = {
        { (e * k - f * h) / det, (c * h - b * k) / det, (b * f - c * e) / det },
        { (f * g - d * k) / det, (a * k - c * g) / det, (c * d - a * f) / det },
        { (d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det },
    };
    // The translation is copied out because the loop overwrites the fourth column row by row,
    // while later rows still need the old values.
    const float t[3] = { m[0][3], m[1][3], m[2][3] };
    for (unsigned r = 0; r < 3; ++r) {
        for (unsigned col = 0; col < 3; ++col)
            m[r][col] = inv[r][col];
        // Undoes the translation after the inverse rotation and scale: a scale of 2 with an offset
        // of 10 in x becomes 0.5 and -5, which takes world x = 10 back to 0.
        m[r][3] = -(inv[r][0] * t[0] + inv[r][1] * t[1] + inv[r][2] * t[2]);
    }
}

} // namespace

// Solves the three plane equations by cross products over the triple product t, which is near 0
// when the normals do not span space. For the planes x = 1, y = 2 and z = 3, t is 1 and the point
// is 1, 2, 3. On false the point is not written.
bool IStIntersectPlanes (const std::array<float, 4> & a, const std::array<float, 4> & b, const std::array<float, 4> & c, MathVec3 * point) {
    const MathVec3 bc = Cross(b.data(), c.data()), ca = Cross(c.data(), a.data()), ab = Cross(a.data(), b.data());
    const float t = Dot3(a.data(), bc);
    if (t > -PARALLEL && t < PARALLEL)
        return false;
    *point = { -(a[3] * bc.x + b[3] * ca.x + c[3] * ab.x) / t, -(a[3] * bc.y + b[3] * ca.y + c[3] * ab.y) / t, -(a[3] * bc.z + b[3] * ca.z + c[3] * ab.z) / t };
    return true;
}

// Corners are found once per model and shared by its placements, as the search tries every three
// planes of a solid. A cube has 20 such triples, of which 8 meet in a corner.
bool IStPlacementBounds (StBuildPlacement * p) {
    StModel & model = *p->model;
    if (!model.cornersDone) {
        // Set before the search, so a model that yields no corners is not searched again for its
        // next placement.
        model.cornersDone = true;
        std::vector<MathVec3> corners;
        for (const StSolid & solid : model.solids) {
            const auto & planes = solid.planes;
            const size_t before = corners.size();
            for (size_t i = 0; i < planes.size(); ++i)
                for (size_t j = i + 1; j < planes.size(); ++j)
                    for (size_t k = j + 1; k < planes.size(); ++k) {
                        MathVec3 q;
                        if (!IStIntersectPlanes(planes[i], planes[j], planes[k], &q))
                            continue;
                        bool inside = true;
                        // Three planes can also meet outside the solid; only points behind all of
                        // its planes are corners.
                        for (const auto & plane : planes)
                            inside = inside && Dot3(plane.data(), q) + plane[3] <= CORNER_TOLERANCE;
                        if (inside)
                            corners.push_back(q);
                    }
            // One solid without corners empties the list for the whole model, and IStBuild then
            // leaves out the model's placements.
            if (corners.size() == before) {
                corners.clear();
                break;
            }
        }
        model.corners = std::move(corners);
    }
    if (model.corners.empty())
        return false;
    const MdlMatrix34 m = MdlMatrixFromAxes(p->position, p->forward, p->up, p->scale);
    MathRect b = { INFINITY, INFINITY, -INFINITY, -INFINITY };
    for (const MathVec3 & q : model.corners) {
        const float x = m.m[0][0] * q.x + m.m[0][1] * q.y + m.m[0][2] * q.z + m.m[0][3];
        const float y = m.m[1][0] * q.x + m.m[1][1] * q.y + m.m[1][2] * q.z + m.m[1][3];
        b = { std::fmin(b.x0, x), std::fmin(b.y0, y), std::fmax(b.x1, x), std::fmax(b.y1, y) };
    }
    // fmin and fmax pass over NaN, so if x or y is NaN for all corners the starting infinities
    // remain and are caught here.
    if (!std::isfinite(b.x0) || !std::isfinite(b.y0) || !std::isfinite(b.x1) || !std::isfinite(b.y1))
        return false;
    p->bounds = b;
    return true;
}

// A placement larger than a quarter of the node's area stays in this node, even when the node has
// children. In a node of 100 by 40 the limit is 1000: one of 30 by 40 stays, one of 20 by 20 goes
// down. Without children the node splits when a sixth placement that small arrives, unless it is
// at the depth limit, where the list just grows.
void IStInsert (StNode * node, StBuildPlacement * p, unsigned axis) {
    const float area = Area(node->rect), own = Area(p->bounds);
    const bool split = node->children[0] || node->placements.size() >= SIGHT_LEAF_PLACEMENTS;
    if (split && !(area * 0.25f < own) && (node->children[0] || node->depth < SIGHT_MAX_DEPTH)) {
        if (!node->children[0])
            IStSplit(node, axis);
        IStPushDown(node, p, axis);
        return;
    }
    node->placements.push_back(p);
}

// Each model once, in the walk order of the nodes that list it: its solid
// count, a table of solid offsets, then each solid's flags, plane count
// and planes.
void IStWriteModels (const std::vector<StNode *> & order, TArray<uint8_t> * models) {
    for (StNode * node : order)
        for (StBuildPlacement * p : node->placements) {
            StModel & m = *p->model;
            // Several placements can share a model; an offset already set means that it is
            // written.
            if (m.byteOffset != 0xFFFFFFFF)
                continue;
            m.byteOffset = models->Count();
            Put(models, (uint32_t)m.solids.size());
            // Kept as an offset, not a pointer, because appending may move the array's storage.
            const unsigned table = models->Count();
            for (size_t i = 0; i < m.solids.size(); ++i)
                Put(models, (uint32_t)0);
            for (size_t i = 0; i < m.solids.size(); ++i) {
                const uint32_t at = models->Count();
                // Table entries count from the start of the blob. For a first model with two
                // solids the table lies at 4 and the first solid at 12; with 6 planes that one
                // takes 8 + 96 bytes, so the second begins at 116.
                std::memcpy(models->Ptr() + table + 4 * i, &at, 4);
                Put(models, m.solids[i].flags);
                Put(models, (uint32_t)m.solids[i].planes.size());
                for (const auto & plane : m.solids[i].planes)
                    Put(models, plane);
            }
        }
}

// Each placement once, in walk order: its model's offset, the inverted
// model-to-world rows and its key.
void IStWritePlacements (const std::vector<StNode *> & order, TArray<uint8_t> * placementBlob) {
    for (StNode * node : order)
        for (StBuildPlacement * p : node->placements) {
            // A placement listed in several nodes keeps the index from its first visit, and the
            // nodes refer to it by that index.
            if (p->index != 0xFFFFFFFF)
                continue;
            p->index = placementBlob->Count() / sizeof(StPlacement);
            const MdlMatrix34 m = MdlMatrixFromAxes(p->position, p->forward, p->up, p->scale);
            StPlacement out = { p->model->byteOffset, {}, p->key };
            std::memcpy(out.rows, m.m, sizeof(out.rows));
            // Queries carry the line from world to model space, so the inverse is stored.
            IStInvertAffine(out.rows);
            Put(placementBlob, out);
        }
}

// The nodes in walk order (the root at offset 0), then their child
// offsets.
void IStWriteNodes (const std::vector<StNode *> & order, TArray<uint8_t> * nodes) {
    for (StNode * node : order) {
        node->byteOffset = nodes->Count();
        // The child offsets are not known until all nodes are written, so zeros hold their place.
        // A leaf keeps them, and the walk reads 0 as no child.
        const StNodeRecord r = { { 0, 0 }, node->split, (uint32_t)node->placements.size() };
        Put(nodes, r);
        for (StBuildPlacement * p : node->placements)
            Put(nodes, p->index);
    }
    for (StNode * node : order) {
        if (!node->children[0])
            continue;
        const uint32_t children[2] = { node->children[0]->byteOffset, node->children[1]->byteOffset };
        // Relies on the children being the first field of StNodeRecord.
        std::memcpy(nodes->Ptr() + node->byteOffset, children, sizeof(children));
    }
}

// The tree keeps pointers into placements, so the vector must not be resized while the tree is in
// use, including one handed back through rootOut. If nothing can be placed, the root is still
// written as a single empty node.
void IStBuild (const MapRect & rect, std::vector<StBuildPlacement> & placements, TArray<uint8_t> * nodes, TArray<uint8_t> * placementBlob, TArray<uint8_t> * models, StNode * rootOut) {
    StNode local;
    StNode & root = rootOut ? *rootOut : local;
    root.rect = { rect.x0, rect.y0, rect.x1, rect.y1 };
    // The root splits in x, which fits the axis 0 that the insertion below and the query's walk
    // both start with.
    root.split = (rect.x0 + rect.x1) / 2;
    for (StBuildPlacement & p : placements)
        if (p.model && !p.model->solids.empty() && IStPlacementBounds(&p))
            IStInsert(&root, &p, 0);
    std::vector<StNode *> order;
    WalkOrder(&root, &order);
    IStWriteModels(order, models);
    IStWritePlacements(order, placementBlob);
    IStWriteNodes(order, nodes);
}

void IStLoadSolids (HFile file, StModel * model) {
    ASSERT(file);
    ASSERT(model);
    TArray<uint32_t> kinds, counts;
    TArray<ModelCollisionRecord> planes;
    (void)ModelReadCollisionPlanes(file, &kinds, &counts, &planes);
    ASSERT(kinds.Count() == counts.Count());
    unsigned next = 0;
    for (unsigned i = 0; i < kinds.Count(); ++i) {
        // The reader keeps each set's planes whole within the array.
        StSolid solid = { kinds[i] & 0xF, {} };
        solid.planes.resize(counts[i]);
        for (uint32_t k = 0; k < counts[i]; ++k)
            std::memcpy(solid.planes[k].data(), planes[next + k].bytes, sizeof(solid.planes[k]));
        // All sets share one plane array, so this moves on even if the solid is then dropped. With
        // counts 6 and 4 the second set's planes are 6 to 9.
        next += counts[i];
        // A plane not finite bounds nothing: the solid is dropped.
        bool finite = true;
        for (const auto & plane : solid.planes)
            for (float v : plane)
                finite = finite && std::isfinite(v);
        if (finite)
            model->solids.push_back(std::move(solid));
        else
            LogMsg(2, "Sight: a solid with planes not finite is dropped");
    }
}

// The placements hold plain pointers to models owned by byName. The models sit behind unique_ptr,
// so they stay put when the map grows, and byName lives until IStBuild is done.
void StBuild (Props * props, Zones * zones, const MapRect & rect, TArray<uint8_t> * nodes, TArray<uint8_t> * placementBlob, TArray<uint8_t> * models) {
    // Models by lower-cased file name, each read once.
    std::unordered_map<std::wstring, std::unique_ptr<StModel>> byName;
    std::vector<StBuildPlacement> placements;
    auto modelOf = [&] (const wchar_t name[]) -> StModel * {
        if (!name)
            return nullptr;
        std::wstring key = name;
        for (wchar_t & c : key)
            c = (wchar_t)std::towlower(c);
        std::unique_ptr<StModel> & model = byName[key];
        if (!model) {
            // Stored even if the file does not open: later placements then find a model without
            // solids, which IStBuild skips, and the open is not tried again.
            model = std::make_unique<StModel>();
            if (HFile file = ModelOpenCollisionFile(name, nullptr)) {
                IStLoadSolids(file, model.get());
                (void)FileClose(file);
            }
        }
        return model.get();
    };
    if (props) {
        TArray<PropPlacement> rows;
        PropsGetPlacements(props, &rows);
        for (const PropPlacement & row : rows) {
            if (row.flags & PROP_FLAG_NO_SIGHT)
                continue;
            StBuildPlacement p;
            p.model = modelOf(row.modelFile);
            p.position = row.position, p.forward = row.forward, p.up = row.up, p.scale = row.scale, p.key = row.key;
            placements.push_back(p);
        }
    }
    if (zones) {
        TArray<ZonePlacement> rows;
        ZonesGetPlacements(zones, 1, true, &rows);
        for (const ZonePlacement & row : rows) {
            // Zone placements keep the default forward and SIGHT_NO_KEY, so SightSetState cannot
            // reach them.
            StBuildPlacement p;
            p.model = modelOf(row.modelFile);
            p.position = row.position, p.up = row.up, p.scale = row.scale;
            placements.push_back(p);
        }
    }
    IStBuild(rect, placements, nodes, placementBlob, models);
}

// On a corrupt chunk it returns false before anything is appended to out. The build does not use
// the progress argument.
bool SightDataBloat (const MapRect & rect, unsigned bytes, const void * data, Props * props, Zones * zones, MsProgress *, TArray<uint8_t> * out) {
    ASSERT(data || !bytes);
    ASSERT(out);
    const uint8_t * at = static_cast<const uint8_t *>(data);
    const uint8_t * end = at + bytes;
    uint32_t header[2] = {};
    if (bytes < sizeof(header)) {
        LogMsg(2, "Sight: corrupt chunk");
        return false;
    }
    std::memcpy(header, at, sizeof(header));
    at += sizeof(header);
    if (header[0] != SIGHT_SIGNATURE || header[1] != SIGHT_VERSION || !MsChunkRead(STAGE_STRIPPED, &at, end, 255, nullptr)) {
        LogMsg(2, "Sight: corrupt chunk");
        return false;
    }
    TArray<uint8_t> nodes, placements, models;
    StBuild(props, zones, rect, &nodes, &placements, &models);
    Put(out, header);
    // SightDataImport reads the records in this same order, so the two must change together.
    PutRecord(0, nodes, out);
    PutRecord(1, placements, out);
    PutRecord(2, models, out);
    MsChunkWriteBegin(STAGE_BLOATED, 255, 0, nullptr, out);
    return true;
}
