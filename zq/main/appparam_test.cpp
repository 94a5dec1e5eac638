/*
 * Checks the parameter table both through the command-line parser and directly. Sample lines are
 * parsed by a fresh parser each, with RecordError collecting the errors, and one parameter's value
 * is then compared. The other tests walk the rows for order and unique names, and confirm that an
 * unknown switch is refused.
 */
#include "zq/main/appparam.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ParseRecord {
    unsigned errors = 0;
    std::wstring message;
};

// The last argument of CmdParserParse arrives here as param. Errors add up, while message keeps a
// copy of only the latest one.
void RecordError (const wchar_t message[], unsigned, const wchar_t[], const wchar_t[], void * param) {
    ParseRecord * record = (ParseRecord *)param;
    ++record->errors;
    record->message = message;
}

struct ParamCase {
    const wchar_t * line;
    uint32_t id;
    uint32_t number; // a flag's or a number's value
    // Null selects the comparison with number. An empty string still selects the text comparison,
    // as the password row needs.
    const wchar_t * text; // a text's value, or null
};

const ParamCase s_cases[] = {
    { L"-exit", APP_PARAM_EXIT, 1, nullptr },
    { L"-windowed -exit", APP_PARAM_EXIT, 1, nullptr },
    { L"-windowed", APP_PARAM_WINDOWED, 1, nullptr },
    { L"-nosound -dsound", APP_PARAM_DSOUND, 1, nullptr },
    { L"-sndfastbuf", APP_PARAM_SNDFASTBUF, 1, nullptr },
    { L"-prefresetlocal", APP_PARAM_PREFRESETLOCAL, 1, nullptr },
    { L"-oldfov -perf", APP_PARAM_PERF, 1, nullptr },
    { L"-fps 30", APP_PARAM_FPS, 30, nullptr },
    { L"-port=6112", APP_PARAM_PORT, 6112, nullptr },
    { L"-map 148", APP_PARAM_MAP, 148, nullptr },
    { L"-authsrv auth.example.test", APP_PARAM_AUTHSRV, 0, L"auth.example.test" },
    { L"-email \"a b@example.test\" -password secret", APP_PARAM_EMAIL, 0, L"a b@example.test" },
    // Accepted, its value never kept.
    { L"-email x -password secret", APP_PARAM_PASSWORD, 0, L"" },
    { L"-character Orin", APP_PARAM_CHARACTER, 0, L"Orin" },
    // A name that starts with another's is still its own.
    { L"-portaldll login.dll", APP_PARAM_PORTALDLL, 0, L"login.dll" },
    { L"-portaldll login.dll", APP_PARAM_PORTAL, 0, nullptr },
    { L"-portal", APP_PARAM_PORTAL, 1, nullptr },
    { L"", APP_PARAM_WINDOWED, 0, nullptr },
};

TEST(AppParam, EveryKnownParameterParses) {
    for (const ParamCase & c : s_cases) {
        SCOPED_TRACE(testing::Message() << "line: " << std::string(c.line, c.line + wcslen(c.line)));
        HCmdParser parser = AppParamCreateParser();
        ParseRecord record;
        EXPECT_TRUE(CmdParserParse(parser, nullptr, RecordError, c.line, &record));
        EXPECT_EQ(record.errors, 0u);
        // One getter serves all kinds: flags and numbers are read from value.u, texts from
        // value.text.
        CmdArgValue value = CmdParserGetString(parser, c.id);
        if (c.text)
            EXPECT_STREQ(value.text, c.text);
        else
            EXPECT_EQ(value.u, c.number);
        HandleClose(parser);
    }
}

TEST(AppParam, TheTableHoldsEachNameOnceAndEachIdInOrder) {
    unsigned count = 0;
    const CmdArgDef * defs = AppParamGetDefs(&count);
    // A wrong count ends the test before the rows are walked.
    ASSERT_EQ(count, (unsigned)APP_PARAMS);
    for (unsigned i = 0; i < count; ++i) {
        EXPECT_EQ(defs[i].id, i);
        // Starting at i + 1 compares each pair once. The std::wstring makes this a comparison of
        // characters, not of pointers.
        for (unsigned j = i + 1; j < count; ++j)
            EXPECT_NE(std::wstring(defs[i].name), defs[j].name);
    }
}

TEST(AppParam, AnUnknownSwitchFailsTheParse) {
    HCmdParser parser = AppParamCreateParser();
    ParseRecord record;
    EXPECT_FALSE(CmdParserParse(parser, nullptr, RecordError, L"-windowed -bogus", &record));
    // The known -windowed adds no error, so the single one belongs to -bogus, and its message must
    // name it.
    EXPECT_EQ(record.errors, 1u);
    EXPECT_NE(record.message.find(L"bogus"), std::wstring::npos);
    HandleClose(parser);
}

} // namespace
