// Layout: measuring, the margins placement with which procedures place
// children, and the anchor layout items of a frame's layout part.
#include "engine/frame/frlocal.h"

#include "base/rtl/err.h"

namespace {

constexpr float UNBOUNDED = 100000;

// Regions: index row * 3 + column; rows bottom 0, middle 1, top 2;
// columns centre 0, left 1, right 2.
unsigned RowOf (uint32_t flags) {
    return (flags & FRAME_LAYOUT_BOTTOM) ? 0 : (flags & FRAME_LAYOUT_TOP) ? 2
                                                                          : 1;
}

unsigned ColumnOf (uint32_t flags) {
    return (flags & FRAME_LAYOUT_LEFT) ? 1 : (flags & FRAME_LAYOUT_RIGHT) ? 2
                                                                          : 0;
}

bool Occupied (const MathRect & r) {
    return r.x0 < r.x1 && r.y0 < r.y1;
}

// An item placed in the frame's whole client area.
class CAreaItem : public CLayoutItem {
public:
    void Place (FrameLayoutState * state, Frame * frame, bool final) override;
    bool KeyTest (uint32_t key) const override { return key == m_childId; }
};

} // namespace

struct FrameLayoutState {
    MathVec2 area;
    MathRect regions[9];
    TArray<uint32_t> flags;
    TArray<uint32_t> childIds;
    TArray<MathRect> rects;

    explicit FrameLayoutState(const MathVec2 & size)
        : area(size) {
        float W = size.x, H = size.y;
        const MathVec2 anchors[9] = {
            { W / 2, 0 },
            { 0, 0 },
            { W, 0 },
            { W / 2, H / 2 },
            { 0, H / 2 },
            { W, H / 2 },
            { W / 2, H },
            { 0, H },
            { W, H },
        };
        for (unsigned i = 0; i < 9; ++i)
            regions[i] = { anchors[i].x, anchors[i].y, anchors[i].x, anchors[i].y };
    }
};

void CAreaItem::Place(FrameLayoutState * state, Frame * frame, bool final) {
    FrameId childId = FrameGetChild(frame->msg.m_id, (int32_t)m_childId);
    Frame * child = childId ? CMsg::Lookup(childId) : nullptr;
    bool raised = child && (child->style & (FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY));
    if (!final && raised)
        return;
    float W = state->area.x, H = state->area.y;
    MathVec2 size = { 0, 0 };
    if (child) {
        size = IFrameMeasure(child, raised ? MathVec2{ 1, 1 } : state->area);
        if (!CMsg::Validate(childId))
            child = nullptr;
        else
            child->style |= FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE;
        size.x = MathMax(size.x, 0.0f);
        size.y = MathMax(size.y, 0.0f);
    }
    unsigned row = RowOf(m_flags), column = ColumnOf(m_flags);
    float x = column == 1 ? 0 : column == 2 ? W - size.x
                                            : (W - size.x) / 2;
    float y = row == 0 ? 0 : row == 2 ? H - size.y
                                      : (H - size.y) / 2;
    if (child && !raised) {
        x = MathMax(MathMin(x, W - size.x), 0.0f);
        y = MathMax(MathMin(y, H - size.y), 0.0f);
    }
    MathRect & region = state->regions[row * 3 + column];
    region.x0 = MathMin(region.x0, x);
    region.y0 = MathMin(region.y0, y);
    region.x1 = MathMax(region.x1, x + size.x);
    region.y1 = MathMax(region.y1, y + size.y);
    state->flags.ArrayAdd(m_flags);
    state->childIds.ArrayAdd(m_childId);
    state->rects.ArrayAdd({ x, y, x + size.x, y + size.y });
    if (final && child) {
        FrameSetPos(childId, { x, y });
        FrameSetSize(childId, size);
    }
}

// Places the frame's items in area; measured receives their extent.
void IFrameLayoutPlaceItems (Frame * frame, const MathVec2 & area, bool final, MathVec2 * measured) {
    FrameLayoutState state(area);
    FrameId id = frame->msg.m_id;
    for (unsigned i = 0; i < frame->layoutItems.Count(); ++i) {
        frame->layoutItems[i]->Place(&state, frame, final);
        if (!CMsg::Validate(id))
            return;
    }
    if (!measured)
        return;
    float g = IFrameGetTextStyleHeight(0);
    float W = area.x, H = area.y;
    // A line of three regions: the centre one measured from its axis.
    auto lineExtent = [&] (const MathRect & side0, const MathRect & centre, const MathRect & side1, bool horizontal) -> float {
        auto extent = [&] (const MathRect & r, bool isCentre) -> float {
            if (horizontal)
                return isCentre ? 2 * MathMax(r.x1 - W / 2, W / 2 - r.x0) : r.x1 - r.x0;
            return isCentre ? 2 * MathMax(r.y1 - H / 2, H / 2 - r.y0) : r.y1 - r.y0;
        };
        unsigned sides = (Occupied(side0) ? 1 : 0) + (Occupied(side1) ? 1 : 0);
        if (Occupied(centre)) {
            unsigned n = 1 + sides;
            return extent(centre, true) + 2 * MathMax(Occupied(side0) ? extent(side0, false) : 0.0f, Occupied(side1) ? extent(side1, false) : 0.0f) + (float)(n - 1) * g;
        }
        if (!sides)
            return -1;
        return (Occupied(side0) ? extent(side0, false) : 0) + (Occupied(side1) ? extent(side1, false) : 0) + (float)(sides - 1) * g;
    };
    float width = 0, height = 0;
    for (unsigned row = 0; row < 3; ++row)
        width = MathMax(width, lineExtent(state.regions[row * 3 + 1], state.regions[row * 3 + 0], state.regions[row * 3 + 2], true));
    for (unsigned column = 0; column < 3; ++column)
        height = MathMax(height, lineExtent(state.regions[0 * 3 + column], state.regions[1 * 3 + column], state.regions[2 * 3 + column], false));
    MathVec2 result = { width, height };
    for (unsigned i = 0; i < frame->layoutItems.Count(); ++i)
        frame->layoutItems[i]->ExtentCheck(&result);
    *measured = result;
}

MathVec2 IFrameMeasure (Frame * frame, MathVec2 available) {
    FrameId id = frame->msg.m_id;
    FrameDims minSize;
    FrameGetMinSize(id, &minSize);
    available.x = available.x <= 0 ? UNBOUNDED : MathMax(available.x, (float)minSize.x);
    available.y = available.y <= 0 ? UNBOUNDED : MathMax(available.y, (float)minSize.y);
    MathRect m;
    FrameGetMargins(id, &m);
    if (!CMsg::Validate(id))
        return { 0, 0 };
    float w = MathMax(available.x - m.x0 - m.x1, 0.0f);
    float h = MathMax(available.y - m.y1 - m.y0, 0.0f);
    MathVec2 size = { 0, 0 };
    FrameMsgMeasure measure = { w, h, &size };
    frame->msg.Send(FRAME_MSG_MEASURE, &measure, nullptr);
    if (!CMsg::Validate(id))
        return { 0, 0 };
    if (size.x == 0 || size.y == 0) {
        MathVec2 form = IFrameFormSize(frame);
        if (size.x == 0)
            size.x = MathMin(w, form.x);
        if (size.y == 0)
            size.y = MathMin(h, form.y);
    }
    if ((size.x == 0 || size.y == 0) && frame->layoutItems.Count()) {
        MathVec2 items = { 0, 0 };
        IFrameLayoutPlaceItems(frame, { w, h }, false, &items);
        if (!CMsg::Validate(id))
            return { 0, 0 };
        if (size.x == 0)
            size.x = items.x;
        if (size.y == 0)
            size.y = items.y;
    }
    return { size.x + m.x0 + m.x1, size.y + m.y1 + m.y0 };
}

void IFrameLayoutDestroy (Frame * frame) {
    while (frame->layoutItems.Count())
        delete frame->layoutItems.ArrayPop();
    frame->layoutItems.ArraySetAlloc(0, 0);
}

void FrameUpdateLayout (FrameId frameId) {
    Frame * frame = IFrameLookup(frameId);
    if (Frame * parent = frame->relation.GetParent()) {
        if (frame->style & FRAME_STYLE_PARENT_UPDATE) {
            FrameUpdateLayout(parent->msg.m_id);
            if (!CMsg::Validate(frameId))
                return;
        }
        if ((frame->style & FRAME_STYLE_PARENT_RELAYOUT) && CMsg::Validate(parent->msg.m_id)) {
            parent->state.Change(FRAME_STATE_LAYOUT_REQUESTED, 0, 0);
            IFrameLayoutQueue(parent);
        }
    }
    frame->msg.Notify(FRAME_NOTIFY_RECT_CHANGED, 0, nullptr);
    if (!CMsg::Validate(frameId))
        return;
    // Measured on some axis: an empty placement where the form gives none.
    MathVec2 size = IFramePlacementSize(frame);
    FrameDims form = IFrameFormControlSize(frame, 0, 0);
    if ((size.x == 0 && form.x == 0) || (size.y == 0 && form.y == 0))
        IFrameLayoutQueue(frame);
}

void FrameInvalidateLayout (FrameId frameId) {
    Frame * frame = IFrameLookup(frameId);
    frame->state.Change(FRAME_STATE_LAYOUT_REQUESTED, 0, 0);
    IFrameLayoutQueue(frame);
}

void FrameMeasure (MathVec2 * size, FrameId frameId, const MathVec2 & available) {
    *size = IFrameMeasure(IFrameLookup(frameId), available);
}

void FrameGetNaturalSize (MathVec2 * size, FrameId frameId) {
    *size = IFrameMeasure(IFrameLookup(frameId), { 0, 0 });
}

static void MarginsPlace (FrameId frameId, uint32_t F, MathRect * M, FrameMarginsParams * params, bool move) {
    ASSERT(frameId);
    ASSERT(M);
    ASSERT(MathRectIsValid(*M));
    FrameMarginsParams zero = {};
    FrameMarginsParams * Q = params ? params : &zero;
    ASSERT(Q->inputMask < FrameMarginsParams::INPUT_ILLEGAL_BIT_FIRST);
    Frame * frame = IFrameLookup(frameId);
    float mw = M->x1 - M->x0, mh = M->y1 - M->y0;
    MathVec2 available = { (Q->inputMask & 1) ? Q->width : mw, (Q->inputMask & 8) ? Q->height : mh };
    bool widthSettled = (F & FRAME_MARGINS_FILL_WIDTH) || (Q->inputMask & 1);
    bool heightSettled = (F & FRAME_MARGINS_FILL_HEIGHT) || (Q->inputMask & 8);
    MathVec2 measured = { 0, 0 };
    if (!(widthSettled && heightSettled)) {
        measured = IFrameMeasure(frame, available);
        if (!CMsg::Validate(frameId))
            return;
    }
    float width, height;
    if (F & FRAME_MARGINS_FILL_WIDTH)
        width = mw;
    else if (Q->inputMask & 1)
        width = Q->width;
    else if (Q->inputMask & 2)
        width = MathMin(Q->width, measured.x);
    else if (Q->inputMask & 4)
        width = MathMax(Q->width, measured.x);
    else
        width = measured.x;
    if (F & FRAME_MARGINS_FILL_HEIGHT)
        height = mh;
    else if (Q->inputMask & 8)
        height = Q->height;
    else if (Q->inputMask & 0x10)
        height = MathMin(Q->height, measured.y);
    else if (Q->inputMask & 0x20)
        height = MathMax(Q->height, measured.y);
    else
        height = measured.y;
    float x = 0, y = 0;
    if (F & (FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_LEFT))
        x = M->x0;
    else if (F & FRAME_MARGINS_RIGHT)
        x = M->x1 - width;
    else if (F & FRAME_MARGINS_CENTER)
        x = M->x0 + (mw - width) / 2;
    else
        FATAL("No horizontal placement flags were specified.");
    if (F & (FRAME_MARGINS_FILL_HEIGHT | FRAME_MARGINS_BOTTOM))
        y = M->y0;
    else if (F & FRAME_MARGINS_TOP)
        y = M->y1 - height;
    else if (F & FRAME_MARGINS_CENTER)
        y = M->y0 + (mh - height) / 2;
    else
        FATAL("No vertical placement flags were specified.");
    if (move)
        FrameSetRect(frameId, { x, y }, { width, height });
    if (F & FRAME_MARGINS_CONSUME_WIDTH) {
        if (F & FRAME_MARGINS_FILL_WIDTH)
            M->x0 = M->x1 = (M->x0 + M->x1) / 2;
        else if (F & (FRAME_MARGINS_LEFT | FRAME_MARGINS_RIGHT))
            FrameMarginsConsume(width, F & (FRAME_MARGINS_LEFT | FRAME_MARGINS_RIGHT), M);
    }
    if (F & FRAME_MARGINS_CONSUME_HEIGHT) {
        if (F & FRAME_MARGINS_FILL_HEIGHT)
            M->y0 = M->y1 = (M->y0 + M->y1) / 2;
        else if (F & (FRAME_MARGINS_TOP | FRAME_MARGINS_BOTTOM))
            FrameMarginsConsume(height, F & (FRAME_MARGINS_TOP | FRAME_MARGINS_BOTTOM), M);
    }
    Q->x = x;
    Q->y = y;
    Q->outWidth = width;
    Q->outHeight = height;
}

void FrameMarginsPlace (FrameId frameId, uint32_t marginsFlags, MathRect * margins, FrameMarginsParams * params) {
    MarginsPlace(frameId, marginsFlags, margins, params, true);
}

void FrameMarginsPlaceMeasure (FrameId frameId, uint32_t marginsFlags, MathRect * margins, MathVec2 * occupiedDims, FrameMarginsParams * params) {
    ASSERT(margins);
    ASSERT(occupiedDims);
    FrameMarginsParams local = {};
    if (params)
        local = *params;
    MarginsPlace(frameId, marginsFlags, margins, &local, false);
    if (params)
        *params = local;
    if (marginsFlags & FRAME_MARGINS_CONSUME_WIDTH)
        occupiedDims->x += local.outWidth;
    else
        occupiedDims->x = MathMax(occupiedDims->x, local.outWidth);
    if (marginsFlags & FRAME_MARGINS_CONSUME_HEIGHT)
        occupiedDims->y += local.outHeight;
    else
        occupiedDims->y = MathMax(occupiedDims->y, local.outHeight);
}

void FrameMarginsConsume (float amount, uint32_t marginsFlags, MathRect * margins) {
    ASSERT(margins);
    ASSERT(marginsFlags & FRAME_MARGINS_EDGE_FLAGS);
    MathRect & m = *margins;
    if (marginsFlags & FRAME_MARGINS_BOTTOM)
        m.y0 = MathMin(m.y0 + amount, m.y1);
    if (marginsFlags & FRAME_MARGINS_LEFT)
        m.x0 = MathMin(m.x0 + amount, m.x1);
    if (marginsFlags & FRAME_MARGINS_RIGHT)
        m.x1 = MathMax(m.x1 - amount, m.x0);
    if (marginsFlags & FRAME_MARGINS_TOP)
        m.y1 = MathMax(m.y1 - amount, m.y0);
}

void FrameMarginsConsumeMeasure (float amount, uint32_t marginsFlags, MathRect * margins, MathVec2 * occupiedDims) {
    ASSERT(margins);
    ASSERT(occupiedDims);
    MathRect before = *margins;
    FrameMarginsConsume(amount, marginsFlags, margins);
    occupiedDims->x += (margins->x0 - before.x0) + (before.x1 - margins->x1);
    occupiedDims->y += (margins->y0 - before.y0) + (before.y1 - margins->y1);
}

void FrameLayoutAdd (FrameId frameId, uint32_t childId, uint32_t itemFlags, int32_t anchorKey) {
    Frame * frame = IFrameLookup(frameId);
    CAreaItem * item = new CAreaItem;
    item->m_childId = childId;
    item->m_flags = itemFlags | (frame->layoutItems.Count() ? 0 : FRAME_LAYOUT_AREA);
    item->m_anchorKey = anchorKey;
    frame->layoutItems.ArrayAdd(item);
    FrameUpdateLayout(frameId);
    if (CMsg::Validate(frameId))
        IFrameLayoutQueue(frame);
}
