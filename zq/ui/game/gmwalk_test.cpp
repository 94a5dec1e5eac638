// Walking: double taps, turning rates, strafe directions, the network
// rules of the keyboard walk, and when mouse walking starts.
#include "zq/ui/game/gmcam.h"
#include "zq/ui/game/gmwalk.h"
#include "zq/ui/game/test/gmavdouble.h"
#include "zq/ui/game/test/gmflatmap.h"
#include "zq/ui/uitest.h"

#include "base/rtl/testcatch.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charmove.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charworld.h"
#include "zq/mission/cli/mcconst.h"

#include "engine/agent/agent.h"
#include "engine/agent/agint.h"

#include "base/rtl/time.h"

#include <cmath>

namespace {

using Interface = uitest::RootInterface;

// Drives the walking code through its public input functions and checks the last move request, the
// facing, the turn value and the camera requests that result. The fixture sets up one controlled
// agent with the view along +x, and expected directions are relative to that. Tests feed input,
// move the clock with Later and call WalkUpdate themselves, so an effect shows only after the
// update that follows the input. Tap timers never run out on their own; a test that needs one to
// expire calls WalkOnTapTimer.
constexpr float PI = 3.14159265358979f;
constexpr float DEG = PI / 180.0f;
constexpr unsigned AGENT = 9;
constexpr unsigned PLAYER = 4;

// In radians, between -PI and PI, with left of +x positive. A character facing -x can read as
// either end of the range, so such checks take the absolute value.
float FacingAngle () {
    MathVec2 f = {};
    CharCliGetFacing(&f);
    return std::atan2(f.y, f.x);
}

// The request's count tells whether a new one was made since an earlier call, and send whether it
// went out or stayed local.
CharMoveRequest LastMove () {
    CharMoveRequest move = {};
    CharCliGetLastMove(&move);
    return move;
}

class Walking : public Interface {
protected:
    void SetUp () override {
        Interface::SetUp();
        In([] {
            GmTestAgentClear();
            const float position[3] = { 0.0f, 0.0f, -50.0f };
            GmTestAgentSet(AGENT, position, 100.0f);
            CharCliPlayerAdd(PLAYER, AGENT, L"Walker");
            CharCliAgentSetControlled(AGENT);
            CharCliSetFacing({ 1.0f, 0.0f });
            GmCamReset();
            GmCamFollowAgent(AGENT);
            // The view looks along +x.
            MathVec3 eye, lookAt;
            float fov;
            // Ten steps of 10 ms bring the camera to its place behind the agent; the walking code
            // reads the view direction from it.
            for (unsigned i = 0; i < 10; ++i)
                GmCamUpdate(0.01f, &eye, &lookAt, &fov);
            WalkSetPlayer(PLAYER);
            // Needed for each test, because WalkShutdown in TearDown clears the flags and double
            // taps are off without them.
            WalkSetDoubleTap(true);
        });
    }
    void TearDown () override {
        In([] {
            // Shut down while the fixture's camera and agent are still there, since the reset
            // inside withdraws any camera requests still held.
            WalkShutdown();
            GmCamReset();
            CharCliAgentSetControlled(0);
            GmTestAgentClear();
        });
        Interface::TearDown();
    }
    // The walk's clock moves on; the frames do not run, so the double-tap
    // timers are fired by the tests themselves.
    void Later (unsigned ms) {
        // Moves the clock only; no update runs until the test calls one.
        In([ms] { TimeAdvance(ms); });
    }
    static void Key (uint32_t command, bool down) {
        bool handled = false;
        if (down)
            WalkKeyDown(command, &handled);
        else
            WalkKeyUp(command, &handled);
        // Fits the commands that handle both press and release. Turn-around and auto-run report
        // their release as not handled and would fail here.
        EXPECT_TRUE(handled) << command;
    }
};

TEST_F(Walking, DoubleTapForwardRunsAndBackwardStops) {
    In([] {
        Key(WALK_CMD_FORWARD, true);
        Key(WALK_CMD_FORWARD, false);
    });
    Later(100);
    In([] {
        // The tap of the first press is still set, as no timer has run, so this press counts as
        // the second one.
        Key(WALK_CMD_FORWARD, true);
        EXPECT_TRUE(WalkIsAutoRun());
        Key(WALK_CMD_FORWARD, false);
        WalkUpdate(0.01f);
        EXPECT_TRUE(WalkIsAutoRun()) << "releasing forward keeps running";
        EXPECT_EQ(LastMove().forward, 1);
        EXPECT_TRUE(GmCamGetRequest(CAM_REQUEST_KEY_WALK));
        Key(WALK_CMD_BACKWARD, true);
        EXPECT_FALSE(WalkIsAutoRun());
        // Backward is released too, so the next part starts with no movement key down.
        Key(WALK_CMD_BACKWARD, false);
    });
    // Two presses with the tap timer run out between them are no double
    // tap.
    Later(300);
    // The double tap above used up its tap, so this press is a first one and sets the tap again.
    In([] { Key(WALK_CMD_FORWARD, true); });
    Later(300);
    In([] {
        // Code 1 is the forward key's state. This call stands in for the timer running out; moving
        // the clock by 300 ms would not clear the tap.
        WalkOnTapTimer(1);
        Key(WALK_CMD_FORWARD, false);
        Key(WALK_CMD_FORWARD, true);
        EXPECT_FALSE(WalkIsAutoRun());
    });
}

TEST_F(Walking, DoubleTapBackwardTurnsAround) {
    In([] {
        Key(WALK_CMD_BACKWARD, true);
        Key(WALK_CMD_BACKWARD, false);
        // The first press is an ordinary backward walk. The turn-around comes from the second
        // press alone.
        WalkUpdate(0.01f);
    });
    Later(100);
    In([] {
        Key(WALK_CMD_BACKWARD, true);
        Key(WALK_CMD_BACKWARD, false);
        WalkUpdate(0.01f);
        const CharMoveRequest move = LastMove();
        EXPECT_EQ(move.kind, 1u);
        // A distance of 2 tells the turn-around's short step from a key walk, which asks for 768.
        EXPECT_EQ(move.distance, 2.0f);
        EXPECT_NEAR(move.direction.x, -1.0f, 1e-4f) << "against the camera's view";
        EXPECT_NEAR(std::fabs(FacingAngle()), PI, 1e-4f);
        EXPECT_TRUE(GmCamGetRequest(CAM_REQUEST_KEY_WALK));
    });
    // 400 ms after the turn-around is inside its 500 ms; the 150 ms added below make 550 and pass
    // the limit.
    Later(400);
    In([] {
        WalkUpdate(0.01f);
        EXPECT_TRUE(GmCamGetRequest(CAM_REQUEST_KEY_WALK));
    });
    Later(150);
    In([] {
        WalkUpdate(0.01f);
        EXPECT_FALSE(GmCamGetRequest(CAM_REQUEST_KEY_WALK)) << "request 4 lasts 500 ms";
        // Without double taps a quick second press only walks backward.
        WalkSetDoubleTap(false);
        Key(WALK_CMD_BACKWARD, true);
        Key(WALK_CMD_BACKWARD, false);
        Key(WALK_CMD_BACKWARD, true);
        // Undoes the facing that the turn-around left, so that an angle near 0 below shows that no
        // second one took place.
        CharCliSetFacing({ 1.0f, 0.0f });
        WalkUpdate(0.01f);
        EXPECT_EQ(LastMove().forward, -1);
        EXPECT_NEAR(FacingAngle(), 0.0f, 1e-4f);
    });
}

TEST_F(Walking, TurningRates) {
    // Each case holds the keys from 0 to to seconds and measures only the part after from.
    struct Case {
        const char * what;
        bool forward;
        float from, to; // seconds of holding
        float degreesPerSecond;
    };
    const Case cases[] = {
        { "moving, first half second", true, 0.0f, 0.5f, 51.0f },
        { "moving, until 0.75 s", true, 0.5f, 0.75f, 67.8f },
        { "moving, until 1 s", true, 0.75f, 1.0f, 90.24f },
        { "moving, after 1 s", true, 1.0f, 1.5f, 120.0f },
        { "on the spot", false, 0.0f, 0.5f, 120.0f },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(k.what);
        In([&] {
            // Sets the hold time back to 0, so that each case starts again at the slowest rate.
            WalkReset();
            CharCliSetFacing({ 1.0f, 0.0f });
            if (k.forward)
                Key(WALK_CMD_FORWARD, true);
            Key(WALK_CMD_TURN_LEFT, true);
            const float dt = 0.01f;
            unsigned step = 0;
            // Brings the hold up to from seconds without measuring. The small margin keeps float
            // rounding from adding a step.
            for (; (float)step * dt < k.from - 1e-4f; ++step)
                WalkUpdate(dt);
            const float start = FacingAngle();
            for (; (float)step * dt < k.to - 1e-4f; ++step)
                WalkUpdate(dt);
            const float turned = CamWrapAngle(FacingAngle() - start) / DEG;
            // Degrees over seconds: 25.5° in the first half second make 51° a second, which is
            // 0.425 of the full 120°.
            EXPECT_NEAR(turned / (k.to - k.from), k.degreesPerSecond, 1.0f);
            Key(WALK_CMD_TURN_LEFT, false);
            if (k.forward)
                Key(WALK_CMD_FORWARD, false);
            // One more update after the release is what sends the stop; the turn on the spot ends
            // with one as well.
            WalkUpdate(dt);
            EXPECT_FALSE(CharCliIsMoving());
        });
    }
}

TEST_F(Walking, StrafeDirections) {
    // One case for each way of mixing the axes: forward counts double against the strafe, backward
    // counts the same.
    struct Case {
        const char * what;
        uint32_t axis;
        float degrees; // off the facing, positive to the left
    };
    const Case cases[] = {
        { "forward and strafe right", WALK_CMD_FORWARD, -26.565f },
        { "backward and strafe right", WALK_CMD_BACKWARD, -135.0f },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(k.what);
        In([&] {
            WalkReset();
            WalkSetDoubleTap(false);
            CharCliSetFacing({ 1.0f, 0.0f });
            Key(k.axis, true);
            Key(WALK_CMD_STRAFE_RIGHT, true);
            WalkUpdate(0.01f);
            const CharMoveRequest move = LastMove();
            // Backward and right add (-1, 0) and (0, -1), which points 135° to the right of the
            // facing.
            EXPECT_NEAR(std::atan2(move.direction.y, move.direction.x) / DEG, k.degrees, 0.01f);
            EXPECT_EQ(move.strafe, 1);
            Key(WALK_CMD_STRAFE_RIGHT, false);
            Key(k.axis, false);
        });
    }
}

// Turns a walking character by small and large angles and checks when the new direction is
// ignored, applied locally or sent.
TEST_F(Walking, KeyboardWalkSendsByTheTimeRules) {
    In([] {
        WalkSetDoubleTap(false);
        Key(WALK_CMD_FORWARD, true);
        WalkUpdate(0.01f);
        EXPECT_TRUE(LastMove().send);
    });
    // Changes the facing directly, with no turn key, so that only the rules about direction and
    // time can cause a send. The facing holds because the key walk has already begun and no longer
    // takes the camera's direction.
    auto turnBy = [] (float degrees) {
        const float angle = FacingAngle() + degrees * DEG;
        CharCliSetFacing({ std::cos(angle), std::sin(angle) });
    };
    // Cases build on each other. Times add up since the last send: 30, 60 and 510 ms, then 100 and
    // 260 ms. A case with 0 degrees keeps the turn of the case before it, still measured against
    // the last direction sent.
    struct Case {
        const char * what;
        float degrees;
        unsigned afterMs;
        bool moves;
        bool sends;
    };
    const Case cases[] = {
        { "2° within 50 ms: nothing", 2.0f, 30, false, false },
        { "2° after 50 ms: moved locally", 0.0f, 30, true, false },
        { "2° after 500 ms: sent", 0.0f, 450, true, true },
        { "40° within 250 ms: local only", 40.0f, 100, true, false },
        { "40° after 250 ms: sent", 0.0f, 160, true, true },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(k.what);
        Later(k.afterMs);
        In([&] {
            turnBy(k.degrees);
            // With a move that is held back the count stays the same and LastMove still returns
            // the older request, so send is checked only where a move is expected.
            const unsigned before = LastMove().count;
            WalkUpdate(0.01f);
            const CharMoveRequest move = LastMove();
            EXPECT_EQ(move.count != before, k.moves);
            if (k.moves) {
                EXPECT_EQ(move.send, k.sends);
            }
        });
    }
}

TEST_F(Walking, MouseWalkStartsAfterThePointerMoves) {
    In([] {
        // Arms the mouse with its clock stopped, so the full second that passes next must not
        // start the walk.
        WalkBeginMouseWalk();
        WalkUpdate(0.01f);
    });
    Later(1000);
    In([] {
        WalkUpdate(0.01f);
        EXPECT_FALSE(GmCamGetRequest(CAM_REQUEST_MOUSE_WALK)) << "the clock waits for the pointer";
        // The first real movement of the pointer starts the clock; the 750 ms count from here.
        WalkPointerMoved({ 100.0f, 100.0f });
    });
    Later(700);
    In([] {
        WalkUpdate(0.01f);
        EXPECT_FALSE(GmCamGetRequest(CAM_REQUEST_MOUSE_WALK));
    });
    // 700 and 60 make 760 ms, past the 750 that the first step needs.
    Later(60);
    In([] {
        WalkUpdate(0.01f);
        // The request goes up whether or not the pointer meets ground, so this test needs no map.
        EXPECT_TRUE(GmCamGetRequest(CAM_REQUEST_MOUSE_WALK));
        EXPECT_EQ(GmCamGetActiveMode(), CAM_MODE_MOUSE_WALK);
        // A second button ends it: the character faces the view.
        WalkSetButtons(2, true);
        EXPECT_FALSE(GmCamGetRequest(CAM_REQUEST_MOUSE_WALK));
        // Kind 4 is what a stop leaves as the last request, where a walk in a direction leaves
        // kind 1.
        EXPECT_EQ(LastMove().kind, 4u);
        // Timer codes past the key states are refused.
        WalkOnTapTimer(KEYSTATES);
    });
}

TEST_F(Walking, StickSteersAlongTheViewAtMostEvery16Ms) {
    In([] {
        // Straight up on the stick walks along the camera's view (+x).
        WalkSetSteer({ 0.0f, 1.0f });
        WalkUpdate(0.01f);
        EXPECT_TRUE(GmCamGetRequest(CAM_REQUEST_STEER));
        const CharMoveRequest first = LastMove();
        EXPECT_EQ(first.kind, 1u);
        EXPECT_NEAR(first.direction.x, 1.0f, 1e-4f);
        EXPECT_EQ(first.distance, 768.0f);
        // To the right: a new direction, but not within 16 ms.
        WalkSetSteer({ 1.0f, 0.0f });
        WalkUpdate(0.01f);
        // The clock has not moved since the first send, so the new stick direction is held back
        // and not yet requested.
        EXPECT_EQ(LastMove().count, first.count);
    });
    // Exactly 16 ms is enough, as the limit itself is included.
    Later(16);
    In([] {
        WalkUpdate(0.01f);
        const CharMoveRequest move = LastMove();
        EXPECT_NEAR(move.direction.y, -1.0f, 1e-4f) << "right of the view";
        // Letting go stops the walk and drops the request.
        WalkSetSteer({ 0.0f, 0.0f });
        // The stick is at rest but still counted as steering, so this update runs the stick branch
        // once more to end the walk.
        WalkUpdate(0.01f);
        EXPECT_FALSE(GmCamGetRequest(CAM_REQUEST_STEER));
        EXPECT_EQ(LastMove().kind, 4u);
    });
}

// The turn keys turn a character that stands still, and only then: not
// while a walk to a clicked point is under way, nor while the server moves
// it; once the walk has arrived they turn it again.
TEST_F(Walking, TheTurnKeysTurnACharacterThatStandsStill) {
    In([] {
        // The character stands in the client world too, where a click's
        // walk moves it.
        GmFlatMap map;
        // The map lives until the end of this block, so the whole walk has to take place inside
        // it.
        CharCliWorldRegister();
        const float rect[4] = { -5000, -5000, 5000, 5000 };
        AgentSetWorldRect(rect);
        AgentMsgCreateRec m = {};
        m.id = AGENT_MSG_CREATE;
        m.agent = AGENT;
        m.defValue = PLAYER;
        m.definition = ZQ_AGENTDEF_CHAR;
        m.dirX = 1;
        m.facing = 1;
        m.maxSpeed = 300;
        m.moveSpeed = 1;
        m.boundingRadius = 20;
        m.targetX = m.targetY = m.segX = m.segY = INFINITY;
        AgentMsgHandle(&m, sizeof(m));
        ASSERT_TRUE(AgentIsValid(AGENT));
        CharCliAgentSetControlled(AGENT);

        WalkMoveToPoint({ 300.0f, 0.0f, 0, 0 });
        ASSERT_TRUE(CharCliIsMoving());
        Key(WALK_CMD_TURN_LEFT, true);
        // Neither an axis nor a standing character lets the turn through. Since nothing was held
        // before either, the key branch does nothing and sends no stop that would cut the clicked
        // walk short.
        WalkUpdate(0.01f);
        EXPECT_EQ(CharCliGetTurn(), 0.0f) << "on the clicked walk";
        Key(WALK_CMD_TURN_LEFT, false);
        WalkUpdate(0.01f);
        // Runs the agent world for 2 s in steps of 100 ms, time enough to cover the 300 units.
        for (unsigned t = 0; t < 2000; t += 100) {
            const uint32_t time[] = { AGENT_MSG_TIME, 100 };
            AgentMsgHandle(time, sizeof(time));
            AgentAdvanceTime(100);
        }
        EXPECT_NEAR(AgentGetPoint(AGENT).x, 300.0f, 1.0f);
        EXPECT_FALSE(CharCliIsMoving());
        Key(WALK_CMD_TURN_LEFT, true);
        WalkUpdate(0.01f);
        // Exactly 1, because a turn on the spot is not scaled down as one made while walking is.
        EXPECT_EQ(CharCliGetTurn(), 1.0f) << "arrived";
        Key(WALK_CMD_TURN_LEFT, false);
        WalkUpdate(0.01f);
        EXPECT_EQ(CharCliGetTurn(), 0.0f);

        // The server walks it: its view moves, the client has no move of
        // its own.
        GmTestAgentSetVelocity(AGENT, { 100.0f, 0.0f, 0.0f });
        Key(WALK_CMD_TURN_RIGHT, true);
        WalkUpdate(0.01f);
        EXPECT_EQ(CharCliGetTurn(), 0.0f) << "the server moves it";
        Key(WALK_CMD_TURN_RIGHT, false);
        GmTestAgentSetVelocity(AGENT, { 0.0f, 0.0f, 0.0f });
        CharCliAgentSetControlled(0);
        AgentUpdate(true);
    });
}

} // namespace
