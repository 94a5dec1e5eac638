// The effect floater's tracks: keys and their interpolations, a track of
// one key, a tick past the end, an image placed by the parent's size.
#include "zq/ui/game/gmeffectfloater.h"
#include "zq/ui/uitest.h"

#include "base/rtl/handle.h"
#include "engine/frame/frlocal.h"
#include "engine/gr/grbuild.h"
#include "zq/ui/ui.h"

#include <cmath>
#include <vector>

namespace {

std::vector<uint32_t> & Notified () {
    static std::vector<uint32_t> s_notified;
    return s_notified;
}
// The floater's state when it said it was done.
GmEffectFloaterState s_done;

// The floater's parent: destroys it when it is done, as the effect icons do.
int32_t ParentProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && msg) {
        const auto * n = static_cast<const FrameNotify *>(msg);
        if (n->notifyId >= FRAME_NOTIFY_EX)
            Notified().push_back(n->notifyId);
        if (n->notifyId == GM_EFFECT_FLOATER_NOTIFY_DONE) {
            EXPECT_TRUE(GmEffectFloaterGetState(n->frameId, &s_done));
            FrameDestroy(n->frameId);
        }
    }
    return FrameDefProc(hdr, msg, result);
}

// The effect icons' pop: opacity up in 0.2 s, a fixed point, the scale up
// to 4 and back to 1.
const GmFloaterScalarKey s_opacity[] = { { 0, GM_FLOATER_INTERP_HOLD, 0 }, { 0.2f, GM_FLOATER_INTERP_CUBE_ROOT, 1 } };
const GmFloaterPointKey s_position[] = { { 0, GM_FLOATER_INTERP_HOLD, 0.5f, 0.5f } };
const GmFloaterScalarKey s_scale[] = { { 0, GM_FLOATER_INTERP_HOLD, 0.25f }, { 0.2f, GM_FLOATER_INTERP_CUBE_ROOT, 4 }, { 0.3f, GM_FLOATER_INTERP_CUBIC, 1 } };

class Floater : public uitest::RootInterface {
protected:
    FrameId m_parent = 0;
    HGrModel m_model = nullptr;
    void SetUp () override {
        uitest::RootInterface::SetUp();
        Notified().clear();
        In([&] {
            m_parent = FrameCreate(UiGetRootFrame(), 0, 90, ParentProc, nullptr, nullptr);
            FrameSetRect(m_parent, { 0, 0 }, { 400, 200 });
            const uint32_t white = 0xffffffff;
            HGrMaterial material = GrMaterialCreateSolid(&white);
            m_model = GrModelCreateQuad({ 0, 0, 1, 1 }, 0, 1, material);
            HandleClose(material);
        });
        ASSERT_TRUE(m_model);
    }
    void TearDown () override {
        In([&] {
            FrameDestroy(m_parent);
            HandleClose(m_model);
        });
        uitest::RootInterface::TearDown();
    }
    FrameId Create (uint32_t style, const GmFloaterScalarKey * opacity, unsigned opacityCount, const GmFloaterScalarKey * scale, unsigned scaleCount) {
        GmEffectFloaterCreate create = { m_model, { 0, 0, 1, 1 }, { 32, 32 }, opacity, opacityCount, s_position, 1, scale, scaleCount };
        return FrameCreate(m_parent, style, 1, GmEffectFloaterProc, &create, nullptr);
    }
    static GmEffectFloaterState Tick (FrameId floater, float seconds) {
        FrameMsgTick tick = { seconds, seconds };
        // The frame loop's tick, to every subscriber.
        CMsg::Broadcast(FRAME_MSG_TICK, &tick, nullptr);
        GmEffectFloaterState state;
        EXPECT_TRUE(GmEffectFloaterGetState(floater, &state) || !FrameIsValid(floater));
        return state;
    }
};

TEST_F(Floater, TracksInterpolateByTheLaterKey) {
    In([&] {
        const FrameId f = Create(0x1080, s_opacity, 2, s_scale, 3);
        GmEffectFloaterState s;
        ASSERT_TRUE(GmEffectFloaterGetState(f, &s));
        EXPECT_FLOAT_EQ(s.duration, 0.5f);
        EXPECT_FLOAT_EQ(s.opacity, 0);
        EXPECT_FLOAT_EQ(s.scale, 0.25f);
        const float root = std::pow(0.5f, 0.33333334f);
        s = Tick(f, 0.1f);
        EXPECT_NEAR(s.opacity, root, 1e-5);
        EXPECT_NEAR(s.scale, 0.25f + 3.75f * root, 1e-5);
        // The one-key track holds its value; the others set the duration.
        EXPECT_FLOAT_EQ(s.position.x, 0.5f);
        EXPECT_FLOAT_EQ(s.position.y, 0.5f);
        s = Tick(f, 0.25f); // 0.35 s: half through the cubic segment
        EXPECT_FLOAT_EQ(s.opacity, 1);
        EXPECT_NEAR(s.scale, 4 - 3 * 0.125f, 1e-5);
        EXPECT_FALSE(s.finished);
        EXPECT_TRUE(Notified().empty());
    });
}

TEST_F(Floater, AHoldKeyJumpsAtItsTime) {
    const GmFloaterScalarKey jump[] = { { 0, GM_FLOATER_INTERP_HOLD, 1 }, { 1, GM_FLOATER_INTERP_HOLD, 5 }, { 1, 7, 9 } };
    In([&] {
        const FrameId f = Create(0x1080, jump, 3, s_scale, 3);
        EXPECT_FLOAT_EQ(Tick(f, 0.5f).opacity, 1);
        EXPECT_FLOAT_EQ(Tick(f, 0.499f).opacity, 1);
        EXPECT_FLOAT_EQ(Tick(f, 0.002f).opacity, 5);
        EXPECT_FLOAT_EQ(Tick(f, 0.9f).opacity, 5); // an unknown kind holds too
        Tick(f, 0.2f);
        EXPECT_FLOAT_EQ(s_done.opacity, 9);
    });
}

TEST_F(Floater, ATickPastTheEndFinishesAtTheLastValues) {
    In([&] {
        const FrameId f = Create(0x1080, s_opacity, 2, s_scale, 3);
        Tick(f, 10);
        const GmEffectFloaterState & s = s_done;
        EXPECT_FLOAT_EQ(s.elapsed, 0.5f);
        EXPECT_TRUE(s.finished);
        EXPECT_FLOAT_EQ(s.opacity, 1);
        EXPECT_FLOAT_EQ(s.scale, 1);
        ASSERT_EQ(Notified(), std::vector<uint32_t>{ GM_EFFECT_FLOATER_NOTIFY_DONE });
        EXPECT_FALSE(FrameIsValid(f)) << "the parent destroyed it";
    });
}

TEST_F(Floater, PlacesTheImageInParentFractionsWithTheStyle) {
    // Tracks that outlast the frames the layout takes.
    static const GmFloaterScalarKey s_long[] = { { 0, GM_FLOATER_INTERP_HOLD, 0 }, { 10000, GM_FLOATER_INTERP_LINEAR, 1 } };
    static const GmFloaterScalarKey s_fixed[] = { { 0, GM_FLOATER_INTERP_HOLD, 0.25f } };
    FrameId fractions = 0, other = 0;
    In([&] {
        // The effect icons' style 0x1080 holds the fractions bit.
        fractions = Create(0x1080, s_long, 2, s_fixed, 1);
        other = Create(0x1080 & ~GM_FLOATER_STYLE_PARENT_FRACTIONS, s_long, 2, s_fixed, 1);
    });
    In([&] {
        // The parent's size comes with the layout.
        IFrameLayoutPass();
        GmEffectFloaterState a, b;
        ASSERT_TRUE(GmEffectFloaterGetState(fractions, &a));
        EXPECT_FLOAT_EQ(a.drawPosition.x, 0.5f * 400);
        EXPECT_FLOAT_EQ(a.drawPosition.y, 0.5f * 200);
        EXPECT_FLOAT_EQ(a.drawSize.x, 0.25f * 32 * 400);
        EXPECT_FLOAT_EQ(a.drawSize.y, 0.25f * 32 * 200);
        ASSERT_TRUE(GmEffectFloaterGetState(other, &b));
        EXPECT_FLOAT_EQ(b.drawPosition.x, 0.5f);
        EXPECT_FLOAT_EQ(b.drawSize.x, 0.25f * 32);
        EXPECT_FALSE(GmEffectFloaterGetState(m_parent, &a)) << "the parent is no floater";
    });
}

TEST_F(Floater, DrawsItsImageAndAFlatOneNot) {
    FrameId f = 0, g = 0;
    In([&] {
        static const GmFloaterScalarKey s_long[] = { { 0, GM_FLOATER_INTERP_HOLD, 1 }, { 10000, GM_FLOATER_INTERP_LINEAR, 0 } };
        g = Create(0x1080, s_long, 2, s_scale, 3);
        FrameSetRect(g, { 0, 0 }, { 64, 64 });
        FrameInvalidate(g);
        GmEffectFloaterCreate flat = { m_model, { 1, 0, 1, 1 }, { 32, 32 }, s_opacity, 2, s_position, 1, s_scale, 3 };
        f = FrameCreate(m_parent, 0x1080, 2, GmEffectFloaterProc, &flat, nullptr);
        FrameSetRect(f, { 0, 0 }, { 64, 64 });
        FrameInvalidate(f);
    });
    In([&] {
        // The content of both is built: the model is placed, the flat
        // image left out without a division by its width.
        IFrameLayoutPass();
        IFrameContentUpdate(0);
        GmEffectFloaterState s;
        EXPECT_TRUE(GmEffectFloaterGetState(f, &s));
        EXPECT_TRUE(GmEffectFloaterGetState(g, &s));
    });
}

} // namespace
