// The input-method windows beside the edit box's caret: the candidate
// window, a page of conversion candidates with arrow buttons or a scroll
// bar and a page counter, which talks back to the input method through the
// device window's commands and page keys; and the reading window, a row or
// column of reading strings.
#include "engine/controls/ctllocal.h"

#include "base/os/win32/ime/ime.h"
#include "base/rtl/str.h"

#include "engine/gr/grdev.h"

#include <algorithm>
#include <cwchar>

namespace {

constexpr int32_t CHILD_NEXT = 0;
constexpr int32_t CHILD_PREV = 1;
constexpr int32_t CHILD_CANDIDATE_FIRST = 2;
constexpr int32_t CHILD_CANDIDATE_TERM = 12;
constexpr int32_t CHILD_SCROLL = 13;
constexpr int32_t CHILD_COUNTER = 14;

constexpr uint32_t STYLE_ARROW = CTL_BTN_STYLE_PUSHLIKE;
constexpr uint32_t STYLE_ITEM = CTL_TEXTSEL_STYLE_TEXT_FLAG | FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE;
constexpr uint32_t STYLE_COUNTER = CTLTEXT_STYLE_SINGLE_LINE | CTLTEXT_STYLE_BOTTOM;

// The device window's input-method commands.
constexpr uint32_t IME_CMD_CLOSE_LIST = 2;
constexpr uint32_t IME_CMD_SELECT = 3;
constexpr uint32_t IME_CMD_SELECT_PAGE = 4;

constexpr uint32_t NONE = 0xffffffff;
constexpr uint32_t LAYER_BACKGROUND = 0;
constexpr uint32_t LAYER_SELECTION = 4;
constexpr uint32_t LAYER_TEXT = 6;
constexpr uint32_t BACKGROUND_COLOR = 0x80000000;
constexpr uint32_t SELECTION_COLOR = 0xc8c83232;
constexpr float READING_GAP_HORZ = 3;
constexpr float READING_GAP_VERT = 2;
constexpr unsigned READING_MIN_LINES = 4;

template <class T>
void * Word (T value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}

FrameTextSize MeasureText (FrameId frameId, const wchar_t text[], const float rect[4], uint32_t flags) {
    return FrameMeasureText(frameId, text, -1, rect, flags, FRAME_TEXT_STYLE_DEFAULT, 0, nullptr);
}

// Walks back-to-back zero-terminated strings within a byte count: a string
// cut off by the end is taken as far as it goes, none is read past it.
class CStrings {
public:
    CStrings(const wchar_t * data, uint32_t bytes)
        : m_next(data), m_left(data ? bytes / sizeof(wchar_t) : 0) {}

    // The next string's characters, or false when the data ran out.
    bool Next (const wchar_t ** text, unsigned * chars) {
        if (!m_left)
            return false;
        const unsigned n = (unsigned)wcsnlen(m_next, m_left);
        *text = m_next;
        *chars = n;
        const unsigned used = std::min(n + 1, m_left);
        m_next += used;
        m_left -= used;
        return true;
    }

private:
    const wchar_t * m_next;
    unsigned m_left;
};

// ---------------------------------------------------------------------------
// The candidate window's default children.

int32_t NextBtnProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY)
        *static_cast<FrameClassQuery *>(msg)->baseProc = CtlBtnProc;
    const int32_t r = FrameDefProc(hdr, msg, result);
    if (hdr.msgId == FRAME_MSG_CREATED)
        CtlBtnSetText(hdr.frameId, L">");
    return r;
}

int32_t PrevBtnProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY)
        *static_cast<FrameClassQuery *>(msg)->baseProc = CtlBtnProc;
    const int32_t r = FrameDefProc(hdr, msg, result);
    if (hdr.msgId == FRAME_MSG_CREATED)
        CtlBtnSetText(hdr.frameId, L"<");
    return r;
}

// A selectable text whose number label is centred.
int32_t CandItemProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY)
        *static_cast<FrameClassQuery *>(msg)->baseProc = CtlTextSelectableProc;
    if (hdr.msgId == CTL_TEXTSEL_MSG_DRAW_NUMBER && msg) {
        FrameTextMsg centred = *static_cast<const FrameTextMsg *>(msg);
        centred.words[0] |= FRAME_TEXT_CENTER;
        return FrameDefProc(hdr, &centred, result);
    }
    return FrameDefProc(hdr, msg, result);
}

// ---------------------------------------------------------------------------
// Candidate window.

struct CtlImeCand {
    FrameId m_frame = 0;
    uint32_t m_first = 0;
    int32_t m_highlight = -1;
    uint32_t m_vertical = 0;
};

CtlImeCand * GetCand (const FrameMsgHdr & hdr) {
    ASSERT(hdr.param && *hdr.param);
    return static_cast<CtlImeCand *>(*hdr.param);
}

CtlImeCandMetrics CandMetrics (FrameId frameId) {
    CtlImeCandMetrics m = { NextBtnProc, PrevBtnProc, CandItemProc, CtlScrollProc, CtlTextProc, 2.0f, 0.0f, 6.0f, 16.0f, 60.0f, 24.0f };
    FrameSendMessage(frameId, CTL_IME_CAND_MSG_GET_METRICS, nullptr, &m);
    return m;
}

void CandCreated (const FrameMsgHdr & hdr) {
    ASSERT(hdr.param && !*hdr.param);
    CtlImeCand * cand = CtlNewRecord<CtlImeCand>();
    cand->m_frame = hdr.frameId;
    *hdr.param = cand;
    const CtlImeCandMetrics m = CandMetrics(hdr.frameId);
    FrameCreate(hdr.frameId, STYLE_ARROW, CHILD_NEXT, m.nextProc, nullptr, nullptr);
    FrameCreate(hdr.frameId, STYLE_ARROW, CHILD_PREV, m.prevProc, nullptr, nullptr);
    for (int32_t child = CHILD_CANDIDATE_FIRST; child < CHILD_CANDIDATE_TERM; ++child)
        FrameCreate(hdr.frameId, STYLE_ITEM, child, m.itemProc, nullptr, nullptr);
    FrameCreate(hdr.frameId, 0, CHILD_SCROLL, m.scrollProc, nullptr, nullptr);
    FrameCreate(hdr.frameId, STYLE_COUNTER, CHILD_COUNTER, m.counterProc, nullptr, nullptr);
}

// The page comes from the system: a page of 0 counts as one candidate, at
// most CTL_IME_CAND_PAGE_MAX are shown, and the strings are read within
// the record's byte count.
void CandSet (CtlImeCand * cand, const CtlImeCandList & list) {
    const FrameId frameId = cand->m_frame;
    const CtlImeCandMetrics m = CandMetrics(frameId);
    const unsigned pageSize = std::min(list.pageSize, CTL_IME_CAND_PAGE_MAX);
    const unsigned curPageSize = std::min(list.curPageSize, CTL_IME_CAND_PAGE_MAX);
    const bool selected = list.selection != NONE;
    CStrings strings(list.strings, list.textBytes);
    for (unsigned k = 0; k < CTL_IME_CAND_PAGE_MAX; ++k) {
        const FrameId item = FrameGetChild(frameId, CHILD_CANDIDATE_FIRST + (int32_t)k);
        if (!item)
            continue;
        FrameShow(item, k < pageSize);
        if (k >= pageSize)
            continue;
        FrameEnable(item, k < curPageSize);
        FrameSendMessage(item, CTL_TEXTSEL_MSG_SET_SELECTABLE, Word(selected), nullptr);
        const uint32_t label = list.labelFirst + k;
        const CtlTextSelNumber number = { (int32_t)(label == 10 ? 0 : label), list.vertical ? m.labelWidthVert : m.labelWidthHorz };
        FrameSendMessage(item, CTL_TEXTSEL_MSG_SET_NUMBER, const_cast<CtlTextSelNumber *>(&number), nullptr);
        const wchar_t * text = nullptr;
        unsigned chars = 0;
        TArray<wchar_t> copy;
        if (k < curPageSize && strings.Next(&text, &chars)) {
            copy.ArrayAssign(text, chars);
            copy.ArrayAdd(0);
        }
        FrameSendMessage(item, CTL_TEXTSEL_MSG_SET_TEXT, copy.Count() ? copy.Ptr() : nullptr, nullptr);
    }

    const bool arrows = !list.vertical && selected;
    if (const FrameId next = FrameGetChild(frameId, CHILD_NEXT)) {
        FrameShow(next, arrows);
        if (arrows)
            FrameEnable(next, (uint64_t)list.first + curPageSize < list.count);
    }
    if (const FrameId prev = FrameGetChild(frameId, CHILD_PREV)) {
        FrameShow(prev, arrows);
        if (arrows)
            FrameEnable(prev, list.first != 0);
    }
    if (const FrameId bar = FrameGetChild(frameId, CHILD_SCROLL)) {
        const bool shown = list.vertical && selected;
        FrameShow(bar, shown);
        if (shown) {
            // Either input-method path may hand any count: the scroll bar's
            // signed range ends at INT32_MAX.
            const CtlScrollRange range = { 0, (int32_t)std::min<uint32_t>(list.count ? list.count - 1 : 0, INT32_MAX) };
            FrameSendMessage(bar, CTL_SCROLL_MSG_SET_RANGE, const_cast<CtlScrollRange *>(&range), nullptr);
            FrameSendMessage(bar, CTL_SCROLL_MSG_SET_PAGE, Word(pageSize), nullptr);
            FrameSendMessage(bar, CTL_SCROLL_MSG_SET_POS, Word(std::min<uint32_t>(list.first, INT32_MAX)), nullptr);
        }
    }
    if (const FrameId counter = FrameGetChild(frameId, CHILD_COUNTER)) {
        FrameShow(counter, !list.vertical);
        if (!list.vertical) {
            const uint32_t page = std::max(list.pageSize, 1u);
            wchar_t text[32];
            if (selected)
                StrPrintf(text, arrsize(text), L"%u/%u", list.selection + 1, list.count);
            else
                StrPrintf(text, arrsize(text), L"%u/%u", list.first / page + 1, (uint32_t)(((uint64_t)list.count + page - 1) / page));
            CtlTextSetText(counter, text);
        }
    }

    int32_t highlight = -1;
    if (selected && list.selection >= list.first && list.selection - list.first < curPageSize)
        highlight = (int32_t)(list.selection - list.first);
    if (highlight != cand->m_highlight) {
        if (cand->m_highlight >= 0)
            if (const FrameId old = FrameGetChild(frameId, CHILD_CANDIDATE_FIRST + cand->m_highlight))
                FrameSendMessage(old, CTL_TEXTSEL_MSG_DESELECT, nullptr, nullptr);
        if (highlight >= 0)
            if (const FrameId item = FrameGetChild(frameId, CHILD_CANDIDATE_FIRST + highlight))
                FrameSendMessage(item, CTL_TEXTSEL_MSG_SELECT, nullptr, nullptr);
        cand->m_highlight = highlight;
    }
    const uint32_t vertical = list.vertical ? 1 : 0;
    cand->m_first = list.first;
    cand->m_vertical = vertical;
    // Shown children and the counter change the window's size: the box
    // places it again.
    FrameInvalidateLayout(frameId);
}

void CandNotify (CtlImeCand * cand, const FrameNotify & note) {
    HGrDevice device = FrameGetDevice();
    if (note.childId == CHILD_NEXT && note.notifyId == CTL_BTN_NOTIFY_CLICK) {
        ImeNextPage();
    } else if (note.childId == CHILD_PREV && note.notifyId == CTL_BTN_NOTIFY_CLICK) {
        ImePreviousPage();
    } else if (note.childId >= CHILD_CANDIDATE_FIRST && note.childId < CHILD_CANDIDATE_TERM && note.notifyId == CTL_TEXTSEL_NOTIFY_CLICK) {
        GrDeviceSendImeCommand(device, IME_CMD_SELECT, 0, cand->m_first + (uint32_t)(note.childId - CHILD_CANDIDATE_FIRST));
        GrDeviceSendImeCommand(device, IME_CMD_CLOSE_LIST, 0, 0);
    } else if (note.childId == CHILD_SCROLL && note.notifyId >= CTL_SCROLL_NOTIFY_NEXT && note.notifyId <= CTL_SCROLL_NOTIFY_POS) {
        int32_t page = 0;
        FrameSendMessage(note.frameId, CTL_SCROLL_MSG_GET_PAGE, nullptr, &page);
        const int32_t first = (int32_t)cand->m_first;
        int32_t pos = first;
        switch (note.notifyId) {
            case CTL_SCROLL_NOTIFY_NEXT:
                pos = first + 1;
                break;
            case CTL_SCROLL_NOTIFY_PREV:
                pos = first - 1;
                break;
            case CTL_SCROLL_NOTIFY_PAGE_NEXT:
                pos = first + page - 1;
                break;
            case CTL_SCROLL_NOTIFY_PAGE_PREV:
                pos = first - page + 1;
                break;
            default:
                pos = (int32_t)note.value;
                break;
        }
        FrameSendMessage(note.frameId, CTL_SCROLL_MSG_SET_POS, Word(pos), nullptr);
        int32_t now = 0;
        FrameSendMessage(note.frameId, CTL_SCROLL_MSG_GET_POS, nullptr, &now);
        GrDeviceSendImeCommand(device, IME_CMD_SELECT_PAGE, 0, (uint32_t)now);
    }
}

// The side children from the right edge leftward, each with the gap after
// it.
struct Side {
    int32_t child;
    float gap;
};

void SideChildren (const CtlImeCandMetrics & m, Side out[4]) {
    out[0] = { CHILD_COUNTER, m.counterGap };
    out[1] = { CHILD_NEXT, 0 };
    out[2] = { CHILD_PREV, m.prevGap };
    out[3] = { CHILD_SCROLL, m.scrollGap };
}

FrameId Shown (FrameId frameId, int32_t child) {
    const FrameId id = FrameGetChild(frameId, child);
    return id && FrameIsShown(id) ? id : 0;
}

void CandLayout (const CtlImeCand * cand, const FrameMsgLayout & layout) {
    const FrameId frameId = cand->m_frame;
    Side sides[4];
    SideChildren(CandMetrics(frameId), sides);
    float remaining = layout.width;
    for (const Side & side : sides) {
        const FrameId child = Shown(frameId, side.child);
        if (!child)
            continue;
        MathVec2 size = {};
        FrameMeasure(&size, child, { remaining, layout.height });
        FrameSetRect(child, { remaining - size.x, 0 }, { size.x, layout.height });
        remaining = MathMax(remaining - size.x - side.gap, 0.0f);
    }
    float x = 0, top = layout.height;
    for (int32_t k = CHILD_CANDIDATE_FIRST; k < CHILD_CANDIDATE_TERM; ++k) {
        const FrameId item = Shown(frameId, k);
        if (!item)
            continue;
        MathVec2 size = {};
        if (cand->m_vertical) {
            if (top <= 0)
                break;
            // The one that crosses the bottom edge is cut there.
            FrameMeasure(&size, item, { remaining, top });
            const float height = MathMin(size.y, top);
            FrameSetRect(item, { 0, top - height }, { remaining, height });
            top -= height;
        } else {
            FrameMeasure(&size, item, { MathMax(remaining - x, 0.0f), layout.height });
            FrameSetRect(item, { x, 0 }, { size.x, layout.height });
            x += size.x;
        }
    }
}

void CandMeasure (const CtlImeCand * cand, const FrameMsgMeasure & measure) {
    const FrameId frameId = cand->m_frame;
    const CtlImeCandMetrics m = CandMetrics(frameId);
    MathVec2 total = { cand->m_vertical ? m.minWidthVert : 0.0f, 0 };
    for (int32_t k = CHILD_CANDIDATE_FIRST; k < CHILD_CANDIDATE_TERM; ++k) {
        const FrameId item = Shown(frameId, k);
        if (!item)
            continue;
        MathVec2 size = {};
        FrameMeasure(&size, item, { measure.width, measure.height });
        if (cand->m_vertical) {
            total.y += size.y;
            total.x = MathMax(total.x, size.x);
        } else {
            total.x += size.x;
            total.y = MathMax(total.y, size.y);
        }
    }
    Side sides[4];
    SideChildren(m, sides);
    for (const Side & side : sides) {
        const FrameId child = Shown(frameId, side.child);
        if (!child)
            continue;
        MathVec2 size = {};
        FrameMeasure(&size, child, { MathMax(measure.width - total.x, 0.0f), measure.height });
        total.x += side.gap + size.x;
    }
    *measure.size = total;
}

// ---------------------------------------------------------------------------
// Reading window.

constexpr unsigned READING_GROWTH = 128;

// One reading string, grown 128 characters at a time.
struct ReadingString : TArray<wchar_t> {
    ReadingString()
        : TArray<wchar_t>(READING_GROWTH) {}
};

struct ImeReading {
    FrameId m_frame = 0;
    uint32_t m_horizontal = 0;
    uint32_t m_count = 0;
    uint32_t m_selection = 0;
    ReadingString m_strings[CTL_IME_READING_MAX];
};

ImeReading * GetReading (const FrameMsgHdr & hdr) {
    ASSERT(hdr.param && *hdr.param);
    return static_cast<ImeReading *>(*hdr.param);
}

const wchar_t * ReadingText (const ImeReading * r, unsigned i) {
    return r->m_strings[i].Count() ? r->m_strings[i].Ptr() : L"";
}

// At most CTL_IME_READING_MAX strings are kept, read within the record's
// byte count.
void ReadingSet (ImeReading * r, const CtlImeReadingList & list) {
    r->m_horizontal = list.horizontal;
    r->m_count = std::min(list.count, CTL_IME_READING_MAX);
    r->m_selection = list.selection;
    CStrings strings(list.strings, list.bytes);
    for (unsigned i = 0; i < CTL_IME_READING_MAX; ++i) {
        const wchar_t * text = nullptr;
        unsigned chars = 0;
        r->m_strings[i].ArraySetCount(0);
        if (i < r->m_count && strings.Next(&text, &chars))
            r->m_strings[i].ArrayAssign(text, chars);
        r->m_strings[i].ArrayAdd(0);
    }
    FrameInvalidate(r->m_frame);
    FrameInvalidateLayout(r->m_frame);
}

void ReadingPaint (const ImeReading * r, const FrameMsgUpdateContent & update) {
    if (!(update.invalidLayers & (1u << LAYER_TEXT)))
        return;
    const FrameId frameId = r->m_frame;
    const float w = update.width, h = update.height;
    float x = 0, top = h;
    for (unsigned i = 0; i < r->m_count; ++i) {
        const wchar_t * text = ReadingText(r, i);
        if (r->m_horizontal) {
            const float rect[4] = { x, 0, w, h };
            const FrameTextSize size = MeasureText(frameId, text, rect, FRAME_TEXT_SINGLE_LINE | FRAME_TEXT_VCENTER);
            FrameSendTextMessage(frameId, CTL_IME_READING_MSG_DRAW_TEXT, text, -1, rect, FRAME_TEXT_SINGLE_LINE | FRAME_TEXT_VCENTER, 0, 0, nullptr, nullptr);
            x += size.width + READING_GAP_HORZ;
        } else {
            const float rect[4] = { 0, 0, w, top };
            const FrameTextSize size = MeasureText(frameId, text, rect, FRAME_TEXT_SINGLE_LINE);
            FrameSendTextMessage(frameId, CTL_IME_READING_MSG_DRAW_TEXT, text, -1, rect, FRAME_TEXT_SINGLE_LINE, 0, 0, nullptr, nullptr);
            const float bottom = top - size.height;
            if (i == r->m_selection) {
                const float band[4] = { 0, bottom, w, top };
                FrameAddElementContent(frameId, 1, 0, band, LAYER_SELECTION, nullptr);
            }
            top = bottom - READING_GAP_VERT;
        }
        if (!FrameIsValid(frameId))
            return;
    }
}

void ReadingMeasure (const ImeReading * r, const FrameMsgMeasure & measure) {
    const FrameId frameId = r->m_frame;
    const float line = FrameGetTextHeight(frameId);
    const float rect[4] = { 0, 0, 1e6f, 1e6f };
    float widths = 0, heights = 0, widest = 0, tallest = 0;
    for (unsigned i = 0; i < r->m_count; ++i) {
        const FrameTextSize size = MeasureText(frameId, ReadingText(r, i), rect, FRAME_TEXT_SINGLE_LINE);
        widths += size.width;
        heights += size.height;
        widest = MathMax(widest, size.width);
        tallest = MathMax(tallest, size.height);
    }
    if (r->m_horizontal) {
        *measure.size = { widths + (r->m_count > 1 ? READING_GAP_HORZ * (float)(r->m_count - 1) : 0), MathMax(tallest, line) };
        return;
    }
    const unsigned lines = std::max(r->m_count, READING_MIN_LINES);
    *measure.size = { MathMax(widest, line), heights + line * (float)(lines - r->m_count) + READING_GAP_VERT * (float)(lines - 1) };
}

} // namespace

int32_t CtlImeCandProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_UPDATE_CONTENT: {
            const FrameMsgUpdateContent & update = *static_cast<const FrameMsgUpdateContent *>(msg);
            if (update.invalidLayers & (1u << LAYER_BACKGROUND))
                CtlAddSolid(hdr.frameId, update.rect, BACKGROUND_COLOR, LAYER_BACKGROUND, nullptr);
            break;
        }
        case FRAME_MSG_CREATED:
            CandCreated(hdr);
            break;
        case FRAME_MSG_DESTROY:
            if (hdr.param) {
                CtlDeleteRecord(static_cast<CtlImeCand *>(*hdr.param));
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_CHILD_NOTIFY:
            if (hdr.param && *hdr.param) {
                const FrameId frameId = hdr.frameId;
                CandNotify(GetCand(hdr), *static_cast<const FrameNotify *>(msg));
                if (!FrameIsValid(frameId))
                    return 0;
            }
            break;
        case FRAME_MSG_LAYOUT:
            if (hdr.param && *hdr.param)
                CandLayout(GetCand(hdr), *static_cast<const FrameMsgLayout *>(msg));
            break;
        case FRAME_MSG_MEASURE:
            if (hdr.param && *hdr.param)
                CandMeasure(GetCand(hdr), *static_cast<const FrameMsgMeasure *>(msg));
            break;
        case CTL_IME_CAND_MSG_SET:
            ASSERT(msg);
            CandSet(GetCand(hdr), *static_cast<const CtlImeCandList *>(msg));
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t CtlImeReadingProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_ADD_ELEMENT: {
            const FrameElement & e = *static_cast<const FrameElement *>(msg);
            const MathRect rect = { e.rect[0], e.rect[1], e.rect[2], e.rect[3] };
            if (e.kind == 0)
                CtlAddSolid(frameId, rect, BACKGROUND_COLOR, e.layer, e.model);
            else if (e.kind == 1)
                CtlAddSolid(frameId, rect, SELECTION_COLOR, e.layer, e.model);
            return 0;
        }
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlDefProc;
            break;
        case FRAME_MSG_UPDATE_CONTENT:
            ReadingPaint(GetReading(hdr), *static_cast<const FrameMsgUpdateContent *>(msg));
            if (!FrameIsValid(frameId))
                return 0;
            break;
        case FRAME_MSG_CREATE: {
            ASSERT(hdr.param && !*hdr.param);
            ImeReading * r = CtlNewRecord<ImeReading>();
            r->m_frame = frameId;
            *hdr.param = r;
            break;
        }
        case FRAME_MSG_DESTROY:
            CtlDeleteRecord(GetReading(hdr));
            *hdr.param = nullptr;
            break;
        case FRAME_MSG_GET_MARGINS:
            ASSERT(result);
            *static_cast<MathRect *>(result) = { 3, 2, 3, 2 };
            return 0;
        case FRAME_MSG_MEASURE:
            ReadingMeasure(GetReading(hdr), *static_cast<const FrameMsgMeasure *>(msg));
            break;
        case FRAME_MSG_TEXT_STYLE:
            FrameInvalidate(frameId);
            FrameInvalidateLayout(frameId);
            break;
        case CTL_IME_READING_MSG_SET:
            ASSERT(msg);
            ReadingSet(GetReading(hdr), *static_cast<const CtlImeReadingList *>(msg));
            break;
        case CTL_IME_READING_MSG_DRAW_TEXT:
            ASSERT(msg);
            FrameAddTextContentRec(frameId, *static_cast<const FrameTextMsg *>(msg));
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
