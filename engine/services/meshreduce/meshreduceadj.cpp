// Welding and face adjacency.
#include "engine/services/meshreduce/meshreduce.h"

#include "base/rtl/err.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace {

// Welds vertices that lie within a tolerance of each other into groups, then finds the
// neighbouring face across each triangle edge, once by welded group and once by raw vertex index.
// Welding runs first and leaves a group number per vertex in ShareState, from which the group edge
// keys are made. Both adjacency results come from sorted tables of directed edges, searched for
// the reversed edge. Last, the groups of two or more vertices are written out as counted runs.
constexpr uint32_t SHARE_NONE = UINT32_MAX;

struct ShareGroup {
    uint32_t key;
    MathVec3 position;
    // Members as a chain through ShareState::nextMember, the most recently
    // welded first.
    uint32_t firstMember;
    uint32_t memberCount;
    // The next group of the same cell, in the order they were made.
    uint32_t nextInCell;
};

// Keeping the last group lets a new one be appended without a walk, so a search meets older groups
// first.
struct ShareCellList {
    uint32_t first;
    uint32_t last;
};

struct ShareState {
    float toleranceSq;
    float cellSize;
    // Groups in the order they were made.
    std::vector<ShareGroup> groups;
    std::unordered_map<uint32_t, ShareCellList> cells;
    std::vector<uint32_t> nextMember;
    // The group of each vertex.
    std::vector<uint32_t> indexMap;
};

MathVec3 VertexPosition (const void * vertices, unsigned vertexSize, unsigned index) {
    MathVec3 p;
    // Copied bytewise, so the vertex data needs no particular alignment; the position must be the
    // first thing in a vertex.
    MemCopy(&p, (const uint8_t *)vertices + (size_t)index * vertexSize, sizeof(p));
    return p;
}

// The cell of a position, or false when it has none (a sum that is not
// finite or lies past the 64-bit range).
bool ShareCell (const ShareState & s, const MathVec3 & p, uint32_t * cell) {
    float c = (p.x + p.y + p.z) / s.cellSize;
    // The bound lies just under 2^63, which keeps the cast to int64_t defined. Negative cells then
    // wrap: -1 becomes 0xFFFFFFFF, which is also what probing one below cell 0 gives.
    if (!std::isfinite(c) || std::fabs(c) >= 9.2e18)
        return false;
    *cell = (uint32_t)(uint64_t)(int64_t)c;
    return true;
}

// Expects s->groups and s->cells to be empty. A group keeps the position of its first vertex, so
// the result depends on vertex order: with tolerance 1 and x at 0, 0.9 and 1.8, the second joins
// the first, but the third starts a new group.
void MeshReduceShareVertices (ShareState * s, unsigned vertexSize, unsigned vertexCount, const void * vertices, float tolerance) {
    s->toleranceSq = tolerance * tolerance;
    // Points within the tolerance differ in x + y + z by at most sqrt(3) * tolerance, about 0.17
    // of a cell, so looking one cell to either side is enough. A tolerance of 0 leaves no vertex
    // with a cell, and each gets its own group.
    s->cellSize = 10 * tolerance;
    s->indexMap.assign(vertexCount, 0);
    s->nextMember.assign(vertexCount, SHARE_NONE);
    s->groups.reserve(vertexCount);
    s->cells.reserve(vertexCount);
    for (unsigned v = 0; v < vertexCount; ++v) {
        MathVec3 p = VertexPosition(vertices, vertexSize, v);
        uint32_t cell = 0;
        bool hasCell = ShareCell(*s, p, &cell);
        uint32_t found = UINT32_MAX;
        for (int probe = -1; hasCell && probe <= 1 && found == UINT32_MAX; ++probe) {
            auto it = s->cells.find(cell + (uint32_t)probe);
            if (it == s->cells.end())
                continue;
            for (uint32_t g = it->second.first; g != SHARE_NONE; g = s->groups[g].nextInCell) {
                MathVec3 d = MathSub3(p, s->groups[g].position);
                // Also rejects groups from distant cells that share the same low 32 bits.
                if (MathDot3(d, d) <= s->toleranceSq) {
                    found = g;
                    break;
                }
            }
        }
        if (found == UINT32_MAX) {
            found = (uint32_t)s->groups.size();
            // Without a cell the group is not entered in the cell map, so no later vertex can join
            // it.
            s->groups.push_back({ cell, p, SHARE_NONE, 0, SHARE_NONE });
            if (hasCell) {
                auto inserted = s->cells.emplace(cell, ShareCellList{ found, found });
                if (!inserted.second) {
                    s->groups[inserted.first->second.last].nextInCell = found;
                    inserted.first->second.last = found;
                }
            }
        }
        ShareGroup & group = s->groups[found];
        s->nextMember[v] = group.firstMember;
        group.firstMember = v;
        ++group.memberCount;
        s->indexMap[v] = found;
    }
}

uint64_t GroupEdgeKey (uint32_t from, uint32_t to) {
    return (uint64_t)from << 32 | to;
}

uint64_t IndexEdgeKey (uint16_t from, uint16_t to) {
    return (uint64_t)from << 16 | to;
}

// The directed edges of the faces, sorted by key and then by their place
// (3k + j), so that the first face of a key leads its run.
struct EdgeEntry {
    uint64_t key;
    uint32_t place;
};

class CEdgeTable {
public:
    // Replaces any earlier contents; must run before the queries, which rely on the sorted order.
    template <class FKey>
    void Build (unsigned indexCount, FKey key) {
        m_entries.resize(indexCount);
        for (unsigned i = 0; i < indexCount; ++i)
            m_entries[i] = { key(i), i };
        std::sort(m_entries.begin(), m_entries.end(), [] (const EdgeEntry & a, const EdgeEntry & b) { return a.key != b.key ? a.key < b.key : a.place < b.place; });
    }
    // Whether a key occurs more than once.
    bool HasDuplicates () const {
        for (size_t i = 1; i < m_entries.size(); ++i) {
            if (m_entries[i].key == m_entries[i - 1].key)
                return true;
        }
        return false;
    }
    // The first face holding the key, or -1.
    int32_t Find (uint64_t key) const {
        auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key, [] (const EdgeEntry & e, uint64_t k) { return e.key < k; });
        // Three places belong to a face: place 7 is edge 1 of face 2.
        return it != m_entries.end() && it->key == key ? (int32_t)(it->place / 3) : -1;
    }

private:
    std::vector<EdgeEntry> m_entries;
};

// The edge j of face k runs from corner j to corner j + 1.
unsigned EdgeEnd (unsigned place) {
    // Wraps within the face: place 4 gives 5, and place 5 gives 3.
    return place - place % 3 + (place % 3 + 1) % 3;
}

// Faces wound the same way run along a common edge in opposite directions, so the neighbour across
// a to b is the face holding b to a. If both ends are in one group the two keys are equal, and the
// face found may be the face itself.
void MeshReduceLinkSharedEdges (const ShareState & s, const CEdgeTable & groupEdges, unsigned indexCount, const uint16_t indices[], TArray<int32_t> * adjacency) {
    int32_t * currAdj = adjacency->Ptr();
    int32_t * termAdj = adjacency->Term();
    for (unsigned i = 0; i < indexCount; ++i) {
        uint32_t a = s.indexMap[indices[i]];
        uint32_t b = s.indexMap[indices[EdgeEnd(i)]];
        ASSERT(currAdj < termAdj);
        *currAdj++ = groupEdges.Find(GroupEdgeKey(b, a));
    }
}

// Stricter than the group version: where two faces meet at coinciding vertices with different
// indices, the result here is -1.
void MeshReduceLinkIndexEdges (const CEdgeTable & indexEdges, unsigned indexCount, const uint16_t indices[], TArray<int32_t> * adjacency) {
    int32_t * currAdj = adjacency->Ptr();
    int32_t * termAdj = adjacency->Term();
    for (unsigned i = 0; i < indexCount; ++i) {
        ASSERT(currAdj < termAdj);
        *currAdj++ = indexEdges.Find(IndexEdgeKey(indices[EdgeEnd(i)], indices[i]));
    }
}

} // namespace

int MeshReduceBuildAdjacency (unsigned vertexSize, unsigned vertexCount, const void * vertices, unsigned indexCount, const uint16_t indices[], float tolerance, MeshReduceAdjacency * result) {
    ASSERT(vertexSize >= sizeof(MathVec3));
    ASSERT(indexCount % 3 == 0);
    ASSERT(vertexCount && vertices);
    ASSERT(indexCount && indices);
    ASSERT(result);
    ASSERT(vertexCount <= MESHREDUCE_VERTICES_MAX);
    for (unsigned i = 0; i < indexCount; ++i)
        ASSERT(indices[i] < vertexCount);

    ShareState s;
    MeshReduceShareVertices(&s, vertexSize, vertexCount, vertices, tolerance);

    CEdgeTable groupEdges, indexEdges;
    // Reads indexMap, so welding must be complete by now.
    groupEdges.Build(indexCount, [&] (unsigned i) { return GroupEdgeKey(s.indexMap[indices[i]], s.indexMap[indices[EdgeEnd(i)]]); });
    indexEdges.Build(indexCount, [&] (unsigned i) { return IndexEdgeKey(indices[i], indices[EdgeEnd(i)]); });
    // Set when two faces run along a welded edge in the same direction, or when all corners of a
    // face fall in one group. The adjacency is still filled in, with the lowest-numbered face
    // winning.
    int duplicate = groupEdges.HasDuplicates() ? 1 : 0;

    result->sharedAdjacency.ArraySetCount(indexCount);
    result->indexAdjacency.ArraySetCount(indexCount);
    MeshReduceLinkSharedEdges(s, groupEdges, indexCount, indices, &result->sharedAdjacency);
    MeshReduceLinkIndexEdges(indexEdges, indexCount, indices, &result->indexAdjacency);

    result->sharedGroups.ArraySetCount(0);
    for (const ShareGroup & group : s.groups) {
        if (group.memberCount < 2)
            continue;
        // Reserves the slot for the count ahead of the members, and keeps an index because adding
        // may move the storage. Vertices 2, 5 and 7 in one group come out as 3, 7, 5, 2.
        unsigned countAt = result->sharedGroups.ArrayAdd(0);
        for (uint32_t member = group.firstMember; member != SHARE_NONE; member = s.nextMember[member])
            result->sharedGroups.ArrayAdd((uint16_t)member);
        result->sharedGroups[countAt] = (uint16_t)group.memberCount;
    }
    return duplicate;
}
