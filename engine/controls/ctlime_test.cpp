// The input-method windows, alone and under an edit box that the input
// layer's events reach. No input method is installed: the tests raise the
// layer's events and read the device window's commands and the keys the
// input-method module presses through its system seam.
#include "engine/controls/ctltest.h"

#include "base/os/win32/ime/imelocal.h"

#include "engine/gr/grtest/grrecord.h"

using namespace ctltest;

namespace {

std::vector<std::pair<unsigned, bool>> & Injected () {
    static std::vector<std::pair<unsigned, bool>> s_keys;
    return s_keys;
}

// Bytes of back-to-back zero-terminated strings.
std::vector<wchar_t> Packed (const std::vector<std::wstring> & strings) {
    std::vector<wchar_t> out;
    for (const std::wstring & s : strings)
        out.insert(out.end(), s.c_str(), s.c_str() + s.size() + 1);
    return out;
}

class Ime : public CtlTest {
protected:
    ImeSystem m_system = {};

    void SetUp () override {
        CtlTest::SetUp();
        Injected().clear();
        m_system = IImeSys();
        m_system.injectKey = [] (unsigned key, bool up) { Injected().push_back({ key, up }); };
        IImeSetSystem(&m_system);
    }
    void TearDown () override {
        IImeSetSystem(nullptr);
        CtlTest::TearDown();
    }

    // The device window's input-method commands {command, value1, value2}
    // since the last call.
    std::vector<std::vector<uint32_t>> Commands () {
        std::vector<std::vector<uint32_t>> out;
        In([&] {
            for (const GrRecordedCmd & cmd : GrRecordCommands())
                if (cmd.type == DDI_CMD_WINDOW_COMMAND && !cmd.payload.empty())
                    out.push_back(std::vector<uint32_t>(cmd.payload.begin(), cmd.payload.begin() + std::min<size_t>(3, cmd.payload.size())));
            GrRecordClearCalls();
        });
        return out;
    }

    FrameId Cand () {
        FrameId parent = Parent();
        return Create(parent, 0x120, 1, CtlImeCandProc, nullptr, { 10, 10, 300, 60 });
    }
    void Set (FrameId cand, CtlImeCandList list, const std::vector<std::wstring> & strings) {
        std::vector<wchar_t> text = Packed(strings);
        list.strings = text.data();
        list.textBytes = (uint32_t)(text.size() * sizeof(wchar_t));
        Send(cand, CTL_IME_CAND_MSG_SET, &list);
    }
    FrameId Child (FrameId frame, int32_t id) {
        FrameId child = 0;
        In([&] { child = FrameGetChild(frame, id); });
        return child;
    }
    bool Shown (FrameId frame, int32_t id) {
        bool shown = false;
        In([&] { shown = FrameIsShown(FrameGetChild(frame, id)); });
        return shown;
    }
    bool Enabled (FrameId frame, int32_t id) {
        bool enabled = false;
        In([&] { enabled = FrameIsEnabled(FrameGetChild(frame, id)); });
        return enabled;
    }
    std::wstring ItemText (FrameId cand, int32_t k) {
        TArray<wchar_t> text;
        In([&] { CtlTextSelectableGetText(FrameGetChild(cand, 2 + k), &text); });
        return text.Count() ? text.Ptr() : L"";
    }
    int32_t Label (FrameId cand, int32_t k) {
        CtlTextSelNumber number = {};
        In([&] { FrameSendMessage(FrameGetChild(cand, 2 + k), CTL_TEXTSEL_MSG_GET_NUMBER, nullptr, &number); });
        return number.number;
    }
    std::wstring Counter (FrameId cand) {
        TArray<wchar_t> text;
        In([&] { CtlTextGetDecodedText(FrameGetChild(cand, 14), &text); });
        return text.Ptr();
    }
    // A child's notification to the candidate window.
    void Notify (FrameId frame, int32_t childId, uint32_t notifyId, uint32_t value = 0) {
        In([&] { FrameNotifyParent(FrameGetChild(frame, childId), notifyId, value, nullptr); });
    }
};

TEST_F(Ime, AHorizontalPageWithoutASelectionCountsPages) {
    FrameId cand = Cand();
    // Candidates 11 to 19 of 35, nine a page.
    Set(cand, { 0, 35, 1, 0xffffffff, 9, 9, 9, 0, nullptr }, { L"a", L"b", L"c", L"d", L"e", L"f", L"g", L"h", L"i" });
    EXPECT_EQ(Counter(cand), L"2/4");
    EXPECT_FALSE(Shown(cand, 0));
    EXPECT_FALSE(Shown(cand, 1));
    EXPECT_FALSE(Shown(cand, 13));
    EXPECT_TRUE(Shown(cand, 14));
    for (int32_t k = 0; k < 10; ++k)
        EXPECT_EQ(Shown(cand, 2 + k), k < 9) << k;
    EXPECT_EQ(ItemText(cand, 0), L"a");
    EXPECT_EQ(ItemText(cand, 8), L"i");
    EXPECT_EQ(Label(cand, 0), 1);
    In([&] { EXPECT_FALSE(CtlTextSelectableIsSelectable(FrameGetChild(cand, 2))); });
}

TEST_F(Ime, ASelectionShowsArrowsTheHighlightAndTheTenthLabelIsZero) {
    FrameId cand = Cand();
    Set(cand, { 0, 25, 1, 12, 10, 10, 10, 0, nullptr }, { L"0", L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9" });
    EXPECT_EQ(Label(cand, 9), 0);
    EXPECT_EQ(Counter(cand), L"13/25");
    EXPECT_TRUE(Shown(cand, 0));
    EXPECT_TRUE(Enabled(cand, 0)); // 20 < 25
    EXPECT_TRUE(Enabled(cand, 1)); // not the first page
    In([&] {
        EXPECT_TRUE(CtlTextSelectableIsSelected(FrameGetChild(cand, 4)));
        EXPECT_TRUE(CtlTextSelectableIsSelectable(FrameGetChild(cand, 4)));
    });
    // The last page: fewer candidates than the page, ">" off; the highlight
    // moves.
    Set(cand, { 0, 25, 1, 21, 20, 10, 5, 0, nullptr }, { L"k", L"l", L"m", L"n", L"o" });
    EXPECT_FALSE(Enabled(cand, 0));
    EXPECT_TRUE(Shown(cand, 2 + 9));
    EXPECT_FALSE(Enabled(cand, 2 + 5));
    EXPECT_EQ(ItemText(cand, 5), L"");
    In([&] {
        EXPECT_FALSE(CtlTextSelectableIsSelected(FrameGetChild(cand, 4)));
        EXPECT_TRUE(CtlTextSelectableIsSelected(FrameGetChild(cand, 3)));
    });
    // The arrows turn the page through the input method's page keys.
    Notify(cand, 0, CTL_BTN_NOTIFY_CLICK);
    Notify(cand, 1, CTL_BTN_NOTIFY_CLICK);
    EXPECT_EQ(Injected(), (std::vector<std::pair<unsigned, bool>>{ { VK_NEXT, false }, { VK_NEXT, true }, { VK_PRIOR, false }, { VK_PRIOR, true } }));
}

TEST_F(Ime, AVerticalListScrollsAndPicksThroughDeviceCommands) {
    FrameId cand = Cand();
    Set(cand, { 1, 30, 1, 10, 9, 9, 9, 0, nullptr }, { L"a", L"b", L"c", L"d", L"e", L"f", L"g", L"h", L"i" });
    EXPECT_TRUE(Shown(cand, 13));
    EXPECT_FALSE(Shown(cand, 14));
    EXPECT_FALSE(Shown(cand, 0));
    FrameId bar = Child(cand, 13);
    EXPECT_EQ(Send(bar, CTL_SCROLL_MSG_GET_POS), 9);
    EXPECT_EQ(Send(bar, CTL_SCROLL_MSG_GET_PAGE), 9);
    Commands();
    // A click on the fourth item picks candidate 12 and closes the list.
    Notify(cand, 2 + 3, CTL_TEXTSEL_NOTIFY_CLICK);
    EXPECT_EQ(Commands(), (std::vector<std::vector<uint32_t>>{ { 3, 0, 12 }, { 2, 0, 0 } }));
    // Scroll-bar steps from the page's first candidate.
    struct Case {
        uint32_t notifyId, value;
        uint32_t pos;
    };
    const Case cases[] = {
        { CTL_SCROLL_NOTIFY_NEXT, 0, 10 },
        { CTL_SCROLL_NOTIFY_PREV, 0, 8 },
        { CTL_SCROLL_NOTIFY_PAGE_NEXT, 0, 17 },
        { CTL_SCROLL_NOTIFY_PAGE_PREV, 0, 1 },
        { CTL_SCROLL_NOTIFY_POS, 20, 20 },
    };
    for (const Case & c : cases) {
        Notify(cand, 13, c.notifyId, c.value);
        EXPECT_EQ(Commands(), (std::vector<std::vector<uint32_t>>{ { 4, 0, c.pos } })) << c.notifyId;
    }
}

TEST_F(Ime, LaysTheSideChildrenOutFromTheRight) {
    FrameId cand = Cand();
    Set(cand, { 0, 25, 1, 12, 10, 10, 3, 0, nullptr }, { L"x", L"y", L"z" });
    MathVec2 size = {};
    In([&] {
        IFrameLayoutPass();
        FrameMeasure(&size, cand, { 0, 0 });
    });
    float items = 0, sides = 0;
    MathVec2 counterPos = {}, counterSize = {}, nextPos = {}, nextSize = {}, prevPos = {}, prevSize = {};
    In([&] {
        for (int32_t k = 2; k < 12; ++k) {
            MathVec2 s = {};
            FrameMeasure(&s, FrameGetChild(cand, k), { 0, 0 });
            items += s.x;
        }
        for (int32_t k : { 14, 0, 1 }) {
            MathVec2 s = {};
            FrameMeasure(&s, FrameGetChild(cand, k), { 0, 0 });
            sides += s.x;
        }
        FrameGetRects(FrameGetChild(cand, 14), &counterPos, &counterSize, nullptr, nullptr);
        FrameGetRects(FrameGetChild(cand, 0), &nextPos, &nextSize, nullptr, nullptr);
        FrameGetRects(FrameGetChild(cand, 1), &prevPos, &prevSize, nullptr, nullptr);
    });
    // The items side by side, then each side child with its gap: 6 after
    // the counter, none after ">", 2 after "<".
    EXPECT_NEAR(size.x, items + sides + 6 + 2, 0.01f);
    EXPECT_NEAR(counterPos.x + counterSize.x, 290, 0.01f);
    EXPECT_NEAR(nextPos.x + nextSize.x, counterPos.x - 6, 0.01f);
    EXPECT_NEAR(prevPos.x + prevSize.x, nextPos.x, 0.01f);
    EXPECT_GT(nextSize.x, 0);
}

// A vertical page taller than its window: the items stop at the bottom
// edge.
TEST_F(Ime, AVerticalPageStaysWithinTheWindow) {
    FrameId cand = Cand();
    Set(cand, { 1, 30, 1, 0, 0, 9, 9, 0, nullptr }, { L"a", L"b", L"c", L"d", L"e", L"f", L"g", L"h", L"i" });
    In([&] {
        IFrameLayoutPass();
        MathVec2 pos = {}, size = {}, first = {};
        FrameMeasure(&first, FrameGetChild(cand, 2), { 0, 0 });
        ASSERT_GT(first.y * 9, 60) << "the page must not fit";
        MathVec2 windowPos = {}, window = {};
        FrameGetRects(cand, &windowPos, &window, nullptr, nullptr);
        float top = window.y;
        for (int32_t k = 2; k < 11; ++k) {
            FrameGetRects(FrameGetChild(cand, k), &pos, &size, nullptr, nullptr);
            EXPECT_GE(pos.y, 0) << k;
            EXPECT_LE(pos.y + size.y, window.y + 0.01f) << k;
            // The ones that fit, from the top down.
            if (top >= first.y) {
                EXPECT_NEAR(pos.y + size.y, top, 0.01f) << k;
                top -= size.y;
            }
        }
    });
}

// A count past the scroll bar's signed range, as the text services may
// send it, ends the bar's range at its largest value.
TEST_F(Ime, AHugeCountEndsTheScrollRangeAtItsLargest) {
    FrameId cand = Cand();
    Set(cand, { 1, 0x90000000u, 1, 0x8ffffff0u, 0x8ffffff0u, 9, 9, 0, nullptr }, { L"a" });
    const FrameId bar = Child(cand, 13);
    CtlScrollRange range = {};
    In([&] { FrameSendMessage(bar, CTL_SCROLL_MSG_GET_RANGE, nullptr, &range); });
    EXPECT_EQ(range.min, 0);
    EXPECT_EQ(range.max, INT32_MAX);
    EXPECT_GE(Send(bar, CTL_SCROLL_MSG_GET_POS), 0);
}

TEST_F(Ime, BadCandidatePagesAreBounded) {
    FrameId cand = Cand();
    // A page of 0 counts as one in the counter.
    Set(cand, { 0, 5, 1, 0xffffffff, 2, 0, 0, 0, nullptr }, {});
    EXPECT_EQ(Counter(cand), L"3/5");
    for (int32_t k = 0; k < 10; ++k)
        EXPECT_FALSE(Shown(cand, 2 + k));
    // A page of 11 shows ten.
    std::vector<std::wstring> eleven;
    for (int i = 0; i < 11; ++i)
        eleven.push_back(std::wstring(1, (wchar_t)(L'a' + i)));
    Set(cand, { 0, 40, 1, 0xffffffff, 0, 11, 11, 0, nullptr }, eleven);
    for (int32_t k = 0; k < 10; ++k)
        EXPECT_TRUE(Shown(cand, 2 + k));
    EXPECT_EQ(ItemText(cand, 9), L"j");
    // A string block shorter than its page, ending inside a string: the cut
    // string is taken as far as it goes and the rest get none.
    const wchar_t block[] = { L'p', 0, L'q', L'r', L's' };
    CtlImeCandList list = { 0, 9, 1, 0xffffffff, 0, 9, 9, 4 * sizeof(wchar_t), block };
    Send(cand, CTL_IME_CAND_MSG_SET, &list);
    EXPECT_EQ(ItemText(cand, 0), L"p");
    EXPECT_EQ(ItemText(cand, 1), L"qr");
    EXPECT_EQ(ItemText(cand, 2), L"");
    // A selection and page start far past the count.
    Set(cand, { 0, 3, 1, 0xfffffff0, 0xfffffff8, 9, 9, 0, nullptr }, { L"a" });
    EXPECT_EQ(Counter(cand), L"4294967281/3");
}

TEST_F(Ime, TheReadingWindowKeepsTwentyStringsAndMeasuresItsLines) {
    FrameId parent = Parent();
    FrameId reading = Create(parent, 0x120, 2, CtlImeReadingProc, nullptr, { 10, 10, 200, 200 });
    // 25 one-character readings in the layer's {character, 0} entries.
    std::vector<wchar_t> entries;
    for (int i = 0; i < 25; ++i)
        entries.insert(entries.end(), { (wchar_t)(L'a' + i), 0 });
    CtlImeReadingList list = { 1, 25, 0, (uint32_t)(entries.size() * 2), entries.data() };
    Send(reading, CTL_IME_READING_MSG_SET, &list);
    MathVec2 size = {};
    float line = 0, widths = 0;
    In([&] {
        FrameMeasure(&size, reading, { 0, 0 });
        line = FrameGetTextHeight(reading);
        const float rect[4] = { 0, 0, 1e6f, 1e6f };
        for (int i = 0; i < 20; ++i) {
            const wchar_t c[2] = { (wchar_t)(L'a' + i), 0 };
            widths += FrameMeasureText(reading, c, -1, rect, FRAME_TEXT_SINGLE_LINE, FRAME_TEXT_STYLE_DEFAULT, 0, nullptr).width;
        }
    });
    MathRect margins = {};
    In([&] { FrameGetMargins(reading, &margins); });
    EXPECT_EQ(RectOfInts(margins), (std::vector<int>{ 3, 2, 3, 2 }));
    // Twenty strings side by side, 3 units apart (with the margins).
    EXPECT_NEAR(size.x, widths + 3 * 19 + 6, 0.05f);
    // A vertical reading of two lines measures four, 2 units apart.
    list = { 0, 2, 1, 8, entries.data() };
    Send(reading, CTL_IME_READING_MSG_SET, &list);
    In([&] { FrameMeasure(&size, reading, { 0, 0 }); });
    float two = 0;
    In([&] {
        const float rect[4] = { 0, 0, 1e6f, 1e6f };
        two = FrameMeasureText(reading, L"a", -1, rect, FRAME_TEXT_SINGLE_LINE, FRAME_TEXT_STYLE_DEFAULT, 0, nullptr).height + FrameMeasureText(reading, L"b", -1, rect, FRAME_TEXT_SINGLE_LINE, FRAME_TEXT_STYLE_DEFAULT, 0, nullptr).height;
    });
    EXPECT_NEAR(size.y, two + 2 * line + 6 + 4, 0.05f);
    // A count past a short block reads nothing beyond it.
    list = { 1, 20, 0, 6, entries.data() };
    Send(reading, CTL_IME_READING_MSG_SET, &list);
    Pass();
}

TEST_F(Ime, TheSelectedVerticalReadingIsBanded) {
    FrameId parent = Parent();
    FrameId reading = Create(parent, 0x120, 2, CtlImeReadingProc, nullptr, { 10, 10, 100, 100 });
    const wchar_t entries[] = { L'a', 0, L'b', 0, L'c', 0 };
    CtlImeReadingList list = { 0, 3, 1, sizeof(entries), entries };
    Send(reading, CTL_IME_READING_MSG_SET, &list);
    Pass();
    // The background and the band of the second line.
    const TArray<HGrModel> & bands = Layer(reading, 4);
    ASSERT_EQ(bands.Count(), 1u);
    In([&] { EXPECT_TRUE(IsSolid(bands[0], 0xc8c83232)); });
    const TArray<HGrModel> & back = Layer(reading, 0);
    ASSERT_GE(back.Count(), 1u);
    In([&] { EXPECT_TRUE(IsSolid(back[0], 0x80000000)); });
    EXPECT_EQ(Layer(reading, 6).Count(), 3u);
}

// The windows under an edit box, raised as the input layer's events.
class ImeBox : public Ime {
protected:
    FrameId m_box = 0;

    void SetUp () override {
        Ime::SetUp();
        FrameId parent = Parent();
        m_box = Create(parent, CTL_EDIT_STYLE_ENABLE_IME, 1, CtlEditProc, nullptr, { 20, 100, 220, 130 });
        In([&] { FrameSetFocus(m_box); });
        EventImeStatus status = { 0, 1, 3 };
        Raise(EVENT_IME_STATUS, sizeof(status), &status);
    }
    void Candidates (unsigned id, uint32_t selection, const std::vector<std::wstring> & strings) {
        std::vector<wchar_t> text = Packed(strings);
        EventImeCandidates evt = { 0, 20, 1, selection, 0, 9, (uint32_t)strings.size(), (uint32_t)(text.size() * 2) };
        std::vector<uint8_t> bytes(sizeof(evt) + evt.textBytes);
        std::memcpy(bytes.data(), &evt, sizeof(evt));
        std::memcpy(bytes.data() + sizeof(evt), text.data(), evt.textBytes);
        Raise(id, (unsigned)bytes.size(), bytes.data());
    }
    void Reading (const std::wstring & chars) {
        std::vector<uint8_t> bytes(sizeof(EventImeReading) + chars.size() * 4);
        EventImeReading evt = { 1, (uint32_t)chars.size(), 0, (uint32_t)chars.size() * 4 };
        std::memcpy(bytes.data(), &evt, sizeof(evt));
        for (size_t i = 0; i < chars.size(); ++i) {
            const wchar_t entry[2] = { chars[i], 0 };
            std::memcpy(bytes.data() + sizeof(evt) + i * 4, entry, 4);
        }
        Raise(EVENT_IME_READING, (unsigned)bytes.size(), bytes.data());
    }
};

TEST_F(ImeBox, OpensFeedsAndClosesItsWindows) {
    // A change before the list opened reaches no window.
    Candidates(EVENT_IME_CANDIDATE_CHANGE, 0xffffffff, { L"a" });
    EXPECT_EQ(Child(m_box, 1), 0u);
    Candidates(EVENT_IME_CANDIDATE_OPEN, 0xffffffff, { L"a", L"b" });
    FrameId cand = Child(m_box, 1);
    ASSERT_NE(cand, 0u);
    In([&] { EXPECT_TRUE(FrameHasClass(cand, CtlImeCandProc)); });
    EXPECT_EQ(ItemText(cand, 1), L"b");
    Candidates(EVENT_IME_CANDIDATE_CHANGE, 0xffffffff, { L"c" });
    EXPECT_EQ(ItemText(cand, 0), L"c");
    EXPECT_EQ(Child(m_box, 1), cand);
    Reading(L"xy");
    FrameId reading = Child(m_box, 2);
    ASSERT_NE(reading, 0u);
    // An empty reading closes its window, as does the close event.
    Reading(L"");
    EXPECT_EQ(Child(m_box, 2), 0u);
    Raise(EVENT_IME_CANDIDATE_CLOSE, 0, nullptr);
    EXPECT_EQ(Child(m_box, 1), 0u);
}

TEST_F(ImeBox, WindowsHangBelowTheCaretWithinTheBox) {
    Candidates(EVENT_IME_CANDIDATE_OPEN, 0xffffffff, { L"a", L"b" });
    Reading(L"xy");
    Pass();
    Pass();
    FrameId cand = Child(m_box, 1), reading = Child(m_box, 2);
    MathVec2 readingPos = {}, readingSize = {}, candPos = {}, candSize = {};
    In([&] {
        FrameGetRects(reading, &readingPos, &readingSize, nullptr, nullptr);
        FrameGetRects(cand, &candPos, &candSize, nullptr, nullptr);
    });
    EXPECT_GT(readingSize.x, 0);
    // The reading window first, the candidates right of it, their tops at
    // the caret's bottom (the box's bottom edge).
    EXPECT_NEAR(readingPos.y + readingSize.y, 0, 0.01f);
    EXPECT_NEAR(candPos.y + candSize.y, 0, 0.01f);
    EXPECT_NEAR(candPos.x, readingPos.x + readingSize.x, 0.01f);
    EXPECT_GE(readingPos.x, 0);
}

TEST_F(ImeBox, LosingTheFocusClosesBothWindowsInOrder) {
    const std::wstring text = L"ni";
    EventImeComposition evt = { 2, 2, 0, 1, 0, 0, 4, 0, 4 };
    std::vector<uint8_t> bytes(sizeof(evt) + 4);
    std::memcpy(bytes.data(), &evt, sizeof(evt));
    std::memcpy(bytes.data() + sizeof(evt), text.data(), 4);
    Raise(EVENT_IME_COMPOSITION, (unsigned)bytes.size(), bytes.data());
    Candidates(EVENT_IME_CANDIDATE_OPEN, 0xffffffff, { L"a" });
    Reading(L"x");
    Commands();
    In([&] { FrameSetFocus(0); });
    EXPECT_EQ(Child(m_box, 1), 0u);
    EXPECT_EQ(Child(m_box, 2), 0u);
    std::vector<uint32_t> ids;
    for (const std::vector<uint32_t> & c : Commands())
        ids.push_back(c[0]);
    // The composition cancelled, the candidate list closed, the input
    // method off.
    EXPECT_EQ(ids, (std::vector<uint32_t>{ 5, 2, 0 }));
}

// A skin names its own windows through the box's child procedures.
int32_t s_skinCreated;
int32_t SkinCandProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY)
        *static_cast<FrameClassQuery *>(msg)->baseProc = CtlImeCandProc;
    if (hdr.msgId == FRAME_MSG_CREATED)
        ++s_skinCreated;
    return FrameDefProc(hdr, msg, result);
}
int32_t SkinBoxProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == CTL_EDIT_MSG_GET_CHILD_PROCS)
        static_cast<CtlEditChildProcs *>(result)->candidateProc = SkinCandProc;
    return FrameDefProc(hdr, msg, result);
}

TEST_F(ImeBox, TheSkinsCandidateProcedureIsUsed) {
    s_skinCreated = 0;
    In([&] { FrameAddClass(m_box, SkinBoxProc, 0); });
    Candidates(EVENT_IME_CANDIDATE_OPEN, 0xffffffff, { L"a" });
    EXPECT_EQ(s_skinCreated, 1);
    In([&] { EXPECT_TRUE(FrameHasClass(Child(m_box, 1), SkinCandProc)); });
}

} // namespace
