// The agent map: a grid of 2048-unit cells per world, two layers (bodies
// and sight areas), each cell a set of agent ids.
#include "engine/agent/agint.h"

#include <cmath>

namespace {

int ClampInt (int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi
                                : v;
}

unsigned CellIndex (const AgentMap & map, int x, int y) {
    return (unsigned)((y - map.m_dims.y0) * (map.m_dims.x1 - map.m_dims.x0) + (x - map.m_dims.x0));
}

bool RectInside (const AgentMap & map, const AgentCellRect & r) {
    const AgentCellRect & d = map.m_dims;
    return r.x0 <= r.x1 && r.y0 <= r.y1 && r.x0 >= d.x0 && r.x1 <= d.x1 && r.y0 >= d.y0 && r.y1 <= d.y1;
}

} // namespace

void AgentMapSetDims (AgentMap & map, const AgentCellRect & dims) {
    ASSERT(dims.x1 >= dims.x0 && dims.y1 >= dims.y0);
    map.m_dims = dims;
    const unsigned cells = (unsigned)((dims.x1 - dims.x0) * (dims.y1 - dims.y0));
    for (std::vector<CBitArray> & layer : map.m_layers) {
        layer.clear();
        layer.resize(cells);
    }
}

AgentCellRect AgentMapRectFor (const AgentMap & map, const AgentPoint & p, float r) {
    const AgentCellRect & d = map.m_dims;
    auto coord = [] (float v, int lo, int hi) { return ClampInt(!std::isfinite(v) ? lo : v < -1e6f ? -1000000
                                                        : v > 1e6f                                 ? 1000000
                                                                                                   : (int)v,
                                                    lo, hi); };
    AgentCellRect rect;
    rect.x0 = (int8_t)coord(std::ceil((p.x - r) / CELL_SIZE) - 1, d.x0, d.x1);
    rect.y0 = (int8_t)coord(std::ceil((p.y - r) / CELL_SIZE) - 1, d.y0, d.y1);
    rect.x1 = (int8_t)coord(std::floor((p.x + r) / CELL_SIZE) + 1, d.x0, d.x1);
    rect.y1 = (int8_t)coord(std::floor((p.y + r) / CELL_SIZE) + 1, d.y0, d.y1);
    return rect;
}

bool AgentMapMove (AgentMap & map, unsigned layer, AgentId agent, AgentCellRect * stored, const AgentCellRect & newRect) {
    ASSERT(layer < AGENT_MAP_LINKS);
    const AgentCellRect & d = map.m_dims;
    AgentCellRect rect = newRect;
    if (!rect.IsEmpty()) {
        rect.x0 = (int8_t)ClampInt(rect.x0, d.x0, d.x1);
        rect.x1 = (int8_t)ClampInt(rect.x1, d.x0, d.x1);
        rect.y0 = (int8_t)ClampInt(rect.y0, d.y0, d.y1);
        rect.y1 = (int8_t)ClampInt(rect.y1, d.y0, d.y1);
    }
    if (rect.IsEmpty())
        rect = {};
    if (rect == *stored)
        return false;
    std::vector<CBitArray> & cells = map.m_layers[layer];
    const AgentCellRect & old = *stored;
    if (!old.IsEmpty()) {
        ASSERT(RectInside(map, old));
        for (int y = old.y0; y < old.y1; ++y)
            for (int x = old.x0; x < old.x1; ++x)
                cells[CellIndex(map, x, y)].BitArrayClearBit(agent);
    }
    if (!rect.IsEmpty()) {
        ASSERT(RectInside(map, rect));
        for (int y = rect.y0; y < rect.y1; ++y)
            for (int x = rect.x0; x < rect.x1; ++x)
                cells[CellIndex(map, x, y)].BitArraySetBit(agent);
    }
    *stored = rect;
    return true;
}

void AgentMapGather (const AgentMap & map, CBitArray * result, unsigned layer, const AgentCellRect & rect) {
    ASSERT(layer < AGENT_MAP_LINKS);
    result->ArrayTruncate(0);
    if (rect.IsEmpty())
        return;
    ASSERT(RectInside(map, rect));
    const std::vector<CBitArray> & cells = map.m_layers[layer];
    for (int y = rect.y0; y < rect.y1; ++y)
        for (int x = rect.x0; x < rect.x1; ++x)
            result->BitArrayOr(cells[CellIndex(map, x, y)]);
}
