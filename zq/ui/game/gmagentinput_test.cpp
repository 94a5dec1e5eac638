// The agent windows driven as a player drives them: clicks and typing
// posted as window messages, through the platform's input queue and the
// frame system into the windows' own procedures; the requests they make
// read back from the loopback game server.
#include "zq/ui/game/gmagentstatus.h"
#include "zq/ui/game/gmcommander.h"
#include "zq/ui/game/gmmercenary.h"
#include "zq/ui/game/gmnpcinteract.h"
#include "zq/ui/game/gmstartmenu.h"
#include "zq/ui/game/gmview.h"
#include "zq/ui/game/test/gmavdouble.h"
#include "zq/ui/game/test/gmflatmap.h"
#include "zq/ui/uitest.h"

#include "base/os/win32/osinput.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "engine/text/text.h"
#include "zq/account/cli/accountcli.h"
#include "zq/agentview/avselect.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charinteract.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"
#include "zq/const/const.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/net/cli/gc.h"
#include "zq/netsrv/gcsrv.h"
#include "zq/pref/pref.h"
#include "zq/ui/char/uichselect.h"
#include "zq/ui/game/gmcam.h"
#include "zq/ui/ui.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <iterator>
#include <optional>
#include <vector>

namespace {

using Records = std::vector<std::vector<uint32_t>>;

// Connects the client to a local server and feeds it input. Tests touch frames and client state
// inside In, let time pass with Pass or Pump, and read the outgoing requests with Received. SetUp
// must have run to its end before Click is used, since the y coordinate depends on m_height.
class PostedInput : public uitest::RootInterface {
protected:
    // OWN is the controlled agent and PLAYER the player id that SetUp puts into the client; the
    // tests' other agents use different numbers.
    static constexpr unsigned OWN = 20;
    static constexpr unsigned PLAYER = 3;
    // Null until SetUp has started the server, which TearDown relies on.
    GcSrv * m_srv = nullptr;
    // Index of the first server message that Received looks at; SetUp and Forget move it forward.
    unsigned m_before = 0;

    // Set in the constructor, so it already holds when the base class's SetUp runs.
    PostedInput() { m_noFrameLimit = true; }
    void SetUp () override {
        uitest::RootInterface::SetUp();
        GmTestAgentClear();
        In([] {
            GcStartup();
            GmContextUpdate();
            CharCliAgentSetControlled(OWN);
            MissionCliContext()->playerId = PLAYER;
            MissionCliContext()->mapKind = MISSION_MAP_GAME;
        });
        // Started with 0 for the port; the real one is asked back through GcSrvPort below, so no
        // fixed port is needed.
        m_srv = GcSrvStart(0, GC_SRV_ANSWER, 0);
        ASSERT_TRUE(m_srv);
        ExeAddr addr;
        ASSERT_TRUE(ExeAddrParse(&addr, L"127.0.0.1", GcSrvPort(m_srv)));
        In([&] { GcConnectGameServer(1, 77, &addr, 0, 0, 0); });
        // Waits for both sides: the server has seen a request and the client has its game
        // connection. Without it a test could send before there is a connection.
        ASSERT_TRUE(Pump([this] { return GcSrvRequests(m_srv) > 0 && GcGetGameConn() != nullptr; }));
        // The window's client size, as the window system reports it, is
        // the root frame's.
        float w = 0, h = 0;
        In([&] { IFrameGetRootSize(&w, &h); });
        m_width = (int)std::lround(w);
        m_height = (int)std::lround(h);
        // WM_SIZE packs the width into the low word and the height into the high word. The rounded
        // sizes are the ones Click later uses, so both agree.
        OsInputPostMessage(nullptr, WM_SIZE, 0, MAKELPARAM(m_width, m_height));
        Pass(5);
        // Taken last, so the traffic of connecting is not counted among a test's requests.
        m_before = GcSrvMessages(m_srv);
    }
    void TearDown () override {
        // The client's state outlives the fixture, so it is put back here: no controlled agent, no
        // player and the outpost map kind. The client shuts down before its server stops.
        In([] {
            GcShutdown();
            CharCliHeroRemoveAll();
            CharCliPetRemoveAll();
            CharCliAgentSetControlled(0);
            CharCliReset();
            MissionCliContext()->playerId = 0;
            MissionCliContext()->mapKind = MISSION_MAP_OUTPOST;
            GmContextUpdate();
        });
        // googletest runs TearDown even after a fatal failure in SetUp, so the server may not
        // exist.
        if (m_srv)
            GcSrvStop(m_srv);
        GmTestAgentClear();
        uitest::RootInterface::TearDown();
    }
    template <class T>
    bool Pump (T done) {
        // Runs passes in real time until done returns true, because the answers come over a
        // connection and not at a fixed pass. The result says whether that happened, and callers
        // check it.
        return evtest::PumpRealTime([&] (unsigned ms) { Pass(ms); }, done);
    }

    // A primary-button click at the middle of the frame: the pointer
    // moves there, the button goes down and up.
    // A new window's frames have no area until a layout pass has placed
    // them, which may come passes later: the click waits for it.
    void Click (FrameId frame) {
        MathRect r = {};
        // An invalid frame leaves r at zero, so the wait goes on until the frame is laid out or
        // the pump gives up.
        const bool visible = Pump([&] {
            In([&] {
                // The frame's outer rect in root coordinates.
                if (FrameIsValid(frame))
                    r = IFrameLookup(frame)->rect.m_outer;
            });
            return r.x1 > r.x0;
        });
        // A fatal failure here leaves Click and not the test that called it; the test then goes on
        // to its own checks.
        ASSERT_TRUE(visible) << "frame " << frame << " has no visible area";
        const int x = (int)((r.x0 + r.x1) / 2);
        // Client pixels count down from the top, frames up from the bottom.
        const int y = m_height - 1 - (int)((r.y0 + r.y1) / 2);
        // With a height of 600 and a frame from y 100 to 140, the middle is 120 and the client row
        // is 600 - 1 - 120 = 479.
        const LPARAM at = MAKELPARAM(x, y);
        OsInputPostMessage(nullptr, WM_MOUSEMOVE, 0, at);
        Pass(5);
        // The wParam tells which buttons are held after the event: MK_LBUTTON when it goes down, 0
        // when it comes up.
        OsInputPostMessage(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, at);
        Pass(5);
        OsInputPostMessage(nullptr, WM_LBUTTONUP, 0, at);
        Pass(5);
    }
    // Characters typed into the focused control, each while its key is
    // held.
    void Type (const wchar_t text[]) {
        for (const wchar_t * k = text; *k; ++k) {
            // VkKeyScanW gives the key in the low byte and the shift state in the high byte. The
            // mask drops the shift state, so no Shift key is posted; the case of a letter travels
            // in WM_CHAR.
            const WPARAM key = (WPARAM)(VkKeyScanW(*k) & 0xff);
            // The scan code sits in bits 16 to 23 of lParam and the low word is the repeat count.
            // Scan code 0x1E goes down as 0x001E0001 and comes up as 0xC01E0001, where the top two
            // bits mark a key that was down and is released.
            const LPARAM scan = (LPARAM)(MapVirtualKeyW((UINT)key, MAPVK_VK_TO_VSC) << 16);
            OsInputPostMessage(nullptr, WM_KEYDOWN, key, scan | 1);
            OsInputPostMessage(nullptr, WM_CHAR, *k, scan | 1);
            Pass(5);
            OsInputPostMessage(nullptr, WM_KEYUP, key, (LPARAM)(0xc0000001u | (uint32_t)scan));
            Pass(5);
        }
    }
    // The requests of the given codes that the server received since the
    // test's start, waiting for at least count of them (0: a while, for
    // requests that should not come).
    Records Received (std::vector<uint32_t> codes, unsigned count) {
        // Requests still queued in the client are pushed out first, or the server could not have
        // seen them yet.
        In([] {
            if (MsgConn * conn = GcGetGameConn())
                MsgConnFlush(conn);
        });
        Records out;
        auto collect = [&] {
            // The list is rebuilt from m_before on every poll; without the clear, each poll would
            // add the same requests again.
            out.clear();
            for (unsigned i = m_before; i < GcSrvMessages(m_srv); ++i) {
                std::vector<uint32_t> r(16);
                const unsigned bytes = GcSrvGetMessage(m_srv, i, r.data(), (unsigned)(r.size() * 4));
                // Cuts the buffer to the words received, rounded up: 6 bytes make (6 + 3) / 4 = 2
                // words. The tests compare whole records, so leftover zeros would make them
                // differ.
                r.resize((bytes + 3) / 4);
                if (!r.empty() && std::find(codes.begin(), codes.end(), r[0]) != codes.end())
                    out.push_back(r);
            }
            // With a count of 0 this is false and goes unused; the list itself is the result.
            return count && out.size() >= count;
        };
        // Not fatal, so the caller still gets the list and its comparison shows what did arrive.
        // The wait ends once count requests are there, so a surplus one that comes later is not
        // seen by this call.
        if (count) {
            EXPECT_TRUE(Pump(collect));
        } else {
            // Nothing can signal that a request will not come, so this waits a fixed 20 rounds.
            // The Sleep gives the connection real time besides the passes.
            for (unsigned i = 0; i < 20; ++i) {
                Pass(5);
                Sleep(2);
            }
            collect();
        }
        return out;
    }
    // Starts a new stretch: requests that the server has received so far no longer show up in
    // Received.
    void Forget () { m_before = GcSrvMessages(m_srv); }
    // Puts an agent at the origin. The tests here pass allegiance 1 for the hero, henchman, pet
    // and picked agent, and 3 for the foe.
    static void Place (unsigned agent, uint8_t allegiance = 3) {
        const float at[3] = { 0, 0, 0 };
        GmTestAgentSet(agent, at, 100, 0);
        GmTestAgentSetKind(agent, 219, allegiance, false);
    }
    static FrameId Window (FrameProc proc, void * param, int32_t id, float w, float h, const wchar_t name[] = nullptr) {
        // Only the window under test takes the pointer.
        const FrameId root = UiGetRootFrame();
        // The siblings are gathered first and hidden afterwards, so the walk does not depend on a
        // list that is being changed. They stay hidden after the call.
        std::vector<FrameId> others;
        for (FrameId f = FrameGetRelative(root, FRAME_REL_FIRST_CHILD, 0); f; f = FrameGetRelative(root, FRAME_REL_NEXT_CHILD, f))
            others.push_back(f);
        for (FrameId f : others)
            FrameShow(f, 0);
        const FrameId frame = FrameCreate(root, 0, id, proc, param, name);
        // The frame may be missing or already gone again after its creation; then it is not
        // placed, and the caller has to check the returned id.
        if (frame && FrameIsValid(frame)) {
            FrameSetPos(frame, { 100, 100 });
            FrameSetSize(frame, { w, h });
        }
        return frame;
    }

    int m_width = 0, m_height = 0;
};

// Short names for the request codes. The code is the first word of a received record, which is
// what Received filters by.
constexpr uint32_t BEHAVIOUR = CHAR_MSG_SET_BEHAVIOUR;
constexpr uint32_t LOCK = CHAR_MSG_LOCK_TARGET;
constexpr uint32_t DROP = CHAR_MSG_DROP_BUNDLE;

TEST_F(PostedInput, AHerosCommanderButtonsAskTheServerByMapKind) {
    constexpr unsigned HERO = 57, FOE = 90;
    FrameId window = 0;
    In([&] {
        Place(HERO, 1);
        Place(FOE, 3);
        // The last field is the hero's locked target. It starts at 0, so the first click on the
        // target button has a lock to ask for.
        ASSERT_TRUE(CharCliHeroSet({ 4, HERO, 1, 0 }));
        GmHeroCommanderAdd(4)->rosterIndex = 0;
        window = Window(GmAgentCommanderProc, nullptr, 73, 420, 110);
        FrameSendMessage(window, AGENT_COMMANDER_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)HERO), nullptr);
        // The target is set in the agent view and the selection is also broadcast by hand, so the
        // window has both the state and the message.
        AvSetTarget(FOE);
        AvMsgSelected selected = { FOE, 1, 0, 0, FOE, 1 };
        FrameBroadcast(UI_MSG_AGENT_SELECTED, &selected, nullptr);
    });
    auto child = [&] (int32_t id) {
        FrameId c = 0;
        In([&] { c = FrameGetChild(window, id); });
        return c;
    };
    // Each behaviour button asks for its own mode.
    for (int32_t mode : { 2, 0 })
        Click(child(AGENT_COMMANDER_CHILD_AI_FIRST + mode));
    // Records are compared in order, so this also checks that the request for mode 2 went out
    // before the one for mode 0.
    EXPECT_EQ(Received({ BEHAVIOUR }, 2), (Records{ { BEHAVIOUR, HERO, 2 }, { BEHAVIOUR, HERO, 0 } }));
    // In an explorable map the target button locks the current target;
    // once the server reports the lock, the next click releases it.
    Forget();
    Click(child(AGENT_COMMANDER_CHILD_TARGET));
    EXPECT_EQ(Received({ LOCK }, 1), (Records{ { LOCK, HERO, FOE } }));
    In([&] {
        // Plays the server's report: first the client's record of the hero gets the locked target,
        // then the message tells the window to look again.
        ASSERT_TRUE(CharCliHeroSet({ 4, HERO, 1, FOE }));
        const CharHero hero = { 4, HERO, 1, FOE };
        FrameBroadcast(UI_MSG_HERO_TARGET_CHANGED, const_cast<CharHero *>(&hero), nullptr);
    });
    Forget();
    Click(child(AGENT_COMMANDER_CHILD_TARGET));
    // A target of 0 is how a release is sent; the current target, still FOE, must not appear here.
    EXPECT_EQ(Received({ LOCK }, 1), (Records{ { LOCK, HERO, 0 } }));
    // A hero carrying a bundle drops it.
    In([&] {
        ASSERT_TRUE(CharCliAgentSetHeldItem(HERO, 500));
        const uint32_t taken[2] = { HERO, 500 };
        FrameBroadcast(UI_MSG_AGENT_BUNDLE_TAKEN, const_cast<uint32_t *>(taken), nullptr);
    });
    Forget();
    Click(child(AGENT_COMMANDER_CHILD_TARGET));
    // LOCK is collected too, so that a lock sent in place of the drop would show as a mismatch.
    EXPECT_EQ(Received({ LOCK, DROP }, 1), (Records{ { DROP, HERO } }));
    // In an outpost the target button is disabled: a click asks nothing.
    In([&] {
        ASSERT_TRUE(CharCliAgentSetHeldItem(HERO, 0));
        MissionCliContext()->mapKind = MISSION_MAP_OUTPOST;
        // The map kind changed without a message, so the button is given its agent again to make
        // it work out its state anew.
        FrameSendMessage(child(AGENT_COMMANDER_CHILD_TARGET), AGENT_COMMANDER_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)HERO), nullptr);
        EXPECT_FALSE(FrameIsEnabled(child(AGENT_COMMANDER_CHILD_TARGET)));
    });
    Forget();
    Click(child(AGENT_COMMANDER_CHILD_TARGET));
    // This click serves as a marker. Its request is sure to come, so Received need not wait out a
    // silence, and a request from the disabled button would have been sent before it and would
    // show in the list.
    Click(child(AGENT_COMMANDER_CHILD_AI_FIRST + 1));
    EXPECT_EQ(Received({ LOCK, DROP, BEHAVIOUR }, 1), (Records{ { BEHAVIOUR, HERO, 1 } }));
    In([&] { FrameDestroy(window); });
}

TEST_F(PostedInput, AHenchmansCommanderAsksNothing) {
    constexpr unsigned HENCHMAN = 61, FOE = 90;
    FrameId window = 0;
    In([&] {
        // The agent is placed without CharCliHeroSet, and this missing hero record is what sets it
        // apart from the hero of the previous test.
        Place(HENCHMAN, 1);
        Place(FOE, 3);
        // A target is set so that the target button has something it could lock; otherwise the
        // silence would prove little.
        AvSetTarget(FOE);
        window = Window(GmAgentCommanderProc, nullptr, 73, 420, 110);
        FrameSendMessage(window, AGENT_COMMANDER_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)HENCHMAN), nullptr);
    });
    FrameId buttons[4] = {};
    In([&] {
        for (int32_t i = 0; i < 3; ++i)
            buttons[i] = FrameGetChild(window, AGENT_COMMANDER_CHILD_AI_FIRST + i);
        buttons[3] = FrameGetChild(window, AGENT_COMMANDER_CHILD_TARGET);
    });
    for (FrameId b : buttons)
        Click(b);
    // A count of 0 waits the full time, so late requests are caught as well.
    EXPECT_EQ(Received({ LOCK, DROP, BEHAVIOUR }, 0), Records{});
    In([&] { FrameDestroy(window); });
}

TEST_F(PostedInput, ThePetsAggressiveButtonLocksTheTargetAndAgainReleasesIt) {
    constexpr unsigned PET = 66, FOE = 90;
    FrameId window = 0;
    In([&] {
        Place(PET, 1);
        Place(FOE, 3);
        // The pet starts with behaviour 2 and no locked target. The 2 comes back below as the
        // choice that is restored.
        ASSERT_TRUE(CharCliPetSet(PET, OWN, nullptr, 2, 0));
        AvSetTarget(FOE);
        // The pet window gets its agent as a value in the creation parameter, where the hero's
        // window is told by a message.
        window = Window(GmPetCommanderProc, reinterpret_cast<void *>((uintptr_t)PET), 77, 300, 90);
        ASSERT_TRUE(FrameIsValid(window));
        AvMsgSelected selected = { FOE, 1, 0, 0, FOE, 1 };
        FrameBroadcast(UI_MSG_AGENT_SELECTED, &selected, nullptr);
    });
    auto button = [&] (int32_t mode) {
        FrameId c = 0;
        In([&] { c = FrameGetChild(window, PET_COMMANDER_CHILD_AI_FIRST + mode); });
        return c;
    };
    Click(button(0));
    // One click makes two requests, the lock first and then behaviour 0.
    EXPECT_EQ(Received({ LOCK, BEHAVIOUR }, 2), (Records{ { LOCK, PET, FOE }, { BEHAVIOUR, PET, 0 } }));
    // The server reports the lock and the aggressive behaviour; the same
    // target again releases the lock and restores the player's choice.
    In([] {
        // Here the report is made by messages alone; CharCliPetSet is not called again, so the
        // window has to take the lock and the behaviour from them.
        const uint32_t locked[2] = { PET, FOE };
        FrameBroadcast(UI_MSG_PET_TARGET_CHANGED, const_cast<uint32_t *>(locked), nullptr);
        const uint32_t behaviour[2] = { PET, 0 };
        FrameBroadcast(UI_MSG_PET_BEHAVIOUR_CHANGED, const_cast<uint32_t *>(behaviour), nullptr);
    });
    Forget();
    Click(button(0));
    // Target 0 releases the lock, and behaviour 2 is the one given to CharCliPetSet, not the 0
    // that the first click asked for.
    EXPECT_EQ(Received({ LOCK, BEHAVIOUR }, 2), (Records{ { LOCK, PET, 0 }, { BEHAVIOUR, PET, 2 } }));
    // Another mode never locks.
    Forget();
    Click(button(1));
    // Mode 1 still sends a lock request, but with target 0.
    EXPECT_EQ(Received({ LOCK, BEHAVIOUR }, 2), (Records{ { LOCK, PET, 0 }, { BEHAVIOUR, PET, 1 } }));
    In([&] { FrameDestroy(window); });
}

TEST_F(PostedInput, TheTargetFramesClearButtonDropsTheManualTarget) {
    constexpr unsigned FOE = 90;
    FrameId frame = 0;
    In([&] {
        Place(FOE, 3);
        frame = Window(GmAgentSelectionProc, nullptr, 111, 300, 60);
        AvSetTarget(FOE);
        AvMsgSelected selected = { FOE, 1, 0, 0, FOE, 1 };
        // Marks the selection as made by hand; the clear button is expected to be shown for such a
        // target.
        selected.manual = FOE;
        FrameBroadcast(UI_MSG_AGENT_SELECTED, &selected, nullptr);
        ASSERT_TRUE(FrameIsShown(FrameGetChild(frame, AGENT_SELECTION_CHILD_CLEAR)));
    });
    FrameId clear = 0;
    // The id is fetched inside In and the click made outside it, because Click itself calls In and
    // lets passes run.
    In([&] { clear = FrameGetChild(frame, AGENT_SELECTION_CHILD_CLEAR); });
    Click(clear);
    In([&] {
        EXPECT_EQ(AvGetManualTarget(), 0u);
        FrameDestroy(frame);
    });
}

TEST_F(PostedInput, AClickedNpcOptionAnswersTheServerOnce) {
    FrameId window = 0;
    In([&] {
        const GmNpcInteraction record = { GM_NPC_KIND_CHARACTER, 0, TextEncode(1) };
        window = Window(NpcInteractProc, const_cast<GmNpcInteraction *>(&record), 78, 400, 400, L"NPCInteract");
        ASSERT_TRUE(window);
        // The options are added as the server would add them, by broadcast after the window
        // exists. Their values, 10 and 11, are what the answer must carry.
        for (uint32_t value : { 10u, 11u }) {
            const GmDialogButton b = { 1, TextEncode(2), value, 0 };
            FrameBroadcast(UI_MSG_DIALOG_BUTTON, const_cast<GmDialogButton *>(&b), nullptr);
        }
    });
    // The options share one child id, so the value in the user data tells them apart. Returns 0 if
    // none matches.
    auto option = [&] (uint32_t value) {
        FrameId found = 0;
        In([&] {
            FrameId page = 0;
            FrameSendMessage(FrameGetChild(window, GM_NPC_WINDOW_VIEW), CTL_VIEW_MSG_GET_PAGE, nullptr, &page);
            for (FrameId c = FrameGetRelative(page, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(page, FRAME_REL_NEXT_CHILD, c))
                if (FrameGetChildId(c) == GM_NPC_PAGE_SERVER_OPTION && FrameGetUserData(c) == value)
                    found = c;
        });
        return found;
    };
    // Both are looked up before the first click, so the second click aims at the option as it was
    // before the answer.
    const FrameId second = option(11), first = option(10);
    ASSERT_TRUE(second && first);
    Click(second);
    // Answered: the other option asks nothing more.
    Click(first);
    EXPECT_EQ(Received({ CHAR_MSG_INTERACT, CHAR_MSG_GADGET_INTERACT }, 1), (Records{ { CHAR_MSG_INTERACT, 11 } }));
    // Asks again from the same starting point, this time waiting the full while. The first call
    // stopped at one request, so a late second answer would be noticed just here.
    EXPECT_EQ(Received({ CHAR_MSG_INTERACT, CHAR_MSG_GADGET_INTERACT }, 0).size(), 1u);
    In([&] {
        // The window may have closed itself after the answer.
        if (FrameIsValid(window))
            FrameDestroy(window);
    });
}

// Adds a clean account and hero state to the posted input, since features, hero data and mercenary
// looks outlast a single test. The map kind is an outpost.
class PostedMercenaries : public PostedInput {
protected:
    void SetUp () override {
        PostedInput::SetUp();
        In([] {
            AccountCliFeaturesReset();
            CharCliHeroDataRemoveAll();
            for (unsigned h = CHAR_MERCENARY_HERO_FIRST; h <= CHAR_MERCENARY_HERO_LAST; ++h)
                CharCliMercenaryClearLook(h);
            // Set after the base's SetUp, which puts the map kind to a game map.
            MissionCliContext()->mapKind = MISSION_MAP_OUTPOST;
        });
    }
    void TearDown () override {
        // The mercenary state is cleared before the base's TearDown shuts the client down, the
        // reverse of the order in SetUp.
        In([] {
            AccountCliFeaturesReset();
            CharCliHeroDataRemoveAll();
            for (unsigned h = CHAR_MERCENARY_HERO_FIRST; h <= CHAR_MERCENARY_HERO_LAST; ++h)
                CharCliMercenaryClearLook(h);
        });
        PostedInput::TearDown();
    }
    FrameId Child (FrameId parent, int32_t id) {
        FrameId c = 0;
        In([&] { c = FrameGetChild(parent, id); });
        return c;
    }
};

TEST_F(PostedMercenaries, MakingAndDeletingByClicksAndTheTypedName) {
    const unsigned hero = ConstCharGetMercenaryHero(0);
    FrameId w = 0;
    In([&] {
        // Turns on the first mercenary slot, the one whose hero id was taken above with index 0.
        // It has to come before the window is made, which reads the slots.
        ASSERT_TRUE(AccountCliSetFeature(MERCENARY_FEATURES[0], 1, 0));
        // The window's form, as the game's data gives one: each child in
        // a place of its own.
        const uint32_t LT = FRAME_FORM_L | FRAME_FORM_T;
        const FrameFormControl controls[] = {
            { (uint32_t)MERCENARY_CHILD_PICKER, 10, 10, 680, 100, LT, 0, 0 },
            { (uint32_t)MERCENARY_CHILD_PREVIEW, 10, 120, 300, 300, LT, 0, 0 },
            { (uint32_t)MERCENARY_CHILD_SPINNER, 320, 120, 200, 24, LT, 0, 0 },
            { (uint32_t)MERCENARY_CHILD_COST, 320, 160, 200, 24, LT, 0, 0 },
            { (uint32_t)MERCENARY_CHILD_INFO, 320, 200, 200, 100, LT, 0, 0 },
            { (uint32_t)MERCENARY_CHILD_RANDOM, 240, 440, 120, 30, LT, 0, 0 },
            { (uint32_t)MERCENARY_CHILD_APPLY, 400, 440, 120, 30, LT, 0, 0 },
            { (uint32_t)MERCENARY_CHILD_CANCEL, 560, 440, 120, 30, LT, 0, 0 },
        };
        // Registering a form needs a frame, so a scratch one is made for the call and destroyed at
        // once. The form must be known before the window of that name is created, or its children
        // would have no places to be clicked at.
        const FrameId scratch = FrameCreate(UiGetRootFrame(), 0, 0x7ffe, FrameDefProc, nullptr, nullptr);
        FrameRegisterForm(scratch, L"GmView-MercenaryRoster", { 700, 500 }, (unsigned)std::size(controls), controls);
        FrameDestroy(scratch);
        w = Window(MercenaryRosterProc, nullptr, 93, 700, 500, L"MercenaryRoster");
        ASSERT_TRUE(w);
    });
    // The make button makes the slot's mercenary with the first chatter
    // line (sent as 1); in an outpost the hero leaves the party first.
    Click(Child(w, MERCENARY_CHILD_RANDOM));
    const Records made = Received({ CHAR_MSG_MERCENARY, CHAR_MSG_HERO_KICK }, 2);
    // The order counts: the hero is kicked first and the mercenary request follows.
    EXPECT_EQ(made, (Records{ { CHAR_MSG_HERO_KICK, hero }, { CHAR_MSG_MERCENARY, hero, 1 } }));
    In([&] {
        // Plays the server's answer to the make request: the hero's data, now with a name.
        CharHeroData d = {};
        d.heroId = hero;
        // Copies at most one character less than the field holds; as d starts zeroed, the name
        // stays terminated.
        std::wcsncpy(d.name, L"Sir Vance", CHAR_HERO_NAME_CHARS - 1);
        ASSERT_TRUE(CharCliHeroDataSet(d));
        // Picks slot 0 again through the picker, so the window takes up the mercenary that now
        // exists.
        FrameNotifyParent(FrameGetChild(Child(w, MERCENARY_CHILD_PICKER), 0), MERCENARY_PICKER_NOTIFY_SLOT, 0, nullptr);
    });
    // Delete: the name typed in the confirm box, blanks and case aside.
    Forget();
    Click(Child(w, MERCENARY_CHILD_APPLY));
    const FrameId dlg = Child(w, MERCENARY_CHILD_CONFIRM);
    ASSERT_TRUE(dlg);
    const FrameId edit = Child(dlg, GM_CONFIRM_NAME_CHILD_EDIT);
    const FrameId ok = Child(dlg, GM_CONFIRM_NAME_CHILD_CONFIRM);
    // Typed characters go to the focused control, so the edit must have the focus before Type.
    In([&] { FrameSetFocus(edit); });
    Type(L"sir ");
    Click(ok); // not yet the name: nothing
    EXPECT_EQ(Received({ CHAR_MSG_MERCENARY, CHAR_MSG_HERO_KICK }, 0), Records{});
    // Added to the earlier text, this makes "sir VANCE", which must match "Sir Vance".
    Type(L"VANCE");
    Click(ok);
    // The same request as for making, with 0 in place of 1 as its last word.
    EXPECT_EQ(Received({ CHAR_MSG_MERCENARY, CHAR_MSG_HERO_KICK }, 2), (Records{ { CHAR_MSG_HERO_KICK, hero }, { CHAR_MSG_MERCENARY, hero, 0 } }));
    In([&] {
        // The confirm box must close, and the client must drop the look by itself, without waiting
        // for a server message.
        EXPECT_FALSE(FrameGetChild(w, MERCENARY_CHILD_CONFIRM));
        EXPECT_EQ(CharCliMercenaryGetLook(hero), nullptr);
        FrameDestroy(w);
    });
}

// Shared by the probe and the test, because a frame procedure is a plain function and cannot
// capture the test's variables. The test clears it before the click.
std::vector<UiMsgGameSelect> & ViewSelections () {
    static std::vector<UiMsgGameSelect> s_selections;
    return s_selections;
}

int32_t ViewSelectProbe (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == UI_MSG_GAME_SELECT && msg) {
        // The record is copied, since msg is good just for the duration of the call.
        ViewSelections().push_back(*static_cast<const UiMsgGameSelect *>(msg));
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

// The game view as the player drives it: a key bound to the inventory's
// command opens the inventory and closes it again, and a click on an
// agent in the world selects it.
TEST_F(PostedInput, TheGameViewTakesPostedKeysAndClicks) {
    constexpr uint32_t LETTER = 'I'; // the engine key of a letter is its code
    constexpr uint32_t COMMAND_INVENTORY = 139;
    constexpr unsigned PICKED = 30;
    uint32_t saved[FRAME_KEY_REMAP_COUNT] = {};
    // Optional so that the map can be made and destroyed inside In, at the two ends of the test.
    std::optional<GmFlatMap> map;
    FrameId view = 0, probe = 0;
    In([&] {
        map.emplace();
        // The key map is global. The saved copy is the base of the changed one, so the other keys
        // keep their commands, and it is put back at the end.
        FrameGetKeyRemap(FRAME_KEY_REMAP_COUNT, saved);
        uint32_t remap[FRAME_KEY_REMAP_COUNT];
        std::copy(std::begin(saved), std::end(saved), remap);
        remap[LETTER] = COMMAND_INVENTORY;
        FrameSetKeyRemap(FRAME_KEY_REMAP_COUNT, remap);
        const float at[3] = { 0, 0, 0 };
        GmTestAgentSet(OWN, at, 100);
        GmTestAgentSetFacing(OWN, 0, 1);
        MissionCliContext()->missionId = 12;
        UiGameSetViewParam(0);
        UiGameSetState(UI_GAME_STATE_GAME_VIEW);
        view = FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_GAME_VIEW);
        probe = FrameCreate(UiGetRootFrame(), 0, 0x7ff0, ViewSelectProbe, nullptr, nullptr);
        FrameSubscribe(probe, UI_MSG_GAME_SELECT);
    });
    ASSERT_TRUE(view);
    Pass(5);
    // Like Type but without WM_CHAR: a bound command comes from the key and not from a character.
    auto press = [&] (uint32_t vk) {
        const LPARAM scan = (LPARAM)(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC) << 16);
        OsInputPostMessage(nullptr, WM_KEYDOWN, vk, scan | 1);
        Pass(5);
        OsInputPostMessage(nullptr, WM_KEYUP, vk, (LPARAM)(0xc0000001u | (uint32_t)scan));
        Pass(5);
    };
    // The same key twice: the first press must open the inventory and the second must close it.
    press(LETTER);
    In([&] { EXPECT_TRUE(DialogGetFrame(view, DLG_INVENTORY)); });
    press(LETTER);
    In([&] { EXPECT_FALSE(DialogGetFrame(view, DLG_INVENTORY)); });

    In([&] {
        Place(PICKED, 1);
        // Tells the agent view's test double which agent lies under the pointer, so the click does
        // not depend on a drawn model.
        GmTestSetPickAgent(PICKED);
        ViewSelections().clear();
        // Only the world takes the pointer: the HUD's windows and the
        // interface's others go.
        std::vector<FrameId> others;
        for (FrameId c = FrameGetRelative(view, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(view, FRAME_REL_NEXT_CHILD, c))
            others.push_back(c);
        const FrameId root = UiGetRootFrame(), game = UiGetGameFrame();
        // The game frame and its parent are spared, because hiding either would hide the view as
        // well.
        for (FrameId c = FrameGetRelative(root, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(root, FRAME_REL_NEXT_CHILD, c))
            if (c != game && c != FrameGetParent(game))
                others.push_back(c);
        for (FrameId c : others)
            FrameShow(c, 0);
    });
    // A point low on the screen, where the camera behind the character
    // sees the ground near it.
    const LPARAM at = MAKELPARAM(m_width / 2, m_height * 7 / 8);
    OsInputPostMessage(nullptr, WM_MOUSEMOVE, 0, at);
    Pass(5);
    OsInputPostMessage(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, at);
    Pass(5);
    OsInputPostMessage(nullptr, WM_LBUTTONUP, 0, at);
    Pass(5);
    In([&] {
        ASSERT_FALSE(ViewSelections().empty());
        EXPECT_EQ(ViewSelections()[0].id, PICKED);
        // Masked before the comparison, so other flags may be set alongside.
        EXPECT_EQ(ViewSelections()[0].selectFlags & GAME_SELECT_FLAG_DUE_TO_CLICK, GAME_SELECT_FLAG_DUE_TO_CLICK);
        GmTestSetPickAgent(0);
        FrameDestroy(probe);
        UiGameSetState(UI_GAME_STATE_LOADING);
        FrameSetKeyRemap(FRAME_KEY_REMAP_COUNT, saved);
        map.reset();
    });
}

// The start menu driven by the mouse in the game view: a click on the
// button opens the popup, a click on an entry opens its window, an entry
// dragged out onto the view becomes an icon there, and a click on the icon
// runs its entry.
TEST_F(PostedInput, TheStartMenuOpensWindowsAndLeavesIconsOnTheView) {
    // Entry numbers of the start menu. They are the ids of the popup's children, and added to
    // GM_VIEW_CHILD_START_ICON_FIRST they give the id of the icon on the view.
    constexpr unsigned FRIENDS = 4, INVENTORY = 7;
    constexpr unsigned DLG_FRIENDS = 13;
    FrameId view = 0, button = 0;
    In([&] {
        // An icon's place is kept in the preferences, so it is reset first; otherwise one left
        // from earlier could pass for the dropped icon.
        PrefResetWindow(GmStartMenuGetWindowPref(FRIENDS));
        // The HUD's elements hidden but for the start menu's: the icon is
        // dropped on the bare view.
        for (unsigned pref = 0; pref <= PREF_WINDOW_HUD_LAST; ++pref)
            PrefSetWindowVisible(pref, false);
        MissionCliContext()->mapKind = MISSION_MAP_OUTPOST;
        UiGameSetViewParam(0);
        UiGameSetState(UI_GAME_STATE_GAME_VIEW);
        view = FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_GAME_VIEW);
        button = FrameGetChild(view, 110);
    });
    ASSERT_TRUE(button);
    // The same middle point as in Click, but without waiting for an area, so it suits a frame that
    // is already laid out. An invalid frame gives (0, m_height - 1).
    auto centre = [&] (FrameId frame) {
        MathRect r = {};
        Pass(5);
        In([&] {
            if (FrameIsValid(frame))
                r = IFrameLookup(frame)->rect.m_outer;
        });
        return std::pair<int, int>{ (int)((r.x0 + r.x1) / 2), m_height - 1 - (int)((r.y0 + r.y1) / 2) };
    };
    Click(button);
    FrameId popup = 0;
    In([&] { popup = FrameGetChild(button, 0); });
    ASSERT_TRUE(popup);
    FrameId entry = 0;
    In([&] { entry = FrameGetChild(popup, (int32_t)INVENTORY); });
    Click(entry);
    In([&] {
        EXPECT_TRUE(DialogGetFrame(view, DLG_INVENTORY));
        EXPECT_FALSE(FrameGetChild(button, 0)) << "the popup closes on a choice";
        // Closes the inventory again, so it does not lie over the middle of the view where the
        // icon is to be dropped.
        GmViewOpenDialog(view, DLG_INVENTORY, false, nullptr);
    });
    // Dragged out of the popup to the middle of the view.
    Click(button);
    // Looked up anew: the popup closed on the last choice, and this click opened another.
    In([&] { entry = FrameGetChild(FrameGetChild(button, 0), (int32_t)FRIENDS); });
    ASSERT_TRUE(entry);
    const auto from = centre(entry);
    const int toX = m_width / 2, toY = m_height / 2;
    OsInputPostMessage(nullptr, WM_MOUSEMOVE, 0, MAKELPARAM(from.first, from.second));
    Pass(5);
    OsInputPostMessage(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.first, from.second));
    Pass(5);
    // The pointer moves in ten steps with the button held, so that it is seen as a drag. From 100
    // to 400 the steps are 130, 160 and so on; the last is exactly the target, as the division by
    // 10 then leaves no remainder.
    for (int step = 1; step <= 10; ++step) {
        const int x = from.first + (toX - from.first) * step / 10, y = from.second + (toY - from.second) * step / 10;
        OsInputPostMessage(nullptr, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
        Pass(5);
    }
    OsInputPostMessage(nullptr, WM_LBUTTONUP, 0, MAKELPARAM(toX, toY));
    Pass(5);
    FrameId icon = 0;
    // The icon is a child of the view and not of the menu, so it stays when the popup is gone.
    In([&] { icon = FrameGetChild(view, GM_VIEW_CHILD_START_ICON_FIRST + (int32_t)FRIENDS); });
    ASSERT_TRUE(icon);
    In([&] { EXPECT_TRUE(GmStartMenuIconIsPlaced(FRIENDS)); });
    Click(icon);
    In([&] {
        EXPECT_TRUE(DialogGetFrame(view, DLG_FRIENDS));
        // Leaves the game view before the preferences are reset. They are global, and the hidden
        // HUD elements would otherwise stay hidden for later tests.
        UiGameSetState(UI_GAME_STATE_LOADING);
        PrefResetWindow(GmStartMenuGetWindowPref(FRIENDS));
        for (unsigned pref = 0; pref <= PREF_WINDOW_HUD_LAST; ++pref)
            PrefResetWindow(pref);
    });
}

} // namespace
