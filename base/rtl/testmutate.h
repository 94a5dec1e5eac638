// For tests: seeded mutation of valid inputs for the parsers of outside
// data. Each run takes a few thousand inputs; ZQ_MUTATIONS=N in the
// environment runs N instead (see the README's Test section). A failed
// assertion or the out-of-memory stop during a parse is reported with the
// input's number and seed, and ends the run. TestGuardedMutations places
// each input so that its last byte is followed by a page that faults on any
// access: a read past the input ends the run.
#pragma once

#include "base/rtl/mem.h"
#include "base/rtl/testcatch.h"
#include "base/rtl/testguard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using TestBytes = std::vector<uint8_t>;

// Text as UTF-16 little-endian bytes, the form of profiles and response files.
inline TestBytes TestUtf16Bytes (const std::wstring & text) {
    TestBytes out;
    for (wchar_t c : text) {
        out.push_back((uint8_t)c);
        out.push_back((uint8_t)(c >> 8));
    }
    return out;
}

// The number of inputs a run takes: ZQ_MUTATIONS when set, else count.
inline unsigned TestMutationCount (unsigned count) {
    if (const char * text = getenv("ZQ_MUTATIONS")) {
        const unsigned long value = strtoul(text, nullptr, 10);
        if (value)
            return (unsigned)value;
    }
    return count;
}

class CTestMutator {
public:
    explicit CTestMutator(uint32_t seed)
        : m_state(seed * 2654435761u + 1) {}

    uint32_t Next () {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    uint32_t Below (uint32_t n) { return n ? Next() % n : 0; }

    // One to four changes: bit flips, bytes set to chosen or random values,
    // 32-bit words set to edge values, bytes inserted, removed or repeated,
    // the end cut off.
    void Mutate (TestBytes * data) {
        const unsigned changes = 1 + Below(4);
        for (unsigned i = 0; i < changes; ++i)
            MutateOnce(data);
    }

private:
    uint32_t m_state;

    void MutateOnce (TestBytes * data) {
        TestBytes & d = *data;
        const uint32_t size = (uint32_t)d.size();
        switch (Below(8)) {
            case 0:
                if (size)
                    d[Below(size)] ^= (uint8_t)(1u << Below(8));
                break;
            case 1:
                if (size)
                    d[Below(size)] = (uint8_t)Next();
                break;
            case 2: {
                static const uint8_t s_bytes[] = { 0x00, 0x01, 0x7F, 0x80, 0xFF, '"', ',', '=', ';', '[', ']', '\r', '\n', '@', '-' };
                if (size)
                    d[Below(size)] = s_bytes[Below(sizeof(s_bytes))];
                break;
            }
            case 3: {
                static const uint32_t s_words[] = { 0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFF, 0x10000, 0x40000000 };
                if (size >= 4) {
                    const uint32_t word = s_words[Below(arrsize(s_words))];
                    const uint32_t at = Below(size - 3);
                    for (unsigned b = 0; b < 4; ++b)
                        d[at + b] = (uint8_t)(word >> (8 * b));
                }
                break;
            }
            case 4: {
                const uint32_t at = Below(size + 1);
                const uint32_t count = 1 + Below(16);
                TestBytes extra(count);
                for (uint8_t & b : extra)
                    b = (uint8_t)Next();
                d.insert(d.begin() + at, extra.begin(), extra.end());
                break;
            }
            case 5:
                if (size) {
                    const uint32_t at = Below(size);
                    const uint32_t count = 1 + Below(size - at < 32 ? size - at : 32);
                    d.erase(d.begin() + at, d.begin() + at + count);
                }
                break;
            case 6:
                if (size) {
                    const uint32_t at = Below(size);
                    const uint32_t count = 1 + Below(size - at < 64 ? size - at : 64);
                    const TestBytes copy(d.begin() + at, d.begin() + at + count);
                    d.insert(d.begin() + Below(size + 1), copy.begin(), copy.end());
                }
                break;
            default:
                if (size)
                    d.resize(Below(size));
                break;
        }
    }
};

// Runs parse on count mutated copies of the corpus's inputs (seeded by
// seed, so a run repeats). The mutated input is passed by value; parse
// may change it. Stops at the first input that reaches an assertion.
template <class F>
void TestMutations (uint32_t seed, const std::vector<TestBytes> & corpus, unsigned count, F parse) {
    ASSERT_FALSE(corpus.empty());
    CTestMutator mutator(seed);
    ErrSetAssertReportProc(AssertCatchReport);
    for (unsigned i = 0; i < count; ++i) {
        TestBytes input = corpus[mutator.Below((uint32_t)corpus.size())];
        mutator.Mutate(&input);
        try {
            parse(input);
        } catch (const AssertCaught & a) {
            ErrSetAssertReportProc(nullptr);
            ADD_FAILURE() << "input " << i << " of seed " << seed << " (" << input.size() << " bytes) reached the check \"" << a.expr << "\"";
            return;
        }
    }
    ErrSetAssertReportProc(nullptr);
}

// TestMutations with each input in guarded memory: parse(data, bytes).
template <class F>
void TestGuardedMutations (uint32_t seed, const std::vector<TestBytes> & corpus, unsigned count, F parse) {
    TestMutations(seed, corpus, count, [&] (const TestBytes & input) {
        CTestGuarded guarded(input);
        parse(static_cast<const uint8_t *>(guarded.Ptr()), (unsigned)input.size());
    });
}
