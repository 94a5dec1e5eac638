// The core action menu: the offered actions by target, the default world
// action, and a target the agent view does not know.
#include "zq/ui/game/gmcam.h"
#include "zq/ui/game/gmcoreaction.h"
#include "zq/ui/game/gmwalk.h"
#include "zq/ui/game/test/gmavdouble.h"
#include "zq/ui/uitest.h"

#include "base/rtl/testcatch.h"
#include "engine/frame/frlocal.h"
#include "zq/char/cli/charcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/ui.h"

#include <vector>

namespace {

using Interface = uitest::RootInterface;

constexpr uint32_t W0 = CORE_ACTION_WORLD_FIRST;
constexpr uint32_t G = CORE_ACTION_GENERAL;

std::vector<uint32_t> List (const CoreActionFacts & facts) {
    uint32_t actions[CORE_ACTIONS];
    const unsigned count = GmCoreActionListBy(facts, actions);
    return std::vector<uint32_t>(actions, actions + count);
}

TEST(CoreAction, OfferedActionsByTarget) {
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
    CoreActionFacts friendExplorable = friendOutpost;
    friendExplorable.outpost = false;
    CoreActionFacts observing = foe;
    observing.observing = true;
    CoreActionFacts invalid = {};
    CoreActionFacts dead = foe;
    dead.dead = true;
    struct Case {
        const char * what;
        const CoreActionFacts & facts;
        std::vector<uint32_t> actions;
        unsigned defaultAction;
    };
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
    CoreActionFacts stranger = foe;
    stranger.allegiance = 9;
    EXPECT_EQ(GmCoreActionDefaultBy(stranger), CORE_ACTION_NO_DEFAULT);
}

TEST(CoreAction, TheSelectionRule) {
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

TEST_F(CoreActionMenu, AnUnknownTargetIsClearedAndAGoneOneDoesNothing) {
    In([] {
        GmTestAgentClear();
        const float position[3] = { 10.0f, 20.0f, 0.0f };
        GmTestAgentSet(31, position, 100.0f, 0x10);
        const FrameId menu = FrameCreate(UiGetRootFrame(), 0, 77, GmCoreActionProc, nullptr, L"CoreAction");
        ASSERT_NE(menu, 0u);
        EXPECT_NE(FrameGetChild(menu, 0), 0u);
        // An agent the view does not know: no assertion, no target.
        FrameSendMessage(menu, CORE_ACTION_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)999), nullptr);
        FrameSendMessage(menu, CORE_ACTION_MSG_SET_NAME, const_cast<wchar_t *>(L"a name far longer than nineteen"), nullptr);
        // A dead target's world action 1 walks to it; once gone, choosing
        // it does nothing.
        FrameSendMessage(menu, CORE_ACTION_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)31), nullptr);
        EXPECT_EQ(GmCoreActionGetDefault(31), 1u);
        GmTestAgentRemove(31);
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
        const Kind kinds[] = { { 512, 7, 5 }, { 1024, 7, 3 }, { 219, 3, 1 }, { 219, 6, 2 }, { 4096, 7, CORE_ACTION_NO_DEFAULT } };
        for (const Kind & k : kinds) {
            GmTestAgentSet(32, position, 100.0f);
            GmTestAgentSetKind(32, k.type, k.allegiance, false);
            EXPECT_EQ(GmCoreActionGetDefault(32), k.defaultAction) << k.type << " " << (unsigned)k.allegiance;
        }
        GmTestAgentClear();
    });
}

} // namespace
