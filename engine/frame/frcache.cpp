// The draw cache: the draw list (the drawable frames in drawing order with
// their depths) and the command list that draws them (viewports, batches
// of models, custom draws), each rebuilt only when what it depends on
// changed.
#include "engine/frame/frlocal.h"

#include "engine/gr/grdev.h"
#include "engine/gr/grmodel.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"

#include <algorithm>
#include <vector>

namespace {

constexpr unsigned CMD_DRAW_MODELS = 0;
constexpr unsigned CMD_CUSTOM_DRAW = 1;
constexpr unsigned CMD_CLIENT_VIEWPORT = 2;
constexpr unsigned CMD_FRAME_VIEWPORT = 3;

struct Command {
    unsigned type;
    unsigned index;
    unsigned count;
};

struct LayerClass {
    unsigned first, last;
    bool client;
    unsigned command;
};

const LayerClass s_classes[3] = {
    { 0, 3, false, CMD_FRAME_VIEWPORT },
    { 4, 8, true, CMD_CLIENT_VIEWPORT },
    { 9, 9, false, CMD_FRAME_VIEWPORT },
};

struct CacheState {
    int s_cacheCount = 0;
    TArray<Frame *> m_drawList;
    unsigned m_drawCount = 0;
    // The draw list the commands were built from: a reader that rebuilds
    // the draw list between two draws (the hit test, a key's choice) leaves
    // the commands to the draw, which compares the two.
    TArray<Frame *> m_commandSource;
    bool m_listRebuilt = false;
    TArray<Command> m_commands;
    // The command list was built since it was last dropped (it may be
    // empty).
    bool m_commandsBuilt = false;
    // The rectangles the last draw set as its viewports (the frames' draw
    // rects), one a viewport command: frames move without a new command
    // list.
    TArray<MathRect> m_drawnRects;
    // The rect serial the drawn rectangles were taken at, 0 while they are
    // not all those of the command list: while it stands, a draw sets them
    // again without working them out.
    uint32_t m_drawnSerial = 0;
    TArray<HGrModel> m_models;
    // The records of m_models, which stay while they are cached.
    TArray<CIGrModel *> m_records;
    TArray<Frame *> m_frames;
    TArray<HGrModel> m_slots[FRAME_CONTENT_LAYERS + 1];
    // The popups and overlays of a draw list's build, and the counts and
    // list its ordering by depth goes through, kept between builds.
    std::vector<Frame *> m_raised = std::vector<Frame *>(64);
    std::vector<unsigned> m_depthStarts;
    TArray<Frame *> m_ordered;
};

CacheState & S () {
    static CacheState s_state;
    return s_state;
}

void Visit (Frame * frame, uint32_t depth, uint32_t * deepest) {
    if (frame->state.Test(FRAME_STATE_VISIBILITY))
        return;
    CacheState & s = S();
    if (!(frame->state.Test(FRAME_STATE_HIDE_WHILE_INPUT_OFF) && !FrameIsInputEnabled())) {
        frame->cacheDepth = depth;
        s.m_drawList.ArrayAdd(frame);
    }
    if (depth > *deepest)
        *deepest = depth;
    uint32_t childDepth = depth + 1;
    bool first = true;
    int32_t layer = 0;
    for (CRelation * c = frame->relation.GetRelative(FRAME_REL_FIRST_DEPTH, nullptr); c; c = frame->relation.GetRelative(FRAME_REL_NEXT_DEPTH, c)) {
        Frame * child = c->GetFrame();
        if (child->style & (FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY))
            continue;
        if (!first && c->m_layer != layer)
            childDepth = *deepest + 1;
        first = false;
        layer = c->m_layer;
        Visit(child, childDepth, deepest);
    }
}

void BuildDrawList () {
    CacheState & s = S();
    s.m_drawList.ArrayTruncate(0);
    if (!IFrameCount())
        return;
    uint32_t deepest = 0;
    Visit(IFrameGetRoot(), 0, &deepest);
    std::vector<Frame *> & raised = s.m_raised;
    for (int table = 0; table < 2; ++table) {
        unsigned count;
        for (;;) {
            count = table ? IFrameEnumOverlays(raised.data(), (unsigned)raised.size()) : IFrameEnumPopups(raised.data(), (unsigned)raised.size());
            if (count < raised.size())
                break;
            raised.resize(raised.size() * 2);
        }
        // A popup or an overlay goes with the frames it stands in: a
        // hidden parent hides it from drawing and from the mouse.
        for (unsigned i = 0; i < count; ++i) {
            if (IFrameVisibleInTree(raised[i]->relation.GetParent()))
                Visit(raised[i], deepest + 1, &deepest);
        }
    }
    // Frames of one depth keep the order in which they were visited, so
    // drawing and hit testing do not change from run to run: a counting
    // sort by depth, which is stable.
    std::vector<unsigned> & starts = s.m_depthStarts;
    starts.assign((size_t)deepest + 2, 0);
    for (const Frame * frame : s.m_drawList)
        ++starts[(size_t)frame->cacheDepth + 1];
    for (size_t d = 1; d < starts.size(); ++d)
        starts[d] += starts[d - 1];
    TArray<Frame *> & ordered = s.m_ordered;
    ordered.ArraySetCount(s.m_drawList.Count());
    for (Frame * frame : s.m_drawList)
        ordered[starts[frame->cacheDepth]++] = frame;
    MemCopy(s.m_drawList.Ptr(), ordered.Ptr(), s.m_drawList.Count() * sizeof(Frame *));
    s.m_drawCount = s.m_drawList.Count();
    for (unsigned i = 0; i < s.m_drawCount; ++i)
        s.m_drawList[i]->cacheIndex = i;
    s.m_listRebuilt = true;
}

// Drops the commands when the draw list was rebuilt into another list than
// the one they draw.
void DropStaleCommands () {
    CacheState & s = S();
    if (!s.m_listRebuilt)
        return;
    s.m_listRebuilt = false;
    if (!s.m_commandsBuilt)
        return;
    const bool same = s.m_commandSource.Count() == s.m_drawCount && std::equal(s.m_drawList.begin(), s.m_drawList.begin() + s.m_drawCount, s.m_commandSource.begin());
    if (!same)
        IFrameCacheDropCommands();
}

void FlushSlots () {
    CacheState & s = S();
    for (TArray<HGrModel> & slot : s.m_slots) {
        if (!slot.Count())
            continue;
        unsigned index = s.m_models.Count();
        for (HGrModel model : slot) {
            s.m_models.ArrayAdd(model);
            s.m_records.ArrayAdd(IGrModelFromHandle(model));
        }
        IGrModelCache(slot.Count(), s.m_models.Ptr() + index);
        s.m_commands.ArrayAdd({ CMD_DRAW_MODELS, index, slot.Count() });
        slot.ArrayTruncate(0);
    }
}

MathRect ViewportRect (Frame * frame, bool client) {
    return IFrameGetDrawRect(frame, client);
}

void BuildCommands () {
    CacheState & s = S();
    bool haveViewport = false;
    MathRect lastViewport = {};
    bool viewportEmpty = true;
    uint32_t lastDepth = 0;
    for (unsigned i = 0; i < s.m_drawCount; ++i) {
        Frame * frame = s.m_drawList[i];
        if (i && frame->cacheDepth != lastDepth)
            FlushSlots();
        lastDepth = frame->cacheDepth;
        unsigned slot = 0;
        bool customDue = (frame->style & FRAME_STYLE_VIEW) != 0;
        const CContent & content = frame->content;
        for (const LayerClass & layerClass : s_classes) {
            // A dimming overlay draws in layer 0 even without models there.
            unsigned layerCount = content.m_dim && content.m_dim->model && !content.m_layerCount ? 1 : content.m_layerCount;
            if (layerCount <= layerClass.first && !customDue)
                break;
            MathRect viewport = ViewportRect(frame, layerClass.client);
            if (!haveViewport || !IFrameRectsEqual(viewport, lastViewport)) {
                haveViewport = true;
                lastViewport = viewport;
                viewportEmpty = viewport.x1 <= viewport.x0 || viewport.y1 <= viewport.y0;
                if (!viewportEmpty) {
                    FlushSlots();
                    s.m_commands.ArrayAdd({ layerClass.command, s.m_frames.Count(), 1 });
                    s.m_frames.ArrayAdd(frame);
                }
            }
            if (viewportEmpty)
                continue;
            if (customDue && layerClass.client) {
                customDue = false;
                FlushSlots();
                s.m_commands.ArrayAdd({ CMD_CUSTOM_DRAW, s.m_frames.Count(), 1 });
                s.m_frames.ArrayAdd(frame);
            }
            for (unsigned l = layerClass.first; l <= layerClass.last && l < layerCount; ++l) {
                bool any = false;
                if (l == 0 && content.m_dim && content.m_dim->model) {
                    s.m_slots[slot].ArrayAdd(content.m_dim->model);
                    any = true;
                }
                for (HGrModel model : content.m_layers[l]) {
                    s.m_slots[slot].ArrayAdd(model);
                    any = true;
                }
                if (any && slot + 1 < arrsize(s.m_slots))
                    ++slot;
            }
        }
    }
    FlushSlots();
    s.m_commandsBuilt = true;
    s.m_commandSource.ArrayAssign(s.m_drawList.Ptr(), s.m_drawCount);
    s.m_listRebuilt = false;
}

} // namespace

void IFrameCacheCreate (Frame *) {
    ++S().s_cacheCount;
    IFrameCacheDropDrawList();
}

void IFrameCacheDestroy (Frame *) {
    CacheState & s = S();
    IFrameCacheDropCommands();
    IFrameCacheDropDrawList();
    if (--s.s_cacheCount == 0) {
        s.m_drawList.ArraySetAlloc(0, 0);
        s.m_commands.ArraySetAlloc(0, 0);
        s.m_models.ArraySetAlloc(0, 0);
        s.m_records.ArraySetAlloc(0, 0);
        s.m_frames.ArraySetAlloc(0, 0);
        s.m_drawnRects.ArraySetAlloc(0, 0);
        s.m_commandSource.ArraySetAlloc(0, 0);
        for (TArray<HGrModel> & slot : s.m_slots)
            slot.ArraySetAlloc(0, 0);
    }
}

void IFrameCacheDropCommands () {
    CacheState & s = S();
    if (s.m_models.Count())
        IGrModelUncache(s.m_models.Count(), s.m_models.Ptr());
    s.m_models.ArrayTruncate(0);
    s.m_records.ArrayTruncate(0);
    s.m_commands.ArrayTruncate(0);
    s.m_frames.ArrayTruncate(0);
    s.m_commandsBuilt = false;
    s.m_drawnSerial = 0;
}

void IFrameCacheDropDrawList () {
    S().m_drawCount = 0;
    // A frame's parent or its raised table may be another now.
    S().m_drawnSerial = 0;
    IFrameMouseReevaluate();
}

Frame * const * IFrameCacheGetDrawList (unsigned * count) {
    ASSERT(count);
    CacheState & s = S();
    if (!s.m_drawCount)
        BuildDrawList();
    *count = s.m_drawCount;
    return s.m_drawList.Ptr();
}

uint32_t IFrameCacheGetDepth (Frame * frame) {
    if (!S().m_drawCount)
        BuildDrawList();
    return frame->cacheDepth;
}

uint32_t IFrameCacheGetDrawIndex (Frame * frame) {
    if (!S().m_drawCount)
        BuildDrawList();
    return frame->cacheIndex;
}

unsigned IFrameCacheCommandCount (unsigned type) {
    unsigned count = 0;
    for (const Command & c : S().m_commands)
        count += c.type == type;
    return count;
}

bool IFrameCacheDrawDue () {
    CacheState & s = S();
    DropStaleCommands();
    if (!s.m_drawCount || !s.m_commandsBuilt)
        return true;
    const bool rectsKept = s.m_drawnSerial && s.m_drawnSerial == IFrameRectSerial();
    unsigned viewport = 0;
    for (const Command & c : s.m_commands) {
        Frame * frame = c.type == CMD_DRAW_MODELS ? nullptr : s.m_frames[c.index];
        if (c.type == CMD_CUSTOM_DRAW && !frame->state.Test(FRAME_STATE_NO_RENDER))
            return true;
        if (!rectsKept && (c.type == CMD_CLIENT_VIEWPORT || c.type == CMD_FRAME_VIEWPORT)) {
            const MathRect r = IFrameGetDrawRect(frame, c.type == CMD_CLIENT_VIEWPORT);
            if (viewport >= s.m_drawnRects.Count() || !IFrameRectsEqual(r, s.m_drawnRects[viewport]))
                return true;
            ++viewport;
        }
    }
    return !rectsKept && viewport != s.m_drawnRects.Count();
}

void IFrameCacheDraw (float time) {
    CacheState & s = S();
    DropStaleCommands();
    if (!s.m_drawCount) {
        BuildDrawList();
        IFrameCacheDropCommands();
        BuildCommands();
    } else if (!s.m_commands.Count())
        BuildCommands();
    float W, H;
    IFrameGetRootSize(&W, &H);
    MathRect current = { 0, 0, 1, 1 };
    const uint32_t serial = IFrameRectSerial();
    const bool rectsKept = s.m_drawnSerial && s.m_drawnSerial == serial;
    if (!rectsKept)
        s.m_drawnRects.ArrayTruncate(0);
    s.m_drawnSerial = 0;
    unsigned viewport = 0;
    for (unsigned i = 0; i < s.m_commands.Count(); ++i) {
        Command c = s.m_commands[i];
        switch (c.type) {
            case CMD_DRAW_MODELS:
                for (unsigned m = c.index; m < c.index + c.count; ++m)
                    IGrModelPrefetch(s.m_records.Count(), s.m_records.Ptr(), m);
                IGrDeviceRenderModelRecords(nullptr, c.count, s.m_records.Ptr() + c.index, 1);
                break;
            case CMD_CUSTOM_DRAW: {
                Frame * frame = s.m_frames[c.index];
                if (frame->state.Test(FRAME_STATE_NO_RENDER))
                    break;
                FrameMsgRender render = { current, time };
                frame->msg.Send(FRAME_MSG_RENDER, &render, nullptr);
                // A custom draw can change every structure here.
                if (!s.m_commands.Count())
                    i = s.m_commands.Count();
                break;
            }
            default: {
                bool client = c.type == CMD_CLIENT_VIEWPORT;
                MathRect r;
                if (rectsKept && viewport < s.m_drawnRects.Count()) {
                    r = s.m_drawnRects[viewport++];
                } else {
                    r = IFrameGetDrawRect(s.m_frames[c.index], client);
                    s.m_drawnRects.ArrayAdd(r);
                }
                MathRect v = { MathMin(MathMax(r.x0 / W, 0.0f), 1.0f), MathMin(MathMax(r.y0 / H, 0.0f), 1.0f), MathMin(MathMax(r.x1 / W, 0.0f), 1.0f), MathMin(MathMax(r.y1 / H, 0.0f), 1.0f) };
                if (MathRectIsValid(v)) {
                    GrDeviceSetViewport(nullptr, v);
                    current = v;
                } else if (client)
                    LogMsg(1, "FrCache: ignored invalid client viewport rect (%0.6f,%0.6f,%0.6f,%0.6f)", (double)v.x0, (double)v.y0, (double)v.x1, (double)v.y1);
                else
                    LogMsg(1, "FrCache: ignored invalid frame viewport rect (%0.6f,%0.6f,%0.6f,%0.6f)", (double)v.x0, (double)v.y0, (double)v.x1, (double)v.y1);
                break;
            }
        }
    }
    GrDeviceSetViewport(nullptr, { 0, 0, 1, 1 });
    // Kept only when the rects are those of the whole command list and
    // nothing in the draw (a custom draw) moved a frame.
    if (s.m_commandsBuilt && IFrameRectSerial() == serial)
        s.m_drawnSerial = serial;
}

void IFrameCacheResetForTest () {
    CacheState & s = S();
    s.m_drawCount = 0;
    s.m_drawList.ArrayTruncate(0);
    s.m_drawnSerial = 0;
}
