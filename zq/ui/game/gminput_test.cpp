// The game view's camera and input: the camera follows the controlled
// character from map entry, each frame places the view, and the view's key,
// button and wheel messages reach walking and the camera.
#include "zq/ui/game/gm.h"
#include "zq/ui/game/gmcam.h"
#include "zq/ui/game/gmlocal.h"
#include "zq/ui/game/gmskhelpers.h"
#include "zq/ui/game/gmview.h"
#include "zq/ui/game/gmwalk.h"
#include "zq/ui/game/inventory/inv.h"
#include "zq/ui/game/test/gmavdouble.h"
#include "zq/ui/game/test/gmflatmap.h"
#include "zq/ui/uitest.h"

#include "base/rtl/testcatch.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "zq/agentview/av.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuff.h"
#include "zq/char/cli/charmove.h"
#include "zq/char/cli/charplayer.h"
#include "zq/chat/chat.h"
#include "zq/cinematic/cli/cinecli.h"
#include "zq/comm/comm.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/pref/pref.h"
#include "zq/ui/ui.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Interface = uitest::RootInterface;

constexpr unsigned AGENT = 11;
constexpr unsigned PLAYER = 5;

class ViewInput : public Interface {
protected:
    void SetUp () override {
        Interface::SetUp();
        In([] {
            GmTestAgentClear();
            const float position[3] = { 300.0f, -200.0f, -40.0f };
            GmTestAgentSet(AGENT, position, 100.0f);
            GmTestAgentSetFacing(AGENT, 0.0f, 1.0f);
            CharCliPlayerAdd(PLAYER, AGENT, L"Viewer");
            CharCliAgentSetControlled(AGENT);
            CharCliSetFacing({ 0.0f, 1.0f });
            MissionContext * c = MissionCliContext();
            c->mapKind = 1;
            c->playerId = PLAYER;
            c->playerFlags = 0;
            c->missionId = 12;
        });
    }
    void TearDown () override {
        In([] {
            UiGameSetState(UI_GAME_STATE_LOADING);
            CharCliAgentSetControlled(0);
            GmTestAgentClear();
        });
        Interface::TearDown();
    }

    static FrameId Create () {
        UiGameSetViewParam(0);
        UiGameSetState(UI_GAME_STATE_GAME_VIEW);
        return FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_GAME_VIEW);
    }
    // The frame loop's two broadcasts, 20 ms each.
    static void Frames (FrameId, unsigned count) {
        for (unsigned i = 0; i < count; ++i) {
            EventFrameRecord record = { 0, 0, 20 };
            FrameMsgFrame frame = { 0.02f, 0.02f, &record };
            CMsg::Broadcast(FRAME_MSG_FRAME, &frame, nullptr);
            FrameMsgTick tick = { 0.02f, 0.02f };
            CMsg::Broadcast(FRAME_MSG_TICK, &tick, nullptr);
        }
    }
    // The frame system's own input messages, as it delivers them.
    template <class T>
    static void Send (FrameId view, uint32_t msgId, T record) {
        CMsg::Lookup(view)->msg.Send(msgId, &record, nullptr);
    }
    static void Key (FrameId view, uint32_t command, bool down) {
        Send(view, down ? FRAME_MSG_KEY_DOWN : FRAME_MSG_KEY_UP, FrameMsgKey{ command, 0, 0 });
    }
};

TEST_F(ViewInput, TheCameraFollowsTheCharacterFromMapEntry) {
    In([] {
        const FrameId view = Create();
        ASSERT_NE(view, 0u);
        EXPECT_EQ(GmCamGetActiveMode(), CAM_MODE_FOLLOW);
        Frames(view, 100);
        MathVec3 eye, target;
        float fov;
        GmViewGetCamera(&eye, &target, &fov);
        // Behind the character along its facing (+y), above the floor.
        EXPECT_NEAR(target.x, 300.0f, 1.0f);
        EXPECT_LT(eye.y, target.y);
        EXPECT_LE(eye.z, -20.0f);
        EXPECT_NEAR(fov, GmCamGetFov(), 1e-3f);
        // The agent view sees from the same camera.
        float avEye[3], avTarget[3];
        GmTestGetAvCamera(avEye, avTarget);
        EXPECT_EQ(avEye[1], eye.y);
        EXPECT_EQ(avTarget[0], target.x);
        // Each frame writes a fresh random word and 0 into the frame
        // loop's record.
        EventFrameRecord record = { 5, 5, 20 };
        FrameMsgFrame frame = { 0.02f, 0.02f, &record };
        CMsg::Broadcast(FRAME_MSG_FRAME, &frame, nullptr);
        EXPECT_EQ(record.second, 0u);
        EXPECT_EQ(record.interval, 20u);
    });
    // Leaving the map ends walking and the camera.
    In([] {
        UiGameSetState(UI_GAME_STATE_LOADING);
        EXPECT_EQ(GmCamGetActiveMode(), -1);
    });
}

TEST_F(ViewInput, KeysReachWalkingAndTheCamera) {
    In([] {
        const FrameId view = Create();
        Frames(view, 10);
        Key(view, WALK_CMD_FORWARD, true);
        Frames(view, 1);
        EXPECT_TRUE(GmCamGetRequest(CAM_REQUEST_KEY_WALK));
        EXPECT_EQ(GmCamGetActiveMode(), CAM_MODE_KEY_WALK);
        CharMoveRequest move = {};
        CharCliGetLastMove(&move);
        EXPECT_EQ(move.forward, 1);
        Key(view, WALK_CMD_FORWARD, false);
        Frames(view, 1);
        EXPECT_FALSE(GmCamGetRequest(CAM_REQUEST_KEY_WALK));

        // Look behind and free look last while held.
        Key(view, 144, true);
        EXPECT_TRUE(GmCamGetReverseView());
        Key(view, 144, false);
        EXPECT_FALSE(GmCamGetReverseView());
        Key(view, 176, true);
        EXPECT_TRUE(GmCamIsFreeLook());
        Key(view, 176, false);
        EXPECT_FALSE(GmCamIsFreeLook());

        // Zoom commands and the wheel step the desired distance.
        CamState & s = *GmCamGetState();
        s.m_distanceTarget = s.m_distance = 400.0f;
        Key(view, 207, true);
        EXPECT_NEAR(s.m_distanceTarget, 493.75f, 1e-3f);
        FrameMsgMouse wheel = { (uint32_t)240, 0, 0, 0, 1, 0, 0 };
        Send(view, FRAME_MSG_WHEEL, wheel);
        EXPECT_NEAR(s.m_distanceTarget, 306.25f, 1e-3f);
    });
}

TEST_F(ViewInput, ObservingTheKeysDoNotWalk) {
    In([] {
        MissionCliContext()->playerFlags = PLAYER_FLAG_OBSERVER;
        const FrameId view = Create();
        EXPECT_TRUE(GmCamGetRequest(CAM_REQUEST_FOCUS));
        EXPECT_EQ(GmCamGetActiveMode(), CAM_MODE_FOCUS);
        Key(view, WALK_CMD_FORWARD, true);
        Frames(view, 2);
        EXPECT_FALSE(WalkIsKeyDown(1));
        EXPECT_FALSE(GmCamGetRequest(CAM_REQUEST_KEY_WALK));
    });
}

TEST_F(ViewInput, MouseLookWhileTheRightButtonIsHeld) {
    In([] {
        const FrameId view = Create();
        Frames(view, 10);
        const float yaw = GmCamGetState()->m_yawTarget;
        FrameMsgMouse down = { 1, 0, 0.0f, 0.0f, 1, 0x2, 0 };
        Send(view, FRAME_MSG_MOUSE_DOWN, down);
        EXPECT_TRUE(GmCamGetRequest(CAM_REQUEST_MOUSE_LOOK));
        FrameMsgMouse delta = { 1, 0, 100.0f, 0.0f, 1, 0x2, 0 };
        Send(view, FRAME_MSG_MOUSE_DELTA, delta);
        EXPECT_NEAR(GmCamGetState()->m_yawTarget, yaw - 100.0f * 0.0013962634f, 1e-4f);
        FrameMsgMouse up = { 1, 0, 0.0f, 0.0f, 1, 0, 0 };
        Send(view, FRAME_MSG_MOUSE_UP, up);
        EXPECT_FALSE(GmCamGetRequest(CAM_REQUEST_MOUSE_LOOK));
    });
}

TEST_F(ViewInput, InterfaceMessagesReachTheCamera) {
    In([] {
        const FrameId view = Create();
        Frames(view, 20);
        FrameBroadcast(UI_MSG_PLAYER_DIED, nullptr, nullptr);
        EXPECT_EQ(GmCamGetActiveMode(), CAM_MODE_DEATH);
        FrameBroadcast(UI_MSG_PLAYER_RESURRECTED, nullptr, nullptr);
        EXPECT_EQ(GmCamGetActiveMode(), CAM_MODE_FOLLOW);
        FrameBroadcast(UI_MSG_CINE_STARTED, nullptr, nullptr);
        EXPECT_EQ(GmCamGetActiveMode(), CAM_MODE_CINEMATIC);
        FrameBroadcast(UI_MSG_CINE_ENDED, nullptr, nullptr);
        EXPECT_EQ(GmCamGetActiveMode(), CAM_MODE_FOLLOW);

        // A buff on another agent does not reach the camera; on the
        // controlled one it does, and its removal by id.
        UiMsgBuffAdded other = { AGENT + 1, CAM_SKILL_LOOK_AHEAD, 70 };
        FrameBroadcast(UI_MSG_BUFF_ADDED, &other, nullptr);
        Frames(view, 1);
        EXPECT_EQ(GmCamGetState()->m_distanceMin, 25.0f);
        UiMsgBuffAdded own = { AGENT, CAM_SKILL_LOOK_AHEAD, 71 };
        FrameBroadcast(UI_MSG_BUFF_ADDED, &own, nullptr);
        Frames(view, 1);
        EXPECT_EQ(GmCamGetState()->m_distanceMin, 400.0f);
        uint32_t removed = 71;
        FrameBroadcast(UI_MSG_BUFF_REMOVED, &removed, nullptr);
        Frames(view, 1);
        EXPECT_EQ(GmCamGetState()->m_distanceMin, 25.0f);

        // Vertical inversion follows its preference.
        PrefMsgChanged invert = { 22, 1 };
        FrameBroadcast(UI_MSG_PREF_FLAG_CHANGED, &invert, nullptr);
        EXPECT_TRUE(GmCamGetState()->m_flags & CAM_FLAG_INVERT_Y);

        // A selection by click restarts the camera's click clock.
        UiMsgGameSelect select = { GAME_SELECT_FLAG_DUE_TO_CLICK, AGENT };
        FrameBroadcast(UI_MSG_GAME_SELECT, &select, nullptr);
        EXPECT_EQ(GmCamGetState()->m_sinceClickSelect, 0.0f);

        // A double click on a dead character walks to it; with the
        // no-interact key held it only selects.
        const float fallen[3] = { 500.0f, 80.0f, 0.0f };
        GmTestAgentSet(AGENT + 2, fallen, 100.0f, 0x10);
        Key(view, 208, true);
        UiMsgGameSelect held = { GAME_SELECT_FLAG_DUE_TO_CLICK | GAME_SELECT_FLAG_DBL_CLICK, AGENT + 2 };
        CharMoveRequest earlier = {};
        CharCliGetLastMove(&earlier);
        FrameBroadcast(UI_MSG_GAME_SELECT, &held, nullptr);
        CharMoveRequest move = {};
        CharCliGetLastMove(&move);
        EXPECT_EQ(move.count, earlier.count);
        Key(view, 208, false);
        FrameBroadcast(UI_MSG_GAME_SELECT, &held, nullptr);
        CharCliGetLastMove(&move);
        EXPECT_EQ(move.kind, 2u);
        EXPECT_EQ(move.point.x, 500.0f);
        EXPECT_EQ(move.point.y, 80.0f);

        // The cinematic script asks for the current view.
        CineVec eye = {}, lookAt = {};
        float fov = 0.0f;
        UiMsgCameraQuery query = { &eye, &fov, &lookAt };
        FrameBroadcast(UI_MSG_CAMERA_QUERY, &query, nullptr);
        EXPECT_NEAR(lookAt.x, 300.0f, 1.0f);
        EXPECT_GT(fov, 0.0f);

        // The followed agent goes (the agent view posts its id as the
        // message): the follow camera keeps the last view.
        FrameBroadcast(UI_MSG_AGENT_DESTROYED, reinterpret_cast<void *>((uintptr_t)AGENT), nullptr);
        MathVec3 before, after, target;
        GmViewGetCamera(&before, &target, &fov);
        Frames(view, 5);
        GmViewGetCamera(&after, &target, &fov);
        EXPECT_EQ(before.x, after.x);
    });
}

TEST_F(ViewInput, WeaponSetsOpensAndClosesItsWindow) {
    In([] {
        const FrameId view = Create();
        GmViewOpenDialog(view, DLG_INVENTORY, true, nullptr);
        const FrameId inventory = DialogGetFrame(view, DLG_INVENTORY);
        ASSERT_TRUE(inventory);
        // The inventory's button opens the window and closes it again.
        FrameNotifyParent(inventory, INV_NOTIFY_OPEN_EQUIP_SET, 0, nullptr);
        EXPECT_TRUE(DialogGetFrame(view, DLG_INV_EQUIP_SET));
        FrameNotifyParent(inventory, INV_NOTIFY_OPEN_EQUIP_SET, 0, nullptr);
        EXPECT_FALSE(DialogGetFrame(view, DLG_INV_EQUIP_SET));
        GmViewOpenDialog(view, DLG_INVENTORY, false, nullptr);
    });
}

TEST_F(ViewInput, DialogPartyAndCommanderKeys) {
    static std::vector<uint32_t> s_heard;
    s_heard.clear();
    In([] {
        const FrameId view = Create();
        const FrameId listener = FrameCreate(
            UiGetRootFrame(), 0, 91, [] (const FrameMsgHdr & hdr, void * msg, void * result) -> int32_t {
                if (hdr.msgId == FRAME_MSG_CREATE) {
                    for (uint32_t id : { 0x10000199u, UI_MSG_GAME_SELECT, UI_MSG_GAME_SELECT_PLAYER })
                        FrameSubscribe(hdr.frameId, id);
                } else if (hdr.msgId >= FRAME_MSG_INTERFACE) {
                    s_heard.push_back(hdr.msgId == 0x10000199u && msg ? *static_cast<const uint32_t *>(msg) : hdr.msgId);
                    return 0;
                }
                return FrameDefProc(hdr, msg, result);
            },
            nullptr, L"Listener");
        ASSERT_NE(listener, 0u);

        // 133 closes every dialog but the trade window.
        GmViewOpenDialog(view, DLG_INVENTORY, true, nullptr);
        GmViewOpenDialog(view, DLG_TRADE, true, nullptr);
        Key(view, 133, true);
        EXPECT_FALSE(DialogGetFrame(view, DLG_INVENTORY));
        EXPECT_TRUE(DialogGetFrame(view, DLG_TRADE));
        // A bag key opens the inventory.
        Key(view, 179, true);
        EXPECT_TRUE(DialogGetFrame(view, DLG_INVENTORY));
        // A dialog of its own key: PartyMinions (253) opens and closes.
        Key(view, 253, true);
        EXPECT_TRUE(DialogGetFrame(view, DLG_PARTY_MINIONS));
        Key(view, 253, true);
        EXPECT_FALSE(DialogGetFrame(view, DLG_PARTY_MINIONS));

        // A commander key of an empty slot does nothing; of a held one it
        // asks for that hero's commander.
        Key(view, 221, true);
        EXPECT_TRUE(s_heard.empty());
        GmContextGet().heroCommanderSlot[1] = 17;
        Key(view, 221, true);
        EXPECT_EQ(s_heard, (std::vector<uint32_t>{ 17 }));
        GmContextGet().heroCommanderSlot[1] = 0;

        // The action cancel stops the walk; the party command keys reach
        // the compass.
        Key(view, WALK_CMD_FORWARD, true);
        Frames(view, 1);
        Key(view, WALK_CMD_FORWARD, false);
        Key(view, 175, true);
        CharMoveRequest move = {};
        CharCliGetLastMove(&move);
        EXPECT_EQ(move.kind, 4u);
        for (uint32_t key : { 214u, 219u, 261u })
            Key(view, key, true);
        EXPECT_EQ(AssertionOf([&] { GmViewHeroCommandKey(view, 300); }), "");

        // The target keys, by the foe, ally and item sets of a game map.
        GmTestTargetCalls().clear();
        Key(view, 147, true);
        Key(view, 149, true);
        Send(view, FRAME_MSG_KEY_DOWN, FrameMsgKey{ 149, 0, 0x4 });
        Key(view, 188, true);
        Key(view, 196, true);
        Key(view, 160, true);
        EXPECT_EQ(GmTestTargetCalls(), (std::vector<std::string>{ "nearest 8200", "next 8200", "previous 8200", "nearest 167772307", "next 16778752", "target 11" }));
        // 301 makes the automatic target the target and turns the camera
        // to it.
        GmTestTargetCalls().clear();
        Key(view, 227, true);
        const float other[3] = { 400.0f, 0.0f, -40.0f };
        GmTestAgentSet(AGENT + 3, other, 100.0f);
        GmTestSetAutoTarget(AGENT + 3);
        Key(view, 301, true);
        EXPECT_EQ(GmTestTargetCalls(), (std::vector<std::string>{ "target 0", "target 14" }));

        // Without a party the party keys select no one.
        s_heard.clear();
        for (uint32_t key : { 150u, 202u, 203u })
            Key(view, key, true);
        EXPECT_TRUE(s_heard.empty());
        FrameDestroy(listener);
    });
}

// The outline sets by map and observing; the highlight keys flip the
// preferences' sets while held and give them back on release.
TEST_F(ViewInput, HighlightKeysShowAlliesAndFoesWhileHeld) {
    In([] {
        struct Case {
            unsigned mapKind;
            bool observing, allies, foes;
            uint32_t mask;
        };
        const Case cases[] = {
            { 1, false, false, true, 8200 },
            { 0, false, false, true, 0x2000001 },
            { 0, false, true, false, 1696 },
            { 1, true, true, false, 0x8000693 },
            { 1, false, true, false, 0xa000693 },
            { 1, false, true, true, 0xa000693 | 8200 },
            { 0, true, false, false, 0 },
        };
        for (const Case & k : cases) {
            MissionCliContext()->mapKind = k.mapKind;
            MissionCliContext()->playerFlags = k.observing ? PLAYER_FLAG_OBSERVER : 0;
            EXPECT_EQ(GmViewHighlightMask(k.allies, k.foes), k.mask) << k.mapKind << k.observing << k.allies << k.foes;
        }
        MissionCliContext()->mapKind = 1;
        MissionCliContext()->playerFlags = 0;
        PrefSetFlag(89, true); // allies shown by the preference
        PrefSetFlag(90, false);
        const FrameId view = Create();
        EXPECT_EQ(GmViewGetHighlights(), 0xa000693u);
        struct Step {
            uint32_t key;
            bool down;
            uint32_t mask;
        };
        const Step steps[] = {
            { 137, true, 0 }, // allies the other way: none
            { 137, false, 0xa000693 },
            { 148, true, 0xa000693 | 8200 },
            { 148, false, 0xa000693 },
            { 304, true, 0xa000693 | 8200 },
            { 304, false, 0xa000693 },
        };
        for (const Step & k : steps) {
            Send(view, k.down ? FRAME_MSG_KEY_DOWN : FRAME_MSG_KEY_UP, FrameMsgKey{ k.key, 0, 0 });
            EXPECT_EQ(GmViewGetHighlights(), k.mask) << k.key << k.down;
            // The set is the agent view's always-tag mask.
            EXPECT_EQ(GmTestTagAlwaysMask(), k.mask) << k.key << k.down;
        }
        PrefSetFlag(89, false);
    });
}

// The name tags: the view starts the agent view's two tag masks from the
// preferences and follows their changes; the nearby set holds every
// character but the own one only with flag 59 on a game map whose mission
// asks for it.
TEST_F(ViewInput, NameTagMasksFollowThePreferences) {
    In([] {
        unsigned nearbyMission = MISSIONS, plainMission = MISSIONS;
        for (unsigned id = 0; id < MISSIONS && (nearbyMission == MISSIONS || plainMission == MISSIONS); ++id) {
            MissionCliContext()->missionId = id;
            (MissionCliGetMissionFlags() & 0x40000 ? nearbyMission : plainMission) = id;
        }
        ASSERT_LT(nearbyMission, MISSIONS);
        ASSERT_LT(plainMission, MISSIONS);
        struct Case {
            unsigned mission, mapKind;
            bool observing, flag59;
            uint32_t nearby;
        };
        const Case cases[] = {
            { nearbyMission, 1, false, true, 0xa00249f },
            { nearbyMission, 1, true, true, 0x800249f },
            { nearbyMission, 1, false, false, 0x404 },
            { nearbyMission, 0, false, true, 0x404 }, // an outpost
            { plainMission, 1, false, true, 0x404 },
        };
        for (const Case & k : cases) {
            MissionCliContext()->missionId = k.mission;
            MissionCliContext()->mapKind = k.mapKind;
            MissionCliContext()->playerFlags = k.observing ? PLAYER_FLAG_OBSERVER : 0;
            PrefSetFlag(59, k.flag59);
            EXPECT_EQ(GmViewHoverMask(), k.nearby) << k.mission << k.mapKind << k.observing << k.flag59;
        }
        // The defaults on a game map: the nearby items' and marked
        // characters' names, none always.
        MissionCliContext()->missionId = nearbyMission;
        MissionCliContext()->mapKind = 1;
        MissionCliContext()->playerFlags = 0;
        PrefSetFlag(59, false);
        const FrameId view = Create();
        EXPECT_EQ(GmTestTagAlwaysMask(), 0u);
        EXPECT_EQ(GmTestTagNearbyMask(), 0x404u);
        // The options page's switches reach the masks at once.
        PrefSetFlag(89, true);
        EXPECT_EQ(GmTestTagAlwaysMask(), 0xa000693u);
        PrefSetFlag(90, true);
        EXPECT_EQ(GmTestTagAlwaysMask(), 0xa000693u | 8200);
        PrefSetFlag(89, false);
        EXPECT_EQ(GmTestTagAlwaysMask(), 8200u);
        PrefSetFlag(59, true);
        EXPECT_EQ(GmTestTagNearbyMask(), 0xa00249fu);
        PrefSetFlag(59, false);
        EXPECT_EQ(GmTestTagNearbyMask(), 0x404u);
        PrefSetFlag(90, false);
        EXPECT_EQ(GmTestTagAlwaysMask(), 0u);
        FrameDestroy(view);
    });
}

// The game masters' other Ctrl+Shift keys; a player's, or a game master's
// without both modifiers, do nothing.
TEST_F(ViewInput, GameMastersDeveloperKeys) {
    static std::vector<std::pair<uint32_t, float>> s_presets;
    s_presets.clear();
    auto listen = [] (const FrameMsgHdr & hdr, void * msg, void * result) -> int32_t {
        if (hdr.msgId == UI_MSG_POSTPROC_PRESET && msg) {
            const GmMsgPostProcPreset * m = static_cast<const GmMsgPostProcPreset *>(msg);
            s_presets.push_back({ m->preset, m->weight });
        }
        return FrameDefProc(hdr, msg, result);
    };
    In([&] {
        MissionCliContext()->playerFlags = PLAYER_FLAG_GAME_MASTER;
        const FrameId view = Create();
        const FrameId listener = FrameCreate(UiGetRootFrame(), 0, 397, listen, nullptr, nullptr);
        FrameSubscribe(listener, UI_MSG_POSTPROC_PRESET);
        auto key = [&] (uint32_t code, uint32_t modifiers, bool down = true) {
            Send(view, down ? FRAME_MSG_KEY_DOWN : FRAME_MSG_KEY_UP, FrameMsgKey{ code, 0, modifiers });
        };
        CommCliReset();
        struct Sent {
            uint32_t key;
            const wchar_t * text;
        };
        const Sent sent[] = { { 41, L"/.write" }, { 90, L"/.hotkey 1 4" } };
        for (unsigned i = 0; i < 2; ++i) {
            key(sent[i].key, 0x6);
            ASSERT_TRUE(CommCliGetSentText(i)) << sent[i].key;
            EXPECT_STREQ(CommCliGetSentText(i), sent[i].text);
        }
        key(41, 0x2); // Ctrl alone
        EXPECT_FALSE(CommCliGetSentText(2));
        // F5 opens and closes the sound dialog; F6 opens the text window once.
        key(36, 0x6);
        EXPECT_TRUE(FrameGetChild(view, 16));
        key(36, 0x6);
        EXPECT_FALSE(FrameGetChild(view, 16));
        key(37, 0x6);
        const FrameId text = FrameGetChild(view, 17);
        EXPECT_TRUE(text);
        key(37, 0x6);
        EXPECT_EQ(FrameGetChild(view, 17), text);
        // L twice leaves the skill-use lines off.
        key(76, 0x6);
        EXPECT_TRUE(GmViewIsSkillUseChat());
        key(76, 0x6);
        EXPECT_FALSE(GmViewIsSkillUseChat());
        // F7: the nine presets at full weight, then the fade, then again.
        for (unsigned i = 0; i < 11; ++i)
            key(38, 0x6);
        ASSERT_EQ(s_presets.size(), 11u);
        for (unsigned i = 0; i < 9; ++i)
            EXPECT_EQ(s_presets[i], (std::pair<uint32_t, float>{ i, 1.0f })) << i;
        EXPECT_EQ(s_presets[9].second, 0.0f);
        EXPECT_EQ(s_presets[10], (std::pair<uint32_t, float>{ 0, 1.0f }));
        // D held flips the concise descriptions; its release without the
        // modifiers flips them back.
        const bool concise = PrefGetFlag(GM_SKILL_PREF_CONCISE) != 0;
        key(68, 0x6);
        EXPECT_TRUE(GmViewIsConciseToggle());
        EXPECT_EQ(PrefGetFlag(GM_SKILL_PREF_CONCISE) != 0, !concise);
        key(68, 0, false);
        EXPECT_FALSE(GmViewIsConciseToggle());
        EXPECT_EQ(PrefGetFlag(GM_SKILL_PREF_CONCISE) != 0, concise);
        // The map's debug keys act on the loaded map only: V flips the
        // visibility debugging; without a map every one does nothing.
        const uint32_t visDebug = MapGetPref(MAP_PREF_VIS_DEBUG);
        for (uint32_t code : { 33u, 39u, 40u, 86u })
            key(code, 0x6);
        EXPECT_EQ(MapGetPref(MAP_PREF_VIS_DEBUG), visDebug);
        {
            GmFlatMap map;
            key(86, 0x6);
            EXPECT_EQ(MapGetPref(MAP_PREF_VIS_DEBUG), visDebug ? 0u : 1u);
            key(86, 0x2); // Ctrl alone
            EXPECT_EQ(MapGetPref(MAP_PREF_VIS_DEBUG), visDebug ? 0u : 1u);
            for (uint32_t code : { 33u, 39u, 40u, 33u, 40u })
                key(code, 0x6);
            key(86, 0x6);
            EXPECT_EQ(MapGetPref(MAP_PREF_VIS_DEBUG), visDebug);
        }
        FrameDestroy(listener);
        UiGameSetState(UI_GAME_STATE_LOADING);
        // A player's Ctrl+Shift keys do nothing.
        MissionCliContext()->playerFlags = 0;
        const FrameId plain = Create();
        CommCliReset();
        Send(plain, FRAME_MSG_KEY_DOWN, FrameMsgKey{ 41, 0, 0x6 });
        Send(plain, FRAME_MSG_KEY_DOWN, FrameMsgKey{ 36, 0, 0x6 });
        EXPECT_FALSE(CommCliGetSentText(0));
        EXPECT_FALSE(FrameGetChild(plain, 16));
        {
            GmFlatMap map;
            const uint32_t visDebug = MapGetPref(MAP_PREF_VIS_DEBUG);
            Send(plain, FRAME_MSG_KEY_DOWN, FrameMsgKey{ 86, 0, 0x6 });
            EXPECT_EQ(MapGetPref(MAP_PREF_VIS_DEBUG), visDebug);
        }
        CommCliReset();
    });
}

// Key 190 opens the chat's whisper tab to the last player whispered with.
TEST_F(ViewInput, TheReplyKeyWhispersToTheLastName) {
    In([] {
        const FrameId view = Create();
        ChatEditEnableCompletion();
        ChatEditAddWhisperName(L"Dee");
        Send(view, FRAME_MSG_KEY_DOWN, FrameMsgKey{ 190, 0, 0 });
        const FrameId chat = FrameGetChild(view, 12);
        ASSERT_TRUE(chat);
        uint32_t closed = 1;
        FrameSendMessage(chat, 72, nullptr, &closed);
        EXPECT_EQ(closed, 0u);
        wchar_t name[32] = {};
        CtlEditGetText(FrameGetChild(chat, 2), 32, name);
        EXPECT_STREQ(name, L"Dee");
        ChatEditClear();
        ChatEditDisableCompletion();
    });
}

TEST_F(ViewInput, GameMastersFlyWithCtrlShiftF) {
    In([] {
        MissionCliContext()->playerFlags = PLAYER_FLAG_GAME_MASTER;
        const FrameId view = Create();
        Frames(view, 5);
        auto key = [&] (uint32_t code, uint32_t modifiers, bool down = true) {
            Send(view, down ? FRAME_MSG_KEY_DOWN : FRAME_MSG_KEY_UP, FrameMsgKey{ code, 0, modifiers });
        };
        key(70, 0x2); // Ctrl alone: not a developer key
        EXPECT_FALSE(GmCamGetRequest(CAM_REQUEST_FLY));
        key(70, 0x6);
        EXPECT_EQ(GmCamGetActiveMode(), CAM_MODE_FLY);
        // W flies, and walking does not see the key.
        key(87, 0);
        Frames(view, 50);
        EXPECT_GT(GmCamFlyGetMoveSpeed(), 50.0f);
        key(87, 0, false);
        key(70, 0x6);
        EXPECT_EQ(GmCamGetActiveMode(), CAM_MODE_FOLLOW);
    });
    In([] {
        UiGameSetState(UI_GAME_STATE_LOADING);
        MissionCliContext()->playerFlags = 0;
        const FrameId view = Create();
        Send(view, FRAME_MSG_KEY_DOWN, FrameMsgKey{ 70, 0, 0x6 });
        EXPECT_FALSE(GmCamGetRequest(CAM_REQUEST_FLY)) << "players have no developer keys";
    });
}

TEST_F(ViewInput, WhatTheViewTakesDraggedOntoIt) {
    struct Case {
        uint32_t kind;
        uint32_t subKind;
        uint32_t game; // on a game map
        uint32_t outpost;
    };
    const Case cases[] = {
        { 0, 0, 1, 1 }, // compass marker
        { 3, 0, 5, 0 }, // item
        { 7, 0, 5, 5 },
        { 8, 0, 0, 5 },
        { 8, 8, 5, 5 },
        { 9, 0, 9, 9 },
        { 10, 0, 10, 10 },
        { 12, 0, 0, 0 },
    };
    for (unsigned mapKind : { 1u, 0u }) {
        In([&] {
            MissionCliContext()->mapKind = mapKind;
            const FrameId view = Create();
            for (const Case & k : cases) {
                uint32_t subKind = k.subKind;
                uint32_t accept = 77;
                Send(view, FRAME_MSG_DRAG_OVER, FrameMsgDrag{ 0, 0, k.kind, &subKind, &accept, 0, 0 });
                EXPECT_EQ(accept, mapKind ? k.game : k.outpost) << "kind " << k.kind << " sub-kind " << k.subKind << " map kind " << mapKind;
            }
            UiGameSetState(UI_GAME_STATE_LOADING);
        });
    }
}

} // namespace

namespace {

constexpr uint32_t TYPE_CHARACTER = 219;
constexpr uint32_t TYPE_GADGET = 512;
constexpr uint32_t TYPE_ITEM = 1024;
constexpr unsigned PICKED = 20;

std::vector<UiMsgGameSelect> & Selections () {
    static std::vector<UiMsgGameSelect> s_selections;
    return s_selections;
}

int32_t SelectProbeProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == UI_MSG_GAME_SELECT && msg) {
        Selections().push_back(*static_cast<const UiMsgGameSelect *>(msg));
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

} // namespace

// The cursor by the hover agent's kind: foes, others to interact with,
// and the default for anything else.
TEST_F(ViewInput, TheCursorByTheAgentsKind) {
    In([] {
        struct Case {
            const char * what;
            uint32_t type;
            uint8_t allegiance;
            GmCursorKind cursor;
        };
        const Case cases[] = {
            { "a foe", TYPE_CHARACTER, 3, GM_CURSOR_FOE },
            { "an ally", TYPE_CHARACTER, 1, GM_CURSOR_INTERACT },
            { "a gadget", TYPE_GADGET, 7, GM_CURSOR_INTERACT },
            { "an item", TYPE_ITEM, 7, GM_CURSOR_INTERACT },
            { "something else", 4, 7, GM_CURSOR_DEFAULT },
        };
        const float position[3] = { 0, 0, 0 };
        for (const Case & c : cases) {
            GmTestAgentSet(PICKED, position, 100.0f);
            GmTestAgentSetKind(PICKED, c.type, c.allegiance, false);
            EXPECT_EQ(GmViewCursorKindOf(PICKED), c.cursor) << c.what;
        }
        EXPECT_EQ(GmViewCursorKindOf(0), GM_CURSOR_DEFAULT);
        EXPECT_EQ(GmViewCursorKindOf(999), GM_CURSOR_DEFAULT);
    });
}

// Every fourth pre-draw the agent under the moved pointer becomes the
// hover agent, not while a button is held, and the cursor follows it.
TEST_F(ViewInput, ThePointerPicksTheHoverAgent) {
    In([&] {
        const FrameId view = Create();
        const float position[3] = { 0, 0, 0 };
        GmTestAgentSet(PICKED, position, 100.0f);
        GmTestAgentSetKind(PICKED, TYPE_CHARACTER, 3, false);
        GmTestSetPickAgent(PICKED);
        AvSetHoverAgent(0);
        GmTestPickMasks().clear();
        auto preDraws = [] (unsigned count) {
            for (unsigned i = 0; i < count; ++i) {
                FrameMsgPreDraw preDraw = { 0.02f };
                CMsg::Broadcast(FRAME_MSG_PRE_DRAW, &preDraw, nullptr);
            }
        };
        Send(view, FRAME_MSG_MOUSE_MOVE, FrameMsgMouse{ 0, 0, 0.1f, 0.2f, 1, 0, 0 });
        preDraws(3);
        EXPECT_EQ(AvGetHoverAgent(), 0u);
        preDraws(1);
        EXPECT_EQ(AvGetHoverAgent(), PICKED);
        EXPECT_EQ(GmTestPickMasks(), std::vector<uint32_t>{ 0x60026db });
        EXPECT_EQ(GmViewGetCursorKind(), GM_CURSOR_FOE);
        // Moved with the left button held: the hover agent stays.
        GmTestSetPickAgent(0);
        Send(view, FRAME_MSG_MOUSE_MOVE, FrameMsgMouse{ 0, 0, 0.3f, 0.2f, 1, 1, 0 });
        preDraws(4);
        EXPECT_EQ(AvGetHoverAgent(), PICKED);
        Send(view, FRAME_MSG_MOUSE_MOVE, FrameMsgMouse{ 0, 0, 0.4f, 0.2f, 1, 0, 0 });
        preDraws(4);
        EXPECT_EQ(AvGetHoverAgent(), 0u);
        EXPECT_EQ(GmViewGetCursorKind(), GM_CURSOR_DEFAULT);
    });
}

// A left click on the ground selects the agent under the pointer (a
// double click says so), walks where there is none, and does nothing
// where the pointer's ray meets no ground.
TEST_F(ViewInput, ALeftClickSelectsTheAgentUnderThePointerOrWalks) {
    In([&] {
        GmFlatMap map;
        Selections().clear();
        const FrameId probe = FrameCreate(UiGetRootFrame(), 0, 78, SelectProbeProc, nullptr, nullptr);
        FrameSubscribe(probe, UI_MSG_GAME_SELECT);
        const FrameId view = Create();
        IFrameLayoutPass();
        const float position[3] = { 0, 0, 0 };
        GmTestAgentSet(PICKED, position, 100.0f);
        GmTestAgentSetKind(PICKED, TYPE_CHARACTER, 1, false);
        PrefSetFlag(23, 1);
        auto look = [&] (const MathVec3 & eye, const MathVec3 & target) {
            GmViewSetCamera(view, eye, target, 0.9f);
        };
        auto click = [&] (uint32_t doubleClick) {
            Send(view, FRAME_MSG_MOUSE_DOWN, FrameMsgMouse{ 0, doubleClick, 0.0f, 0.0f, 1, 1, 0 });
            Send(view, FRAME_MSG_MOUSE_UP, FrameMsgMouse{ 0, 0, 0.0f, 0.0f, 1, 0, 0 });
        };
        look({ 0, -600, -800 }, { 0, 0, 0 });
        GmTestSetPickAgent(PICKED);
        click(0);
        click(1);
        ASSERT_EQ(Selections().size(), 2u);
        EXPECT_EQ(Selections()[0].id, PICKED);
        EXPECT_EQ(Selections()[0].selectFlags, GAME_SELECT_FLAG_DUE_TO_CLICK);
        EXPECT_EQ(Selections()[1].selectFlags, GAME_SELECT_FLAG_DUE_TO_CLICK | GAME_SELECT_FLAG_DBL_CLICK);
        // No agent there: the character walks to the point, which the
        // ground cursor marks.
        GmTestSetPickAgent(0);
        GmTestTargetCalls().clear();
        CharMoveRequest before = {};
        CharCliGetLastMove(&before);
        click(0);
        EXPECT_EQ(Selections().size(), 2u);
        CharMoveRequest walk = {};
        CharCliGetLastMove(&walk);
        EXPECT_EQ(walk.count, before.count + 1);
        EXPECT_EQ(walk.kind, 2u) << "a walk to the point";
        EXPECT_EQ(std::count_if(GmTestTargetCalls().begin(), GmTestTargetCalls().end(), [] (const std::string & c) { return c.rfind("cursor", 0) == 0; }), 1);
        WalkStop();
        // Looking at the sky: nothing is picked.
        GmTestPickMasks().clear();
        GmTestSetPickAgent(PICKED);
        look({ 0, -600, -800 }, { 0, 0, -5000 });
        click(0);
        EXPECT_TRUE(GmTestPickMasks().empty());
        EXPECT_EQ(Selections().size(), 2u);
        FrameDestroy(probe);
    });
}

// The weapon set keys and the cycle key reach the weapon bar; the cycle
// goes back with Shift.
TEST_F(ViewInput, WeaponBarKeys) {
    static std::vector<std::pair<uint32_t, uintptr_t>> s_bar;
    s_bar.clear();
    In([] {
        const FrameId view = Create();
        const FrameId bar = FrameGetChild(view, 113);
        ASSERT_NE(bar, 0u);
        FrameAddClass(
            bar, [] (const FrameMsgHdr & hdr, void * msg, void * result) -> int32_t {
                if (hdr.msgId == 70 || hdr.msgId == 71) {
                    s_bar.emplace_back(hdr.msgId, reinterpret_cast<uintptr_t>(msg));
                    return 0;
                }
                return FrameDefProc(hdr, msg, result);
            },
            0);
        for (uint32_t key : { 129u, 132u, 134u })
            Key(view, key, true);
        Send(view, FRAME_MSG_KEY_DOWN, FrameMsgKey{ 134, 0, 0x4 });
        EXPECT_EQ(s_bar, (std::vector<std::pair<uint32_t, uintptr_t>>{ { 70, 0 }, { 70, 3 }, { 71, 1 }, { 71, 0 } }));
    });
}
