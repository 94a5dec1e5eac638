// Rising floaters: the float paths' fades, the floater splines, the
// number glyphs and sheets, the base scale, the sideways push, and
// numbers and texts the game view makes from the agent view's messages.
#include "zq/ui/game/agenttext/agenttext.h"

#include "engine/frame/frlocal.h"
#include "engine/gr/grmodel.h"
#include "engine/text/text.h"
#include "zq/agentview/avagent.h"
#include "zq/const/const.h"
#include "zq/ui/game/gmview.h"
#include "zq/ui/game/test/gmavdouble.h"
#include "zq/ui/game/test/gmflatmap.h"
#include "zq/ui/uitest.h"

#include <climits>
#include <string>
#include <vector>

namespace {

TEST(AgentTextFloat, PathsFadeInAndOut) {
    struct Case {
        unsigned path;
        float t;
        uint32_t alpha;
    };
    const Case cases[] = {
        { 1, 0, 0 },
        { 1, 0.1f, 102 },
        { 1, 0.25f, 255 },
        { 1, 0.5f, 255 },
        { 1, 0.75f, 255 },
        { 1, 0.9f, 102 },
        { 1, 1, 0 },
        { 0, 0.025f, 128 },
        { 0, 0.05f, 255 },
        { 0, 0.75f, 128 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.path << " at " << c.t);
        EXPECT_EQ(AtFloatPathAlpha(AtFloatGetPath(c.path), c.t), c.alpha);
    }
    // Lifetimes: length over speed.
    EXPECT_FLOAT_EQ(AtFloatGetPath(0).length / AtFloatGetPath(0).speed, 1.25f);
    EXPECT_FLOAT_EQ(AtFloatGetPath(1).length / AtFloatGetPath(1).speed, 2);
}

TEST(AgentTextFloat, SplinesInterpolateTheirKeys) {
    const AtSplineKey keys[] = { { 0, 0 }, { 1, 10 }, { 2, 30 }, { 3, 30 } };
    struct Case {
        unsigned count;
        float t;
        bool cubic;
        float value;
    };
    const Case cases[] = {
        { 0, 0.5f, false, 0 },
        { 1, 5, false, 0 }, // one key: its value
        { 4, 9, false, 30 }, // past the end: the last value
        { 4, -1, false, 0 }, // before the first key
        { 4, 0.5f, false, 5 },
        { 4, 1.5f, false, 20 },
        { 4, 1, true, 10 }, // cubic curves pass through their keys
        { 4, 2, true, 30 },
        // Catmull-Rom between keys 1 and 2 with keys 0 and 3 beside them.
        { 4, 1.5f, true, 10 + 0.5f * (0.5f * (0.5f * (30 + 30 - 0 - 90) / 2 + (0 + 60 - (30 + 50) / 2)) + 15) },
        // The first interval repeats the first key before it.
        { 4, 0.5f, true, 0 + 0.5f * (0.5f * (0.5f * (30 + 0 - 0 - 30) / 2 + (0 + 20 - (30 + 0) / 2)) + 5) },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " keys at " << c.t << (c.cubic ? " cubic" : ""));
        EXPECT_NEAR(AtFloaterSplineEval(keys, c.count, c.t, c.cubic), c.value, 1e-4f);
    }
    for (unsigned s = 0; s < FLOATER_SPLINES; ++s)
        EXPECT_FLOAT_EQ(AtGetFloaterSpline(s).duration, 1.25f) << s;
    // The numbers' alpha ends at 0; the model texts' height stays.
    const AtFloaterSpline & number = AtGetFloaterSpline(0);
    EXPECT_NEAR(AtFloaterSplineEval(number.alpha.keys, number.alpha.count, 1.25f, true), 0, 1e-6f);
    const AtFloaterSpline & text = AtGetFloaterSpline(2);
    EXPECT_FLOAT_EQ(AtFloaterSplineEval(text.height.keys, text.height.count, 0.7f, false), 22.1021f);
}

TEST(AgentTextFloat, NumbersShowTheirSignAndEveryDigit) {
    struct Case {
        int32_t value;
        std::vector<uint8_t> glyphs;
    };
    const Case cases[] = {
        { 250, { AT_GLYPH_PLUS, 2, 5, 0 } },
        { -7, { AT_GLYPH_MINUS, 7 } },
        { 0, { 0 } },
        { 123456, { AT_GLYPH_PLUS, 1, 2, 3, 4, 5, 6 } },
        { INT_MAX, { AT_GLYPH_PLUS, 2, 1, 4, 7, 4, 8, 3, 6, 4, 7 } },
        { INT_MIN, { AT_GLYPH_MINUS, 2, 1, 4, 7, 4, 8, 3, 6, 4, 8 } },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.value);
        uint8_t glyphs[AT_NUMBER_GLYPHS_MAX];
        const unsigned count = AtNumberGlyphs(c.value, glyphs);
        EXPECT_EQ(std::vector<uint8_t>(glyphs, glyphs + count), c.glyphs);
    }
    float r[4];
    AtNumberGlyphRect(AT_GLYPH_PLUS, r);
    EXPECT_EQ(std::vector<float>(r, r + 4), (std::vector<float>{ 0.75f, 0.5f, 1, 0.75f }));
    AtNumberGlyphRect(5, r);
    EXPECT_EQ(std::vector<float>(r, r + 4), (std::vector<float>{ 0.25f, 0.25f, 0.5f, 0.5f }));
}

TEST(AgentTextFloat, SheetsByKindValueAndSource) {
    struct Case {
        uint32_t kind;
        int32_t value;
        bool friendly;
        unsigned material;
    };
    const Case cases[] = {
        { 0, 250, false, 0 },
        { 0, 0, false, 3 },
        { 0, -7, false, 3 },
        { 0, -7, true, 4 },
        { 2, -7, false, 1 },
        { 2, 5, true, 1 },
        { 1, 5, false, 2 },
        { 9, -5, true, 2 },
    };
    for (const Case & c : cases)
        EXPECT_EQ(AtNumberMaterial(c.kind, c.value, c.friendly), c.material) << c.kind << " " << c.value << " " << c.friendly;
}

TEST(AgentTextFloat, BaseScaleFollowsPreferenceFontAndDistance) {
    struct Case {
        float font;
        uint32_t pref;
        bool valid;
        float distance;
        float scale;
    };
    const Case cases[] = {
        { 1, 100, true, 0, 1.65f },
        { 1, 100, false, 0, 1.5f },
        { 2, 100, false, 0, 0.75f },
        { 0.5f, 100, false, 0, 1.5f }, // a small font never enlarges
        { 1, 100, true, 10000, 0.5f }, // far agents: at least 0.5
        { 1, 0, true, 1000, 0.7f * (1.1f - 0.1f) },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.font << " " << c.pref << " " << c.distance);
        EXPECT_NEAR(AtModelBaseScale(c.font, c.pref, c.valid, c.distance * c.distance), c.scale, 1e-5f);
    }
}

// A rising floater without a frame at a given rectangle.
class TestFloat : public CAgentTextFloat {
public:
    explicit TestFloat(AtRect rect)
        : CAgentTextFloat(0, 1) { m_rect = rect; }
};

TEST(AgentTextFloat, ANewFloaterIsPushedAsideAlternately) {
    TestFloat first(AtRect{ 100, 100, 140, 120 });
    first.Link();
    // The second lands on the first: pushed aside by the overlap, then the
    // margin further (its offset only).
    TestFloat second(AtRect{ 100, 100, 140, 120 });
    AtFloatResolveOverlap(&second, 4);
    second.Link();
    const float side = second.m_rect.left < first.m_rect.left ? -1.0f : 1.0f;
    EXPECT_FLOAT_EQ(second.m_rect.left, 100 + side * 40);
    EXPECT_FLOAT_EQ(second.m_offset.x, side * 44);
    // The third goes the other way first and clears the first floater.
    TestFloat third(AtRect{ 100, 100, 140, 120 });
    AtFloatResolveOverlap(&third, 4);
    EXPECT_FLOAT_EQ(third.m_rect.left, 100 - side * 40);
    EXPECT_FLOAT_EQ(third.m_offset.x, -side * 44);
    // Nothing in the way: no margin either.
    TestFloat clear(AtRect{ 500, 100, 540, 120 });
    AtFloatResolveOverlap(&clear, 4);
    EXPECT_FLOAT_EQ(clear.m_offset.x, 0);
    EXPECT_EQ(AtFloatCount(), 2u);
}

class RisingFloaters : public uitest::RootInterface {
protected:
    static void DestroyAll (FrameId view) {
        while (const FrameId child = FrameGetChild(view, AT_CHILD_FLOAT + 9))
            FrameDestroy(child);
    }
    static FrameId Create () {
        UiGameSetViewParam(0);
        UiGameSetState(UI_GAME_STATE_GAME_VIEW);
        return FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_GAME_VIEW);
    }
    static void Frame (float seconds) {
        FrameMsgFrame frame{ seconds, seconds, nullptr };
        CMsg::Broadcast(FRAME_MSG_FRAME, &frame, nullptr);
    }
};

TEST_F(RisingFloaters, NumbersAndTextsRiseOverTheirAgentAndEnd) {
    In([&] {
        GmFlatMap map;
        const FrameId view = Create();
        ASSERT_NE(view, 0u);
        const float at[3] = { 100, 100, 0 };
        GmTestAgentSet(9, at, 50);
        AvMsgFloatValue number{ 9, 0, nullptr, 0, 0, 0, 0, 0, 0, 250 };
        CMsg::Broadcast(UI_MSG_AGENT_FLOAT_VALUE, &number, nullptr);
        const std::wstring hit = TextEncodeFormat(8, 7, L"Critical", 0);
        AvMsgFloatText text{ 9, 0, hit.c_str(), 0xFFFFFFFF, 0, 0 };
        CMsg::Broadcast(UI_MSG_AGENT_FLOAT_TEXT, &text, nullptr);
        EXPECT_EQ(AtFloatCount(), 2u);
        ASSERT_NE(FrameGetChild(view, AT_CHILD_FLOAT + 9), 0u);
        // Each tick draws the number at its curve's scale, in view units:
        // +250 is four glyphs 16 apart.
        Frame(0.25f);
        const CAgentTextModelFloat * rising = nullptr;
        for (const CAgentTextFloat * f = AtFloatGetFirst(); f; f = f->m_floatNext)
            if (const CAgentTextModelFloat * m = dynamic_cast<const CAgentTextModelFloat *>(f); m && m->m_model)
                rising = m;
        ASSERT_NE(rising, nullptr);
        EXPECT_GT(rising->m_scale, 0.5f);
        EXPECT_FLOAT_EQ(IGrModelGetWorldTransform(IGrModelFromHandle(rising->m_model), 0)->m[0][0], rising->m_scale);
        EXPECT_FLOAT_EQ(rising->m_width, 64);
        // The number's spline ends after 1.25 s, the text's path after 2 s.
        for (int i = 0; i < 5; ++i)
            Frame(0.25f);
        EXPECT_EQ(AtFloatCount(), 1u);
        for (int i = 0; i < 3; ++i)
            Frame(0.25f);
        EXPECT_EQ(AtFloatCount(), 0u);
        EXPECT_EQ(FrameGetChild(view, AT_CHILD_FLOAT + 9), 0u);
        UiGameSetState(UI_GAME_STATE_LOADING);
        GmTestAgentClear();
    });
}

} // namespace

namespace {

// A model text whose text never comes, or whose text lays out into no
// model, ends after the spline's 1.25 s all the same.
TEST_F(RisingFloaters, ModelTextsWithoutAModelEndOnTheirOwn) {
    const std::wstring miss = TextEncodeFormat(8, 7, L"Miss", 0);
    FrameId view = 0;
    In([&] {
        view = Create();
        ASSERT_NE(view, 0u);
        const float at[3] = { 100, 100, 0 };
        GmTestAgentSet(9, at, 50);
        AvMsgFloatValue silent{ 9, 0, nullptr, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0 };
        CMsg::Broadcast(UI_MSG_AGENT_FLOAT_NOTICE, &silent, nullptr);
        EXPECT_NE(FrameGetChild(view, AT_CHILD_FLOAT + 9), 0u);
        EXPECT_EQ(AtFloatCount(), 0u); // not started without a model
        IFrameTimersUpdate(1.2f);
        EXPECT_NE(FrameGetChild(view, AT_CHILD_FLOAT + 9), 0u);
        IFrameTimersUpdate(0.1f);
        EXPECT_EQ(FrameGetChild(view, AT_CHILD_FLOAT + 9), 0u);
        // The test's fonts have no glyphs: the decoded text makes no model.
        AvMsgFloatValue notice{ 9, 0, miss.c_str(), 0xFFFFFFFF, 0, 0, 0, 0, 0, 0 };
        CMsg::Broadcast(UI_MSG_AGENT_FLOAT_NOTICE, &notice, nullptr);
    });
    Settle();
    Pass(1);
    In([&] {
        EXPECT_NE(FrameGetChild(view, AT_CHILD_FLOAT + 9), 0u);
        EXPECT_EQ(AtFloatCount(), 0u);
        IFrameTimersUpdate(1.3f);
        EXPECT_EQ(FrameGetChild(view, AT_CHILD_FLOAT + 9), 0u);
        UiGameSetState(UI_GAME_STATE_LOADING);
        GmTestAgentClear();
    });
}

// A number with its skill's icon is 42 units wider; the icons' list holds
// 63 of them, and a number past them shows without its icon.
TEST_F(RisingFloaters, NumbersWithTheirSkillsIcon) {
    In([&] {
        GmFlatMap map;
        const FrameId view = Create();
        ASSERT_NE(view, 0u);
        uint32_t skill = 0;
        for (uint32_t id = 1; id < SKILLS && !skill; ++id)
            if (ConstSkillGetData(id).Id() == id && ConstSkillGetData(id).IconFile())
                skill = id;
        ASSERT_NE(skill, 0u);
        const float at[3] = { 100, 100, 0 };
        GmTestAgentSet(9, at, 50);
        auto width = [&] (uint32_t display) {
            AvMsgFloatValue number{ 9, 0, nullptr, 0, 0, 0, skill, display, 0, 250 };
            CMsg::Broadcast(UI_MSG_AGENT_FLOAT_VALUE, &number, nullptr);
            const CAgentTextModelFloat * newest = dynamic_cast<const CAgentTextModelFloat *>(AtFloatGetFirst());
            return newest ? newest->m_width : -1.0f;
        };
        EXPECT_FLOAT_EQ(width(0), 64);
        for (unsigned i = 0; i < 63; ++i)
            ASSERT_FLOAT_EQ(width(1), 106) << i;
        EXPECT_FLOAT_EQ(width(1), 64);
        // An ended number gives its image back.
        DestroyAll(view);
        EXPECT_FLOAT_EQ(width(1), 106);
        UiGameSetState(UI_GAME_STATE_LOADING);
        GmTestAgentClear();
    });
}

} // namespace
