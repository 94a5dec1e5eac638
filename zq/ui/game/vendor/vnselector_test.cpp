// The selector buttons: the image of each value, the item types' tooltips
// and the values the buttons keep.
#include "zq/ui/game/vendor/vendor.h"
#include "zq/ui/game/vendor/vendortest.h"

#include "zq/ui/game/gm.h"

#include "engine/text/text.h"

#include <string>

namespace {

using namespace vendortest;

// One coded text wrapped in format 54505. The trailing 0 ends the variable argument list, so each
// added parameter must go before it.
std::wstring Line (uint32_t text) {
    return TextEncodeFormat(54505, TEXT_PARAM_CODED_FIRST, TextEncode(text), 0);
}
std::wstring Lines (uint32_t first, uint32_t second) {
    // Both lines are kept in named strings because the format call takes raw pointers into them,
    // which must stay valid until it returns.
    const std::wstring a = Line(first), b = Line(second);
    return TextEncodeFormat(54506, TEXT_PARAM_CODED_FIRST, a.c_str(), TEXT_PARAM_CODED_FIRST + 1, b.c_str(), 0);
}

TEST(VendorSelectors, ImagesOfTheValues) {
    // Pairs of item type and image. The images rise in steps of two in an order of their own, not
    // by type id: type 27 has image 2 and type 2 has image 4. Types 1 and 46 have no image and
    // give -1.
    const std::pair<uint32_t, int32_t> types[] = { { 0, 0 }, { 27, 2 }, { 2, 4 }, { 15, 6 }, { 5, 8 }, { 26, 10 }, { 32, 12 }, { 35, 14 }, { 36, 16 }, { 40, 18 }, { 12, 20 }, { 22, 22 }, { 1, -1 }, { 46, -1 } };
    for (const auto & t : types)
        EXPECT_EQ(VnItemTypeImage(t.first), t.second) << t.first;
    // Professions 0 and 11 share image 20, so the mapping can't be inverted. 12 is past the
    // professions and gives -1.
    const std::pair<uint32_t, int32_t> professions[] = { { 1, 0 }, { 2, 2 }, { 5, 4 }, { 6, 6 }, { 4, 8 }, { 3, 10 }, { 7, 12 }, { 8, 14 }, { 10, 16 }, { 9, 18 }, { 0, 20 }, { 11, 20 }, { 12, -1 } };
    for (const auto & p : professions)
        EXPECT_EQ(VnProfessionImage(p.first), p.second) << p.first;
}

TEST_F(Vendor, TheItemTypesTooltips) {
    In([] {
        // Type 40 has one line, type 12 always two; type 0 shows its
        // second type text first.
        EXPECT_EQ(std::wstring(VnItemTypeTooltip(40)), Line(39906));
        // The result is copied into a wstring so that the characters are compared and not the
        // pointers.
        EXPECT_EQ(std::wstring(VnItemTypeTooltip(12)), Lines(39659, 39661));
        // Either text may be VN_TEXT_NONE. With both present the order is b, then a; with one
        // missing the tooltip shrinks to a single line.
        const uint32_t a = GmItemGetTypeTextId(0, GM_ITEM_FLAG_A), b = GmItemGetTypeTextId(0, GM_ITEM_FLAG_B);
        if (a != VN_TEXT_NONE && b != VN_TEXT_NONE)
            EXPECT_EQ(std::wstring(VnItemTypeTooltip(0)), Lines(b, a));
        else
            EXPECT_EQ(std::wstring(VnItemTypeTooltip(0)), Line(a != VN_TEXT_NONE ? a : b));
        // Even a type without an image, such as 1, must give a string and not null.
        for (uint32_t type = 0; type < ITEM_TYPES; ++type)
            EXPECT_NE(VnItemTypeTooltip(type), nullptr) << type;
    });
}

TEST_F(Vendor, SelectorButtonsKeepTheirValues) {
    In([] {
        const FrameId parent = FrameCreate(UiGetRootFrame(), 0, WINDOW, nullptr, nullptr, nullptr);
        const FrameId type = FrameCreate(parent, 0, 0, VnItemTypeButtonProc, nullptr, nullptr);
        const FrameId profession = FrameCreate(parent, 0, 1, VnProfessionButtonProc, nullptr, nullptr);
        // Before any value is set, a button must report its own "none" constant.
        uint32_t value = 0;
        FrameSendMessage(type, VN_SELECTOR_MSG_GET_VALUE, nullptr, &value);
        EXPECT_EQ(value, VN_ITEM_TYPE_NONE);
        FrameSendMessage(profession, VN_SELECTOR_MSG_GET_VALUE, nullptr, &value);
        EXPECT_EQ(value, VN_PROFESSION_NONE);
        // The value travels in the message pointer itself, so nothing is dereferenced. Reading
        // back goes the other way, through the result pointer.
        FrameSendMessage(type, VN_SELECTOR_MSG_SET_VALUE, reinterpret_cast<void *>(12), nullptr);
        FrameSendMessage(type, VN_SELECTOR_MSG_GET_VALUE, nullptr, &value);
        EXPECT_EQ(value, 12u);
        FrameSendMessage(profession, VN_SELECTOR_MSG_SET_VALUE, reinterpret_cast<void *>(3), nullptr);
        FrameSendMessage(profession, VN_SELECTOR_MSG_GET_VALUE, nullptr, &value);
        EXPECT_EQ(value, 3u);
        // Both are check buttons.
        EXPECT_TRUE(FrameTestStyles(type, CTL_BTN_STYLE_CHECK));
        EXPECT_TRUE(FrameHasClass(profession, CtlBtnProc));
    });
}

} // namespace
