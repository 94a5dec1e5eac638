// View records and their manager: following the agent on the ground,
// turns, the near flag and its tag, the distance fade, the registry,
// nested hides, tag masks and the area query beside the draw's marks.
#include "zq/agentview/test/avrecordtest.h"

#include "zq/agentview/av.h"
#include "zq/agentview/avchar.h"
#include "zq/agentview/avcharact.h"
#include "zq/agentview/avcharview.h"
#include "zq/agentview/avitem.h"
#include "zq/agentview/avselect.h"

#include "zq/const/const.h"

#include "engine/text/text.h"
#include "net/msg/msg.h"

#include <cmath>
#include <string>

using namespace avtest;

// The test program's archive and device for the real model records.
testing::Environment * const s_models = testing::AddGlobalTestEnvironment(new ModelEnvironment);

// The clients' channels registered by the tests leave the registry empty at
// exit.
class ChannelEnvironment : public testing::Environment {
public:
    // GoogleTest tears down a global environment once, after the last test has run, so channels
    // made by one test stay registered during the tests that follow it.
    void TearDown () override { MsgChannelDestroyAll(); }
};
// GoogleTest owns the registered object and deletes it, so the pointer must not be freed here.
// Environments are torn down in reverse order of registration: the channels go before the models
// registered above.
testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new ChannelEnvironment);

// The last value floater posted, its text copied.
struct FloatValueSeen {
    // The text pointer inside msg is the poster's own and may be dead once the broadcast returns;
    // tests compare the copy in text instead.
    AvMsgFloatValue msg;
    std::wstring text;
};
// Each value post overwrites this and nothing here resets it, so a test must post its own value
// before reading it.
FloatValueSeen s_floatValue;

// The linker's wrap option routes calls of FrameBroadcast(unsigned, void *, void *) here. The name
// after __wrap_ is the mangled C++ name and extern "C" keeps it from being mangled again, so a
// changed parameter list changes both names and the link option. The wrapper notes what a test may
// want to compare in PostedMsgs and then forwards the call unchanged.
extern "C" void __wrap__Z14FrameBroadcastjPvS_ (uint32_t msgId, void * msg, void * result) {
    // Runs before the switch because the float value case below reads the agent and amount from
    // this copy. A null text is stored as an empty string, so tests cannot tell the two apart.
    if (msgId == UI_MSG_AGENT_FLOAT_VALUE) {
        s_floatValue.msg = *static_cast<const AvMsgFloatValue *>(msg);
        s_floatValue.text = s_floatValue.msg.text ? s_floatValue.msg.text : L"";
    }
    // A message without a case is forwarded but not recorded, so an expectation on the whole list
    // speaks only of the ids named here.
    switch (msgId) {
        case UI_MSG_AGENT_TAG_SHOW:
        case UI_MSG_AGENT_TAG_UPDATE:
            // A shown or updated tag is recorded by its kind, not its agent; only the hide below
            // records the agent. A test with several tagged records cannot tell from a show whose
            // tag it was.
            PostedMsgs().push_back({ msgId, static_cast<const AvMsgTag *>(msg)->kind });
            break;
        case UI_MSG_AGENT_SHAKE:
            PostedMsgs().push_back({ msgId, (int32_t) static_cast<const AvMsgAgentShake *>(msg)->agent });
            break;
        case UI_MSG_AGENT_PARTY_MARKER: {
            const auto * m = static_cast<const AvMsgAgentPartyMarker *>(msg);
            PostedMsgs().push_back({ msgId, (int32_t)m->agent, m->marker });
            break;
        }
        case UI_MSG_AGENT_LEVEL: {
            const auto * m = static_cast<const AvMsgAgentLevel *>(msg);
            PostedMsgs().push_back({ msgId, (int32_t)m->agent, m->level });
            break;
        }
        case UI_MSG_AGENT_PROFESSIONS: {
            const auto * m = static_cast<const AvMsgAgentProfessions *>(msg);
            // Both professions share the third value: primary 3 with secondary 5 gives 0x305. The
            // secondary must stay below 256 to keep them apart.
            PostedMsgs().push_back({ msgId, (int32_t)m->agent, m->primary << 8 | m->secondary });
            break;
        }
        case UI_MSG_AGENT_EFFECT_FLAGS: {
            // The status and the changed bits, a half word each.
            const auto * m = static_cast<const AvMsgAgentEffectFlags *>(msg);
            // A status of 0x12 with changed bits 0x3 is recorded as 0x00120003. Bits above the low
            // 16 of either are dropped and cannot be tested through this list.
            PostedMsgs().push_back({ msgId, (int32_t)m->agent, (m->status & 0xffff) << 16 | (m->changed & 0xffff) });
            break;
        }
        case UI_MSG_AGENT_TAG_HIDE:
        case UI_MSG_AGENT_CREATED:
        case UI_MSG_AGENT_DESTROYED:
        case UI_MSG_ITEM_PICKED_UP:
            // These messages carry a plain number in the pointer argument itself, so it is
            // converted and must not be dereferenced.
            PostedMsgs().push_back({ msgId, (int32_t) reinterpret_cast<uintptr_t>(msg) });
            break;
        case UI_MSG_AGENT_SKILL_USED:
            LastSkillTimes()[0] = static_cast<const AvMsgAgentSkillUsed *>(msg)->a;
            LastSkillTimes()[1] = static_cast<const AvMsgAgentSkillUsed *>(msg)->b;
            // A used skill is recorded like the two messages below as well. The same pointer is
            // then read as AvMsgAgentSkill, so both records must keep agent and skill in the same
            // place.
            [[fallthrough]];
        case UI_MSG_AGENT_SKILL_DONE:
        case UI_MSG_AGENT_SKILL_STOPPED: {
            // The agent and the skill.
            const auto * m = static_cast<const AvMsgAgentSkill *>(msg);
            PostedMsgs().push_back({ msgId, (int32_t)m->agent, m->skill });
            break;
        }
        case UI_MSG_AGENT_FLOAT_VALUE:
            // The agent and the amount.
            PostedMsgs().push_back({ msgId, (int32_t)s_floatValue.msg.agent, (uint32_t)s_floatValue.msg.amount });
            break;
        case UI_MSG_AGENT_SELECTED:
            PostedMsgs().push_back({ msgId, (int32_t) static_cast<const AvMsgSelected *>(msg)->current });
            break;
        case UI_MSG_AGENT_FLOAT_TEXT:
            // The agent and the colour.
            PostedMsgs().push_back({ msgId, (int32_t) static_cast<const AvMsgFloatText *>(msg)->agent, static_cast<const AvMsgFloatText *>(msg)->color });
            break;
        case UI_MSG_OWN_DAMAGE:
            // No agent is recorded here: the second value is the amount and the third the skill.
            PostedMsgs().push_back({ msgId, static_cast<const AvMsgOwnDamage *>(msg)->amount, static_cast<const AvMsgOwnDamage *>(msg)->skill });
            break;
        case UI_MSG_SCREEN_FLASH:
            PostedMsgs().push_back({ msgId, (int32_t) static_cast<const AvMsgScreenFlash *>(msg)->color, static_cast<const AvMsgScreenFlash *>(msg)->one });
            break;
        case UI_MSG_FOCUS_CHANGED:
        case UI_MSG_FOCUS_MARKER:
        case UI_MSG_FOCUS_DIED:
        case UI_MSG_FOCUS_RESURRECTED:
        case UI_MSG_AGENT_FLOAT_NOTICE:
            // Only the leading AgentId is read, so every record posted under these ids must begin
            // with the agent.
            PostedMsgs().push_back({ msgId, (int32_t) * static_cast<const AgentId *>(msg) });
            break;
    }
    // Forwarding comes last, so a message that a handler broadcasts in turn is recorded after the
    // one that caused it.
    __real__Z14FrameBroadcastjPvS_(msgId, msg, result);
}

namespace {

TEST_F(AgentView, StandingStillOnTheTerrainQueriesNothing) {
    CTestRecord * r = AddWithModel(1, 100, 100);
    IModel * m = ModelRecordOf(r->GetModel());
    // The counter runs on for as long as the map double does, so the checks compare against this
    // value rather than against zero.
    const unsigned queries = AvMapDoubleAltitudeQueries();
    // Placing marks the model for its next update.
    m->m_flags &= ~MODEL_FLAG_DIRTY;
    for (int i = 0; i < 3; ++i)
        ManagerUpdate(0.1f);
    EXPECT_EQ(AvMapDoubleAltitudeQueries(), queries);
    EXPECT_FALSE(m->m_flags & MODEL_FLAG_DIRTY);

    // A step queries the new point once and places the model on it,
    // one unit above the ground.
    AvMapDoubleSetSlope(0, 0, -50);
    // The ground query is cached by point: the changed map alone would go unnoticed, and moving x
    // from 100 to 110 is what brings the new height in. Up is toward negative z, so ground at -50
    // puts the record at -50 - 1 = -51.
    AgentDouble(1).point = { 110, 100, 0, 0 };
    ManagerUpdate(0.1f);
    EXPECT_EQ(AvMapDoubleAltitudeQueries(), queries + 1);
    EXPECT_TRUE(m->m_flags & MODEL_FLAG_DIRTY);
    EXPECT_FLOAT_EQ(r->GetPosition().z, -51);
    EXPECT_FLOAT_EQ(m->m_position.x, 110);
    EXPECT_FLOAT_EQ(m->m_position.z, -51);
}

TEST_F(AgentView, AFailedQueryOnAPlaneKeepsTheHeightAndRetries) {
    AvMapDoubleSetSlope(0, 0, -20);
    CTestRecord * r = Add(1, 100, 100);
    // The third member is the plane. The failure switched on below is for queries on planes, so
    // the record has to stand on one.
    AgentDouble(1).point = { 100, 100, 3, 0 };
    ManagerUpdate(0.1f);
    EXPECT_FLOAT_EQ(r->GetPosition().z, -21);
    AvMapDoubleFailPlanes(true);
    AgentDouble(1).point = { 120, 100, 3, 0 };
    // The ground moves while queries fail, so that a kept height (-21) differs from a freshly read
    // one (-91).
    AvMapDoubleSetSlope(0, 0, -90);
    for (int i = 0; i < 3; ++i) {
        // Read anew in each round: every update must make exactly one more attempt, which shows
        // that a failure is not cached as the answer for this point.
        const unsigned before = AvMapDoubleAltitudeQueries();
        ManagerUpdate(0.1f);
        EXPECT_EQ(AvMapDoubleAltitudeQueries(), before + 1);
        EXPECT_TRUE(r->TestFlags(AV_FLAG_NO_GROUND));
        EXPECT_FLOAT_EQ(r->GetPosition().z, -21);
    }
    AvMapDoubleFailPlanes(false);
    // The agent has not moved since the failures began, so the new height can only come from the
    // retry.
    ManagerUpdate(0.1f);
    EXPECT_FALSE(r->TestFlags(AV_FLAG_NO_GROUND));
    EXPECT_FLOAT_EQ(r->GetPosition().z, -91);
}

TEST_F(AgentView, TurnsSnapBelowADegreeElseRunAtTheRateWithAFloor) {
    struct Case {
        float target; // radians from facing 0
        float seconds;
        float expected;
        uint32_t flag;
    };
    // At 0.01 rad the angle is under the snap limit of 0.01745. From pi / 2 the rate is pi / 2 x
    // 6.366 = 10 rad/s, so 0.01 s turns 0.1 rad. From 0.5 the rate would be 3.18, so the floor of
    // 5 applies and gives 0.05 rad; over a whole second that would be 5 rad, cut to the remaining
    // 0.5.
    const Case cases[] = {
        { 0.01f, 0.001f, 0.01f, AV_FLAG_TURN_LEFT }, // snaps at once
        { PI / 2, 0.01f, PI / 2 * 6.3661976f * 0.01f, AV_FLAG_TURN_LEFT }, // 20 / pi x the angle
        { -PI / 2, 0.01f, -PI / 2 * 6.3661976f * 0.01f, AV_FLAG_TURN_RIGHT }, // the other way
        { 0.5f, 0.01f, 5 * 0.01f, AV_FLAG_TURN_LEFT }, // the 5 rad/s floor
        { 0.5f, 1.0f, 0.5f, AV_FLAG_TURN_LEFT }, // never past the target
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.target);
        // Every case reuses agent 1, so the direction left by the case before must go before Add.
        // The target is set only after Add, which lets the record start from facing 0.
        AgentDouble(1) = {};
        CTestRecord * r = Add(1, 100, 100);
        AgentDouble(1).dirX = std::cos(c.target);
        AgentDouble(1).dirY = std::sin(c.target);
        ManagerUpdate(c.seconds);
        EXPECT_NEAR(r->GetAngle(), c.expected, 1e-5f);
        // The flag is still set after the update that reaches the target, as in the first and last
        // cases. It clears only in an update that finds nothing left to turn.
        EXPECT_TRUE(r->TestFlags(c.flag));
        ManagerDestroyAgent(r);
    }
    // A zero direction counts as (1, 0), and reaching the facing clears
    // both turn flags.
    AgentDouble(2).dirX = AgentDouble(2).dirY = 0;
    CTestRecord * r = Add(2, 100, 100);
    ManagerUpdate(0.1f);
    EXPECT_FLOAT_EQ(r->GetAngle(), 0);
    EXPECT_FALSE(r->TestFlags(AV_FLAG_TURN_LEFT | AV_FLAG_TURN_RIGHT));
}

TEST_F(AgentView, LeavingTheFocusRadiusHidesANearbyTag) {
    // 1499 and, further down, 1501 lie on either side of AV_NEAR_DISTANCE, 1500.
    CTestRecord * r = Add(1, 1499, 0);
    ManagerSetTagNearbyMask(AV_TYPE_GADGET);
    ManagerUpdate(0.1f);
    EXPECT_TRUE(r->TestFlags(AV_FLAG_NEAR));
    EXPECT_TRUE(r->IsTagShown());
    EXPECT_EQ(PostedMsgs(), (std::vector<Posted>{ { UI_MSG_AGENT_TAG_SHOW, AV_TAG_KIND_PLAIN } }));
    AgentDouble(1).point.x = 1501;
    ManagerUpdate(0.1f);
    EXPECT_FALSE(r->TestFlags(AV_FLAG_NEAR));
    EXPECT_FALSE(r->IsTagShown());
    EXPECT_EQ(PostedMsgs().back(), (Posted{ UI_MSG_AGENT_TAG_HIDE, 1 }));
    // The same mask again posts nothing.
    PostedMsgs().clear();
    ManagerSetTagNearbyMask(AV_TYPE_GADGET);
    EXPECT_TRUE(PostedMsgs().empty());
    // A dimmed record shows no nearby tag; a targeted one shows in full.
    AgentDouble(1).point.x = 10;
    ManagerUpdate(0.1f);
    // Dimming suppresses only the nearby tag. The targeted bit 0x80 is part of AV_FLAG_TAG_FULL
    // (0x598), so targeting brings the tag back while the record stays dimmed.
    r->SetFlag(AV_FLAG_DIMMED, true);
    EXPECT_FALSE(r->IsTagShown());
    PostedMsgs().clear();
    r->SetTargeted(true);
    EXPECT_TRUE(r->IsTagShown());
    r->SetHover(true);
    r->SetHover(false);
    // The first message is a show because dimming had taken the tag away; the others are updates
    // because the tag stays up. Hover outranks targeted in the kind, which goes -5, -4 and back to
    // -5.
    EXPECT_EQ(PostedMsgs(), (std::vector<Posted>{ { UI_MSG_AGENT_TAG_SHOW, AV_TAG_KIND_TARGETED }, { UI_MSG_AGENT_TAG_UPDATE, AV_TAG_KIND_HOVER }, { UI_MSG_AGENT_TAG_UPDATE, AV_TAG_KIND_TARGETED } }));
}

// A name that is gone, empty or plain (no coded text: the tag's line
// would stop the decoding) shows no tag; a tag shown before goes at the
// next change rather than keep the old name, and a usable name brings it
// back.
TEST_F(AgentView, ANameGoneEmptyOrUncodedShowsNoTag) {
    const struct {
        const char * why;
        const wchar_t * name;
    } cases[] = { { "gone", nullptr }, { "empty", L"" }, { "plain", L"Ode Vane" } };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.why);
        CTestRecord * r = Add(1, 10, 0);
        ManagerSetTagNearbyMask(AV_TYPE_GADGET);
        ManagerUpdate(0.1f);
        // The tag has to be up before the name is spoiled, or the hide expected below would have
        // nothing to take down.
        ASSERT_TRUE(r->IsTagShown());
        // A null entry stands for a record that reports no name at all, done through named; the
        // other two keep named set and only replace the text.
        if (c.name)
            r->name = c.name;
        else
            r->named = false;
        PostedMsgs().clear();
        r->SetHover(true);
        EXPECT_EQ(PostedMsgs(), (std::vector<Posted>{ { UI_MSG_AGENT_TAG_HIDE, 1 } }));
        PostedMsgs().clear();
        r->SetHover(false);
        // The tag is already down, so a further change must not post a second hide.
        EXPECT_TRUE(PostedMsgs().empty());
        r->named = true;
        r->name = TextEncodeFormat(8, 7, L"Ode Vane", 0);
        r->SetTargeted(true);
        EXPECT_EQ(PostedMsgs(), (std::vector<Posted>{ { UI_MSG_AGENT_TAG_SHOW, AV_TAG_KIND_TARGETED } }));
        ManagerDestroyAgent(r);
        // Back to no mask, so that the next case starts without a nearby tag and sets the mask
        // itself.
        ManagerSetTagNearbyMask(0);
    }
}

TEST_F(AgentView, FloatersOnlyNearTheEyeWhileShownAndOpaque) {
    CTestRecord * near = Add(1, 100, 0);
    CTestRecord * far = Add(2, 5001, 0);
    near->PostFloatValue(12, 2, 0);
    far->PostFloatValue(12, 1, 0);
    near->SetAlpha(1);
    near->PostFloatText(1, L"x", 0, 0, 0);
    near->SetAlpha(2);
    near->PostFloatNotice(L"x", 0, 1, 0);
    // The record is near and its alpha of 2 is enough, so only the hide can stop the next text.
    ManagerHideAgents();
    near->PostFloatText(1, L"x", 0, 0, 0);
    ManagerShowAgents();
    // Two of five posts arrive. The far record is past 5000 units, alpha 1 fails because it must
    // be above 1, and the last text falls inside the hide.
    EXPECT_EQ(PostedMsgs(), (std::vector<Posted>{ { UI_MSG_AGENT_FLOAT_VALUE, 1, 12 }, { UI_MSG_AGENT_FLOAT_NOTICE, 1 } }));
}

// A value named by a skill carries the skill's name as coded text, kind 7,
// and the style of the floater context; a plain value carries neither.
TEST_F(AgentView, ASkillValueFloaterNamesTheSkill) {
    constexpr uint32_t SKILL = 5;
    const std::wstring name = TextEncode(ConstSkillGetData(SKILL).NameText());
    CTestRecord * r = Add(1, 100, 0);
    // Only the address is used: a null context gives style 1, any other style 2.
    int context = 0;
    const struct {
        void * context;
        uint32_t style;
    } cases[] = { { nullptr, 1 }, { &context, 2 } };
    for (const auto & c : cases) {
        ManagerSetFloaterContext(c.context);
        r->PostFloatSkillValue(SKILL, -40, 3, 0x2);
        const AvMsgFloatValue & m = s_floatValue.msg;
        EXPECT_EQ(m.agent, 1u);
        EXPECT_EQ(s_floatValue.text, name);
        EXPECT_EQ(m.kind, AV_FLOAT_KIND_SKILL);
        EXPECT_EQ(m.skill, SKILL);
        EXPECT_EQ(m.style, c.style);
        EXPECT_EQ(m.source, 3u);
        EXPECT_EQ(m.amount, -40);
        EXPECT_EQ(m.flags, 0x2u);
    }
    // The context pointed at a local of this test, so it must not stay set after the test returns.
    // The plain value below has style 0, which differs from the 1 a skill value gets without a
    // context.
    ManagerSetFloaterContext(nullptr);
    r->PostFloatValue(7, 2, 0);
    EXPECT_TRUE(s_floatValue.text.empty());
    EXPECT_EQ(s_floatValue.msg.kind, 0u);
    EXPECT_EQ(s_floatValue.msg.skill, 0u);
    EXPECT_EQ(s_floatValue.msg.style, 0u);
}

TEST_F(AgentView, TheDistanceFade) {
    struct Case {
        float distance;
        uint8_t alpha;
        bool cinematic;
        uint8_t expected;
    };
    // The fade is (5000 - distance) / 250, at most 1. At 4800 it is 0.8, so 255 becomes 204 and an
    // own alpha of 100 becomes 80; at 4999 it is 0.004, and 1.02 is cut to 1. In the cinematic
    // mode the own alpha is left out, hence 204 again.
    const Case cases[] = {
        { 4000, 255, false, 255 },
        { 4800, 255, false, 204 },
        { 4999, 255, false, 1 },
        { 5001, 255, false, 0 },
        { 4800, 100, false, 80 },
        { 4800, 100, true, 204 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.distance);
        CTestRecord * r = AddWithModel(1, c.distance, 0);
        r->SetAlpha(c.alpha);
        if (c.cinematic)
            ManagerSetFlags(MANAGER_FLAG_CINEMATIC);
        r->UpdateDrawAlpha();
        EXPECT_EQ(r->GetDrawAlpha(), c.expected);
        EXPECT_EQ(ModelRecordOf(r->GetModel())->m_requestedAlpha, c.expected);
        // Cleared after every case, set or not, so the mode cannot leak into a case added after
        // the last one.
        ManagerClearFlags(MANAGER_FLAG_CINEMATIC);
        ManagerDestroyAgent(r);
    }
}

TEST_F(AgentView, OnASlopeTheModelTiltsOnlyWhenAsked) {
    AvMapDoubleSetSlope(0.5f, 0, 0);
    CTestRecord * r = AddWithModel(1, 100, 100);
    IModel * m = ModelRecordOf(r->GetModel());
    // Upright by default: the model's up is the third column of the rows
    // side, forward and up.
    EXPECT_FLOAT_EQ(r->GetUp().z, -1);
    EXPECT_FLOAT_EQ(m->m_up.z, -1);
    // Aligned to the ground: up is the ground normal, forward stays at
    // right angles to it, both unit vectors.
    r->SetAlignToGround(true);
    const MathVec3 & up = r->GetUp();
    const MathVec3 & forward = r->GetForward();
    // The ground's z grows by 0.5 per unit of x and up is negative z, so the unit normal is (0.5,
    // 0, -1) / sqrt(1.25), with x about 0.447.
    EXPECT_NEAR(up.x, 0.5f / std::sqrt(1.25f), 1e-5f);
    EXPECT_NEAR(MathDot3(up, up), 1, 1e-5f);
    EXPECT_NEAR(MathDot3(forward, forward), 1, 1e-5f);
    EXPECT_NEAR(MathDot3(up, forward), 0, 1e-5f);
    // A model whose data asks for pitch follows the slope along its
    // facing without rolling.
    r->SetAlignToGround(false);
    AgentDouble(1).dirX = 0;
    AgentDouble(1).dirY = 1;
    TestModel pitched;
    pitched.fileFlags = 0x8;
    HModel model = ModelFileCreate(pitched);
    r->SetModel(model);
    HandleClose(model);
    // One second finishes the quarter turn: it starts at 10 rad/s and stops at the target. With a
    // shorter step the record would still face partly along the slope and its up vector would
    // tilt.
    ManagerUpdate(1);
    EXPECT_NEAR(r->GetUp().x, 0, 1e-5f); // facing +y across an x slope: no roll
    EXPECT_NEAR(r->GetUp().z, -1, 1e-5f);
}

TEST_F(AgentView, TheScaleRescalesTheBounds) {
    CTestRecord * r = AddWithModel(1, 100, 100);
    EXPECT_FLOAT_EQ(r->GetRadius(), 20);
    EXPECT_FLOAT_EQ(r->GetHeight(), 40);
    r->SetScale(2, true);
    EXPECT_FLOAT_EQ(r->GetRadius(), 40);
    EXPECT_FLOAT_EQ(r->GetHeight(), 80);
    EXPECT_FLOAT_EQ(ModelGetScale(r->GetModel()), 2);
    // The scale is absolute, not multiplied onto the last one: the radius returns from 40 to 20.
    // The bounds follow even when apply is false.
    r->SetScale(0, false); // counts as 1
    EXPECT_FLOAT_EQ(r->GetRadius(), 20);
    // Released, the model closes at the next update.
    r->ReleaseModel();
    EXPECT_EQ(ModelLiveCount(), 1u);
    ManagerUpdate(0.1f);
    EXPECT_EQ(ModelLiveCount(), 0u);
}

TEST_F(AgentView, TheCountFollowsTheHighestIdAndLookupsByType) {
    Add(3, 0, 0, AV_TYPE_CHAR);
    Add(7, 0, 0, AV_TYPE_GADGET);
    Add(9, 0, 0, AV_TYPE_ITEM);
    // The count is the highest id in use plus one, not the number of records: 9 + 1 = 10 for three
    // of them.
    EXPECT_EQ(ManagerGetCount(), 10u);
    EXPECT_TRUE(ManagerFindChar(3));
    EXPECT_FALSE(ManagerFindChar(7));
    EXPECT_TRUE(ManagerFindGadget(7));
    EXPECT_TRUE(ManagerFindItem(9));
    // An id past the end of the registry yields null.
    EXPECT_FALSE(ManagerFindAgent(50));
    ManagerDestroyAgent(ManagerFindAgent(3));
    EXPECT_EQ(ManagerGetCount(), 10u);
    ManagerDestroyAgent(ManagerFindAgent(9));
    // With 9 gone the count drops past the empty slot 8 to the next record in use, 7 + 1 = 8.
    EXPECT_EQ(ManagerGetCount(), 8u);
    TArray<AgentId> ids;
    // All mask bits set lets every view type pass; the empty slots below the count are left out.
    ManagerEnumAgents(0xffffffff, &ids);
    ASSERT_EQ(ids.Count(), 1u);
    EXPECT_EQ(ids[0], 7u);
}

TEST_F(AgentView, NestedHidesNeedAsManyShows) {
    CTestRecord * a = Add(1, 0, 0);
    ManagerHideAgents();
    ManagerHideAgents();
    // Created during a hide, the record must start hidden, or it would show up alone among the
    // hidden ones.
    CTestRecord * b = Add(2, 0, 0);
    EXPECT_TRUE(a->TestFlags(AV_FLAG_HIDDEN));
    EXPECT_TRUE(b->TestFlags(AV_FLAG_HIDDEN));
    ManagerShowAgents();
    // Two hides less one show leave one outstanding, so the flag stays on both records.
    EXPECT_FALSE(ManagerAgentsShown());
    EXPECT_TRUE(b->TestFlags(AV_FLAG_HIDDEN));
    ManagerShowAgents();
    EXPECT_TRUE(ManagerAgentsShown());
    EXPECT_FALSE(a->TestFlags(AV_FLAG_HIDDEN));
    EXPECT_FALSE(b->TestFlags(AV_FLAG_HIDDEN));
}

TEST_F(AgentView, TagMasksMarkTheRecordsThatPass) {
    CTestRecord * gadget = Add(1, 0, 0, AV_TYPE_GADGET);
    CTestRecord * item = Add(2, 0, 0, AV_TYPE_ITEM);
    ManagerSetTagAlwaysMask(AV_TYPE_ITEM);
    EXPECT_FALSE(gadget->TestFlags(AV_FLAG_TAG_ALWAYS));
    EXPECT_TRUE(item->TestFlags(AV_FLAG_TAG_ALWAYS));
    // A record added later takes the mask; 0 clears it everywhere.
    CTestRecord * later = Add(3, 0, 0, AV_TYPE_ITEM);
    EXPECT_TRUE(later->TestFlags(AV_FLAG_TAG_ALWAYS));
    ManagerSetTagAlwaysMask(0);
    EXPECT_FALSE(item->TestFlags(AV_FLAG_TAG_ALWAYS));
    EXPECT_FALSE(later->TestFlags(AV_FLAG_TAG_ALWAYS));
}

TEST_F(AgentView, AnAreaQueryLeavesTheDrawsVisibility) {
    AvMapDoubleSetVisible(true);
    AvSetCamera({ 1000, 1000, -500 }, { 1000, 1100, 0 });
    CTestRecord * a = AddWithModel(1, 1000, 1000);
    CTestRecord * b = AddWithModel(2, 1200, 1000, AV_TYPE_ITEM);
    AddWithModel(3, 9000, 9000);
    ManagerUpdate(0.1f); // files the records by their model's radius
    TArray<HGrModel> models;
    ManagerDraw(0.1f, &models);
    EXPECT_TRUE(ManagerIsVisible(a));
    EXPECT_TRUE(ManagerIsVisible(b));
    EXPECT_FALSE(a->lastSkip);

    TArray<AgentId> ids;
    ManagerQueryRect({ 900, 900, 1300, 1100 }, AV_TYPE_GADGET | AV_TYPE_ITEM, &ids);
    ASSERT_EQ(ids.Count(), 2u);
    ManagerQueryRect({ 900, 900, 1300, 1100 }, AV_TYPE_ITEM, &ids);
    // The query appends and does not clear the array: two ids from the first call and one from
    // this one. A caller that reuses an array must empty it first.
    ASSERT_EQ(ids.Count(), 3u);
    EXPECT_EQ(ids[2], 2u);
    // Each record has two marks in m_visMark, so an area query need not disturb the one the draw
    // left. With a shared mark, a query between draws could change what ManagerIsVisible answers.
    EXPECT_TRUE(ManagerIsVisible(a));
    EXPECT_TRUE(ManagerIsVisible(b));

    // Nothing visible: every record is skipped.
    AvMapDoubleSetVisible(false);
    ManagerDraw(0.1f, &models);
    EXPECT_FALSE(ManagerIsVisible(a));
    EXPECT_TRUE(a->lastSkip);
}

TEST_F(AgentView, AVerticalRayTestsItsPointAgainstTheDisc) {
    CTestRecord * r = AddWithModel(1, 100, 100);
    // A vertical ray has no horizontal part to solve for, so its x and y are tested against the
    // disc of radius 20: 5 units from the axis hits, 50 misses.
    EXPECT_TRUE(r->IntersectCylinder({ 105, 100, -1000 }, { 0, 0, 1 }, 5000, 0));
    EXPECT_FALSE(r->IntersectCylinder({ 150, 100, -1000 }, { 0, 0, 1 }, 5000, 0));
    // Level with the body, the ray from x = 0 meets the side at 100 - 20 = 80. That is within a
    // limit of 5000 but beyond 50, and at z = 20 it passes below the foot.
    EXPECT_TRUE(r->IntersectCylinder({ 0, 100, -20 }, { 1, 0, 0 }, 5000, 0));
    EXPECT_FALSE(r->IntersectCylinder({ 0, 100, -20 }, { 1, 0, 0 }, 50, 0));
    EXPECT_FALSE(r->IntersectCylinder({ 0, 100, 20 }, { 1, 0, 0 }, 5000, 0));
}

TEST_F(AgentView, ReleasingTheAlertAtZeroIsRefused) {
    // If this release took the count to -1, the add that follows would only bring it back to 0 and
    // the alert would not show.
    ManagerReleaseAlert();
    EXPECT_FALSE(ManagerIsAlert());
    ManagerAddAlert();
    EXPECT_TRUE(ManagerIsAlert());
    ManagerReleaseAlert();
    EXPECT_FALSE(ManagerIsAlert());
}

} // namespace
