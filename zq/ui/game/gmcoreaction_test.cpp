// The core action menu: the offered actions by target, the default world
// action, and a target the agent view does not know.
#include "zq/ui/game/gmcam.h"
#include "zq/ui/game/gmcoreaction.h"
#include "zq/ui/game/gmwalk.h"
#include "zq/ui/game/test/gmavdouble.h"
#include "zq/ui/uitest.h"

#include "base/rtl/testcatch.h"
#include "engine/frame/frlocal.h"
#include "zq/agentview/av.h"
#include "zq/char/cli/charaction.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"
#include "zq/item/cli/itemcli.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/net/cli/gc.h"
#include "zq/netsrv/gcsrv.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/ui.h"

#include <functional>
#include <vector>

#include <windows.h>

namespace {

using Interface = uitest::RootInterface;

// Adding n to W0 gives the menu id of world action n, so W0 + 5 is 29. The default-action
// functions answer with the bare n instead, 0 to 5, which is why the tables below hold both forms.
constexpr uint32_t W0 = CORE_ACTION_WORLD_FIRST;
constexpr uint32_t G = CORE_ACTION_GENERAL;

// The buffer has room for CORE_ACTIONS entries, the most the list function may write. Only the
// first count entries are copied, because the rest of the array is left uninitialised.
std::vector<uint32_t> List (const CoreActionFacts & facts) {
    uint32_t actions[CORE_ACTIONS];
    const unsigned count = GmCoreActionListBy(facts, actions);
    return std::vector<uint32_t>(actions, actions + count);
}

TEST(CoreAction, OfferedActionsByTarget) {
    // Every other target in this test is a copy of this one with a few fields changed. Zero
    // initialisation leaves it alive, unarmed and outside an outpost, so allegiance 3 alone makes
    // it the foe.
    CoreActionFacts foe = {};
    foe.valid = true;
    foe.kind = CORE_TARGET_CHARACTER;
    foe.allegiance = 3;
    CoreActionFacts armed = foe;
    armed.canUseWeapon = true;
    CoreActionFacts self = foe;
    self.isControlled = true;
    CoreActionFacts gadget = foe;
    gadget.kind = CORE_TARGET_GADGET;
    CoreActionFacts item = foe;
    item.kind = CORE_TARGET_ITEM;
    CoreActionFacts friendOutpost = foe;
    friendOutpost.allegiance = 1;
    friendOutpost.playerOwned = true;
    friendOutpost.outpost = true;
    friendOutpost.classFlag = true;
    // Only the outpost field differs from the copy above, so the missing W0 + 2 and the default
    // dropping from 2 to 1 both come from that field.
    CoreActionFacts friendExplorable = friendOutpost;
    friendExplorable.outpost = false;
    CoreActionFacts observing = foe;
    observing.observing = true;
    CoreActionFacts invalid = {};
    CoreActionFacts dead = foe;
    dead.dead = true;
    // The cases refer to the facts above instead of copying them, so those locals must stay in
    // scope as long as the table.
    struct Case {
        const char * what;
        const CoreActionFacts & facts;
        std::vector<uint32_t> actions;
        unsigned defaultAction;
    };
    // The lists are compared with their order. The default is a rule of its own and not the first
    // entry: the controlled character is offered only the general action yet defaults to 1, and
    // observing empties the list while the default stays 1.
    const Case cases[] = {
        { "the controlled character", self, { G }, 1 },
        { "a living foe, armed", armed, { W0 + 0, W0 + 1, G }, 0 },
        { "a living foe, unarmed", foe, { W0 + 1, G }, 1 },
        { "a gadget", gadget, { W0 + 5, W0 + 1, G }, 5 },
        { "an item", item, { W0 + 3, W0 + 1, G }, 3 },
        { "a friendly player in an outpost", friendOutpost, { W0 + 2, W0 + 1, W0 + 4, G }, 2 },
        { "the same player in an explorable map", friendExplorable, { W0 + 1, W0 + 4, G }, 1 },
        { "a dead character", dead, { W0 + 1, G }, 1 },
        { "observing", observing, {}, 1 },
        { "no target", invalid, {}, CORE_ACTION_NO_DEFAULT },
    };
    for (const Case & k : cases) {
        EXPECT_EQ(List(k.facts), k.actions) << k.what;
        EXPECT_EQ(GmCoreActionDefaultBy(k.facts), k.defaultAction) << k.what;
    }
    // A valid, living character can still have no default: allegiance 9 gives none where 1 and 3
    // in the table do.
    CoreActionFacts stranger = foe;
    stranger.allegiance = 9;
    EXPECT_EQ(GmCoreActionDefaultBy(stranger), CORE_ACTION_NO_DEFAULT);
}

TEST(CoreAction, TheSelectionRule) {
    // The kind is left at zero, which is CORE_TARGET_CHARACTER, so the ally is a living character
    // outside an outpost and its default action is 1.
    CoreSelectFacts ally = {};
    ally.target.valid = true;
    ally.target.allegiance = 1;
    CoreSelectFacts foe = ally;
    foe.target.allegiance = 3;
    foe.target.canUseWeapon = true;
    CoreSelectFacts gadget = ally;
    gadget.target.kind = CORE_TARGET_GADGET;
    CoreSelectFacts dead = foe;
    dead.ownDead = true;
    // A double click carries the click flag as well as its own, and flags of 0 stand for a
    // selection made without a click.
    constexpr uint32_t SINGLE = GAME_SELECT_FLAG_DUE_TO_CLICK;
    constexpr uint32_t DOUBLE = GAME_SELECT_FLAG_DUE_TO_CLICK | GAME_SELECT_FLAG_DBL_CLICK;
    constexpr unsigned NONE = CORE_ACTION_NO_DEFAULT;
    struct Case {
        const char * what;
        const CoreSelectFacts & facts;
        bool secondary;
        uint32_t flags;
        bool noInteract;
        bool noAutoFace;
        unsigned action;
    };
    // The foe appears with and without the click flag while auto-face is off: the click yields
    // nothing, the key selection still attacks. The secondary action gives 1 for both the foe and
    // the gadget, whose plain actions are 0 and 5.
    const Case cases[] = {
        { "a single click on an ally only targets it", ally, false, SINGLE, false, false, NONE },
        { "a double click on an ally interacts", ally, false, DOUBLE, false, false, 1 },
        { "a single click on a foe attacks", foe, false, SINGLE, false, false, 0 },
        { "the secondary action on a foe", foe, true, 0, false, false, 1 },
        { "a gadget by a single click", gadget, false, SINGLE, false, false, 5 },
        { "a gadget's secondary action", gadget, true, 0, false, false, 1 },
        { "the no-interact key held", foe, false, DOUBLE, true, false, NONE },
        { "a single click without auto-face", foe, false, SINGLE, false, true, NONE },
        { "a key selection without auto-face", foe, false, 0, false, true, 0 },
        { "the own character dead", dead, false, DOUBLE, false, false, NONE },
    };
    for (const Case & k : cases)
        EXPECT_EQ(GmViewSelectActionBy(k.facts, k.secondary, k.flags, k.noInteract, k.noAutoFace), k.action) << k.what;
}

class CoreActionMenu : public Interface {};

// Everything is done in one block on a menu with no server behind it, so the checks cover the
// menu's state and the defaults but not what is sent.
TEST_F(CoreActionMenu, AnUnknownTargetIsClearedAndAGoneOneDoesNothing) {
    In([] {
        GmTestAgentClear();
        const float position[3] = { 10.0f, 20.0f, 0.0f };
        // The status 0x10 marks the agent dead, as it does for CORPSE in the wire test, and a dead
        // character's default is 1.
        GmTestAgentSet(31, position, 100.0f, 0x10);
        const FrameId menu = FrameCreate(UiGetRootFrame(), 0, 77, GmCoreActionProc, nullptr, L"CoreAction");
        ASSERT_NE(menu, 0u);
        EXPECT_NE(FrameGetChild(menu, 0), 0u);
        // An agent the view does not know: no assertion, no target.
        FrameSendMessage(menu, CORE_ACTION_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)999), nullptr);
        // The text has 31 characters, well over the 19 that fit with a terminator in
        // CORE_ACTION_NAME_CHARS, so it takes the refusal path. The cast is needed because the
        // message parameter is a pointer to non-const.
        FrameSendMessage(menu, CORE_ACTION_MSG_SET_NAME, const_cast<wchar_t *>(L"a name far longer than nineteen"), nullptr);
        // A dead target's world action 1 walks to it; once gone, choosing
        // it does nothing.
        FrameSendMessage(menu, CORE_ACTION_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)31), nullptr);
        EXPECT_EQ(GmCoreActionGetDefault(31), 1u);
        GmTestAgentRemove(31);
        // The notification is built by hand and sent straight to the menu's handler, as if its
        // drop menu had reported a choice. Its value is the action id itself, here 25, not a row
        // number.
        FrameNotify chosen = { FrameGetChild(menu, 0), 0, UI_CTL_DROP_MENU_NOTIFY_CHOSEN, W0 + 1, nullptr };
        CMsg::Lookup(menu)->msg.Send(FRAME_MSG_CHILD_NOTIFY, &chosen, nullptr);
        EXPECT_EQ(GmCoreActionGetDefault(31), CORE_ACTION_NO_DEFAULT);
        FrameDestroy(menu);

        // The agent view's kinds: a gadget is used, an item picked up, a
        // foe's default without a weapon is to approach it.
        struct Kind {
            uint32_t type;
            uint8_t allegiance;
            unsigned defaultAction;
        };
        // Types 512, 1024 and 219 give a gadget, an item and a character, and 4096 falls outside
        // the three and has no default. The two characters differ only in allegiance: 3 is
        // approached, 6 is talked to.
        const Kind kinds[] = { { 512, 7, 5 }, { 1024, 7, 3 }, { 219, 3, 1 }, { 219, 6, 2 }, { 4096, 7, CORE_ACTION_NO_DEFAULT } };
        for (const Kind & k : kinds) {
            GmTestAgentSet(32, position, 100.0f);
            GmTestAgentSetKind(32, k.type, k.allegiance, false);
            EXPECT_EQ(GmCoreActionGetDefault(32), k.defaultAction) << k.type << " " << (unsigned)k.allegiance;
        }
        GmTestAgentClear();
    });
}

// The chosen entries reach the loopback game server as the actions' game
// messages; a target gone since, or an attack outside a game map, sends
// nothing.
class CoreActionWire : public uitest::Interface {};

TEST_F(CoreActionWire, ChosenEntriesReachTheServer) {
    // Static constants can be used in the lambdas without a capture, even where a check macro
    // binds them to a reference, as with FOE further down.
    static constexpr unsigned SELF = 1, FOE = 40, GADGET = 41, ITEM = 42, ALLY = 43, CORPSE = 44;
    static constexpr unsigned INVENTORY = 5, WEAPON = 900;
    In([] {
        GmTestAgentClear();
        const float position[3] = { 10.0f, 20.0f, 0.0f };
        struct Placed {
            unsigned agent;
            uint32_t type;
            uint8_t allegiance;
            uint32_t status;
        };
        // CORPSE has the type and allegiance of FOE and differs by its dead status, which is what
        // changes the general action's message in the table below.
        const Placed placed[] = { { SELF, 219, 1, 0 }, { FOE, 219, 3, 0 }, { GADGET, 512, 7, 0 }, { ITEM, 1024, 7, 0 }, { ALLY, 219, 6, 0 }, { CORPSE, 219, 3, 0x10 } };
        for (const Placed & p : placed) {
            GmTestAgentSet(p.agent, position, 100.0f, p.status);
            GmTestAgentSetKind(p.agent, p.type, p.allegiance, false);
        }
        GmTestAgentSetStats(CORPSE, {}, { 1, 100, 0, 1, 0 });
        // The weapon check looks at what the controlled character holds, so one must be set before
        // the weapon is tested.
        CharCliAgentSetControlled(SELF);
        MissionCliContext()->mapKind = MISSION_MAP_GAME;
        ItemCliSetInventory(INVENTORY);
        ItemData weapon = {};
        // The flag marks the item as a weapon. It serves only once it also has data, lies in slot
        // 0 and belongs to the current inventory, so all three are set up here.
        weapon.flags = 0x2000000;
        ASSERT_TRUE(ItemCliSetData(WEAPON, weapon));
        ASSERT_TRUE(ItemCliSetEquippedItem(INVENTORY, 0, WEAPON, 0));
        // The weapon serves only while the character holds nothing.
        EXPECT_TRUE(GmCoreActionCanUseWeapon());
        EXPECT_EQ(GmCoreActionGetDefault(FOE), 0u);
        // Any held item blocks the weapon although it stays equipped, and the foe's default falls
        // from 0 to 1. Setting the held item back to 0 lets the attack case below go through.
        ASSERT_TRUE(CharCliAgentSetHeldItem(SELF, 77));
        EXPECT_FALSE(GmCoreActionCanUseWeapon());
        EXPECT_EQ(GmCoreActionGetDefault(FOE), 1u);
        ASSERT_TRUE(CharCliAgentSetHeldItem(SELF, 0));
        GcStartup();
    });
    GcSrv * srv = GcSrvStart(0, GC_SRV_ANSWER, 0);
    ASSERT_TRUE(srv);
    ExeAddr addr;
    ASSERT_TRUE(ExeAddrParse(&addr, L"127.0.0.1", GcSrvPort(srv)));
    In([&] { GcConnectGameServer(1, 77, &addr, 0, 0, 0); });
    auto pump = [&] (const std::function<bool()> & done) { return evtest::PumpRealTime([&] (unsigned ms) { Pass(ms); }, done); };
    ASSERT_TRUE(pump([&] { return GcSrvRequests(srv) > 0 && GcGetGameConn() != nullptr; }));
    // The count is taken once the connection stands, so messages from connecting do not shift the
    // positions: expected message i is read at before + i.
    const unsigned before = GcSrvMessages(srv);
    FrameId menu = 0;
    In([&] { menu = FrameCreate(UiGetRootFrame(), 0, 77, GmCoreActionProc, nullptr, L"CoreAction"); });
    // The target is set anew for each choice, since a choice acts on the menu's current target and
    // an earlier case may have left another.
    auto choose = [&] (unsigned agent, uint32_t action) {
        In([&] {
            FrameSendMessage(menu, CORE_ACTION_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)agent), nullptr);
            FrameNotify chosen = { FrameGetChild(menu, 0), 0, UI_CTL_DROP_MENU_NOTIFY_CHOSEN, action, nullptr };
            CMsg::Lookup(menu)->msg.Send(FRAME_MSG_CHILD_NOTIFY, &chosen, nullptr);
        });
    };
    // Attacking an automatic target should make it the manual one, so FOE starts as automatic and
    // is checked after the table has run.
    In([] { GmTestSetAutoTarget(FOE); });
    struct Case {
        unsigned agent;
        uint32_t action;
        std::vector<uint32_t> sent; // empty: nothing
    };
    // Each record is a run of 32-bit words beginning with the message id. The general action puts
    // the agent last, after a value that is 10 for the living foe and 0 for the corpse, while the
    // other records name the agent second.
    const Case cases[] = {
        { FOE, W0 + 0, { CHAR_MSG_ATTACK_AGENT, FOE, 0 } },
        { ALLY, W0 + 1, { CHAR_MSG_GO_TO_AGENT, ALLY } },
        { ITEM, W0 + 1, {} }, // walks to the item instead
        { ALLY, W0 + 2, { CHAR_MSG_TALK_TO_AGENT, ALLY, 0 } },
        { ITEM, W0 + 3, { CHAR_MSG_PICK_UP_ITEM, ITEM, 0 } },
        { GADGET, W0 + 5, { CHAR_MSG_USE_GADGET, GADGET, 0 } },
        { FOE, G, { CHAR_MSG_AGENT_ACTION, 10, FOE } },
        { CORPSE, G, { CHAR_MSG_AGENT_ACTION, 0, CORPSE } },
    };
    std::vector<std::vector<uint32_t>> expected;
    for (const Case & k : cases) {
        choose(k.agent, k.action);
        if (!k.sent.empty())
            expected.push_back(k.sent);
    }
    // The attacked automatic target became the manual one.
    In([] { EXPECT_EQ(AvGetManualTarget(), FOE); });
    // No attack outside a game map; a target gone since the menu opened is
    // cleared and nothing is sent.
    In([] { MissionCliContext()->mapKind = MISSION_MAP_OUTPOST; });
    choose(FOE, W0 + 0);
    // Setting the target, removing the gadget and choosing happen in one block, so the agent
    // disappears between the first two steps of a normal use. The second choice runs after the
    // first has already found the target gone.
    In([&] {
        MissionCliContext()->mapKind = MISSION_MAP_GAME;
        FrameSendMessage(menu, CORE_ACTION_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)GADGET), nullptr);
        GmTestAgentRemove(GADGET);
        FrameNotify chosen = { FrameGetChild(menu, 0), 0, UI_CTL_DROP_MENU_NOTIFY_CHOSEN, W0 + 5, nullptr };
        CMsg::Lookup(menu)->msg.Send(FRAME_MSG_CHILD_NOTIFY, &chosen, nullptr);
        CMsg::Lookup(menu)->msg.Send(FRAME_MSG_CHILD_NOTIFY, &chosen, nullptr);
        if (MsgConn * conn = GcGetGameConn())
            MsgConnFlush(conn);
    });
    // This wait ends as soon as enough messages are in and would not notice one too many. The
    // exact count is checked only after the closing request.
    ASSERT_TRUE(pump([&] { return GcSrvMessages(srv) >= before + expected.size(); }));
    // A last request marks the end: whatever was wrongly sent came before.
    In([] {
        // This request matches no case in the table, as it names SELF and its last word is 1, so
        // it serves as an unmistakable end mark.
        EXPECT_TRUE(CharCliTalkToAgent(SELF, true));
        MsgConnFlush(GcGetGameConn());
    });
    expected.push_back({ CHAR_MSG_TALK_TO_AGENT, SELF, 1 });
    ASSERT_TRUE(pump([&] { return GcSrvMessages(srv) >= before + expected.size(); }));
    EXPECT_EQ(GcSrvMessages(srv), before + expected.size());
    for (unsigned i = 0; i < expected.size(); ++i) {
        // The returned length is in bytes, so a three-word record must give 12. Comparing it as
        // well as the words catches a message of another size.
        std::vector<uint32_t> record(expected[i].size());
        EXPECT_EQ(GcSrvGetMessage(srv, before + i, record.data(), (unsigned)(record.size() * 4)), record.size() * 4) << i;
        EXPECT_EQ(record, expected[i]) << i;
    }
    // Targets, agents, items, the map kind and the connection are state outside this test, so all
    // of it is put back before the server stops, or later tests would start from it.
    In([&] {
        FrameDestroy(menu);
        GmTestSetAutoTarget(0);
        AvSetTarget(0);
        GmTestAgentClear();
        CharCliAgentSetControlled(0);
        ItemCliClearEquippedItems();
        ItemCliRemoveAllData();
        ItemCliSetInventory(0);
        MissionCliContext()->mapKind = 0;
        GcShutdown();
    });
    GcSrvStop(srv);
}

} // namespace
