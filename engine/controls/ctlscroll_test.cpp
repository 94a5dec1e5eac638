// Scroll bars: range, page and position, the thumb, repeats, drags,
// glides, keys and the default look.
#include "engine/controls/ctltest.h"

using namespace ctltest;

namespace {

// An owner that follows its bar's position requests.
int32_t OwnerProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // The bar only asks for a position and its owner has to set it, so each POS request is sent
    // straight back to the bar that raised it. Without this echo, Pos would stay unchanged in the
    // drag and glide tests. Other notifications, such as NEXT, are not answered and leave the
    // position alone.
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const FrameNotify & note = *static_cast<const FrameNotify *>(msg);
        if (note.notifyId == CTL_SCROLL_NOTIFY_POS)
            FrameSendMessage(note.frameId, CTL_SCROLL_MSG_SET_POS, reinterpret_cast<void *>((uintptr_t)note.value), nullptr);
    }
    return ParentProc(hdr, msg, result);
}

class Scroll : public CtlTest {
protected:
    // Parent of the bars, created anew for each test by SetUp.
    FrameId m_owner = 0;

    void SetUp () override {
        CtlTest::SetUp();
        m_owner = Create(0, 0, 0, OwnerProc, nullptr, { 0, 0, 400, 300 });
    }

    // A vertical bar 124 high: arrows of 12 and a track of 100.
    FrameId Bar (int32_t min, int32_t max, int32_t page, uint32_t style = 0, MathRect rect = { 100, 100, 112, 224 }) {
        FrameId id = Create(m_owner, style, 0, CtlScrollProc, nullptr, rect);
        CtlScrollRange range = { min, max };
        Send(id, CTL_SCROLL_MSG_SET_RANGE, &range);
        Send(id, CTL_SCROLL_MSG_SET_PAGE, Word(page));
        Pass();
        return id;
    }

    int32_t Pos (FrameId id) { return Send(id, CTL_SCROLL_MSG_GET_POS); }

    // Returns the notes gathered since the last call and empties the list, so each expectation
    // sees only what its own step raised.
    std::vector<Note> Take () {
        std::vector<Note> notes = Notes();
        Notes().clear();
        return notes;
    }
};

TEST_F(Scroll, RangePageAndPosition) {
    FrameId bar = Bar(0, 9, 3);
    struct Case {
        int32_t page, set, pos;
    };
    // The highest position is max - page + 1. With range 0 to 9 and page 3 that is 7, so a request
    // for 9 ends at 7. Pages of 10 and 12 leave only position 0, while page 0 counts as 1 and lets
    // 9 through.
    const Case cases[] = { { 3, 5, 5 }, { 3, 9, 7 }, { 3, -4, 0 }, { 10, 5, 0 }, { 12, 3, 0 }, { 0, 9, 9 } };
    for (const Case & c : cases) {
        Send(bar, CTL_SCROLL_MSG_SET_PAGE, Word(c.page));
        Send(bar, CTL_SCROLL_MSG_SET_POS, Word(c.set));
        EXPECT_EQ(Pos(bar), c.pos) << c.page << " " << c.set;
    }
    // Page 0 is stored as 1.
    EXPECT_EQ(Send(bar, CTL_SCROLL_MSG_GET_PAGE), 1);
    bool needed = false;
    In([&] { needed = CtlScrollIsNeeded(bar); });
    EXPECT_TRUE(needed);
    // Ten positions on a page of ten leave nothing to scroll, so the bar is no longer needed.
    Send(bar, CTL_SCROLL_MSG_SET_PAGE, Word(10));
    In([&] { needed = CtlScrollIsNeeded(bar); });
    EXPECT_FALSE(needed);
    CtlScrollRange bad = { 5, 4 };
    In([&] {
        // The expected strings are the asserted expressions themselves, so renaming a variable in
        // the bar's asserts breaks these lines.
        EXPECT_EQ(AssertionOf([&] { FrameSendMessage(bar, CTL_SCROLL_MSG_SET_RANGE, &bad, nullptr); }), "range.max >= range.min");
        EXPECT_EQ(AssertionOf([&] { FrameSendMessage(bar, CTL_SCROLL_MSG_GET_POS, nullptr, nullptr); }), "pos");
        EXPECT_EQ(AssertionOf([&] { FrameSendMessage(bar, CTL_SCROLL_MSG_GET_PAGE, nullptr, nullptr); }), "size");
        EXPECT_EQ(AssertionOf([&] { FrameSendMessage(bar, CTL_SCROLL_MSG_GET_RANGE, nullptr, nullptr); }), "range");
        EXPECT_EQ(AssertionOf([&] { FrameSendMessage(bar, CTL_SCROLL_MSG_GET_ELEMENT, nullptr, nullptr); }), "element");
    });
}

TEST_F(Scroll, TheThumbAndTheDefaultLook) {
    FrameId bar = Bar(0, 99, 1);
    // A proportional thumb of 1 becomes min(50, 32).
    ASSERT_EQ(Layer(bar, 5).Count(), 1u);
    // The y axis points up: the thumb is 32 high and position 0 sits at the top of the track, from
    // 80 to 112.
    EXPECT_EQ(RectOfInts(Bounds(Layer(bar, 5)[0])), (std::vector<int>{ 0, 80, 12, 112 }));
    EXPECT_TRUE(IsSolid(Layer(bar, 5)[0], 0xFF808080));
    ASSERT_EQ(Layer(bar, 4).Count(), 3u);
    // The order within the layer counts here: first the track, then the arrow at the top, then the
    // one at the bottom.
    EXPECT_EQ(RectOfInts(Bounds(Layer(bar, 4)[0])), (std::vector<int>{ 0, 12, 12, 112 }));
    EXPECT_TRUE(IsSolid(Layer(bar, 4)[0], 0xFFC8C8C8));
    EXPECT_EQ(RectOfInts(Bounds(Layer(bar, 4)[1])), (std::vector<int>{ 0, 112, 12, 124 }));
    EXPECT_TRUE(IsSolid(Layer(bar, 4)[1], 0xFF606060));
    EXPECT_EQ(RectOfInts(Bounds(Layer(bar, 4)[2])), (std::vector<int>{ 0, 0, 12, 12 }));
    // The last position puts the thumb at the track's end; a half page
    // thumb on a horizontal bar.
    Send(bar, CTL_SCROLL_MSG_SET_POS, Word(99));
    Pass();
    EXPECT_EQ(RectOfInts(Bounds(Layer(bar, 5)[0])), (std::vector<int>{ 0, 12, 12, 44 }));
    FrameId horz = Bar(0, 9, 5, CTL_SCROLL_STYLE_HORZ, { 0, 0, 124, 12 });
    // Page 5 of 10 positions on a track of 100 gives a thumb of 50, which starts after the arrow
    // of 12 and ends at 62.
    EXPECT_EQ(RectOfInts(Bounds(Layer(horz, 5)[0])), (std::vector<int>{ 12, 0, 62, 12 }));
    MathVec2 a = {}, b = {};
    // Across its axis a bar measures 12; along it the vertical bar takes the 300 it is offered.
    In([&] {
        FrameMeasure(&a, bar, { 300, 300 });
        FrameMeasure(&b, horz, { 0, 0 });
    });
    EXPECT_EQ(a.x, 12);
    EXPECT_EQ(a.y, 300);
    EXPECT_EQ(b.y, 12);
}

TEST_F(Scroll, HeldArrowsRepeat) {
    FrameId bar = Bar(0, 99, 10);
    MathVec2 arrow = At(bar, 6, 6), track = At(bar, 6, 30);
    Move(arrow.x, arrow.y);
    Press(0, arrow.x, arrow.y, 1);
    // The press itself raises the first note, before any timer runs.
    EXPECT_EQ(Take(), (std::vector<Note>{ { 0, CTL_SCROLL_NOTIFY_NEXT, 0 } }));
    EXPECT_EQ(Send<uint32_t>(bar, CTL_SCROLL_MSG_GET_ELEMENT), CTL_SCROLL_ELEMENT_NEXT);
    // The first repeat waits longer than 0.25 but comes by 0.5; after it, 0.1 is enough for each
    // further one.
    Timers(0.25f);
    EXPECT_TRUE(Take().empty());
    Timers(0.25f);
    EXPECT_EQ(Take().size(), 1u);
    Timers(0.1f);
    EXPECT_EQ(Take().size(), 1u);
    // Off the arrow the repeats pause; back on it they resume.
    Move(track.x, track.y, 1);
    Timers(0.1f);
    Timers(0.1f);
    EXPECT_TRUE(Take().empty());
    // The button stayed down all the while, so returning to the arrow resumes the repeats without
    // a new press.
    Move(arrow.x, arrow.y, 1);
    Timers(0.1f);
    EXPECT_EQ(Take().size(), 1u);
    Release(0, arrow.x, arrow.y, 0);
    Timers(0.5f);
    EXPECT_TRUE(Take().empty());
    // The track beside the thumb pages.
    Move(track.x, track.y);
    Press(0, track.x, track.y, 1);
    Release(0, track.x, track.y, 0);
    EXPECT_EQ(Take(), (std::vector<Note>{ { 0, CTL_SCROLL_NOTIFY_PAGE_NEXT, 0 } }));
}

TEST_F(Scroll, DraggingTheThumbRaisesNewPositionsOnly) {
    FrameId bar = Bar(0, 99, 1);
    // The thumb spans 80 to 112; each position is 68 / 99 units.
    const float step = 68.0f / 99;
    // 96 is the middle of the thumb. A track of 100 less a thumb of 32 leaves 68 of travel for 99
    // steps, and dragging down raises the position.
    MathVec2 grab = At(bar, 6, 96);
    Move(grab.x, grab.y);
    Press(0, grab.x, grab.y, 1);
    // 0.3 of a step still rounds to position 0, so nothing is raised.
    MathVec2 p = At(bar, 6, 96 - step * 0.3f);
    Move(p.x, p.y, 1);
    EXPECT_TRUE(Take().empty());
    p = At(bar, 6, 96 - step * 3);
    Move(p.x, p.y, 1);
    EXPECT_EQ(Take(), (std::vector<Note>{ { 0, CTL_SCROLL_NOTIFY_POS, 3 } }));
    EXPECT_EQ(Pos(bar), 3);
    // 3.2 steps round to 3, the position already held, so the move stays silent.
    p = At(bar, 6, 96 - step * 3.2f);
    Move(p.x, p.y, 1);
    EXPECT_TRUE(Take().empty());
    Release(0, p.x, p.y, 0);
}

TEST_F(Scroll, GlidesAddUpToTheirDistance) {
    for (int32_t distance : { 10, 1, -3 }) {
        FrameId bar = Bar(0, 99, 10);
        Send(bar, CTL_SCROLL_MSG_SET_POS, Word(50));
        Send(bar, CTL_SCROLL_MSG_GLIDE, Word(distance));
        // Five ticks of 0.05 complete the glide. Each distance raises five notes in all, even a
        // distance of 1, and a sixth tick adds none.
        for (unsigned i = 0; i < 5; ++i)
            Tick(0.05f);
        EXPECT_EQ(Pos(bar), 50 + distance) << distance;
        std::vector<Note> notes = Take();
        EXPECT_EQ(notes.size(), 5u);
        Tick(0.05f);
        EXPECT_TRUE(Take().empty());
        // The next round creates its bar in the same rectangle, so this one is removed first.
        In([&] { FrameDestroy(bar); });
    }
}

TEST_F(Scroll, KeysAndTheReverseStyle) {
    FrameId bar = Bar(0, 9, 3);
    FrameId rev = Bar(0, 9, 3, CTL_SCROLL_STYLE_REVERSE, { 200, 100, 212, 224 });
    const std::pair<uint32_t, uint32_t> keys[] = { { CTL_KEY_DOWN, 6 }, { CTL_KEY_UP, 7 }, { CTL_KEY_PAGE_DOWN, 8 }, { CTL_KEY_PAGE_UP, 9 } };
    for (auto [key, id] : keys) {
        for (FrameId f : { bar, rev }) {
            // Keys go to the focused frame, so each bar takes the focus before its key is sent.
            In([&] { FrameSetFocus(f); });
            Down(key);
            Up(key);
            std::vector<Note> notes = Take();
            ASSERT_EQ(notes.size(), 1u);
            // The notification ids form pairs, 6 with 7 and 8 with 9, and the reverse style swaps
            // the two of a pair: where the plain bar raises 6 the reversed one raises 7, and the
            // other way round.
            const uint32_t want = f == rev ? (id % 2 ? id - 1 : id + 1) : id;
            EXPECT_EQ(notes[0].notifyId, want) << key;
        }
    }
    // The reverse style puts position 0 at the far end.
    EXPECT_EQ(RectOfInts(Bounds(Layer(rev, 5)[0])), (std::vector<int>{ 0, 12, 12, 44 }));
}

TEST_F(Scroll, ShowRange) {
    FrameId bar = Bar(0, 9, 3);
    struct Case {
        int32_t pos;
        CtlScrollRange show;
        int32_t target; // -1: no request
    };
    // Scrolling forward, the target is show.max less the page of 3, so 5 to 6 gives 3. Scrolling
    // back, it is show.min, here 1. A range already in view, or one that covers the whole view,
    // raises no request.
    const Case cases[] = {
        { 0, { 5, 6 }, 3 },
        { 0, { 1, 2 }, -1 },
        { 6, { 1, 2 }, 1 },
        { 2, { 0, 9 }, -1 },
    };
    for (const Case & c : cases) {
        // The owner carries out each request, so every case sets its own starting position and
        // drops earlier notes.
        Send(bar, CTL_SCROLL_MSG_SET_POS, Word(c.pos));
        Take();
        Send(bar, CTL_SCROLL_MSG_SHOW_RANGE, &c.show);
        std::vector<Note> notes = Take();
        if (c.target < 0)
            EXPECT_TRUE(notes.empty()) << c.show.min;
        else
            EXPECT_EQ(notes, (std::vector<Note>{ { 0, CTL_SCROLL_NOTIFY_POS, (uint32_t)c.target } })) << c.show.min;
    }
}

} // namespace
