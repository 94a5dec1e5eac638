// The non-client area: title bar moves, edge and corner resizes and the
// close button, driven by the mouse part with the element under the mouse.
#include "engine/frame/frlocal.h"

#include "base/rtl/err.h"
#include "engine/event/event.h"
#include "engine/text/text.h"

#include <algorithm>
#include <cwchar>
#include <map>
#include <vector>

namespace {

constexpr uint32_t ELEMENT_CLOSE = 2;
constexpr uint32_t ELEMENT_TOP_LEFT = 4;
constexpr uint32_t ELEMENT_TOP_RIGHT = 5;
constexpr uint32_t ELEMENT_BOTTOM_RIGHT = 6;
constexpr uint32_t ELEMENT_BOTTOM_LEFT = 7;
constexpr uint32_t ELEMENT_TOP = 8;
constexpr uint32_t ELEMENT_RIGHT = 9;
constexpr uint32_t ELEMENT_BOTTOM = 10;
constexpr uint32_t ELEMENT_LEFT = 11;
constexpr uint32_t ELEMENT_TITLE = 12;
constexpr float START_DISTANCE_SQUARED = 16;
constexpr float MIN_EXTENT = 10;

struct NonclientState {
    Frame * focus = nullptr;
    uint32_t click = 0;
    uint32_t track = 0;
    float pressX = 0, pressY = 0;
    MathVec2 startPos = {};
    MathVec2 startSize = {};
    bool started = false;
    uint32_t cursor = 0;
};

NonclientState & S () {
    static NonclientState s_state;
    return s_state;
}

bool IsResize (uint32_t element) {
    return element >= ELEMENT_TOP_LEFT && element <= ELEMENT_LEFT;
}

uint32_t ResizeCursor (uint32_t element) {
    switch (element) {
        case ELEMENT_TOP_LEFT:
        case ELEMENT_BOTTOM_RIGHT:
            return 5;
        case ELEMENT_TOP_RIGHT:
        case ELEMENT_BOTTOM_LEFT:
            return 4;
        case ELEMENT_RIGHT:
        case ELEMENT_LEFT:
            return 2;
        case ELEMENT_TOP:
        case ELEMENT_BOTTOM:
            return 3;
        default:
            return 0;
    }
}

void ShowCursor (uint32_t element) {
    S().cursor = ResizeCursor(element);
    IFrameCursorShowResize(S().cursor);
}

// Sets the click and track elements, with message 41 when they changed.
void SetElements (Frame * frame, uint32_t click, uint32_t track, const EventMouse & evt) {
    NonclientState & s = S();
    uint32_t changed = 0;
    if (click != s.click)
        changed |= (1u << s.click) | (1u << click);
    if (track != s.track)
        changed |= (1u << s.track) | (1u << track);
    s.click = click;
    s.track = track;
    if (!changed)
        return;
    FrameMsgNonclient msg = { evt.flag & 1, changed, click, track };
    frame->msg.Send(FRAME_MSG_NONCLIENT, &msg, nullptr);
}

MathVec2 Motion (const EventMouse & evt) {
    NonclientState & s = S();
    float w, h;
    IFrameGetRootSize(&w, &h);
    float x = MathMin(MathMax(evt.x, 0.0f), 1.0f);
    float y = MathMin(MathMax(evt.y, 0.0f), 1.0f);
    return { (x - s.pressX) * w, (y - s.pressY) * h };
}

void Place (Frame * frame, const MathVec2 & pos, const MathVec2 & size) {
    FramePosition & p = frame->rect.m_position;
    p.align = FRAME_ALIGN_LEFT | FRAME_ALIGN_TOP;
    p.left = pos.x;
    p.top = pos.y;
    p.right = pos.x + size.x;
    p.bottom = pos.y + size.y;
    IFrameLayoutQueue(frame);
}

void Resize (Frame * frame, uint32_t e, const MathVec2 & d) {
    NonclientState & s = S();
    if (!s.started && d.x * d.x + d.y * d.y <= START_DISTANCE_SQUARED)
        return;
    MathVec2 size = s.startSize;
    if (e == ELEMENT_TOP_LEFT || e == ELEMENT_BOTTOM_LEFT || e == ELEMENT_LEFT)
        size.x = MathMax(s.startSize.x - d.x, MIN_EXTENT);
    if (e == ELEMENT_TOP_RIGHT || e == ELEMENT_BOTTOM_RIGHT || e == ELEMENT_RIGHT)
        size.x = MathMax(s.startSize.x + d.x, MIN_EXTENT);
    if (e == ELEMENT_BOTTOM_RIGHT || e == ELEMENT_BOTTOM_LEFT || e == ELEMENT_BOTTOM)
        size.y = MathMax(s.startSize.y - d.y, MIN_EXTENT);
    if (e == ELEMENT_TOP_LEFT || e == ELEMENT_TOP_RIGHT || e == ELEMENT_TOP)
        size.y = MathMax(s.startSize.y + d.y, MIN_EXTENT);
    const CRect & r = frame->rect;
    if (r.m_minWidth && size.x < r.m_minWidth)
        size.x = r.m_minWidth;
    if (r.m_minHeight && size.y < r.m_minHeight)
        size.y = r.m_minHeight;
    if (r.m_maxWidth && size.x > r.m_maxWidth)
        size.x = r.m_maxWidth;
    if (r.m_maxHeight && size.y > r.m_maxHeight)
        size.y = r.m_maxHeight;
    MathVec2 pos = s.startPos;
    if (e == ELEMENT_TOP_LEFT || e == ELEMENT_BOTTOM_LEFT || e == ELEMENT_LEFT)
        pos.x = s.startPos.x - (size.x - s.startSize.x);
    if (e == ELEMENT_TOP_LEFT || e == ELEMENT_TOP_RIGHT || e == ELEMENT_TOP)
        pos.y = s.startPos.y + s.startSize.y - size.y;
    if (!s.started) {
        s.started = true;
        frame->state.Change(FRAME_STATE_BORDER_DRAG, 0, 0);
        frame->msg.Send(FRAME_MSG_SIZE_BEGIN, nullptr, nullptr);
    }
    Place(frame, pos, size);
}

} // namespace

void IFrameNonclientButton (Frame * frame, uint32_t element, const EventMouse & evt, bool down) {
    NonclientState & s = S();
    if (s.focus != frame) {
        s.focus = frame;
        s.click = s.track = 0;
    }
    if (down) {
        if (evt.buttons != 1)
            return;
        s.pressX = evt.x;
        s.pressY = evt.y;
        s.started = false;
        if (IsResize(element) || element == ELEMENT_TITLE) {
            s.startPos = IFramePosFromTopLeft(frame);
            const MathRect & o = frame->rect.m_outer;
            s.startSize = { o.x1 - o.x0, o.y1 - o.y0 };
            // One-axis edges keep a measured extent measured on the other.
            const FramePosition & p = frame->rect.m_position;
            if ((element == ELEMENT_TOP || element == ELEMENT_BOTTOM) && p.left == p.right)
                s.startSize.x = 0;
            if ((element == ELEMENT_RIGHT || element == ELEMENT_LEFT) && p.bottom == p.top)
                s.startSize.y = 0;
        } else if (element != ELEMENT_CLOSE) {
            return;
        }
        ShowCursor(element);
        SetElements(frame, element, element, evt);
        return;
    }
    FrameId id = frame->msg.m_id;
    if (IsResize(s.click) && s.started) {
        frame->state.Change(0, FRAME_STATE_BORDER_DRAG, 0);
        frame->msg.Send(FRAME_MSG_SIZE_END, nullptr, nullptr);
    } else if (s.click == ELEMENT_CLOSE && element == ELEMENT_CLOSE) {
        s.click = 0;
        FrameClose(id);
        if (!CMsg::Validate(id))
            return;
    } else if (s.click == ELEMENT_TITLE && s.started) {
        frame->state.Change(0, FRAME_STATE_TITLE_DRAG, 0);
        frame->msg.Send(FRAME_MSG_MOVE_END, nullptr, nullptr);
    }
    if (!CMsg::Validate(id))
        return;
    s.started = false;
    ShowCursor(element);
    SetElements(frame, 0, element, evt);
}

void IFrameNonclientMove (Frame * frame, uint32_t element, const EventMouse & evt) {
    NonclientState & s = S();
    if (s.focus != frame) {
        s.focus = frame;
        s.click = s.track = 0;
    }
    uint32_t track = s.track;
    if (IsResize(s.click)) {
        Resize(frame, s.click, Motion(evt));
    } else if (s.click == ELEMENT_CLOSE) {
        track = element;
    } else if (s.click == ELEMENT_TITLE) {
        MathVec2 d = Motion(evt);
        if (!s.started && d.x * d.x + d.y * d.y > START_DISTANCE_SQUARED) {
            s.started = true;
            frame->state.Change(FRAME_STATE_TITLE_DRAG, 0, 0);
            frame->msg.Send(FRAME_MSG_MOVE_BEGIN, nullptr, nullptr);
        }
        if (s.started)
            IFramePlaceFromTopLeft(frame, s.startPos.x + d.x, s.startPos.y - d.y);
    } else {
        ShowCursor(element);
        track = element;
    }
    SetElements(frame, s.click, track, evt);
}

void IFrameNonclientLeave (Frame * frame) {
    NonclientState & s = S();
    if (s.focus == frame) {
        EventMouse none = {};
        SetElements(frame, 0, 0, none);
        s.started = false;
    }
    s.focus = nullptr;
}

void IFrameNonclientGetElements (Frame * frame, uint32_t * clickElement, uint32_t * trackElement) {
    ASSERT(clickElement && "clickElement");
    ASSERT(trackElement && "trackElement");
    NonclientState & s = S();
    *clickElement = s.focus == frame ? s.click : 0;
    *trackElement = s.focus == frame ? s.track : 0;
}

uint32_t IFrameNonclientCursor () {
    return S().cursor;
}

// Titles and hotkey labels: each array holds the coded text with its
// terminator and, once decoded, the decoded text with its terminator.
namespace {

struct TextRecord {
    std::vector<wchar_t> label;
    std::vector<wchar_t> title;
};

std::map<Frame *, TextRecord> & Records () {
    static std::map<Frame *, TextRecord> * s_records = new std::map<Frame *, TextRecord>;
    return *s_records;
}

void Arrived (uintptr_t param, const wchar_t text[], bool title) {
    Frame * frame = reinterpret_cast<Frame *>(param);
    auto it = Records().find(frame);
    if (it == Records().end())
        return;
    std::vector<wchar_t> & array = title ? it->second.title : it->second.label;
    array.insert(array.end(), text, text + wcslen(text) + 1);
    FrameInvalidate(frame->msg.m_id);
}

void TitleArrived (uintptr_t param, const wchar_t text[]) {
    Arrived(param, text, true);
}

void LabelArrived (uintptr_t param, const wchar_t text[]) {
    Arrived(param, text, false);
}

// Cancels the pending decode, keeps only the coded text and decodes it.
void Decode (Frame * frame, std::vector<wchar_t> & array, FTextResultProc proc) {
    TextDecodeCancel(proc, reinterpret_cast<uintptr_t>(frame));
    size_t coded = std::find(array.begin(), array.end(), L'\0') - array.begin() + 1;
    array.resize(coded);
    // The result may arrive at once and append to the array.
    std::vector<wchar_t> copy = array;
    TextDecode(copy.data(), proc, reinterpret_cast<uintptr_t>(frame));
}

void Set (FrameId frameId, const wchar_t coded[], bool title) {
    Frame * frame = IFrameLookup(frameId);
    TextRecord & record = Records()[frame];
    std::vector<wchar_t> & array = title ? record.title : record.label;
    TextDecodeCancel(title ? TitleArrived : LabelArrived, reinterpret_cast<uintptr_t>(frame));
    array.assign(coded, coded + wcslen(coded) + 1);
    Decode(frame, array, title ? TitleArrived : LabelArrived);
}

const wchar_t * Get (FrameId frameId, bool title) {
    ASSERT(frameId);
    auto it = Records().find(IFrameLookup(frameId));
    if (it == Records().end())
        return L"";
    const std::vector<wchar_t> & array = title ? it->second.title : it->second.label;
    // A record made for the label alone has no title yet.
    if (array.empty())
        return L"";
    size_t coded = std::find(array.begin(), array.end(), L'\0') - array.begin() + 1;
    return coded < array.size() ? array.data() + coded : L"";
}

} // namespace

void FrameSetTitle (FrameId frameId, const wchar_t encodedTitle[]) {
    ASSERT(frameId);
    ASSERT(encodedTitle && "encodedTitle");
    Set(frameId, encodedTitle, true);
}

void FrameSetHotkeyText (FrameId frameId, const wchar_t encodedHotkey[]) {
    ASSERT(frameId);
    ASSERT(encodedHotkey && "encodedHotkey");
    Set(frameId, encodedHotkey, false);
}

const wchar_t * FrameGetTitle (FrameId frameId) {
    return Get(frameId, true);
}

const wchar_t * FrameGetHotkeyText (FrameId frameId) {
    return Get(frameId, false);
}

void IFrameNonclientRedecode () {
    std::vector<Frame *> frames;
    for (auto & entry : Records())
        frames.push_back(entry.first);
    for (Frame * frame : frames) {
        auto it = Records().find(frame);
        if (it == Records().end())
            continue;
        if (it->second.title.size() > 1)
            Decode(frame, it->second.title, TitleArrived);
        it = Records().find(frame);
        if (it != Records().end() && it->second.label.size() > 1)
            Decode(frame, it->second.label, LabelArrived);
    }
}

void IFrameNonclientDestroy (Frame * frame) {
    NonclientState & s = S();
    if (s.focus == frame)
        s.focus = nullptr;
    TextDecodeCancel(TitleArrived, reinterpret_cast<uintptr_t>(frame));
    TextDecodeCancel(LabelArrived, reinterpret_cast<uintptr_t>(frame));
    Records().erase(frame);
}

void IFrameNonclientResetForTest () {
    S() = NonclientState();
    Records().clear();
}
