/*
 * Builds crash-report sections into an ErrReport buffer and checks the text they leave there,
 * without a real crash. The tests share one path: NewReport makes an owned, empty report, calls
 * append to it, and the test reads m_text and m_used. The thread tests also open an ErrSymbols
 * first, pass in a captured CONTEXT whose registers they overwrite, and close the symbols at the
 * end. Fixed text is compared whole; where addresses or the machine decide the rest, only a prefix
 * or a fragment is matched.
 */
#include "base/os/win32/exe/errdump/errdump.h"
#include "base/os/win32/exe/errdump/errtestfiles_test.h"

#include "base/rtl/log.h"
#include "base/rtl/mem.h"

#include <gtest/gtest.h>

#include <cpuid.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Releases the report through ErrReportDestroy, the counterpart of ErrReportCreate, when the
// owning pointer leaves scope.
struct ReportDeleter {
    void operator() (ErrReport * r) const { ErrReportDestroy(r); }
};
using ReportPtr = std::unique_ptr<ErrReport, ReportDeleter>;

// Uses EXPECT because the ASSERT macros need a function that returns void; a null report is
// recorded as a failure and still returned.
ReportPtr NewReport () {
    ReportPtr report(ErrReportCreate());
    EXPECT_NE(report, nullptr);
    return report;
}

} // namespace

TEST(ErrReport, CreatesEmptyBufferWithLogPath) {
    ReportPtr report = NewReport();
    EXPECT_EQ(report->m_used, 0u);
    EXPECT_STREQ(report->m_text, "");
    EXPECT_EQ(std::wstring(report->m_logPath), ErrTestPath(L"Halvorik.log"));
}

struct LineFeedCase {
    const char * before; // text already in the report
    const char * printed;
    const char * after;
};

// In "a\r\n\nb" the first line feed follows a carriage return and is kept; the second follows a
// line feed and becomes a space, which gives "a\r\n b".
static const LineFeedCase s_lineFeedCases[] = {
    { "", "a\nb", "a b" },
    { "", "a\r\nb", "a\r\nb" },
    { "", "\n\n", "  " },
    { "", "a\r\n\nb", "a\r\n b" },
    // A carriage return written earlier does not pair with a new line feed.
    { "x\r", "\ny", "x\r y" },
};

TEST(ErrReport, PrintfTurnsBareLineFeedsIntoSpaces) {
    for (const LineFeedCase & c : s_lineFeedCases) {
        SCOPED_TRACE(c.printed);
        ReportPtr report = NewReport();
        ErrReportPrintf(report.get(), "%s", c.before);
        // The text comes in through %s, so the conversion must work on the formatted result and
        // not just on the format string. The separate call for the earlier text tests pairing
        // across two calls.
        ErrReportPrintf(report.get(), "%s", c.printed);
        EXPECT_STREQ(report->m_text, c.after);
        EXPECT_EQ(report->m_used, strlen(c.after));
    }
}

TEST(ErrReport, PrintfFollowsTheWindowsWidthConvention) {
    ReportPtr report = NewReport();
    // In a narrow Windows format %s takes narrow text and %S wide text; %08x pads 0xABC to
    // 00000abc.
    ErrReportPrintf(report.get(), "%s|%S|%08x", "narrow", L"wide", 0xABCu);
    EXPECT_STREQ(report->m_text, "narrow|wide|00000abc");
}

TEST(ErrReport, AppendAsciiShowsUnprintableBytesAsDots) {
    ReportPtr report = NewReport();
    // 31 and 127 lie just outside the printable range, 32 and 126 just inside. The zero in second
    // place shows that the given length, not a terminator, ends the copy.
    const uint8_t bytes[] = { 'A', 0, 31, 32, 126, 127, 0xFF, 'z' };
    ErrReportAppendAscii(report.get(), bytes, sizeof(bytes));
    EXPECT_STREQ(report->m_text, "A.. ~..z");
    EXPECT_EQ(report->m_used, 8u);
}

// The two ways of appending have different limits. Raw bytes are taken whole or not at all and may
// fill the text to one below the cap; formatted text is cut and may fill the last place too.
TEST(ErrReport, TextStopsAtTheCapAndStaysTerminated) {
    ReportPtr report = NewReport();
    std::string big(ERR_REPORT_TEXT_BYTES - 10, 'x');
    ErrReportPrintf(report.get(), "%s", big.c_str());
    // Bytes that would pass 0x7FFFF are not appended at all.
    ErrReportAppendAscii(report.get(), "0123456789", 10);
    // Ten more bytes would reach the cap exactly and are refused; nine are accepted below.
    EXPECT_EQ(report->m_used, ERR_REPORT_TEXT_BYTES - 10);
    ErrReportAppendAscii(report.get(), "012345678", 9);
    EXPECT_EQ(report->m_used, ERR_REPORT_TEXT_BYTES - 1);
    // Formatted text is cut to the room left.
    ErrReportPrintf(report.get(), "%s", "abcdef");
    EXPECT_EQ(report->m_used, ERR_REPORT_TEXT_BYTES);
    EXPECT_EQ(report->m_text[ERR_REPORT_TEXT_BYTES - 1], 'a');
    // The terminator sits at the index of the cap itself, so m_text needs one element more than
    // ERR_REPORT_TEXT_BYTES.
    EXPECT_EQ(report->m_text[ERR_REPORT_TEXT_BYTES], 0);
    ErrReportPrintf(report.get(), "%s", "more");
    EXPECT_EQ(report->m_used, ERR_REPORT_TEXT_BYTES);
}

struct ErrorLogCase {
    std::vector<const wchar_t *> logged;
    std::string written;
};

TEST(ErrReport, ErrorLogsSkipTextsAmongTheLastFourWritten) {
    // With A, B, A the last A is among the four latest written and is skipped. With A to E and A
    // again the four latest are B, C, D and E, so A is written a second time. The "(2)" is the
    // severity given to LogMsg, and an empty text leaves no line.
    const ErrorLogCase cases[] = {
        // The log keeps three copies of a line and counts the rest.
        { { L"A", L"A", L"A", L"A", L"A" }, "(2) A\r\n(2) (the line above repeated 2 more times)\r\n" },
        { { L"A", L"B", L"A" }, "(2) A\r\n(2) B\r\n" },
        { { L"A", L"B", L"C", L"D", L"E", L"A" }, "(2) A\r\n(2) B\r\n(2) C\r\n(2) D\r\n(2) E\r\n(2) A\r\n" },
        { { L"", L"A" }, "(2) A\r\n" },
    };
    for (const ErrorLogCase & c : cases) {
        SCOPED_TRACE(c.written);
        // The history keeps lines only while a reader is open.
        LogQueue * keep = LogQueueCreate(0);
        for (const wchar_t * text : c.logged)
            LogMsg(2, L"%s", text);
        ReportPtr report = NewReport();
        ErrReportErrorLogs(report.get());
        // The reader may close only after the report has taken the lines from the history. Closing
        // it here also keeps this case's lines out of the next one.
        LogQueueDestroy(keep);
        EXPECT_EQ(std::string(report->m_text), "*--> Error Logs <--*\r\n" + c.written + "\r\n");
    }
}

TEST(ErrReport, ThreadSectionHeadingsAndRegisterRows) {
    ErrSymbols symbols;
    ErrSymbolsOpen(&symbols, nullptr);
    EXPECT_STRNE(symbols.m_fileName, "");
    EXPECT_EQ(strchr(symbols.m_fileName, '\\'), nullptr);

    // The rows run from 32 bytes before the register to 48 after it, 16 bytes each. From words[10]
    // that is words[2] to words[25], inside the array, so each row is readable.
    alignas(16) uint32_t words[32];
    for (unsigned i = 0; i < 32; ++i)
        words[i] = 0x11110000 + i;
    CONTEXT context = {};
    context.ContextFlags = CONTEXT_FULL;
    RtlCaptureContext(&context);
    // The registers are set after the capture, which would overwrite them. Address 0x10 is in the
    // lowest 64 KB, which Windows keeps unmapped, so these registers can give no rows.
    context.Eax = 0x10; // unmapped
    context.Ebx = (DWORD)(uintptr_t)&words[10] + 2; // low bits cleared first
    context.Ecx = context.Edx = context.Esi = context.Edi = 0x10;

    ReportPtr failing = NewReport();
    ErrReportThread(failing.get(), &symbols, GetCurrentThread(), L"", &context, true);
    std::string text = failing->m_text;
    // rfind with position 0 matches at the start or not at all, so this is a prefix test.
    EXPECT_EQ(text.rfind("*--> Thread 0x", 0), 0u) << text.substr(0, 40);
    EXPECT_EQ(text.find("eax-"), std::string::npos);
    EXPECT_EQ(text.find("eax+"), std::string::npos);
    char row[64];
    // The pointer is 42 bytes into the array; with its low bits cleared it is 40, and 40 - 32 = 8
    // is the offset of words[2].
    _snprintf(row, sizeof(row), "ebx-32 %p  %08x %08x %08x %08x \r\n", (void *)&words[2], words[2], words[3], words[4], words[5]);
    EXPECT_NE(text.find(row), std::string::npos) << row;
    EXPECT_NE(text.find("ebx+48 "), std::string::npos);
    // The offset takes its sign and a width of three.
    EXPECT_NE(text.find("\r\nebx +0 "), std::string::npos);
    EXPECT_EQ(text.find("ebx+64"), std::string::npos);
    for (const char * title : { "Code", "Trace", "Stack" })
        EXPECT_NE(text.find(std::string("*--> ") + title + " <--*\r\n"), std::string::npos) << title;
    // The raw stack starts at the stack pointer.
    char stackRow[16];
    _snprintf(stackRow, sizeof(stackRow), "%p  ", (void *)(uintptr_t)context.Esp);
    EXPECT_EQ(ErrTestSection(text, "Stack").rfind(stackRow, 0), 0u);

    ReportPtr named = NewReport();
    // The name goes directly before "Thread" in the heading, and the last argument, false, leaves
    // out the register rows for the same context.
    ErrReportThread(named.get(), &symbols, GetCurrentThread(), L"W9xSock", &context, false);
    EXPECT_EQ(std::string(named->m_text).rfind("*--> W9xSockThread 0x", 0), 0u);
    EXPECT_EQ(std::string(named->m_text).find("ebx-32"), std::string::npos);
    ErrSymbolsClose(&symbols);
}

// A secret block's memory is in no row: not around a register that points
// into it, not in the raw stack; the minidump is written after it is
// zeroed.
TEST(ErrReport, RowsOfASecretBlockAreLeftOutAndTheDumpFollowsItsWipe) {
    ErrSymbols symbols;
    ErrSymbolsOpen(&symbols, nullptr);
    // On the stack, within the raw stack's 64 rows.
    alignas(16) char secret[48];
    // The literal is 47 characters and its terminator, which is exactly the 48 bytes copied.
    memcpy(secret, "Harbour9TideHarbour9TideHarbour9TideHarbour9Tid", sizeof(secret));
    MemSecretAdd(secret, sizeof(secret));
    CONTEXT context = {};
    context.ContextFlags = CONTEXT_FULL;
    RtlCaptureContext(&context);
    // The rows at -32 and -16 end before the block, so they must survive, while those from +0 to
    // +32 lie inside it.
    context.Eax = (DWORD)(uintptr_t)secret;
    // The raw stack starts a little below the block.
    context.Esp = (DWORD)(uintptr_t)secret - 64;
    ReportPtr report = NewReport();
    ErrReportThread(report.get(), &symbols, GetCurrentThread(), L"", &context, true);
    const std::string text = report->m_text;
    // Rows would cut the repeating text into pieces, so short fragments are searched for instead
    // of the whole.
    EXPECT_EQ(text.find("Harb"), std::string::npos);
    EXPECT_EQ(text.find("9Tid"), std::string::npos);
    // The rows around the register that do not touch the block remain.
    EXPECT_NE(text.find("eax-32 "), std::string::npos);
    EXPECT_NE(ErrTestSection(text, "Stack").find("  "), std::string::npos);

    wchar_t dump[MAX_PATH];
    ErrProgramFilePath(L"Crash.dmp", dump, MAX_PATH);
    DeleteFileW(dump);
    ErrWriteMinidump(nullptr);
    for (char c : secret)
        EXPECT_EQ(c, 0);
    // The block stays registered until the dump is written, because the wipe depends on the
    // registration.
    MemSecretRemove(secret);
    EXPECT_FALSE(MemSecretOverlaps(secret, sizeof(secret)));
    DeleteFileW(dump);
    ErrSymbolsClose(&symbols);
}

TEST(ErrReport, SystemSectionNamesProcessorsAndVersion) {
    ReportPtr report = NewReport();
    ErrReportSystem(report.get());
    std::string text = report->m_text;
    EXPECT_EQ(text.rfind("*--> System <--*\r\nName: ", 0), 0u) << text;
    EXPECT_NE(text.find("\r\nIpAddr: "), std::string::npos);
    // The count, the vendor text, then family, model and stepping of the
    // processor signature.
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    unsigned a = 0, b = 0, c = 0, d = 0;
    __get_cpuid(0, &a, &b, &c, &d);
    char vendor[13];
    // CPUID leaf 0 returns the twelve vendor characters in EBX, EDX, ECX order, hence b, d, c.
    memcpy(vendor, &b, 4);
    memcpy(vendor + 4, &d, 4);
    memcpy(vendor + 8, &c, 4);
    vendor[12] = 0;
    __get_cpuid(1, &a, &b, &c, &d);
    char processors[64];
    // Leaf 1 returns the signature in EAX: stepping in bits 0 to 3, model in 4 to 7, family in 8
    // to 11. A signature of 0x306A9 would print as 6:10:9.
    _snprintf(processors, sizeof(processors), "\r\nProcessors: %u [%s:%u:%u:%u]\r\n", (unsigned)system.dwNumberOfProcessors, vendor, (a >> 8) & 0xF, (a >> 4) & 0xF, a & 0xF);
    EXPECT_NE(text.find(processors), std::string::npos) << processors << text;
    EXPECT_NE(text.find("\r\nOSVersion: 6.1 (32 bit)\r\n\r\n"), std::string::npos) << text;
}

TEST(ErrReport, ApplicationSectionNamesTheProgram) {
    ReportPtr report = NewReport();
    ErrReportApplication(report.get());
    std::string text = report->m_text;
    char base[32];
    // The module handle of the program is its load address.
    _snprintf(base, sizeof(base), "BaseAddr: %p\r\n", (void *)GetModuleHandleW(nullptr));
    EXPECT_EQ(text.rfind("App: Zq.exe\r\n", 0), 0u) << text;
    EXPECT_NE(text.find(base), std::string::npos);
    EXPECT_NE(text.find("ProgramId: 1\r\nBuild: 37063\r\nWhen: "), std::string::npos);
    EXPECT_NE(text.find("\r\nFlags: 0\r\n\r\n"), std::string::npos);
}
