// The game view: its HUD by map kind and observing, show types, the
// customizable elements, the floating dialogs and their preferences, the
// layout of the score summary, the full-screen world map and the scene draw.
#include "zq/account/cli/accountcli.h"
#include "zq/ui/game/agenttext/agenttext.h"
#include "zq/ui/game/attributes/attrib.h"
#include "zq/ui/game/autotourn/atn.h"
#include "zq/ui/game/book/book.h"
#include "zq/ui/game/controls/skillctl.h"
#include "zq/ui/game/gm.h"
#include "zq/ui/game/gmagentstatus.h"
#include "zq/ui/game/gmchat.h"
#include "zq/ui/game/gmdye.h"
#include "zq/ui/game/gmhairstyle.h"
#include "zq/ui/game/gmhud.h"
#include "zq/ui/game/gmlocal.h"
#include "zq/ui/game/gmmission.h"
#include "zq/ui/game/gmtrade.h"
#include "zq/ui/game/gmview.h"
#include "zq/ui/game/inventory/inv.h"
#include "zq/ui/game/inventory/invaccount.h"
#include "zq/ui/game/party/party.h"
#include "zq/ui/game/score/score.h"
#include "zq/ui/game/templates/templates.h"
#include "zq/ui/game/test/gmavdouble.h"
#include "zq/ui/game/test/gmflatmap.h"
#include "zq/ui/uitest.h"

#include "base/rtl/math.h"
#include "base/rtl/prop.h"
#include "base/rtl/testcatch.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frgrtest.h"
#include "engine/frame/frlocal.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grtrans.h"
#include "engine/map/map.h"
#include "engine/map/writer/mapwriter.h"
#include "engine/text/text.h"
#include "engine/text/texttest.h"
#include "zq/agentview/avchar.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charattrib.h"
#include "zq/char/cli/charbuff.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charequip.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charinteract.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charscore.h"
#include "zq/cinematic/cli/cinecli.h"
#include "zq/comm/comm.h"
#include "zq/const/const.h"
#include "zq/friend/friend.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/guild/cli/guildlocal.h"
#include "zq/item/cli/itemcli.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/mcwire.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/mission/cli/teamscore.h"
#include "zq/net/cli/gc.h"
#include "zq/party/cli/partycli.h"
#include "zq/trade/cli/tradecli.h"
#include "zq/ui/controls/uictl.h"

#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Interface = uitest::RootInterface;

class GameView : public Interface {
protected:
    // The mission client's record for the next view: map kind (0 outpost),
    // observing, district number.
    static void Map (unsigned mapKind, bool observing, int district = 0) {
        MissionContext * c = MissionCliContext();
        c->mapKind = mapKind;
        c->playerFlags = observing ? PLAYER_FLAG_OBSERVER : 0;
        c->districtNumber = district;
        c->missionId = 12;
        // The HUD elements' preferences say visible.
        for (unsigned pref = 0; pref <= 34; ++pref)
            PrefSetWindowVisible(pref, true);
    }

    static FrameId Create (uintptr_t param = 0) {
        UiGameSetViewParam(param);
        UiGameSetState(UI_GAME_STATE_GAME_VIEW);
        return FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_GAME_VIEW);
    }

    static std::set<int32_t> MappedChildren (FrameId view) {
        std::set<int32_t> codes;
        for (int32_t code = 0; code < CONTROL_DIRECTLY_MAPPED_TERM; ++code) {
            if (FrameGetChild(view, code))
                codes.insert(code);
        }
        return codes;
    }
};

TEST_F(GameView, TheHudByMapKindAndObserving) {
    struct Case {
        const char * what;
        unsigned mapKind;
        bool observing;
        int district;
        std::set<int32_t> codes;
    };
    const std::set<int32_t> playing = { 1, 11, 12, 13, 14, 15, 75, 77, 79, 84, 85, 89, 92, 93, 94, 95, 96, 97, 101, 102, 103, 104, 108, 109, 110, 111, 112, 113 };
    // An outpost also shows its map title (child 0).
    std::set<int32_t> outpostDistrict = playing;
    outpostDistrict.insert({ 0, 76 });
    const Case cases[] = {
        { "game map", 1, false, 0, playing },
        { "outpost with a district", 0, false, 3, outpostDistrict },
        { "observing", 1, true, 0, { 1, 12, 14, 15, 77, 85, 86, 88, 90, 94, 96, 97, 102, 110, 111 } },
    };
    for (const Case & k : cases) {
        In([&] {
            Map(k.mapKind, k.observing, k.district);
            const FrameId view = Create();
            ASSERT_NE(view, 0u) << k.what;
            EXPECT_EQ(MappedChildren(view), k.codes) << k.what;
            GmHudCustomizeTable table;
            GmViewGetHudCustomizeTable(&table);
            EXPECT_EQ(table.codeCount, k.observing ? 9u : 26u) << k.what;
            EXPECT_EQ(table.term, 135u);
            UiGameSetState(UI_GAME_STATE_LOADING);
        });
    }
}

// An observer's party frames, one per team, go with the HUD while a
// cinematic plays and come back after it.
TEST_F(GameView, TheObserversPartyFramesHideWithTheHud) {
    In([] {
        Map(1, true);
        MissionContext * c = MissionCliContext();
        for (unsigned i = 0; i < 3; ++i)
            ASSERT_TRUE(TeamTableAdd(&c->teams, 100 + i, 10 + i, 0, 1 + i, 2, L"team"));
        const FrameId view = Create();
        auto frames = [view] (bool shown) {
            unsigned count = 0;
            for (FrameId child = FrameGetRelative(view, FRAME_REL_FIRST_CHILD, 0); child; child = FrameGetRelative(view, FRAME_REL_NEXT_CHILD, child))
                if (FrameHasClass(child, PtFrameProc) && FrameGetChildId(child) != CONTROL_PARTY_MAIN && FrameIsShown(child) == shown)
                    ++count;
            return count;
        };
        EXPECT_EQ(frames(true), 3u);
        FrameBroadcast(UI_MSG_CINE_STARTED, nullptr, nullptr);
        EXPECT_EQ(frames(true), 0u);
        EXPECT_EQ(frames(false), 3u);
        FrameBroadcast(UI_MSG_CINE_ENDED, nullptr, nullptr);
        EXPECT_EQ(frames(true), 3u);
        UiGameSetState(UI_GAME_STATE_LOADING);
        TeamTableReset(&c->teams);
    });
}

TEST_F(GameView, TheHudBarsShowTheControlledCharacter) {
    In([] {
        Map(1, false);
        CharCliAgentSetControlled(7);
        const uint32_t skills[] = { 12, 0, 0, 0, 0, 0, 0, 0 };
        ASSERT_TRUE(CharCliSkillBarSet(7, 8, skills));
        ASSERT_TRUE(CharCliSetMorale(7, 90));
        const float at[3] = { 0, 0, 0 };
        GmTestAgentSet(7, at, 100, CHAR_STATUS_DEAD);
        GmTestAgentSetStats(7, {}, {});
        const FrameId view = Create();
        const FrameId bar = FrameGetChild(view, 101);
        ASSERT_NE(bar, 0u);
        EXPECT_TRUE(FrameHasClass(bar, GmSkillBarProc));
        unsigned skill = 0;
        FrameSendMessage(FrameGetChild(FrameGetChild(bar, 0), SKILL_SLOT_CHILD_ICON), GM_CTL_SKILL_IMAGE_MSG_GET_SKILL, nullptr, &skill);
        EXPECT_EQ(skill, 12u);
        EXPECT_TRUE(FrameHasClass(FrameGetChild(view, 113), GmWeaponBarProc));
        EXPECT_NE(FrameGetChild(FrameGetChild(view, 75), CTL_EFFECT_MORALE), 0u);
        for (int32_t code : { 11, 14, 102, 103, 104 })
            EXPECT_NE(FrameGetChild(view, code), 0u) << code;
        // The energy and health panels follow the controlled character:
        // they see it dead.
        for (int32_t code : { CONTROL_STAT_ENERGY, CONTROL_STAT_HEALTH }) {
            uint32_t flags = 0;
            FrameSendMessage(FrameGetChild(view, code), AGENT_STATUS_MSG_GET_FLAGS, nullptr, &flags);
            EXPECT_EQ(flags & AGENT_STATUS_FLAG_DEAD, AGENT_STATUS_FLAG_DEAD) << code;
        }
        UiGameSetState(UI_GAME_STATE_LOADING);
        GmTestAgentClear();
        CharCliBuildReset();
        CharCliCountersReset();
        CharCliAgentSetControlled(0);
    });
}

unsigned s_announcements;
int32_t AnnouncementCountProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CREATE)
        FrameSubscribe(hdr.frameId, UI_MSG_CHAT_TEXT);
    if (hdr.msgId == UI_MSG_CHAT_TEXT && msg && static_cast<const UiMsgChatText *>(msg)->channel == GM_QUEST_COMPLETE_CHAT_CHANNEL)
        ++s_announcements;
    return FrameDefProc(hdr, msg, result);
}

// The mission windows are the HUD's: the status inside its placement
// container, and the level-up button opens the deck builder.
TEST_F(GameView, TheMissionWindowsOfTheHud) {
    In([] {
        Map(1, false);
        const FrameId view = Create();
        EXPECT_TRUE(FrameHasClass(FrameGetChild(FrameGetChild(view, 85), 0), GmMissionStatusProc));
        EXPECT_TRUE(FrameHasClass(FrameGetChild(view, 84), GmMissionProgressProc));
        const FrameId level = FrameGetChild(view, 79);
        ASSERT_TRUE(FrameHasClass(level, GmLevelProgressProc));
        EXPECT_EQ(DialogGetFrame(view, DLG_DECK_BUILDER), 0u);
        FrameNotifyParent(level, 6, 0, nullptr);
        EXPECT_NE(DialogGetFrame(view, DLG_DECK_BUILDER), 0u);
        // A click of child 6 shows the wait for the leader only while the
        // membership is locked.
        const FrameId status = FrameGetChild(FrameGetChild(view, 85), 0);
        FrameNotify click = { 0, 6, 6, 0, nullptr };
        CMsg::Lookup(view)->msg.Send(FRAME_MSG_CHILD_NOTIFY, &click, nullptr);
        EXPECT_EQ(FrameGetChild(status, GM_MISSION_STATUS_SLOT_PARTY), 0u);
        PartyCliContext()->client.m_membershipLockRefCount = 1;
        CMsg::Lookup(view)->msg.Send(FRAME_MSG_CHILD_NOTIFY, &click, nullptr);
        EXPECT_NE(FrameGetChild(status, GM_MISSION_STATUS_SLOT_PARTY), 0u);
        PartyCliContext()->client.m_membershipLockRefCount = 0;
        // The first completion makes the quest complete window, which
        // takes it once; a second goes to the same window.
        s_announcements = 0;
        const FrameId counter = FrameCreate(UiGetRootFrame(), 0, 398, AnnouncementCountProc, nullptr, nullptr);
        CharQuestComplete quest = { TextEncode(1501), 0, nullptr };
        FrameBroadcast(UI_MSG_QUEST_COMPLETE_QUEST, &quest, nullptr);
        EXPECT_EQ(s_announcements, 1u);
        FrameDestroy(counter);
        const FrameId complete = FrameGetChild(view, 8);
        ASSERT_TRUE(FrameHasClass(complete, GmQuestCompleteProc));
        const FrameId notes = FrameGetChild(complete, GM_QUEST_COMPLETE_CHILD_NOTES);
        EXPECT_NE(notes, 0u);
        FrameBroadcast(UI_MSG_QUEST_COMPLETE_QUEST, &quest, nullptr);
        EXPECT_EQ(FrameGetChild(view, 8), complete);
        EXPECT_NE(FrameGetChild(complete, GM_QUEST_COMPLETE_CHILD_NOTES), notes);
        // A report opens the vote about the named player.
        UiMsgReportPlayer report = { 0, L"Bob" };
        FrameBroadcast(UI_MSG_REPORT_PLAYER, &report, nullptr);
        const FrameId vote = DialogGetFrame(view, DLG_VOTE);
        ASSERT_NE(vote, 0u);
        EXPECT_EQ(std::wstring(GmVoteGetName(vote)), L"Bob");
        UiGameSetState(UI_GAME_STATE_LOADING);
    });
}

// Frames with nothing to show take no pointer: the HUD's empty queues
// (conversations, hints, blurbs, notices) and mission windows, each laid
// over the middle of the screen in turn, leave the pointer there to the
// view, so that a click there reaches the world; a queue's shown item takes
// it.
int32_t QueueItemProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_MEASURE)
        if (FrameMsgMeasure * measure = static_cast<FrameMsgMeasure *>(msg); measure && measure->size)
            *measure->size = MathVec2{ measure->width, measure->height };
    return FrameDefProc(hdr, msg, result);
}

TEST_F(GameView, EmptyHudFramesLeaveThePointerToTheWorld) {
    In([&] {
        Map(1, false);
        const FrameId view = Create();
        ASSERT_TRUE(view);
        IFrameLayoutPass();
        MathVec2 root = {};
        FrameGetRootSize(&root);
        const MathVec2 middle = { root.x / 2, root.y / 2 };
        // What the pointer at the middle of the screen is over.
        auto under = [&] {
            IFrameLayoutPass();
            const EventMouse move = { 0, 0, 0.5f, 0.5f, 0, 0 };
            EventRaise(m_context, EVENT_MOUSE_MOVE, sizeof(move), &move, true, false);
            return FrameGetMouseFrame();
        };
        // The other HUD elements step aside: each frame is tried alone.
        for (int32_t code = 0; code < CONTROL_DIRECTLY_MAPPED_TERM; ++code)
            if (const FrameId child = FrameGetChild(view, code))
                FrameShow(child, false);
        ASSERT_EQ(under(), view);
        const struct {
            const char * name;
            int32_t code;
        } empty[] = {
            { "first conversation queue", 92 },
            { "second conversation queue", 93 },
            { "hints", 95 },
            { "blurbs", 94 },
            { "notices", 96 },
            { "unlock blurbs", GM_UNLOCK_BLURB_VIEW_CHILD },
            { "mission progress", 84 },
            { "mission status", 85 },
        };
        for (const auto & e : empty) {
            SCOPED_TRACE(e.name);
            const FrameId frame = FrameGetChild(view, e.code);
            ASSERT_TRUE(frame);
            FramePosition before = {};
            FrameGetPosition(frame, &before);
            FrameShow(frame, true);
            FrameSetRect(frame, { middle.x - 150, middle.y - 100 }, { 300, 200 });
            FrameSetLayer(frame, 10);
            if (const FrameId inside = FrameGetChild(frame, 0))
                FrameSetRect(inside, { 0, 0 }, { 300, 200 });
            EXPECT_EQ(under(), view);
            if (e.code == 92) {
                // A conversation shown in the queue takes the pointer.
                UiFrameQueueAdd add{ 0, 7, QueueItemProc, nullptr };
                FrameId item = 0;
                FrameSendMessage(frame, UI_FRAME_QUEUE_MSG_ADD, &add, &item);
                ASSERT_TRUE(item);
                FrameSetRect(item, { 0, 0 }, { 300, 200 });
                EXPECT_EQ(under(), item);
                FrameDestroy(item);
                EXPECT_EQ(under(), view);
            }
            FrameSetPosition(frame, before);
            FrameShow(frame, false);
        }
        UiGameSetState(UI_GAME_STATE_LOADING);
    });
}

TEST_F(GameView, TwoShowTypesOnOneChild) {
    In([] {
        Map(1, false);
        const FrameId view = Create();
        const FrameId chat = FrameGetChild(view, 12);
        ASSERT_TRUE(FrameIsShown(chat));
        GmViewSetShown(view, 12, false, SHOW_TYPE_CINEMATIC);
        GmViewSetShown(view, 12, false, SHOW_TYPE_WORLD_MAP);
        GmViewSetShown(view, 12, true, SHOW_TYPE_CINEMATIC);
        EXPECT_FALSE(FrameIsShown(chat));
        EXPECT_EQ(GmViewGetHideByte(12), 1u << SHOW_TYPE_WORLD_MAP);
        GmViewSetShown(view, 12, true, SHOW_TYPE_WORLD_MAP);
        EXPECT_TRUE(FrameIsShown(chat));
        EXPECT_EQ(AssertionOf([&] { GmViewSetShown(view, CONTROL_DIRECTLY_MAPPED_TERM, true, 0); }), "controlCode >= 0 && controlCode < CONTROL_DIRECTLY_MAPPED_TERM");
        EXPECT_EQ(AssertionOf([&] { GmViewSetShown(view, 12, true, SHOW_TYPES); }), "showType < SHOW_TYPES");
        EXPECT_EQ(AssertionOf([&] { GmViewSetShownAll(view, SHOW_TYPE_HUD_PREF, true); }), "No valid case for switch variable");
        // The trade button starts hidden by its own switch.
        EXPECT_FALSE(FrameIsShown(FrameGetChild(view, CONTROL_BTN_TRADE)));
    });
}

TEST_F(GameView, ADialogOpenedDuringACinematicAppearsAtItsEnd) {
    In([] {
        Map(1, false);
        const FrameId view = Create(GM_VIEW_CREATE_HUD_HIDDEN);
        EXPECT_FALSE(FrameIsShown(FrameGetChild(view, 12)));
        EXPECT_TRUE(FrameIsShown(FrameGetChild(view, CONTROL_CINEMATIC)));
        const FrameId friends = GmViewOpenDialog(view, 13, true, nullptr);
        ASSERT_NE(friends, 0u);
        EXPECT_FALSE(FrameIsShown(friends));
        GmViewSetShownAll(view, SHOW_TYPE_CINEMATIC, true);
        EXPECT_TRUE(FrameIsShown(friends));
        EXPECT_TRUE(FrameIsShown(FrameGetChild(view, 12)));
    });
}

// A friend's presence change is held as a report; a whisper asked for by
// another window reaches the chat's name box.
TEST_F(GameView, PresenceReportsAndWhispersReachTheirModules) {
    In([] {
        Map(1, false);
        const FrameId view = Create();
        ASSERT_TRUE(GmContextExists());
        PersonUpdate();
        FriendEntry pal = {};
        pal.category = FRIEND_CATEGORY_FRIEND;
        pal.status = 1;
        wcsncpy(pal.friendName, L"Pal", FRIEND_NAME_CHARS - 1);
        wcsncpy(pal.characterName, L"Ann", FRIEND_NAME_CHARS - 1);
        UiMsgFriendChanged online = { &pal, FRIEND_CATEGORY_FRIEND, 0 };
        FrameBroadcast(UI_MSG_FRIEND_CHANGED, &online, nullptr);
        EXPECT_EQ(PersonGetPendingCount(), 1u);
        // Another online status is no new report; an ignored one none.
        UiMsgFriendChanged away = { &pal, FRIEND_CATEGORY_FRIEND, 1 };
        pal.status = 2;
        FrameBroadcast(UI_MSG_FRIEND_CHANGED, &away, nullptr);
        pal.category = FRIEND_CATEGORY_IGNORED;
        pal.status = 0;
        FrameBroadcast(UI_MSG_FRIEND_CHANGED, &away, nullptr);
        EXPECT_EQ(PersonGetPendingCount(), 1u);
        pal.category = FRIEND_CATEGORY_FRIEND;
        FrameBroadcast(UI_MSG_FRIEND_CHANGED, &away, nullptr);
        EXPECT_EQ(PersonGetPendingCount(), 2u);
        PersonUpdate();
        UiMsgWhisperTo whisper = { L"Ann" };
        FrameBroadcast(UI_MSG_WHISPER_TO, &whisper, nullptr);
        const FrameId name = FrameGetChild(FrameGetChild(view, 12), CHAT_CHILD_NAME);
        ASSERT_TRUE(name);
        wchar_t text[32] = {};
        CtlEditGetText(name, 32, text);
        EXPECT_STREQ(text, L"Ann");
        EXPECT_TRUE(FrameIsShown(name));
    });
}

TEST_F(GameView, AbsentElementsKeepOnlyTheirHideByte) {
    In([] {
        // A game map of chapter 1 has no district; hiding it by preference
        // leaves its byte set for when it is made.
        Map(1, false);
        PrefSetWindowVisible(10, false);
        PrefSetWindowVisible(4, false);
        const FrameId view = Create();
        EXPECT_FALSE(FrameGetChild(view, 76));
        EXPECT_EQ(GmViewGetHideByte(76), 1u << SHOW_TYPE_HUD_PREF);
        EXPECT_FALSE(FrameIsShown(FrameGetChild(view, 12)));
        // Always shown elements ignore the visible bit.
        PrefSetWindowVisible(3, false);
        GmViewApplyHudPref(view, 0);
        EXPECT_TRUE(FrameIsShown(FrameGetChild(view, 11)));
        EXPECT_EQ(AssertionOf([&] { GmViewApplyHudPref(view, 26); }), "customizeIndex < count");
    });
}

// A new player's HUD: every element shows where the layout placed it
// until a preference of its own places or hides it.
TEST_F(GameView, TheDefaultPreferencesShowTheHudWhereTheLayoutPlacesIt) {
    In([] {
        PrefReset();
        MissionContext * c = MissionCliContext();
        c->mapKind = 1;
        c->playerFlags = 0;
        c->missionId = 12;
        const FrameId view = Create();
        const FrameId chat = FrameGetChild(view, 12);
        ASSERT_TRUE(chat);
        EXPECT_TRUE(FrameIsShown(chat));
        EXPECT_TRUE(FrameIsShown(FrameGetChild(view, 13)));
        EXPECT_TRUE(PrefWindowIsDefault(4));
        const FramePosition laid = { 0, 10, 30, 310, 200 };
        FrameSetPosition(chat, laid);
        GmViewApplyHudPref(view, 1); // the chat's row
        FramePosition now;
        FrameGetPosition(chat, &now);
        EXPECT_EQ(now.left, 10.0f);
        EXPECT_EQ(now.top, 200.0f);
        // A placement of the player's moves it; hiding it and resetting the
        // preference shows it again.
        PrefSetWindow(4, PrefWindow{ PREF_WINDOW_VISIBLE, 50, 60, 250, 160 });
        GmViewApplyHudPref(view, 1);
        FrameGetPosition(chat, &now);
        EXPECT_EQ(now.left, 50.0f);
        PrefSetWindowVisible(4, false);
        GmViewApplyHudPref(view, 1);
        EXPECT_FALSE(FrameIsShown(chat));
        PrefResetWindow(4);
        GmViewApplyHudPref(view, 1);
        EXPECT_TRUE(FrameIsShown(chat));
        // A window that is no HUD element starts closed.
        EXPECT_FALSE(PrefGetWindowVisible(62));
        EXPECT_TRUE(PrefWindowIsDefault(62));
    });
}

TEST_F(GameView, DialogsOpenToggleAndRemember) {
    In([] {
        Map(1, false);
        FrameId view = Create();
        // Toggling "Inventory" twice leaves it closed and forgotten.
        EXPECT_NE(GmViewToggleDialog(view, DLG_INVENTORY, nullptr), 0u);
        EXPECT_TRUE(PrefGetWindowVisible(62));
        EXPECT_EQ(GmViewToggleDialog(view, DLG_INVENTORY, nullptr), 0u);
        EXPECT_FALSE(DialogGetFrame(view, DLG_INVENTORY));
        EXPECT_FALSE(PrefGetWindowVisible(62));
        // Open twice without a parameter: the same frame; with one: rebuilt.
        const FrameId quest = GmViewOpenDialog(view, 39, true, nullptr);
        EXPECT_EQ(GmViewOpenDialog(view, 39, true, nullptr), quest);
        EXPECT_EQ(FrameGetChildId(quest), 18 + 39);
        int param = 0;
        const FrameId rebuilt = GmViewOpenDialog(view, 39, true, &param);
        EXPECT_TRUE(FrameIsValid(rebuilt));
        EXPECT_FALSE(FrameIsValid(quest));
        EXPECT_TRUE(FrameHasClass(rebuilt, UiCtlDlgProc));
        EXPECT_EQ(AssertionOf([&] { GmViewOpenDialog(view, GM_DIALOGS, true, nullptr); }), "row < arrsize(s_floatingDialogs)");

        // Reopened at the next view: remembered rows with an available
        // entry, and PartyMinions without one; never Announcement, nor a
        // row whose entry is unavailable.
        PrefSetWindowVisible(93, true); // PartyMinions
        PrefSetWindowVisible(58, true); // Friends, entry 4
        PrefSetWindowVisible(68, true); // ObserveSelect, entry 10: outposts only
        UiGameSetState(UI_GAME_STATE_LOADING);
        view = Create();
        EXPECT_TRUE(DialogGetFrame(view, DLG_PARTY_MINIONS));
        EXPECT_TRUE(DialogGetFrame(view, 13));
        EXPECT_FALSE(DialogGetFrame(view, 26));
        EXPECT_FALSE(DialogGetFrame(view, DLG_ANNOUNCEMENT));
        EXPECT_TRUE(DialogGetFrame(view, 39));
        GmViewCloseNpcDialogs(view);
    });
}

// However the player closes a remembered window, the next view opens it
// only if it was open when the last one ended.
TEST_F(GameView, ClosedWindowsStayClosedAtTheNextView) {
    In([] {
        Map(1, false);
        FrameId view = Create();
        struct Case {
            const char * how;
            void (*close)(FrameId dialog);
        };
        const Case cases[] = {
            { "Escape", [] (FrameId) {
                 IFrameKeyDown({ 9, 0, 0 });
                 IFrameKeyUp({ 9, 0, 0 });
             } },
            { "its close box", [] (FrameId dialog) { FrameClose(dialog); } },
        };
        for (const Case & c : cases) {
            SCOPED_TRACE(c.how);
            const FrameId quest = GmViewOpenDialog(view, 39, true, nullptr);
            ASSERT_TRUE(quest);
            ASSERT_TRUE(PrefGetWindowVisible(79));
            c.close(quest);
            EXPECT_FALSE(FrameIsValid(quest));
            EXPECT_FALSE(PrefGetWindowVisible(79));
            UiGameSetState(UI_GAME_STATE_LOADING);
            view = Create();
            EXPECT_FALSE(DialogGetFrame(view, 39));
        }
        // A window left open is opened again.
        ASSERT_TRUE(GmViewOpenDialog(view, 39, true, nullptr));
        UiGameSetState(UI_GAME_STATE_LOADING);
        view = Create();
        EXPECT_TRUE(DialogGetFrame(view, 39));
    });
}

TEST_F(GameView, MovedDialogsStoreTheirPlacement) {
    In([] {
        Map(1, false);
        const FrameId view = Create();
        PrefWindow before;
        PrefGetWindow(GM_DIALOG_PREF_NONE, &before);
        const FrameId vendor = GmViewOpenDialog(view, DLG_VENDOR, true, nullptr);
        FrameSetPosition(vendor, FramePosition{ 0x02 | 0x04, 10, 20, 110, 220 });
        FrameId moved = vendor;
        FrameBroadcast(UI_MSG_DIALOG_MOVED, &moved, nullptr);
        PrefWindow stored;
        PrefGetWindow(GM_VENDOR_WINDOW_PREF, &stored);
        EXPECT_EQ(stored.flags & ~PREF_WINDOW_VISIBLE, 0x04u | 0x20u);
        EXPECT_EQ(stored.x1, 10.0f);
        EXPECT_EQ(stored.y2, 220.0f);
        PrefWindow after;
        PrefGetWindow(GM_DIALOG_PREF_NONE, &after);
        EXPECT_TRUE(PrefWindowEqual(before, after));
        // The placement comes back at the next opening of a row with one.
        const FrameId quest = GmViewOpenDialog(view, 39, true, nullptr);
        FrameSetPosition(quest, FramePosition{ 0x01, 5, 6, 7, 8 });
        moved = quest;
        FrameBroadcast(UI_MSG_DIALOG_MOVED, &moved, nullptr);
        GmViewOpenDialog(view, 39, false, nullptr);
        FramePosition position;
        FrameGetPosition(GmViewOpenDialog(view, 39, true, nullptr), &position);
        EXPECT_EQ(position.align, 0x01u);
        EXPECT_EQ(position.left, 5.0f);
    });
}

// A window the player never moved sits where the dialog form places it, at
// its measured size (its empty preference hung it from the middle of the
// view, reaching past the edge); one the player placed keeps that place.
TEST_F(GameView, ANeverMovedDialogSitsWhereTheDialogFormPlacesIt) {
    In([] {
        const FrameId scratch = FrameCreate(UiGetRootFrame(), 0, 0x7ffe, FrameDefProc, nullptr, nullptr);
        // The quest log centred on a view of 800 x 600.
        const FrameFormControl centred[] = { { CONTROL_DIALOG_FIRST + 39, 400, 300, 0, 0, 0, 0, 0 } };
        FrameRegisterForm(scratch, L"GmView-Dialog", { 800, 600 }, 1, centred);
        FrameDestroy(scratch);
        PrefReset();
        Map(1, false);
        const FrameId view = Create();
        const FrameId quest = GmViewOpenDialog(view, 39, true, nullptr);
        ASSERT_TRUE(quest);
        IFrameLayoutPass();
        MathVec2 pos, size, parent;
        FrameGetRects(quest, &pos, &size, &parent, nullptr);
        ASSERT_GT(size.x, 0.0f);
        ASSERT_GT(size.y, 0.0f);
        EXPECT_NEAR(pos.x + size.x / 2, parent.x / 2, 1.0f);
        EXPECT_NEAR(pos.y + size.y / 2, parent.y / 2, 1.0f);
        // Placed by the player: its own rectangle, left and bottom.
        GmViewOpenDialog(view, 39, false, nullptr);
        PrefSetWindow(79, PrefWindow{ PREF_WINDOW_VISIBLE | 0x04 | 0x20, 20, 30, 220, 230 });
        FramePosition position;
        FrameGetPosition(GmViewOpenDialog(view, 39, true, nullptr), &position);
        EXPECT_EQ(position.align, 0x02u | 0x04u);
        EXPECT_EQ(position.left, 20.0f);
        EXPECT_EQ(position.bottom, 30.0f);
        UiGameSetState(UI_GAME_STATE_LOADING);
        IFrameFormsResetForTest();
    });
}

TEST_F(GameView, TemplateDialogs) {
    for (unsigned kind = 0; kind < 7; ++kind)
        EXPECT_EQ(GmViewGetTemplateDialog(kind), 46 + kind);
    EXPECT_EQ(AssertionOf([] { (void)GmViewGetTemplateDialog(7); }), "kind < arrsize(s_templateToDialogMap)");
    // Row 20 is no popup and is not remembered.
    EXPECT_EQ(GmViewGetDialogRow(DLG_INV_AUXILIARY).frameStyle, 0u);
    EXPECT_EQ(GmViewGetDialogRow(DLG_INV_AUXILIARY).openFlags & 1, 0u);
    EXPECT_EQ(GmViewGetDialogRow(DLG_TEMPLATES_MANAGE).windowPref, 87u);
}

// The template windows open by their messages and toggle by their keys.
TEST_F(GameView, TemplateWindowsOpenByTheirMessagesAndKeys) {
    In([] {
        Map(0, false);
        const FrameId view = Create();
        CharCliAgentSetControlled(7);
        CharCliSetPlayerFlags(0);
        const unsigned codeSkill = GmViewGetTemplateDialog(TEMPLATES_DIALOG_CODE_SKILL);
        // A second code window of a type replaces the first.
        TArray<wchar_t> code;
        UiMsgTemplatesOpenCode open = { 0, ACCOUNT_TEMPLATE_TYPE_SKILL, &code, nullptr };
        FrameBroadcast(UI_MSG_TEMPLATES_OPEN_CODE, &open, nullptr);
        const FrameId first = DialogGetFrame(view, codeSkill);
        ASSERT_TRUE(first);
        FrameBroadcast(UI_MSG_TEMPLATES_OPEN_CODE, &open, nullptr);
        EXPECT_TRUE(DialogGetFrame(view, codeSkill));
        EXPECT_FALSE(FrameIsValid(first));
        uint32_t index = TEMPLATES_DIALOG_CODE_SKILL, shown = 0;
        FrameBroadcast(UI_MSG_TEMPLATES_DIALOG_IS_SHOWN, &index, &shown);
        EXPECT_EQ(shown, 1u);
        FrameBroadcast(UI_MSG_TEMPLATES_DIALOG_CLOSE, &index, nullptr);
        EXPECT_FALSE(DialogGetFrame(view, codeSkill));
        // A second load window is not opened.
        UiMsgTemplatesOpenLoad load = { ACCOUNT_TEMPLATE_TYPE_SKILL, 7 };
        FrameBroadcast(UI_MSG_TEMPLATES_OPEN_LOAD, &load, nullptr);
        const FrameId loadWindow = DialogGetFrame(view, GmViewGetTemplateDialog(TEMPLATES_DIALOG_LOAD_SKILL));
        ASSERT_TRUE(loadWindow);
        FrameBroadcast(UI_MSG_TEMPLATES_OPEN_LOAD, &load, nullptr);
        EXPECT_EQ(DialogGetFrame(view, GmViewGetTemplateDialog(TEMPLATES_DIALOG_LOAD_SKILL)), loadWindow);
        // Keys: the equipment ones only with player flag 11; each toggles.
        const unsigned loadEquip = GmViewGetTemplateDialog(TEMPLATES_DIALOG_LOAD_EQUIP);
        EXPECT_TRUE(GmViewCommandKey(view, TEMPLATES_KEY_LOAD_EQUIP, 0));
        EXPECT_FALSE(DialogGetFrame(view, loadEquip));
        CharCliSetPlayerFlags(1u << 11);
        GmViewCommandKey(view, TEMPLATES_KEY_LOAD_EQUIP, 0);
        EXPECT_TRUE(DialogGetFrame(view, loadEquip));
        GmViewCommandKey(view, TEMPLATES_KEY_LOAD_EQUIP, 0);
        EXPECT_FALSE(DialogGetFrame(view, loadEquip));
        for (uint32_t key : { TEMPLATES_KEY_MANAGE, TEMPLATES_KEY_SAVE_SKILL, TEMPLATES_KEY_SAVE_EQUIP })
            GmViewCommandKey(view, key, 0);
        for (unsigned kind : { TEMPLATES_DIALOG_MANAGE, TEMPLATES_DIALOG_SAVE_SKILL, TEMPLATES_DIALOG_SAVE_EQUIP })
            EXPECT_TRUE(DialogGetFrame(view, GmViewGetTemplateDialog(kind))) << kind;
        CharCliSetPlayerFlags(0);
        CharCliAgentSetControlled(0);
    });
}

// The PvP item window's key works only in outposts and with player flag
// 11.
TEST_F(GameView, ThePvpItemKeyOpensItsWindowOnlyInOutpostsWithFlag11) {
    EXPECT_STREQ(GmViewGetDialogRow(DLG_PVP_ITEM_CREATE).name, L"PvpItemCreate");
    In([] {
        Map(0, false);
        const FrameId view = Create();
        CharCliAgentSetControlled(7);
        CharCliSetPlayerFlags(0);
        EXPECT_TRUE(GmViewCommandKey(view, 218, 0));
        EXPECT_FALSE(DialogGetFrame(view, DLG_PVP_ITEM_CREATE));
        CharCliSetPlayerFlags(1u << 11);
        GmViewCommandKey(view, 218, 0);
        EXPECT_TRUE(DialogGetFrame(view, DLG_PVP_ITEM_CREATE));
        GmViewCommandKey(view, 218, 0);
        EXPECT_FALSE(DialogGetFrame(view, DLG_PVP_ITEM_CREATE));
        // Not in a game map, flag or not.
        MissionCliContext()->mapKind = 1;
        GmViewCommandKey(view, 218, 0);
        EXPECT_FALSE(DialogGetFrame(view, DLG_PVP_ITEM_CREATE));
        CharCliSetPlayerFlags(0);
        CharCliAgentSetControlled(0);
    });
}

TEST_F(GameView, TemplatesAreNotLoadedInAGameMap) {
    In([] {
        Map(1, false);
        const FrameId view = Create();
        UiMsgTemplatesOpenLoad load = { ACCOUNT_TEMPLATE_TYPE_SKILL, 7 };
        FrameBroadcast(UI_MSG_TEMPLATES_OPEN_LOAD, &load, nullptr);
        EXPECT_FALSE(DialogGetFrame(view, GmViewGetTemplateDialog(TEMPLATES_DIALOG_LOAD_SKILL)));
    });
}

int32_t MeasuredProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_MEASURE) {
        *static_cast<FrameMsgMeasure *>(msg)->size = MathVec2{ 200, 50 };
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

TEST_F(GameView, TheScoreSummarySitsAboveTheBottom) {
    struct Case {
        uintptr_t param;
        float bottom;
    };
    for (const Case & k : { Case{ 0, 95 }, Case{ GM_VIEW_CREATE_HUD_HIDDEN, 195 } }) {
        In([&] {
            Map(1, false);
            const FrameId view = Create(k.param);
            const FrameId summary = FrameCreate(view, 0, CONTROL_SCORE_SUMMARY, MeasuredProc, nullptr, nullptr);
            FrameSetScreenSize(1280, 1024);
            IFrameLayoutPass();
            float viewSize[2];
            GmViewGetSize(viewSize);
            ASSERT_GT(viewSize[1], 200.0f);
            MathVec2 pos, size, parent;
            uint32_t align = 0;
            FrameGetRects(summary, &pos, &size, &parent, &align);
            EXPECT_FLOAT_EQ(pos.y, k.bottom) << k.param;
            EXPECT_EQ(size.y, 50.0f);
            EXPECT_FLOAT_EQ(pos.x + size.x / 2, viewSize[0] / 2) << k.param;
            UiGameSetState(UI_GAME_STATE_LOADING);
            GmViewGetSize(viewSize);
            EXPECT_EQ(viewSize[0], 0.0f);
        });
    }
}

// The first summary record makes child 100 on layer 3; a later one changes
// that child's texts in place; a record-less message makes nothing.
TEST_F(GameView, TheScoreSummaryIsMadeOnceAndUpdatedInPlace) {
    In([] {
        Map(1, false);
        const FrameId view = Create();
        FrameBroadcast(UI_MSG_SCORE_SUMMARY, nullptr, nullptr);
        EXPECT_FALSE(FrameGetChild(view, CONTROL_SCORE_SUMMARY));
        const std::wstring a = TextEncode(1000), b = TextEncode(1001), c = TextEncode(1002);
        UiMsgScoreSummary first = { 1, a.c_str(), 2, b.c_str(), 0 };
        FrameBroadcast(UI_MSG_SCORE_SUMMARY, &first, nullptr);
        const FrameId summary = FrameGetChild(view, CONTROL_SCORE_SUMMARY);
        ASSERT_TRUE(summary);
        EXPECT_TRUE(FrameHasClass(summary, ScoreSummaryProc));
        EXPECT_EQ(IFrameLookup(summary)->relation.m_layer, 3);
        UiMsgScoreSummary second = { 1, c.c_str(), 2, b.c_str(), 0 };
        FrameBroadcast(UI_MSG_SCORE_SUMMARY, &second, nullptr);
        EXPECT_EQ(FrameGetChild(view, CONTROL_SCORE_SUMMARY), summary);
        TArray<wchar_t> coded;
        CtlTextGetCodedText(FrameGetChild(summary, SCORE_SUMMARY_CHILD_FIRST), &coded);
        EXPECT_EQ(std::wstring(coded.Ptr()), c);
    });
}

// UI_MSG_AUTOTOURN_SHOW opens "AutoTourn" and hands it the tournament key
// (one the mission client lacks: the list page); without a key nothing
// opens.
TEST_F(GameView, TheTournamentWindowOpensOnItsShowMessage) {
    In([] {
        Map(0, false);
        const FrameId view = Create();
        FrameBroadcast(UI_MSG_AUTOTOURN_SHOW, nullptr, nullptr);
        EXPECT_FALSE(DialogGetFrame(view, DLG_AUTO_TOURN));
        const uint32_t key = 42;
        FrameBroadcast(UI_MSG_AUTOTOURN_SHOW, const_cast<uint32_t *>(&key), nullptr);
        const FrameId window = DialogGetFrame(view, DLG_AUTO_TOURN);
        ASSERT_TRUE(window);
        EXPECT_TRUE(FrameHasClass(window, AutoTournProc));
        EXPECT_EQ(AutoTournGetMode(window), ATN_MODE_LIST);
        FrameBroadcast(UI_MSG_AUTOTOURN_SHOW, const_cast<uint32_t *>(&key), nullptr);
        EXPECT_EQ(DialogGetFrame(view, DLG_AUTO_TOURN), window);
    });
}

TEST_F(GameView, TheWorldMapHidesTheHudWhileFullyOpen) {
    In([] {
        Map(1, false);
        const FrameId view = Create();
        GmViewToggleWorldMap(view);
        const FrameId map = FrameGetChild(view, CONTROL_WORLD_MAP);
        ASSERT_NE(map, 0u);
        EXPECT_EQ(FrameGetUserData(map), 0u);
        IFrameTimersUpdate(0.2f);
        EXPECT_FALSE(GmViewIsWorldMapFull());
        IFrameTimersUpdate(0.2f);
        EXPECT_TRUE(GmViewIsWorldMapFull());
        EXPECT_FALSE(FrameIsShown(FrameGetChild(view, 12)));
        EXPECT_TRUE(FrameIsShown(map));
        GmViewToggleWorldMap(view);
        EXPECT_FALSE(GmViewIsWorldMapFull());
        EXPECT_EQ(FrameGetUserData(map), 1u);
        EXPECT_TRUE(FrameIsShown(FrameGetChild(view, 12)));
        // Fading out, it comes back on the next toggle.
        GmViewToggleWorldMap(view);
        EXPECT_EQ(FrameGetUserData(map), 0u);
    });
}

// Without a loaded map the pre-draw still asks the agent view for its
// models, and the 3D render clears the screen and draws the (empty) scene
// through the post-processing chain unless a cinematic or the open world
// map covers it.
TEST_F(GameView, ThePreDrawGathersAndTheRenderDrawsTheScene) {
    struct Case {
        const char * name;
        uintptr_t param;
        bool worldMapOpen;
        size_t clears;
    };
    const Case cases[] = {
        { "plain", 0, false, 1 },
        { "cinematic", GM_VIEW_CREATE_HUD_HIDDEN, false, 0 },
        { "world map open", 0, true, 0 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        In([&] {
            Map(1, false);
            const FrameId view = Create(c.param);
            ASSERT_NE(view, 0u);
            if (c.worldMapOpen) {
                GmViewToggleWorldMap(view);
                IFrameTimersUpdate(0.4f);
                ASSERT_TRUE(GmViewIsWorldMapFull());
            }
            GmTestDrawCalls().clear();
            FrameMsgPreDraw preDraw = { 0.25f };
            CMsg::Broadcast(FRAME_MSG_PRE_DRAW, &preDraw, nullptr);
            EXPECT_EQ(GmTestDrawCalls(), std::vector<float>{ 0.25f });
            frgr::ClearCalls();
            FrameMsgRender render = {};
            CMsg::Lookup(view)->msg.Send(FRAME_MSG_RENDER, &render, nullptr);
            const std::vector<GrRecordedCmd> clears = frgr::Of(DDI_CMD_CLEAR);
            EXPECT_EQ(clears.size(), c.clears);
            // No water in view: the colour is cleared as well, to black, so
            // that no pixel of an earlier frame (a closed window) stays
            // where the map draws nothing.
            if (!clears.empty()) {
                EXPECT_EQ(clears[0].payload.at(0), GR_CLEAR_COLOR | GR_CLEAR_DEPTH);
                EXPECT_EQ(clears[0].payload.at(1), 0xFF000000u);
            }
            UiGameSetState(UI_GAME_STATE_LOADING);
        });
    }
}

// The agent view hands the pre-draw a reference of each model it draws:
// the view lets each go at the next pre-draw and when it goes, so frames
// hold no more handles than the first.
TEST_F(GameView, ThePreDrawLetsTheAgentModelsOfTheLastFrameGo) {
    In([&] {
        Map(1, false);
        const float at[3] = { 100, 100, 0 };
        GmTestAgentSet(7, at, 100);
        GmTestAgentSet(8, at, 80);
        GmTestAgentSetBoxes(true);
        const FrameId view = Create();
        ASSERT_NE(view, 0u);
        FrameMsgPreDraw preDraw = { 0.1f };
        CMsg::Broadcast(FRAME_MSG_PRE_DRAW, &preDraw, nullptr);
        const unsigned held = HandleGetAllocCount();
        for (int i = 0; i < 20; ++i)
            CMsg::Broadcast(FRAME_MSG_PRE_DRAW, &preDraw, nullptr);
        EXPECT_EQ(HandleGetAllocCount(), held);
        FrameDestroy(view);
        GmTestAgentSetBoxes(false);
        UiGameSetState(UI_GAME_STATE_LOADING);
    });
}

// The scene is drawn through the camera of the frame's step even when the
// layout pass in between left other transforms (the interface's own).
TEST_F(GameView, TheSceneDrawsThroughTheCameraAfterTheLayout) {
    In([&] {
        Map(1, false);
        const float at[3] = { 100, 100, 0 };
        GmTestAgentSet(7, at, 100);
        GmTestSetFocusAgent(7);
        const FrameId view = Create();
        ASSERT_NE(view, 0u);
        for (int i = 0; i < 10; ++i) {
            FrameMsgFrame frame = { 0.1f, 0.1f, nullptr };
            CMsg::Broadcast(FRAME_MSG_FRAME, &frame, nullptr);
        }
        // What a layout of the interface leaves behind.
        GrTransformIdentity(GR_TRANSFORM_VIEW);
        GrTransformTranslate(GR_TRANSFORM_VIEW, { 300, 200, 1 });
        GrTransformIdentity(GR_TRANSFORM_PROJECTION);
        GmTestDrawCentres().clear();
        FrameMsgPreDraw preDraw = { 0.1f };
        CMsg::Broadcast(FRAME_MSG_PRE_DRAW, &preDraw, nullptr);
        ASSERT_EQ(GmTestDrawCentres().size(), 1u);
        EXPECT_NEAR(GmTestDrawCentres()[0].x, 0, 1e-3);
        EXPECT_NEAR(GmTestDrawCentres()[0].y, 0, 1e-3);
        UiGameSetState(UI_GAME_STATE_LOADING);
        GmTestAgentClear();
    });
}

// The frame system's draw reaches the view's 3D render: the view is a view
// frame (custom draw, normalized pointer), so its draw clears through the
// post-processing chain once more than under a cinematic.
TEST_F(GameView, TheFrameDrawReachesTheViewsRender) {
    size_t clears[2] = {};
    for (unsigned cinematic = 0; cinematic < 2; ++cinematic) {
        In([&] {
            Map(1, false);
            ASSERT_NE(Create(cinematic ? GM_VIEW_CREATE_HUD_HIDDEN : 0), 0u);
            IFrameLayoutPass();
            frgr::ClearCalls();
            IFrameCacheDraw(0.02f);
            clears[cinematic] = frgr::Of(DDI_CMD_CLEAR).size();
            UiGameSetState(UI_GAME_STATE_LOADING);
        });
    }
    EXPECT_EQ(clears[0], clears[1] + 1);
}

// The agent view runs while the view shows a loaded map: started with the
// view, stopped with it; without a map it does not start and the tick
// leaves it alone.
TEST_F(GameView, TheAgentViewRunsWhileTheViewShowsAMap) {
    In([&] {
        for (bool loaded : { false, true }) {
            SCOPED_TRACE(loaded);
            const GmTestAvRun before = GmTestAvRuns();
            GmTestAvRuns().updates.clear();
            std::optional<GmFlatMap> map;
            if (loaded)
                map.emplace();
            Map(1, false);
            ASSERT_NE(Create(), 0u);
            EXPECT_EQ(GmTestAvRuns().starts, before.starts + (loaded ? 1 : 0));
            FrameMsgTick tick = { 0.25f, 0.5f };
            CMsg::Broadcast(FRAME_MSG_TICK, &tick, nullptr);
            EXPECT_EQ(GmTestAvRuns().updates, loaded ? std::vector<float>{ 0.25f } : std::vector<float>{});
            UiGameSetState(UI_GAME_STATE_LOADING);
            EXPECT_EQ(GmTestAvRuns().stops, before.stops + (loaded ? 1 : 0));
        }
    });
}

// A tick advances the mission client's progress bars by the raw seconds.
TEST_F(GameView, ATickAdvancesTheMissionClient) {
    In([&] {
        Map(1, false);
        ASSERT_NE(Create(), 0u);
        McMsgProgressAdd add = {};
        add.id = 3;
        const float rate = 0.5f, fill = 0.0f;
        std::memcpy(&add.rate, &rate, 4);
        std::memcpy(&add.fill, &fill, 4);
        (void)MissionCliOnProgressAdd(nullptr, nullptr, &add, sizeof(add));
        FrameMsgTick tick = { 0.25f, 0.5f };
        CMsg::Broadcast(FRAME_MSG_TICK, &tick, nullptr);
        MissionProgress bar;
        ASSERT_TRUE(MissionCliGetProgress(3, &bar));
        EXPECT_FLOAT_EQ(bar.fill, 0.25f);
        MissionProgressReset(MissionCliContext());
        UiGameSetState(UI_GAME_STATE_LOADING);
    });
}

TEST(GmCinematic, BarHeights) {
    struct Case {
        float width, height, bar;
    };
    const Case cases[] = {
        { 1600, 1200, (1200 - 1600 / 1.85f) / 2 },
        { 1280, 1024, (1024 - 1280 / 1.85f) / 2 },
        { 3000, 1000, 1000 / 8.0f / 2 }, // wider than 1.85 : 1: the least bar
        { 1000, 2000, 2000 / 2.0f / 2 }, // tall: at most a quarter each
    };
    for (const Case & k : cases)
        EXPECT_FLOAT_EQ(GmCinematicGetBarHeight(k.width, k.height), k.bar) << k.width << " x " << k.height;
}

TEST_F(GameView, CinematicStartsAndEnds) {
    In([] {
        Map(1, false);
        const FrameId view = Create();
        const FrameId layer = FrameGetChild(view, CONTROL_CINEMATIC);
        ASSERT_NE(layer, 0u);
        FrameSetScreenSize(1280, 1024);
        // An end heard by a view made mid-cinematic changes nothing.
        FrameBroadcast(UI_MSG_CINE_ENDED, nullptr, nullptr);
        uint32_t counts[2] = { 1, 4 };
        FrameBroadcast(UI_MSG_CINE_SKIP_COUNT, counts, nullptr);
        EXPECT_FALSE(FrameGetChild(layer, 0));

        FrameBroadcast(UI_MSG_CINE_STARTED, nullptr, nullptr);
        const FrameId skip = FrameGetChild(layer, 0);
        ASSERT_NE(skip, 0u);
        EXPECT_TRUE(FrameGetChild(layer, 1) && FrameGetChild(layer, 2));
        EXPECT_TRUE(FrameGetChild(layer, 3)); // black at once for a new one
        EXPECT_TRUE(FrameGetChild(layer, 4)); // the title
        EXPECT_FALSE(FrameIsShown(FrameGetChild(layer, 5)));
        FrameBroadcast(UI_MSG_CINE_SKIP_COUNT, counts, nullptr);
        EXPECT_TRUE(FrameIsShown(FrameGetChild(layer, 5)));
        // A second start replaces the skip children.
        FrameBroadcast(UI_MSG_CINE_STARTED, reinterpret_cast<void *>(1), nullptr);
        EXPECT_FALSE(FrameIsValid(skip));
        EXPECT_TRUE(FrameGetChild(layer, 0));
        IFrameLayoutPass();
        MathVec2 pos, size, parent;
        uint32_t align = 0;
        FrameGetRects(FrameGetChild(layer, 2), &pos, &size, &parent, &align);
        const float bar = GmCinematicGetBarHeight(parent.x, parent.y);
        EXPECT_FLOAT_EQ(size.y, bar);
        EXPECT_FLOAT_EQ(pos.y, parent.y - bar);
        MathRect margins;
        GmCinematicGetBarMargins(&margins);
        EXPECT_FLOAT_EQ(margins.y0, bar);

        FrameBroadcast(UI_MSG_CINE_ENDED, nullptr, nullptr);
        for (int32_t child : { 0, 1, 2, 5 })
            EXPECT_FALSE(FrameGetChild(layer, child)) << child;
        // The title of a resumed cinematic stays; the fade goes out.
        EXPECT_TRUE(FrameGetChild(layer, 4));
        uint32_t on = 1;
        FrameBroadcast(UI_MSG_CINEMATIC_BARS, &on, nullptr);
        EXPECT_TRUE(FrameGetChild(layer, 1));
        on = 0;
        FrameBroadcast(UI_MSG_CINEMATIC_BARS, &on, nullptr);
        EXPECT_FALSE(FrameGetChild(layer, 1));
    });
}

// String 1 of 10 characters and string 2 of 60, in English.
class NotifyTexts : public GameView {
protected:
    CFileTestDir m_dir{ L"zq-gmnotify" };
    std::wstring m_path;

    void SetUp () override {
        GameView::SetUp();
        static unsigned s_files = 0;
        m_path = m_dir.Path((L"notify" + std::to_wstring(++s_files) + L".dat").c_str());
        std::wstring sixty;
        for (int i = 0; i < 6; ++i)
            sixty += L"0123456789";
        EXPECT_TRUE(TestWriteFile(m_path, TextWriterPlain(L"x") + TextWriterPlain(L"0123456789") + TextWriterPlain(sixty)));
        In([&] {
            TextSetDownloadFunc(nullptr, 4);
            const wchar_t * paths[] = { m_path.c_str() };
            TextSetLanguageFiles(LANGUAGE_ENGLISH, 1, paths);
        });
    }
};

TEST_F(NotifyTexts, ShowOneAfterAnother) {
    std::vector<FrameId> items;
    In([&] {
        Map(1, false);
        const FrameId view = Create();
        const FrameId queue = FrameGetChild(view, CONTROL_NOTIFY_TEXT);
        ASSERT_NE(queue, 0u);
        // Module texts may be empty: those are not queued.
        EXPECT_FALSE(GmViewQueueNotifyText(view, L""));
        EXPECT_FALSE(GmViewQueueNotifyText(view, nullptr));
        ASSERT_TRUE(GmViewQueueNotifyText(view, TextEncode(1)));
        ASSERT_TRUE(GmViewQueueNotifyText(view, TextEncode(2)));
        for (FrameId child = FrameGetRelative(queue, FRAME_REL_FIRST_CHILD, 0); child; child = FrameGetRelative(queue, FRAME_REL_NEXT_CHILD, child))
            items.push_back(child);
        ASSERT_EQ(items.size(), 2u);
    });
    Settle();
    In([&] {
        EXPECT_FLOAT_EQ(GmNotifyTextGetDisplayTime(items[0]), 4.0f); // max(1 + 0.75 + 1, 4)
        EXPECT_FLOAT_EQ(GmNotifyTextGetDisplayTime(items[1]), 5.5f); // waiting: not shown yet
        IFrameTimersUpdate(3.9f);
        EXPECT_FLOAT_EQ(GmNotifyTextGetDisplayTime(items[1]), 5.5f);
        IFrameTimersUpdate(0.2f);
        EXPECT_FLOAT_EQ(GmNotifyTextGetDisplayTime(items[1]), 6.5f); // 1 + 4.5 + 1
    });
}

TEST_F(GameView, BlurbsShowForTwentyOneSecondsAndFlagTwoStartsAList) {
    In([] {
        CharCliBlurbClear();
        Map(1, false);
        const FrameId view = Create();
        const FrameId queue = FrameGetChild(view, CONTROL_BLURB);
        ASSERT_NE(queue, 0u);
        const FrameId blurb = FrameGetRelative(queue, FRAME_REL_FIRST_CHILD, 0);
        ASSERT_NE(blurb, 0u);
        const FrameId list = FrameGetChild(blurb, 0);
        auto isShown = [&] {
            uint32_t shown = 0;
            FrameNotifyParent(blurb, UI_FRAME_QUEUE_NOTIFY_IS_SHOWN, 0, &shown);
            return shown != 0;
        };
        auto lines = [&] {
            unsigned count = 0;
            for (FrameId c = FrameGetRelative(list, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(list, FRAME_REL_NEXT_CHILD, c))
                ++count;
            return count;
        };
        // No lines yet: the window waits, finished.
        EXPECT_FALSE(isShown());
        const wchar_t * coded = TextEncode(5);
        UiMsgBlurb first{ coded, 0 };
        FrameBroadcast(UI_MSG_BLURB_ADDED, &first, nullptr);
        EXPECT_TRUE(isShown());
        FrameBroadcast(UI_MSG_BLURB_ADDED, &first, nullptr);
        EXPECT_EQ(lines(), 2u);
        IFrameTimersUpdate(20.9f);
        EXPECT_TRUE(isShown());
        // A line while shown starts the 21 s again.
        FrameBroadcast(UI_MSG_BLURB_ADDED, &first, nullptr);
        IFrameTimersUpdate(20.9f);
        EXPECT_TRUE(isShown());
        IFrameTimersUpdate(0.2f);
        EXPECT_FALSE(isShown());
        // A line with flag 2 replaces the list and shows it again.
        UiMsgBlurb fresh{ coded, CHAR_BLURB_FLAG_NEW_LIST };
        FrameBroadcast(UI_MSG_BLURB_ADDED, &fresh, nullptr);
        EXPECT_EQ(lines(), 1u);
        EXPECT_TRUE(isShown());
        // The window keeps the newest lines only.
        for (unsigned i = 0; i < CHAR_BLURBS_MAX + 5; ++i)
            FrameBroadcast(UI_MSG_BLURB_ADDED, &first, nullptr);
        EXPECT_EQ(lines(), CHAR_BLURBS_MAX);
        // Its lines wrap at 500 units at most.
        MathVec2 size = {};
        FrameMeasure(&size, blurb, { 2000.0f, 1000.0f });
        EXPECT_GT(size.x, 0.0f);
        EXPECT_LE(size.x, 500.0f);
        // A double-click ends the burst; closing vetoes and hides it: the
        // window lives with the view.
        FrameMsgMouse click = { 0, 1, 5, 5, 1, 1, 0 };
        CMsg::Lookup(blurb)->msg.Send(FRAME_MSG_MOUSE_DOWN, &click, nullptr);
        EXPECT_TRUE(FrameIsValid(blurb));
        EXPECT_FALSE(isShown());
        FrameBroadcast(UI_MSG_BLURB_ADDED, &fresh, nullptr);
        EXPECT_TRUE(isShown());
        FrameClose(blurb);
        EXPECT_TRUE(FrameIsValid(blurb));
        EXPECT_FALSE(isShown());
    });
}

TEST(CharBlurbs, TheClientKeepsTheNewestOfTheList) {
    CharCliBlurbClear();
    EXPECT_TRUE(CharCliBlurbAdd(L"a", CHAR_BLURB_FLAG_HEADING));
    EXPECT_TRUE(CharCliBlurbAdd(L"b", CHAR_BLURB_FLAG_NEW_LIST));
    for (unsigned i = 0; i < CHAR_BLURBS_MAX; ++i)
        EXPECT_TRUE(CharCliBlurbAdd(i + 1 == CHAR_BLURBS_MAX ? L"last" : L"c", 0));
    EXPECT_FALSE(CharCliBlurbAdd(std::wstring(CHAR_BLURB_CHARS_MAX + 1, L'x').c_str(), 0));
    EXPECT_FALSE(CharCliBlurbAdd(nullptr, 0));
    unsigned cursor = 0, count = 0;
    CharBlurb line{};
    std::wstring lastText;
    while (CharCliBlurbEnum(&cursor, &line)) {
        ++count;
        lastText = line.codedText;
    }
    EXPECT_EQ(count, CHAR_BLURBS_MAX);
    EXPECT_EQ(lastText, L"last");
    cursor = 0;
    ASSERT_TRUE(CharCliBlurbEnum(&cursor, &line));
    EXPECT_STREQ(line.codedText, L"c"); // "a" went with the new list, "b" as the oldest
    CharCliBlurbClear();
}

TEST_F(GameView, AScreenFlashCoversTheViewAndFades) {
    In([] {
        Map(1, false);
        const FrameId view = Create();
        FrameSetScreenSize(1280, 1024);
        const FrameId first = GmViewScreenFlash(view, 0xffff0000);
        ASSERT_NE(first, 0u);
        EXPECT_EQ(FrameGetChild(view, 9), first);
        // Another flash starts over.
        const FrameId second = GmViewScreenFlash(view, 0xff00ff00);
        EXPECT_FALSE(FrameIsValid(first));
        EXPECT_EQ(FrameGetChild(view, 9), second);
        IFrameLayoutPass();
        IFrameContentUpdate(0.016f);
        EXPECT_LE(FrameGetOpacity(second), 0.5f);
    });
}

} // namespace

namespace {

std::vector<uint32_t> & ShownHintKinds () {
    static std::vector<uint32_t> s_kinds;
    return s_kinds;
}

int32_t HintProbeProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == UI_MSG_HINT_SHOWN && msg) {
        ShownHintKinds().push_back(*static_cast<const uint32_t *>(msg));
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

unsigned ChildCount (FrameId frame) {
    unsigned count = 0;
    for (FrameId c = FrameGetRelative(frame, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(frame, FRAME_REL_NEXT_CHILD, c))
        ++count;
    return count;
}

FrameId FindHint (FrameId queue, uint32_t id) {
    FrameId found = 0;
    FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_FIND, &id, &found);
    return found;
}

} // namespace

// Hints queue once under their id and show one at a time: a hint without
// a duration takes its time from its text (1 + 0.075 a character, shown a
// second longer); a skill hint whose slot is empty shows its text alone,
// a hint with an image file its picture beside it.
TEST_F(NotifyTexts, HintsQueueByIdAndShowOnceTheirTimeIsKnown) {
    FrameId queue = 0, first = 0, second = 0;
    In([&] {
        ShownHintKinds().clear();
        const FrameId probe = FrameCreate(UiGetRootFrame(), 0, 77, HintProbeProc, nullptr, nullptr);
        FrameSubscribe(probe, UI_MSG_HINT_SHOWN);
        Map(1, false);
        const FrameId view = Create();
        queue = FrameGetChild(view, CONTROL_HINT);
        ASSERT_NE(queue, 0u);
        UiMsgHint fromText = { 7, TextEncode(1), 0, 0, 3 };
        FrameBroadcast(UI_MSG_HINT_ADDED, &fromText, nullptr);
        FrameBroadcast(UI_MSG_HINT_ADDED, &fromText, nullptr);
        EXPECT_EQ(ChildCount(queue), 1u);
        UiMsgHint skill = { 8, TextEncode(2), 0, 5000, 6 };
        FrameBroadcast(UI_MSG_HINT_ADDED, &skill, nullptr);
        UiMsgHint picture = { 9, TextEncode(2), 0x7fff01, 4000, 0 };
        FrameBroadcast(UI_MSG_HINT_ADDED, &picture, nullptr);
        // Kind 7 shows the skill of slot 1 of the controlled character's
        // bar, never a picture; slot 0 (kind 6 above) is empty.
        CharCliAgentSetControlled(10);
        const uint32_t slots[8] = { 0, 312 };
        CharCliSkillBarSet(10, 8, slots);
        UiMsgHint skillIcon = { 10, TextEncode(2), 0x7fff01, 4000, 7 };
        FrameBroadcast(UI_MSG_HINT_ADDED, &skillIcon, nullptr);
        EXPECT_EQ(ChildCount(queue), 4u);
        const FrameId fourth = FindHint(queue, 10);
        ASSERT_TRUE(fourth);
        EXPECT_FALSE(FrameGetChild(fourth, 1));
        const FrameId icon = FrameGetChild(fourth, 2);
        ASSERT_TRUE(icon);
        EXPECT_EQ(SkillImageGetSkill(icon), 312u);
        first = FindHint(queue, 7);
        second = FindHint(queue, 8);
        ASSERT_TRUE(first && second);
        const FrameId third = FindHint(queue, 9);
        EXPECT_TRUE(FrameGetChild(second, 0));
        EXPECT_FALSE(FrameGetChild(second, 1));
        EXPECT_FALSE(FrameGetChild(second, 2));
        EXPECT_TRUE(FrameGetChild(third, 0));
        EXPECT_TRUE(FrameGetChild(third, 1));
        EXPECT_FLOAT_EQ(GmHintGetDisplayTime(second), 5.0f);
        // Removed by id while it waits.
        uint32_t id = 9;
        FrameBroadcast(UI_MSG_HINT_REMOVED, &id, nullptr);
        EXPECT_FALSE(FindHint(queue, 9));
        id = 10;
        FrameBroadcast(UI_MSG_HINT_REMOVED, &id, nullptr);
    });
    Settle();
    In([&] {
        EXPECT_FLOAT_EQ(GmHintGetDisplayTime(first), 1.75f);
        EXPECT_EQ(ShownHintKinds(), std::vector<uint32_t>{ 3 });
        IFrameTimersUpdate(2.7f);
        EXPECT_EQ(ShownHintKinds(), std::vector<uint32_t>{ 3 });
        IFrameTimersUpdate(0.1f);
        EXPECT_EQ(ShownHintKinds(), (std::vector<uint32_t>{ 3, 6 }));
    });
}

// A HUD layout without hints takes none, and an observer's view, which has
// no hint queue, drops them (logged).
TEST_F(GameView, HintsTheViewDoesNotTake) {
    for (bool observing : { false, true }) {
        In([&] {
            Map(1, observing);
            const FrameId view = Create();
            if (!observing)
                GmViewSetShown(view, CONTROL_HINT, false, SHOW_TYPE_HUD_PREF);
            UiMsgHint hint = { 7, TextEncode(1), 0, 1000, 0 };
            EXPECT_FALSE(GmViewAddHint(view, hint));
            FrameBroadcast(UI_MSG_HINT_ADDED, &hint, nullptr);
            if (const FrameId queue = FrameGetChild(view, CONTROL_HINT)) {
                EXPECT_EQ(ChildCount(queue), 0u);
            }
            UiGameSetState(UI_GAME_STATE_LOADING);
        });
    }
}

// The fifth target click in an explorable mission brings the targeting
// hint and starts the count again; the count falls by the tick's seconds.
TEST_F(GameView, TargetClicksBringTheTargetingHint) {
    In([&] {
        Map(1, false);
        MissionCliContext()->missionId = 7; // an explorable mission's type
        const FrameId view = Create();
        const FrameId queue = FrameGetChild(view, CONTROL_HINT);
        ASSERT_NE(queue, 0u);
        for (int i = 0; i < 4; ++i)
            GmViewCountTargetClick();
        EXPECT_FLOAT_EQ(GmViewGetHintCount(), 4.0f);
        FrameMsgTick tick = { 1.5f, 1.5f };
        CMsg::Broadcast(FRAME_MSG_TICK, &tick, nullptr);
        EXPECT_FLOAT_EQ(GmViewGetHintCount(), 2.5f);
        GmViewCountTargetClick();
        GmViewCountTargetClick();
        GmViewCountTargetClick();
        EXPECT_FLOAT_EQ(GmViewGetHintCount(), 0.0f);
        EXPECT_TRUE(FindHint(queue, HINT_ID_BIT_CLIENT));
        tick = { 9.0f, 9.0f };
        CMsg::Broadcast(FRAME_MSG_TICK, &tick, nullptr);
        EXPECT_FLOAT_EQ(GmViewGetHintCount(), 0.0f);
        // Other missions count nothing.
        MissionCliContext()->missionId = 12;
        GmViewCountTargetClick();
        EXPECT_FLOAT_EQ(GmViewGetHintCount(), 0.0f);
        UiGameSetState(UI_GAME_STATE_LOADING);
    });
}

// A label's title fades in after its delay and its subtitle a second later;
// it fades out after its display time, and a new label fades out the old.
TEST_F(GameView, TitleLabelsFadeInAndOut) {
    In([&] {
        Map(1, false);
        const FrameId view = Create();
        ASSERT_EQ(GmLabelCount(), 0u); // no map title on this map's kind
        const FrameId label = GmLabelCreate(view, 40, { TextEncode(1), TextEncode(2), true, 0, 0xffffffff });
        ASSERT_NE(label, 0u);
        EXPECT_EQ(GmLabelCount(), 1u);
        const FrameId title = FrameGetChild(label, 0);
        const FrameId subtitle = FrameGetChild(label, 1);
        ASSERT_TRUE(title && subtitle);
        EXPECT_FLOAT_EQ(FrameGetOpacity(title), 0.0f);
        IFrameTimersUpdate(0.01f);
        IFrameContentUpdate(2.0f);
        EXPECT_FLOAT_EQ(FrameGetOpacity(title), 1.0f);
        EXPECT_FLOAT_EQ(FrameGetOpacity(subtitle), 0.0f);
        IFrameTimersUpdate(1.0f);
        IFrameContentUpdate(2.0f);
        EXPECT_FLOAT_EQ(FrameGetOpacity(subtitle), 1.0f);
        // A second label: the first fades out over a second and goes.
        const FrameId next = GmLabelCreate(view, 41, { TextEncode(1), nullptr, true, 10, 0xffffffff });
        EXPECT_EQ(GmLabelCount(), 1u);
        IFrameContentUpdate(1.1f);
        IFrameContentUpdate(0.01f); // a faded frame goes at the next update
        EXPECT_FALSE(FrameIsValid(label));
        // Its own time: 10 s shown, then a 2 s fade.
        IFrameTimersUpdate(0.01f);
        IFrameTimersUpdate(9.0f);
        IFrameContentUpdate(0.1f);
        EXPECT_TRUE(FrameIsValid(next));
        IFrameTimersUpdate(1.1f);
        IFrameContentUpdate(2.1f);
        IFrameContentUpdate(0.01f);
        EXPECT_FALSE(FrameIsValid(next));
        UiGameSetState(UI_GAME_STATE_LOADING);
    });
}

// The map title by display kind and map kind, with the guild hall's and
// a held territory's subtitles.
TEST_F(GameView, MapTitlesByKind) {
    In([&] {
        GuildTerritory held = {};
        std::wcscpy(held.name, L"Owners");
        std::wcscpy(held.tag, L"OWN");
        auto coded = [] (const wchar_t * text) { return std::wstring(text ? text : L""); };
        TArray<wchar_t> buffer;
        const std::wstring guild = coded(TextEncodeFormatTo(&buffer, 510, TEXT_PARAM_LITERAL_FIRST, L"Hall", TEXT_PARAM_LITERAL_FIRST + 1, L"HL", 0));
        const std::wstring owner = coded(TextEncodeFormatTo(&buffer, 510, TEXT_PARAM_LITERAL_FIRST, L"Owners", TEXT_PARAM_LITERAL_FIRST + 1, L"OWN", 0));
        TArray<wchar_t> above;
        const std::wstring territory = coded(TextEncodeFormatTo(&buffer, 33061, TEXT_PARAM_CODED_FIRST, TextEncodeTo(&above, 819), TEXT_PARAM_CODED_FIRST + 1, owner.c_str(), 0));
        struct Case {
            const char * what;
            GmMapTitleFacts facts;
            bool shown;
            std::wstring subtitle;
            uint32_t style;
        };
        const Case cases[] = {
            { "an outpost", { 12, 0, 0, nullptr, nullptr, nullptr }, true, coded(TextEncode(819)), 9 },
            { "kind 0 on a game map", { 12, 1, 0, nullptr, nullptr, nullptr }, false, L"", 9 },
            { "kind 2 on a game map", { 12, 1, 2, nullptr, nullptr, nullptr }, true, coded(TextEncode(23681)), 9 },
            { "kind 18 on a game map", { 12, 1, 18, nullptr, nullptr, nullptr }, true, coded(TextEncode(71287)), 9 },
            { "mission 646", { 646, 0, 0, nullptr, nullptr, nullptr }, false, L"", 9 },
            { "a kind without a subtitle", { 12, 0, 3, nullptr, nullptr, nullptr }, true, L"", 9 },
            { "a guild hall", { 12, 0, 4, L"Hall", L"HL", nullptr }, true, guild, 8 },
            { "a guild hall without a guild", { 12, 0, 4, nullptr, nullptr, nullptr }, true, L"", 9 },
            { "a held territory", { 12, 0, 0, nullptr, nullptr, &held }, true, territory, 8 },
        };
        for (const Case & c : cases) {
            GmMapTitle title;
            EXPECT_EQ(GmLabelMapTitleBy(c.facts, &title), c.shown) << c.what;
            if (!c.shown)
                continue;
            EXPECT_EQ(coded(title.subtitle), c.subtitle) << c.what;
            EXPECT_EQ(title.subtitleStyle, c.style) << c.what;
        }
    });
}

// A guild hall's title waits for the guild data, and a view made for a
// cinematic shows its title when the cinematic ends.
TEST_F(GameView, DeferredMapTitles) {
    In([&] {
        Map(0, false);
        MissionCliContext()->missionId = 4; // a guild hall's type
        FrameId view = Create();
        EXPECT_FALSE(FrameGetChild(view, 0));
        FrameBroadcast(UI_MSG_GUILD_CHANGED, nullptr, nullptr);
        EXPECT_TRUE(FrameGetChild(view, 0));
        UiGameSetState(UI_GAME_STATE_LOADING);
        Map(0, false);
        view = Create(GM_VIEW_CREATE_HUD_HIDDEN);
        EXPECT_FALSE(FrameGetChild(view, 0));
        FrameBroadcast(UI_MSG_CINE_ENDED, nullptr, nullptr);
        EXPECT_TRUE(FrameGetChild(view, 0));
        UiGameSetState(UI_GAME_STATE_LOADING);
    });
}

// A cinematic takes the map's title away and keeps its own.
TEST_F(GameView, ACinematicReplacesTheMapTitle) {
    In([&] {
        Map(0, false);
        const FrameId view = Create();
        const FrameId title = FrameGetChild(view, 0);
        ASSERT_NE(title, 0u);
        FrameBroadcast(UI_MSG_CINE_STARTED, nullptr, nullptr);
        const FrameId layer = FrameGetChild(view, CONTROL_CINEMATIC);
        const FrameId cinematicTitle = FrameGetChild(layer, 4);
        ASSERT_NE(cinematicTitle, 0u);
        IFrameContentUpdate(1.1f);
        IFrameContentUpdate(0.01f);
        EXPECT_FALSE(FrameIsValid(title));
        EXPECT_TRUE(FrameIsValid(cinematicTitle));
        FrameBroadcast(UI_MSG_CINE_ENDED, nullptr, nullptr);
        UiGameSetState(UI_GAME_STATE_LOADING);
    });
}

// A hint's picture sits at the side nearer the screen's edge: at the left
// in the left half of the screen, at the right in the right half.
TEST_F(GameView, AHintsPictureKeepsToTheNearerEdge) {
    In([&] {
        MathVec2 root = {};
        FrameGetRootSize(&root);
        for (bool left : { true, false }) {
            SCOPED_TRACE(left);
            UiMsgHint hint = { 1, TextEncode(1), 0x7fff01, 4000, 0 };
            const FrameId frame = FrameCreate(UiGetRootFrame(), 0, 60, GmHintProc, &hint, nullptr);
            ASSERT_NE(frame, 0u);
            FrameSetRect(frame, { left ? 10.0f : root.x - 310.0f, 100.0f }, { 300.0f, 120.0f });
            IFrameLayoutPass();
            IFrameLayoutPass();
            const FrameId picture = FrameGetChild(frame, 1);
            ASSERT_NE(picture, 0u);
            MathVec2 pos, size, parent;
            uint32_t align = 0;
            FrameGetRects(picture, &pos, &size, &parent, &align);
            EXPECT_FLOAT_EQ(size.x, 96.0f);
            if (left)
                EXPECT_LT(pos.x, parent.x / 2.0f);
            else
                EXPECT_GT(pos.x, parent.x / 2.0f);
            FrameDestroy(frame);
        }
    });
}

// A notify text's line fills the item it is shown in.
TEST_F(GameView, ANotifyTextFillsItsItem) {
    In([&] {
        const FrameId item = FrameCreate(UiGetRootFrame(), 0, 61, GmNotifyTextProc, const_cast<wchar_t *>(TextEncode(1)), nullptr);
        ASSERT_NE(item, 0u);
        FrameSetRect(item, { 10.0f, 100.0f }, { 300.0f, 40.0f });
        IFrameLayoutPass();
        MathVec2 pos, size, parent;
        uint32_t align = 0;
        FrameGetRects(FrameGetChild(item, 0), &pos, &size, &parent, &align);
        EXPECT_FLOAT_EQ(size.x, 300.0f);
        EXPECT_FLOAT_EQ(size.y, 40.0f);
        FrameDestroy(item);
    });
}

TEST_F(GameView, ATradeSessionOpensTheTradeWindow) {
    In([] {
        Map(1, false);
        const FrameId view = Create();
        auto tradeButtonHidden = [] { return (GmViewGetHideByte(CONTROL_BTN_TRADE) & (1u << SHOW_TYPE_CONTROL)) != 0; };
        // The partner asked: the prompt, with the trade button as the
        // selection left it; a second session while it shows is ignored.
        GmViewSetShown(view, CONTROL_BTN_TRADE, true, SHOW_TYPE_CONTROL);
        uint32_t prompt[2] = { 1, 12 };
        FrameBroadcast(UI_MSG_TRADE_OPENED, prompt, nullptr);
        const FrameId trade = DialogGetFrame(view, DLG_TRADE);
        ASSERT_TRUE(trade);
        uint32_t partner = 0, past = 1;
        FrameSendMessage(trade, GM_TRADE_MSG_GET_PARTNER, nullptr, &partner);
        FrameSendMessage(trade, GM_TRADE_MSG_IS_PAST_PROMPT, nullptr, &past);
        EXPECT_EQ(partner, 12u);
        EXPECT_EQ(past, 0u);
        EXPECT_FALSE(DialogGetFrame(view, DLG_INVENTORY));
        EXPECT_FALSE(tradeButtonHidden());
        uint32_t again[2] = { 0, 13 };
        FrameBroadcast(UI_MSG_TRADE_OPENED, again, nullptr);
        EXPECT_EQ(DialogGetFrame(view, DLG_TRADE), trade);
        // Past the prompt: the inventory opens and the button goes.
        FrameSendMessage(trade, GM_TRADE_MSG_VIEW, nullptr, nullptr);
        EXPECT_TRUE(DialogGetFrame(view, DLG_INVENTORY));
        EXPECT_TRUE(tradeButtonHidden());
        FrameDestroy(trade);
        (void)GmViewOpenDialog(view, DLG_INVENTORY, false, nullptr);
        GmViewSetShown(view, CONTROL_BTN_TRADE, true, SHOW_TYPE_CONTROL);
        // This player asked: the offer view beside the inventory.
        FrameBroadcast(UI_MSG_TRADE_OPENED, again, nullptr);
        ASSERT_TRUE(DialogGetFrame(view, DLG_TRADE));
        FrameSendMessage(DialogGetFrame(view, DLG_TRADE), GM_TRADE_MSG_IS_PAST_PROMPT, nullptr, &past);
        EXPECT_EQ(past, 1u);
        EXPECT_TRUE(DialogGetFrame(view, DLG_INVENTORY));
        EXPECT_TRUE(tradeButtonHidden());
        FrameDestroy(DialogGetFrame(view, DLG_TRADE));
    });
}

// The trade's forms place the window they name: the prompt where its own
// form puts it, the offer view where the trade's form puts it (the dialog
// form its opening applies, which centres it, had the last word).
TEST_F(GameView, TheTradeFormsPlaceTheTradeWindow) {
    In([] {
        const FrameId scratch = FrameCreate(UiGetRootFrame(), 0, 0x7ffe, FrameDefProc, nullptr, nullptr);
        const uint32_t trade = CONTROL_DIALOG_FIRST + DLG_TRADE;
        const FrameFormControl centred[] = { { trade, 400, 300, 0, 0, 0, 0, 0 } };
        const FrameFormControl prompt[] = { { trade, 10, 10, 0, 0, FRAME_FORM_L | FRAME_FORM_T, 0, 0 } };
        const FrameFormControl offers[] = { { trade, 20, 30, 0, 0, FRAME_FORM_L | FRAME_FORM_T, 0, 0 } };
        FrameRegisterForm(scratch, L"GmView-Dialog", { 800, 600 }, 1, centred);
        FrameRegisterForm(scratch, L"GmView-Trade-Prompt", { 800, 600 }, 1, prompt);
        FrameRegisterForm(scratch, L"GmView-Trade", { 800, 600 }, 1, offers);
        FrameDestroy(scratch);
        PrefReset();
        Map(1, false);
        const FrameId view = Create();
        auto left = [view] {
            IFrameLayoutPass();
            MathVec2 pos, size, parent;
            FrameGetRects(DialogGetFrame(view, DLG_TRADE), &pos, &size, &parent, nullptr);
            return pos.x;
        };
        uint32_t asked[2] = { 1, 12 };
        FrameBroadcast(UI_MSG_TRADE_OPENED, asked, nullptr);
        ASSERT_TRUE(DialogGetFrame(view, DLG_TRADE));
        EXPECT_FLOAT_EQ(left(), 10.0f);
        FrameSendMessage(DialogGetFrame(view, DLG_TRADE), GM_TRADE_MSG_VIEW, nullptr, nullptr);
        EXPECT_FLOAT_EQ(left(), 20.0f);
        FrameDestroy(DialogGetFrame(view, DLG_TRADE));
        (void)GmViewOpenDialog(view, DLG_INVENTORY, false, nullptr);
        // This player asked: the offer view at once.
        uint32_t asking[2] = { 0, 13 };
        FrameBroadcast(UI_MSG_TRADE_OPENED, asking, nullptr);
        ASSERT_TRUE(DialogGetFrame(view, DLG_TRADE));
        EXPECT_FLOAT_EQ(left(), 20.0f);
        FrameDestroy(DialogGetFrame(view, DLG_TRADE));
        UiGameSetState(UI_GAME_STATE_LOADING);
        IFrameFormsResetForTest();
    });
}

TEST_F(GameView, ADyeRequestOpensTheDyeWindow) {
    In([] {
        Map(1, false);
        const FrameId view = Create();
        uint32_t request[2] = { 5, 6 };
        FrameBroadcast(UI_MSG_DYE_ITEM_REQUEST, request, nullptr);
        const FrameId dye = DialogGetFrame(view, DLG_DYE);
        ASSERT_TRUE(dye);
        EXPECT_TRUE(FrameHasClass(dye, GmDyeProc));
        FrameDestroy(dye);
    });
}

// The server's open message makes the "Book" window, child 10; the same
// book again closes it.
TEST_F(GameView, ABookItemOpensTheBookWindow) {
    In([] {
        Map(0, false);
        const FrameId view = Create();
        ASSERT_TRUE(ItemCliSetData(130, { 9000, 43, 0, 0, 0, 0 }));
        ASSERT_TRUE(ItemCliSetBook(130, 20, 0));
        UiMsgBookOpen open = { 130, 0 };
        FrameBroadcast(UI_MSG_BOOK_OPEN, &open, nullptr);
        const FrameId book = FrameGetChild(view, CONTROL_BOOK);
        ASSERT_TRUE(book);
        EXPECT_TRUE(FrameHasClass(book, BkMainProc));
        EXPECT_TRUE(FrameHasClass(FrameGetChild(book, BOOK_CHILD_CONTROL), BkBookProc));
        FrameBroadcast(UI_MSG_BOOK_OPEN, &open, nullptr);
    });
    Pass(20);
    In([] {
        EXPECT_FALSE(FrameGetChild(FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_GAME_VIEW), CONTROL_BOOK));
        ItemCliRemoveAllBooks();
        ItemCliRemoveData(130);
        UiGameSetState(UI_GAME_STATE_LOADING);
    });
}

// The server's stylist message opens the hair style window.
TEST_F(GameView, TheServersStylistOpensTheHairStyleWindow) {
    In([] {
        Map(0, false);
        const FrameId view = Create();
        const uint32_t record[] = { CHAR_MSG_STYLIST_OPEN, 4000 };
        CharCliOnStylistOpen(nullptr, nullptr, record, sizeof(record));
        const FrameId stylist = DialogGetFrame(view, DLG_HAIR_STYLE);
        ASSERT_TRUE(stylist);
        EXPECT_TRUE(FrameHasClass(stylist, GmHairStyleProc));
        FrameDestroy(stylist);
    });
}
// The server's storage message opens the account storage with the panes
// it names.
TEST_F(GameView, TheServersStorageMessageOpensTheStorage) {
    In([] {
        Map(1, false);
        const FrameId view = Create();
        const uint32_t record[] = { CHAR_MSG_STORAGE_OPEN, 0, CHAR_STORAGE_MATERIAL_PANE };
        CharCliOnStorageOpen(nullptr, nullptr, record, sizeof(record));
        const FrameId storage = DialogGetFrame(view, DLG_INV_ACCOUNT);
        ASSERT_TRUE(storage);
        EXPECT_TRUE(FrameHasClass(storage, InvAccountProc));
        EXPECT_TRUE(CtlPageGetItemFrame(FrameGetChild(storage, INV_ACCOUNT_CHILD_PAGES), INV_ACCOUNT_PAGE_MATERIALS));
        FrameDestroy(storage);
    });
}
TEST_F(GameView, TheServerOpeningTheStorageMakesTheWindowAgain) {
    In([] {
        Map(1, false);
        const FrameId view = Create();
        UiMsgStorageOpen open = { 0, 0, 0 };
        FrameBroadcast(UI_MSG_STORAGE_OPEN, &open, nullptr);
        const FrameId first = DialogGetFrame(view, DLG_INV_ACCOUNT);
        ASSERT_TRUE(first);
        EXPECT_TRUE(FrameHasClass(first, InvAccountProc));
        EXPECT_FALSE(CtlPageGetItemFrame(FrameGetChild(first, INV_ACCOUNT_CHILD_PAGES), INV_ACCOUNT_PAGE_MATERIALS));
        // A second opening replaces it, here with the material pane.
        open.materialPane = 1;
        FrameBroadcast(UI_MSG_STORAGE_OPEN, &open, nullptr);
        const FrameId second = DialogGetFrame(view, DLG_INV_ACCOUNT);
        ASSERT_TRUE(second);
        EXPECT_NE(second, first);
        EXPECT_TRUE(CtlPageGetItemFrame(FrameGetChild(second, INV_ACCOUNT_CHILD_PAGES), INV_ACCOUNT_PAGE_MATERIALS));
        FrameDestroy(second);
    });
}

// The view's unlock queue takes the unlock messages in turn; a mission
// unlock being cleared makes no blurb.
TEST_F(GameView, UnlockMessagesQueueBlurbs) {
    In([] {
        Map(1, false);
        const FrameId view = Create();
        const FrameId queue = FrameGetChild(view, GM_UNLOCK_BLURB_VIEW_CHILD);
        ASSERT_TRUE(queue);
        const uint32_t none[2] = { 5, 0 }, mission[2] = { 5, 1 }, skill[2] = { 12, 1 };
        FrameBroadcast(UI_MSG_CHAR_UNLOCK_SET, const_cast<uint32_t *>(none), nullptr);
        EXPECT_FALSE(FrameGetRelative(queue, FRAME_REL_FIRST_CHILD, 0));
        FrameBroadcast(UI_MSG_CHAR_UNLOCK_SET, const_cast<uint32_t *>(mission), nullptr);
        FrameBroadcast(UI_MSG_ACCOUNT_UNLOCK_ADDED, const_cast<uint32_t *>(skill), nullptr);
        const FrameId first = FrameGetRelative(queue, FRAME_REL_FIRST_CHILD, 0);
        ASSERT_TRUE(first);
        const FrameId second = FrameGetRelative(queue, FRAME_REL_NEXT_CHILD, first);
        ASSERT_TRUE(second);
        EXPECT_TRUE(FrameHasClass(first, GmUnlockBlurbProc));
        EXPECT_TRUE(FrameHasClass(second, GmUnlockBlurbProc));
        EXPECT_TRUE(FrameIsShown(first));
        EXPECT_FALSE(FrameIsShown(second));
        UiGameSetState(UI_GAME_STATE_LOADING);
    });
}

namespace {

// The chat texts posted (UI_MSG_CHAT_TEXT) and the chat messages
// broadcast (UI_MSG_CHAT_MESSAGE), each as {channel, coded text}.
std::vector<std::pair<uint32_t, std::wstring>> & ChatLines () {
    static std::vector<std::pair<uint32_t, std::wstring>> s_lines;
    return s_lines;
}
std::vector<std::pair<uint32_t, std::wstring>> & SpokenChat () {
    static std::vector<std::pair<uint32_t, std::wstring>> s_lines;
    return s_lines;
}
// The flags of the chat messages, in the same order.
std::vector<uint32_t> & SpokenChatFlags () {
    static std::vector<uint32_t> s_flags;
    return s_flags;
}

int32_t ChatCatchProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CREATE) {
        FrameSubscribe(hdr.frameId, UI_MSG_CHAT_TEXT);
        FrameSubscribe(hdr.frameId, UI_MSG_CHAT_MESSAGE);
    }
    if (hdr.msgId == UI_MSG_CHAT_TEXT && msg) {
        const UiMsgChatText * chat = static_cast<const UiMsgChatText *>(msg);
        ChatLines().push_back({ chat->channel, chat->text ? chat->text : L"" });
    }
    if (hdr.msgId == UI_MSG_CHAT_MESSAGE && msg) {
        const UiMsgChatMessage * chat = static_cast<const UiMsgChatMessage *>(msg);
        SpokenChat().push_back({ chat->channel, chat->text ? chat->text : L"" });
        SpokenChatFlags().push_back(chat->flags);
    }
    return FrameDefProc(hdr, msg, result);
}

} // namespace

// At a map's start every hero in the party with more than 9 unspent
// attribute points, more than half of its points, is reminded of them; in
// game maps a hero without skills is warned; the rule maps' hero has a
// note of its own. A hero joining later is reminded too.
TEST_F(GameView, HeroRemindersAtTheMapsStart) {
    In([] {
        // The hero's inventory: not named by the server, named and empty,
        // or holding a weapon in slot 0.
        enum Weapon {
            UNKNOWN,
            NONE,
            HELD
        };
        struct Case {
            const char * what;
            unsigned mapKind;
            uint32_t unspent, total;
            bool skill;
            Weapon weapon;
            bool reminded, warned, unarmed;
        };
        const Case cases[] = {
            { "ten of nineteen", 0, 10, 19, true, HELD, true, false, false },
            { "ten of twenty", 0, 10, 20, true, HELD, false, false, false },
            { "nine of nine", 0, 9, 9, true, HELD, false, false, false },
            { "nothing in an outpost", 0, 0, 0, false, NONE, false, false, false },
            { "no skills in a game map", 1, 0, 0, false, HELD, false, true, false },
            { "no weapon in a game map", 1, 0, 0, true, NONE, false, false, true },
            { "an inventory not named yet", 1, 0, 0, true, UNKNOWN, false, false, false },
            { "all three in a game map", 1, 30, 30, false, NONE, true, true, true },
        };
        constexpr unsigned INVENTORY = 7;
        const FrameId catcher = FrameCreate(UiGetRootFrame(), 0, 399, ChatCatchProc, nullptr, nullptr);
        for (const Case & c : cases) {
            SCOPED_TRACE(c.what);
            CharHeroData hero = { 5, 40, 10, 1, 2, 1, L"Aide", 0 };
            ASSERT_TRUE(CharCliHeroDataSet(hero));
            ASSERT_TRUE(CharCliAttribSetPoints(40, c.unspent, c.total));
            const uint32_t slots[8] = { c.skill ? 312u : 0u };
            ASSERT_TRUE(CharCliSkillBarSet(40, 8, slots));
            ASSERT_TRUE(CharCliHeroSetInventory(5, c.weapon == UNKNOWN ? 0 : INVENTORY));
            ItemCliClearEquippedItems();
            ASSERT_TRUE(ItemCliSetEquippedItem(INVENTORY, 1, 44, 0)); // the off hand counts for nothing
            if (c.weapon == HELD) {
                ASSERT_TRUE(ItemCliSetEquippedItem(INVENTORY, 0, 43, 0));
            }
            Map(c.mapKind, false);
            ChatLines().clear();
            (void)Create();
            const std::wstring name = TextEncodeFormat(UI_TEXT_LITERAL, TEXT_PARAM_LITERAL_FIRST, L"Aide", 0);
            // Each line names the key the default key map binds to its
            // window's command.
            const auto keyOf = [] (uint32_t command) -> const wchar_t * {
                const uint32_t * table = ConstKeyGetTable();
                for (uint32_t key = 0; key < KEYS; ++key)
                    if (table[key] == command)
                        return ConstKeyGetName(key);
                return L"";
            };
            const std::wstring points = TextEncodeFormat(56362, TEXT_PARAM_NUMBER_FIRST, c.unspent, TEXT_PARAM_LITERAL_FIRST, keyOf(143), 0);
            const std::wstring reminder = TextEncodeFormat(1643, TEXT_PARAM_CODED_FIRST, name.c_str(), TEXT_PARAM_CODED_FIRST + 1, points.c_str(), 0);
            const std::wstring warning = TextEncodeFormat(56560, TEXT_PARAM_LITERAL_FIRST, keyOf(143), 0);
            const std::wstring unarmed = TextEncodeFormat(56561, TEXT_PARAM_LITERAL_FIRST, keyOf(139), 0);
            std::vector<std::pair<uint32_t, std::wstring>> expected;
            if (c.reminded)
                expected.push_back({ 11, reminder });
            if (c.warned)
                expected.push_back({ 11, warning });
            if (c.unarmed)
                expected.push_back({ 11, unarmed });
            EXPECT_EQ(ChatLines(), expected);
            UiGameSetState(UI_GAME_STATE_LOADING);
        }
        ItemCliClearEquippedItems();
        ASSERT_TRUE(CharCliHeroSetInventory(5, 0));
        // A hero joining while the view is up; the rule maps' hero.
        Map(1, false);
        MissionCliContext()->missionId = 12;
        (void)Create();
        ChatLines().clear();
        CharHeroData joining = { 6, 41, 10, 1, 2, 1, L"Other", 0 };
        ASSERT_TRUE(CharCliAttribSetPoints(41, 12, 12));
        FrameBroadcast(UI_MSG_HERO_ACTIVATED, &joining, nullptr);
        EXPECT_EQ(ChatLines().size(), 1u);
        UiGameSetState(UI_GAME_STATE_LOADING);
        unsigned ruleMap = 0, other = 0;
        for (unsigned m = 1; m < MISSIONS && (!ruleMap || !other); ++m)
            (ConstMissionGetClientData(m).missionFlags & MISSION_FLAG_RULE_MAP ? ruleMap : other) = m;
        ASSERT_TRUE(ruleMap && other);
        for (auto [mission, hero, lines] : { std::tuple{ ruleMap, 16u, 1u }, std::tuple{ ruleMap, 15u, 0u }, std::tuple{ other, 16u, 0u } }) {
            MissionCliContext()->missionId = mission;
            ChatLines().clear();
            GmViewNoteRuleMapHero(hero);
            ASSERT_EQ(ChatLines().size(), lines) << mission << " " << hero;
            if (lines) {
                EXPECT_EQ(ChatLines()[0], (std::pair<uint32_t, std::wstring>{ 10, TextEncodeFormat(82876, TEXT_PARAM_CODED_FIRST, TextEncode(82779), 0) }));
            }
        }
        FrameDestroy(catcher);
        CharCliHeroDataRemoveAll();
    });
}

namespace {

std::vector<FrameId> QueueItems (FrameId queue) {
    std::vector<FrameId> items;
    for (FrameId child = FrameGetRelative(queue, FRAME_REL_FIRST_CHILD, 0); child; child = FrameGetRelative(queue, FRAME_REL_NEXT_CHILD, child))
        items.push_back(child);
    return items;
}

} // namespace

// A spoken line without a duration takes its time from its text; it
// shows a second longer than its reading time, or 4 s while another line
// waits behind it, and goes to the chat when it shows.
TEST_F(NotifyTexts, SpokenLinesTimedByTheirTextGiveWayToTheNext) {
    std::vector<FrameId> items;
    const std::wstring sixty = TextEncode(2), ten = TextEncode(1);
    In([&] {
        Map(1, false);
        const FrameId view = Create();
        FrameCreate(UiGetRootFrame(), 0, 397, ChatCatchProc, nullptr, nullptr);
        SpokenChat().clear();
        SpokenChatFlags().clear();
        const UiMsgAgentDialogue first = { 20, ten.c_str(), sixty.c_str(), 0, 1 };
        const UiMsgAgentDialogue second = { 21, ten.c_str(), ten.c_str(), 0, 1 };
        FrameBroadcast(UI_MSG_AGENT_DIALOGUE, const_cast<UiMsgAgentDialogue *>(&first), nullptr);
        FrameBroadcast(UI_MSG_AGENT_DIALOGUE, const_cast<UiMsgAgentDialogue *>(&second), nullptr);
        items = QueueItems(FrameGetChild(view, GM_VIEW_CHILD_DIALOGUE_1));
        ASSERT_EQ(items.size(), 2u);
    });
    Settle();
    In([&] {
        EXPECT_FLOAT_EQ(GmAgentDialogueGetDisplayTime(items[0]), 4.0f); // 5.5 s, another waits
        EXPECT_FLOAT_EQ(GmAgentDialogueGetDisplayTime(items[1]), 1.75f); // not shown yet
        EXPECT_EQ(SpokenChat(), (std::vector<std::pair<uint32_t, std::wstring>>{ { 11, sixty } }));
        // The bubble shows the line: the view makes no second one.
        EXPECT_EQ(SpokenChatFlags(), std::vector<uint32_t>{ UI_CHAT_MESSAGE_FLAG_SHOWN });
        IFrameTimersUpdate(4.1f);
        EXPECT_FLOAT_EQ(GmAgentDialogueGetDisplayTime(items[1]), 2.75f); // alone: 1.75 + 1
        EXPECT_EQ(SpokenChat().size(), 2u);
        UiGameSetState(UI_GAME_STATE_LOADING);
    });
}

// A long line that is shown hurries when another is queued behind it; a
// HUD layout without the queue reads the line in the chat, as does an
// observer's view, which has no dialogue queues.
TEST_F(GameView, SpokenLinesHurryOrGoToTheChat) {
    In([] {
        Map(1, false);
        FrameId view = Create();
        FrameCreate(UiGetRootFrame(), 0, 397, ChatCatchProc, nullptr, nullptr);
        const std::wstring text = TextEncode(1);
        const UiMsgAgentDialogue timed = { 20, text.c_str(), text.c_str(), 10000, 0 };
        ASSERT_TRUE(GmViewQueueAgentDialogue(view, timed));
        const FrameId queue = FrameGetChild(view, GM_VIEW_CHILD_DIALOGUE_2);
        std::vector<FrameId> items = QueueItems(queue);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_TRUE(FrameTestStyles(items[0], GM_AGENT_DIALOGUE_STYLE_RIGHT));
        EXPECT_FLOAT_EQ(GmAgentDialogueGetDisplayTime(items[0]), 11.0f);
        ASSERT_TRUE(GmViewQueueAgentDialogue(view, timed));
        EXPECT_NEAR(GmAgentDialogueGetDisplayTime(items[0]), 4.0f, 0.1f);
        UiGameSetState(UI_GAME_STATE_LOADING);

        Map(1, false);
        PrefSetWindowVisible(1, false);
        view = Create();
        SpokenChat().clear();
        EXPECT_FALSE(GmViewQueueAgentDialogue(view, timed));
        EXPECT_TRUE(QueueItems(FrameGetChild(view, GM_VIEW_CHILD_DIALOGUE_2)).empty());
        EXPECT_EQ(SpokenChat(), (std::vector<std::pair<uint32_t, std::wstring>>{ { 11, text } }));
        UiGameSetState(UI_GAME_STATE_LOADING);

        Map(1, true);
        view = Create();
        SpokenChat().clear();
        EXPECT_FALSE(GmViewQueueAgentDialogue(view, timed));
        EXPECT_EQ(SpokenChat(), (std::vector<std::pair<uint32_t, std::wstring>>{ { 11, text } }));
        // A line that is not whole coded text is refused, in the queue and
        // in the chat.
        SpokenChat().clear();
        const wchar_t bad[] = { 0x0001, 0 };
        const UiMsgAgentDialogue broken = { 20, text.c_str(), bad, 0, 0 };
        const UiMsgAgentDialogue empty = { 20, text.c_str(), nullptr, 0, 0 };
        EXPECT_FALSE(GmViewQueueAgentDialogue(view, broken));
        EXPECT_FALSE(GmViewQueueAgentDialogue(view, empty));
        EXPECT_TRUE(SpokenChat().empty());
        UiGameSetState(UI_GAME_STATE_LOADING);
    });
}

// The readout's strings: the figures and the server's load.
class PerfReadouts : public GameView {
protected:
    CFileTestDir m_dir{ L"zq-gmperf" };

    void SetUp () override {
        GameView::SetUp();
        const std::wstring path = m_dir.Path(L"perf.dat");
        std::string records;
        for (uint32_t id = 0; id <= 1864; ++id)
            records += TextWriterPlain(id == 1115 ? L"%num1% fps %num2% %num3% B/s" : id == 1864 ? L"%str1% %str2%"
                                                                                                 : L"");
        EXPECT_TRUE(TestWriteFile(path, records));
        In([&] {
            TextSetDownloadFunc(nullptr, 1865);
            const wchar_t * paths[] = { path.c_str() };
            TextSetLanguageFiles(LANGUAGE_ENGLISH, 1, paths);
        });
    }
};

// Two readouts share one graph and one timer, which live while either
// does; each shows the figures with the server's load in percent.
TEST_F(PerfReadouts, ShareTheGraphAndShowTheServersLoad) {
    FrameId first = 0, second = 0;
    In([&] {
        first = FrameCreate(UiGetRootFrame(), 0, 70, GmPerfProc, nullptr, L"Perf");
        second = FrameCreate(UiGetRootFrame(), 0, 71, GmPerfProc, nullptr, L"Perf");
        EXPECT_EQ(GmPerfGetReadoutCount(), 2u);
        EXPECT_TRUE(GmPerfHasGraph());
        GcSetServerRatio(0.1234f);
        GmPerfRefresh();
    });
    Settle();
    In([&] {
        const std::wstring text = GmPerfGetText(first);
        EXPECT_NE(text.find(L" SrvCpu 12.34%"), std::wstring::npos) << std::string(text.begin(), text.end());
        EXPECT_NE(text.find(L" fps "), std::wstring::npos);
        EXPECT_EQ(std::wstring(GmPerfGetText(second)), text);
        FrameDestroy(first);
        EXPECT_EQ(GmPerfGetReadoutCount(), 1u);
        EXPECT_TRUE(GmPerfHasGraph());
        FrameDestroy(second);
        EXPECT_EQ(GmPerfGetReadoutCount(), 0u);
        EXPECT_FALSE(GmPerfHasGraph());
        GcSetServerRatio(0);
    });
}

// The animation monitor: made on the first update, a row per agent
// updated in place, shown while rows remain; closing only hides it.
TEST_F(GameView, TheAnimationMonitorListsTheAgents) {
    In([] {
        Map(1, false);
        const FrameId view = Create();
        EXPECT_FALSE(FrameGetChild(view, GM_VIEW_CHILD_ANIM_MONITOR) && FrameHasClass(FrameGetChild(view, GM_VIEW_CHILD_ANIM_MONITOR), GmAnimMonitorProc));
        const std::wstring name = TextEncodeFormat(UI_TEXT_LITERAL, TEXT_PARAM_LITERAL_FIRST, L"Walker", 0);
        UiMsgAnimMonitor record = { 7, name.c_str(), L"walk", L"walk_fwd" };
        FrameBroadcast(UI_MSG_ANIM_MONITOR_UPDATE, &record, nullptr);
        FrameId monitor = 0;
        for (FrameId f = FrameGetRelative(view, FRAME_REL_FIRST_CHILD, 0); f; f = FrameGetRelative(view, FRAME_REL_NEXT_CHILD, f))
            if (FrameHasClass(f, GmAnimMonitorProc))
                monitor = f;
        ASSERT_TRUE(monitor);
        EXPECT_TRUE(FrameIsShown(monitor));
        FrameId list = 0;
        FrameSendMessage(FrameGetChild(monitor, 5), CTL_VIEW_MSG_GET_PAGE, nullptr, &list);
        ASSERT_TRUE(list);
        auto rows = [&] { return QueueItems(list).size(); };
        EXPECT_EQ(rows(), 1u);
        record.sequence = L"run";
        FrameBroadcast(UI_MSG_ANIM_MONITOR_UPDATE, &record, nullptr);
        EXPECT_EQ(rows(), 1u);
        UiMsgAnimMonitor other = { 8, name.c_str(), L"idle", L"idle_a" };
        FrameBroadcast(UI_MSG_ANIM_MONITOR_UPDATE, &other, nullptr);
        EXPECT_EQ(rows(), 2u);
        uint32_t agent = 7;
        FrameBroadcast(UI_MSG_ANIM_MONITOR_REMOVE, &agent, nullptr);
        EXPECT_EQ(rows(), 1u);
        EXPECT_TRUE(FrameIsShown(monitor));
        agent = 8;
        FrameBroadcast(UI_MSG_ANIM_MONITOR_REMOVE, &agent, nullptr);
        EXPECT_EQ(rows(), 0u);
        EXPECT_FALSE(FrameIsShown(monitor));
        FrameBroadcast(UI_MSG_ANIM_MONITOR_UPDATE, &other, nullptr);
        EXPECT_TRUE(FrameIsShown(monitor));
        FrameClose(monitor);
        EXPECT_TRUE(FrameIsValid(monitor));
        EXPECT_FALSE(FrameIsShown(monitor));
        UiGameSetState(UI_GAME_STATE_LOADING);
    });
}

// The players already in view when an outpost's view starts wear their
// party tags at once; on a game map they wear none.
TEST_F(GameView, PartyTagsOfThePlayersInViewAtTheStart) {
    for (const unsigned mapKind : { 0u, 1u }) {
        In([&] {
            SCOPED_TRACE(mapKind);
            Map(mapKind, false);
            MissionCliContext()->playerId = 7;
            const float at[3] = { 0, 0, 0 };
            GmTestAgentSet(21, at, 100);
            GmTestAgentSetPlayer(21, 3);
            ASSERT_TRUE(CharCliPlayerAdd(3, 21, L"Bo"));
            ASSERT_TRUE(CharCliPlayerSetRecord({ 3, 0, 0 }));
            ASSERT_TRUE(CharCliPlayerSetLinkedData(3, { 3, 4 }));
            const FrameId view = Create();
            const FrameId tag = FrameGetChild(view, AT_CHILD_PARTY + 21);
            EXPECT_EQ(tag != 0, mapKind == 0);
            EXPECT_TRUE(!tag || FrameHasClass(tag, AtPartyProc));
            UiGameSetState(UI_GAME_STATE_LOADING);
            CharCliPlayerRemoveAllRecords();
            CharCliReset();
            GmTestAgentClear();
            MissionCliContext()->playerId = 0;
        });
    }
}

// Each layout applies the full-screen or the windowed form by the device's
// mode.
TEST_F(GameView, TheLayoutFormFollowsTheDevicesMode) {
    In([&] {
        const FrameId scratch = FrameCreate(UiGetRootFrame(), 0, 0x7ffe, FrameDefProc, nullptr, nullptr);
        const FrameFormControl windowed[] = { { 89, 10, 10, 100, 20, FRAME_FORM_L | FRAME_FORM_T, 0, 0 } };
        const FrameFormControl full[] = { { 89, 200, 10, 100, 20, FRAME_FORM_L | FRAME_FORM_T, 0, 0 } };
        FrameRegisterForm(scratch, L"GmView-Windowed", { 1024, 768 }, 1, windowed);
        FrameRegisterForm(scratch, L"GmView-FullScreen", { 1024, 768 }, 1, full);
        FrameDestroy(scratch);
        Map(1, false);
        const FrameId view = Create();
        auto partyX = [&] {
            IFrameLayoutPass();
            MathVec2 pos, size, parent;
            uint32_t align = 0;
            FrameGetRects(FrameGetChild(view, CONTROL_PARTY_MAIN), &pos, &size, &parent, &align);
            return pos.x;
        };
        // The test device starts in no mode: not full screen.
        EXPECT_NEAR(partyX(), 10.0f, 1.0f);
        GrDeviceSetMode(m_device, GR_MODE_FULLSCREEN);
        FrameInvalidateLayout(view);
        EXPECT_NEAR(partyX(), 200.0f, 1.0f);
        GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
        FrameInvalidateLayout(view);
        EXPECT_NEAR(partyX(), 10.0f, 1.0f);
        UiGameSetState(UI_GAME_STATE_LOADING);
        IFrameFormsResetForTest();
    });
}

// While a cinematic plays the HUD and the agents are hidden and agents'
// speech bubbles are not made; its end brings all back.
TEST_F(GameView, ACinematicHidesTheHudAgentsAndBubbles) {
    In([] {
        Map(1, false);
        const FrameId view = Create();
        const float at[3] = { 0, 0, 0 };
        GmTestAgentSet(30, at, 100);
        const std::wstring text = TextEncode(1);
        AtMonologCreate said = { 30, text.c_str(), 3000, 0 };
        uint32_t resumed = 0;
        FrameBroadcast(UI_MSG_CINE_STARTED, &resumed, nullptr);
        EXPECT_FALSE(FrameIsShown(FrameGetChild(view, 12)));
        EXPECT_TRUE(GmTestAgentsHidden());
        FrameBroadcast(UI_MSG_AGENT_MONOLOG, &said, nullptr);
        EXPECT_FALSE(FrameGetChild(view, AT_CHILD_MONOLOG + 30));
        FrameBroadcast(UI_MSG_CINE_ENDED, nullptr, nullptr);
        EXPECT_TRUE(FrameIsShown(FrameGetChild(view, 12)));
        EXPECT_FALSE(GmTestAgentsHidden());
        FrameBroadcast(UI_MSG_AGENT_MONOLOG, &said, nullptr);
        EXPECT_TRUE(FrameGetChild(view, AT_CHILD_MONOLOG + 30));
        UiGameSetState(UI_GAME_STATE_LOADING);
        GmTestAgentClear();
    });
}

// In outposts the view names the guilds of the alliance's first three
// entries in the chat, the third first; on game maps it names none.
TEST_F(GameView, TheAlliancesGuildsAreNamedInOutposts) {
    In([] {
        const uint8_t guids[3][16] = { { 1 }, { 2 }, { 3 } };
        GuildCliAllianceAdd(11, guids[0], 0, 3);
        GuildCliAllianceAdd(12, guids[1], 0, 2);
        const FrameId catcher = FrameCreate(UiGetRootFrame(), 0, 399, ChatCatchProc, nullptr, nullptr);
        for (const unsigned mapKind : { 0u, 1u }) {
            SCOPED_TRACE(mapKind);
            Map(mapKind, false);
            ChatLines().clear();
            (void)Create();
            std::vector<std::pair<uint32_t, std::wstring>> expected;
            if (mapKind == 0)
                expected = { { 10, TextEncodeFormat(32921, TEXT_PARAM_NUMBER_FIRST, 11u, 0) }, { 10, TextEncodeFormat(32922, TEXT_PARAM_NUMBER_FIRST, 12u, 0) } };
            EXPECT_EQ(ChatLines(), expected);
            UiGameSetState(UI_GAME_STATE_LOADING);
        }
        GuildCliAllianceAdd(13, guids[2], 0, 2);
        Map(0, false);
        ChatLines().clear();
        (void)Create();
        ASSERT_EQ(ChatLines().size(), 3u);
        EXPECT_EQ(ChatLines()[0], (std::pair<uint32_t, std::wstring>{ 10, TextEncodeFormat(32923, TEXT_PARAM_NUMBER_FIRST, 13u, 0) }));
        UiGameSetState(UI_GAME_STATE_LOADING);
        FrameDestroy(catcher);
        GuildCliAllianceClear();
    });
}

// A blurb heading has its own style and colour and no bullet; another line
// shows its bullet, the text after it, until told to hide it.
TEST_F(GameView, BlurbLinesAndTheirBullets) {
    In([] {
        const std::wstring coded = TextEncode(1);
        CharBlurb heading{ coded.c_str(), CHAR_BLURB_FLAG_HEADING }, line{ coded.c_str(), 0 };
        const FrameId top = FrameCreate(UiGetRootFrame(), 0, 80, GmBlurbLineProc, &heading, nullptr);
        const FrameId item = FrameCreate(UiGetRootFrame(), 0, 81, GmBlurbLineProc, &line, nullptr);
        ASSERT_TRUE(top && item);
        EXPECT_FALSE(FrameGetChild(top, 1));
        EXPECT_EQ(FrameGetTextStyle(FrameGetChild(top, 0)), 8u);
        EXPECT_EQ(FrameGetTextStyle(FrameGetChild(item, 0)), 7u);
        const FrameId bullet = FrameGetChild(item, 1);
        ASSERT_TRUE(bullet);
        EXPECT_TRUE(FrameIsShown(bullet));
        FrameSetRect(item, { 10, 100 }, { 300, 40 });
        auto textX = [&] {
            IFrameLayoutPass();
            MathVec2 pos, size, parent;
            uint32_t align = 0;
            FrameGetRects(FrameGetChild(item, 0), &pos, &size, &parent, &align);
            return pos.x;
        };
        EXPECT_GT(textX(), 0.0f);
        uint32_t on = 0;
        FrameSendMessage(item, 70, &on, nullptr);
        EXPECT_FALSE(FrameIsShown(bullet));
        EXPECT_FLOAT_EQ(textX(), 0.0f);
        on = 1;
        FrameSendMessage(item, 70, &on, nullptr);
        EXPECT_GT(textX(), 0.0f);
        FrameDestroy(top);
        FrameDestroy(item);
        // In the window a lone line has no bullet; with a second both have.
        CharCliBlurbClear();
        ASSERT_TRUE(CharCliBlurbAdd(coded.c_str(), 0));
        const FrameId window = FrameCreate(UiGetRootFrame(), 0, 82, GmBlurbProc, nullptr, nullptr);
        const FrameId list = FrameGetChild(window, 0);
        ASSERT_TRUE(list);
        auto bullets = [&] {
            std::vector<bool> shown;
            for (FrameId l = FrameGetRelative(list, FRAME_REL_FIRST_CHILD, 0); l; l = FrameGetRelative(list, FRAME_REL_NEXT_CHILD, l))
                shown.push_back(FrameGetChild(l, 1) && FrameIsShown(FrameGetChild(l, 1)));
            return shown;
        };
        EXPECT_EQ(bullets(), std::vector<bool>{ false });
        UiMsgBlurb more{ coded.c_str(), 0 };
        FrameBroadcast(UI_MSG_BLURB_ADDED, &more, nullptr);
        EXPECT_EQ(bullets(), (std::vector<bool>{ true, true }));
        FrameDestroy(window);
        CharCliBlurbClear();
    });
}
