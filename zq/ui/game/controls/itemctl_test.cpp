// The item image: its pictures, digits, key labels, tooltips and the
// loading picture.
#include "zq/ui/game/controls/itemctl.h"
#include "zq/ui/game/gmtipitem.h"
#include "zq/ui/uitest.h"

#include "base/rtl/exe/filetestutil.h"

#include "engine/frame/frlocal.h"
#include "engine/gr/writer/grwriter.h"
#include "zq/const/const.h"
#include "zq/item/cli/itemcli.h"
#include "zq/pref/pref.h"
#include "zq/ui/ui.h"

#include <string>
#include <vector>

namespace {

// Tests the item image twice over: its helper functions against tables of values, and live
// controls through the look that their last draw recorded. The fixture opens a temporary archive
// as the default one, StoreIcon puts an icon file in it, MakeItem gives the item client an item
// naming that file, and Image creates a control for it. Draw then runs a layout and a content pass
// and returns the look. Tests that want no loading picture store the icon before they draw; those
// about waiting leave it out.
TEST(ItemImageLook, KeyLabels) {
    // The rows sit on the edges of the ranges: 49 to 57 give 0 to 8, 48 and 95 share 9, 32 to 43
    // give 10 to 21, and 96 to 104 repeat 0 to 8. So 35 gives 35 - 32 + 10 = 13, while 44 and 105
    // fall just outside.
    const std::pair<uint32_t, unsigned> cases[] = {
        { 53, 4 },
        { 35, 13 },
        { 7, GM_CTL_ITEM_NO_IMAGE },
        { 49, 0 },
        { 57, 8 },
        { 48, 9 },
        { 95, 9 },
        { 32, 10 },
        { 43, 21 },
        { 44, GM_CTL_ITEM_NO_IMAGE },
        { 96, 0 },
        { 104, 8 },
        { 105, GM_CTL_ITEM_NO_IMAGE },
        { 0, GM_CTL_ITEM_NO_IMAGE },
    };
    for (const auto & [key, label] : cases)
        EXPECT_EQ(GmCtlItemKeyLabel(key), label) << key;
}

TEST(ItemImageLook, StackDigits) {
    struct Case {
        uint32_t count;
        std::vector<unsigned> digits;
    };
    // The rows step across each change in digit count. 10 and 100 also check that zeros after the
    // first digit are kept, and 1 that a single item shows no number.
    const Case cases[] = {
        { 0, {} },
        { 1, {} },
        { 2, { 2 } },
        { 9, { 9 } },
        { 10, { 1, 0 } },
        { 100, { 1, 0, 0 } },
        { 250, { 2, 5, 0 } },
        { 1000, { 1, 0, 0, 0 } },
        { 9999, { 9, 9, 9, 9 } },
        // Quantities are 16-bit server values: past four digits, 9999.
        { 10000, { 9, 9, 9, 9 } },
        { 65535, { 9, 9, 9, 9 } },
    };
    for (const Case & c : cases) {
        unsigned digits[4] = {};
        // Just the first n entries are compared, since the function leaves the rest of the array
        // as it was.
        const unsigned n = GmCtlItemCountDigits(c.count, digits);
        EXPECT_EQ(std::vector<unsigned>(digits, digits + n), c.digits) << c.count;
    }
}

TEST(ItemImageLook, KindColours) {
    // Rows with two bits set fix the precedence: 0x10 with 0x10000000 has a colour of its own,
    // 0x10000000 alone changes nothing, and 0x400000 wins over 0x20000.
    const std::pair<uint32_t, uint32_t> cases[] = {
        { 0, 0xFFFFFFFF },
        { 0x10 | 0x10000000, 0xFFED1C24 },
        { 0x10, 0xFF00FF00 },
        { 0x10000000, 0xFFFFFFFF },
        { 0x400000, 0xFFAF78FF },
        { 0x400000 | 0x20000, 0xFFAF78FF },
        { 0x20000, 0xFFFFD232 },
    };
    for (const auto & [flags, color] : cases)
        EXPECT_EQ(GmCtlItemKindColor(flags), color) << std::hex << flags;
}

constexpr unsigned ITEM = 31;
// The icon file that MakeItem names by default. A test that wants a missing file passes another
// id.
constexpr uint32_t ICON_FILE = 700123;

// Gives each test an empty archive and item client data that is removed afterwards. The static
// helpers touch frames and items, so tests call them inside In.
class ItemImage : public uitest::Interface {
protected:
    HArchive m_archive = nullptr;
    std::wstring m_path;

    // A local archive of its own, for the icon files.
    void SetUp () override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // The process id keeps test runs going on at the same time from sharing one archive file.
        m_path = std::wstring(temp) + L"zq-itemimage-" + std::to_wstring(GetCurrentProcessId()) + L".dat";
        // A run that broke off may have left a file under this name; the archive must start empty,
        // or an icon could be found that no test stored.
        DeleteFileW(m_path.c_str());
        int error = 0;
        m_archive = ArchiveOpen(m_path.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        ASSERT_TRUE(m_archive) << error;
        // The control looks icons up with a null archive handle, which means the default archive,
        // so this one has to take that place before the interface starts.
        ArchiveSetDefault(m_archive);
        uitest::Interface::SetUp();
    }
    // The order matters: item data goes while the interface is still up, the interface goes before
    // the archive it reads from, and the file is deleted after the archive has closed it.
    void TearDown () override {
        In([] { ItemCliRemoveAllData(); });
        uitest::Interface::TearDown();
        FileTestCloseArchive(m_archive);
        DeleteFileW(m_path.c_str());
    }
    // A real picture: a file the texture reader cannot use is refused and
    // leaves the archive, to be fetched again.
    static void StoreIcon (FileId id) {
        HFile f = FileOpenIdStream(nullptr, id, 0, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(f);
        const std::vector<uint8_t> bytes = GrWriterArgbTgaFile(4, 4, [] (unsigned, unsigned) { return 0xff806040u; });
        EXPECT_TRUE(FileWrite(f, bytes.data(), (unsigned)bytes.size()));
        EXPECT_TRUE(FileClose(f));
    }
    // An item of the item client with its icon file and a quantity.
    static void MakeItem (unsigned id, uint32_t quantity, uint32_t flags = 0, FileId icon = ICON_FILE) {
        // Calling this again for the same id replaces its quantity, which the digits test relies
        // on.
        ItemData data = {};
        data.fileId = icon;
        data.type = 2;
        data.flags = flags;
        ASSERT_TRUE(ItemCliSetData(id, data));
        ItemPlace place = { 1, 1, 0, ITEM_EQUIP_SLOTS, quantity };
        ASSERT_TRUE(ItemCliSetPlace(id, place));
    }
    static FrameId Image (uint32_t flags, uint32_t item, uint32_t type = GM_CTL_ITEM_TYPE_ITEM) {
        GmCtlItemImageCreate create = { flags, 0, item, type };
        const FrameId f = FrameCreate(UiGetRootFrame(), 0, 40, GmCtlItemImageProc, &create, L"Item");
        // At a height of 45 the control's scale comes to 45 * 1.1111112 = 50 pixels for one icon
        // unit.
        FrameSetSize(f, { 45, 45 });
        return f;
    }
    // The look is filled in while the content is updated, so the frame is invalidated first;
    // without that, the message would return the look of an earlier draw.
    static GmCtlItemImageLook Draw (FrameId f) {
        IFrameLayoutPass();
        FrameInvalidate(f);
        IFrameContentUpdate(0);
        GmCtlItemImageLook look = {};
        FrameSendMessage(f, GM_CTL_ITEM_MSG_GET_LOOK, nullptr, &look);
        return look;
    }
    // For messages whose number is passed as the pointer value. Messages that take a structure are
    // sent directly.
    static void Send (FrameId f, uint32_t id, uintptr_t value) {
        FrameSendMessage(f, id, reinterpret_cast<void *>(value), nullptr);
    }
    static uint32_t Get (FrameId f, uint32_t id) {
        // A value that shows up in the comparison if the control does not answer.
        uint32_t out = 0xdead;
        FrameSendMessage(f, id, nullptr, &out);
        return out;
    }
};

// What each set of display flags draws, over an item with its icon file.
TEST_F(ItemImage, FlagsPickFramesBadgesAndTooltip) {
    struct Case {
        uint32_t flags;
        unsigned background, overlay;
        uint8_t alpha;
        unsigned badge;
        bool tooltip;
    };
    const unsigned NONE = GM_CTL_ITEM_NO_IMAGE;
    // Rows with two flags fix which one wins. FRAME_3 beats DIMMED for the overlay, yet DIMMED
    // still lowers the alpha to 192 and removes the tooltip; BACKGROUND_2 beats FRAME_3 for the
    // background but not for the overlay; BADGE_5 beats BADGE_4.
    const Case cases[] = {
        { 0, 0, 0, 255, NONE, true },
        { GM_CTL_ITEM_FLAG_FRAME_3 | GM_CTL_ITEM_FLAG_DIMMED, 3, 3, 192, NONE, false },
        { GM_CTL_ITEM_FLAG_DIMMED, 0, 2, 192, NONE, false },
        { GM_CTL_ITEM_FLAG_OVERLAY_1, 0, 1, 255, NONE, true },
        { GM_CTL_ITEM_FLAG_OVERLAY_1 | GM_CTL_ITEM_FLAG_DIMMED, 0, 2, 192, NONE, false },
        { GM_CTL_ITEM_FLAG_BACKGROUND_2 | GM_CTL_ITEM_FLAG_FRAME_3, 2, 3, 255, NONE, true },
        { GM_CTL_ITEM_FLAG_NO_BACKGROUND, NONE, 0, 255, NONE, true },
        { GM_CTL_ITEM_FLAG_NO_BACKGROUND2, NONE, 0, 255, NONE, true },
        { GM_CTL_ITEM_FLAG_BADGE_4, 0, 0, 255, 4, true },
        { GM_CTL_ITEM_FLAG_BADGE_4 | GM_CTL_ITEM_FLAG_BADGE_5, 0, 0, 255, 5, true },
        { GM_CTL_ITEM_FLAG_NO_TOOLTIP, 0, 0, 255, NONE, false },
    };
    In([&] {
        StoreIcon(ICON_FILE);
        MakeItem(ITEM, 1);
        for (const Case & c : cases) {
            SCOPED_TRACE(testing::Message() << std::hex << c.flags);
            // A new control per row, because the tooltip is settled when the item is set at
            // creation, from the flags given with it.
            const FrameId f = Image(c.flags, ITEM);
            const GmCtlItemImageLook look = Draw(f);
            EXPECT_EQ(look.background, c.background);
            EXPECT_EQ(look.overlay, c.overlay);
            EXPECT_TRUE(look.icon);
            EXPECT_FALSE(look.placeholder);
            EXPECT_EQ(look.iconAlpha, c.alpha);
            EXPECT_EQ(look.badge, c.badge);
            EXPECT_EQ(look.tooltip != nullptr, c.tooltip);
            // The look holds what the control chose; this asks the frame whether a tooltip is
            // really attached.
            EXPECT_EQ(FrameHasTooltip(f), c.tooltip);
            EXPECT_FALSE(FrameGetChild(f, GM_CTL_ITEM_CHILD_LOADING)) << "the icon file is here";
            // The next row creates its control under the same child id, so this one has to go
            // first.
            FrameDestroy(f);
        }
    });
}

TEST_F(ItemImage, DigitsKeyLabelsAndCounts) {
    In([&] {
        StoreIcon(ICON_FILE);
        MakeItem(ITEM, 250);
        const FrameId f = Image(GM_CTL_ITEM_FLAG_COUNT, ITEM);
        GmCtlItemImageLook look = Draw(f);
        // An assertion that ends the test here, since the digits below mean nothing when their
        // count is wrong.
        ASSERT_EQ(look.digitCount, 3u);
        EXPECT_EQ(look.digits[0], 2u);
        EXPECT_EQ(look.digits[1], 5u);
        EXPECT_EQ(look.digits[2], 0u);
        EXPECT_EQ(Get(f, GM_CTL_ITEM_MSG_GET_COUNT), 250u);
        EXPECT_EQ(look.tooltip, GmTipItemProc);
        EXPECT_EQ(look.tooltipWords[0], ITEM);
        EXPECT_EQ(look.tooltipWords[1], 255u);
        // A count override shows instead, and names itself in the tooltip.
        Send(f, GM_CTL_ITEM_MSG_SET_COUNT, 1);
        look = Draw(f);
        // A count of 1 draws no digits, though the message below still answers 1.
        EXPECT_EQ(look.digitCount, 0u);
        EXPECT_EQ(Get(f, GM_CTL_ITEM_MSG_GET_COUNT), 1u);
        // With an override the tooltip describes a kind of item in a given count, not the item
        // held by the client, so the count moves into word 1 and 255 into word 2.
        EXPECT_EQ(look.tooltip, GmTipItemKindProc);
        EXPECT_EQ(look.tooltipWords[1], 1u);
        EXPECT_EQ(look.tooltipWords[2], 255u);
        // One past a stack is held at a stack (logged), not asserted.
        Send(f, GM_CTL_ITEM_MSG_SET_COUNT, 251);
        EXPECT_EQ(Get(f, GM_CTL_ITEM_MSG_GET_COUNT), ITEM_STACK_SIZE_MAX);
        Send(f, GM_CTL_ITEM_MSG_SET_COUNT, (uintptr_t)-1);
        // The override is gone and the client's quantity is back. No draw is needed, as the count
        // is worked out when asked for.
        EXPECT_EQ(Get(f, GM_CTL_ITEM_MSG_GET_COUNT), 250u);
        // A 16-bit quantity shows four digits at most.
        MakeItem(ITEM, 12345);
        // The limit of 250 applies to an override alone. The client's 12345 passes it and is held
        // at 9999 for drawing.
        look = Draw(f);
        ASSERT_EQ(look.digitCount, 4u);
        EXPECT_EQ(look.digits[0], 9u);
        // Key labels.
        for (const auto & [key, label] : { std::pair<uint32_t, unsigned>{ 53, 4 }, { 35, 13 }, { 7, GM_CTL_ITEM_NO_IMAGE } }) {
            Send(f, GM_CTL_ITEM_MSG_SET_HOTKEY, key);
            EXPECT_EQ(Draw(f).keyLabel, label) << key;
        }
        FrameDestroy(f);
    });
}

// A tooltip made for one item never stays on for the next one when the
// flags forbid it.
TEST_F(ItemImage, AnItemUnderNoTooltipFlagsDropsTheEarlierTooltip) {
    In([&] {
        StoreIcon(ICON_FILE);
        MakeItem(ITEM, 1);
        MakeItem(ITEM + 1, 1);
        // Two separate flags forbid a tooltip, and both must clear one that is already attached.
        for (const uint32_t flags : { GM_CTL_ITEM_FLAG_NO_TOOLTIP, GM_CTL_ITEM_FLAG_DIMMED }) {
            SCOPED_TRACE(testing::Message() << std::hex << flags);
            const FrameId f = Image(0, ITEM);
            // The tooltip is there before any draw, because setting the item makes it.
            ASSERT_TRUE(FrameHasTooltip(f));
            // The flags go first: the tooltip is decided again when the next item is set, from the
            // flags held at that time.
            Send(f, GM_CTL_ITEM_MSG_SET_FLAGS, flags);
            GmCtlItemImageSet set = { 0, ITEM + 1, GM_CTL_ITEM_TYPE_ITEM };
            FrameSendMessage(f, GM_CTL_ITEM_MSG_SET_ITEM, &set, nullptr);
            EXPECT_FALSE(FrameHasTooltip(f));
            // A draw resets the look but carries the tooltip over, so this also shows that the
            // cleared state survives it.
            EXPECT_EQ(Draw(f).tooltip, nullptr);
            FrameDestroy(f);
        }
    });
}

TEST_F(ItemImage, WithoutAnItemOnlyTheFramesShow) {
    In([&] {
        const FrameId f = Image(GM_CTL_ITEM_FLAG_COUNT, 0, GM_CTL_ITEM_TYPES);
        // Key code 53 has label 4, so the missing label below comes from the missing item and not
        // from an unknown key.
        Send(f, GM_CTL_ITEM_MSG_SET_HOTKEY, 53);
        const GmCtlItemImageLook look = Draw(f);
        EXPECT_EQ(look.background, 0u);
        EXPECT_EQ(look.overlay, 0u);
        EXPECT_FALSE(look.icon);
        EXPECT_EQ(look.keyLabel, GM_CTL_ITEM_NO_IMAGE);
        EXPECT_EQ(look.digitCount, 0u);
        EXPECT_FALSE(FrameHasTooltip(f));
        EXPECT_EQ(Get(f, GM_CTL_ITEM_MSG_GET_COUNT), 0u);
        FrameDestroy(f);
    });
}

// Kinds and items from server data that name nothing show no item or the
// placeholder, never an assertion.
TEST_F(ItemImage, UnknownKindsRowsAndGoneItems) {
    In([&] {
        StoreIcon(ICON_FILE);
        const FrameId f = Image(0, 0, GM_CTL_ITEM_TYPES);
        // Kind 7 is past the three known ones, so the control drops the id 5 and holds no item.
        GmCtlItemImageSet set = { 0, 5, 7 };
        FrameSendMessage(f, GM_CTL_ITEM_MSG_SET_ITEM, &set, nullptr);
        EXPECT_EQ(Get(f, GM_CTL_ITEM_MSG_GET_ITEM), 0u);
        // A PvP item row without an icon file is no item.
        set = { 0, ITEM_PVP_ITEM_COUNT + 3, GM_CTL_ITEM_TYPE_PVP_ITEM };
        FrameSendMessage(f, GM_CTL_ITEM_MSG_SET_ITEM, &set, nullptr);
        EXPECT_EQ(Get(f, GM_CTL_ITEM_MSG_GET_ITEM), 0u);
        // A row that has an icon file is kept, and the kind alone selects the tooltip's procedure.
        set = { 0xff, 12, GM_CTL_ITEM_TYPE_PVP_ITEM };
        FrameSendMessage(f, GM_CTL_ITEM_MSG_SET_ITEM, &set, nullptr);
        EXPECT_EQ(Get(f, GM_CTL_ITEM_MSG_GET_ITEM), 12u);
        GmCtlItemImageLook look = Draw(f);
        EXPECT_EQ(look.tooltip, GmTipPvpItemProc);
        set = { 0, 6, GM_CTL_ITEM_TYPE_PVP_UNLOCK };
        FrameSendMessage(f, GM_CTL_ITEM_MSG_SET_ITEM, &set, nullptr);
        look = Draw(f);
        EXPECT_EQ(look.tooltip, GmTipUnlockProc);
        // An item gone before its draw shows the placeholder.
        MakeItem(ITEM, 3);
        set = { 0, ITEM, GM_CTL_ITEM_TYPE_ITEM };
        FrameSendMessage(f, GM_CTL_ITEM_MSG_SET_ITEM, &set, nullptr);
        // The control still holds the id after the item is gone. Its draw finds no texture and no
        // icon file id, and so shows the placeholder without the placeholder flag.
        ItemCliRemoveItem(ITEM);
        look = Draw(f);
        EXPECT_TRUE(look.icon);
        EXPECT_TRUE(look.placeholder);
        FrameDestroy(f);
    });
}

TEST_F(ItemImage, ThePreferenceTintsTheFrameByTheItemsKind) {
    In([&] {
        StoreIcon(ICON_FILE);
        // Flag 0x10 by itself gives the green 0xFF00FF00 expected below.
        MakeItem(ITEM, 1, 0x10);
        const FrameId f = Image(0, ITEM);
        // The preference outlives this control, so its value is kept here and put back at the end.
        const bool was = PrefGetFlag(88) != 0;
        PrefSetFlag(88, false);
        EXPECT_EQ(Draw(f).backgroundColor, 0xFFFFFFFFu);
        PrefSetFlag(88, true);
        EXPECT_EQ(Draw(f).backgroundColor, 0xFF00FF00u);
        // Only frame 0 is tinted.
        Send(f, GM_CTL_ITEM_MSG_SET_FLAGS, GM_CTL_ITEM_FLAG_FRAME_3);
        // The preference is still on and the item still has its flag; white returns because the
        // background is now image 3.
        EXPECT_EQ(Draw(f).backgroundColor, 0xFFFFFFFFu);
        PrefSetFlag(88, was);
        FrameDestroy(f);
    });
}

// The loading picture stands in until the icon file is stored, then fades
// and the image draws again; a new item takes it away.
TEST_F(ItemImage, TheLoadingPictureWaitsForTheIconFile) {
    constexpr FileId LATE = 700200;
    FrameId f = 0;
    In([&] {
        // The item names a file that is not stored yet, which is what makes the draw create the
        // loading picture.
        MakeItem(ITEM, 1, 0, LATE);
        f = Image(0, ITEM);
        Draw(f);
        ASSERT_TRUE(FrameGetChild(f, GM_CTL_ITEM_CHILD_LOADING));
        EXPECT_FALSE(GmCtlItemIconAvailable(ITEM, GM_CTL_ITEM_TYPE_ITEM));
    });
    // Long enough for the check timer to run while the file is still missing. The picture must
    // stay fully opaque.
    Advance(300);
    In([&] {
        const FrameId loading = FrameGetChild(f, GM_CTL_ITEM_CHILD_LOADING);
        ASSERT_TRUE(loading);
        EXPECT_FLOAT_EQ(FrameGetOpacity(loading), 1);
        StoreIcon(LATE);
        EXPECT_TRUE(GmCtlItemIconAvailable(ITEM, GM_CTL_ITEM_TYPE_ITEM));
    });
    // Storing the file tells the control nothing by itself; a later timer check has to find it and
    // start the fade.
    Advance(200);
    In([&] {
        const FrameId loading = FrameGetChild(f, GM_CTL_ITEM_CHILD_LOADING);
        ASSERT_TRUE(loading);
        // The fade runs on the content passes' time.
        IFrameContentUpdate(0.5f);
        // Half a second of a fade lasting 0.75 leaves 1 - 0.5 / 0.75, about a third.
        EXPECT_NEAR(FrameGetOpacity(loading), 1 - 0.5f / 0.75f, 1e-4);
        // This brings the total to one second, past the end of the fade, and the opacity must stop
        // at 0.
        IFrameContentUpdate(0.5f);
        EXPECT_FLOAT_EQ(FrameGetOpacity(loading), 0);
        EXPECT_TRUE(Draw(f).icon);
        // Another item (with its file) drops the picture; its draw makes none.
        MakeItem(ITEM + 1, 1);
        StoreIcon(ICON_FILE);
        GmCtlItemImageSet set = { 0, ITEM + 1, GM_CTL_ITEM_TYPE_ITEM };
        FrameSendMessage(f, GM_CTL_ITEM_MSG_SET_ITEM, &set, nullptr);
        // The faded picture was still a child, just invisible; setting another item is what
        // destroys it.
        EXPECT_FALSE(FrameGetChild(f, GM_CTL_ITEM_CHILD_LOADING));
        Draw(f);
        EXPECT_FALSE(FrameGetChild(f, GM_CTL_ITEM_CHILD_LOADING));
        FrameDestroy(f);
    });
}

// The image measures to the size message 76 gives, and takes it at once;
// its layout lays the loading picture over the whole image.
TEST_F(ItemImage, TheSizeMessageMeasuresAndTheLayoutCoversTheImage) {
    constexpr FileId LATE = 700201;
    In([&] {
        MakeItem(ITEM, 1, 0, LATE);
        // Created directly and not through Image, which would set a size and hide what the control
        // itself measures.
        GmCtlItemImageCreate create = { 0, 0, ITEM, GM_CTL_ITEM_TYPE_ITEM };
        const FrameId f = FrameCreate(UiGetRootFrame(), 0, 40, GmCtlItemImageProc, &create, L"Item");
        MathVec2 natural = {};
        FrameGetNaturalSize(&natural, f);
        // Until a size message comes, the control measures 1 by 1.
        EXPECT_FLOAT_EQ(natural.x, 1);
        EXPECT_FLOAT_EQ(natural.y, 1);
        const MathVec2 size = { 36, 48 };
        FrameSendMessage(f, GM_CTL_ITEM_MSG_SET_SIZE, const_cast<MathVec2 *>(&size), nullptr);
        FrameGetNaturalSize(&natural, f);
        EXPECT_FLOAT_EQ(natural.x, 36);
        EXPECT_FLOAT_EQ(natural.y, 48);
        Draw(f);
        MathVec2 pos = {}, rect = {};
        FrameGetRects(f, nullptr, &rect, nullptr, nullptr);
        EXPECT_FLOAT_EQ(rect.x, 36);
        EXPECT_FLOAT_EQ(rect.y, 48);
        const FrameId loading = FrameGetChild(f, GM_CTL_ITEM_CHILD_LOADING);
        ASSERT_TRUE(loading);
        // Draw created the loading picture in its content update, after its layout pass, so the
        // child has no place until another pass runs.
        IFrameLayoutPass();
        MathVec2 child = {};
        FrameGetRects(loading, &pos, &child, nullptr, nullptr);
        EXPECT_FLOAT_EQ(pos.x, 0);
        EXPECT_FLOAT_EQ(pos.y, 0);
        EXPECT_FLOAT_EQ(child.x, 36);
        EXPECT_FLOAT_EQ(child.y, 48);
        FrameDestroy(f);
    });
}

// An item whose record names no icon file (file id 0: the loopback
// server's goods) shows the placeholder for good: there is no file to wait
// for, so no loading picture covers it.
TEST_F(ItemImage, AnItemWithoutAnIconFileShowsThePlaceholderWithoutWaiting) {
    In([&] {
        MakeItem(ITEM, 1, 0, 0);
        const FrameId f = Image(0, ITEM);
        const GmCtlItemImageLook look = Draw(f);
        // The placeholder is drawn on the icon's own model, so it counts as an icon.
        EXPECT_TRUE(look.icon);
        EXPECT_TRUE(look.placeholder);
        // The same draw with a non-zero file id missing from the archive would have created the
        // picture; file id 0 rules it out.
        EXPECT_FALSE(FrameGetChild(f, GM_CTL_ITEM_CHILD_LOADING));
        FrameDestroy(f);
    });
}

} // namespace
