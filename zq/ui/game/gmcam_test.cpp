// The camera: its requests and modes, the placement step's numbers, the
// input handlers, the controllers' close-up, fly speeds and death view,
// shake and field-of-view refusals, buffs, the close-agent fade and the
// terrain clearance against a stepped sphere.
#include "zq/ui/game/gmcam.h"
#include "zq/ui/game/test/gmavdouble.h"
#include "zq/ui/uitest.h"

#include "base/rtl/prop.h"
#include "base/rtl/testcatch.h"
#include "engine/map/map.h"
#include "engine/map/writer/mapwriter.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charmove.h"
#include "zq/mission/cli/missionlocal.h"

#include <cmath>
#include <vector>

namespace {

using Interface = uitest::RootInterface;

// Drives the one global camera through its public calls and checks the returned view, the getters
// and the shared CamState. The Camera fixture puts one agent into the test double, makes it the
// controlled one and brings the camera back to its start values, since tests leave requests,
// curves and limits changed. Work on the camera object runs inside In, and Run advances it by
// fixed frames, so results do not hang on the clock. Plain functions such as the profile pitch and
// the terrain clearance are called directly, the clearance against a slower reference.
constexpr float PI = 3.14159265358979f;
constexpr float DEG = PI / 180.0f;
constexpr unsigned AGENT = 7;

class Camera : public Interface {
protected:
    void SetUp () override {
        Interface::SetUp();
        In([] {
            GmTestAgentClear();
            const float position[3] = { 100.0f, 200.0f, -50.0f };
            GmTestAgentSet(AGENT, position, 100.0f);
            CharCliAgentSetControlled(AGENT);
            CharCliSetFacing({ 1.0f, 0.0f });
            GmCamSetFovDegrees(75.0f);
            GmCamSetRotationSpeed(1.0f);
            GmCamReset();
            // A state reset keeps the curve, the pitch mode and the distances, which tests here
            // overwrite, so the full start values are written too. The field of view is read here
            // and has to be set before.
            CamStateInit(GmCamGetState(), GmCamGetFov());
        });
    }
    void TearDown () override {
        // In comes from the base fixture, so this has to run before the base's TearDown.
        In([] {
            GmCamReset();
            CharCliAgentSetControlled(0);
            GmTestAgentClear();
        });
        Interface::TearDown();
    }

    // Frames of the camera for the seconds, 10 ms each.
    static void Run (float seconds, MathVec3 * eye = nullptr, MathVec3 * lookAt = nullptr) {
        MathVec3 e = {}, l = {};
        float fov = 0.0f;
        // t is a sum of rounded floats, so the number of frames can be off by one; tests that look
        // for a moment in time leave room on both sides. A view that is never written comes out as
        // zeros.
        for (float t = 0.0f; t < seconds; t += 0.01f)
            GmCamUpdate(0.01f, &e, &l, &fov);
        if (eye)
            *eye = e;
        if (lookAt)
            *lookAt = l;
    }
};

// The priority follows neither the index nor the time of raising: 7 beats 0 despite its higher
// index, and with 8, 2 and 0 raised in turn 2 wins although 0 came last.
TEST_F(Camera, RequestsSelectTheModeOfTheFirstRaised) {
    struct Case {
        const char * what;
        std::vector<unsigned> raised;
        int32_t mode;
    };
    const Case cases[] = {
        { "none", {}, CAM_MODE_FOLLOW },
        { "keyboard walking", { 4 }, CAM_MODE_KEY_WALK },
        { "mouse walking over keyboard walking", { 4, 6 }, CAM_MODE_MOUSE_WALK },
        { "stick over keyboard", { 4, 3 }, CAM_MODE_STEER },
        { "death over walking", { 6, 1 }, CAM_MODE_DEATH },
        { "cinematic over death", { 1, 0 }, CAM_MODE_CINEMATIC },
        { "focus over cinematic", { 0, 7 }, CAM_MODE_FOCUS },
        { "overview over focus", { 7, 8 }, CAM_MODE_OVERVIEW },
        { "fly over everything", { 8, 2, 0 }, CAM_MODE_FLY },
        { "requests 5 and 9 select nothing", { 5, 9 }, CAM_MODE_FOLLOW },
        { "partner over mouse walking", { 6, 10 }, CAM_MODE_PARTNER },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(k.what);
        In([&] {
            // Requests stay up until dropped, so each case starts from a reset. The agent is
            // needed as well: focus with neither agent nor marker would give mode -1.
            GmCamReset();
            GmCamFollowAgent(AGENT);
            for (unsigned request : k.raised)
                GmCamSetRequest(request, true);
            EXPECT_EQ(GmCamGetActiveMode(), k.mode);
            for (unsigned request : k.raised)
                EXPECT_TRUE(GmCamGetRequest(request));
        });
    }
    In([] {
        GmCamReset();
        GmCamFollowAgent(AGENT);
        GmCamSetRequest(4, true);
        GmCamSetRequest(6, true);
        GmCamSetRequest(6, false);
        EXPECT_EQ(GmCamGetActiveMode(), CAM_MODE_KEY_WALK) << "dropping 6 leaves keyboard walking";
        // A request past the table is refused, the table unchanged.
        GmCamSetRequest(CAM_REQUESTS, true);
        EXPECT_FALSE(GmCamGetRequest(CAM_REQUESTS));
        EXPECT_EQ(GmCamGetActiveMode(), CAM_MODE_KEY_WALK);
    });
}

TEST_F(Camera, FocusWithoutAgentOrMarkerRunsNoControllerAndKeepsTheView) {
    In([] {
        GmCamReset();
        GmCamSetRequest(CAM_REQUEST_FOCUS, true);
        EXPECT_EQ(GmCamGetActiveMode(), -1);
        MathVec3 eye = { 1, 2, 3 }, lookAt = { 4, 5, 6 };
        float fov = 9.0f;
        // The values put in beforehand must come back untouched, so a caller can keep its last
        // view in the same variables.
        EXPECT_FALSE(GmCamUpdate(0.1f, &eye, &lookAt, &fov));
        EXPECT_EQ(eye.x, 1.0f);
        EXPECT_EQ(lookAt.z, 6.0f);
        EXPECT_EQ(fov, 9.0f);
    });
}

TEST_F(Camera, FocusOnAMarkerTheClientDoesNotKnowKeepsTheCentre) {
    In([] {
        GmCamFollowAgent(AGENT);
        MathVec3 eye, lookAt;
        Run(1.0f, &eye, &lookAt);
        GmCamSetRequest(CAM_REQUEST_FOCUS, true);
        // A marker id is enough to run the focus controller, but this one has no known position to
        // go to, so the look-at point must stay where the follow view left it.
        GmCamFollowMarker(42);
        EXPECT_EQ(GmCamGetActiveMode(), CAM_MODE_FOCUS);
        MathVec3 after;
        Run(2.0f, nullptr, &after);
        EXPECT_NEAR(after.x, lookAt.x, 1.0f);
        EXPECT_NEAR(after.y, lookAt.y, 1.0f);
    });
}

TEST_F(Camera, PitchCurveEndsAndBelowTheNearEnd) {
    In([] {
        CamState & s = *GmCamGetState();
        // The start curve runs from -22.5° at distance 25 to 30° at 900; greater distances keep
        // the far pitch.
        EXPECT_NEAR(CamPitchCurve(s, 25.0f), -22.5f * DEG, 1e-5f);
        EXPECT_NEAR(CamPitchCurve(s, 900.0f), 30.0f * DEG, 1e-5f);
        EXPECT_NEAR(CamPitchCurve(s, 5000.0f), 30.0f * DEG, 1e-5f);
        // The death view's curve starts at 150: nearer distances (a
        // follow view after resurrection, a close-up of 1 to 2) take the
        // near pitch instead of a power of a negative number.
        s.m_curveDistNear = 150.0f;
        s.m_curvePitchNear = 15.0f * DEG;
        for (float d : { 149.0f, 100.0f, 2.0f, 1.0f, 0.0f })
            EXPECT_NEAR(CamPitchCurve(s, d), 15.0f * DEG, 1e-5f) << d;
    });
}

// The view line starts at the look-at point, so a point at distance a and height h is cleared once
// tan(pitch) reaches -h / a. For the hill's first top that is 150 / 200, or 0.64 rad: a pitch of
// 0.1 is raised to it and 1.0 stays. The farther point of the same height needs only 150 / 450.
TEST(CameraProfile, TheViewLinePassesAboveTheTerrain) {
    // Profiles of (distance from the look-at point, 0, height relative to
    // it), z downwards: an eye 400 away.
    const std::vector<MathVec3> below = { { 0, 0, 100 }, { 200, 0, 100 }, { 450, 0, 100 } };
    const std::vector<MathVec3> hill = { { 0, 0, 0 }, { 200, 0, -150 }, { 450, 0, -150 } };
    const std::vector<MathVec3> repeated = { { 0, 0, 0 }, { 100, 0, -50 }, { 100, 0, -50 }, { 450, 0, -50 } };
    // The profile's last point, a cliff, stands at the same distance as
    // the one before it: the line is laid against the cliff from the
    // look-at point instead.
    const std::vector<MathVec3> cliff = { { 0, 0, 0 }, { 100, 0, -50 }, { 100, 0, -500 } };
    struct Case {
        const char * what;
        const std::vector<MathVec3> & profile;
        float pitch;
        float expected;
    };
    const Case cases[] = {
        { "ground below the line keeps the pitch", below, 0.3f, 0.3f },
        { "a hill raises the line over its top", hill, 0.1f, std::atan(150.0f / 200.0f) },
        { "a line already above the hill stays", hill, 1.0f, 1.0f },
        { "a repeated point changes nothing", repeated, 0.1f, std::atan(50.0f / 100.0f) },
        { "a stop point that does not advance is skipped", cliff, 0.1f, std::atan(5.0f) },
    };
    for (const Case & k : cases)
        EXPECT_NEAR(CamProfilePitch(k.profile.data(), (unsigned)k.profile.size(), k.pitch, 400.0f), k.expected, 1e-4f) << k.what;
}

TEST_F(Camera, WheelDragAndPitchInput) {
    struct Case {
        const char * what;
        float distance;
        uint32_t buttons;
        MathVec2 delta;
        float wheel;
        float expected;
    };
    // One notch is 93.75. From 100 inwards that gives 6.25, held at the minimum 25; from 25
    // outwards it gives 118.75. A drag of 0.1 adds 75 outwards but takes only 15 off inwards.
    const Case cases[] = {
        { "wheel in to the minimum", 100.0f, 0, {}, 1.0f, 25.0f },
        { "wheel out from the minimum", 25.0f, 0, {}, -1.0f, 118.75f },
        { "drag in, slowed near the minimum", 100.0f, 2, { 0.0f, 0.1f }, 0.0f, 85.0f },
        { "drag out", 100.0f, 2, { 0.0f, -0.1f }, 0.0f, 175.0f },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(k.what);
        In([&] {
            CamState & s = *GmCamGetState();
            s.m_distanceTarget = s.m_distance = k.distance;
            // Infinity here means the 0 read afterwards can only come from the handler restarting
            // the timer.
            s.m_sinceWheel = CAM_UNSET;
            if (k.wheel != 0.0f)
                CamOnWheel(&s, k.wheel);
            else
                CamOnMouseMove(&s, k.buttons, k.delta);
            EXPECT_NEAR(s.m_distanceTarget, k.expected, 1e-3f);
            EXPECT_NEAR(s.m_distance, k.expected, 1e-3f);
            EXPECT_EQ(s.m_sinceWheel, 0.0f);
        });
    }
    In([] {
        CamState & s = *GmCamGetState();
        // At 0.08° a unit this drag asks for 8000°, far beyond the cap.
        CamOnMouseMove(&s, 4, { 0.0f, -100000.0f });
        EXPECT_NEAR(s.m_pitchTarget, 0.9424779f, 1e-6f) << "54° cap";
        EXPECT_EQ(s.m_pitch, s.m_pitchTarget);
        GmCamSetRotationSpeed(0.0f);
        EXPECT_EQ(GmCamGetRotationSpeed(), 0.001f);
    });
}

TEST_F(Camera, PlacementFloorAndSnap) {
    In([] {
        CamState & s = *GmCamGetState();
        // A look-at point at z = -10 is raised to -20 before the eye is
        // placed.
        s.m_pitchTarget = s.m_pitch = 0.3f;
        // A pitch of 0.3 puts the eye above the look-at point, so only the look-at point is under
        // the floor here.
        CamApplyState(&s, 0.01f, 6.0f, { 0, 0, -10.0f }, { 1, 0 }, 1.0f);
        EXPECT_NEAR(s.m_lookAt.current.z, -20.0f, 1e-4f);
        // An eye below the look-at point that would end under the floor
        // lifts eye and look-at point by the same amount.
        CamStateInit(&s, 1.0f);
        s.m_pitchTarget = s.m_pitch = -0.2f;
        // Current and target values are equal, so no easing blurs the numbers. The eye lies 100 *
        // sin(0.2) = 19.87 under the look-at point, at z = -0.13; lifting it to -20 takes the
        // look-at point to -39.87 and keeps the slope of the view.
        s.m_distance = s.m_distanceTarget = 100.0f;
        CamApplyState(&s, 0.01f, 6.0f, { 0, 0, -20.0f }, { 1, 0 }, 1.0f);
        const float below = 100.0f * std::sin(0.2f);
        EXPECT_NEAR(s.m_eye.current.z, -20.0f, 1e-3f);
        EXPECT_NEAR(s.m_lookAt.current.z, -20.0f - below, 1e-3f);
    });
    struct Case {
        const char * what;
        float jump;
        bool snaps;
    };
    const Case cases[] = { { "600 units snaps", 600.0f, true }, { "499 units glides", 499.0f, false } };
    for (const Case & k : cases) {
        SCOPED_TRACE(k.what);
        CamPoint p = { { 0, 0, 0 }, { 0, 0, 0 } };
        // With no speed limit one step covers rate times dt, 10 * 0.01, a tenth of the way: 499
        // moves to 49.9. With snap on, the jump of 600 is made whole in one frame.
        CamSmoothPoint(&p, 0.01f, CAM_UNSET, 10.0f, { k.jump, 0, 0 }, true);
        if (k.snaps)
            EXPECT_EQ(p.current.x, k.jump);
        else
            EXPECT_NEAR(p.current.x, k.jump * 0.1f, 1e-3f);
    }
}

TEST_F(Camera, FollowCloseUpInAndOut) {
    In([] {
        GmCamFollowAgent(AGENT);
        CamState & s = *GmCamGetState();
        Run(0.5f);
        s.m_distanceTarget = s.m_distance = 100.0f;
        // One notch from 100 would give 6.25, under the ordinary minimum of 25, and that opens the
        // close-up.
        GmCamWheel(1.0f);
        EXPECT_TRUE(GmCamIsCloseUp());
        Run(1.0f);
        EXPECT_EQ(s.m_distanceMin, 1.0f);
        EXPECT_EQ(s.m_distanceMax, 2.0f);
        EXPECT_EQ(s.m_distanceTarget, 2.0f);
        EXPECT_LT(s.m_distance, 2.1f);
        EXPECT_TRUE(std::isfinite(s.m_eye.current.z));
        // Zooming in further is ignored; three quick notches out leave.
        GmCamWheel(1.0f);
        EXPECT_TRUE(GmCamIsCloseUp());
        GmCamWheel(-1.0f);
        GmCamWheel(-1.0f);
        Run(0.05f);
        EXPECT_TRUE(GmCamIsCloseUp()) << "two notches stay";
        GmCamWheel(-1.0f);
        Run(0.05f);
        EXPECT_FALSE(GmCamIsCloseUp());
        Run(1.0f);
        // Leaving restores the ordinary minimum and makes it the target, so the orbit glides from
        // about 2 towards 25 and is past 20 within the second.
        EXPECT_EQ(s.m_distanceMin, 25.0f);
        EXPECT_EQ(s.m_distanceTarget, 25.0f);
        EXPECT_GT(s.m_distance, 20.0f);
    });
}

TEST_F(Camera, DeathThenFollowUnderTheCurveStaysFinite) {
    In([] {
        GmCamFollowAgent(AGENT);
        Run(0.2f);
        GmCamSetRequest(CAM_REQUEST_DEATH, true);
        EXPECT_EQ(GmCamGetActiveMode(), CAM_MODE_DEATH);
        Run(0.5f);
        GmCamSetRequest(CAM_REQUEST_DEATH, false);
        CamState & s = *GmCamGetState();
        // In pitch mode 0 the curve sets the pitch. The death view leaves the curve's near end at
        // 150, so 100 and 30 both lie under it and must give the near pitch of 15°.
        EXPECT_EQ(s.m_pitchMode, 0);
        for (float distance : { 100.0f, 30.0f }) {
            s.m_distanceTarget = distance;
            MathVec3 eye, lookAt;
            Run(1.0f, &eye, &lookAt);
            EXPECT_TRUE(std::isfinite(eye.x) && std::isfinite(eye.y) && std::isfinite(eye.z)) << distance;
            EXPECT_NEAR(s.m_pitchTarget, 15.0f * DEG, 1e-4f);
        }
    });
}

TEST_F(Camera, FlySpeedsRiseAndFall) {
    In([] {
        GmCamFollowAgent(AGENT);
        Run(0.1f);
        GmCamSetRequest(CAM_REQUEST_FLY, true);
        bool handled = false;
        GmCamFlyKeyDown(87, &handled);
        EXPECT_TRUE(handled);
        // With the key held the speed reaches 5000 between about 2.75 and 2.85 seconds; after
        // release it is down to 50 between 1.35 and 1.45. Comparing for equality shows that it
        // stops exactly at its limits.
        Run(2.75f);
        EXPECT_LT(GmCamFlyGetMoveSpeed(), 5000.0f);
        Run(0.1f);
        EXPECT_EQ(GmCamFlyGetMoveSpeed(), 5000.0f);
        GmCamFlyKeyUp(87, &handled);
        Run(1.35f);
        EXPECT_GT(GmCamFlyGetMoveSpeed(), 50.0f);
        Run(0.1f);
        EXPECT_EQ(GmCamFlyGetMoveSpeed(), 50.0f);
        // Alt is held without being handled; keys past 90 are not the fly
        // camera's.
        GmCamFlyKeyDown(0, &handled);
        EXPECT_FALSE(handled);
        GmCamFlyKeyUp(0, &handled);
        GmCamFlyKeyDown(91, &handled);
        EXPECT_FALSE(handled);
        // Reverse view is not taken while flying.
        GmCamSetReverseView(true);
        EXPECT_FALSE(GmCamGetReverseView());
    });
}

TEST_F(Camera, RefusedShakeAndFieldOfView) {
    In([] {
        // 0 and 180 are the excluded ends of the range. NaN fails every ordered comparison, so a
        // check for too small or too large alone would let it in. The 75° from SetUp must survive
        // each value.
        for (float degrees : { 0.0f, 180.0f, -10.0f, NAN, INFINITY }) {
            GmCamSetFovDegrees(degrees);
            EXPECT_NEAR(GmCamGetFov(), 75.0f * DEG, 1e-6f) << degrees;
        }
        GmCamSetFovDegrees(90.0f);
        EXPECT_NEAR(GmCamGetFov(), PI / 2.0f, 1e-6f);
        GmCamSetFovDegrees(75.0f);

        GmCamFollowAgent(AGENT);
        MathVec3 calmEye, calmLookAt;
        // Eight seconds let the follow view come to rest, so a later difference in the eye is the
        // shake's.
        Run(8.0f, &calmEye, &calmLookAt);
        for (float period : { 0.0f, -1.0f, NAN, INFINITY }) {
            GmCamSmoothShake(10.0f, period, 5.0f);
            MathVec3 eye, lookAt;
            Run(0.05f, &eye, &lookAt);
            EXPECT_NEAR(eye.x, calmEye.x, 1e-3f) << period;
        }
        // A tiny period keeps only the phase's fraction: the frame ends,
        // and the shake stays within its amplitude.
        GmCamSmoothShake(10.0f, 1e-9f, 5.0f);
        MathVec3 eye, lookAt;
        // One frame of 0.01 s spans ten million periods of 1e-9 s, too many to step through one by
        // one.
        Run(0.05f, &eye, &lookAt);
        EXPECT_LE(std::fabs(eye.x - calmEye.x), 10.0f);
    });
}

TEST_F(Camera, RepeatedBuffReplacesItsRecord) {
    In([] {
        GmCamFollowAgent(AGENT);
        CamState & s = *GmCamGetState();
        const CamBuffRecord buff = { CAM_SKILL_LOOK_AHEAD, AGENT, 55 };
        // The same buff id is added twice: were both kept, the single removal below would leave
        // one behind and the minimum would stay at 400.
        GmCamOnBuffAdded(buff);
        GmCamOnBuffAdded(buff);
        Run(0.1f);
        EXPECT_EQ(s.m_distanceMin, 400.0f);
        GmCamOnBuffRemoved(55);
        Run(0.1f);
        EXPECT_EQ(s.m_distanceMin, 25.0f) << "one removal ends a buff announced twice";
        GmCamOnBuffRemoved(99); // never recorded: nothing changes

        // The partner view of the special skills, in its missions only.
        MissionCliContext()->missionId = 686;
        GmCamOnBuffAdded({ 2310, AGENT, 60 });
        GmCamOnBuffAdded({ 2310, AGENT, 60 });
        EXPECT_EQ(GmCamGetActiveMode(), CAM_MODE_PARTNER);
        GmCamOnBuffAdded({ 2401, AGENT, 61 });
        // Buffs 60 and 61 both hold the partner request up. It drops with the last of them, and
        // the mode falls back to follow without another call.
        GmCamOnBuffRemoved(60);
        EXPECT_TRUE(GmCamGetRequest(CAM_REQUEST_PARTNER)) << "another special buff remains";
        GmCamOnBuffRemoved(61);
        EXPECT_FALSE(GmCamGetRequest(CAM_REQUEST_PARTNER));
        EXPECT_EQ(GmCamGetActiveMode(), CAM_MODE_FOLLOW);
        MissionCliContext()->missionId = 12;
        EXPECT_FALSE(GmCamIsSpecialSkill(2310));
    });
}

TEST_F(Camera, ThePartnerViewFramesBothAgents) {
    In([] {
        MissionCliContext()->missionId = 686;
        GmCamFollowAgent(AGENT);
        GmCamOnBuffAdded({ 2310, AGENT, 80 });
        ASSERT_EQ(GmCamGetActiveMode(), CAM_MODE_PARTNER);
        MathVec3 eye, lookAt;
        // Alone, the view follows the player with the usual limits.
        Run(1.0f, &eye, &lookAt);
        EXPECT_EQ(GmCamGetState()->m_distanceMin, 25.0f);
        // With a partner 400 east, the look-at point is their midpoint and
        // the distance 600 to 800.
        const float position[3] = { 500.0f, 200.0f, -50.0f };
        // No camera call names this agent; the view has to find the partner by itself. The
        // midpoint in x is (100 + 500) / 2 = 300.
        GmTestAgentSet(AGENT + 1, position, 100.0f);
        Run(3.0f, &eye, &lookAt);
        EXPECT_EQ(GmCamGetState()->m_distanceMin, 600.0f);
        EXPECT_EQ(GmCamGetState()->m_distanceMax, 800.0f);
        EXPECT_NEAR(lookAt.x, 300.0f, 2.0f);
        EXPECT_NEAR(lookAt.y, 200.0f, 2.0f);
        GmCamOnBuffRemoved(80);
        MissionCliContext()->missionId = 12;
    });
}

TEST_F(Camera, CloseAgentFade) {
    struct Case {
        float distance;
        uint8_t alpha;
    };
    // The values lie on a line from 0 at 55 to 255 at 65: 60 gives 127.5, rounded to 128, and 64.9
    // gives 252.45, rounded to 252. A distance that is not a number leaves the agent visible.
    const Case cases[] = { { 50.0f, 0 }, { 55.0f, 0 }, { 60.0f, 128 }, { 64.9f, 252 }, { 65.0f, 255 }, { NAN, 255 } };
    for (const Case & k : cases)
        EXPECT_EQ(GmCamFadeAlpha(k.distance * k.distance), k.alpha) << k.distance;
    In([] {
        GmTestSetFocusAgent(AGENT);
        GmCamFollowAgent(AGENT);
        GmCamGetState()->m_distanceTarget = 25.0f;
        GmCamGetState()->m_distance = 25.0f;
        Run(1.0f);
        unsigned agent = 0;
        uint8_t alpha = 255;
        GmCamGetFade(&agent, &alpha);
        EXPECT_EQ(agent, AGENT);
        EXPECT_EQ(alpha, 0);
        EXPECT_EQ(GmTestAgentGetAlpha(AGENT), 0);
        EXPECT_TRUE(CharCliIsSelfHidden());
        // Only the target moves, so the eye eases out through the fade range. Once past it, the
        // opacity and the hidden flag must be put back, or the character would stay invisible.
        GmCamGetState()->m_distanceTarget = 400.0f;
        Run(2.0f);
        GmCamGetFade(&agent, &alpha);
        EXPECT_EQ(agent, 0u);
        EXPECT_EQ(GmTestAgentGetAlpha(AGENT), 255);
        EXPECT_FALSE(CharCliIsSelfHidden());
    });
}

// A generated terrain: rolling ground with a wall 400 high along one line.
float GridHeight (unsigned i, unsigned j, void *) {
    const float rolling = -60.0f * std::sin((float)i * 0.7f) * std::cos((float)j * 0.45f);
    // z grows downwards, so subtracting raises column 10, at x = 960. No vertex is above -460, so
    // a sphere of radius 50 at -1000, where the reference starts, is clear of the terrain.
    return i == 10 ? rolling - 400.0f : rolling;
}

float PointTriangleDistance (const MathVec3 & p, const MathVec3 & a, const MathVec3 & b, const MathVec3 & c) {
    // The nearest point by a fine walk over the triangle's parameters is
    // too slow; the edges and the inside projection are enough here.
    const MathVec3 n0 = MathCross3(MathSub3(b, a), MathSub3(c, a));
    // n0 keeps its length and serves for signs; the unit copy gives real distances. The triangle
    // must have an area, or there is no normal. Grid triangles have one at any height, as their
    // corners are 96 apart on the map.
    MathVec3 n = n0;
    MathNormalize3(&n);
    const float dist = MathDot3(MathSub3(p, a), n);
    const MathVec3 q = MathSub3(p, MathScale3(n, dist));
    // q is p projected onto the plane. It is inside when it lies on the inner side of all three
    // edges; n0 comes from the same corner order, so this holds for either winding.
    auto inside = [&] (const MathVec3 & u, const MathVec3 & v) { return MathDot3(MathCross3(MathSub3(v, u), MathSub3(q, u)), n0) >= 0.0f; };
    if (inside(a, b) && inside(b, c) && inside(c, a))
        return std::fabs(dist);
    float best = INFINITY;
    const MathVec3 corners[3] = { a, b, c };
    for (unsigned e = 0; e < 3; ++e) {
        MathVec3 nearest;
        // Off the face, the nearest point is on an edge or corner; the remainder closes the loop
        // from c back to a.
        MathClosestPointSegment3(&nearest, p, corners[e], corners[(e + 1) % 3]);
        const MathVec3 d = MathSub3(p, nearest);
        best = std::fmin(best, std::sqrt(MathDot3(d, d)));
    }
    return best;
}

// The reference: the sphere lowered step by step until it touches a
// triangle of the cells under it.
float ReferenceClearance (const MathVec3 & p, float r, const CamTerrainGrid & grid) {
    auto vertex = [&] (unsigned i, unsigned j) { return MathVec3{ grid.x0 + 96.0f * (float)i, grid.y1 - 96.0f * (float)j, grid.height(i, j, nullptr) }; };
    auto touches = [&] (const MathVec3 & centre) {
        for (unsigned j = 0; j < grid.jMax; ++j)
            for (unsigned i = 0; i < grid.iMax; ++i) {
                const MathVec3 cx = vertex(i, j);
                // The cell's centre is 48 from its corner, with y falling as j grows. A cell
                // farther off than its half width plus r in x or y cannot be touched, which spares
                // most of the 400 cells at each step.
                if (std::fabs(cx.x + 48.0f - centre.x) > 48.0f + r || std::fabs(cx.y - 48.0f - centre.y) > 48.0f + r)
                    continue;
                // The cell is cut along the diagonal from (i + 1, j) to (i, j + 1). The other
                // diagonal would give other heights inside the cell, so this has to match the cut
                // in CamTerrainClearance.
                if (PointTriangleDistance(centre, vertex(i, j), vertex(i + 1, j), vertex(i, j + 1)) <= r || PointTriangleDistance(centre, vertex(i, j + 1), vertex(i + 1, j), vertex(i + 1, j + 1)) <= r)
                    return true;
            }
        return false;
    };
    // From well above the terrain's highest point down to P: steps of 1,
    // then of 0.01 over the last one.
    for (float z = -1000.0f; z < p.z; z += 1.0f) {
        if (!touches({ p.x, p.y, z }))
            continue;
        // The step before z was still free, so the fine walk starts there and stops at the last
        // height whose next 0.01 would touch. This relies on the first height, -1000, being clear.
        float fine = z - 1.0f;
        while (!touches({ p.x, p.y, fine + 0.01f }))
            fine += 0.01f;
        return fine;
    }
    return p.z;
}

TEST_F(Camera, TerrainClearanceMatchesASteppedSphere) {
    const CamTerrainGrid grid = { 0.0f, 0.0f, 96.0f * 20.0f, 96.0f * 20.0f, 20, 20, GridHeight, nullptr };
    unsigned seed = 12345;
    auto next = [&] {
        // The fixed seed gives the same points on every run, and unsigned overflow wraps by
        // definition. The 16 bits taken give values from 0 to 1, both included.
        seed = seed * 1103515245u + 12345u;
        return (float)((seed >> 8) & 0xffff) / 65535.0f;
    };
    unsigned lifted = 0;
    for (unsigned n = 0; n < 60; ++n) {
        // Eyes near the wall and over the rolling ground, some under it.
        const MathVec3 p = { 700.0f + 500.0f * next(), 300.0f + 1200.0f * next(), -150.0f + 200.0f * next() };
        // x runs from 700 to 1200, across the wall at 960, and y from 300 to 1500, so the sphere
        // stays inside the 1920-unit square.
        unsigned contacts = 0;
        const MathVec3 got = CamTerrainClearance(p, 50.0f, grid, &contacts);
        const float expected = ReferenceClearance(p, 50.0f, grid);
        EXPECT_NEAR(got.z, expected, 0.1f) << p.x << ", " << p.y << ", " << p.z;
        EXPECT_EQ(got.x, p.x);
        EXPECT_LE(got.z, p.z) << "never lowered";
        lifted += got.z < p.z;
    }
    // Without this the loop could pass on points that all come back unchanged.
    EXPECT_GT(lifted, 10u);
    // Outside the map rectangle nothing moves.
    const MathVec3 outside = { -5.0f, 100.0f, 0.0f };
    EXPECT_EQ(CamTerrainClearance(outside, 50.0f, grid, nullptr).z, 0.0f);
}

// A ridge 500 high across x = -192 .. 192 of a 6144-unit map.
float Ridge (unsigned column, unsigned) {
    // Vertices are 96 apart and column 32 is the middle, so columns 30 and 34 stand at x = -192
    // and 192. The sides slope down to 0 at columns 29 and 35, x = -288 and 288.
    return column >= 30 && column <= 34 ? -500.0f : 0.0f;
}

TEST_F(Camera, TheEyeStaysAboveARidgeOfARealTerrain) {
    In([] {
        MapParams params;
        MapParamsCreate(&params, { 2 * CHUNK_DIMS, 2 * CHUNK_DIMS });
        TrnWriterTerrain terrain = MapWriterTerrain(params.rect, 0);
        MapWriterSetHeights(&terrain, Ridge);
        const MapBytes file = MapWriteTerrainMap({ 2 * CHUNK_DIMS, 2 * CHUNK_DIMS }, terrain);
        MsProgress progress;
        MapRecord * map = MapDataLoad(MAP_TYPE_CLIENT, L"ridge.map", 0, (unsigned)file.size(), file.data(), &progress);
        ASSERT_TRUE(map);
        PropSet(MAP_PROP_SLOT, map);
        ASSERT_NEAR(MapGetTerrainAltitude({ 0.0f, 0.0f }, 0.0f), -500.0f, 1.0f);
        // The character east of the ridge faces east: the eye lies over
        // the ridge, 700 back.
        const float position[3] = { 600.0f, 0.0f, 0.0f };
        GmTestAgentSet(AGENT, position, 100.0f);
        CharCliSetFacing({ 1.0f, 0.0f });
        GmCamFollowAgent(AGENT);
        CamState & s = *GmCamGetState();
        s.m_distanceTarget = s.m_distance = s.m_persistentDistance = 700.0f;
        MathVec3 eye, lookAt;
        Run(3.0f, &eye, &lookAt);
        const float ground = MapGetTerrainAltitude({ eye.x, eye.y }, 0.0f);
        // The ridge's east slope ends at x = 288, so an eye below 250 is over the ridge; over flat
        // ground the two height checks would prove nothing about it.
        EXPECT_LT(eye.x, 250.0f);
        // The sphere of radius 50 rests on the ridge: the eye 50 above it.
        EXPECT_LT(eye.z, ground - 40.0f) << "the eye stays above the ridge";
        EXPECT_GT(eye.z, ground - 60.0f);
        GmCamReset();
        // The slot is emptied before the map is destroyed, so that later code, TearDown's
        // GmCamReset included, finds no freed map there.
        PropSet(MAP_PROP_SLOT, nullptr);
        MapDataDestroy(map);
    });
}

} // namespace
