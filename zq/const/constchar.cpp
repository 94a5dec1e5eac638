// Professions, chapters and the split of appearance values.
#include "base/rtl/log.h"
#include "zq/const/const.h"

#include <iterator>

namespace {

// Professions 1-6 come with chapter 1, 7 and 8 with chapter 2, 9 and 10
// with chapter 3.
const uint8_t s_professionChapter[CONST_PROFESSIONS] = { 0, 0, 0, 0, 0, 0, 0, 2, 2, 3, 3 };

// Only the first nine ids are consecutive; those of professions 9 and 10 lie elsewhere, so the
// names cannot be computed from the first.
const uint32_t s_professionName[CONST_PROFESSIONS] = { 2040, 2041, 2042, 2043, 2044, 2045, 2046, 2047, 2048, 31548, 31549 };

// Face values each chapter adds.
const uint8_t s_chapterFaces[CONST_CHAPTERS] = { 4, 2, 2 };

// Values per race row of the appearance lists.
constexpr unsigned HAIR_COLORS_PER_ROW = 4;
constexpr unsigned HAIR_STYLES_PER_ROW = 6;
constexpr unsigned SKIN_COLORS_PER_ROW = 4;

// Splits a flat value into a race row and a place in it: 7 with 6 per row is row 1, index 1. The
// row is held at the last one, so it can always index a table of race rows. For a value past every
// row, the index takes up the excess and can reach perRow or more.
void Split (unsigned value, unsigned perRow, unsigned * index, unsigned * raceRow) {
    unsigned row = value / perRow;
    if (row >= CONST_RACE_ROWS)
        row = CONST_RACE_ROWS - 1;
    *raceRow = row;
    *index = value - row * perRow;
}

} // namespace

unsigned ConstCharGetProfessionChapter (unsigned profession) {
    return profession < CONST_PROFESSIONS ? s_professionChapter[profession] : 0;
}

uint32_t ConstCharGetProfessionName (unsigned profession) {
    return profession < CONST_PROFESSIONS ? s_professionName[profession] : 0;
}

// An unknown faction gives 3, not the 0 that the neighbouring lookups use.
uint32_t ConstCharGetFactionName (unsigned faction) {
    static const uint32_t s_factionName[CONST_FACTIONS] = { 27706, 27707, 27709, 95125 };
    return faction < CONST_FACTIONS ? s_factionName[faction] : 3;
}

// Chapters count from 1 here, so chapter 0 has no entry and gives 0 like any past 5.
uint32_t ConstChapterGetValueAlt (unsigned chapter) {
    static const uint32_t s_names[] = { 41845, 41846, 41847, 57896, 72577 };
    return chapter >= 1 && chapter <= 5 ? s_names[chapter - 1] : 0;
}

// Answers for slot 0 only, with the chapter's number of faces: 4 for chapter 0, 2 for chapters 1
// and 2. Profession 0 is accepted here, though ConstCharGetAppearanceCount refuses it.
unsigned ConstCharGetDefaultAppearance (unsigned slot, unsigned chapter, unsigned profession, unsigned sex) {
    if (slot != 0 || chapter >= CONST_CHAPTERS || profession >= CONST_PROFESSIONS || sex >= CONST_SEXES)
        return 0;
    return s_chapterFaces[chapter];
}

// The unnamed argument is not used: the split is the same whatever the caller passes.
void ConstCharSplitHairColor (unsigned value, unsigned, unsigned * index, unsigned * raceRow) {
    Split(value, HAIR_COLORS_PER_ROW, index, raceRow);
}

void ConstCharSplitHairStyle (unsigned value, unsigned, unsigned * index, unsigned * raceRow, unsigned) {
    Split(value, HAIR_STYLES_PER_ROW, index, raceRow);
}

void ConstCharSplitSkinColor (unsigned value, unsigned, unsigned * index, unsigned * raceRow) {
    Split(value, SKIN_COLORS_PER_ROW, index, raceRow);
}

// For hair and skin this counts the values of a single race row; the separate count functions
// cover all rows. Only property 0 depends on the chapter. Property 4 and those past 7 have no
// values.
unsigned ConstCharGetAppearanceCount (unsigned property, unsigned chapter, unsigned profession, unsigned sex) {
    if (chapter >= CONST_CHAPTERS || !profession || profession >= CONST_PROFESSIONS || sex >= CONST_SEXES)
        return 0;
    switch (property) {
        case 0:
            return s_chapterFaces[chapter];
        case 1:
            return HAIR_COLORS_PER_ROW;
        case 2:
            return HAIR_STYLES_PER_ROW;
        case 3:
            // Profession 0 is left out, as it cannot be chosen.
            return CONST_PROFESSIONS - 1;
        case 5:
            return 16;
        case 6:
            return CONST_SEXES;
        case 7:
            return SKIN_COLORS_PER_ROW;
        default:
            return 0;
    }
}

unsigned ConstCharGetHairColorCount (unsigned profession) {
    return profession && profession < CONST_PROFESSIONS ? HAIR_COLORS_PER_ROW * CONST_RACE_ROWS : 0;
}

// Row 0 holds zeros, so profession 0 needs no check of its own, unlike in the hair and skin colour
// counts.
unsigned ConstCharGetHairStyleCount (unsigned profession, unsigned sex) {
    // The race rows' styles and, for the professions of the first
    // chapters, the styles added after them.
    static const uint8_t s_styles[CONST_PROFESSIONS][CONST_SEXES] = {
        { 0, 0 },
        { 22, 21 },
        { 21, 23 },
        { 20, 20 },
        { 20, 19 },
        { 20, 20 },
        { 19, 19 },
        { 18, 18 },
        { 18, 18 },
        { 18, 18 },
        { 18, 18 },
    };
    return profession < CONST_PROFESSIONS && sex < CONST_SEXES ? s_styles[profession][sex] : 0;
}

unsigned ConstCharGetSkinColorCount (unsigned profession) {
    return profession && profession < CONST_PROFESSIONS ? SKIN_COLORS_PER_ROW * CONST_RACE_ROWS : 0;
}

// The same eight colours as ConstItemColorGetStandard in another order: index 0 is 9 here and 2
// there, so an index of one does not fit the other.
uint32_t ConstItemGetCreationColor (unsigned index) {
    static const uint8_t s_colors[] = { 9, 2, 3, 4, 5, 6, 7, 8 };
    return index < std::size(s_colors) ? s_colors[index] : 0;
}

uint32_t ConstItemColorGetStandard (unsigned index) {
    static const uint8_t s_colors[CONST_ITEM_STANDARD_COLORS] = { 2, 3, 4, 5, 6, 7, 8, 9 };
    return index < CONST_ITEM_STANDARD_COLORS ? s_colors[index] : 0;
}

uint32_t ConstArmorSetGetItem (unsigned set, unsigned profession, unsigned slot) {
    // Made-up values of the table's shape: per set and profession the
    // composite ids of the chest, hands, legs and feet, in blocks of 100
    // a set; a character without a profession wears nothing.
    if (set < 1 || set > CONST_ARMOR_SETS || profession >= 11 || slot >= CONST_ARMOR_SET_SLOTS)
        return 0;
    if (!profession)
        return 0;
    // Set 1, profession 1, slot 0 gives 1008; set 2, profession 10, slot 3 gives 1000 + 100 + 80 +
    // 3 = 1183. The steps of 8 keep the four slots of two professions apart, and the highest
    // offset, 83, stays within the set's block of 100.
    return 1000 + (set - 1) * 100 + profession * 8 + slot;
}

uint32_t ConstChapterGetValue (unsigned chapter) {
    static const uint32_t s_names[] = { 49001, 49002, 49003, 49004, 49005 };
    return chapter >= 1 && chapter <= 5 ? s_names[chapter - 1] : 0;
}

namespace {

// 41 rows of chapter 2, 85 of chapter 3 and 83 of chapter 4, each titled,
// subtitled and named by consecutive strings from those of the first.
struct CreditsTable {
    ConstCreditsRow rows[CONST_CREDITS_ROWS];
    CreditsTable() {
        for (unsigned i = 0; i < CONST_CREDITS_ROWS; ++i) {
            // The limits are running totals: 41, then 41 + 85 = 126.
            const uint32_t chapter = i < 41 ? 2 : i < 126 ? 3
                                                          : 4;
            // The last string and the third share one sequence in turns, hence the step of 2. Row
            // 41, the first of chapter 3, gets 34129, 32512 and 32513.
            rows[i] = { chapter, 34088 + i, 32430 + 2 * i, CONST_CREDITS_NONE, 32431 + 2 * i };
        }
    }
};

} // namespace

// Returns a row for every index, so callers need no null check. Past the table it is a shared row
// with chapter 0 and no strings.
const ConstCreditsRow & ConstCreditsGetRow (unsigned index) {
    static const CreditsTable s_table;
    static const ConstCreditsRow s_none = { 0, CONST_CREDITS_NONE, CONST_CREDITS_NONE, CONST_CREDITS_NONE, CONST_CREDITS_NONE };
    return index < CONST_CREDITS_ROWS ? s_table.rows[index] : s_none;
}

// Medal 0 takes the same path as one past the table: it is logged and gets entry 0's name. The
// other ids are out of order, so they are listed and not computed.
uint32_t ConstCharGetMissionMedalName (unsigned medal) {
    static const uint32_t s_charMissionMedal[] = { 100298, 33633, 33635, 33634 };
    if (medal == 0 || medal >= sizeof(s_charMissionMedal) / sizeof(s_charMissionMedal[0])) {
        LogMsg(2, "Const: mission medal %u has no name", medal);
        return 100298;
    }
    return s_charMissionMedal[medal];
}

// Slots 0 to 7 are heroes 28 to 35; 0 means there is no such slot.
unsigned ConstCharGetMercenaryHero (unsigned slot) {
    constexpr unsigned FIRST = 28;
    constexpr unsigned SLOTS = 8;
    return slot < SLOTS ? FIRST + slot : 0;
}
