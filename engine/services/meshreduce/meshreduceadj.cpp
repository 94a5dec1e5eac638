// Welding and face adjacency.
#include "engine/services/meshreduce/meshreduce.h"

#include "base/rtl/err.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"

#include <cmath>
#include <unordered_map>
#include <vector>

namespace {

struct ShareGroup {
    uint32_t key;
    MathVec3 position;
    // Members, the most recently welded first.
    std::vector<uint16_t> members;
};

struct ShareState {
    float toleranceSq;
    float cellSize;
    // Groups in the order they were made; the cells hold their indices in
    // the same order.
    std::vector<ShareGroup> groups;
    std::unordered_map<uint32_t, std::vector<uint32_t>> cells;
    // The group of each vertex.
    std::vector<uint32_t> indexMap;
};

MathVec3 VertexPosition (const void * vertices, unsigned vertexSize, unsigned index) {
    MathVec3 p;
    MemCopy(&p, (const uint8_t *)vertices + (size_t)index * vertexSize, sizeof(p));
    return p;
}

// The cell of a position, or false when it has none (a sum that is not
// finite or lies past the 64-bit range).
bool ShareCell (const ShareState & s, const MathVec3 & p, uint32_t * cell) {
    float c = (p.x + p.y + p.z) / s.cellSize;
    if (!std::isfinite(c) || std::fabs(c) >= 9.2e18)
        return false;
    *cell = (uint32_t)(uint64_t)(int64_t)c;
    return true;
}

void MeshReduceShareVertices (ShareState * s, unsigned vertexSize, unsigned vertexCount, const void * vertices, float tolerance) {
    s->toleranceSq = tolerance * tolerance;
    s->cellSize = 10 * tolerance;
    s->indexMap.assign(vertexCount, 0);
    for (unsigned v = 0; v < vertexCount; ++v) {
        MathVec3 p = VertexPosition(vertices, vertexSize, v);
        uint32_t cell = 0;
        bool hasCell = ShareCell(*s, p, &cell);
        uint32_t found = UINT32_MAX;
        for (int probe = -1; hasCell && probe <= 1 && found == UINT32_MAX; ++probe) {
            auto it = s->cells.find(cell + (uint32_t)probe);
            if (it == s->cells.end())
                continue;
            for (uint32_t g : it->second) {
                MathVec3 d = MathSub3(p, s->groups[g].position);
                if (MathDot3(d, d) <= s->toleranceSq) {
                    found = g;
                    break;
                }
            }
        }
        if (found == UINT32_MAX) {
            found = (uint32_t)s->groups.size();
            s->groups.push_back({ cell, p, {} });
            if (hasCell)
                s->cells[cell].push_back(found);
        }
        std::vector<uint16_t> & members = s->groups[found].members;
        members.insert(members.begin(), (uint16_t)v);
        s->indexMap[v] = found;
    }
}

uint64_t GroupEdgeKey (uint32_t from, uint32_t to) {
    return (uint64_t)from << 32 | to;
}

uint32_t IndexEdgeKey (uint16_t from, uint16_t to) {
    return (uint32_t)from << 16 | to;
}

void MeshReduceLinkSharedEdges (const ShareState & s, const std::unordered_map<uint64_t, int32_t> & groupEdges, unsigned indexCount, const uint16_t indices[], TArray<int32_t> * adjacency) {
    int32_t * currAdj = adjacency->Ptr();
    int32_t * termAdj = adjacency->Term();
    for (unsigned k = 0; k < indexCount / 3; ++k) {
        for (unsigned j = 0; j < 3; ++j) {
            uint32_t a = s.indexMap[indices[3 * k + j]];
            uint32_t b = s.indexMap[indices[3 * k + (j + 1) % 3]];
            auto it = groupEdges.find(GroupEdgeKey(b, a));
            ASSERT(currAdj < termAdj);
            *currAdj++ = it == groupEdges.end() ? -1 : it->second;
        }
    }
}

void MeshReduceLinkIndexEdges (const std::unordered_map<uint32_t, int32_t> & indexEdges, unsigned indexCount, const uint16_t indices[], TArray<int32_t> * adjacency) {
    int32_t * currAdj = adjacency->Ptr();
    int32_t * termAdj = adjacency->Term();
    for (unsigned k = 0; k < indexCount / 3; ++k) {
        for (unsigned j = 0; j < 3; ++j) {
            uint16_t a = indices[3 * k + j];
            uint16_t b = indices[3 * k + (j + 1) % 3];
            auto it = indexEdges.find(IndexEdgeKey(b, a));
            ASSERT(currAdj < termAdj);
            *currAdj++ = it == indexEdges.end() ? -1 : it->second;
        }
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

    int duplicate = 0;
    std::unordered_map<uint64_t, int32_t> groupEdges;
    std::unordered_map<uint32_t, int32_t> indexEdges;
    groupEdges.reserve(indexCount);
    indexEdges.reserve(indexCount);
    for (unsigned k = 0; k < indexCount / 3; ++k) {
        for (unsigned j = 0; j < 3; ++j) {
            uint16_t a = indices[3 * k + j];
            uint16_t b = indices[3 * k + (j + 1) % 3];
            if (!groupEdges.emplace(GroupEdgeKey(s.indexMap[a], s.indexMap[b]), (int32_t)k).second)
                duplicate = 1;
            indexEdges.emplace(IndexEdgeKey(a, b), (int32_t)k);
        }
    }

    result->sharedAdjacency.ArraySetCount(indexCount);
    result->indexAdjacency.ArraySetCount(indexCount);
    MeshReduceLinkSharedEdges(s, groupEdges, indexCount, indices, &result->sharedAdjacency);
    MeshReduceLinkIndexEdges(indexEdges, indexCount, indices, &result->indexAdjacency);

    result->sharedGroups.ArraySetCount(0);
    for (const ShareGroup & group : s.groups) {
        if (group.members.size() < 2)
            continue;
        unsigned countAt = result->sharedGroups.ArrayAdd(0);
        for (uint16_t member : group.members)
            result->sharedGroups.ArrayAdd(member);
        result->sharedGroups[countAt] = (uint16_t)group.members.size();
    }
    return duplicate;
}
