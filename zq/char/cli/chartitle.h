// Titles: the title records, their tiers and states, and the title a
// character displays.
#pragma once

#include <cstdint>

// The controlled character's title records: one per title in use, by
// index below CHAR_TITLE_RECORDS_MAX, each naming its progress record (an
// index below the same bound) and the scale of its rank. A set broadcasts
// UI_MSG_CHAR_TITLE_CHANGED with the title id in place of a record.
constexpr unsigned CHAR_TITLE_RECORDS_MAX = 48;
constexpr uint32_t UI_MSG_CHAR_TITLE_CHANGED = 0x10000065;
constexpr uint32_t CHAR_TITLE_PROGRESS_NO_RANK = 0x1;
struct CharTitle {
    uint32_t id;
    uint32_t progressIndex;
    uint32_t scale; // the title's rank is 30 x points / scale, at most 15
};
struct CharTitleProgress {
    uint32_t flags;
    uint32_t points;
};
bool CharCliTitleSet (unsigned index, const CharTitle & title); // Only the tests call this.
bool CharCliTitleSetProgress (unsigned progressIndex, const CharTitleProgress & progress); // Only the tests call this.
void CharCliTitleRemoveAll (); // Only the tests call this.
// The next index of a title record in use from *cursor (0 at the start),
// -1 at the end.
int CharCliTitleEnum (unsigned * cursor);
// Null for an index not in use.
const CharTitle * CharCliTitleGet (unsigned index);
// Zeros for an index never set.
CharTitleProgress CharCliTitleGetProgress (unsigned progressIndex);

// The titles' tiers as the game data names them: flags, a rank (0: the
// tier has no rank number) and the tier's coded name in each of the two
// forms the appearance's sex field picks, plain and with its rank. A null
// or empty form 1 text is the form 0 one; a null or empty ranked text is
// the plain one. Tiers 1 .. CHAR_TITLE_TIERS_MAX - 1 (0 is no title); a
// text that is not coded text or has CHAR_TITLE_NAME_CHARS characters or
// more is refused whole, logged.
constexpr unsigned CHAR_TITLE_TIERS_MAX = 512;
constexpr unsigned CHAR_TITLE_NAME_CHARS = 32;
constexpr unsigned CHAR_TITLE_FORMS = 2;
struct CharTitleTier {
    uint32_t flags;
    uint32_t rank;
    const wchar_t * name[CHAR_TITLE_FORMS];
    const wchar_t * rankedName[CHAR_TITLE_FORMS];
};
bool CharCliTitleTierSet (unsigned tier, const CharTitleTier & record); // Only the tests call this.
void CharCliTitleTierRemoveAll (); // Only the tests call this.
// The tier's flags and rank (texts as CharCliGetTitle gives them); false
// for a tier never set.
bool CharCliTitleTierGet (unsigned tier, CharTitleTier * record);
// The tier's coded name in the form (a form past the last reads as 0),
// with its rank when asked and the tier has one; null for a tier never set.
const wchar_t * CharCliGetTitle (unsigned tier, unsigned form, bool withRank);
// What the title page reads of a title record beside its progress: the
// tier reached, the points at which it began, the next tier and its points
// (-1: the title is complete), the lowest tier that may be displayed, and
// the two texts of the title (coded, at most CHAR_TITLE_TEXT_CHARS - 1
// characters): the progress format (parameter 10 the points text) and the
// description format (10 the next tier's name, 11 its points). A state
// for an index not in use, or a text too long or not coded text, is
// refused, logged; a set broadcasts UI_MSG_CHAR_TITLE_CHANGED.
constexpr unsigned CHAR_TITLE_TEXT_CHARS = 256;
struct CharTitleState {
    uint32_t currentTier;
    uint32_t tierStart;
    uint32_t nextTier;
    int32_t nextTierPoints;
    uint32_t firstDisplayTier;
    const wchar_t * progressFormat;
    const wchar_t * descriptionFormat;
};
bool CharCliTitleSetState (unsigned index, const CharTitleState & state); // Only the tests call this.
// Zeros, no next tier and empty texts for an index without a state.
CharTitleState CharCliTitleGetState (unsigned index);
const wchar_t * CharCliTitleGetProgressFormat (unsigned index);
const wchar_t * CharCliTitleGetDescription (unsigned index);
// The title record whose title id is given; -1 when none.
int CharCliTitleFindById (uint32_t titleId);
// Points as shown: a number, or with CHAR_TITLE_PROGRESS_NO_RANK tenths
// "n.m" (text 33145).
const wchar_t * CharCliFormatTitlePoints (uint32_t flags, uint32_t points);
// The title the character displays: CHAR_MSG_TITLE_DISPLAY {title id} and
// CHAR_MSG_TITLE_HIDE on the game connection; false when nothing was sent
// (no record at that index, or no connection; logged).
constexpr uint32_t CHAR_MSG_TITLE_DISPLAY = 95;
constexpr uint32_t CHAR_MSG_TITLE_HIDE = 96;
constexpr uint32_t UI_MSG_PLAYER_TITLE_CHANGED = 0x10000064; // {player, tier}
bool CharCliTitleDisplay (unsigned index);
bool CharCliTitleHide ();
// Sets the player's shown tier and broadcasts UI_MSG_PLAYER_TITLE_CHANGED.
bool CharCliPlayerSetAux (unsigned playerId, unsigned tier); // Only the tests call this.
