// Rising texts: an event text over an agent that rises along one of two
// float paths, fading in and out, and then ends itself.
#include "zq/ui/game/agenttext/agenttext.h"

#include "base/rtl/err.h"
#include "engine/controls/ctl.h"
#include "zq/agentview/avagent.h"

#include <cmath>

namespace {

// Keeps the live floaters in one doubly linked list with a count, which the overlap test walks and
// which model floaters join through Link. The create message makes the object; Create then gives
// it a text child, places it, pushes it aside and only then links it. From there each frame
// message runs Tick, which raises the text, fades it and destroys the frame at the path's end. The
// destroy message deletes the object, and the destructor takes it off the list.
constexpr int32_t CHILD_TEXT = 2;
constexpr uint32_t TEXT_STYLE = 0x184280;
constexpr float START_Y = -15;
constexpr float TEXT_MARGIN = 4;

// The two fade values are fractions of the path, not seconds: path 0 lasts 50 / 40 = 1.25 s and is
// opaque from 0.05 to 0.5 of its length.
const AtFloatPath s_floatPaths[AT_FLOAT_PATHS] = {
    { 50, 40, 0.05f, 0.5f },
    { 50, 25, 0.25f, 0.75f },
};

CAgentTextFloat * s_floatFirst;
unsigned s_floatCount;
bool s_floatSide;

// The comparisons are strict, so rectangles that only touch do not overlap; a push that ends edge
// to edge counts as clear.
bool Overlap (const AtRect & a, const AtRect & b) {
    return std::fmax(a.left, b.left) < std::fmin(a.right, b.right) && std::fmax(a.bottom, b.bottom) < std::fmin(a.top, b.top);
}

// The offset has to move with the rectangle and position, because a model floater's Update
// rebuilds both from it on the next tick.
void Shift (CAgentTextFloat * f, float dx) {
    f->m_offset.x += dx;
    f->m_rect.left += dx;
    f->m_rect.right += dx;
    f->m_pos.x += dx;
}

void Create (CAgentTextFloat & f, const AvMsgFloatText & record) {
    f.m_kind = (int32_t)record.kind;
    f.m_color = record.color;
    f.m_offset.y = START_Y;
    f.m_scale = 1;
    f.m_path = record.b ? 0 : 1;
    if (const FrameId text = FrameCreate(f.m_frameId, TEXT_STYLE, CHILD_TEXT, CtlTextProc, nullptr, nullptr)) {
        CtlTextSetColor(text, record.color);
        if (record.text)
            CtlTextSetCodedText(text, record.text);
    }
    f.m_flags |= AT_FLAG_ANCHOR_HEAD;
    f.Update();
    FrameSetPos(f.m_frameId, f.m_pos);
    AtFloatResolveOverlap(&f, TEXT_MARGIN);
    f.m_flags |= AT_FLAG_OFFSCREEN;
    FrameShow(f.m_frameId, 0);
    FrameSubscribe(f.m_frameId, FRAME_MSG_FRAME);
    f.Link();
    FrameEnable(f.m_frameId, 0);
}

} // namespace

const AtFloatPath & AtFloatGetPath (unsigned path) {
    return s_floatPaths[path < AT_FLOAT_PATHS ? path : 1];
}

// Takes t as the fraction of the path covered. On path 1, t = 0.1 gives 0.1 * 255 / 0.25 = 102;
// values below 0 or above 1 are held at alpha 0.
uint32_t AtFloatPathAlpha (const AtFloatPath & path, float t) {
    if (t < path.fadeInEnd)
        return (uint32_t)std::lround(std::fmax(t, 0.0f) * 255 / path.fadeInEnd);
    if (t > path.fadeOutStart)
        return (uint32_t)std::lround(std::fmax(1 - t, 0.0f) * 255 / (1 - path.fadeOutStart));
    return 255;
}

CAgentTextFloat::CAgentTextFloat(FrameId frameId, unsigned agent)
    : CAgentText(frameId, agent) {}

// A floater that was never linked must leave the list and the unsigned count alone, or the count
// would wrap below 0.
CAgentTextFloat::~CAgentTextFloat() {
    if (!m_linked)
        return;
    if (m_floatPrev)
        m_floatPrev->m_floatNext = m_floatNext;
    else
        s_floatFirst = m_floatNext;
    if (m_floatNext)
        m_floatNext->m_floatPrev = m_floatPrev;
    --s_floatCount;
}

void CAgentTextFloat::Link() {
    if (m_linked)
        return;
    m_linked = true;
    m_floatPrev = nullptr;
    m_floatNext = s_floatFirst;
    if (s_floatFirst)
        s_floatFirst->m_floatPrev = this;
    s_floatFirst = this;
    ++s_floatCount;
}

CAgentTextFloat * AtFloatGetFirst () {
    return s_floatFirst;
}

unsigned AtFloatCount () {
    return s_floatCount;
}

void AtFloatResolveOverlap (CAgentTextFloat * floater, float margin) {
    // The side flips on each call, even when nothing is in the way, and the first call goes left.
    s_floatSide = !s_floatSide;
    const float direction = s_floatSide ? -1.0f : 1.0f;
    bool shifted = false;
    // Each shift clears one floater for good: at most one walk per floater.
    for (unsigned walks = 0; walks <= s_floatCount; ++walks) {
        bool moved = false;
        for (CAgentTextFloat * other = s_floatFirst; other; other = other->m_floatNext) {
            if (other == floater || !Overlap(other->m_rect, floater->m_rect))
                continue;
            // With both rectangles at 100 to 140 the shift is 140 - 100 = 40, which puts the
            // floater at 60 to 100 or at 140 to 180.
            const float shift = floater->m_rect.right - other->m_rect.left;
            Shift(floater, s_floatSide ? -shift : shift);
            moved = shifted = true;
            // The new place may lie on a floater already passed, so the walk starts again from the
            // head.
            break;
        }
        if (!moved)
            break;
    }
    // The margin goes into the offset alone: after a push of 40 with margin 4, the offset is 44
    // while the rectangle still sits at 40.
    if (shifted)
        floater->m_offset.x += direction * margin;
}

void CAgentTextFloat::Tick(float elapsed) {
    const AtFloatPath & path = AtFloatGetPath(m_path);
    m_offset.y += path.speed * elapsed;
    if (path.length < m_offset.y - START_Y) {
        // Destroying the frame leads to the destroy message, where AtFloatProc deletes this
        // object, so no member may be touched afterwards.
        FrameDestroy(m_frameId);
        return;
    }
    const uint32_t alpha = AtFloatPathAlpha(path, (m_offset.y - START_Y) / path.length);
    // Only the top byte is replaced; the record's red, green and blue stay, but its own alpha is
    // lost at the first tick.
    m_color = (m_color & 0x00FFFFFF) | alpha << 24;
    if (const FrameId text = FrameGetChild(m_frameId, CHILD_TEXT))
        CtlTextSetColor(text, m_color);
    Update();
    if (!(m_flags & AT_FLAG_OFFSCREEN))
        FrameSetPos(m_frameId, m_pos);
}

void CAgentTextFloat::Measure(const MathVec2 & available, MathVec2 * size) {
    if (const FrameId text = FrameGetChild(m_frameId, CHILD_TEXT))
        FrameMeasure(size, text, available);
}

int32_t AtFloatProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    CAgentTextFloat * f = static_cast<CAgentTextFloat *>(*hdr.param);
    if (hdr.msgId == FRAME_MSG_CREATE && !f) {
        const AvMsgFloatText * record = msg ? static_cast<const AvMsgFloatText *>(*static_cast<void **>(msg)) : nullptr;
        ASSERT(record);
        f = new CAgentTextFloat(hdr.frameId, record->agent);
        *hdr.param = f;
        Create(*f, *record);
        return 0;
    }
    if (!f)
        return AtBaseProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_DESTROY:
            // Model floaters are deleted here too, since their procs pass this message on; the
            // virtual destructor lets each class release what it holds.
            delete f;
            *hdr.param = nullptr;
            return FrameDefProc(hdr, msg, result);
        case FRAME_MSG_MEASURE:
            if (const FrameMsgMeasure * measure = static_cast<const FrameMsgMeasure *>(msg); measure && measure->size)
                f->Measure(MathVec2{ measure->width, measure->height }, measure->size);
            return 0;
        case FRAME_MSG_FRAME:
            if (msg)
                f->Tick(static_cast<const FrameMsgFrame *>(msg)->smoothed);
            return 0;
        default:
            break;
    }
    return AtBaseProc(hdr, msg, result);
}
