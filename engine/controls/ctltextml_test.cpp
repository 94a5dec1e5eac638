// Marked-up text controls and text buttons.
#include "engine/controls/ctltest.h"

#include "engine/gr/writer/grwriter.h"

using namespace ctltest;

namespace {

// Drives the marked-up text control and the text button through frames and checks what they show,
// which children they build and what they notify. Strings sets the texts, Coded yields the form
// the controls take, and Decode runs before a text is read back. Pass then brings out the anchor
// and image children, so tests look for them only after it. Notes holds each notification as child
// id, notification and value, and is cleared before an action whose notes are counted.
class TextMl : public CtlTest {
protected:
    FrameId m_parent = 0;

    void SetUp () override {
        CtlTest::SetUp();
        m_parent = Parent();
    }

    // The child id is 4, the first field the Note comparisons below expect from this control. A
    // null coded pointer makes a control without text, as the image test needs.
    FrameId Make (const wchar_t * coded, uint32_t style = 0, MathRect rect = { 0, 0, 300, 200 }) { return Create(m_parent, style, 4, CtlTextMlProc, const_cast<wchar_t *>(coded), rect); }

    // Walks the direct children in sibling order, and the order counts: the wrapping test joins
    // the pieces as they come and clicks the second.
    std::vector<FrameId> Children (FrameId id, int32_t childId) {
        std::vector<FrameId> out;
        In([&] {
            for (FrameId c = FrameGetRelative(id, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(id, FRAME_REL_NEXT_CHILD, c))
                if (FrameGetChildId(c) == childId)
                    out.push_back(c);
        });
        return out;
    }

    std::wstring BtnText (FrameId btn) {
        wchar_t text[128] = {};
        In([&] { CtlTextBtnGetText(btn, text, 128); });
        return text;
    }

    const wchar_t * Coded (uint32_t id) {
        const wchar_t * coded = nullptr;
        In([&] { coded = TextEncode(id); });
        return coded;
    }
};

TEST_F(TextMl, AnAnchorWrappedOverTwoLinesGetsTwoButtons) {
    Strings({ L"see <a=5>bbbb cccc dddd eeee</a> end" });
    FrameId ml = Make(Coded(0), 0, { 0, 0, 80, 200 });
    Decode();
    Pass();
    std::vector<FrameId> buttons = Children(ml, CTL_TEXTML_CHILD_ANCHOR);
    // Stops the test with fewer than two pieces, as buttons[1] is indexed further down.
    ASSERT_GE(buttons.size(), 2u);
    std::wstring joined;
    for (FrameId b : buttons)
        joined += BtnText(b);
    wchar_t text[128] = {};
    In([&] { CtlTextMlGetAnchorText(ml, 5, text, 128); });
    // The pieces joined in child order have to give the anchor's whole text, so a character lost
    // or doubled at a line break fails here.
    EXPECT_EQ(std::wstring(text), joined);
    EXPECT_NE(joined.find(L"bbbb"), std::wstring::npos);
    EXPECT_NE(joined.find(L"eeee"), std::wstring::npos);
    // The decoded and coded texts.
    TArray<wchar_t> decoded;
    In([&] { CtlTextMlGetDecodedText(ml, &decoded); });
    EXPECT_EQ(std::wstring(decoded.Ptr()), L"see <a=5>bbbb cccc dddd eeee</a> end");
    // Clicking a piece of the anchor tells the parent its id.
    Notes().clear();
    Layout();
    Click(buttons[1], 2, 2);
    ASSERT_FALSE(Notes().empty());
    EXPECT_EQ(Notes().back(), (Note{ 4, CTL_TEXTML_NOTIFY_ANCHOR, 5 }));
}

TEST_F(TextMl, ImagesInsideAnchorsAreClickable) {
    GrWriterImage image = { "TGA ", GR_FORMAT_ARGB8888, 4, 4, 1, 0, {}, std::vector<uint8_t>(64, 0xFF) };
    std::vector<uint8_t> bytes = GrWriterImageFile(image);
    const std::wstring path = m_dir.Path(L"icon.tga");
    ASSERT_TRUE(TestWriteFile(path, std::string(bytes.begin(), bytes.end())));
    // Both tags name image 0, the one entry of names; only the first stands inside an anchor, so
    // each child kind should turn up once.
    Strings({ L"<a=9><img=0 size=(20,20)></a><img=0 size=(10,10) halign=right>" });
    const wchar_t * names[] = { path.c_str() };
    CtlTextMlImages images = { Coded(0), 1, names };
    // Made without text because the images message carries the coded text together with the file
    // names.
    FrameId ml = Make(nullptr);
    Send(ml, CTL_TEXTML_MSG_SET_IMAGES, &images);
    Decode();
    Pass();
    std::vector<FrameId> inAnchor = Children(ml, CTL_TEXTML_CHILD_ANCHOR_IMAGE);
    std::vector<FrameId> plain = Children(ml, CTL_TEXTML_CHILD_IMAGE);
    ASSERT_EQ(inAnchor.size(), 1u);
    ASSERT_EQ(plain.size(), 1u);
    Notes().clear();
    Click(inAnchor[0], 5, 5);
    bool anchored = false;
    for (const Note & n : Notes())
        anchored |= n == Note{ 4, CTL_TEXTML_NOTIFY_ANCHOR, 9 };
    EXPECT_TRUE(anchored);
}

// Reads the anchors of notification 6 while the record lasts.
std::vector<std::pair<int32_t, std::wstring>> & Told () {
    // Static because AnchorParentProc is a free function and cannot reach the fixture; it outlives
    // a test, so its user clears it first.
    static std::vector<std::pair<int32_t, std::wstring>> s_told;
    return s_told;
}

int32_t AnchorParentProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const FrameNotify & note = *static_cast<const FrameNotify *>(msg);
        if (note.notifyId == CTL_TEXTML_NOTIFY_ANCHORS) {
            const CtlTextMlAnchors & a = *reinterpret_cast<const CtlTextMlAnchors *>((uintptr_t)note.value);
            // The texts are copied into strings here, since the test compares them after the
            // notification has returned.
            for (unsigned i = 0; i < a.count; ++i)
                Told().push_back({ a.anchors[i].anchorId, a.anchors[i].text });
        }
    }
    return ParentProc(hdr, msg, result);
}

TEST_F(TextMl, HiddenAnchorsAreToldToTheParent) {
    Told().clear();
    Strings({ L"x <a=3>one</a> y <a=4>two</a>" });
    FrameId parent = Create(0, 0, 0, AnchorParentProc, nullptr, { 0, 0, 400, 300 });
    FrameId ml = Create(parent, CTL_TEXTML_STYLE_ANCHORS_TO_PARENT, 4, CtlTextMlProc, const_cast<wchar_t *>(Coded(0)), { 0, 0, 300, 200 });
    Decode();
    Pass();
    EXPECT_TRUE(Children(ml, CTL_TEXTML_CHILD_ANCHOR).empty());
    EXPECT_EQ(Told(), (std::vector<std::pair<int32_t, std::wstring>>{ { 3, L"one" }, { 4, L"two" } }));
}

TEST_F(TextMl, ColoursRelayoutOnlyOnAChangeAndLanguagesRebuild) {
    Strings({ L"<a=1>english</a>" }, { L"<a=1>deutsch</a>" });
    FrameId ml = Make(Coded(0));
    Decode();
    EXPECT_EQ(Notes().back(), (Note{ 4, CTL_TEXTML_NOTIFY_DECODED, 0 }));
    Pass();
    In([&] { CtlTextMlSetTextColor(ml, 0xFF112233); });
    // This pass clears what the first colour call marked, so the bit tested below could only come
    // from the second call with the same colour.
    Pass();
    In([&] { CtlTextMlSetTextColor(ml, 0xFF112233); });
    EXPECT_FALSE((IFrameLookup(ml)->content.m_invalid >> 6) & 1);
    Language(1);
    Decode();
    Pass();
    std::vector<FrameId> buttons = Children(ml, CTL_TEXTML_CHILD_ANCHOR);
    // Exactly one: the button of the first language must be gone, not joined by a second.
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(BtnText(buttons[0]), L"deutsch");
    MathVec2 size = {};
    In([&] { FrameMeasure(&size, ml, { 300, 300 }); });
    EXPECT_GT(size.x, 0);
    EXPECT_GT(size.y, 0);
    In([&] { EXPECT_EQ(AssertionOf([&] { CtlTextMlSetCodedText(ml, nullptr); }), "codedText"); });
}

// Text buttons.

TEST_F(TextMl, TextButtonsPressMoveAndRelease) {
    Strings({ L"label" }, { L"etikett" });
    FrameId btn = Create(m_parent, 0, 5, CtlTextBtnProc, const_cast<wchar_t *>(Coded(0)), { 10, 10, 110, 30 });
    // The text arrives with its decode (which a loaded machine may finish
    // before the first pass).
    Decode();
    ASSERT_FALSE(Notes().empty());
    EXPECT_EQ(Notes().back(), (Note{ 5, CTL_TEXTBTN_NOTIFY_TEXT_READY, 0 }));
    Pass();
    EXPECT_EQ(Layer(btn, 4).Count(), 1u);
    Notes().clear();
    // The button is 100 by 20, so y = 5 lies inside and y = 100 lies below it.
    MathVec2 in = At(btn, 5, 5), out = At(btn, 5, 100);
    Move(in.x, in.y);
    Press(0, in.x, in.y, 1);
    // Sent while the button is held down; the count of 0 below covers this message as well as the
    // release outside.
    Send(btn, CTL_TEXTBTN_MSG_CLICK);
    Move(out.x, out.y, 1);
    Release(0, out.x, out.y, 0);
    std::vector<uint32_t> ids;
    for (const Note & n : Notes())
        ids.push_back(n.notifyId);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), CTL_TEXTBTN_NOTIFY_CLICK), 0);
    Notes().clear();
    Move(in.x, in.y);
    Press(0, in.x, in.y, 1);
    // Leaving and coming back with the button held still counts as one click, because the release
    // lands inside.
    Move(out.x, out.y, 1);
    Move(in.x, in.y, 1);
    Release(0, in.x, in.y, 0);
    ids.clear();
    for (const Note & n : Notes())
        ids.push_back(n.notifyId);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), CTL_TEXTBTN_NOTIFY_CLICK), 1);
    // A language change decodes again; a plain label stays.
    Notes().clear();
    Language(1);
    Decode();
    wchar_t text[32] = {};
    In([&] { CtlTextBtnGetText(btn, text, 32); });
    EXPECT_EQ(std::wstring(text), L"etikett");
    EXPECT_EQ(Notes().back(), (Note{ 5, CTL_TEXTBTN_NOTIFY_TEXT_READY, 0 }));
    // The count of 5 cuts "plain text" to "plain", and the language change after it must leave
    // that label alone.
    In([&] { CtlTextBtnSetText(btn, L"plain text", 5); });
    Language(0);
    Decode();
    In([&] { CtlTextBtnGetText(btn, text, 32); });
    EXPECT_EQ(std::wstring(text), L"plain");
    uint32_t length = 0;
    Send(btn, CTL_TEXTBTN_MSG_GET_TEXT_LENGTH, &length);
    EXPECT_EQ(length, 5u);
}

} // namespace
