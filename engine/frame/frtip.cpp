// Tooltips: a frame made from the hovered owner's procedure and create
// parameter, placed against the owner's outer rect. At most one is shown.
#include "engine/frame/frlocal.h"

#include "base/rtl/err.h"

#include <cstring>
#include <vector>

struct FrameTipRecord {
    uint32_t style = 0;
    FrameProc proc = nullptr;
    void * createParam = nullptr;
    unsigned createBytes = 0;
    uint32_t anchor = 12;
    uint32_t align = 3;
    MathVec2 offset = {};
    std::vector<uint8_t> copy;
};

namespace {

constexpr uint32_t TIP_BOTTOM = 1;
constexpr uint32_t TIP_LEFT = 2;
constexpr uint32_t TIP_RIGHT = 4;
constexpr uint32_t TIP_TOP = 8;

struct TipState {
    Frame * active = nullptr; // the owner whose tooltip is shown
    FrameId tipFrame = 0;
    MathVec2 placedSize = {}; // the natural size it was placed with
};

TipState & S () {
    static TipState s_state;
    return s_state;
}

void HideShown () {
    TipState & s = S();
    FrameId id = s.tipFrame;
    s.tipFrame = 0;
    if (id && CMsg::Validate(id))
        FrameDestroy(id);
}

void Place (Frame * owner, FrameId id);

void Show (Frame * owner) {
    TipState & s = S();
    ASSERT(owner == s.active && "this == s_active");
    FrameTipRecord * r = owner->tip;
    if (!r || !r->proc)
        return;
    FrameId id = FrameCreate(0, r->style | FRAME_STYLE_POPUP, -1, r->proc, r->createParam, nullptr);
    ASSERT(id && "frame");
    if (!CMsg::Validate(id))
        return;
    s.tipFrame = id;
    FrameSetMouseFlags(id, 0, 0xFFFFFFFF);
    Place(owner, id);
}

void Place (Frame * owner, FrameId id) {
    FrameTipRecord * r = owner->tip;
    MathVec2 size = { 0, 0 };
    FrameGetNaturalSize(&size, id);
    S().placedSize = size;
    const MathRect & o = owner->rect.m_outer;
    float ax = (r->anchor & TIP_LEFT) ? o.x0 : (r->anchor & TIP_RIGHT) ? o.x1
                                                                       : (o.x0 + o.x1) / 2;
    float ay = (r->anchor & TIP_BOTTOM) ? o.y0 : (r->anchor & TIP_TOP) ? o.y1
                                                                       : (o.y0 + o.y1) / 2;
    float x = (r->align & TIP_LEFT) ? ax : (r->align & TIP_RIGHT) ? ax - size.x
                                                                  : ax - size.x / 2;
    float y = (r->align & TIP_BOTTOM) ? ay : (r->align & TIP_TOP) ? ay - size.y
                                                                  : ay - size.y / 2;
    FrameSetPos(id, { x + r->offset.x, y + r->offset.y });
}

void ShowAgainIfActive (Frame * owner) {
    if (S().active != owner)
        return;
    HideShown();
    Show(owner);
}

FrameTipRecord * RecordOf (Frame * frame) {
    if (!frame->tip)
        frame->tip = new FrameTipRecord;
    return frame->tip;
}

} // namespace

void IFrameTipMouseFrame (Frame * frame) {
    TipState & s = S();
    if (frame == s.active)
        return;
    if (s.tipFrame && frame && CMsg::Validate(s.tipFrame) && IFrameIsInside(CMsg::Lookup(s.tipFrame), frame))
        return;
    HideShown();
    s.active = frame;
    if (frame) {
        ASSERT(CMsg::Validate(frame->msg.m_id) && "CMsg::Validate(id)");
        Show(frame);
    }
}

void IFrameTipRefit () {
    TipState & s = S();
    if (!s.active || !s.tipFrame || !CMsg::Validate(s.tipFrame) || !s.active->tip)
        return;
    // A tooltip's content may come later than the tooltip (a decoded
    // text): it is placed again once its natural size changes.
    MathVec2 size = { 0, 0 };
    FrameGetNaturalSize(&size, s.tipFrame);
    if (size.x != s.placedSize.x || size.y != s.placedSize.y)
        Place(s.active, s.tipFrame);
}

void IFrameTipDestroy (Frame * frame) {
    TipState & s = S();
    if (s.active == frame) {
        s.active = nullptr;
        HideShown();
    }
    if (s.tipFrame == frame->msg.m_id)
        s.tipFrame = 0;
    delete frame->tip;
    frame->tip = nullptr;
}

void IFrameTipResetForTest () {
    S() = TipState();
}

FrameId IFrameTipGetShown () {
    const FrameId id = S().tipFrame;
    return id && CMsg::Validate(id) ? id : 0;
}

void FrameSetTooltip (FrameId frameId, uint32_t style, FrameProc frameProc, const void * createParam, unsigned createBytes) {
    ASSERT(frameId);
    ASSERT(frameProc && "frameProc");
    ASSERT((!createBytes || createParam) && "!createBytes || createParam");
    Frame * frame = IFrameLookup(frameId);
    FrameTipRecord * r = RecordOf(frame);
    r->style = style;
    r->proc = frameProc;
    r->createBytes = createBytes;
    if (createBytes) {
        r->copy.assign(static_cast<const uint8_t *>(createParam), static_cast<const uint8_t *>(createParam) + createBytes);
        r->createParam = r->copy.data();
    } else {
        r->copy.clear();
        r->createParam = const_cast<void *>(createParam);
    }
    ShowAgainIfActive(frame);
}

void FrameSetTooltipPlacement (FrameId frameId, uint32_t anchorFlags, uint32_t alignFlags, const MathVec2 & offset) {
    ASSERT(frameId);
    Frame * frame = IFrameLookup(frameId);
    FrameTipRecord * r = RecordOf(frame);
    r->anchor = anchorFlags;
    r->align = alignFlags;
    r->offset = offset;
    ShowAgainIfActive(frame);
}

void FrameClearTooltip (FrameId frameId) {
    ASSERT(frameId);
    Frame * frame = IFrameLookup(frameId);
    if (FrameTipRecord * r = frame->tip) {
        r->style = 0;
        r->proc = nullptr;
        r->createParam = nullptr;
        r->createBytes = 0;
        r->copy.clear();
    }
    if (S().active == frame)
        HideShown();
}

bool FrameHasTooltip (FrameId frameId) {
    ASSERT(frameId);
    Frame * frame = IFrameLookup(frameId);
    return frame->tip && frame->tip->proc;
}
