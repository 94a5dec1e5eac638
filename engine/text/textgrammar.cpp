// Grammar fix-ups: the bracketed tags of a decoded text turned into
// separators, articles, plural endings, gendered forms and particles.
#include "engine/text/textfixup/textfixup.h"
#include "engine/text/textlocal.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

namespace {

enum ETag {
    TAG_NONE,
    TAG_LBRACKET,
    TAG_RBRACKET,
    TAG_SEP,
    TAG_NULL,
    TAG_B,
    TAG_GENDER_ARG, // f:"..."
    TAG_PLURAL_ARG, // "..."
    TAG_PL_ARG, // pl:"..."
    TAG_S,
    TAG_X,
    TAG_AL,
    TAG_E,
    TAG_N, // the German ending or the neuter attribute, by the rule's type
    TAG_EN,
    TAG_ER,
    TAG_A,
    TAG_I,
    TAG_HI,
    TAG_UNDERSCORE,
    TAG_ES,
    TAG_M,
    TAG_F,
    TAG_P,
    TAG_PM,
    TAG_PF,
    TAG_PN,
    TAG_U,
    TAG_PROPER,
    TAG_NOSEP,
    TAG_PLUR,
    TAG_SING,
    TAG_THE,
    TAG_AN,
    TAG_LE,
    TAG_UN,
    TAG_DER,
    TAG_DEN,
    TAG_DEM,
    TAG_DES,
    TAG_EIN,
    TAG_EINEN,
    TAG_EINEM,
    TAG_EINES,
    TAG_IL,
    TAG_EL,
    TAG_KO_IGA,
    TAG_KO_EULREUL,
    TAG_KO_EUNNEUN,
    TAG_KO_GWAWA,
    TAG_KO_EURORO,
    TAG_READER_M,
    TAG_READER_F,
};

struct TagName {
    const wchar_t * name;
    ETag tag;
};

const TagName s_tagNames[] = {
    { L"lbracket", TAG_LBRACKET },
    { L"rbracket", TAG_RBRACKET },
    { L"sep", TAG_SEP },
    { L"null", TAG_NULL },
    { L"b", TAG_B },
    { L"f:\"", TAG_GENDER_ARG },
    { L"\"", TAG_PLURAL_ARG },
    { L"pl:\"", TAG_PL_ARG },
    { L"s", TAG_S },
    { L"x", TAG_X },
    { L"al", TAG_AL },
    { L"e", TAG_E },
    { L"n", TAG_N },
    { L"en", TAG_EN },
    { L"er", TAG_ER },
    { L"a", TAG_A },
    { L"i", TAG_I },
    { L"hi", TAG_HI },
    { L"_", TAG_UNDERSCORE },
    { L"es", TAG_ES },
    { L"m", TAG_M },
    { L"f", TAG_F },
    { L"p", TAG_P },
    { L"pm", TAG_PM },
    { L"pf", TAG_PF },
    { L"pn", TAG_PN },
    { L"u", TAG_U },
    { L"proper", TAG_PROPER },
    { L"nosep", TAG_NOSEP },
    { L"plur", TAG_PLUR },
    { L"sing", TAG_SING },
    { L"the", TAG_THE },
    { L"an", TAG_AN },
    { L"le", TAG_LE },
    { L"un", TAG_UN },
    { L"der", TAG_DER },
    { L"den", TAG_DEN },
    { L"dem", TAG_DEM },
    { L"des", TAG_DES },
    { L"ein", TAG_EIN },
    { L"einen", TAG_EINEN },
    { L"einem", TAG_EINEM },
    { L"eines", TAG_EINES },
    { L"il", TAG_IL },
    { L"el", TAG_EL },
    { L"\xC774\xAC00", TAG_KO_IGA },
    { L"\xC744\xB97C", TAG_KO_EULREUL },
    { L"\xC740\xB294", TAG_KO_EUNNEUN },
    { L"\xACFC\xC640", TAG_KO_GWAWA },
    { L"\xC73C\xB85C\xB85C", TAG_KO_EURORO },
};

// The reader's gender tags are known by their hashes alone.
constexpr uint32_t FIXUP_HASH_READER_M = 0x0477E01A;
constexpr uint32_t FIXUP_HASH_READER_F = 0x7E23DCAA;

ETag TagOf (const TextSpan & span) {
    if (span.type != SPAN_TYPE_FIXUP || !span.fixup)
        return TAG_NONE;
    const uint32_t hash = span.fixup->fixup;
    if (hash == FIXUP_HASH_READER_M)
        return TAG_READER_M;
    if (hash == FIXUP_HASH_READER_F)
        return TAG_READER_F;
    // The names' hashes, worked out once.
    static const struct TagHashes {
        uint32_t hashes[arrsize(s_tagNames)];
        TagHashes() {
            for (unsigned i = 0; i < arrsize(s_tagNames); ++i)
                hashes[i] = StrHashI(s_tagNames[i].name);
        }
    } s_hashes;
    for (unsigned i = 0; i < arrsize(s_tagNames); ++i)
        if (s_hashes.hashes[i] == hash)
            return s_tagNames[i].tag;
    return TAG_NONE;
}

bool IsWordChar (unsigned ch) {
    return !(ch <= 47 || (ch >= 58 && ch <= 64) || (ch >= 91 && ch <= 96) || (ch >= 123 && ch <= 191));
}

bool IsTrailingWordChar (unsigned ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch > 191;
}

// The tag's name and argument: the hash covers the name and the first
// double quote; the argument runs to the quote before the ].
struct TagParts {
    uint32_t hash;
    const wchar_t * arg;
    unsigned argChars;
};

bool SplitTag (const TextSpan & span, TagParts * parts) {
    if (span.end <= span.start || *span.start != L'[' || *span.end != L']')
        return false;
    const wchar_t * nameStart = span.start + 1;
    const wchar_t * quote = nameStart;
    while (quote < span.end && *quote != L'"')
        ++quote;
    parts->arg = nullptr;
    parts->argChars = 0;
    if (quote < span.end) {
        parts->hash = StrHashI(nameStart, (unsigned)(quote - nameStart) + 1);
        if (span.end - 1 > quote && span.end[-1] == L'"') {
            parts->arg = quote + 1;
            parts->argChars = (unsigned)(span.end - 1 - parts->arg);
        }
    } else {
        parts->hash = StrHashI(nameStart, (unsigned)(span.end - nameStart));
    }
    return true;
}

enum EGender {
    GENDER_M,
    GENDER_F,
    GENDER_N,
    GENDER_PM,
    GENDER_PF,
    GENDER_PN,
};

enum EItalianStart {
    START_NONE,
    START_VOWEL,
    START_SCLUSTER,
    START_CONSONANT,
};

class CFixups {
public:
    CFixups(TArray<wchar_t> * dest, const wchar_t * source, unsigned language, unsigned gender)
        : m_dest(dest), m_source(source), m_language(language), m_gender(gender), m_spans(TextGetContext()->m_spanArray) {}

    void Run () {
        ASSERT(!m_spans.Count());
        BuildSpans();
        LookUpTags();
        for (unsigned i = 0; i < m_spans.Count(); ++i)
            WriteSpan(i);
        m_dest->ArrayAdd(0);
        m_spans.ArraySetCount(0);
    }

private:
    TArray<wchar_t> * m_dest;
    const wchar_t * m_source;
    unsigned m_language;
    unsigned m_gender;
    TArray<TextSpan> & m_spans;
    bool m_escapePending = false;
    bool m_skipSpace = false;

    void AddChar (const wchar_t * p, unsigned type) {
        if (m_spans.Count() && m_spans.ArrayTop().type == type && *p != L'[') {
            m_spans.ArrayTop().end = p;
            return;
        }
        m_spans.ArrayAdd({ p, p, type, nullptr });
    }

    void BuildSpans () {
        bool inTag = false;
        bool inMarkup = false;
        for (const wchar_t * p = m_source; *p; ++p) {
            const wchar_t ch = *p;
            if (ch == TERM_INTERMEDIATE || ch == CONCAT_LITERAL) {
                AddChar(p, SPAN_TYPE_OTHER);
            } else if (ch == L'\\') {
                AddChar(p, SPAN_TYPE_OTHER);
                if (p[1]) {
                    ++p;
                    // The escaped character is plain text even when it is a
                    // bracket: it continues the span.
                    m_spans.ArrayTop().end = p;
                }
            } else if (inTag) {
                AddChar(p, SPAN_TYPE_FIXUP);
                if (ch == L']')
                    inTag = false;
            } else if (ch == L'[') {
                AddChar(p, SPAN_TYPE_FIXUP);
                inTag = true;
            } else if (inMarkup) {
                AddChar(p, SPAN_TYPE_MARKUP);
                if (ch == L'>')
                    inMarkup = false;
            } else if (ch == L'<') {
                AddChar(p, SPAN_TYPE_MARKUP);
                inMarkup = true;
            } else {
                AddChar(p, IsWordChar((uint16_t)ch) ? SPAN_TYPE_WORD : SPAN_TYPE_OTHER);
            }
        }
    }

    void LookUpTags () {
        unsigned position = FIXUP_POSITION_WORD_START;
        for (TextSpan & span : m_spans) {
            if (span.type != SPAN_TYPE_FIXUP) {
                position = span.type == SPAN_TYPE_WORD ? FIXUP_POSITION_AFTER_WORD : FIXUP_POSITION_WORD_START;
                continue;
            }
            TagParts parts;
            const TextFixupData * rule = nullptr;
            if (SplitTag(span, &parts)) {
                rule = TextFixupLookup(parts.hash, m_language, position);
                if (!rule && m_language != LANGUAGE_ENGLISH)
                    rule = TextFixupLookup(parts.hash, LANGUAGE_ENGLISH, position);
            } else {
                parts.hash = 0;
            }
            if (!rule) {
                wchar_t name[16];
                const unsigned chars = (unsigned)(span.end - span.start) + 1;
                StrCopy(name, span.start, chars < arrsize(name) ? chars + 1 : arrsize(name));
                LogMsg(2, L"Invalid text fixup %s hash %u language %u position %u", name, parts.hash, m_language, position);
                LogMsg(2, L"in text string \"%s\"", m_source);
                span.type = SPAN_TYPE_OTHER;
                continue;
            }
            span.fixup = rule;
        }
    }

    void Write (const wchar_t text[]) {
        for (; *text; ++text)
            m_dest->ArrayAdd(*text);
    }

    void RemoveWord () {
        while (m_dest->Count() && IsTrailingWordChar((uint16_t)m_dest->ArrayTop()))
            m_dest->ArrayTruncate(m_dest->Count() - 1);
    }

    void WriteArg (const TextSpan & span) {
        TagParts parts;
        if (SplitTag(span, &parts) && parts.arg)
            m_dest->ArrayAppend(parts.arg, parts.argChars);
    }

    bool IsStop (const TextSpan & span) const {
        return span.type == SPAN_TYPE_FIXUP && span.fixup && (span.fixup->type == FIXUP_TYPE_ARTICLE || span.fixup->type == FIXUP_TYPE_BOUNDARY);
    }

    bool StartsWithNonDigit (const TextSpan & span) const {
        return span.type == SPAN_TYPE_WORD && !(*span.start >= L'0' && *span.start <= L'9');
    }

    bool IsPluralBefore (unsigned index) const {
        for (unsigned i = index; i-- > 0;) {
            const TextSpan & span = m_spans[i];
            if (IsStop(span))
                return false;
            switch (TagOf(span)) {
                case TAG_P:
                case TAG_PM:
                case TAG_PF:
                case TAG_PN:
                case TAG_PLUR:
                    return true;
                case TAG_SING:
                    return false;
                default:
                    break;
            }
        }
        return false;
    }

    bool ArticlePlural (unsigned index) const {
        bool wordBefore = false;
        for (unsigned i = index + 1; i < m_spans.Count(); ++i) {
            const TextSpan & span = m_spans[i];
            if (IsStop(span))
                break;
            if (StartsWithNonDigit(span))
                wordBefore = true;
            switch (TagOf(span)) {
                case TAG_P:
                case TAG_PM:
                case TAG_PF:
                case TAG_PN:
                    return true;
                case TAG_SING:
                    return false;
                case TAG_PLUR:
                    return !wordBefore;
                default:
                    break;
            }
        }
        return false;
    }

    bool IsNeuterAttribute (const TextSpan & span) const { return TagOf(span) == TAG_N && span.fixup->type == FIXUP_TYPE_ATTRIBUTE; }

    EGender GenderAfter (unsigned index) const {
        for (unsigned i = index + 1; i < m_spans.Count(); ++i) {
            const TextSpan & span = m_spans[i];
            if (IsStop(span))
                break;
            const ETag tag = TagOf(span);
            if (tag == TAG_M || tag == TAG_PM)
                return GENDER_M;
            if (tag == TAG_F || tag == TAG_PF)
                return GENDER_F;
            if (tag == TAG_PN || IsNeuterAttribute(span))
                return GENDER_N;
        }
        return GENDER_N;
    }

    EGender GenderNumberAfter (unsigned index) const {
        EGender gender = GENDER_N;
        bool found = false;
        bool plural = false;
        bool wordBefore = false;
        for (unsigned i = index + 1; i < m_spans.Count(); ++i) {
            const TextSpan & span = m_spans[i];
            if (IsStop(span))
                break;
            if (StartsWithNonDigit(span))
                wordBefore = true;
            const ETag tag = TagOf(span);
            if (!found) {
                found = true;
                if (tag == TAG_M)
                    gender = GENDER_M;
                else if (tag == TAG_F)
                    gender = GENDER_F;
                else if (tag == TAG_PM)
                    gender = GENDER_PM;
                else if (tag == TAG_PF)
                    gender = GENDER_PF;
                else if (tag == TAG_PN)
                    gender = GENDER_PN;
                else if (IsNeuterAttribute(span))
                    gender = GENDER_N;
                else
                    found = false;
            }
            if (tag == TAG_P)
                plural = true;
            else if (tag == TAG_PLUR && !wordBefore)
                plural = true;
            else if (tag == TAG_SING)
                plural = false;
        }
        if (plural) {
            if (gender == GENDER_M)
                gender = GENDER_PM;
            else if (gender == GENDER_F)
                gender = GENDER_PF;
            else if (gender == GENDER_N)
                gender = GENDER_PN;
        }
        return gender;
    }

    bool HasLater (unsigned index, ETag wanted) const {
        for (unsigned i = index + 1; i < m_spans.Count(); ++i) {
            if (IsStop(m_spans[i]))
                break;
            if (TagOf(m_spans[i]) == wanted)
                return true;
        }
        return false;
    }

    const TextSpan * NextWord (unsigned index) const {
        for (unsigned i = index + 1; i < m_spans.Count(); ++i)
            if (m_spans[i].type == SPAN_TYPE_WORD)
                return &m_spans[i];
        return nullptr;
    }

    unsigned NextWordStart (unsigned index) const {
        const TextSpan * word = NextWord(index);
        return word ? (uint16_t)CharToLowerLatin1(*word->start) : 0;
    }

    static bool IsVowelChar (unsigned ch, const wchar_t vowels[]) {
        return ch && StrChr(vowels, (wchar_t)ch);
    }

    static bool IsItalianVowel (unsigned ch) {
        return IsVowelChar(ch, L"aeiou\xE0\xE4\xE8\xEB\xEC\xEF\xF2\xF6\xF9\xFC");
    }

    EItalianStart ItalianStart (unsigned index) const {
        const TextSpan * word = NextWord(index);
        if (!word)
            return START_NONE;
        const unsigned c0 = (uint16_t)CharToLowerLatin1(*word->start);
        const unsigned c1 = word->start < word->end ? (uint16_t)CharToLowerLatin1(word->start[1]) : 0;
        if ((c0 == L'i' || c0 == 0xEC || c0 == 0xEF) && IsItalianVowel(c1))
            return START_SCLUSTER;
        if (IsItalianVowel(c0) || c0 == L'h' || c0 == L'y')
            return START_VOWEL;
        if ((c0 == L'g' && c1 == L'n') || (c0 == L'p' && (c1 == L'n' || c1 == L's')) || c0 == L'x' || c0 == L'z' || (c0 == L's' && !IsItalianVowel(c1)))
            return START_SCLUSTER;
        return START_CONSONANT;
    }

    // An article that writes nothing takes the space after it along.
    void Nothing () { m_skipSpace = true; }

    void WriteEnglish (unsigned index, ETag tag) {
        const bool bare = HasLater(index, TAG_U) || HasLater(index, TAG_PROPER);
        switch (tag) {
            case TAG_THE:
                if (bare)
                    Nothing();
                else
                    Write(L"the");
                break;
            case TAG_AN: {
                if (bare) {
                    Nothing();
                    break;
                }
                const TextSpan * word = NextWord(index);
                if (!word)
                    Write(L"a(n)");
                else
                    Write(IsVowelChar(NextWordStart(index), L"aeiou8") ? L"an" : L"a");
                break;
            }
            case TAG_S:
                if (IsPluralBefore(index))
                    Write(L"s");
                break;
            default:
                break;
        }
    }

    void WriteFrenchDefinite (unsigned index) {
        if (ArticlePlural(index)) {
            Write(L"les");
        } else if (IsVowelChar(NextWordStart(index), L"aeiouy")) {
            Write(L"l'");
            m_skipSpace = true;
        } else {
            const EGender gender = GenderAfter(index);
            Write(gender == GENDER_M ? L"le" : gender == GENDER_F ? L"la"
                                                                  : L"le(la)");
        }
    }

    void WriteFrench (unsigned index, ETag tag) {
        switch (tag) {
            case TAG_S:
            case TAG_X:
                if (IsPluralBefore(index))
                    Write(tag == TAG_S ? L"s" : L"x");
                break;
            case TAG_AL:
                // cheval, chevaux: the l of the ending -al becomes -ux.
                if (IsPluralBefore(index) && m_dest->Count() >= 2 && m_dest->ArrayTop() == L'l' && (*m_dest)[m_dest->Count() - 2] == L'a') {
                    m_dest->ArrayTruncate(m_dest->Count() - 1);
                    Write(L"ux");
                }
                break;
            case TAG_LE:
                if (HasLater(index, TAG_U))
                    Nothing();
                else
                    WriteFrenchDefinite(index);
                break;
            case TAG_UN:
                if (HasLater(index, TAG_U)) {
                    Nothing();
                } else if (HasLater(index, TAG_PROPER)) {
                    WriteFrenchDefinite(index);
                } else if (ArticlePlural(index)) {
                    Write(L"des");
                } else {
                    const EGender gender = GenderAfter(index);
                    Write(gender == GENDER_M ? L"un" : gender == GENDER_F ? L"une"
                                                                          : L"un(e)");
                }
                break;
            default:
                break;
        }
    }

    void WriteGermanDefinite (unsigned index, ETag tag) {
        static const wchar_t * const s_forms[4][4] = {
            // plural, masculine, feminine, neuter
            { L"die", L"der", L"die", L"das" },
            { L"die", L"den", L"die", L"das" },
            { L"den", L"dem", L"der", L"dem" },
            { L"der", L"des", L"der", L"des" },
        };
        const unsigned row = tag == TAG_DER ? 0 : tag == TAG_DEN ? 1
            : tag == TAG_DEM                                     ? 2
                                                                 : 3;
        if (ArticlePlural(index)) {
            Write(s_forms[row][0]);
            return;
        }
        const EGender gender = GenderAfter(index);
        Write(s_forms[row][gender == GENDER_M ? 1 : gender == GENDER_F ? 2
                                                                       : 3]);
    }

    void WriteGerman (unsigned index, ETag tag) {
        switch (tag) {
            case TAG_DER:
            case TAG_DEN:
            case TAG_DEM:
            case TAG_DES:
                if (HasLater(index, TAG_U))
                    Nothing();
                else
                    WriteGermanDefinite(index, tag);
                break;
            case TAG_EIN:
            case TAG_EINEN:
            case TAG_EINEM:
            case TAG_EINES: {
                static const wchar_t * const s_forms[4][3] = {
                    // masculine, feminine, neuter
                    { L"ein", L"eine", L"ein" },
                    { L"einen", L"eine", L"ein" },
                    { L"einem", L"einer", L"einem" },
                    { L"eines", L"einer", L"eines" },
                };
                const unsigned row = (unsigned)(tag - TAG_EIN);
                if (HasLater(index, TAG_U)) {
                    Nothing();
                } else if (HasLater(index, TAG_PROPER)) {
                    WriteGermanDefinite(index, (ETag)(TAG_DER + row));
                } else if (ArticlePlural(index)) {
                    Nothing();
                } else {
                    const EGender gender = GenderAfter(index);
                    Write(s_forms[row][gender == GENDER_M ? 0 : gender == GENDER_F ? 1
                                                                                   : 2]);
                }
                break;
            }
            case TAG_S:
            case TAG_E:
            case TAG_N:
            case TAG_EN:
            case TAG_ER:
                if (IsPluralBefore(index)) {
                    m_dest->ArrayAppend(m_spans[index].start + 1, (unsigned)(m_spans[index].end - m_spans[index].start) - 1);
                }
                break;
            default:
                break;
        }
    }

    void WriteItalianDefinite (unsigned index) {
        const EItalianStart start = ItalianStart(index);
        const EGender gender = GenderNumberAfter(index);
        switch (start) {
            case START_NONE:
                break;
            case START_CONSONANT:
                Write(gender == GENDER_PF ? L"le" : gender == GENDER_F ? L"la"
                        : gender == GENDER_PM                          ? L"i"
                                                                       : L"il");
                break;
            case START_VOWEL:
                if (gender == GENDER_PF) {
                    Write(L"le");
                } else if (gender == GENDER_PM) {
                    Write(L"gli");
                } else {
                    Write(L"l'");
                    m_skipSpace = true;
                }
                break;
            case START_SCLUSTER:
                Write(gender == GENDER_PF ? L"le" : gender == GENDER_F ? L"la"
                        : gender == GENDER_PM                          ? L"gli"
                                                                       : L"lo");
                break;
        }
    }

    void WriteItalian (unsigned index, ETag tag) {
        switch (tag) {
            case TAG_IL:
                if (HasLater(index, TAG_U))
                    Nothing();
                else
                    WriteItalianDefinite(index);
                break;
            case TAG_UN: {
                if (HasLater(index, TAG_U)) {
                    Nothing();
                    break;
                }
                if (HasLater(index, TAG_PROPER)) {
                    WriteItalianDefinite(index);
                    break;
                }
                const EItalianStart start = ItalianStart(index);
                const EGender gender = GenderNumberAfter(index);
                if (start == START_CONSONANT) {
                    Write(gender == GENDER_PM ? L"dei" : gender == GENDER_F ? L"una"
                            : gender == GENDER_PF                           ? L"delle"
                                                                            : L"un");
                } else if (start == START_VOWEL) {
                    if (gender == GENDER_PM) {
                        Write(L"degli");
                    } else if (gender == GENDER_F) {
                        Write(L"un'");
                        m_skipSpace = true;
                    } else {
                        Write(gender == GENDER_PF ? L"delle" : L"un");
                    }
                } else if (start == START_SCLUSTER) {
                    Write(gender == GENDER_PF ? L"delle" : gender == GENDER_F ? L"una"
                            : gender == GENDER_PM                             ? L"degli"
                                                                              : L"uno");
                }
                break;
            }
            case TAG_E:
            case TAG_A:
            case TAG_I:
            case TAG_HI:
            case TAG_UNDERSCORE:
                if (IsPluralBefore(index) && m_dest->Count() && IsItalianVowel((uint16_t)CharToLowerLatin1(m_dest->ArrayTop()))) {
                    m_dest->ArrayTruncate(m_dest->Count() - 1);
                    if (tag != TAG_UNDERSCORE)
                        Write(tag == TAG_E ? L"e" : tag == TAG_A ? L"a"
                                : tag == TAG_I                   ? L"i"
                                                                 : L"hi");
                }
                break;
            default:
                break;
        }
    }

    void WriteSpanishDefinite (unsigned index) {
        const EGender gender = GenderNumberAfter(index);
        Write(gender == GENDER_PF ? L"las" : gender == GENDER_F ? L"la"
                : gender == GENDER_PM                           ? L"los"
                                                                : L"el");
    }

    void WriteSpanish (unsigned index, ETag tag) {
        switch (tag) {
            case TAG_EL:
                if (HasLater(index, TAG_U))
                    Nothing();
                else
                    WriteSpanishDefinite(index);
                break;
            case TAG_UN:
                if (HasLater(index, TAG_U)) {
                    Nothing();
                } else if (HasLater(index, TAG_PROPER)) {
                    WriteSpanishDefinite(index);
                } else {
                    const EGender gender = GenderNumberAfter(index);
                    Write(gender == GENDER_PF ? L"unas" : gender == GENDER_F ? L"una"
                            : gender == GENDER_PM                            ? L"unos"
                                                                             : L"un");
                }
                break;
            case TAG_S:
            case TAG_ES:
                if (IsPluralBefore(index))
                    Write(tag == TAG_S ? L"s" : L"es");
                break;
            default:
                break;
        }
    }

    void WriteKorean (unsigned index, ETag tag) {
        static const wchar_t * const s_forms[5][3] = {
            { L"\xC774", L"\xAC00", L"\xC774(\xAC00)" },
            { L"\xC744", L"\xB97C", L"\xC744(\xB97C)" },
            { L"\xC740", L"\xB294", L"\xC740(\xB294)" },
            { L"\xACFC", L"\xC640", L"\xACFC(\xC640)" },
            { L"\xC73C\xB85C", L"\xB85C", L"(\xC73C)\xB85C" },
        };
        if (tag < TAG_KO_IGA || tag > TAG_KO_EURORO)
            return;
        const unsigned row = (unsigned)(tag - TAG_KO_IGA);
        unsigned last = 0;
        for (unsigned i = index; i-- > 0;) {
            if (m_spans[i].type == SPAN_TYPE_WORD) {
                last = (uint16_t)*m_spans[i].end;
                break;
            }
        }
        unsigned form = 2;
        if (last >= 0xAC00 && last <= 0xD7A3) {
            const unsigned final = (last - 0xAC00) % 28;
            form = final ? 0 : 1;
            // The particle (eu)ro takes the short form after a final l.
            if (tag == TAG_KO_EURORO && final == 8)
                form = 1;
        } else if (last >= L'0' && last <= L'9') {
            form = StrChr(L"013678", (wchar_t)last) ? 0 : 1;
            if (tag == TAG_KO_EURORO && StrChr(L"178", (wchar_t)last))
                form = 1;
        }
        Write(s_forms[row][form]);
    }

    void WriteSep (unsigned index) {
        const TextFixupData * rule = m_spans[index].fixup;
        ASSERT(rule->type == FIXUP_TYPE_ESCAPE && rule->fixup == FIXUP_ESCAPE_AUTO_DIGIT_SEPARATOR);
        for (unsigned i = index; i-- > 0;) {
            const TextSpan & span = m_spans[i];
            if (span.type == SPAN_TYPE_OTHER || (span.type == SPAN_TYPE_FIXUP && span.fixup && span.fixup->type == FIXUP_TYPE_BOUNDARY))
                break;
            if (TagOf(span) == TAG_NOSEP)
                return;
        }
        const bool dot = m_language == LANGUAGE_FRENCH || m_language == LANGUAGE_GERMAN || m_language == LANGUAGE_ITALIAN || m_language == LANGUAGE_SPANISH;
        m_dest->ArrayAdd(dot ? L'.' : L',');
    }

    bool GenderApplies () const {
        for (const TextSpan & span : m_spans) {
            const ETag tag = TagOf(span);
            if (tag == TAG_READER_M)
                return false;
            if (tag == TAG_READER_F)
                return true;
        }
        return m_gender != 0;
    }

    void WriteText (const TextSpan & span) {
        const wchar_t * p = span.start;
        if (m_skipSpace && span.type == SPAN_TYPE_OTHER && *p == L' ' && !m_escapePending)
            ++p;
        m_skipSpace = false;
        for (; p <= span.end; ++p) {
            const wchar_t ch = *p;
            if (m_escapePending) {
                m_escapePending = false;
                m_dest->ArrayAdd(ch);
                continue;
            }
            if (ch == TERM_INTERMEDIATE || ch == CONCAT_LITERAL)
                continue;
            if (ch == L'\\') {
                m_escapePending = true;
                continue;
            }
            ASSERT(ch >= STRING_CHAR_FIRST);
            m_dest->ArrayAdd(ch);
        }
    }

    void WriteSpan (unsigned index) {
        const TextSpan & span = m_spans[index];
        if (span.type != SPAN_TYPE_FIXUP) {
            WriteText(span);
            return;
        }
        m_skipSpace = false;
        const ETag tag = TagOf(span);
        switch (tag) {
            case TAG_LBRACKET:
                m_dest->ArrayAdd(L'[');
                return;
            case TAG_RBRACKET:
                m_dest->ArrayAdd(L']');
                return;
            case TAG_NULL:
            case TAG_B:
                return;
            case TAG_SEP:
                WriteSep(index);
                return;
            case TAG_GENDER_ARG:
                if (GenderApplies()) {
                    RemoveWord();
                    WriteArg(span);
                }
                return;
            case TAG_PLURAL_ARG:
            case TAG_PL_ARG:
                if (IsPluralBefore(index)) {
                    RemoveWord();
                    WriteArg(span);
                }
                return;
            default:
                break;
        }
        switch (span.fixup->language) {
            case LANGUAGE_ENGLISH:
                WriteEnglish(index, tag);
                break;
            case LANGUAGE_KOREAN:
                WriteKorean(index, tag);
                break;
            case LANGUAGE_FRENCH:
                WriteFrench(index, tag);
                break;
            case LANGUAGE_GERMAN:
                WriteGerman(index, tag);
                break;
            case LANGUAGE_ITALIAN:
                WriteItalian(index, tag);
                break;
            case LANGUAGE_SPANISH:
                WriteSpanish(index, tag);
                break;
            default:
                break;
        }
    }
};

} // namespace

void TextApplyFixups (TArray<wchar_t> * dest, const wchar_t * source, unsigned language, unsigned gender) {
    CFixups(dest, source, language, gender).Run();
}
