/*
 * Streams terrain chunks around the camera and spreads their building, decimation, lighting and
 * texturing over many calls. TerrainUpdate takes the camera, moves the window of live chunks and
 * requests a new look at detail levels; TerrainUpdateRun then works through the queued tasks with
 * Step until its allowance is spent. Finished chunks gather in installList and are installed
 * together when the task stamp changes or the queue empties. Chunk flags record what is queued or
 * under way, so flags, queue and lists must change together. TerrainUpdateInit has to come before
 * the other calls on a terrain.
 */
#include "engine/map/terrain/trnlocal.h"
#include "engine/map/terrain/trntex.h"

#include "base/rtl/err.h"

#include <cmath>

namespace {

using ITerrain::Chunk;
using ITerrain::Task;
using ITerrain::Terrain;
using ITerrain::UpdateState;

// Worked out afresh by each TerrainUpdate with a finite camera; it raises the boost from 3 to 10.
constexpr uint32_t UPDATE_NEAR_WAITING = 0x1;
constexpr uint32_t UPDATE_SUSPENDED = 0x2;
// Stays set until ReevaluateLod, which waits for an empty queue or a change of stamp.
constexpr uint32_t UPDATE_LOD_REQUEST = 0x4;
// The last TerrainUpdate ran no tasks, so the next one must not lower the boost that call left
// behind.
constexpr uint32_t UPDATE_NO_RUN = 0x8;
// In chunks to each side of the camera's, so the window is at most 12 + 1 + 12 = 25 chunks wide.
constexpr uint32_t RADIUS_MAX = 12;
constexpr uint32_t QUEUED_FLAGS = CHUNK_FLAG_BUILD_QUEUED | CHUNK_FLAG_PREDECIMATE_QUEUED | CHUNK_FLAG_TEXTURE_QUEUED;

// Shared by all terrains. MoveWindow reads it, so a new value shows only once the camera enters
// another chunk.
uint32_t s_radiusScale = 1;

// Holds only for a client terrain between TerrainUpdateInit and TerrainUpdateFree.
UpdateState & Update (Terrain * terrain) {
    ASSERT(terrain && terrain->type == TERRAIN_TYPE_CLIENT && terrain->update);
    return *terrain->update;
}

// The flag keeps a chunk from being listed twice. Coordinates are listed, not pointers, so
// InstallAll looks each chunk up again and passes over one that has gone.
void MarkInstall (Terrain * terrain, Chunk * chunk) {
    if ((chunk->flags & CHUNK_FLAG_BUILT) && !(chunk->flags & CHUNK_FLAG_AWAITING_INSTALL)) {
        chunk->flags |= CHUNK_FLAG_AWAITING_INSTALL;
        terrain->update->installList.ArrayAdd({ chunk->coord[0], chunk->coord[1] });
    }
}

// Bit 1 of flags asks for the errors to be computed in the build's second phase, bit 2 for a light
// task. The tasks share the current stamp. The caller checks that no build is queued yet, and adds
// the decimate task itself once all its chunks are in.
void QueueBuild (Terrain * terrain, Chunk * chunk, uint32_t flags) {
    UpdateState & u = Update(terrain);
    chunk->flags |= QUEUED_FLAGS | ((flags & 1) ? CHUNK_FLAG_NEEDS_ERRORS : 0);
    const uint32_t x = chunk->coord[0], y = chunk->coord[1];
    terrain->taskMgr.Add(ITerrain::TASK_BUILD, u.stampCounter, x, y);
    terrain->taskMgr.Add(ITerrain::TASK_PREDECIMATE, u.stampCounter, x, y);
    terrain->taskMgr.Add(ITerrain::TASK_TEXTURE, u.stampCounter, x, y);
    if (flags & 2) {
        chunk->flags |= CHUNK_FLAG_LIGHT_QUEUED;
        terrain->taskMgr.Add(ITerrain::TASK_LIGHT, u.stampCounter, x, y);
    }
}

// The rectangle is half open: { 2, 3, 4, 5 } covers columns 2 and 3 and rows 3 and 4. Missing
// chunks are created; one whose build is already queued is left as it is, its flags included.
void QueueRect (Terrain * terrain, const uint32_t rect[4], uint32_t flags) {
    bool any = false;
    for (uint32_t y = rect[1]; y < rect[3]; ++y) {
        for (uint32_t x = rect[0]; x < rect[2]; ++x) {
            Chunk * chunk = TerrainChunkGetOrCreate(terrain, x, y);
            if (!(chunk->flags & CHUNK_FLAG_BUILD_QUEUED)) {
                QueueBuild(terrain, chunk, flags);
                any = true;
            }
        }
    }
    // One decimate task serves the whole rectangle, since its step triangulates everything in
    // triangulationList at once.
    if (any)
        terrain->taskMgr.AddDecimate(Update(terrain).stampCounter);
}

void RunDecimateToEnd (Terrain * terrain);

// Takes every trace of the chunks out of the tasks, the lists and the vertex cache before retiring
// them. Coordinates without a chunk are passed over.
void DropRect (Terrain * terrain, const uint32_t rect[4]) {
    UpdateState & u = Update(terrain);
    // The decimation walks lists that may name the chunks: it ends first.
    if (terrain->taskMgr.count) {
        // As in TerrainUpdateRun, CurrentStamp is called before m_activeTask is read.
        terrain->taskMgr.CurrentStamp();
        if (terrain->taskMgr.m_activeTask == ITerrain::TASK_DECIMATE)
            RunDecimateToEnd(terrain);
    }
    // The comparison is signed so that the cache's empty mark of -1 falls outside every rectangle;
    // unsigned, it would be a huge column.
    auto inRect = [&] (int32_t x, int32_t y) { return x >= (int32_t)rect[0] && x < (int32_t)rect[2] && y >= (int32_t)rect[1] && y < (int32_t)rect[3]; };
    if (inRect(u.vertexCacheCoord[0], u.vertexCacheCoord[1]))
        u.vertexCacheCoord[0] = u.vertexCacheCoord[1] = -1;
    for (uint32_t y = rect[1]; y < rect[3]; ++y) {
        for (uint32_t x = rect[0]; x < rect[2]; ++x) {
            Chunk * chunk = TerrainChunkGet(terrain, x, y);
            if (!chunk)
                continue;
            ITerrain::TaskMgr & tasks = terrain->taskMgr;
            // Step clears the queued flag when it starts a build or texture task, though the task
            // stays at the head for its later phases. A half-done task is therefore known only by
            // these two flags.
            if (chunk->flags & CHUNK_FLAG_BUILDING) {
                tasks.CancelCoord(ITerrain::TASK_BUILD, x, y);
                chunk->flags &= ~CHUNK_FLAG_BUILDING;
            } else if (chunk->flags & CHUNK_FLAG_TEXTURING) {
                TerrainTexDiscard(terrain);
                tasks.CancelCoord(ITerrain::TASK_TEXTURE, x, y);
                chunk->flags &= ~CHUNK_FLAG_TEXTURING;
            }
            // Tested apart from the flags above, because a chunk can be queued again while its
            // earlier task is still under way.
            if (chunk->flags & CHUNK_FLAG_BUILD_QUEUED)
                tasks.CancelCoord(ITerrain::TASK_BUILD, x, y);
            if (chunk->flags & CHUNK_FLAG_PREDECIMATE_QUEUED)
                tasks.CancelCoord(ITerrain::TASK_PREDECIMATE, x, y);
            if (chunk->flags & CHUNK_FLAG_LIGHT_QUEUED)
                tasks.CancelCoord(ITerrain::TASK_LIGHT, x, y);
            if (chunk->flags & CHUNK_FLAG_TEXTURE_QUEUED)
                tasks.CancelCoord(ITerrain::TASK_TEXTURE, x, y);
            // Walking from the end means a removal cannot make the loop skip an entry it has not
            // looked at.
            for (TArray<ITerrain::ChunkCoord> * list : { &u.installList, &u.modelingList, &u.triangulationList })
                for (unsigned i = list->Count(); i-- > 0;)
                    if ((*list)[i].x == x && (*list)[i].y == y)
                        list->ArrayRemoveAtFast(i);
            TerrainChunkRetire(terrain, chunk);
        }
    }
}

// Texture level by the camera's distance outside the chunk's square.
unsigned TextureLevel (Terrain * terrain, Chunk * chunk) {
    static const float s_thresholds[5] = { 1535.69287f, 1535.69287f, 3071.69287f, 3071.69287f, 3071.69287f };
    const UpdateState & u = *terrain->update;
    const float x0 = terrain->mapRect.x0 + (float)chunk->coord[0] * TERRAIN_CHUNK_DIMS;
    const float yTop = terrain->mapRect.y1 - (float)chunk->coord[1] * TERRAIN_CHUNK_DIMS;
    // Zero while the camera is within the chunk's columns, otherwise the gap to the nearer edge.
    // The larger of dx and dy counts, so the rings of equal level are square.
    const float dx = u.camera.x < x0 ? x0 - u.camera.x : (u.camera.x > x0 + TERRAIN_CHUNK_DIMS ? u.camera.x - x0 - TERRAIN_CHUNK_DIMS : 0.0f);
    const float dy = u.camera.y > yTop ? u.camera.y - yTop : (u.camera.y < yTop - TERRAIN_CHUNK_DIMS ? yTop - TERRAIN_CHUNK_DIMS - u.camera.y : 0.0f);
    const float d = (dx > dy ? dx : dy) * TerrainLodFactor();
    chunk->texDistance = d;
    const unsigned q = terrain->textureQuality < 5 ? terrain->textureQuality : 4;
    int32_t level = 0;
    if (d > 0.0f) {
        // Each chunk side past the threshold adds a level, up to 3. With a side of 3072, quality 0
        // and d = 5000, over is about 3464, which is 1.13 sides, so the level is 2.
        const float over = d - s_thresholds[q];
        level = over > 0.0f ? (int32_t)std::ceil(over / TERRAIN_CHUNK_DIMS) : 0;
        level = level > 3 ? 3 : level;
    }
    // The result tells ReevaluateLod what to queue: 1 for a rebuild with its texture, 2 for the
    // texture alone, 0 for neither.
    const bool changedLevel = level != chunk->texLevel;
    chunk->texLevel = level;
    const uint32_t nearFlags = CHUNK_FLAG_NEAR | CHUNK_FLAG_FULL_DETAIL | CHUNK_FLAG_NEAR_PENDING;
    const bool hadFull = (chunk->flags & CHUNK_FLAG_FULL_DETAIL) != 0;
    // Qualities 0 and 1 have no near chunks, so a change of level never calls for other vertices,
    // only for another texture.
    if (q < 2) {
        chunk->flags &= ~nearFlags;
        if (!level)
            chunk->flags |= CHUNK_FLAG_FULL_DETAIL;
        return changedLevel ? 2 : 0;
    }
    if (level) {
        chunk->flags &= ~nearFlags;
        // A chunk that had full detail was built with near vertices and must be rebuilt with far
        // ones; between two far levels only the texture differs.
        return hadFull ? 1 : (changedLevel ? 2 : 0);
    }
    // Marked pending only on turning near, so that TerrainUpdate can speed up the work while such
    // a chunk lies next to the camera.
    if (!(chunk->flags & CHUNK_FLAG_NEAR))
        chunk->flags |= CHUNK_FLAG_NEAR_PENDING;
    chunk->flags |= CHUNK_FLAG_NEAR | CHUNK_FLAG_FULL_DETAIL;
    return hadFull ? 0 : 1;
}

void ReevaluateLod (Terrain * terrain) {
    UpdateState & u = Update(terrain);
    // Cleared first, so a request made after this point is kept for another pass.
    u.flags &= ~UPDATE_LOD_REQUEST;
    bool any = false;
    for (uint32_t y = u.window[1]; y < u.window[3]; ++y) {
        for (uint32_t x = u.window[0]; x < u.window[2]; ++x) {
            Chunk * chunk = TerrainChunkGet(terrain, x, y);
            if (!chunk || !(chunk->flags & CHUNK_FLAG_BUILT))
                continue;
            any = true;
            const unsigned result = TextureLevel(terrain, chunk);
            if ((result & 1) && !(chunk->flags & CHUNK_FLAG_BUILD_QUEUED)) {
                chunk->flags &= ~(CHUNK_FLAG_PREDECIMATE_QUEUED | CHUNK_FLAG_TEXTURE_QUEUED);
                QueueBuild(terrain, chunk, 0);
            } else if ((result & 2) && !(chunk->flags & CHUNK_FLAG_TEXTURE_QUEUED)) {
                chunk->flags |= CHUNK_FLAG_TEXTURE_QUEUED;
                terrain->taskMgr.Add(ITerrain::TASK_TEXTURE, u.stampCounter, x, y);
            }
            // Queued even when the level is unchanged, because ChunkDecimate works from the
            // camera's position and that has moved.
            if (!(chunk->flags & CHUNK_FLAG_PREDECIMATE_QUEUED)) {
                chunk->flags |= CHUNK_FLAG_PREDECIMATE_QUEUED;
                terrain->taskMgr.Add(ITerrain::TASK_PREDECIMATE, u.stampCounter, x, y);
            }
        }
    }
    if (any)
        terrain->taskMgr.AddDecimate(u.stampCounter);
}

// Fits the window to the camera's chunk: chunks that fall out are dropped, those that come in are
// created and queued, and those in both windows are left alone.
void MoveWindow (Terrain * terrain) {
    UpdateState & u = Update(terrain);
    uint32_t r = u.viewRadius * s_radiusScale;
    r = r > RADIUS_MAX ? RADIUS_MAX : r;
    const int64_t cx = u.cameraChunk[0], cy = u.cameraChunk[1];
    auto clip = [] (int64_t v, uint32_t dim) { return (uint32_t)(v < 0 ? 0 : (v > dim ? dim : v)); };
    // Half open and clipped to the terrain: with the camera in column 2, a radius of 3 and 10
    // columns, the window runs from 0 to 6, that is columns 0 to 5. The sums are 64 bit, so a
    // camera west or north of the terrain gives a negative number and not a wrapped one.
    uint32_t next[4] = { clip(cx - r, terrain->chunkDims[0]), clip(cy - r, terrain->chunkDims[1]), clip(cx + r + 1, terrain->chunkDims[0]), clip(cy + r + 1, terrain->chunkDims[1]) };
    // A camera far off the terrain leaves nothing in the window. All such windows become the same
    // four zeros, so the comparison below finds them equal.
    if (next[0] >= next[2] || next[1] >= next[3])
        next[0] = next[1] = next[2] = next[3] = 0;
    uint32_t * old = u.window;
    if (old[0] == next[0] && old[1] == next[1] && old[2] == next[2] && old[3] == next[3])
        return;
    auto inside = [] (const uint32_t w[4], uint32_t x, uint32_t y) { return x >= w[0] && x < w[2] && y >= w[1] && y < w[3]; };
    for (uint32_t y = old[1]; y < old[3]; ++y) {
        for (uint32_t x = old[0]; x < old[2]; ++x) {
            if (!inside(next, x, y)) {
                const uint32_t one[4] = { x, y, x + 1, y + 1 };
                DropRect(terrain, one);
            }
        }
    }
    bool any = false;
    for (uint32_t y = next[1]; y < next[3]; ++y) {
        for (uint32_t x = next[0]; x < next[2]; ++x) {
            if (inside(old, x, y))
                continue;
            Chunk * chunk = TerrainChunkGetOrCreate(terrain, x, y);
            if (!(chunk->flags & CHUNK_FLAG_BUILD_QUEUED)) {
                QueueBuild(terrain, chunk, 0);
                any = true;
            }
        }
    }
    if (any)
        terrain->taskMgr.AddDecimate(u.stampCounter);
    // old points at u.window itself, so the new bounds may be stored only after both loops have
    // used the old ones.
    for (unsigned i = 0; i < 4; ++i)
        old[i] = next[i];
}

// Weighs a chunk in the decimate step's cost; the number is kept in current.stamp.
unsigned LeafCount (const Chunk & chunk) {
    return chunk.current.stamp;
}

// One step of the active task; false when it does not fit the allowance.
bool Step (Terrain * terrain, Task * task, unsigned kind, int64_t * allowance) {
    UpdateState & u = *terrain->update;
    ITerrain::TaskMgr & tasks = terrain->taskMgr;
    Chunk * chunk = kind == ITerrain::TASK_DECIMATE ? nullptr : TerrainChunkGet(terrain, task->coord[0], task->coord[1]);
    switch (kind) {
        case ITerrain::TASK_BUILD: {
            if (!chunk) {
                tasks.RemoveHead(kind);
                return true;
            }
            const bool nearChunk = (chunk->flags & CHUNK_FLAG_NEAR) != 0;
            // First phase: heights and vertices. The second makes the geoset, so a build can be
            // split between two runs.
            if (task->phase == 0) {
                const int64_t cost = nearChunk ? 1000 : 120;
                if (cost > *allowance)
                    return false;
                *allowance -= cost;
                if (!(chunk->flags & CHUNK_FLAG_BUILT)) {
                    const unsigned x = chunk->coord[0] * TERRAIN_CHUNK_SIZE, y = chunk->coord[1] * TERRAIN_CHUNK_SIZE;
                    chunk->corners[0] = TerrainMapHeight(terrain->mapMgr, x, y);
                    chunk->corners[1] = TerrainMapHeight(terrain->mapMgr, x + 32, y);
                    chunk->corners[2] = TerrainMapHeight(terrain->mapMgr, x, y + 32);
                    chunk->corners[3] = TerrainMapHeight(terrain->mapMgr, x + 32, y + 32);
                    // Marks that the chunk has its corner heights, not that its geometry is done.
                    // The other tasks pass over a chunk without it.
                    chunk->flags |= CHUNK_FLAG_BUILT;
                    TextureLevel(terrain, chunk);
                }
                // The flag is read again because TextureLevel may have changed it since nearChunk
                // was taken.
                if (chunk->flags & CHUNK_FLAG_NEAR)
                    TerrainNearVertices(terrain, chunk);
                else
                    TerrainFarVertices(terrain, chunk);
                // With the queued flag gone, a change that arrives before the second phase can
                // queue another build.
                chunk->flags = (chunk->flags & ~CHUNK_FLAG_BUILD_QUEUED) | CHUNK_FLAG_BUILDING;
                task->phase = 1;
                return true;
            }
            const bool errors = (chunk->flags & CHUNK_FLAG_NEEDS_ERRORS) != 0;
            const int64_t cost = (nearChunk ? 130 : 100) + (errors ? 870 : 0);
            if (cost > *allowance)
                return false;
            *allowance -= cost;
            if (errors) {
                ChunkComputeErrors(terrain, chunk);
                ChunkComputePeaks(terrain, chunk);
            }
            TerrainCreatePendingGeoset(terrain, chunk);
            chunk->flags = (chunk->flags & ~CHUNK_FLAG_BUILDING) | CHUNK_FLAG_GEOMETRY_CHANGED;
            MarkInstall(terrain, chunk);
            tasks.RemoveHead(kind);
            return true;
        }
        case ITerrain::TASK_PREDECIMATE:
            if (45 > *allowance)
                return false;
            *allowance -= 45;
            if (chunk && (chunk->flags & CHUNK_FLAG_BUILT)) {
                chunk->flags &= ~CHUNK_FLAG_PREDECIMATE_QUEUED;
                // Read before ChunkDecimate runs: a chunk already awaiting triangulation is in the
                // list and must not be added again.
                const bool marked = (chunk->flags & CHUNK_FLAG_AWAITING_TRIANGULATION) != 0;
                if (ChunkDecimate(terrain, chunk, u.camera) && !marked)
                    u.triangulationList.ArrayAdd({ chunk->coord[0], chunk->coord[1] });
            }
            tasks.RemoveHead(kind);
            return true;
        case ITerrain::TASK_DECIMATE: {
            // The listed chunks are triangulated in one go; the step is
            // charged their costs and finishes even past the allowance.
            int64_t cost = 0;
            for (const ITerrain::ChunkCoord & c : u.triangulationList)
                if (const Chunk * listed = TerrainChunkGet(terrain, c.x, c.y)) {
                    const int64_t n = LeafCount(*listed);
                    // Two parts, each capped at 1000. For n = 100 they are (143300 + 204800) >> 10
                    // = 339 and 200, so the chunk costs 539.
                    cost += std::min<int64_t>(1000, (n * 1433 + 204800) >> 10) + std::min<int64_t>(1000, n + 100);
                }
            *allowance -= cost;
            if (u.triangulationList.Count()) {
                TerrainLodTriangulateList(terrain, u.triangulationList.Ptr(), u.triangulationList.Count());
                // Goes by the flag over the whole terrain and not by the list, so any built chunk
                // awaiting modeling is taken.
                for (Chunk * c : terrain->chunks) {
                    if (c && (c->flags & CHUNK_FLAG_BUILT) && (c->flags & CHUNK_FLAG_AWAITING_MODELING)) {
                        ChunkModel(c);
                        c->hasIndices = true;
                        MarkInstall(terrain, c);
                    }
                }
            }
            u.triangulationList.ArraySetCount(0);
            u.modelingList.ArraySetCount(0);
            tasks.RemoveHead(kind);
            return true;
        }
        case ITerrain::TASK_LIGHT:
            // Checked before the chunk is, so a light task costs its 1000 even when its chunk has
            // gone; a build task in that case costs nothing.
            if (1000 > *allowance)
                return false;
            *allowance -= 1000;
            if (chunk && (chunk->flags & CHUNK_FLAG_BUILT)) {
                chunk->flags = (chunk->flags & ~CHUNK_FLAG_LIGHT_QUEUED) | CHUNK_FLAG_LIGHTING;
                const uint32_t x = chunk->coord[0] * TERRAIN_CHUNK_SIZE, y = chunk->coord[1] * TERRAIN_CHUNK_SIZE;
                const uint32_t rect[4] = { x, y, x + TERRAIN_CHUNK_SIZE + 1, y + TERRAIN_CHUNK_SIZE + 1 };
                TerrainRelight(terrain, rect);
                chunk->flags &= ~CHUNK_FLAG_LIGHTING;
            }
            tasks.RemoveHead(kind);
            return true;
        case ITerrain::TASK_TEXTURE:
            if (!chunk || !(chunk->flags & CHUNK_FLAG_BUILT)) {
                tasks.RemoveHead(kind);
                return true;
            }
            if (task->phase == 0) {
                // Fixes the level this task works at. The queued flag is cleared with it, so a
                // later change of level can queue a new texture task.
                chunk->installedTexLevel = chunk->texLevel;
                chunk->flags = (chunk->flags & ~CHUNK_FLAG_TEXTURE_QUEUED) | CHUNK_FLAG_TEXTURING;
                TerrainTexBegin(terrain, chunk);
                task->phase = 1;
                task->texture = 0;
                return true;
            }
            // The step charges the allowance itself. On false the task keeps its place and phase
            // for the next run.
            if (!TerrainTexRunStep(terrain, chunk, task, allowance))
                return false;
            // Phases 1 to 5 are the texture's work; past 5 it is complete and the chunk may be
            // installed.
            if (task->phase > 5) {
                MarkInstall(terrain, chunk);
                chunk->flags &= ~CHUNK_FLAG_TEXTURING;
                tasks.RemoveHead(kind);
            }
            return true;
        default:
            ASSERT(!"an active task kind below TASKS");
            return false;
    }
}

// The caller must have found the decimate task active, as Step is told the kind without a check. A
// single step is enough, since that kind never stops for lack of allowance.
void RunDecimateToEnd (Terrain * terrain) {
    int64_t allowance = 5000000;
    Task * task = terrain->taskMgr.Active();
    if (task)
        Step(terrain, task, ITerrain::TASK_DECIMATE, &allowance);
}

void InstallAll (Terrain * terrain) {
    UpdateState & u = *terrain->update;
    for (const ITerrain::ChunkCoord & c : u.installList) {
        Chunk * chunk = TerrainChunkGet(terrain, c.x, c.y);
        if (chunk && (chunk->flags & CHUNK_FLAG_BUILT))
            TerrainInstallChunk(chunk, terrain);
    }
    u.installList.ArraySetCount(0);
}

} // namespace

void TerrainUpdateInit (Terrain * terrain) {
    terrain->update = new UpdateState();
}

void TerrainUpdateFree (Terrain * terrain) {
    if (!terrain->update)
        return;
    // Lets queued work finish before the queue is destroyed, as far as one run's allowance of
    // 5,000,000 goes. Destroy then deals with whatever is left.
    if (terrain->taskMgr.count)
        TerrainUpdateRun(terrain, 5000);
    terrain->taskMgr.Destroy();
    delete[] terrain->update->nearVertices;
    delete terrain->update;
    terrain->update = nullptr;
}

void TerrainRequestLod (Terrain * terrain) {
    Update(terrain).flags |= UPDATE_LOD_REQUEST;
}

void TerrainUpdateRun (Terrain * terrain, unsigned budget) {
    UpdateState & u = Update(terrain);
    ITerrain::TaskMgr & tasks = terrain->taskMgr;
    if (u.flags & UPDATE_SUSPENDED)
        return;
    // Done ahead of the empty check below, because it may fill the queue and give this run
    // something to do.
    if (!tasks.count && (u.flags & UPDATE_LOD_REQUEST))
        ReevaluateLod(terrain);
    // Chunks may still be waiting to be installed after the last task has gone, for instance when
    // DropRect cancelled it.
    if (!tasks.count) {
        if (u.installList.Count())
            InstallAll(terrain);
        return;
    }
    // A budget of 0 takes the larger of the set budget and the boost. One unit is worth 1000, the
    // price of the dearest build or light step, so even a budget of 1 has room for one of them.
    int64_t allowance = (int64_t)(budget ? budget : (u.m_budget > u.boost ? u.m_budget : u.boost)) * 1000;
    // The 5000 of a camera jump lasts for one run. Smaller boosts wear off by one a run, 10, 9 and
    // so on, down to 3.
    u.boost = u.boost == 5000 ? 3 : (u.boost > 4 ? u.boost - 1 : 3);
    while (allowance > 0) {
        const uint32_t stamp = tasks.CurrentStamp();
        // A new stamp means the work queued under the one before is done, so its chunks appear
        // together. It is also the point where a waiting detail request is met while the queue is
        // not empty.
        if (stamp != u.lastStamp) {
            InstallAll(terrain);
            u.lastStamp = stamp;
            if (u.flags & UPDATE_LOD_REQUEST)
                ReevaluateLod(terrain);
        }
        const unsigned kind = tasks.m_activeTask;
        if (kind == ITerrain::TASK_NONE)
            break;
        if (!Step(terrain, tasks.Active(), kind, &allowance))
            break;
        // With no tasks left the stamps can start again from 0. lastStamp gets a value unlike any
        // new stamp, so the next task counts as a change.
        if (!tasks.count) {
            u.stampCounter = 0;
            u.lastStamp = 0xFFFFFFFF;
            InstallAll(terrain);
            break;
        }
    }
}

void TerrainUpdate (Terrain * terrain, const MathVec3 & camera, const MathVec3 & cameraVector, bool runTasks) {
    UpdateState & u = Update(terrain);
    // A camera that is not finite changes nothing; its floor could not be converted to an integer
    // either.
    if (!std::isfinite(camera.x) || !std::isfinite(camera.y) || !std::isfinite(camera.z))
        return;
    // Half chunks of 1536, counted east from the west edge and, as y grows northward, south from
    // the north edge.
    const double fx = std::floor(((double)camera.x - terrain->mapRect.x0) / 1536.0);
    const double fy = std::floor(((double)terrain->mapRect.y1 - camera.y) / 1536.0);
    // Clamped so that the conversion stays in range for a camera very far away.
    const int32_t hx = (int32_t)std::fmax(-1e6, std::fmin(1e6, fx));
    const int32_t hy = (int32_t)std::fmax(-1e6, std::fmin(1e6, fy));
    // The four chunks around the camera's quarter; none west or north of
    // the terrain.
    u.flags &= ~UPDATE_NEAR_WAITING;
    if (hx >= 0 && hy >= 0) {
        static const int s_offsets[4][4][2] = {
            { { -1, -1 }, { 0, -1 }, { -1, 0 }, { 0, 0 } },
            { { 0, -1 }, { 1, -1 }, { 1, 0 }, { 0, 0 } },
            { { -1, 0 }, { -1, 1 }, { 0, 1 }, { 0, 0 } },
            { { 1, 0 }, { 0, 1 }, { 1, 1 }, { 0, 0 } },
        };
        // The quarter of the chunk that holds the camera picks the three neighbours nearest to it.
        // For hx = 5 and hy = 2 the chunk is (2, 1) and q is 1, the north-east quarter, which
        // gives (2, 0), (3, 0), (3, 1) and (2, 1).
        const unsigned q = (unsigned)(hy % 2) * 2 + (unsigned)(hx % 2);
        for (const auto & o : s_offsets[q]) {
            const int64_t x = hx / 2 + o[0], y = hy / 2 + o[1];
            if (x < 0 || y < 0 || x >= terrain->chunkDims[0] || y >= terrain->chunkDims[1])
                continue;
            const Chunk * chunk = TerrainChunkGet(terrain, (uint32_t)x, (uint32_t)y);
            if (chunk && (chunk->flags & CHUNK_FLAG_NEAR_PENDING))
                u.flags |= UPDATE_NEAR_WAITING;
        }
    }
    const float mx = camera.x - u.camera.x, my = camera.y - u.camera.y;
    // 2359296 is 1536 squared: a move of more than half a chunk since the last call counts as a
    // jump and gets 5000, so that the new surroundings fill in quickly.
    uint32_t boost = mx * mx + my * my > 2359296.0f ? 5000 : ((u.flags & UPDATE_NEAR_WAITING) ? 10 : 3);
    if (u.flags & UPDATE_NO_RUN) {
        // The last call's boost was never spent, so the larger one is kept; otherwise a jump
        // followed by a small move would lose its 5000.
        boost = boost > u.boost ? boost : u.boost;
        u.flags &= ~UPDATE_NO_RUN;
    }
    u.boost = boost;
    if (!runTasks)
        u.flags |= UPDATE_NO_RUN;
    // Detail is judged again once for each half chunk entered, and the window moves only on
    // entering another chunk. The new stamp keeps the tasks that follow apart from those already
    // queued.
    if (hx != u.cameraHalfChunk[0] || hy != u.cameraHalfChunk[1]) {
        ++u.stampCounter;
        u.cameraHalfChunk[0] = hx;
        u.cameraHalfChunk[1] = hy;
        const int32_t cx = (int32_t)std::floor(((double)camera.x - terrain->mapRect.x0) / TERRAIN_CHUNK_DIMS);
        const int32_t cy = (int32_t)std::floor(((double)terrain->mapRect.y1 - camera.y) / TERRAIN_CHUNK_DIMS);
        u.camera = camera;
        if (cx != u.cameraChunk[0] || cy != u.cameraChunk[1]) {
            u.cameraChunk[0] = cx;
            u.cameraChunk[1] = cy;
            MoveWindow(terrain);
        }
        u.flags |= UPDATE_LOD_REQUEST;
    }
    u.camera = camera;
    u.cameraVector = cameraVector;
    if (runTasks)
        TerrainUpdateRun(terrain, 0);
}

// Works the common queue until this chunk is no longer new, so other chunks' tasks are run along
// with it. A suspension is lifted for the duration and put back at the end.
void TerrainBuildChunkNow (Terrain * terrain, Chunk * chunk, unsigned budget) {
    UpdateState & u = Update(terrain);
    const uint32_t suspended = u.flags & UPDATE_SUSPENDED;
    u.flags &= ~UPDATE_SUSPENDED;
    // The boost of a jump has not been spent yet, so one large run takes the place of many small
    // ones.
    if (u.boost == 5000) {
        TerrainUpdateRun(terrain, 5000);
    } else {
        // Each run either drains tasks or triangulates; without tasks the
        // chunk cannot change, so the loop ends.
        while ((chunk->flags & CHUNK_FLAG_NEW) && terrain->taskMgr.count)
            TerrainUpdateRun(terrain, budget);
    }
    u.flags |= suspended;
}

// While suspended, tasks can still be queued but TerrainUpdateRun returns at once, and so
// TerrainFlushTasks does nothing.
void TerrainEnableUpdates (Terrain * terrain, bool enable) {
    UpdateState & u = Update(terrain);
    u.flags = enable ? (u.flags & ~UPDATE_SUSPENDED) : (u.flags | UPDATE_SUSPENDED);
}

void TerrainSetBudget (Terrain * terrain, unsigned budget) {
    // In the units of TerrainUpdateRun's budget: 3000 gives an allowance of 3,000,000. Of the
    // three, only the first is below a jump's boost of 5000.
    static const uint32_t s_budgets[MAP_TERRAIN_BUDGETS] = { 3000, 5000, 5000000 };
    ASSERT(budget < MAP_TERRAIN_BUDGETS);
    Update(terrain).m_budget = s_budgets[budget];
}

void TerrainSetRadiusScale (uint32_t multiplier) {
    s_radiusScale = multiplier ? multiplier : 1;
}

void TerrainSetViewRange (Terrain * terrain, float range) {
    // Rounded to whole chunks, then held between 3 and 12: with a side of 3072, a range of 12000
    // is 3.9 chunks and becomes 4. A range that is zero, negative or not finite gives 3.
    // MoveWindow picks the radius up when the camera next enters another chunk.
    const float chunks = std::isfinite(range) && range > 0.0f ? std::nearbyint(range / TERRAIN_CHUNK_DIMS) : 0.0f;
    Update(terrain).viewRadius = chunks < 3.0f ? 3 : (chunks > RADIUS_MAX ? RADIUS_MAX : (uint32_t)chunks);
}

// A single run with an allowance of 5,000,000; work beyond that stays queued.
void TerrainFlushTasks (Terrain * terrain) {
    if (terrain->taskMgr.count)
        TerrainUpdateRun(terrain, 5000);
}

void TerrainInvalidateRect (Terrain * terrain, const uint32_t rect[4], uint32_t flags) {
    UpdateState & u = Update(terrain);
    ASSERT(rect[0] <= rect[2] && rect[2] <= terrain->chunkDims[0] && rect[1] <= rect[3] && rect[3] <= terrain->chunkDims[1]);
    ++u.stampCounter;
    QueueRect(terrain, rect, flags);
    if (rect[2] < u.window[2]) {
        // The up to two columns east of the rectangle, within the window, are rebuilt as well with
        // their errors computed again. A rectangle ending at column 6 in a window ending at 20
        // adds columns 6 and 7.
        uint32_t next[4] = { rect[2], rect[1] > u.window[1] ? rect[1] : u.window[1], std::min(rect[2] + 2, u.window[2]), rect[3] < u.window[3] ? rect[3] : u.window[3] };
        if (next[1] < next[3]) {
            // QueueRect passes over chunks whose build is queued; clearing the flag makes it take
            // these too, so that they get the request for errors.
            for (uint32_t y = next[1]; y < next[3]; ++y)
                for (uint32_t x = next[0]; x < next[2]; ++x)
                    if (Chunk * c = TerrainChunkGet(terrain, x, y))
                        c->flags &= ~CHUNK_FLAG_BUILD_QUEUED;
            QueueRect(terrain, next, 1);
        }
    }
}

// Redoes work on chunks that are already built and creates none. Bit 1 of flags rebuilds near
// chunks, bit 2 relights; a chunk that is not rebuilt gets a new texture.
void TerrainRequeueRect (Terrain * terrain, const uint32_t rect[4], uint32_t flags) {
    UpdateState & u = Update(terrain);
    ++u.stampCounter;
    bool any = false;
    for (uint32_t y = rect[1]; y < rect[3]; ++y) {
        for (uint32_t x = rect[0]; x < rect[2]; ++x) {
            Chunk * chunk = TerrainChunkGet(terrain, x, y);
            if (!chunk || !(chunk->flags & CHUNK_FLAG_BUILT))
                continue;
            if (flags & 2) {
                chunk->flags |= CHUNK_FLAG_LIGHT_QUEUED;
                terrain->taskMgr.Add(ITerrain::TASK_LIGHT, u.stampCounter, x, y);
            }
            if ((flags & 1) && (chunk->flags & CHUNK_FLAG_NEAR) && !(chunk->flags & CHUNK_FLAG_BUILD_QUEUED)) {
                // The build brings its own texture task, hence the else below. Flags are 0 because
                // the light task has been added above.
                QueueBuild(terrain, chunk, 0);
                any = true;
            } else if (!(chunk->flags & CHUNK_FLAG_TEXTURE_QUEUED)) {
                chunk->flags |= CHUNK_FLAG_TEXTURE_QUEUED;
                terrain->taskMgr.Add(ITerrain::TASK_TEXTURE, u.stampCounter, x, y);
            }
        }
    }
    if (any)
        terrain->taskMgr.AddDecimate(u.stampCounter);
}

// Appends to models and leaves what is there; without a map query or a visibility list nothing is
// added.
void TerrainGatherModels (Terrain * terrain, unsigned visIndex, TArray<HGrModel> * models) {
    UpdateState & u = Update(terrain);
    ASSERT(models);
    const uint32_t * end = nullptr;
    const TerrainMapQuery * map = TerrainGetMapQuery();
    const uint32_t * rows = map ? map->visList(visIndex, 4, &end) : nullptr;
    if (!rows)
        return;
    const unsigned count = (unsigned)(end - rows);
    // The rows are about the map's window, which the map places by its own
    // reckoning of the camera's chunk: a camera on a chunk's edge may lie
    // in the next chunk by one and in this one by the other, and a camera
    // off the map has the window at the map's edge.
    int32_t column = 0, row = 0;
    if (!map->visOrigin || !map->visOrigin(&column, &row)) {
        // Puts the camera's chunk at bit 12 of row 12: for camera column 20 the rows start at
        // column 8, and 8 + 12 is 20 again.
        column = u.cameraChunk[0] - 12;
        row = u.cameraChunk[1] - 12;
    }
    for (unsigned r = 0; r < count && r < 32; ++r) {
        // 64 bit and signed, so rows north of the terrain come out negative and fail the window
        // test instead of wrapping round.
        const int64_t y = (int64_t)row + r;
        if (y < (int64_t)u.window[1] || y >= (int64_t)u.window[3])
            continue;
        for (unsigned b = 0; b < 32; ++b) {
            const int64_t x = (int64_t)column + b;
            // Each row holds 32 columns, the lowest bit being the westernmost.
            if (!((rows[r] >> b) & 1) || x < (int64_t)u.window[0] || x >= (int64_t)u.window[2])
                continue;
            const Chunk * chunk = TerrainChunkGet(terrain, (uint32_t)x, (uint32_t)y);
            if (!chunk || !(chunk->flags & CHUNK_FLAG_BUILT))
                continue;
            // Must come before overlay is read below, as the refresh may change it.
            TerrainChunkRefreshOverlay(terrain, const_cast<Chunk *>(chunk));
            if (chunk->model)
                models->ArrayAdd(chunk->model);
            if (chunk->overlay)
                models->ArrayAdd(chunk->overlay);
        }
    }
}
