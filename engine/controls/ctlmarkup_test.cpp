// The markup language: values, parameters, tags, the walk's lines,
// images and floats, and random markup.
#include "engine/controls/ctlmarkup.h"
#include "engine/controls/ctltest.h"

#include "engine/gr/writer/grwriter.h"

#include "base/rtl/log.h"
#include "base/rtl/rand.h"

#include <cmath>

using namespace ctltest;
namespace Ml = CtlTextMl;

namespace {

// Runs marked-up strings through the parser and the layout walk and checks what comes out. RunProc
// and ImageProc stand in for a control: they record each run and image in a Walked, and RunProc
// also measures the run so that the walk gets real pen positions and character counts. The fixture
// supplies a frame, two materials and a log queue; Walk makes one pass and Logged drains the
// severity 2 lines it left. Heights run upwards, so in the default 300 by 200 rectangle the first
// line starts at y 200 and later lines have smaller values.
struct WalkRun {
    std::wstring text;
    Ml::Style style;
    MathRect rect;
    MathVec2 pen;
};
struct Image {
    MathVec2 pos, size;
};

struct Walked {
    std::vector<WalkRun> runs;
    std::vector<Image> images;
    MathRect bounds;
};

// Reaches both callbacks through the walk's void pointer. It lives on the stack of Walk, so it is
// good for one walk.
struct WalkContext {
    FrameId frame;
    Walked * out;
};

// Records the style, rectangle and pen as they came in, before the measurement changes the pen.
// The characters, bounds and pen written back come from FrameMeasureText, and they decide where
// the walk places the next run.
void RunProc (const Ml::Style & style, const MathRect & runRect, MathVec2 * pen, MathRect * bounds, unsigned * chars, const wchar_t text[], void * param) {
    WalkContext & c = *static_cast<WalkContext *>(param);
    FrameTextParams params = { FRAME_TEXT_WANT_BOUNDS | FRAME_TEXT_WANT_CHARS | FRAME_TEXT_START_POS, {}, 0, nullptr, { pen->x, pen->y } };
    c.out->runs.push_back({ std::wstring(text, *chars), style, runRect, *pen });
    FrameMeasureText(c.frame, text, (int32_t)*chars, &runRect.x0, 0, style.font, style.textStyleFlags, &params);
    // The walk may offer more characters than fit the rectangle. The record is cut to the
    // characters used, so text continued in another rectangle appears as a run of its own and is
    // not counted twice.
    c.out->runs.back().text.resize(params.chars);
    *chars = params.chars;
    *pen = { params.startPos[0], params.startPos[1] };
    *bounds = { params.bounds[0], params.bounds[1], params.bounds[2], params.bounds[3] };
}

// The walk must drop an image it cannot resolve before it gets here: a null material trips the
// assert.
void ImageProc (const Ml::Style &, HGrMaterial material, const MathVec2 & pos, const MathVec2 & size, const MathVec2 &, const MathVec2 &, const MathVec2 &, void * param) {
    ASSERT(material);
    static_cast<WalkContext *>(param)->out->images.push_back({ pos, size });
}

class Markup : public CtlTest {
protected:
    FrameId m_frame = 0;
    LogQueue * m_log = nullptr;
    HGrMaterial m_materials[2] = {};
    // Line height of m_frame, passed to each walk as the base line height. Expected positions are
    // written as multiples of it, so they do not depend on the font's real size.
    float m_lh = 0;

    void SetUp () override {
        CtlTest::SetUp();
        m_frame = Parent();
        m_log = LogQueueCreate(0);
        In([&] {
            const uint32_t colors[2] = { 0xFF0000FF, 0xFF00FF00 };
            for (unsigned i = 0; i < 2; ++i)
                m_materials[i] = GrMaterialCreateSolidEx(&colors[i], 0x3e0, 0);
            m_lh = FrameGetTextHeight(m_frame);
        });
    }
    // Undoes SetUp in reverse: the materials and the log queue go before the base fixture is torn
    // down.
    void TearDown () override {
        In([&] {
            for (HGrMaterial m : m_materials)
                HandleClose(m);
        });
        LogQueueDestroy(m_log);
        CtlTest::TearDown();
    }

    // Empties the queue and keeps the severity 2 lines. A second call without a new walk finds
    // nothing, so a loop over cases has to call it once per case, or one case's errors would count
    // against the next.
    std::vector<std::wstring> Logged () {
        std::vector<std::wstring> lines;
        int severity;
        while (const wchar_t * line = LogQueueNext(m_log, &severity))
            if (severity == 2)
                lines.push_back(line);
        return lines;
    }

    // Passing false for images hands the walk a null image callback, which is how the skipping of
    // images is tested.
    Walked Walk (const wchar_t * text, MathRect rect = { 0, 0, 300, 200 }, bool images = true) {
        Walked out;
        WalkContext c = { m_frame, &out };
        In([&] { Ml::Markup(Ml::DefaultStyle(), m_lh, rect, &out.bounds, text, m_materials, 2, images ? ImageProc : nullptr, RunProc, &c); });
        return out;
    }

    static std::vector<std::wstring> Texts (const Walked & w) {
        std::vector<std::wstring> t;
        for (const WalkRun & r : w.runs)
            t.push_back(r.text);
        return t;
    }
};

// Looks for a substring, so a case pins down the telling part of a message and not the context
// printed around it.
bool Contains (const std::vector<std::wstring> & lines, const wchar_t * part) {
    for (const std::wstring & line : lines)
        if (line.find(part) != std::wstring::npos)
            return true;
    return false;
}

TEST_F(Markup, Values) {
    struct Case {
        const wchar_t * text;
        bool separators;
        uint32_t value;
        unsigned used; // characters read, -1 for a failure
        const wchar_t * logged;
    };
    // A colour of six digits gets full alpha: "#ff0000" reads 7 characters and gives 0xFFFF0000.
    // Colour names match in either case. A number ends at its first non-digit, so "1,000" reads
    // one character and gives 1, with a warning if separators are to be reported. 99999999999 does
    // not fit 32 bits and fails without a log line.
    const Case cases[] = {
        { L"#ff0000>", true, 0xFFFF0000, 7, nullptr },
        { L"#32F00d", true, 0xFF32F00D, 7, nullptr },
        { L"#32F0g0", true, 0xFFFFFFFF, ~0u, L"A non-hex character" },
        { L"@ItemRare>", true, 0xFFFFD24F, 9, nullptr },
        { L"@itemrare", true, 0xFFFFD24F, 9, nullptr },
        { L"@Nothing", true, 0xFFFFFFFF, ~0u, nullptr },
        { L"0x1F ", true, 0x1F, 4, nullptr },
        { L"1,000", true, 1, 1, L"unexpected digit separator" },
        { L"1,000", false, 1, 1, nullptr },
        { L"42>", true, 42, 2, nullptr },
        { L"x", true, 0xFFFFFFFF, ~0u, nullptr },
        { L"99999999999", true, 0xFFFFFFFF, ~0u, nullptr },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.text).c_str());
        // Starts at 0 so that the -1 written on failure can be told from a value left untouched.
        uint32_t value = 0;
        const wchar_t * end = nullptr;
        In([&] { end = Ml::ConvertParamUnsigned(c.text, &value, c.separators); });
        EXPECT_EQ(value, c.value);
        // A null cursor becomes ~0u, the mark for failure in the used column.
        EXPECT_EQ(end ? (unsigned)(end - c.text) : ~0u, c.used);
        std::vector<std::wstring> lines = Logged();
        EXPECT_EQ(!lines.empty(), c.logged != nullptr);
        if (c.logged) {
            EXPECT_TRUE(Contains(lines, c.logged));
        }
    }
}

TEST_F(Markup, Coordinates) {
    struct Case {
        const wchar_t * text;
        bool ok;
        float x, y;
        const wchar_t * logged;
    };
    // A missing right parenthesis is accepted, as in "(5,6>", but a missing left one is not. A
    // failure keeps the values read so far and leaves the rest 0: "(1 2)" gives 1 and 0, "(1,2,3)"
    // gives 1 and 2.
    const Case cases[] = {
        { L"(200, 100)", true, 200, 100, nullptr },
        { L"( 3 ,4 )>", true, 3, 4, nullptr },
        { L"(5,6>", true, 5, 6, nullptr },
        { L"200, 100)", false, 0, 0, L"must begin with a left parenthesis" },
        { L"(1 2)", false, 1, 0, L"A dimension delimeter was expected" },
        { L"(1,)", false, 1, 0, L"2 dimensions were expected, but only 1 dimension(s)" },
        { L"(1,2,3)", false, 1, 2, L"the coordinate's end was not found after 2" },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.text).c_str());
        // The nines show that the parser clears both values itself: a failing case expects 0, not
        // 9, where nothing was read.
        float xy[2] = { 9, 9 };
        const wchar_t * end = nullptr;
        In([&] { end = Ml::ConvertParamCoordinateFloat(c.text, 2, xy); });
        EXPECT_EQ(end != nullptr, c.ok);
        EXPECT_EQ(xy[0], c.x);
        EXPECT_EQ(xy[1], c.y);
        std::vector<std::wstring> lines = Logged();
        if (c.logged)
            EXPECT_TRUE(Contains(lines, c.logged));
        else
            EXPECT_TRUE(lines.empty());
    }
}

TEST_F(Markup, TagsAndStyles) {
    struct Case {
        const wchar_t * text;
        std::vector<std::wstring> runs;
        uint32_t lastColor;
        uint32_t lastFlags;
        const wchar_t * logged;
    };
    // In "<b><u>x</b>y" the closing tag takes away flag 1 although "<u" was opened after it, which
    // leaves 0x100 for "y". A closing tag with nothing open is dropped without a log line. "<c=1
    // =2>" is listed twice because a case holds one message and that text logs two; the first
    // value, 1, stays in force.
    const Case cases[] = {
        { L"<c=@ItemRare>gold</c>", { L"gold" }, 0xFFFFD24F, 0, nullptr },
        { L"<c=#ff0000>red", { L"red" }, 0xFFFF0000, 0, nullptr },
        { L"<c>white", { L"white" }, 0xFFFFFFFF, 0, nullptr },
        { L"<b><u>x</b>y", { L"x", L"y" }, 0, 0x100, nullptr },
        { L"<s>x", { L"x" }, 0, 0x80, nullptr },
        { L"<quote=3><b>x", { L"<b>", L"x" }, 0, 0, nullptr },
        { L"<quote>a<b>c", { L"a<b>c" }, 0, 0, nullptr },
        { L"</b>a", { L"a" }, 0, 0, nullptr },
        { L"<zz q>a", { L"a" }, 0, 0, L"Invalid tag name detected. Context: \"<zz q>" },
        { L"<c=1 =2>a", { L"a" }, 1, 0, L"Redundant tag parameter" },
        { L"<c=1 =2>a", { L"a" }, 1, 0, L"Invalid parameter name detected. Context: \"2>" },
        { L"<c color=nope>a", { L"a" }, 0xFFFFFFFF, 0, L"Invalid color detected" },
        { L"<b", {}, 0, 0, nullptr },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.text).c_str());
        Walked w = Walk(c.text);
        EXPECT_EQ(Texts(w), c.runs);
        // The unfinished "<b" yields no run, so there is no last style to look at.
        if (!w.runs.empty()) {
            EXPECT_EQ(w.runs.back().style.textColor, c.lastColor);
            EXPECT_EQ(w.runs.back().style.textStyleFlags, c.lastFlags);
        }
        std::vector<std::wstring> lines = Logged();
        if (c.logged)
            EXPECT_TRUE(Contains(lines, c.logged));
        else
            EXPECT_TRUE(lines.empty());
    }
    // A tag one text leaves open does not reach the next walk.
    Walk(L"<b><c=#00ff00>open");
    Walked next = Walk(L"plain");
    ASSERT_EQ(next.runs.size(), 1u);
    EXPECT_EQ(next.runs[0].style.textStyleFlags, 0u);
    EXPECT_EQ(next.runs[0].style.textColor, 0u);
    // Anchors: id, colours and text.
    Walked a = Walk(L"<a=7 color=#102030 text=\"go on\">link</a><a>x");
    ASSERT_EQ(a.runs.size(), 2u);
    EXPECT_EQ(a.runs[0].style.anchorId, 7);
    EXPECT_EQ(a.runs[0].style.inAnchor, 1u);
    EXPECT_EQ(a.runs[0].style.anchorColor, 0xFF102030u);
    // The tag gives no hover colour, so it is derived from the anchor colour. Here each channel is
    // 0x1E higher: 10, 20 and 30 become 2E, 3E and 4E.
    EXPECT_EQ(a.runs[0].style.anchorHoverColor, 0xFF2E3E4Eu);
    EXPECT_EQ(std::wstring(a.runs[0].style.anchorText), L"go on");
    // The second anchor has no id, so it gets -1 and does not inherit the 7 of the closed one.
    EXPECT_EQ(a.runs[1].style.anchorId, -1);
}

TEST_F(Markup, BreaksAndLineHeights) {
    // Run rectangles are cut in steps of the line height plus 2, while a break moves down by the
    // line height alone. With a line height of 14 the step is 16, floor(200 / 16) + 1 is 13 steps
    // or 208, and the rectangle's bottom lies at -8, below the walk's own.
    const float step = m_lh + 2;
    Walked br = Walk(L"a<br>b");
    ASSERT_EQ(br.runs.size(), 2u);
    EXPECT_FLOAT_EQ(br.runs[1].rect.y1, 200 - m_lh);
    EXPECT_EQ(br.runs[1].pen.x, 0);
    Walked brx = Walk(L"a<brx>b");
    float snapped = 0;
    // One and a half lines need not be a whole number, so the expected drop goes through
    // FrameSnapValue before it is compared.
    In([&] { snapped = FrameSnapValue(1.5f * m_lh); });
    EXPECT_FLOAT_EQ(brx.runs[1].rect.y1, 200 - snapped);
    Walked p = Walk(L"a<p>b");
    EXPECT_FLOAT_EQ(p.runs[1].rect.y1, 200 - 2 * m_lh);
    // The run rectangle is whole line steps, one more than fit.
    EXPECT_FLOAT_EQ(br.runs[0].rect.y0, 200 - (std::floor(200 / step) + 1) * step);
    // A text ending in a break measures no taller.
    Walked plain = Walk(L"a");
    for (const wchar_t * t : { L"a<br>", L"a<p>" }) {
        Walked w = Walk(t);
        EXPECT_EQ(w.bounds.y0, plain.bounds.y0) << t;
    }
    // A font of another height starts a new line one old line lower.
    In([&] {
        // Style 5 uses the font registered here and style 6 the font index of the frame's own
        // style. The two walks below thus differ in whether the tag changes the line height.
        FrameRegisterFont(0, 0, 3, 0, { 12, 24 }, 0, nullptr, nullptr);
        FrameRegisterTextStyle(5, 3, 0, { 255, 255, 255, 255 }, L"big");
        FrameRegisterTextStyle(6, FrameGetTextStyleData(FrameGetTextStyle(m_frame)).fontIndex, 0, { 255, 255, 255, 255 }, L"same");
    });
    Walked font = Walk(L"ab<font=$big>c");
    ASSERT_EQ(font.runs.size(), 2u);
    EXPECT_EQ(font.runs[1].style.font, 5);
    EXPECT_FLOAT_EQ(font.runs[1].rect.y1, 200 - m_lh);
    EXPECT_EQ(font.runs[1].pen.x, 0);
    Walked same = Walk(L"ab<font=$same>c");
    ASSERT_EQ(same.runs.size(), 2u);
    // With an equal height the tag does not break the line: "c" goes on behind "ab" in a rectangle
    // that still starts at the top.
    EXPECT_GT(same.runs.back().pen.x, 0);
    EXPECT_FLOAT_EQ(same.runs[1].rect.y1, 200);
    EXPECT_GT(same.runs.back().pen.x, 0);
}

TEST_F(Markup, ImagesAndFloats) {
    // The index error with 3, 2 and 1.
    Walked bad = Walk(L"<img=3 size=(32,32)>");
    EXPECT_TRUE(bad.images.empty());
    EXPECT_TRUE(Contains(Logged(), L"is 3, but only 2 image filenames have been specified (max image index = 1)"));
    // The next four walks each break one rule of the image tag: no size, neither index nor file
    // ID, an unknown file ID, and a height of zero. Logged is called after each, so a message can
    // only come from its own walk.
    Walk(L"<img=0>");
    EXPECT_TRUE(Contains(Logged(), L"The placement size of an image tag must be specified"));
    Walk(L"<img size=(3,3)>");
    EXPECT_TRUE(Contains(Logged(), L"Either the image index or file ID"));
    Walk(L"<img fileId=0 size=(3,3)>");
    EXPECT_TRUE(Contains(Logged(), L"file ID 0 does not exist"));
    Walk(L"<img=0 size=(3,0)>");
    EXPECT_TRUE(Contains(Logged(), L"greater than zero"));
    // Images are skipped without an image callback.
    Walked none = Walk(L"<img=0 size=(32,32)>", { 0, 0, 300, 200 }, false);
    EXPECT_TRUE(none.images.empty());

    // A left float: text wraps beside it, then goes on across the width.
    std::wstring longText(400, L'x');
    // Spaces at 5, 11, 17 and so on make words of five letters, which gives the wrapping a place
    // to break.
    for (size_t i = 5; i < longText.size(); i += 6)
        longText[i] = L' ';
    const std::wstring flowing = L"<img=1 size=(40,40)>" + longText;
    Walked flow = Walk(flowing.c_str(), { 0, 0, 120, 300 });
    ASSERT_EQ(flow.images.size(), 1u);
    EXPECT_EQ(flow.images[0].pos.x, 0);
    // The position is the bottom-left corner: an image 40 high at the top of a 300 high rectangle
    // has y 260.
    EXPECT_EQ(flow.images[0].pos.y, 260);
    ASSERT_GE(flow.runs.size(), 2u);
    EXPECT_EQ(flow.runs[0].rect.x0, 40);
    EXPECT_EQ(flow.runs.back().rect.x0, 0);
    // Text may return to the full width no higher than the image's bottom edge.
    EXPECT_LE(flow.runs.back().rect.y1, 260);
    // With text flow 0 the text keeps to its column.
    const std::wstring column = L"<img=1 size=(40,40) textFlow=0>" + longText;
    Walked col = Walk(column.c_str(), { 0, 0, 120, 300 });
    ASSERT_GE(col.runs.size(), 2u);
    EXPECT_EQ(col.runs.back().rect.x0, 40);
    // A right image narrows the right edge.
    Walked right = Walk(L"<img=1 size=(40,40) halign=right>abc", { 0, 0, 120, 300 });
    ASSERT_EQ(right.images.size(), 1u);
    // The right image starts at 120 - 40 = 80, and the text beside it ends there.
    EXPECT_EQ(right.images[0].pos.x, 80);
    EXPECT_EQ(right.runs[0].rect.x1, 80);
    // Centred, or consumeV: the text goes on below across the width.
    for (const wchar_t * t : { L"<img=0 size=(40,40) halign=center>abc", L"<img=0 size=(40,40) consumeV=1>abc" }) {
        Walked w = Walk(t, { 0, 0, 120, 300 });
        ASSERT_EQ(w.runs.size(), 1u) << t;
        EXPECT_EQ(w.runs[0].rect.x0, 0) << t;
        EXPECT_EQ(w.runs[0].rect.y1, 260) << t;
    }
    Walked centred = Walk(L"<img=0 size=(40,40) halign=center>", { 0, 0, 120, 300 });
    // Centring leaves (120 - 40) / 2 = 40 on each side.
    EXPECT_EQ(centred.images[0].pos.x, 40);
    EXPECT_EQ(centred.bounds.y0, 260);
}

TEST_F(Markup, ImagesFromTheArchiveByFileId) {
    int error = 0;
    HArchive archive = ArchiveOpen(m_dir.Path(L"data.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    ASSERT_TRUE(archive) << error;
    // FileOpenById names no archive. Making this one the default is what lets the write below, and
    // the walk's lookup of file ID 77, reach it.
    ArchiveSetDefault(archive);
    GrWriterImage image = { "TGA ", GR_FORMAT_ARGB8888, 8, 8, 1, 0, {}, std::vector<uint8_t>(8 * 8 * 4, 0xFF) };
    std::vector<uint8_t> bytes = GrWriterImageFile(image);
    HFile file = FileOpenById(77, FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(file);
    EXPECT_TRUE(FileWrite(file, bytes.data(), (unsigned)bytes.size()));
    EXPECT_TRUE(FileClose(file));
    Walked found = Walk(L"<img fileId=77 size=(8,8)>");
    EXPECT_EQ(found.images.size(), 1u);
    Walked missing = Walk(L"<img fileId=78 size=(8,8)>");
    EXPECT_TRUE(missing.images.empty());
    EXPECT_TRUE(Contains(Logged(), L"file ID 78 does not exist in this client's archive"));
    FileTestCloseArchive(archive);
}

TEST_F(Markup, ListItemsIndentAndDrawTheBullet) {
    Walked before = Walk(L"<li>item</li>after");
    ASSERT_EQ(before.runs.size(), 2u);
    // One list item indents by three line heights, and the closing tag takes the text back to the
    // left edge. Nested indents add up, so two of them give six.
    EXPECT_FLOAT_EQ(before.runs[0].rect.x0, 3 * m_lh);
    EXPECT_FLOAT_EQ(before.runs[1].rect.x0, 0);
    EXPECT_TRUE(before.images.empty()); // no bullet set
    Walked indent = Walk(L"<indent><indent>x");
    EXPECT_FLOAT_EQ(indent.runs[0].rect.x0, 6 * m_lh);
    // A bullet from a texture file of the test's own, half a line left of
    // the item's indent.
    GrWriterImage image = { "TGA ", GR_FORMAT_ARGB8888, 16, 16, 1, 0, {}, std::vector<uint8_t>(16 * 16 * 4, 0xFF) };
    std::vector<uint8_t> bytes = GrWriterImageFile(image);
    const std::wstring path = m_dir.Path(L"bullet.tga");
    ASSERT_TRUE(TestWriteFile(path, std::string(bytes.begin(), bytes.end())));
    In([&] { CtlTextMlSetBulletImage(path.c_str(), { 16, 16 }, { 0, 0 }, { 16, 16 }, { 0, 3 }); });
    Walked bullet = Walk(L"<li>item");
    // The bullet is shared by every walk, so it is released before the first check. A failing
    // assertion then cannot leave it set for later tests.
    In([] { CtlTextMlSetBulletImage(nullptr, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }); });
    ASSERT_EQ(bullet.images.size(), 1u);
    // The bullet's right edge is half a line left of the indent. With a line height of 14 that is
    // 42 - 7 = 35, so an image 16 wide starts at 19.
    EXPECT_FLOAT_EQ(bullet.images[0].pos.x, 3 * m_lh - m_lh / 2 - 16);
    // Adding the bullet's height gives its top edge, which sits the offset of 3 above the bottom
    // of the first line.
    EXPECT_FLOAT_EQ(bullet.images[0].pos.y + 16, 200 - m_lh + 3);
}

TEST_F(Markup, RandomMarkupAlwaysEnds) {
    static const wchar_t * const PIECES[] = { L"<", L">", L"b", L"br", L"brx", L"p", L"a", L"=", L"1", L"(", L")", L",", L" ", L"img", L"size=", L"quote", L"li", L"/", L"c", L"#", L"@", L"$", L"font", L"indent", L"text=", L"\"", L"x", L"halign=", L"right", L"textFlow=", L"0", L"consumeV=", L"viewSize=", L"artSize=" };
    TRandom random;
    // The fixed seed gives the same texts on each run, so a failing round can be repeated.
    RandomSeed(&random, 20261228);
    for (unsigned round = 0; round < 300; ++round) {
        std::wstring text;
        const unsigned pieces = RandomNextRange(&random, 0, 40);
        for (unsigned i = 0; i < pieces; ++i)
            text += PIECES[RandomNextRange(&random, 0, arrsize(PIECES) - 1)];
        // The results are not compared: the round passes if the walk returns and no assert fires.
        // The small rectangle also makes longer texts run out of room.
        Walk(text.c_str(), { 0, 0, 100, 60 });
    }
    Logged();
}

} // namespace
