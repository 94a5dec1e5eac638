/*
 * Tests the chat module by linking it with small replacements for the functions of its neighbours,
 * so a test sets file-level variables as input and reads others as a record of what the module
 * asked for. The fixtures build on one another: ChatFilter supplies the test clock and the word
 * files, ChatWhisperTest adds the log, the name completion and event delivery, and ChatDumpTest
 * adds text decoding and a dump folder. The module's own state and these variables outlive a
 * single test, so the fixtures reset them in SetUp, and a derived SetUp runs its base first while
 * a derived TearDown runs its base later. Time moves by TimeAdvance, apart from the real-time
 * waits for files and text decoding.
 */
#include "base/os/win32/install/install.h"
#include "base/rtl/array.h"
#include "engine/sound/snd.h"
#include "engine/text/text.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"
#include "zq/chat/chat.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/net/cli/gclogin.h"
#include "zq/pref/pref.h"
#include "zq/trade/cli/tradecli.h"

#include "engine/frame/frame.h"
#include "net/msg/msg.h"
#include "zq/comm/comm.h"
#include "zq/friend/friend.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/net/cli/gc.h"
#include "zq/party/cli/partycli.h"

#include "engine/text/textshowtest.h"
#include "engine/text/texttest.h"

#include "base/os/win32/osfile.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/handle.h"
#include "base/rtl/prop.h"
#include "base/rtl/time.h"
#include "base/services/profile.h"
#include "zq/chat/chatlogint.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// What GcGetDataPending answers. With -1 the filter leaves data file 10 unread, with 0 it may read
// it.
int s_dataPending = 0;
// The user-data folder handed out by InstallGetUserDataPath. ChatFilter points it at the temp
// folder, ChatDumpTest then at a subfolder of its own.
std::wstring s_userData;
// Data file 10 as the archive would give it; empty: the file is missing.
std::wstring s_dataFile;
// Counts successful reads of data file 10 only; an attempt that finds s_dataFile empty leaves it
// unchanged.
unsigned s_dataFileReads = 0;

// Id paths come from the test's archive content; OS paths go through the
// file interface as the default file layer does.
bool TestRead (const wchar_t path[], TArray<uint8_t> * data) {
    unsigned stream = 0;
    if (ExtractArchiveFileId(path, &stream)) {
        // An id other than 10 fails in the same way as an absent file 10, so a test that leaves
        // s_dataFile empty exercises the failed load.
        if (ExtractArchiveFileId(path, &stream) != 10 || s_dataFile.empty())
            return false;
        ++s_dataFileReads;
        // The byte order mark in front marks the bytes as UTF-16 text. The size set below is in
        // bytes and includes no terminating zero.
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
    // The content is copied while the file is locked, so the caller's array does not depend on the
    // file once it is unlocked and closed.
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

// Gives each test a clock at a known time, a temp folder without a ChatFilter.ini and empty word
// lists. The lists live in the chat module, not in the fixture, hence the ChatFilterReset at both
// ends.
class ChatFilter : public testing::Test {
protected:
    void SetUp () override {
        // The clock is switched to the property context, which therefore has to be created and
        // made current before TimeContextSet gives it a start time. TearDown detaches the context
        // before destroying it and then returns to the system clock.
        TimeUseContext();
        m_context = PropContextCreate(PROP_FLAG_INTERACTIVE);
        PropContextSet(m_context);
        TimeContextSet(TIME_EPOCH_FILETIME, 5000);
        wchar_t dir[260];
        ASSERT_NE(OsGetTempPath(260, dir), 0u);
        s_userData = dir;
        m_iniPath = s_userData + L"\\ChatFilter.ini";
        // A file left by a run that broke off would otherwise add its words to the first test.
        OsFileDeleteChecked(m_iniPath.c_str());
        s_dataPending = 0;
        s_dataFile.clear();
        s_dataFileReads = 0;
        // From here profiles are read through TestRead, which serves data file 10 from s_dataFile
        // and the ini file from disk. TearDown removes the hook again.
        ProfileSetFileProcs(TestRead, nullptr);
        ChatFilterReset();
    }
    void TearDown () override {
        ChatFilterReset();
        ProfileSetFileProcs(nullptr, nullptr);
        // Windows refuses to delete a file that is still open without delete sharing, so the
        // delete waits until the file is closed.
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
            // The last argument is the position of the value within its key, so { "bad", {
            // "Censor", "Word" } } becomes one key with two values, like "foe = Censor, Word" in
            // the data file test.
            for (unsigned i = 0; i < key.second.size(); ++i)
                ProfileSetStringA(profile, L"ChatFilter", key.first.c_str(), key.second[i].c_str(), i);
            // A key without values is never reached by the loop above, so it is written with one
            // empty value; otherwise the word would be absent from the file.
            if (key.second.empty())
                ProfileSetStringA(profile, L"ChatFilter", key.first.c_str(), L"", 0);
        }
        ASSERT_TRUE(ProfileSave(profile, m_iniPath.c_str()));
        HandleClose(profile);
        // Waits until the saved file is closed, so that the next filtered text can open it.
        FileTestWaitClosed(m_iniPath);
    }
    // The filter edits its text in place, so it gets a writable, zero-terminated copy. The result
    // is read up to the first zero, which makes a suppressed text an empty string.
    static std::wstring Filter (const std::wstring & in, unsigned level) {
        std::vector<wchar_t> text(in.begin(), in.end());
        text.push_back(0);
        ChatFilterText(text.data(), level);
        return text.data();
    }
    PropContext * m_context = nullptr;
    std::wstring m_iniPath;
};

// Filters at level 0, where the built-in words and the data file take no part, so the results come
// from the ini file alone.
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
    // "Word" asks for a match that stands alone: "bad." is censored and "a badge" is not. Without
    // it a part is enough, as in "box". Only the first occurrence counts: "x x" loses one x, and
    // "tails tail" stays whole because the first "tail" is part of a longer word. Case is ignored
    // in words and in values, an empty value censors, and the unknown value "Ignore" has no
    // effect.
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
        // Names the input when a case fails. The conversion narrows each character, which is
        // enough for these ASCII texts.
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
    // The reset above makes the new file count at once, without advancing the clock by a second.
    // If "same" were censored first, the text would be "the ----" and "sam" could no longer be
    // found, so an empty result proves the order.
    WriteIni({ { L"same", { L"Censor" } }, { L"sam", { L"Suppress" } } });
    EXPECT_EQ(Filter(L"the same", 0), L"");
}

// The levels add up: level 0 has none of these words, the curse word is caught at 1, the rude one
// at 2 but not at 1, and the mild ones not before 3. A built-in word is replaced at both of its
// occurrences here, unlike the ini word x in LocalFileWords. The dashes match the word's length,
// 10 for "zqcurseone".
TEST_F(ChatFilter, BuiltInWordsByLevel) {
    EXPECT_EQ(Filter(L"zqcurseone zqmildone", 0), L"zqcurseone zqmildone");
    EXPECT_EQ(Filter(L"zqcurseone ZQCURSEONE zqrudeone", 1), L"---------- ---------- zqrudeone");
    EXPECT_EQ(Filter(L"zqrudeone zqmildone", 2), L"--------- zqmildone");
    EXPECT_EQ(Filter(L"zqmildtwo", 3), L"---------");
}

// The first filtered text loads the file and starts the one-second wait. At 999 ms the old list
// still applies, and the last millisecond completes the 1000 that allow another look.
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

// A look that finds no file starts the same wait as a successful load, so a file created right
// afterwards goes unnoticed until 1000 ms have passed.
TEST_F(ChatFilter, AMissingFileIsLookedForOnceASecond) {
    EXPECT_EQ(Filter(L"one two", 0), L"one two");
    WriteIni({ { L"one", {} } });
    TimeAdvance(999);
    EXPECT_EQ(Filter(L"one two", 0), L"one two");
    TimeAdvance(1);
    EXPECT_EQ(Filter(L"one two", 0), L"--- two");
}

// Separates the two conditions for reading the data file: it must be usable, and the level must be
// above 0. Neither a pending download nor a text at level 0 uses up the single read, which happens
// with "a foe" at level 1 and also serves "be quiet" at level 2.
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
    // The ini file was already looked for by the earlier texts, so the new one is seen only after
    // a full second.
    TimeAdvance(1000);
    // The whole word "a" suppresses this text. "the foe" has no such word and goes on to the data
    // file, which censors "foe".
    EXPECT_EQ(Filter(L"a foe", 1), L"");
    EXPECT_EQ(Filter(L"the foe", 1), L"the ---");
}

// The failed first attempt counts as the one read. The file's content is supplied afterwards, so a
// second attempt would succeed, raise s_dataFileReads to 1 and censor "foe".
TEST_F(ChatFilter, MissingDataFileIsNotRetried) {
    CLogCapture log;
    EXPECT_EQ(Filter(L"foe", 1), L"foe");
    EXPECT_TRUE(log.Contains("Failed to load message of the day file."));
    s_dataFile = L"[ChatFilter]\r\nfoe\r\n";
    EXPECT_EQ(Filter(L"foe", 1), L"foe");
    EXPECT_EQ(s_dataFileReads, 0u);
}

} // namespace

namespace {

// The preference flags that are on; PrefGetFlag reports any flag not listed here as 0.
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

// Gives each test a fresh log and no hidden channels, and frees the log afterwards.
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
    // Walks the log from oldest to newest and checks the end values on the way, so each test that
    // calls it also tests the end of the enumeration. It works without a log too and then returns
    // no lines.
    static std::vector<std::pair<unsigned, std::wstring>> Lines () {
        std::vector<std::pair<unsigned, std::wstring>> lines;
        unsigned index = 0;
        unsigned channel = 0;
        // Starts at 1 so that the 0 expected after the loop must have been written by ChatLogEnum.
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
    // Adds 512 lines after "first", 513 in all, so exactly "first" falls out and "1" becomes the
    // oldest. Lines that would fall on channel 7 go to 8 instead, because channel 7 is not logged
    // and the count would come out short.
    for (unsigned i = 1; i <= CHAT_LOG_LINES; ++i)
        ChatLogAdd(std::to_wstring(i).c_str(), i % COMM_TYPES == 7 ? 8 : i % COMM_TYPES);
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), CHAT_LOG_LINES);
    EXPECT_EQ(lines.front().second, L"1");
    EXPECT_EQ(lines.front().first, 1u);
    EXPECT_EQ(lines.back().second, L"512");
}

// The refused line must leave no gap: the two others follow each other directly, with their own
// channels.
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
    // Adding and enumerating have to cope without a log. The one created below must not bring
    // "lost" back, and it gives TearDown a log to free.
    ChatLogTerm();
    ChatLogAdd(L"lost", 0);
    EXPECT_TRUE(Lines().empty());
    ChatLogInit();
    EXPECT_TRUE(Lines().empty());
}

TEST(ChatChannels, HidePreferences) {
    // The expected flag of each channel, indexed by channel. Channels 1 and 11 share flag 9, so
    // that one preference hides both.
    static const unsigned s_flags[COMM_TYPES] = { 4, 9, 93, 8, 93, 93, 6, 93, 93, 7, 93, 9, 10, 93, 93 };
    for (unsigned channel = 0; channel < COMM_TYPES; ++channel) {
        SCOPED_TRACE(channel);
        EXPECT_EQ(ChatGetChannelHidePref(channel), s_flags[channel]);
        s_prefFlags.clear();
        EXPECT_FALSE(ChatIsChannelHidden(channel));
        // Turns on just this channel's flag. For channels with 93 that flag is on as well, yet
        // they must stay visible, so 93 has to be treated apart from a real preference.
        s_prefFlags = { s_flags[channel] };
        EXPECT_EQ(ChatIsChannelHidden(channel), s_flags[channel] != 93);
    }
    // This test has no fixture to clear the shared flags after it.
    s_prefFlags.clear();
}

TEST(ChatName, ExtractsTheFirstName) {
    struct Case {
        const wchar_t * in;
        unsigned chars;
        const wchar_t * out;
    };
    // The count includes the terminating zero: 5 gives "Long", 6 gives "LongN" with the blank
    // dropped, and 1 leaves room for the zero alone. A bracket ends the name only at the start of
    // a word, so "[guild] Name" gives nothing while "Name[tag]" is kept whole.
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

// The history and the fragments are module state, so they are emptied on both sides of a test.
// Text turns the null of "no line" into a visible mark, since a string cannot be built from null.
class ChatEdit : public testing::Test {
protected:
    void SetUp () override { ChatEditClear(); }
    void TearDown () override { ChatEditClear(); }
    static std::wstring Text (const wchar_t * text) { return text ? text : L"<none>"; }
};

// Follows one browsing position through the history. Older stops at the oldest line and repeats
// it, while Newer past the newest line gives none. ChatEditHistoryReset ends the browsing, so the
// next Older starts at the newest line again and Newer has nothing to give.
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
    // The position stands on "A", so this line is ignored and the order stays A, B. Had it been
    // added, the first Older after the reset would give "A" instead of "B".
    ChatEditAddHistory(L"A");
    ChatEditHistoryReset();
    EXPECT_EQ(Text(ChatEditHistoryOlder()), L"B");
    EXPECT_EQ(Text(ChatEditHistoryOlder()), L"A");
    EXPECT_EQ(Text(ChatEditHistoryOlder()), L"A");
    // Not browsing: the same line again is added.
    ChatEditHistoryReset();
    // The history becomes A, B, B, which is why Older gives "B" twice.
    ChatEditAddHistory(L"B");
    EXPECT_EQ(Text(ChatEditHistoryOlder()), L"B");
    EXPECT_EQ(Text(ChatEditHistoryOlder()), L"B");
}

TEST_F(ChatEdit, KeepsTheNewest50Lines) {
    // Adds the 51 lines "0" to "50", one more than the history holds, so "0" is dropped. The 60
    // steps back overshoot on purpose: Older stays at the oldest line, which must be "1".
    for (unsigned i = 0; i <= 50; ++i)
        ChatEditAddHistory(std::to_wstring(i).c_str());
    std::wstring oldest;
    for (unsigned i = 0; i < 60; ++i)
        oldest = Text(ChatEditHistoryOlder());
    EXPECT_EQ(oldest, L"1");
}

TEST_F(ChatEdit, FragmentsAreKept) {
    TArray<wchar_t> text;
    // Starts as true so that the false expected below must have been written by the call.
    bool hadFocus = true;
    ChatEditGetMessageFragment(&text, &hadFocus);
    EXPECT_STREQ(text.Ptr(), L"");
    EXPECT_FALSE(hadFocus);
    // The two fragments differ in both text and focus, so a mix-up between them would show.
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

// The neighbours of the whisper path: what they were asked and what they
// answer.
namespace {

// The communication channel registers its messages at start; the registry
// is left empty at exit.
class ChannelEnvironment : public testing::Environment {
public:
    void TearDown () override { MsgChannelDestroyAll(); }
};
// GoogleTest takes ownership of the environment, so it is not deleted here. The initializer
// registers it before the tests run.
testing::Environment * const s_channelEnvironment = testing::AddGlobalTestEnvironment(new ChannelEnvironment);

// One line broadcast to the chat window. The text is in the readable form of texttest::Show: the
// text id, then its parameters, as in "1645(<quote=3>Ann|<quote>one)", where the number after
// quote is the parameter's length.
struct Post {
    unsigned channel;
    std::wstring text;
};
std::vector<Post> s_posts;
// The ids of the broadcasts in order, chat lines included.
std::vector<uint32_t> s_broadcasts;
// The sounds played, as archive file ids in decimal text.
std::vector<std::wstring> s_sounds;
unsigned s_filterLevel = 0;
unsigned s_logins = 0;
std::vector<std::wstring> s_partyNames; // known to the character client and in the party
// Empty means that there is no trade partner.
std::wstring s_tradePartner;
// The own character's name; while empty, GuildCliGetPlayerName returns null.
std::wstring s_ownName;

} // namespace

void FrameBroadcast (uint32_t msgId, void * msg, void *) {
    s_broadcasts.push_back(msgId);
    // The text is turned into a string during the call, so the record does not depend on the
    // sender's message afterwards.
    if (msgId == UI_MSG_CHAT_TEXT) {
        auto * m = static_cast<UiMsgChatText *>(msg);
        s_posts.push_back({ m->channel, texttest::Show(m->text) });
    }
}
void GcSendChatText (const wchar_t[]) {}
MsgConn * GcGetGameConn () {
    return nullptr;
}
unsigned PrefGetChatFilterLevel () {
    return s_filterLevel;
}
// Ids start at 100, which keeps 0 free for "not found" and lets PartyCliFindPlayer recognise these
// players.
unsigned CharCliPlayerFindByName (const wchar_t name[]) {
    for (unsigned i = 0; i < s_partyNames.size(); ++i)
        if (s_partyNames[i] == name)
            return 100 + i;
    return 0;
}
bool PartyCliFindPlayer (unsigned partyId, unsigned playerId, unsigned * position) {
    *position = 0;
    // Every id given out by CharCliPlayerFindByName is at least 100, so a name listed in
    // s_partyNames counts as both known and in party 0.
    return partyId == 0 && playerId >= 100;
}
bool TradeCliIsPartnerName (const wchar_t name[]) {
    return !s_tradePartner.empty() && s_tradePartner == name;
}
void GcFriendAdd (const wchar_t[], const wchar_t[], unsigned) {}
void GcFriendRename (const uint32_t[4], const wchar_t[]) {}
void GcFriendUpdate (const uint32_t[4], const wchar_t[], unsigned) {}
void GcSetPlayerStatus (unsigned) {}
std::vector<GuildMember> s_guildMembers;
// The log-in connection knows identifier {7, 0, ...} as "Known Name", with
// a longer name field filled to its end.
bool GcFindByGuid (const uint8_t guid[16], GcGuidEntry * entry) {
    if (guid[0] == 9) {
        // Fills the whole entry with one byte value, so the name has no terminating zero within
        // its field. A reader has to stop at the field's length by itself.
        std::memset(entry, 0x41, sizeof(*entry));
        return true;
    }
    if (guid[0] != 7)
        return false;
    wcscpy(entry->name, L"Known Name");
    return true;
}
const GuildMember * GuildCliFindMemberByCursor (unsigned * cursor) {
    // Hands out one member per call and moves the caller's cursor; at the end it returns null and
    // leaves the cursor alone.
    return *cursor < s_guildMembers.size() ? &s_guildMembers[(*cursor)++] : nullptr;
}
std::vector<PartyPlayer> s_partyPlayers;
unsigned MissionCliGetPlayerId () {
    // The own player is id 1, which the completion must leave out of the party's names.
    return 1;
}
unsigned PartyCliGetPlayerCount (unsigned partyId) {
    return partyId == 0 ? (unsigned)s_partyPlayers.size() : 0;
}
const PartyPlayer * PartyCliGetPlayer (unsigned partyId, unsigned index) {
    return partyId == 0 && index < s_partyPlayers.size() ? &s_partyPlayers[index] : nullptr;
}
const wchar_t * CharCliPlayerGetName (unsigned playerId) {
    // Names by player id, with blanks and a tag that must be stripped before use. Ids from 5 on
    // have no name and give null.
    static const wchar_t * const s_names[] = { L"", L"  Own Name", L" Pa Rty (x)", L"Absent", L"Mate" };
    return playerId < 5 ? s_names[playerId] : nullptr;
}
const wchar_t * GuildCliGetPlayerName () {
    return s_ownName.empty() ? nullptr : s_ownName.c_str();
}
HSound SndPlay (const wchar_t filename[], uint32_t flags) {
    EXPECT_EQ(flags, 0x40u);
    unsigned stream = 0;
    // The file name is resolved to its archive id, so that a test can compare numbers instead of
    // coded paths.
    s_sounds.push_back(std::to_wstring(ExtractArchiveFileId(filename, &stream)));
    return {};
}
void GcLogin (const wchar_t account[], const wchar_t password[], const wchar_t character[], const wchar_t extra[]) {
    EXPECT_STREQ(account, L"");
    EXPECT_STREQ(password, L"");
    EXPECT_STREQ(character, L"");
    EXPECT_STREQ(extra, L"");
    ++s_logins;
}

namespace {

// Adds the log, the name completion and records of outgoing calls to the filter fixture, since a
// whisper passes the word filter and depends on the clock. The base SetUp comes first so that the
// test clock is in place before the log starts.
class ChatWhisperTest : public ChatFilter {
protected:
    void SetUp () override {
        ChatFilter::SetUp();
        s_prefFlags.clear();
        s_posts.clear();
        s_broadcasts.clear();
        s_sounds.clear();
        s_filterLevel = 0;
        s_logins = 0;
        s_partyNames.clear();
        FriendClear();
        s_guildMembers.clear();
        s_tradePartner.clear();
        s_ownName.clear();
        s_partyPlayers.clear();
        // Starting the log also empties the edit line's stored texts. The new log is held, so
        // tests that look at whisper lines call ChatLogRelease first.
        ChatLogInit();
        // Whisper names are remembered only while completion is enabled, so without this the name
        // tests would find nothing.
        ChatEditEnableCompletion();
    }
    void TearDown () override {
        ChatEditDisableCompletion();
        ChatLogTerm();
        ChatFilter::TearDown();
    }
    // Friends as the friends list holds them: server categories from the
    // authentication server's answers, the others added by the client.
    static void SetFriends (const std::vector<std::pair<std::wstring, unsigned>> & friends) {
        FriendClear();
        for (const auto & [name, category] : friends) {
            // Categories from 3 up are added directly. The lower ones arrive as answer records
            // through the friends module's own event handler.
            if (category >= 3) {
                FriendAdd(name.c_str(), name.c_str(), category);
                continue;
            }
            // The record is zeroed and at most 19 characters are copied into a name, which keeps
            // the last of 20 as its terminator.
            GcNetEventFriendAnswer answer = {};
            answer.kind = GC_NET_EVENT_FRIEND_ANSWER;
            answer.category = category;
            wcsncpy(answer.friendName, name.c_str(), 19);
            wcsncpy(answer.characterName, name.c_str(), 19);
            DeliverTo(FriendCliOnNetEvent, answer.kind, &answer, sizeof(answer));
        }
    }
    static void Deliver (uint32_t kind, const void * record, unsigned bytes) {
        DeliverTo(ChatOnNetEvent, kind, record, bytes);
    }
    // Builds the event as a handler receives it: the message head directly followed by the record
    // in one buffer, with hdr.bytes covering both. Passing fewer bytes than the record has makes a
    // truncated message.
    static void DeliverTo (FEventHandler handler, uint32_t kind, const void * record, unsigned bytes) {
        std::vector<uint8_t> data(sizeof(EventMessage) + bytes);
        EventMessage msg = { kind, 0, bytes };
        std::memcpy(data.data(), &msg, sizeof(msg));
        std::memcpy(data.data() + sizeof(msg), record, bytes);
        EventHdr hdr = {};
        hdr.id = EVENT_MESSAGE;
        hdr.bytes = (unsigned)data.size();
        handler(hdr, data.data());
    }
    static void Whisper (const wchar_t name[], const wchar_t text[]) {
        // A whisper has a variable length: the fixed record, then the text with its terminating
        // zero. The size delivered is therefore computed from the text.
        std::vector<uint8_t> record(sizeof(GcNetEventWhisper) + (std::wcslen(text) + 1) * sizeof(wchar_t));
        GcNetEventWhisper e = {};
        e.kind = GC_NET_EVENT_WHISPER;
        wcsncpy(e.senderName, name, 20);
        std::memcpy(record.data(), &e, sizeof(e));
        std::memcpy(record.data() + sizeof(e), text, (std::wcslen(text) + 1) * sizeof(wchar_t));
        Deliver(GC_NET_EVENT_WHISPER, record.data(), (unsigned)record.size());
    }
    // Joins channel and text as "14:1645(...)", so that one comparison checks the lines, their
    // channels and their order.
    static std::vector<std::wstring> Texts () {
        std::vector<std::wstring> texts;
        for (const Post & p : s_posts)
            texts.push_back(std::to_wstring(p.channel) + L":" + p.text);
        return texts;
    }
};

using Strings = std::vector<std::wstring>;

TEST_F(ChatWhisperTest, HeldUntilReleasedThenShownInOrder) {
    Whisper(L"Ann", L"one");
    Whisper(L"Bob", L"two");
    EXPECT_TRUE(s_posts.empty());
    // Release does two things: it shows the waiting whispers in order and lets later ones through
    // at once, as "three" shows. After the hold "four" waits again, and the count stays at 3.
    ChatLogRelease();
    EXPECT_EQ(Texts(), (Strings{ L"14:1645(<quote=3>Ann|<quote>one)", L"14:1645(<quote=3>Bob|<quote>two)" }));
    Whisper(L"Ann", L"three");
    EXPECT_EQ(s_posts.size(), 3u);
    ChatLogHold();
    Whisper(L"Ann", L"four");
    EXPECT_EQ(s_posts.size(), 3u);
}

TEST_F(ChatWhisperTest, HeldWhispersAreBoundedInCountAndCharacters) {
    CLogCapture log;
    // Sends ten more than the limit, numbered from 0, so that "0" to "9" are dropped and "10" is
    // the oldest left.
    for (unsigned i = 0; i < CHAT_HELD_WHISPERS_MAX + 10; ++i)
        Whisper(L"Ann", std::to_wstring(i).c_str());
    ChatLogRelease();
    ASSERT_EQ(s_posts.size(), CHAT_HELD_WHISPERS_MAX);
    EXPECT_EQ(s_posts.front().text, L"1645(<quote=3>Ann|<quote>10)");
    EXPECT_EQ(s_posts.back().text, L"1645(<quote=3>Ann|<quote>" + std::to_wstring(CHAT_HELD_WHISPERS_MAX + 9) + L")");
    EXPECT_TRUE(log.Contains("the oldest is dropped"));
    // Long whispers: the oldest go once the characters pass the bound.
    ChatLogHold();
    s_posts.clear();
    const std::wstring longText(32000, L'w');
    for (unsigned i = 0; i < 12; ++i)
        Whisper(L"Bob", (std::to_wstring(i) + longText).c_str());
    ChatLogRelease();
    // A whisper costs its name (3), its number (1 digit) and the 32000 characters of text, so
    // 32004 divided into the bound gives the count that fits.
    const size_t kept = CHAT_HELD_WHISPER_CHARS_MAX / (3 + 1 + longText.size());
    ASSERT_EQ(s_posts.size(), kept);
    // The part in front of the number has 25 characters, so 26 include its single digit. Of the 12
    // whispers sent the last ones are kept, so the first one shown has the number 12 - kept.
    EXPECT_EQ(s_posts.front().text.substr(0, 26), L"1645(<quote=3>Bob|<quote>" + std::to_wstring(12 - kept));
}

TEST_F(ChatWhisperTest, SoundOncePerSenderWithinThreeMinutes) {
    ChatLogRelease();
    Whisper(L"Ann", L"a");
    Whisper(L"Ann", L"b");
    EXPECT_EQ(s_sounds, (Strings{ L"152357" }));
    TimeAdvance(179999);
    Whisper(L"Ann", L"c");
    EXPECT_EQ(s_sounds.size(), 1u);
    // The full three minutes are counted from "c", so the sound is due whether or not the silent
    // whisper started the wait anew.
    TimeAdvance(180000);
    Whisper(L"Ann", L"d");
    EXPECT_EQ(s_sounds.size(), 2u);
    // Only the sound is held back; the line of each whisper is still shown.
    EXPECT_EQ(s_posts.size(), 4u);
}

TEST_F(ChatWhisperTest, WhisperersRememberedAreBounded) {
    ChatLogRelease();
    // One sender more than the list holds, each sounding once. The clock does not move here, so a
    // second sound for "W0" can only mean that it was forgotten.
    for (unsigned i = 0; i <= CHAT_WHISPERERS_MAX; ++i)
        Whisper((L"W" + std::to_wstring(i)).c_str(), L"a");
    EXPECT_EQ(s_sounds.size(), CHAT_WHISPERERS_MAX + 1);
    // The least recent was forgotten: its next whisper sounds again; the
    // most recent ones still do not.
    Whisper(L"W0", L"b");
    Whisper((L"W" + std::to_wstring(CHAT_WHISPERERS_MAX)).c_str(), L"b");
    EXPECT_EQ(s_sounds.size(), CHAT_WHISPERERS_MAX + 2);
}

TEST_F(ChatWhisperTest, SuppressedWhisperIsDroppedSilently) {
    ChatLogRelease();
    s_filterLevel = 1;
    WriteIni({ { L"nasty", { L"Suppress" } } });
    // The first whisper has the word in its text, the second in its sender's name, and either is
    // enough to drop it. A dropped whisper leaves no line, no sound and no name to answer to.
    Whisper(L"Ann", L"a nasty word");
    Whisper(L"nasty", L"hello");
    EXPECT_TRUE(s_posts.empty());
    EXPECT_TRUE(s_sounds.empty());
    EXPECT_EQ(ChatEditGetHistoryHead(), nullptr);
}

TEST_F(ChatWhisperTest, KnownPlayersOnly) {
    ChatLogRelease();
    // With flag 85 on, a whisper needs a known sender. Party members, friends of categories 1 and
    // 3 and the trade partner get through; category 2 and strangers do not. "Tr4" and "Other4"
    // share category 4, so the trade alone makes the difference.
    s_prefFlags = { 85 };
    s_partyNames = { L"Pal" };
    SetFriends({ { L"Fr1", 1 }, { L"Ign", 2 }, { L"Fr3", 3 }, { L"Tr4", 4 }, { L"Other4", 4 } });
    s_tradePartner = L"Tr4";
    for (const wchar_t * name : { L"Pal", L"Fr1", L"Ign", L"Fr3", L"Tr4", L"Other4", L"Stranger" })
        Whisper(name, L"hi");
    EXPECT_EQ(Texts(), (Strings{ L"14:1645(<quote=3>Pal|<quote>hi)", L"14:1645(<quote=3>Fr1|<quote>hi)", L"14:1645(<quote=3>Fr3|<quote>hi)", L"14:1645(<quote=3>Tr4|<quote>hi)" }));
    EXPECT_EQ(s_sounds.size(), 4u);
}

// The chat line is marked-up text: a whisperer's name and text of markup
// reach it as their characters, so they draw no colour and make no link.
TEST_F(ChatWhisperTest, AWhisperOfMarkupReachesTheLineAsItsCharacters) {
    ChatLogRelease();
    Whisper(L"<c=#ff0000>R</c>", L"<a=1>click me</a>");
    // The name counts as 16 characters, its markup included, which shows that nothing was stripped
    // or interpreted.
    EXPECT_EQ(Texts(), (Strings{ L"14:1645(<quote=16><c=#ff0000>R</c>|<quote><a=1>click me</a>)" }));
}

TEST_F(ChatWhisperTest, Notices) {
    GcNetEventNotice notice = {};
    notice.kind = GC_NET_EVENT_NOTICE;
    notice.code = 118;
    notice.value = 7;
    wcscpy(notice.name, L"Ann");
    wcscpy(notice.text, L"more");
    const unsigned textId = ChatNoticeText(118);
    ASSERT_NE(textId, 0u);
    Deliver(GC_NET_EVENT_NOTICE, &notice, sizeof(notice));
    // Code 118 gives two lines: text 1917 with the name, then the notice text with value, name and
    // text. The name also becomes the most recent whisper name.
    EXPECT_EQ(Texts(), (Strings{ L"10:1917(<quote=3>Ann)", L"10:" + std::to_wstring(textId) + L"(7|<quote=3>Ann|<quote=4>more)" }));
    EXPECT_STREQ(ChatEditGetHistoryHead(), L"Ann");

    // Code 2, the echo of a delivered whisper: the name it went to becomes
    // the most recent whisper name, and the one line names it and its text.
    s_posts.clear();
    notice.code = 2;
    wcscpy(notice.name, L"Cy Dee");
    wcscpy(notice.text, L"see you");
    Deliver(GC_NET_EVENT_NOTICE, &notice, sizeof(notice));
    // The text id is still the one looked up for code 118; code 2 uses the same text but has no
    // 1917 line before it.
    EXPECT_EQ(Texts(), (Strings{ L"10:" + std::to_wstring(textId) + L"(7|<quote=6>Cy Dee|<quote=7>see you)" }));
    EXPECT_STREQ(ChatEditGetHistoryHead(), L"Cy Dee");

    s_posts.clear();
    notice.code = 123;
    Deliver(GC_NET_EVENT_NOTICE, &notice, sizeof(notice));
    // Code 123 shows no line. It starts a log-in only if the notice table has a text for it, so
    // the expectation asks the same table.
    EXPECT_EQ(s_logins, ChatNoticeText(123) ? 1u : 0u);
    EXPECT_TRUE(s_posts.empty());

    GcNetEventFlag flag = { GC_NET_EVENT_FLAG, 0 };
    Deliver(GC_NET_EVENT_FLAG, &flag, sizeof(flag));
    flag.flag = 1;
    Deliver(GC_NET_EVENT_FLAG, &flag, sizeof(flag));
    GcNetEventNamedCode named = {};
    named.kind = GC_NET_EVENT_NAMED_CODE;
    wcscpy(named.name, L"Bob");
    Deliver(GC_NET_EVENT_NAMED_CODE, &named, sizeof(named));
    GcNetEventCount count = { GC_NET_EVENT_COUNT, 29 };
    Deliver(GC_NET_EVENT_COUNT, &count, sizeof(count));
    count.count = 30;
    Deliver(GC_NET_EVENT_COUNT, &count, sizeof(count));
    EXPECT_EQ(Texts(), (Strings{ L"13:1925", L"10:1890(<quote=3>Bob)", L"10:1892(29)", L"10:1892(30)", L"10:1926" }));

    // '0': the name of a known identifier; an unknown one shows nothing; a
    // name that fills its field is cut at the field's end.
    s_posts.clear();
    GcNetEventIdentifier identifier = { GC_NET_EVENT_IDENTIFIER, { 7 } };
    Deliver(GC_NET_EVENT_IDENTIFIER, &identifier, sizeof(identifier));
    identifier.identifier[0] = 8;
    Deliver(GC_NET_EVENT_IDENTIFIER, &identifier, sizeof(identifier));
    identifier.identifier[0] = 9;
    Deliver(GC_NET_EVENT_IDENTIFIER, &identifier, sizeof(identifier));
    // The name of identifier 9 has no terminator, so exactly the 20 characters of its field
    // appear. Identifier 8 is unknown and adds no line.
    EXPECT_EQ(Texts(), (Strings{ L"10:1891(<quote=10>Known Name)", L"10:1891(<quote=20>" + std::wstring(20, 0x4141) + L")" }));
    // With 19 bytes the identifier is cut off. Its first byte would still be recognised, so an
    // unchanged count shows that the length is checked before the content.
    Deliver(GC_NET_EVENT_IDENTIFIER, &identifier, 19);
    EXPECT_EQ(s_posts.size(), 2u);

    // A record shorter than its kind's is ignored.
    s_posts.clear();
    Deliver(GC_NET_EVENT_COUNT, &count, 4);
    Deliver(GC_NET_EVENT_NOTICE, &notice, 100);
    EXPECT_TRUE(s_posts.empty());
}

TEST_F(ChatWhisperTest, WhisperNamesMostRecentFirstAtMostEight) {
    for (unsigned i = 0; i < 9; ++i)
        ChatEditAddWhisperName((L"P" + std::to_wstring(i)).c_str());
    EXPECT_STREQ(ChatEditGetHistoryHead(), L"P8");
    s_ownName = L"P7";
    // Setting s_ownName tells the module nothing, so the set is rebuilt by hand.
    ChatEditRebuildCompletion();
    TArray<wchar_t> set;
    ChatEditGetCompletionSet(&set);
    // The set is one array of zero-terminated texts, so the loop steps by each text's length plus
    // 1 until the array ends.
    std::vector<std::wstring> names;
    for (unsigned at = 0; at < set.Count(); at += (unsigned)std::wcslen(set.Ptr() + at) + 1)
        names.push_back(texttest::Show(set.Ptr() + at));
    // P0 was replaced by the ninth; the own name is left out.
    EXPECT_EQ(names, (Strings{ L"8(P8)", L"8(P6)", L"8(P5)", L"8(P4)", L"8(P3)", L"8(P2)", L"8(P1)" }));

    // Party players present, not the own player, names cut to the first
    // name; one that is the own name is left out.
    s_ownName = L"Mate";
    // Player 1 is the own player, 3 is not present, 4 bears the own name and 9 has no name, so
    // only 2 remains, as "PaRty". With the eight whisper names, among them "P7" now that it is no
    // longer the own name, this makes nine.
    s_partyPlayers = { { 1, 0, 1 }, { 2, 0, 1 }, { 3, 0, 0 }, { 4, 0, 1 }, { 9, 0, 1 } };
    ChatEditRebuildCompletion();
    ChatEditGetCompletionSet(&set);
    names.clear();
    for (unsigned at = 0; at < set.Count(); at += (unsigned)std::wcslen(set.Ptr() + at) + 1)
        names.push_back(texttest::Show(set.Ptr() + at));
    ASSERT_EQ(names.size(), 9u);
    EXPECT_EQ(names.back(), L"8(PaRty)");

    // Equal over 20 characters: moved to the front, nothing new.
    ChatEditAddWhisperName(L"P3");
    EXPECT_STREQ(ChatEditGetHistoryHead(), L"P3");
    ChatEditAddWhisperName(L"ABCDEFGHIJKLMNOPQRST1");
    ChatEditAddWhisperName(L"ABCDEFGHIJKLMNOPQRST2");
    // The two names agree in their first 20 characters, A to T, so the second finds the existing
    // entry, which keeps its spelling with "1" at the end.
    EXPECT_STREQ(ChatEditGetHistoryHead(), L"ABCDEFGHIJKLMNOPQRST1");
}

TEST_F(ChatWhisperTest, CompletionOffersOnlineFriendsThenGuildMembers) {
    SetFriends({ { L"Off", 1 }, { L"On", 1 } });
    // Presence: "On" is online as character "OnChar"; "Off" was reported
    // offline (status 0).
    for (auto [name, status] : { std::pair{ L"On", 2u }, std::pair{ L"Off", 0u } }) {
        GcNetEventFriendPresence presence = {};
        presence.kind = GC_NET_EVENT_FRIEND_PRESENCE;
        wcscpy(presence.friendName, name);
        presence.status = status;
        wcscpy(presence.characterName, status ? L"OnChar" : L"OffChar");
        DeliverTo(FriendCliOnNetEvent, presence.kind, &presence, sizeof(presence));
    }
    // One member online, one offline, and the own character, which must be left out although it is
    // online.
    s_guildMembers.resize(3);
    const std::pair<const wchar_t *, uint32_t> members[] = { { L"GuildOn", 1 }, { L"GuildOff", 0 }, { L"Own", 3 } };
    for (unsigned i = 0; i < 3; ++i) {
        s_guildMembers[i] = {};
        wcscpy(s_guildMembers[i].name, members[i].first);
        s_guildMembers[i].status = members[i].second;
    }
    s_ownName = L"Own";
    // Adding a name rebuilds the set. The friend and guild data above were set without a notice to
    // the edit line, so they enter the set here.
    ChatEditAddWhisperName(L"Ann");
    TArray<wchar_t> set;
    ChatEditGetCompletionSet(&set);
    std::vector<std::wstring> names;
    for (unsigned at = 0; at < set.Count(); at += (unsigned)std::wcslen(set.Ptr() + at) + 1)
        names.push_back(texttest::Show(set.Ptr() + at));
    // By their character names; the own name is left out.
    EXPECT_EQ(names, (Strings{ L"8(Ann)", L"8(OnChar)", L"8(GuildOn)" }));
}

TEST_F(ChatWhisperTest, CompletionChangeIsBroadcastOnlyOnChange) {
    // Drops what the set-up broadcast, so that the rebuild of an unchanged set can be seen to send
    // nothing.
    s_broadcasts.clear();
    ChatEditRebuildCompletion();
    EXPECT_TRUE(s_broadcasts.empty());
    ChatEditAddWhisperName(L"Ann");
    EXPECT_EQ(s_broadcasts, (std::vector<uint32_t>{ UI_MSG_CHAT_NAMES_CHANGED }));
    GcNetEventListChange change = { GC_NET_EVENT_FRIEND_CHANGE };
    std::vector<uint8_t> data(sizeof(EventMessage) + sizeof(change));
    EventMessage msg = { GC_NET_EVENT_FRIEND_CHANGE, 0, sizeof(change) };
    std::memcpy(data.data(), &msg, sizeof(msg));
    std::memcpy(data.data() + sizeof(msg), &change, sizeof(change));
    EventHdr hdr = {};
    hdr.bytes = (unsigned)data.size();
    ChatEditOnNetEvent(hdr, data.data());
    // The friend change triggers a rebuild, but the names come out the same, so the count stays at
    // one.
    EXPECT_EQ(s_broadcasts.size(), 1u);
    // Disabled: names are not kept.
    ChatEditDisableCompletion();
    ChatEditAddWhisperName(L"Bob");
    EXPECT_STREQ(ChatEditGetHistoryHead(), L"Ann");
}

} // namespace

namespace {

// Runs real dumps to disk. It needs a string file for the text decoder and a user-data folder of
// its own, so that file numbering starts from an empty place.
class ChatDumpTest : public ChatWhisperTest {
protected:
    void SetUp () override {
        ChatWhisperTest::SetUp();
        wchar_t dir[260];
        ASSERT_NE(OsGetTempPath(260, dir), 0u);
        // Set after the base SetUp, which assigns the plain temp folder. The temp path already
        // ends in a backslash, so the name is appended directly.
        s_userData = std::wstring(dir) + L"chatdumptest";
        m_folder = s_userData + L"\\ChatDumps";
        // Removes what an interrupted run left; an old zq000.txt would shift the numbers that the
        // tests expect.
        RemoveAll();
        // The strings the dump decodes: a line (string 1 with its text) and
        // the line break (string 2).
        m_strings = std::wstring(dir) + L"chatdumpstrings" + std::to_wstring(++s_stringFiles) + L".dat";
        // The order of the strings fixes their numbers: 0 is empty, 1 is the line and 2 is the
        // break.
        ASSERT_TRUE(TestWriteFile(m_strings, TextWriterPlain(L"") + TextWriterPlain(L"%str1%") + TextWriterPlain(L"\n")));
        TextSetDownloadFunc(nullptr, 4);
        const wchar_t * paths[] = { m_strings.c_str() };
        TextSetLanguageFiles(0, 1, paths);
    }
    // A line of the log as the comm channel hands it over: coded.
    static void Add (const wchar_t text[], unsigned channel) { ChatLogAdd(texttest::Coded(text).c_str(), channel); }
    // Dumps and waits for the decode that writes the file.
    static void Dump () {
        ChatLogDump();
        // The wait is measured in real time, since the test clock stands still while it runs. The
        // unsigned difference stays right even when the tick count wraps around.
        const DWORD start = GetTickCount();
        while (ITextActiveRequests()) {
            if (GetTickCount() - start > FILE_TEST_DEADLINE_MS) {
                ADD_FAILURE() << "the dump's text was not decoded after " << FILE_TEST_DEADLINE_MS << " ms";
                return;
            }
            Sleep(1);
            // Decoding finishes only as it is polled here, so ChatLogDump alone does not mean that
            // the file exists yet.
            TextTestPoll();
        }
    }
    void TearDown () override {
        RemoveAll();
        ChatWhisperTest::TearDown();
        FileTestWaitClosed(m_strings);
        OsFileDeleteChecked(m_strings.c_str());
    }
    void RemoveAll () {
        TArray<PathFoundFile> files;
        // Windows removes a directory only when it is empty, so the files go first, then the dump
        // folder, then its parent. Failures are ignored because the folders may not exist.
        PathFindFiles(&files, (m_folder + L"\\*").c_str(), PATH_FIND_FILES);
        for (unsigned i = 0; i < files.Count(); ++i)
            OsFileDeleteChecked(files[i].path);
        OsRemoveDirectory(m_folder.c_str());
        OsRemoveDirectory(s_userData.c_str());
    }
    // Creates an empty dump file with the given number, which is enough to mark that number as
    // taken.
    void Touch (unsigned number) {
        wchar_t name[16];
        std::swprintf(name, 16, L"zq%03u.txt", number);
        HFile file = FileOpen((m_folder + L"\\" + name).c_str(), FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        HandleClose(file);
    }
    std::wstring Read (const wchar_t name[]) {
        const std::wstring path = m_folder + L"\\" + name;
        FileTestWaitClosed(path);
        HFile file = FileOpen(path.c_str(), FILE_OPEN_READ, nullptr);
        if (!file)
            return L"<missing>";
        unsigned bytes = 0;
        const void * data = FileLock(file, &bytes);
        // Takes the whole content by its byte length, not up to a zero, so the terminator at the
        // end of the file becomes part of the result.
        std::wstring text(static_cast<const wchar_t *>(data), bytes / sizeof(wchar_t));
        FileUnlock(file, data);
        HandleClose(file);
        return text;
    }
    std::wstring m_folder;
    std::wstring m_strings;
    static inline unsigned s_stringFiles = 0;
};

TEST_F(ChatDumpTest, WritesTheVisibleLinesWithCrLf) {
    Add(L"hello", 10);
    Add(L"hidden", 0);
    Add(L"two\nlines", 14);
    s_prefFlags = { 4 }; // hides channel 0
    Dump();
    // Each line is followed by two breaks, and a break inside a line is also written as CR LF. The
    // text has 23 characters, and the file ends with one zero after them. The line on channel 0 is
    // left out.
    EXPECT_EQ(Read(L"zq000.txt"), std::wstring(L"hello\r\n\r\ntwo\r\nlines\r\n\r\n", 23) + L'\0');
    EXPECT_EQ(Texts(), (Strings{ L"10:37650(" + m_folder + L"\\zq000.txt)" }));
}

TEST_F(ChatDumpTest, AFailedWriteIsNotReportedAsWritten) {
    Add(L"hello", 10);
    {
        // The fault lasts as long as this block, so the dump after it writes normally. With 0 the
        // very first write to zq000.txt fails.
        CFileFaults faults(L"zq000.txt");
        faults.FailWritesAfter(0);
        Dump();
    }
    EXPECT_TRUE(s_posts.empty());
    // The next dump, which can write, reports its file.
    Dump();
    EXPECT_EQ(Texts().size(), 1u);
}

TEST_F(ChatDumpTest, NumbersAfterTheLargestThenTheFirstFree) {
    Add(L"x", 10);
    Dump(); // creates the folder and zq000.txt
    // Takes the numbers 1 to 998 except 5. The next dump goes one past the largest, to 999; with
    // the top taken, the one after it falls back to the gap at 5.
    for (unsigned n = 1; n < 999; ++n) {
        if (n != 5)
            Touch(n);
    }
    Dump();
    EXPECT_EQ(Read(L"zq999.txt").substr(0, 1), L"x");
    Dump();
    EXPECT_EQ(Read(L"zq005.txt").substr(0, 1), L"x");
    s_posts.clear();
    Dump();
    EXPECT_EQ(Texts(), (Strings{ L"10:37651(" + m_folder + L")" }));
}

TEST_F(ChatDumpTest, NothingWithoutLinesOrFolder) {
    // An empty log creates neither file nor folder. The open below relies on that, since it puts a
    // file where the user-data folder would be.
    Dump();
    EXPECT_EQ(Read(L"zq000.txt"), L"<missing>");
    EXPECT_TRUE(s_posts.empty());
    // The user-data "folder" is a file: the dump folder cannot be made.
    HFile file = FileOpen(s_userData.c_str(), FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(file);
    HandleClose(file);
    Add(L"x", 10);
    Dump();
    EXPECT_TRUE(s_posts.empty());
    FileTestWaitClosed(s_userData);
    // Deleted as a file here, because RemoveAll would only try to remove this path as a directory.
    OsFileDeleteChecked(s_userData.c_str());
}

} // namespace
