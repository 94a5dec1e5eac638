// Mesh simplification by greedy edge collapse.
//
// Every vertex carries a plane-distance quadric of its faces (weighted by
// area) and the area-weighted moments of its texture coordinates. An edge
// costs the error of moving one of its ends onto the other; the queue
// hands out the cheapest edge, whose faces are removed and whose removed
// end moves onto the kept one. Borders and texture seams add the quadrics
// of planes through the edge perpendicular to its faces, so moving off
// them is expensive. The members of a welded group collapse and move as
// one. All records live in arrays reserved once, linked by plain pointers
// into rings: a vertex's uses, an edge's uses, a face's twins (the faces
// with the same corners). An edge is found from the vertex uses around its
// ends, a face's twins from the other faces on one of its edges, so that
// finding one reaches only records that lie around the place being
// changed; the queue is a heap of (cost, edge) pairs, so that a comparison
// never reaches into the records.
#include "engine/services/meshreduce/meshreduce.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grmatrix.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr float MESHREDUCE_INFINITY = std::numeric_limits<float>::infinity();
constexpr uint32_t EDGE_FLAG_BORDER = 2;
constexpr uint32_t EDGE_FLAG_SEAM = 4;
constexpr unsigned MR_NOT_QUEUED = ~0u;
// A move onto a vertex with more uses than this finds edges from the rings
// instead of a list of those around the vertex.
constexpr size_t MR_NEAR_MAX = 64;

// The ten distinct coefficients of a plane's symmetric 4 x 4 matrix
// (aa, ab, ac, ad, bb, bc, bd, cc, cd, dd), then the weight.
struct Quadric {
    float q[11];
};

// {w, w u, w v, w (u^2 + v^2)} of texture set 0.
struct UvMoments {
    float m[4];
};

void QuadricAdd (Quadric * dst, const Quadric & src) {
    for (unsigned i = 0; i < 11; ++i)
        dst->q[i] += src.q[i];
}

void MomentsAdd (UvMoments * dst, const UvMoments & src) {
    for (unsigned i = 0; i < 4; ++i)
        dst->m[i] += src.m[i];
}

Quadric QuadricFromPlane (float a, float b, float c, float d, float weight) {
    return { { a * a * weight, a * b * weight, a * c * weight, a * d * weight, b * b * weight, b * c * weight, b * d * weight, c * c * weight, c * d * weight, d * d * weight, weight } };
}

// sqrt(|p' Q p| / weight) with p = (x, y, z, 1); 0 without weight.
float QuadricError (const Quadric & quadric, const MathVec3 & p) {
    const float * q = quadric.q;
    if (!(q[10] > 0))
        return 0;
    float e = q[0] * p.x * p.x + 2 * q[1] * p.x * p.y + 2 * q[2] * p.x * p.z + 2 * q[3] * p.x + q[4] * p.y * p.y + 2 * q[5] * p.y * p.z + 2 * q[6] * p.y + q[7] * p.z * p.z + 2 * q[8] * p.z + q[9];
    return std::sqrt(std::fabs(e) / q[10]);
}

template <class T>
void RingInsert (T ** head, T * node) {
    if (!*head) {
        node->m_prev = node;
        node->m_next = node;
        *head = node;
        return;
    }
    node->m_next = *head;
    node->m_prev = (*head)->m_prev;
    (*head)->m_prev->m_next = node;
    (*head)->m_prev = node;
}

template <class T>
void RingRemove (T ** head, T * node) {
    if (node->m_next == node) {
        *head = nullptr;
    } else {
        node->m_prev->m_next = node->m_next;
        node->m_next->m_prev = node->m_prev;
        if (*head == node)
            *head = node->m_next;
    }
    node->m_prev = nullptr;
    node->m_next = nullptr;
}

struct MrVertexUse;
struct MrEdgeUse;
struct MrEdge;
struct MrFace;

// The members of a welded group: a run of the adjacency record, which
// outlives the reducer.
struct MrMembers {
    const uint16_t * m_data;
    size_t m_size;
    const uint16_t * begin () const { return m_data; }
    const uint16_t * end () const { return m_data + m_size; }
    const uint16_t * data () const { return m_data; }
    size_t size () const { return m_size; }
};

struct MrGroup {
    MrMembers members;
};

// What the move checks read comes first.
struct MrVertex {
    MathVec3 position;
    float u;
    float v;
    MrVertexUse * ring;
    MrGroup * shared;
    uint16_t index;
    bool locked;
    UvMoments moments;
    Quadric quadric;
};

// Edge use j of face k is m_edgeUses[3k + j]; the uses of its first and
// second vertex are m_vertexUses[6k + 2j] and [6k + 2j + 1]. Which face,
// edge use or end a use belongs to follows from its place. Both uses of
// an edge use's ends hold its edge, so that a walk round a vertex reads the
// edges from the ring's own records.
struct MrVertexUse {
    MrVertex * vPtr;
    // Null while the edge use is on no edge.
    MrEdge * edge;
    MrVertexUse * m_prev;
    MrVertexUse * m_next;
};

struct MrEdgeUse {
    MrEdgeUse * m_prev;
    MrEdgeUse * m_next;
};

struct MrFace {
    unsigned stamp;
    // The corners: the first vertices of the face's edge uses, kept up to
    // date as vertices move.
    MrVertex * cornerVertices[3];
    // The ring of the live faces with the same three corners (twins); a
    // face without twins is a ring of its own.
    MrFace * m_prev;
    MrFace * m_next;
    // False once the face is deleted, and for faces that take no part.
    bool live;
    // Faces with two equal corner indices are written as they came.
    bool passThrough;
    uint16_t corners[3];
};

// An edge stands for one pair of vertices: its ring holds the edge uses
// between them. Edges are set up as they are handed out, so that the parts
// of their array a reduction never reaches are never written.
struct MrEdge {
    MrEdgeUse * euPtr;
    // Its place in the queue, or MR_NOT_QUEUED.
    unsigned heapIndex;
    float cost;
    uint32_t flags;
    MrVertex * collapseVertex;
    unsigned stamp;
    MrEdge * nextFree;
    bool IsQueued () const { return heapIndex != MR_NOT_QUEUED; }
};

// A binary min-heap of edges on cost (the parent of position i is
// (i - 1) / 2), each entry holding its edge's cost as it was queued. A
// queued edge's cost only changes by taking it out and queueing it again.
class CMrQueue {
public:
    struct Entry {
        float cost;
        MrEdge * edge;
    };
    // Room for capacity entries: every queued edge is a live edge record.
    void Init (Entry * entries, unsigned capacity) {
        m_entries = entries;
        m_capacity = capacity;
        m_count = 0;
    }
    MrEdge * Root () const { return m_count ? m_entries[0].edge : nullptr; }
    void Add (MrEdge * edge) {
        ASSERT(!edge->IsQueued());
        ASSERT(m_count < m_capacity);
        m_entries[m_count] = { edge->cost, edge };
        edge->heapIndex = m_count++;
        MoveUp(edge->heapIndex);
    }
    void RemoveAt (unsigned index) {
        ASSERT(index < m_count);
        m_entries[index].edge->heapIndex = MR_NOT_QUEUED;
        Entry last = m_entries[--m_count];
        if (index == m_count)
            return;
        Place(last, index);
        if (index && last.cost < m_entries[(index - 1) / 2].cost)
            MoveUp(index);
        else
            MoveDown(index);
    }

private:
    Entry * m_entries = nullptr;
    unsigned m_count = 0;
    unsigned m_capacity = 0;

    void Place (const Entry & entry, unsigned index) {
        m_entries[index] = entry;
        entry.edge->heapIndex = index;
    }
    void MoveUp (unsigned index) {
        Entry entry = m_entries[index];
        while (index) {
            unsigned parent = (index - 1) / 2;
            if (!(entry.cost < m_entries[parent].cost))
                break;
            Place(m_entries[parent], index);
            index = parent;
        }
        Place(entry, index);
    }
    void MoveDown (unsigned index) {
        Entry entry = m_entries[index];
        unsigned count = m_count;
        for (;;) {
            unsigned child = 2 * index + 1;
            if (child >= count)
                break;
            if (child + 1 < count && m_entries[child + 1].cost < m_entries[child].cost)
                ++child;
            if (!(m_entries[child].cost < entry.cost))
                break;
            Place(m_entries[child], index);
            index = child;
        }
        Place(entry, index);
    }
};

MathVec3 FaceNormal (const MathVec3 & p0, const MathVec3 & p1, const MathVec3 & p2) {
    return MathCross3(MathSub3(p1, p0), MathSub3(p2, p0));
}

float Length3 (const MathVec3 & v) {
    return std::sqrt(MathDot3(v, v));
}

// The area of the triangle of the three vertices' texture coordinates.
float TextureArea (const MrVertex * a, const MrVertex * b, const MrVertex * c) {
    float cross = (b->u - a->u) * (c->v - a->v) - (b->v - a->v) * (c->u - a->u);
    return std::fabs(cross) * 0.5f;
}

// The reducer's working memory, one block of about 300 bytes a face. The
// block of the last reduction is kept for the next one while it is at most
// MR_KEPT_BYTES (model loading reduces geoset after geoset, and every fresh
// page costs a fault: a fresh block for 20,000 faces added some 10 ms to a
// 13 ms reduction); a reduction that finds it in use on another thread, or
// needs more, has a block of its own for the call.
constexpr size_t MR_KEPT_BYTES = 8u << 20;
std::atomic<bool> s_keptBusy{ false };
uint8_t * s_kept = nullptr;
size_t s_keptBytes = 0;

class CMrWork {
public:
    CMrWork() = default;
    CMrWork(const CMrWork &) = delete;
    CMrWork & operator= (const CMrWork &) = delete;
    ~CMrWork() {
        MemFree(m_own);
        if (m_holdsKept)
            s_keptBusy.store(false, std::memory_order_release);
    }
    // The work area, or null when it cannot be had.
    uint8_t * Take (size_t bytes) {
        ASSERT(!m_holdsKept && !m_own);
        if (bytes >= MAX_ALLOC)
            return nullptr;
        if (!s_keptBusy.exchange(true, std::memory_order_acquire)) {
            m_holdsKept = true;
            if (s_keptBytes < bytes) {
                MemFree(s_kept);
                s_kept = nullptr;
                s_keptBytes = 0;
                if (bytes <= MR_KEPT_BYTES) {
                    s_kept = static_cast<uint8_t *>(ALLOC((unsigned)bytes));
                    s_keptBytes = bytes;
                }
            }
            if (s_keptBytes >= bytes)
                return s_kept;
        }
        m_own = static_cast<uint8_t *>(MemAlloc((unsigned)bytes, MEM_FLAG_MAY_FAIL, __FILE__, __LINE__));
        return m_own;
    }

private:
    bool m_holdsKept = false;
    uint8_t * m_own = nullptr;
};

struct MergedEdge {
    MrVertex * end0;
    MrVertex * end1;
    MrVertex * collapseVertex;
    // The edge when the list was made; collapses may free it and give its
    // record to another pair.
    MrEdge * edge;
};

class CMeshReducer {
public:
    [[nodiscard]] bool Init (uint32_t fvf, unsigned vertexCount, const void * vertices, unsigned indexCount, const uint16_t indices[], const MeshReduceAdjacency & adjacency, float borderWeight, float seamWeight);
    void Lock (unsigned lockedCount, const uint16_t lockedIndices[]);
    void CollapseToError (float maxError);
    void CollapseCount (unsigned count);
    void GetIndices (TArray<uint16_t> * out) const;

private:
    // Every array, the tables' slots and the queue lie in one block.
    CMrWork m_work;
    MrVertex * m_vertices = nullptr;
    MrVertexUse * m_vertexUses = nullptr;
    MrEdgeUse * m_edgeUses = nullptr;
    MrFace * m_faces = nullptr;
    MrEdge * m_edges = nullptr;
    std::vector<MrGroup> m_groups;
    unsigned m_vertexCount = 0;
    unsigned m_faceCount = 0;
    unsigned m_edgeCount = 0;
    unsigned m_edgeAlloc = 0;
    MrEdge * m_freeEdges = nullptr;
    bool m_hasTexCoords = false;
    unsigned m_visitStamp = 0;
    std::vector<MrVertexUse *> m_scratchUses;
    struct NearEdgeEntry {
        MrVertex * other;
        MrEdge * edge;
    };
    std::vector<NearEdgeEntry> m_nearEdges;
    bool m_nearListed = false;
    std::vector<MrFace *> m_scratchFaces;
    std::vector<MrEdge *> m_affectedEdges;
    std::vector<MergedEdge> m_merged;
    CMrQueue m_queue;

    MrEdge * FindExistingEdge (const MrVertex * a, const MrVertex * b) const;
    MrEdge * FindEdge (MrVertex * a, MrVertex * b);
    MrEdge * NewEdge ();
    void FreeEdge (MrEdge * edge);
    MrFace * FindTwin (const MrFace * face, unsigned pendingStamp);
    MrEdge * ListNear (const MrVertex * v, const MrVertex * w);
    MrEdge * NearEdge (MrVertex * w, MrVertex * other);
    void JoinEdge (MrEdgeUse * eu, MrEdge * edge);
    void LeaveEdge (MrEdgeUse * eu);
    void JoinTwins (MrFace * face, MrFace * twin);
    void LeaveTwins (MrFace * face);
    MrVertex * Corner (const MrFace * face, unsigned j) const { return face->cornerVertices[j]; }
    size_t UsePlace (const MrEdgeUse * eu) const { return (size_t)(eu - m_edgeUses); }
    MrEdgeUse * UseOf (const MrVertexUse * vu) const { return &m_edgeUses[(size_t)(vu - m_vertexUses) >> 1]; }
    bool IsFirstEnd (const MrVertexUse * vu) const { return ((vu - m_vertexUses) & 1) == 0; }
    MrVertexUse * EndUse (const MrEdgeUse * eu, unsigned end) const { return &m_vertexUses[2 * UsePlace(eu) + end]; }
    MrVertex * End (const MrEdgeUse * eu, unsigned end) const { return m_vertexUses[2 * UsePlace(eu) + end].vPtr; }
    // The vertex at the other end of the edge use holding vu.
    MrVertex * OtherEnd (const MrVertexUse * vu) const { return m_vertexUses[(size_t)(vu - m_vertexUses) ^ 1].vPtr; }
    MrFace * FaceOf (const MrVertexUse * vu) const { return &m_faces[(size_t)(vu - m_vertexUses) / 6]; }
    MrFace * FaceOf (const MrEdgeUse * eu) const { return &m_faces[UsePlace(eu) / 3]; }
    MrEdgeUse * FaceUse (const MrFace * face, unsigned j) const { return &m_edgeUses[3 * (size_t)(face - m_faces) + j]; }

    void ComputeCost (MrEdge * edge);
    bool CheckMove (const MrVertex * v, const MrVertex * w);
    void GetMergedEdges (const MrEdge * edge, std::vector<MergedEdge> * merged) const;
    bool CheckMerged (MrEdge * edge, const std::vector<MergedEdge> & merged);
    void DeleteFacesOnEdge (MrEdge * edge);
    void CollapseEdge (MrEdge * edge);
    void MoveVertex (MrVertex * v, MrVertex * w);
    MrVertex * NearestShared (const MrVertex * m, MrVertex * k) const;
    void QueueAll ();
    enum Step {
        STEP_END,
        STEP_REQUEUED,
        STEP_COLLAPSED
    };
    Step CollapseTop ();
};

// Any use whose other end is b names the edge, except a use taken off its
// edge while a vertex moves. The rings around both ends are walked in turn,
// so the search ends within twice the shorter one.
MrEdge * CMeshReducer::FindExistingEdge(const MrVertex * a, const MrVertex * b) const {
    const MrVertexUse * ua = a->ring;
    const MrVertexUse * ub = b->ring;
    if (!ua || !ub)
        return nullptr;
    const MrVertexUse * headA = ua;
    const MrVertexUse * headB = ub;
    for (;;) {
        if (OtherEnd(ua) == b) {
            if (MrEdge * edge = ua->edge)
                return edge;
        }
        ua = ua->m_next;
        if (ua == headA)
            return nullptr;
        if (OtherEnd(ub) == a) {
            if (MrEdge * edge = ub->edge)
                return edge;
        }
        ub = ub->m_next;
        if (ub == headB)
            return nullptr;
    }
}

MrEdge * CMeshReducer::FindEdge(MrVertex * a, MrVertex * b) {
    if (MrEdge * found = FindExistingEdge(a, b))
        return found;
    return NewEdge();
}

MrEdge * CMeshReducer::NewEdge() {
    MrEdge * edge = m_freeEdges;
    if (edge) {
        m_freeEdges = edge->nextFree;
    } else {
        ASSERT(m_edgeCount < m_edgeAlloc);
        edge = &m_edges[m_edgeCount++];
        edge->heapIndex = MR_NOT_QUEUED;
        edge->stamp = 0;
    }
    edge->euPtr = nullptr;
    edge->cost = 0;
    edge->flags = 0;
    edge->collapseVertex = nullptr;
    edge->nextFree = nullptr;
    return edge;
}

void CMeshReducer::FreeEdge(MrEdge * edge) {
    if (edge->IsQueued())
        m_queue.RemoveAt(edge->heapIndex);
    edge->nextFree = m_freeEdges;
    m_freeEdges = edge;
}

bool HasCorner (const MrFace * face, const MrVertex * v) {
    return face->cornerVertices[0] == v || face->cornerVertices[1] == v || face->cornerVertices[2] == v;
}

// A live face with the same corners as the face, which holds the face's
// first edge too, or null. Faces stamped pendingStamp have moved and are
// not yet in the ring of their new twins: they are passed over.
MrFace * CMeshReducer::FindTwin(const MrFace * face, unsigned pendingStamp) {
    const MrEdgeUse * first = FaceUse(face, 0);
    const MrVertex * third = Corner(face, 2);
    const MrEdgeUse * eu = first;
    do {
        MrFace * other = FaceOf(eu);
        if (other != face && other->live && other->stamp != pendingStamp && HasCorner(other, third))
            return other;
        eu = eu->m_next;
    } while (eu != first);
    return nullptr;
}

void CMeshReducer::JoinEdge(MrEdgeUse * eu, MrEdge * edge) {
    EndUse(eu, 0)->edge = edge;
    EndUse(eu, 1)->edge = edge;
    RingInsert(&edge->euPtr, eu);
}

void CMeshReducer::LeaveEdge(MrEdgeUse * eu) {
    MrEdge * edge = EndUse(eu, 0)->edge;
    RingRemove(&edge->euPtr, eu);
    EndUse(eu, 0)->edge = nullptr;
    EndUse(eu, 1)->edge = nullptr;
    if (!edge->euPtr)
        FreeEdge(edge);
}

void CMeshReducer::JoinTwins(MrFace * face, MrFace * twin) {
    if (!twin) {
        face->m_prev = face;
        face->m_next = face;
        return;
    }
    face->m_next = twin;
    face->m_prev = twin->m_prev;
    twin->m_prev->m_next = face;
    twin->m_prev = face;
}

void CMeshReducer::LeaveTwins(MrFace * face) {
    face->m_prev->m_next = face->m_next;
    face->m_next->m_prev = face->m_prev;
    face->m_prev = face;
    face->m_next = face;
}

bool CMeshReducer::Init(uint32_t fvf, unsigned vertexCount, const void * vertices, unsigned indexCount, const uint16_t indices[], const MeshReduceAdjacency & adjacency, float borderWeight, float seamWeight) {
    ASSERT(indexCount % 3 == 0);
    ASSERT(vertexCount <= MESHREDUCE_VERTICES_MAX);
    ASSERT(adjacency.indexAdjacency.Count() == indexCount);
    ASSERT(adjacency.sharedAdjacency.Count() == indexCount);
    unsigned stride = GrFvfGetStride(fvf);
    ASSERT(stride >= sizeof(MathVec3));
    m_hasTexCoords = (fvf & GR_FVF_TEXCOORD0) != 0;
    unsigned texOffset = GrFvfGetStride(fvf & 0xff);
    m_vertexCount = vertexCount;
    m_faceCount = indexCount / 3;

    m_edgeAlloc = indexCount + 1;
    // The block's layout: each array at a multiple of 16 bytes.
    size_t offsets[6];
    size_t total = 0;
    const size_t sizes[6] = {
        vertexCount * sizeof(MrVertex),
        2 * (size_t)indexCount * sizeof(MrVertexUse),
        indexCount * sizeof(MrEdgeUse),
        m_faceCount * sizeof(MrFace),
        m_edgeAlloc * sizeof(MrEdge),
        m_edgeAlloc * sizeof(CMrQueue::Entry),
    };
    for (unsigned i = 0; i < 6; ++i) {
        offsets[i] = total;
        total += (sizes[i] + 15) & ~(size_t)15;
    }
    uint8_t * block = m_work.Take(total);
    if (!block) {
        LogMsg(2, "MeshReduce: no work area of %u bytes for %u indices; the mesh is not simplified", (unsigned)std::min<size_t>(total, 0xFFFFFFFFu), indexCount);
        return false;
    }
    m_vertices = reinterpret_cast<MrVertex *>(block + offsets[0]);
    m_vertexUses = reinterpret_cast<MrVertexUse *>(block + offsets[1]);
    m_edgeUses = reinterpret_cast<MrEdgeUse *>(block + offsets[2]);
    m_faces = reinterpret_cast<MrFace *>(block + offsets[3]);
    m_edges = reinterpret_cast<MrEdge *>(block + offsets[4]);
    m_queue.Init(reinterpret_cast<CMrQueue::Entry *>(block + offsets[5]), m_edgeAlloc);

    for (unsigned i = 0; i < vertexCount; ++i) {
        MrVertex & v = m_vertices[i];
        const uint8_t * data = (const uint8_t *)vertices + (size_t)i * stride;
        v = {};
        v.index = (uint16_t)i;
        MemCopy(&v.position, data, sizeof(v.position));
        if (m_hasTexCoords) {
            MemCopy(&v.u, data + texOffset, sizeof(float));
            MemCopy(&v.v, data + texOffset + sizeof(float), sizeof(float));
        }
    }

    // Welded groups, one per run.
    const TArray<uint16_t> & runs = adjacency.sharedGroups;
    for (unsigned at = 0; at < runs.Count();) {
        unsigned count = runs[at];
        ASSERT(count <= runs.Count() - at - 1);
        m_groups.push_back({ { runs.Ptr() + at + 1, count } });
        at += count + 1;
    }
    for (MrGroup & group : m_groups) {
        for (uint16_t member : group.members) {
            ASSERT(member < vertexCount);
            ASSERT(!m_vertices[member].shared);
            m_vertices[member].shared = &group;
        }
    }

    // Every face is set below; the uses of faces that take no part are
    // never read; edges and face keys are set as they are handed out.

    for (unsigned k = 0; k < m_faceCount; ++k) {
        MrFace * face = &m_faces[k];
        *face = {};
        MrVertex * c[3];
        for (unsigned j = 0; j < 3; ++j) {
            uint16_t index = indices[3 * k + j];
            ASSERT(index < vertexCount);
            c[j] = &m_vertices[index];
            face->corners[j] = index;
            face->cornerVertices[j] = c[j];
        }
        if (c[0] == c[1] || c[1] == c[2] || c[2] == c[0]) {
            face->passThrough = true;
            continue;
        }
        for (unsigned j = 0; j < 3; ++j) {
            MrEdge * edge = FindEdge(c[j], c[(j + 1) % 3]);
            int32_t shared = adjacency.sharedAdjacency[3 * k + j];
            if (shared == -1)
                edge->flags |= EDGE_FLAG_BORDER;
            if (adjacency.indexAdjacency[3 * k + j] != shared)
                edge->flags |= EDGE_FLAG_SEAM;
            MrEdgeUse * eu = &m_edgeUses[3 * k + j];
            JoinEdge(eu, edge);
            for (unsigned end = 0; end < 2; ++end) {
                MrVertexUse * vu = &m_vertexUses[6 * k + 2 * j + end];
                vu->vPtr = c[(j + end) % 3];
                RingInsert(&vu->vPtr->ring, vu);
            }
        }
        // No face is pending here: the stamp is new.
        JoinTwins(face, FindTwin(face, ++m_visitStamp));
        face->live = true;

        float area = 0.5f * Length3(FaceNormal(c[0]->position, c[1]->position, c[2]->position));
        if (!(area > 0) || !std::isfinite(area))
            continue;
        GrPlane plane;
        GrPlaneFromPoints(&plane, c[0]->position, c[1]->position, c[2]->position);
        Quadric quadric = QuadricFromPlane(plane.nx, plane.ny, plane.nz, plane.d, area);
        for (MrVertex * corner : c)
            QuadricAdd(&corner->quadric, quadric);
    }

    if (m_hasTexCoords) {
        for (unsigned i = 0; i < vertexCount; ++i) {
            MrVertex & v = m_vertices[i];
            float w = v.quadric.q[10];
            v.moments = { { w, w * v.u, w * v.v, w * (v.u * v.u + v.v * v.v) } };
        }
    }

    // Border and seam penalties: planes through the edge, perpendicular to
    // each of its faces.
    // Edges in the order they were made: none has been freed yet.
    for (unsigned i = 0; i < m_edgeCount; ++i) {
        MrEdge * edge = &m_edges[i];
        if (!(edge->flags & (EDGE_FLAG_BORDER | EDGE_FLAG_SEAM)))
            continue;
        float penalty = ((edge->flags & EDGE_FLAG_BORDER) ? borderWeight : 0) + ((edge->flags & EDGE_FLAG_SEAM) ? seamWeight : 0);
        MrVertex * v0 = End(edge->euPtr, 0);
        MrVertex * v1 = End(edge->euPtr, 1);
        MathVec3 e = MathSub3(v1->position, v0->position);
        MrEdgeUse * eu = edge->euPtr;
        do {
            const MrFace * face = FaceOf(eu);
            MathVec3 n = FaceNormal(Corner(face, 0)->position, Corner(face, 1)->position, Corner(face, 2)->position);
            float area = 0.5f * Length3(n);
            MathNormalize3(&n);
            MathVec3 m = MathCross3(n, e);
            MathNormalize3(&m);
            if (area > 0 && std::isfinite(area) && MathDot3(m, m) > 0) {
                Quadric quadric = QuadricFromPlane(m.x, m.y, m.z, -MathDot3(m, v0->position), area);
                for (unsigned i = 0; i < 10; ++i)
                    quadric.q[i] *= penalty;
                QuadricAdd(&v0->quadric, quadric);
                QuadricAdd(&v1->quadric, quadric);
            }
            eu = eu->m_next;
        } while (eu != edge->euPtr);
    }

    for (MrGroup & group : m_groups) {
        Quadric quadric = {};
        UvMoments moments = {};
        for (uint16_t member : group.members) {
            QuadricAdd(&quadric, m_vertices[member].quadric);
            MomentsAdd(&moments, m_vertices[member].moments);
        }
        for (uint16_t member : group.members) {
            m_vertices[member].quadric = quadric;
            m_vertices[member].moments = moments;
        }
    }
    return true;
}

void CMeshReducer::Lock(unsigned lockedCount, const uint16_t lockedIndices[]) {
    for (unsigned i = 0; i < lockedCount; ++i) {
        ASSERT(lockedIndices[i] < m_vertexCount);
        MrVertex & v = m_vertices[lockedIndices[i]];
        v.locked = true;
        // The group collapses as one, so a lock holds every member.
        if (v.shared) {
            for (uint16_t member : v.shared->members)
                m_vertices[member].locked = true;
        }
    }
}

bool CMeshReducer::CheckMove(const MrVertex * v, const MrVertex * w) {
    unsigned stamp = ++m_visitStamp;
    float sum = 0;
    float texOld = 0;
    float texNew = 0;
    MrVertexUse * head = v->ring;
    if (!head)
        return true;
    MrVertexUse * vu = head;
    do {
        MrFace * face = FaceOf(UseOf(vu));
        vu = vu->m_next;
        // Each face holds two uses of v: the face's own stamp passes over
        // the second.
        if (face->stamp == stamp)
            continue;
        face->stamp = stamp;
        // Twins count once: their stamps pass over them.
        for (MrFace * twin = face->m_next; twin != face; twin = twin->m_next)
            twin->stamp = stamp;
        const MrVertex * c[3] = { Corner(face, 0), Corner(face, 1), Corner(face, 2) };
        MathVec3 n = FaceNormal(c[0]->position, c[1]->position, c[2]->position);
        sum += Length3(n);
        texOld += TextureArea(c[0], c[1], c[2]);
        for (const MrVertex *& corner : c) {
            if (corner == v)
                corner = w;
        }
        if (c[0] == c[1] || c[1] == c[2] || c[2] == c[0])
            continue;
        MathVec3 moved = FaceNormal(c[0]->position, c[1]->position, c[2]->position);
        if (Length3(moved) < 0.001f && sum >= 0.001f)
            return false;
        if (!(MathDot3(n, moved) >= 0.001f))
            return false;
        texNew += TextureArea(c[0], c[1], c[2]);
    } while (vu != head);
    return !(0.6f * texOld > texNew);
}

void CMeshReducer::ComputeCost(MrEdge * edge) {
    MrVertex * a = End(edge->euPtr, 0);
    MrVertex * b = End(edge->euPtr, 1);
    Quadric q = a->quadric;
    QuadricAdd(&q, b->quadric);
    UvMoments m = a->moments;
    MomentsAdd(&m, b->moments);
    float weight = q.q[10];
    float removeA = a->locked ? MESHREDUCE_INFINITY : QuadricError(q, b->position) * weight;
    float removeB = b->locked ? MESHREDUCE_INFINITY : QuadricError(q, a->position) * weight;
    if (m_hasTexCoords && m.m[0] > 0) {
        auto tex = [&] (const MrVertex * t) {
            float d = m.m[0] * (t->u * t->u + t->v * t->v) - 2 * (t->u * m.m[1] + t->v * m.m[2]) + m.m[3];
            if (!(d > 0))
                return 0.0f;
            return std::sqrt(m.m[0] * std::sqrt(d / m.m[0]) * 1.4142135f / 6.2831855f);
        };
        removeA += tex(b) * m.m[0];
        removeB += tex(a) * m.m[0];
    }
    float total = m.m[0] + weight;
    if (total > 0) {
        removeA /= total;
        removeB /= total;
    }
    // A cost that is not a number (from positions that are not finite)
    // never collapses.
    if (std::isnan(removeA))
        removeA = MESHREDUCE_INFINITY;
    if (std::isnan(removeB))
        removeB = MESHREDUCE_INFINITY;
    MrVertex * removed;
    MrVertex * kept;
    float cost;
    if (removeB > removeA) {
        removed = a;
        kept = b;
        cost = removeA;
    } else {
        removed = b;
        kept = a;
        cost = removeB;
    }
    edge->collapseVertex = removed;
    if (cost != MESHREDUCE_INFINITY) {
        bool fails = !CheckMove(removed, kept);
        if (!fails && removed->shared) {
            for (uint16_t member : removed->shared->members) {
                if (!CheckMove(&m_vertices[member], kept)) {
                    fails = true;
                    break;
                }
            }
        }
        if (fails)
            cost *= 4.0f;
    }
    edge->cost = cost;
    if (edge->IsQueued()) {
        m_queue.RemoveAt(edge->heapIndex);
        m_queue.Add(edge);
    }
}

void CMeshReducer::GetMergedEdges(const MrEdge * edge, std::vector<MergedEdge> * merged) const {
    merged->clear();
    MrVertex * a = End(edge->euPtr, 0);
    MrVertex * b = End(edge->euPtr, 1);
    if (!a->shared && !b->shared) {
        merged->push_back({ a, b, edge->collapseVertex, const_cast<MrEdge *>(edge) });
        return;
    }
    bool removeFirst = edge->collapseVertex == a;
    const uint16_t aLone[1] = { a->index };
    const uint16_t bLone[1] = { b->index };
    const uint16_t * aMembers = a->shared ? a->shared->members.data() : aLone;
    size_t aCount = a->shared ? a->shared->members.size() : 1;
    const uint16_t * bMembers = b->shared ? b->shared->members.data() : bLone;
    size_t bCount = b->shared ? b->shared->members.size() : 1;
    for (size_t i = 0; i < aCount; ++i) {
        for (size_t j = 0; j < bCount; ++j) {
            MrVertex * vi = &m_vertices[aMembers[i]];
            MrVertex * vj = &m_vertices[bMembers[j]];
            if (vi == vj)
                continue;
            MrEdge * found = FindExistingEdge(vi, vj);
            if (!found)
                continue;
            merged->push_back({ vi, vj, removeFirst ? vi : vj, found });
        }
    }
}

bool CMeshReducer::CheckMerged(MrEdge * edge, const std::vector<MergedEdge> & merged) {
    bool passes = true;
    for (const MergedEdge & entry : merged) {
        MrEdge * other = entry.edge;
        if (other->cost > edge->cost) {
            edge->cost = other->cost;
            passes = false;
        }
    }
    return passes;
}

void CMeshReducer::DeleteFacesOnEdge(MrEdge * edge) {
    m_scratchFaces.clear();
    MrEdgeUse * eu = edge->euPtr;
    do {
        m_scratchFaces.push_back(FaceOf(eu));
        eu = eu->m_next;
    } while (eu != edge->euPtr);
    for (MrFace * face : m_scratchFaces) {
        for (unsigned j = 0; j < 3; ++j) {
            MrEdgeUse * use = FaceUse(face, j);
            LeaveEdge(use);
            for (unsigned end = 0; end < 2; ++end) {
                MrVertexUse * vu = EndUse(use, end);
                RingRemove(&vu->vPtr->ring, vu);
            }
        }
        LeaveTwins(face);
        face->live = false;
    }
}

void CMeshReducer::CollapseEdge(MrEdge * edge) {
    MrVertex * x = edge->collapseVertex;
    ASSERT(x == End(edge->euPtr, 0) || x == End(edge->euPtr, 1));
    ASSERT(!x->locked);
    MrVertex * y = x == End(edge->euPtr, 0) ? End(edge->euPtr, 1) : End(edge->euPtr, 0);
    DeleteFacesOnEdge(edge);
    MoveVertex(x, y);
}

// Lists the edges around w for a move of v onto it, unless w has more than
// MR_NEAR_MAX uses; returns the edge between v and w, or null.
MrEdge * CMeshReducer::ListNear(const MrVertex * v, const MrVertex * w) {
    m_nearEdges.clear();
    m_nearListed = true;
    MrEdge * between = nullptr;
    if (MrVertexUse * head = w->ring) {
        MrVertexUse * vu = head;
        do {
            MrVertex * other = OtherEnd(vu);
            MrEdge * edge = vu->edge;
            if (other == v)
                between = edge;
            if (m_nearEdges.size() == MR_NEAR_MAX)
                m_nearListed = false;
            if (m_nearListed)
                m_nearEdges.push_back({ other, edge });
            vu = vu->m_next;
        } while (vu != head && !(between && !m_nearListed));
    }
    return between;
}

// The edge between w and other for a moved use: from the list of those
// around w, where a new one is added.
MrEdge * CMeshReducer::NearEdge(MrVertex * w, MrVertex * other) {
    if (!m_nearListed)
        return FindEdge(w, other);
    for (const NearEdgeEntry & entry : m_nearEdges) {
        if (entry.other == other)
            return entry.edge;
    }
    MrEdge * edge = NewEdge();
    if (m_nearEdges.size() == MR_NEAR_MAX)
        m_nearListed = false;
    else
        m_nearEdges.push_back({ other, edge });
    return edge;
}

void CMeshReducer::MoveVertex(MrVertex * v, MrVertex * w) {
    if (v == w)
        return;
    // Faces holding both vertices would be left with two corners: they go
    // as a collapse of their edge would take them.
    if (MrEdge * between = ListNear(v, w)) {
        DeleteFacesOnEdge(between);
        ListNear(v, w);
    }

    m_scratchUses.clear();
    if (MrVertexUse * head = v->ring) {
        MrVertexUse * vu = head;
        do {
            m_scratchUses.push_back(vu);
            vu = vu->m_next;
        } while (vu != head);
    }
    unsigned stamp = ++m_visitStamp;
    m_scratchFaces.clear();
    for (MrVertexUse * vu : m_scratchUses) {
        RingRemove(&v->ring, vu);
        vu->vPtr = w;
        RingInsert(&w->ring, vu);
        MrEdgeUse * eu = UseOf(vu);
        MrFace * face = FaceOf(eu);
        bool first = IsFirstEnd(vu);
        if (first)
            face->cornerVertices[UsePlace(eu) % 3] = w;
        MrVertex * other = End(eu, first ? 1 : 0);
        LeaveEdge(eu);
        JoinEdge(eu, NearEdge(w, other));
        if (face->stamp != stamp) {
            face->stamp = stamp;
            m_scratchFaces.push_back(face);
        }
    }
    // The moved faces are still in the rings of the twins of their old
    // corners until they join those of their new corners here, one by one.
    unsigned settled = ++m_visitStamp;
    for (MrFace * face : m_scratchFaces) {
        LeaveTwins(face);
        JoinTwins(face, FindTwin(face, stamp));
        face->stamp = settled;
    }

    QuadricAdd(&w->quadric, v->quadric);
    MomentsAdd(&w->moments, v->moments);

    stamp = ++m_visitStamp;
    m_affectedEdges.clear();
    if (MrVertexUse * head = w->ring) {
        MrVertexUse * vu = head;
        do {
            MrEdge * edge = vu->edge;
            if (edge->stamp != stamp) {
                edge->stamp = stamp;
                m_affectedEdges.push_back(edge);
            }
            vu = vu->m_next;
        } while (vu != head);
    }
    for (MrEdge * edge : m_affectedEdges) {
        ComputeCost(edge);
        if (!edge->IsQueued())
            m_queue.Add(edge);
    }
}

MrVertex * CMeshReducer::NearestShared(const MrVertex * m, MrVertex * k) const {
    if (!k->shared)
        return k;
    auto distSq = [m] (const MrVertex * t) {
        float du = t->u - m->u;
        float dv = t->v - m->v;
        return du * du + dv * dv;
    };
    MrVertex * best = k;
    float bestDist = distSq(k);
    for (uint16_t member : k->shared->members) {
        MrVertex * candidate = &m_vertices[member];
        if (candidate == k)
            continue;
        float d = distSq(candidate);
        if (d < bestDist) {
            best = candidate;
            bestDist = d;
        }
    }
    return best;
}

// Before the first collapse: every edge made is live, in the order made.
void CMeshReducer::QueueAll() {
    for (unsigned i = 0; i < m_edgeCount; ++i) {
        MrEdge * edge = &m_edges[i];
        ASSERT(edge->euPtr);
        ComputeCost(edge);
        if (!edge->IsQueued())
            m_queue.Add(edge);
    }
}

// Takes the top edge and collapses it with its merged edges.
CMeshReducer::Step CMeshReducer::CollapseTop() {
    {
        MrEdge * top = m_queue.Root();
        if (!top)
            return STEP_END;
        m_queue.RemoveAt(0);
        if (top->cost == MESHREDUCE_INFINITY)
            return STEP_END;
        std::vector<MergedEdge> & merged = m_merged;
        GetMergedEdges(top, &merged);
        if (!CheckMerged(top, merged)) {
            m_queue.Add(top);
            return STEP_REQUEUED;
        }
        MrVertex * r = top->collapseVertex;
        MrVertex * k = r == End(top->euPtr, 0) ? End(top->euPtr, 1) : End(top->euPtr, 0);
        // Until the first collapse, the edges found for the list stand.
        bool changed = false;
        for (const MergedEdge & entry : merged) {
            MrEdge * edge = changed ? FindExistingEdge(entry.end0, entry.end1) : entry.edge;
            if (!edge)
                continue;
            MrVertex * end0 = End(edge->euPtr, 0);
            MrVertex * end1 = End(edge->euPtr, 1);
            if (entry.collapseVertex != end0 && entry.collapseVertex != end1)
                continue;
            edge->collapseVertex = entry.collapseVertex;
            CollapseEdge(edge);
            changed = true;
        }
        if (r->shared) {
            for (uint16_t member : r->shared->members) {
                MrVertex * m = &m_vertices[member];
                MoveVertex(m, NearestShared(m, k));
            }
        }
        return STEP_COLLAPSED;
    }
}

void CMeshReducer::CollapseToError(float maxError) {
    QueueAll();
    for (;;) {
        MrEdge * top = m_queue.Root();
        if (!top || !(top->cost < maxError))
            return;
        if (CollapseTop() == STEP_END)
            return;
    }
}

void CMeshReducer::CollapseCount(unsigned count) {
    QueueAll();
    unsigned done = 0;
    while (done < count) {
        // A failed merge check re-queues the edge and counts nothing.
        Step step = CollapseTop();
        if (step == STEP_END)
            return;
        if (step == STEP_COLLAPSED)
            ++done;
    }
}

void CMeshReducer::GetIndices(TArray<uint16_t> * out) const {
    for (unsigned k = 0; k < m_faceCount; ++k) {
        const MrFace & face = m_faces[k];
        if (face.passThrough) {
            out->ArrayAppend(face.corners, 3);
        } else if (face.live) {
            for (unsigned j = 0; j < 3; ++j)
                out->ArrayAdd(Corner(&face, j)->index);
        }
    }
}

template <class TCollapse>
bool MeshReduce (uint32_t fvf, unsigned vertexCount, const void * vertices, unsigned indexCount, const uint16_t indices[], unsigned lockedCount, const uint16_t lockedIndices[], const MeshReduceAdjacency & adjacency, float borderWeight, float seamWeight, TArray<uint16_t> * out, TCollapse collapse) {
    ASSERT(out);
    CMeshReducer reducer;
    if (!reducer.Init(fvf, vertexCount, vertices, indexCount, indices, adjacency, borderWeight, seamWeight))
        return false;
    if (lockedCount)
        reducer.Lock(lockedCount, lockedIndices);
    collapse(&reducer);
    reducer.GetIndices(out);
    return true;
}

} // namespace

bool MeshReduceToError (uint32_t fvf, unsigned vertexCount, const void * vertices, unsigned indexCount, const uint16_t indices[], unsigned lockedCount, const uint16_t lockedIndices[], const MeshReduceAdjacency & adjacency, float maxError, float borderWeight, float seamWeight, TArray<uint16_t> * out) {
    return MeshReduce(fvf, vertexCount, vertices, indexCount, indices, lockedCount, lockedIndices, adjacency, borderWeight, seamWeight, out, [maxError] (CMeshReducer * reducer) { reducer->CollapseToError(maxError); });
}

bool MeshReduceToFaceCount (uint32_t fvf, unsigned vertexCount, const void * vertices, unsigned indexCount, const uint16_t indices[], unsigned lockedCount, const uint16_t lockedIndices[], const MeshReduceAdjacency & adjacency, uint32_t targetFaceCount, float borderWeight, float seamWeight, TArray<uint16_t> * out) {
    uint32_t faces = indexCount / 3;
    uint32_t collapses = targetFaceCount < faces ? (faces - targetFaceCount) / 2 : 0;
    return MeshReduce(fvf, vertexCount, vertices, indexCount, indices, lockedCount, lockedIndices, adjacency, borderWeight, seamWeight, out, [collapses] (CMeshReducer * reducer) { reducer->CollapseCount(collapses); });
}
