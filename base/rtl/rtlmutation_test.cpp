// Seeded mutations of command lines, response files and UTF-8 text: bad
// input gives the parser's errors or replacement text, never a failed
// check.
#include "base/rtl/cmdline.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "base/rtl/testmutate.h"

#include <gtest/gtest.h>

#include <string>
#include <windows.h>

namespace {

const CmdArgDef s_defs[] = {
    { CMD_ARG_NAMED | CMD_ARG_FLAG, L"log", 1 },
    { CMD_ARG_NAMED | CMD_ARG_INT, L"n", 2 },
    { CMD_ARG_NAMED | CMD_ARG_FLAG, L"a", 3 },
    { CMD_ARG_NAMED | CMD_ARG_FLAG, L"b", 4 },
    { CMD_ARG_NAMED | CMD_ARG_FLOAT, L"scale", 5 },
    { CMD_ARG_NAMED | CMD_ARG_UNSIGNED, L"u", 6 },
    { CMD_ARG_NAMED | CMD_ARG_STRING, L"name", 7 },
    { CMD_ARG_NAMED | CMD_ARG_FLAG | CMD_ARG_DEFAULT_ON, L"quiet", 8 },
    { CMD_ARG_REQUIRED | CMD_ARG_STRING, nullptr, 9 },
    { CMD_ARG_OPTIONAL | CMD_ARG_INT, nullptr, 10 },
};

std::wstring FromUtf16 (const TestBytes & bytes) {
    std::wstring text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += (wchar_t)(bytes[i] | (bytes[i + 1] << 8));
    return text;
}

bool TakeExtra (const wchar_t[], void * param) {
    return (reinterpret_cast<uintptr_t>(param) & 1) != 0;
}

void Parse (const std::wstring & line, bool extras) {
    HCmdParser parser = CmdParserCreate(s_defs, arrsize(s_defs));
    (void)CmdParserParse(parser, TakeExtra, nullptr, line.c_str(), reinterpret_cast<void *>((uintptr_t)extras));
    for (uint32_t id = 1; id <= 10; ++id)
        (void)CmdParserGetString(parser, id);
    HandleClose(parser);
}

const wchar_t * const s_lines[] = {
    L"first -log -n=5 /scale:1.5 -u 7 -name \"two words\" 12",
    L"-ab -quiet- -n:-3 \"quoted \"\"name\" -scale=x",
    L"-name= -u=0xFFFFFFFF -n 99999999999 pos -log+ -zz",
};

TEST(RtlMutation, CommandLines) {
    std::vector<TestBytes> corpus;
    for (const wchar_t * line : s_lines)
        corpus.push_back(TestUtf16Bytes(line));
    TestMutations(40, corpus, TestMutationCount(4000), [] (TestBytes input) {
        std::wstring line = FromUtf16(input);
        // A line names no response file here: those have their own run.
        for (wchar_t & c : line)
            if (c == L'@' || !c)
                c = L' ';
        Parse(line, input.size() & 2);
    });
}

TEST(RtlMutation, ResponseFiles) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring path = std::wstring(temp) + L"zq_mutation_" + std::to_wstring(GetCurrentProcessId()) + L".rsp";
    std::vector<TestBytes> corpus;
    for (const wchar_t * line : s_lines)
        corpus.push_back(TestUtf16Bytes(std::wstring(L"\xFEFF") + line + L"\r\n-log\r\n"));
    corpus.push_back(TestUtf16Bytes(L"\xFEFF-n=1 @" + path + L"\r\n")); // names itself
    TestMutations(41, corpus, TestMutationCount(2000), [&path] (TestBytes input) {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, input.data(), (DWORD)input.size(), &written, nullptr);
        CloseHandle(file);
        Parse(L"-a @" + path + L" last", true);
    });
    DeleteFileW(path.c_str());
}

TEST(RtlMutation, Utf8) {
    const std::vector<TestBytes> corpus = {
        { 'p', 'l', 'a', 'i', 'n' },
        { 0xC3, 0xA9, 0xE4, 0xB8, 0x80, 0xE3, 0x82, 0xA2, 'x' },
        { 0xF0, 0x9F, 0x98, 0x80, 0xED, 0xA0, 0x80, 0xC0, 0x80 },
    };
    TestMutations(42, corpus, TestMutationCount(4000), [] (TestBytes input) {
        input.push_back(0);
        for (unsigned chars : { 1u, 3u, 64u }) {
            wchar_t wide[64 + 8];
            for (wchar_t & c : wide)
                c = 0x5A5A;
            const unsigned n = StrFromUtf8(wide, reinterpret_cast<const char *>(input.data()), chars);
            ASSERT_LT(n, chars);
            ASSERT_EQ(wide[n], 0);
            ASSERT_EQ(wide[chars], 0x5A5A) << "written past the buffer";
            // Back again: the encoder's bound holds for whatever was decoded.
            char narrow[3 * 64 + 8];
            const unsigned bytes = StrToUtf8(narrow, wide, sizeof(narrow));
            ASSERT_LT(bytes, sizeof(narrow));
            ASSERT_EQ(StrUtf8Bytes(wide), bytes + 1);
        }
    });
}

} // namespace
