// Language ids.
#include "zq/lang/lang.h"

#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<unsigned> Order () {
    std::vector<unsigned> ids;
    for (unsigned i = 0; i < LangGetCount(); ++i)
        ids.push_back(LangEnum(i));
    return ids;
}

TEST(Lang, SystemLanguageComesFirst) {
    LangInitialize(3);
    EXPECT_EQ(Order(), (std::vector<unsigned>{ 3, 0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 17 }));
    LangInitialize(17);
    EXPECT_EQ(Order(), (std::vector<unsigned>{ 17, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }));
    LangInitialize(12);
    EXPECT_EQ(Order(), (std::vector<unsigned>{ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17 }));
    LangInitialize(0);
    EXPECT_EQ(Order(), (std::vector<unsigned>{ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17 }));
    EXPECT_EQ(AssertionOf([] { (void)LangEnum(12); }), "position < LANG_ENUM_COUNT");
}

TEST(Lang, ValidityAndValidation) {
    for (unsigned id = 0; id < 20; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(LangIsValid(id), id <= 5 || id == 7);
    }
    LangInitialize(8);
    EXPECT_EQ(LangValidate(9), 0u);
    EXPECT_EQ(LangValidate(4), 4u);
    LangInitialize(2);
    EXPECT_EQ(LangValidate(9), 2u);
    EXPECT_EQ(LangValidate(7), 7u);
}

TEST(Lang, NameTexts) {
    EXPECT_EQ(LangGetNameTextId(11), LANG_NO_NAME_TEXT);
    EXPECT_EQ(LangGetAltNameTextId(11), LANG_NO_NAME_TEXT);
    EXPECT_EQ(LangGetNameTextId(8), 57795u);
    EXPECT_EQ(LangGetAltNameTextId(17), 57806u);
    EXPECT_EQ(LangGetNameTextId(10), 58781u);
}

} // namespace
