// Tests of the simple GDI windows (they need an X display under Wine), the
// program folder and the application title.
#include "base/os/win32/oswindow.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "base/rtl/mem.h"

namespace {

// A window whose paint and input are the test's own.
class TestWindow : public OsWindow {
public:
    std::function<void(uint8_t *, unsigned)> m_paint;
    std::vector<OsInputMsg> m_inputs;
    unsigned m_idles = 0;
    unsigned m_paints = 0;

    void Idle () override { ++m_idles; }
    void Input (const OsInputMsg & msg) override { m_inputs.push_back(msg); }
    void Paint (uint8_t * bits, unsigned width) override {
        ++m_paints;
        if (m_paint)
            m_paint(bits, width);
    }
    bool Received (uint32_t kind) const {
        for (const OsInputMsg & m : m_inputs) {
            if (m.kind == kind)
                return true;
        }
        return false;
    }
};

void PumpAll () {
    while (OsWindowPumpMessages(false)) {
        MSG msg;
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE))
            break;
    }
}

unsigned s_codePage;
unsigned s_language;
void TestLocale (unsigned * codePage, unsigned * language) {
    *codePage = s_codePage;
    *language = s_language;
}

class WindowTest : public testing::Test {
protected:
    void SetUp () override {
        s_codePage = 1;
        s_language = 0;
        OsWindowSetLocaleProc(TestLocale);
    }
    void TearDown () override { OsWindowSetLocaleProc(nullptr); }
};

// One shown window shared by the tests that only paint, pump and draw in
// it: under Xvfb without a window manager, hiding or destroying a shown
// window waits two seconds for the display.
class SharedWindowTest : public WindowTest {
protected:
    static void SetUpTestSuite () {
        s_shared = new TestWindow;
        OsWindowCreate(s_shared, L"Shared", 400, 120, true);
    }
    static void TearDownTestSuite () {
        delete s_shared;
        s_shared = nullptr;
    }
    void SetUp () override {
        WindowTest::SetUp();
        s_shared->m_paint = nullptr;
        s_shared->m_inputs.clear();
    }
    static TestWindow * s_shared;
};
TestWindow * SharedWindowTest::s_shared;

TEST_F(WindowTest, ClientSizeIsRoundedUpToMultiplesOfFour) {
    TestWindow w;
    OsWindowCreate(&w, L"Size", 301, 198, true);
    HWND window = OsWindowGetHandle(&w);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(OsWindowGetWidth(&w), 304u);
    EXPECT_EQ(OsWindowGetHeight(&w), 200u);
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right - client.left, 304);
    EXPECT_EQ(client.bottom - client.top, 200);

    LONG style = GetWindowLongW(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & WS_THICKFRAME) << "not resizable";
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);

    WCHAR className[64];
    GetClassNameW(window, className, 64);
    EXPECT_STREQ(className, L"Halvorik_Dialog_Class");

    TestWindow plain;
    OsWindowCreate(&plain, L"No close box", 100, 100, false);
    EXPECT_FALSE(GetWindowLongW(OsWindowGetHandle(&plain), GWL_STYLE) & WS_SYSMENU);
}

TEST_F(WindowTest, FreedIndexesAreReusedFirst) {
    auto * a = new TestWindow;
    auto * b = new TestWindow;
    auto * c = new TestWindow;
    OsWindowCreate(a, L"a", 40, 40, false);
    OsWindowCreate(b, L"b", 40, 40, false);
    OsWindowCreate(c, L"c", 40, 40, false);
    EXPECT_EQ(b->m_index, 1u);
    EXPECT_EQ(OsWindowGetActive(), OsWindowGetHandle(c));

    HWND bWindow = OsWindowGetHandle(b);
    delete b;
    EXPECT_FALSE(IsWindow(bWindow)) << "the owner's destructor destroys the window";

    auto * d = new TestWindow;
    OsWindowCreate(d, L"d", 40, 40, false);
    EXPECT_EQ(d->m_index, 1u);
    EXPECT_EQ(OsWindowGetActive(), OsWindowGetHandle(d));
    EXPECT_EQ(OsWindowGetWidth(d), 40u);

    delete d;
    EXPECT_EQ(OsWindowGetActive(), nullptr) << "the current window went away";
    delete a;
    delete c;

    // With every window gone the table starts afresh.
    TestWindow e;
    OsWindowCreate(&e, L"e", 40, 40, false);
    EXPECT_EQ(e.m_index, 0u);
}

TEST_F(WindowTest, PaintGetsAFilledBitmapOfTheWholeClientArea) {
    TestWindow w;
    OsWindowCreate(&w, L"Paint", 30, 10, false);
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    bool filled = true;
    unsigned seenWidth = 0;
    w.m_paint = [&] (uint8_t * bits, unsigned width) {
        seenWidth = width;
        for (unsigned i = 0; i < 32 * 12; ++i) {
            filled &= bits[i * 3] == GetBValue(face) && bits[i * 3 + 1] == GetGValue(face) && bits[i * 3 + 2] == GetRValue(face);
        }
        // Scribble: the next paint starts from the face colour again.
        MemSet(bits, 0x11, 32 * 12 * 3);
    };
    unsigned before = w.m_paints;
    EXPECT_EQ(OsWindowRedraw(&w), 0u);
    EXPECT_EQ(OsWindowRedraw(&w), 0u);
    EXPECT_EQ(w.m_paints, before + 2);
    EXPECT_EQ(seenWidth, 32u);
    EXPECT_TRUE(filled);
}

TEST_F(WindowTest, CloseRequestDestroysTheWindowThroughTheInputRecords) {
    TestWindow w;
    OsWindowCreate(&w, L"Close", 60, 60, true);
    HWND window = OsWindowGetHandle(&w);
    PumpAll();
    EXPECT_EQ(OsWindowPumpMessages(false), 1u);

    PostMessageW(window, WM_KEYDOWN, 'A', 0x001E0001);
    PostMessageW(window, WM_CLOSE, 0, 0);
    PumpAll();
    EXPECT_TRUE(w.Received(OSINPUT_KEY_DOWN));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_NE(OsWindowRedraw(&w), 0u) << "the user closed the window";
    EXPECT_EQ(OsWindowPumpMessages(false), 0u) << "no simple window is left";
    EXPECT_FALSE(OsWindowClose(&w));
}

TEST_F(WindowTest, CloseDestroysOnce) {
    TestWindow w;
    OsWindowCreate(&w, L"Close", 60, 60, true);
    EXPECT_TRUE(OsWindowClose(&w));
    EXPECT_FALSE(OsWindowClose(&w));
    EXPECT_EQ(OsWindowGetHandle(&w), nullptr);
}

TEST_F(SharedWindowTest, IdleRunsWhenNoMessageWaits) {
    TestWindow & w = *s_shared;
    PumpAll();
    unsigned idles = w.m_idles;
    EXPECT_EQ(OsWindowPumpMessages(false), 1u);
    EXPECT_EQ(w.m_idles, idles + 1);
}

TEST_F(SharedWindowTest, TimerTicksArriveAsTimerRecords) {
    TestWindow & w = *s_shared;
    OsWindowSetTimer(&w, 1);
    for (unsigned i = 0; i < 1000 && !w.Received(OSINPUT_TIMER); ++i)
        OsWindowPumpMessages(true);
    EXPECT_TRUE(w.Received(OSINPUT_TIMER));
    OsWindowKillTimer(&w);
}

TEST_F(SharedWindowTest, FontsAreIndexedAndClassedBySize) {
    TestWindow & w = *s_shared;
    struct {
        int height;
        unsigned sizeClass;
    } const fonts[] = { { -11, 1 }, { 12, 2 }, { -17, 2 }, { 18, 3 }, { -24, 3 } };
    unsigned first = OsWindowSetFont(&w, 10, false, false) + 1;
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_EQ(OsWindowSetFont(&w, fonts[i].height, i & 1, i == 2), first + i);
        EXPECT_EQ(OsWindowGetFontHeight(&w, first + i), (unsigned)std::abs(fonts[i].height));
    }
    s_language = 3;
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_EQ(OsWindowGetFontSizeClass(&w, first + i), fonts[i].sizeClass) << i;
    s_codePage = 0;
    EXPECT_EQ(OsWindowGetFontSizeClass(&w, first + 3), 0u);
    s_codePage = 1;
    s_language = 0;
    EXPECT_EQ(OsWindowGetFontSizeClass(&w, first + 3), 0u);
}

TEST_F(SharedWindowTest, TextIsDrawnAndMeasuredOnlyWhilePainting) {
    TestWindow & w = *s_shared;
    unsigned font = OsWindowSetFont(&w, -12, false, false);
    const uint8_t black[3] = {};
    const char * rest = "unchanged";
    OsWindowDrawText(&w, font, black, { 0, 0, 100, 40 }, 0, "Hello", &rest);
    EXPECT_STREQ(rest, "unchanged");
    EXPECT_EQ(OsWindowMeasureText(&w, font, "Hello"), 0u);

    unsigned width = 0, unknownFont = 1;
    w.m_paint = [&] (uint8_t *, unsigned) {
        width = OsWindowMeasureText(&w, font, "Hello");
        unknownFont = OsWindowMeasureText(&w, font + 1000, "Hello");
    };
    OsWindowRedraw(&w);
    EXPECT_GT(width, 0u);
    EXPECT_EQ(unknownFont, 0u);
}

// Where the drawn pixels of one short word lie, for each alignment.
struct AlignCase {
    unsigned flags;
    bool right, bottom, centreX, centreY;
};
const AlignCase s_alignCases[] = {
    { 0, false, false, false, false },
    { OSWINDOW_TEXT_RIGHT, true, false, false, false },
    { OSWINDOW_TEXT_CENTER, false, false, true, false },
    { OSWINDOW_TEXT_RIGHT | OSWINDOW_TEXT_CENTER, true, false, false, false },
    { OSWINDOW_TEXT_BOTTOM, false, true, false, false },
    { OSWINDOW_TEXT_VCENTER, false, false, false, true },
    { OSWINDOW_TEXT_VCENTER | OSWINDOW_TEXT_BOTTOM, false, true, false, false },
};

TEST_F(SharedWindowTest, TextIsAlignedInItsRectangle) {
    constexpr unsigned W = 400, H = 120;
    TestWindow & w = *s_shared;
    unsigned font = OsWindowSetFont(&w, -14, true, false);
    for (const AlignCase & c : s_alignCases) {
        SCOPED_TRACE(c.flags);
        int minX = W, maxX = -1, minY = H, maxY = -1;
        w.m_paint = [&] (uint8_t * bits, unsigned width) {
            MemSet(bits, 0xFF, W * H * 3);
            const uint8_t black[3] = {};
            OsWindowDrawText(&w, font, black, { 0, 0, (int)W, (int)H }, c.flags, "MM", nullptr);
            GdiFlush();
            for (unsigned y = 0; y < H; ++y) {
                for (unsigned x = 0; x < width; ++x) {
                    if (bits[(y * width + x) * 3] != 0xFF) {
                        minX = std::min(minX, (int)x);
                        maxX = std::max(maxX, (int)x);
                        minY = std::min(minY, (int)y);
                        maxY = std::max(maxY, (int)y);
                    }
                }
            }
        };
        OsWindowRedraw(&w);
        ASSERT_GE(maxX, 0) << "something was drawn";
        if (c.right)
            EXPECT_GT(minX, (int)W / 2);
        else if (c.centreX)
            EXPECT_TRUE(minX < (int)W / 2 && maxX > (int)W / 2);
        else
            EXPECT_LT(maxX, (int)W / 2);
        if (c.bottom)
            EXPECT_GT(minY, (int)H / 2);
        else if (c.centreY)
            EXPECT_TRUE(minY < (int)H / 2 && maxY > (int)H / 2 && minY > 20);
        else
            EXPECT_LT(maxY, (int)H / 2);
    }
}

// Draws text with wrap into a rectangle exactly as wide as its first
// `fit` characters and returns what is left for the next line.
std::string WrapRest (TestWindow & w, const char text[], unsigned fit, unsigned flags = OSWINDOW_TEXT_WRAP) {
    unsigned font = OsWindowSetFont(&w, -12, false, false);
    std::string rest = "(not drawn)";
    w.m_paint = [&] (uint8_t *, unsigned) {
        std::string head(text, std::min<size_t>(fit, strlen(text)));
        int width = (int)OsWindowMeasureText(&w, font, head.c_str());
        const uint8_t black[3] = {};
        const char * after = nullptr;
        OsWindowDrawText(&w, font, black, { 10, 0, 10 + width, 40 }, flags, text, &after);
        rest = after ? after : "(null)";
    };
    OsWindowRedraw(&w);
    return rest;
}

TEST_F(SharedWindowTest, WrapCutsAtTheLastSpaceOutsideCjkEnvironments) {
    EXPECT_EQ(WrapRest(*s_shared, "Hello brave new world", 13), "new world");
    EXPECT_EQ(WrapRest(*s_shared, "Hello brave new world", 21), "");
    EXPECT_EQ(WrapRest(*s_shared, "Hellobravenewworld", 8), "venewworld") << "no space: cut by characters";
    EXPECT_EQ(WrapRest(*s_shared, "one two\nthree", 40), "three") << "the line ends at the break";
    EXPECT_EQ(WrapRest(*s_shared, "one two  \r\nthree", 40), "three");
    EXPECT_EQ(WrapRest(*s_shared, "one\n\nthree", 40), "\nthree") << "only one line break is passed";
    EXPECT_EQ(WrapRest(*s_shared, "Hello brave new world", 13, 0), "") << "without wrap the whole line is drawn, clipped";
}

TEST_F(SharedWindowTest, WrapCutsAtAnyCharacterInCjkEnvironments) {
    struct {
        unsigned codePage, language;
        const char * rest;
    } const cases[] = {
        { 5, 8, "ew world" }, // Japanese
        { 2, 1, "ew world" }, // Korean
        { 3, 6, "ew world" }, // traditional Chinese
        { 4, 7, "ew world" }, // simplified Chinese
        { 5, 1, "new world" }, // a Japanese code page with Korean
        { 1, 8, "new world" },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << c.codePage << "/" << c.language);
        s_codePage = c.codePage;
        s_language = c.language;
        EXPECT_EQ(WrapRest(*s_shared, "Hello brave new world", 13), c.rest);
    }
}

TEST_F(WindowTest, CenterKeepsWindowsOnTheScreen) {
    int screenW = GetSystemMetrics(SM_CXSCREEN);
    int screenH = GetSystemMetrics(SM_CYSCREEN);
    struct {
        int width, height;
        int x, y;
    } const cases[] = {
        { 200, 100, (screenW - 200) / 2, (screenH - 100) / 2 },
        { screenW + 100, 50, 0, (screenH - 50) / 2 },
        { 50, screenH + 10, (screenW - 50) / 2, 0 },
    };
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ZqCenterTest";
    RegisterClassW(&wc);
    for (const auto & c : cases) {
        HWND window = CreateWindowW(L"ZqCenterTest", L"", WS_POPUP, 3, 4, c.width, c.height, nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(window, nullptr);
        OsWindowCenter(window);
        RECT r;
        GetWindowRect(window, &r);
        EXPECT_EQ(r.left, c.x);
        EXPECT_EQ(r.top, c.y);
        DestroyWindow(window);
    }
}

TEST(AppTitle, IsCutTo255Characters) {
    EXPECT_STREQ(OsGetAppTitle(), "The application");
    std::string longTitle(300, 'x');
    OsSetAppTitle(longTitle.c_str(), 7);
    EXPECT_EQ(std::string(OsGetAppTitle()), std::string(255, 'x'));
    EXPECT_EQ(OsGetAppTitleFlag(), 7u);
    OsSetAppTitle("Zq", 0);
    EXPECT_STREQ(OsGetAppTitle(), "Zq");
}

TEST(ProgramPath, FirstFolderIsKeptAndCreated) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring base = std::wstring(temp) + L"ZqProgramPath" + std::to_wstring(GetCurrentProcessId());
    std::wstring first = base + L"\\first\\inner\\";
    std::wstring second = base + L"\\second\\";
    OsSetProgramPath(first.c_str());
    OsSetProgramPath(second.c_str());
    wchar_t path[MAX_PATH];
    OsGetProgramPath(MAX_PATH, path);
    EXPECT_EQ(std::wstring(path), first);
    EXPECT_NE(GetFileAttributesW(first.c_str()), INVALID_FILE_ATTRIBUTES) << "created with its parents";
    EXPECT_EQ(GetFileAttributesW(second.c_str()), INVALID_FILE_ATTRIBUTES);
    OsGetProgramPath(6, path);
    EXPECT_EQ(std::wstring(path), first.substr(0, 5));
    RemoveDirectoryW((base + L"\\first\\inner").c_str());
    RemoveDirectoryW((base + L"\\first").c_str());
    RemoveDirectoryW(base.c_str());
}

} // namespace
