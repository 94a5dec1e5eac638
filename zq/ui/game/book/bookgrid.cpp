// The grid book, a dialog of the book's pages as icons in three columns
// that takes page items dropped on it and gives removable pages up by
// dragging; and the single-page book, page 1's text under a close button.
#include "zq/ui/game/book/booklocal.h"

#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grtex2d.h"
#include "engine/text/text.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uitip.h"
#include "zq/ui/game/gmhud.h"
#include "zq/ui/game/gmtipitem.h"
#include "zq/ui/game/inventory/inv.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace {

// The dialog keeps no copy of page data. An open, refresh or inventory message on it becomes a
// rebuild message to the grid, which empties its list and adds one slot per page. Each slot stores
// just its page number and reads the page's state from the book module when it is set, pressed or
// dragged. Drags run both ways: the dialog answers items held over it and reports a drop to its
// parent, while a slot turns a press into a drag of its page. The single-page book passes the same
// messages on as a request to show page 1.
constexpr uint32_t GRID_ART = 332773;
constexpr uint32_t SLOT_ART = 332775;
constexpr unsigned ART_SINGLE_PAGE = 7;
constexpr unsigned COLUMNS = 3;
// This message and SLOT_MSG_SET share one number, which works because the first goes to a grid
// frame and the second to a slot frame. A class that handled both would need distinct values.
constexpr uint32_t GRID_MSG_REBUILD = FRAME_MSG_EX;
constexpr uint32_t SLOT_MSG_SET = FRAME_MSG_EX;

// Without an open book the count is 0, so the loop in CBkGrid::Rebuild never runs and the grid
// stays empty.
unsigned PageCount () {
    const BookContext * c = BookContextGet();
    return c ? c->bookDef.pageCount : 0;
}

// The texture handle is given up once the material is built from it, and the material handle once
// the picture has been given it, so no handle outlives the call. If the texture can't be created,
// the picture keeps whatever image it had.
void SetArt (FrameId picture, uint32_t fileId, const MathVec2 & size, const MathVec2 & dims) {
    HGrTexture texture = GrTextureCreateFromFile(UiArtPath(fileId).chars, 0x30);
    if (!texture)
        return;
    const uint32_t op = 7, flags = 18;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, 0x3e0, 0);
    HandleClose(texture);
    CtlImgSetImage(picture, material, size, dims, { 0, 0 });
    HandleCloseSafe(material);
}

class CBkGridBook : public UiCtlInstance {
public:
    FrameId Grid () const { return FrameGetChild(m_frameId, BOOK_GRID_CHILD_GRID); }
    void OnCreate (void *) override {
        BookArtCreate(2);
        const FrameId picture = FrameCreate(m_frameId, 0x300, BOOK_GRID_CHILD_PICTURE, CtlImgProc, nullptr, nullptr);
        SetArt(picture, GRID_ART, { 256, 256 }, { 1, 0.5f });
        FrameCreate(m_frameId, 0x300, BOOK_GRID_CHILD_GRID, BkGridProc, nullptr, nullptr);
        FrameAddClass(m_frameId, UiCtlDlgProc, 65);
        // Asks for drops on the dialog itself; Other then answers them for the whole window,
        // whichever slot lies under the pointer.
        FrameSetMouseFlags(m_frameId, FRAME_MOUSE_DROP, 0);
    }
    // The dialog refuses to close by itself and asks its parent instead, so the parent decides
    // when the book goes away. The notification is sent even when there is no veto to fill in.
    void OnCloseQuery (uint32_t * veto) override {
        if (veto)
            *veto = 1;
        FrameNotifyParent(m_frameId, BOOK_NOTIFY_CLOSE, 0, nullptr);
    }
    void OnLayout (const FrameMsgLayout & layout) override {
        BkPlace(FrameGetChild(m_frameId, BOOK_GRID_CHILD_PICTURE), 0, 0, layout.width, layout.height);
        const MathVec2 g = BkMeasure(Grid(), layout.width, layout.height);
        // Centres the grid at its measured size. Nine slots of 64 by 64 make 192 by 192, so in a
        // client of 256 by 256 the grid starts at 32, 32.
        BkPlace(Grid(), (layout.width - g.x) / 2, (layout.height - g.y) / 2, g.x, g.y);
    }
    void OnMeasure (const FrameMsgMeasure & m) override {
        if (m.size)
            *m.size = { 256, 256 };
    }
    void Rebuild () {
        FrameEnable(Grid(), 1);
        FrameSendMessage(Grid(), GRID_MSG_REBUILD, nullptr, nullptr);
    }
    // Runs before the normal dispatch. Returning true ends the handling with answer 0, so
    // drag-over and drop messages go no further even when they are refused.
    bool Other (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        if (hdr.msgId != FRAME_MSG_DRAG_OVER && hdr.msgId != FRAME_MSG_DRAG_DROP)
            return false;
        const auto * d = static_cast<const FrameMsgDrag *>(msg);
        // A drag of another kind is refused by writing 0 into the answer, which exists only while
        // hovering and may be null.
        if (!d || d->code != MOUSE_OP_DRAG_ITEM) {
            if (d && d->accept && hdr.msgId == FRAME_MSG_DRAG_OVER)
                *static_cast<uint32_t *>(d->accept) = 0;
            return true;
        }
        // Both the hover and the drop look the page up from the item, since nothing is remembered
        // between the two messages. Page 0 and negative results count as no match.
        const int32_t page = BookFindItemPage(BkWord(d->data));
        if (hdr.msgId == FRAME_MSG_DRAG_OVER) {
            BookPageInfo info{};
            // An item is welcome only while its page is still missing from the book; a failed
            // lookup of the page refuses it as well.
            const bool missing = page > 0 && BookGetPageInfo((unsigned)page, &info) && !info.present;
            if (d->accept)
                *static_cast<uint32_t *>(d->accept) = missing ? GM_DROP_ANSWER_MOVE : 0;
        } else if (page > 0) {
            FrameNotifyParent(m_frameId, BOOK_NOTIFY_ADD_PAGE, (uint32_t)page, nullptr);
        }
        return true;
    }
    // Called through BkInstanceProc while the class is queried, when no instance is needed. The
    // popup bit is added with OR so that style bits already set survive.
    static void ClassQuery (FrameClassQuery & q) {
        if (q.style)
            *q.style |= FRAME_STYLE_POPUP;
    }
    static bool Private (const FrameMsgHdr & hdr, void *, void *, int32_t *) {
        auto * b = static_cast<CBkGridBook *>(Ptr(hdr));
        switch (hdr.msgId) {
            case BOOK_CTL_MSG_OPEN:
                FrameSetTitle(hdr.frameId, BookGetName() ? BookGetName() : TextEncode(CONST_BOOK_TEXT_NONE));
                b->Rebuild();
                return true;
            case BOOK_CTL_MSG_REFRESH:
            case BOOK_CTL_MSG_INVENTORY:
                b->Rebuild();
                return true;
            default:
                return false;
        }
    }
};

// Fills rows from the top although y grows upward: y starts at the full height and drops by one
// cell before a row is placed, because BkPlace takes the bottom edge. With cells of 64 in a height
// of 192, item 0 lands at 0, 128 and item 4 at 64, 64.
void PlaceGrid (const TArray<FrameId> & items, const FrameMsgLayout & layout) {
    if (!items.Count())
        return;
    // The first item's size stands for all, so the items must measure alike. The check for an
    // empty list above has to come first.
    const MathVec2 cell = BkMeasure(items[0], layout.width, layout.height);
    float x = 0, y = layout.height;
    for (unsigned i = 0; i < items.Count(); ++i) {
        if (i % COLUMNS == 0) {
            x = 0;
            y -= cell.y;
        }
        BkPlace(items[i], x, y, cell.x, cell.y);
        x += cell.x;
    }
}

void MeasureGrid (const TArray<FrameId> & items, FrameMsgMeasure & measure) {
    if (!measure.size)
        return;
    if (!items.Count()) {
        *measure.size = { 0, 0 };
        return;
    }
    const MathVec2 cell = BkMeasure(items[0], measure.width, measure.height);
    // Rounds up to whole rows: 10 items give (10 + 2) / 3 = 4 rows. The width is three cells even
    // if the last or only row is partly filled.
    const unsigned rows = (items.Count() + COLUMNS - 1) / COLUMNS;
    *measure.size = { COLUMNS * cell.x, rows * cell.y };
}

class CBkGrid : public UiCtlInstance {
public:
    FrameId List () const { return FrameGetChild(m_frameId, BOOK_GRID_GRID_CHILD_LIST); }
    void OnCreate (void *) override {
        const FrameId list = FrameCreate(m_frameId, 0x300, BOOK_GRID_GRID_CHILD_LIST, CtlFrameListProc, nullptr, nullptr);
        // The casts hide the handler types from the compiler, so PlaceGrid and MeasureGrid must
        // keep the exact signatures the list calls them with.
        FrameSendMessage(list, CTL_FRAMELIST_MSG_SET_LAYOUT_HANDLER, reinterpret_cast<void *>(PlaceGrid), nullptr);
        FrameSendMessage(list, CTL_FRAMELIST_MSG_SET_MEASURE_HANDLER, reinterpret_cast<void *>(MeasureGrid), nullptr);
    }
    // Page 0 gets no slot: a count of 10 yields slots for pages 1 to 9. The page number is also
    // the list's item code, so the old items have to be cleared before the same codes are added
    // again.
    void Rebuild () {
        FrameSendMessage(List(), CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
        for (unsigned page = 1; page < PageCount(); ++page) {
            const FrameId slot = CtlFrameListAddItem(List(), 0x300, (int32_t)page, BkGridSlotProc, nullptr);
            FrameSendMessage(slot, SLOT_MSG_SET, BkParam(page), nullptr);
        }
        FrameInvalidateLayout(m_frameId);
    }
    void OnLayout (const FrameMsgLayout & layout) override { BkPlace(List(), 0, 0, layout.width, layout.height); }
    void OnMeasure (const FrameMsgMeasure & m) override {
        if (m.size)
            *m.size = BkMeasure(List(), m.width, m.height);
    }
    static bool Private (const FrameMsgHdr & hdr, void *, void *, int32_t *) {
        if (hdr.msgId != GRID_MSG_REBUILD)
            return false;
        static_cast<CBkGrid *>(Ptr(hdr))->Rebuild();
        return true;
    }
};

// The image of a page's slot: its page item's icon, dimmed while missing.
void SetSlotImage (FrameId image, const BookPageInfo & info) {
    // Also used for the picture under the pointer during a drag. A page without an item icon hides
    // the image, leaving just the slot's frame visible.
    if (!info.pageDef || info.pageDef->fileId == CONST_BOOK_NO_PAGE_ITEM) {
        FrameShow(image, 0);
        return;
    }
    FrameShow(image, 1);
    BkSetImage(image, !(info.pageDef->flags & CONST_BOOK_PAGE_FLAG_MODEL), info.pageDef->fileId, BOOK_IMAGE_LAYOUT_ICON, !info.present);
    FrameSetOpacity(image, info.present ? 1.0f : 0.5f);
}

class CBkGridSlot : public UiCtlInstance {
public:
    BkDragArm m_arm;
    // Stays -1 until SLOT_MSG_SET brings the page.
    int32_t m_page = -1;

    FrameId Image () const { return FrameGetChild(m_frameId, BOOK_SLOT_CHILD_IMAGE); }
    void OnCreate (void *) override {
        const FrameId frame = FrameCreate(m_frameId, 0x300, BOOK_SLOT_CHILD_FRAME, CtlImgProc, nullptr, nullptr);
        // The frame and the image both drop their mouse flags, so that presses and moves reach the
        // slot, whose handlers start the drag.
        FrameSetMouseFlags(frame, 0, 0xffffffffu);
        SetArt(frame, SLOT_ART, { 64, 64 }, { 1, 1 });
        const FrameId image = FrameCreate(m_frameId, 0x300, BOOK_SLOT_CHILD_IMAGE, BkImageProc, nullptr, nullptr);
        FrameSetLayer(image, 1);
        FrameSetMouseFlags(image, 0, 0xffffffffu);
    }
    // Starts from an empty record, so a failed lookup reads as a page that is not present and has
    // no item. Callers get the state of the moment, not the one seen by Set.
    BookPageInfo Info () const {
        BookPageInfo info{};
        BookGetPageInfo((unsigned)m_page, &info);
        return info;
    }
    void Set (int32_t page) {
        m_page = page;
        const BookPageInfo info = Info();
        SetSlotImage(Image(), info);
        // The tooltip text is the page's title if present, else the name of the missing item.
        // Without such text the item's own tooltip is used, and with no item either, the old
        // tooltip is cleared.
        const wchar_t * text = nullptr;
        if (info.present)
            text = info.texts.title;
        else if (info.item)
            ItemCliGetName(info.item, 0, &text);
        // The size is in bytes and includes the terminator: a title of 5 characters with 2-byte
        // wchar_t passes 12.
        if (text && *text)
            FrameSetTooltip(m_frameId, 0, UiTipProc, text, (unsigned)((std::wcslen(text) + 1) * sizeof(wchar_t)));
        else if (info.item) {
            GmTipItemCreate tip = { info.item, 0xff };
            FrameSetTooltip(m_frameId, 0, GmTipItemProc, &tip, sizeof(tip));
        } else
            FrameClearTooltip(m_frameId);
    }
    void OnLayout (const FrameMsgLayout & layout) override {
        BkPlace(FrameGetChild(m_frameId, BOOK_SLOT_CHILD_FRAME), 0, 0, layout.width, layout.height);
        BkPlace(Image(), 0, 0, layout.width, layout.height);
    }
    void OnMeasure (const FrameMsgMeasure & m) override {
        if (m.size)
            *m.size = { 64, 64 };
    }
    // Only arms the drag; a press on a missing or fixed page leaves it unarmed, so later moves do
    // nothing.
    void OnMouseDown (const FrameMsgMouse & m) override {
        const BookPageInfo info = Info();
        if (m.button != 0 || !info.present || !info.pageDef || !(info.pageDef->flags & CONST_BOOK_PAGE_FLAG_REMOVABLE))
            return;
        m_arm.Press(m);
    }
    void OnMouseMove (const FrameMsgMouse & m) override {
        // Moved disarms itself when it returns true, so one press starts at most one drag.
        if (!m_arm.Moved(m))
            return;
        const BookContext * c = BookContextGet();
        if (!c)
            return;
        // The hot spot 32, 32 is the middle of the 64 by 64 picture.
        const FrameId drag = FrameDragBegin(0, BkImageProc, nullptr, { 64, 64 }, { 32, 32 });
        SetSlotImage(drag, Info());
        // The dragged page index counts from 0, so page 3 travels as 2.
        const BookDragPage data = { c->itemId, (uint32_t)m_page - 1 };
        FrameMouseOpBegin(m_frameId, 0, 0, MOUSE_OP_DRAG_BOOK_PAGE, &data, sizeof(data));
    }
    // Ends a plain click, so a later move without a press can't start a drag.
    void OnMouseUp (const FrameMsgMouse &) override { m_arm.armed = false; }
    bool Other (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        const auto * d = static_cast<const FrameMsgDrag *>(msg);
        if (hdr.msgId == FRAME_MSG_MOUSE_OP_END) {
            FrameDragEnd();
            return true;
        }
        if (hdr.msgId == FRAME_MSG_DRAG_MOVE && d && d->code == MOUSE_OP_DRAG_BOOK_PAGE) {
            // In this message the accept field carries the answer itself as a value, whereas the
            // dialog's Other receives it as a pointer to write through.
            BkDragCursor(m_frameId, BkWord(d->accept) != 0);
            return true;
        }
        return false;
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        if (hdr.msgId != SLOT_MSG_SET)
            return false;
        static_cast<CBkGridSlot *>(Ptr(hdr))->Set((int32_t)BkWord(msg));
        return true;
    }
};

class CBkSinglePageBook : public UiCtlInstance {
public:
    void OnCreate (void *) override {
        BookArtCreate(3);
        FrameCreate(m_frameId, BOOK_BUTTON_STYLE_CLOSE, BOOK_SINGLE_CHILD_CLOSE, BkButtonProc, nullptr, nullptr);
        FrameSetLayer(FrameCreate(m_frameId, 0, BOOK_SINGLE_CHILD_PAGE, BkSinglePageProc, nullptr, nullptr), 1);
    }
    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId == BOOK_SINGLE_CHILD_CLOSE && n.notifyId == CTL_BTN_NOTIFY_CLICK)
            FrameNotifyParent(m_frameId, BOOK_NOTIFY_CLOSE, 0, nullptr);
    }
    void OnLayout (const FrameMsgLayout & layout) override {
        BkPlace(FrameGetChild(m_frameId, BOOK_SINGLE_CHILD_PAGE), 0, 0, layout.width, layout.height);
        BkPlace(FrameGetChild(m_frameId, BOOK_SINGLE_CHILD_CLOSE), 391, 450, 64, 36);
    }
    // The size agrees with the 400 by 500 part of the art that CBkSinglePage draws.
    void OnMeasure (const FrameMsgMeasure & m) override {
        if (m.size)
            *m.size = { 400, 500 };
    }
    static bool Private (const FrameMsgHdr & hdr, void *, void *, int32_t *) {
        // Inventory messages count as handled but change nothing, since this book shows no item
        // state.
        if (hdr.msgId != BOOK_CTL_MSG_OPEN && hdr.msgId != BOOK_CTL_MSG_REFRESH)
            return hdr.msgId == BOOK_CTL_MSG_INVENTORY;
        FrameSendMessage(FrameGetChild(hdr.frameId, BOOK_SINGLE_CHILD_PAGE), BOOK_PAGE_MSG_SHOW, BkParam(1), nullptr);
        return true;
    }
};

class CBkSinglePage : public UiCtlInstance {
public:
    int32_t m_page = -1;
    FrameId View () const { return FrameGetChild(m_frameId, BOOK_SINGLE_PAGE_CHILD_VIEW); }
    void OnCreate (void *) override {
        // The view creates its inner text frame from this definition; Show reaches that frame
        // through CtlViewGetPage.
        CtlViewFrameDef body = { 0, BkTextMl12Proc, nullptr };
        FrameCreate(m_frameId, 0x20100, BOOK_SINGLE_PAGE_CHILD_VIEW, BkViewProc, &body, nullptr);
    }
    void OnPaintLayers (const FrameMsgUpdateContent & update) override {
        if (update.invalidLayers & 1)
            BookArtDraw(m_frameId, ART_SINGLE_PAGE, update.rect, 400.0f / 512, 500.0f / 512, 0);
    }
    void OnLayout (const FrameMsgLayout & layout) override {
        // Keeps 30 free at each side and 80 above and below: 400 by 500 leaves a text area of 340
        // by 340. Smaller windows clamp to 0 instead of going negative.
        BkPlace(View(), 30, 80, std::max(0.0f, layout.width - 60), std::max(0.0f, layout.height - 160));
    }
    // Without body text the view is hidden and its former text is left in place unseen.
    void Show (int32_t page) {
        m_page = page;
        BookPageInfo info{};
        BookGetPageInfo((unsigned)page, &info);
        const bool body = info.texts.body && *info.texts.body;
        FrameShow(View(), body);
        if (body)
            BkSetText(CtlViewGetPage(View()), info.texts.body);
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        if (hdr.msgId != BOOK_PAGE_MSG_SHOW)
            return false;
        static_cast<CBkSinglePage *>(Ptr(hdr))->Show((int32_t)BkWord(msg));
        return true;
    }
};

} // namespace

// BkInstanceProc detects the Other and ClassQuery hooks by their signature at compile time. A hook
// whose parameters no longer fit is left out without an error.
int32_t BkGridBookProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return BkInstanceProc<CBkGridBook>(hdr, msg, result);
}
int32_t BkGridProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return BkInstanceProc<CBkGrid>(hdr, msg, result);
}
int32_t BkGridSlotProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return BkInstanceProc<CBkGridSlot>(hdr, msg, result);
}
int32_t BkSinglePageBookProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return BkInstanceProc<CBkSinglePageBook>(hdr, msg, result);
}
int32_t BkSinglePageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return BkInstanceProc<CBkSinglePage>(hdr, msg, result);
}
