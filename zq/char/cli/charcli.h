// The character client's codecs that the front-end screens use: the packed
// appearance word and the character summary's bytes (net/PROTOCOL.md,
// "Character summaries").
#pragma once

#include <cstdint>

// Appearance properties and their bits in the packed word.
constexpr unsigned CHAR_APPEARANCE_FACE = 0; // bits 0-4
constexpr unsigned CHAR_APPEARANCE_HAIR_COLOR = 1; // bits 5-9
constexpr unsigned CHAR_APPEARANCE_HAIR_STYLE = 2; // bits 10-14
constexpr unsigned CHAR_APPEARANCE_PROFESSION = 3; // bits 15-18
constexpr unsigned CHAR_APPEARANCE_RACE = 4; // bits 19-20
constexpr unsigned CHAR_APPEARANCE_HEIGHT = 5; // bits 21-24
constexpr unsigned CHAR_APPEARANCE_SEX = 6; // bit 25
constexpr unsigned CHAR_APPEARANCE_SKIN_COLOR = 7; // bits 26-30
constexpr unsigned CHAR_APPEARANCE_PROPERTIES = 8;

// The property's value (property below CHAR_APPEARANCE_PROPERTIES).
unsigned CharCliAppearanceUnpack (unsigned property, uint32_t appearance);
// The value placed in the property's bits (higher bits of the value are
// dropped); -1 gives the property's mask.
uint32_t CharCliAppearancePack (unsigned property, int32_t value);

// The summary codec's input and output.
constexpr unsigned CHAR_SUMMARY_ITEMS_MAX = 5;
// The most bytes of an encoded summary (the server keeps 64).
constexpr unsigned CHAR_SUMMARY_BYTES_MAX = 64;

struct CharSummaryData {
    uint32_t appearance;
    uint32_t chapter;
    uint8_t locationId[16];
    uint32_t itemCount; // at most CHAR_SUMMARY_ITEMS_MAX
    uint32_t itemIds[CHAR_SUMMARY_ITEMS_MAX];
    uint32_t itemColors[CHAR_SUMMARY_ITEMS_MAX];
    uint32_t itemValues[CHAR_SUMMARY_ITEMS_MAX];
    uint32_t level;
    uint32_t mapId;
    uint32_t locationCode;
    uint32_t isPvp;
    uint32_t secondaryProfession;
    uint32_t extraFlag;
};

// Encodes the record into out (capacity bytes); returns the bytes written,
// 0 when the record has more than CHAR_SUMMARY_ITEMS_MAX items, a colour
// above 0xffff or a third value above 0xff, or its encoding does not fit.
// Every summary whose item ids are below 2^21 fits CHAR_SUMMARY_BYTES_MAX.
unsigned CharSummaryPack (const CharSummaryData & data, uint8_t out[], unsigned capacity);
// Decodes bytes into data (zeroed first); *outdated (when given) is set for
// an older version of the encoding, which still decodes. False when the
// bytes are not a summary: an unknown version, a value past the end or
// out of its range, more items than CHAR_SUMMARY_ITEMS_MAX, or bytes left
// over.
[[nodiscard]] bool CharSummaryUnpack (CharSummaryData * data, unsigned bytes, const uint8_t in[], bool * outdated);
