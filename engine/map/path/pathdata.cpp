// The path state and its shared static data.
#include "engine/map/path/pathlocal.h"

#include "base/rtl/err.h"

// Creates and frees the path states and the static data they share. Each state adds one to the
// data's reference count, and the last state destroyed frees the data. Marks are allocated
// separately, once the trapezoid total is known.
PathStaticData * PathStaticDataCreate (const uint32_t mapId[4]) {
    PathStaticData * data = new PathStaticData;
    for (unsigned i = 0; i < 4; ++i)
        data->mapId[i] = mapId ? mapId[i] : 0;
    data->propMap.reserve(8);
    return data;
}

void PathStaticDataDestroy (PathStaticData * data) {
    ASSERT(!data->refCount);
    delete data;
}

static bool NodeBefore (const TPriq<IPath::PathNode> &, const IPath::PathNode * a, const IPath::PathNode * b) {
    // True when a's value is strictly greater: 5 against 3 holds, and equal values hold neither
    // way.
    return a->priority > b->priority;
}

PathState * PathStateCreate (PathStaticData * data) {
    PathState * state = new PathState;
    state->staticData = data;
    ++data->refCount;
    state->open.PriqInit(NodeBefore);
    state->open.PriqSetLinkOffset(LinkOffsetOf(&IPath::PathNode::link));
    return state;
}

void PathStateDestroy (PathState * state) {
    PathSetDebugDraw(state, false, 0);
    // The queue's link lies inside the nodes, so it is emptied before they are freed.
    state->open.PriqClear();
    for (IPath::PathNode * node : state->pool)
        delete node;
    for (IPath::PathNode * node : state->nodeList)
        delete node;
    PathStaticData * data = state->staticData;
    if (data && !--data->refCount)
        PathStaticDataDestroy(data);
    delete state;
}

void PathStateAllocMarks (PathState * state) {
    ASSERT(!state->perturbCounter);
    const PathStaticData & data = *state->staticData;
    // Flags go by map number, tables by trapezoid id.
    state->mapFlags.assign(data.map.size(), 0);
    state->nodeTable.assign(data.trapezoidCount, nullptr);
    state->marks.assign(data.trapezoidCount, 0);
    state->nodeCache = IdCache();
    IdCacheInit(&state->nodeCache, 512);
}
