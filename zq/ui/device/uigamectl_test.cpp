// The game's item icons, an item tooltip and the colour picker on the
// device.
#include "zq/ui/device/uidevwnd.h"

#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "engine/frame/frtext.h"
#include "zq/item/cli/itemcli.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/controls/colorpick.h"
#include "zq/ui/game/controls/itemctl.h"
#include "zq/ui/game/gmtipitem.h"
#include "zq/ui/ui.h"

namespace {

using namespace uidevice;

constexpr FileId ICON_FILE = 700500;
constexpr FileId LATE_ICON_FILE = 700501;

template <class F>
void StoreGridArt (FileId id, unsigned artW, unsigned artH, unsigned cellW, unsigned cellH, F f) {
    const unsigned columns = artW / cellW, rows = artH / cellH;
    StoreArt(id, artW, artH, [&] (unsigned x, unsigned y) {
        const unsigned cx = x / cellW, cy = y / cellH;
        if (cx >= columns || cy >= rows)
            return 0u;
        return f(cy * columns + cx, x % cellW, y % cellH);
    });
}

// The item image's art, each picture telling which it is: frames as
// borders of their image's colour, digits and key labels as bars of their
// number's length, the badges as discs, the icon a blue square with a
// white diagonal.
void StoreItemArt () {
    const uint32_t frameColors[4] = { 0xff808080u, 0xff40c0ffu, 0xffffc040u, 0xffc040ffu };
    StoreGridArt(108152, 128, 128, 52, 64, [&] (unsigned i, unsigned x, unsigned y) {
        const bool edge = x < 3 || y < 3 || x > 48 || y > 60;
        return edge ? frameColors[i] : 0xff202020u;
    });
    StoreGridArt(108154, 128, 128, 52, 64, [&] (unsigned i, unsigned x, unsigned y) { return i && x < 8 && y < 8 ? frameColors[i] : 0u; });
    StoreGridArt(107278, 128, 64, 20, 20, [] (unsigned i, unsigned x, unsigned y) {
        if (i == 11)
            return RingTexel(x, y, 20, 0, 0.45f, 0xffff4040u);
        return i < 10 && y >= 4 && y < 16 && x >= 2 && x < 2 + 2 * (i + 1) && x < 19 ? 0xffffffffu : 0u;
    });
    StoreGridArt(143031, 128, 128, 24, 24, [] (unsigned i, unsigned x, unsigned y) { return y >= 8 && y < 16 && x < 2 * (i + 1) && x < 24 ? 0xffffff40u : 0u; });
    StoreArt(197730, 64, 64, [] (unsigned x, unsigned y) { return x == y || x + y == 63 ? 0xffffffffu : 0xff505050u; });
    StoreArt(337391, 64, 64, [] (unsigned x, unsigned y) { return RingTexel(x, y, 64, 0, 0.45f, 0xff40ff40u); });
    StoreArt(257172, 64, 64, [] (unsigned x, unsigned y) { return ((x / 8 + y / 8) % 2) ? 0xa0000000u : 0x60ffffffu; });
    StoreArt(ICON_FILE, 64, 64, [] (unsigned x, unsigned y) { return x == y || x + 1 == y ? 0xffffffffu : 0xff3060c0u; });
}

void MakeItem (unsigned id, FileId icon, uint32_t quantity, uint32_t flags = 0) {
    ItemData data = {};
    data.fileId = icon;
    data.type = 2;
    data.flags = flags;
    ASSERT_TRUE(ItemCliSetData(id, data));
    ASSERT_TRUE(ItemCliSetPlace(id, { 1, 1, id, ITEM_EQUIP_SLOTS, quantity }));
}

FrameId ItemAt (float x, float y, uint32_t flags, unsigned item, uint32_t hotkey) {
    GmCtlItemImageCreate create = { flags, 0, item, GM_CTL_ITEM_TYPE_ITEM };
    const FrameId f = FrameCreate(UiGetRootFrame(), 0, 200 + (int32_t)item, GmCtlItemImageProc, &create, nullptr);
    FrameSetPos(f, { x, y });
    FrameSetSize(f, { 58, 72 });
    if (hotkey)
        FrameSendMessage(f, GM_CTL_ITEM_MSG_SET_HOTKEY, reinterpret_cast<void *>((uintptr_t)hotkey), nullptr);
    return f;
}

class GameControlsOnDevice : public WindowsOnDevice {
protected:
    void TearDown () override {
        if (m_device)
            In([] { ItemCliRemoveAllData(); });
        WindowsOnDevice::TearDown();
    }
};

// Left to right: a stack of 250 with badge 4 and key label 4 (key 53), a
// placeholder with badge 5 and label 13 (key 35), the dimmed look with
// frame 3, the tint of a green item under the preference, an item whose
// icon is not here yet under its loading picture.
TEST_F(GameControlsOnDevice, ItemIconsWithDigitsBadgesAndKeyLabels) {
    StoreItemArt();
    std::vector<FrameId> icons;
    In([&] {
        HideRootChildren();
        PrefSetFlag(88, 1);
        MakeItem(1, ICON_FILE, 250);
        MakeItem(2, ICON_FILE, 7);
        MakeItem(3, ICON_FILE, 1);
        MakeItem(4, ICON_FILE, 12, 0x10);
        MakeItem(5, LATE_ICON_FILE, 3);
        icons.push_back(ItemAt(100, 200, GM_CTL_ITEM_FLAG_COUNT | GM_CTL_ITEM_FLAG_BADGE_4, 1, 53));
        icons.push_back(ItemAt(200, 200, GM_CTL_ITEM_FLAG_COUNT | GM_CTL_ITEM_FLAG_PLACEHOLDER | GM_CTL_ITEM_FLAG_BADGE_5, 2, 35));
        icons.push_back(ItemAt(300, 200, GM_CTL_ITEM_FLAG_FRAME_3 | GM_CTL_ITEM_FLAG_DIMMED, 3, 7));
        icons.push_back(ItemAt(400, 200, GM_CTL_ITEM_FLAG_COUNT, 4, 0));
        icons.push_back(ItemAt(500, 200, GM_CTL_ITEM_FLAG_COUNT, 5, 0));
    });
    Draw(0.016f);
    const std::vector<uint32_t> pixels = Draw(0.016f);
    In([&] {
        GmCtlItemImageLook look = {};
        FrameSendMessage(icons[0], GM_CTL_ITEM_MSG_GET_LOOK, nullptr, &look);
        EXPECT_EQ(look.digitCount, 3u);
        EXPECT_EQ(look.keyLabel, 4u);
        EXPECT_TRUE(FrameGetChild(icons[4], GM_CTL_ITEM_CHILD_LOADING));
    });
    CheckGolden("item_icons", pixels);
    In([&] {
        for (FrameId f : icons)
            FrameDestroy(f);
        PrefSetFlag(88, 0);
    });
}

// A stack tooltip: the item's title, no description, the stack line.
// A description too wide for 400 units wraps within them.
TEST_F(GameControlsOnDevice, AnItemTooltip) {
    FrameId tip = 0;
    In([&] {
        UseStrings(m_dir.Path(L"strings.dat"), {
                                                   { 1, L"" },
                                                   { 8, L"%str1%" },
                                                   { ItemTypeGetNameText(2), L"Iron Blade" },
                                                   { GM_TIP_ITEM_TEXT_STACKS, L"%str1% - %num1% stacks of %num2%" },
                                                   { GM_TIP_ITEM_TEXT_STACK, L"%str1% - stacks of %num1%" },
                                               });
        StorePanelArt(UI_ART_TIP_BORDER, 0xe0101820, 0xffa0a0a0);
        HideRootChildren();
        MakeItem(1, ICON_FILE, 250);
        GmTipItemPairCreate create = { 1, 100, 255 };
        tip = FrameCreate(UiGetRootFrame(), 0, 300, GmTipItemStackProc, &create, nullptr);
        FrameSetPos(tip, { 200, 300 });
        FrameSetSize(tip, { 300, 80 });
    });
    const std::vector<uint32_t> pixels = Settled();
    CheckGolden("item_tooltip", pixels);
    In([&] {
        MathVec2 size = {}, title = {};
        FrameMeasure(&title, FrameGetChild(tip, GM_TIP_ITEM_CHILD_TITLE), { 100000, 100000 });
        ASSERT_GT(title.y, 0);
        // Without a description the title and the stack line stand one
        // text line apart, with no gap for the description.
        MathVec2 stack = {};
        FrameMeasure(&stack, FrameGetChild(tip, GM_TIP_ITEM_CHILD_STACK), { 400, 100000 });
        const FrameId inner = tip;
        MathRect margins = {};
        FrameGetMargins(inner, &margins);
        std::wstring words;
        for (int i = 0; i < 60; ++i)
            words += L"wide words ";
        CtlTextMlSetCodedText(FrameGetChild(tip, GM_TIP_ITEM_CHILD_DESCRIPTION), TextEncodeFormat(8, TEXT_PARAM_LITERAL_FIRST, words.c_str(), 0));
        SettleText();
        FrameMeasure(&size, tip, { 2000, 2000 });
        MathVec2 description = {};
        FrameMeasure(&description, FrameGetChild(tip, GM_TIP_ITEM_CHILD_DESCRIPTION), { GM_TIP_ITEM_MAX_WIDTH, 100000 });
        EXPECT_LE(size.x - margins.x0 - margins.x1, GM_TIP_ITEM_MAX_WIDTH + 0.01f);
        EXPECT_GT(description.y, 2 * title.y);
        FrameDestroy(tip);
    });
}

// Eight guild colours in one row, the first the none swatch, swatch 3
// chosen at full size; and two rows of four item dyes.
TEST_F(GameControlsOnDevice, ColourPickers) {
    StoreArt(175123, 128, 32, [] (unsigned x, unsigned y) {
        const unsigned i = x / 32, ix = x % 32;
        const bool edge = ix < 2 || y < 2 || ix > 29 || y > 29;
        switch (i) {
            case 0:
                return edge ? 0xff909090u : 0u;
            case 2:
                return edge ? 0xffffffffu : 0u;
            case 3:
                return ix >= 3 && y >= 3 && ix <= 28 && y <= 28 ? 0xffc04040u : 0u;
            default:
                return 0u;
        }
    });
    static const uint32_t guild[8] = { 0, 0x00ff8000u, 0x00ff8020u, 0x00ff8040u, 0x00ff8060u, 0x00ff8080u, 0x00ff80a0u, 0x00ff80c0u };
    static const uint32_t dyes[8] = { 0x00000001u, 0x00010002u, 0x00020003u, 0x00030004u, 0x00040005u, 0x00050006u, 0x00060007u, 0x00070008u };
    FrameId one = 0, two = 0;
    In([&] {
        HideRootChildren();
        GmCtlColorPickCreate a = { guild, 1, 1, 8, 1, 3 };
        one = FrameCreate(UiGetRootFrame(), 0, 400, GmCtlColorPickProc, &a, nullptr);
        FrameSetPos(one, { 100, 150 });
        FrameSetSize(one, { 400, 50 });
        GmCtlColorPickCreate b = { dyes, 0, 0, 8, 2, GM_CTL_COLOR_PICK_NONE };
        two = FrameCreate(UiGetRootFrame(), 0, 401, GmCtlColorPickProc, &b, nullptr);
        FrameSetPos(two, { 100, 300 });
        FrameSetSize(two, { 200, 100 });
    });
    // The chosen swatch springs to its full size on the frame loop's ticks.
    for (int i = 0; i < 30; ++i) {
        In([] {
            FrameMsgTick tick = { 0.033f, 0.033f };
            CMsg::Broadcast(FRAME_MSG_TICK, &tick, nullptr);
        });
        Draw(0.033f);
    }
    const std::vector<uint32_t> pixels = Draw(0.033f);
    In([&] {
        GmCtlColorSwatchLook look = {};
        FrameSendMessage(FrameGetChild(one, 3), GM_CTL_COLOR_SWATCH_MSG_GET_LOOK, nullptr, &look);
        EXPECT_NEAR(look.scale, 1, 1e-3f);
    });
    CheckGolden("colour_picker", pixels);
    In([&] {
        FrameDestroy(one);
        FrameDestroy(two);
    });
}

} // namespace
