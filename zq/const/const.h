// The game's constant tables that the front-end screens, the composite
// appearance and the agent view read: licences, professions and their chapters, appearance values, skin and
// hair colours, composite components and their texture rectangles,
// costumes, guild capes and emblems, and item dyes.
//
// The rows here are made-up content of the right shape, standing in for
// the game's own data until that is compiled in. Every accessor checks its
// bounds: an index past its table reads the table's empty entry (a count
// of 0, a null list or entry 0) and never reads past the table.
#pragma once

#include <cstdint>

// Territories with a licence row, and the languages of its files.
constexpr unsigned CONST_EULA_TERRITORIES = 7;
constexpr unsigned CONST_EULA_LANGUAGES = 11;

struct ConstEula {
    uint32_t territory;
    uint32_t version; // 0: no licence to accept
    uint32_t fileIds[CONST_EULA_LANGUAGES];
};

// The licence row of a territory (below CONST_EULA_TERRITORIES).
const ConstEula * ConstEulaGet (unsigned territory);

// Professions 1..10; 0 and 11 (monsters) are none.
constexpr unsigned CONST_PROFESSIONS = 11;
constexpr unsigned CONST_SEXES = 2;
constexpr unsigned CONST_RACE_ROWS = 3;
constexpr unsigned CONST_CHAPTERS = 3;

// The chapter (1 to 3) that introduces the profession: 7 and 8 come with
// chapter 2, 9 and 10 with chapter 3; 0 for the professions of every
// chapter (0 to 6) and for a profession past the table.
unsigned ConstCharGetProfessionChapter (unsigned profession);
// The text id of a profession's name; 0 for a profession past the table.
uint32_t ConstCharGetProfessionName (unsigned profession);
// The name text id of a chapter 1..5, 0 for any other.
uint32_t ConstChapterGetValueAlt (unsigned chapter);
// For slot 0 (the face): how many face values the chapter (0..2) adds for
// the profession and sex; 0 for any other slot or a value past the tables.
unsigned ConstCharGetDefaultAppearance (unsigned slot, unsigned chapter, unsigned profession, unsigned sex);
// Split an appearance value into a race row and an index within that row's
// list: the values of race row 0 come first, then those of row 1 and so on;
// a value past them all stays in the last row.
void ConstCharSplitHairColor (unsigned value, unsigned profession, unsigned * index, unsigned * raceRow);
void ConstCharSplitHairStyle (unsigned value, unsigned profession, unsigned * index, unsigned * raceRow, unsigned sex);
void ConstCharSplitSkinColor (unsigned value, unsigned profession, unsigned * index, unsigned * raceRow);

// A colour adjustment, the five parameters of GrTextureAdjustColor;
// CONST_COLOR_IDENTITY changes nothing.
struct ConstColorAdjust {
    float brightness;
    float contrast;
    float hue;
    float saturation;
    float value;
};
constexpr ConstColorAdjust CONST_COLOR_IDENTITY = { 0, 1, 0, 1, 1 };

// A 5-byte appearance colour record.
struct ConstAppearanceColor {
    uint8_t bytes[5];
};
// The skin and hair colour lists of (race row, sex, profession); null with
// count 0 where there is none.
const ConstAppearanceColor * ConstColorSkinGet (unsigned raceRow, unsigned sex, unsigned profession, unsigned * count);
const ConstAppearanceColor * ConstColorHairGet (unsigned raceRow, unsigned sex, unsigned profession, unsigned * count);
// (b0 - 128) / 255, b1 x 4 / 256, b2 x 2 pi / 256, b3 x 4 / 256, b4 x 2 / 256.
ConstColorAdjust ConstColorUnpackAppearance (const ConstAppearanceColor & color);
// A packed guild colour: byte 0 hue, byte 1 saturation, byte 2 value
// (ConstColorUnpackHsv), byte 3 brightness in hundredths (signed).
ConstColorAdjust ConstColorUnpackGuild (uint32_t packed);
// Hue angle (h < 128 ? h : h - 156) x 0.06283186, saturation 1 + s x 0.01,
// value 1 + v x 0.01 (s and v signed).
ConstColorAdjust ConstColorUnpackHsv (uint8_t hue, uint8_t saturation, uint8_t value);
// The team colour of id 1..7 as a colour adjustment (larger ids use 7, 0
// uses 1).
ConstColorAdjust ConstColorGetTeamColorAdjust (unsigned colorId);
// The packed ARGB team colour of id 1..7 (clamped as above).
uint32_t ConstColorGetTeamColor (unsigned colorId);

// Item dyes. The default (undyed) colour is 0 with flag 0x20000000 and
// 57400 without it.
constexpr uint32_t CONST_ITEM_FLAG_ALT_DYE = 0x20000000;
bool ConstItemColorIsDefault (uint32_t dyeColor, uint32_t flags);
// The adjustment of a dye: with the alternate packing the dye byte picks a
// row of the dye table and the colour's low 15 bits shift its hue; else the
// colour is four 4-bit fields (hue, saturation, value, brightness).
ConstColorAdjust ConstItemColorUnpack (uint32_t dyeColor, uint32_t flags, uint32_t dyeByte);

// Composite classes (0..19) and the player composite's components (0..7;
// 8 is none).
constexpr unsigned CONST_COMPOSITE_CLASSES = 20;
constexpr unsigned CONST_COMPOSITE_COMPONENTS = 8;
constexpr unsigned CONST_COMPOSITE_NO_COMPONENT = 8;
unsigned ConstCompositeGetComponent (unsigned compositeClass);
// Composite textures by blit id (< 6): full-size dimensions and format.
constexpr unsigned CONST_COMPOSITE_BLIT_IDS = 6;
struct ConstCompositeDims {
    uint32_t width;
    uint32_t height;
};
ConstCompositeDims ConstCompositeGetDims (unsigned blitId);
uint32_t ConstCompositeGetFormat (unsigned blitId);
// Where a component's texture shows in the blit texture, in full-size
// texels; null with count 0 where it shows nowhere.
struct ConstCompositeRect {
    uint32_t left;
    uint32_t top;
    uint32_t right;
    uint32_t bottom;
};
const ConstCompositeRect * ConstCompositeGetRects (unsigned profession, unsigned sex, unsigned blitId, unsigned component, unsigned * count);

// Costumes. A body set has four parts per profession index (0..9), a hat
// set one hat per profession index.
constexpr unsigned COSTUME_BODY_COUNT = 23;
constexpr unsigned COSTUME_HAT_COUNT = 59;
constexpr unsigned COSTUME_PROFESSION_INDICES = 10;
// The set (1-based) whose entry for the profession index is the id; 0 when
// none.
unsigned ConstCostumeFindBody (unsigned compositeId, unsigned professionIndex);
unsigned ConstCostumeGetBodyPart (unsigned set, unsigned part, unsigned professionIndex);
unsigned ConstCostumeFindHat (unsigned compositeId, unsigned professionIndex);
unsigned ConstCostumeGetHat (unsigned set, unsigned professionIndex);

// Guild capes: 9 shapes of {base texture, pattern texture}, 32 masks, and
// the emblems; an id past a table gives its entry 0.
struct ConstCapeShape {
    uint32_t baseFile;
    uint32_t patternFile;
};
constexpr unsigned CONST_CAPE_SHAPES = 9;
constexpr unsigned CONST_CAPE_MASKS = 32;
constexpr unsigned CONST_GUILD_EMBLEMS = 64;
const ConstCapeShape & ConstGuildCapeGetShape (unsigned shapeId);
uint32_t ConstGuildCapeGetMask (unsigned maskId);
uint32_t ConstGuildEmblemGet (unsigned emblemId);

// The display name of an engine key (letters 65..90, digits 48..57, F1..F12
// 32..43, Page Down 26, Page Up 27 and the others below 256); null for a
// code without a name.
const wchar_t * ConstKeyGetName (uint32_t osKey);

// The weekly rotations: one value a week, weeks counted from minute
// CONST_ROTATION_FIRST_MINUTE of TimeGetMinutes in steps of
// CONST_ROTATION_WEEK_MINUTES (a time before the first week counts as
// week 0). A cycles through 9 values, B through 6.
constexpr unsigned CONST_ROTATION_FIRST_MINUTE = 222660;
constexpr unsigned CONST_ROTATION_WEEK_MINUTES = 10080;
uint32_t ConstCharWeeklyRotationA ();
uint32_t ConstCharWeeklyRotationB ();

// The store's product table: 100 products named by their row index (the
// row's id); CONST_STORE_NO_ITEM stands for no product. The rows are sorted
// by category, so a category's range is a range of product ids.
constexpr unsigned CONST_STORE_ITEMS = 100;
constexpr unsigned CONST_STORE_NO_ITEM = CONST_STORE_ITEMS;
constexpr unsigned CONST_STORE_CATEGORIES = 2;
constexpr unsigned CONST_STORE_REGIONS = 6; // region codes 1..6; 0 = every region
constexpr unsigned CONST_STORE_FILES = 4;

struct ConstStoreItem {
    uint32_t id;
    uint8_t category; // below CONST_STORE_CATEGORIES
    uint8_t maxCount; // the most units of it one purchase holds
    uint32_t region; // 0 or a region code
    uint32_t nameText;
    uint32_t subtitleText;
    uint32_t kind; // 0..3: the details page's layout; 3 unlocks skills
    uint32_t descriptionText;
    uint32_t files[CONST_STORE_FILES]; // 1 to 3: product files (1 the picture), 4 the preview; 0 = none
};

// The row of a product; an id past the table gives an empty row whose id
// is CONST_STORE_NO_ITEM (category 0, max count 0, no texts, no files).
const ConstStoreItem & ConstStoreGetItem (unsigned id);
// The first and last product ids (inclusive) of a category; a category past
// CONST_STORE_CATEGORIES gives the empty range first 1, last 0.
void ConstStoreGetCategory (unsigned category, unsigned * first, unsigned * last);
// The store region code (1..6) for the account's home territory and the
// text language: a territory other than 2 gives 1; in territory 2 language
// 2 gives 3, 3 gives 5, 4 gives 4, 5 gives 6 and any other 2.
unsigned ConstStoreGetRegion (int homeTerritory, unsigned language);

// The store's address tables: countries (each a coded name text and a
// two-letter code, "Ot" among them for any other), the states of the "US"
// list ("Ot" among them) and the month names. An index past a table reads
// the empty code and no text.
constexpr unsigned CONST_COUNTRIES = 196;
constexpr unsigned CONST_STATES = 61;
uint32_t ConstCountryGetName (unsigned index);
const wchar_t * ConstCountryGetCode (unsigned index);
uint32_t ConstStateGetName (unsigned index);
const wchar_t * ConstStateGetCode (unsigned index);
// Month 1..12; 0 for another.
uint32_t ConstTimeGetMonthName (unsigned month);

// Skills, attributes and the PvP item tables. Professions are 1..10; a
// skill or attribute of profession 0 belongs to none (every character may
// use it).
constexpr unsigned SKILLS = 3433;
constexpr unsigned SKILL_NONE = SKILLS; // a linked skill id of none
constexpr unsigned SKILL_DATA_WORDS = 37;
constexpr unsigned SKILL_WORD_LINKED = 1; // the linked (alternate) skill, SKILL_NONE for none
constexpr unsigned SKILL_WORD_FLAGS = 2;
constexpr unsigned SKILL_WORD_PROFESSION = 3; // 0..10
constexpr unsigned SKILL_WORD_ELITE = 4; // the fifth word: SKILL_ELITE for an elite skill
constexpr unsigned SKILL_WORD_ATTRIBUTE = 5; // CHAR_ATTRIBS and above: none
constexpr unsigned SKILL_FILE_WORD_A = 35; // the 36th word
constexpr unsigned SKILL_FILE_WORD_B = 36; // the 37th word
constexpr uint32_t SKILL_ELITE = 4;
struct SkillData {
    uint32_t words[SKILL_DATA_WORDS];
};
// The row of a skill; an id at or above SKILLS reads an all-zero row.
const SkillData & ConstSkillGetData (unsigned skillId);
unsigned ConstSkillGetProfession (unsigned skillId);
// 796 and 823..836: the skills used with a mission id.
bool ConstSkillIsSpecial (unsigned skillId);

constexpr unsigned CHAR_ATTRIBS = 51;
// The profession an attribute belongs to (0: none; also for an id past the
// table) and the text id of its name (100298, no text, past the table).
unsigned ConstAttribGetProfession (unsigned attrib);
unsigned ConstAttribGetName (unsigned attrib);

// The PvP item and upgrade-unlock rows: each names the profession it is
// bound to (CONST_PROFESSIONS: none); an index past its table reads an
// empty row bound to none.
constexpr unsigned ITEM_PVP_ITEM_COUNT = 340;
constexpr unsigned ITEM_PVP_UNLOCK_COUNT = 390;
struct ConstPvpItem {
    uint32_t profession;
    uint32_t equipSlot;
    uint32_t nameText;
};
struct ConstPvpUnlock {
    uint32_t profession;
    uint32_t nameText;
};
const ConstPvpItem & ConstItemPvpGetItem (unsigned index);
const ConstPvpUnlock & ConstItemPvpGetUnlock (unsigned unlockId);
