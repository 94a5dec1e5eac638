// The skill windows' shared functions.
#include "zq/ui/game/gmskhelpers.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "engine/text/text.h"
#include "zq/agentview/av.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charattrib.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/chartitle.h"
#include "zq/const/const.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/pref/pref.h"
#include "zq/ui/game/gmchat.h"

#include <cmath>

namespace {

// Indexed by the quarters left over after whole units: 1 is a quarter, 2 a half, 3 three quarters.
// Entry 0 is empty. Each row has room for one character and its terminator.
const wchar_t FRACTION_WCHAR_LUT[4][2] = { L"", L"\u00bc", L"\u00bd", L"\u00be" };

// A row of the type table: the text, whether an elite skill takes the
// next id (else eliteText), and the touch and half-range variants (0:
// the type has none).
struct TypeRow {
    uint32_t text;
    uint32_t eliteText; // 0: text + 1; NONE for a type that is never elite
    uint32_t touch, touchElite;
    uint32_t half, halfElite;
    // Set for a type that may carry the touch flag without having a touch text: the flag passes
    // the assertion in TypeTable and the ordinary text is used.
    bool touchWithoutVariant;
};
// Differs from 0 on purpose, since 0 in eliteText already means that the elite text is the next
// id.
constexpr uint32_t NEVER = 0xffffffff;
// Indexed by the type number, so the rows must stay in order and without gaps. A row whose text is
// 0 counts as having no text in TypeTable; types 14 and 22 are left empty because other functions
// name them.
const TypeRow s_types[SKILL_TYPES] = {
    /* 0 */ {},
    /* 1 */ { 34036, NEVER, 0, 0, 0, 0, false },
    /* 2 */ { 931, NEVER, 0, 0, 0, 0, false },
    /* 3 */ { 956, 0, 0, 0, 0, 0, false },
    /* 4 */ { 948, 0, 64891, 64889, 64890, 71977, false },
    /* 5 */ { 946, 0, 64888, 64886, 64887, 71976, false },
    /* 6 */ { 950, 0, 0, 0, 0, 0, true },
    /* 7 */ { 936, 0, 64885, 64884, 82819, 82818, false },
    /* 8 */ { 940, 0, 0, 0, 0, 0, false },
    /* 9 */ { 32224, 0, 0, 0, 0, 0, false },
    /* 10 */ { 960, 0, 64895, 64894, 71979, 71978, false },
    /* 11 */ { 32222, 0, 0, 0, 0, 0, false },
    /* 12 */ { 952, 0, 0, 0, 0, 0, false },
    /* 13 */ { 52243, NEVER, 0, 0, 0, 0, false },
    /* 14 */ {}, // the attack table
    /* 15 */ { 944, 0, 0, 0, 0, 0, false },
    /* 16 */ { 942, 0, 0, 0, 0, 0, false },
    /* 17 */ { GM_SKILL_TEXT_EMPTY, NEVER, 0, 0, 0, 0, false },
    /* 18 */ { GM_SKILL_TEXT_EMPTY, NEVER, 0, 0, 0, 0, false },
    /* 19 */ { 923, 0, 0, 0, 0, 0, false },
    /* 20 */ { 938, 0, 0, 0, 0, 0, false },
    /* 21 */ { 958, 0, 0, 0, 0, 0, false },
    /* 22 */ {}, // the global table
    /* 23 */ { 32219, NEVER, 0, 0, 0, 0, false },
    /* 24 */ { 32220, 0, 0, 0, 0, 0, false },
    /* 25 */ { 954, 0, 0, 0, 0, 0, false },
    /* 26 */ { 38863, 39729, 0, 0, 0, 0, false },
    /* 27 */ { 36382, 0, 0, 0, 0, 0, false },
    /* 28 */ { 18450, 0, 0, 0, 0, 0, false },
    /* 29 */ { 51773, NEVER, 0, 0, 0, 0, false },
};

// Valid only for texts whose elite form is the very next id; pairs stored otherwise are spelled
// out where they are used.
uint32_t WithElite (uint32_t text, bool elite) {
    return text + (elite ? 1 : 0);
}

// Touch is looked at first, then half range, then the variant of type 6, and last the ordinary
// text. For type 7 that gives 936 plain, 937 elite, 64885 touch and 82818 for elite half range.
// The qualifiers come from the caller, already reduced to those that should be named.
uint32_t TypeTable (const SkillData & row, uint32_t qualifiers) {
    const unsigned type = row.Type();
    const bool elite = qualifiers & SKILLFLAG_ELITE;
    const bool touch = qualifiers & SKILLFLAG_TOUCH;
    const bool half = qualifiers & SKILLFLAG_HALF_RANGE;
    // This test must precede the row reference: it keeps the index inside the table and turns an
    // empty row into the missing text.
    if (type >= SKILL_TYPES || !s_types[type].text) {
        LogMsg(2, "There is no string to describe skill %u's type.", row.Id());
        return GM_SKILL_TEXT_MISSING;
    }
    const TypeRow & t = s_types[type];
    // The rows are the program's own: they keep the type's rules.
    ASSERT(!(touch && half));
    ASSERT(!touch || t.touch || t.touchWithoutVariant);
    ASSERT(!half || t.half);
    ASSERT(!elite || t.eliteText != NEVER);
    if (touch && t.touch)
        return elite ? t.touchElite : t.touch;
    if (half)
        return elite ? t.halfElite : t.half;
    // Read from the row's own flags and not from the qualifiers, so the variant is named even when
    // the caller asked for the plain text. The elite id is the lower of the two here, so WithElite
    // would not fit.
    if (type == 6 && (row.Flags() & SKILLFLAG_TYPE_VARIANT))
        return elite ? 92312 : 92313;
    if (t.eliteText == NEVER)
        return t.text;
    return elite ? (t.eliteText ? t.eliteText : t.text + 1) : t.text;
}

// A skill with a combo state is named by that state, any other by its attack compatibility. The
// compatibility is compared as a whole value, not bit by bit: 70 has a text of its own, and a
// combination without a case is logged and gives the missing text.
uint32_t AttackTable (const SkillData & row, uint32_t qualifiers) {
    const bool elite = qualifiers & SKILLFLAG_ELITE;
    const bool touch = qualifiers & SKILLFLAG_TOUCH;
    const bool half = qualifiers & SKILLFLAG_HALF_RANGE;
    const uint32_t compat = row.AttackCompat();
    const uint32_t combo = row.Combo();
    if (combo) {
        if (compat == 8 && combo <= 3) {
            // Indexed by the combo state, which is 1 to 3 here; the ids do not rise with it. State
            // 2 gives 929, or 930 when elite.
            static const uint32_t s_combo[4] = { 0, 927, 929, 925 };
            return WithElite(s_combo[combo], elite);
        }
        if (compat == 185 && combo <= 3)
            return WithElite(919, elite);
        LogMsg(2, "There is no string to describe an attack skill that provides combo state %u and has attackCompat flags of 0x%04x. (skill %u)", combo, compat, row.Id());
        return GM_SKILL_TEXT_MISSING;
    }
    ASSERT(!(touch && half));
    ASSERT(!half || compat == 2);
    ASSERT(!touch || compat == 64);
    switch (compat) {
        case 1:
            return WithElite(913, elite);
        case 2:
            // The half-range ids are not neighbours, so both are written out. The same holds for
            // touch under 64, where the elite id is the lower one.
            return half ? (elite ? 71973 : 64883) : WithElite(915, elite);
        case 16:
            return WithElite(917, elite);
        case 32:
            return WithElite(36630, elite);
        case 64:
            return touch ? (elite ? 71974 : 71975) : WithElite(36632, elite);
        case 70:
            return WithElite(40705, elite);
        case 128:
            return WithElite(921, elite);
        case 185:
            return WithElite(919, elite);
        case 255:
            return WithElite(911, elite);
    }
    LogMsg(2, "There is no string to describe an attack skill with attackCompat flags of 0x%04x. (skill %u)", compat, row.Id());
    return GM_SKILL_TEXT_MISSING;
}

uint32_t GlobalTable (const SkillData & row, uint32_t qualifiers) {
    const bool elite = qualifiers & SKILLFLAG_ELITE;
    // The title is tested before the professions, so a skill with title 40 gets its text whatever
    // its profession.
    if (row.Title() == 40)
        return WithElite(73526, elite);
    if (row.Profession() == 2)
        return WithElite(932, elite);
    if (row.Profession() == 8)
        return WithElite(934, elite);
    LogMsg(2, "There is no string to describe a global skill that is associated with profession %u and title %u. (skill %u)", row.Profession(), row.Title(), row.Id());
    return GM_SKILL_TEXT_MISSING;
}

// Pair i's number from rank lo to rank hi: one number when both are the
// same, else a range; coloured when the number grows with rank.
const wchar_t * NumberText (const SkillData & row, unsigned pair, unsigned lo, unsigned hi) {
    const int32_t v0 = row.ValueRank0(pair);
    const int32_t v15 = row.ValueRank15(pair);
    const uint32_t a = (uint32_t)ConstSkillValueAtRank(lo, v0, v15);
    const uint32_t b = (uint32_t)ConstSkillValueAtRank(hi, v0, v15);
    const wchar_t * number = a == b ? TextEncodeFormat(GM_SKILL_TEXT_NUMBER, 1, a, 0) : TextEncodeFormat(GM_SKILL_TEXT_RANGE, 1, a, 2, b, 0);
    // Tests the row's end values, not a and b. A growing number shown at a single rank has a equal
    // to b and is still coloured, while a constant one stays without colour.
    if (v0 == v15)
        return number;
    const wchar_t * open = TextEncodeFormat(GM_SKILL_TEXT_LITERAL, TEXT_PARAM_LITERAL_FIRST, L"<c=#8fff8f>", 0);
    const wchar_t * close = TextEncodeFormat(GM_SKILL_TEXT_LITERAL, TEXT_PARAM_LITERAL_FIRST, L"</c>", 0);
    // The tags are wrapped round the number as literal texts; the closing tag must follow, or the
    // colour would run on into the rest of the description.
    return TextConcatCoded(TextConcatCoded(open, number), close);
}

} // namespace

uint32_t GmSkillGetTypeTextId (uint32_t skillId, bool plain) {
    ASSERT(skillId);
    const SkillData & row = ConstSkillGetData(skillId);
    const unsigned type = row.Type();
    if (type == 17 || type == 18)
        return GM_SKILL_TEXT_EMPTY;
    // Type 29 has a text of its own in TypeTable, but is left unnamed in these missions.
    if (type == 29 && MissionCliIsChapter5Mission())
        return GM_SKILL_TEXT_EMPTY;
    // A working copy of the flags, from which the words not wanted are removed. An elite touch
    // skill of type 4 gives 948 when plain, 949 under full descriptions, where only elite is kept,
    // and 64889 under concise ones.
    uint32_t qualifiers = row.Flags();
    if (plain)
        qualifiers &= ~(SKILLFLAG_TOUCH | SKILLFLAG_ELITE | SKILLFLAG_HALF_RANGE);
    else if (!PrefGetFlag(GM_SKILL_PREF_CONCISE))
        qualifiers &= ~(SKILLFLAG_TOUCH | SKILLFLAG_HALF_RANGE);
    if (type == SKILL_TYPE_ATTACK)
        return AttackTable(row, qualifiers);
    if (type == SKILL_TYPE_GLOBAL)
        return GlobalTable(row, qualifiers);
    return TypeTable(row, qualifiers);
}

const wchar_t * GmSkillGetName (uint32_t skillId) {
    ASSERT(skillId);
    return TextEncode(ConstSkillGetData(skillId).NameText());
}

const wchar_t * GmSkillGetTypeText (uint32_t skillId) {
    return TextEncode(GmSkillGetTypeTextId(skillId, true));
}

const wchar_t * GmSkillGetAttribText (uint32_t skillId) {
    ASSERT(skillId);
    const uint32_t attrib = ConstSkillGetData(skillId).Attribute();
    // A value at or past CHAR_ATTRIBS means no attribute and must not reach the name lookup.
    return TextEncode(attrib < CHAR_ATTRIBS ? ConstAttribGetName(attrib) : GM_SKILL_TEXT_EMPTY);
}

// Builds the parts first, each as a coded text, and then joins them with one of two frame texts,
// depending on whether the type has a name.
const wchar_t * GmSkillGetDescription (uint32_t skillId, unsigned lowRank, unsigned highRank, bool concise) {
    ASSERT(skillId);
    const SkillData & row = ConstSkillGetData(skillId);
    const wchar_t * numbers[SKILL_VALUE_PAIRS];
    for (unsigned i = 0; i < SKILL_VALUE_PAIRS; ++i)
        numbers[i] = NumberText(row, i, lowRank, highRank);
    const wchar_t * qualifier;
    // A title takes precedence over an attribute, as it does in GmSkillGetAttribRank, so the text
    // names what the rank is taken from.
    if (row.Title() < TITLES)
        qualifier = TextEncodeFormat(97702, TEXT_PARAM_CODED_FIRST, TextEncode(ConstTitleGetClientData(row.Title()).nameText), 0);
    else if (row.Type() == SKILL_TYPE_NO_ATTRIB_TEXT || row.Attribute() >= CHAR_ATTRIBS)
        qualifier = TextEncode(GM_SKILL_TEXT_EMPTY);
    else
        qualifier = TextEncodeFormat(878, TEXT_PARAM_CODED_FIRST, TextEncode(ConstAttribGetName(row.Attribute())), 0);
    // The parameters do not follow the order of the pairs: 10 is pair 1, 11 is pair 2 and 12 is
    // pair 0. Putting them in order would swap the numbers in the descriptions.
    const wchar_t * description = TextEncodeFormat(concise ? row.ConciseText() : row.DescriptionText(), 10, numbers[1], 11, numbers[2], 12, numbers[0], 0);
    const uint32_t type = GmSkillGetTypeTextId(skillId, false);
    // Without a type name the shorter frame text is used, and its parameter numbers shift: the
    // description is 10 there, but 11 when a type precedes it.
    if (type == GM_SKILL_TEXT_EMPTY)
        return TextEncodeFormat(877, 10, description, 11, qualifier, 0);
    return TextEncodeFormat(876, 10, TextEncode(type), 11, description, 12, qualifier, 0);
}

const wchar_t * GmSkillGetDescriptionRange (uint32_t skillId) {
    const bool title = ConstSkillGetData(skillId).Title() < TITLES;
    return GmSkillGetDescription(skillId, 0, title ? GM_SKILL_RANK_MAX : GM_SKILL_RANK_ATTRIB_RANGE, PrefGetFlag(GM_SKILL_PREF_CONCISE) != 0);
}

const wchar_t * GmSkillGetDescriptionAtRank (uint32_t skillId, unsigned rank) {
    // The same rank at both ends makes each range collapse into a single number.
    return GmSkillGetDescription(skillId, rank, rank, PrefGetFlag(GM_SKILL_PREF_CONCISE) != 0);
}

unsigned GmSkillGetAttribRank (uint32_t skillId, unsigned agentId) {
    ASSERT(skillId);
    ASSERT(agentId);
    const SkillData & row = ConstSkillGetData(skillId);
    if (row.Title() >= TITLES) {
        if (row.Attribute() >= CHAR_ATTRIBS)
            return 0;
        // A level below 0 becomes 0, so the conversion to unsigned cannot turn it into a huge
        // rank.
        const int32_t level = CharCliAttribGet(agentId, row.Attribute()).level;
        return level > 0 ? (unsigned)level : 0;
    }
    // Titles are the controlled character's: a hero's or any other agent's
    // title skill ranks 0.
    if (CharCliHeroFind(agentId) || agentId != CharCliAgentGetControlled())
        return 0;
    // The cursor starts at 0 and is moved on by each enumeration call; a negative index ends the
    // loop, and a title that was not found ranks 0.
    unsigned cursor = 0;
    for (int index; (index = CharCliTitleEnum(&cursor)) >= 0;) {
        const CharTitle * title = CharCliTitleGet((unsigned)index);
        if (!title || title->id != row.Title())
            continue;
        const CharTitleProgress progress = CharCliTitleGetProgress(title->progressIndex);
        // The scale is also the divisor below, so 0 has to be caught here.
        if ((progress.flags & CHAR_TITLE_PROGRESS_NO_RANK) || !title->scale)
            return 0;
        // The rank reaches 15 at half the scale and is capped there. With a scale of 1000, 400
        // points give 12, while 600 give 18, cut to 15. The 64-bit factor keeps the product from
        // wrapping at 32 bits.
        const uint64_t rank = 30ull * progress.points / title->scale;
        return rank > GM_SKILL_RANK_MAX ? GM_SKILL_RANK_MAX : (unsigned)rank;
    }
    return 0;
}

float GmSkillGetActivationTime (uint32_t skillId) {
    ASSERT(skillId);
    return ConstSkillGetData(skillId).Activation();
}

const wchar_t * GmFormatQuarters (float seconds) {
    // Written as a negated comparison so that a NaN, which compares false with everything, ends
    // here as well.
    if (!(seconds > 0) || !std::isfinite(seconds))
        return TextEncode(GM_SKILL_TEXT_EMPTY);
    const double quarters = std::round(4.0 * (double)seconds);
    // Clamped before the conversion, because converting a double outside the range of uint32_t is
    // undefined. A time of 0.1 rounds to 0 quarters and is raised to 1.
    const uint32_t q = quarters < 1 ? 1 : quarters > 4294967295.0 ? 0xffffffffu
                                                                  : (uint32_t)quarters;
    // A time of 2.75 is 11 quarters: 2 whole and 3 left, shown as the number followed by the
    // three-quarters sign. At 0.75 the whole part is the empty text, so no leading 0 appears.
    const uint32_t whole = q / 4;
    const wchar_t * text = whole < 1 ? TextEncode(GM_SKILL_TEXT_EMPTY) : TextEncodeFormat(GM_SKILL_TEXT_NUMBER, 1, whole, 0);
    if (q % 4)
        text = TextConcatCoded(text, TextEncodeFormat(GM_SKILL_TEXT_LITERAL, TEXT_PARAM_LITERAL_FIRST, FRACTION_WCHAR_LUT[q % 4], 0));
    return text;
}

// The tests run from the broadest to the narrowest: the mission's own ban, then the maps without a
// sealed deck, then the deck itself. The ban comes first and so holds even on a map where all
// skills are otherwise usable.
bool GmSkillIsUsable (uint32_t skillId) {
    if (!skillId)
        return true;
    const unsigned missionId = MissionCliGetMissionId();
    const MissionClientData & mission = ConstMissionGetClientData(missionId);
    if (ConstMissionForbidsSkill(skillId, mission.missionFlags, mission.missionType, mission.words[13 - 5]))
        return false;
    if (ConstMissionAllSkillsUsable(missionId))
        return true;
    if (!ConstMissionIsSealedDeck(missionId))
        return true;
    const uint32_t seed = PrefGetValue(GM_SKILL_PREF_SEALED_SEED);
    uint32_t skill = skillId;
    const SkillData & row = ConstSkillGetData(skillId);
    // A linked skill that stands in for this one is looked up in its place, so its profession and
    // elite state decide below.
    if (row.Linked() != SKILL_NONE && (row.Flags() & SKILLFLAG_LINKED_STANDS_IN))
        skill = row.Linked();
    // Seed 0 means that no deck is set, and nothing is then held back.
    if (!seed)
        return true;
    const SkillData & used = ConstSkillGetData(skill);
    const bool elite = used.IsElite();
    // An elite skill must belong to the controlled character's primary profession, even if the
    // deck would hold it.
    if (elite && used.Profession() != CharCliAgentGetPrimaryProf(CharCliAgentGetControlled()))
        return false;
    // The deck is asked twice: under the skill's own profession and under profession 0.
    return ConstSealedDeckHas(skill, seed, used.Profession(), elite) || ConstSealedDeckHas(skill, seed, 0, elite);
}

unsigned GmSkillUseHotKey (unsigned agentId, unsigned slot) {
    ASSERT(agentId && agentId == CharCliAgentGetControlled());
    ASSERT(slot < CHAR_SKILL_HOTKEYS);
    uint32_t skill, copy;
    CharCliSkillGetHotKeyState(agentId, slot, &skill, &copy);
    if (!skill)
        return CHAR_SKILL_USE_EMPTY;
    if (MissionCliGetMap() != MISSION_MAP_GAME) {
        LogMsg(1, "Gm: skill %u not used: not in a game map", skill);
        return CHAR_SKILL_USE_CANNOT_ACT;
    }
    const bool callOut = GmChatIsHoldKeyDown();
    const unsigned kind = ConstSkillGetData(skill).TargetKind();
    // Target kind 0 takes no target, so the skill is used at once with target 0.
    if (!kind)
        return CharCliSkillUseOn(agentId, slot, 0, callOut);
    const unsigned manual = AvGetManualTarget();
    // A manual target that no longer validates is treated as none.
    const unsigned target = manual && AvValidate(manual) ? manual : 0;
    if (target && CharCliSkillCanTarget(kind, target))
        return CharCliSkillUseOn(agentId, slot, target, callOut);
    // The character itself is tried before the automatic target, so a skill that can take both
    // never changes the target on its own.
    if (CharCliSkillCanTarget(kind, agentId))
        return CharCliSkillUseOn(agentId, slot, agentId, callOut);
    const unsigned automatic = AvGetAutoTarget();
    if (automatic && AvValidate(automatic) && CharCliSkillCanTarget(kind, automatic)) {
        AvSetTarget(automatic);
        return CharCliSkillUseOn(agentId, slot, automatic, callOut);
    }
    // Nothing fitted: the skill is still passed on, with the manual target it cannot take or with
    // 0, and the caller gets the status of that call.
    return CharCliSkillUseOn(agentId, slot, target, callOut);
}
