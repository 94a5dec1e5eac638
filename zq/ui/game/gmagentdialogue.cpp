// The speech bubble: what an agent says, with the speaker's name, shown
// for a time that depends on the text as an item of one of the view's two
// dialogue queues, and copied into the chat when it shows.
#include "zq/ui/game/gmlocal.h"
#include "zq/ui/game/gmview.h"

#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/time.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/agentview/av.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gm.h"
#include "zq/ui/game/gmchat.h"
#include "zq/ui/game/gmdoll.h"
#include "zq/ui/ui.h"

namespace {

// Per-bubble state, allocated zeroed in FRAME_MSG_CREATE, kept in the frame's param slot and freed
// in FRAME_MSG_DESTROY. Zero is a meaningful start for the fields: not started, no portrait tried,
// display time unknown.
struct Dialogue {
    FrameId frame;
    unsigned startMs;
    unsigned agent;
    // In seconds. Start adjusts it to the time really used, and Hurry replaces it with the time
    // still left, so it is not a constant property of the line.
    float displayTime; // 0 until known
    bool started;
    bool portraitTried;
};

constexpr int32_t CHILD_NAME = 0;
constexpr int32_t CHILD_MESSAGE = 1;
constexpr int32_t CHILD_PORTRAIT = 2;
constexpr uint32_t NAME_TEXT_STYLE = 8;
constexpr uint32_t MESSAGE_TEXT_STYLE = 7;
constexpr uint32_t DIALOGUE_CLASS_FLAGS = 1;
constexpr uint32_t TIMER_SHOWN = 0;
// Private to this file: GmAgentDialogueGetDisplayTime sends it and GmAgentDialogueProc answers it.
constexpr uint32_t MSG_GET_DISPLAY_TIME = 73; // result: float
// The time a bubble is cut to when others wait behind it or the queue hurries it. Start and Hurry
// must use the same value, since Hurry takes a display time no longer than this as needing no cut.
constexpr float SHORT_SECONDS = 4.0f;
constexpr float PORTRAIT_SIZE = 70.0f;
constexpr float PORTRAIT_GAP = 4.0f;
constexpr uint32_t PORTRAIT_FIXED_SIZE = 0x1 | 0x8; // width and height fixed
constexpr float MEASURE_HEIGHT = 100000.0f;
constexpr const wchar_t * SOUND_SPOKEN = L"175322";
constexpr uint32_t PORTRAIT_STYLE = DOLL_STYLE_BACKGROUND_ALT;
constexpr uint32_t PORTRAIT_BACKGROUND_FLAGS = 1;
constexpr uint32_t PORTRAIT_MOUSE[3] = { 0, 0, 14 };
constexpr uint32_t PORTRAIT_PRESET[2] = { 3, 1 };

// The doll is given its opacity by message, so the bubble's current opacity is passed on at each
// tick while a doll exists. Without this the portrait would not follow the fades.
void PortraitOpacity (const Dialogue & d) {
    if (const FrameId doll = FrameGetChild(d.frame, CHILD_PORTRAIT)) {
        float opacity = FrameGetOpacity(d.frame);
        FrameSendMessage(doll, GM_DOLL_MSG_SET_OPACITY, &opacity, nullptr);
    }
}

// The speaker's portrait, made once: a doll of the look the agent view
// copies for the character, another player's dressed in its composite
// entry. Without a look the bubble goes without it.
void GmAgentDialogueCreateDoll (Dialogue & d) {
    if (d.portraitTried)
        return;
    // Set before the attempt, so a failed copy is not tried again when Start calls this a second
    // time.
    d.portraitTried = true;
    HModel model = nullptr;
    HHandle composite = nullptr;
    if (!d.agent || !AvCharAppearanceCopy(d.agent, &model, &composite)) {
        // The tick serves only to pass opacity to the doll, so a bubble without one does not need
        // it.
        FrameUnsubscribe(d.frame, FRAME_MSG_TICK);
        return;
    }
    if (const FrameId doll = FrameCreate(d.frame, PORTRAIT_STYLE, CHILD_PORTRAIT, GmDollProc, nullptr, nullptr)) {
        FrameAddClass(doll, UiCtlBackgroundProc, PORTRAIT_BACKGROUND_FLAGS);
        FrameSendMessage(doll, GM_DOLL_MSG_SET_MOUSE, const_cast<uint32_t *>(PORTRAIT_MOUSE), nullptr);
        // The composite entry is tried first, and the plain model is sent only when that reports
        // false.
        if (!GmAgentDollSendCompositeEntry(doll, d.agent)) {
            GmDollModel record = { nullptr, model };
            FrameSendMessage(doll, GM_DOLL_MSG_SET_MODEL, &record, nullptr);
        }
        FrameSendMessage(doll, GM_DOLL_MSG_SET_PRESET, const_cast<uint32_t *>(PORTRAIT_PRESET), nullptr);
        PortraitOpacity(d);
        FrameSubscribe(d.frame, FRAME_MSG_TICK);
    }
    // Both handles from AvCharAppearanceCopy are released here whether or not the doll frame was
    // created. The early return above comes before there is a look to release.
    HandleCloseSafe(model);
    HandleCloseSafe(composite);
}

// Shared by the timer, hide and hurry paths. The timer is killed first so it cannot fire during
// the fade, and the fade begins at the current opacity so a bubble still fading in does not jump
// to full.
void FadeOut (const Dialogue & d) {
    FrameKillTimer(d.frame, TIMER_SHOWN);
    FrameFade(d.frame, FrameGetOpacity(d.frame), 0, 1, FRAME_FADE_DESTROY);
}

// A missing child yields an array with just the terminator, so callers may read element 0 without
// checking.
TArray<wchar_t> ChildText (FrameId frame, int32_t child, uint32_t msgId) {
    TArray<wchar_t> text;
    if (const FrameId c = FrameGetChild(frame, child))
        FrameSendMessage(c, msgId, nullptr, &text);
    text.ArrayAdd(L'\0');
    return text;
}

// Runs once per bubble, when it is both shown by the queue and has a known display time. Both
// callers test started first, as a second run would fade in and post to the chat again.
void Start (Dialogue & d) {
    d.started = true;
    GmAgentDialogueCreateDoll(d);
    FrameFade(d.frame, 0, 1, 1, 0);
    uint32_t waiting = 0;
    FrameNotifyParent(d.frame, UI_FRAME_QUEUE_NOTIFY_WAITING_AFTER, 0, &waiting);
    // With others waiting, 6 seconds becomes 4; with none waiting it becomes 7. A line of 3
    // seconds becomes 4 either way, since only times above the short limit are cut.
    d.displayTime = waiting && d.displayTime > SHORT_SECONDS ? SHORT_SECONDS : d.displayTime + 1;
    FrameSetTimer(d.frame, TIMER_SHOWN, d.displayTime);
    UiPlaySound(SOUND_SPOKEN);
    // The line goes to the chat with the speaker's name as it reads.
    const TArray<wchar_t> message = ChildText(d.frame, CHILD_MESSAGE, CTL_TEXTML_MSG_GET_CODED_TEXT);
    const TArray<wchar_t> name = ChildText(d.frame, CHILD_NAME, CTL_TEXTML_MSG_GET_DECODED_TEXT);
    if (message.Ptr()[0]) {
        // The record only points into the two local arrays, which live until the function returns.
        UiMsgChatMessage chat = { GM_CHAT_CHANNEL_SENDER, message.Ptr(), name.Ptr(), nullptr, UI_CHAT_MESSAGE_FLAG_SHOWN };
        FrameBroadcast(UI_MSG_CHAT_MESSAGE, &chat, nullptr);
    }
    d.startMs = TimeGetMs();
}

// Shortens the bubble to 4 seconds counted from startMs, not from the call. With a display time of
// 7 and 1.5 seconds elapsed, the timer is set again to 2.5. That remainder is then under the
// limit, so a repeated hurry leaves the timer alone.
void Hurry (Dialogue & d) {
    if (!d.started || !GmQueueItemIsShown(d.frame))
        return;
    const float elapsed = (float)(TimeGetMs() - d.startMs) / 1000.0f;
    // Already shown long enough: fade now and tell the queue, just as the timer would have done.
    if (elapsed >= SHORT_SECONDS) {
        FadeOut(d);
        FrameNotifyParent(d.frame, UI_FRAME_QUEUE_NOTIFY_FADING, 0, nullptr);
        return;
    }
    if (d.displayTime > SHORT_SECONDS) {
        d.displayTime = SHORT_SECONDS - elapsed;
        FrameKillTimer(d.frame, TIMER_SHOWN);
        FrameSetTimer(d.frame, TIMER_SHOWN, d.displayTime);
    }
}

// The portrait against its side (the right with style 0x1000), then the
// name across the top, a line's gap, and the message under it.
void Place (FrameId frame, MathRect area, MathVec2 * occupied) {
    MathVec2 taken = { 0, 0 };
    if (const FrameId portrait = FrameGetChild(frame, CHILD_PORTRAIT)) {
        // The doll measures as nothing: its size is fixed here.
        FrameMarginsParams size = { PORTRAIT_FIXED_SIZE, PORTRAIT_SIZE, PORTRAIT_SIZE, 0, 0, 0, 0 };
        const uint32_t side = FrameTestStyles(frame, GM_AGENT_DIALOGUE_STYLE_RIGHT) ? FRAME_MARGINS_RIGHT : FRAME_MARGINS_LEFT;
        if (occupied) {
            FrameMarginsPlaceMeasure(portrait, FRAME_MARGINS_CONSUME_WIDTH | FRAME_MARGINS_TOP | side, &area, &taken, &size);
            FrameMarginsConsumeMeasure(PORTRAIT_GAP, side, &area, &taken);
        } else {
            FrameMarginsPlace(portrait, FRAME_MARGINS_CONSUME_WIDTH | FRAME_MARGINS_TOP | side, &area, &size);
            FrameMarginsConsume(PORTRAIT_GAP, side, &area);
        }
    }
    if (const FrameId name = FrameGetChild(frame, CHILD_NAME)) {
        const float top = area.y1;
        if (occupied)
            FrameMarginsPlaceMeasure(name, FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CONSUME_HEIGHT, &area, &taken, nullptr);
        else
            FrameMarginsPlace(name, FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CONSUME_HEIGHT, &area, nullptr);
        // Placing the name lowers area.y1 by its height, so the difference is that height, and it
        // is consumed once more as the gap. From 100, a name 14 high leaves 86, and the gap leaves
        // 72 for the message.
        const float line = top - area.y1;
        if (occupied)
            FrameMarginsConsumeMeasure(line, FRAME_MARGINS_TOP, &area, &taken);
        else
            FrameMarginsConsume(line, FRAME_MARGINS_TOP, &area);
    }
    if (const FrameId message = FrameGetChild(frame, CHILD_MESSAGE)) {
        if (occupied)
            FrameMarginsPlaceMeasure(message, FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH, &area, &taken, nullptr);
        else
            FrameMarginsPlace(message, FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH, &area, nullptr);
    }
    if (occupied)
        *occupied = taken;
}

// Null or empty text still gives a frame, only with no text sent to it. Returns 0 when the frame
// cannot be created.
FrameId MakeText (FrameId frame, int32_t child, const wchar_t coded[], uint32_t textStyle) {
    const FrameId text = FrameCreate(frame, 0x300, child, CtlTextMlProc, nullptr, nullptr);
    if (!text)
        return 0;
    FrameSetMouseFlags(text, 0, 0xffffffff);
    FrameSetTextStyle(text, textStyle);
    if (coded && coded[0])
        FrameSendMessage(text, CTL_TEXTML_MSG_SET_CODED_TEXT, const_cast<wchar_t *>(coded), nullptr);
    return text;
}

} // namespace

// Gives 0 while the time is unknown. After the bubble starts, the answer is the adjusted time, not
// the one first computed.
float GmAgentDialogueGetDisplayTime (FrameId bubble) {
    float seconds = 0;
    FrameSendMessage(bubble, MSG_GET_DISPLAY_TIME, nullptr, &seconds);
    return seconds;
}

int32_t GmAgentDialogueProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Answered before the param test because it concerns the class and needs no Dialogue.
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY) {
        FrameClassQuery * query = static_cast<FrameClassQuery *>(msg);
        *query->baseProc = UiCtlTipProc;
        *query->baseFlags = DIALOGUE_CLASS_FLAGS;
        return FrameDefProc(hdr, msg, result);
    }
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    Dialogue * d = static_cast<Dialogue *>(*hdr.param);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            // The message holds a pointer to the creator's pointer, hence the double dereference.
            const GmAgentDialogueCreate * create = msg ? static_cast<const GmAgentDialogueCreate *>(*static_cast<void **>(msg)) : nullptr;
            d = static_cast<Dialogue *>(ALLOCZERO(sizeof(Dialogue)));
            d->frame = hdr.frameId;
            *hdr.param = d;
            // Invisible until Start fades it in, as it may wait in the queue first.
            FrameSetOpacity(hdr.frameId, 0);
            if (!create)
                break;
            d->agent = create->agentId;
            // A duration of 2500 gives 2.5 seconds; 0 leaves the time to be worked out from the
            // decoded text. It is set before the texts are made, so a decode notice arriving
            // during MakeText already finds a given duration.
            d->displayTime = (float)create->durationMs / 1000.0f;
            (void)MakeText(hdr.frameId, CHILD_NAME, create->speakerName, NAME_TEXT_STYLE);
            (void)MakeText(hdr.frameId, CHILD_MESSAGE, create->message, MESSAGE_TEXT_STYLE);
            GmAgentDialogueCreateDoll(*d);
            break;
        }
        case FRAME_MSG_TICK:
            if (d)
                PortraitOpacity(*d);
            break;
        case FRAME_MSG_DESTROY:
            FREE(d);
            *hdr.param = nullptr;
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify * note = static_cast<const FrameNotify *>(msg);
            if (d && note && note->childId == CHILD_MESSAGE && note->notifyId == CTL_TEXTML_NOTIFY_DECODED) {
                // A duration given by the creator wins; the text is measured only when there was
                // none.
                if (d->displayTime == 0) {
                    TArray<wchar_t> decoded;
                    FrameSendMessage(note->frameId, CTL_TEXTML_MSG_GET_DECODED_TEXT, nullptr, &decoded);
                    decoded.ArrayAdd(L'\0');
                    d->displayTime = GmTextGetDisplayTime(decoded.Ptr());
                    // The queue may show the item before its text is decoded.
                    // UI_FRAME_QUEUE_ITEM_SHOW then does nothing, as the time is still 0, and the
                    // start happens here instead. In the other order, the show message starts it.
                    if (!d->started && GmQueueItemIsShown(hdr.frameId))
                        Start(*d);
                }
                return 0;
            }
            break;
        }
        case UI_FRAME_QUEUE_ITEM_SHOW:
            if (d && d->displayTime != 0 && !d->started)
                Start(*d);
            return 0;
        // Fades without notifying the parent, unlike the timer and hurry paths.
        case UI_FRAME_QUEUE_ITEM_HIDE:
            if (msg)
                *static_cast<uint32_t *>(msg) = 0;
            if (d)
                FadeOut(*d);
            return 0;
        case UI_FRAME_QUEUE_ITEM_HURRY:
            if (d)
                Hurry(*d);
            return 0;
        case MSG_GET_DISPLAY_TIME:
            if (d && result)
                *static_cast<float *>(result) = d->displayTime;
            return 0;
        case FRAME_MSG_TIMER:
            if (d && msg && static_cast<const FrameMsgTimer *>(msg)->code == TIMER_SHOWN) {
                FadeOut(*d);
                FrameNotifyParent(hdr.frameId, UI_FRAME_QUEUE_NOTIFY_FADING, 0, nullptr);
                return 0;
            }
            break;
        case FRAME_MSG_MOUSE_DOWN: {
            const auto * m = static_cast<const FrameMsgMouse *>(msg);
            if (m && m->button == 0 && (m->doubleClick & 1) && m->underMouse) {
                // A double click removes the bubble at once, with no fade. Destroying the frame
                // leads to FRAME_MSG_DESTROY, which frees d, so nothing may touch it afterwards.
                FrameDestroy(hdr.frameId);
                return 0;
            }
            break;
        }
        case FRAME_MSG_LAYOUT:
            if (const FrameMsgLayout * layout = static_cast<const FrameMsgLayout *>(msg))
                Place(hdr.frameId, { 0, 0, layout->width, layout->height }, nullptr);
            return 0;
        case FRAME_MSG_MEASURE:
            if (const FrameMsgMeasure * measure = static_cast<const FrameMsgMeasure *>(msg)) {
                MathVec2 occupied = {};
                // The width is the one offered, while the height is made far larger than needed so
                // that it does not limit the wrapped message.
                Place(hdr.frameId, { 0, 0, measure->width, MEASURE_HEIGHT }, &occupied);
                if (measure->size)
                    *measure->size = occupied;
            }
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// True means a bubble was queued. False covers a refused line, a failed add and also a line sent
// straight to the chat, so it does not mean the text was lost.
bool GmViewQueueAgentDialogue (FrameId view, const UiMsgAgentDialogue & line) {
    // The line is the server's: one that is not whole coded text is refused.
    if (!line.message || !line.message[0] || !TextValidateCoded(line.message)) {
        LogMsg(2, L"Game view: a spoken line of agent %u without a valid text refused", line.agentId);
        return false;
    }
    const int32_t code = line.firstQueue ? GM_VIEW_CHILD_DIALOGUE_1 : GM_VIEW_CHILD_DIALOGUE_2;
    // A HUD layout without this queue, or an observer's view, which has no
    // dialogue queues, reads the line in the chat.
    const FrameId queue = (GmViewGetHideByte(code) & (1u << SHOW_TYPE_HUD_PREF)) ? 0 : FrameGetChild(view, code);
    if (!queue) {
        // Sent without the shown flag that Start sets, since no bubble accompanies this line.
        UiMsgChatMessage chat = { GM_CHAT_CHANNEL_SENDER, line.message, L"", nullptr, 0 };
        FrameBroadcast(UI_MSG_CHAT_MESSAGE, &chat, nullptr);
        return false;
    }
    // Lives on the stack and borrows the line's strings. The Dialogue keeps only the agent and the
    // duration from it, never the pointers.
    GmAgentDialogueCreate create = { line.agentId, line.speakerName, line.message, line.durationMs };
    // The first queue's bubbles have the portrait on the left, the second's on the right, as Place
    // reads from this style.
    UiFrameQueueAdd add{ line.firstQueue ? 0u : GM_AGENT_DIALOGUE_STYLE_RIGHT, line.agentId, GmAgentDialogueProc, &create };
    FrameId item = 0;
    FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_ADD, &add, &item);
    return item != 0;
}
