// The cipher book: one page at a time, the table of contents or a page's
// text; a dropped page item becomes the current item, whose pages the
// contents list, and the book closes after a pick until the server's
// update agrees.
#include "zq/ui/game/book/booklocal.h"

#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/controls/itemctl.h"
#include "zq/ui/game/gmhud.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// Art numbers from the table in bookart.cpp. Both rows belong to book type 1, the type that
// OnCreate loads.
constexpr unsigned ART_SIDE = 1;
constexpr unsigned ART_CIPHER = 2;
constexpr uint32_t MODEL_FILE = 329762;
constexpr uint32_t MODEL_SEQUENCE = 0x30502bc2;
constexpr uint32_t TEXT_REMOVE = 69950;
// Differs from 0 on purpose: the contents list treats 0 as no filter and this value as nothing to
// list.
constexpr int32_t NO_ITEM = -1;
constexpr float W = BOOK_WIDTH;
constexpr float H = BOOK_CIPHER_HEIGHT;
// The same numbers recur for different senders: 9 is also the text page's remove notification, and
// 6 and 7 are also list entry picks. Receivers therefore check the child id before the
// notification id.
constexpr uint32_t NOTIFY_CURRENT = 9; // contents -> book: out item
constexpr uint32_t NOTIFY_DRAGGED_AWAY = 10;
constexpr uint32_t CIPHER_NOTIFY_CURRENT = 7; // cipher control -> contents
constexpr uint32_t CIPHER_NOTIFY_ACCEPTED = 6;
constexpr uint32_t TEXT_NOTIFY_REMOVE = 9;
constexpr uint32_t CIPHER_MSG_SET = FRAME_MSG_EX;

// False when the page lookup fails, so an unknown page does not count as one that can be added.
bool Missing (int32_t page) {
    BookPageInfo info{};
    return BookGetPageInfo((unsigned)page, &info) && !info.present;
}

// The book frame. It owns the current item and the expected page, shows one of two page hosts, and
// runs the close and reopen slide. The server's page mask decides which host is visible; a pick or
// removal only asks for a change and waits for that mask to follow.
class CBkCipherBook : public UiCtlInstance {
public:
    // 0 from a pick or removal until OnTick sees the mask agree and reopens the book; 1 otherwise.
    uint32_t m_open = 1;
    // Id of the inventory item last dropped on the book. Kept here, not in the contents page,
    // which asks for it by notification.
    int32_t m_current = NO_ITEM;
    // The page the book expects to show, with 0 for the contents. After a pick it runs ahead of
    // the mask, and OnTick waits for the two to match.
    int32_t m_shown = 0;
    // m_openness moves on a spring towards m_target, which is 0 for closed or 1 for open. Geometry
    // turns it into positions.
    float m_t = 1, m_openness = 1, m_target = 1, m_velocity = 0;

    FrameId Child (int32_t code) const { return FrameGetChild(m_frameId, code); }
    FrameId TocHost () const { return Child(BOOK_CIPHER_CHILD_TOC); }
    FrameId TextHost () const { return Child(BOOK_CIPHER_CHILD_TEXT); }
    // One bit per placed page, bit 0 for page 1. Without a book context it reads as 0, which leads
    // to the contents.
    static uint32_t Mask () {
        const BookContext * c = BookContextGet();
        return c ? c->bookDef.pageMask : 0;
    }

    void OnCreate (void *) override {
        // Has to come before the side strip is made, because BookArtGetMaterial finds only art
        // that is already loaded.
        BookArtCreate(1);
        const FrameId model = FrameCreate(m_frameId, 0x140, BOOK_CIPHER_CHILD_MODEL, Ctl3dModelProc, nullptr, nullptr);
        FrameSetLayer(model, 3);
        Ctl3dModelSetEye(model, { 0, 39.5f, 0 });
        Ctl3dModelLight light = { { 255, 255, 255 }, 0.1f, { 1, -1, -1 }, { 255, 255, 255 }, 0.75f };
        Ctl3dModelSetLight(model, light);
        Ctl3dModelSetModel(model, UiArtPath(MODEL_FILE).chars);
        const FrameId side = FrameCreate(m_frameId, 0, BOOK_CIPHER_CHILD_SIDE, CtlImgProc, nullptr, nullptr);
        FrameSetLayer(side, 1);
        if (HGrMaterial material = BookArtGetMaterial(ART_SIDE)) {
            // Shows 450 of the strip file's 512 rows at one unit per texel, over the full 128
            // width.
            CtlImgSetImage(side, material, { 128, 450 }, { 1, 450.0f / 512 }, { 0, 0 });
            HandleClose(material);
        }
        FrameSetLayer(FrameCreate(m_frameId, BOOK_BUTTON_STYLE_CLOSE, BOOK_CIPHER_CHILD_CLOSE, BkButtonProc, nullptr, nullptr), 2);
        // Both hosts start hidden and are filled with their page class at once; which one appears
        // is settled by ShowHosts when the book opens.
        for (int32_t code : { BOOK_CIPHER_CHILD_TOC, BOOK_CIPHER_CHILD_TEXT }) {
            const FrameId host = FrameCreate(m_frameId, FRAME_STYLE_HIDDEN, code, BkPageHostProc, nullptr, nullptr);
            BookHostPage set = { 0, code == BOOK_CIPHER_CHILD_TOC ? BkCipherTocPageProc : BkCipherPageProc, nullptr };
            FrameSendMessage(host, BOOK_HOST_MSG_SET, &set, nullptr);
        }
        FrameSubscribe(m_frameId, FRAME_MSG_TICK);
        FrameSubscribe(m_frameId, UI_MSG_ITEM_REMOVED_FROM_BAG);
        // Without this flag the frame would not be a drop target, and Other handles the page items
        // dragged over it.
        FrameSetMouseFlags(m_frameId, FRAME_MOUSE_DROP, 0);
        FrameFade(m_frameId, 0, 1, 0.5f, FRAME_FADE_FROM_SOURCE);
    }
    void SendRange () {
        // Pages 1 to 9 inclusive; 0 stands for the contents and is left out. Sending the range
        // again is also how the book makes the contents list refilter after the current item
        // changes.
        BookTocDef range = { 1, 9, BOOK_SIDE_RIGHT };
        FrameSendMessage(TocHost(), BOOK_PAGE_MSG_SHOW, &range, nullptr);
    }
    void ShowHosts () {
        FrameShow(TocHost(), Mask() == 0);
        FrameShow(TextHost(), Mask() != 0);
    }
    void Open () {
        // Takes the highest set bit: mask 0x5 has 29 leading zeros, so 31 - 29 + 1 = 3 and page 3
        // is shown.
        if (const uint32_t mask = Mask())
            m_shown = (int32_t)(31 - std::countl_zero(mask)) + 1;
        // Fills the page first and then makes its host visible.
        Refresh();
        ShowHosts();
    }
    // Sends the remembered page, not one worked out from the mask. If the mask is empty it falls
    // back to the contents and clears m_shown, so a closed book then agrees with the mask and can
    // reopen.
    void Refresh () {
        if (Mask()) {
            FrameSendMessage(TextHost(), BOOK_PAGE_MSG_SHOW, BkParam((uint32_t)m_shown), nullptr);
        } else {
            m_shown = 0;
            SendRange();
        }
    }
    // Starts the closing half of a change. The remove button and the contents are disabled so that
    // no second request goes out before the first is answered; OnTick enables them again.
    void CloseSlide () {
        Ctl3dModelPlay(Child(BOOK_CIPHER_CHILD_MODEL), 4, MODEL_SEQUENCE);
        m_target = 0;
        m_open = 0;
        FrameSendMessage(TextHost(), BOOK_CIPHER_TEXT_MSG_ENABLE, BkParam(0), nullptr);
        FrameEnable(TocHost(), 0);
    }
    void Pick (int32_t page) {
        CloseSlide();
        FrameNotifyParent(m_frameId, BOOK_NOTIFY_ADD_PAGE, (uint32_t)page, nullptr);
        m_shown = page;
        // The new page is sent while the book is closing, so it is ready by the time it slides
        // open. Page 0 means the contents.
        if (page)
            FrameSendMessage(TextHost(), BOOK_PAGE_MSG_SHOW, BkParam((uint32_t)page), nullptr);
        else
            SendRange();
    }
    void Remove () {
        CloseSlide();
        // The notification needs the page being removed, so it must go out before m_shown is
        // cleared below.
        FrameNotifyParent(m_frameId, BOOK_NOTIFY_REMOVE_PAGE, (uint32_t)m_shown, nullptr);
        m_current = NO_ITEM;
        m_shown = 0;
        SendRange();
    }
    void OnTick (const FrameMsgTick & tick) override {
        const float x = tick.raw;
        if (m_openness != m_target)
            BkSpring(&m_openness, &m_velocity, m_target, m_t, x);
        const uint32_t mask = Mask();
        // Compares only whether a page is expected with whether one is placed. After picking page
        // 3 with mask 0 the book stays closed; once the mask has a bit set, it may open.
        const bool agrees = (m_shown == 0 && mask == 0) || (m_shown != 0 && mask != 0);
        // All three must hold: a change is pending, the book is nearly shut, and the mask has
        // caught up. The hosts therefore swap while almost no page is visible.
        if (!m_open && m_openness < 0.1f && agrees) {
            m_target = 1;
            // Reopens from the threshold itself, whatever smaller value the spring had reached.
            m_openness = 0.1f;
            m_open = 1;
            ShowHosts();
            FrameSendMessage(TextHost(), BOOK_CIPHER_TEXT_MSG_ENABLE, BkParam(1), nullptr);
            FrameEnable(TocHost(), 1);
        }
        Geometry();
    }
    // Maps openness to two stages. Up to 0.75 the page host widens; from 0.75 to 1 the side strip
    // follows and pushes the page right. At 0.5, s is 0 and u about 0.667, giving a page half of W
    // wide; at 0.9, s is 0.6 and the page has its full 0.75 W.
    void Geometry () {
        const float o = m_openness;
        const float s = std::max(0.0f, (o - 0.75f) * 4);
        const FrameId side = Child(BOOK_CIPHER_CHILD_SIDE);
        // Below this the strip would be a sliver, so it is hidden; that is at openness under
        // 0.775.
        if (s >= 0.1f) {
            FrameShow(side, 1);
            FrameSetSize(side, { W * 0.25f * s, H - 40 });
            FrameSetScrollOffset(side, { -(1 - o) * W * 0.25f, 0 });
        } else {
            FrameShow(side, 0);
        }
        const float u = o <= 0.75f ? o * 1.3333334f : 1;
        // Only the visible host is placed. OnTick calls this after ShowHosts, so a newly shown
        // host gets its position in the same tick.
        const FrameId host = FrameIsShown(TocHost()) ? TocHost() : TextHost();
        const float x = W * 0.25f + W * 0.25f * s - 0.5f;
        BkPlace(host, x, 20, u * 0.75f * W, H - 40);
        // Shifts the content by exactly the width still missing, so the page appears to slide and
        // not to be squeezed: at u = 0.5 the host is 0.375 W wide and the offset is -0.375 W.
        FrameSetScrollOffset(host, { -0.75f * W * (1 - u), 0 });
        // Follows the moving right edge of the page, 139 units in from it.
        FrameSetPos(Child(BOOK_CIPHER_CHILD_CLOSE), { x + u * 0.75f * W - 139, 400 });
    }
    void OnLayout (const FrameMsgLayout & layout) override {
        BkPlace(Child(BOOK_CIPHER_CHILD_MODEL), 0, 0, layout.width / 2, layout.height);
        FrameSetPos(Child(BOOK_CIPHER_CHILD_SIDE), { W * 0.25f, 20 });
        BkPlace(Child(BOOK_CIPHER_CHILD_CLOSE), 0, 400, 64, 36);
        // Must stay last: it replaces the provisional x of the close button set above and places
        // the host and the strip for the current openness.
        Geometry();
    }
    void OnMeasure (const FrameMsgMeasure & m) override {
        if (m.size)
            *m.size = { W, H };
    }
    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId == BOOK_CIPHER_CHILD_CLOSE && n.notifyId == CTL_BTN_NOTIFY_CLICK) {
            FrameNotifyParent(m_frameId, BOOK_NOTIFY_CLOSE, 0, nullptr);
        } else if (n.childId == BOOK_CIPHER_CHILD_TOC) {
            // The asker passes a pointer in param and reads the answer when the notification
            // returns.
            if (n.notifyId == NOTIFY_CURRENT && n.param)
                *static_cast<int32_t *>(n.param) = m_current;
            else if (n.notifyId == NOTIFY_DRAGGED_AWAY)
                m_current = NO_ITEM;
            else if (n.notifyId == 6 || n.notifyId == 7)
                Pick((int32_t)n.value);
        } else if (n.childId == BOOK_CIPHER_CHILD_TEXT && n.notifyId == TEXT_NOTIFY_REMOVE) {
            Remove();
        }
    }
    // Handles item drags over the book. Drags of another kind are answered with 0, a refusal, and
    // still count as handled so they go no further.
    bool Other (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        if (hdr.msgId != FRAME_MSG_DRAG_OVER && hdr.msgId != FRAME_MSG_DRAG_DROP)
            return false;
        const auto * d = static_cast<const FrameMsgDrag *>(msg);
        if (!d || d->code != MOUSE_OP_DRAG_ITEM) {
            if (d && d->accept && hdr.msgId == FRAME_MSG_DRAG_OVER)
                *static_cast<uint32_t *>(d->accept) = 0;
            return true;
        }
        const int32_t item = (int32_t)BkWord(d->data);
        // An item that is already current gives -1, so it can be neither accepted nor dropped onto
        // the book again.
        const int32_t page = item != m_current ? BookFindItemPage((unsigned)item) : -1;
        if (hdr.msgId == FRAME_MSG_DRAG_OVER) {
            uint32_t answer = 0;
            // Accepts only while no page is placed and the item's page is known and still missing.
            if (Mask() == 0 && page > 0 && Missing(page))
                answer = GM_DROP_ANSWER_MOVE;
            if (d->accept)
                *static_cast<uint32_t *>(d->accept) = answer;
        } else if (page > 0) {
            // The drop sends nothing to the parent. It only changes what the contents list; the
            // request to add goes out when an entry is picked.
            m_current = item;
            SendRange();
        }
        return true;
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * b = static_cast<CBkCipherBook *>(Ptr(hdr));
        switch (hdr.msgId) {
            case BOOK_CTL_MSG_OPEN:
                b->Open();
                return true;
            case BOOK_CTL_MSG_REFRESH:
                b->Refresh();
                return true;
            case BOOK_CTL_MSG_INVENTORY:
                b->SendRange();
                return true;
            case UI_MSG_ITEM_REMOVED_FROM_BAG:
                if (const auto * change = static_cast<const UiMsgItemBagChange *>(msg))
                    if ((int32_t)change->itemId == b->m_current) {
                        b->m_current = NO_ITEM;
                        b->SendRange();
                    }
                return true;
            case FRAME_MSG_EX + 30:
                if (msg)
                    *static_cast<BookCipherState *>(msg) = { b->m_open, b->m_current, b->m_shown, b->m_openness, b->m_target };
                return true;
            default:
                return false;
        }
    }
};

// The contents page: name, cipher icon, description, hint and a list of pages. It stores no item
// of its own; it asks the book and relays the cipher's questions upward.
class CBkCipherToc : public UiCtlInstance {
public:
    FrameId Child (int32_t code) const { return FrameGetChild(m_frameId, code); }
    // The list is the page inside the scroll view, not a direct child of this frame.
    FrameId List () const { return CtlViewGetPage(Child(BOOK_CIPHER_TOC_CHILD_VIEW)); }

    void OnCreate (void *) override {
        BkCreateText(m_frameId, 0, BOOK_TOC_CHILD_NAME, BkText14Proc, TextEncode(BOOK_TEXT_TOC));
        FrameCreate(m_frameId, 0x1100, 1, UiCtlFrameBorderProc, nullptr, nullptr);
        BkCreateText(m_frameId, 0, BOOK_CIPHER_TOC_CHILD_HINT, BkTextMl12Proc, TextEncode(BOOK_TEXT_CIPHER_HINT));
        BkCreateText(m_frameId, 0, BOOK_CIPHER_TOC_CHILD_DESCRIPTION, BkTextMl12Proc, TextEncode(BOOK_TEXT_CIPHER_EMPTY));
        FrameCreate(m_frameId, 0x100, BOOK_CIPHER_TOC_CHILD_CIPHER, BkCipherProc, nullptr, nullptr);
        CtlViewFrameDef list = { 0, CtlFrameListProc, nullptr };
        const FrameId view = FrameCreate(m_frameId, 0x20100, BOOK_CIPHER_TOC_CHILD_VIEW, BkViewProc, &list, nullptr);
        FrameSetMouseFlags(view, 0, 0xffffffffu);
        FrameSetMouseFlags(List(), 0, 0xffffffffu);
    }
    // The book writes the answer through the pointer. If nobody answers, 0 remains, and Show takes
    // that as listing every page in range.
    int32_t Current () {
        int32_t item = 0;
        FrameNotifyParent(m_frameId, NOTIFY_CURRENT, 0, &item);
        return item;
    }
    // Rebuilds the list for an inclusive page range, keeping the pages whose page item is the
    // current one, then updates the cipher and the texts to match the last page listed.
    void Show (const BookTocDef & def) {
        const BookContext * c = BookContextGet();
        const int32_t count = c ? (int32_t)c->bookDef.pageCount : 0;
        FrameSendMessage(List(), CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
        const int32_t current = Current();
        // Starting at the first page gives the cipher and description a page even when nothing is
        // listed.
        int32_t last = def.min;
        if (def.min >= def.max)
            LogMsg(1, "Book: cipher contents range %d..%d is empty", def.min, def.max);
        // Limits the range to the pages the book has: 1 to 9 with a page count of 6 gives end 6,
        // so pages 1 to 5 are visited.
        const int32_t end = std::min(def.max + 1, count);
        for (int32_t page = def.min; page < end && def.min < def.max; ++page) {
            bool listed = current == 0;
            const BookPageInfo info = Info(page);
            if (!listed && current > 0 && info.pageDef && info.pageDef->fileId != CONST_BOOK_NO_PAGE_ITEM)
                for (unsigned item = ItemCliFindInventoryItem(info.pageDef->fileId, 0); item && !listed; item = ItemCliFindInventoryItem(info.pageDef->fileId, item))
                    listed = (int32_t)item == current;
            if (!listed)
                continue;
            // The page number doubles as the entry's child id, which is how BkForwardEntryNotify
            // can report the picked page.
            const FrameId entry = CtlFrameListAddItem(List(), 0, page, BkTocEntryProc, nullptr);
            FrameSendMessage(entry, BOOK_ENTRY_MSG_SET, BkParam((uint32_t)page), nullptr);
            last = page;
        }
        FrameSendMessage(Child(BOOK_CIPHER_TOC_CHILD_CIPHER), CIPHER_MSG_SET, BkParam((uint32_t)last), nullptr);
        const FrameId description = Child(BOOK_CIPHER_TOC_CHILD_DESCRIPTION);
        if (current == NO_ITEM) {
            BkSetText(description, TextEncode(BOOK_TEXT_CIPHER_EMPTY));
            FrameShow(Child(BOOK_CIPHER_TOC_CHILD_HINT), 0);
        } else {
            const BookPageInfo info = Info(last);
            // An empty description is turned into null, for which BkSetText puts in the empty-text
            // entry, so the previous page's text does not stay.
            BkSetText(description, info.texts.description && *info.texts.description ? info.texts.description : nullptr);
            FrameShow(Child(BOOK_CIPHER_TOC_CHILD_HINT), 1);
        }
        // Sent to itself because Private does not take it, so it reaches the page background class
        // underneath.
        FrameSendMessage(m_frameId, BOOK_PAGE_MSG_SIDE, BkParam(def.side), nullptr);
        BkSetText(Child(BOOK_TOC_CHILD_NAME), BookGetName());
        FrameInvalidateLayout(m_frameId);
    }
    // A failed lookup leaves the record zeroed, so callers test pageDef before reading through it.
    static BookPageInfo Info (int32_t page) {
        BookPageInfo info{};
        BookGetPageInfo((unsigned)page, &info);
        return info;
    }
    void OnLayout (const FrameMsgLayout & layout) override {
        float top = layout.height;
        // Places a frame directly below the previous one and lowers top by its height; y grows
        // upward, so a 30 high text under top 400 goes to y = 370. Hidden frames take no room.
        auto stack = [&] (FrameId f, float x0, float x1, bool centre) {
            if (!f || !FrameIsShown(f))
                return;
            const MathVec2 s = BkMeasure(f, x1 - x0, top);
            BkPlace(f, centre ? x0 + (x1 - x0 - s.x) / 2 : x0, top - s.y, centre ? s.x : x1 - x0, s.y);
            top -= s.y;
        };
        const FrameId name = Child(BOOK_TOC_CHILD_NAME);
        const float h = FrameGetTextHeight(name) / 2;
        stack(name, 0, layout.width, false);
        BkPlace(Child(1), 0, top - 4, layout.width, 4);
        top -= 4 + h;
        stack(Child(BOOK_CIPHER_TOC_CHILD_CIPHER), 0, layout.width, true);
        top -= h;
        stack(Child(BOOK_CIPHER_TOC_CHILD_DESCRIPTION), 20, layout.width - 10, false);
        top -= h;
        stack(Child(BOOK_CIPHER_TOC_CHILD_HINT), 20, layout.width - 10, true);
        top -= h;
        // The list gets what is left above a 32 unit bottom margin. The clamps stop a small page
        // from producing a negative size.
        BkPlace(Child(BOOK_CIPHER_TOC_CHILD_VIEW), 20, 32, std::max(0.0f, layout.width - 30), std::max(0.0f, top - 32));
    }
    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId == BOOK_CIPHER_TOC_CHILD_CIPHER) {
            if (n.notifyId == CIPHER_NOTIFY_CURRENT && n.param)
                *static_cast<int32_t *>(n.param) = Current();
            else if (n.notifyId == CIPHER_NOTIFY_ACCEPTED)
                FrameNotifyParent(m_frameId, NOTIFY_DRAGGED_AWAY, 0, nullptr);
            // Stops here so that the cipher's 6 and 7 are not handled as page picks.
            return;
        }
        BkForwardEntryNotify(m_frameId, BOOK_CIPHER_TOC_CHILD_VIEW, n);
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        if (hdr.msgId != BOOK_PAGE_MSG_SHOW)
            return false;
        if (msg)
            static_cast<CBkCipherToc *>(Ptr(hdr))->Show(*static_cast<const BookTocDef *>(msg));
        return true;
    }
};

// The page item icon. It shows which item is wanted or placed, and lets the current item be
// dragged back out.
class CBkCipher : public UiCtlInstance {
public:
    BkDragArm m_arm;
    uint32_t m_lastAnswer = 0;

    void OnCreate (void *) override {
        const FrameId image = FrameCreate(m_frameId, 0x100, 0, BkImageProc, nullptr, nullptr);
        FrameSetMouseFlags(image, 0, 0xffffffffu);
    }
    int32_t Current () {
        int32_t item = 0;
        FrameNotifyParent(m_frameId, CIPHER_NOTIFY_CURRENT, 0, &item);
        return item;
    }
    void Set (int32_t page) {
        BookPageInfo info{};
        BookGetPageInfo((unsigned)page, &info);
        // A page without an item hides the icon, since there is no file to load.
        if (!info.pageDef || !info.pageDef->fileId || info.pageDef->fileId == CONST_BOOK_NO_PAGE_ITEM) {
            LogMsg(1, "Book: cipher page %d has no page item, no icon", page);
            FrameShow(FrameGetChild(m_frameId, 0), 0);
            return;
        }
        FrameShow(FrameGetChild(m_frameId, 0), 1);
        // Dimmed only while the page is missing and no item lies in the book; dropping an item
        // brightens the icon although the page has not been added yet.
        const bool darkened = !info.present && Current() == NO_ITEM;
        // The model flag picks the loader: pages without it read an image file by id, pages with
        // it go through the composite loader.
        BkSetImage(FrameGetChild(m_frameId, 0), !(info.pageDef->flags & CONST_BOOK_PAGE_FLAG_MODEL), info.pageDef->fileId, BOOK_IMAGE_LAYOUT_ICON, darkened);
        FrameSetOpacity(m_frameId, darkened ? 0.5f : 1.0f);
    }
    void OnPaintLayers (const FrameMsgUpdateContent & update) override {
        if ((update.invalidLayers & 1) && BookArtIsLoaded(ART_CIPHER))
            BookArtDraw(m_frameId, ART_CIPHER, update.rect, 1, 1, 0);
    }
    void OnMouseDown (const FrameMsgMouse & m) override {
        if (m.button == 0 && Current() != NO_ITEM)
            m_arm.Press(m);
    }
    void OnMouseMove (const FrameMsgMouse & m) override {
        if (!m_arm.Moved(m))
            return;
        // Asked again at drag time, because the item may have left the bag since the press.
        const int32_t item = Current();
        if (item == NO_ITEM)
            return;
        GmCtlItemImageCreate create = { 10, 0, (uint32_t)item, 0 };
        // The offset is half of 39 by 48, so the pointer holds the image by its centre.
        FrameDragBegin(0, GmCtlItemImageProc, &create, { 39, 48 }, { 19.5f, 24 });
        FrameMouseOpBegin(m_frameId, 0, 0, MOUSE_OP_DRAG_ITEM, BkParam((uint32_t)item), 0);
    }
    void OnMouseUp (const FrameMsgMouse &) override { m_arm.armed = false; }
    // A 52 by 64 icon centred in the 64 wide frame leaves 6 units on each side.
    void OnLayout (const FrameMsgLayout & layout) override { BkPlace(FrameGetChild(m_frameId, 0), (layout.width - 52) / 2, 0, 52, 64); }
    void OnMeasure (const FrameMsgMeasure & m) override {
        if (m.size)
            *m.size = { 64, 64 };
    }
    bool Other (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        const auto * d = static_cast<const FrameMsgDrag *>(msg);
        if (hdr.msgId == FRAME_MSG_DRAG_MOVE && d && d->code == MOUSE_OP_DRAG_ITEM) {
            // Here accept carries the target's answer as a value, unlike in DRAG_OVER, where it
            // points to the place to write the answer.
            m_lastAnswer = BkWord(d->accept);
            BkDragCursor(m_frameId, m_lastAnswer != 0);
            return true;
        }
        if (hdr.msgId == FRAME_MSG_MOUSE_OP_END) {
            // A nonzero answer means some target took the item, so the contents page tells the
            // book to forget it. The drag image and cursor are cleared whatever the outcome.
            if (d && BkWord(d->accept))
                FrameNotifyParent(m_frameId, CIPHER_NOTIFY_ACCEPTED, 0, nullptr);
            FrameDragEnd();
            FrameClearCursor(m_frameId);
            return true;
        }
        return false;
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        if (hdr.msgId != CIPHER_MSG_SET)
            return false;
        static_cast<CBkCipher *>(Ptr(hdr))->Set((int32_t)BkWord(msg));
        return true;
    }
};

// The text page of a placed page: title, rule, scrolling body and a remove button, whose click
// travels up to the book's Remove.
class CBkCipherPage : public UiCtlInstance {
public:
    FrameId Child (int32_t code) const { return FrameGetChild(m_frameId, code); }
    void OnCreate (void *) override {
        FrameCreate(m_frameId, 0x20100, BOOK_CIPHER_TEXT_CHILD_REMOVE, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_REMOVE)), nullptr);
        FrameCreate(m_frameId, 0x1100, 1, UiCtlFrameBorderProc, nullptr, nullptr);
        CtlViewFrameDef body = { 0, BkTextMl12Proc, nullptr };
        FrameCreate(m_frameId, 0x20100, 2, BkViewProc, &body, nullptr);
        BkCreateText(m_frameId, 0, 4, BkText13Proc, nullptr);
        FrameSendMessage(m_frameId, BOOK_PAGE_MSG_SIDE, BkParam(BOOK_SIDE_RIGHT), nullptr);
    }
    void Show (int32_t page) {
        BookPageInfo info{};
        BookGetPageInfo((unsigned)page, &info);
        const bool body = info.texts.body && *info.texts.body;
        // A missing body or title hides its frame. The hidden frame may keep old text, but Show
        // sets it again before it is next shown.
        FrameShow(Child(2), body);
        if (body)
            BkSetText(CtlViewGetPage(Child(2)), info.texts.body);
        const wchar_t * title = BookGetPageTitle(info);
        FrameShow(Child(4), title && *title);
        if (title && *title)
            BkSetText(Child(4), title);
        FrameInvalidateLayout(m_frameId);
    }
    void OnLayout (const FrameMsgLayout & layout) override {
        float top = layout.height;
        const FrameId title = Child(4);
        if (FrameIsShown(title)) {
            const MathVec2 s = BkMeasure(title, layout.width, top);
            BkPlace(title, 0, top - s.y, layout.width, s.y);
            top -= s.y;
        }
        BkPlace(Child(1), 0, top - 4, layout.width, 4);
        // The gap of one title line is kept even when the title is hidden. With height 400, a 20
        // high title and text height 20, the rule sits at 376 and top becomes 356; a 24 high
        // button then leaves the body 332.
        top -= 4 + FrameGetTextHeight(title);
        const MathVec2 b = BkMeasure(Child(BOOK_CIPHER_TEXT_CHILD_REMOVE), layout.width, layout.height);
        BkPlace(Child(BOOK_CIPHER_TEXT_CHILD_REMOVE), (layout.width - b.x) / 2, 0, b.x, b.y);
        BkPlace(Child(2), 0, b.y, layout.width, std::max(0.0f, top - b.y));
    }
    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId == BOOK_CIPHER_TEXT_CHILD_REMOVE && n.notifyId == CTL_BTN_NOTIFY_CLICK)
            FrameNotifyParent(m_frameId, TEXT_NOTIFY_REMOVE, 0, nullptr);
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * p = static_cast<CBkCipherPage *>(Ptr(hdr));
        if (hdr.msgId == BOOK_PAGE_MSG_SHOW) {
            p->Show((int32_t)BkWord(msg));
            return true;
        }
        if (hdr.msgId == BOOK_CIPHER_TEXT_MSG_ENABLE) {
            // Switches the remove button alone, so the body stays enabled while the book waits for
            // its update.
            FrameEnable(p->Child(BOOK_CIPHER_TEXT_CHILD_REMOVE), BkWord(msg) != 0);
            return true;
        }
        return false;
    }
};

} // namespace

bool BkCipherBookGetState (FrameId book, BookCipherState * state) {
    // Checking the class matters because the message id is a plain number that another frame class
    // could use for something else. On false, state is left untouched.
    if (!FrameIsValid(book) || !FrameHasClass(book, BkCipherBookProc))
        return false;
    FrameSendMessage(book, FRAME_MSG_EX + 30, state, nullptr);
    return true;
}

int32_t BkCipherBookProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return BkInstanceProc<CBkCipherBook>(hdr, msg, result);
}
int32_t BkCipherTocPageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return BkInstanceProc<CBkCipherToc>(hdr, msg, result, BkPageBackgroundProc);
}
int32_t BkCipherProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return BkInstanceProc<CBkCipher>(hdr, msg, result);
}
int32_t BkCipherPageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return BkInstanceProc<CBkCipherPage>(hdr, msg, result, BkPageBackgroundProc);
}
