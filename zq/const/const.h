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
// The hero id of mercenary slot 0 .. 7 (28 .. 35); 0 for a slot past them.
unsigned ConstCharGetMercenaryHero (unsigned slot);
// The text id of a faction's name (factions 0..3); 3 (no text) for any
// other.
constexpr unsigned CONST_FACTIONS = 4;
uint32_t ConstCharGetFactionName (unsigned faction);
// The name text id of a chapter 1..5, 0 for any other.
uint32_t ConstChapterGetValueAlt (unsigned chapter);
// For slot 0 (the face): how many face values the chapter (0..2) adds for
// the profession and sex; 0 for any other slot or a value past the tables.
unsigned ConstCharGetDefaultAppearance (unsigned slot, unsigned chapter, unsigned profession, unsigned sex);
// The number of choices of an appearance property (the packed word's
// slots: 0 face, 1 hair colour, 2 hair style, 3 profession, 5 height, 6
// sex, 7 skin colour) for a chapter (0..2), profession (1..10) and sex
// (0..1); 0 for a property or value past the tables.
unsigned ConstCharGetAppearanceCount (unsigned property, unsigned chapter, unsigned profession, unsigned sex);
// The numbers of hair colours, hair styles (by sex) and skin colours the
// stylist offers a profession (1..10), over every race; 0 for a value past
// the tables.
unsigned ConstCharGetHairColorCount (unsigned profession);
unsigned ConstCharGetHairStyleCount (unsigned profession, unsigned sex);
unsigned ConstCharGetSkinColorCount (unsigned profession);
// The colours offered to a new character's equipment, from index 0 until
// the list ends with 0.
uint32_t ConstItemGetCreationColor (unsigned index);
// The eight standard item colours (colour ids), by index 0..7; 0 past
// them.
constexpr unsigned CONST_ITEM_STANDARD_COLORS = 8;
uint32_t ConstItemColorGetStandard (unsigned index);
// The armour sets a character is dressed in before its own equipment is
// known, by chapter 1..CONST_ARMOR_SETS: the composite id of the set's
// item for a profession (below 11) and an equipment slot (0 to 3); 0 when
// the set has none there or the arguments are past the table.
constexpr unsigned CONST_ARMOR_SETS = 5;
constexpr unsigned CONST_ARMOR_SET_SLOTS = 4;
uint32_t ConstArmorSetGetItem (unsigned set, unsigned profession, unsigned slot);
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
// The flag word of entry index of those lists (0 past them); bit 0
// (CONST_COLOR_FLAG_RANDOM) offers the colour to a random appearance.
constexpr uint32_t CONST_COLOR_FLAG_RANDOM = 0x1;
uint32_t ConstColorSkinGetFlags (unsigned index);
uint32_t ConstColorHairGetFlags (unsigned index);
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
constexpr unsigned CONST_GUILD_EMBLEMS = 174;
const ConstCapeShape & ConstGuildCapeGetShape (unsigned shapeId);
uint32_t ConstGuildCapeGetMask (unsigned maskId);
uint32_t ConstGuildEmblemGet (unsigned emblemId);
// The emblems a player may pick (the table's last two are not offered),
// and the cape patterns: designs and the variants of each.
unsigned ConstGuildGetValidEmblemCount ();
unsigned ConstGuildGetPatternCount ();
unsigned ConstGuildGetPatternVariantCount ();
// A guild colour: a colour id and a brightness, each below 16, packed in
// one byte as id x 16 + brightness.
constexpr unsigned COLOR_COUNT_GUILD = 16;
constexpr unsigned COLOR_COUNT_GUILD_BRIGHTNESS = 16;
uint32_t ConstColorGuildPack (unsigned colorId, unsigned brightness);
// Bits past the byte are ignored.
void ConstColorGuildUnpack (uint32_t packed, unsigned * colorId, unsigned * brightness);
// The adjustment that tints a texture to a guild colour: colour id 0 is
// grey, the others hues around the circle; brightness 8 changes nothing.
void ConstColorGuildGetAdjustment (unsigned colorId, unsigned brightness, ConstColorAdjust * out);

// The display name of an engine key (letters 65..90, digits 48..57, F1..F12
// 32..43, Escape 9, Enter 20, Space 21, Tab 22, the arrows 28..31 and the
// others of the platform layer's key table); null for a code without a
// name, a command's among them.
const wchar_t * ConstKeyGetName (uint32_t osKey);

// The key map's commands and its defaults. ConstKeyGetTable gives the
// default key map: KEYS entries, each the command code the key triggers or
// the key's own code when it is unbound. The commands are the codes the
// game acts on, between CONST_COMMAND_FIRST and CONST_COMMAND_LAST:
// ConstKeyGetCommandName and ConstKeyGetDescription give a command's name
// and description as coded texts (of the text module's shared buffer: copy
// them before the next encoding), ConstKeyGetCommandText its name's text
// id; null (0) for a code that is no command.
constexpr uint32_t CONST_COMMAND_FIRST = 128;
constexpr uint32_t CONST_COMMAND_LAST = 297;
constexpr unsigned CONST_KEY_TABLE_ENTRIES = 117;
const uint32_t * ConstKeyGetTable ();
bool ConstKeyIsCommand (uint32_t command);
const wchar_t * ConstKeyGetCommandName (uint32_t command);
const wchar_t * ConstKeyGetDescription (uint32_t command);
uint32_t ConstKeyGetCommandText (uint32_t command);

// The interface's text styles: font number, effect bits
// (CONST_TXT_EFFECT_*), colour and line height.
constexpr unsigned CONST_TXT_STYLES = 15;
constexpr uint32_t CONST_TXT_EFFECT_BOLD = 0x1;
constexpr uint32_t CONST_TXT_EFFECT_HOTKEY = 0x2;
constexpr uint32_t CONST_TXT_EFFECT_INVERSE = 0x4;
constexpr uint32_t CONST_TXT_EFFECT_OUTLINE = 0x8;
constexpr uint32_t CONST_TXT_EFFECT_SHADOW = 0x10;
constexpr uint32_t CONST_TXT_EFFECT_SHADOW_INVERSE = 0x20;
constexpr uint32_t CONST_TXT_EFFECT_SHADOW_SOFT = 0x40;
constexpr uint32_t CONST_TXT_EFFECT_STRIKEOUT = 0x80;
constexpr uint32_t CONST_TXT_EFFECT_UNDERLINE = 0x100;
struct ConstTxtStyle {
    uint32_t font;
    uint32_t effects;
    uint8_t red, green, blue;
    float height;
};
// Null for an index at or past CONST_TXT_STYLES.
const ConstTxtStyle * ConstTxtStyleGet (unsigned index);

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
// The named fields' words.
constexpr unsigned SKILL_WORD_TITLE = 6; // SKILL_TITLE_NONE for none
constexpr unsigned SKILL_WORD_TYPE = 7; // 0..29
constexpr unsigned SKILL_WORD_ATTACK_COMPAT = 8;
constexpr unsigned SKILL_WORD_COMBO = 9; // the combo state an attack provides: 0 none, 1..3
constexpr unsigned SKILL_WORD_TARGET_KIND = 10; // 0: needs no target
constexpr unsigned SKILL_WORD_ACTIVATION = 11; // float seconds
constexpr unsigned SKILL_WORD_UPKEEP = 12; // 8-bit
constexpr unsigned SKILL_WORD_ENERGY = 13; // the energy index, 8-bit
constexpr unsigned SKILL_WORD_SACRIFICE = 14; // 8-bit
constexpr unsigned SKILL_WORD_ADRENALINE = 15; // 16-bit
constexpr unsigned SKILL_WORD_RECHARGE = 16; // whole seconds; SKILL_RECHARGE_NONE for none
constexpr unsigned SKILL_WORD_NAME = 17; // text ids
constexpr unsigned SKILL_WORD_CONCISE = 18;
constexpr unsigned SKILL_WORD_DESCRIPTION = 19;
constexpr unsigned SKILL_WORD_VALUES = 20; // three pairs {rank 0, rank 15}
constexpr unsigned SKILL_WORD_UPKEEP_CODE = 26; // SKILL_UPKEEP_CODE_ENERGY: an energy upkeep
constexpr unsigned SKILL_WORD_CHAPTER = 27;
constexpr unsigned SKILL_WORD_TARGET_CONDITIONS = 28; // the low five bits
constexpr unsigned SKILL_WORD_WEAPON_MASK = 29; // bits 0..7
constexpr unsigned SKILL_WORD_EXTRA = 30; // a byte the skill lists show for SKILLFLAG_UPKEEP skills
constexpr unsigned SKILL_WORD_LISTED = 31; // a byte, 1: the store's skill lists show the skill
constexpr unsigned SKILL_VALUE_PAIRS = 3;
constexpr unsigned SKILL_TITLE_NONE = 48;
constexpr uint32_t SKILL_RECHARGE_NONE = 0x7fffffff;
constexpr uint32_t SKILL_UPKEEP_CODE_ENERGY = 0x20000;
constexpr unsigned SKILL_TYPES = 30;
constexpr unsigned SKILL_TYPE_ATTACK = 14;
constexpr unsigned SKILL_TYPE_GLOBAL = 22;
constexpr unsigned SKILL_TYPE_NO_ATTRIB_TEXT = 8;
// Flag bits of SKILL_WORD_FLAGS.
constexpr uint32_t SKILLFLAG_UPKEEP = 0x1;
constexpr uint32_t SKILLFLAG_TOUCH = 0x2;
constexpr uint32_t SKILLFLAG_ELITE = 0x4;
constexpr uint32_t SKILLFLAG_HALF_RANGE = 0x8;
constexpr uint32_t SKILLFLAG_TWICE_ON_BAR = 0x10;
constexpr uint32_t SKILLFLAG_LIMITED = 0x80000; // at most three on a bar
constexpr uint32_t SKILLFLAG_LINKED_STANDS_IN = 0x400000;
constexpr uint32_t SKILLFLAG_TYPE_VARIANT = 0x800000;
constexpr uint32_t SKILLFLAG_RULE_FORBIDDEN = 0x2000000;
struct SkillData {
    uint32_t words[SKILL_DATA_WORDS];

    uint32_t Id () const { return words[0]; }
    uint32_t Flags () const { return words[SKILL_WORD_FLAGS]; }
    uint32_t Linked () const { return words[SKILL_WORD_LINKED]; }
    uint32_t Profession () const { return words[SKILL_WORD_PROFESSION]; }
    uint32_t Attribute () const { return words[SKILL_WORD_ATTRIBUTE]; }
    uint32_t Title () const { return words[SKILL_WORD_TITLE]; }
    uint32_t Type () const { return words[SKILL_WORD_TYPE]; }
    uint32_t AttackCompat () const { return words[SKILL_WORD_ATTACK_COMPAT]; }
    uint32_t Combo () const { return words[SKILL_WORD_COMBO]; }
    uint32_t TargetKind () const { return words[SKILL_WORD_TARGET_KIND]; }
    float Activation () const;
    uint32_t Upkeep () const { return words[SKILL_WORD_UPKEEP] & 0xff; }
    uint32_t EnergyIndex () const { return words[SKILL_WORD_ENERGY] & 0xff; }
    uint32_t Sacrifice () const { return words[SKILL_WORD_SACRIFICE] & 0xff; }
    uint32_t Adrenaline () const { return words[SKILL_WORD_ADRENALINE] & 0xffff; }
    uint32_t Recharge () const { return words[SKILL_WORD_RECHARGE]; }
    uint32_t NameText () const { return words[SKILL_WORD_NAME]; }
    uint32_t ConciseText () const { return words[SKILL_WORD_CONCISE]; }
    uint32_t DescriptionText () const { return words[SKILL_WORD_DESCRIPTION]; }
    // Pair 0..2: the value at rank 0 and at rank 15.
    int32_t ValueRank0 (unsigned pair) const { return (int32_t)words[SKILL_WORD_VALUES + 2 * pair]; }
    int32_t ValueRank15 (unsigned pair) const { return (int32_t)words[SKILL_WORD_VALUES + 2 * pair + 1]; }
    uint32_t UpkeepCode () const { return words[SKILL_WORD_UPKEEP_CODE]; }
    uint32_t Chapter () const { return words[SKILL_WORD_CHAPTER] & 0xff; }
    uint32_t IconFile () const { return words[SKILL_FILE_WORD_A]; }
    uint32_t IconFileAlt () const { return words[SKILL_FILE_WORD_B]; }
    bool IsElite () const { return (Flags() & SKILLFLAG_ELITE) != 0; }
    uint32_t Extra () const { return words[SKILL_WORD_EXTRA] & 0xff; }
    bool IsListed () const { return (words[SKILL_WORD_LISTED] & 0xff) == 1; }
};
static_assert(sizeof(SkillData) == 4 * SKILL_DATA_WORDS);
// The row of a skill; an id at or above SKILLS reads an all-zero row.
const SkillData & ConstSkillGetData (unsigned skillId);
unsigned ConstSkillGetProfession (unsigned skillId);
// 796 and 823..836: the skills used with a mission id.
bool ConstSkillIsSpecial (unsigned skillId);
// The next listed skill after *skillId of that chapter and profession, in
// table order; *skillId becomes it. 0 (and *skillId past the table) when
// there is none.
unsigned ConstSkillFindNext (unsigned * skillId, unsigned chapter, unsigned profession);

constexpr unsigned CHAR_ATTRIBS = 51;
// The profession an attribute belongs to (0: none; also for an id past the
// table) and the text id of its name (100298, no text, past the table).
unsigned ConstAttribGetProfession (unsigned attrib);
unsigned ConstAttribGetName (unsigned attrib);
unsigned ConstAttribGetDescription (unsigned attrib);

// A skill's number at a rank: the rank-0 value plus (rank-15 value - rank-0
// value) x rank / 15, rounded to the nearest, never below 0. Ranks past 15
// go on along the same line (the server's buffs may rank higher).
int32_t ConstSkillValueAtRank (unsigned rank, int32_t rank0, int32_t rank15);
// The energy cost of an energy index; 0 for index 0 and past the table.
constexpr unsigned SKILL_ENERGY_INDICES = 8;
uint32_t ConstSkillGetEnergyCost (unsigned energyIndex);

// Titles: the client data row of a title below TITLES (an id past the table
// reads {title, 100298}): its second word is the title name's text id.
constexpr unsigned TITLES = 48;
struct ConstTitleClientData {
    uint32_t title;
    uint32_t nameText;
};
const ConstTitleClientData & ConstTitleGetClientData (unsigned title);

// Missions' skill rules. Missions 721..725 allow every skill; 796 and
// 823..836 play with sealed decks.
bool ConstMissionAllSkillsUsable (unsigned missionId);
bool ConstMissionIsSealedDeck (unsigned missionId);
// The mission rows' rule words (the mission's flag word, its kind and its
// word 13): a skill with SKILLFLAG_LIMITED or SKILLFLAG_RULE_FORBIDDEN is
// forbidden where the flags hold CONST_MISSION_FLAG_SKILL_RULES; an elite
// skill under kind 1 unless word 13 is 20.
constexpr uint32_t CONST_MISSION_FLAG_SKILL_RULES = 0x40000;
bool ConstMissionForbidsSkill (unsigned skillId, uint32_t missionFlags, uint32_t missionKind, uint32_t missionWord13);
// Whether the sealed deck of the seed holds the skill for the profession
// (0: the deck's common part), its elite part for an elite skill. A seed of
// 0 holds every skill.
bool ConstSealedDeckHas (unsigned skillId, uint32_t seed, unsigned profession, bool elite);
// The skills of the seed's sealed deck in id order, for one profession or
// for every one (CONST_PROFESSIONS), at most capacity of them: the count
// written. Nothing for a seed of 0.
unsigned ConstSealedDeckBuild (uint32_t out[], unsigned capacity, uint32_t seed, unsigned profession);

// The PvP item and upgrade-unlock rows: each names the profession it is
// bound to (CONST_PROFESSIONS: none); an index past its table reads an
// empty row bound to none.
constexpr unsigned ITEM_PVP_ITEM_COUNT = 340;
constexpr unsigned ITEM_PVP_UNLOCK_COUNT = 390;
// Each row also names its icon file and the icon's flags (an item's flag
// bits: ITEM_FLAG_COMPOSITE marks a composite id).
// A row is valid when its valid word is not 0. An item row names its item
// type and the lists it belongs to (a mask), and carries up to
// CONST_PVP_MODIFIERS modifiers {id, argument}; an unlock row names the
// item type it applies to, its upgrade kind (a mask), its unlock flags
// (CONST_PVP_UNLOCK_HIDDEN) and its sort key.
constexpr unsigned CONST_PVP_MODIFIERS = 2;
constexpr uint32_t CONST_PVP_UNLOCK_HIDDEN = 0x1;
struct ConstPvpModifier {
    uint32_t id;
    uint32_t arg;
};
struct ConstPvpItem {
    uint32_t profession;
    uint32_t equipSlot;
    uint32_t nameText;
    uint32_t iconFileId;
    uint32_t flags;
    uint32_t valid;
    uint32_t itemType;
    uint32_t listMask;
    uint32_t modifierCount;
    ConstPvpModifier modifiers[CONST_PVP_MODIFIERS];
};
struct ConstPvpUnlock {
    uint32_t profession;
    uint32_t nameText;
    uint32_t iconFileId;
    uint32_t flags;
    uint32_t valid;
    uint32_t itemType;
    uint32_t kindMask;
    uint32_t unlockFlags;
    uint32_t sortKey;
};
// The rows' icon files: row i of either table has the file FIRST + i (row
// 0 of the items, no item, has none).
constexpr uint32_t CONST_PVP_ITEM_ICON_FIRST = 420000;
constexpr uint32_t CONST_PVP_UNLOCK_ICON_FIRST = 421000;
// Item elements (the materials items are made of): a name text, flags
// (0x1 the second description, 0x2 not shown in the material storage) and
// a display code; an element past the table reads an empty row.
constexpr unsigned ITEM_ELEMENT_COUNT = 41;
struct ConstItemElement {
    uint32_t nameText;
    uint32_t flags;
    uint32_t displayCode;
};
const ConstItemElement & ConstItemGetElement (unsigned element);
const ConstPvpItem & ConstItemPvpGetItem (unsigned index);
const ConstPvpUnlock & ConstItemPvpGetUnlock (unsigned unlockId);

// The time of day of a FILETIME as coded text (a literal): the local time,
// or UTC with CONST_CLOCK_UTC; a 24-hour clock, or a 12-hour one with an
// "AM"/"PM" suffix when asked; the hour in two digits when asked. The
// text is the text engine's temporary buffer.
constexpr unsigned CONST_CLOCK_24_HOUR = 1;
constexpr unsigned CONST_CLOCK_AM_PM = 2;
constexpr unsigned CONST_CLOCK_LEADING_ZERO = 4;
constexpr unsigned CONST_CLOCK_UTC = 8;
const wchar_t * ConstTimeFormatClock (uint64_t fileTime, unsigned flags);
// The plain text of the same clock (at least 16 characters).
void ConstTimeFormatClockPlain (uint64_t fileTime, unsigned flags, wchar_t out[16]);
// A clock duration as coded text: minutes and seconds in two digits each
// (string CONST_TIME_TEXT_MINUTES), from one hour on with the hours before
// them (CONST_TIME_TEXT_HOURS, hours in at least two digits).
constexpr uint32_t CONST_TIME_TEXT_HOURS = 31895;
constexpr uint32_t CONST_TIME_TEXT_MINUTES = 31896;
const wchar_t * ConstTimeFormatDuration (unsigned seconds);

// The string id of a mission medal's name (medals 1 .. 3); 100298, the
// id of no text, for any other medal (logged).
uint32_t ConstCharGetMissionMedalName (unsigned medal);

// A date of a FILETIME (local time) as coded text: string 1630 in form 1,
// else 61774, with the month, the day and the year as number parameters
// 2, 3 and 4. The text is the text engine's temporary buffer.
const wchar_t * ConstTimeFormatDate (uint64_t fileTime, unsigned form);
// An elapsed time as its count and unit name (string 1635 {1: count, 10:
// the unit's name}); a unit past the years is the empty text, logged.
struct TimeUnitCount;
const wchar_t * ConstTimeFormatElapsedDesc (const TimeUnitCount & elapsed);
// The same for seconds split into their largest unit.
const wchar_t * ConstTimeFormatElapsed (unsigned seconds);
// The string of a time unit's name (TIME_UNIT_*), 0 past the years.
uint32_t ConstTimeGetUnitName (unsigned unit);

// The world map images, worlds 0 to CONST_WORLDS - 1, each held as chunks
// of CONST_WORLD_CHUNK_SIZE by CONST_WORLD_CHUNK_SIZE texels (96 world
// units a texel), CONST_WORLD_CHUNKS_X by CONST_WORLD_CHUNKS_Y of them.
// The file name of a chunk (written to name, which is returned), or null
// for a world or chunk past the table.
constexpr unsigned CONST_WORLDS = 9;
constexpr unsigned CONST_WORLD_CHUNK_SIZE = 512;
constexpr unsigned CONST_WORLD_CHUNKS_X = 8;
constexpr unsigned CONST_WORLD_CHUNKS_Y = 6;
constexpr unsigned CONST_WORLD_CHUNK_NAME_CHARS = 32;
const wchar_t * ConstWorldMapGetChunkFile (unsigned world, int32_t chunkX, int32_t chunkY, wchar_t name[CONST_WORLD_CHUNK_NAME_CHARS]);

// The rows of the worlds the world map windows draw: each a grid of
// chunkCX by chunkCY chunk tiles of 512 by 512 map units (the chunks that
// have files are those of ConstWorldMapGetChunkFile above), drawn over
// parchment and satellite tiles, with its content rectangle in map units
// (y down). A world past CONST_WORLDS is a program error (asserted) and
// reads the last row.
struct ConstWorldData {
    int32_t chunkCX, chunkCY;
    int32_t parchmentCX, parchmentCY;
    int32_t parchmentSize; // texels of a parchment tile's side
    int32_t satelliteCX, satelliteCY;
    int32_t left, top, right, bottom;
};
const ConstWorldData & ConstWorldGetData (unsigned world);
// The id path of a parchment or satellite tile's file, or null: worlds 7
// and 8 have no tiles, nor has a cell outside the world's grid.
const wchar_t * ConstWorldMapGetParchmentFile (unsigned world, int32_t x, int32_t y);
const wchar_t * ConstWorldMapGetSatelliteFile (unsigned world, int32_t x, int32_t y);
// The file ids behind those paths (0 none), for the tests' generated art.
uint32_t ConstWorldMapParchmentFileId (unsigned world, int32_t x, int32_t y);
uint32_t ConstWorldMapSatelliteFileId (unsigned world, int32_t x, int32_t y);

// The hot keys (bit per hot key of a bar of eight) whose skills must leave
// the bar when the skill goes to the target hot key: the same skill
// without SKILLFLAG_TWICE_ON_BAR; a second elite skill elsewhere; the
// third and later SKILLFLAG_LIMITED skills found from hot key 7 down,
// elsewhere; and a skill whose title track is 5 against one of 6 or the
// other way round. Ids past the table count as empty.
constexpr unsigned CONST_SKILL_BAR_SLOTS = 8;
uint32_t ConstSkillGetBarConflicts (unsigned skillId, unsigned targetHotKey, const uint32_t barSkills[CONST_SKILL_BAR_SLOTS]);

// The crafting formulas (CONST_ITEM_FORMULAS rows; that index also means
// no formula): the gold and skill-point cost of one craft and up to four
// element costs {element, count, two more words}. Null, logged, for a
// formula past the table.
constexpr unsigned CONST_ITEM_FORMULAS = 1498;
constexpr unsigned CONST_FORMULA_ELEMENT_COSTS = 4;
struct ConstItemElementCost {
    uint32_t element;
    uint32_t count;
    uint32_t more[2];
};
struct ConstItemFormula {
    uint32_t first;
    uint32_t goldCost;
    uint32_t skillPointCost;
    uint32_t elementCostCount;
    const ConstItemElementCost * elementCosts;
};
const ConstItemFormula * ConstItemGetFormula (unsigned formula);

// The credits of the chapters: rows sorted by chapter, each a category
// with a title, a subtitle and names in one or two columns (string ids,
// CONST_CREDITS_NONE for none; the names texts are lists separated by
// ";"). Chapters 1 and 5 have none.
constexpr unsigned CONST_CREDITS_ROWS = 209;
constexpr uint32_t CONST_CREDITS_NONE = 100298;
struct ConstCreditsRow {
    uint32_t chapter;
    uint32_t title;
    uint32_t subtitle;
    uint32_t oneColumnNames;
    uint32_t twoColumnNames;
};
const ConstCreditsRow & ConstCreditsGetRow (unsigned index);
// The string of a chapter's name, chapters 1 to 5; 0 for any other.
uint32_t ConstChapterGetValue (unsigned chapter);
// The RGB colour of an item colour id (ITEM_COLORS of them) in material 0;
// false for an id past the table.
bool ConstItemColorGetRgb (unsigned colorId, uint8_t rgb[3]);

// The books: a row per book id (CONST_ITEM_BOOKS of them; rows without a
// book hold book id CONST_BOOK_NONE and type CONST_BOOK_TYPES) with its
// type, flags, description and cover, and its run of page records
// [pageStart, pageTerm) in book order, at most CONST_BOOK_PAGES_MAX.
constexpr unsigned CONST_ITEM_BOOKS = 33;
constexpr uint32_t CONST_BOOK_NONE = 33;
constexpr uint32_t CONST_BOOK_TYPES = 4; // page-turning, cipher, grid, single page
constexpr unsigned CONST_BOOK_PAGES_MAX = 18;
constexpr uint32_t CONST_BOOK_TEXT_NONE = 100298;
constexpr uint32_t CONST_BOOK_FLAG_REQUEST = 0x2; // the info pages offer the request button
constexpr uint32_t CONST_BOOK_NO_PAGE_ITEM = 0xffffffff;
constexpr uint32_t CONST_BOOK_PAGE_FLAG_MODEL = 0x1; // icon and picture are models' interface textures
constexpr uint32_t CONST_BOOK_PAGE_FLAG_ICON = 0x2; // the picture shows as a 64 x 64 icon
constexpr uint32_t CONST_BOOK_PAGE_FLAG_REMOVABLE = 0x4;
struct BookDef {
    uint32_t bookId;
    uint32_t bookType;
    uint32_t flags;
    uint32_t description;
    uint32_t coverFileId;
    uint32_t pageStart;
    uint32_t pageTerm;
};
struct BookPageDef {
    uint32_t fileId; // the page item's file id, CONST_BOOK_NO_PAGE_ITEM for none
    uint32_t pageIndex;
    uint32_t flags;
    uint32_t pictureFileId; // 0: none
};
// Null for a book id past the table.
const BookDef * ConstItemGetBook (unsigned book);
// A page record; null past the records.
const BookPageDef * ConstBookGetPage (unsigned record);
// Tournament ticket types 0..CONST_TOURNAMENT_TICKET_TYPES - 1. The name's
// text id of a ticket type; a type past the table (the server's value) is
// logged and names the empty text (100298).
constexpr unsigned CONST_TOURNAMENT_TICKET_TYPES = 32;
uint32_t ConstTournamentGetTicketName (unsigned ticketType);
// The guild services a vendor sells (0 to CONST_GUILD_SERVICES - 1) and
// their gold cost; 0 (logged) past the last.
constexpr unsigned CONST_GUILD_SERVICES = 15;
uint32_t ConstGuildGetServiceCost (unsigned service);

// The naming text of an account feature (CONST_TEXT_NONE for a feature
// without one).
constexpr uint32_t CONST_TEXT_NONE = 100298;
uint32_t ConstAccountFeatureGetName (unsigned feature);
// A hero's row (hero ids 1 .. CONST_HEROES - 1): the string ids of its
// name and its description; ids past the table read row 0 (no texts).
constexpr unsigned CONST_HEROES = 39;
struct ConstHeroClientData {
    uint32_t nameTextId;
    uint32_t descriptionTextId;
};
const ConstHeroClientData & ConstHeroGetClientData (unsigned heroId);
// The points a hero's unlock costs (0 for ids past the table).
uint32_t ConstHeroGetUnlockPrice (unsigned heroId);
// The observer's names: a server category's name (categories 0 to
// CONST_OBSERVE_CATEGORIES - 1) and a game event's name (events 1 to 24
// and 100 to 102); CONST_OBSERVE_TEXT_NONE for any other.
constexpr unsigned CONST_OBSERVE_CATEGORIES = 10;
constexpr uint32_t CONST_OBSERVE_TEXT_NONE = 100298;
uint32_t ConstObserveGetCategoryName (unsigned category);
uint32_t ConstObserveGetEventName (unsigned eventNumber);
// The looks the agent view hangs on characters. Auras 1 .. CONST_AURAS - 1
// name their model file; glows 1 .. CONST_GLOWS - 1 their colour (bytes 4
// to 6 red, green, blue); the markers over a character's head, ids 1 ..
// CONST_NPC_BANGS - 1, three model files each (for class flag 0x40, for
// class flag 0x80, for neither). Id 0 and ids past a table (the server's
// values) read its empty entry: file 0, colour bytes 0.
constexpr unsigned CONST_AURAS = 8;
constexpr unsigned CONST_GLOWS = 8;
constexpr unsigned CONST_NPC_BANGS = 6;
struct ConstGlowData {
    uint8_t bytes[8];
};
struct ConstNpcBangData {
    uint32_t files[3];
};
uint32_t ConstAuraGetData (unsigned auraId);
const ConstGlowData & ConstGlowGetData (unsigned glowId);
const ConstNpcBangData & ConstNpcBangGetData (unsigned bangId);
// The effects' models: effects 1 .. CONST_EFFECTS - 1 name their main
// model file and a variant for the special client kinds (0: the main file
// serves them too). Effect 0 and ids past the table read the empty entry.
constexpr unsigned CONST_EFFECTS = 16;
struct ConstEffectData {
    uint32_t fileId;
    uint32_t specialFileId;
};
const ConstEffectData & ConstEffectGetData (unsigned effectId);
