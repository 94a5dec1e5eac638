// Relations, layers, popups; state and style; timers.
#include "engine/frame/frtest.h"

#include <cmath>

using namespace frtest;

namespace {

using Seqs = std::vector<std::string>;
using Ids = std::vector<FrameId>;

class FrameRelations : public FrameTest {
protected:
    static Ids Walk (FrameId parent, unsigned first, unsigned next) {
        Ids ids;
        for (FrameId id = FrameGetRelative(parent, first, 0); id; id = FrameGetRelative(parent, next, id))
            ids.push_back(id);
        return ids;
    }
};

TEST_F(FrameRelations, ChildIdsFindTheEarliestLiveChild) {
    FrameId parent = Make(D);
    FrameId first = Make(D, parent, 0, 5);
    FrameId second = Make(D, parent, 0, 5);
    Make(D, 0, 0, 5); // another parent's
    EXPECT_EQ(FrameGetChild(parent, 5), first);
    EXPECT_EQ(FrameGetChild(parent, 6), 0u);
    FrameDestroy(first);
    EXPECT_EQ(FrameGetChild(parent, 5), second);
    EXPECT_EQ(AssertionOf([&] { FrameGetChild(first, 5); }), "Validate(id)");
}

TEST_F(FrameRelations, DepthOrderFollowsLayers) {
    FrameId parent = Make(D);
    FrameId a = Make(D, parent);
    FrameId b = Make(D, parent);
    FrameId c = Make(D, parent);
    FrameSetLayer(b, 1);
    EXPECT_EQ(Walk(parent, FRAME_REL_FIRST_DEPTH, FRAME_REL_NEXT_DEPTH), (Ids{ a, c, b }));
    EXPECT_EQ(Walk(parent, FRAME_REL_LAST_DEPTH, FRAME_REL_PREV_DEPTH), (Ids{ b, c, a }));
    EXPECT_EQ(Walk(parent, FRAME_REL_FIRST_CHILD, FRAME_REL_NEXT_CHILD), (Ids{ a, b, c }));
    EXPECT_EQ(Walk(parent, FRAME_REL_LAST_CHILD, FRAME_REL_PREV_CHILD), (Ids{ c, b, a }));
    // A re-layered child goes after its new layer's siblings.
    FrameSetLayer(a, 1);
    EXPECT_EQ(Walk(parent, FRAME_REL_FIRST_DEPTH, FRAME_REL_NEXT_DEPTH), (Ids{ c, b, a }));
    // The same layer again changes and marks nothing.
    unsigned before = IFrameCacheInvalidations();
    FrameSetLayer(a, 1);
    EXPECT_EQ(IFrameCacheInvalidations(), before);
    FrameSetLayer(a, -1);
    EXPECT_EQ(IFrameCacheInvalidations(), before + 1);
    EXPECT_EQ(FrameGetRelative(parent, FRAME_REL_FIRST_DEPTH, 0), a);
    EXPECT_EQ(AssertionOf([&] { FrameGetRelative(parent, 8, 0); }), "No valid case for switch variable 'relation'");
}

TEST_F(FrameRelations, ReorderMovesInChildOrderOnly) {
    FrameId parent = Make(D);
    FrameId a = Make(D, parent);
    FrameId b = Make(D, parent);
    FrameId c = Make(D, parent);
    FrameReorder(c, 0, 0);
    EXPECT_EQ(FrameGetRelative(parent, FRAME_REL_FIRST_CHILD, 0), c);
    FrameReorder(c, 0, a);
    EXPECT_EQ(Walk(parent, FRAME_REL_FIRST_CHILD, FRAME_REL_NEXT_CHILD), (Ids{ a, c, b }));
    FrameReorder(a, 1, 0);
    EXPECT_EQ(Walk(parent, FRAME_REL_FIRST_CHILD, FRAME_REL_NEXT_CHILD), (Ids{ c, b, a }));
    FrameReorder(a, 1, c);
    EXPECT_EQ(Walk(parent, FRAME_REL_FIRST_CHILD, FRAME_REL_NEXT_CHILD), (Ids{ a, c, b }));
    FrameReorder(a, 2, 0); // other sides do nothing
    EXPECT_EQ(Walk(parent, FRAME_REL_FIRST_DEPTH, FRAME_REL_NEXT_DEPTH), (Ids{ a, b, c }));
    FrameId stranger = Make(D);
    EXPECT_EQ(AssertionOf([&] { FrameReorder(a, 0, stranger); }), "!sibling || sibling->relation.GetParent() == parent");
    EXPECT_EQ(AssertionOf([&] { FrameReorder(m_root, 0, 0); }), "parent");
}

TEST_F(FrameRelations, NamesAreFoundOncePerParent) {
    FrameId parent = Make(D);
    FrameId first = Make(D, parent, 0, 1, L"Ok");
    Make(D, parent, 0, 2, L"OK");
    FrameId other = Make(D, 0, 0, 3, L"ok");
    EXPECT_EQ(IFrameFindByName(CMsg::Lookup(parent), StrHashI(L"ok")), CMsg::Lookup(first));
    EXPECT_EQ(IFrameFindByName(IFrameGetRoot(), StrHashI(L"OK")), CMsg::Lookup(other));
    FrameDestroy(first);
    // The second of the name was never entered.
    EXPECT_EQ(IFrameFindByName(CMsg::Lookup(parent), StrHashI(L"ok")), nullptr);
}

TEST_F(FrameRelations, AncestryAndParents) {
    FrameId a = Make(D);
    FrameId b = Make(D, a);
    EXPECT_TRUE(FrameIsAncestor(a, b));
    EXPECT_TRUE(FrameIsAncestor(b, b));
    EXPECT_TRUE(FrameIsAncestor(m_root, b));
    EXPECT_FALSE(FrameIsAncestor(b, a));
    EXPECT_FALSE(FrameIsAncestor(a, 0));
    EXPECT_EQ(FrameGetParent(a), m_root);
    EXPECT_EQ(FrameGetParent(m_root), 0u);
}

TEST_F(FrameRelations, PopupsActivateAndPassActivationOn) {
    FrameId first = Make(D, 0, FRAME_STYLE_POPUP);
    FrameId second = Make(D, 0, FRAME_STYLE_POPUP);
    FrameId inner = Make(E, first);
    FrameId plain = Make(E);
    auto activations = [] {
        Seqs seq;
        for (const Msg & m : Of(FRAME_MSG_ACTIVATE))
            seq.push_back(std::to_string(m.frameId) + ":" + std::to_string(m.value));
        return seq;
    };
    auto at = [] (FrameId id, int value) { return std::to_string(id) + ":" + std::to_string(value); };
    Log().clear();
    FrameActivate(inner);
    EXPECT_EQ(activations(), (Seqs{ at(second, 0), at(first, 1) }));
    Frame * order[4];
    ASSERT_EQ(IFrameEnumPopups(order, 4), 2u);
    EXPECT_EQ(order[1], CMsg::Lookup(first));
    Log().clear();
    FrameActivate(plain);
    EXPECT_EQ(activations(), (Seqs{ at(first, 0) }));
    // Destroying the active popup activates the one below it.
    Log().clear();
    FrameDestroy(first);
    EXPECT_EQ(activations(), (Seqs{ at(first, 0), at(second, 1) }));
    EXPECT_EQ(IFrameEnumPopups(order, 4), 1u);
}

TEST_F(FrameRelations, ANewPopupIsActivatedAndOverlaysAreKept) {
    FrameId first = Make(D, 0, FRAME_STYLE_POPUP);
    Log().clear();
    FrameId second = Make(D, 0, FRAME_STYLE_POPUP);
    // The popup that was active is told; the new popup's own classes are
    // not ready yet when it is activated.
    std::vector<Msg> sent = Of(FRAME_MSG_ACTIVATE);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].frameId, first);
    EXPECT_EQ(sent[0].value, 0u);
    Frame * order[2];
    ASSERT_EQ(IFrameEnumPopups(order, 2), 2u);
    EXPECT_EQ(order[1], CMsg::Lookup(second));
    FrameId overlay = Make(D, 0, FRAME_STYLE_OVERLAY);
    Frame * overlays[2];
    ASSERT_EQ(IFrameEnumOverlays(overlays, 2), 1u);
    EXPECT_EQ(overlays[0], CMsg::Lookup(overlay));
    FrameDestroy(overlay);
    EXPECT_EQ(IFrameEnumOverlays(overlays, 2), 0u);
    (void)second;
}

TEST_F(FrameRelations, APopupThatDestroysItselfWhenDeactivated) {
    // A menu that closes when it loses activation, destroyed directly.
    ScriptOf<3>().hook = [] (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        if (hdr.msgId == FRAME_MSG_ACTIVATE && !msg)
            FrameDestroy(hdr.frameId);
        if (hdr.msgId == FRAME_MSG_DESTROY)
            FrameDestroy(hdr.frameId);
        return false;
    };
    FrameId below = Make(E, 0, FRAME_STYLE_POPUP);
    FrameId menu = Make(D, 0, FRAME_STYLE_POPUP);
    Log().clear();
    FrameDestroy(menu);
    EXPECT_FALSE(FrameIsValid(menu));
    EXPECT_EQ(Seq({ FRAME_MSG_ACTIVATE, FRAME_MSG_DESTROY }), (Seqs{ "D2", "E2", "D11" }));
    Frame * order[2];
    ASSERT_EQ(IFrameEnumPopups(order, 2), 1u);
    EXPECT_EQ(order[0], CMsg::Lookup(below));
}

TEST_F(FrameRelations, APopupCannotBeAnOverlay) {
    EXPECT_EXIT(Make(D, 0, FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY), testing::ExitedWithCode(1), "");
}

TEST_F(FrameRelations, AMarkerWalkSurvivesDestroyedChildren) {
    FrameId parent = Make(D);
    Ids children;
    for (int i = 0; i < 5; ++i)
        children.push_back(Make(D, parent));
    Ids seen;
    {
        CRelationWalk walk(&CMsg::Lookup(parent)->relation);
        for (Frame * f = walk.Step(FRAME_REL_FIRST_CHILD); f; f = walk.Step(FRAME_REL_NEXT_CHILD)) {
            seen.push_back(f->msg.m_id);
            // Each visit destroys the frame visited and the one after it.
            FrameId next = FrameGetRelative(parent, FRAME_REL_NEXT_CHILD, f->msg.m_id);
            FrameDestroy(f->msg.m_id);
            if (next)
                FrameDestroy(next);
        }
    }
    EXPECT_EQ(seen, (Ids{ children[0], children[2], children[4] }));
    // The marker is gone with the walk.
    EXPECT_EQ(FrameGetRelative(parent, FRAME_REL_FIRST_CHILD, 0), 0u);
    EXPECT_TRUE(CMsg::Lookup(parent)->relation.m_childList.Head() == nullptr);
}

// State and style.

class FrameStates : public FrameTest {};

TEST_F(FrameStates, ShowAndEnableSendOnlyOnAChange) {
    FrameId id = Make(D);
    Log().clear();
    EXPECT_EQ(FrameShow(id, 1), 1);
    EXPECT_EQ(FrameEnable(id, 1), 1);
    EXPECT_EQ(Seq(), (Seqs{}));
    FrameShow(id, 0);
    EXPECT_FALSE(FrameIsShown(id));
    EXPECT_EQ(FrameShow(id, 0), 0);
    FrameShow(id, 1);
    FrameEnable(id, 0);
    EXPECT_EQ(FrameEnable(id, 0), 0);
    EXPECT_FALSE(FrameIsEnabled(id));
    std::vector<Msg> seen = Log();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].msgId, FRAME_MSG_SHOW);
    EXPECT_EQ(seen[0].value, 0u);
    EXPECT_EQ(seen[1].msgId, FRAME_MSG_SHOW);
    EXPECT_EQ(seen[1].value, 1u);
    EXPECT_EQ(seen[2].msgId, FRAME_MSG_ENABLE);
    EXPECT_EQ(seen[2].value, 0u);
}

TEST_F(FrameStates, VisibilityAndEnabledOverTheTree) {
    FrameId parent = Make(D, 0, FRAME_STYLE_HIDDEN);
    FrameId child = Make(D, parent);
    EXPECT_FALSE(FrameIsShown(parent));
    EXPECT_TRUE(FrameIsShown(child));
    EXPECT_FALSE(FrameIsVisible(child));
    FrameShow(parent, 1);
    EXPECT_TRUE(FrameIsVisible(child));

    FrameId disabled = Make(D, 0, FRAME_STYLE_DISABLED);
    FrameId popup = Make(D, disabled, FRAME_STYLE_POPUP);
    FrameId inPopup = Make(D, popup);
    FrameId below = Make(D, inPopup);
    // A disabled frame above the popup does not reach inside it.
    EXPECT_TRUE(FrameIsEnabledInTree(below));
    FrameEnable(inPopup, 0);
    EXPECT_FALSE(FrameIsEnabledInTree(below));
    EXPECT_TRUE(FrameIsEnabledInTree(popup));
    EXPECT_FALSE(FrameIsEnabledInTree(disabled));
}

TEST_F(FrameStates, ChangeSetsClearsAndToggles) {
    CState & state = CMsg::Lookup(Make(D))->state;
    uint32_t others = state.m_bits & ~(FRAME_STATE_FIXED | 0x13u);
    state.Change(0x10, 0, 0x10);
    EXPECT_EQ(state.Test(0x10), 0u);
    state.Change(0x1, FRAME_STATE_FIXED, 0x2);
    EXPECT_EQ(state.m_bits, others | 0x3u);
    EXPECT_TRUE(CState::VisibilityChanged(0, FRAME_STATE_HIDDEN));
    EXPECT_TRUE(CState::VisibilityChanged(FRAME_STATE_TRANSPARENT, 0));
    EXPECT_FALSE(CState::VisibilityChanged(FRAME_STATE_CLIPPED, FRAME_STATE_HIDDEN));
}

TEST_F(FrameStates, FlagsStylesAndUserData) {
    FrameId id = Make(D, 0, 0x12345);
    EXPECT_EQ(FrameTestStyles(id, 0xF00F), 0x2005u);
    Frame * frame = CMsg::Lookup(id);
    EXPECT_TRUE(frame->state.Test(FRAME_STATE_HIDE_WHILE_INPUT_OFF));
    FrameSetHiddenWhileSuspended(id, 0);
    EXPECT_FALSE(frame->state.Test(FRAME_STATE_HIDE_WHILE_INPUT_OFF));
    FrameSetOwnOpacity(id, 1);
    EXPECT_TRUE(frame->state.Test(FRAME_STATE_OWN_OPACITY));
    FrameEnableRender(id, 0);
    EXPECT_TRUE(frame->state.Test(FRAME_STATE_NO_RENDER));
    FrameEnableRender(id, 1);
    EXPECT_FALSE(frame->state.Test(FRAME_STATE_NO_RENDER));
    EXPECT_FALSE(FrameIsDestroying(id));
    EXPECT_FALSE(FrameHasFocus(id));
    EXPECT_FALSE(FrameIsMouseOver(id));
    EXPECT_EQ(FrameGetUserData(id), 0u);
    FrameSetUserData(id, 77);
    EXPECT_EQ(FrameGetUserData(id), 77u);
    EXPECT_EQ(AssertionOf([] { FrameTestStyles(0, 1); }), "frameId");
}

TEST_F(FrameStates, InputEnableNests) {
    unsigned before = IFrameCacheInvalidations();
    EXPECT_FALSE(FrameEnableInput(0));
    EXPECT_FALSE(FrameEnableInput(0));
    EXPECT_FALSE(FrameEnableInput(1));
    EXPECT_FALSE(FrameIsInputEnabled());
    EXPECT_EQ(IFrameCacheInvalidations(), before + 1);
    EXPECT_TRUE(FrameEnableInput(1));
    EXPECT_TRUE(FrameIsInputEnabled());
    EXPECT_EQ(IFrameCacheInvalidations(), before + 2);
}

TEST_F(FrameStates, DestroyingStateDuringDestruction) {
    ScriptOf<3>().hook = [] (const FrameMsgHdr & hdr, void *, void *, int32_t *) {
        if (hdr.msgId == FRAME_MSG_DESTROY) {
            EXPECT_TRUE(FrameIsDestroying(hdr.frameId));
        }
        return false;
    };
    FrameDestroy(Make(D));
}

// Timers.

class FrameTimers : public FrameTest {
protected:
    struct Fired {
        FrameId frame;
        uint32_t code;
        float elapsed;
    };
    static std::vector<Fired> & Fires () {
        static std::vector<Fired> s_fires;
        return s_fires;
    }
    static std::function<void(FrameId, uint32_t)> & OnFire () {
        static std::function<void(FrameId, uint32_t)> s_on;
        return s_on;
    }

    void SetUp () override {
        FrameTest::SetUp();
        Fires().clear();
        OnFire() = nullptr;
        ScriptOf<3>().hook = [] (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
            if (hdr.msgId == FRAME_MSG_TIMER) {
                FrameMsgTimer * t = static_cast<FrameMsgTimer *>(msg);
                Fires().push_back({ hdr.frameId, t->code, t->elapsed });
                if (OnFire())
                    OnFire()(hdr.frameId, t->code);
            }
            return false;
        };
    }

    static std::vector<uint32_t> Codes () {
        std::vector<uint32_t> codes;
        for (const Fired & f : Fires())
            codes.push_back(f.code);
        return codes;
    }
};

TEST_F(FrameTimers, ATimerFiresOnceItsDelayHasPassed) {
    FrameId id = Make(D);
    FrameSetTimer(id, 1, 0.5f);
    IFrameTimersUpdate(0.2f);
    IFrameTimersUpdate(0.2f);
    EXPECT_TRUE(Fires().empty());
    IFrameTimersUpdate(0.2f);
    ASSERT_EQ(Fires().size(), 1u);
    EXPECT_NEAR(Fires()[0].elapsed, 0.6f, 1e-6);
    IFrameTimersUpdate(1);
    EXPECT_EQ(Fires().size(), 1u); // one-shot
    EXPECT_FALSE(CMsg::Lookup(id)->timer.m_activeLink.IsLinked());
}

TEST_F(FrameTimers, TimersOfOneCodeAllFireAndAllAreKilled) {
    FrameId id = Make(D);
    FrameSetTimer(id, 1, 0);
    FrameSetTimer(id, 1, 0);
    FrameSetTimer(id, 2, 0); // set last, fires first
    IFrameTimersUpdate(0.1f);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{ 2, 1, 1 }));
    Fires().clear();
    FrameSetTimer(id, 1, 0);
    FrameSetTimer(id, 1, 0);
    FrameSetTimer(id, 3, 0);
    FrameKillTimer(id, 1);
    IFrameTimersUpdate(0.1f);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{ 3 }));
}

TEST_F(FrameTimers, HandlersKillSetAndDestroy) {
    FrameId x = Make(D);
    FrameId y = Make(D);
    FrameId z = Make(D);
    FrameSetTimer(z, 30, 0);
    FrameSetTimer(y, 20, 0.15f);
    FrameSetTimer(x, 11, 0);
    FrameSetTimer(x, 12, 0); // fires first and kills 11
    static FrameId s_y;
    s_y = y;
    OnFire() = [] (FrameId frame, uint32_t code) {
        if (code == 12) {
            FrameKillTimer(frame, 11);
            FrameSetTimer(frame, 13, 0); // next update, with its T
            FrameSetTimer(s_y, 21, 0); // y moves to the front: not advanced now
        }
        if (code == 31)
            FrameDestroy(frame);
    };
    FrameSetTimer(z, 31, 0); // z destroyed by its first timer: 30 is dropped
    // Active order: z (last set), x, y.
    IFrameTimersUpdate(0.1f);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{ 31, 12 }));
    EXPECT_FALSE(FrameIsValid(z));
    Fires().clear();
    IFrameTimersUpdate(0.1f);
    // y's 20 had not advanced in the first update: 0.1 now, below 0.15.
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{ 21, 13 }));
    EXPECT_NEAR(Fires()[1].elapsed, 0.1f, 1e-6);
    Fires().clear();
    IFrameTimersUpdate(0.1f);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{ 20 }));
}

TEST_F(FrameTimers, AFrameDestroyedByItsTimerDropsTheRestAndTheUpdateGoesOn) {
    FrameId a = Make(D);
    FrameId b = Make(D);
    FrameSetTimer(b, 2, 0);
    FrameSetTimer(a, 1, 0);
    FrameSetTimer(a, 3, 0);
    OnFire() = [] (FrameId frame, uint32_t code) {
        if (code == 3)
            FrameDestroy(frame);
    };
    IFrameTimersUpdate(0.1f);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{ 3, 2 }));
    EXPECT_FALSE(FrameIsValid(a));
}

TEST_F(FrameTimers, DelaysMustBeFiniteAndNotNegative) {
    FrameId id = Make(D);
    EXPECT_EQ(AssertionOf([&] { FrameSetTimer(id, 1, -1); }), "seconds >= 0");
    EXPECT_EQ(AssertionOf([&] { FrameSetTimer(id, 1, INFINITY); }), "seconds < (float)((double)((float)(1e+300 * 1e+300)))");
    EXPECT_EQ(AssertionOf([&] { FrameSetTimer(0, 1, 1); }), "frameId");
}

} // namespace
