// The template storage menu on the interface's context: the entries it
// offers by type and agent, disabled while their window is open or, for
// Load, in a game map, refilled while dropped down, and what a choice
// broadcasts.
#include "zq/ui/game/templates/templates.h"
#include "zq/ui/game/templates/templatestest.h"

#include "engine/controls/ctl.h"
#include "zq/ui/controls/uictl.h"

#include <set>
#include <utility>
#include <vector>

namespace {

// The game view's side: which dialogs are open, and the opening messages.
std::set<unsigned> & OpenDialogs () {
    // Function-local static, so the set outlives a test; SetUp clears it. ViewProc reads it when
    // the menu asks which dialogs are shown.
    static std::set<unsigned> s_open;
    return s_open;
}
std::vector<std::pair<uint32_t, std::vector<uint32_t>>> & Opened () {
    // One pair for each opening message received: its id, then the words picked out of its payload
    // by ViewProc.
    static std::vector<std::pair<uint32_t, std::vector<uint32_t>>> s_opened;
    return s_opened;
}

// Stands in for the game view on the receiving end of the menu's broadcasts. It answers the "is
// shown" question through result and records the opening messages for the tests to compare.
int32_t ViewProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    static const uint32_t s_messages[] = { UI_MSG_TEMPLATES_DIALOG_IS_SHOWN, UI_MSG_TEMPLATES_OPEN_CODE, UI_MSG_TEMPLATES_OPEN_LOAD, UI_MSG_TEMPLATES_OPEN_SAVE, UI_MSG_TEMPLATES_OPEN_MANAGE };
    if (hdr.msgId == FRAME_MSG_CREATE) {
        // A broadcast reaches this frame only by subscription, so each id handled below must also
        // be in this list.
        for (uint32_t id : s_messages)
            FrameSubscribe(hdr.frameId, id);
        return 0;
    }
    const uint32_t * words = static_cast<const uint32_t *>(msg);
    switch (hdr.msgId) {
        case UI_MSG_TEMPLATES_DIALOG_IS_SHOWN:
            *static_cast<uint32_t *>(result) = OpenDialogs().count(words[0]) != 0;
            return 0;
        case UI_MSG_TEMPLATES_OPEN_CODE: {
            const auto * open = static_cast<const UiMsgTemplatesOpenCode *>(msg);
            // The code array and the name are recorded by presence. A null code gives 99, which an
            // empty array's 0 cannot be mistaken for, and a name gives 1 or 0.
            Opened().push_back({ hdr.msgId, { open->agentId, open->type, open->code ? open->code->Count() : 99u, open->name ? 1u : 0u } });
            return 0;
        }
        case UI_MSG_TEMPLATES_OPEN_LOAD:
        case UI_MSG_TEMPLATES_OPEN_SAVE:
            // Load and save are read as two plain words, type then agent, the reverse of the order
            // recorded for the code message.
            Opened().push_back({ hdr.msgId, { words[0], words[1] } });
            return 0;
        case UI_MSG_TEMPLATES_OPEN_MANAGE:
            Opened().push_back({ hdr.msgId, { words[0] } });
            return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

class TemplateStorage : public templatestest::TemplateWindow {
protected:
    // The base class goes first because the view is created under the root frame. The view must
    // stand before a menu opens, or nobody would answer its questions about open dialogs.
    void SetUp () override {
        TemplateWindow::SetUp();
        OpenDialogs().clear();
        Opened().clear();
        In([] { FrameCreate(UiGetRootFrame(), 0, 43, ViewProc, nullptr, nullptr); });
    }
    void TearDown () override {
        // The view goes before the base class tears down what it was built on.
        In([] {
            if (const FrameId f = FrameGetChild(UiGetRootFrame(), 43))
                FrameDestroy(f);
        });
        TemplateWindow::TearDown();
    }
    // Builds the menu as an owner does: create, set the type, set the agent. Both values travel in
    // the pointer argument itself, so 0 and a null pointer mean the same.
    static FrameId Open (uint32_t type, uint32_t agent) {
        const FrameId f = FrameCreate(UiGetRootFrame(), 0, WINDOW, TemplatesStorageMenuProc, nullptr, nullptr);
        FrameSendMessage(f, TEMPLATES_STORAGE_MSG_SET_TYPE, reinterpret_cast<void *>((uintptr_t)type), nullptr);
        FrameSendMessage(f, TEMPLATES_STORAGE_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)agent), nullptr);
        return f;
    }
    static FrameId Drop (FrameId f) {
        return FrameGetChild(f, TEMPLATES_STORAGE_CHILD_MENU);
    }
    // Drops the menu down as a press on its button does.
    static void Press (FrameId f) {
        // The notification is sent from the button to its parent, the drop menu, so no mouse input
        // has to be simulated.
        FrameNotifyParent(FrameGetChild(Drop(f), UI_CTL_DROP_MENU_CHILD_BUTTON), UI_CTL_MENU_BTN_NOTIFY_PRESSED, 0, nullptr);
    }
    // The entries shown, as value * 2 + enabled.
    static std::vector<uint32_t> Entries (FrameId f) {
        // Stays empty when there is no entries list, so a menu that failed to drop down fails the
        // comparison instead of crashing. The walk stops at 8 entries, which keeps a broken
        // sibling chain from looping for ever.
        std::vector<uint32_t> out;
        const FrameId list = FrameGetChild(Drop(f), UI_CTL_DROP_MENU_CHILD_ENTRIES);
        if (!list)
            return out;
        // The entries share one code: walk the list's children in order.
        for (FrameId item = FrameGetRelative(list, FRAME_REL_FIRST_CHILD, 0); item && out.size() < 8; item = FrameGetRelative(list, FRAME_REL_NEXT_CHILD, item))
            out.push_back(FrameGetUserData(item) * 2 + (FrameIsEnabled(item) ? 1 : 0));
        return out;
    }
};

constexpr uint32_t ON = 1, OFF = 0;
// Doubled values leave the low bit for the enabled state: LOAD + ON is what Entries returns for an
// enabled Load entry, LOAD + OFF for a greyed one.
constexpr uint32_t LOAD = TEMPLATES_STORAGE_LOAD * 2, SAVE = TEMPLATES_STORAGE_SAVE * 2, MANAGE = TEMPLATES_STORAGE_MANAGE * 2, CODE = TEMPLATES_STORAGE_CODE * 2;

TEST_F(TemplateStorage, OffersTheEntriesOfItsTypeAndAgent) {
    In([] {
        struct Case {
            const char * what;
            uint32_t type, agent;
            std::vector<unsigned> open;
            bool gameMap;
            std::vector<uint32_t> entries;
        };
        // Each row changes the type, the agent, the open dialogs or the map. The fifth row opens
        // only skill windows for an equipment menu and expects nothing disabled, since a window
        // counts only for its own type.
        const Case cases[] = {
            { "no type", ACCOUNT_TEMPLATE_TYPES, PLAYER, {}, false, { MANAGE + ON } },
            { "skills with an agent", ACCOUNT_TEMPLATE_TYPE_SKILL, PLAYER, {}, false, { LOAD + ON, SAVE + ON, MANAGE + ON, CODE + ON } },
            { "equipment without an agent", ACCOUNT_TEMPLATE_TYPE_EQUIP, 0, {}, false, { MANAGE + ON, CODE + ON } },
            { "the skill load window open", ACCOUNT_TEMPLATE_TYPE_SKILL, PLAYER, { TEMPLATES_DIALOG_LOAD_SKILL }, false, { LOAD + OFF, SAVE + ON, MANAGE + ON, CODE + ON } },
            { "the skill windows open, an equipment menu", ACCOUNT_TEMPLATE_TYPE_EQUIP, PLAYER, { TEMPLATES_DIALOG_LOAD_SKILL, TEMPLATES_DIALOG_SAVE_SKILL, TEMPLATES_DIALOG_CODE_SKILL }, false, { LOAD + ON, SAVE + ON, MANAGE + ON, CODE + ON } },
            { "the equipment windows and the manager open", ACCOUNT_TEMPLATE_TYPE_EQUIP, PLAYER, { TEMPLATES_DIALOG_SAVE_EQUIP, TEMPLATES_DIALOG_CODE_EQUIP, TEMPLATES_DIALOG_MANAGE }, false, { LOAD + ON, SAVE + OFF, MANAGE + OFF, CODE + OFF } },
            { "a game map", ACCOUNT_TEMPLATE_TYPE_SKILL, PLAYER, {}, true, { LOAD + OFF, SAVE + ON, MANAGE + ON, CODE + ON } },
        };
        for (const Case & c : cases) {
            // The dialogs and the map kind are set before the menu is opened and pressed, as the
            // entries are expected to reflect the state at that moment.
            OpenDialogs() = std::set<unsigned>(c.open.begin(), c.open.end());
            MissionCliContext()->mapKind = c.gameMap ? MISSION_MAP_GAME : MISSION_MAP_OUTPOST;
            const FrameId f = Open(c.type, c.agent);
            Press(f);
            EXPECT_EQ(Entries(f), c.entries) << c.what;
            // ACCOUNT_TEMPLATE_TYPES stands for no type and has no templates to get ready, so the
            // check is limited to real types.
            if (c.type < ACCOUNT_TEMPLATE_TYPES) {
                EXPECT_TRUE(AccountCliTemplateIsReady(c.type)) << c.what;
            }
            // The next case creates its menu under the same WINDOW id, so this one has to go
            // first.
            FrameDestroy(f);
        }
        // The last case leaves a game map behind; put the outpost back.
        MissionCliContext()->mapKind = MISSION_MAP_OUTPOST;
    });
}

TEST_F(TemplateStorage, ADroppedMenuFollowsTheWindowsAndItsOwner) {
    In([] {
        const FrameId f = Open(ACCOUNT_TEMPLATE_TYPE_SKILL, PLAYER);
        Press(f);
        EXPECT_EQ(Entries(f), (std::vector<uint32_t>{ LOAD + ON, SAVE + ON, MANAGE + ON, CODE + ON }));
        // The game view opens the window first, then the menu hears of it.
        OpenDialogs() = { TEMPLATES_DIALOG_LOAD_SKILL };
        // From here on the menu is not pressed again, so each changed list below comes from the
        // menu refilling itself while dropped down.
        UiMsgTemplatesOpenLoad load = { ACCOUNT_TEMPLATE_TYPE_SKILL, PLAYER };
        FrameBroadcast(UI_MSG_TEMPLATES_OPEN_LOAD, &load, nullptr);
        EXPECT_EQ(Entries(f), (std::vector<uint32_t>{ LOAD + OFF, SAVE + ON, MANAGE + ON, CODE + ON }));
        // Another type's window is not the menu's.
        OpenDialogs().clear();
        // The set of open dialogs is already empty here, yet Load is expected to stay disabled.
        // That shows the menu checks which dialog the close message names before it refills.
        uint32_t other = TEMPLATES_DIALOG_LOAD_EQUIP;
        FrameBroadcast(UI_MSG_TEMPLATES_DIALOG_CLOSE, &other, nullptr);
        EXPECT_EQ(Entries(f), (std::vector<uint32_t>{ LOAD + OFF, SAVE + ON, MANAGE + ON, CODE + ON }));
        uint32_t mine = TEMPLATES_DIALOG_LOAD_SKILL;
        FrameBroadcast(UI_MSG_TEMPLATES_DIALOG_CLOSE, &mine, nullptr);
        EXPECT_EQ(Entries(f), (std::vector<uint32_t>{ LOAD + ON, SAVE + ON, MANAGE + ON, CODE + ON }));
        // The owner drops the agent, then the type.
        FrameSendMessage(f, TEMPLATES_STORAGE_MSG_SET_AGENT, nullptr, nullptr);
        // Without an agent there is nothing to load onto or save from, so only Manage and Code
        // remain.
        EXPECT_EQ(Entries(f), (std::vector<uint32_t>{ MANAGE + ON, CODE + ON }));
        FrameSendMessage(f, TEMPLATES_STORAGE_MSG_SET_TYPE, reinterpret_cast<void *>((uintptr_t)ACCOUNT_TEMPLATE_TYPES), nullptr);
        EXPECT_EQ(Entries(f), (std::vector<uint32_t>{ MANAGE + ON }));
        // A type past "none" is refused.
        FrameSendMessage(f, TEMPLATES_STORAGE_MSG_SET_TYPE, reinterpret_cast<void *>((uintptr_t)7), nullptr);
        EXPECT_EQ(Entries(f), (std::vector<uint32_t>{ MANAGE + ON }));
        FrameDestroy(f);
    });
}

TEST_F(TemplateStorage, AChoiceBroadcastsItsOpeningMessage) {
    In([] {
        struct Case {
            uint32_t type, agent, value;
            uint32_t msgId;
            std::vector<uint32_t> words;
        };
        // The expected words follow the order in which ViewProc records them: agent, type, code
        // count and name flag for Code; type and agent for Load and Save; the type alone for
        // Manage. The two zeros for Code mean an empty code array and a null name.
        const Case cases[] = {
            { ACCOUNT_TEMPLATE_TYPE_SKILL, PLAYER, TEMPLATES_STORAGE_CODE, UI_MSG_TEMPLATES_OPEN_CODE, { PLAYER, ACCOUNT_TEMPLATE_TYPE_SKILL, 0, 0 } },
            { ACCOUNT_TEMPLATE_TYPE_EQUIP, 0, TEMPLATES_STORAGE_CODE, UI_MSG_TEMPLATES_OPEN_CODE, { 0, ACCOUNT_TEMPLATE_TYPE_EQUIP, 0, 0 } },
            { ACCOUNT_TEMPLATE_TYPE_EQUIP, HERO, TEMPLATES_STORAGE_LOAD, UI_MSG_TEMPLATES_OPEN_LOAD, { ACCOUNT_TEMPLATE_TYPE_EQUIP, HERO } },
            { ACCOUNT_TEMPLATE_TYPES, 0, TEMPLATES_STORAGE_MANAGE, UI_MSG_TEMPLATES_OPEN_MANAGE, { ACCOUNT_TEMPLATE_TYPES } },
            { ACCOUNT_TEMPLATE_TYPE_SKILL, PLAYER, TEMPLATES_STORAGE_SAVE, UI_MSG_TEMPLATES_OPEN_SAVE, { ACCOUNT_TEMPLATE_TYPE_SKILL, PLAYER } },
        };
        for (const Case & c : cases) {
            // Cleared for each case so that entry 0 below belongs to this choice.
            Opened().clear();
            const FrameId f = Open(c.type, c.agent);
            // The choice is sent as the drop menu's own notification, so the menu need not be
            // pressed or filled first.
            FrameNotifyParent(Drop(f), UI_CTL_DROP_MENU_NOTIFY_CHOSEN, c.value, nullptr);
            // An assertion rather than an expectation: it leaves the lambda, so the lines below
            // never index an empty vector.
            ASSERT_EQ(Opened().size(), 1u) << c.value;
            EXPECT_EQ(Opened()[0].first, c.msgId) << c.value;
            EXPECT_EQ(Opened()[0].second, c.words) << c.value;
            FrameDestroy(f);
        }
    });
}

} // namespace
