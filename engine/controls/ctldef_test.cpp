// The default procedures: the Tab walk, focus into dialogs, the enable
// cascade, and the instance template.
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltest.h"

#include <map>

using namespace ctltest;

namespace {

// Drives frames through the default procedures and compares where the focus or the enable state
// ends up. Build makes one dialog with named controls, Focus and Tab act on it, and Focused turns
// the resulting id back into a name, so that the expected orders read as lists of names. Later
// tests use Probe, which logs its hooks, to follow an instance from creation to destruction, and
// compare the layer 0 content of a control with that of a plain frame. The focus tests call Layout
// after creating their frames and before they send input.
class Def : public CtlTest {
protected:
    // Frames by test name. Its size also numbers the children in Build, so an entry added between
    // two make calls would shift the ids and positions after it.
    std::map<std::string, FrameId> m_f;

    // A dialog: a, b, group g (itself a tab stop) of g1 and g2, c (no tab
    // stop), d (disabled), h (hidden) holding e, p (disabled) holding q,
    // then f.
    FrameId Build () {
        FrameId dlg = Create(0, 0, 0, DialogProc, nullptr, { 0, 0, 400, 300 });
        auto make = [&] (const char * name, FrameId parent, uint32_t style) {
            float x = 10.0f * (float)m_f.size();
            // The size is read before the new entry goes in: "a" gets child id 0 at x 0, "b" gets
            // 1 at x 10.
            m_f[name] = Create(parent, style, (int32_t)m_f.size(), CtlDefProc, nullptr, { x, 0, x + 10, 10 });
            return m_f[name];
        };
        make("a", dlg, CTL_STYLE_TAB_STOP);
        make("b", dlg, CTL_STYLE_TAB_STOP);
        FrameId g = make("g", dlg, CTL_STYLE_TAB_STOP);
        make("g1", g, CTL_STYLE_TAB_STOP);
        make("g2", g, CTL_STYLE_TAB_STOP);
        make("c", dlg, 0);
        make("d", dlg, CTL_STYLE_TAB_STOP | FRAME_STYLE_DISABLED);
        FrameId h = make("h", dlg, FRAME_STYLE_HIDDEN);
        make("e", h, CTL_STYLE_TAB_STOP);
        FrameId p = make("p", dlg, FRAME_STYLE_DISABLED);
        make("q", p, CTL_STYLE_TAB_STOP);
        make("f", dlg, CTL_STYLE_TAB_STOP);
        // The dialog is entered last, after its size has served for numbering the controls.
        m_f["dlg"] = dlg;
        return dlg;
    }

    // Gives the empty string when nothing has the focus and "?" when a frame outside the map has
    // it, so the two failures look different in a test report.
    std::string Focused () {
        FrameId focus = 0;
        In([&] { focus = FrameGetFocus(); });
        for (const auto & [name, id] : m_f)
            if (id == focus)
                return name;
        return focus ? "?" : "";
    }

    void Focus (const char * name) {
        In([&] { FrameSetFocus(m_f[name]); });
    }

    // Sends the press and the release, with the modifiers on the press alone.
    void Tab (uint32_t modifiers = 0) {
        Down(CTL_KEY_TAB, modifiers);
        Up(CTL_KEY_TAB);
    }
};

TEST_F(Def, TabWalksTheTabStopsAndWraps) {
    Build();
    Layout();
    struct Case {
        uint32_t modifiers;
        std::vector<std::string> order;
    };
    // The dialog has six reachable stops, a, b, g1, g2, g and f. Seven steps from "a" therefore
    // pass the wrap and repeat the first answer, which shows that the walk goes round.
    const Case cases[] = {
        // A group comes after its children; disabled and hidden subtrees
        // and frames without the style are skipped.
        { 0, { "b", "g1", "g2", "g", "f", "a", "b" } },
        { CTL_MOD_SHIFT, { "f", "g2", "g1", "g", "b", "a", "f" } },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.modifiers);
        // Both directions start from "a", so neither case depends on where the other one ended.
        Focus("a");
        std::vector<std::string> order;
        for (size_t i = 0; i < c.order.size(); ++i) {
            Tab(c.modifiers);
            order.push_back(Focused());
        }
        EXPECT_EQ(order, c.order);
    }
    // From the group itself: without skipping, its children come first
    // in either direction; skipping, the walk leaves the group.
    struct Walk {
        uint32_t flags;
        const char * focused;
    };
    // Skipping forward from "g" passes c, d, h and p, none of which yields a tab stop, and lands
    // on "f"; skipping backward lands on its neighbour "b".
    const Walk walks[] = {
        { 0, "g1" },
        { CTL_FOCUS_BACKWARD, "g2" },
        { CTL_FOCUS_SKIP_SELF, "f" },
        { CTL_FOCUS_BACKWARD | CTL_FOCUS_SKIP_SELF, "b" },
    };
    for (const Walk & w : walks) {
        SCOPED_TRACE(w.flags);
        Focus("a");
        int32_t found = 0;
        // Called directly, because Tab passes CTL_FOCUS_SKIP_SELF in both directions and would not
        // reach the first two cases.
        In([&] { found = CtlFocusNext(m_f["g"], w.flags, CtlSetFocusIfTabStop, nullptr); });
        EXPECT_EQ(found, 1);
        EXPECT_EQ(Focused(), w.focused);
    }
    // Tab with Ctrl, Alt or Ctrl+Shift does nothing.
    for (uint32_t modifiers : { CTL_MOD_CTRL, CTL_MOD_ALT, CTL_MOD_CTRL | CTL_MOD_SHIFT }) {
        Focus("b");
        Tab(modifiers);
        EXPECT_EQ(Focused(), "b") << modifiers;
    }
}

TEST_F(Def, TabOutsideADialogDoesNothing) {
    FrameId parent = Parent();
    m_f["x"] = Create(parent, CTL_STYLE_TAB_STOP, 1, CtlDefProc, nullptr, { 0, 0, 10, 10 });
    m_f["y"] = Create(parent, CTL_STYLE_TAB_STOP, 2, CtlDefProc, nullptr, { 10, 0, 20, 10 });
    Layout();
    Focus("x");
    // CtlDefProc finds no dialog above "x", so it does not start a walk although "y" would be a
    // candidate.
    Tab();
    EXPECT_EQ(Focused(), "x");
    // Without a dialog above, the walk runs out of frames.
    int32_t found = -1;
    In([&] { found = CtlFocusNext(m_f["y"], CTL_FOCUS_SKIP_SELF, CtlSetFocusIfTabStop, nullptr); });
    EXPECT_EQ(found, 0);
    // A zero start is answered with 0 at once, as for a dialog that has no first child.
    In([&] { found = CtlFocusNext(0, 0, CtlSetFocusIfTabStop, nullptr); });
    EXPECT_EQ(found, 0);
}

TEST_F(Def, FocusAndClicksGoIntoTheDialog) {
    FrameId dlg = Build();
    Layout();
    // Focusing the dialog hands the focus to its first tab stop.
    In([&] { FrameSetFocus(dlg); });
    EXPECT_EQ(Focused(), "a");
    // A click on the dialog while the focus is elsewhere does the same.
    FrameId other = Create(0, CTL_STYLE_TAB_STOP, 0, CtlDefProc, nullptr, { 500, 500, 510, 510 });
    Layout();
    In([&] { FrameSetFocus(other); });
    // The point lies inside the 400 by 300 dialog but clear of the controls, which are 10 high, so
    // the dialog itself gets the click.
    Click(dlg, 200, 200);
    EXPECT_EQ(Focused(), "a");
    // A click on a tab stop focuses it.
    Click(m_f["f"], 5, 5);
    EXPECT_EQ(Focused(), "f");
}

TEST_F(Def, ADialogWithoutTabStopsKeepsNoFocus) {
    FrameId dlg = Create(0, 0, 0, DialogProc, nullptr, { 0, 0, 100, 100 });
    Create(dlg, 0, 1, CtlDefProc, nullptr, { 0, 0, 10, 10 });
    Layout();
    In([&] { FrameSetFocus(dlg); });
    // Preset to a nonzero id, so the check fails if the lambda does not write the focus.
    FrameId focus = 1;
    In([&] { focus = FrameGetFocus(); });
    EXPECT_EQ(focus, 0u);
}

TEST_F(Def, DisablingADialogSparesPopups) {
    // The dialog holds one ordinary branch, a with a1, and one popup branch, pop with pop1, so the
    // test sees both the descent into children and the skipping of a popup's subtree.
    FrameId dlg = Create(0, 0, 0, DialogProc, nullptr, { 0, 0, 100, 100 });
    FrameId a = Create(dlg, 0, 1, CtlDefProc, nullptr, { 0, 0, 10, 10 });
    FrameId a1 = Create(a, 0, 1, CtlDefProc, nullptr, { 0, 0, 5, 5 });
    FrameId pop = Create(dlg, FRAME_STYLE_POPUP, 2, CtlDefProc, nullptr, { 0, 0, 10, 10 });
    FrameId pop1 = Create(pop, 0, 1, CtlDefProc, nullptr, { 0, 0, 5, 5 });
    auto enabled = [&] {
        std::vector<bool> out;
        In([&] {
            for (FrameId id : { a, a1, pop, pop1 })
                out.push_back(FrameIsEnabled(id));
        });
        return out;
    };
    In([&] { FrameEnable(dlg, 0); });
    // The order is a, a1, pop, pop1: the cascade reaches a1 through a, but stops before pop and so
    // does not get to pop1.
    EXPECT_EQ(enabled(), (std::vector<bool>{ false, false, true, true }));
    In([&] { FrameEnable(dlg, 1); });
    EXPECT_EQ(enabled(), (std::vector<bool>{ true, true, true, true }));
}

// Sends a create message for a frame that has neither class. The expected strings are the text of
// the ASSERT expressions in the procedures, so rewording one of those also changes this test.
TEST_F(Def, TheDefaultProceduresCheckTheirFrames) {
    FrameMsgHdr hdr = { 0, FRAME_MSG_CREATE, nullptr, 0, 0, 0 };
    FrameId parent = Parent();
    In([&] {
        hdr.frameId = parent;
        void * param = nullptr;
        EXPECT_EQ(AssertionOf([&] { CtlDefProc(hdr, &param, nullptr); }), "FrameHasClass(frameId, CtlDefProc)");
        EXPECT_EQ(AssertionOf([&] { CtlDefDlgProc(hdr, &param, nullptr); }), "FrameHasClass(frameId, CtlDefDlgProc)");
    });
}

// The instance template.
struct Probe : CCtlInstance {
    // The log is shared by all Probe instances and outlives them, which lets a test read "destroy"
    // after the instance is gone. A test has to clear it before it starts.
    static std::vector<std::string> & Seen () {
        static std::vector<std::string> s_seen;
        return s_seen;
    }
    void * m_param = nullptr;
    // False leaves the measured size untouched, true makes OnMeasure write 7 by 8.
    bool m_writeSize = false;

    void OnCreate (void * param) {
        m_param = param;
        Seen().push_back("create");
    }
    void InitLayout (Ui::CLayout * layout) override {
        EXPECT_EQ(layout, &m_layout);
        // The layout must already know its frame by the time this hook runs.
        EXPECT_EQ(m_layout.GetFrame(), m_frameId);
        Seen().push_back("init");
    }
    void OnDestroy () { Seen().push_back("destroy"); }
    void OnMeasure (FrameMsgMeasure * measure) {
        if (m_writeSize)
            *measure->size = { 7, 8 };
    }
    void OnGeneral (uint32_t msgId, void *, void * result) {
        // Answers 42 through the result pointer, to show that a message without a hook of its own
        // arrives here and can return a value.
        if (msgId == FRAME_MSG_EX)
            *static_cast<int32_t *>(result) = 42;
    }
};

TEST_F(Def, TheInstanceLivesFromCreateToDestroy) {
    Probe::Seen().clear();
    int param = 0;
    FrameId id = Create(0, 0, 0, CtlInstance<Probe>::Proc, &param, { 0, 0, 10, 10 });
    // OnCreate has to come before InitLayout, so an instance can take its parameter before it
    // builds its layout.
    EXPECT_EQ(Probe::Seen(), (std::vector<std::string>{ "create", "init" }));
    EXPECT_EQ(Send(id, FRAME_MSG_EX), 42);
    // A measure hook that writes nothing leaves the frame system's size.
    MathVec2 size = {};
    In([&] {
        // With the minimum size at 0 by 0 the frame system's own answer is 0 by 0, which cannot be
        // confused with the 7 by 8 of the probe.
        FrameSetMinSize(id, 0, 0);
        FrameMeasure(&size, id, { 50, 60 });
    });
    EXPECT_EQ(size.x, 0);
    EXPECT_EQ(size.y, 0);
    MathVec2 probed = {};
    In([&] {
        // Reaches the live instance through the parameter of the frame's first class, where the
        // template keeps it.
        static_cast<Probe *>(IFrameLookup(id)->msg.m_classes[0].param)->m_writeSize = true;
        FrameMeasure(&probed, id, { 50, 60 });
    });
    EXPECT_EQ(probed.x, 7);
    EXPECT_EQ(probed.y, 8);
    In([&] { FrameDestroy(id); });
    EXPECT_EQ(Probe::Seen().back(), "destroy");
    // Messages of the instance set need the instance.
    void * slot = nullptr;
    FrameMsgHdr hdr = { id, FRAME_MSG_LAYOUT, &slot, 0, 0, 0 };
    EXPECT_EQ(AssertionOf([&] { CtlInstance<Probe>::Proc(hdr, nullptr, nullptr); }), "*hdr.param");
    slot = &param;
    hdr.msgId = FRAME_MSG_CREATE;
    EXPECT_EQ(AssertionOf([&] { CtlInstance<Probe>::Proc(hdr, nullptr, nullptr); }), "!*hdr.param");
}

} // namespace

namespace {

TEST_F(Def, AControlDrawsNoBackgroundOfItsOwn) {
    FrameId parent = Parent();
    FrameId control = Create(parent, 0, 1, CtlDefProc, nullptr, { 0, 0, 10, 10 });
    FrameId plain = Create(parent, 0, 2, FrameRootProc, nullptr, { 20, 0, 30, 10 });
    Pass();
    // CtlDefProc answers the kind 0 element itself, so layer 0 stays empty, while the frame with
    // FrameRootProc gets one element there.
    EXPECT_EQ(Layer(control, 0).Count(), 0u);
    EXPECT_EQ(Layer(plain, 0).Count(), 1u);
}

} // namespace
