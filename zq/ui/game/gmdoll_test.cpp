// The character doll: its framing presets and springs, presets chosen
// before and after its model loads, equipment, the background colour and
// the mouse; and the agent doll driving it.
#include "zq/ui/game/gmdoll.h"
#include "zq/ui/game/gmview.h"
#include "zq/ui/game/test/gmavdouble.h"
#include "zq/ui/game/test/gmboxmodel.h"
#include "zq/ui/uitest.h"

#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/math.h"
#include "engine/frame/frlocal.h"
#include "engine/model/mdlapi.h"
#include "engine/text/text.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charplayer.h"
#include "zq/mission/cli/missioncli.h"

#include <cmath>
#include <vector>

namespace {

// GmDollFrame mixes two framings linearly. At blend 0 the target is the part's position with the
// preset's height offset added to z (-60 becomes -68.7); at blend 1 it is a fixed point on the
// body's axis, which the part does not influence.
TEST(DollFraming, PresetsBlendTowardTheWholeBody) {
    const GmDollPreset & head = GmDollGetPreset(0);
    const MathVec3 part = { 1, 2, -60 };
    struct Case {
        float blend;
        bool scaled;
        MathVec3 target;
        float fov;
    };
    // At blend 0.5 each value lies halfway: z is (-68.7 - 40.12) / 2 = -54.41 and the field of
    // view (0.22 + 0.9075712) / 2 = 0.5638. The scaled flag moves only the whole-body end, from
    // -40.12 to -34.
    const Case cases[] = {
        { 0, false, { 1, 2, -60 - 8.7f }, 0.22f },
        { 1, false, { 0, 0, -40.12f }, DOLL_FOV_WIDE },
        { 1, true, { 0, 0, -34 }, DOLL_FOV_WIDE },
        { 0.5f, false, { 0.5f, 1, (-68.7f - 40.12f) / 2 }, (0.22f + DOLL_FOV_WIDE) / 2 },
        // The blend is kept within 0..1.
        { -3, false, { 1, 2, -68.7f }, 0.22f },
        { 7, true, { 0, 0, -34 }, DOLL_FOV_WIDE },
    };
    for (const Case & c : cases) {
        // A part size of 0 is enough here because preset 0 brings its own field of view. A
        // computed one would come out at the ten degree minimum, 0.1745, and not at 0.22.
        const GmDollFraming f = GmDollFrame(head, part, 0, c.blend, c.scaled);
        EXPECT_NEAR(f.target.x, c.target.x, 1e-4) << c.blend;
        EXPECT_NEAR(f.target.y, c.target.y, 1e-4) << c.blend;
        EXPECT_NEAR(f.target.z, c.target.z, 1e-4) << c.blend;
        EXPECT_NEAR(f.fov, c.fov, 1e-5) << c.blend;
    }
}

TEST(DollFraming, ThePortraitPresetTakesItsFieldOfViewFromThePartSize) {
    const GmDollPreset & body = GmDollGetPreset(DOLL_PRESET_PORTRAIT);
    // Size 72 gives 2 atan(50.4 / 110), about 0.859. Size 1 would give about 0.013 and is raised
    // to the minimum.
    EXPECT_NEAR(GmDollPresetFov(body, 72), 2 * std::atan(0.7f * 72 / 110), 1e-6);
    // Never below ten degrees.
    EXPECT_NEAR(GmDollPresetFov(body, 1), 0.17453294f, 1e-7);
    // Preset 6 has a fixed field of view, so the size passed must not matter: computed from 72 it
    // would be 0.859.
    EXPECT_NEAR(GmDollPresetFov(GmDollGetPreset(6), 72), 0.9075712f, 1e-7);
    EXPECT_NEAR(GmDollGetPreset(5).angle, -27.7f, 1e-6);
    EXPECT_TRUE(GmDollGetPreset(1).faceCamera);
}

// The steps cover 2 seconds, eight times the smoothing time, so the spring has to be nearly at
// rest by the end. Starting above the goal, an overshoot would show as a value below 0 and an
// oscillation as a value above the last one.
TEST(DollSprings, CriticallyDampedSpringsSettleWithoutOvershoot) {
    GmDollSpring s = { 10, 0, 0, 0.25f };
    float last = s.value;
    for (int i = 0; i < 120; ++i) {
        GmDollSpringStep(&s, 1.0f / 60);
        EXPECT_LE(s.value, last);
        EXPECT_GE(s.value, 0);
        last = s.value;
    }
    EXPECT_NEAR(s.value, 0, 0.01);
    // One long step lands close to the goal too; no time changes nothing.
    GmDollSpring big = { -5, 5, 0, 0.5f };
    // With smoothing 0.5 the rate is 2 / 0.5 = 4, so x is 40 and k about 1 / 11508. The remaining
    // distance is 10 * 41 * k, about 0.036, which leaves the value near 4.964. A plain Euler step
    // of this length would fly far past the goal.
    GmDollSpringStep(&big, 10);
    EXPECT_GT(big.value, 4.9f);
    EXPECT_LE(big.value, 5.0f);
    GmDollSpring still = { 1, 2, 0.5f, 0.25f };
    // Zero seconds must leave the spring exactly as it was, including a velocity it already has,
    // hence the comparisons without a tolerance.
    GmDollSpringStep(&still, 0);
    EXPECT_EQ(still.value, 1);
    EXPECT_EQ(still.velocity, 0.5f);
    // The formula's first step from rest.
    GmDollSpring one = { 1, 0, 0, 0.25f };
    GmDollSpringStep(&one, 0.1f);
    // The rate is 2 / smoothing = 8, so x is 0.8. k is the reciprocal of the cubic series of e^x,
    // about 0.4535, close to e^-0.8. The value becomes 1.8 * k, about 0.816, and the velocity -6.4
    // * k, about -2.90.
    const float x = 8 * 0.1f, k = 1 / (1 + x + x * x / 2 + x * x * x / 6);
    EXPECT_NEAR(one.value, (1 + 0.1f * 8) * k, 1e-6);
    EXPECT_NEAR(one.velocity, -8 * 0.1f * 8 * k, 1e-5);
}

// Fixture for dolls in a real frame tree, with a box model stored in a temporary archive. Tests
// send a doll messages, advance time with Frames and read the outcome through State; notifications
// to the parent collect in Notes.
class Dolls : public uitest::RootInterface {
protected:
    CFileTestDir m_dir{ L"zq-gmdoll" };
    HArchive m_archive = nullptr;
    std::vector<uint32_t> m_notes;

    void SetUp () override {
        uitest::RootInterface::SetUp();
        int error = 0;
        m_archive = ArchiveOpen(m_dir.Path(L"data.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        ASSERT_TRUE(m_archive) << error;
        // The archive has to be the default before the box is stored, since neither storing it nor
        // opening it by path in Box names an archive.
        ArchiveSetDefault(m_archive);
        ASSERT_TRUE(gmtest::StoreBoxModel(0x7001, 0x7101, 0xffc03020, 0xff2040c0, { 36543, 39456 }));
        // The list is static and outlives each fixture, so notifications of an earlier test would
        // otherwise be counted here.
        Notes().clear();
    }
    // The order matters: the agents and the frames, whose dolls keep model handles of their own,
    // go before the model system shuts down, and the archive the models came from is closed last.
    void TearDown () override {
        In([] { GmTestAgentClear(); });
        uitest::RootInterface::TearDown();
        ModelShutdown();
        FileTestCloseArchive(m_archive);
    }
    // Static because Parent is a plain frame procedure and has no fixture instance to reach.
    static std::vector<uint32_t> & Notes () {
        static std::vector<uint32_t> s_notes;
        return s_notes;
    }
    // A parent that keeps its children's notifications (id << 16 | value).
    static int32_t Parent (const FrameMsgHdr & hdr, void * msg, void * result) {
        if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
            const auto & n = *static_cast<const FrameNotify *>(msg);
            // The range 6 to 9 takes in the notifications of the character doll and of the agent
            // doll, so one parent serves both. A press with button 0 is kept as 6 << 16 = 0x60000.
            if (n.notifyId >= GM_DOLL_NOTIFY_PRESS && n.notifyId <= AGENT_DOLL_NOTIFY_HOVER)
                Notes().push_back(n.notifyId << 16 | n.value);
            return 0;
        }
        return FrameDefProc(hdr, msg, result);
    }
    // Each call makes a parent of its own, so two dolls in one test do not share a frame; the doll
    // is its child 1.
    FrameId MakeDoll (uint32_t style, FrameProc proc = GmDollProc) {
        FrameId doll = 0;
        In([&] {
            const FrameId parent = FrameCreate(UiGetRootFrame(), 0, 77, Parent, nullptr, nullptr);
            FrameSetRect(parent, { 10, 10 }, { 200, 300 });
            doll = FrameCreate(parent, style | FRAME_STYLE_FILL_PARENT, 1, proc, nullptr, nullptr);
        });
        return doll;
    }
    // The caller owns the returned handle and must close it.
    static HModel Box () {
        const MathVec3 at = {};
        return ModelCreate(gmtest::BoxIdPath(0x7001).c_str(), &at, MODEL_CREATE_SHOW_AT_ONCE, nullptr);
    }
    // A frame that is no doll fails the test but still returns a zeroed state, so the checks that
    // follow run on defined values.
    GmDollState State (FrameId doll) {
        GmDollState s = {};
        In([&] { EXPECT_TRUE(GmDollGetState(doll, &s)); });
        return s;
    }
    // Frames of 20 ms, as the frame loop announces them before drawing.
    void Frames (unsigned ms) {
        In([&] {
            // The time is rounded up to whole frames: 50 ms runs at t = 0, 20 and 40, three frames
            // or 60 ms in all.
            for (unsigned t = 0; t < ms; t += 20) {
                FrameMsgPreDraw preDraw = { 0.02f };
                CMsg::Broadcast(FRAME_MSG_PRE_DRAW, &preDraw, nullptr);
            }
        });
    }
    // Private messages as callers send them; the frame system's own (the
    // mouse) as it delivers them.
    void Send (FrameId frame, uint32_t msgId, void * msg) {
        // msg is either the address of a record or, for messages that carry a plain number such as
        // an agent, that number cast to a pointer.
        In([&] {
            if (msgId >= FRAME_MSG_EX)
                FrameSendMessage(frame, msgId, msg, nullptr);
            else
                CMsg::Lookup(frame)->msg.Send(msgId, msg, nullptr);
        });
    }
    void ShowBox (FrameId doll) {
        In([&] {
            HModel box = Box();
            ASSERT_TRUE(ModelIsReady(box));
            // Without a composite the record's ready model is what the doll shows. Closing the
            // local handle afterwards is fine because the doll keeps one of its own.
            const GmDollModel record = { nullptr, box };
            FrameSendMessage(doll, GM_DOLL_MSG_SET_MODEL, const_cast<GmDollModel *>(&record), nullptr);
            HandleClose(box);
        });
    }
};

TEST_F(Dolls, APresetChosenBeforeTheModelLoadsIsAppliedOnLoad) {
    const FrameId doll = MakeDoll(0);
    GmDollState s = State(doll);
    // A new doll starts on the free camera with the widest view and a quarter turn, before any
    // preset has computed a framing.
    EXPECT_EQ(s.preset, DOLL_PRESET_FREE);
    EXPECT_NEAR(s.fov.value, DOLL_FOV_WIDE, 1e-6);
    EXPECT_NEAR(s.angle.value, 3.14159265f / 2, 1e-6);
    EXPECT_NEAR(s.target.z, -34, 1e-6);
    // The second value asks for the change at once. Without a model there is no part to aim at, so
    // the preset is only remembered as pending and the current one stays free.
    uint32_t preset[2] = { 0, 1 };
    Send(doll, GM_DOLL_MSG_SET_PRESET, preset);
    s = State(doll);
    EXPECT_EQ(s.preset, DOLL_PRESET_FREE);
    EXPECT_EQ(s.pendingPreset, 0u);
    ShowBox(doll);
    Frames(100);
    s = State(doll);
    EXPECT_TRUE(s.loaded);
    EXPECT_EQ(s.preset, 0u);
    EXPECT_EQ(s.pendingPreset, DOLL_PRESET_FREE);
    // Framed at once on the head's point (the box's attachment points sit
    // at its first bone).
    EXPECT_NEAR(s.fov.value, 0.22f, 1e-3);
    // A preset past the table is refused; with the model loaded a new one
    // applies at once.
    uint32_t bad[2] = { 15, 1 };
    // The table holds presets 0 to 13 and 14 stands for the free camera, so 15 is the first number
    // outside both. The current preset must survive the refusal.
    Send(doll, GM_DOLL_MSG_SET_PRESET, bad);
    EXPECT_EQ(State(doll).preset, 0u);
    uint32_t next[2] = { 10, 1 };
    // No frame runs between this message and the state read below: with the model loaded and the
    // change asked for at once, the spring's value itself jumps, not just its goal.
    Send(doll, GM_DOLL_MSG_SET_PRESET, next);
    s = State(doll);
    EXPECT_EQ(s.preset, 10u);
    EXPECT_NEAR(s.fov.value, 0.5f, 1e-3);
    // The portrait's view is as wide as the model is broad: the box's
    // bounding cylinder (the model writer's, radius 36 and 72 tall) gives
    // 2 atan(0.7 x 36 / 110), not the whole height's 2 atan(0.7 x 72 / 110).
    uint32_t portrait[2] = { DOLL_PRESET_PORTRAIT, 1 };
    // Radius 36 gives about 0.450 and the full height would give about 0.859, so the tolerance
    // tells the two apart. Both lie above the ten degree minimum and are not hidden by it.
    Send(doll, GM_DOLL_MSG_SET_PRESET, portrait);
    s = State(doll);
    EXPECT_EQ(s.preset, DOLL_PRESET_PORTRAIT);
    EXPECT_NEAR(s.fov.value, 2 * std::atan(0.7f * 36 / 110), 1e-3);
}

TEST_F(Dolls, EquipmentWaitsForTheModelAndStyle20000IgnoresIt) {
    const FrameId doll = MakeDoll(0);
    const FrameId fixed = MakeDoll(DOLL_STYLE_NO_EQUIP);
    struct Case {
        uint32_t item, slot, dye;
    };
    // No item is live in the item client: every item reads as none; slot 9
    // (the item client's "none") and past it change nothing.
    const Case cases[] = { { 0, 0, 7 }, { 1234, 3, 9 }, { 55, 9, 1 }, { 56, 40, 1 } };
    // Both dolls get the same records, so a difference between them can come only from the style.
    for (const Case & c : cases) {
        uint32_t record[3] = { c.item, c.slot, c.dye };
        Send(doll, GM_DOLL_MSG_EQUIP, record);
        Send(fixed, GM_DOLL_MSG_EQUIP, record);
    }
    const GmDollState s = State(doll);
    // The dye is stored even where the item resolves to none: slot 3 ends with dye 9 and item 0.
    EXPECT_EQ(s.dyes[0], 7u);
    EXPECT_EQ(s.dyes[3], 9u);
    EXPECT_EQ(s.items[3], 0u);
    const GmDollState f = State(fixed);
    for (unsigned slot = 0; slot < DOLL_SLOTS; ++slot)
        EXPECT_EQ(f.dyes[slot], 0u) << slot;
    // The build made no model (the composite is not in this program) and
    // nothing asserted.
    EXPECT_EQ(s.model, nullptr);
}

TEST_F(Dolls, TheBackgroundColourEasesInUnlessNow) {
    const FrameId doll = MakeDoll(DOLL_STYLE_BACKGROUND);
    uint32_t now[2] = { 0xff204080, 1 };
    Send(doll, GM_DOLL_MSG_SET_COLOR, now);
    EXPECT_EQ(State(doll).color, 0xff204080u);
    uint32_t eased[2] = { 0xffffffff, 0 };
    // Until a frame passes the shown colour stays the old one; the message only sets where it is
    // heading.
    Send(doll, GM_DOLL_MSG_SET_COLOR, eased);
    EXPECT_EQ(State(doll).color, 0xff204080u);
    ShowBox(doll);
    Frames(50);
    // The low byte is compared because it has to travel from 0x80 to 0xff; strictly between the
    // two means the colour is under way after three frames.
    const uint32_t mid = State(doll).color;
    EXPECT_GT(mid & 0xff, 0x80u);
    EXPECT_LT(mid & 0xff, 0xffu);
    // The final comparison is exact, so the easing has to arrive at its goal and not merely come
    // close to it.
    Frames(3000);
    EXPECT_EQ(State(doll).color, 0xffffffffu);
}

TEST_F(Dolls, TheMouseTurnsTheDollAndTheWheelKeepsTheBlendWithinRange) {
    const FrameId doll = MakeDoll(0);
    ShowBox(doll);
    uint32_t mouse[3] = { 1, 0, 2 };
    Send(doll, GM_DOLL_MSG_SET_MOUSE, mouse);
    Frames(50);
    EXPECT_EQ(State(doll).preset, 2u);
    // The goal is read and not the value, because the goal moves as soon as a message arrives
    // while the value follows over later frames.
    const float angle = State(doll).angle.goal;
    FrameMsgMouse drag = {};
    drag.x = 100;
    drag.y = 100;
    // A drag of 100 units on both axes changes the angle's goal by -0.2 and the blend by 0.2, that
    // is 0.002 per unit.
    Send(doll, FRAME_MSG_MOUSE_DELTA, &drag);
    GmDollState s = State(doll);
    EXPECT_NEAR(s.angle.goal, angle - 0.2f, 1e-4);
    EXPECT_NEAR(s.blend, 0.2f, 1e-5);
    // Flag 2 of the drag keeps the angle.
    drag.modifiers = 2;
    Send(doll, FRAME_MSG_MOUSE_DELTA, &drag);
    EXPECT_NEAR(State(doll).angle.goal, angle - 0.2f, 1e-4);
    // The signed wheel delta travels in the unsigned button field. Five notches up and then ten
    // double ones down run into both ends of the range, and the exact comparisons show that the
    // blend is clamped there.
    for (int32_t delta : { 120, 120, 120, 120, 120 }) {
        FrameMsgMouse wheel = {};
        wheel.button = (uint32_t)delta;
        Send(doll, FRAME_MSG_WHEEL, &wheel);
    }
    EXPECT_EQ(State(doll).blend, 1.0f);
    for (int i = 0; i < 10; ++i) {
        FrameMsgMouse wheel = {};
        wheel.button = (uint32_t)-240;
        Send(doll, FRAME_MSG_WHEEL, &wheel);
    }
    EXPECT_EQ(State(doll).blend, 0.0f);
    Frames(2000);
    s = State(doll);
    EXPECT_GE(s.blendSpring.value, 0.0f);
    EXPECT_LE(s.blendSpring.value, 1.0f);
    // Pressing notifies the parent; a disabled doll neither turns nor
    // notifies.
    FrameMsgMouse press = {};
    Send(doll, FRAME_MSG_MOUSE_DOWN, &press);
    // Comparing the whole list also shows that the drags and wheel turns before the press sent no
    // notification of these kinds.
    EXPECT_EQ(Notes(), (std::vector<uint32_t>{ GM_DOLL_NOTIFY_PRESS << 16 }));
    uint32_t off[3] = { 0, 0, 2 };
    Send(doll, GM_DOLL_MSG_SET_MOUSE, off);
    // The modifier has to be cleared first: with flag 2 still set the angle would stay put anyway,
    // and the check would say nothing about the disabled mouse.
    drag.modifiers = 0;
    Send(doll, FRAME_MSG_MOUSE_DELTA, &drag);
    Send(doll, FRAME_MSG_MOUSE_DOWN, &press);
    EXPECT_NEAR(State(doll).angle.goal, angle - 0.2f, 1e-4);
    EXPECT_EQ(Notes().size(), 1u);
}

TEST_F(Dolls, TheAgentDollShowsAnAgentsModelAndHidesWithoutOne) {
    const FrameId agentDoll = MakeDoll(AGENT_DOLL_STYLE_ENABLE_BACKGROUND | AGENT_DOLL_STYLE_BACKGROUND_CHILD, GmAgentDollProc);
    FrameId doll = 0;
    HModel box = nullptr;
    In([&] {
        doll = FrameGetChild(agentDoll, AGENT_DOLL_CHILD_DOLL);
        EXPECT_TRUE(FrameGetChild(agentDoll, AGENT_DOLL_CHILD_BACKGROUND));
        // The child carries the character doll's own style bits. The scaled one was not among the
        // styles given to the agent doll, which adds it by itself.
        EXPECT_TRUE(FrameTestStyles(doll, DOLL_STYLE_BACKGROUND | DOLL_STYLE_SCALED));
        EXPECT_FALSE(FrameIsVisible(doll));
        box = Box();
        const float at[3] = { 0, 0, 0 };
        // The agent gets its model before the doll is pointed at it, so that the doll finds a look
        // straight away.
        GmTestAgentSet(40, at, 72);
        GmTestAgentSetModel(40, box);
    });
    Send(agentDoll, AGENT_DOLL_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)40));
    GmDollState s = State(doll);
    In([&] { EXPECT_TRUE(FrameIsVisible(doll)); });
    EXPECT_TRUE(s.model);
    uint32_t preset[2] = { 3, 1 };
    Send(agentDoll, AGENT_DOLL_MSG_SET_PRESET, preset);
    // Set bits are components left out, so the portrait keeps those of bits 0 to 3 and 7. The mask
    // is in place before any frame runs, while the preset is checked only after some have.
    EXPECT_EQ(State(doll).partMask, 0xFFFFFF70u);
    Frames(100);
    EXPECT_EQ(State(doll).preset, 3u);
    // The same agent again changes nothing; agent 0 hides the doll.
    Send(agentDoll, AGENT_DOLL_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)40));
    EXPECT_EQ(State(doll).preset, 3u);
    // A null message is agent 0.
    Send(agentDoll, AGENT_DOLL_MSG_SET_AGENT, nullptr);
    In([&] { EXPECT_FALSE(FrameIsVisible(doll)); });
    // The doll's press reaches the agent doll's parent as notification 8.
    FrameMsgMouse press = {};
    // The inner doll reports 6 to the agent doll, which sends its own 8 upward. The list holds 8
    // << 16 alone, so the inner notification does not reach the outer parent.
    Send(doll, FRAME_MSG_MOUSE_DOWN, &press);
    EXPECT_EQ(Notes(), (std::vector<uint32_t>{ AGENT_DOLL_NOTIFY_PRESS << 16 }));
    In([&] {
        FrameDestroy(agentDoll);
        HandleClose(box);
    });
}

// A look that comes after the doll was made dresses it: the doll follows
// the character client's look broadcast for its own agent only.
TEST_F(Dolls, TheAgentDollTakesALookThatComesLater) {
    const FrameId agentDoll = MakeDoll(AGENT_DOLL_STYLE_ENABLE_BACKGROUND | AGENT_DOLL_STYLE_BACKGROUND_CHILD, GmAgentDollProc);
    FrameId doll = 0;
    HModel box = nullptr;
    In([&] {
        doll = FrameGetChild(agentDoll, AGENT_DOLL_CHILD_DOLL);
        box = Box();
        const float at[3] = { 0, 0, 0 };
        GmTestAgentSet(40, at, 72);
    });
    // The agent exists but has no model yet, so the doll has nothing to show.
    Send(agentDoll, AGENT_DOLL_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)40));
    EXPECT_FALSE(State(doll).model);
    In([&] {
        GmTestAgentSetModel(40, box);
        // Agent 40's model is already available at this point. That the doll stays empty shows
        // that it neither reacts to another agent's broadcast nor looks for the model by itself.
        FrameBroadcast(UI_MSG_AGENT_LOOK_CHANGED, reinterpret_cast<void *>((uintptr_t)41), nullptr);
    });
    EXPECT_FALSE(State(doll).model);
    In([&] { FrameBroadcast(UI_MSG_AGENT_LOOK_CHANGED, reinterpret_cast<void *>((uintptr_t)40), nullptr); });
    EXPECT_TRUE(State(doll).model);
    In([&] {
        FrameDestroy(agentDoll);
        HandleClose(box);
    });
}

// A speech bubble's portrait is a doll of the look the agent view copies
// for the speaker, another player's dressed in its display record; it
// follows the bubble's opacity. A speaker without a look has none.
TEST_F(Dolls, TheSpeechBubblesPortraitShowsTheSpeakersLook) {
    // Four kinds of speaker are needed: 40 has a model only, 41 is also player 9 with a display
    // record, 42 exists without a model, and 43 is never set up.
    HModel box = nullptr;
    In([&] {
        box = Box();
        const float at[3] = { 0, 0, 0 };
        GmTestAgentSet(40, at, 72);
        GmTestAgentSetModel(40, box);
        GmTestAgentSet(41, at, 72);
        GmTestAgentSetModel(41, box);
        GmTestAgentSetPlayer(41, 9);
        ASSERT_TRUE(CharCliPlayerSetRecord({ 9, 0x00300001, 0 }));
        GmTestAgentSet(42, at, 72); // a view without a model
    });
    struct Case {
        unsigned agent;
        bool portrait;
        uint32_t appearance;
        uint32_t style; // the second queue's bubble has it at the right
    };
    const Case cases[] = { { 40, true, 0, 0 }, { 40, true, 0, GM_AGENT_DIALOGUE_STYLE_RIGHT }, { 41, true, 0x00300001, 0 }, { 42, false, 0, 0 }, { 43, false, 0, 0 } };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.agent << " " << c.style);
        FrameId bubble = 0, doll = 0;
        In([&] {
            const std::wstring name = TextEncode(1);
            GmAgentDialogueCreate create = { c.agent, name.c_str(), name.c_str(), 3000 };
            bubble = FrameCreate(UiGetRootFrame(), c.style, 78, GmAgentDialogueProc, &create, nullptr);
            // Child 2 of the bubble is the portrait; it is absent when the speaker has no look.
            doll = FrameGetChild(bubble, 2);
            ASSERT_EQ(doll != 0, c.portrait);
            if (!doll)
                return;
            EXPECT_TRUE(FrameTestStyles(doll, DOLL_STYLE_BACKGROUND_ALT));
            // 70 by 70 at the top, against its side.
            FrameSetRect(bubble, { 10, 10 }, { 300, 100 });
            // The rectangles are read within the same call that sets the bubble's, so the layout
            // has to be run by hand first.
            IFrameLayoutPass();
            const MathRect r = IFrameLookup(doll)->rect.m_outer;
            const MathRect b = IFrameLookup(bubble)->rect.m_client;
            EXPECT_FLOAT_EQ(r.x1 - r.x0, 70);
            EXPECT_FLOAT_EQ(r.y1 - r.y0, 70);
            // y1 is the top edge, so equal y1 values put the portrait against the top of the
            // bubble.
            EXPECT_FLOAT_EQ(r.y1, b.y1);
            if (c.style) {
                EXPECT_FLOAT_EQ(r.x1, b.x1);
            } else {
                EXPECT_FLOAT_EQ(r.x0, b.x0);
            }
            FrameSetOpacity(bubble, 0.5f);
            const FrameMsgTick tick = { 0.02f, 0.02f };
            // The tick comes after the bubble's opacity is set and before the doll's is read,
            // giving the bubble its chance to pass the value on.
            CMsg::Broadcast(FRAME_MSG_TICK, const_cast<FrameMsgTick *>(&tick), nullptr);
        });
        if (doll) {
            const GmDollState s = State(doll);
            EXPECT_FLOAT_EQ(s.opacity, 0.5f);
            // No pre-draw frame has run, so the portrait preset may still be waiting for a model;
            // pending and applied both count.
            EXPECT_EQ(s.pendingPreset == 3 || s.preset == 3, true);
            EXPECT_FALSE(s.mouseEnabled);
            // A player's doll is checked by the appearance word of its record, not by a model,
            // since composites build none in this program.
            if (c.appearance) {
                EXPECT_EQ(s.appearance, c.appearance);
            } else {
                EXPECT_TRUE(s.model);
            }
        }
        In([&] { FrameDestroy(bubble); });
    }
    In([&] {
        // The player records are not part of the fixture, so they are removed here to keep them
        // from later tests.
        CharCliPlayerRemoveAllRecords();
        HandleClose(box);
    });
}

TEST(AgentDollFlags, TheControlledCharactersFormsFollowItsDisplayWordByMapKind) {
    struct Case {
        uint32_t word;
        unsigned map;
        uint32_t missionFlags;
        bool record;
        uint32_t flags;
    };
    // The word holds a pair of bits per flag. Pair 00 shows the form on both map kinds and 01 in
    // outposts only, so 0x55 gives 0xf there and 0 on a game map, while 0x04 clears just flag 0x2
    // and leaves 0xd. Mission flag 0x40000 brings back slots 7 and 8 (0xc) on a game map unless
    // 0x40000000 is set too. A stored record drops the appearance flag, turning 0xf into 0xe; on
    // map kind 7 it gives 0xc whatever the word's 0xff says.
    const Case cases[] = {
        { 0, MISSION_MAP_OUTPOST, 0, false, 0xf },
        { 0xaa, MISSION_MAP_OUTPOST, 0, false, 0 },
        { 0x55, MISSION_MAP_OUTPOST, 0, false, 0xf },
        { 0x55, MISSION_MAP_GAME, 0, false, 0 },
        { 0x55, MISSION_MAP_GAME, 0x40000, false, 0xc },
        { 0x55, MISSION_MAP_GAME, 0x40040000, false, 0 },
        { 0x04, MISSION_MAP_GAME, 0, false, 0xd },
        { 0, 7, 0x40000, false, 0 },
        { 0, MISSION_MAP_OUTPOST, 0, true, 0xe },
        { 0xff, 7, 0, true, 0xc },
    };
    for (const Case & c : cases)
        EXPECT_EQ(GmAgentDollFlags(c.word, c.map, c.missionFlags, c.record), c.flags) << std::hex << c.word << " " << c.map << " " << c.missionFlags;
}

} // namespace
