// Frame relations: the tree, depth order by layer, the code and name
// tables, popups and overlays.
#include "engine/frame/frlocal.h"

#include "base/rtl/err.h"
#include "base/rtl/str.h"

namespace {

// The parent's address fills the upper half and the word the lower one, so equal codes or names
// under different parents have different keys.
uint64_t PackKey (const CRelation * parent, uint32_t word) {
    static_assert(sizeof(void *) == 4, "frame keys pack a pointer into 32 bits");
    return ((uint64_t)(uint32_t)(uintptr_t)parent << 32) | word;
}

// Codes and names link through members of the relation itself. Popups and overlays have nodes of
// their own, made in OnCreateStyle and deleted in BeforeTeardown. The full list of m_popup is also
// the stacking order, with the top popup at its tail.
struct Tables {
    THash<CRelation> m_code{ LinkOffsetOf(&CRelation::m_codeLink), 8 };
    THash<FrameNameKey> m_name{ (uint32_t)offsetof(FrameNameKey, m_link), 8 };
    THash<FrameTableNode> m_popup{ (uint32_t)offsetof(FrameTableNode, m_link), 8 };
    THash<FrameTableNode> m_overlay{ (uint32_t)offsetof(FrameTableNode, m_link), 8 };
};

Tables & RelationTables () {
    static Tables s_tables;
    return s_tables;
}

unsigned ChildLinkOffset () {
    static const unsigned s_offset = LinkOffsetOf(&CRelation::m_childLink);
    return s_offset;
}

unsigned DepthLinkOffset () {
    static const unsigned s_offset = LinkOffsetOf(&CRelation::m_depthLink);
    return s_offset;
}

// The name table holds the key inside the relation; stepping back by its offset gives the
// relation.
CRelation * RelationFromName (FrameNameKey * key) {
    static const unsigned s_offset = LinkOffsetOf(&CRelation::m_keyName);
    return reinterpret_cast<CRelation *>(reinterpret_cast<uint8_t *>(key) - s_offset);
}

FrameTableNode * FindNode (THash<FrameTableNode> & table, CRelation * relation) {
    return table.HashFind((uint32_t)(uintptr_t)relation);
}

// Inserts relation into its parent's depth list before the first sibling
// of a greater layer.
void InsertByLayer (CRelation * parent, CRelation * relation) {
    // Equal layers are passed over, so a newcomer follows its equals: layer 0 into 0, 0, 5 lands
    // third. Markers are passed too, and with no greater layer the link before null puts it at the
    // tail.
    TList<CRelation> & list = parent->m_depthList;
    CRelation * before = list.Head();
    while (before && (before->IsMarker() || before->m_layer <= relation->m_layer))
        before = list.ListNext(before);
    list.ListLink(relation, LIST_LINK_BEFORE, before);
}

// A walk may have its marker in the list at any time; it must never be taken for a sibling.
CRelation * SkipMarkersForward (const TList<CRelation> & list, CRelation * rel) {
    while (rel && rel->IsMarker())
        rel = list.ListNext(rel);
    return rel;
}

CRelation * SkipMarkersBack (const TList<CRelation> & list, CRelation * rel) {
    while (rel && rel->IsMarker())
        rel = list.ListPrev(rel);
    return rel;
}

Frame * TooltipFrame () {
    // The tooltip frame is the root's child with child id -1.
    if (!RelationTables().m_code.HashHead())
        return nullptr;
    FrameId id = FrameGetChild(0, -1);
    return id ? CMsg::Lookup(id) : nullptr;
}

} // namespace

static void ActivateNode (Frame * popupFrame, FrameTableNode * node);

// A negative code keeps its bit pattern: -1 fills the lower half with ones, as FrameGetChild does
// when it looks for it.
uint64_t FrameCodeKey::GetKey() const {
    return PackKey(m_parent, (uint32_t)m_code);
}

uint64_t FrameNameKey::GetKey() const {
    return PackKey(m_parent, m_hash);
}

CRelation::CRelation()
    : m_keyCode{ nullptr, 0 }, m_keyName{ nullptr, 0, {} }, m_childList(ChildLinkOffset()), m_depthList(DepthLinkOffset()) {}

CRelation::CRelation(CRelation * parent, int32_t code, const wchar_t name[])
    : m_keyCode{ parent, code }, m_keyName{ parent, name ? StrHashI(name) : 0, {} }, m_childList(ChildLinkOffset()), m_depthList(DepthLinkOffset()) {
    // Joins the parent's two lists and the tables. Only the first relation may be without a
    // parent, and IFrameGetRoot relies on that.
    Tables & t = RelationTables();
    if (!parent)
        ASSERT(m_keyCode.m_parent || !t.m_code.HashHead());
    else {
        parent->m_childList.ListLinkTail(this);
        InsertByLayer(parent, this);
    }
    t.m_code.HashAdd(this, HashKeyQword(m_keyCode.GetKey()));
    if (name) {
        uint64_t key = m_keyName.GetKey();
        // Where siblings share a name hash the first keeps the entry and later ones stay out of
        // the name table.
        if (!t.m_name.HashFindQword(key))
            t.m_name.HashAdd(&m_keyName, HashKeyQword(key));
    }
}

Frame * CRelation::GetFrame() {
    return FrameFromRelation(this);
}

Frame * CRelation::GetParent() {
    return m_keyCode.m_parent ? m_keyCode.m_parent->GetFrame() : nullptr;
}

// Child order is that of creation or FrameReorder, depth order goes by layer. The child argument
// is used by the next and previous cases alone and may be a walk's marker.
CRelation * CRelation::GetRelative(unsigned relation, CRelation * child) {
    switch (relation) {
        case FRAME_REL_FIRST_DEPTH:
            return SkipMarkersForward(m_depthList, m_depthList.Head());
        case FRAME_REL_FIRST_CHILD:
            return SkipMarkersForward(m_childList, m_childList.Head());
        case FRAME_REL_NEXT_DEPTH:
            return SkipMarkersForward(m_depthList, m_depthList.ListNext(child));
        case FRAME_REL_LAST_CHILD:
            return SkipMarkersBack(m_childList, m_childList.ListTail());
        case FRAME_REL_PREV_DEPTH:
            return SkipMarkersBack(m_depthList, m_depthList.ListPrev(child));
        case FRAME_REL_NEXT_CHILD:
            return SkipMarkersForward(m_childList, m_childList.ListNext(child));
        case FRAME_REL_PREV_CHILD:
            return SkipMarkersBack(m_childList, m_childList.ListPrev(child));
        case FRAME_REL_LAST_DEPTH:
            return SkipMarkersBack(m_depthList, m_depthList.ListTail());
        default:
            FATAL("No valid case for switch variable 'relation'");
    }
}

// The style given here must come again in BeforeTeardown, which expects the nodes made now.
void CRelation::OnCreateStyle(uint32_t style) {
    if ((style & FRAME_STYLE_OVERLAY) && (style & FRAME_STYLE_POPUP))
        FATAL("A frame cannot be both a popup and an overlay.");
    Tables & t = RelationTables();
    if (style & FRAME_STYLE_POPUP) {
        // The popup active so far is told before the new one goes on top.
        if (FrameTableNode * last = t.m_popup.m_fullList.ListTail())
            last->m_relation->GetFrame()->msg.Send(FRAME_MSG_ACTIVATE, (void *)0, nullptr);
        FrameTableNode * node = new FrameTableNode{ this, {} };
        t.m_popup.HashAdd(node, HashKeyDword(node->GetKey()));
        // Called directly, not through IFramePopupActivate, which would tell the last popup a
        // second time.
        ActivateNode(GetFrame(), node);
    }
    if (style & FRAME_STYLE_OVERLAY) {
        FrameTableNode * node = new FrameTableNode{ this, {} };
        t.m_overlay.HashAdd(node, HashKeyDword(node->GetKey()));
    }
}

// Has to run before Teardown, which asserts that the popup and overlay nodes are gone.
void CRelation::BeforeTeardown(uint32_t style) {
    Tables & t = RelationTables();
    if (style & FRAME_STYLE_POPUP) {
        FrameTableNode * thisNode = FindNode(t.m_popup, this);
        ASSERT(thisNode);
        // Closing the top popup hands over to the one below. The node is still in the list then,
        // so IFramePopupActivate finds it at the tail and tells it of its deactivation first. A
        // popup further down leaves quietly.
        if (thisNode == t.m_popup.m_fullList.ListTail()) {
            FrameTableNode * below = t.m_popup.m_fullList.ListPrev(thisNode);
            IFramePopupActivate(below ? below->m_relation->GetFrame() : nullptr);
        }
        t.m_popup.HashRemove(thisNode);
        delete thisNode;
    }
    if (style & FRAME_STYLE_OVERLAY) {
        FrameTableNode * thisNode = FindNode(t.m_overlay, this);
        ASSERT(thisNode);
        t.m_overlay.HashRemove(thisNode);
        delete thisNode;
    }
}

void CRelation::Teardown() {
    ASSERT(!m_keyCode.m_parent || m_childLink.IsLinked());
    ASSERT(!m_keyCode.m_parent || m_depthLink.IsLinked());
    Tables & t = RelationTables();
    ASSERT(!FindNode(t.m_overlay, this));
    ASSERT(!FindNode(t.m_popup, this));
    // A relation without a name, or whose name a sibling held first, was never added and must not
    // be removed.
    if (m_keyName.m_link.m_linkToFull.IsLinked())
        t.m_name.HashRemove(&m_keyName);
    t.m_code.HashRemove(this);
    m_depthLink.LinkUnlink();
    m_childLink.LinkUnlink();
    // Children still linked are let go, not destroyed.
    m_childList.ListUnlinkAll();
    m_depthList.ListUnlinkAll();
}

// Popups.

void IFramePopupActivate (Frame * popupFrame) {
    // Tells the top popup that it is no longer active, then raises the given one. With null it
    // stops after the first step.
    Tables & t = RelationTables();
    TList<FrameTableNode> & order = t.m_popup.m_fullList;
    // Read before the message, as the frame may not be there to ask afterwards.
    FrameId id = popupFrame ? popupFrame->msg.m_id : 0;
    if (FrameTableNode * last = order.ListTail()) {
        Frame * lastFrame = last->m_relation->GetFrame();
        lastFrame->msg.Send(FRAME_MSG_ACTIVATE, (void *)0, nullptr);
    }
    // The deactivation may have destroyed the popup.
    if (!popupFrame || !CMsg::Validate(id))
        return;
    // A frame without a popup node is left alone.
    if (FrameTableNode * node = FindNode(t.m_popup, &popupFrame->relation))
        ActivateNode(popupFrame, node);
}

// Puts the popup's node on top (below the tooltip and the drag frame) and
// tells the popup.
static void ActivateNode (Frame * popupFrame, FrameTableNode * node) {
    Tables & t = RelationTables();
    TList<FrameTableNode> & order = t.m_popup.m_fullList;
    bool changed = false;
    Frame * tooltip = TooltipFrame();
    Frame * drag = IFrameGetDragFrame();
    // The tooltip goes to the very tail, above the drag frame as well.
    if (popupFrame == tooltip) {
        if (order.ListTail() != node) {
            t.m_popup.HashMoveInFull(node, LIST_LINK_BEFORE, nullptr);
            changed = true;
        }
    } else if (popupFrame == drag) {
        // On top, only the tooltip above it.
        FrameTableNode * last = order.ListTail();
        bool tooltipOnTop = last && last != node && last->m_relation->GetFrame() == tooltip;
        // The place where the drag frame belongs: directly below a tooltip on top, else the tail.
        // In A, drag, tooltip it is already there and nothing moves.
        FrameTableNode * place = tooltipOnTop ? order.ListPrev(last) : last;
        if (place != node) {
            t.m_popup.HashMoveInFull(node, tooltipOnTop ? LIST_LINK_BEFORE : LIST_LINK_AFTER, last);
            changed = true;
        }
    } else {
        // Finds the highest other popup that is neither tooltip nor drag frame and goes right
        // above it. With A, B, drag, tooltip, raising A passes the last two, stops at B and gives
        // B, A, drag, tooltip.
        for (FrameTableNode * other = order.ListTail(); other; other = order.ListPrev(other)) {
            if (other == node)
                continue;
            Frame * otherFrame = other->m_relation->GetFrame();
            if (otherFrame == tooltip || otherFrame == drag)
                continue;
            if (order.ListNext(other) != node) {
                t.m_popup.HashMoveInFull(node, LIST_LINK_AFTER, other);
                changed = true;
            }
            break;
        }
    }
    // Sent even when the order stays the same, and after the move, so that the procedure finds
    // itself in its new place.
    popupFrame->msg.Send(FRAME_MSG_ACTIVATE, (void *)1, nullptr);
    // A new order may put another frame under a mouse that has not moved.
    if (changed) {
        IFrameCacheInvalidate();
        IFrameMouseReevaluate();
    }
}

// Climbs to the nearest popup around the frame, which may be the frame itself. When the climb ends
// at the root without one, the top popup is merely told that it is inactive.
void FrameActivate (FrameId frameId) {
    Frame * frame = IFrameLookup(frameId);
    for (; frame && frame->relation.GetParent(); frame = frame->relation.GetParent()) {
        if (frame->style & FRAME_STYLE_POPUP) {
            IFramePopupActivate(frame);
            return;
        }
    }
    IFramePopupActivate(nullptr);
}

// Queries.

Frame * IFrameGetRoot () {
    Tables & t = RelationTables();
    ASSERT(t.m_code.HashHead());
    // The root is added while the table is empty, so it is the first entry; at least one frame has
    // to exist.
    return t.m_code.HashHead()->GetFrame();
}

FrameId FrameGetParent (FrameId frameId) {
    Frame * parent = IFrameLookup(frameId)->relation.GetParent();
    return parent ? parent->msg.m_id : 0;
}

FrameId FrameGetChild (FrameId parent, int32_t childId) {
    Frame * parentFrame = IFrameLookupParent(parent);
    CRelation * found = RelationTables().m_code.HashFindQword(PackKey(&parentFrame->relation, (uint32_t)childId));
    return found ? found->GetFrame()->msg.m_id : 0;
}

// child is looked up for the next and previous relations only and may be 0 for the others. The
// result is 0 when there is no such relative.
FrameId FrameGetRelative (FrameId frameId, unsigned relation, FrameId child) {
    Frame * frame = IFrameLookup(frameId);
    CRelation * childRel = nullptr;
    if (relation == FRAME_REL_NEXT_DEPTH || relation == FRAME_REL_PREV_DEPTH || relation == FRAME_REL_NEXT_CHILD || relation == FRAME_REL_PREV_CHILD)
        childRel = &CMsg::Lookup(child)->relation;
    CRelation * found = frame->relation.GetRelative(relation, childRel);
    return found ? found->GetFrame()->msg.m_id : 0;
}

// A frame counts as its own ancestor, and an id of 0 has none.
bool FrameIsAncestor (FrameId ancestor, FrameId frameId) {
    Frame * ancestorFrame = IFrameLookup(ancestor);
    if (!frameId)
        return false;
    for (Frame * frame = CMsg::Lookup(frameId); frame; frame = frame->relation.GetParent())
        if (frame == ancestorFrame)
            return true;
    return false;
}

void FrameSetLayer (FrameId frameId, int32_t layer) {
    Frame * frame = IFrameLookup(frameId);
    if (frame->relation.m_layer == layer)
        return;
    frame->relation.m_layer = layer;
    if (CRelation * parent = frame->relation.m_keyCode.m_parent) {
        // Taken out first, so that the search does not meet the frame itself; it then follows the
        // siblings already in the new layer. Child order is not touched.
        frame->relation.m_depthLink.LinkUnlink();
        InsertByLayer(parent, &frame->relation);
    }
    IFrameCacheInvalidate();
    IFrameMouseReevaluate();
}

// Changes the order among children, not the depth order. Side 0 places the frame after the sibling
// and 1 before it; any other value changes nothing.
void FrameReorder (FrameId frameId, unsigned side, FrameId siblingId) {
    Frame * frame = IFrameLookup(frameId);
    Frame * parent = frame->relation.GetParent();
    ASSERT(parent);
    Frame * sibling = siblingId ? CMsg::Lookup(siblingId) : nullptr;
    ASSERT(!sibling || sibling->relation.GetParent() == parent);
    TList<CRelation> & list = parent->relation.m_childList;
    CRelation * siblingRel = sibling ? &sibling->relation : nullptr;
    // Linking a frame next to itself has no meaning, so it is skipped.
    if (siblingRel == &frame->relation)
        return;
    if (side == 0)
        list.ListLink(&frame->relation, LIST_LINK_AFTER, siblingRel);
    else if (side == 1)
        list.ListLink(&frame->relation, LIST_LINK_BEFORE, siblingRel);
}

// Finds the child that holds the entry, which is the first created when several share the hash.
Frame * IFrameFindByName (Frame * parent, uint32_t nameHash) {
    FrameNameKey * key = RelationTables().m_name.HashFindQword(PackKey(&parent->relation, nameHash));
    return key ? RelationFromName(key)->GetFrame() : nullptr;
}

// Stops when the array is full, so a result equal to capacity may mean that there are more.
static unsigned EnumTable (THash<FrameTableNode> & table, Frame ** array, unsigned capacity) {
    ASSERT(array);
    unsigned count = 0;
    for (FrameTableNode * node = table.HashHead(); node && count < capacity; node = table.HashNext(node))
        array[count++] = node->m_relation->GetFrame();
    return count;
}

unsigned IFrameEnumPopups (Frame ** array, unsigned capacity) {
    return EnumTable(RelationTables().m_popup, array, capacity);
}

unsigned IFrameEnumOverlays (Frame ** array, unsigned capacity) {
    return EnumTable(RelationTables().m_overlay, array, capacity);
}

// layerChanged is written in every case and is false when the walk has reached its end.
Frame * IFrameGetRelativeLayer (Frame * parent, unsigned relation, Frame * sibling, bool * layerChanged) {
    ASSERT(sibling);
    ASSERT(layerChanged);
    CRelation * found = parent->relation.GetRelative(relation, &sibling->relation);
    *layerChanged = found && found->m_layer != sibling->relation.m_layer;
    return found ? found->GetFrame() : nullptr;
}

// Walks with a marker.

CRelationWalk::CRelationWalk(CRelation * parent)
    : m_parent(parent) {}

// The marker is part of the walk, so it must leave the parent's list before its memory goes.
CRelationWalk::~CRelationWalk() {
    m_marker.m_childLink.LinkUnlink();
    m_marker.m_depthLink.LinkUnlink();
}

// The marker stands beside the frame last returned, not on it, so that frame may be destroyed
// before the next step. After the first child of A, B the list is A, marker, B; without A the next
// child is still B.
Frame * CRelationWalk::Step(unsigned relation) {
    bool continuing = relation == FRAME_REL_NEXT_DEPTH || relation == FRAME_REL_PREV_DEPTH || relation == FRAME_REL_NEXT_CHILD || relation == FRAME_REL_PREV_CHILD;
    CRelation * marker = &m_marker;
    // A next or previous step needs a first or last step before it, which links the marker.
    if (continuing)
        ASSERT(marker->m_childLink.IsLinked() || marker->m_depthLink.IsLinked());
    CRelation * found = m_parent->GetRelative(relation, marker);
    if (!found)
        return nullptr;
    bool depth = relation == FRAME_REL_FIRST_DEPTH || relation == FRAME_REL_NEXT_DEPTH || relation == FRAME_REL_PREV_DEPTH || relation == FRAME_REL_LAST_DEPTH;
    TList<CRelation> & list = depth ? m_parent->m_depthList : m_parent->m_childList;
    // Going forward the marker stands behind the frame, going back before it, so a further step
    // the same way moves on. Turning round returns the same frame once more.
    bool after = relation == FRAME_REL_FIRST_DEPTH || relation == FRAME_REL_FIRST_CHILD || relation == FRAME_REL_NEXT_DEPTH || relation == FRAME_REL_NEXT_CHILD;
    list.ListLink(&m_marker, after ? LIST_LINK_AFTER : LIST_LINK_BEFORE, found);
    return found->GetFrame();
}

// Clears nothing: it checks that destroying the frames has emptied the tables.
void IFrameRelationsResetForTest () {
    Tables & t = RelationTables();
    ASSERT(!t.m_code.HashHead());
    ASSERT(!t.m_popup.HashHead());
    ASSERT(!t.m_overlay.HashHead());
}
