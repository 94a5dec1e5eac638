// The compass's records: command flags, map markers, the explored map,
// minimap drawings and the observer's requests about the view.
#pragma once

#include "zq/char/cli/charhero.h"

#include <cstdint>

// The compass's records: command flags, map markers, the explored map,
// the active quest and the minimap drawings.
//
// Command flags: flag 0 is the party's, flags 1 to AI_COMMAND_FLAGS - 1 the
// heroes' in CharCliHeroEnum order (hero id order). A flag is placed when
// its position is not (+infinity, +infinity). The commands keep the
// newest CHAR_FLAG_REQUESTS_MAX requests (oldest first) and send them on
// the game connection (CHAR_MSG_COMMAND_PARTY_FLAG {x, y, plane, word},
// CHAR_MSG_COMMAND_HERO_FLAG {hero agent, x, y, plane, word}; false,
// logged, without one); a hero command for an agent that is no hero is
// refused, logged. The server's word on the flags comes back as
// CHAR_MSG_PARTY_FLAG {x, y, plane, word} and CHAR_MSG_HERO_FLAG {hero
// agent, x, y, plane, word} (a position not finite and not +infinity, or
// an agent that is no hero, is ignored, logged).
constexpr unsigned AI_COMMAND_FLAGS = 8;
constexpr uint32_t CHAR_MSG_COMMAND_PARTY_FLAG = 0x33;
constexpr uint32_t CHAR_MSG_COMMAND_HERO_FLAG = 0x34;
constexpr uint32_t CHAR_MSG_PARTY_FLAG = 0x1f0;
constexpr uint32_t CHAR_MSG_HERO_FLAG = 0x1f1;
constexpr uint32_t UI_MSG_MAP_EXPLORED_CHANGED = 0x1000008e; // none
constexpr uint32_t UI_MSG_MAP_MARKER_CHANGED = 0x1000008f; // {marker id}
constexpr uint32_t UI_MSG_MINIMAP_DRAW = 0x1000009c; // UiMsgMinimapDraw
constexpr uint32_t UI_MSG_MINIMAP_PING = 0x1000009d; // {x, y, ARGB colour}
constexpr uint32_t UI_MSG_HERO_COMMAND_FLAG_CHANGED = 0x1000009e; // {agent, CharFlagPos}
constexpr uint32_t UI_MSG_PARTY_COMMAND_FLAG_CHANGED = 0x1000009f; // CharFlagPos
struct CharFlagPos {
    float x;
    float y;
    uint32_t plane;
    uint32_t word;
};
// The flag records as the wire carries them: a command and the server's
// word on it have one layout.
struct CharMsgPartyFlag {
    uint32_t code;
    CharFlagPos pos;
};
struct CharMsgHeroFlag {
    uint32_t code;
    uint32_t agent;
    CharFlagPos pos;
};
struct CharFlagRequest {
    unsigned agentId; // 0 the party flag
    CharFlagPos pos;
};
constexpr unsigned CHAR_FLAG_REQUESTS_MAX = 16;
bool CharCliFlagIsPlaced (const CharFlagPos & pos);
void CharCliGetPartyFlag (CharFlagPos * pos);
// The hero's flag; false (and an unplaced position) without the hero.
bool CharCliHeroGetFlag (unsigned heroId, CharFlagPos * pos);
unsigned CharCliHeroGetCount ();
// The hero at *cursor (0 at the start), advancing it; null at the end.
const CharHero * CharCliHeroEnum (unsigned * cursor);
// The index-th hero (0 the first) in enumeration order, null past the end.
const CharHero * CharCliHeroGetByIndex (unsigned index);
bool CharCliCommandPartyFlag (const CharFlagPos & pos);
bool CharCliCommandHeroFlag (unsigned agentId, const CharFlagPos & pos);
bool CharCliFlagRequestEnum (unsigned * cursor, CharFlagRequest * request);
void CharCliFlagReset (); // Only the tests call this.
// The server's word on a flag: stores it and broadcasts the change.
void CharCliSetPartyFlag (const CharFlagPos & pos);
bool CharCliSetHeroFlag (unsigned agentId, const CharFlagPos & pos);

// Map markers of the current map, at most CHAR_MARKERS_MAX (a new one past
// that is refused, logged); texts are cut to CHAR_MARKER_TEXT_CHARS - 1.
// A set or removal broadcasts UI_MSG_MAP_MARKER_CHANGED.
constexpr unsigned CHAR_MARKERS_MAX = 256;
constexpr unsigned CHAR_MARKER_TEXT_CHARS = 64;
constexpr uint32_t CHAR_MARKER_FLAG_ALWAYS = 1;
constexpr uint32_t CHAR_MARKER_FLAG_MAY_SHOW = 2;
struct CharMarker {
    uint32_t id; // non-zero
    float x;
    float y;
    uint32_t plane;
    uint32_t word;
    uint32_t teamColor;
    uint32_t flags;
    uint32_t iconFileId;
    wchar_t text[CHAR_MARKER_TEXT_CHARS];
};
bool CharCliMarkerSet (const CharMarker & marker);
void CharCliMarkerRemove (uint32_t id); // Only the tests call this.
void CharCliMarkerRemoveAll ();
bool CharCliMarkerGet (uint32_t id, CharMarker * marker);
bool CharCliMarkerEnum (unsigned * cursor, CharMarker * marker);

// The explored map: one bit per block, dims[0] x dims[1] blocks (each at
// most CHAR_MAP_DIM_MAX), row by row; a set broadcasts
// UI_MSG_MAP_EXPLORED_CHANGED.
constexpr unsigned CHAR_MAP_DIM_MAX = 1024;
bool CharCliSetMapExplored (unsigned dimX, unsigned dimY, unsigned wordCount, const uint32_t bits[]);
// The player's character stands in block (blockX, blockY) of its world's
// explored map of dimX x dimY blocks: the 3 x 3 blocks around it become
// explored (blocks past the map's edges are passed over; a map of another
// size, another world's, starts again unexplored), and
// UI_MSG_MAP_EXPLORED_CHANGED is broadcast when one of them was not
// before. False, with a line, for a size past CHAR_MAP_DIM_MAX.
bool CharCliMapExploreAround (unsigned dimX, unsigned dimY, int32_t blockX, int32_t blockY);
void CharCliGetMapDims (unsigned dims[2]);
const uint32_t * CharCliGetMapBits (unsigned * wordCount);
// Minimap drawings: game message CHAR_MSG_MINIMAP_DRAW {drawing id, knot
// count, knots as y << 16 | (x & 0xffff)}, at most
// CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT knots (more are refused, logged). The
// server relays other players' drawings as CHAR_MSG_MINIMAP_DRAWN
// {player, drawing id, knot count, the words} and their pings as
// CHAR_MSG_MINIMAP_PINGED {x, y (96 world units each), ARGB colour}; they
// are broadcast as UI_MSG_MINIMAP_DRAW (knots sign-extended from their 16
// bits) and UI_MSG_MINIMAP_PING.
constexpr uint32_t CHAR_MSG_MINIMAP_DRAW = 0x32;
constexpr uint32_t CHAR_MSG_MINIMAP_DRAWN = 0x1f2;
constexpr uint32_t CHAR_MSG_MINIMAP_PINGED = 0x1f3;
constexpr unsigned CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT = 16;
struct CharMsgMinimapDraw {
    uint32_t code;
    uint32_t drawingId;
    uint32_t knotCount;
    uint32_t knots[CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT];
};
struct CharMsgMinimapDrawn {
    uint32_t code;
    uint32_t player;
    uint32_t drawingId;
    uint32_t knotCount;
    uint32_t knots[CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT];
};
struct UiMsgMinimapPing {
    int32_t x;
    int32_t y;
    uint32_t color;
};
struct CharMsgMinimapPinged {
    uint32_t code;
    UiMsgMinimapPing ping;
};
// Links the compass channel's formats into a program that speaks the
// protocol without calling the compass's records (the loopback server).
void CharCliCompassMsgLink ();
struct UiMsgMinimapDraw {
    uint32_t player;
    uint32_t drawingId;
    uint32_t knotCount;
    const int32_t * knots; // knotCount (x, y) pairs
};
bool CharCliSendMinimapDraw (uint32_t drawingId, unsigned knotCount, const int32_t knots[]);
// The last drawing message made (sent or not), for the loopback and tests.
unsigned CharCliGetLastMinimapDraw (uint32_t words[2 + CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT]);
// An observer's request that the view focus on a map marker:
// CHAR_MSG_MARKER_FOCUS {marker id} on the game connection. False when
// nothing was sent (no game connection, logged).
constexpr uint32_t CHAR_MSG_MARKER_FOCUS = 74;
bool CharCliSendMarkerFocus (uint32_t markerId);
// The observer's camera box: game message CHAR_MSG_GAME_VIEW {flag} on the
// game connection (false, logged, without one).
constexpr uint32_t CHAR_MSG_GAME_VIEW = 35;
bool CharCliSendGameViewMsg (uint32_t flag);
