#include "base/os/win32/exe/errdump/errdump.h"
#include "base/os/win32/exe/errdump/errsmtp_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr unsigned WAIT_MS = 20000;

// A report buffer with the report's text at its start.
struct ReportBuffer {
    std::vector<char> m_bytes;
    explicit ReportBuffer(const std::string & text, unsigned room = 16384)
        : m_bytes(room, 0) { memcpy(m_bytes.data(), text.c_str(), text.size() + 1); }
};

class ErrMail : public testing::Test {
protected:
    CSmtpStandIn m_server;
    std::string m_deployedServer;

    void SetUp () override {
        m_deployedServer = m_server.Server();
        ErrMailDeployment d = { m_deployedServer.c_str(), 60000, "first@reports.test; second@reports.test", "noreply@maker.test", "maker.test" };
        ErrMailSetDeployment(&d);
        ErrSetReportSender(L"user@home.test");
    }
    void TearDown () override { ErrMailSetDeployment(nullptr); }

    // Sends a report and returns the mail thread's exit code.
    uint32_t Send (ReportBuffer & report, const char notes[], bool includeSender = true, const char path[] = "c:\\src\\game\\thing.cpp") {
        m_server.Start();
        void * thread = ErrMailSend("Zq.exe", m_server.Server().c_str(), "Assertion", path, 42, notes, (unsigned)report.m_bytes.size(), report.m_bytes.data(), includeSender);
        EXPECT_NE(thread, nullptr);
        EXPECT_EQ(WaitForSingleObject((HANDLE)thread, WAIT_MS), WAIT_OBJECT_0);
        uint32_t code = 99;
        EXPECT_TRUE(ErrMailPoll(thread, &code));
        ErrMailAbort(thread);
        m_server.Join();
        return code;
    }
};

} // namespace

TEST_F(ErrMail, SpeaksTheExchangeAndSendsTheMessage) {
    // Multi-line replies count at their last line only.
    m_server.m_replies["greeting"] = "220-maker.test first line\r\n220-second line\r\n220 ready\r\n";
    m_server.m_replies["helo"] = "250-hello\r\n250 at your service\r\n";
    ReportBuffer report("*--> Crash <--*\r\nAssertion: x\r\n");
    EXPECT_EQ(Send(report, "it broke"), 0u);

    EXPECT_TRUE(m_server.m_leadByte); // the port is not 25
    const std::vector<std::string> expected = {
        "helo maker.test",
        "mail from:<noreply@maker.test>",
        "rcpt to:<first@reports.test>",
        "rcpt to:<second@reports.test>",
        "data",
        "quit",
    };
    EXPECT_EQ(m_server.m_commands, expected);
    EXPECT_EQ(m_server.m_data,
        "From: noreply@maker.test <noreply@maker.test>\r\n"
        "To: first@reports.test; second@reports.test\r\n"
        "Subject: Error:Assertion Zq.exe (thing.cpp:42) (notes)\r\n"
        "Content-Type: text/plain; charset=\"utf-8\"\r\n"
        "\r\n"
        "*--> Crash <--*\r\nAssertion: x\r\n"
        "\r\n*--> Email from <--*\r\nuser@home.test"
        "\r\n\r\nUser notes:\r\nit broke\r\n\r\n");
}

TEST_F(ErrMail, DoublesLeadingDotsOfReportAndNotes) {
    // A line of one dot in the report or the notes must not end the data.
    ReportBuffer report(".first\r\nmiddle\r\n.\r\nquit\r\n");
    EXPECT_EQ(Send(report, ".\r\nrcpt to:<evil@x>"), 0u);
    EXPECT_NE(m_server.m_rawData.find("\r\n\r\n..first\r\nmiddle\r\n..\r\nquit\r\n"), std::string::npos) << m_server.m_rawData;
    EXPECT_NE(m_server.m_rawData.find("User notes:\r\n..\r\nrcpt to:<evil@x>"), std::string::npos);
    EXPECT_NE(m_server.m_data.find("\r\n\r\n.first\r\nmiddle\r\n.\r\nquit\r\n"), std::string::npos);
    // Only the client's own commands reach the command phase.
    EXPECT_EQ(m_server.m_commands.size(), 6u);
    EXPECT_EQ(m_server.m_commands.back(), "quit");
}

TEST_F(ErrMail, SenderInTheBodyFollowsTheCheckBox) {
    ReportBuffer report("r");
    EXPECT_EQ(Send(report, "", false, "thing.cpp"), 0u);
    // The envelope and the From header always carry the default sender.
    EXPECT_EQ(m_server.m_commands[1], "mail from:<noreply@maker.test>");
    EXPECT_NE(m_server.m_data.find("*--> Email from <--*\r\nnoreply@maker.test\r\n"), std::string::npos);
    EXPECT_EQ(m_server.m_data.find("user@home.test"), std::string::npos);
    // No notes: no " (notes)" and an empty notes section at the end.
    EXPECT_NE(m_server.m_data.find("Subject: Error:Assertion Zq.exe (thing.cpp:42)\r\n"), std::string::npos);
    const std::string tail = "noreply@maker.test\r\n\r\n\r\n";
    ASSERT_GE(m_server.m_data.size(), tail.size());
    EXPECT_EQ(m_server.m_data.substr(m_server.m_data.size() - tail.size()), tail);
}

TEST_F(ErrMail, ReportIsCutAtTheMailRecord) {
    // The record takes the last bytes of the buffer; a report that reaches
    // into them is cut just before the record.
    const unsigned room = 4096;
    ReportBuffer report(std::string(room - 1, 'r'), room);
    EXPECT_EQ(Send(report, ""), 0u);
    size_t start = m_server.m_data.find("\r\n\r\n") + 4;
    size_t end = m_server.m_data.find("\r\n*--> Email from");
    size_t cut = (((uintptr_t)report.m_bytes.data() + room - ERR_MAIL_RECORD_BYTES) & ~(uintptr_t)7) - 1 - (uintptr_t)report.m_bytes.data();
    EXPECT_EQ(end - start, cut);
}

struct FailureCase {
    const char * step;
    const char * reply;
};

static const FailureCase s_failures[] = {
    { "greeting", "554 go away\r\n" },
    { "helo", "501-bad\r\n501 syntax\r\n" },
    { "mail", "550 no such sender\r\n" },
    { "rcpt", "450 mailbox busy\r\n" },
    { "data", "554 no data\r\n" },
    { "end", "552 too big\r\n" },
    { "greeting", "close" },
    { "rcpt", "close" },
    // Closed right after the end of the data, with no reply to it.
    { "end", "close" },
};

TEST_F(ErrMail, ErrorRepliesAndEarlyCloseFail) {
    for (const FailureCase & c : s_failures) {
        SCOPED_TRACE(testing::Message() << c.step << " " << c.reply);
        CSmtpStandIn server;
        server.m_replies[c.step] = c.reply;
        ErrMailDeployment d = { "unused", 60000, "a@reports.test", "noreply@maker.test", "maker.test" };
        ErrMailSetDeployment(&d);
        ReportBuffer report("r");
        server.Start();
        void * thread = ErrMailSend("Zq.exe", server.Server().c_str(), "Exception", "p", 1, "", (unsigned)report.m_bytes.size(), report.m_bytes.data(), true);
        ASSERT_EQ(WaitForSingleObject((HANDLE)thread, WAIT_MS), WAIT_OBJECT_0);
        uint32_t code = 99;
        EXPECT_TRUE(ErrMailPoll(thread, &code));
        EXPECT_EQ(code, 1u);
        ErrMailAbort(thread);
        server.Join();
    }
}

TEST_F(ErrMail, CloseAfterAcceptedDataCountsAsSent) {
    m_server.m_replies["quit"] = "close";
    ReportBuffer report("r");
    EXPECT_EQ(Send(report, ""), 0u);
    EXPECT_TRUE(m_server.m_dataEnded);
}

TEST_F(ErrMail, PortIsReadAsACNumber) {
    // The text after the colon is decimal, hexadecimal after "0x" or octal
    // after a leading 0; each form reaches the stand-in's port.
    for (const char * format : { "127.0.0.1:%u", "127.0.0.1:0x%x", "127.0.0.1:0%o" }) {
        CSmtpStandIn server;
        char text[64];
        _snprintf(text, sizeof(text), format, (unsigned)std::stoul(server.Server().substr(10)));
        SCOPED_TRACE(text);
        ReportBuffer report("r");
        server.Start();
        void * thread = ErrMailSend("Zq.exe", text, "Exception", "p", 1, "", (unsigned)report.m_bytes.size(), report.m_bytes.data(), true);
        ASSERT_EQ(WaitForSingleObject((HANDLE)thread, WAIT_MS), WAIT_OBJECT_0);
        uint32_t code = 99;
        EXPECT_TRUE(ErrMailPoll(thread, &code));
        ErrMailAbort(thread);
        // A mail that missed the port leaves the stand-in waiting: its
        // destructor stops it.
        ASSERT_EQ(code, 0u);
        server.Join();
        EXPECT_TRUE(server.m_dataEnded);
        EXPECT_TRUE(server.m_leadByte);
    }
}

TEST_F(ErrMail, WithoutAPortTheMailGoesToPort25WithNoLeadingByte) {
    CSmtpStandIn server(25);
    if (!server.Listening())
        GTEST_SKIP() << "port 25 is not free here";
    ReportBuffer report("r");
    server.Start();
    void * thread = ErrMailSend("Zq.exe", "127.0.0.1", "Exception", "p", 1, "", (unsigned)report.m_bytes.size(), report.m_bytes.data(), true);
    ASSERT_EQ(WaitForSingleObject((HANDLE)thread, WAIT_MS), WAIT_OBJECT_0);
    uint32_t code = 99;
    EXPECT_TRUE(ErrMailPoll(thread, &code));
    ErrMailAbort(thread);
    ASSERT_EQ(code, 0u);
    server.Join();
    EXPECT_FALSE(server.m_leadByte);
    ASSERT_FALSE(server.m_commands.empty());
    EXPECT_EQ(server.m_commands[0], "helo maker.test");
}

TEST(ErrMailThread, PollAndAbortWithoutThread) {
    uint32_t code = 7;
    EXPECT_TRUE(ErrMailPoll(nullptr, &code));
    EXPECT_EQ(code, 1u); // no mail thread: not sent
    ErrMailAbort(nullptr);
}

// A server that accepts and never answers: the mail ends as failed after
// the deployment's time-out, without being terminated.
TEST_F(ErrMail, ServerThatNeverAnswersTimesOut) {
    ErrMailDeployment d = { m_deployedServer.c_str(), 500, "first@reports.test", "noreply@maker.test", "maker.test" };
    ErrMailSetDeployment(&d);
    m_server.m_replies["greeting"] = "hang";
    m_server.Start();
    ReportBuffer report("r");
    const DWORD start = GetTickCount();
    void * thread = ErrMailSend("Zq.exe", m_server.Server().c_str(), "Assertion", "p", 1, "", (unsigned)report.m_bytes.size(), report.m_bytes.data(), true);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject((HANDLE)thread, WAIT_MS), WAIT_OBJECT_0);
    EXPECT_LT(GetTickCount() - start, WAIT_MS);
    uint32_t code = 99;
    EXPECT_TRUE(ErrMailPoll(thread, &code));
    EXPECT_EQ(code, 1u);
    ErrMailAbort(thread);
}

TEST(ErrMailThread, UnresolvableHostFails) {
    ReportBuffer report("r");
    void * thread = ErrMailSend("Zq.exe", "no-such-host.invalid:6112", "Exception", "p", 1, "", (unsigned)report.m_bytes.size(), report.m_bytes.data(), true);
    ASSERT_EQ(WaitForSingleObject((HANDLE)thread, WAIT_MS), WAIT_OBJECT_0);
    uint32_t code = 99;
    EXPECT_TRUE(ErrMailPoll(thread, &code));
    EXPECT_EQ(code, 1u);
    ErrMailAbort(thread);
}

// A cancel stops a mail waiting on a silent server at once: the thread has
// left, as not sent, when the cancel returns, long before the time-out.
TEST_F(ErrMail, CancelStopsTheMailThreadItself) {
    m_server.m_replies["greeting"] = "hang";
    m_server.Start();
    ReportBuffer report("r");
    void * thread = ErrMailSend("Zq.exe", m_server.Server().c_str(), "Assertion", "p", 1, "", (unsigned)report.m_bytes.size(), report.m_bytes.data(), true);
    ASSERT_NE(thread, nullptr);
    HANDLE watch = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), (HANDLE)thread, GetCurrentProcess(), &watch, 0, FALSE, DUPLICATE_SAME_ACCESS));
    // Let the mail connect and wait for the greeting.
    Sleep(300);
    uint32_t code = 99;
    EXPECT_FALSE(ErrMailPoll(thread, &code));
    ErrMailAbort(thread);
    EXPECT_EQ(WaitForSingleObject(watch, 0), WAIT_OBJECT_0);
    DWORD exit = 99;
    GetExitCodeThread(watch, &exit);
    EXPECT_EQ(exit, 1u);
    CloseHandle(watch);

    // The mail's slot is free again: the next mail goes out.
    CSmtpStandIn next;
    next.Start();
    ReportBuffer again("r");
    void * second = ErrMailSend("Zq.exe", next.Server().c_str(), "Assertion", "p", 1, "", (unsigned)again.m_bytes.size(), again.m_bytes.data(), true);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(WaitForSingleObject((HANDLE)second, WAIT_MS), WAIT_OBJECT_0);
    EXPECT_TRUE(ErrMailPoll(second, &code));
    EXPECT_EQ(code, 0u);
    ErrMailAbort(second);
    next.Join();
}
