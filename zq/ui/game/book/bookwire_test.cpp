// The book window against the loopback game server: the controls'
// notifications become the item client's book requests, and the server's
// close message closes the window.
#include "zq/ui/game/book/book.h"
#include "zq/ui/game/guild/guildtest.h"

#include "zq/item/cli/itemcli.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// Feeds a real book window from both sides: notifications go in at its child control and the
// requests that reach the loopback server are compared word by word, then a server message is sent
// the other way. OpenBook must run first, since it sets up the item client's inventory, book and
// page item before it creates the window. BookRequests flushes the client's connection before it
// looks at what the server holds.
constexpr int32_t BOOK_WINDOW = 48;
constexpr unsigned BOOK_ITEM = 120;
constexpr unsigned PAGE_ITEM = 520;

class BookWire : public guildtest::Guild {
protected:
    void TearDown () override {
        // The window goes first, so it is no longer there to react while the books, bags and item
        // data under it are removed.
        In([] {
            if (const FrameId w = FrameGetChild(UiGetRootFrame(), BOOK_WINDOW))
                FrameDestroy(w);
            ItemCliRemoveAllBooks();
            ItemCliRemoveAllBags();
            ItemCliRemoveAllData();
        });
        guildtest::Guild::TearDown();
    }
    static FrameId Window () { return FrameGetChild(UiGetRootFrame(), BOOK_WINDOW); }
    // Book 0 with page 1 in it and page 2's item carried.
    void OpenBook () {
        In([] {
            ItemCliSetInventory(900);
            ASSERT_TRUE(ItemCliSetBag(0, { 0x70, 0, 20 }));
            ASSERT_TRUE(ItemCliSetData(BOOK_ITEM, { 9000, 43, 0, 0, 0, 0 }));
            // Bit 0 of the mask is page 1, so page 2 is still missing from the book.
            ASSERT_TRUE(ItemCliSetBook(BOOK_ITEM, 0, 0x1));
            ASSERT_TRUE(ItemCliSetPlace(BOOK_ITEM, { 900, 0, 0, ITEM_EQUIP_SLOTS, 1 }));
            ASSERT_TRUE(ItemCliSetData(PAGE_ITEM, { 27, 1, 0, 0, 0, 0 }));
            ASSERT_TRUE(ItemCliSetPlace(PAGE_ITEM, { 900, 0, 4, ITEM_EQUIP_SLOTS, 1 }));
            const FrameId w = FrameCreate(UiGetRootFrame(), BOOK_WINDOW_STYLE, BOOK_WINDOW, BkMainProc, nullptr, L"Book");
            UiMsgBookOpen open = { BOOK_ITEM, 0 };
            FrameSendMessage(w, BOOK_MSG_OPEN, &open, nullptr);
            BookSetSoundHook([] (uint32_t) {});
        });
    }
    // The book requests the server received.
    std::vector<std::vector<uint32_t>> BookRequests (unsigned expect) {
        In([] {
            if (MsgConn * conn = GcGetGameConn())
                MsgConnFlush(conn);
        });
        std::vector<std::vector<uint32_t>> out;
        auto collect = [&] {
            // Pump may call this more than once, and each call scans from message 0, so the
            // earlier finds are dropped to avoid duplicates.
            out.clear();
            for (unsigned i = 0; i < GcSrvMessages(m_srv); ++i) {
                std::vector<uint32_t> r(8);
                const unsigned bytes = GcSrvGetMessage(m_srv, i, r.data(), (unsigned)(r.size() * 4));
                // The byte count is rounded up to whole words, so 9 bytes leave 3 words.
                r.resize((bytes + 3) / 4);
                if (!r.empty() && r[0] >= 0x6c && r[0] <= 0x6e)
                    out.push_back(r);
            }
            return expect && out.size() >= expect;
        };
        // A wait ends as soon as enough requests are there, so callers check the exact count
        // themselves. With 0 expected there is nothing to wait for, and the connection is given
        // time to settle instead.
        if (expect)
            EXPECT_TRUE(Pump(collect));
        else {
            Settle(20);
            collect();
        }
        return out;
    }
};

} // namespace

TEST_F(BookWire, NotificationsBecomeTheBookRequests) {
    OpenBook();
    In([] {
        const FrameId control = FrameGetChild(Window(), BOOK_CHILD_CONTROL);
        ASSERT_TRUE(control);
        // Refused: the contents and pages past the book; a page without its
        // item carried sends nothing.
        FrameNotifyParent(control, BOOK_NOTIFY_REMOVE_PAGE, PAGE_INDEX_TOC, nullptr);
        FrameNotifyParent(control, BOOK_NOTIFY_ADD_PAGE, 5, nullptr);
        FrameNotifyParent(control, BOOK_NOTIFY_ADD_PAGE, 3, nullptr);
        FrameNotifyParent(control, BOOK_NOTIFY_REQUEST, 0, nullptr);
        FrameNotifyParent(control, BOOK_NOTIFY_ADD_PAGE, 2, nullptr);
        FrameNotifyParent(control, BOOK_NOTIFY_REMOVE_PAGE, 1, nullptr);
    });
    // The refused notifications were sent before the accepted ones, so a request made from one of
    // them would spoil the count or the order here.
    const auto requests = BookRequests(3);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0], (std::vector<uint32_t>{ 0x6c, BOOK_ITEM }));
    // Page 2 travels as 1, because the window subtracts one from the page number.
    EXPECT_EQ(requests[1], (std::vector<uint32_t>{ 0x6d, BOOK_ITEM, PAGE_ITEM, 1 }));
    // Page 1 travels as 0, and the two -1 arguments of the window's call arrive as 0 and 0xff.
    EXPECT_EQ(requests[2], (std::vector<uint32_t>{ 0x6e, BOOK_ITEM, 0, 0, 0xff }));
}

TEST_F(BookWire, TheServersCloseMessageClosesTheWindow) {
    OpenBook();
    // Without this check the last expectation would also pass if the window had never opened.
    In([] { EXPECT_TRUE(Window()); });
    const std::array<uint32_t, 2> close = { 0x139, 0 };
    Send(close);
    Settle(5);
    In([] { EXPECT_FALSE(Window()); });
}
