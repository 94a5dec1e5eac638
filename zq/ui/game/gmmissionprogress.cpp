// The mission progress window: the mission client's progress entries, a
// text over a bar each, stacked away from the nearest corner of the
// screen. In one mission the bars glide to their values on a spring.
#include "zq/ui/game/gmlocal.h"
#include "zq/ui/game/gmmission.h"

#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uitip.h"
#include "zq/ui/ui.h"

#include <cmath>
#include <cwchar>

namespace {

// State of the outer window, allocated on create and freed on destroy. The two flags tell which
// half of the parent the window's centre lies in, and so from which edge the entries are laid out.
struct Window {
    FrameId frame;
    bool lowerHalf;
    bool leftHalf;
};

// State of one progress entry. The id is fixed at creation and serves as the child id, the key for
// reading the mission client and the filter for change messages. Orientation 0 shows text and bar,
// 1 the bar alone.
struct Entry {
    FrameId frame;
    uint32_t id;
    uint32_t orientation;
    bool leftHalf;
};

// State of the bar inside an entry. Only the spring mission uses the spring, whose values are
// server fractions, not control positions. It starts at 0, so a new bar glides up from empty.
struct Bar {
    FrameId frame;
    uint32_t id;
    uint32_t orientation;
    GmProgressSpring spring;
};

// In the layout, this gap separates entries stacked vertically and the next one entries standing
// side by side.
constexpr float ENTRY_GAP_ACROSS = 3;
constexpr float ENTRY_GAP_ALONG = 2;
constexpr float BAR_THICKNESS = 16;
constexpr float BAR_LENGTH_MIN = 150;

// Packs a number into the message pointer itself for messages and create parameters passed by
// value. The receiver must cast it back and never dereference it.
void * Word (uint32_t value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}

// The opposite case to Word: here the message points to a record whose first word is the id. A
// null message yields MISSION_PROGRESS_BARS, which is one past the last valid id, so the range
// checks reject it and it matches no existing entry.
uint32_t IdOf (const void * msg) {
    return msg ? *static_cast<const uint32_t *>(msg) : MISSION_PROGRESS_BARS;
}

bool SpringMission () {
    return MissionCliGetMissionId() == GM_MISSION_PROGRESS_SPRING_MISSION;
}

// The progress entry of an id; the mission client removes an entry just
// after announcing its removal, while its frame still fades out: a missing
// id leaves the bar as it is.
bool Read (uint32_t id, MissionProgress * data) {
    return id < MISSION_PROGRESS_BARS && MissionCliGetProgress(id, data);
}

// Copies the client's data into the progress control. It runs on creation and on change messages,
// and in the spring mission on ticks too, so it must be cheap to repeat and must not reset the
// spring.
void BarRefresh (Bar & b) {
    MissionProgress data;
    if (!Read(b.id, &data))
        return;
    const FrameId control = FrameGetChild(b.frame, GM_MISSION_PROGRESS_BAR_CHILD_CONTROL);
    if (!control)
        return;
    if (SpringMission()) {
        // Only the target moves here; the position sent is the spring's current value, which the
        // tick handler advances. A NaN or infinity let in as target would spread to shown and
        // velocity, and the spring could never recover from it, hence 0 instead.
        b.spring.target = std::isfinite(data.fill) ? data.fill : 0;
        FrameSendMessage(control, CTL_PROGRESS_MSG_SET_CURR, Word(GmMissionProgressPosition(b.spring.shown)), nullptr);
    } else {
        FrameSendMessage(control, CTL_PROGRESS_MSG_SET_CURR, Word(GmMissionProgressPosition(data.fill)), nullptr);
        // The server's rate is in fractions of the bar, the control's in its own 0..2048 units: a
        // rate of 0.25 becomes 512.
        const float rate = std::isfinite(data.rate) ? data.rate : 0;
        CtlProgressSetRate(control, rate * (float)GM_MISSION_PROGRESS_MAX);
    }
    FrameSendMessage(control, UI_CTL_PROGRESS_MSG_SET_ACTION_SKIN, Word((uint32_t)data.style), nullptr);
    // Unlike the position and the skin, the colours are sent by address, so they need local
    // variables that outlive the call.
    uint32_t fill = data.valueA, border = data.valueB;
    FrameSendMessage(control, UI_CTL_PROGRESS_MSG_SET_FILL_COLOR, &fill, nullptr);
    FrameSendMessage(control, UI_CTL_PROGRESS_MSG_SET_BORDER_COLOR, &border, nullptr);
}

// Fills in the entry's text and tooltip. The bar is not touched, as it has its own subscription to
// the change message and refreshes itself.
void EntryRefresh (Entry & e) {
    MissionProgress data;
    if (!Read(e.id, &data))
        return;
    // The texts come from the server: one that is no valid coded text is
    // left out.
    const bool title = data.title && data.title[0] && TextValidateCoded(data.title);
    // Logs only a text that is present but invalid; a null or empty title is a normal case and
    // just clears the line.
    if (data.title && data.title[0] && !title)
        LogMsg(2, "MissionProgress: entry %u has no valid text", e.id);
    if (const FrameId text = FrameGetChild(e.frame, GM_MISSION_PROGRESS_ENTRY_CHILD_TEXT)) {
        if (title)
            CtlTextSetCodedText(text, data.title);
        else
            CtlTextSetText(text, L"");
    }
    // The size handed over is in bytes and includes the terminating zero: a text of 10 characters
    // passes 11 * sizeof(wchar_t).
    if (data.text && data.text[0] && TextValidateCoded(data.text))
        FrameSetTooltip(e.frame, 0, UiTipProc, data.text, (unsigned)((std::wcslen(data.text) + 1) * sizeof(wchar_t)));
}

// Places the children one after another, with y growing upwards. The cursor is the edge where the
// next entry begins. In a 200 high window, entries 40 high lie at y 0 and 43 in the lower half,
// and at 160 and 117 in the upper half. A square window counts as vertical.
void WindowLayout (FrameId window, const Window & w, float width, float height) {
    const bool horizontal = width > height;
    float cursor = horizontal ? (w.lowerHalf ? 0 : height) : (w.leftHalf ? 0 : width);
    for (FrameId c = FrameGetRelative(window, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(window, FRAME_REL_NEXT_CHILD, c)) {
        // Must come before the measuring, since the entry's size depends on its orientation. It is
        // sent on every layout; entries ignore a value they already have.
        FrameSendMessage(c, GM_MISSION_PROGRESS_MSG_ORIENTATION, Word(horizontal ? 0 : 1), nullptr);
        MathVec2 size;
        // The 0 marks the free dimension: a horizontal entry gets the full width and works out its
        // own height, a vertical one the reverse.
        FrameMeasure(&size, c, horizontal ? MathVec2{ width, 0 } : MathVec2{ 0, height });
        float x0, y0;
        if (horizontal) {
            x0 = w.leftHalf ? 0 : width - size.x;
            if (w.lowerHalf) {
                y0 = cursor;
                cursor += size.y + ENTRY_GAP_ACROSS;
            } else {
                y0 = cursor - size.y;
                cursor -= size.y + ENTRY_GAP_ACROSS;
            }
        } else {
            if (w.leftHalf) {
                x0 = cursor;
                cursor += size.x + ENTRY_GAP_ALONG;
            } else {
                x0 = cursor - size.x;
                cursor -= size.x + ENTRY_GAP_ALONG;
            }
            y0 = w.lowerHalf ? 0 : height - size.y;
        }
        FrameSetRect(c, { x0, y0 }, size);
    }
}

} // namespace

uint32_t GmMissionProgressPosition (float value) {
    // Written as a negated comparison because every comparison with NaN is false, so NaN lands
    // here too. Otherwise 0.25 gives 512, and 1 or more gives 2048.
    if (!(value > 0))
        return 0; // below 0 and NaN
    if (value > 1)
        value = 1;
    return MathRoundPositive(value * (float)GM_MISSION_PROGRESS_MAX);
}

// A critically damped spring: it closes in on the target without oscillating, and e approximates
// exp(-x), which keeps long steps stable. With omega 4 and dt 0.25, x is 1 and e is 0.375; from
// shown 0, velocity 0 and target 1, change and temp are both -1, so shown becomes 0.25 and
// velocity 1.5.
void GmMissionProgressSpringStep (GmProgressSpring * s, float dt) {
    const float omega = 2.0f / GM_MISSION_PROGRESS_SMOOTHING;
    const float x = omega * dt;
    const float e = 1.0f / (1.0f + x + x * x * 0.5f + x * x * x * 0.16666667f);
    const float change = s->shown - s->target;
    const float temp = dt * (s->velocity + omega * change);
    s->shown = s->target + e * (change + temp);
    s->velocity = e * (s->velocity - omega * temp);
}

int32_t GmMissionProgressProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Window * w = GmInstanceOf<Window>(hdr);
    // Before create and after destroy there is no state, so such messages go straight to the
    // default procedure. The entry and bar procedures use the same guard.
    if (!w && hdr.msgId != FRAME_MSG_CREATE)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            *hdr.param = new Window{ hdr.frameId, false, false };
            FrameSetMouseFlags(hdr.frameId, 0, 0xffffffff);
            FrameSubscribe(hdr.frameId, UI_MSG_MISSION_PROGRESS_ADDED);
            FrameSubscribe(hdr.frameId, UI_MSG_MISSION_PROGRESS_REMOVED);
            return 0;
        case FRAME_MSG_DESTROY:
            // The pointer is cleared after the delete so that a later message finds no state
            // instead of freed memory. The break still lets the default procedure see the destroy.
            delete w;
            *hdr.param = nullptr;
            break;
        case UI_MSG_MISSION_PROGRESS_ADDED: {
            const uint32_t id = IdOf(msg);
            // Also catches a null message, which IdOf turns into exactly this limit.
            if (id >= MISSION_PROGRESS_BARS) {
                LogMsg(2, "MissionProgress: entry %u refused", id);
                return 0;
            }
            // The frame can still exist although the client removed the entry, because a removal
            // only starts a fade. Adding the id again then reuses that frame rather than creating
            // a second child with the same id.
            FrameId entry = FrameGetChild(hdr.frameId, (int32_t)id);
            if (!entry) {
                entry = FrameCreate(hdr.frameId, 0x100, (int32_t)id, GmMissionProgressEntryProc, Word(id), nullptr);
                if (!entry)
                    return 0;
                // Hidden at once, so that the new entry does not appear at full opacity before the
                // fade-in begins.
                FrameSetOpacity(entry, 0);
            } else {
                // An entry added again may carry new data.
                uint32_t w = id;
                FrameSendMessage(entry, UI_MSG_MISSION_PROGRESS_CHANGED, &w, nullptr);
                // The bar is told separately because the entry's handler does not forward the
                // change to it.
                FrameSendMessage(FrameGetChild(entry, GM_MISSION_PROGRESS_ENTRY_CHILD_BAR), UI_MSG_MISSION_PROGRESS_CHANGED, &w, nullptr);
            }
            FrameFade(entry, 0, 1, 0.2f, 0);
            return 0;
        }
        case UI_MSG_MISSION_PROGRESS_REMOVED: {
            const uint32_t id = IdOf(msg);
            if (id < MISSION_PROGRESS_BARS) {
                if (const FrameId entry = FrameGetChild(hdr.frameId, (int32_t)id))
                    FrameFade(entry, 1, 0, 0.4f, 1);
            }
            return 0;
        }
        case FRAME_MSG_RECT_CHANGED: {
            const FrameMsgRectChanged * r = static_cast<const FrameMsgRectChanged *>(msg);
            // Compares centres, with y measured from the bottom. For a parent 1000 high, a window
            // at y 100 and 200 high has its centre at 200, below 500, and is in the lower half.
            const bool lower = r->y + r->height / 2 < r->parentHeight / 2;
            const bool left = r->x + r->width / 2 < r->parentWidth / 2;
            // A move within the same quarter leaves the stacking direction alone, so no new layout
            // is requested.
            if (lower != w->lowerHalf || left != w->leftHalf) {
                w->lowerHalf = lower;
                w->leftHalf = left;
                FrameInvalidateLayout(hdr.frameId);
            }
            break;
        }
        case FRAME_MSG_LAYOUT: {
            const FrameMsgLayout * m = static_cast<const FrameMsgLayout *>(msg);
            WindowLayout(hdr.frameId, *w, m->width, m->height);
            return 0;
        }
        case FRAME_MSG_MEASURE: {
            const FrameMsgMeasure * m = static_cast<const FrameMsgMeasure *>(msg);
            *m->size = { m->width, m->height };
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t GmMissionProgressTextProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        // Makes the standard text control the base of this class; the procedure itself only adds
        // margins round the text.
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlTextProc;
            return 0;
        case FRAME_MSG_GET_MARGINS:
            if (result) {
                *static_cast<MathRect *>(result) = { 5, 2, 5, 5 };
                return 0;
            }
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t GmMissionProgressEntryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Entry * e = GmInstanceOf<Entry>(hdr);
    if (!e && hdr.msgId != FRAME_MSG_CREATE)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            // On create, msg points to the creation parameter, and that parameter is the id
            // itself, packed by Word. The bar reads its id the same way.
            const uint32_t id = (uint32_t)(uintptr_t) * static_cast<void **>(msg);
            e = new Entry{ hdr.frameId, id, 0, false };
            *hdr.param = e;
            (void)FrameCreate(hdr.frameId, 0x300, GM_MISSION_PROGRESS_ENTRY_CHILD_BAR, GmMissionProgressBarProc, Word(id), nullptr);
            (void)FrameCreate(hdr.frameId, 0x80300, GM_MISSION_PROGRESS_ENTRY_CHILD_TEXT, GmMissionProgressTextProc, nullptr, nullptr);
            // This placement belongs to leftHalf false, the initial state. The two must agree,
            // because the rectangle handler changes the placement only when the half changes.
            FrameSetTooltipPlacement(hdr.frameId, 10, 12, { 0, 0 });
            // Comes after the children are created, since the title is written into the text
            // child.
            EntryRefresh(*e);
            FrameSubscribe(hdr.frameId, UI_MSG_MISSION_PROGRESS_CHANGED);
            return 0;
        }
        case FRAME_MSG_DESTROY:
            delete e;
            *hdr.param = nullptr;
            break;
        case GM_MISSION_PROGRESS_MSG_ORIENTATION: {
            const uint32_t o = (uint32_t)(uintptr_t)msg;
            // Besides refusing unknown values, this stops the repeated message of each window
            // layout from triggering another layout here.
            if (o >= MISSION_PROGRESS_ORIENTATIONS || o == e->orientation)
                return 0;
            e->orientation = o;
            (void)FrameSendMessage(FrameGetChild(hdr.frameId, GM_MISSION_PROGRESS_ENTRY_CHILD_BAR), GM_MISSION_PROGRESS_MSG_ORIENTATION, msg, nullptr);
            // The text line exists only in the horizontal form; the vertical layout and measure
            // leave it out as well.
            if (const FrameId text = FrameGetChild(hdr.frameId, GM_MISSION_PROGRESS_ENTRY_CHILD_TEXT))
                FrameShow(text, o == 0 ? 1 : 0);
            FrameInvalidateLayout(hdr.frameId);
            FrameUpdateLayout(hdr.frameId);
            return 0;
        }
        case UI_MSG_MISSION_PROGRESS_CHANGED:
            if (IdOf(msg) == e->id)
                EntryRefresh(*e);
            return 0;
        case FRAME_MSG_UPDATE_CONTENT: {
            const FrameMsgUpdateContent * u = static_cast<const FrameMsgUpdateContent *>(msg);
            if (u && (u->invalidLayers & 1))
                FrameAddArtGridContentThirds(hdr.frameId, u->rect, UiArtPath(GM_MISSION_PROGRESS_ART).chars, { 32, 32 }, 7, 0, 0, nullptr);
            break;
        }
        case FRAME_MSG_RECT_CHANGED: {
            const FrameMsgRectChanged * r = static_cast<const FrameMsgRectChanged *>(msg);
            MathVec2 origin, root;
            // The entry's own rectangle is relative to its parent, so its origin is mapped to the
            // root frame before being compared with the middle of the screen.
            FrameMapPoint(&origin, hdr.frameId, { 0, 0 }, UiGetRootFrame());
            FrameGetRootSize(&root);
            const bool left = root.x / 2 > origin.x + r->width / 2;
            if (left != e->leftHalf) {
                e->leftHalf = left;
                if (left)
                    FrameSetTooltipPlacement(hdr.frameId, 12, 10, { 0, 0 });
                else
                    FrameSetTooltipPlacement(hdr.frameId, 10, 12, { 0, 0 });
                FrameInvalidateLayout(hdr.frameId);
            }
            break;
        }
        case FRAME_MSG_LAYOUT: {
            const FrameMsgLayout * m = static_cast<const FrameMsgLayout *>(msg);
            // One rectangle is shared by both placements, and the text goes first so that the bar
            // is placed after it. A vertical entry places only the bar.
            MathRect margins = { 0, 0, m->width, m->height };
            const FrameId bar = FrameGetChild(hdr.frameId, GM_MISSION_PROGRESS_ENTRY_CHILD_BAR);
            if (e->orientation == 0) {
                FrameMarginsParams p = {};
                if (const FrameId text = FrameGetChild(hdr.frameId, GM_MISSION_PROGRESS_ENTRY_CHILD_TEXT))
                    FrameMarginsPlace(text, 0x114, &margins, &p);
            }
            if (bar) {
                FrameMarginsParams p = {};
                FrameMarginsPlace(bar, 0x60, &margins, &p);
            }
            return 0;
        }
        case FRAME_MSG_MEASURE: {
            const FrameMsgMeasure * m = static_cast<const FrameMsgMeasure *>(msg);
            // Sizes start at 0 so that an absent child adds nothing. Horizontally the heights add
            // up: a bar of 16 and a text of 20 make an entry 36 high at the offered width.
            MathVec2 bar = { 0, 0 }, text = { 0, 0 };
            if (const FrameId b = FrameGetChild(hdr.frameId, GM_MISSION_PROGRESS_ENTRY_CHILD_BAR))
                FrameMeasure(&bar, b, { m->width, m->height });
            if (e->orientation == 0) {
                if (const FrameId t = FrameGetChild(hdr.frameId, GM_MISSION_PROGRESS_ENTRY_CHILD_TEXT))
                    FrameMeasure(&text, t, { m->width, 0 });
                *m->size = { m->width, bar.y + text.y };
            } else {
                *m->size = { bar.x, m->height };
            }
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t GmMissionProgressBarProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Bar * b = GmInstanceOf<Bar>(hdr);
    if (!b && hdr.msgId != FRAME_MSG_CREATE)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            const uint32_t id = (uint32_t)(uintptr_t) * static_cast<void **>(msg);
            b = new Bar{ hdr.frameId, id, 0, { 0, 0, 0 } };
            *hdr.param = b;
            FrameSetMouseFlags(hdr.frameId, 0, 0xffffffff);
            // The maximum is set before the first refresh, because the positions sent afterwards
            // are on the 0..2048 scale.
            if (const FrameId control = FrameCreate(hdr.frameId, 0x80, GM_MISSION_PROGRESS_BAR_CHILD_CONTROL, UiCtlProgressActionProc, nullptr, nullptr))
                FrameSendMessage(control, CTL_PROGRESS_MSG_SET_MAX, Word(GM_MISSION_PROGRESS_MAX), nullptr);
            BarRefresh(*b);
            FrameSubscribe(hdr.frameId, UI_MSG_MISSION_PROGRESS_CHANGED);
            // Ticks are needed only for the spring; elsewhere the control is given a rate instead.
            if (SpringMission())
                FrameSubscribe(hdr.frameId, FRAME_MSG_TICK);
            return 0;
        }
        case FRAME_MSG_DESTROY:
            delete b;
            *hdr.param = nullptr;
            break;
        case GM_MISSION_PROGRESS_MSG_ORIENTATION: {
            const uint32_t o = (uint32_t)(uintptr_t)msg;
            if (o < MISSION_PROGRESS_ORIENTATIONS && o != b->orientation) {
                b->orientation = o;
                FrameUpdateLayout(hdr.frameId);
            }
            return 0;
        }
        case UI_MSG_MISSION_PROGRESS_CHANGED:
            if (IdOf(msg) == b->id)
                BarRefresh(*b);
            return 0;
        case FRAME_MSG_TICK:
            if (msg && SpringMission()) {
                const float dt = static_cast<const FrameMsgTick *>(msg)->smoothed;
                // A non-finite step would leave NaN in the spring for good, and a zero or negative
                // one must not move it. The refresh below still runs, showing the stepped value
                // and fetching the target for the next tick.
                if (std::isfinite(dt) && dt > 0)
                    GmMissionProgressSpringStep(&b->spring, dt);
                BarRefresh(*b);
            }
            break;
        case FRAME_MSG_LAYOUT: {
            const FrameMsgLayout * m = static_cast<const FrameMsgLayout *>(msg);
            GmLayoutFillChildren(hdr.frameId, m->width, m->height);
            return 0;
        }
        case FRAME_MSG_MEASURE: {
            const FrameMsgMeasure * m = static_cast<const FrameMsgMeasure *>(msg);
            // The length follows the offer but never falls below 150: an offered width of 100
            // gives 150 by 16, and 400 gives 400 by 16.
            if (b->orientation == 0)
                *m->size = { m->width > BAR_LENGTH_MIN ? m->width : BAR_LENGTH_MIN, BAR_THICKNESS };
            else
                *m->size = { BAR_THICKNESS, m->height > BAR_LENGTH_MIN ? m->height : BAR_LENGTH_MIN };
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
