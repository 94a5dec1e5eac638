// The connection check of a cloth level.
#include "engine/model/mdlcloth.h"

#include "base/rtl/log.h"

#include <unordered_map>
#include <vector>

namespace {

// The edge table of one level: each unordered edge once, in insertion
// order, linked into the edge lists of both its vertices.
class CMdlClothValidate {
public:
    struct Edge {
        uint16_t a;
        uint16_t b;
        bool connected;
    };

    explicit CMdlClothValidate(unsigned vertexCount)
        : m_table(vertexCount), m_visited(vertexCount, false) {}

    void AddEdge (uint16_t a, uint16_t b) {
        const uint16_t lo = a < b ? a : b;
        const uint16_t hi = a < b ? b : a;
        if (!m_byKey.emplace((uint32_t)lo << 16 | hi, (unsigned)m_edges.size()).second)
            return;
        m_table[lo].push_back((unsigned)m_edges.size());
        if (hi != lo)
            m_table[hi].push_back((unsigned)m_edges.size());
        m_edges.push_back({ lo, hi, false });
    }

    // Marks the vertex visited and every edge reachable from it connected;
    // an explicit stack keeps a long chain off the call stack.
    void Visit (uint16_t start) {
        std::vector<uint16_t> stack = { start };
        while (!stack.empty()) {
            const uint16_t v = stack.back();
            stack.pop_back();
            m_visited[v] = true;
            for (unsigned e : m_table[v]) {
                if (m_edges[e].connected)
                    continue;
                m_edges[e].connected = true;
                stack.push_back(m_edges[e].a == v ? m_edges[e].b : m_edges[e].a);
            }
        }
    }

    const std::vector<Edge> & Edges () const { return m_edges; }

private:
    std::vector<std::vector<unsigned>> m_table;
    std::vector<Edge> m_edges;
    std::unordered_map<uint32_t, unsigned> m_byKey;
    std::vector<bool> m_visited;
};

} // namespace

bool MdlClothValidate (unsigned vertexCount, unsigned indexCount, const uint16_t indices[], unsigned lockCount) {
    if (!indexCount || !indices || indexCount % 3 || !lockCount || lockCount > vertexCount)
        return false;
    std::vector<bool> used(vertexCount, false);
    for (unsigned i = 0; i < indexCount; ++i) {
        if (indices[i] >= vertexCount)
            return false;
        used[indices[i]] = true;
    }
    for (unsigned v = 0; v < lockCount; ++v) {
        if (!used[v])
            return false;
    }
    CMdlClothValidate table(vertexCount);
    for (unsigned f = 0; f < indexCount; f += 3) {
        for (unsigned j = 0; j < 3; ++j)
            table.AddEdge(indices[f + j], indices[f + (j + 1) % 3]);
    }
    for (unsigned start = 0; start < lockCount; ++start)
        table.Visit((uint16_t)start);
    for (const CMdlClothValidate::Edge & e : table.Edges()) {
        if (!e.connected) {
            LogMsg(2, "Cloth edge (%u, %u) is not connected to a locked vertex.", (unsigned)e.a, (unsigned)e.b);
            return false;
        }
    }
    return true;
}
