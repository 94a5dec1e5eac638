// The input-method manager back end, fed from prepared manager data
// through the window input layer's filter and translation.
#include "base/os/win32/ime/imetest.h"

#include "base/rtl/mem.h"

#include <memory>

using namespace imetest;

namespace {

TEST(ImeLanguage, LayoutsGiveTheirLanguages) {
    const struct {
        uintptr_t layout;
        uint32_t language;
    } cases[] = {
        { 0x04090409, IME_LANG_NONE },
        { 0xE0010404, IME_LANG_CHT },
        { 0xE00E0804, IME_LANG_CHS },
        { 0x0C040C04, IME_LANG_NONE },
        { 0xE0010411, IME_LANG_JPN },
        { 0xE0010412, IME_LANG_KOR },
        { 0x04070407, IME_LANG_NONE },
    };
    for (const auto & c : cases)
        EXPECT_EQ(ImeLanguageOfLayout(c.layout), c.language) << std::hex << c.layout;
}

class ImeManagerTest : public ImeTest {};

TEST_F(ImeManagerTest, AttachingTakesTheWindowsContextAndEnablingGivesTheProgramsOwn) {
    Start();
    ImeEnable(m_window);
    ImeDisable(m_window);
    ImeDetachWindow(m_window);
    EXPECT_EQ(F().calls, (std::vector<std::string>{ "associate none", "create", "associate own", "associate none", "associate own", "destroy" }));
}

// The window lets go of the input method at its close and again as it is
// destroyed: the second time associates nothing with it.
TEST_F(ImeManagerTest, ASecondDetachLeavesTheWindowAlone) {
    Start();
    ImeEnable(m_window);
    ImeDetachWindow(m_window);
    F().calls.clear();
    ImeDetachWindow(m_window);
    EXPECT_TRUE(F().calls.empty());
}

// A layout change reports the new language's status; the status code
// carries the Chinese input modes.
TEST_F(ImeManagerTest, LayoutChangesReportTheStatus) {
    Start();
    const struct {
        uintptr_t layout;
        bool open;
        DWORD conversion;
        const char * file;
        uint32_t code, language;
    } cases[] = {
        { 0xE0010411, true, 0, "", 1, IME_LANG_JPN },
        { 0xE0010411, false, 1, "", 0, IME_LANG_JPN },
        { 0xE0010412, true, 0, "", 0, IME_LANG_KOR }, // Korean needs the native mode bit
        { 0xE0010412, true, 1, "", 1, IME_LANG_KOR },
        { 0xE0080404, true, 1, "", 1 | 8 << 16, IME_LANG_CHT },
        { 0xE01F0404, true, 1, "", 1 | 10 << 16, IME_LANG_CHT },
        { 0xE0300404, true, 1, "", 1, IME_LANG_CHT },
        { 0xE0030804, true, 1, "", 1 | 3 << 16, IME_LANG_CHS },
        { 0xE00E0804, true, 1, "", 1 | 6 << 16, IME_LANG_CHS },
        { 0xE0090804, true, 1, "WINABC.IME", 1 | 4 << 16, IME_LANG_CHS },
        { 0xE0090804, true, 1, "pyjj4.ime", 1 | 7 << 16, IME_LANG_CHS },
        { 0xE0090804, true, 1, "unispim5.ime", 1 | 8 << 16, IME_LANG_CHS },
        { 0xE0090804, true, 1, "other.ime", 1, IME_LANG_CHS },
        { 0x04090409, true, 1, "", 1, IME_LANG_NONE },
    };
    for (const auto & c : cases) {
        F().open = c.open;
        F().conversion = c.conversion;
        F().file = c.file;
        F().calls.clear();
        EXPECT_EQ(Post(WM_INPUTLANGCHANGE, 0, (LPARAM)c.layout), 1u);
        OsInputMsg msg = Next();
        EXPECT_EQ(msg.kind, OSINPUT_IME_STATUS) << std::hex << c.layout;
        EXPECT_EQ(msg.code, c.code) << std::hex << c.layout << " " << c.file;
        EXPECT_EQ(msg.value, c.language) << std::hex << c.layout;
        // The input method's own reading window stays hidden.
        EXPECT_EQ(F().calls, std::vector<std::string>{ "hide reading" });
    }
    // Status notifications and an activating set-context report it too.
    F().layout = 0xE0010411;
    Post(WM_IME_NOTIFY, IMN_SETOPENSTATUS, 0);
    Post(WM_IME_NOTIFY, IMN_SETCONVERSIONMODE, 0);
    EXPECT_EQ(Post(WM_IME_SETCONTEXT, 1, 0), 1u); // a pop-up window hides the method's windows
    Post(WM_IME_SETCONTEXT, 0, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Next().value, IME_LANG_JPN);
    OsInputMsg none;
    EXPECT_FALSE(OsInputNextMessage(&none));
}

struct Page {
    uint32_t vertical, count, flag, selection, pageStart, pageSize, copied;
    std::vector<std::wstring> texts;
};

class ImeCandidates : public ImeTest {
protected:
    Page Open (uintptr_t layout) {
        Start();
        Post(WM_INPUTLANGCHANGE, 0, (LPARAM)layout);
        Next();
        EXPECT_EQ(Post(WM_IME_NOTIFY, IMN_OPENCANDIDATE, 1), 1u);
        OsInputMsg msg = Next();
        EXPECT_EQ(msg.kind, OSINPUT_IME_CANDIDATE_OPEN);
        if (!msg.data)
            return {};
        Page p = { Word(msg, 0), Word(msg, 1), Word(msg, 2), Word(msg, 3), Word(msg, 4), Word(msg, 5), Word(msg, 6), {} };
        p.texts = Texts(msg, p.copied);
        EXPECT_EQ(Word(msg, 7), [&] {
            uint32_t bytes = 0;
            for (const std::wstring & t : p.texts)
                bytes += (uint32_t)(t.size() + 1) * 2;
            return bytes;
        }());
        return p;
    }
    static void Candidates (unsigned count) {
        F().candidates.clear();
        for (unsigned i = 0; i < count; ++i)
            F().candidates.push_back(L"c" + std::to_wstring(i));
    }
};

TEST_F(ImeCandidates, APageOfTwelveIsShownTenAtATime) {
    Candidates(30);
    F().pageSize = 12;
    F().pageStart = 12;
    F().selection = 14;
    Page p = Open(0xE0010412);
    EXPECT_EQ(p.vertical, 0u);
    EXPECT_EQ(p.count, 30u);
    EXPECT_EQ(p.selection, (uint32_t)-1); // Korean shows no selection
    EXPECT_EQ(p.pageStart, 12u);
    EXPECT_EQ(p.pageSize, 10u);
    EXPECT_EQ(p.texts, (std::vector<std::wstring>{ L"c12", L"c13", L"c14", L"c15", L"c16", L"c17", L"c18", L"c19", L"c20", L"c21" }));
}

TEST_F(ImeCandidates, JapaneseShowsThePageOfTheSelection) {
    Candidates(20);
    F().candidates[9] = L" c\t9 ";
    F().pageSize = 9;
    F().pageStart = 0;
    F().selection = 13;
    Page p = Open(0xE0010411);
    EXPECT_EQ(p.vertical, 1u);
    EXPECT_EQ(p.selection, 13u);
    EXPECT_EQ(p.pageStart, 9u);
    EXPECT_EQ(p.copied, 9u);
    EXPECT_EQ(p.texts.front(), L"c9"); // blanks and controls are dropped
    // The last page holds only what is left.
    F().selection = 19;
    EXPECT_EQ(Post(WM_IME_NOTIFY, IMN_CHANGECANDIDATE, 1), 1u);
    OsInputMsg msg = Next();
    EXPECT_EQ(msg.kind, OSINPUT_IME_CANDIDATE_CHANGE);
    EXPECT_EQ(Word(msg, 4), 18u);
    EXPECT_EQ(Word(msg, 6), 2u);
    // Closing; lists other than the first are not ours.
    EXPECT_EQ(Post(WM_IME_NOTIFY, IMN_CLOSECANDIDATE, 1), 1u);
    EXPECT_EQ(Next().kind, OSINPUT_IME_CANDIDATE_CLOSE);
    EXPECT_EQ(Post(WM_IME_NOTIFY, IMN_OPENCANDIDATE, 2), 1u);
    OsInputMsg none;
    EXPECT_FALSE(OsInputNextMessage(&none));
}

// Simplified Chinese methods with their own reading layout page by
// characters: candidates of 3, 4 and 3 characters make two pages.
TEST_F(ImeCandidates, ReadingMethodsPageByCharacters) {
    F().readingExport = true;
    F().candidates = { L"abc", L"defg", L"hij" };
    F().selection = 2;
    Page p = Open(0xE0010804);
    EXPECT_EQ(p.selection, 2u);
    EXPECT_EQ(p.pageStart, 2u);
    EXPECT_EQ(p.pageSize, 1u);
    EXPECT_EQ(p.texts, std::vector<std::wstring>{ L"hij" });
    F().selection = 1;
    Post(WM_IME_NOTIFY, IMN_CHANGECANDIDATE, 1);
    OsInputMsg msg = Next();
    EXPECT_EQ(Word(msg, 4), 0u);
    EXPECT_EQ(Texts(msg, Word(msg, 6)), (std::vector<std::wstring>{ L"abc", L"defg" }));
}

// The list's count is the manager's word: the list holds no more than
// its offsets.
TEST_F(ImeCandidates, ACountBeyondTheListIsCut) {
    F().readingExport = true;
    F().candidates = { L"a", L"b" };
    F().countOverride = 0x7FFFFFFF;
    F().selection = 1;
    Page p = Open(0xE0010804);
    EXPECT_EQ(p.count, 2u);
    EXPECT_EQ(p.texts, (std::vector<std::wstring>{ L"a", L"b" }));
}

TEST_F(ImeCandidates, ChineseMethodsWithoutAReadingLayoutHideTheSelection) {
    Candidates(5);
    F().selection = 3;
    Page p = Open(0xE0010804);
    EXPECT_EQ(p.selection, (uint32_t)-1);
    EXPECT_EQ(p.pageSize, 9u);
    EXPECT_EQ(p.copied, 5u);
    // A known method file and version counts as a reading layout.
    F().file = "MSSCIPYA.IME";
    F().major = 5;
    F().minor = 3;
    Post(WM_INPUTLANGCHANGE, 0, (LPARAM)0xE00F0804);
    Next();
    Post(WM_IME_NOTIFY, IMN_CHANGECANDIDATE, 1);
    EXPECT_EQ(Word(Next(), 3), 3u);
}

class ImeComposition : public ImeTest {
protected:
    struct Comp {
        uint32_t start, end, cursor, composing, korean;
        std::wstring text;
        std::vector<std::vector<uint32_t>> clauses;
    };
    Comp Read () {
        OsInputMsg msg = Next();
        EXPECT_EQ(msg.kind, OSINPUT_IME_COMPOSITION);
        Comp c = { Word(msg, 0), Word(msg, 1), Word(msg, 2), Word(msg, 3), Word(msg, 4), {}, {} };
        uint32_t clauses = Word(msg, 5), textBytes = Word(msg, 6);
        EXPECT_EQ(Word(msg, 7), clauses * 12);
        const uint8_t * p = (const uint8_t *)msg.data + 32;
        c.text.assign((const wchar_t *)p, textBytes / 2 - 1);
        for (uint32_t i = 0; i < clauses; ++i) {
            uint32_t w[3];
            std::memcpy(w, p + textBytes + 12 * i, 12);
            c.clauses.push_back({ w[0], w[1], w[2] });
        }
        return c;
    }
};

TEST_F(ImeComposition, CompositionAndResultReplaceTheSelectionOfTheText) {
    Start();
    Post(WM_INPUTLANGCHANGE, 0, (LPARAM)0xE0010412);
    Next();
    ImeSetText(L"hello", 5);
    ImeSetSelection(2, 2, 4);
    F().composition = L"XY";
    F().cursor = 1;
    EXPECT_EQ(Post(WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_CURSORPOS), 1u);
    Comp c = Read();
    EXPECT_EQ(c.text, L"heXYo");
    EXPECT_EQ(c.start, 2u);
    EXPECT_EQ(c.end, 4u);
    EXPECT_EQ(c.cursor, 3u);
    EXPECT_EQ(c.composing, 1u);
    EXPECT_EQ(c.korean, 1u);
    // The result takes the composition's place; the next composition
    // starts behind it.
    F().result = L"Z";
    F().composition = L"";
    Post(WM_IME_COMPOSITION, 0, GCS_RESULTSTR);
    c = Read();
    EXPECT_EQ(c.text, L"heZo");
    EXPECT_EQ(c.start, 3u);
    EXPECT_EQ(c.end, 3u);
    EXPECT_EQ(c.composing, 0u);
    EXPECT_EQ(Post(WM_IME_ENDCOMPOSITION, 0, 0), 1u);
    c = Read();
    EXPECT_EQ(c.start, c.end);
    EXPECT_EQ(c.composing, 0u);
}

// Japanese clauses come from the manager's boundaries and attributes,
// which are outside data: boundaries past the text, going backwards, and
// attributes missing or out of range are clamped.
TEST_F(ImeComposition, JapaneseClausesAreClampedToTheComposition) {
    Start();
    Post(WM_INPUTLANGCHANGE, 0, (LPARAM)0xE0010411);
    Next();
    const struct {
        std::vector<DWORD> boundaries;
        std::vector<uint8_t> attributes;
        std::vector<std::vector<uint32_t>> clauses;
    } cases[] = {
        { { 0, 2, 4 }, { 1, 1, 3, 3 }, { { 0, 2, 1 }, { 2, 4, 3 } } },
        { { 0, 2, 99 }, { 1, 1, 9, 9 }, { { 0, 2, 1 }, { 2, 4, 6 } } },
        { { 3, 1, 4 }, { 0, 0 }, { { 3, 3, 6 }, { 3, 4, 6 } } },
        { { 0 }, { 1, 1, 1, 1 }, {} },
        { {}, {}, {} },
    };
    for (const auto & k : cases) {
        F().composition = L"abcd";
        F().clauses = k.boundaries;
        F().attributes = k.attributes;
        Post(WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_COMPATTR | GCS_COMPCLAUSE);
        Comp c = Read();
        EXPECT_EQ(c.text, L"abcd");
        EXPECT_EQ(c.clauses, k.clauses);
    }
    // More boundaries than there is room for clauses.
    F().clauses.assign(400, 4);
    Post(WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_COMPCLAUSE);
    EXPECT_EQ(Read().clauses.size(), 256u);
    // A composition longer than 255 characters is cut.
    F().composition.assign(300, L'q');
    F().clauses.clear();
    Post(WM_IME_COMPOSITION, 0, GCS_COMPSTR);
    EXPECT_EQ(Read().text.size(), 255u);
}

// Traditional Chinese methods without their own reading layout show the
// composition as a reading.
TEST_F(ImeComposition, TraditionalChineseComposesIntoAReading) {
    Start();
    Post(WM_INPUTLANGCHANGE, 0, (LPARAM)0xE0010404);
    Next();
    F().composition = L"ab";
    Post(WM_IME_COMPOSITION, 0, GCS_COMPSTR);
    OsInputMsg msg = Next();
    ASSERT_EQ(msg.kind, OSINPUT_IME_READING);
    EXPECT_EQ(Word(msg, 0), 1u);
    EXPECT_EQ(Word(msg, 1), 2u);
    EXPECT_EQ(Word(msg, 2), (uint32_t)-1);
    EXPECT_EQ(Word(msg, 3), 8u);
    EXPECT_EQ(Word(msg, 4), (uint32_t)L'a');
    EXPECT_EQ(Word(msg, 5), (uint32_t)L'b');
    // The composition record still follows the message itself.
    EXPECT_EQ(Next().kind, OSINPUT_IME_COMPOSITION);
}

TEST_F(ImeComposition, PrivateNotificationsOfReadingMethodsGiveTheReading) {
    F().readingExport = true;
    F().reading = L"xyz";
    F().readingError = 1;
    F().file = "reading.ime";
    F().major = 5;
    F().minor = 0;
    Start();
    Post(WM_INPUTLANGCHANGE, 0, (LPARAM)0xE0010804);
    Next();
    EXPECT_EQ(Post(WM_IME_NOTIFY, IMN_PRIVATE, 16), 1u);
    OsInputMsg msg = Next();
    ASSERT_EQ(msg.kind, OSINPUT_IME_READING);
    EXPECT_EQ(Word(msg, 1), 3u);
    EXPECT_EQ(Word(msg, 2), 1u);
    EXPECT_EQ(Word(msg, 6), (uint32_t)L'z');
    EXPECT_EQ(Post(WM_IME_NOTIFY, IMN_PRIVATE, 3), 0u);
    Next();
}

// Readings are vertical for the methods with their own reading layout,
// except on three layouts and, for the traditional Chinese method, by its
// keyboard mapping setting.
TEST_F(ImeComposition, ReadingDirectionFollowsLayoutAndMapping) {
    F().readingExport = true;
    F().reading = L"r";
    const struct {
        uintptr_t layout;
        const char * file;
        unsigned major, minor;
        const wchar_t * key;
        const wchar_t * mapping;
        uint32_t horizontal;
    } cases[] = {
        { 0xE0080404, "other.ime", 5, 0, nullptr, nullptr, 0 },
        { 0xE0090404, "other.ime", 5, 0, nullptr, nullptr, 1 },
        { 0xE00E0804, "other.ime", 5, 0, nullptr, nullptr, 1 },
        { 0xE0080404, "MSTCIPHA.IME", 5, 1, L"MSTCIPH", L"$", 1 },
        { 0xE0080404, "MSTCIPHA.IME", 5, 1, L"MSTCIPH", L"!", 0 },
        { 0xE0080404, "TINTLGNT.IME", 5, 0, L"TINTLGNT", L"#", 1 },
        { 0xE0080404, "TINTLGNT.IME", 5, 0, L"TINTLGNT", L"$", 0 },
        { 0xE0080404, "MSTCIPHA.IME", 6, 0, L"MSTCIPH", L"$", 0 },
    };
    Start();
    for (const auto & c : cases) {
        HKEY key = nullptr;
        std::wstring path = L"software\\microsoft\\windows\\currentversion\\";
        if (c.key) {
            ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (path + c.key).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
            RegSetValueExW(key, L"keyboard mapping", 0, REG_SZ, (const BYTE *)c.mapping, (DWORD)(wcslen(c.mapping) + 1) * 2);
            RegCloseKey(key);
        }
        F().file = c.file;
        F().major = c.major;
        F().minor = c.minor;
        Post(WM_INPUTLANGCHANGE, 0, (LPARAM)c.layout);
        Next();
        Post(WM_IME_NOTIFY, IMN_PRIVATE, 16);
        OsInputMsg msg = Next();
        EXPECT_EQ(msg.kind, OSINPUT_IME_READING);
        EXPECT_EQ(Word(msg, 0), c.horizontal) << c.file << " " << std::hex << c.layout;
        if (c.key)
            RegDeleteKeyW(HKEY_CURRENT_USER, (path + c.key).c_str());
    }
}

// The character filter of simplified Chinese posts characters as
// input-method characters unless a number-pad key or Shift made them.
TEST_F(ImeComposition, SimplifiedChineseCharactersBecomeInputMethodCharacters) {
    Start();
    F().file = "abc.ime";
    Post(WM_INPUTLANGCHANGE, 0, (LPARAM)0xE0040804);
    Next();
    const struct {
        wchar_t ch;
        std::set<unsigned> down;
        DWORD conversion;
        bool caps;
        bool posted;
    } cases[] = {
        { L'a', {}, 1, false, true },
        { L'a', { VK_SHIFT }, 1, false, false },
        { L'a', {}, 0x500, false, false },
        { L'a', {}, 0x500, true, true }, // kind 4 with Caps Lock on
        { L'*', { VK_MULTIPLY }, 1, false, false },
        { L'*', {}, 1, false, true },
    };
    for (const auto & c : cases) {
        F().down = c.down;
        F().conversion = c.conversion;
        F().caps = c.caps;
        EXPECT_EQ(Post(WM_CHAR, c.ch, 0), 0u);
        OsInputMsg msg = Next();
        if (c.posted) {
            EXPECT_EQ(msg.kind, OSINPUT_IME_CHAR) << (char)c.ch;
            EXPECT_EQ(msg.code, (uint32_t)c.ch);
            msg = Next();
        }
        EXPECT_EQ(msg.kind, OSINPUT_CHAR) << (char)c.ch;
    }
}

TEST_F(ImeManagerTest, CandidateCommandsNotifyTheManager) {
    Start();
    ImeSelectCandidate(m_window, 0, 3);
    ImeSelectCandidatePage(m_window, 0, 9);
    ImeCloseCandidateList(m_window, 0);
    ImeCancelComposition(m_window);
    ImeCompleteComposition(m_window);
    EXPECT_EQ(F().notified, (std::vector<std::vector<DWORD>>{ { 0x12, 0, 3 }, { 0x12, 0, 9 }, { 0x16, 0, 9 }, { 0x11, 0, 0 }, { 0x15, 4, 0 }, { 0x15, 1, 0 } }));
}

// Turning the page presses the key and lets it go again.
TEST_F(ImeManagerTest, PagesAreTurnedByAWholeKeyPress) {
    Start();
    ImeNextPage();
    ImePreviousPage();
    EXPECT_EQ(F().injected, (std::vector<std::pair<unsigned, bool>>{ { VK_NEXT, false }, { VK_NEXT, true }, { VK_PRIOR, false }, { VK_PRIOR, true } }));
}

// Keys the input method processed pass on to the program only for the
// rows of the pass-through table.
TEST_F(ImeManagerTest, ProcessedKeysOfThePassThroughTableAreSwallowed) {
    Start();
    const struct {
        unsigned vKey;
        std::set<unsigned> down;
        bool swallowed;
    } cases[] = {
        { VK_SPACE, { VK_CONTROL }, true },
        { VK_F7, { VK_SHIFT }, true },
        { VK_F10, { VK_CONTROL, VK_SHIFT }, true },
        { VK_F2, {}, true },
        { VK_SPACE, {}, false },
        { VK_F2, { VK_CONTROL }, false },
        { 'A', { VK_CONTROL }, false },
    };
    for (const auto & c : cases) {
        F().virtualKey = c.vKey;
        F().down = c.down;
        PostMessageW(m_window, WM_KEYDOWN, VK_PROCESSKEY, 0);
        MSG msg;
        ASSERT_TRUE(ImePeekMessage(&msg));
        bool swallow = false;
        EXPECT_GT(ImeGetMessage(&msg, &swallow), 0);
        EXPECT_EQ(msg.message, (UINT)WM_KEYDOWN);
        EXPECT_EQ(swallow, c.swallowed) << c.vKey;
    }
    // Other keys are never swallowed.
    F().virtualKey = VK_SPACE;
    F().down = { VK_CONTROL };
    PostMessageW(m_window, WM_KEYDOWN, VK_SPACE, 0);
    MSG msg;
    bool swallow = true;
    ImeGetMessage(&msg, &swallow);
    EXPECT_FALSE(swallow);
}

// Without imm32.dll nothing is filtered or reported.
TEST_F(ImeManagerTest, WithoutTheManagerNothingHappens) {
    F().manager = false;
    Start();
    ImeEnable(m_window);
    ImeSelectCandidate(m_window, 0, 1);
    EXPECT_EQ(Post(WM_IME_COMPOSITION, 0, GCS_COMPSTR), 1u);
    EXPECT_EQ(Post(WM_IME_NOTIFY, IMN_OPENCANDIDATE, 1), 0u);
    EXPECT_TRUE(F().calls.empty());
    EXPECT_TRUE(F().notified.empty());
    OsInputMsg msg = Next();
    EXPECT_EQ(msg.kind, OSINPUT_IME_COMPOSITION);
    EXPECT_EQ(Word(msg, 3), 1u); // an empty composition
    EXPECT_FALSE(OsInputNextMessage(&msg));
}

} // namespace
