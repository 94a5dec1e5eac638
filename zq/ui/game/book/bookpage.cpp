// The half pages of the page-turning book: the half-page background, the
// two halves of the table of contents and their entries, the info page
// and the text page of a page.
#include "zq/ui/game/book/booklocal.h"

#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/controls/uictl.h"

#include <algorithm>

namespace {

// Each half page is one frame with two classes: a page class that fills the children, and
// CBkBackground beneath it that supplies margins and art. A show message makes the page class read
// the book's data and update its children; it then sends side and missing messages to its own
// frame, where the background picks them up and repaints. Page classes must let those two messages
// through, or the background keeps stale art. Clicks travel the other way as numbered
// notifications, from a contents entry through its page to the owner, or straight from the info
// and text pages.
constexpr unsigned ART_CIPHER_PAGE = 0;
constexpr unsigned ART_LEFT = 3;
constexpr unsigned ART_LEFT_MISSING = 4;
constexpr unsigned ART_MISSING_PICTURE = 5;
constexpr unsigned ART_RIGHT = 6;
constexpr uint32_t TEXT_REMOVE = 69950;
constexpr uint32_t TEXT_REQUEST = 31437;
constexpr uint32_t TEXT_ADD = 69948;
constexpr uint32_t TEXT_MISSING = 69949;
constexpr uint32_t LINK_COLOR = 0xff054b50;
constexpr uint32_t LINK_HOVER_COLOR = 0xff09828b;
// The rows of the state button's art: two for a page that can be added, by type of book, and one
// for a page already present.
constexpr uint32_t STATE_ROW_CIPHER = 2;
constexpr uint32_t STATE_ROW_PRESENT = 3;
constexpr uint32_t STATE_ROW_MISSING = 4;
const wchar_t LEADER[] = L" . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . .";

// Reads the open book on each call. With no open book the answer is false, so callers take the
// ordinary layout.
bool IsCipherBook () {
    const BookContext * c = BookContextGet();
    return c && c->bookDef.bookType == 1;
}

bool IsEmptyText (const wchar_t text[]) {
    return !text || !*text;
}

// Lays children out top-down in a client rect whose y grows upward.
struct Column {
    // The top edge moves down as children are placed; the bottom is a limit that callers raise to
    // keep room for a footer.
    float x0, x1, top, bottom;

    float Width () const { return std::max(0.0f, x1 - x0); }
    // BkPlace wants the bottom edge, so a child of height 20 at top 400 is placed at 380, and 380
    // becomes the new top.
    float Place (FrameId f, float height) {
        BkPlace(f, x0, top - height, Width(), height);
        top -= height;
        return height;
    }
    // A null or hidden child takes no height, so the children after it move up into its place.
    float PlaceMeasured (FrameId f) {
        if (!f || !FrameIsShown(f))
            return 0;
        return Place(f, BkMeasure(f, Width(), std::max(0.0f, top - bottom)).y);
    }
    // Fills what is left down to the limit without moving the top, so it has to be the last
    // placement in a column. A top already past the limit gives height 0.
    void PlaceRest (FrameId f) {
        if (f && FrameIsShown(f))
            BkPlace(f, x0, bottom, Width(), std::max(0.0f, top - bottom));
    }
    void Skip (float amount) { top -= amount; }
};

Column ColumnOf (const FrameMsgLayout & layout) {
    return { 0, layout.width, layout.height, 0 };
}

float TextHeight (FrameId f) {
    return f ? FrameGetTextHeight(f) : 0;
}

// The lower class of each half page. It takes its state from messages, so it needs to know nothing
// about the page class above it.
class CBkBackground : public UiCtlInstance {
public:
    uint32_t m_missing = 0;
    // While this is BOOK_SIDE_NONE nothing is painted, so each page class must send its side
    // before its art can appear.
    uint32_t m_side = BOOK_SIDE_NONE;

    // The page frame itself takes no mouse input.
    void OnCreate (void *) override { FrameSetMouseFlags(m_frameId, 0, 0xffffffffu); }
    // The cipher book is tested first and uses the same margins on both halves. In other books a
    // side not yet set falls into the last branch and gets the margins of the right half.
    void OnGetMargins (MathRect * margins) override {
        if (!margins)
            return;
        if (IsCipherBook())
            *margins = { 8, 12, 16, 24 };
        else if (m_side == BOOK_SIDE_LEFT)
            *margins = { 20, 12, 8, 24 };
        else
            *margins = { 8, 20, 20, 24 };
    }
    void OnMeasure (const FrameMsgMeasure & m) override {
        if (m.size)
            *m.size = { BOOK_HALF_WIDTH, BOOK_HEIGHT };
    }
    void OnPaintLayers (const FrameMsgUpdateContent & update) override {
        if (!(update.invalidLayers & 1) || m_side == BOOK_SIDE_NONE)
            return;
        // Tested in order: cipher book, right side, then missing. Only the left half has separate
        // art for a missing page; a right half with m_missing set still draws ART_RIGHT.
        const unsigned art = IsCipherBook() ? ART_CIPHER_PAGE : m_side == BOOK_SIDE_RIGHT ? ART_RIGHT
            : m_missing                                                                   ? ART_LEFT_MISSING
                                                                                          : ART_LEFT;
        // The page may cover just part of its art, so the fractions drawn are the page's size
        // divided by the art's.
        const BookArtDims dims = BookArtGetDims(art);
        BookArtDraw(m_frameId, art, update.rect, BOOK_HALF_WIDTH / dims.width, BOOK_HEIGHT / dims.height, 0);
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * b = static_cast<CBkBackground *>(Ptr(hdr));
        if (hdr.msgId != BOOK_PAGE_MSG_MISSING && hdr.msgId != BOOK_PAGE_MSG_SIDE)
            return false;
        // Both messages share one path: the reference picks the field, and the frame is repainted
        // only if the value really changes.
        uint32_t & value = hdr.msgId == BOOK_PAGE_MSG_MISSING ? b->m_missing : b->m_side;
        if (value != BkWord(msg)) {
            value = BkWord(msg);
            FrameInvalidate(hdr.frameId);
        }
        // The page classes above hear it too.
        return false;
    }
};

// A corner of the pages: which edge, if any, a page draws its corner at.
class CBkPage : public UiCtlInstance {
public:
    FrameId Child (int32_t code) const { return FrameGetChild(m_frameId, code); }
    virtual int Corner () const { return 0; } // -1 left, 1 right, 0 none
    // The corner belongs to the second layer bit, while the background paints on the first, so
    // either can be redrawn alone.
    void OnPaintLayers (const FrameMsgUpdateContent & update) override {
        if ((update.invalidLayers & 2) && Corner())
            BookArtAddCorner(m_frameId, Corner() < 0, update.rect);
    }
};

// One half of the table of contents. It lists a half-open range of pages, or shows the cover and
// description when its range is empty.
class CBkTocPage : public CBkPage {
public:
    uint32_t m_empty = 0;
    uint32_t m_side = BOOK_SIDE_NONE;

    // The list lives inside the scrolling view, so it is reached through the view and not as a
    // direct child.
    FrameId List () const { return CtlViewGetPage(Child(BOOK_TOC_CHILD_VIEW)); }
    // The left contents half has no page before it to turn back to, so only the right half draws a
    // corner.
    int Corner () const override { return m_side == BOOK_SIDE_RIGHT ? 1 : 0; }
    void OnCreate (void *) override {
        BkCreateText(m_frameId, 0, BOOK_TOC_CHILD_NAME, BkText14Proc, TextEncode(BOOK_TEXT_TOC));
        FrameCreate(m_frameId, 0x1100, BOOK_TOC_CHILD_BORDER, UiCtlFrameBorderProc, nullptr, nullptr);
        CtlViewFrameDef list = { 0, CtlFrameListProc, nullptr };
        FrameCreate(m_frameId, 0x20100, BOOK_TOC_CHILD_VIEW, BkViewProc, &list, nullptr);
        FrameCreate(m_frameId, FRAME_STYLE_HIDDEN, BOOK_TOC_CHILD_COVER, BkImageProc, nullptr, nullptr);
        BkCreateText(m_frameId, 0x24000 | FRAME_STYLE_HIDDEN, BOOK_TOC_CHILD_DESCRIPTION, BkText13Proc, nullptr);
    }
    // The range excludes its end: min 1 and max 9 list pages 1 to 8. Equal bounds mark an empty
    // half, which shows cover and description if the book has them. A backward range is neither,
    // so just the name and border remain.
    void Show (const BookTocDef & def) {
        const BookContext * c = BookContextGet();
        m_empty = def.min == def.max;
        m_side = def.side;
        FrameSendMessage(m_frameId, BOOK_PAGE_MSG_SIDE, BkParam(def.side), nullptr);
        // Collects whether some child changed its visibility. The |= operator does not
        // short-circuit, so each BkShow call runs even after the flag is set.
        bool relayout = false;
        const FrameId cover = Child(BOOK_TOC_CHILD_COVER);
        if (m_empty && c && c->bookDef.coverFileId) {
            BkSetImage(cover, 1, c->bookDef.coverFileId, BOOK_IMAGE_LAYOUT_PICTURE, false);
            relayout |= BkShow(cover, true);
        } else {
            relayout |= BkShow(cover, false);
        }
        FrameSendMessage(List(), CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
        if (def.min > def.max)
            LogMsg(1, "Book: contents range %d..%d runs backward, nothing listed", def.min, def.max);
        for (int32_t a = def.min; a < def.max; ++a) {
            // The page number is the item code; an entry the list already holds under that code is
            // reused instead of being added twice.
            FrameId entry = CtlFrameListGetItemFrameId(List(), a);
            if (!entry)
                entry = CtlFrameListAddItem(List(), 0, a, BkTocEntryProc, nullptr);
            FrameSendMessage(entry, BOOK_ENTRY_MSG_SET, BkParam((uint32_t)a), nullptr);
        }
        relayout |= BkShow(Child(BOOK_TOC_CHILD_VIEW), def.min < def.max);
        const FrameId description = Child(BOOK_TOC_CHILD_DESCRIPTION);
        if (m_empty && c && c->bookDef.description != CONST_BOOK_TEXT_NONE) {
            BkSetText(description, TextEncode(c->bookDef.description));
            relayout |= BkShow(description, true);
        } else {
            relayout |= BkShow(description, false);
        }
        BkSetText(Child(BOOK_TOC_CHILD_NAME), BookGetName());
        if (relayout)
            FrameInvalidateLayout(m_frameId);
        FrameInvalidate(m_frameId);
    }
    void OnLayout (const FrameMsgLayout & layout) override {
        Column col = ColumnOf(layout);
        // Half the height of the name's text is the gap below the border, and again below the
        // cover, so spacing follows the font.
        const float h = TextHeight(Child(BOOK_TOC_CHILD_NAME)) / 2;
        col.PlaceMeasured(Child(BOOK_TOC_CHILD_NAME));
        col.Place(Child(BOOK_TOC_CHILD_BORDER), 4);
        col.Skip(h);
        if (FrameIsShown(Child(BOOK_TOC_CHILD_VIEW))) {
            // Keeps 32 free under the list. When the list is visible it takes all the rest, and
            // the cover and description are not placed.
            col.bottom += 32;
            col.PlaceRest(Child(BOOK_TOC_CHILD_VIEW));
            return;
        }
        const FrameId cover = Child(BOOK_TOC_CHILD_COVER);
        if (FrameIsShown(cover)) {
            const MathVec2 size = BkMeasure(cover, col.Width(), col.top - col.bottom);
            // The cover is centred across and hangs from the current top: 120 wide in a column of
            // 200 starts at 40. The description then fills the space below it.
            BkPlace(cover, col.x0 + (col.Width() - size.x) / 2, col.top - size.y, size.x, size.y);
            col.Skip(size.y + h);
        }
        col.PlaceRest(Child(BOOK_TOC_CHILD_DESCRIPTION));
    }
    void OnChildNotify (const FrameNotify & n) override { BkForwardEntryNotify(m_frameId, BOOK_TOC_CHILD_VIEW, n); }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        if (hdr.msgId != BOOK_PAGE_MSG_SHOW)
            return false;
        // Here the message carries a pointer to a BookTocDef, unlike the info and text pages,
        // which receive the page number itself. A null pointer is ignored but still counts as
        // handled.
        if (msg)
            static_cast<CBkTocPage *>(Ptr(hdr))->Show(*static_cast<const BookTocDef *>(msg));
        return true;
    }
};

// One line of the contents: a state button, the title as a link, a dotted leader and the page
// number. Arrange serves both measuring and placing, so the two can't disagree about the height.
class CBkTocEntry : public UiCtlInstance {
public:
    int32_t m_page = -1;

    FrameId Child (int32_t code) const { return FrameGetChild(m_frameId, code); }
    void OnCreate (void *) override {
        FrameCreate(m_frameId, 0x20300, BOOK_ENTRY_CHILD_STATE, BkStateButtonProc, nullptr, nullptr);
        FrameCreate(m_frameId, 0x300, BOOK_ENTRY_CHILD_TITLE, CtlTextBtnProc, nullptr, nullptr);
        BkCreateText(m_frameId, 0x80000, BOOK_ENTRY_CHILD_LEADER, BkText12Proc, TextEncodeFormat(8, 7, LEADER, 0));
        BkCreateText(m_frameId, 0x300, BOOK_ENTRY_CHILD_NUMBER, BkText12Proc, nullptr);
    }
    void OnGetMargins (MathRect * margins) override {
        if (margins)
            *margins = { 0, 4, 0, 4 };
    }
    // Sets the line up from the page's current state, so the contents page can send a number alone
    // and needn't know what the entry displays.
    void Set (int32_t page) {
        m_page = page;
        BookPageInfo info{};
        BookGetPageInfo((unsigned)page, &info);
        const FrameId state = Child(BOOK_ENTRY_CHILD_STATE);
        // These starting values are the case of a page neither present nor backed by an item: no
        // mark and no click. A present page gets its mark but stays disabled; only a missing page
        // with an item can be clicked.
        uint32_t row = BOOK_STATE_ROW_NONE, column = BOOK_STATE_COLUMN_MOUSE;
        bool enabled = false;
        if (info.present) {
            row = STATE_ROW_PRESENT;
            column = 0;
        } else if (info.item) {
            row = IsCipherBook() ? STATE_ROW_CIPHER : STATE_ROW_MISSING;
            enabled = true;
        }
        FrameSendMessage(state, BOOK_STATE_MSG_ROW, BkParam(row), nullptr);
        FrameSendMessage(state, BOOK_STATE_MSG_COLUMN, BkParam(column), nullptr);
        FrameEnable(state, enabled);
        // A disabled button also loses its mouse flags, so the pointer no longer hits it.
        FrameSetMouseFlags(state, enabled ? 0x11 : 0, enabled ? 0 : 0xffffffffu);
        // Entries of a cipher book have no page number, and the leader is hidden along with it
        // because it would lead nowhere.
        const bool number = !IsCipherBook();
        FrameShow(Child(BOOK_ENTRY_CHILD_NUMBER), number);
        FrameShow(Child(BOOK_ENTRY_CHILD_LEADER), number);
        if (number)
            BkSetText(Child(BOOK_ENTRY_CHILD_NUMBER), BkNumberText((unsigned)page));
        const wchar_t * title = BookGetPageTitle(info);
        const FrameId link = Child(BOOK_ENTRY_CHILD_TITLE);
        FrameShow(link, !IsEmptyText(title));
        if (!IsEmptyText(title))
            CtlTextBtnSetCodedText(link, title);
        FrameSendMessage(link, CTL_TEXTBTN_MSG_SET_COLOR, BkParam(LINK_COLOR), nullptr);
        FrameSendMessage(link, CTL_TEXTBTN_MSG_SET_HOVER_COLOR, BkParam(LINK_HOVER_COLOR), nullptr);
        // Needed on each call, since a new title or number changes the widths that Arrange divides
        // up.
        FrameInvalidateLayout(m_frameId);
    }
    // State button, number at the right, the title, the leader between.
    float Arrange (float width, bool place) {
        const FrameId state = Child(BOOK_ENTRY_CHILD_STATE), title = Child(BOOK_ENTRY_CHILD_TITLE);
        const FrameId number = Child(BOOK_ENTRY_CHILD_NUMBER), leader = Child(BOOK_ENTRY_CHILD_LEADER);
        const float th = TextHeight(title);
        // A line is twice the text height but never lower than the 22-unit button: text of 12
        // gives 24, text of 10 gives 22.
        const float height = std::max(22.0f, 2 * th);
        float x = 0, right = width;
        if (place)
            BkPlace(state, 0, (height - 22) / 2, 22, 22);
        // The button's width plus a gap of 2, so the title starts at 24.
        x += 22 + 2;
        if (FrameIsShown(number)) {
            const MathVec2 n = BkMeasure(number, width, height);
            if (place)
                BkPlace(number, right - n.x - 4, 0, n.x + 4, n.y);
            // Takes off the number, its padding and half a text height as a gap. With width 200, a
            // number 10 wide and text 12 high, the number starts at 186 and the space before it
            // ends at 180.
            right -= n.x + 4 + th / 2;
        }
        float titleWidth = 0;
        if (FrameIsShown(title)) {
            // The title is cut to the space left between button and number, so a long one can't
            // run under the number.
            titleWidth = std::min(BkMeasure(title, std::max(0.0f, right - x), height).x, std::max(0.0f, right - x));
            if (place)
                BkPlace(title, x, 0, titleWidth, height);
        }
        // Continuing with a title 60 wide: 180 - 24 - 60 leaves 96. That exceeds 24, twice the
        // text height, so the leader is shown from 90 to 180. A narrower gap gets no leader.
        const float left = right - x - titleWidth;
        const bool showLeader = FrameIsShown(number) && 2 * th < left;
        // Measuring must not change what is visible, so the leader is switched only during real
        // placement.
        if (place) {
            FrameShow(leader, showLeader);
            if (showLeader)
                BkPlace(leader, x + titleWidth + th / 2, 0, std::max(0.0f, left - th / 2), th);
        }
        return height;
    }
    void OnLayout (const FrameMsgLayout & layout) override { Arrange(layout.width, true); }
    void OnMeasure (const FrameMsgMeasure & m) override {
        if (m.size)
            *m.size = { m.width, Arrange(m.width, false) };
    }
    // The entry raises 6 to add its page and 7 to turn to it. The 6 tested in the second branch is
    // the link's own notification and is unrelated to the 6 sent to the parent.
    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId == BOOK_ENTRY_CHILD_STATE && n.notifyId == CTL_BTN_NOTIFY_CLICK)
            FrameNotifyParent(m_frameId, 6, (uint32_t)m_page, nullptr);
        else if (n.childId == BOOK_ENTRY_CHILD_TITLE && n.notifyId == 6)
            FrameNotifyParent(m_frameId, 7, (uint32_t)m_page, nullptr);
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        if (hdr.msgId != BOOK_ENTRY_MSG_SET)
            return false;
        static_cast<CBkTocEntry *>(Ptr(hdr))->Set((int32_t)BkWord(msg));
        return true;
    }
};

// The left half opposite a text page: the book's name, the page's picture, and buttons to request
// a page or remove this one.
class CBkInfoPage : public CBkPage {
public:
    int32_t m_page = -1;

    int Corner () const override { return -1; }
    void OnCreate (void *) override {
        FrameCreate(m_frameId, 0x20100 | FRAME_STYLE_HIDDEN, BOOK_INFO_CHILD_REMOVE, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_REMOVE)), nullptr);
        FrameCreate(m_frameId, 0x20100 | FRAME_STYLE_HIDDEN, BOOK_INFO_CHILD_REQUEST, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_REQUEST)), nullptr);
        FrameCreate(m_frameId, FRAME_STYLE_HIDDEN, BOOK_INFO_CHILD_PICTURE, BkImageProc, nullptr, nullptr);
        BkCreateText(m_frameId, 0, BOOK_INFO_CHILD_NAME, BkText13Proc, nullptr);
        FrameCreate(m_frameId, 0x1100, BOOK_INFO_CHILD_BORDER, UiCtlFrameBorderProc, nullptr, nullptr);
        // Fixed for the life of the page; until the background hears it, it draws nothing.
        FrameSendMessage(m_frameId, BOOK_PAGE_MSG_SIDE, BkParam(BOOK_SIDE_LEFT), nullptr);
    }
    void Show (int32_t page) {
        m_page = page;
        BookPageInfo info{};
        BookGetPageInfo((unsigned)page, &info);
        BkSetText(Child(BOOK_INFO_CHILD_NAME), BookGetName());
        const FrameId picture = Child(BOOK_INFO_CHILD_PICTURE);
        bool relayout = false;
        // A present page that has no picture is treated like a missing one here: the picture is
        // hidden and the background switches to the art for a missing page.
        if (info.present && info.pageDef && info.pageDef->pictureFileId) {
            const uint32_t flags = info.pageDef->flags;
            BkSetImage(picture, !(flags & CONST_BOOK_PAGE_FLAG_MODEL), info.pageDef->pictureFileId, flags & CONST_BOOK_PAGE_FLAG_ICON ? BOOK_IMAGE_LAYOUT_ICON : BOOK_IMAGE_LAYOUT_PICTURE, false);
            relayout |= BkShow(picture, true);
            FrameSendMessage(m_frameId, BOOK_PAGE_MSG_MISSING, BkParam(0), nullptr);
        } else {
            relayout |= BkShow(picture, false);
            FrameSendMessage(m_frameId, BOOK_PAGE_MSG_MISSING, BkParam(1), nullptr);
        }
        // Only a page that is in the book and flagged as removable can be taken out, so the button
        // is hidden in other cases.
        relayout |= BkShow(Child(BOOK_INFO_CHILD_REMOVE), info.present && info.pageDef && (info.pageDef->flags & CONST_BOOK_PAGE_FLAG_REMOVABLE));
        const BookContext * c = BookContextGet();
        const FrameId request = Child(BOOK_INFO_CHILD_REQUEST);
        relayout |= BkShow(request, c && (c->bookDef.flags & CONST_BOOK_FLAG_REQUEST));
        // The request button appears in any book flagged for it, but can be pressed only in an
        // outpost; elsewhere it stays visible and disabled.
        FrameEnable(request, MissionCliGetMap() == MISSION_MAP_OUTPOST);
        if (relayout)
            FrameInvalidateLayout(m_frameId);
    }
    void OnLayout (const FrameMsgLayout & layout) override {
        Column col = ColumnOf(layout);
        col.PlaceMeasured(Child(BOOK_INFO_CHILD_NAME));
        col.Place(Child(BOOK_INFO_CHILD_BORDER), 4);
        float bottom = 0;
        // Stacks the visible buttons upward from the bottom edge. If both are 24 high, request
        // sits at 0 and remove at 24, and the picture's space begins at 48. A hidden button leaves
        // no gap.
        for (int32_t code : { BOOK_INFO_CHILD_REQUEST, BOOK_INFO_CHILD_REMOVE }) {
            const FrameId b = Child(code);
            if (!FrameIsShown(b))
                continue;
            const MathVec2 size = BkMeasure(b, 100, layout.height);
            BkPlace(b, (layout.width - 100) / 2, bottom, 100, size.y);
            bottom += size.y;
        }
        col.bottom = bottom;
        const FrameId picture = Child(BOOK_INFO_CHILD_PICTURE);
        if (FrameIsShown(picture)) {
            const MathVec2 size = BkMeasure(picture, col.Width(), col.top - col.bottom);
            // Centres the picture in the space between border and buttons: with top 300, bottom 48
            // and a height of 152 it sits at 48 + (252 - 152) / 2 = 98.
            BkPlace(picture, col.x0 + (col.Width() - size.x) / 2, col.bottom + (col.top - col.bottom - size.y) / 2, size.x, size.y);
        }
    }
    // These numbers are this page's own: 7 means request here but turning to a page on the
    // contents page, so the receiver has to know which page sent it.
    void OnChildNotify (const FrameNotify & n) override {
        if (n.notifyId != CTL_BTN_NOTIFY_CLICK)
            return;
        if (n.childId == BOOK_INFO_CHILD_REMOVE)
            FrameNotifyParent(m_frameId, 8, 0, nullptr);
        else if (n.childId == BOOK_INFO_CHILD_REQUEST)
            FrameNotifyParent(m_frameId, 7, 0, nullptr);
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        if (hdr.msgId != BOOK_PAGE_MSG_SHOW)
            return false;
        static_cast<CBkInfoPage *>(Ptr(hdr))->Show((int32_t)BkWord(msg));
        return true;
    }
};

// The right half with a page's title, text and number. For a missing page the same frame shows a
// picture and a note instead, plus an add button if the page has an item.
class CBkTextPage : public CBkPage {
public:
    int32_t m_page = -1;
    bool m_missing = false;

    FrameId Body () const { return CtlViewGetPage(Child(BOOK_TEXT_CHILD_VIEW)); }
    // The last page has nothing to turn to: with a count of 10, page 9 gives 9 + 1 >= 10 and no
    // corner, while page 8 has one. Before a page is set, or with no open book, the corner is
    // reported.
    int Corner () const override {
        const BookContext * c = BookContextGet();
        return c && m_page >= 0 && (uint32_t)m_page + 1 >= c->bookDef.pageCount ? 0 : 1;
    }
    void OnCreate (void *) override {
        FrameCreate(m_frameId, FRAME_STYLE_HIDDEN, BOOK_TEXT_CHILD_ADD, BkStateButtonProc, nullptr, nullptr);
        // The add button keeps this row for good; SetMissing only shows or hides it.
        FrameSendMessage(Child(BOOK_TEXT_CHILD_ADD), BOOK_STATE_MSG_ROW, BkParam(STATE_ROW_MISSING), nullptr);
        FrameCreate(m_frameId, 0x1100, BOOK_TEXT_CHILD_BORDER, UiCtlFrameBorderProc, nullptr, nullptr);
        const FrameId picture = FrameCreate(m_frameId, 0x100 | FRAME_STYLE_HIDDEN, BOOK_TEXT_CHILD_MISSING_PICTURE, CtlImgProc, nullptr, nullptr);
        // If the art isn't available the picture frame is left without an image. The handle
        // obtained here is closed once the image is set.
        if (HGrMaterial material = BookArtGetMaterial(ART_MISSING_PICTURE)) {
            CtlImgSetImage(picture, material, { 128, 128 }, { 101.0f / 128, 103.0f / 128 }, { 0, 0 });
            HandleClose(material);
        }
        CtlViewFrameDef body = { 0, BkTextMl12Proc, nullptr };
        FrameCreate(m_frameId, 0x20100, BOOK_TEXT_CHILD_VIEW, BkViewProc, &body, nullptr);
        BkCreateText(m_frameId, FRAME_STYLE_HIDDEN, BOOK_TEXT_CHILD_ADD_TEXT, BkText13Proc, TextEncode(TEXT_ADD));
        BkCreateText(m_frameId, 0, BOOK_TEXT_CHILD_TITLE, BkText13Proc, nullptr);
        BkCreateText(m_frameId, FRAME_STYLE_HIDDEN, BOOK_TEXT_CHILD_MISSING_TEXT, BkText13Proc, TextEncode(TEXT_MISSING));
        BkCreateText(m_frameId, 0, BOOK_TEXT_CHILD_NUMBER, BkText14Proc, nullptr);
        // Tells the background once that this is a right half, which selects its margins and art.
        FrameSendMessage(m_frameId, BOOK_PAGE_MSG_SIDE, BkParam(BOOK_SIDE_RIGHT), nullptr);
    }
    // First sets text and title as if the page were present, then lets the missing message correct
    // that. The order matters, because SetMissing reads the title's visibility as decided here.
    void Show (int32_t page) {
        const int32_t previous = m_page;
        m_page = page;
        BookPageInfo info{};
        BookGetPageInfo((unsigned)page, &info);
        const FrameId view = Child(BOOK_TEXT_CHILD_VIEW);
        if (!IsEmptyText(info.texts.body)) {
            FrameShow(view, 1);
            BkSetText(Body(), info.texts.body);
            // Only a change of page scrolls back to the start, so refreshing the same page keeps
            // the reader's place.
            if (page != previous)
                CtlViewSetScrollPosV(view, 0);
        } else {
            FrameShow(view, 0);
        }
        BkSetText(Child(BOOK_TEXT_CHILD_NUMBER), BkNumberText((unsigned)page));
        const wchar_t * title = BookGetPageTitle(info);
        FrameShow(Child(BOOK_TEXT_CHILD_TITLE), !IsEmptyText(title));
        if (!IsEmptyText(title))
            BkSetText(Child(BOOK_TEXT_CHILD_TITLE), title);
        // Sent to its own frame so that one message reaches both SetMissing and the background. It
        // must follow the visibility changes above, or a missing page would show its text and
        // title again.
        FrameSendMessage(m_frameId, BOOK_PAGE_MSG_MISSING, BkParam(info.present ? 0 : 1), nullptr);
    }
    void SetMissing (bool missing) {
        m_missing = missing;
        // The add button needs an item that could supply the page; page 0 and the unset -1 never
        // offer it.
        const bool add = missing && m_page > 0 && BookGetPageItem((unsigned)m_page);
        FrameShow(Child(BOOK_TEXT_CHILD_ADD), add);
        FrameShow(Child(BOOK_TEXT_CHILD_ADD_TEXT), add);
        FrameShow(Child(BOOK_TEXT_CHILD_MISSING_PICTURE), missing);
        FrameShow(Child(BOOK_TEXT_CHILD_MISSING_TEXT), missing);
        // Only ever hides the text view. Showing it again is left to Show, which knows whether the
        // page has body text.
        if (missing)
            FrameShow(Child(BOOK_TEXT_CHILD_VIEW), 0);
        // Can hide a title but not bring one back, so a page that stops being missing needs a full
        // show message, not just this one.
        FrameShow(Child(BOOK_TEXT_CHILD_TITLE), !missing && FrameIsShown(Child(BOOK_TEXT_CHILD_TITLE)));
        FrameShow(Child(BOOK_TEXT_CHILD_BORDER), !missing);
        FrameInvalidateLayout(m_frameId);
        FrameInvalidate(m_frameId);
    }
    void OnLayout (const FrameMsgLayout & layout) override {
        Column col = ColumnOf(layout);
        const FrameId number = Child(BOOK_TEXT_CHILD_NUMBER);
        const MathVec2 n = BkMeasure(number, layout.width, layout.height);
        BkPlace(number, (layout.width - n.x) / 2, 0, n.x, n.y);
        // The picture's visibility stands for the missing state and selects the layout; the page
        // number at the bottom is placed in both.
        if (FrameIsShown(Child(BOOK_TEXT_CHILD_MISSING_PICTURE))) {
            col.Skip(100);
            const FrameId picture = Child(BOOK_TEXT_CHILD_MISSING_PICTURE);
            // With a height of 500 the picture spans 400 down to 272, and the note starts 20 lower
            // at 252.
            BkPlace(picture, (layout.width - 128) / 2, col.top - 128, 128, 128);
            col.Skip(128 + 20);
            col.PlaceMeasured(Child(BOOK_TEXT_CHILD_MISSING_TEXT));
            col.Skip(20);
            const FrameId button = Child(BOOK_TEXT_CHILD_ADD), text = Child(BOOK_TEXT_CHILD_ADD_TEXT);
            if (FrameIsShown(button)) {
                const MathVec2 t = BkMeasure(text, std::max(0.0f, col.Width() - 22 - 10), col.top);
                // Button, gap of 10 and text are centred as one row: text 100 wide in a column of
                // 300 makes a row of 132, so the button starts at 84 and the text at 116.
                const float x = col.x0 + (col.Width() - (t.x + 22 + 10)) / 2;
                BkPlace(button, x, col.top - 22, 22, 22);
                BkPlace(text, x + 22 + 10, col.top - 22 + (22 - t.y) / 2, t.x, t.y);
            }
            return;
        }
        col.PlaceMeasured(Child(BOOK_TEXT_CHILD_TITLE));
        col.Place(Child(BOOK_TEXT_CHILD_BORDER), 4);
        col.Skip(TextHeight(Child(BOOK_TEXT_CHILD_TITLE)) / 2);
        // Reserves the bottom strip for the page number, so the text does not run over it.
        col.bottom = 32;
        col.PlaceRest(Child(BOOK_TEXT_CHILD_VIEW));
    }
    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId == BOOK_TEXT_CHILD_ADD && n.notifyId == CTL_BTN_NOTIFY_CLICK)
            FrameNotifyParent(m_frameId, 6, (uint32_t)m_page, nullptr);
    }
    // The page number arrives in the message pointer itself. A missing message is acted on here
    // and then passed down.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * p = static_cast<CBkTextPage *>(Ptr(hdr));
        if (hdr.msgId == BOOK_PAGE_MSG_SHOW) {
            p->Show((int32_t)BkWord(msg));
            return true;
        }
        if (hdr.msgId == BOOK_PAGE_MSG_MISSING) {
            p->SetMissing(BkWord(msg) != 0);
            return false; // the background stores it too
        }
        return false;
    }
};

} // namespace

// Asks the frame by message, since the caller has an id and not the object behind it. The result
// starts at 0, so a frame that doesn't answer counts as having no corner, as does an invalid one.
bool BookPageHasCorner (FrameId page) {
    if (!FrameIsValid(page))
        return false;
    int32_t corner = 0;
    // The number has to match the one tested in BkPageProc and must not collide with another
    // message the page classes handle.
    FrameSendMessage(page, FRAME_MSG_EX + 40, nullptr, &corner);
    return corner != 0;
}

// Gives a page class its background as base class and answers the corner query for it, so T has to
// provide Corner, as classes derived from CBkPage do. The query is answered only once the instance
// exists; before that it falls through to the ordinary handling.
template <class T>
int32_t BkPageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_EX + 40 && hdr.param && *hdr.param) {
        if (result)
            *static_cast<int32_t *>(result) = static_cast<T *>(UiCtlInstance::Ptr(hdr))->Corner();
        return 0;
    }
    return BkInstanceProc<T>(hdr, msg, result, BkPageBackgroundProc);
}

// Named as the base by BkPageProc, so it receives what the page classes let through. It has no
// base of its own.
int32_t BkPageBackgroundProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return BkInstanceProc<CBkBackground>(hdr, msg, result);
}
int32_t BkTocPageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return BkPageProc<CBkTocPage>(hdr, msg, result);
}
// Entries sit inside a page and use BkInstanceProc directly, so they get neither a background nor
// a corner.
int32_t BkTocEntryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return BkInstanceProc<CBkTocEntry>(hdr, msg, result);
}
int32_t BkInfoPageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return BkPageProc<CBkInfoPage>(hdr, msg, result);
}
int32_t BkTextPageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return BkPageProc<CBkTextPage>(hdr, msg, result);
}
