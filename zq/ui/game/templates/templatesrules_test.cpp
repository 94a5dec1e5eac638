// The template rules on the interface's context, over the character
// client's builds and the mission client's map.
#include "zq/ui/game/templates/templates.h"
#include "zq/ui/game/templates/templatestest.h"
#include "zq/ui/uitest.h"

#include "base/rtl/array.h"
#include "engine/text/text.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/const/const.h"
#include "zq/item/cli/itemcli.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/net/cli/gc.h"
#include "zq/netsrv/gcsrv.h"
#include "zq/ui/game/gmitemhelpers.h"

#include <windows.h>

#include <string>
#include <vector>

namespace {

using templatestest::AttribOf;
using templatestest::SkillOf;

constexpr unsigned PLAYER = 7;
constexpr unsigned HERO = 8;

// A warrior-like profession 1 with secondary 2, which its second skill uses.
AccountTemplateDataSkill Skills () {
    AccountTemplateDataSkill r = {};
    r.profPrimary = 1;
    r.profSecondary = 2;
    r.attribCount = 1;
    r.attrib[0] = AttribOf(1);
    r.attribValue[0] = 10;
    r.skill[0] = SkillOf(1);
    r.skill[1] = SkillOf(2);
    return r;
}

// A PvP item row bound to the profession, and an unlock row.
uint32_t ItemOf (unsigned profession) {
    for (uint32_t i = 1; i < ITEM_PVP_ITEM_COUNT; ++i)
        if (ConstItemPvpGetItem(i).profession == profession)
            return i;
    return 0;
}
uint32_t UnlockOf (unsigned profession) {
    for (uint32_t u = 0; u < ITEM_PVP_UNLOCK_COUNT; ++u)
        if (ConstItemPvpGetUnlock(u).profession == profession)
            return u;
    return 0;
}

class TemplateRules : public uitest::RootInterface {
protected:
    void SetUp () override {
        uitest::RootInterface::SetUp();
        In([] {
            CharCliBuildReset();
            CharCliAgentSetControlled(PLAYER);
            templatestest::GiveInventories(PLAYER, HERO);
            CharCliAgentSetProfessions(PLAYER, 1, 3);
            CharCliAgentSetSecondaryProfMask(PLAYER, 1u << 3);
            CharCliAgentSetProfessions(HERO, 1, 0);
            CharCliSetPlayerFlags(1u << 11);
            MissionCliContext()->mapKind = MISSION_MAP_OUTPOST;
            MissionCliContext()->playerFlags = 0;
        });
    }
    void TearDown () override {
        In([] {
            CharCliBuildReset();
            templatestest::TakeInventories();
            CharCliAgentSetControlled(0);
        });
        uitest::RootInterface::TearDown();
    }
    std::vector<CharBuildRequest> Requests () {
        std::vector<CharBuildRequest> list;
        CharBuildRequest r;
        for (unsigned cursor = 0; CharCliBuildRequestEnum(&cursor, &r);)
            list.push_back(r);
        return list;
    }
};

TEST_F(TemplateRules, SkillChecks) {
    In([] {
        struct Case {
            const char * what;
            unsigned agent;
            void (*set)(AccountTemplateDataSkill &);
            void (*place)();
            uint32_t flags;
        };
        const Case cases[] = {
            { "the player's unlocked secondary", PLAYER, [] (AccountTemplateDataSkill & r) { r.profSecondary = 3; r.skill[1] = SkillOf(3); }, [] {}, 0 },
            { "a locked secondary", PLAYER, [] (AccountTemplateDataSkill &) {}, [] {}, TEMPLATE_APPLY_ERROR_SECONDARY },
            { "a secondary nothing uses", PLAYER, [] (AccountTemplateDataSkill & r) { r.skill[1] = 0; }, [] {}, 0 },
            { "a hero takes any secondary", HERO, [] (AccountTemplateDataSkill &) {}, [] {}, 0 },
            { "another primary", HERO, [] (AccountTemplateDataSkill & r) { r.profPrimary = 2; r.attribCount = 0; r.skill[0] = 0; }, [] {}, TEMPLATE_APPLY_ERROR_PROFESSION },
            { "a game map", PLAYER, [] (AccountTemplateDataSkill & r) { r.skill[1] = 0; }, [] { MissionCliContext()->mapKind = MISSION_MAP_GAME; }, TEMPLATE_APPLY_ERROR_PLACE },
            { "no map yet, locked", PLAYER, [] (AccountTemplateDataSkill &) {}, [] { MissionCliContext()->mapKind = MISSION_MAPS; }, TEMPLATE_APPLY_ERROR_PLACE | TEMPLATE_APPLY_ERROR_SECONDARY },
            { "observing stops at once", HERO, [] (AccountTemplateDataSkill & r) { r.profPrimary = 2; }, [] { MissionCliContext()->playerFlags = PLAYER_FLAG_OBSERVER; }, TEMPLATE_APPLY_ERROR_PLACE },
            { "an agent without an entry", 99, [] (AccountTemplateDataSkill &) {}, [] {}, TEMPLATE_APPLY_ERROR_PROFESSION },
        };
        for (const Case & c : cases) {
            MissionCliContext()->mapKind = MISSION_MAP_OUTPOST;
            MissionCliContext()->playerFlags = 0;
            c.place();
            AccountTemplateDataSkill r = Skills();
            c.set(r);
            uint32_t flags = 0xdead;
            EXPECT_EQ(TemplatesSkillsCanApply(c.agent, r, &flags), c.flags == 0) << c.what;
            EXPECT_EQ(flags, c.flags) << c.what;
            EXPECT_EQ(TemplatesSkillsCanApply(c.agent, r, nullptr), c.flags == 0) << c.what;
        }
        // In a game map the place flag alone gives no text.
        TArray<wchar_t> text;
        EXPECT_FALSE(TemplatesGetCanApplyError(PLAYER, TEMPLATE_APPLY_ERROR_PLACE, 1, 2, &text));
        EXPECT_EQ(text.Count(), 0u);
    });
}

TEST_F(TemplateRules, ReasonsAsText) {
    In([] {
        TArray<wchar_t> text;
        ASSERT_TRUE(TemplatesGetCanApplyError(HERO, TEMPLATE_APPLY_ERROR_PROFESSION | TEMPLATE_APPLY_ERROR_SECONDARY, 2, 3, &text));
        TArray<wchar_t> mine, theirs, empty, want;
        TextEncodeTo(&mine, ConstCharGetProfessionName(2));
        TextEncodeTo(&theirs, ConstCharGetProfessionName(1));
        TextEncodeTo(&empty, 3);
        TextEncodeFormatTo(&want, TEMPLATES_TEXT_WRONG_PROFESSION, 10, mine.Ptr(), 11, theirs.Ptr(), 12, empty.Ptr(), 0);
        EXPECT_EQ(std::wstring(text.Ptr()), std::wstring(want.Ptr()));

        ASSERT_TRUE(TemplatesGetCanApplyError(PLAYER, TEMPLATE_APPLY_ERROR_SECONDARY | TEMPLATE_APPLY_ERROR_PLACE, 1, 2, &text));
        TArray<wchar_t> second;
        TextEncodeTo(&second, ConstCharGetProfessionName(2));
        TextEncodeFormatTo(&want, TEMPLATES_TEXT_SECONDARY_LOCKED, 10, second.Ptr(), 0);
        EXPECT_EQ(std::wstring(text.Ptr()), std::wstring(want.Ptr()));
        // Only the player's own secondary is named, and none is none.
        EXPECT_FALSE(TemplatesGetCanApplyError(HERO, TEMPLATE_APPLY_ERROR_SECONDARY, 1, 2, &text));
        EXPECT_FALSE(TemplatesGetCanApplyError(PLAYER, TEMPLATE_APPLY_ERROR_SECONDARY, 1, 0, &text));
    });
}

TEST_F(TemplateRules, ApplyingSendsThreeRequestsInOrder) {
    In([&] {
        AccountTemplateDataSkill r = Skills();
        r.profSecondary = 3;
        r.skill[1] = SkillOf(3);
        TemplatesSkillsApply(PLAYER, r);
        std::vector<CharBuildRequest> sent = Requests();
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_EQ(sent[0].kind, CHAR_REQUEST_SECONDARY_PROF);
        EXPECT_EQ(sent[0].profession, 3u);
        EXPECT_EQ(sent[1].kind, CHAR_REQUEST_ATTRIBUTES);
        EXPECT_EQ(sent[1].count, 1u);
        EXPECT_EQ(sent[1].attribs[0].points, 10u);
        EXPECT_EQ(sent[2].kind, CHAR_REQUEST_SKILL_BAR);
        EXPECT_EQ(sent[2].skills[1], SkillOf(3));

        // A secondary nothing uses is not changed; a failing check sends nothing.
        CharCliBuildReset();
        CharCliAgentSetControlled(PLAYER);
        CharCliAgentSetProfessions(PLAYER, 1, 3);
        r = Skills();
        r.skill[1] = 0;
        TemplatesSkillsApply(PLAYER, r);
        sent = Requests();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].kind, CHAR_REQUEST_ATTRIBUTES);
        MissionCliContext()->mapKind = MISSION_MAP_GAME;
        TemplatesSkillsApply(PLAYER, r);
        EXPECT_EQ(Requests().size(), 2u);
    });
}

TEST_F(TemplateRules, EquipmentChecks) {
    In([] {
        AccountTemplateDataEquip r = {};
        r.count = 3;
        r.entry[0] = { 0, ItemOf(5), 0, {}, 0 }; // a weapon of another profession never counts
        r.entry[1] = { 2, ItemOf(1), 0, {}, 0 };
        r.entry[2] = { 3, 0, 2, { UnlockOf(1), UnlockOf(0) }, 0 }; // unlock rows of none count for nothing
        uint32_t flags = 0, profession = 0;
        EXPECT_TRUE(TemplatesEquipmentCanApply(PLAYER, r, &flags, &profession));
        EXPECT_EQ(profession, 1u);

        r.entry[2].unlockId[0] = UnlockOf(4);
        EXPECT_FALSE(TemplatesEquipmentCanApply(PLAYER, r, &flags, &profession));
        EXPECT_EQ(flags, TEMPLATE_APPLY_ERROR_PROFESSION);
        EXPECT_EQ(profession, 4u); // the last one taken

        // Without player flag 11 the player's check fails with no reason.
        CharCliSetPlayerFlags(0);
        flags = 0xdead;
        profession = 77;
        EXPECT_FALSE(TemplatesEquipmentCanApply(PLAYER, r, &flags, &profession));
        EXPECT_EQ(flags, 0u);
        EXPECT_EQ(profession, 77u);
        // A hero does not need it; nothing bound is profession 11.
        AccountTemplateDataEquip plain = {};
        plain.count = 1;
        plain.entry[0] = { 4, 0, 0, {}, 2 };
        EXPECT_TRUE(TemplatesEquipmentCanApply(HERO, plain, &flags, &profession));
        EXPECT_EQ(profession, CONST_PROFESSIONS);
        MissionCliContext()->mapKind = MISSION_MAP_GAME;
        EXPECT_FALSE(TemplatesEquipmentCanApply(HERO, plain, &flags, nullptr));
        EXPECT_EQ(flags, TEMPLATE_APPLY_ERROR_PLACE);
    });
}

TEST_F(TemplateRules, CaptureKeepsWhatATemplateCanHold) {
    In([] {
        const CharAttribEntry attribs[] = { { AttribOf(1), 12 }, { AttribOf(1, 1), 0 }, { AttribOf(3), 4 }, { AttribOf(5), 6 }, { 60, 3 }, { AttribOf(1, 2), 13 } };
        CharCliAttribSet(PLAYER, 6, attribs);
        const uint32_t bar[] = { SkillOf(1), 0, SkillOf(5), 3433, TEMPLATES_SKILL_REPLACED, SkillOf(0), 0, SkillOf(3) };
        CharCliSkillBarSet(PLAYER, 8, bar);
        AccountTemplateDataSkill r;
        TemplatesSkillsFromAgent(PLAYER, &r);
        EXPECT_EQ(r.profPrimary, 1u);
        EXPECT_EQ(r.profSecondary, 3u);
        ASSERT_EQ(r.attribCount, 2u); // no points, another profession, past the table, 13 points: left out
        EXPECT_EQ(r.attrib[1], AttribOf(3));
        EXPECT_EQ(TemplatesNormalizeSkill(97), 108u); // a skill that stands for its linked one
        EXPECT_EQ(TemplatesNormalizeSkill(96), 96u);
        const uint32_t replaced = TemplatesNormalizeSkill(TEMPLATES_SKILL_REPLACED);
        EXPECT_EQ(replaced, TEMPLATES_SKILL_REPLACEMENT);
        const bool replacementFits = ConstSkillGetProfession(replaced) == 0 || ConstSkillGetProfession(replaced) == 1 || ConstSkillGetProfession(replaced) == 3;
        const uint32_t want[8] = { SkillOf(1), 0, 0, 0, replacementFits ? replaced : 0, SkillOf(0), 0, SkillOf(3) };
        for (unsigned i = 0; i < 8; ++i)
            EXPECT_EQ(r.skill[i], want[i]) << i;
        EXPECT_TRUE(AccountTemplateSkillIsValid(r));

        // Without the secondary's skill and attribute the secondary is dropped.
        CharCliAttribSet(PLAYER, 1, attribs);
        CharCliSkillBarSet(PLAYER, 1, bar);
        TemplatesSkillsFromAgent(PLAYER, &r);
        EXPECT_EQ(r.profSecondary, 0u);
        EXPECT_TRUE(AccountTemplateSkillIsValid(r));
    });
}


// Applying equipment asks the loopback game server for the PvP items.
class TemplateEquipApply : public TemplateRules {
protected:
    // The connection's key exchange runs at the dispatcher's own pace.
    TemplateEquipApply() { m_noFrameLimit = true; }
    void SetUp () override {
        TemplateRules::SetUp();
        In([] { GcStartup(); });
        m_srv = GcSrvStart(0, GC_SRV_ANSWER, 0);
        ASSERT_TRUE(m_srv);
        ExeAddr addr;
        ASSERT_TRUE(ExeAddrParse(&addr, L"127.0.0.1", GcSrvPort(m_srv)));
        In([&] { GcConnectGameServer(1, 77, &addr, 0, 0, 0); });
        ASSERT_TRUE(Pump([this] { return GcSrvRequests(m_srv) > 0 && GcGetGameConn() != nullptr; })) << GcSrvAccepted(m_srv) << " " << GcSrvRequests(m_srv);
    }
    void TearDown () override {
        In([] {
            ItemCliClearEquippedItems();
            ItemCliRemoveAllData();
            GcShutdown();
        });
        if (m_srv)
            GcSrvStop(m_srv);
        TemplateRules::TearDown();
    }
    template <class T>
    bool Pump (T done) {
        return evtest::PumpRealTime([&] (unsigned ms) { Pass(ms); }, done);
    }
    // The PvP item requests the server received since before, as {row,
    // upgrades, first upgrade, colour, slot, flag}, after the marker: an
    // empty request for inventory 0xffff closes each batch.
    std::vector<std::vector<uint32_t>> Requests (unsigned before) {
        In([] {
            const uint32_t none[1] = {};
            EXPECT_TRUE(ItemCliCreatePvpItem(0xffff, 0, 0, none, 0, 0, 0));
            MsgConnFlush(GcGetGameConn());
        });
        std::vector<std::vector<uint32_t>> out;
        EXPECT_TRUE(Pump([&] {
            uint32_t r[9] = {};
            const unsigned n = GcSrvMessages(m_srv);
            return n > before && GcSrvGetMessage(m_srv, n - 1, r, sizeof(r)) && r[0] == 0x8d && r[1] == 0xffff;
        }));
        for (unsigned i = before; i + 1 < GcSrvMessages(m_srv); ++i) {
            uint32_t r[9] = {};
            GcSrvGetMessage(m_srv, i, r, sizeof(r));
            if (r[0] == 0x8d)
                out.push_back({ r[1], r[2], r[3], r[4] & 0xffff, r[6], r[7], r[8] });
        }
        return out;
    }
    GcSrv * m_srv = nullptr;
};

TEST_F(TemplateEquipApply, OnlyPvpItemsAreReplaced) {
    constexpr unsigned PLAYER_ITEM = 500, PVP_ITEM = 501, HERO_PVP_ITEM = 502;
    In([] {
        ItemData plain = {}, pvp = {};
        pvp.flags = ITEM_FLAG_PVP_ITEM;
        ASSERT_TRUE(ItemCliSetData(PLAYER_ITEM, plain));
        ASSERT_TRUE(ItemCliSetData(PVP_ITEM, pvp));
        ASSERT_TRUE(ItemCliSetData(HERO_PVP_ITEM, pvp));
        // The player wears an item of its own in slot 2 and a PvP item of
        // row 33 in slot 3; the hero a PvP item in slot 3.
        ASSERT_TRUE(ItemCliSetEquippedItem(GmItemGetAgentEquip(PLAYER), 2, PLAYER_ITEM, 0));
        ASSERT_TRUE(ItemCliSetEquippedItem(GmItemGetAgentEquip(PLAYER), 3, PVP_ITEM, 33));
        ASSERT_TRUE(ItemCliSetEquippedItem(GmItemGetAgentEquip(HERO), 3, HERO_PVP_ITEM, 34));
    });
    AccountTemplateDataEquip r = {};
    r.count = 5;
    r.entry[0] = { 0, ItemOf(1), 1, { UnlockOf(1) }, 4 }; // an empty slot: created
    r.entry[1] = { 2, ItemOf(1), 0, {}, 0 }; // the player's own item stays
    r.entry[2] = { 3, 0, 1, { UnlockOf(1) }, 5 }; // upgrades for the worn PvP item's row
    r.entry[3] = { 4, 0, 0, {}, 6 }; // no item and none worn: skipped for the player
    r.entry[4] = { 8, ItemOf(1), 0, {}, 0 }; // slot 8 is applied like any other
    const unsigned before = GcSrvMessages(m_srv);
    In([&] { TemplatesEquipmentApply(PLAYER, r); });
    const unsigned bag = ITEM_PVP_KEEP_IN_BAG, inv = GmItemGetAgentEquip(PLAYER);
    EXPECT_EQ(Requests(before), (std::vector<std::vector<uint32_t>>{
                                    { inv, ItemOf(1), 1, UnlockOf(1), 4, 0, bag },
                                    { inv, 33, 1, UnlockOf(1), 5, 3, bag },
                                    { inv, ItemOf(1), 0, 0, 0, 8, bag },
                                }));

    // A hero keeps row 0: the server is asked as the template says.
    const unsigned heroBefore = GcSrvMessages(m_srv);
    In([&] { TemplatesEquipmentApply(HERO, r); });
    const unsigned hero = GmItemGetAgentEquip(HERO);
    EXPECT_EQ(Requests(heroBefore), (std::vector<std::vector<uint32_t>>{
                                        { hero, ItemOf(1), 1, UnlockOf(1), 4, 0, bag },
                                        { hero, ItemOf(1), 0, 0, 0, 2, bag },
                                        { hero, 0, 1, UnlockOf(1), 5, 3, bag },
                                        { hero, 0, 0, 0, 6, 4, bag },
                                        { hero, ItemOf(1), 0, 0, 0, 8, bag },
                                    }));

    // A check that fails sends nothing: armour of another profession.
    r.entry[1].pvpItemIndex = ItemOf(4);
    const unsigned failedBefore = GcSrvMessages(m_srv);
    In([&] { TemplatesEquipmentApply(PLAYER, r); });
    EXPECT_TRUE(Requests(failedBefore).empty());
}

// The loopback server keeps each inventory's equipment template: asked
// for, it sends what it keeps (nothing at first); each PvP item made for a
// slot becomes that slot's entry, one kept in a bag for no slot changes
// nothing; every answer arrives as the inventory's template.
TEST_F(TemplateEquipApply, TheServerAnswersWithTheInventorysTemplate) {
    const unsigned inv = GmItemGetAgentEquip(PLAYER);
    const auto arrived = [&] (unsigned count) {
        return Pump([&] {
            bool got = false;
            In([&] {
                ItemEquipTemplate t = {};
                got = ItemCliGetEquipTemplate(inv, &t) && t.count == count;
            });
            return got;
        });
    };
    const auto make = [&] (unsigned row, unsigned color, unsigned slot) {
        In([&] {
            ItemCliClearEquipTemplate(inv);
            const uint32_t unlocks[1] = { UnlockOf(1) };
            EXPECT_TRUE(ItemCliCreatePvpItem(inv, row, 1, unlocks, color, slot, ITEM_PVP_KEEP_IN_BAG));
            MsgConnFlush(GcGetGameConn());
        });
    };
    In([&] {
        ItemCliClearEquipTemplate(inv);
        MsgConnFlush(GcGetGameConn());
    });
    ASSERT_TRUE(arrived(0));
    make(ItemOf(1), 4, 2);
    ASSERT_TRUE(arrived(1));
    make(ItemOf(1), 5, 3);
    ASSERT_TRUE(arrived(2));
    make(ItemOf(2), 6, 2); // slot 2 again: replaced
    ASSERT_TRUE(arrived(2));
    make(ItemOf(1), 7, ITEM_EQUIP_SLOTS); // no slot: unchanged
    ASSERT_TRUE(arrived(2));
    In([&] {
        ItemEquipTemplate t = {};
        ASSERT_TRUE(ItemCliGetEquipTemplate(inv, &t));
        EXPECT_EQ(t.entry[0].equipSlot, 2u);
        EXPECT_EQ(t.entry[0].pvpItemIndex, ItemOf(2));
        EXPECT_EQ(t.entry[0].color, 6u);
        EXPECT_EQ(t.entry[0].unlockCount, 1u);
        EXPECT_EQ(t.entry[0].unlockId[0], UnlockOf(1));
        EXPECT_EQ(t.entry[1].equipSlot, 3u);
        EXPECT_EQ(t.entry[1].color, 5u);
    });
}

} // namespace
