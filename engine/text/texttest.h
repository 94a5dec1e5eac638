// For the text engine's tests: a text context of the test's own, a writer
// of string files, and decoding with a deadline.
#pragma once

#include "engine/text/textlocal.h"

#include "base/crypt/crypt.h"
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

// The RC4 stream of a string key, as the string files use it.
inline std::string TextTestEncipher (const std::string & data, uint64_t key) {
    if (!key || data.empty())
        return data;
    uint8_t keyBytes[8];
    for (unsigned i = 0; i < 8; ++i)
        keyBytes[i] = (uint8_t)(key >> (8 * i));
    TArray<uint8_t> material;
    CryptKeyDerive(CRYPT_ALGORITHM_RC4, 0, 8, keyBytes, &material);
    HCryptKey cipher = CryptKeyCreate(CRYPT_ALGORITHM_RC4, material.Count(), material.Ptr());
    TArray<uint8_t> out;
    CryptApply(cipher, &out, (unsigned)data.size(), data.data());
    HandleClose(cipher);
    return std::string(reinterpret_cast<const char *>(out.Ptr()), out.Count());
}

inline std::string TextTestRecord (uint16_t base, uint8_t bits, const std::string & data) {
    std::string record(6, '\0');
    const unsigned bytes = (unsigned)data.size() + 6;
    record[0] = (char)(bytes & 0xFF);
    record[1] = (char)(bytes >> 8);
    record[2] = (char)(base & 0xFF);
    record[3] = (char)(base >> 8);
    record[4] = (char)bits;
    return record + data;
}

// A plain UTF-16 record, enciphered with key when it is not 0.
inline std::string TextTestPlain (const std::wstring & text, uint64_t key = 0) {
    std::string data;
    for (wchar_t ch : text) {
        data.push_back((char)(ch & 0xFF));
        data.push_back((char)((uint16_t)ch >> 8));
    }
    return TextTestRecord(0, 16, TextTestEncipher(data, key));
}

// A packed record: each character as an index of bits bits (the packing
// table's characters by their index, the others from base), least
// significant bit first, ended by index 0.
inline std::string TextTestPacked (const std::wstring & text, uint16_t base, uint8_t bits, uint64_t key = 0) {
    static const wchar_t s_table[] = L"\0"
                                     L"0123456strnum()[]<>%#/:-'\" ,.!\n";
    std::vector<unsigned> indices;
    for (wchar_t ch : text) {
        unsigned index = 0;
        for (unsigned i = 1; i < 32; ++i)
            if (s_table[i] == ch)
                index = i;
        if (!index)
            index = (unsigned)(uint16_t)(ch - base) + 32;
        indices.push_back(index);
    }
    indices.push_back(0);
    std::string data;
    uint32_t acc = 0;
    unsigned held = 0;
    for (unsigned index : indices) {
        acc |= index << held;
        held += bits;
        while (held >= 8) {
            data.push_back((char)(acc & 0xFF));
            acc >>= 8;
            held -= 8;
        }
    }
    if (held)
        data.push_back((char)(acc & 0xFF));
    return TextTestRecord(base, bits, TextTestEncipher(data, key));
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
