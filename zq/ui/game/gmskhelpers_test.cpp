// The skill windows' shared functions: type texts, descriptions, quarters,
// ranks, whether a skill may be used here, and a bar slot's target.
#include "zq/ui/game/gm.h"
#include "zq/ui/game/gmlocal.h"
#include "zq/ui/game/gmskhelpers.h"
#include "zq/ui/game/test/gmavdouble.h"
#include "zq/ui/uitest.h"

#include "engine/text/text.h"
#include "zq/agentview/av.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charattrib.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/chartitle.h"
#include "zq/const/const.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/pref/pref.h"

#include <cmath>
#include <functional>
#include <string>

namespace {

// The first made-up skill that fits.
uint32_t FindSkill (const std::function<bool(const SkillData &)> & fits) {
    // The search starts at 1 and goes up, so the result is the lowest id that fits, and 0 is free
    // to mean that no row does. Callers check for 0 before they use the id.
    for (uint32_t id = 1; id < SKILLS; ++id)
        if (fits(ConstSkillGetData(id)))
            return id;
    return 0;
}

// The flags that can swap in another type text. A row with none of them is a plain example of its
// type.
constexpr uint32_t QUALIFIERS = SKILLFLAG_TOUCH | SKILLFLAG_HALF_RANGE | SKILLFLAG_TYPE_VARIANT;

// Gives 0 when the table has no such skill; TypeTexts relies on that for the types without an
// elite skill.
uint32_t PlainOfType (unsigned type, bool elite) {
    return FindSkill([&] (const SkillData & r) { return r.Type() == type && r.IsElite() == elite && !(r.Flags() & QUALIFIERS); });
}

// Copies coded text so that EXPECT_EQ compares characters and not pointers. Null becomes the empty
// string, because a std::wstring must not be built from a null pointer.
std::wstring W (const wchar_t * coded) {
    return coded ? coded : L"";
}

// Wraps raw characters as coded text, the form TextConcatCoded joins. The closing 0 ends the
// parameter list.
std::wstring Literal (const wchar_t text[]) {
    return W(TextEncodeFormat(GM_SKILL_TEXT_LITERAL, TEXT_PARAM_LITERAL_FIRST, text, 0));
}

// Runs each test in mission 3 with concise descriptions off. Tests that need another mission or
// the concise form set it themselves, and TearDown puts the shared state back so that no test sees
// what an earlier one left.
class SkillHelpers : public uitest::RootInterface {
protected:
    void SetUp () override {
        uitest::RootInterface::SetUp();
        In([] {
            MissionCliContext()->missionId = 3;
            PrefSetFlag(GM_SKILL_PREF_CONCISE, 0);
        });
    }
    void TearDown () override {
        In([] {
            PrefSetFlag(GM_SKILL_PREF_CONCISE, 0);
            PrefSetValue(GM_SKILL_PREF_SEALED_SEED, 0);
            CharCliAttribRemoveAll();
            CharCliTitleRemoveAll();
            CharCliHeroRemoveAll();
            CharCliBuildReset();
            CharCliAgentRemoveAll();
            CharCliAgentSetControlled(0);
            MissionCliContext()->missionId = 0;
        });
        // The base is torn down last, in the reverse order of SetUp, so the block above still runs
        // on a complete interface.
        uitest::RootInterface::TearDown();
    }
};

// Checks both forms of the type text. With true as the second argument an elite skill gives the
// text of a plain one: the elite skill of type 3 gives 957 with false and 956 with true.
TEST_F(SkillHelpers, TypeTexts) {
    struct Case {
        unsigned type;
        uint32_t plain, elite; // 0: no elite skill of the type
    };
    // Types 17 and 18 expect 1, the id of the empty text. Attack and global skills choose their
    // text by more than the type, so AttackAndGlobalTables checks them.
    static const Case s_cases[] = {
        { 1, 34036, 0 },
        { 2, 931, 0 },
        { 3, 956, 957 },
        { 4, 948, 949 },
        { 5, 946, 947 },
        { 6, 950, 951 },
        { 7, 936, 937 },
        { 8, 940, 941 },
        { 9, 32224, 32225 },
        { 10, 960, 961 },
        { 11, 32222, 32223 },
        { 12, 952, 953 },
        { 13, 52243, 0 },
        { 15, 944, 945 },
        { 16, 942, 943 },
        { 17, 1, 1 },
        { 18, 1, 1 },
        { 19, 923, 924 },
        { 20, 938, 939 },
        { 21, 958, 959 },
        { 23, 32219, 0 },
        { 24, 32220, 32221 },
        { 25, 954, 955 },
        { 26, 38863, 39729 },
        { 27, 36382, 36383 },
        { 28, 18450, 18451 },
        { 29, 51773, 0 },
    };
    In([] {
        for (const Case & c : s_cases) {
            SCOPED_TRACE(c.type);
            const uint32_t plain = PlainOfType(c.type, false);
            // A failed ASSERT leaves only the lambda, which skips the remaining types.
            ASSERT_TRUE(plain);
            EXPECT_EQ(GmSkillGetTypeTextId(plain, false), c.plain);
            EXPECT_EQ(GmSkillGetTypeTextId(plain, true), c.plain);
            const uint32_t elite = PlainOfType(c.type, true);
            // The table must have an elite skill exactly where the case lists an elite text.
            // Without this check the condition below would silently pass over a type whose elite
            // skill is absent.
            EXPECT_EQ(elite != 0, c.elite != 0);
            if (elite && c.elite) {
                EXPECT_EQ(GmSkillGetTypeTextId(elite, false), c.elite);
                EXPECT_EQ(GmSkillGetTypeTextId(elite, true), c.plain);
            }
        }
        // The text function is given an elite skill here and still yields 956, the plain text, not
        // 957.
        EXPECT_EQ(W(GmSkillGetTypeText(PlainOfType(3, true))), W(TextEncode(956)));
        // Type 29 has no text in a mission of chapter 5.
        MissionCliContext()->missionId = 5;
        EXPECT_EQ(GmSkillGetTypeTextId(PlainOfType(29, false), false), 1u);
    });
}

// The last two checks run with the preference off: unlike touch and half range, the type variant
// changes the text without it.
TEST_F(SkillHelpers, TouchAndHalfRangeShowOnlyWithConciseDescriptions) {
    struct Case {
        unsigned type;
        uint32_t flag;
        bool elite;
        uint32_t text;
    };
    static const Case s_cases[] = {
        { 4, SKILLFLAG_TOUCH, false, 64891 },
        { 4, SKILLFLAG_HALF_RANGE, false, 64890 },
        { 5, SKILLFLAG_TOUCH, true, 64886 },
        { 7, SKILLFLAG_HALF_RANGE, false, 82819 },
        { 10, SKILLFLAG_HALF_RANGE, true, 71978 },
        { 6, SKILLFLAG_TOUCH, false, 950 }, // touch without a variant
    };
    In([] {
        for (const Case & c : s_cases) {
            SCOPED_TRACE(c.type);
            // The masked flags are compared as a whole, so a skill that is both touch and half
            // range, or also a variant, is passed over and each case tests one flag.
            const uint32_t s = FindSkill([&] (const SkillData & r) { return r.Type() == c.type && r.IsElite() == c.elite && (r.Flags() & QUALIFIERS) == c.flag; });
            ASSERT_TRUE(s);
            PrefSetFlag(GM_SKILL_PREF_CONCISE, 1);
            EXPECT_EQ(GmSkillGetTypeTextId(s, false), c.text);
            // With true the qualifier is dropped even while the preference is on: the touch skill
            // of type 4 gives 64891 with false but 948 with true. The other types are compared
            // with their own plain skill.
            EXPECT_EQ(GmSkillGetTypeTextId(s, true), s_cases[0].type == c.type ? 948u : GmSkillGetTypeTextId(PlainOfType(c.type, false), true));
            PrefSetFlag(GM_SKILL_PREF_CONCISE, 0);
            // With the preference off the same skill reads like one without the flag. The elite
            // touch skill of type 5 goes from 64886 back to 947.
            EXPECT_EQ(GmSkillGetTypeTextId(s, false), GmSkillGetTypeTextId(PlainOfType(c.type, c.elite), false));
        }
        const uint32_t variant = FindSkill([] (const SkillData & r) { return r.Type() == 6 && !r.IsElite() && (r.Flags() & SKILLFLAG_TYPE_VARIANT); });
        const uint32_t eliteVariant = FindSkill([] (const SkillData & r) { return r.Type() == 6 && r.IsElite() && (r.Flags() & SKILLFLAG_TYPE_VARIANT); });
        ASSERT_TRUE(variant && eliteVariant);
        // The variant of type 6 replaces 950 here, and the elite variant below replaces 951.
        EXPECT_EQ(GmSkillGetTypeTextId(variant, false), 92313u);
        EXPECT_EQ(GmSkillGetTypeTextId(eliteVariant, false), 92312u);
    });
}

// Attack skills choose their text by AttackCompat and, in the rows with compat 8, by Combo. Combos
// 1, 2 and 3 give 927, 929 and 925, so the text can't be derived from the combo by adding an
// offset.
TEST_F(SkillHelpers, AttackAndGlobalTables) {
    struct Case {
        uint32_t compat, combo;
        uint32_t text;
    };
    static const Case s_cases[] = {
        { 1, 0, 913 },
        { 2, 0, 915 },
        { 16, 0, 917 },
        { 32, 0, 36630 },
        { 64, 0, 36632 },
        { 70, 0, 40705 },
        { 128, 0, 921 },
        { 185, 0, 919 },
        { 255, 0, 911 },
        { 8, 1, 927 },
        { 8, 2, 929 },
        { 8, 3, 925 },
    };
    In([] {
        for (const Case & c : s_cases) {
            // Puts both keys into one number for the failure message: compat 8 with combo 2 is
            // traced as 82.
            SCOPED_TRACE(c.compat * 10 + c.combo);
            const uint32_t s = FindSkill([&] (const SkillData & r) {
                // Compat is matched as a whole value and not bit by bit. 70 contains the bits 2
                // and 64, yet it has a text of its own, 40705, and not 915 or 36632.
                return r.Type() == SKILL_TYPE_ATTACK && r.AttackCompat() == c.compat && r.Combo() == c.combo && !r.IsElite() && !(r.Flags() & QUALIFIERS);
            });
            ASSERT_TRUE(s);
            EXPECT_EQ(GmSkillGetTypeTextId(s, false), c.text);
        }
        // The preference stays on for the global skills below as well; TearDown turns it off.
        PrefSetFlag(GM_SKILL_PREF_CONCISE, 1);
        // Eliteness is left out of both searches, so the expected text depends on which kind of
        // skill the lowest id happens to be.
        const uint32_t half = FindSkill([] (const SkillData & r) { return r.Type() == SKILL_TYPE_ATTACK && (r.Flags() & SKILLFLAG_HALF_RANGE); });
        const uint32_t touch = FindSkill([] (const SkillData & r) { return r.Type() == SKILL_TYPE_ATTACK && (r.Flags() & SKILLFLAG_TOUCH); });
        ASSERT_TRUE(half && touch);
        EXPECT_EQ(GmSkillGetTypeTextId(half, false), ConstSkillGetData(half).IsElite() ? 71973u : 64883u);
        EXPECT_EQ(GmSkillGetTypeTextId(touch, false), ConstSkillGetData(touch).IsElite() ? 71974u : 71975u);
        // Global skills by title 40 or profession 2 and 8; any other has no
        // text (3).
        struct Global {
            std::function<bool(const SkillData &)> fits;
            uint32_t text;
        };
        // Each filter leaves out title 40, so that only the profession can decide the text.
        // Profession 5 is the example of one without a text.
        const Global globals[] = {
            { [] (const SkillData & r) { return r.Profession() == 2 && r.Title() != 40; }, 932 },
            { [] (const SkillData & r) { return r.Profession() == 8 && r.Title() != 40; }, 934 },
            { [] (const SkillData & r) { return r.Profession() == 5 && r.Title() != 40; }, GM_SKILL_TEXT_MISSING },
        };
        for (const Global & g : globals) {
            const uint32_t s = FindSkill([&] (const SkillData & r) { return r.Type() == SKILL_TYPE_GLOBAL && !r.IsElite() && g.fits(r); });
            ASSERT_TRUE(s) << g.text;
            EXPECT_EQ(GmSkillGetTypeTextId(s, false), g.text);
        }
    });
}

// A number of the description as the helpers write it.
std::wstring Number (const SkillData & row, unsigned pair, unsigned lo, unsigned hi) {
    // The row stores a value for rank 0 and one for rank 15; the values at other ranks are worked
    // out from these two.
    const int32_t v0 = row.ValueRank0(pair), v15 = row.ValueRank15(pair);
    const uint32_t a = (uint32_t)ConstSkillValueAtRank(lo, v0, v15), b = (uint32_t)ConstSkillValueAtRank(hi, v0, v15);
    // The values are compared, not the ranks: a span such as 0 to 12 still becomes a single number
    // when both ends give the same value. Format 4 takes one number, 859 takes two.
    const std::wstring n = W(a == b ? TextEncodeFormat(4, 1, a, 0) : TextEncodeFormat(859, 1, a, 2, b, 0));
    // The colour depends on whether the pair changes with rank at all, not on whether this span
    // does. A growing pair asked for at rank 5 alone is a single number, but still coloured.
    if (v0 == v15)
        return n;
    // The tags must go through Literal, since plain characters can't be joined to coded text. The
    // temporary strings live until the end of the whole expression, so their c_str pointers stay
    // valid for both joins.
    return W(TextConcatCoded(TextConcatCoded(Literal(L"<c=#8fff8f>").c_str(), n.c_str()), Literal(L"</c>").c_str()));
}

// Rebuilds the whole coded description by hand and compares it with what the helpers return, first
// for a skill ranked by an attribute, then for one ranked by a title.
TEST_F(SkillHelpers, Descriptions) {
    In([] {
        const uint32_t s = FindSkill([] (const SkillData & r) {
            // Without a title the attribute decides both the span and the last line of the
            // description. A first value above 0 gives the number checks below something to show.
            return r.Type() == 3 && !r.IsElite() && r.Title() == SKILL_TITLE_NONE && r.Attribute() < CHAR_ATTRIBS && r.ValueRank0(0) > 0;
        });
        ASSERT_TRUE(s);
        const SkillData & row = ConstSkillGetData(s);
        // The second pair is equal at ranks 0 and 15: plain, never a range.
        ASSERT_EQ(row.ValueRank0(1), row.ValueRank15(1));
        // Pair 1 of this row is 5 at both ends, so even the span 0 to 12 takes the single-number
        // path and gets no colour tags.
        EXPECT_EQ(Number(row, 1, 0, 12), W(TextEncodeFormat(4, 1, 5u, 0)));
        auto expected = [&] (unsigned lo, unsigned hi, bool concise) {
            // The pairs don't fill the parameters in their own order: pair 1 goes to parameter 10,
            // pair 2 to 11 and pair 0 to 12.
            const std::wstring d = W(TextEncodeFormat(concise ? row.ConciseText() : row.DescriptionText(), 10, Number(row, 1, lo, hi).c_str(), 11, Number(row, 2, lo, hi).c_str(), 12,
                Number(row, 0, lo, hi).c_str(), 0));
            const std::wstring q = W(TextEncodeFormat(878, 10, TextEncode(ConstAttribGetName(row.Attribute())), 0));
            // Format 876 joins three parts: the type text in 10, the description in 11 and the
            // attribute line in 12.
            return W(TextEncodeFormat(876, 10, TextEncode(956), 11, d.c_str(), 12, q.c_str(), 0));
        };
        EXPECT_EQ(W(GmSkillGetDescription(s, 5, 5, false)), expected(5, 5, false));
        // One rank is the span whose two ends are equal.
        EXPECT_EQ(W(GmSkillGetDescriptionAtRank(s, 7)), expected(7, 7, false));
        // The range function chooses the span itself, 0 to 12 for this attribute skill.
        EXPECT_EQ(W(GmSkillGetDescriptionRange(s)), expected(0, 12, false));
        // The range function takes no concise argument and follows the preference, whereas
        // GmSkillGetDescription is told by its last argument.
        PrefSetFlag(GM_SKILL_PREF_CONCISE, 1);
        EXPECT_EQ(W(GmSkillGetDescriptionRange(s)), expected(0, 12, true));
        // Gives the check above its meaning: if both forms were equal, a function that ignored the
        // preference would pass too.
        EXPECT_NE(expected(0, 12, true), expected(0, 12, false));
        // Ranges differ from single numbers, and coloured numbers from plain.
        EXPECT_NE(Number(row, 0, 0, 12), Number(row, 0, 5, 5));
        EXPECT_NE(Number(row, 0, 5, 5), W(TextEncodeFormat(4, 1, (uint32_t)ConstSkillValueAtRank(5, row.ValueRank0(0), row.ValueRank15(0)), 0)));

        // A title skill ranges to 15 and names its title; a type without a
        // type text leaves the type out.
        PrefSetFlag(GM_SKILL_PREF_CONCISE, 0);
        // Type 17 has the empty type text, as TypeTexts shows, so one skill serves for both the
        // title line and the left-out type.
        const uint32_t t = FindSkill([] (const SkillData & r) { return r.Title() < TITLES && r.Type() == 17; });
        ASSERT_TRUE(t);
        const SkillData & trow = ConstSkillGetData(t);
        const std::wstring d = W(TextEncodeFormat(trow.DescriptionText(), 10, Number(trow, 1, 0, 15).c_str(), 11, Number(trow, 2, 0, 15).c_str(), 12, Number(trow, 0, 0, 15).c_str(), 0));
        const std::wstring q = W(TextEncodeFormat(97702, 10, TextEncode(ConstTitleGetClientData(trow.Title()).nameText), 0));
        EXPECT_EQ(W(GmSkillGetDescriptionRange(t)), W(TextEncodeFormat(877, 10, d.c_str(), 11, q.c_str(), 0)));
        // Type 8 names no attribute.
        const uint32_t e = FindSkill([] (const SkillData & r) { return r.Type() == 8 && r.Title() == SKILL_TITLE_NONE && r.Attribute() < CHAR_ATTRIBS; });
        ASSERT_TRUE(e);
        const std::wstring eText = W(GmSkillGetDescription(e, 1, 1, false));
        const std::wstring attribName = W(TextEncode(ConstAttribGetName(ConstSkillGetData(e).Attribute())));
        // The coded attribute name must not occur anywhere in the description.
        EXPECT_EQ(eText.find(attribName.substr(0, attribName.size())), std::wstring::npos);
        // The attribute is left out of the description only; asked for directly, it is still
        // named.
        EXPECT_EQ(W(GmSkillGetAttribText(e)), attribName);
        const uint32_t none = FindSkill([] (const SkillData & r) { return r.Attribute() >= CHAR_ATTRIBS; });
        // A skill whose attribute is outside the table gives the empty text.
        EXPECT_EQ(W(GmSkillGetAttribText(none)), W(TextEncode(1)));
    });
}

// The game view's skill text for other subsystems: the numbers from rank
// 0 to 12 when byte 42 of the row is '0', else to 15; the flag picks the
// concise description.
TEST_F(SkillHelpers, TheGameViewsSkillTextSpansTheRanksItsRowAsks) {
    In([] {
        // Takes only rows whose first pair changes with rank and whose two descriptions differ, so
        // that a wrong span or a wrong form shows in the text.
        const auto ranged = [] (const SkillData & r) { return r.Attribute() < CHAR_ATTRIBS && r.ValueRank0(0) != r.ValueRank15(0) && r.ConciseText() != r.DescriptionText(); };
        const auto byte42 = [] (const SkillData & r) { return reinterpret_cast<const uint8_t *>(r.words)[42]; };
        const struct {
            bool shortMode;
            unsigned highRank;
        } cases[] = { { false, GM_SKILL_RANK_MAX }, { true, GM_SKILL_RANK_ATTRIB_RANGE } };
        unsigned found = 0;
        for (const auto & c : cases) {
            const uint32_t s = FindSkill([&] (const SkillData & r) { return ranged(r) && (byte42(r) == '0') == c.shortMode; });
            // The table need not have both kinds of row. The count checked at the end keeps the
            // test from passing with nothing compared.
            if (!s)
                continue;
            ++found;
            SCOPED_TRACE(s);
            const std::wstring full = W(GmSkillText(s, 0)), concise = W(GmSkillText(s, 1));
            EXPECT_EQ(full, W(GmSkillGetDescription(s, 0, c.highRank, false)));
            EXPECT_EQ(concise, W(GmSkillGetDescription(s, 0, c.highRank, true)));
            EXPECT_NE(full, concise);
            // The other span must give another text, or the two comparisons above could not tell
            // 12 from 15.
            EXPECT_NE(full, W(GmSkillGetDescription(s, 0, c.shortMode ? GM_SKILL_RANK_MAX : GM_SKILL_RANK_ATTRIB_RANGE, false)));
        }
        EXPECT_GT(found, 0u);
    });
}

// Parts of a second are shown as quarters. 0.1 gives a quarter although the nearest quarter is 0,
// and 0.3 also gives a quarter, not the half that rounding up would give. Zero, negative and NaN
// input give the empty text.
TEST_F(SkillHelpers, Quarters) {
    struct Case {
        float seconds;
        uint32_t whole; // 0: the empty text
        const wchar_t * fraction;
    };
    static const Case s_cases[] = {
        { 0, 0, nullptr },
        { -1, 0, nullptr },
        { NAN, 0, nullptr },
        { 0.1f, 0, L"\u00bc" },
        { 0.3f, 0, L"\u00bc" },
        { 1.5f, 1, L"\u00bd" },
        { 2.75f, 2, L"\u00be" },
        { 2, 2, nullptr },
    };
    In([] {
        for (const Case & c : s_cases) {
            SCOPED_TRACE(c.seconds);
            // A whole part of 0 is left empty, so 0.3 shows the fraction alone with no 0 before
            // it.
            std::wstring expected = W(c.whole ? TextEncodeFormat(4, 1, c.whole, 0) : TextEncode(1));
            if (c.fraction)
                expected = W(TextConcatCoded(expected.c_str(), Literal(c.fraction).c_str()));
            EXPECT_EQ(W(GmFormatQuarters(c.seconds)), expected);
        }
    });
}

TEST_F(SkillHelpers, AttributeAndTitleRanks) {
    In([] {
        constexpr unsigned ME = 10, HERO = 11, OTHER = 12;
        CharCliAgentSetControlled(ME);
        ASSERT_TRUE(CharCliHeroSet({ 3, HERO, 0, 0 }));
        const uint32_t a = FindSkill([] (const SkillData & r) { return r.Title() == SKILL_TITLE_NONE && r.Attribute() < CHAR_ATTRIBS; });
        const uint32_t noAttrib = FindSkill([] (const SkillData & r) { return r.Title() == SKILL_TITLE_NONE && r.Attribute() >= CHAR_ATTRIBS; });
        const uint32_t t = FindSkill([] (const SkillData & r) { return r.Title() < TITLES; });
        ASSERT_TRUE(a && noAttrib && t);
        const unsigned attrib = ConstSkillGetData(a).Attribute();
        // No attribute record has been set yet, which ranks as 0.
        EXPECT_EQ(GmSkillGetAttribRank(a, ME), 0u);
        // The third value of the record is the one that counts: the expected rank is 11, not 8.
        ASSERT_TRUE(CharCliAttribSetRecord(ME, { attrib, 8, 11, 0, 3 }));
        ASSERT_TRUE(CharCliAttribSetRecord(HERO, { attrib, 8, -2, 0, 3 }));
        EXPECT_EQ(GmSkillGetAttribRank(a, ME), 11u);
        EXPECT_EQ(GmSkillGetAttribRank(a, HERO), 0u) << "a negative level ranks 0";
        EXPECT_EQ(GmSkillGetAttribRank(noAttrib, ME), 0u);

        const uint32_t title = ConstSkillGetData(t).Title();
        EXPECT_EQ(GmSkillGetAttribRank(t, ME), 0u) << "no title record";
        ASSERT_TRUE(CharCliTitleSet(4, { title, 7, 100 }));
        struct Case {
            uint32_t flags, points, scale;
            unsigned rank;
        };
        // The rank is 30 x points / scale, at most 15: 20 of 100 gives 600 / 100 = 6, 50 of 100
        // gives 15, and 1000 of 100 would give 300 and is cut to 15.
        const Case cases[] = {
            { 0, 20, 100, 6 },
            { 0, 50, 100, 15 },
            { 0, 1000, 100, 15 },
            { 0, 0xffffffff, 7, 15 }, // 30 x points needs 64 bits
            { CHAR_TITLE_PROGRESS_NO_RANK, 50, 100, 0 },
            { 0, 50, 0, 0 }, // a scale of 0 from the server ranks 0
        };
        for (const Case & c : cases) {
            ASSERT_TRUE(CharCliTitleSet(4, { title, 7, c.scale }));
            ASSERT_TRUE(CharCliTitleSetProgress(7, { c.flags, c.points }));
            EXPECT_EQ(GmSkillGetAttribRank(t, ME), c.rank) << c.points << "/" << c.scale;
        }
        // Goes back to a progress that ranks 6 for the controlled agent, so the zeros below come
        // from asking about another agent and not from the record.
        ASSERT_TRUE(CharCliTitleSet(4, { title, 7, 100 }));
        ASSERT_TRUE(CharCliTitleSetProgress(7, { 0, 20 }));
        EXPECT_EQ(GmSkillGetAttribRank(t, HERO), 0u) << "a hero's title skill";
        EXPECT_EQ(GmSkillGetAttribRank(t, OTHER), 0u) << "another agent's title skill";
        // Even with a rank of 6 in the title, the activation time is the one in the skill's row.
        EXPECT_FLOAT_EQ(GmSkillGetActivationTime(t), ConstSkillGetData(t).Activation());
    });
}

TEST_F(SkillHelpers, UsableHere) {
    In([] {
        CharCliAgentSetControlled(10);
        // The professions matter for the sealed deck below, which is dealt for profession 3.
        ASSERT_TRUE(CharCliAgentSetProfessions(10, 3, 0));
        const uint32_t limited = FindSkill([] (const SkillData & r) { return (r.Flags() & SKILLFLAG_LIMITED) && !r.IsElite(); });
        // The searches keep the reasons for refusal apart: this skill isn't limited as well, and
        // the elite one below is neither limited nor forbidden, so each case fails for one reason.
        const uint32_t forbidden = FindSkill([] (const SkillData & r) { return (r.Flags() & SKILLFLAG_RULE_FORBIDDEN) && !r.IsElite() && !(r.Flags() & SKILLFLAG_LIMITED); });
        const uint32_t elite = FindSkill([] (const SkillData & r) { return r.IsElite() && r.Profession() == 4 && !(r.Flags() & (SKILLFLAG_LIMITED | SKILLFLAG_RULE_FORBIDDEN)); });
        const uint32_t plain = FindSkill([] (const SkillData & r) { return !r.IsElite() && r.Profession() == 3 && !(r.Flags() & (SKILLFLAG_LIMITED | SKILLFLAG_RULE_FORBIDDEN | SKILLFLAG_LINKED_STANDS_IN)); });
        ASSERT_TRUE(limited && forbidden && elite && plain);
        struct Case {
            unsigned mission;
            uint32_t skill;
            bool usable;
        };
        // Mission 4 follows the rule-map rules; 22 is of kind 1; 721..725
        // allow every skill; 796 deals sealed decks.
        const Case cases[] = {
            { 3, 0, true },
            { 3, limited, true },
            { 4, limited, false },
            { 4, forbidden, false },
            { 4, plain, true },
            { 22, elite, false },
            { 22, plain, true },
            { 723, elite, true },
            { 796, elite, true }, // seed 0: every skill that passes the rules
        };
        for (const Case & c : cases) {
            MissionCliContext()->missionId = c.mission;
            EXPECT_EQ(GmSkillIsUsable(c.skill), c.usable) << c.mission << " " << c.skill;
        }
        // A sealed deck of seed 77: the profession's skills in the deck, an
        // elite skill of another profession never.
        PrefSetValue(GM_SKILL_PREF_SEALED_SEED, 77);
        MissionCliContext()->missionId = 830;
        // This skill belongs to profession 4 and the agent has 3.
        EXPECT_FALSE(GmSkillIsUsable(elite));
        unsigned held = 0, refused = 0;
        for (uint32_t id = 1; id < SKILLS; ++id) {
            const SkillData & r = ConstSkillGetData(id);
            if (r.Profession() != 3 || r.IsElite() || (r.Flags() & SKILLFLAG_LINKED_STANDS_IN))
                continue;
            const bool usable = GmSkillIsUsable(id);
            EXPECT_EQ(usable, ConstSealedDeckHas(id, 77, 3, false)) << id;
            (usable ? held : refused) += 1;
        }
        // Both answers must occur, or the loop would only have compared a deck that holds all of
        // these skills or none.
        EXPECT_GT(held, 0u);
        EXPECT_GT(refused, 0u);
        // A skill that its linked skill stands in for is dealt as that one.
        const uint32_t linked = FindSkill([] (const SkillData & r) {
            // Looks for a skill where the deck holds just one of the pair, the skill or its linked
            // one. Only then can the result below show which of the two was looked up.
            return (r.Flags() & SKILLFLAG_LINKED_STANDS_IN) && !r.IsElite() && !ConstSkillGetData(r.Linked()).IsElite() && ConstSealedDeckHas(r.Id(), 77, r.Profession(), false) != ConstSealedDeckHas(r.Linked(), 77, r.Profession(), false);
        });
        ASSERT_TRUE(linked);
        const uint32_t to = ConstSkillGetData(linked).Linked();
        EXPECT_EQ(GmSkillIsUsable(linked), ConstSealedDeckHas(to, 77, ConstSkillGetData(to).Profession(), false));
    });
}

// The use goes out without a connection here; the character client keeps
// what was asked (the wire record is the character channel's test).
class SkillUse : public uitest::RootInterface {
protected:
    static constexpr unsigned ME = 10, ALLY = 20, FOE = 30, FOE2 = 31;
    uint32_t m_skill[4] = {}; // by target kind 0..3
    void SetUp () override {
        uitest::RootInterface::SetUp();
        for (unsigned kind = 0; kind < 4; ++kind)
            m_skill[kind] = FindSkill([&] (const SkillData & r) { return r.TargetKind() == kind; });
        In([&] {
            const float p[3] = { 0, 0, 0 };
            // All agents stand at the same point, so distance can't influence which target is
            // chosen.
            for (unsigned a : { ME, ALLY, FOE, FOE2 })
                GmTestAgentSet(a, p, 100);
            CharCliAgentSetControlled(ME);
            ASSERT_TRUE(CharCliAgentSetAllegiance(ALLY, 1));
            ASSERT_TRUE(CharCliAgentSetAllegiance(FOE, 3));
            ASSERT_TRUE(CharCliAgentSetAllegiance(FOE2, 3));
            // Slots 0 to 3 hold the target kinds 0, 3, 2 and 1, and slot 4 is empty. kindOfSlot in
            // the first test repeats this order, so the two must change together.
            const uint32_t bar[5] = { m_skill[0], m_skill[3], m_skill[2], m_skill[1], 0 };
            ASSERT_TRUE(CharCliSkillBarSet(ME, 5, bar));
            // In a map of another kind the use is refused before a target is chosen.
            MissionCliContext()->mapKind = MISSION_MAP_GAME;
        });
    }
    void TearDown () override {
        In([] {
            GmTestAgentClear();
            CharCliBuildReset();
            CharCliAgentRemoveAll();
            CharCliAgentSetControlled(0);
            MissionCliContext()->mapKind = 0;
        });
        uitest::RootInterface::TearDown();
    }
    // The count in the record tells a new use from an old one, so tests compare it before and
    // after.
    static CharSkillUse LastUse () {
        CharSkillUse use;
        CharCliGetLastSkillUse(&use);
        return use;
    }
};

// A manual target that suits the skill is used; if it doesn't suit, the skill goes to the user
// itself or to the automatic target. The use is recorded even when none is left, with target 0.
TEST_F(SkillUse, TargetsManualSelfAutomaticOrNone) {
    struct Case {
        unsigned slot, manual, automatic;
        unsigned target; // used on
        unsigned manualAfter;
    };
    const Case cases[] = {
        { 1, FOE, 0, FOE, FOE }, // manual
        { 2, FOE, 0, ME, FOE }, // an ally skill on a foe: the user itself
        { 3, ALLY, 0, ME, ALLY }, // self only
        { 1, ALLY, FOE2, FOE2, FOE2 }, // automatic, which becomes the manual target
        { 1, 99, 0, 0, 99 }, // a manual target no longer there, no automatic one
        { 1, 0, 0, 0, 0 }, // none
        { 0, FOE, 0, 0, FOE }, // a skill without a target
    };
    const unsigned kindOfSlot[4] = { 0, 3, 2, 1 };
    In([&] {
        for (const Case & c : cases) {
            // Slot and manual target in one number: slot 2 on agent 30 is traced as 2030.
            SCOPED_TRACE(c.slot * 1000 + c.manual);
            AvSetTarget(c.manual);
            GmTestSetAutoTarget(c.automatic);
            const unsigned before = LastUse().count;
            // Without a connection this is the result of a use that passed the earlier checks; the
            // count below confirms that it was recorded.
            EXPECT_EQ(GmSkillUseHotKey(ME, c.slot), CHAR_SKILL_USE_NO_CONNECTION);
            const CharSkillUse use = LastUse();
            EXPECT_EQ(use.count, before + 1);
            EXPECT_EQ(use.skillId, m_skill[kindOfSlot[c.slot]]);
            EXPECT_EQ(use.targetId, c.target);
            EXPECT_FALSE(use.callOut);
            // Falling back to the user leaves the manual target alone, while an automatic target
            // replaces it.
            EXPECT_EQ(AvGetManualTarget(), c.manualAfter);
        }
    });
}

TEST_F(SkillUse, TheGameViewsSkillKeysUseTheSlots) {
    In([&] {
        AvSetTarget(FOE);
        const unsigned before = LastUse().count;
        // The commands count up from 164 for slot 0, so 165 is slot 1, which holds the skill of
        // kind 3.
        EXPECT_TRUE(GmViewCommandKey(0, 165, 0));
        EXPECT_EQ(LastUse().count, before + 1);
        EXPECT_EQ(LastUse().skillId, m_skill[3]);
        EXPECT_EQ(LastUse().targetId, FOE);
        // The key counts as handled even though nothing is used.
        EXPECT_TRUE(GmViewCommandKey(0, 171, 0)); // slot 7: empty
        EXPECT_EQ(LastUse().count, before + 1);
        CharCliAgentSetControlled(0);
        EXPECT_TRUE(GmViewCommandKey(0, 164, 0)); // nobody to use it
        EXPECT_EQ(LastUse().count, before + 1);
        CharCliAgentSetControlled(ME);
    });
}

TEST_F(SkillUse, NothingIsUsedForAnEmptySlotOrOutsideAGameMap) {
    In([] {
        const unsigned before = LastUse().count;
        // Slot 4 is part of the bar but holds skill 0.
        EXPECT_EQ(GmSkillUseHotKey(ME, 4), CHAR_SKILL_USE_EMPTY);
        MissionCliContext()->mapKind = MISSION_MAP_OUTPOST;
        EXPECT_EQ(GmSkillUseHotKey(ME, 0), CHAR_SKILL_USE_CANNOT_ACT);
        EXPECT_EQ(LastUse().count, before);
        CharCliControlledSetFlags(CHAR_RECORD_FLAG_BLOCKED);
        // The map allows skills again, so the refusal below can only come from the blocked flag.
        MissionCliContext()->mapKind = MISSION_MAP_GAME;
        EXPECT_EQ(GmSkillUseHotKey(ME, 0), CHAR_SKILL_USE_CANNOT_ACT);
        // Cleared here because this fixture's TearDown doesn't set the flags.
        CharCliControlledSetFlags(0);
        EXPECT_EQ(LastUse().count, before);
    });
}

} // namespace
