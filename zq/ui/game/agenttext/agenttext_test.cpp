// Text floaters over agents: the anchor's projection and clamps, the
// name tag's distance opacity, the speech text's clean-up, the overlap
// avoidance, and the game view's tags and bubbles from broadcasts.
#include "zq/ui/game/agenttext/agenttext.h"
#include "zq/ui/game/agenttext/attest.h"

#include "engine/controls/ctl.h"
#include "engine/frame/frgrtest.h"
#include "engine/frame/frlocal.h"
#include "engine/text/text.h"
#include "zq/agentview/av.h"
#include "zq/agentview/avagent.h"
#include "zq/ui/game/gmlocal.h"
#include "zq/ui/game/gmview.h"
#include "zq/ui/game/test/gmavdouble.h"
#include "zq/ui/game/test/gmflatmap.h"
#include "zq/ui/uitest.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(AgentTextAnchor, OnScreenOnlyInsideTheUnitSquareInFrontOfTheEye) {
    struct Case {
        MathVec3 projected;
        bool onScreen;
        MathVec2 anchor;
    };
    const MathVec2 parent{ 800, 600 };
    const Case cases[] = {
        { { 0, 0, 2 }, true, { 400, 300 } },
        { { -2, -2, 2 }, true, { 0, 0 } }, // the lower left edge
        { { 2, 2, 2 }, true, { 800, 600 } }, // the upper right edge
        { { 2.01f, 0, 2 }, false, {} },
        { { 0, -2.01f, 2 }, false, {} },
        { { 0, 0, -1 }, false, {} }, // behind the eye
        { { 1, 0.5f, 4 }, true, { 500, 337.5f } },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.projected.x << "," << c.projected.y << "," << c.projected.z);
        MathVec2 anchor{ -1, -1 };
        EXPECT_EQ(AgentTextMapAnchor(c.projected, parent, &anchor), c.onScreen);
        if (c.onScreen) {
            EXPECT_FLOAT_EQ(anchor.x, c.anchor.x);
            EXPECT_FLOAT_EQ(anchor.y, c.anchor.y);
        }
    }
}

TEST(AgentTextAnchor, RectanglesStayBetweenOneAndWidthLessOne) {
    struct Case {
        float centreX;
        float left, right;
    };
    // A 40 × 20 tag in a view 800 wide.
    const Case cases[] = {
        { 400, 380, 420 },
        { 790, 759, 799 }, // past the right edge: ends at width - 1
        { 5, 1, 41 }, // past the left edge: starts at 1
        { 21, 1, 41 },
        { 779, 759, 799 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.centreX);
        const AtRect r = AgentTextPlaceRect(MathVec2{ c.centreX, 100 }, MathVec2{ 40, 20 }, 800);
        EXPECT_FLOAT_EQ(r.left, c.left);
        EXPECT_FLOAT_EQ(r.right, c.right);
        EXPECT_FLOAT_EQ(r.bottom, 90);
        EXPECT_FLOAT_EQ(r.top, 110);
    }
    // Wider than the view: it ends at width - 1.
    const AtRect wide = AgentTextPlaceRect(MathVec2{ 50, 0 }, MathVec2{ 200, 10 }, 100);
    EXPECT_FLOAT_EQ(wide.right, 99);
}

TEST(AgentTextName, OpacityFallsFromOneThousandToThreeThousandUnits) {
    const std::pair<float, float> cases[] = { { 0, 1 }, { 1000, 1 }, { 2000, 0.83125f }, { 3000, 0.55f }, { 5000, 0.55f } };
    for (const auto & [distance, opacity] : cases) {
        SCOPED_TRACE(distance);
        EXPECT_NEAR(AtNameDistanceOpacity(distance * distance), opacity, 1e-5f);
    }
}

TEST(AgentTextMonolog, SpeechTextsLoseTheirTagsAndLongOnesAreCut) {
    struct Case {
        const wchar_t * in;
        bool truncate;
        const wchar_t * out;
    };
    const std::wstring forty(40, L'a');
    const std::wstring thirtyOne(31, L'b');
    const Case cases[] = {
        { L"x[A;B]y[C;D]z", false, L"x[A]y[C]z" },
        // The scan stops at the first "<" that begins no paragraph tag.
        { L"a<p>b<q>c<p>d", false, L"ab<q>c<p>d" },
        { L"<p><p>e", false, L"e" },
        // A bracket without a well-formed tag ends the bracket scan.
        { L"x[;B]y[C;D]", false, L"x[;B]y[C;D]" },
        { L"x[A;]y[C;D]", false, L"x[A;]y[C;D]" },
        { L"[A;B", false, L"[A;B" },
        { L"[Apple;12]", false, L"[Apple]" },
        { forty.c_str(), true, L"aaaaaaaaaaaaaaaaaaaaaaaaaaaa..." },
        { forty.c_str(), false, forty.c_str() },
        { thirtyOne.c_str(), true, thirtyOne.c_str() }, // 32 stored with the terminator: kept
        { L"", true, L"" },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.in, c.in + std::wcslen(c.in)));
        std::vector<wchar_t> text(c.in, c.in + std::wcslen(c.in) + 1);
        const unsigned length = AtMonologStripTags(text.data(), 0, c.truncate);
        EXPECT_EQ(std::wstring(text.data()), std::wstring(c.out));
        EXPECT_EQ(length, std::wcslen(c.out));
    }
}

// An avoiding floater without a frame whose rectangle the test gives.
class TestTag : public CAgentTextAvoid {
public:
    TestTag(AtRect rect, bool onScreen = true)
        : CAgentTextAvoid(0, 1), m_given(rect), m_onScreen(onScreen) {}
    void Update () override {
        m_flags = m_onScreen ? (m_flags & ~AT_FLAG_OFFSCREEN) : (m_flags | AT_FLAG_OFFSCREEN);
        m_rect = m_given;
        m_pos = MathVec2{ m_given.left, m_given.bottom };
    }
    AtRect m_given;
    bool m_onScreen;
};

TEST(AgentTextAvoid, HigherTagsArePushedUpUntilTheyClearEveryTagBelow) {
    struct Case {
        const char * name;
        std::vector<AtRect> rects;
        std::vector<bool> onScreen;
        std::vector<float> bottoms; // after the avoidance
    };
    const Case cases[] = {
        // Equal tags: the later one rises by exactly the other's height.
        { "equal", { { 0, 0, 40, 20 }, { 0, 0, 40, 20 } }, { true, true }, { 0, 20 } },
        { "side by side", { { 0, 0, 40, 20 }, { 40, 5, 80, 25 } }, { true, true }, { 0, 5 } },
        { "a stack of three", { { 0, 0, 40, 20 }, { 0, 2, 40, 22 }, { 0, 4, 40, 24 } }, { true, true, true }, { 0, 20, 40 } },
        // Sorted by centre, not by age: the lower tag stays.
        { "by height", { { 0, 10, 40, 30 }, { 0, 0, 40, 20 } }, { true, true }, { 20, 0 } },
        // Clearing the nearest tag lands the third in the tall first one:
        // the walk restarts and lifts it again.
        { "restart", { { 0, 0, 10, 30 }, { 20, 11, 30, 21 }, { 0, 12, 30, 22 } }, { true, true, true }, { 0, 11, 30 } },
        // Off-screen tags are skipped and push nobody.
        { "off screen", { { 0, 0, 40, 20 }, { 0, 0, 40, 20 } }, { false, true }, { 0, 0 } },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TestTag *> tags;
        for (size_t i = 0; i < c.rects.size(); ++i)
            tags.push_back(new TestTag(c.rects[i], c.onScreen[i]));
        EXPECT_EQ(AgentTextAvoidCount(), c.rects.size());
        for (int frame = 0; frame < 2; ++frame) { // every frame places afresh
            AgentTextAvoidUpdate();
            for (size_t i = 0; i < tags.size(); ++i) {
                if (!c.onScreen[i])
                    continue;
                EXPECT_FLOAT_EQ(tags[i]->m_rect.bottom, c.bottoms[i]) << i;
                EXPECT_FLOAT_EQ(tags[i]->m_pos.y, c.bottoms[i]) << i;
            }
        }
        // A tag deleted between frames leaves the others' order sound.
        delete tags.front();
        AgentTextAvoidUpdate();
        for (size_t i = 1; i < tags.size(); ++i)
            delete tags[i];
        EXPECT_EQ(AgentTextAvoidCount(), 0u);
    }
}

// The walk that restarts after every push, as a reference for the places.
std::vector<float> RestartWalk (const std::vector<AtRect> & given) {
    std::vector<size_t> order(given.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const auto centre = [&] (size_t i) { return given[i].bottom + (given[i].top - given[i].bottom) * 0.5f; };
    std::stable_sort(order.begin(), order.end(), [&] (size_t a, size_t b) { return centre(a) < centre(b); });
    std::vector<AtRect> rects = given;
    for (size_t k = 1; k < order.size(); ++k) {
        AtRect & n = rects[order[k]];
        for (size_t j = k; j-- > 0;) {
            const AtRect & p = rects[order[j]];
            if (std::max(p.left, n.left) < std::min(p.right, n.right) && std::max(p.bottom, n.bottom) < std::min(p.top, n.top)) {
                const float up = p.top - n.bottom;
                n.bottom += up;
                n.top += up;
                j = k;
            }
        }
    }
    std::vector<float> bottoms;
    for (const AtRect & r : rects)
        bottoms.push_back(r.bottom);
    return bottoms;
}

TEST(AgentTextAvoid, CrowdsTakeThePlacesOfTheRestartingWalk) {
    std::mt19937 random(70);
    for (int scene = 0; scene < 200; ++scene) {
        SCOPED_TRACE(scene);
        // Whole units, so the pushes add up exactly either way.
        std::vector<AtRect> rects(2 + random() % 40);
        for (AtRect & r : rects) {
            const float left = (float)(random() % 100), bottom = (float)(random() % 60);
            r = { left, bottom, left + 1 + random() % 50, bottom + random() % 30 };
        }
        std::vector<TestTag *> tags;
        for (const AtRect & r : rects)
            tags.push_back(new TestTag(r));
        AgentTextAvoidUpdate();
        const std::vector<float> expected = RestartWalk(rects);
        for (size_t i = 0; i < tags.size(); ++i)
            EXPECT_EQ(tags[i]->m_rect.bottom, expected[i]) << i;
        for (TestTag * tag : tags)
            delete tag;
    }
}

TEST(AgentTextAvoid, APileOnOneSpotIsStackedWithOneTestAPair) {
    struct Case {
        unsigned count;
        float left; // of every other tag: half the pile off to the side
    };
    for (const Case & c : { Case{ 300, 0 }, Case{ 300, 30 }, Case{ 1000, 0 } }) {
        SCOPED_TRACE(c.count);
        std::vector<TestTag *> tags;
        for (unsigned i = 0; i < c.count; ++i) {
            const float left = i % 2 ? c.left : 0;
            tags.push_back(new TestTag({ left, 0, left + 40, 20 }));
        }
        AgentTextAvoidUpdate();
        // Each tag rests on the one before: the nth at n times the height.
        for (unsigned i = 0; i < c.count; ++i)
            ASSERT_EQ(tags[i]->m_rect.bottom, 20.0f * (float)i) << i;
        // The restarting walk made about a sixth of the cube of the count.
        EXPECT_LE(AgentTextAvoidGetTests(), c.count * (c.count - 1) / 2);
        for (TestTag * tag : tags)
            delete tag;
    }
}

class AgentTextView : public uitest::RootInterface {
protected:
    static FrameId Create () {
        UiGameSetViewParam(0);
        UiGameSetState(UI_GAME_STATE_GAME_VIEW);
        return FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_GAME_VIEW);
    }
    static unsigned Children (FrameId view, int32_t childId) {
        unsigned count = 0;
        for (FrameId child = FrameGetRelative(view, FRAME_REL_FIRST_CHILD, 0); child; child = FrameGetRelative(view, FRAME_REL_NEXT_CHILD, child))
            count += FrameGetChildId(child) == childId ? 1 : 0;
        return count;
    }
};

TEST_F(AgentTextView, TheViewShowsUpdatesAndHidesNameTagsAndReplacesBubbles) {
    In([&] {
        GmFlatMap map;
        const FrameId view = Create();
        ASSERT_NE(view, 0u);
        const float at[3] = { 100, 100, 0 };
        GmTestAgentSet(7, at, 50);
        const std::wstring rurik = TextEncodeFormat(8, 7, L"Rurik", 0);
        const std::wstring guard = TextEncodeFormat(8, 7, L"Guard", 0);
        const std::wstring hail = TextEncodeFormat(8, 7, L"Hail", 0);
        AvMsgTag tag{ 7, 1, 1, rurik.c_str(), -6, 0xFFFF0000, 0, 0, nullptr, 0, 0 };
        CMsg::Broadcast(UI_MSG_AGENT_TAG_SHOW, &tag, nullptr);
        const FrameId name = FrameGetChild(view, AT_CHILD_NAME + 7);
        ASSERT_NE(name, 0u);
        EXPECT_EQ(AgentTextAvoidCount(), 1u);
        // The description line shows only with a description.
        ASSERT_NE(FrameGetChild(name, 1), 0u);
        EXPECT_FALSE(FrameIsShown(FrameGetChild(name, 1)));
        tag.title = guard.c_str();
        CMsg::Broadcast(UI_MSG_AGENT_TAG_SHOW, &tag, nullptr);
        EXPECT_EQ(Children(view, AT_CHILD_NAME + 7), 1u);
        EXPECT_TRUE(FrameIsShown(FrameGetChild(name, 1)));
        tag.title = nullptr;
        CMsg::Broadcast(UI_MSG_AGENT_TAG_UPDATE, &tag, nullptr);
        EXPECT_FALSE(FrameIsShown(FrameGetChild(name, 1)));

        // Agents whose ids would reach the next kind's children are refused.
        AvMsgTag distant = tag;
        distant.agent = 0x1000000;
        CMsg::Broadcast(UI_MSG_AGENT_TAG_SHOW, &distant, nullptr);
        EXPECT_EQ(AgentTextAvoidCount(), 1u);

        AtMonologCreate speech{ 7, hail.c_str(), 2500, 0 };
        CMsg::Broadcast(UI_MSG_AGENT_MONOLOG, &speech, nullptr);
        CMsg::Broadcast(UI_MSG_AGENT_MONOLOG, &speech, nullptr);
        EXPECT_EQ(Children(view, AT_CHILD_MONOLOG + 7), 1u);
        EXPECT_EQ(AgentTextAvoidCount(), 2u);
        // Shown, the bubble and the described tag draw.
        tag.title = guard.c_str();
        CMsg::Broadcast(UI_MSG_AGENT_TAG_UPDATE, &tag, nullptr);
        const FrameId bubble = FrameGetChild(view, AT_CHILD_MONOLOG + 7);
        FrameShow(bubble, 1);
        FrameShow(name, 1);
        IFrameLayoutPass();
        frgr::ClearCalls();
        IFrameCacheDraw(0.02f);
        EXPECT_FALSE(frgr::Commands().empty());

        // The pointer over a clickable tag makes its agent the hover
        // agent until it leaves.
        CMsg::Lookup(name)->msg.Send(FRAME_MSG_MOUSE_OVER, reinterpret_cast<void *>(uintptr_t{ 1 }), nullptr);
        EXPECT_TRUE(GmViewIsHoverForced());
        EXPECT_EQ(AvGetHoverAgent(), 7u);
        CMsg::Lookup(name)->msg.Send(FRAME_MSG_MOUSE_OVER, nullptr, nullptr);
        EXPECT_FALSE(GmViewIsHoverForced());
        // A tag that goes while its agent is the forced hover hands it back.
        CMsg::Lookup(name)->msg.Send(FRAME_MSG_MOUSE_OVER, reinterpret_cast<void *>(uintptr_t{ 1 }), nullptr);
        EXPECT_TRUE(GmViewIsHoverForced());

        // The agent view hides a tag by the agent's id as the record
        // argument (read as a pointer, it stopped the program).
        CMsg::Broadcast(UI_MSG_AGENT_TAG_HIDE, reinterpret_cast<void *>(uintptr_t{ 7 }), nullptr);
        EXPECT_EQ(FrameGetChild(view, AT_CHILD_NAME + 7), 0u);
        EXPECT_FALSE(GmViewIsHoverForced());
        EXPECT_EQ(AgentTextAvoidCount(), 1u);
        UiGameSetState(UI_GAME_STATE_LOADING);
        EXPECT_EQ(AgentTextAvoidCount(), 0u);
        EXPECT_FALSE(AgentTextIsInitialized());
        GmTestAgentClear();
    });
}

// A bubble that replaces another (whose model it may take up again)
// draws its own size: two lines of different lengths in turn over one
// agent, each bubble's model spanning that bubble's rectangle.
TEST_F(AgentTextView, AReplacingBubbleDrawsItsOwnSize) {
    struct Vertex {
        float x, y, z, u, v;
    };
    In([&] {
        AgentTextInit();
        const float sizes[][2] = { { 60, 24 }, { 200, 52 }, { 40, 20 } };
        for (const auto & size : sizes) {
            SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1]);
            const std::wstring coded = TextEncodeFormat(8, 7, L"Hail", 0);
            AtMonologCreate speech{ 7, coded.c_str(), 2500, 0 };
            const FrameId bubble = FrameCreate(UiGetRootFrame(), 0x100, AT_CHILD_MONOLOG + 7, AtMonologProc, &speech, nullptr);
            ASSERT_NE(bubble, 0u);
            FrameShow(bubble, 1);
            FrameSetRect(bubble, MathVec2{ 100, 100 }, MathVec2{ size[0], size[1] });
            IFrameLayoutPass();
            IFrameContentUpdate(0.02f);
            const TArray<HGrModel> & layer = CMsg::Lookup(bubble)->content.m_layers[0];
            ASSERT_EQ(layer.Count(), 1u);
            const std::vector<Vertex> v = frgr::Vertices<Vertex>(layer[0]);
            ASSERT_EQ(v.size(), 24u);
            EXPECT_FLOAT_EQ(v[5].x - v[0].x, size[0]);
            EXPECT_FLOAT_EQ(v[0].y - v[18].y, size[1]);
            FrameDestroy(bubble);
        }
        AgentTextDestroy();
    });
}

} // namespace

namespace {

std::wstring CodedOf (FrameId text) {
    TArray<wchar_t> coded;
    CtlTextGetCodedText(text, &coded);
    return coded.Count() ? std::wstring(coded.Ptr()) : std::wstring();
}

// A party of one shows the player's name; a larger one its size and the
// party icon.
TEST_F(AgentTextView, PartyTagsOfOneAndOfFour) {
    In([&] {
        AgentTextInit();
        struct Case {
            unsigned count;
            uint32_t color;
            bool name;
        };
        for (const Case & c : { Case{ 1, 0xFFFFFFFF, true }, Case{ 4, 0xFF00FFFF, false } }) {
            SCOPED_TRACE(c.count);
            AtPartyCreate record = AtPartyRecord(3, c.count);
            EXPECT_EQ(record.color, c.color);
            const FrameId tag = FrameCreate(UiGetRootFrame(), 0x100, AT_CHILD_PARTY + 1, AtPartyProc, &record, nullptr);
            ASSERT_NE(tag, 0u);
            EXPECT_EQ(FrameGetChild(tag, 5) != 0, c.name);
            EXPECT_EQ(FrameGetChild(tag, 6) != 0, !c.name);
            if (!c.name) {
                EXPECT_EQ(CodedOf(FrameGetChild(tag, 4)), std::wstring(TextEncodeFormat(4, 1, 4u, 0)));
            }
            EXPECT_FALSE(FrameIsShown(tag)); // until the avoidance shows it
            EXPECT_EQ(AgentTextAvoidCount(), 1u);
            FrameDestroy(tag);
            EXPECT_EQ(AgentTextAvoidCount(), 0u);
        }
        AgentTextDestroy();
    });
}

} // namespace

namespace {

// The bubble's tail sits under the anchor, kept 4 units inside either
// corner of a bubble 100 wide.
TEST(AgentTextMonolog, TheTailFollowsTheAnchorWithinTheBubble) {
    const std::pair<float, float> cases[] = { { 50, 46 }, { -20, 4 }, { 2, 4 }, { 95, 88 }, { 300, 88 } };
    for (const auto & [tailAt, left] : cases) {
        SCOPED_TRACE(tailAt);
        AtBubbleGrid grid;
        AtMonologBubbleGrid(MathRect{ 0, 0, 100, 40 }, tailAt, 100, &grid);
        EXPECT_EQ(std::vector<float>(grid.x, grid.x + 6), (std::vector<float>{ 0, 4, left, left + 8, 96, 100 }));
        EXPECT_EQ(std::vector<float>(grid.y, grid.y + 4), (std::vector<float>{ 40, 36, 10, 0 }));
    }
}

} // namespace

namespace {

// A name or description that is no coded text (empty, or a server's plain
// string) would stop the line's decoding: the tag refuses it. Shown blank
// (no background, no clicks), an update's usable name fills it; a shown
// tag keeps its name over an update without one; a bad description is
// left out. Each with the tag drawn and hovered.
TEST_F(AgentTextView, ANameOrDescriptionThatIsNoCodedTextIsRefused) {
    In([&] {
        GmFlatMap map;
        const FrameId view = Create();
        ASSERT_NE(view, 0u);
        const float at[3] = { 100, 100, 0 };
        GmTestAgentSet(7, at, 50);
        const std::wstring rurik = TextEncodeFormat(8, 7, L"Rurik", 0);
        const std::wstring guard = TextEncodeFormat(8, 7, L"Guard", 0);
        const auto draw = [] (FrameId tag) {
            FrameShow(tag, 1);
            IFrameLayoutPass();
            IFrameCacheDraw(0.02f);
            CMsg::Lookup(tag)->msg.Send(FRAME_MSG_MOUSE_OVER, reinterpret_cast<void *>(uintptr_t{ 1 }), nullptr);
            IFrameLayoutPass();
            IFrameCacheDraw(0.02f);
            CMsg::Lookup(tag)->msg.Send(FRAME_MSG_MOUSE_OVER, nullptr, nullptr);
        };
        for (const wchar_t * bad : { L"", L"Ode Vane" }) {
            SCOPED_TRACE(testing::Message() << "\"" << bad << "\"");
            AvMsgTag tag{ 7, 1, 1, bad, -3, 0xFFFF0000, 0, 0x100, nullptr, 0, 0 };
            CMsg::Broadcast(UI_MSG_AGENT_TAG_SHOW, &tag, nullptr);
            const FrameId name = FrameGetChild(view, AT_CHILD_NAME + 7);
            ASSERT_NE(name, 0u);
            draw(name);
            EXPECT_FALSE(GmViewIsHoverForced());
            tag.name = rurik.c_str();
            tag.title = bad;
            CMsg::Broadcast(UI_MSG_AGENT_TAG_UPDATE, &tag, nullptr);
            EXPECT_FALSE(FrameIsShown(FrameGetChild(name, 1)));
            draw(name);
            tag.title = guard.c_str();
            CMsg::Broadcast(UI_MSG_AGENT_TAG_UPDATE, &tag, nullptr);
            EXPECT_TRUE(FrameIsShown(FrameGetChild(name, 1)));
            tag.name = bad;
            tag.title = nullptr;
            CMsg::Broadcast(UI_MSG_AGENT_TAG_UPDATE, &tag, nullptr);
            EXPECT_TRUE(FrameIsShown(FrameGetChild(name, 1)));
            draw(name);
            CMsg::Broadcast(UI_MSG_AGENT_TAG_HIDE, reinterpret_cast<void *>(uintptr_t{ 7 }), nullptr);
            EXPECT_EQ(FrameGetChild(view, AT_CHILD_NAME + 7), 0u);
        }
        GmTestAgentClear();
    });
}

} // namespace
