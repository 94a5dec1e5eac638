// The blurb window: the server's blurb lines in a list, the one item of
// the view's blurb queue, shown 21 s per burst of lines.
#include "zq/ui/game/gmlocal.h"
#include "zq/ui/game/gmview.h"

#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "zq/char/cli/charinteract.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/ui.h"

#include <algorithm>

namespace {

// Holds coded text lines in a list while the parent's queue decides when the window gets its turn.
// GmBlurbProc adds a line through GmBlurbAdd, then restarts the showing if the window is up or
// asks the parent for another turn. Start fades the window in and sets the long timer; when that
// runs out FadeOut begins, and a second timer reports the end to the parent. Each line is a frame
// of GmBlurbLineProc, which the window tells whether to show its bullet.
constexpr uint32_t FLAG_EMPTY_FIRST = 1; // empty the list before the next line
constexpr uint32_t FLAG_NEW_BURST = 2; // a line arrived while the list was empty
constexpr uint32_t TIMER_SHOWN = 0;
constexpr uint32_t TIMER_HIDE = 1;
constexpr float SHOWN_SECONDS = 21;
constexpr float MEASURE_WIDTH_MAX = 500;
constexpr float MEASURE_LINE_HEIGHT = 100000;
constexpr uint32_t LINE_MSG_BULLET = 70;

// The lines in the list have the codes from firstCode up to, but not including, nextCode, so the
// difference is their number. The struct is allocated zeroed, which starts both codes at 0 with no
// flags set.
struct Blurb {
    FrameId frame;
    uint32_t flags;
    int32_t nextCode; // the code of the next line; codes grow
    int32_t firstCode; // the oldest line still in the list
};

FrameId List (const Blurb & b) {
    return FrameGetChild(b.frame, 0);
}

bool ListIsEmpty (FrameId list) {
    uint32_t empty = 1;
    FrameSendMessage(list, CTL_FRAMELIST_MSG_IS_EMPTY, nullptr, &empty);
    return empty != 0;
}

void GmBlurbAdd (Blurb & b, const CharBlurb & line) {
    const FrameId list = List(b);
    if (!list)
        return;
    // A cleared list is emptied only here, when the next line comes, so that the old text stays
    // readable while the window fades out.
    if ((b.flags & FLAG_EMPTY_FIRST) || (line.flags & CHAR_BLURB_FLAG_NEW_LIST)) {
        b.flags &= ~FLAG_EMPTY_FIRST;
        FrameSendMessage(list, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
        // Codes are not restarted; the range just becomes empty. With codes 3 to 6 in the list,
        // both values become 7.
        b.firstCode = b.nextCode;
    }
    // Asked after the clearing and before the adding, so the first line of a replaced list counts
    // as a new burst too.
    const bool wasEmpty = ListIsEmpty(list);
    if (wasEmpty)
        b.flags |= FLAG_NEW_BURST;
    // The window keeps the newest lines, as the character client does.
    if (b.nextCode - b.firstCode >= (int32_t)CHAR_BLURBS_MAX) {
        // Done before the new line goes in, so the list doesn't grow past CHAR_BLURBS_MAX. Codes
        // are given out in order, so firstCode is the oldest line.
        FrameSendMessage(list, CTL_FRAMELIST_MSG_REMOVE_ITEM, reinterpret_cast<void *>((uintptr_t)b.firstCode), nullptr);
        ++b.firstCode;
    }
    // The item takes a non-const pointer, hence the copy. It only has to last through the add
    // message, as the line frame reads it while being created.
    CharBlurb copy = line;
    CtlFrameListItem item{ 0x300, b.nextCode++, GmBlurbLineProc, &copy };
    FrameSendMessage(list, CTL_FRAMELIST_MSG_ADD_ITEM, &item, nullptr);
    FrameId first = 0;
    FrameSendMessage(list, CTL_FRAMELIST_MSG_GET_ITEM_FRAME, reinterpret_cast<void *>((uintptr_t)b.firstCode), &first);
    if (first) {
        // A lone line has its bullet hidden. When a second arrives, the first gets its bullet
        // back, and later lines keep the one they were created with.
        uint32_t bullet = wasEmpty ? 0 : 1;
        FrameSendMessage(first, LINE_MSG_BULLET, &bullet, nullptr);
    }
}

void Start (Blurb & b) {
    // Both timers go, so a line that arrives during a fade-out cancels the pending hide and gets
    // the full 21 s.
    FrameKillTimer(b.frame, TIMER_SHOWN);
    FrameKillTimer(b.frame, TIMER_HIDE);
    FrameFade(b.frame, 0, 1, 1, 0);
    FrameSetTimer(b.frame, TIMER_SHOWN, SHOWN_SECONDS);
    // The sound plays once per burst; further lines restart the timer silently.
    if (b.flags & FLAG_NEW_BURST) {
        b.flags &= ~FLAG_NEW_BURST;
        UiPlaySound(L"144773");
    }
    FrameActivate(b.frame);
}

void FadeOut (Blurb & b) {
    FrameKillTimer(b.frame, TIMER_SHOWN);
    FrameKillTimer(b.frame, TIMER_HIDE);
    FrameFade(b.frame, 1, 0, 1, 0);
    // The hide is reported a second later, not at once, which leaves the window up while it fades.
    FrameSetTimer(b.frame, TIMER_HIDE, 1);
}

// Ends the showing without a fade. With both timers killed, no FADING or HIDE notice can follow
// the DONE.
void Close (Blurb & b) {
    FrameKillTimer(b.frame, TIMER_SHOWN);
    FrameKillTimer(b.frame, TIMER_HIDE);
    FrameSetOpacity(b.frame, 0);
    FrameNotifyParent(b.frame, UI_FRAME_QUEUE_NOTIFY_DONE, 0, nullptr);
}

} // namespace

int32_t GmBlurbProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    Blurb * b = static_cast<Blurb *>(*hdr.param);
    // Apart from creation, a message without state goes to the default handling, so the other
    // cases below can use b unchecked.
    if (!b && hdr.msgId != FRAME_MSG_CREATE)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            b = static_cast<Blurb *>(ALLOCZERO(sizeof(Blurb)));
            b->frame = hdr.frameId;
            *hdr.param = b;
            if (const FrameId list = FrameCreate(hdr.frameId, 0x4280, 0, CtlFrameListProc, nullptr, nullptr))
                FrameSetMouseFlags(list, 0, 0xffffffff);
            FrameAddClass(hdr.frameId, UiCtlTipProc, 1);
            FrameSubscribe(hdr.frameId, UI_MSG_BLURB_ADDED);
            FrameSubscribe(hdr.frameId, UI_MSG_BLURBS_CLEARED);
            // The subscriptions bring only later lines, so those the character client already
            // holds are read in here.
            unsigned cursor = 0;
            CharBlurb line;
            bool any = false;
            while (CharCliBlurbEnum(&cursor, &line)) {
                GmBlurbAdd(*b, line);
                any = true;
            }
            // With nothing to show, the queue is told at once that this item is finished.
            if (!any)
                FrameNotifyParent(hdr.frameId, UI_FRAME_QUEUE_NOTIFY_DONE, 0, nullptr);
            // Invisible until the queue sends ITEM_SHOW, which fades it in through Start.
            FrameSetOpacity(hdr.frameId, 0);
            break;
        }
        case FRAME_MSG_DESTROY:
            FREE(b);
            *hdr.param = nullptr;
            break;
        case UI_MSG_BLURB_ADDED:
            if (const UiMsgBlurb * line = static_cast<const UiMsgBlurb *>(msg); line && line->codedText) {
                GmBlurbAdd(*b, CharBlurb{ line->codedText, line->flags });
                // While shown, the window restarts its own time. Otherwise the queue has to grant
                // a turn, and the flag makes the Start that follows play the sound even if older
                // lines are still listed.
                if (GmQueueItemIsShown(hdr.frameId)) {
                    Start(*b);
                } else {
                    b->flags |= FLAG_NEW_BURST;
                    FrameNotifyParent(hdr.frameId, UI_FRAME_QUEUE_NOTIFY_AGAIN, 0, nullptr);
                }
            }
            return 0;
        case UI_MSG_BLURBS_CLEARED:
            // Only marks the list for emptying; GmBlurbAdd does it when the next line arrives.
            b->flags |= FLAG_EMPTY_FIRST;
            FadeOut(*b);
            FrameNotifyParent(hdr.frameId, UI_FRAME_QUEUE_NOTIFY_FADING, 0, nullptr);
            return 0;
        case UI_FRAME_QUEUE_ITEM_SHOW:
            Start(*b);
            return 0;
        case UI_FRAME_QUEUE_ITEM_HIDE:
            if (msg)
                *static_cast<uint32_t *>(msg) = 0;
            FadeOut(*b);
            return 0;
        // Two stages: the shown timer starts the fade and reports FADING, then the hide timer
        // reports HIDE.
        case FRAME_MSG_TIMER: {
            const FrameMsgTimer * timer = static_cast<const FrameMsgTimer *>(msg);
            if (timer && timer->code == TIMER_SHOWN) {
                FadeOut(*b);
                FrameNotifyParent(hdr.frameId, UI_FRAME_QUEUE_NOTIFY_FADING, 0, nullptr);
                return 0;
            }
            if (timer && timer->code == TIMER_HIDE) {
                FrameKillTimer(hdr.frameId, TIMER_HIDE);
                FrameNotifyParent(hdr.frameId, UI_FRAME_QUEUE_NOTIFY_HIDE, 0, nullptr);
                return 0;
            }
            break;
        }
        case FRAME_MSG_MOUSE_DOWN: {
            // A double-click ends the burst as closing would.
            const auto * m = static_cast<const FrameMsgMouse *>(msg);
            if (m && m->button == 0 && (m->doubleClick & 1) && m->underMouse) {
                Close(*b);
                return 0;
            }
            break;
        }
        case FRAME_MSG_MEASURE:
            // The lines wrap at 500 units at most.
            if (const FrameMsgMeasure * measure = static_cast<const FrameMsgMeasure *>(msg); measure && measure->size) {
                // Only the width is capped: an offer of 800 is measured at 500, one of 300 stays
                // 300.
                if (const FrameId list = FrameGetChild(hdr.frameId, 0))
                    FrameMeasure(measure->size, list, { std::min(measure->width, MEASURE_WIDTH_MAX), measure->height });
                return 0;
            }
            break;
        case FRAME_MSG_CLOSE_QUERY:
            // The veto is the query's answer.
            if (result)
                *static_cast<uint32_t *>(result) = 1;
            Close(*b);
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

namespace {

constexpr uint32_t LINE_TEXT_STYLE = 7;
constexpr uint32_t HEADING_TEXT_STYLE = 8;
constexpr uint32_t HEADING_COLOR = 0xffffeab8;

// The bullet, while shown, against the left and top edges, the text over
// the rest.
void PlaceLine (FrameId line, MathRect area) {
    // A hidden bullet takes no room, so a lone line's text starts at the left edge. Placing a
    // shown one narrows area, which is this function's own copy, before the text is set.
    if (const FrameId bullet = FrameGetChild(line, 1); bullet && FrameIsShown(bullet))
        FrameMarginsPlace(bullet, FRAME_MARGINS_CONSUME_WIDTH | FRAME_MARGINS_TOP | FRAME_MARGINS_LEFT, &area, nullptr);
    if (const FrameId text = FrameGetChild(line, 0))
        FrameSetRect(text, { area.x0, area.y0 }, { area.x1 - area.x0, area.y1 - area.y0 });
}

// What the bullet and the text beside it take of the width.
MathVec2 MeasureLine (FrameId line, float width) {
    MathVec2 bulletSize = { 0, 0 };
    if (const FrameId bullet = FrameGetChild(line, 1); bullet && FrameIsShown(bullet))
        FrameMeasure(&bulletSize, bullet, { width, MEASURE_LINE_HEIGHT });
    MathVec2 textSize = { 0, 0 };
    if (const FrameId text = FrameGetChild(line, 0))
        FrameMeasure(&textSize, text, { std::max(0.0f, width - bulletSize.x), MEASURE_LINE_HEIGHT });
    return { std::min(width, bulletSize.x + textSize.x), std::max(bulletSize.y, textSize.y) };
}

} // namespace

// A line keeps no state of its own: child 0 is the text and child 1 the bullet, and each message
// looks them up again.
int32_t GmBlurbLineProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            const CharBlurb * line = msg ? static_cast<const CharBlurb *>(*static_cast<void **>(msg)) : nullptr;
            const bool heading = line && (line->flags & CHAR_BLURB_FLAG_HEADING);
            const FrameId text = FrameCreate(hdr.frameId, 0x200, 0, CtlTextMlProc, nullptr, nullptr);
            if (text) {
                FrameSetMouseFlags(text, 0, 0xffffffff);
                FrameSetTextStyle(text, heading ? HEADING_TEXT_STYLE : LINE_TEXT_STYLE);
                if (heading) {
                    const uint32_t color = HEADING_COLOR;
                    FrameSendMessage(text, CTL_TEXTML_MSG_SET_TEXT_COLOR, const_cast<uint32_t *>(&color), nullptr);
                }
                if (line && line->codedText)
                    CtlTextMlSetCodedText(text, line->codedText);
            }
            // A heading has no child 1, so the bullet message and the measuring pass over it
            // without a special case.
            if (!heading) {
                // Shown until the window says otherwise (a lone line has
                // none).
                if (const FrameId bullet = FrameCreate(hdr.frameId, 0x300, 1, UiCtlBulletProc, nullptr, nullptr))
                    FrameSendMessage(bullet, UI_CTL_BULLET_MSG_SET_STATE, nullptr, nullptr);
            }
            break;
        }
        case LINE_MSG_BULLET:
            if (const FrameId bullet = FrameGetChild(hdr.frameId, 1); bullet && msg) {
                FrameShow(bullet, *static_cast<const uint32_t *>(msg) != 0);
                // The text's width depends on whether the bullet shows, so the line must be laid
                // out again.
                FrameInvalidateLayout(hdr.frameId);
            }
            return 0;
        case FRAME_MSG_GET_MARGINS:
            // Two units above and below each line and none at the sides.
            if (result)
                *static_cast<MathRect *>(result) = MathRect{ 0, 2, 0, 2 };
            return 0;
        case FRAME_MSG_LAYOUT:
            if (const FrameMsgLayout * layout = static_cast<const FrameMsgLayout *>(msg))
                PlaceLine(hdr.frameId, { 0, 0, layout->width, layout->height });
            return 0;
        case FRAME_MSG_MEASURE:
            if (const FrameMsgMeasure * measure = static_cast<const FrameMsgMeasure *>(msg); measure && measure->size) {
                *measure->size = MeasureLine(hdr.frameId, measure->width);
                return 0;
            }
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
