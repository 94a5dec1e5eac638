/*
 * Checks the sequence lookup, attachment points, angle wrapping, cylinder test and log lines,
 * mostly with tables of inputs and expected results. The model tests describe a small file in a
 * TestModel, turn it into a model through ModelHolder and query that. Sequence results are row
 * indices, which follow the order in which WithSequences receives the rows.
 */
#include "zq/agentview/avutil.h"
#include "zq/agentview/test/avmodels.h"

#include "base/rtl/log.h"
#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using avtest::TestModel;

// Closes the model when the scope ends, also when a failed ASSERT leaves the test early. A copy
// would close the same handle twice, so a holder stays where it was built.
struct ModelHolder {
    explicit ModelHolder(const TestModel & file) { model = avtest::ModelFileCreate(file, 2); }
    ~ModelHolder() { HandleClose(model); }
    HModel model;
};

// Each row starts with its sequence id and its duration; an id may repeat to give it several
// variants.
TestModel WithSequences (const std::vector<avtest::TestSequence> & rows) {
    TestModel file;
    file.sequences = rows;
    return file;
}

TEST(AvSeq, PicksAVariantByNumberOrAtRandom) {
    ModelHolder m(WithSequences({ { 5, 1 }, { 7, 2 }, { 7, 3 }, { 7, 4 }, { 9, 5 } }));
    // A single row answers every variant: (3 - 1) mod 1 is 0.
    EXPECT_EQ(SeqPick(m.model, 5, 3), 0);
    EXPECT_EQ(SeqPick(m.model, 8, 0), -1);
    struct Case {
        unsigned variant;
        int index;
    };
    // Id 7 holds rows 1 to 3, so the variants wrap: variant 4 gives (4 - 1) mod 3 = 0, the first
    // of them, row 1 of the model.
    const Case cases[] = { { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 1 }, { 5, 2 } };
    for (const Case & c : cases)
        EXPECT_EQ(SeqPick(m.model, 7, c.variant), c.index) << c.variant;
    bool seen[3] = {};
    for (int i = 0; i < 200; ++i) {
        int index = SeqPick(m.model, 7, 0);
        // These stop the test on a bad index, which would otherwise write outside seen.
        ASSERT_GE(index, 1);
        ASSERT_LE(index, 3);
        seen[index - 1] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

TEST(AvSeq, DurationsAndEventTimes) {
    // The row carries the file's events of kinds 2 and 3.
    ModelHolder m(WithSequences({ { 5, 1.5f, 1, 3 } }));
    // Index -1, the answer for a missing sequence, still gives a usable duration of 1.
    EXPECT_EQ(SeqGetDuration(m.model, -1), 1.0f);
    EXPECT_FLOAT_EQ(SeqGetDuration(m.model, 0), 1.5f);
    EXPECT_FLOAT_EQ(SeqGetEventTime(m.model, 0, 3), 30 * 0.00001f);
    EXPECT_EQ(SeqGetEventTime(m.model, 0, 1), std::numeric_limits<float>::infinity());
    EXPECT_EQ(SeqGetEventTime(m.model, 0, 9), std::numeric_limits<float>::infinity());
    EXPECT_EQ(SeqGetEventTime(m.model, -1, 3), std::numeric_limits<float>::infinity());
}

TEST(AvSeq, FallbacksByAttempt) {
    struct Case {
        uint32_t id;
        unsigned attempt;
        uint32_t result;
    };
    // The cases cover a row with both fallbacks, rows whose requested column is empty, and an id
    // without a row, which still answers itself at attempt 0.
    const Case cases[] = {
        { 0x34d2901f, 0, 0x34d2901f },
        { 0x34d2901f, 1, 0x337c96c1 },
        { 0x34d2901f, 2, 0x3712868a },
        { 0x337c96c1, 2, SEQ_NONE },
        { 0x33e47bf0, 1, SEQ_NONE },
        { 0x12345678, 0, 0x12345678 },
        { 0x12345678, 1, SEQ_NONE },
    };
    for (const Case & c : cases)
        EXPECT_EQ(SeqGetFallback(c.id, c.attempt), c.result) << std::hex << c.id << " " << c.attempt;
    EXPECT_EQ(AssertionOf([] { SeqGetFallback(0x34d2901f, 3); }), "attempt <= SEQ_FALLBACKS");
}

TEST(AvSeq, LettersExtendIds) {
    struct Case {
        char letter;
        unsigned code;
    };
    // The code is not simply the letter's place in the alphabet: k is at 10 counting from 0 but
    // has 9, and v has 15, below s with 17.
    const Case cases[] = { { 'a', 0 }, { 'b', 1 }, { 'h', 7 }, { 'w', 20 }, { 's', 17 }, { 'u', 19 }, { 't', 18 }, { 'p', 14 }, { 'd', 3 }, { 'k', 9 }, { 'v', 15 }, { 'z', 21 } };
    for (const Case & c : cases)
        EXPECT_EQ(SeqExtendId(100, c.letter), 2300u + c.code - 0x20000000u) << c.letter;
    // The arithmetic wraps modulo 2^32.
    EXPECT_EQ(SeqExtendId(0x9f04883f, 'b'), (uint32_t)(0x9f04883fu * 23u + 1u - 0x20000000u));
}

TEST(AvSeq, VariantsRegisterOnceWithTheModelLayer) {
    // The model library takes its table once per program: a second
    // registration would be refused.
    SeqInitialize();
    SeqInitialize();
    // Three rows have a variant target, eight letters each: a skeleton
    // without the lettered id plays the target's row.
    ModelHolder m(WithSequences({ { 1, 1 }, { 0x365bd0e4, 1 }, { 0x9f04883f, 1 } }));
    for (uint32_t id : { 0x337c96c1u, 0x34d2901fu, 0x365bd0e4u })
        for (char letter : { 'b', 'h', 'w', 's', 'u', 't', 'p', 'd' }) {
            ModelPlaySequence(m.model, SeqExtendId(id, letter), 0);
            EXPECT_EQ(avtest::ModelRecordOf(m.model)->m_mainSeq.row, 2) << std::hex << id << " " << letter;
            // Id 1 is row 0. Playing it between the checks keeps a row 2 left from the previous
            // letter from passing as the next one's result.
            ModelPlaySequence(m.model, 1, 0);
        }
    // Other letters, and the row without a variant target, fall to row 0.
    ModelPlaySequence(m.model, SeqExtendId(0x365bd0e4, 'a'), 0);
    EXPECT_EQ(avtest::ModelRecordOf(m.model)->m_mainSeq.row, 0);
    // Moves the model to row 1 first, so that the row 0 expected next must come from the new call.
    ModelPlaySequence(m.model, 0x365bd0e4, 0);
    ModelPlaySequence(m.model, SeqExtendId(0x33e47bf0, 'b'), 0);
    EXPECT_EQ(avtest::ModelRecordOf(m.model)->m_mainSeq.row, 0);
}

TEST(AvUtil, AttachPoints) {
    TestModel file;
    file.attachmentKeys = { 7, 7 };
    ModelHolder m(file);
    avtest::ModelDoubleSetAttachPoints(m.model, 7, { { 1, 2, 3 }, { 4, 5, 6 } });
    // Starts away from zero to show that a failed call clears the point.
    MathVec3 p = { 9, 9, 9 };
    EXPECT_EQ(AvGetAttachPoint(m.model, 8, &p), 0);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.z, 0);
    EXPECT_EQ(AvGetAttachPoint(m.model, 7, &p), 1);
    EXPECT_EQ(p.z, 3);
    MathVec3 two[3] = {};
    // Two points exist and three are asked for: the call fails as a whole and does not hand out
    // the two it found.
    EXPECT_EQ(AvGetAttachPoints(m.model, 7, 3, two), 0);
    EXPECT_EQ(two[0].x, 0);
    EXPECT_EQ(AvGetAttachPoints(m.model, 7, 2, two), 1);
    EXPECT_EQ(two[1].y, 5);
    // Before its first update the model answers its own position for
    // each of its points.
    avtest::ModelDoubleReset();
    EXPECT_EQ(AvGetAttachPoints(m.model, 7, 2, two), 1);
    EXPECT_EQ(two[1].x, 0);
    AvUtilShutdown();
}

TEST(AvUtil, WrapsAnAngleOnce) {
    struct Case {
        float in, out;
    };
    // The last case stays above pi, at about 3.717, because only one turn is taken off.
    const Case cases[] = { { 0.5f, 0.5f }, { 4, 4 - 6.28318531f }, { -4, -4 + 6.28318531f }, { 3.14159f, 3.14159f }, { 10, 10 - 6.28318531f } };
    for (const Case & c : cases) {
        float a = c.in;
        AvWrapAngle(&a);
        EXPECT_FLOAT_EQ(a, c.out) << c.in;
    }
}

TEST(AvUtil, CylinderCrossings) {
    // Radius 10 around (0, 0), from z -100 (top) to 0 (bottom).
    const AvCylinder cyl = { 0, 0, 10, -100, 0 };
    struct Case {
        const char * what;
        MathVec3 origin;
        MathVec3 direction;
        // The limit passed in; result is its value afterwards, which a miss must leave unchanged.
        float distance;
        bool hit;
        float result;
    };
    // In the first case the side at x = -10 is 40 from the origin, so a limit of 39 rejects it.
    // Down through the top, the column is entered at 10 / 0.6 = 16.67 with z about -106.7, still
    // above the top, and left at 50 with z -80, so it counts as a hit at 16.67. The vertical hit
    // is the top plane: -100 less -300 is 200.
    const Case cases[] = {
        { "through the side", { -50, 0, -50 }, { 1, 0, 0 }, 1000, true, 40 },
        { "not nearer than the limit", { -50, 0, -50 }, { 1, 0, 0 }, 39, false, 39 },
        { "above the top", { -50, 0, -150 }, { 1, 0, 0 }, 1000, false, 1000 },
        { "below the bottom", { -50, 0, 5 }, { 1, 0, 0 }, 1000, false, 1000 },
        { "down through the top", { -20, 0, -120 }, { 0.6f, 0, 0.8f }, 1000, true, 16.666666f },
        { "behind the origin", { 50, 0, -50 }, { 1, 0, 0 }, 1000, false, 1000 },
        { "from inside, the far crossing", { 0, 0, -50 }, { 1, 0, 0 }, 1000, true, 10 },
        { "vertical, inside the disc", { 3, 0, -300 }, { 0, 0, 1 }, 1000, true, 200 },
        { "vertical, outside the disc", { 30, 0, -300 }, { 0, 0, 1 }, 1000, false, 1000 },
        { "vertical, pointing away", { 3, 0, -300 }, { 0, 0, -1 }, 1000, false, 1000 },
        { "a line that misses", { -50, 20, -50 }, { 1, 0, 0 }, 1000, false, 1000 },
    };
    for (const Case & c : cases) {
        float d = c.distance;
        EXPECT_EQ(AvIntersectCylinder(cyl, c.origin, c.direction, &d), c.hit) << c.what;
        EXPECT_NEAR(d, c.result, 1e-3f) << c.what;
    }
}

TEST(AvUtil, LogLinesAreCutAt255Characters) {
    // The reader is created before the line is logged, so that the line reaches it.
    LogQueue * reader = LogQueueCreate(0);
    AvLog(2, "%s", std::string(400, 'x').c_str());
    int severity = 0;
    const wchar_t * line = LogQueueNext(reader, &severity);
    // The string built below needs a real pointer, so a missing line ends the test here.
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(severity, 2);
    EXPECT_EQ(std::wstring(line), std::wstring(255, L'x'));
    LogQueueDestroy(reader);
}

} // namespace
