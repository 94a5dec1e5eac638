// The bridge to Pathex.dll: loads the library from the program's own
// folder or the system's (never the current folder or the search path),
// and answers the map's height, path and walk queries from its mesh.
#include "engine/map/pathex/pathex.h"
#include "engine/map/pathex/pathexlib.h"

#include "base/rtl/log.h"

#include <windows.h>

#include <cmath>

namespace {

// Lives as long as the bridge: PeCreate hands it to the entry point before there is a root, and
// PeDestroy deletes it only after the last call into the root.
class CLogHandler final : public IPathex::CErrorHandler {
public:
    // Either text may be null and is then logged as empty. The answer is always 0, as the
    // interface asks.
    int OnError (const char where[], const char what[], void *) override {
        // In a wide format %S takes a narrow text.
        LogMsg(2, L"Path error (%S): %S", where ? where : "", what ? what : "");
        return 0;
    }
};

// The agent's footprint: a hexagon.
const int32_t FOOTPRINT[12] = { 0, 10, 10, 3, 10, -3, 0, -10, -10, -3, -10, 3 };
// The z given with every point. The test library puts a point with any other z off its mesh.
constexpr int32_t POSITION_Z = 50000;

} // namespace

// The bridge has three states: no library (all fields null), a library without a mesh, and a
// loaded mesh. A non-null mesh implies a non-null root. The object owns the handler and the
// module; the mesh is the root's and goes with Discard.
struct PeObject {
    IPathex::CRoot * root = nullptr;
    IPathex::CMesh * mesh = nullptr;
    IPathex::CShape * shape = nullptr;
    CLogHandler * handler = nullptr;
    HMODULE module = nullptr;
    IPathex::FEntry entry = nullptr;
};

// Never gives null: without a usable library the object comes back empty, and PeIsLoaded answers
// false for it.
PeObject * PeCreate () {
    PeObject * object = new PeObject;
    // The default directories also take in folders added with AddDllDirectory, which is how the
    // tests bring in their own library.
    object->module = LoadLibraryExW(L"Pathex.dll", nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (!object->module)
        return object;
    // MAKEINTRESOURCEA(1) asks for the export by its ordinal, so the exported name does not
    // matter.
    object->entry = (IPathex::FEntry)(void *)GetProcAddress(object->module, MAKEINTRESOURCEA(1));
    if (!object->entry) {
        FreeLibrary(object->module);
        // Cleared so that PeDestroy does not free the module a second time.
        object->module = nullptr;
        return object;
    }
    object->handler = new CLogHandler;
    object->root = object->entry(object->handler);
    if (object->root)
        object->shape = object->root->CreateShape(6, FOOTPRINT);
    return object;
}

// Loads the chunk's mesh in place of any loaded one.
static bool PeLoadMesh (PeObject * object, unsigned bytes, const void * data) {
    if (object->mesh) {
        object->root->Discard();
        object->mesh = nullptr;
    }
    // True with no mesh loaded: an empty chunk or an absent library is no failure, so
    // PeCreateFromData still returns a bridge.
    if (!bytes || !object->root)
        return true;
    if (!data)
        return false;
    object->mesh = object->root->LoadMesh("tok", data, bytes, nullptr);
    if (!object->mesh)
        return false;
    // Both preparations run with the footprint before the mesh answers its first query.
    object->mesh->PrepareFirst(object->shape, nullptr);
    object->mesh->PrepareSecond(object->shape, nullptr);
    return true;
}

// Null means only that a chunk was given to a working library and did not load, or that bytes came
// without data.
PeObject * PeCreateFromData (unsigned bytes, const void * data) {
    PeObject * object = PeCreate();
    if (!PeLoadMesh(object, bytes, data)) {
        PeDestroy(object);
        return nullptr;
    }
    return object;
}

// Discard runs code of the library, so it must come before FreeLibrary, and before the handler
// goes, which the library may still report to.
void PeDestroy (PeObject * object) {
    if (!object)
        return;
    if (object->root)
        object->root->Discard();
    delete object->handler;
    if (object->module)
        FreeLibrary(object->module);
    delete object;
}

bool PeIsLoaded (const PeObject * object) {
    return object && object->mesh;
}

// MathRound holds for |value| <= 0x1FFFFF: points past it are off the mesh.
static bool PeRound (float value, int32_t * out) {
    // Written as a negation so that NaN is refused along with infinity and values such as 3e6.
    if (!(std::fabs(value) <= (float)0x1FFFFF))
        return false;
    *out = MathRound(value);
    return true;
}

// Needs a loaded mesh; the callers test PeIsLoaded first.
static bool PePosition (PeObject * object, float x, float y, IPathex::Position * position) {
    int32_t point[3] = { 0, 0, POSITION_Z };
    if (!PeRound(x, &point[0]) || !PeRound(y, &point[1]))
        return false;
    *position = object->mesh->PositionFor(point);
    return position->cell != -1;
}

// The library's height has the opposite sign to the map's altitude: in the test mesh (6, -7) has
// height 6 - 14 = -8, answered as 8. On failure the altitude is 0.
bool PeQueryHeight (PeObject * object, const MathVec2 & point, float * altitude) {
    *altitude = 0;
    IPathex::Position position;
    if (!PeIsLoaded(object) || !PePosition(object, point.x, point.y, &position))
        return false;
    *altitude = -object->mesh->HeightAt(position);
    return true;
}

void PeFindPath (PeObject * object, const AgentPoint & from, const AgentPoint & to, unsigned maxCount, unsigned * count, AgentPoint points[]) {
    *count = 0;
    IPathex::Position a;
    IPathex::Position b;
    if (!PeIsLoaded(object) || !PePosition(object, from.x, from.y, &a) || !PePosition(object, to.x, to.y, &b))
        return;
    IPathex::CPath * path = object->mesh->FindShortestPath(object->shape, nullptr, a, b);
    if (!path)
        return;
    unsigned size = path->Size();
    const IPathex::Position * positions = path->Positions();
    // A path longer than the array loses its far end: three positions with room for two give the
    // start and the middle one.
    unsigned n = size < maxCount ? size : maxCount;
    for (unsigned i = 0; positions && i < n; ++i)
        points[(*count)++] = { (float)positions[i].x, (float)positions[i].y, 0, 0 };
    // The positions belong to the path, so they are copied out before this frees it.
    path->Release(1);
}

namespace {

// Moves a point that lies on the wrong side of edge d by one unit.
void Nudge (int32_t * x, int32_t * y, int32_t ex, int32_t ey, double dx, double dy) {
    // Compares the two halves of a cross product with the edge; a point exactly on the line, or an
    // edge of no length, moves nothing.
    if ((*x - ex) * dy > (*y - ey) * dx) {
        // The step goes along the axis that crosses the edge more directly. Edge differences are
        // whole numbers and dy is not 0 in this branch, so dy < 1 means dy is negative.
        if (std::fabs(dx) < std::fabs(dy))
            *x += dy < 1 ? 1 : -1;
        else
            *y += dx < 0 ? -1 : 1;
    }
}

} // namespace

// Gives the points reached after the start, at most two: the free target, or a contact followed by
// the end of the slide or a second contact. When a later step fails, the points already added
// stand.
void PeWalk (PeObject * object, const AgentPoint & start, const MathVec2 & movement, bool stopAtContact, unsigned maxCount, unsigned * count, AgentPoint points[]) {
    *count = 0;
    IPathex::Position position;
    if (!PeIsLoaded(object) || !PePosition(object, start.x, start.y, &position))
        return;
    auto append = [&] (int32_t x, int32_t y) {
        if (*count < maxCount)
            points[(*count)++] = { (float)x, (float)y, 0, 0 };
    };
    double vx = movement.x;
    double vy = movement.y;
    for (unsigned pass = 0; pass < 2; ++pass) {
        int32_t tx;
        int32_t ty;
        if (!PeRound((float)(position.x + vx), &tx) || !PeRound((float)(position.y + vy), &ty))
            return;
        int32_t cell;
        IPathex::CCollision * collision = object->mesh->FirstCollision(object->shape, nullptr, position, tx, ty, &cell);
        if (!collision) {
            append(tx, ty);
            return;
        }
        int32_t e[4];
        // The edge is copied out first because Release frees the collision.
        collision->GetEdge(e);
        collision->Release(1);
        double dx = (double)e[2] - e[0];
        double dy = (double)e[3] - e[1];
        double mx = (double)tx - position.x;
        double my = (double)ty - position.y;
        // Zero when the move runs parallel to the edge; the contact is then the present position.
        double h = dx * my - dy * mx;
        int32_t cx = position.x;
        int32_t cy = position.y;
        if (h != 0) {
            // The fraction along the edge where the move crosses it. From (400, 0) by (200, 100)
            // against the edge (500, -1000) to (500, 1000): h = -400000, s = -210000 / -400000 =
            // 0.525, so the contact is (500, 50).
            double s = (mx * (e[1] - position.y) - my * (e[0] - position.x)) / h;
            cx = (int32_t)(e[0] + dx * s);
            cy = (int32_t)(e[1] + dy * s);
            // The casts above cut off fractions, which can leave the contact across the edge.
            Nudge(&cx, &cy, e[0], e[1], dx, dy);
        }
        append(cx, cy);
        if (stopAtContact)
            return;
        IPathex::Position contact;
        if (!PePosition(object, (float)cx, (float)cy, &contact))
            return;
        double len = dx * dx + dy * dy;
        // An edge of no length has no direction to slide in and would divide by zero below.
        if (len == 0)
            return;
        // Projects the whole movement onto the edge. In the example above, 200000 / 4000000 = 0.05
        // gives a slide of (0, 100), so the second pass aims at (500, 150).
        double along = (dx * vx + dy * vy) / len;
        vx = dx * along;
        vy = dy * along;
        int32_t endX = (int32_t)std::lround(cx + vx);
        int32_t endY = (int32_t)std::lround(cy + vy);
        int32_t nudgedX = endX;
        int32_t nudgedY = endY;
        Nudge(&nudgedX, &nudgedY, e[0], e[1], dx, dy);
        // The next target is built from vx and vy, so the nudge of the slide's end has to be
        // carried into them.
        vx += nudgedX - endX;
        vy += nudgedY - endY;
        position = contact;
    }
}
