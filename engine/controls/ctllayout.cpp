// The layout of a frame's children: building the node list, applying it to
// a rectangle and measuring it.
#include "engine/controls/ctllayout.h"

#include "base/rtl/err.h"

#include <new>

#define IS_TRUE(x) ((x) != 0)

namespace Ui {

namespace {

// Stands in for no limit: SetDims and Measure turn a 0 component into it, so the walkers can take
// a plain minimum without testing for 0.
constexpr float UNBOUNDED = 100000.0f;
constexpr uint32_t CONSUME = CLayoutBase::CONSUME_H | CLayoutBase::CONSUME_V;

// Nodes of every layout, from before the program's entry to its exit.
TPool<CLayout::SizeNode> s_nodePool;

// Turns the place numbers of the public calls into margin flags. CENTER is one bit shared by both
// axes, so it has to be read together with the edge and fill bits. For example hPlace 0, vPlace 1
// with consume gives LEFT | CENTER | CONSUME_H, 0x86. A place outside 0 to 3 is fatal.
uint32_t PlaceFlags (uint32_t hPlace, uint32_t vPlace, bool consume) {
    uint32_t flags = 0;
    switch (hPlace) {
        case 0:
            flags |= CLayoutBase::LEFT;
            break;
        case 1:
            flags |= CLayoutBase::CENTER;
            break;
        case 2:
            flags |= CLayoutBase::RIGHT;
            break;
        case 3:
            flags |= CLayoutBase::FILL_H;
            break;
        default:
            FATAL("No valid case for switch variable 'hPlace'");
    }
    switch (vPlace) {
        case 0:
            flags |= CLayoutBase::TOP;
            break;
        case 1:
            flags |= CLayoutBase::CENTER;
            break;
        case 2:
            flags |= CLayoutBase::BOTTOM;
            break;
        case 3:
            flags |= CLayoutBase::FILL_V;
            break;
        default:
            FATAL("No valid case for switch variable 'hPlace'");
    }
    // A centred axis takes no consume flag, since there is no edge from which the room could be
    // taken.
    if (consume) {
        if (hPlace != 1)
            flags |= CLayoutBase::CONSUME_H;
        if (vPlace != 1)
            flags |= CLayoutBase::CONSUME_V;
    }
    return flags;
}

// Each axis needs a placement, and CENTER satisfies both masks. Opposite edges exclude each other,
// and a fill excludes the edges of its own axis.
void CheckMarginFlags (uint32_t marginFlags) {
    using L = CLayoutBase;
    ASSERT(marginFlags & L::HORIZONTAL_MASK);
    ASSERT(marginFlags & L::VERTICAL_MASK);
    ASSERT(!(((marginFlags) & (L::LEFT)) && ((marginFlags) & (L::RIGHT))));
    ASSERT(!(((marginFlags) & (L::BOTTOM)) && ((marginFlags) & (L::TOP))));
    ASSERT(!(((marginFlags) & (L::FILL_H)) && ((marginFlags) & (L::LEFT | L::RIGHT))));
    ASSERT(!(((marginFlags) & (L::FILL_V)) && ((marginFlags) & (L::BOTTOM | L::TOP))));
}

// Takes amount out of the rectangle at the edges of flags; with no edge on
// that axis the rectangle collapses to its middle on it, as a filling child
// does in the frame system's placement.
void ConsumeAxis (float amount, uint32_t edges, bool horizontal, MathRect * r) {
    if (edges) {
        FrameMarginsConsume(amount, edges, r);
        return;
    }
    // An amount plays no part here: a span of 0 to 100 becomes 50 to 50, which leaves later
    // members no room on the axis but keeps the rectangle valid.
    if (horizontal)
        r->x0 = r->x1 = (r->x0 + r->x1) / 2;
    else
        r->y0 = r->y1 = (r->y0 + r->y1) / 2;
}

} // namespace

// Replaces the size rule; the dims are copied, so the caller's vector need not outlive the call.
void CLayout::SizeNode::SetDims(const MathVec2 * dims, uint32_t dimsType) {
    ASSERT(dims);
    m_dims = *dims;
    // Drops the earlier rule so that exactly one is set, and keeps the hidden flag, so SetDims and
    // SetLayoutWhenHidden can be called in either order.
    m_dimsFlags &= FLAG_WHEN_HIDDEN;
    switch (dimsType) {
        case DIMS_MAX:
            if (m_dims.x == 0)
                m_dims.x = UNBOUNDED;
            if (m_dims.y == 0)
                m_dims.y = UNBOUNDED;
            m_dimsFlags |= FLAG_DIMS_MAX;
            break;
        case DIMS_MIN:
            m_dimsFlags |= FLAG_DIMS_MIN;
            break;
        case DIMS_FIXED:
            m_dimsFlags |= FLAG_DIMS_FIXED;
            break;
        default:
            FATAL("No valid case for switch variable 'dimsType'");
    }
}

void CLayout::SizeNode::SetMargins(const MathRect * margins) {
    ASSERT(margins);
    m_margins = *margins;
}

void CLayout::SizeNode::SetLayoutWhenHidden(bool whenHidden) {
    if (whenHidden)
        m_dimsFlags |= FLAG_WHEN_HIDDEN;
    else
        m_dimsFlags &= (uint8_t)~FLAG_WHEN_HIDDEN;
}

CLayout::CLayout() = default;

// The nodes live in the shared pool, which outlasts the layout, so they have to be handed back
// here.
CLayout::~CLayout() {
    Clear();
}

// Keeps the placement bits only of an axis that still has its consume flag. LEFT | CENTER |
// CONSUME_H loses the vertical mask, CENTER with it, and comes out as LEFT | CONSUME_H.
uint32_t CLayout::FilterSpaceFlags(uint32_t flags) const {
    if (!(flags & CONSUME_H))
        flags &= ~HORIZONTAL_MASK;
    if (!(flags & CONSUME_V))
        flags &= ~VERTICAL_MASK;
    return flags;
}

// Needed before Apply or Measure, which assert a frame. Child ids are looked up under it during
// those calls, not when nodes are added.
void CLayout::SetFrame(FrameId frameId) {
    m_frameId = frameId;
}

// Appends a node with no margins and no size limit. The list owns it until Clear; callers may use
// the returned pointer up to then to set margins, dims or the hidden flag.
CLayout::SizeNode * CLayout::AddNode(uint32_t type, uint32_t flags) {
    SizeNode * node = new (s_nodePool.PoolAlloc(sizeof(SizeNode), "Ui::CLayout::SizeNode")) SizeNode;
    node->m_childId = 0;
    // Has to be zeroed before SetDims below, which keeps the hidden bit of whatever value it
    // finds.
    node->m_dimsFlags = 0;
    node->m_margins = { 0, 0, 0, 0 };
    node->m_marginFlags = flags;
    node->m_nodeType = type;
    const MathVec2 unbounded = { 0, 0 };
    node->SetDims(&unbounded, DIMS_MAX);
    m_nodes.ArrayAdd(node);
    return node;
}

// Opens a column: the nodes added from here to the matching EndGroup are its members, and these
// may be groups themselves.
CLayout::SizeNode * CLayout::BeginGroup(uint32_t hPlace, uint32_t vPlace, bool consume) {
    return AddNode(CODE_COLUMN, PlaceFlags(hPlace, vPlace, consume));
}

// Opens a row, closed by EndGroup like a column. Its members use up width instead of height.
CLayout::SizeNode * CLayout::BeginCrossGroup(uint32_t hPlace, uint32_t vPlace, bool consume) {
    return AddNode(CODE_ROW, PlaceFlags(hPlace, vPlace, consume));
}

// The null closes the innermost open group. Only an empty list is refused here; a group left open
// is found when Apply or Measure walks the list.
void CLayout::EndGroup() {
    ASSERT(m_nodes.Count());
    m_nodes.ArrayAdd(nullptr);
}

// A child cannot be the root, so a group must have been begun first. The child frame need not
// exist yet, as only its id is stored.
CLayout::SizeNode * CLayout::AddChild(uint32_t childId, uint32_t hPlace, uint32_t vPlace, bool consume) {
    ASSERT(m_nodes.Count() != 0);
    uint32_t flags = PlaceFlags(hPlace, vPlace, consume);
    CheckMarginFlags(flags);
    SizeNode * node = AddNode(CODE_CHILD, flags);
    node->m_childId = childId;
    return node;
}

// A space is built as a consuming node, and fill is refused because a space needs an edge to take
// its size from. It has effect only along the axis of its group: one placed left takes width in a
// row and nothing in a column.
void CLayout::AddSpace(float size, uint32_t hPlace, uint32_t vPlace) {
    uint32_t marginFlags = PlaceFlags(hPlace, vPlace, true);
    if (marginFlags & (LEFT | RIGHT))
        marginFlags |= CONSUME_H;
    if (marginFlags & (BOTTOM | TOP))
        marginFlags |= CONSUME_V;
    ASSERT(marginFlags);
    ASSERT(!IS_TRUE(marginFlags & (FILL_H | FILL_V)));
    SizeNode * node = AddNode(CODE_SPACE, marginFlags);
    // Shares its storage with m_childId, so the node type must be checked before either is read.
    node->m_spaceSize = size;
}

// Ends the life of every node pointer handed out by the Begin calls and AddChild. The layout keeps
// its frame and can be built again.
void CLayout::Clear() {
    for (SizeNode * node : m_nodes) {
        if (node) {
            // The nodes were made by placement new in pool memory, so they are destroyed by hand
            // and freed to the pool, not deleted. The null entries that close groups own nothing.
            node->~SizeNode();
            s_nodePool.PoolFree(node);
        }
    }
    m_nodes.ArraySetCount(0);
}

// Groups and spaces count as visible. A child that does not exist is never visible, even with
// FLAG_WHEN_HIDDEN, so the callers pass only existing frames on to measuring and placement.
bool CLayout::IsVisible(const SizeNode * node) const {
    if (node->m_nodeType != CODE_CHILD)
        return true;
    FrameId child = FrameGetChild(m_frameId, (int32_t)node->m_childId);
    if (!child)
        return false;
    return FrameIsShown(child) || (node->m_dimsFlags & SizeNode::FLAG_WHEN_HIDDEN);
}

// Places the whole tree in a copy of rect. The walk must end on the root's closing null, the last
// entry; a second root or a stray EndGroup leaves entries behind and trips the assertions.
void CLayout::Apply(const MathRect & rect) {
    ASSERT(m_frameId);
    if (!m_nodes.Count())
        return;
    unsigned index = 0;
    MathRect r = rect;
    ApplyNode(&index, &r, CONSUME_V);
    ASSERT(index == m_nodes.Count() - 1);
    ASSERT(*m_nodes.Top() == NULL);
}

// Places one node, with its members if it is a group, and leaves in *rect the room for the next
// sibling. On return *index is at the node's last entry: the node itself, or the closing null of a
// group. axisMask is the one consume flag that counts in the parent, CONSUME_V in a column and
// CONSUME_H in a row.
void CLayout::ApplyNode(unsigned * index, MathRect * rect, uint32_t axisMask) {
    const SizeNode * thisNode = m_nodes[*index];
    MathRect r = *rect;
    ASSERT(MathRectIsValid(r));
    // Taken before the margins come off, because MeasureNode subtracts them itself.
    float w = r.x1 - r.x0;
    float h = r.y1 - r.y0;
    if (thisNode->m_dimsFlags & SizeNode::FLAG_DIMS_MAX) {
        w = MathMin(w, thisNode->m_dims.x);
        h = MathMin(h, thisNode->m_dims.y);
    }
    const MathRect & m = thisNode->m_margins;
    const float hM = m.x0 + m.x1;
    const float vM = m.y0 + m.y1;

    // A consume flag across the parent's axis is dropped, so a member of a column uses up height
    // but leaves the full width to the next one.
    uint32_t f = thisNode->m_marginFlags;
    if ((f & ~CONSUME) == CENTER)
        f = CENTER;
    else
        f = (f & ~CONSUME) | (f & axisMask);

    const bool visible = IsVisible(thisNode);
    const MathRect entry = r;
    // Only the margin at the node's own edge comes off before placement; the opposite one follows
    // after it. A centred or filled axis loses both now. y grows upwards, so m.y0 is the bottom
    // margin and m.y1 the top one.
    if (visible) {
        if (f & LEFT)
            FrameMarginsConsume(m.x0, LEFT, &r);
        else if (f & RIGHT)
            FrameMarginsConsume(m.x1, RIGHT, &r);
        else if (f & (CENTER | FILL_H))
            FrameMarginsConsume(m.x0, LEFT, &r), FrameMarginsConsume(m.x1, RIGHT, &r);
        if (f & BOTTOM)
            FrameMarginsConsume(m.y0, BOTTOM, &r);
        else if (f & TOP)
            FrameMarginsConsume(m.y1, TOP, &r);
        else if (f & (CENTER | FILL_V))
            FrameMarginsConsume(m.y0, BOTTOM, &r), FrameMarginsConsume(m.y1, TOP, &r);
    }

    switch (thisNode->m_nodeType) {
        case CODE_COLUMN:
        case CODE_ROW: {
            const uint32_t memberMask = thisNode->m_nodeType == CODE_COLUMN ? CONSUME_V : CONSUME_H;
            // Measuring runs on a copy of the index, since the members still have to be walked for
            // placement below.
            unsigned measureIndex = *index;
            MathVec2 measured = MeasureNode(&measureIndex, { w, h }, memberMask);
            // The measured size includes the group's margins, which r has already lost, so they
            // come off again.
            MathVec2 size = { MathMax(measured.x - hM, 0.0f), MathMax(measured.y - vM, 0.0f) };
            MathRect g = r;
            // g is the box the members share. An edge placement shrinks it to the measured size
            // against that edge, while a filled axis keeps all of r.
            if (f & BOTTOM)
                g.y1 = g.y0 + size.y;
            else if (f & TOP)
                g.y0 = g.y1 - size.y;
            else if ((f & CENTER) && !(f & FILL_V)) {
                // CENTER may belong to the other axis, hence the fill test before this. A group 20
                // high in a span of 0 to 100 gets 40 to 60.
                float mid = (g.y0 + g.y1) / 2;
                g.y0 = mid - size.y / 2;
                g.y1 = mid + size.y / 2;
            }
            if (f & LEFT)
                g.x1 = g.x0 + size.x;
            else if (f & RIGHT)
                g.x0 = g.x1 - size.x;
            else if ((f & CENTER) && !(f & FILL_H)) {
                float mid = (g.x0 + g.x1) / 2;
                g.x0 = mid - size.x / 2;
                g.x1 = mid + size.x / 2;
            }
            for (;;) {
                // Reaching the end of the list means that the group was never closed.
                if (++*index >= m_nodes.Count())
                    FATAL("node == NULL");
                const SizeNode * node = m_nodes[*index];
                if (!node)
                    break;
                ASSERT(thisNode->m_nodeType != CODE_ROW || IS_TRUE(node->m_marginFlags & HORIZONTAL_MASK));
                ASSERT(thisNode->m_nodeType != CODE_COLUMN || IS_TRUE(node->m_marginFlags & VERTICAL_MASK));
                // Each member shrinks g for the next, so the order of the list decides who gets
                // the room first.
                ApplyNode(index, &g, memberMask);
            }
            if (visible) {
                // f holds at most one consume flag here, as axisMask has a single bit. The members
                // only used up g, so the group's own size is now taken from r.
                if (f & CONSUME_V)
                    ConsumeAxis(size.y, f & (BOTTOM | TOP), false, &r);
                else if (f & CONSUME_H)
                    ConsumeAxis(size.x, f & (LEFT | RIGHT), true, &r);
            }
            break;
        }
        case CODE_CHILD:
            if (visible) {
                FrameMarginsParams request = {};
                const MathVec2 & dims = thisNode->m_dims;
                const uint8_t rule = thisNode->m_dimsFlags;
                // A maximum includes the margins, so they are subtracted, while fixed and minimum
                // sizes are passed as they are. On a filled axis a fixed size takes the maximum's
                // branch: 60 with margins of 5 and 3 is passed as 52. A 0 sets no request.
                if (dims.x != 0) {
                    if ((rule & SizeNode::FLAG_DIMS_FIXED) && !(f & FILL_H))
                        request.inputMask |= 1, request.width = dims.x;
                    else if (rule & SizeNode::FLAG_DIMS_MIN)
                        request.inputMask |= 4, request.width = dims.x;
                    else
                        request.inputMask |= 2, request.width = MathMax(dims.x - hM, 0.0f);
                }
                if (dims.y != 0) {
                    if ((rule & SizeNode::FLAG_DIMS_FIXED) && !(f & FILL_V))
                        request.inputMask |= 8, request.height = dims.y;
                    else if (rule & SizeNode::FLAG_DIMS_MIN)
                        request.inputMask |= 0x20, request.height = dims.y;
                    else
                        request.inputMask |= 0x10, request.height = MathMax(dims.y - vM, 0.0f);
                }
                FrameMarginsPlace(FrameGetChild(m_frameId, (int32_t)thisNode->m_childId), f, &r, &request);
            }
            break;
        case CODE_SPACE: {
            // A space whose direction is not the group's has no edges left here and takes nothing.
            const uint32_t edges = FilterSpaceFlags(f) & (LEFT | RIGHT | BOTTOM | TOP);
            if (edges)
                FrameMarginsConsume(thisNode->m_spaceSize, edges, &r);
            break;
        }
        default:
            FATAL("thisNode->m_nodeType");
    }

    if (visible) {
        // With the node's room used up, the opposite margin now separates it from the next
        // sibling. Without consume, the span from before the margins comes back, so they do not
        // narrow later siblings.
        if (f & CONSUME_H) {
            if (f & LEFT)
                FrameMarginsConsume(m.x1, LEFT, &r);
            else if (f & RIGHT)
                FrameMarginsConsume(m.x0, RIGHT, &r);
        } else if (hM != 0) {
            r.x0 = entry.x0;
            r.x1 = entry.x1;
        }
        if (f & CONSUME_V) {
            if (f & BOTTOM)
                FrameMarginsConsume(m.y1, BOTTOM, &r);
            else if (f & TOP)
                FrameMarginsConsume(m.y0, TOP, &r);
        } else if (vM != 0) {
            r.y0 = entry.y0;
            r.y1 = entry.y1;
        }
    }
    ASSERT(MathRectIsValid(r));
    *rect = r;
}

// Gives the size the root group wants within maxDims, margins included, and moves no frame itself.
// An empty layout measures as {0, 0}.
MathVec2 CLayout::Measure(const MathVec2 & maxDims) {
    ASSERT(m_frameId);
    if (!m_nodes.Count())
        return { 0, 0 };
    MathVec2 a = { maxDims.x == 0 ? UNBOUNDED : maxDims.x, maxDims.y == 0 ? UNBOUNDED : maxDims.y };
    unsigned index = 0;
    MathVec2 out = MeasureNode(&index, a, CONSUME_V);
    ASSERT(index == m_nodes.Count() - 1);
    ASSERT(*m_nodes.Top() == NULL);
    return out;
}

// Returns the node's size with its margins and advances *index just as ApplyNode does. ApplyNode
// relies on it to size groups, so both must treat flags, margins and size rules alike.
MathVec2 CLayout::MeasureNode(unsigned * index, MathVec2 available, uint32_t axisMask) {
    const SizeNode * thisNode = m_nodes[*index];
    const bool visible = IsVisible(thisNode);
    const MathRect & m = thisNode->m_margins;
    const float hM = m.x0 + m.x1;
    const float vM = m.y0 + m.y1;
    const uint8_t rule = thisNode->m_dimsFlags;
    const MathVec2 & dims = thisNode->m_dims;
    MathVec2 a = available;
    bool skipQuery = false;
    if (rule & SizeNode::FLAG_DIMS_MAX) {
        a.x = MathMin(a.x, dims.x);
        a.y = MathMin(a.y, dims.y);
    } else if (rule & SizeNode::FLAG_DIMS_FIXED) {
        // With both sides fixed the content cannot change the result and need not be asked. With
        // one side fixed, that side becomes the limit under which the other is measured.
        if (dims.x != 0 && dims.y != 0)
            skipQuery = true;
        else if (dims.x != 0)
            a.x = dims.x;
        else if (dims.y != 0)
            a.y = dims.y;
    }
    // Margins larger than the room leave 0, not a negative size; the end of the method looks for
    // that 0.
    a.x = MathMax(a.x - hM, 0.0f);
    a.y = MathMax(a.y - vM, 0.0f);
    MathVec2 out = { 0, 0 };

    switch (thisNode->m_nodeType) {
        case CODE_COLUMN:
        case CODE_ROW: {
            const bool row = thisNode->m_nodeType == CODE_ROW;
            const uint32_t memberMask = row ? CONSUME_H : CONSUME_V;
            MathVec2 localMaxDims = a;
            for (;;) {
                if (++*index >= m_nodes.Count())
                    FATAL("node == NULL");
                const SizeNode * node = m_nodes[*index];
                if (!node)
                    break;
                MathVec2 size = MeasureNode(index, localMaxDims, memberMask);
                // Keeps the remaining room from going negative, which the assertions below rely
                // on.
                size.x = MathMin(size.x, localMaxDims.x);
                size.y = MathMin(size.y, localMaxDims.y);
                // The members of a fixed group are still walked, as *index has to reach the
                // closing null.
                if (skipQuery)
                    continue;
                const bool consumes = IS_TRUE(node->m_marginFlags & CONSUME);
                if (row) {
                    ASSERT(IS_TRUE(node->m_marginFlags & HORIZONTAL_MASK));
                    // Widths add up along a row and use up its room, while the height is that of
                    // the tallest member. A column does the same with the axes swapped.
                    if (consumes) {
                        out.x += size.x;
                        localMaxDims.x -= size.x;
                        ASSERT(localMaxDims.x >= 0.0f);
                    }
                    out.y = MathMax(out.y, size.y);
                } else {
                    ASSERT(IS_TRUE(node->m_marginFlags & VERTICAL_MASK));
                    out.x = MathMax(out.x, size.x);
                    if (consumes) {
                        out.y += size.y;
                        localMaxDims.y -= size.y;
                        ASSERT(localMaxDims.y >= 0.0f);
                    }
                }
            }
            // Hands the room left over to the test at the end, which then sees whether the members
            // used all of it.
            a = localMaxDims;
            break;
        }
        case CODE_CHILD:
            if (!skipQuery && visible)
                FrameMeasure(&out, FrameGetChild(m_frameId, (int32_t)thisNode->m_childId), a);
            break;
        case CODE_SPACE: {
            // Holds because AddNode gives a space the maximum rule and AddSpace returns no node on
            // which to change it.
            ASSERT(!skipQuery);
            // Keeps the consume flag of the parent's axis only, so the filter leaves the space a
            // size on that axis or none.
            uint32_t flags = thisNode->m_marginFlags & ~(axisMask == CONSUME_V ? CONSUME_H : CONSUME_V);
            flags = FilterSpaceFlags(flags);
            if (flags & (LEFT | RIGHT))
                out.x = thisNode->m_spaceSize;
            else if (flags & (BOTTOM | TOP))
                out.y = thisNode->m_spaceSize;
            break;
        }
        default:
            FATAL("thisNode->m_nodeType");
    }

    if (visible) {
        // The rule is applied before the margins are added, so a fixed width of 60 with margins of
        // 5 and 3 measures 68. A child that is not visible skips both and adds no margins.
        if (rule & SizeNode::FLAG_DIMS_FIXED) {
            if (dims.x != 0)
                out.x = dims.x;
            if (dims.y != 0)
                out.y = dims.y;
        } else if (rule & SizeNode::FLAG_DIMS_MIN) {
            if (dims.x != 0)
                out.x = MathMax(out.x, dims.x);
            if (dims.y != 0)
                out.y = MathMax(out.y, dims.y);
        }
        out.x += hM;
        out.y += vM;
    }
    // When margins or members have used up all the room, the answer is the room given. Margins of
    // 150 on both sides in a width of 200 would otherwise give 300.
    if (a.x == 0)
        out.x = available.x;
    if (a.y == 0)
        out.y = available.y;
    return out;
}

} // namespace Ui
