// The data set's composite data file through the composite appearance:
// every race, sex and profession builds a character from the skeleton and
// parts the rows name, with no substitution (the model records are the
// composite tests' double, which remembers what a model was made of).
#include "tools/dataset/dsfiles.h"

#include "zq/composite/composite.h"
#include "zq/composite/data/cpsdata.h"
#include "zq/composite/test/cpsmodeldouble.h"
#include "zq/composite/test/cpstestdata.h"
#include "zq/const/const.h"

#include <gtest/gtest.h>

namespace {

class DsAppearance : public testing::Test {
protected:
    static void SetUpTestSuite () {
        for (const DsFile & f : DsAppearanceFiles())
            ASSERT_TRUE(cpstest::WriteArchiveFile(f.id, f.bytes)) << std::hex << f.id;
    }
    void SetUp () override {
        ASSERT_TRUE(CompositeDataLoad(COMPOSITE_DATA_FILE));
        cpstest::ModelDoubleReset();
    }
    void TearDown () override {
        CompositeReset();
        cpstest::ModelDoubleReset();
        CompositeDataClear();
    }
};

// The packed appearance word: sex in bit 0, face in bits 15-19, the
// profession in bits 20-23, the hair style in 24-29, the race in 30-31.
uint32_t Word (unsigned profession, unsigned race, unsigned sex, unsigned face = 0, unsigned hair = 0) {
    return sex | face << 15 | profession << 20 | hair << 24 | race << 30;
}

} // namespace

TEST_F(DsAppearance, EveryRaceRowAndProfessionHasItsLists) {
    EXPECT_EQ(CompositeDataGetRaceRows(), CONST_RACE_ROWS);
    for (unsigned row = 0; row < CONST_RACE_ROWS; ++row)
        for (unsigned p = 0; p < COMPOSITE_PROFESSIONS; ++p)
            for (unsigned type : { 1u, 2u, 3u, 4u, 5u, 6u, 9u, 10u, 11u, 12u, 13u }) {
                unsigned count = 0;
                EXPECT_TRUE(CompositeDataGetList(type, row, p, &count)) << row << ' ' << p << ' ' << type;
                EXPECT_GE(count, 1u);
            }
    // A face list holds as many entries as the chapter brings faces.
    unsigned count = 0;
    (void)CompositeDataGetList(COMPOSITE_PART_FACE_SEX0, 1, 3, &count);
    EXPECT_EQ(count, std::max(1u, ConstCharGetDefaultAppearance(0, 1, 3, 0)));
}

TEST_F(DsAppearance, TheCompositeBuildsACharacterOfEachSex) {
    for (unsigned sex = 0; sex < 2; ++sex)
        for (unsigned race = 0; race < CONST_RACE_ROWS; ++race)
            for (unsigned profession : { 1u, 4u, 7u, 10u }) {
                SCOPED_TRACE(testing::Message() << "sex " << sex << " race " << race << " profession " << profession);
                HModel model = nullptr;
                float scale = 0;
                HCompositePlayer player = nullptr;
                const std::vector<std::wstring> lines = cpstest::LogLines([&] { player = CompositeCreatePlayer(0, 0, Word(profession, race, sex), nullptr, &model, &scale); });
                ASSERT_TRUE(player);
                EXPECT_EQ(cpstest::CountLines(lines, L"Substituting"), 0u);
                EXPECT_EQ(cpstest::CountLines(lines, L"Missing"), 0u);
                const cpstest::ModelRecord * r = cpstest::ModelDoubleGet(model);
                ASSERT_TRUE(r);
                EXPECT_TRUE(r->composite);
                EXPECT_EQ(r->file, DsIdPath(DS_SKELETON + sex));
                EXPECT_GT(scale, 0.8f);
                CompositeUpdate();
                // Face, hair, then the base parts in component order (the
                // parts of types 3, 5, 6 and 4).
                const std::vector<uint32_t> expected = { DS_FACE + sex, DS_HAIR + sex, DS_BODY + sex, DS_BODY + 4 + sex, DS_BODY + 6 + sex, DS_BODY + 2 + sex };
                EXPECT_EQ(r->geometryFiles, expected);
                HandleClose(model);
                HandleClose(player);
            }
}

TEST_F(DsAppearance, FacesAndHairStylesFollowTheAppearance) {
    HModel model = nullptr;
    HCompositePlayer player = CompositeCreatePlayer(0, 0, Word(2, 1, 1, 1, 1), nullptr, &model, nullptr);
    ASSERT_TRUE(player);
    CompositeUpdate();
    const std::vector<uint32_t> & g = cpstest::ModelDoubleGet(model)->geometryFiles;
    ASSERT_GE(g.size(), 2u);
    EXPECT_EQ(g[0], DS_FACE + 2 + 1);
    EXPECT_TRUE(g[1] == DS_HAIR + 1 || g[1] == DS_HAIR + 2 + 1);
    HandleClose(model);
    HandleClose(player);
}

TEST_F(DsAppearance, TheMonsterIsMadeFromItsModelFile) {
    HModel model = nullptr;
    float scale = 0;
    HComposite monster = CompositeCreateMonster(DS_MONSTER, 0, nullptr, &model, &scale);
    ASSERT_TRUE(monster);
    const cpstest::ModelRecord * r = cpstest::ModelDoubleGet(model);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->file, DsIdPath(DS_MONSTER));
    EXPECT_FLOAT_EQ(scale, 1.0f);
    HandleClose(model);
    HandleClose(monster);
}
