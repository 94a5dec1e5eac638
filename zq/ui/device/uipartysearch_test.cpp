// The party search window on the device: three categories of posted
// parties, the own entry, request icons and a party's card.
#include "zq/ui/device/uidevice.h"
#include "zq/ui/device/uidevwnd.h"

#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/party/cli/partylocal.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gm.h"
#include "zq/ui/game/party/pslocal.h"
#include "zq/ui/ui.h"

namespace {

using namespace uidevice;

uint32_t Tile (unsigned x, unsigned y, unsigned w, unsigned h, uint32_t fill, uint32_t edge) {
    return (x < 2 || y < 2 || x + 2 >= w || y + 2 >= h) ? edge : fill;
}

void StorePartySearchArt () {
    StoreArt(UI_ART_PAGE_PANEL, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff202838u, 0xff506078u); });
    StoreArt(UI_ART_BG, 64, 64, [] (unsigned x, unsigned y) { return Tile(x, y, 64, 64, 0xff181c28u, 0xff384058u); });
    // The shown tab is brighter than the other tabs, so the picture tells which one is open.
    StoreArt(UI_ART_PAGE_TAB_SHOWN, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff405070u, 0xffa0b0d0u); });
    StoreArt(UI_ART_PAGE_TAB, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff283040u, 0xff606880u); });
    for (const uint32_t id : { UI_ART_BTN, UI_ART_BTN_DEFAULT, UI_ART_BTN_ACTIVE })
        StoreArt(id, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff306030u, 0xff80c080u); });
    StoreArt(UI_ART_BTN_DISABLED, 32, 32, [] (unsigned x, unsigned y) { return Tile(x, y, 32, 32, 0xff303030u, 0xff606060u); });
    StoreArt(UI_ART_EXPAND, 64, 16, [] (unsigned x, unsigned y) { return RingTexel(x, y, 16, 0, 0.35f, 0xffc0c0c0u); });
    StorePanelArt(UI_ART_TIP_BORDER, 0xe0101820, 0xffa0a0a0);
    // The request icons: asked (green), asking (blue), both (yellow).
    StoreArt(265576, 128, 16, [] (unsigned x, unsigned y) {
        // One colour for each 32-texel cell. x / 32 reaches 3 at the right end of the 128 texels,
        // so the fourth, transparent entry keeps the index in range.
        const uint32_t colours[] = { 0xff40c040u, 0xff4080ffu, 0xffffd040u, 0 };
        return RingTexel(x % 32, y, 16, 0, 0.4f, colours[x / 32]);
    });
}

// Puts an entry into the search state at the index equal to its id, as the list is looked up by
// id. Use each id once: the slot is overwritten without a look at what it held.
void Add (uint32_t id, uint32_t type, uint32_t region, uint32_t size, const wchar_t description[], uint32_t key) {
    TArray<PartySearchEntry *> & entries = PartyCliContext()->search.entries;
    // Fills the gap with nulls up to and including id: on an empty array, id 1 adds two slots, and
    // slot 0 stays null.
    while (entries.Count() <= id)
        entries.ArrayAdd(nullptr);
    // Zeroed memory, so the fields not set below read as 0. The search state holds the entry from
    // here on.
    auto * e = static_cast<PartySearchEntry *>(MemAlloc(sizeof(PartySearchEntry), MEM_FLAG_ZERO, __FILE__, __LINE__));
    e->searchId = id;
    e->mode = type;
    e->value2 = 1;
    e->value3 = region;
    e->value4 = size;
    // Spreads the value over 1 to 9: id 6 gives 7, and id 9 would give 1.
    e->value10 = 1 + id % 9;
    e->value12 = 20;
    e->value13 = key;
    StrCopy(e->description, description, 32);
    StrCopy(e->name, (L"Leader " + std::to_wstring(id)).c_str(), 20);
    entries[id] = e;
}

// The texts the parties list and the card show, in plain words.
void UsePartySearchStrings (const std::wstring & path) {
    // Some ids share one text, such as 52271 to 52273, so the picture cannot tell which of them
    // was used. String 1222 shows its second parameter here, not the first.
    UseStrings(path, {
                         { 1, L"" },
                         { 8, L"%str1%" },
                         { 1222, L"%str2%" },
                         { 57782, L"Questing" },
                         { 57784, L"Missions" },
                         { 57785, L"Trading" },
                         { 57786, L"Guild" },
                         { 57833, L"Other" },
                         { 57884, L"%str1% (%num1%)" },
                         { 57885, L"%str1% (%num1% of %num2%)" },
                         { 52271, L"%num1% pl." },
                         { 52272, L"%num1% pl." },
                         { 52273, L"%num1% pl." },
                         { 57778, L"%str1%" },
                         { 57736, L"%str1%" },
                         { 57775, L"%str1%" },
                         { 52269, L"Dist. %num1%" },
                         { 52270, L"Dist. %num1%" },
                         { 57776, L"%str1%" },
                         { 57770, L"%str1% asks to join" },
                         { 57771, L"You asked %str1%" },
                         { 57772, L"%str1% and you both asked" },
                         { 57317, L"Posted by %str1%: %str2%" },
                     });
}

class PartySearchOnDevice : public WindowsOnDevice {
protected:
    CFileTestDir m_dir{ L"zq-uipsearch" };
};

// Fills the client's search state directly, without a server, then creates both frames over it.
TEST_F(PartySearchOnDevice, ThePartySearchWithThreeCategoriesAndACard) {
    StorePartySearchArt();
    FrameId window = 0, card = 0;
    In([&] {
        UsePartySearchStrings(m_dir.Path(L"strings.dat"));
        // Child 0 is a 16 by 16 square at the left; child 1 starts at 22 and is 178 wide, which
        // ends exactly at the form's 200. Its left and right flags tie it to both sides. The form
        // is registered before the window that uses it is created.
        RegisterForm(L"UiCtlGroupHeader", { 200, 20 }, { { 0, 2, 2, 16, 16, FRAME_FORM_L | FRAME_FORM_T, 0, 0 }, { 1, 22, 0, 178, 20, FRAME_FORM_L | FRAME_FORM_R | FRAME_FORM_T, 0, 0 } });
        MissionCliContext()->districtNumber = 1;
        // Entries 3 and 6 carry region 4 and the others region 3, so the list mixes the own region
        // with another one.
        MissionCliContext()->districtRegion = 3;
        GmContextGet().partySearchTab = PS_LIST_PARTIES;
        // The second argument sorts the entries into three categories: three of type 1, one of
        // type 2 and two of type 0.
        Add(1, 1, 3, 2, L"Own party", 10);
        Add(2, 1, 3, 3, L"Hunting", 20);
        Add(3, 1, 4, 1, L"", 30);
        Add(4, 2, 3, 4, L"Trading", 5);
        Add(5, 0, 3, 2, L"Questing together", 7);
        Add(6, 0, 4, 6, L"Full soon", 9);
        PartySearchState & s = PartyCliContext()->search;
        s.ownId = 1;
        // The bits are indexed by search id and cover each request icon once: 2 is only incoming,
        // 5 only outgoing, and 6 is in both sets.
        s.incoming.BitArraySetBit(2);
        s.outgoing.BitArraySetBit(5);
        s.outgoing.BitArraySetBit(6);
        s.incoming.BitArraySetBit(6);
        HideRootChildren();
        window = FrameCreate(UiGetRootFrame(), 0, 13, PartySearch, nullptr, L"PartySearch");
        FrameAddClass(window, UiCtlBackgroundProc, 0);
        FrameSetPos(window, { 40, 160 });
        FrameSetSize(window, { 640, 360 });
        // Passed by address as the card's creation parameter, and it lives only until this block
        // ends. Entry 6 has requests in both directions, so the card covers that case.
        uint32_t id = 6;
        card = FrameCreate(UiGetRootFrame(), PS_ENTRY_STYLE_CARD, 14, PtSearchPartyEntryProc, &id, nullptr);
        // The card ends at y = 150 and the window starts at 160, so they do not overlap in the
        // picture.
        FrameSetPos(card, { 500, 10 });
        FrameSetSize(card, { 280, 140 });
    });
    CheckGolden("party_search", Settled());
    // The frames are destroyed before the entries they show are cleared. The own id and both
    // request sets are then reset one by one, so that no later test finds them set.
    In([&] {
        FrameDestroy(card);
        FrameDestroy(window);
        PartyCliSearchClear();
        PartyCliContext()->search.ownId = 0;
        PartyCliContext()->search.incoming.ArraySetCount(0);
        PartyCliContext()->search.outgoing.ArraySetCount(0);
    });
}

} // namespace
