// The packed appearance word, the character summary's bytes that the
// front-end screens read (net/PROTOCOL.md, "Character summaries") and the
// stylist's request.
#pragma once

#include <cstdint>

struct MsgConn;

// The packed appearance word's slots and their bits.
// The agent definition the character module registers for characters.
constexpr unsigned ZQ_AGENTDEF_CHAR = 1;

constexpr unsigned CHAR_APPEARANCE_FACE = 0; // bits 15-19
constexpr unsigned CHAR_APPEARANCE_HAIR_COLOR = 1; // bits 10-14
constexpr unsigned CHAR_APPEARANCE_HAIR_STYLE = 2; // bits 24-29
constexpr unsigned CHAR_APPEARANCE_PROFESSION = 3; // bits 20-23
constexpr unsigned CHAR_APPEARANCE_RACE = 4; // bits 30-31
constexpr unsigned CHAR_APPEARANCE_HEIGHT = 5; // bits 1-4, signed
constexpr unsigned CHAR_APPEARANCE_SEX = 6; // bit 0
constexpr unsigned CHAR_APPEARANCE_SKIN_COLOR = 7; // bits 5-9
constexpr unsigned CHAR_APPEARANCE_SLOTS = 8;
constexpr unsigned CHAR_APPEARANCE_PROPERTIES = CHAR_APPEARANCE_SLOTS;

// The slot's value; the height comes sign-extended (-8..7); 0 for a slot
// past CHAR_APPEARANCE_SLOTS.
int32_t CharCliAppearanceUnpack (unsigned slot, uint32_t appearance);
// The value placed in the slot's bits (higher bits of the value are
// dropped, so a signed height packs as itself); -1 gives the slot's mask;
// 0 for a slot past CHAR_APPEARANCE_SLOTS.
uint32_t CharCliAppearancePack (unsigned slot, int32_t value);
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
// The stylist's request: the character's new packed appearance word (game
// message CHAR_MSG_APPEARANCE_CHANGE {CHAR_APPEARANCE_CHANGE_CODE,
// appearance}); false (logged) without a game connection.
constexpr uint32_t CHAR_MSG_APPEARANCE_CHANGE = 8;
constexpr uint32_t CHAR_APPEARANCE_CHANGE_CODE = 92;
bool CharCliSendAppearanceChange (uint32_t appearance);
// The server's stylist, as the player talks to one: CHAR_MSG_STYLIST_OPEN
// {the stylist's agent} opens the hair style window (broadcast to the
// interface as UI_MSG_HAIR_STYLE_OPEN {agent}); UI_MSG_HAIR_STYLE_SHOW
// opens it as well.
constexpr uint32_t CHAR_MSG_STYLIST_OPEN = 0x7e11;
constexpr uint32_t UI_MSG_HAIR_STYLE_OPEN = 0x10000043;
constexpr uint32_t UI_MSG_HAIR_STYLE_SHOW = 0x10000193;
unsigned CharCliOnStylistOpen (void * owner, MsgConn * conn, const void * record, unsigned bytes);
