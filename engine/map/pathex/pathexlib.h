// The interface of the outside path-finding library Pathex.dll as the
// bridge calls it: an entry point (export ordinal 1) that takes an error
// handler and gives the root; the root makes footprint shapes and loads
// meshes; a mesh answers positions, heights, collisions and shortest
// paths. Mesh coordinates are integers.
#pragma once

#include <cstdint>

namespace IPathex {

struct Position {
    int32_t x;
    int32_t y;
    // -1 when the position is off the mesh.
    int32_t cell;
};

class CErrorHandler {
public:
    virtual ~CErrorHandler() = default;
    // An error of the library: two texts and a value the handler ignores;
    // answers 0.
    virtual int OnError (const char where[], const char what[], void * value) = 0;
};

class CShape {
public:
    virtual ~CShape() = default;
};

class CCollision {
public:
    // The blocking edge's two end points: x0, y0, x1, y1.
    virtual void GetEdge (int32_t edge[4]) = 0;
    // Frees the object (flag 1).
    virtual void Release (int flag) = 0;

protected:
    virtual ~CCollision() = default;
};

class CPath {
public:
    virtual unsigned Size () = 0;
    virtual const Position * Positions () = 0;
    virtual void Release (int flag) = 0;

protected:
    virtual ~CPath() = default;
};

class CMesh {
public:
    virtual void PrepareFirst (CShape * shape, const void * options) = 0;
    virtual void PrepareSecond (CShape * shape, const void * options) = 0;
    // The position of {x, y, z}.
    virtual Position PositionFor (const int32_t point[3]) = 0;
    virtual float HeightAt (const Position & position) = 0;
    // Null when the line from `from` to (x, y) is free, else the first
    // collision; cell receives the cell reached.
    virtual CCollision * FirstCollision (CShape * shape, void * context, const Position & from, int32_t x, int32_t y, int32_t * cell) = 0;
    // Null when there is no path.
    virtual CPath * FindShortestPath (CShape * shape, void * context, const Position & from, const Position & to) = 0;

protected:
    virtual ~CMesh() = default;
};

class CRoot {
public:
    virtual CShape * CreateShape (unsigned vertexCount, const int32_t vertices[]) = 0;
    // Null when the mesh does not load.
    virtual CMesh * LoadMesh (const char format[], const void * data, unsigned bytes, const void * options) = 0;
    // Frees the loaded mesh.
    virtual void Discard () = 0;

protected:
    virtual ~CRoot() = default;
};

using FEntry = CRoot * (*)(CErrorHandler * handler);

} // namespace IPathex
