// The PvP item creation window against the loopback game server: the
// lists a page fills for the player and a hero, their order and selection,
// the locked upgrades, the shared dye, and the creation requests (0x8d).
#include "zq/ui/game/guild/guildtest.h"
#include "zq/ui/game/pvpitem/pvpitem.h"

#include "base/rtl/array.h"
#include "engine/dialog/dlg.h"
#include "engine/text/textshowtest.h"
#include "zq/account/cli/accountcli.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charattrib.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charequip.h"
#include "zq/char/cli/charhero.h"
#include "zq/const/const.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/controls/colorpick.h"
#include "zq/ui/game/gmagentstatus.h"

#include <gtest/gtest.h>

#include <algorithm>

using texttest::Show;

namespace {

// GoogleTest owns the environment after this call. It is registered during static initialisation,
// so it is in place before the first test runs.
testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new uitest::ChannelEnvironment);
// A static object whose constructor installs the assert report before main. The output is flushed
// at once, so the line is not lost if the process ends right after the assert.
struct AssertPrinter {
    AssertPrinter() {
        ErrSetAssertReportProc([] (const char expr[], const char path[], int line) { fprintf(stderr, "ASSERT %s %s:%d\n", expr, path, line); fflush(stderr); });
    }
} s_printer;

constexpr unsigned PLAYER = 7;
constexpr unsigned HERO = 8;
constexpr unsigned HERO_ID = 1;
// The window's child id under the root frame. The next id, 49, belongs to the holder that MakeList
// creates, and TearDown looks for both.
constexpr int32_t PVP_WINDOW = 48;
constexpr uint32_t MSG_CREATE_PVP_ITEM = 0x8d;

// An entry's child id is its code, so walking the children in sibling order gives the codes in the
// order the tests check. Hidden entries are left out, because a list may hold entries it does not
// show.
std::vector<int32_t> Codes (FrameId list) {
    std::vector<int32_t> codes;
    const FrameId entries = PvpItemListEntries(list);
    for (FrameId c = FrameGetRelative(entries, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(entries, FRAME_REL_NEXT_CHILD, c))
        if (FrameIsShown(c))
            codes.push_back(FrameGetChildId(c));
    return codes;
}

// Records a list's selection notifications.
std::vector<uint32_t> & Notes () {
    // One record for the whole process, because HolderProc is a plain function with no object to
    // keep it in. SetUp clears it so that one test's notes do not reach the next.
    static std::vector<uint32_t> s_notes;
    return s_notes;
}
int32_t HolderProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // A notification without a record carries no value to note, so it only goes on to the default
    // procedure, as every other message does.
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && msg) {
        const FrameNotify & n = *static_cast<const FrameNotify *>(msg);
        if (n.notifyId == PVP_LIST_NOTIFY_SELECTED)
            Notes().push_back(n.value);
    }
    return FrameDefProc(hdr, msg, result);
}

// The state the window reads lives in process-wide clients for characters, items and the account.
// SetUp therefore builds all that the tests share and TearDown takes it back, including what
// single tests add, such as worn items and attributes.
class Pvp : public guildtest::Guild {
protected:
    void SetUp () override {
        // The base fixture is set up first and torn down last, so the client state of this class
        // is set and cleared while it stands.
        guildtest::Guild::SetUp();
        Notes().clear();
        In([] {
            CharCliBuildReset();
            CharCliAgentSetControlled(PLAYER);
            ItemCliSetInventory(PLAYER);
            (void)CharCliHeroSet({ HERO_ID, HERO, 0, 0 });
            (void)CharCliHeroSetInventory(HERO_ID, HERO);
            // The player and the hero get different professions, so a list filled for the wrong
            // one of them shows the wrong rows.
            CharCliAgentSetProfessions(PLAYER, 1, 0);
            CharCliAgentSetProfessions(HERO, 2, 0);
            // Bit 11 is the flag without which the window stays empty, as
            // ACharacterWithoutThePvpFlagGetsAnEmptyWindow checks.
            CharCliSetPlayerFlags(1u << 11);
            // Every unlock but those of rows 30 to 63.
            uint32_t words[ACCOUNT_PVP_UNLOCK_WORDS];
            std::fill(std::begin(words), std::end(words), 0xffffffffu);
            // 0x3fffffff clears bits 30 and 31, the rows 30 and 31. The zero in the next word
            // covers rows 32 to 63.
            words[0] = 0x3fffffff;
            words[1] = 0;
            AccountCliSetPvpUnlocks(ACCOUNT_PVP_UNLOCK_WORDS, words);
        });
    }
    void TearDown () override {
        In([] {
            // A test makes the window, the holder or neither, so a missing child is passed over.
            // The frames go before the data they show is removed below.
            for (const int32_t id : { PVP_WINDOW, PVP_WINDOW + 1 })
                if (const FrameId f = FrameGetChild(UiGetRootFrame(), id))
                    FrameDestroy(f);
            CharCliBuildReset();
            CharCliSetPlayerFlags(0);
            CharCliAttribRemoveAll();
            ItemCliClearEquippedItems();
            ItemCliRemoveAllData();
            ItemCliSetInventory(0);
            (void)CharCliHeroSetInventory(HERO_ID, 0);
            CharCliHeroRemoveAll();
            CharCliAgentSetControlled(0);
            AccountCliPvpUnlocksReset();
        });
        guildtest::Guild::TearDown();
    }
    // A list alone under a holder that records its notifications.
    static FrameId MakeList (uint32_t mask, bool upgrade) {
        // The list becomes a child of the holder, since notifications go to the parent. Destroying
        // the holder in TearDown takes the list with it.
        const FrameId holder = FrameCreate(UiGetRootFrame(), 0, PVP_WINDOW + 1, HolderProc, nullptr, nullptr);
        PvpListCreate create = { PLAYER, mask, upgrade };
        return FrameCreate(holder, 0, 1, PvpItemListProc, &create, nullptr);
    }
    static void SetContext (FrameId list, uint32_t agent, unsigned kind, unsigned type, unsigned profession) {
        // The slot comes from the page kind, so a context built here always agrees with its page.
        // Tests that need a bad slot or profession build the record themselves.
        const PvpListContext c = { agent, kind, type, profession, PvpItemGetPageKind(kind).equipSlot };
        FrameSendMessage(list, PVP_LIST_MSG_SET_CONTEXT, const_cast<PvpListContext *>(&c), nullptr);
    }
    static FrameId Window () { return FrameGetChild(UiGetRootFrame(), PVP_WINDOW); }
    // The page control finds its item frames by code, and the code of a page is its kind.
    static FrameId Page (unsigned kind) { return CtlPageGetItemFrame(FrameGetChild(Window(), PVP_CHILD_PAGES), (int32_t)kind); }
    // Opens the window at a fixed size, then lets the frames settle outside In before handing back
    // its id. Tests then reach the parts through Window and Page.
    FrameId Open () {
        FrameId w = 0;
        In([&] {
            w = FrameCreate(UiGetRootFrame(), 0, PVP_WINDOW, PvpItemCreateProc, nullptr, L"PvpItemCreate");
            FrameSetPos(w, { 0, 0 });
            FrameSetSize(w, { 700, 500 });
        });
        Settle(10);
        return w;
    }
    // The expected number counts from the start of the test: a second request is awaited with 2,
    // and the answer then holds both.
    std::vector<std::vector<uint32_t>> Created (unsigned expect) { return SentOf(MSG_CREATE_PVP_ITEM, expect); }
};

// The first row of the item list of the page kind for the profession.
unsigned FirstItemRow (unsigned kind, unsigned profession) {
    // Row 0 is skipped because code 0 stands for the special entry in the lists. That also leaves
    // 0 free as the answer for no row found.
    for (unsigned row = 1; row < ITEM_PVP_ITEM_COUNT; ++row) {
        const ConstPvpItem & r = ConstItemPvpGetItem(row);
        // Profession 11 is PVP_PROFESSION_NONE, a row open to everyone. The type's slot is
        // compared too, because an item type offered by the page must also go to the page's slot.
        if (r.valid && (r.profession == 11 || r.profession == profession) && PvpItemPageHasType(kind, r.itemType) && ItemTypeGetEquipSlot(r.itemType) == PvpItemGetPageKind(kind).equipSlot)
            return row;
    }
    return 0;
}

} // namespace

TEST(PvpRules, UpgradeTypesBySlotAndTheAssumedTypes) {
    struct Case {
        unsigned t, u;
        bool accepts;
    };
    // 46 is PVP_ITEM_TYPE_NONE, which takes an unlock of type 7 here. Equal types fit each other,
    // as 5 with 5 and 30 with 30, but 30 refuses 0 where 7 accepts it.
    const Case cases[] = {
        { 46, 7, true },
        { 5, 5, true },
        { 5, 37, true },
        { 36, 40, true },
        { 5, 41, false },
        { 7, 0, true },
        { 19, 37, false },
        { 12, 39, true },
        { 24, 40, true },
        { 12, 37, false },
        { 22, 41, true },
        { 26, 38, false },
        { 30, 30, true },
        { 30, 0, false },
    };
    for (const Case & c : cases)
        EXPECT_EQ(PvpItemUpgradeAccepts(c.t, c.u), c.accepts) << c.t << " " << c.u;
    // Pairs of slot and type. Slots 0 and 1 assume no type, and neither does slot 9, which is
    // PVP_EQUIP_SLOT_NONE, so they give 46.
    const unsigned assumed[][2] = { { 2, 7 }, { 3, 19 }, { 4, 16 }, { 5, 4 }, { 6, 13 }, { 0, 46 }, { 1, 46 }, { 9, 46 } };
    for (const auto & a : assumed)
        EXPECT_EQ(PvpItemSlotAssumedType(a[0]), a[1]) << a[0];
}

TEST_F(Pvp, LockedRowsFollowTheAccountsBits) {
    In([] {
        // Row 1 is bit 1 of the first word. Rows 30 and 63 are the two ends of the locked range,
        // and row 64 is the first bit of the third word, which is full again.
        EXPECT_FALSE(PvpItemIsLocked(1));
        EXPECT_TRUE(PvpItemIsLocked(30));
        EXPECT_TRUE(PvpItemIsLocked(63));
        EXPECT_FALSE(PvpItemIsLocked(64));
        // Rows past the table or past the account's words are locked.
        EXPECT_TRUE(PvpItemIsLocked(ITEM_PVP_UNLOCK_COUNT));
        const uint32_t one = 0xffffffff;
        // A single word covers rows 0 to 31, so row 64, unlocked a moment ago, now lies past the
        // account's bits.
        AccountCliSetPvpUnlocks(1, &one);
        EXPECT_TRUE(PvpItemIsLocked(64));
        AccountCliPvpUnlocksReset();
        // After the reset the account has no words at all, so even a low row counts as locked.
        EXPECT_TRUE(PvpItemIsLocked(1));
    });
}

TEST_F(Pvp, ItemListsFillByPageTypeSlotAndProfession) {
    In([&] {
        // One list serves every page kind in turn, so entries left over from the kind before would
        // fail the checks on type and profession.
        const FrameId list = MakeList(PVP_LIST_MASK_ITEMS, false);
        for (unsigned kind = 0; kind < PVP_PAGES; ++kind) {
            SetContext(list, PLAYER, kind, PVP_ITEM_TYPE_NONE, 1);
            const std::vector<int32_t> codes = Codes(list);
            ASSERT_FALSE(codes.empty()) << kind;
            for (const int32_t code : codes) {
                const ConstPvpItem & r = ConstItemPvpGetItem((unsigned)code);
                EXPECT_TRUE(PvpItemPageHasType(kind, r.itemType)) << kind << " " << code;
                EXPECT_TRUE(r.profession == 1 || r.profession == 11) << code;
            }
        }
        // A hero's armour pages list no items; its weapon pages do.
        SetContext(list, HERO, 4, PVP_ITEM_TYPE_NONE, 2);
        EXPECT_TRUE(Codes(list).empty());
        SetContext(list, HERO, 1, PVP_ITEM_TYPE_NONE, 2);
        EXPECT_FALSE(Codes(list).empty());
        // A slot or profession past the range changes nothing.
        const std::vector<int32_t> before = Codes(list);
        // Each of the two records breaks one range only: this one has profession 11 with slot 0,
        // the next has slot 9 with profession 2. One check cannot hide the lack of the other.
        const PvpListContext bad = { HERO, 1, PVP_ITEM_TYPE_NONE, 11, 0 };
        FrameSendMessage(list, PVP_LIST_MSG_SET_CONTEXT, const_cast<PvpListContext *>(&bad), nullptr);
        const PvpListContext badSlot = { HERO, 1, PVP_ITEM_TYPE_NONE, 2, 9 };
        FrameSendMessage(list, PVP_LIST_MSG_SET_CONTEXT, const_cast<PvpListContext *>(&badSlot), nullptr);
        EXPECT_EQ(Codes(list), before);
    });
}

TEST_F(Pvp, TheHerosWornCreatedItemIsTheSpecialEntry) {
    In([&] {
        ItemData worn = {};
        worn.type = 7;
        // Both flags are set: the item was created as a PvP item and is of the kind that cannot be
        // replaced.
        worn.flags = PVP_ITEM_FLAG_CREATED | PVP_ITEM_FLAG_KEPT;
        ItemCliSetData(900, worn);
        // Slot 2 is the slot that assumes type 7, the type of the worn item.
        ItemCliSetEquippedItem(HERO, 2, 900, 0);
        const FrameId list = MakeList(PVP_LIST_MASK_ITEMS, false);
        SetContext(list, HERO, 4, PVP_ITEM_TYPE_NONE, 2);
        // The hero's armour page lists no catalogue rows, so the worn item's code 0 is the only
        // entry.
        EXPECT_EQ(Codes(list), (std::vector<int32_t>{ 0 }));
        // A plain item worn there is shown too for a hero's armour.
        worn.flags = 0;
        ItemCliSetData(901, worn);
        ItemCliSetEquippedItem(PLAYER, 2, 901, 0);
        SetContext(list, PLAYER, 4, PVP_ITEM_TYPE_NONE, 1);
        // The player's page opens with a catalogue row, not with code 0, although an item is worn
        // in the slot.
        EXPECT_EQ(Codes(list).front(), FirstItemRow(4, 1));
    });
}

TEST_F(Pvp, MetRequirementsComeFirstAndRaisingAnAttributeMovesTheEntryUp) {
    In([&] {
        const FrameId list = MakeList(PVP_LIST_MASK_ITEMS, false);
        SetContext(list, PLAYER, 0, PVP_ITEM_TYPE_NONE, 1);
        const std::vector<int32_t> codes = Codes(list);
        // The requirement rows (modifier) stand behind the others.
        unsigned attribute = 0, value = 0;
        // Codes are not negative, so -1 marks that no row with a requirement has been met yet.
        int32_t required = -1;
        bool seenUnmet = false;
        for (const int32_t code : codes) {
            // No attribute has been raised by this test so far, so a row that has a requirement is
            // taken as unmet. Once one is seen, a row without a requirement may not follow.
            const bool has = ItemCliGetPvpItemRequirement((unsigned)code, &attribute, &value);
            if (has) {
                seenUnmet = true;
                if (required < 0)
                    required = code;
            } else
                EXPECT_FALSE(seenUnmet) << code << " after an unmet row";
        }
        ASSERT_GE(required, 0);
        // Asked again because the loop has overwritten the attribute and value with those of later
        // rows.
        ASSERT_TRUE(ItemCliGetPvpItemRequirement((unsigned)required, &attribute, &value));
        // The entry is looked up before the attribute changes and used after it, so the test also
        // relies on the list moving the frame instead of making a new one.
        const FrameId entry = CtlFrameListGetItemFrameId(PvpItemListEntries(list), required);
        EXPECT_TRUE(PvpItemEntryUnmet(entry));
        // The attribute raised to the value: met, first of the rows.
        CharCliAttribSetRecord(PLAYER, { attribute, value, (int32_t)value, 0, -1 });
        EXPECT_FALSE(PvpItemEntryUnmet(entry));
        const std::vector<int32_t> after = Codes(list);
        // Both sides are distances from the front. If the entry stood at 5, it must now stand at 4
        // or less. An entry missing from the new order gives the full length, which fails unless
        // the list has shrunk to less than the old position.
        EXPECT_LT(std::find(after.begin(), after.end(), required) - after.begin(), std::find(codes.begin(), codes.end(), required) - codes.begin());
    });
}

TEST_F(Pvp, LockedUpgradesStandLastAndAreNeverSelected) {
    In([&] {
        // Every odd row locked.
        uint32_t words[ACCOUNT_PVP_UNLOCK_WORDS];
        // 0x55555555 has its even bits set, so row 2 is unlocked and row 3 is locked, which mixes
        // both kinds through the whole table.
        std::fill(std::begin(words), std::end(words), 0x55555555u);
        AccountCliSetPvpUnlocks(ACCOUNT_PVP_UNLOCK_WORDS, words);
        const FrameId list = MakeList(PVP_LIST_MASK_5, true);
        SetContext(list, PLAYER, 0, 5, 1);
        const std::vector<int32_t> codes = Codes(list);
        ASSERT_FALSE(codes.empty());
        // The special entry (no upgrade) among the unlocked, the locked
        // ones after them all, each group by sort key.
        EXPECT_NE(std::find(codes.begin(), codes.end(), 0), codes.end());
        bool seenLocked = false;
        int32_t firstLocked = -1;
        for (size_t i = 0; i < codes.size(); ++i) {
            // Code 0 is no unlock row but the choice of no upgrade, so it counts as unlocked
            // whatever the account's bits say.
            const bool locked = codes[i] != 0 && PvpItemIsLocked((unsigned)codes[i]);
            if (locked && firstLocked < 0)
                firstLocked = codes[i];
            // After the first locked entry, every further one has to be locked too.
            EXPECT_TRUE(locked || !seenLocked) << codes[i];
            seenLocked = seenLocked || locked;
            // Sort keys are compared only between neighbours of the same group. Where the unlocked
            // end and the locked begin, the key may fall: 90 followed by 10 is fine there.
            if (i && locked == (codes[i - 1] != 0 && PvpItemIsLocked((unsigned)codes[i - 1]))) {
                EXPECT_LE(ConstItemPvpGetUnlock((unsigned)codes[i - 1]).sortKey, ConstItemPvpGetUnlock((unsigned)codes[i]).sortKey);
            }
            const ConstPvpUnlock & r = ConstItemPvpGetUnlock((unsigned)codes[i]);
            if (codes[i]) {
                EXPECT_TRUE(PvpItemUpgradeAccepts(5, r.itemType) && (r.kindMask & PVP_LIST_MASK_5) && !(r.unlockFlags & CONST_PVP_UNLOCK_HIDDEN)) << codes[i];
            }
        }
        ASSERT_GE(firstLocked, 0);
        const FrameId locked = CtlFrameListGetItemFrameId(PvpItemListEntries(list), firstLocked);
        // A disabled frame is the first guard against choosing a locked upgrade. The select
        // message is then sent straight to the entry, which must still report itself locked.
        EXPECT_FALSE(FrameIsEnabled(locked));
        FrameSendMessage(locked, PVP_ENTRY_MSG_SELECT, reinterpret_cast<void *>((uintptr_t)1), nullptr);
        EXPECT_TRUE(PvpItemEntryLocked(locked));
        TArray<wchar_t> name;
        CtlTextGetCodedText(FrameGetChild(CtlFrameListGetItemFrameId(PvpItemListEntries(list), 0), PVP_ENTRY_CHILD_NAME), &name);
        // 410 is PVP_TEXT_NONE, the name of the special entry.
        EXPECT_EQ(Show(name.Ptr()), L"410");
        // No unlock of a type no upgrade fits: empty, no special entry.
        SetContext(list, PLAYER, 0, 30, 1);
        // Starts at 1, so the 0 expected below can only come from the list's answer.
        uint32_t has = 1;
        FrameSendMessage(list, PVP_LIST_MSG_HAS_ENTRIES, nullptr, &has);
        EXPECT_EQ(has, 0u);
    });
}

TEST_F(Pvp, SelectingACodeNotShownTakesTheFirstShownAndTells) {
    In([&] {
        const FrameId list = MakeList(PVP_LIST_MASK_ITEMS, false);
        SetContext(list, PLAYER, 0, PVP_ITEM_TYPE_NONE, 1);
        // Filling the list may already have selected an entry and told the holder, so the record
        // is emptied before the part under test.
        Notes().clear();
        const int32_t first = Codes(list).front();
        // The code travels in the pointer value itself, not behind it. 3000 is not among the
        // list's codes, so the list has to fall back to its first entry.
        FrameSendMessage(list, PVP_LIST_MSG_SELECT, reinterpret_cast<void *>((uintptr_t)3000), nullptr);
        int32_t selection = 0;
        FrameSendMessage(list, PVP_LIST_MSG_GET_SELECTION, nullptr, &selection);
        EXPECT_EQ(selection, first);
        // The holder is told because the selection differs from what was asked for. Without the
        // note the parent would go on believing in code 3000.
        EXPECT_EQ(Notes(), (std::vector<uint32_t>{ (uint32_t)first }));
        // A shown code is selected without a word.
        const int32_t second = Codes(list)[1];
        FrameSendMessage(list, PVP_LIST_MSG_SELECT, reinterpret_cast<void *>((uintptr_t)second), nullptr);
        FrameSendMessage(list, PVP_LIST_MSG_GET_SELECTION, nullptr, &selection);
        EXPECT_EQ(selection, second);
        // Still the one note from the fallback: the parent asked for this code itself and got it,
        // so there is nothing to tell.
        EXPECT_EQ(Notes().size(), 1u);
    });
}

TEST_F(Pvp, ACharacterWithoutThePvpFlagGetsAnEmptyWindow) {
    // The flag has to be cleared before the window opens, since the test checks what the window
    // creates.
    In([] { CharCliSetPlayerFlags(0); });
    const FrameId w = Open();
    In([&] { EXPECT_FALSE(FrameGetChild(w, PVP_CHILD_PAGES)); });
}

TEST_F(Pvp, WithoutAWeaponTheWindowOpensOnPageThreeAndHeroArmourHasNoPicker) {
    Open();
    In([&] {
        int32_t code = -1;
        FrameSendMessage(FrameGetChild(Window(), PVP_CHILD_PAGES), CTL_PAGE_MSG_GET_CODE, nullptr, &code);
        EXPECT_EQ(code, 3);
        EXPECT_TRUE(FrameIsShown(FrameGetChild(Page(4), PVP_PAGE_CHILD_PICKER)));
        // Every page gets the agent, so the two checks below compare pages showing the same hero:
        // kind 4, an armour page, hides its picker and kind 1, a weapon page, keeps it.
        for (unsigned kind = 0; kind < PVP_PAGES; ++kind)
            FrameSendMessage(Page(kind), PVP_PAGE_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)HERO), nullptr);
        EXPECT_FALSE(FrameIsShown(FrameGetChild(Page(4), PVP_PAGE_CHILD_PICKER)));
        EXPECT_TRUE(FrameIsShown(FrameGetChild(Page(1), PVP_PAGE_CHILD_PICKER)));
    });
}

TEST_F(Pvp, AColourChosenOnOnePageIsSetOnTheOthers) {
    Open();
    In([&] {
        // The notification is sent in the picker's name to its parent, as a choice by the user
        // would be. It has to travel from page 3 to the window and from there to the other pages.
        FrameNotifyParent(FrameGetChild(Page(3), PVP_PAGE_CHILD_PICKER), GM_CTL_COLOR_PICK_NOTIFY_SELECT, 2, nullptr);
        for (unsigned kind = 0; kind < PVP_PAGES; ++kind) {
            if (kind == 3)
                continue;
            // Starts at the value for no colour, so a picker that does not answer cannot pass for
            // colour 2.
            uint32_t index = GM_CTL_COLOR_PICK_NONE;
            FrameSendMessage(FrameGetChild(Page(kind), PVP_PAGE_CHILD_PICKER), GM_CTL_COLOR_PICK_MSG_GET, nullptr, &index);
            EXPECT_EQ(index, 2u) << kind;
        }
    });
}

TEST_F(Pvp, CreationAsksBeforeReplacingAWornItemAndKeepsItInABagUnchecked) {
    In([] {
        ItemData worn = {};
        // Type 16 is the type assumed for slot 4. The flags stay 0, so this is a plain item and
        // not a created one, which is why replacing it must be confirmed.
        worn.type = 16;
        ItemCliSetData(950, worn);
        ItemCliSetEquippedItem(PLAYER, 4, 950, 0);
    });
    Open();
    // The loopback server answers the template request: Create is enabled.
    ASSERT_TRUE(Pump([&] {
        bool enabled = false;
        In([&] { enabled = FrameIsEnabled(FrameGetChild(Window(), PVP_CHILD_CREATE)); });
        return enabled;
    }));
    const unsigned row = FirstItemRow(3, 1);
    In([&] {
        const FrameId items = FrameGetChild(Page(3), PVP_PAGE_CHILD_ITEMS);
        // Selecting by message does not notify, so the page selection is announced separately on
        // the next line to bring the window up to date with page 3.
        FrameSendMessage(items, PVP_LIST_MSG_SELECT, reinterpret_cast<void *>((uintptr_t)row), nullptr);
        FrameNotifyParent(FrameGetChild(Window(), PVP_CHILD_PAGES), CTL_PAGE_NOTIFY_SELECT, 3, nullptr);
        ASSERT_TRUE(FrameIsShown(FrameGetChild(Window(), PVP_CHILD_CHECK)));
        FrameNotifyParent(FrameGetChild(Window(), PVP_CHILD_CREATE), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        // A plain item worn: the question first, nothing sent.
        const FrameId confirm = FrameGetChild(Window(), PVP_CHILD_CONFIRM);
        ASSERT_TRUE(confirm);
        // The answer is sent as the dialog's own Yes. Up to here the click has only opened the
        // question.
        FrameNotifyParent(confirm, DLG_MSG_NOTIFY_YES, 0, nullptr);
        // Disabled until the next template arrives.
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(Window(), PVP_CHILD_CREATE)));
    });
    // The click and the Yes together make one request. A second one would mean that the click had
    // already sent its own.
    ASSERT_EQ(Created(1).size(), 1u);
    // Unchecked: slot 9 and flag 255, no question.
    ASSERT_TRUE(Pump([&] {
        bool enabled = false;
        In([&] { enabled = FrameIsEnabled(FrameGetChild(Window(), PVP_CHILD_CREATE)); });
        return enabled;
    }));
    In([&] {
        // With the box unchecked the item is not to be worn, so nothing is replaced and the click
        // sends the request directly.
        CtlBtnSetChecked(FrameGetChild(Window(), PVP_CHILD_CHECK), false);
        FrameNotifyParent(FrameGetChild(Window(), PVP_CHILD_CREATE), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
    });
    const auto created = Created(2);
    ASSERT_EQ(created.size(), 2u);
    // {code, inventory, row, upgrade count, two words of 16-bit upgrades,
    // colour, slot, equip flag}.
    struct Case {
        uint32_t slot, flag;
    };
    // The first request wears the item in slot 4 with flag 0. The second has slot 9,
    // PVP_EQUIP_SLOT_NONE, with flag 255, and the item goes to a bag.
    const Case cases[] = { { 4, 0 }, { 9, 255 } };
    for (unsigned i = 0; i < 2; ++i) {
        // The length is asserted before the words are read, since index 8 would otherwise run past
        // a shorter message.
        ASSERT_EQ(created[i].size(), 9u);
        EXPECT_EQ(created[i][1], PLAYER);
        EXPECT_EQ(created[i][2], row);
        EXPECT_EQ(created[i][7], cases[i].slot) << i;
        EXPECT_EQ(created[i][8], cases[i].flag) << i;
    }
}

TEST_F(Pvp, TheTemplatePreselectsItsChoicesAndEntriesPastTheTablesAreIgnored) {
    const unsigned row = FirstItemRow(3, 1);
    unsigned unlock = 0;
    for (unsigned u = 1; u < ITEM_PVP_UNLOCK_COUNT && !unlock; ++u) {
        const ConstPvpUnlock & r = ConstItemPvpGetUnlock(u);
        // The row has to be one the list would really offer and let the user choose: right list,
        // fitting type 16, open to profession 1, neither hidden nor locked. Otherwise the
        // preselection could fail for a reason this test is not about.
        if ((r.kindMask & PVP_LIST_MASK_5) && PvpItemUpgradeAccepts(16, r.itemType) && (r.profession == 1 || r.profession == 11) && !(r.unlockFlags & CONST_PVP_UNLOCK_HIDDEN) && !PvpItemIsLocked(u))
            unlock = u;
    }
    // 0 means that no row was found. Comparing against it would let a page with nothing selected
    // pass.
    ASSERT_TRUE(row && unlock);
    Open();
    In([&] {
        // The template is set after the window has opened, so the page must take its choices from
        // an update and not only when it is created.
        ItemEquipTemplate t = {};
        t.count = 2;
        // An entry of the slot with an unlock past the table first: passed
        // over.
        t.entry[0] = { 4, row, 1, { 400, 0, 0 }, 0 };
        // Same slot and item as the entry before, so only the unlock tells which of the two was
        // used: reading back this one proves that the first was passed over.
        t.entry[1] = { 4, row, 1, { unlock, 0, 0 }, 3 };
        ItemCliSetEquipTemplate(PLAYER, t);
        PvpPageRecord r = {};
        FrameSendMessage(Page(3), PVP_PAGE_MSG_GET_RECORD, nullptr, &r);
        EXPECT_EQ(r.pvpItem, row);
        EXPECT_EQ(r.unlock5, unlock);
        // A template has arrived, so the Create button must be usable.
        EXPECT_TRUE(FrameIsEnabled(FrameGetChild(Window(), PVP_CHILD_CREATE)));
    });
}
