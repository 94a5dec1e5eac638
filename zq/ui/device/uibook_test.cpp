// A page-turning book on the device, caught mid-turn: the flat spread of
// the contents, the turning spread clipped to its turned part with a
// shadow either side of the fold, the corners and the two buttons.
#include "zq/ui/device/uidevice.h"

#include "engine/frame/frlocal.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/game/book/book.h"
#include "zq/ui/ui.h"

#include <cmath>

namespace {

using namespace uidevice;

uint32_t Paper (unsigned x, unsigned y, unsigned w, unsigned h, uint32_t fill, uint32_t edge, uint32_t line) {
    if (x < 6 || y < 6 || x + 6 >= w || y + 6 >= h)
        return edge;
    return (y % 24) == 0 ? line : fill;
}

TEST_F(UiOnDevice, ABookMidTurn) {
    // Left and right page backgrounds, the missing-page background.
    StoreArt(329742, 256, 512, [] (unsigned x, unsigned y) { return Paper(x, y, 256, 450, 0xffe8dcb8u, 0xff806040u, 0xffd0c090u); });
    StoreArt(329744, 256, 512, [] (unsigned x, unsigned y) { return Paper(x, y, 256, 450, 0xffb0a890u, 0xff605040u, 0xff989078u); });
    StoreArt(329746, 256, 512, [] (unsigned x, unsigned y) { return Paper(x, y, 256, 450, 0xfff0e4c0u, 0xff806040u, 0xffd8c898u); });
    StoreArt(329765, 128, 128, [] (unsigned x, unsigned y) { return RingTexel(x, y, 128, 0.2f, 0.45f, 0xff804040u); });
    // The shadows darken toward the fold; the corner is a folded triangle.
    StoreArt(332766, 128, 512, [] (unsigned x, unsigned) { return (uint32_t)(0xa0 * x / 128) << 24; });
    StoreArt(332768, 128, 512, [] (unsigned x, unsigned) { return (uint32_t)(0xa0 * (127 - x) / 128) << 24; });
    StoreArt(332770, 64, 64, [] (unsigned x, unsigned y) { return x + y < 64 ? 0x00000000u : 0xffa08050u; });
    // Close and contents buttons, three states each.
    StoreArt(329767, 64, 128, [] (unsigned x, unsigned y) { return Paper(x, y % 36, 64, 36, 0xff802020u, 0xffe0c080u, 0xff802020u); });
    StoreArt(332772, 64, 128, [] (unsigned x, unsigned y) { return Paper(x, y % 36, 64, 36, 0xff205080u, 0xffe0c080u, 0xff205080u); });
    StoreArt(329741, 256, 64, [] (unsigned x, unsigned y) { return RingTexel(x, y, 32, 0.2f, 0.4f, 0xff306030u); });
    // The picture of page 1.
    StoreArt(332817, 256, 512, [] (unsigned x, unsigned y) { return RingTexel(x % 120, y % 165, 120, 0.1f, 0.4f, 0xff4070a0u); });
    FrameId window = 0;
    In([&] {
        HideRootChildren();
        ASSERT_TRUE(ItemCliSetData(700, { 9007, 43, 0, 0, 0, 0 }));
        ASSERT_TRUE(ItemCliSetBook(700, 7, 0x1));
        window = FrameCreate(UiGetRootFrame(), BOOK_WINDOW_STYLE, 10, BkMainProc, nullptr, L"Book");
        FrameSetPos(window, { 120, 70 });
        FrameSetSize(window, { BOOK_WIDTH, BOOK_HEIGHT });
        UiMsgBookOpen open = { 700, 0 };
        FrameSendMessage(window, BOOK_MSG_OPEN, &open, nullptr);
        BookSetSoundHook([] (uint32_t) {});
        BkBookGoToPage(FrameGetChild(window, BOOK_CHILD_CONTROL), 1);
        // About a third of the way over.
        FrameMsgTick tick = { 0.08f, 0.08f };
        CMsg::Broadcast(FRAME_MSG_TICK, &tick, nullptr);
    });
    Draw(0.016f);
    CheckGolden("book_mid_turn", Draw(0.1f));
    In([&] {
        BookTurnState s{};
        EXPECT_TRUE(BkBookGetTurnState(FrameGetChild(window, BOOK_CHILD_CONTROL), &s));
        EXPECT_GT(s.position, 100.0f);
        EXPECT_LT(s.position, 400.0f);
        FrameDestroy(window);
        BookSetSoundHook(nullptr);
        ItemCliRemoveAllBooks();
        ItemCliRemoveAllData();
    });
}

} // namespace
