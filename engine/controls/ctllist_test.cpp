// The list control: rows and the selection, keys, mouse, scrolling, the
// header and the bottom origin, and its measures, layout and painting.
#include "engine/controls/ctltest.h"

using namespace ctltest;

namespace {

constexpr uint32_t NONE = CTL_LIST_INDEX_NULL;
constexpr float ROW = 20; // the owner's row height

struct DrawnCell {
    uint32_t row, column;
    std::vector<int> rect;
    float x, y;
};
std::vector<DrawnCell> & Drawn () {
    static std::vector<DrawnCell> s_drawn;
    return s_drawn;
}

// The parent of an owner-drawn list: every cell is ROW high and as wide as
// it may be; a drawn cell is logged. Other notifications go to the log of
// notes, as the value (the row) or the record's first word.
uint32_t s_destroyOn;
int32_t ListParentProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const FrameNotify & note = *static_cast<const FrameNotify *>(msg);
        if (note.notifyId == CTL_LIST_NOTIFY_MEASURE_CELL) {
            const CtlListNotifyMeasureCell & m = *reinterpret_cast<const CtlListNotifyMeasureCell *>((uintptr_t)note.value);
            *m.size = { m.width, ROW };
            return FrameDefProc(hdr, msg, result);
        }
        if (note.notifyId == CTL_LIST_NOTIFY_DRAW_CELL) {
            const CtlListNotifyDrawCell & d = *reinterpret_cast<const CtlListNotifyDrawCell *>((uintptr_t)note.value);
            Drawn().push_back({ d.row, d.column, RectOfInts({ d.rect[0], d.rect[1], d.rect[2], d.rect[3] }), d.x, d.y });
            return FrameDefProc(hdr, msg, result);
        }
        uint32_t value = note.value;
        const bool record = note.notifyId == CTL_LIST_NOTIFY_DBLCLICK || note.notifyId == CTL_LIST_NOTIFY_PRESS || note.notifyId == CTL_LIST_NOTIFY_CLICK || note.notifyId == CTL_LIST_NOTIFY_RCLICK || (note.notifyId >= CTL_LIST_NOTIFY_DRAG_END && note.notifyId <= CTL_LIST_NOTIFY_DRAG_OVER) || note.notifyId == CTL_LIST_NOTIFY_HOVER_ENTER || note.notifyId == CTL_LIST_NOTIFY_HOVER_LEAVE;
        if (record)
            value = *reinterpret_cast<const uint32_t *>((uintptr_t)note.value);
        if (note.notifyId >= FRAME_NOTIFY_EX)
            Notes().push_back({ note.childId, note.notifyId, value });
        if (note.notifyId == s_destroyOn)
            FrameDestroy(note.frameId);
        return FrameDefProc(hdr, msg, result);
    }
    return FrameDefProc(hdr, msg, result);
}

// A skin with borders and spacing.
CtlListMetrics s_metrics;
int32_t MetricsProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == CTL_LIST_MSG_GET_METRICS) {
        *static_cast<CtlListMetrics *>(result) = s_metrics;
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

class ListCtl : public CtlTest {
protected:
    FrameId m_parent = 0;

    void SetUp () override {
        CtlTest::SetUp();
        Drawn().clear();
        s_destroyOn = 0;
        s_metrics = {};
        m_parent = Create(0, 0, 0, ListParentProc, nullptr, { 0, 0, 400, 300 });
    }

    FrameId Make (uint32_t style, const CtlListCreate * create = nullptr, MathRect rect = { 0, 0, 200, 100 }) {
        return Create(m_parent, style, 1, CtlListProc, const_cast<CtlListCreate *>(create), rect);
    }
    // An owner-drawn list of rows rows, each with param = its number.
    FrameId Rows (unsigned rows, uint32_t style = 0, MathRect rect = { 0, 0, 200, 100 }) {
        FrameId list = Make(style | CTL_LIST_STYLE_OWNER_DRAW, nullptr, rect);
        for (unsigned i = 0; i < rows; ++i)
            Insert(list, i);
        Settle();
        Notes().clear();
        return list;
    }
    void Insert (FrameId list, uint32_t param, uint32_t flags = 0, uint32_t index = NONE) {
        CtlListItem item = {};
        item.fieldMask = CtlListItem::FIELD_PARAM | CtlListItem::FIELD_FLAGS | (index != NONE ? CtlListItem::FIELD_INDEX : 0);
        item.param = param;
        item.flags = flags;
        item.index = index;
        Send(list, CTL_LIST_MSG_INSERT_ROW, &item);
    }
    uint32_t Param (FrameId list, uint32_t row) {
        CtlListItem item = {};
        item.fieldMask = CtlListItem::FIELD_PARAM;
        item.index = row;
        Send(list, CTL_LIST_MSG_GET_ITEM, &item);
        return item.index == NONE ? NONE : item.param;
    }
    std::vector<uint32_t> Params (FrameId list) {
        std::vector<uint32_t> out;
        const uint32_t count = Send<uint32_t>(list, CTL_LIST_MSG_GET_COUNT);
        for (uint32_t r = 0; r < count; ++r)
            out.push_back(Param(list, r));
        return out;
    }
    void Wheel (float x, float y, uint32_t delta) { Mouse(EVENT_WHEEL, delta, x, y, 0); }
    void DoublePress (float x, float y) {
        EventMouse evt = { 0, 1, x / 1024, y / 768, 1, 0 };
        Raise(EVENT_BUTTON_DOWN, sizeof(evt), &evt);
    }
    uint32_t Selection (FrameId list) { return Send<uint32_t>(list, CTL_LIST_MSG_GET_SELECTION); }
    uint32_t Top (FrameId list) { return Send<uint32_t>(list, CTL_LIST_MSG_GET_TOP); }
    void Select (FrameId list, uint32_t row) { Send(list, CTL_LIST_MSG_SET_SELECTION, Word(row)); }
    void Settle () {
        Pass();
        Pass();
    }
    void Key (FrameId list, uint32_t key) {
        In([&] { FrameSetFocus(list); });
        Down(key);
        Up(key);
    }
    std::pair<uint32_t, uint32_t> Hit (FrameId list, float x, float y) {
        CtlListHitTest test = { x, y, 0, 0 };
        Send(list, CTL_LIST_MSG_HIT_TEST, &test);
        return { test.row, test.column };
    }
    void Notify (FrameId list, uint32_t notifyId, uint32_t value = 0) {
        In([&] { FrameNotifyParent(FrameGetChild(list, 0), notifyId, value, nullptr); });
    }
    // The notes without the hover's.
    static std::vector<Note> Pressed () {
        std::vector<Note> out;
        for (const Note & n : Notes())
            if (n.notifyId != CTL_LIST_NOTIFY_HOVER_ENTER && n.notifyId != CTL_LIST_NOTIFY_HOVER_LEAVE)
                out.push_back(n);
        return out;
    }
    std::vector<Note> Selects (std::vector<uint32_t> rows) {
        std::vector<Note> out;
        for (uint32_t r : rows)
            out.push_back({ 1, CTL_LIST_NOTIFY_SELECT, r });
        return out;
    }
};

TEST_F(ListCtl, ColumnsShareTheWidth) {
    // Without a create record one column of the whole width; the column of
    // a request is then ignored.
    FrameId one = Rows(1);
    ASSERT_FALSE(Drawn().empty());
    EXPECT_EQ(Drawn()[0].rect, (std::vector<int>{ 0, 0, 200, 20 }));
    CtlListItem item = {};
    item.fieldMask = CtlListItem::FIELD_PARAM;
    item.index = 0;
    item.column = 7;
    Send(one, CTL_LIST_MSG_GET_ITEM, &item);
    EXPECT_EQ(item.param, 0u);
    EXPECT_EQ(item.index, 0u);

    const float widths[] = { 0.25f, 0.5f };
    const CtlListCreate create = { 3, widths, nullptr };
    FrameId three = Make(CTL_LIST_STYLE_OWNER_DRAW, &create, { 0, 120, 200, 220 });
    CtlListItem row[3] = {};
    Send(three, CTL_LIST_MSG_INSERT_ROW, row);
    EXPECT_EQ(row[2].column, 2u);
    EXPECT_EQ(row[2].index, 0u);
    Drawn().clear();
    Settle();
    std::vector<std::vector<int>> rects;
    std::vector<float> xs;
    for (const DrawnCell & d : Drawn())
        rects.push_back(d.rect), xs.push_back(d.x);
    EXPECT_EQ(rects, (std::vector<std::vector<int>>{ { 0, 0, 50, 20 }, { 0, 0, 100, 20 }, { 0, 0, 50, 20 } }));
    EXPECT_EQ(xs, (std::vector<float>{ 0, 50, 150 }));
}

TEST_F(ListCtl, InsertsMovesAndDeletesKeepTheSelectionOnItsRow) {
    FrameId list = Rows(6);
    Select(list, 3);
    // An insert before the selection moves it down with its row.
    Insert(list, 10, 0, 1);
    EXPECT_EQ(Params(list), (std::vector<uint32_t>{ 0, 10, 1, 2, 3, 4, 5 }));
    EXPECT_EQ(Selection(list), 4u);
    // Moving row 5 to 2 while row 3 is selected leaves row 4 selected.
    Select(list, 3);
    CtlListMove move = { 5, 2 };
    Send(list, CTL_LIST_MSG_MOVE_ROW, &move);
    EXPECT_EQ(Params(list), (std::vector<uint32_t>{ 0, 10, 4, 1, 2, 3, 5 }));
    EXPECT_EQ(Selection(list), 4u);
    // Moving the selected row takes the selection along; the other way a
    // selection between shifts up.
    move = { 4, 6 };
    Send(list, CTL_LIST_MSG_MOVE_ROW, &move);
    EXPECT_EQ(Selection(list), 6u);
    EXPECT_TRUE(Notes().empty());
    // Deleting the selected last row selects the nearest selectable row
    // above it, after the owner heard of the row.
    Insert(list, 20, CtlListItem::FLAG_DISABLED, 6);
    Select(list, 7);
    Notes().clear();
    Send(list, CTL_LIST_MSG_DELETE_ROW, Word(NONE));
    EXPECT_EQ(Notes(), (std::vector<Note>{ { 1, CTL_LIST_NOTIFY_DELETE_ROW, 7 }, { 1, CTL_LIST_NOTIFY_SELECT, 5 } }));
    EXPECT_EQ(Selection(list), 5u);
    // A row past the end deletes nothing.
    Notes().clear();
    Send(list, CTL_LIST_MSG_DELETE_ROW, Word(40));
    EXPECT_TRUE(Notes().empty());
    // Clear deletes from the last row up.
    Send(list, CTL_LIST_MSG_CLEAR);
    EXPECT_EQ(Notes().size(), 7u);
    EXPECT_EQ(Notes()[0].value, 6u);
    EXPECT_EQ(Selection(list), NONE);
    EXPECT_EQ(Send<uint32_t>(list, CTL_LIST_MSG_GET_COUNT), 0u);
}

TEST_F(ListCtl, KeysSkipDisabledRowsAndAlwaysNotify) {
    FrameId list = Make(CTL_LIST_STYLE_OWNER_DRAW);
    Insert(list, 0);
    Insert(list, 1, CtlListItem::FLAG_DISABLED);
    Insert(list, 2);
    Settle();
    Notes().clear();
    struct Case {
        uint32_t key;
        uint32_t selection;
    };
    const Case cases[] = {
        { CTL_KEY_UP, 2 }, // from none: the last
        { CTL_KEY_UP, 0 }, // over the disabled row
        { CTL_KEY_LEFT, 0 }, // none above: it stays
        { CTL_KEY_DOWN, 2 },
        { CTL_KEY_RIGHT, 2 }, // the last selectable row: it stays
        { CTL_KEY_ENTER, 2 }, // other keys keep it
    };
    std::vector<uint32_t> expected;
    for (const Case & c : cases) {
        Key(list, c.key);
        EXPECT_EQ(Selection(list), c.selection) << c.key;
        expected.push_back(c.selection);
    }
    EXPECT_EQ(Notes(), Selects(expected));
    // A disabled row given to the selection becomes none.
    Select(list, 1);
    EXPECT_EQ(Selection(list), NONE);
}

TEST_F(ListCtl, ClicksSelectAndNotify) {
    FrameId list = Rows(3);
    // Row 1 lies from y 60 to 80.
    Click(list, 10, 70);
    EXPECT_EQ(Selection(list), 1u);
    EXPECT_EQ(Pressed(), (std::vector<Note>{ { 1, CTL_LIST_NOTIFY_SELECT, 1 }, { 1, CTL_LIST_NOTIFY_PRESS, 1 }, { 1, CTL_LIST_NOTIFY_CLICK, 1 } }));
    // A click below the rows hits nothing; the release still clicks the
    // selection.
    Notes().clear();
    Click(list, 10, 5);
    EXPECT_EQ(Pressed(), (std::vector<Note>{ { 1, CTL_LIST_NOTIFY_CLICK, 1 } }));
    EXPECT_EQ(Selection(list), 1u);
    // A right release raises the right click for the selection.
    const MathVec2 p = At(list, 10, 90);
    Move(p.x, p.y);
    Notes().clear();
    Press(2, p.x, p.y, 4);
    Release(2, p.x, p.y, 0);
    EXPECT_EQ(Pressed(), (std::vector<Note>{ { 1, CTL_LIST_NOTIFY_SELECT, 0 }, { 1, CTL_LIST_NOTIFY_RCLICK, 0 } }));
}

TEST_F(ListCtl, ANoSelectListStillReportsPressesAndDoubleClicks) {
    FrameId list = Rows(3, CTL_LIST_STYLE_NO_SELECT);
    const MathVec2 p = At(list, 10, 70);
    Move(p.x, p.y);
    Press(0, p.x, p.y, 1);
    Release(0, p.x, p.y, 0);
    DoublePress(p.x, p.y);
    Release(0, p.x, p.y, 0);
    EXPECT_EQ(Selection(list), NONE);
    std::vector<uint32_t> ids;
    for (const Note & n : Pressed())
        ids.push_back(n.notifyId);
    EXPECT_EQ(ids, (std::vector<uint32_t>{ CTL_LIST_NOTIFY_PRESS, CTL_LIST_NOTIFY_DBLCLICK }));
    Key(list, CTL_KEY_DOWN);
    EXPECT_EQ(Selection(list), NONE);
}

TEST_F(ListCtl, HoverEntersAndLeavesCells) {
    FrameId list = Rows(3);
    const MathVec2 a = At(list, 10, 90), b = At(list, 10, 70);
    Move(a.x, a.y);
    Move(b.x, b.y);
    const MathVec2 out = At(m_parent, 350, 250);
    Move(out.x, out.y);
    EXPECT_EQ(Notes(), (std::vector<Note>{ { 1, CTL_LIST_NOTIFY_HOVER_ENTER, 0 }, { 1, CTL_LIST_NOTIFY_HOVER_LEAVE, 0 }, { 1, CTL_LIST_NOTIFY_HOVER_ENTER, 1 }, { 1, CTL_LIST_NOTIFY_HOVER_LEAVE, 1 } }));
}

TEST_F(ListCtl, ScrollsByWholeRowsAndPagesAlike) {
    // Ten rows, five a page.
    FrameId list = Rows(10);
    FrameId bar = 0;
    In([&] { bar = FrameGetChild(list, 0); });
    EXPECT_EQ(Send(bar, CTL_SCROLL_MSG_GET_PAGE), 5);
    struct Case {
        uint32_t notifyId, value;
        uint32_t top;
    };
    const Case cases[] = {
        { CTL_SCROLL_NOTIFY_NEXT, 0, 1 },
        { CTL_SCROLL_NOTIFY_PAGE_NEXT, 0, 5 }, // by the rows shown less one
        { CTL_SCROLL_NOTIFY_PAGE_PREV, 0, 1 }, // back by as many
        { CTL_SCROLL_NOTIFY_PREV, 0, 0 },
        { CTL_SCROLL_NOTIFY_PREV, 0, 0 },
        { CTL_SCROLL_NOTIFY_POS, 40, 5 }, // the last top
    };
    for (const Case & c : cases) {
        Notify(list, c.notifyId, c.value);
        Settle();
        EXPECT_EQ(Top(list), c.top) << c.notifyId;
    }
    EXPECT_EQ(Send(bar, CTL_SCROLL_MSG_GET_POS), 5);
    // The selection is scrolled into view.
    Select(list, 0);
    EXPECT_EQ(Top(list), 0u);
    Settle();
    Select(list, 9);
    EXPECT_EQ(Top(list), 5u);
}

TEST_F(ListCtl, AListShorterThanAPageNeverScrolls) {
    FrameId list = Rows(2);
    for (uint32_t notifyId : { CTL_SCROLL_NOTIFY_NEXT, CTL_SCROLL_NOTIFY_PAGE_NEXT, CTL_SCROLL_NOTIFY_PAGE_PREV }) {
        Notify(list, notifyId);
        Settle();
        EXPECT_EQ(Top(list), 0u) << notifyId;
    }
    const MathVec2 p = At(list, 10, 90);
    Move(p.x, p.y);
    Wheel(p.x, p.y, (uint32_t)-120);
    Settle();
    EXPECT_EQ(Top(list), 0u);
    // Its rows are still there to hit.
    EXPECT_EQ(Hit(list, 10, 90), (std::pair<uint32_t, uint32_t>{ 0, 0 }));
    EXPECT_EQ(Hit(list, 10, 70), (std::pair<uint32_t, uint32_t>{ 1, 0 }));
}

TEST_F(ListCtl, HitTestsFollowTheShownRows) {
    FrameId list = Rows(10);
    EXPECT_EQ(Hit(list, 10, 99), (std::pair<uint32_t, uint32_t>{ 0, 0 }));
    Send(list, CTL_LIST_MSG_SCROLL_TO, Word(3));
    // Nothing is hit until the rows at the new top are shown.
    EXPECT_EQ(Hit(list, 10, 99).first, NONE);
    Settle();
    EXPECT_EQ(Hit(list, 10, 99).first, 3u);
    EXPECT_EQ(Hit(list, 10, 1).first, 7u);
    EXPECT_EQ(Hit(list, -1, 50).first, NONE);
}

TEST_F(ListCtl, TheBottomOriginStacksUpward) {
    s_metrics = { nullptr, 2, 5, 2, 3, 0, 0 };
    FrameId list = Make(CTL_LIST_STYLE_OWNER_DRAW | CTL_LIST_STYLE_ORIGIN_BOTTOM);
    In([&] { FrameAddClass(list, MetricsProc, 0); });
    for (uint32_t i = 0; i < 8; ++i)
        Insert(list, i);
    Settle();
    // The first row sits on the bottom border.
    ASSERT_FALSE(Drawn().empty());
    const DrawnCell * first = nullptr;
    for (const DrawnCell & d : Drawn())
        if (d.row == 0)
            first = &d;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->y, 5);
    EXPECT_EQ(first->x, 2);
    EXPECT_EQ(Hit(list, 10, 6).first, 0u);
    // The wheel runs the other way; the bar counts from the end.
    const MathVec2 p = At(list, 10, 10);
    Move(p.x, p.y);
    Wheel(p.x, p.y, 120);
    Settle();
    EXPECT_EQ(Top(list), 1u);
    FrameId bar = 0;
    In([&] { bar = FrameGetChild(list, 0); });
    const int32_t page = Send(bar, CTL_SCROLL_MSG_GET_PAGE);
    EXPECT_EQ(page, 4); // 92 units of 20
    EXPECT_EQ(Send(bar, CTL_SCROLL_MSG_GET_POS), 8 - page - 1);
}

TEST_F(ListCtl, TheHeaderStaysAndTheSelectionIsKeptBelowIt) {
    CtlListItem header = {};
    const CtlListCreate create = { 1, nullptr, &header };
    FrameId list = Make(CTL_LIST_STYLE_OWNER_DRAW | CTL_LIST_STYLE_HEADER, &create);
    for (uint32_t i = 1; i <= 9; ++i)
        Insert(list, i);
    Settle();
    // The header is disabled and never selected.
    CtlListItem item = {};
    item.fieldMask = CtlListItem::FIELD_FLAGS;
    item.index = 0;
    Send(list, CTL_LIST_MSG_GET_ITEM, &item);
    EXPECT_EQ(item.flags, CtlListItem::FLAG_DISABLED);
    Key(list, CTL_KEY_DOWN);
    EXPECT_EQ(Selection(list), 1u);
    // Walk down past the page: the header plus four data rows are shown.
    for (int i = 0; i < 6; ++i) {
        Key(list, CTL_KEY_DOWN);
        Settle();
    }
    EXPECT_EQ(Selection(list), 7u);
    EXPECT_EQ(Top(list), 3u);
    EXPECT_EQ(Hit(list, 10, 90).first, 0u); // the header in front
    EXPECT_EQ(Hit(list, 10, 10).first, 7u);
    // Up from the first shown data row scrolls it back below the header.
    for (int i = 0; i < 4; ++i) {
        Key(list, CTL_KEY_UP);
        Settle();
    }
    EXPECT_EQ(Selection(list), 3u);
    EXPECT_EQ(Top(list), 2u);
    EXPECT_EQ(Hit(list, 10, 70).first, 3u);
    // Up stops at the first data row.
    for (int i = 0; i < 4; ++i)
        Key(list, CTL_KEY_UP);
    EXPECT_EQ(Selection(list), 1u);
}

TEST_F(ListCtl, TextCellsDecodeAndFindAndStaySeparatorsUntilThen) {
    Strings({ L"apple", L"pear" });
    FrameId list = Make(0);
    std::wstring coded[2];
    In([&] {
        coded[0] = TextEncode(0);
        coded[1] = TextEncode(1);
    });
    // Rows without a text are separators of 3 units.
    for (int i = 0; i < 2; ++i) {
        CtlListItem blank = {};
        Send(list, CTL_LIST_MSG_INSERT_ROW, &blank);
    }
    for (int i = 0; i < 2; ++i) {
        CtlListItem item = {};
        item.fieldMask = CtlListItem::FIELD_TEXT | CtlListItem::FIELD_PARAM;
        item.text = coded[i].c_str();
        item.param = 100 + i;
        Send(list, CTL_LIST_MSG_INSERT_ROW, &item);
    }
    Settle();
    EXPECT_EQ(Hit(list, 10, 98.5f).first, 0u);
    EXPECT_EQ(Hit(list, 10, 95.5f).first, 1u);
    Decode();
    Settle();
    wchar_t text[8] = {};
    CtlListItem get = {};
    get.fieldMask = CtlListItem::FIELD_TEXT;
    get.index = 3;
    get.textChars = 4;
    get.text = text;
    Send(list, CTL_LIST_MSG_GET_ITEM, &get);
    EXPECT_STREQ(text, L"pea");
    // Text rows are a line high.
    float line = 0;
    In([&] { line = FrameGetTextHeight(list); });
    EXPECT_EQ(Hit(list, 10, 94 - 0.5f * line).first, 2u);
    EXPECT_EQ(Hit(list, 10, 94 - 1.5f * line).first, 3u);
    EXPECT_GE(Layer(list, 6).Count(), 4u);
    // Find by the coded text, by the word, by both.
    CtlListItem find = {};
    find.fieldMask = CtlListItem::FIELD_TEXT;
    find.text = coded[1].c_str();
    Send(list, CTL_LIST_MSG_FIND, &find);
    EXPECT_EQ(find.index, 3u);
    find.fieldMask = CtlListItem::FIELD_PARAM;
    find.param = 100;
    Send(list, CTL_LIST_MSG_FIND, &find);
    EXPECT_EQ(find.index, 2u);
    find.fieldMask |= CtlListItem::FIELD_TEXT;
    Send(list, CTL_LIST_MSG_FIND, &find);
    EXPECT_EQ(find.index, NONE);
}

TEST_F(ListCtl, ADecodeForADeletedRowIsDropped) {
    Strings({ L"apple", L"pear" });
    FrameId list = Make(0);
    std::wstring coded[2];
    In([&] {
        coded[0] = TextEncode(0);
        coded[1] = TextEncode(1);
    });
    for (int i = 0; i < 2; ++i) {
        CtlListItem item = {};
        item.fieldMask = CtlListItem::FIELD_TEXT;
        item.text = coded[i].c_str();
        Send(list, CTL_LIST_MSG_INSERT_ROW, &item);
    }
    Send(list, CTL_LIST_MSG_DELETE_ROW, Word(0));
    Decode();
    Settle();
    wchar_t text[8] = {};
    CtlListItem get = {};
    get.fieldMask = CtlListItem::FIELD_TEXT;
    get.index = 0;
    get.textChars = 8;
    get.text = text;
    Send(list, CTL_LIST_MSG_GET_ITEM, &get);
    EXPECT_STREQ(text, L"pear");
}

TEST_F(ListCtl, ItemsKeepTheirDataImagesAndWords) {
    FrameId list = Make(0);
    const uint32_t images[3] = { 4, 5, 6 };
    const char data[6] = "hello";
    CtlListItem item = {};
    item.fieldMask = CtlListItem::FIELD_DATA | CtlListItem::FIELD_IMAGES | CtlListItem::FIELD_COLOR | CtlListItem::FIELD_PARAM;
    item.data = data;
    item.dataBytes = 6;
    item.images = images;
    item.imageCount = 3;
    item.color = 0xff00ff00;
    item.param = 9;
    Send(list, CTL_LIST_MSG_INSERT_ROW, &item);
    // Set overwrites the first of them; the cell keeps its sizes.
    const uint32_t two[1] = { 7 };
    CtlListItem set = {};
    set.fieldMask = CtlListItem::FIELD_IMAGES | CtlListItem::FIELD_DATA;
    set.images = two;
    set.imageCount = 1;
    set.data = "J";
    set.dataBytes = 1;
    Send(list, CTL_LIST_MSG_SET_ITEM, &set);
    uint32_t gotImages[8] = {};
    char gotData[8] = {};
    CtlListItem get = {};
    get.fieldMask = CtlListItem::FIELD_DATA | CtlListItem::FIELD_IMAGES | CtlListItem::FIELD_COLOR | CtlListItem::FIELD_PARAM;
    get.images = gotImages;
    get.imageCount = 8;
    get.data = gotData;
    get.dataBytes = 8;
    Send(list, CTL_LIST_MSG_GET_ITEM, &get);
    EXPECT_EQ(get.imageCount, 3u);
    EXPECT_EQ(std::vector<uint32_t>(gotImages, gotImages + 3), (std::vector<uint32_t>{ 7, 5, 6 }));
    EXPECT_STREQ(gotData, "Jello");
    EXPECT_EQ(get.color, 0xff00ff00u);
    EXPECT_EQ(get.param, 9u);
    // A get past the end names no row.
    get.index = 3;
    Send(list, CTL_LIST_MSG_GET_ITEM, &get);
    EXPECT_EQ(get.index, NONE);
}

TEST_F(ListCtl, TheSelectionIsPaintedThroughItsOwnPaintRequest) {
    s_metrics = { nullptr, 0, 0, 0, 0, 4, 0 };
    FrameId list = Rows(0);
    In([&] { FrameAddClass(list, MetricsProc, 0); });
    for (uint32_t i = 0; i < 3; ++i)
        Insert(list, i);
    Settle();
    Select(list, 1);
    Settle();
    // Rows 20 high, 4 apart: row 1 from 56 to 76, highlighted in layer 4.
    ASSERT_EQ(Layer(list, 4).Count(), 1u);
    In([&] { EXPECT_EQ(RectOfInts(Bounds(Layer(list, 4)[0])), (std::vector<int>{ 0, 56, 200, 76 })); });
    // The spacing above a row hits it.
    EXPECT_EQ(Hit(list, 10, 78).first, 1u);
    EXPECT_EQ(Hit(list, 10, 54).first, 2u);
}

TEST_F(ListCtl, MeasuresItsRows) {
    s_metrics = { nullptr, 1, 2, 3, 4, 5, 0 };
    FrameId list = Rows(0);
    In([&] { FrameAddClass(list, MetricsProc, 0); });
    for (uint32_t i = 0; i < 3; ++i)
        Insert(list, i);
    MathVec2 size = {};
    In([&] { FrameMeasure(&size, list, { 300, 200 }); });
    // Three rows of 20, 5 apart, in borders of 1 + 3 and 2 + 4.
    EXPECT_EQ(size.x, 300 - 4 + 4);
    EXPECT_EQ(size.y, 60 + 10 + 6);
    In([&] { FrameMeasure(&size, list, { 300, 50 }); });
    EXPECT_EQ(size.y, 20 + 6);
}

TEST_F(ListCtl, AParentMayDestroyTheListInANotification) {
    FrameId list = Rows(3);
    s_destroyOn = CTL_LIST_NOTIFY_SELECT;
    Key(list, CTL_KEY_DOWN);
    In([&] { EXPECT_FALSE(FrameIsValid(list)); });
    list = Rows(3);
    s_destroyOn = CTL_LIST_NOTIFY_DELETE_ROW;
    Send(list, CTL_LIST_MSG_CLEAR);
    In([&] { EXPECT_FALSE(FrameIsValid(list)); });
}

} // namespace
