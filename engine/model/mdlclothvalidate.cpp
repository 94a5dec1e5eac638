// The connection check of a cloth level.
#include "engine/model/mdlcloth.h"

#include "base/rtl/log.h"

#include <unordered_map>
#include <vector>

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
    // Each unordered edge once, in insertion order, linked to both ends.
    struct Edge {
        uint16_t a, b;
        bool connected;
    };
    std::vector<Edge> edges;
    std::unordered_map<uint32_t, unsigned> byKey;
    std::vector<std::vector<unsigned>> table(vertexCount);
    for (unsigned f = 0; f < indexCount; f += 3) {
        for (unsigned j = 0; j < 3; ++j) {
            uint16_t a = indices[f + j];
            uint16_t b = indices[f + (j + 1) % 3];
            uint16_t lo = a < b ? a : b;
            uint16_t hi = a < b ? b : a;
            if (!byKey.emplace((uint32_t)lo << 16 | hi, (unsigned)edges.size()).second)
                continue;
            table[lo].push_back((unsigned)edges.size());
            if (hi != lo)
                table[hi].push_back((unsigned)edges.size());
            edges.push_back({ lo, hi, false });
        }
    }
    std::vector<bool> visited(vertexCount, false);
    std::vector<uint16_t> stack;
    for (unsigned start = 0; start < lockCount; ++start) {
        stack.push_back((uint16_t)start);
        while (!stack.empty()) {
            uint16_t v = stack.back();
            stack.pop_back();
            visited[v] = true;
            for (unsigned e : table[v]) {
                if (edges[e].connected)
                    continue;
                edges[e].connected = true;
                stack.push_back(edges[e].a == v ? edges[e].b : edges[e].a);
            }
        }
    }
    for (const Edge & e : edges) {
        if (!e.connected) {
            LogMsg(2, "Cloth edge (%u, %u) is not connected to a locked vertex.", (unsigned)e.a, (unsigned)e.b);
            return false;
        }
    }
    return true;
}
