// The level progress window: the HUD's experience bar from the start of the
// level to the start of the next, and the level-up button that opens the
// deck builder.
#include "zq/ui/game/gmhud.h"
#include "zq/ui/game/gmlocal.h"
#include "zq/ui/game/gmmission.h"

#include "base/rtl/err.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/agentview/av.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charstat.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"

#include <algorithm>

namespace {

// Draws the experience bar and keeps a level-up button whose presence follows a stored preference
// flag. A level gain sets the flag; a click or the spending of the last attribute point clears it;
// the message that the flag changed is what then creates or destroys the button, so those handlers
// never touch it directly. The bar is refreshed from the character's stats on each experience or
// level message. One Level is held per window, made on create and deleted on destroy, and it
// remembers the last level and where the window lies, which decides the button's place.
struct Level {
    FrameId frame;
    // These three are worked out again whenever the window's rectangle changes, and Layout reads
    // them to place the button. A vertical window is taller than it is wide; y grows upwards, so
    // the lower half is the one with small y.
    bool vertical;
    bool lowerHalf;
    bool rightHalf;
    // The level last seen (0: none yet): the level the server gives on
    // entering a map is no level-up.
    uint32_t level;
};

constexpr uint32_t REPORT_ACTION = 2;

// Carries a plain number in a message's pointer argument; the result must not be dereferenced.
void * Word (uint32_t value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}

// Shows experience relative to the current level: 2400 in a level from 2000 to 4600 sends a
// maximum of 2600 and a current value of 400. The text depends on the level alone, so experience
// changes leave it as it is.
void BarUpdate (FrameId frame, bool withText) {
    const FrameId bar = FrameGetChild(frame, GM_LEVEL_PROGRESS_CHILD_BAR);
    if (!bar)
        return;
    const uint32_t experience = CharCliGetStat(CHAR_STAT_EXPERIENCE);
    uint32_t start = 0, term = 0;
    CharCliGetLevelRange(experience, &start, &term);
    ASSERT(experience >= start);
    ASSERT(experience <= term);
    // The top level has no next level to measure towards, so 1 of 1 keeps the bar full however
    // much experience is added.
    uint32_t max = 1, curr = 1;
    if (term != CHAR_LEVEL_TERM_TOP) {
        max = term - start;
        curr = experience - start;
    }
    FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_MAX, Word(max), nullptr);
    FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_CURR, Word(curr), nullptr);
    if (withText)
        FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_TEXT, const_cast<wchar_t *>(TextEncodeFormat(GM_LEVEL_PROGRESS_TEXT_LEVEL, 1, CharCliGetStat(CHAR_STAT_LEVEL), 0)), nullptr);
}

// Does nothing when the button is already in the wanted state, so repeated flag messages neither
// create a second button nor destroy a missing one.
void ShowButton (FrameId frame, bool shown) {
    const FrameId button = FrameGetChild(frame, GM_LEVEL_PROGRESS_CHILD_BUTTON);
    if (shown && !button) {
        const wchar_t * label = TextEncode(GM_LEVEL_PROGRESS_TEXT_BUTTON);
        (void)FrameCreate(frame, 0x20120, GM_LEVEL_PROGRESS_CHILD_BUTTON, UiCtlTipButtonProc, &label, nullptr);
    } else if (!shown && button) {
        FrameDestroy(button);
    }
}

// Targets the player's own character, and with the report key held also sends an action on it.
// Neither happens when the controlled agent fails validation.
void BarClicked () {
    const unsigned agent = CharCliAgentGetControlled();
    if (!AvValidate(agent))
        return;
    AvSetTarget(agent);
    if (GmIsReportKeyDown())
        (void)CharCliSendAgentAction(REPORT_ACTION, agent);
}

// The bar fills the window and the button lies outside it, one unit away on the side facing the
// middle of the parent. For a bar 20 high, a button in the lower half starts at y 21; in the upper
// half a button 30 high starts at -31.
void Layout (FrameId frame, const Level & l, float w, float h) {
    if (const FrameId bar = FrameGetChild(frame, GM_LEVEL_PROGRESS_CHILD_BAR))
        FrameSetRect(bar, { 0, 0 }, { w, h });
    const FrameId button = FrameGetChild(frame, GM_LEVEL_PROGRESS_CHILD_BUTTON);
    if (!button)
        return;
    MathVec2 size;
    FrameMeasure(&size, button, { 0, 0 });
    float x0;
    if (!l.vertical) {
        // The button is at least as wide as a horizontal bar. If it is wider, it grows away from
        // the near screen side: 140 over a bar of 100 starts at x -40 in the right half and at 0
        // in the left.
        size.x = std::max(size.x, w);
        x0 = l.rightHalf ? w - size.x : 0;
    } else {
        x0 = w / 2 - size.x / 2;
    }
    const float y0 = l.lowerHalf ? h + 1 : -1 - size.y;
    FrameSetRect(button, { x0, y0 }, size);
}

} // namespace

// The thickness is 8 percent of the length, limited to the space offered but never under 4. So 500
// by 100 gives 40, 500 by 30 gives 30, and 2 by 10 gives a width of 4, more than was offered,
// because the minimum is applied last. A square counts as horizontal.
MathVec2 GmLevelProgressMeasure (float w, float h) {
    if (w < h)
        return { std::max(std::min(h * 0.08f, w), 4.0f), h };
    return { w, std::max(std::min(w * 0.08f, h), 4.0f) };
}

int32_t GmLevelProgressProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Level * l = GmInstanceOf<Level>(hdr);
    // The handlers below use the instance freely, so messages that arrive before create or after
    // destroy go to the default procedure.
    if (!l && hdr.msgId != FRAME_MSG_CREATE)
        return FrameDefProc(hdr, msg, result);
    const FrameId frame = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!l);
            *hdr.param = new Level{ frame, false, false, false, CharCliGetStat(CHAR_STAT_LEVEL) };
            FrameSetMouseFlags(frame, 0, 0xffffffff);
            if (const FrameId bar = FrameCreate(frame, 0x10080, GM_LEVEL_PROGRESS_CHILD_BAR, UiCtlProgressStatProc, nullptr, nullptr)) {
                FrameSetMouseFlags(bar, 0x11, 0);
                FrameSendMessage(bar, UI_CTL_PROGRESS_MSG_SET_STAT_SKIN, Word(GM_LEVEL_PROGRESS_STAT_SKIN), nullptr);
            }
            // The flag outlives the window, so a button not yet clicked comes back when the window
            // is created again.
            if (PrefGetFlag(GM_LEVEL_PROGRESS_PREF_BUTTON))
                ShowButton(frame, true);
            BarUpdate(frame, true);
            FrameSubscribe(frame, UI_MSG_ATTRIB_POINTS_AVAILABLE);
            FrameSubscribe(frame, UI_MSG_CHAR_STAT_CHANGED);
            FrameSubscribe(frame, UI_MSG_PREF_FLAG_CHANGED);
            break;
        }
        case FRAME_MSG_DESTROY:
            delete l;
            *hdr.param = nullptr;
            break;
        case UI_MSG_ATTRIB_POINTS_AVAILABLE:
            // The second word holds the points left; the button goes only when it reaches 0.
            if (msg && static_cast<const uint32_t *>(msg)[1] == 0)
                PrefSetFlag(GM_LEVEL_PROGRESS_PREF_BUTTON, 0);
            break;
        case UI_MSG_CHAR_STAT_CHANGED: {
            // The message argument is the stat's number itself, not a pointer to it.
            const uint32_t stat = (uint32_t)(uintptr_t)msg;
            if (stat == CHAR_STAT_EXPERIENCE) {
                BarUpdate(frame, false);
            } else if (stat == CHAR_STAT_LEVEL) {
                BarUpdate(frame, true);
                const uint32_t level = CharCliGetStat(CHAR_STAT_LEVEL);
                // Starting from 0, a change to 20 is only recorded, a drop to 19 shows nothing,
                // and a rise to 20 again sets the flag. The level is stored after drops too, so
                // the next rise is measured from the lower value.
                if (l->level && level > l->level)
                    PrefSetFlag(GM_LEVEL_PROGRESS_PREF_BUTTON, 1);
                l->level = level;
            }
            break;
        }
        case UI_MSG_PREF_FLAG_CHANGED: {
            const PrefMsgChanged * m = static_cast<const PrefMsgChanged *>(msg);
            if (m && m->id == GM_LEVEL_PROGRESS_PREF_BUTTON)
                ShowButton(frame, m->value != 0);
            break;
        }
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify * n = static_cast<const FrameNotify *>(msg);
            if (!n)
                break;
            if (n->childId == GM_LEVEL_PROGRESS_CHILD_BAR && n->notifyId == FRAME_NOTIFY_MOUSE_DOWN && n->value == 0) {
                BarClicked();
            } else if (n->childId == GM_LEVEL_PROGRESS_CHILD_BUTTON && n->notifyId == CTL_BTN_NOTIFY_CLICK) {
                // The parent is told of the click first; clearing the flag then removes the button
                // through the flag message.
                FrameNotifyParent(frame, CTL_BTN_NOTIFY_CLICK, 0, nullptr);
                PrefSetFlag(GM_LEVEL_PROGRESS_PREF_BUTTON, 0);
            }
            break;
        }
        case FRAME_MSG_RECT_CHANGED: {
            const FrameMsgRectChanged * r = static_cast<const FrameMsgRectChanged *>(msg);
            const bool vertical = r->height > r->width;
            const bool lower = r->parentHeight / 2 > r->y + r->height / 2;
            const bool right = r->parentWidth / 2 < r->x + r->width / 2;
            // Layout is redone only when the side or direction changes. In a parent 800 high, a
            // window 20 high at y 10 is in the lower half, since 400 > 20; moved to y 700 it is
            // not, and the button changes sides. The remembered level is carried over, or the next
            // level gain could be missed.
            if (vertical != l->vertical || lower != l->lowerHalf || right != l->rightHalf) {
                *l = { frame, vertical, lower, right, l->level };
                FrameInvalidateLayout(frame);
            }
            break;
        }
        case FRAME_MSG_LAYOUT: {
            const FrameMsgLayout * m = static_cast<const FrameMsgLayout *>(msg);
            Layout(frame, *l, m->width, m->height);
            return 0;
        }
        case FRAME_MSG_MEASURE: {
            const FrameMsgMeasure * m = static_cast<const FrameMsgMeasure *>(msg);
            *m->size = GmLevelProgressMeasure(m->width, m->height);
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
