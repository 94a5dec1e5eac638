/*
 * Checks the command-line parser through its public calls: each test creates a parser from a
 * definition table, parses one or more lines and reads the values back by id. Errors and surplus
 * arguments reach the tests through RecordError and TakeExtra, which append to the ParseRun passed
 * as param. CmdParserTest provides a parser over the shared table s_defs, and CmdResponseFileTest
 * adds a temporary directory for response files. Values persist from one Parse call to the next on
 * the same parser, so within a test the order of the calls matters.
 */
#include "base/rtl/cmdline.h"
#include "base/rtl/mem.h"
#include "base/rtl/platform.h"

#include "base/rtl/str.h"
#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// Some tests with tables of their own reuse these ids for other names, so an id has a meaning only
// together with its table. ID_FAR lies far above the rest on purpose, beyond the parser's index.
enum {
    ID_LOG = 1,
    ID_N,
    ID_A,
    ID_B,
    ID_AB,
    ID_AC,
    ID_SCALE,
    ID_U,
    ID_NAME,
    ID_QUIET,
    ID_CASE,
    ID_FIRST,
    ID_SECOND,
    ID_OPTIONAL,
    ID_FAR = 1000,
};

// Eleven definitions, which give the parser an index of 22 slots. There is a single positional
// argument and it is optional, so any line may leave it out and a second positional token is an
// extra.
const CmdArgDef s_defs[] = {
    { CMD_ARG_NAMED | CMD_ARG_FLAG, L"log", ID_LOG },
    { CMD_ARG_NAMED | CMD_ARG_INT, L"n", ID_N },
    { CMD_ARG_NAMED | CMD_ARG_FLAG, L"a", ID_A },
    { CMD_ARG_NAMED | CMD_ARG_FLAG, L"b", ID_B },
    { CMD_ARG_NAMED | CMD_ARG_FLOAT, L"scale", ID_SCALE },
    { CMD_ARG_NAMED | CMD_ARG_UNSIGNED, L"u", ID_U },
    { CMD_ARG_NAMED | CMD_ARG_STRING, L"name", ID_NAME },
    { CMD_ARG_NAMED | CMD_ARG_FLAG | CMD_ARG_DEFAULT_ON, L"quiet", ID_QUIET },
    { CMD_ARG_NAMED | CMD_ARG_FLAG | CMD_ARG_CASE_SENSITIVE, L"Case", ID_CASE },
    { CMD_ARG_OPTIONAL | CMD_ARG_STRING, nullptr, ID_OPTIONAL },
    { CMD_ARG_NAMED | CMD_ARG_FLAG, L"far", ID_FAR },
};

// Holds copies, because the message given to the error procedure is gone once that procedure
// returns.
struct Error {
    std::wstring message;
    unsigned code;
    std::wstring arg;
    std::wstring value;
};

struct ParseRun {
    std::vector<Error> errors;
    std::vector<std::wstring> extras;
    bool acceptExtras = false;
};

void RecordError (const wchar_t message[], unsigned code, const wchar_t arg[], const wchar_t value[], void * param) {
    static_cast<ParseRun *>(param)->errors.push_back({ message, code, arg, value });
}

bool TakeExtra (const wchar_t text[], void * param) {
    ParseRun * run = static_cast<ParseRun *>(param);
    // Recorded before the answer is given, so a refused argument shows up in extras as well.
    run->extras.push_back(text);
    return run->acceptExtras;
}

// A parser over a definition table for the life of a test.
class CmdParserTest : public testing::Test {
protected:
    void SetUp () override { m_parser = CmdParserCreate(s_defs, arrsize(s_defs)); }
    void TearDown () override { HandleClose(m_parser); }

    // m_run gathers errors and extras over all calls of a test; a test that wants a fresh count
    // assigns a new ParseRun first.
    bool Parse (const wchar_t line[]) { return CmdParserParse(m_parser, TakeExtra, RecordError, line, &m_run); }
    uint32_t U (uint32_t id) { return CmdParserGetString(m_parser, id).u; }
    int32_t I (uint32_t id) { return CmdParserGetString(m_parser, id).i; }

    HCmdParser m_parser = nullptr;
    ParseRun m_run;
};

} // namespace

TEST_F(CmdParserTest, InitialValues) {
    EXPECT_EQ(U(ID_LOG), 0u);
    EXPECT_EQ(U(ID_QUIET), 1u);
    EXPECT_EQ(I(ID_N), 0);
    EXPECT_EQ(CmdParserGetString(m_parser, ID_SCALE).f, 0.0f);
    EXPECT_STREQ(CmdParserGetString(m_parser, ID_NAME).text, L"");
    EXPECT_STREQ(CmdParserGetString(m_parser, ID_OPTIONAL).text, L"");
    // An id beyond the index is found by search.
    EXPECT_EQ(U(ID_FAR), 0u);
    // Neither id has a definition and both lie beyond the 22 slots, so the search runs to its end
    // and the assertion on arg in CmdParserGetString fails.
    EXPECT_EQ(AssertionOf([&] { CmdParserGetString(m_parser, 77); }), "arg");
    EXPECT_EQ(AssertionOf([&] { CmdParserGetString(m_parser, 5000); }), "arg");
}

struct FlagCase {
    const wchar_t * line;
    uint32_t log;
};
// The forms take different paths: "-log-" is read as a suffix, "/log=+" as a value after the
// equals sign, and "-log -log-" shows the later setting winning. In "--log" the second dash is
// skipped as one more separator.
static const FlagCase s_flagCases[] = {
    { L"-log", 1 },
    { L"-log+", 1 },
    { L"-log-", 0 },
    { L"/LOG", 1 },
    { L"/log=+", 1 },
    { L"-log:-", 0 },
    { L"-log -log-", 0 },
    { L"--log", 1 },
};

TEST(CmdParser, FlagForms) {
    for (const FlagCase & c : s_flagCases) {
        SCOPED_TRACE(c.line);
        // A new parser for each case, since a value left by one line would hide a failure of the
        // next.
        HCmdParser parser = CmdParserCreate(s_defs, arrsize(s_defs));
        ParseRun run;
        EXPECT_TRUE(CmdParserParse(parser, nullptr, RecordError, c.line, &run));
        EXPECT_EQ(CmdParserGetString(parser, ID_LOG).u, c.log);
        EXPECT_TRUE(run.errors.empty());
        HandleClose(parser);
    }
}

TEST_F(CmdParserTest, DefaultOnFlagAndCaseSensitivity) {
    // The default is on, so the bare name turns the flag off.
    EXPECT_TRUE(Parse(L"-quiet"));
    EXPECT_EQ(U(ID_QUIET), 0u);
    EXPECT_TRUE(Parse(L"-quiet+"));
    EXPECT_EQ(U(ID_QUIET), 1u);

    EXPECT_TRUE(Parse(L"-Case"));
    EXPECT_EQ(U(ID_CASE), 1u);
    // Only the exact spelling matches a case-sensitive name, and no other name in the table starts
    // this text. The reported text lacks the dash because the switch separators are removed before
    // the name is sought.
    EXPECT_FALSE(Parse(L"-case"));
    ASSERT_EQ(m_run.errors.size(), 1u);
    EXPECT_EQ(m_run.errors[0].code, CMD_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(m_run.errors[0].message, L"Invalid argument: case");
    EXPECT_EQ(m_run.errors[0].arg, L"case");
}

TEST(CmdParser, IntegerValueForms) {
    // The same value after an equals sign, after a colon, directly after the name and as the next
    // token, plain or quoted. "/N=5" also covers the folding of case.
    for (const wchar_t * line : { L"-n=5", L"-n:5", L"-n5", L"-n 5", L"/N=5", L"-n \"5\"" }) {
        SCOPED_TRACE(line);
        HCmdParser parser = CmdParserCreate(s_defs, arrsize(s_defs));
        ParseRun run;
        EXPECT_TRUE(CmdParserParse(parser, nullptr, RecordError, line, &run));
        EXPECT_EQ(CmdParserGetString(parser, ID_N).i, 5);
        EXPECT_TRUE(run.errors.empty());
        HandleClose(parser);
    }
}

TEST_F(CmdParserTest, NumbersOfEachType) {
    // The dash in -12 would end a switch's name, but after the equals sign the rest of the token
    // is taken whole.
    EXPECT_TRUE(Parse(L"-n=-12 -u=0x1F -scale=2.5"));
    EXPECT_EQ(I(ID_N), -12);
    EXPECT_EQ(U(ID_U), 31u);
    EXPECT_EQ(CmdParserGetString(m_parser, ID_SCALE).f, 2.5f);
    // The leading zero makes 010 octal, so it reads as 8. 4000000000 exceeds the largest signed
    // 32-bit number but fits an unsigned one.
    EXPECT_TRUE(Parse(L"-n 010 -u 4000000000"));
    EXPECT_EQ(I(ID_N), 8);
    EXPECT_EQ(U(ID_U), 4000000000u);
    // A negative value as the next token.
    EXPECT_TRUE(Parse(L"-n -7"));
    EXPECT_EQ(I(ID_N), -7);
    EXPECT_TRUE(m_run.errors.empty());
}

TEST_F(CmdParserTest, BadValueIsReportedButParseGoesOn) {
    // Four bad values in one line give four reports in the order of the line, and the parse still
    // returns true.
    EXPECT_TRUE(Parse(L"-n=5x -scale=1.5q -log=maybe -u=zz"));
    // The digits before the x were read and stored before the value was found to be bad.
    EXPECT_EQ(I(ID_N), 5);
    EXPECT_EQ(CmdParserGetString(m_parser, ID_SCALE).f, 1.5f);
    ASSERT_EQ(m_run.errors.size(), 4u);
    EXPECT_EQ(m_run.errors[0].code, CMD_ERROR_INVALID_VALUE);
    EXPECT_EQ(m_run.errors[0].message, L"Argument n invalid value: 5x");
    EXPECT_EQ(m_run.errors[0].arg, L"n");
    EXPECT_EQ(m_run.errors[0].value, L"5x");
    EXPECT_EQ(m_run.errors[1].message, L"Argument scale invalid value: 1.5q");
    EXPECT_EQ(m_run.errors[2].message, L"Argument log invalid value: maybe");
    EXPECT_EQ(m_run.errors[3].message, L"Argument u invalid value: zz");
}

TEST_F(CmdParserTest, SwitchWithoutValueAtEndIsReported) {
    // n still waits when the line ends. That is reported as an invalid value, without failing the
    // parse.
    EXPECT_TRUE(Parse(L"-log -n"));
    EXPECT_EQ(U(ID_LOG), 1u);
    ASSERT_EQ(m_run.errors.size(), 1u);
    EXPECT_EQ(m_run.errors[0].code, CMD_ERROR_INVALID_VALUE);
    EXPECT_EQ(m_run.errors[0].arg, L"n");
}

TEST_F(CmdParserTest, FlagsRunTogether) {
    EXPECT_TRUE(Parse(L"-ab"));
    EXPECT_EQ(U(ID_A), 1u);
    EXPECT_EQ(U(ID_B), 1u);
    // A value switch after the flags takes the rest as its value.
    EXPECT_TRUE(Parse(L"-ban7"));
    // The text "ban7" starts with b, which leaves "an7"; a leaves "n7"; n is not a flag, so the 7
    // that remains becomes its value.
    EXPECT_EQ(I(ID_N), 7);
    EXPECT_EQ(U(ID_B), 1u);
    // A flag suffix applies to the last one.
    EXPECT_TRUE(Parse(L"-ab-"));
    EXPECT_EQ(U(ID_A), 1u);
    EXPECT_EQ(U(ID_B), 0u);
    EXPECT_TRUE(m_run.errors.empty());
    // a and b are recognised and set, then the z that is left matches no name; the report gives
    // just that remainder.
    EXPECT_FALSE(Parse(L"-abz"));
    ASSERT_EQ(m_run.errors.size(), 1u);
    EXPECT_EQ(m_run.errors[0].message, L"Invalid argument: z");
}

TEST(CmdParser, FurtherNamesSharePrefixFirst) {
    // With flags ab, ac and c, the text after ab is tried first as the rest
    // of a name beginning ab, then a, then on its own.
    const CmdArgDef defs[] = {
        { CMD_ARG_FLAG, L"ab", ID_AB },
        { CMD_ARG_FLAG, L"ac", ID_AC },
        { CMD_ARG_FLAG, L"abc", ID_A },
        { CMD_ARG_FLAG, L"c", ID_B },
        { CMD_ARG_FLAG, L"x", ID_N },
    };
    // Expected flags after each line. In "-abac" nothing completes ab or a with the text "ac", so
    // ac is found on its own; in "-abxc" both x and c are found that way.
    struct {
        const wchar_t * line;
        uint32_t ab, ac, abc, c;
    } cases[] = {
        { L"-abc", 0, 0, 1, 0 },
        { L"-abac", 1, 1, 0, 0 },
        { L"-abxc", 1, 0, 0, 1 },
        // The c after ac completes ac again from its shared a.
        { L"-acc", 0, 1, 0, 0 },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.line);
        // No default is on here, so a flag reads 1 only if the line set it.
        HCmdParser parser = CmdParserCreate(defs, 5);
        EXPECT_TRUE(CmdParserParse(parser, nullptr, nullptr, c.line, nullptr));
        EXPECT_EQ(CmdParserGetString(parser, ID_AB).u, c.ab);
        EXPECT_EQ(CmdParserGetString(parser, ID_AC).u, c.ac);
        EXPECT_EQ(CmdParserGetString(parser, ID_A).u, c.abc);
        EXPECT_EQ(CmdParserGetString(parser, ID_B).u, c.c);
        HandleClose(parser);
    }
}

TEST(CmdParser, LongestNameWins) {
    const CmdArgDef defs[] = {
        { CMD_ARG_STRING, L"l", ID_A },
        { CMD_ARG_STRING, L"log", ID_B },
        { CMD_ARG_STRING, L"lo", ID_N },
    };
    HCmdParser parser = CmdParserCreate(defs, 3);
    // "logfile" starts with all three names and the longest, log, leaves "file" as its value. "lx"
    // starts only with l, which leaves x.
    EXPECT_TRUE(CmdParserParse(parser, nullptr, nullptr, L"-logfile -lx -lo -dash", nullptr));
    EXPECT_STREQ(CmdParserGetString(parser, ID_B).text, L"file");
    EXPECT_STREQ(CmdParserGetString(parser, ID_A).text, L"x");
    // -lo waited for its value and took the next token.
    EXPECT_STREQ(CmdParserGetString(parser, ID_N).text, L"-dash");
    HandleClose(parser);
}

// A secret text is accepted in each form and not kept: its value reads
// empty, and the arguments around it parse as usual.
TEST(CmdParser, ASecretTextIsTakenAndNotKept) {
    const CmdArgDef defs[] = {
        { CMD_ARG_STRING | CMD_ARG_SECRET, L"password", ID_A },
        { CMD_ARG_STRING, L"name", ID_B },
    };
    // The value comes as the next token, after an equals sign, after a colon, and quoted with a
    // space inside. name stands before or after it, to show that its neighbours are still read.
    for (const wchar_t * line : { L"-password Qu1lted -name x", L"-password=Qu1lted -name x", L"/password:Qu1lted -name x", L"-name x -password \"Qu1 lted\"" }) {
        // The trace identifies a line by its length, so a failure does not print the secret.
        SCOPED_TRACE(testing::Message() << std::wstring(line).size());
        HCmdParser parser = CmdParserCreate(defs, 2);
        EXPECT_TRUE(CmdParserParse(parser, nullptr, nullptr, line, nullptr));
        EXPECT_STREQ(CmdParserGetString(parser, ID_A).text, L"");
        EXPECT_STREQ(CmdParserGetString(parser, ID_B).text, L"x");
        HandleClose(parser);
    }
}

TEST_F(CmdParserTest, TextValuesAndQuotes) {
    EXPECT_TRUE(Parse(L"-name \"two words\" \"quoted positional\""));
    EXPECT_STREQ(CmdParserGetString(m_parser, ID_NAME).text, L"two words");
    EXPECT_STREQ(CmdParserGetString(m_parser, ID_OPTIONAL).text, L"quoted positional");
    // A later value replaces the earlier one.
    EXPECT_TRUE(Parse(L"-name=C:/dir/file-name.txt other"));
    EXPECT_STREQ(CmdParserGetString(m_parser, ID_NAME).text, L"C:/dir/file-name.txt");
    EXPECT_STREQ(CmdParserGetString(m_parser, ID_OPTIONAL).text, L"other");
    EXPECT_TRUE(m_run.errors.empty());
}

TEST_F(CmdParserTest, ExtraArguments) {
    // The table has one positional place. "one" fills it and "two" goes to TakeExtra, which
    // refuses it, so the parse fails.
    EXPECT_FALSE(Parse(L"one two"));
    ASSERT_EQ(m_run.errors.size(), 1u);
    EXPECT_EQ(m_run.errors[0].code, CMD_ERROR_TOO_MANY_ARGUMENTS);
    EXPECT_EQ(m_run.errors[0].message, L"Too many arguments: two");
    EXPECT_EQ(m_run.extras, std::vector<std::wstring>{ L"two" });

    // Starts a new record, as the errors and extras of the first line would otherwise be counted
    // again.
    m_run = ParseRun();
    m_run.acceptExtras = true;
    EXPECT_TRUE(Parse(L"one two three"));
    EXPECT_TRUE(m_run.errors.empty());
    EXPECT_EQ(m_run.extras, (std::vector<std::wstring>{ L"two", L"three" }));

    // Without an extra-argument procedure.
    EXPECT_FALSE(CmdParserParse(m_parser, nullptr, nullptr, L"one two", nullptr));
}

TEST_F(CmdParserTest, UnknownSwitchFailsParse) {
    EXPECT_FALSE(Parse(L"-log -zzz -n=3"));
    ASSERT_EQ(m_run.errors.size(), 1u);
    EXPECT_EQ(m_run.errors[0].code, CMD_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(m_run.errors[0].message, L"Invalid argument: zzz");
    // The parse stops at the unknown switch: what came before it stays set, and n after it is not
    // reached.
    EXPECT_EQ(U(ID_LOG), 1u);
    EXPECT_EQ(I(ID_N), 0);
}

TEST(CmdParser, RequiredPositionals) {
    const CmdArgDef defs[] = {
        { CMD_ARG_OPTIONAL | CMD_ARG_STRING, nullptr, ID_OPTIONAL },
        { CMD_ARG_REQUIRED | CMD_ARG_STRING, nullptr, ID_FIRST },
        { CMD_ARG_REQUIRED | CMD_ARG_INT, nullptr, ID_SECOND },
    };
    HCmdParser parser = CmdParserCreate(defs, 3);
    ParseRun run;
    // Two places are required and one token is given. It still fills the first place, which the
    // last check of this part relies on.
    EXPECT_FALSE(CmdParserParse(parser, nullptr, RecordError, L"only", &run));
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_EQ(run.errors[0].code, CMD_ERROR_TOO_FEW_ARGUMENTS);
    EXPECT_EQ(run.errors[0].message, L"Too few arguments");
    EXPECT_STREQ(CmdParserGetString(parser, ID_FIRST).text, L"only");

    // Required ones are filled first, whatever their place in the table.
    run = ParseRun();
    // The required places come first, so a and 42 go to them and c to the optional argument,
    // although that one stands first in the table.
    EXPECT_TRUE(CmdParserParse(parser, nullptr, RecordError, L"a 42 c", &run));
    EXPECT_STREQ(CmdParserGetString(parser, ID_FIRST).text, L"a");
    EXPECT_EQ(CmdParserGetString(parser, ID_SECOND).i, 42);
    EXPECT_STREQ(CmdParserGetString(parser, ID_OPTIONAL).text, L"c");
    EXPECT_TRUE(run.errors.empty());
    HandleClose(parser);
}

TEST(CmdParser, DefinitionChecks) {
    const CmdArgDef named[] = { { CMD_ARG_OPTIONAL | CMD_ARG_FLAG, L"x", 1 } };
    // A positional argument with a name is refused when the parser is created, before any parsing.
    EXPECT_EQ(AssertionOf([&] { (void)CmdParserCreate(named, 1); }), "flagged || !def[loop].name");
    // 0x0700 is none of the defined types, so the constructor's switch reaches its default case.
    const CmdArgDef badType[] = { { CMD_ARG_NAMED | 0x0700, L"x", 1 } };
    EXPECT_EQ(AssertionOf([&] { (void)CmdParserCreate(badType, 1); }), "No valid case for switch variable 'argType'");
    // A null handle yields no parser, which stops the call before the line is looked at.
    EXPECT_EQ(AssertionOf([&] { CmdParserParse(nullptr, nullptr, nullptr, L"", nullptr); }), "ptr");
}

TEST(CmdParser, ProcessCommandLineSkipsProgramPath) {
    // The test program's command line holds its path and at most the test
    // runner's switches; the path must not reach the positional argument.
    const CmdArgDef defs[] = {
        { CMD_ARG_STRING, L"gtest_", 1 },
        { CMD_ARG_OPTIONAL | CMD_ARG_STRING, nullptr, 2 },
    };
    HCmdParser parser = CmdParserCreate(defs, 2);
    ParseRun run;
    run.acceptExtras = true;
    // A null line selects the process's own command line. Switches of the test runner start with
    // the name gtest_ and are taken as its text value, so they neither fail as unknown nor reach
    // the positional argument.
    EXPECT_TRUE(CmdParserParse(parser, TakeExtra, RecordError, nullptr, &run));
    EXPECT_STREQ(CmdParserGetString(parser, 2).text, L"");
    EXPECT_TRUE(run.extras.empty());
    EXPECT_TRUE(run.errors.empty());
    HandleClose(parser);
}

TEST(CmdParser, HandleDuplicatesShareParser) {
    // Only the first two definitions, log and n, are used.
    HCmdParser parser = CmdParserCreate(s_defs, 2);
    HCmdParser other = HandleDuplicateAs(parser);
    EXPECT_TRUE(CmdParserParse(parser, nullptr, nullptr, L"-log", nullptr));
    HandleClose(parser);
    // Closing the first handle leaves the parser and its values alive, because the duplicate still
    // refers to it.
    EXPECT_EQ(CmdParserGetString(other, ID_LOG).u, 1u);
    HandleClose(other);
}

namespace {

// Response files written for a test, removed afterwards.
class CmdResponseFileTest : public CmdParserTest {
protected:
    void SetUp () override {
        CmdParserTest::SetUp();
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        m_dir = std::wstring(temp) + L"zq_cmdline_test\\";
        CreateDirectoryW(m_dir.c_str(), nullptr);
    }
    void TearDown () override {
        // The files go first, since RemoveDirectoryW removes only an empty directory.
        for (const std::wstring & file : m_files)
            DeleteFileW(file.c_str());
        RemoveDirectoryW(m_dir.c_str());
        CmdParserTest::TearDown();
    }
    // Writes the bytes exactly as given, so a test can produce files that are not valid response
    // files. The path is remembered for TearDown.
    std::wstring Write (const wchar_t name[], const std::string & bytes) {
        std::wstring path = m_dir + name;
        // CREATE_ALWAYS replaces a file that an interrupted earlier run left behind.
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(h, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
        CloseHandle(h);
        m_files.push_back(path);
        return path;
    }
    // UTF-16 text with a leading byte-order mark.
    std::wstring WriteText (const wchar_t name[], const std::wstring & text) {
        // The mark is a literal of its own, so its hexadecimal escape cannot run on into the
        // characters of text.
        std::wstring withBom = L"\xFEFF" + text;
        // The size is in bytes, two for each UTF-16 unit, and the terminator is not written.
        return Write(name, std::string(reinterpret_cast<const char *>(withBom.data()), withBom.size() * sizeof(wchar_t)));
    }

    std::wstring m_dir;
    std::vector<std::wstring> m_files;
};

} // namespace

TEST_F(CmdResponseFileTest, ParsesFileAsCommandLine) {
    std::wstring inner = WriteText(L"inner.rsp", L"-name \"from inner\"\r\n");
    // The quotes go round the @ and the path together, so a path with spaces stays one token that
    // still begins with @.
    std::wstring outer = WriteText(L"outer.rsp", L"-log\r\n-n=9\r\n\"@" + inner + L"\"\r\npositional\r\n");
    std::wstring line = L"-b \"@" + outer + L"\" -a";
    EXPECT_TRUE(Parse(line.c_str()));
    EXPECT_TRUE(m_run.errors.empty());
    EXPECT_EQ(U(ID_LOG), 1u);
    EXPECT_EQ(I(ID_N), 9);
    // -a stands after the file on the line, so this shows that parsing goes on where the file was
    // named.
    EXPECT_EQ(U(ID_A), 1u);
    EXPECT_EQ(U(ID_B), 1u);
    EXPECT_STREQ(CmdParserGetString(m_parser, ID_NAME).text, L"from inner");
    EXPECT_STREQ(CmdParserGetString(m_parser, ID_OPTIONAL).text, L"positional");
}

namespace {

// A response file served by the platform table itself: the parser must read
// it through the table's file calls, never the system's own.
struct TableFile {
    std::wstring text;
    unsigned offset;
    unsigned closes;
};
TableFile s_tableFile;
// Only its address is used, as a non-null file handle.
int s_tableFileHandle;

void * TableFileOpen (const wchar_t path[]) {
    // Any other name gives null, which stands for a file that cannot be opened.
    return std::wstring(path) == L"table.rsp" ? &s_tableFileHandle : nullptr;
}

bool TableFileGetSize (void *, uint64_t * bytes) {
    *bytes = s_tableFile.text.size() * sizeof(wchar_t);
    return true;
}

bool TableFileRead (void *, void * data, unsigned bytes) {
    const char * from = reinterpret_cast<const char *>(s_tableFile.text.data()) + s_tableFile.offset;
    std::memcpy(data, from, bytes);
    // Moves on by what was read, so a reader that took the file in pieces would also get it in
    // order.
    s_tableFile.offset += bytes;
    return true;
}

void TableFileClose (void *) {
    ++s_tableFile.closes;
}

} // namespace

TEST_F(CmdResponseFileTest, IsReadThroughThePlatformTable) {
    s_tableFile = { L"\xFEFF-log\r\n-n=4\r\n", 0, 0 };
    // A copy of the current table with the four file calls replaced, so everything else the parser
    // asks of the platform works as before.
    PlatformOps ops = Platform();
    ops.fileOpenForRead = TableFileOpen;
    ops.fileGetSize = TableFileGetSize;
    ops.fileRead = TableFileRead;
    ops.fileClose = TableFileClose;
    // ops is a local, so the old table must be back in place before the test returns. The results
    // are kept in variables until that is done.
    const PlatformOps * old = PlatformInstall(&ops);
    const bool parsed = Parse(L"@table.rsp -a");
    const bool missing = Parse(L"@other.rsp");
    (void)PlatformInstall(old);
    EXPECT_TRUE(parsed);
    EXPECT_EQ(U(ID_LOG), 1u);
    EXPECT_EQ(I(ID_N), 4);
    // One file was opened and so one closed; the open of other.rsp failed and left nothing to
    // close.
    EXPECT_EQ(s_tableFile.closes, 1u);
    EXPECT_FALSE(missing);
}

TEST_F(CmdResponseFileTest, MissingFileFailsParse) {
    std::wstring line = L"@" + m_dir + L"missing.rsp -log";
    EXPECT_FALSE(Parse(line.c_str()));
    ASSERT_EQ(m_run.errors.size(), 1u);
    EXPECT_EQ(m_run.errors[0].code, CMD_ERROR_INVALID_FILE);
    EXPECT_EQ(m_run.errors[0].message, L"Invalid file: " + m_dir + L"missing.rsp");
    EXPECT_EQ(m_run.errors[0].arg, m_dir + L"missing.rsp");
    // The failed file ends the parse, so the -log after it is not read.
    EXPECT_EQ(U(ID_LOG), 0u);
}

TEST_F(CmdResponseFileTest, FileWithoutByteOrderMarkIsReported) {
    // Narrow text, an empty file and a lone odd byte are all refused.
    std::wstring files[] = {
        Write(L"narrow.rsp", "-log\r\n"),
        Write(L"empty.rsp", ""),
        Write(L"odd.rsp", "\xFF"),
    };
    for (const std::wstring & file : files) {
        SCOPED_TRACE(testing::Message() << file);
        m_run = ParseRun();
        std::wstring line = L"@" + file;
        // The six narrow bytes make three characters, of which the first is not the mark; the
        // empty file and the single byte make none.
        EXPECT_FALSE(Parse(line.c_str()));
        ASSERT_EQ(m_run.errors.size(), 1u);
        EXPECT_EQ(m_run.errors[0].code, CMD_ERROR_INVALID_FILE);
        EXPECT_EQ(U(ID_LOG), 0u);
    }
}

TEST_F(CmdResponseFileTest, SelfNamingFileStops) {
    std::wstring path = m_dir + L"self.rsp";
    // The file sets log and then names itself, so each reading goes one level deeper.
    WriteText(L"self.rsp", L"-log @" + path);
    std::wstring line = L"@" + path;
    EXPECT_FALSE(Parse(line.c_str()));
    // Sixteen nested readings succeed and the seventeenth is refused. Only that one reports, and
    // the outer levels pass the failure on.
    ASSERT_EQ(m_run.errors.size(), 1u);
    EXPECT_EQ(m_run.errors[0].code, CMD_ERROR_INVALID_FILE);
    // log was set at every level before the file named itself again, and a failed parse does not
    // undo it.
    EXPECT_EQ(U(ID_LOG), 1u);
}
