// Placement, the layout pass, measuring, margins, anchor layout items and
// named forms.
#include "engine/frame/frdrawtest.h"

#include "base/rtl/exe/file.h"
#include "base/services/profile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

using namespace frtest;

namespace {

using FrameLayout = FrameDrawTest;

// Answers message 52 with a fixed size and message 19 with fixed margins
// for the frame the test names.
struct Answers {
    MathVec2 measure = { 0, 0 };
    MathRect margins = { 0, 0, 0, 0 };
};

std::map<FrameId, Answers> & AnswersOf () {
    static std::map<FrameId, Answers> s_answers;
    return s_answers;
}

bool Answer (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
    auto found = AnswersOf().find(hdr.frameId);
    if (found == AnswersOf().end())
        return false;
    if (hdr.msgId == FRAME_MSG_MEASURE)
        *static_cast<FrameMsgMeasure *>(msg)->size = found->second.measure;
    if (hdr.msgId == FRAME_MSG_GET_MARGINS)
        *static_cast<MathRect *>(result) = found->second.margins;
    return false;
}

class Layout : public FrameLayout {
protected:
    void SetUp () override {
        FrameLayout::SetUp();
        AnswersOf().clear();
        ScriptOf<3>().hook = Answer;
    }
    void TearDown () override {
        AnswersOf().clear();
        FrameLayout::TearDown();
    }
    // A child of parent answering with the given size and margins.
    static FrameId Child (FrameId parent, MathVec2 measure = { 0, 0 }, MathRect margins = {}, uint32_t style = 0, int32_t childId = 0, const wchar_t name[] = nullptr) {
        FrameId id = FrameCreate(parent, style, childId, D, nullptr, name);
        AnswersOf()[id] = { measure, margins };
        return id;
    }
};

TEST_F(Layout, EveryAlignCombinationPlacesTheGivenRectAndFollowsItsAnchors) {
    FrameId parent = Child(0);
    FrameSetRect(parent, { 0, 0 }, { 400, 300 });
    FrameId child = Child(parent);
    const MathVec2 pos = { 30, 40 }, size = { 100, 50 };
    struct Case {
        uint32_t align;
        std::vector<float> wider; // the rect after the parent grows to 600 x 500
    };
    const uint32_t L = FRAME_ALIGN_LEFT, R = FRAME_ALIGN_RIGHT, B = FRAME_ALIGN_BOTTOM, T = FRAME_ALIGN_TOP;
    const Case cases[] = {
        { L | B, { 30, 40, 130, 90 } },
        { L | R | B, { 30, 40, 330, 90 } },
        { R | B, { 230, 40, 330, 90 } },
        { B, { 130, 40, 230, 90 } },
        { L | T, { 30, 240, 130, 290 } },
        { L | B | T, { 30, 40, 130, 290 } },
        { L, { 30, 140, 130, 190 } },
        { R | T, { 230, 240, 330, 290 } },
        { 0, { 130, 140, 230, 190 } },
        { L | R | B | T, { 30, 40, 330, 290 } },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.align);
        // The placement is taken against the parent's present size.
        FrameSetRect(parent, { 0, 0 }, { 400, 300 });
        IFrameLayoutPass();
        FrameSetRectAligned(child, pos, size, c.align);
        IFrameLayoutPass();
        EXPECT_EQ(RectOf(Outer(child)), (std::vector<float>{ 30, 40, 130, 90 }));
        MathVec2 gotPos, gotSize, parentSize;
        uint32_t align;
        FrameGetRects(child, &gotPos, &gotSize, &parentSize, &align);
        EXPECT_EQ(gotPos.x, 30);
        EXPECT_EQ(gotSize.y, 50);
        EXPECT_EQ(parentSize.x, 400);
        EXPECT_EQ(align, c.align);
        FrameSetRect(parent, { 0, 0 }, { 600, 500 });
        IFrameLayoutPass();
        EXPECT_EQ(RectOf(Outer(child)), c.wider);
    }
}

TEST_F(Layout, SizeSettersKeepTheAnchors) {
    FrameId parent = Child(0);
    FrameSetRect(parent, { 0, 0 }, { 400, 300 });
    IFrameLayoutPass();
    FrameId child = Child(parent);
    FrameSetRectAligned(child, { 100, 100 }, { 100, 50 }, 0);
    FrameSetSize(child, { 40, 20 });
    IFrameLayoutPass();
    // Centred: the centre stays where it was.
    EXPECT_EQ(RectOf(Outer(child)), (std::vector<float>{ 130, 115, 170, 135 }));
    FrameSetRect(child, { 10, 10 }, { 50, 50 });
    FrameSetWidth(child, -5);
    IFrameLayoutPass();
    EXPECT_EQ(RectOf(Outer(child)), (std::vector<float>{ 10, 10, 11, 60 }));
    FrameSetPos(child, { 20, 30 });
    IFrameLayoutPass();
    EXPECT_EQ(RectOf(Outer(child)), (std::vector<float>{ 20, 30, 21, 80 }));
    // LEFT and RIGHT in a parent narrower than both insets: zero width.
    FrameSetRectAligned(child, { 150, 0 }, { 100, 10 }, FRAME_ALIGN_LEFT | FRAME_ALIGN_RIGHT | FRAME_ALIGN_BOTTOM);
    FrameSetRect(parent, { 0, 0 }, { 200, 300 });
    IFrameLayoutPass();
    EXPECT_EQ(Outer(child).x0, 150);
    EXPECT_EQ(Outer(child).x1, 150);
}

TEST_F(Layout, MeasuredFramesGrowAwayFromTheirAnchors) {
    FrameId parent = Child(0);
    FrameSetRect(parent, { 0, 0 }, { 400, 300 });
    FrameId top = Child(parent, { 60, 20 });
    FrameSetPosition(top, { FRAME_ALIGN_LEFT | FRAME_ALIGN_TOP, 10, 50, 10, 50 });
    FrameId bottom = Child(parent, { 60, 20 });
    FrameSetPosition(bottom, { FRAME_ALIGN_LEFT | FRAME_ALIGN_BOTTOM, 10, 50, 10, 50 });
    FrameId right = Child(parent, { 60, 20 });
    FrameSetPosition(right, { FRAME_ALIGN_RIGHT | FRAME_ALIGN_BOTTOM, 100, 5, 100, 25 });
    IFrameLayoutPass();
    // TOP only: the top line is 50 below the parent's top; it grows down.
    EXPECT_EQ(RectOf(Outer(top)), (std::vector<float>{ 10, 230, 70, 250 }));
    EXPECT_EQ(RectOf(Outer(bottom)), (std::vector<float>{ 10, 50, 70, 70 }));
    EXPECT_EQ(RectOf(Outer(right)), (std::vector<float>{ 300, 5, 360, 25 }));
}

TEST_F(Layout, AMeasureAddsMarginsAndFallsBackToUnboundedSpace) {
    FrameId id = Child(0, { 0, 0 }, { 3, 4, 5, 6 });
    MathVec2 size;
    FrameGetNaturalSize(&size, id);
    EXPECT_EQ(size.x, 8);
    EXPECT_EQ(size.y, 10);
    AnswersOf()[id].measure = { 70, 80 };
    MathVec2 seen = {};
    ScriptOf<3>().hook = [&] (const FrameMsgHdr & hdr, void * msg, void * result, int32_t * answer) {
        if (hdr.msgId == FRAME_MSG_MEASURE)
            seen = { static_cast<FrameMsgMeasure *>(msg)->width, static_cast<FrameMsgMeasure *>(msg)->height };
        return Answer(hdr, msg, result, answer);
    };
    FrameMeasure(&size, id, { 0, 50 });
    EXPECT_EQ(seen.x, 100000 - 8);
    EXPECT_EQ(seen.y, 40);
    EXPECT_EQ(size.x, 78);
    EXPECT_EQ(size.y, 90);
}

TEST_F(Layout, MarginsAndClientRectsAndHitTests) {
    FrameId parent = Child(0, {}, { 10, 20, 30, 40 });
    FrameSetRect(parent, { 100, 100 }, { 200, 200 });
    FrameId child = Child(parent);
    FrameSetRect(child, { 0, 0 }, { 50, 50 });
    FrameId outside = Child(parent);
    FrameSetRect(outside, { 500, 0 }, { 50, 50 });
    IFrameLayoutPass();
    EXPECT_EQ(RectOf(Client(parent)), (std::vector<float>{ 110, 120, 270, 260 }));
    EXPECT_EQ(RectOf(Outer(child)), (std::vector<float>{ 110, 120, 160, 170 }));
    MathVec2 mapped;
    FrameMapPoint(&mapped, child, { 5, 5 }, 0);
    EXPECT_EQ(mapped.x, 115);
    EXPECT_EQ(mapped.y, 125);
    EXPECT_EQ(IFrameHitTest(CMsg::Lookup(child), 115, 125), 1u);
    EXPECT_EQ(IFrameHitTest(CMsg::Lookup(child), 160, 125), 0u);
    // Wholly outside the parent's visible rect, which is the root's: not
    // clipped by it, but outside the parent it draws all the same.
    EXPECT_FALSE(CMsg::Lookup(outside)->state.Test(FRAME_STATE_CLIPPED));
    // A view clips its children to its client rect.
    FrameId view = Child(0, {}, {}, FRAME_STYLE_VIEW);
    FrameSetRect(view, { 0, 0 }, { 100, 100 });
    FrameId hidden = Child(view);
    FrameSetRect(hidden, { 200, 0 }, { 10, 10 });
    IFrameLayoutPass();
    EXPECT_TRUE(CMsg::Lookup(hidden)->state.Test(FRAME_STATE_CLIPPED));
    Log().clear();
    EXPECT_EQ(IFrameHitTest(CMsg::Lookup(hidden), 205, 5), 0u);
    EXPECT_TRUE(Of(FRAME_MSG_BOUNDS_TEST).empty());
}

TEST_F(Layout, DrawRectsLieOnThePixelGrid) {
    struct Case {
        MathVec2 at, size;
        std::vector<float> drawn;
    };
    // Origins rounded with halves away from zero (-10.5 to -11, 2.5 to
    // 3), sizes in whole pixels, then cut to the screen.
    static const Case s_cases[] = {
        { { 2.5f, 3.5f }, { 50.25f, 20.5f }, { 3, 4, 53, 25 } },
        { { -10.5f, -2.5f }, { 50.25f, 20.75f }, { 0, 0, 39, 18 } },
        { { 7.75f, 0.25f }, { 0.5f, 1.25f }, { 8, 0, 9, 1 } },
        { { 1000.5f, 760.25f }, { 40, 40 }, { 1001, 760, 1024, 768 } },
    };
    for (const Case & c : s_cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << ", " << c.at.y);
        FrameId id = Child(0);
        FrameSetRect(id, c.at, c.size);
        IFrameLayoutPass();
        EXPECT_EQ(RectOf(IFrameGetDrawRect(CMsg::Lookup(id), false)), c.drawn);
        FrameDestroy(id);
    }
    // At a pixel scale other than 1, every rectangle of a sweep of
    // positions and sizes as the library's floor, ceiling and rounding
    // place it.
    FrameSetScreenSize(1024, 600);
    const float P = FrameGetPixelScale();
    ASSERT_NE(P, 1.0f);
    FrameId parent = Child(0);
    FrameSetRect(parent, { 3.3f, 4.45f }, { 600.7f, 500.55f });
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        FrameId id = Child(parent);
        FrameSetRect(id, { -20 + i * 0.37f * P, -15 + i * 0.5f * P }, { 10 + i * 0.45f, 5 + i * 0.25f * P });
        IFrameLayoutPass();
        Frame * frame = CMsg::Lookup(id);
        MathRect v = CMsg::Lookup(parent)->rect.m_visible;
        const MathRect clip = { std::floor(v.x0 / P + 0.01f) * P, std::floor(v.y0 / P + 0.01f) * P, std::ceil(v.x1 / P - 0.01f) * P, std::ceil(v.y1 / P - 0.01f) * P };
        EXPECT_EQ(RectOf(IFrameGetClipRect(frame)), RectOf(clip));
        const MathRect & o = frame->rect.m_outer;
        const float x0 = std::round(o.x0 / P) * P, y0 = std::round(o.y0 / P) * P;
        const float x1 = x0 + std::round((o.x1 - o.x0) / P) * P, y1 = y0 + std::round((o.y1 - o.y0) / P) * P;
        float w, h;
        IFrameGetRootSize(&w, &h);
        const MathRect drawn = { std::max(x0, std::max(clip.x0, 0.0f)), std::max(y0, std::max(clip.y0, 0.0f)), std::min(x1, std::min(clip.x1, w)), std::min(y1, std::min(clip.y1, h)) };
        EXPECT_EQ(RectOf(IFrameGetDrawRect(frame, false)), RectOf(drawn));
        FrameDestroy(id);
    }
}

TEST_F(Layout, TheBoundsTestCanAnswerBeforeTheHitTest) {
    FrameId id = Child(0, {}, { 5, 5, 0, 0 });
    FrameSetRect(id, { 10, 10 }, { 20, 20 });
    IFrameLayoutPass();
    uint32_t bounds = 1;
    std::vector<std::vector<float>> seen;
    ScriptOf<3>().hook = [&] (const FrameMsgHdr & hdr, void * msg, void * result, int32_t * answer) {
        if (hdr.frameId == id && (hdr.msgId == FRAME_MSG_BOUNDS_TEST || hdr.msgId == FRAME_MSG_HIT_TEST)) {
            FrameMsgHitTest & t = *static_cast<FrameMsgHitTest *>(msg);
            seen.push_back({ (float)hdr.msgId, t.x, t.y, t.width, t.height });
            if (hdr.msgId == FRAME_MSG_BOUNDS_TEST)
                *t.result = bounds;
        }
        return Answer(hdr, msg, result, answer);
    };
    EXPECT_EQ(IFrameHitTest(CMsg::Lookup(id), 16, 17), 1u);
    // The bounds test relative to the outer rect, the hit test to the
    // client rect.
    EXPECT_EQ(seen, (std::vector<std::vector<float>>{ { 21, 6, 7, 20, 20 }, { 20, 1, 2, 15, 15 } }));
    seen.clear();
    bounds = 7;
    EXPECT_EQ(IFrameHitTest(CMsg::Lookup(id), 16, 17), 7u);
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(Layout, APopupIsShiftedIntoTheRootAndCutToIt) {
    FrameId wide = Child(0, {}, {}, FRAME_STYLE_POPUP);
    FrameSetRect(wide, { -100, 10 }, { 2000, 20 });
    FrameId off = Child(0, {}, {}, FRAME_STYLE_POPUP);
    FrameSetRect(off, { 1000, 760 }, { 100, 50 });
    IFrameLayoutPass();
    EXPECT_EQ(RectOf(Outer(wide)), (std::vector<float>{ 0, 10, 1024, 30 }));
    EXPECT_EQ(RectOf(Outer(off)), (std::vector<float>{ 924, 718, 1024, 768 }));
}

TEST_F(Layout, TheQueueLaysParentsOutFirstAndSendsMessagesOnChangesOnly) {
    FrameId parent = Child(0);
    FrameId child = Child(parent);
    FrameSetRect(child, { 1, 1 }, { 5, 5 });
    // The parent was never laid out: its child is dropped and comes back
    // with the parent's first rect.
    FrameSetRect(parent, { 0, 0 }, { 100, 100 });
    Log().clear();
    IFrameLayoutPass();
    std::vector<Msg> changed = Of(FRAME_MSG_RECT_CHANGED);
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[0].frameId, parent);
    EXPECT_EQ(changed[1].frameId, child);
    EXPECT_TRUE(CMsg::Lookup(child)->state.Test(FRAME_STATE_LAID_OUT));
    // A move below 0.1 units changes nothing.
    FrameSetRect(child, { 1.05f, 1 }, { 5, 5 });
    Log().clear();
    IFrameLayoutPass();
    EXPECT_TRUE(Of(FRAME_MSG_RECT_CHANGED).empty());
    // The same scroll offset twice queues nothing the second time.
    FrameSetScrollOffset(parent, { 10, 0 });
    IFrameLayoutPass();
    EXPECT_NEAR(Outer(child).x0, 11.05f, 1e-4);
    FrameSetScrollOffset(parent, { 10, 0 });
    Log().clear();
    IFrameLayoutPass();
    EXPECT_TRUE(Log().empty());
}

TEST_F(Layout, MarginsPlacementAndConsumption) {
    FrameId parent = Child(0);
    FrameSetRect(parent, { 0, 0 }, { 400, 300 });
    FrameId child = Child(parent, { 50, 20 });
    MathRect m = { 0, 0, 400, 300 };
    FrameMarginsParams q = {};
    FrameMarginsPlace(child, FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CONSUME_WIDTH | FRAME_MARGINS_TOP, &m, &q);
    EXPECT_EQ(m.x0, 200);
    EXPECT_EQ(m.x1, 200);
    EXPECT_EQ(q.y, 280);
    EXPECT_EQ(q.outWidth, 400);
    m = { 0, 0, 400, 300 };
    q = { 2, 30, 0, 0, 0, 0, 0 };
    FrameMarginsPlace(child, FRAME_MARGINS_RIGHT | FRAME_MARGINS_BOTTOM | FRAME_MARGINS_CONSUME_WIDTH, &m, &q);
    EXPECT_EQ(q.outWidth, 30); // at most 30
    EXPECT_EQ(q.x, 370);
    EXPECT_EQ(RectOf(m), (std::vector<float>{ 0, 0, 370, 300 }));
    IFrameLayoutPass();
    EXPECT_EQ(RectOf(Outer(child)), (std::vector<float>{ 370, 0, 400, 20 }));
    MathVec2 occupied = { 0, 0 };
    m = { 0, 0, 100, 100 };
    FrameMarginsConsumeMeasure(150, FRAME_MARGINS_BOTTOM | FRAME_MARGINS_LEFT, &m, &occupied);
    EXPECT_EQ(RectOf(m), (std::vector<float>{ 100, 100, 100, 100 }));
    EXPECT_EQ(occupied.x, 100);
    EXPECT_EQ(occupied.y, 100);
    occupied = { 5, 5 };
    m = { 0, 0, 100, 100 };
    FrameMarginsPlaceMeasure(child, FRAME_MARGINS_LEFT | FRAME_MARGINS_BOTTOM | FRAME_MARGINS_CONSUME_HEIGHT, &m, &occupied, nullptr);
    EXPECT_EQ(occupied.x, 50);
    EXPECT_EQ(occupied.y, 25);
    EXPECT_EQ(AssertionOf([&] { FrameMarginsPlace(child, FRAME_MARGINS_BOTTOM, &m, nullptr); }), "No horizontal placement flags were specified.");
}

TEST_F(Layout, AnchorItemsPlaceChildrenAndMeasureTheirRows) {
    FrameId parent = Child(0);
    FrameId left = Child(parent, { 30, 10 }, {}, 0, 1);
    FrameId right = Child(parent, { 40, 12 }, {}, 0, 2);
    FrameLayoutAdd(parent, 1, FRAME_LAYOUT_LEFT, -1);
    FrameLayoutAdd(parent, 2, FRAME_LAYOUT_RIGHT | FRAME_LAYOUT_TOP, -1);
    MathVec2 size;
    FrameGetNaturalSize(&size, parent);
    // Left in the middle row, right in the top row: the widest row and
    // the tallest column win.
    EXPECT_EQ(size.x, 40);
    EXPECT_EQ(size.y, 12);
    FrameSetRect(parent, { 0, 0 }, { 200, 100 });
    IFrameLayoutPass();
    IFrameLayoutPass();
    EXPECT_EQ(RectOf(Outer(left)), (std::vector<float>{ 0, 45, 30, 55 }));
    EXPECT_EQ(RectOf(Outer(right)), (std::vector<float>{ 160, 88, 200, 100 }));
    EXPECT_TRUE(FrameTestStyles(left, FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE));
}

TEST_F(Layout, TwoSideItemsOfOneRowMeasureAsTheirSum) {
    FrameId parent = Child(0);
    Child(parent, { 30, 10 }, {}, 0, 1);
    Child(parent, { 40, 12 }, {}, 0, 2);
    FrameLayoutAdd(parent, 1, FRAME_LAYOUT_LEFT, -1);
    FrameLayoutAdd(parent, 2, FRAME_LAYOUT_RIGHT, -1);
    MathVec2 size;
    FrameGetNaturalSize(&size, parent);
    EXPECT_EQ(size.x, 70); // plus one line height, 0 without text styles
    EXPECT_EQ(size.y, 12);
}

// Named forms.

constexpr FileId GARBAGE_FORMS = 0x4500;

bool ReadForm (const wchar_t path[], TArray<uint8_t> * data) {
    if (ExtractArchiveFileId(path, nullptr) == GARBAGE_FORMS) {
        const char garbage[] = "\x01\x02 no=form ] here\r\nat=all\r\n";
        data->ArrayAssign(reinterpret_cast<const uint8_t *>(garbage), (unsigned)sizeof(garbage) - 1);
        return true;
    }
    if (wcscmp(path, L"forms.ini"))
        return false;
    const wchar_t text[] =
        L"\xFEFF[Dialog]\r\n"
        L"DefSize=400,300\r\n"
        L"Stretch=10,20,100,30,LR,0,0\r\n"
        L"Centre=0,50,80,20,,0,0\r\n"
        L"Corner=10,10,50,40,rb,60,45\r\n"
        L"[NoSize]\r\n"
        L"Loose=0,0,10,10,R\r\n";
    data->ArrayAssign(reinterpret_cast<const uint8_t *>(text), (unsigned)(sizeof(text) - sizeof(wchar_t)));
    return true;
}

class Forms : public Layout {
protected:
    void SetUp () override {
        Layout::SetUp();
        ProfileSetFileProcs(ReadForm, nullptr);
    }
    void TearDown () override {
        ProfileSetFileProcs(nullptr, nullptr);
        Layout::TearDown();
    }
};

TEST_F(Forms, AFormFilePlacesNamedChildrenByTheirLetters) {
    EXPECT_TRUE(FrameLoadForms(L"forms.ini"));
    std::vector<std::wstring> lines = Logged();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], L"Control 'Loose' in form 'NoSize' requires a non-zero 'DefSize' width value");
    EXPECT_EQ(lines[1], L"Control 'Loose' in form 'NoSize' requires a non-zero 'DefSize' height value");
    // Loading the file again finds every form taken.
    EXPECT_TRUE(FrameLoadForms(L"forms.ini"));
    lines = Logged();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], L"Frame: Form 'Dialog' hashes to same value as an existing form.");
    FrameId window = Child(0);
    FrameSetRect(window, { 0, 0 }, { 600, 500 });
    FrameId stretch = Child(window, {}, {}, 0, 0, L"stretch");
    FrameId centre = Child(window, {}, {}, 0, 0, L"Centre");
    FrameId corner = Child(window, {}, {}, 0, 0, L"Corner");
    FrameApplyForm(window, L"DIALOG");
    IFrameLayoutPass();
    // 100 + (600 - 400) wide; no vertical letter: it keeps its offset of
    // 20 + 15 - 150 from the middle, 120 below the top.
    EXPECT_EQ(RectOf(Outer(stretch)), (std::vector<float>{ 10, 350, 310, 380 }));
    // Centred: 40 + 300 + 0 - 200 - 40 = 100 from the left.
    EXPECT_EQ(RectOf(Outer(centre)), (std::vector<float>{ 100, 330, 180, 350 }));
    // Right and bottom: keeps 350 - 10 - 50 = 290 from the right edge ...
    EXPECT_EQ(Outer(corner).x0, 10 + 50 + 200 - 60);
    // ... and the minimum size raises it.
    EXPECT_EQ(Outer(corner).x1 - Outer(corner).x0, 60);
    EXPECT_EQ(Outer(corner).y1 - Outer(corner).y0, 45);
    MathVec2 natural;
    FrameGetNaturalSize(&natural, window);
    EXPECT_EQ(natural.x, 400);
    EXPECT_EQ(natural.y, 300);
    FrameSetRect(window, { 0, 0 }, { 250, 500 });
    IFrameLayoutPass();
    EXPECT_EQ(Outer(stretch).x1 - Outer(stretch).x0, 1);
}

TEST_F(Forms, AFormFromCodeNeverReplacesAFileForm) {
    EXPECT_TRUE(FrameLoadForms(L"forms.ini"));
    Logged();
    FrameId window = Child(0);
    FrameSetRect(window, { 0, 0 }, { 400, 300 });
    FrameId byId = Child(window, {}, {}, 0, 7);
    FrameId named = Child(window, {}, {}, 0, 0, L"Stretch");
    const FrameFormControl controls[] = { { 7, 5, 5, 20, 20, FRAME_FORM_L | FRAME_FORM_T, 0, 0 } };
    FrameRegisterForm(window, L"Dialog", { 100, 100 }, 1, controls);
    IFrameLayoutPass();
    EXPECT_EQ(CMsg::Lookup(byId)->formSpec, -1);
    EXPECT_EQ(RectOf(Outer(named)), (std::vector<float>{ 10, 250, 110, 280 }));
    FrameRegisterForm(window, L"Coded", { 100, 100 }, 1, controls);
    IFrameLayoutPass();
    EXPECT_EQ(RectOf(Outer(byId)), (std::vector<float>{ 5, 275, 25, 295 }));
}

TEST_F(Forms, AFormAskedForBeforeItsFileWaitsForIt) {
    FrameId window = Child(0);
    FrameSetRect(window, { 0, 0 }, { 600, 500 });
    FrameId stretch = Child(window, {}, {}, 0, 0, L"Stretch");
    FrameApplyForm(window, L"NoSuchForm");
    FrameApplyForm(window, L"Dialog");
    // A destroyed frame's wait ends with it.
    FrameId gone = Child(0);
    FrameId goneChild = Child(gone, {}, {}, 0, 0, L"Stretch");
    FrameApplyForm(gone, L"Dialog");
    FrameDestroy(gone);
    (void)goneChild;
    FrameId later = Child(0);
    FrameId laterChild = Child(later, {}, {}, 0, 0, L"Stretch");
    IFrameLayoutPass();
    EXPECT_EQ(CMsg::Lookup(stretch)->formSpec, -1);
    EXPECT_TRUE(FrameLoadForms(L"forms.ini"));
    Logged();
    IFrameLayoutPass();
    // The last form the frame asked for is the one it gets.
    EXPECT_EQ(RectOf(Outer(stretch)), (std::vector<float>{ 10, 350, 310, 380 }));
    EXPECT_EQ(CMsg::Lookup(laterChild)->formSpec, -1);
    // Once applied, a second file does not apply it again.
    FrameSetRect(stretch, { 0, 0 }, { 5, 5 });
    CMsg::Lookup(stretch)->formSpec = -1;
    EXPECT_TRUE(FrameLoadForms(L"forms.ini"));
    Logged();
    EXPECT_EQ(CMsg::Lookup(stretch)->formSpec, -1);
}

TEST_F(Forms, AMissingFileIsLogged) {
    EXPECT_FALSE(FrameLoadForms(L"missing.ini"));
    std::vector<std::wstring> lines = Logged();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], L"Frame: Failed to load form file missing.ini");
}

// A form file of the archive that holds no form is refused: the frames
// that wait for its forms wait on for the copy fetched again.
TEST_F(Forms, AFileOfNoFormIsRefused) {
    FrameId window = Child(0);
    FrameId stretch = Child(window, {}, {}, 0, 0, L"Stretch");
    FrameApplyForm(window, L"Dialog");
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(GARBAGE_FORMS, path);
    bool again = true;
    EXPECT_FALSE(FrameLoadForms(path, &again));
    EXPECT_FALSE(again);
    std::vector<std::wstring> lines = Logged();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], L"Frame: form file 0x004500 holds no form");
    EXPECT_NE(lines[1].find(L"00004500 refused (no form in it)"), std::wstring::npos);
    EXPECT_TRUE(FrameLoadForms(L"forms.ini"));
    Logged();
    IFrameLayoutPass();
    EXPECT_NE(CMsg::Lookup(stretch)->formSpec, -1);
}

} // namespace
