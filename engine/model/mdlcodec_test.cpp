/*
 * Checks the model decoders in three ways: hand-written byte strings with known results, round
 * trips through the encoders of the test library, and a second computation in double precision.
 * Failure cases also pin the exact log lines and, for the two delta decoders, that cursors stay
 * where they were. Random inputs come from fixed seeds, so a failure repeats on the next run.
 */
#include "engine/model/mdlcodec.h"

#include "base/rtl/log.h"
#include "engine/model/mdltestcodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using mdlwriter::EncodeRun;
using mdlwriter::EncodeWord;

// The lines logged while it lives.
class LogCapture {
public:
    // The queue lives as long as the object, so it must be created before the call whose lines are
    // wanted.
    LogCapture() {
        m_queue = LogQueueCreate(0);
    }
    ~LogCapture() { LogQueueDestroy(m_queue); }
    // Drains the queue: a second call returns only what was logged since the first. Characters are
    // narrowed by a plain cast, which suits the ASCII messages compared here.
    std::vector<std::string> Lines () {
        std::vector<std::string> lines;
        int severity;
        while (const wchar_t * text = LogQueueNext(m_queue, &severity)) {
            std::string narrow;
            for (const wchar_t * c = text; *c; ++c)
                narrow += (char)*c;
            lines.push_back(narrow);
        }
        return lines;
    }

private:
    LogQueue * m_queue;
};

TEST(MdlCodec, SignedDeltaWord) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint16_t prev;
        uint16_t word;
    };
    // Covers one, two and three byte forms, both signs and wrapping both ways: 65535 + 63 comes
    // round to 62, and 2 - 5 to 65533. The sixth case builds 0x1fc0 + 0xe000 = 0xffc0 from its
    // second and third bytes and subtracts it.
    const Case cases[] = {
        { { 0x05 }, 10, 15 },
        { { 0x45 }, 10, 5 },
        { { 0x45 }, 2, 65533 },
        { { 0x3f }, 65535, 62 },
        { { 0x80 | 0x01, 0x02 }, 0, 1 + (2 << 6) },
        { { 0x80 | 0x40, 0x80 | 0x7f, 0x07 }, 0, (uint16_t)(0 - 0xffc0) },
        { { 0x80, 0x80, 0x07 }, 1, 1 + (7 << 13) },
    };
    for (const Case & c : cases) {
        const uint8_t * p = c.bytes.data();
        uint16_t out = 0;
        ASSERT_TRUE(ExpandSignedDeltaVLEToWord(&p, c.bytes.data() + c.bytes.size(), &out, c.prev));
        EXPECT_EQ(out, c.word);
        // The cursor must land exactly at the end, neither short of it nor past it.
        EXPECT_EQ(p, c.bytes.data() + c.bytes.size());
    }
    // Every word from every previous word through the format's encoder.
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
        uint16_t prev = (uint16_t)rng(), word = (uint16_t)rng();
        std::vector<uint8_t> bytes = EncodeWord(word, prev);
        const uint8_t * p = bytes.data();
        uint16_t out = 0;
        ASSERT_TRUE(ExpandSignedDeltaVLEToWord(&p, bytes.data() + bytes.size(), &out, prev));
        ASSERT_EQ(out, word);
    }
}

TEST(MdlCodec, SignedDeltaWordErrors) {
    struct Case {
        std::vector<uint8_t> bytes;
        int level;
    };
    // The logged level is the number of bytes accepted before the failure: the first three cases
    // run out of input, and the last has a third byte over its limit of 7.
    const Case cases[] = {
        { {}, 0 },
        { { 0x80 }, 1 },
        { { 0x80, 0x80 }, 2 },
        { { 0x80, 0x80, 0x08 }, 3 },
    };
    for (const Case & c : cases) {
        LogCapture log;
        const uint8_t * p = c.bytes.data();
        // A value the decoder would not produce by chance, to show that failure leaves the output
        // alone.
        uint16_t out = 77;
        EXPECT_FALSE(ExpandSignedDeltaVLEToWord(&p, c.bytes.data() + c.bytes.size(), &out, 0));
        EXPECT_EQ(p, c.bytes.data());
        EXPECT_EQ(out, 77);
        EXPECT_EQ(log.Lines(), std::vector<std::string>{ "ExpandSignedDeltaVLEToWord() parse error lvl(" + std::to_string(c.level) + ")" });
    }
}

TEST(MdlCodec, DeltaDeltaRuns) {
    // The runs cover a repeated key, a constant run, values up to the top of the dword range, and
    // a first value of 1 << 27 that needs the fifth byte. In the first run 10000 follows 6666 and
    // 10000, so 13334 is predicted and 3334 must be subtracted.
    const std::vector<uint32_t> runs[] = {
        { 0, 3333, 6666, 10000, 10000, 200000 },
        { 5, 5, 5, 5 },
        { 0x7fffffff, 0xfffffffe, 0xffffffff },
        { 1u << 27, 1u << 28, (1u << 28) + 1 },
    };
    for (const auto & values : runs) {
        std::vector<uint8_t> bytes = EncodeRun(values);
        // One element more than the run, holding a marker that shows whether the decoder writes
        // past count.
        std::vector<uint32_t> out(values.size() + 1, 0xdddddddd);
        uint32_t * o = out.data();
        const uint8_t * p = bytes.data();
        ASSERT_TRUE(ExpandUnsignedDeltaDeltaVLEToDword(&o, &p, bytes.data() + bytes.size(), (unsigned)values.size()));
        EXPECT_EQ(o, out.data() + values.size());
        EXPECT_EQ(p, bytes.data() + bytes.size());
        EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.end() - 1), values);
        EXPECT_EQ(out.back(), 0xddddddddu);
    }
    // With a count of 0 the cursors are never dereferenced, so null ones are accepted.
    uint32_t * o = nullptr;
    const uint8_t * p = nullptr;
    EXPECT_TRUE(ExpandUnsignedDeltaDeltaVLEToDword(&o, &p, nullptr, 0));
}

TEST(MdlCodec, DeltaDeltaErrors) {
    struct Case {
        std::vector<uint8_t> bytes;
        unsigned count;
        std::vector<std::string> lines;
    };
    auto level = [] (int l) { return "ExpandUnsignedDeltaDeltaVLEToDword() parse error lvl(" + std::to_string(l) + ")"; };
    // Running out of bytes between two values fails without a log line, as the first two cases
    // expect; running out inside a value reports its level. In the seventh case the fifth byte is
    // 0x20, one above the largest that fits.
    const Case cases[] = {
        { {}, 1, {} },
        { { 0x41 }, 2, {} },
        { { 0x80 }, 1, { level(0) } },
        { { 0x80, 0x80 }, 1, { level(1) } },
        { { 0x80, 0x80, 0x80 }, 1, { level(2) } },
        { { 0x80, 0x80, 0x80, 0x80 }, 1, { level(3) } },
        { { 0x80, 0x80, 0x80, 0x80, 0x20 }, 1, { level(4) } },
        // 10, then 10 + 10 - 15 = 5: decreasing.
        { { 0x4a, 0x0f }, 2, { "ExpandUnsignedDeltaDeltaVLEToDword() decomp error 5 10 0 15", level(5) } },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.bytes.size());
        LogCapture log;
        uint32_t out[4];
        uint32_t * o = out;
        const uint8_t * p = c.bytes.data();
        EXPECT_FALSE(ExpandUnsignedDeltaDeltaVLEToDword(&o, &p, c.bytes.data() + c.bytes.size(), c.count));
        // The 0x4a case does write its first value, 10, yet the caller's cursor must not show it.
        EXPECT_EQ(o, out);
        EXPECT_EQ(p, c.bytes.data());
        EXPECT_EQ(log.Lines(), c.lines);
    }
}

TEST(MdlCodec, UnitVectors) {
    struct Case {
        uint16_t a, b;
        bool ok;
        MathVec3 v;
    };
    // x spans the full 16 bits and y only 15, so neither has an exact zero: the middle words 32767
    // and 16383 come out slightly negative. The fourth case differs from the third only in the
    // sign bit of z. The last has squared length 2 and is rejected, but its vector is still
    // compared.
    const Case cases[] = {
        { 65535, 16383, true, { 1, -0.0000305f, 0 } },
        { 32767, 32767, true, { -0.0000153f, 1, 0 } },
        { 32767, 16383, true, { 0, 0, 1 } },
        { 32767, 16383 | 0x8000, true, { 0, 0, -1 } },
        { 65535, 32767, false, { 1, 1, 0 } },
    };
    for (const Case & c : cases) {
        // Low byte first, the order in which the decoder joins them.
        uint8_t bytes[4] = { (uint8_t)c.a, (uint8_t)(c.a >> 8), (uint8_t)c.b, (uint8_t)(c.b >> 8) };
        MathVec3 v;
        EXPECT_EQ(MdlDecodeUnitVector(bytes, &v), c.ok) << c.a << " " << c.b;
        EXPECT_NEAR(v.x, c.v.x, 1e-4f);
        EXPECT_NEAR(v.y, c.v.y, 1e-4f);
        EXPECT_NEAR(v.z, c.v.z, 1e-4f);
    }
}

// The rotation of a quaternion as a row-major matrix acting on column
// vectors.
void QuatMatrix (const MdlQuat & q, double m[3][3]) {
    double x = q.x, y = q.y, z = q.z, w = q.w;
    m[0][0] = 1 - 2 * (y * y + z * z);
    m[0][1] = 2 * (x * y - w * z);
    m[0][2] = 2 * (x * z + w * y);
    m[1][0] = 2 * (x * y + w * z);
    m[1][1] = 1 - 2 * (x * x + z * z);
    m[1][2] = 2 * (y * z - w * x);
    m[2][0] = 2 * (x * z - w * y);
    m[2][1] = 2 * (y * z + w * x);
    m[2][2] = 1 - 2 * (x * x + y * y);
}

// Rebuilds the rotation from the same words without the decoder's code and compares matrices
// rather than quaternions, since q and -q would otherwise count as different.
TEST(MdlCodec, RotationKeysMatchTheMatrixProduct) {
    std::mt19937 rng(11);
    for (int i = 0; i < 500; ++i) {
        uint16_t words[3] = { (uint16_t)rng(), (uint16_t)rng(), (uint16_t)rng() };
        // Rx Ry Rz in double precision.
        double a[3];
        // The same mapping as the decoder's, word 0 to -pi and word 65535 to pi, with the scale
        // written out.
        for (unsigned k = 0; k < 3; ++k)
            a[k] = words[k] * (2 * 3.14159265358979 / 65535) - 3.14159265358979;
        double cx = cos(a[0]), sx = sin(a[0]), cy = cos(a[1]), sy = sin(a[1]), cz = cos(a[2]), sz = sin(a[2]);
        double rx[3][3] = { { 1, 0, 0 }, { 0, cx, sx }, { 0, -sx, cx } };
        double ry[3][3] = { { cy, 0, -sy }, { 0, 1, 0 }, { sy, 0, cy } };
        double rz[3][3] = { { cz, sz, 0 }, { -sz, cz, 0 }, { 0, 0, 1 } };
        double t[3][3] = {}, m[3][3] = {};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                for (int k = 0; k < 3; ++k)
                    t[r][c] += rx[r][k] * ry[k][c];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                for (int k = 0; k < 3; ++k)
                    m[r][c] += t[r][k] * rz[k][c];
        MdlQuat q = MdlRotationFromWords(words);
        double len = (double)q.x * q.x + (double)q.y * q.y + (double)q.z * q.z + (double)q.w * q.w;
        // Checked first, because QuatMatrix yields a rotation only for a quaternion of unit
        // length.
        ASSERT_NEAR(len, 1, 1e-4);
        // The quaternion's matrix is the product's transpose (the product
        // acts on row vectors).
        double r[3][3];
        QuatMatrix(q, r);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                ASSERT_NEAR(r[row][col], m[col][row], 2e-4) << i << " " << row << col;
    }
}

TEST(MdlCodec, RotationTrackStaysOnOneHemisphere) {
    std::vector<uint8_t> bytes;
    // Starts at zero like the decoder's own words; encoder and decoder must agree on this or the
    // first key is wrong.
    uint16_t prev[3] = { 0, 0, 0 };
    std::mt19937 rng(3);
    const unsigned keys = 40;
    for (unsigned k = 0; k < keys; ++k) {
        for (unsigned i = 0; i < 3; ++i) {
            // Independent random angles make neighbouring keys jump widely, so the sign rule is
            // put to the test.
            uint16_t w = (uint16_t)rng();
            std::vector<uint8_t> e = EncodeWord(w, prev[i]);
            bytes.insert(bytes.end(), e.begin(), e.end());
            prev[i] = w;
        }
    }
    std::vector<MdlQuat> out(keys);
    const uint8_t * p = bytes.data();
    ASSERT_TRUE(MdlDecodeRotationTrack(&p, bytes.data() + bytes.size(), keys, out.data()));
    EXPECT_EQ(p, bytes.data() + bytes.size());
    EXPECT_GE(out[0].w, 0.0f);
    for (unsigned k = 1; k < keys; ++k)
        EXPECT_GE(out[k].x * out[k - 1].x + out[k].y * out[k - 1].y + out[k].z * out[k - 1].z + out[k].w * out[k - 1].w, 0.0f) << k;
    // A cut track fails.
    p = bytes.data();
    // Dropping the last byte leaves the final word of the last key incomplete, so the whole track
    // is refused.
    EXPECT_FALSE(MdlDecodeRotationTrack(&p, bytes.data() + bytes.size() - 1, keys, out.data()));
}

} // namespace
