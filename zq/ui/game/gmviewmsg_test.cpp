// The game view's interface messages: hero lines in the chat, a hero's
// commander leaving with the hero, notify texts, post-processing presets
// and the records the view refuses.
#include "zq/ui/game/agenttext/agenttext.h"
#include "zq/ui/game/gm.h"
#include "zq/ui/game/gmagentstatus.h"
#include "zq/ui/game/gmcam.h"
#include "zq/ui/game/gmchat.h"
#include "zq/ui/game/gmcommander.h"
#include "zq/ui/game/gmcoreaction.h"
#include "zq/ui/game/gmhud.h"
#include "zq/ui/game/gmitemsplit.h"
#include "zq/ui/game/gmlocal.h"
#include "zq/ui/game/gmnpcinteract.h"
#include "zq/ui/game/gmskoffer.h"
#include "zq/ui/game/gmview.h"
#include "zq/ui/game/inventory/inv.h"
#include "zq/ui/game/party/party.h"
#include "zq/ui/game/test/gmavdouble.h"
#include "zq/ui/game/test/gmflatmap.h"
#include "zq/ui/uitest.h"

#include "base/rtl/array.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "engine/services/postproc/postproclocal.h"
#include "engine/text/text.h"
#include "zq/account/cli/accountcli.h"
#include "zq/agentview/av.h"
#include "zq/agentview/avagent.h"
#include "zq/agentview/avchar.h"
#include "zq/agentview/avcharact.h"
#include "zq/agentview/avcharview.h"
#include "zq/agentview/avitem.h"
#include "zq/agentview/avselect.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charequip.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charscore.h"
#include "zq/char/cli/charstat.h"
#include "zq/char/cli/charwindow.h"
#include "zq/comm/comm.h"
#include "zq/friend/friend.h"
#include "zq/gadget/cli/gadgetcli.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/guild/cli/guildlocal.h"
#include "zq/item/cli/itemcli.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/mcwire.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/net/cli/gc.h"
#include "zq/net/cli/gclogin.h"
#include "zq/netsrv/gcsrv.h"
#include "zq/party/cli/partycli.h"
#include "zq/party/cli/partylocal.h"
#include "zq/pref/pref.h"
#include "zq/trade/cli/tradecli.h"
#include "zq/ui/controls/uictldistrict.h"
#include "zq/ui/dialog/uidlg.h"
#include "zq/ui/game/gmtrade.h"
#include "zq/ui/ui.h"
#include <windows.h>

#include <cmath>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// One message as the catcher saw it. A chat line fills channel and text and leaves word 0; a
// commander close fills word and leaves channel 0 and text empty, so readers have to look at msgId
// before they trust the other fields.
struct Caught {
    uint32_t msgId;
    uint32_t channel;
    std::wstring text;
    uint32_t word;
};
// Shared by CatchProc and the tests. Create empties it, and tests that broadcast several times on
// one view empty it again themselves before a step, so that a count of lines belongs to that step
// alone.
std::vector<Caught> s_caught;

// Records what goes out on the two subscribed messages, whether the view or the test itself
// broadcast it. A test that broadcasts UI_MSG_CHAT_TEXT therefore finds its own line in s_caught
// too.
int32_t CatchProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CREATE) {
        FrameSubscribe(hdr.frameId, UI_MSG_CHAT_TEXT);
        FrameSubscribe(hdr.frameId, UI_MSG_HERO_COMMANDER_CLOSE);
    }
    // A null record is passed over here, so a test can broadcast UI_MSG_CHAT_TEXT with no record
    // and still expect s_caught to be empty.
    if (hdr.msgId == UI_MSG_CHAT_TEXT && msg) {
        const UiMsgChatText * chat = static_cast<const UiMsgChatText *>(msg);
        // The text is copied into a wstring, as the sender's buffer need not outlive the
        // broadcast. A null text is stored as an empty one, because a wstring cannot be built from
        // a null pointer.
        s_caught.push_back({ hdr.msgId, chat->channel, chat->text ? chat->text : L"", 0 });
    }
    // The close message's record starts with the hero's number, which is the 5 that the commander
    // test compares with.
    if (hdr.msgId == UI_MSG_HERO_COMMANDER_CLOSE && msg)
        s_caught.push_back({ hdr.msgId, 0, L"", *static_cast<const uint32_t *>(msg) });
    return FrameDefProc(hdr, msg, result);
}

// Base of the tests here. A test body runs inside In, calls Create for a fresh view and ends with
// Leave. Client state such as agents, names, items and parties lies outside the view, so the tests
// that set it also clear it.
class GameViewMessages : public uitest::RootInterface {
protected:
    // A game map as a player (or observer), the HUD preferences visible.
    static FrameId Create (bool observing = false, unsigned mapKind = 1, int32_t district = 0) {
        // The mission context is filled before the state changes, because the view looks at it
        // while it starts: the map kind, for example, decides whether there is a district chooser
        // or a party tag. In these tests kind 0 is an outpost and kind 1 a game map.
        MissionContext * c = MissionCliContext();
        c->mapKind = mapKind;
        c->playerFlags = observing ? PLAYER_FLAG_OBSERVER : 0;
        c->districtNumber = district;
        // Mission 12 is set on every Create. A test that needs another mission has to set it after
        // Create, or its choice is overwritten here.
        c->missionId = 12;
        // Preferences outlive a view, and some tests switch one off (a locked party hides its
        // search). Turning on 0 to 34 here gives each view the same starting point whatever ran
        // before.
        for (unsigned pref = 0; pref <= 34; ++pref)
            PrefSetWindowVisible(pref, true);
        UiGameSetViewParam(0);
        UiGameSetState(UI_GAME_STATE_GAME_VIEW);
        // The list is emptied after the view has started and before the catcher exists, so nothing
        // from the last test or from the view's own start is counted.
        s_caught.clear();
        // The catcher hangs under the root frame, not under the view. It is thus not part of
        // Children(view), and it does not go away with the view: Leave has to destroy it by its
        // id, 398.
        FrameCreate(UiGetRootFrame(), 0, 398, CatchProc, nullptr, nullptr);
        return FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_GAME_VIEW);
    }
    // Counterpart of Create. The catcher goes first, so the messages of the view's end are not
    // recorded. The lookup lets Leave run when there is no catcher.
    static void Leave () {
        if (const FrameId catcher = FrameGetChild(UiGetRootFrame(), 398))
            FrameDestroy(catcher);
        UiGameSetState(UI_GAME_STATE_LOADING);
    }
    // Returns the coded text, not the words on the screen, so it can be compared with what
    // TextEncode gives. A frame without text gives an empty array, which is answered as an empty
    // string instead of through its pointer.
    static std::wstring Text (FrameId frame) {
        TArray<wchar_t> coded;
        CtlTextGetCodedText(frame, &coded);
        return coded.Count() ? coded.Ptr() : L"";
    }
    // The lines of one channel in the order they came. Lines of other channels are left out, so a
    // test that wants complete silence checks s_caught itself.
    static std::vector<std::wstring> Lines (unsigned channel) {
        std::vector<std::wstring> lines;
        for (const Caught & c : s_caught)
            if (c.msgId == UI_MSG_CHAT_TEXT && c.channel == channel)
                lines.push_back(c.text);
        return lines;
    }
    // Removes all children that share one id, looking the id up afresh after each destroy. The
    // loop ends because a destroyed frame is no longer found under its id.
    static void DestroyAll (FrameId view, int32_t childId) {
        while (const FrameId child = FrameGetChild(view, childId))
            FrameDestroy(child);
    }
    // Counts direct children only, not theirs. The walk starts from the first child and follows
    // the next sibling until 0 comes back.
    static unsigned Children (FrameId frame) {
        unsigned count = 0;
        for (FrameId child = FrameGetRelative(frame, FRAME_REL_FIRST_CHILD, 0); child; child = FrameGetRelative(frame, FRAME_REL_NEXT_CHILD, child))
            ++count;
        return count;
    }
};

// Behaviours 0, 1 and 2 have a text of their own and make one line on the sender channel; 3 and
// 0x80000000 are outside that range and must make none. The high value also catches a range check
// done on signed numbers, where it would count as negative.
TEST_F(GameViewMessages, AHerosBehaviourChangeIsAChatLineOfItsName) {
    struct Case {
        const char * what;
        unsigned behaviour;
        bool named;
        bool line;
    };
    const Case cases[] = {
        { "fight", 0, true, true },
        { "guard without a name", 2, false, true },
        { "avoid", 1, true, true },
        { "behaviour 3", 3, true, false },
        { "behaviour 0x80000000", 0x80000000u, false, false },
    };
    for (const Case & k : cases) {
        In([&] {
            Create();
            // The agent's name is itself a coded text, so a formatted one is built here. Which
            // format text carries "Koss" does not matter to the test, as the name is compared as a
            // whole.
            const wchar_t * given = k.named ? TextEncodeFormat(GM_TEXT_HERO_BEHAVIOUR, TEXT_PARAM_LITERAL_FIRST, L"Koss", 0) : nullptr;
            CharCliAgentSetName(31, given);
            // The name is copied now because the expected line is put together only after the
            // broadcast and after further encode calls.
            std::wstring name = given ? given : L"";
            CharHero hero = { 4, 31, k.behaviour, 0 };
            FrameBroadcast(UI_MSG_HERO_BEHAVIOUR_CHANGED, &hero, nullptr);
            std::vector<Caught> lines;
            for (const Caught & c : s_caught)
                if (c.msgId == UI_MSG_CHAT_TEXT && c.channel == GM_CHAT_CHANNEL_SENDER)
                    lines.push_back(c);
            if (!k.line) {
                EXPECT_TRUE(lines.empty()) << k.what;
            } else {
                ASSERT_EQ(lines.size(), 1u) << k.what;
                // An agent without a name is shown by text 3, so the line still comes. The "guard
                // without a name" case expects exactly that in place of the name.
                const std::wstring shownName = k.named ? name : std::wstring(TextEncode(3));
                // Both parameters are coded texts: the name first, the behaviour's text second,
                // with 0 ending the list. Behaviour 2, for instance, takes the text at
                // GM_TEXT_HERO_BEHAVIOUR_FIRST + 2.
                const std::wstring expected = TextEncodeFormat(GM_TEXT_HERO_BEHAVIOUR, TEXT_PARAM_CODED_FIRST, shownName.c_str(), TEXT_PARAM_CODED_FIRST + 1, TextEncode(GM_TEXT_HERO_BEHAVIOUR_FIRST + k.behaviour), 0);
                EXPECT_EQ(lines[0].text, expected) << k.what;
            }
            // Agent names are kept by the client, not by the view. Without this the name of agent
            // 31 would still be there for later cases and tests that expect none.
            CharCliAgentSetName(31, nullptr);
            Leave();
        });
    }
}

// Two things must hold for a close: the hero belonged to this client's player, and a commander for
// it is open. Each of the other two cases drops one of them and must see no close message.
TEST_F(GameViewMessages, AHeroLeavingThePlayersPartyClosesItsCommander) {
    struct Case {
        const char * what;
        bool ownPlayer;
        bool hasCommander;
        bool closed;
    };
    const Case cases[] = {
        { "the player's hero with its commander", true, true, true },
        { "another player's hero", false, true, false },
        { "the player's hero without a commander", true, false, false },
    };
    for (const Case & k : cases) {
        In([&] {
            Create();
            const unsigned player = MissionCliGetPlayerId();
            if (k.hasCommander) {
                ASSERT_NE(GmHeroCommanderAdd(5), nullptr) << k.what;
            }
            // The record is an array of pointer-sized words. The third is the player the hero
            // belonged to and the fourth the hero, 5; player + 1 stands for somebody else.
            const uintptr_t words[] = { 0, 41, k.ownPlayer ? player : player + 1, 5 };
            FrameBroadcast(UI_MSG_PARTY_HERO_REMOVED, const_cast<uintptr_t *>(words), nullptr);
            unsigned closes = 0;
            for (const Caught & c : s_caught)
                if (c.msgId == UI_MSG_HERO_COMMANDER_CLOSE) {
                    EXPECT_EQ(c.word, 5u) << k.what;
                    ++closes;
                }
            EXPECT_EQ(closes, k.closed ? 1u : 0u) << k.what;
            // Looks at the commander itself, not just at the message. In the second case it was
            // added and must remain, so true is expected; in the first it must be gone, and in the
            // third it never was there.
            EXPECT_EQ(GmHeroCommanderFind(5) != nullptr, k.hasCommander && !k.closed) << k.what;
            // Clears the commander that the "another player's hero" case leaves behind, so hero 5
            // starts without one in the next case.
            GmHeroCommanderRemove(5);
            Leave();
        });
    }
}

// A valid coded text adds one child to the notify queue. An empty text, a text that is no valid
// code and a null text add nothing; a wholly absent record is tried in
// AbsentRecordsAndUnexpectedMessagesAreIgnored.
TEST_F(GameViewMessages, AMissionTextBlockQueuesANotifyText) {
    struct Case {
        const char * what;
        const wchar_t * text;
        unsigned queued;
    };
    const std::wstring valid = TextEncode(1501);
    const Case cases[] = {
        { "a text", valid.c_str(), 1 },
        { "an empty text", L"", 0 },
        { "no valid coded text", L"\x1", 0 },
        { "no text", nullptr, 0 },
    };
    for (const Case & k : cases) {
        In([&] {
            const FrameId view = Create();
            const FrameId queue = FrameGetChild(view, CONTROL_NOTIFY_TEXT);
            ASSERT_NE(queue, 0u);
            // The queue is measured before and after, so entries made by the view's start do not
            // matter. The difference is unsigned: if the queue shrank, it would wrap to a huge
            // number and fail the comparison.
            const unsigned before = Children(queue);
            // The message takes a pointer to an array whose first entry is the text pointer, not
            // the text pointer itself. That is why a null text and a null record are different
            // cases.
            const wchar_t * payload[1] = { k.text };
            FrameBroadcast(UI_MSG_MISSION_TEXT_BLOCK, payload, nullptr);
            EXPECT_EQ(Children(queue) - before, k.queued) << k.what;
            Leave();
        });
    }
}

// Works on the blend function directly, without a view. At weight 0.5 preset 0 is blended by 0.5,
// while preset 4 is blended by 0.5 * 0.5 = 0.25, which is also the tint it expects. At weight 1
// both rules give 1, so preset 8 shows the full values.
TEST_F(GameViewMessages, PostProcessingPresetsBlendByTheirWeight) {
    struct Case {
        uint32_t preset;
        float weight;
        bool known;
        GmPostProcBlend blend;
    };
    const Case cases[] = {
        // Preset 0 takes the weight as it is, the others its square.
        { 0, 0.5f, true, { 0.3f, 1.005f, 0.375f, 0.0075f } },
        { 4, 0.5f, true, { 0.2f, 1.005f, 0.25f, 0.01f } },
        { 8, 1.0f, true, { 0.6f, 1.01f, 1.0f, 0.01f } },
        { 9, 1.0f, false, {} },
        { 0xffffffffu, 1.0f, false, {} },
    };
    for (const Case & k : cases) {
        GmPostProcBlend blend = {};
        // Presets 9 and 0xffffffff are past the known ones and must be answered with false. What
        // the out value holds then is left open, so the loop goes on without reading it.
        ASSERT_EQ(GmViewPostProcBlend(k.preset, k.weight, &blend), k.known) << k.preset;
        if (!k.known)
            continue;
        EXPECT_FLOAT_EQ(blend.contrastStrength, k.blend.contrastStrength) << k.preset;
        EXPECT_FLOAT_EQ(blend.contrast, k.blend.contrast) << k.preset;
        EXPECT_FLOAT_EQ(blend.tint, k.blend.tint) << k.preset;
        EXPECT_FLOAT_EQ(blend.amplitude, k.blend.amplitude) << k.preset;
    }
    const GmPostProcPreset * row = GmViewGetPostProcPreset(6);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->color[0], 0x12);
    EXPECT_EQ(row->color[2], 0xed);
}

// Each error line replaces the banner at once; other channels leave it.
TEST_F(GameViewMessages, AnErrorLineReplacesTheBanner) {
    In([] {
        const FrameId view = Create();
        EXPECT_EQ(FrameGetChild(view, GM_VIEW_CHILD_ERROR), 0u);
        // The strings are held for the whole test because the cases keep bare pointers into them.
        const std::wstring first = TextEncode(1501), second = TextEncode(1502);
        struct Case {
            const char * what;
            unsigned channel;
            const wchar_t * text;
            std::wstring shown; // empty: no banner change
        };
        // The cases run in order on one view, and each builds on the banner the last one left. The
        // notice still expects the first error's text, and the error that is no text still expects
        // the second's.
        const Case cases[] = {
            { "an error", GM_CHAT_CHANNEL_ERROR, first.c_str(), first },
            { "a notice", COMM_CHANNEL_NOTICE, second.c_str(), first },
            { "a second error", GM_CHAT_CHANNEL_ERROR, second.c_str(), second },
            { "an error that is no text", GM_CHAT_CHANNEL_ERROR, L"\x1", second },
        };
        // The banner of the previous step, 0 before the first. It lets the check below tell a new
        // frame from an old one whose text was changed.
        FrameId last = 0;
        for (const Case & k : cases) {
            UiMsgChatText chat = { k.channel, k.text };
            FrameBroadcast(UI_MSG_CHAT_TEXT, &chat, nullptr);
            const FrameId banner = FrameGetChild(view, GM_VIEW_CHILD_ERROR);
            ASSERT_NE(banner, 0u) << k.what;
            EXPECT_TRUE(FrameHasClass(banner, CtlTextProc)) << k.what;
            EXPECT_EQ(Text(banner), k.shown) << k.what;
            EXPECT_EQ(IFrameLookup(banner)->relation.m_layer, 1) << k.what;
            // A valid second error must come as another frame, not as new words in the same one.
            // The row with the invalid text is left out, because there the old banner stays.
            if (k.channel == GM_CHAT_CHANNEL_ERROR && k.text[0] != L'\x1' && last) {
                EXPECT_NE(banner, last) << k.what;
            }
            last = banner;
        }
        Leave();
    });
}

// The steps run on one view and depend on each other: the toggle turns on, off and on again, so
// that the last two steps start in examine mode. The mode survives a flags message while the
// player is still a game master, and ends without a notice when he is not.
TEST_F(GameViewMessages, ExamineModeIsForGameMasters) {
    In([] {
        Create();
        MissionContext * c = MissionCliContext();
        struct Step {
            const char * what;
            bool gameMaster;
            uint32_t msgId;
            bool examine;
            const wchar_t * notice; // null: none
        };
        const Step steps[] = {
            { "a player toggles", false, UI_MSG_TOGGLE_EXAMINE, false, nullptr },
            { "a game master toggles", true, UI_MSG_TOGGLE_EXAMINE, true, L"Examine mode enabled." },
            { "and toggles again", true, UI_MSG_TOGGLE_EXAMINE, false, L"Examine mode disabled." },
            { "and once more", true, UI_MSG_TOGGLE_EXAMINE, true, L"Examine mode enabled." },
            { "the flags change, still a game master", true, UI_MSG_MISSION_PLAYER_FLAGS, true, nullptr },
            { "no longer a game master", false, UI_MSG_MISSION_PLAYER_FLAGS, false, nullptr },
        };
        for (const Step & k : steps) {
            // Emptied per step, so that the single line expected below is this step's notice and
            // not an earlier one.
            s_caught.clear();
            // The flags are written straight into the mission context. The broadcast below carries
            // no record, so the view has to read them from there.
            c->playerFlags = k.gameMaster ? PLAYER_FLAG_GAME_MASTER : 0;
            FrameBroadcast(k.msgId, nullptr, nullptr);
            EXPECT_EQ(GmViewIsExamineMode(), k.examine) << k.what;
            const std::vector<std::wstring> lines = Lines(COMM_CHANNEL_NOTICE);
            if (!k.notice) {
                EXPECT_TRUE(lines.empty()) << k.what;
                continue;
            }
            ASSERT_EQ(lines.size(), 1u) << k.what;
            // The notice is plain English wrapped as the literal parameter of text 8. The expected
            // string is built the same way, since what travels in the chat is the coded form.
            EXPECT_EQ(lines[0], std::wstring(TextEncodeFormat(8, TEXT_PARAM_LITERAL_FIRST, k.notice, 0))) << k.what;
        }
        c->playerFlags = 0;
        Leave();
        // A new view starts outside examine mode.
        Create();
        EXPECT_FALSE(GmViewIsExamineMode());
        Leave();
    });
}

// A forced hover agent is set by a record with a number. It is let go either by the number 0 or by
// no record at all; the second release must change nothing more.
TEST_F(GameViewMessages, AWindowHoldsTheHoverAgent) {
    In([] {
        Create();
        uint32_t agent = 7;
        FrameBroadcast(UI_MSG_AGENT_HOVER_FORCE, &agent, nullptr);
        EXPECT_EQ(AvGetHoverAgent(), 7u);
        EXPECT_TRUE(GmViewIsHoverForced());
        agent = 0;
        FrameBroadcast(UI_MSG_AGENT_HOVER_FORCE, &agent, nullptr);
        EXPECT_FALSE(GmViewIsHoverForced());
        FrameBroadcast(UI_MSG_AGENT_HOVER_FORCE, nullptr, nullptr);
        EXPECT_FALSE(GmViewIsHoverForced());
        Leave();
    });
}

// The skill-use lines come only while switched on, each with its words.
TEST_F(GameViewMessages, SkillUseLinesWhileSwitchedOn) {
    // The same five messages are sent with the switch off, on and off again, so the test covers
    // the starting state as well as switching back. The agent's number is the first word of all
    // five records.
    In([] {
        const FrameId view = Create();
        const wchar_t * given = TextEncodeFormat(8, TEXT_PARAM_LITERAL_FIRST, L"Koss", 0);
        CharCliAgentSetName(31, given);
        struct Case {
            uint32_t msgId;
            unsigned agent;
            const wchar_t * words;
        };
        // The words are searched with their surrounding blanks, because they stand between the
        // agent's name and the rest of the line. Agent 32 is given no name, to show that a line
        // still comes for it.
        const Case cases[] = {
            { UI_MSG_SKILL_ACTIVATION_CANCELED, 31, L" canceled " },
            { UI_MSG_SKILL_ACTIVATION_DONE, 31, L" executed " },
            { UI_MSG_SKILL_INSTANT_USED, 31, L" used " },
            { UI_MSG_SKILL_ACTIVATION_STOPPED, 31, L" was interrupted while using " },
            { UI_MSG_SKILL_ACTIVATION_STARTED, 32, L" is warming up " },
        };
        // Ends with false, which also leaves the switch off for the tests that follow.
        for (const bool on : { false, true, false }) {
            GmViewSetSkillUseChat(view, on);
            EXPECT_EQ(GmViewIsSkillUseChat(), on);
            for (const Case & k : cases) {
                s_caught.clear();
                const uint32_t words[3] = { k.agent, 12, 0 };
                FrameBroadcast(k.msgId, const_cast<uint32_t *>(words), nullptr);
                const std::vector<std::wstring> lines = Lines(GM_CHAT_CHANNEL_SKILL_USE);
                if (!on) {
                    EXPECT_TRUE(lines.empty()) << k.msgId;
                    continue;
                }
                ASSERT_EQ(lines.size(), 1u) << k.msgId;
                // The agent's name, or text 3 for agent 32 that has none.
                EXPECT_EQ(lines[0].find(L"Koss") != std::wstring::npos, k.agent == 31) << k.msgId;
                EXPECT_NE(lines[0].find(k.words), std::wstring::npos) << k.msgId;
            }
        }
        CharCliAgentSetName(31, nullptr);
        Leave();
    });
}

// Kinds 0, 1 and 2 have a text each. Kind 3 and a guild name that is not terminated must bring no
// notice, since reading such a name as a string would run past its array.
TEST_F(GameViewMessages, AGuildInvitationIsANoticeByItsKind) {
    struct Case {
        const char * what;
        uint32_t kind;
        bool fromTheClient; // else broadcast as it stands
        bool whole;
        uint32_t text; // 0: no notice
    };
    const Case cases[] = {
        { "kind 0", 0, true, true, 32919 },
        { "kind 1", 1, true, true, 1844 },
        { "kind 2", 2, true, true, 32920 },
        { "kind 3", 3, false, true, 0 },
        { "a name without its end", 0, false, false, 0 },
    };
    for (const Case & k : cases) {
        In([&] {
            Create();
            GuildInvitation invite = {};
            wcscpy(invite.guildName, L"Iron Hand");
            wcscpy(invite.tag, L"IH");
            invite.kind = k.kind;
            // Overwrites the name and its terminator with 32 characters, leaving no end inside the
            // array.
            if (!k.whole)
                wmemset(invite.guildName, L'x', 32);
            // The good invitations go in by way of the guild client, which tells the view. The two
            // bad ones are broadcast by hand, so that it is the view's own check that is tested
            // and not the client's.
            if (k.fromTheClient) {
                GuildCliInviteAdd(invite);
            } else {
                // The message's first word is the address of the invitation, so the view gets a
                // pointer to a pointer-sized word and not the invitation itself.
                uintptr_t words[1] = { (uintptr_t)&invite };
                FrameBroadcast(UI_MSG_GUILD_INVITE_ADDED, words, nullptr);
            }
            const std::vector<std::wstring> lines = Lines(COMM_CHANNEL_NOTICE);
            if (!k.text) {
                EXPECT_TRUE(lines.empty()) << k.what;
            } else {
                ASSERT_EQ(lines.size(), 1u) << k.what;
                EXPECT_EQ(lines[0], std::wstring(TextEncodeFormat(k.text, TEXT_PARAM_LITERAL_FIRST, L"Iron Hand", TEXT_PARAM_LITERAL_FIRST + 1, L"IH", 0))) << k.what;
            }
            // Drops the invitation the guild client has stored, or the next case would start with
            // it.
            GuildCliReset();
            Leave();
        });
    }
}

// In outposts another player's character wears a party tag of its party's
// size: the name for one, the count and icon for more; a character shown
// before the view gets its tag when the view starts.
TEST_F(GameViewMessages, PartyTagsOfOneAndOfFour) {
    struct Case {
        const char * what;
        unsigned mapKind;
        unsigned player; // whose character is agent 21
        CharPlayerLinked linked;
        int32_t shownChild; // 5 the name, 4 the count, -1 no tag
    };
    // The third case gives player 3 a linked record that names player 9. The client stores it all
    // the same, as the ASSERT below shows, so the view has to notice the mismatch. The last case
    // shows that a game map has no such tags.
    const Case cases[] = {
        { "alone", 0, 3, { 3, 1 }, 5 },
        { "a party of four", 0, 3, { 3, 4 }, 4 },
        { "a linked record of another player", 0, 3, { 9, 4 }, -1 },
        { "the own player", 0, 7, { 7, 4 }, -1 },
        { "on a game map", 1, 3, { 3, 4 }, -1 },
    };
    for (const Case & k : cases) {
        In([&] {
            // The character and its record are there before the view: the
            // view's start makes its tag.
            MissionCliContext()->playerId = 7;
            // Create sets the map kind again, but it does not touch the own player's number, so
            // the 7 set above is still in force when the view starts.
            MissionCliContext()->mapKind = k.mapKind;
            const float at[3] = { 0, 0, 0 };
            GmTestAgentSet(21, at, 100);
            GmTestAgentSetPlayer(21, k.player);
            ASSERT_TRUE(CharCliPlayerAdd(k.player, 21, L"Bo")) << k.what;
            ASSERT_TRUE(CharCliPlayerSetRecord({ k.player, 0, 0 })) << k.what;
            ASSERT_TRUE(CharCliPlayerSetLinkedData(k.player, k.linked)) << k.what;
            const FrameId view = Create(false, k.mapKind);
            EXPECT_EQ(FrameGetChild(view, AT_CHILD_PARTY + 21) != 0, k.shownChild >= 0) << k.what;
            // The tag made by the view's start is taken away, so that a tag found in the loop's
            // first pass can only come from the record being set again.
            DestroyAll(view, AT_CHILD_PARTY + 21);
            // Setting the record tells the view; a created agent asks again.
            for (const bool created : { false, true }) {
                if (created) {
                    DestroyAll(view, AT_CHILD_PARTY + 21);
                    // The agent's number travels as the pointer value itself. Passing the address
                    // of a variable here would be read as a strange agent number.
                    FrameBroadcast(UI_MSG_AGENT_CREATED, reinterpret_cast<void *>(uintptr_t{ 21 }), nullptr);
                } else {
                    ASSERT_TRUE(CharCliPlayerSetLinkedData(k.player, k.linked)) << k.what;
                }
                const FrameId tag = FrameGetChild(view, AT_CHILD_PARTY + 21);
                if (k.shownChild < 0) {
                    EXPECT_EQ(tag, 0u) << k.what;
                    continue;
                }
                ASSERT_NE(tag, 0u) << k.what << created;
                EXPECT_TRUE(FrameHasClass(tag, AtPartyProc)) << k.what;
                // Tells the two forms of the tag apart by their child: 5 for a lone player's name,
                // 4 for the count of a party of four.
                EXPECT_NE(FrameGetChild(tag, k.shownChild), 0u) << k.what;
                EXPECT_EQ(IFrameLookup(tag)->relation.m_layer, -7) << k.what;
            }
            // A second set replaces the tag rather than adding one.
            CharCliPlayerSetLinkedData(k.player, k.linked);
            // Counted by walking the children, because FrameGetChild answers with one frame even
            // if two shared the id.
            unsigned tags = 0;
            for (FrameId child = FrameGetRelative(view, FRAME_REL_FIRST_CHILD, 0); child; child = FrameGetRelative(view, FRAME_REL_NEXT_CHILD, child))
                tags += FrameGetChildId(child) == AT_CHILD_PARTY + 21;
            EXPECT_EQ(tags, k.shownChild < 0 ? 0u : 1u) << k.what;
            CharCliPlayerRemoveAllRecords();
            CharCliReset();
            GmTestAgentClear();
            MissionCliContext()->playerId = 0;
            Leave();
        });
    }
}

// The view is made while the map loads, before the server names the
// controlled character: when that character's view is made, the HUD's
// health and energy bars and its skill bar take it, and show its stats.
TEST_F(GameViewMessages, TheHudsBarsTakeTheControlledCharacterWhenItComes) {
    In([&] {
        // No character is controlled while the view is made, as when the server has not named it
        // yet. The bars must then read 0 instead of some other agent's values.
        CharCliAgentSetControlled(0);
        const FrameId view = Create(false, 1);
        const FrameId health = FrameGetChild(view, CONTROL_STAT_HEALTH);
        const FrameId energy = FrameGetChild(view, CONTROL_STAT_ENERGY);
        ASSERT_NE(health, 0u);
        ASSERT_NE(energy, 0u);
        // Reads a bar's current step through a message. The start value 0xdead makes a bar that
        // does not answer fail the check, where a start value of 0 would pass for an empty bar.
        auto value = [] (FrameId panel, int32_t bar) {
            uint32_t v = 0xdead;
            FrameSendMessage(FrameGetChild(panel, bar), CTL_PROGRESS_MSG_GET_CURR, nullptr, &v);
            return v;
        };
        EXPECT_EQ(value(health, AGENT_STATUS_CHILD_HEALTH), 0u);
        const float at[3] = { 0, 0, 0 };
        GmTestAgentSet(21, at, 100);
        // Energy comes first, then health. The fractions differ, 0.5 and 0.75, so bars that were
        // mixed up would be seen.
        GmTestAgentSetStats(21, { 0.5f, 30, 0, 0.5f, 0 }, { 0.75f, 480, 0, 0.75f, 0 });
        CharCliAgentSetControlled(21);
        // Another agent's view changes nothing.
        FrameBroadcast(UI_MSG_AGENT_CREATED, reinterpret_cast<void *>(uintptr_t{ 22 }), nullptr);
        // Still 0 although agent 21 is already the controlled one: naming it is not enough, and
        // the creation of agent 22 is not its creation.
        EXPECT_EQ(value(health, AGENT_STATUS_CHILD_HEALTH), 0u);
        FrameBroadcast(UI_MSG_AGENT_CREATED, reinterpret_cast<void *>(uintptr_t{ 21 }), nullptr);
        // The bar counts in steps, so the fraction is multiplied by AGENT_STATUS_BAR_STEPS and cut
        // to a whole number, the same way for health at 0.75 and energy at 0.5.
        EXPECT_EQ(value(health, AGENT_STATUS_CHILD_HEALTH), (uint32_t)(0.75f * AGENT_STATUS_BAR_STEPS));
        EXPECT_EQ(value(energy, AGENT_STATUS_CHILD_ENERGY), (uint32_t)(0.5f * AGENT_STATUS_BAR_STEPS));
        CharCliAgentSetControlled(0);
        GmTestAgentClear();
        Leave();
    });
}

// The agent view's effect flags reach the name tag when bit 31 (the
// marker) changed; the tag's marker follows that bit of the status.
TEST_F(GameViewMessages, EffectFlagsMarkTheNameTag) {
    In([] {
        // Declared before the view is made, so the map is there for the tag's whole life and goes
        // after Leave.
        GmFlatMap map;
        const FrameId view = Create();
        const float at[3] = { 100, 100, 0 };
        GmTestAgentSet(7, at, 50);
        const std::wstring rurik = TextEncodeFormat(8, 7, L"Rurik", 0);
        AvMsgTag tag{ 7, 1, 1, rurik.c_str(), -6, 0xFFFF0000, 0, 0, nullptr, 0, 0 };
        FrameBroadcast(UI_MSG_AGENT_TAG_SHOW, &tag, nullptr);
        const FrameId name = FrameGetChild(view, AT_CHILD_NAME + 7);
        ASSERT_NE(name, 0u);
        // Finds the tag's text object among the frame's classes, as the class parameter of
        // AtNameProc, and reads its marker flag. A tag that lacks the class counts as not marked.
        auto marked = [name] {
            const TArray<FrameClass> & classes = IFrameLookup(name)->msg.m_classes;
            for (unsigned i = 0; i < classes.Count(); ++i)
                if (classes[i].proc == AtNameProc && classes[i].param)
                    return (static_cast<const CAgentText *>(classes[i].param)->m_flags & AT_FLAG_MARKED) != 0;
            return false;
        };
        ASSERT_FALSE(marked());
        struct Step {
            const char * what;
            AvMsgAgentEffectFlags flags;
            bool direct; // sent to the tag rather than broadcast
            bool marked;
        };
        // A record holds the agent, its flags now and the mask of those that changed. The steps
        // build on one another. In the second, the marker bit is 0 in the flags but is not in the
        // mask either, so the mark stays. In the last, bit 0 is set as well and must not disturb
        // it.
        const Step steps[] = {
            { "the marker set", { 7, 0x80000000u, 0x80000000u }, false, true },
            { "another bit changed", { 7, 0x1, 0x1 }, false, true },
            { "the marker cleared", { 7, 0, 0x80000000u }, false, false },
            { "another agent's flags", { 9, 0x80000000u, 0x80000000u }, false, false },
            { "another agent's flags sent to this tag", { 9, 0x80000000u, 0x80000000u }, true, false },
            { "set again", { 7, 0x80000001u, 0x80000000u }, false, true },
        };
        for (const Step & k : steps) {
            AvMsgAgentEffectFlags flags = k.flags;
            // Sent past the view straight to agent 7's tag with agent 9's number, to show that the
            // tag compares the agent itself and does not count on the view's choice.
            if (k.direct)
                FrameSendMessage(name, UI_MSG_AGENT_EFFECT_FLAGS, &flags, nullptr);
            else
                FrameBroadcast(UI_MSG_AGENT_EFFECT_FLAGS, &flags, nullptr);
            EXPECT_EQ(marked(), k.marked) << k.what;
        }
        GmTestAgentClear();
        Leave();
    });
}

// Each message is sent twice. The first must open its window; on the second, a toggle closes it,
// while the others have to leave the very same frame, not close it and make a new one.
TEST_F(GameViewMessages, MessagesThatOpenWindows) {
    struct Case {
        uint32_t msgId;
        unsigned row;
        bool toggles;
    };
    const Case cases[] = {
        { UI_MSG_SHOW_HELP, DLG_HELP_GUIDE, false },
        { UI_MSG_MERCENARY_ROSTER_OPEN, DLG_MERCENARY_ROSTER, false },
        { UI_MSG_AUTOTOURN_TOGGLE, DLG_AUTO_TOURN, true },
        { UI_MSG_PARTY_SEARCH_TOGGLE, DLG_PARTY_SEARCH, true },
    };
    for (const Case & k : cases) {
        In([&] {
            const FrameId view = Create();
            // A window that was already open would turn the toggle's two steps round, so it is
            // checked that none is.
            EXPECT_EQ(DialogGetFrame(view, k.row), 0u) << k.row;
            FrameBroadcast(k.msgId, nullptr, nullptr);
            const FrameId window = DialogGetFrame(view, k.row);
            EXPECT_NE(window, 0u) << k.row;
            // A second message closes a toggled window and leaves an opened one.
            FrameBroadcast(k.msgId, nullptr, nullptr);
            if (k.toggles) {
                EXPECT_EQ(DialogGetFrame(view, k.row), 0u) << k.row;
            } else {
                EXPECT_EQ(DialogGetFrame(view, k.row), window) << k.row;
            }
            Leave();
        });
    }
}

// Records without their data and the messages the view has no window for
// change nothing and reach no one.
TEST_F(GameViewMessages, AbsentRecordsAndUnexpectedMessagesAreIgnored) {
    In([] {
        const FrameId view = Create();
        const unsigned children = Children(view);
        // Preset 9 is one the blend function refuses, so here the record is present but its
        // content is unusable. The zeroed gadget record plays the same part for the gadget text.
        GmMsgPostProcPreset preset = { 9, 1.0f };
        UiMsgGadgetText gadget = {};
        struct Case {
            uint32_t msgId;
            void * record;
        };
        const Case cases[] = {
            { UI_MSG_HERO_BEHAVIOUR_CHANGED, nullptr },
            { UI_MSG_PARTY_HERO_REMOVED, nullptr },
            { UI_MSG_MISSION_TEXT_BLOCK, nullptr },
            { UI_MSG_POSTPROC_PRESET, nullptr },
            { UI_MSG_POSTPROC_PRESET, &preset },
            { UI_MSG_GADGET_TEXT, &gadget },
            { UI_MSG_CHAT_TEXT, nullptr },
            { UI_MSG_PARTY_SEARCH_REQUEST_RECEIVED, nullptr },
            { UI_MSG_ACCOUNT_FEATURE_GRANTED, nullptr },
            { UI_MSG_CHAT_MESSAGE, nullptr },
        };
        for (const Case & k : cases)
            FrameBroadcast(k.msgId, k.record, nullptr);
        // Looks at both ways a message could take effect: a new frame in the view, or a line sent
        // on to the catcher. The null chat text is no exception, as the catcher does not record
        // null messages.
        EXPECT_EQ(Children(view), children);
        EXPECT_TRUE(s_caught.empty());
        Leave();
    });
}

// Party search requests and granted account features end as chat lines; a record the client cannot read is refused.
TEST_F(GameViewMessages, SearchRequestsAndFreeUnlocksAreChatLines) {
    const std::wstring asked = TextEncodeFormat(GM_TEXT_PARTY_SEARCH_REQUEST, TEXT_PARAM_LITERAL_FIRST, L"Wanderers", 0);
    // The expected line has the number 3, the count given to feature 36 further down, and the name
    // of account feature 1. Changing that count means changing both places.
    const std::wstring free3 = TextEncodeFormat(GM_TEXT_ACCOUNT_UNLOCKS_FREE, TEXT_PARAM_NUMBER_FIRST, 3u, TEXT_PARAM_CODED_FIRST, TextEncode(UiGetAccountFeatureName(1)), 0);
    struct Case {
        const char * what;
        bool observing;
        uint32_t msgId;
        uint32_t words[2];
        unsigned channel;
        std::wstring expected; // empty: no line at all
    };
    // The entry table has seven places, 0 to 6, so entry 9 lies past its end. Entry 6 exists but
    // its name has no terminator. ACCOUNT_FEATURES_MAX is the first feature number past the table,
    // the edge where a check with <= would go wrong.
    const Case cases[] = {
        { "a request of a known entry", false, UI_MSG_PARTY_SEARCH_REQUEST_RECEIVED, { 4, 2 }, COMM_CHANNEL_NOTICE, asked },
        { "a request of an unknown entry", false, UI_MSG_PARTY_SEARCH_REQUEST_RECEIVED, { 9, 2 }, COMM_CHANNEL_NOTICE, L"" },
        { "a request of an entry with an unterminated name", false, UI_MSG_PARTY_SEARCH_REQUEST_RECEIVED, { 6, 2 }, COMM_CHANNEL_NOTICE, L"" },
        { "a feature with free unlocks", false, UI_MSG_ACCOUNT_FEATURE_GRANTED, { 36, 0 }, COMM_CHANNEL_NOTICE, free3 },
        { "a feature without free unlocks", false, UI_MSG_ACCOUNT_FEATURE_GRANTED, { 5, 0 }, COMM_CHANNEL_NOTICE, L"" },
        { "a feature of no unlock type", false, UI_MSG_ACCOUNT_FEATURE_GRANTED, { 7, 0 }, COMM_CHANNEL_NOTICE, L"" },
        { "a feature past the table", false, UI_MSG_ACCOUNT_FEATURE_GRANTED, { ACCOUNT_FEATURES_MAX, 0 }, COMM_CHANNEL_NOTICE, L"" },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(k.what);
        In([&] {
            // Entry 4 is the party "Wanderers", entry 6 one whose name fills
            // its array.
            PartySearchState & search = PartyCliContext()->search;
            // Entries are found by their id as the index. The table is rebuilt with seven null
            // places, of which just 4 and 6 are then filled, so an index within the table does not
            // mean there is an entry.
            search.entries.ArraySetCount(0);
            for (unsigned i = 0; i < 7; ++i)
                search.entries.ArrayAdd(nullptr);
            for (unsigned id : { 4u, 6u }) {
                // Zeroed memory gives "Wanderers" its terminator and the other fields a defined
                // value. The entries belong to the test, which frees them at the end.
                PartySearchEntry * e = static_cast<PartySearchEntry *>(MemAlloc(sizeof(PartySearchEntry), MEM_FLAG_ZERO, __FILE__, __LINE__));
                e->searchId = id;
                if (id == 4)
                    std::wcscpy(e->name, L"Wanderers");
                else
                    std::wmemset(e->name, L'x', sizeof(e->name) / sizeof(e->name[0]));
                search.entries[id] = e;
            }
            ASSERT_TRUE(AccountCliSetFeature(36, 3, 0));
            ASSERT_TRUE(AccountCliSetFeature(5, 0, 0));
            Create(k.observing);
            FrameBroadcast(k.msgId, const_cast<uint32_t *>(k.words), nullptr);
            const std::vector<std::wstring> lines = Lines(k.channel);
            if (k.expected.empty()) {
                // Stricter than asking for no notice: a refused record must not send a line on any
                // channel.
                EXPECT_TRUE(s_caught.empty());
            } else {
                ASSERT_EQ(lines.size(), 1u);
                EXPECT_EQ(lines[0], k.expected);
            }
            Leave();
            // Runs after Leave, so no view is left that could look at an entry while it is freed.
            // The reference lets each place be set to null, and then the count goes to 0, so the
            // party client keeps no pointer to freed memory.
            for (PartySearchEntry *& e : search.entries) {
                MemFree(e);
                e = nullptr;
            }
            search.entries.ArraySetCount(0);
            AccountCliFeaturesReset();
        });
    }
}

// The trade button and the trade request over the loopback game server:
// an open trade with the agent's player moves on to its offers; another
// is ended and a trade with the agent asked for; an agent that is no
// player's character is refused.
class TradeRequests : public GameViewMessages {
protected:
    TradeRequests() { m_noFrameLimit = true; }
    // Order matters: the base fixture, then the client's network part, then the server. Only a
    // running server can tell its port, which the address for the connection needs.
    void SetUp () override {
        GameViewMessages::SetUp();
        In([] { GcStartup(); });
        m_srv = GcSrvStart(0, GC_SRV_ANSWER, 0);
        ASSERT_TRUE(m_srv);
        ExeAddr addr;
        ASSERT_TRUE(ExeAddrParse(&addr, L"127.0.0.1", GcSrvPort(m_srv)));
        In([&] { GcConnectGameServer(1, 77, &addr, 0, 0, 0); });
        // Connecting takes several passes, so the test pumps until the client holds a game
        // connection and the server has had at least one request. A test that sent sooner could
        // lose its message.
        ASSERT_TRUE(evtest::PumpRealTime([&] (unsigned ms) { Pass(ms); }, [&] {
            bool connected = false;
            In([&] { connected = GcGetGameConn() != nullptr; });
            return connected && GcSrvRequests(m_srv) > 0; }));
    }
    // The client lets go of its connection before the server stops. The server may be null here,
    // because gtest runs TearDown also after a failed ASSERT in SetUp.
    void TearDown () override {
        In([] {
            GcShutdown();
            GmTestAgentClear();
        });
        if (m_srv)
            GcSrvStop(m_srv);
        GameViewMessages::TearDown();
    }
    // The trade requests the server has received so far.
    std::vector<uint32_t> Asked () {
        std::vector<uint32_t> agents;
        // Always waits the full 300 ms, as that no request was sent can only be seen by giving one
        // time to arrive. The unsigned difference of tick counts stays right when the counter
        // wraps.
        for (DWORD start = GetTickCount(); GetTickCount() - start < 300; Sleep(2))
            Pass(2);
        // Goes through everything the server has received since it started, not just what came
        // since the last call. A test that calls this twice gets the earlier requests again.
        for (unsigned i = 0; i < GcSrvMessages(m_srv); ++i) {
            uint32_t record[2] = {};
            // The first word of a message is its code and the second, for a trade request, the
            // agent asked. Messages with other codes are skipped.
            if (GcSrvGetMessage(m_srv, i, record, sizeof(record)) && record[0] == TC_MSG_REQUEST)
                agents.push_back(record[1]);
        }
        return agents;
    }
    GcSrv * m_srv = nullptr;
};

TEST_F(TradeRequests, TheTradeButtonAsksForATradeWithTheTargetsPlayer) {
    // Kept outside the lambdas because the test goes in and out of In: the network is pumped in
    // between, and the same view is used afterwards.
    FrameId view = 0;
    In([&] {
        view = Create(false, 0);
        const float at[3] = { 100, 100, 0 };
        GmTestAgentSet(21, at, 100);
        GmTestAgentSetPlayer(21, 5);
        GmTestAgentSet(22, at, 100);
        GmTestAgentSetPlayer(22, 6);
        GmTestAgentSet(23, at, 100); // no player's
        // An open trade with player 5, still at its prompt.
        GmTradeCreate create = { 1, 5 };
        ASSERT_NE(GmViewOpenDialog(view, DLG_TRADE, true, &create), 0u);
        const FrameId trade = DialogGetFrame(view, DLG_TRADE);
        // Agents of no player change nothing.
        for (uint32_t agent : { 0u, 23u, 99u })
            FrameBroadcast(UI_MSG_TRADE_REQUEST, &agent, nullptr);
        // Still the same frame, so the open trade was neither closed nor remade for agent 0, for
        // agent 23 without a player, or for agent 99, which was never set up.
        EXPECT_EQ(DialogGetFrame(view, DLG_TRADE), trade);
        // The partner's agent, through the button: the trade moves on.
        AvSetTarget(21);
        // The button carries no agent; the view takes the current target, which is set to 21 just
        // above. Agent 21 belongs to player 5, the partner of the open trade.
        FrameNotifyParent(FrameGetChild(view, CONTROL_BTN_TRADE), 6, 0, nullptr);
        EXPECT_EQ(DialogGetFrame(view, DLG_TRADE), trade);
        // Starts at 0, so a window that does not answer is taken as still at its prompt and the
        // check fails.
        uint32_t past = 0;
        FrameSendMessage(trade, GM_TRADE_MSG_IS_PAST_PROMPT, nullptr, &past);
        EXPECT_EQ(past, 1u);
    });
    // Moving the open trade on must not ask the server for a new one, so no request may have
    // arrived.
    EXPECT_TRUE(Asked().empty());
    In([&] {
        // Another player's agent: the open trade ends, a new one is asked.
        uint32_t agent = 22;
        FrameBroadcast(UI_MSG_TRADE_REQUEST, &agent, nullptr);
        // Asking does not open a window by itself: right after the request the old trade is gone
        // and no new one is there.
        EXPECT_EQ(DialogGetFrame(view, DLG_TRADE), 0u);
        EXPECT_TRUE(TradeCliIsIdle());
    });
    EXPECT_EQ(Asked(), std::vector<uint32_t>{ 22 });
    In([] { Leave(); });
}

// The trade button shows for another player's character that is not of
// allegiance 3 while no trade is on.
TEST_F(GameViewMessages, TheTradeButtonShowsForAnotherPlayersCharacter) {
    struct Case {
        const char * what;
        unsigned agent;
        bool tradeOpen;
        bool shown;
    };
    // Every row but the first differs from it in one thing that must keep the button hidden: the
    // owner, the allegiance, no player, no agent, or a trade already open.
    const Case cases[] = {
        { "another player's character", 21, false, true },
        { "the own character", 20, false, false },
        { "a character of allegiance 3", 22, false, false },
        { "no player's character", 23, false, false },
        { "nothing selected", 0, false, false },
        { "while a trade is open", 21, true, false },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(k.what);
        In([&] {
            MissionCliContext()->playerId = 4;
            const float at[3] = { 100, 100, 0 };
            for (unsigned agent : { 20u, 21u, 22u, 23u })
                GmTestAgentSet(agent, at, 100);
            GmTestAgentSetPlayer(20, 4);
            GmTestAgentSetPlayer(21, 5);
            GmTestAgentSetPlayer(22, 6);
            // The third argument is the allegiance: 1 for agent 21 and 3 for agent 22. The two are
            // otherwise alike, both characters of other players, so the allegiance alone decides
            // between them.
            GmTestAgentSetKind(21, 219, 1, false);
            GmTestAgentSetKind(22, 219, 3, false);
            const FrameId view = Create(false, 0);
            const FrameId button = FrameGetChild(view, CONTROL_BTN_TRADE);
            ASSERT_NE(button, 0u);
            // The button exists from the start but is hidden, so a shown button below is the work
            // of the selection.
            EXPECT_FALSE(FrameIsShown(button));
            if (k.tradeOpen) {
                GmTradeCreate create = { 1, 5 };
                ASSERT_NE(GmViewOpenDialog(view, DLG_TRADE, true, &create), 0u);
            }
            AvMsgSelected selected = { k.agent, 1, 0, 0, k.agent, 1 };
            FrameBroadcast(UI_MSG_AGENT_SELECTED, &selected, nullptr);
            EXPECT_EQ(FrameIsShown(button), k.shown);
            Leave();
            GmTestAgentClear();
            MissionCliContext()->playerId = 0;
        });
    }
}

// The party battle guide opens and closes on the party window's word,
// only while the party may act.
TEST_F(GameViewMessages, ThePartyBattleGuideFollowsItsWordWhileThePartyMayAct) {
    struct Case {
        const char * what;
        uint32_t flags;
        bool openedBy1;
    };
    const Case cases[] = {
        { "the party may act", PARTY_FLAG_ACTIONS, true },
        { "the party may not act", 0, false },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(k.what);
        In([&] {
            const FrameId view = Create(false, 0);
            EXPECT_STREQ(GmViewGetDialogRow(DLG_PARTY_BATTLE).name, L"PartyBattle");
            EXPECT_STREQ(GmViewGetDialogRow(DLG_PARTY_SEARCH).name, L"PartySearch");
            PartyCliContext()->client.flags = k.flags;
            uint32_t open = 1;
            FrameBroadcast(UI_MSG_PARTY_BATTLE_SHOW, &open, nullptr);
            EXPECT_EQ(DialogGetFrame(view, DLG_PARTY_BATTLE) != 0, k.openedBy1);
            // Closing is tried with the right to act in both cases. Where the guide did not open,
            // this shows that the closing word does not open it either.
            PartyCliContext()->client.flags = PARTY_FLAG_ACTIONS;
            open = 0;
            FrameBroadcast(UI_MSG_PARTY_BATTLE_SHOW, &open, nullptr);
            EXPECT_EQ(DialogGetFrame(view, DLG_PARTY_BATTLE), 0u);
            PartyCliContext()->client.flags = 0;
            Leave();
        });
    }
}

namespace {

// The first mission of the table with any of the flags (MISSIONS: none).
unsigned FirstMissionOfFlags (uint32_t flags) {
    // Flags can be asked for the current mission only, so the search makes each mission the
    // current one in turn. The context is left on the last one tried; callers run this before
    // Create, which sets mission 12 again.
    for (unsigned id = 0; id < MISSIONS; ++id) {
        MissionCliContext()->missionId = id;
        if (MissionCliGetMissionFlags() & flags)
            return id;
    }
    return MISSIONS;
}

} // namespace

// A player's line (UI_MSG_CHAT_PLAYER_MESSAGE) on channels 1, 3 and 11
// shows over the player's character for 3 s; a line with a sender's plain
// name (UI_MSG_CHAT_MESSAGE) on channels 1 and 11 over the character of
// the player of that name, unless a bubble shows the line already. Other
// channels, unknown players and game maps of mission flag 0x40000 show
// none.
TEST_F(GameViewMessages, ChatLinesShowOverTheirSendersCharacters) {
    unsigned quietMission = MISSIONS;
    In([&] { quietMission = FirstMissionOfFlags(0x40000); });
    // Guards the cases below, which would otherwise use a mission number past the table. This
    // ASSERT stands outside the lambda and so ends the whole test; inside one it would only return
    // from the lambda.
    ASSERT_LT(quietMission, MISSIONS);
    const std::wstring hello = TextEncodeFormat(8, TEXT_PARAM_LITERAL_FIRST, L"Hello", 0);
    constexpr uint32_t BY_ID = UI_MSG_CHAT_PLAYER_MESSAGE, BY_NAME = UI_MSG_CHAT_MESSAGE;
    struct Case {
        const char * what;
        uint32_t msgId;
        unsigned mapKind;
        bool quiet;
        uint32_t channel;
        uint32_t player; // BY_ID
        const wchar_t * sender; // BY_NAME
        uint32_t flags; // BY_NAME
        bool inView;
        bool bubble;
    };
    // The two messages differ on channel 3: a player's line shows there, a line by sender name
    // does not. Mission flag 0x40000 counts on game maps alone, which the outpost row shows. The
    // name must match exactly: "Bob" and "bo" both miss "Bo".
    const Case cases[] = {
        { "channel 11 in an outpost", BY_ID, 0, false, 11, 3, nullptr, 0, true, true },
        { "channel 1 on a game map", BY_ID, 1, false, 1, 3, nullptr, 0, true, true },
        { "channel 3", BY_ID, 0, false, 3, 3, nullptr, 0, true, true },
        { "channel 5", BY_ID, 0, false, 5, 3, nullptr, 0, true, false },
        { "an unknown player", BY_ID, 0, false, 11, 8, nullptr, 0, true, false },
        { "a game map of flag 0x40000", BY_ID, 1, true, 11, 3, nullptr, 0, true, false },
        { "a map of flag 0x40000 that is an outpost", BY_ID, 0, true, 11, 3, nullptr, 0, true, true },
        { "a sender on channel 11", BY_NAME, 0, false, 11, 0, L"Bo", 0, true, true },
        { "a sender on channel 1 on a game map", BY_NAME, 1, false, 1, 0, L"Bo", 0, true, true },
        { "a sender on channel 3", BY_NAME, 0, false, 3, 0, L"Bo", 0, true, false },
        { "a line a bubble shows", BY_NAME, 0, false, 11, 0, L"Bo", UI_CHAT_MESSAGE_FLAG_SHOWN, true, false },
        { "a name no player has", BY_NAME, 0, false, 11, 0, L"Bob", 0, true, false },
        { "a name of another case", BY_NAME, 0, false, 11, 0, L"bo", 0, true, false },
        { "no sender", BY_NAME, 0, false, 11, 0, L"", 0, true, false },
        { "a null sender", BY_NAME, 0, false, 11, 0, nullptr, 0, true, false },
        { "a sender on a game map of flag 0x40000", BY_NAME, 1, true, 11, 0, L"Bo", 0, true, false },
        { "a sender whose character is not in view", BY_NAME, 0, false, 11, 0, L"Bo", 0, false, false },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(k.what);
        In([&] {
            const FrameId view = Create(false, k.mapKind);
            // Set after Create because Create puts mission 12 in place.
            MissionCliContext()->missionId = k.quiet ? quietMission : 12;
            const float at[3] = { 0, 0, 0 };
            // For the sender out of view the player is still known and still names agent 21, but
            // there is no such agent. The bubble needs both.
            if (k.inView)
                GmTestAgentSet(21, at, 100);
            ASSERT_TRUE(CharCliPlayerAdd(3, 21, L"Bo"));
            if (k.msgId == BY_ID) {
                UiMsgChatPlayerMessage line = { k.channel, hello.c_str(), k.player };
                FrameBroadcast(k.msgId, &line, nullptr);
            } else {
                UiMsgChatMessage line = { k.channel, hello.c_str(), k.sender, nullptr, k.flags };
                FrameBroadcast(k.msgId, &line, nullptr);
            }
            EXPECT_EQ(FrameGetChild(view, AT_CHILD_MONOLOG + 21) != 0, k.bubble);
            CharCliReset();
            GmTestAgentClear();
            Leave();
        });
    }
}

// A selection's new current agent becomes the hover agent; a selection
// that leaves the current agent leaves the hover agent.
TEST_F(GameViewMessages, ASelectionsNewCurrentAgentIsTheHoverAgent) {
    In([] {
        Create();
        const float at[3] = { 0, 0, 0 };
        GmTestAgentSet(21, at, 100);
        GmTestAgentSet(22, at, 100);
        AvSetHoverAgent(22);
        // The second word says whether the current agent changed. It is 0 here, so the hover agent
        // stays 22 although the record names 21; the record below has 1 and makes 21 the hover
        // agent.
        AvMsgSelected same = { 21, 0, 0, 0, 21, 1 };
        FrameBroadcast(UI_MSG_AGENT_SELECTED, &same, nullptr);
        EXPECT_EQ(AvGetHoverAgent(), 22u);
        AvMsgSelected changed = { 21, 1, 0, 0, 0, 0 };
        FrameBroadcast(UI_MSG_AGENT_SELECTED, &changed, nullptr);
        EXPECT_EQ(AvGetHoverAgent(), 21u);
        AvSetHoverAgent(0);
        GmTestAgentClear();
        Leave();
    });
}

// In examine mode a game master's selection sends the examine command
// with the target; a player's, or a selection of nothing, sends none.
TEST_F(GameViewMessages, ExamineModeSendsTheExamineCommandOnASelection) {
    In([] {
        Create();
        MissionContext * c = MissionCliContext();
        c->playerFlags = PLAYER_FLAG_GAME_MASTER;
        FrameBroadcast(UI_MSG_TOGGLE_EXAMINE, nullptr, nullptr);
        ASSERT_TRUE(GmViewIsExamineMode());
        const float at[3] = { 0, 0, 0 };
        GmTestAgentSet(21, at, 100);
        AvSetTarget(21);
        CommCliReset();
        // Reads back the chat texts the client has sent, skipping empty slots. The reset just
        // before makes sure that texts of earlier tests are not among them.
        auto sent = [] {
            std::vector<std::wstring> texts;
            for (unsigned slot = 0; slot < 16; ++slot)
                if (const wchar_t * t = CommCliGetSentText(slot))
                    texts.push_back(t);
            return texts;
        };
        // Marked as changed but with agent 0: the player has let go of his selection. Without an
        // agent there is nothing to examine, so no command may go out.
        AvMsgSelected nothing = { 0, 1, 0, 0, 0, 1 };
        FrameBroadcast(UI_MSG_AGENT_SELECTED, &nothing, nullptr);
        EXPECT_TRUE(sent().empty());
        AvMsgSelected selected = { 21, 1, 0, 0, 21, 1 };
        FrameBroadcast(UI_MSG_AGENT_SELECTED, &selected, nullptr);
        EXPECT_EQ(sent(), std::vector<std::wstring>{ L"/.examine 21" });
        // The chat's examination of the target, as a game master.
        FrameBroadcast(UI_MSG_EXAMINE_TARGET, nullptr, nullptr);
        // Asked for from the chat, the examination takes the current target instead of an agent in
        // a record. That is why the target was set to 21 at the start; the same command is sent a
        // second time.
        EXPECT_EQ(sent(), (std::vector<std::wstring>{ L"/.examine 21", L"/.examine 21" }));
        // No longer a game master: nothing more is sent.
        c->playerFlags = 0;
        FrameBroadcast(UI_MSG_AGENT_SELECTED, &selected, nullptr);
        FrameBroadcast(UI_MSG_EXAMINE_TARGET, nullptr, nullptr);
        EXPECT_EQ(sent().size(), 2u);
        CommCliReset();
        AvSetTarget(0);
        GmTestAgentClear();
        // Examine mode was switched on here, and this puts the view's interface state back for the
        // tests that follow.
        GmViewInterfaceReset();
        Leave();
    });
}

} // namespace

// The server's windows, the party's locks and results, the level, new
// quests and the HUD's window preferences.
namespace {

// The words of the forwarded messages, in order. Create does not empty this list, so its test does
// so itself.
std::vector<uint32_t> s_forwarded;

int32_t ForwardCatchProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CREATE)
        FrameSubscribe(hdr.frameId, UI_MSG_VIEW_FORWARDED);
    // A null record is noted as 0xffffffff instead of being dropped, so a forward that came
    // without its word is seen as a wrong value and not as silence.
    if (hdr.msgId == UI_MSG_VIEW_FORWARDED)
        s_forwarded.push_back(msg ? *static_cast<const uint32_t *>(msg) : 0xffffffffu);
    return FrameDefProc(hdr, msg, result);
}

} // namespace

TEST_F(GameViewMessages, TheServersWindowsOpenOnTheirMessages) {
    const std::wstring news = TextEncode(1501), later = TextEncode(1502);
    const uint32_t bosses[] = { 40 };
    const uint32_t skills[] = { 7, 8 };
    struct Case {
        const char * what;
        uint32_t msgId;
        unsigned row;
        bool opens;
    };
    // The order is tied to the records array below, which is indexed by the case's position. A
    // case added or moved here needs its record added or moved there too.
    const Case cases[] = {
        { "an announcement", UI_MSG_ANNOUNCEMENT, DLG_ANNOUNCEMENT, true },
        { "the tournaments", UI_MSG_AUTOTOURN_OPEN, DLG_AUTO_TOURN, true },
        { "the hair stylist", UI_MSG_HAIR_STYLE_OPEN, DLG_HAIR_STYLE, true },
        { "the hair stylist again", UI_MSG_HAIR_STYLE_SHOW, DLG_HAIR_STYLE, true },
        { "a skill to capture", UI_MSG_SKILL_CAPTURE_OFFER, DLG_SKILL_CAPTURE, true },
        { "a skill to place", UI_MSG_SKILL_PLACE_OFFER, DLG_SKILL_PLACE, true },
    };
    // Compares the dialog table's names with the constants used as its indices. A row put in or
    // taken out without its constant would shift the names and show up here.
    EXPECT_STREQ(GmViewGetDialogRow(DLG_ANNOUNCEMENT).name, L"Announcement");
    EXPECT_STREQ(GmViewGetDialogRow(DLG_HAIR_STYLE).name, L"HairStyle");
    EXPECT_STREQ(GmViewGetDialogRow(DLG_SKILL_CAPTURE).name, L"DlgSkillCapture");
    EXPECT_STREQ(GmViewGetDialogRow(DLG_SKILL_PLACE).name, L"DlgSkillPlace");
    EXPECT_STREQ(GmViewGetDialogRow(DLG_SKILL_TOME).name, L"SkillTome");
    for (const Case & k : cases) {
        SCOPED_TRACE(k.what);
        In([&] {
            const FrameId view = Create(false, 0);
            uintptr_t text[1] = { reinterpret_cast<uintptr_t>(news.c_str()) };
            uint32_t agent[1] = { 31 };
            // Each count stands before its array, 1 boss and 2 skills, and has to match the
            // array's real length.
            GmSkillCaptureCreate capture = { 1, bosses, 2, skills };
            GmSkillPlaceCreate place = { 7, 31, 0 };
            void * records[] = { text, agent, nullptr, nullptr, &capture, &place };
            // The case's position in the table picks its record. The two hair stylist messages
            // have null ones and must open the window all the same.
            FrameBroadcast(k.msgId, records[&k - cases], nullptr);
            const FrameId window = DialogGetFrame(view, k.row);
            EXPECT_EQ(window != 0, k.opens);
            // The announcement is made again on the next.
            if (k.msgId == UI_MSG_ANNOUNCEMENT) {
                text[0] = reinterpret_cast<uintptr_t>(later.c_str());
                FrameBroadcast(k.msgId, text, nullptr);
                EXPECT_NE(DialogGetFrame(view, k.row), 0u);
                // The second announcement must come in a new frame, since the window is made with
                // its text. The same frame would mean the later news was not shown.
                EXPECT_NE(DialogGetFrame(view, k.row), window);
            }
            if (k.msgId == UI_MSG_SKILL_PLACE_OFFER) {
                // The agent in the offer, 31, also becomes the view's vendor agent, so that the
                // window knows whom it deals with.
                EXPECT_EQ(GmViewGetVendorAgent(), 31u);
            }
            Leave();
        });
    }
    // An announcement without a valid text opens nothing.
    In([&] {
        const FrameId view = Create(false, 0);
        // The three kinds of unusable text are empty, not a valid code and, further down, null.
        // They are sent on one view, so a window opened by any of them is still found at the end.
        for (const wchar_t * bad : { L"", L"\x1" }) {
            uintptr_t text[1] = { reinterpret_cast<uintptr_t>(bad) };
            FrameBroadcast(UI_MSG_ANNOUNCEMENT, text, nullptr);
        }
        uintptr_t none[1] = { 0 };
        FrameBroadcast(UI_MSG_ANNOUNCEMENT, none, nullptr);
        EXPECT_EQ(DialogGetFrame(view, DLG_ANNOUNCEMENT), 0u);
        Leave();
    });
}

// The tome window closes on each message and opens again on a tome the
// client holds; a tome of no profession stays closed.
TEST_F(GameViewMessages, TheSkillTomeOpensOnAHeldTome) {
    struct Case {
        const char * what;
        GmSkillTomeCreate tome;
        bool opens;
    };
    // The tome's record is the item, the profession and whether it is elite. Item 901 has no data
    // in the client, item 0 is no item, and profession 11 lies past the table; each of these must
    // leave the window closed.
    const Case cases[] = {
        { "a held tome", { 900, 1, 0 }, true },
        { "an elite tome", { 900, 2, 1 }, true },
        { "an item the client does not hold", { 901, 1, 0 }, false },
        { "no item", { 0, 1, 0 }, false },
        { "a profession past the table", { 900, 11, 0 }, false },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(k.what);
        In([&] {
            const FrameId view = Create(false, 0);
            ItemData data = {};
            data.fileId = 1;
            ASSERT_TRUE(ItemCliSetData(900, data));
            // A good tome is opened first in each case. The refused ones then show that the
            // message closes an open window, not just that it does not open one.
            GmSkillTomeCreate first = { 900, 1, 0 };
            FrameBroadcast(UI_MSG_SKILL_TOME_OPEN, &first, nullptr);
            const FrameId before = DialogGetFrame(view, DLG_SKILL_TOME);
            ASSERT_NE(before, 0u);
            GmSkillTomeCreate tome = k.tome;
            FrameBroadcast(UI_MSG_SKILL_TOME_OPEN, &tome, nullptr);
            const FrameId window = DialogGetFrame(view, DLG_SKILL_TOME);
            EXPECT_EQ(window != 0, k.opens);
            // Holds for both outcomes: a reopened window has to be another frame, and a closed one
            // is 0, which before is not.
            EXPECT_NE(window, before);
            ItemCliRemoveAllData();
            Leave();
        });
    }
}

// The game server's messages open its windows: the tournament keeper's
// (titled with the agent's name), the mercenary roster, a boss's skill to
// capture and a tome the client holds.
TEST_F(GameViewMessages, TheGameServersMessagesOpenItsWindows) {
    using Handler = unsigned (*)(void *, MsgConn *, const void *, unsigned);
    struct Case {
        const char * what;
        Handler handler;
        uint32_t record[4];
        unsigned row;
    };
    // These cases call the client's message handlers, as an arriving message would, and so cover
    // the way from the record to the window. The first word is the message code.
    const Case cases[] = {
        { "the tournaments", CharCliOnTournamentOpen, { CHAR_MSG_TOURNAMENT_OPEN, 31 }, DLG_AUTO_TOURN },
        { "the mercenary roster", CharCliOnMercenaryRosterOpen, { CHAR_MSG_MERCENARY_ROSTER_OPEN, 0 }, DLG_MERCENARY_ROSTER },
        { "a skill to capture", CharCliOnSkillCaptureOffer, { CHAR_MSG_SKILL_CAPTURE_OFFER, 40, 7 }, DLG_SKILL_CAPTURE },
        { "a held tome", CharCliOnSkillTomeOpen, { CHAR_MSG_SKILL_TOME_OPEN, 900, 2, 1 }, DLG_SKILL_TOME },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(k.what);
        In([&] {
            const FrameId view = Create(false, 0);
            ItemData data = {};
            data.fileId = 1;
            // Only the tome's case needs this item; for the others it does no harm and keeps the
            // set-up the same.
            ASSERT_TRUE(ItemCliSetData(900, data));
            // The full four words are passed for each message, with those it does not use at 0. No
            // connection is needed, and 1 is the answer for a record that was taken.
            EXPECT_EQ(k.handler(nullptr, nullptr, k.record, sizeof(k.record)), 1u);
            EXPECT_NE(DialogGetFrame(view, k.row), 0u);
            ItemCliRemoveAllData();
            Leave();
        });
    }
}

// The game server's score summary names both teams by their texts: the
// view makes its summary with them.
TEST_F(GameViewMessages, TheGameServersScoreSummaryMakesTheSummary) {
    In([] {
        const FrameId view = Create(false, 0);
        const uint32_t record[] = { CHAR_MSG_SCORE_SUMMARY, 1, 2657, 2, 2658 };
        EXPECT_EQ(CharCliOnScoreSummary(nullptr, nullptr, record, sizeof(record)), 1u);
        EXPECT_NE(FrameGetChild(view, CONTROL_SCORE_SUMMARY), 0u);
        Leave();
    });
}

// The view's forward is broadcast again with its word.
TEST_F(GameViewMessages, TheForwardIsBroadcastAgain) {
    In([] {
        Create(false, 0);
        s_forwarded.clear();
        // A second catcher with an id of its own, 399. Leave knows just 398, so this one is
        // destroyed by hand.
        const FrameId catcher = FrameCreate(UiGetRootFrame(), 0, 399, ForwardCatchProc, nullptr, nullptr);
        FrameBroadcast(UI_MSG_VIEW_FORWARD, nullptr, nullptr);
        // The message went out without a record and comes back with the word 1, so the view adds
        // the word itself.
        EXPECT_EQ(s_forwarded, std::vector<uint32_t>{ 1 });
        FrameDestroy(catcher);
        Leave();
    });
}

// The level reaching 2 opens the deck builder, but not on mission 212 or
// missions of flag 0x40000.
TEST_F(GameViewMessages, TheSecondLevelOpensTheDeckBuilder) {
    unsigned quietMission = MISSIONS;
    In([&] { quietMission = FirstMissionOfFlags(0x40000); });
    ASSERT_LT(quietMission, MISSIONS);
    struct Case {
        const char * what;
        unsigned stat;
        uint32_t value;
        unsigned mission;
        bool opens;
    };
    // Just the value 2 opens the builder, not any level from 2 up: level 3 must not. The third row
    // has the same value 2 in another stat, so the view must look at which stat changed.
    const Case cases[] = {
        { "level 2", CHAR_STAT_LEVEL, 2, 12, true },
        { "level 3", CHAR_STAT_LEVEL, 3, 12, false },
        { "another stat of 2", CHAR_STAT_SKILL_POINTS, 2, 12, false },
        { "mission 212", CHAR_STAT_LEVEL, 2, 212, false },
        { "a mission of flag 0x40000", CHAR_STAT_LEVEL, 2, quietMission, false },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(k.what);
        In([&] {
            const FrameId view = Create(false, 0);
            // The builder reopens with the view once it was open.
            (void)GmViewOpenDialog(view, DLG_DECK_BUILDER, false, nullptr);
            // Changed after Create, which has set mission 12. The view must look at the mission
            // when the stat arrives and not remember the one it started on.
            MissionCliContext()->missionId = k.mission;
            ASSERT_TRUE(CharCliSetStat(k.stat, k.value));
            EXPECT_EQ(DialogGetFrame(view, DLG_DECK_BUILDER) != 0, k.opens);
            // Puts the stat back to 0, so that level 2 is a change again for the next case and no
            // later test starts with it.
            CharCliSetStat(k.stat, 0);
            Leave();
        });
    }
}

// A new quest with a name is a notify text; one without is not.
TEST_F(GameViewMessages, ANewQuestIsANotifyText) {
    const std::wstring name = TextEncodeFormat(8, TEXT_PARAM_LITERAL_FIRST, L"Into the Woods", 0);
    struct Case {
        const char * what;
        const wchar_t * name;
        unsigned queued;
    };
    const Case cases[] = {
        { "a named quest", name.c_str(), 1 },
        { "a quest without a name", L"", 0 },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(k.what);
        In([&] {
            const FrameId view = Create();
            const FrameId queue = FrameGetChild(view, CONTROL_NOTIFY_TEXT);
            ASSERT_NE(queue, 0u);
            const unsigned before = Children(queue);
            // The quest goes in through the client's store, which tells the view; nothing is
            // broadcast by hand. The empty second argument is the group, the next is the name that
            // decides whether a text is queued.
            ASSERT_TRUE(CharCliQuestStore(5, L"", k.name, 0));
            EXPECT_EQ(Children(queue) - before, k.queued);
            CharCliQuestReset();
            Leave();
        });
    }
}

// A locked party closes its search for good; its unlocking closes the
// battle guide while the party may act; its results are error lines.
TEST_F(GameViewMessages, ThePartysLocksAndResults) {
    In([] {
        const FrameId view = Create(false, 0);
        ASSERT_NE(GmViewOpenDialog(view, DLG_PARTY_SEARCH, true, nullptr), 0u);
        // Zero means not locked. This must leave the search open, so that its closing below is due
        // to the lock.
        uint32_t locked = 0;
        FrameBroadcast(UI_MSG_PARTY_LOCK_CHANGED, &locked, nullptr);
        EXPECT_NE(DialogGetFrame(view, DLG_PARTY_SEARCH), 0u);
        locked = 1;
        FrameBroadcast(UI_MSG_PARTY_LOCK_CHANGED, &locked, nullptr);
        EXPECT_EQ(DialogGetFrame(view, DLG_PARTY_SEARCH), 0u);
        // The window's preference is off too. Without that the search would come back with the
        // next view.
        EXPECT_FALSE(PrefGetWindowVisible(GmViewGetDialogRow(DLG_PARTY_SEARCH).windowPref));
        Leave();
    });
    struct Case {
        const char * what;
        uint32_t flags;
        uint32_t locked;
        bool stays;
    };
    // This is a different message from the one above. It closes the battle guide when the lock
    // ends and the party may act, and leaves it open if either part is not so.
    const Case cases[] = {
        { "unlocked while the party may act", PARTY_FLAG_ACTIONS, 0, false },
        { "unlocked while it may not", 0, 0, true },
        { "locked", PARTY_FLAG_ACTIONS, 1, true },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(k.what);
        In([&] {
            const FrameId view = Create(false, 0);
            ASSERT_NE(GmViewOpenDialog(view, DLG_PARTY_BATTLE, true, nullptr), 0u);
            PartyCliContext()->client.flags = k.flags;
            uint32_t locked = k.locked;
            FrameBroadcast(UI_MSG_PARTY_LOCK_FLAG_CHANGED, &locked, nullptr);
            EXPECT_EQ(DialogGetFrame(view, DLG_PARTY_BATTLE) != 0, k.stays);
            PartyCliContext()->client.flags = 0;
            Leave();
        });
    }
    In([] {
        Create(false, 0);
        const std::wstring text = TextEncode(1501);
        // The second word is the address of the text. It becomes one line on the error channel,
        // unchanged.
        uintptr_t result[2] = { 3, reinterpret_cast<uintptr_t>(text.c_str()) };
        FrameBroadcast(UI_MSG_PARTY_STATUS, result, nullptr);
        EXPECT_EQ(Lines(GM_CHAT_CHANNEL_ERROR), std::vector<std::wstring>{ text });
        s_caught.clear();
        // The list is empty before these two and the null text below, so one check at the end
        // covers all three.
        for (const wchar_t * bad : { L"", L"\x1" }) {
            result[1] = reinterpret_cast<uintptr_t>(bad);
            FrameBroadcast(UI_MSG_PARTY_STATUS, result, nullptr);
        }
        result[1] = 0;
        FrameBroadcast(UI_MSG_PARTY_STATUS, result, nullptr);
        EXPECT_TRUE(s_caught.empty());
        Leave();
    });
}

// A HUD element follows its window preference as it changes; the window
// layout page hears of the customizable elements.
TEST_F(GameViewMessages, HudElementsFollowTheirWindowPreferences) {
    In([] {
        const FrameId view = Create(false, 0);
        GmHudCustomizeTable table;
        GmViewGetHudCustomizeTable(&table);
        ASSERT_GT(table.codeCount, 0u);
        // The first element made on this map.
        unsigned row = 0;
        // The table lists all elements that can be customized, but a given map does not make all
        // of them. The search takes the first one that exists here, and the ASSERT fails if there
        // is none.
        while (row < table.codeCount && !FrameGetChild(view, table.codes[row]))
            ++row;
        ASSERT_LT(row, table.codeCount);
        PrefWindow window;
        PrefGetWindow(table.windowPrefs[row], &window);
        // Both edges move by the same 17, so the element shifts without changing its width and the
        // left and right edges are tested separately.
        window.x1 += 17;
        window.x2 += 17;
        // Storing the preference is enough; the view hears of it and moves the element at once,
        // with no broadcast by the test.
        PrefSetWindow(table.windowPrefs[row], window);
        FramePosition expected, placed;
        // The expected place comes from the same conversion the preferences are defined by, so the
        // test does not depend on the screen size.
        GmPrefWindowToPosition(window, &expected);
        FrameGetPosition(FrameGetChild(view, table.codes[row]), &placed);
        EXPECT_FLOAT_EQ(placed.left, expected.left);
        EXPECT_FLOAT_EQ(placed.right, expected.right);

        WindowLayoutQuery query = {};
        FrameBroadcast(UI_MSG_WINDOW_LAYOUT_QUERY, &query, nullptr);
        EXPECT_EQ(query.parent, view);
        // An ASSERT, because the loop below reads the query's lists up to this count and would
        // otherwise compare entries that have no counterpart.
        ASSERT_EQ(query.count, table.codeCount);
        for (unsigned i = 0; i < query.count; ++i) {
            EXPECT_EQ(query.codes[i], (uint32_t)table.codes[i]) << i;
            EXPECT_EQ(query.prefIds[i], table.windowPrefs[i]) << i;
            // Elements that are always shown are marked as unlisted; the rest carry no flag.
            EXPECT_EQ(query.flags[i], table.alwaysShown[i] ? DLG_WINDOW_LAYOUT_UNLISTED : 0u) << i;
        }
        EXPECT_EQ(query.firstOutlineId, 135u);
        Leave();
    });
}

// The window messages' absent records change nothing.
TEST_F(GameViewMessages, TheWindowMessagesAbsentRecordsAreIgnored) {
    In([] {
        const FrameId view = Create();
        const unsigned children = Children(view);
        for (uint32_t msgId : { UI_MSG_ANNOUNCEMENT, UI_MSG_AUTOTOURN_OPEN, UI_MSG_SKILL_CAPTURE_OFFER, UI_MSG_SKILL_PLACE_OFFER, UI_MSG_SKILL_TOME_OPEN, UI_MSG_QUEST_ADDED, UI_MSG_PARTY_LOCK_FLAG_CHANGED, UI_MSG_PARTY_STATUS, UI_MSG_PARTY_LOCK_CHANGED, UI_MSG_PREF_WINDOW_CHANGED, UI_MSG_WINDOW_LAYOUT_QUERY })
            FrameBroadcast(msgId, nullptr, nullptr);
        EXPECT_EQ(Children(view), children);
        EXPECT_TRUE(s_caught.empty());
        Leave();
    });
}

// The inventory's requests: a stack moves whole, or as many as the split
// dialog answers; an item is equipped on an agent; the view flashes.
TEST_F(GameViewMessages, TheInventorysMovesAndEquipsAreCarriedOut) {
    constexpr unsigned ME = 10, HERO = 11, MY_INVENTORY = 900, HERO_INVENTORY = 901;
    // Flattens the last request into count, code and four words, so one comparison checks it all.
    // The count goes up with each request sent: unchanged means refused, and one more means
    // exactly one was sent.
    const auto lastMove = [] {
        ItemMoveRequest r;
        ItemCliGetLastMoveRequest(&r);
        return std::vector<uint32_t>{ r.count, r.code, r.words[0], r.words[1], r.words[2], r.words[3] };
    };
    const auto lastEquip = [] {
        CharEquipRequest r;
        CharCliGetLastEquipRequest(&r);
        return std::vector<uint32_t>{ r.count, r.code, r.words[0], r.words[1], r.words[2], r.words[3] };
    };
    In([&] {
        const FrameId view = Create(false, 0);
        CharCliAgentSetControlled(ME);
        ASSERT_TRUE(CharCliHeroSet({ 4, HERO, 0, 0 }));
        ASSERT_TRUE(CharCliHeroSetInventory(4, HERO_INVENTORY));
        ItemCliSetInventory(MY_INVENTORY);
        // The bags are filled so that a place in them can be turned into the bag's id. Requests
        // name bags by number, 0 or 1, but what goes out is 0x70 or 0x71.
        ASSERT_TRUE(ItemCliSetBag(0, { 0x70, 0, 20 }));
        ASSERT_TRUE(ItemCliSetBag(1, { 0x71, 60, 10 }));
        for (unsigned item : { 50u, 60u })
            ASSERT_TRUE(ItemCliSetData(item, { 1, 2, 0, 0, 0, 0 }));
        // Item 50 is a stack of 10 and item 60 a single one, both in bag 0. The two sizes decide
        // between asking for a split and not.
        ASSERT_TRUE(ItemCliSetPlace(50, { MY_INVENTORY, 0, 3, ITEM_EQUIP_SLOTS, 10 }));
        ASSERT_TRUE(ItemCliSetPlace(60, { MY_INVENTORY, 0, 4, ITEM_EQUIP_SLOTS, 1 }));

        // The whole stack of 10.
        auto move = lastMove();
        // Item 50 to bag 1, slot 2, with 0 for no split. It goes out as request 0x79 with the
        // item, the bag's id 0x71 and the slot.
        InvMoveRequest whole = { 50, 1, 2, 0 };
        FrameBroadcast(UI_MSG_MOVE_ITEM_REQUEST, &whole, nullptr);
        EXPECT_EQ(lastMove(), (std::vector<uint32_t>{ move[0] + 1, 0x79, 50, 0x71, 2, 0 }));
        // A split: the dialog asks, and 3 of them move.
        InvMoveRequest split = { 50, 1, 2, 1 };
        FrameBroadcast(UI_MSG_MOVE_ITEM_REQUEST, &split, nullptr);
        const FrameId dialog = FrameGetChild(view, 107);
        ASSERT_NE(dialog, 0u);
        // Opening the dialog must not send anything yet; the count stays where the whole move left
        // it.
        EXPECT_EQ(lastMove()[0], move[0] + 1);
        GmItemSplitAnswer answer = { 50, 3 };
        FrameNotifyParent(dialog, GM_ITEM_SPLIT_NOTIFY_DONE, 0, &answer);
        // The answer of 3 turns the request into 0x7c, which has the amount between the item and
        // the bag. The bag and slot are those of the first request, so the view or the dialog must
        // have kept them while the player chose.
        EXPECT_EQ(lastMove(), (std::vector<uint32_t>{ move[0] + 2, 0x7c, 50, 3, 0x71, 2 }));
        FrameDestroy(dialog);
        // A stack of one cannot split: no dialog; no item is refused.
        InvMoveRequest single = { 60, 0, 7, 1 };
        FrameBroadcast(UI_MSG_MOVE_ITEM_REQUEST, &single, nullptr);
        EXPECT_EQ(FrameGetChild(view, 107), 0u);
        InvMoveRequest none = { 0, 1, 2, 0 };
        FrameBroadcast(UI_MSG_MOVE_ITEM_REQUEST, &none, nullptr);
        // The count has not moved since the split, so neither the single item nor item 0 was sent.
        EXPECT_EQ(lastMove()[0], move[0] + 2);

        // Equipping: on the hero; no item or no agent is refused.
        const auto equip = lastEquip();
        // The word order is item, then agent. Each array leaves out one of the two.
        uint32_t noItem[2] = { 0, HERO }, noAgent[2] = { 50, 0 };
        FrameBroadcast(UI_MSG_EQUIP_ITEM_REQUEST, noItem, nullptr);
        FrameBroadcast(UI_MSG_EQUIP_ITEM_REQUEST, noAgent, nullptr);
        EXPECT_EQ(lastEquip(), equip);
        uint32_t onHero[2] = { 50, HERO };
        FrameBroadcast(UI_MSG_EQUIP_ITEM_REQUEST, onHero, nullptr);
        // The agent is a hero, so the hero's own message is used, and it names the agent before
        // the item, the reverse of the view's record. The remaining words are 0.
        EXPECT_EQ(lastEquip(), (std::vector<uint32_t>{ equip[0] + 1, CHAR_MSG_HERO_EQUIP_ITEM, HERO, 50, 0, 0 }));

        // The flash.
        EXPECT_EQ(FrameGetChild(view, 9), 0u);
        // A flash without a record has no colour or time and must make no frame; the next one,
        // with a record, does.
        FrameBroadcast(UI_MSG_SCREEN_FLASH, nullptr, nullptr);
        EXPECT_EQ(FrameGetChild(view, 9), 0u);
        GmScreenFlash flash = { 0xffff0000u, 1 };
        FrameBroadcast(UI_MSG_SCREEN_FLASH, &flash, nullptr);
        EXPECT_NE(FrameGetChild(view, 9), 0u);

        // The bags, items and inventories belong to the client and would be seen by later tests,
        // so they are taken back in full before the view goes.
        ItemCliRemoveAllBags();
        ItemCliRemoveAllData();
        ItemCliSetInventory(0);
        (void)CharCliHeroSetInventory(4, 0);
        CharCliHeroRemoveAll();
        CharCliAgentSetControlled(0);
        Leave();
    });
}

// A hit's shake weakens with the distance from the focus agent; one that
// does not reach the camera, or of values not finite, is none.
TEST_F(GameViewMessages, ShakesWeakenWithTheirDistanceFromTheFocus) {
    const float inf = INFINITY;
    struct Case {
        const char * what;
        float x; // of the shaken agent or point; the focus is at 0
        float strength, seconds;
        float amplitude; // 0: no shake
    };
    // At 1000 units 3.2 of the strength is lost, leaving 16 - 3.2 = 12.8. At that rate 6000 units
    // would take 19.2, more than the 16 there is, so nothing is left and no shake starts; the
    // result must not turn negative.
    const Case cases[] = {
        { "at the focus", 0, 16, 0.5f, 16 },
        { "1000 units off", 1000, 16, 0.5f, 16 - 3.2f },
        { "6000 units off: spent", 6000, 16, 0.5f, 0 },
        { "a strength not finite", 0, inf, 0.5f, 0 },
        { "a time not finite", 0, 16, inf, 0 },
        { "no time", 0, 16, 0, 0 },
    };
    // The same table runs over two messages, one naming a shaken agent and one giving a point.
    // Both must weaken alike.
    for (bool point : { false, true }) {
        for (const Case & k : cases) {
            SCOPED_TRACE(std::string(k.what) + (point ? " (a point)" : " (an agent)"));
            In([&] {
                Create(false, 0);
                const float at[3] = { 0, 0, 0 }, off[3] = { k.x, 0, 0 };
                GmTestAgentSet(21, at, 100);
                GmTestAgentSet(22, off, 100);
                GmTestSetFocusAgent(21);
                // The camera keeps its shake beyond a view. Cleared here, so that the cases
                // expecting none do not find the last case's.
                GmCamShake(0, 0);
                if (point) {
                    GmMsgPointShake shake = { k.strength, k.seconds, k.x, 0 };
                    FrameBroadcast(UI_MSG_POINT_SHAKE, &shake, nullptr);
                } else {
                    AvMsgAgentShake shake = { k.strength, k.seconds, 22 };
                    FrameBroadcast(UI_MSG_AGENT_SHAKE, &shake, nullptr);
                }
                float amplitude = 0, seconds = 0;
                GmCamGetShake(&amplitude, &seconds);
                EXPECT_NEAR(amplitude, k.amplitude, 1e-4f);
                // The time is not weakened by distance, just the amplitude. Where there is no
                // shake, the time must be 0 too.
                EXPECT_EQ(seconds, k.amplitude > 0 ? k.seconds : 0.0f);
                GmTestSetFocusAgent(0);
                GmTestAgentClear();
                Leave();
            });
        }
    }
}

// Whether actions are held off, answered through the out word.
TEST_F(GameViewMessages, TheHeldOffActionsAreAnswered) {
    In([] {
        Create(false, 0);
        for (bool held : { true, false }) {
            GmViewSetNoInteract(held);
            // Starts at 7, which is neither answer, so a view that writes nothing fails in both
            // rounds.
            uint32_t suppressed = 7;
            FrameBroadcast(UI_MSG_ACTIONS_SUPPRESSED_QUERY, &suppressed, nullptr);
            EXPECT_EQ(suppressed, held ? 1u : 0u);
        }
        // Without a record there is nowhere to write the answer. Nothing is compared; the test is
        // that the view does not write through the null pointer.
        FrameBroadcast(UI_MSG_ACTIONS_SUPPRESSED_QUERY, nullptr, nullptr);
        Leave();
    });
}

// A quest the server sends is a notify text of the view.
TEST_F(TradeRequests, AQuestFromTheServerIsANotifyText) {
    // Held outside the lambdas because the queue is looked at again after the server's message has
    // come through.
    FrameId queue = 0;
    unsigned before = 0;
    In([&] {
        const FrameId view = Create(false, 0);
        queue = FrameGetChild(view, CONTROL_NOTIFY_TEXT);
        ASSERT_NE(queue, 0u);
        before = Children(queue);
    });
    // The message as it goes over the wire: three words and two arrays of fixed length. On
    // Windows, with two-byte characters, this leaves no padding, so sizeof is the message's true
    // size.
    struct {
        uint32_t code, id, flags;
        wchar_t group[CHAR_QUEST_NAME_CHARS];
        wchar_t name[CHAR_QUEST_NAME_CHARS];
    } quest = { CHAR_MSG_QUEST_STORE, 31, 0, L"", L"" };
    In([&] { std::wcscpy(quest.name, TextEncodeFormat(8, TEXT_PARAM_LITERAL_FIRST, L"Thirty-one", 0)); });
    ASSERT_TRUE(GcSrvSend(m_srv, sizeof(quest), &quest));
    unsigned queued = 0;
    // Stops as soon as a text is queued and gives up after 5 s. Pass lets the client receive, and
    // the queue is counted in In, like all other access to frames.
    for (DWORD start = GetTickCount(); !queued && GetTickCount() - start < 5000; Sleep(2)) {
        Pass(2);
        In([&] { queued = Children(queue) - before; });
    }
    EXPECT_EQ(queued, 1u);
    In([] {
        CharCliQuestReset();
        Leave();
    });
}

// The first item picked up opens the inventory in the missions of world 1,
// unless it is of kind 6 or 20; elsewhere it only clears the preference.
TEST_F(GameViewMessages, TheFirstItemPickedUpOpensTheInventory) {
    unsigned firstWorld = MISSIONS, otherWorld = MISSIONS;
    In([&] {
        // Picks the missions from the client's table instead of fixing numbers: the first one of
        // world 1 and the first of another world. Both start at MISSIONS, which the ASSERTs below
        // read as none found.
        for (unsigned id = 0; id < MISSIONS; ++id) {
            const unsigned world = ConstMissionGetClientData(id).world;
            if (world == 1 && firstWorld == MISSIONS)
                firstWorld = id;
            if (world != 1 && otherWorld == MISSIONS)
                otherWorld = id;
        }
    });
    ASSERT_LT(firstWorld, MISSIONS);
    ASSERT_LT(otherWorld, MISSIONS);
    struct Case {
        const char * what;
        bool first;
        uint32_t flag;
        uint8_t kind;
        bool opens;
        uint32_t flagAfter;
    };
    // Kinds 6 and 20 leave the flag at 1, so the next item of another kind still counts as the
    // first. Another world clears it without opening, and a flag already 0 opens nothing.
    const Case cases[] = {
        { "world 1", true, 1, 3, true, 0 },
        { "world 1, kind 6", true, 1, 6, false, 1 },
        { "world 1, kind 20", true, 1, 20, false, 1 },
        { "another world", false, 1, 3, false, 0 },
        { "the flag clear", true, 0, 3, false, 0 },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(k.what);
        In([&] {
            const FrameId view = Create(false, 0);
            MissionCliContext()->missionId = k.first ? firstWorld : otherWorld;
            (void)GmViewOpenDialog(view, DLG_INVENTORY, false, nullptr);
            ItemData data = {};
            data.fileId = 1;
            data.type = k.kind;
            ASSERT_TRUE(ItemCliSetData(77, data));
            // Flag 48 is the preference that says the first item is still to come. Set after the
            // view is made and before the item, so nothing else can use it up.
            PrefSetFlag(48, k.flag);
            // As with created agents, the item's number is the pointer value itself.
            FrameBroadcast(UI_MSG_ITEM_PICKED_UP, reinterpret_cast<void *>(uintptr_t{ 77 }), nullptr);
            EXPECT_EQ(DialogGetFrame(view, DLG_INVENTORY) != 0, k.opens);
            EXPECT_EQ(PrefGetFlag(48), k.flagAfter);
            (void)GmViewOpenDialog(view, DLG_INVENTORY, false, nullptr);
            PrefSetFlag(48, 0);
            ItemCliRemoveAllData();
            Leave();
        });
    }
}

// The player's death greys the view out over 4 s (no tint, saturation
// 0.4) and resurrection brings it back over 1 s, each after the camera's
// part; an observer's view keeps its colours.
TEST_F(GameViewMessages, DeathGreysTheViewOutUnlessObserving) {
    // The module's own fades, stepped as the messages' should be.
    PostProcTerm();
    PostProcFadeIn(4.0f);
    PostProcUpdate(1.0f);
    // The weight one second into a 4 s fade, measured on the module and not written as a number.
    // The message's fade below must give the same, which fixes its length without knowing the
    // fade's curve.
    const float fadedIn = IPostProcGetFrame().fadeWeight;
    // A fade-in of no length and one update bring the fade to its full weight, so the way back is
    // measured from there.
    PostProcFadeIn(0.0f);
    PostProcUpdate(1.0f);
    PostProcFadeOut(1.0f);
    PostProcUpdate(0.25f);
    const float fadedOut = IPostProcGetFrame().fadeWeight;
    PostProcTerm();
    ASSERT_GT(fadedIn, 0.0f);
    // Shows that the measured value is a real point on the way. If it were 0 or near the end,
    // fades of other lengths could pass the comparison.
    ASSERT_LT(fadedIn, 0.5f);
    for (const bool observing : { false, true }) {
        SCOPED_TRACE(observing ? "observing" : "playing");
        In([&] {
            Create(observing);
            // Clears what the view's start may have set in the module, so that the fade seen below
            // is due to the death message.
            PostProcTerm();
            FrameBroadcast(UI_MSG_PLAYER_DIED, nullptr, nullptr);
            // Checked for an observer too: the camera takes the death in both cases, and only the
            // colours depend on who is watching.
            EXPECT_TRUE(GmCamGetRequest(CAM_REQUEST_DEATH));
            PostProcUpdate(1.0f);
            // Taken once and read again after later updates, so it relies on being a reference to
            // the module's current frame and not a copy.
            const PostProcFrame & f = IPostProcGetFrame();
            if (observing) {
                EXPECT_EQ(f.fadeTarget, 0.0f);
                EXPECT_EQ(f.overrideFlags, 0u);
            } else {
                EXPECT_EQ(f.fadeTarget, 1.0f);
                EXPECT_FLOAT_EQ(f.fadeWeight, fadedIn);
                EXPECT_EQ(f.overrideFlags, POSTPROC_OVERRIDE_TINT);
                // Long after, the override's values.
                PostProcUpdate(60.0f);
                EXPECT_NEAR(f.tint[0], 0.0f, 1e-3f);
                EXPECT_NEAR(f.tint[1], 0.4f, 1e-3f);
                EXPECT_NEAR(f.fadeWeight, 1.0f, 1e-3f);
                // From a whole fade: the way back.
                PostProcFadeIn(0.0f);
                PostProcUpdate(1.0f);
            }
            FrameBroadcast(UI_MSG_PLAYER_RESURRECTED, nullptr, nullptr);
            EXPECT_FALSE(GmCamGetRequest(CAM_REQUEST_DEATH));
            PostProcUpdate(0.25f);
            // Expected in both rounds: the observer never left 0, and the player is on the way
            // back to it.
            EXPECT_EQ(f.fadeTarget, 0.0f);
            if (!observing) {
                EXPECT_FLOAT_EQ(f.fadeWeight, fadedOut);
            }
            PostProcTerm();
            Leave();
        });
    }
}

// In the outposts of mission flag 0x80000 the party state hides the party
// window; its end shows it again and, while the membership is locked, the
// party may act and no party message shows, opens the battle guide.
// Elsewhere the state changes nothing here.
TEST_F(GameViewMessages, TheOutpostsThatHoldThePartyHideItsWindow) {
    unsigned held = MISSIONS;
    In([&] { held = FirstMissionOfFlags(0x80000); });
    ASSERT_LT(held, MISSIONS);
    // The hide byte holds one bit per kind of reason. Only this one is tested, so a window hidden
    // for another reason does not confuse the result.
    constexpr uint8_t HIDDEN = 1u << SHOW_TYPE_CONTROL;
    struct Case {
        const char * what;
        unsigned mapKind;
        bool heldMission;
        uint32_t word;
        bool locked;
        uint32_t flags;
        bool message;
        bool hidden;
        bool battle;
    };
    // The second row meets all conditions and opens the guide; the next three each take one away.
    // The last two show that both the outpost and the mission's flag are needed for hiding.
    const Case cases[] = {
        { "the state on", 0, true, 1, true, PARTY_FLAG_ACTIONS, false, true, false },
        { "the state off, locked, may act", 0, true, 0, true, PARTY_FLAG_ACTIONS, false, false, true },
        { "the state off, not locked", 0, true, 0, false, PARTY_FLAG_ACTIONS, false, false, false },
        { "the state off, may not act", 0, true, 0, true, 0, false, false, false },
        { "the state off under a party message", 0, true, 0, true, PARTY_FLAG_ACTIONS, true, false, false },
        { "a game map of the flag", 1, true, 1, true, PARTY_FLAG_ACTIONS, false, false, false },
        { "an outpost without the flag", 0, false, 1, true, PARTY_FLAG_ACTIONS, false, false, false },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(k.what);
        In([&] {
            const FrameId view = Create(false, k.mapKind);
            MissionCliContext()->missionId = k.heldMission ? held : 12;
            // A hidden window, to see the state's end show it.
            if (k.word == 0)
                GmViewSetShown(view, CONTROL_PARTY_MAIN, false, SHOW_TYPE_CONTROL);
            PartyCliContext()->client.flags = k.flags;
            if (k.locked)
                PartyCliLockAcquire();
            if (k.message)
                FrameCreate(view, 0, 6, FrameDefProc, nullptr, nullptr);
            // One word, 1 while the state is on and 0 at its end.
            uint32_t word = k.word;
            FrameBroadcast(UI_MSG_PARTY_HOLD_CHANGED, &word, nullptr);
            EXPECT_EQ((GmViewGetHideByte(CONTROL_PARTY_MAIN) & HIDDEN) != 0, k.hidden);
            EXPECT_EQ(DialogGetFrame(view, DLG_PARTY_BATTLE) != 0, k.battle);
            // Shown again and the guide closed, since the hidden state and the dialog's preference
            // would otherwise reach the next case.
            GmViewSetShown(view, CONTROL_PARTY_MAIN, true, SHOW_TYPE_CONTROL);
            (void)GmViewOpenDialog(view, DLG_PARTY_BATTLE, false, nullptr);
            DestroyAll(view, 6);
            // Gives back the lock taken for this case along with the party flags.
            PartyCliContextReset();
            Leave();
        });
    }
}

// The party's other players, a player joining a party and a trade's
// partner are remembered in the friends list's client categories (3 and
// 4); a name the list holds keeps its category, and this client's own
// player and players the client does not know are not remembered. A full
// category remembers no more.
TEST_F(GameViewMessages, PartyPlayersAndTradePartnersAreRemembered) {
    In([] {
        FriendClear();
        const FrameId view = Create(false, 0);
        MissionCliContext()->playerId = 7;
        // Player 9 is missing on purpose: the party below contains it, but the client has no name
        // for it. Number 7 is this client's own player.
        const struct {
            unsigned player;
            const wchar_t * name;
        } known[] = { { 3, L"Bo" }, { 4, L"Al" }, { 7, L"Me" }, { 8, L"Cy" }, { 10, L"Di" } };
        for (const auto & p : known)
            ASSERT_TRUE(CharCliPlayerAdd(p.player, 20 + p.player, p.name));
        // Al is on the list as a trade partner before he appears in the party, and must stay in
        // that category.
        FriendAdd(L"Al", L"Al", GM_FRIEND_CATEGORY_TRADE);
        Party * party = PartyCliNewParty(5);
        *PartyCliSlot(5) = party;
        for (const uint32_t player : { 3u, 4u, 7u, 9u })
            party->players.ArrayAdd({ player, 0, 0 });
        auto category = [] (const wchar_t * name) {
            const FriendEntry * entry = FriendFindByName(name);
            return entry ? entry->category : FRIEND_CATEGORY_NONE;
        };
        // Party 5, marked with 1 as the player's own.
        uint32_t own[2] = { 5, 1 };
        FrameBroadcast(UI_MSG_PARTY_RESET, own, nullptr);
        EXPECT_EQ(category(L"Bo"), GM_FRIEND_CATEGORY_PARTY);
        EXPECT_EQ(category(L"Al"), GM_FRIEND_CATEGORY_TRADE);
        EXPECT_EQ(category(L"Me"), FRIEND_CATEGORY_NONE);
        // Of the four in the party only Bo is new: Al is listed already, 7 is the own player and 9
        // is unknown.
        EXPECT_EQ(FriendGetCategoryCount(GM_FRIEND_CATEGORY_PARTY), 1u);
        // A player joining; this client's own player joining.
        for (const uint32_t player : { 8u, 7u }) {
            party->players.ArrayAdd({ player, 0, 0 });
            // The address is taken from the array after the player was added, because adding may
            // move the array's memory.
            uintptr_t added[2] = { 5, reinterpret_cast<uintptr_t>(&party->players[party->players.Count() - 1]) };
            FrameBroadcast(UI_MSG_PARTY_PLAYER_ADDED, added, nullptr);
        }
        EXPECT_EQ(category(L"Cy"), GM_FRIEND_CATEGORY_PARTY);
        EXPECT_EQ(FriendGetCategoryCount(GM_FRIEND_CATEGORY_PARTY), 2u);
        // A record whose player pointer is null must be passed over.
        uintptr_t none[2] = { 5, 0 };
        FrameBroadcast(UI_MSG_PARTY_PLAYER_ADDED, none, nullptr);
        // A trade's partner; a partner the client does not know.
        uint32_t trade[2] = { 1, 10 };
        FrameBroadcast(UI_MSG_TRADE_OPENED, trade, nullptr);
        EXPECT_EQ(category(L"Di"), GM_FRIEND_CATEGORY_TRADE);
        // The trade's window is destroyed by hand, so the next opened trade starts without one.
        FrameDestroy(DialogGetFrame(view, DLG_TRADE));
        trade[1] = 11;
        FrameBroadcast(UI_MSG_TRADE_OPENED, trade, nullptr);
        FrameDestroy(DialogGetFrame(view, DLG_TRADE));
        // Al from the start and Di from the first trade; partner 11 is unknown to the client and
        // adds nobody.
        EXPECT_EQ(FriendGetCategoryCount(GM_FRIEND_CATEGORY_TRADE), 2u);
        // A full category.
        for (unsigned i = FriendGetCategoryCount(GM_FRIEND_CATEGORY_PARTY); i < GM_VIEW_REMEMBERED_MAX; ++i) {
            const std::wstring name = L"Met " + std::to_wstring(i);
            FriendAdd(name.c_str(), name.c_str(), GM_FRIEND_CATEGORY_PARTY);
        }
        ASSERT_TRUE(CharCliPlayerAdd(12, 32, L"Ed"));
        party->players.ArrayAdd({ 12, 0, 0 });
        FrameBroadcast(UI_MSG_PARTY_RESET, own, nullptr);
        EXPECT_EQ(category(L"Ed"), FRIEND_CATEGORY_NONE);
        EXPECT_EQ(FriendGetCategoryCount(GM_FRIEND_CATEGORY_PARTY), GM_VIEW_REMEMBERED_MAX);
        PartyCliContextReset();
        FriendClear();
        CharCliReset();
        Leave();
    });
}

// A party transferred to the client tells no window (its players join
// silently); the server's naming it the player's own (UI_MSG_PARTY_RESET)
// makes the party window again where it stood, its roster read afresh:
// the window that showed one player shows both. Without a party window
// (observing) a reset makes none.
TEST_F(GameViewMessages, APartyResetMakesThePartyWindowAgainWithThePartysPlayers) {
    In([] {
        const FrameId view = Create(false, 1);
        MissionCliContext()->playerId = 7;
        for (const auto & [player, name] : { std::pair{ 7u, L"Me" }, std::pair{ 8u, L"Bo" } })
            ASSERT_TRUE(CharCliPlayerAdd(player, 20 + player, name));
        Party * party = PartyCliNewParty(5);
        *PartyCliSlot(5) = party;
        party->players.ArrayAdd({ 7, 0, 0 });
        PartyCliContext()->client.m_partyClient = party;
        uint32_t own[2] = { 5, 1 };
        FrameBroadcast(UI_MSG_PARTY_RESET, own, nullptr);
        // Measures how tall the window wants to be at a width of 200, after a layout pass so that
        // its content is up to date. It looks the window up by id at each call and so also works
        // for the one made later.
        const auto height = [view] {
            IFrameLayoutPass();
            MathVec2 size = {};
            FrameMeasure(&size, FrameGetChild(view, CONTROL_PARTY_MAIN), { 200, 0 });
            return size.y;
        };
        const FrameId first = FrameGetChild(view, CONTROL_PARTY_MAIN);
        ASSERT_TRUE(first);
        const float alone = height();
        // The transfer: the second player joins without a message.
        party->players.ArrayAdd({ 8, 0, 0 });
        // The second player is in the party but nobody told the window, so its height is
        // unchanged. This is the state the reset has to repair.
        EXPECT_EQ(height(), alone) << "the open window does not see the transfer";
        // The player has moved the window.
        FramePosition placed = {};
        FrameGetPosition(first, &placed);
        // Left and right move in opposite directions, so the window is both shifted and narrower
        // than the default. A new window at the default place could not match.
        placed.left += 30;
        placed.right -= 30;
        FrameSetPosition(first, placed);
        FrameBroadcast(UI_MSG_PARTY_RESET, own, nullptr);
        const FrameId again = FrameGetChild(view, CONTROL_PARTY_MAIN);
        ASSERT_TRUE(again);
        // Another frame with the old one gone: the window is made anew, not refreshed. Code that
        // kept the old id has to look it up again.
        EXPECT_NE(again, first);
        EXPECT_FALSE(FrameIsValid(first));
        // Two players need more room than one, which shows that the new window has read the
        // roster.
        EXPECT_GT(height(), alone);
        // Where the old one stood (its height its content's).
        FramePosition position = {};
        FrameGetPosition(again, &position);
        EXPECT_EQ(position.align, placed.align);
        EXPECT_EQ(position.left, placed.left);
        EXPECT_EQ(position.right, placed.right);
        EXPECT_FALSE(FrameHasFormControl(again));
        // A window the view's form places is placed by the form again.
        const FrameFormControl partyPlace[] = { { CONTROL_PARTY_MAIN, 10, 20, 200, 290, FRAME_FORM_L | FRAME_FORM_T, 0, 0 } };
        // From here on the window's place comes from a registered form. The remade window must be
        // tied to the form again, where copying the old position would cut it loose.
        FrameRegisterForm(view, L"GmView", { 800, 600 }, 1, partyPlace);
        ASSERT_TRUE(FrameHasFormControl(again));
        FrameBroadcast(UI_MSG_PARTY_RESET, own, nullptr);
        const FrameId formed = FrameGetChild(view, CONTROL_PARTY_MAIN);
        ASSERT_TRUE(formed);
        EXPECT_NE(formed, again);
        EXPECT_TRUE(FrameHasFormControl(formed));
        PartyCliContextReset();
        CharCliReset();
        Leave();
        // Registered forms outlive the view. Without this, later tests would get their party
        // window placed by this one.
        IFrameFormsResetForTest();
        // Observing: no party window, none made.
        const FrameId watching = Create(true, 1);
        FrameBroadcast(UI_MSG_PARTY_RESET, own, nullptr);
        EXPECT_FALSE(FrameGetChild(watching, CONTROL_PARTY_MAIN));
        PartyCliContextReset();
        Leave();
    });
}

namespace {

// What the chooser was told, copied as each message came.
std::vector<UiCtlDistrict> s_districts;

// Added as a further class to the real chooser, so it sees exactly what is sent to that frame.
int32_t DistrictRecorderProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == UI_CTL_DISTRICT_MSG_SET_CURRENT && msg)
        s_districts.push_back(*static_cast<const UiCtlDistrict *>(msg));
    return FrameDefProc(hdr, msg, result);
}

} // namespace

// A new district number reaches the outpost's district chooser with the
// mission, the game server's territory and the district's region.
TEST_F(GameViewMessages, TheDistrictChooserIsToldTheCurrentDistrict) {
    In([] {
        const FrameId view = Create(false, 0, 2);
        MissionCliContext()->districtRegion = 4;
        const FrameId chooser = FrameGetChild(view, GM_VIEW_CHILD_DISTRICT);
        ASSERT_NE(chooser, 0u);
        // Emptied after the view has started, so a district told at the start, 2 here, is not
        // counted with the change to 3.
        s_districts.clear();
        FrameAddClass(chooser, DistrictRecorderProc, 0);
        int32_t district = 3;
        FrameBroadcast(UI_MSG_MISSION_DISTRICT_CHANGED, &district, nullptr);
        ASSERT_EQ(s_districts.size(), 1u);
        EXPECT_EQ(s_districts[0].mission, 12u);
        EXPECT_EQ(s_districts[0].territory, GcGetTerritory());
        // The field named language holds the district's region, 4 here.
        EXPECT_EQ(s_districts[0].language, 4u);
        EXPECT_EQ(s_districts[0].instance, 3);
        FrameBroadcast(UI_MSG_MISSION_DISTRICT_CHANGED, nullptr, nullptr);
        // Still one entry: the message without a record told the chooser nothing.
        EXPECT_EQ(s_districts.size(), 1u);
        MissionCliContext()->districtRegion = MISSION_REGION_NONE;
        Leave();
    });
    // A game map has no chooser.
    In([] {
        const FrameId view = Create(false, 1, 2);
        EXPECT_EQ(FrameGetChild(view, GM_VIEW_CHILD_DISTRICT), 0u);
        int32_t district = 3;
        // With no chooser to tell, the message must simply pass.
        FrameBroadcast(UI_MSG_MISSION_DISTRICT_CHANGED, &district, nullptr);
        Leave();
    });
}
