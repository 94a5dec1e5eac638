#include "zq/chat/chat.h"
#include "zq/chat/chatextern.h"

#include "zq/comm/comm.h"

#include "base/os/win32/osfile.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/handle.h"
#include "base/rtl/prop.h"
#include "base/rtl/time.h"
#include "base/services/profile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

int s_dataPending = 0;
std::wstring s_userData;
// Data file 10 as the archive would give it; empty: the file is missing.
std::wstring s_dataFile;
unsigned s_dataFileReads = 0;

// Id paths come from the test's archive content; OS paths go through the
// file interface as the default file layer does.
bool TestRead (const wchar_t path[], TArray<uint8_t> * data) {
    unsigned stream = 0;
    if (ExtractArchiveFileId(path, &stream)) {
        if (ExtractArchiveFileId(path, &stream) != 10 || s_dataFile.empty())
            return false;
        ++s_dataFileReads;
        std::wstring text = L"\xFEFF" + s_dataFile;
        data->ArraySetCount((unsigned)(text.size() * sizeof(wchar_t)));
        std::memcpy(data->Ptr(), text.data(), data->Count());
        return true;
    }
    HFile file = FileOpen(path, FILE_OPEN_READ, nullptr);
    if (!file)
        return false;
    unsigned bytes = 0;
    const void * content = FileLock(file, &bytes);
    data->ArraySetCount(bytes);
    std::memcpy(data->Ptr(), content, bytes);
    FileUnlock(file, content);
    HandleClose(file);
    return true;
}

} // namespace

int GcGetDataPending () {
    return s_dataPending;
}
void InstallGetUserDataPath (wchar_t path[], unsigned chars) {
    wcsncpy(path, s_userData.c_str(), chars);
}

namespace {

class ChatFilter : public testing::Test {
protected:
    void SetUp () override {
        TimeUseContext();
        m_context = PropContextCreate(PROP_FLAG_INTERACTIVE);
        PropContextSet(m_context);
        TimeContextSet(TIME_EPOCH_FILETIME, 5000);
        wchar_t dir[260];
        ASSERT_NE(OsGetTempPath(260, dir), 0u);
        s_userData = dir;
        m_iniPath = s_userData + L"\\ChatFilter.ini";
        OsFileDeleteChecked(m_iniPath.c_str());
        s_dataPending = 0;
        s_dataFile.clear();
        s_dataFileReads = 0;
        ProfileSetFileProcs(TestRead, nullptr);
        ChatFilterReset();
    }
    void TearDown () override {
        ChatFilterReset();
        ProfileSetFileProcs(nullptr, nullptr);
        FileTestWaitClosed(m_iniPath);
        OsFileDeleteChecked(m_iniPath.c_str());
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
        TimeUseSystem();
    }
    // Writes the file's [ChatFilter] section: each pair a key and its
    // value line.
    void WriteIni (const std::vector<std::pair<std::wstring, std::vector<std::wstring>>> & keys) {
        FileTestWaitClosed(m_iniPath);
        HProfile profile = ProfileCreate();
        for (const auto & key : keys) {
            for (unsigned i = 0; i < key.second.size(); ++i)
                ProfileSetStringA(profile, L"ChatFilter", key.first.c_str(), key.second[i].c_str(), i);
            if (key.second.empty())
                ProfileSetStringA(profile, L"ChatFilter", key.first.c_str(), L"", 0);
        }
        ASSERT_TRUE(ProfileSave(profile, m_iniPath.c_str()));
        HandleClose(profile);
        FileTestWaitClosed(m_iniPath);
    }
    static std::wstring Filter (const std::wstring & in, unsigned level) {
        std::vector<wchar_t> text(in.begin(), in.end());
        text.push_back(0);
        ChatFilterText(text.data(), level);
        return text.data();
    }
    PropContext * m_context = nullptr;
    std::wstring m_iniPath;
};

TEST_F(ChatFilter, LocalFileWords) {
    WriteIni({
        { L"bad", { L"Censor", L"Word" } },
        { L"x", {} },
        { L"both", { L"Censor" } },
        { L"hush", { L"suppress" } },
        { L"odd", { L"Ignore" } },
        { L"tail", { L"CENSOR", L"word" } },
    });
    struct Case {
        const wchar_t * in;
        const wchar_t * out;
    };
    static const Case s_cases[] = {
        { L"bad.", L"---." },
        { L"a badge", L"a badge" },
        { L"\"BAD\"", L"\"---\"" },
        { L"x x", L"- x" },
        { L"box", L"bo-" },
        { L"no HUSH here", L"" },
        { L"odd one", L"odd one" },
        { L"tails tail", L"tails tail" },
        { L"a tail", L"a ----" },
        { L"", L"" },
    };
    for (const Case & c : s_cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.in, c.in + wcslen(c.in)));
        EXPECT_EQ(Filter(c.in, 0), c.out);
    }
}

TEST_F(ChatFilter, SuppressIsMatchedBeforeCensor) {
    WriteIni({ { L"same", { L"Censor" } } });
    EXPECT_EQ(Filter(L"the same", 0), L"the ----");
    // Both lists of one file: only the key's last value counts in a
    // profile, so the suppress entry comes from a second word that the
    // censor entry contains.
    ChatFilterReset();
    WriteIni({ { L"same", { L"Censor" } }, { L"sam", { L"Suppress" } } });
    EXPECT_EQ(Filter(L"the same", 0), L"");
}

TEST_F(ChatFilter, BuiltInWordsByLevel) {
    EXPECT_EQ(Filter(L"zqcurseone zqmildone", 0), L"zqcurseone zqmildone");
    EXPECT_EQ(Filter(L"zqcurseone ZQCURSEONE zqrudeone", 1), L"---------- ---------- zqrudeone");
    EXPECT_EQ(Filter(L"zqrudeone zqmildone", 2), L"--------- zqmildone");
    EXPECT_EQ(Filter(L"zqmildtwo", 3), L"---------");
}

TEST_F(ChatFilter, EditsTakeEffectAfterASecond) {
    WriteIni({ { L"one", {} } });
    EXPECT_EQ(Filter(L"one two", 0), L"--- two");
    WriteIni({ { L"two", {} } });
    TimeAdvance(999);
    EXPECT_EQ(Filter(L"one two", 0), L"--- two");
    TimeAdvance(1);
    EXPECT_EQ(Filter(L"one two", 0), L"one ---");
    // A missing file keeps the lists last loaded.
    FileTestWaitClosed(m_iniPath);
    ASSERT_TRUE(OsFileDeleteChecked(m_iniPath.c_str()));
    TimeAdvance(1000);
    EXPECT_EQ(Filter(L"one two", 0), L"one ---");
}

TEST_F(ChatFilter, DataFileAboveLevelZeroReadOnce) {
    s_dataFile = L"[ChatFilter]\r\nfoe = Censor, Word\r\nquiet = Suppress\r\n";
    s_dataPending = -1;
    EXPECT_EQ(Filter(L"foe", 1), L"foe");
    EXPECT_EQ(s_dataFileReads, 0u);
    s_dataPending = 0;
    EXPECT_EQ(Filter(L"foe", 0), L"foe");
    EXPECT_EQ(s_dataFileReads, 0u);
    EXPECT_EQ(Filter(L"a foe", 1), L"a ---");
    EXPECT_EQ(Filter(L"be quiet", 2), L"");
    EXPECT_EQ(s_dataFileReads, 1u);
    // A local suppress stops before the data file's words.
    WriteIni({ { L"a", { L"Suppress", L"Word" } } });
    TimeAdvance(1000);
    EXPECT_EQ(Filter(L"a foe", 1), L"");
    EXPECT_EQ(Filter(L"the foe", 1), L"the ---");
}

TEST_F(ChatFilter, MissingDataFileIsNotRetried) {
    EXPECT_EQ(Filter(L"foe", 1), L"foe");
    s_dataFile = L"[ChatFilter]\r\nfoe\r\n";
    EXPECT_EQ(Filter(L"foe", 1), L"foe");
    EXPECT_EQ(s_dataFileReads, 0u);
}

} // namespace

namespace {

std::vector<unsigned> s_prefFlags;

} // namespace

uint32_t PrefGetFlag (unsigned flagId) {
    for (unsigned flag : s_prefFlags) {
        if (flag == flagId)
            return 1;
    }
    return 0;
}

namespace {

class ChatLogTest : public testing::Test {
protected:
    void SetUp () override {
        s_prefFlags.clear();
        ChatLogInit();
    }
    void TearDown () override {
        ChatLogTerm();
        s_prefFlags.clear();
    }
    static std::vector<std::pair<unsigned, std::wstring>> Lines () {
        std::vector<std::pair<unsigned, std::wstring>> lines;
        unsigned index = 0;
        unsigned channel = 0;
        uint64_t time = 1;
        while (const wchar_t * text = ChatLogEnum(&index, &channel, &time)) {
            EXPECT_NE(time, 0u);
            lines.push_back({ channel, text });
        }
        EXPECT_EQ(channel, COMM_TYPES);
        EXPECT_EQ(time, 0u);
        return lines;
    }
};

TEST_F(ChatLogTest, KeepsTheNewest512Lines) {
    ChatLogAdd(L"first", 0);
    EXPECT_EQ(Lines().size(), 1u);
    for (unsigned i = 1; i <= CHAT_LOG_LINES; ++i)
        ChatLogAdd(std::to_wstring(i).c_str(), i % COMM_TYPES == 7 ? 8 : i % COMM_TYPES);
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), CHAT_LOG_LINES);
    EXPECT_EQ(lines.front().second, L"1");
    EXPECT_EQ(lines.front().first, 1u);
    EXPECT_EQ(lines.back().second, L"512");
}

TEST_F(ChatLogTest, Channel7IsNeitherLoggedNorCounted) {
    ChatLogAdd(L"a", 3);
    ChatLogAdd(L"unlogged", 7);
    ChatLogAdd(L"b", 14);
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::make_pair(3u, std::wstring(L"a")));
    EXPECT_EQ(lines[1], std::make_pair(14u, std::wstring(L"b")));
    EXPECT_FALSE(ChatIsChannelLogged(7));
    EXPECT_TRUE(ChatIsChannelLogged(0));
}

TEST_F(ChatLogTest, WithoutALogNothingIsKept) {
    ChatLogTerm();
    ChatLogAdd(L"lost", 0);
    EXPECT_TRUE(Lines().empty());
    ChatLogInit();
    EXPECT_TRUE(Lines().empty());
}

TEST(ChatChannels, HidePreferences) {
    static const unsigned s_flags[COMM_TYPES] = { 4, 9, 93, 8, 93, 93, 6, 93, 93, 7, 93, 9, 10, 93, 93 };
    for (unsigned channel = 0; channel < COMM_TYPES; ++channel) {
        SCOPED_TRACE(channel);
        EXPECT_EQ(ChatGetChannelHidePref(channel), s_flags[channel]);
        s_prefFlags.clear();
        EXPECT_FALSE(ChatIsChannelHidden(channel));
        s_prefFlags = { s_flags[channel] };
        EXPECT_EQ(ChatIsChannelHidden(channel), s_flags[channel] != 93);
    }
    s_prefFlags.clear();
}

TEST(ChatName, ExtractsTheFirstName) {
    struct Case {
        const wchar_t * in;
        unsigned chars;
        const wchar_t * out;
    };
    static const Case s_cases[] = {
        { L"  Ab Cd (x)", 20, L"AbCd" },
        { L"\tName\r\n", 20, L"Name" },
        { L"Long Name", 5, L"Long" },
        { L"Long Name", 6, L"LongN" },
        { L"[guild] Name", 20, L"" },
        { L"Name[tag]", 20, L"Name[tag]" },
        { L"", 20, L"" },
        { L"Any", 1, L"" },
    };
    for (const Case & c : s_cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.in, c.in + wcslen(c.in)) << " " << c.chars);
        wchar_t dest[32];
        ChatExtractName(dest, c.in, c.chars);
        EXPECT_STREQ(dest, c.out);
    }
}

} // namespace

namespace {

class ChatEdit : public testing::Test {
protected:
    void SetUp () override { ChatEditClear(); }
    void TearDown () override { ChatEditClear(); }
    static std::wstring Text (const wchar_t * text) { return text ? text : L"<none>"; }
};

TEST_F(ChatEdit, BrowsingTheHistory) {
    EXPECT_EQ(Text(ChatEditHistoryOlder()), L"<none>");
    ChatEditHistoryReset();
    ChatEditAddHistory(L"A");
    EXPECT_EQ(Text(ChatEditHistoryOlder()), L"A");
    EXPECT_EQ(Text(ChatEditHistoryOlder()), L"A");
    ChatEditHistoryReset();
    ChatEditAddHistory(L"B");
    ChatEditAddHistory(L"C");
    EXPECT_EQ(Text(ChatEditHistoryOlder()), L"C");
    EXPECT_EQ(Text(ChatEditHistoryOlder()), L"B");
    EXPECT_EQ(Text(ChatEditHistoryNewer()), L"C");
    EXPECT_EQ(Text(ChatEditHistoryNewer()), L"<none>");
    ChatEditHistoryReset();
    EXPECT_EQ(Text(ChatEditHistoryNewer()), L"<none>");
    ChatEditHistoryReset();
    EXPECT_EQ(Text(ChatEditHistoryOlder()), L"C");
    EXPECT_EQ(Text(ChatEditHistoryOlder()), L"B");
    EXPECT_EQ(Text(ChatEditHistoryOlder()), L"A");
    EXPECT_EQ(Text(ChatEditHistoryOlder()), L"A");
}

TEST_F(ChatEdit, ARecalledLineIsNotAddedAgain) {
    ChatEditAddHistory(L"A");
    ChatEditAddHistory(L"B");
    EXPECT_EQ(Text(ChatEditHistoryOlder()), L"B");
    EXPECT_EQ(Text(ChatEditHistoryOlder()), L"A");
    ChatEditAddHistory(L"A");
    ChatEditHistoryReset();
    EXPECT_EQ(Text(ChatEditHistoryOlder()), L"B");
    EXPECT_EQ(Text(ChatEditHistoryOlder()), L"A");
    EXPECT_EQ(Text(ChatEditHistoryOlder()), L"A");
    // Not browsing: the same line again is added.
    ChatEditHistoryReset();
    ChatEditAddHistory(L"B");
    EXPECT_EQ(Text(ChatEditHistoryOlder()), L"B");
    EXPECT_EQ(Text(ChatEditHistoryOlder()), L"B");
}

TEST_F(ChatEdit, KeepsTheNewest50Lines) {
    for (unsigned i = 0; i <= 50; ++i)
        ChatEditAddHistory(std::to_wstring(i).c_str());
    std::wstring oldest;
    for (unsigned i = 0; i < 60; ++i)
        oldest = Text(ChatEditHistoryOlder());
    EXPECT_EQ(oldest, L"1");
}

TEST_F(ChatEdit, FragmentsAreKept) {
    TArray<wchar_t> text;
    bool hadFocus = true;
    ChatEditGetMessageFragment(&text, &hadFocus);
    EXPECT_STREQ(text.Ptr(), L"");
    EXPECT_FALSE(hadFocus);
    ChatEditSetMessageFragment(L"half a line", true);
    ChatEditSetWhisperFragment(L"Name", false);
    ChatEditGetMessageFragment(&text, &hadFocus);
    EXPECT_STREQ(text.Ptr(), L"half a line");
    EXPECT_TRUE(hadFocus);
    ChatEditGetWhisperFragment(&text, &hadFocus);
    EXPECT_STREQ(text.Ptr(), L"Name");
    EXPECT_FALSE(hadFocus);
    // The log's start empties them.
    ChatLogInit();
    ChatEditGetMessageFragment(&text, &hadFocus);
    EXPECT_STREQ(text.Ptr(), L"");
    ChatLogTerm();
}

} // namespace
