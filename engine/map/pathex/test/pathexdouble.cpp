// A stand-in Pathex.dll for the bridge's tests: a mesh over the square
// [-1000, 1000] x [-1000, 1000] split by a wall along x = 500; height
// x + 2y; a shortest path runs through the origin and none reaches past
// x = 900. Chunks that load begin with "PEX1"; any other reports an error.
#include "engine/map/pathex/pathexlib.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace IPathex;

class CDoubleShape final : public CShape {};

class CDoubleCollision final : public CCollision {
public:
    void GetEdge (int32_t edge[4]) override {
        edge[0] = 500;
        edge[1] = -1000;
        edge[2] = 500;
        edge[3] = 1000;
    }
    void Release (int) override { delete this; }
};

class CDoublePath final : public CPath {
public:
    std::vector<Position> m_positions;
    unsigned Size () override { return (unsigned)m_positions.size(); }
    const Position * Positions () override { return m_positions.data(); }
    void Release (int) override { delete this; }
};

class CDoubleMesh final : public CMesh {
public:
    void PrepareFirst (CShape *, const void *) override {}
    void PrepareSecond (CShape *, const void *) override {}
    Position PositionFor (const int32_t point[3]) override {
        bool inside = std::abs(point[0]) <= 1000 && std::abs(point[1]) <= 1000 && point[2] == 50000;
        return { point[0], point[1], inside ? 0 : -1 };
    }
    float HeightAt (const Position & position) override { return (float)(position.x + 2 * position.y); }
    CCollision * FirstCollision (CShape *, void *, const Position & from, int32_t x, int32_t, int32_t * cell) override {
        *cell = 0;
        if ((from.x < 500) != (x < 500))
            return new CDoubleCollision;
        return nullptr;
    }
    CPath * FindShortestPath (CShape *, void *, const Position & from, const Position & to) override {
        if (to.x > 900)
            return nullptr;
        CDoublePath * path = new CDoublePath;
        path->m_positions = { from, { 0, 0, 0 }, to };
        return path;
    }
    ~CDoubleMesh() override = default;
};

class CDoubleRoot final : public CRoot {
public:
    CErrorHandler * m_handler;
    CDoubleMesh * m_mesh = nullptr;
    CDoubleShape m_shape;

    explicit CDoubleRoot(CErrorHandler * handler)
        : m_handler(handler) {}
    ~CDoubleRoot() override { delete m_mesh; }
    CShape * CreateShape (unsigned count, const int32_t[]) override { return count == 6 ? &m_shape : nullptr; }
    CMesh * LoadMesh (const char format[], const void * data, unsigned bytes, const void *) override {
        if (strcmp(format, "tok") || bytes < 4 || memcmp(data, "PEX1", 4)) {
            m_handler->OnError("LoadMesh", "not a mesh", nullptr);
            return nullptr;
        }
        delete m_mesh;
        m_mesh = new CDoubleMesh;
        return m_mesh;
    }
    void Discard () override {
        delete m_mesh;
        m_mesh = nullptr;
    }
};

// Each entry call gets a root of its own, as every map's bridge keeps one
// while another map may still hold its own; they go when the library
// unloads.
std::vector<std::unique_ptr<CDoubleRoot>> s_roots;

} // namespace

// The exports and their ordinals are the .def file's.
extern "C" CRoot * PathexEntry (CErrorHandler * handler) {
    s_roots.push_back(std::make_unique<CDoubleRoot>(handler));
    return s_roots.back().get();
}

extern "C" int PathexOther () {
    return 0;
}
