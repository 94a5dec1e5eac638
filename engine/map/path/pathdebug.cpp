// The path map overlay: the walls of the ground path map as vertical
// quads around the ground and the obstacles as cylinders.
#include "engine/map/path/pathlocal.h"

#include "engine/gr/grbuild.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"

#include "base/rtl/handle.h"

#include <algorithm>

// Turns the trapezoids of the ground map into wall segments, raises each segment to a quad, adds a
// cylinder for each obstacle circle and stores the result as one model in the path state. That
// model handle is also the on/off state: PathToggleDebugDraw tests it, PathSetDebugDraw builds,
// recolours or closes it, and PathAddDebugModel adds it to a model list. The geometry is read only
// when the model is built.
static constexpr unsigned DEBUG_MAX_INDICES = 60000;

// Appends to lines without clearing it, so a caller that reuses a vector clears it first.
void PathDebugCollectLines (const PathMap & map, std::vector<PathDebugLine> * lines) {
    auto add = [&] (float x0, float y0, float x1, float y1) { lines->push_back({ { x0, y0 }, { x1, y1 } }); };
    for (const PathTrapezoid & t : map.trapezoids) {
        const bool leftPortal = t.portalLeft != PATH_NO_PORTAL;
        const bool rightPortal = t.portalRight != PATH_NO_PORTAL;
        // A trapezoid of no height whose corners coincide has a side of no length, which would
        // only give an empty quad.
        const bool leftPoint = t.topLeft == t.bottomLeft && t.topY == t.bottomY;
        const bool rightPoint = t.topRight == t.bottomRight && t.topY == t.bottomY;
        if (!leftPortal && !leftPoint)
            add(t.topLeft, t.topY, t.bottomLeft, t.bottomY);
        if (!rightPortal && !rightPoint)
            add(t.topRight, t.topY, t.bottomRight, t.bottomY);
        const bool topWide = t.topRight > t.topLeft;
        const bool bottomWide = t.bottomRight > t.bottomLeft;
        if (!t.above[0]) {
            if (topWide)
                add(t.topLeft, t.topY, t.topRight, t.topY);
            else if (leftPortal && rightPortal && bottomWide)
                add(t.bottomLeft, t.bottomY, t.bottomRight, t.bottomY);
        } else {
            // The stretches of the top edge the neighbours above leave open.
            float x = t.topLeft;
            // x is the right end of what is covered so far, which needs above[0] to lie left of
            // above[1]. With a top edge from 0 to 100 and one neighbour from 0 to 40, the loop
            // adds nothing and leaves x at 40; the segment 40 to 100 follows after it.
            for (const PathTrapezoid * n : t.above) {
                if (!n)
                    continue;
                if (n->bottomLeft > x)
                    add(x, t.topY, std::min(n->bottomLeft, t.topRight), t.topY);
                x = std::max(x, n->bottomRight);
            }
            if (x < t.topRight)
                add(x, t.topY, t.topRight, t.topY);
        }
        if (!t.below[0]) {
            if (bottomWide)
                add(t.bottomLeft, t.bottomY, t.bottomRight, t.bottomY);
            else if (leftPortal && rightPortal && topWide)
                add(t.topLeft, t.topY, t.topRight, t.topY);
        }
    }
}

namespace {

struct Vertex {
    float x;
    float y;
    float z;
};

// Leaves the handle null, so a second call does nothing and debugModel reads as off.
void Close (HGrModel * model) {
    if (*model)
        HandleClose(*model);
    *model = nullptr;
}

} // namespace

void PathSetDebugDraw (PathState * state, bool on, uint32_t color) {
    if (!on) {
        Close(&state->debugModel);
        return;
    }
    const PathStaticData & data = *state->staticData;
    // Returns before the material exists, so there is nothing to release.
    if (data.map.empty())
        return;
    HGrMaterial material = GrMaterialCreateSolid(&color);
    if (state->debugModel) {
        GrModelSetMaterialAll(state->debugModel, material);
        if (material)
            HandleClose(material);
        return;
    }
    std::vector<PathDebugLine> lines;
    PathDebugCollectLines(data.map[0], &lines);
    std::vector<HGrGeoset> geosets;
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    auto flush = [&] () {
        if (indices.empty())
            return;
        if (HGrGeoset geoset = GrGeosetCreate((unsigned)vertices.size(), GR_FVF_POSITION, vertices.data(), (unsigned)indices.size(), indices.data(), 0))
            geosets.push_back(geoset);
        // Cleared even when no geoset came back, so the next quad's indices start again at 0.
        vertices.clear();
        indices.clear();
    };
    for (const PathDebugLine & line : lines) {
        // 60000 indices are 10000 quads with 40000 vertices, so the vertex numbers fit in 16 bits.
        if (indices.size() + 6 > DEBUG_MAX_INDICES)
            flush();
        // Altitudes grow downward: the top is 100 less than the ground.
        const float a0 = PathMapGetAltitude({ line.a.x, line.a.y, 0, 0 }, 10);
        const float a1 = PathMapGetAltitude({ line.b.x, line.b.y, 0, 0 }, 10);
        const uint16_t base = (uint16_t)vertices.size();
        vertices.push_back({ line.a.x, line.a.y, a0 - 100 });
        vertices.push_back({ line.a.x, line.a.y, a0 + 100 });
        vertices.push_back({ line.b.x, line.b.y, a1 + 100 });
        vertices.push_back({ line.b.x, line.b.y, a1 - 100 });
        for (uint16_t i : { 0, 1, 2, 0, 2, 3 })
            indices.push_back((uint16_t)(base + i));
    }
    flush();
    for (const PathCircle & c : data.grid.circles) {
        const float a = PathMapGetAltitude({ c.x, c.y, 0, 0 }, 10);
        if (HGrGeoset geoset = GrGeosetCreateCylinder({ c.x, c.y }, c.radius, { a + 100, a }, 16))
            geosets.push_back(geoset);
    }
    // Without a geoset or a material debugModel stays null, and the next toggle tries to build
    // again.
    if (!geosets.empty() && material) {
        std::vector<HGrMaterial> materials(geosets.size(), material);
        state->debugModel = GrModelCreate((unsigned)geosets.size(), geosets.data(), materials.data(), nullptr, nullptr);
        if (state->debugModel) {
            // The vertices are already in map coordinates, so the model is given the identity;
            // push and pop keep the caller's world transform.
            GrTransformPush(GR_TRANSFORM_WORLD);
            GrTransformIdentity(GR_TRANSFORM_WORLD);
            GrModelSetTransform(state->debugModel, 0);
            GrTransformPop(GR_TRANSFORM_WORLD);
        }
    }
    // The function's own handles are closed whether or not a model was made.
    for (HGrGeoset geoset : geosets)
        HandleClose(geoset);
    if (material)
        HandleClose(material);
}

void PathToggleDebugDraw (PathState * state, uint32_t color) {
    PathSetDebugDraw(state, state->debugModel == nullptr, color);
}

void PathAddDebugModel (PathState * state, TArray<HGrModel> * models) {
    if (state->debugModel)
        models->ArrayAdd(state->debugModel);
}
