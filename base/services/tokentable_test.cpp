#include "base/services/tokentable.h"

#include "base/services/color.h"
#include "base/services/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

TEST(TokenTable, FindWholeText) {
    static const TokenRow s_rows[] = { { L"center", 1 }, { L"left", 2 }, { L"right", 3 } };
    TokenTable table;
    TokenTableInit(&table, 3, s_rows);
    EXPECT_EQ(table.m_hashLength, 4u);
    EXPECT_EQ(table.m_slots.Count(), 8u);

    struct FindCase {
        const wchar_t * text;
        int32_t id;
    };
    static const FindCase s_cases[] = {
        { L"RIGHT", 3 },
        { L"Center", 1 },
        { L"left", 2 },
        { L"righter", -1 },
        { L"righ", -1 },
        { L"", -1 },
        { L"lef", -1 },
    };
    for (const FindCase & c : s_cases) {
        int32_t id = 99;
        EXPECT_EQ(TokenTableFind(table, c.text, &id), c.id != -1) << c.text;
        EXPECT_EQ(id, c.id) << c.text;
    }
}

TEST(TokenTable, MatchPrefix) {
    static const TokenRow s_rows[] = { { L"text=", 10 }, { L"textFlow=", 11 }, { L"=", 12 } };
    TokenTable table;
    TokenTableInit(&table, 3, s_rows);
    EXPECT_EQ(table.m_hashLength, 1u);

    struct MatchCase {
        const wchar_t * text;
        int32_t id;
        unsigned advance;
    };
    static const MatchCase s_cases[] = {
        { L"textFlow=left", 11, 9 },
        { L"TEXT=1", 10, 5 },
        { L"=x", 12, 1 },
        { L"tex", -1, 0 },
        { L"other", -1, 0 },
    };
    for (const MatchCase & c : s_cases) {
        const wchar_t * cursor = c.text;
        int32_t id = 99;
        EXPECT_EQ(TokenTableMatch(table, &cursor, &id), c.id != -1) << c.text;
        EXPECT_EQ(id, c.id) << c.text;
        EXPECT_EQ((unsigned)(cursor - c.text), c.advance) << c.text;
    }
}

// Many tokens sharing their hashed prefix all stay reachable through the
// probe chain.
TEST(TokenTable, CollidingPrefixes) {
    static const TokenRow s_rows[] = {
        { L"ab", 1 },
        { L"abc", 2 },
        { L"abd", 3 },
        { L"abcd", 4 },
        { L"ABE", 5 },
        { L"xy", 6 },
    };
    TokenTable table;
    TokenTableInit(&table, 6, s_rows);
    EXPECT_EQ(table.m_slots.Count(), 16u);
    for (const TokenRow & row : s_rows) {
        int32_t id;
        EXPECT_TRUE(TokenTableFind(table, row.text, &id)) << row.text;
        EXPECT_EQ(id, row.id);
    }
}

TEST(Color, Average) {
    const uint8_t pair[][3] = { { 0, 10, 255 }, { 1, 11, 255 } };
    uint8_t out[3];
    ColorAverage(2, pair, out);
    EXPECT_EQ(out[0], 1); // rounded up
    EXPECT_EQ(out[1], 11);
    EXPECT_EQ(out[2], 255);
    const uint8_t three[][3] = { { 0, 0, 0 }, { 0, 0, 1 }, { 0, 0, 1 } };
    ColorAverage(3, three, out);
    EXPECT_EQ(out[2], 1);
    ColorAverage(1, three, out);
    EXPECT_EQ(out[0], 0);
}

TEST(Color, HslAndRgb) {
    struct ColorCase {
        float r, g, b, h, s, l;
    };
    static const ColorCase s_cases[] = {
        { 0.5f, 0.5f, 0.5f, 0, 0, 0.5f },
        { 1, 0, 0, 0, 1, 0.5f },
        { 0, 1, 0, 0.333333f, 1, 0.5f },
        { 0, 0, 1, 0.666666f, 1, 0.5f },
        { 1, 1, 1, 0, 0, 1 },
        { 0, 0, 0, 0, 0, 0 },
        { 0.75f, 0.25f, 0.25f, 0, 0.5f, 0.5f },
    };
    for (const ColorCase & c : s_cases) {
        SCOPED_TRACE(testing::Message() << c.r << " " << c.g << " " << c.b);
        float h, s, l;
        ColorRgbToHsl(c.r, c.g, c.b, &h, &s, &l);
        EXPECT_NEAR(h, c.h, 1e-5);
        EXPECT_NEAR(s, c.s, 1e-5);
        EXPECT_NEAR(l, c.l, 1e-5);
        float r, g, b;
        ColorHslToRgb(c.h, c.s, c.l, &r, &g, &b);
        EXPECT_NEAR(r, c.r, 1e-4);
        EXPECT_NEAR(g, c.g, 1e-4);
        EXPECT_NEAR(b, c.b, 1e-4);
    }
    // Hues wrap: magenta lies just below 1.
    float h, s, l;
    ColorRgbToHsl(1, 0, 1, &h, &s, &l);
    EXPECT_GT(h, 0.8f);
    EXPECT_LT(h, 1.0f);
}

static bool AppendX (unsigned bytes, const void * data, void *, TArray<uint8_t> * output) {
    output->ArrayAppend((const uint8_t *)data, bytes);
    output->ArrayAdd('x');
    return true;
}

static bool Double (unsigned bytes, const void * data, void * context, TArray<uint8_t> * output) {
    ++*(int *)context;
    EXPECT_EQ(output->Count(), 0u);
    for (unsigned i = 0; i < bytes; ++i) {
        output->ArrayAdd(((const uint8_t *)data)[i]);
        output->ArrayAdd(((const uint8_t *)data)[i]);
    }
    return true;
}

static bool Fail (unsigned, const void *, void *, TArray<uint8_t> * output) {
    output->ArrayAdd('!');
    return false;
}

static std::string RunChain (const char * input, unsigned first, unsigned end, const FTransformStep * steps, unsigned * done) {
    TArray<uint8_t> out;
    out.ArrayAppend((const uint8_t *)"old", 3);
    int calls = 0;
    *done = TransformChainRun((unsigned)strlen(input), input, first, end, steps, &calls, &out);
    return std::string(out.begin(), out.end());
}

TEST(TransformChain, RunsUntilAStepFails) {
    const FTransformStep steps[] = { AppendX, Double, AppendX, Fail, AppendX, nullptr, AppendX };
    unsigned done;
    EXPECT_EQ(RunChain("ab", 0, 3, steps, &done), "aabbxxx");
    EXPECT_EQ(done, 3u);
    EXPECT_EQ(RunChain("ab", 2, 5, steps, &done), "abx");
    EXPECT_EQ(done, 3u); // the second step fails: first + 1
    EXPECT_EQ(RunChain("ab", 3, 5, steps, &done), "ab");
    EXPECT_EQ(done, 3u);
    EXPECT_EQ(RunChain("ab", 4, 7, steps, &done), "abx");
    EXPECT_EQ(done, 5u); // a null step ends the chain
    EXPECT_EQ(RunChain("", 1, 2, steps, &done), "");
    EXPECT_EQ(done, 2u);
    EXPECT_EQ(RunChain("ab", 0, 0, steps, &done), "ab");
}

// An input that is the output array's own contents is not overwritten by
// the first step.
TEST(TransformChain, InputInTheOutputArray) {
    const FTransformStep steps[] = { Double, AppendX };
    TArray<uint8_t> buffer;
    buffer.ArrayAppend((const uint8_t *)"abc", 3);
    int calls = 0;
    EXPECT_EQ(TransformChainRun(buffer.Count(), buffer.Ptr(), 0, 2, steps, &calls, &buffer), 2u);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "aabbccx");
    EXPECT_EQ(calls, 1);
}
