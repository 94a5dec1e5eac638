// Books: the book table, the window's context and queries, opening and
// closing, turning pages, the contents and pages, the cipher, grid and
// single-page books and the book art.
#include "zq/ui/game/book/book.h"
#include "zq/ui/uitest.h"

#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "zq/item/cli/itemcli.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/game/gmhud.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

#include "base/rtl/err.h"
#include <cstdio>
// The constructor runs during static initialisation, so the report hook is in place before the
// first test. Flushing after each line gets the assert text out of the stdout buffer even when the
// process ends right after it.
struct AssertPrinter {
    AssertPrinter() {
        ErrSetAssertReportProc([] (const char * expr, const char * file, int line) { std::printf("ASSERT %s %s:%d\n", expr, file, line); std::fflush(stdout); });
    }
} s_assertPrinter;
// Google Test takes ownership of the environment and deletes it itself, so nothing here may free
// it. The variable exists to make the registration run before main.
testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new uitest::ChannelEnvironment);

// Child code of the book window under the root frame. WINDOW + 1 is taken too, by the bare sheet
// of the shadow test.
constexpr int32_t WINDOW = 47;
constexpr unsigned INVENTORY = 900;
constexpr uint8_t BOOK_ITEM_TYPE = 43;

// Outlives the single test, as the hook is a plain function without a fixture pointer. SetUp
// empties it, and tests that compare sounds empty it again after settling on their start page.
std::vector<uint32_t> s_sounds;
void RecordSound (uint32_t fileId) {
    s_sounds.push_back(fileId);
}

// Book items 100 + book id; page items from 500, in bag 0.
unsigned BookItem (uint32_t book) {
    // Keeps book items clear of the other ids: books 0 to 24 give 100 to 124, while the hand-made
    // items start at 150 and the page items at 500.
    return 100 + book;
}
// Bit n - 1 of the mask stands for page n, so 0x5 puts in pages 1 and 3. A failed ASSERT leaves
// just this helper; the calling test runs on.
void MakeBook (uint32_t book, uint32_t mask) {
    const unsigned item = BookItem(book);
    ASSERT_TRUE(ItemCliSetData(item, { 9000 + book, BOOK_ITEM_TYPE, 0, 0, 0, 0 }));
    ASSERT_TRUE(ItemCliSetBook(item, book, mask));
    ASSERT_TRUE(ItemCliSetPlace(item, { INVENTORY, 0, 0, ITEM_EQUIP_SLOTS, 1 }));
}
// The file id is what ties an item to its pages: 27977 is the file of pages 4 to 6 of book 12.
// Positions start at 2 in the tests because MakeBook puts the books at position 0.
void MakePageItem (unsigned item, uint32_t fileId, unsigned position) {
    ASSERT_TRUE(ItemCliSetData(item, { fileId, 1, 0, 0, 0, 0 }));
    ASSERT_TRUE(ItemCliSetPlace(item, { INVENTORY, 0, position, ITEM_EQUIP_SLOTS, 1 }));
}

// Built-in messages go straight to the frame, as the frame system sends them.
int32_t Send (FrameId frame, uint32_t msgId, void * msg, void * result = nullptr) {
    // The looked-up frame is used without a check, so the frame must exist. The book's own
    // messages go through FrameSendMessage instead.
    return IFrameLookup(frame)->msg.Send(msgId, msg, result);
}

// The button state defaults to held, which suits a mouse down; a mouse up passes 0 for it.
FrameMsgMouse Mouse (float x, float y, uint32_t buttons = 1) {
    return { 0, 0, x, y, 1, buttons, 0 };
}

class Books : public uitest::RootInterface {
protected:
    Books() { m_noFrameLimit = true; }
    void SetUp () override {
        uitest::RootInterface::SetUp();
        s_sounds.clear();
        In([] {
            BookSetSoundHook(RecordSound);
            ItemCliSetInventory(INVENTORY);
            ASSERT_TRUE(ItemCliSetBag(0, { 0x70, 0, 20 }));
        });
    }
    // The window goes first, while the sound hook and the item records it works with are still
    // there. The base class comes last because In and the root frame are needed until then.
    void TearDown () override {
        In([] {
            // Looked up rather than remembered, since several tests end with the window already
            // closed.
            if (const FrameId w = FrameGetChild(UiGetRootFrame(), WINDOW))
                FrameDestroy(w);
            BookSetSoundHook(nullptr);
            ItemCliRemoveAllBooks();
            ItemCliRemoveAllBookPageTexts();
            ItemCliRemoveAllBags();
            ItemCliRemoveAllData();
        });
        uitest::RootInterface::TearDown();
    }
    static FrameId Window () { return FrameGetChild(UiGetRootFrame(), WINDOW); }
    // Looked up afresh on every call: opening a book of another type replaces the control, and a
    // kept frame id would then be stale.
    static FrameId Control () { return FrameGetChild(Window(), BOOK_CHILD_CONTROL); }
    // Opens (or toggles) the book item in the window, made when missing.
    static void Open (unsigned item) {
        // An existing window is reused, and that is what makes a second Open of the same item a
        // toggle. A test that wants a fresh window for the same book must destroy the old one
        // first.
        FrameId w = Window();
        if (!w)
            w = FrameCreate(UiGetRootFrame(), BOOK_WINDOW_STYLE, WINDOW, BkMainProc, nullptr, L"Book");
        UiMsgBookOpen open = { item, 0 };
        FrameSendMessage(w, BOOK_MSG_OPEN, &open, nullptr);
    }
    // A function that returns a value can't use ASSERT, so a failed query is recorded and the
    // zeroed state goes back to the caller. The control must be the turning book's.
    static BookTurnState Turn () {
        BookTurnState s{};
        EXPECT_TRUE(BkBookGetTurnState(Control(), &s));
        return s;
    }
    // Passes of 20 ms until the book lies idle on its target spread.
    void Settle (unsigned maxMs = 5000) {
        for (unsigned ms = 0; ms < maxMs; ms += 20) {
            bool idle = false;
            In([&] {
                // All three parts are needed: the front page can equal the target while the sheet
                // still moves, the sheet can rest between two turns of a longer way, and a held
                // sheet can stand still.
                const BookTurnState s = Turn();
                idle = s.pageFront == s.pageTarget && s.position == s.target && s.dragState == BOOK_DRAG_IDLE;
            });
            if (idle)
                return;
            Pass(20);
        }
        // Read once more so the message shows where the book got stuck. The failure isn't fatal,
        // and the test goes on to its own checks.
        BookTurnState s{};
        In([&] { s = Turn(); });
        ADD_FAILURE() << "the book did not land within " << maxMs << " ms: front " << s.pageFront << " target " << s.pageTarget << " at " << s.position << " for " << s.target << " drag " << s.dragState;
    }
    // Both sheets are searched for the same host codes, so the shown host decides. The result is
    // the page inside the host, or 0 when neither sheet shows that code, as when a contents code
    // is asked for on a page spread.
    static FrameId SheetShowing (int32_t code) {
        // The front sheet's host of a child code.
        for (int32_t sheet : { BOOK_CHILD_SHEET0, BOOK_CHILD_SHEET1 })
            if (const FrameId host = FrameGetChild(FrameGetChild(Control(), sheet), code))
                if (FrameIsShown(host))
                    return FrameGetChild(host, 0);
        return 0;
    }
};

} // namespace

// Needs no fixture, as the table is constant data and no frame or item is involved.
TEST(BookTable, RowsHoldTheirTypesPagesAndFiles) {
    struct Case {
        unsigned book;
        uint32_t type, flags, description, cover;
        unsigned pages;
        uint32_t firstItem, firstFlags, firstPicture, lastPicture;
    };
    constexpr uint32_t N = CONST_BOOK_TEXT_NONE, X = CONST_BOOK_NO_PAGE_ITEM;
    // The last picture guards the end of the page range as well as its start: book 7 has 13 pages,
    // and its last picture lies 24 above the first, 2 a page on average.
    const Case cases[] = {
        { 0, 0, 0, N, 0, 4, 26, 7, 281705, 281696 },
        { 1, 3, 0, N, 0, 3, 1699, 5, 284836, 284839 },
        { 2, 2, 0, N, 0, 3, 2982, 0, 0, 0 },
        { 3, 1, 0, N, 0, 1, 477, 1, 281760, 281760 },
        { 4, 2, 0, N, 0, 7, 5585, 7, 281760, 152253 },
        { 6, 2, 0, N, 0, 6, 26478, 5, 175680, 175587 },
        { 7, 0, 0, N, 0, 13, X, 0, 332817, 332817 + 24 },
        { 9, 0, 0, N, 0, 18, X, 0, 332843, 332843 + 34 },
        { 12, 1, 0, N, 0, 9, 27976, 5, 153951, 153951 },
        { 15, 3, 0, N, 0, 1, X, 0, 0, 0 },
        { 20, 0, CONST_BOOK_FLAG_REQUEST, 77031, 339651, 6, X, 0, 337395, 337405 },
        { 24, 0, CONST_BOOK_FLAG_REQUEST, 82779, 346497, 5, X, 0, 346499, 346507 },
        { 31, 0, 0, N, 0, 13, X, 0, 347889, 347913 },
        { 32, 3, 0, N, 0, 1, X, 0, 0, 0 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.book);
        const BookDef * b = ConstItemGetBook(c.book);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->bookId, c.book);
        EXPECT_EQ(b->bookType, c.type);
        EXPECT_EQ(b->flags, c.flags);
        EXPECT_EQ(b->description, c.description);
        EXPECT_EQ(b->coverFileId, c.cover);
        // pageTerm is one past the last row. The check is fatal because the first and last rows
        // are read from this range next.
        ASSERT_EQ(b->pageTerm - b->pageStart, c.pages);
        const BookPageDef * first = ConstBookGetPage(b->pageStart);
        const BookPageDef * last = ConstBookGetPage(b->pageTerm - 1);
        EXPECT_EQ(first->fileId, c.firstItem);
        EXPECT_EQ(first->flags, c.firstFlags);
        EXPECT_EQ(first->pictureFileId, c.firstPicture);
        EXPECT_EQ(last->pictureFileId, c.lastPicture);
        // Page rows of the books share one table, but pageIndex starts again at 0 in every book
        // listed here. The window counts from 1 after the contents, so its page 4 is row pageStart
        // + 3.
        for (unsigned r = b->pageStart; r < b->pageTerm; ++r)
            EXPECT_EQ(ConstBookGetPage(r)->pageIndex, r - b->pageStart);
    }
    // A gap in the ids still yields a row, marked by CONST_BOOK_NONE and an out-of-range type. A
    // null test alone doesn't catch it; null comes back for an id of CONST_ITEM_BOOKS.
    for (unsigned none : { 5u, 16u, 17u, 18u, 19u }) {
        EXPECT_EQ(ConstItemGetBook(none)->bookId, CONST_BOOK_NONE) << none;
        EXPECT_EQ(ConstItemGetBook(none)->bookType, CONST_BOOK_TYPES) << none;
    }
    EXPECT_FALSE(ConstItemGetBook(CONST_ITEM_BOOKS));
    // Book 12's three page items fill three pages each.
    const BookDef * cipher = ConstItemGetBook(12);
    EXPECT_EQ(ConstBookGetPage(cipher->pageStart + 3)->fileId, 27977u);
    EXPECT_EQ(ConstBookGetPage(cipher->pageStart + 8)->fileId, 27978u);
    EXPECT_FALSE(ConstBookGetPage(252));
}

TEST_F(Books, OpeningTheSameBookTwiceClosesItAndAnUpdateRefreshes) {
    In([] {
        MakeBook(0, 0x3);
        Open(BookItem(0));
        ASSERT_TRUE(Control());
        EXPECT_TRUE(FrameHasClass(Control(), BkBookProc));
        const BookContext * c = BookContextGet();
        ASSERT_TRUE(c);
        EXPECT_EQ(c->itemId, BookItem(0));
        // Four table pages plus the contents, which count as page 0.
        EXPECT_EQ(c->bookDef.pageCount, 5u);
        EXPECT_EQ(c->bookDef.pageMask, 0x3u);
        // The server changes the mask: refreshed, not closed.
        ASSERT_TRUE(ItemCliSetBook(BookItem(0), 0, 0x7));
        uint32_t item = BookItem(0);
        FrameBroadcast(UI_MSG_ITEM_UPDATED, &item, nullptr);
        EXPECT_TRUE(Window());
        EXPECT_EQ(BookContextGet()->bookDef.pageMask, 0x7u);
        // The same item a second time closes the window. That takes effect in the next pass, hence
        // the Pass before the window and the context are expected gone.
        Open(BookItem(0));
    });
    Pass(20);
    In([] {
        EXPECT_FALSE(Window());
        EXPECT_FALSE(BookContextGet());
    });
}

TEST_F(Books, ABookOfAnotherTypeReplacesTheControlAndOneOfTheSameKeepsIt) {
    In([] {
        MakeBook(0, 0);
        MakeBook(7, 0);
        MakeBook(12, 0);
        MakeBook(4, 0);
        MakeBook(1, 0);
        Open(BookItem(0));
        // Books 0 and 7 both have type 0, so the frame id must survive the change while the page
        // count moves to 13 + 1 = 14.
        const FrameId turning = Control();
        Open(BookItem(7));
        EXPECT_EQ(Control(), turning);
        EXPECT_EQ(BookContextGet()->bookDef.pageCount, 14u);
        struct Case {
            uint32_t book;
            FrameProc proc;
        };
        // The order makes each step a change of type, from 0 to 1, 2, 3 and back to 0, so a
        // control left over from the step before would show up.
        for (const Case c : { Case{ 12, BkCipherBookProc }, Case{ 4, BkGridBookProc }, Case{ 1, BkSinglePageBookProc }, Case{ 0, BkBookProc } }) {
            Open(BookItem(c.book));
            ASSERT_TRUE(Control()) << c.book;
            EXPECT_TRUE(FrameHasClass(Control(), c.proc)) << c.book;
            EXPECT_EQ(BookContextGet()->bookId, c.book);
        }
        // The type one past the last has no control. A gap row of the book table carries this same
        // type.
        EXPECT_FALSE(BookGetControlProc(CONST_BOOK_TYPES));
    });
}

// The book id and the mask are the server's: no book opens nothing, mask
// bits past the pages are dropped.
TEST_F(Books, AnItemWithoutAKnownBookDoesNotOpenAndMaskBitsPastThePagesGo) {
    In([] {
        // Item 150 has the book item type but no book set. Item 151 gets book 5, a gap in the
        // table, which ItemCliSetBook accepts; it is turned down when the window is asked to open
        // it.
        ASSERT_TRUE(ItemCliSetData(150, { 1, BOOK_ITEM_TYPE, 0, 0, 0, 0 }));
        ASSERT_TRUE(ItemCliSetData(151, { 1, BOOK_ITEM_TYPE, 0, 0, 0, 0 }));
        ASSERT_TRUE(ItemCliSetBook(151, 5, 0));
        EXPECT_FALSE(ItemCliSetBook(152, 34, 0));
        Open(150);
        // The window made by Open is still there at this point, without a control, and goes in the
        // following pass.
        EXPECT_FALSE(Control());
    });
    Pass(20);
    In([] {
        EXPECT_FALSE(Window());
        Open(151);
    });
    Pass(20);
    In([] {
        EXPECT_FALSE(Window());
        MakeBook(0, 0xffffffff);
        Open(BookItem(0));
        // Book 0 has four pages, so 0xffffffff is cut to its low four bits, 0xf.
        EXPECT_EQ(BookContextGet()->bookDef.pageMask, 0xfu);
        // A book already shown stays when an unknown one is asked for.
        Open(151);
        EXPECT_EQ(BookContextGet()->bookId, 0u);
        EXPECT_TRUE(Control());
    });
}

TEST_F(Books, PagesFindTheirItemsAndPageZeroIsTheContents) {
    In([] {
        MakeBook(12, 0);
        // Item 500 sits before item 501 in the bag but fills later pages, so the answers below
        // can't come from the bag order.
        MakePageItem(500, 27977, 3);
        MakePageItem(501, 27976, 4);
        ASSERT_TRUE(ItemCliSetData(502, { 27978, 1, 0, 0, 0, ITEM_FLAG_LOOT }));
        Open(BookItem(12));
        // An item that fills several pages reports the first of them: 27977 begins at row 3 of the
        // book, which is page 4.
        EXPECT_EQ(BookFindItemPage(500), 4);
        EXPECT_EQ(BookFindItemPage(501), 1);
        EXPECT_EQ(BookFindItemPage(502), -1); // loot names no page
        EXPECT_EQ(BookFindItemPage(999), -1);
        for (unsigned page : { 4u, 5u, 6u })
            EXPECT_EQ(BookGetPageItem(page), 500u) << page;
        // Page 7 takes file 27978, and the one item with that file is flagged as loot, so no item
        // is found for it.
        EXPECT_EQ(BookGetPageItem(7), 0u);
        // The table count leaves out the contents: 9 here, against a pageCount of 10 in the
        // context.
        EXPECT_EQ(BookGetTablePageCount(), 9u);
        BookPageInfo info{};
        // The contents count as present whatever the mask says, but have neither an item nor a
        // table row. Code that walks the pages must expect a null pageDef here.
        ASSERT_TRUE(BookGetPageInfo(PAGE_INDEX_TOC, &info));
        EXPECT_TRUE(info.present);
        EXPECT_EQ(info.item, 0u);
        EXPECT_FALSE(info.pageDef);
        EXPECT_FALSE(info.texts.title);
        // Without a title of its own the contents page falls back to a fixed text. Wrapping both
        // sides in wstring compares the characters and not the pointers.
        EXPECT_EQ(std::wstring(BookGetPageTitle(info)), std::wstring(TextEncode(71972)));
        EXPECT_FALSE(BookGetPageInfo(10, &info)); // past the book
        EXPECT_EQ(BookGetPageItem(10), 0u);
    });
}

TEST_F(Books, TheBookItemLeavingItsBagClosesTheWindowAnotherItemRefreshes) {
    In([] {
        MakeBook(0, 0);
        MakePageItem(500, 27, 2);
        Open(BookItem(0));
        // File 27 belongs to page 2 of the open book, so this removal concerns the book and still
        // must not close it.
        ItemCliRemoveItem(500);
        EXPECT_TRUE(Window());
        ItemCliRemoveItem(BookItem(0));
    });
    Pass(20);
    In([] { EXPECT_FALSE(Window()); });
}

TEST(BookSpring, LandsOnItsTargetWithoutOvershoot) {
    BookTurnState s{};
    s.t = 0.15f;
    s.position = 512;
    s.target = 0;
    float last = s.position;
    unsigned steps = 0;
    // The step limit turns a spring that doesn't land into a failure instead of an endless loop.
    while (s.position != s.target && steps < 200) {
        BookSpringStep(&s, 0.016f);
        EXPECT_LE(s.position, last);
        EXPECT_GE(s.position, 0.0f);
        last = s.position;
        ++steps;
    }
    // Exact equality is intended: the spring must end on the target itself, because Settle
    // compares position and target with ==.
    EXPECT_EQ(s.position, 0.0f);
    // At 16 ms a step the bounds allow a landing after 11 to 99 steps, about 0.18 to 1.6 seconds.
    EXPECT_GT(steps, 10u);
    EXPECT_LT(steps, 100u);
    struct Case {
        float x, y;
        unsigned region;
    };
    // Regions 0 to 3 are the corners, 4 and 5 the left and right halves, 6 is outside. The far
    // edges are exclusive: y 449 still hits a corner, while y 450 and x 512 are already outside.
    for (const Case c : { Case{ 10, 10, 0 }, Case{ 500, 10, 1 }, Case{ 10, 440, 2 }, Case{ 500, 449, 3 }, Case{ 100, 200, 4 }, Case{ 300, 200, 5 }, Case{ 512, 200, 6 }, Case{ 100, 450, 6 } })
        EXPECT_EQ(BookHitRegion(c.x, c.y), c.region) << c.x << ", " << c.y;
}

TEST_F(Books, ClicksAndDragsTurnOrSpringBack) {
    struct Case {
        const char * name;
        float downX, upX;
        unsigned heldMs;
        int32_t page;
        uint32_t sound;
        // The default height lies in the halves; the corner case overrides it with 30 to land in a
        // corner region.
        float y = 200;
    };
    // On a 512 wide spread 0.65 is 332.8, so releasing at 332.5 completes the forward turn and 340
    // springs back. Backwards 0.35 is 179.2: 180 completes, 170 doesn't. The corner click turns
    // without any movement, and a long hold changes the sound but not the outcome.
    const Case cases[] = {
        { "corner click", 480, 480, 50, 2, BOOK_SOUND_TURN, 30 },
        { "right half, short drag", 300, 340, 50, 1, BOOK_SOUND_DROP },
        { "right half past 0.65", 300, 332.5f, 50, 2, BOOK_SOUND_TURN },
        { "completed but held long", 300, 100, 1200, 2, BOOK_SOUND_DROP },
        { "back, past 0.35", 100, 180, 50, 0, BOOK_SOUND_TURN },
        { "back, short", 100, 170, 50, 1, BOOK_SOUND_DROP },
    };
    In([] { MakeBook(7, 0); });
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        In([] {
            // Opening the same item in the old window would close it, so the window is made anew
            // for each case.
            if (Window())
                FrameDestroy(Window());
            Open(BookItem(7));
            // Page 1 leaves room both ways: forward ends on 2, back on 0, and a sheet that springs
            // back leaves 1.
            BkBookGoToPage(Control(), 1);
        });
        Settle();
        In([&] {
            // Drops the sounds of the turn to page 1, so that the list holds what the release
            // alone adds.
            s_sounds.clear();
            FrameMsgMouse down = Mouse(c.downX, c.y);
            Send(Control(), FRAME_MSG_MOUSE_DOWN, &down);
            EXPECT_NE(Turn().dragState, BOOK_DRAG_IDLE);
        });
        // The time must pass between the two mouse messages, outside In, for the book to see the
        // button as held that long.
        Advance(c.heldMs);
        In([&] {
            FrameMsgMouse up = Mouse(c.upX, c.y, 0);
            Send(Control(), FRAME_MSG_MOUSE_UP, &up);
            EXPECT_EQ(s_sounds, std::vector<uint32_t>{ c.sound });
        });
        Settle();
        In([&] { EXPECT_EQ(Turn().pageFront, c.page); });
    }
}

TEST_F(Books, ClicksBesideTheBookDoNothing) {
    In([] {
        MakeBook(0, 0);
        Open(BookItem(0));
        // The front is at 0, the contents, so there is no earlier page for this corner to turn to.
        FrameMsgMouse back = Mouse(30, 30);
        Send(Control(), FRAME_MSG_MOUSE_DOWN, &back);
        EXPECT_EQ(Turn().dragState, BOOK_DRAG_IDLE);
        // Page 4 is the last of book 0, with pageCount 5 and pages 0 to 4.
        BkBookGoToPage(Control(), 4);
    });
    Settle();
    In([] {
        FrameMsgMouse forward = Mouse(480, 30);
        Send(Control(), FRAME_MSG_MOUSE_DOWN, &forward);
        EXPECT_EQ(Turn().dragState, BOOK_DRAG_IDLE);
        EXPECT_EQ(Turn().pageFront, 4);
        BkBookGoToPage(Control(), 5); // past the book
        EXPECT_EQ(Turn().pageTarget, 4);
    });
}

TEST_F(Books, ContentsJumpsNearAFarPageAndTurnsTheRest) {
    struct Case {
        int32_t from, to, jumpedTo;
        std::vector<uint32_t> sounds;
    };
    // A long way is cut to the last three turns: 1 to 15 jumps to 15 - 3 = 12, and 15 to 2 jumps
    // to 2 + 3 = 5. The jump gives one flip sound for the whole way, whereas a short way gives a
    // turn sound per page.
    const Case cases[] = {
        { 1, 15, 12, { BOOK_SOUND_FLIP } },
        { 1, 3, 1, { BOOK_SOUND_TURN, BOOK_SOUND_TURN } },
        { 15, 2, 5, { BOOK_SOUND_FLIP } },
        { 2, 1, 2, { BOOK_SOUND_TURN } },
    };
    In([] { MakeBook(8, 0); });
    for (const Case & c : cases) {
        SCOPED_TRACE(c.to);
        In([&] {
            if (Window())
                FrameDestroy(Window());
            Open(BookItem(8));
            BkBookGoToPage(Control(), c.from);
        });
        Settle();
        In([&] {
            s_sounds.clear();
            BkBookGoToPage(Control(), c.to);
            // Read in the same In as the request, before any time passes: the jump happens inside
            // BkBookGoToPage, and the turns follow with later passes.
            const BookTurnState s = Turn();
            EXPECT_EQ(s.pageFront, c.jumpedTo);
            EXPECT_EQ(s.pageTarget, c.to);
        });
        Settle();
        In([&] {
            EXPECT_EQ(Turn().pageFront, c.to);
            EXPECT_EQ(Turn().turningPage, -1);
            EXPECT_EQ(s_sounds, c.sounds);
        });
    }
}

TEST_F(Books, TheTurningHalvesHideWhenNarrowAndTheShadowsFadeAtTheEdges) {
    struct Case {
        float position;
        uint32_t direction;
        bool shown;
        float opacity;
    };
    // Forward opacity is (512 - (position + 20)) / 64 and back opacity (position - 20) / 64, both
    // held within 0 and 1. So 440 gives 52 / 64, 494 would be negative and gives 0, and 256 is
    // past full and gives 1.
    const Case cases[] = {
        { 500, BOOK_DIRECTION_FORWARD, false, 0 },
        { 494, BOOK_DIRECTION_FORWARD, true, 0 },
        { 440, BOOK_DIRECTION_FORWARD, true, (512 - 460) / 64.0f },
        { 256, BOOK_DIRECTION_FORWARD, true, 1 },
        { 70, BOOK_DIRECTION_BACK, true, 50 / 64.0f },
        { 15, BOOK_DIRECTION_BACK, false, 0 },
        { 20, BOOK_DIRECTION_BACK, true, 0 },
    };
    In([] {
        MakeBook(7, 0);
        Open(BookItem(7));
    });
    for (const Case & c : cases) {
        SCOPED_TRACE(c.position);
        In([&] {
            // A bare sheet under the root, outside the book control, so no spring moves it between
            // the messages and the checks. The open book 7 supplies the context for its pages.
            const FrameId sheet = FrameCreate(UiGetRootFrame(), 0, WINDOW + 1, BkSheetProc, nullptr, nullptr);
            // The page number travels in the message pointer itself and isn't an address. The page
            // is set before the sheet is placed.
            FrameSendMessage(sheet, BOOK_SHEET_MSG_SHOW, reinterpret_cast<void *>((uintptr_t)3), nullptr);
            BookSheetPlace place = { c.position, 0, c.direction };
            FrameSendMessage(sheet, BOOK_SHEET_MSG_PLACE, &place, nullptr);
            const FrameId left = FrameGetChild(sheet, BOOK_SHEET_CHILD_LEFT);
            const FrameId shadow = FrameGetChild(sheet, BOOK_SHEET_CHILD_SHADOW_LEFT);
            EXPECT_EQ(FrameIsShown(left), c.shown);
            EXPECT_EQ(FrameIsShown(shadow), c.shown);
            if (c.shown) {
                EXPECT_NEAR(FrameGetOpacity(shadow), c.opacity, 1e-4);
            }
            // The next case creates its sheet under the same code, and TearDown looks for the book
            // window alone.
            FrameDestroy(sheet);
        });
    }
}

TEST_F(Books, FivePagesListOnTheLeftAndTheRightShowsTheCover) {
    In([] {
        // Book 24 has five pages, a cover and a description. All five entries fit on the left,
        // which leaves the right side free for the cover.
        MakeBook(24, 0x1);
        Open(BookItem(24));
        const FrameId left = SheetShowing(BOOK_SHEET_CHILD_TOC_LEFT);
        const FrameId right = SheetShowing(BOOK_SHEET_CHILD_TOC_RIGHT);
        ASSERT_TRUE(left);
        ASSERT_TRUE(right);
        // The list is the page inside the scroll view, and its entries use the page number as
        // their code.
        const FrameId leftList = CtlViewGetPage(FrameGetChild(left, BOOK_TOC_CHILD_VIEW));
        for (int32_t page = 1; page <= 5; ++page)
            EXPECT_TRUE(CtlFrameListGetItemFrameId(leftList, page)) << page;
        EXPECT_FALSE(CtlFrameListGetItemFrameId(leftList, 6));
        EXPECT_TRUE(FrameIsShown(FrameGetChild(left, BOOK_TOC_CHILD_VIEW)));
        EXPECT_FALSE(FrameIsShown(FrameGetChild(left, BOOK_TOC_CHILD_COVER)));
        EXPECT_FALSE(FrameIsShown(FrameGetChild(right, BOOK_TOC_CHILD_VIEW)));
        EXPECT_TRUE(FrameIsShown(FrameGetChild(right, BOOK_TOC_CHILD_COVER)));
        EXPECT_TRUE(FrameIsShown(FrameGetChild(right, BOOK_TOC_CHILD_DESCRIPTION)));
        // The contents are the first spread, so there is a page to turn to on the right and none
        // on the left.
        EXPECT_TRUE(BookPageHasCorner(right));
        EXPECT_FALSE(BookPageHasCorner(left));
    });
    // A book without cover or description shows only its name there.
    In([] {
        MakeBook(0, 0);
        Open(BookItem(0));
        const FrameId right = SheetShowing(BOOK_SHEET_CHILD_TOC_RIGHT);
        ASSERT_TRUE(right);
        EXPECT_FALSE(FrameIsShown(FrameGetChild(right, BOOK_TOC_CHILD_COVER)));
        EXPECT_FALSE(FrameIsShown(FrameGetChild(right, BOOK_TOC_CHILD_DESCRIPTION)));
    });
}

TEST_F(Books, AMissingPageOffersItsItemOnlyWhenItIsCarried) {
    struct Case {
        const char * name;
        bool carried;
        bool addShown;
        bool stateEnabled;
        int32_t stateImage;
    };
    // The image is row * 3 + column: 4 * 3 + 0 = 12 for a page that can be added. The present mark
    // checked below is 9, row 3 at column 0, and -1 means that no image is drawn.
    const Case cases[] = {
        { "carried", true, true, true, 12 }, // row 4, column 0 (no mouse)
        { "not carried", false, false, false, -1 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        In([&] {
            if (Window())
                FrameDestroy(Window());
            // The page item outlives the window, so one left by the case before would make the
            // page look carried.
            ItemCliRemoveItem(500);
            MakeBook(0, 0x1);
            if (c.carried)
                MakePageItem(500, 27, 3);
            Open(BookItem(0));
            const FrameId left = SheetShowing(BOOK_SHEET_CHILD_TOC_LEFT);
            ASSERT_TRUE(left);
            const FrameId entry = CtlFrameListGetItemFrameId(CtlViewGetPage(FrameGetChild(left, BOOK_TOC_CHILD_VIEW)), 2);
            ASSERT_TRUE(entry);
            const FrameId state = FrameGetChild(entry, BOOK_ENTRY_CHILD_STATE);
            EXPECT_EQ(FrameIsEnabled(state), c.stateEnabled);
            EXPECT_EQ(BookStateButtonImage(state), c.stateImage);
            // Page 1 is in the book: its button is the present mark.
            const FrameId present = CtlFrameListGetItemFrameId(CtlViewGetPage(FrameGetChild(left, BOOK_TOC_CHILD_VIEW)), 1);
            EXPECT_EQ(BookStateButtonImage(FrameGetChild(present, BOOK_ENTRY_CHILD_STATE)), 9);
            // On the spread of page 2 the left side holds its picture and buttons and the right
            // side its text, so both halves can be checked for the same missing page.
            BkBookGoToPage(Control(), 2);
        });
        Settle();
        In([&] {
            const FrameId text = SheetShowing(BOOK_SHEET_CHILD_RIGHT);
            const FrameId info = SheetShowing(BOOK_SHEET_CHILD_LEFT);
            ASSERT_TRUE(text);
            EXPECT_EQ(FrameIsShown(FrameGetChild(text, BOOK_TEXT_CHILD_ADD)), c.addShown);
            EXPECT_TRUE(FrameIsShown(FrameGetChild(text, BOOK_TEXT_CHILD_MISSING_TEXT)));
            EXPECT_TRUE(FrameIsShown(FrameGetChild(text, BOOK_TEXT_CHILD_MISSING_PICTURE)));
            EXPECT_FALSE(FrameIsShown(FrameGetChild(info, BOOK_INFO_CHILD_PICTURE)));
            EXPECT_FALSE(FrameIsShown(FrameGetChild(info, BOOK_INFO_CHILD_REMOVE)));
        });
    }
}

TEST_F(Books, PresentPagesOfferRemovalRequestsWaitForAnOutpostTheLastPageHasNoCorner) {
    In([] {
        MakeBook(0, 0xf);
        // Both books are complete, so the different buttons come from CONST_BOOK_FLAG_REQUEST on
        // book 20 and not from missing pages.
        MakeBook(20, 0x3f);
        Open(BookItem(0));
        BkBookGoToPage(Control(), 1);
    });
    Settle();
    In([] {
        const FrameId info = SheetShowing(BOOK_SHEET_CHILD_LEFT);
        ASSERT_TRUE(info);
        EXPECT_TRUE(FrameIsShown(FrameGetChild(info, BOOK_INFO_CHILD_REMOVE)));
        EXPECT_TRUE(FrameIsShown(FrameGetChild(info, BOOK_INFO_CHILD_PICTURE)));
        EXPECT_FALSE(FrameIsShown(FrameGetChild(info, BOOK_INFO_CHILD_REQUEST)));
        EXPECT_TRUE(BookPageHasCorner(SheetShowing(BOOK_SHEET_CHILD_RIGHT)));
        BkBookGoToPage(Control(), 4);
    });
    Settle();
    In([] {
        EXPECT_FALSE(BookPageHasCorner(SheetShowing(BOOK_SHEET_CHILD_RIGHT)));
        Open(BookItem(20));
        BkBookGoToPage(Control(), 1);
    });
    Settle();
    In([] {
        const FrameId info = SheetShowing(BOOK_SHEET_CHILD_LEFT);
        ASSERT_TRUE(info);
        const FrameId request = FrameGetChild(info, BOOK_INFO_CHILD_REQUEST);
        EXPECT_TRUE(FrameIsShown(request));
        // Compared with the current map rather than a fixed value, because this test doesn't set
        // the map itself.
        EXPECT_EQ(FrameIsEnabled(request), MissionCliGetMap() == MISSION_MAP_OUTPOST);
        EXPECT_FALSE(FrameIsShown(FrameGetChild(info, BOOK_INFO_CHILD_REMOVE)));
    });
}

// The spread stays in the book when a refresh shrinks it.
TEST_F(Books, ARefreshOfAShrunkenBookClampsTheSpread) {
    In([] {
        MakeBook(8, 0);
        Open(BookItem(8));
        BkBookGoToPage(Control(), 17);
    });
    Settle();
    In([] {
        // The same item now holds book 0, so the update is a refresh and not a newly opened book.
        // Page 17 lies past its five pages and falls to 4.
        ASSERT_TRUE(ItemCliSetBook(BookItem(8), 0, 0));
        uint32_t item = BookItem(8);
        FrameBroadcast(UI_MSG_ITEM_UPDATED, &item, nullptr);
        // Front and target must both be clamped at once, with no pass between: a target left at 17
        // would send the book turning past its end.
        const BookTurnState s = Turn();
        EXPECT_EQ(s.pageCount, 5);
        EXPECT_EQ(s.pageFront, 4);
        EXPECT_EQ(s.pageTarget, 4);
    });
    // Runs the book on after the clamp, so that animation steps meet the smaller page count as
    // well.
    Advance(200);
}

TEST_F(Books, TheCipherBookListsWhatTheCurrentItemFillsAndWaitsForTheServer) {
    In([] {
        MakeBook(12, 0);
        MakePageItem(500, 27977, 3);
        Open(BookItem(12));
        const FrameId toc = FrameGetChild(FrameGetChild(Control(), BOOK_CIPHER_CHILD_TOC), 0);
        ASSERT_TRUE(toc);
        EXPECT_TRUE(FrameIsShown(FrameGetChild(Control(), BOOK_CIPHER_CHILD_TOC)));
        const FrameId list = CtlViewGetPage(FrameGetChild(toc, BOOK_CIPHER_TOC_CHILD_VIEW));
        // Item 500 is carried but not yet current, so the list is empty, the hint hidden and the
        // cipher drawn at half opacity.
        EXPECT_TRUE(CtlFrameListIsEmpty(list));
        EXPECT_FALSE(FrameIsShown(FrameGetChild(toc, BOOK_CIPHER_TOC_CHILD_HINT)));
        EXPECT_FLOAT_EQ(FrameGetOpacity(FrameGetChild(toc, BOOK_CIPHER_TOC_CHILD_CIPHER)), 0.5f);
        // Drops: only a page item of a missing page, only while the book is empty.
        struct Case {
            uint32_t code;
            uint32_t item;
            uint32_t answer;
        };
        for (const Case c : { Case{ MOUSE_OP_DRAG_ITEM, 500, GM_DROP_ANSWER_MOVE }, Case{ MOUSE_OP_DRAG_SKILL, 500, 0 }, Case{ MOUSE_OP_DRAG_ITEM, 999, 0 } }) {
            // Starts at a value that is no expected answer, so a refusal has to write its 0 and
            // can't pass by leaving the variable alone.
            uint32_t answer = 77;
            FrameMsgDrag query = { 0, 0, c.code, reinterpret_cast<void *>((uintptr_t)c.item), &answer, 0, 0 };
            Send(Control(), FRAME_MSG_DRAG_OVER, &query);
            EXPECT_EQ(answer, c.answer) << c.item;
        }
        FrameMsgDrag drop = { 0, 0, MOUSE_OP_DRAG_ITEM, reinterpret_cast<void *>((uintptr_t)500), nullptr, 0, 0 };
        Send(Control(), FRAME_MSG_DRAG_DROP, &drop);
        BookCipherState s{};
        ASSERT_TRUE(BkCipherBookGetState(Control(), &s));
        EXPECT_EQ(s.currentItem, 500);
        // File 27977 fills pages 4 to 6, and those alone must be listed out of the nine.
        for (int32_t page = 1; page <= 9; ++page)
            EXPECT_EQ(CtlFrameListGetItemFrameId(list, page) != 0, page >= 4 && page <= 6) << page;
        EXPECT_TRUE(FrameIsShown(FrameGetChild(toc, BOOK_CIPHER_TOC_CHILD_HINT)));
        EXPECT_FLOAT_EQ(FrameGetOpacity(FrameGetChild(toc, BOOK_CIPHER_TOC_CHILD_CIPHER)), 1.0f);
        // The current item again is refused.
        uint32_t answer = 77;
        FrameMsgDrag again = { 0, 0, MOUSE_OP_DRAG_ITEM, reinterpret_cast<void *>((uintptr_t)500), &answer, 0, 0 };
        Send(Control(), FRAME_MSG_DRAG_OVER, &again);
        EXPECT_EQ(answer, 0u);
        // Picking page 5 closes the book until the server agrees.
        FrameNotify pick = { toc, 5, 7, 0, nullptr };
        FrameNotify fromList = { FrameGetChild(toc, BOOK_CIPHER_TOC_CHILD_VIEW), BOOK_CIPHER_TOC_CHILD_VIEW, CTL_FRAMELIST_NOTIFY_ITEM, (uint32_t)(uintptr_t)&pick, nullptr };
        Send(toc, FRAME_MSG_CHILD_NOTIFY, &fromList);
        ASSERT_TRUE(BkCipherBookGetState(Control(), &s));
        EXPECT_EQ(s.open, 0u);
        EXPECT_EQ(s.shownPage, 5);
    });
    // Leaves time for the cover to close almost fully, and shows that waiting alone doesn't open
    // the book again.
    Advance(3000);
    In([] {
        BookCipherState s{};
        ASSERT_TRUE(BkCipherBookGetState(Control(), &s));
        EXPECT_EQ(s.open, 0u); // the server has not put the page in
        EXPECT_LT(s.openness, 0.1f);
        // Bit 4 is page 5, the page picked above. With this update the book opens on the text in
        // place of the contents.
        ASSERT_TRUE(ItemCliSetBook(BookItem(12), 12, 1u << 4));
        uint32_t item = BookItem(12);
        FrameBroadcast(UI_MSG_ITEM_UPDATED, &item, nullptr);
    });
    Advance(100);
    In([] {
        BookCipherState s{};
        ASSERT_TRUE(BkCipherBookGetState(Control(), &s));
        EXPECT_EQ(s.open, 1u);
        EXPECT_TRUE(FrameIsShown(FrameGetChild(Control(), BOOK_CIPHER_CHILD_TEXT)));
        EXPECT_FALSE(FrameIsShown(FrameGetChild(Control(), BOOK_CIPHER_CHILD_TOC)));
        // With a page in, drops are refused.
        uint32_t answer = 77;
        // File 27976 fills pages 1 to 3, which are still missing under this mask.
        ASSERT_TRUE(ItemCliSetData(501, { 27976, 1, 0, 0, 0, 0 }));
        FrameMsgDrag query = { 0, 0, MOUSE_OP_DRAG_ITEM, reinterpret_cast<void *>((uintptr_t)501), &answer, 0, 0 };
        Send(Control(), FRAME_MSG_DRAG_OVER, &query);
        EXPECT_EQ(answer, 0u);
    });
}

TEST_F(Books, TheGridBookShowsThreeColumnsAndDimsMissingPages) {
    In([] {
        MakeBook(4, 0x5);
        MakePageItem(500, 910, 3);
        Open(BookItem(4));
        const FrameId grid = FrameGetChild(Control(), BOOK_GRID_CHILD_GRID);
        MathVec2 size{};
        // Offered 256, the grid asks for 192: three columns of 64, and the seven pages need three
        // rows of the same size.
        FrameMeasure(&size, grid, { 256, 256 });
        EXPECT_FLOAT_EQ(size.x, 192);
        EXPECT_FLOAT_EQ(size.y, 192);
        const FrameId list = FrameGetChild(grid, BOOK_GRID_GRID_CHILD_LIST);
        struct Case {
            int32_t page;
            float opacity;
            bool tooltip;
        };
        // Page 1 and 3 present; 2 missing with its item carried; 4 missing.
        for (const Case c : { Case{ 1, 1, false }, Case{ 2, 0.5f, true }, Case{ 3, 1, false }, Case{ 4, 0.5f, false } }) {
            const FrameId slot = CtlFrameListGetItemFrameId(list, c.page);
            ASSERT_TRUE(slot) << c.page;
            EXPECT_FLOAT_EQ(FrameGetOpacity(FrameGetChild(slot, BOOK_SLOT_CHILD_IMAGE)), c.opacity) << c.page;
            EXPECT_EQ(FrameHasTooltip(slot), c.tooltip) << c.page;
        }
        EXPECT_FALSE(CtlFrameListGetItemFrameId(list, 8));
        // Closing the dialog closes the window.
        uint32_t veto = 0;
        // The control answers 1 to veto its own closing and has the window close instead, which
        // the next pass carries out.
        Send(Control(), FRAME_MSG_CLOSE_QUERY, nullptr, &veto);
        EXPECT_EQ(veto, 1u);
    });
    Pass(20);
    In([] {
        EXPECT_FALSE(Window());
        // The same book again closes the window, dialog and all.
        Open(BookItem(4));
        ASSERT_TRUE(Control());
        Open(BookItem(4));
    });
    Pass(20);
    In([] { EXPECT_FALSE(Window()); });
}

TEST_F(Books, TheSinglePageBookAndTheArtOfAGridBook) {
    In([] {
        MakeBook(13, 0);
        Open(BookItem(13));
        EXPECT_TRUE(FrameHasClass(Control(), BkSinglePageBookProc));
        MathVec2 size{};
        // The size is fixed and doesn't grow with the larger space offered.
        FrameMeasure(&size, Control(), { 1000, 1000 });
        EXPECT_FLOAT_EQ(size.x, 400);
        EXPECT_FLOAT_EQ(size.y, 500);
        BookArtCreate(2);
        // The loop includes ART_FILES itself, one past the last art, so an index out of range must
        // also answer false and null.
        for (unsigned art = 0; art <= ART_FILES; ++art) {
            EXPECT_FALSE(BookArtIsLoaded(art)) << art;
            EXPECT_FALSE(BookArtGetMaterial(art)) << art;
        }
        // Dimensions are known although no file is loaded; an index past the end gives zero.
        EXPECT_FLOAT_EQ(BookArtGetDims(7).width, 512);
        EXPECT_FLOAT_EQ(BookArtGetDims(ART_FILES).width, 0);
        // A state button of row 5 draws nothing whatever its column.
        const FrameId button = FrameCreate(Window(), 0, 9, BkStateButtonProc, nullptr, nullptr);
        for (uint32_t column : { 0u, 2u, 3u }) {
            FrameSendMessage(button, BOOK_STATE_MSG_COLUMN, reinterpret_cast<void *>((uintptr_t)column), nullptr);
            EXPECT_EQ(BookStateButtonImage(button), -1) << column;
        }
        // Row and column arrive in separate messages and are kept between them: row 4 and column 1
        // give 4 * 3 + 1 = 13.
        FrameSendMessage(button, BOOK_STATE_MSG_ROW, reinterpret_cast<void *>((uintptr_t)4), nullptr);
        FrameSendMessage(button, BOOK_STATE_MSG_COLUMN, reinterpret_cast<void *>((uintptr_t)1), nullptr);
        EXPECT_EQ(BookStateButtonImage(button), 13);
    });
}
