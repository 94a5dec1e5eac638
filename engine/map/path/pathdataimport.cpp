// The import of the bloated Path chunk into a path state. Every count,
// index and run in the chunk is checked against what it names before it is
// used: a chunk that fails any check is refused whole.
#include "engine/map/path/pathlocal.h"

#include "base/rtl/log.h"
#include "base/services/recread.h"

#include <cmath>
#include <cstring>

namespace {

// The chunk's reader: sections of a tag byte and a 32-bit length, and
// floats that must be finite.
struct Reader : RecordReader {
    // Hides the base reader's F32, so floats read through this type are refused when they are NaN
    // or infinite.
    bool F32 (float * v) { return RecordReader::F32(v) && std::isfinite(*v); }
    // Opens a section with the expected tag: the body is the reader
    // returned in *body; this reader moves past it.
    bool Section (uint8_t tag, Reader * body) {
        uint8_t t;
        uint32_t length;
        // Tag and length are read before the tag is compared, so after a failure this reader may
        // already stand past them. Callers give up on false and don't try another tag.
        return U8(&t) && U32(&length) && t == tag && Take(length, body);
    }
    // A section whose body is exactly count records of size bytes.
    bool ArraySection (uint8_t tag, uint64_t count, unsigned size, Reader * body) {
        // The product is 64-bit, so a large count can't wrap round to match a small body.
        return Section(tag, body) && (uint64_t)body->Left() == count * size;
    }
};

// State that runs across all maps of one import: ids continue from map to map, and a portal may
// find its partner in an earlier map. The pairing table holds addresses of portals, so the vectors
// that contain them must not be resized once reading has begun.
struct ImportContext {
    PathStaticData * data;
    uint32_t nodeId = 0;
    uint32_t trapezoidId = 0;
    std::unordered_map<uint32_t, PathPortal *> pairing;
};

// Turns an index from the chunk into a node's address. Each kind has its own index range, while
// the nodes lie in one array as X, Y, sink. With 4 X nodes and 5 Y nodes, the sink index
// FIRST_SINK_NODE_INDEX + 2 is node 4 + 5 + 2 = 11. The ranges are tried from the highest base
// down, so the bases must keep that order.
bool ResolveNode (PathMap & map, uint32_t index, PathLocNode ** node) {
    if (index == PATH_NO_NODE) {
        *node = nullptr;
        return true;
    }
    uint32_t base;
    uint32_t count;
    uint32_t offset;
    if (index >= FIRST_SINK_NODE_INDEX) {
        base = FIRST_SINK_NODE_INDEX;
        count = map.sinkNodeCount;
        offset = map.xNodeCount + map.yNodeCount;
    } else if (index >= FIRST_Y_NODE_INDEX) {
        base = FIRST_Y_NODE_INDEX;
        count = map.yNodeCount;
        offset = map.xNodeCount;
    } else {
        base = FIRST_X_NODE_INDEX;
        count = map.xNodeCount;
        offset = 0;
    }
    // Comparing the index within its kind stops an X index from running on into the Y nodes.
    if (index - base >= count)
        return false;
    *node = &map.nodes[offset + index - base];
    return true;
}

bool ReadPoint (Reader * r, const std::vector<MathVec2> & points, MathVec2 * point) {
    uint32_t index;
    // Nodes name their points by index, and the index is checked before the point is copied.
    if (!r->U32(&index) || index >= points.size())
        return false;
    *point = points[index];
    return true;
}

// Reads one map's sections in a fixed order: counts, seeds, points, trapezoids, root kind, the
// three kinds of nodes, the portal trapezoid list and the portals. Later sections point into
// earlier ones, so the order can't be changed here alone. On false the map is left partly filled
// and the caller drops the whole state.
bool ImportMap (ImportContext * ctx, Reader * section, uint32_t mapNumber) {
    PathMap & map = ctx->data->map[mapNumber];
    Reader body;
    uint32_t counts[8];
    if (!section->ArraySection(0, 1, 32, &body))
        return false;
    for (uint32_t & count : counts) {
        // Capping each count also keeps the sums and products below small.
        if (!body.U32(&count) || count > PATH_MAX_PER_MAP)
            return false;
    }
    const uint32_t seedCount = counts[0];
    const uint32_t pointCount = counts[1];
    const uint32_t trapCount = counts[2];
    const uint32_t portalCount = counts[6];
    const uint32_t listCount = counts[7];
    map.xNodeCount = counts[3];
    map.yNodeCount = counts[4];
    map.sinkNodeCount = counts[5];
    // The smallest body the counts need must fit in what is left before
    // anything is allocated for them.
    const uint64_t needed = (uint64_t)seedCount * 8 + (uint64_t)pointCount * 8 + (uint64_t)trapCount * 44 + (uint64_t)map.xNodeCount * 16 + (uint64_t)map.yNodeCount * 12 + (uint64_t)map.sinkNodeCount * 4 + (uint64_t)listCount * 4 + (uint64_t)portalCount * 9;
    // The portal count stays under PATH_NO_PORTAL so that no real index equals that marker. The id
    // totals are added in 64 bits, so they can't wrap before they are compared.
    if (needed > section->Left() || portalCount >= PATH_NO_PORTAL || ctx->trapezoidId + (uint64_t)trapCount > 0xFFFFFFFE || ctx->nodeId + (uint64_t)map.xNodeCount + map.yNodeCount + map.sinkNodeCount > 0xFFFFFFFE)
        return false;

    // Seeds.
    if (!section->ArraySection(11, seedCount, 8, &body))
        return false;
    map.seeds.resize(seedCount);
    for (MathVec2 & seed : map.seeds) {
        if (!body.F32(&seed.x) || !body.F32(&seed.y))
            return false;
    }
    // Points.
    std::vector<MathVec2> points(pointCount);
    if (!section->ArraySection(1, pointCount, 8, &body))
        return false;
    for (MathVec2 & point : points) {
        if (!body.F32(&point.x) || !body.F32(&point.y))
            return false;
    }
    // Trapezoids.
    if (!section->ArraySection(2, trapCount, 44, &body))
        return false;
    // Sized once, before the loop, because links may point to trapezoids that have not been read
    // yet and must stay valid afterwards. A record is 44 bytes: four links, two 16-bit portals and
    // six floats, 16 + 4 + 24.
    map.trapezoids.resize(trapCount);
    for (PathTrapezoid & trap : map.trapezoids) {
        trap.id = ctx->trapezoidId++;
        PathTrapezoid ** links[4] = { &trap.above[0], &trap.above[1], &trap.below[0], &trap.below[1] };
        for (PathTrapezoid ** link : links) {
            uint32_t index;
            if (!body.U32(&index))
                return false;
            if (index == 0xFFFFFFFF)
                *link = nullptr;
            else if (index < trapCount)
                *link = &map.trapezoids[index];
            else
                return false;
        }
        if (!body.U16(&trap.portalLeft) || !body.U16(&trap.portalRight))
            return false;
        // PATH_NO_PORTAL stands for no portal on that side and is let through without a range
        // check.
        if ((trap.portalLeft != PATH_NO_PORTAL && trap.portalLeft >= portalCount) || (trap.portalRight != PATH_NO_PORTAL && trap.portalRight >= portalCount))
            return false;
        if (!body.F32(&trap.topY) || !body.F32(&trap.bottomY) || !body.F32(&trap.topLeft) || !body.F32(&trap.topRight) || !body.F32(&trap.bottomLeft) || !body.F32(&trap.bottomRight))
            return false;
        // Finite values are not enough: 3e38 minus -3e38 overflows to infinity. The bound keeps
        // differences between edges finite.
        for (float v : { trap.topY, trap.bottomY, trap.topLeft, trap.topRight, trap.bottomLeft, trap.bottomRight })
            if (std::fabs(v) > PATH_COORD_MAX)
                return false;
    }
    // Root kind.
    uint8_t rootKind;
    if (!section->ArraySection(3, 1, 1, &body) || !body.U8(&rootKind))
        return false;
    // The nodes are laid out X, Y, sink; the root is the first of its kind.
    map.nodes.resize((size_t)map.xNodeCount + map.yNodeCount + map.sinkNodeCount);
    // A kind other than Y or sink is taken as X. If the map has no node of the chosen kind,
    // ResolveNode fails, so a map without nodes is refused.
    uint32_t rootIndex = rootKind == Y_NODE ? FIRST_Y_NODE_INDEX : rootKind == SINK_NODE ? FIRST_SINK_NODE_INDEX
                                                                                         : FIRST_X_NODE_INDEX;
    if (!ResolveNode(map, rootIndex, &map.root))
        return false;
    // X nodes.
    if (!section->ArraySection(4, map.xNodeCount, 16, &body))
        return false;
    for (uint32_t i = 0; i < map.xNodeCount; ++i) {
        PathLocNode & node = map.nodes[i];
        MathVec2 upper;
        MathVec2 lower;
        uint32_t c0;
        uint32_t c1;
        if (!ReadPoint(&body, points, &upper) || !ReadPoint(&body, points, &lower) || !body.U32(&c0) || !body.U32(&c1))
            return false;
        // The node keeps the upper point and the vector to the lower one: from (10, 50) to (14,
        // 20) gives dx 4 and dy -30. The id is raised first, so ids start at 1.
        node = { X_NODE, ++ctx->nodeId, upper.x, upper.y, lower.x - upper.x, lower.y - upper.y, { nullptr, nullptr }, nullptr };
        // Two finite points can still be too far apart for a float, so the differences are tested
        // too. Children may be nodes that are filled in later, as their addresses are already
        // fixed.
        if (!std::isfinite(node.dx) || !std::isfinite(node.dy) || !ResolveNode(map, c0, &node.child[0]) || !ResolveNode(map, c1, &node.child[1]))
            return false;
    }
    // Y nodes.
    if (!section->ArraySection(5, map.yNodeCount, 12, &body))
        return false;
    for (uint32_t i = 0; i < map.yNodeCount; ++i) {
        PathLocNode & node = map.nodes[map.xNodeCount + i];
        MathVec2 point;
        uint32_t c0;
        uint32_t c1;
        if (!ReadPoint(&body, points, &point) || !body.U32(&c0) || !body.U32(&c1))
            return false;
        // A Y node needs a single point, so its direction stays zero.
        node = { Y_NODE, ++ctx->nodeId, point.x, point.y, 0, 0, { nullptr, nullptr }, nullptr };
        if (!ResolveNode(map, c0, &node.child[0]) || !ResolveNode(map, c1, &node.child[1]))
            return false;
    }
    // Sink nodes.
    if (!section->ArraySection(6, map.sinkNodeCount, 4, &body))
        return false;
    for (uint32_t i = 0; i < map.sinkNodeCount; ++i) {
        PathLocNode & node = map.nodes[map.xNodeCount + map.yNodeCount + i];
        uint32_t index;
        // Unlike a trapezoid's link, a sink's index has no value for none: each sink must name a
        // trapezoid.
        if (!body.U32(&index) || index >= trapCount)
            return false;
        node = { SINK_NODE, ++ctx->nodeId, 0, 0, 0, 0, { nullptr, nullptr }, &map.trapezoids[index] };
    }
    // Portal trapezoid list.
    if (!section->ArraySection(10, listCount, 4, &body))
        return false;
    // Filled before the portals are read, since each portal keeps a pointer to its run inside this
    // list.
    map.portalTrapezoids.resize(listCount);
    for (PathTrapezoid *& entry : map.portalTrapezoids) {
        uint32_t index;
        if (!body.U32(&index) || index >= trapCount)
            return false;
        entry = &map.trapezoids[index];
    }
    // Portals.
    if (!section->ArraySection(9, portalCount, 9, &body))
        return false;
    map.portals.resize(portalCount);
    const size_t mapCount = ctx->data->map.size();
    for (PathPortal & portal : map.portals) {
        uint16_t count;
        uint16_t first;
        uint16_t target;
        uint16_t pairId;
        uint8_t side;
        if (!body.U16(&count) || !body.U16(&first) || !body.U16(&target) || !body.U16(&pairId) || !body.U8(&side))
            return false;
        // The run's end is computed in 32 bits: first 65535 with count 2 gives 65537, not 1. An
        // empty run may start right at the end of the list.
        if (count >= PATH_MAX_PORTAL_RUN || (uint32_t)first + count > listCount || target >= mapCount || side > 4)
            return false;
        portal = { (uint16_t)mapNumber, target, side, nullptr, count, map.portalTrapezoids.data() + first };
        // The key is map number and pair id: target 1 with pair id 7 looks for 0x10007. The portal
        // read first finds nothing and keeps a null pair until its partner arrives and joins both.
        auto found = ctx->pairing.find((uint32_t)target << 16 | pairId);
        if (found != ctx->pairing.end()) {
            PathPortal * other = found->second;
            // A pair joins two portals that face each other, once.
            if (other->pair || other->targetMap != mapNumber)
                return false;
            other->pair = &portal;
            portal.pair = other;
        }
        // A pair id names one portal of each map; the two sides of a portal
        // into its own map share the key.
        auto added = ctx->pairing.emplace(mapNumber << 16 | pairId, &portal);
        // emplace leaves an existing entry alone. A key already in use is accepted when its holder
        // is the partner just joined, as with a portal into its own map; otherwise two portals of
        // one map claim the same pair id.
        if (!added.second && added.first->second != portal.pair)
            return false;
    }
    return true;
}

bool ImportMaps (ImportContext * ctx, Reader * r) {
    Reader section;
    uint32_t mapCount;
    // A map takes at least five bytes, a tag and a length, so the count is bounded by the bytes
    // present before the vector is sized.
    if (!r->Section(8, &section) || !section.U32(&mapCount) || mapCount > PATH_MAX_MAPS || mapCount > section.Left() / 5)
        return false;
    // All maps exist before the first is read, so that portals can name later maps and the
    // pointers into them stay valid.
    ctx->data->map.resize(mapCount);
    ctx->pairing.reserve(8);
    for (uint32_t i = 0; i < mapCount; ++i) {
        if (!ImportMap(ctx, &section, i))
            return false;
    }
    // The running id is now the total over all maps, from which PathStateAllocMarks sizes its
    // tables.
    ctx->data->trapezoidCount = ctx->trapezoidId;
    // Bytes left after the last map mean that the count and the section disagree.
    return section.Left() == 0;
}

bool ImportPropTable (PathStaticData * data, Reader * r) {
    Reader body;
    uint16_t count;
    // The ground must exist because map 0 is written below. The table may be shorter than the list
    // of maps but not longer.
    if (!r->Section(12, &body) || !body.U16(&count) || data->map.empty() || count > data->map.size() || body.Left() != 2u * count)
        return false;
    std::vector<uint16_t> entries(count);
    for (uint16_t & entry : entries) {
        if (!body.U16(&entry))
            return false;
    }
    // Map 0 is the ground whatever entry 0 holds.
    data->map[0].propIndex = 0xFFFFFFFF;
    data->map[0].layer = 0xFFFFFFFF;
    for (uint32_t i = 1; i < count; ++i) {
        uint32_t layer = 0;
        // Counts the equal entries directly before i. For { 0, 5, 7, 9, 9, 9 } and i = 5, entries
        // 4 and 3 match and entry 2 does not, so the layer is 2. The first test keeps entry 0 out
        // of the comparison.
        while (layer + 1 < i && entries[i - 1 - layer] == entries[i])
            ++layer;
        data->map[i].propIndex = entries[i];
        data->map[i].layer = layer;
        // The reverse look-up packs prop and layer into one key: prop 9, layer 2 gives 0x90002,
        // which leads to map 5.
        data->propMap[(uint32_t)entries[i] << 16 | layer] = i;
    }
    return true;
}

bool ImportChecksum (PathStaticData * data, Reader * r) {
    Reader body;
    uint32_t stored;
    uint8_t stale;
    if (!r->ArraySection(14, 1, 5, &body) || !body.U32(&stored) || !body.U8(&stale))
        return false;
    // Any value but zero counts as stale, so the stored flag is 0 or 1.
    data->stale = stale ? 1 : 0;
    return true;
}

} // namespace

// Works on its own copy of the cursor and moves the caller's only on success. The grid is filled
// as it is read, so after a false return its content is not to be used.
bool PathObstacleGridRead (PathObstacleGrid * grid, const uint8_t ** cursor, const uint8_t * end) {
    Reader r{ { *cursor, end } };
    Reader body;
    uint16_t columns;
    uint16_t rows;
    uint16_t circleCount;
    if (!r.Section(13, &body) || !body.U16(&columns) || !body.U16(&rows) || !body.U16(&circleCount))
        return false;
    const uint64_t cellCount = (uint64_t)columns * rows;
    // The body must match the counts exactly before anything is sized from them. Four columns,
    // three rows and five circles need 12 * 3 + 5 * 12 = 96 bytes.
    if ((uint64_t)body.Left() != cellCount * 3 + (uint64_t)circleCount * 12)
        return false;
    grid->columns = columns;
    grid->rows = rows;
    grid->cells.resize((size_t)cellCount);
    for (PathCell & cell : grid->cells) {
        uint8_t count;
        uint16_t first;
        // A cell names a run of circles, and the run must end within the list, which follows the
        // cells in the chunk.
        if (!body.U8(&count) || !body.U16(&first) || (uint32_t)first + count > circleCount)
            return false;
        cell = { count, first };
    }
    grid->circles.resize(circleCount);
    for (PathCircle & circle : grid->circles) {
        if (!body.F32(&circle.x) || !body.F32(&circle.y) || !body.F32(&circle.radius) || circle.radius < 0)
            return false;
    }
    *cursor = r.at;
    return true;
}

// Runs the chunk's sections in file order, each as one step that is skipped once an earlier one
// has failed. Returns a state that the caller must destroy, or null when the data is null or any
// step fails.
PathState * PathDataImport (const uint32_t mapId[4], const void * data, unsigned bytes, MsProgress * progress) {
    if (!data)
        return nullptr;
    PathStaticData * staticData = PathStaticDataCreate(mapId);
    // The state takes its reference to the static data at once, so destroying the state on failure
    // frees both.
    PathState * state = PathStateCreate(staticData);
    Reader r{ { (const uint8_t *)data, (const uint8_t *)data + bytes } };
    ImportContext ctx;
    ctx.data = staticData;
    auto step = [&] (float share, auto && action) {
        if (progress)
            progress->Push(share);
        // The result is held until after Pop, so a failed step still closes its share of the
        // progress.
        bool ok = action();
        if (progress)
            progress->Pop();
        return ok;
    };
    bool ok = step(0, [&] {
        uint32_t magic;
        uint32_t version;
        uint32_t sequence;
        return r.U32(&magic) && r.U32(&version) && r.U32(&sequence) && magic == PATH_MAGIC && version == PATH_VERSION && sequence != PATH_SEQUENCE_FAST_SAVE;
    });
    ok = ok && step(0, [&] {
        Reader body;
        // Passing the tag that is there makes the tag test succeed, so the section is skipped by
        // its length. The check for one byte comes first because *r.at is read before Section
        // runs.
        return r.Left() >= 1 && r.Section(*r.at, &body);
    });
    ok = ok && step(0.9f, [&] { return ImportMaps(&ctx, &r); });
    ok = ok && step(0.1f, [&] { return ImportPropTable(staticData, &r); });
    // The grid reader takes the cursor by address and leaves r.at just past its section, where the
    // checksum is read next.
    ok = ok && step(0, [&] { return PathObstacleGridRead(&staticData->grid, &r.at, r.end); });
    ok = ok && step(0, [&] { return ImportChecksum(staticData, &r); });
    ok = ok && step(0, [&] {
        Reader body;
        // The end is a section with tag 255 and an empty body.
        return r.ArraySection(255, 0, 1, &body);
    });
    if (!ok) {
        LogMsg(1, "Path: the path chunk is corrupt");
        PathStateDestroy(state);
        return nullptr;
    }
    // Comes last because it needs the map and trapezoid totals, which are final only after the
    // maps have been read.
    PathStateAllocMarks(state);
    return state;
}
