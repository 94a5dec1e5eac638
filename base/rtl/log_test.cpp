#include "base/rtl/log.h"

#include "base/rtl/err.h"
#include "base/rtl/prop.h"
#include "base/rtl/testcatch.h"
#include "base/rtl/time.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Message {
    int severity;
    std::wstring text;
    bool operator== (const Message &) const = default;
};

// Everything left for the reader, oldest first; the end reads as
// (LOG_END, null).
std::vector<Message> Drain (LogQueue * reader) {
    std::vector<Message> messages;
    for (;;) {
        int severity = -1;
        const wchar_t * text = LogQueueNext(reader, &severity);
        if (!text) {
            EXPECT_EQ(severity, LOG_END);
            return messages;
        }
        messages.push_back({ severity, text });
    }
}

// A reader that is closed when the test leaves its scope, even on a failed
// check, so that one failure does not leave the history held.
class Reader {
public:
    explicit Reader(unsigned flags)
        : m_queue(LogQueueCreate(flags)) {}
    ~Reader() { Close(); }
    Reader(const Reader &) = delete;
    Reader & operator= (const Reader &) = delete;
    void Close () {
        if (m_queue)
            LogQueueDestroy(m_queue);
        m_queue = nullptr;
    }
    operator LogQueue * () const { return m_queue; }

private:
    LogQueue * m_queue;
};

std::wstring Xs (size_t n) {
    return std::wstring(n, L'x');
}

void LogWideV (int severity, const wchar_t format[], ...) {
    va_list args;
    va_start(args, format);
    LogMsgV(severity, format, args);
    va_end(args);
}

TEST(Log, FormatsWithTheWindowsConvention) {
    Reader reader(0);
    LogMsg(0, "%s and %S, %d%%", "narrow", L"wide", 42);
    LogMsg(1, L"%s and %S, %u", L"wide", "narrow", 7u);
    LogWideV(2, L"%s|%c|%I64u", L"v", L'c', 1ull << 40);
    LogMsg(3, "%I64d", -5ll);
    // A percent sign in the formatted text stays as it is.
    LogMsg(2, "Unable to open '%s'", "c:\\100%s\\%d.txt");
    LogMsg(2, L"%s", L"%S%n");
    const std::vector<Message> expected = {
        { 0, L"narrow and wide, 42%" },
        { 1, L"wide and narrow, 7" },
        { 2, L"v|c|1099511627776" },
        { 3, L"-5" },
        { 2, L"Unable to open 'c:\\100%s\\%d.txt'" },
        { 2, L"%S%n" },
    };
    EXPECT_EQ(Drain(reader), expected);
}

TEST(Log, LongLinesAreCutTo1023Characters) {
    struct EntryPoint {
        const char * name;
        void (*log)(const std::wstring & text, int line);
    };
    // The throttled calls give each line its own source line.
    static const EntryPoint s_entryPoints[] = {
        { "narrow", [] (const std::wstring & text, int) { LogMsg(1, "%s", std::string(text.begin(), text.end()).c_str()); } },
        { "wide", [] (const std::wstring & text, int) { LogMsg(1, L"%s", text.c_str()); } },
        { "narrow throttled", [] (const std::wstring & text, int line) { LogMsgThrottled(1, __FILE__, line, "%s", std::string(text.begin(), text.end()).c_str()); } },
        { "wide throttled", [] (const std::wstring & text, int line) { LogMsgThrottled(1, __FILE__, line, L"%s", text.c_str()); } },
    };
    static const size_t s_lengths[] = { 0, 1022, 1023, 1024, 1025, 5000 };
    Reader reader(0);
    for (const EntryPoint & e : s_entryPoints) {
        for (size_t length : s_lengths) {
            SCOPED_TRACE(testing::Message() << e.name << " " << length);
            e.log(Xs(length), (int)(&e - s_entryPoints) * 10000 + (int)length);
            std::vector<Message> got = Drain(reader);
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].text, Xs(length < 1023 ? length : 1023));
        }
    }
}

TEST(Log, NarrowTextIsWidenedFromTheAnsiCodePage) {
    Reader reader(0);
    // Bytes outside ASCII are characters of the code page, not UTF-8.
    LogMsg(2, "%s", "caf\xe9");
    std::vector<Message> got = Drain(reader);
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].text.size(), 4u);
    EXPECT_EQ(got[0].text.substr(0, 3), L"caf");
    EXPECT_GE(got[0].text[3], 0x80);
}

TEST(Log, ReaderFromTheOldestReadsTheWholeHistory) {
    Reader keeper(0);
    LogMsg(0, "one");
    LogMsg(1, "two");
    LogMsg(2, "three");
    Reader later(0);
    Reader whole(LOG_QUEUE_FLAG_FROM_OLDEST);
    LogMsg(3, "four");

    const std::vector<Message> all = { { 0, L"one" }, { 1, L"two" }, { 2, L"three" }, { 3, L"four" } };
    EXPECT_EQ(Drain(whole), all);
    EXPECT_EQ(Drain(whole), std::vector<Message>()); // stays at the end
    EXPECT_EQ(Drain(later), std::vector<Message>({ { 3, L"four" } }));
    EXPECT_EQ(Drain(keeper), all);

    LogMsg(1, "five");
    for (LogQueue * reader : { (LogQueue *)keeper, (LogQueue *)later, (LogQueue *)whole })
        EXPECT_EQ(Drain(reader), std::vector<Message>({ { 1, L"five" } }));
}

TEST(Log, MessagesBehindEveryReaderAreFreed) {
    Reader slow(0);
    LogMsg(2, "a");
    LogMsg(2, "b");
    LogMsg(2, "c");
    Reader fast(LOG_QUEUE_FLAG_FROM_OLDEST);
    EXPECT_EQ(Drain(fast).size(), 3u);

    int severity;
    const wchar_t * a = LogQueueNext(slow, &severity);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a, L"a");
    // A text returned stays until its reader moves on, whatever the
    // other readers do.
    EXPECT_EQ(Drain(fast).size(), 0u);
    EXPECT_STREQ(a, L"a");
    EXPECT_STREQ(LogQueueNext(slow, &severity), L"b"); // frees "a"

    {
        Reader probe(LOG_QUEUE_FLAG_FROM_OLDEST);
        EXPECT_EQ(Drain(probe), std::vector<Message>({ { 2, L"b" }, { 2, L"c" } }));
    }
    // Closing the slow reader frees what only it held.
    slow.Close();
    Reader probe(LOG_QUEUE_FLAG_FROM_OLDEST);
    EXPECT_EQ(Drain(probe), std::vector<Message>());
}

TEST(Log, AReaderThatNeverReadsKeepsABoundedHistory) {
    Reader idle(0);
    Reader holder(0);
    LogMsg(2, "first");
    int severity;
    const wchar_t * first = LogQueueNext(holder, &severity);
    ASSERT_NE(first, nullptr);
    for (unsigned i = 0; i < LOG_HISTORY_MAX_MESSAGES + 10; ++i)
        LogMsg(1, "line %u", i);
    EXPECT_EQ(LogHistoryCount(), LOG_HISTORY_MAX_MESSAGES);
    // The text a reader holds survives; the oldest others went first.
    EXPECT_STREQ(first, L"first");
    std::vector<Message> rest = Drain(idle);
    ASSERT_EQ(rest.size(), LOG_HISTORY_MAX_MESSAGES);
    EXPECT_EQ(rest[0].text, L"first");
    EXPECT_EQ(rest[1].text, L"line 11");
    EXPECT_EQ(rest.back().text, L"line 4105");
}

TEST(Log, AFloodOfOneLineIsCountedNotKept) {
    Reader reader(0);
    LogMsg(2, "before");
    for (unsigned i = 0; i < 10000; ++i)
        LogMsg(2, "refused");
    LogMsg(1, "refused"); // another severity is another line
    LogMsg(1, "after");
    EXPECT_EQ(LogHistoryCount(), LOG_REPEATS_KEPT + 4u);
    std::vector<Message> expected = { { 2, L"before" } };
    for (unsigned i = 0; i < LOG_REPEATS_KEPT; ++i)
        expected.push_back({ 2, L"refused" });
    expected.push_back({ 2, L"(the line above repeated " + std::to_wstring(10000 - LOG_REPEATS_KEPT) + L" more times)" });
    expected.push_back({ 1, L"refused" });
    expected.push_back({ 1, L"after" });
    EXPECT_EQ(Drain(reader), expected);
    // A run still going is counted up to the read; the next copy is a line
    // again.
    for (unsigned i = 0; i < 10; ++i)
        LogMsg(0, "again");
    expected = { { 0, L"again" }, { 0, L"again" }, { 0, L"again" }, { 0, L"(the line above repeated 7 more times)" } };
    EXPECT_EQ(Drain(reader), expected);
    LogMsg(0, "again");
    EXPECT_EQ(Drain(reader), std::vector<Message>({ { 0, L"again" } }));
    // A reader opened during a run meets the next copy as a line.
    LogMsg(0, "again");
    LogMsg(0, "again");
    LogMsg(0, "again");
    Reader late(0);
    LogMsg(0, "again");
    EXPECT_EQ(Drain(late), std::vector<Message>({ { 0, L"again" } }));
}

// Refusals from one place for ever-new ids: the first few are lines, the
// rest one count, said when a line from elsewhere comes or a reader reads.
TEST(Log, ARunOfCountedLinesFromOnePlaceIsOneCount) {
    Reader reader(0);
    const auto refuse = [] (unsigned id) { LogMsgCounted(2, __FILE__, __LINE__, "agent %u refused", id); };
    for (unsigned id = 0; id < 20000; ++id)
        refuse(id);
    LogMsg(1, "after");
    std::vector<Message> expected;
    for (unsigned id = 0; id < LOG_REPEATS_KEPT; ++id)
        expected.push_back({ 2, L"agent " + std::to_wstring(id) + L" refused" });
    expected.push_back({ 2, L"(" + std::to_wstring(20000 - LOG_REPEATS_KEPT) + L" more lines like the one above)" });
    expected.push_back({ 1, L"after" });
    EXPECT_EQ(Drain(reader), expected);
    // A run still going is counted up to the read; then lines again.
    for (unsigned id = 0; id < LOG_REPEATS_KEPT + 2; ++id)
        refuse(id);
    EXPECT_EQ(Drain(reader).back(), (Message{ 2, L"(2 more lines like the one above)" }));
    refuse(7);
    EXPECT_EQ(Drain(reader), std::vector<Message>({ { 2, L"agent 7 refused" } }));
}

TEST(Log, WithoutReadersMessagesAreLost) {
    {
        Reader first(0);
        LogMsg(2, "kept");
    } // the last reader: the history goes with it
    LogMsg(2, "lost");
    LogQueueSink(2, L"lost too");

    Reader reader(LOG_QUEUE_FLAG_FROM_OLDEST);
    EXPECT_EQ(Drain(reader), std::vector<Message>());
    LogMsg(2, "seen");
    EXPECT_EQ(Drain(reader), std::vector<Message>({ { 2, L"seen" } }));
}

TEST(Log, ThreadsLogWhileReadersRead) {
    static constexpr unsigned THREADS = 4;
    static constexpr unsigned EACH = 500;
    Reader live(0);
    Reader late(0);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < THREADS; ++t) {
        threads.emplace_back([t] {
            for (unsigned i = 0; i < EACH; ++i)
                LogMsg(t % LOG_NUM_LOGTYPES, "%u %u", t, i);
        });
    }
    // Each thread's lines arrive whole and in order, for a reader that
    // keeps up and for one that reads only at the end.
    auto check = [] (std::vector<unsigned> & next, const wchar_t * text, int severity) {
        unsigned t = 99, i = 99;
        ASSERT_EQ(swscanf(text, L"%u %u", &t, &i), 2) << text;
        ASSERT_LT(t, THREADS);
        EXPECT_EQ(severity, (int)(t % LOG_NUM_LOGTYPES));
        EXPECT_EQ(i, next[t]++);
    };
    std::vector<unsigned> next(THREADS, 0);
    for (unsigned read = 0; read < THREADS * EACH;) {
        int severity;
        const wchar_t * text = LogQueueNext(live, &severity);
        if (!text) {
            std::this_thread::yield();
            continue;
        }
        check(next, text, severity);
        ++read;
    }
    for (std::thread & thread : threads)
        thread.join();
    EXPECT_EQ(Drain(live).size(), 0u);

    std::vector<unsigned> lateNext(THREADS, 0);
    int severity;
    while (const wchar_t * text = LogQueueNext(late, &severity))
        check(lateNext, text, severity);
    EXPECT_EQ(lateNext, std::vector<unsigned>(THREADS, EACH));
}

std::vector<Message> s_sunk;
void SinkA (int severity, const wchar_t text[]) {
    s_sunk.push_back({ severity, text });
}
void SinkB (int, const wchar_t[]) {}
void SinkC (int, const wchar_t[]) {}
void SinkD (int, const wchar_t[]) {}

TEST(Log, SinksOfTheProgramGetEveryLineAndLeaveTheHistoryItsSlot) {
    s_sunk.clear();
    ASSERT_TRUE(LogAddSink(SinkA));
    EXPECT_FALSE(LogAddSink(SinkA));
    LogMsg(2, "Text: string %u has no text", 7u);
    // Without a reader the history takes nothing, the sink everything.
    EXPECT_EQ(s_sunk, (std::vector<Message>{ { 2, L"Text: string 7 has no text" } }));
    // Two more fit; the last slot is the history's.
    ASSERT_TRUE(LogAddSink(SinkB));
    ASSERT_TRUE(LogAddSink(SinkC));
    EXPECT_FALSE(LogAddSink(SinkD));
    {
        Reader reader(0);
        LogMsg(1, "kept");
        EXPECT_EQ(Drain(reader), (std::vector<Message>{ { 1, L"kept" } }));
    }
    LogRemoveSink(SinkC);
    LogRemoveSink(SinkB);
    LogRemoveSink(SinkA);
    LogMsg(1, "after");
    EXPECT_EQ(s_sunk.size(), 2u);
    EXPECT_EQ(s_sunk.back(), (Message{ 1, L"kept" }));
}

TEST(Log, EntryPointsCheckTheirArguments) {
    const std::string severity = "severity >= 0 && severity < LOG_NUM_LOGTYPES";
    EXPECT_EQ(AssertionOf([] { LogMsg(4, "x"); }), severity);
    EXPECT_EQ(AssertionOf([] { LogMsg(-1, L"x"); }), severity);
    EXPECT_EQ(AssertionOf([] { LogWideV(LOG_NUM_LOGTYPES, L"x"); }), severity);
    EXPECT_EQ(AssertionOf([] { LogMsgThrottled(9, __FILE__, __LINE__, "x"); }), severity);
    EXPECT_EQ(AssertionOf([] { LogMsgThrottled(-3, __FILE__, __LINE__, L"x"); }), severity);
    EXPECT_EQ(AssertionOf([] { LogMsg(0, (const char *)nullptr); }), "format");
    EXPECT_EQ(AssertionOf([] { LogMsg(0, (const wchar_t *)nullptr); }), "format");
    EXPECT_EQ(AssertionOf([] { LogMsgThrottled(0, __FILE__, __LINE__, (const wchar_t *)nullptr); }), "format");
    EXPECT_EQ(AssertionOf([] {
        va_list none = nullptr;
        LogMsgV(0, L"x", none);
    }),
        "argListPtr");
    EXPECT_EQ(AssertionOf([] { int s; LogQueueNext(nullptr, &s); }), "node");
    EXPECT_EQ(AssertionOf([] { LogQueueDestroy(nullptr); }), "logQ");
}

// Throttled lines on a thread whose clock the test drives.
class LogThrottle : public testing::Test {
protected:
    void SetUp () override {
        TimeUseContext();
        m_context = PropContextCreate(PROP_FLAG_INTERACTIVE);
        PropContextSet(m_context);
        // The window is measured across the wrap of the 32-bit clock.
        TimeContextSet(TIME_EPOCH_FILETIME, 0xFFFFF000u);
        m_reader = LogQueueCreate(0);
    }
    void TearDown () override {
        LogQueueDestroy(m_reader);
        ErrSetAssertReportProc(nullptr);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
        TimeUseSystem();
    }
    PropContext * m_context = nullptr;
    LogQueue * m_reader = nullptr;
};

TEST_F(LogThrottle, ARepeatedLineIsKeptOncePerTenSeconds) {
    // Each step logs the same line again, the same text from a line of its
    // own, from a path of its own (equal text, another pointer), and a
    // text of its own.
    static const char s_path[] = "a/b.cpp";
    static const char s_otherPaths[5][8] = { "a/b.cpp", "a/b.cpp", "a/b.cpp", "a/b.cpp", "a/b.cpp" };
    struct Step {
        unsigned advanceMs;
        bool sameKept;
    };
    static const Step s_steps[] = {
        { 0, true },
        { 5000, false },
        { 4999, false }, // 9999 ms after it was kept
        { 2, true }, // 10001 ms: the drops did not refresh the window
        { 9999, false }, // 9999 ms after it was kept again
    };
    const int line = __LINE__;
    unsigned elapsed = 0;
    for (unsigned i = 0; i < std::size(s_steps); ++i) {
        const Step & step = s_steps[i];
        elapsed += step.advanceMs;
        SCOPED_TRACE(elapsed);
        TimeAdvance(step.advanceMs);
        LogMsgThrottled(2, s_path, line, "same");
        LogMsgThrottled(2, s_path, line + 1 + (int)i, L"same");
        LogMsgThrottled(1, s_otherPaths[i], line, "same");
        LogMsgThrottled(3, s_path, line, "text %u", elapsed);

        std::vector<Message> expected;
        if (step.sameKept)
            expected.push_back({ 2, L"same" });
        expected.push_back({ 2, L"same" });
        expected.push_back({ 1, L"same" });
        expected.push_back({ 3, L"text " + std::to_wstring(elapsed) });
        EXPECT_EQ(Drain(m_reader), expected);
    }
}

TEST_F(LogThrottle, AnExpiredLineBehindAYoungerOneIsLoggedAgain) {
    static const char s_path[] = "c.cpp";
    LogMsgThrottled(2, s_path, 1, "first");
    // Another thread's clock, ahead of this one: its entry is younger than
    // the line above will ever be while this thread catches up.
    PropContext * ahead = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(ahead);
    TimeContextSet(TIME_EPOCH_FILETIME, 0x00100000u);
    LogMsgThrottled(2, s_path, 2, "ahead");
    PropContextSet(m_context);
    PropContextDestroy(ahead);

    TimeAdvance(10000);
    LogMsgThrottled(2, s_path, 1, "first");
    EXPECT_EQ(Drain(m_reader), std::vector<Message>({ { 2, L"first" }, { 2, L"ahead" }, { 2, L"first" } }));
}

} // namespace
