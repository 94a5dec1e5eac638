// The skill helpers until they are built: each skill reads "Skill <id>",
// described by its text ids alone.
#include "zq/ui/game/gmskhelpers.h"

#include "engine/text/text.h"

#include <cwchar>

namespace {

// Answers skill queries with fixed values or with text built from the numbers passed in; no skill
// data is looked up. Names and descriptions are formatted into a local buffer, then encoded as a
// literal parameter.
constexpr uint32_t TEXT_EMPTY = 1;
constexpr uint32_t TEXT_LITERAL = 8;
constexpr uint32_t TEXT_NUMBER = 4;

} // namespace

uint32_t GmSkillGetTypeTextId (uint32_t, bool) {
    return TEXT_EMPTY;
}
const wchar_t * GmSkillGetTypeText (uint32_t) {
    return TextEncode(TEXT_EMPTY);
}
const wchar_t * GmSkillGetAttribText (uint32_t) {
    return TextEncode(TEXT_EMPTY);
}
const wchar_t * GmSkillGetDescription (uint32_t skillId, unsigned lowRank, unsigned highRank, bool concise) {
    wchar_t text[64];
    swprintf(text, 64, L"%ls description of skill %u, ranks %u to %u", concise ? L"Concise" : L"Full", skillId, lowRank, highRank);
    return TextEncodeFormat(TEXT_LITERAL, TEXT_PARAM_LITERAL_FIRST, text, 0);
}
// Asks for the full wording over ranks 0 to 12.
const wchar_t * GmSkillGetDescriptionRange (uint32_t skillId) {
    return GmSkillGetDescription(skillId, 0, 12, false);
}
// Passes the rank as both ends, so rank 5 reads "ranks 5 to 5".
const wchar_t * GmSkillGetDescriptionAtRank (uint32_t skillId, unsigned rank) {
    return GmSkillGetDescription(skillId, rank, rank, false);
}
unsigned GmSkillGetAttribRank (uint32_t, uint32_t) {
    return 0;
}
float GmSkillGetActivationTime (uint32_t) {
    return 0;
}
const wchar_t * GmFormatQuarters (float seconds) {
    // The cast drops the fraction: 2.75 is encoded as 2.
    return TextEncodeFormat(TEXT_NUMBER, TEXT_PARAM_NUMBER_FIRST, (unsigned)seconds, 0);
}
bool GmSkillIsUsable (uint32_t) {
    return true;
}
int GmSkillUseHotKey (uint32_t, unsigned) {
    return 0;
}
const wchar_t * GmSkillGetName (uint32_t skillId) {
    // The longest 32-bit id has ten digits, so the text needs at most 17 characters with its
    // terminator.
    wchar_t text[32];
    swprintf(text, 32, L"Skill %u", skillId);
    return TextEncodeFormat(TEXT_LITERAL, TEXT_PARAM_LITERAL_FIRST, text, 0);
}
