// The constant tables' accessors.
#include "zq/const/const.h"

#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

namespace {

TEST(Const, EulaRowsAreTheirTerritories) {
    for (unsigned t = 0; t < CONST_EULA_TERRITORIES; ++t)
        EXPECT_EQ(ConstEulaGet(t)->territory, t);
    EXPECT_EQ(ConstEulaGet(0)->version, 0u);
    EXPECT_NE(ConstEulaGet(5)->version, 0u);
    EXPECT_EQ(AssertionOf([] { (void)ConstEulaGet(7); }), "territory < CONST_EULA_TERRITORIES");
}

TEST(Const, ProfessionChapters) {
    const unsigned expect[CONST_PROFESSIONS] = { 0, 0, 0, 0, 0, 0, 0, 2, 2, 3, 3 };
    for (unsigned p = 0; p < CONST_PROFESSIONS; ++p)
        EXPECT_EQ(ConstCharGetProfessionChapter(p), expect[p]) << p;
    EXPECT_EQ(AssertionOf([] { (void)ConstCharGetProfessionChapter(11); }), "profession < CONST_PROFESSIONS");
}

} // namespace
