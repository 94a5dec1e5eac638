// The placement control: moves and sizes one interface window while the
// interface is customised and keeps its placement preference.
#include "zq/ui/controls/uictl.h"

#include "zq/pref/pref.h"
#include "zq/ui/ui.h"

#include "base/rtl/err.h"
#include "base/rtl/mem.h"
#include "engine/frame/frtext.h"

namespace {

constexpr uint32_t LAYER_OUTLINE = 0;
constexpr uint32_t LAYER_TITLE = 3;
// Each mask is the bit of its layer, 1 << 0 for the outline and 1 << 3 for the title; change a
// layer and its mask together.
constexpr uint32_t MASK_OUTLINE = 0x1;
constexpr uint32_t MASK_TITLE = 0x8;
constexpr uint32_t BASE_FLAGS = 0x20;
constexpr uint32_t DASHES = 0x0f0f0f0f;
constexpr uint32_t SOLID = 0xffffffff;
// Half the side of a handle: each is 8 by 8 around its point and reaches 4 beyond the edge.
// Drawing and hit testing share it, so what is seen is what can be grabbed.
constexpr float HANDLE = 4;
// Above the windows among its siblings, whatever their layers, with
// their children: the outline and its title show over the window they
// stand for, and the pointer grabs the outline wherever the window has a
// control.
constexpr int32_t FRAME_LAYER_OVER_WINDOWS = 0x7fff;
constexpr uint32_t KEY_DOWN = 28;
constexpr uint32_t KEY_LEFT = 29;
constexpr uint32_t KEY_RIGHT = 30;
constexpr uint32_t KEY_UP = 31;
constexpr uint32_t TITLE_RENDER = 64;

// One per placement frame, made on create and freed on destroy. The frame is a sibling of the
// window it places: dragging the frame resizes or moves the window, the arrow keys move both, and
// the result is written to the preference m_pref.
struct UiCtlPlace {
    // True exactly while the frame is subscribed to ticks; change it only through Wait.
    bool m_waitingForClientPosition = false;
    // A child id under the common parent, not a frame id. Target looks it up on each use, so the
    // window may be missing for a while or be created later.
    uint32_t m_targetId = 0;
    // The part being held, as numbered by UiCtlPlaceHitTest, or 0 for none. Layout changes reach
    // the target only while this is set.
    uint32_t m_part = 0;
    FrameId m_frame = 0;
    unsigned m_pref = 0;
    // The preference as it was on creation, which a double click restores.
    PrefWindow m_saved = {};
    // Where the last arrow key put the target, until the frames are laid
    // out there: keys within one frame add up.
    bool m_nudged = false;
    MathVec2 m_nudgedPos = {};
};

// Valid only between create and destroy, while the frame's slot holds the pointer.
UiCtlPlace * Get (const FrameMsgHdr & hdr) {
    ASSERT(hdr.param && *hdr.param && "ptr");
    return static_cast<UiCtlPlace *>(*hdr.param);
}

FrameId Target (const UiCtlPlace * p) {
    const FrameId parent = FrameGetParent(p->m_frame);
    return parent ? FrameGetChild(parent, (int32_t)p->m_targetId) : 0;
}

// Parts 4 to 7 are the corners, 8 to 10 the middles of three sides, and the default serves part
// 11, the left side. Since y grows upward, y1 is the top: for a 100 by 40 rectangle at the origin,
// part 4 is (0, 40), part 9 is (100, 20) and part 11 is (0, 20).
MathVec2 HandlePoint (uint32_t part, const MathRect & r) {
    const float mx = (r.x0 + r.x1) / 2, my = (r.y0 + r.y1) / 2;
    switch (part) {
        case 4:
            return { r.x0, r.y1 };
        case 5:
            return { r.x1, r.y1 };
        case 6:
            return { r.x1, r.y0 };
        case 7:
            return { r.x0, r.y0 };
        case 8:
            return { mx, r.y1 };
        case 9:
            return { r.x1, my };
        case 10:
            return { mx, r.y0 };
        default:
            return { r.x0, my };
    }
}

// Must agree with the points HandlePoint gives: these are the parts on x0, as those of IsTopHandle
// are the ones on y1.
bool IsLeftHandle (uint32_t part) {
    return part == 4 || part == 7 || part == 11;
}

bool IsTopHandle (uint32_t part) {
    return part == 4 || part == 5 || part == 8;
}

// Places a frame at pos with size, anchored to its parent's nearer sides.
void PlaceAnchored (FrameId frameId, FrameId styleOf, const MathVec2 & pos, const MathVec2 & size) {
    MathVec2 parentSize = {};
    FrameGetRects(frameId, nullptr, nullptr, &parentSize, nullptr);
    // The style is read from styleOf and not from frameId, so the outline is anchored by the same
    // rule as the window it stands for.
    const bool noCentre = FrameTestStyles(styleOf, UI_CTL_PLACE_TARGET_STYLE_NO_CENTRE) != 0;
    FrameSetRectAligned(frameId, pos, size, UiAnchorFlagsFromRect(pos, size, parentSize, noCentre));
}

void Wait (UiCtlPlace * p, bool waiting) {
    // Keeps subscribing and unsubscribing in pairs, however often the same state is asked for.
    if (waiting == p->m_waitingForClientPosition)
        return;
    p->m_waitingForClientPosition = waiting;
    if (waiting)
        FrameSubscribe(p->m_frame, FRAME_MSG_TICK);
    else
        FrameUnsubscribe(p->m_frame, FRAME_MSG_TICK);
}

// Takes the target's place, or polls each tick until the target has a size.
void Follow (UiCtlPlace * p) {
    const FrameId target = Target(p);
    MathVec2 pos = {}, size = {};
    if (target)
        FrameGetRects(target, &pos, &size, nullptr, nullptr);
    // Only a size of zero both ways counts as not laid out yet; 0 by 20 is accepted.
    if (!target || (size.x == 0 && size.y == 0)) {
        Wait(p, true);
        return;
    }
    PlaceAnchored(p->m_frame, target, pos, size);
    Wait(p, false);
}

void Save (const UiCtlPlace * p) {
    const FrameId target = Target(p);
    if (!target)
        return;
    FramePosition position = {};
    FrameGetPosition(target, &position);
    PrefWindow window = {};
    // Starts from the stored preference, so whatever the position does not set keeps its value.
    PrefGetWindow(p->m_pref, &window);
    PrefWindowFromPosition(position, &window);
    PrefSetWindow(p->m_pref, window);
}

// Offers the outline's new rectangle to the target, which may measure to another size. Does
// nothing while waiting, when the outline does not yet match the target.
void Resize (UiCtlPlace * p, const FrameMsgRectChanged & rect) {
    const FrameId target = Target(p);
    if (p->m_waitingForClientPosition || !target)
        return;
    MathVec2 measured = {};
    FrameMeasure(&measured, target, { rect.width, rect.height });
    // A zero measure in one direction means the target has no size of its own there, so it takes
    // the outline's.
    if (measured.x == 0)
        measured.x = rect.width;
    if (measured.y == 0)
        measured.y = rect.height;
    // A left handle keeps the right edge, a top handle the bottom edge.
    const float x = IsLeftHandle(p->m_part) ? rect.x + rect.width - measured.x : rect.x;
    // If the outline is at y 50 and 80 high and the target measures 60, a top handle leaves y at
    // 50. Any other part gives 50 + 80 - 60 = 70, which keeps the top edge at 130.
    const float y = IsTopHandle(p->m_part) ? rect.y : rect.y + rect.height - measured.y;
    PlaceAnchored(target, target, { x, y }, measured);
    // The target may have ended up smaller or larger than the outline, and Draw shows both.
    FrameInvalidateLayers(p->m_frame, MASK_OUTLINE);
}

// Returns whether the key was an arrow, not whether anything moved: with no target the key is
// still used up.
bool Nudge (UiCtlPlace * p, uint32_t key) {
    const float step = FrameGetPixelScale();
    MathVec2 delta;
    switch (key) {
        case KEY_DOWN:
            delta = { 0, -step };
            break;
        case KEY_LEFT:
            delta = { -step, 0 };
            break;
        case KEY_RIGHT:
            delta = { step, 0 };
            break;
        case KEY_UP:
            delta = { 0, step };
            break;
        default:
            return false;
    }
    const FrameId target = Target(p);
    if (!target)
        return true;
    MathVec2 pos = {}, size = {};
    FrameGetRects(target, &pos, &size, nullptr, nullptr);
    // The rectangles read above are old until the next layout. With a step of 1 and x at 100, two
    // quick presses to the right give 101 and then 102; without this, the second would start from
    // 100 again.
    if (p->m_nudged)
        pos = p->m_nudgedPos;
    pos = { pos.x + delta.x, pos.y + delta.y };
    PlaceAnchored(target, target, pos, size);
    // The outline moves with the target, and the flag set next tells the layout message that
    // follows not to treat this as a drag.
    PlaceAnchored(p->m_frame, target, pos, size);
    p->m_nudged = true;
    p->m_nudgedPos = pos;
    // Has to come after the placement, as Save reads the position back from the target.
    Save(p);
    return true;
}

void Outline (FrameId frameId, const MathRect & rect, uint32_t color, uint32_t dashes) {
    FrameAddColorContent({ frameId, rect, color, dashes, LAYER_OUTLINE, nullptr });
}

void Draw (const UiCtlPlace * p, const FrameMsgUpdateContent & update) {
    const FrameId frameId = p->m_frame;
    const FrameId target = Target(p);
    if (!target)
        return;
    MathVec2 ownPos = {}, ownSize = {}, pos = {}, size = {};
    FrameGetRects(frameId, &ownPos, &ownSize, nullptr, nullptr);
    FrameGetRects(target, &pos, &size, nullptr, nullptr);
    const bool focus = FrameHasFocus(frameId);
    if (update.invalidLayers & MASK_OUTLINE) {
        const uint32_t color = focus ? UI_CTL_PLACE_COLOR_FOCUS : p->m_part ? UI_CTL_PLACE_COLOR_PRESSED
                                                                            : UI_CTL_PLACE_COLOR;
        // Both positions are relative to the common parent, so their difference is the target's
        // place inside this frame: a target at 90 and a frame at 100 give -10.
        const float x = pos.x - ownPos.x, y = pos.y - ownPos.y;
        const MathRect r = { x, y, x + size.x, y + size.y };
        Outline(frameId, r, color, SOLID);
        const float dx = ownSize.x - size.x, dy = ownSize.y - size.y;
        // Compares with 8 squared, so small differences in size draw no second outline: 5 and 5
        // give 50 and are skipped, 6 and 6 give 72 and add the frame's own rectangle, dashed.
        if (dx * dx + dy * dy > 64)
            Outline(frameId, update.rect, color, DASHES);
        // Handles are drawn around the target's rectangle and only with focus, though the hit test
        // finds them without it.
        if (focus) {
            for (uint32_t part = UI_CTL_PLACE_PART_FIRST_HANDLE; part <= UI_CTL_PLACE_PART_LAST_HANDLE; ++part) {
                const MathVec2 c = HandlePoint(part, r);
                Outline(frameId, { c.x - HANDLE, c.y - HANDLE, c.x + HANDLE, c.y + HANDLE }, color, SOLID);
            }
        }
    }
    if (update.invalidLayers & MASK_TITLE) {
        const wchar_t * title = FrameGetTitle(target);
        if (title && title[0]) {
            const MathRect & r = update.rect;
            // All four edges move by 1, which shifts the text without changing its room.
            const float rect[4] = { r.x0 + 1, r.y0 + 1, r.x1 + 1, r.y1 + 1 };
            FrameAddTextContent(frameId, title, -1, rect, 0, FRAME_TEXT_STYLE_DEFAULT, TITLE_RENDER, { 0xff, 0xff, 0x00, 0xff }, nullptr, nullptr, LAYER_TITLE);
        }
    }
}

} // namespace

// Handles are tried before the inside, so they win where the two overlap, and they also catch
// points up to 4 outside. For 100 by 40, (98, 20) is part 9 and (50, 20) is the move part. On a
// frame so small that handles overlap, the lowest number wins.
uint32_t UiCtlPlaceHitTest (float x, float y, float width, float height) {
    const MathRect r = { 0, 0, width, height };
    for (uint32_t part = UI_CTL_PLACE_PART_FIRST_HANDLE; part <= UI_CTL_PLACE_PART_LAST_HANDLE; ++part) {
        const MathVec2 c = HandlePoint(part, r);
        if (x >= c.x - HANDLE && x <= c.x + HANDLE && y >= c.y - HANDLE && y <= c.y + HANDLE)
            return part;
    }
    return x >= 0 && x < width && y >= 0 && y < height ? UI_CTL_PLACE_PART_MOVE : 0;
}

int32_t UiCtlPlaceProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseFlags = BASE_FLAGS;
            break;
        case FRAME_MSG_CREATE: {
            ASSERT(hdr.param && !*hdr.param);
            // msg points to a pointer to the create data, hence the double indirection.
            const UiCtlPlaceCreate * create = *static_cast<const UiCtlPlaceCreate * const *>(msg);
            ASSERT(create);
            // Built with placement new in allocated memory, so destroy has to run the destructor
            // by hand and then FREE it.
            UiCtlPlace * p = new (ALLOCZERO(sizeof(UiCtlPlace))) UiCtlPlace();
            p->m_frame = frameId;
            p->m_targetId = create->targetId;
            p->m_pref = create->pref;
            // Taken before anything here can move the target or write the preference.
            PrefGetWindow(p->m_pref, &p->m_saved);
            *hdr.param = p;
            FrameSetLayer(frameId, FRAME_LAYER_OVER_WINDOWS);
            Follow(p);
            FrameSubscribe(frameId, UI_MSG_CUSTOMIZE_END);
            FrameSubscribe(frameId, UI_MSG_CUSTOMIZE_SHOW);
            FrameSubscribe(frameId, UI_MSG_PREF_WINDOW_CHANGED);
            break;
        }
        case FRAME_MSG_DESTROY: {
            UiCtlPlace * p = Get(hdr);
            p->~UiCtlPlace();
            FREE(p);
            *hdr.param = nullptr;
            break;
        }
        case FRAME_MSG_UPDATE_CONTENT:
            Draw(Get(hdr), *static_cast<const FrameMsgUpdateContent *>(msg));
            break;
        case FRAME_MSG_BOUNDS_TEST: {
            const FrameMsgHitTest & test = *static_cast<const FrameMsgHitTest *>(msg);
            const uint32_t part = UiCtlPlaceHitTest(test.x, test.y, test.width, test.height);
            // Outside all parts the result is left as it was. A part found here comes back as
            // clickElement in the nonclient message.
            if (part && test.result)
                *test.result = part;
            return 0;
        }
        case FRAME_MSG_KEY_DOWN:
            if (Nudge(Get(hdr), static_cast<const FrameMsgKey *>(msg)->code))
                return 0;
            break;
        case FRAME_MSG_FOCUS:
            // Focus changes both the colour and whether the handles are drawn.
            FrameInvalidate(frameId);
            break;
        case FRAME_MSG_NONCLIENT: {
            const FrameMsgNonclient & nc = *static_cast<const FrameMsgNonclient *>(msg);
            UiCtlPlace * p = Get(hdr);
            if (Target(p)) {
                if (nc.clickElement)
                    FrameSetFocus(frameId);
                // Setting the focus can run other code that destroys this frame, and p with it;
                // going on would write to freed memory.
                if (!FrameIsValid(frameId))
                    return 0;
                if ((nc.doubleClick & 1) && nc.clickElement == UI_CTL_PLACE_PART_MOVE) {
                    // Back to where it was when customisation began, shown or
                    // hidden as it is now.
                    const bool visible = PrefGetWindowVisible(p->m_pref);
                    // The visibility has to be read before this call, because the saved preference
                    // overwrites it, and put back after.
                    PrefSetWindow(p->m_pref, p->m_saved);
                    PrefSetWindowVisible(p->m_pref, visible);
                }
            }
            // Recorded with or without a target. A click element of 0 clears the held part, and
            // layout changes then stop reaching the target.
            p->m_part = nc.clickElement;
            FrameInvalidateLayers(frameId, MASK_OUTLINE);
            break;
        }
        case FRAME_MSG_RECT_CHANGED: {
            UiCtlPlace * p = Get(hdr);
            if (p->m_nudged) {
                // Laid out where the keys put it: the target is there too.
                p->m_nudged = false;
                break;
            }
            // Without a part held the frame was laid out where it follows
            // its target, not moved or sized: the target keeps its size
            // (one placed by a form is larger than it measures).
            if (!p->m_part)
                break;
            Resize(p, *static_cast<const FrameMsgRectChanged *>(msg));
            break;
        }
        case FRAME_MSG_MOVE_END:
        case FRAME_MSG_SIZE_END: {
            UiCtlPlace * p = Get(hdr);
            // The outline first snaps to where the target really is, as the target may have taken
            // another size than the one dragged. Save then stores the target's position, not the
            // outline's.
            Follow(p);
            Save(p);
            break;
        }
        case FRAME_MSG_TICK: {
            UiCtlPlace * p = Get(hdr);
            // Ticks are subscribed to only while waiting; Follow ends that once the target exists
            // and has a size.
            ASSERT(p->m_waitingForClientPosition);
            Follow(p);
            break;
        }
        case UI_MSG_PREF_WINDOW_CHANGED: {
            UiCtlPlace * p = Get(hdr);
            const PrefMsgWindowChanged * changed = static_cast<const PrefMsgWindowChanged *>(msg);
            // Just this control's own preference matters. The outline is not moved here but on a
            // later tick, and until then Resize leaves the target alone.
            if (changed && changed->id == p->m_pref)
                Wait(p, true);
            break;
        }
        case UI_MSG_CUSTOMIZE_END:
            // Returns at once, since the frame must not be used after this.
            FrameDestroy(frameId);
            return 0;
        case UI_MSG_CUSTOMIZE_SHOW: {
            const UiMsgCustomizeShow * show = static_cast<const UiMsgCustomizeShow *>(msg);
            // A message without data hides the outline.
            FrameShow(frameId, show && show->shown);
            break;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
