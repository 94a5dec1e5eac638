// Text labels, pictures and image-list images.
#include "engine/controls/ctltest.h"

#include "engine/gr/grmodel.h"

using namespace ctltest;

namespace {

// Fixture for the label tests, and the base of the picture fixture further down. Frames are
// created under one parent, and control calls go through In, so a test reads results only after In
// has returned.
class Text : public CtlTest {
protected:
    // Set in SetUp once the base fixture is ready. Every frame that Make and Picture create is a
    // child of it.
    FrameId m_parent = 0;

    void SetUp () override {
        CtlTest::SetUp();
        m_parent = Parent();
    }

    // Makes a label with child id 1, which is why the expected notes start with 1. The default
    // rectangle is 200 wide and 40 high, and the alignment tests take their numbers from that
    // size.
    FrameId Make (uint32_t style, const wchar_t * coded = nullptr, MathRect rect = { 0, 100, 200, 140 }, FrameProc proc = CtlTextProc) {
        return Create(m_parent, style, 1, proc, const_cast<wchar_t *>(coded), rect);
    }

    // Reads the text back through the control's own getter. The returned array has to be
    // zero-terminated, because the string is built from its bare pointer.
    std::wstring Shown (FrameId id) {
        TArray<wchar_t> text;
        In([&] { CtlTextGetDecodedText(id, &text); });
        return text.Ptr();
    }

    // Whether layer 6 is waiting to be rebuilt.
    static bool TextInvalid (FrameId id) { return (IFrameLookup(id)->content.m_invalid >> 6) & 1; }
};

TEST_F(Text, DecodesFollowsTheLanguageAndNotifies) {
    Strings({ L"hello" }, { L"bonjour" });
    const wchar_t * coded = nullptr;
    In([&] { coded = TextEncode(0); });
    FrameId label = Make(0, coded);
    Decode();
    EXPECT_EQ(Shown(label), L"hello");
    // The last field is the code reported with the decode: 0 for the decode asked for at creation,
    // 1 after the language change below.
    EXPECT_EQ(Notes(), (std::vector<Note>{ { 1, CTL_TEXT_NOTIFY_DECODED, 0 } }));
    TArray<wchar_t> back;
    In([&] { CtlTextGetCodedText(label, &back); });
    // The stored coded text counts its terminator, hence the extra one.
    EXPECT_EQ(back.Count(), wcslen(coded) + 1);
    // Emptied so that the next comparison sees only the notes of the second decode.
    Notes().clear();
    In([&] {
        TextSetLanguage(1);
        FrameSetLanguage(1, 3);
    });
    Decode();
    EXPECT_EQ(Shown(label), L"bonjour");
    EXPECT_EQ(Notes(), (std::vector<Note>{ { 1, CTL_TEXT_NOTIFY_DECODED, 1 } }));
    // A plain text is never decoded again.
    In([&] { CtlTextSetText(label, L"plain"); });
    Notes().clear();
    Language(0);
    Decode();
    EXPECT_EQ(Shown(label), L"plain");
    EXPECT_TRUE(Notes().empty());
    In([&] { CtlTextGetCodedText(label, &back); });
    // One element is just the terminator: setting a plain text dropped the coded text, so a
    // language change has nothing left to decode.
    EXPECT_EQ(back.Count(), 1u);
}

// Sets a plain text while the decode asked for at creation may still be pending, then lets the
// decode finish. Neither the text nor the parent's notes may show any sign of it.
TEST_F(Text, ALateDecodeNeverReplacesAPlainText) {
    Strings({ L"late" });
    const wchar_t * coded = nullptr;
    In([&] { coded = TextEncode(0); });
    FrameId label = Make(0, coded);
    In([&] { CtlTextSetText(label, L"now"); });
    // On a loaded machine the decode may have come before the plain text;
    // whatever comes after it is what must not replace it.
    Notes().clear();
    Decode();
    EXPECT_EQ(Shown(label), L"now");
    EXPECT_TRUE(Notes().empty());
}

TEST_F(Text, ColoursAndAlignment) {
    // Registers style 0 with a known colour. The components 0x20, 0x40, 0x60, 0xFF come back below
    // as 0xFF204060, so the last one is the top byte.
    In([] { FrameRegisterTextStyle(0, 0, 0, { 0x20, 0x40, 0x60, 0xFF }, nullptr); });
    FrameId label = Make(CTLTEXT_STYLE_RIGHT);
    In([&] { CtlTextSetText(label, L"abc"); });
    Pass();
    ASSERT_EQ(Layer(label, 6).Count(), 1u);
    // Colour 0: the text style's own colour.
    EXPECT_PRED2(NearColor, TextColorOf(Layer(label, 6)[0]), 0xFF204060u);
    // Right alignment puts the end of the text at the frame's width of 200. The tolerance of 2
    // leaves room for the space around glyphs.
    EXPECT_NEAR(Bounds(Layer(label, 6)[0]).x1, 200, 2);
    In([&] { CtlTextSetColor(label, 0xFFF00000); });
    EXPECT_TRUE(TextInvalid(label));
    Pass();
    EXPECT_PRED2(NearColor, TextColorOf(Layer(label, 6)[0]), 0xFFF00000u);
    EXPECT_EQ(Send<uint32_t>(label, CTLTEXT_MSG_GET_COLOR), 0xFFF00000u);
    // The same colour again does not redraw.
    In([&] { CtlTextSetColor(label, 0xFFF00000); });
    // No Pass has run since the call, so a redraw request would still show in the mask.
    EXPECT_FALSE(TextInvalid(label));
    FrameId centred = Make(CTLTEXT_STYLE_CENTER_H | CTLTEXT_STYLE_CENTER_V);
    In([&] { CtlTextSetText(centred, L"abc"); });
    Pass();
    // Bounds are relative to the frame, not to the parent: the frame starts at y = 100, yet the
    // expected middle is (200 / 2, 40 / 2) = (100, 20).
    MathRect b = Bounds(Layer(centred, 6)[0]);
    EXPECT_NEAR((b.x0 + b.x1) / 2, 100, 2);
    EXPECT_NEAR((b.y0 + b.y1) / 2, 20, 2);
}

// A label with margins, as the game's headings have.
int32_t MarginsProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Names CtlTextProc as the base, so this procedure only has to answer the margins itself. The
    // query still goes on to FrameDefProc.
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY)
        *static_cast<FrameClassQuery *>(msg)->baseProc = CtlTextProc;
    if (hdr.msgId == FRAME_MSG_GET_MARGINS) {
        *static_cast<MathRect *>(result) = { 12, 8, 12, 8 };
        // Answered here, so the message does not reach FrameDefProc, which could replace the
        // margins.
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

// The text is drawn in the client rectangle and laid out in it: centred,
// it is in the client's middle (a 200 x 40 frame, a 176 x 24 client), not
// pushed out over its top and right by the margins.
TEST_F(Text, TheTextIsLaidOutInTheClientRectangle) {
    FrameId label = Make(CTLTEXT_STYLE_CENTER_H | CTLTEXT_STYLE_CENTER_V, nullptr, { 0, 100, 200, 140 }, MarginsProc);
    In([&] { CtlTextSetText(label, L"abc"); });
    Pass();
    ASSERT_EQ(Layer(label, 6).Count(), 1u);
    const MathRect b = Bounds(Layer(label, 6)[0]);
    // 176 / 2 = 88 and 24 / 2 = 12. Text centred in the whole frame instead would give 100 and 20
    // and fail both checks.
    EXPECT_NEAR((b.x0 + b.x1) / 2, 88, 2);
    EXPECT_NEAR((b.y0 + b.y1) / 2, 12, 2);
    EXPECT_LE(b.y1, 24 + 1);
}

// With the model style a colour change acts on the models that are already built, so it shows
// without a rebuild of the layer.
TEST_F(Text, TheModelVariantRecoloursItsModels) {
    FrameId label = Make(CTLTEXT_STYLE_MODEL);
    In([&] { CtlTextSetText(label, L"abc"); });
    Pass();
    ASSERT_EQ(Layer(label, 6).Count(), 1u);
    EXPECT_EQ(ColorOf(Layer(label, 6)[0]), 0xFFFFFFFFu);
    const uint32_t red = 0x80FF0000;
    Send(label, CTLTEXT_MSG_SET_MODEL_COLOR, &red);
    // No Pass lies between the message and these checks, so the new colour must be on the very
    // model that was drawn in white.
    EXPECT_FALSE(TextInvalid(label));
    EXPECT_EQ(ColorOf(Layer(label, 6)[0]), red);
    FrameId plain = Make(0);
    // The expected string is the asserted expression itself. Rewording that condition in the
    // control means changing it here too.
    In([&] { EXPECT_EQ(AssertionOf([&] { FrameSendMessage(plain, CTLTEXT_MSG_SET_MODEL_COLOR, const_cast<uint32_t *>(&red), nullptr); }), "FrameTestStyles(hdr.frameId, CTLTEXT_STYLE_MODEL)"); });
}

// Tells two empty labels apart: a plain one has no height, while a single-line one keeps the
// height of a line, so a row does not collapse when its text is missing.
TEST_F(Text, Measure) {
    FrameId empty = Make(0);
    FrameId single = Make(CTLTEXT_STYLE_SINGLE_LINE);
    MathVec2 a = {}, b = {}, c = {};
    float line = 0;
    In([&] {
        line = FrameGetTextHeight(single);
        // With the minimum at zero, any height in the result could only come from the text.
        FrameSetMinSize(empty, 0, 0);
        FrameMeasure(&a, empty, { 300, 300 });
        FrameMeasure(&b, single, { 300, 300 });
        CtlTextSetText(single, L"abc def");
        FrameMeasure(&c, single, { 300, 300 });
    });
    EXPECT_EQ(a.y, 0);
    EXPECT_FLOAT_EQ(b.y, line);
    EXPECT_GT(c.x, 0);
    EXPECT_FLOAT_EQ(c.y, line);
    In([&] {
        EXPECT_EQ(AssertionOf([&] { CtlTextSetText(single, nullptr); }), "text");
        EXPECT_EQ(AssertionOf([&] { CtlTextGetDecodedText(single, nullptr); }), "decodedText");
        EXPECT_EQ(AssertionOf([&] { FrameSendMessage(single, CTLTEXT_MSG_GET_COLOR, nullptr, nullptr); }), "color");
    });
}

// Pictures.

class Img : public Text {
protected:
    // Owned by the fixture and used by every picture of a test; TearDown closes it.
    HGrMaterial m_material = nullptr;

    void SetUp () override {
        Text::SetUp();
        const uint32_t color = 0xFF336699;
        In([&] { m_material = GrMaterialCreateSolidEx(&color, 0x3e0, 0); });
    }
    void TearDown () override {
        // Closed before the base fixture is torn down, since In still needs it.
        In([&] { HandleClose(m_material); });
        Text::TearDown();
    }

    // Makes a picture with child id 2 that shows the whole material: scale 1, offset 0. The size
    // is the picture's own, apart from the frame's rectangle, and the styles differ in how they
    // bring the two together. The image struct is a local and is gone once this returns.
    FrameId Picture (uint32_t style, MathVec2 size, MathRect rect = { 0, 0, 100, 100 }) {
        CtlImgImage image = { m_material, { 1, 1 }, { 0, 0 }, size };
        return Create(m_parent, style, 2, CtlImgProc, &image, rect);
    }

    // Sends one of the two mapping messages. The result starts at zero, so a message that writes
    // nothing reads as (0, 0).
    MathVec2 Map (FrameId id, uint32_t msgId, MathVec2 in) {
        MathVec2 out = {};
        In([&] { FrameSendMessage(id, msgId, &in, &out); });
        return out;
    }

    // Finds the part of the texture a model shows as u0, v0, u1, v1. The starting limits lie far
    // outside the texture range, so the first vertex replaces them; the model must have vertices.
    static std::vector<float> UvOf (HGrModel model) {
        float u0 = 1e9f, u1 = -1e9f, v0 = 1e9f, v1 = -1e9f;
        for (const Vertex & p : frgr::Vertices<Vertex>(model)) {
            u0 = MathMin(u0, p.u), u1 = MathMax(u1, p.u);
            v0 = MathMin(v0, p.v), v1 = MathMax(v1, p.v);
        }
        return { u0, v0, u1, v1 };
    }
};

TEST_F(Img, FitCropAndPointMapping) {
    struct Case {
        uint32_t style;
        std::vector<int> drawn; // the model's rect
        std::vector<float> uv;
        MathVec2 topLeft; // the image rect's top-left corner in the frame
        MathVec2 bottomRight;
    };
    // All cases put a 200 x 100 picture in a 100 x 100 frame. Style 0 stretches it. Fit scales by
    // 0.5 to 100 x 50 and centres it, at y 25 to 75. Crop keeps scale 1 to cover the frame:
    // centred, 50 hang over on each side, so u runs from 0.25 to 0.75; from the corner, all the
    // excess is on the right and u ends at 0.5.
    const Case cases[] = {
        { 0, { 0, 0, 100, 100 }, { 0, 0, 1, 1 }, { 0, 100 }, { 100, 0 } },
        { CTL_IMG_STYLE_FIT, { 0, 25, 100, 75 }, { 0, 0, 1, 1 }, { 0, 75 }, { 100, 25 } },
        { CTL_IMG_STYLE_CROP_CENTER, { 0, 0, 100, 100 }, { 0.25f, 0, 0.75f, 1 }, { -50, 100 }, { 150, 0 } },
        { CTL_IMG_STYLE_CROP_CORNER, { 0, 0, 100, 100 }, { 0, 0, 0.5f, 1 }, { 0, 100 }, { 200, 0 } },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.style);
        FrameId pic = Picture(c.style, { 200, 100 });
        Pass();
        ASSERT_EQ(Layer(pic, 5).Count(), 1u);
        EXPECT_EQ(RectOfInts(Bounds(Layer(pic, 5)[0])), c.drawn);
        std::vector<float> uv = UvOf(Layer(pic, 5)[0]);
        for (unsigned i = 0; i < 4; ++i)
            EXPECT_NEAR(uv[i], c.uv[i], 0.02f) << i;
        // Picture coordinates run from 0 to 1 with y downwards, frame coordinates have y upwards.
        // So picture (0, 0) is the top-left corner, at y = 100 in a frame filled by the picture.
        MathVec2 p = Map(pic, CTL_IMG_MSG_PICTURE_TO_FRAME, { 0, 0 });
        EXPECT_FLOAT_EQ(p.x, c.topLeft.x);
        EXPECT_FLOAT_EQ(p.y, c.topLeft.y);
        p = Map(pic, CTL_IMG_MSG_FRAME_TO_PICTURE, c.topLeft);
        EXPECT_FLOAT_EQ(p.x, 0);
        EXPECT_FLOAT_EQ(p.y, 0);
        p = Map(pic, CTL_IMG_MSG_FRAME_TO_PICTURE, c.bottomRight);
        EXPECT_FLOAT_EQ(p.x, 1);
        EXPECT_FLOAT_EQ(p.y, 1);
        // The next case creates its picture with the same child id under the same parent.
        In([&] { FrameDestroy(pic); });
    }
}

// The 2:1 shape is kept and the tighter side decides. In 100 x 100 the scale is min(0.5, 1),
// giving 100 x 50; in 300 x 20 it is min(1.5, 0.2), giving 40 x 20.
TEST_F(Img, MeasureKeepsTheAspect) {
    FrameId pic = Picture(0, { 200, 100 });
    MathVec2 size = {};
    In([&] { FrameMeasure(&size, pic, { 100, 100 }); });
    EXPECT_FLOAT_EQ(size.x, 100);
    EXPECT_FLOAT_EQ(size.y, 50);
    In([&] { FrameMeasure(&size, pic, { 300, 20 }); });
    EXPECT_FLOAT_EQ(size.x, 40);
    EXPECT_FLOAT_EQ(size.y, 20);
}

TEST_F(Img, ZeroSizesDrawAndMapNothing) {
    // Pictures without a width or a height.
    FrameId none = Picture(CTL_IMG_STYLE_FIT, { 0, 0 });
    // Each of the three misses another side and has another style, so every style that divides by
    // the picture's size meets a zero.
    FrameId flat = Picture(CTL_IMG_STYLE_CROP_CENTER, { 200, 0 });
    FrameId thin = Picture(CTL_IMG_STYLE_CROP_CORNER, { 0, 100 });
    Pass();
    for (FrameId pic : { none, flat, thin }) {
        EXPECT_EQ(Layer(pic, 5).Count(), 0u);
        MathVec2 p = Map(pic, CTL_IMG_MSG_FRAME_TO_PICTURE, { 10, 10 });
        EXPECT_EQ(p.x, 0);
        EXPECT_EQ(p.y, 0);
    }
    // Starts at 1 so that the zero below must have been written by the measure.
    MathVec2 size = { 1, 1 };
    In([&] {
        FrameSetMinSize(none, 0, 0);
        FrameMeasure(&size, none, { 100, 100 });
    });
    EXPECT_EQ(size.x, 0);
}

TEST_F(Img, TransformsAndMouseNotifications) {
    FrameId pic = Picture(0, { 10, 10 }, { 0, 0, 50, 50 });
    // Doubles x and y, leaves z alone and moves nothing. The set passes it on as a count and a
    // pointer.
    CtlImgTransform t = { 0, { { 2, 0, 0, 0 }, { 0, 2, 0, 0 }, { 0, 0, 1, 0 } } };
    CtlImgTransforms set = { 1, &t };
    Send(pic, CTL_IMG_MSG_SET_TRANSFORMS, &set);
    Pass();
    ASSERT_EQ(Layer(pic, 5).Count(), 1u);
    // The picture takes no mouse input until its owner allows it.
    Click(pic, 10, 10);
    EXPECT_TRUE(Notes().empty());
    In([&] { FrameSetMouseFlags(pic, FRAME_MOUSE_BUTTON0 | FRAME_MOUSE_HOVER, 0); });
    // The click is aimed only after a layout has taken in the new mouse flags.
    Layout();
    Click(pic, 10, 10);
    // Hover comes before the press, because the pointer has to enter the picture first. This is an
    // ASSERT because the entries are indexed next.
    ASSERT_GE(Notes().size(), 2u);
    EXPECT_EQ(Notes()[0], (Note{ 2, CTL_IMG_NOTIFY_MOUSE_OVER, 1 }));
    EXPECT_EQ(Notes()[1].notifyId, CTL_IMG_NOTIFY_MOUSE_DOWN);
    In([&] { EXPECT_EQ(AssertionOf([&] { FrameSendMessage(pic, CTL_IMG_MSG_SET_IMAGE, nullptr, nullptr); }), "prop"); });
}

// Image-list images.

TEST_F(Img, ImageListImages) {
    HFrameImageList list = nullptr;
    In([&] {
        list = FrameImageListCreateBlank(GR_FORMAT_ARGB8888, 3, 0, { 4, 4 });
        // Images are numbered from 0 in the order they are allocated. Only image 1 is filled
        // below.
        EXPECT_EQ(FrameImageListAllocImage(list), 0u);
        EXPECT_EQ(FrameImageListAllocImage(list), 1u);
        const uint32_t color = 0xFF00FF00;
        HGrTexture source = GrTextureCreateSolid(&color);
        FrameImageListUpdateImage(list, 1, source, { 0, 0 }, 0, 0);
        // The test lets go of its texture right after the update, so the draw below depends on the
        // list alone.
        HandleClose(source);
    });
    CtlImageListImage image = { list, 1 };
    FrameId id = Create(m_parent, 0, 3, CtlImageListProc, &image, { 10, 10, 30, 50 });
    FrameId empty = Create(m_parent, 0, 4, CtlImageListProc, nullptr, { 40, 10, 60, 50 });
    Pass();
    ASSERT_EQ(Layer(id, 5).Count(), 1u);
    // The 4 x 4 image is stretched over the 20 x 40 frame, while the measure below still reports 4
    // x 4.
    EXPECT_EQ(RectOfInts(Bounds(Layer(id, 5)[0])), (std::vector<int>{ 0, 0, 20, 40 }));
    EXPECT_EQ(Layer(empty, 5).Count(), 0u);
    MathVec2 a = {}, b = { 1, 1 };
    In([&] {
        FrameMeasure(&a, id, { 100, 100 });
        FrameSetMinSize(empty, 0, 0);
        FrameMeasure(&b, empty, { 100, 100 });
    });
    EXPECT_EQ(a.x, 4);
    EXPECT_EQ(a.y, 4);
    EXPECT_EQ(b.x, 0);
    // Neither a valid index nor the -1 that stands for no image, so a getter that writes nothing
    // is noticed.
    int32_t index = -2;
    HFrameImageList got = nullptr;
    In([&] {
        CtlImageListGetImage(id, &got, &index);
        EXPECT_EQ(CtlImageListGetIndex(empty), -1);
        // The index travels in the message pointer itself, not behind it.
        FrameSendMessage(id, CTL_IMAGELIST_MSG_SET_INDEX, Word(0), nullptr);
        EXPECT_EQ(CtlImageListGetIndex(id), 0);
        FrameSendMessage(id, CTL_IMAGELIST_MSG_SET_INDEX, Word(1), nullptr);
        CtlImageListSetImage(empty, list, 1);
        EXPECT_EQ(CtlImageListGetIndex(empty), 1);
        EXPECT_EQ(AssertionOf([&] { CtlImageListSetImage(empty, nullptr, 0); }), "image.imageList");
    });
    // The image was read before the index was switched to 0 and back, so this is the index given
    // at creation.
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(got);
    // The getter hands out a handle that the caller must close.
    In([&] { HandleClose(got); });
    FrameId bare = Create(m_parent, 0, 5, CtlImageListProc, nullptr);
    In([&] {
        // A control created without an image has no list for an index to refer to.
        EXPECT_EQ(AssertionOf([&] { FrameSendMessage(bare, CTL_IMAGELIST_MSG_SET_INDEX, nullptr, nullptr); }), "rec->m_imageList");
        EXPECT_EQ(AssertionOf([&] { FrameSendMessage(bare, CTL_IMAGELIST_MSG_GET_INDEX, nullptr, nullptr); }), "imageIndex");
        HandleClose(list);
    });
}

} // namespace
