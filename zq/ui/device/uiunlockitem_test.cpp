// The item unlock page on the device: the type buttons, the components of
// two professions and the common group (one of them unlocked), the
// selected one in the detail with its free unlock, over generated art.
#include "zq/ui/device/uidevice.h"
#include "zq/ui/device/uidevwnd.h"

#include "engine/controls/ctl.h"
#include "zq/account/cli/accountcli.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charstat.h"
#include "zq/char/cli/charvendor.h"
#include "zq/const/const.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/vendor/vendor.h"
#include "zq/ui/ui.h"

#include <string>
#include <vector>

namespace {

using namespace uidevice;

// Shows the item unlock page for five components, picks one, expects the unlock button to be
// enabled, and compares the drawn pixels with the golden picture vendor_unlock_item. Texts, art
// and forms go in first, then the player's professions, reward points and free unlock, then the
// components from s_components. The window is made next; the service message adds the page, and a
// separate broadcast brings the component ids. That order matters, since the page has to exist to
// receive the offer, and the offer has to arrive before a component can be selected.
constexpr unsigned PLAYER = 7;
constexpr unsigned OWN_PROFESSION = 5;
constexpr unsigned OTHER_PROFESSION = 3;
// The account feature that counts the free unlocks of type 0.
constexpr unsigned FEATURE_TYPE_0 = 5;

// Panels and buttons in the shared skins' colours.
void StoreUnlockArt () {
    StorePanelArt(UI_ART_PAGE_PANEL, 0xff202838u, 0xff506078u);
    StorePanelArt(UI_ART_BG, 0xff181c28u, 0xff384058u, 64, 64);
    StorePanelArt(UI_ART_PAGE_TAB_SHOWN, 0xff405070u, 0xffa0b0d0u);
    StorePanelArt(UI_ART_PAGE_TAB, 0xff283040u, 0xff606880u);
    for (const uint32_t id : { UI_ART_BTN, UI_ART_BTN_DEFAULT, UI_ART_BTN_ACTIVE })
        StorePanelArt(id, 0xff306030u, 0xff80c080u);
    StorePanelArt(UI_ART_BTN_DISABLED, 0xff303030u, 0xff606060u);
    StoreArt(UI_ART_EXPAND, 64, 16, [] (unsigned x, unsigned y) { return RingTexel(x, y, 16, 0, 0.35f, 0xffc0c0c0u); });
    // The type buttons: 24 images of 32, a hue by type, pushed brighter.
    StoreArt(VN_ART_TYPE_BUTTONS, 256, 128, [] (unsigned x, unsigned y) {
        // Images are numbered row by row, eight to a row. Texel (40, 37) is in image 8 + 1 = 9,
        // whose pair number 9 / 2 = 4 picks 0xffa0a040; 9 is odd, so the hue is used at full
        // strength.
        const unsigned image = (y / 32) * 8 + x / 32;
        const uint32_t hues[6] = { 0xffc06040u, 0xff40a060u, 0xff4070c0u, 0xffa040a0u, 0xffa0a040u, 0xff40a0a0u };
        const uint32_t base = hues[image / 2 % 6];
        const unsigned cx = x % 32, cy = y % 32;
        const bool edge = cx < 2 || cy < 2 || cx >= 30 || cy >= 30;
        // For an even image the mask clears bits 5 and 6 of the three colour bytes and leaves the
        // alpha: 0xffc06040 becomes 0xff800000.
        return edge ? 0xffd0d0d0u : (image % 2) ? base
                                                : (base & 0xff9f9f9fu);
    });
    StoreArt(VN_ART_CHECK, 32, 32, [] (unsigned x, unsigned y) { return RingTexel(x, y, 32, 0.3f, 0.42f, 0xffffe060u); });
    StorePanelArt(VN_ART_TYPE_HIGHLIGHT, 0u, 0xffffffffu);
    // The selection and hover highlight: four images of 32.
    StoreArt(134701, 128, 32, [] (unsigned x, unsigned y) {
        const unsigned cx = x % 32;
        return cx < 2 || y < 2 || cx >= 30 || y >= 30 ? 0xffffd040u : 0x30ffd040u;
    });
}

// The forms the program's data holds: the group header, and the cells
// (icon, name, the unlocked mark at the right; the detail with its
// description under the name).
void RegisterUnlockForms () {
    constexpr uint32_t LT = FRAME_FORM_L | FRAME_FORM_T;
    // The label also carries the right flag, and its 22 + 178 reaches the full width of 200.
    RegisterForm(L"UiCtlGroupHeader", { 200, 20 }, { { 0, 2, 2, 16, 16, LT, 0, 0 }, { 1, 22, 0, 178, 20, LT | FRAME_FORM_R, 0, 0 } });
    // One layout serves both the plain and the unlocked form, so a change here moves both. The
    // named list keeps its array alive until the function returns, which is why it can be passed
    // twice.
    const std::initializer_list<FrameFormControl> row = {
        { (uint32_t)VN_ITEM_CHILD_SELECTION, 0, 0, 460, 28, LT, 0, 0 },
        { (uint32_t)VN_ITEM_CHILD_IMAGE, 2, 2, 24, 24, LT, 0, 0 },
        { (uint32_t)VN_ITEM_CHILD_NAME, 32, 6, 300, 20, LT, 0, 0 },
        { (uint32_t)VN_UNLOCK_CELL_CHILD_TAG, 360, 6, 96, 20, LT, 0, 0 },
    };
    RegisterForm(L"VnUnlockItem-Item", { 460, 28 }, row);
    RegisterForm(L"VnUnlockItem-Item-Unlocked", { 460, 28 }, row);
    const std::initializer_list<FrameFormControl> detail = {
        { (uint32_t)VN_ITEM_CHILD_IMAGE, 0, 0, 32, 32, LT, 0, 0 },
        { (uint32_t)VN_ITEM_CHILD_NAME, 40, 0, 300, 20, LT, 0, 0 },
        { (uint32_t)VN_ITEM_CHILD_DESCRIPTION, 40, 22, 300, 20, LT, 0, 0 },
        { (uint32_t)VN_UNLOCK_CELL_CHILD_TAG, 360, 0, 96, 20, LT, 0, 0 },
    };
    RegisterForm(L"VnUnlockItem-Item-Detail", { 460, 44 }, detail);
    RegisterForm(L"VnUnlockItem-Item-Unlocked-Detail", { 460, 44 }, detail);
}

// One row of the offer. The test copies profession and target into the item's mods and cost into
// its unlock cost.
struct Component {
    uint32_t id;
    uint32_t target;
    uint32_t profession;
    uint32_t cost;
    const wchar_t * name;
};

// Rows with profession 0 belong to neither of the two professions, and they are the ones with a
// target. Row 502 is the one whose cost is 0.
const Component s_components[] = {
    { 501, 0, OWN_PROFESSION, 1000, L"Rune of Swift Hands" },
    { 502, 0, OWN_PROFESSION, 0, L"Rune of Old Oaths" },
    { 503, 0, OTHER_PROFESSION, 1000, L"Rune of the Far Shore" },
    { 504, 27, 0, 500, L"Hilt of Embers" },
    { 505, 15, 0, 500, L"Grip of Frost" },
};

TEST_F(WindowsOnDevice, TheItemUnlockPage) {
    FrameId window = 0;
    In([&] {
        const std::wstring feature = L"Free unlock";
        std::map<uint32_t, std::wstring> strings = {
            { 3, L"" },
            { 4, L"%num1%" },
            { 8, L"%str1%" },
            { 967, L"Close" },
            { 1065, L"%num1% %str1%" },
            { 1066, L"Left: %str1%" },
            { 1070, L"Reward points: %num1%" },
            { 1072, L"Unlock" },
            { 1073, L"Pick an item type, then a component to unlock for the account." },
            { 1074, L"Price: %num1% %str1%" },
            { 1075, L"Price: %num1% points" },
            { 1076, L"Unlocked" },
            { 1071, L"Unlock items" },
            { 61766, L"Any profession" },
        };
        // These ids are looked up at run time, so they are added after the literal ones; an id
        // already in the map would have its text replaced.
        strings[ConstCharGetProfessionName(OWN_PROFESSION)] = L"Ritualist";
        strings[ConstCharGetProfessionName(OTHER_PROFESSION)] = L"Monk";
        strings[UiGetAccountFeatureName(0)] = feature;
        UseStrings(m_dir.Path(L"strings.dat"), strings);
        StoreUnlockArt();
        RegisterUnlockForms();
        CharCliAgentSetControlled(PLAYER);
        ASSERT_TRUE(CharCliAgentSetProfessions(PLAYER, OWN_PROFESSION, 0));
        CharCliSetStat(VN_STAT_REWARD_POINTS, 1500);
        ASSERT_TRUE(AccountCliSetFeature(FEATURE_TYPE_0, 1, 0));
        for (const Component & c : s_components) {
            ItemData data = {};
            data.type = ITEM_TYPE_COMPONENT;
            ASSERT_TRUE(ItemCliSetData(c.id, data));
            // Text 8 is just %str1%, so a literal encoded with it reads as the plain name, for
            // example Hilt of Embers.
            const std::wstring name = TextEncodeFormat(8, TEXT_PARAM_LITERAL_FIRST, c.name, 0);
            ASSERT_TRUE(ItemCliSetDetails(c.id, { 10, name.c_str(), nullptr, false, 0 }));
            ASSERT_TRUE(ItemCliSetMods(c.id, { c.profession, 0, c.target }));
            ASSERT_TRUE(ItemCliSetUnlockCost(c.id, c.cost));
        }
        HideRootChildren();
        window = FrameCreate(UiGetRootFrame(), 0, 13, VnFrameProc, nullptr, L"Vendor");
        FrameSetPos(window, { 136, 48 });
        FrameSetSize(window, { 520, 440 });
        UiMsgVendorService service = { CHAR_TRANSACTION_UNLOCK_ITEM, 31, 0, 1, 0, 0, nullptr, 0, 0 };
        FrameSendMessage(window, VN_MSG_ADD_SERVICE, &service, nullptr);
        const FrameId pages = FrameGetChild(window, VN_CHILD_PAGES);
        FrameSetPos(pages, { 0, 0 });
        FrameSetSize(pages, { 520, 440 });
        std::vector<uint32_t> ids;
        for (const Component & c : s_components)
            ids.push_back(c.id);
        // The offer points into ids, so the vector must not grow or go away until the broadcast
        // returns.
        const UiMsgVendorUnlockItemOffer offer = { CHAR_TRANSACTION_UNLOCK_ITEM, (uint32_t)ids.size(), ids.data() };
        // The cast is there because the call takes a non-const pointer; the offer itself is const,
        // so a receiver must not write to it.
        FrameBroadcast(UI_MSG_VENDOR_UNLOCK_ITEM_OFFER, const_cast<UiMsgVendorUnlockItemOffer *>(&offer), nullptr);
        // The first rune of the player's own profession chosen.
        const FrameId page = CtlPageGetItemFrame(pages, 0);
        // There are two levels of list: the outer one is keyed by profession, and a group holds an
        // inner list keyed by component id.
        const FrameId groups = CtlViewGetPage(FrameGetChild(page, VN_UNLOCK_ITEM_CHILD_LIST));
        const FrameId own = CtlFrameListGetItemFrameId(groups, (int32_t)OWN_PROFESSION);
        CtlFrameListSetSelection(FrameGetChild(own, VN_UNLOCK_GROUP_CHILD_LIST), 501);
        // Component 501 costs 1000 against 1500 reward points, and a free unlock is set too.
        EXPECT_TRUE(FrameIsEnabled(FrameGetChild(page, VN_UNLOCK_ITEM_CHILD_UNLOCK)));
    });
    CheckGolden("vendor_unlock_item", Settled());
    In([&] {
        FrameDestroy(window);
        ItemCliRemoveAllMods();
        ItemCliRemoveAllUnlockCosts();
        ItemCliRemoveAllData();
        ItemCliRemoveAllDetails();
        AccountCliFeaturesReset();
        CharCliSetStat(VN_STAT_REWARD_POINTS, 0);
        CharCliAgentSetControlled(0);
    });
}

} // namespace
