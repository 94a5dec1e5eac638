// The list control: rows of cells kept in insertion order, a header row,
// whole-row scrolling with a scroll-bar child, one selection, the hovered
// cell, keys and mouse turned into notifications; and its layout and
// painting: cell and row measures, the rows that fit from the top row, the
// page, hit tests and the cached models of each cell.
#include "engine/controls/ctllocal.h"

#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"

#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <cwchar>

namespace {

constexpr uint32_t NONE = CTL_LIST_INDEX_NULL;
constexpr int32_t CHILD_SCROLL = 0;
constexpr uint32_t LAYER_HIGHLIGHT = 4;
constexpr uint32_t LAYER_CELLS = 6;
constexpr uint32_t STATE_BUILT = 0x1;
constexpr uint32_t STATE_MEASURED = 0x2;
constexpr uint32_t SEPARATOR_COLOR = 0xff000000;
constexpr float SEPARATOR_HEIGHT = 3;
constexpr uint32_t KEY_DOWN = 28;
constexpr uint32_t KEY_LEFT = 29;
constexpr uint32_t KEY_RIGHT = 30;
constexpr uint32_t KEY_UP = 31;
constexpr uint32_t BUTTON_LEFT = 0;
constexpr uint32_t BUTTON_RIGHT = 2;
constexpr uint32_t PAINT_KIND_SELECTION = 1;

// Shared by every list: each decode gets a new code.
uint32_t s_decodeId;

struct Cell {
    MathVec2 pos;
    MathVec2 size;
    MathVec2 measured;
    float hitHeight;
    uint32_t state;
    TArray<HGrModel> models{ 64 };
    uint32_t flags;
    uint32_t param;
    uint32_t color;
    uint32_t renderFlags;
    uint32_t fieldMask;
    uint32_t decodeId;
    TArray<wchar_t> text{ 128 };
    uint32_t offsetResolved;
    uint32_t dataBytes;
    uint8_t * data;
    uint32_t imageCount;
    uint32_t * images;

    const wchar_t * Decoded () const { return offsetResolved != NONE ? text.Ptr() + offsetResolved : nullptr; }
    void CloseModels () {
        for (HGrModel model : models)
            HandleClose(model);
        models.ArraySetCount(0);
    }
    void Invalidate () { state &= ~(STATE_BUILT | STATE_MEASURED); }
};

struct Row {
    TArray<Cell *> cells{ 64 };
};

struct Field {
    uint32_t column;
    uint32_t row;
};
constexpr Field NO_FIELD = { NONE, NONE };

template <class T>
void * Word (T value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}

class CList {
public:
    MathVec2 m_size = {};
    MathVec2 m_dims = {};
    HFrameImageList m_imageList = nullptr;
    uint32_t m_pageRows = 1;
    uint32_t m_top = 0;
    TArray<Row *> m_rowArray{ 16 };
    float m_scrollWidth = 0;
    uint32_t m_selection = NONE;
    Field m_hover = NO_FIELD;
    uint32_t m_visibleRows = 0;
    TArray<float> m_widths{ 64 };
    FrameId m_frame = 0;

    CList() = default;
    virtual ~CList() = default;
    CList(const CList &) = delete;
    CList & operator= (const CList &) = delete;

    virtual void DrawCell (const Field & field, const float rect[4], const MathVec2 & pos, TArray<HGrModel> * models);
    virtual MathVec2 MeasureCell (const Field & field, const MathVec2 & available);

    uint32_t Style () const { return FrameTestStyles(m_frame, 0xffffffff); }
    bool HasHeader () const { return (Style() & CTL_LIST_STYLE_HEADER) != 0; }
    bool FromBottom () const { return (Style() & CTL_LIST_STYLE_ORIGIN_BOTTOM) != 0; }
    uint32_t Count () const { return m_rowArray.Count(); }
    uint32_t FirstDataRow () const { return HasHeader() ? 1 : 0; }
    uint32_t DataRows () const { return Count() > FirstDataRow() ? Count() - FirstDataRow() : 0; }
    bool IsItem (const Field & f) const { return f.row < Count() && f.column < m_widths.Count(); }
    bool IsRow (uint32_t row) const { return row < Count(); }
    Cell * At (const Field & f) const {
        ASSERT(IsItem(f));
        return m_rowArray[f.row]->cells[f.column];
    }
    bool Selectable (uint32_t row) const { return IsRow(row) && !(m_rowArray[row]->cells[0]->flags & CtlListItem::FLAG_DISABLED); }
    uint32_t Column (uint32_t column) const {
        if (m_widths.Count() == 1)
            return 0;
        ASSERT(column < m_widths.Count());
        return column;
    }
    CtlListMetrics Metrics () const {
        CtlListMetrics m = {};
        FrameSendMessage(m_frame, CTL_LIST_MSG_GET_METRICS, nullptr, &m);
        return m;
    }
    FrameId Bar () const { return FrameGetChild(m_frame, CHILD_SCROLL); }
    void Redraw () const {
        FrameInvalidate(m_frame);
        FrameInvalidateLayout(m_frame);
    }
    MathVec2 InParent (float x, float y) const {
        MathVec2 out = {};
        FrameMapPoint(&out, m_frame, { x, y }, FrameGetParent(m_frame));
        return out;
    }

    void Create (const CtlListCreate * create);
    Cell * NewCell (CtlListItem & item, uint32_t row, uint32_t column);
    void FreeRow (Row * row);
    void Decode (Cell * cell);
    void InvalidateAll ();
    void InvalidateRow (uint32_t row);

    void Insert (CtlListItem items[]);
    bool DeleteRow (uint32_t index);
    void Clear ();
    void Move (const CtlListMove & move);
    void SetItem (const CtlListItem & item);
    void GetItem (CtlListItem & item) const;
    void Find (CtlListItem & item) const;
    void Decoded (uint32_t code, const wchar_t text[]);
    void Language ();
    void SendRange () const;
    void SendPos () const;
    void SetTop (int64_t top);
    bool SetSelection (uint32_t index, bool notify);

    bool OnKey (uint32_t key);
    bool OnMouseDown (const FrameMsgMouse & mouse);
    void OnMouseUp (const FrameMsgMouse & mouse);
    bool SetHover (const Field & hover, float x, float y);
    void OnWheel (const FrameMsgMouse & mouse);
    bool OnMouseOp (uint32_t notifyId, const FrameMsgDrag & drag);
    void OnScroll (const FrameNotify & note);
    bool Click (uint32_t notifyId, const CtlListClick & click);

    float RowHeight (uint32_t row, const CtlListMetrics & m);
    void LayoutRow (uint32_t row, float offset, float h, const CtlListMetrics & m, bool draw);
    void Paint (const FrameMsgUpdateContent & update);
    void PageRows (const CtlListMetrics & m);
    Field HitTest (float x, float y) const;
    void Layout (const FrameMsgLayout & layout);
    void Measure (const FrameMsgMeasure & measure);
    void Refresh (const CtlListField & field);
};

// Cells drawn and measured by the parent.
class COwnerList : public CList {
public:
    void DrawCell (const Field & field, const float rect[4], const MathVec2 & pos, TArray<HGrModel> * models) override {
        CtlListNotifyDrawCell note = { field.row, field.column, { rect[0], rect[1], rect[2], rect[3] }, pos.x, pos.y, models };
        FrameNotifyParent(m_frame, CTL_LIST_NOTIFY_DRAW_CELL, (uint32_t)(uintptr_t)&note, nullptr);
    }
    MathVec2 MeasureCell (const Field & field, const MathVec2 & available) override {
        MathVec2 size = {};
        CtlListNotifyMeasureCell note = { field.row, field.column, available.x, available.y, &size };
        FrameNotifyParent(m_frame, CTL_LIST_NOTIFY_MEASURE_CELL, (uint32_t)(uintptr_t)&note, nullptr);
        return size;
    }
};

CList * Get (const FrameMsgHdr & hdr) {
    ASSERT(hdr.param && *hdr.param);
    return static_cast<CList *>(*hdr.param);
}

// ---------------------------------------------------------------------------
// Rows and cells.

void CList::Create(const CtlListCreate * create) {
    FrameSetMouseFlags(m_frame, FRAME_MOUSE_BUTTON2 | FRAME_MOUSE_WHEEL, 0);
    FrameSubscribe(m_frame, FRAME_MSG_LANGUAGE);
    FrameCreate(m_frame, 0, CHILD_SCROLL, CtlScrollProc, nullptr, nullptr);
    const uint32_t side = (Style() & CTL_LIST_STYLE_SCROLL_LEFT) ? FRAME_LAYOUT_LEFT : FRAME_LAYOUT_RIGHT;
    FrameLayoutAdd(m_frame, CHILD_SCROLL, FRAME_LAYOUT_AREA | side, -1);
    if (create) {
        ASSERT(create->columns);
        ASSERT(!m_widths.Count());
        float remainingWidth = 1.0f;
        for (uint32_t i = 0; i + 1 < create->columns; ++i) {
            const float colWidth = create->widths[i];
            ASSERT(colWidth > -FLT_EPSILON);
            ASSERT(colWidth <= remainingWidth);
            m_widths.ArrayAdd(colWidth);
            remainingWidth -= colWidth;
        }
        m_widths.ArrayAdd(remainingWidth);
    } else {
        m_widths.ArrayAdd(1.0f);
    }
    if (HasHeader()) {
        ASSERT(!FrameTestStyles(m_frame, CTL_LIST_STYLE_ORIGIN_BOTTOM));
        ASSERT(create);
        ASSERT(create->headerItems);
        TArray<CtlListItem> items;
        items.ArrayAssign(create->headerItems, m_widths.Count());
        for (CtlListItem & item : items) {
            item.fieldMask |= CtlListItem::FIELD_INDEX;
            item.index = CTL_LIST_INDEX_HEADER;
            if (item.fieldMask & CtlListItem::FIELD_FLAGS) {
                item.flags |= CtlListItem::FLAG_DISABLED;
            } else {
                item.flags = CtlListItem::FLAG_DISABLED;
                item.fieldMask |= CtlListItem::FIELD_FLAGS;
            }
        }
        Insert(items.Ptr());
    }
    PageRows(Metrics());
    FrameSendMessage(Bar(), CTL_SCROLL_MSG_SET_PAGE, Word(m_pageRows), nullptr);
}

Cell * CList::NewCell(CtlListItem & item, uint32_t row, uint32_t column) {
    item.index = row;
    item.column = column;
    const uint32_t mask = item.fieldMask;
    const uint32_t imageCount = (mask & CtlListItem::FIELD_IMAGES) ? item.imageCount : 0;
    const uint32_t dataBytes = (mask & CtlListItem::FIELD_DATA) ? item.dataBytes : 0;
    ASSERT(!imageCount || item.images);
    ASSERT(!dataBytes || item.data);
    uint8_t * block = static_cast<uint8_t *>(ALLOCZERO(sizeof(Cell) + imageCount * sizeof(uint32_t) + dataBytes));
    Cell * cell = new (block) Cell();
    cell->images = reinterpret_cast<uint32_t *>(block + sizeof(Cell));
    cell->data = block + sizeof(Cell) + imageCount * sizeof(uint32_t);
    cell->imageCount = imageCount;
    cell->dataBytes = dataBytes;
    if (imageCount)
        std::memcpy(cell->images, item.images, imageCount * sizeof(uint32_t));
    if (dataBytes)
        std::memcpy(cell->data, item.data, dataBytes);
    cell->fieldMask = mask;
    cell->offsetResolved = NONE;
    if (mask & CtlListItem::FIELD_FLAGS)
        cell->flags = item.flags;
    if (mask & CtlListItem::FIELD_PARAM)
        cell->param = item.param;
    if (mask & CtlListItem::FIELD_COLOR) {
        cell->color = item.color;
        cell->renderFlags = item.renderFlags;
    }
    if ((mask & CtlListItem::FIELD_TEXT) && item.text)
        cell->text.ArrayAssign(item.text, (unsigned)wcslen(item.text) + 1);
    return cell;
}

// A plain text is its own decoded text.
void CList::Decode(Cell * cell) {
    cell->decodeId = ++s_decodeId;
    cell->offsetResolved = NONE;
    if (cell->flags & CtlListItem::FLAG_PLAIN_TEXT)
        cell->offsetResolved = 0;
    else
        FrameDecodeText(m_frame, cell->text.Ptr(), cell->decodeId);
}

void CList::FreeRow(Row * row) {
    for (Cell * cell : row->cells) {
        cell->CloseModels();
        cell->~Cell();
        FREE(cell);
    }
    CtlDeleteRecord(row);
}

void CList::InvalidateAll() {
    for (Row * row : m_rowArray)
        for (Cell * cell : row->cells)
            cell->Invalidate();
}

void CList::InvalidateRow(uint32_t row) {
    if (IsRow(row))
        for (Cell * cell : m_rowArray[row]->cells)
            cell->Invalidate();
}

void CList::SendRange() const {
    const CtlScrollRange range = { 0, (int32_t)(DataRows() ? DataRows() - 1 : 0) };
    FrameSendMessage(Bar(), CTL_SCROLL_MSG_SET_RANGE, const_cast<CtlScrollRange *>(&range), nullptr);
}

void CList::SendPos() const {
    int64_t pos = m_top;
    if (FromBottom())
        pos = std::max<int64_t>((int64_t)Count() - m_pageRows - m_top, 0);
    FrameSendMessage(Bar(), CTL_SCROLL_MSG_SET_POS, Word((int32_t)pos), nullptr);
}

void CList::Insert(CtlListItem items[]) {
    ASSERT(items);
    const uint32_t columns = m_widths.Count();
    uint32_t insert = Count();
    if ((items[0].fieldMask & CtlListItem::FIELD_INDEX) && items[0].index < Count())
        insert = items[0].index;
    ASSERT(!(HasHeader() && insert == CTL_LIST_INDEX_HEADER) || !m_rowArray.Count());
    Row * row = CtlNewRecord<Row>();
    for (uint32_t c = 0; c < columns; ++c)
        row->cells.ArrayAdd(NewCell(items[c], insert, c));
    m_rowArray.ArrayInsert(insert, row);
    // A decode may deliver at once: the cells are in place first.
    for (Cell * cell : row->cells)
        if (cell->text.Count())
            Decode(cell);
    if (m_selection != NONE && m_selection >= insert)
        ++m_selection;
    m_hover = NO_FIELD;
    Redraw();
    SendRange();
    if (FromBottom())
        SendPos();
}

// False when the parent destroyed the list meanwhile.
bool CList::DeleteRow(uint32_t index) {
    if (index == NONE)
        index = m_selection;
    ASSERT(!FrameTestStyles(m_frame, CTL_LIST_STYLE_HEADER) || index != CTL_LIST_INDEX_HEADER);
    if (!IsRow(index) || !m_widths.Count())
        return true;
    const FrameId frameId = m_frame;
    m_hover = NO_FIELD;
    // Every inserted cell has a data area, possibly empty: the owner hears
    // of each row before its cells go.
    FrameNotifyParent(frameId, CTL_LIST_NOTIFY_DELETE_ROW, index, nullptr);
    if (!FrameIsValid(frameId))
        return false;
    if (!IsRow(index))
        return true;
    FreeRow(m_rowArray[index]);
    m_rowArray.ArrayRemoveAt(index);
    SetTop(m_top);
    bool notify = false;
    uint32_t selection = m_selection;
    if (m_selection != NONE && m_selection > index) {
        --m_selection;
    } else if (m_selection == index) {
        // The nearest selectable row: at the place, then upward, then down.
        selection = NONE;
        if (Count()) {
            const uint32_t start = std::min(index, Count() - 1);
            for (uint32_t r = start + 1; r-- > 0;)
                if (Selectable(r)) {
                    selection = r;
                    break;
                }
            for (uint32_t r = start + 1; selection == NONE && r < Count(); ++r)
                if (Selectable(r))
                    selection = r;
        }
        m_selection = NONE;
        notify = true;
    }
    m_visibleRows = 0;
    Redraw();
    SendRange();
    if (FromBottom())
        SendPos();
    if (notify)
        return SetSelection(selection, true);
    return true;
}

void CList::Clear() {
    const FrameId frameId = m_frame;
    const uint32_t keep = FirstDataRow();
    while (Count() > keep) {
        const uint32_t index = Count() - 1;
        FrameNotifyParent(frameId, CTL_LIST_NOTIFY_DELETE_ROW, index, nullptr);
        if (!FrameIsValid(frameId))
            return;
        if (index < Count()) {
            FreeRow(m_rowArray[index]);
            m_rowArray.ArrayRemoveAt(index);
        }
    }
    m_selection = NONE;
    m_visibleRows = 0;
    m_top = 0;
    m_hover = NO_FIELD;
    InvalidateAll();
    Redraw();
    FrameUpdateLayout(frameId);
    SendRange();
    PageRows(Metrics());
}

void CList::Move(const CtlListMove & move) {
    ASSERT(IsRow(move.srcIndex));
    ASSERT(IsRow(move.dstIndex));
    if (HasHeader()) {
        ASSERT(move.srcIndex != CTL_LIST_INDEX_HEADER);
        ASSERT(move.dstIndex != CTL_LIST_INDEX_HEADER);
    }
    const uint32_t src = move.srcIndex, dst = move.dstIndex;
    if (src == dst)
        return;
    Row * row = m_rowArray[src];
    m_rowArray.ArrayRemoveAt(src);
    m_rowArray.ArrayInsert(dst, row);
    if (m_selection == src)
        m_selection = dst;
    else if (src < dst && m_selection > src && m_selection <= dst)
        --m_selection;
    else if (src > dst && m_selection >= dst && m_selection < src)
        ++m_selection;
    m_hover = NO_FIELD;
    Redraw();
}

void CList::SetItem(const CtlListItem & item) {
    if (!item.fieldMask)
        return;
    ASSERT(item.index < m_rowArray.Count());
    Cell * ptr = At({ Column(item.column), item.index });
    const uint32_t mask = item.fieldMask;
    ASSERT(!(mask & CtlListItem::FIELD_IMAGES) || item.images);
    ASSERT(!(mask & CtlListItem::FIELD_IMAGES) || item.imageCount <= ptr->imageCount);
    ASSERT(!(mask & CtlListItem::FIELD_DATA) || item.data);
    ASSERT(!(mask & CtlListItem::FIELD_DATA) || item.dataBytes <= ptr->dataBytes);
    ptr->fieldMask = mask;
    if (mask & CtlListItem::FIELD_FLAGS)
        ptr->flags = item.flags;
    if (mask & CtlListItem::FIELD_PARAM)
        ptr->param = item.param;
    if (mask & CtlListItem::FIELD_COLOR) {
        ptr->color = item.color;
        ptr->renderFlags = item.renderFlags;
    }
    if (mask & CtlListItem::FIELD_IMAGES)
        std::memcpy(ptr->images, item.images, item.imageCount * sizeof(uint32_t));
    if (mask & CtlListItem::FIELD_DATA)
        std::memcpy(ptr->data, item.data, item.dataBytes);
    ptr->Invalidate();
    if ((mask & CtlListItem::FIELD_TEXT) && item.text) {
        ptr->text.ArrayAssign(item.text, (unsigned)wcslen(item.text) + 1);
        Decode(ptr);
        FrameInvalidateLayout(m_frame);
    }
    FrameInvalidate(m_frame);
}

void CList::GetItem(CtlListItem & item) const {
    if (!item.fieldMask)
        return;
    if (item.index == NONE)
        item.index = m_selection;
    if (!IsRow(item.index)) {
        item.index = NONE;
        return;
    }
    const Cell * ptr = At({ Column(item.column), item.index });
    const uint32_t mask = item.fieldMask;
    if ((mask & CtlListItem::FIELD_TEXT) && item.text && item.textChars) {
        const wchar_t * decoded = ptr->Decoded();
        if (!decoded)
            decoded = L"";
        const unsigned chars = std::min((unsigned)wcslen(decoded), item.textChars - 1);
        wchar_t * out = const_cast<wchar_t *>(item.text);
        std::memcpy(out, decoded, chars * sizeof(wchar_t));
        out[chars] = 0;
    }
    if ((mask & CtlListItem::FIELD_IMAGES) && item.images) {
        const uint32_t n = std::min(item.imageCount, ptr->imageCount);
        std::memcpy(const_cast<uint32_t *>(item.images), ptr->images, n * sizeof(uint32_t));
        item.imageCount = n;
    }
    if ((mask & CtlListItem::FIELD_DATA) && item.data)
        std::memcpy(const_cast<void *>(item.data), ptr->data, std::min(item.dataBytes, ptr->dataBytes));
    if (mask & CtlListItem::FIELD_FLAGS)
        item.flags = ptr->flags;
    if (mask & CtlListItem::FIELD_PARAM)
        item.param = ptr->param;
    if (mask & CtlListItem::FIELD_COLOR) {
        item.color = ptr->color;
        item.renderFlags = ptr->renderFlags;
    }
}

void CList::Find(CtlListItem & item) const {
    item.index = NONE;
    const uint32_t column = Column(item.column);
    const uint32_t mask = item.fieldMask;
    for (uint32_t r = FirstDataRow(); r < Count(); ++r) {
        const Cell * c = At({ column, r });
        if ((mask & CtlListItem::FIELD_TEXT) && (!item.text || !c->Decoded() || wcscmp(c->text.Ptr(), item.text)))
            continue;
        if ((mask & CtlListItem::FIELD_FLAGS) && c->flags != item.flags)
            continue;
        if ((mask & CtlListItem::FIELD_PARAM) && c->param != item.param)
            continue;
        if ((mask & CtlListItem::FIELD_IMAGES) && (item.imageCount > c->imageCount || (item.imageCount && std::memcmp(c->images, item.images, item.imageCount * sizeof(uint32_t)))))
            continue;
        if ((mask & CtlListItem::FIELD_DATA) && (item.dataBytes > c->dataBytes || (item.dataBytes && std::memcmp(c->data, item.data, item.dataBytes))))
            continue;
        if ((mask & CtlListItem::FIELD_COLOR) && (c->color != item.color || c->renderFlags != item.renderFlags))
            continue;
        item.index = r;
        return;
    }
}

// A decoded text for a cell that was deleted or given a new text meanwhile
// finds no cell waiting for it and is dropped.
void CList::Decoded(uint32_t code, const wchar_t text[]) {
    for (Row * row : m_rowArray)
        for (Cell * cell : row->cells) {
            if (cell->decodeId != code || cell->offsetResolved != NONE || !cell->text.Count())
                continue;
            cell->offsetResolved = cell->text.Count();
            cell->text.ArrayAppend(text, (unsigned)wcslen(text) + 1);
            cell->Invalidate();
            Redraw();
            return;
        }
}

void CList::Language() {
    for (Row * row : m_rowArray)
        for (Cell * cell : row->cells) {
            if (!cell->text.Count() || (cell->flags & CtlListItem::FLAG_PLAIN_TEXT))
                continue;
            cell->text.ArrayTruncate((unsigned)wcslen(cell->text.Ptr()) + 1);
            cell->Invalidate();
            Decode(cell);
        }
    Redraw();
}

// The top row is kept within [0, the last top]: a list shorter than a page
// has 0.
void CList::SetTop(int64_t top) {
    const int64_t last = std::max<int64_t>((int64_t)Count() - m_pageRows - FirstDataRow(), 0);
    top = std::clamp<int64_t>(top, 0, last);
    if ((uint32_t)top == m_top)
        return;
    m_top = (uint32_t)top;
    m_visibleRows = 0;
    Redraw();
    SendPos();
}

// With the header, the selection is brought in view below it. False when
// the parent destroyed the list meanwhile.
bool CList::SetSelection(uint32_t index, bool notify) {
    if (Style() & CTL_LIST_STYLE_NO_SELECT)
        return true;
    ASSERT(index == NONE || IsRow(index));
    if (index != m_selection) {
        InvalidateRow(m_selection);
        if (index != NONE && !Selectable(index))
            index = NONE;
        m_selection = index;
        if (index != NONE && m_visibleRows) {
            const uint32_t header = FirstDataRow();
            const uint32_t shown = m_visibleRows > header ? m_visibleRows - header : 1;
            const uint32_t data = index - header;
            if (index >= header) {
                if (data < m_top)
                    SetTop(data);
                else if (data >= m_top + shown)
                    SetTop((int64_t)data - shown + 1);
            }
        }
        InvalidateRow(index);
        Redraw();
    }
    if (!notify)
        return true;
    const FrameId frameId = m_frame;
    FrameNotifyParent(frameId, CTL_LIST_NOTIFY_SELECT, m_selection, nullptr);
    return FrameIsValid(frameId);
}

// ---------------------------------------------------------------------------
// Input.

bool CList::OnKey(uint32_t key) {
    uint32_t index = m_selection;
    if (key == KEY_DOWN || key == KEY_RIGHT) {
        for (uint32_t r = m_selection == NONE ? 0 : m_selection + 1; r < Count(); ++r)
            if (Selectable(r)) {
                index = r;
                break;
            }
    } else if (key == KEY_UP || key == KEY_LEFT) {
        for (uint32_t r = m_selection == NONE ? Count() : m_selection; r-- > 0;)
            if (Selectable(r)) {
                index = r;
                break;
            }
    }
    return SetSelection(index, true);
}

bool CList::OnMouseDown(const FrameMsgMouse & mouse) {
    const Field hit = HitTest(mouse.x, mouse.y);
    if (!IsItem(hit))
        return true;
    const Cell * cell = At(hit);
    if (cell->flags & CtlListItem::FLAG_DISABLED)
        return true;
    const FrameId frameId = m_frame;
    if (!SetSelection(hit.row, true))
        return false;
    if (!IsItem(hit))
        return true;
    const MathVec2 p = InParent(mouse.x, mouse.y);
    if (mouse.button == BUTTON_LEFT && mouse.doubleClick) {
        CtlListNotifyClick note = { hit.row, hit.column, p.x, p.y };
        FrameNotifyParent(frameId, CTL_LIST_NOTIFY_DBLCLICK, (uint32_t)(uintptr_t)&note, nullptr);
    } else if (mouse.button == BUTTON_LEFT && mouse.buttonState == 1) {
        const Cell * c = At(hit);
        CtlListNotifyPress note = { hit.row, hit.column, c->param, p.x, p.y, mouse.x - c->pos.x, mouse.y - c->pos.y, m_widths[hit.column] * m_dims.x, c->size.y, mouse.buttonState, mouse.modifiers };
        FrameNotifyParent(frameId, CTL_LIST_NOTIFY_PRESS, (uint32_t)(uintptr_t)&note, nullptr);
    }
    return FrameIsValid(frameId);
}

void CList::OnMouseUp(const FrameMsgMouse & mouse) {
    if (m_selection == NONE)
        return;
    CtlListClick click = { m_selection, 0, mouse.x, mouse.y };
    if (mouse.button == BUTTON_LEFT)
        FrameSendMessage(m_frame, CTL_LIST_MSG_CLICK, &click, nullptr);
    else if (mouse.button == BUTTON_RIGHT)
        FrameSendMessage(m_frame, CTL_LIST_MSG_RCLICK, &click, nullptr);
}

bool CList::Click(uint32_t notifyId, const CtlListClick & click) {
    const uint32_t row = click.row == NONE ? m_selection : click.row;
    if (!IsRow(row))
        return true;
    const FrameId frameId = m_frame;
    const MathVec2 p = InParent(click.x, click.y);
    CtlListNotifyClick note = { row, 0, p.x, p.y };
    FrameNotifyParent(frameId, notifyId, (uint32_t)(uintptr_t)&note, nullptr);
    return FrameIsValid(frameId);
}

bool CList::SetHover(const Field & hover, float x, float y) {
    if (hover.row == m_hover.row && hover.column == m_hover.column)
        return true;
    const FrameId frameId = m_frame;
    const MathVec2 p = InParent(x, y);
    const Field old = m_hover;
    m_hover = hover;
    const Field fields[2] = { old, hover };
    const uint32_t ids[2] = { CTL_LIST_NOTIFY_HOVER_LEAVE, CTL_LIST_NOTIFY_HOVER_ENTER };
    for (unsigned i = 0; i < 2; ++i) {
        const Field & f = fields[i];
        if (!IsItem(f))
            continue;
        const Cell * c = At(f);
        CtlListNotifyHover note = { f.row, f.column, c->param, p.x, p.y, x - c->pos.x, y - c->pos.y };
        FrameNotifyParent(frameId, ids[i], (uint32_t)(uintptr_t)&note, nullptr);
        if (!FrameIsValid(frameId))
            return false;
    }
    return true;
}

void CList::OnWheel(const FrameMsgMouse & mouse) {
    int64_t step = (int32_t)mouse.button > 0 ? -1 : 1;
    if (FromBottom())
        step = -step;
    SetTop((int64_t)m_top + step);
}

bool CList::OnMouseOp(uint32_t notifyId, const FrameMsgDrag & drag) {
    const Field hit = HitTest(drag.x, drag.y);
    uint32_t row = NONE, param = 0;
    MathVec2 cell = { drag.x, drag.y };
    if (IsRow(hit.row)) {
        const Cell * first = m_rowArray[hit.row]->cells[0];
        const Cell * c = At(hit);
        row = hit.row;
        param = first->param;
        cell = { drag.x - c->pos.x, drag.y - c->pos.y };
    }
    const FrameId frameId = m_frame;
    const MathVec2 p = InParent(drag.x, drag.y);
    CtlListNotifyMouseOp note = { row, param, p.x, p.y, cell.x, cell.y, &drag };
    FrameNotifyParent(frameId, notifyId, (uint32_t)(uintptr_t)&note, nullptr);
    return FrameIsValid(frameId);
}

// Pages move both ways by the rows shown less one, never below 0.
void CList::OnScroll(const FrameNotify & note) {
    const int64_t d = FromBottom() ? -1 : 1;
    const int64_t page = std::max<int64_t>((int64_t)m_visibleRows - 1, 0);
    const int64_t top = m_top;
    switch (note.notifyId) {
        case CTL_SCROLL_NOTIFY_NEXT:
            SetTop(top + d);
            break;
        case CTL_SCROLL_NOTIFY_PREV:
            SetTop(top - d);
            break;
        case CTL_SCROLL_NOTIFY_PAGE_NEXT:
            SetTop(top + d * page);
            break;
        case CTL_SCROLL_NOTIFY_PAGE_PREV:
            SetTop(top - d * page);
            break;
        case CTL_SCROLL_NOTIFY_POS:
            SetTop(FromBottom() ? (int64_t)Count() - m_visibleRows - (int32_t)note.value : (int32_t)note.value);
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------
// Measures, layout and painting.

uint32_t TextFlags (const Cell * cell) {
    return (cell->flags & CtlListItem::FLAG_SINGLE_LINE) ? FRAME_TEXT_SINGLE_LINE : 0;
}

MathVec2 CList::MeasureCell(const Field & field, const MathVec2 & available) {
    const Cell * cell = At(field);
    const wchar_t * decoded = cell->Decoded();
    if (!decoded)
        return { 0, SEPARATOR_HEIGHT };
    const float line = FrameGetTextHeight(m_frame);
    FrameTextParams params = {};
    params.flags = FRAME_TEXT_START_POS;
    params.startPos[0] = (float)cell->imageCount * line;
    const float rect[4] = { 0, 0, available.x, available.y };
    const FrameTextSize size = FrameMeasureText(m_frame, decoded, -1, rect, TextFlags(cell), FRAME_TEXT_STYLE_DEFAULT, 0, &params);
    return { size.width, MathMax(size.height, line) };
}

void CList::DrawCell(const Field & field, const float rect[4], const MathVec2 &, TArray<HGrModel> * models) {
    Cell * cell = At(field);
    if (models->Count()) {
        FrameAddModelContent(m_frame, models->Count(), models->Ptr(), LAYER_CELLS);
        return;
    }
    const wchar_t * decoded = cell->Decoded();
    if (!decoded) {
        HGrModel model = nullptr;
        CtlAddSolid(m_frame, { rect[0], rect[1] + 1, rect[2], rect[1] + 2 }, SEPARATOR_COLOR, LAYER_CELLS, &model);
        if (model)
            models->ArrayAdd(model);
        return;
    }
    const FrameId frameId = m_frame;
    const float line = FrameGetTextHeight(frameId);
    FrameTextParams params = {};
    params.flags = FRAME_TEXT_START_POS | FRAME_TEXT_WANT_BOUNDS;
    params.startPos[0] = (float)cell->imageCount * line;
    params.bounds[3] = rect[3];
    if (cell->fieldMask & CtlListItem::FIELD_COLOR) {
        FrameAddTextContent(frameId, decoded, -1, rect, TextFlags(cell), FRAME_TEXT_STYLE_DEFAULT, cell->renderFlags, CtlTextColor(cell->color), &params, models, LAYER_CELLS);
    } else {
        uint32_t msgId = CTL_LIST_MSG_DRAW_TEXT;
        if (field.row == m_selection)
            msgId = CTL_LIST_MSG_DRAW_TEXT_SELECTED;
        else if (cell->flags & CtlListItem::FLAG_DISABLED)
            msgId = CTL_LIST_MSG_DRAW_TEXT_DISABLED;
        FrameSendTextMessage(frameId, msgId, decoded, -1, rect, TextFlags(cell), 0, 0, &params, models);
        if (!FrameIsValid(frameId) || !IsItem(field))
            return;
    }
    if (!m_imageList)
        return;
    const float top = params.bounds[3];
    for (uint32_t i = 0; i < cell->imageCount && (float)(i + 1) * line <= rect[2] - rect[0]; ++i) {
        HGrModel model = nullptr;
        FrameAddImageContent(frameId, { rect[0] + (float)i * line, top - line, rect[0] + (float)(i + 1) * line, top }, m_imageList, cell->images[i], LAYER_CELLS, &model);
        if (model)
            models->ArrayAdd(model);
    }
}

float CList::RowHeight(uint32_t row, const CtlListMetrics & m) {
    Row * r = m_rowArray[row];
    float h = 0;
    for (uint32_t c = 0; c < r->cells.Count(); ++c) {
        Cell * cell = r->cells[c];
        if (!(cell->state & STATE_MEASURED)) {
            cell->measured = MeasureCell({ c, row }, { m_widths[c] * m_dims.x, m_dims.y });
            if (!IsRow(row) || m_rowArray[row] != r)
                return 0;
            cell->state |= STATE_MEASURED;
        }
        h = MathMax(h, cell->measured.y);
    }
    for (uint32_t c = 0; c < r->cells.Count(); ++c) {
        Cell * cell = r->cells[c];
        cell->size = { cell->measured.x, h };
        cell->hitHeight = h + (row ? m.rowSpacing : 0);
    }
    return h;
}

void CList::LayoutRow(uint32_t row, float offset, float h, const CtlListMetrics & m, bool draw) {
    float x = m.leftBorder + ((Style() & CTL_LIST_STYLE_SCROLL_LEFT) ? m_scrollWidth : 0);
    const float y = FromBottom() ? offset + m.bottomBorder : m_dims.y - offset - h + m.bottomBorder;
    Row * r = m_rowArray[row];
    for (uint32_t c = 0; c < r->cells.Count(); ++c) {
        Cell * cell = r->cells[c];
        float point[2] = { x, y };
        FrameSnapPoint(point);
        cell->pos = { point[0], point[1] };
        const float width = m_widths[c] * m_dims.x;
        if (draw) {
            if (!(cell->state & STATE_BUILT))
                cell->CloseModels();
            const float rect[4] = { 0, 0, width, h };
            DrawCell({ c, row }, rect, cell->pos, &cell->models);
            if (!FrameIsValid(m_frame) || !IsRow(row) || m_rowArray[row] != r)
                return;
            cell->state |= STATE_BUILT;
            GrTransformIdentity(GR_TRANSFORM_WORLD);
            GrTransformTranslate(GR_TRANSFORM_WORLD, { cell->pos.x, cell->pos.y, 0 });
            for (HGrModel model : cell->models)
                GrModelSetTransform(model, 0);
        }
        x += width + m.columnSpacing;
    }
}

void CList::Paint(const FrameMsgUpdateContent & update) {
    const FrameId frameId = m_frame;
    const CtlListMetrics m = Metrics();
    const bool header = HasHeader();
    m_visibleRows = 0;
    TArray<float> heights;
    float sum = 0;
    if (header && Count()) {
        sum = RowHeight(0, m);
        heights.ArrayAdd(sum);
        m_visibleRows = 1;
    }
    const uint32_t first = m_top + FirstDataRow();
    for (uint32_t r = first; r < Count(); ++r) {
        const float h = RowHeight(r, m);
        const float add = h + (r > first ? m.rowSpacing : 0);
        if (sum + add > m_dims.y + 0.25f)
            break;
        sum += add;
        heights.ArrayAdd(h);
        ++m_visibleRows;
    }
    const uint32_t dataShown = m_visibleRows - (header && Count() ? 1 : 0);
    for (uint32_t r = FirstDataRow(); r < Count(); ++r)
        if (r < first || r >= first + dataShown)
            for (Cell * cell : m_rowArray[r]->cells) {
                cell->CloseModels();
                cell->state &= ~STATE_BUILT;
            }
    const bool draw = (update.invalidLayers & (1u << LAYER_CELLS)) != 0;
    float offset = 0;
    unsigned k = 0;
    int64_t highlightRow = -1;
    float highlightY = 0, highlightH = 0;
    auto lay = [&] (uint32_t row, float h) {
        LayoutRow(row, offset, h, m, draw);
        if (!FrameIsValid(frameId) || !IsRow(row))
            return false;
        if (row == m_selection) {
            highlightRow = row;
            highlightY = m_rowArray[row]->cells[0]->pos.y;
            highlightH = h;
        }
        return true;
    };
    if (header && Count()) {
        if (!lay(0, heights[k]))
            return;
        offset += heights[k++];
    }
    for (uint32_t i = 0; i < dataShown; ++i) {
        if (i)
            offset += m.rowSpacing;
        if (!lay(first + i, heights[k]))
            return;
        offset += heights[k++];
    }
    if (highlightRow >= 0 && (update.invalidLayers & (1u << LAYER_HIGHLIGHT))) {
        const float x = m_rowArray[(uint32_t)highlightRow]->cells[0]->pos.x;
        const float rect[4] = { x, highlightY, x + m_dims.x, highlightY + highlightH };
        FrameAddElementContent(frameId, PAINT_KIND_SELECTION, 0, rect, LAYER_HIGHLIGHT, nullptr);
    }
}

void CList::PageRows(const CtlListMetrics & m) {
    float sum = HasHeader() && Count() ? RowHeight(0, m) : 0;
    uint32_t count = 0;
    const uint32_t topRow = m_top + FirstDataRow();
    for (uint32_t r = Count(); r-- > FirstDataRow();) {
        const float add = RowHeight(r, m) + (r != topRow ? m.rowSpacing : 0);
        if (sum + add > m_dims.y + 0.00001f)
            break;
        sum += add;
        ++count;
    }
    if (count < 2)
        count = 1;
    if (count == m_pageRows)
        return;
    m_pageRows = count;
    FrameSendMessage(Bar(), CTL_SCROLL_MSG_SET_PAGE, Word(count), nullptr);
}

// The rows drawn last are tested; none while none is shown. Shown rows are
// always within the list, as the top is kept within it.
Field CList::HitTest(float x, float y) const {
    if (!m_visibleRows)
        return NO_FIELD;
    const uint32_t header = HasHeader() && Count() ? 1 : 0;
    const uint32_t first = m_top + FirstDataRow();
    const uint32_t dataShown = m_visibleRows - header;
    if (first + dataShown > Count()) {
        LogMsg(2, L"List rows out of bounds: top %u, %u shown of %u", m_top, m_visibleRows, Count());
        return NO_FIELD;
    }
    auto test = [&] (uint32_t row, Field * out) {
        const Row * r = m_rowArray[row];
        for (uint32_t c = 0; c < r->cells.Count(); ++c) {
            const Cell * cell = r->cells[c];
            if (x >= cell->pos.x && y >= cell->pos.y && x < cell->pos.x + m_widths[c] * m_dims.x && y < cell->pos.y + cell->hitHeight) {
                *out = { c, row };
                return true;
            }
        }
        return false;
    };
    Field hit = NO_FIELD;
    if (header && test(0, &hit))
        return hit;
    for (uint32_t i = 0; i < dataShown; ++i)
        if (test(first + i, &hit))
            return hit;
    return NO_FIELD;
}

void CList::Layout(const FrameMsgLayout & layout) {
    const CtlListMetrics m = Metrics();
    bool invalidated = false;
    if (layout.width != m_size.x || layout.height != m_size.y) {
        InvalidateAll();
        invalidated = true;
    }
    m_size = { layout.width, layout.height };
    const MathVec2 before = m_dims;
    m_dims.x = layout.width - (m.leftBorder + m.rightBorder + (float)m_widths.Count() * m.columnSpacing);
    m_dims.y = layout.height - (m.topBorder + m.bottomBorder);
    PageRows(m);
    const FrameId bar = Bar();
    const bool shown = (Style() & CTL_LIST_STYLE_SCROLL_ALWAYS) || CtlScrollIsNeeded(bar);
    FrameShow(bar, shown);
    if (shown) {
        MathVec2 size = {};
        FrameMeasure(&size, bar, m_size);
        m_scrollWidth = size.x + 0.25f * FrameGetTextHeight(m_frame);
        m_dims.x -= m_scrollWidth;
    } else {
        m_scrollWidth = 0;
    }
    if (m_dims.x != before.x || m_dims.y != before.y) {
        InvalidateAll();
        invalidated = true;
        PageRows(m);
    }
    SetTop(m_top);
    SendPos();
    if (invalidated)
        FrameInvalidate(m_frame);
}

void CList::Measure(const FrameMsgMeasure & measure) {
    const CtlListMetrics m = Metrics();
    const float columns = (float)m_widths.Count();
    const float width = measure.width - (m.rightBorder + m.leftBorder) - m.columnSpacing * (columns - 1);
    const float height = measure.height - (m.topBorder + m.bottomBorder);
    const uint32_t topRow = m_top + FirstDataRow();
    float widest = 0, total = 0;
    for (uint32_t r = 0; r < Count(); ++r) {
        float rowWidth = 0, rowHeight = 0;
        for (uint32_t c = 0; c < m_widths.Count(); ++c) {
            const MathVec2 size = MeasureCell({ c, r }, { m_widths[c] * width, height });
            if (!IsRow(r))
                return;
            rowWidth += size.x;
            rowHeight = MathMax(rowHeight, size.y);
        }
        const float add = rowHeight + (r != topRow ? m.rowSpacing : 0);
        if (total + add > height + 0.00001f)
            break;
        total += add;
        widest = MathMax(widest, rowWidth);
    }
    *measure.size = { widest + m.columnSpacing * (columns - 1) + m.leftBorder + m.rightBorder, total + m.topBorder + m.bottomBorder };
}

void CList::Refresh(const CtlListField & field) {
    if (m_widths.Count() > 1 && field.column == NONE) {
        if (field.row == NONE)
            InvalidateAll();
        else
            InvalidateRow(field.row);
    } else {
        const uint32_t colIndex = m_widths.Count() == 1 ? 0 : field.column;
        ASSERT(colIndex < m_widths.Count());
        for (uint32_t r = 0; r < Count(); ++r)
            if (field.row == NONE || field.row == r)
                At({ colIndex, r })->Invalidate();
    }
    FrameInvalidate(m_frame);
}

} // namespace

int32_t CtlListProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlDefProc;
            break;
        case FRAME_MSG_UPDATE_CONTENT:
            Get(hdr)->Paint(*static_cast<const FrameMsgUpdateContent *>(msg));
            if (!FrameIsValid(frameId))
                return 0;
            break;
        case FRAME_MSG_CREATE: {
            ASSERT(hdr.param && !*hdr.param);
            CList * list = FrameTestStyles(frameId, CTL_LIST_STYLE_OWNER_DRAW) ? static_cast<CList *>(CtlNewRecord<COwnerList>()) : CtlNewRecord<CList>();
            list->m_frame = frameId;
            *hdr.param = list;
            list->Create(*static_cast<const CtlListCreate * const *>(msg));
            break;
        }
        case FRAME_MSG_CREATED: {
            const CtlListMetrics m = Get(hdr)->Metrics();
            if (m.scrollProc)
                FrameAddClass(Get(hdr)->Bar(), m.scrollProc, 0);
            break;
        }
        case FRAME_MSG_DESTROY: {
            ASSERT(hdr.param);
            CList * list = static_cast<CList *>(*hdr.param);
            if (!list)
                break;
            HandleCloseSafe(list->m_imageList);
            list->m_imageList = nullptr;
            while (list->Count()) {
                const uint32_t index = list->Count() - 1;
                FrameNotifyParent(frameId, CTL_LIST_NOTIFY_DELETE_ROW, index, nullptr);
                list->FreeRow(list->m_rowArray[index]);
                list->m_rowArray.ArrayRemoveAt(index);
            }
            list->~CList();
            FREE(list);
            *hdr.param = nullptr;
            break;
        }
        case FRAME_MSG_KEY_DOWN:
            if (!Get(hdr)->OnKey(static_cast<const FrameMsgKey *>(msg)->code))
                return 0;
            break;
        case FRAME_MSG_MOUSE_DOWN:
            if (!Get(hdr)->OnMouseDown(*static_cast<const FrameMsgMouse *>(msg)))
                return 0;
            break;
        case FRAME_MSG_MOUSE_OVER:
            if (!msg && !Get(hdr)->SetHover(NO_FIELD, 0, 0))
                return 0;
            break;
        case FRAME_MSG_MOUSE_OP_END:
        case FRAME_MSG_DRAG_MOVE:
        case FRAME_MSG_DRAG_DROP:
        case FRAME_MSG_DRAG_OVER: {
            const uint32_t notifyId = hdr.msgId == FRAME_MSG_MOUSE_OP_END ? CTL_LIST_NOTIFY_DRAG_END
                : hdr.msgId == FRAME_MSG_DRAG_MOVE                        ? CTL_LIST_NOTIFY_DRAG_MOVE
                : hdr.msgId == FRAME_MSG_DRAG_DROP                        ? CTL_LIST_NOTIFY_DROP
                                                                          : CTL_LIST_NOTIFY_DRAG_OVER;
            if (msg && !Get(hdr)->OnMouseOp(notifyId, *static_cast<const FrameMsgDrag *>(msg)))
                return 0;
            break;
        }
        case FRAME_MSG_MOUSE_MOVE: {
            const FrameMsgMouse & mouse = *static_cast<const FrameMsgMouse *>(msg);
            CList * list = Get(hdr);
            if (!mouse.buttonState && !list->SetHover(list->HitTest(mouse.x, mouse.y), mouse.x, mouse.y))
                return 0;
            break;
        }
        case FRAME_MSG_MOUSE_UP:
            Get(hdr)->OnMouseUp(*static_cast<const FrameMsgMouse *>(msg));
            if (!FrameIsValid(frameId))
                return 0;
            break;
        case FRAME_MSG_WHEEL:
            Get(hdr)->OnWheel(*static_cast<const FrameMsgMouse *>(msg));
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify & note = *static_cast<const FrameNotify *>(msg);
            if (note.childId == CHILD_SCROLL)
                Get(hdr)->OnScroll(note);
            break;
        }
        case FRAME_MSG_LAYOUT:
            Get(hdr)->Layout(*static_cast<const FrameMsgLayout *>(msg));
            break;
        case FRAME_MSG_MEASURE:
            Get(hdr)->Measure(*static_cast<const FrameMsgMeasure *>(msg));
            if (!FrameIsValid(frameId))
                return 0;
            break;
        case FRAME_MSG_TEXT_STYLE:
            Get(hdr)->InvalidateAll();
            Get(hdr)->Redraw();
            FrameUpdateLayout(frameId);
            break;
        case FRAME_MSG_DECODED_TEXT: {
            const FrameMsgDecodedText & decoded = *static_cast<const FrameMsgDecodedText *>(msg);
            Get(hdr)->Decoded(decoded.code, decoded.text);
            break;
        }
        case FRAME_MSG_LANGUAGE:
            Get(hdr)->Language();
            break;
        case CTL_LIST_MSG_INSERT_ROW:
            Get(hdr)->Insert(static_cast<CtlListItem *>(msg));
            break;
        case CTL_LIST_MSG_CLEAR:
            Get(hdr)->Clear();
            if (!FrameIsValid(frameId))
                return 0;
            break;
        case CTL_LIST_MSG_DELETE_ROW:
            if (!Get(hdr)->DeleteRow((uint32_t) reinterpret_cast<uintptr_t>(msg)))
                return 0;
            break;
        case CTL_LIST_MSG_REFRESH: {
            const CtlListField all = { NONE, NONE };
            Get(hdr)->Refresh(msg ? *static_cast<const CtlListField *>(msg) : all);
            break;
        }
        case CTL_LIST_MSG_FIND:
            ASSERT(msg);
            Get(hdr)->Find(*static_cast<CtlListItem *>(msg));
            break;
        case CTL_LIST_MSG_HIT_TEST: {
            ASSERT(msg);
            CtlListHitTest & test = *static_cast<CtlListHitTest *>(msg);
            const Field hit = Get(hdr)->HitTest(test.x, test.y);
            test.row = hit.row;
            test.column = hit.column;
            break;
        }
        case CTL_LIST_MSG_GET_ITEM:
            ASSERT(msg);
            Get(hdr)->GetItem(*static_cast<CtlListItem *>(msg));
            break;
        case CTL_LIST_MSG_GET_COUNT:
            ASSERT(result);
            *static_cast<uint32_t *>(result) = Get(hdr)->Count();
            return 0;
        case CTL_LIST_MSG_GET_METRICS:
            return 0;
        case CTL_LIST_MSG_GET_TOP:
            ASSERT(result);
            *static_cast<uint32_t *>(result) = Get(hdr)->m_top;
            return 0;
        case CTL_LIST_MSG_GET_SELECTION:
            ASSERT(result);
            *static_cast<uint32_t *>(result) = Get(hdr)->m_selection;
            return 0;
        case CTL_LIST_MSG_CLICK:
        case CTL_LIST_MSG_RCLICK:
            ASSERT(msg);
            if (!Get(hdr)->Click(hdr.msgId == CTL_LIST_MSG_CLICK ? CTL_LIST_NOTIFY_CLICK : CTL_LIST_NOTIFY_RCLICK, *static_cast<const CtlListClick *>(msg)))
                return 0;
            break;
        case CTL_LIST_MSG_MOVE_ROW:
            ASSERT(msg);
            Get(hdr)->Move(*static_cast<const CtlListMove *>(msg));
            break;
        case CTL_LIST_MSG_SET_IMAGE_LIST: {
            CList * list = Get(hdr);
            HandleCloseSafe(list->m_imageList);
            list->m_imageList = msg ? HandleDuplicateAs(static_cast<HFrameImageList>(msg)) : nullptr;
            list->InvalidateAll();
            list->Redraw();
            break;
        }
        case CTL_LIST_MSG_SET_ITEM:
            ASSERT(msg);
            Get(hdr)->SetItem(*static_cast<const CtlListItem *>(msg));
            break;
        case CTL_LIST_MSG_SCROLL_TO: {
            const uint32_t row = (uint32_t) reinterpret_cast<uintptr_t>(msg);
            ASSERT(row < Get(hdr)->Count());
            Get(hdr)->SetTop(row);
            break;
        }
        case CTL_LIST_MSG_SET_SCROLL_CLASS: {
            const FrameId scroll = Get(hdr)->Bar();
            ASSERT(scroll);
            FrameAddClass(scroll, reinterpret_cast<FrameProc>(msg), 0);
            break;
        }
        case CTL_LIST_MSG_SET_SELECTION: {
            const uint32_t index = (uint32_t) reinterpret_cast<uintptr_t>(msg);
            CList * list = Get(hdr);
            ASSERT(index == (unsigned)-1 || index < list->m_rowArray.Count());
            if (index != list->m_selection)
                list->SetSelection(index, false);
            break;
        }
        case CTL_LIST_MSG_DRAW_TEXT:
        case CTL_LIST_MSG_DRAW_TEXT_DISABLED:
        case CTL_LIST_MSG_DRAW_TEXT_SELECTED:
            ASSERT(msg);
            FrameAddTextContentRec(frameId, *static_cast<const FrameTextMsg *>(msg));
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
