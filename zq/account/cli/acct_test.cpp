// The template codes and the local template store, on a scratch folder.
#include "zq/account/cli/accountcli.h"

#include "zq/const/const.h"

#include "base/os/win32/ostestfiles.h"
#include "engine/frame/frlocal.h"

#include "base/rtl/testmutate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The state a decoder must leave in its output when it refuses a code. The refusal tests compare
// against these byte for byte, after filling the output with another value first.
const AccountTemplateDataSkill s_noSkill = {};
const AccountTemplateDataEquip s_noEquip = {};

// A skill of the profession (0: none) in the made-up table.
uint32_t SkillOf (unsigned profession, unsigned n = 0) {
    // Ids start at 1 because 0 stands for an empty skill slot. The && makes n count down only on
    // skills of the profession, so n = 1 skips the first match and returns the second.
    for (uint32_t id = 1; id < SKILLS; ++id)
        if (ConstSkillGetProfession(id) == profession && n-- == 0)
            return id;
    // With n or fewer matches the result is 0, which reads as an empty slot and not as a failure,
    // so a caller that needs a real skill depends on the table holding enough of them.
    return 0;
}

// The first attribute of a profession.
uint32_t AttribOf (unsigned profession, unsigned n = 0) {
    // Attribute 0 is a real index here, unlike skill 0, so the search starts at 0 and a miss has
    // to be reported by a value past the end.
    for (uint32_t a = 0; a < CHAR_ATTRIBS; ++a)
        if (ConstAttribGetProfession(a) == profession && n-- == 0)
            return a;
    return CHAR_ATTRIBS;
}

// The base record that most skill tests copy and alter. It has two attributes of primary 3, one of
// them with 0 points, and one of secondary 7. The skills leave gaps between slots 0, 3 and 7, so a
// codec that packed the slots together would fail the round trip.
AccountTemplateDataSkill Skill () {
    // The empty initialiser zeroes the unused attributes and skills. The whole record is later
    // compared with memcmp, so those must have a known value.
    AccountTemplateDataSkill r = {};
    r.profPrimary = 3;
    r.profSecondary = 7;
    r.attribCount = 3;
    r.attrib[0] = AttribOf(3);
    r.attribValue[0] = 12;
    r.attrib[1] = AttribOf(3, 1);
    r.attribValue[1] = 0;
    r.attrib[2] = AttribOf(7);
    r.attribValue[2] = 5;
    r.skill[0] = SkillOf(3);
    r.skill[3] = SkillOf(7);
    r.skill[7] = SkillOf(0);
    return r;
}

// Two entries at opposite ends. The first has the highest item index (339), unlock id (389) and
// colour (13) that pass, with three unlocks. The second has the lowest item index and no unlocks,
// which lets EquipmentOutOfRange show that unused unlock slots are ignored.
AccountTemplateDataEquip Equip () {
    AccountTemplateDataEquip r = {};
    r.count = 2;
    r.entry[0] = { 2, 339, 3, { 389, 0, 17 }, 13 };
    r.entry[1] = { 8, 0, 0, { 0, 0, 0 }, 2 };
    return r;
}

// Gives the encoder's text as a string. The copy stops at the first zero character, so the encoder
// has to terminate its array. The record must be in range, as the encoder asserts otherwise.
std::wstring EncodeSkill (const AccountTemplateDataSkill & r) {
    TArray<wchar_t> code;
    AccountTemplateEncodeSkill(r, &code);
    return code.Ptr();
}

std::wstring EncodeEquip (const AccountTemplateDataEquip & r) {
    TArray<wchar_t> code;
    AccountTemplateEncodeEquip(r, &code);
    return code.Ptr();
}

TEST(TemplateCode, SkillsRoundTripAtTheRangeEdges) {
    std::vector<AccountTemplateDataSkill> cases;
    cases.push_back(Skill());
    // The smallest record that passes: a primary profession is required, while no secondary, no
    // attributes and eight empty skill slots are all allowed.
    AccountTemplateDataSkill least = {};
    least.profPrimary = 1;
    cases.push_back(least);
    AccountTemplateDataSkill most = {};
    most.profPrimary = 10;
    most.profSecondary = 9;
    most.attribCount = 11;
    // Eleven attributes is the most a record may have: indexes 0 to 4 take five of profession 10,
    // 5 to 9 take five of profession 9, and index 10 takes one that belongs to no profession.
    for (unsigned i = 0; i < 11; ++i) {
        most.attrib[i] = i < 5 ? AttribOf(10, i) : i < 10 ? AttribOf(9, i - 5)
                                                          : AttribOf(0);
        most.attribValue[i] = 12;
    }
    // The slots alternate between just two ids, so this case also needs the codec to accept the
    // same id in several slots.
    for (unsigned i = 0; i < 8; ++i)
        most.skill[i] = SkillOf(i % 2 ? 10 : 9, 300);
    cases.push_back(most);
    for (const AccountTemplateDataSkill & r : cases) {
        std::wstring code = EncodeSkill(r);
        EXPECT_LE(code.size(), ACCOUNT_TEMPLATE_CODE_CHARS);
        // Left uninitialised, so the byte comparison below also proves that the decoder clears the
        // attributes beyond the count instead of leaving them as they were.
        AccountTemplateDataSkill back;
        unsigned error = ACCOUNT_TEMPLATE_ERROR_NONE;
        ASSERT_TRUE(AccountTemplateDecodeSkill(code.c_str(), &back, &error)) << code.c_str();
        EXPECT_EQ(0, std::memcmp(&back, &r, sizeof(r)));
        EXPECT_EQ(error, ACCOUNT_TEMPLATE_ERROR_NONE);
        // A code ends at the first character outside the alphabet.
        ASSERT_TRUE(AccountTemplateDecodeSkill((code + L" trailing").c_str(), &back, &error));
    }
}

TEST(TemplateCode, EquipmentRoundTripsAtTheRangeEdges) {
    std::vector<AccountTemplateDataEquip> cases = { Equip(), {} };
    AccountTemplateDataEquip most = {};
    most.count = 7;
    // Seven entries, the most allowed, fill slots 2 to 8. Items run from 339 down to 333, and the
    // last unlock id is 0 in the first entry. The colour is 0 in the first entry and then 12 down
    // to 7, as 0 is accepted although 1 is not.
    for (unsigned i = 0; i < 7; ++i)
        most.entry[i] = { i + 2, 339 - i, 3, { 389, 388 - i, i }, i == 0 ? 0u : 13 - i };
    cases.push_back(most);
    for (const AccountTemplateDataEquip & r : cases) {
        std::wstring code = EncodeEquip(r);
        EXPECT_LE(code.size(), ACCOUNT_TEMPLATE_CODE_CHARS);
        AccountTemplateDataEquip back;
        unsigned error = ACCOUNT_TEMPLATE_ERROR_NONE;
        ASSERT_TRUE(AccountTemplateDecodeEquip(code.c_str(), &back, &error)) << code.c_str();
        // Entries beyond the count take part in this comparison too, so the decoder has to zero
        // them. The empty record in the list checks that for all of them.
        EXPECT_EQ(0, std::memcmp(&back, &r, sizeof(r)));
    }
}

// The codes the decoder refuses: the record comes back zeroed, error 0.
TEST(TemplateCode, Refusals) {
    const std::wstring skill = EncodeSkill(Skill());
    const std::wstring equip = EncodeEquip(Equip());
    struct Case {
        const char * what;
        std::wstring code;
        bool isSkill;
    };
    // Adding an A appends only zero bits, so those two cases fail only if the decoder checks the
    // length itself and not just that the spare bits are clear. The "null" entry holds an empty
    // string as a placeholder; the loop at the end passes a null pointer for it.
    std::vector<Case> cases = {
        { "empty", L"", true },
        { "null", L"", false },
        { "skill code read as equipment", skill, false },
        { "equipment code read as skills", equip, true },
        { "cut short by a character", skill.substr(0, skill.size() - 1), true },
        { "one character too many", skill + L"A", true },
        { "equipment cut short", equip.substr(0, equip.size() - 1), false },
        { "equipment with one more", equip + L"A", false },
    };
    // Type and version in the first character and the low half of the
    // second: 14 with version 1.
    std::wstring version = skill;
    version[1] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[1];
    cases.push_back({ "version 1", version, true });
    // A padding bit set in the last character.
    std::wstring padded = skill;
    // The record takes 146 bits: 20 for the head, 3 x 10 for attributes and 8 x 12 for skills.
    // That is 24 full characters and 2 bits, so the 25th character has 4 spare bits. The slash is
    // digit 63 and sets all of them.
    padded.back() = L'/';
    cases.push_back({ "padding bits set", padded, true });
    // Every truncation of both codes.
    for (size_t n = 0; n < skill.size(); ++n)
        cases.push_back({ "truncated skills", skill.substr(0, n), true });
    for (size_t n = 0; n < equip.size(); ++n)
        cases.push_back({ "truncated equipment", equip.substr(0, n), false });
    // Records outside their ranges, built bit by bit as the encoder would
    // (the encoder asserts on them).
    auto skillWith = [] (auto change) {
        // Each case starts from the valid record and changes as little as it can, so that a
        // refusal can be put down to that change.
        AccountTemplateDataSkill r = Skill();
        change(r);
        // Write the fields without the range check.
        std::vector<std::pair<uint32_t, unsigned>> fields = { { 14, 4 }, { 0, 4 }, { r.profPrimary, 4 }, { r.profSecondary, 4 }, { r.attribCount, 4 } };
        // The bad values used below still fit their fields: 51 is under 64 in 6 bits, 13 is under
        // 16 in 4 bits and 3433 is under 4096 in 12 bits. They therefore reach the decoder
        // unchanged and are not cut to a valid number.
        for (unsigned i = 0; i < r.attribCount && i < 12; ++i) {
            fields.push_back({ r.attrib[i], 6 });
            fields.push_back({ r.attribValue[i], 4 });
        }
        for (uint32_t s : r.skill)
            fields.push_back({ s, 12 });
        std::wstring code;
        unsigned digit = 0, used = 0;
        // Packs each value low bit first into 6-bit digits that run on across field borders. The
        // type 14 gives bits 0, 1, 1, 1 and the version adds 0, 0, so the first digit is 2 + 4 + 8
        // = 14, the letter O.
        for (auto [value, bits] : fields)
            for (unsigned b = 0; b < bits; ++b) {
                digit |= ((value >> b) & 1) << used;
                if (++used == 6) {
                    code += L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[digit];
                    digit = used = 0;
                }
            }
        // Flushes the last partial digit. Its unused high bits stay 0, which the decoder insists
        // on. With the bits ending on a digit border nothing may be added, since an extra
        // character is refused.
        if (used)
            code += L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[digit];
        return code;
    };
    // The control case, and the only one expected to decode. It proves that the packing above
    // matches the layout the decoder reads; without it the cases that follow could be refused for
    // a wrong layout and still pass.
    cases.push_back({ "well-formed by hand", skillWith([] (AccountTemplateDataSkill &) {}), true });
    cases.push_back({ "primary 0", skillWith([] (AccountTemplateDataSkill & r) { r.profPrimary = 0; }), true });
    cases.push_back({ "primary 11", skillWith([] (AccountTemplateDataSkill & r) { r.profPrimary = 11; }), true });
    cases.push_back({ "secondary 11", skillWith([] (AccountTemplateDataSkill & r) { r.profSecondary = 11; }), true });
    cases.push_back({ "12 attributes", skillWith([] (AccountTemplateDataSkill & r) { r.attribCount = 12; }), true });
    cases.push_back({ "13 points", skillWith([] (AccountTemplateDataSkill & r) { r.attribValue[0] = 13; }), true });
    cases.push_back({ "attribute 51", skillWith([] (AccountTemplateDataSkill & r) { r.attrib[0] = 51; }), true });
    cases.push_back({ "another profession's attribute", skillWith([] (AccountTemplateDataSkill & r) { r.attrib[0] = AttribOf(5); }), true });
    cases.push_back({ "skill 3433", skillWith([] (AccountTemplateDataSkill & r) { r.skill[1] = 3433; }), true });
    cases.push_back({ "another profession's skill", skillWith([] (AccountTemplateDataSkill & r) { r.skill[1] = SkillOf(5); }), true });
    // The count drops to 2 as well, which removes the attribute of profession 7. Only the skill in
    // slot 3 is then left without its profession, so the skill check alone has to refuse the code.
    cases.push_back({ "secondary skill without a secondary", skillWith([] (AccountTemplateDataSkill & r) { r.profSecondary = 0; r.attribCount = 2; }), true });
    for (const Case & c : cases) {
        // The expected result hangs on this exact text, as does the null pointer on "null".
        // Renaming either case in the list changes what is tested.
        bool well = !std::strcmp(c.what, "well-formed by hand");
        unsigned error = ACCOUNT_TEMPLATE_ERROR_NONE;
        bool ok;
        if (c.isSkill) {
            AccountTemplateDataSkill r;
            // Fills the record with a value that is not zero, so the comparison after a refusal
            // shows that the decoder cleared it and did not merely leave it alone.
            std::memset(&r, 0xAB, sizeof(r));
            ok = AccountTemplateDecodeSkill(!std::strcmp(c.what, "null") ? nullptr : c.code.c_str(), &r, &error);
            if (!ok) {
                EXPECT_EQ(0, std::memcmp(&r, &s_noSkill, sizeof(r))) << c.what;
            }
        } else {
            AccountTemplateDataEquip r;
            std::memset(&r, 0xAB, sizeof(r));
            ok = AccountTemplateDecodeEquip(!std::strcmp(c.what, "null") ? nullptr : c.code.c_str(), &r, &error);
            if (!ok) {
                EXPECT_EQ(0, std::memcmp(&r, &s_noEquip, sizeof(r))) << c.what;
            }
        }
        EXPECT_EQ(ok, well) << c.what;
        // A success leaves the error as the caller set it, or sets it to none. Every refusal gives
        // the same code error, whatever the cause.
        EXPECT_EQ(error, well ? ACCOUNT_TEMPLATE_ERROR_NONE : ACCOUNT_TEMPLATE_ERROR_CODE) << c.what;
    }
}

// Tests the range check directly, since the encoder asserts on bad records. Each bad value is one
// past a limit or, for colour 1, in the gap between 0 and the lowest colour allowed.
TEST(TemplateCode, EquipmentOutOfRange) {
    struct Case {
        const char * what;
        void (*change)(AccountTemplateDataEquip &);
        bool valid;
    };
    // The lambdas capture nothing, which is what lets them convert to the plain function pointer
    // in the struct. The unused unlock case edits entry 1, whose unlock count is 0, so its 390 is
    // never looked at, while the same value in entry 0 counts as the third of three.
    const Case cases[] = {
        { "as made", [] (AccountTemplateDataEquip &) {}, true },
        { "slot 9", [] (AccountTemplateDataEquip & r) { r.entry[0].equipSlot = 9; }, false },
        { "item 340", [] (AccountTemplateDataEquip & r) { r.entry[0].pvpItemIndex = 340; }, false },
        { "unlock 390", [] (AccountTemplateDataEquip & r) { r.entry[0].unlockId[2] = 390; }, false },
        { "an unused unlock slot is not read", [] (AccountTemplateDataEquip & r) { r.entry[1].unlockId[2] = 390; }, true },
        { "colour 1", [] (AccountTemplateDataEquip & r) { r.entry[0].color = 1; }, false },
        { "colour 14", [] (AccountTemplateDataEquip & r) { r.entry[0].color = 14; }, false },
        { "8 entries", [] (AccountTemplateDataEquip & r) { r.count = 8; }, false },
    };
    for (const Case & c : cases) {
        AccountTemplateDataEquip r = Equip();
        c.change(r);
        EXPECT_EQ(AccountTemplateEquipIsValid(r), c.valid) << c.what;
    }
}

// Checks two rules on random text: what decodes is in range, and it encodes back to the very same
// text. The second means that a record has exactly one code, which holds only because wrong
// lengths and set padding bits are refused.
TEST(TemplateCode, NoiseIsRefusedOrDecodesInRange) {
    // A fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937 random(1234);
    const wchar_t alphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    unsigned decoded = 0;
    for (unsigned i = 0; i < 20000; ++i) {
        std::wstring code;
        // Lengths run from 0 to 60, so the empty string is among them.
        unsigned len = random() % 61;
        for (unsigned c = 0; c < len; ++c)
            code += alphabet[random() % 64];
        unsigned error = ACCOUNT_TEMPLATE_ERROR_NONE;
        AccountTemplateDataSkill skill;
        AccountTemplateDataEquip equip;
        if (AccountTemplateDecodeSkill(code.c_str(), &skill, &error)) {
            ++decoded;
            EXPECT_TRUE(AccountTemplateSkillIsValid(skill));
            EXPECT_EQ(EncodeSkill(skill), code);
        }
        if (AccountTemplateDecodeEquip(code.c_str(), &equip, &error)) {
            ++decoded;
            EXPECT_TRUE(AccountTemplateEquipIsValid(equip));
            EXPECT_EQ(EncodeEquip(equip), code);
        }
    }
    // The number of accepted codes is only noted and not checked, because random text need not
    // contain a valid one.
    SUCCEED() << decoded << " noise codes decoded";
}

TEST(TemplateCodeMutation, DamagedCodesDecodeInRangeOrAreRefused) {
    // Each code as UTF-16 bytes; mutated, it is decoded with its terminator
    // the last thing before a no-access page.
    const std::wstring codes[] = { EncodeSkill(Skill()), EncodeEquip(Equip()) };
    std::vector<TestBytes> corpus;
    for (const std::wstring & code : codes) {
        TestBytes bytes;
        for (wchar_t c : code) {
            // Low byte first, the order in which the callback below puts the characters together
            // again. Both must change together.
            bytes.push_back((uint8_t)c);
            bytes.push_back((uint8_t)(c >> 8));
        }
        corpus.push_back(bytes);
    }
    // Unlike the noise test, this one does not compare the encoded result with the input: a
    // mutation can put a foreign character after a valid code, and the decoder ignores what
    // follows it.
    TestMutations(0x54504c43, corpus, TestMutationCount(3000), [] (const TestBytes & input) {
        // One element more than the whole characters keeps a zero at the end. For 5 bytes the size
        // is 3: two characters are filled, the odd byte is dropped and text[2] stays 0.
        std::vector<wchar_t> text(input.size() / 2 + 1, 0);
        for (size_t i = 0; i + 1 < input.size(); i += 2)
            text[i / 2] = (wchar_t)(input[i] | input[i + 1] << 8);
        CTestGuarded guarded(text.data(), text.size() * sizeof(wchar_t));
        const auto * code = reinterpret_cast<const wchar_t *>(guarded.Ptr());
        unsigned error = ACCOUNT_TEMPLATE_ERROR_NONE;
        AccountTemplateDataSkill skill;
        AccountTemplateDataEquip equip;
        if (AccountTemplateDecodeSkill(code, &skill, &error)) {
            EXPECT_TRUE(AccountTemplateSkillIsValid(skill));
        }
        if (AccountTemplateDecodeEquip(code, &equip, &error)) {
            EXPECT_TRUE(AccountTemplateEquipIsValid(equip));
        }
    });
}

TEST(TemplateCode, TheSecondaryProfessionInUse) {
    AccountTemplateDataSkill r = Skill();
    EXPECT_TRUE(AccountTemplateSkillUsesSecondary(r));
    // Lowering the count is enough to remove the attribute. Its data still stands in attrib[2], so
    // the check must stop at the count.
    r.attribCount = 2; // the secondary's attribute gone, its skill stays
    EXPECT_TRUE(AccountTemplateSkillUsesSecondary(r));
    r.skill[3] = 0;
    EXPECT_FALSE(AccountTemplateSkillUsesSecondary(r));
    // Clears the secondary only when neither a counted attribute nor a skill needs it. The second
    // half of the test shows that a record still using profession 7 keeps it.
    AccountTemplateSkillDropUnusedSecondary(&r);
    EXPECT_EQ(r.profSecondary, 0u);
    r = Skill();
    AccountTemplateSkillDropUnusedSecondary(&r);
    EXPECT_EQ(r.profSecondary, 7u);
}

// A code's type is its 4-bit head alone.
TEST(TemplateCode, TheTypeOfACode) {
    // The letter O is digit 14 and P is 15. The letter e is 30, or 011110 in bits, whose low four
    // are again 14, so the bits above the type are ignored and one character is enough. Q is 16,
    // with low bits 0, which is no known type. ACCOUNT_TEMPLATE_TYPES doubles as the answer for
    // "none".
    const struct {
        const wchar_t * code;
        unsigned type;
    } cases[] = {
        { L"OAAA", ACCOUNT_TEMPLATE_TYPE_SKILL },
        { L"e", ACCOUNT_TEMPLATE_TYPE_SKILL },
        { L"PAAA", ACCOUNT_TEMPLATE_TYPE_EQUIP },
        { L"QAAA", ACCOUNT_TEMPLATE_TYPES },
        { L"", ACCOUNT_TEMPLATE_TYPES },
        { L"!O", ACCOUNT_TEMPLATE_TYPES },
    };
    for (const auto & c : cases)
        EXPECT_EQ(AccountCliTemplateGetType(c.code), c.type) << c.code;
}

TEST(TemplateName, Cleaning) {
    struct Case {
        const wchar_t * in;
        const wchar_t * out;
    };
    // Dots are removed everywhere, not just at the start, so v1.2 and v12 become the same name.
    // The backslash survives because it separates folders. Blanks go from both ends, and a name
    // can end up empty, which is left to the caller to refuse.
    const Case cases[] = {
        { L"Build", L"Build" },
        { L"  \t..Build", L"Build" },
        { L"v1.2", L"v12" },
        { L"a*b:c/d<e>f|g\"h?i", L"abcdefghi" },
        { L"Team\\Build", L"Team\\Build" },
        { L"Trailing  \t", L"Trailing" },
        { L"in\x01side", L"inside" },
        { L" . ", L"" },
        { L"", L"" },
    };
    for (const Case & c : cases) {
        wchar_t out[ACCOUNT_TEMPLATE_PATH_CHARS];
        AccountTemplateCleanName(c.in, out);
        EXPECT_STREQ(out, c.out);
    }
    std::wstring longName(400, L'x');
    wchar_t out[ACCOUNT_TEMPLATE_PATH_CHARS];
    AccountTemplateCleanName(longName.c_str(), out);
    // A name that is too long is cut to fit the buffer and not refused: 259 characters and the
    // terminator.
    EXPECT_EQ(std::wstring(out).size(), 259u);
}

// The store over a scratch user-data folder, with a frame subscribed to
// the store's messages.
class TemplateStore : public ::testing::Test {
protected:
    // The listener subscribes before any test touches the store, so no message is missed. The path
    // is set before a load can run, which keeps the store out of the real user folder. The list is
    // cleared last, so each test starts with no messages.
    void SetUp () override {
        IFrameResetForTest();
        FrameSetScreenSize(800, 600);
        m_root = IFrameRootCreate();
        m_listener = FrameCreate(m_root, 0, 1, Listen, nullptr, nullptr);
        for (uint32_t id : { UI_MSG_TEMPLATE_ADDED, UI_MSG_TEMPLATE_REMOVED, UI_MSG_TEMPLATES_LOADED, UI_MSG_TEMPLATE_CHANGED })
            FrameSubscribe(m_listener, id);
        m_dir = TestMakeScratchDir(L"templates");
        AccountCliTemplateSetUserDataPathForTest(m_dir.c_str());
        Heard().clear();
    }
    void TearDown () override {
        // Takes the store off the scratch folder before that folder is deleted.
        AccountCliTemplateSetUserDataPathForTest(nullptr);
        FrameDestroy(m_root);
        IFrameResetForTest();
        TestRemoveTree(m_dir);
    }
    // Static because Listen is a plain callback with no fixture object to reach. The list
    // therefore outlives a test, and SetUp has to clear it.
    static std::vector<std::pair<uint32_t, uint32_t>> & Heard () {
        static std::vector<std::pair<uint32_t, uint32_t>> s_heard;
        return s_heard;
    }
    static int32_t Listen (const FrameMsgHdr & hdr, void * msg, void * result) {
        // The range test relies on the four store messages having ids in a row, with ADDED the
        // lowest and CHANGED the highest. Each carries one 32-bit value: the type for LOADED, the
        // template's id for the others.
        if (hdr.msgId >= UI_MSG_TEMPLATE_ADDED && hdr.msgId <= UI_MSG_TEMPLATE_CHANGED) {
            Heard().push_back({ hdr.msgId, *static_cast<uint32_t *>(msg) });
            return 0;
        }
        return FrameDefProc(hdr, msg, result);
    }
    std::wstring Skills () const { return m_dir + L"\\Templates\\Skills"; }
    // Creates a file with any missing folders above it. Text is narrowed to one byte per
    // character, which is enough for codes as their alphabet is ASCII. The assertion inside only
    // leaves this helper, so the calling test goes on after a failure.
    void Write (const std::wstring & relative, const std::wstring & text, DWORD attributes = 0) {
        std::wstring path = Skills() + relative;
        // Starts past the scratch folder and creates the path up to each backslash in turn:
        // Templates, then Skills, then Team for \Team\Build.txt. Folders that exist already make
        // the call fail, which is ignored.
        for (size_t at = m_dir.size() + 1; (at = path.find(L'\\', at)) != std::wstring::npos; ++at)
            CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
        std::string bytes(text.begin(), text.end());
        HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        DWORD wrote;
        WriteFile(f, bytes.data(), (DWORD)bytes.size(), &wrote, nullptr);
        CloseHandle(f);
        if (attributes)
            SetFileAttributesW(path.c_str(), attributes);
    }
    std::string Read (const std::wstring & relative) {
        HANDLE f = CreateFileW((Skills() + relative).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE)
            return "<none>";
        char buffer[512];
        DWORD got = 0;
        ReadFile(f, buffer, sizeof(buffer), &got, nullptr);
        CloseHandle(f);
        return std::string(buffer, got);
    }
    // Names of what lies directly in the folder: folders as "\Path", templates by name.
    std::vector<std::wstring> List (const wchar_t filter[]) {
        std::vector<std::wstring> names;
        // An id of 0 starts a walk, and the call that finds nothing more sets it back to 0. The
        // check between the loops holds the store to that, since the second walk starts from the
        // same variable.
        unsigned id = 0;
        while (AccountCliTemplateDirNext(ACCOUNT_TEMPLATE_TYPE_SKILL, filter, &id))
            names.push_back(AccountCliTemplateDirGetName(id));
        EXPECT_EQ(id, 0u);
        while (AccountCliTemplateNext(ACCOUNT_TEMPLATE_TYPE_SKILL, filter, &id))
            names.push_back(AccountCliTemplateGetName(id));
        // Gives a fixed order by character code, not by kind: B comes before the backslash and the
        // backslash before v, so the folder \Team sorts between Build and v12.
        std::sort(names.begin(), names.end());
        return names;
    }
    FrameId m_root = 0;
    FrameId m_listener = 0;
    std::wstring m_dir;
};

// Every template below the folder, whatever its depth, by its whole name.
std::vector<std::wstring> AllNames () {
    std::vector<std::wstring> names;
    std::vector<std::wstring> folders = { L"\\" };
    // Works through the folders breadth first while the list grows. It has to use an index and
    // fetch c_str() anew for each call, because push_back can move the strings and leave iterators
    // and pointers invalid.
    for (size_t f = 0; f < folders.size(); ++f) {
        unsigned id = 0;
        while (AccountCliTemplateDirNext(ACCOUNT_TEMPLATE_TYPE_SKILL, folders[f].c_str(), &id))
            folders.push_back(std::wstring(AccountCliTemplateDirGetName(id)) + L"\\");
        while (AccountCliTemplateNext(ACCOUNT_TEMPLATE_TYPE_SKILL, folders[f].c_str(), &id))
            names.push_back(AccountCliTemplateGetFullName(id));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Same walk as AllNames, stopping at the first name that matches without regard to case. It
// returns 0 when there is none, which works because 0 is never the id of a listed template.
unsigned FindId (const wchar_t fullName[]) {
    std::vector<std::wstring> folders = { L"\\" };
    for (size_t f = 0; f < folders.size(); ++f) {
        unsigned id = 0;
        while (AccountCliTemplateDirNext(ACCOUNT_TEMPLATE_TYPE_SKILL, folders[f].c_str(), &id))
            folders.push_back(std::wstring(AccountCliTemplateDirGetName(id)) + L"\\");
        while (AccountCliTemplateNext(ACCOUNT_TEMPLATE_TYPE_SKILL, folders[f].c_str(), &id))
            if (!StrCmpI(AccountCliTemplateGetFullName(id), fullName))
                return id;
    }
    return 0;
}

TEST_F(TemplateStore, AScanListsEachFolderOnlyItsOwn) {
    const std::wstring code = EncodeSkill(Skill());
    Write(L"\\Build.txt", code);
    Write(L"\\Team\\Build.txt", code);
    Write(L"\\Team\\Deep\\Other.txt", code);
    Write(L"\\notes.doc", code);
    Write(L"\\Hidden.txt", code, FILE_ATTRIBUTE_HIDDEN);
    Write(L"\\System.txt", code, FILE_ATTRIBUTE_SYSTEM);
    Write(L"\\Secret\\Inside.txt", code);
    // The folder was created as a normal one by the line above, so it is hidden afterwards.
    // Inside.txt itself is not hidden, which shows that the scan does not enter a hidden folder.
    SetFileAttributesW((Skills() + L"\\Secret").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY);
    Write(L"\\v1.2.txt", code);
    Write(L"\\v12.txt", code);

    EXPECT_FALSE(AccountCliTemplateIsReady(ACCOUNT_TEMPLATE_TYPE_SKILL));
    AccountCliTemplateLoad(ACCOUNT_TEMPLATE_TYPE_SKILL);
    EXPECT_TRUE(AccountCliTemplateIsReady(ACCOUNT_TEMPLATE_TYPE_SKILL));
    // A load sends one message for the whole type and no ADDED for each template, so a listener
    // has to list the contents itself when it hears it.
    ASSERT_EQ(Heard().size(), 1u);
    EXPECT_EQ(Heard()[0], std::make_pair(UI_MSG_TEMPLATES_LOADED, (uint32_t)ACCOUNT_TEMPLATE_TYPE_SKILL));

    EXPECT_EQ(List(L"\\"), (std::vector<std::wstring>{ L"Build", L"\\Team", L"v12" }));
    EXPECT_EQ(List(L"\\Team\\"), (std::vector<std::wstring>{ L"Build", L"\\Team\\Deep" }));
    // Both v1.2.txt and v12.txt clean to the same name, yet it appears once: full names are unique
    // within the store.
    EXPECT_EQ(AllNames(), (std::vector<std::wstring>{ L"\\Build", L"\\Team\\Build", L"\\Team\\Deep\\Other", L"\\v12" }));
    EXPECT_EQ(List(L"\\Nowhere\\"), std::vector<std::wstring>{});

    // A second load does nothing; the equipment type is still not loaded.
    AccountCliTemplateLoad(ACCOUNT_TEMPLATE_TYPE_SKILL);
    EXPECT_EQ(Heard().size(), 1u);
    EXPECT_FALSE(AccountCliTemplateIsReady(ACCOUNT_TEMPLATE_TYPE_EQUIP));

    // Both Build templates read; the cleaned v1.2 reads from its own file.
    for (const wchar_t * name : { L"\\Build", L"\\Team\\Build", L"\\v12" }) {
        unsigned id = FindId(name);
        ASSERT_NE(id, 0u) << name;
        EXPECT_EQ(AccountCliTemplateGetType(id), ACCOUNT_TEMPLATE_TYPE_SKILL);
        AccountTemplateDataSkill r;
        unsigned error = ACCOUNT_TEMPLATE_ERROR_NONE;
        EXPECT_TRUE(AccountCliTemplateGetSkill(id, &r, &error)) << name;
        const AccountTemplateDataSkill want = Skill();
        EXPECT_EQ(0, std::memcmp(&r, &want, sizeof(r)));
        AccountTemplateDataEquip e;
        // A skill template is refused as equipment, even though its id is valid.
        EXPECT_FALSE(AccountCliTemplateGetEquip(id, &e, &error));
    }

    Heard().clear();
    AccountCliTemplateUnload(ACCOUNT_TEMPLATE_TYPE_SKILL);
    // One REMOVED for each of the four templates. The folders Team and Deep get none, though they
    // vanish from the listing too.
    EXPECT_EQ(Heard().size(), 4u);
    for (auto [msg, id] : Heard())
        EXPECT_EQ(msg, UI_MSG_TEMPLATE_REMOVED);
    EXPECT_FALSE(AccountCliTemplateIsReady(ACCOUNT_TEMPLATE_TYPE_SKILL));
    EXPECT_EQ(List(L"\\"), std::vector<std::wstring>{});
}

// Loading lists a file by its name without judging its contents, so bad files get an id. The error
// appears only when a template is read: a code error for text that does not decode, a file error
// for a file deleted since the scan.
TEST_F(TemplateStore, FilesThatCannotBeReadOrDecoded) {
    Write(L"\\Noise.txt", L"not a code");
    Write(L"\\Equip.txt", EncodeEquip(Equip()));
    Write(L"\\Gone.txt", EncodeSkill(Skill()));
    AccountCliTemplateLoad(ACCOUNT_TEMPLATE_TYPE_SKILL);
    DeleteFileW((Skills() + L"\\Gone.txt").c_str());
    struct Case {
        const wchar_t * name;
        unsigned error;
    };
    for (Case c : { Case{ L"\\Noise", ACCOUNT_TEMPLATE_ERROR_CODE }, Case{ L"\\Equip", ACCOUNT_TEMPLATE_ERROR_CODE }, Case{ L"\\Gone", ACCOUNT_TEMPLATE_ERROR_FILE } }) {
        unsigned id = FindId(c.name);
        ASSERT_NE(id, 0u);
        AccountTemplateDataSkill r;
        std::memset(&r, 0xAB, sizeof(r));
        unsigned error = ACCOUNT_TEMPLATE_ERROR_NONE;
        EXPECT_FALSE(AccountCliTemplateGetSkill(id, &r, &error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(0, std::memcmp(&r, &s_noSkill, sizeof(r)));
    }
    unsigned error = ACCOUNT_TEMPLATE_ERROR_NONE;
    AccountTemplateDataSkill r;
    // An unknown id gives false, an empty name and the "no type" value, so a caller can pass an id
    // that has gone stale.
    EXPECT_FALSE(AccountCliTemplateGetSkill(12345, &r, &error));
    EXPECT_STREQ(AccountCliTemplateGetName(12345), L"");
    EXPECT_EQ(AccountCliTemplateGetType(12345), ACCOUNT_TEMPLATE_TYPES);
}

TEST_F(TemplateStore, SaveOverwriteDeleteAndRename) {
    AccountCliTemplateLoad(ACCOUNT_TEMPLATE_TYPE_SKILL);
    Heard().clear();
    unsigned error = ACCOUNT_TEMPLATE_ERROR_NONE;
    AccountTemplateDataSkill r = Skill();
    // The name is cleaned first: the leading blanks and the question mark go and the doubled
    // backslash counts as one, giving \New\Sub\Build. The missing folders are created on the way.
    ASSERT_TRUE(AccountCliTemplateSaveSkill(0, L"  New\\\\Sub\\Build?", r, &error));
    EXPECT_EQ(error, ACCOUNT_TEMPLATE_ERROR_NONE);
    const std::wstring code = EncodeSkill(r);
    EXPECT_EQ(Read(L"\\New\\Sub\\Build.txt"), std::string(code.begin(), code.end()));
    ASSERT_EQ(Heard().size(), 1u);
    EXPECT_EQ(Heard()[0].first, UI_MSG_TEMPLATE_ADDED);
    unsigned id = Heard()[0].second;
    EXPECT_STREQ(AccountCliTemplateGetFullName(id), L"\\New\\Sub\\Build");
    EXPECT_STREQ(AccountCliTemplateGetName(id), L"Build");
    // Its new folders can be browsed to at once.
    EXPECT_EQ(AllNames(), (std::vector<std::wstring>{ L"\\New\\Sub\\Build" }));

    // Overwriting keeps the id.
    r.attribValue[0] = 3;
    // The name differs only in case, so it means the same template. The file is rewritten and
    // CHANGED is sent with the old id, where a new name would send ADDED.
    ASSERT_TRUE(AccountCliTemplateSaveSkill(0, L"new\\sub\\build", r, &error));
    ASSERT_EQ(Heard().size(), 2u);
    EXPECT_EQ(Heard()[1], std::make_pair(UI_MSG_TEMPLATE_CHANGED, (uint32_t)id));
    AccountTemplateDataSkill back;
    EXPECT_TRUE(AccountCliTemplateGetSkill(id, &back, &error));
    EXPECT_EQ(back.attribValue[0], 3u);

    // Renaming moves the file and makes a new record.
    Heard().clear();
    // The new name counts from the type's folder and not from where the template was, so the file
    // leaves \New\Sub. ADDED for the new id comes before REMOVED for the old one, and a listener
    // holding the old id must switch to the new.
    AccountCliTemplateRename(id, L"Moved", &error);
    EXPECT_EQ(error, ACCOUNT_TEMPLATE_ERROR_NONE);
    EXPECT_EQ(Read(L"\\New\\Sub\\Build.txt"), "<none>");
    EXPECT_NE(Read(L"\\Moved.txt"), "<none>");
    ASSERT_EQ(Heard().size(), 2u);
    EXPECT_EQ(Heard()[0].first, UI_MSG_TEMPLATE_ADDED);
    EXPECT_EQ(Heard()[1], std::make_pair(UI_MSG_TEMPLATE_REMOVED, (uint32_t)id));
    unsigned moved = Heard()[0].second;

    // A rename never overwrites.
    ASSERT_TRUE(AccountCliTemplateSaveSkill(0, L"Other", Skill(), &error));
    AccountCliTemplateRename(moved, L"Other", &error);
    EXPECT_EQ(error, ACCOUNT_TEMPLATE_ERROR_FILE);
    EXPECT_STREQ(AccountCliTemplateGetName(moved), L"Moved");

    // Delete.
    error = ACCOUNT_TEMPLATE_ERROR_NONE;
    Heard().clear();
    EXPECT_TRUE(AccountCliTemplateDelete(moved, &error));
    EXPECT_EQ(Read(L"\\Moved.txt"), "<none>");
    EXPECT_EQ(Heard(), (std::vector<std::pair<uint32_t, uint32_t>>{ { UI_MSG_TEMPLATE_REMOVED, moved } }));
    EXPECT_FALSE(AccountCliTemplateDelete(moved, &error));
    EXPECT_EQ(error, ACCOUNT_TEMPLATE_ERROR_FILE);
}

// Shows that a rename moves the bytes and does not decode and encode them again, which would lose
// text that is no code. The new folder is created as it is for a save.
TEST_F(TemplateStore, ARenameMovesAFileThatIsNotACodeAsItIs) {
    Write(L"\\Notes.txt", L"my own words");
    AccountCliTemplateLoad(ACCOUNT_TEMPLATE_TYPE_SKILL);
    unsigned id = FindId(L"\\Notes");
    ASSERT_NE(id, 0u);
    unsigned error = ACCOUNT_TEMPLATE_ERROR_NONE;
    AccountCliTemplateRename(id, L"Kept\\Notes", &error);
    EXPECT_EQ(error, ACCOUNT_TEMPLATE_ERROR_NONE);
    EXPECT_EQ(Read(L"\\Kept\\Notes.txt"), "my own words");
    EXPECT_EQ(Read(L"\\Notes.txt"), "<none>");
    EXPECT_NE(FindId(L"\\Kept\\Notes"), 0u);
}

TEST_F(TemplateStore, SavesThatAreRefused) {
    AccountCliTemplateLoad(ACCOUNT_TEMPLATE_TYPE_SKILL);
    struct Case {
        const wchar_t * what;
        std::wstring name;
        unsigned error;
    };
    // A name with nothing left after cleaning gives a name error; one that cannot be a file gives
    // a file error. Device names are refused in any part of the path and in any case. The 259
    // characters would pass cleaning, but leave no room for the folder and the extension.
    const Case cases[] = {
        { L"empty", L"", ACCOUNT_TEMPLATE_ERROR_NAME },
        { L"only dots and spaces", L" ...", ACCOUNT_TEMPLATE_ERROR_NAME },
        { L"only backslashes", L"\\\\", ACCOUNT_TEMPLATE_ERROR_NAME },
        { L"a device", L"CON", ACCOUNT_TEMPLATE_ERROR_FILE },
        { L"a device as a folder", L"Team\\nul\\Build", ACCOUNT_TEMPLATE_ERROR_FILE },
        { L"a numbered device", L"com3", ACCOUNT_TEMPLATE_ERROR_FILE },
        { L"too long", std::wstring(259, L'x'), ACCOUNT_TEMPLATE_ERROR_FILE },
    };
    for (const Case & c : cases) {
        unsigned error = ACCOUNT_TEMPLATE_ERROR_NONE;
        EXPECT_FALSE(AccountCliTemplateSaveSkill(0, c.name.c_str(), Skill(), &error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
    EXPECT_TRUE(Heard().size() == 1); // only the load's message
    unsigned error = ACCOUNT_TEMPLATE_ERROR_NONE;
    // Begins with a device name but is not one, so the check has to compare the whole part of the
    // path and not just its start.
    EXPECT_TRUE(AccountCliTemplateSaveSkill(0, L"console", Skill(), &error));
}

TEST_F(TemplateStore, TheTypeFolders) {
    wchar_t path[ACCOUNT_TEMPLATE_PATH_CHARS];
    ASSERT_TRUE(AccountCliTemplateGetFolder(ACCOUNT_TEMPLATE_TYPE_EQUIP, 0, path));
    EXPECT_EQ(std::wstring(path), m_dir + L"\\Templates\\Equipment");
    EXPECT_FALSE(AccountCliTemplateGetFolder(ACCOUNT_TEMPLATE_TYPES, 0, path));
    // On failure the path is emptied, so the folder from the earlier call does not linger in the
    // buffer.
    EXPECT_STREQ(path, L"");
    unsigned error = ACCOUNT_TEMPLATE_ERROR_NONE;
    // Saves before the type is loaded: a save does not need a load first, and the template must be
    // listed once the load is done.
    ASSERT_TRUE(AccountCliTemplateSaveEquip(0, L"Set", Equip(), &error));
    AccountCliTemplateLoad(ACCOUNT_TEMPLATE_TYPE_EQUIP);
    unsigned id = 0;
    ASSERT_TRUE(AccountCliTemplateNext(ACCOUNT_TEMPLATE_TYPE_EQUIP, L"\\", &id));
    AccountTemplateDataEquip e;
    EXPECT_TRUE(AccountCliTemplateGetEquip(id, &e, &error));
    const AccountTemplateDataEquip want = Equip();
    EXPECT_EQ(0, std::memcmp(&e, &want, sizeof(e)));
}

} // namespace

TEST(AccountUnlockedSkills, BitsAndBounds) {
    AccountCliUnlockedSkillsReset();
    EXPECT_EQ(AccountCliGetUnlockedSkills(), nullptr);
    // Skill n is bit n % 32 of word n / 32. The value 0x2 is bit 1 of word 0, so skill 1, and
    // 0x80000000 is bit 31 of word 1, so skill 32 + 31 = 63. Skill 64 would need a third word and
    // must read as locked.
    const uint32_t words[] = { 0x2, 0x80000000 };
    ASSERT_TRUE(AccountCliSetUnlockedSkills(2, words));
    const AccountUnlockedSkills * skills = AccountCliGetUnlockedSkills();
    ASSERT_NE(skills, nullptr);
    EXPECT_TRUE(skills->Has(1));
    EXPECT_TRUE(skills->Has(63));
    EXPECT_FALSE(skills->Has(0));
    EXPECT_FALSE(skills->Has(64)); // past the array
    EXPECT_FALSE(skills->Has(0xffffffff));
    // One word over the limit, which is refused outright and not cut to size.
    std::vector<uint32_t> tooMany(ACCOUNT_UNLOCKED_SKILL_WORDS + 1, ~0u);
    EXPECT_FALSE(AccountCliSetUnlockedSkills((unsigned)tooMany.size(), tooMany.data()));
    // The set is shared by the whole process, so it is cleared again for the tests that run later.
    AccountCliUnlockedSkillsReset();
}
