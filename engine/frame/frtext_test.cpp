// Frame text: decoded text for frames, fonts, styles and layout. The
// test fonts' characters are half the height wide (see BoxFont).
#include "engine/frame/frgrtest.h"
#include "engine/frame/frtest.h"
#include "engine/frame/frtext.h"

#include "engine/gr/fnt/tools/fntenc.h"
#include "engine/gr/grfont.h"

#include "base/os/win32/ostestfiles.h"

#include "engine/text/texttest.h"

#include <string>
#include <vector>

namespace {

using namespace frtest;

constexpr FrameTextColor WHITE = { 0xFF, 0xFF, 0xFF, 0xFF };

// The glyph ranges of a test font of a height: every glyph a block of
// full ink the cell's height tall; letters are made narrower by the
// advance the font puts after them, so that every character but the space
// takes half the height.
std::vector<uint8_t> BoxFont (uint32_t height, unsigned first, unsigned termChar) {
    std::vector<uint8_t> bytes;
    for (unsigned ch = first; ch < termChar; ++ch) {
        bool letter = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
        unsigned width = height / 2 - (letter ? (height + 23) / 24 : 0);
        std::vector<uint8_t> texels(width * height, 255);
        std::vector<uint8_t> glyph = FntEncodeGlyph(0, width, height, 0, texels.data());
        bytes.insert(bytes.end(), glyph.begin(), glyph.end());
    }
    return bytes;
}

class FrameTextTest : public FrameTest {
protected:
    std::wstring m_dir;

    void SetUp () override {
        FrameTest::SetUp();
        m_dir = TestMakeScratchDir(L"frtext");
    }
    void TearDown () override {
        FrameTest::TearDown();
        EXPECT_EQ(IGrFontGetCount(), 0u);
        TestRemoveTree(m_dir);
        frgr::Reset();
    }

    // A font of the height at (set, level, index) whose characters are half
    // the height wide: ASCII and the kana block.
    void RegisterPlain (unsigned fontIndex, uint32_t height, uint32_t flags = 0, unsigned set = 0, unsigned level = 0) {
        const FrameCharRange ranges[] = { { 0x21, 0x7E }, { 0x3000, 0x30FF } };
        std::wstring files[2];
        const wchar_t * names[2];
        for (unsigned r = 0; r < 2; ++r) {
            files[r] = m_dir + L"\\box" + std::to_wstring(height) + L"_" + std::to_wstring(r) + L".fnt";
            std::vector<uint8_t> bytes = BoxFont(height, ranges[r].first, ranges[r].last + 1);
            EXPECT_TRUE(TestWriteFile(files[r], std::string(bytes.begin(), bytes.end())));
            names[r] = files[r].c_str();
        }
        FrameRegisterFont(set, level, fontIndex, flags, { height / 2, height }, 2, names, ranges);
    }
    // A font of the height with no glyph files: the built-in font.
    static void RegisterBuiltin (unsigned fontIndex, uint32_t height, uint32_t flags = 0) {
        FrameRegisterFont(0, 0, fontIndex, flags, { height / 2, height }, 0, nullptr, nullptr);
    }
    // Whether a font is the built-in one.
    static bool IsBuiltin (HGrFont font) {
        return IGrFontGetRangeState(font, 0) == 3;
    }

    struct Laid {
        std::vector<std::wstring> lines;
        std::vector<FrameTextLine> records;
        unsigned chars;
        float bounds[4];
    };

    Laid Lay (const wchar_t * text, float x0, float y0, float x1, float y1, uint32_t layoutFlags = 0, float startX = 0) {
        TArray<FrameTextLine> lines;
        FrameTextParams params = { FRAME_TEXT_WANT_BOUNDS | FRAME_TEXT_WANT_CHARS | FRAME_TEXT_WANT_LINES, {}, 0, &lines, { startX, 0 } };
        if (startX)
            params.flags |= FRAME_TEXT_START_POS;
        const float rect[4] = { x0, y0, x1, y1 };
        FrameLayoutText(m_root, text, -1, rect, layoutFlags, 0, 0, WHITE, &params, nullptr);
        Laid laid;
        for (const FrameTextLine & line : lines) {
            laid.lines.emplace_back(line.text, line.chars);
            laid.records.push_back(line);
        }
        laid.chars = params.chars;
        for (unsigned i = 0; i < 4; ++i)
            laid.bounds[i] = params.bounds[i];
        return laid;
    }
};

using Lines = std::vector<std::wstring>;

TEST_F(FrameTextTest, BreaksLines) {
    RegisterPlain(0, 14); // characters 7 wide, lines 16 apart
    struct Case {
        const char * what;
        const wchar_t * text;
        float width;
        float height;
        Lines lines;
        unsigned chars;
    };
    const Case cases[] = {
        // (40 + 2) / 16 rounds to 3 lines.
        { "at spaces, up to the limit", L"aaaa bbbb cccc dddd", 35, 40, { L"aaaa", L"bbbb", L"cccc" }, 15 },
        { "inside a word too long", L"abcdefghij", 35, 100, { L"abcde", L"fghij" }, 10 },
        { "at line feeds", L"ab\ncd", 700, 100, { L"ab", L"cd" }, 5 },
        { "trailing blanks", L"ab   cd", 28, 100, { L"ab", L"cd" }, 7 },
        { "between wide characters", L"\x3042\x3044\x3046\x3048\x304A\x304B", 28, 100, { L"\x3042\x3044\x3046\x3048", L"\x304A\x304B" }, 6 },
        { "not before a small kana", L"\x3042\x3044\x3046\x3048\x3063\x304A", 28, 100, { L"\x3042\x3044\x3046", L"\x3048\x3063\x304A" }, 6 },
        { "not before a closing bracket", L"\x3042\x3044\x3046\x3048\x300D\x304A", 28, 100, { L"\x3042\x3044\x3046", L"\x3048\x300D\x304A" }, 6 },
        { "not after an opening bracket", L"\x3042\x3044\x300C\x3046\x304A", 21, 100, { L"\x3042\x3044", L"\x300C\x3046\x304A" }, 5 },
        { "one line only", L"aaaa bbbb", 35, 14, { L"aaaa" }, 5 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        const Laid laid = Lay(c.text, 0, 0, c.width, c.height);
        EXPECT_EQ(laid.lines, c.lines);
        EXPECT_EQ(laid.chars, c.chars);
    }
}

TEST_F(FrameTextTest, TakesOneCharacterWhereNothingFits) {
    RegisterPlain(0, 14);
    const Laid laid = Lay(L"abc", 0, 0, 3, 1000);
    EXPECT_EQ(laid.lines, (Lines{ L"a", L"b", L"c" }));
    EXPECT_EQ(laid.chars, 3u);
}

TEST_F(FrameTextTest, HugeHeightsLayOutAThousandLines) {
    RegisterPlain(0, 14);
    const std::wstring text(3000, L'x');
    const Laid laid = Lay(text.c_str(), 0, 0, 7, 1e7f);
    EXPECT_EQ(laid.lines.size(), 1000u);
    EXPECT_EQ(laid.chars, 1000u);
}

TEST_F(FrameTextTest, AlignsLines) {
    RegisterPlain(0, 14);
    struct Case {
        uint32_t flags;
        float left; // of the first line ("ab", 14 wide)
        float bottom;
    };
    const Case cases[] = {
        { 0, 10, 186 },
        { FRAME_TEXT_RIGHT, 86, 186 },
        { FRAME_TEXT_CENTER, 48, 186 },
        { FRAME_TEXT_CENTER | FRAME_TEXT_RIGHT, 86, 186 },
        { FRAME_TEXT_BOTTOM, 10, 16 },
        { FRAME_TEXT_VCENTER, 10, 101 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.flags);
        const Laid laid = Lay(L"ab\ncd", 10, 0, 100, 200, c.flags);
        ASSERT_EQ(laid.records.size(), 2u);
        EXPECT_EQ(laid.records[0].left, c.left);
        EXPECT_EQ(laid.records[0].bottom, c.bottom);
        EXPECT_EQ(laid.records[1].bottom, c.bottom - 16);
        EXPECT_EQ(laid.records[0].top - laid.records[0].bottom, 14);
    }
}

TEST_F(FrameTextTest, StartPositionOffsetsTheFirstLine) {
    RegisterPlain(0, 14);
    const Laid laid = Lay(L"ab cd", 0, 0, 42, 100, 0, 21);
    EXPECT_EQ(laid.lines, (Lines{ L"ab", L"cd" }));
    EXPECT_EQ(laid.records[0].left, 21);
    EXPECT_EQ(laid.records[1].left, 0);
}

TEST_F(FrameTextTest, MeasuresTheBounds) {
    RegisterPlain(0, 14);
    const float rect[4] = { 0, 0, 35, 100 };
    const FrameTextSize size = FrameMeasureText(m_root, L"aaaa bb", -1, rect, 0, 0, 0, nullptr);
    EXPECT_EQ(size.width, 28);
    EXPECT_EQ(size.height, 30);
    const float inverted[4] = { 0, 100, 35, 0 };
    const FrameTextSize none = FrameMeasureText(m_root, L"aaaa bb", -1, inverted, 0, 0, 0, nullptr);
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.height, 0);
}

TEST_F(FrameTextTest, FontsFallBackAndAreShared) {
    RegisterBuiltin(0, 14, 0x4);
    RegisterBuiltin(3, 20, 0x8);
    HGrFont font;
    float height;
    uint32_t flags;
    FrameGetFont(5, &font, &height, &flags);
    EXPECT_EQ(height, 20);
    EXPECT_EQ(flags, 0u);
    HandleClose(font);
    FrameGetFont(3, &font, &height, &flags);
    EXPECT_EQ(flags, 0x8u);
    EXPECT_TRUE(IsBuiltin(font));
    HandleClose(font);
    FrameGetFont(2, &font, &height, &flags);
    EXPECT_EQ(height, 14);
    HandleClose(font);
    // Two fonts, both built in, shared by the indices that fall back.
    EXPECT_EQ(IGrFontGetCount(), 2u);
    IFrameFontFlush();
    EXPECT_EQ(IGrFontGetCount(), 0u);
}

TEST_F(FrameTextTest, FontFilesAddTheirRanges) {
    const wchar_t * names[] = { L"latin.ttf", nullptr, L"hangul.ttf" };
    const FrameCharRange ranges[] = { { 0x20, 0x24F }, { 0x300, 0x3FF }, { 0xAC00, 0xD7A3 } };
    FrameRegisterFont(0, 0, 0, 0, { 8, 16 }, 3, names, ranges);
    float height;
    HGrFont font = nullptr;
    FrameGetFont(0, &font, &height, nullptr);
    EXPECT_EQ(height, 16);
    std::vector<std::vector<unsigned>> added;
    unsigned first, termChar;
    for (unsigned r = 0; IGrFontGetRange(font, r, &first, &termChar); ++r)
        added.push_back({ first, termChar });
    EXPECT_EQ(added, (std::vector<std::vector<unsigned>>{ { 0x20, 0x250 }, { 0xAC00, 0xD7A4 } }));
    HandleClose(font);
    EXPECT_EQ(AssertionOf([] { FrameRegisterFont(0, 0, 0, 0, { 8, 16 }, 0, nullptr, nullptr); }), "data->fileCount == 0");
    EXPECT_EQ(AssertionOf([] { FrameRegisterFont(0, 0, 1, 0, { 8, 0 }, 0, nullptr, nullptr); }), "extents.y");
}

TEST_F(FrameTextTest, WithoutFontsTheDefaultFontIsUsed) {
    float height;
    HGrFont font = nullptr;
    FrameGetFont(4, &font, &height, nullptr);
    EXPECT_EQ(height, 14);
    EXPECT_TRUE(IsBuiltin(font));
    EXPECT_EQ(IGrFontGetCount(), 1u);
    HandleClose(font);
}

TEST_F(FrameTextTest, ScaleLevelsPickTheirFonts) {
    RegisterPlain(0, 14, 0, 0, 0);
    RegisterPlain(0, 21, 0, 0, 1);
    RegisterPlain(0, 28, 0, 2, 0);
    EXPECT_EQ(FrameGetUiScaleFactor(), 1.0f);
    FrameSetUiScale(-1);
    EXPECT_FLOAT_EQ(FrameGetUiScaleFactor(), 0.9f);
    float height;
    FrameGetFont(0, nullptr, &height, nullptr);
    EXPECT_FLOAT_EQ(height / FrameGetPixelScale(), 14);
    FrameSetUiScale(1);
    EXPECT_FLOAT_EQ(FrameGetUiScaleFactor(), 1.5f);
    FrameGetFont(0, nullptr, &height, nullptr);
    EXPECT_FLOAT_EQ(height / FrameGetPixelScale(), 21);
    // Levels beyond the registered ones read the last.
    FrameSetUiScale(2);
    FrameGetFont(0, nullptr, &height, nullptr);
    EXPECT_FLOAT_EQ(height / FrameGetPixelScale(), 21);
    // Font set 2 has one level; set 1 has none and reads set 0.
    FrameSetFontSet(2);
    FrameGetFont(0, nullptr, &height, nullptr);
    EXPECT_FLOAT_EQ(height / FrameGetPixelScale(), 28);
    FrameSetFontSet(1);
    FrameGetFont(0, nullptr, &height, nullptr);
    EXPECT_FLOAT_EQ(height / FrameGetPixelScale(), 21);
    FrameSetUiScale(0);
}

TEST_F(FrameTextTest, StylesAndTheFramesStyle) {
    RegisterPlain(0, 14);
    RegisterPlain(1, 20);
    FrameRegisterTextStyle(0, 0, 0, WHITE, L"body");
    FrameRegisterTextStyle(2, 1, 0x40, { 1, 2, 3, 4 }, L"title");
    EXPECT_EQ(FrameFindTextStyle(L"title"), 2);
    EXPECT_EQ(FrameFindTextStyle(L"none"), -1);
    EXPECT_EQ(FrameGetTextStyleData(9).fontIndex, 1u);
    EXPECT_EQ(FrameGetTextStyleData(1).color.a, 0xFF);
    EXPECT_EQ(FrameGetTextStyleHeight(2), 20);
    EXPECT_EQ(AssertionOf([] { FrameRegisterTextStyle(3, 0, 0, { 1, 1, 1, 0 }, nullptr); }), "color.a != 0");

    ScriptOf<0>().base = nullptr;
    const FrameId parent = Make(A);
    FrameSetTextStyle(parent, 2);
    EXPECT_EQ(Seq({ FRAME_MSG_TEXT_STYLE }), std::vector<std::string>{ "A53" });
    EXPECT_EQ(FrameGetTextHeight(parent), 20);
    const FrameId child = Make(D, parent);
    EXPECT_EQ(FrameGetTextStyle(child), 2u);
    EXPECT_EQ(FrameGetTextStyle(m_root), 0u);
}

TEST_F(FrameTextTest, TextContentGoesToTheLayer) {
    // Text models need a device for their pages.
    HGrDevice device = frgr::CreateDevice();
    RegisterPlain(0, 14);
    FrameRegisterTextStyle(0, 0, 0x01, { 0x10, 0x20, 0x30, 0x80 }, nullptr);
    // Text content is added while the frame rebuilds its layers, as a
    // frame procedure does on the content update.
    TArray<HGrModel> mine;
    ScriptOf<3>().hook = [&mine] (const FrameMsgHdr & hdr, void *, void *, int32_t *) {
        if (hdr.msgId != FRAME_MSG_UPDATE_CONTENT)
            return false;
        FrameTextMsg record = { L"aaaa bb", -1, { 0, 0, 35, 100 }, { 0, 0x18, 0 }, nullptr, nullptr };
        FrameAddTextContentRec(hdr.frameId, record);
        const float rect[4] = { 0, 0, 35, 100 };
        FrameAddTextContent(hdr.frameId, L"cc", -1, rect, 0, FRAME_TEXT_STYLE_DEFAULT, 0, WHITE, nullptr, &mine, 3);
        return false;
    };
    FrameSetScreenSize(1024, 768);
    const FrameId frame = Make(D);
    FrameSetRect(frame, { 0, 0 }, { 35, 100 });
    FrameInvalidate(frame);
    IFrameLayoutPass();
    IFrameContentUpdate(0.016f);
    ScriptOf<3>().hook = nullptr;
    Frame * f = IFrameLookup(frame);
    ASSERT_EQ(f->content.CountModels(6), 2u);
    // The lines "aaaa" and "bb"; of the flags 0x01, 0x08 and 0x10 only
    // 0x01 stays, one more pixel after every letter. A text model's quad
    // spans the text's pixels and one more.
    HGrFont font = nullptr;
    FrameGetFont(0, &font, nullptr, nullptr);
    const wchar_t * lines[] = { L"aaaa", L"bb" };
    for (unsigned l = 0; l < 2; ++l) {
        float want = 0;
        GrFontMeasure(font, lines[l], (unsigned)wcslen(lines[l]), 1e6f, 14, 0x01, nullptr, &want);
        struct V {
            float x, y, z, u, v;
        };
        std::vector<V> v = frgr::Vertices<V>(f->content.m_layers[6][l]);
        ASSERT_EQ(v.size(), 4u);
        EXPECT_FLOAT_EQ(v[1].x - v[0].x, want + 1) << l;
    }
    HandleClose(font);
    EXPECT_EQ(f->content.CountModels(3), 1u);
    ASSERT_EQ(mine.Count(), 1u);
    HandleClose(mine[0]);
    FrameDestroy(frame);
    IFrameFontFlush();
    HandleClose(device);
}

// Decoded text for frames.
struct DecodedMsg {
    FrameId frameId;
    uint32_t code;
    std::wstring text;
};
std::vector<DecodedMsg> s_decoded;

class FrameDecodeTest : public FrameTextTest {
protected:
    PropContext * m_previous = nullptr;
    PropContext * m_context = nullptr;
    CFileTestDir m_dir{ L"zq-frtext" };
    std::wstring m_path;

    void SetUp () override {
        FrameTextTest::SetUp();
        m_previous = PropContextGet();
        m_context = PropContextCreate(PROP_FLAG_INTERACTIVE);
        PropContextSet(m_context);
        TextSetDownloadFunc(nullptr, 4);
        static unsigned s_files = 0;
        m_path = m_dir.Path((L"strings" + std::to_wstring(++s_files) + L".dat").c_str());
        const wchar_t * paths[] = { m_path.c_str() };
        TextSetLanguageFiles(0, 1, paths);
        s_decoded.clear();
        ScriptOf<3>().hook = [] (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
            if (hdr.msgId == FRAME_MSG_DECODED_TEXT) {
                const FrameMsgDecodedText * decoded = static_cast<const FrameMsgDecodedText *>(msg);
                s_decoded.push_back({ hdr.frameId, decoded->code, decoded->text });
            }
            return false;
        };
    }
    void TearDown () override {
        PropContextDestroy(m_context);
        PropContextSet(m_previous);
        FrameTextTest::TearDown();
    }

    // The string file arrives only now, so that earlier decodes wait.
    void Arrive () {
        ASSERT_TRUE(TestWriteFile(m_path, TextWriterPlain(L"zero") + TextWriterPlain(L"one") + TextWriterPlain(L"two") + TextWriterPlain(L"three")));
        const DWORD start = GetTickCount();
        while (ITextActiveRequests() && GetTickCount() - start < FILE_TEST_DEADLINE_MS) {
            Sleep(1);
            TextTestPoll();
        }
        EXPECT_EQ(ITextActiveRequests(), 0u);
    }
};

TEST_F(FrameDecodeTest, TheLatestDecodeOfACodeWins) {
    const FrameId frame = Make(D);
    FrameDecodeText(frame, TextEncode(1), 7);
    FrameDecodeText(frame, TextEncode(2), 7);
    FrameDecodeText(frame, TextEncode(3), 8);
    Arrive();
    ASSERT_EQ(s_decoded.size(), 2u);
    EXPECT_EQ(s_decoded[0].code, 7u);
    EXPECT_EQ(s_decoded[0].text, L"two");
    EXPECT_EQ(s_decoded[1].code, 8u);
    EXPECT_EQ(s_decoded[1].text, L"three");
    // Now cached: the message comes at once.
    FrameDecodeText(frame, TextEncode(0), 9);
    ASSERT_EQ(s_decoded.size(), 3u);
    EXPECT_EQ(s_decoded[2].text, L"zero");
}

TEST_F(FrameDecodeTest, ADestroyedFrameReceivesNothing) {
    const FrameId frame = Make(D);
    const FrameId other = Make(D);
    FrameDecodeText(frame, TextEncode(1), 1);
    FrameDecodeText(other, TextEncode(2), 1);
    FrameDestroy(frame);
    Arrive();
    ASSERT_EQ(s_decoded.size(), 1u);
    EXPECT_EQ(s_decoded[0].frameId, other);
    EXPECT_EQ(ITextFreeRequests(), 2u);
}

} // namespace
