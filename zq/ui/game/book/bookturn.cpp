// The page-turning book: two sheets, each able to show a spread, turned by
// dragging or clicking the page edges and corners, or to a page of the
// table of contents, with a critically damped spring.
#include "zq/ui/game/book/booklocal.h"

#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "engine/controls/ctl.h"
#include "zq/ui/controls/uictl.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr unsigned PAGE_ELEMENTS = 6;
constexpr int32_t CTL_EX = 4; // no sheet
constexpr float T_MOUSE = 0.15f;
constexpr float T_PROGRAM = 0.1f;
constexpr uint32_t FLAG_SOUND_EACH = 0x1;
constexpr unsigned CLICK_MS = 1000;
constexpr int32_t TOC_ENTRIES_LEFT = 10;
constexpr int32_t TOC_ENTRIES_RIGHT = 19;

struct Region {
    float x0, y0, x1, y1;
    bool forward;
};
const Region s_regions[PAGE_ELEMENTS] = {
    { 0, 0, 64, 64, false },
    { 448, 0, 512, 64, true },
    { 0, 386, 64, 450, false },
    { 448, 386, 512, 450, true },
    { 0, 0, 256, 450, false },
    { 256, 0, 512, 450, true },
};

float Nearest (float v) {
    return std::floor(v + 0.5f);
}

struct SheetSlot {
    uint32_t front;
    int32_t page;
};

class CBkBook : public UiCtlInstance {
public:
    BookTurnState m_turn = { T_MOUSE, 0, 0, 0, 0, BOOK_DIRECTION_NONE, BOOK_DRAG_IDLE, 0, 0, 0, -1, 0, -1, -1 };
    SheetSlot m_sheets[2] = { { 1, -1 }, { 0, -1 } };

    FrameId Sheet (int32_t code) const { return FrameGetChild(m_frameId, code); }

    void OnCreate (void *) override {
        BookArtCreate(0);
        FrameCreate(m_frameId, 0, BOOK_CHILD_SHEET0, BkSheetProc, nullptr, nullptr);
        FrameSetLayer(FrameCreate(m_frameId, 0, BOOK_CHILD_SHEET1, BkSheetProc, nullptr, nullptr), -1);
        FrameSetLayer(FrameCreate(m_frameId, BOOK_BUTTON_STYLE_CLOSE, BOOK_CHILD_CLOSE, BkButtonProc, nullptr, nullptr), 1);
        FrameSetLayer(FrameCreate(m_frameId, BOOK_BUTTON_STYLE_CONTENTS, BOOK_CHILD_CONTENTS, BkButtonProc, nullptr, nullptr), 1);
        FrameSubscribe(m_frameId, FRAME_MSG_TICK);
        FrameSetCursorImage(m_frameId, UiArtPath(134684).chars, { 7, 14 });
    }
    void OnLayout (const FrameMsgLayout &) override {
        BkPlace(Sheet(BOOK_CHILD_SHEET0), 0, 0, BOOK_WIDTH, BOOK_HEIGHT);
        BkPlace(Sheet(BOOK_CHILD_SHEET1), 0, 0, BOOK_WIDTH, BOOK_HEIGHT);
        BkPlace(Sheet(BOOK_CHILD_CLOSE), 506, 380, 64, 36);
        BkPlace(Sheet(BOOK_CHILD_CONTENTS), -58, 380, 64, 36);
    }
    void OnMeasure (const FrameMsgMeasure & m) override {
        if (m.size)
            *m.size = { BOOK_WIDTH, BOOK_HEIGHT };
    }
    void ShowSheetPages () {
        for (int32_t code = 0; code < 2; ++code)
            FrameSendMessage(Sheet(code), BOOK_SHEET_MSG_SHOW, BkParam((uint32_t)m_sheets[code].page), nullptr);
    }
    // The spread indices stay within the book when its page count shrinks.
    void ClampPages () {
        const int32_t last = std::max(m_turn.pageCount - 1, 0);
        if (m_turn.pageFront > last || m_turn.pageTarget > last) {
            LogMsg(1, "Book: the book has %d pages now, the spread moves to the last", m_turn.pageCount);
            m_turn.pageFront = std::min(std::max(m_turn.pageFront, 0), last);
            m_turn.pageTarget = std::min(std::max(m_turn.pageTarget, 0), last);
            if (m_turn.turningPage > last)
                m_turn.turningPage = -1;
        }
    }
    void Open () {
        const BookContext * c = BookContextGet();
        m_turn.pageCount = c ? (int32_t)c->bookDef.pageCount : 0;
        m_turn.flags &= ~FLAG_SOUND_EACH;
        m_turn.position = m_turn.target = 0;
        m_turn.t = T_PROGRAM;
        m_turn.pageFront = m_turn.pageTarget = 0;
        m_turn.dragState = BOOK_DRAG_IDLE;
        m_turn.turningPage = -1;
        m_turn.direction = BOOK_DIRECTION_NONE;
        Tick(0);
        ShowSheetPages();
    }
    void Refresh (bool reread) {
        if (reread) {
            const BookContext * c = BookContextGet();
            m_turn.pageCount = c ? (int32_t)c->bookDef.pageCount : 0;
            ClampPages();
            Tick(0);
        }
        ShowSheetPages();
    }
    void StartTurn (int32_t page, bool forward) {
        if (forward) {
            m_turn.position = BOOK_WIDTH;
            m_turn.target = 0;
            m_turn.turningPage = page;
        } else {
            m_turn.position = 0;
            m_turn.target = BOOK_WIDTH;
            m_turn.turningPage = page;
        }
        if (m_turn.flags & FLAG_SOUND_EACH)
            BookPlaySound(BOOK_SOUND_TURN);
    }
    void Tick (float seconds) {
        const BookContext * c = BookContextGet();
        if (!c || c->bookId == CONST_BOOK_NONE)
            return;
        BookSpringStep(&m_turn, seconds);
        if (m_turn.pageTarget != m_turn.pageFront && m_turn.dragState == BOOK_DRAG_IDLE && m_turn.position == m_turn.target) {
            if (m_turn.pageFront < m_turn.pageTarget) {
                ++m_turn.pageFront;
                if (m_turn.pageFront == m_turn.pageTarget)
                    m_turn.turningPage = -1;
                else
                    StartTurn(m_turn.pageFront + 1, true);
            } else {
                --m_turn.pageFront;
                if (m_turn.pageFront == m_turn.pageTarget)
                    m_turn.turningPage = -1;
                else
                    StartTurn(m_turn.pageFront - 1, false);
            }
        }
        AssignSheets();
    }
    void AssignSheets () {
        int32_t back = CTL_EX, front = CTL_EX;
        for (int32_t code = 0; code < 2; ++code) {
            if (back == CTL_EX && m_sheets[code].page == m_turn.turningPage)
                back = code;
        }
        for (int32_t code = 0; code < 2; ++code)
            if (front == CTL_EX && code != back && m_sheets[code].page == m_turn.pageFront)
                front = code;
        if (back == CTL_EX)
            back = front == 0 ? 1 : 0;
        if (front == CTL_EX || front == back)
            front = back == 0 ? 1 : 0;
        ASSERT(front != back);
        const SheetSlot slots[2] = { { 0, m_turn.turningPage }, { 1, m_turn.pageFront } };
        const int32_t codes[2] = { back, front };
        for (unsigned i = 0; i < 2; ++i) {
            SheetSlot & slot = m_sheets[codes[i]];
            const bool changed = slot.page != slots[i].page;
            slot = slots[i];
            if (changed)
                FrameSendMessage(Sheet(codes[i]), BOOK_SHEET_MSG_SHOW, BkParam((uint32_t)slot.page), nullptr);
        }
        FrameSetLayer(Sheet(back), 0);
        FrameSetLayer(Sheet(front), -1);
        for (unsigned i = 0; i < 2; ++i) {
            BookSheetPlace place = { m_turn.position, m_sheets[codes[i]].front, m_turn.direction };
            FrameSendMessage(Sheet(codes[i]), BOOK_SHEET_MSG_PLACE, &place, nullptr);
        }
    }
    void OnTick (const FrameMsgTick & tick) override { Tick(tick.raw); }
    void OnMouseDown (const FrameMsgMouse & m) override {
        if (m.button != 0 || m_turn.pageTarget != m_turn.pageFront)
            return;
        const unsigned r = BookHitRegion(m.x, m.y);
        if (r >= PAGE_ELEMENTS)
            return;
        const bool forward = s_regions[r].forward;
        if (forward) {
            if (m_turn.pageFront >= m_turn.pageCount - 1)
                return;
            m_turn.position = BOOK_WIDTH;
            m_turn.turningPage = m_turn.pageFront + 1;
        } else {
            if (m_turn.pageFront <= 0)
                return;
            m_turn.position = 0;
            m_turn.turningPage = m_turn.pageFront - 1;
        }
        m_turn.t = T_MOUSE;
        m_turn.target = std::clamp(m.x, 0.0f, BOOK_WIDTH);
        m_turn.direction = forward ? BOOK_DIRECTION_FORWARD : BOOK_DIRECTION_BACK;
        m_turn.dragState = r;
        m_turn.dragStartX = m.x;
        m_turn.dragStartY = m.y;
        m_turn.dragStartMs = TimeGetMs();
    }
    void OnMouseMove (const FrameMsgMouse & m) override {
        if (m_turn.dragState != BOOK_DRAG_IDLE && (m.buttonState & 1))
            m_turn.target = std::clamp(m.x, 0.0f, BOOK_WIDTH);
    }
    void OnMouseUp (const FrameMsgMouse & m) override {
        if (m.button != 0 || m_turn.dragState == BOOK_DRAG_IDLE)
            return;
        unsigned r = BookHitRegion(m.x, m.y);
        if (r >= PAGE_ELEMENTS)
            r = m.x < BOOK_HALF_WIDTH ? 4 : 5;
        const bool forward = m_turn.direction == BOOK_DIRECTION_FORWARD;
        const bool corner = m_turn.dragState < 4 && r == m_turn.dragState;
        const bool completed = corner || (!forward && m.x > 0.35f * BOOK_WIDTH) || (forward && m.x < 0.65f * BOOK_WIDTH);
        if (completed) {
            m_turn.target = forward ? 0 : BOOK_WIDTH;
            m_turn.pageTarget = m_turn.pageFront + (forward ? 1 : -1);
        } else {
            m_turn.pageTarget = m_turn.pageFront;
            m_turn.target = forward ? BOOK_WIDTH : 0;
        }
        m_turn.pageTarget = std::clamp(m_turn.pageTarget, 0, std::max(m_turn.pageCount - 1, 0));
        BookPlaySound(completed && TimeGetMs() - m_turn.dragStartMs <= CLICK_MS ? BOOK_SOUND_TURN : BOOK_SOUND_DROP);
        m_turn.dragState = BOOK_DRAG_IDLE;
    }
    void BkBookTurnTo (int32_t page, bool reset) {
        if (reset) {
            m_turn.position = m_turn.target = 0;
            m_turn.pageFront = m_turn.pageTarget = page;
            m_turn.turningPage = -1;
            m_turn.direction = BOOK_DIRECTION_NONE;
            return;
        }
        const bool moving = m_turn.position != m_turn.target;
        m_turn.pageTarget = page;
        m_turn.dragState = BOOK_DRAG_IDLE;
        if (m_turn.pageFront < page) {
            m_turn.target = 0;
            if (!moving)
                m_turn.position = BOOK_WIDTH;
            m_turn.direction = BOOK_DIRECTION_FORWARD;
            m_turn.turningPage = m_turn.pageFront + 1;
        } else if (m_turn.pageFront > page) {
            m_turn.target = BOOK_WIDTH;
            if (!moving)
                m_turn.position = 0;
            m_turn.direction = BOOK_DIRECTION_BACK;
            m_turn.turningPage = m_turn.pageFront - 1;
        }
    }
    void GoToPage (int32_t page) {
        if (page < 0 || page >= m_turn.pageCount) {
            LogMsg(1, "Book: page %d is past the book's %d, not turned to", page, m_turn.pageCount);
            return;
        }
        if (std::abs(page - m_turn.pageFront) >= 4) {
            const int32_t near = page > m_turn.pageFront ? page - 3 : page + 3;
            m_turn.flags &= ~FLAG_SOUND_EACH;
            m_turn.t = T_PROGRAM;
            m_turn.dragState = BOOK_DRAG_IDLE;
            BkBookTurnTo(near, true);
        }
        const int32_t distance = std::abs(page - m_turn.pageFront);
        BkBookTurnTo(page, false);
        if (distance < 3) {
            m_turn.flags |= FLAG_SOUND_EACH;
            BookPlaySound(BOOK_SOUND_TURN);
        } else {
            m_turn.flags &= ~FLAG_SOUND_EACH;
            BookPlaySound(BOOK_SOUND_FLIP);
        }
        m_turn.t = T_PROGRAM;
    }
    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId == BOOK_CHILD_CLOSE && n.notifyId == CTL_BTN_NOTIFY_CLICK) {
            FrameNotifyParent(m_frameId, BOOK_NOTIFY_CLOSE, 0, nullptr);
            return;
        }
        if (n.childId == BOOK_CHILD_CONTENTS && n.notifyId == CTL_BTN_NOTIFY_CLICK) {
            GoToPage(0);
            return;
        }
        if (n.childId != BOOK_CHILD_SHEET0 && n.childId != BOOK_CHILD_SHEET1)
            return;
        switch (n.notifyId) {
            case 6:
                FrameNotifyParent(m_frameId, BOOK_NOTIFY_REQUEST, 0, nullptr);
                break;
            case 9:
            case 12:
                FrameNotifyParent(m_frameId, BOOK_NOTIFY_ADD_PAGE, n.value, nullptr);
                break;
            case 10:
                FrameNotifyParent(m_frameId, BOOK_NOTIFY_REMOVE_PAGE, (uint32_t)m_sheets[n.childId].page, nullptr);
                break;
            case 13:
                GoToPage((int32_t)n.value);
                break;
            default:
                break;
        }
    }
    static bool Private (const FrameMsgHdr & hdr, void *, void *, int32_t *) {
        auto * b = static_cast<CBkBook *>(Ptr(hdr));
        switch (hdr.msgId) {
            case BOOK_CTL_MSG_OPEN:
                b->Open();
                return true;
            case BOOK_CTL_MSG_REFRESH:
            case BOOK_CTL_MSG_INVENTORY:
                b->Refresh(hdr.msgId == BOOK_CTL_MSG_REFRESH);
                return true;
            default:
                return false;
        }
    }
};

class CBkSheet : public UiCtlInstance {
public:
    int32_t m_page = -1;

    FrameId Child (int32_t code) const { return FrameGetChild(m_frameId, code); }
    void OnCreate (void *) override {
        const FrameId left = FrameCreate(m_frameId, FRAME_STYLE_HIDDEN, BOOK_SHEET_CHILD_SHADOW_LEFT, BkShadowLeftProc, nullptr, nullptr);
        const FrameId right = FrameCreate(m_frameId, FRAME_STYLE_HIDDEN, BOOK_SHEET_CHILD_SHADOW_RIGHT, BkShadowRightProc, nullptr, nullptr);
        FrameSetLayer(left, 1);
        FrameSetLayer(right, 1);
        FrameSetMouseFlags(left, 0, 0xffffffffu);
        FrameSetMouseFlags(right, 0, 0xffffffffu);
    }
    void OnMeasure (const FrameMsgMeasure & m) override {
        if (m.size)
            *m.size = { BOOK_WIDTH, BOOK_HEIGHT };
    }
    void Host (int32_t code, FrameProc page) {
        if (Child(code))
            return;
        const FrameId host = FrameCreate(m_frameId, 0, code, BkPageHostProc, nullptr, nullptr);
        BookHostPage set = { 0, page, nullptr };
        FrameSendMessage(host, BOOK_HOST_MSG_SET, &set, nullptr);
        BkPlace(host, code == BOOK_SHEET_CHILD_LEFT || code == BOOK_SHEET_CHILD_TOC_LEFT ? 0 : BOOK_HALF_WIDTH, 0, BOOK_HALF_WIDTH, BOOK_HEIGHT);
    }
    void Drop (int32_t code) {
        if (const FrameId f = Child(code))
            FrameDestroy(f);
    }
    void Show (int32_t page) {
        m_page = page;
        const BookContext * c = BookContextGet();
        const int32_t count = c ? (int32_t)c->bookDef.pageCount : 0;
        if (page < 0) {
            for (int32_t code : { BOOK_SHEET_CHILD_LEFT, BOOK_SHEET_CHILD_RIGHT, BOOK_SHEET_CHILD_TOC_LEFT, BOOK_SHEET_CHILD_TOC_RIGHT })
                Drop(code);
            return;
        }
        if (page == 0) {
            Drop(BOOK_SHEET_CHILD_LEFT);
            Drop(BOOK_SHEET_CHILD_RIGHT);
            Host(BOOK_SHEET_CHILD_TOC_LEFT, BkTocPageProc);
            Host(BOOK_SHEET_CHILD_TOC_RIGHT, BkTocPageProc);
            BookTocDef left = { 1, std::min(count, TOC_ENTRIES_LEFT), BOOK_SIDE_LEFT };
            BookTocDef right = { std::min(count, TOC_ENTRIES_LEFT), std::min(count, TOC_ENTRIES_RIGHT), BOOK_SIDE_RIGHT };
            // A book of no pages lists nothing on either side.
            left.max = std::max(left.min, left.max);
            right.min = std::min(right.min, right.max);
            FrameSendMessage(Child(BOOK_SHEET_CHILD_TOC_LEFT), BOOK_PAGE_MSG_SHOW, &left, nullptr);
            FrameSendMessage(Child(BOOK_SHEET_CHILD_TOC_RIGHT), BOOK_PAGE_MSG_SHOW, &right, nullptr);
            return;
        }
        Drop(BOOK_SHEET_CHILD_TOC_LEFT);
        Drop(BOOK_SHEET_CHILD_TOC_RIGHT);
        Host(BOOK_SHEET_CHILD_LEFT, BkInfoPageProc);
        Host(BOOK_SHEET_CHILD_RIGHT, BkTextPageProc);
        FrameSendMessage(Child(BOOK_SHEET_CHILD_LEFT), BOOK_PAGE_MSG_SHOW, BkParam((uint32_t)page), nullptr);
        FrameSendMessage(Child(BOOK_SHEET_CHILD_RIGHT), BOOK_PAGE_MSG_SHOW, BkParam((uint32_t)page), nullptr);
    }
    void Place (const BookSheetPlace & p) {
        const FrameId l = Child(BOOK_SHEET_CHILD_LEFT) ? Child(BOOK_SHEET_CHILD_LEFT) : Child(BOOK_SHEET_CHILD_TOC_LEFT);
        const FrameId r = Child(BOOK_SHEET_CHILD_RIGHT) ? Child(BOOK_SHEET_CHILD_RIGHT) : Child(BOOK_SHEET_CHILD_TOC_RIGHT);
        const FrameId inner = Child(p.direction == BOOK_DIRECTION_FORWARD ? BOOK_SHEET_CHILD_SHADOW_LEFT : BOOK_SHEET_CHILD_SHADOW_RIGHT);
        const FrameId outer = Child(p.direction == BOOK_DIRECTION_FORWARD ? BOOK_SHEET_CHILD_SHADOW_RIGHT : BOOK_SHEET_CHILD_SHADOW_LEFT);
        if (!l || !r)
            return;
        if (p.front) {
            BkPlace(l, 0, 0, BOOK_HALF_WIDTH, BOOK_HEIGHT);
            BkPlace(r, BOOK_HALF_WIDTH, 0, BOOK_HALF_WIDTH, BOOK_HEIGHT);
            FrameSetScrollOffset(l, { 0, 0 });
            FrameSetScrollOffset(r, { 0, 0 });
            FrameShow(l, 1);
            FrameShow(r, 1);
            FrameShow(inner, 0);
            FrameShow(outer, 0);
            return;
        }
        float h = 0, lx = 0, rx = 0;
        if (p.direction == BOOK_DIRECTION_FORWARD) {
            h = (BOOK_WIDTH - p.position) / 2;
            lx = p.position;
            rx = p.position + h;
        } else if (p.direction == BOOK_DIRECTION_BACK) {
            h = p.position / 2;
            lx = 0;
            rx = h;
        } else {
            for (FrameId f : { l, r, inner, outer })
                FrameShow(f, 0);
            return;
        }
        const bool shown = h > 8;
        FrameShow(l, shown);
        FrameShow(r, shown);
        FrameShow(inner, shown);
        FrameShow(outer, shown);
        BkPlace(l, Nearest(lx) + 0.5f, 0, Nearest(h), BOOK_HEIGHT);
        FrameSetScrollOffset(l, { 0, 0 });
        BkPlace(r, Nearest(rx), 0, Nearest(h), BOOK_HEIGHT);
        FrameSetScrollOffset(r, { -(BOOK_HALF_WIDTH - h), 0 });
        const uint32_t mirror = p.direction == BOOK_DIRECTION_FORWARD ? 1 : 0;
        FrameSendMessage(inner, BOOK_SHADOW_MSG_MIRROR, BkParam(mirror), nullptr);
        FrameSendMessage(outer, BOOK_SHADOW_MSG_MIRROR, BkParam(mirror), nullptr);
        float a = 1;
        if (p.position + 20 > 448)
            a = (BOOK_WIDTH - (p.position + 20)) / 64;
        else if (p.position - 20 < 64)
            a = (p.position - 20) / 64;
        a = std::clamp(a, 0.0f, 1.0f);
        const float width = std::min(h, 128.0f);
        const float x = Nearest(rx);
        BkPlace(inner, x - width + 0.5f, 0, width, BOOK_HEIGHT);
        BkPlace(outer, x - 0.5f, 0, width, BOOK_HEIGHT);
        for (FrameId f : { inner, outer }) {
            FrameInvalidate(f);
            FrameSetOpacity(f, a);
        }
    }
    void OnChildNotify (const FrameNotify & n) override {
        const bool spread = n.childId == BOOK_SHEET_CHILD_LEFT || n.childId == BOOK_SHEET_CHILD_RIGHT;
        const bool toc = n.childId == BOOK_SHEET_CHILD_TOC_LEFT || n.childId == BOOK_SHEET_CHILD_TOC_RIGHT;
        uint32_t id = 0;
        if (spread && (n.notifyId == 6 || n.notifyId == 7 || n.notifyId == 8))
            id = n.notifyId == 6 ? 9 : n.notifyId == 7 ? 6
                                                       : 10;
        else if (toc && (n.notifyId == 6 || n.notifyId == 7))
            id = n.notifyId == 6 ? 12 : 13;
        if (id)
            FrameNotifyParent(m_frameId, id, n.value, n.param);
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * s = static_cast<CBkSheet *>(Ptr(hdr));
        if (hdr.msgId == BOOK_SHEET_MSG_PLACE) {
            if (msg)
                s->Place(*static_cast<const BookSheetPlace *>(msg));
            return true;
        }
        if (hdr.msgId == BOOK_SHEET_MSG_SHOW) {
            s->Show((int32_t)BkWord(msg));
            return true;
        }
        return false;
    }
};

class CBkPageHost : public UiCtlInstance {
public:
    FrameId Page () const { return FrameGetChild(m_frameId, 0); }
    void OnCreate (void *) override {
        FrameSetScrollOffset(m_frameId, { 0, 0 });
        FrameSetMouseFlags(m_frameId, 0, 0xffffffffu);
    }
    void OnLayout (const FrameMsgLayout &) override { BkPlace(Page(), 0, 0, BOOK_HALF_WIDTH, BOOK_HEIGHT); }
    void OnMeasure (const FrameMsgMeasure & m) override {
        if (m.size)
            *m.size = { BOOK_HALF_WIDTH, BOOK_HEIGHT };
    }
    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId == 0 && n.notifyId > 5)
            FrameNotifyParent(m_frameId, n.notifyId, n.value, n.param);
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t * answer) {
        auto * h = static_cast<CBkPageHost *>(Ptr(hdr));
        if (hdr.msgId == BOOK_HOST_MSG_SET) {
            if (const auto * set = static_cast<const BookHostPage *>(msg)) {
                if (h->Page())
                    FrameDestroy(h->Page());
                FrameCreate(hdr.frameId, set->style, 0, set->proc, set->param, nullptr);
                FrameInvalidateLayout(hdr.frameId);
            }
            return true;
        }
        if (hdr.msgId < FRAME_MSG_INTERFACE && h->Page()) {
            *answer = FrameSendMessage(h->Page(), hdr.msgId, msg, result);
            return true;
        }
        return false;
    }
};

} // namespace

void BkSpring (float * value, float * velocity, float target, float t, float x) {
    const float w = 2 / t;
    const float wx = w * x;
    const float k = 1 / (1 + wx + 0.5f * wx * wx + 0.16666667f * wx * wx * wx);
    const float d = *value - target;
    const float g = (*velocity + w * d) * x;
    *value = target + (d + g) * k;
    *velocity = k * (*velocity - w * g);
}

void BookSpringStep (BookTurnState * s, float x) {
    if (s->position == s->target)
        return;
    BkSpring(&s->position, &s->velocity, s->target, s->t, x);
    if (std::fabs(s->position - s->target) < 1)
        s->position = s->target;
}

unsigned BookHitRegion (float x, float y) {
    for (unsigned r = 0; r < PAGE_ELEMENTS; ++r)
        if (s_regions[r].x0 <= x && x < s_regions[r].x1 && s_regions[r].y0 <= y && y < s_regions[r].y1)
            return r;
    return PAGE_ELEMENTS;
}

bool BkBookGetTurnState (FrameId book, BookTurnState * state) {
    if (!FrameIsValid(book) || !FrameHasClass(book, BkBookProc))
        return false;
    FrameSendMessage(book, FRAME_MSG_EX + 30, state, nullptr);
    return true;
}

void BkBookGoToPage (FrameId book, int32_t page) {
    if (FrameIsValid(book) && FrameHasClass(book, BkBookProc))
        FrameSendMessage(book, FRAME_MSG_EX + 31, BkParam((uint32_t)page), nullptr);
}

int32_t BkBookProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if ((hdr.msgId == FRAME_MSG_EX + 30 || hdr.msgId == FRAME_MSG_EX + 31) && hdr.param && *hdr.param) {
        auto * b = static_cast<CBkBook *>(UiCtlInstance::Ptr(hdr));
        if (hdr.msgId == FRAME_MSG_EX + 30)
            *static_cast<BookTurnState *>(msg) = b->m_turn;
        else
            b->GoToPage((int32_t)BkWord(msg));
        return 0;
    }
    return BkInstanceProc<CBkBook>(hdr, msg, result);
}
int32_t BkSheetProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return BkInstanceProc<CBkSheet>(hdr, msg, result);
}
int32_t BkPageHostProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return BkInstanceProc<CBkPageHost>(hdr, msg, result);
}
