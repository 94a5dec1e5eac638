// The hide-interface box.
#include "zq/ui/controls/uictl.h"

#include "zq/ui/uireconnect/uicountdown.h"

#include "engine/controls/ctl.h"
#include "engine/controls/ctlinstance.h"
#include "engine/event/event.h"
#include "engine/text/text.h"

namespace {

// Hides the input and cursor after a quiet delay and a visible countdown, as long as the check box
// is checked. Checking it arms the box: input events are registered and the delay timer starts,
// the timer starts the countdown, and the countdown's end turns input off. Any registered input
// event undoes this and restarts the delay, while unchecking or destroying the box also removes
// the handlers. One box exists at a time, reached by the event handler through `s_instance`.
constexpr unsigned INPUT_EVENTS[] = { EVENT_MOUSE_MOVE, EVENT_BUTTON_DOWN, EVENT_KEY_DOWN };
constexpr uint32_t TEXT_SPACED = 8;

class CHideUi;
CHideUi * s_instance;

void OnInput (const EventHdr &, const void *);

// Armed at most once: a check of a checked box, by the user or by message
// 71, changes nothing; a disarm gives input and cursor back.
class CHideUi : public CCtlInstance {
public:
    // Runs from a negative value up to zero, so a value below zero means time is left.
    UiCountdown m_countdown;
    // Is 0 just while this box has turned input off, which pairs each turning off with one turning
    // on.
    uint32_t m_inputShown = 1;
    // True exactly while the input handlers are registered.
    bool m_armed = false;

    static void ClassQuery (FrameClassQuery * query) {
        *query->baseProc = UiCtlBtnProc;
        *query->style |= CTL_BTN_STYLE_CHECK;
    }
    // A new box destroys the one before it, then takes over the shared pointer.
    void OnCreate (void *) {
        if (s_instance && s_instance != this)
            FrameDestroy(s_instance->m_frameId);
        s_instance = this;
        PlainLabel();
    }
    // Works for a box in any state: both calls return at once if there is nothing to undo. The
    // pointer is cleared only if it still names this box, so an older one cannot wipe out its
    // successor.
    void OnDestroy () {
        GiveInputBack();
        Unregister();
        if (s_instance == this)
            s_instance = nullptr;
    }
    void OnMessage (uint32_t msgId, void * msg, void *) {
        if (msgId == FRAME_MSG_NOTIFY) {
            const FrameNotify & note = *static_cast<const FrameNotify *>(msg);
            if (note.frameId != m_frameId)
                return;
            if (note.notifyId == CTL_BTN_NOTIFY_CHECKED)
                Arm();
            else if (note.notifyId == CTL_BTN_NOTIFY_UNCHECKED)
                Disarm();
        } else if (msgId == FRAME_MSG_TIMER) {
            // `Disarm` leaves the timer running, so a timer that fires after an uncheck is stopped
            // here by the checked test.
            if (static_cast<const FrameMsgTimer *>(msg)->code == UI_CTL_HIDE_UI_TIMER && CtlBtnIsChecked(m_frameId)) {
                m_countdown.Set(-UI_CTL_HIDE_UI_COUNTDOWN);
                CountdownLabel();
                FrameSubscribe(m_frameId, FRAME_MSG_TICK);
            }
        } else if (msgId == FRAME_MSG_TICK) {
            Tick(static_cast<const FrameMsgTick *>(msg)->smoothed);
        }
    }
    // Covers checking by message, while `OnMessage` covers the button's notifications. If both
    // report one change, the second call finds `m_armed` already set or cleared and returns.
    void OnGeneral (uint32_t msgId, void * msg, void *) {
        if (msgId != CTL_BTN_MSG_SET_CHECKED)
            return;
        if (msg)
            Arm();
        else
            Disarm();
    }

    void Arm () {
        if (m_armed)
            return;
        m_armed = true;
        for (unsigned id : INPUT_EVENTS)
            EventRegister(id, OnInput, 1);
        FrameSetTimer(m_frameId, UI_CTL_HIDE_UI_TIMER, UI_CTL_HIDE_UI_DELAY);
    }
    void Disarm () {
        if (!m_armed)
            return;
        FrameUnsubscribe(m_frameId, FRAME_MSG_TICK);
        PlainLabel();
        Unregister();
        GiveInputBack();
    }
    // Also called from `OnDestroy`, so it must tolerate a box that was not armed.
    void Unregister () {
        if (!m_armed)
            return;
        m_armed = false;
        for (unsigned id : INPUT_EVENTS)
            EventUnregister(id, OnInput);
    }
    void GiveInputBack () {
        if (m_inputShown)
            return;
        m_inputShown = 1;
        FrameEnableInput(true);
        FrameShowCursor(true);
    }
    // With a countdown of ten seconds and ticks of one, the value is -1 after nine ticks and input
    // stays on; the tenth reaches 0 and hides it.
    void Tick (float seconds) {
        if (m_countdown.Advance(seconds))
            CountdownLabel();
        if (m_countdown.GetSeconds() < 0)
            return;
        // Without this the box would go on ticking after the countdown has ended.
        FrameUnsubscribe(m_frameId, FRAME_MSG_TICK);
        PlainLabel();
        if (m_inputShown) {
            m_inputShown = 0;
            FrameEnableInput(false);
            FrameShowCursor(false);
        }
    }
    // Treats input alike during the delay, the countdown and the hidden state: back to the plain
    // label, input on, and the full delay again. The box stays armed, so it hides once more after
    // the next quiet spell.
    void Input () {
        FrameUnsubscribe(m_frameId, FRAME_MSG_TICK);
        PlainLabel();
        GiveInputBack();
        FrameKillTimer(m_frameId, UI_CTL_HIDE_UI_TIMER);
        FrameSetTimer(m_frameId, UI_CTL_HIDE_UI_TIMER, UI_CTL_HIDE_UI_DELAY);
    }
    void PlainLabel () { CtlBtnSetCodedText(m_frameId, TextEncode(UI_TEXT_HIDE_UI)); }
    // Joins the label, a spacer and the formatted time as coded text, the form the button's setter
    // takes.
    void CountdownLabel () {
        TArray<wchar_t> label;
        TextEncodeTo(&label, UI_TEXT_HIDE_UI);
        const wchar_t * spaced = TextConcatFormat(label.Ptr(), TEXT_SPACED, 7, L" ", 0);
        CtlBtnSetCodedText(m_frameId, TextConcatCoded(spaced, m_countdown.Format()));
    }
};

// An input event with no box left is ignored.
void OnInput (const EventHdr &, const void *) {
    if (s_instance)
        s_instance->Input();
}

} // namespace

int32_t UiCtlHideUiProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return CtlInstance<CHideUi>::Proc(hdr, msg, result);
}
