// For the text engine's tests: a text context of the test's own, string
// files of the text writer's records, and decoding with a deadline.
#pragma once

#include "engine/text/textlocal.h"
#include "engine/text/writer/textwriter.h"

#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/prop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Words = std::vector<uint16_t>;

inline Words WordsOf (const wchar_t * text) {
    Words words;
    do
        words.push_back((uint16_t)*text);
    while (*text++);
    return words;
}

inline std::wstring Wide (const Words & words) {
    return std::wstring(words.begin(), words.end());
}

// One turn of a test's wait for string files. The text clock moves on a
// millisecond a turn: a file still being read when the clock last moved is
// looked at again on the loader's schedule, which a clock standing still
// never reaches. A turn also sleeps a millisecond or more, so the clock
// never runs ahead of the real one and the loader's give-up stays far
// beyond the file tests' deadline.
inline void TextTestPoll () {
    TextUpdate(1);
}

class TextTest : public testing::Test {
protected:
    PropContext * m_previous = nullptr;
    PropContext * m_context = nullptr;
    CFileTestDir m_dir{ L"zq-text" };
    // Names are not reused within a run: the file layer closes a file a
    // moment after its handle goes.
    static inline unsigned s_files = 0;

    void SetUp () override {
        m_previous = PropContextGet();
        m_context = PropContextCreate(PROP_FLAG_INTERACTIVE);
        PropContextSet(m_context);
    }
    void TearDown () override {
        PropContextDestroy(m_context);
        PropContextSet(m_previous);
    }

    // Writes a string file of the records; returns its path.
    std::wstring WriteFile (const std::vector<std::string> & records) {
        std::string data;
        for (const std::string & record : records)
            data += record;
        const std::wstring path = m_dir.Path((L"strings" + std::to_wstring(++s_files) + L".dat").c_str());
        EXPECT_TRUE(TestWriteFile(path, data));
        return path;
    }

    // Registers files of plain records for a language, stringsPerFile each.
    void SetFiles (unsigned language, unsigned stringsPerFile, const std::vector<std::vector<std::string>> & files) {
        TextSetDownloadFunc(nullptr, stringsPerFile);
        std::vector<std::wstring> paths;
        for (const auto & records : files)
            paths.push_back(WriteFile(records));
        std::vector<const wchar_t *> pointers;
        for (const std::wstring & path : paths)
            pointers.push_back(path.c_str());
        TextSetLanguageFiles(language, (unsigned)pointers.size(), pointers.data());
    }

    struct Result {
        unsigned calls = 0;
        std::wstring text;
    };
    static void OnResult (uintptr_t param, const wchar_t text[]) {
        Result * result = reinterpret_cast<Result *>(param);
        ++result->calls;
        result->text = text;
    }

    // Polls the cache until every result has arrived, or fails after the
    // deadline.
    static void WaitFor (const std::vector<Result *> & results) {
        const DWORD start = GetTickCount();
        for (;;) {
            bool all = true;
            for (const Result * result : results)
                all = all && result->calls;
            if (all)
                return;
            if (GetTickCount() - start > FILE_TEST_DEADLINE_MS) {
                ADD_FAILURE() << "decode not finished after " << FILE_TEST_DEADLINE_MS << " ms";
                return;
            }
            Sleep(1);
            TextTestPoll();
        }
    }

    std::wstring Decode (const wchar_t * coded) {
        Result result;
        TextDecode(coded, OnResult, reinterpret_cast<uintptr_t>(&result));
        WaitFor({ &result });
        EXPECT_EQ(result.calls, 1u);
        return result.text;
    }
};
