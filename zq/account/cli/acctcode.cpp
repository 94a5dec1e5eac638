// The template records' text codes.
#include "zq/account/cli/accountcli.h"

#include "zq/const/const.h"

#include "base/rtl/err.h"

namespace {

// Turns skill and equipment template records into short text codes and back, six bits to a
// character. An encoder asserts that its record is valid, then puts a type, a version and the
// fields through CBitWriter. The matching decoder pulls them in the same order through CBitReader,
// then demands that the code ends there and that the record passes the same validity test. Fields
// have fixed widths and no separators, so an encoder and its decoder must change together.
constexpr uint32_t TYPE_SKILL = 14;
constexpr uint32_t TYPE_EQUIP = 15;
constexpr uint32_t VERSION = 0;

constexpr unsigned BITS_PROFESSION = 4;
constexpr unsigned BITS_ATTRIB_COUNT = 4;
constexpr unsigned BITS_ATTRIB = 6;
constexpr unsigned BITS_POINTS = 4;
constexpr unsigned BITS_SKILL = 12;
constexpr unsigned BITS_ENTRY_COUNT = 3;
constexpr unsigned BITS_SLOT = 4;
constexpr unsigned BITS_PVP_ITEM = 9;
constexpr unsigned BITS_UPGRADE_COUNT = 2;
constexpr unsigned BITS_UNLOCK = 9;
constexpr unsigned BITS_COLOR = 4;
// Each index below these limits fits its field. Put drops bits above the field's width silently,
// so a larger table would yield codes that decode to something else.
static_assert(SKILLS <= 1u << BITS_SKILL && CHAR_ATTRIBS <= 1u << BITS_ATTRIB);
static_assert(ITEM_PVP_ITEM_COUNT <= 1u << BITS_PVP_ITEM && ITEM_PVP_UNLOCK_COUNT <= 1u << BITS_UNLOCK);

const char s_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of s_alphabet: a character's position there is its digit. The -1 for other
// characters, the terminator included, is what ends a code in CBitReader.
int DigitOf (wchar_t c) {
    if (c >= L'A' && c <= L'Z')
        return c - L'A';
    if (c >= L'a' && c <= L'z')
        return c - L'a' + 26;
    if (c >= L'0' && c <= L'9')
        return c - L'0' + 52;
    if (c == L'+')
        return 62;
    if (c == L'/')
        return 63;
    return -1;
}

class CBitWriter {
public:
    explicit CBitWriter(TArray<wchar_t> * out)
        : m_out(out) { m_out->ArraySetCount(0); }
    // Bits go out lowest first and fill each digit from its low end. The skill header, 14 then 0
    // in four bits each, makes a first digit of 14, so a skill code starts with "O" and an
    // equipment code with "P".
    void Put (uint32_t value, unsigned bits) {
        for (unsigned b = 0; b < bits; ++b) {
            m_digit |= ((value >> b) & 1) << m_used;
            if (++m_used == 6)
                Flush();
        }
    }
    // Must be the last call. It writes a partly filled digit with zeros in its upper bits, which
    // AtEnd later checks, and then the terminator.
    void Finish () {
        if (m_used)
            Flush();
        m_out->ArrayAdd(L'\0');
    }

private:
    void Flush () {
        m_out->ArrayAdd((wchar_t)s_alphabet[m_digit]);
        m_digit = 0;
        m_used = 0;
    }
    TArray<wchar_t> * m_out;
    uint32_t m_digit = 0;
    unsigned m_used = 0;
};

// Reads bits from the characters of a code; past the code's end a read
// fails and the reader stays failed.
class CBitReader {
public:
    explicit CBitReader(const wchar_t code[])
        : m_code(code) {
        // Counting stops at the first character outside the alphabet, so a line break after the
        // code does no harm. It may count one character past the limit, which lets AtEnd tell a
        // code that is too long from one of full length. A null code has no characters and fails
        // on the first read.
        while (m_code && m_chars < ACCOUNT_TEMPLATE_CODE_CHARS + 1 && DigitOf(m_code[m_chars]) >= 0)
            ++m_chars;
    }
    bool Get (unsigned bits, uint32_t * value) {
        uint32_t v = 0;
        for (unsigned b = 0; b < bits; ++b) {
            unsigned at = m_bit / 6;
            // *value is left untouched on failure, so callers must test the result before using
            // it.
            if (at >= m_chars) {
                m_failed = true;
                return false;
            }
            v |= (uint32_t)((DigitOf(m_code[at]) >> (m_bit % 6)) & 1) << b;
            ++m_bit;
        }
        *value = v;
        return !m_failed;
    }
    // The code ends here: only zero padding of the last character is left.
    bool AtEnd () const {
        if (m_failed || m_chars > ACCOUNT_TEMPLATE_CODE_CHARS)
            return false;
        // Characters touched so far, rounded up. After 8 bits that is (8 + 5) / 6 = 2, and the
        // second character has given 2 bits, so its digit shifted right by 2 must be zero.
        unsigned end = (m_bit + 5) / 6;
        if (end != m_chars)
            return false;
        return m_bit % 6 == 0 || (DigitOf(m_code[m_chars - 1]) >> (m_bit % 6)) == 0;
    }

private:
    const wchar_t * m_code;
    unsigned m_chars = 0;
    unsigned m_bit = 0;
    bool m_failed = false;
};

bool ReadHeader (CBitReader & reader, uint32_t type) {
    uint32_t t, version;
    // The && order keeps t and version from being compared before both have been read.
    return reader.Get(4, &t) && reader.Get(4, &version) && t == type && version == VERSION;
}

bool ProfessionFits (unsigned profession, const AccountTemplateDataSkill & record) {
    // Profession 0 means tied to none and fits each record.
    return profession == 0 || profession == record.profPrimary || (record.profSecondary && profession == record.profSecondary);
}

} // namespace

bool AccountTemplateSkillIsValid (const AccountTemplateDataSkill & r) {
    // The primary profession is required, while the secondary may be 0 for none.
    if (r.profPrimary < 1 || r.profPrimary >= CONST_PROFESSIONS || r.profSecondary >= CONST_PROFESSIONS)
        return false;
    if (r.attribCount > ACCOUNT_TEMPLATE_MAX_ATTRIBS)
        return false;
    for (unsigned i = 0; i < r.attribCount; ++i) {
        // The range test comes first, so the profession lookup below gets only known attributes.
        if (r.attrib[i] >= CHAR_ATTRIBS || r.attribValue[i] > ACCOUNT_TEMPLATE_MAX_POINTS)
            return false;
        if (!ProfessionFits(ConstAttribGetProfession(r.attrib[i]), r))
            return false;
    }
    // Skill 0 is an empty slot and skips the profession test.
    for (uint32_t skill : r.skill)
        if (skill >= SKILLS || (skill && !ProfessionFits(ConstSkillGetProfession(skill), r)))
            return false;
    return true;
}

bool AccountTemplateEquipIsValid (const AccountTemplateDataEquip & r) {
    if (r.count > ACCOUNT_TEMPLATE_EQUIP_ENTRIES)
        return false;
    for (unsigned i = 0; i < r.count; ++i) {
        const AccountTemplateEquipEntry & e = r.entry[i];
        // unlockCount is checked here before the loop below uses it to index unlockId.
        if (e.equipSlot > ACCOUNT_TEMPLATE_MAX_SLOT || e.pvpItemIndex >= ITEM_PVP_ITEM_COUNT || e.unlockCount > ACCOUNT_TEMPLATE_UPGRADES)
            return false;
        for (unsigned u = 0; u < e.unlockCount; ++u)
            if (e.unlockId[u] >= ITEM_PVP_UNLOCK_COUNT)
                return false;
        if (e.color > ACCOUNT_TEMPLATE_MAX_COLOR || e.color == 1)
            return false;
    }
    return true;
}

void AccountTemplateEncodeSkill (const AccountTemplateDataSkill & r, TArray<wchar_t> * code) {
    ASSERT(code);
    // Put would cut values that are too large, so callers with unchecked data must test validity
    // first, as the template store's Save does.
    ASSERT(AccountTemplateSkillIsValid(r));
    CBitWriter w(code);
    w.Put(TYPE_SKILL, 4);
    w.Put(VERSION, 4);
    w.Put(r.profPrimary, BITS_PROFESSION);
    w.Put(r.profSecondary, BITS_PROFESSION);
    w.Put(r.attribCount, BITS_ATTRIB_COUNT);
    for (unsigned i = 0; i < r.attribCount; ++i) {
        w.Put(r.attrib[i], BITS_ATTRIB);
        w.Put(r.attribValue[i], BITS_POINTS);
    }
    // No skill count is stored: each slot is written, empty ones as 0.
    for (uint32_t skill : r.skill)
        w.Put(skill, BITS_SKILL);
    w.Finish();
}

void AccountTemplateEncodeEquip (const AccountTemplateDataEquip & r, TArray<wchar_t> * code) {
    ASSERT(code);
    ASSERT(AccountTemplateEquipIsValid(r));
    CBitWriter w(code);
    w.Put(TYPE_EQUIP, 4);
    w.Put(VERSION, 4);
    // The header and count take 11 bits and an entry 19 plus 9 for each upgrade. One entry with
    // one upgrade gives 11 + 28 = 39 bits, so 7 characters with 3 bits of padding.
    w.Put(r.count, BITS_ENTRY_COUNT);
    for (unsigned i = 0; i < r.count; ++i) {
        const AccountTemplateEquipEntry & e = r.entry[i];
        w.Put(e.equipSlot, BITS_SLOT);
        w.Put(e.pvpItemIndex, BITS_PVP_ITEM);
        w.Put(e.unlockCount, BITS_UPGRADE_COUNT);
        for (unsigned u = 0; u < e.unlockCount; ++u)
            w.Put(e.unlockId[u], BITS_UNLOCK);
        w.Put(e.color, BITS_COLOR);
    }
    w.Finish();
}

bool AccountTemplateDecodeSkill (const wchar_t code[], AccountTemplateDataSkill * record, unsigned * error) {
    ASSERT(record && error);
    AccountTemplateDataSkill r = {};
    CBitReader reader(code);
    // The count field can hold up to 15, so it is checked before the loop indexes the attribute
    // arrays with it.
    bool ok = ReadHeader(reader, TYPE_SKILL) && reader.Get(BITS_PROFESSION, &r.profPrimary) && reader.Get(BITS_PROFESSION, &r.profSecondary) && reader.Get(BITS_ATTRIB_COUNT, &r.attribCount) && r.attribCount <= ACCOUNT_TEMPLATE_MAX_ATTRIBS;
    for (unsigned i = 0; ok && i < r.attribCount; ++i)
        ok = reader.Get(BITS_ATTRIB, &r.attrib[i]) && reader.Get(BITS_POINTS, &r.attribValue[i]);
    for (unsigned i = 0; ok && i < ACCOUNT_TEMPLATE_SKILLS; ++i)
        ok = reader.Get(BITS_SKILL, &r.skill[i]);
    // Decoding works on a local copy, so the caller gets a whole valid record or a zeroed one.
    // *error is written only on failure.
    if (!ok || !reader.AtEnd() || !AccountTemplateSkillIsValid(r)) {
        *record = {};
        *error = ACCOUNT_TEMPLATE_ERROR_CODE;
        return false;
    }
    *record = r;
    return true;
}

bool AccountTemplateDecodeEquip (const wchar_t code[], AccountTemplateDataEquip * record, unsigned * error) {
    ASSERT(record && error);
    AccountTemplateDataEquip r = {};
    CBitReader reader(code);
    bool ok = ReadHeader(reader, TYPE_EQUIP) && reader.Get(BITS_ENTRY_COUNT, &r.count);
    for (unsigned i = 0; ok && i < r.count; ++i) {
        AccountTemplateEquipEntry & e = r.entry[i];
        // The upgrade count is checked before the inner loop writes to unlockId.
        ok = reader.Get(BITS_SLOT, &e.equipSlot) && reader.Get(BITS_PVP_ITEM, &e.pvpItemIndex) && reader.Get(BITS_UPGRADE_COUNT, &e.unlockCount) && e.unlockCount <= ACCOUNT_TEMPLATE_UPGRADES;
        for (unsigned u = 0; ok && u < e.unlockCount; ++u)
            ok = reader.Get(BITS_UNLOCK, &e.unlockId[u]);
        ok = ok && reader.Get(BITS_COLOR, &e.color);
    }
    if (!ok || !reader.AtEnd() || !AccountTemplateEquipIsValid(r)) {
        *record = {};
        *error = ACCOUNT_TEMPLATE_ERROR_CODE;
        return false;
    }
    *record = r;
    return true;
}

// True if at least one listed attribute or skill belongs to the secondary profession. An attribute
// counts even when its value is 0.
bool AccountTemplateSkillUsesSecondary (const AccountTemplateDataSkill & r) {
    if (!r.profSecondary)
        return false;
    for (unsigned i = 0; i < r.attribCount && i < ACCOUNT_TEMPLATE_ATTRIBS; ++i)
        if (ConstAttribGetProfession(r.attrib[i]) == r.profSecondary)
            return true;
    for (uint32_t skill : r.skill)
        if (skill && ConstSkillGetProfession(skill) == r.profSecondary)
            return true;
    return false;
}

void AccountTemplateSkillDropUnusedSecondary (AccountTemplateDataSkill * r) {
    ASSERT(r);
    // Validity survives this: the secondary is cleared only when nothing in the record depends on
    // it.
    if (!AccountTemplateSkillUsesSecondary(*r))
        r->profSecondary = 0;
}

// Looks at the first four bits only, so a known type does not promise that the code decodes. "O"
// (digit 14) and "e" (digit 30) both have 14 in those bits and both answer skill.
unsigned AccountCliTemplateGetType (const wchar_t code[]) {
    CBitReader reader(code);
    uint32_t type = 0;
    if (!reader.Get(4, &type))
        return ACCOUNT_TEMPLATE_TYPES;
    if (type == TYPE_SKILL)
        return ACCOUNT_TEMPLATE_TYPE_SKILL;
    if (type == TYPE_EQUIP)
        return ACCOUNT_TEMPLATE_TYPE_EQUIP;
    return ACCOUNT_TEMPLATE_TYPES;
}
