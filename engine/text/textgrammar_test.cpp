// The fix-up rule table and the grammar fix-ups of each language.
#include "engine/text/textfixup/textfixup.h"
#include "engine/text/texttest.h"

#include "base/rtl/str.h"

namespace {

TEST(TextFixupTable, IsSortedAndHasItsRows) {
    const TextFixupData * rules = TextFixupRules();
    for (unsigned i = 1; i < TEXT_FIXUP_RULES; ++i)
        EXPECT_LE(rules[i - 1].fixup, rules[i].fixup) << i;
    EXPECT_EQ(rules[0].fixup, 0x0477E01Au);
    EXPECT_EQ(rules[TEXT_FIXUP_RULES - 1].fixup, 0xF86832CCu);
}

TEST(TextFixupTable, LookupMatchesLanguageAndPosition) {
    struct Case {
        uint32_t fixup;
        uint32_t language;
        uint32_t position;
        int row; // -1: none
    };
    const Case cases[] = {
        { 0x9BB7CEB3, 3, 0, 41 },
        { 0x9BB7CEB3, 3, 1, 42 },
        { 0x9BB7CEB3, 2, 0, -1 },
        { 0x33A5EAC2, 3, 0, 16 },
        { 0x33A5EAC2, 0, 0, 14 },
        { 0x33A5EAC2, 1, 0, -1 },
        { 0x782D2CF2, 7, 0, 34 },
        { 0x782D2CF2, 1, 1, 34 },
        { 0x0477E01A - 1, 18, 2, -1 },
        { 0xF86832CC + 1, 18, 2, -1 },
        { 0x47988081, 18, 2, -1 },
        { 0x47988080, 18, 2, 22 },
        { 0x33A5EAC2, 2, 2, 15 },
        { 0x9BB7CEB3, 18, 2, 41 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.fixup << " " << c.language << " " << c.position);
        const TextFixupData * rule = TextFixupLookup(c.fixup, c.language, c.position);
        if (c.row < 0)
            EXPECT_EQ(rule, nullptr);
        else
            EXPECT_EQ(rule, TextFixupRules() + c.row);
    }
}

// The tag names that the string texts use, tied to the table's hashes.
TEST(TextFixupTable, TagNamesHashToTheirRules) {
    struct Case {
        const wchar_t * name; // as written between the brackets, up to the first quote
        uint32_t language;
        uint32_t position;
        uint32_t type;
    };
    const Case cases[] = {
        { L"lbracket", 18, 2, FIXUP_TYPE_ESCAPE },
        { L"rbracket", 18, 2, FIXUP_TYPE_ESCAPE },
        { L"sep", 18, 2, FIXUP_TYPE_ESCAPE },
        { L"null", 18, 2, FIXUP_TYPE_ESCAPE },
        { L"b", 18, 2, FIXUP_TYPE_BOUNDARY },
        { L"f:\"", 18, 0, FIXUP_TYPE_GENDER },
        { L"\"", 18, 0, FIXUP_TYPE_PLURAL },
        { L"pl:\"", 18, 0, FIXUP_TYPE_PLURAL },
        { L"s", 0, 0, FIXUP_TYPE_PLURAL },
        { L"s", 2, 0, FIXUP_TYPE_PLURAL },
        { L"s", 3, 0, FIXUP_TYPE_PLURAL },
        { L"s", 5, 0, FIXUP_TYPE_PLURAL },
        { L"x", 2, 0, FIXUP_TYPE_PLURAL },
        { L"al", 2, 0, FIXUP_TYPE_PLURAL },
        { L"e", 3, 0, FIXUP_TYPE_PLURAL },
        { L"e", 4, 0, FIXUP_TYPE_PLURAL },
        { L"n", 3, 0, FIXUP_TYPE_PLURAL },
        { L"en", 3, 0, FIXUP_TYPE_PLURAL },
        { L"er", 3, 0, FIXUP_TYPE_PLURAL },
        { L"a", 4, 0, FIXUP_TYPE_PLURAL },
        { L"i", 4, 0, FIXUP_TYPE_PLURAL },
        { L"hi", 4, 0, FIXUP_TYPE_PLURAL },
        { L"_", 4, 0, FIXUP_TYPE_PLURAL },
        { L"es", 5, 0, FIXUP_TYPE_PLURAL },
        { L"m", 18, 1, FIXUP_TYPE_ATTRIBUTE },
        { L"f", 18, 1, FIXUP_TYPE_ATTRIBUTE },
        { L"n", 18, 1, FIXUP_TYPE_ATTRIBUTE },
        { L"p", 18, 1, FIXUP_TYPE_ATTRIBUTE },
        { L"pm", 18, 1, FIXUP_TYPE_ATTRIBUTE },
        { L"pf", 18, 1, FIXUP_TYPE_ATTRIBUTE },
        { L"pn", 18, 1, FIXUP_TYPE_ATTRIBUTE },
        { L"u", 18, 1, FIXUP_TYPE_ATTRIBUTE },
        { L"proper", 18, 1, FIXUP_TYPE_ATTRIBUTE },
        { L"nosep", 18, 1, FIXUP_TYPE_ATTRIBUTE },
        { L"plur", 18, 2, FIXUP_TYPE_ATTRIBUTE },
        { L"sing", 18, 2, FIXUP_TYPE_ATTRIBUTE },
        { L"the", 0, 2, FIXUP_TYPE_ARTICLE },
        { L"an", 0, 2, FIXUP_TYPE_ARTICLE },
        { L"le", 2, 2, FIXUP_TYPE_ARTICLE },
        { L"un", 2, 2, FIXUP_TYPE_ARTICLE },
        { L"un", 4, 2, FIXUP_TYPE_ARTICLE },
        { L"un", 5, 2, FIXUP_TYPE_ARTICLE },
        { L"der", 3, 2, FIXUP_TYPE_ARTICLE },
        { L"den", 3, 2, FIXUP_TYPE_ARTICLE },
        { L"dem", 3, 2, FIXUP_TYPE_ARTICLE },
        { L"des", 3, 2, FIXUP_TYPE_ARTICLE },
        { L"ein", 3, 2, FIXUP_TYPE_ARTICLE },
        { L"einen", 3, 2, FIXUP_TYPE_ARTICLE },
        { L"einem", 3, 2, FIXUP_TYPE_ARTICLE },
        { L"eines", 3, 2, FIXUP_TYPE_ARTICLE },
        { L"il", 4, 2, FIXUP_TYPE_ARTICLE },
        { L"el", 5, 2, FIXUP_TYPE_ARTICLE },
        { L"\xC774\xAC00", 1, 2, FIXUP_TYPE_PARTICLE },
        { L"\xC744\xB97C", 1, 2, FIXUP_TYPE_PARTICLE },
        { L"\xC740\xB294", 1, 2, FIXUP_TYPE_PARTICLE },
        { L"\xACFC\xC640", 1, 2, FIXUP_TYPE_PARTICLE },
        { L"\xC73C\xB85C\xB85C", 1, 2, FIXUP_TYPE_PARTICLE },
    };
    unsigned found[TEXT_FIXUP_RULES] = {};
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + StrLen(c.name)) << " " << c.language);
        const TextFixupData * rule = TextFixupLookup(StrHashI(c.name), c.language, c.position);
        ASSERT_NE(rule, nullptr);
        EXPECT_EQ(rule->type, c.type);
        EXPECT_EQ(rule->language, c.language);
        ++found[rule - TextFixupRules()];
    }
    // Every row but the two reader tags, known by their hashes alone.
    for (unsigned i = 0; i < TEXT_FIXUP_RULES; ++i) {
        const uint32_t hash = TextFixupRules()[i].fixup;
        EXPECT_EQ(found[i], hash == 0x0477E01A || hash == 0x7E23DCAA ? 0u : 1u) << i;
    }
}

class TextGrammarTest : public TextTest {
protected:
    // The characters of a text in literal segments, fixed up.
    std::wstring Fix (unsigned language, const std::wstring & text, unsigned gender = 0) {
        std::wstring source = std::wstring(1, CONCAT_LITERAL) + text + std::wstring(1, TERM_INTERMEDIATE);
        TArray<wchar_t> dest;
        TextApplyFixups(&dest, source.c_str(), language, gender);
        EXPECT_TRUE(dest.Count() && !dest.ArrayTop());
        EXPECT_EQ(TextGetContext()->m_spanArray.Count(), 0u);
        return std::wstring(dest.Ptr());
    }
};

struct GrammarCase {
    unsigned language;
    const wchar_t * text;
    const wchar_t * result;
    unsigned gender;
};

const GrammarCase s_grammarCases[] = {
    // Digit separators.
    { 0, L"1[sep]234[plur] coins", L"1,234 coins", 0 },
    { 3, L"1[sep]234[plur] M\xFCnzen", L"1.234 M\xFCnzen", 0 },
    { 0, L"[nosep]1[sep]234[plur]", L"1234", 0 },
    { 3, L"[nosep]1[sep]234[plur]", L"1234", 0 },
    // Escapes, boundaries, mark-up and unknown tags.
    { 0, L"a\\[b\\] c\\\\", L"a[b] c\\", 0 },
    { 0, L"[lbracket]x[rbracket][null][b]", L"[x]", 0 },
    { 0, L"<c=@red>hot</c>", L"<c=@red>hot</c>", 0 },
    { 0, L"a [zzz] b", L"a [zzz] b", 0 },
    // English.
    { 0, L"[an] apple", L"an apple", 0 },
    { 0, L"[an] Egg", L"an Egg", 0 },
    { 0, L"[an] 8-ball", L"an 8-ball", 0 },
    { 0, L"[an] pear", L"a pear", 0 },
    { 0, L"take [an]", L"take a(n)", 0 },
    { 0, L"[the] sword", L"the sword", 0 },
    { 0, L"[the] [proper]Rurik", L"Rurik", 0 },
    { 0, L"[an] [u]water", L"water", 0 },
    { 0, L"2[plur] sword[s]", L"2 swords", 0 },
    { 0, L"1[sing] sword[s]", L"1 sword", 0 },
    { 0, L"[p]sword[s]", L"swords", 0 },
    { 0, L"2[plur] mouse[pl:\"mice\"]", L"2 mice", 0 },
    { 0, L"1[sing] mouse[pl:\"mice\"]", L"1 mouse", 0 },
    { 0, L"2[plur] ox[\"oxen\"]", L"2 oxen", 0 },
    { 0, L"actor[f:\"actress\"]", L"actor", 0 },
    { 0, L"actor[f:\"actress\"]", L"actress", 1 },
    // English tags in other languages come from the English rows.
    { 3, L"[the] Mann", L"the Mann", 0 },
    // French.
    { 2, L"[le] [f]maison", L"la maison", 0 },
    { 2, L"[le] [m]arbre", L"l'arbre", 0 },
    { 2, L"[le] [m]chat", L"le chat", 0 },
    { 2, L"[le] chose", L"le(la) chose", 0 },
    { 2, L"[le] [p]chats", L"les chats", 0 },
    { 2, L"[un] [p]pommes", L"des pommes", 0 },
    { 2, L"[un] [f]pomme", L"une pomme", 0 },
    { 2, L"[un] [m]chat", L"un chat", 0 },
    { 2, L"[un] [u]eau", L"eau", 0 },
    { 2, L"2[plur] cheval[al]", L"2 chevaux", 0 },
    { 2, L"1[sing] cheval[al]", L"1 cheval", 0 },
    { 2, L"2[plur] chat[s] et bijou[x]", L"2 chats et bijoux", 0 },
    // German.
    { 3, L"[den] [f]Frau", L"die Frau", 0 },
    { 3, L"[der] [m]Mann", L"der Mann", 0 },
    { 3, L"[der] [n]Schwert", L"das Schwert", 0 },
    { 3, L"[dem] [f]Frau", L"der Frau", 0 },
    { 3, L"[des] [n]Schwert[e][s]", L"des Schwert", 0 },
    { 3, L"[der] [p]Schwerter", L"die Schwerter", 0 },
    { 3, L"[ein] [p]Schwerter", L"Schwerter", 0 },
    { 3, L"[ein] [f]Axt", L"eine Axt", 0 },
    { 3, L"[einem] [m]Mann", L"einem Mann", 0 },
    { 3, L"[einen] [proper][m]Rurik", L"den Rurik", 0 },
    { 3, L"[einen] [proper]Rurik", L"das Rurik", 0 },
    { 3, L"2[plur] Schwert[er]", L"2 Schwerter", 0 },
    // Italian.
    { 4, L"[il] [m]libro", L"il libro", 0 },
    { 4, L"[il] [m]studente", L"lo studente", 0 },
    { 4, L"[il] [f]amica", L"l'amica", 0 },
    { 4, L"[il] [pm]amici", L"gli amici", 0 },
    { 4, L"[il] [pf]case", L"le case", 0 },
    { 4, L"[il] [m]iodio", L"lo iodio", 0 },
    { 4, L"[un] [f]amica", L"un'amica", 0 },
    { 4, L"[un] [m]zaino", L"uno zaino", 0 },
    { 4, L"[un] [pm]libri", L"dei libri", 0 },
    { 4, L"2[plur] libro[i]", L"2 libri", 0 },
    { 4, L"2[plur] casa[e]", L"2 case", 0 },
    { 4, L"2[plur] re[_]", L"2 r", 0 },
    // Spanish.
    { 5, L"[el] [f]casa", L"la casa", 0 },
    { 5, L"[el] [pm]libros", L"los libros", 0 },
    { 5, L"[un] [pm]libros", L"unos libros", 0 },
    { 5, L"[un] [m]2[plur] libro", L"unos 2 libro", 0 },
    { 5, L"2[plur] flor[es]", L"2 flores", 0 },
    // Korean particles.
    { 1, L"\xCC45[\xC744\xB97C]", L"\xCC45\xC744", 0 },
    { 1, L"\xC0AC\xACFC[\xC744\xB97C]", L"\xC0AC\xACFC\xB97C", 0 },
    { 1, L"abc[\xC744\xB97C]", L"abc\xC744(\xB97C)", 0 },
    { 1, L"[\xC774\xAC00]", L"\xC774(\xAC00)", 0 },
    { 1, L"3[\xC740\xB294]", L"3\xC740", 0 },
    { 1, L"2[\xACFC\xC640]", L"2\xC640", 0 },
    { 1, L"\xCC45[\xC73C\xB85C\xB85C]", L"\xCC45\xC73C\xB85C", 0 },
    { 1, L"\xC0AC\xACFC[\xC73C\xB85C\xB85C]", L"\xC0AC\xACFC\xB85C", 0 },
    // A final l takes the short form of (eu)ro, as do 1, 7 and 8.
    { 1, L"\xC11C\xC6B8[\xC73C\xB85C\xB85C]", L"\xC11C\xC6B8\xB85C", 0 },
    { 1, L"1[\xC73C\xB85C\xB85C]", L"1\xB85C", 0 },
    { 1, L"7[\xC73C\xB85C\xB85C]", L"7\xB85C", 0 },
    { 1, L"8[\xC73C\xB85C\xB85C]", L"8\xB85C", 0 },
    { 1, L"3[\xC73C\xB85C\xB85C]", L"3\xC73C\xB85C", 0 },
    { 1, L"x[\xC73C\xB85C\xB85C]", L"x(\xC73C)\xB85C", 0 },
};

TEST_F(TextGrammarTest, FixesUpEachLanguage) {
    for (const GrammarCase & c : s_grammarCases) {
        SCOPED_TRACE(testing::Message() << c.language << " " << std::string(c.text, c.text + StrLen(c.text)));
        EXPECT_EQ(Fix(c.language, c.text, c.gender), c.result);
    }
}

TEST_F(TextGrammarTest, ReaderTagsOverrideTheDecodesGender) {
    // Names found by search to carry the two readers' hashes.
    ASSERT_EQ(StrHashI(L"ixa_mnx"), 0x0477E01Au);
    ASSERT_EQ(StrHashI(L"aw:jzpx"), 0x7E23DCAAu);
    EXPECT_EQ(Fix(2, L"[ixa_mnx]acteur[f:\"actrice\"]", 1), L"acteur");
    EXPECT_EQ(Fix(2, L"[aw:jzpx]acteur[f:\"actrice\"]", 0), L"actrice");
    // The first reader tag in the text decides.
    EXPECT_EQ(Fix(2, L"acteur[f:\"actrice\"] [aw:jzpx][ixa_mnx]", 0), L"actrice ");
}

TEST_F(TextGrammarTest, GenderedFormsFollowTheDecodesGender) {
    EXPECT_EQ(Fix(2, L"acteur[f:\"actrice\"] et chanteur[f:\"chanteuse\"]", 1), L"actrice et chanteuse");
    EXPECT_EQ(Fix(2, L"acteur[f:\"actrice\"]", 0), L"acteur");
}

TEST_F(TextGrammarTest, UndefinedTagsAreLoggedAndKept) {
    CLogCapture log;
    EXPECT_EQ(Fix(3, L"x[nope]", 0), L"x[nope]");
    EXPECT_TRUE(log.Contains("Invalid text fixup [nope] hash"));
    EXPECT_TRUE(log.Contains("language 3 position 0"));
    EXPECT_EQ(Fix(0, L"[unterminated", 0), L"[unterminated");
    // The character after a final escape is the segment's end word.
    EXPECT_EQ(Fix(0, L"ends with \\", 0), std::wstring(L"ends with ") + TERM_INTERMEDIATE);
}

} // namespace
