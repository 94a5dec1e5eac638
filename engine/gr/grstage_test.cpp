#include "engine/gr/grstage.h"

#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// colorOp, alphaOp, texFlags, texLayer, and argMask after completion.
struct Def {
    int32_t colorOp, alphaOp, texFlags, texLayer, argMask;
    bool operator== (const Def &) const = default;
};

std::ostream & operator<< (std::ostream & os, const Def & d) {
    return os << "{" << d.colorOp << ", " << d.alphaOp << ", 0x" << std::hex << d.texFlags << std::dec << ", " << d.texLayer << ", 0x" << std::hex << d.argMask << std::dec << "}";
}

// Plans every pass the way the material's pass builder asks for them.
std::vector<std::vector<Def>> PlanAll (const std::vector<uint32_t> & ops, const std::vector<uint32_t> & flags, unsigned stageLimit) {
    std::vector<std::vector<Def>> passes;
    unsigned counts[16] = {};
    for (unsigned pass = 0; pass < 16; ++pass) {
        DdiStageDef out[16];
        counts[pass] = stageLimit + 1;
        bool last = false;
        IGrStagePlan((unsigned)ops.size(), ops.data(), flags.data(), pass, counts, out, &last);
        IGrStageCompleteArgs(out, counts[pass]);
        std::vector<Def> defs;
        for (unsigned i = 0; i < counts[pass]; ++i)
            defs.push_back({ out[i].colorOp, out[i].alphaOp, out[i].texFlags, out[i].texLayer, out[i].argMask });
        passes.push_back(defs);
        if (last)
            break;
    }
    return passes;
}

} // namespace

TEST(GrStagePlan, LayersIntoPasses) {
    struct Case {
        const char * what;
        std::vector<uint32_t> ops;
        std::vector<uint32_t> flags;
        unsigned stageLimit;
        std::vector<std::vector<Def>> passes;
    };
    const Case cases[] = {
        { "one load layer", { 0 }, { 0 }, 4, { { { 0, 16, 0, 0, 0x1 }, { 0, 24, 0, -1, 0 } } } },
        { "two stages per pass", { 0, 3, 3 }, { 0, 0, 0 }, 2, { { { 0, 16, 0, 0, 0x1 }, { 3, 16, 0, 1, 0x1 }, { 0, 24, 0, -1, 0 } }, { { 0, 16, 0, 2, 0x1 }, { 3, 24, 0, -1, 0 } } } },
        { "a layer that starts a pass", { 0, 3, 3 }, { 0, 0, 0x400000 }, 4, { { { 0, 16, 0, 0, 0x1 }, { 3, 16, 0, 1, 0x1 }, { 0, 24, 0, -1, 0 } }, { { 0, 16, 0x400000, 2, 0x1 }, { 3, 24, 0x400000, -1, 0 } } } },
        { "texture with the constant", { 0, 3 }, { 0x9, 0 }, 3, { { { 3, 16, 0x9, 0, 0x101 }, { 3, 16, 0, 1, 0x1 }, { 0, 24, 0, -1, 0 } } } },
        { "carried bit", { 0, 3 }, { 0x80000, 0 }, 3, { { { 0, 16, 0x80000, 0, 0x1 }, { 3, 16, 0x80000, 1, 0x1 }, { 0, 24, 0x80000, -1, 0 } } } },
        { "a load takes a foldable op", { 0, 4 }, { 0, 0 }, 4, { { { 0, 16, 0, 0, 0x1 }, { 4, 16, 0, 1, 0x1 }, { 0, 24, 0, -1, 0 } } } },
        { "blends of their own", { 3, 4 }, { 0, 0 }, 4, { { { 0, 16, 0, 0, 0x1 }, { 3, 24, 0, -1, 0 } }, { { 0, 0, 0, 1, 0x3 }, { 4, 24, 0, -1, 0 } } } },
        { "order dependent blend keeps alpha", { 11 }, { 0 }, 4, { { { 0, 0, 0, 0, 0x3 }, { 11, 24, 0, -1, 0 } } } },
    };
    for (const Case & c : cases)
        EXPECT_EQ(PlanAll(c.ops, c.flags, c.stageLimit), c.passes) << c.what;
}

TEST(GrStagePlan, BrokenInputsAreAssertions) {
    const uint32_t ops[] = { 0, 3 };
    const uint32_t identity[] = { 0, 0x200000 };
    unsigned counts[2] = { 5, 5 };
    DdiStageDef out[8];
    bool last = false;
    EXPECT_EQ(AssertionOf([&] { IGrStagePlan(2, ops, identity, 0, counts, out, &last); }), "colorOp != GR_TEXOPS");
    // A pass count that replanning does not reproduce.
    const uint32_t plain[] = { 0, 0 };
    unsigned wrong[2] = { 3, 5 };
    const uint32_t one[] = { 3, 4 };
    EXPECT_EQ(AssertionOf([&] { IGrStagePlan(2, one, plain, 1, wrong, out, &last); }), "currentStage == stageCount[currentPass]");
}
